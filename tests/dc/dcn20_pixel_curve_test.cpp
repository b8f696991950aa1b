// Transfer function to hardware curve: the point distributions of the
// regamma, PQ and degamma curves, their corners and custom floats, the
// monotonic end, the fixed-point form of the shaper, and the region
// register programming.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "tests/dc/dcn20_pixel_fixture.h"

namespace pixcurve {

using orv::fixed31_32;

// A transfer function whose value at point i is i / 1024 (distinct and
// increasing), red, green and blue alike.
std::unique_ptr<orv::dc_transfer_func> ramp_tf(orv::dc_transfer_func_predefined tf) {
  // The points are 16 to an octave with point 400 at x = 1, so point i at an octave start stands
  // for x = 2^(i / 16 - 25): 240 is 2^-10, 416 is 2. The y values are a plain ramp whatever curve
  // tf names, so tf only steers which points the helper picks.
  auto f = std::make_unique<orv::dc_transfer_func>();
  *f = {};
  f->type = orv::TF_TYPE_DISTRIBUTED_POINTS;
  f->tf = tf;
  for (int i = 0; i < orv::TRANSFER_FUNC_POINTS; ++i) {
    // fixed31_32 carries 32 fraction bits, so shifting by 22 divides by 1024: i = 512 gives 2^31,
    // which is 0.5.
    const fixed31_32 v{static_cast<long long>(i) << 22};
    f->tf_pts.red[i] = f->tf_pts.green[i] = f->tf_pts.blue[i] = v;
  }
  return f;
}

// Must use the same scale as ramp_tf. Since the ramp is distinct at each index, comparing a result
// with at_index(i) proves which source point it was sampled from; differences work too, so
// at_index(16) is a delta of 16 points.
long long at_index(int i) { return static_cast<long long>(i) << 22; }

class PixCurve : public pixtest::PixTest {
 protected:
  // make_unique value-initialises the struct, and gtest builds a new fixture for each test, so
  // entries a test never sets read as zero. The region register test relies on that for region 32.
  std::unique_ptr<orv::pwl_params> p = std::make_unique<orv::pwl_params>();
  bool regamma(const orv::dc_transfer_func* tf, bool fixpoint = false) {
    bool ok = false;
    // The verdict leaves the closure through a captured reference; ok starts false, so only a true
    // from the helper can make this return true.
    run([&] { ok = orv::cm_helper_translate_curve_to_hw_format(tf, p.get(), fixpoint); });
    return ok;
  }
};

TEST_F(PixCurve, srgb_output_curve_has_154_points_in_11_regions) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  ASSERT_TRUE(regamma(tf.get()));
  EXPECT_EQ(p->hw_points_num, 154u);
  // Eleven region starts plus the total: 8 points in region 0, 16 in each of regions 1 to 9, 2 in
  // region 10, so 8 + 144 + 2 = 154. segments_num is the log2 of a region's point count.
  const orv::u32 offsets[] = {0, 8, 24, 40, 56, 72, 88, 104, 120, 136, 152, 154};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(p->arr_curve_points[k].offset, offsets[k]) << k;
  EXPECT_EQ(p->arr_curve_points[0].segments_num, 3);
  EXPECT_EQ(p->arr_curve_points[1].segments_num, 4);
  EXPECT_EQ(p->arr_curve_points[10].segments_num, 1);  // the last region: 2 points
  // Region 0 from 2^-10 (point 240) in steps of 2; region 1 in steps of 1.
  EXPECT_EQ(p->rgb_resulted[0].red.value, at_index(240));
  // Eighth point of region 0: 240 + 7 * 2 = 254. The next entry opens region 1 at 256, so the step
  // changes without a gap or a repeat.
  EXPECT_EQ(p->rgb_resulted[7].red.value, at_index(254));
  EXPECT_EQ(p->rgb_resulted[8].red.value, at_index(256));
  EXPECT_EQ(p->rgb_resulted[152].red.value, at_index(400));
  // The last point and the one after it: 2^1 (point 416).
  EXPECT_EQ(p->rgb_resulted[153].red.value, at_index(416));
  EXPECT_EQ(p->rgb_resulted[154].red.value, at_index(416));
  // Entry 152 is point 400 and entry 153 is the end point 416, not the midpoint 408, so this delta
  // spans the whole last octave.
  EXPECT_EQ(p->rgb_resulted[152].delta_red.value, at_index(16));
  // Corners: 2^-10 and 2, end slope 0, start slope y / x.
  const orv::curve_points3& s = p->corner_points[0];
  const orv::curve_points3& e = p->corner_points[1];
  EXPECT_EQ(s.green.x.value, 1LL << 22);
  EXPECT_EQ(e.blue.x.value, 2LL << 32);
  EXPECT_EQ(e.red.y.value, at_index(416));
  EXPECT_EQ(e.red.slope.value, 0);
  // y / x is (240 / 1024) / 2^-10, and dividing by 2^-10 is multiplying by 1024, giving a slope of
  // 240.
  EXPECT_EQ(s.red.slope.value, at_index(240) * 1024);
  EXPECT_EQ(s.red.custom_float_x, 21u << 12);  // 2^-10: exponent 31 - 10
  EXPECT_EQ(e.red.custom_float_x, 32u << 10);  // 2 in the 10-bit mantissa format
  // Points in the signed 12-bit form: 240 / 1024 = 1.875 x 2^-3.
  EXPECT_EQ(p->rgb_resulted[0].red_reg, (28u << 12) | 0xE00u);
}

// Here 32 regions of 8 points cover 2^-25 to 2^7, taking every second source point. The end slope
// is not zero as for sRGB: with y = 0.5 at x = 128 it must be (1 - 0.5) / (125 - 128), about
// -0.167, for the line to pass through 1 at x = 125.
TEST_F(PixCurve, pq_curve_has_256_points_and_reaches_one_at_125) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_PQ);
  ASSERT_TRUE(regamma(tf.get()));
  EXPECT_EQ(p->hw_points_num, 256u);
  EXPECT_EQ(p->arr_curve_points[31].offset, 248u);
  EXPECT_EQ(p->arr_curve_points[31].segments_num, 3);
  EXPECT_EQ(p->rgb_resulted[0].red.value, at_index(0));
  EXPECT_EQ(p->rgb_resulted[1].red.value, at_index(2));
  const orv::curve_points& e = p->corner_points[1].red;
  EXPECT_EQ(e.x.value, 128LL << 32);
  EXPECT_EQ(e.y.value, at_index(512));  // 2^7
  // y + slope x (125 - 128) = 1.
  const long double at125 = dctest::to_ld(e.y) + dctest::to_ld(e.slope) * (125 - 128);
  EXPECT_NEAR(static_cast<double>(at125), 1.0, 1e-8);
  EXPECT_EQ(p->corner_points[0].red.x.value, 1LL << 7);  // 2^-25
}

// GAMMA22 shares the PQ point layout but keeps the flat end slope. The second call reuses p, so
// the count has to fall from 256 to 154.
TEST_F(PixCurve, gamma22_takes_the_pq_distribution_others_the_srgb_one) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_GAMMA22);
  ASSERT_TRUE(regamma(tf.get()));
  EXPECT_EQ(p->hw_points_num, 256u);
  EXPECT_EQ(p->corner_points[1].red.slope.value, 0);
  tf->tf = orv::TRANSFER_FUNCTION_LINEAR;
  ASSERT_TRUE(regamma(tf.get()));
  EXPECT_EQ(p->hw_points_num, 154u);
}

TEST_F(PixCurve, missing_or_bypass_functions_are_refused) {
  EXPECT_FALSE(regamma(nullptr));
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  tf->type = orv::TF_TYPE_BYPASS;
  // A sentinel: a refused curve must leave the caller's parameters as they were.
  p->hw_points_num = 77;
  EXPECT_FALSE(regamma(tf.get()));
  EXPECT_EQ(p->hw_points_num, 77u);
  // Starts true so that the false checked after the null-output call has to come from the helper.
  bool ok = true;
  run([&] { ok = orv::cm_helper_translate_curve_to_hw_format(tf.get(), nullptr, false); });
  EXPECT_FALSE(ok);
  run([&] { ok = orv::cm_helper_translate_curve_to_degamma_hw_format(tf.get(), p.get()); });
  EXPECT_FALSE(ok);
}

TEST_F(PixCurve, a_falling_end_is_raised_by_the_previous_step) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  tf->tf_pts.red[416] = fixed31_32{at_index(100)};  // drops below point 400
  ASSERT_TRUE(regamma(tf.get()));
  // Region 9 steps by one source point, so d is 1 / 1024. The end is rebuilt from it: entry 153
  // becomes 401 / 1024 and entry 154 becomes 402 / 1024, which keeps the final delta positive.
  const long long d = p->rgb_resulted[151].delta_red.value;
  EXPECT_EQ(d, at_index(400) - at_index(399));  // region 9 ends at point 399
  EXPECT_EQ(p->rgb_resulted[153].red.value, at_index(400) + d);
  EXPECT_EQ(p->rgb_resulted[154].red.value, at_index(400) + 2 * d);
  EXPECT_GT(p->rgb_resulted[153].delta_red.value, 0);
  // Green kept rising and is untouched.
  EXPECT_EQ(p->rgb_resulted[153].green.value, at_index(416));
}

TEST_F(PixCurve, fixed_point_shaper_form_clamps_values_and_deltas) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_PQ);
  // Point 512 (the end) above 1.0.
  tf->tf_pts.red[512] = orv::dc_fixpt_from_int(3);
  ASSERT_TRUE(regamma(tf.get(), true));
  // 2 / 1024 as 0.14 and its delta as 0.10.
  EXPECT_EQ(p->rgb_resulted[1].red_reg, 32u);
  // The delta has fewer fraction bits than the value: 2 / 1024 is 2 in units of 2^-10, but 32 in
  // units of 2^-14.
  EXPECT_EQ(p->rgb_resulted[1].delta_red_reg, 2u);
  // Zero clamps to 1, values at or above 1.0 to all ones.
  EXPECT_EQ(p->rgb_resulted[0].red_reg, 1u);
  // Entry 255 samples the end point 512, where red was set to 3; green there is still 0.5, hence
  // 0x2000 in the corner below.
  EXPECT_EQ(p->rgb_resulted[255].red_reg, 0x3FFFu);
  EXPECT_EQ(p->corner_points[1].red.custom_float_y, 0x3FFFu);
  EXPECT_EQ(p->corner_points[1].green.custom_float_y, 0x2000u);  // 512 / 1024
}

// Twelve octaves of 16 points run from point 208 to point 400, x = 1. Unlike the regamma path,
// this one does not repair a falling end, so the red delta goes negative.
TEST_F(PixCurve, degamma_curve_has_192_points_in_12_regions_without_start_slope) {
  auto tf = ramp_tf(orv::TRANSFER_FUNCTION_SRGB);
  tf->tf_pts.red[400] = fixed31_32{0};  // a falling end stays as it is
  bool ok = false;
  run([&] { ok = orv::cm_helper_translate_curve_to_degamma_hw_format(tf.get(), p.get()); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->hw_points_num, 192u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(p->arr_curve_points[k].offset, 16u * k) << k;
    EXPECT_EQ(p->arr_curve_points[k].segments_num, 4) << k;
  }
  EXPECT_EQ(p->rgb_resulted[0].red.value, at_index(208));  // 2^-12
  // 208 + 190 = 398. The last entry takes the end point 400 rather than 399, which is why green's
  // final delta is two points wide.
  EXPECT_EQ(p->rgb_resulted[190].red.value, at_index(398));
  EXPECT_EQ(p->rgb_resulted[191].red.value, 0);
  EXPECT_EQ(p->rgb_resulted[191].green.value, at_index(400));
  EXPECT_LT(p->rgb_resulted[190].delta_red.value, 0);
  EXPECT_EQ(p->rgb_resulted[190].delta_green.value, at_index(2));
  EXPECT_EQ(p->corner_points[0].red.slope.value, 0);
  EXPECT_EQ(p->corner_points[1].red.x.value, 1LL << 32);
}

// Each region register packs two neighbouring regions, the even one in the low half and the odd
// one in the high half, so 34 regions fill registers 100 to 116.
TEST_F(PixCurve, region_pairs_are_written_from_first_to_last_within_the_regions) {
  p->arr_curve_points[0] = {0, 3};
  p->arr_curve_points[1] = {8, 4};
  p->arr_curve_points[33] = {300, 2};
  p->corner_points[0].blue.custom_float_x = 0x15000;
  p->corner_points[0].blue.custom_float_slope = 0x2F000;
  p->corner_points[1].red.custom_float_x = 0x8000;
  p->corner_points[1].red.custom_float_y = 0x7C00;
  p->corner_points[1].red.custom_float_slope = 0x1;
  orv::xfer_func_reg r{};
  r.masks.region_start = {0, 0x3FFFF};
  r.masks.region_start_segment = {20, 0x7F00000};
  r.masks.region_linear_slope = {0, 0x3FFFF};
  r.masks.region_end = {0, 0xFFFF};
  r.masks.region_end_slope = {0, 0xFFFF};
  r.masks.region_end_base = {16, 0xFFFF0000};
  r.masks.region0_lut_offset = {0, 0x1FF};
  r.masks.region0_num_segments = {12, 0x7000};
  r.masks.region1_lut_offset = {16, 0x1FF0000};
  r.masks.region1_num_segments = {28, 0x70000000};
  r.regs = {.start_cntl_b = 1, .start_cntl_g = 2, .start_cntl_r = 3, .start_slope_cntl_b = 4,
            .start_slope_cntl_g = 5, .start_slope_cntl_r = 6, .start_end_cntl1_b = 7, .start_end_cntl2_b = 8,
            .start_end_cntl1_g = 9, .start_end_cntl2_g = 10, .start_end_cntl1_r = 11, .start_end_cntl2_r = 12,
            .region_start = 100, .region_end = 130};  // more registers than the 17 pairs
  run([&] { orv::cm_helper_program_xfer_func(&ctx, p.get(), &r); });
  EXPECT_EQ(reg(1), 0x15000u);
  EXPECT_EQ(reg(4), 0x2F000u);
  EXPECT_EQ(reg(11), 0x8000u);
  // End base and end slope share a register: 0x7C00 shifted up by 16, with slope 1 in the low
  // half.
  EXPECT_EQ(reg(12), 0x7C000001u);
  EXPECT_EQ(reg(100), 0u | (3u << 12) | (8u << 16) | (4u << 28));
  // The last pair is regions 32 and 33. Region 32 was left zero, so only the high half has bits
  // set.
  EXPECT_EQ(reg(116), 300u << 16 | (2u << 28));
  // region_end is 130, yet writing must stop when the regions run out; going on would read past
  // the 34 used here.
  EXPECT_TRUE(writes_to(117).empty());
  // An unused region's -1 fills its 3-bit field.
  p->arr_curve_points[0].segments_num = -1;
  run([&] { orv::cm_helper_program_xfer_func(&ctx, p.get(), &r); });
  // Masking cuts -1 down to 7, bits 12 to 14.
  EXPECT_EQ((reg(100) >> 12) & 7u, 7u);
}

}  // namespace pixcurve
