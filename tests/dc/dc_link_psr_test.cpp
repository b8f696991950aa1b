// PSR and backlight of an embedded panel's link: the panel instance of two
// eDP links, the PSR context and the sink's PSR configuration byte, the
// choice between the DMUB PSR object and the DMCU, and the backlight reads
// and writes through the sequencer, the ABM and the panel controller.  The
// link is the detection rig's, whose receiver on AUX channel 0 records the
// DPCD writes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "tests/dc/dc_detect_rig.h"

// Named, not anonymous: every test file of the binary is one unit.
namespace dclinkpsr {

using namespace orv;

// What the fake PSR blocks were asked and how they answer.
struct Seen {
  // The answers default to success, so a test sets just the one it wants to fail.
  bool copy_answer = true;
  bool setup_answer = true;
  bool dmcu_initialized = true;
  int copies = 0, setups = 0;
  // Shared by the DMUB copy and the DMCU set-up; the counters tell which of them filled it. It is
  // a copy, so it keeps what the firmware was handed even if the caller's context changes later.
  psr_setup copied{};
  // Minus one means that no call has come in yet, which instance 0 could not express.
  int copy_inst = -1;
  struct Enable {
    bool enable, wait;
    // The DMCU hook has no instance argument, so its entries carry -1 here.
    int inst;
  };
  std::vector<Enable> dmub_enables, dmcu_enables;
  std::vector<int> holds;
  int state_inst = -1, residency_inst = -1;
  int dmub_state_reads = 0, dmcu_state_reads = 0;
  int z10_restores = 0;
  struct Backlight {
    u32 level, ramp;
    // Kept to check that the level went to the pipe of the link asked for, not merely to some
    // pipe.
    pipe_ctx* pipe;
  };
  std::vector<Backlight> backlights;
  bool backlight_answer = true;
};
// The fakes are plain functions and captureless lambdas without a place for state, so they all
// meet in this one object. SetUp resets it, and tests that loop over cases reset it again where
// they count calls.
Seen g;

// Counts the call before answering, so a refused set-up is still seen as an attempt.
bool fake_copy(dmub_psr*, dc_link*, const psr_setup* ctx, u8 inst) {
  ++g.copies;
  g.copied = *ctx;
  g.copy_inst = inst;
  return g.copy_answer;
}
void fake_dmub_enable(dmub_psr*, bool enable, bool wait, u8 inst) { g.dmub_enables.push_back({enable, wait, inst}); }
// Answers 5 where the DMCU fake answers 3, so the value alone tells a test which block was read.
void fake_dmub_state(dmub_psr*, u32* state, u8 inst) {
  ++g.dmub_state_reads;
  g.state_inst = inst;
  *state = 5;
}
void fake_hold(dmub_psr*, u8 inst) { g.holds.push_back(inst); }
void fake_residency(dmub_psr*, u32* residency, u8 inst) {
  g.residency_inst = inst;
  *residency = 777;
}
constexpr dmub_psr_funcs kDmubFuncs = {
    .psr_copy_settings = fake_copy,
    .psr_enable = fake_dmub_enable,
    .psr_get_state = fake_dmub_state,
    .psr_hold_static = fake_hold,
    .psr_read_residency = fake_residency,
};

// The table starts zeroed, so hooks not assigned here stay null. The lambdas capture nothing and
// thus convert to the plain function pointers that the table holds.
dmcu_funcs make_dmcu_funcs() {
  dmcu_funcs f{};
  f.is_dmcu_initialized = [](dmcu*) { return g.dmcu_initialized; };
  f.setup_psr = [](dmcu*, dc_link*, const psr_setup* ctx) {
    ++g.setups;
    g.copied = *ctx;
    return g.setup_answer;
  };
  f.set_psr_enable = [](dmcu*, bool enable, bool wait) {
    g.dmcu_enables.push_back({enable, wait, -1});
    return true;
  };
  f.get_psr_state = [](dmcu*, u32* state) {
    ++g.dmcu_state_reads;
    *state = 3;
  };
  return f;
}
const dmcu_funcs kDmcuFuncs = make_dmcu_funcs();

// A 1920x1080 60 Hz timing: totals 2200 x 1125 at 148.5 MHz.
constexpr u32 kPixClk100Hz = 1485000;

// The fixture wires one eDP link to a stream on pipe 3, with a timing generator, an ABM and a
// panel controller. It prepares a DMUB PSR object and a DMCU but puts neither into the pool: each
// test sets pool.psr and pool.dmcu itself, as the choice between them is what many tests are
// about.
class DcLinkPsr : public dcdetect::DetectRig {
 protected:
  std::unique_ptr<dc_state> state = std::make_unique<dc_state>();
  dc_stream_state stream{};
  timing_generator tg{};
  dmub_psr psr{};
  dmcu mcu{};
  abm pipe_abm{};
  abm_funcs abm_ops{};
  panel_cntl panel{};
  panel_cntl_funcs panel_ops{};
  dc_plane_state plane{};
  // Further links for the table. They carry little more than a signal and a dc and are not built
  // through link creation.
  dc_link other_edp{};
  dc_link dp_link{};

  void SetUp() override {
    DetectRig::SetUp();
    g = Seen{};
    use_connector(20);
    enc.transmitter = TRANSMITTER_UNIPHY_C;
    enc.preferred_engine = ENGINE_ID_DIGB;
    psr.funcs = &kDmubFuncs;
    mcu.funcs = &kDmcuFuncs;
    pool.timing_generator_count = 4;
    dc->current_state = state.get();
    dc->links[0] = &link;
    dc->link_count = 1;
    link.link_index = 0;
    other_edp.connector_signal = SIGNAL_TYPE_EDP;
    other_edp.dc = dc.get();
    dp_link.connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
    dp_link.dc = dc.get();
    stream.link = &link;
    stream.timing.h_total = 2200;
    stream.timing.v_total = 1125;
    stream.timing.pix_clk_100hz = kPixClk100Hz;
    // Instance 2 on pipe 3: the two numbers differ, so a controller id derived from the pipe index
    // would be noticed.
    tg.inst = 2;
    // Pipe 0 drives another link; pipe 3 drives ours.
    state->res_ctx.pipe_ctx[0].stream = &other_stream;
    // The first pipe in the array belongs to a different link, so code that takes pipe 0 without
    // comparing links fails.
    other_stream.link = &dp_link;
    pipe_ctx& p = state->res_ctx.pipe_ctx[3];
    p.stream = &stream;
    p.stream_res.tg = &tg;
    p.stream_res.abm = &pipe_abm;
    pipe_abm.funcs = &abm_ops;
    panel.funcs = &panel_ops;
    link.panel_cntl = &panel;
    // Stands in for the step that leaves Z10; the tests just count how often it is asked for.
    dc->hwss.idle_state_restore = [](struct dc*) { ++g.z10_restores; };
    dc->hwss.set_backlight_level = [](pipe_ctx* pipe, u32 level, u32 ramp) {
      g.backlights.push_back({level, ramp, pipe});
      return g.backlight_answer;
    };
  }

  // The state and the panel are members of this class and are destroyed before those of the base,
  // so the borrowed pointers to them are dropped first, ahead of the rig's own teardown.
  void TearDown() override {
    dc->current_state = nullptr;
    link.panel_cntl = nullptr;
    DetectRig::TearDown();
  }

  pipe_ctx* our_pipe() { return &state->res_ctx.pipe_ctx[3]; }

  // Uses the fixture's link and stream and, unless told otherwise, a zeroed configuration, that is
  // PSR version 0 without frame capture. Tests that need a null argument or the log call
  // dc_link_setup_psr directly.
  bool setup(psr_setup* ctx, const psr_config& cfg = {}) {
    bool r = false;
    run([&] { r = dc_link_setup_psr(&link, &stream, &cfg, ctx); });
    return r;
  }

  dc_stream_state other_stream{};
};

// --- Panel instance ----------------------------------------------------------------

TEST_F(DcLinkPsr, panel_instance_is_one_only_for_the_later_of_two_edp_links) {
  // The instance depends on order among eDP links and not on link_index or table position: for DP,
  // eDP, eDP the link at position 1 has link_index 2 and is still instance 0. The result does not
  // go past 1, so a third eDP link also gets 1.
  struct Case {
    const char* name;
    std::vector<signal_type> table;  // link signals in table order; link i has index 2 * i
    u32 probe;                       // position of the asked link
    bool answers;
    unsigned int inst;
    // With two eDP links and a count of 1, the second one asks but the table shows just the first,
    // so it gets instance 0 instead of 1.
    int count = -1;  // the table's link count; -1: every entry
  };
  const Case cases[] = {
      {"lone eDP", {SIGNAL_TYPE_EDP}, 0, true, 0},
      {"first of two", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP}, 0, true, 0},
      {"second of two (indices 0 and 2)", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP}, 1, true, 1},
      {"second eDP after a DP link", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_EDP}, 2, true, 1},
      {"a DP link first is not counted", {SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP}, 1, true, 0},
      {"third eDP counts against the first", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP}, 2, true, 1},
      {"DP link has none", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_DISPLAY_PORT}, 1, false, 0},
      {"LVDS link has none", {SIGNAL_TYPE_LVDS}, 0, false, 0},
      {"entries past the link count are no links", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP}, 1, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<dc_link> links(c.table.size());
    for (size_t i = 0; i < links.size(); ++i) {
      links[i].connector_signal = c.table[i];
      // Indices 0, 2, 4 keep the link index apart from the panel instance; returning the index
      // would give 2 for the second eDP link.
      links[i].link_index = u32(2 * i);
      links[i].dc = dc.get();
      dc->links[i] = &links[i];
    }
    dc->link_count = u8(c.count < 0 ? int(links.size()) : c.count);
    // Starts at 9 because the refusing cases expect 0: the output is written even when the call
    // returns false.
    unsigned int inst = 9;
    EXPECT_EQ(dc_get_edp_link_panel_inst(&links[c.probe], &inst), c.answers);
    EXPECT_EQ(inst, c.inst);
    // The links live in a vector that ends with this round, so the table must not keep their
    // addresses.
    for (size_t i = 0; i < links.size(); ++i) dc->links[i] = nullptr;
  }
  dc->links[0] = &link;
  dc->link_count = 1;
  unsigned int inst = 9;
  // A null link is refused like a DP link, and the output is still set to 0.
  EXPECT_FALSE(dc_get_edp_link_panel_inst(nullptr, &inst));
  EXPECT_EQ(inst, 0u);
}

// Set-up, switch, state and residency each have to work out the instance and pass it on. With a
// single eDP link it would be 0 everywhere, and a forgotten argument would go unnoticed.
TEST_F(DcLinkPsr, second_edp_panel_reaches_the_dmub_as_instance_one) {
  pool.psr = &psr;
  // The other eDP link comes first both in the table and by index, which makes the fixture's link
  // the second panel.
  other_edp.link_index = 0;
  link.link_index = 2;
  dc->links[0] = &other_edp;
  dc->links[1] = &link;
  dc->link_count = 2;
  psr_setup ctx{};
  ASSERT_TRUE(setup(&ctx));
  EXPECT_EQ(g.copy_inst, 1);
  run([&] {
    // The last argument forces the static screen, which is why one hold is expected next to the
    // one enable.
    EXPECT_TRUE(dc_link_set_psr_allow_active(&link, true, false, true));
    u32 state = 0, residency = 0;
    EXPECT_TRUE(dc_link_get_psr_state(&link, &state));
    dc_link_get_psr_residency(&link, &residency);
  });
  ASSERT_EQ(g.dmub_enables.size(), 1u);
  EXPECT_EQ(g.dmub_enables[0].inst, 1);
  EXPECT_EQ(g.holds, std::vector<int>{1});
  EXPECT_EQ(g.state_inst, 1);
  EXPECT_EQ(g.residency_inst, 1);
}

// --- PSR set-up --------------------------------------------------------------------

TEST_F(DcLinkPsr, setup_fills_the_context_from_link_stream_and_pool) {
  pool.psr = &psr;
  psr_config cfg{};
  cfg.psr_exit_link_training_required = true;
  cfg.psr_sdp_transmit_line_num_deadline = 0x20;
  cfg.allow_smu_optimizations = true;
  psr_setup ctx{};
  // A stale value that the set-up must replace; controller_id is checked against 3 below.
  ctx.controller_id = 77;
  ASSERT_TRUE(setup(&ctx, cfg));
  EXPECT_EQ(ctx.channel, 0u);
  EXPECT_EQ(ctx.transmitter_id, u32(TRANSMITTER_UNIPHY_C));
  EXPECT_EQ(ctx.engine_id, u32(ENGINE_ID_DIGB));
  // The id counts from one: instance 2 gives 3, which leaves 0 for a stream that is on no pipe.
  EXPECT_EQ(ctx.controller_id, 3u);  // timing generator 2 of pipe 3
  EXPECT_EQ(ctx.phy_type, 3u);
  EXPECT_EQ(ctx.smu_phy_id, u32(TRANSMITTER_UNIPHY_C));
  EXPECT_EQ(ctx.crtc_timing_vertical_total, 1125u);
  EXPECT_TRUE(ctx.psr_supported_display_config);
  EXPECT_TRUE(ctx.psr_exit_link_training_required);
  EXPECT_FALSE(ctx.psr_frame_capture_indication_req);
  EXPECT_EQ(ctx.sdp_transmit_line_num_deadline, 0x20u);
  // 1485000 x 100 Hz is 148.5 MHz; divided by 2200 x 1125 = 2475000 pixels per frame that is 60.
  EXPECT_EQ(ctx.vsync_rate_hz, 60u);
  EXPECT_FALSE(ctx.skip_psr_wait_for_pll_lock);
  EXPECT_EQ(ctx.number_of_controllers, 4u);
  EXPECT_TRUE(ctx.rfb_update_auto_en);
  EXPECT_EQ(ctx.timehyst_frames, 2u);
  EXPECT_EQ(ctx.hyst_lines, 5u);
  EXPECT_EQ(ctx.aux_repeats, 10u);
  EXPECT_EQ(ctx.frame_delay, 0u);
  EXPECT_TRUE(ctx.allow_smu_optimizations);
  EXPECT_FALSE(ctx.allow_multi_disp_optimizations);
  // The firmware got exactly what the caller sees.
  EXPECT_EQ(g.copies, 1);
  EXPECT_EQ(g.copied.controller_id, 3u);
  EXPECT_EQ(g.copied.vsync_rate_hz, 60u);
  EXPECT_EQ(g.copy_inst, 0);
  // Set by the firmware's answer, here the true that fake_copy gives by default.
  EXPECT_TRUE(link.psr_settings.psr_feature_enabled);
}

// The byte starts from 0x05; frame capture adds 0x08 and version 2 adds 0x20, so both together
// give 0x2D, while version 1 adds nothing. The level is 0x100, or 0x110 when the CRTC disable is
// skipped.
TEST_F(DcLinkPsr, sink_configuration_byte_and_psr_level_follow_version_and_chip) {
  struct Case {
    u32 version;
    bool frame_capture;
    u32 family;
    // Matters just for some families: 146 goes from 0x100 to 0x110 with it, whereas 130 stays at
    // 0x100 although the flag is set.
    bool disable_z10;
    u8 dpcd;
    u32 level;
  };
  const Case cases[] = {
      {0, false, 141, false, 0x05, 0x100},  // PSR 1 on a discrete chip
      {0, true, 142, false, 0x0D, 0x110},   // the first APU family skips the CRTC disable
      {2, false, 143, false, 0x25, 0x110},
      {2, true, 146, false, 0x2D, 0x100},   // Vezudo Duro keeps the CRTC disable for Z10...
      {1, false, 146, true, 0x05, 0x110},   // ...unless Z10 is off
      {1, false, 144, true, 0x05, 0x110},
      {0, false, 130, true, 0x05, 0x100},
  };
  pool.dmcu = &mcu;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " family " << c.family);
    ctx.asic_id.chip_family = c.family;
    dc->debug.disable_z10 = c.disable_z10;
    // The comparison below wants exactly one write of the configuration byte, so writes of earlier
    // rounds must be gone.
    sink.trace.clear();
    psr_config cfg{};
    cfg.psr_version = c.version;
    cfg.psr_frame_capture_indication_req = c.frame_capture;
    psr_setup out{};
    ASSERT_TRUE(setup(&out, cfg));
    EXPECT_EQ(writes_of(DP_PSR_EN_CFG), std::vector<u8>{c.dpcd});
    EXPECT_EQ(out.psr_level, c.level);
    EXPECT_EQ(out.psr_frame_capture_indication_req, c.frame_capture);
  }
}

// When both blocks are present just the DMUB is asked. Whichever block is asked, its answer ends
// up in psr_feature_enabled, and the later PSR calls depend on that flag.
TEST_F(DcLinkPsr, setup_goes_to_the_dmub_before_the_dmcu_and_records_what_the_firmware_took) {
  struct Case {
    const char* name;
    bool dmub, dmcu;
    bool answer;
    int copies, setups;
  };
  const Case cases[] = {
      {"DMUB only", true, false, true, 1, 0},
      {"both: the DMUB wins", true, true, true, 1, 0},
      {"DMCU only", false, true, true, 0, 1},
      {"DMUB refuses", true, false, false, 1, 0},
      {"DMCU refuses", false, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = Seen{};
    // Both fakes get the same answer, so the stored flag is right whichever block was used; the
    // call counts show which one it was.
    g.copy_answer = g.setup_answer = c.answer;
    pool.psr = c.dmub ? &psr : nullptr;
    pool.dmcu = c.dmcu ? &mcu : nullptr;
    // Starts opposite to the expected value, so both a true and a false have to be written by the
    // set-up.
    link.psr_settings.psr_feature_enabled = !c.answer;
    psr_setup out{};
    // True even when the firmware refuses: the result says that the set-up was carried out, and
    // psr_feature_enabled says whether PSR can be used.
    EXPECT_TRUE(setup(&out));
    EXPECT_EQ(g.copies, c.copies);
    EXPECT_EQ(g.setups, c.setups);
    EXPECT_EQ(link.psr_settings.psr_feature_enabled, c.answer);
  }
}

// Each case breaks one precondition and leaves the others intact, so each check is exercised by
// itself.
TEST_F(DcLinkPsr, setup_refuses_without_link_psr_block_or_edp_and_touches_nothing) {
  psr_config cfg{};
  struct Case {
    const char* name;
    bool null_link;
    bool psr_block;
    signal_type signal;
    bool null_stream = false, null_config = false;
  };
  const Case cases[] = {
      {"no link", true, true, SIGNAL_TYPE_EDP},
      {"no PSR block", false, false, SIGNAL_TYPE_EDP},
      {"DP link", false, true, SIGNAL_TYPE_DISPLAY_PORT},
      {"LVDS link", false, true, SIGNAL_TYPE_LVDS},
      {"no stream", false, true, SIGNAL_TYPE_EDP, true, false},
      {"no configuration", false, true, SIGNAL_TYPE_EDP, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pool.psr = c.psr_block ? &psr : nullptr;
    link.connector_signal = c.signal;
    sink.trace.clear();
    psr_setup out{};
    // The 9 must turn into 0 although the call fails: the context is cleared before the arguments
    // are judged, even for a null link. A caller therefore cannot keep values in it across a
    // refused set-up.
    out.controller_id = 9;
    bool r = true;
    run([&] {
      r = dc_link_setup_psr(c.null_link ? nullptr : &link, c.null_stream ? nullptr : &stream,
                            c.null_config ? nullptr : &cfg, &out);
    });
    EXPECT_FALSE(r);
    EXPECT_EQ(out.controller_id, 0u);
    // The sink must not be switched to PSR when the source side refuses.
    EXPECT_TRUE(writes_of(DP_PSR_EN_CFG).empty());
    EXPECT_EQ(g.copies, 0);
  }
}

// None of these inputs makes the set-up fail; each has a fixed replacement value instead. Zero
// totals must not lead to a division by zero, and a PHY without an SMU id gives 0xFFFFFFFF.
TEST_F(DcLinkPsr, odd_transmitters_timings_and_pipes_give_defined_context_values) {
  pool.psr = &psr;
  struct Case {
    const char* name;
    transmitter tx;
    u32 h_total, v_total;
    bool stream_on_a_pipe;
    // The rate needs both totals, while the line count follows the vertical one: with a horizontal
    // total of 0 and 1125 lines the rate is 0 and the hysteresis still 5.
    u32 smu_phy_id, vsync, hyst, controller;
  };
  const Case cases[] = {
      {"UNIPHY G", TRANSMITTER_UNIPHY_G, 2200, 1125, true, 9, 60, 5, 3},
      {"unknown transmitter", TRANSMITTER_UNKNOWN, 2200, 1125, true, 0xFFFFFFFF, 60, 5, 3},
      {"highest SMU PHY", transmitter(10), 2200, 1125, true, 10, 60, 5, 3},
      {"past the SMU PHYs", transmitter(11), 2200, 1125, true, 0xFFFFFFFF, 60, 5, 3},
      {"no totals", TRANSMITTER_UNIPHY_A, 0, 0, true, 0, 0, 0, 3},
      {"no horizontal total", TRANSMITTER_UNIPHY_A, 0, 1125, true, 0, 0, 5, 3},
      {"144 Hz", TRANSMITTER_UNIPHY_A, 2080, 1157, true, 0, 144, 5, 3},
      {"stream on no pipe", TRANSMITTER_UNIPHY_A, 2200, 1125, false, 0, 60, 5, 0},
  };
  std::string board;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enc.transmitter = c.tx;
    stream.timing.h_total = c.h_total;
    stream.timing.v_total = c.v_total;
    // The 144 Hz case needs its own clock: 346.55 MHz over 2080 x 1157 = 2406560 pixels is just
    // above 144. The other cases keep 148.5 MHz.
    stream.timing.pix_clk_100hz = c.vsync == 144 ? 3465500 : kPixClk100Hz;
    // Without a pipe there is no timing generator to take the id from, so the controller id is 0
    // and the call still succeeds.
    our_pipe()->stream = c.stream_on_a_pipe ? &stream : nullptr;
    psr_setup out{};
    board += on_board([&] {
      psr_config cfg{};
      EXPECT_TRUE(dc_link_setup_psr(&link, &stream, &cfg, &out));
    });
    EXPECT_EQ(out.smu_phy_id, c.smu_phy_id);
    EXPECT_EQ(out.vsync_rate_hz, c.vsync);
    EXPECT_EQ(out.hyst_lines, c.hyst);
    EXPECT_EQ(out.controller_id, c.controller);
  }
  // The log is gathered over all the cases, so this one line must come from TRANSMITTER_UNKNOWN
  // and from no other round.
  EXPECT_EQ(dctest::count_of(board, "Unknown transmitter value -1\n"), 1);
}

// --- PSR switch --------------------------------------------------------------------

TEST_F(DcLinkPsr, allow_active_takes_the_dmub_then_an_initialised_dmcu) {
  // Each case pairs the blocks present and the request with the hooks expected to run. A DMCU
  // counts just while it reports itself initialised, and neither block is switched unless
  // psr_feature_enabled is set.
  struct Case {
    const char* name;
    bool dmub, dmcu, dmcu_init, feature;
    bool allow, wait, force_static;
    signal_type signal;
    bool result;
    // Separate from the result, because the wish is stored before a block is found: a DMCU that is
    // not running gives false, yet psr_allow_active has changed. A DP link, or a forced static
    // screen without a DMUB, is turned away earlier and leaves the flag as it was.
    bool flag_set;  // psr_allow_active changed to `allow`
    // Z10 is left just when PSR is forbidden, with either block, and not when it is allowed.
    int dmub_enables, holds, dmcu_enables, z10;
  };
  const Case cases[] = {
      {"DMUB allow", true, false, false, true, true, false, false, SIGNAL_TYPE_EDP, true, true, 1, 0, 0, 0},
      {"DMUB forbid waits and leaves Z10", true, false, false, true, false, true, false, SIGNAL_TYPE_EDP, true, true, 1,
       0, 0, 1},
      {"DMUB force static", true, false, false, true, true, false, true, SIGNAL_TYPE_EDP, true, true, 1, 1, 0, 0},
      {"DMUB without the feature", true, false, false, false, true, false, false, SIGNAL_TYPE_EDP, false, true, 0, 0,
       0, 0},
      {"DMUB without the feature falls to the DMCU", true, true, true, false, true, false, false, SIGNAL_TYPE_EDP,
       false, true, 0, 0, 0, 0},
      {"DMCU allow", false, true, true, true, true, false, false, SIGNAL_TYPE_EDP, true, true, 0, 0, 1, 0},
      {"DMCU forbid", false, true, true, true, false, true, false, SIGNAL_TYPE_EDP, true, true, 0, 0, 1, 1},
      {"DMCU not running", false, true, false, true, true, false, false, SIGNAL_TYPE_EDP, false, true, 0, 0, 0, 0},
      {"DMCU force static", false, true, true, true, true, false, true, SIGNAL_TYPE_EDP, false, false, 0, 0, 0, 0},
      {"no block force static", false, false, false, true, true, false, true, SIGNAL_TYPE_EDP, false, false, 0, 0, 0,
       0},
      {"DP link", true, false, false, true, false, false, false, SIGNAL_TYPE_DISPLAY_PORT, false, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = Seen{};
    g.dmcu_initialized = c.dmcu_init;
    pool.psr = c.dmub ? &psr : nullptr;
    pool.dmcu = c.dmcu ? &mcu : nullptr;
    link.connector_signal = c.signal;
    link.psr_settings.psr_feature_enabled = c.feature;
    // Starts opposite to the request, so a flag that was not stored shows up in both directions.
    link.psr_settings.psr_allow_active = !c.allow;
    bool r = !c.result;
    run([&] { r = dc_link_set_psr_allow_active(&link, c.allow, c.wait, c.force_static); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(link.psr_settings.psr_allow_active, c.flag_set ? c.allow : !c.allow);
    // An assertion and not an expectation, because the loops below check the recorded arguments
    // and would pass on an empty list.
    ASSERT_EQ(int(g.dmub_enables.size()), c.dmub_enables);
    EXPECT_EQ(int(g.holds.size()), c.holds);
    ASSERT_EQ(int(g.dmcu_enables.size()), c.dmcu_enables);
    EXPECT_EQ(g.z10_restores, c.z10);
    for (const auto& e : g.dmub_enables) EXPECT_TRUE(e.enable == c.allow && e.wait == c.wait && e.inst == 0);
    for (const auto& e : g.dmcu_enables) EXPECT_TRUE(e.enable == c.allow && e.wait == c.wait);
  }
}

// Two ways in from outside the link code: the layer table must hold this very function, and the
// core switch must find the link through the streams of the current state.
TEST_F(DcLinkPsr, layer_table_and_core_switch_reach_the_link_psr) {
  EXPECT_EQ(dc_layers()->link_set_psr_allow_active, &dc_link_set_psr_allow_active);
  pool.psr = &psr;
  // Set by hand because no set-up runs in this test; without it the DMUB would not be asked.
  link.psr_settings.psr_feature_enabled = true;
  link.psr_settings.psr_allow_active = false;
  state->streams[0] = &stream;
  state->stream_count = 1;
  bool r = false;
  run([&] { r = dc_set_psr_allow_active(dc.get(), true); });
  // The state's stream list just borrows the fixture's stream, so it is emptied again once the
  // call is done.
  state->streams[0] = nullptr;
  state->stream_count = 0;
  EXPECT_TRUE(r);
  EXPECT_TRUE(link.psr_settings.psr_allow_active);
  ASSERT_EQ(g.dmub_enables.size(), 1u);
  EXPECT_TRUE(g.dmub_enables[0].enable);
}

// A block that exists but has null hooks must not be called through them. It also does not count
// as having accepted the settings, although the set-up itself returns true.
TEST_F(DcLinkPsr, psr_blocks_without_operations_are_skipped) {
  const dmub_psr_funcs no_dmub{};
  const dmcu_funcs no_dmcu{};
  dmub_psr bare_psr{};
  bare_psr.funcs = &no_dmub;
  dmcu bare_mcu{};
  bare_mcu.funcs = &no_dmcu;
  for (bool dmub : {true, false}) {
    SCOPED_TRACE(dmub ? "DMUB" : "DMCU");
    pool.psr = dmub ? &bare_psr : nullptr;
    pool.dmcu = dmub ? nullptr : &bare_mcu;
    link.psr_settings.psr_feature_enabled = true;
    psr_setup out{};
    EXPECT_TRUE(setup(&out));
    EXPECT_FALSE(link.psr_settings.psr_feature_enabled);  // nobody took the settings
    // The set-up has just cleared the flag; it is raised again so that the calls below get as far
    // as looking for the missing hooks.
    link.psr_settings.psr_feature_enabled = true;
    u32 state = 42, residency = 99;
    bool allowed = false, read = false;
    run([&] {
      // Force static is asked for in the DMUB round alone, as the switch refuses it without a
      // DMUB. It covers the missing hold hook along with the missing enable hook.
      allowed = dc_link_set_psr_allow_active(&link, true, false, dmub);
      read = dc_link_get_psr_state(&link, &state);
      dc_link_get_psr_residency(&link, &residency);
    });
    // A DMCU that cannot say it runs is not used.
    EXPECT_EQ(allowed, dmub);
    EXPECT_TRUE(read);
    // The two reads differ when no hook answers: the state variable keeps the caller's 42, while
    // the residency is set to 0. Callers of the state read should therefore initialise their
    // variable.
    EXPECT_EQ(state, 42u);
    EXPECT_EQ(residency, 0u);
  }
  // A link without a DDC pair has channel 0.
  pool.psr = &psr;
  link.ddc = nullptr;
  psr_setup out{};
  // A stale channel, to show that the 0 below is written and was not there from the start.
  out.channel = 5;
  EXPECT_TRUE(setup(&out));
  EXPECT_EQ(out.channel, 0u);
  // The rig's link gets its DDC pair back before teardown.
  link.ddc = ddc;
}

// --- PSR state and residency ----------------------------------------------------------

TEST_F(DcLinkPsr, state_and_residency_come_from_the_block_that_runs_psr) {
  // The DMUB is preferred when both blocks are present. The state read returns true for an eDP
  // link even if no block wrote a value, so true does not mean that the state is fresh; just the
  // DP link gets false.
  struct Case {
    const char* name;
    bool dmub, dmcu, feature;
    signal_type signal;
    bool answers;
    // The DMCU case expects a residency of 0: that figure comes from the DMUB alone, and otherwise
    // the output is zeroed.
    u32 state, residency;
  };
  const Case cases[] = {
      {"DMUB", true, true, true, SIGNAL_TYPE_EDP, true, 5, 777},
      {"DMCU", false, true, true, SIGNAL_TYPE_EDP, true, 3, 0},
      {"feature off", true, true, false, SIGNAL_TYPE_EDP, true, 42, 0},
      {"no block", false, false, true, SIGNAL_TYPE_EDP, true, 42, 0},
      {"DP link", true, true, true, SIGNAL_TYPE_DISPLAY_PORT, false, 42, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pool.psr = c.dmub ? &psr : nullptr;
    pool.dmcu = c.dmcu ? &mcu : nullptr;
    link.psr_settings.psr_feature_enabled = c.feature;
    link.connector_signal = c.signal;
    // Neither start value is one that the fakes return, so an untouched, a zeroed and an answered
    // output can be told apart.
    u32 state = 42, residency = 99;
    bool r = !c.answers;
    run([&] {
      r = dc_link_get_psr_state(&link, &state);
      dc_link_get_psr_residency(&link, &residency);
    });
    EXPECT_EQ(r, c.answers);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(residency, c.residency);
  }
}

// --- Backlight ---------------------------------------------------------------------

TEST_F(DcLinkPsr, backlight_level_goes_to_the_sequencer_of_the_links_first_pipe) {
  // The result is not simply whether the level was set: a DP link returns true without a call,
  // while an eDP link without a pipe returns false because there is nowhere to send the level.
  struct Case {
    const char* name;
    signal_type signal;
    bool on_pipe, with_plane, sequencer_answer;
    bool result;
    int calls;
    // The caller asks for 40 every time; without a plane on the pipe the ramp is replaced by 0.
    u32 ramp;
  };
  const Case cases[] = {
      {"eDP with a plane ramps", SIGNAL_TYPE_EDP, true, true, true, true, 1, 40},
      {"LVDS without a plane jumps", SIGNAL_TYPE_LVDS, true, false, true, true, 1, 0},
      {"eDP driving no stream", SIGNAL_TYPE_EDP, false, true, true, false, 0, 0},
      {"DP link is left alone", SIGNAL_TYPE_DISPLAY_PORT, true, true, true, true, 0, 0},
      {"sequencer could not set it", SIGNAL_TYPE_EDP, true, true, false, false, 1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = Seen{};
    g.backlight_answer = c.sequencer_answer;
    link.connector_signal = c.signal;
    our_pipe()->stream = c.on_pipe ? &stream : nullptr;
    our_pipe()->plane_state = c.with_plane ? &plane : nullptr;
    bool r = !c.result;
    const std::string board = on_board([&] { r = dc_link_set_backlight_level(&link, 0x8000, 40); });
    EXPECT_EQ(r, c.result);
    // Expected in every case, also where no call follows: the level is logged before the link is
    // examined. 0x8000 is 32768.
    EXPECT_NE(board.find("New Backlight level: 32768 (0x8000)\n"), std::string::npos);
    ASSERT_EQ(int(g.backlights.size()), c.calls);
    if (c.calls) {
      // Pipe 3, although pipe 0 has a stream as well: the search compares the stream's link and
      // does not stop at the first busy pipe.
      EXPECT_EQ(g.backlights[0].pipe, our_pipe());
      EXPECT_EQ(g.backlights[0].level, 0x8000u);
      EXPECT_EQ(g.backlights[0].ramp, c.ramp);
    }
  }
  our_pipe()->plane_state = nullptr;
  // With the pipe and the signal in order, the missing sequencer hook is the one reason left for
  // the false result.
  dc->hwss.set_backlight_level = nullptr;
  our_pipe()->stream = &stream;
  link.connector_signal = SIGNAL_TYPE_EDP;
  bool r = true;
  run([&] { r = dc_link_set_backlight_level(&link, 0x8000, 0); });
  EXPECT_FALSE(r);
}

TEST_F(DcLinkPsr, backlight_reads_ask_the_panel_while_the_dmcu_is_down_else_the_abm) {
  // Three different numbers, so each value read back names its source: the ABM's current level,
  // its target, or the panel.
  abm_ops.get_current_backlight = [](abm*) { return 0x1234u; };
  abm_ops.get_target_backlight = [](abm*) { return 0x5678u; };
  panel_ops.get_current_backlight = [](panel_cntl*) { return 0xABCDu; };
  struct Case {
    const char* name;
    // A missing DMCU and one that is down are different cases: without one the ABM is read, and
    // just a present but uninitialised one sends the current level to the panel.
    bool dmcu, dmcu_init, on_pipe, abm_reads, panel_reads;
    // Minus one means that the value cannot be read. The panel read needs no pipe, so with the
    // DMCU down and no stream the current level is still 0xABCD while the target is -1.
    int current, target;
  };
  const Case cases[] = {
      {"DMCU running: ABM", true, true, true, true, true, 0x1234, 0x5678},
      {"no DMCU: ABM", false, false, true, true, true, 0x1234, 0x5678},
      {"DMCU down: panel", true, false, true, true, true, 0xABCD, 0x5678},
      {"DMCU down, panel cannot read", true, false, true, true, false, -1, 0x5678},
      {"DMCU down, no pipe: panel", true, false, false, true, true, 0xABCD, -1},
      {"no pipe", false, false, false, true, true, -1, -1},
      {"ABM cannot read", false, false, true, false, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.dmcu_initialized = c.dmcu_init;
    pool.dmcu = c.dmcu ? &mcu : nullptr;
    our_pipe()->stream = c.on_pipe ? &stream : nullptr;
    abm_funcs none{};
    pipe_abm.funcs = c.abm_reads ? &abm_ops : &none;
    panel_cntl_funcs no_panel{};
    panel.funcs = c.panel_reads ? &panel_ops : &no_panel;
    EXPECT_EQ(dc_link_get_backlight_level(&link), c.current);
    // The target comes from the ABM whatever the DMCU does, so the cases with the DMCU down still
    // expect 0x5678 when there is a pipe.
    EXPECT_EQ(dc_link_get_target_backlight_pwm(&link), c.target);
  }
  // A null link gives the same -1 as a value that cannot be read, so callers need just one failure
  // check.
  EXPECT_EQ(dc_link_get_backlight_level(nullptr), -1);
  EXPECT_EQ(dc_link_get_target_backlight_pwm(nullptr), -1);
}

}  // namespace dclinkpsr
