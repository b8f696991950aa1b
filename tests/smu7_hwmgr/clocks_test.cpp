// The SMU 7 back end's forced levels, listings, overdrive, profiles and
// sensors.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_clocks_test {

using namespace s7;

// Replaces the table's contents: entry i becomes enabled with value v[i], and count becomes
// v.size(). Entries past the new count keep their old values, so a shorter list shrinks the table
// through count alone and {} makes it empty. The list must fit in t.levels.
void levels(pk::smu7_single_dpm_table& t, std::vector<u32> v) {
  t.count = u32(v.size());
  for (size_t i = 0; i < v.size(); i++) t.levels[i] = {true, v[i], 0};
}

// One zeroed page for the text output. The alignment fixes where a pointer lies within its page: b
// is at offset 0 and b + 100 at offset 100, which the power profile check relies on.
struct PageBuf {
  alignas(4096) char b[4096] = {};
};

// Type 0 is SCLK, 1 is MCLK and 2 is PCIe. The requested mask is cut down to the enabled levels
// before it is sent: 0xC & 0x7 leaves 0x4 for SCLK. PCIe takes a level number instead of a mask,
// so 0x4 & 0x6 goes out as level 2. Comparing the whole list also proves that the empty mask and
// type 7 send nothing.
TEST(Smu7Clocks, force_clock_level_masks_and_pcie) {
  on_machine([&] {
    Rig rig;
    rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask = 0x7;
    rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask = 0x3;
    rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = 0x6;
    EXPECT_EQ(pk::smu7_force_clock_level(rig.hw(), 0, 0), -22);
    pk::smu7_force_clock_level(rig.hw(), 0, 0xC);
    pk::smu7_force_clock_level(rig.hw(), 1, 0x2);
    pk::smu7_force_clock_level(rig.hw(), 2, 0x4);   // one enabled level: forced
    pk::smu7_force_clock_level(rig.hw(), 2, 0x6);   // two: unforced
    pk::smu7_force_clock_level(rig.hw(), 2, 0x1);   // none enabled
    pk::smu7_force_clock_level(rig.hw(), 7, 0x1);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_sclk_dpm_enabled_mask, 0x4},
                                                {pk::smc_msg_mclk_dpm_enabled_mask, 0x2},
                                                {pk::smc_msg_pcie_dpm_force_level, 2},
                                                {pk::smc_msg_pcie_dpm_unforce_level, kNone},
                                                {pk::smc_msg_pcie_dpm_force_level, 0xFFFFFFFF}}));
    rig.bench.sent.clear();
    // Once DPM for a clock is marked disabled, a request for that clock sends no message, although
    // level 0 is enabled in both the SCLK and the MCLK mask.
    rig.d->sclk_dpm_disabled = rig.d->mclk_dpm_disabled = rig.d->pcie_dpm_disabled = 1;
    for (u32 t : {0u, 1u, 2u}) pk::smu7_force_clock_level(rig.hw(), t, 0x1);
    EXPECT_TRUE(rig.bench.sent.empty());
  });
}

TEST(Smu7Clocks, forced_performance_levels) {
  on_machine([&] {
    Rig rig;
    rig.h.pstate_sclk = 1;   // profiling clocks known
    auto& m = rig.d->dpm_level_enable_mask;
    m.sclk_dpm_enable_mask = 0x6;
    m.mclk_dpm_enable_mask = 0x1;
    m.pcie_dpm_enable_mask = 0x4;
    // Low takes the lowest set bit of each mask: 0x6 gives 0x2 for SCLK, 0x1 stays 0x1 for MCLK,
    // and the PCIe mask 0x4 becomes level number 2.
    pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_LOW);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_sclk_dpm_enabled_mask, 0x2},
                                                {pk::smc_msg_mclk_dpm_enabled_mask, 0x1},
                                                {pk::smc_msg_pcie_dpm_force_level, 2}}));
    rig.bench.sent.clear();
    // High takes the top set bit, so the SCLK mask 0x6 now gives 0x4. The comparison is ordered:
    // PCIe goes out before SCLK here, while the low case sends it last.
    pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_HIGH);   // MCLK's top is level 0: nothing
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_pcie_dpm_force_level, 2},
                                                {pk::smc_msg_sclk_dpm_enabled_mask, 0x4}}));
    rig.bench.sent.clear();
    // Returning to automatic control needs DPM to be running. Otherwise the call fails with -22
    // before it sends anything.
    rig.bench.dpm_running = false;
    EXPECT_EQ(pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_AUTO), -22);
    EXPECT_TRUE(rig.bench.sent.empty());
    rig.bench.dpm_running = true;
    EXPECT_EQ(pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_AUTO), 0);
    // The PCIe level must be released first, and that message carries no parameter.
    EXPECT_EQ(rig.bench.sent[0], (Msg{pk::smc_msg_pcie_dpm_unforce_level, kNone}));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_vddc_request));
    EXPECT_EQ(pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_MANUAL), 0);
  });
}

TEST(Smu7Clocks, profiling_clocks_and_the_peak_fan) {
  on_machine([&] {
    Rig rig;
    levels(rig.d->default_dpm_table.sclk, {30000, 60000, 100000});
    levels(rig.d->default_dpm_table.mclk, {15000, 80000, 125000});
    // The PCIe result is the index of the last entry here: three speeds give 2.
    levels(rig.d->dpm_table.pcie_speed, {0, 1, 2});
    // The returned SCLK index counts these four rows, not the three default levels. The 45000 row
    // makes the difference visible: 60000 is index 2 here but index 1 in the default table, and
    // the peak index is 3.
    rig.sclk({{30000, 0}, {45000, 0}, {60000, 0}, {100000, 0}});
    // Starts at 9, which is no valid index in these tables, so an output that is left unwritten
    // fails the checks.
    u32 s = 9, m = 9, p = 9;
    EXPECT_EQ(pk::smu7_get_profiling_clk(rig.hw(), pk::PP_LEVEL_PROFILE_STANDARD, &s, &m, &p), 0);
    // 100 * 100000 / 125000 = 80 %; of 80000 is 64000, lowered to 60000.
    EXPECT_EQ(s, 2u);
    // The standard profile uses the memory level below the top one, 80000 at index 1. That is also
    // the clock the 80 % is applied to.
    EXPECT_EQ(m, 1u);
    EXPECT_EQ(p, 2u);
    // The call also stores the chosen clocks as the pstate clocks, in the tables' own unit, next
    // to returning the indexes.
    EXPECT_EQ(rig.h.pstate_sclk, 60000u);
    EXPECT_EQ(rig.h.pstate_mclk, 80000u);
    pk::smu7_get_profiling_clk(rig.hw(), pk::PP_LEVEL_PROFILE_PEAK, &s, &m, &p);
    EXPECT_EQ(s, 3u);
    EXPECT_EQ(m, 2u);
    pk::smu7_get_profiling_clk(rig.hw(), pk::PP_LEVEL_PROFILE_MIN_SCLK, &s, &m, &p);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(rig.h.pstate_sclk, 30000u);
    pk::smu7_get_profiling_clk(rig.hw(), pk::PP_LEVEL_PROFILE_MIN_MCLK, &s, &m, &p);
    EXPECT_EQ(m, 0u);
    // One memory level: 70 % of it.
    levels(rig.d->default_dpm_table.mclk, {100000});
    // The ratio cannot come from a lower memory level here, so 70 % of 100000 gives 70000, which
    // is lowered to the 60000 row.
    pk::smu7_get_profiling_clk(rig.hw(), pk::PP_LEVEL_PROFILE_STANDARD, &s, &m, &p);
    EXPECT_EQ(m, 0u);
    EXPECT_EQ(rig.h.pstate_sclk, 60000u);
    levels(rig.d->default_dpm_table.mclk, {});
    // With an empty memory table there is no clock to start from, and the call reports -22.
    EXPECT_EQ(pk::smu7_get_profiling_clk(rig.hw(), 0x10, &s, &m, &p), -22);
    // Peak forces the levels and the fan to full speed; leaving it resets the fan.
    levels(rig.d->default_dpm_table.mclk, {15000, 80000, 125000});
    // The initialiser is positional, so a change in the struct's field order would move these
    // masks. 0xF enables four SCLK levels and the two 0x7 masks three MCLK and three PCIe levels.
    // Peak picks the top of each: SCLK level 3 is sent as 1 << 3 = 0x8, MCLK level 2 as 0x4, and
    // PCIe as plain 2.
    rig.d->dpm_level_enable_mask = {0, 0, 0, 0, 0xF, 0x7, 0x7};
    // The full duty value for the fan. Full speed is recognised below by this same 100 arriving in
    // the low byte of the other control register.
    rig.bench.smc(r::smu7_ixCG_FDO_CTRL1) = 100;
    // The fan is touched on a change into or out of peak, so the level in force before the call
    // has to be something other than peak.
    rig.h.dpm_level = pk::PP_LEVEL_AUTO;
    rig.bench.sent.clear();
    EXPECT_EQ(pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_PROFILE_PEAK), 0);
    EXPECT_EQ(rig.bench.sent[0], (Msg{pk::smc_msg_sclk_dpm_enabled_mask, 0x8}));
    EXPECT_EQ(rig.bench.sent[1], (Msg{pk::smc_msg_mclk_dpm_enabled_mask, 0x4}));
    EXPECT_EQ(rig.bench.sent[2], (Msg{pk::smc_msg_pcie_dpm_force_level, 2}));
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_FDO_CTRL0) & 0xFF, 100u);
    // The test records the new level by hand. Without this the next call would not look like
    // leaving peak, and the fan would not go back to its default mode.
    rig.h.dpm_level = pk::PP_LEVEL_PROFILE_PEAK;
    pk::smu7_force_dpm_level(rig.hw(), pk::PP_LEVEL_MANUAL);
    EXPECT_TRUE(rig.h.fan_default_mode);
  });
}

TEST(Smu7Clocks, listings) {
  on_machine([&] {
    Rig rig;
    levels(rig.d->dpm_table.sclk, {30000, 60000, 90000});
    levels(rig.d->dpm_table.mclk, {15000, 100000});
    levels(rig.d->dpm_table.pcie_speed, {0, 1, 2, 3});
    PageBuf buf;
    // The star marks the first level that is not below the current clock: 45000 is above 30000 but
    // within 60000, so level 1 gets it. Table values are divided by 100 for the MHz text.
    rig.bench.answers[pk::smc_msg_get_sclk_frequency] = 45000;
    int n = pk::smu7_print_clock_levels(rig.hw(), 0, buf.b);
    EXPECT_STREQ(buf.b, "0: 300Mhz \n1: 600Mhz *\n2: 900Mhz \n");
    // The return value is the length of the text without its terminating zero.
    EXPECT_EQ(n, int(strlen(buf.b)));
    // 95000 is above the top level of 90000, so no level qualifies and no line is starred.
    rig.bench.answers[pk::smc_msg_get_sclk_frequency] = 95000;
    pk::smu7_print_clock_levels(rig.hw(), 0, buf.b);
    EXPECT_EQ(std::string(buf.b).find('*'), std::string::npos);
    // A clock below the lowest level, 10000 against 15000, still stars level 0.
    rig.bench.answers[pk::smc_msg_get_mclk_frequency] = 10000;
    pk::smu7_print_clock_levels(rig.hw(), 1, buf.b);
    EXPECT_STREQ(buf.b, "0: 150Mhz *\n1: 1000Mhz \n");
    // The current PCIe speed is a field that starts at bit 13. Its value 1 matches the entry whose
    // speed is 1, hence the star on the 5.0GT/s line. Speed 3 has no text, so its line shows just
    // the number and the spaces.
    rig.bench.in(PCIE, r::smu7_ixPCIE_LC_SPEED_CNTL) = 1u << 13;
    pk::smu7_print_clock_levels(rig.hw(), 2, buf.b);
    EXPECT_STREQ(buf.b, "0: 2.5GT/s, x8 \n1: 5.0GT/s, x16 *\n2: 8.0GT/s, x16 \n3:  \n");
    EXPECT_EQ(pk::smu7_print_clock_levels(rig.hw(), 8, buf.b), 0);   // no overdrive
    EXPECT_EQ(pk::smu7_print_clock_levels(rig.hw(), 5, buf.b), 0);
    rig.h.od_enabled = true;
    rig.d->odn_table.sclk_levels.num_levels = 1;
    // The overdrive listing prints the clock divided by 100 and the voltage as it stands, in mV.
    rig.d->odn_table.sclk_levels.entries[0] = {30000, 900, true};
    pk::smu7_print_clock_levels(rig.hw(), 8, buf.b);
    EXPECT_STREQ(buf.b, "OD_SCLK:\n0:        300MHz        900mV\n");
    // The range listing takes its lower clock ends from the first default levels, 30000 and 15000,
    // which were empty until this copy. The upper ends are the overdrive limits, and the voltages
    // are printed unchanged.
    rig.d->default_dpm_table = rig.d->dpm_table;
    rig.h.od_engine_clock_limit = 120000;
    rig.h.od_memory_clock_limit = 110000;
    rig.d->odn_table.min_vddc = 800;
    rig.d->odn_table.max_vddc = 1150;
    pk::smu7_print_clock_levels(rig.hw(), 11, buf.b);
    EXPECT_STREQ(buf.b,
                 "OD_RANGE:\nSCLK:     300MHz       1200MHz\nMCLK:     150MHz       1100MHz\n"
                 "VDDC:     800mV        1150mV\n");
    // An empty table produces no lines and a length of 0.
    levels(rig.d->dpm_table.sclk, {});
    EXPECT_EQ(pk::smu7_print_clock_levels(rig.hw(), 0, buf.b), 0);
  });
}

TEST(Smu7Clocks, percentage_overdrive) {
  on_machine([&] {
    Rig rig;
    levels(rig.d->default_dpm_table.sclk, {30000, 100000});
    levels(rig.d->default_dpm_table.mclk, {15000, 100000});
    // The percentages compare the top level of the live table with the top level of the default
    // table. For SCLK that is 110500 against 100000, or 10.5 %; the lower levels are equal and
    // play no part.
    levels(rig.d->dpm_table.sclk, {30000, 110500});
    levels(rig.d->dpm_table.mclk, {15000, 95000});
    EXPECT_EQ(pk::smu7_get_sclk_od(rig.hw()), 11);   // 10.5 rounded up
    EXPECT_EQ(pk::smu7_get_mclk_od(rig.hw()), -4);
    // With no default level there is nothing to divide by, and the answer is 0.
    levels(rig.d->default_dpm_table.sclk, {});
    EXPECT_EQ(pk::smu7_get_sclk_od(rig.hw()), 0);
    levels(rig.d->default_dpm_table.sclk, {30000, 100000});
    EXPECT_EQ(pk::smu7_set_sclk_od(rig.hw(), 5), -22);   // no requested state
    // The SMU 7 state is laid over the hardware member of the generic state. The 64 extra bytes
    // give it room beyond the end of the generic struct, and the alignment lets both types be used
    // on a plain byte array.
    alignas(8) uint8_t bytes[sizeof(pk::pp_power_state) + 64] = {};
    auto* ps = reinterpret_cast<pk::pp_power_state*>(bytes);
    auto* hw = reinterpret_cast<pk::smu7_power_state*>(&ps->hardware);
    // The magic number identifies the hardware part as an SMU 7 state, so it has to be in place
    // before the state is handed over as the requested one.
    hw->magic = pk::SMU7_POWER_STATE_MAGIC;
    hw->performance_level_count = 2;
    rig.h.request_ps = ps;
    // A request above 20 % is held at 20: 35 yields 100000 * 120 / 100 = 120000. The new clock
    // goes into the last performance level, index 1 of 2.
    EXPECT_EQ(pk::smu7_set_sclk_od(rig.hw(), 35), 0);
    EXPECT_EQ(hw->performance_levels[1].engine_clock, 120000u);
    EXPECT_EQ(pk::smu7_set_mclk_od(rig.hw(), 10), 0);
    EXPECT_EQ(hw->performance_levels[1].memory_clock, 110000u);
    // The lower performance level is left alone.
    EXPECT_EQ(hw->performance_levels[0].memory_clock, 0u);
  });
}

TEST(Smu7Clocks, overdrive_editor) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    levels(rig.d->default_dpm_table.sclk, {30000, 60000});
    levels(rig.d->default_dpm_table.mclk, {15000, 100000});
    rig.h.od_engine_clock_limit = 80000;
    rig.h.od_memory_clock_limit = 120000;
    rig.d->odn_table.min_vddc = 800;
    rig.d->odn_table.max_vddc = 1200;
    rig.d->odn_table.sclk_levels.num_levels = 2;
    rig.d->odn_table.mclk_levels.num_levels = 2;
    // Input comes in triples of level, clock in MHz and voltage in mV. The last two numbers are
    // the start of a second, incomplete triple.
    long in[] = {1, 700, 1100, 0, 300};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, in, 3), -22);   // overdrive off
    rig.h.od_enabled = true;
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, nullptr, 3), -22);
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, in, 4), 0);   // first triple, then invalid
    // 700 MHz is stored as 70000. The voltage is written twice, to the overdrive entry and to the
    // matching row of the voltage dependency table, and the two have to agree.
    EXPECT_EQ(rig.d->odn_table.sclk_levels.entries[1].clock, 70000u);
    EXPECT_EQ(rig.d->odn_table.sclk_levels.entries[1].vddc, 1100u);
    EXPECT_EQ(rig.d->odn_table.vdd_dep_on_sclk.entries[1].vddgfx, 1100);
    // 1300 mV lies above the 1200 mV maximum, so the edit is refused with -22.
    long volt[] = {0, 400, 1300};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, volt, 3), -22);
    // 100 MHz is below the lowest default memory level, 15000 or 150 MHz, which forms the lower
    // end of the allowed range.
    long low[] = {0, 100, 900};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 1, low, 3), -22);
    // 1200 MHz equals the memory limit of 120000 exactly, so the upper end of the range is
    // inclusive.
    long mem[] = {1, 1200, 900};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 1, mem, 3), 0);
    EXPECT_EQ(rig.d->odn_table.vdd_dep_on_mclk.entries[1].clk, 120000u);
    // Levels count from 0, so 2 is one past the end of a two-level table. This is logged as
    // invalid input yet returns 0, unlike a value out of range.
    long level[] = {2, 400, 900};
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, level, 3), 0);
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 2, in, 3), -22);
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 0, in, 0), 0);
    // Commit marks the changed levels.
    levels(rig.d->dpm_table.sclk, {30000, 60000});
    // The commit works with both dependency tables, so each gets one row per level before the
    // call.
    rig.sclk({{30000, 0}, {60000, 0}});
    rig.mclk({{15000, 0}, {100000, 0}});
    // The edited level 1 holds 70000 while the live table has 60000. That difference is what
    // raises the SCLK update flag.
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 5, in, 0), 0);
    EXPECT_TRUE(rig.d->need_update_dpm_table & pk::DPMTABLE_OD_UPDATE_SCLK);
    // Restore puts the defaults back.
    EXPECT_EQ(pk::smu7_odn_edit_dpm_table(rig.hw(), 4, in, 0), 0);
    EXPECT_EQ(rig.d->odn_table.sclk_levels.entries[1].clock, 60000u);
  });
  EXPECT_EQ(count_lines(lines, "Overdrive feature not enabled"), 1);
  EXPECT_EQ(count_lines(lines, "NULL user input for clock and voltage"), 1);
  // One comes from the incomplete second triple and one from level 2. Both calls returned 0, so
  // the log is the sole sign of them.
  EXPECT_EQ(count_lines(lines, "invalid clock voltage input"), 2);
  EXPECT_EQ(count_lines(lines, "OD voltage is out of range [800 - 1200] mV"), 1);
  EXPECT_EQ(count_lines(lines, "OD memory clock is out of range [150 - 1200] MHz"), 1);
}

TEST(Smu7Clocks, power_profiles) {
  on_machine([&] {
    Rig rig;
    rig.h.power_profile_mode = 1;
    rig.d->current_profile_setting = {1, 0, 100, 30, 1, 3, 16, 20};
    rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask = 0x1F;
    // The mode is read from the element after the parameters, in[size]. With size 0 it is in[0]; a
    // custom row of eight values has it at index 8.
    long in[10] = {};
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), nullptr, 0), -22);
    in[0] = 7;
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 0), -22);
    in[0] = 1;
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 0), 0);
    EXPECT_TRUE(rig.bench.profiles.empty());   // already the mode
    in[0] = 2;   // power saving: SCLK part only
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 0), 0);
    // The new row replaces the SCLK values, while the MCLK values it does not update keep their
    // previous setting.
    EXPECT_EQ(rig.d->current_profile_setting.sclk_up_hyst, 10);
    EXPECT_EQ(rig.d->current_profile_setting.mclk_up_hyst, 3);   // kept
    EXPECT_EQ(rig.h.power_profile_mode, 2u);
    in[0] = 5;   // compute forces the top two SCLK levels
    pk::smu7_set_power_profile_mode(rig.hw(), in, 0);
    // The enabled mask 0x1F covers levels 0 to 4, and its top two bits, 3 and 4, make 0x18.
    EXPECT_EQ(rig.bench.of(pk::smc_msg_sclk_dpm_enabled_mask).back().param, 0x18u);
    in[0] = 3;   // leaving compute gives them all back
    pk::smu7_set_power_profile_mode(rig.hw(), in, 0);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_sclk_dpm_enabled_mask).back().param, 0x1Fu);
    EXPECT_EQ(rig.d->current_profile_setting.mclk_activity, 31);
    // A refused update changes nothing.
    rig.bench.call_rc["update_dpm_settings"] = -5;
    in[0] = 4;
    // The refusal is not passed on: the call returns 0, and the unchanged mode 3 shows that the
    // new one was not taken.
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 0), 0);
    EXPECT_EQ(rig.h.power_profile_mode, 3u);
    rig.bench.call_rc.clear();
    // Custom rows.
    in[0] = 6;
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 3), -22);
    // The eight values are the SCLK flag, two hysteresis values and activity, then the same four
    // for MCLK, with mode 6 at the end. Activity keeps its low 16 bits, so 0x1FFFF becomes 0xFFFF.
    long custom[9] = {0, 1, 2, 3, 0, 5, 6, 0x1FFFF, 6};
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), custom, 8), 0);   // both flags 0: accepted
    EXPECT_EQ(rig.d->current_profile_setting.mclk_activity, 0xFFFF);
    EXPECT_EQ(rig.h.power_profile_mode, 6u);
    in[0] = 6;
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 0), -22);   // the saved row has no flag
    // Saves a row whose SCLK flag is set. Asking for mode 6 with size 0 then reuses that row,
    // which the activity value 3 confirms.
    long custom2[9] = {1, 1, 2, 3, 0, 5, 6, 7, 6};
    pk::smu7_set_power_profile_mode(rig.hw(), custom2, 8);
    EXPECT_EQ(pk::smu7_set_power_profile_mode(rig.hw(), in, 0), 0);
    EXPECT_EQ(rig.bench.profiles.back().sclk_activity, 3);
    PageBuf page;
    EXPECT_EQ(pk::smu7_get_power_profile_mode(rig.hw(), page.b + 100), 100);
    EXPECT_EQ(pk::smu7_get_power_profile_mode(rig.hw(), nullptr), -22);
  });
}

TEST(Smu7Clocks, sensors) {
  on_machine([&] {
    Rig rig;
    u32 v = 0;
    // The caller's buffer size in bytes. Readings are 32 bits wide, so 4 is enough and the 2 used
    // further down is refused with -22.
    int size = 4;
    rig.bench.answers[pk::smc_msg_get_sclk_frequency] = 60000;
    EXPECT_EQ(pk::smu7_read_sensor(rig.hw(), 0, &v, &size), 0);
    EXPECT_EQ(v, 60000u);
    // Activity is in 1/256 of a percent: 25700 / 256 is 100.39, which reads as 100.
    rig.bench.smc(kSoftRegs + 4 * pk::smum_member_average_graphics_activity) = 25700;
    EXPECT_EQ(pk::smu7_read_sensor(rig.hw(), 7, &v, &size), 0);
    EXPECT_EQ(v, 100u);
    // Just under the rounding point: 12671 / 256 is 49.496 and gives 49. One more, 12672, would be
    // 49.5.
    rig.bench.smc(kSoftRegs + 4 * pk::smum_member_average_memory_activity) = 12800 - 129;
    pk::smu7_read_sensor(rig.hw(), 8, &v, &size);
    EXPECT_EQ(v, 49u);
    // The temperature field starts at bit 9. 60 degrees are reported as 60000, in thousandths.
    rig.bench.smc(r::smu7_ixCG_MULT_THERMAL_STATUS) = 60u << 9;
    pk::smu7_read_sensor(rig.hw(), 10, &v, &size);
    EXPECT_EQ(v, 60000u);
    // The sensor shows power as on or off, the inverse of the gated flag. Sensor 14 follows a
    // different block and still reads 1.
    rig.d->vce_power_gated = true;
    pk::smu7_read_sensor(rig.hw(), 13, &v, &size);
    EXPECT_EQ(v, 0u);
    pk::smu7_read_sensor(rig.hw(), 14, &v, &size);
    EXPECT_EQ(v, 1u);
    // Two voltage codes share this register, 0x30 in the low byte and 0x20 in the next. vr_config
    // decides which one is the graphics voltage: the first by default, the second once 2 << 8 is
    // set.
    rig.bench.smc(r::smu7_ixSMU_SVI2_STATUS) = (0x20u << 8) | 0x30;
    pk::smu7_read_sensor(rig.hw(), 3, &v, &size);
    EXPECT_EQ(v, u32(pk::convert_to_vddc(0x30)));
    rig.d->vr_config = 2u << 8;
    pk::smu7_read_sensor(rig.hw(), 3, &v, &size);
    EXPECT_EQ(v, u32(pk::convert_to_vddc(0x20)));
    EXPECT_EQ(pk::smu7_read_sensor(rig.hw(), 99, &v, &size), -95);
    size = 2;
    EXPECT_EQ(pk::smu7_read_sensor(rig.hw(), 0, &v, &size), -22);
    // Package power from the SMC when it answers.
    size = 4;
    rig.bench.answers[pk::smc_msg_get_curr_pkg_pwr] = 77;
    EXPECT_EQ(pk::smu7_read_sensor(rig.hw(), 15, &v, &size), 0);
    EXPECT_EQ(v, 77u);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_pm_status_log_start));
    // The logged power word otherwise (the first sample holds it here).
    Rig old(orv::CHIP_VIVUR);
    // The answer is offered on this chip as well, to show that the message is not even tried
    // there.
    old.bench.answers[pk::smc_msg_get_curr_pkg_pwr] = 77;
    // Starts at 1 so that the expected 0 proves the value was written.
    u32 p = 1;
    EXPECT_EQ(pk::smu7_read_sensor(old.hw(), 15, &p, &size), 0);
    EXPECT_FALSE(old.bench.got(pk::smc_msg_get_curr_pkg_pwr));
    EXPECT_EQ(old.bench.of(pk::smc_msg_pm_status_log_sample).size(), 10u);
    EXPECT_EQ(p, 0u);
  });
}

TEST(Smu7Clocks, log_buffer_address) {
  on_machine([&] {
    Rig rig;
    // Five different numbers make any mix-up visible. The first pair, low then high, ends up in
    // the phy_addr fields, the second pair in the addr fields, and the last number is the size.
    EXPECT_EQ(pk::smu7_notify_smu_buffer_address(rig.hw(), 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(rig.soft(pk::smum_member_dram_log_addr_h), 4u);
    EXPECT_EQ(rig.soft(pk::smum_member_dram_log_addr_l), 3u);
    EXPECT_EQ(rig.soft(pk::smum_member_dram_log_phy_addr_h), 2u);
    EXPECT_EQ(rig.soft(pk::smum_member_dram_log_phy_addr_l), 1u);
    EXPECT_EQ(rig.soft(pk::smum_member_dram_log_buff_size), 5u);
  });
}

}  // namespace s7_clocks_test
