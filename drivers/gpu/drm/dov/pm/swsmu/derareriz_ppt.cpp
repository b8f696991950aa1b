// The Derareriz chip table: its maps, the SMU tables it declares, the
// VezerIvir table completed from the video BIOS, DPM tables and the GFX
// clock control (manual or determinism), sensors and metrics, the mode-2
// reset, the HBM bad-page count and the SMU-driven I2C bus.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/derareriz_ppt.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

namespace {

using namespace derareriz_metrics;

// --- Maps ------------------------------------------------------------------------------------

struct MsgRow {
  // generic is the driver-wide message number and indexes Maps::msg; id is the number this chip's
  // firmware knows the message by.
  u32 generic, id;
  bool vf;
};
// Pastes the SMU_MSG_ prefix on, so M(GetSmuVersion, 2, true) becomes {SMU_MSG_GetSmuVersion, 2,
// true}.
#define M(name, id, vf) {SMU_MSG_##name, id, vf}
// The order of rows has no effect, because each is stored under its generic number. A message
// without a row keeps the zeroed entry of Maps::msg.
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1, false), M(GetSmuVersion, 2, true), M(GfxDeviceDriverReset, 3, false),
    M(GetDriverIfVersion, 4, true), M(EnableAllSmuFeatures, 7, false), M(DisableAllSmuFeatures, 8, false),
    M(GetEnabledSmuFeaturesLow, 13, true), M(GetEnabledSmuFeaturesHigh, 14, true),
    M(SetDriverDramAddrHigh, 15, true), M(SetDriverDramAddrLow, 16, true), M(SetToolsDramAddrHigh, 17, false),
    M(SetToolsDramAddrLow, 18, false), M(TransferTableSmu2Dram, 19, true), M(TransferTableDram2Smu, 20, false),
    M(UseDefaultPPTable, 21, false), M(SetSystemVirtualDramAddrHigh, 22, false),
    M(SetSystemVirtualDramAddrLow, 23, false), M(SetSoftMinByFreq, 24, false), M(SetSoftMaxByFreq, 25, false),
    M(SetHardMinByFreq, 26, false), M(SetHardMaxByFreq, 27, false), M(GetMinDpmFreq, 28, false),
    M(GetMaxDpmFreq, 29, false), M(GetDpmFreqByIndex, 30, true), M(SetWorkloadMask, 31, true),
    M(GetVoltageByDpm, 32, false), M(GetVoltageByDpmOverdrive, 33, false), M(SetPptLimit, 34, false),
    M(GetPptLimit, 35, true), M(PrepareMp1ForUnload, 36, false), M(RunDcBtc, 39, false),
    M(DramLogSetDramAddrHigh, 40, false), M(DramLogSetDramAddrLow, 41, false), M(DramLogSetDramSize, 42, false),
    M(GetDebugData, 43, false), M(WaflTest, 44, false), M(SetMemoryChannelEnable, 46, false),
    M(SetNumBadHbmPagesRetired, 47, false), M(DFCstateControl, 50, false), M(GetGmiPwrDnHyst, 51, false),
    M(SetGmiPwrDnHyst, 52, false), M(GmiPwrDnControl, 53, false), M(EnterGfxoff, 54, false),
    M(ExitGfxoff, 55, false), M(SetExecuteDMATest, 56, false), M(EnableDeterminism, 57, false),
    M(DisableDeterminism, 58, false), M(SetUclkDpmMode, 59, false), M(GfxDriverResetRecovery, 66, false),
    M(BoardPowerCalibration, 67, false),
};
#undef M

// Translation tables from the generic numbers to this chip's numbers, filled by the constructor.
// Since kMaps is constexpr, the filling happens at compile time, and an index past the end of an
// array stops the build instead of corrupting memory.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping clk[SMU_CLK_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  constexpr Maps() {
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, r.vf);
    // Pairs of generic clock and chip clock. Two names may share one chip clock: GFXCLK and SCLK
    // are both 0, UCLK and MCLK both 4. current_clk switches on these chip numbers and also
    // derives metrics offsets from them, so a change here must be carried over there.
    const u32 clocks[][2] = {{SMU_GFXCLK, 0}, {SMU_SCLK, 0}, {SMU_VCLK, 1}, {SMU_DCLK, 2}, {SMU_SOCCLK, 3},
                             {SMU_UCLK, 4},   {SMU_MCLK, 4}, {SMU_FCLK, 5}, {SMU_LCLK, 6}};
    for (const auto& c : clocks) clk[c[0]] = index_map(c[1]);
    // Pairs of generic feature number and bit in the firmware's feature mask; {19, 0} puts generic
    // feature 19 at bit 0. is_dpm_running tests the chip bits directly, without this map.
    const u32 features[][2] = {{1, 1},   {2, 2},   {3, 3},   {6, 5},   {11, 6},  {12, 7},  {13, 8},  {14, 9},
                               {15, 16}, {16, 17}, {17, 21}, {19, 0},  {25, 20}, {31, 4},  {32, 10}, {35, 24},
                               {39, 11}, {47, 14}, {48, 18}, {51, 12}, {52, 22}, {56, 19}, {57, 25}, {59, 15},
                               {62, 13}, {90, 26}, {91, 27}, {92, 28}, {93, 29}, {94, 30}};
    for (const auto& f : features) feature[f[0]] = index_map(f[1]);
    // Having an index here does not give a table any memory; init_smc_tables declares the sizes,
    // and only for four of these seven.
    const u32 tables[][2] = {{SMU_TABLE_PPTABLE, 0},           {SMU_TABLE_AVFS_PSM_DEBUG, 1},
                             {SMU_TABLE_AVFS_FUSE_OVERRIDE, 2}, {SMU_TABLE_PMSTATUSLOG, 3},
                             {SMU_TABLE_SMU_METRICS, 4},        {SMU_TABLE_DRIVER_SMU_CONFIG, 5},
                             {SMU_TABLE_I2C_COMMANDS, 6}};
    for (const auto& t : tables) table[t[0]] = index_map(t[1]);
  }
};
// The single instance has static lifetime, which derareriz_set_ppt_funcs needs because it stores
// pointers into its arrays in the context.
constexpr Maps kMaps;

// Status bit -> independent throttler bit (the rest map to bit 0).
constexpr u8 kThrottlerMap[32] = {0, 1, 16, 17, 18, 0, 32, 34, 0, 0, 0, 38, 39, 40, 0, 0,
                                  0, 0, 0,  23, 0,  0, 0,  0,  0, 0, 0, 0,  0,  0,  0, 0};

constexpr struct {
  // Bit of the metrics throttler status that selects the label.
  // derareriz_log_thermal_throttling_event walks the rows in order, so their order is the order of
  // the words in the message.
  u32 mask;
  const char* label;
} kThrottleLabels[] = {
    {0x40, "GPU"}, {0x80, "HBM"}, {0x800, "VR of GFX rail"}, {0x2000, "VR of HBM rail"}, {0x1000, "VR of SOC rail"},
};

// Starting values for derareriz_get_thermal_temperature_range, in thousandths of a degree. That
// function copies them and then replaces the hotspot and memory limits when a PPTable is there.
constexpr smu_temperature_range kThermalPolicy = {-273150, 99000, 99000, -273150, 99000, 99000,
                                                  -273150, 99000, 99000, 0};

// The current and requested power-state records.
constexpr u32 kPowerStateBytes = 84;

// Generic features this table tests.
constexpr u32 kFeatureVcnPg = 43;

// The driver's own copy of the PPTable, filled by derareriz_setup_pptable. It can be null, so
// users test it before adding an offset.
u8* pptable(smu_context* smu) { return static_cast<u8*>(smu->smu_table.driver_pptable); }
// Put together from single bytes, so it works at odd offsets and on any host byte order: 34 12
// gives 0x1234.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to u32 before its shift; as a plain int, a byte of 0x80 or more moved up
// by 24 would run into the sign bit.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
u64 le64(const u8* p) { return u64{le32(p)} | u64{le32(p + 4)} << 32; }

// Null until the context is allocated; the operations that use it check for that and mostly answer
// -EINVAL.
smu_13_0_dpm_context* dpm(smu_context* smu) { return static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context); }

// Without a PPTable the result is 0, so the caller gets a clock of 0 and not an error.
u16 gfx_fmax(smu_context* smu) { return pptable(smu) ? le16(pptable(smu) + derareriz_pp::kGfxclkFmax) : 0; }
u16 gfx_fmin(smu_context* smu) { return pptable(smu) ? le16(pptable(smu) + derareriz_pp::kGfxclkFmin) : 0; }

// A device without the die-id hook counts as the primary die. The power paths use this: the
// secondary die reports zero socket power and energy, refuses a new power limit and skips the
// board calibration.
bool secondary_die(zeduve_device* adev) {
  return adev->smuio_funcs && adev->smuio_funcs->get_die_id && adev->smuio_funcs->get_die_id(adev) != 0;
}

// In these two levels alone may the user set GFX clocks. Both derareriz_od_edit_dpm_table and
// derareriz_set_soft_freq_limited_range check it, so a direct call to the second is gated as well.
bool manual_or_determinism(smu_context* smu) {
  const u32 l = smu->smu_dpm.dpm_level;
  return l == ZEDUVE_DPM_FORCED_LEVEL_MANUAL || l == ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM;
}

// --- Start-up ----------------------------------------------------------------------------------

int init_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // Records the size, a 4096-byte alignment and the VRAM domain, and clears the other fields of
  // the entry. This only declares a table; the declarations come before the shared initialiser
  // below is called.
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_PPTABLE, derareriz_pp::kPptableBytes);
  set(SMU_TABLE_PMSTATUSLOG, DERARERIZ_PMSTATUSLOG_BYTES);
  set(SMU_TABLE_SMU_METRICS, DERARERIZ_METRICS_BYTES);
  set(SMU_TABLE_I2C_COMMANDS, DERARERIZ_I2C_BYTES);
  return smu_cmn_init_chip_tables(smu, DERARERIZ_METRICS_BYTES, DERARERIZ_GPU_METRICS_BYTES, sizeof(smu_13_0_dpm_context),
                                  kPowerStateBytes, smu_v13_0_init_smc_tables);
}

bool is_dpm_running(smu_context* smu) {
  u32 m[2] = {};
  // If the mask can't be read, DPM is reported as not running.
  if (smu_cmn_get_enabled_mask(smu, m, 2)) return false;
  // 0x207F covers bits 0 to 6 and bit 13 of the low word, and one of them set is enough. The high
  // word is fetched with it but not tested.
  return m[0] & 0x207Fu;
}

// Only state 2 is passed on to the SMU; other states succeed without a message.
int set_mp1_state(smu_context* smu, u32 state) { return state == 2 ? smu_cmn_set_mp1_state(smu, state) : 0; }

// Constant answers for the reset capability slots of the table: no for BACO, yes for mode-1 and
// mode-2.
bool no(smu_context*) { return false; }
bool yes(smu_context*) { return true; }

int set_df_cstate(smu_context* smu, u32 state) {
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DFCstateControl, state, nullptr);
}

// The message parameter has the opposite sense of the argument: allowing power-down sends 0,
// forbidding it sends 1.
int allow_xgmi_power_down(smu_context* smu, bool en) {
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GmiPwrDnControl, en ? 0 : 1, nullptr);
}

// --- The SMU I2C bus -----------------------------------------------------------------------------

constexpr i2c_algorithm kI2cAlgo = {.master_xfer = derareriz_i2c_xfer, .functionality = smu_cmn_i2c_func};

int i2c_control_init(smu_context* smu, i2c_adapter* control) {
  return smu_cmn_i2c_control_init(smu, control, &kI2cAlgo, &smu_cmn_i2c_quirks_24, 128);
}

}  // namespace

// --- Operations --------------------------------------------------------------------------------

int derareriz_get_allowed_feature_mask(smu_context*, u32* feature_mask, u32 num) {
  // The feature mask has 64 bits, so more than two words is an error. With num 0 nothing is
  // written and the call succeeds.
  if (num > 2) return -EINVAL;
  for (u32 i = 0; i < num; i++) feature_mask[i] = 0xFFFFFFFFu;
  return 0;
}

int derareriz_setup_pptable(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  // The table id is cleared before the shared setup runs, so the setup sees id 0 whatever the boot
  // values held.
  t->boot_values.pp_table_id = 0;
  int r = smu_v13_0_setup_pptable(smu);
  if (r) return r;
  // The PPTable and the fields read below lie inside the VezerIvir table.
  if (!t->power_play_table || t->power_play_table_size < derareriz_pp::kTableBytes || !t->driver_pptable) {
    printk(KERN_ERR "zeduve: VezerIvir table of %u bytes is too short!\n", t->power_play_table_size);
    return -EINVAL;
  }
  const u8* p = static_cast<const u8*>(t->power_play_table);
  // From here on the clock, limit and temperature helpers read this copy. The board section
  // patched in below changes the copy only, and the VezerIvir table stays as it was.
  memcpy(t->driver_pptable, p + derareriz_pp::kPptable, derareriz_pp::kPptableBytes);
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* info = nullptr;
  // An error here fails the whole setup, though the PPTable has already been copied by then.
  if ((r = zeduve_atomrom_get_data_table(adev, 2, &size, &frev, &crev, &info))) return r;
  // The two revision bytes sit at offsets 2 and 3, so they are read only if the table has at least
  // 4 bytes. A shorter table is logged as 0.0 and fails the test below.
  const u8 fmt = size >= 4 ? info[2] : 0, content = size >= 4 ? info[3] : 0;
  printk(KERN_INFO "zeduve: smc_dpm_info table revision(format.content): %d.%d\n", fmt, content);
  // The board section is replaced only for revision 4.10 and only if the data after the 4-byte
  // header is long enough. Otherwise the board values that came with the PPTable stay in use, and
  // this is not an error.
  if (fmt == 4 && content == 10 && size >= 4 + derareriz_pp::kBoardBytes)
    memcpy(pptable(smu) + derareriz_pp::kBoardSection, info + 4, derareriz_pp::kBoardBytes);
  t->thermal_controller_type = p[derareriz_pp::kThermalControllerType];
  return 0;
}

// Fills one table per clock domain. With DPM enabled for SOC, memory or fabric the levels come
// from the shared smu_v13_0 helper, and for GFX from the PPTable. With DPM off, a domain gets one
// level at its boot clock. The first failure ends the function and leaves the later tables as they
// were.
int derareriz_set_default_dpm_table(smu_context* smu) {
  smu_13_0_dpm_context* dc = dpm(smu);
  if (!dc) return -EINVAL;
  const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
  // Describes a fixed clock: one enabled level whose value is both the minimum and the maximum.
  auto single = [](smu_13_0_dpm_table* t, u32 mhz) {
    t->count = 1;
    t->dpm_levels[0] = {1, mhz};
    t->min = t->max = mhz;
  };
  int r;
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT)) {
    if ((r = smu_v13_0_set_single_dpm_table(smu, SMU_SOCCLK, &dc->soc_table))) return r;
  } else {
    // Boot clocks are in units of 10 kHz and the tables in MHz, hence the division: 135000 becomes
    // 1350.
    single(&dc->soc_table, b.socclk / 100);
  }
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT)) {
    smu_13_0_dpm_table* g = &dc->gfx_table;
    // GFX has just two levels, the lowest and the highest clock of the PPTable.
    // derareriz_force_clk_levels therefore accepts only levels 0 and 1 here, and min and max limit
    // what the user may ask for.
    g->count = 2;
    g->dpm_levels[0] = {1, gfx_fmin(smu)};
    g->dpm_levels[1] = {1, gfx_fmax(smu)};
    g->min = g->dpm_levels[0].value;
    g->max = g->dpm_levels[1].value;
  } else {
    single(&dc->gfx_table, b.gfxclk / 100);
  }
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT)) {
    if ((r = smu_v13_0_set_single_dpm_table(smu, SMU_UCLK, &dc->uclk_table))) return r;
  } else {
    single(&dc->uclk_table, b.uclk / 100);
  }
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_FCLK_BIT)) {
    if ((r = smu_v13_0_set_single_dpm_table(smu, SMU_FCLK, &dc->fclk_table))) return r;
  } else {
    single(&dc->fclk_table, b.fclk / 100);
  }
  return 0;
}

// Has to run after derareriz_set_default_dpm_table, as it copies from the tables filled there.
int derareriz_populate_umd_state_clk(smu_context* smu) {
  smu_13_0_dpm_context* dc = dpm(smu);
  if (!dc) return -EINVAL;
  smu_cmn_set_pstate_from_levels(&smu->pstate_table, dc->gfx_table, dc->uclk_table, dc->soc_table);
  // The current range starts as the full range. derareriz_set_soft_freq_limited_range compares
  // requests with it and updates it once the SMU has accepted a change.
  dc->gfx_curr_min = dc->gfx_table.min;
  dc->gfx_curr_max = dc->gfx_table.max;
  return 0;
}

namespace {

// The metrics value of one field, refreshed under the metrics lock.
int metrics_u32(smu_context* smu, u32 off, u32 bytes, u32* value) {
  // The metrics buffer is shared by all readers, so the lock covers both the refresh and the read;
  // otherwise another refresh could replace the data in between. Callers must not hold
  // metrics_lock already. On failure *value stays unchanged.
  mutex_lock(&smu->metrics_lock);
  int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) {
    const u8* m = static_cast<const u8*>(smu->smu_table.metrics_table);
    *value = bytes == 4 ? le32(m + off) : le16(m + off);
  }
  mutex_unlock(&smu->metrics_lock);
  return r;
}

// The current clock of a domain, by chip clock id.
int current_clk(smu_context* smu, u32 clk_type, u32* value) {
  if (!value) return -EINVAL;
  // A clock this chip does not map comes back as a negative number, which is returned as the
  // error.
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return chip;
  u32 off;
  switch (chip) {
    case 0:
      // With DPM running the current clock is read, without it the average. The SOC and memory
      // clocks below follow the same pattern.
      off = smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT) ? kCurrentClock : kAverageGfxclk;
      break;
    case 1:
    case 2:
      if (!smu_cmn_feature_is_enabled(smu, kFeatureVcnPg)) {
        // The firmware reports no VCN averages.
        *value = 0xFFFFFFFF;
        return 0;
      }
      // Current clocks are 16-bit entries in chip clock order, so entry n lies 2 * n bytes in:
      // VCLK (1) at +2, DCLK (2) at +4. The fixed +6, +8 and +10 below are the same rule for 3, 4
      // and 5.
      off = kCurrentClock + 2 * u32(chip);
      break;
    case 3:
      off = smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT) ? kCurrentClock + 6 : kAverageSocclk;
      break;
    case 4:
      off = smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT) ? kCurrentClock + 8 : kAverageUclk;
      break;
    case 5: off = kCurrentClock + 10; break;
    // SMU_LCLK has a chip number, 6, but no case here, so it ends up as an error.
    default: return -EINVAL;
  }
  return metrics_u32(smu, off, 2, value);
}

}  // namespace

int derareriz_print_clk_levels(smu_context* smu, u32 clk_type, char* buf) {
  // The position of buf within its 4096-byte page, so a pointer ending in 0x123 gives 291. A null
  // buffer counts as 0.
  const int offset = buf ? int(reinterpret_cast<uintptr_t>(buf) & 4095) : 0;
  // Once a RAS interrupt has been raised, the SMU is not asked and the call returns as if there
  // were nothing to add.
  if (zeduve_ras_intr_triggered()) return offset;
  const char* name = nullptr;
  switch (clk_type) {
    case SMU_VCLK: name = "vclk"; break;
    case SMU_DCLK: name = "dclk"; break;
    case SMU_SOCCLK: name = "socclk"; break;
    case SMU_FCLK: name = "fclk"; break;
    case SMU_SCLK:
    case SMU_OD_SCLK:
      // The engine and overdrive names are folded into the clock that current_clk reads, so both
      // give the same result.
      clk_type = SMU_GFXCLK;
      name = "gfx clk";
      break;
    case SMU_MCLK:
    case SMU_OD_MCLK:
      clk_type = SMU_UCLK;
      name = "mclk";
      break;
    default: return offset;
  }
  u32 cur = 0;
  const int r = current_clk(smu, clk_type, &cur);
  if (r) {
    printk(KERN_ERR "zeduve: Attempt to get current %s Failed!\n", name);
    return r;
  }
  return offset;
}

int derareriz_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask) {
  // Bit n of the mask selects level n; the lowest set bit becomes the minimum and the highest the
  // maximum. Mask 0x3 gives levels 0 and 1, mask 0x2 gives level 1 for both. A zero mask is
  // handled apart because the two builtins are undefined for 0; it selects level 0 twice.
  const u32 lo = mask ? u32(__builtin_ctz(mask)) : 0, hi = mask ? 31 - u32(__builtin_clz(mask)) : 0;
  smu_13_0_dpm_context* dc = dpm(smu);
  switch (clk_type) {
    case SMU_SCLK: {
      if (!dc) return -EINVAL;
      const smu_13_0_dpm_table& g = dc->gfx_table;
      // Checking hi is enough, since lo is never above it.
      if (hi >= g.count) {
        printk(KERN_ERR "zeduve: Clock level specified %d is over max allowed %d\n", int(hi), int(g.count) - 1);
        return -EINVAL;
      }
      // With GFX DPM off there is nothing to limit, so the request succeeds without a message.
      if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT)) return 0;
      int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMinByFreq, g.dpm_levels[lo].value & 0xFFFF, nullptr);
      if (r) {
        printk(KERN_ERR "zeduve: Failed to set soft %s gfxclk !\n", "min");
        printk(KERN_ERR "zeduve: Failed to upload boot level to lowest!\n");
        return r;
      }
      // Sent only after the minimum was accepted. If this second message fails, the new minimum is
      // already in force and is not taken back.
      r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxByFreq, g.dpm_levels[hi].value & 0xFFFF, nullptr);
      if (r) {
        printk(KERN_ERR "zeduve: Failed to set soft %s gfxclk !\n", "max");
        printk(KERN_ERR "zeduve: Failed to upload dpm max level to highest!\n");
      }
      return r;
    }
    // These clocks can't be forced on this chip and are refused, while the ids in the default case
    // are accepted and ignored.
    case SMU_MCLK:
    case SMU_SOCCLK:
    case SMU_FCLK: return -EINVAL;
    default: return 0;
  }
}

// The arguments mean different things in the two levels. In manual, min and max become the soft
// range. In determinism, min is ignored and max is the clock to hold.
int derareriz_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  smu_13_0_dpm_context* dc = dpm(smu);
  if (clk_type != SMU_GFXCLK && clk_type != SMU_SCLK) return -EINVAL;
  if (!manual_or_determinism(smu) || !dc) return -EINVAL;
  if (smu->smu_dpm.dpm_level == ZEDUVE_DPM_FORCED_LEVEL_MANUAL) {
    if (min >= max) {
      printk(KERN_ERR "zeduve: Minimum GFX clk should be less than the maximum allowed clock\n");
      return -EINVAL;
    }
    // A range that is already in force is not sent again.
    if (min == dc->gfx_curr_min && max == dc->gfx_curr_max) return 0;
    const int r = smu_v13_0_set_soft_freq_limited_range(smu, SMU_GFXCLK, min, max);
    if (!r) {
      // Recorded only after the SMU took the range, so a failed request is not mistaken for an
      // unchanged one when it is tried again.
      dc->gfx_curr_min = min;
      dc->gfx_curr_max = max;
    }
    return r;
  }
  const smu_13_0_dpm_table& g = dc->gfx_table;
  // The determinism clock must lie within the GFX table and must not be 0. With a table of 500 to
  // 1700 MHz, 1700 is accepted and 1701 is refused.
  if (!max || max < g.min || max > g.max) {
    printk(KERN_WARNING "zeduve: Invalid max frequency %d MHz specified for determinism\n", int(max));
    return -EINVAL;
  }
  // The full range is restored first, so that a narrower range left from manual mode does not hold
  // the clock below the one requested next.
  int r = smu_v13_0_set_soft_freq_limited_range(smu, SMU_GFXCLK, g.min, g.max);
  if (r) return r;
  // Leaves the SMU half a millisecond or more between the new range and the determinism request.
  // The call sleeps here, so it must not be made in atomic context.
  usleep_range(500, 1000);
  r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_EnableDeterminism, max, nullptr);
  if (r) {
    printk(KERN_ERR "zeduve: Failed to enable determinism at GFX clock %d MHz\n", int(max));
    return r;
  }
  // The current range then reads as the table minimum up to the determinism clock. If the message
  // above failed, the old values remain although the full range was already sent.
  dc->gfx_curr_min = g.min;
  dc->gfx_curr_max = max;
  return 0;
}

// Editing and applying are separate steps. An edit only stores a custom minimum (index 0) or
// maximum (index 1), and the commit sends the pair through derareriz_set_soft_freq_limited_range.
int derareriz_od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  smu_13_0_dpm_context* dc = dpm(smu);
  if (!manual_or_determinism(smu) || !dc) return -EINVAL;
  const smu_13_0_dpm_table& g = dc->gfx_table;
  auto param_error = [] {
    printk(KERN_ERR "zeduve: Input parameter number not correct\n");
    return -EINVAL;
  };
  switch (type) {
    case PP_OD_EDIT_SCLK_VDDC_TABLE:
      if (size != 2 || !input) return param_error();
      if (input[0] == 0) {
        // The comparison is signed, so a negative input counts as too low and is refused before
        // the conversion to u32.
        if (input[1] < long(g.min)) {
          printk(KERN_WARNING "zeduve: Minimum GFX clk (%ld) MHz specified is less than the minimum allowed (%d) MHz\n",
                 input[1], int(g.min));
          // A refused value also drops the one stored earlier: the custom minimum returns to the
          // current one, so a later commit leaves that bound unchanged. The maximum is treated
          // alike.
          dc->gfx_custom_min = dc->gfx_curr_min;
          return -EINVAL;
        }
        dc->gfx_custom_min = u32(input[1]);
      } else if (input[0] == 1) {
        if (input[1] > long(g.max)) {
          printk(KERN_WARNING
                 "zeduve: Maximum GFX clk (%ld) MHz specified is greater than the maximum allowed (%d) MHz\n",
                 input[1], int(g.max));
          dc->gfx_custom_max = dc->gfx_curr_max;
          return -EINVAL;
        }
        dc->gfx_custom_max = u32(input[1]);
      } else {
        return -EINVAL;
      }
      return 0;
    case PP_OD_RESTORE_DEFAULT_TABLE:
      if (size != 0) return param_error();
      // Goes through the same setter as a commit, so in manual it restores the table's range, and
      // in determinism it requests the table's maximum.
      return derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, g.min, g.max);
    case PP_OD_COMMIT_DPM_TABLE: {
      if (size != 0) return param_error();
      // A custom value of 0 means not set, and the current bound is used. With a current range of
      // 500 to 1700 and only a minimum of 1000 stored, the commit asks for 1000 to 1700.
      const u32 lo = dc->gfx_custom_min ? dc->gfx_custom_min : dc->gfx_curr_min;
      const u32 hi = dc->gfx_custom_max ? dc->gfx_custom_max : dc->gfx_curr_max;
      return derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, lo, hi);
    }
    default: return -ENOSYS;
  }
}

int derareriz_set_performance_level(smu_context* smu, u32 level) {
  smu_13_0_dpm_context* dc = dpm(smu);
  // dpm_level still holds the old level here, so this detects leaving determinism. The message
  // must go out before the new level is applied below.
  if (smu->smu_dpm.dpm_level == ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM &&
      level != ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM) {
    (void)smu_cmn_send_smc_msg(smu, SMU_MSG_DisableDeterminism, nullptr);
    // The recorded maximum was the determinism clock; it goes back to the table's maximum, so that
    // later manual requests are compared with the range and not with the old cap.
    if (dc) dc->gfx_curr_max = dc->gfx_table.max;
  }
  // Entering determinism sends nothing yet, because no clock is known. It takes effect when a
  // maximum arrives through derareriz_set_soft_freq_limited_range.
  if (level == ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM) return 0;
  return smu_v13_0_set_performance_level(smu, level);
}

int derareriz_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  // After a RAS interrupt the call returns 0 without touching data or size, so a caller should set
  // both beforehand.
  if (zeduve_ras_intr_triggered()) return 0;
  if (!data || !size) return -EINVAL;
  u32* out = static_cast<u32*>(data);
  int r = 0;
  // sensor_lock is taken first and metrics_lock inside it, by metrics_u32. Taking them in the
  // other order elsewhere could deadlock.
  mutex_lock(&smu->sensor_lock);
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_MEM_LOAD: r = metrics_u32(smu, kAverageUclkActivity, 2, out); break;
    case ZEDUVE_PP_SENSOR_GPU_LOAD: r = metrics_u32(smu, kAverageGfxActivity, 2, out); break;
    case ZEDUVE_PP_SENSOR_GPU_POWER:
      if (secondary_die(smu->adev)) {
        *out = 0;
      } else {
        r = metrics_u32(smu, kAverageSocketPower, 2, out);
        // The whole number is moved up to leave 8 fraction bits: 300 becomes 0x12C00.
        if (!r) *out <<= 8;
      }
      break;
    case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP:
    case ZEDUVE_PP_SENSOR_GPU_TEMP:
    case ZEDUVE_PP_SENSOR_MEM_TEMP: {
      const u32 off = sensor == ZEDUVE_PP_SENSOR_HOTSPOT_TEMP ? kTempHotspot
                      : sensor == ZEDUVE_PP_SENSOR_GPU_TEMP   ? kTempEdge
                                                              : kTempHbm;
      r = metrics_u32(smu, off, 2, out);
      // The metrics hold whole degrees and the sensor reports thousandths: 65 becomes 65000.
      if (!r) *out *= 1000;
      break;
    }
    case ZEDUVE_PP_SENSOR_GFX_MCLK:
      r = current_clk(smu, SMU_UCLK, out);
      // MHz are turned into units of 10 kHz, the scale of the boot clocks: 1600 becomes 160000.
      if (!r) *out *= 100;
      break;
    case ZEDUVE_PP_SENSOR_GFX_SCLK:
      r = current_clk(smu, SMU_GFXCLK, out);
      if (!r) *out *= 100;
      break;
    case ZEDUVE_PP_SENSOR_VDDGFX: r = smu_v13_0_get_gfx_vdd(smu, out); break;
    default: r = -EOPNOTSUPP; break;
  }
  mutex_unlock(&smu->sensor_lock);
  // Each sensor yields one 32-bit value, and the size is set only when that value is good.
  if (!r) *size = 4;
  return r;
}

int derareriz_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range) {
  if (!range) return -EINVAL;
  *range = kThermalPolicy;
  const u8* t = pptable(smu);
  const u8* p = static_cast<const u8*>(smu->smu_table.power_play_table);
  // The PPTable limits are in whole degrees, and the emergency limit is put 5 degrees above the
  // critical one: a hotspot limit of 100 gives 100000 and 105000. Without a PPTable the fixed
  // policy values remain.
  if (t) {
    const int hot = le16(t + derareriz_pp::kHotspotLimit), hbm = le16(t + derareriz_pp::kHbmLimit);
    range->hotspot_crit_max = hot * 1000;
    range->hotspot_emergency_max = (hot + 5) * 1000;
    range->mem_crit_max = hbm * 1000;
    range->mem_emergency_max = (hbm + 5) * 1000;
  }
  // This value comes from the VezerIvir table and not from the driver's PPTable copy, so either
  // can be missing without affecting the other.
  if (p) range->software_shutdown_temp = le16(p + derareriz_pp::kSoftwareShutdownTemp);
  return 0;
}

int derareriz_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit) {
  const u8* t = pptable(smu);
  // With the PPT feature off, the limits are reported as 0 with a warning, and the call still
  // succeeds. Each output pointer may be null.
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_PPT_BIT)) {
    if (current_limit) *current_limit = 0;
    if (default_limit) *default_limit = 0;
    if (max_limit) *max_limit = 0;
    printk(KERN_WARNING "zeduve: PPT feature is not enabled, power values can't be fetched.\n");
    return 0;
  }
  u32 limit = 0;
  // The secondary die is not asked and keeps a limit of 0. On the primary die, a failed query
  // falls back to the PPTable limit, and only a missing PPTable then makes it an error.
  if (!secondary_die(smu->adev) && smu_cmn_send_smc_msg(smu, SMU_MSG_GetPptLimit, &limit)) {
    if (!t) {
      printk(KERN_ERR "zeduve: Cannot get PPT limit due to pptable missing!\n");
      return -EINVAL;
    }
    limit = le32(t + derareriz_pp::kPptLimit);
  }
  if (current_limit) *current_limit = limit;
  if (default_limit) *default_limit = limit;
  // The maximum is the PPTable's limit even if the SMU reports a lower one now. Without a PPTable
  // the caller's value is left as it was.
  if (max_limit && t) *max_limit = le32(t + derareriz_pp::kPptLimit);
  return 0;
}

int derareriz_set_power_limit(smu_context* smu, u32 n) {
  // The limit belongs to the primary die, so the request is refused here before a message is sent.
  if (secondary_die(smu->adev)) return -EINVAL;
  return smu_v13_0_set_power_limit(smu, n);
}

int derareriz_system_features_control(smu_context* smu, bool en) {
  int r = smu_v13_0_system_features_control(smu, en);
  // The steps below are only for enabling; when disabling, or after a failure, the function ends
  // here.
  if (r || !en) return r;
  // Follows the enabling of the features and runs on both dies; the calibration further down is
  // for the primary die alone.
  if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_RunDcBtc, nullptr))) {
    printk(KERN_ERR "zeduve: RunDcBtc failed!\n");
    return r;
  }
  if (secondary_die(smu->adev)) return 0;
  u32 version = 0;
  if ((r = smu_cmn_get_smc_version(smu, nullptr, &version))) {
    printk(KERN_ERR "zeduve: Failed to get smu version!\n");
    return r;
  }
  // Older firmware is not sent the calibration message and the result stays 0. A failed
  // calibration is logged and also returned, though the features are already enabled.
  if (version >= DERARERIZ_BOARD_CALIBRATION_VERSION &&
      (r = smu_cmn_send_smc_msg(smu, SMU_MSG_BoardPowerCalibration, nullptr)))
    printk(KERN_ERR "zeduve: Board power calibration failed!\n");
  return r;
}

int derareriz_mode2_reset(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  u32 version = 0;
  int r = smu_cmn_get_smc_version(smu, nullptr, &version);
  if (r) return r;
  // The raw send below takes the chip's message number, so the mapping that the normal send path
  // would do is done here.
  const int index = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_MSG, SMU_MSG_GfxDeviceDriverReset);
  if (index < 0) return -EINVAL;
  // Held from the send to the last poll, so that no other message can use the mailbox while the
  // reset's answer is outstanding. The version query comes before it because it sends messages
  // itself.
  mutex_lock(&smu->message_lock);
  if (version < DERARERIZ_MODE2_MIN_VERSION) {
    printk(KERN_ERR "zeduve: smu fw 0x%x does not support MSG_GfxDeviceDriverReset MSG\n", version);
    // No reset happened: the reset handler must not go on as if it had.
    r = -EOPNOTSUPP;
  } else {
    r = smu_cmn_send_msg_without_waiting(smu, u16(index), 2);
    // The device is given 100 ms to reset before it is touched again. Its PCI state is then
    // restored, and only after that is the SMU polled for the response.
    msleep(100);
    (void)zeduve_device_load_pci_state(adev->pdev);
    // Only a timeout is retried, at most 10 times with a pause of 0.5 to 1 ms. A success or
    // another error ends the loop, and if all tries time out, -ETIME is returned.
    for (int timeout = 10; r == -ETIME && timeout > 0;) {
      r = smu_cmn_wait_for_response(smu);
      if (r == -ETIME) {
        --timeout;
        usleep_range(500, 1000);
      } else if (r) {
        printk(KERN_ERR "zeduve: failed to send mode2 message \tparam: 0x%08x response %#x\n", 2u, u32(r));
      }
    }
  }
  mutex_unlock(&smu->message_lock);
  return r;
}

void derareriz_log_thermal_throttling_event(smu_context* smu) {
  u32 status = 0;
  // Without metrics there is no reason to report, so the event passes without a log line.
  if (metrics_u32(smu, kThrottlerStatus, 4, &status)) return;
  char text[256] = "";
  size_t len = 0;
  for (const auto& l : kThrottleLabels) {
    if (!(status & l.mask)) continue;
    // The separator is added from the second label on: status 0x840 gives "GPU and VR of GFX
    // rail".
    const int n = snprintf(text + len, sizeof text - len, "%s%s", len ? " and " : "", l.label);
    // snprintf returns the length it wanted, so a result that reaches the end of the buffer means
    // a cut label. The text is then ended after the last complete one.
    if (n < 0 || len + size_t(n) >= sizeof text) {
      printk(KERN_ERR "zeduve: buffer overflow!\n");
      text[len] = '\0';
      break;
    }
    len += size_t(n);
  }
  printk(KERN_WARNING "zeduve: WARN: GPU thermal throttling temperature reached, expect performance decrease. %s.\n",
         text);
  // The compute driver's notification is empty in this driver.
  (void)smu_cmn_get_indep_throttler_status(status, kThrottlerMap);
}

// Returns the size of the record and points *table at the buffer in smu_table. That buffer belongs
// to the driver and is filled again by the next call, so the caller must not free it.
long derareriz_get_gpu_metrics(smu_context* smu, void** table) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  auto* g = static_cast<gpu_metrics_v1_3*>(t->gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  mutex_lock(&smu->metrics_lock);
  int r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  const u8* m = static_cast<const u8*>(t->metrics_table);
  // Has to come before the assignments, as it prepares the whole record, including its format 1.3
  // header.
  smu_cmn_init_soft_gpu_metrics(g, 1, 3);
  g->temperature_edge = le16(m + kTempEdge);
  g->temperature_hotspot = le16(m + kTempHotspot);
  g->temperature_mem = le16(m + kTempHbm);
  g->temperature_vrgfx = le16(m + kTempVrGfx);
  g->temperature_vrsoc = le16(m + kTempVrSoc);
  g->temperature_vrmem = le16(m + kTempVrMem);
  g->average_gfx_activity = le16(m + kAverageGfxActivity);
  g->average_umc_activity = le16(m + kAverageUclkActivity);
  const bool second = secondary_die(adev);
  // Socket power and energy are reported by the primary die only; zero on the other one keeps a
  // sum over both dies correct.
  g->average_socket_power = second ? 0 : le16(m + kAverageSocketPower);
  g->energy_accumulator = second ? 0 : le64(m + kEnergyAcc);
  g->average_gfxclk_frequency = le16(m + kAverageGfxclk);
  g->average_socclk_frequency = le16(m + kAverageSocclk);
  g->average_uclk_frequency = le16(m + kAverageUclk);
  g->average_vclk0_frequency = 0;
  g->average_dclk0_frequency = 0;
  g->current_gfxclk = le16(m + kCurrentClock);
  g->current_vclk0 = le16(m + kCurrentClock + 2);
  g->current_dclk0 = le16(m + kCurrentClock + 4);
  g->current_socclk = le16(m + kCurrentClock + 6);
  g->current_uclk = le16(m + kCurrentClock + 8);
  g->throttle_status = le32(m + kThrottlerStatus);
  g->indep_throttle_status = smu_cmn_get_indep_throttler_status(g->throttle_status, kThrottlerMap);
  g->current_fan_speed = 0;
  g->gfx_activity_acc = le32(m + kGfxBusyAcc);
  g->mem_activity_acc = le32(m + kMemBusyAcc);
  // Four HBM stacks, each with a 16-bit temperature, so stack 3 is read at offset 6.
  for (u32 i = 0; i < 4; i++) g->temperature_hbm[i] = le16(m + kTempHbmStacks + 2 * i);
  g->firmware_timestamp = le64(m + kTimestamp);
  // The remaining fields do not come from the metrics buffer, so the lock is released before the
  // slower register reads.
  mutex_unlock(&smu->metrics_lock);
  g->pcie_link_width = smu_v13_0_get_current_pcie_link_width(smu);
  const u32 esm = RREG32_PCIE(smu13_regs::smnPCIE_ESM_CTRL);
  // With a bit set at 15 or above, the speed is taken from bits 8 to 13 plus 128: 0x8500 gives 5 +
  // 128 = 133. Otherwise the normal link speed is used.
  g->pcie_link_speed = (esm >> 15) ? u16(((esm >> 8) & 0x3F) + 128) : smu_v13_0_get_current_pcie_link_speed(smu);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  *table = g;
  return DERARERIZ_GPU_METRICS_BYTES;
}

void derareriz_get_unique_id(smu_context* smu) {
  smu_13_0_dpm_context* dc = dpm(smu);
  if (!dc) return;
  u32 lo = 0, hi = 0;
  mutex_lock(&smu->metrics_lock);
  // If the metrics can't be read, both halves stay 0, so the id becomes 0 and the serial sixteen
  // zeros; the caller gets no error.
  if (!smu_cmn_get_metrics_table_locked(smu, nullptr, false)) {
    const u8* m = static_cast<const u8*>(smu->smu_table.metrics_table);
    lo = le32(m + kSerialLow);
    hi = le32(m + kSerialHigh);
  }
  mutex_unlock(&smu->metrics_lock);
  dc->unique_id = u64{hi} << 32 | lo;
  // Always sixteen hex digits with the high word first: high 0x12345678 and low 0x9ABCDEF0 give
  // 123456789abcdef0.
  snprintf(dc->serial, sizeof dc->serial, "%016llx", static_cast<unsigned long long>(dc->unique_id));
}

// Despite its name, size is the number of retired pages, not a length in bytes.
int derareriz_smu_send_hbm_bad_page_num(smu_context* smu, u32 size) {
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetNumBadHbmPagesRetired, size, nullptr);
  if (r)
    printk(KERN_ERR "zeduve: [%s] failed to message SMU to update HBM bad pages number\n",
           "derareriz_smu_send_hbm_bad_page_num");
  return r;
}

u32 derareriz_i2c_commands(const i2c_msg* msgs, int num) { return smu_cmn_i2c_commands(msgs, num); }

int derareriz_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  // The adapter's algo_data must hold the smu_context, so transfers are possible only after
  // i2c_control_init has set the adapter up.
  return smu_cmn_i2c_xfer_24(static_cast<smu_context*>(adap->algo_data), msgs, num, 0);
}

// --- The table -----------------------------------------------------------------------------------

const smu_ppt_funcs derareriz_ppt_funcs = {
    .get_allowed_feature_mask = derareriz_get_allowed_feature_mask,
    .set_default_dpm_table = derareriz_set_default_dpm_table,
    .populate_umd_state_clk = derareriz_populate_umd_state_clk,
    .print_clk_levels = derareriz_print_clk_levels,
    .force_clk_levels = derareriz_force_clk_levels,
    .od_edit_dpm_table = derareriz_od_edit_dpm_table,
    .read_sensor = derareriz_read_sensor,
    .is_dpm_running = is_dpm_running,
    .get_thermal_temperature_range = derareriz_get_thermal_temperature_range,
    .set_performance_level = derareriz_set_performance_level,
    .get_power_limit = derareriz_get_power_limit,
    .set_df_cstate = set_df_cstate,
    .allow_xgmi_power_down = allow_xgmi_power_down,
    .i2c_init = i2c_control_init,
    .i2c_fini = smu_cmn_i2c_control_fini,
    .get_unique_id = derareriz_get_unique_id,
    .init_microcode = smu_v13_0_init_microcode,
    .load_microcode = smu_v13_0_load_microcode,
    .fini_microcode = smu_v13_0_fini_microcode,
    .init_smc_tables = init_smc_tables,
    .fini_smc_tables = smu_v13_0_fini_smc_tables,
    .init_power = smu_v13_0_init_power,
    .fini_power = smu_v13_0_fini_power,
    .check_fw_status = smu_v13_0_check_fw_status,
    .set_mp1_state = set_mp1_state,
    .setup_pptable = derareriz_setup_pptable,
    .get_vbios_bootup_values = smu_v13_0_get_vbios_bootup_values,
    .check_fw_version = smu_v13_0_check_fw_version,
    .write_pptable = smu_cmn_write_pptable,
    .set_driver_table_location = smu_v13_0_set_driver_table_location,
    .set_tool_table_location = smu_v13_0_set_tool_table_location,
    .notify_memory_pool_location = smu_v13_0_notify_memory_pool_location,
    .system_features_control = derareriz_system_features_control,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .get_enabled_mask = smu_cmn_get_enabled_mask,
    .feature_is_enabled = smu_cmn_feature_is_enabled,
    .disable_all_features_with_exception = smu_cmn_disable_all_features_with_exception,
    .set_power_limit = derareriz_set_power_limit,
    .init_max_sustainable_clocks = smu_v13_0_init_max_sustainable_clocks,
    .enable_thermal_alert = smu_v13_0_enable_thermal_alert,
    .disable_thermal_alert = smu_v13_0_disable_thermal_alert,
    .set_xgmi_pstate = smu_v13_0_set_xgmi_pstate,
    .register_irq_handler = smu_v13_0_register_irq_handler,
    .set_audio_d3_pme = smu_v13_0_set_hda_d3_pme,
    .get_max_sustainable_clocks_by_dc = smu_v13_0_get_max_sustainable_clocks_by_dc,
    .baco_is_support = no,
    .mode1_reset_is_support = yes,
    .mode2_reset_is_support = yes,
    .mode1_reset = smu_v13_0_mode1_reset,
    .mode2_reset = derareriz_mode2_reset,
    .get_dpm_ultimate_freq = smu_v13_0_get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = derareriz_set_soft_freq_limited_range,
    .log_thermal_throttling_event = derareriz_log_thermal_throttling_event,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .set_pp_feature_mask = smu_cmn_set_pp_feature_mask,
    .get_gpu_metrics = derareriz_get_gpu_metrics,
    .interrupt_work = smu_v13_0_interrupt_work,
    .wait_for_event = smu_v13_0_wait_for_event,
    .send_hbm_bad_pages_num = derareriz_smu_send_hbm_bad_page_num,
};

// Connects the context to this chip. It has to run before the first message or feature query,
// since those translate their numbers through these maps. The pointers refer to static data and
// need no release.
void derareriz_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &derareriz_ppt_funcs;
  smu->message_map = kMaps.msg;
  smu->clock_map = kMaps.clk;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
  // This chip provides no power-source or workload map, so the two are set to null explicitly.
  smu->pwr_src_map = nullptr;
  smu->workload_map = nullptr;
}

}  // namespace orv
