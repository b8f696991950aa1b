// The built-in AVFS levels of the Deduzuv SMC tables, in SMC byte order.
#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smc_tables.h"

namespace orv::pk {

namespace {

constexpr u16 be16(u16 v) { return __builtin_bswap16(v); }
constexpr u32 be32(u32 v) { return __builtin_bswap32(v); }

// One row of the built-in graphics levels: what differs from level to level.
struct avfs_row {
  u32 min_voltage;
  u8 pcie_level;
  u8 deep_sleep_div;
  u32 frequency;
  u16 fcw_int;
  u16 pcc_fcw_int;
  u8 pll_range;
  u8 ss_enable;
  u16 pcc_up_slew;
  u16 fcw1_int;
  u16 fcw1_frac;
  u16 ss_slew;
};

constexpr avfs_row kRows[DEDUZUV10_MAX_GRAPHICS_LEVELS] = {
    {0x46A40E10, 0, 3, 30000, 48, 38, 0, 0, 0x28F, 47, 0xE30, 39},
    {0x46A40E40, 1, 4, 40000, 32, 30, 1, 1, 0x83, 31, 0x5ECB, 26},
    {0x46A40E74, 1, 0, 50000, 40, 32, 1, 1, 0x20C, 39, 0x3364, 33},
    {0x46A40EA4, 1, 0, 60000, 48, 38, 1, 1, 0x28F, 47, 0xE30, 39},
    {0x46A40ED8, 1, 0, 70000, 56, 44, 1, 1, 0x312, 54, 0xE2C9, 46},
    {0x46A40F3C, 1, 0, 80000, 32, 30, 2, 1, 0x83, 31, 0x5ECB, 26},
    {0x46A40F6C, 1, 0, 90000, 36, 30, 2, 1, 0x189, 35, 0x4C31, 29},
    {0x46A40FA0, 1, 0, 100000, 40, 32, 2, 1, 0x20C, 39, 0x3364, 33},
};

// Every built-in level: SPLL and dynamic power words, SCLK divider,
// voltage-down hysteresis and power throttle 0, enabled for activity and
// throttle, activity target 50, up hysteresis 10, down hysteresis 0, SCLK
// slew rate 0x400, PCC down slew rate 0xFFFF, FCW fraction 0.
constexpr deduzuv10_graphics_level level_of(const avfs_row& r) {
  deduzuv10_graphics_level l{};
  l.min_voltage = be32(r.min_voltage);
  l.pcie_dpm_level = r.pcie_level;
  l.deep_sleep_div_id = r.deep_sleep_div;
  l.activity_level = be16(50);
  l.enabled_for_activity = 1;
  l.enabled_for_throttle = 1;
  l.up_hyst = 10;
  l.sclk_setting.frequency = be32(r.frequency);
  l.sclk_setting.fcw_int = be16(r.fcw_int);
  l.sclk_setting.pcc_fcw_int = be16(r.pcc_fcw_int);
  l.sclk_setting.pll_range = r.pll_range;
  l.sclk_setting.sscg_enable = r.ss_enable;
  l.sclk_setting.sclk_slew_rate = be16(0x400);
  l.sclk_setting.pcc_up_slew_rate = be16(r.pcc_up_slew);
  l.sclk_setting.pcc_down_slew_rate = be16(0xFFFF);
  l.sclk_setting.fcw1_int = be16(r.fcw1_int);
  l.sclk_setting.fcw1_frac = be16(r.fcw1_frac);
  l.sclk_setting.sclk_ss_slew_rate = be16(r.ss_slew);
  return l;
}

constexpr deduzuv10_avfs_graphics_levels all_levels() {
  deduzuv10_avfs_graphics_levels t{};
  for (u32 i = 0; i < DEDUZUV10_MAX_GRAPHICS_LEVELS; ++i) t.level[i] = level_of(kRows[i]);
  return t;
}

constexpr deduzuv10_memory_level memory_level() {
  deduzuv10_memory_level m{};
  m.min_voltage = be32(0x46A40E10);
  m.min_mvdd = 0;
  m.mclk_frequency = be32(30000);
  m.stutter_enable = 1;
  m.enabled_for_throttle = 1;
  m.enabled_for_activity = 1;
  m.up_hyst = 0;
  m.down_hyst = 100;
  m.voltage_down_hyst = 0;
  m.activity_level = be16(31);
  m.display_watermark = 0;
  return m;
}

}  // namespace

constinit const deduzuv10_avfs_graphics_levels deduzuv10_avfs_graphics_level_table = all_levels();
constinit const deduzuv10_memory_level deduzuv10_avfs_memory_level = memory_level();

}  // namespace orv::pk
