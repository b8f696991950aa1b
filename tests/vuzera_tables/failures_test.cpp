// How the Vuzera table build ends on bad or missing input (each failing
// step's messages and error, what still reaches SMC RAM), the regulator
// and ULV settings, the defaults by device id, and the later patches: the
// SCLK threshold update and the fan table.
#include <gtest/gtest.h>

#include <functional>

#include "tests/vuzera_tables/vuzera_tables_rig.h"

namespace vuzera_failures_test {

using namespace vuzera_rig;

// Pins the table operations that the manager tests leave out. update_dpm_settings is expected to
// stay null.
TEST(VuzeraSmuTables, the_instance_offers_the_table_operations) {
  const pk::pp_smumgr_funcs& f = pk::vuzera_smu_funcs;
  EXPECT_EQ(f.init_smc_table, pk::vuzera_init_smc_table);
  EXPECT_EQ(f.populate_all_graphic_levels, pk::vuzera_populate_all_graphic_levels);
  EXPECT_EQ(f.populate_all_memory_levels, pk::vuzera_populate_all_memory_levels);
  EXPECT_EQ(f.update_sclk_threshold, pk::vuzera_update_sclk_threshold);
  EXPECT_EQ(f.initialize_mc_reg_table, pk::vuzera_initialize_mc_reg_table);
  EXPECT_EQ(f.thermal_setup_fan_table, pk::vuzera_thermal_setup_fan_table);
  EXPECT_EQ(f.update_dpm_settings, nullptr);
  // A manager without its back end has nothing to build from.
  pk::pp_hwmgr h{};
  // The zeroed manager has a null smu_backend, which the build must refuse with -22 before it
  // reads anything through it.
  EXPECT_EQ(pk::vuzera_init_smc_table(&h), -22);
}

// Each case spoils the small board one way and names the build's result
// and the lines it must print.
struct Failure {
  // Printed with every failed check, since all cases run inside one test.
  const char* name;
  // May be empty, in which case the usual BIOS image is used; needed only where the fault lies in
  // the image.
  std::function<a::Image()> bios;
  // Runs after the board is set up, so it can override anything the board put in place.
  std::function<void(Bench&)> spoil;
  int rc;
  // Each must appear exactly once, so a step that reports the same failure twice is caught as
  // well.
  std::vector<const char*> lines;
  bool dpm_uploaded;   // the DPM table reached SMC RAM
};

// Every case gets a bench and a log of its own, so neither state nor messages carry over to the
// next one.
void run_failures(const std::vector<Failure>& cases) {
  for (const Failure& c : cases) {
    auto lines = on_machine([&] {
      Bench rig(c.bios ? c.bios() : bios());
      board(rig);
      c.spoil(rig);
      EXPECT_EQ(pk::vuzera_init_smc_table(&rig.h), c.rc) << c.name;
      // The upload skips the 108-byte controller block, so a write at this address tells whether
      // it took place at all.
      EXPECT_EQ(rig.smc.writes_to(kDpm + 108).size(), c.dpm_uploaded ? 1u : 0u) << c.name;
    });
    for (const char* l : c.lines) EXPECT_EQ(count_lines(lines, l), 1) << c.name << ": " << l;
  }
}

TEST(VuzeraTableBuild, failing_steps_stop_the_build_with_their_messages) {
  // Takes the pointer by reference to free the board's table and put one without entries in the
  // same field. The build then finds a table that exists but has nothing to look up, which is a
  // different case from a null pointer.
  auto clear = [](pk::phm_clock_voltage_dependency_table*& t) {
    orv::kfree(t);
    t = dep({});
  };
  // Where two messages are listed, the first mostly names the cause and the second the build step
  // that gave up. The DPM table case moves the start to 0x3FF00, which leaves 0x100 bytes before
  // SMC RAM ends; the graphics levels are the first part to be written there, so theirs is the
  // step that fails.
  run_failures({
      {"empty sclk table", nullptr, [&](Bench& r) { clear(r.h.vddc_dependency_on_sclk); }, -22,
       {"can not find VDDC voltage value for VDDC engine clock dependency table",
        "Failed to initialize Graphics Level!"},
       false},
      {"memory clock 0", nullptr, [](Bench& r) { r.mclk({40000, 0}); }, -22,
       {"can not populate memory level as memory clock is zero", "Failed to initialize Memory Level!"}, false},
      {"empty mclk vddc table", nullptr, [&](Bench& r) { clear(r.h.vddc_dependency_on_mclk); }, -22,
       {"can not find MinVddc voltage value from memory VDDC voltage dependency table"}, false},
      {"empty mclk vddci table", nullptr, [&](Bench& r) { clear(r.h.vddci_dependency_on_mclk); }, -22,
       {"can not find MinVddci voltage value from memory VDDCI voltage dependency table"}, false},
      {"no memory PLL", [] { return bios(true, false); }, [](Bench&) {}, -22,
       {"Error retrieving Memory Clock Parameters from VBIOS.", "Failed to initialize Memory Level!"}, false},
      // Without engine dividers the graphics levels are built without their
      // clock words; the ACPI level cannot be.
      {"no engine PLL", [] { return bios(false, true); }, [](Bench&) {}, -22,
       {"Failed to initialize ACPI Level!"}, false},
      {"no DRAM timings", [] { return bios(true, true, false); }, [](Bench&) {}, -22,
       {"Error calling VBIOS to set DRAM_TIMING.", "Failed to Write ARB settings for the initial state."}, false},
      {"all rails on SVI2", nullptr,
       [](Bench& r) {
         // VDDCI and MVDD can't both be on SVI2. Either one alone is accepted, as the regulator
         // test shows.
         r.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
         r.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
       },
       -22, {"SVI2 domain configuration is incorrect!", "Failed to populate SVI2 setting!"}, false},
      {"VDDC not on SVI2", nullptr, [](Bench& r) { r.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO; }, -22,
       {"SVI2 domain configuration is incorrect!"}, false},
      {"no ULV voltage", nullptr, [](Bench& r) { r.h.pp_table_image = nullptr; }, -22,
       {"can not get ULV voltage value", "Failed to initialize ULV state!"}, false},
      {"DPM table past SMC RAM", nullptr, [](Bench& r) { r.priv()->base.dpm_table_start = 0x3FF00; }, -22,
       {"Failed to initialize Graphics Level!"}, false},
      {"sixteen MC registers fit", nullptr,
       [](Bench& r) {
         pk::ci_mc_reg_table& t = r.priv()->mc_reg_table;
         // last counts places, so 16 with all sixteen flag bits set is a full table. It must still
         // build, as the limit itself is allowed.
         t.last = 16;
         t.validflag = 0xFFFF;
         t.num_entries = 1;
       },
       0, {}, true},
  });
}

TEST(VuzeraTableBuild, the_mc_register_addresses_are_bounded_by_the_table) {
  // The driver table holds at most 16 registers, so the SMC table always
  // has room; a table claiming more is read only as far as it holds.
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    pk::ci_mc_reg_table& t = rig.priv()->mc_reg_table;
    // Claims 40 registers although the arrays hold 16; the count read back below must be 16.
    t.last = 40;
    t.validflag = 0xFFFF;
    t.num_entries = 1;
    // The values carry their index, so the last place can be told apart: pair 15 ends in 0x20F and
    // data word 15 is 0x100F.
    for (u32 i = 0; i < 16; i++) t.mc_reg_address[i] = {uint16_t(0x100 + i), uint16_t(0x200 + i)};
    for (u32 i = 0; i < 16; i++) t.mc_reg_table_entry[0].mc_data[i] = 0x1000 + i;
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kMcReg], 16);
    EXPECT_EQ(rig.smc.be16(kMcReg + 4 + 15 * 4 + 2), 0x20F);
    // This is the second memory level's data set. The driver table has a single entry, so that
    // level has to take its values from entry 0 too.
    EXPECT_EQ(rig.smc.be32(kMcReg + 68 + 64 + 15 * 4), 0x100Fu);
  });
  // Seventeen places are refused by the address step itself.
  std::vector<std::string> lines = on_machine([&] {
    pk::ci_mc_reg_table t{};
    t.last = 16;
    t.validflag = 0xFFFF;
    // One place short of the sixteen flagged registers, which makes the address step run out of
    // room at the last one.
    pk::ci_smc_mc_register_address out[15];
    orv::u8 n = 0;
    // The octal escape \001 ends after three digits, so the 4 is a character of its own; together
    // they are the kernel's log level prefix for a warning.
    EXPECT_EQ(pk::smu7_ci_mc_reg_addresses(t, out, 15, &n, "\0014zeduve: %s\n",
                                           "Failed to initialize MCRegTable for the MC register addresses!"), -22);
    // A refused list must leave the caller's count untouched, so a half-filled array isn't taken
    // for a valid one.
    EXPECT_EQ(n, 0);
  });
  EXPECT_EQ(count_lines(lines, "Index of mc_reg_table->address[] array out of boundary"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to initialize MCRegTable for the MC register addresses!"), 1);
}

TEST(VuzeraTableBuild, fuse_failures_refuse_the_fuse_table) {
  // why is the line that names the cause and step the one of the fuse step that gave up. step is
  // null where the upload itself fails, as no single fuse step is to blame then.
  struct Case {
    const char* name;
    std::function<void(Bench&)> spoil;
    const char* why;
    const char* step;
  } cases[] = {
      {"no CAC table",
       [](Bench& r) {
         orv::kfree(r.h.cac_leakage_table);
         // Cleared after the free so that the build sees a missing table and nothing uses the old
         // pointer again.
         r.h.cac_leakage_table = nullptr;
       },
       "The CAC Leakage table does not exist!", "Attempt to populate bapm vddc vid Failed!"},
      {"nine CAC records", [](Bench& r) { r.leakage({1, 2, 3, 4, 5, 6, 7, 8, 9}); },
       "There should never be more than 8 entries for BapmVddcVid!!!", "Attempt to populate bapm vddc vid Failed!"},
      {"CAC and SCLK counts differ", [](Bench& r) { r.leakage({900, 1000}); },
       "CACLeakageTable->count and VddcDependencyOnSCLk->count not equal", "Attempt to populate bapm vddc vid Failed!"},
      {"no EVV", [](Bench& r) { pk::phm_cap_unset(&r.h, pk::phm_cap_evv); }, "Vuzera should always support EVV",
       "Attempt to populate bapm vddc vid Failed!"},
      {"nine VDDC entries", [](Bench& r) { Bench::volts(r.d->vddc_voltage_table, {1, 2, 3, 4, 5, 6, 7, 8, 9}); },
       "There should never be more than 8 entries for VddcVid!!!", "Attempt to populate vddc vid Failed!"},
      // A fuse address from SMC RAM whose DW8 lies past it.
      {"fuse table past SMC RAM", [](Bench& r) { r.smc.set_word(0x2004C, 0x3FFE0); },
       "Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!",
       "Attempt to populate TdcWaterfallCtl, LPMLTemperature Min and Max Failed!"},
      {"fuse table ends past SMC RAM", [](Bench& r) { r.smc.set_word(0x2004C, 0x3FFC0); },
       "Attempt to download PmFuseTable Failed!", nullptr},
  };
  // The two address cases differ in how far the step gets. From 0x3FFE0 the word at + 32 would be
  // at 0x40000, just past SMC RAM, so the read fails. From 0x3FFC0 that word is at 0x3FFE0 and can
  // be read, but the 84-byte table would end at 0x40014, so it is the upload that fails.
  for (const Case& c : cases) {
    auto lines = on_machine([&] {
      Bench rig(bios());
      board(rig);
      c.spoil(rig);
      // The fuses come last, so the error is returned although the DPM and MC register tables are
      // already in SMC RAM; nothing is rolled back.
      EXPECT_EQ(pk::vuzera_init_smc_table(&rig.h), -22) << c.name;
      // Everything before the fuses is in place.
      EXPECT_EQ(rig.smc.writes_to(kDpm + 108).size(), 1u) << c.name;
      EXPECT_EQ(rig.smc.writes_to(kMcReg).size(), 1u) << c.name;
      EXPECT_TRUE(rig.smc.writes_to(kFuses).empty()) << c.name;
    });
    EXPECT_EQ(count_lines(lines, c.why), 1) << c.name;
    if (c.step) EXPECT_EQ(count_lines(lines, c.step), 1) << c.name;
    EXPECT_EQ(count_lines(lines, "zeduve: Failed to  populate PM fuses to SMC memory!"), 1) << c.name;
  }
}

TEST(VuzeraTableBuild, without_power_containment_the_build_ends_after_the_mc_registers) {
  auto lines = on_machine([&] {
    Bench rig(bios());
    board(rig);
    // The CAC table is removed as well. With the capability set that alone ends the build with
    // -22, so a result of 0 proves that the fuse step was skipped and did not merely succeed.
    pk::phm_cap_unset(&rig.h, pk::phm_cap_power_containment);
    orv::kfree(rig.h.cac_leakage_table);
    rig.h.cac_leakage_table = nullptr;
    EXPECT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.writes_to(kMcReg).size(), 1u);
    // 84 bytes is the size of the fuse table.
    for (auto& w : rig.smc.ind_writes) EXPECT_FALSE(w.first >= kFuses && w.first < kFuses + 84) << std::hex << w.first;
  });
  EXPECT_EQ(count_lines(lines, "Failed"), 0);
}

TEST(VuzeraTableBuild, regulator_settings_by_rail_control) {
  using C = orv::u32;
  constexpr C N = pk::SMU7_VOLTAGE_CONTROL_NONE, G = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO,
              S = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  // The expected byte is 1, plus 2 with VDDCI on SVI2, plus 4 with MVDD on SVI2: S and G give 3, N
  // and S give 5. Both at once is missing here because the build refuses it. not_svi2 follows
  // VDDCI alone.
  struct Case {
    C vddci, mvdd;
    orv::u8 config, not_svi2;
  } cases[] = {{G, G, 1, 1}, {S, G, 3, 0}, {N, S, 5, 1}, {S, N, 3, 0}, {N, N, 1, 1}};
  for (const Case& c : cases) {
    on_machine([&] {
      Bench rig(bios());
      board(rig);
      rig.d->vddci_control = c.vddci;
      rig.d->mvdd_control = c.mvdd;
      ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0) << c.vddci << c.mvdd;
      EXPECT_EQ(rig.smc.ram[kDpm + 1372], c.config) << c.vddci << c.mvdd;
      EXPECT_EQ(rig.smc.ram[kDpm + 1362], c.not_svi2) << c.vddci << c.mvdd;
      // GPIO bytes only for GPIO rails.
      EXPECT_EQ(rig.smc.ram[kDpm + 204 + 8 + 6], c.vddci == G ? 0x20 : 0) << c.vddci << c.mvdd;
    });
  }
}

TEST(VuzeraTableBuild, ulv_offsets_by_vddc_control_and_a_zero_voltage) {
  // The offset is the first leakage record's 900 mV less the ULV voltage. At 950 the unsigned
  // difference would wrap, so it has to be held at 0. A voltage of 0 means there is no ULV: the
  // build still succeeds, but support is switched off and the phase count stays 0.
  struct Case {
    orv::u32 control;
    uint16_t ulv;
    uint16_t offset;
    orv::u8 vid, phases;
    bool supported;
  } cases[] = {
      {pk::SMU7_VOLTAGE_CONTROL_BY_SVID2, 850, 0, 8, 1, true},     // 50 mV x 100 / 625
      {pk::SMU7_VOLTAGE_CONTROL_BY_SVID2, 950, 0, 0, 1, true},     // above the first record: no offset
      {pk::SMU7_VOLTAGE_CONTROL_BY_SVID2, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Bench rig(bios());
      board(rig);
      rig.d->vddc_control = c.control;
      rig.ulv_voltage(c.ulv);
      ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0) << c.ulv;
      EXPECT_EQ(rig.smc.be16(kUlv + 8), c.offset) << c.ulv;
      EXPECT_EQ(rig.smc.ram[kUlv + 10], c.vid) << c.ulv;
      EXPECT_EQ(rig.smc.ram[kUlv + 11], c.phases) << c.ulv;
      EXPECT_EQ(rig.d->ulv_supported, c.supported) << c.ulv;
      // The parameter word is written once ULV was asked for.
      EXPECT_EQ(rig.smc.writes_to(pk::ci_ixCG_ULV_PARAMETER).size(), 1u) << c.ulv;
      // The block itself is uploaded in every case, including the one that ends with ULV
      // unsupported.
      EXPECT_EQ(rig.smc.writes_to(kUlv + 12).size(), 1u) << c.ulv;
    });
  }
  // Not on SVI2 (the build stops at the SVI2 check; the ULV block is built
  // before it): the offset in mV.
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    EXPECT_EQ(pk::vuzera_init_smc_table(&rig.h), -22);
    // Checked in the driver's copy, since the build ends in an error. That copy is already in the
    // firmware's byte order, so 50 is held as 0x3200.
    EXPECT_EQ(rig.priv()->ulv_setting.vddc_offset, orv::u16(__builtin_bswap16(50)));
    // The two offset fields exclude each other: millivolts without SVI2, VID steps with it.
    EXPECT_EQ(rig.priv()->ulv_setting.vddc_offset_vid, 0);
    // A GPIO-controlled VDDC carries each entry's pattern.
    EXPECT_EQ(rig.priv()->smc_state_table.vddc_table[1].smio, 0x80);
  });
  // Without ULV support nothing is asked and the block goes up zeroed.
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    rig.d->ulv_supported = false;
    // A leftover value in the driver's copy; the 0 expected in SMC RAM shows that the block is
    // cleared before it is uploaded.
    rig.priv()->ulv_setting.vddc_phase = 1;
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_TRUE(rig.smc.writes_to(pk::ci_ixCG_ULV_PARAMETER).empty());
    EXPECT_EQ(rig.smc.ram[kUlv + 11], 0);
  });
}

TEST(VuzeraTableBuild, power_tune_defaults_by_device_id) {
  // 0x6939 is not a known id and falls back to a default set, with one warning and a successful
  // build. The known ids form two pairs, which differ in the first coefficient checked: 167 or
  // 183.
  struct Case {
    uint16_t device;
    uint16_t coeff_a0, coeff_b0;
    u32 gradient;
    int warnings;
  } cases[] = {
      {0x6900, 167, 490, 0, 0}, {0x6903, 167, 490, 0, 0}, {0x6901, 183, 490, 0, 0},
      {0x6902, 183, 490, 0, 0}, {0x6939, 121, 380, 0xB0000, 1},
  };
  for (const Case& c : cases) {
    auto lines = on_machine([&] {
      Bench rig(bios(), c.device);
      board(rig);
      ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0) << c.device;
      EXPECT_EQ(rig.smc.be16(kDpm + 1388), c.coeff_a0) << c.device;
      // The first array is fifteen 16-bit values long, 30 bytes from 1388, so the second begins at
      // 1418.
      EXPECT_EQ(rig.smc.be16(kDpm + 1418), c.coeff_b0) << c.device;
      EXPECT_EQ(rig.smc.be32(kDpm + 1460), c.gradient) << c.device;
      // This and the fuse byte below are the same for all five ids, the fallback included.
      EXPECT_EQ(rig.smc.ram[kDpm + 1448], 45) << c.device;
      EXPECT_EQ(rig.smc.ram[kFuses + 32], 5) << c.device;
    });
    EXPECT_EQ(count_lines(lines, "zeduve: Unknown V.I. Device ID."), c.warnings) << c.device;
  }
}

TEST(VuzeraSclkThreshold, threshold_mc_data_sets_and_arbiter_by_update_flags) {
  // The threshold goes out only if the capability is set and the value is nonzero. Of the flags,
  // only the two OD ones matter here: SCLK rebuilds the arbiter table, MCLK both the arbiter table
  // and the MC data sets. The plain UPDATE flags trigger neither.
  struct Case {
    bool notify;
    u32 threshold, flags;
    bool threshold_written, data_written, arb_written;
  } cases[] = {
      {true, 0x1234, 0, true, false, false},
      {true, 0, 0, false, false, false},
      {false, 0x1234, 0, false, false, false},
      {false, 0, pk::DPMTABLE_OD_UPDATE_SCLK, false, false, true},
      {false, 0, pk::DPMTABLE_OD_UPDATE_MCLK, false, true, true},
      {false, 0, pk::DPMTABLE_UPDATE_SCLK | pk::DPMTABLE_UPDATE_MCLK, false, false, false},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Bench rig(bios());
      board(rig);
      ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
      // Forgets the writes of the full build, so the counts below belong to the update alone.
      rig.smc.ind_writes.clear();
      if (c.notify) pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_throttle_low_notification);
      rig.d->low_sclk_interrupt_threshold = c.threshold;
      rig.d->need_update_dpm_table = c.flags;
      // New values the rebuilt tables must pick up.
      rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING] = 0xCAFEF00D;
      // Driver register 2 lands in place 1 of the level's data set, at + 4, because only the
      // registers that change between levels are packed into it and one before it does not.
      rig.priv()->mc_reg_table.mc_reg_table_entry[1].mc_data[2] = 0x66;
      ASSERT_EQ(pk::vuzera_update_sclk_threshold(&rig.h), 0);
      const Smc& s = rig.smc;
      EXPECT_EQ(s.writes_to(kDpm + 1464).size(), c.threshold_written ? 1u : 0u) << c.flags;
      if (c.threshold_written) EXPECT_EQ(s.be32(kDpm + 1464), 0x1234u);
      // The data sets of the two MCLK levels (128 bytes) and nothing else
      // of the MC register table.
      EXPECT_EQ(s.writes_to(kMcReg + 68 + 64 + 4).size(), c.data_written ? 1u : 0u) << c.flags;
      EXPECT_TRUE(s.writes_to(kMcReg + 68 + 128).empty()) << c.flags;
      // The count and addresses at the start of the table can't change with the clocks, so the
      // update leaves them alone.
      EXPECT_TRUE(s.writes_to(kMcReg).empty()) << c.flags;
      if (c.data_written) EXPECT_EQ(s.be32(kMcReg + 68 + 64 + 4), 0x66u);
      EXPECT_EQ(s.writes_to(kArb).size(), c.arb_written ? 1u : 0u) << c.flags;
      if (c.arb_written) EXPECT_EQ(s.be32(kArb), 0xCAFEF00Du);
    });
  }
  // A failing arbiter rebuild is reported and returned.
  auto lines = on_machine([&] {
    // The BIOS image has no DRAM timings. No full build runs first, as that would already fail at
    // the same step.
    Bench rig(bios(true, true, false));
    board(rig);
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_SCLK;
    EXPECT_EQ(pk::vuzera_update_sclk_threshold(&rig.h), -22);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: Failed to program memory timing parameters!"), 1);
  // So is a failing data-set upload.
  lines = on_machine([&] {
    Bench rig(bios());
    board(rig);
    // The data sets would begin at 0x3FFF0 + 68 = 0x40034, past the end of SMC RAM, so the upload
    // is refused.
    rig.priv()->base.mc_reg_table_start = 0x3FFF0;
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_MCLK;
    EXPECT_EQ(pk::vuzera_update_sclk_threshold(&rig.h), -22);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: Failed to upload MC reg table!"), 1);
}

TEST(VuzeraFanTable, the_fan_table_goes_to_the_fan_table_address) {
  on_machine([&] {
    Bench rig(bios());
    // The second half of the test checks that this capability is taken away, so it has to be set
    // to begin with.
    pk::phm_cap_set(&rig.h, pk::phm_cap_microcode_fan_control);
    rig.smc.ind[pk::ci_ixCG_FDO_CTRL1] = 0xC8;   // duty100 200
    rig.smc.ind[pk::ci_ixCG_MULT_THERMAL_CTRL] = 0x3u << 20;
    pk::pp_fan_info& f = rig.h.fan_control_parameters;
    // Temperatures and duty values are given in hundredths; the table holds whole degrees, and
    // duty scaled to the register's full value of 200.
    f.usTMin = 4000;
    f.usTMed = 6000;
    f.usTHigh = 8000;
    f.usTMax = 9000;
    f.usPWMMin = 2000;
    f.usPWMMed = 5000;
    f.usPWMHigh = 8000;
    f.ucTHyst = 3;
    f.ulCycleDelay = 100000;
    ASSERT_EQ(pk::vuzera_thermal_setup_fan_table(&rig.h), 0);
    const Smc& s = rig.smc;
    EXPECT_EQ(s.be16(kFan + 2), 40);
    EXPECT_EQ(s.be16(kFan + 4), 60);
    // The third temperature is usTMax, 90, and not usTHigh, which would give 80.
    EXPECT_EQ(s.be16(kFan + 6), 90);
    // The slope between the first two points: a duty rise of 3000 over 2000 of temperature, times
    // 200 and 16, is 4800. Adding 50 rounds the division by 100, which gives 48.
    EXPECT_EQ(s.be16(kFan + 8), (50 + 16 * 200 * 3000 / 2000) / 100);
    // 20 percent of the full duty of 200 is 40.
    EXPECT_EQ(s.be16(kFan + 12), 2000 * 200 / 10000);
    EXPECT_EQ(s.be16(kFan + 16), 3);
    // 100000 x 2500 is 250000000, still within 32 bits, and divided by 1600 it gives 156250.
    EXPECT_EQ(s.be32(kFan + 28), 100000u * 2500 / 1600);
    EXPECT_EQ(s.be16(kFan + 32), 200);
    EXPECT_EQ(s.ram[kFan + 34], 3);
    // The word at 32 is the last one checked, so a single write there shows that the table went up
    // to its end in one pass.
    EXPECT_EQ(s.writes_to(kFan + 32).size(), 1u);
    // No fan: the capability goes and nothing is written.
    rig.smc.ind_writes.clear();
    // A missing fan is not an error: the call returns 0 but drops the capability, so code that
    // checks it later won't count on the firmware to run a fan.
    rig.h.thermal_controller.no_fan = 1;
    EXPECT_EQ(pk::vuzera_thermal_setup_fan_table(&rig.h), 0);
    EXPECT_FALSE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_microcode_fan_control));
    EXPECT_TRUE(rig.smc.ind_writes.empty());
  });
}

}  // namespace vuzera_failures_test
