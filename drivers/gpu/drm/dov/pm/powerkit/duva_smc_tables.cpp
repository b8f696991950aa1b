// The Duva soft-register and DPM-table offsets and its built-in AVFS levels.
#include "drivers/gpu/drm/dov/pm/powerkit/duva_smc_tables.h"

#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"

namespace orv::pk {

namespace {

constexpr u16 be16(u16 v) { return __builtin_bswap16(v); }
constexpr u32 be32(u32 v) { return __builtin_bswap32(v); }

struct avfs_row {
  u32 min_voltage, sclk;
  u8 pcie, deep_sleep;
  u32 spll3, ss2;
  u8 did, watermark;
};

constexpr avfs_row kRows[DUVA_MAX_GRAPHICS_LEVELS] = {
    {0x47D00F3C, 30000, 0, 3, 0x10042000, 0x0C, 0x16, 0},
    {0x47D00FA0, 40000, 1, 4, 0x10058000, 0x11, 0x16, 0},
    {0x47D01004, 50000, 1, 0, 0x10046000, 0x0D, 0x0E, 0},
    {0x47D01068, 60000, 1, 0, 0x10048000, 0x0E, 0x0C, 0},
    {0x47D010CC, 65000, 1, 0, 0x1004E000, 0x0F, 0x0C, 0},
    {0x47D01130, 70000, 1, 0, 0x10054000, 0x10, 0x0C, 0},
    {0x47D01194, 75000, 1, 0, 0x1005A000, 0x11, 0x0C, 0},
    {0x47D011F8, 80000, 1, 0, 0x10060000, 0x12, 0x0C, 1},
};

// Every built-in level: activity target 30, SPLL control 4 0x287, spread
// spectrum 0x6821, enabled for activity and throttle, no hysteresis.
constexpr duva_avfs_level_table all_levels() {
  duva_avfs_level_table t{};
  for (u32 i = 0; i < DUVA_MAX_GRAPHICS_LEVELS; ++i) {
    const avfs_row& r = kRows[i];
    duva_smc_graphics_level& l = t.level[i];
    l.min_voltage = be32(r.min_voltage);
    l.sclk_frequency = be32(r.sclk);
    l.pcie_dpm_level = r.pcie;
    l.deep_sleep_div_id = r.deep_sleep;
    l.activity_level = be16(30);
    l.cg_spll_func_cntl_3 = be32(r.spll3);
    l.cg_spll_func_cntl_4 = be32(0x287);
    l.spll_spread_spectrum = be32(0x6821);
    l.spll_spread_spectrum_2 = be32(r.ss2);
    l.sclk_did = r.did;
    l.display_watermark = r.watermark;
    l.enabled_for_activity = 1;
    l.enabled_for_throttle = 1;
  }
  return t;
}

}  // namespace

constinit const duva_avfs_level_table duva_avfs_graphics_levels = all_levels();

u32 duva_get_offsetof(u32 type, u32 member) {
  if (type == smum_type_dpm_table) {
    switch (member) {
      case smum_member_uvd_boot_level: return offsetof(duva_smc_dpm_table, uvd_boot_level);
      case smum_member_vce_boot_level: return offsetof(duva_smc_dpm_table, vce_boot_level);
      case smum_member_low_sclk_interrupt_threshold:
        return offsetof(duva_smc_dpm_table, low_sclk_interrupt_threshold);
      default: return 0;
    }
  }
  if (type != smum_type_soft_registers) return 0;
  return smu7_soft_register_offset(member);
}

}  // namespace orv::pk
