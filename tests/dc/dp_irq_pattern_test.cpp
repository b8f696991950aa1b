// Test patterns of a DP link (PHY patterns with the receiver's qualification
// pattern, CRTC patterns through the timing generator or the pattern
// generator across an ODM chain, video mode back) and the eDP AUX
// backlight in DPCD.
#include <gtest/gtest.h>

#include "tests/dc/dp_irq_rig.h"

namespace dpirqpattern {

using namespace orv;
using dpirq::g_log;

// Calls the test-pattern entry point and the AUX backlight functions against a fake receiver and
// checks what reaches the hardware. Pattern tests place a stream on a pipe, request a pattern
// through set() and compare the shared call log, order included, with the expected steps. DPCD
// writes are checked through the receiver's trace, which the backlight tests use together with the
// returned values. Log and trace keep growing, so a loop over cases clears what it compares.
class DpIrqPattern : public dpirq::DpIrqRig {
 protected:
  // Passes no custom pattern, which is why the PHY cases log size0.
  bool set(dp_test_pattern p, dp_test_pattern_color_space cs = DP_TEST_PATTERN_COLOR_SPACE_RGB,
           const link_training_settings* lt = nullptr) {
    bool r = false;
    run([&] { r = dc_link_dp_set_test_pattern(&link, p, cs, lt, nullptr, 0); });
    return r;
  }
};

TEST_F(DpIrqPattern, no_pipe_on_the_link_sets_nothing) {
  pipe(0).stream = &other_stream;
  EXPECT_FALSE(set(DP_TEST_PATTERN_COLOR_SQUARES));
  EXPECT_TRUE(g_log.empty());
}

// The revision decides how the receiver learns of the pattern. From 0x12 on, one byte per lane
// goes to 0x10B; 0x10, 0x11 and a revision of 0 use 0x102; 0x05 and 0x0F get neither. The call
// still returns true and the encoder still sends the pattern.
TEST_F(DpIrqPattern, phy_pattern_reaches_the_receiver_by_its_revision) {
  struct Case {
    u8 rev;
    bool qual, tps;  // written to 0x10B, or into bits 2-3 of 0x102
  } cases[] = {{0x00, false, true}, {0x05, false, false}, {0x0F, false, false}, {0x10, false, true},
               {0x11, false, true}, {0x12, true, false},  {0x14, true, false}};
  stream_pipe(0);
  for (const Case& c : cases) {
    sink.trace.clear();
    g_log.clear();
    // Bits 2-3 start clear, so the expected value shows a read-modify-write: 0xF1 | (3 << 2) =
    // 0xFD, other bits kept.
    sink.dpcd[0x102] = 0xF1;
    link.dpcd_caps.dpcd_rev = c.rev;
    link.test_pattern_enabled = false;
    EXPECT_TRUE(set(DP_TEST_PATTERN_PRBS7)) << int(c.rev);
    EXPECT_EQ(g_log, (std::vector<std::string>{"senc.blank", "enc.pattern 3 size0"})) << int(c.rev);
    EXPECT_TRUE(link.test_pattern_enabled);
    using Writes = std::vector<std::vector<u8>>;
    const Writes qual = c.qual ? Writes{{3, 3, 3, 3}} : Writes{};
    const Writes tps = c.tps ? Writes{{0xFD}} : Writes{};
    EXPECT_EQ(writes_at(0x10B), qual) << int(c.rev);
    EXPECT_EQ(writes_at(0x102), tps) << int(c.rev);
  }
}

// These requests return false although the log shows the encoder at work, so false does not mean
// that nothing was programmed. Video mode takes this path because no pattern was enabled before
// it, and it skips the blanking.
TEST_F(DpIrqPattern, training_patterns_and_video_mode_tell_the_receiver_nothing) {
  stream_pipe(0);
  struct Case {
    dp_test_pattern p;
    std::vector<std::string> log;
    bool enabled;
  } cases[] = {
      {DP_TEST_PATTERN_TRAINING_PATTERN1, {"enc.lanes", "senc.blank", "enc.pattern 8 size0"}, true},
      {DP_TEST_PATTERN_TRAINING_PATTERN4, {"enc.lanes", "senc.blank", "enc.pattern 11 size0"}, true},
      {DP_TEST_PATTERN_VIDEO_MODE, {"enc.lanes", "enc.pattern 0 size0"}, false},
  };
  link_training_settings lt{};
  lt.lane_settings[0].VOLTAGE_SWING = VOLTAGE_SWING_LEVEL2;
  for (const Case& c : cases) {
    sink.trace.clear();
    g_log.clear();
    link.test_pattern_enabled = false;
    link.cur_lane_setting = {};
    EXPECT_FALSE(set(c.p, DP_TEST_PATTERN_COLOR_SPACE_UNDEFINED, &lt)) << c.p;
    EXPECT_EQ(g_log, c.log) << c.p;
    EXPECT_EQ(link.test_pattern_enabled, c.enabled) << c.p;
    EXPECT_TRUE(writes_at(0x10B).empty()) << c.p;
    EXPECT_EQ(link.cur_lane_setting.VOLTAGE_SWING, VOLTAGE_SWING_LEVEL2) << c.p << ": receiver lanes set";
  }
}

// With a pattern enabled beforehand, video mode undoes it: dithering, generator and encoder are
// restored first, and only then is the stream unblanked.
TEST_F(DpIrqPattern, video_mode_after_a_pattern_restores_the_stream) {
  stream_pipe(0);
  link.test_pattern_enabled = true;
  // Differs from the current settings of four lanes at HIGH2, so the logged 2x10 shows that the
  // unblank uses the verified capability.
  link.verified_link_cap = {LANE_COUNT_TWO, LINK_RATE_HIGH};
  EXPECT_TRUE(set(DP_TEST_PATTERN_VIDEO_MODE));
  EXPECT_EQ(g_log, (std::vector<std::string>{"opp10.bit_depth trunc0 dither1", "tg0.pattern 7 depth2", "enc.pattern 0 size0",
                                             "unblank 0 2x10"}));
  EXPECT_FALSE(link.test_pattern_enabled);
}

// Attributes, bit depth and pattern change between lock and unlock so that they take effect
// together. The waits for active, blank and active span a whole vertical blank before the
// double-buffer lock goes off.
TEST_F(DpIrqPattern, crtc_pattern_runs_under_the_generator_locks) {
  stream_pipe(0);
  // Bit 1 shows up as split1 in the stream attributes; the colour-space test does not set it and
  // expects split0.
  link.dpcd_caps.dprx_feature = 0x02;
  EXPECT_TRUE(set(DP_TEST_PATTERN_HORIZONTAL_BARS, DP_TEST_PATTERN_COLOR_SPACE_YCBCR709));
  EXPECT_EQ(g_log, (std::vector<std::string>{"tg0.db_on", "tg0.lock", "senc.attr cs6 enc1 vsc0 split1",
                                             "opp10.bit_depth trunc0 dither0", "tg0.pattern 5 depth2", "tg0.unlock",
                                             "tg0.wait_active", "tg0.wait_blank", "tg0.wait_active", "tg0.db_off"}));
  EXPECT_TRUE(link.test_pattern_enabled);
}

// CEA squares select the limited variant of a colour space, the other patterns the full one: RGB
// gives 3 or 1, YCbCr 601 gives 9 or 5, YCbCr 709 gives 10 or 6. The same choice drives bit 7 of
// VSC byte 17.
TEST_F(DpIrqPattern, crtc_pattern_colour_space_and_vsc_range_bit) {
  struct Case {
    dp_test_pattern p;
    dp_test_pattern_color_space cs;
    int want_cs;
    u8 byte17;
  } cases[] = {
      {DP_TEST_PATTERN_COLOR_SQUARES, DP_TEST_PATTERN_COLOR_SPACE_RGB, 1, 0x05},
      {DP_TEST_PATTERN_COLOR_SQUARES_CEA, DP_TEST_PATTERN_COLOR_SPACE_RGB, 3, 0x85},
      {DP_TEST_PATTERN_COLOR_SQUARES, DP_TEST_PATTERN_COLOR_SPACE_YCBCR601, 5, 0x05},
      {DP_TEST_PATTERN_COLOR_SQUARES_CEA, DP_TEST_PATTERN_COLOR_SPACE_YCBCR601, 9, 0x85},
      {DP_TEST_PATTERN_COLOR_RAMP, DP_TEST_PATTERN_COLOR_SPACE_YCBCR709, 6, 0x05},
      {DP_TEST_PATTERN_COLOR_SQUARES_CEA, DP_TEST_PATTERN_COLOR_SPACE_YCBCR709, 10, 0x85},
      {DP_TEST_PATTERN_VERTICAL_BARS, DP_TEST_PATTERN_COLOR_SPACE_UNDEFINED, 0, 0x05},
  };
  stream_pipe(0);
  stream.use_vsc_sdp_for_colorimetry = true;
  for (const Case& c : cases) {
    g_log.clear();
    // Bit 7 starts opposite to the wanted value, so each case has to change it while the low bits
    // survive.
    stream.vsc_infopacket.sb[17] = (c.byte17 & 0x80) ? 0x05 : 0x85;
    EXPECT_TRUE(set(c.p, c.cs)) << c.p << " " << c.cs;
    EXPECT_EQ(logged("senc.attr"), std::vector<std::string>{"senc.attr cs" + std::to_string(c.want_cs) +
                                                            " enc1 vsc1 split0"})
        << c.p << " " << c.cs;
    EXPECT_EQ(stream.vsc_infopacket.sb[17], c.byte17) << c.p << " " << c.cs;
    EXPECT_EQ(logged("info_frame"), std::vector<std::string>{"info_frame 0"});
  }
}

// Borders count toward the drawn area: (1920 + 4 + 4) / 2 = 964 wide per pipe and 1080 + 2 + 2 =
// 1084 high. The second pipe continues at offset 964, so the pattern runs on across the seam.
TEST_F(DpIrqPattern, pattern_generator_splits_the_width_across_the_odm_chain) {
  for (auto& t : tgs) t.funcs = &dpirq::kTgDpgFuncs;
  stream_pipe(0);
  stream_pipe(1);
  pipe(1).prev_odm_pipe = &pipe(0);
  pipe(0).next_odm_pipe = &pipe(1);
  stream.timing.h_border_left = 4;
  stream.timing.h_border_right = 4;
  stream.timing.v_border_top = 2;
  stream.timing.v_border_bottom = 2;
  EXPECT_TRUE(set(DP_TEST_PATTERN_VERTICAL_BARS, DP_TEST_PATTERN_COLOR_SPACE_YCBCR601));
  EXPECT_EQ(logged("dpg"), (std::vector<std::string>{"dpg0 4 cs1 depth2 964x1084+0", "dpg1 4 cs1 depth2 964x1084+964"}));
  EXPECT_EQ(logged("opp"), (std::vector<std::string>{"opp10.bit_depth trunc0 dither0", "opp11.bit_depth trunc0 dither0"}));

  // Video mode: every ODM pipe, then the head, all at offset 0.
  g_log.clear();
  EXPECT_TRUE(set(DP_TEST_PATTERN_VIDEO_MODE));
  // The generator gets cs3, undefined, although set() passes RGB by default: the requested colour
  // space plays no part in video mode.
  EXPECT_EQ(logged("dpg"), (std::vector<std::string>{"dpg1 7 cs3 depth2 964x1084+0", "dpg0 7 cs3 depth2 964x1084+0"}));
}

// A missing colour space is logged but does not stop the pattern: the call returns true and the
// ramp is drawn with cs3. on_board() is used here to capture the message.
TEST_F(DpIrqPattern, pattern_generator_needs_a_defined_colour_space) {
  for (auto& t : tgs) t.funcs = &dpirq::kTgDpgFuncs;
  stream_pipe(0);
  bool r = false;
  const std::string log = on_board([&] {
    r = dc_link_dp_set_test_pattern(&link, DP_TEST_PATTERN_COLOR_RAMP, DP_TEST_PATTERN_COLOR_SPACE_UNDEFINED, nullptr,
                                    nullptr, 0);
  });
  EXPECT_TRUE(r);
  EXPECT_NE(log.find("set_crtc_test_pattern: Color space must be defined for test pattern"), std::string::npos) << log;
  EXPECT_EQ(logged("dpg"), std::vector<std::string>{"dpg0 6 cs3 depth2 1920x1080+0"});
}

// The code has to test each optional hook before calling it; the requests still succeed, and the
// generator's remaining slot still gets its calls.
TEST_F(DpIrqPattern, absent_optional_slots_are_skipped) {
  static constexpr stream_encoder_funcs kNoSencSlots = {};
  static constexpr timing_generator_funcs kPatternOnly = {.set_test_pattern = dpirq::tg_pattern};
  stream_pipe(0);
  senc.funcs = &kNoSencSlots;
  tgs[0].funcs = &kPatternOnly;
  stream.use_vsc_sdp_for_colorimetry = true;
  dc->hwss.update_info_frame = nullptr;
  dc->hwss.unblank_stream = nullptr;
  EXPECT_TRUE(set(DP_TEST_PATTERN_COLOR_SQUARES));
  // The first call enabled a pattern, so this one takes the restoring path and meets the null
  // unblank_stream hook.
  EXPECT_TRUE(set(DP_TEST_PATTERN_VIDEO_MODE));
  EXPECT_TRUE(set(DP_TEST_PATTERN_PRBS7));
  EXPECT_EQ(logged("tg0"), (std::vector<std::string>{"tg0.pattern 3 depth2", "tg0.pattern 7 depth2"}));

  // A Display Core without a current state drives no pipe.
  dc->current_state = nullptr;
  EXPECT_FALSE(set(DP_TEST_PATTERN_COLOR_SQUARES));
  run([&] { dc_link_dp_handle_link_loss(&link); });
}

class DpIrqBacklight : public dpirq::DpIrqRig {};

// Both numbers travel in one six-byte write, low byte first: 0x01020304 becomes 04 03 02 01 and
// 0x0506 becomes 06 05. Control is 1 for HDR and also for SDR when capability bit 4 is set.
TEST_F(DpIrqBacklight, level_in_nits_is_written_little_endian_with_its_control) {
  struct Case {
    const char* name;
    bool hdr;
    u8 ext_caps;
    u8 control;
  } cases[] = {{"sdr", false, 0x00, 0}, {"hdr", true, 0x00, 1}, {"oled", false, 0x10, 1}};
  for (const Case& c : cases) {
    sink.trace.clear();
    link.dpcd_sink_ext_caps = c.ext_caps;
    bool r = false;
    run([&] { r = dc_link_set_backlight_level_nits(&link, c.hdr, 0x01020304, 0x0506); });
    EXPECT_TRUE(r) << c.name;
    EXPECT_EQ(writes_at(0x320), (std::vector<std::vector<u8>>{{0x04, 0x03, 0x02, 0x01, 0x06, 0x05}})) << c.name;
    EXPECT_EQ(writes_at(0x32E), (std::vector<std::vector<u8>>{{c.control}})) << c.name;
  }
}

// Either refused write fails the whole call. A refusal covers one address, so the enable at 0x32F
// still works on eDP, while an HDMI connector is turned away before any AUX traffic.
TEST_F(DpIrqBacklight, refused_writes_and_other_connectors_fail) {
  struct Case {
    const char* name;
    signal_type signal;
    u32 refused;
  } cases[] = {
      {"hdmi", SIGNAL_TYPE_HDMI_TYPE_A, 0},
      {"level refused", SIGNAL_TYPE_EDP, 0x320},
      {"control refused", SIGNAL_TYPE_EDP, 0x32E},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    link.connector_signal = c.signal;
    if (c.refused) refuse_at(c.refused);
    bool r = true, on = true;
    run([&] {
      r = dc_link_set_backlight_level_nits(&link, false, 1000, 0);
      on = dc_link_backlight_enable_aux(&link, true);
    });
    EXPECT_FALSE(r) << c.name;
    EXPECT_EQ(on, c.signal == SIGNAL_TYPE_EDP) << c.name;
    if (c.signal != SIGNAL_TYPE_EDP) EXPECT_TRUE(sink.trace.empty()) << c.name;
  }
}

TEST_F(DpIrqBacklight, enable_writes_the_flag) {
  for (bool enable : {true, false}) {
    sink.trace.clear();
    bool r = false;
    run([&] { r = dc_link_backlight_enable_aux(&link, enable); });
    EXPECT_TRUE(r);
    EXPECT_EQ(writes_at(0x32F), (std::vector<std::vector<u8>>{{u8(enable)}}));
  }
}

// The peak comes first at 0x326, then the average, and a valid average is above 0 and at most the
// peak. The last row guards the byte order: read the other way round, the peak would be 1 and the
// average 0xFFFFFF00, which is invalid.
TEST_F(DpIrqBacklight, read_back_is_valid_when_the_average_lies_within_the_peak) {
  struct Case {
    u32 peak, avg;
    bool want;
  } cases[] = {{1000, 500, true}, {1000, 1000, true}, {1000, 1001, false}, {1000, 0, false}, {0x01000000, 0x00FFFFFF, true}};
  for (const Case& c : cases) {
    std::vector<u8> raw;
    for (u32 v : {c.peak, c.avg})
      for (int b = 0; b < 4; ++b) raw.push_back(u8(v >> (8 * b)));
    sink.load(0x326, raw);
    u32 avg = 0, peak = 0;
    bool r = !c.want;
    run([&] { r = dc_link_get_backlight_level_nits(&link, &avg, &peak); });
    EXPECT_EQ(r, c.want) << c.peak << "/" << c.avg;
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(avg, c.avg);
  }
  u32 avg = 0, peak = 0;
  bool r = true;
  run([&] { r = dc_link_get_backlight_level_nits(&link, &avg, nullptr); });
  EXPECT_FALSE(r) << "no peak output";
  run([&] { r = dc_link_get_backlight_level_nits(&link, nullptr, &peak); });
  EXPECT_FALSE(r) << "no average output";
  refuse_at(0x326);
  r = true;
  run([&] { r = dc_link_get_backlight_level_nits(&link, &avg, &peak); });
  EXPECT_FALSE(r);
}

// A stored level from 5000 to 5000000, both ends included, is written back unchanged. Anything
// outside, or a failed read, gives 150000, sent as F0 49 02 00, and the call still returns true.
TEST_F(DpIrqBacklight, default_brightness_takes_the_panels_value_within_bounds) {
  struct Case {
    const char* name;
    u32 stored;
    bool refused;
    u32 want;
  } cases[] = {
      {"below", 4999, false, 150000},       {"lowest", 5000, false, 5000},
      {"highest", 5000000, false, 5000000}, {"above", 5000001, false, 150000},
      {"unreadable", 20000, true, 150000},
  };
  link.connector_signal = SIGNAL_TYPE_EDP;
  link.dpcd_sink_ext_caps = 0x10;  // OLED
  for (const Case& c : cases) {
    sink.trace.clear();
    std::vector<u8> raw;
    for (int b = 0; b < 4; ++b) raw.push_back(u8(c.stored >> (8 * b)));
    sink.load(0x320, raw);
    // A refused read: the panel answers writes of 0x320 but not reads.
    if (c.refused)
      sink.refuse = [](u8 req, u32 a) { return a == 0x320 && req == sim::DpSink::kNativeRead; };
    else
      sink.refuse = nullptr;
    bool r = false;
    run([&] { r = dc_link_set_default_brightness_aux(&link); });
    EXPECT_TRUE(r) << c.name;
    std::vector<u8> want;
    for (int b = 0; b < 4; ++b) want.push_back(u8(c.want >> (8 * b)));
    want.push_back(0);
    want.push_back(0);
    EXPECT_EQ(writes_at(0x320), std::vector<std::vector<u8>>{want}) << c.name;
    EXPECT_EQ(writes_at(0x32E), std::vector<std::vector<u8>>{{1}}) << c.name << ": set as HDR";
  }
}

// Without the OLED bit the guarded call returns false and sends nothing.
// dp_set_default_brightness_aux does not look at that bit, so its caller has to decide.
TEST_F(DpIrqBacklight, default_brightness_is_for_oled_sinks_only) {
  link.connector_signal = SIGNAL_TYPE_EDP;
  link.dpcd_sink_ext_caps = 0x00;
  bool r = true;
  run([&] { r = dc_link_set_default_brightness_aux(&link); });
  EXPECT_FALSE(r);
  EXPECT_TRUE(sink.trace.empty());
  run([&] { r = dp_set_default_brightness_aux(&link); });
  EXPECT_TRUE(r) << "the unconditional setter still writes";
  EXPECT_EQ(writes_at(0x32E).size(), 1u);
}

}  // namespace dpirqpattern
