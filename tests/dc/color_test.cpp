// The colour module: the x points, the regamma and degamma curves of the
// predefined transfer functions against long double evaluations of the
// same formulas, user ramps (scaling, mapping, lookups), the PQ tables and
// the user regamma builders.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/display/modules/color/color_gamma.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_machine.h"

namespace dccolor {

using dctest::fx;
using dctest::to_ld;
using orv::coordinates_x;
using orv::dc_gamma;
using orv::dc_transfer_func;
using orv::fixed31_32;

// 32 powers of two with 16 points each make 512, and index 512 closes the range at x = 128.
// coordinates_x has one more entry, 513, which repeats 128; loops bounded by kPoints do not visit
// it.
constexpr int kPoints = 513;  // points 0..512

// Long double readings of the curves.
long double srgb_regamma(long double x) {
  // The x points run up to 128, so the ceiling has to be tested first: the power branch would go
  // on rising past 1.
  if (x >= 1) return 1;
  if (x < 0.0031308L) return x * 12.92L;
  return 1.055L * powl(x, 1 / 2.4L) - 0.055L;
}
// The linear part ends at 0.018 * 4.5 = 0.081, which is the break the inverse uses in the degamma
// test below.
long double bt709_regamma(long double x) {
  if (x >= 1) return 1;
  if (x < 0.018L) return x * 4.5L;
  return 1.099L * powl(x, 1 / 2.2L) - 0.099L;
}
long double power_regamma(long double x, long double g) { return x >= 1 ? 1 : powl(x, 1 / g); }
// Inverse of srgb_regamma. The break is the regamma value at its own break, 0.0031308 * 12.92 =
// 0.04045. There is no ceiling here, so comparisons against this function have to stop below x =
// 1.
long double srgb_degamma(long double x) {
  if (x <= 0.0031308L * 12.92L) return x / 12.92L;
  return powl((x + 0.055L) / 1.055L, 2.4L);
}
// kC1 equals kC3 - kC2 + 1, so at an input of 1 both halves of the PQ fraction come to 19.6875 and
// the encoded value is exactly 1. Changing one of the three constants alone breaks that end point.
constexpr long double kM1 = 0.159301758L, kM2 = 78.84375L, kC1 = 0.8359375L, kC2 = 18.8515625L, kC3 = 18.6875L;
// Takes light as a fraction of 10000 nits, not an x value; callers convert with x * white / 10000.
long double pq_encode(long double l) {
  // powl of a negative base with a fractional exponent is NaN, so negative light counts as 0. The
  // result there is not 0 but kC1 to the power kM2, about 7.3e-7.
  if (l <= 0) l = 0;
  const long double lm = powl(l, kM1);
  return powl((kC1 + kC2 * lm) / (1 + kC3 * lm), kM2);
}
long double pq_decode(long double e) {
  if (e <= 0) return 0;
  const long double ep = powl(e, 1 / kM2);
  // For a tiny e the root ep falls below kC1 and the numerator turns negative; the absolute value
  // keeps powl defined. At e = 1 numerator and denominator are both 0.1640625, which gives 1.
  return powl(fabsl((ep - kC1) / (kC2 - kC3 * ep)), 1 / kM1);
}
constexpr long double kHa = 0.17883277L, kHb = 0.28466892L, kHc = 0.55991073L;
// x = 1 stands for 80 nits and the signal reaches 1 at 1000 nits, so at x = 12.5. The square root
// serves s below 1/12, about x = 1.04, where both branches meet at 0.5. Nothing caps the result,
// so callers clamp it.
long double hlg_regamma(long double x) {
  const long double s = x * 80 / 1000;
  return s < 1.0L / 12 ? sqrtl(3 * s) : kHa * logl(12 * s - kHb) + kHc;
}
// Inverse of hlg_regamma, switching at the signal value 0.5 where its branches meet. A signal of 1
// gives 1000 / 80 = 12.5; above that the exponential grows without a ceiling.
long double hlg_degamma(long double x) {
  const long double v = x >= 0.5L ? (expl((x - kHc) / kHa) + kHb) / 12 : x * x / 3;
  return v * 1000 / 80;
}

// Shared set-up for the tests below. A test fills tf and, if needed, ramp from the host side, runs
// the colour code through on_board or run_program, then compares the points written into tf with
// the long double curves. The text on_board returns is kept in board, where tests look for
// warnings.
class ColorTest : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<dc_transfer_func> tf = std::make_unique<dc_transfer_func>();
  std::unique_ptr<dc_gamma> ramp = std::make_unique<dc_gamma>();
  // Zero initialisation leaves buffer_index at 0, which is not the value for no caching; SetUp has
  // to set -1 explicitly.
  orv::calculate_buffer cal = {};

  void SetUp() override {
    DcMachineTest::SetUp();
    // The curves are evaluated at coordinates_x, and x() reads the same table, so it has to be
    // filled before any test body runs.
    machine.run_program([] { orv::mod_color_setup_x_points(); });
    cal.buffer_index = -1;
  }
  static long double x(int i) { return to_ld(coordinates_x[i].x); }
  // Wipes the whole function, points and end markers included, so nothing from an earlier
  // calculation can pass for a new result. Marker values planted in tf_pts therefore have to be
  // written after this call. It is also needed before reusing tf as a predefined curve, since a
  // computed curve changes the type.
  void set_tf(orv::dc_transfer_func_type type, orv::dc_transfer_func_predefined curve, unsigned white = 80) {
    std::memset(tf.get(), 0, sizeof(*tf));
    tf->type = type;
    tf->tf = curve;
    tf->sdr_ref_white_level = white;
  }
  // A 256-entry RGB ramp of 16-bit values in fixed-point integer form.
  void legacy_ramp(int (*value)(int)) {
    // Also clears is_identity, so a test wanting an identity ramp sets the flag after building the
    // ramp.
    std::memset(ramp.get(), 0, sizeof(*ramp));
    ramp->type = orv::GAMMA_RGB_256;
    ramp->num_entries = 256;
    for (int i = 0; i < 256; ++i)
      ramp->entries.red[i] = ramp->entries.green[i] = ramp->entries.blue[i] = orv::dc_fixpt_from_int(value(i));
  }
  // A 4096-entry table of a function of i / 4095.
  void table_ramp(orv::dc_gamma_type type, long double (*f)(long double)) {
    // As in legacy_ramp, every flag is reset. The entries are normalised values, not 16-bit
    // integers, and num_entries may be overridden afterwards.
    std::memset(ramp.get(), 0, sizeof(*ramp));
    ramp->type = type;
    ramp->num_entries = 4096;
    for (int i = 0; i < 4096; ++i) ramp->entries.red[i] = ramp->entries.green[i] = ramp->entries.blue[i] = fx(f(i / 4095.0L));
  }
  // Calculates into tf in place and returns the verdict of the call; board is replaced each time,
  // so warnings have to be checked before the next call. map asks for the ramp to be applied, rom
  // allows a ready-made curve to stand in for a computed one.
  bool regamma(const dc_gamma* r, bool map, bool rom, const orv::zuvedaza_hdr_params* hdr = nullptr) {
    bool ok = false;
    board = on_board([&] { ok = orv::mod_color_calculate_regamma_params(tf.get(), r, map, rom, hdr, &cal); });
    return ok;
  }
  // Unlike regamma, this takes the pipe's colour capabilities, which may be null, and neither a
  // cache nor a ROM switch.
  bool degamma(const orv::dc_color_caps* caps, const dc_gamma* r, bool map) {
    bool ok = false;
    board = on_board([&] { ok = orv::mod_color_calculate_degamma_params(caps, tf.get(), r, map); });
    return ok;
  }
  // The largest distance of the red, green and blue points i0..i1 from f(x).
  long double worst(long double (*f)(long double), int i0 = 0, int i1 = kPoints - 1) const {
    long double w = 0;
    for (int i = i0; i <= i1; ++i)
      for (const fixed31_32* ch : {tf->tf_pts.red, tf->tf_pts.green, tf->tf_pts.blue}) w = fmaxl(w, fabsl(to_ld(ch[i]) - f(x(i))));
    return w;
  }
  std::string board;
};

TEST_F(ColorTest, x_points_are_sixteen_per_power_of_two) {
  // Raw values carry 32 fractional bits, so 128 is 2^7 / 2^32 = 2^-25. The power 2^p starts at
  // index 16 * (p + 25): x = 0.5 is at 384 and x = 1 at 400, indices the later tests rely on.
  EXPECT_EQ(coordinates_x[0].x.value, 128);        // 2^-25
  EXPECT_EQ(coordinates_x[16].x.value, 256);       // 2^-24
  EXPECT_EQ(coordinates_x[208].x.value, 1LL << 20);  // 2^-12
  EXPECT_EQ(coordinates_x[400].x.value, 1LL << 32);  // 1
  EXPECT_EQ(coordinates_x[496].x.value, 64LL << 32);
  // Index 511 is 16 * 31 + 15, the last sixteenth of the top power: 64 * 31 / 16 = 124.
  EXPECT_EQ(coordinates_x[511].x.value, 124LL << 32);
  EXPECT_EQ(coordinates_x[512].x.value, 128LL << 32);
  EXPECT_EQ(coordinates_x[513].x.value, 128LL << 32);
  // Every point exactly: 2^(r - 25) * (1 + j / 16) is 2^(r + 3) * (16 + j) raw.
  for (int r = 0; r < 32; ++r)
    for (int j = 0; j < 16; ++j) EXPECT_EQ(coordinates_x[16 * r + j].x.value, (16LL + j) << (r + 3)) << r << " " << j;
}

TEST_F(ColorTest, the_rom_srgb_curve_needs_no_computation) {
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_SRGB);
  // A marker value: had the points been computed, it would have been overwritten.
  tf->tf_pts.red[5] = fx(0.25L);
  EXPECT_TRUE(regamma(nullptr, true, true));
  EXPECT_EQ(tf->type, orv::TF_TYPE_PREDEFINED);
  EXPECT_EQ(tf->tf_pts.red[5].value, fx(0.25L).value);

  legacy_ramp([](int i) { return i * 256; });
  // Even with mapping requested, an identity RGB ramp changes nothing, so the ROM curve still
  // serves.
  ramp->is_identity = true;
  EXPECT_TRUE(regamma(ramp.get(), true, true));
  EXPECT_EQ(tf->type, orv::TF_TYPE_PREDEFINED);
  ramp->is_identity = false;
  EXPECT_TRUE(regamma(ramp.get(), false, true));  // an unmapped RGB ramp
  EXPECT_EQ(tf->type, orv::TF_TYPE_PREDEFINED);
  // A mapped, non-identity ramp is computed.
  EXPECT_TRUE(regamma(ramp.get(), true, true));
  EXPECT_EQ(tf->type, orv::TF_TYPE_DISTRIBUTED_POINTS);
  // So is an identity transform ramp, which is a lookup.
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_SRGB);
  table_ramp(orv::GAMMA_CS_TFM_1D, [](long double v) { return v; });
  ramp->is_identity = true;
  EXPECT_TRUE(regamma(ramp.get(), true, true));
  EXPECT_EQ(tf->type, orv::TF_TYPE_DISTRIBUTED_POINTS);
}

TEST_F(ColorTest, bypass_functions_are_refused) {
  set_tf(orv::TF_TYPE_BYPASS, orv::TRANSFER_FUNCTION_SRGB);
  // The refusal comes without changing the type, as the last check shows.
  EXPECT_FALSE(regamma(nullptr, false, false));
  EXPECT_FALSE(degamma(nullptr, nullptr, false));
  EXPECT_EQ(tf->type, orv::TF_TYPE_BYPASS);
}

TEST_F(ColorTest, predefined_regamma_curves_follow_their_formulas) {
  struct c {
    orv::dc_transfer_func_predefined curve;
    long double (*f)(long double);
  } cases[] = {
      {orv::TRANSFER_FUNCTION_SRGB, srgb_regamma},
      {orv::TRANSFER_FUNCTION_BT709, bt709_regamma},
      {orv::TRANSFER_FUNCTION_GAMMA22, [](long double v) { return power_regamma(v, 2.2L); }},
      {orv::TRANSFER_FUNCTION_GAMMA24, [](long double v) { return power_regamma(v, 2.4L); }},
      {orv::TRANSFER_FUNCTION_GAMMA26, [](long double v) { return power_regamma(v, 2.6L); }},
  };
  for (const c& k : cases) {
    set_tf(orv::TF_TYPE_PREDEFINED, k.curve);
    ASSERT_TRUE(regamma(nullptr, false, false)) << k.curve;
    EXPECT_EQ(tf->type, orv::TF_TYPE_DISTRIBUTED_POINTS);
    // The end markers say where the curve reaches 1: at x = 1, which is 2^0.
    EXPECT_EQ(tf->tf_pts.end_exponent, 0);
    EXPECT_EQ(tf->tf_pts.x_point_at_y1_red, 1);
    // The first sixteen powers come from logarithms of arguments as small
    // as 2^-25 (a relative error of about 1e-3 for the pure powers); the
    // points up to 223 are multiples of them, from 224 on they are computed
    // afresh.
    EXPECT_LE(worst(k.f, 0, 223), 1e-4L) << k.curve;
    // Point 224 is x = 2^-11. The bound is a hundred times tighter from here on because the error
    // of the first points is no longer carried along.
    EXPECT_LE(worst(k.f, 224, 512), 1e-6L) << k.curve;
    // From x = 1 on the curve is exactly 1.
    for (int i = 400; i < kPoints; ++i) EXPECT_EQ(tf->tf_pts.green[i].value, orv::dc_fixpt_one.value) << i;
    // A plain curve calculation must not switch the cache on.
    EXPECT_EQ(cal.buffer_index, -1);
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  }
}

TEST_F(ColorTest, linear_regamma_is_the_x_points) {
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_LINEAR);
  ASSERT_TRUE(regamma(nullptr, false, false));
  // Clamped to 1 from x = 1 on.
  for (int i = 0; i < 400; ++i) EXPECT_EQ(tf->tf_pts.blue[i].value, coordinates_x[i].x.value) << i;
  // The x point itself is 128 here, so a result of 1 proves the clamp.
  EXPECT_EQ(tf->tf_pts.blue[512].value, orv::dc_fixpt_one.value);
  EXPECT_EQ(tf->tf_pts.end_exponent, 0);
}

TEST_F(ColorTest, pq_regamma_uses_the_80_nit_table_and_computes_other_levels) {
  // 100 nits first: the table stays unbuilt; then 80 nits builds it.
  for (unsigned white : {100u, 80u}) {
    set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_PQ, white);
    // Points 0 to 31 are planted with 0.5 so that the zeros expected below have to be written by
    // the call, not left over from set_tf.
    for (int i = 0; i < 32; ++i) tf->tf_pts.red[i] = fx(0.5L);
    ASSERT_TRUE(regamma(nullptr, false, false));
    // The curve is full at 10000 nits, x = 10000 / 80 = 125, and 2^7 = 128 is the first power of
    // two to reach that. The same markers are expected at 100 nits, although the curve gets to 1
    // at x = 100 there.
    EXPECT_EQ(tf->tf_pts.end_exponent, 7);
    EXPECT_EQ(tf->tf_pts.x_point_at_y1_red, 125);
    bool ready = true;
    machine.run_program([&] { ready = orv::mod_color_table_ready(orv::PQ_TABLE_ENCODE); });
    // Readiness survives from one round to the next, so the order 100, then 80 matters: reversed,
    // the table would already be built when the 100 nit round checks for its absence.
    EXPECT_EQ(ready, white == 80) << white;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(tf->tf_pts.red[i].value, 0) << i;
    long double w = 0;
    for (int i = 32; i < kPoints; ++i) {
      // The last points pass full scale, for example 128 * 80 / 10000 = 1.024, so the expected
      // value needs the same ceiling as the curve.
      const long double want = fminl(1, pq_encode(x(i) * white / 10000));
      w = fmaxl(w, fabsl(to_ld(tf->tf_pts.red[i]) - want));
    }
    EXPECT_LE(w, 1e-4L) << white;
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  }
}

TEST_F(ColorTest, hlg_regamma_follows_its_formula_and_stays_quiet) {
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_HLG);
  ASSERT_TRUE(regamma(nullptr, false, false));
  // The curve reaches 1 at x = 12.5: the marker holds the whole part, 12, and 2^4 = 16 is the
  // first power of two above it.
  EXPECT_EQ(tf->tf_pts.end_exponent, 4);
  EXPECT_EQ(tf->tf_pts.x_point_at_y1_red, 12);
  // Up to x = 128 the logarithm's argument reaches about 122.6.
  EXPECT_LE(worst([](long double v) { return fminl(1, hlg_regamma(v)); }), 1e-5L);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(ColorTest, an_unknown_regamma_curve_is_all_zero) {
  set_tf(orv::TF_TYPE_PREDEFINED, static_cast<orv::dc_transfer_func_predefined>(6));
  for (int i = 0; i < kPoints; ++i) tf->tf_pts.red[i] = fx(0.5L);
  // An unhandled curve still counts as success on the regamma side, with the planted 0.5 replaced
  // by zeros. The degamma curve call returns false for the same value.
  EXPECT_TRUE(regamma(nullptr, false, false));
  for (int i = 0; i < kPoints; ++i) EXPECT_EQ(tf->tf_pts.red[i].value, 0) << i;
}

TEST_F(ColorTest, gamma_degamma_is_zero_below_2_to_the_minus_12_and_one_from_one) {
  struct c {
    orv::dc_transfer_func_predefined curve;
    long double (*f)(long double);
  } cases[] = {
      {orv::TRANSFER_FUNCTION_SRGB, srgb_degamma},
      {orv::TRANSFER_FUNCTION_GAMMA22, [](long double v) { return powl(v, 2.2L); }},
      {orv::TRANSFER_FUNCTION_BT709, [](long double v) { return v <= 0.081L ? v / 4.5L : powl((v + 0.099L) / 1.099L, 2.2L); }},
  };
  for (const c& k : cases) {
    // pts points into tf, so worst() sees what the direct curve call writes, without any type
    // being set.
    orv::dc_transfer_func_distributed_points* pts = &tf->tf_pts;
    bool ok = false;
    machine.run_program([&] { ok = orv::mod_color_calculate_degamma_curve(k.curve, pts); });
    ASSERT_TRUE(ok);
    // Point 208 is x = 2^-12, the first one computed.
    for (int i = 0; i < 208; ++i) EXPECT_EQ(pts->red[i].value, 0) << i;
    for (int i = 400; i < kPoints; ++i) EXPECT_EQ(pts->red[i].value, orv::dc_fixpt_one.value) << i;
    // Stops at 399, the last point below x = 1, because the reference formulas carry no ceiling.
    EXPECT_LE(worst(k.f, 208, 399), 1e-6L) << k.curve;
    EXPECT_EQ(pts->end_exponent, 0);
    EXPECT_EQ(pts->x_point_at_y1_blue, 1);
  }
  // The same through the parameters call of a distributed-points function.
  set_tf(orv::TF_TYPE_DISTRIBUTED_POINTS, orv::TRANSFER_FUNCTION_SRGB);
  // With distributed points, the curve named in tf->tf is still what gets computed.
  ASSERT_TRUE(degamma(nullptr, nullptr, false));
  EXPECT_EQ(tf->tf_pts.red[207].value, 0);
  EXPECT_EQ(tf->tf_pts.red[400].value, orv::dc_fixpt_one.value);
  EXPECT_LE(worst(srgb_degamma, 208, 399), 1e-6L);
}

TEST_F(ColorTest, linear_and_unity_degamma_curves_are_the_x_points_up_to_128) {
  for (auto curve : {orv::TRANSFER_FUNCTION_LINEAR, orv::TRANSFER_FUNCTION_UNITY}) {
    orv::dc_transfer_func_distributed_points* pts = &tf->tf_pts;
    std::memset(pts, 0, sizeof(*pts));
    bool ok = false;
    machine.run_program([&] { ok = orv::mod_color_calculate_degamma_curve(curve, pts); });
    ASSERT_TRUE(ok);
    // No clamp on this side: linear regamma stops at 1, linear degamma follows x all the way.
    for (int i = 0; i < kPoints; ++i) EXPECT_EQ(pts->green[i].value, coordinates_x[i].x.value) << i;
    EXPECT_EQ(pts->red[512].value, 128LL << 32);
  }
  // A curve without a degamma still gets its end markers.
  orv::dc_transfer_func_distributed_points* pts = &tf->tf_pts;
  // Starts from a wrong exponent, and ok from true, so both the markers and the failure have to
  // come from the call.
  pts->end_exponent = 9;
  bool ok = true;
  machine.run_program([&] { ok = orv::mod_color_calculate_degamma_curve(static_cast<orv::dc_transfer_func_predefined>(6), pts); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(pts->end_exponent, 0);
  EXPECT_EQ(pts->x_point_at_y1_green, 1);
}

TEST_F(ColorTest, pq_degamma_keeps_values_above_one) {
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_PQ);
  ASSERT_TRUE(degamma(nullptr, nullptr, false));
  EXPECT_EQ(tf->type, orv::TF_TYPE_DISTRIBUTED_POINTS);
  // Point 208 itself is zero here, one point more than for the gamma curves.
  for (int i = 0; i <= 208; ++i) EXPECT_EQ(tf->tf_pts.red[i].value, 0) << i;
  long double w = 0;
  // The decoded fraction of 10000 nits is rescaled so that 80 nits is 1, hence the factor 10000 /
  // 80 = 125, which is also the value at x = 1.
  for (int i = 209; i <= 400; ++i) w = fmaxl(w, fabsl(to_ld(tf->tf_pts.red[i]) - 125 * pq_decode(x(i))));
  EXPECT_LE(w, 5e-3L);
  EXPECT_GT(to_ld(tf->tf_pts.red[400]), 124.9L);
  // An encoded signal ends at 1, so later points repeat the value of point 400.
  for (int i = 401; i < kPoints; ++i) EXPECT_EQ(tf->tf_pts.green[i].value, tf->tf_pts.green[400].value) << i;
  bool ready = false;
  machine.run_program([&] { ready = orv::mod_color_table_ready(orv::PQ_TABLE_DECODE); });
  // Built on this first PQ degamma, kept for the next.
  EXPECT_TRUE(ready);
}

TEST_F(ColorTest, hlg_degamma_follows_its_formula_and_levels_off_far_above_one) {
  orv::dc_transfer_func_distributed_points* pts = &tf->tf_pts;
  bool ok = false;
  board = on_board([&] { ok = orv::mod_color_calculate_degamma_curve(orv::TRANSFER_FUNCTION_HLG, pts); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  // Up to x = 1 (12.5 there) within the fixed-point accuracy.
  for (int i = 0; i <= 400; ++i)
    EXPECT_LE(fabsl(to_ld(pts->red[i]) - hlg_degamma(x(i))), 1e-6L + 1e-6L * hlg_degamma(x(i))) << i;
  // Never falling, and from about x = 4 on at its top level.
  for (int i = 1; i < kPoints; ++i) EXPECT_GE(pts->red[i].value, pts->red[i - 1].value) << i;
  // The formula gives roughly 2.4e8 at x = 4 and would soon outgrow the 31 integer bits of
  // fixed31_32, so the curve has to level off, but not at a small value.
  EXPECT_GT(to_ld(pts->red[512]), 1e8L);
}

TEST_F(ColorTest, degamma_rom_curves_of_a_dcn_pipe_are_left_predefined) {
  // A row is left predefined when dpp is set and rom holds the bit of that same curve. sRGB and
  // linear stay predefined with no capability at all, while BT709 is computed even with every bit
  // set.
  struct c {
    orv::dc_transfer_func_predefined curve;
    unsigned char dpp, rom;
    bool predefined_after;
  } cases[] = {
      {orv::TRANSFER_FUNCTION_PQ, 1, orv::DC_DGAM_ROM_PQ, true},
      {orv::TRANSFER_FUNCTION_PQ, 0, orv::DC_DGAM_ROM_PQ, false},  // not a DCN pipe
      {orv::TRANSFER_FUNCTION_PQ, 1, orv::DC_DGAM_ROM_HLG, false},
      {orv::TRANSFER_FUNCTION_GAMMA22, 1, orv::DC_DGAM_ROM_GAMMA22, true},
      {orv::TRANSFER_FUNCTION_HLG, 1, orv::DC_DGAM_ROM_HLG, true},
      {orv::TRANSFER_FUNCTION_BT709, 1, 0xFF, false},
      {orv::TRANSFER_FUNCTION_SRGB, 0, 0, true},
      {orv::TRANSFER_FUNCTION_LINEAR, 0, 0, true},
  };
  for (const c& k : cases) {
    set_tf(orv::TF_TYPE_PREDEFINED, k.curve);
    const orv::dc_color_caps caps = {k.dpp, 0, k.rom};
    // Leaving the curve to the ROM counts as success just as computing it does; only the type
    // tells the two apart.
    EXPECT_TRUE(degamma(&caps, nullptr, false)) << k.curve;
    EXPECT_EQ(tf->type == orv::TF_TYPE_PREDEFINED, k.predefined_after) << k.curve << " " << int(k.dpp) << " " << int(k.rom);
  }
  // Unity has no degamma curve.
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_UNITY);
  // The parameters call refuses unity, although mod_color_calculate_degamma_curve accepts it.
  EXPECT_FALSE(degamma(nullptr, nullptr, false));
}

TEST_F(ColorTest, a_legacy_ramp_is_scaled_by_0xff00_unless_an_entry_passes_it) {
  // Linear output through a ramp of i * 256: the ramp is the identity when
  // scaled by 0xFF00.  x[384] = 0.5 falls halfway between entries 127 and 128.
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_LINEAR);
  legacy_ramp([](int i) { return i * 256; });
  ASSERT_TRUE(regamma(ramp.get(), true, false));
  // Position 0.5 * 255 = 127.5 lies between the entries 32512 and 32768; their mean, 32640, over
  // 0xFF00 = 65280 is exactly 0.5.
  EXPECT_LE(fabsl(to_ld(tf->tf_pts.red[384]) - 0.5L), 1e-8L);
  EXPECT_LE(worst([](long double v) { return fminl(v, 1); }, 0, 399), 1e-8L);

  // One entry of 0xFF01 switches every channel to 0xFFFF.
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_LINEAR);
  // 0xFF01 is one above the limit. Only blue is changed, yet red and green are checked: the scale
  // is chosen once for all channels, and 32640 / 65535 is about 0.498.
  ramp->entries.blue[255] = orv::dc_fixpt_from_int(0xFF01);
  ASSERT_TRUE(regamma(ramp.get(), true, false));
  EXPECT_LE(fabsl(to_ld(tf->tf_pts.red[384]) - 32640.0L / 65535), 1e-8L);
  EXPECT_LE(fabsl(to_ld(tf->tf_pts.green[384]) - 32640.0L / 65535), 1e-8L);
}

TEST_F(ColorTest, a_mapped_ramp_applies_after_the_curve) {
  // sRGB output through a squaring ramp: ramp(curve(x)).
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_SRGB);
  // The largest entry is 255 * 255 = 65025, below 0xFF00, so even where the curve is 1 the output
  // ends at 65025 / 65280, about 0.996.
  legacy_ramp([](int i) { return i * i; });
  ASSERT_TRUE(regamma(ramp.get(), true, false));
  // The entries linearly interpolated at the curve's value; scaled by
  // 0xFF00 as none passes it.
  EXPECT_LE(worst([](long double v) {
              const long double t = srgb_regamma(v) * 255;
              // At a curve value of 1, t is exactly 255 and there is no entry 256; capping hi
              // keeps the interpolation on the last entry.
              const long double lo = floorl(t), hi = fminl(lo + 1, 255);
              return (lo * lo + (t - lo) * (hi * hi - lo * lo)) / 0xFF00;
            }),
            1e-4L);
}

TEST_F(ColorTest, float_and_custom_ramps_are_mapped_as_they_stand) {
  // A float or custom ramp already holds normalised values: linear output
  // through a squaring ramp is x^2 itself (a legacy ramp of the same values
  // would be divided by 0xFF00), with or without the mapping asked for.
  for (const orv::dc_gamma_type type : {orv::GAMMA_RGB_FLOAT_1024, orv::GAMMA_CUSTOM}) {
    for (const bool map : {true, false}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << " map " << map);
      set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_LINEAR);
      table_ramp(type, [](long double v) { return v * v; });
      // table_ramp spaces its entries by 1 / 4095, so with only 1024 in use they have to be
      // rewritten at steps of 1 / 1023, or the ramp would cover just the first quarter of the
      // range.
      ramp->num_entries = 1024;
      for (int i = 0; i < 1024; ++i)
        ramp->entries.red[i] = ramp->entries.green[i] = ramp->entries.blue[i] = fx((i / 1023.0L) * (i / 1023.0L));
      ASSERT_TRUE(regamma(ramp.get(), map, false));
      // Straight lines between squares 1 / 1023 apart miss by at most about 2.4e-7, well inside
      // the bound.
      EXPECT_LE(worst([](long double v) { return v * v; }, 0, 399), 2e-6L);
    }
  }
}

TEST_F(ColorTest, a_transform_ramp_is_only_a_lookup) {
  // Zero entries: a point-by-point mapping could not place a single point,
  // the lookup reads the ramp's tables.
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_LINEAR);
  table_ramp(orv::GAMMA_CS_TFM_1D, [](long double v) { return v * v; });
  // Set after table_ramp, which stored 4096; the table values themselves stay in place.
  ramp->num_entries = 0;
  ASSERT_TRUE(regamma(ramp.get(), true, false));
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  EXPECT_LE(worst([](long double v) { return v * v; }, 0, 399), 1e-7L);
  // Point 512 is left out of the lookup (still 1 from the clamp); so would
  // any value the lookup moved.
  EXPECT_EQ(tf->tf_pts.red[512].value, orv::dc_fixpt_one.value);
  table_ramp(orv::GAMMA_CS_TFM_1D, [](long double v) { return v / 2; });
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_LINEAR);
  // The lookup takes place without mapping being requested, too.
  ASSERT_TRUE(regamma(ramp.get(), false, false));
  // Point 511 is clamped to 1 before the lookup, which halves it. Point 512 keeps its 1, so the
  // two last points differ on purpose.
  EXPECT_LE(fabsl(to_ld(tf->tf_pts.red[511]) - 0.5L), 1e-8L);
  EXPECT_EQ(tf->tf_pts.red[512].value, orv::dc_fixpt_one.value);
}

TEST_F(ColorTest, a_custom_ramp_on_a_degamma_is_a_lookup_of_the_curve) {
  // As the display manager builds it: a linear curve, a 4096-entry table.
  set_tf(orv::TF_TYPE_DISTRIBUTED_POINTS, orv::TRANSFER_FUNCTION_LINEAR);
  table_ramp(orv::GAMMA_CUSTOM, [](long double v) { return v * v * (3 - 2 * v); });
  // The linear curve hands x itself to the table, so the result is the table's function. It is
  // compared only below x = 1, where the table covers the input.
  ASSERT_TRUE(degamma(nullptr, ramp.get(), true));
  EXPECT_LE(worst([](long double v) { return v * v * (3 - 2 * v); }, 0, 399), 1e-6L);
}

TEST_F(ColorTest, ramps_without_entries_or_with_too_many_are_refused) {
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_SRGB);
  legacy_ramp([](int i) { return i * 256; });
  ramp->num_entries = 0;
  EXPECT_FALSE(regamma(ramp.get(), true, false));
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  // 4096 entries, as table_ramp builds, are accepted; this is the first count too many.
  ramp->num_entries = 4097;
  EXPECT_FALSE(regamma(ramp.get(), true, false));
  // BT709 is computed whatever the pipe's ROM offers, so this call cannot succeed by leaving the
  // curve predefined. The ramp still has 4097 entries.
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_BT709);
  EXPECT_FALSE(degamma(nullptr, ramp.get(), true));
}

TEST_F(ColorTest, user_regamma_from_coefficients_uses_each_channels_own) {
  // The coefficients are scaled integers: gamma, A1, A2 and A3 count thousandths (2400 is 2.4,
  // 12920 is 12.92, 55 is 0.055) and A0 counts ten-millionths (31308 is 0.0031308). Together they
  // spell the sRGB curve.
  orv::regamma_coeff coeff = {};
  for (int ch = 0; ch < 3; ++ch) {
    coeff.gamma[ch] = 2400;
    coeff.A0[ch] = 31308;
    coeff.A1[ch] = 12920;
    coeff.A2[ch] = 55;
    coeff.A3[ch] = 55;
  }
  coeff.gamma[1] = 2200;  // green a different power
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_SRGB);
  cal.buffer_index = 0;  // the builder switches the cache off itself
  bool ok = false;
  machine.run_program([&] { ok = orv::build_user_regamma_from_coefficients(tf.get(), &coeff, &cal, nullptr); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(tf->type, orv::TF_TYPE_DISTRIBUTED_POINTS);
  long double wr = 0, wg = 0;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(tf->tf_pts.red[i].value, 0);
  for (int i = 32; i < kPoints; ++i) {
    wr = fmaxl(wr, fabsl(to_ld(tf->tf_pts.red[i]) - srgb_regamma(x(i))));
    // Green keeps the sRGB break, slope and offset and differs only in the exponent, so below
    // 0.0031308 it matches red.
    const long double g = x(i) >= 1 ? 1 : x(i) < 0.0031308L ? x(i) * 12.92L : 1.055L * powl(x(i), 1 / 2.2L) - 0.055L;
    wg = fmaxl(wg, fabsl(to_ld(tf->tf_pts.green[i]) - g));
  }
  EXPECT_LE(wr, 2e-5L);
  EXPECT_LE(wg, 2e-5L);
  // Point 300 is 1.75 * 2^-7, about 0.0137, past the linear part, so the differing power has to
  // show. Blue shares red's coefficients and has to match it to the bit.
  EXPECT_NE(tf->tf_pts.red[300].value, tf->tf_pts.green[300].value);
  EXPECT_EQ(tf->tf_pts.red[300].value, tf->tf_pts.blue[300].value);
}

TEST_F(ColorTest, user_regamma_from_a_ramp_interpolates_its_entries) {
  auto rec = std::make_unique<orv::regamma_ramp>();
  // The ramp is one flat array with a run of 256 values per channel. The factor 257 takes 255 to
  // 65535, the full 16-bit range, without overflow.
  for (int i = 0; i < 256; ++i) rec->gamma[i] = rec->gamma[256 + i] = rec->gamma[512 + i] = static_cast<uint16_t>(i * 257);
  set_tf(orv::TF_TYPE_PREDEFINED, orv::TRANSFER_FUNCTION_SRGB);
  bool ok = false;
  machine.run_program([&] { ok = orv::build_user_regamma_from_ramp(tf.get(), rec.get(), &cal, nullptr); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(tf->type, orv::TF_TYPE_DISTRIBUTED_POINTS);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(tf->tf_pts.red[i].value, 0);
  // i * 257 / 0xFFFF = i / 255: the identity.
  EXPECT_LE(worst([](long double v) { return fminl(v, 1); }, 32, 512), 1e-8L);

  // The same identity ramp and the already computed tf are used again; with this flag the result
  // is no longer x but the sRGB regamma of x.
  rec->flags = orv::REGAMMA_APPLY_DEGAMMA;
  machine.run_program([&] {
    orv::mod_color_setup_x_points();
    ok = orv::build_user_regamma_from_ramp(tf.get(), rec.get(), &cal, nullptr);
  });
  ASSERT_TRUE(ok);
  EXPECT_LE(worst(srgb_regamma, 32, 512), 2e-5L);
}

TEST_F(ColorTest, pq_encode_and_decode_are_inverse) {
  // Fractions of 10000 nits: 0.008 and 0.01 are the 80 and 100 nit white levels used above.
  for (long double l : {0.0L, 1e-6L, 0.008L, 0.01L, 0.1L, 0.5L, 1.0L}) {
    fixed31_32 e{}, d{};
    machine.run_program([&] {
      e = orv::compute_pq_encode(fx(l));
      // Decoding starts from the rounded fixed-point result, so the check on d covers the errors
      // of both directions together.
      d = orv::compute_pq_decode(e);
    });
    EXPECT_LE(fabsl(to_ld(e) - pq_encode(l)), 1e-5L) << l;
    // The tolerance grows with the light level but never reaches zero: 1e-6 at black, about 1e-4
    // at full scale.
    EXPECT_LE(fabsl(to_ld(d) - l), 1e-4L * (l + 0.01L)) << l;
  }
  fixed31_32 neg{};
  // Negative light has to encode like black instead of upsetting the power function.
  machine.run_program([&] { neg = orv::compute_pq_encode(fx(-0.5L)); });
  EXPECT_LE(fabsl(to_ld(neg) - pq_encode(0)), 1e-6L);
}

TEST_F(ColorTest, pq_tables_of_another_kind_do_not_exist) {
  machine.run_program([] {
    EXPECT_EQ(orv::mod_color_table(2), nullptr);
    EXPECT_FALSE(orv::mod_color_table_ready(-1));
    // Marking a kind that does not exist must be harmless; the checks after it show that the real
    // tables still answer.
    orv::mod_color_set_table_ready(5, true);
    EXPECT_NE(orv::mod_color_table(orv::PQ_TABLE_DECODE), nullptr);
    orv::mod_color_set_table_ready(orv::PQ_TABLE_DECODE, true);
    EXPECT_TRUE(orv::mod_color_table_ready(orv::PQ_TABLE_DECODE));
    // Each table has its own flag: marking the decode table ready leaves the encode table unbuilt.
    EXPECT_FALSE(orv::mod_color_table_ready(orv::PQ_TABLE_ENCODE));
  });
}

}  // namespace dccolor
