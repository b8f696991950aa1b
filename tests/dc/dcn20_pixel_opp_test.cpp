// The output pixel processor: formatter truncation, dithering, clamping
// and encoding, dynamic expansion, the stereo output buffer and the DCN
// 2.0 pattern generator.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"
#include "tests/dc/dcn20_pixel_fixture.h"

namespace pixopp {

using namespace orv::regs::dcn20;
using pixtest::kSeg;

// One output processor, instance 2, on the fake registers. The instance number appears in the
// register table, in the constructor and in both offset helpers, and must be the same in all of
// them, or the checks would look at registers the block does not write.
class PixOpp : public pixtest::PixTest {
 protected:
  orv::dcn_opp_registers regs{};
  orv::dcn10_opp opp{};
  void SetUp() override {
    PixTest::SetUp();
    orv::dcn20_opp_regs_init(&regs, kSeg, 2);
    orv::dcn20_opp_construct(&opp, &ctx, 2, &regs, &orv::dcn20_opp_fields);
  }
  orv::output_pixel_processor* base() { return &opp.base; }
  orv::u32 at(orv::u32 r) { return reg(kSeg + opp_reg(2, r)); }
  // Gives the offset, for presetting a register or searching the write log; at() gives the value
  // stored there.
  orv::u32 abs(orv::u32 r) { return kSeg + opp_reg(2, r); }
};

TEST_F(PixOpp, rgb_desktop_formatter_truncates_clamps_full_range_and_encodes_rgb) {
  orv::bit_depth_reduction_params bd{};
  bd.flags.TRUNCATE_ENABLED = 1;
  bd.flags.TRUNCATE_DEPTH = 1;
  bd.flags.TRUNCATE_MODE = 1;
  orv::clamping_and_pixel_encoding_params cl{.pixel_encoding = orv::PIXEL_ENCODING_RGB,
                                             .clamping_level = orv::CLAMPING_FULL_RANGE,
                                             .c_depth = orv::COLOR_DEPTH_888};
  // With the encoding field starting at 2, the 0 expected afterwards shows that RGB is really
  // written and not just left at its default.
  fake.regs[abs(mmFMT_CONTROL)] = 2u << FMT_PIXEL_ENCODING__SHIFT;  // left in 4:2:0
  run([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
  const orv::u32 bdc = at(mmFMT_BIT_DEPTH_CONTROL);
  EXPECT_EQ(PIX_FIELD(bdc, FMT_TRUNCATE_EN), 1u);
  EXPECT_EQ(PIX_FIELD(bdc, FMT_TRUNCATE_DEPTH), 1u);
  EXPECT_EQ(PIX_FIELD(bdc, FMT_TRUNCATE_MODE), 1u);
  EXPECT_EQ(PIX_FIELD(bdc, FMT_SPATIAL_DITHER_EN), 0u);
  EXPECT_EQ(PIX_FIELD(at(mmFMT_CLAMP_CNTL), FMT_CLAMP_DATA_EN), 1u);
  EXPECT_EQ(PIX_FIELD(at(mmFMT_CLAMP_CNTL), FMT_CLAMP_COLOR_FORMAT), 0u);
  EXPECT_EQ(PIX_FIELD(at(mmFMT_CONTROL), FMT_PIXEL_ENCODING), 0u);
  // Only 4:2:0 touches its memory power.
  EXPECT_TRUE(writes_to(abs(mmFMT_MAP420_MEMORY_CONTROL)).empty());
}

// Register values carry over from one case to the next, which the last case relies on: the 12-bit
// range leaves clamping enabled with format 3, and the zeros expected next show that both fields
// are cleared first.
TEST_F(PixOpp, clamping_levels_and_encodings) {
  struct Case {
    orv::dc_clamping_level level;
    orv::u32 encoding;
    orv::u32 clamp_en, clamp_fmt, fmt_encoding;
  };
  const Case cases[] = {
      {orv::CLAMPING_LIMITED_RANGE_8BPC, orv::PIXEL_ENCODING_YCBCR444, 1, 1, 0},
      {orv::CLAMPING_LIMITED_RANGE_10BPC, orv::PIXEL_ENCODING_YCBCR422, 1, 2, 1},
      {orv::CLAMPING_LIMITED_RANGE_12BPC, orv::PIXEL_ENCODING_YCBCR420, 1, 3, 2},
      {orv::CLAMPING_LIMITED_RANGE_PROGRAMMABLE, orv::PIXEL_ENCODING_UNDEFINED, 0, 0, 3},
  };
  for (const Case& c : cases) {
    // Known encodings replace this 3 with 0, 1 or 2, so finding 3 after the call means the field
    // was not touched.
    fake.regs[abs(mmFMT_CONTROL)] = 3u << FMT_PIXEL_ENCODING__SHIFT;  // undefined leaves it
    // The nonzero start makes the 4:2:0 case visible: it clears the memory control, and the other
    // encodings must leave the 3 in place.
    fake.regs[abs(mmFMT_MAP420_MEMORY_CONTROL)] = 3;
    orv::bit_depth_reduction_params bd{};
    orv::clamping_and_pixel_encoding_params cl{.pixel_encoding = c.encoding, .clamping_level = c.level, .c_depth = 2};
    // No warning for the subsampling fields this generation lacks.
    std::string board = on_board([&] { base()->funcs->opp_program_fmt(base(), &bd, &cl); });
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
    EXPECT_EQ(PIX_FIELD(at(mmFMT_CLAMP_CNTL), FMT_CLAMP_DATA_EN), c.clamp_en) << c.level;
    EXPECT_EQ(PIX_FIELD(at(mmFMT_CLAMP_CNTL), FMT_CLAMP_COLOR_FORMAT), c.clamp_fmt) << c.level;
    EXPECT_EQ(PIX_FIELD(at(mmFMT_CONTROL), FMT_PIXEL_ENCODING), c.fmt_encoding) << c.level;
    EXPECT_EQ(at(mmFMT_MAP420_MEMORY_CONTROL), c.encoding == orv::PIXEL_ENCODING_YCBCR420 ? 0u : 3u);
  }
}

// The frame counter depends on both the random flag and the depth: depths 0 and 1 use a maximum of
// 15 with bit swap 2, depth 2 uses 3 with 1, and without frame randomisation both stay 0. Depth 3
// is not supported together with it, so dithering stays off although the flag asks for it.
TEST_F(PixOpp, spatial_dither_frame_counter_and_seeds) {
  struct Case {
    orv::u32 frame_random, depth;
    bool dither_on;
    orv::u32 counter_max, bit_swap;
  };
  const Case cases[] = {{1, 0, true, 15, 2}, {1, 1, true, 15, 2}, {1, 2, true, 3, 1},
                        {1, 3, false, 0, 0}, {0, 2, true, 0, 0}};
  for (const Case& c : cases) {
    // Cleared so that a zero counter or a disabled dither comes from this case and not from the
    // one before.
    fake.regs.clear();
    fake.writes.clear();
    orv::bit_depth_reduction_params bd{};
    bd.flags.SPATIAL_DITHER_ENABLED = 1;
    bd.flags.SPATIAL_DITHER_DEPTH = c.depth;
    bd.flags.SPATIAL_DITHER_MODE = 2;
    bd.flags.FRAME_RANDOM = c.frame_random;
    bd.flags.RGB_RANDOM = 1;
    bd.flags.HIGHPASS_RANDOM = 1;
    bd.r_seed_value = 0x11;
    bd.g_seed_value = 0x22;
    bd.b_seed_value = 0x33;
    run([&] { base()->funcs->opp_program_bit_depth_reduction(base(), &bd); });
    const orv::u32 bdc = at(mmFMT_BIT_DEPTH_CONTROL);
    EXPECT_EQ(PIX_FIELD(bdc, FMT_SPATIAL_DITHER_EN), c.dither_on ? 1u : 0u) << c.depth;
    // The log is consulted because a stored 0 could not tell a seed that was not written from one
    // written as 0.
    EXPECT_EQ(writes_to(abs(mmFMT_DITHER_RAND_R_SEED)).size(), c.dither_on ? 1u : 0u);
    EXPECT_EQ(PIX_FIELD(at(mmFMT_CONTROL), FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX), c.counter_max);
    EXPECT_EQ(PIX_FIELD(at(mmFMT_CONTROL), FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP), c.bit_swap);
    if (c.dither_on) {
      EXPECT_EQ(PIX_FIELD(bdc, FMT_SPATIAL_DITHER_DEPTH), c.depth);
      EXPECT_EQ(PIX_FIELD(bdc, FMT_SPATIAL_DITHER_MODE), 2u);
      EXPECT_EQ(PIX_FIELD(bdc, FMT_FRAME_RANDOM_ENABLE), c.frame_random);
      EXPECT_EQ(PIX_FIELD(bdc, FMT_RGB_RANDOM_ENABLE), 1u);
      EXPECT_EQ(PIX_FIELD(bdc, FMT_HIGHPASS_RANDOM_ENABLE), 1u);
      EXPECT_EQ(at(mmFMT_DITHER_RAND_R_SEED), 0x11u);
      EXPECT_EQ(at(mmFMT_DITHER_RAND_G_SEED), 0x22u);
      EXPECT_EQ(at(mmFMT_DITHER_RAND_B_SEED), 0x33u);
    }
  }
}

// Expansion needs both a suitable signal and a suitable depth. At 8 bits the mode is 1, at 10 and
// 12 bits it is 0 with the enable bit set, and at 6 bits even DisplayPort gets none. Embedded
// DisplayPort is treated like DVI here, not like DisplayPort.
TEST_F(PixOpp, dynamic_expansion_only_for_hdmi_dp_and_virtual) {
  struct Case {
    orv::u32 signal, depth, en, mode;
  };
  const Case cases[] = {
      {orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::COLOR_DEPTH_888, 1, 1},
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::COLOR_DEPTH_101010, 1, 0},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, orv::COLOR_DEPTH_121212, 1, 0},
      {orv::SIGNAL_TYPE_VIRTUAL, orv::COLOR_DEPTH_888, 1, 1},
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::COLOR_DEPTH_666, 0, 0},
      {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, orv::COLOR_DEPTH_888, 0, 0},
      {orv::SIGNAL_TYPE_EDP, orv::COLOR_DEPTH_888, 0, 0},
  };
  for (const Case& c : cases) {
    // Both fields start set, so the cases expecting 0 prove that the old setting is cleared rather
    // than merely not enabled.
    fake.regs[abs(mmFMT_DYNAMIC_EXP_CNTL)] = FMT_DYNAMIC_EXP_EN_MASK | FMT_DYNAMIC_EXP_MODE_MASK;
    run([&] { base()->funcs->opp_set_dyn_expansion(base(), orv::COLOR_SPACE_SRGB, c.depth, c.signal); });
    EXPECT_EQ(PIX_FIELD(at(mmFMT_DYNAMIC_EXP_CNTL), FMT_DYNAMIC_EXP_EN), c.en) << c.signal << "/" << c.depth;
    EXPECT_EQ(PIX_FIELD(at(mmFMT_DYNAMIC_EXP_CNTL), FMT_DYNAMIC_EXP_MODE), c.mode) << c.signal << "/" << c.depth;
  }
  // The setting on the block outranks the signal: HDMI at 8 bits gave enable 1 and mode 1 in the
  // first case, and now gives 0.
  opp.base.dyn_expansion = orv::DYN_EXPANSION_DISABLE;
  run([&] { base()->funcs->opp_set_dyn_expansion(base(), orv::COLOR_SPACE_SRGB, orv::COLOR_DEPTH_888,
                                                 orv::SIGNAL_TYPE_HDMI_TYPE_A); });
  EXPECT_EQ(at(mmFMT_DYNAMIC_EXP_CNTL), 0u);
}

TEST_F(PixOpp, stereo_sizes_the_output_buffer_and_the_gap_of_its_3d_format) {
  orv::dc_crtc_timing t{};
  t.h_addressable = 1920;
  t.h_border_right = 8;
  t.v_total = 1125;
  t.v_addressable = 1080;
  t.timing_3d_format = orv::TIMING_3D_FORMAT_SIDE_BY_SIDE;
  run([&] { base()->funcs->opp_program_stereo(base(), true, &t); });
  EXPECT_EQ(PIX_FIELD(at(mmOPPBUF_CONTROL), OPPBUF_ACTIVE_WIDTH), 1904u);
  // The gap is the vertical blanking, 1125 - 1080 = 45 lines. Side by side puts it in the first
  // space field, frame alternate in the second.
  EXPECT_EQ(PIX_FIELD(at(mmOPPBUF_3D_PARAMETERS_0), OPPBUF_3D_VACT_SPACE1_SIZE), 45u);
  EXPECT_EQ(PIX_FIELD(at(mmOPPBUF_3D_PARAMETERS_0), OPPBUF_3D_VACT_SPACE2_SIZE), 0u);
  t.timing_3d_format = orv::TIMING_3D_FORMAT_FRAME_ALTERNATE;
  // Without this the 45 from the side-by-side run would still be stored, and the zero expected in
  // the first field could not be attributed to the frame-alternate call.
  fake.regs.clear();
  run([&] { base()->funcs->opp_program_stereo(base(), true, &t); });
  EXPECT_EQ(PIX_FIELD(at(mmOPPBUF_3D_PARAMETERS_0), OPPBUF_3D_VACT_SPACE2_SIZE), 45u);
  EXPECT_EQ(PIX_FIELD(at(mmOPPBUF_3D_PARAMETERS_0), OPPBUF_3D_VACT_SPACE1_SIZE), 0u);
  // Disabling clears the sizes.
  run([&] { base()->funcs->opp_program_stereo(base(), false, &t); });
  EXPECT_EQ(at(mmOPPBUF_CONTROL), 0u);
  EXPECT_EQ(at(mmOPPBUF_3D_PARAMETERS_0), 0u);
}

// Ten-bit components are moved to the top of a 16-bit half and the half is repeated: 0x3FF << 6 is
// 0xFFC0, giving 0xFFC0FFC0, and 1 << 6 is 0x40, giving 0x00400040.
TEST_F(PixOpp, blank_colour_fills_both_halves_left_aligned) {
  orv::tg_color c{.color_r_cr = 0x3FF, .color_g_y = 0x200, .color_b_cb = 0x001};
  run([&] { base()->funcs->opp_dpg_set_blank_color(base(), &c); });
  EXPECT_EQ(at(mmDPG_COLOUR_R_CR), 0xFFC0FFC0u);
  EXPECT_EQ(at(mmDPG_COLOUR_G_Y), 0x80008000u);
  EXPECT_EQ(at(mmDPG_COLOUR_B_CB), 0x00400040u);
  ASSERT_EQ(fake.writes.size(), 3u);
  // The write order is part of the check: blue first, red last.
  EXPECT_EQ(fake.writes[0].first, abs(mmDPG_COLOUR_B_CB));
  EXPECT_EQ(fake.writes[2].first, abs(mmDPG_COLOUR_R_CR));
  fake.writes.clear();
  // A null colour is reported by one warning and leaves the registers as they were.
  std::string board = on_board([&] { base()->funcs->opp_dpg_set_blank_color(base(), nullptr); });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
}

TEST_F(PixOpp, pattern_generator_programs_each_pattern) {
  struct Case {
    const char* name;
    orv::u32 pattern, depth;
    // Expected fields of the control register, then the whole ramp register and the whole red
    // colour register.
    orv::u32 ctl_en, mode, range, bit_depth, vres, hres, ramp, r_colour;
  };
  // Bars put the component in the upper half, left aligned: 0xFF << 8 is 0xFF00 for 8 bits and
  // 0x3F << 10 is 0xFC00 for 6, with the lower half 0. For the 8-bit and 6-bit ramps the
  // horizontal size and the increment add up to 16, as 8 + 8 and 6 + 10. The 10-bit ramp has mode
  // 6 and fills two increments; 12 bits has no ramp settings and leaves them 0. Video mode
  // switches the generator off.
  const Case cases[] = {
      {"squares_cea", orv::DPG_PATTERN_COLORSQUARES_CEA, orv::COLOR_DEPTH_888, 1, 2, 1, 1, 6, 6, 0, 0},
      {"vertical_bars_8", orv::DPG_PATTERN_VERTICALBARS, orv::COLOR_DEPTH_888, 1, 3, 0, 1, 0, 0, 0, 0xFF000000},
      {"horizontal_bars_6", orv::DPG_PATTERN_HORIZONTALBARS, orv::COLOR_DEPTH_666, 1, 4, 0, 0, 0, 0, 0, 0xFC000000},
      {"ramp_10", orv::DPG_PATTERN_COLORRAMP, orv::COLOR_DEPTH_101010, 1, 6, 0, 2, 5, 8,
       0x6000u | (6u << DPG_INC0__SHIFT) | (8u << DPG_INC1__SHIFT), 0},
      {"ramp_8", orv::DPG_PATTERN_COLORRAMP, orv::COLOR_DEPTH_888, 1, 5, 0, 1, 6, 8, 8u << DPG_INC0__SHIFT, 0},
      {"ramp_6", orv::DPG_PATTERN_COLORRAMP, orv::COLOR_DEPTH_666, 1, 5, 0, 0, 6, 6, 10u << DPG_INC0__SHIFT, 0},
      {"ramp_12_no_ramp", orv::DPG_PATTERN_COLORRAMP, orv::COLOR_DEPTH_121212, 1, 5, 0, 3, 0, 0, 0, 0},
      {"video_mode_off", orv::DPG_PATTERN_VIDEOMODE, orv::COLOR_DEPTH_888, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    fake.regs.clear();
    fake.regs[abs(mmDPG_RAMP_CONTROL)] = 0;
    run([&] { base()->funcs->opp_set_disp_pattern_generator(base(), c.pattern, 2, c.depth, nullptr, 1920, 1080, 16); });
    const orv::u32 ctl = at(mmDPG_CONTROL);
    EXPECT_EQ(PIX_FIELD(ctl, DPG_EN), c.ctl_en) << c.name;
    EXPECT_EQ(PIX_FIELD(ctl, DPG_MODE), c.mode) << c.name;
    EXPECT_EQ(PIX_FIELD(ctl, DPG_DYNAMIC_RANGE), c.range) << c.name;
    EXPECT_EQ(PIX_FIELD(ctl, DPG_BIT_DEPTH), c.bit_depth) << c.name;
    EXPECT_EQ(PIX_FIELD(ctl, DPG_VRES), c.vres) << c.name;
    EXPECT_EQ(PIX_FIELD(ctl, DPG_HRES), c.hres) << c.name;
    EXPECT_EQ(at(mmDPG_RAMP_CONTROL), c.ramp) << c.name;
    EXPECT_EQ(at(mmDPG_COLOUR_R_CR), c.r_colour) << c.name;
    // Width sits in the low half and height in the high half. Size and offset are expected in all
    // cases, even with the generator off in video mode.
    EXPECT_EQ(at(mmDPG_DIMENSIONS), 1920u | (1080u << 16)) << c.name;
    EXPECT_EQ(at(mmDPG_OFFSET_SEGMENT), 16u) << c.name;
  }
}

TEST_F(PixOpp, solid_colour_blank_and_its_status) {
  orv::tg_color black{.color_r_cr = 0, .color_g_y = 0x40, .color_b_cb = 0};
  run([&] { base()->funcs->opp_set_disp_pattern_generator(base(), orv::DPG_PATTERN_SOLID_COLOR, 0,
                                                          orv::COLOR_DEPTH_888, &black, 640, 480, 0); });
  EXPECT_EQ(PIX_FIELD(at(mmDPG_CONTROL), DPG_EN), 1u);
  // A solid colour shares mode 4 with the horizontal bars; what differs is the colour, here the
  // same value in both halves: 0x40 << 6 is 0x1000.
  EXPECT_EQ(PIX_FIELD(at(mmDPG_CONTROL), DPG_MODE), 4u);
  EXPECT_EQ(at(mmDPG_COLOUR_G_Y), 0x10001000u);
  EXPECT_EQ(at(mmDPG_DIMENSIONS), 640u | (480u << 16));
  bool blanked = false;
  run([&] { blanked = base()->funcs->dpg_is_blanked(base()); });
  EXPECT_TRUE(blanked);
  // The generator is still enabled with the same mode, but a pending double-buffer update means
  // the blank pattern has not taken effect yet, so the answer turns to false.
  fake.regs[abs(mmDPG_STATUS)] = DPG_DOUBLE_BUFFER_PENDING_MASK;
  run([&] { blanked = base()->funcs->dpg_is_blanked(base()); });
  EXPECT_FALSE(blanked);
}

}  // namespace pixopp
