// The Vezudo Duro chip table: the SMU 13 APU.  It keeps the APU pattern
// (DPM clock table from the firmware, fine-grain GFX limits, workload
// profiles, watermarks, metrics behind the sensors and the GPU metrics) and
// takes its firmware checks, boot values, driver-table location and GFXOFF
// control from the SMU 13 operations.  Its clock table lists data-fabric
// p-states (p-state 0 the highest), its powers come in mW and its soft
// ranges are refused for a clock whose DPM is off.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// --- Maps ------------------------------------------------------------------------------------

struct MsgRow {
  // generic indexes Maps::msg and id is the number sent to the firmware. Both are plain u32, so
  // swapping them in a row would still compile.
  u32 generic, id;
};
#define M(name, id) {SMU_MSG_##name, id}
// A generic message without a row keeps the empty entry that Maps starts with, so an operation
// that sends a new message needs its row here first.
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1), M(GetSmuVersion, 2), M(GetDriverIfVersion, 3), M(EnableGfxOff, 4), M(PowerDownVcn, 6),
    M(PowerUpVcn, 7), M(SetHardMinVcn, 8), M(ActiveProcessNotify, 10), M(PrepareMp1ForUnload, 12),
    M(SetDriverDramAddrHigh, 13), M(SetDriverDramAddrLow, 14), M(TransferTableSmu2Dram, 15),
    M(TransferTableDram2Smu, 16), M(GfxDeviceDriverReset, 17), M(GetEnabledSmuFeatures, 18),
    M(SetHardMinSocclkByFreq, 19), M(SetSoftMinVcn, 21), M(GetGfxclkFrequency, 23), M(GetFclkFrequency, 24),
    M(AllowGfxOff, 25), M(DisallowGfxOff, 26), M(SetSoftMaxGfxClk, 27), M(SetHardMinGfxClk, 28),
    M(SetSoftMaxSocclkByFreq, 29), M(SetSoftMaxFclkByFreq, 30), M(SetSoftMaxVcn, 31),
    M(SetPowerLimitPercentage, 32), M(PowerDownJpeg, 33), M(PowerUpJpeg, 34), M(SetHardMinFclkByFreq, 35),
    M(SetSoftMinSocclkByFreq, 36),
};
#undef M

// Arrays indexed by the driver's generic numbers, holding the firmware's own numbers. The
// constructor runs at compile time, so a row whose index lies outside its array fails the build
// instead of writing past the end.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  smu_index_mapping workload[WORKLOAD_PROFILE_COUNT] = {};
  constexpr Maps() {
    // The second argument is true for each row, so these messages do not differ in that flag.
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, true);
    // Pairs of {generic feature, firmware feature bit}. For example {7, 9} makes generic feature 7
    // translate to bit 9. Generic numbers that are not listed keep the empty mapping.
    const u32 features[][2] = {{1, 19},  {3, 14},  {7, 9},   {12, 20}, {13, 21}, {14, 22}, {15, 3},  {16, 4},
                               {17, 5},  {31, 13}, {32, 28}, {33, 30}, {34, 31}, {55, 55}, {60, 0},  {61, 1},
                               {62, 11}, {63, 16}, {64, 17}, {65, 18}, {66, 23}, {69, 34}, {70, 35}, {71, 36},
                               {72, 37}, {73, 38}, {74, 39}, {75, 52}, {76, 41}, {77, 42}, {78, 43}, {79, 44},
                               {80, 45}, {81, 46}, {82, 47}, {83, 48}, {84, 49}, {89, 53}};
    for (const auto& f : features) feature[f[0]] = index_map(f[1]);
    table[SMU_TABLE_WATERMARKS] = index_map(1);
    table[SMU_TABLE_CUSTOM_DPM] = index_map(2);
    table[SMU_TABLE_DPMCLOCKS] = index_map(4);
    table[SMU_TABLE_SMU_METRICS] = index_map(7);
    // Pairs of {generic profile, firmware workload number}. Generic profiles 0 and 2 have no pair,
    // so their entries stay empty.
    const u32 workloads[][2] = {{1, 0}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};
    for (const auto& w : workloads) workload[w[0]] = index_map(w[1]);
  }
};
// Static storage matters here: vezudo_duro_set_ppt_funcs stores pointers into this object in the
// context, and they must outlive it.
constexpr Maps kMaps;

// --- Layouts ---------------------------------------------------------------------------------

// DPM clock table (32-bit MHz values).
constexpr u32 kSocClocks = 96, kVcnClocks = 128, kVcnDClocks = 160, kDfPstates = 224, kDfPstateBytes = 16,
              kCounts = 288, kMinGfx = 296, kMaxGfx = 300;
// The counts' bytes, and the arrays they index.
constexpr u32 kCountSoc = 2, kCountVcn = 3, kCountDf = 4;
// Capacities of the arrays above, which keep a lookup inside its own array. Eight 4-byte SOC
// levels from byte 96 end at 128, where the VCN clocks start, and four 16-byte p-states from byte
// 224 end at 288, where the counts start.
constexpr u32 kMaxSocLevels = 8, kMaxVcnLevels = 8, kMaxDfPstates = 4;

// Metrics table (16-bit fields unless stated).
constexpr u32 kMGfxClk = 0, kMSocClk = 2, kMVcnClk = 4, kMVcnDClk = 6, kMMemClk = 8, kMGfxActivity = 12,
              kMVcnActivity = 14, kMVoltGfx = 16, kMVoltSoc = 18, kMPowerCore = 24, kMPowerSoc = 26, kMCoreFreq = 28,
              kMCorePower = 44, kMCoreTemp = 60, kML3Freq = 76, kML3Temp = 78, kMGfxTemp = 80, kMSocTemp = 82,
              kMThrottler = 84, kMSocketPower = 86, kMStapmNominal = 88, kMStapmCurrent = 90,
              kMApuPower = 92,    // 32-bit, mW
              kMDgpuPower = 96;   // 32-bit, mW

constexpr u32 kFeatureFclkDpm = SMU_FEATURE_DPM_FCLK_BIT, kFeatureVcnDpm = SMU_FEATURE_VCN_DPM_BIT;
// Bits 0, 11 and 13 to 19 of the first feature word. is_dpm_running needs just one of them set.
constexpr u32 kDpmRunningBits = 0xFE801;
constexpr u32 kGpuMetricsBytes = 120;   // format 2, content 1

// Built byte by byte, so the offset needs no alignment and the result does not depend on the
// host's byte order.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to u32 before its shift, because as a promoted int a value of 0x80 or
// more would be shifted into the sign bit.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
const u8* clocks(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.clocks_table); }
const u8* metrics(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.metrics_table); }
// Reads the cached metrics copy, so callers hold metrics_lock and refresh the table first.
// Otherwise another thread could replace the bytes between two reads.
u16 m16(smu_context* smu, u32 off) { return le16(metrics(smu) + off); }
u32 m32(smu_context* smu, u32 off) { return le32(metrics(smu) + off); }

// A count the firmware gives, bounded by the array it indexes.
u32 bounded_count(smu_context* smu, u32 which, u32 limit) {
  // The caller must have checked that the clock table exists. A firmware count of 12 against a
  // limit of 8 gives 8, while a count of 5 passes unchanged.
  const u32 n = clocks(smu)[kCounts + which];
  return n < limit ? n : limit;
}

// --- Tables ----------------------------------------------------------------------------------

int init_smc_tables(smu_context* smu) {
  // Declares the three tables shared with the firmware, then allocates the driver's own copies.
  // The sizes given here and to kzalloc must stay the same for each table.
  smu_table_context* t = &smu->smu_table;
  // Registers a table of the given size with 4096-byte alignment in VRAM. Its address fields start
  // out null.
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_WATERMARKS, VEZUDO_DURO_WATERMARKS_BYTES);
  set(SMU_TABLE_DPMCLOCKS, VEZUDO_DURO_DPMCLOCKS_BYTES);
  set(SMU_TABLE_SMU_METRICS, VEZUDO_DURO_METRICS_BYTES);
  // Zeroed memory matters: until the firmware's table is copied in, the level counts read 0 and
  // get_dpm_freq_by_index refuses each index instead of returning stray values.
  t->clocks_table = kzalloc(VEZUDO_DURO_DPMCLOCKS_BYTES, GFP_KERNEL);
  t->metrics_table = kzalloc(VEZUDO_DURO_METRICS_BYTES, GFP_KERNEL);
  t->metrics_time = 0;
  t->watermarks_table = kzalloc(VEZUDO_DURO_WATERMARKS_BYTES, GFP_KERNEL);
  t->gpu_metrics_table = kzalloc(kGpuMetricsBytes, GFP_KERNEL);
  // The four allocations are checked together, and the && chain creates the DPM context only when
  // they all succeeded. Any failure falls through to the shared teardown below.
  if (t->clocks_table && t->metrics_table && t->watermarks_table && t->gpu_metrics_table &&
      !smu_apu_alloc_dpm_context(smu)) {
    // Set on the success path only, so a failed start does not record a size for the metrics
    // record.
    t->gpu_metrics_table_size = kGpuMetricsBytes;
    return 0;
  }
  (void)smu_v12_0_fini_smc_tables(smu);
  return -ENOMEM;
}

// --- Clocks ----------------------------------------------------------------------------------

bool clk_dpm_enabled(smu_context* smu, u32 clk) {
  // Hands this chip's VCN and FCLK feature numbers to the shared APU check. The range functions
  // below use the answer to choose between table values, boot values and refusal.
  return smu_cmn_apu_clk_dpm_enabled(smu, clk, kFeatureVcnDpm, kFeatureFclkDpm);
}

// Translates a level index into MHz through the firmware's clock table. GFXCLK has no levels here,
// only the minimum and maximum that get_dpm_ultimate_freq reads, so it gets -EINVAL like any clock
// without a case.
int get_dpm_freq_by_index(smu_context* smu, u32 clk, u32 index, u32* value) {
  const u8* c = clocks(smu);
  if (!c || !value) return -EINVAL;
  switch (clk) {
    case SMU_VCLK:
    case SMU_DCLK:
      // VCLK and DCLK have separate arrays but share one count. An index equal to the count is
      // already refused, and *value is then left untouched.
      if (index >= bounded_count(smu, kCountVcn, kMaxVcnLevels)) return -EINVAL;
      *value = le32(c + (clk == SMU_VCLK ? kVcnClocks : kVcnDClocks) + 4 * index);
      return 0;
    case SMU_SOCCLK:
      if (index >= bounded_count(smu, kCountSoc, kMaxSocLevels)) return -EINVAL;
      *value = le32(c + kSocClocks + 4 * index);
      return 0;
    case SMU_UCLK:
    case SMU_MCLK:
    case SMU_FCLK:
      // A p-state record is 16 bytes, with FCLK in its first word and the memory clock in the
      // next. UCLK at index 2 is therefore read from byte 224 + 32 + 4 = 260.
      if (index >= bounded_count(smu, kCountDf, kMaxDfPstates)) return -EINVAL;
      *value = le32(c + kDfPstates + kDfPstateBytes * index + (clk == SMU_FCLK ? 0 : 4));
      return 0;
    default: return -EINVAL;
  }
}

// The level count of a clock's table (0 without a table).
u32 level_count(smu_context* smu, u32 clk) {
  // Uses the same bounded counts as get_dpm_freq_by_index, so each index below the returned count
  // is accepted there. The two switches must stay in step.
  if (!clocks(smu)) return 0;
  switch (clk) {
    case SMU_VCLK:
    case SMU_DCLK: return bounded_count(smu, kCountVcn, kMaxVcnLevels);
    case SMU_SOCCLK: return bounded_count(smu, kCountSoc, kMaxSocLevels);
    case SMU_UCLK:
    case SMU_MCLK:
    case SMU_FCLK: return bounded_count(smu, kCountDf, kMaxDfPstates);
    default: return 0;
  }
}

// Gives the lowest and highest MHz of a clock, and either pointer may be null. With DPM on the
// values come from the clock table; with DPM off both ends are the boot clock, because the
// frequency cannot move.
int get_dpm_ultimate_freq(smu_context* smu, u32 clk, u32* min, u32* max) {
  if (!clk_dpm_enabled(smu, clk)) {
    const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
    u32 v = 0;
    switch (clk) {
      case SMU_GFXCLK:
      case SMU_SCLK: v = b.gfxclk; break;
      case SMU_VCLK: v = b.vclk; break;
      case SMU_DCLK: v = b.dclk; break;
      case SMU_SOCCLK: v = b.socclk; break;
      case SMU_UCLK:
      case SMU_MCLK: v = b.uclk; break;
      case SMU_FCLK: v = b.fclk; break;
      default: break;
    }
    // Boot values are a hundred times finer than MHz, so 80000 becomes 800. A clock without a case
    // above gives 0, which set_performance_level takes as nothing to set.
    if (min) *min = v / 100;
    if (max) *max = v / 100;
    return 0;
  }
  const u8* c = clocks(smu);
  if (!c) return -EINVAL;
  int r;
  // A count of 0 asks for level 0xFFFFFFFF, which the lookup refuses.
  if (max) {
    switch (clk) {
      case SMU_GFXCLK:
      case SMU_SCLK: *max = le32(c + kMaxGfx); break;
      case SMU_UCLK:
      case SMU_FCLK:
      case SMU_MCLK:
        // P-states run from highest to lowest, so index 0 is the maximum.
        if ((r = get_dpm_freq_by_index(smu, clk, 0, max))) return r;
        break;
      case SMU_VCLK:
      case SMU_DCLK:
      case SMU_SOCCLK:
        // These arrays are read as ascending, so the last level is the maximum. With 5 levels that
        // is index 4.
        if ((r = get_dpm_freq_by_index(smu, clk, level_count(smu, clk) - 1, max))) return r;
        break;
      default: return -EINVAL;
    }
  }
  if (min) {
    if (clk > SMU_MCLK) return -EINVAL;
    switch (clk) {
      case SMU_UCLK:
      case SMU_FCLK:
      case SMU_MCLK:
        // The mirror of the maximum: with 4 p-states the lowest frequency sits at index 3.
        if ((r = get_dpm_freq_by_index(smu, clk, level_count(smu, clk) - 1, min))) return r;
        break;
      case SMU_VCLK:
      case SMU_DCLK:
      case SMU_SOCCLK:
        if ((r = get_dpm_freq_by_index(smu, clk, 0, min))) return r;
        break;
      case SMU_GFXCLK:
      case SMU_SCLK: *min = le32(c + kMinGfx); break;
      default: return -EINVAL;
    }
  }
  return 0;
}

// Sends a {min, max} pair in MHz as two messages. UCLK and MCLK have no message pair here and get
// -EINVAL. VCLK and DCLK share the VCN pair, so a range set for one replaces that of the other.
int vezudo_duro_set_soft_freq_limited_range(smu_context* smu, u32 clk, u32 min, u32 max) {
  if (!clk_dpm_enabled(smu, clk)) return -EINVAL;
  u32 lo, hi;
  switch (clk) {
    case SMU_GFXCLK:
    case SMU_SCLK: lo = SMU_MSG_SetHardMinGfxClk, hi = SMU_MSG_SetSoftMaxGfxClk; break;
    case SMU_VCLK:
    case SMU_DCLK: lo = SMU_MSG_SetHardMinVcn, hi = SMU_MSG_SetSoftMaxVcn; break;
    case SMU_SOCCLK: lo = SMU_MSG_SetHardMinSocclkByFreq, hi = SMU_MSG_SetSoftMaxSocclkByFreq; break;
    case SMU_FCLK: lo = SMU_MSG_SetHardMinFclkByFreq, hi = SMU_MSG_SetSoftMaxFclkByFreq; break;
    default: return -EINVAL;
  }
  // The minimum goes first. If it fails, the maximum is not sent and the firmware keeps its
  // earlier one.
  const int r = smu_cmn_send_smc_msg_with_param(smu, lo, min, nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, hi, max, nullptr);
}

// The zero test is needed because __builtin_ctz and __builtin_clz are undefined for 0. An empty
// mask therefore selects level 0 in both helpers.
u32 lowest_bit(u32 mask) { return mask ? u32(__builtin_ctz(mask)) : 0; }
u32 highest_bit(u32 mask) { return mask ? u32(31 - __builtin_clz(mask)) : 0; }

// Turns a mask of allowed levels into a frequency range. For SOCCLK a mask of 0x6 selects levels 1
// and 2 as the two ends, and gaps between the lowest and highest bit are ignored.
int force_clk_levels(smu_context* smu, u32 clk, u32 mask) {
  switch (clk) {
    case SMU_VCLK:
    case SMU_DCLK:
    case SMU_SOCCLK:
    case SMU_FCLK: break;
    default: return -EINVAL;
  }
  u32 lo = 0, hi = 0;
  // Both ends are looked up before anything is sent, so a mask that names a level beyond the table
  // changes nothing in the firmware.
  int r = get_dpm_freq_by_index(smu, clk, lowest_bit(mask), &lo);
  if (!r) r = get_dpm_freq_by_index(smu, clk, highest_bit(mask), &hi);
  return r ? r : vezudo_duro_set_soft_freq_limited_range(smu, clk, lo, hi);
}

// Works in two passes: the switch fills bounds for three clocks, then the loop sends them. MANUAL
// and PROFILE_EXIT return before the loop and leave the current ranges alone.
int set_performance_level(smu_context* smu, u32 level) {
  u32 bounds[3][2] = {};   // {min, max} of SCLK, FCLK and SOCCLK
  const u32 clks[3] = {u32(SMU_SCLK), u32(SMU_FCLK), u32(SMU_SOCCLK)};
  // lo puts the minimum into the lower bound and hi puts the maximum into the upper one; otherwise
  // the opposite end is used. With a range of 400 to 1800, HIGH gives {1800, 1800}, LOW gives
  // {400, 400} and AUTO gives {400, 1800}.
  auto ultimate = [&](bool lo, bool hi) {
    for (u32 i = 0; i < 3; i++) {
      u32 min = 0, max = 0;
      // A clock whose range cannot be read keeps zero bounds and is skipped by the sending loop
      // instead of failing the whole request.
      if (get_dpm_ultimate_freq(smu, clks[i], &min, &max)) continue;
      bounds[i][0] = lo ? min : max;
      bounds[i][1] = hi ? max : min;
    }
  };
  switch (level) {
    case ZEDUVE_DPM_FORCED_LEVEL_HIGH: ultimate(false, true); break;
    case ZEDUVE_DPM_FORCED_LEVEL_LOW: ultimate(true, false); break;
    case ZEDUVE_DPM_FORCED_LEVEL_AUTO: ultimate(true, true); break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK: break;
    case ZEDUVE_DPM_FORCED_LEVEL_MANUAL:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT: return 0;
    default: printk(KERN_ERR "zeduve: Invalid performance level %d\n", int(level)); return -EINVAL;
  }
  for (u32 i = 0; i < 3; i++) {
    // Zero means no bound was chosen. The PROFILE levels that reach this loop leave each pair at
    // zero, so they send nothing and return 0.
    if (!bounds[i][0] || !bounds[i][1]) continue;
    const int r = vezudo_duro_set_soft_freq_limited_range(smu, clks[i], bounds[i][0], bounds[i][1]);
    if (r) return r;
    smu_apu_dpm_context* c = smu_apu_ctx(smu);
    // The context's GFX limits are updated only after both messages succeeded, so they do not
    // record a range the firmware refused.
    if (clks[i] == SMU_SCLK && c) {
      c->gfx_actual_hard_min_freq = bounds[i][0];
      c->gfx_actual_soft_max_freq = bounds[i][1];
    }
  }
  return 0;
}

// Takes the default GFX limits from the firmware's clock table, so that table must have been read
// before. The actual limits restart at 0 until a later setting fills them.
void set_fine_grain_gfx_freq_parameters(smu_context* smu) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  const u8* t = clocks(smu);
  if (!c || !t) return;
  c->gfx_default_hard_min_freq = le32(t + kMinGfx);
  c->gfx_default_soft_max_freq = le32(t + kMaxGfx);
  c->gfx_actual_hard_min_freq = c->gfx_actual_soft_max_freq = 0;
}

// Reads each level after the current value; writes no text.
int print_clk_levels(smu_context* smu, u32 clk, char* buf) {
  // The result on success is the buffer's offset within its page, also for a clock without a case.
  // An error code replaces it when a read fails.
  const int len = smu_apu_page_offset(buf);
  u32 cur = 0, v = 0;
  int r = 0;
  // Refresh and read happen under one hold of metrics_lock, so the value belongs to the table just
  // fetched. The outer r carries any failure past the switch.
  auto current_from_metrics = [&](u32 off) {
    mutex_lock(&smu->metrics_lock);
    r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
    if (!r) cur = m16(smu, off);
    mutex_unlock(&smu->metrics_lock);
    return r;
  };
  switch (clk) {
    case SMU_VCLK: r = current_from_metrics(kMVcnClk); break;
    case SMU_DCLK: r = current_from_metrics(kMVcnDClk); break;
    case SMU_SOCCLK: r = current_from_metrics(kMSocClk); break;
    case SMU_MCLK: r = current_from_metrics(kMMemClk); break;
    // FCLK is asked from the firmware by message, unlike the other clocks here, which come from
    // the metrics table.
    case SMU_FCLK: r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetFclkFrequency, &cur); break;
    default: return len;
  }
  if (r) return r;
  const u32 n = level_count(smu, clk);
  // P-states are stored from highest to lowest, so these two clocks are walked backwards to go
  // upwards in frequency. With 4 p-states the indices are 3, 2, 1, 0.
  const bool from_last = clk == SMU_FCLK || clk == SMU_MCLK;
  for (u32 i = 0; i < n; i++)
    if ((r = get_dpm_freq_by_index(smu, clk, from_last ? n - 1 - i : i, &v))) return r;
  return len;
}

// --- Sensors and metrics -------------------------------------------------------------------------

int metrics_value(smu_context* smu, u32 sensor, u32* out) {
  // Takes metrics_lock itself, so callers must not hold it. If the refresh fails, *out stays
  // unwritten and the error is returned after the unlock.
  mutex_lock(&smu->metrics_lock);
  int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) {
    switch (sensor) {
      // Activity is stored in hundredths of a percent, so 5000 reads as 50.
      case ZEDUVE_PP_SENSOR_GPU_LOAD: *out = m16(smu, kMGfxActivity) / 100u; break;
      // The division comes first, so fractions of a degree are dropped: 4567 becomes 45 and is
      // reported as 45000 millidegrees.
      case ZEDUVE_PP_SENSOR_GPU_TEMP: *out = m16(smu, kMGfxTemp) / 100u * 1000u; break;
      case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: *out = m16(smu, kMSocTemp) / 100u * 1000u; break;
      // Converts MHz to units of 10 kHz, so 1600 is reported as 160000.
      case ZEDUVE_PP_SENSOR_GFX_MCLK: *out = m16(smu, kMMemClk) * 100u; break;
      case ZEDUVE_PP_SENSOR_GFX_SCLK: *out = m16(smu, kMGfxClk) * 100u; break;
      case ZEDUVE_PP_SENSOR_VDDGFX: *out = m16(smu, kMVoltGfx); break;
      case ZEDUVE_PP_SENSOR_VDDNB: *out = m16(smu, kMVoltSoc); break;
      // Converts mW to watts with 8 fraction bits. 15000 mW gives 15000 * 256 / 1000 = 3840, which
      // is 15 << 8.
      case ZEDUVE_PP_SENSOR_GPU_POWER: *out = u32(m16(smu, kMSocketPower)) * 256u / 1000u; break;
      case ZEDUVE_PP_SENSOR_SS_APU_SHARE:
      case ZEDUVE_PP_SENSOR_SS_DGPU_SHARE: {
        // The powers are in mW, the STAPM limits in W.
        u32 apu = 0, dgpu = 0;
        smu_apu_power_shares(m32(smu, kMApuPower) / 1000u, m16(smu, kMStapmNominal), m16(smu, kMStapmCurrent),
                             m32(smu, kMDgpuPower) / 1000u, &apu, &dgpu);
        *out = sensor == ZEDUVE_PP_SENSOR_SS_APU_SHARE ? apu : dgpu;
        break;
      }
      // Falls through to the unlock below; returning from here would leave metrics_lock held.
      default: r = -EOPNOTSUPP; break;
    }
  }
  mutex_unlock(&smu->metrics_lock);
  return r;
}

int read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  // metrics_value is passed as the callback that reads one sensor, so the handling of data and
  // size stays in the shared helper.
  return smu_cmn_read_sensor_locked(smu, sensor, data, size, metrics_value);
}

long get_gpu_metrics(smu_context* smu, void** table) {
  // Fills the record allocated by init_smc_tables and hands out a pointer to it. The context keeps
  // ownership, and the next call overwrites the same memory.
  auto* g = static_cast<gpu_metrics_v2_2*>(smu->smu_table.gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  mutex_lock(&smu->metrics_lock);
  const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  // Content 1 ends before the independent throttler status: only the
  // record's first 120 bytes are filled.
  smu_cmn_init_soft_gpu_metrics(g, 2, 1);
  g->temperature_gfx = m16(smu, kMGfxTemp);
  g->temperature_soc = m16(smu, kMSocTemp);
  // Each per-core array holds eight 16-bit fields. Core 7's temperature is at 60 + 14 = 74, just
  // before the L3 frequency at 76.
  for (u32 i = 0; i < 8; i++) {
    g->temperature_core[i] = m16(smu, kMCoreTemp + 2 * i);
    g->average_core_power[i] = m16(smu, kMCorePower + 2 * i);
    g->current_coreclk[i] = m16(smu, kMCoreFreq + 2 * i);
  }
  g->temperature_l3[0] = m16(smu, kML3Temp);
  g->current_l3clk[0] = m16(smu, kML3Freq);
  g->average_gfx_activity = m16(smu, kMGfxActivity);
  g->average_mm_activity = m16(smu, kMVcnActivity);
  g->average_socket_power = m16(smu, kMSocketPower);
  g->average_gfx_power = m16(smu, kMPowerCore);
  g->average_soc_power = m16(smu, kMPowerSoc);
  g->average_gfxclk_frequency = m16(smu, kMGfxClk);
  g->average_socclk_frequency = m16(smu, kMSocClk);
  // One metrics field feeds both frequencies, so the record reports the same number for UCLK and
  // FCLK.
  g->average_uclk_frequency = g->average_fclk_frequency = m16(smu, kMMemClk);
  g->average_vclk_frequency = m16(smu, kMVcnClk);
  g->average_dclk_frequency = m16(smu, kMVcnDClk);
  g->throttle_status = m16(smu, kMThrottler);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  mutex_unlock(&smu->metrics_lock);
  *table = g;
  // The size returned is that of the filled part, not sizeof the structure, which has further
  // fields after it.
  return long(kGpuMetricsBytes);
}

// --- Overdrive, watermarks ---------------------------------------------------------------------

int od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  // Custom GFX limits are accepted only in the manual level, since other levels send their own GFX
  // range and would compete with the user's.
  if (smu->smu_dpm.dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL) return -EINVAL;
  return smu_apu_od_edit_gfx(smu, type, input, size);
}

int set_watermarks_table(smu_context* smu, void* clock_ranges) {
  u8* wm = static_cast<u8*>(smu->smu_table.watermarks_table);
  if (!wm || !clock_ranges) return -EINVAL;
  // The table is filled first and uploaded only if that worked, so a bad set of clock ranges does
  // not reach the firmware.
  if (int r = smu_cmn_fill_apu_watermarks(smu, wm, clock_ranges, false)) return r;
  return smu_cmn_load_watermarks_once(smu);
}

// --- Start-up, features, reset, VCN and JPEG ------------------------------------------------------

int system_features_control(smu_context* smu, bool enable) {
  int r = 0;
  // The unload message is sent only when features go off. Its result is passed on to the shared
  // reload step, which therefore runs in both directions.
  if (!enable) r = smu_cmn_send_smc_msg(smu, SMU_MSG_PrepareMp1ForUnload, nullptr);
  return smu_cmn_apu_reload_features(smu, enable, r);
}

int get_enabled_mask(smu_context* smu, u32* mask, u32 num) { return smu_cmn_get_enabled_32_bits_mask(smu, mask, num); }

bool is_dpm_running(smu_context* smu) {
  // A failed read counts as not running. Two words are fetched, but the bits tested lie in the
  // first.
  u32 words[2] = {};
  if (smu_cmn_get_enabled_32_bits_mask(smu, words, 2)) return false;
  return (words[0] & kDpmRunningBits) != 0;
}

int post_init(smu_context* smu) {
  const int r = smu_cmn_send_smc_msg(smu, SMU_MSG_EnableGfxOff, nullptr);
  if (r) printk(KERN_ERR "zeduve: Failed to Enable GfxOff!\n");
  return r;
}

int mode2_reset(smu_context* smu) {
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GfxDeviceDriverReset, 2, nullptr);
  if (r) printk(KERN_ERR "zeduve: Failed to mode reset!\n");
  return r;
}

int dpm_set_vcn_enable(smu_context* smu, bool enable) {
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpVcn : SMU_MSG_PowerDownVcn, 0, nullptr);
}

int dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpJpeg : SMU_MSG_PowerDownJpeg, 0, nullptr);
}

// Designated initializers must follow the declaration order of smu_ppt_funcs, and a member left
// out keeps its default. A new operation has to be inserted at its place in that order.
constexpr smu_ppt_funcs kFuncs = {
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
    .init_smc_tables = init_smc_tables,
    .fini_smc_tables = smu_v12_0_fini_smc_tables,
    .check_fw_status = smu_v13_0_check_fw_status,
    .get_vbios_bootup_values = smu_v13_0_get_vbios_bootup_values,
    .check_fw_version = smu_v13_0_check_fw_version,
    .set_driver_table_location = smu_v13_0_set_driver_table_location,
    .system_features_control = system_features_control,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .get_enabled_mask = get_enabled_mask,
    .gfx_off_control = smu_v13_0_gfx_off_control,
    .mode2_reset = mode2_reset,
    .get_dpm_ultimate_freq = get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = vezudo_duro_set_soft_freq_limited_range,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .get_gpu_metrics = get_gpu_metrics,
    .post_init = post_init,
    .set_fine_grain_gfx_freq_parameters = set_fine_grain_gfx_freq_parameters,
};

}  // namespace

// Gives other source files access to the lookup, whose own definition is private to the unnamed
// namespace.
int vezudo_duro_get_dpm_freq_by_index(smu_context* smu, u32 clk, u32 index, u32* value) {
  return get_dpm_freq_by_index(smu, clk, index, value);
}

// Connects a context to this chip. The message, feature and table maps must be in place before any
// operation runs, since the shared code translates generic numbers through them. Clock and
// power-source maps are null because this chip defines none.
void vezudo_duro_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &kFuncs;
  smu->message_map = kMaps.msg;
  smu->clock_map = nullptr;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = nullptr;
  smu->workload_map = kMaps.workload;
  smu->is_apu = true;
}

}  // namespace orv
