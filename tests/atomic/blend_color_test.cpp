// Blending and colour management: zpos normalisation in a transaction, the
// plane property creators, rotation simplification, colour-table checks, the
// legacy gamma table and the colour-matrix conversion.
#include <string>
#include <vector>

#include "include/drm/drm_blend.h"
#include "include/drm/drm_color_mgmt.h"
#include "include/drm/drm_property.h"
#include "include/kernel/workqueue.h"
#include "tests/atomic/helper_fixture.h"

namespace helpertest {
namespace {

// The tests check blending and colour helpers, some as plain function calls and the others on a
// display with a primary and a cursor plane per CRTC. For the latter, up builds the device with a
// zpos property on both planes, and stack puts both on CRTC 0 inside a transaction opened by
// begin. Most of these transactions are only checked and then dropped by end, so each starts from
// the same current state. down must come last in each board run, as it waits for queued work and
// then frees the display. Text the board printed is examined after the run, from the string
// on_board returns.
class BlendTest : public kmstest::KmsTest {
 public:
  hook_log hooks;
  helper_display* hd = nullptr;
  drm_modeset_acquire_ctx ctx{};

  void up() {
    hlog = &hooks;
    make_device(&kDriver);
    hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
    // The callback captures nothing, so the display reaches it as data. The primary plane starts
    // at position 0 and the cursor at 1, and both may move from 0 to 10.
    build_display(
        dev, hd, 1,
        [](drm_device*, void* data) {
          auto* d = static_cast<helper_display*>(data);
          ASSERT_EQ(drm_plane_create_zpos_property(&d->primary[0], 0, 0, 10), 0);
          ASSERT_EQ(drm_plane_create_zpos_property(&d->cursor[0], 1, 0, 10), 0);
        },
        hd);
  }
  void down() {
    // Work queued on this queue may still use the display, so it has to finish before the device
    // and hd go away.
    flush_workqueue(system_unbound_wq);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(hd);
    drm_core_exit();
  }
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  // Both planes of CRTC 0 on it with the given zpos values.
  void stack(drm_atomic_state* s, unsigned int zp, unsigned int zc, drm_plane_state** p, drm_plane_state** c) {
    ASSERT_FALSE(IS_ERR(drm_atomic_get_crtc_state(s, &hd->crtc[0])));
    *p = drm_atomic_get_plane_state(s, &hd->primary[0]);
    *c = drm_atomic_get_plane_state(s, &hd->cursor[0]);
    // Linking also sets the plane's bit in the new CRTC state's plane_mask. Normalisation walks
    // that mask, so an unlinked plane would get no position.
    ASSERT_EQ(drm_atomic_link_plane_to_crtc(*p, &hd->crtc[0]), 0);
    ASSERT_EQ(drm_atomic_link_plane_to_crtc(*c, &hd->crtc[0]), 0);
    (*p)->zpos = zp;
    (*c)->zpos = zc;
  }
};

TEST_F(BlendTest, zpos_normalises_by_position_then_object_id) {
  std::string board = on_board([&] {
    up();
    // The first case below rests on this order: with equal zpos, the primary goes under only
    // because its id is lower.
    ASSERT_LT(hd->primary[0].base.id, hd->cursor[0].base.id);
    // Normalised positions are dense and start at 0, whatever the gaps: 0 and 9 become 0 and 1,
    // while 5 and 1 become 1 and 0 because the cursor is now the lower one.
    struct Case {
      unsigned int zp, zc, want_p, want_c;
    } cases[] = {
        {1, 1, 0, 1},  // equal: the lower object id goes under
        {5, 1, 1, 0},
        {0, 9, 0, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.zp * 10 + c.zc);
      drm_atomic_state* s = begin();
      drm_plane_state *p, *q;
      stack(s, c.zp, c.zc, &p, &q);
      // The debug lines looked for after the run reach the board's output only with this level and
      // mask. The mask is cleared right after the call to keep other steps out of the text.
      console_set_level(8);
      drm_debug_mask = DRM_UT_ATOMIC;
      ASSERT_EQ(drm_atomic_normalize_zpos(dev, s), 0);
      drm_debug_mask = 0;
      EXPECT_EQ(p->normalized_zpos, c.want_p);
      EXPECT_EQ(q->normalized_zpos, c.want_c);
      EXPECT_TRUE(drm_atomic_get_new_crtc_state(s, &hd->crtc[0])->zpos_changed);
      end(s);
    }
    down();
  });
  EXPECT_NE(board.find("] calculating normalized zpos values\n"), std::string::npos);
  EXPECT_NE(board.find("] normalized zpos value 1\n"), std::string::npos);
}

TEST_F(BlendTest, zpos_of_an_unchanged_crtc_is_left_alone) {
  on_board([&] {
    up();
    // The planes are already on the CRTC with these positions.
    hd->crtc[0].state->plane_mask = drm_plane_mask(&hd->primary[0]) | drm_plane_mask(&hd->cursor[0]);
    // Together with the mask set above, this makes old and new state equal. A difference in either
    // the mask or a zpos would trigger normalisation.
    hd->primary[0].state->zpos = 3;
    hd->cursor[0].state->zpos = 4;
    drm_atomic_state* s = begin();
    drm_plane_state *p, *q;
    stack(s, 3, 4, &p, &q);
    // 99 is a marker that two planes can never get from normalisation, which yields 0 or 1, so
    // finding it again proves that nothing was written.
    p->normalized_zpos = q->normalized_zpos = 99;
    ASSERT_EQ(drm_atomic_normalize_zpos(dev, s), 0);
    EXPECT_EQ(p->normalized_zpos, 99u);
    EXPECT_FALSE(drm_atomic_get_new_crtc_state(s, &hd->crtc[0])->zpos_changed);
    // The cursor goes from 4 to 2 and so under the primary at 3. Both planes are renumbered, not
    // just the one that moved.
    q->zpos = 2;  // one position moves: the CRTC is renormalised
    ASSERT_EQ(drm_atomic_normalize_zpos(dev, s), 0);
    EXPECT_EQ(p->normalized_zpos, 1u);
    EXPECT_EQ(q->normalized_zpos, 0u);
    end(s);
    down();
  });
}

TEST_F(BlendTest, helper_check_normalises_only_when_the_device_asks) {
  on_board([&] {
    up();
    for (const bool normalize : {false, true}) {
      dev->mode_config.normalize_zpos = normalize;
      drm_atomic_state* s = begin();
      drm_plane_state *p, *q;
      stack(s, 7, 2, &p, &q);
      p->normalized_zpos = q->normalized_zpos = 99;
      ASSERT_EQ(drm_atomic_helper_check(dev, s), 0);
      // The primary at 7 lies above the cursor at 2 and so becomes 1. Without the device's flag
      // the marker 99 survives the check.
      EXPECT_EQ(p->normalized_zpos, normalize ? 1u : 99u);
      end(s);
    }
    down();
  });
}

// Names come in list order, and the tests compare that order as well as the names.
std::vector<std::string> enum_names(const drm_property* prop) {
  std::vector<std::string> names;
  const drm_property_enum* e;
  list_for_each_entry(e, &prop->enum_list, head) names.push_back(e->name);
  return names;
}

TEST_F(BlendTest, plane_property_creators) {
  std::string board = on_board([&] {
    up();
    drm_plane* plane = &hd->primary[0];
    // Starting from 0 shows that the creator itself sets the state to opaque. In a range property,
    // values[1] is the upper bound.
    plane->state->alpha = 0;
    ASSERT_EQ(drm_plane_create_alpha_property(plane), 0);
    EXPECT_EQ(plane->state->alpha, 0xffff);
    EXPECT_EQ(plane->alpha_property->values[1], 0xffffu);

    // Bit 0 is pre-multiplied, bit 1 coverage and bit 2 none. 6 lacks bit 0, which is mandatory; 9
    // has bit 0 but also the unknown bit 3; 7 is all three.
    EXPECT_EQ(drm_plane_create_blend_mode_property(plane, 6), -EINVAL);  // no pre-multiplied
    EXPECT_EQ(drm_plane_create_blend_mode_property(plane, 9), -EINVAL);  // bit above 2
    // A refused mask must leave no property behind.
    EXPECT_EQ(plane->blend_mode_property, nullptr);
    ASSERT_EQ(drm_plane_create_blend_mode_property(plane, 7), 0);
    EXPECT_EQ(enum_names(plane->blend_mode_property), (std::vector<std::string>{"None", "Pre-multiplied", "Coverage"}));

    ASSERT_EQ(drm_plane_create_rotation_property(plane, DRM_MODE_ROTATE_0,
                                                 DRM_MODE_ROTATE_0 | DRM_MODE_ROTATE_180 | DRM_MODE_REFLECT_Y),
              0);
    EXPECT_EQ(enum_names(plane->rotation_property), (std::vector<std::string>{"rotate-0", "rotate-180", "reflect-y"}));

    // The arguments are the encoding mask, the range mask and the two defaults. An empty encoding
    // mask is refused.
    EXPECT_EQ(drm_plane_create_color_properties(plane, 0, 3, 0, 0), -EINVAL);
    // Mask 2 holds only BT.709 (bit 1), while default 0 is BT.601.
    EXPECT_EQ(drm_plane_create_color_properties(plane, 2, 3, 0, 0), -EINVAL);  // default not supported
    EXPECT_EQ(drm_plane_create_color_properties(plane, 3, 4, 0, 0), -EINVAL);  // range bit 2
    // 6 is bits 1 and 2, so BT.601 is missing from the names; 3 is both ranges.
    ASSERT_EQ(drm_plane_create_color_properties(plane, 6, 3, DRM_COLOR_YCBCR_BT709, DRM_COLOR_YCBCR_FULL_RANGE), 0);
    EXPECT_EQ(enum_names(plane->color_encoding_property),
              (std::vector<std::string>{"ITU-R BT.709 YCbCr", "ITU-R BT.2020 YCbCr"}));
    EXPECT_EQ(enum_names(plane->color_range_property),
              (std::vector<std::string>{"YCbCr limited range", "YCbCr full range"}));
    EXPECT_EQ(plane->state->color_encoding, DRM_COLOR_YCBCR_BT709);
    EXPECT_EQ(plane->state->color_range, DRM_COLOR_YCBCR_FULL_RANGE);
    EXPECT_STREQ(drm_get_color_encoding_name(3), "unknown");
    EXPECT_STREQ(drm_get_color_range_name(-1), "unknown");

    drm_plane* cursor = &hd->cursor[0];
    // The cursor already has the movable property from up; afterwards zpos_property points to the
    // immutable one. The state follows at once, without a transaction.
    ASSERT_EQ(drm_plane_create_zpos_immutable_property(cursor, 4), 0);
    EXPECT_TRUE(cursor->zpos_property->flags & DRM_MODE_PROP_IMMUTABLE);
    EXPECT_EQ(cursor->state->normalized_zpos, 4u);

    drm_crtc* crtc = &hd->crtc[0];
    // A degamma size of 0 means that table's property is not attached, so reading it below fails
    // while the gamma size and the matrix can be read.
    drm_crtc_enable_color_mgmt(crtc, 0, true, 256);
    drm_mode_config* config = &dev->mode_config;
    u64 v = 1;
    EXPECT_EQ(drm_object_property_get_value(&crtc->base, config->gamma_lut_size_property, &v), 0);
    EXPECT_EQ(v, 256u);
    EXPECT_EQ(drm_object_property_get_value(&crtc->base, config->ctm_property, &v), 0);
    EXPECT_NE(drm_object_property_get_value(&crtc->base, config->degamma_lut_property, &v), 0);
    down();
  });
  EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/drm_blend.cpp"), std::string::npos);  // refused masks warn
  EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/drm_color_mgmt.cpp"), std::string::npos);
}

// Mirroring along one axis equals mirroring along the other plus half a turn, so an unsupported
// request swaps the reflection and adds 180 degrees. 90 with reflect-x becomes 270 with reflect-y;
// 270 with reflect-x becomes 450, that is 90, with reflect-y.
TEST(Blend, rotation_simplify_turns_reflections_into_an_angle) {
  const unsigned int angles_and_y = DRM_MODE_ROTATE_MASK | DRM_MODE_REFLECT_Y;
  struct Case {
    unsigned int in, supported, want;
  } cases[] = {
      {DRM_MODE_ROTATE_90 | DRM_MODE_REFLECT_X, angles_and_y, DRM_MODE_ROTATE_270 | DRM_MODE_REFLECT_Y},
      {DRM_MODE_ROTATE_270 | DRM_MODE_REFLECT_X, angles_and_y, DRM_MODE_ROTATE_90 | DRM_MODE_REFLECT_Y},
      {DRM_MODE_ROTATE_0 | DRM_MODE_REFLECT_Y, DRM_MODE_ROTATE_MASK | DRM_MODE_REFLECT_X,
       DRM_MODE_ROTATE_180 | DRM_MODE_REFLECT_X},
      {DRM_MODE_ROTATE_180, angles_and_y, DRM_MODE_ROTATE_180},  // supported: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(drm_rotation_simplify(c.in, c.supported), c.want) << c.in;
}

TEST(Blend, color_lut_check_table) {
  // Each entry is red, green, blue and reserved. The two tests are independent: 0, 10, 5 falls but
  // has equal channels, and 10, 11, 12 rises but has unequal ones. Each table is therefore run
  // under both flags with opposite results.
  struct Case {
    std::vector<drm_color_lut> lut;
    u32 tests;
    int want;
  } cases[] = {
      {{{0, 0, 0, 0}, {10, 10, 10, 0}, {5, 5, 5, 0}}, DRM_COLOR_LUT_NON_DECREASING, -EINVAL},
      {{{0, 0, 0, 0}, {10, 10, 10, 0}, {5, 5, 5, 0}}, DRM_COLOR_LUT_EQUAL_CHANNELS, 0},
      {{{0, 0, 0, 0}, {10, 11, 12, 0}}, DRM_COLOR_LUT_NON_DECREASING, 0},
      {{{0, 0, 0, 0}, {10, 11, 12, 0}}, DRM_COLOR_LUT_EQUAL_CHANNELS, -EINVAL},
      {{{4, 4, 4, 0}, {4, 4, 3, 0}}, DRM_COLOR_LUT_NON_DECREASING, -EINVAL},  // one channel drops
      {{{4, 5, 4, 0}}, 0, 0},                                                 // no tests
  };
  for (const Case& c : cases) {
    // A bare blob on the stack is enough because the check only reads data and length. It borrows
    // the vector's memory, and length is in bytes, not entries.
    drm_property_blob blob{};
    blob.data = const_cast<drm_color_lut*>(c.lut.data());
    blob.length = c.lut.size() * sizeof(drm_color_lut);
    EXPECT_EQ(drm_color_lut_check(&blob, c.tests), c.want) << c.lut.size() << " " << c.tests;
  }
  // No blob means no table, which passes whatever tests are asked for.
  EXPECT_EQ(drm_color_lut_check(nullptr, DRM_COLOR_LUT_EQUAL_CHANNELS), 0);
}

// The input is sign and magnitude: bit 63 is the sign and the low 32 bits the fraction. The result
// is two's complement with n fraction bits, and m counts the sign bit. 1.0 is 1 << 32 and becomes
// 1 << 14 = 0x4000. With m + n = 16 bits the limits are 0x7fff and -0x8000, just under 2.0 and
// exactly -2.0, so 8.0 clamps.
TEST(Blend, ctm_coefficients_to_fixed_point) {
  constexpr u64 kNeg = u64{1} << 63;
  struct Case {
    u64 in;
    u32 m, n;
    s64 want;
  } cases[] = {
      {0x100000000ull, 2, 14, 0x4000},
      {kNeg | 0x100000000ull, 2, 14, -0x4000},
      {0x800000000ull, 2, 14, 0x7fff},           // 8.0 clamps
      {kNeg | 0x800000000ull, 2, 14, -0x8000},   // -8.0 clamps to the negative limit
      {0x80000000ull, 1, 31, 0x40000000},        // 0.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<s64>(drm_color_ctm_s31_32_to_qm_n(c.in, c.m, c.n)), c.want) << std::hex << c.in;
}

TEST_F(BlendTest, gamma_size_fills_a_linear_table) {
  on_board([&] {
    up();
    drm_crtc* crtc = &hd->crtc[0];
    ASSERT_EQ(drm_crtc_set_gamma_size(crtc, 256), 0);
    ASSERT_EQ(crtc->gamma_size, 256u);
    // The store holds three ramps one after another, red, green, blue. Each entry is its index
    // times 256, so the last of 256 is 65280.
    for (int ch = 0; ch < 3; ch++)
      for (int i = 0; i < 256; i++) ASSERT_EQ(crtc->gamma_store[ch * 256 + i], i * 256) << ch << " " << i;
    ASSERT_EQ(drm_crtc_set_gamma_size(crtc, 4), 0);  // a second size replaces the table
    // With 4 entries green starts at index 4, so this is green's last entry, 3 * 256 = 768. The
    // step stays 256 and is not stretched to the shorter table.
    EXPECT_EQ(crtc->gamma_store[4 + 3], 3 * 256);
    // A failed resize does not keep the earlier table: the size drops from 4 to 0.
    EXPECT_EQ(drm_crtc_set_gamma_size(crtc, -1), -ENOMEM);
    EXPECT_EQ(crtc->gamma_size, 0u);
    down();
  });
}

// SETGAMMA on an atomic driver without a table hook commits the table as a
// colour-table blob: into GAMMA_LUT when the CRTC has it, else DEGAMMA_LUT,
// clearing the other tables; GETGAMMA reads the stored table back.
TEST_F(BlendTest, setgamma_commits_the_table_as_a_colour_blob) {
  on_board([&] {
    hlog = &hooks;
    make_device(&kDriver);
    hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
    // This test needs three CRTCs with different colour tables, so it builds its own display and
    // shares only down with the others.
    build_display(
        dev, hd, 3,
        [](drm_device*, void* data) {
          auto* d = static_cast<helper_display*>(data);
          // The legacy requests must name the CRTC's own table size, so all three get the size 3
          // used below.
          for (int i = 0; i < 3; i++) ASSERT_EQ(drm_crtc_set_gamma_size(&d->crtc[i], 3), 0);
          drm_crtc_enable_color_mgmt(&d->crtc[0], 0, true, 3);  // gamma table and matrix
          drm_crtc_enable_color_mgmt(&d->crtc[1], 3, false, 0);  // degamma table only
          // CRTC 2 has a table size but no table to load it into.
        },
        hd);
    drm_file* file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(file));
    u16* ch[3];
    for (int c = 0; c < 3; c++) {
      ch[c] = user<u16>(3 * sizeof(u16));
      // Every value is different, so swapped channels or entries would show: green's last one is
      // 0x200 + 2 = 0x202.
      for (int i = 0; i < 3; i++) ch[c][i] = static_cast<u16>(0x100 * (c + 1) + i);
    }
    auto set = [&](int crtc) {
      drm_mode_crtc_lut lut{.crtc_id = hd->crtc[crtc].base.id,
                            .gamma_size = 3,
                            .red = addr(ch[0]),
                            .green = addr(ch[1]),
                            .blue = addr(ch[2])};
      return request(file, 0xA5, &lut);
    };
    auto check_lut = [&](const drm_property_blob* blob) {
      ASSERT_NE(blob, nullptr);
      ASSERT_EQ(blob->length, 3 * sizeof(drm_color_lut));
      const auto* e = static_cast<const drm_color_lut*>(blob->data);
      for (int i = 0; i < 3; i++) {
        EXPECT_EQ(e[i].red, 0x100 + i);
        EXPECT_EQ(e[i].green, 0x200 + i);
        EXPECT_EQ(e[i].blue, 0x300 + i);
        EXPECT_EQ(e[i].reserved, 0);
      }
    };

    // A matrix set before is dropped by the legacy table.
    drm_property_blob* ctm = drm_property_create_blob(dev, 72, nullptr);
    ASSERT_FALSE(IS_ERR(ctm));
    // The state takes over the reference from creation. The 72 bytes are the nine 64-bit
    // coefficients of a matrix.
    hd->crtc[0].state->ctm = ctm;
    ASSERT_EQ(set(0), 0);
    check_lut(hd->crtc[0].state->gamma_lut);
    EXPECT_EQ(hd->crtc[0].state->degamma_lut, nullptr);
    EXPECT_EQ(hd->crtc[0].state->ctm, nullptr);
    // Index 3 + 2 is green's last entry: the legacy store is updated along with the blob.
    EXPECT_EQ(hd->crtc[0].gamma_store[3 + 2], 0x202);

    ASSERT_EQ(set(1), 0);
    check_lut(hd->crtc[1].state->degamma_lut);
    EXPECT_EQ(hd->crtc[1].state->gamma_lut, nullptr);

    EXPECT_EQ(set(2), -ENOSYS);
    EXPECT_EQ(hd->crtc[2].state->gamma_lut, nullptr);

    u16* out[3] = {user<u16>(6), user<u16>(6), user<u16>(6)};
    drm_mode_crtc_lut get{.crtc_id = hd->crtc[1].base.id,
                          .gamma_size = 3,
                          .red = addr(out[0]),
                          .green = addr(out[1]),
                          .blue = addr(out[2])};
    // CRTC 1 put its table into DEGAMMA_LUT, yet it reads back the same, because the answer comes
    // from the legacy store and not from the blob.
    ASSERT_EQ(request(file, 0xA4, &get), 0);
    for (int c = 0; c < 3; c++)
      for (int i = 0; i < 3; i++) EXPECT_EQ(out[c][i], ch[c][i]);
    drm_release_file(file);
    down();
  });
}

}  // namespace
}  // namespace helpertest
