// The display manager's power bridge over a fake power-management table:
// unit and type conversions, level bounds and cut-offs, the display
// configuration it hands over, and the callbacks of each record version.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "tests/dc/dc_machine.h"

namespace clkppsmu {

// What the fake power management was asked and what it answers.
struct Fake {
  // Slots appear here in call order. The level, pair and validation slots add nothing, so an empty
  // list does not mean that those stayed idle.
  std::vector<std::string> calls;
  // The level and validation slots answer with their own codes below, so one stage can fail while
  // another succeeds. The dispatch slot returns 0 whatever this holds.
  int rc = 0;                         // answer of every slot
  int clock_rc = 0;                   // answer of the level slots
  int validation_rc = 0;
  // Reported as is, even above 16, so that tests can see the bridge bound the count.
  orv::u32 levels = 0;                // levels the level slots report
  orv::u32 level_khz[20] = {};
  // A value of 80000 is 800 MHz and compares with a level of 800000 kHz.
  orv::u32 engine_max = 0, memory_max = 0;   // validation clocks, 10 kHz
  orv::u32 last_type = 0, last_khz = 0, last_value = 0;
  bool last_bool = false;
  // Holds an address for comparison only. Equality with the test's own object shows that the
  // bridge passed the record on without converting it.
  const void* last_ptr = nullptr;
  orv::zeduve_pp_display_configuration seen_cfg{};
  // Set it only when the bridge will pass that record: f_wm_display casts the pointer on the
  // strength of this flag and would misread any other type.
  bool ranges_are_soc15 = false;      // the watermark slot gets the version 1 record
  orv::dm_pp_wm_sets_soc15 seen_soc15{};
  orv::pk::pp_clock_info current{};
};
// The slots are plain functions that ignore their handle, so they find the fake through this
// pointer. It is valid between SetUp and TearDown.
Fake* g = nullptr;

void note(const std::string& s) { g->calls.push_back(s); }

// Copies the configuration, so the test can examine it after the call whatever happens to the
// source.
int f_display_configuration_change(void*, const orv::zeduve_pp_display_configuration* cfg) {
  note("display_configuration_change");
  g->seen_cfg = *cfg;
  return g->rc;
}
int f_dispatch_tasks(void*, orv::u32, orv::u32*) {
  note("dispatch_tasks");
  return 0;
}
// Fills the output even when it answers with a failure, so the caller has to go by the return
// code.
int f_get_current_clocks(void*, void* out) {
  note("get_current_clocks");
  *static_cast<orv::pk::pp_clock_info*>(out) = g->current;
  return g->rc;
}
// Writes the record as plain 32-bit words: the count in word 0 and the levels from word 1. The
// count may say 20, but at most 16 levels are written, which keeps the write within a record with
// room for 16.
int f_get_clock_by_type(void*, orv::u32 type, void* out) {
  g->last_type = type;
  auto* p = static_cast<orv::u32*>(out);
  p[0] = g->levels;
  for (orv::u32 i = 0; i < g->levels && i < 16; i++) p[1 + i] = g->level_khz[i];
  return g->clock_rc;
}
// Serves both the latency and the voltage slot. Word 0 is the count, then level i takes words 1 +
// 2i (kHz) and 2 + 2i (latency or voltage, made up as 100 + i). Level 15 therefore carries 115.
int f_get_clock_pairs(void*, orv::u32 type, void* out) {
  g->last_type = type;
  auto* p = static_cast<orv::u32*>(out);
  p[0] = g->levels;
  for (orv::u32 i = 0; i < g->levels && i < 16; i++) {
    p[1 + 2 * i] = g->level_khz[i];
    p[2 + 2 * i] = 100 + i;
  }
  return g->clock_rc;
}
// The clocks are written whatever the return code, so a test with a failing code also shows that
// the caller drops them for its defaults.
int f_validation(void*, void* out) {
  auto* v = static_cast<orv::pk::phm_simple_clock_info*>(out);
  v->engine_max_clock = g->engine_max;
  v->memory_max_clock = g->memory_max;
  v->level = 5;
  return g->validation_rc;
}
int f_voltage_request(void*, void* clock) {
  auto* r = static_cast<orv::pp_display_clock_request*>(clock);
  note("voltage " + std::to_string(r->clock_type) + " " + std::to_string(r->clock_freq_in_khz));
  return g->rc;
}
// Accepts whichever watermark record the bridge sends and keeps its address; the contents are
// copied only in the version 1 case.
int f_wm_display(void*, void* ranges) {
  note("wm52");
  g->last_ptr = ranges;
  if (g->ranges_are_soc15) g->seen_soc15 = *static_cast<orv::dm_pp_wm_sets_soc15*>(ranges);
  return g->rc;
}
// Leaves a different name in the call list from f_wm_display, so a test can tell which of the two
// slots took the ranges.
int f_wm_swsmu(void*, void* ranges) {
  note("wm70");
  g->last_ptr = ranges;
  return g->rc;
}
// Shared tail of the one-number slots: it logs the name and value and answers with the common
// code.
int f_u32(const char* name, orv::u32 v) {
  note(std::string(name) + " " + std::to_string(v));
  return g->rc;
}
int f_active_display_count(void*, orv::u32 n) { return f_u32("display_count", n); }
int f_hard_min_dcef(void*, orv::u32 n) { return f_u32("hard_min_dcef", n); }
int f_hard_min_fclk(void*, orv::u32 n) { return f_u32("hard_min_fclk", n); }
int f_min_ds_dcef(void*, orv::u32 n) { return f_u32("min_ds_dcef", n); }
int f_pwe(void*) { return f_u32("pwe", 0); }
// The flag says "disable", so it is the inverse of the handshake support that the bridge is asked
// for: support true arrives here as 0.
int f_disable_switch(void*, bool disable) { return f_u32("disable_switch", disable); }
int f_sustainable(void*, void* t) {
  g->last_ptr = t;
  return f_u32("sustainable", 0);
}
// Reports a single state of 1234, which the version 2 test looks for in its own array.
int f_uclk_states(void*, orv::u32* khz, orv::u32* n) {
  khz[0] = 1234;
  *n = 1;
  return f_u32("uclk_states", 0);
}
int f_dpm_table(void*, void* t) {
  g->last_ptr = t;
  return f_u32("dpm_table", 0);
}

// Fills the slots the tests use, except set_watermarks_for_clock_ranges, the software SMU's slot.
// That one stays null until a test sets it, so watermarks go to the display slot by default.
orv::zeduve_pm_funcs full_table() {
  orv::zeduve_pm_funcs f{};
  f.dispatch_tasks = f_dispatch_tasks;
  f.display_configuration_change = f_display_configuration_change;
  f.get_current_clocks = f_get_current_clocks;
  f.get_clock_by_type = f_get_clock_by_type;
  f.get_clock_by_type_with_latency = f_get_clock_pairs;
  f.get_clock_by_type_with_voltage = f_get_clock_pairs;
  f.set_watermarks_for_clocks_ranges = f_wm_display;
  f.display_clock_voltage_request = f_voltage_request;
  f.get_display_mode_validation_clocks = f_validation;
  f.notify_smu_enable_pwe = f_pwe;
  f.set_active_display_count = f_active_display_count;
  f.set_hard_min_dcefclk_by_freq = f_hard_min_dcef;
  f.set_hard_min_fclk_by_freq = f_hard_min_fclk;
  f.set_min_deep_sleep_dcefclk = f_min_ds_dcef;
  f.display_disable_memory_clock_switch = f_disable_switch;
  f.get_max_sustainable_clocks_by_dc = f_sustainable;
  f.get_uclk_dpm_states = f_uclk_states;
  f.get_dpm_clock_table = f_dpm_table;
  return f;
}

// Builds the chain that the bridge follows: the context's driver_context is the device, whose
// pp_funcs is the table of fakes. A test sets answers in fake, calls the bridge inside on_board,
// which hands back the text printed meanwhile, and then checks the result, the recorded calls and
// that text.
class ClkPpSmu : public dctest::DcMachineTest {
 protected:
  Fake fake;
  // A fresh table for each test, so setting a slot to null in one test cannot affect another.
  orv::zeduve_pm_funcs table = full_table();
  orv::zeduve_device* adev = nullptr;
  orv::dc_context ctx{};
  void SetUp() override {
    DcMachineTest::SetUp();
    g = &fake;
    adev = new orv::zeduve_device{};
    // Not one of the chips that accept watermark clock changes; the test for those sets its own
    // type.
    adev->asic_type = orv::CHIP_ZIZA10;
    adev->pp_funcs = &table;
    adev->pp_handle = adev;
    orv::mutex_init(&adev->pm.lock, "&adev->pm.mutex");
    ctx.driver_context = adev;
  }
  void TearDown() override {
    delete adev;
    g = nullptr;
  }
  // Joins the calls into one string, so a single comparison checks names, arguments, order and
  // number of calls.
  std::string calls() const {
    std::string s;
    for (const std::string& c : fake.calls) s += (s.empty() ? "" : ", ") + c;
    return s;
  }
};

TEST_F(ClkPpSmu, clock_types_convert_and_unknown_ones_are_refused) {
  struct Case {
    orv::u32 dc_type, pm_type;
  };
  // Display types on the left, power-management types on the right. The numbering differs, types 5
  // and 10 both become 4, and 0 stands for a refusal, which covers 6 as well as the out-of-list
  // values 11 and 0.
  const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 8}, {5, 4}, {6, 0}, {7, 6}, {8, 7}, {9, 9}, {10, 4}, {11, 0}, {0, 0}};
  for (const Case& c : cases) {
    // 99 is not a valid answer, so a result that was never assigned cannot pass.
    orv::u32 got = 99;
    const std::string board = on_board([&] { got = orv::dm_pp_to_pp_clock_type(orv::dm_pp_clock_type(c.dc_type)); });
    EXPECT_EQ(got, c.pm_type) << c.dc_type;
    // The error line has to appear for refused types and stay away for the others, so both
    // directions are checked.
    const bool refused = c.pm_type == 0;
    EXPECT_EQ(board.find("*ERROR* DM_PPLIB: invalid clock type: " + std::to_string(c.dc_type) + "!") !=
                  std::string::npos,
              refused)
        << board;
  }
  // The SoC clock has no voltage to ask for.
  orv::dm_pp_clock_for_voltage_req req{orv::DM_PP_CLOCK_TYPE_SOCCLK, 500000};
  // Starts true so that the false below must come from the call. The empty call list then shows
  // that the request was turned down before it reached the slot.
  bool ok = true;
  on_board([&] { ok = orv::dm_pp_apply_clock_for_voltage_request(&ctx, &req); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(calls(), "");
}

TEST_F(ClkPpSmu, display_requirements_are_left_alone_without_dpm) {
  // A marker that must survive. The device starts with dpm_enabled false, and in that state the
  // call reports success without touching the stored configuration or calling a slot.
  adev->pm.pm_display_cfg.num_display = 77;
  orv::dm_pp_display_configuration cfg{};
  cfg.display_count = 2;
  bool ok = false;
  on_board([&] { ok = orv::dm_pp_apply_display_requirements(&ctx, &cfg); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(adev->pm.pm_display_cfg.num_display, 77u);
  EXPECT_EQ(calls(), "");
}

// Clocks go in as kHz and come out in 10 kHz units. Most inputs have distinct values, so a swapped
// field would show up.
TEST_F(ClkPpSmu, display_requirements_reach_the_power_management_in_its_units) {
  adev->dpm_enabled = true;
  adev->pm.pm_display_cfg.vrefresh = 1234;   // cleared before filling
  orv::dm_pp_display_configuration cfg{};
  cfg.cpu_cc6_disable = true;
  cfg.nb_pstate_switch_disable = true;
  cfg.cpu_pstate_separation_time = 33;
  cfg.display_count = 2;
  // Not a multiple of 10, to pin the rounding: 300005 / 10 is cut to 30000.
  cfg.min_engine_clock_khz = 300005;
  cfg.min_engine_clock_deep_sleep_khz = 80000;
  cfg.min_memory_clock_khz = 1600000;
  cfg.min_dcfclock_khz = 400000;
  cfg.all_displays_in_sync = true;
  cfg.avail_mclk_switch_time_us = 410;
  cfg.avail_mclk_switch_time_in_disp_active_us = 7;
  cfg.disp_clk_khz = 600000;
  cfg.crtc_index = 1;
  cfg.line_time_in_us = 15;
  cfg.disp_configs[0].v_refresh = 60;
  // Pipe indices count from 0 and controller ids from 1, so pipe 1 becomes controller 2 and pipe 3
  // becomes controller 4.
  cfg.disp_configs[0].pipe_idx = 1;
  cfg.disp_configs[1].v_refresh = 75;
  cfg.disp_configs[1].pipe_idx = 3;
  bool ok = false;
  on_board([&] { ok = orv::dm_pp_apply_display_requirements(&ctx, &cfg); });
  EXPECT_TRUE(ok);
  // The configuration has to be delivered before the task that acts on it is dispatched.
  EXPECT_EQ(calls(), "display_configuration_change, dispatch_tasks");
  const orv::zeduve_pp_display_configuration& s = fake.seen_cfg;
  EXPECT_TRUE(s.cpu_cc6_disable);
  EXPECT_FALSE(s.cpu_pstate_disable);
  EXPECT_TRUE(s.nb_pstate_switch_disable);
  EXPECT_EQ(s.cpu_pstate_separation_time, 33u);
  EXPECT_EQ(s.num_display, 2u);
  // There is no separate input for this; the display count of 2 feeds both fields.
  EXPECT_EQ(s.num_path_including_non_display, 2u);
  EXPECT_EQ(s.min_engine_clock, 30000u);
  EXPECT_EQ(s.min_engine_clock_in_sr, 8000u);
  EXPECT_EQ(s.min_memory_clock, 160000u);
  // The deep sleep clock of 80000 kHz feeds two fields, this one and min_engine_clock_in_sr, and
  // both give 8000.
  EXPECT_EQ(s.min_dcef_deep_sleep_set_clk, 8000u);
  EXPECT_EQ(s.min_dcef_set_clk, 40000u);
  EXPECT_TRUE(s.multi_monitor_in_sync);
  EXPECT_EQ(s.min_vblank_time, 410u);
  EXPECT_EQ(s.display_clk, 60000u);
  EXPECT_EQ(s.dce_tolerable_mclk_in_active_latency, 7u);
  EXPECT_EQ(s.crtc_index, 1u);
  EXPECT_EQ(s.line_time_in_us, 15u);
  // Taken from the first display (60), not from the second (75).
  EXPECT_EQ(s.vrefresh, 60u);
  EXPECT_EQ(s.crossfire_display_index, 0xFFFFFFFFu);
  EXPECT_EQ(s.displays[0].controller_id, 2u);
  EXPECT_EQ(s.displays[1].controller_id, 4u);
  // Only two displays were given, so the third entry stays zero; with ids counted from 1, 0 cannot
  // be mistaken for a pipe.
  EXPECT_EQ(s.displays[2].controller_id, 0u);
}

// Levels reported, validation clocks, and the level count the DC keeps.
TEST_F(ClkPpSmu, clock_levels_are_bounded_and_cut_at_the_validation_clock) {
  struct Case {
    const char* name;
    orv::dm_pp_clock_type type;
    orv::u32 levels;
    std::vector<orv::u32> khz;
    orv::u32 engine_max, memory_max;
    // The level count expected after both the bound of 16 and the cut at the validation clock.
    orv::u32 kept;
    const char* line;   // expected on the board, or null
  };
  // The cut happens at the first level above the limit. With 80000 (800 MHz), 900000 kHz at index
  // 2 is too high, so 3 levels become 2. With 20000 (200 MHz) even the first level is too high:
  // the log says 0, but one level is kept. Engine levels use the engine limit and memory levels
  // the memory limit, while display levels are not cut at all.
  const Case cases[] = {
      {"20 display levels", orv::DM_PP_CLOCK_TYPE_DISPLAY_CLK, 20, {}, 80000, 80000, 16,
       "DM_PPLIB: Warning: Display clock: number of levels 20 exceeds maximum of 16!"},
      {"engine above 800 MHz", orv::DM_PP_CLOCK_TYPE_ENGINE_CLK, 3, {300000, 600000, 900000}, 80000, 80000, 2,
       "DM_PPLIB: reducing engine clock level from 3 to 2"},
      {"engine above 200 MHz", orv::DM_PP_CLOCK_TYPE_ENGINE_CLK, 3, {300000, 600000, 900000}, 20000, 80000, 1,
       "DM_PPLIB: reducing engine clock level from 3 to 0"},
      {"engine within", orv::DM_PP_CLOCK_TYPE_ENGINE_CLK, 3, {300000, 600000, 900000}, 90000, 80000, 3, nullptr},
      {"memory above", orv::DM_PP_CLOCK_TYPE_MEMORY_CLK, 2, {400000, 1000000}, 10000, 80000, 1,
       "DM_PPLIB: reducing memory clock level from 2 to 1"},
      {"display not cut", orv::DM_PP_CLOCK_TYPE_DISPLAY_CLK, 2, {400000, 1000000}, 10000, 10000, 2, nullptr},
  };
  for (const Case& c : cases) {
    fake.levels = c.levels;
    // Rows without a list of their own, such as the 20-level one, get rising filler values from
    // 100000 kHz.
    for (orv::u32 i = 0; i < 20; i++) fake.level_khz[i] = i < c.khz.size() ? c.khz[i] : 100000 + i;
    fake.engine_max = c.engine_max;
    fake.memory_max = c.memory_max;
    orv::dm_pp_clock_levels out{};
    for (orv::u32& k : out.clocks_in_khz) k = 0x7FFFFFFF;   // only the reported levels may be read
    bool ok = false;
    const std::string board = on_board([&] { ok = orv::dm_pp_get_clock_levels_by_type(&ctx, c.type, &out); });
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(out.num_levels, c.kept) << c.name;
    if (c.line) EXPECT_NE(board.find(c.line), std::string::npos) << c.name << board;
    // Also checks the opposite case: rows that expect no reduction must not log one.
    EXPECT_EQ(board.find("reducing") != std::string::npos, c.line && std::string(c.line).find("reducing") != std::string::npos)
        << c.name;
    EXPECT_NE(board.find("DM_PPLIB:    engine_max_clock: " + std::to_string(c.engine_max)), std::string::npos);
  }
}

TEST_F(ClkPpSmu, clock_levels_fall_back_to_defaults) {
  // A failing level slot gives the built-in levels.
  struct Case {
    orv::dm_pp_clock_type type;
    orv::u32 n, first, last;
  };
  // The display, engine and memory clocks have built-in levels. DCFCLK has none, yet the call
  // still succeeds, with a count of 0.
  const Case cases[] = {{orv::DM_PP_CLOCK_TYPE_DISPLAY_CLK, 6, 300000, 757900},
                        {orv::DM_PP_CLOCK_TYPE_ENGINE_CLK, 6, 300000, 720000},
                        {orv::DM_PP_CLOCK_TYPE_MEMORY_CLK, 2, 333000, 800000},
                        {orv::DM_PP_CLOCK_TYPE_DCFCLK, 0, 0, 0}};
  fake.clock_rc = -22;
  for (const Case& c : cases) {
    orv::dm_pp_clock_levels out{};
    bool ok = false;
    on_board([&] { ok = orv::dm_pp_get_clock_levels_by_type(&ctx, c.type, &out); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.num_levels, c.n);
    // With a count of 0 the unsigned index n - 1 would wrap round and read far outside the array.
    if (c.n) {
      EXPECT_EQ(out.clocks_in_khz[0], c.first);
      EXPECT_EQ(out.clocks_in_khz[c.n - 1], c.last);
    }
  }
  // A failing validation slot, and a missing one, give 720 MHz / 800 MHz.
  fake.clock_rc = 0;
  // Against the default engine limit of 72000 (720 MHz), 700000 kHz fits and 900000 kHz does not,
  // so two of the three levels remain.
  fake.levels = 3;
  fake.level_khz[0] = 300000;
  fake.level_khz[1] = 700000;
  fake.level_khz[2] = 900000;
  // The failing case runs first because the missing case removes the slot for the rest of the
  // test.
  for (bool missing : {false, true}) {
    fake.validation_rc = -5;
    if (missing) table.get_display_mode_validation_clocks = nullptr;
    orv::dm_pp_clock_levels out{};
    const std::string board =
        on_board([&] { orv::dm_pp_get_clock_levels_by_type(&ctx, orv::DM_PP_CLOCK_TYPE_ENGINE_CLK, &out); });
    EXPECT_EQ(out.num_levels, 2u);
    EXPECT_NE(board.find("engine_max_clock: 72000"), std::string::npos);
    EXPECT_NE(board.find("memory_max_clock: 80000"), std::string::npos);
    // The notice belongs to a slot that was called and failed. When the slot is absent the
    // defaults apply without it.
    EXPECT_EQ(board.find("using default validation clocks") != std::string::npos, !missing);
  }
  // No power management at all: no levels, nothing fails.
  adev->pp_funcs = nullptr;
  orv::dm_pp_clock_levels out{};
  // A stale count that the call has to reset to 0, since a caller would otherwise read levels that
  // were never filled in.
  out.num_levels = 9;
  bool ok = false;
  on_board([&] { ok = orv::dm_pp_get_clock_levels_by_type(&ctx, orv::DM_PP_CLOCK_TYPE_DISPLAY_CLK, &out); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(out.num_levels, 0u);
}

// Unlike the plain level query, the pair queries have no built-in levels to fall back on, so a
// failing slot makes them return false.
TEST_F(ClkPpSmu, level_pairs_copy_latency_and_voltage_and_fail_with_the_slot) {
  // Two more than the 16 that fit, so both queries have to bound the count.
  fake.levels = 18;
  for (orv::u32 i = 0; i < 20; i++) fake.level_khz[i] = 1000 * (i + 1);
  orv::dm_pp_clock_levels_with_latency lat{};
  orv::dm_pp_clock_levels_with_voltage vol{};
  bool ok1 = false, ok2 = false;
  const std::string board = on_board([&] {
    ok1 = orv::dm_pp_get_clock_levels_by_type_with_latency(&ctx, orv::DM_PP_CLOCK_TYPE_DCFCLK, &lat);
    ok2 = orv::dm_pp_get_clock_levels_by_type_with_voltage(&ctx, orv::DM_PP_CLOCK_TYPE_DCEFCLK, &vol);
  });
  EXPECT_TRUE(ok1 && ok2);
  // The fake keeps only the most recent type, so this reflects the voltage query, which ran last.
  EXPECT_EQ(fake.last_type, 4u);   // DCEF for the second call
  EXPECT_EQ(lat.num_levels, 16u);
  // The last level that fits: index 15 holds 1000 * 16 = 16000 kHz, with a latency of 100 + 15 =
  // 115.
  EXPECT_EQ(lat.data[15].clocks_in_khz, 16000u);
  EXPECT_EQ(lat.data[15].latency_in_us, 115u);
  EXPECT_EQ(vol.num_levels, 16u);
  EXPECT_EQ(vol.data[2].voltage_in_mv, 102u);
  // One warning from the latency query and one from the voltage query.
  EXPECT_EQ(dctest::count_of(board, "exceeds maximum of 16"), 2);
  EXPECT_NE(board.find("DM_PPLIB:\t 3000 in kHz, 102 in mV"), std::string::npos);
  fake.clock_rc = -1;
  on_board([&] {
    ok1 = orv::dm_pp_get_clock_levels_by_type_with_latency(&ctx, orv::DM_PP_CLOCK_TYPE_DCFCLK, &lat);
    ok2 = orv::dm_pp_get_clock_levels_by_type_with_voltage(&ctx, orv::DM_PP_CLOCK_TYPE_DCFCLK, &vol);
  });
  EXPECT_FALSE(ok1);
  EXPECT_FALSE(ok2);
}

TEST_F(ClkPpSmu, static_clocks_and_voltage_requests) {
  struct Case {
    orv::u32 state, want;
  };
  // Tries both ends of the accepted range. States 1 and 8 pass through; 0 and 9 are logged as
  // invalid and reported as 0, while the call still succeeds and fills in the clocks.
  for (const Case c : {Case{1, 1}, Case{8, 8}, Case{0, 0}, Case{9, 0}}) {
    fake.current = {};
    fake.current.max_engine_clock = 110000;
    fake.current.max_memory_clock = 87500;
    fake.current.max_clocks_state = c.state;
    orv::dm_pp_static_clock_info info{};
    bool ok = false;
    const std::string board = on_board([&] { ok = orv::dm_pp_get_static_clocks(&ctx, &info); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(info.max_clocks_state, c.want);
    // Here the conversion runs the other way, from 10 kHz units to kHz: 110000 * 10 = 1100000.
    EXPECT_EQ(info.max_sclk_khz, 1100000u);
    EXPECT_EQ(info.max_mclk_khz, 875000u);
    EXPECT_EQ(board.find("DM_PPLIB: invalid powerlevel state: " + std::to_string(c.state)) != std::string::npos,
              c.want == 0);
  }
  orv::dm_pp_static_clock_info info{};
  fake.rc = -5;
  bool ok = true;
  on_board([&] { ok = orv::dm_pp_get_static_clocks(&ctx, &info); });
  EXPECT_FALSE(ok);

  orv::dm_pp_clock_for_voltage_req req{orv::DM_PP_CLOCK_TYPE_DISPLAYPHYCLK, 540000};
  // Drops the entries left by the static clock queries, so the comparison below sees only voltage
  // requests.
  fake.calls.clear();
  on_board([&] { ok = orv::dm_pp_apply_clock_for_voltage_request(&ctx, &req); });
  EXPECT_FALSE(ok);   // the slot failed
  fake.rc = 0;
  on_board([&] { ok = orv::dm_pp_apply_clock_for_voltage_request(&ctx, &req); });
  EXPECT_TRUE(ok);
  // The failed and the successful request both reached the slot, as power-management type 7 and
  // with the kHz value unchanged.
  EXPECT_EQ(calls(), "voltage 7 540000, voltage 7 540000");
  // Missing slots are treated differently: a voltage request with no slot counts as done, whereas
  // static clocks with no slot are a failure, because there is nothing to return.
  table.display_clock_voltage_request = nullptr;
  table.get_current_clocks = nullptr;
  on_board([&] { ok = orv::dm_pp_apply_clock_for_voltage_request(&ctx, &req); });
  EXPECT_TRUE(ok);
  on_board([&] { ok = orv::dm_pp_get_static_clocks(&ctx, &info); });
  EXPECT_FALSE(ok);
  orv::dm_pp_power_level_change_request lvl{orv::DM_PP_CLOCKS_STATE_NOMINAL};
  EXPECT_FALSE(orv::dm_pp_apply_power_level_change_request(&ctx, &lvl));
}

TEST_F(ClkPpSmu, watermark_clock_changes_only_on_the_listed_chips) {
  struct Case {
    orv::u32 chip;
    int rc;
    bool want;
  };
  // The ZOROV row with -1 reaches the slot and passes its failure on. The last two chips return
  // false without calling the slot, even though it would have answered 0.
  const Case cases[] = {{orv::CHIP_DEDUZUV10, 0, true}, {orv::CHIP_DEDUZUV12, 0, true}, {orv::CHIP_ZOROV, 0, true},
                        {orv::CHIP_ZOROV, -1, false},   {orv::CHIP_ZEDA10, 0, false},   {orv::CHIP_ZIZA10, 0, false}};
  orv::dm_pp_wm_sets_with_clock_ranges ranges{};
  for (const Case& c : cases) {
    adev->asic_type = c.chip;
    fake.rc = c.rc;
    fake.last_ptr = nullptr;
    // Starts as the opposite of the expected answer, so a result that was never assigned fails the
    // row.
    bool got = !c.want;
    on_board([&] { got = orv::dm_pp_notify_wm_clock_changes(&ctx, &ranges); });
    EXPECT_EQ(got, c.want) << c.chip;
    // The ranges pass unchanged, and only on the listed chips.
    EXPECT_EQ(fake.last_ptr != nullptr, c.want || c.rc) << c.chip;
    if (fake.last_ptr) EXPECT_EQ(fake.last_ptr, &ranges);
  }
}

TEST_F(ClkPpSmu, records_are_filled_per_display_generation) {
  orv::pp_smu_funcs f{};
  ctx.dce_version = orv::DCN_VERSION_1_01;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &f); });
  EXPECT_EQ(f.ctx.ver, orv::PP_SMU_VER_1);
  // The callbacks receive only this pp_smu, so dm has to lead back to the context for them to find
  // the device.
  EXPECT_EQ(f.v1.pp_smu.dm, &ctx);
  EXPECT_TRUE(f.v1.set_display_count && f.v1.set_watermark_ranges && f.v1.set_hard_min_dcfclk &&
              f.v1.set_min_deep_sleep_dcfclk && f.v1.set_hard_min_fclk && f.v1.set_pme_workaround);
  // Left empty in the version 1 and version 2 records, so code that uses a record has to test this
  // pointer before calling through it.
  EXPECT_EQ(f.v1.set_hard_min_socclk, nullptr);

  orv::pp_smu_funcs v2{};
  ctx.dce_version = orv::DCN_VERSION_2_0;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &v2); });
  EXPECT_EQ(v2.ctx.ver, orv::PP_SMU_VER_2);
  EXPECT_EQ(v2.v2.pp_smu.dm, &ctx);
  EXPECT_EQ(v2.v2.set_hard_min_socclk, nullptr);
  EXPECT_TRUE(v2.v2.set_pstate_handshake_support && v2.v2.get_uclk_dpm_states && v2.v2.set_voltage_by_clock);

  orv::pp_smu_funcs v3{};
  ctx.dce_version = orv::DCN_VERSION_2_1;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &v3); });
  EXPECT_EQ(v3.ctx.ver, orv::PP_SMU_VER_3);
  EXPECT_TRUE(v3.v3.set_watermark_ranges && v3.v3.get_dpm_clock_table);

  orv::pp_smu_funcs none{};
  // A marker: for an unsupported generation the bridge logs an error and leaves the record as it
  // found it.
  none.ctx.ver = 42;
  ctx.dce_version = orv::DCN_VERSION_3_0;
  const std::string board = on_board([&] { orv::dm_pp_get_funcs(&ctx, &none); });
  EXPECT_NE(board.find("*ERROR* smu version is not supported !"), std::string::npos);
  EXPECT_EQ(none.ctx.ver, 42u);
  EXPECT_EQ(none.v2.set_display_count, nullptr);
}

TEST_F(ClkPpSmu, version_1_callbacks_forward_and_convert_watermarks) {
  orv::pp_smu_funcs f{};
  ctx.dce_version = orv::DCN_VERSION_1_0;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &f); });
  orv::pp_smu* pp = &f.v1.pp_smu;
  // Has to be set before the watermark callback runs, since the fake decides by it whether to copy
  // the record.
  fake.ranges_are_soc15 = true;
  orv::pp_smu_wm_range_sets r{};
  r.num_reader_wm_sets = 2;
  r.reader_wm_sets[0] = {100, 200, 300, 400, 2, 0};   // fill 100-200, drain 300-400, set 2
  r.reader_wm_sets[1] = {1, 2, 3, 4, 7, 0};           // set 7 becomes set A
  r.reader_wm_sets[2] = {9, 9, 9, 9, 1, 0};           // beyond the count: not passed
  r.num_writer_wm_sets = 1;
  // Writer sets use the two ranges differently from reader sets: fill 10-20 becomes the SoC clock
  // and drain 30-40 the memory clock.
  r.writer_wm_sets[0] = {10, 20, 30, 40, 3, 0};
  r.writer_wm_sets[1] = {9, 9, 9, 9, 1, 0};
  on_board([&] {
    f.v1.set_display_count(pp, 3);
    f.v1.set_hard_min_dcfclk(pp, 500);
    f.v1.set_min_deep_sleep_dcfclk(pp, 8);
    f.v1.set_hard_min_fclk(pp, 1200);
    f.v1.set_pme_workaround(pp);
    f.v1.set_watermark_ranges(pp, &r);
  });
  // The plain values are forwarded as given, with no conversion to kHz; of these callbacks only
  // the watermark ranges are scaled.
  EXPECT_EQ(calls(), "display_count 3, hard_min_dcef 500, min_ds_dcef 8, hard_min_fclk 1200, pwe 0, wm52");
  const orv::dm_pp_wm_sets_soc15& w = fake.seen_soc15;
  EXPECT_EQ(w.num_wm_dmif_sets, 2u);
  EXPECT_EQ(w.num_wm_mcif_sets, 1u);
  EXPECT_EQ(w.dmif[0].wm_set_id, 2u);
  // For reader sets the drain range is the DCF clock and the fill range the memory clock, scaled
  // from MHz to kHz: drain 300 becomes 300000.
  EXPECT_EQ(w.dmif[0].wm_min_dcfclk_khz, 300000u);
  EXPECT_EQ(w.dmif[0].wm_max_dcfclk_khz, 400000u);
  EXPECT_EQ(w.dmif[0].wm_min_memclk_khz, 100000u);
  EXPECT_EQ(w.dmif[0].wm_max_memclk_khz, 200000u);
  EXPECT_EQ(w.dmif[1].wm_set_id, 0u);
  EXPECT_EQ(w.mcif[0].wm_set_id, 3u);
  EXPECT_EQ(w.mcif[0].wm_min_socclk_khz, 10000u);
  EXPECT_EQ(w.mcif[0].wm_max_socclk_khz, 20000u);
  EXPECT_EQ(w.mcif[0].wm_min_memclk_khz, 30000u);
  EXPECT_EQ(w.mcif[0].wm_max_memclk_khz, 40000u);
  // The entry beyond the count named set 1 and a clock of 9, so zeros here show that it was not
  // copied.
  EXPECT_EQ(w.dmif[2].wm_set_id, 0u);
  EXPECT_EQ(w.dmif[2].wm_max_dcfclk_khz, 0u);
  EXPECT_EQ(w.mcif[1].wm_set_id, 0u);
  EXPECT_EQ(w.mcif[1].wm_max_socclk_khz, 0u);
  // Counts beyond the four sets are cut to four.
  r.num_reader_wm_sets = 9;
  // The two counts are bounded separately: 9 readers and 5 writers both become 4.
  r.num_writer_wm_sets = 5;
  on_board([&] { f.v1.set_watermark_ranges(pp, &r); });
  EXPECT_EQ(fake.seen_soc15.num_wm_dmif_sets, 4u);
  EXPECT_EQ(fake.seen_soc15.num_wm_mcif_sets, 4u);
  // Without a power-management table every callback does nothing.
  adev->pp_funcs = nullptr;
  fake.calls.clear();
  // The record was filled while the table was present, so the callbacks have to look the table up
  // at each call instead of relying on what was there at fill time.
  on_board([&] {
    f.v1.set_display_count(pp, 1);
    f.v1.set_watermark_ranges(pp, &r);
    f.v1.set_pme_workaround(pp);
  });
  EXPECT_EQ(calls(), "");
}

// Version 2 results: 1 OK, 2 a failing slot, 3 a missing one.
TEST_F(ClkPpSmu, version_2_callbacks_report_their_status) {
  orv::pp_smu_funcs f{};
  ctx.dce_version = orv::DCN_VERSION_2_0;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &f); });
  orv::pp_smu* pp = &f.v2.pp_smu;
  orv::pp_smu_nv_clock_table nv{};
  orv::u32 khz[8] = {}, n = 0;
  using S = orv::pp_smu_status;
  // One callback per row: the slot call it should cause, how to run it, and its result when the
  // device has no table.
  struct Call {
    const char* expect_call;
    std::function<S()> run;
    S missing;   // with no table
  };
  // MHz requests become kHz voltage requests, so a DCF clock of 700 arrives as type 4 with 700000,
  // while the deep sleep clock is passed on as 9. Handshake support is inverted into "disable
  // switch": true gives 0. With no table, the handshake rows answer OK where the others answer
  // unsupported.
  const Call cases[] = {
      {"display_count 2", [&] { return f.v2.set_display_count(pp, 2); }, orv::PP_SMU_RESULT_UNSUPPORTED},
      {"voltage 4 700000", [&] { return f.v2.set_hard_min_dcfclk(pp, 700); }, orv::PP_SMU_RESULT_UNSUPPORTED},
      {"min_ds_dcef 9", [&] { return f.v2.set_min_deep_sleep_dcfclk(pp, 9); }, orv::PP_SMU_RESULT_UNSUPPORTED},
      {"voltage 3 875000", [&] { return f.v2.set_hard_min_uclk(pp, 875); }, orv::PP_SMU_RESULT_UNSUPPORTED},
      {"voltage 1 600000", [&] { return f.v2.set_voltage_by_clock(pp, orv::PP_SMU_NV_DISPCLK, 600); },
       orv::PP_SMU_RESULT_UNSUPPORTED},
      {"voltage 7 810000", [&] { return f.v2.set_voltage_by_clock(pp, orv::PP_SMU_NV_PHYCLK, 810); },
       orv::PP_SMU_RESULT_UNSUPPORTED},
      {"voltage 6 300000", [&] { return f.v2.set_voltage_by_clock(pp, orv::PP_SMU_NV_PIXELCLK, 300); },
       orv::PP_SMU_RESULT_UNSUPPORTED},
      {"sustainable 0", [&] { return f.v2.get_max_sustainable_clocks(pp, &nv); }, orv::PP_SMU_RESULT_UNSUPPORTED},
      {"uclk_states 0", [&] { return f.v2.get_uclk_dpm_states(pp, khz, &n); }, orv::PP_SMU_RESULT_UNSUPPORTED},
      {"disable_switch 0", [&] { return f.v2.set_pstate_handshake_support(pp, true); }, orv::PP_SMU_RESULT_OK},
      {"disable_switch 1", [&] { return f.v2.set_pstate_handshake_support(pp, false); }, orv::PP_SMU_RESULT_OK},
  };
  for (const Call& c : cases) {
    // Runs each callback with a slot that succeeds and then with one that fails; any non-zero
    // answer has to become FAIL.
    for (int rc : {0, -5}) {
      fake.rc = rc;
      fake.calls.clear();
      // The end of the previous row took the table away, so it is put back here.
      adev->pp_funcs = &table;
      S s{};
      on_board([&] { s = c.run(); });
      EXPECT_EQ(calls(), c.expect_call);
      EXPECT_EQ(s, rc ? orv::PP_SMU_RESULT_FAIL : orv::PP_SMU_RESULT_OK) << c.expect_call;
    }
    adev->pp_funcs = nullptr;
    S s{};
    on_board([&] { s = c.run(); });
    EXPECT_EQ(s, c.missing) << c.expect_call;
  }
  // The last row left the device without a table.
  adev->pp_funcs = &table;
  EXPECT_EQ(f.v2.set_pme_workaround(pp), orv::PP_SMU_RESULT_OK);
  EXPECT_EQ(khz[0], 1234u);
  EXPECT_EQ(n, 1u);
  // Of the slots called in the rows, only the sustainable clocks one records a pointer, so its
  // address is still there at the end.
  EXPECT_EQ(fake.last_ptr, &nv);
}

// Watermark range sets go through unchanged, to the display slot or, on the
// software SMU, to its own slot; the result is always OK.
TEST_F(ClkPpSmu, version_2_and_3_watermarks_and_the_dpm_table) {
  orv::pp_smu_funcs v2{}, v3{};
  ctx.dce_version = orv::DCN_VERSION_2_0;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &v2); });
  ctx.dce_version = orv::DCN_VERSION_2_1;
  on_board([&] { orv::dm_pp_get_funcs(&ctx, &v3); });
  orv::pp_smu_wm_range_sets r{};
  // The slot fails, yet the callback below still answers OK: for watermarks the slot's answer is
  // not passed on.
  fake.rc = -1;
  EXPECT_EQ(v2.v2.set_watermark_ranges(&v2.v2.pp_smu, &r), orv::PP_SMU_RESULT_OK);
  EXPECT_EQ(fake.last_ptr, &r);
  // Moves from the display slot to the software SMU's slot, so the next call has only the latter
  // to go to.
  table.set_watermarks_for_clocks_ranges = nullptr;
  table.set_watermarks_for_clock_ranges = f_wm_swsmu;
  EXPECT_EQ(v3.v3.set_watermark_ranges(&v3.v3.pp_smu, &r), orv::PP_SMU_RESULT_OK);
  EXPECT_EQ(calls(), "wm52, wm70");
  // With neither slot present the ranges go nowhere, and the result is still OK.
  table.set_watermarks_for_clock_ranges = nullptr;
  EXPECT_EQ(v3.v3.set_watermark_ranges(&v3.v3.pp_smu, &r), orv::PP_SMU_RESULT_OK);

  orv::smu_apu_dpm_clocks clocks{};
  fake.calls.clear();
  orv::pp_smu_status s{};
  fake.rc = 0;
  on_board([&] { s = v3.v3.get_dpm_clock_table(&v3.v3.pp_smu, &clocks); });
  EXPECT_EQ(s, orv::PP_SMU_RESULT_OK);
  EXPECT_EQ(fake.last_ptr, &clocks);
  // A positive code counts as a failure too, not just negative ones.
  fake.rc = 3;
  on_board([&] { s = v3.v3.get_dpm_clock_table(&v3.v3.pp_smu, &clocks); });
  EXPECT_EQ(s, orv::PP_SMU_RESULT_FAIL);
  // A missing slot is told apart from a failing one: unsupported here, FAIL above.
  table.get_dpm_clock_table = nullptr;
  on_board([&] { s = v3.v3.get_dpm_clock_table(&v3.v3.pp_smu, &clocks); });
  EXPECT_EQ(s, orv::PP_SMU_RESULT_UNSUPPORTED);
}

}  // namespace clkppsmu
