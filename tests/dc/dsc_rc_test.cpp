// DSC rate control: the rate-control model of a configuration, the QP
// tables, the bytes per pixel and the PPS parameters handed to the DSC
// block, and the floating-point sections they run in.  Expected values are
// worked out by hand from the rules of the model.
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dsc/dsc_pps.h"
#include "drivers/gpu/drm/dov/display/dc/dsc/rc_calc.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "tests/dc/dc_machine.h"

namespace dcdscrc {

using orv::drm_dsc_config;
using orv::dsc_rc_values;

// Builds a picture one slice wide and ten slices high, so a slice height of 108 gives 1080 lines.
// bpp16 is the bit rate in sixteenths of a bit: 8 << 4 is 8 bpp and 392 is 24.5 bpp. Value
// initialization leaves the flags not set here false, so without further changes the result is
// treated as YCbCr 4:4:4. The casts narrow to 8 and 16 bits, and the picture height stays in range
// only up to a slice height of 6553.
drm_dsc_config config(int bpc, int bpp16, int slice_width, int slice_height) {
  drm_dsc_config c{};
  c.dsc_version_major = 1;
  c.dsc_version_minor = 2;
  c.line_buf_depth = 9;
  c.block_pred_enable = true;
  c.bits_per_component = static_cast<uint8_t>(bpc);
  c.bits_per_pixel = static_cast<uint16_t>(bpp16);
  c.slice_width = static_cast<uint16_t>(slice_width);
  c.slice_height = static_cast<uint16_t>(slice_height);
  c.pic_width = static_cast<uint16_t>(slice_width);
  c.pic_height = static_cast<uint16_t>(slice_height * 10);
  return c;
}

// Differs from config() only in convert_rgb, which selects the RGB rules. Tests that need YCbCr or
// a native format start from config() instead, because convert_rgb takes precedence over the
// native flags.
drm_dsc_config rgb(int bpc, int bpp16, int sw = 1280, int sh = 108) {
  drm_dsc_config c = config(bpc, bpp16, sw, sh);
  c.convert_rgb = true;
  return c;
}

// Copies a QP or offset array into a vector so that EXPECT_EQ compares and prints the elements
// rather than two addresses. The pointer must lead to at least QP_SET_SIZE ints. The overload
// below does the same for a literal list, whose length is compared too.
std::vector<int> row(const int* v) { return std::vector<int>(v, v + orv::QP_SET_SIZE); }
std::vector<int> row(std::initializer_list<int> v) { return std::vector<int>(v); }

class DscRcTest : public dctest::DcMachineTest {
 protected:
  dsc_rc_values rc_of(const drm_dsc_config& c) {
    dsc_rc_values rc;
    // The fill pattern makes a field that the calculation leaves unwritten show up as 0x55555555.
    // Zeroes would hide it, since several expected values, such as the second line offset for RGB,
    // are 0.
    std::memset(&rc, 0x55, sizeof(rc));
    machine.run_program([&] { orv::calc_rc_params(&rc, &c); });
    return rc;
  }
  // Reads a table row by its index, without the step from bpp to index that the rate-control
  // calculation goes through, so the two can be checked against each other. An index outside the
  // table fails the test here and yields a row of zeroes. The row's own bpp is handed back only
  // when the caller asks for it.
  std::vector<int> table_row(orv::colour_mode cm, int bpc, orv::max_min kind, int index, float* bpp = nullptr) {
    float b = 0;
    int q[orv::QP_SET_SIZE] = {};
    EXPECT_TRUE(orv::dsc_qp_table_entry(cm, static_cast<orv::bits_per_comp>(bpc), kind, index, &b, q));
    if (bpp) *bpp = b;
    return row(q);
  }
};

TEST_F(DscRcTest, rgb_8bpc_at_8bpp_gives_the_standard_model) {
  const dsc_rc_values rc = rc_of(rgb(8, 8 << 4));
  EXPECT_EQ(rc.rc_quant_incr_limit0, 11);
  EXPECT_EQ(rc.rc_quant_incr_limit1, 11);
  EXPECT_EQ(rc.initial_fullness_offset, 6144);
  EXPECT_EQ(rc.first_line_bpg_offset, 15);  // x = 72 + 6 - 24 = 54, m = 15
  EXPECT_EQ(rc.second_line_bpg_offset, 0);
  EXPECT_EQ(rc.initial_xmit_delay, 512);    // 514 / 3 = 171, 3 * 171 = 513 > 24: unchanged
  EXPECT_EQ(rc.flatness_min_qp, 3);
  EXPECT_EQ(rc.flatness_max_qp, 12);
  EXPECT_EQ(rc.flatness_det_thresh, 2);
  EXPECT_EQ(row(rc.ofs), row({2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -10, -12, -12, -12}));
  EXPECT_EQ(row(rc.qp_min), row({0, 0, 1, 1, 3, 3, 3, 3, 3, 4, 5, 5, 5, 8, 12}));
  EXPECT_EQ(row(rc.qp_max), row({4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 12, 13}));
  EXPECT_EQ(rc.rc_model_size, 8192);
  EXPECT_EQ(rc.rc_edge_factor, 6);
  EXPECT_EQ(rc.rc_tgt_offset_hi, 3);
  EXPECT_EQ(rc.rc_tgt_offset_lo, 3);
  // Thresholds are in the same units as rc_model_size, rise strictly and stay below it: the last
  // is 8064 of 8192. They are also multiples of 64, from 14 * 64 = 896 to 126 * 64 = 8064.
  const int thresholds[14] = {896, 1792, 2688, 3584, 4480, 5376, 6272, 6720, 7168, 7616, 7744, 7872, 8000, 8064};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(rc.rc_buf_thresh[i], thresholds[i]) << i;
}

TEST_F(DscRcTest, pps_parameters_carry_the_model_into_the_configuration) {
  // The scale is 65536 divided by the room left in the model, 8192 minus the initial fullness. At
  // 8 bpp that is 8192 - 6144 = 2048, giving 32; at 12 bpp it is 8192 - 2048 = 6144, giving 10.67,
  // cut to 10.
  struct c {
    int bpp16;
    int fullness, scale;
  } cases[] = {
      {8 << 4, 6144, 32},   // 65536 / 2048
      {12 << 4, 2048, 10},  // 65536 / 6144, truncated
  };
  for (const c& k : cases) {
    const drm_dsc_config in = rgb(8, k.bpp16);
    orv::dsc_pps_parameters out;
    std::memset(&out, 0, sizeof(out));
    int ret = -1;
    // on_board returns the text logged during the call, which is printed if the return code is not
    // 0. The return code starts at -1 so that a lambda that never ran cannot pass for success.
    const std::string board = on_board([&] { ret = orv::dsc_compute_pps_params(&in, &out); });
    EXPECT_EQ(ret, 0) << board;
    EXPECT_EQ(out.cfg.initial_offset, k.fullness);
    EXPECT_EQ(out.cfg.initial_scale_value, k.scale);
    // Exact only because no rounding happens at this width: 1280 pixels at 8 bpp fill 1280 bytes,
    // and at 12 bpp 1920 bytes. For 12 bpp the value is 12 << 25, which is 1.5 in a format with 28
    // fraction bits.
    EXPECT_EQ(out.bytes_per_pixel, static_cast<uint32_t>(k.bpp16 / 16) << 25);  // bpp / 8 bytes in 4.28
    EXPECT_EQ(out.cfg.mux_word_size, 48);
    EXPECT_EQ(out.cfg.rc_model_size, 8192);
    EXPECT_EQ(out.cfg.rc_buf_thresh[0], 896);
    EXPECT_EQ(out.cfg.rc_tgt_offset_high, 3);
    EXPECT_EQ(out.cfg.rc_quant_incr_limit0, 11);
    // Offsets as 6-bit two's complement: -2 is 62, -12 is 52.
    EXPECT_EQ(out.cfg.rc_range_params[3].range_bpg_offset, 62);
    EXPECT_EQ(out.cfg.rc_range_params[14].range_bpg_offset, 52);
    // One set of expected offsets serves both cases because the RGB offsets are the same at 8 and
    // at 12 bpp. A positive offset is stored unchanged.
    EXPECT_EQ(out.cfg.rc_range_params[0].range_bpg_offset, 2);
    // The dependent values come from the DRM computation.
    EXPECT_NE(out.cfg.slice_chunk_size, 0);
    EXPECT_NE(out.cfg.rc_bits, 0);
    EXPECT_EQ(out.rc_buffer_model_size, out.cfg.rc_bits);
    // The geometry of the input is kept.
    EXPECT_EQ(out.cfg.slice_width, 1280);
    EXPECT_EQ(out.cfg.pic_height, 1080);
    EXPECT_TRUE(out.cfg.convert_rgb);
  }
  // 12 bits per component use the wide mux word.
  const drm_dsc_config wide = rgb(12, 12 << 4);
  // Unlike the structure in the loop, this one is not cleared first, so the fields checked below
  // have to be written by the call itself.
  orv::dsc_pps_parameters out;
  int ret = -1;
  machine.run_program([&] { ret = orv::dsc_compute_pps_params(&wide, &out); });
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(out.cfg.mux_word_size, 64);
  EXPECT_EQ(out.cfg.rc_quant_incr_limit1, 19);
  EXPECT_EQ(out.cfg.flatness_min_qp, 11);
  EXPECT_EQ(out.cfg.flatness_max_qp, 20);
}

TEST_F(DscRcTest, version_1_1_lowers_the_limits_of_ycbcr_444_only) {
  // Neither convert_rgb nor a native flag is set, which makes this 4:4:4. Its expected numbers are
  // those of the 8 bpc, 8 bpp RGB test less one: limits 11 to 10, flatness 3 and 12 to 2 and 11.
  // The RGB configuration further down has the same minor version and must keep the higher
  // numbers.
  drm_dsc_config ycc = config(8, 8 << 4, 1280, 108);
  ycc.dsc_version_minor = 1;
  const dsc_rc_values a = rc_of(ycc);
  EXPECT_EQ(a.rc_quant_incr_limit0, 10);
  EXPECT_EQ(a.rc_quant_incr_limit1, 10);
  EXPECT_EQ(a.flatness_min_qp, 2);
  EXPECT_EQ(a.flatness_max_qp, 11);
  // Every table QP one lower, 0 staying 0.
  EXPECT_EQ(row(a.qp_min), row({0, 0, 0, 0, 2, 2, 2, 2, 2, 3, 4, 4, 4, 7, 11}));
  // No entry of the maximum row starts at 0, so here each one drops by exactly one, for example 4
  // to 3 and 13 to 12.
  EXPECT_EQ(row(a.qp_max), row({3, 3, 4, 5, 6, 6, 6, 7, 8, 9, 9, 10, 10, 11, 12}));
  // 4:4:4 has no RGB extra in its first-line offset: x = 72 - 24 = 48 >= m.
  EXPECT_EQ(a.first_line_bpg_offset, 15);

  drm_dsc_config r = rgb(8, 8 << 4);
  r.dsc_version_minor = 1;
  const dsc_rc_values b = rc_of(r);
  EXPECT_EQ(b.rc_quant_incr_limit0, 11);
  EXPECT_EQ(b.flatness_min_qp, 3);
  EXPECT_EQ(b.flatness_max_qp, 12);
  EXPECT_EQ(row(b.qp_min), row({0, 0, 1, 1, 3, 3, 3, 3, 3, 4, 5, 5, 5, 8, 12}));
}

TEST_F(DscRcTest, native_420_halves_the_bpp_and_uses_its_own_tables) {
  // 16 bpp is configured, and the native flag halves it to 8 before the tables are consulted. The
  // 4:2:0 table starts at 4 bpp in steps of a half, so 8 bpp is index (8 - 4) * 2 = 8, the index
  // passed to table_row below.
  drm_dsc_config c = config(8, 16 << 4, 1280, 108);
  c.native_420 = true;
  const dsc_rc_values rc = rc_of(c);
  float bpp = 0;
  EXPECT_EQ(row(rc.qp_min), table_row(orv::CM_420, 8, orv::DAL_MM_MIN, 8, &bpp));
  // Confirms that index 8 really is the 8 bpp row; without this the two row comparisons could
  // agree on the wrong entry.
  EXPECT_EQ(bpp, 8.0f);
  EXPECT_EQ(row(rc.qp_max), table_row(orv::CM_420, 8, orv::DAL_MM_MAX, 8));
  EXPECT_EQ(rc.initial_fullness_offset, 2048);
  // x = 72 - 3 * 16 = 24: the first line clamps to m = 15, the second to 12.
  EXPECT_EQ(rc.first_line_bpg_offset, 15);
  EXPECT_EQ(rc.second_line_bpg_offset, 12);
  // 4096 / 8 / 2.
  EXPECT_EQ(rc.initial_xmit_delay, 256);
  // bpp 8 is the 4:2:0 rules' upper breakpoint: the last row.
  EXPECT_EQ(row(rc.ofs), row({10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12}));
}

TEST_F(DscRcTest, a_bpp_past_the_table_logs_for_both_kinds_and_goes_on) {
  const drm_dsc_config c = config(8, 392, 1280, 108);  // 4:4:4 at 24.5 bpp: index 37 of 37
  dsc_rc_values rc;
  const std::string board = on_board([&] { orv::calc_rc_params(&rc, &c); });
  // The minimum and the maximum table are looked up separately, so one call logs the message
  // twice. The 4:4:4 table at 8 bpc has entries 0 to 36, and 24.5 bpp asks for (24.5 - 6) * 2 =
  // 37. The QP rows are not compared for this input; only fields that do not come from the tables
  // are.
  EXPECT_EQ(dctest::count_of(board, "*ERROR* ERROR: Requested rc_calc to find a bpp entry that exceeds the table size\n"), 2)
      << board;
  // The other fields are filled as usual.
  EXPECT_EQ(rc.initial_fullness_offset, 2048);
  EXPECT_EQ(rc.rc_model_size, 8192);
  EXPECT_EQ(row(rc.ofs), row({10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12}));
  // The last entry itself is in the table.
  const drm_dsc_config last = config(8, 384, 1280, 108);
  const std::string quiet = on_board([&] { orv::calc_rc_params(&rc, &last); });
  EXPECT_EQ(quiet.find("ERROR"), std::string::npos) << quiet;
  EXPECT_EQ(row(rc.qp_max), row({0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4}));
}

TEST_F(DscRcTest, slice_height_sets_the_first_line_limit) {
  // RGB 8 bpc at 8 bpp: x = 54 is above every limit, so the offset is m.
  const struct {
    // The pairs sit on both sides of each step: the limit is 12 up to height 19, 13 from 20, 14
    // from 31 and 15 from 42 on. Height 2160 shows that it stops growing there, and height 0 that
    // it does not fall below 12.
    int height, m;
  } cases[] = {{0, 12}, {8, 12}, {19, 12}, {20, 13}, {30, 13}, {31, 14}, {41, 14}, {42, 15}, {2160, 15}};
  for (const auto& k : cases) EXPECT_EQ(rc_of(rgb(8, 128, 1280, k.height)).first_line_bpg_offset, k.m) << k.height;
  // Below the limit the offset is x itself: RGB 8 bpc at 16 bpp gives 72 + 6 - 48 = 30 > 15,
  // at 24 bpp 72 + 6 - 72 = 6.
  EXPECT_EQ(rc_of(rgb(8, 24 << 4)).first_line_bpg_offset, 6);
  // 4:2:2: 12 * 8 - 3 * 2 * 7 = 54 > m; 12 * 10 bits ... at 16 bpp halved: 120 - 48 = 72 > m.
  drm_dsc_config n422 = config(8, 14 << 4, 1280, 108);
  n422.native_422 = true;
  EXPECT_EQ(rc_of(n422).first_line_bpg_offset, 15);
}

TEST_F(DscRcTest, range_offsets_follow_the_bpp_rules) {
  // The bpp in each name is the rate after halving, while bpp16 holds the configured one: "422 9"
  // is configured as 288 / 16 = 18. Between two breakpoints the offsets are interpolated and
  // rounded. RGB at 13.5 bpp lies halfway between 12 and 15, so its first offset lies halfway
  // between 2 and 10: 2 + 4 = 6.
  struct c {
    const char* what;
    bool r, n422, n420;
    int bpp16;
    int ofs[15];
  } cases[] = {
      {"rgb 6", true, false, false, 96, {0, -2, -2, -4, -6, -6, -8, -8, -8, -10, -10, -12, -12, -12, -12}},
      // u = R(1) = 1.
      {"rgb 7", true, false, false, 112, {1, -1, -1, -3, -5, -6, -8, -8, -8, -10, -10, -11, -12, -12, -12}},
      // u = R(0.5) = 1 (half away from zero).
      {"rgb 6.5", true, false, false, 104, {1, -1, -1, -3, -5, -6, -8, -8, -8, -10, -10, -11, -12, -12, -12}},
      {"rgb 12", true, false, false, 192, {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -10, -12, -12, -12}},
      // v = R(3) = 3, w = R(4) = 4, R(2) - 8, R(1) - 8, R(1) - 10.
      {"rgb 13.5", true, false, false, 216, {6, 4, 3, 1, -1, -3, -5, -6, -7, -9, -10, -10, -12, -12, -12}},
      // v = R(0.125) = 0, w = R(0.1667) = 0, R(0.0833) = 0, R(0.0417) = 0.
      {"rgb 12.0625", true, false, false, 193, {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -10, -12, -12, -12}},
      {"rgb 15", true, false, false, 240, {10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12}},
      // Native 4:2:2 at 9 (18 configured): a = 4, X = 3.
      {"422 9", false, true, false, 288, {6, 4, 3, 1, -1, -3, -5, -6, -7, -9, -10, -10, -12, -12, -12}},
      // At 6.5 offset 11 is R(1) - 12.
      {"422 6.5", false, true, false, 208, {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -11, -12, -12, -12}},
      {"422 6", false, true, false, 192, {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -12, -12, -12, -12}},
      {"422 10", false, true, false, 320, {10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12}},
      // Native 4:2:0 at 7 (14 configured): a = 4, X = 3.
      {"420 7", false, false, true, 224, {6, 4, 3, 1, -1, -3, -5, -6, -7, -9, -10, -10, -12, -12, -12}},
      {"420 4.5", false, false, true, 144, {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -11, -12, -12, -12}},
      {"420 4", false, false, true, 128, {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -12, -12, -12, -12}},
  };
  for (const c& k : cases) {
    // The offsets depend on colour mode and bpp, not on component depth, so one depth serves all
    // cases. At 12 bpc the tables reach far enough that none of these rates runs past their end.
    drm_dsc_config cfg = config(12, k.bpp16, 1280, 108);
    cfg.convert_rgb = k.r;
    cfg.native_422 = k.n422;
    cfg.native_420 = k.n420;
    EXPECT_EQ(row(rc_of(cfg).ofs), row(k.ofs)) << k.what;
  }
}

TEST_F(DscRcTest, initial_offset_and_delay_by_mode) {
  // The fullness is interpolated as well. For RGB it is 6144 at 8 bpp, 5632 at 10 and 2048 at 12,
  // so 9 bpp gives 6144 - 512 / 2 = 5888 and 11 bpp gives 5632 - 3584 / 2 = 3840. The native
  // formats pass through the same values at lower rates. The delay is 4096 divided by the
  // configured bpp, rounded, before any padding adjustment.
  struct c {
    const char* what;
    bool r, n422, n420;
    int bpc, bpp16, sw;
    int fullness, delay;
  } cases[] = {
      {"rgb 9", true, false, false, 8, 144, 1280, 6144 - 256, 455},        // 4096 / 9 = 455.1
      {"rgb 11", true, false, false, 10, 176, 1280, 5632 - 1792, 372},     // 372.4
      {"rgb 10", true, false, false, 10, 160, 1280, 5632, 410},            // 409.6
      {"422 7.5", false, true, false, 10, 240, 1280, 5632 - 1792, 273},    // 4096 / 7.5 / 2 = 273.07
      {"422 7", false, true, false, 10, 224, 1280, 5632, 293},             // 292.57
      {"420 4.5", false, false, true, 10, 144, 1280, 6144 - 256, 455},     // 455.1
      {"420 5.5", false, false, true, 10, 176, 1280, 5632 - 1792, 372},    // 372.4
      {"420 4", false, false, true, 10, 128, 1280, 6144, 512},
      // 4:2:2 at 24 bpp, 12 bpc: d = R(85.3) = 85; 3 * 48 = 144 >= (87 / 3) * 4 = 116
      // and (85 + 0) mod 3 = 1: one more.
      {"422 24 wide", false, true, false, 12, 768, 1000, 2048, 86},
      // Half width 80: padding (3 - 2) * (85 / 80) = 1 makes 86 mod 3 = 2: kept.
      {"422 24 narrow", false, true, false, 12, 768, 160, 2048, 85},
  };
  for (const c& k : cases) {
    drm_dsc_config cfg = config(k.bpc, k.bpp16, k.sw, 108);
    cfg.convert_rgb = k.r;
    cfg.native_422 = k.n422;
    cfg.native_420 = k.n420;
    const dsc_rc_values rc = rc_of(cfg);
    EXPECT_EQ(rc.initial_fullness_offset, k.fullness) << k.what;
    EXPECT_EQ(rc.initial_xmit_delay, k.delay) << k.what;
  }
}

TEST_F(DscRcTest, colour_mode_and_bpc_come_from_the_configuration) {
  // Convert-RGB wins over the native flags, which still halve the bpp.
  drm_dsc_config both = rgb(8, 16 << 4);
  both.native_422 = true;
  const dsc_rc_values a = rc_of(both);
  const dsc_rc_values b = rc_of(rgb(8, 8 << 4));
  EXPECT_EQ(a.initial_fullness_offset, b.initial_fullness_offset);
  EXPECT_EQ(a.first_line_bpg_offset, b.first_line_bpg_offset);
  EXPECT_EQ(a.initial_xmit_delay, b.initial_xmit_delay);
  EXPECT_EQ(row(a.qp_min), row(b.qp_min));
  // Simple 4:2:2 is a 4:4:4 mode.
  drm_dsc_config simple = config(8, 8 << 4, 1280, 108);
  simple.simple_422 = true;
  simple.native_420 = true;
  // The minor version serves as a probe: 10 is the limit that 8 bpc 4:4:4 has under version 1.1,
  // where 11 would mean that the lowering for 4:4:4 was not applied.
  simple.dsc_version_minor = 1;
  EXPECT_EQ(rc_of(simple).rc_quant_incr_limit0, 10);
  // A bits per component other than 8 or 10 counts as 12.
  EXPECT_EQ(rc_of(rgb(9, 8 << 4)).rc_quant_incr_limit0, 19);
  EXPECT_EQ(rc_of(rgb(10, 8 << 4)).rc_quant_incr_limit0, 15);
  // With 2 at 8 bpc, 8 at 10 and 32 at 12, the threshold grows fourfold with every two bits of
  // depth, which is 2 << (bpc - 8).
  EXPECT_EQ(rc_of(rgb(10, 8 << 4)).flatness_det_thresh, 8);
  EXPECT_EQ(rc_of(rgb(12, 8 << 4)).flatness_det_thresh, 32);
}

TEST_F(DscRcTest, bytes_per_pixel_rounds_up_twice) {
  // The inputs mix exact and inexact divisions. For {200, 3, true} a line needs 600 / 128 = 4.69,
  // so 5 bytes; 5 * 2^28 / 6 = 223696213.3 then rounds up to 223696214. For {137, 1920, false} the
  // line is exactly 2055 bytes, so only the second division can round.
  struct c {
    int bpp16, sw;
    bool native;
  } cases[] = {{128, 1000, false}, {136, 1001, false}, {137, 1920, false}, {200, 3, true},
               {96, 7, false},     {255, 4096, true},  {1023, 5184, false}, {129, 1, false}};
  for (const c& k : cases) {
    drm_dsc_config cfg = config(8, k.bpp16, k.sw, 108);
    cfg.native_422 = k.native;
    uint32_t got = 0;
    machine.run_program([&] { got = orv::calc_dsc_bytes_per_pixel(&cfg); });
    // Exact integers: bytes per line = ceil(bpp16 * sw / 128), then
    // ceil(bytes * 2^28 / sw), halved first for the native formats.
    const uint64_t bytes = (static_cast<uint64_t>(k.bpp16) * k.sw + 127) / 128;
    // A native format doubles the divisor instead of halving the byte count, which keeps the
    // reference in whole numbers and rounds once at the end. The arithmetic is 64 bits wide
    // because bytes << 28 no longer fits 32 bits from 16 bytes on.
    const uint64_t den = static_cast<uint64_t>(k.sw) * (k.native ? 2 : 1);
    const uint64_t want = ((bytes << 28) + den - 1) / den;
    EXPECT_EQ(got, want) << k.bpp16 << " " << k.sw;
  }
  drm_dsc_config one = config(8, 128, 1000, 108);
  uint32_t got = 0;
  machine.run_program([&] { got = orv::calc_dsc_bytes_per_pixel(&one); });
  // 8 bpp is exactly one byte per pixel, so the result must be 2^28 with no excess from rounding
  // up.
  EXPECT_EQ(got, 0x10000000u);
}

TEST_F(DscRcTest, the_tables_cover_their_bpp_ranges_in_half_steps) {
  struct c {
    orv::colour_mode cm;
    int bpc, entries;
    float first;
  } cases[] = {
      {orv::CM_444, 8, 37, 6.0f},  {orv::CM_444, 10, 49, 6.0f}, {orv::CM_444, 12, 61, 6.0f},
      {orv::CM_422, 8, 21, 6.0f},  {orv::CM_422, 10, 29, 6.0f}, {orv::CM_422, 12, 37, 6.0f},
      {orv::CM_420, 8, 17, 4.0f},  {orv::CM_420, 10, 23, 4.0f}, {orv::CM_420, 12, 29, 4.0f},
      {orv::CM_RGB, 8, 37, 6.0f},
  };
  for (const c& k : cases) {
    const auto bpc = static_cast<orv::bits_per_comp>(k.bpc);
    // The count has to be right before going on, hence ASSERT: the loop uses it as its bound and
    // the refusal check below uses it as the first index past the end.
    ASSERT_EQ(orv::dsc_qp_table_entries(k.cm, bpc), k.entries) << k.cm << " " << k.bpc;
    float bpp = 0;
    int q[15];
    for (int i = 0; i < k.entries; ++i) {
      const std::vector<int> lo = table_row(k.cm, k.bpc, orv::DAL_MM_MIN, i, &bpp);
      // Exact comparison of floats is sound here because multiples of one half at this size have
      // exact binary representations.
      EXPECT_EQ(bpp, k.first + 0.5f * i);
      const std::vector<int> hi = table_row(k.cm, k.bpc, orv::DAL_MM_MAX, i);
      // A range whose minimum exceeded its maximum would be empty, so this must hold for every one
      // of the 15 ranges in each row.
      for (int r = 0; r < 15; ++r) EXPECT_LE(lo[r], hi[r]) << k.cm << " " << k.bpc << " " << i << " " << r;
    }
    // The index equal to the count is the first one refused. An off-by-one in the bound would make
    // this call succeed.
    EXPECT_FALSE(orv::dsc_qp_table_entry(k.cm, bpc, orv::DAL_MM_MIN, k.entries, &bpp, q));
    // The last entry is 3, 2 or 1.5 times the bpc.
    EXPECT_EQ(k.first + 0.5f * (k.entries - 1),
              k.bpc * (k.cm == orv::CM_420 ? 1.5f : k.cm == orv::CM_422 ? 2.0f : 3.0f));
  }
}

// Where the previous test checks the shape of the tables, this one checks their contents, and it
// goes through the lookup by bpp that the calculation uses. For 8 bpc the first and last rows are
// listed for each format, so an error in turning bpp into an index shows at both ends.
TEST_F(DscRcTest, the_tables_hold_the_listed_rows) {
  struct c {
    orv::colour_mode cm;
    int bpc;
    orv::max_min kind;
    float bpp;
    int qps[15];
  } cases[] = {
      {orv::CM_444, 8, orv::DAL_MM_MIN, 6.0f, {0, 1, 3, 3, 5, 5, 5, 5, 5, 6, 6, 6, 6, 9, 14}},
      {orv::CM_444, 8, orv::DAL_MM_MIN, 8.0f, {0, 0, 1, 1, 3, 3, 3, 3, 3, 4, 5, 5, 5, 8, 12}},
      {orv::CM_444, 8, orv::DAL_MM_MIN, 12.0f, {0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 5, 7, 10}},
      {orv::CM_444, 8, orv::DAL_MM_MIN, 24.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}},
      {orv::CM_444, 8, orv::DAL_MM_MAX, 6.0f, {4, 6, 8, 8, 9, 9, 9, 10, 11, 12, 12, 12, 12, 13, 15}},
      {orv::CM_444, 8, orv::DAL_MM_MAX, 8.0f, {4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 12, 13}},
      {orv::CM_444, 8, orv::DAL_MM_MAX, 12.0f, {2, 3, 4, 5, 6, 6, 7, 8, 8, 9, 9, 9, 9, 10, 11}},
      {orv::CM_444, 8, orv::DAL_MM_MAX, 24.0f, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4}},
      {orv::CM_444, 10, orv::DAL_MM_MIN, 6.0f, {0, 4, 7, 7, 9, 9, 9, 9, 9, 10, 10, 10, 10, 12, 18}},
      {orv::CM_444, 10, orv::DAL_MM_MAX, 6.0f, {8, 10, 12, 12, 13, 13, 13, 14, 15, 16, 16, 16, 16, 17, 19}},
      {orv::CM_444, 12, orv::DAL_MM_MIN, 6.0f, {0, 5, 11, 11, 13, 13, 13, 13, 13, 14, 14, 14, 14, 17, 22}},
      {orv::CM_444, 12, orv::DAL_MM_MAX, 6.0f, {12, 14, 16, 16, 17, 17, 17, 18, 19, 20, 20, 20, 20, 21, 23}},
      {orv::CM_422, 8, orv::DAL_MM_MIN, 6.0f, {0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 5, 5, 5, 8, 12}},
      {orv::CM_422, 8, orv::DAL_MM_MIN, 16.0f, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3}},
      {orv::CM_422, 8, orv::DAL_MM_MAX, 6.0f, {4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 12, 13}},
      {orv::CM_422, 8, orv::DAL_MM_MAX, 16.0f, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 4}},
      {orv::CM_420, 8, orv::DAL_MM_MIN, 4.0f, {0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 5, 9, 13}},
      {orv::CM_420, 8, orv::DAL_MM_MIN, 12.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 3}},
      {orv::CM_420, 8, orv::DAL_MM_MAX, 4.0f, {4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 10, 11, 11, 13, 14}},
      {orv::CM_420, 8, orv::DAL_MM_MAX, 12.0f, {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 4}},
  };
  for (const c& k : cases) {
    int got[15];
    // Many of the expected QPs are 0, so the buffer starts with a non-zero pattern to reveal
    // entries that the lookup does not write.
    std::memset(got, 0x77, sizeof(got));
    machine.run_program([&] {
      // The lookup is a worker that expects its caller to have opened a floating-point section, so
      // the test opens one itself. Each begin needs its matching end, or the depth would stay
      // raised for whatever runs next on this thread.
      orv::dc_fpu_begin("test", __LINE__);
      orv::dsc_lookup_qp_ranges(got, k.cm, static_cast<orv::bits_per_comp>(k.bpc), k.kind, k.bpp);
      orv::dc_fpu_end("test", __LINE__);
    });
    EXPECT_EQ(row(got), row(k.qps)) << k.cm << " " << k.bpc << " " << k.kind << " " << k.bpp;
  }
}

TEST_F(DscRcTest, fpu_sections_nest_per_thread_and_the_workers_check_them) {
  // The depths are recorded inside the lambda and compared after it. The expected sequence is 1,
  // 2, 1, 0: an inner end closes only its own level, and the section is over when the outer one
  // ends.
  int depths[5] = {};
  const std::string board = on_board([&] {
    orv::dc_fpu_begin("a", 1);
    depths[0] = orv::dc_fpu_depth();
    orv::dc_fpu_begin("b", 2);
    depths[1] = orv::dc_fpu_depth();
    orv::dc_fpu_end("b", 3);
    depths[2] = orv::dc_fpu_depth();
    orv::dc_fpu_end("a", 4);
    depths[3] = orv::dc_fpu_depth();
    orv::dc_assert_fp_enabled();  // outside: the one warning
    dsc_rc_values rc;
    std::memset(&rc, 0, sizeof(rc));
    // Both workers are called at depth 0 on purpose. The single warning expected below covers them
    // as well as the direct check above.
    orv::dsc_compute_rc_values(&rc, orv::CM_RGB, orv::BPC_8, 128, false, 1280, 108, 2);
    orv::dsc_compute_bytes_per_pixel(1000, 128, false);
    // The entries open their own sections.
    const drm_dsc_config c = rgb(8, 128);
    orv::calc_rc_params(&rc, &c);
    orv::calc_dsc_bytes_per_pixel(&c);
    // The depth must be back at 0 here, which shows that the two entries close the sections they
    // open.
    depths[4] = orv::dc_fpu_depth();
  });
  EXPECT_EQ(depths[0], 1);
  EXPECT_EQ(depths[1], 2);
  EXPECT_EQ(depths[2], 1);
  EXPECT_EQ(depths[3], 0);
  EXPECT_EQ(depths[4], 0);
  // The expected text contains the line number of the check in its source file, so moving that
  // check means updating the number here.
  EXPECT_EQ(dctest::count_of(board, "WARNING: at drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu:65\n"), 1) << board;

  // Inside the entries' sections the workers are silent.
  const drm_dsc_config c = rgb(8, 128);
  orv::dsc_pps_parameters out;
  // Only the log matters in this run, so the return code is discarded; the PPS test above covers
  // the results.
  const std::string quiet = on_board([&] { (void)orv::dsc_compute_pps_params(&c, &out); });
  EXPECT_EQ(quiet.find("WARNING"), std::string::npos) << quiet;
}

}  // namespace dcdscrc
