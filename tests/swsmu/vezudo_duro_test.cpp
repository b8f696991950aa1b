// The Vezudo Duro table on its board: the maps against the firmware's
// numbering, bring-up on the running firmware, ultimate frequencies and
// level lookups (p-state 0 the highest), forced levels and soft ranges,
// performance levels, the overdrive edit outside manual, features, sensors
// with the power shares in mW, the content-1 GPU-metrics record and the
// table allocation, against the messages the MP1 model saw.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "tests/swsmu/apu_fixture.h"

namespace vezudo_duro_test {

using namespace orv;
using apu::Sent;

// Dereferences ppt_funcs without a check, so it must already be installed: the tests call this
// after bring_up, or after smu_early_init where no bring-up is wanted.
const smu_ppt_funcs& f(smu_context* smu) { return *smu->ppt_funcs; }

// Each test that needs a board builds its own from this spec, so the table bytes, feature bits and
// faults it changes end with it.
apu::ApuSpec spec() {
  apu::ApuSpec s;
  s.device = apu::kVezudoDuro;
  return s;
}

// Every message and table of each APU's map is its firmware's own number.
TEST(VezudoDuro, apu_maps_match_the_firmware_numbering) {
  // Pairs the function that installs a chip's maps with the numbering those maps must reproduce. A
  // new APU is covered by adding one row.
  const std::pair<void (*)(smu_context*), const sim::Mp1Numbering*> chips[] = {
      {vazezi_set_ppt_funcs, &sim::mp1_vazezi_numbering()},
      {ver_ozud_set_ppt_funcs, &sim::mp1_ver_ozud_numbering()},
      {dive_daredadiz_set_ppt_funcs, &sim::mp1_dive_daredadiz_numbering()},
      {vezudo_duro_set_ppt_funcs, &sim::mp1_vezudo_duro_numbering()}};
  // Takes its argument by value, so the shared numbering is not reordered. Sorting makes the
  // comparison independent of map order, while a missing, extra or duplicated pair still fails it.
  auto sorted = [](std::vector<std::pair<uint32_t, uint32_t>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  for (const auto& [chip, numbering] : chips) {
    // A fresh zeroed context for each chip: a map or flag that its setter forgot stays null or
    // false instead of being inherited from the chip before.
    smu_context s{};
    chip(&s);
    const sim::Mp1Numbering mine = sim::mp1_numbering_of(s.message_map, s.table_map);
    EXPECT_EQ(sorted(mine.messages), sorted(numbering->messages));
    EXPECT_EQ(sorted(mine.tables), sorted(numbering->tables));
    EXPECT_TRUE(s.is_apu);
  }
}

TEST(VezudoDuro, comes_up_on_the_running_firmware_with_the_smu_13_checks) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // Marks the log before bring-up, and the trace is emptied next, so the checks below see what
    // bring-up itself logged and sent.
    const size_t from = b.line_count();
    b.mp1.clear_trace();
    apu::ApuBoard::bring_up(adev);
    EXPECT_TRUE(adev->dpm_enabled);
    const std::vector<std::string> lines = b.lines_from(from);
    // std::count compares whole lines, so a line that only contains this text would not be
    // counted.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "zeduve: SMU is initialized successfully!"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "zeduve: SMU driver if version not matched"), 0);
    for (const std::string& l : lines) EXPECT_EQ(l.find("*ERROR*"), std::string::npos) << l;
    EXPECT_EQ(b.mp1.uploaded_tag(), "");
    EXPECT_EQ(smu->smc_driver_if_version, 4u);
    EXPECT_EQ(adev->pm.fw_version, 0x04440000u);
    // The fine-grain defaults come from the clock table, not from messages.
    auto* c = smu_apu_ctx(smu);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gfx_default_hard_min_freq, 200u);
    EXPECT_EQ(c->gfx_default_soft_max_freq, 2200u);
    // The actual limits stay 0 until a GFX range is applied; the defaults, by contrast, are filled
    // during bring-up. The performance-level test below shows the actual pair being set.
    EXPECT_EQ(c->gfx_actual_hard_min_freq, 0u);
    bool clock_table = false, gfxoff = false;
    for (const auto& m : b.mp1.trace()) {
      // The transfer's argument is the table number, 4 being the clock table. Other tables use the
      // same message, so the message alone would not prove that this one was read.
      clock_table |= m.generic == SMU_MSG_TransferTableSmu2Dram && m.arg == 4;
      gfxoff |= m.generic == SMU_MSG_EnableGfxOff;
    }
    EXPECT_TRUE(clock_table);
    EXPECT_TRUE(gfxoff);
    EXPECT_TRUE(f(smu).is_dpm_running(smu));
    // A refused GfxOff enable fails post-init with its message.
    b.mp1.fault_message(SMU_MSG_EnableGfxOff, {sim::Mp1Model::Fault::Respond, 0xFF});
    // Counting before the call and expecting one more ties the new line to this post_init and not
    // to anything logged earlier.
    const size_t before = b.lines("zeduve: Failed to Enable GfxOff!");
    EXPECT_NE(f(smu).post_init(smu), 0);
    EXPECT_EQ(b.lines("zeduve: Failed to Enable GfxOff!"),
              before + 1);
    // Lifted before tear-down, so that it runs against firmware that answers normally.
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, ultimate_frequencies_and_levels_come_from_the_clock_table) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // Expected bounds for each clock. SCLK repeats GFXCLK and MCLK repeats UCLK, as either name
    // must give the same answer. In the -EINVAL rows the bounds are placeholders and are not
    // compared.
    struct Case {
      u32 clk;
      int result;
      u32 min, max;
    } cases[] = {
        {SMU_GFXCLK, 0, 200, 2200}, {SMU_SCLK, 0, 200, 2200},
        {SMU_FCLK, 0, 400, 1600},   // p-state 0 is the maximum, the last the minimum
        {SMU_UCLK, 0, 800, 2400},   {SMU_MCLK, 0, 800, 2400},
        {SMU_VCLK, 0, 400, 1000},   // VCN level 0 .. count - 1
        {SMU_DCLK, 0, 300, 900},    {SMU_SOCCLK, 0, 400, 1200},
        {SMU_DCEFCLK, -EINVAL, 0, 0}, {SMU_PCIE, -EINVAL, 0, 0},
    };
    // With the trace emptied here, sent() without a start index covers the whole loop, which shows
    // that the bounds were answered from the driver's copy of the clock table.
    b.mp1.clear_trace();
    for (const Case& k : cases) {
      u32 min = 0, max = 0;
      EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, k.clk, &min, &max), k.result) << k.clk;
      if (k.result) continue;
      EXPECT_EQ(min, k.min) << k.clk;
      EXPECT_EQ(max, k.max) << k.clk;
    }
    EXPECT_EQ(b.sent(), Sent{});   // nothing asked of the firmware
    // The lookup: each level below its count, nothing past it.
    struct Level {
      // Pairs the last valid index with the first invalid one. SOC has levels 0 to 4, so 4 gives
      // 1200 and 5 fails. Fabric and memory run downwards: index 3 of FCLK is its lowest, 400, and
      // index 1 of MCLK is 2000, below the 2400 of index 0. GFXCLK has no level list, so even
      // index 0 fails.
      u32 clk, index;
      int result;
      u32 value;
    } levels[] = {{SMU_SOCCLK, 4, 0, 1200}, {SMU_SOCCLK, 5, -EINVAL, 0}, {SMU_VCLK, 3, 0, 1000},
                  {SMU_DCLK, 3, 0, 900},    {SMU_VCLK, 4, -EINVAL, 0},   {SMU_FCLK, 3, 0, 400},
                  {SMU_MCLK, 1, 0, 2000},   {SMU_FCLK, 4, -EINVAL, 0},   {SMU_GFXCLK, 0, -EINVAL, 0}};
    for (const Level& l : levels) {
      u32 v = 0;
      EXPECT_EQ(vezudo_duro_get_dpm_freq_by_index(smu, l.clk, l.index, &v), l.result) << l.clk << " " << l.index;
      if (!l.result) EXPECT_EQ(v, l.value) << l.clk << " " << l.index;
    }
    // No output or no clock table: -22.
    u32 out = 77;
    EXPECT_EQ(vezudo_duro_get_dpm_freq_by_index(smu, SMU_SOCCLK, 0, nullptr), -EINVAL);
    // Kept aside and put back below, because the later cases write count bytes through this
    // pointer.
    void* saved = smu->smu_table.clocks_table;
    smu->smu_table.clocks_table = nullptr;
    EXPECT_EQ(vezudo_duro_get_dpm_freq_by_index(smu, SMU_SOCCLK, 0, &out), -EINVAL);
    EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_SCLK, &out, &out), -EINVAL);
    // The marker value survives both failures: neither call writes its output when there is no
    // clock table.
    EXPECT_EQ(out, 77u);
    smu->smu_table.clocks_table = saved;
    // Counts past the arrays stop at the arrays; a count of 0 gives no level.
    u8* t = static_cast<u8*>(smu->smu_table.clocks_table);
    // The level counts are single bytes behind the arrays: 290 for SOC, 291 for VCN and 292 for
    // the fabric p-states. The claimed 200 SOC levels are cut to the 8 the array holds, so index 7
    // is still read and index 8 is refused.
    t[288 + 2] = 200;   // SOC levels
    t[288 + 4] = 9;     // data-fabric p-states
    u32 v = 0;
    EXPECT_EQ(vezudo_duro_get_dpm_freq_by_index(smu, SMU_SOCCLK, 7, &v), 0);
    EXPECT_EQ(vezudo_duro_get_dpm_freq_by_index(smu, SMU_SOCCLK, 8, &v), -EINVAL);
    EXPECT_EQ(vezudo_duro_get_dpm_freq_by_index(smu, SMU_FCLK, 4, &v), -EINVAL);
    u32 min = 0, max = 0;
    ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_FCLK, &min, &max), 0);
    // The claimed 9 p-states are cut to 4, so the minimum is taken from index 3. Without the limit
    // the lookup would use index 8, outside the array.
    EXPECT_EQ(min, 400u);   // the last p-state of the array
    t[288 + 3] = 0;   // VCN levels
    // With no levels there is no index count - 1 to read. The call fails the same way whichever of
    // the two bounds is requested.
    EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_VCLK, nullptr, &max), -EINVAL);
    ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_VCLK, &min, nullptr), -EINVAL);
    // With a clock's DPM off, both bounds are the boot value / 100.
    smu->smu_table.boot_values.fclk = 123400;
    smu->smu_table.boot_values.gfxclk = 150000;
    // Clears bits in the driver's own bitmap, not in the model. FCLK then answers 123400 / 100 =
    // 1234 for both bounds although the clock table still holds its p-states, and SCLK answers
    // 150000 / 100 = 1500.
    smu->smu_feature.enabled &= ~(1ull << 13 | 1ull << 19);
    ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_FCLK, &min, &max), 0);
    EXPECT_EQ(min, 1234u);
    EXPECT_EQ(max, 1234u);
    ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_SCLK, &min, &max), 0);
    EXPECT_EQ(min, 1500u);
    EXPECT_EQ(max, 1500u);
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, forced_levels_and_soft_ranges_against_the_trace) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // The lowest set bit of the mask picks the level sent as the hard minimum and the highest set
    // bit the one sent as the soft maximum. For SOC, 0x6 has bits 1 and 2, giving 600 and 800; for
    // DCLK, 0xC has bits 2 and 3, giving 700 and 900. VCLK and DCLK share the VCN messages. In
    // 0x11 bit 0 is valid and bit 4 is not, yet nothing is sent: both levels are looked up before
    // the first message.
    struct Case {
      const char* what;
      u32 clk, mask;
      int result;
      Sent sent;
    } cases[] = {
        {"SCLK cannot be forced", SMU_SCLK, 0x1, -EINVAL, {}},
        {"nor GFXCLK", SMU_GFXCLK, 0x1, -EINVAL, {}},
        {"nor UCLK", SMU_UCLK, 0x1, -EINVAL, {}},
        {"SOC levels 1 and 2", SMU_SOCCLK, 0x6, 0, {{"SetHardMinSocclkByFreq", 600}, {"SetSoftMaxSocclkByFreq", 800}}},
        {"mask 0 is level 0", SMU_SOCCLK, 0x0, 0, {{"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 400}}},
        {"fabric p-states 0 and 3", SMU_FCLK, 0x9, 0, {{"SetHardMinFclkByFreq", 1600}, {"SetSoftMaxFclkByFreq", 400}}},
        {"VCN", SMU_VCLK, 0x3, 0, {{"SetHardMinVcn", 400}, {"SetSoftMaxVcn", 600}}},
        {"VCN D", SMU_DCLK, 0xC, 0, {{"SetHardMinVcn", 700}, {"SetSoftMaxVcn", 900}}},
        {"no fifth VCN level", SMU_VCLK, 0x10, -EINVAL, {}},
        {"no fifth p-state", SMU_FCLK, 0x11, -EINVAL, {}},
    };
    for (const Case& k : cases) {
      // Remembers the trace length so that sent(from) returns just this row's messages; the trace
      // keeps growing over the loop.
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(f(smu).force_clk_levels(smu, k.clk, k.mask), k.result) << k.what;
      EXPECT_EQ(b.sent(from), k.sent) << k.what;
    }
    // Soft ranges: UCLK and MCLK are refused with the fabric DPM on; a clock
    // whose DPM is off is refused, where Vazezi would return 0.
    struct Range {
      const char* what;
      u32 clk;
      int result;
      Sent sent;
    } ranges[] = {
        {"UCLK", SMU_UCLK, -EINVAL, {}},
        {"MCLK", SMU_MCLK, -EINVAL, {}},
        {"GFX", SMU_SCLK, 0, {{"SetHardMinGfxClk", 500}, {"SetSoftMaxGfxClk", 900}}},
        {"FCLK", SMU_FCLK, 0, {{"SetHardMinFclkByFreq", 500}, {"SetSoftMaxFclkByFreq", 900}}},
        {"DCLK", SMU_DCLK, 0, {{"SetHardMinVcn", 500}, {"SetSoftMaxVcn", 900}}},
    };
    // The two memory-clock rows expect a refusal that depends on this feature, so the test stops
    // here if the board came up without it.
    ASSERT_TRUE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_FCLK_BIT));
    for (const Range& k : ranges) {
      const size_t from = b.mp1.trace().size();
      // Every row asks for 500 to 900. These are passed on as frequencies and not matched to a
      // level: 900, for instance, is not a fabric p-state.
      EXPECT_EQ(f(smu).set_soft_freq_limited_range(smu, k.clk, 500, 900), k.result) << k.what;
      EXPECT_EQ(b.sent(from), k.sent) << k.what;
    }
    smu->smu_feature.enabled &= ~(1ull << 14);   // SOC clock DPM off
    const size_t from = b.mp1.trace().size();
    // Level 0 of SOC still exists in the clock table, and was forced above through mask 0. The
    // cleared feature bit alone makes both calls fail, and they fail before any message.
    EXPECT_EQ(f(smu).set_soft_freq_limited_range(smu, SMU_SOCCLK, 500, 900), -EINVAL);
    EXPECT_EQ(f(smu).force_clk_levels(smu, SMU_SOCCLK, 0x1), -EINVAL);
    EXPECT_EQ(b.sent(from), Sent{});
    // A refused minimum sends no maximum.
    smu->smu_feature.enabled |= 1ull << 14;
    b.mp1.fault_message(SMU_MSG_SetHardMinSocclkByFreq, {sim::Mp1Model::Fault::Respond, 0xFF});
    const size_t from2 = b.mp1.trace().size();
    EXPECT_NE(f(smu).set_soft_freq_limited_range(smu, SMU_SOCCLK, 500, 900), 0);
    // The model records a message even when it refuses it, so the minimum shows up once. The
    // missing second entry proves that the error stopped the sequence.
    EXPECT_EQ(b.sent(from2), (Sent{{"SetHardMinSocclkByFreq", 500}}));
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, performance_levels_set_gfx_fabric_and_soc_ranges) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // The rows run in order on one board and depend on it. Those that send nothing expect 200 and
    // 2200 because the auto row left these values behind; moved ahead of it, they would find the
    // pair of the low or high row.
    struct Case {
      const char* what;
      u32 level;
      int result;
      Sent sent;
      u32 gfx_min, gfx_max;   // the actual fine-grain values after it
    } cases[] = {
        {"high", ZEDUVE_DPM_FORCED_LEVEL_HIGH, 0,
         {{"SetHardMinGfxClk", 2200}, {"SetSoftMaxGfxClk", 2200}, {"SetHardMinFclkByFreq", 1600},
          {"SetSoftMaxFclkByFreq", 1600}, {"SetHardMinSocclkByFreq", 1200}, {"SetSoftMaxSocclkByFreq", 1200}},
         2200, 2200},
        {"low", ZEDUVE_DPM_FORCED_LEVEL_LOW, 0,
         {{"SetHardMinGfxClk", 200}, {"SetSoftMaxGfxClk", 200}, {"SetHardMinFclkByFreq", 400},
          {"SetSoftMaxFclkByFreq", 400}, {"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 400}},
         200, 200},
        {"auto", ZEDUVE_DPM_FORCED_LEVEL_AUTO, 0,
         {{"SetHardMinGfxClk", 200}, {"SetSoftMaxGfxClk", 2200}, {"SetHardMinFclkByFreq", 400},
          {"SetSoftMaxFclkByFreq", 1600}, {"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 1200}},
         200, 2200},
        {"profile standard", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD, 0, {}, 200, 2200},
        {"profile min sclk", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK, 0, {}, 200, 2200},
        {"profile min mclk", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK, 0, {}, 200, 2200},
        {"profile peak", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK, 0, {}, 200, 2200},
        {"manual", ZEDUVE_DPM_FORCED_LEVEL_MANUAL, 0, {}, 200, 2200},
        {"profile exit", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT, 0, {}, 200, 2200},
        {"invalid", 0x200, -EINVAL, {}, 200, 2200},
    };
    for (const Case& k : cases) {
      const size_t from = b.mp1.trace().size();
      // The log prints the level in decimal, and the invalid row's 0x200 is 512. The count must
      // stay the same for the valid levels and grow by one for that row.
      const size_t invalid = b.lines("zeduve: Invalid performance level 512");
      EXPECT_EQ(f(smu).set_performance_level(smu, k.level), k.result) << k.what;
      EXPECT_EQ(b.sent(from), k.sent) << k.what;
      // The actual fine-grain values follow the GFX range that was sent, so forcing a level
      // changes the state the overdrive path works with.
      EXPECT_EQ(smu_apu_ctx(smu)->gfx_actual_hard_min_freq, k.gfx_min) << k.what;
      EXPECT_EQ(smu_apu_ctx(smu)->gfx_actual_soft_max_freq, k.gfx_max) << k.what;
      EXPECT_EQ(b.lines("zeduve: Invalid performance level 512"),
                invalid + (k.result ? 1 : 0))
          << k.what;
    }
    // The first refused range ends the level; a clock whose bounds cannot be
    // read is skipped.
    b.mp1.fault_message(SMU_MSG_SetHardMinFclkByFreq, {sim::Mp1Model::Fault::Respond, 0xFF});
    size_t from = b.mp1.trace().size();
    EXPECT_NE(f(smu).set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_HIGH), 0);
    // The GFX pair was sent before the failure and is not taken back, while the SOC pair is never
    // reached.
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 2200}, {"SetSoftMaxGfxClk", 2200}, {"SetHardMinFclkByFreq", 1600}}));
    b.mp1.clear_faults();
    // Byte 292, the p-state count. With 0 the fabric's bounds cannot be read, so its pair is left
    // out; the level still succeeds and goes on to SOC, unlike after a refused message.
    static_cast<u8*>(smu->smu_table.clocks_table)[288 + 4] = 0;   // no p-state: no fabric bounds
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_LOW), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 200}, {"SetSoftMaxGfxClk", 200},
                                 {"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 400}}));
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, overdrive_edit_outside_manual_is_refused_silently) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    long in[2] = {0, 500};
    const size_t lines = b.line_count();
    const size_t from = b.mp1.trace().size();
    // Command 0 is the edit and takes two values; the others are given none. With sizes that fit
    // the command, the -EINVAL comes from the performance level and not from a bad argument count.
    for (u32 cmd : {0u, 4u, 5u}) {
      smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
      EXPECT_EQ(f(smu).od_edit_dpm_table(smu, cmd, in, cmd ? 0 : 2), -EINVAL) << cmd;
    }
    EXPECT_EQ(b.line_count(), lines);
    EXPECT_EQ(b.sent(from), Sent{});
    // In manual the Vazezi edit applies: edit, commit.
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    // The first value selects the limit, 0 for the minimum and 1 for the maximum, and the second
    // is the frequency.
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 0, in, 2), 0);
    long hi[2] = {1, 1800};
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 0, hi, 2), 0);
    long over[2] = {1, 2201};
    // 2201 is one above the default soft maximum of 2200. The rejected edit leaves the stored 1800
    // alone, and that is what the commit sends.
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 0, over, 2), -EINVAL);
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 5, nullptr, 0), 0);
    // The start mark predates the refused commands too, so this one pair is all that the whole
    // test sent after bring-up.
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinGfxClk", 500}, {"SetSoftMaxGfxClk", 1800}}));
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, features_vcn_jpeg_and_reset_messages) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // The model's original mask, kept because the cases below overwrite it and both sides must be
    // restored from it.
    const u64 board = b.mp1.enabled_features;
    // Disabling prepares the firmware for unload and forgets the bitmaps.
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).system_features_control(smu, false), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"PrepareMp1ForUnload", 0}}));
    EXPECT_EQ(smu->smu_feature.enabled, 0u);
    EXPECT_EQ(smu->smu_feature.supported, 0u);
    // Enabling reads both words of the firmware's mask into both bitmaps.
    b.mp1.enabled_features = board | 1ull << 40;
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).system_features_control(smu, true), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"GetEnabledSmuFeatures", 0}, {"GetEnabledSmuFeatures", 1}}));
    EXPECT_EQ(smu->smu_feature.enabled, board | 1ull << 40);
    EXPECT_EQ(smu->smu_feature.supported, board | 1ull << 40);
    // A refused unload is still reported after the bitmaps are cleared.
    b.mp1.fault_message(SMU_MSG_PrepareMp1ForUnload, {sim::Mp1Model::Fault::Respond, 0xFF});
    // The bitmaps are full again from the enable above, so the zero that follows shows this
    // failing call cleared them.
    EXPECT_NE(f(smu).system_features_control(smu, false), 0);
    EXPECT_EQ(smu->smu_feature.enabled, 0u);
    b.mp1.clear_faults();
    // DPM runs while the low word holds one of its bits.
    struct Running {
      // Bits 0, 11 and 19 count as running; 1 and 12 are enabled features that do not. Bit 40
      // gives false because the test looks at the low word alone.
      u64 mask;
      bool running;
    } running[] = {{1ull << 0, true}, {1ull << 11, true}, {1ull << 19, true}, {1ull << 12, false},
                   {1ull << 1, false}, {1ull << 40, false}, {0, false}};
    for (const Running& k : running) {
      // Emptied on every pass so that the answer comes from the mask the model now holds, not from
      // a bitmap left by the row before.
      smu->smu_feature.enabled = 0;
      b.mp1.enabled_features = k.mask;
      EXPECT_EQ(f(smu).is_dpm_running(smu), k.running) << std::hex << k.mask;
    }
    b.mp1.enabled_features = board;
    // Both sides go back to the board's mask together; otherwise the driver's bitmap and the
    // firmware would disagree for the rest of the test.
    smu->smu_feature.enabled = smu->smu_feature.supported = board;
    // VCN and JPEG power without a feature test, mode-2 reset with 2.
    smu->smu_feature.enabled = 0;
    from = b.mp1.trace().size();
    // The enabled bitmap is empty here, yet each of these calls must still reach the firmware. A
    // feature check added to them would drop their messages from the trace.
    ASSERT_EQ(f(smu).dpm_set_vcn_enable(smu, true), 0);
    ASSERT_EQ(f(smu).dpm_set_vcn_enable(smu, false), 0);
    ASSERT_EQ(f(smu).dpm_set_jpeg_enable(smu, true), 0);
    ASSERT_EQ(f(smu).dpm_set_jpeg_enable(smu, false), 0);
    ASSERT_EQ(f(smu).mode2_reset(smu), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"PowerUpVcn", 0},
                                 {"PowerDownVcn", 0},
                                 {"PowerUpJpeg", 0},
                                 {"PowerDownJpeg", 0},
                                 {"GfxDeviceDriverReset", 2}}));
    smu->smu_feature.enabled = board;
    b.mp1.fault_message(SMU_MSG_GfxDeviceDriverReset, {sim::Mp1Model::Fault::Respond, 0xFF});
    const size_t lines = b.lines("zeduve: Failed to mode reset!");
    EXPECT_NE(f(smu).mode2_reset(smu), 0);
    EXPECT_EQ(b.lines("zeduve: Failed to mode reset!"),
              lines + 1);
    b.mp1.clear_faults();
    // GFXOFF follows the feature word's bit.
    adev->pm.pp_feature |= 0x8000;
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).gfx_off_control(smu, true), 0);
    ASSERT_EQ(f(smu).gfx_off_control(smu, false), 0);
    adev->pm.pp_feature &= ~0x8000u;
    ASSERT_EQ(f(smu).gfx_off_control(smu, true), 0);
    // Three calls but two messages: with bit 0x8000 cleared, the last call returns 0 without
    // sending anything.
    EXPECT_EQ(b.sent(from), (Sent{{"AllowGfxOff", 0}, {"DisallowGfxOff", 0}}));
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, sensors_and_power_shares_in_milliwatts) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // The byte offsets used below belong to the firmware's metrics table, whose number is taken
    // from the model instead of being written out.
    const u32 met = b.mp1.metrics_table_id();
    // A share is the percentage by which whole watts exceed a limit. For the APU the limit is the
    // nominal value: 30999 mW becomes 30 W, and (30 - 25) * 100 / 25 = 20. For the dGPU it is
    // current minus nominal: 35 - 25 = 10 W, so 15 W gives 5 * 100 / 10 = 50. At or below the
    // limit the share is 0, also when current equals nominal and the dGPU limit is 0.
    struct Power {
      u32 apu_mw, nominal, current, dgpu_mw, apu_share, dgpu_share;
    } powers[] = {
        {30000, 25, 25, 0, 20, 0},      // 30 W against a 25 W STAPM
        {30999, 25, 25, 0, 20, 0},      // the mW are truncated to W first
        {25999, 25, 25, 0, 0, 0},
        {12000, 25, 35, 15000, 0, 50},  // dGPU limit 10 W, 5 W over
        {12000, 25, 35, 10999, 0, 0},   // 10 W: at the limit
    };
    for (const Power& p : powers) {
      b.mp1.set_table32(met, 92, p.apu_mw);
      b.mp1.set_table16(met, 88, u16(p.nominal));
      b.mp1.set_table16(met, 90, u16(p.current));
      b.mp1.set_table32(met, 96, p.dgpu_mw);
      // Marks the cached metrics as stale. Without this a read soon after the last one could
      // return the previous row's numbers instead of the table just changed.
      smu->smu_table.metrics_time = 0;
      // The outputs start at 99 so that an expected share of 0 has to be written by the call.
      u32 a = 99, d = 99, size = 0;
      ASSERT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_SS_APU_SHARE, &a, &size), 0);
      ASSERT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_SS_DGPU_SHARE, &d, &size), 0);
      EXPECT_EQ(a, p.apu_share) << p.apu_mw << " " << p.dgpu_mw;
      EXPECT_EQ(d, p.dgpu_share) << p.apu_mw << " " << p.dgpu_mw;
    }
    b.mp1.set_table16(met, 86, 1000);
    smu->smu_table.metrics_time = 0;
    // Sensor units differ from those of the metrics record tested below. Clocks are multiplied by
    // 100, 1700 becoming 170000; activity is divided by 100, 4500 becoming 45; temperatures are
    // cut to whole degrees and multiplied by 1000, so 5520 gives 55000 and 6130 gives 61000.
    struct Case {
      u32 sensor, value;
    } cases[] = {
        {ZEDUVE_PP_SENSOR_GFX_SCLK, 170000},    {ZEDUVE_PP_SENSOR_GFX_MCLK, 160000},
        {ZEDUVE_PP_SENSOR_GPU_LOAD, 45},        {ZEDUVE_PP_SENSOR_GPU_TEMP, 55000},
        {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 61000}, {ZEDUVE_PP_SENSOR_VDDGFX, 900},
        {ZEDUVE_PP_SENSOR_VDDNB, 850},          {ZEDUVE_PP_SENSOR_GPU_POWER, 256},
    };
    for (const Case& k : cases) {
      u32 v = 0, size = 0;
      ASSERT_EQ(f(smu).read_sensor(smu, k.sensor, &v, &size), 0) << k.sensor;
      EXPECT_EQ(v, k.value) << k.sensor;
      // The size starts at 0, so the 4 is written by the call and not left over from the caller.
      EXPECT_EQ(size, 4u);
    }
    u32 v = 0, size = 4;
    // An unknown sensor has its own error, apart from the -EINVAL for a missing output pointer, so
    // callers can tell the two cases apart.
    EXPECT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_MEM_TEMP, &v, &size), -EOPNOTSUPP);
    EXPECT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, nullptr, &size), -EINVAL);
    EXPECT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, &v, nullptr), -EINVAL);
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, gpu_metrics_record_of_content_1_holds_the_firmware_values) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    void* table = nullptr;
    b.mp1.clear_trace();
    // Success returns the record's size, not 0. A caller that treats a nonzero result as an error
    // would reject each good read.
    ASSERT_EQ(f(smu).get_gpu_metrics(smu, &table), 120);
    // The caller gets the driver's own buffer, not a copy: it must not free it, and the next call
    // fills the same memory again.
    ASSERT_EQ(table, smu->smu_table.gpu_metrics_table);
    EXPECT_EQ(smu->smu_table.gpu_metrics_table_size, 120u);
    // The record is always read fresh from the firmware.
    EXPECT_EQ(b.sent(), (Sent{{"TransferTableSmu2Dram", 7}}));
    const auto* g = static_cast<const gpu_metrics_v2_2*>(table);
    EXPECT_EQ(g->common_header.structure_size, 120);
    EXPECT_EQ(g->common_header.format_revision, 2);
    EXPECT_EQ(g->common_header.content_revision, 1);
    // The fields are widened to u32 so that one loop can compare them all. A 16-bit field left at
    // the header's fill therefore reads 0xFFFF. Checking core 0 and core 7 covers both ends of the
    // per-core arrays, 5000 and 5007 for the temperatures.
    const struct {
      const char* what;
      u32 got, want;
    } fields[] = {
        {"GFX temperature", g->temperature_gfx, 5520},
        {"SOC temperature", g->temperature_soc, 6130},
        {"core 0 temperature", g->temperature_core[0], 5000},
        {"core 7 temperature", g->temperature_core[7], 5007},
        {"L3 temperature", g->temperature_l3[0], 5200},
        {"GFX activity", g->average_gfx_activity, 4500},
        {"VCN activity", g->average_mm_activity, 10},
        {"socket power", g->average_socket_power, 15},
        {"GFX power (core rail)", g->average_gfx_power, 7},
        {"SOC power", g->average_soc_power, 3},
        {"core 7 power", g->average_core_power[7], 9},
        {"GFX clock", g->average_gfxclk_frequency, 1700},
        {"SOC clock", g->average_socclk_frequency, 800},
        {"memory clock", g->average_uclk_frequency, 1600},
        {"fabric as the memory clock", g->average_fclk_frequency, 1600},
        {"VCN clock", g->average_vclk_frequency, 600},
        {"VCN D clock", g->average_dclk_frequency, 500},
        {"core 0 clock", g->current_coreclk[0], 3000},
        {"core 7 clock", g->current_coreclk[7], 3007},
        {"L3 clock", g->current_l3clk[0], 2900},
        {"throttler", g->throttle_status, 0x11},
        // Left unset: the header's all-ones fill.
        {"CPU power", g->average_cpu_power, 0xFFFF},
        {"second L3 clock", g->current_l3clk[1], 0xFFFF},
        {"current GFX clock", g->current_gfxclk, 0xFFFF},
        {"fan", g->fan_pwm, 0xFFFF},
    };
    for (const auto& k : fields) EXPECT_EQ(k.got, k.want) << k.what;
    // The time stamp changes from run to run, so it is only required to be set.
    EXPECT_GT(g->system_clock_counter, 0u);
    EXPECT_EQ(f(smu).get_gpu_metrics(smu, nullptr), -EINVAL);
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, 0xFF});
    // Compared with 120 because that is the success value.
    EXPECT_NE(f(smu).get_gpu_metrics(smu, &table), 120);
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, clock_printing_reads_current_and_levels_and_writes_no_text) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // Zeroed memory makes any byte that the printing writes visible in the scan further down.
    char* page = static_cast<char*>(kzalloc(4096, GFP_KERNEL));
    ASSERT_NE(page, nullptr);
    // The expected return value is the buffer's offset within its 4096-byte page. It is computed
    // from the pointer because the allocation's alignment is not taken for granted.
    const int at = int(reinterpret_cast<uintptr_t>(page + 40) & 0xFFF);
    // The casts give the list a single element type, which the deduction of the range needs.
    for (u32 clk : {u32(SMU_VCLK), u32(SMU_DCLK), u32(SMU_SOCCLK), u32(SMU_MCLK), u32(SMU_SCLK), u32(SMU_OD_RANGE)})
      EXPECT_EQ(f(smu).print_clk_levels(smu, clk, page + 40), at) << clk;
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_FCLK, page + 40), at);
    // FCLK asks the firmware for its current frequency even though no text comes out, so this call
    // can fail on a refused message.
    EXPECT_EQ(b.sent(from), (Sent{{"GetFclkFrequency", 0}}));
    for (int i = 0; i < 4096; i++) ASSERT_EQ(page[i], 0) << i;
    // A refused current value ends the listing with its error.
    b.mp1.fault_message(SMU_MSG_GetFclkFrequency, {sim::Mp1Model::Fault::Respond, 0xFF});
    // The error is negative and so cannot be mistaken for an offset, which is 0 or more.
    EXPECT_LT(f(smu).print_clk_levels(smu, SMU_FCLK, page + 40), 0);
    b.mp1.clear_faults();
    // A level count of 0 lists nothing; a count past the array stops at it.
    static_cast<u8*>(smu->smu_table.clocks_table)[288 + 3] = 0xFF;
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_VCLK, page + 40), at);
    kfree(page);
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VezudoDuro, watermarks_need_a_table_and_ranges_and_are_written_once) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    EXPECT_EQ(f(smu).set_watermarks_table(smu, nullptr), -EINVAL);
    pp_smu_wm_range_sets rs{};
    rs.num_reader_wm_sets = 1;
    // The fields are the fill clock's minimum and maximum, the drain clock's minimum and maximum,
    // then the set's number and its type. Distinct values show which field landed at which offset.
    rs.reader_wm_sets[0] = {100, 200, 300, 400, 3, 7};
    rs.num_writer_wm_sets = 1;
    rs.writer_wm_sets[0] = {10, 20, 30, 40, 2, 7};
    u8* wm = static_cast<u8*>(smu->smu_table.watermarks_table);
    // A filler that no expected value contains, so that byte 9 of an entry can be seen to stay
    // untouched.
    memset(wm, 0xEE, VEZUDO_DURO_WATERMARKS_BYTES);
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_watermarks_table(smu, &rs), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"TransferTableDram2Smu", 1}}));
    // Row 1 entry 0 from the reader set, row 0 entry 0 from the writer set;
    // the type byte is not written.
    EXPECT_EQ(wm[40 + 0] | wm[40 + 1] << 8, 300);   // reader: drain clock, then fill
    EXPECT_EQ(wm[40 + 4] | wm[40 + 5] << 8, 100);
    EXPECT_EQ(wm[40 + 8], 3);
    EXPECT_EQ(wm[40 + 9], 0xEE);
    EXPECT_EQ(wm[0] | wm[1] << 8, 10);              // writer: fill clock, then drain
    EXPECT_EQ(wm[6] | wm[7] << 8, 40);
    EXPECT_EQ(wm[8], 2);
    EXPECT_EQ(wm[9], 0xEE);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_watermarks_table(smu, &rs), 0);
    // The second call succeeds without a transfer, as the table was already handed over by the
    // first.
    EXPECT_EQ(b.sent(from), Sent{});
    // Five sets do not fit a row's four entries. The refusal comes even though the table is
    // already loaded, so the checks run ahead of that shortcut.
    rs.num_reader_wm_sets = 5;
    EXPECT_EQ(f(smu).set_watermarks_table(smu, &rs), -EINVAL);
    void* t = smu->smu_table.watermarks_table;
    smu->smu_table.watermarks_table = nullptr;
    // Back to a valid count, so that the missing table is the one thing left to refuse.
    rs.num_reader_wm_sets = 1;
    EXPECT_EQ(f(smu).set_watermarks_table(smu, &rs), -EINVAL);
    smu->smu_table.watermarks_table = t;
    apu::ApuBoard::tear_down(adev);
  });
}

// Each of the five allocations of the table set-up fails in turn: -12, no
// table left behind; fini leaves none either.
TEST(VezudoDuro, table_allocation_failures_leave_nothing) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // Early init installs the function table without creating the tables, which lets the loop call
    // init_smc_tables itself from a clean state.
    ASSERT_EQ(smu_early_init(adev), 0);
    // Passes 1 to 5 fail one allocation each. In pass 6 the failure point lies beyond the last
    // allocation, so the set-up completes and its sizes and release can be checked.
    for (u64 n = 1; n <= 6; n++) {
      smu->smu_table = {};
      smu->smu_dpm = {};
      // The failure point is an absolute allocation number, so n is added to the count so far:
      // with 40 made and n = 3, number 43 fails, the third of this set-up.
      slab_fail_at = slab_allocations + n;
      const int r = f(smu).init_smc_tables(smu);
      // Disarmed at once, so that no allocation outside the set-up is made to fail.
      slab_fail_at = 0;
      smu_table_context* t = &smu->smu_table;
      if (n <= 5) {
        EXPECT_EQ(r, -ENOMEM) << n;
        for (void* p : {t->clocks_table, t->metrics_table, t->watermarks_table, t->gpu_metrics_table,
                        smu->smu_dpm.dpm_context})
          EXPECT_EQ(p, nullptr) << n;
        // The size is cleared along with the pointer; a size left at 120 would describe a record
        // that does not exist.
        EXPECT_EQ(t->gpu_metrics_table_size, 0u) << n;
      } else {
        ASSERT_EQ(r, 0);
        EXPECT_EQ(t->tables[SMU_TABLE_DPMCLOCKS].size, 304u);
        EXPECT_EQ(t->tables[SMU_TABLE_SMU_METRICS].size, 116u);
        EXPECT_EQ(t->tables[SMU_TABLE_WATERMARKS].size, 124u);
        EXPECT_EQ(t->gpu_metrics_table_size, 120u);
        // Fini frees every copy, the GPU-metrics record and the DPM context too.
        ASSERT_EQ(f(smu).fini_smc_tables(smu), 0);
        for (void* p : {t->clocks_table, t->metrics_table, t->watermarks_table, t->gpu_metrics_table,
                        smu->smu_dpm.dpm_context})
          EXPECT_EQ(p, nullptr);
        EXPECT_EQ(t->gpu_metrics_table_size, 0u);
      }
    }
    // Stands in for tear_down, as the board was never brought up: the context filled by early init
    // is reset by hand.
    adev->smu = {};
  });
}

}  // namespace vezudo_duro_test
