// The Ver Ozud chip table: an SMU 11 APU with Vazezi's pattern (DPM clock
// table from the firmware, fine-grain GFX limits, workload profiles,
// watermarks, metrics behind the sensors), CPU core clock limits, slow and
// fast package power limits, the work-group power request at init, and two
// metrics layouts chosen by the firmware's interface version.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// --- Maps ------------------------------------------------------------------------------------

struct MsgRow {
  // One pair for the message map: generic is the driver-wide message number used as the array
  // index, id is the number this chip's firmware expects for it.
  u32 generic, id;
};
#define M(name, id) {SMU_MSG_##name, id}
// Maps copies these rows by position, so their order here is free, but each generic number should
// appear once because a later row would overwrite an earlier one.
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1), M(GetSmuVersion, 2), M(GetDriverIfVersion, 3), M(EnableGfxOff, 4), M(PowerDownIspByTile, 6),
    M(PowerUpIspByTile, 7), M(PowerDownVcn, 8), M(PowerUpVcn, 9), M(RlcPowerNotify, 10), M(SetHardMinVcn, 11),
    M(SetSoftMinGfxclk, 12), M(ActiveProcessNotify, 13), M(SetHardMinIspiclkByFreq, 14),
    M(SetHardMinIspxclkByFreq, 15), M(SetDriverDramAddrHigh, 16), M(SetDriverDramAddrLow, 17),
    M(TransferTableSmu2Dram, 18), M(TransferTableDram2Smu, 19), M(GfxDeviceDriverReset, 20),
    M(GetEnabledSmuFeatures, 21), M(SetHardMinSocclkByFreq, 23), M(SetSoftMinFclk, 24), M(SetSoftMinVcn, 25),
    M(EnablePostCode, 26), M(GetGfxclkFrequency, 27), M(GetFclkFrequency, 28), M(AllowGfxOff, 29),
    M(DisallowGfxOff, 30), M(SetSoftMaxGfxClk, 31), M(SetHardMinGfxClk, 32), M(SetSoftMaxSocclkByFreq, 33),
    M(SetSoftMaxFclkByFreq, 34), M(SetSoftMaxVcn, 35), M(SetPowerLimitPercentage, 37), M(PowerDownJpeg, 38),
    M(PowerUpJpeg, 39), M(SetHardMinFclkByFreq, 40), M(SetSoftMinSocclkByFreq, 41), M(PowerUpCvip, 42),
    M(PowerDownCvip, 43), M(GetPptLimit, 44), M(GetThermalLimit, 45), M(GetCurrentTemperature, 46),
    M(GetCurrentPower, 47), M(GetCurrentVoltage, 48), M(GetCurrentCurrent, 49), M(GetAverageCpuActivity, 50),
    M(GetAverageGfxActivity, 51), M(GetAveragePower, 52), M(GetAverageTemperature, 53),
    M(SetAveragePowerTimeConstant, 54), M(SetAverageActivityTimeConstant, 55),
    M(SetAverageTemperatureTimeConstant, 56), M(SetMitigationEndHysteresis, 57), M(GetCurrentFreq, 58),
    M(SetReducedPptLimit, 59), M(SetReducedThermalLimit, 60), M(DramLogSetDramAddr, 61), M(StartDramLogging, 62),
    M(StopDramLogging, 63), M(SetSoftMinCclk, 64), M(SetSoftMaxCclk, 65), M(RequestActiveWgp, 71),
    M(SetFastPPTLimit, 73), M(SetSlowPPTLimit, 74), M(GetFastPPTLimit, 75), M(GetSlowPPTLimit, 76),
};
#undef M

// Four translation arrays, each indexed by a generic number and holding the firmware's own.
// Entries the constructor does not set keep their default initialisation. The object is built at
// compile time, so a row whose generic number lies outside its array fails the build instead of
// corrupting memory.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  smu_index_mapping workload[WORKLOAD_PROFILE_COUNT] = {};
  constexpr Maps() {
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, false);
    const u32 features[][2] = {{1, 19},  {3, 14},  {7, 9},   {12, 20}, {13, 21}, {14, 22}, {15, 3},  {16, 4},
                               {17, 5},  {31, 13}, {32, 28}, {33, 30}, {34, 31}, {55, 56}, {60, 0},  {61, 1},
                               {62, 11}, {63, 16}, {64, 17}, {65, 18}, {66, 23}, {67, 26}, {68, 32}};
    // Each pair is {generic feature, firmware bit}; {62, 11}, for instance, lets code ask for
    // feature 62 and have firmware bit 11 tested.
    for (const auto& f : features) feature[f[0]] = index_map(f[1]);
    // This run of features is contiguous on both sides, so a fixed shift covers it: generic 69
    // becomes bit 34 and generic 89 becomes bit 54.
    for (u32 g = 69; g <= 89; g++) feature[g] = index_map(g - 69 + 34);
    table[SMU_TABLE_WATERMARKS] = index_map(1);
    table[SMU_TABLE_CUSTOM_DPM] = index_map(2);
    table[SMU_TABLE_DPMCLOCKS] = index_map(4);
    table[SMU_TABLE_SMU_METRICS] = index_map(7);
    const u32 workloads[][2] = {{1, 0}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};
    for (const auto& w : workloads) workload[w[0]] = index_map(w[1]);
  }
};
constexpr Maps kMaps;

// Handed to smu_cmn_get_indep_throttler_status by get_gpu_metrics. The initialiser gives the first
// 11 entries; the other 21 are zero.
constexpr u8 kThrottlerMap[32] = {4, 5, 6, 7, 33, 32, 37, 19, 17, 16, 20};

// These are generic feature numbers, which still go through Maps::feature, and not firmware bits:
// 62 maps to 11, 31 to 13 and 15 to 3.
constexpr u32 kFeatureVcnDpm = 62, kFeatureFclkDpm = 31, kFeaturePpt = 15;
// All in MHz. The CPU pair becomes the default range that core clock edits are checked against;
// the graphics pair gives the fixed clocks of the standard and peak profiles.
constexpr u32 kCpuSoftMin = 1400, kCpuSoftMax = 3500, kUmdGfxStandard = 1100, kUmdGfxPeak = 1300;
// In watts, while the firmware messages carry milliwatts; the power limit functions convert by
// 1000.
constexpr u32 kMaxSlowPpt = 29, kMaxFastPpt = 30;
// The bounds differ in kind: the "From" versions are compared inclusively, but the power limit
// messages need firmware strictly newer than kPowerLimitsAfterVersion.
constexpr u32 kCpuLimitsFromVersion = 0x43F1B00, kPowerLimitsAfterVersion = 0x43F1DFF,
              kRlcNotifyFromVersion = 0x43F1700;

// DPM clock table (32-bit MHz values).
constexpr u32 kSocClocks = 84, kVcnClocks = 168, kSocVoltage = 208, kDfPstates = 240, kMinGfx = 288, kMaxGfx = 292,
              kCounts = 296;
// Lengths of the arrays in the clock table, which the offsets above depend on: five 8-byte video
// entries from 168 end at 208, where the SoC voltages start, and four 12-byte pstates from 240 end
// at 288, where the minimum graphics clock sits.
constexpr u32 kMaxSocLevels = 7, kMaxVcnLevels = 5, kMaxDfPstates = 4;

// Metrics: the older layout and the current block of the newer one.
struct Layout {
  // Byte offsets of little-endian 16-bit fields. voltage and power are the first of several
  // adjacent values, reached with +2 and +4. The core_ offsets start arrays of `cores` entries: in
  // the older layout core_freq at 36 plus 8 entries of 2 bytes gives core_power at 52.
  u32 gfx_clk, soc_clk, vclk, dclk, mem_clk, gfx_activity, vcn_activity, voltage, power, socket_power, core_freq,
      core_power, core_temp, l3_freq, l3_temp, gfx_temp, soc_temp, throttler;
  u32 cores;            // entries of the per-core arrays
  bool activity_centi;  // activities in hundredths of a percent
};
// The initialisers are positional, so a field added to or moved in Layout must be moved in both of
// these tables as well.
constexpr Layout kLegacy = {0, 2, 4, 6, 8, 12, 14, 16, 28, 34, 36, 52, 68, 84, 88, 92, 94, 98, 8, true};
constexpr Layout kCurrent = {0, 2, 4, 6, 8, 12, 14, 24, 36, 42, 44, 52, 60, 68, 70, 72, 74, 78, 4, false};
// Distance in bytes from the current block to the averaged one in the newer layout. The same
// offsets apply inside both, so the first averaged core power is at 80 + 52 = 132.
constexpr u32 kAverageBlock = 80;

// Assembling values byte by byte makes the table readers independent of host byte order and of the
// field's alignment.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to u32 before the shift, because shifting a promoted signed int by 24
// could move a bit into the sign position.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
// Null once fini_smc_tables has run, so functions that can be reached without a table test this
// result before reading.
const u8* clocks(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.clocks_table); }
const u8* metrics(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.metrics_table); }
// Reads through the table pointer directly, so the caller must already know the clock table
// exists. The same holds for the three bounded counts built on it.
u8 count_at(smu_context* smu, u32 i) { return clocks(smu)[kCounts + i]; }

// The firmware's counts, bounded by the table's arrays.
u32 df_pstates(smu_context* smu) {
  // Each count byte belongs to one list: index 0 counts the fabric and memory pstates, 3 the SoC
  // clocks and 5 the video clocks.
  const u32 n = count_at(smu, 0);
  return n < kMaxDfPstates ? n : kMaxDfPstates;
}
u32 soc_levels(smu_context* smu) {
  const u32 n = count_at(smu, 3);
  return n < kMaxSocLevels ? n : kMaxSocLevels;
}
u32 vcn_levels(smu_context* smu) {
  const u32 n = count_at(smu, 5);
  return n < kMaxVcnLevels ? n : kMaxVcnLevels;
}

// Fetches just the driver interface version, which decides the metrics layout; the null argument
// declines the firmware version. On failure callers pass up or replace the error and must not use
// *v.
int if_version(smu_context* smu, u32* v) {
  const int r = smu_cmn_get_smc_version(smu, v, nullptr);
  if (r) printk(KERN_ERR "zeduve: Failed to get smu if version!\n");
  return r;
}

// The per-core entries the sensor and the core index may use: the layout's
// array, and no more than the host has.
u32 usable_cores(smu_context* smu, const Layout& l) {
  // Without a power context the result is 0, which makes every core index invalid. An eight-core
  // host gets 8 with the older layout but 4 with the newer one.
  const smu_apu_dpm_context* c = smu_apu_ctx(smu);
  const u32 host = c ? c->cpu_core_num : 0;
  return host < l.cores ? host : l.cores;
}

// --- Tables ------------------------------------------------------------------------------------

int init_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // The version has to be known before anything is allocated, because the size of the metrics
  // table depends on it.
  u32 ifv = 0;
  if (if_version(smu, &ifv)) return -ENOMEM;
  // This threshold must agree with the one in layout_of; otherwise offsets of one layout would be
  // applied to a buffer sized for the other.
  const u32 metrics_bytes = ifv < 3 ? VER_OZUD_METRICS_LEGACY_BYTES : VER_OZUD_METRICS_BYTES;
  // Describes a table for the firmware: its size, page alignment and placement in VRAM. The
  // address fields start empty.
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_WATERMARKS, VAZEZI_WATERMARKS_BYTES);
  set(SMU_TABLE_DPMCLOCKS, VER_OZUD_DPMCLOCKS_BYTES);
  set(SMU_TABLE_PMSTATUSLOG, 102400);
  set(SMU_TABLE_ACTIVITY_MONITOR_COEFF, 44);
  set(SMU_TABLE_SMU_METRICS, metrics_bytes);
  // The driver's own copy of the metrics, with the same byte count as the table registered above,
  // so a full transfer fits.
  t->metrics_table = kzalloc(metrics_bytes, GFP_KERNEL);
  t->metrics_time = 0;
  t->gpu_metrics_table = kzalloc(sizeof(gpu_metrics_v2_2), GFP_KERNEL);
  t->watermarks_table = kzalloc(VAZEZI_WATERMARKS_BYTES, GFP_KERNEL);
  t->clocks_table = kzalloc(VER_OZUD_DPMCLOCKS_BYTES, GFP_KERNEL);
  if (!t->metrics_table || !t->gpu_metrics_table || !t->watermarks_table || !t->clocks_table ||
      smu_apu_alloc_dpm_context(smu)) {
    (void)smu_v12_0_fini_smc_tables(smu);
    return -ENOMEM;
  }
  t->gpu_metrics_table_size = sizeof(gpu_metrics_v2_2);
  // Has to follow the allocation above, since smu_apu_ctx returns the context created there.
  // usable_cores later caps this count by the layout.
  smu_apu_ctx(smu)->cpu_core_num = boot_cpu_data.max_cores;
  const int r = smu_v11_0_init_smc_tables(smu);
  if (r) (void)smu_v12_0_fini_smc_tables(smu);
  return r;
}

// Releases the table specific to this chip, then leaves the rest to the shared SMU 11 teardown.
// Clearing the pointer makes a second call harmless, as kfree accepts null, and makes later level
// lookups return -EINVAL.
int fini_smc_tables(smu_context* smu) {
  kfree(smu->smu_table.clocks_table);
  smu->smu_table.clocks_table = nullptr;
  return smu_v11_0_fini_smc_tables(smu);
}

// --- Clocks ------------------------------------------------------------------------------------

bool clk_dpm_enabled(smu_context* smu, u32 clk) {
  return smu_cmn_apu_clk_dpm_enabled(smu, clk, kFeatureVcnDpm, kFeatureFclkDpm);
}

// Translates a level index into MHz from the firmware's clock table. A missing table, an unknown
// clock or an index at or past the bounded count gives -EINVAL and leaves *value alone.
int level_freq(smu_context* smu, u32 clk, u32 level, u32* value) {
  const u8* c = clocks(smu);
  if (!c) return -EINVAL;
  switch (clk) {
    case SMU_VCLK:
    case SMU_DCLK:
      // Video entries are 8-byte pairs, VCLK first and DCLK four bytes later, so DCLK level 2 is
      // read at 168 + 16 + 4 = 188.
      if (level >= vcn_levels(smu)) return -EINVAL;
      *value = le32(c + kVcnClocks + 8 * level + (clk == SMU_DCLK ? 4 : 0));
      return 0;
    case SMU_SOCCLK:
      if (level >= soc_levels(smu)) return -EINVAL;
      *value = le32(c + kSocClocks + 4 * level);
      return 0;
    case SMU_UCLK:
    case SMU_MCLK:
    case SMU_FCLK:
      // A pstate is 12 bytes: fabric clock, memory clock, voltage. For level 1 the fabric clock is
      // therefore at 252 and the memory clock at 256.
      if (level >= df_pstates(smu)) return -EINVAL;
      *value = le32(c + kDfPstates + 12 * level + (clk == SMU_FCLK ? 0 : 4));
      return 0;
    default: return -EINVAL;
  }
}

// Reports a clock's range in MHz, from the boot values when its DPM is off and from the level
// table otherwise. Either output pointer may be null to skip that bound.
int get_dpm_ultimate_freq(smu_context* smu, u32 clk, u32* min, u32* max) {
  if (!clk_dpm_enabled(smu, clk)) {
    const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
    u32 v = 0;
    switch (clk) {
      case SMU_UCLK:
      case SMU_MCLK: v = b.uclk; break;
      case SMU_FCLK: v = b.fclk; break;
      case SMU_GFXCLK:
      case SMU_SCLK: v = b.gfxclk; break;
      case SMU_SOCCLK: v = b.socclk; break;
      case SMU_VCLK: v = b.vclk; break;
      case SMU_DCLK: v = b.dclk; break;
      default: break;
    }
    // The division brings boot values to the MHz scale of the clock table, so 60000 becomes 600.
    // Both bounds are equal because a clock without DPM stays where boot left it; a clock not
    // listed above reports 0.
    if (min) *min = v / 100;
    if (max) *max = v / 100;
    return 0;
  }
  u32 level;
  switch (clk) {
    case SMU_VCLK:
    case SMU_DCLK:
    case SMU_SOCCLK: level = 1; break;
    case SMU_UCLK:
    case SMU_MCLK:
    case SMU_FCLK: level = 0; break;
    // With DPM on, the graphics clock ends here too: it has no level list, and its range is held
    // in the power context instead.
    default: return -EINVAL;
  }
  int r;
  if (max && (r = level_freq(smu, clk, level, max))) return r;
  if (min && (r = level_freq(smu, clk, level, min))) return r;
  return 0;
}

// Sends a minimum and a maximum in MHz for one clock. A clock whose DPM is off counts as success
// with nothing sent, so callers can walk a list of clocks without checking each.
int set_soft_freq_limited_range(smu_context* smu, u32 clk, u32 min, u32 max) {
  if (!clk_dpm_enabled(smu, clk)) return 0;
  u32 lo, hi, lo_arg = min, hi_arg = max;
  switch (clk) {
    case SMU_GFXCLK:
    case SMU_SCLK: lo = SMU_MSG_SetHardMinGfxClk, hi = SMU_MSG_SetSoftMaxGfxClk; break;
    case SMU_VCLK:
      lo = SMU_MSG_SetHardMinVcn, hi = SMU_MSG_SetSoftMaxVcn;
      // VCLK and DCLK share the same two messages, and the half of the argument tells them apart:
      // VCLK goes in the upper 16 bits, so 800 MHz is sent as 0x03200000, while DCLK is sent
      // unshifted.
      lo_arg = min << 16, hi_arg = max << 16;
      break;
    case SMU_DCLK: lo = SMU_MSG_SetHardMinVcn, hi = SMU_MSG_SetSoftMaxVcn; break;
    case SMU_SOCCLK: lo = SMU_MSG_SetHardMinSocclkByFreq, hi = SMU_MSG_SetSoftMaxSocclkByFreq; break;
    case SMU_FCLK: lo = SMU_MSG_SetHardMinFclkByFreq, hi = SMU_MSG_SetSoftMaxFclkByFreq; break;
    default: return -EINVAL;
  }
  int r = smu_cmn_send_smc_msg_with_param(smu, lo, lo_arg, nullptr);
  // Skipped when the minimum was refused. If this second message fails, the new minimum has
  // already been accepted and is not rolled back.
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, hi, hi_arg, nullptr);
  return r;
}

// The zero test is needed because the count-zeros builtins are undefined for 0. An empty mask
// therefore selects level 0 in both helpers; mask 0x6 gives 1 here and 2 from highest_bit.
u32 lowest_bit(u32 mask) { return mask ? u32(__builtin_ctz(mask)) : 0; }
u32 highest_bit(u32 mask) { return mask ? u32(31 - __builtin_clz(mask)) : 0; }

// Limits a clock to the span between the lowest and highest bits set in the mask. Bits between
// them have no effect, so 0x5 and 0x7 request the same span.
int force_clk_levels(smu_context* smu, u32 clk, u32 mask) {
  const u32 low = lowest_bit(mask), high = highest_bit(mask);
  u32 lo = 0, hi = 0;
  int r;
  // Resolves both ends before any message goes out, so a mask naming a level that does not exist
  // changes nothing in the firmware.
  auto both = [&] {
    int e = level_freq(smu, clk, low, &lo);
    return e ? e : level_freq(smu, clk, high, &hi);
  };
  switch (clk) {
    case SMU_SOCCLK:
      if ((r = both())) return r;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxSocclkByFreq, hi, nullptr))) return r;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinSocclkByFreq, lo, nullptr);
    case SMU_FCLK:
      if ((r = both())) return r;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxFclkByFreq, hi, nullptr))) return r;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinFclkByFreq, lo, nullptr);
    case SMU_VCLK:
      if ((r = both())) return r;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinVcn, lo << 16, nullptr))) return r;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxVcn, hi << 16, nullptr);
    case SMU_DCLK:
      if ((r = both())) return r;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinVcn, lo, nullptr))) return r;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxVcn, hi, nullptr);
    // Clocks without selectable levels are accepted and ignored, which callers see as success.
    default: return 0;
  }
}

// Applies a forced performance level. Each case records the graphics limits in the context and
// adjusts the other clocks; the graphics messages are sent once, after the switch, from those
// recorded values.
int set_performance_level(smu_context* smu, u32 level) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!c) return -EINVAL;
  // Done before the switch so that any level drops earlier CPU clock edits. The values are just
  // recorded here; the commit step of od_edit_dpm_table is what sends them.
  c->cpu_actual_soft_min_freq = c->cpu_default_soft_min_freq;
  c->cpu_actual_soft_max_freq = c->cpu_default_soft_max_freq;
  int r = 0;
  auto gfx = [&](u32 lo, u32 hi) {
    c->gfx_actual_hard_min_freq = lo;
    c->gfx_actual_soft_max_freq = hi;
  };
  // Sets minimum and maximum of each listed clock to one value. It stops at the first failure and
  // leaves the error in the captured r, which is why callers return r when this yields false.
  auto pin = [&](bool high) {
    const u32 clks1[] = {u32(SMU_SOCCLK), u32(SMU_VCLK), u32(SMU_DCLK), u32(SMU_FCLK)};
    for (u32 clk : clks1) {
      u32 min = 0, max = 0;
      if ((r = get_dpm_ultimate_freq(smu, clk, &min, &max))) return false;
      const u32 v = high ? max : min;
      if ((r = set_soft_freq_limited_range(smu, clk, v, v))) return false;
    }
    return true;
  };
  switch (level) {
    case ZEDUVE_DPM_FORCED_LEVEL_HIGH:
      gfx(c->gfx_default_soft_max_freq, c->gfx_default_soft_max_freq);
      if (!pin(true)) return r;
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_LOW:
      gfx(c->gfx_default_hard_min_freq, c->gfx_default_hard_min_freq);
      if (!pin(false)) return r;
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_AUTO: {
      gfx(c->gfx_default_hard_min_freq, c->gfx_default_soft_max_freq);
      const u32 ranged[][2] = {{SMU_FCLK, kFeatureFclkDpm},
                               {SMU_SOCCLK, SMU_FEATURE_DPM_SOCCLK_BIT},
                               {SMU_VCLK, kFeatureVcnDpm},
                               {SMU_DCLK, kFeatureVcnDpm}};
      for (const auto& k : ranged) {
        // Disabled features are passed over, so automatic mode touches just the clocks the
        // firmware is managing.
        if (!smu_cmn_feature_is_enabled(smu, k[1])) continue;
        u32 min = 0, max = 0;
        if ((r = get_dpm_ultimate_freq(smu, k[0], &min, &max))) return r;
        if ((r = set_soft_freq_limited_range(smu, k[0], min, max))) return r;
      }
      break;
    }
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD:
      // The profile fixes graphics at 1100 MHz and the other clocks by mask: 0x1 is level 0 and
      // 0x2 is level 1. Those results are dropped, so a table with too few levels does not stop
      // the graphics limits from being applied.
      gfx(kUmdGfxStandard, kUmdGfxStandard);
      (void)force_clk_levels(smu, SMU_FCLK, 0x1);
      (void)force_clk_levels(smu, SMU_SOCCLK, 0x2);
      (void)force_clk_levels(smu, SMU_VCLK, 0x2);
      (void)force_clk_levels(smu, SMU_DCLK, 0x2);
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK:
      gfx(c->gfx_default_hard_min_freq, c->gfx_default_hard_min_freq);
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK: {
      gfx(c->gfx_default_hard_min_freq, c->gfx_default_soft_max_freq);
      // The table test comes first because df_pstates reads through the pointer. A count of 0 also
      // has to be caught, since n - 1 would wrap and give an invalid shift.
      const u32 n = clocks(smu) ? df_pstates(smu) : 0;
      // Selects the last pstate: with four of them the mask is 1 << 3, which is level 3.
      if (n) (void)force_clk_levels(smu, SMU_FCLK, 1u << (n - 1));
      break;
    }
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK:
      gfx(kUmdGfxPeak, kUmdGfxPeak);
      if (!pin(true)) return r;
      break;
    // Any other level, manual included, returns before the graphics messages, leaving the
    // firmware's graphics limits as they were.
    default: return 0;
  }
  // The minimum goes first, and the maximum is sent only if it was accepted.
  if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinGfxClk, c->gfx_actual_hard_min_freq, nullptr)))
    return r;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxGfxClk, c->gfx_actual_soft_max_freq, nullptr);
}

// Loads the default graphics range from the firmware's clock table, so that table must have been
// filled before. Without a context or table it does nothing.
void set_fine_grain_gfx_freq_parameters(smu_context* smu) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  const u8* t = clocks(smu);
  if (!c || !t) return;
  c->gfx_default_hard_min_freq = le32(t + kMinGfx);
  c->gfx_default_soft_max_freq = le32(t + kMaxGfx);
  c->cpu_default_soft_min_freq = kCpuSoftMin;
  c->cpu_default_soft_max_freq = kCpuSoftMax;
  // Zero marks the working limits as not chosen yet; set_performance_level or an overdrive edit
  // fills them in.
  c->gfx_actual_hard_min_freq = c->gfx_actual_soft_max_freq = 0;
  c->cpu_actual_soft_min_freq = c->cpu_actual_soft_max_freq = 0;
}

// --- Metrics ---------------------------------------------------------------------------------

int layout_of(smu_context* smu, const Layout** l) {
  // The version is asked for on each call rather than remembered, and before metrics_lock is
  // taken. On an error *l stays unset, so callers must return at once.
  u32 v = 0;
  const int r = if_version(smu, &v);
  if (r) return r;
  *l = v < 3 ? &kLegacy : &kCurrent;
  return 0;
}

// Copies the per-core clocks as raw 16-bit values. *size is the buffer's capacity on entry and the
// bytes written on return; it is unchanged on failure.
int read_cpu_clocks(smu_context* smu, u8* out, u32* size) {
  const Layout* l;
  int r = layout_of(smu, &l);
  if (r) return r;
  mutex_lock(&smu->metrics_lock);
  r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) {
    u32 bytes = usable_cores(smu, *l) * 2;
    // Rounding down to an even count keeps a short buffer from receiving half a value: a capacity
    // of 5 yields 4 bytes, or two cores.
    if (bytes > *size) bytes = *size & ~1u;
    memcpy(out, metrics(smu) + l->core_freq, bytes);
    *size = bytes;
  }
  mutex_unlock(&smu->metrics_lock);
  return r;
}

// Reads one sensor from the metrics and converts it to the unit its reader expects. The lock is
// held from the refresh to the read so that another refresh cannot replace the bytes in between.
int metrics_value(smu_context* smu, u32 sensor, u32* out) {
  const Layout* l;
  int r = layout_of(smu, &l);
  if (r) return r;
  mutex_lock(&smu->metrics_lock);
  r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) {
    const u8* m = metrics(smu);
    switch (sensor) {
      // Clocks are stored in MHz and reported in units of 10 kHz, so 1100 becomes 110000.
      case ZEDUVE_PP_SENSOR_GFX_SCLK: *out = le16(m + l->gfx_clk) * 100u; break;
      case ZEDUVE_PP_SENSOR_VDDNB: *out = le16(m + l->voltage + 2); break;
      case ZEDUVE_PP_SENSOR_VDDGFX: *out = le16(m + l->voltage + 4); break;
      // The older layout counts hundredths of a percent, so 4250 there is reported as 42; the
      // newer one already holds whole percent.
      case ZEDUVE_PP_SENSOR_GPU_LOAD: *out = le16(m + l->gfx_activity) / (l->activity_centi ? 100u : 1u); break;
      case ZEDUVE_PP_SENSOR_GFX_MCLK: *out = le16(m + l->mem_clk) * 100u; break;
      // Hundredths of a degree become thousandths, with the fraction dropped by dividing first:
      // 4567 gives 45 and then 45000.
      case ZEDUVE_PP_SENSOR_GPU_TEMP: *out = le16(m + l->gfx_temp) / 100u * 1000u; break;
      case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: *out = le16(m + l->soc_temp) / 100u * 1000u; break;
      // Milliwatts become watts with 8 fractional bits: 15000 * 256 / 1000 = 3840, which is 15 <<
      // 8. The largest 16-bit reading times 256 still fits in 32 bits.
      case ZEDUVE_PP_SENSOR_GPU_POWER: *out = le16(m + l->socket_power) * 256u / 1000u; break;
      default: r = -EOPNOTSUPP; break;
    }
  }
  mutex_unlock(&smu->metrics_lock);
  return r;
}

// Entry point for sensor reads. sensor_lock is taken outside metrics_lock, which the helpers
// acquire themselves; code needing both must keep that order to avoid a deadlock.
int read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  if (!data || !size) return -EINVAL;
  mutex_lock(&smu->sensor_lock);
  int r;
  // This sensor returns an array and settles its own size. The others write a single u32, so data
  // must have room for 4 bytes.
  if (sensor == 1) {
    r = read_cpu_clocks(smu, static_cast<u8*>(data), size);
  } else {
    r = metrics_value(smu, sensor, static_cast<u32*>(data));
    if (!r) *size = 4;
  }
  mutex_unlock(&smu->sensor_lock);
  return r;
}

// Fills the exported metrics record and returns its size in bytes, or a negative error. *table
// points at a buffer owned by the SMU tables: the caller must not free it, and the next call
// overwrites it.
long get_gpu_metrics(smu_context* smu, void** table) {
  smu_table_context* t = &smu->smu_table;
  auto* g = static_cast<gpu_metrics_v2_2*>(t->gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  const Layout* l;
  int r = layout_of(smu, &l);
  if (r) return r;
  mutex_lock(&smu->metrics_lock);
  if ((r = smu_cmn_get_metrics_table_locked(smu, nullptr, true))) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  const u8* m = metrics(smu);
  const bool newer = l == &kCurrent;
  // The newer layout takes its averages from the second block.
  const u8* avg = newer ? m + kAverageBlock : m;
  // Has to come before the assignments below, since it prepares the whole record; 2 and 2 are the
  // revision matching gpu_metrics_v2_2.
  smu_cmn_init_soft_gpu_metrics(g, 2, 2);
  g->temperature_gfx = le16(m + l->gfx_temp);
  g->temperature_soc = le16(m + l->soc_temp);
  // Four is the size both layouts can supply: the newer one has exactly four entries per array and
  // the older one eight.
  for (u32 i = 0; i < 4; i++) {
    g->temperature_core[i] = le16(m + l->core_temp + 2 * i);
    g->average_core_power[i] = le16(avg + l->core_power + 2 * i);
    g->current_coreclk[i] = le16(m + l->core_freq + 2 * i);
  }
  g->temperature_l3[0] = le16(m + l->l3_temp);
  g->current_l3clk[0] = le16(m + l->l3_freq);
  g->average_gfx_activity = le16(m + l->gfx_activity);
  g->average_mm_activity = le16(m + l->vcn_activity);
  g->average_socket_power = le16(m + l->socket_power);
  g->average_cpu_power = le16(m + l->power);
  g->average_soc_power = le16(m + l->power + 2);
  g->average_gfx_power = le16(m + l->power + 4);
  g->average_gfxclk_frequency = le16(avg + l->gfx_clk);
  g->average_socclk_frequency = le16(avg + l->soc_clk);
  // Memory and fabric clock are both reported from the single mem_clk field.
  g->average_uclk_frequency = g->average_fclk_frequency = le16(avg + l->mem_clk);
  g->average_vclk_frequency = le16(avg + l->vclk);
  g->average_dclk_frequency = le16(avg + l->dclk);
  // Separate current clocks exist just in the newer layout. With the older one these fields keep
  // what the initialiser put there.
  if (newer) {
    g->current_gfxclk = le16(m + l->gfx_clk);
    g->current_socclk = le16(m + l->soc_clk);
    g->current_uclk = g->current_fclk = le16(m + l->mem_clk);
    g->current_vclk = le16(m + l->vclk);
    g->current_dclk = le16(m + l->dclk);
  }
  g->throttle_status = le16(m + l->throttler);
  g->indep_throttle_status = smu_cmn_get_indep_throttler_status(le16(m + l->throttler), kThrottlerMap);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  mutex_unlock(&smu->metrics_lock);
  *table = g;
  return long(sizeof(gpu_metrics_v2_2));
}

int print_clk_levels(smu_context* smu, u32 clk, char* buf) {
  const int len = smu_apu_page_offset(buf);
  mutex_lock(&smu->metrics_lock);
  int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  mutex_unlock(&smu->metrics_lock);
  if (r) return r;
  u32 v = 0, n;
  switch (clk) {
    case SMU_VCLK:
    case SMU_DCLK: n = vcn_levels(smu); break;
    case SMU_SOCCLK: n = soc_levels(smu); break;
    case SMU_FCLK:
      if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetFclkFrequency, &v))) return r;
      [[fallthrough]];
    case SMU_MCLK: n = df_pstates(smu); break;
    default: return len;
  }
  for (u32 i = 0; i < n; i++) {
    const u32 level = (clk == SMU_FCLK || clk == SMU_MCLK) ? n - 1 - i : i;
    if ((r = level_freq(smu, clk, level, &v))) return r;
  }
  return len;
}

// --- Overdrive, watermarks, clock table ----------------------------------------------------------

int od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!c) return -EINVAL;
  // Outside manual mode, and for type 0, the shared graphics handler decides the outcome,
  // including whether to refuse.
  if (smu->smu_dpm.dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL || type == 0)
    return smu_apu_od_edit_gfx(smu, type, input, size);
  switch (type) {
    case 2: {   // a CPU core's clock: {core, 0 min / 1 max, MHz}
      if (size != 3 || !input) {
        printk(KERN_ERR "zeduve: Input parameter number not correct (should be 4 for processor)\n");
        return -EINVAL;
      }
      const Layout* l;
      int r = layout_of(smu, &l);
      if (r) return r;
      const u32 cores = usable_cores(smu, *l);
      // The negative test comes before the index is converted to u32 below. With four usable
      // cores, 0 to 3 are accepted.
      if (input[0] < 0 || input[0] >= long(cores)) {
        printk(KERN_ERR "zeduve: core index is overflow, should be less than %d\n", int(cores));
        return -EINVAL;
      }
      // One core and one pair of limits are remembered, so a commit applies to the core selected
      // last.
      c->cpu_core_id_select = u32(input[0]);
      if (input[1] == 0) {
        if (input[2] < long(c->cpu_default_soft_min_freq)) {
          printk(KERN_WARNING "zeduve: Fine grain setting minimum cclk (%ld) MHz is less than the minimum allowed (%d) MHz\n",
                 input[2], int(c->cpu_default_soft_min_freq));
          return -EINVAL;
        }
        c->cpu_actual_soft_min_freq = u32(input[2]);
      } else if (input[1] == 1) {
        if (input[2] > long(c->cpu_default_soft_max_freq)) {
          printk(KERN_WARNING
                 "zeduve: Fine grain setting maximum cclk (%ld) MHz is greater than the maximum allowed (%d) MHz\n",
                 input[2], int(c->cpu_default_soft_max_freq));
          return -EINVAL;
        }
        c->cpu_actual_soft_max_freq = u32(input[2]);
      } else {
        return -EINVAL;
      }
      return 0;
    }
    case 4: {
      const int r = smu_apu_od_edit_gfx(smu, type, input, size);
      if (r) return r;
      // CPU limits return to their defaults only after the graphics part has succeeded; the
      // firmware hears of them at the next commit.
      c->cpu_actual_soft_min_freq = c->cpu_default_soft_min_freq;
      c->cpu_actual_soft_max_freq = c->cpu_default_soft_max_freq;
      return 0;
    }
    case 5: {
      int r = smu_apu_od_edit_gfx(smu, type, input, size);
      if (r) return r;
      // Older firmware lacks the CPU clock messages. The graphics limits have been handled by
      // then, so this warns and still reports success.
      if (smu->smc_fw_version < kCpuLimitsFromVersion) {
        printk(KERN_WARNING "zeduve: CPUSoftMax/CPUSoftMin are not supported, please update SBIOS!\n");
        return 0;
      }
      // The core number sits above the frequency in one argument: core 3 at 1400 MHz is 0x300000 |
      // 0x578 = 0x300578. Frequencies must stay below 1 << 20 to keep out of the core field.
      const u32 core = c->cpu_core_id_select << 20;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMinCclk, c->cpu_actual_soft_min_freq | core,
                                               nullptr))) {
        SMU_ERR("Set hard min cclk failed!");
        return r;
      }
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxCclk, c->cpu_actual_soft_max_freq | core,
                                               nullptr)))
        SMU_ERR("Set soft max cclk failed!");
      return r;
    }
    default: return -ENOSYS;
  }
}

// Builds the watermarks in the driver's copy, then asks for the upload. A failed fill returns
// early, so a partly written table is not sent from here.
int set_watermarks_table(smu_context* smu, void* clock_ranges) {
  u8* wm = static_cast<u8*>(smu->smu_table.watermarks_table);
  if (!wm || !clock_ranges) return -EINVAL;
  if (int r = smu_cmn_fill_apu_watermarks(smu, wm, clock_ranges, false)) return r;
  return smu_cmn_load_watermarks_once(smu);
}

// Exports clock and voltage pairs. It copies the full arrays without applying the firmware's
// counts, so slots past those counts are passed along as they stand in the table.
int get_dpm_clock_table(smu_context* smu, void* out) {
  const u8* c = clocks(smu);
  auto* d = static_cast<smu_apu_dpm_clocks*>(out);
  if (!d || !c) return -EINVAL;
  for (u32 i = 0; i < kMaxSocLevels; i++)
    d->soc_clocks[i] = {le32(c + kSocClocks + 4 * i), le32(c + kSocVoltage + 4 * i)};
  for (u32 i = 0; i < kMaxDfPstates; i++) {
    // Both lists take their voltage from offset 8 of the pstate, because fabric and memory clock
    // share one voltage.
    const u8* p = c + kDfPstates + 12 * i;
    d->fclocks[i] = {le32(p), le32(p + 8)};
    d->mem_clocks[i] = {le32(p + 4), le32(p + 8)};
  }
  return 0;
}

// --- Power limits ----------------------------------------------------------------------------

int get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  // Older firmware cannot answer these queries. The function then succeeds without writing any
  // output, so callers should initialise their variables first.
  if (smu->smc_fw_version <= kPowerLimitsAfterVersion || !c) return 0;
  u32 v = 0;
  int r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetSlowPPTLimit, &v);
  if (r) {
    printk(KERN_ERR "zeduve: Get slow PPT limit failed!\n");
    return r;
  }
  // Milliwatts to whole watts, rounding down: 15500 is reported as 15. What the firmware holds now
  // also serves as the default.
  if (current_limit) *current_limit = v / 1000;
  if (default_limit) *default_limit = v / 1000;
  if (max_limit) *max_limit = kMaxSlowPpt;
  if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetFastPPTLimit, &v))) {
    printk(KERN_ERR "zeduve: Get fast PPT limit failed!\n");
    return r;
  }
  // The fast limit has no output parameter; it is kept in the context, where get_ppt_limit reads
  // it and set_power_limit checks against its maximum.
  c->fast_ppt_current = c->fast_ppt_default = v / 1000;
  c->fast_ppt_max = kMaxFastPpt;
  return 0;
}

int get_ppt_limit(smu_context* smu, u32* limit, u32 type, u32 level) {
  const smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!c || !smu->smu_power.power_context) return -EOPNOTSUPP;
  // Type 1 is the fast limit. Other types, and levels above 2, return success with *limit
  // untouched.
  if (!limit || type != 1) return 0;
  if (level == 0) *limit = c->fast_ppt_current;
  else if (level == 1) *limit = c->fast_ppt_default;
  else if (level == 2) *limit = c->fast_ppt_max;
  return 0;
}

// The top byte of value selects the limit and the rest is watts: 0 sets the slow limit, 1 the fast
// one. The stored copy is updated only after the firmware has accepted the message.
int set_power_limit(smu_context* smu, u32 value) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!smu_cmn_feature_is_enabled(smu, kFeaturePpt) || !c) {
    printk(KERN_ERR "zeduve: Setting new power limit is not supported!\n");
    return -EOPNOTSUPP;
  }
  int r;
  switch (value >> 24) {
    case 0:
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSlowPPTLimit, value * 1000, nullptr))) return r;
      smu->current_power_limit = value;
      return 0;
    case 1: {
      // Removes the selector bit, so 0x01000019 becomes 25 watts and is sent as 25000.
      const u32 w = value & ~(1u << 24);
      // fast_ppt_max is filled in by get_power_limit, so that has to have run, on firmware new
      // enough to answer, before a fast limit can pass this check.
      if (w > c->fast_ppt_max) {
        printk(KERN_ERR "zeduve: New power limit (%d) is over the max allowed %d\n", int(w), int(c->fast_ppt_max));
        return -EINVAL;
      }
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetFastPPTLimit, w * 1000, nullptr))) return r;
      c->fast_ppt_current = w;
      return 0;
    }
    default: return -EINVAL;
  }
}

// --- Start-up, features, reset ---------------------------------------------------------------

int system_features_control(smu_context* smu, bool enable) {
  int r = 0;
  // The notification is sent just when features are being turned off and the firmware knows the
  // message. Its result is handed on to the shared reload step.
  if (!enable && smu->smc_fw_version >= kRlcNotifyFromVersion)
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_RlcPowerNotify, 0, nullptr);
  return smu_cmn_apu_reload_features(smu, enable, r);
}

int get_enabled_mask(smu_context* smu, u32* mask, u32 num) { return smu_cmn_get_enabled_32_bits_mask(smu, mask, num); }

// Answers true when any feature in the mask is enabled. In suspend it returns false before sending
// a message, and a failed query also counts as not running.
bool is_dpm_running(smu_context* smu) {
  if (smu->adev->in_suspend) return false;
  u32 words[2] = {};
  if (smu_cmn_get_enabled_32_bits_mask(smu, words, 2)) return false;
  return (words[0] & 0xFE801) != 0;
}

// Final start-up step: turns GFXOFF on if its prerequisites hold, then, on parts with some compute
// units disabled, asks the firmware to power only the active work groups.
int post_init(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (smu_cmn_feature_is_supported(smu, SMU_FEATURE_DPM_GFXCLK_BIT) && (adev->pg_flags & 0x1)) {
    const int r = smu_cmn_send_smc_msg(smu, SMU_MSG_EnableGfxOff, nullptr);
    if (r) {
      printk(KERN_ERR "zeduve: Failed to Enable GfxOff!\n");
      return r;
    }
  } else {
    // Clears the feature flag as well, so the driver's own record agrees that GFXOFF is not in
    // use.
    adev->pm.pp_feature &= ~0x8000u;
    printk(KERN_INFO "zeduve: If GFX DPM or power gate disabled, disable GFXOFF\n");
  }
  const zeduve_gfx_config& g = adev->gfx.config;
  const u32 total = g.max_cu_per_sh * g.max_sh_per_se * g.max_shader_engines;
  const u32 active = adev->gfx.cu_info.number;
  // With all compute units present there is nothing to power down, so no request is needed.
  if (total == active) return 0;
  const u32 mask = zeduve_kiq_rreg(adev, soc15_reg(adev, GC_HWIP, 0, 1, GC_RLC_PG_ALWAYS_ON_WGP_MASK));
  // The register describes one shader array, so its set bits are multiplied by the number of
  // arrays to get a count for the whole chip.
  const u8 always_on = u8(u32(__builtin_popcount(mask)) * g.max_sh_per_se * g.max_shader_engines);
  // A work group holds two compute units, hence active / 2: six active units make three groups.
  // The request is skipped if more groups than that must always stay on.
  if (always_on > active / 2) {
    printk(KERN_INFO "zeduve: Number of always on WGPs greater than active WGPs: WGP power save not requested.\n");
    return 0;
  }
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_RequestActiveWgp, active / 2, nullptr);
}

int mode2_reset(smu_context* smu) {
  const int index = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_MSG, SMU_MSG_GfxDeviceDriverReset);
  // This code means the message is not available in the current environment, and it is treated as
  // nothing to do.
  if (index == -EACCES) return 0;
  if (index < 0) return index;
  // This path sends the message directly, so it takes message_lock itself to keep other senders
  // out.
  mutex_lock(&smu->message_lock);
  const int r = smu_cmn_send_msg_without_waiting(smu, u16(index), 2);
  mutex_unlock(&smu->message_lock);
  // The send does not wait for a reply, so a fixed 10 ms passes before the caller goes on. It is
  // split into 1 ms steps because udelay is meant for short delays, and it runs after the lock is
  // released.
  for (u32 i = 0; i < 10; i++) udelay(1000);
  return r;
}

int dpm_set_vcn_enable(smu_context* smu, bool enable) {
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpVcn : SMU_MSG_PowerDownVcn, 0, nullptr);
}

int dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpJpeg : SMU_MSG_PowerDownJpeg, 0, nullptr);
}

int set_default_dpm_table(smu_context* smu) { return smu_v12_0_set_default_dpm_tables(smu); }

// Binds the functions above and the shared SMU helpers into one table. It is constant and shared
// by all devices using this chip table, so per-device state belongs in smu_context.
constexpr smu_ppt_funcs kFuncs = {
    .set_default_dpm_table = set_default_dpm_table,
    .print_clk_levels = print_clk_levels,
    .force_clk_levels = force_clk_levels,
    .od_edit_dpm_table = od_edit_dpm_table,
    .get_power_profile_mode = smu_apu_get_power_profile_mode,
    .set_power_profile_mode = smu_apu_set_power_profile_mode,
    .dpm_set_vcn_enable = dpm_set_vcn_enable,
    .dpm_set_jpeg_enable = dpm_set_jpeg_enable,
    .read_sensor = read_sensor,
    .is_dpm_running = is_dpm_running,
    .set_watermarks_table = set_watermarks_table,
    .set_performance_level = set_performance_level,
    .get_power_limit = get_power_limit,
    .get_ppt_limit = get_ppt_limit,
    .get_dpm_clock_table = get_dpm_clock_table,
    .init_smc_tables = init_smc_tables,
    .fini_smc_tables = fini_smc_tables,
    .init_power = smu_v11_0_init_power,
    .fini_power = smu_v11_0_fini_power,
    .check_fw_status = smu_v11_0_check_fw_status,
    .get_vbios_bootup_values = smu_v11_0_get_vbios_bootup_values,
    .check_fw_version = smu_v11_0_check_fw_version,
    .set_driver_table_location = smu_v11_0_set_driver_table_location,
    .notify_memory_pool_location = smu_v11_0_notify_memory_pool_location,
    .system_features_control = system_features_control,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .get_enabled_mask = get_enabled_mask,
    .feature_is_enabled = smu_cmn_feature_is_enabled,
    .set_power_limit = set_power_limit,
    .gfx_off_control = smu_v11_0_gfx_off_control,
    .register_irq_handler = smu_v11_0_register_irq_handler,
    .mode2_reset = mode2_reset,
    .get_dpm_ultimate_freq = get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = set_soft_freq_limited_range,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .get_gpu_metrics = get_gpu_metrics,
    .post_init = post_init,
    .interrupt_work = smu_v11_0_interrupt_work,
    .set_fine_grain_gfx_freq_parameters = set_fine_grain_gfx_freq_parameters,
};

}  // namespace

// Attaches this chip's functions and maps to a context. It must run before calls that go through
// ppt_funcs or translate a generic number. The pointers refer to static constants, so they stay
// valid and need no release.
void ver_ozud_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &kFuncs;
  smu->message_map = kMaps.msg;
  // No clock map is supplied: the functions here switch on the generic clock numbers directly.
  smu->clock_map = nullptr;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = nullptr;
  smu->workload_map = kMaps.workload;
  smu->is_apu = true;
}

}  // namespace orv
