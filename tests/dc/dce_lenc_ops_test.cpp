// DCE link encoder operations on the register file: the PHY through the
// BIOS transmitter-control requests (initialise, enables, disable, lane
// drive), the DIG mode, the AUX and HPD routing, the DP PHY test and
// training patterns, the MST allocation update, the PSR registers and the
// front-end routing.  Transmitter B (register set 1), AUX channel 2, HPD
// line 3.
#include <gtest/gtest.h>

#include <string>

#include "tests/dc/dce_lenc_rig.h"
#include "include/kernel/timer.h"

namespace dcelenc_ops {

using namespace dcelenc;

// The common tail of the error line. Tests put the function name and a colon in front of it, so a
// match also proves which function reported the failure; the newline means nothing may follow on
// that line.
constexpr char kVbiosFail[] = "Failed to execute VBIOS command table!\n";

// Gives each test a built encoder with the default set-up. A test that needs another generation or
// connector calls build again after changing init.
class DceLinkEncOps : public DceLinkEncRig {
 protected:
  void SetUp() override {
    DceLinkEncRig::SetUp();
    build();
  }
  // Sets the enable state in the register model directly, without a BIOS request, so that fb.tx
  // holds nothing but what the tested call sends. disable_output does nothing while the back end
  // is off, so tests of it need this first.
  void enable_dig() { model->set_dig_enabled(true); }
};

// --- hw_init -----------------------------------------------------------------------------------

TEST_F(DceLinkEncOps, hw_init_request_by_connector) {
  struct Case {
    u32 connector_id;
    u32 signal;
    bool backlight;
  };
  // The signal in the request follows the connector: id 20 sends eDP and the other two send none.
  // Id 14 is followed by a second request, for the backlight.
  const Case cases[] = {{19, orv::SIGNAL_TYPE_NONE, false}, {20, orv::SIGNAL_TYPE_EDP, false},
                        {14, orv::SIGNAL_TYPE_NONE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connector_id);
    // The connector is taken over during construction, so changing init has no effect until build
    // runs again.
    init.connector = orv::dal_graphics_object_id_init(c.connector_id, 1, orv::OBJECT_TYPE_CONNECTOR);
    build();
    run([&] { le->funcs->hw_init(le); });
    ASSERT_EQ(fb.tx.size(), c.backlight ? 2u : 1u);
    for (size_t i = 0; i < fb.tx.size(); ++i) {
      const orv::bios_transmitter_control& t = fb.tx[i];
      // The order is part of the check: initialise comes first, and the backlight request follows
      // it with the same fields apart from the action.
      EXPECT_EQ(t.action, i == 0 ? orv::TRANSMITTER_CONTROL_INIT : orv::TRANSMITTER_CONTROL_BACKLIGHT_BRIGHTNESS);
      // Initialisation addresses the transmitter and not an engine, so the preferred engine DIGB
      // must not appear here, although the enable requests do carry it.
      EXPECT_EQ(t.engine_id, u32(orv::ENGINE_ID_UNKNOWN));
      EXPECT_EQ(t.transmitter, u32(orv::TRANSMITTER_UNIPHY_B));
      EXPECT_EQ(t.lanes_number, 4u);
      EXPECT_EQ(t.connector_obj_id.id, c.connector_id);
      EXPECT_EQ(t.hpd_sel, 3u);
      EXPECT_EQ(t.signal, c.signal);
      EXPECT_EQ(t.pll_id, 0u);
      EXPECT_EQ(t.pixel_clock, 0u);
    }
  }
}

TEST_F(DceLinkEncOps, hw_init_routes_aux_and_dig_to_the_hpd_line) {
  // The control register starts with all bits set so that cleared bits show. The HPD select in
  // bits 20-22 becomes 3 and the read enable in bit 8 is cleared, giving 0xFFBFFEFF; all other
  // bits must survive.
  poke(ra::aux_reg(2, 0), 0xFFFFFFFFu);
  // The receive window in bits 8-10 starts at 0 and must become 1, with the set bits around it
  // unchanged.
  poke(ra::aux_reg(2, ra::AUX_DPHY_RX_CONTROL0), 0xFFFFF0FFu);
  wr(rl::DIG_BE_CNTL, 0x00030100u);
  run([&] { le->funcs->hw_init(le); });
  EXPECT_EQ(aux(0), (0xFFFFFFFFu & ~0x700000u & ~0x100u) | (3u << 20));
  EXPECT_EQ(aux(ra::AUX_DPHY_RX_CONTROL0), 0xFFFFF1FFu);
  EXPECT_EQ(rd(rl::DIG_BE_CNTL), 0x30030100u);
  // The receive PHY control 1 is not the encoder's.
  EXPECT_FALSE(wrote(ra::aux_reg(2, ra::AUX_DPHY_RX_CONTROL1)));
  // The encoder sits on channel 2, and its neighbour must not even be read, since another encoder
  // may be using it.
  EXPECT_FALSE(touched(ra::aux_reg(1, 0)));
}

TEST_F(DceLinkEncOps, hw_init_bios_failures) {
  // The initialise request failing stops the set-up.
  fb.fail_tx_action = orv::TRANSMITTER_CONTROL_INIT;
  std::string out = board([&] { le->funcs->hw_init(le); });
  EXPECT_NE(out.find(std::string("dce110_link_encoder_hw_init: ") + kVbiosFail), std::string::npos) << out;
  EXPECT_NE(out.find("*ERROR*"), std::string::npos);
  EXPECT_NE(out.find("dce110_link_encoder_hw_init():"), std::string::npos) << out;
  // No register is written after the failure, so the AUX and DIG routing must come after the BIOS
  // request in hw_init.
  EXPECT_TRUE(cgs.writes.empty());
  // An LVDS backlight request failing warns once and the set-up goes on.
  init.connector = orv::dal_graphics_object_id_init(14, 1, orv::OBJECT_TYPE_CONNECTOR);
  build();
  fb.fail_tx_action = orv::TRANSMITTER_CONTROL_BACKLIGHT_BRIGHTNESS;
  out = board([&] { le->funcs->hw_init(le); });
  EXPECT_EQ(dctest::count_of(out, "WARNING: at"), 1) << out;
  EXPECT_EQ(field(rd(rl::DIG_BE_CNTL), rl::DIG_HPD_SELECT), 3u);
  // The second call fails in the same way but stays silent, because the warning is remembered
  // across calls and not kept per encoder set-up.
  out = board([&] { le->funcs->hw_init(le); });
  EXPECT_EQ(dctest::count_of(out, "WARNING: at"), 0) << out;
}

// A BIOS without the transmitter command fails every request as a BIOS
// failure would.
TEST_F(DceLinkEncOps, bios_without_transmitter_command) {
  // The command pointer is null, so the request layer has to test it before the call and turn it
  // into a failure result. hw_init then stops as it does after a failed initialise request.
  fb.funcs.transmitter_control = nullptr;
  const std::string out = board([&] { le->funcs->hw_init(le); });
  EXPECT_NE(out.find(std::string("dce110_link_encoder_hw_init: ") + kVbiosFail), std::string::npos) << out;
  EXPECT_TRUE(cgs.writes.empty());
}

// --- setup ---------------------------------------------------------------------------------------

TEST_F(DceLinkEncOps, setup_writes_the_dig_mode_of_the_signal) {
  struct Case {
    orv::signal_type signal;
    u32 mode;
  };
  // The two DVI signals share mode 2, and eDP shares mode 0 with single-stream DisplayPort.
  // Multi-stream has a mode of its own, 5.
  const Case cases[] = {
      {orv::SIGNAL_TYPE_DISPLAY_PORT, 0}, {orv::SIGNAL_TYPE_EDP, 0},           {orv::SIGNAL_TYPE_LVDS, 1},
      {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 2}, {orv::SIGNAL_TYPE_DVI_DUAL_LINK, 2}, {orv::SIGNAL_TYPE_HDMI_TYPE_A, 3},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    // Starts with mode 5 and with the HPD and front-end fields full, so a write that disturbs a
    // neighbour shows. For HDMI the result is 0x70037F00.
    wr(rl::DIG_BE_CNTL, 0x70057F00u);
    run([&] { le->funcs->setup(le, c.signal); });
    EXPECT_EQ(rd(rl::DIG_BE_CNTL), 0x70007F00u | c.mode << 16);
  }
  // These signals have no DIG mode. The register must keep its old mode, so the function has to
  // recognise them before it writes.
  for (orv::signal_type bad : {orv::SIGNAL_TYPE_NONE, orv::SIGNAL_TYPE_VIRTUAL, orv::SIGNAL_TYPE_RGB}) {
    // Drops the writes recorded so far, so the empty check below speaks for this call alone.
    cgs.writes.clear();
    const std::string out = board([&] { le->funcs->setup(le, bad); });
    EXPECT_NE(out.find("WARNING: at"), std::string::npos);
    EXPECT_TRUE(cgs.writes.empty());
  }
}

// --- enabling and disabling outputs ------------------------------------------------------------------

TEST_F(DceLinkEncOps, tmds_and_lvds_enable_requests) {
  struct Case {
    orv::signal_type signal;
    u32 lanes;
  };
  // Dual-link DVI is the case that needs eight lanes; single link and HDMI use four.
  const Case cases[] = {{orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 4}, {orv::SIGNAL_TYPE_DVI_DUAL_LINK, 8},
                        {orv::SIGNAL_TYPE_HDMI_TYPE_A, 4}};
  for (const Case& c : cases) {
    fb.tx.clear();
    // The clock is handed on unscaled: 297000 stays 297000 although the depth is 10 bits. The
    // depth travels separately in color_depth, so the adjustment is not made here.
    run([&] { le->funcs->enable_tmds_output(le, 2, orv::COLOR_DEPTH_101010, c.signal, 297000); });
    ASSERT_EQ(fb.tx.size(), 1u);
    const orv::bios_transmitter_control& t = fb.tx[0];
    EXPECT_EQ(t.action, orv::TRANSMITTER_CONTROL_ENABLE);
    EXPECT_EQ(t.engine_id, u32(orv::ENGINE_ID_DIGB));
    EXPECT_EQ(t.transmitter, u32(orv::TRANSMITTER_UNIPHY_B));
    EXPECT_EQ(t.pll_id, 2u);
    EXPECT_EQ(t.signal, c.signal);
    EXPECT_EQ(t.lanes_number, c.lanes);
    EXPECT_EQ(t.color_depth, u32(orv::COLOR_DEPTH_101010));
    EXPECT_EQ(t.connector_obj_id.id, 19u);
    EXPECT_EQ(t.hpd_sel, 3u);
    EXPECT_EQ(t.pixel_clock, 297000u);
  }
  fb.tx.clear();
  run([&] { le->funcs->enable_lvds_output(le, 1, 71000); });
  ASSERT_EQ(fb.tx.size(), 1u);
  const orv::bios_transmitter_control& t = fb.tx[0];
  EXPECT_EQ(t.action, orv::TRANSMITTER_CONTROL_ENABLE);
  EXPECT_EQ(t.engine_id, u32(orv::ENGINE_ID_DIGB));
  EXPECT_EQ(t.signal, u32(orv::SIGNAL_TYPE_LVDS));
  EXPECT_EQ(t.lanes_number, 4u);
  EXPECT_EQ(t.pll_id, 1u);
  // LVDS has no depth parameter, so the field must be zero and not hold a leftover value.
  EXPECT_EQ(t.color_depth, 0u);
  EXPECT_EQ(t.connector_obj_id.id, 19u);
  EXPECT_EQ(t.hpd_sel, 3u);
  EXPECT_EQ(t.pixel_clock, 71000u);
  // The LVDS enable leaves all the work to the BIOS request and writes no register itself, unlike
  // the DP enables below.
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceLinkEncOps, dp_enable_configures_lanes_then_asks_the_bios) {
  struct Case {
    orv::dce_version v;
    bool mst;
    orv::dc_lane_count lanes;
    orv::dc_link_rate rate;
    bool scrambler;
  };
  // Covers both DP functions in the DCE 11 and DCE 6 tables. scrambler says whether the generation
  // has the scrambler control register, and so whether its advance bit can be set.
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, false, orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, true},
      {orv::DCE_VERSION_11_0, true, orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, true},
      {orv::DCE_VERSION_8_0, false, orv::LANE_COUNT_ONE, orv::LINK_RATE_LOW, true},
      {orv::DCE_VERSION_6_0, false, orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, false},
      {orv::DCE_VERSION_6_0, true, orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dce " << int(c.v) << " mst " << c.mst);
    build(c.v);
    // Starts with stale upper bits and a lane field of 0. The expected value is the lane count
    // minus one and nothing else, for example 3 for four lanes, so the register must be written
    // whole.
    wr(rl::DP_CONFIG, 0xFFFFFFFCu);
    // The advance bit, bit 4, starts clear while the BS count in bits 8-17 is full. The enable
    // must set the one and keep the other: 0x3FF00 becomes 0x3FF10.
    if (c.v != orv::DCE_VERSION_6_0) wr(rl::DP_DPHY_SCRAM_CNTL, 0x3FF00u);
    const orv::dc_link_settings ls = link(c.lanes, c.rate);
    run([&] {
      if (c.mst)
        le->funcs->enable_dp_mst_output(le, &ls, 3);
      else
        le->funcs->enable_dp_output(le, &ls, 3);
    });
    EXPECT_EQ(rd(rl::DP_CONFIG), u32(c.lanes) - 1);
    if (c.scrambler) EXPECT_EQ(rd(rl::DP_DPHY_SCRAM_CNTL), 0x3FF10u);
    // DCE 6 has no scrambler register: nothing else is written.
    if (!c.scrambler) EXPECT_EQ(cgs.writes.size(), 1u);
    ASSERT_EQ(fb.tx.size(), 1u);
    const orv::bios_transmitter_control& t = fb.tx[0];
    EXPECT_EQ(t.action, orv::TRANSMITTER_CONTROL_ENABLE);
    // A multi-stream link serves more than one stream, so its request names no engine. Its
    // connector id stays 0 as well, while the single-stream request carries engine DIGB and
    // connector 19.
    EXPECT_EQ(t.engine_id, u32(c.mst ? orv::ENGINE_ID_UNKNOWN : orv::ENGINE_ID_DIGB));
    EXPECT_EQ(t.signal, u32(c.mst ? orv::SIGNAL_TYPE_DISPLAY_PORT_MST : orv::SIGNAL_TYPE_DISPLAY_PORT));
    EXPECT_EQ(t.lanes_number, u32(c.lanes));
    EXPECT_EQ(t.connector_obj_id.id, c.mst ? 0u : 19u);
    // The request takes the link symbol clock in kHz, 27000 for each step of the rate code. A code
    // of 10 gives 270000.
    EXPECT_EQ(t.pixel_clock, u32(c.rate) * 27000);
    EXPECT_EQ(t.pll_id, 3u);
    EXPECT_EQ(t.hpd_sel, 3u);
    EXPECT_EQ(t.color_depth, 0u);
  }
}

TEST_F(DceLinkEncOps, enable_failures_name_the_function) {
  fb.fail_tx_action = orv::TRANSMITTER_CONTROL_ENABLE;
  const orv::dc_link_settings ls = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH);
  struct Case {
    // op selects the call in the switch below: 0 for TMDS, 1 for LVDS, 2 for DP and 3 for DP
    // multi-stream. name is the function that must appear in the error line, so the DCE 6 DP
    // functions may not report through the DCE 11 names.
    orv::dce_version v;
    int op;
    const char* name;
  };
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, 0, "dce110_link_encoder_enable_tmds_output"},
      {orv::DCE_VERSION_11_0, 1, "dce110_link_encoder_enable_lvds_output"},
      {orv::DCE_VERSION_11_0, 2, "dce110_link_encoder_enable_dp_output"},
      {orv::DCE_VERSION_11_0, 3, "dce110_link_encoder_enable_dp_mst_output"},
      {orv::DCE_VERSION_6_0, 2, "dce60_link_encoder_enable_dp_output"},
      {orv::DCE_VERSION_6_0, 3, "dce60_link_encoder_enable_dp_mst_output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.v);
    const std::string out = board([&] {
      switch (c.op) {
        case 0: le->funcs->enable_tmds_output(le, 1, orv::COLOR_DEPTH_888, orv::SIGNAL_TYPE_HDMI_TYPE_A, 148500); break;
        case 1: le->funcs->enable_lvds_output(le, 1, 71000); break;
        case 2: le->funcs->enable_dp_output(le, &ls, 1); break;
        default: le->funcs->enable_dp_mst_output(le, &ls, 1); break;
      }
    });
    EXPECT_NE(out.find(std::string(c.name) + ": " + kVbiosFail), std::string::npos) << out;
    // A failed enable leaves exactly one line with the function-call prefix, so the failure is
    // traced once and not again by an outer layer.
    EXPECT_EQ(dctest::count_of(out, "():"), 1) << out;
  }
}

TEST_F(DceLinkEncOps, disable_output) {
  // A back end that is not enabled: no request, no writes.
  run([&] { le->funcs->disable_output(le, orv::SIGNAL_TYPE_DISPLAY_PORT); });
  EXPECT_TRUE(fb.tx.empty());
  EXPECT_TRUE(cgs.writes.empty());

  // dp marks the signals whose disable also resets the DP PHY registers. panel_mode_by_core says
  // that the panel mode belongs to the core, in which case the encoder must keep away from its
  // register.
  struct Case {
    orv::signal_type signal;
    bool panel_mode_by_core;
    bool dp;
  };
  const Case cases[] = {
      {orv::SIGNAL_TYPE_DISPLAY_PORT, false, true}, {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, false, true},
      {orv::SIGNAL_TYPE_EDP, false, true},          {orv::SIGNAL_TYPE_EDP, true, true},
      {orv::SIGNAL_TYPE_HDMI_TYPE_A, false, false}, {orv::SIGNAL_TYPE_LVDS, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.signal << " core panel mode " << c.panel_mode_by_core);
    dcobj.caps.psp_setup_panel_mode = c.panel_mode_by_core;
    // Needed on each turn, because the previous disable left the back end off and the next one
    // would return before sending a request.
    enable_dig();
    // These three registers get values that differ from what a DP disable leaves: training select
    // 3 goes to 0, the training-complete bit is cleared so that 0xFF becomes 0xEF, and the panel
    // mode 0x11 becomes 0. For HDMI and LVDS all three must keep their values.
    wr(rl::DP_DPHY_TRAINING_PATTERN_SEL, 3);
    wr(rl::DP_LINK_CNTL, 0xFFu);
    wr(rl::DP_DPHY_INTERNAL_CTRL, 0x11);
    cgs.writes.clear();
    fb.tx.clear();
    run([&] { le->funcs->disable_output(le, c.signal); });
    ASSERT_EQ(fb.tx.size(), 1u);
    const orv::bios_transmitter_control& t = fb.tx[0];
    EXPECT_EQ(t.action, orv::TRANSMITTER_CONTROL_DISABLE);
    EXPECT_EQ(t.engine_id, 0u);
    EXPECT_EQ(t.transmitter, u32(orv::TRANSMITTER_UNIPHY_B));
    EXPECT_EQ(t.signal, u32(c.signal));
    EXPECT_EQ(t.hpd_sel, 3u);
    EXPECT_EQ(t.connector_obj_id.id, 19u);
    EXPECT_EQ(rd(rl::DP_DPHY_TRAINING_PATTERN_SEL), c.dp ? 0u : 3u);
    EXPECT_EQ(rd(rl::DP_LINK_CNTL), c.dp ? 0xEFu : 0xFFu);
    EXPECT_EQ(rd(rl::DP_DPHY_INTERNAL_CTRL), c.dp && !c.panel_mode_by_core ? 0u : 0x11u);
    // An unchanged value would not be enough when the core owns the panel mode: the register must
    // not be written at all, not even with the value it already holds.
    EXPECT_EQ(wrote(addr(rl::DP_DPHY_INTERNAL_CTRL)), c.dp && !c.panel_mode_by_core);
    // The encoder's own read-back must now say off, so a second disable would take the early
    // return.
    EXPECT_FALSE(le->funcs->is_dig_enabled(le));
  }

  // A failed request stops before the DP registers.
  enable_dig();
  wr(rl::DP_DPHY_TRAINING_PATTERN_SEL, 2);
  fb.fail_tx_action = orv::TRANSMITTER_CONTROL_DISABLE;
  cgs.writes.clear();
  const std::string out = board([&] { le->funcs->disable_output(le, orv::SIGNAL_TYPE_DISPLAY_PORT); });
  EXPECT_NE(out.find(std::string("dce110_link_encoder_disable_output: ") + kVbiosFail), std::string::npos) << out;
  // The back end was on, so the call passed the first check and sent its request. With no writes
  // recorded, the training select of 2 stays, and the DP reset is seen to depend on the BIOS
  // having turned the output off.
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceLinkEncOps, panel_mode_register_missing_warns_once_and_writes_nothing) {
  auto* enc110 = orv::TO_DCE110_LINK_ENC(le);
  // Edits a local copy of the record and points the encoder at it, since the pool's record is
  // shared with other encoders and tests.
  orv::dce110_link_enc_registers regs = *enc110->link_regs;
  regs.DP_DPHY_INTERNAL_CTRL = 0;
  enc110->link_regs = &regs;
  std::string out = board([&] {
    // The output has to be enabled again before the second disable, or that call would return
    // early and the single warning would prove nothing.
    enable_dig();
    le->funcs->disable_output(le, orv::SIGNAL_TYPE_EDP);
    enable_dig();
    le->funcs->disable_output(le, orv::SIGNAL_TYPE_EDP);
  });
  EXPECT_EQ(dctest::count_of(out, "WARNING: at"), 1) << out;
  EXPECT_FALSE(wrote(addr(rl::DP_DPHY_INTERNAL_CTRL)));
  // The rest of the reset still takes place: an absent panel mode register skips its own step and
  // does not stop the disable.
  EXPECT_EQ(rd(rl::DP_DPHY_TRAINING_PATTERN_SEL), 0u);
}

// --- lane settings --------------------------------------------------------------------------------

TEST_F(DceLinkEncOps, lane_settings_one_request_per_lane) {
  struct Case {
    orv::dc_lane_count lanes;
    orv::dc_link_rate rate;
    u32 requests;
    u32 lane0_byte;
  };
  // Lane k: swing k, pre-emphasis 3 - k, post-cursor 2 of 3.
  const Case cases[] = {
      {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH, 4, 0x18},        // HBR: no post-cursor 2
      {orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2, 2, 0x18 | 0xC0},  // HBR2: post-cursor 2 in bits 6-7
      {orv::LANE_COUNT_ONE, orv::LINK_RATE_HIGH3, 1, 0x18},
      {static_cast<orv::dc_lane_count>(8), orv::LINK_RATE_HIGH, 4, 0x18},   // the record holds four lanes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lanes << " lanes at " << c.rate);
    orv::link_training_settings lts{};
    lts.link_settings = link(c.lanes, c.rate);
    // Gives the lanes different values so that a mix-up between them shows. The byte holds the
    // swing from bit 0 and the pre-emphasis from bit 3: lane 1 gives 1 | 2 << 3 = 0x11, and 0xD1
    // at HBR2 with post-cursor 2 added.
    for (u32 k = 0; k < 4; ++k) {
      lts.lane_settings[k].VOLTAGE_SWING = static_cast<orv::dc_voltage_swing>(k);
      lts.lane_settings[k].PRE_EMPHASIS = static_cast<orv::dc_pre_emphasis>(3 - k);
      lts.lane_settings[k].POST_CURSOR2 = static_cast<orv::dc_post_cursor2>(3);
    }
    fb.tx.clear();
    run([&] { le->funcs->dp_set_lane_settings(le, &lts); });
    // The number of requests is capped at the four entries of lane_settings. A lane count of 8
    // must not make the loop read past the array.
    ASSERT_EQ(fb.tx.size(), c.requests);
    for (u32 k = 0; k < c.requests; ++k) {
      const orv::bios_transmitter_control& t = fb.tx[k];
      EXPECT_EQ(t.action, orv::TRANSMITTER_CONTROL_SET_VOLTAGE_AND_PREEMPASIS);
      EXPECT_EQ(t.lane_select, k);
      const u32 post = c.rate == orv::LINK_RATE_HIGH2 ? 0xC0u : 0u;
      EXPECT_EQ(t.lane_settings, k | (3 - k) << 3 | post);
      // The lane count itself is passed on uncapped, so the row with 8 lanes sends four requests
      // that each say 8.
      EXPECT_EQ(t.lanes_number, u32(c.lanes));
      EXPECT_EQ(t.pixel_clock, u32(c.rate) * 27000);
      EXPECT_EQ(t.transmitter, u32(orv::TRANSMITTER_UNIPHY_B));
      EXPECT_EQ(t.connector_obj_id.id, 19u);
      EXPECT_EQ(t.hpd_sel, 3u);
      EXPECT_EQ(t.engine_id, 0u);
    }
    // A literal beside the computed value, so an error shared by the formula above and the encoder
    // would still be found.
    EXPECT_EQ(fb.tx[0].lane_settings, c.lane0_byte);
  }
  // The BIOS results are ignored: a failing lane does not stop the others.
  fb.fail_tx_action = orv::TRANSMITTER_CONTROL_SET_VOLTAGE_AND_PREEMPASIS;
  fb.tx.clear();
  orv::link_training_settings lts{};
  lts.link_settings = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH);
  const std::string out = board([&] { le->funcs->dp_set_lane_settings(le, &lts); });
  EXPECT_EQ(fb.tx.size(), 4u);
  EXPECT_EQ(out.find("VBIOS"), std::string::npos) << out;
  // No record: a debug line only.
  fb.tx.clear();
  // The null pointer is tested before link_settings or a lane is read, so no request is sent.
  const std::string none = board([&] { le->funcs->dp_set_lane_settings(le, nullptr); });
  EXPECT_TRUE(fb.tx.empty());
  EXPECT_NE(none.find("dce110_link_encoder_dp_set_lane_settings():"), std::string::npos) << none;
}

// --- PHY patterns ----------------------------------------------------------------------------------

TEST_F(DceLinkEncOps, phy_patterns_leave_the_registers_as_described) {
  struct Case {
    orv::dp_test_pattern p;
    u32 dphy_cntl, prbs, link_cntl, training_sel;
  };
  // Starting from every bit set in the PHY control, PRBS control and link
  // control, and training pattern 3.
  const Case cases[] = {
      {orv::DP_TEST_PATTERN_D102, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 3},
      {orv::DP_TEST_PATTERN_SYMBOL_ERROR, 0xFFFFFFF0u, 0xFFFFFFDFu, 0xFFFFFFFFu, 3},
      {orv::DP_TEST_PATTERN_PRBS7, 0xFFFFFFF0u, 0xFFFFFFCFu, 0xFFFFFFFFu, 3},
      {orv::DP_TEST_PATTERN_TRAINING_PATTERN1, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFEFu, 0},
      {orv::DP_TEST_PATTERN_TRAINING_PATTERN2, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFEFu, 1},
      {orv::DP_TEST_PATTERN_TRAINING_PATTERN3, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFEFu, 2},
      {orv::DP_TEST_PATTERN_TRAINING_PATTERN4, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFEFu, 3},
      {orv::DP_TEST_PATTERN_VIDEO_MODE, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    wr(rl::DP_DPHY_CNTL, 0xFFFFFFFFu);
    wr(rl::DP_DPHY_PRBS_CNTL, 0xFFFFFFFFu);
    wr(rl::DP_LINK_CNTL, 0xFFFFFFFFu);
    wr(rl::DP_DPHY_TRAINING_PATTERN_SEL, 3);
    // Video mode must set the training-complete bit, so that bit starts clear here; from all ones
    // the change would not be seen.
    if (c.p == orv::DP_TEST_PATTERN_VIDEO_MODE) wr(rl::DP_LINK_CNTL, 0xFFFFFFEFu);
    pattern(c.p);
    EXPECT_EQ(rd(rl::DP_DPHY_CNTL), c.dphy_cntl);
    EXPECT_EQ(rd(rl::DP_DPHY_PRBS_CNTL), c.prbs);
    EXPECT_EQ(rd(rl::DP_LINK_CNTL), c.link_cntl);
    EXPECT_EQ(rd(rl::DP_DPHY_TRAINING_PATTERN_SEL), c.training_sel);
  }
}

TEST_F(DceLinkEncOps, test_patterns_switch_the_bypass_off_first_and_on_last) {
  for (orv::dp_test_pattern p : {orv::DP_TEST_PATTERN_D102, orv::DP_TEST_PATTERN_SYMBOL_ERROR,
                                 orv::DP_TEST_PATTERN_PRBS7, orv::DP_TEST_PATTERN_80BIT_CUSTOM}) {
    SCOPED_TRACE(p);
    // Starts with the bypass on, as an earlier test pattern would leave it, so that switching it
    // off first is a visible step.
    wr(rl::DP_DPHY_CNTL, 0x10000u);
    cgs.writes.clear();
    pattern(p);
    const std::vector<u32> w = writes_to(addr(rl::DP_DPHY_CNTL));
    // At least three writes are needed: the bypass off, the lane test-symbol setting, and the
    // bypass on. The sources are thus changed while the bypass is off, and the new pattern appears
    // once it is complete.
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(w.front() & 0x10000u, 0u);
    EXPECT_EQ(w.back() & 0x10000u, 0x10000u);
  }
}

TEST_F(DceLinkEncOps, symbol_patterns) {
  pattern(orv::DP_TEST_PATTERN_D102);
  // The pattern is eight symbols of ten bits, three each in the first two registers and two in the
  // third. 0x2AA is alternating ones and zeros.
  EXPECT_EQ(symbols(), std::vector<u32>(8, 0x2AA));
  EXPECT_EQ(rd(rl::DP_DPHY_SYM0), 0x2AAu | 0x2AAu << 10 | 0x2AAu << 20);
  EXPECT_EQ(rd(rl::DP_DPHY_SYM2), 0x2AAu | 0x2AAu << 10);

  // The bytes form one 80-bit string, lowest bit first, cut into ten-bit symbols. Symbol 0 is byte
  // 0 plus the low two bits of byte 1 on top: 0x01 | 2 << 8 = 0x201. Symbol 1 takes the other six
  // bits of byte 1, all 0, and the low four of byte 2: 3 << 6 = 0x0C0.
  const u8 bytes[10] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, bytes, 10);
  EXPECT_EQ(symbols(), (std::vector<u32>{0x201, 0x0C0, 0x040, 0x014, 0x306, 0x201, 0x090, 0x028}));
  EXPECT_EQ(field(rd(rl::DP_DPHY_CNTL), {0, 0xFu}), 0xFu);

  // The registers are written whole: stale upper bits go.
  wr(rl::DP_DPHY_SYM2, 0xFFFFFFFFu);
  const u8 ones[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, ones, 10);
  // Three symbols fill 30 bits and leave the top two clear. The third register holds two symbols,
  // hence 20 bits below.
  EXPECT_EQ(rd(rl::DP_DPHY_SYM0), 0x3FFFFFFFu);
  EXPECT_EQ(rd(rl::DP_DPHY_SYM2), 0xFFFFFu);

  // A short pattern (from a sink's request) reads zeros past its size and
  // never past the buffer; an absent one is all zeros.
  const u8 two[2] = {0xFF, 0xFF};
  // Sixteen ones fill symbol 0 and the low six bits of symbol 1, which gives 0x3FF and 0x03F.
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, two, 2);
  EXPECT_EQ(symbols(), (std::vector<u32>{0x3FF, 0x03F, 0, 0, 0, 0, 0, 0}));
  // The size says ten although the pointer is null, so the pointer needs a test of its own and the
  // size cannot be relied on.
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, nullptr, 10);
  EXPECT_EQ(symbols(), std::vector<u32>(8, 0));
  // A longer one: the first ten bytes make the pattern.
  const u8 twelve[12] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0xFF, 0xFF};
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, twelve, 12);
  EXPECT_EQ(symbols(), (std::vector<u32>{0x201, 0x0C0, 0x040, 0x014, 0x306, 0x201, 0x090, 0x028}));
}

TEST_F(DceLinkEncOps, video_mode_and_compliance_framing) {
  struct Case {
    orv::dce_version v;
    orv::dp_test_pattern p;
    u32 framing, bs_count, hbr2_sel, vid_stream;
    bool hbr2_written;
  };
  // Framing and scrambler registers start all ones; the video stream on.
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, orv::DP_TEST_PATTERN_VIDEO_MODE, 0xFEFC2000u, 0x1FF, 7, 1, false},
      {orv::DCE_VERSION_11_0, orv::DP_TEST_PATTERN_CP2520_1, 0xFFFC00FCu, 0, 1, 0, true},
      {orv::DCE_VERSION_11_0, orv::DP_TEST_PATTERN_CP2520_2, 0xFFFC00FCu, 0, 2, 0, true},
      {orv::DCE_VERSION_12_0, orv::DP_TEST_PATTERN_CP2520_3, 0xFFFC00FCu, 0, 3, 0, true},
      {orv::DCE_VERSION_10_0, orv::DP_TEST_PATTERN_CP2520_2, 0xFFFC00FCu, 0, 7, 0, false},
      {orv::DCE_VERSION_8_0, orv::DP_TEST_PATTERN_VIDEO_MODE, 0xFEFC2000u, 0x1FF, 7, 1, false},
      {orv::DCE_VERSION_6_0, orv::DP_TEST_PATTERN_VIDEO_MODE, 0xFEFC2000u, 0x3FF, 7, 1, false},
      {orv::DCE_VERSION_6_0, orv::DP_TEST_PATTERN_CP2520_2, 0xFFFC00FCu, 0x3FF, 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dce " << int(c.v) << " pattern " << c.p);
    build(c.v);
    wr(rl::DP_LINK_FRAMING_CNTL, 0xFFFFFFFFu);
    wr(rl::DP_VID_STREAM_CNTL, 1);
    wr(rl::DP_LINK_CNTL, 0);
    // Starts in mode 3 so that the change to DP, mode 0, is visible for the compliance patterns
    // and its absence for video mode.
    wr(rl::DIG_BE_CNTL, 0x30000u);
    wr(rl::DP_DPHY_CNTL, 0x10000u);
    // The scrambler and pattern registers a generation lacks are not there
    // to write; their offsets read back what the test put there.
    poke(rl::dig_base(layout_of(c.v), set) + rl::DP_DPHY_SCRAM_CNTL, 0x3FFFFu);
    poke(rl::dig_base(layout_of(c.v), set) + rl::DP_DPHY_HBR2_PATTERN_CONTROL, 7);
    pattern(c.p);
    EXPECT_EQ(rd(rl::DP_LINK_FRAMING_CNTL), c.framing);
    // The address is built from the set's base and the register offset, because the encoder's
    // record holds 0 for a register the generation lacks.
    EXPECT_EQ(field(peek(rl::dig_base(layout_of(c.v), set) + rl::DP_DPHY_SCRAM_CNTL), rl::DPHY_SCRAMBLER_BS_COUNT),
              c.bs_count);
    EXPECT_EQ(peek(rl::dig_base(layout_of(c.v), set) + rl::DP_DPHY_HBR2_PATTERN_CONTROL), c.hbr2_sel);
    EXPECT_EQ(rd(rl::DP_VID_STREAM_CNTL), c.vid_stream);
    EXPECT_EQ(field(rd(rl::DP_LINK_CNTL), rl::DP_LINK_TRAINING_COMPLETE), 1u);
    EXPECT_EQ(field(rd(rl::DP_DPHY_CNTL), rl::DPHY_BYPASS), 0u);
    // The compliance patterns set the DIG to DP first.
    EXPECT_EQ(field(rd(rl::DIG_BE_CNTL), rl::DIG_MODE), c.p == orv::DP_TEST_PATTERN_VIDEO_MODE ? 3u : 0u);
    // The value check above would miss a write of the same value, so the recorded writes are
    // searched for the scrambler address as well.
    if (c.v == orv::DCE_VERSION_6_0) {
      for (const auto& w : cgs.writes)
        EXPECT_NE(w.first, rl::dig_base(rl::layout::dce6, set) + rl::DP_DPHY_SCRAM_CNTL);
    }
  }
}

TEST_F(DceLinkEncOps, panel_mode_of_the_video_pattern) {
  struct Case {
    orv::dp_panel_mode mode;
    bool by_core;
    u32 value;
  };
  // An unknown mode, 7 here, is treated like the default and writes 0. When the core owns the
  // panel mode the starting value 0xABCD must remain, even though eDP was asked for.
  const Case cases[] = {{orv::DP_PANEL_MODE_DEFAULT, false, 0},
                        {orv::DP_PANEL_MODE_EDP, false, 1},
                        {orv::DP_PANEL_MODE_SPECIAL, false, 0x11},
                        {static_cast<orv::dp_panel_mode>(7), false, 0},
                        {orv::DP_PANEL_MODE_EDP, true, 0xABCD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " by core " << c.by_core);
    dcobj.caps.psp_setup_panel_mode = c.by_core;
    wr(rl::DP_DPHY_INTERNAL_CTRL, 0xABCD);
    pattern(orv::DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0, c.mode);
    EXPECT_EQ(rd(rl::DP_DPHY_INTERNAL_CTRL), c.value);
  }
  // The symbol-error and compliance patterns set the default mode (unless
  // the core owns the panel mode).
  for (bool by_core : {false, true}) {
    for (orv::dp_test_pattern p : {orv::DP_TEST_PATTERN_SYMBOL_ERROR, orv::DP_TEST_PATTERN_CP2520_1}) {
      dcobj.caps.psp_setup_panel_mode = by_core;
      // Starts at the special mode's value, so a reset to the default is a visible change and a
      // skipped write is too.
      wr(rl::DP_DPHY_INTERNAL_CTRL, 0x11);
      pattern(p);
      EXPECT_EQ(rd(rl::DP_DPHY_INTERNAL_CTRL), by_core ? 0x11u : 0u);
    }
  }
}

TEST_F(DceLinkEncOps, compliance_pattern_without_its_register_warns_once_unless_pattern_2) {
  // DCE 10 has no HBR2 pattern control register, so the compliance selection cannot be written on
  // it.
  build(orv::DCE_VERSION_10_0);
  // Pattern 2 goes first on purpose: the warning appears once, so after patterns 3 and 1 had used
  // it up a silent pattern 2 would show nothing.
  std::string out = board([&] {
    orv::encoder_set_dp_phy_pattern_param param{};
    param.dp_phy_pattern = orv::DP_TEST_PATTERN_CP2520_2;
    le->funcs->dp_set_phy_pattern(le, &param);
  });
  EXPECT_EQ(out.find("WARNING: at"), std::string::npos) << out;
  out = board([&] {
    orv::encoder_set_dp_phy_pattern_param param{};
    param.dp_phy_pattern = orv::DP_TEST_PATTERN_CP2520_3;
    le->funcs->dp_set_phy_pattern(le, &param);
    param.dp_phy_pattern = orv::DP_TEST_PATTERN_CP2520_1;
    le->funcs->dp_set_phy_pattern(le, &param);
  });
  EXPECT_EQ(dctest::count_of(out, "WARNING: at"), 1) << out;
}

TEST_F(DceLinkEncOps, unknown_pattern_warns_and_writes_nothing) {
  const std::string out = board([&] {
    orv::encoder_set_dp_phy_pattern_param param{};
    param.dp_phy_pattern = static_cast<orv::dp_test_pattern>(12);
    le->funcs->dp_set_phy_pattern(le, &param);
  });
  EXPECT_NE(out.find("WARNING: at"), std::string::npos);
  // The pattern has to be recognised before the first register step; even the bypass stays as it
  // was.
  EXPECT_TRUE(cgs.writes.empty());
}

// --- MST allocation ---------------------------------------------------------------------------------

TEST_F(DceLinkEncOps, mst_allocation_entries) {
  // The table holds an entry per controller; the hardware takes four.
  constexpr u32 kEntries = orv::MAX_CONTROLLER_NUM;
  // The rows fill six entries of the table, so the array must hold at least that many.
  static_assert(kEntries >= 6);
  orv::stream_encoder se[kEntries]{};
  const orv::engine_id ids[6] = {orv::ENGINE_ID_DIGA, orv::ENGINE_ID_DIGC, orv::ENGINE_ID_DIGE,
                                 orv::ENGINE_ID_DIGG, orv::ENGINE_ID_DIGB, orv::ENGINE_ID_DIGD};
  for (int i = 0; i < 6; ++i) se[i].id = ids[i];
  struct Case {
    int count;
    bool hole;   // entry 1 without a stream encoder
    u32 sat0, sat1;
  };
  // An entry packs the engine number from bit 0 and the slot count from bit 8, and two entries
  // share a register. Entry 0, DIGA with 11 slots, gives 0x0B00; entry 1, DIGC with 12, gives
  // 0x0C02 in the upper half. An entry without an encoder becomes zero and the ones after it keep
  // their places. A negative count acts like an empty table.
  const Case cases[] = {
      {4, false, 0x0C020B00u, 0x0E060D04u},
      {6, false, 0x0C020B00u, 0x0E060D04u},  // entries 4 and 5 are not the hardware's
      {2, false, 0x0C020B00u, 0},            // entries 2 and 3 zero
      {3, true, 0x00000B00u, 0x00000D04u},
      {0, false, 0, 0},
      {-1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " hole " << c.hole);
    orv::link_mst_stream_allocation_table t{};
    t.stream_count = c.count;
    // All six entries are filled whatever stream_count says, so reading past the count would put
    // visible values into the registers.
    for (int i = 0; i < 6; ++i) {
      t.stream_allocations[i].stream_enc = &se[i];
      t.stream_allocations[i].slot_count = u8(11 + i);
      t.stream_allocations[i].vcp_id = u8(i + 1);
    }
    if (c.hole) t.stream_allocations[1].stream_enc = nullptr;
    // Starting from all ones shows that unused entries are written as zero and not skipped. The
    // bits outside the four fields, 0xC0F8C0F8, must survive.
    wr(rl::DP_MSE_SAT0, 0xFFFFFFFFu);
    wr(rl::DP_MSE_SAT1, 0xFFFFFFFFu);
    wr(rl::DP_MSE_SAT2, 0x12345678u);
    run([&] { le->funcs->update_mst_stream_allocation_table(le, &t); });
    EXPECT_EQ(rd(rl::DP_MSE_SAT0), c.sat0 | 0xC0F8C0F8u);
    EXPECT_EQ(rd(rl::DP_MSE_SAT1), c.sat1 | 0xC0F8C0F8u);
    EXPECT_EQ(rd(rl::DP_MSE_SAT2), 0x12345678u);
  }
}

TEST_F(DceLinkEncOps, mst_update_polls_until_taken_and_at_most_50_times) {
  struct Case {
    bool stuck;
    u32 latency, keepout;
    u32 reads;
  };
  // Done only when both the request and the keep-out read 0.
  const Case cases[] = {{false, 0, 0, 1},  {false, 4, 0, 5},  {false, 2, 3, 6},
                        {false, 49, 0, 50}, {false, 30, 30, 50}, {true, 0, 0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stuck " << c.stuck << " latency " << c.latency << " keep-out "
                                      << c.keepout);
    build();
    model->set_update_stuck(c.stuck);
    model->set_update_latency(c.latency);
    model->set_keepout_reads(c.keepout);
    wr(rl::DP_MSE_SAT_UPDATE, 0xFFFFF000u);
    orv::link_mst_stream_allocation_table t{};
    const std::string out = board([&] {
      // The elapsed time is checked from below only, as a loaded machine may take longer. Five
      // reads must take at least 50000 ns.
      const orv::u64 t0 = orv::ktime_get_raw_ns();
      le->funcs->update_mst_stream_allocation_table(le, &t);
      // Each poll waits 10 us first.
      EXPECT_GE(orv::ktime_get_raw_ns() - t0, orv::u64(c.reads) * 10000);
    });
    EXPECT_EQ(model->updates_requested(), 1u);
    EXPECT_EQ(model->update_reads() - 1, c.reads);   // the first read is the request's own update
    const std::vector<u32> w = writes_to(addr(rl::DP_MSE_SAT_UPDATE));
    // The poll only reads. A second write would request another update while the first is still
    // pending.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0] & 0x3u, 1u);
    EXPECT_EQ(w[0] & 0xFFFFF000u, 0xFFFFF000u);
    // Giving up after 50 reads is silent, so a caller cannot learn from the log that the hardware
    // did not take the table.
    EXPECT_TRUE(out.empty()) << out;
  }
}

// --- PSR, routing, HPD ---------------------------------------------------------------------------------

TEST_F(DceLinkEncOps, psr_fast_training_and_bs_load_count) {
  struct Case {
    orv::dce_version v;
    bool exit_training;
    u32 fast, swap;
  };
  // Both registers start at 0xFFFFFFFE / 0xFFFFF000.
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, true, 0xFFFFFFFFu, 0xFFFFF000u},
      {orv::DCE_VERSION_11_0, false, 0xFFFFFFFEu, 0xFFFFF005u},
      {orv::DCE_VERSION_10_0, false, 0xFFFFFFFEu, 0xFFFFF005u},
      {orv::DCE_VERSION_8_0, false, 0xFFFFFFFEu, 0xFFFFF000u},   // no BS/SR swap register
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dce " << int(c.v) << " exit " << c.exit_training);
    build(c.v);
    // The address is worked out from base and offset, because on DCE 8 the record has no swap
    // register although the test still has to watch that place.
    const u32 swap = rl::dig_base(layout_of(c.v), set) + rl::DP_DPHY_BS_SR_SWAP_CNTL;
    wr(rl::DP_DPHY_FAST_TRAINING, 0xFFFFFFFEu);
    poke(swap, 0xFFFFF000u);
    run([&] { le->funcs->psr_program_dp_dphy_fast_training(le, c.exit_training); });
    EXPECT_EQ(rd(rl::DP_DPHY_FAST_TRAINING), c.fast);
    EXPECT_EQ(peek(swap), c.swap);
  }
}

TEST_F(DceLinkEncOps, psr_secondary_packet_line_and_priority_in_one_write) {
  // The priority bit, bit 4, starts clear and the line number is 0. The call must fill both and
  // keep the rest: 0x0000FFEF becomes 0x1234FFFF.
  wr(rl::DP_SEC_CNTL1, 0x0000FFEFu);
  run([&] { le->funcs->psr_program_secondary_packet(le, 0x1234); });
  EXPECT_EQ(rd(rl::DP_SEC_CNTL1), 0x1234FFFFu);
  EXPECT_EQ(writes_to(addr(rl::DP_SEC_CNTL1)).size(), 1u);
  // The line field is 16 bits wide, so 0x12345 loses its top digit and must not spill into other
  // fields.
  run([&] { le->funcs->psr_program_secondary_packet(le, 0x12345); });
  EXPECT_EQ(rd(rl::DP_SEC_CNTL1), 0x2345FFFFu);
}

TEST_F(DceLinkEncOps, front_end_routing) {
  struct Case {
    u32 before;
    orv::engine_id engine;
    bool connect;
    u32 after;
  };
  // The field has one bit per front end: DIGA is 0x01, DIGD 0x08 and DIGG 0x40. Connecting adds a
  // bit and keeps the others, so 0x01 becomes 0x41; disconnecting removes just its own, so 0x7F
  // becomes 0x77. Removing a bit that is not set changes nothing.
  const Case cases[] = {
      {0x00, orv::ENGINE_ID_DIGA, true, 0x01},  {0x01, orv::ENGINE_ID_DIGG, true, 0x41},
      {0x41, orv::ENGINE_ID_DIGA, false, 0x40}, {0x7F, orv::ENGINE_ID_DIGD, false, 0x77},
      {0x00, orv::ENGINE_ID_DIGD, false, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << " engine " << c.engine << " connect " << c.connect);
    wr(rl::DIG_BE_CNTL, 0x70050000u | c.before << 8);
    run([&] { le->funcs->connect_dig_be_to_fe(le, c.engine, c.connect); });
    EXPECT_EQ(rd(rl::DIG_BE_CNTL), 0x70050000u | c.after << 8);
  }
  // No engine: nothing touched; an engine past G warns and keeps the field.
  wr(rl::DIG_BE_CNTL, 0x0500u);
  cgs.reads.clear();
  cgs.writes.clear();
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_UNKNOWN, true); });
  EXPECT_TRUE(cgs.reads.empty());
  EXPECT_TRUE(cgs.writes.empty());
  // Engine 7 is the first value past G and has no bit in the seven-bit field. The register value
  // is compared, not the list of writes, so writing the same value back would be accepted.
  const std::string out = board([&] {
    le->funcs->connect_dig_be_to_fe(le, static_cast<orv::engine_id>(7), true);
  });
  EXPECT_NE(out.find("WARNING: at"), std::string::npos);
  EXPECT_EQ(rd(rl::DIG_BE_CNTL), 0x0500u);
}

TEST_F(DceLinkEncOps, dig_frontend_and_enable_read_back) {
  struct Case {
    u32 field;
    orv::engine_id engine;
  };
  // An engine is reported when exactly one bit is set. No bit, or several as in 0x03 and 0x41,
  // gives the unknown engine, since no single front end can be named.
  const Case cases[] = {{0x01, orv::ENGINE_ID_DIGA}, {0x04, orv::ENGINE_ID_DIGC}, {0x40, orv::ENGINE_ID_DIGG},
                        {0x00, orv::ENGINE_ID_UNKNOWN}, {0x03, orv::ENGINE_ID_UNKNOWN},
                        {0x41, orv::ENGINE_ID_UNKNOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The mode, the HPD select and bit 31 are set as well, so the read-back must mask the field
    // before it looks up the engine.
    wr(rl::DIG_BE_CNTL, 0x70030000u | c.field << 8 | 0x80000000u);
    EXPECT_EQ(le->funcs->get_dig_frontend(le), c.engine);
  }
  // Every bit except the enable bit is set, so a test of the whole register for non-zero would
  // answer wrongly.
  wr(rl::DIG_BE_EN_CNTL, 0xFFFFFFFEu);
  EXPECT_FALSE(le->funcs->is_dig_enabled(le));
  wr(rl::DIG_BE_EN_CNTL, 0x1u);
  EXPECT_TRUE(le->funcs->is_dig_enabled(le));
}

TEST_F(DceLinkEncOps, hpd_enable_and_disable_only_read_the_line) {
  poke(hpd_control(), 0x10000032u);
  run([&] {
    le->funcs->enable_hpd(le);
    le->funcs->disable_hpd(le);
  });
  // One read from each of the two calls. The line is read and left as it is, so whatever already
  // programmed it keeps its settings.
  EXPECT_EQ(std::count(cgs.reads.begin(), cgs.reads.end(), hpd_control()), 2);
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(peek(hpd_control()), 0x10000032u);
}

TEST_F(DceLinkEncOps, destroy_frees_and_clears_the_pointer) {
  // Keeps the old address for a comparison with null. The object behind it is freed by the next
  // call, so copy must not be dereferenced.
  orv::link_encoder* copy = le;
  // destroy takes the address of the pointer so that it can clear the caller's copy.
  run([&] { le->funcs->destroy(&le); });
  EXPECT_EQ(le, nullptr);
  EXPECT_NE(copy, nullptr);
  // Called by name, because le is null by now and has no funcs table to go through.
  run([&] { orv::dce110_link_encoder_destroy(&le); });   // an empty pointer is left alone
  EXPECT_EQ(le, nullptr);
  // The outer pointer may be null too, so the function has to test it before it looks at the
  // encoder pointer behind it.
  run([&] { orv::dce110_link_encoder_destroy(nullptr); });
}

}  // namespace dcelenc_ops
