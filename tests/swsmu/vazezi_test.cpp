// The Vazezi table on its board: bring-up without an SMC file, forced
// levels, fabric limits, the fine-grain overdrive edit, profiles, GFXOFF,
// sensors with the power shares, and the format-2 GPU-metrics record,
// checked against the messages the MP1 model saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/swsmu/apu_fixture.h"

namespace vazezi_test {

using namespace orv;
using apu::Sent;

const smu_ppt_funcs& f(smu_context* smu) { return *smu->ppt_funcs; }

TEST(Vazezi, comes_up_without_a_firmware_file_and_reads_its_clock_table) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const size_t from = b.line_count();
    apu::ApuBoard::bring_up(adev);
    EXPECT_TRUE(adev->dpm_enabled);
    const std::vector<std::string> lines = b.lines_from(from);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "zeduve: SMU is initialized successfully!"), 1);
    for (const std::string& l : lines) EXPECT_EQ(l.find("*ERROR*"), std::string::npos) << l;
    // The firmware was running already: no upload, the DPM clock table came
    // from the firmware and the fine-grain defaults from its GFX range.
    EXPECT_EQ(b.mp1.uploaded_tag(), "");
    auto* c = smu_apu_ctx(smu);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gfx_default_hard_min_freq, 400u);
    EXPECT_EQ(c->gfx_default_soft_max_freq, 1400u);
    smu_apu_dpm_clocks clocks{};
    ASSERT_EQ(f(smu).get_dpm_clock_table(smu, &clocks), 0);
    EXPECT_EQ(clocks.soc_clocks[7].freq, 1200u);
    EXPECT_EQ(clocks.fclocks[0].freq, 1600u);
    EXPECT_EQ(clocks.fclocks[3].vol, 3430u);
    EXPECT_EQ(clocks.dclocks[7].freq, 1000u);
    EXPECT_EQ(f(smu).get_dpm_clock_table(smu, nullptr), -EINVAL);
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, forced_sclk_levels_map_to_the_three_apu_levels) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    struct Case {
      u32 mask;
      int result;
      u32 soft_max, hard_min;   // 0: nothing sent
    } cases[] = {
        {0x2, 0, 700, 700},     // level 1 both ways: the fixed 700 MHz
        {0x1, 0, 400, 400},     // level 0: the minimum
        {0x4, 0, 1400, 1400},   // level 2: the maximum
        {0x5, 0, 1400, 400},    // the lowest bit sets the hard minimum, the highest the soft maximum
        {0x8, -EINVAL, 0, 0},   // no fourth level
        {0x9, -EINVAL, 0, 0},
    };
    for (const Case& k : cases) {
      const size_t from = b.mp1.trace().size();
      const size_t lines = b.lines("zeduve: Currently sclk only support 3 levels on APU");
      EXPECT_EQ(f(smu).force_clk_levels(smu, SMU_SCLK, k.mask), k.result) << k.mask;
      Sent want;
      if (k.soft_max)
        want = {{"GetMaxGfxclkFrequency", 0}, {"GetMinGfxclkFrequency", 0},
                {"SetSoftMaxGfxClk", k.soft_max}, {"SetHardMinGfxClk", k.hard_min}};
      EXPECT_EQ(b.sent(from), want) << k.mask;
      EXPECT_EQ(b.lines("zeduve: Currently sclk only support 3 levels on APU"), lines + (k.result ? 1 : 0));
    }
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, fabric_limits_come_from_level_0_as_maximum_and_level_3_as_minimum) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    for (u32 clk : {u32(SMU_UCLK), u32(SMU_FCLK), u32(SMU_MCLK)}) {
      u32 min = 0, max = 0;
      ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, clk, &min, &max), 0);
      EXPECT_EQ(max, 1600u);
      EXPECT_EQ(min, 400u);
    }
    u32 min = 0, max = 0;
    ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_SOCCLK, &min, &max), 0);
    EXPECT_EQ(min, 200u);
    EXPECT_EQ(max, 1200u);
    EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_VCLK, &min, &max), -EINVAL);
    // Asked for its minimum alone, a clock without one is refused too.
    for (u32 clk : {u32(SMU_VCLK), u32(SMU_DCEFCLK)}) {
      min = 77;
      EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, clk, &min, nullptr), -EINVAL) << clk;
      EXPECT_EQ(min, 77u) << clk;
    }
    EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_PCIE, &min, &max), -EINVAL);
    // Forced fabric levels 0..3 ask for the highest as maximum, the lowest as minimum.
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).force_clk_levels(smu, SMU_MCLK, 0x9), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"SetSoftMaxFclkByFreq", 400}, {"SetHardMinFclkByFreq", 1600}}));
    from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).force_clk_levels(smu, SMU_MCLK, 0x10), -EINVAL);   // no level 4
    EXPECT_EQ(b.sent(from), Sent{});
    // The performance level HIGH pins each clock at its maximum.
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_HIGH), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"GetMaxGfxclkFrequency", 0}, {"GetMinGfxclkFrequency", 0},
                                 {"SetHardMinGfxClk", 1400}, {"SetSoftMaxGfxClk", 1400},
                                 {"SetHardMinFclkByFreq", 1600}, {"SetSoftMaxFclkByFreq", 1600},
                                 {"SetHardMinSocclkByFreq", 1200}, {"SetSoftMaxSocclkByFreq", 1200}}));
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 700}, {"SetHardMinFclkByFreq", 800},
                                 {"SetHardMinSocclkByFreq", 678}, {"SetHardMinVcn", 557u << 16 | 472},
                                 {"SetSoftMaxGfxClk", 700}, {"SetSoftMaxFclkByFreq", 800},
                                 {"SetSoftMaxSocclkByFreq", 678}, {"SetSoftMaxVcn", 557u << 16 | 472}}));
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, overdrive_edit_checks_counts_ranges_and_the_committed_pair) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    long in[4] = {};
    // Outside MANUAL nothing is accessible.
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), -EINVAL);
    EXPECT_EQ(b.lines("zeduve: pp_od_clk_voltage is not accessible if power_dpm_force_performance_level is not in "
                      "manual mode!"),
              1u);
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    auto* c = smu_apu_ctx(smu);
    struct Case {
      u32 command, size;
      long a, v;
      int result;
      const char* line;   // null: none
    } cases[] = {
        {0, 3, 0, 500, -EINVAL, "zeduve: Input parameter number not correct"},
        {0, 1, 0, 500, -EINVAL, "zeduve: Input parameter number not correct"},
        {4, 1, 0, 0, -EINVAL, "zeduve: Input parameter number not correct"},
        {0, 2, 0, 399, -EINVAL,
         "zeduve: Fine grain setting minimum sclk (399) MHz is less than the minimum allowed (400) MHz"},
        {0, 2, 1, 1401, -EINVAL,
         "zeduve: Fine grain setting maximum sclk (1401) MHz is greater than the maximum allowed (1400) MHz"},
        {0, 2, 2, 900, -EINVAL, nullptr},
        {7, 0, 0, 0, -ENOSYS, nullptr},
        {0, 2, 0, 400, 0, nullptr},
        {0, 2, 1, 1400, 0, nullptr},
    };
    for (const Case& k : cases) {
      const size_t lines = k.line ? b.lines(k.line) : 0;
      in[0] = k.a;
      in[1] = k.v;
      EXPECT_EQ(f(smu).od_edit_dpm_table(smu, k.command, in, k.size), k.result) << k.command << " " << k.v;
      if (k.line) EXPECT_EQ(b.lines(k.line), lines + 1) << k.line;
    }
    // Hard minimum 1200 above soft maximum 1000: refused, nothing sent.
    in[0] = 0, in[1] = 1200;
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 0, in, 2), 0);
    in[0] = 1, in[1] = 1000;
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 0, in, 2), 0);
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), -EINVAL);
    EXPECT_EQ(b.lines("zeduve: The setting minimum sclk (1200) MHz is greater than the setting maximum sclk (1000) MHz"),
              1u);
    EXPECT_EQ(b.sent(from), Sent{});
    // Restore, then commit: the defaults go out, minimum first.
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 4, in, 0), 0);
    EXPECT_EQ(c->gfx_actual_hard_min_freq, 400u);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 400}, {"SetSoftMaxGfxClk", 1400}}));
    // A refused minimum message ends the commit with its line.
    b.mp1.fault_message(SMU_MSG_SetHardMinGfxClk, {sim::Mp1Model::Fault::Respond, 0xFF});
    from = b.mp1.trace().size();
    EXPECT_NE(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    EXPECT_EQ(b.lines("zeduve: Set hard min sclk failed!"), 1u);
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 400}}));
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, power_profiles_send_workload_bits_and_power_saving_keeps_the_mode) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    long in[1] = {5};   // compute: workload bit 4
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_power_profile_mode(smu, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"ActiveProcessNotify", 1u << 4}}));
    EXPECT_EQ(smu->power_profile_mode, 5u);
    for (long mode : {2L, 0L}) {
      in[0] = mode;
      from = b.mp1.trace().size();
      EXPECT_EQ(f(smu).set_power_profile_mode(smu, in, 0), 0);
      EXPECT_EQ(b.sent(from), Sent{});
      EXPECT_EQ(smu->power_profile_mode, 5u);
    }
    in[0] = 7;
    EXPECT_EQ(f(smu).set_power_profile_mode(smu, in, 0), -EINVAL);
    EXPECT_EQ(b.lines("zeduve: Invalid power profile mode 7"), 1u);
    // A refused workload is reported once.
    b.mp1.fault_message(SMU_MSG_ActiveProcessNotify, {sim::Mp1Model::Fault::Respond, 0xFF});
    in[0] = 1;
    EXPECT_NE(f(smu).set_power_profile_mode(smu, in, 0), 0);
    EXPECT_NE(f(smu).set_power_profile_mode(smu, in, 0), 0);
    EXPECT_EQ(b.lines("zeduve: Fail to set workload type 0"), 1u);
    EXPECT_EQ(smu->power_profile_mode, 5u);
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, gfxoff_disable_waits_for_gfx_on_and_only_logs_a_time_out) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    const char* timeout = "[drm] *ERROR* disable gfxoff timeout and failed!";
    auto timeouts = [&] { return b.board.lines_with("disable gfxoff timeout and failed!").size(); };
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).gfx_off_control(smu, true), 0);
    EXPECT_EQ(f(smu).get_gfx_off_status(smu), 0u);
    ASSERT_EQ(f(smu).gfx_off_control(smu, false), 0);
    EXPECT_EQ(f(smu).get_gfx_off_status(smu), 2u);
    EXPECT_EQ(b.sent(from), (Sent{{"AllowGfxOff", 0}, {"DisallowGfxOff", 0}}));
    EXPECT_EQ(timeouts(), 0u);
    // A GFX block that never reports itself on: the disable still succeeds,
    // after 500 checks, and says it timed out.
    b.mp1.gfx_never_on = true;
    const u64 t0 = ktime_get();
    EXPECT_EQ(f(smu).gfx_off_control(smu, false), 0);
    EXPECT_GE(ktime_get() - t0, 500 * 1000000ll);
    EXPECT_EQ(f(smu).get_gfx_off_status(smu), 1u);
    EXPECT_EQ(timeouts(), 1u);
    (void)timeout;
    // The refused message is the result, whatever the status does.
    b.mp1.gfx_never_on = false;
    b.mp1.fault_message(SMU_MSG_DisallowGfxOff, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_NE(f(smu).gfx_off_control(smu, false), 0);
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, power_share_arithmetic) {
  struct Case {
    u32 apu_power, nominal, current, dgpu_power, apu_share, dgpu_share;
  } cases[] = {
      {30, 25, 25, 0, 20, 0},     // APU 5 W over a 25 W STAPM
      {25, 25, 25, 0, 0, 0},      // at the limit
      {30, 0, 25, 0, 0, 0},       // no nominal limit
      {80, 25, 25, 0, 100, 0},    // capped at 100
      {30, 25, 35, 15, 0, 50},    // dGPU limit 10 W, 5 W over: the larger share wins
      {30, 25, 35, 11, 20, 0},    // dGPU 10 % < APU 20 %
      {30, 25, 30, 6, 0, 20},     // equal shares: the dGPU share stays
      {30, 25, 35, 10, 20, 0},    // dGPU at its limit
      {30, 25, 26, 50, 0, 100},   // dGPU capped
  };
  for (const Case& k : cases) {
    u32 a = 99, d = 99;
    smu_apu_power_shares(k.apu_power, k.nominal, k.current, k.dgpu_power, &a, &d);
    EXPECT_EQ(a, k.apu_share) << k.apu_power << " " << k.nominal << " " << k.current << " " << k.dgpu_power;
    EXPECT_EQ(d, k.dgpu_share) << k.apu_power << " " << k.nominal << " " << k.current << " " << k.dgpu_power;
  }
}

TEST(Vazezi, sensors_read_the_metrics_table) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    const u32 met = b.mp1.metrics_table_id();
    b.mp1.set_table16(met, 132, 30);   // APU power against the 25 W STAPM limit
    b.mp1.set_table16(met, 62, 1000);
    smu->smu_table.metrics_time = 0;
    struct Case {
      u32 sensor, value;
    } cases[] = {
        {ZEDUVE_PP_SENSOR_GFX_SCLK, 120000}, {ZEDUVE_PP_SENSOR_GFX_MCLK, 133300},
        {ZEDUVE_PP_SENSOR_GPU_LOAD, 42},     {ZEDUVE_PP_SENSOR_GPU_TEMP, 55000},
        {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 61000}, {ZEDUVE_PP_SENSOR_VDDGFX, 850},
        {ZEDUVE_PP_SENSOR_VDDNB, 900},       {ZEDUVE_PP_SENSOR_GPU_POWER, 256},
        {ZEDUVE_PP_SENSOR_SS_APU_SHARE, 20}, {ZEDUVE_PP_SENSOR_SS_DGPU_SHARE, 0},
    };
    for (const Case& k : cases) {
      u32 v = 0, size = 0;
      ASSERT_EQ(f(smu).read_sensor(smu, k.sensor, &v, &size), 0) << k.sensor;
      EXPECT_EQ(v, k.value) << k.sensor;
      EXPECT_EQ(size, 4u);
    }
    u32 v = 0, size = 4;
    EXPECT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_MEM_TEMP, &v, &size), -EOPNOTSUPP);
    EXPECT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, nullptr, &size), -EINVAL);
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(Vazezi, gpu_metrics_record_of_format_2_holds_the_firmware_values) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    const u32 met = b.mp1.metrics_table_id();
    for (u32 i = 0; i < 8; i++) {
      b.mp1.set_table16(met, 64 + 2 * i, u16(2000 + i));   // core clocks
      b.mp1.set_table16(met, 80 + 2 * i, u16(100 + i));    // core powers
      b.mp1.set_table16(met, 96 + 2 * i, u16(4000 + i));   // core temperatures
    }
    b.mp1.set_table16(met, 2 * 16, 1066);   // memory controller
    b.mp1.set_table16(met, 2 * 7, 333);     // VCN D
    b.mp1.set_table16(met, 56, 7);
    b.mp1.set_table16(met, 60, 88);
    struct Case {
      u32 status;
      u64 indep;
    } cases[] = {{1u << 4, 1ull << 33}, {1u << 20, 1ull << 0}, {0x3, (1ull << 4) | (1ull << 5)}, {0, 0}};
    for (const Case& k : cases) {
      b.mp1.set_table32(met, 124, k.status);
      void* table = nullptr;
      ASSERT_EQ(f(smu).get_gpu_metrics(smu, &table), 128);
      const auto* g = static_cast<const gpu_metrics_v2_2*>(table);
      EXPECT_EQ(g->throttle_status, k.status);
      EXPECT_EQ(g->indep_throttle_status, k.indep) << k.status;
    }
    void* table = nullptr;
    ASSERT_EQ(f(smu).get_gpu_metrics(smu, &table), 128);
    const auto* g = static_cast<const gpu_metrics_v2_2*>(table);
    EXPECT_EQ(g->common_header.structure_size, 128);
    EXPECT_EQ(g->common_header.format_revision, 2);
    EXPECT_EQ(g->common_header.content_revision, 2);
    EXPECT_EQ(g->temperature_gfx, 5520);
    EXPECT_EQ(g->temperature_soc, 6130);
    EXPECT_EQ(g->temperature_core[7], 4007);
    EXPECT_EQ(g->average_core_power[3], 103);
    EXPECT_EQ(g->current_coreclk[0], 2000);
    EXPECT_EQ(g->average_gfx_activity, 4250);
    EXPECT_EQ(g->average_socket_power, 12);
    EXPECT_EQ(g->average_cpu_power, 7);
    EXPECT_EQ(g->average_gfxclk_frequency, 1100);
    EXPECT_EQ(g->current_gfxclk, 1200);
    EXPECT_EQ(g->current_fclk, 1333);
    EXPECT_EQ(g->current_uclk, 1066);
    EXPECT_EQ(g->current_dclk, 333);
    EXPECT_EQ(g->fan_pwm, 88);
    // What the record leaves unset keeps the all-ones fill.
    EXPECT_EQ(g->average_gfx_power, 0xFFFF);
    EXPECT_EQ(g->average_uclk_frequency, 0xFFFF);
    EXPECT_GT(g->system_clock_counter, 0u);
    EXPECT_EQ(f(smu).get_gpu_metrics(smu, nullptr), -EINVAL);
    apu::ApuBoard::tear_down(adev);
  });
}

// Printing levels writes no text and answers the buffer's page offset; the
// overdrive range asks the firmware for the GFX range only at the manual
// level; a refused read of the metrics or of the range answers its error.
TEST(Vazezi, printing_levels_answers_the_page_offset_and_asks_the_range_only_when_manual) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    alignas(4096) static char page[4096];
    std::memset(page, 'x', sizeof(page));
    char* buf = page + 0x344;
    for (u32 clk : {u32(SMU_GFXCLK), u32(SMU_SCLK), u32(SMU_SOCCLK), u32(SMU_VCLK), u32(SMU_DCLK), u32(SMU_DCEFCLK),
                    u32(SMU_FCLK), u32(SMU_MCLK)})
      EXPECT_EQ(f(smu).print_clk_levels(smu, clk, buf), 0x344) << clk;
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_MCLK, nullptr), 0);
    EXPECT_TRUE(std::all_of(page, page + sizeof(page), [](char c) { return c == 'x'; }));
    const u32 level = smu->smu_dpm.dpm_level;
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_OD_RANGE, buf), 0x344);
    EXPECT_EQ(b.sent(from), Sent{}) << "not at the manual level";
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_OD_RANGE, buf), 0x344);
    const Sent sent = b.sent(from);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& m) { return m.first == "GetMinGfxclkFrequency"; }), 1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& m) { return m.first == "GetMaxGfxclkFrequency"; }), 1);
    b.mp1.fault_message(SMU_MSG_GetMaxGfxclkFrequency, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_LT(f(smu).print_clk_levels(smu, SMU_OD_RANGE, buf), 0);
    b.mp1.clear_faults();
    smu->smu_dpm.dpm_level = level;
    smu->smu_table.metrics_time = 0;
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_LT(f(smu).print_clk_levels(smu, SMU_SOCCLK, buf), 0);
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

// The SMU's interfaces that nothing in this system calls, on the APU: the
// soft range of a clock goes to the firmware as its hard minimum and soft
// maximum (an unknown clock refused); graphics coarse-grain power gating
// is asked with 1 or 0 only where the chip gates the graphics power; the
// CPU clock DPM query answers by chip, table and feature; the GFXOFF
// status is read under its mutex.
TEST(Vazezi, soft_range_cgpg_cclk_query_and_gfxoff_status) {
  apu::ApuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(smu_set_soft_freq_range(smu, SMU_GFXCLK, 400, 1100), 0);
    EXPECT_EQ(smu_set_soft_freq_range(smu, SMU_SOCCLK, 300, 600), 0);
    EXPECT_EQ(smu_set_soft_freq_range(smu, SMU_DCEFCLK, 300, 600), -EINVAL);
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 400}, {"SetSoftMaxGfxClk", 1100},
                                  {"SetHardMinSocclkByFreq", 300}, {"SetSoftMaxSocclkByFreq", 600}}));
    EXPECT_TRUE(mutex_trylock(&smu->lock));
    mutex_unlock(&smu->lock);

    const u32 pg = adev->pg_flags;
    adev->pg_flags |= 1;
    from = b.mp1.trace().size();
    EXPECT_EQ(smu_set_gfx_cgpg(smu, true), 0);
    EXPECT_EQ(smu_set_gfx_cgpg(smu, false), 0);
    adev->pg_flags &= ~1u;
    EXPECT_EQ(smu_set_gfx_cgpg(smu, true), 0);
    adev->pg_flags = pg;
    EXPECT_EQ(b.sent(from), (Sent{{"SetGfxCGPG", 1}, {"SetGfxCGPG", 0}}));

    // CPU clock DPM: false below Vovudaru, true without a chip table, else
    // whether the table's feature query answers yes for feature 60 (this
    // APU's answers yes for every feature).
    const u32 chip = adev->asic_type;
    EXPECT_TRUE(smu_feature_is_cclk_dpm_enabled(smu));
    adev->asic_type = CHIP_ZEDA10;
    EXPECT_FALSE(smu_feature_is_cclk_dpm_enabled(smu));
    adev->asic_type = chip;
    const smu_ppt_funcs* table = smu->ppt_funcs;
    smu->ppt_funcs = nullptr;
    EXPECT_TRUE(smu_feature_is_cclk_dpm_enabled(smu));
    adev->asic_type = CHIP_ZEDA10;
    EXPECT_FALSE(smu_feature_is_cclk_dpm_enabled(smu));
    adev->asic_type = chip;
    smu_ppt_funcs no_feature = *table;
    no_feature.feature_is_enabled = nullptr;
    smu->ppt_funcs = &no_feature;
    EXPECT_FALSE(smu_feature_is_cclk_dpm_enabled(smu));
    smu_ppt_funcs only_cclk = *table;
    only_cclk.feature_is_enabled = [](smu_context*, u32 feature) { return feature == SMU_FEATURE_CCLK_DPM_BIT; };
    smu->ppt_funcs = &only_cclk;
    EXPECT_TRUE(smu_feature_is_cclk_dpm_enabled(smu));
    smu_ppt_funcs all_but_cclk = *table;
    all_but_cclk.feature_is_enabled = [](smu_context*, u32 feature) { return feature != SMU_FEATURE_CCLK_DPM_BIT; };
    smu->ppt_funcs = &all_but_cclk;
    EXPECT_FALSE(smu_feature_is_cclk_dpm_enabled(smu));
    smu->ppt_funcs = table;

    // GFXOFF status through the graphics core's entry.
    u32 status = 9;
    ASSERT_EQ(f(smu).gfx_off_control(smu, true), 0);
    EXPECT_EQ(zeduve_gfx_get_gfx_off_status(adev, &status), 0);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(f(smu).gfx_off_control(smu, false), 0);
    EXPECT_EQ(zeduve_gfx_get_gfx_off_status(adev, &status), 0);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(zeduve_gfx_get_gfx_off_status(adev, nullptr), -EINVAL);
    smu_ppt_funcs no_status = *table;
    no_status.get_gfx_off_status = nullptr;
    smu->ppt_funcs = &no_status;
    status = 9;
    EXPECT_EQ(zeduve_gfx_get_gfx_off_status(adev, &status), -EINVAL);
    EXPECT_EQ(status, 9u);
    smu->ppt_funcs = table;
    EXPECT_TRUE(mutex_trylock(&adev->gfx.gfx_off_mutex));
    mutex_unlock(&adev->gfx.gfx_off_mutex);
    apu::ApuBoard::tear_down(adev);
  });
}

}  // namespace vazezi_test
