// DCN 2.0 DSC encoder: its capabilities, the configuration rules and the
// register values derived from a stream's compression, what set_config
// programs (and reads back), the packed picture parameter set, the forward
// path from an OPP pipe and the pool's block, on a register file as the
// pool's records place them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dsc2 {

using dcn20pipe::kSeg2;
namespace r = orv::regs::dcn20;
using namespace orv;

// A non-zero instance makes the per-instance stride count in every address: with 0, a register
// table that ignored the instance would still match.
constexpr u32 kInst = 3;
// Takes an offset within the block and gives the full address. It uses the same segment and
// instance that SetUp hands to dcn20_dsc_regs_init, so the two have to change together or the
// tests look at another instance's registers.
constexpr u32 reg(u32 rel) { return r::dsc_reg(kSeg2, kInst, rel); }
// The mask is the one in register position, applied before the shift: field(0x0830, 8, 0x0F00)
// keeps 0x0800 and returns 8. A mask already shifted down to bit 0 would give wrong results here.
constexpr u32 field(u32 v, u32 shift, u32 mask) { return (v & mask) >> shift; }

// 3840 x 2160 RGB at 8 bits per pixel, 8 bits per component, four slices
// per line and one slice high, DSC 1.2.
dsc_config uhd_rgb() {
  // Value-initialised, so whatever is not set below is zero, among it is_odm and ycbcr422_simple.
  // The tests take this accepted set and change a few fields, so a refusal can be traced to the
  // change.
  dsc_config c{};
  c.pic_width = 3840;
  c.pic_height = 2160;
  c.pixel_encoding = PIXEL_ENCODING_RGB;
  c.color_depth = COLOR_DEPTH_888;
  c.dc_dsc_cfg.num_slices_h = 4;
  c.dc_dsc_cfg.num_slices_v = 1;
  // The rate is in sixteenths of a bit: 128 / 16 = 8 bits per pixel.
  c.dc_dsc_cfg.bits_per_pixel = 128;
  c.dc_dsc_cfg.block_pred_enable = true;
  c.dc_dsc_cfg.linebuf_depth = 9;
  c.dc_dsc_cfg.version_minor = 2;
  return c;
}

// Holds the encoder together with the register, shift and mask records it points to. The encoder
// keeps their addresses, not copies, so they must live as long as it does. GoogleTest builds a new
// fixture for each test, which means reg_vals starts at zero in each test but carries over between
// calls and table rows inside one.
class Dsc2 : public dcn20pipe::Dcn20PipeTest {
 protected:
  dcn20_dsc_registers dregs{};
  dcn20_dsc_shift dshift{};
  dcn20_dsc_mask dmask{};
  dcn20_dsc dsc20{};
  display_stream_compressor* dsc = &dsc20.base;

  void SetUp() override {
    // The base goes first because the encoder is constructed on the context that the base fixture
    // supplies.
    Dcn20PipeTest::SetUp();
    dcn20_dsc_regs_init(&dregs, kSeg2, kInst);
    dcn20_dsc_shift_mask_init(&dshift, &dmask);
    dsc2_construct(&dsc20, &ctx, static_cast<int>(kInst), &dregs, &dshift, &dmask);
  }
  // Looks at the register file directly instead of asking the encoder, so a check does not depend
  // on the encoder's own read path.
  u32 rd(u32 rel) const { return peek(reg(rel)); }
  // Calls the preparation on its own, with the caller's records, so dsc20.reg_vals stays
  // untouched, unlike with validate or set_config. The lambda brings the verdict out through ok,
  // while on_board returns the text logged meanwhile; log may be null when the text does not
  // matter.
  bool prepare(const dsc_config& c, dsc_reg_values* v, dsc_optc_config* o, std::string* log = nullptr) {
    bool ok = false;
    const std::string out = on_board([&] { ok = dsc_prepare_config(&c, v, o); });
    if (log) *log = out;
    return ok;
  }
};

TEST_F(Dsc2, construct_installs_the_table_records_and_width) {
  EXPECT_EQ(dsc->funcs, &dcn20_dsc_funcs);
  EXPECT_EQ(dsc->ctx, &ctx);
  EXPECT_EQ(dsc->inst, 3);
  EXPECT_EQ(dsc20.dsc_regs, &dregs);
  EXPECT_EQ(dsc20.dsc_shift, &dshift);
  EXPECT_EQ(dsc20.dsc_mask, &dmask);
  EXPECT_EQ(dsc20.max_image_width, 5184);
  // Spelled out in numbers instead of through reg(), so a mistake in the address helper cannot
  // cancel itself out. Instance 3 starts 3 * 0x40 = 0xC0 into the blocks, at segment + 0x2CC0.
  EXPECT_EQ(dregs.DSC_TOP_CONTROL, kSeg2 + 0x2C00 + 3 * 0x40);
  EXPECT_EQ(dregs.DSCRM_DSC_FORWARD_CONFIG, kSeg2 + 0x2C00 + 3 * 0x40 + 0x20);
  // Range 14 sits in the upper half of its register: bit 16 plus five bits each for the minimum
  // and maximum QP puts the offset at 16 + 10 = 26. Range 13 is in a lower half, and its minimum
  // QP is five bits wide, hence the 0x1F below.
  EXPECT_EQ(dshift.RANGE_BPG_OFFSET14, 26);
  EXPECT_EQ(dmask.RANGE_MIN_QP13, 0x1Fu);
}

TEST_F(Dsc2, pool_creates_the_real_block_per_instance) {
  machine.run_program([&] {
    // Two instances, the first and a later one, show that the register records follow the instance
    // passed in and are not shared or fixed.
    for (u32 inst : {0u, 5u}) {
      display_stream_compressor* made = dcn20_dsc_create(&ctx, inst);
      // A failed ASSERT returns from the lambda only, which is enough to keep the lines below from
      // using a null pointer.
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->funcs, &dcn20_dsc_funcs);
      EXPECT_EQ(made->inst, static_cast<int>(inst));
      const dcn20_dsc* d = TO_DCN20_DSC(made);
      EXPECT_EQ(d->max_image_width, 5184);
      EXPECT_EQ(d->dsc_regs->DSCC_PPS_CONFIG22, r::dsc_reg(kSeg2, inst, r::DSC_DSCC_PPS_CONFIG22));
      EXPECT_EQ(d->dsc_shift->DSCRM_DSC_OPP_PIPE_SOURCE, 8);
      // Takes the address of the pointer, because it also clears the caller's copy.
      dcn20_dsc_destroy(&made);
      EXPECT_EQ(made, nullptr);
    }
  });
}

TEST_F(Dsc2, encoder_caps_change_at_1188_mhz) {
  struct Case {
    // In units of 100 Hz, so 11880000 is 1188 MHz. The limit belongs to the upper range: one unit
    // less still gives the lower capabilities, and a clock of 0 does too.
    int clock_100hz;
    u8 slices;
    u32 mps;
  } cases[] = {
      {0, DSC_ENC_SLICES_1 | DSC_ENC_SLICES_2 | DSC_ENC_SLICES_3 | DSC_ENC_SLICES_4, 1200},
      {11879999, DSC_ENC_SLICES_1 | DSC_ENC_SLICES_2 | DSC_ENC_SLICES_3 | DSC_ENC_SLICES_4, 1200},
      {11880000, DSC_ENC_SLICES_2 | DSC_ENC_SLICES_3 | DSC_ENC_SLICES_4 | DSC_ENC_SLICES_8, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock_100hz);
    dsc_enc_caps caps;
    // Filling with a pattern first exposes a capability that the call forgets to set; a zeroed
    // record would hide a missing false or 0.
    memset(&caps, 0xA5, sizeof(caps));
    dsc->funcs->dsc_get_enc_caps(&caps, c.clock_100hz);
    EXPECT_EQ(caps.dsc_version, 0x21);
    // At the higher clock the single slice drops out and eight slices come in, while two, three
    // and four are offered on both sides.
    EXPECT_EQ(caps.slice_caps, c.slices);
    EXPECT_EQ(caps.max_total_throughput_mps, c.mps);
    EXPECT_EQ(caps.lb_bit_depth, 13u);
    EXPECT_TRUE(caps.is_block_pred_supported);
    EXPECT_EQ(caps.color_formats, DSC_FORMAT_RGB | DSC_FORMAT_YCBCR444 | DSC_FORMAT_SIMPLE422 | DSC_FORMAT_NATIVE420);
    EXPECT_EQ(caps.color_depth, DSC_DEPTH_8BPC | DSC_DEPTH_10BPC | DSC_DEPTH_12BPC);
    EXPECT_EQ(caps.max_slice_width, 5184u);
    // Rates move in steps of 1/16 bit, the same unit that bits_per_pixel uses in the
    // configuration.
    EXPECT_EQ(caps.bpp_increment_div, 16u);
    EXPECT_FALSE(caps.is_dp);
  }
}

TEST_F(Dsc2, uhd_rgb_prepares_slices_ich_and_rates) {
  dsc_reg_values v;
  // The pattern matters for the fields expected to be zero further down: they pass only if the
  // preparation clears the record itself.
  memset(&v, 0xCC, sizeof(v));
  dsc_optc_config o{};
  ASSERT_TRUE(prepare(uhd_rgb(), &v, &o));
  EXPECT_EQ(v.pps.slice_width, 960);
  EXPECT_EQ(v.pps.slice_height, 2160);
  EXPECT_EQ(v.pps.pic_width, 3840);
  EXPECT_EQ(v.pps.pic_height, 2160);
  // All four bits are set as soon as a line has more than one slice; it is not one bit per slice,
  // since two slices give 0xF as well.
  EXPECT_EQ(v.ich_reset_at_eol, 0xFu);
  EXPECT_EQ(v.alternate_ich_encoding_en, 1u);
  EXPECT_EQ(v.pps.bits_per_pixel, 128);
  // The same rate in 1/32 bit: 8 * 32 = 256, twice the number in the parameter set.
  EXPECT_EQ(v.bpp_x32, 256u);
  EXPECT_EQ(v.pixel_format, DSC_PIXFMT_RGB);
  EXPECT_TRUE(v.pps.convert_rgb);
  EXPECT_FALSE(v.pps.simple_422 || v.pps.native_422 || v.pps.native_420);
  EXPECT_EQ(v.num_slices_h, 4u);
  EXPECT_EQ(v.num_slices_v, 1u);
  EXPECT_EQ(v.dsc_clock_enable, 1u);
  // The rest of the block's controls start cleared.
  EXPECT_EQ(v.debug_en, 0u);
  EXPECT_EQ(v.underflow_recovery_en, 0u);
  EXPECT_EQ(v.rc_buffer_model_overflow_int_en[3], 0u);
  // The defaults the rate control keeps, and what it computes.
  EXPECT_EQ(v.pps.dsc_version_major, 1);
  EXPECT_EQ(v.pps.dsc_version_minor, 2);
  EXPECT_EQ(v.pps.bits_per_component, 8);
  EXPECT_EQ(v.pps.line_buf_depth, 9);
  EXPECT_TRUE(v.pps.block_pred_enable);
  EXPECT_EQ(v.pps.rc_model_size, 8192);
  EXPECT_EQ(v.pps.rc_edge_factor, 6);
  EXPECT_EQ(v.pps.rc_tgt_offset_high, 3);
  EXPECT_EQ(v.pps.rc_tgt_offset_low, 3);
  EXPECT_EQ(v.pps.initial_xmit_delay, 512);  // 4096 bits at 8 bpp
  EXPECT_EQ(v.pps.slice_chunk_size, 960);    // 960 pixels x 8 bits / 8
  // Thresholds in units of 64 bits: 896 and 8064 bits.
  EXPECT_EQ(v.pps.rc_buf_thresh[0], 14);
  EXPECT_EQ(v.pps.rc_buf_thresh[13], 126);
  // Checked first because the equality below would also hold if both sides had stayed at zero.
  EXPECT_NE(v.rc_buffer_model_size, 0u);
  EXPECT_EQ(v.rc_buffer_model_size, v.pps.rc_bits);
  EXPECT_EQ(o.slice_width, 960u);
  EXPECT_TRUE(o.is_pixel_format_444);
  // Fixed point with 28 fractional bits, so 1 << 28 stands for exactly 1.0.
  EXPECT_EQ(o.bytes_per_pixel, 1u << 28);  // 8 bits: one byte per pixel
}

TEST_F(Dsc2, pixel_encoding_picks_format_bpp_and_444_flag) {
  struct Case {
    const char* name;
    dc_pixel_encoding enc;
    bool simple;
    dsc_pixel_format fmt;
    // The native 4:2:2 and 4:2:0 formats carry twice the requested rate in the parameter set, 128
    // becoming 256. Simple 4:2:2 is not doubled, and it also counts as 4:4:4 for the OPTC.
    u16 pps_bpp;
    bool is_444;
  } cases[] = {
      {"rgb", PIXEL_ENCODING_RGB, false, DSC_PIXFMT_RGB, 128, true},
      {"444", PIXEL_ENCODING_YCBCR444, false, DSC_PIXFMT_YCBCR444, 128, true},
      {"simple 422", PIXEL_ENCODING_YCBCR422, true, DSC_PIXFMT_SIMPLE_YCBCR422, 128, true},
      {"native 422", PIXEL_ENCODING_YCBCR422, false, DSC_PIXFMT_NATIVE_YCBCR422, 256, false},
      {"native 420", PIXEL_ENCODING_YCBCR420, false, DSC_PIXFMT_NATIVE_YCBCR420, 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsc_config cfg = uhd_rgb();
    cfg.pixel_encoding = c.enc;
    // Only 4:2:2 has both a simple and a native form, and this flag chooses between them.
    cfg.dc_dsc_cfg.ycbcr422_simple = c.simple;
    dsc_reg_values v{};
    dsc_optc_config o{};
    ASSERT_TRUE(prepare(cfg, &v, &o));
    EXPECT_EQ(v.pixel_format, c.fmt);
    EXPECT_EQ(v.pps.bits_per_pixel, c.pps_bpp);
    // Stays at 256 for all formats, because it follows the requested rate and not the doubled one.
    EXPECT_EQ(v.bpp_x32, 256u);
    EXPECT_EQ(v.pps.convert_rgb, c.fmt == DSC_PIXFMT_RGB);
    EXPECT_EQ(v.pps.simple_422, c.fmt == DSC_PIXFMT_SIMPLE_YCBCR422);
    EXPECT_EQ(v.pps.native_422, c.fmt == DSC_PIXFMT_NATIVE_YCBCR422);
    EXPECT_EQ(v.pps.native_420, c.fmt == DSC_PIXFMT_NATIVE_YCBCR420);
    EXPECT_EQ(o.is_pixel_format_444, c.is_444);
  }
}

TEST_F(Dsc2, depth_version_and_slicing_fields) {
  struct Case {
    const char* name;
    dc_color_depth depth;
    u32 minor, slices_h;
    bool odm;
    u8 bpc;
    // Alternate ICH encoding goes with minor version 2 and is off for 1.1. The reset at the end of
    // a line is 0 only for a single slice without ODM; one slice of an ODM pair is treated like
    // several slices.
    u32 alt_ich, ich_reset;
  } cases[] = {
      {"10 bpc", COLOR_DEPTH_101010, 2, 4, false, 10, 1, 0xF},
      {"12 bpc", COLOR_DEPTH_121212, 2, 4, false, 12, 1, 0xF},
      {"other depth", COLOR_DEPTH_666, 2, 4, false, 13, 1, 0xF},
      {"version 1.1", COLOR_DEPTH_888, 1, 4, false, 8, 0, 0xF},
      {"one slice", COLOR_DEPTH_888, 2, 1, false, 8, 1, 0},
      {"one slice of an odm pair", COLOR_DEPTH_888, 2, 1, true, 8, 1, 0xF},
      {"two slices", COLOR_DEPTH_888, 2, 2, false, 8, 1, 0xF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsc_config cfg = uhd_rgb();
    cfg.color_depth = c.depth;
    cfg.dc_dsc_cfg.version_minor = c.minor;
    // Both 8 and 11 lie in the 8 to 13 range that version 1.1 takes as well, so no row is refused
    // because of its line buffer.
    cfg.dc_dsc_cfg.linebuf_depth = c.bpc == 8 ? 8 : 11;
    cfg.dc_dsc_cfg.num_slices_h = c.slices_h;
    cfg.is_odm = c.odm;
    dsc_reg_values v{};
    dsc_optc_config o{};
    ASSERT_TRUE(prepare(cfg, &v, &o));
    EXPECT_EQ(v.pps.bits_per_component, c.bpc);
    EXPECT_EQ(v.pps.line_buf_depth, c.bpc == 8 ? 8 : 11);
    EXPECT_EQ(v.pps.dsc_version_minor, c.minor);
    EXPECT_EQ(v.alternate_ich_encoding_en, c.alt_ich);
    EXPECT_EQ(v.ich_reset_at_eol, c.ich_reset);
    EXPECT_EQ(v.pps.slice_width, 3840 / c.slices_h);
  }
}

TEST_F(Dsc2, configuration_rules_at_their_edges) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. Each one changes a fresh
    // copy of the accepted set, so rows do not affect one another. Together the rows fix the line
    // buffer depth at 8 to 13 for 1.1, at 0 or 8 to 15 for 1.2, and the rate at 96 to 1023, which
    // is 6 to just under 64 bits per pixel.
    void (*edit)(dsc_config&);
    bool ok;
  } cases[] = {
      {"line buffer 0 on 1.2", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 0; }, true},
      {"line buffer 0 on 1.1", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 0, c.dc_dsc_cfg.version_minor = 1; }, false},
      {"line buffer 14 on 1.2", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 14; }, true},
      {"line buffer 14 on 1.1", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 14, c.dc_dsc_cfg.version_minor = 1; }, false},
      {"line buffer 13 on 1.1", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 13, c.dc_dsc_cfg.version_minor = 1; }, true},
      {"line buffer 8 on 1.1", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 8, c.dc_dsc_cfg.version_minor = 1; }, true},
      {"line buffer 7 on 1.1", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 7, c.dc_dsc_cfg.version_minor = 1; }, false},
      {"line buffer 7 on 1.2", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 7; }, false},
      {"line buffer 8 on 1.2", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 8; }, true},
      {"line buffer 15 on 1.2", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 15; }, true},
      {"line buffer 16 on 1.2", [](dsc_config& c) { c.dc_dsc_cfg.linebuf_depth = 16; }, false},
      {"bpp 95", [](dsc_config& c) { c.dc_dsc_cfg.bits_per_pixel = 95; }, false},
      {"bpp 96", [](dsc_config& c) { c.dc_dsc_cfg.bits_per_pixel = 96; }, true},
      {"bpp 1023", [](dsc_config& c) { c.dc_dsc_cfg.bits_per_pixel = 1023; }, true},
      {"bpp 1024", [](dsc_config& c) { c.dc_dsc_cfg.bits_per_pixel = 1024; }, false},
      {"no horizontal slices", [](dsc_config& c) { c.dc_dsc_cfg.num_slices_h = 0; }, false},
      {"no vertical slices", [](dsc_config& c) { c.dc_dsc_cfg.num_slices_v = 0; }, false},
      {"version 1.0", [](dsc_config& c) { c.dc_dsc_cfg.version_minor = 0; }, false},
      {"version 1.3", [](dsc_config& c) { c.dc_dsc_cfg.version_minor = 3; }, false},
      {"no width", [](dsc_config& c) { c.pic_width = 0; }, false},
      {"no height", [](dsc_config& c) { c.pic_height = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsc_config cfg = uhd_rgb();
    c.edit(cfg);
    // A refused set leaves the record as it was.
    dsc_reg_values v;
    // The pattern acts as a witness: if a refused set had been written even partly through
    // num_slices_h, the 0x5A bytes would be gone.
    memset(&v, 0x5A, sizeof(v));
    dsc_optc_config o{};
    std::string log;
    EXPECT_EQ(prepare(cfg, &v, &o, &log), c.ok);
    // The checks below concern refusals only, as an accepted set overwrites the pattern.
    if (c.ok) continue;
    EXPECT_NE(log.find("dsc_prepare_config: Invalid parameters\n"), std::string::npos) << log;
    EXPECT_EQ(v.num_slices_h, 0x5A5A5A5Au);
  }
}

TEST_F(Dsc2, vertical_slices_must_divide_the_height) {
  dsc_config cfg = uhd_rgb();
  // 2160 / 7 leaves a remainder of 4, while 2160 / 8 = 270 comes out even. The refusal has its own
  // message with both numbers, not the general one about invalid parameters.
  cfg.dc_dsc_cfg.num_slices_v = 7;
  dsc_reg_values v{};
  dsc_optc_config o{};
  std::string log;
  EXPECT_FALSE(prepare(cfg, &v, &o, &log));
  EXPECT_NE(log.find("dsc_prepare_config: pix height 2160 not divisible by num_slices_v 7\n\n"), std::string::npos)
      << log;
  cfg.dc_dsc_cfg.num_slices_v = 8;
  EXPECT_TRUE(prepare(cfg, &v, &o));
  EXPECT_EQ(v.pps.slice_height, 270);
}

TEST_F(Dsc2, validate_refuses_wide_pictures_before_preparing) {
  dsc_config cfg = uhd_rgb();
  cfg.pic_width = 5185;
  // 5185 / 5 = 1037 without remainder, so the slices fit and the picture width, one above
  // max_image_width, is the only thing left to refuse.
  cfg.dc_dsc_cfg.num_slices_h = 5;
  bool ok = true;
  machine.run_program([&] { ok = dsc->funcs->dsc_validate_stream(dsc, &cfg); });
  EXPECT_FALSE(ok);
  // Zero is the value from the fixture's initialisation, and a successful preparation would have
  // stored 5.
  EXPECT_EQ(dsc20.reg_vals.num_slices_h, 0u);  // nothing prepared
  cfg.pic_width = 5184;
  cfg.dc_dsc_cfg.num_slices_h = 4;
  machine.run_program([&] { ok = dsc->funcs->dsc_validate_stream(dsc, &cfg); });
  EXPECT_TRUE(ok);
  // A successful validation leaves its result in the encoder's own reg_vals: 5184 / 4 = 1296.
  EXPECT_EQ(dsc20.reg_vals.pps.slice_width, 1296);
  // An invalid set is refused by the preparation.
  cfg.dc_dsc_cfg.bits_per_pixel = 0;
  machine.run_program([&] { ok = dsc->funcs->dsc_validate_stream(dsc, &cfg); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(write_order().size(), 0u);  // validation never touches the block
}

TEST_F(Dsc2, set_config_programs_every_register_in_order) {
  // The path followed here is configuration to reg_vals to registers. The expected words are
  // partly plain numbers and partly built from reg_vals, where the rate control computes the
  // value.
  dsc_config cfg = uhd_rgb();
  dsc_optc_config o{};
  const std::string log = on_board([&] { dsc->funcs->dsc_set_config(dsc, &cfg, &o); });
  EXPECT_NE(log.find("Setting DSC Config at DSC inst 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("programming DSC Picture Parameter Set (PPS):\n"), std::string::npos);
  EXPECT_NE(log.find("\tbits_per_pixel 128 (8.0000)\n"), std::string::npos);
  EXPECT_NE(log.find("\trc_range_parameters[14].range_bpg_offset "), std::string::npos);
  // Fourteen thresholds and fifteen ranges of three lines, no more.
  EXPECT_EQ(dctest::count_of(log, "\trc_buf_thresh["), 14);
  EXPECT_EQ(dctest::count_of(log, "\trc_range_parameters["), 45);
  EXPECT_EQ(o.slice_width, 960u);

  // The comparison is exact: six control registers, then PPS 0 to 22, 29 writes in all, each
  // register once. A second write to one register or a changed order fails. The top control and
  // the forward configuration are absent, because enabling is a separate call.
  std::vector<u32> want = {reg(r::DSC_DSC_DEBUG_CONTROL), reg(r::DSC_DSCCIF_CONFIG0), reg(r::DSC_DSCCIF_CONFIG1),
                           reg(r::DSC_DSCC_CONFIG0),      reg(r::DSC_DSCC_CONFIG1),  reg(r::DSC_DSCC_INTERRUPT_CONTROL_STATUS)};
  for (u32 i = 0; i <= 22; ++i) want.push_back(reg(r::DSC_DSCC_PPS_CONFIG0 + i));
  EXPECT_EQ(write_order(), want);

  const dsc_reg_values& v = dsc20.reg_vals;
  const drm_dsc_config& p = v.pps;
  const u32 cif0 = rd(r::DSC_DSCCIF_CONFIG0);
  EXPECT_EQ(field(cif0, r::DSCCIF_CONFIG0__INPUT_PIXEL_FORMAT__SHIFT, r::DSCCIF_CONFIG0__INPUT_PIXEL_FORMAT_MASK), 0u);
  EXPECT_EQ(field(cif0, r::DSCCIF_CONFIG0__DSCCIF_BITS_PER_COMPONENT__SHIFT,
                  r::DSCCIF_CONFIG0__DSCCIF_BITS_PER_COMPONENT_MASK),
            8u);
  EXPECT_EQ(rd(r::DSC_DSCCIF_CONFIG1), 3840u | 2160u << 16);
  const u32 c0 = rd(r::DSC_DSCC_CONFIG0);
  // The slice count per line is stored less one, so four slices appear as 3 at bit 4. With the ICH
  // reset in the low four bits and the alternate encoding at bit 8 the word is 0x13F.
  EXPECT_EQ(c0, 0xFu | 3u << 4 | 1u << 8 | 0u << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_CONFIG1), v.rc_buffer_model_size);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG0), 2u | 9u << 8 | 8u << 12);
  const u32 pps1 = rd(r::DSC_DSCC_PPS_CONFIG1);
  EXPECT_EQ(pps1, 128u | 1u << 11 | 1u << 12 | 960u << 16);  // convert RGB, block prediction
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG2), 3840u | 2160u << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG3), 960u | 2160u << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG4), 512u);
  // Widening to u32 before the shift keeps the arithmetic unsigned; a narrower field would be
  // promoted to int, where a large value could reach the sign bit.
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG5), p.initial_scale_value | u32(p.scale_increment_interval) << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG6),
            p.scale_decrement_interval | u32(p.first_line_bpg_offset) << 16 | u32(p.second_line_bpg_offset) << 24);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG7), p.nfl_bpg_offset | u32(p.slice_bpg_offset) << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG8), p.nsl_bpg_offset | u32(p.second_line_offset_adj) << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG9), p.initial_offset | u32(p.final_offset) << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG10), 3u | 12u << 8 | 8192u << 16);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG11),
            6u | u32(p.rc_quant_incr_limit0) << 8 | u32(p.rc_quant_incr_limit1) << 16 | 3u << 24 | 3u << 28);
  // Four thresholds per register, lowest byte first. Threshold 13 lands in register 12 + 13 / 4 =
  // 15, byte 1, so PPS 15 holds the last two thresholds in its low half and range 0 in its high
  // half.
  for (int i = 0; i < 14; ++i) {
    const u32 word = rd(r::DSC_DSCC_PPS_CONFIG12 + i / 4);
    EXPECT_EQ((word >> (8 * (i % 4))) & 0xFF, p.rc_buf_thresh[i]) << "threshold " << i;
  }
  EXPECT_EQ((rd(r::DSC_DSCC_PPS_CONFIG12) & 0xFF), 14u);
  // Range k: 0 in the high half of configuration 15, then two per register.
  for (int k = 0; k < 15; ++k) {
    const drm_dsc_rc_range_parameters& q = p.rc_range_params[k];
    // k = 0 gives 15, k = 1 and 2 give 16, and k = 14 gives 22, the last register. Even ranges
    // take the high half and odd ones the low half.
    const u32 word = rd(r::DSC_DSCC_PPS_CONFIG15 + static_cast<u32>((k + 1) / 2));
    const u32 half = (k % 2 == 0) ? word >> 16 : word & 0xFFFF;
    // Five, five and six bits fill the half exactly. The offset must therefore be held in reg_vals
    // as a six-bit pattern: wider sign bits would spill past bit 15 and break the equality.
    EXPECT_EQ(half, q.range_min_qp | u32(q.range_max_qp) << 5 | u32(q.range_bpg_offset) << 10) << "range " << k;
  }
  // Guards against an empty table, which would match cleared registers in the loop above.
  EXPECT_NE(p.rc_range_params[14].range_max_qp, 0);

  dcn_dsc_state s{};
  machine.run_program([&] { dsc->funcs->dsc_read_state(dsc, &s); });
  EXPECT_EQ(s.dsc_clock_en, 0u);  // set_config does not start the encoder
  EXPECT_EQ(s.dsc_slice_width, 960u);
  EXPECT_EQ(s.dsc_bits_per_pixel, 128u);
  EXPECT_EQ(s.dsc_slice_height, 2160u);
  EXPECT_EQ(s.dsc_pic_width, 3840u);
  EXPECT_EQ(s.dsc_pic_height, 2160u);
  EXPECT_EQ(s.dsc_slice_bpg_offset, p.slice_bpg_offset);
  EXPECT_EQ(s.dsc_chunk_size, 960u);
}

TEST_F(Dsc2, set_config_writes_native_rate_and_flags) {
  struct Case {
    const char* name;
    dc_pixel_encoding enc;
    bool simple;
    u32 bpp, flags, format;
  } cases[] = {
      {"native 420", PIXEL_ENCODING_YCBCR420, false, 256, 1u << 14, 4},
      {"native 422", PIXEL_ENCODING_YCBCR422, false, 256, 1u << 13, 3},
      {"simple 422", PIXEL_ENCODING_YCBCR422, true, 128, 1u << 10, 2},
      {"444", PIXEL_ENCODING_YCBCR444, false, 128, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsc_config cfg = uhd_rgb();
    cfg.pixel_encoding = c.enc;
    cfg.dc_dsc_cfg.ycbcr422_simple = c.simple;
    // With block prediction off and no RGB conversion in these formats, the low half of PPS 1
    // holds just the rate and the format's flag, for example 256 | 1 << 14 = 0x4100 for native
    // 4:2:0.
    cfg.dc_dsc_cfg.block_pred_enable = false;
    dsc_optc_config o{};
    machine.run_program([&] { dsc->funcs->dsc_set_config(dsc, &cfg, &o); });
    const u32 pps1 = rd(r::DSC_DSCC_PPS_CONFIG1);
    EXPECT_EQ(pps1 & 0xFFFF, c.bpp | c.flags);
    EXPECT_EQ(field(rd(r::DSC_DSCCIF_CONFIG0), r::DSCCIF_CONFIG0__INPUT_PIXEL_FORMAT__SHIFT,
                    r::DSCCIF_CONFIG0__INPUT_PIXEL_FORMAT_MASK),
              c.format);
  }
}

TEST_F(Dsc2, set_config_of_a_refused_set_programs_the_last_one) {
  dsc_config good = uhd_rgb();
  dsc_optc_config o{};
  machine.run_program([&] { dsc->funcs->dsc_set_config(dsc, &good, &o); });
  dsc_config bad = uhd_rgb();
  // Two slices would make the slice width 1920, so the 960 found below can only come from the
  // first set. The rate of 2000 is above 1023 and causes the refusal.
  bad.dc_dsc_cfg.num_slices_h = 2;
  bad.dc_dsc_cfg.bits_per_pixel = 2000;
  // Drops the writes of the first call, so the count below covers the second one alone.
  cgs.writes.clear();
  const std::string log = on_board([&] { dsc->funcs->dsc_set_config(dsc, &bad, &o); });
  EXPECT_NE(log.find("dsc_prepare_config: Invalid parameters\n"), std::string::npos);
  // The full sequence is still written, six control registers and 23 PPS registers, from the
  // reg_vals that the refused preparation left as they were.
  EXPECT_EQ(write_order().size(), 29u);
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG3) & 0xFFFF, 960u);
  // The rate field is ten bits wide. A truncated 2000 would show as 976 here, so 128 is clearly
  // the earlier rate.
  EXPECT_EQ(rd(r::DSC_DSCC_PPS_CONFIG1) & 0x3FF, 128u);
}

TEST_F(Dsc2, packed_pps_matches_the_registers_and_leaves_the_block_alone) {
  dsc_config cfg = uhd_rgb();
  u8 pps[128];
  memset(pps, 0xEE, sizeof(pps));
  bool ok = false;
  const std::string log = on_board([&] { ok = dsc->funcs->dsc_get_packed_pps(dsc, &cfg, pps); });
  EXPECT_TRUE(ok);
  EXPECT_NE(log.find("Getting packed DSC PPS for DSC Config:\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DSC Picture Parameter Set (PPS):\n"), std::string::npos);
  EXPECT_NE(log.find("\tslice_width 960\n"), std::string::npos);
  // Packing works on values of its own, so asking for the parameter set does not disturb what
  // validate or set_config stored in the encoder.
  EXPECT_EQ(dsc20.reg_vals.num_slices_h, 0u);
  EXPECT_EQ(write_order().size(), 0u);
  EXPECT_EQ(pps[0], 0x12);                               // version 1.2
  EXPECT_EQ(pps[3], 8 << 4 | 9);                         // 8 bits per component, line buffer 9
  // The ten-bit rate is split: its top two bits are the low bits of byte 4 and the rest is byte 5.
  EXPECT_EQ((pps[4] & 0x03) << 8 | pps[5], 128);         // bits per pixel
  // Sixteen-bit values are packed high byte first, so 2160 = 0x0870 becomes 0x08, 0x70.
  EXPECT_EQ(pps[6] << 8 | pps[7], 2160);                 // picture height
  EXPECT_EQ(pps[8] << 8 | pps[9], 3840);
  EXPECT_EQ(pps[10] << 8 | pps[11], 2160);               // slice height
  EXPECT_EQ(pps[12] << 8 | pps[13], 960);
  // The fourteen thresholds take one byte each, from byte 44 to byte 57.
  EXPECT_EQ(pps[44], 14);                                // the first threshold, in 64-bit units
  EXPECT_EQ(pps[57], 126);

  cfg.dc_dsc_cfg.num_slices_v = 7;
  machine.run_program([&] { ok = dsc->funcs->dsc_get_packed_pps(dsc, &cfg, pps); });
  EXPECT_FALSE(ok);
}

TEST_F(Dsc2, config_log_prints_fractional_rates) {
  dsc_config cfg = uhd_rgb();
  // 200 / 16 = 12.5, a rate that shows whether the log keeps the fraction; 128 would print only
  // zeros after the point.
  cfg.dc_dsc_cfg.bits_per_pixel = 200;
  cfg.color_depth = COLOR_DEPTH_101010;
  u8 pps[128];
  const std::string log = on_board([&] { (void)dsc->funcs->dsc_get_packed_pps(dsc, &cfg, pps); });
  EXPECT_NE(log.find("\tnum_slices_h 4\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tnum_slices_v 1\n"), std::string::npos);
  EXPECT_NE(log.find("\tbits_per_pixel 200 (12.5000)\n"), std::string::npos);
  // The request is logged with the raw enumerator, 3, whereas the prepared set shows the 10 bits
  // derived from it.
  EXPECT_NE(log.find("\tcolor_depth 3\n"), std::string::npos);
  EXPECT_NE(log.find("\tbits_per_component 10\n"), std::string::npos);
  EXPECT_NE(log.find("\trc_buf_thresh[13] "), std::string::npos);
  EXPECT_EQ(dctest::count_of(log, "\tbits_per_pixel 200 (12.5000)\n"), 2);  // the request and the set
}

TEST_F(Dsc2, enable_and_disable_follow_the_forward_path) {
  struct Case {
    const char* name;
    bool clock_on, forward_on;
    // The pipe already in the forward configuration before the call. With the clock on, enabling
    // reports an error when it differs from the requested pipe, whether or not forwarding is on;
    // with the clock off a difference does not matter. Disabling reports an error unless both
    // clock and forwarding are on.
    u32 source;
    bool enable;
    int pipe;
    const char* error;  // nullptr: none
  } cases[] = {
      {"enable an idle block", false, false, 0, true, 2, nullptr},
      {"enable again on its pipe", true, true, 2, true, 2, nullptr},
      {"enable from another pipe", true, true, 1, true, 2, "ERROR: DSC 3 at opp pipe 1 already enabled!\n"},
      {"enable with the clock left on", true, false, 4, true, 2, "ERROR: DSC 3 at opp pipe 4 already enabled!\n"},
      {"disable a running block", true, true, 2, false, 0, nullptr},
      {"disable an idle block", false, false, 5, false, 0, "ERROR: DSC 3 at opp pipe 5 already disabled!\n"},
      {"disable with the path off", true, false, 2, false, 0, "ERROR: DSC 3 at opp pipe 2 already disabled!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row sets both registers itself, so what the previous row left behind has no influence.
    poke(reg(r::DSC_DSC_TOP_CONTROL), c.clock_on ? 1 : 0);
    poke(reg(r::DSC_DSCRM_DSC_FORWARD_CONFIG), (c.forward_on ? 1 : 0) | c.source << 8);
    const std::string log = on_board([&] {
      if (c.enable)
        dsc->funcs->dsc_enable(dsc, c.pipe);
      else
        dsc->funcs->dsc_disable(dsc);
    });
    if (c.enable) {
      EXPECT_NE(log.find("enable DSC 3 at opp pipe 2\n"), std::string::npos) << log;
      // The error is only logged: the block ends up clocked and forwarding to pipe 2 in every
      // enable row, including those that started on another pipe.
      EXPECT_EQ(rd(r::DSC_DSC_TOP_CONTROL), 1u);
      EXPECT_EQ(rd(r::DSC_DSCRM_DSC_FORWARD_CONFIG), 1u | 2u << 8);
    } else {
      EXPECT_NE(log.find("disable DSC 3\n"), std::string::npos) << log;
      EXPECT_EQ(rd(r::DSC_DSC_TOP_CONTROL), 0u);
      // Only the enable bit is cleared and the source pipe stays in place: a block running on pipe
      // 2 goes from 0x201 to 0x200. The rows that log an error end the same way.
      EXPECT_EQ(rd(r::DSC_DSCRM_DSC_FORWARD_CONFIG), c.source << 8);
    }
    if (c.error)
      EXPECT_NE(log.find(c.error), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  }
}

TEST_F(Dsc2, disable_turns_the_path_off_before_the_clock) {
  poke(reg(r::DSC_DSC_TOP_CONTROL), 1);
  poke(reg(r::DSC_DSCRM_DSC_FORWARD_CONFIG), 1 | 2 << 8);
  machine.run_program([&] { dsc->funcs->dsc_disable(dsc); });
  // The path closes while the clock still runs, and enabling below does the reverse, clock first.
  // In both directions the path is open only while the block is clocked. The two pokes above do
  // not count as recorded writes.
  EXPECT_EQ(write_order(), (std::vector<u32>{reg(r::DSC_DSCRM_DSC_FORWARD_CONFIG), reg(r::DSC_DSC_TOP_CONTROL)}));
  // Without this the writes of the disable call would stand in front of those of the enable call.
  cgs.writes.clear();
  machine.run_program([&] { dsc->funcs->dsc_enable(dsc, 1); });
  EXPECT_EQ(write_order(), (std::vector<u32>{reg(r::DSC_DSC_TOP_CONTROL), reg(r::DSC_DSCRM_DSC_FORWARD_CONFIG)}));
}

}  // namespace dsc2
