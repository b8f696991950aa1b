// The display manager's DRM objects: plane formats and modifier lists per
// family, which format and modifier pairs a plane takes, the connector's
// properties, detection and mode list (common modes below the native one),
// the extended states and the Display Core objects they share, the DDC
// adapter and the audio component's ELD read.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_probe_helper.h"
#include "include/uapi/drm_mode.h"
#include "sim/fixtures/edid.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmstart {

using namespace orv;

// A fourcc packs its four characters from the lowest byte up, so XR24 is 0x34325258: 'X' (0x58) in
// the low byte and '4' (0x34) in the top one. The tables below compare whole codes, so a swapped
// letter would name another format.
constexpr u32 XR24 = fourcc_code('X', 'R', '2', '4'), AR24 = fourcc_code('A', 'R', '2', '4'),
              RG16 = fourcc_code('R', 'G', '1', '6'), AR48 = fourcc_code('A', 'R', '4', '8'),
              NV12 = fourcc_code('N', 'V', '1', '2'), P010 = fourcc_code('P', '0', '1', '0'),
              AR4H = fourcc_code('A', 'R', '4', 'H'), AB4H = fourcc_code('A', 'B', '4', 'H');

// The counts add up from a fixed base. A primary plane starts with 14 RGB formats, NV12 and P010
// add one each and fp16 adds four, so the full set is 14 + 1 + 1 + 4 = 20. Overlay and cursor
// lists stay at 6 and 1 whatever the capability says.
TEST(DmStartFormats, plane_formats_follow_type_and_capability) {
  struct Case {
    const char* name;
    drm_plane_type type;
    // With cap false the test passes a null capability, and the other three flags then reach
    // nobody. That is why primary_without_cap sets all three and still expects the plain 14.
    bool cap, nv12, p010, fp16;
    int count;
    // The count alone would not show which optional format was appended, since NV12 and P010 both
    // give 15. The last entry tells them apart.
    u32 last;
  };
  const Case cases[] = {
      {"primary_without_cap", DRM_PLANE_TYPE_PRIMARY, false, true, true, true, 14, RG16},
      {"primary_plain", DRM_PLANE_TYPE_PRIMARY, true, false, false, false, 14, RG16},
      {"primary_nv12", DRM_PLANE_TYPE_PRIMARY, true, true, false, false, 15, NV12},
      {"primary_p010", DRM_PLANE_TYPE_PRIMARY, true, false, true, false, 15, P010},
      {"primary_fp16", DRM_PLANE_TYPE_PRIMARY, true, false, false, true, 18, AB4H},
      {"primary_all", DRM_PLANE_TYPE_PRIMARY, true, true, true, true, 20, AB4H},
      {"overlay", DRM_PLANE_TYPE_OVERLAY, true, true, true, true, 6, RG16},
      {"cursor", DRM_PLANE_TYPE_CURSOR, false, false, false, false, 1, AR24},
  };
  for (const Case& c : cases) {
    dc_plane_cap cap{};
    cap.pixel_format_support.nv12 = c.nv12;
    cap.pixel_format_support.p010 = c.p010;
    cap.pixel_format_support.fp16 = c.fp16;
    u32 f[32] = {};
    const int n = dm_plane_formats(c.type, c.cap ? &cap : nullptr, f, 32);
    ASSERT_EQ(n, c.count) << c.name;
    EXPECT_EQ(f[n - 1], c.last) << c.name;
    // The cursor's single entry is AR24, already checked as the last one, so only the other plane
    // types have to open with XR24.
    if (c.type != DRM_PLANE_TYPE_CURSOR) EXPECT_EQ(f[0], XR24) << c.name;
  }
  // The fp16 formats in their order, after NV12 and P010.
  dc_plane_cap all{};
  all.pixel_format_support.nv12 = all.pixel_format_support.p010 = all.pixel_format_support.fp16 = true;
  u32 f[32] = {};
  // The 14 base formats fill indices 0 to 13, which puts NV12 at 14, P010 at 15 and the four fp16
  // formats at 16 to 19. The table above already pins the final one as AB4H.
  ASSERT_EQ(dm_plane_formats(DRM_PLANE_TYPE_PRIMARY, &all, f, 32), 20);
  EXPECT_EQ(f[14], NV12);
  EXPECT_EQ(f[15], P010);
  EXPECT_EQ(f[16], fourcc_code('X', 'R', '4', 'H'));
  EXPECT_EQ(f[17], AR4H);
  // A short buffer is never overrun.
  u32 small[3] = {0, 0, 0xDEAD};
  // The array has three slots but the call is told two. The return value is then the number
  // written, 2, and not the 20 the plane could offer, while the third slot serves as a guard word.
  EXPECT_EQ(dm_plane_formats(DRM_PLANE_TYPE_PRIMARY, &all, small, 2), 2);
  EXPECT_EQ(small[2], 0xDEADu);
}

// Tests that need live DRM objects go through with_dm. Those that only need the device structure
// call board.run directly and put back the fields they change.
class DmStartObjects : public DmStartBoard {
 protected:
  // Runs fn over an initialised display manager, then tears it down.
  void with_dm(orvtest::CallRef<void(zeduve_device*)> fn) {
    // An ASSERT returns only from the function or lambda it stands in. One that fails inside fn
    // therefore still reaches the teardown below, whereas a failed dm_init skips both fn and the
    // teardown. The display manager is shut down before its DRM objects are destroyed, and
    // num_crtc is then written back as a fixed 6.
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(dm_init(adev), 0);
      fn(adev);
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
  }
};

// Builds a modifier with just the vendor bits, the version and the tile mode. Every other field is
// zero, so comparing a whole entry with mod() also demands that it has no DCC and no xor bits.
u64 mod(u32 version, u32 tile) {
  return DOV_FMT_MOD | dov_mod_set(DOV_MOD_TILE_VERSION, version) | dov_mod_set(DOV_MOD_TILE, tile);
}

// Each case poses as another chip by overwriting the device's family, chip id, revision and
// address configuration, then reads back the list built from them. No display manager is started,
// because the list depends on those fields and the plane type.
TEST_F(DmStartObjects, modifier_lists_per_family) {
  struct Case {
    const char* name;
    u32 family, chip, ext_rev;
    u32 pipes, se, banks;
    drm_plane_type type;
    // The count includes the closing DRM_FORMAT_MOD_INVALID, so a cursor list of linear alone is
    // 2.
    int count;          // -1: no list
    u64 first;          // the first entry with its fields
    // The expected values are base-2 logarithms. On the AI family the shader engines count as
    // well: 4 pipes and 4 engines give 2 + 2 = 4. With 8 pipes that becomes 5, and the 16 banks,
    // worth 4 bits on their own, get only 3, so that both fields together stay at 8. The NV cases
    // use the pipes alone, 8 giving 3, and expect no bank bits.
    u32 pipe_xor, bank_xor;
  };
  const u32 v9 = DOV_FMT_MOD_TILE_VER_GFX9, v10 = DOV_FMT_MOD_TILE_VER_GFX10, v10p = DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS;
  const Case cases[] = {
      {"vi", ZEDUVE_FAMILY_VI, CHIP_VIVUR, 0, 4, 4, 16, DRM_PLANE_TYPE_PRIMARY, -1, 0, 0, 0},
      {"zeda", ZEDUVE_FAMILY_AI, CHIP_ZEDA10, 0, 4, 4, 16, DRM_PLANE_TYPE_PRIMARY, 4, mod(v9, 26), 4, 4},
      {"zeda_capped_bank_xor", ZEDUVE_FAMILY_AI, CHIP_ZEDA10, 0, 8, 4, 16, DRM_PLANE_TYPE_PRIMARY, 4, mod(v9, 26), 5, 3},
      {"zeda_cursor", ZEDUVE_FAMILY_AI, CHIP_ZEDA10, 0, 4, 4, 16, DRM_PLANE_TYPE_CURSOR, 2, DRM_FORMAT_MOD_LINEAR, 0, 0},
      {"daded_old", ZEDUVE_FAMILY_RV, CHIP_DADED, 0x80, 4, 1, 4, DRM_PLANE_TYPE_PRIMARY, 8, mod(v9, 25), 2, 2},
      {"daded_0x81", ZEDUVE_FAMILY_RV, CHIP_DADED, 0x81, 4, 1, 4, DRM_PLANE_TYPE_PRIMARY, 10, mod(v9, 25), 2, 2},
      {"vazezi", ZEDUVE_FAMILY_RV, CHIP_VAZEZI, 0, 4, 1, 4, DRM_PLANE_TYPE_PRIMARY, 10, mod(v9, 25), 2, 2},
      {"ziza10", ZEDUVE_FAMILY_NV, CHIP_ZIZA10, 0, 8, 2, 16, DRM_PLANE_TYPE_PRIMARY, 8, mod(v10, 27), 3, 0},
      {"roroze", ZEDUVE_FAMILY_NV, CHIP_ROROZE_ZARUZOR, 0, 8, 2, 16, DRM_PLANE_TYPE_PRIMARY, 8, mod(v10p, 27), 3, 0},
      {"verozud", ZEDUVE_FAMILY_VGH, CHIP_VEROZUD, 0, 4, 1, 16, DRM_PLANE_TYPE_OVERLAY, 8, mod(v10p, 27), 2, 0},
      {"roroze_cursor", ZEDUVE_FAMILY_NV, CHIP_ROROZE_ZARUZOR, 0, 8, 2, 16, DRM_PLANE_TYPE_CURSOR, 2,
       DRM_FORMAT_MOD_LINEAR, 0, 0},
  };
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const u32 family = adev->family, chip = adev->asic_type, ext = adev->external_rev_id;
    // This is a reference into the device, so the assignments in the loop change what the modifier
    // code reads, and assigning the saved copy at the end restores the device itself.
    zeduve_gb_addr_config_fields& f = adev->gfx.config.gb_addr_config_fields;
    const zeduve_gb_addr_config_fields saved = f;
    for (const Case& c : cases) {
      adev->family = c.family;
      adev->asic_type = c.chip;
      adev->external_rev_id = c.ext_rev;
      f.num_pipes = c.pipes;
      f.num_se = c.se;
      f.num_banks = c.banks;
      f.num_rb_per_se = 2;
      f.num_pkrs = 4;
      // Starts as a failure value, so the check for 0 proves that the call wrote it, even where it
      // returns no list.
      int err = 1;
      // Every list fits the first room of 128 entries: it takes no more
      // than that one block from the allocator.
      const uint64_t allocations = board.machine->allocations();
      u64* mods = dm_plane_modifiers(adev, c.type, &err);
      EXPECT_LE(board.machine->allocations() - allocations, 1u) << c.name;
      EXPECT_EQ(err, 0) << c.name;
      // A family without modifiers is not an error: the call reports 0 and leaves the list null,
      // so there is nothing to walk or free.
      if (c.count < 0) {
        EXPECT_EQ(mods, nullptr) << c.name;
        continue;
      }
      ASSERT_NE(mods, nullptr) << c.name;
      int n = 0;
      while (mods[n] != DRM_FORMAT_MOD_INVALID && n < 200) ++n;
      // n is the index of the terminator and so leaves it out, hence the + 1. A cursor list of
      // linear and terminator gives n = 1 and a count of 2.
      EXPECT_EQ(n + 1, c.count) << c.name;
      EXPECT_EQ(mods[n - 1], DRM_FORMAT_MOD_LINEAR) << c.name;
      // Setting the version and tile fields to all ones makes a mask that keeps those two and the
      // vendor bits. DCC, xor and packer bits drop out here and are checked one by one below. A
      // linear entry is 0 and stays 0 under the mask.
      const u64 first_fields = mods[0] & (DOV_FMT_MOD | dov_mod_set(DOV_MOD_TILE_VERSION, 0xFF) |
                                          dov_mod_set(DOV_MOD_TILE, 0x1F));
      EXPECT_EQ(first_fields, c.first) << c.name;
      if (c.first != DRM_FORMAT_MOD_LINEAR) {
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_PIPE_XOR_BITS), c.pipe_xor) << c.name;
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_BANK_XOR_BITS), c.bank_xor) << c.name;
      }
      // The GFX10 and the newer APU lists start with constant-encoded DCC;
      // only the packer layout has independent 128-byte blocks and packers.
      if (c.family >= ZEDUVE_FAMILY_NV && c.type != DRM_PLANE_TYPE_CURSOR) {
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_DCC), 1u) << c.name;
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_DCC_CONSTANT_ENCODE), 1u) << c.name;
        EXPECT_EQ(dov_mod_get(mods[1], DOV_MOD_DCC_RETILE), 1u) << c.name;
        EXPECT_EQ(dov_mod_get(mods[2], DOV_MOD_DCC), 0u) << c.name;
        // Again an ordering test, this time on the chip ids, and it must agree with the cases that
        // expect the v10p version. All cases set 4 packers, yet only the packer layout may record
        // them, as log2(4) = 2; the plain GFX10 list must leave the field at 0.
        const bool rbplus = c.chip >= CHIP_ROROZE_ZARUZOR;
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_DCC_INDEPENDENT_128B), rbplus ? 1u : 0u) << c.name;
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_PACKERS), rbplus ? 2u : 0u) << c.name;
        // The list closes with the two GFX9 layouts and linear. With a count of 8, n is 7 and
        // these are entries 4 and 5, ahead of linear at 6. Being whole-value comparisons, they
        // also rule out stray xor or DCC bits.
        EXPECT_EQ(mods[n - 3], mod(v9, 10)) << c.name;
        EXPECT_EQ(mods[n - 2], mod(v9, 9)) << c.name;
      }
      if (c.family == ZEDUVE_FAMILY_RV) {
        // Constant encoding makes the list two entries longer, 10 against 8, so the expected count
        // tells which kind of chip the case describes. For CHIP_DADED the revision decides: 0x80
        // is without it and 0x81 has it.
        const bool ce = c.count == 10;
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_DCC_CONSTANT_ENCODE), ce ? 1u : 0u) << c.name;
        EXPECT_EQ(dov_mod_get(mods[0], DOV_MOD_DCC_INDEPENDENT_64B), 1u) << c.name;
        // The retiled entries carry the render-backend and pipe counts.
        const int retile = ce ? 2 : 1;
        // With constant encoding two entries that are not retiled come first and the first retiled
        // one sits at index 2; without it there is one, and the index is 1.
        EXPECT_EQ(dov_mod_get(mods[retile], DOV_MOD_DCC_RETILE), 1u) << c.name;
        EXPECT_EQ(dov_mod_get(mods[retile], DOV_MOD_RB), 1u) << c.name;   // 1 engine, 2 backends
        // The four pipes are stored as their logarithm, log2(4) = 2.
        EXPECT_EQ(dov_mod_get(mods[retile], DOV_MOD_PIPE), 2u) << c.name;
        // Clearing the tile field leaves a value that must equal the bare GFX9 version, so this
        // line checks that all other fields are zero and does not look at the tile mode itself.
        EXPECT_EQ(mods[n - 2] & ~dov_mod_set(DOV_MOD_TILE, 0x1F), mod(v9, 0)) << c.name;   // 64K_S, no xor bits
      }
      if (c.family == ZEDUVE_FAMILY_AI && c.type != DRM_PLANE_TYPE_CURSOR) EXPECT_EQ(mods[1], mod(v9, 10)) << c.name;
      // The caller owns the returned list and frees it after each case.
      kfree(mods);
    }
    f = saved;
    adev->family = family;
    adev->asic_type = chip;
    adev->external_rev_id = ext;
  });
}

// The answer depends on three things in the table: whether the modifier is linear, invalid or in
// the plane's list, whether the swizzle suits the pixel size on this family, and whether DCC suits
// the format.
TEST_F(DmStartObjects, a_plane_takes_format_and_modifier_pairs_by_swizzle_and_dcc) {
  const u64 d_gfx9 = mod(DOV_FMT_MOD_TILE_VER_GFX9, 10), d_x_gfx10 = mod(DOV_FMT_MOD_TILE_VER_GFX10, 26),
            s_x = mod(DOV_FMT_MOD_TILE_VER_GFX9, 25), dcc = s_x | dov_mod_set(DOV_MOD_DCC, 1),
            unlisted = mod(DOV_FMT_MOD_TILE_VER_GFX9, 27);
  struct Case {
    const char* name;
    u32 family;
    u32 format;
    u64 modifier;
    bool ok;
  };
  // The D swizzles take 2 and 4 bytes per pixel on the AI family, while RV and NV accept them only
  // at 8. DCC passes at 4 bytes per pixel with a single plane, so AR48 at 8, RG16 at 2 and the
  // two-plane NV12 are refused. The AI case with a GFX10 modifier passes because it is listed,
  // which shows that the version is not matched against the family.
  const Case cases[] = {
      {"unknown_format", ZEDUVE_FAMILY_NV, fourcc_code('Q', 'Q', 'Q', 'Q'), DRM_FORMAT_MOD_LINEAR, false},
      {"linear", ZEDUVE_FAMILY_NV, XR24, DRM_FORMAT_MOD_LINEAR, true},
      {"invalid", ZEDUVE_FAMILY_NV, XR24, DRM_FORMAT_MOD_INVALID, true},
      {"not_listed", ZEDUVE_FAMILY_NV, XR24, unlisted, false},
      {"d_gfx9_on_zeda_4cpp", ZEDUVE_FAMILY_AI, XR24, d_gfx9, true},
      {"d_gfx9_on_zeda_2cpp", ZEDUVE_FAMILY_AI, RG16, d_gfx9, true},
      {"d_gfx9_on_daded_4cpp", ZEDUVE_FAMILY_RV, XR24, d_gfx9, false},
      {"d_gfx9_on_daded_8cpp", ZEDUVE_FAMILY_RV, AR48, d_gfx9, true},
      {"d_gfx9_on_ziza_4cpp", ZEDUVE_FAMILY_NV, XR24, d_gfx9, false},
      {"d_gfx9_on_ziza_8cpp", ZEDUVE_FAMILY_NV, AR48, d_gfx9, true},
      {"d_gfx10_on_ziza_4cpp", ZEDUVE_FAMILY_NV, XR24, d_x_gfx10, false},
      {"d_gfx10_on_zeda_4cpp", ZEDUVE_FAMILY_AI, XR24, d_x_gfx10, true},
      {"s_x_2cpp", ZEDUVE_FAMILY_NV, RG16, s_x, true},
      {"dcc_4cpp", ZEDUVE_FAMILY_RV, AR24, dcc, true},
      {"dcc_8cpp", ZEDUVE_FAMILY_RV, AR48, dcc, false},
      {"dcc_2cpp", ZEDUVE_FAMILY_RV, RG16, dcc, false},
      {"dcc_two_planes", ZEDUVE_FAMILY_RV, NV12, dcc, false},
  };
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const u32 family = adev->family;
    // No terminator is needed here, because modifier_count gives the length. It must stay equal to
    // the number of entries, five, when one is added.
    u64 list[] = {d_gfx9, d_x_gfx10, s_x, dcc, DRM_FORMAT_MOD_LINEAR};
    drm_plane plane{};
    plane.dev = adev_to_drm(adev);
    plane.modifiers = list;
    plane.modifier_count = 5;
    for (const Case& c : cases) {
      // The check finds the device through plane.dev, so changing the family there is enough to
      // move the same plane to another chip.
      adev->family = c.family;
      EXPECT_EQ(dm_plane_format_mod_supported(&plane, c.format, c.modifier), c.ok) << c.name;
    }
    adev->family = family;
    plane.modifiers = nullptr;
  });
}

TEST_F(DmStartObjects, cursor_planes_take_argb_linear_only_and_async_updates) {
  with_dm([&](zeduve_device* adev) {
    drm_plane* cursor = adev->mode_info.crtcs[0]->base.cursor;
    drm_plane* primary = adev->mode_info.planes[0];
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->format_count, 1u);
    EXPECT_EQ(cursor->format_types[0], AR24);
    // On the Ziza 10's family the cursor lists the linear layout alone.
    ASSERT_EQ(cursor->modifier_count, 1u);
    EXPECT_EQ(cursor->modifiers[0], DRM_FORMAT_MOD_LINEAR);
    EXPECT_FALSE(dm_plane_format_mod_supported(cursor, AR24, mod(DOV_FMT_MOD_TILE_VER_GFX10, 27)));
    EXPECT_GT(primary->modifier_count, 1u);
    // A null state is enough for both calls, so the plane's type alone settles the answer: a
    // cursor may be updated asynchronously, and a primary plane gets -22, the kernel's
    // invalid-argument error.
    EXPECT_EQ(dm_plane_atomic_async_check(cursor, nullptr), 0);
    EXPECT_EQ(dm_plane_atomic_async_check(primary, nullptr), -22);
    // Every plane has its state from the reset slot.
    EXPECT_NE(cursor->state, nullptr);
    EXPECT_NE(primary->state, nullptr);
  });
}

TEST_F(DmStartObjects, connector_properties_are_stored_as_their_fields) {
  with_dm([&](zeduve_device* adev) {
    drm_device* dev = adev_to_drm(adev);
    const zeduve_mode_info& mi = adev->mode_info;
    zeduve_dm_connector* ac = connectors(adev)[0];
    drm_connector* c = &ac->base;
    // Properties are written to this duplicate, as an atomic commit would do, while c->state stays
    // the current state that the scaling setter compares with.
    drm_connector_state* dup = c->funcs->atomic_duplicate_state(c);
    ASSERT_NE(dup, nullptr);
    dm_connector_state* s = to_dm_connector_state(dup);
    drm_property* scaling = dev->mode_config.scaling_mode_property;
    ASSERT_NE(scaling, nullptr);

    struct Case {
      u64 value;
      int stored;
    };
    // The current state keeps 0: setting 0 (or what maps to it) stores nothing.
    const Case scales[] = {{1, 1}, {2, 2}, {3, 3}, {4, -1}, {0, -1}, {0x100000001ull, -1}};
    for (const Case& k : scales) {
      // The -1 is a marker no setter would store. Finding it unchanged shows that the setter
      // returned early, because the value mapped to the scaling already in force. The value
      // 0x100000001 has 1 in its low 32 bits, so it would be stored as 1 if it were cut to 32 bits
      // before the range check.
      s->scaling = -1;
      EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, scaling, k.value), 0) << k.value;
      EXPECT_EQ(s->scaling, k.stored) << k.value;
    }
    // Against a current state of 3, a 4 is stored as 0.
    to_dm_connector_state(c->state)->scaling = 3;
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, scaling, 4), 0);
    EXPECT_EQ(s->scaling, 0);
    // The current state goes back to 0, so that later duplicates of it start from the default.
    to_dm_connector_state(c->state)->scaling = 0;

    // The borders and the ABM level are kept in 8 bits, so only the low byte survives: 0x1FF
    // becomes 0xFF, 0x122 becomes 0x22 and 0x104 becomes 4. Underscan is a flag: the value 2 is
    // stored as true and reads back below as 1.
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, mi.underscan_hborder_property, 0x1FF), 0);
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, mi.underscan_vborder_property, 0x122), 0);
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, mi.underscan_property, 2), 0);
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, mi.abm_level_property, 0x104), 0);
    EXPECT_EQ(int(s->underscan_hborder), 0xFF);
    EXPECT_EQ(int(s->underscan_vborder), 0x22);
    EXPECT_TRUE(s->underscan_enable);
    EXPECT_EQ(int(s->abm_level), 4);
    // A property the display manager does not handle is refused with -22, and so is a null one.
    // The getter below does the same for the first.
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, dev->mode_config.dpms_property, 1), -22);
    EXPECT_EQ(zeduve_dm_connector_atomic_set_property(c, dup, nullptr, 1), -22);

    // Starts at a value no case expects, so that reading 0 shows the getter wrote it.
    u64 v = 99;
    s->scaling = 9;   // out of range reads as none
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, scaling, &v), 0);
    EXPECT_EQ(v, 0u);
    s->scaling = 2;
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, scaling, &v), 0);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, mi.underscan_hborder_property, &v), 0);
    EXPECT_EQ(v, 0xFFu);
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, mi.underscan_vborder_property, &v), 0);
    EXPECT_EQ(v, 0x22u);
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, mi.underscan_property, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, mi.abm_level_property, &v), 0);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(zeduve_dm_connector_atomic_get_property(c, dup, dev->mode_config.dpms_property, &v), -22);

    // A duplicate carries every display-manager field.
    s->vcpi_slots = 7;
    s->pbn = 1234;
    s->zuvedaza_capable = true;
    drm_connector_state* again = zeduve_dm_connector_atomic_duplicate_state(c);
    ASSERT_NE(again, nullptr);
    const drm_connector_state* cur = c->state;
    // The duplicate hook copies from c->state and takes no source argument, so the filled-in state
    // has to stand in as the current one for a single call. The old pointer is put back before the
    // next ASSERT, so an early exit cannot leave the connector holding a state the test owns.
    c->state = dup;
    drm_connector_state* third = zeduve_dm_connector_atomic_duplicate_state(c);
    c->state = const_cast<drm_connector_state*>(cur);
    ASSERT_NE(third, nullptr);
    const dm_connector_state* t = to_dm_connector_state(third);
    EXPECT_EQ(t->scaling, 2);
    EXPECT_EQ(int(t->underscan_hborder), 0xFF);
    EXPECT_EQ(int(t->underscan_vborder), 0x22);
    EXPECT_TRUE(t->underscan_enable);
    EXPECT_EQ(int(t->abm_level), 4);
    EXPECT_EQ(t->vcpi_slots, 7);
    EXPECT_EQ(t->pbn, 1234u);
    EXPECT_TRUE(t->zuvedaza_capable);
    EXPECT_EQ(third->connector, c);
    c->funcs->atomic_destroy_state(c, third);
    c->funcs->atomic_destroy_state(c, again);
    c->funcs->atomic_destroy_state(c, dup);
  });
}

TEST_F(DmStartObjects, connector_state_defaults_and_the_edp_panels_depth_and_abm) {
  // The links must be chosen before with_dm, because dm_init makes one connector for each. The
  // types array below lists the expected connector type at the same index.
  knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_EDP, SIGNAL_TYPE_LVDS, SIGNAL_TYPE_RGB, SIGNAL_TYPE_VIRTUAL,
                 SIGNAL_TYPE_DISPLAY_PORT_MST, SIGNAL_TYPE_DVI_DUAL_LINK, SIGNAL_TYPE_NONE};
  // The level is a global read when connector states are set up, so it is saved, set before
  // dm_init and restored at the end for the tests that follow.
  const int abm = zeduve_dm_abm_level;
  zeduve_dm_abm_level = 3;
  with_dm([&](zeduve_device* adev) {
    const std::vector<zeduve_dm_connector*> cs = connectors(adev);
    ASSERT_EQ(cs.size(), 8u);
    const int types[] = {DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_eDP,        DRM_MODE_CONNECTOR_LVDS,
                         DRM_MODE_CONNECTOR_VGA,   DRM_MODE_CONNECTOR_VIRTUAL,    DRM_MODE_CONNECTOR_DisplayPort,
                         DRM_MODE_CONNECTOR_DVID,  DRM_MODE_CONNECTOR_Unknown};
    for (size_t i = 0; i < cs.size(); ++i) {
      drm_connector* c = &cs[i]->base;
      EXPECT_EQ(c->connector_type, types[i]) << i;
      EXPECT_EQ(cs[i]->audio_inst, -1) << i;
      ASSERT_NE(c->state, nullptr) << i;
      const dm_connector_state* s = to_dm_connector_state(c->state);
      const bool edp = types[i] == DRM_MODE_CONNECTOR_eDP;
      // Setup raises the depth to 16 bits for the eDP panel and leaves all other types at 8.
      EXPECT_EQ(c->state->max_bpc, edp ? 16 : 8) << i;
      EXPECT_EQ(c->state->max_requested_bpc, edp ? 16 : 8) << i;
      EXPECT_EQ(int(s->abm_level), edp ? 3 : 0) << i;
      // The "abm level" property needs an eDP panel and a DMCU or DMUB to act
      // on it; this Display Core has neither, so no connector offers it.
      ASSERT_NE(adev->mode_info.abm_level_property, nullptr);
      // Properties attached to a connector are held as an array of pointers, so the search
      // compares addresses with the device's own property object.
      bool abm_attached = false;
      for (int p = 0; p < c->base.properties->count; ++p)
        abm_attached |= c->base.properties->properties[p] == adev->mode_info.abm_level_property;
      EXPECT_FALSE(abm_attached) << i;
      EXPECT_EQ(s->scaling, 0) << i;
      const bool polled = types[i] == DRM_MODE_CONNECTOR_HDMIA || types[i] == DRM_MODE_CONNECTOR_DisplayPort ||
                          types[i] == DRM_MODE_CONNECTOR_DVID;
      EXPECT_EQ(c->polled == DRM_CONNECTOR_POLL_HPD, polled) << i;
      EXPECT_FALSE(c->interlace_allowed) << i;
      // The fixture's link encoder offers no 4:2:0 output on any signal.
      EXPECT_FALSE(c->ycbcr_420_allowed) << i;
      // Reset again: the defaults, the request back at 8 bits.
      c->funcs->reset(c);
      ASSERT_NE(c->state, nullptr) << i;
      // The 16 bits an eDP connector got during setup do not survive a reset, while its ABM level
      // does come back, since a reset takes that from the global again.
      EXPECT_EQ(c->state->max_requested_bpc, 8) << i;
      EXPECT_EQ(int(to_dm_connector_state(c->state)->abm_level), edp ? 3 : 0) << i;
    }
  });
  zeduve_dm_abm_level = abm;
}

// Unforced, a connector is connected when it has a sink and fake_enable is off. DRM_FORCE_ON
// connects it regardless of either. DRM_FORCE_ON_DIGITAL and DRM_FORCE_OFF both report it
// disconnected, even with a sink present.
TEST_F(DmStartObjects, detection_follows_force_fake_enable_and_sink) {
  struct Case {
    drm_connector_force force;
    bool fake, sink;
    drm_connector_status want;
  };
  const Case cases[] = {
      {DRM_FORCE_UNSPECIFIED, false, true, connector_status_connected},
      {DRM_FORCE_UNSPECIFIED, false, false, connector_status_disconnected},
      {DRM_FORCE_UNSPECIFIED, true, true, connector_status_disconnected},
      {DRM_FORCE_ON, false, false, connector_status_connected},
      {DRM_FORCE_ON, true, false, connector_status_connected},
      {DRM_FORCE_ON_DIGITAL, false, true, connector_status_disconnected},
      {DRM_FORCE_OFF, false, true, connector_status_disconnected},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_sink_init_data init{SIGNAL_TYPE_HDMI_TYPE_A, ac->dc_link, 0, false};
    dc_sink* sink = dc_sink_create(&init);
    ASSERT_NE(sink, nullptr);
    for (const Case& c : cases) {
      ac->base.force = c.force;
      ac->fake_enable = c.fake;
      // The pointer is swapped in and out without touching the reference count; the test still
      // holds the one reference from creation until it hands the sink over after the loop.
      ac->dc_sink = c.sink ? sink : nullptr;
      EXPECT_EQ(zeduve_dm_connector_detect(&ac->base, false), c.want) << c.force << c.fake << c.sink;
    }
    ac->base.force = DRM_FORCE_UNSPECIFIED;
    ac->fake_enable = false;
    // The connector holds the sink; its teardown releases it.
    ac->dc_sink = sink;
  });
}

TEST_F(DmStartObjects, mode_list_without_edid_and_common_modes_below_the_native_one) {
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    drm_connector* c = &ac->base;
    // The connector has no EDID here, so the list is the fallback set, limited to 640x480. The
    // return value, num_modes and the number of list entries must all agree.
    const int n = zeduve_dm_connector_get_modes(c);
    EXPECT_GT(n, 0);
    EXPECT_EQ(ac->num_modes, n);
    int listed = 0;
    drm_display_mode* m;
    list_for_each_entry(m, &c->probed_modes, head) {
      EXPECT_LE(m->h_display, 640);
      EXPECT_LE(m->v_display, 480);
      ++listed;
    }
    EXPECT_EQ(listed, n);
    // Empty the list again for the common modes.
    drm_display_mode* t;
    // The safe variant reads the next entry before the body runs, which is needed because the body
    // frees the current one. A mode is unlinked first, since destroying it only releases its
    // memory.
    list_for_each_entry_safe(m, t, &c->probed_modes, head) {
      list_del(&m->head);
      drm_mode_destroy(c->dev, m);
    }

    drm_encoder* enc = nullptr;
    drm_encoder* e;
    drm_for_each_encoder(e, c->dev) {
      // possible_encoders is a bit mask by encoder index. The native mode lives in the encoder, so
      // the test has to edit the one belonging to this connector.
      if (c->possible_encoders & drm_encoder_mask(e)) {
        enc = e;
        break;
      }
    }
    ASSERT_NE(enc, nullptr);
    zeduve_encoder* ze = to_zeduve_encoder(enc);
    drm_display_mode& native = ze->native_mode;
    native = drm_display_mode{};
    // The clock is in kHz: 108000 over 1688 x 1066 pixels is about 60 Hz.
    native.clock = 108000;
    native.h_display = 1280, native.v_display = 1024;
    native.h_total = 1688, native.v_total = 1066;
    native.type = DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER;
    drm_display_mode* have = drm_mode_duplicate(c->dev, &native);
    ASSERT_NE(have, nullptr);
    // This copy stands for a size the display already reported, so that the common 1024x768 has to
    // be skipped as a duplicate.
    have->h_display = 1024, have->v_display = 768;
    drm_mode_probed_add(c, have);
    // The mode was added by hand, so the counter is set by hand too. The four common modes then
    // bring it to 5.
    ac->num_modes = 1;
    zeduve_dm_connector_add_common_modes(enc, c);
    std::vector<std::string> names;
    list_for_each_entry(m, &c->probed_modes, head) {
      if (m == have) continue;
      names.push_back(m->name);
      // A common mode is a copy of the native timing with a smaller active area, so clock and
      // totals stay the same. The preferred flag must go, or several modes would claim to be the
      // display's best.
      EXPECT_EQ(m->clock, 108000);
      EXPECT_EQ(m->h_total, 1688);
      EXPECT_FALSE(m->type & DRM_MODE_TYPE_PREFERRED) << m->name;
    }
    // 1280x1024 is missing because it equals the native size, and 1024x768 because it is already
    // listed. 1280x800 and 1280x720 are as wide as the native mode but shorter, which is enough.
    EXPECT_EQ(names, (std::vector<std::string>{"640x480", "800x600", "1280x720", "1280x800"}));
    EXPECT_EQ(ac->num_modes, 5);
    // A common mode as tall as the native one but narrower is added.
    list_for_each_entry_safe(m, t, &c->probed_modes, head) {
      list_del(&m->head);
      drm_mode_destroy(c->dev, m);
    }
    native.h_display = 1920, native.v_display = 1200;
    ac->num_modes = 0;
    zeduve_dm_connector_add_common_modes(enc, c);
    names.clear();
    list_for_each_entry(m, &c->probed_modes, head) names.push_back(m->name);
    EXPECT_EQ(ac->num_modes, 10);
    EXPECT_NE(std::find(names.begin(), names.end(), "1600x1200"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "1920x1200"), names.end());
    // Without a native mode nothing is added.
    native.clock = 0;
    zeduve_dm_connector_add_common_modes(enc, c);
    EXPECT_EQ(ac->num_modes, 10);
  });
}

TEST_F(DmStartObjects, crtc_and_plane_states_share_display_core_objects_by_reference) {
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_sink_init_data init{SIGNAL_TYPE_HDMI_TYPE_A, ac->dc_link, 0, false};
    dc_sink* sink = dc_sink_create(&init);
    ASSERT_NE(sink, nullptr);
    dc_stream_state* stream = dc_create_stream_for_sink(sink);
    ASSERT_NE(stream, nullptr);
    drm_crtc* crtc = &adev->mode_info.crtcs[1]->base;
    dm_crtc_state* cur = to_dm_crtc_state(crtc->state);
    // The state takes over the reference from creation, so the count is 1 here. Duplicating the
    // state raises it to 2 and destroying the duplicate brings it back to 1.
    cur->stream = stream;   // the state's reference
    cur->active_planes = 2;
    cur->abm_level = 3;
    cur->vrr_supported = true;
    cur->has_degamma = true;
    cur->degamma_is_srgb = true;
    cur->update_type = 2;
    cur->zuvedaza_timing_changed = true;
    cur->dsc_force_changed = true;
    cur->vrr_infopacket.valid = true;
    cur->zuvedaza_config.min_refresh_in_uhz = 48000000;
    drm_crtc_state* dup = crtc->funcs->atomic_duplicate_state(crtc);
    ASSERT_NE(dup, nullptr);
    const dm_crtc_state* d = to_dm_crtc_state(dup);
    EXPECT_EQ(d->stream, stream);
    EXPECT_EQ(refcount_read(&stream->refcount), 2u);
    EXPECT_EQ(d->active_planes, 2);
    EXPECT_EQ(d->abm_level, 3);
    EXPECT_TRUE(d->vrr_supported);
    EXPECT_TRUE(d->has_degamma);
    EXPECT_TRUE(d->degamma_is_srgb);
    EXPECT_TRUE(d->vrr_infopacket.valid);
    EXPECT_EQ(d->zuvedaza_config.min_refresh_in_uhz, 48000000u);
    // What the next check decides starts afresh.
    EXPECT_EQ(d->update_type, 0u);
    EXPECT_FALSE(d->zuvedaza_timing_changed);
    EXPECT_FALSE(d->dsc_force_changed);
    crtc->funcs->atomic_destroy_state(crtc, dup);
    EXPECT_EQ(refcount_read(&stream->refcount), 1u);
    // Reset drops the state's reference with the state.
    dc_stream_retain(stream);
    crtc->funcs->reset(crtc);
    EXPECT_EQ(refcount_read(&stream->refcount), 1u);
    ASSERT_NE(crtc->state, nullptr);
    EXPECT_EQ(to_dm_crtc_state(crtc->state)->stream, nullptr);
    dc_stream_release(stream);

    // A plane state shares its Display Core plane the same way.
    dc_plane_state* ps = dc_create_plane_state(adev->dm.dc);
    ASSERT_NE(ps, nullptr);
    drm_plane* plane = adev->mode_info.planes[0];
    to_dm_plane_state(plane->state)->dc_state = ps;
    drm_plane_state* pdup = plane->funcs->atomic_duplicate_state(plane);
    ASSERT_NE(pdup, nullptr);
    EXPECT_EQ(to_dm_plane_state(pdup)->dc_state, ps);
    EXPECT_EQ(refcount_read(&ps->refcount), 2u);
    plane->funcs->atomic_destroy_state(plane, pdup);
    EXPECT_EQ(refcount_read(&ps->refcount), 1u);
    // Here the test keeps no reference of its own, so the Display Core plane is gone after this
    // call and only the new state may be looked at.
    plane->funcs->reset(plane);   // releases the last reference
    EXPECT_EQ(to_dm_plane_state(plane->state)->dc_state, nullptr);
    // This sink was never given to the connector, so the test has to drop its creation reference
    // itself.
    dc_sink_release(sink);
  });
}

TEST_F(DmStartObjects, i2c_transfers_need_a_ddc_line_and_report_io_errors) {
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    ASSERT_NE(ac->i2c, nullptr);
    EXPECT_EQ(ac->i2c->base.algo, &zeduve_dm_i2c_algo);
    EXPECT_EQ(ac->i2c->base.class_, I2C_CLASS_DDC);
    EXPECT_EQ(zeduve_dm_i2c_func(&ac->i2c->base), 0x0eff0009u);
    u8 buf[2] = {};
    i2c_msg msgs[1] = {{0x50, I2C_M_RD, 2, buf}};
    // The fake links carry no DDC service.
    EXPECT_EQ(zeduve_dm_i2c_xfer(&ac->i2c->base, msgs, 1), -5);
    EXPECT_EQ(zeduve_dm_i2c_xfer(&ac->i2c->base, msgs, 0), -5);
  });
}

TEST_F(DmStartObjects, eld_read_finds_the_connector_of_the_port_and_bounds_the_copy) {
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    // The audio side's port number is matched against audio_inst: port 3 finds this connector,
    // while port 2 finds none and gives size 0 and not enabled.
    ac->audio_inst = 3;
    for (int i = 0; i < 128; ++i) ac->base.eld[i] = static_cast<u8>(i);
    struct Case {
      int port;
      u8 baseline;
      int size;
      bool enabled;
      int ret, copied;
    };
    // Byte 2 holds the baseline length in units of four bytes, after a header of four: 4 gives 4 +
    // 4 x 4 = 20. The return value is that full size even when the caller's buffer is smaller, so
    // 8 bytes of room still return 20. A baseline of 200 would mean 804 bytes and is cut to the
    // 128 the connector stores.
    const Case cases[] = {
        {3, 4, 64, true, 20, 20},  {3, 4, 8, true, 20, 8},  {2, 4, 64, false, 0, 0},
        {3, 200, 256, true, 128, 128},   // a baseline past the connector's copy
    };
    for (const Case& c : cases) {
      ac->base.eld[2] = c.baseline;
      unsigned char buf[256];
      std::memset(buf, 0xEE, sizeof(buf));
      // Starts as the opposite of the expected answer, so the call has to write it in each case,
      // including when no connector matches.
      bool enabled = !c.enabled;
      EXPECT_EQ(zeduve_dm_audio_component_get_eld(adev->dev, c.port, 0, &enabled, buf, c.size), c.ret) << c.port;
      EXPECT_EQ(enabled, c.enabled) << c.port;
      for (int i = 0; i < c.copied; ++i) ASSERT_EQ(int(buf[i]), i == 2 ? int(c.baseline) : i) << i;
      // The first byte past the copy must still hold the fill pattern. With nothing copied this is
      // byte 0, and with 128 copied it is byte 128 of 256.
      EXPECT_EQ(int(buf[c.copied]), 0xEE) << c.port;
    }
    drm_audio_component acomp{};
    // Binding links both sides: the device remembers the component and the component gets the
    // callback table. Unbinding has to clear both, along with the component's device pointer, so
    // that neither side can reach the other afterwards.
    EXPECT_EQ(zeduve_dm_audio_component_bind(adev, &acomp), 0);
    EXPECT_EQ(adev->dm.audio_component, &acomp);
    EXPECT_EQ(acomp.ops, &zeduve_dm_audio_component_ops);
    zeduve_dm_audio_component_unbind(adev, &acomp);
    EXPECT_EQ(adev->dm.audio_component, nullptr);
    EXPECT_EQ(acomp.ops, nullptr);
    EXPECT_EQ(acomp.dev, nullptr);
  });
}

TEST_F(DmStartObjects, plane_properties_follow_type_capability_and_chip) {
  dc_plane_cap yuv = dcn_universal(true, true, true);
  yuv.pixel_format_support.nv12 = true;
  // Set before dm_init, which builds the planes from these capabilities. Only the first one has
  // NV12, and it belongs to planes[0].
  knobs.planes = {yuv, dcn_universal(true, true, true)};
  with_dm([&](zeduve_device* adev) {
    drm_plane* primary = adev->mode_info.planes[0];
    drm_plane* cursor = adev->mode_info.crtcs[0]->base.cursor;
    drm_plane* overlay = nullptr;
    drm_plane* p;
    // The loop keeps the last overlay it meets. Primary and cursor planes are reached directly
    // through the device's mode information instead.
    drm_for_each_plane(p, adev_to_drm(adev)) {
      if (p->type == DRM_PLANE_TYPE_OVERLAY) overlay = p;
    }
    ASSERT_NE(overlay, nullptr);
    // The NV12 capability gives the primary planes the YCbCr properties.
    EXPECT_NE(primary->color_encoding_property, nullptr);
    EXPECT_NE(primary->color_range_property, nullptr);
    // Blending properties belong to the overlay, which lies over another plane; the primary gets
    // the colour encoding and range in their place, and the cursor gets neither.
    EXPECT_EQ(primary->alpha_property, nullptr);
    EXPECT_EQ(overlay->color_encoding_property, nullptr);
    EXPECT_NE(overlay->alpha_property, nullptr);
    EXPECT_NE(overlay->blend_mode_property, nullptr);
    EXPECT_EQ(cursor->alpha_property, nullptr);
    EXPECT_EQ(cursor->color_encoding_property, nullptr);
    // Rotation on every plane but the cursor.
    EXPECT_NE(primary->rotation_property, nullptr);
    EXPECT_NE(overlay->rotation_property, nullptr);
    EXPECT_EQ(cursor->rotation_property, nullptr);
    // The connectors' properties by type.
    for (zeduve_dm_connector* ac : connectors(adev)) {
      EXPECT_NE(ac->base.vrr_capable_property, nullptr) << ac->base.connector_type;
      EXPECT_NE(ac->base.max_bpc_property, nullptr) << ac->base.connector_type;
    }
  });
  // A plane capability without YUV formats gives none of them.
  knobs.planes = {dcn_universal(true, true, true)};
  // Properties are attached when planes are created, so the changed capability needs a second full
  // start of the display manager.
  with_dm([&](zeduve_device* adev) { EXPECT_EQ(adev->mode_info.planes[0]->color_encoding_property, nullptr); });
}

TEST_F(DmStartObjects, vrr_capable_only_on_hdmi_dp_and_edp) {
  knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DVI_SINGLE_LINK, SIGNAL_TYPE_EDP, SIGNAL_TYPE_RGB,
                 SIGNAL_TYPE_DISPLAY_PORT};
  with_dm([&](zeduve_device* adev) {
    const std::vector<zeduve_dm_connector*> cs = connectors(adev);
    ASSERT_EQ(cs.size(), 5u);
    // The entries follow the order of the links above: HDMI, DVI, eDP, RGB and DisplayPort.
    const bool vrr[] = {true, false, true, false, true};
    for (size_t i = 0; i < cs.size(); ++i) EXPECT_EQ(cs[i]->base.vrr_capable_property != nullptr, vrr[i]) << i;
  });
}

TEST_F(DmStartObjects, connector_teardown_clears_the_links_pointer_while_the_link_lives) {
  with_dm([&](zeduve_device* adev) {
    dc* d = adev->dm.dc;
    ASSERT_EQ(d->link_count, 2);
    EXPECT_NE(d->links[0]->priv, nullptr);
    // The link outlives its connector, so a priv pointer left behind would lead to freed memory.
    // with_dm runs destroy_objects again after this body, so that helper has to cope with objects
    // that are already gone.
    destroy_objects(adev);
    EXPECT_EQ(d->links[0]->priv, nullptr);
    EXPECT_EQ(d->links[1]->priv, nullptr);
  });
}

TEST_F(DmStartObjects, mode_list_from_edid_adds_common_modes_below_its_native_mode) {
  namespace fx = sim::fixtures;
  fx::BaseBlock base;
  // With the established timings and range limits off, the detailed timing is the only mode the
  // EDID offers, and everything else in the list must come from the common modes.
  base.established[0] = base.established[1] = base.established[2] = 0;
  base.range_limits = false;
  // The active and blanking sizes add up to the totals, 1280 + 408 = 1688 and 1024 + 42 = 1066,
  // which at 108000 kHz is about 60 Hz.
  base.detailed = {{108000, 1280, 48, 112, 408, 1024, 1, 3, 42, 376, 301}};
  const fx::Bytes plain = fx::base_block(base);
  fx::BaseBlock with_xga = base;
  with_xga.established[1] = 0x08;   // 1024x768@60
  const fx::Bytes xga = fx::base_block(with_xga);
  fx::Bytes cut = plain;
  cut[126] = 1;   // names an extension the sink never sent
  // The checksum is made right again after the edit, so the missing extension is the only reason
  // left to reject this EDID.
  fx::fix_checksums(cut);
  struct Case {
    const char* name;
    const fx::Bytes* edid;
    std::vector<std::string> modes;
  };
  const Case cases[] = {
      {"native_1280x1024", &plain, {"1280x1024", "1280x800", "1280x720", "1024x768", "800x600", "640x480"}},
      {"listed_size_not_twice", &xga, {"1280x1024", "1024x768", "1280x800", "1280x720", "800x600", "640x480"}},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_sink_init_data init{SIGNAL_TYPE_HDMI_TYPE_A, ac->dc_link, 0, false};
    dc_sink* sink = dc_sink_create(&init);
    ASSERT_NE(sink, nullptr);
    // From here the connector owns the sink and its teardown releases it, so this test does not
    // release it itself.
    ac->dc_sink = sink;
    // Loads an EDID into the sink, points the connector at that same buffer and returns the names
    // of the resulting modes. The list is emptied first because building it appends, and modes
    // from the previous run would otherwise be counted again.
    auto run = [&](const fx::Bytes& e) {
      std::memcpy(sink->dc_edid.raw_edid, e.data(), e.size());
      sink->dc_edid.length = static_cast<u32>(e.size());
      ac->edid = sink->dc_edid.raw_edid;
      drm_display_mode *m, *t;
      list_for_each_entry_safe(m, t, &ac->base.probed_modes, head) {
        list_del(&m->head);
        drm_mode_destroy(ac->base.dev, m);
      }
      const int n = zeduve_dm_connector_get_modes(&ac->base);
      std::vector<std::string> names;
      list_for_each_entry(m, &ac->base.probed_modes, head) names.push_back(m->name);
      EXPECT_EQ(n, static_cast<int>(names.size()));
      return names;
    };
    for (const Case& c : cases) {
      std::vector<std::string> got = run(*c.edid);
      std::vector<std::string> want = c.modes;
      // Sorting takes the list order out of the comparison but keeps duplicates, so a 1024x768
      // that came from both the EDID and the common modes would still fail the second case.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << c.name;
    }
    // An EDID that names more blocks than arrived counts as none.
    for (const std::string& name : run(cut)) {
      // The names are parsed back into numbers to show that the list is the fallback set up to
      // 640x480: the 1280x1024 timing, still present in the base block, must not be used.
      int w = 0, h = 0;
      ASSERT_EQ(std::sscanf(name.c_str(), "%dx%d", &w, &h), 2) << name;
      EXPECT_LE(w, 640) << name;
      EXPECT_LE(h, 480) << name;
    }
    // An EDID pointer without its sink is no EDID either.
    ac->dc_sink = nullptr;
    ac->edid = plain.data();
    // The expected count comes from calling the DRM fallback helper directly, so the test need not
    // know how many modes it holds. That call appends its modes to the list too, which does no
    // harm as only the two return values are compared.
    EXPECT_EQ(zeduve_dm_connector_get_modes(&ac->base), drm_add_modes_noedid(&ac->base, 640, 480));
    // The sink goes back so that teardown finds and releases it, and the EDID pointer is cleared
    // because those bytes belong to the test.
    ac->dc_sink = sink;
    ac->edid = nullptr;
  });
}

}  // namespace dmstart
