// The DCN 3.0 curve builders and conversions: region layouts by curve,
// corners and end slopes, the rising end, fixed-point forms, the register
// forms of the corners, the region programming, the grey-curve test and
// the shared data upload.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"
#include "tests/dcn30_color/dcn30_color_fixture.h"

namespace cm3curve {

using orv::fixed31_32;
using orv::u32;

// Sample i of the ramp: i / 1024, distinct and increasing.
long long at_index(int i) { return static_cast<long long>(i) << 22; }

std::unique_ptr<orv::dc_transfer_func> ramp_tf(u32 curve) {
  auto f = std::make_unique<orv::dc_transfer_func>();
  f->type = orv::TF_TYPE_DISTRIBUTED_POINTS;
  f->tf = static_cast<orv::dc_transfer_func_predefined>(curve);
  for (int i = 0; i < orv::TRANSFER_FUNC_POINTS; ++i)
    f->tf_pts.red[i] = f->tf_pts.green[i] = f->tf_pts.blue[i] = fixed31_32{at_index(i)};
  return f;
}

class Cm3Curve : public cm3test::ColorTest {
 protected:
  std::unique_ptr<orv::pwl_params> p = std::make_unique<orv::pwl_params>();
  bool build(const orv::dc_transfer_func* tf, bool fixpoint = false) {
    bool ok = false;
    run([&] { ok = orv::cm3_helper_curve_to_pwl(tf, p.get(), fixpoint); });
    return ok;
  }
};

TEST_F(Cm3Curve, refuses_missing_pointers_and_bypass_and_clears_a_given_record) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  p->hw_points_num = 77;
  run([&] { EXPECT_FALSE(orv::cm3_helper_curve_to_pwl(tf.get(), nullptr, false)); });
  EXPECT_FALSE(build(nullptr));
  EXPECT_EQ(p->hw_points_num, 0u);

  p->hw_points_num = 77;
  p->rgb_resulted[5].red_reg = 9;
  tf->type = orv::TF_TYPE_BYPASS;
  EXPECT_FALSE(build(tf.get()));
  EXPECT_EQ(p->hw_points_num, 0u);
  EXPECT_EQ(p->rgb_resulted[5].red_reg, 0u);

  run([&] { EXPECT_FALSE(orv::cm3_helper_degamma_curve_to_pwl(nullptr, p.get())); });
  run([&] { EXPECT_FALSE(orv::cm3_helper_degamma_curve_to_pwl(tf.get(), p.get())); });
}

TEST_F(Cm3Curve, srgb_curve_has_154_points_in_11_regions) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  ASSERT_TRUE(build(tf.get()));
  EXPECT_EQ(p->hw_points_num, 154u);
  const u32 offsets[] = {0, 8, 24, 40, 56, 72, 88, 104, 120, 136, 152, 154};
  const int exps[] = {3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 1};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(p->arr_curve_points[k].offset, offsets[k]) << k;
  for (int k = 0; k < 11; ++k) EXPECT_EQ(p->arr_curve_points[k].segments_num, exps[k]) << k;
  for (int k = 11; k < orv::MAX_REGIONS_NUMBER; ++k) EXPECT_EQ(p->arr_curve_points[k].segments_num, 0) << k;
  for (int k = 12; k < orv::MAX_REGIONS_NUMBER; ++k) EXPECT_EQ(p->arr_curve_points[k].offset, 0u) << k;
  // Region 0 from 2^-10 (sample 240) in steps of 2, region 1 in steps of 1,
  // the last region in steps of 8 with its final sample replaced by 2^1.
  EXPECT_EQ(p->rgb_resulted[0].red.value, at_index(240));
  EXPECT_EQ(p->rgb_resulted[1].green.value, at_index(242));
  EXPECT_EQ(p->rgb_resulted[8].blue.value, at_index(256));
  EXPECT_EQ(p->rgb_resulted[152].red.value, at_index(400));
  EXPECT_EQ(p->rgb_resulted[153].red.value, at_index(416));
  EXPECT_EQ(p->rgb_resulted[154].red.value, at_index(416));
  EXPECT_EQ(p->rgb_resulted[152].delta_red.value, at_index(16));
  EXPECT_EQ(p->rgb_resulted[153].delta_red.value, 0);

  const orv::curve_points3& s = p->corner_points[0];
  const orv::curve_points3& e = p->corner_points[1];
  EXPECT_EQ(s.red.y.value, at_index(240));
  EXPECT_EQ(e.green.y.value, at_index(416));
  EXPECT_EQ(e.red.slope.value, 0);
  EXPECT_EQ(s.red.offset.value, 0);
  EXPECT_EQ(e.red.offset.value, 0);
  // Register forms: 2^-10 is exponent 31 - 10 in the 12-bit format, 2 is
  // exponent 32 in the 10-bit one; the start slope y / x = 240.
  for (const orv::curve_points* c : {&s.red, &s.green, &s.blue}) {
    EXPECT_EQ(c->custom_float_x, 21u << 12);
    EXPECT_NEAR(dctest::to_ld(c->slope), 240.0L, 1e-6L);
  }
  EXPECT_EQ(e.red.custom_float_x, 32u << 10);
  EXPECT_EQ(e.blue.custom_float_slope, 0u);
  // End y = 416 / 1024 = 1.625 x 2^-2, 12-bit mantissa.
  EXPECT_EQ(e.red.custom_float_y, (29u << 12) | 0xA00u);
  // Points and deltas in the unsigned 12-bit form: 240 / 1024 = 1.875 x 2^-3.
  EXPECT_EQ(p->rgb_resulted[0].red_reg, (28u << 12) | 0xE00u);
  EXPECT_EQ(p->rgb_resulted[152].delta_blue_reg, 25u << 12);  // 16 / 1024 = 2^-6: exponent 31 - 6
  // Nothing is computed past the copy after the last point.
  EXPECT_EQ(p->rgb_resulted[154].delta_red.value, 0);
  EXPECT_EQ(p->rgb_resulted[154].red_reg, 0u);
  EXPECT_EQ(p->rgb_resulted[155].red.value, 0);
}

struct WideCase {
  u32 curve;
  long double reach;  // where the end slope reaches 1; 0 for a flat end
};

class Cm3WideCurve : public Cm3Curve, public ::testing::WithParamInterface<WideCase> {};

TEST_P(Cm3WideCurve, has_256_points_in_32_regions_and_its_end_slope) {
  const WideCase c = GetParam();
  auto tf = ramp_tf(c.curve);
  ASSERT_TRUE(build(tf.get()));
  EXPECT_EQ(p->hw_points_num, 256u);
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(p->arr_curve_points[k].offset, 8u * k) << k;
    EXPECT_EQ(p->arr_curve_points[k].segments_num, 3) << k;
  }
  EXPECT_EQ(p->arr_curve_points[32].offset, 256u);
  EXPECT_EQ(p->arr_curve_points[32].segments_num, 0);
  // Steps of 2 from sample 0 (2^-25); the last point is 2^7 (sample 512).
  EXPECT_EQ(p->rgb_resulted[0].red.value, at_index(0));
  EXPECT_EQ(p->rgb_resulted[1].red.value, at_index(2));
  EXPECT_EQ(p->rgb_resulted[254].red.value, at_index(508));
  EXPECT_EQ(p->rgb_resulted[255].red.value, at_index(512));
  EXPECT_EQ(p->rgb_resulted[256].red.value, at_index(512));

  const orv::curve_points3& s = p->corner_points[0];
  const orv::curve_points3& e = p->corner_points[1];
  EXPECT_NEAR(dctest::to_ld(e.red.x), 128.0L, 1e-6L);
  EXPECT_NEAR(dctest::to_ld(s.red.x), 1.0L / (1 << 25), 1e-9L);
  // The first sample is 0: start slope 0.
  EXPECT_EQ(s.red.slope.value, 0);
  const long double end_y = 0.5L;  // sample 512
  const long double want = c.reach == 0 ? 0.0L : (1.0L - end_y) / (c.reach - 128.0L);
  for (const orv::curve_points* cp : {&e.red, &e.green, &e.blue}) EXPECT_NEAR(dctest::to_ld(cp->slope), want, 1e-8L);
  if (c.reach != 0) {
    EXPECT_LT(e.red.slope.value, 0);  // end y below 1 before x = reach < 128
  }
  // 2^7 in the 10-bit format, and 2^-25 in the 12-bit one.
  EXPECT_EQ(e.blue.custom_float_x, 38u << 10);
  EXPECT_EQ(s.blue.custom_float_x, 6u << 12);
}

INSTANTIATE_TEST_SUITE_P(Curves, Cm3WideCurve,
                         ::testing::Values(WideCase{orv::TRANSFER_FUNCTION_PQ, 125.0L},
                                           WideCase{orv::TRANSFER_FUNCTION_HLG, 12.5L},
                                           WideCase{orv::TRANSFER_FUNCTION_GAMMA22, 0.0L}));

TEST_F(Cm3Curve, falling_end_is_raised_but_earlier_dips_remain) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  // Point j >= 8 of the sRGB layout is sample 248 + j: a dip at point 50,
  // one at point 152 (green) and a curve that falls at its end (red, the
  // last point is sample 416).
  tf->tf_pts.red[298] = fixed31_32{at_index(100)};
  tf->tf_pts.green[400] = fixed31_32{at_index(5)};
  tf->tf_pts.red[416] = fixed31_32{at_index(10)};
  ASSERT_TRUE(build(tf.get()));
  EXPECT_EQ(p->rgb_resulted[50].red.value, at_index(100));
  EXPECT_LT(p->rgb_resulted[49].delta_red.value, 0);
  // Green: the dip at point 152 is before the last two deltas and stays.
  EXPECT_EQ(p->rgb_resulted[152].green.value, at_index(5));
  EXPECT_LT(p->rgb_resulted[151].delta_green.value, 0);
  EXPECT_EQ(p->rgb_resulted[153].green.value, at_index(416));
  // Red: the last point is raised to point 152 plus point 151's delta, and
  // the copy after it to that plus point 152's delta.
  EXPECT_EQ(p->rgb_resulted[153].red.value, at_index(401));
  EXPECT_EQ(p->rgb_resulted[152].delta_red.value, at_index(1));
  EXPECT_EQ(p->rgb_resulted[154].red.value, at_index(402));
  EXPECT_EQ(p->rgb_resulted[153].delta_red.value, at_index(1));
  // The end corner keeps the sample taken before the raise.
  EXPECT_EQ(p->corner_points[1].red.y.value, at_index(10));
}

TEST_F(Cm3Curve, fixed_point_curve_has_u0d14_values_and_u0d10_deltas) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  tf->tf_pts.blue[416] = fixed31_32{at_index(2000)};  // above 1: clamps
  ASSERT_TRUE(build(tf.get(), true));
  const orv::pwl_result_data& p0 = p->rgb_resulted[0];
  EXPECT_EQ(p0.red_reg, 240u * 16);           // 240 / 1024 in 14 fraction bits
  EXPECT_EQ(p0.delta_red_reg, 2u);            // 2 / 1024 in 10 fraction bits
  EXPECT_EQ(p->rgb_resulted[152].delta_green_reg, 16u);
  EXPECT_EQ(p->rgb_resulted[153].blue_reg, 0x3FFFu);
  EXPECT_EQ(p->rgb_resulted[153].delta_red_reg, 1u);  // 0 clamps to 1
  // End y in u0.14; the corners' floats as in floating-point mode.
  const orv::curve_points3& e = p->corner_points[1];
  EXPECT_EQ(e.red.custom_float_y, 416u * 16);
  EXPECT_EQ(e.blue.custom_float_y, 0x3FFFu);
  EXPECT_EQ(e.red.custom_float_x, 32u << 10);
  EXPECT_EQ(p->corner_points[0].red.custom_float_x, 21u << 12);
}

TEST_F(Cm3Curve, degamma_curve_has_192_rising_points_from_2_pow_minus_12_to_1) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_PQ);
  tf->tf_pts.red[300] = fixed31_32{at_index(10)};  // a dip: raised to the point before
  bool ok = false;
  run([&] { ok = orv::cm3_helper_degamma_curve_to_pwl(tf.get(), p.get()); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->hw_points_num, 192u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(p->arr_curve_points[k].offset, 16u * k);
    EXPECT_EQ(p->arr_curve_points[k].segments_num, 4);
  }
  EXPECT_EQ(p->arr_curve_points[12].offset, 192u);
  EXPECT_EQ(p->rgb_resulted[0].red.value, at_index(208));
  EXPECT_EQ(p->rgb_resulted[191].red.value, at_index(400));
  EXPECT_EQ(p->rgb_resulted[192].red.value, at_index(400));
  EXPECT_EQ(p->rgb_resulted[92].red.value, at_index(299));  // sample 300 raised
  EXPECT_EQ(p->rgb_resulted[91].delta_red.value, 0);
  EXPECT_EQ(p->rgb_resulted[91].delta_green.value, at_index(1));
  EXPECT_EQ(p->rgb_resulted[191].delta_blue.value, 0);
  const orv::curve_points3& s = p->corner_points[0];
  const orv::curve_points3& e = p->corner_points[1];
  EXPECT_EQ(s.red.x.value, 1LL << 20);
  EXPECT_EQ(e.red.x.value, 1LL << 32);
  EXPECT_EQ(s.red.slope.value, 0);
  // PQ: (1 - 400/1024) / (125 - 1).
  EXPECT_NEAR(dctest::to_ld(e.green.slope), (1.0L - 400.0L / 1024) / 124.0L, 1e-8L);
  EXPECT_EQ(p->rgb_resulted[0].red_reg, (28u << 12) | (0xA00u));  // 208/1024 = 1.625 x 2^-3

  // A falling end: the last point and its copy are both raised.
  tf->tf_pts.green[400] = fixed31_32{at_index(3)};
  run([&] { ok = orv::cm3_helper_degamma_curve_to_pwl(tf.get(), p.get()); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->rgb_resulted[191].green.value, at_index(398));  // point 190 is sample 398
  EXPECT_EQ(p->rgb_resulted[192].green.value, at_index(398));
  EXPECT_EQ(p->rgb_resulted[191].delta_green.value, 0);

  auto srgb = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  run([&] { ok = orv::cm3_helper_degamma_curve_to_pwl(srgb.get(), p.get()); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->corner_points[1].red.slope.value, 0);
}

TEST_F(Cm3Curve, conversion_without_points_stops_after_the_corners) {
  orv::curve_points3 corners[2] = {};
  corners[0].red.x = corners[0].green.x = corners[0].blue.x = orv::dc_fixpt_one;
  corners[1].red.y = orv::dc_fixpt_half;
  corners[1].red.x = orv::dc_fixpt_from_int(2);
  auto rgb = std::make_unique<orv::pwl_params>();
  rgb->rgb_resulted[0].red = orv::dc_fixpt_one;
  rgb->rgb_resulted[0].red_reg = 0xDEAD;
  bool ok = false;
  run([&] { ok = orv::cm3_helper_convert_to_custom_float(rgb->rgb_resulted, corners, 0, false); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(corners[0].green.custom_float_x, 31u << 12);
  EXPECT_EQ(corners[1].red.custom_float_y, 30u << 12);  // 0.5 in the 12-bit format
  EXPECT_EQ(corners[1].red.custom_float_x, 32u << 10);
  EXPECT_EQ(rgb->rgb_resulted[0].red_reg, 0xDEADu);
  run([&] { ok = orv::cm3_helper_convert_to_custom_float(nullptr, corners, 5, false); });
  EXPECT_TRUE(ok);
  // With points: unsigned floats, a negative delta loses its sign.
  rgb->rgb_resulted[0].delta_red = orv::dc_fixpt_neg(orv::dc_fixpt_half);
  run([&] { ok = orv::cm3_helper_convert_to_custom_float(rgb->rgb_resulted, corners, 1, false); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(rgb->rgb_resulted[0].red_reg, 31u << 12);
  EXPECT_EQ(rgb->rgb_resulted[0].delta_red_reg, 30u << 12);
}

TEST_F(Cm3Curve, channels_equal_compares_the_register_forms_only) {
  auto c = std::make_unique<orv::pwl_params>();
  run([&] { EXPECT_TRUE(orv::cm3_helper_channels_equal(c->rgb_resulted, 0)); });
  for (int i = 0; i < 4; ++i) {
    c->rgb_resulted[i].red_reg = c->rgb_resulted[i].green_reg = c->rgb_resulted[i].blue_reg = 100 + i;
    c->rgb_resulted[i].delta_green_reg = i;  // deltas differ: not looked at
  }
  EXPECT_TRUE(orv::cm3_helper_channels_equal(c->rgb_resulted, 4));
  c->rgb_resulted[3].blue_reg = 7;
  EXPECT_FALSE(orv::cm3_helper_channels_equal(c->rgb_resulted, 4));
  EXPECT_TRUE(orv::cm3_helper_channels_equal(c->rgb_resulted, 3));
  c->rgb_resulted[1].green_reg = 7;
  EXPECT_FALSE(orv::cm3_helper_channels_equal(c->rgb_resulted, 3));
}

// A curve memory laid out at 0x100: start B, G, R, slope B, G, R, end1 and
// end2 per channel, regions from 0x10C to 0x11C.
orv::curve_register_set test_set() {
  orv::curve_register_set s{};
  s.fields.region_start = {0, 0x3FFFF};
  s.fields.region_start_segment = {20, 0x7F00000};
  s.fields.region_linear_slope = {0, 0x3FFFF};
  s.fields.region_end = {0, 0xFFFF};
  s.fields.region_end_slope = {16, 0xFFFF0000};
  s.fields.region_end_base = {0, 0x3FFFF};
  s.fields.region0_lut_offset = {0, 0x1FF};
  s.fields.region0_num_segments = {12, 0x7000};
  s.fields.region1_lut_offset = {16, 0x1FF0000};
  s.fields.region1_num_segments = {28, 0x70000000};
  s.regs = {.start_cntl_b = 0x100, .start_cntl_g = 0x101, .start_cntl_r = 0x102,
            .start_slope_cntl_b = 0x103, .start_slope_cntl_g = 0x104, .start_slope_cntl_r = 0x105,
            .start_end_cntl1_b = 0x106, .start_end_cntl2_b = 0x107, .start_end_cntl1_g = 0x108,
            .start_end_cntl2_g = 0x109, .start_end_cntl1_r = 0x10A, .start_end_cntl2_r = 0x10B,
            .region_start = 0x10C, .region_end = 0x11C};
  return s;
}

TEST_F(Cm3Curve, curve_registers_are_written_whole_in_order) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  ASSERT_TRUE(build(tf.get()));
  orv::curve_points3& s = p->corner_points[0];
  orv::curve_points3& e = p->corner_points[1];
  s.blue.custom_float_x = 0x11; s.green.custom_float_x = 0x12; s.red.custom_float_x = 0x13;
  s.blue.custom_float_slope = 0x21; s.green.custom_float_slope = 0x22; s.red.custom_float_slope = 0x23;
  e.blue.custom_float_y = 0x31; e.green.custom_float_y = 0x32; e.red.custom_float_y = 0x33;
  e.blue.custom_float_x = 0x41; e.green.custom_float_x = 0x42; e.red.custom_float_x = 0x43;
  e.blue.custom_float_slope = 0x51; e.green.custom_float_slope = 0x52; e.red.custom_float_slope = 0x53;
  // Other bits set before: full writes clear them.
  for (u32 a = 0x100; a <= 0x11C; ++a) fake.regs[a] = 0x80000000u;
  const orv::curve_register_set set = test_set();
  run([&] { orv::cm3_helper_program_curve_registers(&ctx, p.get(), &set); });

  const std::vector<u32> order = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x108, 0x10A,
                                  0x107, 0x109, 0x10B};
  std::vector<u32> got = written_regs();
  ASSERT_EQ(got.size(), order.size() + 17);
  EXPECT_EQ(std::vector<u32>(got.begin(), got.begin() + 12), order);
  EXPECT_EQ(reg(0x100), 0x11u);
  EXPECT_EQ(reg(0x102), 0x13u);
  EXPECT_EQ(reg(0x104), 0x22u);
  EXPECT_EQ(reg(0x106), 0x31u);
  EXPECT_EQ(reg(0x10A), 0x33u);
  EXPECT_EQ(reg(0x107), 0x41u | (0x51u << 16));
  EXPECT_EQ(reg(0x10B), 0x43u | (0x53u << 16));
  // Regions 0 and 1 (offsets 0, 8; exponents 3, 4), ..., 10 and 11 (152,
  // exponent 1; 154, none), then zeros.
  EXPECT_EQ(reg(0x10C), 0u | (3u << 12) | (8u << 16) | (4u << 28));
  EXPECT_EQ(reg(0x111), 152u | (1u << 12) | (154u << 16));
  EXPECT_EQ(reg(0x112), 0u);
  EXPECT_EQ(reg(0x11C), 0u);
  // A register range longer than the region table stops at its end.
  fake.writes.clear();
  orv::curve_register_set longer = set;
  longer.regs.region_end = 0x130;
  run([&] { orv::cm3_helper_program_curve_registers(&ctx, p.get(), &longer); });
  EXPECT_EQ(fake.writes.size(), 12u + 17u);
}

TEST_F(Cm3Curve, shaper_registers_hold_corners_and_stop_at_the_region_table) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  ASSERT_TRUE(build(tf.get(), true));
  p->corner_points[0].blue.custom_float_x = 0x11;
  p->corner_points[0].red.custom_float_x = 0x13;
  p->corner_points[1].green.custom_float_x = 0x22;
  p->corner_points[1].green.custom_float_y = 0x32;
  orv::curve_register_set set = test_set();
  set.fields.region_end_base = {16, 0x3FFF0000};
  set.regs.region_start = 0x110;
  set.regs.region_end = 0x140;  // longer than the 17 region registers
  for (u32 a = 0x100; a <= 0x106; ++a) fake.regs[a] = 0xFFFFFFFFu;
  run([&] { orv::cm3_helper_program_shaper_registers(&ctx, p.get(), &set); });
  const std::vector<u32> order = {0x100, 0x101, 0x102, 0x106, 0x108, 0x10A};
  const std::vector<u32> got = written_regs();
  ASSERT_EQ(got.size(), 6u + 17u);
  EXPECT_EQ(std::vector<u32>(got.begin(), got.begin() + 6), order);
  EXPECT_EQ(reg(0x100), 0x11u);                 // start B {start x, segment 0}
  EXPECT_EQ(reg(0x102), 0x13u);
  EXPECT_EQ(reg(0x108), 0x22u | 0x32u << 16);   // end G {end x, end y}
  EXPECT_EQ(reg(0x110), 0u | 3u << 12 | 8u << 16 | 4u << 28);
  EXPECT_EQ(reg(0x120), 0u);                    // regions 32 and 33
  EXPECT_TRUE(writes_to(0x103).empty());        // no slope registers
}

class Cm3Upload : public Cm3Curve {
 protected:
  static constexpr u32 kMask = 0x200, kIndex = 0x201, kData = 0x202;
  orv::cm3_curve_lut_regs lut{.write_mask_reg = kMask, .write_mask = {4, 0x70}, .index_reg = kIndex,
                              .index = {0, 0x1FF}, .data_reg = kData, .data = {0, 0x3FFFF},
                              .reset_index_per_channel = true};
  void points(u32 n, bool grey) {
    p->hw_points_num = n;
    for (u32 i = 0; i < n; ++i) {
      orv::pwl_result_data& q = p->rgb_resulted[i];
      q.red_reg = 0x100 + i;
      q.green_reg = grey ? q.red_reg : 0x200 + i;
      q.blue_reg = grey ? q.red_reg : 0x300 + i;
      q.delta_red_reg = 1;
      q.delta_green_reg = 2;
      q.delta_blue_reg = 3;
    }
  }
};

TEST_F(Cm3Upload, grey_curve_is_written_once_with_mask_7) {
  points(3, true);
  fake.regs[kMask] = 7u << 4;
  run([&] { orv::cm3_helper_program_curve_data(&ctx, p.get(), &lut); });
  EXPECT_EQ(writes_to(kData), (std::vector<u32>{0x100, 0x101, 0x102, 0x103}));
  EXPECT_TRUE(writes_to(kMask).empty());
  EXPECT_TRUE(writes_to(kIndex).empty());
}

TEST_F(Cm3Upload, coloured_curve_is_written_per_channel_with_masks_4_2_1) {
  points(2, false);
  fake.regs[kMask] = 0x80000000u | (7u << 4);  // other bits survive the mask updates
  run([&] { orv::cm3_helper_program_curve_data(&ctx, p.get(), &lut); });
  EXPECT_EQ(writes_to(kData), (std::vector<u32>{0x100, 0x101, 0x102, 0x200, 0x201, 0x203, 0x300, 0x301, 0x304}));
  EXPECT_EQ(writes_to(kMask), (std::vector<u32>{0x80000040u, 0x80000020u, 0x80000010u}));
  EXPECT_EQ(writes_to(kIndex), (std::vector<u32>{0, 0}));
  // Order: mask 4, red; index 0, mask 2, green; index 0, mask 1, blue.
  const std::vector<u32> order = {kMask, kData, kData, kData, kIndex, kMask, kData, kData, kData,
                                  kIndex, kMask, kData, kData, kData};
  EXPECT_EQ(written_regs(), order);

  fake.writes.clear();
  lut.reset_index_per_channel = false;
  run([&] { orv::cm3_helper_program_curve_data(&ctx, p.get(), &lut); });
  EXPECT_TRUE(writes_to(kIndex).empty());
  EXPECT_EQ(writes_to(kData).size(), 9u);
}

TEST_F(Cm3Upload, no_points_write_no_data_and_counts_stop_at_256) {
  points(0, false);
  run([&] { orv::cm3_helper_program_curve_data(&ctx, p.get(), &lut); });
  EXPECT_TRUE(writes_to(kData).empty());
  points(orv::DCN_MAX_HW_POINTS, true);
  p->hw_points_num = 100000;
  run([&] { orv::cm3_helper_program_curve_data(&ctx, p.get(), &lut); });
  EXPECT_EQ(writes_to(kData).size(), 257u);
}

}  // namespace cm3curve
