// PSR through the DMUB firmware: the state mapping and its retries, the
// enable wait, the level and static-hold commands, the residency request,
// and the set-up commands with their byte layout and refusals.
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dce_dmub_rig.h"

namespace dcedmubpsr {

namespace h = dcedmub::h;
using dcedmub::le16;
using dcedmub::le32;
using orv::u32;
using orv::u8;

// Tests PSR control by playing the firmware: answer supplies the reply to a request, called with
// the poll number, while state_reads and gpints() show how often and with what argument the driver
// asked. Orders to the firmware travel as commands collected by fresh(), whereas state and
// residency are asked for through the GPINT register. The enable wait and the level command depend
// on the state query, so their tests first choose an answer. The second fixture adds a display
// state with a stream, pipe and link, which copying the settings needs.
class DceDmubPsr : public dcedmub::DceDmubTest {
 protected:
  orv::dmub_psr* psr = nullptr;

  void SetUp() override {
    DceDmubTest::SetUp();
    machine.run_program([&] { psr = orv::dmub_psr_create(&ctx); });
    ASSERT_NE(psr, nullptr);
    // Leaves the command list empty, so the counts in the tests begin at zero.
    fresh();
  }
  void TearDown() override {
    // Destroying goes through the address of the pointer and sets it to null, and it runs before
    // the base class takes the context down.
    machine.run_program([&] { orv::dmub_psr_destroy(&psr); });
    EXPECT_EQ(psr, nullptr);
    DceDmubTest::TearDown();
  }
  // The odd start value makes it visible if the query returns without storing a state.
  u32 get_state(u8 inst = 0) {
    u32 state = 1234;
    machine.run_program([&] { psr->funcs->psr_get_state(psr, &state, inst); });
    return state;
  }
};

TEST_F(DceDmubPsr, create_fills_the_context_and_the_six_slots) {
  EXPECT_EQ(psr->ctx, &ctx);
  EXPECT_EQ(psr->funcs, &orv::dmub_psr_funcs_table);
  const orv::dmub_psr_funcs& f = *psr->funcs;
  EXPECT_TRUE(f.psr_copy_settings && f.psr_enable && f.psr_get_state && f.psr_apply_level && f.psr_hold_static &&
              f.psr_read_residency);
}

TEST_F(DceDmubPsr, firmware_states_map_to_the_psr_states_and_unknown_ones_to_inactive) {
  // The firmware's codes have gaps while the driver's states run from 0 to 15 without any: 0x21
  // becomes 4 and 0x30 becomes 5. The whole word is compared, so 0x110 is unknown and gives 0,
  // although its low byte alone would give 1.
  const struct {
    u32 raw, want;
  } cases[] = {
      {0x00, 0},  {0x10, 1},  {0x11, 2},  {0x20, 3},  {0x21, 4},  {0x30, 5},  {0x31, 6},  {0x40, 7},  {0x41, 8},
      {0x42, 9},  {0x43, 10}, {0x44, 11}, {0x50, 12}, {0x51, 13}, {0x52, 14}, {0x53, 15}, {0x22, 0},  {0x12, 0},
      {0x45, 0},  {0x54, 0},  {0xFF, 0},  {0x01, 0},  {0x110, 0},
  };
  for (const auto& c : cases) {
    answer = [&](int) { return c.raw; };
    EXPECT_EQ(get_state(), c.want) << "raw " << c.raw;
  }
  // The request carries the panel instance.
  get_state(3);
  const auto g = gpints(7);
  ASSERT_FALSE(g.empty());
  // The entry reads as the request number, 7 for the state, followed by its argument, the panel
  // instance.
  EXPECT_EQ(g.back(), "gpint 7 3");
}

TEST_F(DceDmubPsr, a_firmware_that_never_answers_leaves_the_state_invalid_after_every_attempt) {
  rig.model->faults().gpint_silent = true;
  // Starts as the inactive state, so the invalid state seen afterwards must have been stored by
  // the query.
  u32 state = 0;
  const std::string board = on_board([&] { psr->funcs->psr_get_state(psr, &state, 0); });
  EXPECT_EQ(state, orv::DMUB_PSR_STATE_INVALID);
  // The model did not get as far as answering, so the attempts are counted by writes to the
  // request register instead.
  EXPECT_EQ(state_reads, 0);
  EXPECT_EQ(rig.writes_of(h::mmDMCUB_GPINT_DATAIN1), 1001);   // one request per attempt
  EXPECT_NE(board.find("WARNING: at"), std::string::npos) << board;
}

TEST_F(DceDmubPsr, enable_and_disable_send_their_command_with_version_and_panel) {
  for (const bool enable : {true, false}) {
    machine.run_program([&] { psr->funcs->psr_enable(psr, enable, false, 2); });
    const auto cmds = fresh();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0][0], 0x40);
    // Enable and disable are separate subtypes, 2 and 3, and not one command with a flag.
    EXPECT_EQ(cmds[0][1], enable ? 2 : 3);
    EXPECT_EQ(cmds[0][3] & 0x3F, 0);
    // Version and panel stand in bytes 4 and 5, and the same pair occurs in the hold-static
    // command.
    EXPECT_EQ(cmds[0][4], 1);
    EXPECT_EQ(cmds[0][5], 2);
  }
  EXPECT_TRUE(gpints(7).empty());   // without wait nothing is polled
}

// Polls count from 0, so a state that shows at poll n takes n + 1 polls: 5 gives 6, and 999 gives
// 1000 without a warning. Poll 1000 is the last one allowed; it makes 1001 polls and warns even
// though the state arrives there.
TEST_F(DceDmubPsr, enable_wait_polls_until_the_wanted_state_and_warns_only_at_the_last_poll) {
  struct Case {
    bool enable;
    int ready_at;   // the poll at which the wanted state shows; -1 never
    int want_polls;
    bool warns;
  };
  // One-time warnings: the cases that must not warn run first.
  const Case cases[] = {
      {false, 0, 1, false},       // already inactive: one poll
      {true, 0, 1, false},
      {true, 5, 6, false},
      {true, 999, 1000, false},   // the poll before the last
      {true, 1000, 1001, true},   // the last poll
  };
  for (const Case& c : cases) {
    // Restarts the poll count, on which both ready_at and want_polls are based.
    state_reads = 0;
    // 0x10 is a firmware code that maps to state 1, so enabling waits for a state other than
    // inactive and disabling waits for state 0.
    const u32 wanted = c.enable ? 0x10 : 0x00, other = c.enable ? 0x00 : 0x10;
    answer = [&](int n) { return c.ready_at >= 0 && n >= c.ready_at ? wanted : other; };
    const std::string board = on_board([&] { psr->funcs->psr_enable(psr, c.enable, true, 0); });
    EXPECT_EQ(state_reads, c.want_polls) << c.ready_at;
    EXPECT_EQ(board.find("WARNING: at") != std::string::npos, c.warns) << c.ready_at << board;
  }
}

// The firmware stays inactive for good. The wait must end by itself after the same 1001 polls
// instead of holding the caller forever.
TEST_F(DceDmubPsr, enable_wait_for_a_state_that_never_comes_gives_up_after_the_last_poll) {
  answer = [](int) { return 0u; };
  machine.run_program([&] { psr->funcs->psr_enable(psr, true, true, 0); });
  EXPECT_EQ(state_reads, 1001);
}

// The driver asks for the state first: 0 is inactive and drops the level without a command, while
// 0x20 maps to state 3 and lets it through.
TEST_F(DceDmubPsr, a_level_is_sent_only_while_psr_is_active) {
  answer = [](int) { return 0u; };
  machine.run_program([&] { psr->funcs->psr_apply_level(psr, 0x1234, 1); });
  EXPECT_TRUE(fresh().empty());
  answer = [](int) { return 0x20u; };
  machine.run_program([&] { psr->funcs->psr_apply_level(psr, 0xABCD, 1); });
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0][0], 0x40);
  EXPECT_EQ(cmds[0][1], 4);
  EXPECT_EQ(cmds[0][3] & 0x3F, 4);
  // The level takes two bytes, low byte first, followed by the version and the panel.
  EXPECT_EQ(le16(cmds[0], 4), 0xABCDu);
  EXPECT_EQ(cmds[0][6], 1);
  EXPECT_EQ(cmds[0][7], 1);
  // The state query used the same panel as the level, so the state of another panel does not
  // decide.
  EXPECT_EQ(gpints(7).back(), "gpint 7 1");
}

// Sent without setting an answer, since holding static does not depend on the current PSR state
// here. Byte 5 is the panel, 4.
TEST_F(DceDmubPsr, hold_static_sends_force_static) {
  machine.run_program([&] { psr->funcs->psr_hold_static(psr, 4); });
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0][1], 5);
  EXPECT_EQ(cmds[0][4], 1);
  EXPECT_EQ(cmds[0][5], 4);
}

TEST_F(DceDmubPsr, residency_asks_with_the_panel_in_the_high_byte_and_stores_the_answer) {
  answer = [](int) { return 0x00C0FFEEu; };
  u32 residency = 0;
  machine.run_program([&] { psr->funcs->psr_read_residency(psr, &residency, 2); });
  EXPECT_EQ(residency, 0x00C0FFEEu);
  ASSERT_EQ(gpints(9).size(), 1u);
  // Panel 2 moved up by eight bits is 512. The state query differs: it passes the panel in the low
  // bits.
  EXPECT_EQ(gpints(9)[0], "gpint 9 512");
}

// A state whose pipe 2 carries a stream on the eDP link.
class DceDmubPsrSetup : public DceDmubPsr {
 protected:
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state stream{};
  orv::dc_link link{};
  orv::link_encoder enc{};
  orv::link_encoder_funcs enc_funcs{};
  orv::dpp dpp{};
  orv::output_pixel_processor opp{};
  orv::timing_generator tg{};
  orv::psr_setup setup{};
  // Static because the encoder hooks are captureless lambdas stored as function pointers and have
  // no fixture object to write to. It outlives a single test, so arrange() has to clear it.
  static inline std::vector<std::string> calls;

  void SetUp() override {
    DceDmubPsr::SetUp();
    arrange();
  }
  // Restores the complete working arrangement, not just the first set-up. The table-driven tests
  // call it before each case to undo the previous change.
  void arrange() {
    calls.clear();
    *state = orv::dc_state{};
    core.current_state = state.get();
    link.connector_signal = orv::SIGNAL_TYPE_EDP;
    link.psr_settings.psr_version = orv::DC_PSR_VERSION_1;
    link.link_enc = &enc;
    enc.funcs = &enc_funcs;
    enc_funcs.psr_program_dp_dphy_fast_training = [](orv::link_encoder*, bool exit) {
      calls.push_back(std::string("fast_training ") + (exit ? "1" : "0"));
    };
    enc_funcs.psr_program_secondary_packet = [](orv::link_encoder*, unsigned int line) {
      calls.push_back("secondary_packet " + std::to_string(line));
    };
    stream.link = &link;
    orv::pipe_ctx& p = state->res_ctx.pipe_ctx[2];
    p.stream = &stream;
    // The block instances differ from one another, from 3 to 6 with the MPCC, so two swapped bytes
    // in the command would be noticed.
    dpp.inst = 3;
    opp.inst = 4;
    tg.inst = 5;
    p.plane_res.dpp = &dpp;
    p.plane_res.mpcc_inst = 6;
    p.stream_res.opp = &opp;
    p.stream_res.tg = &tg;
    setup.channel = 7;
    setup.transmitter_id = 8;
    setup.engine_id = 9;
    setup.psr_exit_link_training_required = true;
    setup.psr_frame_capture_indication_req = true;
    // Needs more than one byte: 0x1A2 is 418, which the encoder hook receives as a number and the
    // command carries as the bytes 0xA2, 0x01.
    setup.sdp_transmit_line_num_deadline = 0x1A2;
    // The command has 16 bits for the level, so of this value 0x0F0F is sent and the upper half is
    // dropped.
    setup.psr_level = 0xDEAD0F0F;
    setup.frame_delay = 11;
    setup.allow_smu_optimizations = true;
    setup.allow_multi_disp_optimizations = true;
  }
  // Starts from false, so a true result has to come from the call.
  bool copy(u8 inst = 1) {
    bool ok = false;
    machine.run_program([&] { ok = psr->funcs->psr_copy_settings(psr, &link, &setup, inst); });
    return ok;
  }
};

TEST_F(DceDmubPsrSetup, copy_settings_sends_the_version_then_the_settings_of_the_streams_pipe) {
  core.debug.visual_confirm = orv::VISUAL_CONFIRM_PSR;
  core.debug.fec_enable_delay_in100us = 12;
  link.fec_state = orv::dc_link_fec_enabled;
  ASSERT_TRUE(copy(1));
  // The encoder is prepared with the exit training flag first and the transmit line second.
  EXPECT_EQ(calls, (std::vector<std::string>{"fast_training 1", "secondary_packet 418"}));
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 2u);
  const auto& v = cmds[0];
  EXPECT_EQ(v[0], 0x40);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[3] & 0x3F, 8);
  // PSR version 1 is sent as 0. The next test shows the word for a version the driver does not
  // map, all ones.
  EXPECT_EQ(le32(v, 4), 0u);
  EXPECT_EQ(v[8], 1);
  EXPECT_EQ(v[9], 1);

  const auto& c = cmds[1];
  EXPECT_EQ(c[1], 1);
  EXPECT_EQ(c[3] & 0x3F, 36);
  // Two option bits: the lock manager alone gives 2, as the next test shows, so visual
  // confirmation adds 1.
  EXPECT_EQ(le32(c, 4), 3u);   // visual confirmation and the lock manager
  EXPECT_EQ(le16(c, 8), 0x0F0Fu);
  const std::vector<uint8_t> bytes(c.begin() + 10, c.begin() + 36);
  // Starts with the pipe's blocks, DPP 3, MPCC 6, OPP 4 and timing generator 5. Near the end, the
  // 1 and 12 in bytes 32 and 33 are the FEC state and its enable delay.
  const std::vector<uint8_t> want = {3, 6, 4, 5, 9, 8, 8, 7, 1, 11, 1, 0, 0, 1, 0xA2, 0x01, 0, 0, 0, 0, 0, 0,
                                     1, 12, 1, 1};
  EXPECT_EQ(bytes, want);
  for (size_t i = 36; i < 64; ++i) EXPECT_EQ(c[i], 0) << i;
}

TEST_F(DceDmubPsrSetup, settings_without_blocks_options_or_fec_stay_zero) {
  orv::pipe_ctx& p = state->res_ctx.pipe_ctx[2];
  // A pipe may lack these blocks. Their instance bytes are then 0, and the null pointers must not
  // be followed.
  p.plane_res.dpp = nullptr;
  p.stream_res.opp = nullptr;
  p.stream_res.tg = nullptr;
  core.debug.visual_confirm = orv::VISUAL_CONFIRM_SURFACE;
  // FEC that is ready but not enabled does not count, so its two bytes remain 0.
  link.fec_state = orv::dc_link_fec_ready;
  link.psr_settings.psr_version = 1;   // a later version than 1
  setup = {};
  ASSERT_TRUE(copy(0));
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(le32(cmds[0], 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32(cmds[1], 4), 2u);   // only the lock manager
  for (size_t i : {10u, 12u, 13u, 32u, 33u}) EXPECT_EQ(cmds[1][i], 0) << i;
  // The MPCC instance is a plain number in the pipe and not read through a pointer, so it stays 6
  // while the bytes around it drop to 0.
  EXPECT_EQ(cmds[1][11], 6);
  // Both hooks still run with cleared settings; the flag and the line number are passed on as 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"fast_training 0", "secondary_packet 0"}));
}

// The refusal has to come before any side effect: neither a command nor an encoder hook may have
// run by the time false is returned.
TEST_F(DceDmubPsrSetup, a_link_without_an_edp_pipe_or_psr_support_is_refused_without_commands) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"stream on no pipe", [&] { state->res_ctx.pipe_ctx[2].stream = nullptr; }},
      {"stream of another link", [&] { stream.link = nullptr; }},
      {"not eDP", [&] { link.connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT; }},
      {"PSR unsupported", [&] { link.psr_settings.psr_version = orv::DC_PSR_VERSION_UNSUPPORTED; }},
      {"no state", [&] { core.current_state = nullptr; }},
  };
  for (const Case& c : cases) {
    // Rebuilds the good state first, so that a case fails for its own change and not for one left
    // by the case before.
    arrange();
    c.change();
    EXPECT_FALSE(copy()) << c.what;
    EXPECT_TRUE(fresh().empty()) << c.what;
    EXPECT_TRUE(calls.empty()) << c.what;
  }
}

// The hooks are optional at three levels: the encoder, its table and the slots. If one is missing,
// the hook calls are skipped and both commands are still sent.
TEST_F(DceDmubPsrSetup, an_encoder_without_the_psr_slots_still_gets_the_settings) {
  const orv::link_encoder_funcs empty{};
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"no encoder", [&] { link.link_enc = nullptr; }},
      {"encoder without a table", [&] { enc.funcs = nullptr; }},
      {"table without the slots", [&] { enc.funcs = &empty; }},
  };
  for (const Case& c : cases) {
    arrange();
    c.change();
    EXPECT_TRUE(copy()) << c.what;
    EXPECT_EQ(fresh().size(), 2u) << c.what;
    EXPECT_TRUE(calls.empty()) << c.what;
  }
}

// Pipes 0 and 2 now carry the same stream, and the lower index wins: byte 13 is the timing
// generator instance, 1 from pipe 0 and not 5 from pipe 2.
TEST_F(DceDmubPsrSetup, the_first_pipe_of_the_link_is_taken) {
  orv::pipe_ctx& first = state->res_ctx.pipe_ctx[0];
  orv::timing_generator tg0{};
  tg0.inst = 1;
  first.stream = &stream;
  first.stream_res.tg = &tg0;
  ASSERT_TRUE(copy());
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[1][13], 1);
}

}  // namespace dcedmubpsr
