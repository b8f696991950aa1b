// The DCN 2.0 pool's bounding box from the SMU: memory-clock states that
// rewrite the clock states, the minimum DCF clock, the choice between the
// update, the capping and nothing, and the watermark ranges the SMU gets.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/dc/dcn20_pool_rig.h"

namespace dcn20pool {
namespace {

// Runs the bounding-box functions on local boxes and checks the clock states they leave behind; no
// pool is built, and the fixture supplies just the dc, the context and the machine. Inputs are SMU
// figures in kHz, made by clocks(), while the box holds MHz and memory transfer rates. The first
// tests call the update directly. The next puts a fake power bridge in front, so that its answers
// decide which path is taken. The last turns a finished box into the ranges reported to the SMU.
class Dcn20PoolSoc : public Dcn20PoolRig {};

// Four inputs fill the table: the DPP clock follows the display clock, fabric follows SoC, and DSC
// is a third of display, so 1200000 gives 400000. The memory clock is fixed at 875000.
orv::pp_smu_nv_clock_table clocks(u32 disp, u32 phy, u32 soc, u32 dcf) {
  orv::pp_smu_nv_clock_table t{};
  t.displayClockInKhz = disp;
  t.dppClockInKhz = disp;
  t.phyClockInKhz = phy;
  t.socClockInKhz = soc;
  t.dcfClockInKhz = dcf;
  t.fabricClockInKhz = soc;
  t.dscClockInKhz = disp / 3;
  t.uClockInKhz = 875000;
  return t;
}

TEST_F(Dcn20PoolSoc, memory_states_rewrite_the_clock_states) {
  orv::dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
  orv::pp_smu_nv_clock_table t = clocks(1200000, 810000, 1100000, 1050000);
  // Two states are in use and the remaining entries are zero; the count passed to the update
  // decides how many are read.
  unsigned int uclk[8] = {800000, 875000};
  ctx.asic_id.hw_internal_rev = 1;
  machine.run_program([&] { orv::dcn20_update_bounding_box(&dc, &bb, &t, uclk, 2); });
  ASSERT_EQ(bb.num_states, 2u);
  const orv::dml_voltage_state& s0 = bb.clock_limits[0];
  EXPECT_EQ(s0.state, 0);
  // The transfer rate is 16 times the memory clock: 800 MHz gives 12800 and 875 MHz gives 14000.
  EXPECT_DOUBLE_EQ(s0.dram_speed_mts, 12800.0);
  // The fabric clock is derived from the memory clock at a ratio of 1.08, so 800 MHz needs 864.
  // That is below the SMU's SoC and DCF limits, so all three clocks of this state settle on it.
  EXPECT_DOUBLE_EQ(s0.fabricclk_mhz, 864.0);
  EXPECT_DOUBLE_EQ(s0.socclk_mhz, 864.0);  // the smaller of fabric and SoC
  EXPECT_DOUBLE_EQ(s0.dcfclk_mhz, 864.0);
  EXPECT_DOUBLE_EQ(s0.dispclk_mhz, 1200.0);
  EXPECT_DOUBLE_EQ(s0.dppclk_mhz, 1200.0);
  EXPECT_DOUBLE_EQ(s0.dscclk_mhz, 400.0);
  EXPECT_DOUBLE_EQ(s0.phyclk_mhz, 810.0);
  // The last state runs at the SMU's SoC and DCF clocks.
  const orv::dml_voltage_state& s1 = bb.clock_limits[1];
  EXPECT_EQ(s1.state, 1);
  EXPECT_DOUBLE_EQ(s1.dram_speed_mts, 14000.0);
  EXPECT_DOUBLE_EQ(s1.fabricclk_mhz, 1100.0);
  EXPECT_DOUBLE_EQ(s1.socclk_mhz, 1100.0);
  EXPECT_DOUBLE_EQ(s1.dcfclk_mhz, 1050.0);
  // The state after the last repeats it; the rest is cleared.
  const orv::dml_voltage_state& s2 = bb.clock_limits[2];
  EXPECT_EQ(s2.state, 2);
  EXPECT_DOUBLE_EQ(s2.dram_speed_mts, 14000.0);
  EXPECT_DOUBLE_EQ(s2.dcfclk_mhz, 1050.0);
  EXPECT_DOUBLE_EQ(bb.clock_limits[3].dcfclk_mhz, 0.0);
  EXPECT_EQ(bb.clock_limits[3].state, 0);
  EXPECT_DOUBLE_EQ(bb.sr_exit_time_us, 8.6);  // other fields stay
}

TEST_F(Dcn20PoolSoc, the_fabric_clock_never_drops_below_the_chips_minimum_dcf_clock) {
  // The fabric clock is the larger of the memory's need (216) and the minimum DCF clock: 506 on
  // revisions 1 and 20, 310 on 12. A positive override replaces that minimum, so 400 gives 400,
  // while 200 falls below the memory's need and gives 216. Zero and negative overrides are
  // ignored.
  struct Case {
    u32 rev;
    int override_mhz;
    double fabric;
  } cases[] = {{1, 0, 506}, {20, 0, 506}, {12, 0, 310}, {1, 400, 400}, {12, 200, 216}, {1, -5, 506}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rev * 1000 + c.override_mhz);
    ctx.asic_id.hw_internal_rev = c.rev;
    dc.bb_overrides.min_dcfclk_mhz = c.override_mhz;
    orv::dml_soc_bounding_box bb{};
    orv::pp_smu_nv_clock_table t = clocks(1200000, 810000, 1100000, 1050000);
    unsigned int uclk[8] = {200000, 875000};  // 216 MHz of fabric from the first
    machine.run_program([&] { orv::dcn20_update_bounding_box(&dc, &bb, &t, uclk, 2); });
    // Only the first state can show the minimum; the last one takes the SMU's own clocks.
    EXPECT_DOUBLE_EQ(bb.clock_limits[0].fabricclk_mhz, c.fabric);
  }
}

TEST_F(Dcn20PoolSoc, a_state_count_past_eight_is_held_to_eight_and_none_changes_nothing) {
  orv::dml_soc_bounding_box bb{};
  orv::pp_smu_nv_clock_table t = clocks(1200000, 810000, 1100000, 1050000);
  unsigned int uclk[8] = {100000, 200000, 300000, 400000, 500000, 600000, 700000, 800000};
  // The count of 200 is far beyond the eight entries in uclk, so the limit also keeps the update
  // from reading past the array.
  machine.run_program([&] { orv::dcn20_update_bounding_box(&dc, &bb, &t, uclk, 200); });
  EXPECT_EQ(bb.num_states, 8u);
  // The repeat of the last state lands at index 8, so clock_limits needs room for one state more
  // than the maximum.
  EXPECT_EQ(bb.clock_limits[8].state, 8);
  EXPECT_DOUBLE_EQ(bb.clock_limits[8].dram_speed_mts, 12800.0);
  // Zero states are tried through both the guarded entry and the plain one, and neither may touch
  // a byte of the box.
  orv::dml_soc_bounding_box untouched = orv::dcn20_soc_ziza10;
  machine.run_program([&] {
    orv::dcn20_update_bounding_box_guarded(&dc, &untouched, &t, uclk, 0);
    orv::dcn20_update_bounding_box(&dc, &untouched, &t, uclk, 0);
  });
  EXPECT_EQ(0, std::memcmp(&untouched, &orv::dcn20_soc_ziza10, sizeof(untouched)));
}

// A power bridge whose answers a test sets.
struct FakeSmu {
  orv::pp_smu_funcs funcs{};
  orv::pp_smu_nv_clock_table max{};
  orv::pp_smu_status max_status = orv::PP_SMU_RESULT_OK;
  u32 states[8] = {};
  u32 count = 0;
  orv::pp_smu_status states_status = orv::PP_SMU_RESULT_OK;
  // The callbacks are plain function pointers and cannot capture the object, so they reach its
  // answers through this pointer. It refers to the instance constructed last, so one fake can be
  // in use at a time.
  static FakeSmu* self;
  FakeSmu() {
    self = this;
    funcs.ctx.ver = orv::PP_SMU_VER_2;
    funcs.v2.get_max_sustainable_clocks = [](orv::pp_smu*, orv::pp_smu_nv_clock_table* t) {
      *t = self->max;
      // The table is filled in even when the status reports a failure. A caller that ignored the
      // status would pick up usable-looking clocks, and the refusal cases would catch it.
      return self->max_status;
    };
    funcs.v2.get_uclk_dpm_states = [](orv::pp_smu*, u32* v, u32* n) {
      // Copies all eight slots whatever the count is, so the caller's buffer must hold eight.
      std::memcpy(v, self->states, sizeof(self->states));
      *n = self->count;
      return self->states_status;
    };
  }
};
FakeSmu* FakeSmu::self = nullptr;

TEST_F(Dcn20PoolSoc, the_smu_answers_choose_between_update_capping_and_nothing) {
  // The state count shows the path: 2 means the box was rewritten, 5 that its own states were
  // kept. The last DCF clock then separates capping from nothing, because 1200 is the untouched
  // value. A DCF clock at or above a reported SoC clock is pulled to 1 MHz below it, so 1100 at
  // 1100 becomes 1099.
  struct Case {
    const char* name;
    u32 count;
    orv::pp_smu_status states_status, max_status;
    bool has_states_callback, has_max_callback;
    u32 soc_khz, dcf_khz;
    u32 num_states;         // afterwards
    double dcf_state_last;  // dcfclk of the last state
  } cases[] = {
      // DCF 1000 MHz at a 900 MHz SoC clock counts as 899 MHz.
      {"update", 2, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_OK, true, true, 900000, 1000000, 2, 899},
      {"states refused: capping", 2, orv::PP_SMU_RESULT_FAIL, orv::PP_SMU_RESULT_OK, true, true, 900000, 1000000, 5,
       899},
      {"no states callback: capping", 2, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_OK, false, true, 900000, 1000000,
       5, 899},
      {"no states: capping", 0, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_OK, true, true, 1300000, 1100000, 5, 1100},
      {"clocks refused: nothing", 2, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_FAIL, true, true, 900000, 1000000, 5,
       1200},
      {"no clock callback: nothing", 2, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_OK, true, false, 900000, 1000000,
       5, 1200},
      {"dcf equal to soc", 0, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_OK, true, true, 1100000, 1100000, 5, 1099},
      // No SoC clock reported: the DCF clock is not pulled below it.
      {"no soc clock", 0, orv::PP_SMU_RESULT_OK, orv::PP_SMU_RESULT_OK, true, true, 0, 1100000, 5, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bridge per case, because some cases remove callbacks that the next one needs again.
    FakeSmu smu;
    smu.count = c.count;
    smu.states[0] = 800000;
    smu.states[1] = 875000;
    smu.states_status = c.states_status;
    smu.max_status = c.max_status;
    smu.max = clocks(1284000, 810000, c.soc_khz, c.dcf_khz);
    if (!c.has_states_callback) smu.funcs.v2.get_uclk_dpm_states = nullptr;
    if (!c.has_max_callback) smu.funcs.v2.get_max_sustainable_clocks = nullptr;
    // Works on a copy, so capping in one case cannot lower the clocks the next one starts from.
    orv::dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
    machine.run_program([&] { orv::dcn20_init_soc_bounding_box_fp(&dc, &smu.funcs, &bb); });
    ASSERT_EQ(bb.num_states, c.num_states);
    EXPECT_DOUBLE_EQ(bb.clock_limits[bb.num_states - 1].dcfclk_mhz, c.dcf_state_last);
  }
}

TEST_F(Dcn20PoolSoc, watermark_ranges_follow_the_memory_states) {
  // The ranges must join without gap or overlap: each begins one above the end of the previous
  // one, as 560 and 561 do, the first begins at 0 and the last is open to 0xFFFF. Five states
  // still give four reader sets, so the fourth covers everything from 876 up.
  struct Case {
    u32 num_states;
    u32 readers;
    u16 fill[4][2];  // min, max per reader set
  } cases[] = {
      {0, 0, {}},
      {1, 1, {{0, 0xFFFF}}},
      {2, 2, {{0, 560}, {561, 0xFFFF}}},
      {5, 4, {{0, 560}, {561, 694}, {695, 875}, {876, 0xFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num_states);
    orv::dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
    bb.num_states = c.num_states;
    orv::pp_smu_wm_range_sets r;
    // The builder starts from a zeroed record, so the counts checked below cannot be leftovers
    // from the previous case.
    std::memset(&r, 0, sizeof(r));
    machine.run_program([&] { orv::dcn20_build_wm_range_sets(&bb, &r); });
    ASSERT_EQ(r.num_reader_wm_sets, c.readers);
    for (u32 i = 0; i < c.readers; ++i) {
      SCOPED_TRACE(i);
      const orv::pp_smu_wm_set_range s = r.reader_wm_sets[i];
      EXPECT_EQ(s.wm_inst, i);
      EXPECT_EQ(s.wm_type, 0);
      EXPECT_EQ(s.min_fill_clk_mhz, c.fill[i][0]);
      EXPECT_EQ(s.max_fill_clk_mhz, c.fill[i][1]);
      EXPECT_EQ(s.min_drain_clk_mhz, 0);
      EXPECT_EQ(s.max_drain_clk_mhz, 0xFFFF);
    }
    // One writer set covering the full range is expected in every case, even when there are no
    // memory states and no reader sets.
    ASSERT_EQ(r.num_writer_wm_sets, 1u);
    const orv::pp_smu_wm_set_range w = r.writer_wm_sets[0];
    EXPECT_EQ(w.wm_inst, 0);
    EXPECT_EQ(w.min_fill_clk_mhz, 0);
    EXPECT_EQ(w.max_fill_clk_mhz, 0xFFFF);
    EXPECT_EQ(w.min_drain_clk_mhz, 0);
    EXPECT_EQ(w.max_drain_clk_mhz, 0xFFFF);
  }
}

}  // namespace
}  // namespace dcn20pool
