// The SMU 7 back end's power states and display changes.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_states_test {

using namespace s7;

// A power-state record with room for the SMU 7 part.
struct State {
  // The SMU 7 record is laid over the hardware member at the end of the generic one and runs past
  // it, so the buffer carries 64 spare bytes. Zeroing it matters as well: any field a test leaves
  // alone, such as a PCIe lane count or the SCLK threshold, reads 0.
  alignas(8) uint8_t bytes[sizeof(pk::pp_power_state) + 64] = {};
  pk::pp_power_state& ps() { return *reinterpret_cast<pk::pp_power_state*>(bytes); }
  pk::smu7_power_state& hw() { return *reinterpret_cast<pk::smu7_power_state*>(&ps().hardware); }
  // Stamps the magic first, because the back end rejects a record without it. The default label 3
  // stands for an ordinary state; the battery test passes 1 instead. An empty list gives a state
  // with no levels, ready for the decoders to append to.
  State(std::vector<std::pair<u32, u32>> levels = {}, u32 label = 3) {
    hw().magic = pk::SMU7_POWER_STATE_MAGIC;
    ps().ui_label = label;
    // The count takes the full list length, while the loop below stores at most two levels, so
    // callers pass no more than two.
    hw().performance_level_count = uint16_t(levels.size());
    for (size_t i = 0; i < levels.size() && i < 2; i++) {
      hw().performance_levels[i].engine_clock = levels[i].first;
      hw().performance_levels[i].memory_clock = levels[i].second;
    }
  }
  pk::smu7_performance_level& l(int i) { return hw().performance_levels[i]; }
};

// Writes the low byte first, one byte at a time, so the offset may be odd: put16 of 100 at 43
// stores 0x64, then 0x00.
void put16(std::vector<uint8_t>& v, size_t at, u32 x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
// Stores the low half, then the high half: 100000 is 0x186A0 and becomes A0 86 01 00.
void put32(std::vector<uint8_t>& v, size_t at, u32 x) {
  put16(v, at, x);
  put16(v, at + 2, x >> 16);
}

TEST(Smu7States, cast_checks_the_magic) {
  std::vector<std::string> lines = on_machine([&] {
    State s;
    EXPECT_EQ(pk::cast_phw_smu7_power_state(&s.ps().hardware), &s.hw());
    // hw() is a plain cast without a check, so the test can still reach the record after spoiling
    // its magic.
    s.hw().magic = 0x67DCBA25;
    EXPECT_EQ(pk::cast_phw_smu7_power_state(&s.ps().hardware), nullptr);
    Rig rig;
    // The adjust rules go through the same checked cast and turn its null result into -22. That
    // gives the second log line counted below.
    EXPECT_EQ(pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr), -22);
  });
  EXPECT_EQ(count_lines(lines, "Invalid Powerstate Type!"), 2);
}

TEST(Smu7States, version1_state_entry_decodes_two_levels) {
  on_machine([&] {
    Rig rig;
    // These two masks let every generation and lane width the entry asks for through unchanged, so
    // the PCIe values checked below are the entry's own bytes.
    rig.d->pcie_gen_cap = 0x70007;
    rig.d->pcie_lane_cap = 0x3F0000;
    std::vector<uint8_t> image(200, 0);
    // The image header holds 16-bit offsets to the clock tables. Each table is a revision byte, a
    // count byte, then packed records: here 13 bytes each with the clock at +7 for MCLK, and 15
    // bytes each with the clock at +3 for SCLK.
    put16(image, 43, 100);   // MCLK table
    put16(image, 45, 140);   // SCLK table
    image[101] = 2;
    put32(image, 102 + 7, 15000);
    put32(image, 102 + 13 + 7, 100000);
    // An MCLK index of 2 would land on this 5555 if the count were not checked, which is what the
    // bad entry below tries.
    put32(image, 102 + 26 + 7, 5555);   // bytes after the table's two records
    image[140] = 1;   // revision 1: 15-byte records
    image[141] = 3;
    put32(image, 142 + 3, 30000);
    put32(image, 142 + 15 + 3, 60000);
    put32(image, 142 + 30 + 3, 90000);
    rig.h.pp_table_image = image.data();
    rig.h.pp_table_image_size = u32(image.size());
    // Indices come high level first, then low: SCLK 2 and 0, MCLK 1 and 0. The PCIe bytes come low
    // level first: generations 0 and 2, lanes 4 and 16. So level 1 gets SCLK record 2, which is
    // 90000, and level 0 gets record 0, which is 30000.
    uint8_t entry[20] = {2, 0, 1, 0, 0, 2, 4, 16};
    entry[8] = 5;                // performance label
    // The field starts at byte 10 with its low byte first, so byte 11 carries bits 8 to 15, and
    // 0x40 there is bit 8 + 6 = 14.
    entry[11] = 0x40;            // capabilities bit 14: not on DC
    State s;
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v1(rig.hw(), entry, &s.ps(), image.data(), 0x800), 0);
    EXPECT_EQ(s.ps().ui_label, 5u);
    // The class flags are not read from the entry; they are the call's last argument passed on.
    EXPECT_EQ(s.ps().class_flags, 0x800u);
    EXPECT_TRUE(s.ps().no_dc_use);
    ASSERT_EQ(s.hw().performance_level_count, 2);
    EXPECT_EQ(s.l(0).engine_clock, 30000u);
    EXPECT_EQ(s.l(0).memory_clock, 15000u);
    EXPECT_EQ(s.l(0).pcie_gen, 0);
    EXPECT_EQ(s.l(0).pcie_lane, 4);
    EXPECT_EQ(s.l(1).engine_clock, 90000u);
    EXPECT_EQ(s.l(1).memory_clock, 100000u);
    EXPECT_EQ(s.l(1).pcie_gen, 2);
    EXPECT_EQ(s.l(1).pcie_lane, 16);
    // An index past the table reads clock 0; a second decode is refused.
    uint8_t bad[20] = {9, 0, 2, 0};   // the MCLK table has two records
    // A fresh state is needed because decoding appends two levels. After the first call t is full,
    // which is why the good entry is then refused with -22.
    State t;
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v1(rig.hw(), bad, &t.ps(), image.data(), 0), 0);
    EXPECT_EQ(t.l(1).engine_clock, 0u);
    EXPECT_EQ(t.l(1).memory_clock, 0u);
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v1(rig.hw(), entry, &t.ps(), image.data(), 0), -22);
  });
}

TEST(Smu7States, version0_clock_info_levels_and_the_driver_limit) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_VURURI);
    // The cap sits between the two engine clocks used below, so 30000 passes and 100000 is lowered
    // to 80000.
    rig.d->sclk_cap = 80000;
    rig.d->pcie_gen_cap = 0x70007;
    rig.d->pcie_lane_cap = 0x3F0000;
    State s;
    s.hw().performance_level_count = 0;
    // Each clock is 24 bits, low byte first: 0x30 0x75 0x00 is 0x007530, or 30000. The engine
    // clock takes bytes 0 to 2, the memory clock bytes 3 to 5, then come the PCIe generation and
    // the lane count.
    const uint8_t a[9] = {0x30, 0x75, 0x00, 0x98, 0x3A, 0x00, 2, 16, 0};     // 30000, 15000
    const uint8_t b[9] = {0xA0, 0x86, 0x01, 0xA0, 0x86, 0x01, 1, 8, 0};     // 100000, 100000
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v0(rig.hw(), &s.ps().hardware, 0, a), 0);
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v0(rig.hw(), &s.ps().hardware, 1, b), 0);
    // A third level is dropped with a log line, yet the call returns 0, so a table with more
    // levels than the driver keeps still loads. The count stays at 2.
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v0(rig.hw(), &s.ps().hardware, 2, b), 0);
    ASSERT_EQ(s.hw().performance_level_count, 2);
    EXPECT_EQ(s.l(0).engine_clock, 30000u);
    EXPECT_EQ(s.l(0).memory_clock, 15000u);
    EXPECT_EQ(s.l(0).pcie_gen, 2);
    EXPECT_EQ(s.l(1).engine_clock, 80000u);   // capped
    EXPECT_EQ(s.l(1).pcie_lane, 8);
    EXPECT_EQ(rig.d->highest_mclk, 100000u);
    // With the SMC limit lowered to the two levels already held, the next call fails instead of
    // skipping. It logs only the SMC line, so that limit is tested before the driver's own.
    rig.bench.mac[pk::smum_mac_max_graphics_levels] = 2;
    EXPECT_EQ(pk::smu7_get_pp_table_entry_callback_func_v0(rig.hw(), &s.ps().hardware, 3, b), -22);
  });
  EXPECT_EQ(count_lines(lines, "Performance levels exceeds Driver limit, Skip!"), 1);
  EXPECT_EQ(count_lines(lines, "Performance levels exceeds SMC limit!"), 1);
}

TEST(Smu7States, no_display_on_deduzuv_ignores_the_memory_signal) {
  on_machine([&] {
    for (u32 chip : {orv::CHIP_DEDUZUV10, orv::CHIP_DUVA}) {
      Rig rig(chip);
      rig.adev->pm.ac_power = true;
      // Both AC limits lie above the state's clocks, so any change to a level comes from the
      // switching rule and not from clipping.
      rig.h.max_clock_voltage_on_ac = {100000, 150000};
      // This capability asks for memory clock switching to be turned off. With no display
      // connected, the two chips answer it differently.
      rig.set_cap(pk::phm_cap_disable_mclk_switching_for_frame_lock);
      State s({{30000, 15000}, {90000, 120000}});
      EXPECT_EQ(pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr), 0);
      if (chip == orv::CHIP_DEDUZUV10) {
        EXPECT_TRUE(rig.d->mclk_ignore_signal);
        // Switching stays disabled: level 0 takes the top memory clock.
        EXPECT_EQ(s.l(0).memory_clock, 120000u);
      } else {
        EXPECT_FALSE(rig.d->mclk_ignore_signal);
        EXPECT_EQ(s.l(0).memory_clock, 15000u);
      }
    }
  });
}

TEST(Smu7States, battery_limits_and_display_minimums) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    // AC power is not set here, so the DC limits apply. They clip level 1 from 90000 to 60000 and
    // from 120000 to 80000.
    rig.h.max_clock_voltage_on_dc = {60000, 80000};
    auto& dc = rig.adev->pm.pm_display_cfg;
    dc.num_display = 1;
    dc.min_vblank_time = 1000;
    dc.min_engine_clock = 40000;
    dc.min_memory_clock = 90000;   // above the DC limit
    // Label 1 marks the battery state, which the rules record in battery_state.
    State s({{30000, 15000}, {90000, 120000}}, 1);
    EXPECT_EQ(pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr), 0);
    EXPECT_TRUE(rig.d->battery_state);
    EXPECT_EQ(s.l(1).engine_clock, 60000u);
    // The display minimum of 40000 raises level 0 from 30000. The memory minimum of 90000 is
    // itself held to the DC limit, so level 0 gets 80000 and does not pass the limit.
    EXPECT_EQ(s.l(0).engine_clock, 40000u);
    EXPECT_EQ(s.l(0).memory_clock, 80000u);
    EXPECT_EQ(s.l(1).memory_clock, 80000u);
    // A state of one level warns.
    State one({{30000, 15000}});
    pk::smu7_apply_state_adjust_rules(rig.hw(), &one.ps(), nullptr);
  });
  EXPECT_EQ(count_lines(lines, "VI should always have 2 performance levels"), 1);
}

TEST(Smu7States, short_vertical_blank_walks_the_latency_table) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV11);
    rig.adev->pm.ac_power = true;
    rig.h.max_clock_voltage_on_ac = {100000, 150000};
    rig.d->is_gddr5 = true;
    auto& dc = rig.adev->pm.pm_display_cfg;
    dc.num_display = 1;
    dc.min_vblank_time = 150;   // below 200 for a GDDR5 board
    dc.dce_tolerable_mclk_in_active_latency = 100;
    rig.d->mclk_latency_table.count = 3;
    // Each record is a memory clock and its switching latency. With a tolerance of 100, record 0
    // is too slow; record 1 is fast enough, but its 10000 lies below level 0's 15000; record 2
    // fits both ways, so level 0 rises to 60000.
    rig.d->mclk_latency_table.entries[0] = {15000, 0xFFFF};
    rig.d->mclk_latency_table.entries[1] = {10000, 50};   // allowed, below level 0
    rig.d->mclk_latency_table.entries[2] = {60000, 45};
    State s({{30000, 15000}, {90000, 120000}});
    pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr);
    EXPECT_EQ(s.l(0).memory_clock, 60000u);
    EXPECT_EQ(s.l(1).memory_clock, 120000u);
    EXPECT_FALSE(rig.d->mclk_ignore_signal);
    // No entry allowed: the signal is ignored and level 0 takes the top.
    dc.dce_tolerable_mclk_in_active_latency = 10;
    // The rules change the levels in place, so each run needs a new state with the original
    // clocks.
    State t({{30000, 15000}, {90000, 120000}});
    pk::smu7_apply_state_adjust_rules(rig.hw(), &t.ps(), nullptr);
    EXPECT_TRUE(rig.d->mclk_ignore_signal);
    EXPECT_EQ(t.l(0).memory_clock, 120000u);
    // A long vertical blank keeps switching on.
    dc.min_vblank_time = 5000;
    // The tolerance is still 10, which no record meets, so this shows that the latency table is
    // not consulted when the blank is long enough. It also shows that mclk_ignore_signal is worked
    // out again on each run and does not stick.
    State u({{30000, 15000}, {90000, 120000}});
    pk::smu7_apply_state_adjust_rules(rig.hw(), &u.ps(), nullptr);
    EXPECT_EQ(u.l(0).memory_clock, 15000u);
    EXPECT_FALSE(rig.d->mclk_ignore_signal);
  });
}

TEST(Smu7States, stable_pstate_sets_every_level) {
  on_machine([&] {
    Rig rig;
    rig.set_cap(pk::phm_cap_stable_pstate);
    rig.h.max_clock_voltage_on_ac = {100000, 150000};
    // 75% of the 100000 limit is 75000, which is no record's clock. The highest record not above
    // it is 70000, and that replaces both 30000 and 90000.
    rig.sclk({{30000, 0}, {70000, 0}, {80000, 0}});
    // The pairs are maximum, then minimum; the stable state takes the maximum of each for both
    // levels.
    rig.d->pcie_gen_performance = {2, 0};
    rig.d->pcie_lane_performance = {16, 8};
    rig.adev->pm.pm_display_cfg.num_display = 1;
    rig.adev->pm.pm_display_cfg.min_vblank_time = 5000;
    State s({{30000, 15000}, {90000, 120000}});
    pk::smu7_apply_state_adjust_rules(rig.hw(), &s.ps(), nullptr);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(s.l(i).engine_clock, 70000u);   // 75% of 100000 lowered to a record
      EXPECT_EQ(s.l(i).memory_clock, 150000u);
      EXPECT_EQ(s.l(i).pcie_gen, 2);
      EXPECT_EQ(s.l(i).pcie_lane, 16);
    }
  });
}

// Fills a DPM table with enabled levels, in the order given. The back end reads the last counted
// level as the top one, so clocks must be listed in rising order. Slots past the count keep what
// they held.
void levels(pk::smu7_single_dpm_table& t, std::vector<u32> v) {
  t.count = u32(v.size());
  for (size_t i = 0; i < v.size(); i++) t.levels[i] = {true, v[i], 0};
}

TEST(Smu7States, switch_raises_the_top_level_and_uploads) {
  on_machine([&] {
    Rig rig;
    levels(rig.d->dpm_table.sclk, {30000, 60000, 90000});
    levels(rig.d->dpm_table.mclk, {15000, 100000});
    levels(rig.d->dpm_table.pcie_speed, {0, 1, 2});
    rig.adev->pm.pm_display_cfg.num_display = 1;
    rig.adev->pm.pm_display_cfg.display_clk = 50000;
    // The request uses the first record whose clock reaches the display clock: 50000 passes 38918
    // and 45900 and stops at 66700, giving 800. The message carries four times that, 3200.
    auto* dt = Rig::dep0({{38918, 700}, {45900, 740}, {66700, 800}, {113200, 900}});
    rig.h.vddc_dependency_on_display_clock = dt;
    // 95000 is above the table's top of 90000, so the switch overwrites the top level and marks
    // SCLK for upload. The memory clock 100000 is already in the table, so MCLK is neither marked
    // nor frozen.
    State cur({{30000, 15000}, {90000, 100000}}), next({{30000, 15000}, {95000, 100000}});
    pk::phm_set_power_state_input in{&cur.ps().hardware, &next.ps().hardware};
    EXPECT_EQ(pk::smu7_set_power_state_tasks(rig.hw(), &in), 0);
    EXPECT_EQ(rig.d->dpm_table.sclk.levels[2].value, 95000u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_freeze_sclk_levels));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_unfreeze_sclk_levels));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_freeze_mclk_levels));
    EXPECT_TRUE(rig.bench.called("populate_all_graphic_levels"));
    // 0x8: the display count differs from the last one sent.
    EXPECT_TRUE(rig.bench.called("populate_all_memory_levels"));
    // The new levels have to be uploaded between these two messages, while the SMC is not using
    // the old ones.
    EXPECT_LT(rig.bench.index_of(pk::smc_msg_freeze_sclk_levels), rig.bench.index_of(pk::smc_msg_unfreeze_sclk_levels));
    // The marks must be cleared once they are handled, or the next switch would freeze and upload
    // again for nothing.
    EXPECT_EQ(rig.d->need_update_dpm_table, 0u);
    // One bit per level lying between the state's lowest and highest clock: all three SCLK levels
    // give 0x7 and both MCLK levels 0x3.
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0x7u);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0x3u);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_vddc_request), (std::vector<Msg>{{pk::smc_msg_vddc_request, 800 * 4}}));
    EXPECT_EQ(rig.bench.of(pk::smc_msg_sclk_dpm_enabled_mask)[0].param, 0x7u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_has_display));
    EXPECT_TRUE(rig.bench.called("update_sclk_threshold"));
  });
}

// With AVFS support the switch moves AVFS after the levels are uploaded: a
// voltage overdrive (a user table) turns it off, an engine-clock overdrive
// (a top level raised) turns it off and on again, anything else turns it
// on. The switches send only what changes the feature's state.
TEST(Smu7States, switch_moves_avfs_by_what_the_state_changed) {
  // Each row names the overdrive present, whether AVFS is on beforehand, and the exact AVFS
  // messages expected, in order.
  struct Case {
    const char* name;
    bool user_table, raise_sclk, avfs_on;
    std::vector<uint32_t> sent;   // AVFS messages
  } cases[] = {
      {"voltage_on", true, false, true, {pk::smc_msg_disable_avfs}},
      {"voltage_off", true, false, false, {}},
      {"voltage_wins_over_sclk", true, true, false, {}},
      {"sclk_on", false, true, true, {pk::smc_msg_disable_avfs}},
      {"sclk_off", false, true, false, {pk::smc_msg_enable_avfs}},
      {"nothing_on", false, false, true, {}},
      {"nothing_off", false, false, false, {pk::smc_msg_enable_avfs}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_machine([&] {
      Rig rig;
      rig.h.avfs_supported = true;
      levels(rig.d->dpm_table.sclk, {30000, 60000, 90000});
      levels(rig.d->dpm_table.mclk, {15000, 100000});
      static uint8_t user_table[4];
      rig.h.user_pp_table = c.user_table ? user_table : nullptr;
      // Bit 16 of this register is where the back end reads whether AVFS is on. Sending a message
      // does not change the value here. In sclk_on the disable is therefore sent, but the enable
      // that follows still reads "on" and sends nothing; in sclk_off it is the other way round.
      rig.bench.smc(r::smu7_ixFEATURE_STATUS) = c.avfs_on ? 1u << 16 : 0;
      State cur({{30000, 15000}, {90000, 100000}});
      State next({{30000, 15000}, {c.raise_sclk ? 95000u : 90000u, 100000}});
      pk::phm_set_power_state_input in{&cur.ps().hardware, &next.ps().hardware};
      (void)pk::smu7_set_power_state_tasks(rig.hw(), &in);
      // The switch sends many other messages, so only the AVFS ones are kept, in the order they
      // were sent.
      std::vector<uint32_t> sent;
      for (const Msg& m : rig.bench.sent)
        if (m.id == pk::smc_msg_enable_avfs || m.id == pk::smc_msg_disable_avfs) sent.push_back(m.id);
      EXPECT_EQ(sent, c.sent);
      // The table is a static array that the rig does not own, so the pointer is taken back before
      // the rig is destroyed.
      rig.h.user_pp_table = nullptr;
    });
  }
}

TEST(Smu7States, switch_trims_levels_and_reports_failures) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    levels(rig.d->dpm_table.sclk, {30000, 60000, 90000});
    levels(rig.d->dpm_table.mclk, {15000, 100000});
    rig.d->mclk_ignore_signal = true;
    // Both states top out at 60000 and 15000, so the third SCLK level and the second MCLK level
    // fall outside the range. They are disabled, and the masks become 0x3 and 0x1.
    State cur({{30000, 15000}, {60000, 15000}}), next({{30000, 15000}, {60000, 15000}});
    pk::phm_set_power_state_input in{&cur.ps().hardware, &next.ps().hardware};
    // Two separate steps are made to fail. Both log lines are expected, since a failed step does
    // not end the switch, and the caller gets -22 rather than the step's own -5.
    rig.bench.call_rc["update_sclk_threshold"] = -5;
    rig.bench.fail[pk::smc_msg_no_display] = -5;
    EXPECT_EQ(pk::smu7_set_power_state_tasks(rig.hw(), &in), -22);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0x3u);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0x1u);
    EXPECT_FALSE(rig.d->dpm_table.sclk.levels[2].enabled);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_vddc_request)[0].param, 0u);   // no display table
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_has_display));
    // Nothing marked: no freeze.
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_freeze_sclk_levels));
    // A state without levels has no masks.
    State empty;
    pk::phm_set_power_state_input in2{&cur.ps().hardware, &empty.ps().hardware};
    // With the injected failures removed, the -22 below can come only from the empty state.
    rig.bench.fail.clear();
    rig.bench.call_rc.clear();
    EXPECT_EQ(pk::smu7_set_power_state_tasks(rig.hw(), &in2), -22);
  });
  EXPECT_EQ(count_lines(lines, "Failed to update SCLK threshold!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to notify smc display settings!"), 1);
  EXPECT_EQ(count_lines(lines, "power state did not have any performance level"), 1);
}

TEST(Smu7States, freeze_failure_skips_the_memory_part) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    levels(rig.d->dpm_table.sclk, {30000, 60000});
    levels(rig.d->dpm_table.mclk, {15000, 100000});
    rig.bench.dpm_running = false;
    rig.bench.fail[pk::smc_msg_freeze_sclk_levels] = -5;
    // Both clocks pass their table's top, 70000 over 60000 and 110000 over 100000, so SCLK and
    // MCLK are both marked for a freeze.
    State cur({{30000, 15000}, {60000, 100000}}), next({{30000, 15000}, {70000, 110000}});
    pk::phm_set_power_state_input in{&cur.ps().hardware, &next.ps().hardware};
    EXPECT_EQ(pk::smu7_set_power_state_tasks(rig.hw(), &in), -22);   // the later steps still run
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_freeze_mclk_levels));
    // The unfreeze step goes by the marks and not by what was really frozen, so the MCLK unfreeze
    // is sent even though its freeze never was.
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_unfreeze_mclk_levels));
  });
  EXPECT_EQ(count_lines(lines, "Trying to freeze SCLK DPM when DPM is disabled"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to freeze SCLK MCLK DPM!"), 1);
}

TEST(Smu7States, pcie_speed_request_before_the_switch) {
  on_machine([&] {
    Rig rig;
    rig.set_cap(pk::phm_cap_pcie_performance_request);
    levels(rig.d->dpm_table.sclk, {30000, 60000, 90000});
    // There are fewer PCIe levels than SCLK levels, so an SCLK level past the end uses the last
    // PCIe one: SCLK levels 1 and 2 both map to PCIe level 1.
    levels(rig.d->dpm_table.pcie_speed, {0, 1});
    rig.bench.in(PCIE, r::smu7_ixPCIE_LC_SPEED_CNTL) = 1u << 13;
    State low({{30000, 15000}, {60000, 15000}}), high({{30000, 15000}, {90000, 15000}});
    pk::phm_set_power_state_input up{&low.ps().hardware, &high.ps().hardware};
    pk::smu7_set_power_state_tasks(rig.hw(), &up);
    EXPECT_EQ(rig.d->force_pcie_gen, 0xFFFF);   // both reach PCIe level 1
    // With 30000 as its top clock this state maps to PCIe level 0, so the move down lowers the
    // speed. That is not requested before the switch; it is only noted in pspp_notify_required.
    State lowest({{30000, 15000}, {30000, 15000}});
    pk::phm_set_power_state_input down{&high.ps().hardware, &lowest.ps().hardware};
    pk::smu7_set_power_state_tasks(rig.hw(), &down);
    EXPECT_TRUE(rig.d->pspp_notify_required);
    pk::phm_set_power_state_input up2{&lowest.ps().hardware, &high.ps().hardware};
    pk::smu7_set_power_state_tasks(rig.hw(), &up2);
    // Going from level 0 back to level 1 raises the speed, so this is handled ahead of the switch,
    // and the pending note from the move down is dropped.
    EXPECT_EQ(rig.d->force_pcie_gen, 1);
    EXPECT_FALSE(rig.d->pspp_notify_required);
  });
}

TEST(Smu7States, states_equal) {
  on_machine([&] {
    Rig rig;
    State a({{30000, 15000}, {60000, 100000}}), b({{30000, 15000}, {60000, 100000}});
    bool eq = false;
    EXPECT_EQ(pk::smu7_check_states_equal(rig.hw(), &a.ps().hardware, &b.ps().hardware, &eq), 0);
    EXPECT_TRUE(eq);
    // A pending overdrive change makes even identical states unequal, so that the switch is not
    // skipped and the change gets uploaded.
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_VDDC;
    pk::smu7_check_states_equal(rig.hw(), &a.ps().hardware, &b.ps().hardware, &eq);
    EXPECT_FALSE(eq);
    // A plain MCLK mark has no such effect: it stays set to the end, where the states compare
    // equal again. Each later difference is undone before the next one, so every unequal result
    // has a single cause.
    rig.d->need_update_dpm_table = pk::DPMTABLE_UPDATE_MCLK;
    b.hw().sclk_threshold = 1;
    pk::smu7_check_states_equal(rig.hw(), &a.ps().hardware, &b.ps().hardware, &eq);
    EXPECT_FALSE(eq);
    b.hw().sclk_threshold = 0;
    b.l(1).pcie_lane = 8;
    pk::smu7_check_states_equal(rig.hw(), &a.ps().hardware, &b.ps().hardware, &eq);
    EXPECT_FALSE(eq);
    b.l(1).pcie_lane = 0;
    pk::smu7_check_states_equal(rig.hw(), &a.ps().hardware, &b.ps().hardware, &eq);
    EXPECT_TRUE(eq);
    EXPECT_EQ(pk::smu7_check_states_equal(rig.hw(), &a.ps().hardware, nullptr, &eq), -22);
  });
}

TEST(Smu7States, display_gap_and_frame_time) {
  on_machine([&] {
    Rig rig;
    // The clock is in units of 10 kHz, so 10000 is 100 MHz, or 100 ticks per microsecond; hence
    // the factor of 100 in the gap below.
    static const orv::zeduve_asic_funcs asic = {.get_xclk = [](orv::zeduve_device*) { return 10000u; }};
    rig.adev->asic_funcs = &asic;
    auto& dc = rig.adev->pm.pm_display_cfg;
    dc.num_display = 1;
    dc.vrefresh = 144;
    dc.min_vblank_time = 500;
    pk::smu7_display_configuration_changed_task(rig.hw());
    EXPECT_EQ(rig.d->frame_time_x2, 280u);   // 138 raised
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_DISPLAY_GAP_CNTL) & 3, 0u);
    // A frame at 144 Hz is 6944 us. Less the 200 us margin and the 500 us blank, that leaves 6244
    // us before the blank, or 624400 ticks, and a timeout of 6944 - 6244 = 700. Twice the frame in
    // units of 100 us is 138, below the floor of 280.
    const u32 frame = 1000000 / 144, pre = frame - 200 - 500;
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_DISPLAY_GAP_CNTL2), pre * 100);
    EXPECT_EQ(rig.soft(pk::smum_member_pre_vblank_gap), 100u);
    EXPECT_EQ(rig.soft(pk::smum_member_vblank_timeout), frame - pre);
    dc.num_display = 0;
    // A refresh rate of 0 must not be divided by; 60 Hz is used instead, giving a 16666 us frame.
    dc.vrefresh = 0;
    dc.min_vblank_time = 0;
    pk::smu7_display_configuration_changed_task(rig.hw());
    EXPECT_EQ(rig.d->frame_time_x2, 333u);   // 16666 us
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_DISPLAY_GAP_CNTL) & 3, 3u);
    EXPECT_EQ(rig.soft(pk::smum_member_vblank_timeout), 200u);
    // A vertical blank longer than the frame leaves no time before it.
    dc.vrefresh = 60;
    dc.min_vblank_time = 0xFFFFFFFF;
    pk::smu7_display_configuration_changed_task(rig.hw());
    // The subtraction is unsigned, so the time before the blank has to be held at 0 rather than
    // wrap to a huge count. The timeout then covers the whole frame.
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_DISPLAY_GAP_CNTL2), 0u);
    EXPECT_EQ(rig.soft(pk::smum_member_vblank_timeout), 16666u);
  });
}

TEST(Smu7States, smc_update_required) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    auto& dc = rig.adev->pm.pm_display_cfg;
    EXPECT_FALSE(pk::smu7_check_smc_update_required_for_display_configuration(rig.hw()));
    dc.num_display = 1;
    EXPECT_TRUE(pk::smu7_check_smc_update_required_for_display_configuration(rig.hw()));
    // Each recorded value is brought level with the current one before the next check, so each
    // true result has one cause: first the display count, then the frame time against the last one
    // sent.
    rig.d->display_timing.num_existing_displays = 1;
    rig.d->frame_time_x2 = 280;
    EXPECT_TRUE(pk::smu7_check_smc_update_required_for_display_configuration(rig.hw()));
    rig.d->last_sent_vbi_timeout = 280;
    rig.set_cap(pk::phm_cap_sclk_deep_sleep);
    // 2000 is below the 2500 minimum engine clock and does not count as a change, while 2500 does.
    dc.min_engine_clock_in_sr = 2000;
    EXPECT_FALSE(pk::smu7_check_smc_update_required_for_display_configuration(rig.hw()));
    dc.min_engine_clock_in_sr = 2500;
    EXPECT_TRUE(pk::smu7_check_smc_update_required_for_display_configuration(rig.hw()));
    // On this older chip a frame time that differs from the last one sent does not call for an
    // update.
    Rig old(orv::CHIP_DUVA);
    old.d->frame_time_x2 = 280;
    EXPECT_FALSE(pk::smu7_check_smc_update_required_for_display_configuration(old.hw()));
  });
}

TEST(Smu7States, clocks_by_type_and_latencies) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    rig.d->mem_latency_high = 45;
    rig.d->mem_latency_low = 35;
    rig.sclk({{30000, 0}, {60000, 0}});
    // The clocks sit on both sides of the latency steps: below 25000 memory switching is ruled out
    // with 0xFFFF, from 25000 to 79999 the high latency of 45 applies, and from 80000 the low one
    // of 35.
    rig.mclk({{0, 0}, {24999, 0}, {25000, 0}, {79999, 0}, {80000, 0}});
    pk::zeduve_clock_list list{};
    EXPECT_EQ(pk::smu7_get_clock_by_type(rig.hw(), 2, &list), 0);
    EXPECT_EQ(list.count, 2u);
    // Tables hold clocks in units of 10 kHz and the lists report kHz, so 60000 becomes 600000.
    EXPECT_EQ(list.clock[1], 600000u);
    EXPECT_EQ(pk::smu7_get_clock_by_type(rig.hw(), 4, &list), -22);
    pk::pp_clock_levels_with_latency lat{};
    EXPECT_EQ(pk::smu7_get_clock_by_type_with_latency(rig.hw(), 3, &lat), 0);
    ASSERT_EQ(lat.num_levels, 4u);   // the zero clock is left out
    const u32 want[] = {0xFFFF, 45, 45, 35};
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(lat.data[i].latency_in_us, want[i]) << i;
    EXPECT_EQ(lat.data[3].clocks_in_khz, 800000u);
    // The call also stores its result in the back end, and this is the table the adjust rules
    // search when the vertical blank is short.
    EXPECT_EQ(rig.d->mclk_latency_table.count, 4u);
    EXPECT_EQ(rig.d->mclk_latency_table.entries[3].latency, 35u);
    Rig old(orv::CHIP_DUVA);
    EXPECT_EQ(pk::smu7_get_clock_by_type_with_latency(old.hw(), 3, &lat), -22);
    // Version-0 tables.
    old.h.pp_table_version = 0;
    old.h.vddc_dependency_on_mclk = Rig::dep0({{15000, 900}});
    EXPECT_EQ(pk::smu7_get_clock_by_type(old.hw(), 3, &list), 0);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(list.clock[0], 150000u);
  });
}

TEST(Smu7States, sleep_divider_and_high_clocks) {
  std::vector<std::string> lines = on_machine([&] {
    // The id is the power of two the clock can be divided by while staying at or above the larger
    // of 2500 and the requested minimum. 80000 / 32 is exactly 2500, so 5; 10000 / 4 is 2500,
    // below 3000, so only 1. A clock of 2000 is too low from the start: it logs and returns 0.
    EXPECT_EQ(pk::smu7_get_sleep_divider_id_from_clock(2000, 0), 0);
    EXPECT_EQ(pk::smu7_get_sleep_divider_id_from_clock(80000, 0), 5);
    EXPECT_EQ(pk::smu7_get_sleep_divider_id_from_clock(10000, 3000), 1);
    EXPECT_EQ(pk::smu7_get_sleep_divider_id_from_clock(2500, 0), 0);
    Rig rig;
    levels(rig.d->dpm_table.sclk, {30000, 60000});
    levels(rig.d->dpm_table.mclk, {15000});
    pk::phm_simple_clock_info info{};
    EXPECT_EQ(pk::smu7_get_max_high_clocks(rig.hw(), &info), 0);
    EXPECT_EQ(info.engine_max_clock, 60000u);
    EXPECT_EQ(info.memory_max_clock, 15000u);
    EXPECT_EQ(pk::smu7_get_max_high_clocks(rig.hw(), nullptr), -22);
    State s({{30000, 15000}, {60000, 100000}});
    pk::phm_performance_level pl{};
    // Index 5 is past the state's two levels and yields the last one instead of reading beyond the
    // array.
    EXPECT_EQ(pk::smu7_get_performance_level(rig.hw(), &s.ps().hardware, 0, 5, &pl), 0);
    EXPECT_EQ(pl.coreClock, 60000u);
    EXPECT_EQ(pl.memory_clock, 100000u);
    rig.h.request_ps = &s.ps();
    // True asks for the lowest level and false for the highest.
    EXPECT_EQ(pk::smu7_dpm_get_sclk(rig.hw(), true), 30000u);
    EXPECT_EQ(pk::smu7_dpm_get_mclk(rig.hw(), false), 100000u);
    rig.h.request_ps = nullptr;
    // The return type is unsigned, so the error comes back as a very large clock that callers have
    // to recognise.
    EXPECT_EQ(pk::smu7_dpm_get_sclk(rig.hw(), true), u32(-22));
  });
  EXPECT_EQ(count_lines(lines, "Engine clock can't satisfy stutter requirement!"), 1);
}

TEST(Smu7States, watermarks_only_on_deduzuv_and_later) {
  on_machine([&] {
    Rig old(orv::CHIP_DUVA);
    orv::dm_pp_wm_sets_with_clock_ranges ranges{};
    // One set is given so that the refusal comes from the chip; on the newer chip below, the count
    // of 0 is the cause.
    ranges.num_wm_sets = 1;
    EXPECT_EQ(pk::smu7_set_watermarks_for_clocks_ranges(old.hw(), &ranges), -22);
    Rig rig(orv::CHIP_DEDUZUV10);
    rig.sclk({{30000, 0}});
    rig.mclk({{15000, 0}});
    ranges.num_wm_sets = 0;
    EXPECT_EQ(pk::smu7_set_watermarks_for_clocks_ranges(rig.hw(), &ranges), -22);
  });
}

}  // namespace s7_states_test
