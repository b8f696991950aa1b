// The SMU 7 back end's DPM bring-up and tear-down, and its power tune.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_dpm_test {

using namespace s7;

// Returns bit b of v as 0 or 1; b must be below 32.
u32 bit(u32 v, u32 b) { return (v >> b) & 1; }

TEST(Smu7Dpm, asic_setup_saves_clocks_and_latencies) {
  on_machine([&] {
    // One bit of the debug data register, bit 23, decides the outcome. When it is set the chip
    // gets the short latencies 45 and 35 and the enable message; when clear, both latencies are
    // 330 and the disable message goes out.
    for (bool trained : {true, false}) {
      Rig rig(orv::CHIP_DEDUZUV11);
      rig.adev->gmc.vram_type = 5;
      rig.bench.plain[r::smu7_mmMC_SEQ_IO_DEBUG_DATA] = trained ? (1u << 23) : 0;
      // 0x33 and 0x99 are markers. They have to turn up in slots 2 and 14 of the saved clock
      // registers, which pins the order in which the registers are stored.
      rig.bench.smc(r::smu7_ixCG_SPLL_FUNC_CNTL_3) = 0x33;
      rig.bench.plain[r::smu7_mmMPLL_SS2] = 0x99;
      EXPECT_EQ(pk::smu7_setup_asic_task(rig.hw()), 0);
      EXPECT_EQ(rig.d->mem_latency_high, trained ? 45 : 330);
      EXPECT_EQ(rig.d->mem_latency_low, trained ? 35 : 330);
      EXPECT_TRUE(rig.bench.got(trained ? pk::smc_msg_enable_ffc : pk::smc_msg_disable_ffc));
      EXPECT_EQ(rig.d->clock_registers[2], 0x33u);
      EXPECT_EQ(rig.d->clock_registers[14], 0x99u);
      EXPECT_TRUE(rig.d->is_gddr5);
      EXPECT_EQ(bit(rig.bench.smc(r::smu7_ixGENERAL_PWRMGT), 1), 1u);
      // The microcode version comes from the same register as the trained bit, so the first pass
      // expects 1 << 23 and the second 0.
      EXPECT_EQ(rig.h.mc_microcode_version, rig.bench.plain[r::smu7_mmMC_SEQ_IO_DEBUG_DATA]);
    }
    // This chip sends neither of the two messages during setup.
    Rig ci(orv::CHIP_VURURI);
    pk::smu7_setup_asic_task(ci.hw());
    EXPECT_TRUE(ci.bench.sent.empty());
  });
}

TEST(Smu7Dpm, arbiter_set_copy_and_switch) {
  on_machine([&] {
    Rig rig;
    rig.bench.plain[r::smu7_mmMC_ARB_DRAM_TIMING] = 0x11;
    rig.bench.plain[r::smu7_mmMC_ARB_DRAM_TIMING2] = 0x22;
    // Two five-bit fields: the active set's burst time in the low bits and the other set's at bit
    // 5. The copy must replace the old 0x1F with 0x7 and leave the low field as it was.
    rig.bench.plain[r::smu7_mmMC_ARB_BURST_TIME] = 0x7 | (0x1F << 5);
    rig.bench.plain[r::smu7_mmMC_ARB_CG] = 0xAB00;
    // Sets are known by their request numbers, 10 for F0 and 11 for F1. The timings of the source
    // go to the registers of the destination before the switch is requested.
    EXPECT_EQ(pk::smu7_copy_and_switch_arb_sets(rig.hw(), 10, 11), 0);
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_ARB_DRAM_TIMING_1], 0x11u);
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_ARB_DRAM_TIMING2_1], 0x22u);
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_ARB_BURST_TIME], 0x7u | (0x7u << 5));
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_CG_CONFIG] & 0xF, 0xFu);
    // The request occupies the low byte, so 11 turns 0xAB00 into 0xAB0B and the upper bits
    // survive.
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_ARB_CG], 0xAB0Bu);
    // An unknown source (12) and an unknown destination (9) are both refused.
    EXPECT_EQ(pk::smu7_copy_and_switch_arb_sets(rig.hw(), 12, 10), -22);
    EXPECT_EQ(pk::smu7_copy_and_switch_arb_sets(rig.hw(), 11, 9), -22);
  });
}

// The least that these bring-up tests supply: two SCLK and two MCLK levels with voltage index 0,
// and one lookup voltage for that index to point at. The two SCLK rows are the two levels checked
// after bring-up.
void tables_for_bring_up(Rig& rig) {
  rig.sclk({{30000, 0}, {60000, 0}});
  rig.mclk({{15000, 0}, {100000, 0}});
  rig.vddc_lookup({900});
  rig.d->use_pcie_performance_levels = true;
}

TEST(Smu7Dpm, bring_up_order_and_registers_on_zedam) {
  on_machine([&] {
    Rig rig(orv::CHIP_ZOROV);
    tables_for_bring_up(rig);
    // These settings and the two capabilities below switch on optional steps. ULV, deep sleep and
    // the regulator interrupt each add a message that the order check expects.
    rig.d->ulv_supported = true;
    rig.d->static_screen_threshold = 200;
    // A different value per client, so that the eighth register, at byte offset 4 * 7 = 28, must
    // hold 0x107.
    for (u32 i = 0; i < 8; i++) rig.d->voting_rights_clients[i] = 0x100 + i;
    rig.set_cap(pk::phm_cap_sclk_deep_sleep);
    rig.set_cap(pk::phm_cap_regulator_hot);
    EXPECT_EQ(pk::smu7_enable_dpm_tasks(rig.hw()), 0);
    // No arbiter switch on this chip; the memory CAC registers get 0x400009.
    EXPECT_FALSE(rig.bench.wrote(kPlain, r::smu7_mmMC_ARB_CG));
    // The write history is compared, not just the final value: each register is written in two
    // stages, and dropping the first one would fail here.
    EXPECT_EQ(rig.bench.writes_to(SMC, r::smu7_ixMC_CG_CONFIG_VI_CAC0), (std::vector<u32>{5, 0x400009}));
    EXPECT_EQ(rig.bench.writes_to(SMC, r::smu7_ixMC_CG_CONFIG_VI_CPL), (std::vector<u32>{0x100005, 0x500005}));
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_FREQ_TRAN_VOTING_0 + 28), 0x107u);
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_STATIC_SCREEN_PARAMETER) & 0xFFFF, 200u);
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_DISPLAY_GAP_CNTL), 3u | (1u << 24));
    EXPECT_EQ(rig.soft(pk::smum_member_voltage_change_timeout), 0x1000u);
    EXPECT_EQ(bit(rig.soft(pk::smum_member_handshake_disables), 17), 1u);
    EXPECT_EQ(bit(rig.bench.smc(r::smu7_ixGENERAL_PWRMGT), 0), 1u);
    EXPECT_EQ(bit(rig.bench.smc(r::smu7_ixSCLK_PWRMGT_CNTL), 21), 1u);
    // Tables built before the SMC table.
    EXPECT_EQ(rig.d->dpm_table.sclk.count, 2u);
    EXPECT_TRUE(rig.bench.called("init_smc_table"));
    // The message order.
    const uint16_t order[] = {pk::smc_msg_enable_vr_hot_gpio_interrupt, pk::smc_msg_has_display,
                              pk::smc_msg_disable_edc_controller, pk::smc_msg_voltage_control_enable,
                              pk::smc_msg_enable_ulv, pk::smc_msg_deep_sleep_on, pk::smc_msg_sclk_dpm_enable,
                              pk::smc_msg_mclk_dpm_enable, pk::smc_msg_pcie_dpm_enable};
    // Each message has to come before its successor, so the chain fixes the whole sequence:
    // display notice and voltage control first, then SCLK, MCLK and PCIe DPM last.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); i++)
      EXPECT_LT(rig.bench.index_of(order[i - 1]), rig.bench.index_of(order[i])) << std::hex << order[i];
    // A message that was not sent has a negative index. Checking the first one for that, together
    // with the strictly rising chain, proves that all nine were sent.
    EXPECT_GE(rig.bench.index_of(order[0]), 0);
    EXPECT_EQ(rig.d->active_throttle_sources, 1u);
    EXPECT_TRUE(rig.d->pcie_performance_request);
  });
}

TEST(Smu7Dpm, refused_sclk_enable_skips_mclk_and_pcie_only) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    // Valid tables are needed so that the refused message is the one thing that goes wrong in this
    // bring-up.
    tables_for_bring_up(rig);
    rig.set_cap(pk::phm_cap_cac);
    rig.set_cap(pk::phm_cap_power_containment);
    rig.set_cap(pk::phm_cap_sq_ramping);
    // One shader engine, so the per-engine DIDT programming runs once.
    rig.adev->gfx.config.max_shader_engines = 1;
    rig.d->enable_tdc_limit_feature = true;
    // SCLK DPM is the first of the three DPM enables, so its refusal also keeps MCLK and PCIe from
    // being tried. The steps after it, CAC and power containment, still run, and the bring-up as a
    // whole reports 0.
    rig.bench.fail[pk::smc_msg_sclk_dpm_enable] = -5;
    EXPECT_EQ(pk::smu7_enable_dpm_tasks(rig.hw()), 0);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_mclk_dpm_enable));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_pcie_dpm_enable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_didt_block_function));
    // DIDT is set up before the clocks start to scale, so its message goes out despite the later
    // refusal.
    EXPECT_LT(rig.bench.index_of(pk::smc_msg_didt_block_function), rig.bench.index_of(pk::smc_msg_sclk_dpm_enable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_enable_cac));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_tdc_limit_enable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_overdrive_set_target_tdp));
    EXPECT_EQ(rig.d->active_throttle_sources, 1u);
    // The arbiter switch to F1 on this chip.
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_ARB_CG] & 0xFF, 11u);
  });
  // The one refusal is logged once at each of three nested steps. The log is where the failure
  // shows, as the return value is 0.
  EXPECT_EQ(count_lines(lines, "Failed to enable SCLK DPM during DPM Start Function!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to enable Sclk DPM and Mclk DPM!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to start DPM!"), 1);
}

TEST(Smu7Dpm, earlier_chips_send_no_display_and_ci_registers) {
  on_machine([&] {
    Rig rig(orv::CHIP_VURURI);
    rig.h.pp_table_version = 0;
    // Clearing bit 5 leads to the manager's own handshake bit, 0x400, in the soft register checked
    // below.
    rig.h.feature_mask &= ~(1u << 5);   // no UVD handshake
    // Preset to 1 so that the write of 0 can be told from an untouched register.
    rig.bench.plain[r::smu7_mmBIF_LNCNT_RESET] = 1;
    // The result is not checked and no clock tables are supplied; this test looks at messages and
    // registers alone.
    pk::smu7_enable_dpm_tasks(rig.hw());
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_no_display));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_has_display));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_disable_edc_controller));
    EXPECT_EQ(rig.bench.plain[r::smu7_mmBIF_LNCNT_RESET], 0u);
    // The second stage keeps the low bits at 5 on this chip, giving 0x400005, where the newer one
    // ends with 0x400009.
    EXPECT_EQ(rig.bench.writes_to(SMC, r::smu7_ixMC_CG_CONFIG_CI_CAC1), (std::vector<u32>{5, 0x400005}));
    EXPECT_EQ(rig.soft(pk::smum_member_handshake_disables), 0x400u);   // the manager's handshake bit
    EXPECT_EQ(bit(rig.bench.plain[r::smu7_mmMC_SEQ_CNTL_3], 31), 1u);
    // ULV was not marked as supported in this rig, so its message must be absent.
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_enable_ulv));
  });
}

TEST(Smu7Dpm, edc_leakage_registers_with_both_offsets) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV12);
    tables_for_bring_up(rig);
    // With the controller allowed, bring-up writes the 24 leakage entries and then sends the
    // enable message.
    rig.d->disable_edc_leakage_controller = false;
    rig.d->edc_hilo_leakage_offsets = {10, 20, 30};
    // Each entry carries its own index, so a register's value tells which entry it received.
    for (u32 i = 0; i < 24; i++) rig.d->edc_leakage_table[i] = 0x1000 + i;
    pk::smu7_enable_dpm_tasks(rig.hw());
    // The registers are not filled in address order: entry 0 goes to 0x15, entry 11 to 0x53 and
    // entry 23 to the lower address 0x33.
    EXPECT_EQ(rig.bench.in(DIDT, 0x15), 0x1000u);
    EXPECT_EQ(rig.bench.in(DIDT, 0x53), 0x100Bu);
    EXPECT_EQ(rig.bench.in(DIDT, 0x33), 0x1017u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_enable_edc_controller));
  });
}

TEST(Smu7Dpm, has_display_sends_the_vbi_timeout) {
  on_machine([&] {
    for (u32 chip : {orv::CHIP_ZOROV, orv::CHIP_DEDUZUV10}) {
      Rig rig(chip);
      rig.d->frame_time_x2 = 333;
      EXPECT_EQ(pk::smu7_notify_has_display(rig.hw()), 0);
      // The first chip has its own message number for the timeout. The parameter is the stored
      // frame time in both cases.
      const uint16_t msg = chip == orv::CHIP_ZOROV ? pk::smc_msg_set_vbi_timeout_zorov : pk::smc_msg_set_vbi_timeout;
      EXPECT_EQ(rig.bench.of(msg), (std::vector<Msg>{{msg, 333}}));
      // The value sent is remembered, which lets later code compare a new frame time with it.
      EXPECT_EQ(rig.d->last_sent_vbi_timeout, 333u);
      // The -5 from the refused message is not passed through; the caller gets -22.
      rig.bench.fail[pk::smc_msg_has_display] = -5;
      EXPECT_EQ(pk::smu7_notify_has_display(rig.hw()), -22);
    }
    Rig rig;
    // Feature bit 7 governs the timeout message. With it cleared, the display notice is the
    // complete traffic.
    rig.h.feature_mask &= ~(1u << 7);
    pk::smu7_notify_has_display(rig.hw());
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_has_display, kNone}}));
  });
}

TEST(Smu7Dpm, tear_down_with_dpm_not_running) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    // A function table that has a stop entry, so that the call can be recorded.
    rig.h.smumgr_funcs = &kSmuWithStop;
    rig.bench.dpm_running = false;
    rig.d->active_throttle_sources = 1;
    // The byte at bit 8 of this register holds the arbiter set in use. 10 is F0 already, so no
    // switch may be written.
    rig.bench.smc(r::smu7_ixSMC_SCRATCH9) = 10u << 8;
    // Filled with 5 so that the clearing of the voting registers can be seen.
    for (u32 i = 0; i < 8; i++) rig.bench.smc(r::smu7_ixCG_FREQ_TRAN_VOTING_0 + 4 * i) = 5;
    EXPECT_EQ(pk::smu7_disable_dpm_tasks(rig.hw()), 0);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_sclk_dpm_disable));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_mclk_dpm_disable));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_voltage_control_disable));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_disable_ulv));
    // The PCIe disable does not depend on DPM running, unlike the SCLK, MCLK and voltage ones.
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_pcie_dpm_disable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_reset_to_defaults));
    EXPECT_TRUE(rig.bench.called("stop_smc"));
    EXPECT_EQ(rig.d->active_throttle_sources, 0u);
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_FREQ_TRAN_VOTING_0 + 12), 0u);
    EXPECT_FALSE(rig.bench.wrote(kPlain, r::smu7_mmMC_ARB_CG));   // already on F0
  });
  EXPECT_EQ(count_lines(lines, "Trying to disable SCLK DPM when DPM is disabled"), 1);
  // The SCLK check ends that step before MCLK is reached, so there is no second warning.
  EXPECT_EQ(count_lines(lines, "Trying to disable MCLK DPM when DPM is disabled"), 0);
  EXPECT_EQ(count_lines(lines, "Trying to disable voltage DPM when DPM is disabled"), 1);
}

TEST(Smu7Dpm, tear_down_reports_the_last_failure_and_switches_to_f0) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    rig.d->ulv_supported = true;
    // 11 is F1, so this tear-down has to switch back to F0, seen below as 10 in the request byte.
    rig.bench.smc(r::smu7_ixSMC_SCRATCH9) = 11u << 8;
    // Two steps fail with different codes. Tear-down carries on after the first, and the later
    // code, -7, replaces -5 as the result.
    rig.bench.fail[pk::smc_msg_disable_ulv] = -5;
    rig.bench.fail[pk::smc_msg_reset_to_defaults] = -7;
    EXPECT_EQ(pk::smu7_disable_dpm_tasks(rig.hw()), -7);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_sclk_dpm_disable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_mclk_dpm_disable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_voltage_control_disable));
    EXPECT_EQ(rig.bench.plain[r::smu7_mmMC_ARB_CG] & 0xFF, 10u);
    // Powering off runs the same tear-down, so it gives the same -7 and logs the ULV failure a
    // second time.
    EXPECT_EQ(pk::smu7_power_off_asic(rig.hw()), -7);
    // A refused PCIe disable ends the stop there.
    rig.bench.sent.clear();
    rig.bench.fail[pk::smc_msg_pcie_dpm_disable] = -5;
    // The earlier failures are removed so that the -22 can come from the PCIe step alone.
    rig.bench.fail.erase(pk::smc_msg_reset_to_defaults);
    rig.bench.fail.erase(pk::smc_msg_disable_ulv);
    // PCIe is disabled before SCLK, and its refusal leaves the SCLK message unsent.
    EXPECT_EQ(pk::smu7_disable_dpm_tasks(rig.hw()), -22);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_sclk_dpm_disable));
  });
  EXPECT_EQ(count_lines(lines, "Failed to disable ULV!"), 2);
  EXPECT_EQ(count_lines(lines, "[disable_dpm_tasks] Failed to disable DPM!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to disable pcie DPM during DPM Stop Function!"), 1);
}

TEST(Smu7Dpm, avfs_switch_follows_the_feature_status) {
  on_machine([&] {
    Rig rig;
    EXPECT_EQ(pk::smu7_avfs_control(rig.hw(), true), 0);
    EXPECT_TRUE(rig.bench.sent.empty());   // no AVFS support
    // With support in place, bit 16 of the feature status tells whether AVFS is on. It reads 0
    // here, so switching off has nothing to do.
    rig.h.avfs_supported = true;
    pk::smu7_avfs_control(rig.hw(), false);   // off already
    EXPECT_TRUE(rig.bench.sent.empty());
    pk::smu7_avfs_control(rig.hw(), true);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_enable_avfs));
    // The rig does not update the status when a message is sent, so the test sets the bit to show
    // AVFS as on.
    rig.bench.smc(r::smu7_ixFEATURE_STATUS) = 1u << 16;
    rig.bench.fail[pk::smc_msg_disable_avfs] = -5;
    EXPECT_EQ(pk::smu7_avfs_control(rig.hw(), false), -22);
    rig.bench.sent.clear();
    // Already on, so the request succeeds without a message.
    EXPECT_EQ(pk::smu7_avfs_control(rig.hw(), true), 0);
    EXPECT_TRUE(rig.bench.sent.empty());
  });
}

// ---- power tune ----

TEST(Smu7PowerTune, didt_block_word_by_capabilities_and_vendor) {
  // The block word depends on the ramping capabilities and, with SQ ramping, also on the board's
  // subsystem vendor. The first two cases differ in the vendor alone, and their words differ in
  // the low bits, 3 against 5.
  on_machine([&] {
    struct Case {
      u32 chip;
      uint16_t vendor;
      std::vector<u32> caps;
      u32 word;
    } cases[] = {
        {orv::CHIP_DEDUZUV11, 0x106B, {pk::phm_cap_sq_ramping}, 0x40203},
        {orv::CHIP_DEDUZUV11, 0x1002, {pk::phm_cap_sq_ramping}, 0x40205},
        {orv::CHIP_DEDUZUV10, 0, {pk::phm_cap_td_ramping}, 0x50202},
        {orv::CHIP_DEDUZUV10, 0, {pk::phm_cap_db_ramping, pk::phm_cap_tcp_ramping}, 0x1040302},
    };
    for (const Case& c : cases) {
      // A new rig for each case keeps capabilities and sent messages from carrying over.
      Rig rig(c.chip);
      rig.pdev.subsystem_vendor = c.vendor;
      for (u32 cap : c.caps) rig.set_cap(cap);
      EXPECT_EQ(pk::smu7_enable_didt(rig.hw(), true), 0);
      EXPECT_EQ(rig.bench.of(pk::smc_msg_didt_block_function)[0].param, c.word) << std::hex << c.word;
      // Each block has its own enable bit, so the TD register is set in the one case that has TD
      // ramping and stays 0 in the others.
      EXPECT_EQ(rig.bench.in(DIDT, r::smu7_ixDIDT_TD_CTRL0) & 1,
                pk::phm_cap_enabled(rig.hw(), pk::phm_cap_td_ramping) ? 1u : 0u);
      rig.bench.sent.clear();
      // Disabling clears the register bits but sends no block message.
      EXPECT_EQ(pk::smu7_enable_didt(rig.hw(), false), 0);
      EXPECT_TRUE(rig.bench.sent.empty());
      EXPECT_EQ(rig.bench.in(DIDT, r::smu7_ixDIDT_TD_CTRL0) & 1, 0u);
    }
  });
}

TEST(Smu7PowerTune, config_table_programming) {
  on_machine([&] {
    Rig rig;
    // The columns are offset, mask, shift, value and type. The end row stops the walk, so the row
    // after it must not reach register 0x50.
    const pk::smu7_gpu_pt_config_reg table[] = {
        {0x10, 0xF0, 4, 0x3, pk::SMU7_CONFIGREG_CACHE},
        {0x20, 0xFF00, 8, 0xAB, pk::SMU7_CONFIGREG_DIDT_IND},
        {0x30, 0xF, 0, 0x5, pk::SMU7_CONFIGREG_MMR},
        {0x40, 0xFFFFFFFF, 0, 0x1234, pk::SMU7_CONFIGREG_GC_CAC_IND},
        {pk::SMU7_PT_END, 0, 0, 0, 0},
        {0x50, 0xF, 0, 1, pk::SMU7_CONFIGREG_MMR},
    };
    rig.bench.in(DIDT, 0x20) = 0xFFFF000F;
    rig.bench.plain[0x30] = 0xF0;
    EXPECT_EQ(pk::smu7_program_pt_config_registers(rig.hw(), table), 0);
    // The cache row writes nothing itself but holds 0x3 << 4 = 0x30. The DIDT row then replaces
    // the 0xFF00 bits of 0xFFFF000F with 0xAB00, and adding the held 0x30 gives 0xFFFFAB3F.
    EXPECT_EQ(rig.bench.in(DIDT, 0x20), 0xFFFFAB3Fu);   // the cached bits go with the next write
    // The bits outside the mask survive: 0xF0 with its low four bits replaced by 5.
    EXPECT_EQ(rig.bench.plain[0x30], 0xF5u);
    EXPECT_EQ(rig.bench.in(GCCAC, 0x40), 0x1234u);
    EXPECT_FALSE(rig.bench.wrote(kPlain, 0x50));
    EXPECT_EQ(pk::smu7_program_pt_config_registers(rig.hw(), nullptr), -22);
  });
}

TEST(Smu7PowerTune, didt_tables_per_chip) {
  on_machine([&] {
    // Counts the rows before the end marker, which every table must have for this loop to stop.
    auto rows = [](const pk::smu7_gpu_pt_config_reg* t) {
      u32 n = 0;
      while (t[n].offset != pk::SMU7_PT_END) n++;
      return n;
    };
    // Finds a row by register and shift, because one register can have several rows, such as 0x40
    // at shifts 6 and 12. All ones means that no row matched.
    auto value = [](const pk::smu7_gpu_pt_config_reg* t, u32 reg, u32 shift) {
      for (; t->offset != pk::SMU7_PT_END; t++)
        if (t->offset == reg && t->shift == shift) return t->value;
      return 0xFFFFFFFFu;
    };
    Rig d10(orv::CHIP_DEDUZUV10), d11(orv::CHIP_DEDUZUV11), d11b(orv::CHIP_DEDUZUV11), d12(orv::CHIP_DEDUZUV12),
        zm(orv::CHIP_ZOROV), old(orv::CHIP_DUVA);
    // This device and revision pair selects a different table from the plain chip of the same
    // type: register 0x10 has 0x4C instead of 0x73.
    d11b.pdev.device = 0x67FF;
    d11b.pdev.revision = 0xEF;
    const auto* t10 = pk::smu7_didt_table_for(d10.hw());
    EXPECT_EQ(rows(t10), 109u);
    EXPECT_EQ(value(t10, 0x02, 0), 0x3853u);
    EXPECT_EQ(value(t10, 0x40, 6), 0x9u);
    EXPECT_EQ(t10[0].mask, 0xFFu);
    EXPECT_EQ(t10[0].type, pk::SMU7_CONFIGREG_DIDT_IND);
    EXPECT_EQ(value(pk::smu7_didt_table_for(d11.hw()), 0x02, 0), 0x3FFFu);
    EXPECT_EQ(value(pk::smu7_didt_table_for(d11.hw()), 0x10, 0), 0x73u);
    EXPECT_EQ(value(pk::smu7_didt_table_for(d11b.hw()), 0x10, 0), 0x4Cu);
    EXPECT_EQ(value(pk::smu7_didt_table_for(d11b.hw()), 0x03, 16), 0xFFu);
    EXPECT_EQ(value(pk::smu7_didt_table_for(d12.hw()), 0x40, 12), 0x8u);
    EXPECT_EQ(value(pk::smu7_didt_table_for(d12.hw()), 0x00, 6), 0x10u);
    // The pointers are compared, so the two chips share one table rather than having equal copies.
    EXPECT_EQ(pk::smu7_didt_table_for(zm.hw()), t10);
    // A chip without a table gives null, which the programming function refuses with -22.
    EXPECT_EQ(pk::smu7_didt_table_for(old.hw()), nullptr);
    const auto* cac = pk::smu7_gc_cac_table_for(d10.hw());
    EXPECT_EQ(rows(cac), 20u);
    // The values have fields at bits 0, 17 and 23. The last row is 0x2800000 + 0x100000 + 0x13 =
    // 0x2900013.
    EXPECT_EQ(cac[0].value, (3u << 17) | 0x13);
    EXPECT_EQ(cac[9].value, (7u << 17) | 0x13);
    EXPECT_EQ(cac[19].value, (5u << 23) | (8u << 17) | 0x13);
    EXPECT_EQ(pk::smu7_gc_cac_table_for(d11.hw())[1].value, (1u << 23) | (3u << 17) | 0x11);
    EXPECT_EQ(pk::smu7_gc_cac_table_for(old.hw()), nullptr);
  });
}

TEST(Smu7PowerTune, didt_config_per_engine_and_crc_workaround) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV11);
    rig.pdev.device = 0x67EF;
    rig.pdev.revision = 0xE5;
    rig.set_cap(pk::phm_cap_sq_ramping);
    rig.adev->gfx.config.max_shader_engines = 2;
    // Bit 31 stands for all engines at once. The loop clears it and puts the engine number at bit
    // 16, giving 0x60000000 and 0x60010000. The saved value must be written back at the end, or
    // later register writes would reach the last engine alone.
    rig.bench.plain[r::smu7_mmGRBM_GFX_INDEX] = 0xE0000000;
    EXPECT_EQ(pk::smu7_enable_didt_config(rig.hw()), 0);
    EXPECT_EQ(rig.bench.writes_to(kPlain, r::smu7_mmGRBM_GFX_INDEX),
              (std::vector<u32>{0x60000000, 0x60010000, 0xE0000000}));
    // Twenty rows for each of the two engines, all going through register 0.
    EXPECT_EQ(rig.bench.writes_to(GCCAC, 0).size(), 40u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_enable_dpm_didt));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_enable_crc_workaround));
    rig.bench.sent.clear();
    EXPECT_EQ(pk::smu7_disable_didt_config(rig.hw()), 0);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_disable_dpm_didt, kNone}}));
    // Other Deduzuv11 boards read the fuse (0 without a BIOS).
    Rig other(orv::CHIP_DEDUZUV11);
    // This rig keeps its default board numbers, so the fuse decides, and 0 turns the workaround
    // off.
    other.set_cap(pk::phm_cap_sq_ramping);
    pk::smu7_enable_didt_config(other.hw());
    EXPECT_TRUE(other.bench.got(pk::smc_msg_disable_crc_workaround));
    // Without a ramping capability nothing happens.
    Rig none(orv::CHIP_DEDUZUV11);
    EXPECT_EQ(pk::smu7_enable_didt_config(none.hw()), 0);
    EXPECT_EQ(pk::smu7_disable_didt_config(none.hw()), 0);
    // Not even the engine select register is written, in either direction.
    EXPECT_TRUE(none.bench.writes.empty());
  });
}

TEST(Smu7PowerTune, cac_and_power_containment) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    rig.cac().maximum_power_delivery_limit = 150;
    rig.set_cap(pk::phm_cap_cac);
    rig.set_cap(pk::phm_cap_power_containment);
    rig.d->enable_tdc_limit_feature = rig.d->enable_pkg_pwr_tracking_feature = true;
    rig.bench.fail[pk::smc_msg_enable_cac] = -5;
    EXPECT_EQ(pk::smu7_enable_smc_cac(rig.hw()), -1);
    EXPECT_FALSE(rig.d->cac_enabled);
    // The refused enable left the CAC flag clear, so there is nothing to switch off and no message
    // is sent.
    EXPECT_EQ(pk::smu7_disable_smc_cac(rig.hw()), 0);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_disable_cac));
    // A refused TDC limit still brings up package power tracking.
    rig.bench.fail[pk::smc_msg_tdc_limit_enable] = -5;
    EXPECT_EQ(pk::smu7_enable_power_containment(rig.hw()), -1);
    // The feature mask records what was really enabled. The result is -1 because one part failed,
    // yet the other part stays in use.
    EXPECT_EQ(rig.d->power_containment_features, pk::POWERCONTAINMENT_FEATURE_PKG_PWR_LIMIT);
    EXPECT_EQ(rig.h.power_limit, 150u);
    EXPECT_EQ(rig.h.default_power_limit, 150u);
    // The limit goes out in 1/256 of a watt: 150 << 8 = 38400.
    EXPECT_EQ(rig.bench.of(pk::smc_msg_pkg_pwr_set_limit)[0].param, 150u << 8);
    // Tear-down switches off only what is on.
    EXPECT_EQ(pk::smu7_disable_power_containment(rig.hw()), 0);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_tdc_limit_disable));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_pkg_pwr_limit_disable));
    EXPECT_EQ(rig.d->power_containment_features, 0u);
    // With package power tracking off, a new limit is accepted but not sent. The count of 1 is the
    // message from the earlier enable.
    EXPECT_EQ(pk::smu7_set_power_limit(rig.hw(), 100), 0);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_pkg_pwr_set_limit).size(), 1u);
    // A refused package power enable skips the default limit.
    rig.bench.fail.clear();
    rig.bench.fail[pk::smc_msg_pkg_pwr_limit_enable] = -5;
    rig.bench.sent.clear();
    // Reset to 0 so that a default limit applied by mistake would show.
    rig.h.power_limit = 0;
    EXPECT_EQ(pk::smu7_enable_power_containment(rig.hw()), -1);
    EXPECT_EQ(rig.d->power_containment_features, pk::POWERCONTAINMENT_FEATURE_TDC_LIMIT);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_pkg_pwr_set_limit));
    EXPECT_EQ(rig.h.power_limit, 0u);
    // Here the SMC's own code, -9, reaches the caller unchanged.
    rig.bench.fail[pk::smc_msg_tdc_limit_disable] = -9;
    EXPECT_EQ(pk::smu7_disable_power_containment(rig.hw()), -9);
    // Without the capability nothing is sent.
    Rig off;
    // The feature flag alone is not enough; the capability has to be set as well.
    off.d->enable_tdc_limit_feature = true;
    EXPECT_EQ(pk::smu7_enable_power_containment(off.hw()), 0);
    EXPECT_EQ(pk::smu7_power_control_set_level(off.hw()), 0);
    EXPECT_TRUE(off.bench.sent.empty());
  });
  EXPECT_EQ(count_lines(lines, "Failed to enable CAC in SMC."), 1);
  EXPECT_EQ(count_lines(lines, "Failed to enable TDCLimit in SMC."), 1);
  EXPECT_EQ(count_lines(lines, "Failed to enable PkgPwrTracking in SMC."), 1);
}

TEST(Smu7PowerTune, target_tdp_by_chip_and_polarity) {
  on_machine([&] {
    // Each expected value is the chosen TDP, adjusted by the percentage, times 256. A 10 % cut of
    // 150 is 135, or 34560; a 10 % rise is 165, or 42240.
    struct Case {
      u32 chip;
      u32 adjust;
      bool up;
      u32 want;
    } cases[] = {{orv::CHIP_DEDUZUV10, 10, false, 34560},
                 {orv::CHIP_DEDUZUV10, 10, true, 42240},
                 {orv::CHIP_VIVUR, 0, false, 100 * 256}};
    for (const Case& c : cases) {
      Rig rig(c.chip);
      rig.set_cap(pk::phm_cap_power_containment);
      // The two TDP values differ so that the result shows which one was used: the first chip
      // starts from 150, while the last one takes the configurable 100 and gives 25600.
      rig.cac().tdp = 150;
      rig.cac().configurable_tdp = 100;
      rig.h.tdp_adjustment = c.adjust;
      rig.h.tdp_adjustment_polarity = c.up;
      EXPECT_EQ(pk::smu7_power_control_set_level(rig.hw()), 0);
      EXPECT_EQ(rig.bench.of(pk::smc_msg_overdrive_set_target_tdp)[0].param, c.want) << c.chip;
    }
  });
}

}  // namespace s7_dpm_test
