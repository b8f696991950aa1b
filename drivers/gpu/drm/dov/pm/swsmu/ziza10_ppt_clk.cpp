// The Ziza10 chip table's clocks, metrics and sensors: DPM tables from the
// firmware, UMD p-state clocks, the metrics layouts by firmware version,
// sensors and GPU metrics, clock listing and forcing, display clock
// requests and watermarks, PCIe levels, thermal range, fan and power limit.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Decodes the firmware's metrics table and the driver's power tables from raw little-endian bytes,
// and turns them into clock, sensor, display and limit requests. Metrics readers first pick a byte
// layout from chip and firmware version, then hold metrics_lock while they refresh and decode the
// shared metrics_table; the fan reader skips the layout step. The p-state clocks come from the DPM
// tables in the shared dpm_context, so ziza10_set_default_dpm_table has to run before
// ziza10_populate_umd_state_clk. Watermark rows leave a flag in watermarks_bitmap that the later
// display-count message depends on.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to u32 before its shift because a byte of 0x80 or more shifted by 24
// would not fit in a signed int. The lower three bytes fit in one.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
void put16(u8* p, u16 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}

smu_11_0_dpm_context* dpm(smu_context* smu) { return static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context); }
const u8* pptable(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.driver_pptable); }

// The metrics layouts.
enum Layout { kCommon, kZiza10Newer, kZiza12Older, kZiza12Newer };

// Asks for the firmware version on each call and writes *out only on success, so callers must
// check the result before using the layout.
int layout_of(smu_context* smu, Layout* out) {
  u32 v = 0;
  const int r = smu_cmn_get_smc_version(smu, nullptr, &v);
  if (r) {
    printk(KERN_ERR "zeduve: Failed to get smu version!\n");
    return r;
  }
  const u32 c = smu->adev->asic_type;
  // The comparisons are strict: a CHIP_ZIZA12 at exactly 0x341c00 is still kZiza12Older, and
  // 0x341c01 is the first newer one. CHIP_ZIZA14 shares the newer Ziza10 layout but has its own
  // version threshold.
  if ((c == CHIP_ZIZA10 && v > 0x2a3b00) || (c == CHIP_ZIZA14 && v > 0x351f00)) *out = kZiza10Newer;
  else if (c == CHIP_ZIZA12) *out = v > 0x341c00 ? kZiza12Newer : kZiza12Older;
  else *out = kCommon;
  return 0;
}

// Average GFXCLK: offset 18, or in a newer layout above 15 percent activity
// the value before deep sleep.
u32 average_gfxclk(const u8* m, Layout l) {
  const bool newer = l == kZiza10Newer || l == kZiza12Newer;
  // Byte 24 is the graphics activity. At exactly 15 the value at offset 18 is still used; from 16
  // up a newer layout switches to its other average.
  if (!newer || le16(m + 24) <= 15) return le16(m + 18);
  return le16(m + (l == kZiza12Newer ? 70 : 64));
}

// Translates a metrics member number into a value from the table. Only the average GFXCLK depends
// on the layout; the other offsets are common to all four. An unknown member yields 0xFFFFFFFF
// rather than an error, and ziza10_get_smu_metrics_data still returns 0 for it.
u32 member_of(const u8* m, Layout l, u32 member) {
  switch (member) {
    case 0: return le16(m + 0);
    case 1: return le16(m + 2);
    case 2: return le16(m + 4);
    case 3: return le16(m + 8);    // VCLK, firmware clock 4
    case 5: return le16(m + 6);    // DCLK, firmware clock 3
    case 8: return le16(m + 10);   // DCEFCLK, firmware clock 5
    case 10: return average_gfxclk(m, l);
    case 11: return le16(m + 20);
    case 13: return le16(m + 22);
    case 16: return le16(m + 24);
    case 17: return le16(m + 26);
    // Shifts the power reading left to leave eight fraction bits, so 120 becomes 30720.
    case 19: return u32(le16(m + 32)) << 8;
    // Temperatures are scaled by 1000, so a reading of 65 is returned as 65000.
    case 20: return le16(m + 34) * 1000u;
    case 21: return le16(m + 36) * 1000u;
    case 22: return le16(m + 38) * 1000u;
    case 23: return le16(m + 40) * 1000u;
    case 24: return le16(m + 46) * 1000u;
    case 26: return le32(m + 56);
    case 27: return le16(m + 62);
    default: return 0xFFFFFFFF;
  }
}

// Firmware throttler bit -> independent throttler bit.
constexpr u8 kThrottlerMap[32] = {0,  35, 36, 34, 38, 40, 41, 39, 42, 43, 0, 0, 16, 17, 0, 1,
                                  2,  3,  57, 56, 23, 0,  0,  0,  0,  0,  0, 0, 0,  0,  0, 0};

// PCIe rates in tenths of GT/s, indexed from zero by the link speed byte of the newer layouts:
// index 3 is 160, or 16 GT/s.
constexpr u16 kLinkSpeed[] = {25, 50, 80, 160};

// Works in hundredths of a millivolt to keep the 6.25 mV step in integers: a vid of 80 gives
// (155000 - 50000) / 100 = 1050 mV. Any remaining fraction is cut off.
u16 vid_to_mv(u8 vid) { return u16((155000 - 625 * int(vid)) / 100); }

int ziza10_get_current_clk_freq_by_table(smu_context* smu, u32 clk_type, u32* value) {
  // Goes from the driver's clock type to the firmware's clock number, then to a metrics member.
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return -EINVAL;
  // Indexed by firmware clock number. Entries 3 and 4 look swapped because the firmware puts DCLK
  // before VCLK while the member numbers do the reverse: clock 4 gives member 3, which member_of
  // reads at offset 8 as VCLK.
  static constexpr u32 kMember[] = {0, 1, 2, 5, 3, 8};
  // Keeps the index inside the six entries of kMember, as firmware clocks such as 6, 7 and 8 have
  // no entry there.
  if (chip > 5) return -EINVAL;
  return ziza10_get_smu_metrics_data(smu, kMember[chip], value);
}

// Returns a pointer into the shared DPM context, not a copy. SMU_FCLK resolves to the SOCCLK
// table, and a missing context or unlisted clock gives null, which callers have to check.
smu_11_0_dpm_table* table_of(smu_context* smu, u32 clk_type) {
  smu_11_0_dpm_context* d = dpm(smu);
  if (!d) return nullptr;
  switch (clk_type) {
    case SMU_GFXCLK:
    case SMU_SCLK: return &d->gfx_table;
    case SMU_SOCCLK:
    case SMU_FCLK: return &d->soc_table;
    case SMU_UCLK:
    case SMU_MCLK: return &d->uclk_table;
    case SMU_VCLK: return &d->vclk_table;
    case SMU_DCLK: return &d->dclk_table;
    case SMU_DCEFCLK: return &d->dcef_table;
    default: return nullptr;
  }
}

}  // namespace

// --- DPM tables and UMD p-state clocks ------------------------------------------------------

int ziza10_set_default_dpm_table(smu_context* smu) {
  smu_11_0_dpm_context* d = dpm(smu);
  if (!d) return -EINVAL;
  const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
  // Each row ties a table to its feature bit, clock type, firmware clock number and boot clock.
  // VCLK and DCLK depend on the VCN power gating feature. The pixel, display and PHY rows share
  // the DCEFCLK feature and its boot value.
  const smu_v11_0_dpm_table_row rows[] = {
      {&d->soc_table, SMU_FEATURE_DPM_SOCCLK_BIT, SMU_SOCCLK, 1, b.socclk},
      {&d->gfx_table, SMU_FEATURE_DPM_GFXCLK_BIT, SMU_GFXCLK, 0, b.gfxclk},
      {&d->uclk_table, SMU_FEATURE_DPM_UCLK_BIT, SMU_UCLK, 2, b.uclk},
      {&d->vclk_table, SMU_FEATURE_VCN_PG_BIT, SMU_VCLK, 4, b.vclk},
      {&d->dclk_table, SMU_FEATURE_VCN_PG_BIT, SMU_DCLK, 3, b.dclk},
      {&d->dcef_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_DCEFCLK, 5, b.dcefclk},
      {&d->pixel_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_PIXCLK, 7, b.dcefclk},
      {&d->display_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_DISPCLK, 6, b.dcefclk},
      {&d->phy_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_PHYCLK, 8, b.dcefclk},
  };
  return smu_v11_0_set_dpm_tables_or_boot(smu, rows, ARRAY_SIZE(rows), pptable(smu), ziza10_pp::kDpmDescriptor,
                                          ziza10_pp::kDpmDescriptorBytes);
}

int ziza10_populate_umd_state_clk(smu_context* smu) {
  smu_11_0_dpm_context* d = dpm(smu);
  if (!d) return -EINVAL;
  zeduve_device* adev = smu->adev;
  smu_umd_pstate_table* p = &smu->pstate_table;
  // These tables must already be filled, since the minimums, peaks and standard clocks below are
  // copied from or compared with them.
  const smu_11_0_dpm_table &g = d->gfx_table, &m = d->uclk_table, &s = d->soc_table;
  p->gfxclk_pstate.min = g.min;
  p->uclk_pstate.min = m.min;
  p->uclk_pstate.peak = m.max;
  p->socclk_pstate.min = s.min;
  p->socclk_pstate.peak = s.max;
  const u32 rev = adev->pdev->revision;
  switch (adev->asic_type) {
    case CHIP_ZIZA10:
      // The graphics peak is a fixed figure chosen by PCI revision, not the table maximum: on
      // CHIP_ZIZA10, 0xC1 gives 1755 and an unlisted revision gives 1625.
      p->gfxclk_pstate.peak = (rev == 0xC0 || rev == 0xF0) ? 1830 : (rev == 0xC1 || rev == 0xF1) ? 1755 : 1625;
      break;
    case CHIP_ZIZA14:
      if (rev == 0xC3 || rev == 0xC5 || rev == 0xF3 || rev == 0xF6) p->gfxclk_pstate.peak = 1181;
      else if (rev == 0xC7 || rev == 0xF4) p->gfxclk_pstate.peak = 1670;
      else p->gfxclk_pstate.peak = 1448;
      break;
    case CHIP_ZIZA12: p->gfxclk_pstate.peak = 1100; break;
    // Other chips take the last level of the graphics table. The count check avoids indexing at
    // count - 1 when the table is empty.
    default: p->gfxclk_pstate.peak = g.count ? g.dpm_levels[g.count - 1].value : 0; break;
  }
  // The standard clocks are chosen as a set. If even one maximum is not above its threshold, for
  // example a graphics maximum of exactly 1300, all three fall back to their minimums.
  if (g.max > 1300 && m.max > 625 && s.max > 980) {
    p->gfxclk_pstate.standard = 1300;
    p->uclk_pstate.standard = 625;
    p->socclk_pstate.standard = 980;
  } else {
    p->gfxclk_pstate.standard = g.min;
    p->uclk_pstate.standard = m.min;
    p->socclk_pstate.standard = s.min;
  }
  return 0;
}

// --- Metrics, sensors and GPU metrics -------------------------------------------------------

int ziza10_get_smu_metrics_data(smu_context* smu, u32 member, u32* value) {
  Layout l;
  // The version query happens before the mutex is taken, so a failure here can return without
  // unlocking.
  int r = layout_of(smu, &l);
  if (r) return r;
  // Refresh and decode share one lock hold because other readers refill the same metrics_table
  // buffer. On failure *value is left untouched.
  mutex_lock(&smu->metrics_lock);
  r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) *value = member_of(static_cast<const u8*>(smu->smu_table.metrics_table), l, member);
  mutex_unlock(&smu->metrics_lock);
  return r;
}

int ziza10_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  // Hands over this chip's metrics and clock readers as callbacks, so the shared sensor code reads
  // through the offsets and layout choice made here.
  return smu_v11_0_read_metrics_sensor(smu, sensor, data, size, ziza10_get_smu_metrics_data,
                                       ziza10_get_current_clk_freq_by_table, pptable(smu), ziza10_pp::kFanMaximumRpm);
}

// Fills the gpu_metrics buffer owned by smu_table and returns its byte size, or a negative error.
// The caller gets a pointer to that shared buffer, so the next call overwrites what an earlier one
// returned.
long ziza10_get_gpu_metrics(smu_context* smu, void** table) {
  smu_table_context* t = &smu->smu_table;
  auto* g = static_cast<gpu_metrics_v1_3*>(t->gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  Layout l;
  int r = layout_of(smu, &l);
  if (r) return r;
  mutex_lock(&smu->metrics_lock);
  r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  const u8* m = static_cast<const u8*>(t->metrics_table);
  // Has to precede the field writes, as it prepares the same structure. Fields that a layout does
  // not provide keep whatever this call put there.
  smu_cmn_init_soft_gpu_metrics(g, 1, 3);
  g->temperature_edge = le16(m + 34);
  g->temperature_hotspot = le16(m + 36);
  g->temperature_mem = le16(m + 38);
  g->temperature_vrgfx = le16(m + 40);
  g->temperature_vrsoc = le16(m + 46);
  g->temperature_vrmem = le16(m + 42);
  g->average_gfx_activity = le16(m + 24);
  g->average_umc_activity = le16(m + 26);
  g->average_socket_power = le16(m + 32);
  // Uses the same activity rule as the sensor path, so both report the same average for the same
  // table contents.
  g->average_gfxclk_frequency = u16(average_gfxclk(m, l));
  g->average_socclk_frequency = le16(m + 20);
  g->average_uclk_frequency = le16(m + 22);
  g->current_gfxclk = le16(m + 0);
  g->current_socclk = le16(m + 2);
  g->current_uclk = le16(m + 4);
  g->current_vclk0 = le16(m + 8);
  g->current_dclk0 = le16(m + 6);
  g->throttle_status = le32(m + 56);
  g->indep_throttle_status = smu_cmn_get_indep_throttler_status(g->throttle_status, kThrottlerMap);
  g->current_fan_speed = le16(m + 62);
  // The newer layouts carry the link state in the table, as a speed byte followed by a width byte:
  // 74 and 75 on CHIP_ZIZA12, 68 and 69 otherwise. The other layouts ask the shared PCIe helpers
  // instead.
  if (l == kZiza10Newer || l == kZiza12Newer) {
    const u32 at = l == kZiza12Newer ? 74 : 68;
    g->pcie_link_width = m[at + 1];
    // The bound matches the four entries of kLinkSpeed; a larger index is reported as 0.
    g->pcie_link_speed = m[at] < 4 ? kLinkSpeed[m[at]] : 0;
  } else {
    g->pcie_link_width = smu_v11_0_get_current_pcie_link_width(smu);
    g->pcie_link_speed = smu_v11_0_get_current_pcie_link_speed(smu);
  }
  // Only the two Ziza12 layouts have energy and video averages, and they place them differently.
  // The other layouts leave these fields as initialised.
  if (l == kZiza12Older) {
    g->energy_accumulator = le32(m + 64);
    g->average_vclk0_frequency = le16(m + 68);
    g->average_dclk0_frequency = le16(m + 70);
    g->average_mm_activity = le16(m + 72);
  } else if (l == kZiza12Newer) {
    // Joins two 32-bit halves, low word first. The high half is widened before the shift, so a
    // high word of 1 and a low word of 0 give 4294967296.
    g->energy_accumulator = u64{le32(m + 80)} | u64{le32(m + 84)} << 32;
    g->average_vclk0_frequency = le16(m + 64);
    g->average_dclk0_frequency = le16(m + 66);
    g->average_mm_activity = le16(m + 68);
  }
  mutex_unlock(&smu->metrics_lock);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  // A zero voltage byte is skipped, leaving the initialised value in place; converting it would
  // have reported 1550 mV.
  if (m[28]) g->voltage_soc = vid_to_mv(m[28]);
  if (m[29]) g->voltage_gfx = vid_to_mv(m[29]);
  if (m[30]) g->voltage_mem = vid_to_mv(m[30]);
  *table = g;
  return ZIZA10_GPU_METRICS_BYTES;
}

// --- Clock levels -------------------------------------------------------------------------------

int ziza10_print_clk_levels(smu_context* smu, u32 clk_type, char* buf) {
  // The position of buf within its 4096-byte page: an address ending in 0x010 gives 16, and a null
  // buf gives 0.
  const int offset = buf ? int(reinterpret_cast<uintptr_t>(buf) & 4095) : 0;
  switch (clk_type) {
    case SMU_GFXCLK: case SMU_SCLK: case SMU_SOCCLK: case SMU_MCLK: case SMU_UCLK: case SMU_FCLK:
    case SMU_VCLK: case SMU_DCLK: case SMU_DCEFCLK: {
      u32 cur = 0, count = 0, v = 0;
      if (ziza10_get_current_clk_freq_by_table(smu, clk_type, &cur)) return offset;
      if (smu_v11_0_get_dpm_level_count(smu, clk_type, &count)) return offset;
      const smu_11_0_dpm_table* t = table_of(smu, clk_type);
      if (t && t->is_fine_grained) {
        if (smu_v11_0_get_dpm_freq_by_index(smu, clk_type, 0, &v)) return offset;
        if (smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(count ? count - 1 : 0), &v)) return offset;
      } else {
        for (u32 i = 0; i < count && i < MAX_DPM_LEVELS; i++)
          if (smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(i), &v)) return offset;
      }
      break;
    }
    case SMU_PCIE:
      (void)smu_v11_0_get_current_pcie_link_speed_level(smu);
      (void)smu_v11_0_get_current_pcie_link_width_level(smu);
      break;
    default: break;
  }
  return offset;
}

int ziza10_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask) {
  // Takes the lowest and highest set bits as level indexes, so mask 0x16 gives 1 and 4, and level
  // 3 is covered although its bit is clear. An empty mask is handled apart because both builtins
  // are undefined for zero; it selects level 0 for both ends.
  u32 lo = mask ? u32(__builtin_ctz(mask)) : 0, hi = mask ? 31 - u32(__builtin_clz(mask)) : 0;
  switch (clk_type) {
    case SMU_GFXCLK: case SMU_SCLK: case SMU_SOCCLK: case SMU_MCLK: case SMU_UCLK: case SMU_FCLK: {
      const smu_11_0_dpm_table* t = table_of(smu, clk_type);
      // A fine-grained table is treated as having just two selectable levels, so any index above 0
      // becomes 1. Mask 0x4 therefore picks level 1 for both minimum and maximum.
      if (t && t->is_fine_grained) {
        lo = lo ? 1 : 0;
        hi = hi ? 1 : 0;
      }
      u32 min = 0, max = 0;
      // Both indexes must resolve to frequencies before the range is sent, so a failed lookup
      // leaves the current limits unchanged.
      int r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(lo), &min);
      if (!r) r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(hi), &max);
      if (!r) r = smu_v11_0_set_soft_freq_limited_range(smu, clk_type, min, max);
      return r;
    }
    // Forcing this clock only logs a message and reports success, so a caller cannot tell from the
    // result that nothing changed.
    case SMU_DCEFCLK:
      printk(KERN_INFO "zeduve: Setting DCEFCLK min/max dpm level is not supported!\n");
      return 0;
    default: return 0;
  }
}

int ziza10_get_clock_by_type_with_latency(smu_context* smu, u32 clk_type, void* out) {
  auto* c = static_cast<pp_clock_levels_with_latency*>(out);
  if (!c) return -EINVAL;
  switch (clk_type) {
    case SMU_GFXCLK: case SMU_SOCCLK: case SMU_UCLK: case SMU_DCEFCLK: case SMU_MCLK: break;
    // Other clock types return success without writing to the output, so num_levels keeps the
    // caller's value.
    default: return 0;
  }
  u32 count = 0;
  int r = smu_v11_0_get_dpm_level_count(smu, clk_type, &count);
  if (r) return r;
  if (count > MAX_DPM_LEVELS) count = MAX_DPM_LEVELS;
  // The count is stored before the lookups. If one fails midway, the structure already shows the
  // full count with only the earlier entries filled, so the contents are meaningful only on a zero
  // return.
  c->num_levels = count;
  for (u32 i = 0; i < count; i++) {
    u32 v = 0;
    if ((r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(i), &v))) return r;
    // Levels are in MHz and the output is in kHz: 625 becomes 625000.
    c->data[i].clocks_in_khz = v * 1000;
    c->data[i].latency_in_us = 0;
  }
  return 0;
}

// Reads the memory clock levels straight from the driver's pptable rather than the DPM tables. The
// caller's array needs room for up to MAX_DPM_LEVELS entries, because its size is not passed in.
int ziza10_get_uclk_dpm_states(smu_context* smu, u32* clocks_in_khz, u32* num_states) {
  const u8* t = pptable(smu);
  if (!clocks_in_khz || !num_states || !t) return -EINVAL;
  u32 n = t[ziza10_pp::kNumUclkLevels];
  // A table without memory clock levels is an error, and neither output is written in that case.
  if (!n) return -EINVAL;
  if (n > MAX_DPM_LEVELS) n = MAX_DPM_LEVELS;
  *num_states = n;
  // Entries are consecutive 16-bit MHz values, hence the step of two bytes and the scaling to kHz.
  for (u32 i = 0; i < n; i++) clocks_in_khz[i] = le16(t + ziza10_pp::kFreqTableUclk + 2 * i) * 1000u;
  return 0;
}

// --- Display -------------------------------------------------------------------------------------

int ziza10_pre_display_config_changed(smu_context* smu) {
  // Reports zero displays before the configuration changes; ziza10_display_config_changed sends
  // the real count afterwards.
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_NumOfDisplays, 0, nullptr);
  if (r) return r;
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT)) {
    // With memory clock DPM enabled, the hard range is opened from 0 up to the highest clock,
    // replacing a minimum requested for the previous display setup.
    u32 max = 0;
    if ((r = smu_v11_0_get_dpm_ultimate_freq(smu, SMU_UCLK, nullptr, &max))) return r;
    if ((r = smu_v11_0_set_hard_freq_limited_range(smu, SMU_UCLK, 0, max))) return r;
  }
  return 0;
}

int ziza10_display_config_changed(smu_context* smu) {
  const auto* cfg = static_cast<const zeduve_pp_display_configuration*>(smu->display_config);
  // The count is sent only once watermark rows have been stored and both clock features are
  // supported; otherwise this succeeds without a message. A missing display configuration counts
  // as zero displays.
  if ((smu->watermarks_bitmap & WATERMARKS_EXIST) && smu_cmn_feature_is_supported(smu, SMU_FEATURE_DPM_DCEFCLK_BIT) &&
      smu_cmn_feature_is_supported(smu, SMU_FEATURE_DPM_SOCCLK_BIT))
    return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_NumOfDisplays, cfg ? cfg->num_display : 0, nullptr);
  return 0;
}

int ziza10_notify_smc_display_config(smu_context* smu) {
  // Passes its own name along because the shared body prints it in the memory clock error message.
  return ziza10_notify_smc_display_config_as(smu, "ziza10_notify_smc_display_config");
}

int ziza10_notify_smc_display_config_as(smu_context* smu, const char* fn) {
  const auto* cfg = static_cast<const zeduve_pp_display_configuration*>(smu->display_config);
  if (!cfg) return -EINVAL;
  // The scaling below treats these as 10 kHz units: 60000 becomes 600000 kHz when multiplied by
  // 10, or 600 MHz when divided by 100.
  const u32 dcef = cfg->min_dcef_set_clk, ds = cfg->min_dcef_deep_sleep_set_clk, mem = cfg->min_memory_clock;
  int r;
  if (smu_cmn_feature_is_supported(smu, SMU_FEATURE_DPM_DCEFCLK_BIT)) {
    pp_display_clock_request req = {zeduve_pp_dcef_clock, dcef * 10};
    r = smu_v11_0_display_clock_voltage_request(smu, &req);
    // A failed DCEFCLK request is only logged, and the memory clock minimum is still applied. The
    // deep sleep minimum is sent only after this request succeeds, and its own failure ends the
    // function.
    if (r) {
      printk(KERN_INFO "zeduve: Attempt to set Hard Min for DCEFCLK Failed!\n");
    } else if (smu_cmn_feature_is_supported(smu, SMU_FEATURE_DS_DCEFCLK_BIT)) {
      r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetMinDeepSleepDcefclk, ds / 100, nullptr);
      if (r) {
        printk(KERN_ERR "zeduve: Attempt to set divider for DCEFCLK Failed!\n");
        return r;
      }
    }
  }
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT)) {
    r = smu_v11_0_set_hard_freq_limited_range(smu, SMU_UCLK, mem / 100, 0);
    if (r) {
      printk(KERN_ERR "zeduve: [%s] Set hard min uclk failed!\n", fn);
      return r;
    }
  }
  return 0;
}

int ziza10_display_disable_memory_clock_switch(smu_context* smu, bool disable) {
  // Does nothing when the requested state is already recorded, which avoids a repeated firmware
  // request.
  if (disable == smu->disable_uclk_switch) return 0;
  const auto* m = static_cast<const smu_11_0_max_sustainable_clocks*>(smu->smu_table.max_sustainable_clocks);
  // Blocks switching by raising the hard minimum to the highest sustainable memory clock. Allowing
  // it again restores the minimum last requested by the display side.
  const u32 min = disable ? (m ? m->uclock : 0) : smu->hard_min_uclk_req_from_dal;
  const int r = smu_v11_0_set_hard_freq_limited_range(smu, SMU_UCLK, min, 0);
  // Recorded only on success, so after a failure the same request is not skipped by the early
  // return and can be tried again.
  if (!r) smu->disable_uclk_switch = disable;
  return r;
}

int ziza10_set_watermarks_table(smu_context* smu, void* clock_ranges) {
  // Rows are 44 bytes, and the reader rows start at 176, directly after four writer rows (4 * 44).
  return ziza10_set_watermarks_rows(smu, clock_ranges, 44, 176);
}

int ziza10_set_watermarks_rows(smu_context* smu, void* clock_ranges, u32 row_bytes, u32 dcef_rows_at) {
  u8* wm = static_cast<u8*>(smu->smu_table.watermarks_table);
  if (!wm) return -EINVAL;
  if (clock_ranges) {
    const auto* r = static_cast<const pp_smu_wm_range_sets*>(clock_ranges);
    // Four sets per direction is the room in the table: with 44-byte rows a fifth writer row would
    // start at 176 and overwrite the first reader row. Both counts are checked before any row is
    // written.
    if (r->num_reader_wm_sets > 4 || r->num_writer_wm_sets > 4) return -EINVAL;
    for (u32 i = 0; i < r->num_writer_wm_sets; i++) {
      const pp_smu_wm_set_range& s = r->writer_wm_sets[i];
      u8* row = wm + row_bytes * i;
      // Writer rows store the fill clocks first and then the drain clocks; the reader rows below
      // use the opposite order. Swapping them would give the firmware the wrong ranges.
      put16(row + 0, s.min_fill_clk_mhz);
      put16(row + 2, s.max_fill_clk_mhz);
      put16(row + 4, s.min_drain_clk_mhz);
      put16(row + 6, s.max_drain_clk_mhz);
      row[8] = s.wm_inst;
    }
    for (u32 i = 0; i < r->num_reader_wm_sets; i++) {
      const pp_smu_wm_set_range& s = r->reader_wm_sets[i];
      u8* row = wm + dcef_rows_at + row_bytes * i;
      put16(row + 0, s.min_drain_clk_mhz);
      put16(row + 2, s.max_drain_clk_mhz);
      put16(row + 4, s.min_fill_clk_mhz);
      put16(row + 6, s.max_fill_clk_mhz);
      row[8] = s.wm_inst;
    }
    // Marks the rows as present, which ziza10_display_config_changed requires before it sends a
    // display count.
    smu->watermarks_bitmap |= WATERMARKS_EXIST;
  }
  // Also reached with null clock_ranges, in which case the rows already in the table are kept.
  return smu_cmn_load_watermarks_once(smu);
}

// --- PCIe, thermal range, fan, power limit -----------------------------------------------------

int ziza10_update_pcie_parameters(smu_context* smu, u32 gen_cap, u32 width_cap) {
  smu_11_0_dpm_context* d = dpm(smu);
  const u8* t = pptable(smu);
  if (!d || !t) return -EINVAL;
  smu_11_0_pcie_table* p = &d->pcie_table;
  // Both levels are reloaded from the pptable first, because the loop below overwrites them with
  // capped values. Without this, a later call with higher caps could not raise them again.
  for (u32 i = 0; i < 2; i++) {
    p->pcie_gen[i] = t[ziza10_pp::kPcieGenSpeed + i];
    p->pcie_lane[i] = t[ziza10_pp::kPcieLaneCount + i];
  }
  for (u32 i = 0; i < 2; i++) {
    const u32 gen = p->pcie_gen[i] < gen_cap ? p->pcie_gen[i] : gen_cap;
    const u32 lane = p->pcie_lane[i] < width_cap ? p->pcie_lane[i] : width_cap;
    // Packs level, generation and lane code into one word: level 1, generation 3 and lane code 6
    // give 0x10306.
    const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_OverridePcieParameters, i << 16 | gen << 8 | lane,
                                                  nullptr);
    if (r) return r;
    // Stored only after the message succeeds, so a level whose message failed keeps its pptable
    // value.
    p->pcie_gen[i] = u8(gen);
    p->pcie_lane[i] = u8(lane);
  }
  return 0;
}

int ziza10_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range) {
  // The edge, hotspot and memory limits come from the driver's pptable, while the software
  // shutdown temperature is read from the separate power_play_table.
  return smu_v11_0_get_pptable_thermal_range(range, pptable(smu), ziza10_pp::kTempLimitEdge, ziza10_pp::kTempLimitHotspot,
                                             ziza10_pp::kTempLimitMem,
                                             static_cast<const u8*>(smu->smu_table.power_play_table),
                                             ziza10_pp::kSoftwareShutdownTemp);
}

int ziza10_get_fan_speed_rpm(smu_context* smu, u32* speed) {
  zeduve_device* adev = smu->adev;
  if (!speed) return -EINVAL;
  // In automatic mode the speed comes from the metrics table, at offset 62 in every layout, so no
  // version query is needed. The other modes use the tachometer register.
  if (smu_v11_0_get_fan_control_mode(smu) == ZEDUVE_FAN_CTRL_AUTO) {
    mutex_lock(&smu->metrics_lock);
    const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
    if (!r) *speed = le16(static_cast<const u8*>(smu->smu_table.metrics_table) + 62);
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  // A custom speed of zero is reported directly, without reading the tachometer, and so without
  // the zero-reading warning below.
  if ((smu->user_dpm_profile.flags & SMU_CUSTOM_FAN_SPEED_RPM) && !smu->user_dpm_profile.fan_speed_rpm) {
    *speed = 0;
    return 0;
  }
  // The register value is inversely related to speed: a reading of 1000000 gives 1500 rpm.
  const u32 v = RREG32(soc15_reg(adev, THM_HWIP, 0, 0, smu11_regs::THM_TACH_STATUS));
  // Zero has to be caught before the division. It is reported as speed 0, and the flag limits the
  // warning to the first time.
  if (!v) {
    if (!smu->tach_zero_reported) printk(KERN_WARNING "zeduve: Got zero output on CG_TACH_STATUS reading!\n");
    smu->tach_zero_reported = true;
    *speed = 0;
    return 0;
  }
  *speed = 1500000000u / v;
  return 0;
}

int ziza10_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit) {
  u32 limit = 0;
  // Fetches the base limit that the maximum is derived from; if this fails, max_limit is not
  // written.
  if (int r = smu_v11_0_get_base_power_limit(smu, pptable(smu), ziza10_pp::kSocketPowerLimitAc0, &limit, current_limit,
                                             default_limit))
    return r;
  if (max_limit) {
    const u8* pp = static_cast<const u8*>(smu->smu_table.power_play_table);
    // Capability 3 of the overdrive record: the power limit.
    const bool od_power = pp && pp[ziza10_pp::kOverdrive + 12 + 3];
    // Overdrive has to be both enabled and offered by the table before the extra percentage is
    // added: a limit of 200 with 20 percent gives 200 * 120 / 100 = 240. Multiplying first avoids
    // losing the percentage to integer division. od_power also guarantees that pp is not null
    // here.
    if (smu->od_enabled && od_power)
      *max_limit = limit * (100 + le32(pp + ziza10_pp::kOverdrivePowerPercentMax)) / 100;
    else
      *max_limit = limit;
  }
  return 0;
}

}  // namespace orv
