// DCN 2.1 hardware sequencer: both tables, the environment-1 variant, the
// golden-settings skip after S0i3, the system context, the power-state
// calls, ABM and backlight through the DMUB firmware (on the DMCUB model)
// or the DMCU path, the ABM capability test and the stream power cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "tests/dc/dce_dmub_rig.h"

namespace dcn21_hwseq {

using orv::u32;
using orv::u8;

// Registers of the sequencer record, anywhere in the rig's file.
constexpr u32 kTimeBase = 0x1000, kPtBaseHi = 0x1001, kPtBaseLo = 0x1002;

// What the fakes saw. The log keeps the order of calls across them, while the other fields hold
// the arguments of the latest call.
struct Calls {
  std::vector<std::string> log;
  orv::hubbub_phys_addr_config pa{};
  bool safe_to_lower = false;
  orv::dc_state* clk_ctx = nullptr;
};
// The fakes are plain functions in tables and have no place for a test object, so they reach the
// record through this pointer. They use it unchecked, so it must be set whenever the code under
// test runs.
Calls* g_calls = nullptr;

// Copies the configuration by value, so the test can still look at it after the caller's own
// structure is gone.
int fake_init_sys_ctx(orv::hubbub*, const orv::hubbub_phys_addr_config* pa) {
  g_calls->pa = *pa;
  g_calls->log.push_back("init_dchub_sys_ctx");
  return 16;
}
void fake_update_clocks(orv::clk_mgr*, orv::dc_state* ctx, bool safe) {
  g_calls->clk_ctx = ctx;
  g_calls->safe_to_lower = safe;
  g_calls->log.push_back(safe ? "update_clocks lower" : "update_clocks keep");
}
void fake_store_backlight(orv::panel_cntl*) { g_calls->log.push_back("store_backlight_level"); }
// Logs dpms_off as it stands at the moment of the call. The stream cycle test depends on this,
// because the flag has a different value before and after the call than during it.
void fake_enable_stream(orv::dc_state*, orv::pipe_ctx* pipe) {
  g_calls->log.push_back(std::string("enable dpms_off=") + (pipe->stream->dpms_off ? "1" : "0"));
}
void fake_disable_stream(orv::pipe_ctx* pipe) {
  g_calls->log.push_back(std::string("disable dpms_off=") + (pipe->stream->dpms_off ? "1" : "0"));
}

// The three ABM fakes stand in for the DMCU path. They log the numbers they receive and report
// success; a test on the DMUB path expects none of their entries.
bool fake_abm_disable(orv::abm*, unsigned int panel) {
  g_calls->log.push_back("abm disable " + std::to_string(panel));
  return true;
}
bool fake_abm_set_pipe(orv::abm*, unsigned int controller, unsigned int panel) {
  g_calls->log.push_back("abm set_pipe " + std::to_string(controller) + " " + std::to_string(panel));
  return true;
}
// The ramp and the panel are left out of the log entry, so a test sees the level and then the
// controller.
bool fake_abm_backlight(orv::abm*, unsigned int level, unsigned int ramp, unsigned int controller, unsigned int panel) {
  g_calls->log.push_back("abm backlight " + std::to_string(level) + " " + std::to_string(controller));
  return true;
}
bool dmcu_running(orv::dmcu*) { return true; }

// Slots that are not named in these tables are null, so a call through one of them would crash the
// test instead of passing unnoticed.
constexpr orv::abm_funcs kDmcuAbmFuncs = {.set_abm_immediate_disable = fake_abm_disable,
                                          .set_pipe = fake_abm_set_pipe,
                                          .set_backlight_level_pwm = fake_abm_backlight};
constexpr orv::dmcu_funcs kDmcuFuncs = {.is_dmcu_initialized = dmcu_running};
constexpr orv::hubbub_funcs kHubFuncs = {.init_dchub_sys_ctx = fake_init_sys_ctx};
constexpr orv::clk_mgr_funcs kClkFuncs = {.update_clocks = fake_update_clocks};
constexpr orv::panel_cntl_funcs kPanelFuncs = {.store_backlight_level = fake_store_backlight};

// Wires the smallest set of objects the sequencer follows: from the core to the sequencer record,
// pool and clock manager, and from the pipe to its stream, link and panel. Pipe index 1, timing
// generator 3 and panel 2 differ from each other, so a mixed-up number shows in the commands and
// in the log.
class Dcn21Hwseq : public dcedmub::DceDmubTest {
 protected:
  Calls calls;
  orv::resource_pool pool{};
  orv::dce_hwseq hws{};
  orv::dcn_hwseq_reg_record hregs{};
  orv::hubbub hub{};
  orv::clk_mgr clk{};
  orv::abm abm{};
  orv::panel_cntl panel{};
  orv::dc_link link{};
  orv::dc_stream_state stream{};
  orv::timing_generator tg{};
  orv::dc_state state{};
  orv::pipe_ctx* pipe = nullptr;
  orv::dc_layer_funcs layers{};

  void SetUp() override {
    DceDmubTest::SetUp();
    g_calls = &calls;
    // These three registers get addresses of their own; the remaining entries of the record stay
    // 0.
    hregs.MICROSECOND_TIME_BASE_DIV = kTimeBase;
    hregs.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32 = kPtBaseHi;
    hregs.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32 = kPtBaseLo;
    hws.ctx = &ctx;
    // hws.regs has the DCE record type, so the DCN record goes in through a cast and has to be
    // read back as the DCN type.
    hws.regs = reinterpret_cast<const orv::dce_hwseq_registers*>(&hregs);
    core.hwseq = &hws;
    core.res_pool = &pool;
    core.clk_mgr = &clk;
    clk.funcs = &kClkFuncs;
    hub.funcs = &kHubFuncs;
    pool.hubbub = &hub;
    // Pipes 0 to 3 belong to the pool although the state has room for more; the ABM capability
    // test checks both sides of this limit.
    pool.pipe_count = 4;
    // abm.funcs stays null here. The DMUB path must therefore work without calling through the ABM
    // table, and the DMCU test fills it in for itself.
    abm.ctx = &ctx;
    panel.funcs = &kPanelFuncs;
    panel.inst = 2;
    link.panel_cntl = &panel;
    stream.ctx = &ctx;
    stream.link = &link;
    tg.inst = 3;
    pipe = &state.res_ctx.pipe_ctx[1];
    pipe->stream = &stream;
    pipe->stream_res.tg = &tg;
    pipe->stream_res.abm = &abm;
    layers.core_link_enable_stream = fake_enable_stream;
    layers.core_link_disable_stream = fake_disable_stream;
    // The layer table is registered globally by address and this one is a fixture member, so
    // TearDown has to take it out again before the object goes away.
    orv::dc_set_layers(&layers);
    // fresh() hands back the commands sent since its last call. Dropping the result here means
    // that a test counts only its own commands.
    fresh();
  }
  void TearDown() override {
    orv::dc_set_layers(nullptr);
    g_calls = nullptr;
    DceDmubTest::TearDown();
  }
  // Not part of SetUp, because tests first change what the construction works on: the old contents
  // of the tables or the environment.
  void construct() {
    machine.run_program([&] { orv::dcn21_hw_sequencer_construct(&core); });
  }
  // Pads the expected bytes with zeros to 64, so comparing a whole command also proves that
  // nothing is left over behind its last field. The head must not be longer than 64 bytes.
  static std::vector<uint8_t> expect_cmd(std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> c(64, 0);
    std::copy(head.begin(), head.end(), c.begin());
    return c;
  }
};

TEST_F(Dcn21Hwseq, tables_hold_the_dcn21_operations_and_clear_everything_else) {
  // Fills both tables with a non-null pattern first. A slot that is null afterwards was then
  // cleared by the construction and did not just happen to be zero.
  std::memset(&core.hwss, 0xA5, sizeof(core.hwss));
  std::memset(&hws.funcs, 0xA5, sizeof(hws.funcs));
  construct();
  const orv::hw_sequencer_funcs& f = core.hwss;
  EXPECT_EQ(f.init_hw, orv::dcn10_init_hw);
  EXPECT_EQ(f.init_sys_ctx, orv::dcn21_init_sys_ctx);
  EXPECT_EQ(f.optimize_pwr_state, orv::dcn21_optimize_pwr_state);
  EXPECT_EQ(f.exit_optimized_pwr_state, orv::dcn21_exit_optimized_pwr_state);
  EXPECT_EQ(f.set_backlight_level, orv::dcn21_set_backlight_level);
  EXPECT_EQ(f.set_abm_immediate_disable, orv::dcn21_set_abm_immediate_disable);
  EXPECT_EQ(f.set_pipe, orv::dcn21_set_pipe);
  EXPECT_EQ(f.is_abm_supported, orv::dcn21_is_abm_supported);
  EXPECT_EQ(f.power_down, orv::dce110_power_down);
  EXPECT_EQ(f.program_front_end_for_ctx, orv::dcn20_program_front_end_for_ctx);
  EXPECT_EQ(f.prepare_bandwidth, orv::dcn20_prepare_bandwidth);
  EXPECT_EQ(f.enable_writeback, orv::dcn20_enable_writeback);
  EXPECT_EQ(f.update_visual_confirm_color, orv::dcn20_update_visual_confirm_color);
  // The slots have different function types; the casts to void* let one loop check them together.
  for (auto slot : {(void*)f.hardware_release, (void*)f.edp_wait_for_T12, (void*)f.apply_ctx_for_surface,
                    (void*)f.enable_vblanks_synchronization, (void*)f.update_writeback, (void*)f.mmhubbub_warmup,
                    (void*)f.apply_idle_power_optimizations, (void*)f.does_plane_fit_in_mall,
                    (void*)f.idle_state_restore, (void*)f.idle_state_save_init})
    EXPECT_EQ(slot, nullptr);
  // The private table lives in the sequencer record, not in the core, and is filled by the same
  // construct call.
  const orv::hwseq_private_funcs& p = hws.funcs;
  EXPECT_EQ(p.init_pipes, orv::dcn10_init_pipes);
  EXPECT_EQ(p.s0i3_golden_init_wa, orv::dcn21_s0i3_golden_init_wa);
  EXPECT_EQ(p.dpms_off_stream_cycle_wa, orv::dcn21_dpms_off_stream_cycle_wa);
  EXPECT_EQ(p.bios_golden_init, orv::dcn10_bios_golden_init);
  EXPECT_EQ(p.enable_display_power_gating, orv::dcn10_dummy_display_power_gating);
  EXPECT_EQ(p.set_shaper_3dlut, orv::dcn20_set_shaper_3dlut);
  EXPECT_EQ(p.enable_display_pipe_clock_gating, nullptr);
  EXPECT_EQ(p.program_all_writeback_pipes_in_tree, nullptr);
  EXPECT_EQ(p.program_pipe, nullptr);
}

TEST_F(Dcn21Hwseq, environment_one_runs_the_fpga_start_without_init_pipes) {
  // The environment must be set before construct(), which picks the variant while it fills the
  // tables. Of the slots checked here, init_hw and init_pipes differ from the normal tables and
  // the other two stay the same.
  ctx.dce_environment = orv::DCE_ENV_FPGA_MAXIMUS;
  construct();
  EXPECT_EQ(core.hwss.init_hw, orv::dcn20_fpga_init_hw);
  EXPECT_EQ(hws.funcs.init_pipes, nullptr);
  EXPECT_EQ(hws.funcs.s0i3_golden_init_wa, orv::dcn21_s0i3_golden_init_wa);
  EXPECT_EQ(core.hwss.set_pipe, orv::dcn21_set_pipe);
}

// A true result means that the golden settings are skipped. Just the exact value 0x00120464 lets
// them run: 0x00120465, one bit away, already counts as programmed, and so do 0 and all ones.
TEST_F(Dcn21Hwseq, golden_settings_run_only_on_the_reset_time_base) {
  const struct {
    u32 value;
    bool skip;
  } cases[] = {{0x00120464, false}, {0, true}, {0x00120264, true}, {0x00120465, true}, {0xFFFFFFFF, true}};
  for (const auto& c : cases) {
    poke(kTimeBase, c.value);
    // Starts as the opposite of the expected result, so a call that never stored its answer would
    // fail the check.
    bool skip = !c.skip;
    machine.run_program([&] { skip = orv::dcn21_s0i3_golden_init_wa(&core); });
    EXPECT_EQ(skip, c.skip) << std::hex << c.value;
  }
}

// The two registers form one 64-bit address: 0x12 in the high half and 0x3456789A in the low half
// give 0x123456789A. The other fields compared below must pass through unchanged, and each has its
// own value so that two swapped fields would show.
TEST_F(Dcn21Hwseq, system_context_takes_the_hub_page_table_base) {
  poke(kPtBaseHi, 0x12);
  poke(kPtBaseLo, 0x3456789A);
  orv::dc_phy_addr_space_config pa{};
  pa.system_aperture.start_addr = 0x111;
  pa.system_aperture.fb_top = 0x2000;
  pa.system_aperture.fb_offset = 0x3000;
  pa.system_aperture.fb_base = 0x4000;
  pa.system_aperture.agp_top = 0x5000;
  pa.system_aperture.agp_bot = 0x6000;
  pa.system_aperture.agp_base = 0x7000;
  pa.gart_config.page_table_start_addr = 0x8000;
  pa.gart_config.page_table_end_addr = 0x9000;
  // A base that must not reach the hub: the value read from the registers replaces it.
  pa.gart_config.page_table_base_addr = 0xDEAD;
  pa.page_table_default_page_addr = 0xA000;
  machine.run_program([&] { orv::dcn21_init_sys_ctx(&hws, &core, &pa); });
  ASSERT_EQ(calls.log, std::vector<std::string>{"init_dchub_sys_ctx"});
  EXPECT_EQ(calls.pa.system_aperture.fb_top, 0x2000u);
  EXPECT_EQ(calls.pa.system_aperture.fb_offset, 0x3000u);
  EXPECT_EQ(calls.pa.system_aperture.fb_base, 0x4000u);
  EXPECT_EQ(calls.pa.system_aperture.agp_top, 0x5000u);
  EXPECT_EQ(calls.pa.system_aperture.agp_bot, 0x6000u);
  EXPECT_EQ(calls.pa.system_aperture.agp_base, 0x7000u);
  EXPECT_EQ(calls.pa.gart_config.page_table_start_addr, 0x8000u);
  EXPECT_EQ(calls.pa.gart_config.page_table_end_addr, 0x9000u);
  EXPECT_EQ(calls.pa.gart_config.page_table_base_addr, 0x123456789Aull);
  EXPECT_EQ(calls.pa.page_table_default_page_addr, 0xA000u);
}

// Both calls end in update_clocks with the given state and differ in the flag: optimizing allows
// the clocks to go down, leaving the optimized state does not.
TEST_F(Dcn21Hwseq, power_state_calls_update_clocks_with_and_without_lowering) {
  machine.run_program([&] {
    orv::dcn21_optimize_pwr_state(&core, &state);
    orv::dcn21_exit_optimized_pwr_state(&core, &state);
  });
  EXPECT_EQ(calls.log, (std::vector<std::string>{"update_clocks lower", "update_clocks keep"}));
  // The record keeps the latest context, so this checks the exit call.
  EXPECT_EQ(calls.clk_ctx, &state);
}

// Bytes 4 and 5 carry the timing generator instance 3 and the panel instance 2. Byte 6 tells the
// two requests apart: 0x01 when the pipe is set, 0xFF for the immediate disable.
TEST_F(Dcn21Hwseq, set_pipe_and_immediate_disable_send_the_abm_command) {
  machine.run_program([&] { orv::dcn21_set_pipe(pipe); });
  auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0], expect_cmd({0x42, 0x01, 0x00, 0x04, 3, 2, 0x01, 0xFF}));
  EXPECT_TRUE(calls.log.empty());

  machine.run_program([&] { orv::dcn21_set_abm_immediate_disable(pipe); });
  cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0], expect_cmd({0x42, 0x01, 0x00, 0x04, 3, 2, 0xFF, 0xFF}));
  // The disable also has the panel store its backlight level; setting the pipe above did not.
  EXPECT_EQ(calls.log, std::vector<std::string>{"store_backlight_level"});
}

// The panel's store_backlight_level slot is null here. It has to be tested before the call, and
// the ABM command must go out all the same.
TEST_F(Dcn21Hwseq, immediate_disable_with_a_panel_that_keeps_no_level) {
  static constexpr orv::panel_cntl_funcs kNoStore = {};
  panel.funcs = &kNoStore;
  machine.run_program([&] { orv::dcn21_set_abm_immediate_disable(pipe); });
  EXPECT_EQ(fresh().size(), 1u);
  EXPECT_TRUE(calls.log.empty());
}

// Setting a level first sends the same command as dcn21_set_pipe. In the second command the two
// 32-bit arguments are little-endian, the third argument of the call coming first: 0x0A0B0C0D
// becomes 0D 0C 0B 0A and 0x00012345 becomes 45 23 01 00. The final 0x04 is the panel mask, 1 << 2
// for panel instance 2.
TEST_F(Dcn21Hwseq, set_backlight_sends_set_pipe_then_the_level_with_the_panel_mask) {
  bool ok = false;
  machine.run_program([&] { ok = orv::dcn21_set_backlight_level(pipe, 0x00012345, 0x0A0B0C0D); });
  EXPECT_TRUE(ok);
  auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0], expect_cmd({0x42, 0x01, 0x00, 0x04, 3, 2, 0x01, 0xFF}));
  EXPECT_EQ(cmds[1], expect_cmd({0x42, 0x02, 0x00, 0x0C, 0x0D, 0x0C, 0x0B, 0x0A, 0x45, 0x23, 0x01, 0x00, 1, 0x04}));
}

// A pipe without an ABM makes set_pipe and the immediate disable do nothing, including the storing
// of the panel level. The backlight level does not depend on the ABM and still goes out.
TEST_F(Dcn21Hwseq, without_abm_only_the_backlight_command_goes_out) {
  pipe->stream_res.abm = nullptr;
  machine.run_program([&] {
    orv::dcn21_set_pipe(pipe);
    orv::dcn21_set_abm_immediate_disable(pipe);
    EXPECT_TRUE(orv::dcn21_set_backlight_level(pipe, 0x100, 0));
  });
  auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  // Byte 1 identifies the command: 0x02 is the backlight level, while the set-pipe command has
  // 0x01 there.
  EXPECT_EQ(cmds[0][1], 0x02);
  EXPECT_TRUE(calls.log.empty());
}

// The panel instance comes from the link's panel control, so without one there is no panel to
// address. The three calls return without a command, and the backlight call still reports success.
TEST_F(Dcn21Hwseq, link_without_panel_control_sends_nothing) {
  link.panel_cntl = nullptr;
  bool ok = false;
  machine.run_program([&] {
    orv::dcn21_set_pipe(pipe);
    orv::dcn21_set_abm_immediate_disable(pipe);
    ok = orv::dcn21_set_backlight_level(pipe, 0x100, 0);
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fresh().empty());
}

// A DMCU in the pool switches the same three entry points from DMUB commands to the ABM function
// table. The controller number there is the timing generator instance plus one, so instance 3 is
// logged as 4, and level 0x100 as 256. The log also fixes the order in the disable: first the ABM,
// then the storing of the level.
TEST_F(Dcn21Hwseq, pool_with_a_dmcu_takes_the_dce110_path_and_sends_no_command) {
  orv::dmcu dmcu{};
  dmcu.funcs = &kDmcuFuncs;
  pool.dmcu = &dmcu;
  abm.funcs = &kDmcuAbmFuncs;
  bool ok = false;
  machine.run_program([&] {
    orv::dcn21_set_pipe(pipe);
    orv::dcn21_set_abm_immediate_disable(pipe);
    ok = orv::dcn21_set_backlight_level(pipe, 0x100, 0);
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fresh().empty());
  EXPECT_EQ(calls.log, (std::vector<std::string>{"abm set_pipe 4 2", "abm disable 2", "store_backlight_level",
                                                 "abm backlight 256 4"}));
  // The DCE path's own failure (no ABM) still reports success.
  pipe->stream_res.abm = nullptr;
  machine.run_program([&] { ok = orv::dcn21_set_backlight_level(pipe, 0x100, 0); });
  EXPECT_TRUE(ok);
}

// The setup already gives pipe 1 the stream with no ODM neighbours, so the first query succeeds.
// The later steps change the same state one condition at a time and build on each other.
TEST_F(Dcn21Hwseq, abm_needs_a_pipe_of_the_stream_without_odm_combine) {
  orv::dc_stream_state other{};
  orv::pipe_ctx& p1 = state.res_ctx.pipe_ctx[1];
  orv::pipe_ctx& p2 = state.res_ctx.pipe_ctx[2];
  bool r = false;
  machine.run_program([&] { r = orv::dcn21_is_abm_supported(&core, &state, &stream); });
  EXPECT_TRUE(r);
  // Its only pipe combined with a second one through ODM.
  p2.stream = &stream;
  // Both directions are linked, so that neither pipe looks uncombined: pipe 1 has a next one and
  // pipe 2 a previous one.
  p1.next_odm_pipe = &p2;
  p2.prev_odm_pipe = &p1;
  machine.run_program([&] { r = orv::dcn21_is_abm_supported(&core, &state, &stream); });
  EXPECT_FALSE(r);
  // No pipe of the stream at all.
  machine.run_program([&] { r = orv::dcn21_is_abm_supported(&core, &state, &other); });
  EXPECT_FALSE(r);
  // A pipe past the pool's pipe count does not count.
  p1.next_odm_pipe = p2.prev_odm_pipe = nullptr;
  p1.stream = p2.stream = nullptr;
  // Index 4 is the first one beyond pipe_count 4. Pipes 1 and 2 have just lost the stream, so this
  // is its only pipe in the state.
  state.res_ctx.pipe_ctx[4].stream = &stream;
  machine.run_program([&] { r = orv::dcn21_is_abm_supported(&core, &state, &stream); });
  EXPECT_FALSE(r);
  // Index 3 is the last one that counts; the same stream is found again here.
  state.res_ctx.pipe_ctx[3].stream = &stream;
  machine.run_program([&] { r = orv::dcn21_is_abm_supported(&core, &state, &stream); });
  EXPECT_TRUE(r);
}

// Both calls see dpms_off=0, so the flag is cleared before the enable and put back after the
// disable. Without the restore, a stream that was meant to be off would be left marked as on.
TEST_F(Dcn21Hwseq, dpms_off_stream_is_cycled_and_stays_off) {
  stream.dpms_off = true;
  machine.run_program([&] { orv::dcn21_dpms_off_stream_cycle_wa(&state, pipe); });
  EXPECT_EQ(calls.log, (std::vector<std::string>{"enable dpms_off=0", "disable dpms_off=0"}));
  EXPECT_TRUE(stream.dpms_off);

  // A stream that is already on must not be cycled, as that would interrupt it; the flag stays as
  // it was.
  calls.log.clear();
  stream.dpms_off = false;
  machine.run_program([&] { orv::dcn21_dpms_off_stream_cycle_wa(&state, pipe); });
  EXPECT_TRUE(calls.log.empty());
  EXPECT_FALSE(stream.dpms_off);
}

}  // namespace dcn21_hwseq
