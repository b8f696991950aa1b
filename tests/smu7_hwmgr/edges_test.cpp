// Further cases of the SMU 7 back end: the edges that single faults in the
// bring-up, the switch and the controls would slip through.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_more_test {

using namespace s7;

// Fills the first v.size() levels as enabled with a zero param and sets the count to match. Levels
// past the new count keep their old content, which several cases rely on to plant stale values.
// The list must fit the table's levels array, as nothing here checks it.
void levels(pk::smu7_single_dpm_table& t, std::vector<u32> v) {
  t.count = u32(v.size());
  for (size_t i = 0; i < v.size(); i++) t.levels[i] = {true, v[i], 0};
}

// A power state in its own raw storage. ps() views the bytes as the generic state and hw() views
// that state's hardware member as the SMU 7 state, so both work on the same memory. The 64 extra
// bytes leave room past the generic struct. Pointers handed to the driver point into this object,
// so it must outlive the call.
struct State {
  alignas(8) uint8_t bytes[sizeof(pk::pp_power_state) + 64] = {};
  pk::pp_power_state& ps() { return *reinterpret_cast<pk::pp_power_state*>(bytes); }
  pk::smu7_power_state& hw() { return *reinterpret_cast<pk::smu7_power_state*>(&ps().hardware); }
  explicit State(std::vector<std::pair<u32, u32>> lv) {
    // The magic marks the hardware part as an SMU 7 state. It has to be in place before the state
    // is handed to the back end.
    hw().magic = pk::SMU7_POWER_STATE_MAGIC;
    ps().ui_label = 3;
    hw().performance_level_count = uint16_t(lv.size());
    // Two levels at most are copied, index 0 being the low and index 1 the high one, while the
    // count above takes the full list size. Lists should therefore hold no more than two pairs.
    for (size_t i = 0; i < lv.size() && i < 2; i++) {
      hw().performance_levels[i].engine_clock = lv[i].first;
      hw().performance_levels[i].memory_clock = lv[i].second;
    }
  }
  pk::smu7_performance_level& l(int i) { return hw().performance_levels[i]; }
};

// Four rigs, each with one message made to fail through bench.fail, which maps a message to the
// result it returns. A refused step must keep the later steps from running, so the checks look for
// what was not sent or written as well as for the log lines.
TEST(Smu7More, refused_mclk_or_pcie_enable_ends_the_start) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    rig.bench.fail[pk::smc_msg_mclk_dpm_enable] = -5;
    pk::smu7_enable_dpm_tasks(rig.hw());
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_pcie_dpm_enable));
    // Bit 31 of this register is set once MCLK DPM has been enabled. Here the enable is refused,
    // so the register keeps its zero; in the next rig MCLK passes and PCIe fails, so the bit reads
    // 1.
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_SEQ_CNTL_3], 0u);
    Rig p(orv::CHIP_DEDUZUV10);
    p.set_cap(pk::phm_cap_ac_dc_gpio_interrupt);
    p.bench.fail[pk::smc_msg_pcie_dpm_enable] = -5;
    pk::smu7_enable_dpm_tasks(p.hw());
    EXPECT_FALSE(p.bench.got(pk::smc_msg_enable_acdc_gpio_interrupt));
    EXPECT_EQ(p.bench.plain[r::smu7_mmMC_SEQ_CNTL_3] >> 31, 1u);
    Rig q(orv::CHIP_DEDUZUV10);
    // With PCIe DPM marked disabled, the start sends the disable message in place of the enable
    // one. The 0 entered below for that message makes it succeed, leaving the AC/DC interrupt as
    // the one refusal in this rig.
    q.d->pcie_dpm_disabled = 1;
    q.set_cap(pk::phm_cap_ac_dc_gpio_interrupt);
    q.bench.fail[pk::smc_msg_enable_acdc_gpio_interrupt] = -5;
    q.bench.fail[pk::smc_msg_pcie_dpm_disable] = 0;
    pk::smu7_enable_dpm_tasks(q.hw());
    EXPECT_TRUE(q.bench.got(pk::smc_msg_pcie_dpm_disable));
    EXPECT_FALSE(q.bench.got(pk::smc_msg_pcie_dpm_enable));
    Rig s(orv::CHIP_DEDUZUV10);
    s.d->pcie_dpm_disabled = 1;
    s.bench.fail[pk::smc_msg_pcie_dpm_disable] = -5;
    pk::smu7_enable_dpm_tasks(s.hw());
  });
  EXPECT_EQ(count_lines(lines, "Failed to enable MCLK DPM during DPM Start Function!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to enable pcie DPM during DPM Start Function!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to disable pcie DPM during DPM Start Function!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to enable AC DC GPIO Interrupt!"), 1);
  // Three of the four rigs fail to start: refused MCLK enable, refused PCIe enable and refused
  // PCIe disable. The refused AC/DC interrupt is logged but does not end the start, otherwise this
  // would be 4.
  EXPECT_EQ(count_lines(lines, "Failed to start DPM!"), 3);
}

// Bring-up on a version-0 table with and without VDDC control, then tear-down with and without
// deep sleep, then the memory type probe.
TEST(Smu7More, bring_up_voltage_control_and_tear_down_switches) {
  on_machine([&] {
    Rig none(orv::CHIP_DUVA);
    none.h.pp_table_version = 0;
    pk::smu7_enable_dpm_tasks(none.hw());
    EXPECT_EQ((none.bench.smc(r::smu7_ixGENERAL_PWRMGT) >> 10) & 1, 0u);
    EXPECT_EQ(none.bench.plain[r::smu7_mmMC_SEQ_CNTL_3], 0u);   // not on this chip
    EXPECT_EQ(none.bench.smc(r::smu7_ixCG_FREQ_TRAN_VOTING_0 + 32), 0u);
    // The value check above cannot tell an untouched register from one written with 0, so the
    // write log is asked too. Offset 32 must stay outside the range that bring-up and tear-down
    // write.
    EXPECT_FALSE(none.bench.wrote(SMC, r::smu7_ixCG_FREQ_TRAN_VOTING_0 + 32));
    Rig gpio(orv::CHIP_DUVA);
    gpio.h.pp_table_version = 0;
    gpio.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    gpio.h.vddc_dependency_on_mclk = Rig::dep0({{15000, 900}});
    pk::smu7_enable_dpm_tasks(gpio.hw());
    // Choosing a VDDC control method turns on bit 10, which stayed 0 in the rig before. The
    // voltage table is built from the MCLK dependency table, whose single record gives the count
    // of 1 checked next.
    EXPECT_EQ((gpio.bench.smc(r::smu7_ixGENERAL_PWRMGT) >> 10) & 1, 1u);
    EXPECT_EQ(gpio.d->vddc_voltage_table.count, 1u);
    // Tear-down without deep sleep sends no deep-sleep message.
    Rig t;
    pk::smu7_disable_dpm_tasks(t.hw());
    EXPECT_FALSE(t.bench.got(pk::smc_msg_deep_sleep_off));
    EXPECT_FALSE(t.bench.wrote(SMC, r::smu7_ixCG_FREQ_TRAN_VOTING_0 + 32));
    t.set_cap(pk::phm_cap_sclk_deep_sleep);
    t.bench.fail[pk::smc_msg_deep_sleep_off] = -5;
    // The refused message returns -5, but the tear-down reports its own -22 to the caller.
    EXPECT_EQ(pk::smu7_disable_dpm_tasks(t.hw()), -22);
    // Not GDDR5 memory.
    Rig m;
    m.adev->gmc.vram_type = 6;
    pk::smu7_setup_asic_task(m.hw());
    EXPECT_FALSE(m.d->is_gddr5);
  });
}

// Each row puts a blanking time near the limit of its chip, memory type and kicker flag. The
// comparison is strict: on CHIP_DEDUZUV10 with GDDR5, 199 is short and 200 is not; on
// CHIP_DEDUZUV12 without GDDR5 the same step lies between 149 and 150. The kicker row is short at
// 449, which the ordinary limit of 200 would let pass.
TEST(Smu7More, vblank_limits_by_chip) {
  on_machine([&] {
    struct Case {
      u32 chip;
      bool kicker, gddr5;
      u32 vblank;
      bool ignore_expected_short;
    } cases[] = {
        {orv::CHIP_ZOROV, false, true, 100, false},     {orv::CHIP_ZOROV, false, true, 29, true},
        {orv::CHIP_DEDUZUV10, false, true, 199, true},  {orv::CHIP_DEDUZUV10, false, true, 200, false},
        {orv::CHIP_DEDUZUV10, true, true, 449, true},   {orv::CHIP_DEDUZUV12, false, false, 149, true},
        {orv::CHIP_DEDUZUV12, false, false, 150, false},
    };
    for (const Case& c : cases) {
      Rig rig(c.chip);
      rig.h.is_kicker = c.kicker;
      rig.d->is_gddr5 = c.gddr5;
      rig.adev->pm.ac_power = true;
      // Both limits lie above the state's top clocks of 90000 and 120000, so clamping to the AC
      // limits does not disturb the result.
      rig.h.max_clock_voltage_on_ac = {100000, 150000};
      rig.adev->pm.pm_display_cfg.num_display = 1;
      rig.adev->pm.pm_display_cfg.min_vblank_time = c.vblank;
      State s({{30000, 15000}, {90000, 120000}});
      pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr);
      // A short blank disables switching; with no latency entry the signal
      // is then ignored.
      EXPECT_EQ(rig.d->mclk_ignore_signal, c.ignore_expected_short) << c.chip << " " << c.vblank;
    }
  });
}

TEST(Smu7More, stable_clock_at_a_record_and_display_clock_bands) {
  on_machine([&] {
    Rig rig;
    rig.set_cap(pk::phm_cap_stable_pstate);
    // The stable clock is 75 % of the AC engine clock limit: 80000 * 75 / 100 = 60000. That equals
    // the second SCLK record, so a search that demanded a record strictly below the target would
    // fall back to 30000.
    rig.h.max_clock_voltage_on_ac = {80000, 150000};
    rig.sclk({{30000, 0}, {60000, 0}, {80000, 0}});
    rig.adev->pm.pm_display_cfg.num_display = 1;
    rig.adev->pm.pm_display_cfg.min_vblank_time = 5000;
    State s({{30000, 15000}, {90000, 120000}});
    pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr);
    EXPECT_EQ(s.l(0).engine_clock, 60000u);   // exactly 75 %
    // The VDDC request of a display clock on a band's edge.
    Rig d;
    d.adev->pm.pm_display_cfg.num_display = 1;
    // The request takes the first record whose clock is not below the display clock, so 45900
    // matches the second record and yields 740. At 90000 no record is high enough and the last
    // one, 800, is used. The message carries the voltage times four.
    d.adev->pm.pm_display_cfg.display_clk = 45900;
    d.h.vddc_dependency_on_display_clock = Rig::dep0({{38918, 700}, {45900, 740}, {66700, 800}});
    pk::smu7_upload_dpm_level_enable_mask(d.hw());
    d.adev->pm.pm_display_cfg.display_clk = 90000;
    pk::smu7_upload_dpm_level_enable_mask(d.hw());
    auto* one = Rig::dep0({{38918, 700}});
    // The first table has to be released before its pointer is overwritten, as nothing else here
    // still refers to it. The one-record table that replaces it lies wholly below the display
    // clock of 90000, so its single voltage of 700 is requested.
    orv::kfree(d.h.vddc_dependency_on_display_clock);
    d.h.vddc_dependency_on_display_clock = one;
    pk::smu7_upload_dpm_level_enable_mask(d.hw());
    EXPECT_EQ(d.bench.of(pk::smc_msg_vddc_request),
              (std::vector<Msg>{{pk::smc_msg_vddc_request, 740 * 4},
                                {pk::smc_msg_vddc_request, 800 * 4},
                                {pk::smc_msg_vddc_request, 700 * 4}}));
  });
}

TEST(Smu7More, memory_clock_raise_and_switch_input) {
  on_machine([&] {
    Rig rig;
    levels(rig.d->dpm_table.sclk, {30000, 60000});
    levels(rig.d->dpm_table.mclk, {15000, 100000});
    // If the top level were read one place past the count, 90000 would look like a raise over this
    // 1000. Compared with the real top of 100000 it is not one, so the table stays as it is and no
    // freeze is sent.
    rig.d->dpm_table.mclk.levels[2].value = 1000;   // a stale level past the count
    State cur({{30000, 15000}, {60000, 100000}}), next({{30000, 15000}, {60000, 90000}});
    pk::phm_set_power_state_input in{&cur.ps().hardware, &next.ps().hardware};
    pk::smu7_set_power_state_tasks(rig.hw(), &in);
    EXPECT_EQ(rig.d->dpm_table.mclk.levels[1].value, 100000u);
    // The bench keeps the messages of earlier calls, so this absence has to be checked before the
    // second switch, which does send the freeze.
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_freeze_mclk_levels));
    State up({{30000, 15000}, {60000, 110000}});
    pk::phm_set_power_state_input in2{&cur.ps().hardware, &up.ps().hardware};
    pk::smu7_set_power_state_tasks(rig.hw(), &in2);
    // 110000 exceeds the top level of 100000, so it replaces that level in place; the levels are
    // frozen while the change is uploaded.
    EXPECT_EQ(rig.d->dpm_table.mclk.levels[1].value, 110000u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_freeze_mclk_levels));
    // A full table of eight levels still takes a raised top level.
    levels(rig.d->dpm_table.sclk, {1, 2, 3, 4, 5, 6, 7, 8});
    State top({{1, 15000}, {9, 110000}});
    pk::phm_set_power_state_input in3{&cur.ps().hardware, &top.ps().hardware};
    pk::smu7_set_power_state_tasks(rig.hw(), &in3);
    // The requested 9 is above the top value 8, so the last slot, index 7, is overwritten and no
    // ninth level is added.
    EXPECT_EQ(rig.d->dpm_table.sclk.levels[7].value, 9u);
    EXPECT_EQ(pk::smu7_set_power_state_tasks(rig.hw(), nullptr), -22);
    pk::phm_set_power_state_input bad{&cur.ps().hardware, nullptr};
    EXPECT_EQ(pk::smu7_set_power_state_tasks(rig.hw(), &bad), -22);
  });
}

// Drives the watermark upload with two SCLK and two MCLK records and decodes the words that reach
// SMC RAM through the indirect index and data registers.
TEST(Smu7More, watermark_sets_in_smc_ram) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    pk::smu7_smumgr smu{};
    smu.dpm_table_start = 0x20000;
    rig.h.smu_backend = &smu;
    rig.sclk({{30000, 0}, {60000, 0}});
    rig.mclk({{15000, 0}, {100000, 0}});
    orv::dm_pp_wm_sets_with_clock_ranges ranges{};
    ranges.num_wm_sets = 2;
    // The fields are the set number, then the lowest and highest engine clock, then the lowest and
    // highest memory clock. These are in units ten times finer than the dependency tables: SCLK
    // 30000 compares as 300000 and falls in set 7, SCLK 60000 as 600000 and falls in set 9.
    ranges.wm_clk_ranges[0] = {7, 0, 400000, 0, 200000};        // low engine clocks, low memory
    ranges.wm_clk_ranges[1] = {9, 400000, 700000, 0, 2000000};  // high engine clocks
    EXPECT_EQ(pk::smu7_set_watermarks_for_clocks_ranges(rig.hw(), &ranges), 0);
    std::vector<u32> words = rig.bench.writes_to(kPlain, r::smu7_mmSMC_IND_DATA_11);
    // Four rows of eight bytes make eight words, two per row, which is why the second MCLK record
    // starts at words[2].
    ASSERT_EQ(words.size(), 8u);
    // Row i (MCLK record), byte j (SCLK record), most significant byte first.
    EXPECT_EQ(words[0], 0x07090000u);   // MCLK 0: SCLK 0 in set 7, SCLK 1 in set 9
    // MCLK 1 compares as 1000000, above the 200000 that ends set 7, and SCLK 0 as 300000, below
    // the 400000 where set 9 begins. Neither set matches, so the byte becomes 9 from the last set.
    EXPECT_EQ(words[2], 0x09090000u);   // MCLK 1: SCLK 0 in no set, the last is used
    EXPECT_EQ(rig.bench.writes_to(kPlain, r::smu7_mmSMC_IND_INDEX_11)[0], 0x20000u + 1412u);
    // smu is a local declared after rig and is destroyed first. Clearing the pointer keeps rig
    // from holding a dangling one during its own clean-up.
    rig.h.smu_backend = nullptr;
  });
}

TEST(Smu7More, controls_at_their_edges) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    // Forcing low with an empty MCLK mask sends no MCLK message.
    rig.h.pstate_sclk = 1;
    // The lowest set bit of 0x2 is level 1, so forcing low sends a mask with just that bit, again
    // 0x2. The whole message list is compared, so an extra MCLK message would fail the check.
    rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask = 0x2;
    pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_LOW);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_sclk_dpm_enabled_mask, 0x2}}));
    // Compute mode with one SCLK level forces nothing.
    rig.bench.sent.clear();
    rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask = 0x1;
    long in[1] = {5};
    pk::smu7_set_power_profile_mode(rig.hw(), in, 0);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_sclk_dpm_enabled_mask));
    // The overdrive voltage range is inclusive.
    rig.h.od_enabled = true;
    levels(rig.d->default_dpm_table.sclk, {30000});
    rig.h.od_engine_clock_limit = 80000;
    rig.d->odn_table.min_vddc = 800;
    rig.d->odn_table.max_vddc = 1200;
    rig.d->odn_table.sclk_levels.num_levels = 1;
    // An edit names the level, the clock in MHz and the voltage. 300 MHz is 30000 in table units,
    // the lowest default level, and 800 mV is the lower voltage bound; the next edit sits on both
    // upper bounds, 80000 and 1200.
    long edge[] = {0, 300, 800};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, edge, 3), 0);
    long top[] = {0, 800, 1200};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, top, 3), 0);
    // 801 MHz is 80100 in table units, above the limit of 80000. The voltage of 1200 was accepted
    // a moment ago, so the clock alone causes the refusal and the one range line counted at the
    // end.
    long over[] = {0, 801, 1200};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, over, 3), -22);
    // An eight-level listing lists all eight.
    levels(rig.d->dpm_table.sclk, {1, 2, 3, 4, 5, 6, 7, 800});
    alignas(4096) static char buf[4096];
    pk::smu7_print_clock_levels(rig.hw(), 0, buf);
    // Clocks are printed divided by 100, so the 800 stored at index 7 shows as 8Mhz.
    EXPECT_NE(std::string(buf).find("7: 8Mhz"), std::string::npos);
    // GPU power into no value is refused; a clock-gating id must be given.
    int size = 4;
    EXPECT_EQ(pk::smu7_read_sensor(rig.hw(), 15, nullptr, &size), -22);
    EXPECT_EQ(pk::smu7_update_clock_gatings(rig.hw(), nullptr), -22);
    // Zero RPM is a Deduzuv feature.
    Rig z(orv::CHIP_ZOROV);
    // Both rigs set the same flag, so the chip alone decides whether the zero RPM message goes
    // out.
    z.h.fan_control_parameters.ucEnableZeroRPM = 1;
    pk::smu7_fan_ctrl_start_smc_fan_control(z.hw());
    EXPECT_FALSE(z.bench.got(pk::smc_msg_enable_zero_rpm));
    Rig d12(orv::CHIP_DEDUZUV12);
    d12.h.fan_control_parameters.ucEnableZeroRPM = 1;
    pk::smu7_fan_ctrl_start_smc_fan_control(d12.hw());
    EXPECT_TRUE(d12.bench.got(pk::smc_msg_enable_zero_rpm));
  });
  EXPECT_EQ(count_lines(lines, "OD engine clock is out of range [300 - 800] MHz"), 1);
}

}  // namespace s7_more_test

namespace s7_more_test {

// Failures and missing capabilities in the power tune code. One rig is used throughout, so
// capabilities and failing messages set early stay in force for the later steps.
TEST(Smu7More, power_tune_failures_stop_the_chip_extras) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV11);
    rig.set_cap(pk::phm_cap_sq_ramping);
    rig.bench.fail[pk::smc_msg_didt_block_function] = -5;
    // The result of the refused block message is passed on unchanged, and the DIDT enable that
    // would follow is not sent.
    EXPECT_EQ(pk::smu7_enable_didt_config(rig.hw()), -5);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_enable_dpm_didt));
    // A refused CAC disable is reported.
    rig.set_cap(pk::phm_cap_cac);
    rig.d->cac_enabled = true;
    rig.bench.fail[pk::smc_msg_disable_cac] = -5;
    EXPECT_EQ(pk::smu7_disable_smc_cac(rig.hw()), -1);
    // The flag is cleared even though the firmware refused, so the driver's record says off while
    // the caller gets the -1.
    EXPECT_FALSE(rig.d->cac_enabled);
    // Without the capability the recorded features are not switched off.
    rig.d->power_containment_features = pk::POWERCONTAINMENT_FEATURE_TDC_LIMIT;
    rig.bench.sent.clear();
    EXPECT_EQ(pk::smu7_disable_power_containment(rig.hw()), 0);
    EXPECT_TRUE(rig.bench.sent.empty());
    // DTE is switched off when it was on.
    rig.set_cap(pk::phm_cap_power_containment);
    rig.d->power_containment_features = pk::POWERCONTAINMENT_FEATURE_DTE;
    pk::smu7_disable_power_containment(rig.hw());
    // The exact list shows that DTE takes one message without a parameter and that no other
    // feature's disable is sent.
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_disable_dte, kNone}}));
  });
}

}  // namespace s7_more_test

namespace s7_more_test {

TEST(Smu7More, table_edges) {
  on_machine([&] {
    // 0x60000 allows two lanes (0x20000) and four lanes (0x40000). One lane is not allowed, so the
    // search moves up to the nearest allowed width, 2.
    EXPECT_EQ(pk::smu7_get_pcie_lane_support(0x60000, 1), 2);
    // The boot PCIe level with PCIe DPM off, by the link's masks.
    struct Case {
      u32 gen_mask, lane_mask, gen, lanes;
    } cases[] = {{0x30003, 0x10000, 1, 1}, {0x10001, 0x40000, 0, 4}, {0xF000F, 0x0, 3, 0}, {0x20000, 0x80000, 0, 8}};
    for (const Case& c : cases) {
      Rig rig;
      rig.d->use_pcie_performance_levels = true;
      rig.d->pcie_dpm_disabled = 1;
      rig.adev->pm.pcie_gen_mask = c.gen_mask;
      rig.adev->pm.pcie_mlw_mask = c.lane_mask;
      pk::smu7_setup_default_pcie_table(rig.hw());
      const auto& p = rig.d->dpm_table.pcie_speed;
      // The boot level is stored one place past the counted levels, so levels[count] is a
      // deliberate read here.
      EXPECT_EQ(p.levels[p.count].value, c.gen) << std::hex << c.gen_mask;
      EXPECT_EQ(p.levels[p.count].param, c.lanes) << std::hex << c.lane_mask;
    }
    // Version-0 VDDC levels take the leakage of the CAC record only while
    // there is one.
    Rig v0(orv::CHIP_VURURI);
    v0.h.pp_table_version = 0;
    v0.h.vddc_dependency_on_sclk = Rig::dep0({{30000, 900}, {60000, 1000}});
    v0.h.vddc_dependency_on_mclk = Rig::dep0({{15000, 950}, {60000, 1000}});
    auto* cac = table<pk::phm_cac_leakage_table, pk::phm_cac_leakage_record>(2);
    // The table has room for two records but counts one. The 99 in the second must not reach VDDC
    // level 1, whose param stays 0.
    cac->count = 1;
    cac->entries[0].leakage = 11;
    cac->entries[1].leakage = 99;
    v0.h.cac_leakage_table = cac;
    pk::smu7_setup_default_dpm_tables(v0.hw());
    EXPECT_EQ(v0.d->dpm_table.vddc.levels[0].param, 11u);
    EXPECT_EQ(v0.d->dpm_table.vddc.levels[1].param, 0u);
    // The overdrive tables cover the counted levels only.
    Rig od;
    od.h.od_enabled = true;
    od.sclk({{30000, 0, 900}, {60000, 0, 1000}});
    od.mclk({{15000, 0, 850}});
    od.d->use_pcie_performance_levels = true;
    // Two SCLK records fill entries 0 and 1. This marker in entry 2 shows whether the set-up
    // writes past them.
    od.d->odn_table.sclk_levels.entries[2].clock = 12345;
    pk::smu7_setup_default_dpm_tables(od.hw());
    EXPECT_EQ(od.d->odn_table.sclk_levels.entries[2].clock, 12345u);
    EXPECT_FALSE(od.d->odn_table.sclk_levels.entries[2].enabled);
    // The live tables now differ from the overdrive tables at places past their counts: SCLK has
    // two levels and MCLK one. A comparison running one entry too far would raise an update flag.
    // The flags are cleared before the check, so a non-zero value could come from it alone.
    od.d->dpm_table.sclk.levels[2].value = 1;
    od.d->dpm_table.mclk.levels[1].value = 1;
    od.d->odn_table.vdd_dep_on_sclk.entries[2].vddc = 5;
    od.d->need_update_dpm_table = 0;
    pk::smu7_check_dpm_table_updated(od.hw());
    EXPECT_EQ(od.d->need_update_dpm_table, 0u);
  });
}

}  // namespace s7_more_test

namespace s7_more_test {

TEST(Smu7More, leakage_edges) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig0(orv::CHIP_DUVA);
    rig0.h.pp_table_version = 0;
    rig0.h.vddc_dependency_on_sclk = Rig::dep0({{30000, 900}});
    rig0.h.vddc_dependency_on_mclk = Rig::dep0({{15000, 950}});
    pk::smu7_set_private_data_based_on_pptable_v0(rig0.hw());
    // The VDDC maximum comes from the SCLK table (900), not from the higher 950 in the MCLK table.
    // No VDDCI table is given, so that maximum stays 0.
    EXPECT_EQ(rig0.d->max_vddc_in_pptable, 900);
    EXPECT_EQ(rig0.d->max_vddci_in_pptable, 0);
    // The lookup table's voltages count up to 0xFF00 and only its counted ones.
    Rig rig;
    // 0xFF00 lies just below the first leakage id, 0xFF01, and so still counts as a voltage. The
    // 1500 planted in entry 2 is beyond the two counted entries.
    rig.vddc_lookup({900, 0xFF00});
    rig.v1->vddc_lookup_table->entries[2].us_vdd = 1500;
    rig.sclk({{30000, 0, 800}});
    rig.mclk({{15000, 0}});
    pk::smu7_set_private_data_based_on_pptable_v1(rig.hw());
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddc, 0xFF00);
    // In the first pass 0xFF00 outranks the uncounted 1500. With 1000 in its place, a search for
    // the largest voltage that ran past the count would now return 1500.
    rig.v1->vddc_lookup_table->entries[1].us_vdd = 1000;
    pk::smu7_set_private_data_based_on_pptable_v1(rig.hw());
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddc, 1000);
    // Before Deduzuv the last SCLK record's voltage.
    Rig old(orv::CHIP_DUVA);
    old.vddc_lookup({900, 1200});
    old.sclk({{30000, 0, 800}});
    old.mclk({{15000, 0}});
    pk::smu7_set_private_data_based_on_pptable_v1(old.hw());
    // The lookup table's larger 1200 is ignored on this chip; the 800 comes from the SCLK
    // dependency record.
    EXPECT_EQ(old.h.max_clock_voltage_on_ac.vddc, 800);
    // An unpatched first id is not above the first id.
    pk::smu7_leakage_voltage m{};
    uint16_t v = 0xFF01;
    // The leakage table is empty, so the id cannot be replaced. The warning is given for values
    // above 0xFF01, and this one equals it, so the log count at the end stays 0.
    pk::smu7_patch_leakage_u16(&v, &m);
    // The counted records of the UVD table only.
    auto* uvd = table<pk::phm_uvd_clock_voltage_dependency_table, pk::phm_uvd_clock_voltage_dependency_record>(2);
    uvd->count = 1;
    uvd->entries[0].v = 0xFF03;
    uvd->entries[1].v = 0xFF03;
    old.h.pp_table_version = 0;
    old.h.uvd_clock_voltage_dependency_table = uvd;
    old.d->vddc_leakage.count = 1;
    old.d->vddc_leakage.leakage_id[0] = 0xFF03;
    old.d->vddc_leakage.actual_voltage[0] = 1000;
    pk::smu7_patch_voltage_tables_v0(old.hw());
    EXPECT_EQ(uvd->entries[0].v, 1000);
    EXPECT_EQ(uvd->entries[1].v, 0xFF03);
    // The table is detached before it is freed, so old does not keep a pointer to released memory.
    old.h.uvd_clock_voltage_dependency_table = nullptr;
    orv::kfree(uvd);
  });
  EXPECT_EQ(count_lines(lines, "Voltage value looks like a Leakage ID"), 0);
}

}  // namespace s7_more_test

namespace s7_more_test {

// Runs the full back-end init on boards that differ in subsystem ids, revision or chip. The quirk
// needs device, revision and the vendor and subsystem pair to match together; the two false rows
// each get one half of a pair wrong.
TEST(Smu7More, init_board_quirks) {
  on_machine([&] {
    struct Case {
      uint16_t vendor, device;
      bool applies;
    } cases[] = {{0x1682, 0x9480, true}, {0x1002, 0xB37, true}, {0x1043, 0x4A8, true},
                 {0x1682, 0x9481, false}, {0x1003, 0xB37, false}};
    for (const Case& c : cases) {
      Rig rig(orv::CHIP_DEDUZUV10, false);
      rig.pdev.device = 0x67DF;
      rig.pdev.revision = 0xC7;
      rig.pdev.subsystem_vendor = c.vendor;
      rig.pdev.subsystem_device = c.device;
      rig.vddc_lookup({800, 950, 1050, 1100});
      rig.sclk({{30000, 0}});
      rig.mclk({{15000, 0}, {100000, 1}});
      rig.bench.smc(r::smu7_ixPWR_CKS_CNTL) = 0x80000001;
      ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
      // The quirk writes 3 into the field starting at bit 3: 0x80000001 | (3 << 3) = 0x80000019.
      // The other bits, including bit 31, have to survive.
      EXPECT_EQ(rig.bench.smc(r::smu7_ixPWR_CKS_CNTL), c.applies ? 0x80000019u : 0x80000001u) << c.vendor;
      // The last MCLK record moves from index 1 (950) to index 2 (1050), the first sufficient
      // voltage, and not on to 1100. The lower record is left at index 0.
      EXPECT_EQ(rig.v1->vdd_dep_on_mclk->entries[1].vdd_index, c.applies ? 2 : 1) << c.vendor;
      EXPECT_EQ(rig.v1->vdd_dep_on_mclk->entries[0].vdd_index, 0);
      pk::smu7_hwmgr_backend_fini(rig.hw());
    }
    // Another revision is left alone.
    Rig other(orv::CHIP_DEDUZUV10, false);
    other.pdev.device = 0x67DF;
    other.pdev.revision = 0xC8;
    other.pdev.subsystem_vendor = 0x1682;
    other.pdev.subsystem_device = 0x9480;
    // Were the quirk applied here, the single MCLK record would move from 800 to 1050 at index 1,
    // so an index of 0 proves it was skipped.
    other.vddc_lookup({800, 1050});
    other.sclk({{30000, 0}});
    other.mclk({{100000, 0}});
    ASSERT_EQ(pk::smu7_hwmgr_backend_init(other.hw()), 0);
    EXPECT_EQ(other.v1->vdd_dep_on_mclk->entries[0].vdd_index, 0);
    EXPECT_FALSE(other.bench.wrote(SMC, r::smu7_ixPWR_CKS_CNTL));
    pk::smu7_hwmgr_backend_fini(other.hw());
    // A kicker flag on a chip without the EDC controller changes nothing.
    Rig vivur(orv::CHIP_VIVUR, false);
    vivur.h.is_kicker = true;
    vivur.h.workload_priority[1] = 32;
    EXPECT_EQ(pk::smu7_hwmgr_backend_init(vivur.hw()), 0);
    EXPECT_EQ(vivur.h.workload_mask, 0u);
    pk::smu7_hwmgr_backend_fini(vivur.hw());
    Rig d11(orv::CHIP_DEDUZUV11, false);
    d11.h.is_kicker = true;
    // The same flag does matter on this chip: init fails in this rig, so there is no matching
    // fini.
    EXPECT_NE(pk::smu7_hwmgr_backend_init(d11.hw()), 0);
  });
}

}  // namespace s7_more_test
