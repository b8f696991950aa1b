// Plane damage iteration and software format conversion.
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_damage_helper.h"
#include "include/drm/drm_format_helper.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_property.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// One row of the iteration test. Clips and expected rectangles are in whole pixels, and moved
// makes the old source differ from the new one. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct damage_case {
  const char* name;
  std::vector<drm_mode_rect> clips;
  bool moved;
  std::vector<drm_rect> expected;
};

// Source 0,0-40x20 (16.16 fixed point in the state).
const damage_case kDamageCases[] = {
    {"no_clips_is_full_update", {}, false, {{0, 0, 40, 20}}},
    {"clips_in_order_clipped_to_source", {{0, 0, 10, 10}, {30, 15, 50, 30}}, false, {{0, 0, 10, 10}, {30, 15, 40, 20}}},
    {"clip_outside_source_is_skipped", {{100, 100, 110, 110}, {1, 1, 2, 2}}, false, {{1, 1, 2, 2}}},
    {"moved_source_is_one_full_rectangle", {{0, 0, 10, 10}}, true, {{0, 0, 40, 20}}},
};

class DamageTest : public AtomicTest, public ::testing::WithParamInterface<damage_case> {};

TEST_P(DamageTest, iteration_yields_the_expected_rectangles) {
  // Both plane states live on the stack and belong to no transaction, so the test itself has to
  // release the damage blob.
  const damage_case& c = GetParam();
  on_board([&] {
    up_atomic();
    drm_framebuffer fb{};
    drm_plane_state old_state{}, state{};
    state.crtc = &ad->crtc[0];
    state.fb = &fb;
    state.visible = true;
    // 16.16 fixed point: 40 << 16 is 40.0 pixels. The iterator hands back whole pixels, so {30,
    // 15, 50, 30} cut to this 40x20 source comes out as {30, 15, 40, 20}.
    state.src = {0, 0, 40 << 16, 20 << 16};
    old_state.src = state.src;
    // One pixel of difference at the left edge is enough: the clips are then ignored and the whole
    // source is reported once.
    if (c.moved) old_state.src.x1 = 1 << 16;
    // With no clips the blob pointer stays null, which is the case of a client that sent no
    // damage.
    if (!c.clips.empty()) {
      state.fb_damage_clips = drm_property_create_blob(dev, c.clips.size() * sizeof(drm_mode_rect), c.clips.data());
      ASSERT_FALSE(IS_ERR(state.fb_damage_clips));
    }
    drm_atomic_helper_damage_iter iter;
    drm_atomic_helper_damage_iter_init(&iter, &old_state, &state);
    std::vector<drm_rect> got;
    drm_rect r;
    while (drm_atomic_helper_damage_iter_next(&iter, &r)) got.push_back(r);
    // Has to stop the test on a mismatch, because the loop below indexes both vectors with the
    // same i.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].x1, c.expected[i].x1) << i;
      EXPECT_EQ(got[i].y1, c.expected[i].y1) << i;
      EXPECT_EQ(got[i].x2, c.expected[i].x2) << i;
      EXPECT_EQ(got[i].y2, c.expected[i].y2) << i;
    }
    drm_property_blob_put(state.fb_damage_clips);
    down_atomic();
  });
}
INSTANTIATE_TEST_SUITE_P(Cases, DamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(AtomicTest, merged_damage_spans_all_clips_and_a_mode_set_drops_it) {
  on_board([&] {
    up_atomic();
    drm_framebuffer fb{};
    drm_plane_state state{};
    state.crtc = &ad->crtc[0];
    state.fb = &fb;
    state.visible = true;
    state.src = {0, 0, 64 << 16, 64 << 16};
    const drm_mode_rect clips[2] = {{0, 0, 10, 10}, {20, 5, 30, 8}};
    state.fb_damage_clips = drm_property_create_blob(dev, sizeof(clips), clips);
    drm_rect r;
    // Passing one state as both old and new means that the source has not moved, so the clips
    // count. The result is their bounding box: x2 is the larger of 10 and 30, y2 the larger of 10
    // and 8.
    EXPECT_TRUE(drm_atomic_helper_damage_merged(&state, &state, &r));
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);
    EXPECT_EQ(r.x2, 30);
    EXPECT_EQ(r.y2, 10);

    drm_atomic_state* s = begin();
    // The damage check looks for the plane's CRTC in the transaction, so the CRTC state must be
    // added before it runs.
    drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[0]);
    ASSERT_FALSE(IS_ERR(cs));
    drm_atomic_helper_check_plane_damage(s, &state);
    EXPECT_NE(state.fb_damage_clips, nullptr);  // no mode set: the damage stays
    cs->mode_changed = true;
    drm_atomic_helper_check_plane_damage(s, &state);
    // The helper has dropped the blob's reference along with the pointer, which is why no put
    // follows.
    EXPECT_EQ(state.fb_damage_clips, nullptr);
    // The plane check runs it for every plane of the transaction.
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->primary[0]);
    ASSERT_FALSE(IS_ERR(ps));
    // Ties the plane to the CRTC whose mode_changed is still set from above, so the check of the
    // planes has a reason to drop this second blob too.
    ps->crtc = &ad->crtc[0];
    ps->fb_damage_clips = drm_property_create_blob(dev, sizeof(clips), clips);
    ASSERT_EQ(drm_atomic_helper_check_planes(dev, s), 0);
    EXPECT_EQ(ps->fb_damage_clips, nullptr);
    end(s);
    down_atomic();
  });
}

// The plane's damage getters: the count from the blob's length, and the
// rectangles, with one warning for a plane that never offered the property.
TEST_F(AtomicTest, damage_clip_getters_count_and_warn_once_without_the_property) {
  // The log of the whole run is kept, because the warning is counted after the board has finished.
  const std::string board = on_board([&] {
    up_atomic();
    drm_plane_state state{};
    state.plane = &ad->primary[0];
    EXPECT_EQ(drm_plane_get_damage_clips_count(nullptr), 0u);
    EXPECT_EQ(drm_plane_get_damage_clips_count(&state), 0u);
    EXPECT_EQ(drm_plane_get_damage_clips(&state), nullptr);
    const drm_mode_rect clips[3] = {{0, 0, 1, 1}, {2, 2, 3, 3}, {4, 4, 5, 5}};
    state.fb_damage_clips = drm_property_create_blob(dev, sizeof(clips), clips);
    // The count is the blob's length divided by the size of one rectangle: 48 / 16 = 3.
    EXPECT_EQ(drm_plane_get_damage_clips_count(&state), 3u);
    const drm_mode_rect* got = drm_plane_get_damage_clips(&state);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[2].x1, 4);
    drm_property_blob_put(state.fb_damage_clips);
    down_atomic();
  });
  // The text searched for begins and ends with a newline, so two warnings in a row would share
  // one. Stepping on by a single character, not by the length of the match, still counts both.
  size_t n = 0;
  for (size_t at = 0; (at = board.find("\n[drm] drm_plane_enable_fb_damage_clips() not called\n", at)) !=
                      std::string::npos;
       ++at)
    ++n;
  EXPECT_EQ(n, 1u) << board;
}

class FormatTest : public AtomicTest {
 public:
  // A 4x2 XRGB8888 framebuffer with a pitch of 16 bytes.
  drm_framebuffer fb{};
  u32 pixels[8] = {0x00FF8040, 0x00000000, 0x00FFFFFF, 0x00102030, 0x11223344, 0x00FF8040, 0x00808080, 0x000000FF};
  void SetUp() override {
    fb.format = __drm_format_info(DRM_FORMAT_XRGB8888);
    fb.pitches[0] = 16;
    fb.width = 4;
    fb.height = 2;
  }
};

TEST_F(FormatTest, conversions_of_one_pixel) {
  on_board([&] {
    const drm_rect one = {0, 0, 1, 1};
    u16 v = 0;
    drm_fb_xrgb8888_to_rgb565(&v, pixels, &fb, &one, false);
    // Red 0xFF keeps 5 bits (31), green 0x80 keeps 6 (32) and blue 0x40 keeps 5 (8): 0xF800 +
    // 0x0400 + 0x0008 = 0xFC08. The call with true swaps the two bytes.
    EXPECT_EQ(v, 0xFC08);
    drm_fb_xrgb8888_to_rgb565(&v, pixels, &fb, &one, true);
    EXPECT_EQ(v, 0x08FC);
    u8 g = 0;
    drm_fb_xrgb8888_to_gray8(&g, pixels, &fb, &one);
    // Red, green and blue weigh 3, 6 and 1 tenths: (765 + 768 + 64) / 10 = 159.7, cut to 159.
    EXPECT_EQ(g, 159);
    u8 rgb[3] = {};
    drm_fb_xrgb8888_to_rgb888_dstclip(rgb, 3, pixels, &fb, &one);
    // The bytes lie in memory as blue, green, red.
    EXPECT_EQ(rgb[0], 0x40);
    EXPECT_EQ(rgb[1], 0x80);
    EXPECT_EQ(rgb[2], 0xFF);
    u32 sw = 0;
    drm_fb_swab(&sw, pixels, &fb, &one, false);
    EXPECT_EQ(sw, 0x4080FF00u);
  });
}

TEST_F(FormatTest, destination_clip_copy_leaves_bytes_past_each_line_untouched) {
  on_board([&] {
    // Clip x 1..3 of both lines into a destination of pitch 24.
    const drm_rect clip = {1, 0, 3, 2};
    u8 dst[48];
    memset(dst, 0xAA, sizeof(dst));
    EXPECT_EQ(drm_fb_blit_rect_dstclip(dst, 24, DRM_FORMAT_ARGB8888, pixels, &fb, &clip), 0);  // plain copy
    // Holds the first wrong offset, so a bad copy is reported once and not for each of the 48
    // bytes.
    int wrong = -1;
    for (int y = 0; y < 2; y++)
      for (int i = 0; i < 24; i++) {
        // Pixels 1 and 2 at four bytes each are bytes 4 to 11 of a line. The clip keeps its x
        // position in the destination, so the source byte has the same offset within its line and
        // just the pitch differs, 16 against 24.
        const bool inside = i >= 4 && i < 12;
        const u8 want = inside ? reinterpret_cast<const u8*>(pixels)[y * 16 + i] : 0xAA;
        if (dst[y * 24 + i] != want && wrong < 0) wrong = y * 24 + i;
      }
    EXPECT_EQ(wrong, -1);
    EXPECT_EQ(drm_fb_blit_rect_dstclip(dst, 24, DRM_FORMAT_RGB565, pixels, &fb, &clip), 0);
    u16 line1[2];
    memcpy(line1, dst + 24 + 2, 4);  // line 1 at x = 1, two bytes per pixel
    EXPECT_EQ(line1[0], 0xFC08);
    // A format value that the blit has no conversion for is refused.
    EXPECT_EQ(drm_fb_blit_rect_dstclip(dst, 24, DRM_FORMAT_XRGB8888 + 1, pixels, &fb, &clip), -EINVAL);
  });
}

// The packed copy: each clipped line of the framebuffer (stepping by its
// pitch) lands right after the previous one in the destination, and nothing
// past the clip's bytes is written.
TEST_F(FormatTest, packed_copy_takes_the_clipped_lines_by_pitch_and_packs_them) {
  struct Case {
    const char* what;
    drm_rect clip;
    std::vector<u32> want;
  } cases[] = {
      {"whole", {0, 0, 4, 2}, {pixels[0], pixels[1], pixels[2], pixels[3], pixels[4], pixels[5], pixels[6], pixels[7]}},
      {"middle columns of both lines", {1, 0, 3, 2}, {pixels[1], pixels[2], pixels[5], pixels[6]}},
      {"second line's last pixel", {3, 1, 4, 2}, {pixels[7]}},
      {"empty", {2, 1, 2, 2}, {}},
  };
  on_board([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Two words more than the largest case writes, so a copy that runs past its end is caught
      // even for the whole framebuffer.
      u32 dst[10];
      for (u32& d : dst) d = 0xAAAAAAAA;
      // For the middle columns, pixels 1 and 2 land in words 0 and 1, and pixels 5 and 6 follow
      // directly in words 2 and 3. The empty clip is one line high but has no width, so nothing is
      // written.
      drm_fb_memcpy(dst, pixels, &fb, &c.clip);
      for (size_t i = 0; i < 10; i++) EXPECT_EQ(dst[i], i < c.want.size() ? c.want[i] : 0xAAAAAAAAu) << i;
    }
  });
}

}  // namespace
}  // namespace atomictest
