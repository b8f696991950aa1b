// The display manager's colour management: table size checks, the linear
// test, the table conversions, which curve the stream's output and the
// planes' inputs get from the CRTC's tables, and the colour matrix in the
// stream's gamut remap.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/modules/color/color_table.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_color.h"
#include "include/drm/drm_property.h"
#include "tests/dc/dc_machine.h"

namespace dmcolor {

using namespace orv;
using dctest::fx;
using dctest::to_ld;

// A colour table blob over test-owned entries.
struct Lut {
  // The blob points into this vector's storage, so the entries must outlive the blob and must not
  // be resized. A copied Lut would carry a blob that still points at the first one's entries, so
  // the tests build each Lut in place.
  std::vector<drm_color_lut> entries;
  drm_property_blob blob{};
  explicit Lut(std::vector<drm_color_lut> e) : entries(std::move(e)) {
    blob.data = entries.data();
    // The blob's length is in bytes, not entries: 4096 entries make 4096 * sizeof(drm_color_lut).
    blob.length = entries.size() * sizeof(drm_color_lut);
  }
};

// f(i / (n - 1)) per channel, 16-bit.
std::vector<drm_color_lut> ramp(u32 n, double (*r)(double), double (*g)(double), double (*b)(double)) {
  // Needs n of at least 2, since the position divides by n - 1. The curves must stay within 0..1,
  // or the cast to 16 bits would wrap.
  std::vector<drm_color_lut> e(n);
  for (u32 i = 0; i < n; ++i) {
    const double t = double(i) / double(n - 1);
    e[i] = {u16(std::lround(r(t) * 0xFFFF)), u16(std::lround(g(t) * 0xFFFF)), u16(std::lround(b(t) * 0xFFFF)), 0};
  }
  return e;
}
double ident(double t) { return t; }
double square(double t) { return t * t; }
double half(double t) { return t / 2; }
double cube(double t) { return t * t * t; }
// Unlike ramp this rounds down. With 256 entries the step is exactly 257; with 4096 it is about
// 16.004, so entry 100 is 1600 (1600.37 cut off). Needs n of at least 2 to have a divisor.
std::vector<drm_color_lut> identity(u32 n) {
  std::vector<drm_color_lut> e(n);
  for (u32 i = 0; i < n; ++i) {
    const u16 v = u16(u64(i) * 0xFFFF / (n - 1));
    e[i] = {v, v, v, 0};
  }
  return e;
}

// The expected sRGB encoding, worked out independently in long double. Inputs of 1 and above clamp
// to 1; small ones take the straight segment, so 0.001 gives 0.01292.
long double srgb_regamma(long double x) {
  if (x >= 1) return 1;
  if (x < 0.0031308L) return x * 12.92L;
  return 1.055L * powl(x, 1 / 2.4L) - 0.055L;
}
// The expected BT.709 decoding. The knee is at 0.081, where the straight part gives 0.018; above
// it the exponent is 2.2, which starts at about 0.0187. That small step stays under the 1e-3
// tolerance of the plane test.
long double bt709_degamma(long double x) {
  if (x <= 0.018L * 4.5L) return x / 4.5L;
  return powl((x + 0.099L) / 1.099L, 2.2L);
}

// Wires one CRTC state to a stream and a plane whose curves the fixture owns, so a test only
// attaches tables or sets flags, calls update_crtc or update_plane, and reads the result from
// out_tf or in_tf.
class DmColor : public dctest::DcMachineTest {
 protected:
  // The stream and the plane hold plain pointers to these two curves. Being declared first, the
  // curves are destroyed after both of them.
  std::unique_ptr<dc_transfer_func> out_tf = std::make_unique<dc_transfer_func>();
  std::unique_ptr<dc_transfer_func> in_tf = std::make_unique<dc_transfer_func>();
  std::unique_ptr<dc_stream_state> stream = std::make_unique<dc_stream_state>();
  std::unique_ptr<dc_plane_state> plane = std::make_unique<dc_plane_state>();
  // Zeroed, so the degamma, gamma and matrix blobs start out null, which means "not set" to the
  // code under test.
  dm_crtc_state crtc{};

  void SetUp() override {
    DcMachineTest::SetUp();
    // Must run before any curve is computed or compared: it fills coordinates_x, which x() and
    // worst() read.
    machine.run_program([] { EXPECT_EQ(dm_init_color_module(), 0); });
    stream->out_transfer_func = out_tf.get();
    plane->in_transfer_func = in_tf.get();
    plane->format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    crtc.stream = stream.get();
  }

  int update_crtc(std::string* log = nullptr) {
    // Starts at 1, which is neither success nor a negative error code, so a call that never ran
    // cannot pass for either.
    int r = 1;
    const std::string b = on_board([&] { r = dm_update_crtc_color_mgmt(&crtc); });
    if (log) *log = b;
    return r;
  }
  int update_plane(std::string* log = nullptr) {
    int r = 1;
    const std::string b = on_board([&] { r = dm_update_plane_color_mgmt(&crtc, plane.get()); });
    if (log) *log = b;
    return r;
  }
  static long double x(int i) { return to_ld(coordinates_x[i].x); }
  // The largest distance of a channel's points 0..511 from f(x) (x ≤ 1).
  static long double worst(const fixed31_32* ch, long double (*f)(long double), int from = 0, int to = 400) {
    // Both ends are included. The default end, 400, is the point where x is exactly 1; beyond it x
    // grows up to 128, outside the range the expected curves are compared on.
    long double w = 0;
    for (int i = from; i <= to; ++i) w = fmaxl(w, fabsl(to_ld(ch[i]) - f(x(i))));
    return w;
  }
};

// --- Start-up -----------------------------------------------------------------------

TEST_F(DmColor, init_fills_the_hardware_x_points) {
  // SetUp has already filled the points, so they are cleared to show that the second call writes
  // them again.
  for (hw_x_point& p : coordinates_x) p.x = dc_fixpt_zero;
  machine.run_program([] { dm_init_color_module(); });
  // There are 16 points to each doubling of x, starting at 2^-25. Point 1 is 2^-25 + 2^-29 = 17 *
  // 2^-29, point 16 is 2^-24, and 25 doublings reach 1 at point 400. Point 511 is 64 + 15 * 4 =
  // 124, and the last value, 128, is repeated. They are exact in 32 fractional bits, so the
  // comparison is exact too.
  const struct {
    int i;
    long double x;
  } points[] = {{0, ldexpl(1, -25)}, {1, ldexpl(17, -29)}, {16, ldexpl(1, -24)}, {400, 1}, {511, 124}, {512, 128}, {513, 128}};
  for (const auto& p : points) EXPECT_EQ(to_ld(coordinates_x[p.i].x), p.x) << "point " << p.i;
}

// --- Table checks ---------------------------------------------------------------------

TEST_F(DmColor, verify_lut_sizes_refuses_wrong_table_sizes) {
  struct Case {
    u32 degamma, gamma;  // entries; 0: no table
    int result;
    const char* line;    // the refusal's log line
  };
  // Gamma may have 4096 or 256 entries, degamma only 4096, so 256 is refused on that side. A
  // missing table passes on either side.
  const Case cases[] = {
      {0, 0, 0, nullptr},
      {4096, 4096, 0, nullptr},
      {4096, 256, 0, nullptr},
      {0, 256, 0, nullptr},
      {4095, 0, -EINVAL, "Invalid Degamma LUT size. Should be 4096 but got 4095.\n"},
      {4097, 4096, -EINVAL, "Invalid Degamma LUT size. Should be 4096 but got 4097.\n"},
      {256, 0, -EINVAL, "Invalid Degamma LUT size. Should be 4096 but got 256.\n"},
      {0, 1024, -EINVAL, "Invalid Gamma LUT size. Should be 4096 (or 256 for legacy) but got 1024.\n"},
      {4096, 255, -EINVAL, "Invalid Gamma LUT size. Should be 4096 (or 256 for legacy) but got 255.\n"},
      {0, 257, -EINVAL, "Invalid Gamma LUT size. Should be 4096 (or 256 for legacy) but got 257.\n"},
      {0, 4097, -EINVAL, "Invalid Gamma LUT size. Should be 4096 (or 256 for legacy) but got 4097.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degamma << "/" << c.gamma);
    // A size of 0 still builds a two-entry table, but it is never attached; the null pointer below
    // is what stands for "no table".
    Lut degamma(identity(c.degamma ? c.degamma : 2)), gamma(identity(c.gamma ? c.gamma : 2));
    drm_crtc_state s{};
    s.degamma_lut = c.degamma ? &degamma.blob : nullptr;
    s.gamma_lut = c.gamma ? &gamma.blob : nullptr;
    int r = 1;
    const std::string log = on_board([&] { r = dm_verify_lut_sizes(&s); });
    EXPECT_EQ(r, c.result);
    if (c.line) EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
}

TEST_F(DmColor, lut_is_linear_only_for_the_equal_channel_identity) {
  struct Case {
    const char* name;
    std::vector<drm_color_lut> lut;
    bool linear;
  };
  // The variants pin the tolerance: a value may be one 16-bit step away from the identity, not
  // two.
  std::vector<drm_color_lut> up1 = identity(4096), down1 = identity(4096), up2 = identity(4096), green = identity(256),
                             blue = identity(256), last = identity(256);
  // Entry 100 goes from 1600 to 1601 in the three channels together, so only the distance from the
  // identity is tested, not channel equality.
  up1[100].red = up1[100].green = up1[100].blue = u16(up1[100].red + 1);
  down1[4095].red = down1[4095].green = down1[4095].blue = 0xFFFE;
  up2[7].red = up2[7].green = up2[7].blue = u16(up2[7].red + 2);
  // Entry 10 is 2570 and green becomes 2571. That is within the tolerance of one, so the refusal
  // can only come from the channels being unequal.
  green[10].green++;
  blue[10].blue++;
  last[255].red = last[255].green = last[255].blue = 0xFFFD;
  const Case cases[] = {
      {"empty", {}, false},
      {"one entry", {{0, 0, 0, 0}}, false},
      {"two entries", {{0, 0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF, 0}}, true},
      {"identity 4096", identity(4096), true},
      {"identity 256", identity(256), true},
      {"one step up by 1", up1, true},
      {"last entry down by 1", down1, true},
      {"one step up by 2", up2, false},
      {"last entry down by 2", last, false},
      {"green differs", green, false},
      {"blue differs", blue, false},
      {"square curve", ramp(4096, square, square, square), false},
  };
  // The empty case may pass a null pointer with a size of 0, so the size has to be looked at
  // before any entry is read.
  for (const Case& c : cases) EXPECT_EQ(dm_lut_is_linear(c.lut.data(), u32(c.lut.size())), c.linear) << c.name;
}

TEST_F(DmColor, lut_to_dc_gamma_converts_legacy_as_integers_and_tables_as_fractions) {
  auto gamma = std::make_unique<dc_gamma>();
  // A marker value that shows which entries a conversion left alone.
  const fixed31_32 untouched = {0x5A5A};
  for (u32 i = 0; i < GAMMA_MAX_ENTRIES; ++i)
    gamma->entries.red[i] = gamma->entries.green[i] = gamma->entries.blue[i] = untouched;
  std::vector<drm_color_lut> legacy(256);
  // The channels get different values, so swapped channels would show. The legacy path keeps the
  // 16-bit number as a whole number: entry 128 has red 32768.0, not about 0.5.
  for (u32 i = 0; i < 256; ++i) legacy[i] = {u16(i * 256), u16(i * 256 + 1), u16(0xFFFF - i), 0};
  machine.run_program([&] { dm_lut_to_dc_gamma(legacy.data(), gamma.get(), true); });
  for (u32 i : {0u, 1u, 128u, 255u}) {
    EXPECT_EQ(gamma->entries.red[i].value, dc_fixpt_from_int(int(i * 256)).value) << i;
    EXPECT_EQ(gamma->entries.green[i].value, dc_fixpt_from_int(int(i * 256 + 1)).value) << i;
    EXPECT_EQ(gamma->entries.blue[i].value, dc_fixpt_from_int(int(0xFFFF - i)).value) << i;
  }
  // The legacy conversion stops after 256 entries; the next one still holds the marker.
  EXPECT_EQ(gamma->entries.red[256].value, untouched.value);

  std::vector<drm_color_lut> table(4096);
  // Blue is 7 except in the last entry, which is full scale. The fraction is taken over 65535, not
  // 65536, so 0xFFFF must become exactly 1.
  for (u32 i = 0; i < 4096; ++i) table[i] = {u16(i * 16), u16(0xFFFF - i), u16(i == 4095 ? 0xFFFF : 7), 0};
  machine.run_program([&] { dm_lut_to_dc_gamma(table.data(), gamma.get(), false); });
  for (u32 i : {0u, 1u, 2048u, 4095u}) {
    EXPECT_NEAR(to_ld(gamma->entries.red[i]), i * 16 / 65535.0L, 1e-9L) << i;
    EXPECT_NEAR(to_ld(gamma->entries.green[i]), (0xFFFF - i) / 65535.0L, 1e-9L) << i;
  }
  EXPECT_EQ(gamma->entries.blue[4095].value, dc_fixpt_one.value);
  EXPECT_NEAR(to_ld(gamma->entries.blue[4094]), 7 / 65535.0L, 1e-9L);
}

// --- The stream's output curve and the flags for the planes -------------------------------

TEST_F(DmColor, gamma_table_decides_the_output_curve_and_the_plane_flags) {
  struct Case {
    const char* name;
    std::vector<drm_color_lut> degamma, gamma;  // empty: no table
    dc_transfer_func_type type;
    dc_transfer_func_predefined tf;
    bool has_degamma, degamma_is_srgb;
  };
  // A 4096-entry gamma is bypassed when it is linear, but a 256-entry one is handled as legacy
  // even when it is the identity, and then also sets degamma_is_srgb. Degamma never alters the
  // stream's curve here; a curved table only sets has_degamma for the planes.
  const Case cases[] = {
      {"no tables", {}, {}, TF_TYPE_BYPASS, TRANSFER_FUNCTION_LINEAR, false, false},
      {"identity 4096 gamma is bypassed", {}, identity(4096), TF_TYPE_BYPASS, TRANSFER_FUNCTION_LINEAR, false, false},
      {"curved 4096 gamma", {}, ramp(4096, square, square, square), TF_TYPE_DISTRIBUTED_POINTS,
       TRANSFER_FUNCTION_LINEAR, false, false},
      {"identity 256 gamma is still legacy", {}, identity(256), TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_SRGB,
       false, true},
      {"identity degamma goes nowhere", identity(4096), {}, TF_TYPE_BYPASS, TRANSFER_FUNCTION_LINEAR, false, false},
      {"curved degamma to the planes", ramp(4096, square, square, square), {}, TF_TYPE_BYPASS,
       TRANSFER_FUNCTION_LINEAR, true, false},
      {"curved degamma with legacy gamma", ramp(4096, cube, cube, cube), identity(256), TF_TYPE_DISTRIBUTED_POINTS,
       TRANSFER_FUNCTION_SRGB, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lut degamma(c.degamma), gamma(c.gamma);
    crtc.base.degamma_lut = c.degamma.empty() ? nullptr : &degamma.blob;
    crtc.base.gamma_lut = c.gamma.empty() ? nullptr : &gamma.blob;
    // Flags of an earlier check do not survive.
    crtc.has_degamma = crtc.degamma_is_srgb = true;
    // No case expects a predefined type or PQ, so a field that the update left unwritten would
    // fail the comparison.
    out_tf->type = TF_TYPE_PREDEFINED;
    out_tf->tf = TRANSFER_FUNCTION_PQ;
    ASSERT_EQ(update_crtc(), 0);
    EXPECT_EQ(out_tf->type, c.type);
    EXPECT_EQ(out_tf->tf, c.tf);
    EXPECT_EQ(crtc.has_degamma, c.has_degamma);
    EXPECT_EQ(crtc.degamma_is_srgb, c.degamma_is_srgb);
  }
}

TEST_F(DmColor, table_gamma_is_looked_up_per_channel) {
  // A different curve per channel catches mixed-up channels: at x = 0.25 red should be 0.0625,
  // green 0.125 and blue about 0.0156.
  Lut gamma(ramp(4096, square, half, cube));
  crtc.base.gamma_lut = &gamma.blob;
  ASSERT_EQ(update_crtc(), 0);
  // The linear curve through the table: each channel is its table at x.
  EXPECT_LT(worst(out_tf->tf_pts.red, [](long double v) { return v * v; }), 1e-4L);
  EXPECT_LT(worst(out_tf->tf_pts.green, [](long double v) { return v / 2; }), 1e-4L);
  EXPECT_LT(worst(out_tf->tf_pts.blue, [](long double v) { return v * v * v; }), 1e-4L);
}

TEST_F(DmColor, legacy_gamma_maps_the_srgb_curve_through_the_ramp) {
  // A ramp at half height (largest entry below 0xFF00, so 0xFF00 scales
  // it): every output point is half the sRGB curve.
  Lut gamma(ramp(256, half, half, half));
  crtc.base.gamma_lut = &gamma.blob;
  ASSERT_EQ(update_crtc(), 0);
  // The comparison starts at point 208, where x is 2^-12. The factor 0xFFFF / 0xFF00 lifts the
  // result slightly, so at x = 1 the expected value is about 0.502 rather than 0.5.
  for (const fixed31_32* ch : {out_tf->tf_pts.red, out_tf->tf_pts.green, out_tf->tf_pts.blue})
    EXPECT_LT(worst(ch, [](long double v) { return srgb_regamma(v) * 0xFFFF / 0xFF00 / 2; }, 208), 2e-3L);
}

TEST_F(DmColor, wrong_table_sizes_are_refused_before_anything_changes) {
  Lut gamma(identity(1024));
  crtc.base.gamma_lut = &gamma.blob;
  // The flag and the curve type are set beforehand as witnesses: a successful update without
  // degamma would clear has_degamma, so both surviving shows that the size check comes first.
  crtc.has_degamma = true;
  out_tf->type = TF_TYPE_PREDEFINED;
  std::string log;
  EXPECT_EQ(update_crtc(&log), -EINVAL);
  EXPECT_NE(log.find("Invalid Gamma LUT size. Should be 4096 (or 256 for legacy) but got 1024.\n"), std::string::npos);
  EXPECT_EQ(out_tf->type, TF_TYPE_PREDEFINED);
  EXPECT_TRUE(crtc.has_degamma);
}

TEST_F(DmColor, gamma_object_that_cannot_be_made_fails_with_no_memory) {
  // One table for the legacy path and one for the 4096-entry path. The second must be curved,
  // because an identity would be bypassed.
  const std::vector<drm_color_lut> tables[] = {identity(256), ramp(4096, square, square, square)};
  for (const auto& t : tables) {
    Lut gamma(t);
    crtc.base.gamma_lut = &gamma.blob;
    machine.faults().fail_alloc_at = 0;
    // A count far above what one update could make, so the failure does not depend on which
    // allocation is the gamma object.
    machine.faults().fail_alloc_count = 1ll << 40;
    const int r = update_crtc();
    // Injection is switched off before the check, so that reporting and the next round can
    // allocate again.
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(r, -ENOMEM) << t.size();
  }
}

// --- Colour matrix ----------------------------------------------------------------------

TEST_F(DmColor, ctm_fills_the_gamut_remap_in_twos_complement) {
  // Sign-magnitude S31.32: element k is (k + 1) / 8, negative for odd k;
  // element 1 is -0.5.
  u64 ctm[9];
  // One is 1 << 32 in this format, so 1 / 8 is 1 << 29, and bit 63 alone carries the sign. Element
  // 2 is 3 << 29, or 0.375; element 3 is 4 << 29 with the sign bit, or -0.5.
  for (int k = 0; k < 9; ++k) ctm[k] = (u64(k + 1) << 29) | (k % 2 ? 1ull << 63 : 0);
  ctm[1] = (1ull << 63) | 0x80000000ull;
  drm_property_blob blob{};
  blob.data = ctm;
  blob.length = sizeof(ctm);
  crtc.base.ctm = &blob;
  // Fills the twelve elements with a nonzero marker, so the fourth column has to be written as
  // zero rather than merely left alone.
  for (fixed31_32& m : stream->gamut_remap_matrix.matrix) m = {0x1234};
  stream->csc_color_matrix.enable_adjustment = true;
  ASSERT_EQ(update_crtc(), 0);
  // The 3x3 matrix goes row by row into a 3x4 one whose last column is 0, so input element 3 lands
  // at index 4 and element 8 at index 10.
  const long double want[12] = {1 / 8.0L, -0.5L, 3 / 8.0L, 0, -4 / 8.0L, 5 / 8.0L, -6 / 8.0L, 0,
                                7 / 8.0L, -8 / 8.0L, 9 / 8.0L, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(to_ld(stream->gamut_remap_matrix.matrix[i]), want[i]) << "element " << i;
  // Checks the raw bits: -0.5 is the negated integer 0x80000000, with no separate sign bit left
  // over.
  EXPECT_EQ(stream->gamut_remap_matrix.matrix[1].value, -0x80000000ll);
  EXPECT_TRUE(stream->gamut_remap_matrix.enable_remap);
  EXPECT_FALSE(stream->csc_color_matrix.enable_adjustment);

  // Taking the matrix away must switch the remap off again. The csc adjustment is cleared with or
  // without a matrix.
  crtc.base.ctm = nullptr;
  stream->csc_color_matrix.enable_adjustment = true;
  ASSERT_EQ(update_crtc(), 0);
  EXPECT_FALSE(stream->gamut_remap_matrix.enable_remap);
  EXPECT_FALSE(stream->csc_color_matrix.enable_adjustment);
}

TEST_F(DmColor, ctm_blob_shorter_than_the_matrix_is_refused) {
  u64 ctm[9] = {};
  drm_property_blob blob{};
  blob.data = ctm;
  // One byte short of nine 64-bit elements, the closest length that must be refused.
  blob.length = sizeof(ctm) - 1;
  crtc.base.ctm = &blob;
  EXPECT_EQ(update_crtc(), -EINVAL);
  EXPECT_FALSE(stream->gamut_remap_matrix.enable_remap);
}

// --- The planes' input curve ----------------------------------------------------------------

TEST_F(DmColor, plane_input_curve_follows_the_crtc_flags_and_the_format) {
  struct Case {
    const char* name;
    bool has_degamma, degamma_is_srgb;
    surface_pixel_format format;
    dc_transfer_func_type type;
    dc_transfer_func_predefined tf;
    long double (*curve)(long double);  // the points, null: not computed
  };
  // The format matters only with degamma_is_srgb: 8-bit 4:2:0 then gets computed BT.709 points,
  // other formats the predefined sRGB curve. With has_degamma the table is applied after that
  // curve, so in the last case an input of 0.045 decodes to 0.01 and the squaring table makes it
  // 0.0001.
  const Case cases[] = {
      {"no flags", false, false, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, TF_TYPE_BYPASS, TRANSFER_FUNCTION_LINEAR, nullptr},
      {"legacy gamma: the hardware's sRGB", false, true, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_SRGB, nullptr},
      {"legacy gamma on NV12: BT.709 computed", false, true, SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR,
       TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_BT709, bt709_degamma},
      {"legacy gamma on NV21: BT.709 computed", false, true, SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB,
       TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_BT709, bt709_degamma},
      {"legacy gamma on 10-bit 4:2:0: sRGB", false, true, SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR,
       TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB, nullptr},
      {"degamma table on the linear curve", true, false, SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR,
       TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_LINEAR, [](long double v) { return v * v; }},
      {"degamma table after the BT.709 curve", true, true, SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR,
       TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_BT709,
       [](long double v) { return bt709_degamma(v) * bt709_degamma(v); }},
  };
  Lut degamma(ramp(4096, square, square, square));
  // The table stays attached in every case, also where has_degamma is false, so the flags and not
  // the blob decide whether it is used.
  crtc.base.degamma_lut = &degamma.blob;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crtc.has_degamma = c.has_degamma;
    crtc.degamma_is_srgb = c.degamma_is_srgb;
    plane->format = c.format;
    std::memset(in_tf.get(), 0, sizeof(*in_tf));
    // No curve here can produce 7. Where no points are computed it must survive; where they are,
    // point 300 lies inside the compared range and must be overwritten.
    in_tf->tf_pts.red[300] = fx(7);
    ASSERT_EQ(update_plane(), 0);
    EXPECT_EQ(in_tf->type, c.type);
    EXPECT_EQ(in_tf->tf, c.tf);
    if (!c.curve) {
      EXPECT_EQ(to_ld(in_tf->tf_pts.red[300]), 7);
      continue;
    }
    EXPECT_LT(worst(in_tf->tf_pts.red, c.curve), 1e-3L);
    EXPECT_LT(worst(in_tf->tf_pts.blue, c.curve), 1e-3L);
  }
}

TEST_F(DmColor, plane_refuses_a_degamma_table_it_cannot_convert) {
  // Only a table of 4096 entries passes the checks; one that changed behind
  // them is refused rather than read past its end.
  Lut degamma(ramp(256, square, square, square));
  crtc.base.degamma_lut = &degamma.blob;
  // Set directly, without update_crtc, so the table reaches the plane update without passing the
  // size check.
  crtc.has_degamma = true;
  std::string log;
  EXPECT_EQ(update_plane(&log), -EINVAL);
  EXPECT_NE(log.find("WARNING: at"), std::string::npos);
  // The flag still promises a table, so a null blob is an error here and not "no table".
  crtc.base.degamma_lut = nullptr;
  EXPECT_EQ(update_plane(), -EINVAL);
}

TEST_F(DmColor, plane_without_an_input_curve_object_fails_with_no_memory) {
  plane->in_transfer_func = nullptr;
  // With no flags the plane would just be bypassed; this one asks for a real curve. The fixture
  // still owns the detached in_tf, so nothing leaks.
  crtc.degamma_is_srgb = true;
  EXPECT_EQ(update_plane(), -ENOMEM);
}

}  // namespace dmcolor
