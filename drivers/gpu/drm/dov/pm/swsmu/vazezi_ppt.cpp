// The Vazezi chip table (SMU 12): its maps, the DPM clock table the firmware
// returns, fine-grain GFX limits, forced levels and performance levels,
// workload profiles, watermarks, the metrics table behind the sensors and
// the format-2 GPU-metrics record.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// --- Maps ----------------------------------------------------------------------------------

struct MsgRow {
  // Pairs a driver-side message index with the number the firmware expects. generic is used
  // directly as a subscript into Maps::msg, so it has to stay below SMU_MSG_MAX_COUNT.
  u32 generic, id;
};
// Pastes the SMU_MSG_ prefix onto the name, so a row can only name a message that already exists
// in the driver's list. M(PowerUpGfx, 6) becomes {SMU_MSG_PowerUpGfx, 6}.
#define M(name, id) {SMU_MSG_##name, id}
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1), M(GetSmuVersion, 2), M(GetDriverIfVersion, 3), M(PowerUpGfx, 6), M(AllowGfxOff, 7),
    M(DisallowGfxOff, 8), M(PowerDownIspByTile, 9), M(PowerUpIspByTile, 10), M(PowerDownVcn, 11), M(PowerUpVcn, 12),
    M(PowerDownSdma, 13), M(PowerUpSdma, 14), M(SetHardMinIspclkByFreq, 15), M(SetHardMinVcn, 16),
    M(SetAllowFclkSwitch, 19), M(SetMinVideoGfxclkFreq, 20), M(ActiveProcessNotify, 21), M(SetCustomPolicy, 22),
    M(SetVideoFps, 23), M(NumOfDisplays, 24), M(QueryPowerLimit, 25), M(SetDriverDramAddrHigh, 26),
    M(SetDriverDramAddrLow, 27), M(TransferTableSmu2Dram, 28), M(TransferTableDram2Smu, 29),
    M(GfxDeviceDriverReset, 30), M(SetGfxclkOverdriveByFreqVid, 31), M(SetHardMinDcfclkByFreq, 32),
    M(SetHardMinSocclkByFreq, 33), M(ControlIgpuATS, 34), M(SetMinVideoFclkFreq, 35), M(SetMinDeepSleepDcfclk, 36),
    M(ForcePowerDownGfx, 37), M(SetPhyclkVoltageByFreq, 38), M(SetDppclkVoltageByFreq, 39), M(SetSoftMinVcn, 40),
    M(EnablePostCode, 41), M(GetGfxclkFrequency, 42), M(GetFclkFrequency, 43), M(GetMinGfxclkFrequency, 44),
    M(GetMaxGfxclkFrequency, 45), M(SoftReset, 46), M(SetGfxCGPG, 47), M(SetSoftMaxGfxClk, 48),
    M(SetHardMinGfxClk, 49), M(SetSoftMaxSocclkByFreq, 50), M(SetSoftMaxFclkByFreq, 51), M(SetSoftMaxVcn, 52),
    M(PowerGateMmHub, 53), M(UpdatePmeRestore, 54), M(GpuChangeState, 55), M(SetPowerLimitPercentage, 56),
    M(ForceGfxContentSave, 57), M(EnableTmdp48MHzRefclkPwrDown, 58), M(PowerDownJpeg, 59), M(PowerUpJpeg, 60),
    M(PowerGateAtHub, 61), M(SetSoftMinJpeg, 62), M(SetHardMinFclkByFreq, 63),
};
#undef M

// Lookup arrays from driver indices to firmware indices, built by the constexpr constructor so
// that kMaps needs no run-time setup. Slots the constructor does not assign keep their default
// value, which is how an index without a counterpart here is represented.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping clk[SMU_CLK_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  smu_index_mapping workload[WORKLOAD_PROFILE_COUNT] = {};
  constexpr Maps() {
    // Rows may be in any order because each one goes to the slot of its generic index. If a
    // message were listed twice, the later row would win.
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, true);
    // GFXCLK and SCLK are two driver names for firmware clock 17, and UCLK and MCLK both lead to
    // 15. These numbers match the kClk indices used to read current frequencies from the metrics
    // table.
    const u32 clocks[][2] = {{SMU_GFXCLK, 17}, {SMU_SCLK, 17}, {SMU_SOCCLK, 1}, {SMU_UCLK, 15},
                             {SMU_MCLK, 15},   {SMU_VCLK, 5},   {SMU_DCLK, 7}};
    for (const auto& c : clocks) clk[c[0]] = index_map(c[1]);
    table[SMU_TABLE_WATERMARKS] = index_map(1);
    table[SMU_TABLE_DPMCLOCKS] = index_map(4);
    table[SMU_TABLE_SMU_METRICS] = index_map(7);
    // Each pair is {driver profile index, firmware workload number}. The two numberings differ by
    // one: profile 3 is sent as workload 2.
    const u32 workloads[][2] = {{1, 0}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};
    for (const auto& w : workloads) workload[w[0]] = index_map(w[1]);
  }
};
// Constant data shared by every device that uses this chip table; vazezi_set_ppt_funcs hands out
// pointers into it.
constexpr Maps kMaps;

// Firmware throttler bit -> independent throttler bit.
constexpr u8 kThrottlerMap[32] = {4, 5, 6, 7, 33, 32, 37, 19, 17, 46, 47, 21, 22};

// --- Layouts -------------------------------------------------------------------------------

// DPM clock table: {frequency, voltage} entries of 8 bytes.
constexpr u32 kDcf = 0, kSoc = 64, kFabric = 128, kMem = 160, kVcn = 192, kVcnD = 256, kCounts = 320;
// Metrics table (16-bit fields).
constexpr u32 kMCurrent = 0, kMAvgGfx = 36, kMAvgSoc = 38, kMAvgVcn = 40, kMAvgFabric = 42, kMGfxActivity = 44,
              kMVcnActivity = 46, kMVoltGfx = 48, kMVoltSoc = 50, kMPowerCore = 56, kMPowerSoc = 58, kMFanPwm = 60,
              kMSocketPower = 62, kMCoreFreq = 64, kMCorePower = 80, kMCoreTemp = 96, kML3Freq = 112, kML3Temp = 116,
              kMGfxTemp = 120, kMSocTemp = 122, kMThrottler = 124, kMStapmNominal = 128, kMStapmCurrent = 130,
              kMApuPower = 132, kMDgpuPower = 134;
// Current-frequency indices.
constexpr u32 kClkSoc = 1, kClkVcn = 5, kClkVcnD = 7, kClkFabric = 15, kClkUmc = 16, kClkGfx = 17;

// Fixed clocks for the standard profile. kUmdGfx also serves as the middle of the three GFX levels
// in force_clk_levels, so changing it alters both.
constexpr u32 kUmdGfx = 700, kUmdFabric = 800, kUmdSoc = 678, kUmdVcn = 557, kUmdVcnD = 472;

// Assembles the value byte by byte, so the offset needs no alignment and the result does not
// depend on the CPU's byte order.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to u32 before the shift, because shifting an int of 0x80 or more by 24
// would run into the sign bit. Bytes 20 03 00 00 (hex) give 0x320, which is 800.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
const u8* clocks(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.clocks_table); }
const u8* metrics(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.metrics_table); }
// Reads one 16-bit field from the cached metrics buffer without refreshing it. Callers hold
// metrics_lock and have fetched the table successfully first, otherwise they could see old or
// half-updated values.
u16 m16(smu_context* smu, u32 off) { return le16(metrics(smu) + off); }

// --- Tables --------------------------------------------------------------------------------

int init_smc_tables(smu_context* smu) {
  // Describes the three tables exchanged with the firmware, then allocates the zeroed CPU-side
  // buffers that the rest of the code reads. The sizes given to set and to kzalloc must agree for
  // each table.
  smu_table_context* t = &smu->smu_table;
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_WATERMARKS, VAZEZI_WATERMARKS_BYTES);
  set(SMU_TABLE_DPMCLOCKS, VAZEZI_DPMCLOCKS_BYTES);
  set(SMU_TABLE_SMU_METRICS, VAZEZI_METRICS_BYTES);
  t->clocks_table = kzalloc(VAZEZI_DPMCLOCKS_BYTES, GFP_KERNEL);
  t->metrics_table = kzalloc(VAZEZI_METRICS_BYTES, GFP_KERNEL);
  t->metrics_time = 0;
  t->watermarks_table = kzalloc(VAZEZI_WATERMARKS_BYTES, GFP_KERNEL);
  t->gpu_metrics_table = kzalloc(sizeof(gpu_metrics_v2_2), GFP_KERNEL);
  // The DPM context is allocated last, and only if all four buffers exist, because of the
  // short-circuit. Any failure falls through to the common teardown, which therefore has to cope
  // with a partly filled smu_table.
  if (t->clocks_table && t->metrics_table && t->watermarks_table && t->gpu_metrics_table &&
      !smu_apu_alloc_dpm_context(smu)) {
    t->gpu_metrics_table_size = sizeof(gpu_metrics_v2_2);
    return 0;
  }
  (void)smu_v12_0_fini_smc_tables(smu);
  return -ENOMEM;
}

// --- Clock limits ----------------------------------------------------------------------------

int vazezi_get_dpm_clk_limited(smu_context* smu, u32 clk, u32 level, u32* value) {
  // Turns a clock and level into a byte offset in the DPM clock table and returns that entry's
  // frequency, leaving its voltage aside. SOCCLK level 7 is read at 64 + 8 * 7 = 120. On failure
  // *value is left untouched.
  const u8* c = clocks(smu);
  if (!c) return -EINVAL;
  u32 base, levels;
  switch (clk) {
    case SMU_DCEFCLK: base = kDcf, levels = 8; break;
    case SMU_SOCCLK: base = kSoc, levels = 8; break;
    case SMU_VCLK: base = kVcn, levels = 8; break;
    case SMU_DCLK: base = kVcnD, levels = 8; break;
    // The three memory-side names all read the fabric list, which has four entries, not eight. The
    // separate list at kMem is only used by get_dpm_clock_table.
    case SMU_UCLK:
    case SMU_FCLK:
    case SMU_MCLK: base = kFabric, levels = 4; break;
    default: return -EINVAL;
  }
  // Without this bound a level past the end would silently read the next clock's list, since the
  // lists lie back to back: fabric level 4 would land on offset 160, the first memory entry.
  if (level >= levels) return -EINVAL;
  *value = le32(c + base + 8 * level);
  return 0;
}

// Reports the lowest and highest frequency of a clock. Either pointer may be null to skip that
// side. The maximum is resolved first, so *max may already be written when the minimum lookup
// fails.
int get_dpm_ultimate_freq(smu_context* smu, u32 clk, u32* min, u32* max) {
  // With DPM off the clock cannot move, so both ends report the boot frequency. Dividing by 100
  // brings it to the unit of the DPM table: a boot value of 70000 becomes 700. Clocks not matched
  // below report 0 and still succeed.
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk)) {
    const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
    u32 v = 0;
    if (clk == SMU_GFXCLK || clk == SMU_SCLK) v = b.gfxclk / 100;
    else if (clk == SMU_SOCCLK) v = b.socclk / 100;
    else if (clk == SMU_UCLK || clk == SMU_MCLK) v = b.uclk / 100;
    if (min) *min = v;
    if (max) *max = v;
    return 0;
  }
  if (clk > SMU_MCLK) return -EINVAL;
  int r;
  if (max) {
    switch (clk) {
      case SMU_GFXCLK:
      case SMU_SCLK:
        if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetMaxGfxclkFrequency, max))) {
          printk(KERN_ERR "zeduve: Attempt to get max GX frequency from SMC Failed !\n");
          return r;
        }
        break;
      // The fabric list runs from fastest to slowest, so its maximum is level 0 and its minimum,
      // further down, is level 3. The SOCCLK list runs the other way, with the maximum at level 7
      // and the minimum at level 0. Swapping these indices would invert the range.
      case SMU_UCLK:
      case SMU_FCLK:
      case SMU_MCLK:
        if ((r = vazezi_get_dpm_clk_limited(smu, clk, 0, max))) return r;
        break;
      case SMU_SOCCLK:
        if ((r = vazezi_get_dpm_clk_limited(smu, clk, 7, max))) return r;
        break;
      default: return -EINVAL;
    }
  }
  if (min) {
    switch (clk) {
      case SMU_GFXCLK:
      case SMU_SCLK:
        if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetMinGfxclkFrequency, min))) {
          printk(KERN_ERR "zeduve: Attempt to get min GX frequency from SMC Failed !\n");
          return r;
        }
        break;
      case SMU_UCLK:
      case SMU_FCLK:
      case SMU_MCLK:
        if ((r = vazezi_get_dpm_clk_limited(smu, clk, 3, min))) return r;
        break;
      case SMU_SOCCLK:
        if ((r = vazezi_get_dpm_clk_limited(smu, clk, 0, min))) return r;
        break;
      default: return -EINVAL;
    }
  }
  return 0;
}

// The builtins are undefined for 0, so an empty mask is treated as level 0 by both helpers. For
// mask 0x6 the lowest bit is 1 and the highest is 2.
u32 lowest_bit(u32 mask) { return mask ? u32(__builtin_ctz(mask)) : 0; }
u32 highest_bit(u32 mask) { return mask ? u32(31 - __builtin_clz(mask)) : 0; }

// Turns a mask of allowed levels into a firmware range, using only its lowest and highest bits;
// gaps between them are ignored. Clocks without a case are accepted and nothing is sent.
int force_clk_levels(smu_context* smu, u32 clk, u32 mask) {
  const u32 low = lowest_bit(mask), high = highest_bit(mask);
  u32 lo_freq = 0, hi_freq = 0;
  int r;
  switch (clk) {
    case SMU_GFXCLK:
    case SMU_SCLK: {
      // GFX has no level list in the DPM table, so three levels are made up here: 0 is the
      // minimum, 1 is kUmdGfx and 2 is the maximum.
      if (low > 2 || high > 2) {
        printk(KERN_INFO "zeduve: Currently sclk only support 3 levels on APU\n");
        return -EINVAL;
      }
      u32 min = 0, max = 0;
      if ((r = get_dpm_ultimate_freq(smu, SMU_GFXCLK, &min, &max))) return r;
      // The highest bit picks the ceiling and the lowest bit the floor. With a range of 200 to
      // 1750, mask 0x6 gives a soft maximum of 1750 and a hard minimum of 700, while mask 0x1 pins
      // both to 200.
      const u32 soft_max = high == 0 ? min : high == 1 ? kUmdGfx : max;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxGfxClk, soft_max, nullptr))) return r;
      const u32 hard_min = low == 2 ? max : low == 1 ? kUmdGfx : min;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinGfxClk, hard_min, nullptr);
    }
    case SMU_SOCCLK:
      // Both levels are looked up before anything is sent, so a mask with a bit beyond level 7
      // fails without changing the clocks. Mask 0x12 takes the floor from level 1 and the ceiling
      // from level 4.
      if ((r = vazezi_get_dpm_clk_limited(smu, clk, low, &lo_freq)) ||
          (r = vazezi_get_dpm_clk_limited(smu, clk, high, &hi_freq)))
        return r;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxSocclkByFreq, hi_freq, nullptr))) return r;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinSocclkByFreq, lo_freq, nullptr);
    // FCLK and MCLK use the same list and the same two messages, so forcing one replaces whatever
    // was forced through the other. A bit above level 3 is rejected by the lookup.
    case SMU_FCLK:
    case SMU_MCLK:
      if ((r = vazezi_get_dpm_clk_limited(smu, clk, low, &lo_freq)) ||
          (r = vazezi_get_dpm_clk_limited(smu, clk, high, &hi_freq)))
        return r;
      if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxFclkByFreq, hi_freq, nullptr))) return r;
      return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinFclkByFreq, lo_freq, nullptr);
    default: return 0;
  }
}

// Applies a forced performance level by sending clock limits to the firmware. Steps run in
// sequence and stop at the first error in the levels that check for one, so limits sent before the
// failure stay in effect.
int set_performance_level(smu_context* smu, u32 level) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  // Leaving for any level other than manual or profile exit discards the user's GFX limits by
  // putting back the defaults that set_fine_grain_gfx_freq_parameters read from the firmware.
  if (c && level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL && level != ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT) {
    c->gfx_actual_hard_min_freq = c->gfx_default_hard_min_freq;
    c->gfx_actual_soft_max_freq = c->gfx_default_soft_max_freq;
  }
  int r = 0;
  // Sets the range of GFX, memory and SOC clocks. With both set, floor and ceiling collapse to one
  // end chosen by high; otherwise high has no effect and the full range is opened. For 200 to
  // 1750, HIGH sends 1750/1750, LOW 200/200 and AUTO 200/1750. Errors come back through the
  // captured r.
  auto each = [&](bool high, bool both) {
    const u32 clks1[] = {u32(SMU_GFXCLK), u32(SMU_MCLK), u32(SMU_SOCCLK)};
    for (u32 clk : clks1) {
      u32 min = 0, max = 0;
      if ((r = get_dpm_ultimate_freq(smu, clk, &min, &max))) return;
      const u32 lo = both ? (high ? max : min) : min, hi = both ? (high ? max : min) : max;
      if ((r = smu_v12_0_set_soft_freq_limited_range(smu, clk, lo, hi))) return;
    }
  };
  switch (level) {
    case ZEDUVE_DPM_FORCED_LEVEL_HIGH: each(true, true); return r;
    case ZEDUVE_DPM_FORCED_LEVEL_LOW: each(false, true); return r;
    case ZEDUVE_DPM_FORCED_LEVEL_AUTO: each(false, false); return r;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD: {
      // The VCN messages carry two clocks in one argument, kUmdVcn in the upper 16 bits and
      // kUmdVcnD in the lower: 557 and 472 pack to 0x022D01D8.
      const u32 vcn = kUmdVcn << 16 | kUmdVcnD;
      // Floors and ceilings get the same values, which pins each clock to its fixed profile
      // frequency. All four hard minimums go out before the soft maximums.
      const u32 steps[][2] = {{SMU_MSG_SetHardMinGfxClk, kUmdGfx},       {SMU_MSG_SetHardMinFclkByFreq, kUmdFabric},
                              {SMU_MSG_SetHardMinSocclkByFreq, kUmdSoc}, {SMU_MSG_SetHardMinVcn, vcn},
                              {SMU_MSG_SetSoftMaxGfxClk, kUmdGfx},       {SMU_MSG_SetSoftMaxFclkByFreq, kUmdFabric},
                              {SMU_MSG_SetSoftMaxSocclkByFreq, kUmdSoc}, {SMU_MSG_SetSoftMaxVcn, vcn}};
      for (const auto& s : steps)
        if ((r = smu_cmn_send_smc_msg_with_param(smu, s[0], s[1], nullptr))) return r;
      return 0;
    }
    // Both minimum profiles do the same thing. GFX mask 0x1 selects the minimum level, and memory
    // mask 0x8 selects level 3, the slowest fabric entry.
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK:
      (void)force_clk_levels(smu, SMU_SCLK, 0x1);
      (void)force_clk_levels(smu, SMU_MCLK, 0x8);
      (void)force_clk_levels(smu, SMU_SOCCLK, 0x80);
      return 0;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK: {
      // Peak pins only the GFX and memory clocks to their maximum; the SOC clock limits are left
      // as they were. The minimum is not needed, hence the null pointer in the query.
      const u32 clks2[] = {u32(SMU_SCLK), u32(SMU_UCLK)};
      for (u32 clk : clks2) {
        u32 max = 0;
        if ((r = get_dpm_ultimate_freq(smu, clk, nullptr, &max))) return r;
        if ((r = smu_v12_0_set_soft_freq_limited_range(smu, clk, max, max))) return r;
      }
      return 0;
    }
    default: return 0;
  }
}

// --- Overdrive, profiles, watermarks -----------------------------------------------------------

void set_fine_grain_gfx_freq_parameters(smu_context* smu) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!c) return;
  if (smu_cmn_send_smc_msg(smu, SMU_MSG_GetMinGfxclkFrequency, &c->gfx_default_hard_min_freq)) return;
  if (smu_cmn_send_smc_msg(smu, SMU_MSG_GetMaxGfxclkFrequency, &c->gfx_default_soft_max_freq)) return;
  c->gfx_actual_hard_min_freq = c->gfx_actual_soft_max_freq = 0;
}

// New ranges are written into the CPU-side watermark buffer before the load step, and a failed
// fill skips the load. Null clock_ranges leaves the buffer as it is and goes straight to loading.
int set_watermarks_table(smu_context* smu, void* clock_ranges) {
  u8* wm = static_cast<u8*>(smu->smu_table.watermarks_table);
  if (clock_ranges)
    if (int r = smu_cmn_fill_apu_watermarks(smu, wm, clock_ranges, true)) return r;
  return smu_cmn_load_watermarks_once(smu);
}

// --- Sensors and metrics -------------------------------------------------------------------------

int metrics_value(smu_context* smu, u32 sensor, u32* out) {
  mutex_lock(&smu->metrics_lock);
  int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) {
    switch (sensor) {
      case ZEDUVE_PP_SENSOR_GPU_LOAD: *out = m16(smu, kMGfxActivity) / 100; break;
      // Raw temperature is in hundredths of a degree and the result in thousandths. Dividing first
      // drops the fraction: 4567 becomes 45 and then 45000.
      case ZEDUVE_PP_SENSOR_GPU_TEMP: *out = m16(smu, kMGfxTemp) / 100 * 1000; break;
      case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: *out = m16(smu, kMSocTemp) / 100 * 1000; break;
      // The memory clock sensor reports the fabric slot, at byte offset 2 * 15 = 30. Multiplying
      // by 100 scales a raw 1600 to 160000.
      case ZEDUVE_PP_SENSOR_GFX_MCLK: *out = m16(smu, kMCurrent + 2 * kClkFabric) * 100; break;
      case ZEDUVE_PP_SENSOR_GFX_SCLK: *out = m16(smu, kMCurrent + 2 * kClkGfx) * 100; break;
      case ZEDUVE_PP_SENSOR_VDDGFX: *out = m16(smu, kMVoltGfx); break;
      case ZEDUVE_PP_SENSOR_VDDNB: *out = m16(smu, kMVoltSoc); break;
      // Converts milliwatts to watts with eight fractional bits, so 15000 becomes 3840, which is
      // 15 * 256. Multiplying before dividing keeps the fraction.
      case ZEDUVE_PP_SENSOR_GPU_POWER: *out = u32(m16(smu, kMSocketPower)) * 256 / 1000; break;
      // One helper call computes both shares from the same metrics snapshot, and the requested
      // sensor decides which of them is returned.
      case ZEDUVE_PP_SENSOR_SS_APU_SHARE:
      case ZEDUVE_PP_SENSOR_SS_DGPU_SHARE: {
        u32 apu = 0, dgpu = 0;
        smu_apu_power_shares(m16(smu, kMApuPower), m16(smu, kMStapmNominal), m16(smu, kMStapmCurrent),
                             m16(smu, kMDgpuPower), &apu, &dgpu);
        *out = sensor == ZEDUVE_PP_SENSOR_SS_APU_SHARE ? apu : dgpu;
        break;
      }
      default: r = -EOPNOTSUPP; break;
    }
  }
  mutex_unlock(&smu->metrics_lock);
  return r;
}

int read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  return smu_cmn_read_sensor_locked(smu, sensor, data, size, metrics_value);
}

// Fills the driver's own record and returns its size, or a negative error. The caller gets a
// pointer to a buffer that smu_table keeps and the next call overwrites, so it must not free it.
long get_gpu_metrics(smu_context* smu, void** table) {
  smu_table_context* t = &smu->smu_table;
  auto* g = static_cast<gpu_metrics_v2_2*>(t->gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  mutex_lock(&smu->metrics_lock);
  const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  // Stamps the record as format 2, revision 2 before the fields are filled in. Fields not assigned
  // below keep whatever this call put there.
  smu_cmn_init_soft_gpu_metrics(g, 2, 2);
  // Values are passed on in the firmware's raw units, unlike in metrics_value: a temperature of
  // 4567 stays 4567 here.
  g->temperature_gfx = m16(smu, kMGfxTemp);
  g->temperature_soc = m16(smu, kMSocTemp);
  // The per-core arrays hold eight 16-bit entries each and follow one another directly:
  // temperatures start at 96 and the last one sits at 110, just before the L3 frequencies at 112.
  for (u32 i = 0; i < 8; i++) {
    g->temperature_core[i] = m16(smu, kMCoreTemp + 2 * i);
    g->average_core_power[i] = m16(smu, kMCorePower + 2 * i);
    g->current_coreclk[i] = m16(smu, kMCoreFreq + 2 * i);
  }
  for (u32 i = 0; i < 2; i++) {
    g->temperature_l3[i] = m16(smu, kML3Temp + 2 * i);
    g->current_l3clk[i] = m16(smu, kML3Freq + 2 * i);
  }
  g->average_gfx_activity = m16(smu, kMGfxActivity);
  g->average_mm_activity = m16(smu, kMVcnActivity);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  g->average_socket_power = m16(smu, kMSocketPower);
  g->average_cpu_power = m16(smu, kMPowerCore);
  g->average_soc_power = m16(smu, kMPowerSoc);
  g->average_gfxclk_frequency = m16(smu, kMAvgGfx);
  g->average_socclk_frequency = m16(smu, kMAvgSoc);
  g->average_fclk_frequency = m16(smu, kMAvgFabric);
  g->average_vclk_frequency = m16(smu, kMAvgVcn);
  g->current_gfxclk = m16(smu, kMCurrent + 2 * kClkGfx);
  g->current_socclk = m16(smu, kMCurrent + 2 * kClkSoc);
  g->current_uclk = m16(smu, kMCurrent + 2 * kClkUmc);
  g->current_fclk = m16(smu, kMCurrent + 2 * kClkFabric);
  g->current_vclk = m16(smu, kMCurrent + 2 * kClkVcn);
  g->current_dclk = m16(smu, kMCurrent + 2 * kClkVcnD);
  // The status fills the four bytes up to the STAPM limits.
  g->throttle_status = le32(metrics(smu) + kMThrottler);
  // Translates each firmware throttler bit through kThrottlerMap into the chip-independent
  // numbering. For example, status 0x20 has bit 5 set, which maps to bit 32.
  g->indep_throttle_status = smu_cmn_get_indep_throttler_status(g->throttle_status, kThrottlerMap);
  g->fan_pwm = m16(smu, kMFanPwm);
  mutex_unlock(&smu->metrics_lock);
  *table = g;
  return long(sizeof(gpu_metrics_v2_2));
}

int print_clk_levels(smu_context* smu, u32 clk, char* buf) {
  // The lock covers only the refresh. Nothing after it reads the metrics buffer; the cases below
  // work from the DPM clock table or from firmware messages.
  mutex_lock(&smu->metrics_lock);
  int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  mutex_unlock(&smu->metrics_lock);
  if (r) return r;
  u32 v = 0, min = 0, max = 0;
  switch (clk) {
    case SMU_GFXCLK:
    case SMU_SCLK:
      if ((r = get_dpm_ultimate_freq(smu, SMU_GFXCLK, &min, &max))) return r;
      break;
    case SMU_DCEFCLK:
    case SMU_SOCCLK:
    case SMU_VCLK:
    case SMU_DCLK:
      for (u32 i = 0; i < 8; i++)
        if ((r = vazezi_get_dpm_clk_limited(smu, clk, i, &v))) return r;
      break;
    case SMU_FCLK:
    case SMU_MCLK:
      // Walks levels 3, 2, 1, 0, so the fabric list is visited from slowest to fastest. The
      // decrement inside the condition lets the unsigned counter end at 0 without wrapping into
      // the loop body.
      for (u32 i = 4; i-- > 0;)
        if ((r = vazezi_get_dpm_clk_limited(smu, clk, i, &v))) return r;
      break;
    case SMU_OD_RANGE:
      if (smu->smu_dpm.dpm_level == ZEDUVE_DPM_FORCED_LEVEL_MANUAL) {
        if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetMinGfxclkFrequency, &min))) return r;
        if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetMaxGfxclkFrequency, &max))) return r;
      }
      break;
    default: break;
  }
  return smu_apu_page_offset(buf);
}

// --- Power states, VCN, JPEG ---------------------------------------------------------------------

int get_current_power_state(smu_context* smu) {
  (void)smu;
  // Vazezi keeps no power-state records: the firmware owns its DPM.
  return -EINVAL;
}

// Copies every frequency and voltage pair into the caller's structure. Each entry holds the
// frequency at its start and the voltage four bytes later, so fclocks[3] comes from offsets 152
// and 156. The counts passed to copy must match both the layout above and the destination arrays.
int get_dpm_clock_table(smu_context* smu, void* out) {
  const u8* c = clocks(smu);
  auto* d = static_cast<smu_apu_dpm_clocks*>(out);
  if (!d || !c) return -EINVAL;
  auto copy = [&](smu_apu_dpm_clock* to, u32 base, u32 n) {
    for (u32 i = 0; i < n; i++) to[i] = {le32(c + base + 8 * i), le32(c + base + 8 * i + 4)};
  };
  copy(d->dcef_clocks, kDcf, 8);
  copy(d->soc_clocks, kSoc, 8);
  copy(d->fclocks, kFabric, 4);
  copy(d->mem_clocks, kMem, 4);
  copy(d->vclocks, kVcn, 8);
  copy(d->dclocks, kVcnD, 8);
  return 0;
}

// Inferred from the suspend state alone; the firmware is not asked.
bool is_dpm_running(smu_context* smu) { return !smu->adev->in_suspend; }

// Accepts any state and does nothing, so callers see success.
int gfx_state_change_set(smu_context*, u32) { return 0; }

// Powers the video block up or down through the firmware. When feature 43 is off there is nothing
// to switch, and the call succeeds without sending a message. dpm_set_jpeg_enable follows the same
// pattern with feature 45.
int dpm_set_vcn_enable(smu_context* smu, bool enable) {
  if (!smu_cmn_feature_is_enabled(smu, 43)) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpVcn : SMU_MSG_PowerDownVcn, 0, nullptr);
}

int dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  if (!smu_cmn_feature_is_enabled(smu, 45)) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpJpeg : SMU_MSG_PowerDownJpeg, 0, nullptr);
}

int od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  return smu_apu_od_edit_gfx(smu, type, input, size);
}

// Constant and shared between devices, so per-device state belongs in smu_context and not here.
// C++ requires the designated initialisers to follow the declaration order of smu_ppt_funcs, which
// matters when adding a callback.
constexpr smu_ppt_funcs kFuncs = {
    .get_current_power_state = get_current_power_state,
    .set_default_dpm_table = smu_v12_0_set_default_dpm_tables,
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
    .get_dpm_clock_table = get_dpm_clock_table,
    .init_smc_tables = init_smc_tables,
    .fini_smc_tables = smu_v12_0_fini_smc_tables,
    .check_fw_status = smu_v12_0_check_fw_status,
    .get_vbios_bootup_values = smu_v12_0_get_vbios_bootup_values,
    .check_fw_version = smu_v12_0_check_fw_version,
    .powergate_sdma = smu_v12_0_powergate_sdma,
    .set_gfx_cgpg = smu_v12_0_set_gfx_cgpg,
    .set_driver_table_location = smu_v12_0_set_driver_table_location,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .get_enabled_mask = smu_cmn_get_enabled_mask,
    .feature_is_enabled = smu_cmn_feature_is_enabled,
    .disable_all_features_with_exception = smu_cmn_disable_all_features_with_exception,
    .gfx_off_control = smu_v12_0_gfx_off_control,
    .get_gfx_off_status = smu_v12_0_get_gfxoff_status,
    .mode2_reset = smu_v12_0_mode2_reset,
    .get_dpm_ultimate_freq = get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = smu_v12_0_set_soft_freq_limited_range,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .set_pp_feature_mask = smu_cmn_set_pp_feature_mask,
    .get_gpu_metrics = get_gpu_metrics,
    .gfx_state_change_set = gfx_state_change_set,
    .set_fine_grain_gfx_freq_parameters = set_fine_grain_gfx_freq_parameters,
};

}  // namespace

// Connects a context to this chip's callbacks and maps. It has to run before anything goes through
// ppt_funcs or translates an index. The pointers refer to static constant data, so they stay valid
// for as long as the driver is loaded and must not be freed.
void vazezi_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &kFuncs;
  smu->message_map = kMaps.msg;
  smu->clock_map = kMaps.clk;
  smu->feature_map = nullptr;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = nullptr;
  smu->workload_map = kMaps.workload;
  smu->is_apu = true;
  smu->smc_driver_if_version = 0xE;
}

}  // namespace orv
