// Pixel formats and rectangles.
#include <set>

#include "include/drm/drm_rect.h"
#include "kms_fixture.h"

namespace {

using namespace kmstest;

struct PitchCase {
  u32 format;
  int plane;
  unsigned int width;
  u64 pitch;
};

TEST_F(KmsTest, format_table_and_minimum_pitches) {
  // The width is already that of the plane: NV12 plane 1 of a 1920 wide picture has 960 samples of
  // 2 bytes, so 1920. NV15 packs 4 pixels in 5 bytes: 1920 / 4 * 5 = 2400. P030 packs 3 pixels in
  // 4 bytes: 1000 * 4 / 3 is 1333.3, rounded up to 1334. A plane the format does not have gives 0.
  const PitchCase cases[] = {
      {DRM_FORMAT_XRGB8888, 0, 1920, 7680}, {DRM_FORMAT_NV12, 1, 960, 1920}, {DRM_FORMAT_NV15, 0, 1920, 2400},
      {DRM_FORMAT_P030, 0, 1000, 1334},     {DRM_FORMAT_NV12, 2, 1920, 0},   {DRM_FORMAT_RGB888, 0, 3, 9},
  };
  const std::string board = on_board([&] {
    ASSERT_EQ(drm_format_table_size(), 103u);
    // A set drops duplicates, so it reaches the table's size only if no code occurs twice.
    std::set<u32> codes;
    for (unsigned int i = 0; i < drm_format_table_size(); i++) codes.insert(drm_format_table_entry(i)->format);
    EXPECT_EQ(codes.size(), 103u) << "codes are unique";
    EXPECT_EQ(drm_format_table_entry(0)->format, 0x20203843u);
    for (const PitchCase& c : cases)
      EXPECT_EQ(drm_format_min_pitch(__drm_format_info(c.format), c.plane, c.width), c.pitch)
          << std::hex << c.format << " plane " << c.plane;
    EXPECT_EQ(drm_format_info_block_width(__drm_format_info(DRM_FORMAT_NV12), 2), 0u);
    EXPECT_EQ(drm_format_info_block_width(__drm_format_info(DRM_FORMAT_NV15), 0), 4u);
    EXPECT_EQ(drm_format_info_block_height(__drm_format_info(DRM_FORMAT_NV12), 1), 1u);
    const drm_format_info* y0l0 = __drm_format_info(fourcc_code('Y', '0', 'L', '0'));
    ASSERT_NE(y0l0, nullptr);
    EXPECT_TRUE(y0l0->has_alpha && y0l0->is_yuv);
    EXPECT_EQ(y0l0->hsub, 2);
    // This lookup fails quietly with null, whereas drm_format_info_lookup also warns. That one
    // warning is the one counted at the end.
    EXPECT_EQ(__drm_format_info(0), nullptr);
    EXPECT_EQ(drm_format_info_lookup(fourcc_code('Z', 'Z', 'Z', 'Z')), nullptr);  // warns
    EXPECT_EQ(drm_mode_legacy_fb_format(32, 30), DRM_FORMAT_XRGB2101010);
    EXPECT_EQ(drm_mode_legacy_fb_format(16, 15), DRM_FORMAT_XRGB1555);
    // No legacy format has this pair of bits per pixel and depth; 0 is the answer for no match.
    EXPECT_EQ(drm_mode_legacy_fb_format(24, 32), 0u);
    drm_device d{};
    d.mode_config.quirk_addfb_prefer_xbgr_30bpp = true;
    EXPECT_EQ(drm_driver_legacy_fb_format(&d, 32, 30), DRM_FORMAT_XBGR2101010);
    // The quirk swaps the colour order at depth 30 only, so depth 24 keeps its usual format.
    EXPECT_EQ(drm_driver_legacy_fb_format(&d, 32, 24), DRM_FORMAT_XRGB8888);
  });
  EXPECT_EQ(count_of(board, "WARNING"), 1) << board;
}

TEST_F(KmsTest, rectangles_intersect_scale_and_clip) {
  on_board([&] {
    drm_rect a{0, 0, 10, 10}, b{10, 0, 20, 10};
    // The rectangles share only the edge at x 10. The result runs from max(0, 10) to min(10, 20),
    // which is width 0 and counts as not visible.
    EXPECT_FALSE(drm_rect_intersect(&a, &b));
    EXPECT_EQ(drm_rect_width(&a), 0);
    drm_rect src{0, 0, 0x20000, 0x10000}, dst{0, 0, 1, 1};
    // Two source pixels on one destination pixel give the factor 2.0, or 0x20000.
    EXPECT_EQ(drm_rect_calc_hscale(&src, &dst, 0, 0x7fffffff), 0x20000);
    src.x2 = 0x10001;
    // 0x10001 lies one step above the allowed maximum of 1.0.
    EXPECT_EQ(drm_rect_calc_hscale(&src, &dst, 0x10000, 0x10000), -ERANGE);
    drm_rect empty{0, 0, 0, 0};
    // An empty destination gives 0 without a division, and the range limits are not applied to it.
    EXPECT_EQ(drm_rect_calc_vscale(&src, &empty, 0x10000, 0x10000), 0);
    // Downscaling 200 -> 100 clipped by 10 on the left keeps 180 source pixels.
    drm_rect s2{0, 0, 200 << 16, 100 << 16}, d2{0, 0, 100, 100}, clip{10, 0, 1000, 1000};
    EXPECT_TRUE(drm_rect_clip_scaled(&s2, &d2, &clip));
    EXPECT_EQ(drm_rect_width(&s2), 180 << 16);
    EXPECT_EQ(d2.x1, 10);
    // Upscaling rounds the source up.
    drm_rect s3{0, 0, 3 << 16, 1 << 16}, d3{0, 0, 10, 1}, clip3{0, 0, 9, 1};
    EXPECT_TRUE(drm_rect_clip_scaled(&s3, &d3, &clip3));
    // The clip keeps 9 of 10 columns. 196608 * 9 / 10 is 176947.2, so rounding up gives 176948.
    EXPECT_EQ(drm_rect_width(&s3), static_cast<s32>((u64{3 << 16} * 9 + 9) / 10));
  });
}

TEST_F(KmsTest, rotation_is_undone_by_its_inverse) {
  on_board([&] {
    const unsigned int rotations[] = {DRM_MODE_ROTATE_0, DRM_MODE_ROTATE_90, DRM_MODE_ROTATE_180,
                                      DRM_MODE_ROTATE_270};
    const unsigned int reflections[] = {0, DRM_MODE_REFLECT_X, DRM_MODE_REFLECT_Y,
                                        DRM_MODE_REFLECT_X | DRM_MODE_REFLECT_Y};
    for (unsigned int rot : rotations) {
      for (unsigned int refl : reflections) {
        // The rectangle is 37 by 12 and off centre, so a swapped axis or a missed mirror cannot
        // cancel out unseen.
        const drm_rect start{3, 5, 40, 17};
        drm_rect r = start;
        drm_rect_rotate(&r, 100, 60, rot | refl);
        // The inverse takes the same 100 by 60 as the forward call, the size before rotation, and
        // not the swapped one.
        drm_rect_rotate_inv(&r, 100, 60, rot | refl);
        EXPECT_TRUE(r.x1 == start.x1 && r.y1 == start.y1 && r.x2 == start.x2 && r.y2 == start.y2)
            << "rotation 0x" << std::hex << (rot | refl);
      }
    }
    drm_rect r{0, 0, 10, 20};
    // The old y range 0 to 20 becomes x. The new y range is measured from the far edge of the
    // width: 100 - 10 = 90 to 100 - 0 = 100.
    drm_rect_rotate(&r, 100, 60, DRM_MODE_ROTATE_90);
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.x2, 20);
    EXPECT_EQ(r.y1, 90);
    EXPECT_EQ(r.y2, 100);
  });
}

TEST_F(KmsTest, rectangle_debug_lines_print_fixed_point_fractions) {
  const std::string board = on_board([&] {
    console_set_level(7);
    drm_debug_mask = DRM_UT_KMS;
    // 0x18000 is 1.5, and the width 0x38000 - 0x18000 = 0x20000 is 2.0. The line prints the size
    // first, then the position.
    const drm_rect fixed{0x18000, 0x10000, 0x38000, 0x30000};
    drm_rect_debug_print("src: ", &fixed, true);
    // The width is 15 - (-5) = 20, and the minus sign takes the place of the plus before x.
    const drm_rect plain{-5, 7, 15, 17};
    drm_rect_debug_print("dst: ", &plain, false);
    // The mask is global, so it is cleared again to keep later output quiet.
    drm_debug_mask = 0;
  });
  EXPECT_NE(board.find("src: 2.000000x2.000000+1.500000+1.000000\n"), std::string::npos) << board;
  EXPECT_NE(board.find("dst: 20x10-5+7\n"), std::string::npos) << board;
}

}  // namespace
