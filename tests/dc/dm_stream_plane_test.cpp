// Display Core planes from DRM plane states: the format map, rotation,
// colour spaces, blending, pitches and addresses, tiling before and from
// the Zeda family, DCC and its check, scaling limits and rectangles, the
// viewport check and the plane helper's atomic check.  The device is a
// bare record with a Display Core whose capabilities the tests set.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_blend.h"
#include "include/drm/drm_color_mgmt.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_plane.h"
#include "tests/dc/dc_machine.h"

namespace dmplane {

using namespace orv;

// Reads four characters without looking for the end of the string, so a shorter code has to be
// padded with blanks, as "C8  " is in the format table.
constexpr u32 fcc(const char* s) { return fourcc_code(s[0], s[1], s[2], s[3]); }

// What the DCC capability query saw, and its answer.
struct Dcc {
  // Counts the queries since the record was last replaced. The DCC test reads 0 as proof that a
  // forced-off surface never asked, and 1 as proof that an enabled one asked once.
  int calls = 0;
  dc_dcc_surface_param input{};
  // The query's own return value, kept apart from the capable answer so that a failing query and a
  // surface that can't be compressed are two separate cases.
  bool ok = true;
  bool capable = true;
  // Handed back as independent_64b_blks. A modifier without the independent 64B bit is then
  // refused, while one that carries it is accepted.
  bool demands_ind64 = false;
};
// Shared by the whole program because the query is a plain function pointer with no context
// argument. SetUp puts the defaults back, and the DCC test replaces the record for each row.
inline Dcc dcc;
// Stands in for the Display Core's capability query: it copies the input for later comparison and
// fills the output even when it is about to report failure, so the return value alone decides the
// failing case.
bool fake_dcc_cap(const dc*, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  dcc.calls++;
  dcc.input = *input;
  output->capable = dcc.capable;
  output->grph.independent_64b_blks = dcc.demands_ind64;
  return dcc.ok;
}

// Switch for the plane validator below. It outlives a single test, so SetUp sets it back to true.
inline bool plane_ok = true;
dc_status fake_validate_plane(const dc_plane_state*, dc_caps*) { return plane_ok ? DC_OK : DC_SURFACE_PIXEL_FORMAT_UNSUPPORTED; }

// Lies above 4 GiB, so an address cut to 32 bits would not compare equal. With the offsets from
// use_fb the first plane is expected at 0x123450100 and the second at 0x1234D0000.
constexpr u64 kAddress = 0x1'2345'0000ull;

// Wires a device record, a Display Core and one plane state together by raw pointers, so the
// members must live as long as the test. Tests change these members and then call fill() or
// scaling(), which run the code under test inside the machine.
class DmStreamPlaneTest : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<zeduve_device> adev = std::make_unique<zeduve_device>();
  std::unique_ptr<dc> core = std::make_unique<dc>();
  resource_pool pool{};
  resource_funcs pool_funcs{};
  drm_plane plane{};
  zeduve_framebuffer afb{};
  std::unique_ptr<dm_plane_state> pstate = std::make_unique<dm_plane_state>();
  // A reference into the object that pstate owns. Members are initialised in order of declaration,
  // so this has to stay below pstate, and pstate must not be given another object while st is in
  // use.
  drm_plane_state& st = pstate->base;

  void SetUp() override {
    dctest::DcMachineTest::SetUp();
    // The fixture is built anew for each test, but these two settings are globals and would
    // otherwise carry over from the test before.
    dcc = Dcc{};
    plane_ok = true;
    adev->dm.dc = core.get();
    adev->family = ZEDUVE_FAMILY_NV;
    adev->asic_type = CHIP_ZIZA10;
    core->res_pool = &pool;
    // The validator is reached through the core's pool and its function table, so both links have
    // to be set before the plane helper's check runs.
    pool_funcs.validate_plane = fake_validate_plane;
    pool.funcs = &pool_funcs;
    core->cap_funcs.get_dcc_compression_cap = fake_dcc_cap;
    dc_plane_cap& cap = core->caps.planes[0];
    // Factors are in thousandths of destination over source: 16000 is sixteen times up, and 250
    // below is a quarter of the size. The value 1 for fp16 is a special case that the limits test
    // expects to come back as 1000, meaning no scaling.
    cap.max_upscale_factor = {.argb8888 = 16000, .nv12 = 16000, .fp16 = 1};
    cap.max_downscale_factor = {.argb8888 = 250, .nv12 = 500, .fp16 = 1};
    plane.dev = adev_to_drm(adev.get());
    plane.type = DRM_PLANE_TYPE_PRIMARY;
    use_fb(fcc("XR24"), 1920, 1080);
    st.plane = &plane;
    st.fb = &afb.base;
    st.alpha = 0xFFFF;
    st.rotation = DRM_MODE_ROTATE_0;
    // Source sizes are 16.16 fixed point while the CRTC sizes below are whole pixels, hence the
    // shift here and none there. The default state is therefore 1:1.
    st.src_w = 1920u << 16;
    st.src_h = 1080u << 16;
    st.crtc_w = 1920;
    st.crtc_h = 1080;
  }

  // Rewrites the format, sizes, pitches, offsets, modifier and address together. A test that wants
  // its own pitches[1] or modifier has to set it after this call, or it is overwritten.
  void use_fb(u32 fourcc, u32 w, u32 h) {
    const drm_format_info* info = __drm_format_info(fourcc);
    // In a helper a fatal assertion returns from the helper alone, so the framebuffer keeps its
    // former format and the calling test goes on.
    ASSERT_NE(nullptr, info);
    afb.base.format = info;
    afb.base.width = w;
    afb.base.height = h;
    // The 64 extra bytes make the pitch differ from the width, so one can't pass for the other:
    // XR24 at 1920 gives 7744 bytes, which is 1936 pixels and not 1920.
    afb.base.pitches[0] = w * info->char_per_block[0] + 64;
    afb.base.pitches[1] = info->num_planes > 1 ? w * info->char_per_block[1] : 0;
    afb.base.offsets[0] = 0x100;
    afb.base.offsets[1] = 0x80000;
    afb.base.modifier = 0;
    afb.address = kAddress;
  }

  // Fills from the current st and afb. The lambda writes r and the two outputs by reference, so
  // they are read after run_program has returned.
  int fill(dc_plane_info* info, dc_plane_address* addr, u64 tiling = 0, bool tmz = false, bool no_dcc = false) {
    int r = 0;
    machine.run_program([&] { r = fill_dc_plane_info_and_addr(adev.get(), &st, tiling, info, addr, tmz, no_dcc); });
    return r;
  }
  // Needs no device argument: the scaling code gets to its limits through st.plane, which is why a
  // test can clear that pointer to reach the default limits.
  int scaling(dc_scaling_info* out) {
    int r = 0;
    machine.run_program([&] { r = dm_fill_scaling_info(&st, out); });
    return r;
  }
};

}  // namespace dmplane

using dmplane::DmStreamPlaneTest;
using namespace orv;
namespace dmpl = dmplane;

TEST_F(DmStreamPlaneTest, format_map) {
  struct Case {
    const char* fourcc;
    // The number expected in info.format. X and A variants of a layout share one code, as XR24 and
    // AR24 both give 3, so the alpha channel makes no difference to the format.
    int code;  // -1: refused
  } cases[] = {
      {"C8  ", 0},  {"RG16", 2},  {"XR24", 3},  {"AR24", 3},  {"XB24", 4},  {"AB24", 4},  {"XR30", 5},
      {"AR30", 5},  {"XB30", 6},  {"AB30", 6},  {"XR48", 8},  {"AR48", 8},  {"XB48", 9},  {"AB48", 9},
      {"XR4H", 10}, {"AR4H", 10}, {"XB4H", 11}, {"AB4H", 11}, {"NV21", 18}, {"NV12", 19}, {"P010", 21},
      {"XR15", -1}, {"RA24", -1}, {"YU12", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fourcc);
    use_fb(dmpl::fcc(c.fourcc), 64, 64);
    dc_plane_info info;
    dc_plane_address addr;
    // Remembers where the output ends now, so the search below can't be satisfied by the message
    // of an earlier refused format.
    const size_t before = machine.board().size();
    const int r = fill(&info, &addr);
    if (c.code < 0) {
      EXPECT_EQ(-EINVAL, r);
      EXPECT_NE(std::string::npos, machine.board().find("Unsupported screen format ", before));
    } else {
      EXPECT_EQ(0, r);
      EXPECT_EQ(static_cast<u32>(c.code), static_cast<u32>(info.format));
    }
  }
}

TEST_F(DmStreamPlaneTest, rotation_layer_and_visibility) {
  struct Case {
    unsigned int rotation;
    dc_rotation_angle angle;
  } cases[] = {
      {DRM_MODE_ROTATE_0, ROTATION_ANGLE_0},
      {DRM_MODE_ROTATE_90, ROTATION_ANGLE_90},
      {DRM_MODE_ROTATE_180, ROTATION_ANGLE_180},
      {DRM_MODE_ROTATE_270, ROTATION_ANGLE_270},
      {DRM_MODE_ROTATE_90 | 0x10, ROTATION_ANGLE_90},  // a reflection bit beside it
      {0, ROTATION_ANGLE_0},
  };
  // A value other than zero, so the layer index checked below has to come from the plane state.
  st.normalized_zpos = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    st.rotation = c.rotation;
    dc_plane_info info;
    // Fills the record with a pattern so that a field the call forgets to write does not pass by
    // happening to be zero. This matters for the mirror flag and the stereo format.
    std::memset(&info, 0x5A, sizeof(info));
    dc_plane_address addr;
    ASSERT_EQ(0, fill(&info, &addr));
    EXPECT_EQ(c.angle, info.rotation);
    EXPECT_TRUE(info.visible);
    // Holds for the row with the reflection bit too: that bit neither disturbs the angle nor turns
    // on mirroring.
    EXPECT_FALSE(info.horizontal_mirror);
    EXPECT_EQ(PLANE_STEREO_FORMAT_NONE, info.stereo_format);
    EXPECT_EQ(2, info.layer_index);
  }
}

TEST_F(DmStreamPlaneTest, colour_space_by_encoding_and_range) {
  // For the YCbCr formats the pair of encoding and range picks the space. BT2020 is accepted in
  // full range and refused in limited range, and 7 matches no known encoding. The AR24 row uses
  // the very pair that NV12 is refused for and still gets sRGB, because RGB formats ignore both
  // properties.
  struct Case {
    const char* fourcc;
    int encoding, range;
    int result;
    dc_color_space space;
  } cases[] = {
      {"NV12", DRM_COLOR_YCBCR_BT601, DRM_COLOR_YCBCR_FULL_RANGE, 0, COLOR_SPACE_YCBCR601},
      {"NV12", DRM_COLOR_YCBCR_BT601, DRM_COLOR_YCBCR_LIMITED_RANGE, 0, COLOR_SPACE_YCBCR601_LIMITED},
      {"NV21", DRM_COLOR_YCBCR_BT709, DRM_COLOR_YCBCR_FULL_RANGE, 0, COLOR_SPACE_YCBCR709},
      {"P010", DRM_COLOR_YCBCR_BT709, DRM_COLOR_YCBCR_LIMITED_RANGE, 0, COLOR_SPACE_YCBCR709_LIMITED},
      {"NV12", DRM_COLOR_YCBCR_BT2020, DRM_COLOR_YCBCR_FULL_RANGE, 0, COLOR_SPACE_BT2020_YCBCR},
      {"NV12", DRM_COLOR_YCBCR_BT2020, DRM_COLOR_YCBCR_LIMITED_RANGE, -EINVAL, COLOR_SPACE_UNKNOWN},
      {"NV12", 7, DRM_COLOR_YCBCR_FULL_RANGE, -EINVAL, COLOR_SPACE_UNKNOWN},
      {"AR24", DRM_COLOR_YCBCR_BT2020, DRM_COLOR_YCBCR_LIMITED_RANGE, 0, COLOR_SPACE_SRGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fourcc) + " " + std::to_string(c.encoding) + "/" + std::to_string(c.range));
    use_fb(dmpl::fcc(c.fourcc), 256, 128);
    st.color_encoding = c.encoding;
    st.color_range = c.range;
    dc_plane_info info;
    dc_plane_address addr;
    EXPECT_EQ(c.result, fill(&info, &addr));
    // The space is compared on success alone; the UNKNOWN in refused rows is a filler.
    if (c.result == 0) EXPECT_EQ(c.space, info.color_space);
  }
}

TEST_F(DmStreamPlaneTest, only_overlays_blend) {
  // Per-pixel alpha needs three things at once: an overlay, a format with alpha, and premultiplied
  // blending. Global alpha needs an overlay whose alpha is below 0xFFFF. The 16-bit alpha is
  // reduced to its high byte: 0x8000 gives 0x80, 0xFFFE gives 0xFF with the flag still on, and
  // 0x00FF gives 0x00.
  struct Case {
    drm_plane_type type;
    const char* fourcc;
    u16 blend;
    u16 alpha;
    bool per_pixel, global;
    int value;
  } cases[] = {
      {DRM_PLANE_TYPE_OVERLAY, "AR24", DRM_MODE_BLEND_PREMULTI, 0x8000, true, true, 0x80},
      {DRM_PLANE_TYPE_PRIMARY, "AR24", DRM_MODE_BLEND_PREMULTI, 0x8000, false, false, 0xFF},
      {DRM_PLANE_TYPE_CURSOR, "AR24", DRM_MODE_BLEND_PREMULTI, 0x8000, false, false, 0xFF},
      {DRM_PLANE_TYPE_OVERLAY, "AB24", DRM_MODE_BLEND_PREMULTI, 0xFFFF, true, false, 0xFF},
      {DRM_PLANE_TYPE_OVERLAY, "XR24", DRM_MODE_BLEND_PREMULTI, 0xFFFF, false, false, 0xFF},
      {DRM_PLANE_TYPE_OVERLAY, "AR24", DRM_MODE_BLEND_COVERAGE, 0xFFFE, false, true, 0xFF},
      {DRM_PLANE_TYPE_OVERLAY, "AR24", DRM_MODE_BLEND_PIXEL_NONE, 0x00FF, false, true, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fourcc) + " type " + std::to_string(c.type) + " blend " + std::to_string(c.blend));
    plane.type = c.type;
    use_fb(dmpl::fcc(c.fourcc), 64, 64);
    st.pixel_blend_mode = c.blend;
    st.alpha = c.alpha;
    dc_plane_info info;
    dc_plane_address addr;
    ASSERT_EQ(0, fill(&info, &addr));
    EXPECT_EQ(c.per_pixel, info.per_pixel_alpha);
    EXPECT_EQ(c.global, info.global_alpha);
    EXPECT_EQ(c.value, info.global_alpha_value);
  }
}

TEST_F(DmStreamPlaneTest, graphics_and_video_sizes_pitches_and_addresses) {
  // A graphics surface: pitch in pixels, one 64-bit address.
  use_fb(dmpl::fcc("AR24"), 1920, 1080);
  dc_plane_info info;
  dc_plane_address addr;
  ASSERT_EQ(0, fill(&info, &addr, 0, true));
  EXPECT_EQ(1920, info.plane_size.surface_size.width);
  EXPECT_EQ(1080, info.plane_size.surface_size.height);
  EXPECT_EQ(1936, info.plane_size.surface_pitch);  // (1920 * 4 + 64) / 4
  // An RGB surface has no second plane, so the chroma size is expected to be zero and not left
  // unset.
  EXPECT_EQ(0, info.plane_size.chroma_size.width);
  EXPECT_EQ(PLN_ADDR_TYPE_GRAPHICS, addr.type);
  EXPECT_EQ(dmpl::kAddress + 0x100, addr.grph.addr.quad_part);
  EXPECT_TRUE(addr.tmz_surface);

  // NV12: the chroma plane at half size with its own pitch and address.
  use_fb(dmpl::fcc("NV12"), 1280, 720);
  // Replaces the 2560 bytes use_fb computed. The expected 704 pixels differ from half the luma
  // pitch, 672, so the result must come from the second plane's own pitch.
  afb.base.pitches[1] = 1408;
  ASSERT_EQ(0, fill(&info, &addr));
  EXPECT_EQ(1344, info.plane_size.surface_pitch);  // 1280 + 64 bytes of one byte each
  EXPECT_EQ(640, info.plane_size.chroma_size.width);
  EXPECT_EQ(360, info.plane_size.chroma_size.height);
  EXPECT_EQ(704, info.plane_size.chroma_pitch);  // 1408 bytes of two-byte CbCr pairs
  EXPECT_EQ(PLN_ADDR_TYPE_VIDEO_PROGRESSIVE, addr.type);
  EXPECT_EQ(dmpl::kAddress + 0x100, addr.video_progressive.luma_addr.quad_part);
  EXPECT_EQ(dmpl::kAddress + 0x80000, addr.video_progressive.chroma_addr.quad_part);
  // The same addr held true after the first fill, so this also shows that the flag is written on
  // each call and not merely set when asked for.
  EXPECT_FALSE(addr.tmz_surface);
}

TEST_F(DmStreamPlaneTest, tiling_before_the_zeda_family_from_the_tiling_flags) {
  adev->family = 130;
  // Packs the fields at fixed bit positions without masking, so each argument must fit below the
  // next field; pipe has five bits, 4 to 8, and 0x1F fills them. The first row packs to 0x5C8B14.
  auto flags = [](u64 array, u64 pipe, u64 split, u64 bw, u64 bh, u64 aspect, u64 banks) {
    return array | pipe << 4 | split << 9 | bw << 15 | bh << 17 | aspect << 19 | banks << 21;
  };
  // The packed bank and split values are the same in the three rows, but the expected ones are
  // not. Array mode 4 passes them on, mode 2 keeps just the mode and the pipe configuration, and
  // mode 1 is reported as 0 with the pipe configuration still carried over.
  struct Case {
    u64 flags;
    u32 array_mode, pipe_config, num_banks, bank_width, bank_height, tile_aspect, tile_split;
  } cases[] = {
      {flags(4, 0x11, 5, 1, 2, 3, 2), 4, 0x11, 2, 1, 2, 3, 5},
      {flags(2, 0x0A, 5, 1, 2, 3, 2), 2, 0x0A, 0, 0, 0, 0, 0},
      {flags(1, 0x1F, 5, 1, 2, 3, 2), 0, 0x1F, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.array_mode);
    dc_plane_info info;
    dc_plane_address addr;
    ASSERT_EQ(0, fill(&info, &addr, c.flags));
    const auto& g = info.tiling_info.gfx8;
    EXPECT_EQ(c.array_mode, g.array_mode);
    EXPECT_EQ(c.pipe_config, g.pipe_config);
    EXPECT_EQ(c.num_banks, g.num_banks);
    EXPECT_EQ(c.bank_width, g.bank_width);
    EXPECT_EQ(c.bank_height, g.bank_height);
    EXPECT_EQ(c.tile_aspect, g.tile_aspect);
    EXPECT_EQ(c.tile_split, g.tile_split);
    EXPECT_EQ(0u, g.tile_mode);
    // The other generation's half of the tiling record has to stay empty for these families; the
    // next test makes the opposite check on gfx8.
    EXPECT_EQ(0u, info.tiling_info.gfx9.num_pipes);
    EXPECT_FALSE(info.dcc.enable);
  }
}

TEST_F(DmStreamPlaneTest, tiling_from_the_zeda_family_by_device_and_modifier) {
  // Device-wide values, chosen to differ from what the modifier below yields for pipes, engines,
  // banks and packers, so each expected number shows which source was used.
  zeduve_gb_addr_config_fields& f = adev->gfx.config.gb_addr_config_fields;
  f = {.pipe_interleave_size = 256, .num_pipes = 8, .max_compress_frags = 4, .num_banks = 16, .num_se = 4,
       .num_rb_per_se = 2, .num_pkrs = 8};
  // The XOR fields are powers of two. Five pipe bits give 16 pipes, the most that four bits allow,
  // and the fifth bit gives 2 shader engines; three bits give 8 pipes and 1 engine. Three bank
  // bits give 8 banks, and 2 packer bits give 4 packers.
  const u64 dov = DOV_FMT_MOD | dov_mod_set(DOV_MOD_TILE, 25) | dov_mod_set(DOV_MOD_PIPE_XOR_BITS, 5) |
                  dov_mod_set(DOV_MOD_BANK_XOR_BITS, 3) | dov_mod_set(DOV_MOD_PACKERS, 2);
  // Modifier 0 and another vendor's modifier leave the counts to the device, though the swizzle is
  // still read from the latter. With a DOV modifier, the older family takes its banks from the
  // modifier and reports no packers, while the newer ones keep the device's 16 banks and take the
  // packers from the modifier, where zero bits mean 1.
  struct Case {
    const char* what;
    u32 family, asic;
    u64 modifier;
    u32 swizzle, pipes, engines, banks, pkrs;
  } cases[] = {
      {"linear, from the device", ZEDUVE_FAMILY_AI, CHIP_ZIZA10, 0, 0, 8, 4, 16, 0},
      {"device with packers", ZEDUVE_FAMILY_NV, CHIP_ROROZE_ZARUZOR, 0, 0, 8, 4, 16, 8},
      {"the last chip with packers", ZEDUVE_FAMILY_YC, CHIP_VEZUDO_DURO, 0, 0, 8, 4, 16, 8},
      {"another vendor's modifier", ZEDUVE_FAMILY_NV, CHIP_ZIZA10, (1ull << 56) | (9u << 8), 9, 8, 4, 16, 0},
      {"DOV modifier before Ziza: banks", ZEDUVE_FAMILY_RV, CHIP_ZIZA10, dov, 25, 16, 2, 8, 0},
      {"DOV modifier on Ziza: packers", ZEDUVE_FAMILY_NV, CHIP_ZIZA10, dov, 25, 16, 2, 16, 4},
      {"three pipe bits", ZEDUVE_FAMILY_NV, CHIP_VEZUDO_DURO,
       DOV_FMT_MOD | dov_mod_set(DOV_MOD_PIPE_XOR_BITS, 3), 0, 8, 1, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    adev->family = c.family;
    adev->asic_type = c.asic;
    afb.base.modifier = c.modifier;
    dc_plane_info info;
    dc_plane_address addr;
    ASSERT_EQ(0, fill(&info, &addr));
    const auto& g = info.tiling_info.gfx9;
    EXPECT_EQ(c.swizzle, static_cast<u32>(g.swizzle));
    EXPECT_EQ(c.pipes, g.num_pipes);
    EXPECT_EQ(c.engines, g.num_shader_engines);
    EXPECT_EQ(c.banks, g.num_banks);
    EXPECT_EQ(c.pkrs, g.num_pkrs);
    // From here to the shader flag the values come from the device in every row, whichever
    // modifier is set.
    EXPECT_EQ(4u, g.max_compressed_frags);
    EXPECT_EQ(256u, g.pipe_interleave);
    EXPECT_EQ(2u, g.num_rb_per_se);
    EXPECT_TRUE(g.shader_enable);
    EXPECT_EQ(0u, info.tiling_info.gfx8.array_mode);
  }
}

TEST_F(DmStreamPlaneTest, dcc_from_the_modifier_and_its_check) {
  const u64 base = DOV_FMT_MOD | dov_mod_set(DOV_MOD_TILE, 27) | dov_mod_set(DOV_MOD_DCC, 1);
  // Kept apart from base so that a row can leave it out. The same bit later serves as the mask
  // that tells whether independent blocks are expected.
  const u64 ind64 = dov_mod_set(DOV_MOD_DCC_INDEPENDENT_64B, 1);
  // Each refused row departs from an accepted surface in one respect: no query, a failing query, a
  // negative answer, a missing independent-block bit, or a video format. The first row also has a
  // query that demands independent blocks, and passes because its modifier grants them.
  struct Case {
    const char* what;
    const char* fourcc;
    u64 modifier;
    unsigned int rotation;
    bool force_off, have_query, query_ok, capable, demands_ind64;
    int result;
    bool enabled;
    u32 scan;
  } cases[] = {
      {"accepted, scanned across", "AR24", base | ind64, DRM_MODE_ROTATE_180, false, true, true, true, true, 0, true,
       SCAN_DIRECTION_HORIZONTAL},
      {"accepted, scanned down", "AR24", base, DRM_MODE_ROTATE_270, false, true, true, true, false, 0, true,
       SCAN_DIRECTION_VERTICAL},
      {"forced off", "AR24", base, DRM_MODE_ROTATE_0, true, true, true, false, false, 0, false, 0},
      {"no capability query", "AR24", base, DRM_MODE_ROTATE_0, false, false, true, true, false, -EINVAL, true, 0},
      {"query fails", "AR24", base, DRM_MODE_ROTATE_0, false, true, false, true, false, -EINVAL, true, 0},
      {"not capable", "AR24", base, DRM_MODE_ROTATE_0, false, true, true, false, false, -EINVAL, true, 0},
      {"independent blocks demanded", "AR24", base, DRM_MODE_ROTATE_0, false, true, true, true, true, -EINVAL, true,
       0},
      {"video surface", "NV12", base, DRM_MODE_ROTATE_0, false, true, true, true, false, -EINVAL, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replacing the whole record also returns calls to 0 and clears the recorded input, so the
    // checks below see this row's query alone.
    dmpl::dcc = dmpl::Dcc{.ok = c.query_ok, .capable = c.capable, .demands_ind64 = c.demands_ind64};
    core->cap_funcs.get_dcc_compression_cap = c.have_query ? dmpl::fake_dcc_cap : nullptr;
    use_fb(dmpl::fcc(c.fourcc), 1920, 1080);
    // With DCC the framebuffer's second plane describes the metadata: this pitch becomes
    // meta_pitch and offsets[1] leads to meta_addr. For AR24 use_fb leaves the pitch at 0, so it
    // has to be set afterwards.
    afb.base.pitches[1] = 2048;
    afb.base.modifier = c.modifier;
    st.rotation = c.rotation;
    dc_plane_info info;
    dc_plane_address addr;
    const size_t before = machine.board().size();
    EXPECT_EQ(c.result, fill(&info, &addr, 0, false, c.force_off));
    // Compares two truths, so the message must appear for a refused row and must be absent for an
    // accepted one. The -22 in the text is -EINVAL.
    EXPECT_EQ(c.result != 0, machine.board().find("validate_dcc: returned error: -22\n", before) != std::string::npos);
    if (c.result) continue;
    EXPECT_EQ(c.enabled, info.dcc.enable);
    if (!c.enabled) {
      // Forcing DCC off has to take effect before the query: this row's answer is "not capable",
      // which would have refused the surface had it been asked.
      EXPECT_EQ(0, dmpl::dcc.calls);
      EXPECT_EQ(0u, addr.grph.meta_addr.quad_part);
      continue;
    }
    EXPECT_EQ(2048, info.dcc.meta_pitch);
    EXPECT_EQ((c.modifier & ind64) != 0, info.dcc.independent_64b_blks);
    EXPECT_EQ(dmpl::kAddress + 0x80000, addr.grph.meta_addr.quad_part);
    EXPECT_EQ(1, dmpl::dcc.calls);
    // The scan direction follows the rotation: 180 degrees still reads along the lines, while 270
    // degrees reads down the columns.
    EXPECT_EQ(c.scan, dmpl::dcc.input.scan);
    EXPECT_EQ(1920, dmpl::dcc.input.surface_width);
    EXPECT_EQ(1080, dmpl::dcc.input.surface_height);
    EXPECT_EQ(27u, dmpl::dcc.input.swizzle_mode);
    EXPECT_EQ(static_cast<u32>(SURFACE_PIXEL_FORMAT_GRPH_ARGB8888), dmpl::dcc.input.format);
  }
}

TEST_F(DmStreamPlaneTest, scaling_limits_by_format_class) {
  struct Case {
    const char* fourcc;
    int min_down, max_up;
  } cases[] = {
      {"XR24", 250, 16000}, {"RG16", 250, 16000}, {"NV12", 500, 16000}, {"NV21", 500, 16000},
      {"P010", 500, 16000}, {"XR4H", 1000, 1000}, {"AB4H", 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fourcc);
    use_fb(dmpl::fcc(c.fourcc), 64, 64);
    int down = 0, up = 0;
    dm_get_plane_scaling_limits(adev.get(), &afb.base, &down, &up);
    EXPECT_EQ(c.min_down, down);
    EXPECT_EQ(c.max_up, up);
  }
  // A pool that leaves the factors unset allows no scaling.
  core->caps.planes[0] = {};
  int down = 0, up = 0;
  // The framebuffer is still the AB4H one from the last row. A factor of 0 is expected to give
  // 1000, the same as the factor of 1 did.
  dm_get_plane_scaling_limits(adev.get(), &afb.base, &down, &up);
  EXPECT_EQ(1000, down);
  EXPECT_EQ(1000, up);
}

TEST_F(DmStreamPlaneTest, scaling_rectangles_and_their_limits) {
  // The scale is destination times 1000 over source, checked for width and height separately. 4000
  // to 1000 gives 250 and just passes, 5000 to 1000 gives 200 and fails; 100 to 1600 gives 16000
  // and passes, 1700 fails. NV12 stops at 500, so 1200 to 400, which is 333, is refused. In the
  // last row the product no longer fits in 32 bits and must still be refused.
  struct Case {
    const char* what;
    const char* fourcc;
    u32 src_x, src_y, src_w, src_h;  // whole pixels
    int crtc_x, crtc_y;
    u32 crtc_w, crtc_h;
    bool with_plane;
    int result;
  } cases[] = {
      {"1:1 at an offset", "XR24", 10, 20, 800, 600, -5, 7, 800, 600, true, 0},
      {"NV12 from its origin", "NV12", 0, 0, 640, 480, 0, 0, 640, 480, true, 0},
      {"NV12 from x 2", "NV12", 2, 0, 640, 480, 0, 0, 640, 480, true, -EINVAL},
      {"NV12 from y 2", "NV12", 0, 2, 640, 480, 0, 0, 640, 480, true, -EINVAL},
      {"P010 from x 2", "P010", 2, 0, 640, 480, 0, 0, 640, 480, true, 0},
      {"no source width", "XR24", 0, 0, 0, 600, 0, 0, 800, 600, true, -EINVAL},
      {"no source height", "XR24", 0, 0, 800, 0, 0, 0, 800, 600, true, -EINVAL},
      {"no destination width", "XR24", 0, 0, 800, 600, 0, 0, 0, 600, true, -EINVAL},
      {"no destination height", "XR24", 0, 0, 800, 600, 0, 0, 800, 0, true, -EINVAL},
      {"four times down", "XR24", 0, 0, 4000, 400, 0, 0, 1000, 100, true, 0},
      {"five times down", "XR24", 0, 0, 5000, 500, 0, 0, 1000, 100, true, -EINVAL},
      {"five times down, height only", "XR24", 0, 0, 1000, 500, 0, 0, 1000, 100, true, -EINVAL},
      {"sixteen times up", "XR24", 0, 0, 100, 100, 0, 0, 1600, 1600, true, 0},
      {"seventeen times up", "XR24", 0, 0, 100, 100, 0, 0, 1700, 100, true, -EINVAL},
      {"NV12 three times down", "NV12", 0, 0, 1200, 300, 0, 0, 400, 100, true, -EINVAL},
      {"no plane: default limits", "XR24", 0, 0, 4000, 400, 0, 0, 1000, 100, false, 0},
      {"no plane: five times down", "XR24", 0, 0, 5000, 400, 0, 0, 1000, 100, false, -EINVAL},
      {"huge destination on one pixel", "XR24", 0, 0, 1, 1, 0, 0, 0x7FFFFFFF, 1, true, -EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_fb(dmpl::fcc(c.fourcc), 8192, 8192);
    st.plane = c.with_plane ? &plane : nullptr;
    // Source x 10 becomes 10.5 in 16.16 fixed point and must come back as 10.
    st.src_x = c.src_x << 16 | 0x8000;  // fractions are dropped
    st.src_y = c.src_y << 16;
    // The largest possible fraction is added, so a width of 0 arrives as a value that isn't zero.
    // It must still be refused, which means the fraction has to be dropped before the test for an
    // empty source.
    st.src_w = c.src_w << 16 | 0xFFFF;
    st.src_h = c.src_h << 16;
    st.crtc_x = c.crtc_x;
    st.crtc_y = c.crtc_y;
    st.crtc_w = c.crtc_w;
    st.crtc_h = c.crtc_h;
    dc_scaling_info info;
    EXPECT_EQ(c.result, scaling(&info));
    if (c.result) continue;
    EXPECT_EQ(static_cast<int>(c.src_x), info.src_rect.x);
    EXPECT_EQ(static_cast<int>(c.src_y), info.src_rect.y);
    EXPECT_EQ(static_cast<int>(c.src_w), info.src_rect.width);
    EXPECT_EQ(static_cast<int>(c.src_h), info.src_rect.height);
    EXPECT_EQ(c.crtc_x, info.dst_rect.x);
    EXPECT_EQ(c.crtc_y, info.dst_rect.y);
    EXPECT_EQ(static_cast<int>(c.crtc_w), info.dst_rect.width);
    EXPECT_EQ(static_cast<int>(c.crtc_h), info.dst_rect.height);
    // No clipping is done at this stage: the clip rectangle is the destination itself, even where
    // it starts at -5.
    EXPECT_EQ(info.dst_rect.x, info.clip_rect.x);
    EXPECT_EQ(info.dst_rect.width, info.clip_rect.width);
    EXPECT_EQ(info.dst_rect.height, info.clip_rect.height);
    EXPECT_EQ(0u, info.scaling_quality.h_taps);
  }
}

TEST_F(DmStreamPlaneTest, viewport_and_scale_on_the_crtc) {
  // The refusal texts searched for below are atomic debug messages, which are printed when this
  // category is enabled.
  drm_debug_mask |= DRM_UT_ATOMIC;
  drm_crtc crtc{};
  drm_crtc_state cs{};
  cs.crtc = &crtc;
  cs.enable = true;
  cs.active = true;
  cs.mode.h_display = cs.mode.crtc_h_display = 1920;
  cs.mode.v_display = cs.mode.crtc_v_display = 1080;
  // What counts is the part left on the screen: 1910 to 1920 leaves 10 pixels, and so does -90
  // plus 100. At least 24 pixels and 12 lines must remain, except for a cursor, which passes with
  // 10. Too strong a reduction gives -ERANGE instead of -EINVAL, so the result tells which check
  // refused.
  struct Case {
    const char* what;
    drm_plane_type type;
    int x, y;
    u32 w, h;
    u32 src_w;  // whole pixels; the height is the destination's
    int result;
    const char* line;
  } cases[] = {
      {"whole screen", DRM_PLANE_TYPE_PRIMARY, 0, 0, 1920, 1080, 1920, 0, nullptr},
      {"10 pixels at the right edge", DRM_PLANE_TYPE_OVERLAY, 1910, 0, 100, 100, 100, -EINVAL,
       "Viewport width 10 smaller than 24\n"},
      {"24 pixels at the right edge", DRM_PLANE_TYPE_OVERLAY, 1896, 0, 100, 100, 100, 0, nullptr},
      {"10 pixels left of the origin", DRM_PLANE_TYPE_OVERLAY, -90, 0, 100, 100, 100, -EINVAL,
       "Viewport width 10 smaller than 24\n"},
      {"11 lines at the bottom", DRM_PLANE_TYPE_OVERLAY, 0, 1069, 100, 100, 100, -EINVAL,
       "Viewport height 11 smaller than 12\n"},
      {"12 lines above the top", DRM_PLANE_TYPE_OVERLAY, 0, -88, 100, 100, 100, 0, nullptr},
      {"completely outside", DRM_PLANE_TYPE_OVERLAY, 2000, 0, 100, 100, 100, -EINVAL,
       "Plane completely outside of screen\n"},
      {"a small cursor", DRM_PLANE_TYPE_CURSOR, 1910, 0, 10, 10, 10, 0, nullptr},
      {"five times down", DRM_PLANE_TYPE_OVERLAY, 0, 0, 200, 100, 1000, -ERANGE, nullptr},
      {"four times down", DRM_PLANE_TYPE_OVERLAY, 0, 0, 250, 100, 1000, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plane.type = c.type;
    st.crtc = &crtc;
    st.crtc_x = c.x;
    st.crtc_y = c.y;
    st.crtc_w = c.w;
    st.crtc_h = c.h;
    st.src_x = st.src_y = 0;
    st.src_w = c.src_w << 16;
    // The source height equals the destination height, so these rows scale in width alone.
    st.src_h = c.h << 16;
    const size_t before = machine.board().size();
    int r = 0;
    machine.run_program([&] { r = dm_plane_check_viewport_and_scaling(&st, &cs); });
    EXPECT_EQ(c.result, r);
    if (c.line) EXPECT_NE(std::string::npos, machine.board().find(c.line, before));
  }

  // A state without its plane: checked as a non-cursor plane, no scaling.
  st.plane = nullptr;
  st.crtc_x = 0;
  st.crtc_w = st.crtc_h = 100;
  st.src_w = st.src_h = 100u << 16;
  int r0 = -1;
  machine.run_program([&] { r0 = dm_plane_check_viewport_and_scaling(&st, &cs); });
  EXPECT_EQ(0, r0);
  // Twice down is within the plane's own limit of 250, yet it is refused here: with no plane to
  // ask for its limits, anything but 1:1 is out of range.
  st.src_w = 200u << 16;
  machine.run_program([&] { r0 = dm_plane_check_viewport_and_scaling(&st, &cs); });
  EXPECT_EQ(-ERANGE, r0);
  st.plane = &plane;

  // Without a framebuffer nothing is checked and the plane is not visible.
  st.fb = nullptr;
  // Lies far outside the 1920 pixel screen, so the 0 below shows that the missing framebuffer is
  // noticed before the position is looked at.
  st.crtc_x = 5000;
  int r = -1;
  machine.run_program([&] { r = dm_plane_check_viewport_and_scaling(&st, &cs); });
  EXPECT_EQ(0, r);
  EXPECT_FALSE(st.visible);
}

TEST_F(DmStreamPlaneTest, plane_helper_check) {
  drm_crtc crtc{};
  drm_crtc_state cs{};
  cs.crtc = &crtc;
  cs.enable = true;
  cs.mode.h_display = cs.mode.crtc_h_display = 1920;
  cs.mode.v_display = cs.mode.crtc_v_display = 1080;
  // The atomic state finds its entries by object index. The plane and the CRTC are
  // zero-initialised, so both have index 0 and one slot in each array is enough.
  __drm_planes_state planes[1] = {{.ptr = &plane, .state = &st, .old_state = nullptr, .new_state = &st}};
  // Left empty at first, so looking up the CRTC's new state finds nothing; the slot is filled
  // further down.
  __drm_crtcs_state crtcs[1] = {};
  drm_atomic_state state{};
  state.planes = planes;
  state.crtcs = crtcs;
  dc_plane_state dc_plane{};
  st.crtc = &crtc;

  auto check = [&] {
    int r = 0;
    machine.run_program([&] { r = dm_plane_atomic_check(&plane, &state); });
    return r;
  };
  // No DC plane built: nothing to check.
  pstate->dc_state = nullptr;
  // With no DC plane the check returns before it needs the CRTC's state, which is still absent
  // here.
  EXPECT_EQ(0, check());
  pstate->dc_state = &dc_plane;
  // Its CRTC is not in the transaction.
  EXPECT_EQ(-EINVAL, check());
  crtcs[0] = {.ptr = &crtc, .state = &cs, .old_state = nullptr, .new_state = &cs};
  EXPECT_EQ(0, check());
  // The viewport check, the scaling rectangles and the DC's plane check
  // each refuse.
  st.crtc_x = 1910;
  // From x 1910 just 10 of the 100 pixels are on the screen, fewer than the 24 required, and the
  // source matches in size so that scaling is not the reason.
  st.crtc_w = 100;
  st.src_w = 100u << 16;
  EXPECT_EQ(-EINVAL, check());
  st.crtc_x = 0;
  st.crtc_w = 1920;
  st.src_w = 1920u << 16;
  use_fb(dmpl::fcc("NV12"), 1920, 1080);
  // An NV12 source may not start away from its origin. Both widths become 1900, so the scale stays
  // 1:1 and the viewport is wide enough, which leaves the scaling rectangles to refuse.
  st.src_x = 2u << 16;
  st.src_w = 1900u << 16;
  st.crtc_w = 1900;
  EXPECT_EQ(-EINVAL, check());
  st.src_x = 0;
  // Moving the source back to 0 is the sole change, which confirms the offset as the cause. It
  // also sets up the last step, where the same state fails once the DC's validator says no.
  EXPECT_EQ(0, check());
  dmpl::plane_ok = false;
  // The validator answers with a dc_status; the helper has to turn that into an errno value.
  EXPECT_EQ(-EINVAL, check());
}
