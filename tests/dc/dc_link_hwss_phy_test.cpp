// The DP PHY on and off, the receiver's power state, training and test
// patterns, lane drive levels behind repeaters, the encoder a flexible link
// uses, and the compliance retrain.
#include <gtest/gtest.h>

#include "tests/dc/dc_link_hwss_rig.h"

namespace linkhwss {

using V = std::vector<std::string>;

// Appears in the log as 4x20: four lanes at rate code 20, which is 5.4 Gbit/s per lane in units of
// 0.27.
const orv::dc_link_settings kHbr2x4 = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_DISABLED,
                                       false, 0};

class DcLinkHwss : public LinkHwssTest {};

// The symbol clock is raised before the output is enabled, and the enable itself sits between the
// PHY lock and unlock. For eDP the panel is powered and its hot-plug signal awaited before all of
// that. MST differs only in the encoder operation used.
TEST_F(DcLinkHwss, enable_phy_sequences_panel_power_clocks_lock_and_output_by_signal) {
  struct Case {
    const char* what;
    orv::signal_type connector, signal;
    V want;
  };
  const Case cases[] = {
      {"DP SST", orv::SIGNAL_TYPE_DISPLAY_PORT, orv::SIGNAL_TYPE_DISPLAY_PORT,
       {"rate_change 20", "lock_phy", "enc.sst 4x20 clk4", "unlock_phy"}},
      {"eDP", orv::SIGNAL_TYPE_EDP, orv::SIGNAL_TYPE_EDP,
       {"edp_power on", "edp_hpd on", "rate_change 20", "lock_phy", "enc.sst 4x20 clk4", "unlock_phy"}},
      {"MST", orv::SIGNAL_TYPE_DISPLAY_PORT, orv::SIGNAL_TYPE_DISPLAY_PORT_MST,
       {"rate_change 20", "lock_phy", "enc.mst 4x20 clk4", "unlock_phy"}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    sink.trace.clear();
    link.connector_signal = c.connector;
    // Emptied for each row, so the rate and lane count checked at the end must have been stored by
    // this call.
    link.cur_link_settings = {};
    run([&] { orv::dp_enable_link_phy(&link, c.signal, orv::CLOCK_SOURCE_ID_EXTERNAL, &kHbr2x4); });
    EXPECT_EQ(g_log, c.want) << c.what;
    // The receiver's power byte takes 1 for normal operation and 2 for power-down. A single 1
    // means that it was woken exactly once.
    EXPECT_EQ(power_writes(), std::vector<int>{1}) << c.what;
    EXPECT_EQ(link.cur_link_settings.link_rate, orv::LINK_RATE_HIGH2) << c.what;
    EXPECT_EQ(link.cur_link_settings.lane_count, orv::LANE_COUNT_FOUR) << c.what;
  }
}

TEST_F(DcLinkHwss, enable_phy_moves_the_links_pipes_to_the_dp_clock_source_except_dto_ones) {
  // In units of 100 Hz, so this is 148.5 MHz. It reappears in the log for each pipe that gets
  // reprogrammed.
  stream.timing.pix_clk_100hz = 1485000;
  orv::dc_link other{};
  other_stream.link = &other;
  pipe(0).stream = &stream;
  pipe(0).clock_source = &pll;
  pipe(1).stream = &stream;
  pipe(1).clock_source = &dto;
  pipe(2).stream = &other_stream;
  pipe(2).clock_source = &pll;
  // A pipe with no clock source is treated like one on the wrong source and is given the DP one.
  // Together with pipe 0 that makes the two program_pix_clk entries.
  pipe(5).stream = &stream;  // no clock source yet
  // Without this block the lock_phy and unlock_phy entries vanish, while the output is still
  // enabled.
  pool.dmcu = nullptr;       // no PHY lock either
  run([&] { orv::dp_enable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT, 4, &kHbr2x4); });
  EXPECT_EQ(g_log, (V{"program_pix_clk src4 1485000", "program_pix_clk src4 1485000", "rate_change 20",
                      "enc.sst 4x20 clk4"}));
  EXPECT_EQ(pipe(0).clock_source, &dp_src);
  EXPECT_EQ(pipe(0).stream_res.pix_clk_params.requested_pix_clk_100hz, 1485000u);
  // The DTO pipe keeps its source although it is on this link, and pipe 2 keeps its PLL because
  // its stream belongs to another link.
  EXPECT_EQ(pipe(1).clock_source, &dto);
  EXPECT_EQ(pipe(2).clock_source, &pll);
  EXPECT_EQ(pipe(5).clock_source, &dp_src);
}

// While the flag is set, neither PHY enable, PHY disable nor a direct request may write the
// receiver's power state. Once it is cleared, the same direct calls write 2 for off and 1 for on.
TEST_F(DcLinkHwss, receiver_power_is_left_alone_while_external_training_owns_the_link) {
  link.sync_lt_in_progress = true;
  run([&] {
    orv::dp_enable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT, 4, &kHbr2x4);
    orv::dp_disable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT);
    orv::dp_receiver_power_ctrl(&link, true);
  });
  EXPECT_TRUE(power_writes().empty());
  link.sync_lt_in_progress = false;
  run([&] {
    orv::dp_receiver_power_ctrl(&link, false);
    orv::dp_receiver_power_ctrl(&link, true);
  });
  EXPECT_EQ(power_writes(), (std::vector<int>{2, 1}));
}

// The number after enc.off is the signal type: 32 for DP, 64 for MST and 128 for eDP. The eDP path
// takes no PHY lock; it puts the backlight out first and cuts panel power only after the output is
// off. The clock manager hears of rate 0 last in each case.
TEST_F(DcLinkHwss, disable_phy_powers_down_receiver_and_output_then_clears_the_settings) {
  struct Case {
    const char* what;
    orv::signal_type signal;
    bool keep_rx;
    V want;
    std::vector<int> power;
  };
  const Case cases[] = {
      {"DP", orv::SIGNAL_TYPE_DISPLAY_PORT, false, {"lock_phy", "enc.off 32", "unlock_phy", "rate_change 0"}, {2}},
      {"eDP", orv::SIGNAL_TYPE_EDP, false, {"backlight off", "enc.off 128", "edp_power off", "rate_change 0"}, {2}},
      {"receiver kept powered", orv::SIGNAL_TYPE_DISPLAY_PORT, true,
       {"lock_phy", "enc.off 32", "unlock_phy", "rate_change 0"}, {}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    sink.trace.clear();
    // Keeping the receiver powered drops only the power write; the output and the clock still go
    // down.
    link.wa_flags.dp_keep_receiver_powered = c.keep_rx;
    // Given real settings first, so that the unknown rate and lane count below prove that they
    // were cleared.
    link.cur_link_settings = kHbr2x4;
    run([&] { orv::dp_disable_link_phy(&link, c.signal); });
    EXPECT_EQ(g_log, c.want) << c.what;
    EXPECT_EQ(power_writes(), c.power) << c.what;
    EXPECT_EQ(link.cur_link_settings.lane_count, orv::LANE_COUNT_UNKNOWN) << c.what;
    EXPECT_EQ(link.cur_link_settings.link_rate, orv::LINK_RATE_UNKNOWN) << c.what;
  }
}

TEST_F(DcLinkHwss, mst_phy_stays_up_while_a_stream_is_allocated_and_leaves_mst_mode_after) {
  // Bit 0 of this receiver byte enables MST. Leaving MST mode clears that bit and keeps the other
  // two, so 0x7 becomes 0x6.
  sink.dpcd[0x111] = 0x7;
  link.mst_stream_alloc_table.stream_count = 1;
  link.cur_link_settings = kHbr2x4;
  // With a stream still allocated the call returns before any step, so the PHY, the receiver and
  // the stored link settings all stay as they are.
  run([&] { orv::dp_disable_link_phy_mst(&link, orv::SIGNAL_TYPE_DISPLAY_PORT_MST); });
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(sink.trace.empty());
  EXPECT_EQ(link.cur_link_settings.link_rate, orv::LINK_RATE_HIGH2);
  EXPECT_EQ(sink.dpcd[0x111], 0x7);

  link.mst_stream_alloc_table.stream_count = 0;
  run([&] { orv::dp_disable_link_phy_mst(&link, orv::SIGNAL_TYPE_DISPLAY_PORT_MST); });
  EXPECT_EQ(g_log, (V{"lock_phy", "enc.off 64", "unlock_phy", "rate_change 0"}));
  EXPECT_EQ(power_writes(), std::vector<int>{2});
  EXPECT_EQ(sink.dpcd[0x111], 0x6);
}

TEST_F(DcLinkHwss, training_patterns_map_to_phy_patterns_with_the_links_panel_mode) {
  struct Case {
    orv::dc_dp_training_pattern tps;
    bool edp_panel;
    std::string want;
  };
  // Training sequences 1 to 4 become PHY patterns 8 to 11. Video idle becomes 19, and so does the
  // unlisted value 9, which makes idle the fallback.
  const Case cases[] = {
      {orv::DP_TRAINING_PATTERN_SEQUENCE_1, false, "enc.pattern 8 mode0 size0"},
      {orv::DP_TRAINING_PATTERN_SEQUENCE_2, false, "enc.pattern 9 mode0 size0"},
      {orv::DP_TRAINING_PATTERN_SEQUENCE_3, false, "enc.pattern 10 mode0 size0"},
      {orv::DP_TRAINING_PATTERN_SEQUENCE_4, true, "enc.pattern 11 mode1 size0"},
      {orv::DP_TRAINING_PATTERN_VIDEOIDLE, false, "enc.pattern 19 mode0 size0"},
      {static_cast<orv::dc_dp_training_pattern>(9), false, "enc.pattern 19 mode0 size0"},
  };
  // The connector stays eDP for every row while only the fourth logs mode1, so the panel mode
  // follows the capability flag and not the connector type alone.
  link.connector_signal = orv::SIGNAL_TYPE_EDP;
  for (const Case& c : cases) {
    g_log.clear();
    link.dpcd_caps.panel_mode_edp = c.edp_panel;
    bool ok = false;
    run([&] { ok = orv::dp_set_hw_training_pattern(&link, c.tps, 0); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(g_log, V{c.want}) << c.tps;
  }
  g_log.clear();
  // Ten bytes hold the 80 bits of the custom pattern, and the length reaches the encoder as
  // size10.
  const orv::u8 custom[10] = {};
  run([&] { orv::dp_set_hw_test_pattern(&link, orv::DP_TEST_PATTERN_80BIT_CUSTOM, custom, 10); });
  EXPECT_EQ(g_log, V{"enc.pattern 4 mode0 size10"});
}

TEST_F(DcLinkHwss, lane_settings_behind_non_transparent_repeaters_apply_only_at_the_last_hop) {
  struct Case {
    const char* what;
    orv::lttpr_mode mode;
    orv::u8 repeaters;
    orv::u32 offset;
    bool applied;
  };
  // The repeater count is coded as a single set bit, counted down from the top: 0x80 is one
  // repeater and 0x01 is eight. In non-transparent mode the settings reach the PHY only when the
  // step equals that count. 0x03 is no valid code and counts as zero, so step 0 matches and step 2
  // doesn't.
  const Case cases[] = {
      {"no repeaters: any step", orv::LTTPR_MODE_NON_LTTPR, 0x80, 3, true},
      {"transparent: any step", orv::LTTPR_MODE_TRANSPARENT, 0x40, 0, true},
      {"one repeater, its step", orv::LTTPR_MODE_NON_TRANSPARENT, 0x80, 1, true},
      {"one repeater, the receiver's step", orv::LTTPR_MODE_NON_TRANSPARENT, 0x80, 0, false},
      {"eight repeaters, step 8", orv::LTTPR_MODE_NON_TRANSPARENT, 0x01, 8, true},
      {"eight repeaters, step 7", orv::LTTPR_MODE_NON_TRANSPARENT, 0x01, 7, false},
      {"not one bit: counts as none, step 0", orv::LTTPR_MODE_NON_TRANSPARENT, 0x03, 0, true},
      {"not one bit: counts as none, step 2", orv::LTTPR_MODE_NON_TRANSPARENT, 0x03, 2, false},
  };
  orv::link_training_settings lt{};
  lt.lane_settings[0].VOLTAGE_SWING = orv::VOLTAGE_SWING_LEVEL2;
  for (const Case& c : cases) {
    g_log.clear();
    link.lttpr_mode = c.mode;
    link.dpcd_caps.lttpr_caps.phy_repeater_cnt = c.repeaters;
    run([&] { orv::dp_set_hw_lane_settings(&link, &lt, c.offset); });
    // A step that isn't the last hop must leave the encoder untouched, so the expected log is
    // empty rather than a different setting.
    EXPECT_EQ(g_log, c.applied ? V{"enc.lanes vs2"} : V{}) << c.what;
  }
}

// The link has an encoder of its own, but both enable and disable must go to the one assigned to
// its stream, so the log shows enc2 where the other tests show enc.
TEST_F(DcLinkHwss, flexible_link_uses_the_encoder_its_stream_was_assigned) {
  link.is_dig_mapping_flexible = true;
  link.link_id = orv::dal_graphics_object_id_init(19, 1, 3);
  orv::resource_funcs funcs = kFlexPoolFuncs;
  pool.funcs = &funcs;
  state->stream_count = 1;
  state->streams[0] = &stream;
  stream.link_enc = &enc2;
  // The assignment names the link by its connector id and endpoint type, so both are copied from
  // the link to make the entry match it.
  state->res_ctx.link_enc_assignments[0] = {
      .valid = true, .ep_id = {.link_id = link.link_id, .ep_type = link.ep_type}, .eng_id = orv::ENGINE_ID_DIGC};
  run([&] {
    orv::dp_enable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT, 4, &kHbr2x4);
    orv::dp_disable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT);
  });
  EXPECT_EQ(g_log, (V{"rate_change 20", "lock_phy", "enc2.sst 4x20 clk4", "unlock_phy", "lock_phy", "enc2.off 32",
                      "unlock_phy", "rate_change 0"}));

  // A pool that keeps encoders fixed: the link's own, flexible or not.
  pool.funcs = nullptr;
  g_log.clear();
  run([&] { orv::dp_set_hw_training_pattern(&link, orv::DP_TRAINING_PATTERN_SEQUENCE_1, 0); });
  EXPECT_EQ(g_log, V{"enc.pattern 8 mode0 size0"});
}

// The encoder steps drop out, while the clock change, the PHY lock pair and the receiver power
// writes remain. Three calls run without an encoder, yet the kernel's "cut here" banner appears
// once.
TEST_F(DcLinkHwss, a_link_without_an_encoder_warns_once_and_still_powers_the_receiver) {
  link.link_enc = nullptr;
  const std::string board = on_board([&] {
    orv::dp_enable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT, 4, &kHbr2x4);
    orv::dp_disable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT);
    orv::dp_set_hw_training_pattern(&link, orv::DP_TRAINING_PATTERN_SEQUENCE_1, 0);
  });
  EXPECT_EQ(g_log, (V{"rate_change 20", "lock_phy", "unlock_phy", "lock_phy", "unlock_phy", "rate_change 0"}));
  EXPECT_EQ(dctest::count_of(board, "cut here"), 1);
  EXPECT_EQ(power_writes(), (std::vector<int>{1, 2}));
}

// Four pipes carry the stream but only pipe 0 is cycled. Pipe 1 has a pipe above it, pipe 2 has an
// ODM pipe before it and pipe 3 has no stream encoder, so the log names stream 0 alone.
TEST_F(DcLinkHwss, retrain_cycles_each_head_pipe_of_the_link_through_training) {
  stream_pipe(0).stream_res.audio = &aud;
  link.cur_link_settings = kHbr2x4;
  pipe(1).stream = &stream;
  pipe(1).top_pipe = &pipe(0);  // a plane of the same stream
  pipe(1).stream_res.stream_enc = &senc;
  pipe(2).stream = &stream;
  pipe(2).prev_odm_pipe = &pipe(0);  // an ODM column
  pipe(2).stream_res.stream_enc = &senc;
  pipe(3).stream = &stream;  // no stream encoder
  // Differs from the current four lanes at code 20, so the unblank entry "2x10" shows that the
  // requested settings were in use after training.
  orv::dc_link_settings want = {orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED, false, 0};

  // What comes before the training run and after it; the run itself is the
  // training block's.
  struct Case {
    const char* what;
    bool mute_only;
    V before, after;
  };
  // Before training, the stream is blanked, idled and disabled, its audio is stopped and the
  // output goes off. Mute-only mode leaves out just the audio2.off entry; the way back up is the
  // same in both rows.
  const Case cases[] = {
      {"audio disabled and re-enabled", false,
       {"senc1.blank", "enc.pattern 0 mode0 size0", "disable_stream 0", "audio2.off", "enc.off 32"},
       {"enable_stream 0", "unblank 0 2x10", "audio2.on", "senc1.unmute"}},
      {"endpoint mute only", true,
       {"senc1.blank", "enc.pattern 0 mode0 size0", "disable_stream 0", "enc.off 32"},
       {"enable_stream 0", "unblank 0 2x10", "audio2.on", "senc1.unmute"}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    sink.trace.clear();
    dc->debug.az_endpoint_mute_only = c.mute_only;
    // The result is dropped because this part checks the steps around the training and not whether
    // the training succeeds.
    run([&] { (void)orv::dp_retrain_link_dp_test(&link, &want, false); });
    // Both slices below index from the ends of the log. A shorter log would put the iterators out
    // of range, so the test stops here instead.
    ASSERT_GE(g_log.size(), c.before.size() + c.after.size()) << c.what;
    EXPECT_EQ(V(g_log.begin(), g_log.begin() + c.before.size()), c.before) << c.what;
    EXPECT_EQ(V(g_log.end() - c.after.size(), g_log.end()), c.after) << c.what;
    ASSERT_FALSE(power_writes().empty()) << c.what;
    // The first power write has to be the power-down; what the training writes afterwards is left
    // open.
    EXPECT_EQ(power_writes().front(), 2) << c.what;
  }

  // Nothing on the link: nothing to retrain, nothing failed.
  stream.link = nullptr;
  g_log.clear();
  bool trained = false;
  run([&] { trained = orv::dp_retrain_link_dp_test(&link, &want, false); });
  // An empty set of pipes counts as success, and no block is touched.
  EXPECT_TRUE(trained);
  EXPECT_TRUE(g_log.empty());
}

}  // namespace linkhwss

namespace linkhwss {

// Blocks and tables that lack the optional pieces: each step that needs one
// is skipped and the others still run.
TEST_F(DcLinkHwss, absent_slots_and_blocks_skip_only_their_own_step) {
  // eDP power-down without the sequencer's eDP slots or the clock manager's
  // rate slot.
  dc->hwss.edp_backlight_control = nullptr;
  dc->hwss.edp_power_control = nullptr;
  const orv::clk_mgr_funcs no_rate = {};
  clk.funcs = &no_rate;
  run([&] { orv::dp_disable_link_phy(&link, orv::SIGNAL_TYPE_EDP); });
  // Of the four eDP power-down steps only switching the output off is left, which shows that a
  // missing slot doesn't end the sequence.
  EXPECT_EQ(g_log, V{"enc.off 128"});

  // A pool without a DP clock source leaves the pipes' clocks alone.
  g_log.clear();
  pool.dp_clock_source = nullptr;
  pipe(0).stream = &stream;
  pipe(0).clock_source = &pll;
  run([&] { orv::dp_enable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT, 4, &kHbr2x4); });
  EXPECT_EQ(pipe(0).clock_source, &pll);
  // The rate_change entry is absent because the clock manager still has the empty table set above,
  // not because the DP clock source is gone.
  EXPECT_EQ(g_log, (V{"lock_phy", "enc.sst 4x20 clk4", "unlock_phy"}));

  // A clock source and an encoder without the slots asked for.
  g_log.clear();
  pool.dp_clock_source = &dp_src;
  const orv::clock_source_funcs no_program = {};
  dp_src.funcs = &no_program;
  const orv::link_encoder_funcs bare = {};
  // An empty table stays attached, so the encoder exists but can't enable its output, set lanes or
  // send a pattern. The PHY lock pair from the enable call is all that the three calls log.
  enc.funcs = &bare;
  orv::link_training_settings lt{};
  run([&] {
    orv::dp_enable_link_phy(&link, orv::SIGNAL_TYPE_DISPLAY_PORT, 4, &kHbr2x4);
    orv::dp_set_hw_lane_settings(&link, &lt, 0);
    orv::dp_set_hw_training_pattern(&link, orv::DP_TRAINING_PATTERN_SEQUENCE_1, 0);
  });
  // The pipe is moved to the DP clock source even though that source has no operation to program
  // it.
  EXPECT_EQ(pipe(0).clock_source, &dp_src);
  EXPECT_EQ(g_log, (V{"lock_phy", "unlock_phy"}));
}

// The height is never set in this test, which is why the configuration below logs h0.
TEST_F(DcLinkHwss, dsc_steps_skip_missing_blocks_and_slots) {
  stream.timing.flags.DSC = 1;
  stream.timing.h_addressable = 1920;
  stream.timing.dsc_cfg.num_slices_h = 2;
  stream.timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  orv::pipe_ctx& head = stream_pipe(0);

  // No DSC block: the stream step does nothing at all.
  head.stream_res.dsc = nullptr;
  // Called directly, the stream step accepts a missing block and quietly does nothing in both
  // directions.
  run([&] {
    orv::dp_set_dsc_on_stream(&head, true);
    orv::dp_set_dsc_on_stream(&head, false);
  });
  EXPECT_TRUE(g_log.empty());

  // No OPP: the block is configured but not started; a timing generator and
  // stream encoder without DSC slots are passed over.
  head.stream_res.dsc = &dscs[0];
  head.stream_res.opp = nullptr;
  const orv::timing_generator_funcs no_tg = {};
  tgs[0].funcs = &no_tg;
  const orv::stream_encoder_funcs no_senc = {};
  senc.funcs = &no_senc;
  run([&] {
    orv::dp_set_dsc_on_stream(&head, true);
    orv::dp_set_dsc_on_stream(&head, false);
  });
  // No dsc0.on entry: starting the block needs an output to attach to. Switching off doesn't, so
  // dsc0.off is still logged.
  EXPECT_EQ(g_log, (V{"dsc0.config w1920 h0 slices2 odm0", "dsc0.off"}));

  // An ODM column without a DSC block of its own is passed over.
  g_log.clear();
  orv::pipe_ctx& odm = pipe(1);
  odm.stream = &stream;
  head.next_odm_pipe = &odm;
  odm.prev_odm_pipe = &head;
  // The second column is reached through the link but has no block, so only the head's is switched
  // off.
  run([&] { orv::dp_set_dsc_on_stream(&head, false); });
  EXPECT_EQ(g_log, V{"dsc0.off"});
  // Unlinked again so that the last step runs on the head pipe alone.
  head.next_odm_pipe = nullptr;

  // A block without slots.
  g_log.clear();
  const orv::dsc_funcs no_dsc = {};
  dscs[0].funcs = &no_dsc;
  bool ok = false;
  run([&] { ok = orv::dp_update_dsc_config(&head); });
  // The block is present and the stream is compressed, so the update is accepted. Missing
  // operations are skipped and do not turn the answer into a failure.
  EXPECT_TRUE(ok);
  EXPECT_TRUE(g_log.empty());
}

}  // namespace linkhwss
