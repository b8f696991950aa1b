// The Ver Ozud table on its board: ultimate frequencies, the CPU core
// clock edit and its commit by firmware version, the fast PPT limit, the
// work-group request, the CPU-clock sensor at several host core counts and
// both metrics layouts, against the MP1 trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "tests/swsmu/apu_fixture.h"

namespace ver_ozud_test {

using namespace orv;
using apu::Sent;

// The table is looked up through the smu on each call, so ppt_funcs must be set before a test uses
// this. The slots are plain function pointers, and a test that calls one relies on the Ver Ozud
// table filling it.
const smu_ppt_funcs& f(smu_context* smu) { return *smu->ppt_funcs; }

// The core count bounds the CPU core index and the CPU-clock sensor, if_version chooses the
// metrics layout (below 3 the older one, from 3 the newer), and smu_version decides whether a
// commit sends the CPU limits.
apu::ApuSpec spec(uint32_t cores = 8, uint32_t if_version = 0, uint32_t smu_version = 0) {
  apu::ApuSpec s;
  s.device = apu::kVerOzud;
  s.cpu_cores = cores;
  s.if_version = if_version;
  s.smu_version = smu_version;
  return s;
}

TEST(VerOzud, ultimate_frequencies_refuse_gfx_and_take_level_1_for_vclk) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // A failed ASSERT returns from this lambda at once, so the steps after it, tear_down among
    // them, do not run. EXPECT is used where the rest of the test can still go on.
    apu::ApuBoard::bring_up(adev);
    u32 min = 0, max = 0;
    EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_GFXCLK, &min, &max), -EINVAL);
    EXPECT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_SCLK, &min, &max), -EINVAL);
    // One value per clock is enough because minimum and maximum come out equal for these five: the
    // table's level for each is both ends of its range.
    struct Case {
      u32 clk, value;
    } cases[] = {{SMU_VCLK, 550}, {SMU_DCLK, 450}, {SMU_SOCCLK, 400}, {SMU_FCLK, 1600}, {SMU_MCLK, 1600}};
    for (const Case& k : cases) {
      // Cleared for each row so that an answer left by the previous clock cannot pass. FCLK and
      // MCLK both expect 1600, and an MCLK call that wrote nothing would otherwise look right.
      min = max = 0;
      ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, k.clk, &min, &max), 0) << k.clk;
      EXPECT_EQ(min, k.value) << k.clk;
      EXPECT_EQ(max, k.value) << k.clk;
    }
    // Without the clock's DPM the boot value answers (in MHz).
    smu->smu_feature.enabled &= ~(1ull << 19);
    // The boot value is held in units of 10 kHz and divided by 100 for the answer: 140000 gives
    // 1400. The same GFXCLK call was refused above while its DPM bit was still set.
    smu->smu_table.boot_values.gfxclk = 140000;
    ASSERT_EQ(f(smu).get_dpm_ultimate_freq(smu, SMU_GFXCLK, &min, &max), 0);
    EXPECT_EQ(min, 1400u);
    EXPECT_EQ(max, 1400u);
    // A firmware count past the table's arrays is bounded: the VCN count
    // of 9 still gives five levels.
    u8* t = static_cast<u8*>(smu->smu_table.clocks_table);
    t[296 + 5] = 9;
    // The mask has one bit per level. Five levels are bits 0 to 4, so bit 5 is the first refused
    // and bit 4 the last accepted, whatever larger count the table claims.
    EXPECT_EQ(f(smu).force_clk_levels(smu, SMU_VCLK, 1u << 5), -EINVAL);
    EXPECT_EQ(f(smu).force_clk_levels(smu, SMU_VCLK, 1u << 4), 0);
    // The SOC count (7, the whole array) is the first level refused.
    const size_t from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).force_clk_levels(smu, SMU_SOCCLK, 1u << 7), -EINVAL);
    // An empty list shows that the level was refused before any message went to the firmware, not
    // after a first limit had been sent.
    EXPECT_EQ(b.sent(from), Sent{});
    apu::ApuBoard::tear_down(adev);
  });
}

// A table of boards runs one board per test process (a machine's runtime
// lives once per process).
struct CoreCase {
  // first_refused is the smaller of the host's core count and the layout's core entries. With 8
  // cores and 4 entries it is 4, with 2 cores and 4 entries it is 2, and with 16 cores and 8
  // entries it is 8.
  u32 host_cores, if_version, first_refused;
};
class VerOzudCores : public ::testing::TestWithParam<CoreCase> {};

TEST_P(VerOzudCores, core_index_at_the_usable_core_count_is_refused) {
  const CoreCase k = GetParam();
  apu::ApuBoard b(spec(k.host_cores, k.if_version));
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    // The three inputs are the core index, which limit to edit (0 the minimum, 1 the maximum) and
    // the clock in MHz. 1500 lies inside the allowed 1400 to 3500, so only the core index can
    // decide the result.
    long in[3] = {long(k.first_refused), 0, 1500};
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 2, in, 3), -EINVAL) << k.host_cores;
    const std::string overflow = "zeduve: core index is overflow, should be less than " + std::to_string(k.first_refused);
    // The line is counted before the edit with -1 below, so the single match belongs to the first
    // refusal and its text carries the bound for this row.
    EXPECT_EQ(b.lines(overflow), 1u) << overflow;
    in[0] = long(k.first_refused) - 1;
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 2, in, 3), 0) << k.host_cores;
    // A negative index is below any core count, so a signed comparison with the upper bound alone
    // would let it through. It has to be refused as well.
    in[0] = -1;
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 2, in, 3), -EINVAL);
    apu::ApuBoard::tear_down(adev);
  });
}
INSTANTIATE_TEST_SUITE_P(rows, VerOzudCores,
                         ::testing::Values(CoreCase{8, 3, 4},    // the newer layout has 4 core entries
                                           CoreCase{2, 3, 2},    // a host with fewer cores
                                           CoreCase{16, 2, 8},   // the older layout has 8
                                           CoreCase{4, 2, 4}));

TEST(VerOzud, cpu_clock_edits_check_the_count_and_the_range) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    // Each refused row breaks one rule: the input count, the lower bound by 1 MHz, the upper bound
    // by 1 MHz, or a selector that is neither 0 nor 1. The last two rows show that 1400 and 3500
    // themselves are accepted, so the range includes both ends. A null line means that no log text
    // is checked.
    struct Edit {
      long core, which, mhz;
      u32 size;
      int result;
      const char* line;
    } edits[] = {
        {0, 0, 1500, 2, -EINVAL, "zeduve: Input parameter number not correct (should be 4 for processor)"},
        {0, 0, 1399, 3, -EINVAL,
         "zeduve: Fine grain setting minimum cclk (1399) MHz is less than the minimum allowed (1400) MHz"},
        {0, 1, 3501, 3, -EINVAL,
         "zeduve: Fine grain setting maximum cclk (3501) MHz is greater than the maximum allowed (3500) MHz"},
        {0, 2, 2000, 3, -EINVAL, nullptr},
        {1, 0, 1400, 3, 0, nullptr},
        {1, 1, 3500, 3, 0, nullptr},
    };
    for (const Edit& e : edits) {
      // The log keeps the lines of earlier edits, so the count is taken before the call and must
      // grow by exactly one.
      const size_t lines = e.line ? b.lines(e.line) : 0;
      // The array has three elements in every row and the count is passed separately. The first
      // row is therefore refused for its count of 2 alone, since its values would be valid.
      long in[3] = {e.core, e.which, e.mhz};
      EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 2, in, e.size), e.result) << e.mhz;
      if (e.line) EXPECT_EQ(b.lines(e.line), lines + 1) << e.line;
    }
    auto* c = smu_apu_ctx(smu);
    // Only the last two rows were accepted, both for core 1. The context holds one selected core
    // with one pair of limits, not a pair per core, so the minimum from one edit and the maximum
    // from the next end up side by side.
    EXPECT_EQ(c->cpu_core_id_select, 1u);
    EXPECT_EQ(c->cpu_actual_soft_min_freq, 1400u);
    EXPECT_EQ(c->cpu_actual_soft_max_freq, 3500u);
    apu::ApuBoard::tear_down(adev);
  });
}

struct VersionCase {
  u32 smu_version;
  bool cpu_limits;
};
class VerOzudVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VerOzudVersions, commit_sends_cpu_limits_only_from_the_firmware_that_takes_them) {
  {
    const VersionCase k = GetParam();
    apu::ApuBoard b(spec(8, 0, k.smu_version));
    b.run([&](zeduve_device* adev, smu_context* smu) {
      apu::ApuBoard::bring_up(adev);
      smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
      long in[3] = {};
      ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 4, in, 0), 0);   // restore: GFX 200..1600, CPU 1400..3500
      // Core 2, maximum, 3000 MHz. The minimum is not edited and stays at the 1400 that the
      // restore just put back, which is why the commit below is expected to send 1400 with 3000.
      in[0] = 2, in[1] = 1, in[2] = 3000;
      ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 2, in, 3), 0);
      const char* warning = "zeduve: CPUSoftMax/CPUSoftMin are not supported, please update SBIOS!";
      // The trace keeps growing for the life of the board. Its size is noted just before the call,
      // and sent(from) then lists only what that call added, leaving out the messages of bring-up
      // and of the restore.
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0) << std::hex << k.smu_version;
      // The GFX pair is sent first and on every firmware version. Only the CPU pair after it
      // depends on the version.
      Sent want = {{"SetHardMinGfxClk", 200}, {"SetSoftMaxGfxClk", 1600}};
      if (k.cpu_limits) {
        // The shift binds tighter than the or, so the argument is the core index from bit 20 up
        // with the clock in MHz below it: 1400 | 2 << 20 is 2098552. A clock of at most 3500 never
        // reaches bit 20.
        want.push_back({"SetSoftMinCclk", 1400 | 2u << 20});
        want.push_back({"SetSoftMaxCclk", 3000 | 2u << 20});
      }
      EXPECT_EQ(b.sent(from), want) << std::hex << k.smu_version;
      // On firmware that does not take the CPU limits the commit still returns 0. The log line is
      // the only sign that they were left out.
      EXPECT_EQ(b.lines(warning), k.cpu_limits ? 0u : 1u);
      apu::ApuBoard::tear_down(adev);
    });
  }
}
// The first two rows lie directly on either side of the boundary: 0x43F1AFF is one below
// 0x43F1B00, the first version that gets the CPU limits.
INSTANTIATE_TEST_SUITE_P(rows, VerOzudVersions,
                         ::testing::Values(VersionCase{0x43F1AFF, false}, VersionCase{0x43F1B00, true},
                                           VersionCase{0x43F1B01, true}));

TEST(VerOzud, fast_ppt_limit_above_its_maximum_is_refused) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // Late init read both limits: 15 W slow (maximum 29), 30 W fast.
    EXPECT_EQ(smu->current_power_limit, 15u);
    EXPECT_EQ(smu->max_power_limit, 29u);
    u32 limit = 0;
    // The fast limit has not been changed yet, so all three levels read the same 30. After the
    // change to 25 further down, only level 0 is read again.
    for (u32 level : {0u, 1u, 2u}) {
      ASSERT_EQ(f(smu).get_ppt_limit(smu, &limit, 1, level), 0);
      EXPECT_EQ(limit, 30u);
    }
    size_t from = b.mp1.trace().size();
    // The limit's type sits from bit 24 up and the watts below it: type 1 is the fast limit, and a
    // plain number such as 20 is type 0, the slow one. 31 is one watt over the fast maximum, so
    // nothing may be sent.
    EXPECT_EQ(f(smu).set_power_limit(smu, 1u << 24 | 31), -EINVAL);
    EXPECT_EQ(b.lines("zeduve: New power limit (31) is over the max allowed 30"), 1u);
    EXPECT_EQ(b.sent(from), Sent{});
    ASSERT_EQ(f(smu).set_power_limit(smu, 1u << 24 | 25), 0);
    ASSERT_EQ(f(smu).set_power_limit(smu, 20), 0);
    // Limits are given in watts and sent in milliwatts: 25 becomes 25000 and 20 becomes 20000.
    EXPECT_EQ(b.sent(from), (Sent{{"SetFastPPTLimit", 25000}, {"SetSlowPPTLimit", 20000}}));
    ASSERT_EQ(f(smu).get_ppt_limit(smu, &limit, 1, 0), 0);
    EXPECT_EQ(limit, 25u);
    // This field follows the slow limit alone. It is 20 here although the fast limit was set to
    // 25.
    EXPECT_EQ(smu->current_power_limit, 20u);
    // Type 2 names neither limit and is refused for that reason, since 5 W is well below both
    // maximums.
    EXPECT_EQ(f(smu).set_power_limit(smu, 2u << 24 | 5), -EINVAL);
    // Without the PPT feature nothing is set.
    smu->smu_feature.enabled &= ~(1ull << 3);
    // The same request for 20 W succeeded above, so the cleared feature bit alone accounts for
    // this error.
    EXPECT_EQ(f(smu).set_power_limit(smu, 20), -EOPNOTSUPP);
    EXPECT_EQ(b.lines("zeduve: Setting new power limit is not supported!"), 1u);
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(VerOzud, work_group_request_follows_the_active_compute_units) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    zeduve_gfx_config& g = adev->gfx.config;
    // One engine with two arrays of eight compute units makes 16 units in all. The first row below
    // has all 16 active and therefore expects no request.
    g.max_shader_engines = 1, g.max_sh_per_se = 2, g.max_cu_per_sh = 8;
    const u32 ao = soc15_reg(adev, GC_HWIP, 0, 1, GC_RLC_PG_ALWAYS_ON_WGP_MASK);
    // A work-group processor (WGP) is two compute units, and the mask counts always-on WGPs for
    // one array. Mask 0x3 is 2 per array, or 4 over two arrays. 12 active units are 6 WGPs, so 6
    // is requested; 6 units are 3, fewer than the 4 always on, so nothing is; 8 units are exactly
    // 4, and 4 is requested.
    struct Case {
      u32 active, always_on_mask;
      Sent sent;
    } cases[] = {
        {16, 0x0, {{"EnableGfxOff", 0}}},                              // all active: no request
        {12, 0x3, {{"EnableGfxOff", 0}, {"RequestActiveWgp", 6}}},      // 2 x 2 always on, 6 active WGPs
        {6, 0x3, {{"EnableGfxOff", 0}}},                               // 4 always on > 3 active
        {8, 0x3, {{"EnableGfxOff", 0}, {"RequestActiveWgp", 4}}},       // equal: requested
    };
    adev->pg_flags |= 0x1;
    for (const Case& k : cases) {
      adev->gfx.cu_info.number = k.active;
      // The register offset from soc15_reg counts 32-bit words while poke takes bytes, hence the
      // factor of 4. post_init reads the mask and the active count anew on each call, so one board
      // serves all the rows.
      b.board.gpu->regs().poke(4 * ao, k.always_on_mask);
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(f(smu).post_init(smu), 0) << k.active;
      EXPECT_EQ(b.sent(from), k.sent) << k.active;
    }
    apu::ApuBoard::tear_down(adev);
  });
}

struct SensorCase {
  // copied is the smaller of host cores and layout entries, times two bytes, then cut to the whole
  // 16-bit entries that fit the caller's buffer. With 16 cores and 8 entries that is 16 bytes; a
  // buffer of 6 gives 6, and a buffer of 5 gives 4 because half an entry is not copied.
  u32 host_cores, if_version, caller_bytes, copied;
};
class VerOzudSensor : public ::testing::TestWithParam<SensorCase> {};

TEST_P(VerOzudSensor, cpu_clock_sensor_copies_no_more_than_the_layout_the_host_and_the_caller_allow) {
  {
    const SensorCase k = GetParam();
    apu::ApuBoard b(spec(k.host_cores, k.if_version));
    b.run([&](zeduve_device* adev, smu_context* smu) {
      apu::ApuBoard::bring_up(adev);
      // The stored core count is the host's own, even where the layout has fewer entries. The cap
      // to 4 or 8 entries is thus applied when the sensor is read.
      EXPECT_EQ(smu_apu_ctx(smu)->cpu_core_num, k.host_cores);
      // The caller's buffer sits at the end of an allocation, so a copy
      // past it is an overrun the sanitizer reports.
      u8* buf = static_cast<u8*>(kmalloc(k.caller_bytes, GFP_KERNEL));
      ASSERT_NE(buf, nullptr);
      // size goes in as the room in the buffer and comes back as the number of bytes copied.
      u32 size = k.caller_bytes;
      ASSERT_EQ(f(smu).read_sensor(smu, 1, buf, &size), 0);
      EXPECT_EQ(size, k.copied) << k.host_cores << " " << k.if_version;
      // Entries are 16-bit, low byte first, and core n reads 3000 + n. At i = 6 the pair is the
      // fourth entry, 3003.
      for (u32 i = 0; i + 1 < size; i += 2) EXPECT_EQ(buf[i] | buf[i + 1] << 8, 3000 + i / 2);
      kfree(buf);
      // The same through the power interface, with room for every entry.
      const u32 full = std::min(k.host_cores, k.if_version < 3 ? 8u : 4u) * 2;
      u32 out[16] = {};
      // The call above overwrote size with the bytes it copied, so it is set again to the full 64.
      // Only the core count and the layout limit this read: the row with the 5-byte buffer got 4
      // bytes above and gets 16 here.
      size = sizeof(out);
      ASSERT_EQ(adev->pp_funcs->read_sensor(adev->pp_handle, 1, out, &size), 0);
      EXPECT_EQ(size, full);
      apu::ApuBoard::tear_down(adev);
    });
  }
}
INSTANTIATE_TEST_SUITE_P(rows, VerOzudSensor,
                         ::testing::Values(SensorCase{4, 3, 64, 8}, SensorCase{8, 3, 64, 8},
                                           SensorCase{16, 3, 64, 8},   // newer layout: 4 entries
                                           SensorCase{4, 2, 64, 8}, SensorCase{8, 2, 64, 16},
                                           SensorCase{16, 2, 64, 16},  // older layout: 8 entries
                                           SensorCase{16, 2, 6, 6},
                                           SensorCase{16, 2, 5, 4}));  // never past the caller's buffer

class VerOzudLayouts : public ::testing::TestWithParam<u32> {};

TEST_P(VerOzudLayouts, both_metrics_layouts_by_interface_version) {
  {
    const u32 if_version = GetParam();
    apu::ApuBoard b(spec(8, if_version));
    b.run([&](zeduve_device* adev, smu_context* smu) {
      apu::ApuBoard::bring_up(adev);
      EXPECT_EQ(smu->smu_table.tables[SMU_TABLE_SMU_METRICS].size, if_version < 3 ? 100u : 168u);
      // Both layouts must give the same sensor values although their raw fields differ. The power
      // row works in whole numbers: 9 * 256 is 2304, and 2304 / 1000 is 2. Dividing before the
      // multiplication would give 0.
      struct Case {
        u32 sensor, value;
      } cases[] = {{ZEDUVE_PP_SENSOR_GFX_SCLK, 150000},
                   {ZEDUVE_PP_SENSOR_GFX_MCLK, 133300},
                   {ZEDUVE_PP_SENSOR_GPU_LOAD, 37},
                   {ZEDUVE_PP_SENSOR_GPU_TEMP, 48000},
                   {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 51000},
                   {ZEDUVE_PP_SENSOR_GPU_POWER, 9 * 256 / 1000}};
      for (const Case& k : cases) {
        u32 v = 0, size = 4;
        ASSERT_EQ(f(smu).read_sensor(smu, k.sensor, &v, &size), 0) << k.sensor;
        EXPECT_EQ(v, k.value) << if_version << " " << k.sensor;
      }
      // The values are written into the firmware's table after the sensor reads above, so they can
      // only appear in the record if get_gpu_metrics fetches a new copy. The core power and
      // throttler fields sit at different offsets in the two layouts.
      const u32 met = b.mp1.metrics_table_id();
      if (if_version >= 3) {
        b.mp1.set_table16(met, 80 + 52, 77);   // average core power 0
        b.mp1.set_table16(met, 78, 1u << 10);  // throttler
      } else {
        b.mp1.set_table16(met, 52, 77);
        b.mp1.set_table16(met, 98, 1u << 10);
      }
      void* table = nullptr;
      // On success the call returns the size of the record in bytes, not 0, and points table at
      // it. The test reads it in place and does not free it.
      ASSERT_EQ(f(smu).get_gpu_metrics(smu, &table), 128);
      const auto* g = static_cast<const gpu_metrics_v2_2*>(table);
      EXPECT_EQ(g->temperature_gfx, 4800);
      EXPECT_EQ(g->current_coreclk[3], 3003);
      // Entry 4 keeps the 0xFFFF fill in both layouts, even the older one, which has eight core
      // entries.
      EXPECT_EQ(g->current_coreclk[4], 0xFFFF);
      EXPECT_EQ(g->average_core_power[0], 77);
      // The firmware's throttler bit 10 is translated to bit 20 of the independent status, not
      // copied through.
      EXPECT_EQ(g->indep_throttle_status, 1ull << 20);
      // The record passes the layout's raw activity on: 3700 in the older layout, in hundredths of
      // a percent, and 37 in the newer. The load sensor above gives 37 for both, so the scaling
      // belongs to the sensor path only.
      EXPECT_EQ(g->average_gfx_activity, if_version < 3 ? 3700 : 37);
      // The older layout has no current clocks: the record keeps its fill.
      EXPECT_EQ(g->current_gfxclk, if_version < 3 ? 0xFFFF : 1500);
      EXPECT_EQ(g->average_gfxclk_frequency, if_version < 3 ? 1500 : 1400);
      apu::ApuBoard::tear_down(adev);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(rows, VerOzudLayouts, ::testing::Values(2u, 3u));

// Disabling the features notifies the RLC from firmware 0x43F1700 on.
TEST(VerOzud, feature_disable_notifies_the_rlc_from_its_firmware_version) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // 0x43F16FF is one below the first version that gets the notification. In the second row the
    // features are already disabled by the first, and the message is still expected.
    const struct {
      u32 version;
      Sent sent;
    } rows[] = {{0x43F16FF, {}}, {0x43F1700, {{"RlcPowerNotify", 0}}}};
    for (const auto& r : rows) {
      // Overwriting the driver's stored version lets one board play both firmwares. The model's
      // own version is put back below, before the features are enabled again.
      smu->smc_fw_version = r.version;
      const size_t from = b.mp1.trace().size();
      ASSERT_EQ(f(smu).system_features_control(smu, false), 0);
      EXPECT_EQ(b.sent(from), r.sent) << std::hex << r.version;
      EXPECT_EQ(smu->smu_feature.enabled, 0u);
    }
    smu->smc_fw_version = b.mp1.smu_version;
    ASSERT_EQ(f(smu).system_features_control(smu, true), 0);
    apu::ApuBoard::tear_down(adev);
  });
}

// Performance levels: the four clocks pinned, ranged or forced by level,
// then the GFX hard minimum and soft maximum; the board's clock table gives
// SOCCLK 400, VCLK 550, DCLK 450, FCLK 1600 (p-state 0) and 800 (the last),
// GFX 200..1600.
TEST(VerOzud, performance_levels_send_the_clock_limits_of_their_level) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // The order matters, since the whole list is compared. SetHardMinVcn and SetSoftMaxVcn serve
    // both video clocks: VCLK goes in the upper 16 bits and DCLK in the lower, so each message
    // appears twice.
    const Sent pinned = {{"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 400},
                         {"SetHardMinVcn", 550u << 16},    {"SetSoftMaxVcn", 550u << 16},
                         {"SetHardMinVcn", 450},           {"SetSoftMaxVcn", 450},
                         {"SetHardMinFclkByFreq", 1600},   {"SetSoftMaxFclkByFreq", 1600}};
    // The list is taken by value, so the rows that share pinned each extend their own copy.
    auto with_gfx = [](Sent s, u32 lo, u32 hi) {
      s.push_back({"SetHardMinGfxClk", lo});
      s.push_back({"SetSoftMaxGfxClk", hi});
      return s;
    };
    // High, low and peak send the same pinned list and differ only in the GFX clock. Auto and
    // standard reach the same frequencies in another order, and standard sends the maximum before
    // the minimum for FCLK and SOCCLK. Manual and profile exit send nothing at all.
    const struct {
      u32 level;
      Sent want;
    } rows[] = {
        {ZEDUVE_DPM_FORCED_LEVEL_HIGH, with_gfx(pinned, 1600, 1600)},
        {ZEDUVE_DPM_FORCED_LEVEL_LOW, with_gfx(pinned, 200, 200)},
        {ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK, with_gfx(pinned, 1300, 1300)},
        {ZEDUVE_DPM_FORCED_LEVEL_AUTO,
         with_gfx({{"SetHardMinFclkByFreq", 1600}, {"SetSoftMaxFclkByFreq", 1600},
                   {"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 400},
                   {"SetHardMinVcn", 550u << 16}, {"SetSoftMaxVcn", 550u << 16},
                   {"SetHardMinVcn", 450}, {"SetSoftMaxVcn", 450}},
                  200, 1600)},
        // Forced levels: FCLK mask 0x1, SOCCLK, VCLK and DCLK 0x2.
        {ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD,
         with_gfx({{"SetSoftMaxFclkByFreq", 1600}, {"SetHardMinFclkByFreq", 1600},
                   {"SetSoftMaxSocclkByFreq", 400}, {"SetHardMinSocclkByFreq", 400},
                   {"SetHardMinVcn", 550u << 16}, {"SetSoftMaxVcn", 550u << 16},
                   {"SetHardMinVcn", 450}, {"SetSoftMaxVcn", 450}},
                  1100, 1100)},
        {ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK, with_gfx({}, 200, 200)},
        // The last fabric p-state.
        {ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK,
         with_gfx({{"SetSoftMaxFclkByFreq", 800}, {"SetHardMinFclkByFreq", 800}}, 200, 1600)},
        {ZEDUVE_DPM_FORCED_LEVEL_MANUAL, {}},
        {ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT, {}},
    };
    auto* c = static_cast<smu_apu_dpm_context*>(smu->smu_dpm.dpm_context);
    for (const auto& r : rows) {
      // 7 is no valid CPU clock, so the defaults found after the call must have been written by
      // it. This holds for the manual and profile-exit rows too, which send no message.
      c->cpu_actual_soft_min_freq = c->cpu_actual_soft_max_freq = 7;
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(f(smu).set_performance_level(smu, r.level), 0) << r.level;
      EXPECT_EQ(b.sent(from), r.want) << r.level;
      // Every level puts the CPU limits back to their defaults.
      EXPECT_EQ(c->cpu_actual_soft_min_freq, 1400u) << r.level;
      EXPECT_EQ(c->cpu_actual_soft_max_freq, 3500u) << r.level;
    }
    // A refused step ends the level with its error, before the GFX limits.
    b.mp1.fault_message(SMU_MSG_SetHardMinVcn, {sim::Mp1Model::Fault::Respond, 0xFF});
    size_t from = b.mp1.trace().size();
    EXPECT_NE(f(smu).set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_HIGH), 0);
    // The refused message is itself in the trace, as the third and last entry. The SOCCLK limits
    // sent before it are not taken back.
    EXPECT_EQ(b.sent(from), (Sent{{"SetHardMinSocclkByFreq", 400}, {"SetSoftMaxSocclkByFreq", 400},
                                  {"SetHardMinVcn", 550u << 16}}));
    b.mp1.clear_faults();
    // The soft range by clock: the minimum message first; a clock without
    // its DPM sends nothing and succeeds; an unknown clock is refused.
    const struct {
      u32 clk;
      Sent want;
    } ranges[] = {
        {SMU_GFXCLK, {{"SetHardMinGfxClk", 300}, {"SetSoftMaxGfxClk", 900}}},
        {SMU_SCLK, {{"SetHardMinGfxClk", 300}, {"SetSoftMaxGfxClk", 900}}},
        {SMU_VCLK, {{"SetHardMinVcn", 300u << 16}, {"SetSoftMaxVcn", 900u << 16}}},
        {SMU_DCLK, {{"SetHardMinVcn", 300}, {"SetSoftMaxVcn", 900}}},
        {SMU_SOCCLK, {{"SetHardMinSocclkByFreq", 300}, {"SetSoftMaxSocclkByFreq", 900}}},
        {SMU_FCLK, {{"SetHardMinFclkByFreq", 300}, {"SetSoftMaxFclkByFreq", 900}}},
    };
    for (const auto& r : ranges) {
      from = b.mp1.trace().size();
      EXPECT_EQ(f(smu).set_soft_freq_limited_range(smu, r.clk, 300, 900), 0) << r.clk;
      EXPECT_EQ(b.sent(from), r.want) << r.clk;
    }
    from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).set_soft_freq_limited_range(smu, SMU_DCEFCLK, 300, 900), -EINVAL);
    // The bit position is looked up through the driver's own mapping. A negative answer means
    // there is no mapping, and shifting by it would be undefined, so it is checked before use.
    const int soc_bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, SMU_FEATURE_DPM_SOCCLK_BIT);
    ASSERT_GE(soc_bit, 0);
    smu->smu_feature.enabled &= ~(1ull << soc_bit);
    ASSERT_FALSE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT));
    EXPECT_EQ(f(smu).set_soft_freq_limited_range(smu, SMU_SOCCLK, 300, 900), 0);
    // The trace was marked before the DCEFCLK call, so this covers both calls: the unknown clock
    // and the clock without its DPM each sent nothing.
    EXPECT_EQ(b.sent(from), Sent{});
    apu::ApuBoard::tear_down(adev);
  });
}

// Printing levels writes no text and answers the buffer's page offset; a
// failed metrics or fabric-clock read is returned.
TEST(VerOzud, printing_levels_answers_the_page_offset_or_the_failed_read) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    // The page alignment makes the expected answer exact: page + 0x210 lies 0x210 bytes into its
    // page only if the array starts on a page boundary.
    alignas(4096) static char page[4096];
    std::memset(page, 'x', sizeof(page));
    for (u32 clk : {u32(SMU_VCLK), u32(SMU_DCLK), u32(SMU_SOCCLK), u32(SMU_FCLK), u32(SMU_MCLK), u32(SMU_GFXCLK)})
      EXPECT_EQ(f(smu).print_clk_levels(smu, clk, page + 0x210), 0x210) << clk;
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_SOCCLK, nullptr), 0);
    EXPECT_TRUE(std::all_of(page, page + sizeof(page), [](char c) { return c == 'x'; }));
    // Only FCLK asks the firmware for its current value.
    b.mp1.fault_message(SMU_MSG_GetFclkFrequency, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_LT(f(smu).print_clk_levels(smu, SMU_FCLK, page + 0x210), 0);
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_MCLK, page + 0x210), 0x210);
    b.mp1.clear_faults();
    // A stale metrics copy is read again; a refused read is returned.
    smu->smu_table.metrics_time = 0;
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, 0xFF});
    // With the time stamp at 0 the cached metrics count as stale, so VCLK must ask for the table
    // and meets the fault. A fresh copy could have answered without any message.
    EXPECT_LT(f(smu).print_clk_levels(smu, SMU_VCLK, page + 0x210), 0);
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

// The display-facing slots: the watermark ranges fill their rows (no type
// byte) and go to the firmware once; the DPM clock record pairs each SOC
// clock with its voltage and each fabric p-state's clocks with its voltage;
// mode-2 reset sends GfxDeviceDriverReset with 2 and answers its result.
TEST(VerOzud, watermarks_clock_record_and_mode2_reset) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    EXPECT_EQ(f(smu).set_watermarks_table(smu, nullptr), -EINVAL);
    pp_smu_wm_range_sets rs{};
    rs.num_reader_wm_sets = 2;
    rs.reader_wm_sets[1] = {100, 200, 300, 400, 3, 7};
    rs.num_writer_wm_sets = 1;
    rs.writer_wm_sets[0] = {10, 20, 30, 40, 2, 7};
    u8* wm = static_cast<u8*>(smu->smu_table.watermarks_table);
    ASSERT_NE(wm, nullptr);
    // The fill makes untouched bytes visible. Both sets carry a type of 7, and the bytes at 59 and
    // 9 must still read 0xEE, which shows that the type is not written.
    memset(wm, 0xEE, 124);
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_watermarks_table(smu, &rs), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"TransferTableDram2Smu", 1}}));
    // Rows are 10 bytes: four 16-bit clocks, the setting and the type. Four writer rows take bytes
    // 0 to 39, so reader set 1 starts at 40 + 10 = 50, with its setting at 58 and its type at 59.
    EXPECT_EQ(wm[50] | wm[51] << 8, 300);   // reader set 1: drain clocks first
    EXPECT_EQ(wm[54] | wm[55] << 8, 100);
    EXPECT_EQ(wm[58], 3);
    EXPECT_EQ(wm[59], 0xEE);
    EXPECT_EQ(wm[0] | wm[1] << 8, 10);      // writer set 0: fill clocks first
    EXPECT_EQ(wm[6] | wm[7] << 8, 40);
    EXPECT_EQ(wm[9], 0xEE);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).set_watermarks_table(smu, &rs), 0);
    EXPECT_EQ(b.sent(from), Sent{}) << "loaded once";
    // There are four writer rows, and a fifth would run into the reader rows, so the count is
    // refused.
    rs.num_writer_wm_sets = 5;
    EXPECT_EQ(f(smu).set_watermarks_table(smu, &rs), -EINVAL);

    u8* c = static_cast<u8*>(smu->smu_table.clocks_table);
    ASSERT_NE(c, nullptr);
    // Stores a 32-bit value low byte first at a byte offset, which lets the test fill the clock
    // table without its struct.
    auto put32 = [&](u32 off, u32 v) {
      for (u32 k = 0; k < 4; k++) c[off + k] = u8(v >> (8 * k));
    };
    // SOC clocks and their voltages are two separate arrays of seven, at 84 and 208, matched by
    // index. The comma keeps both writes inside the loop.
    for (u32 i = 0; i < 7; i++) put32(84 + 4 * i, 300 + i), put32(208 + 4 * i, 700 + i);
    // Fabric p-states are 12-byte rows from 240: fabric clock, memory clock, voltage. Row 2 starts
    // at 264. Each row gets different numbers, so a wrong index or stride shows up below.
    for (u32 i = 0; i < 4; i++) put32(240 + 12 * i, 1600 - i), put32(244 + 12 * i, 800 - i), put32(248 + 12 * i, 900 + i);
    smu_apu_dpm_clocks d{};
    ASSERT_EQ(f(smu).get_dpm_clock_table(smu, &d), 0);
    for (u32 i = 0; i < 7; i++) {
      EXPECT_EQ(d.soc_clocks[i].freq, 300 + i) << i;
      EXPECT_EQ(d.soc_clocks[i].vol, 700 + i) << i;
    }
    for (u32 i = 0; i < 4; i++) {
      EXPECT_EQ(d.fclocks[i].freq, 1600 - i) << i;
      EXPECT_EQ(d.fclocks[i].vol, 900 + i) << i;
      EXPECT_EQ(d.mem_clocks[i].freq, 800 - i) << i;
      // The memory clock carries the same voltage as the fabric clock of its row, since a p-state
      // has only one.
      EXPECT_EQ(d.mem_clocks[i].vol, 900 + i) << i;
    }
    EXPECT_EQ(f(smu).get_dpm_clock_table(smu, nullptr), -EINVAL);

    from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).mode2_reset(smu), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"GfxDeviceDriverReset", 2}}));
    // The refusal does not reach the caller. A result of 0 here tells that the message was sent,
    // not that the firmware accepted it.
    b.mp1.fault_message(SMU_MSG_GfxDeviceDriverReset, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_EQ(f(smu).mode2_reset(smu), 0) << "the answer is not waited for";
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

}  // namespace ver_ozud_test
