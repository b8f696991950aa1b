// The Vovudaru chip table: its maps, the SMU tables it declares, the
// VezerIvir table it keeps, DPM tables and forced levels behind the
// firmware window, sensors and metrics, power profiles, the serial number,
// the data-fabric and XGMI controls, the fan through the thermal block, the
// throttling log and the SMU-driven I2C bus.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/vovudaru_ppt.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

namespace {

using namespace vovudaru_regs;

// --- Maps ------------------------------------------------------------------------------------

struct MsgRow {
  // generic indexes Maps::msg and id is the number sent to the firmware. vf is stored beside the
  // id and differs from row to row, so a new message needs a deliberate choice.
  u32 generic, id;
  bool vf;
};
#define M(name, id, vf) {SMU_MSG_##name, id, vf}
// Row order has no effect, since each row is stored at its generic index. A second row for the
// same generic message would silently replace the first.
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1, false), M(GetSmuVersion, 2, true), M(GetDriverIfVersion, 3, true),
    M(SetAllowedFeaturesMaskLow, 4, false), M(SetAllowedFeaturesMaskHigh, 5, false),
    M(EnableAllSmuFeatures, 6, false), M(DisableAllSmuFeatures, 7, false), M(EnableSmuFeaturesLow, 8, true),
    M(EnableSmuFeaturesHigh, 9, true), M(DisableSmuFeaturesLow, 10, false), M(DisableSmuFeaturesHigh, 11, false),
    M(GetEnabledSmuFeaturesLow, 12, false), M(GetEnabledSmuFeaturesHigh, 13, false), M(SetWorkloadMask, 34, true),
    M(SetPptLimit, 38, false), M(SetDriverDramAddrHigh, 14, true), M(SetDriverDramAddrLow, 15, true),
    M(SetToolsDramAddrHigh, 16, false), M(SetToolsDramAddrLow, 17, false), M(TransferTableSmu2Dram, 18, true),
    M(TransferTableDram2Smu, 19, false), M(UseDefaultPPTable, 20, false), M(UseBackupPPTable, 21, false),
    M(SoftReset, 47, false), M(EnterBaco, 24, false), M(SetSoftMinByFreq, 27, false),
    M(SetSoftMaxByFreq, 28, false), M(SetHardMinByFreq, 29, false), M(SetHardMaxByFreq, 30, false),
    M(GetMinDpmFreq, 31, false), M(GetMaxDpmFreq, 32, false), M(GetDpmFreqByIndex, 33, true),
    M(PrepareMp1ForUnload, 44, false), M(DramLogSetDramAddrHigh, 51, false), M(DramLogSetDramAddrLow, 52, false),
    M(DramLogSetDramSize, 53, false), M(ReadSerialNumTop32, 64, true), M(ReadSerialNumBottom32, 65, true),
    M(SetSystemVirtualDramAddrHigh, 22, false), M(SetSystemVirtualDramAddrLow, 23, false),
    M(WaflTest, 55, false), M(GetPptLimit, 39, true), M(GetDebugData, 54, false), M(SetXgmiMode, 56, false),
    M(RunAfllBtc, 48, false), M(ExitBaco, 25, false), M(PrepareMp1ForReset, 45, false),
    M(PrepareMp1ForShutdown, 46, false), M(ArmD3, 26, false), M(RunDcBtc, 49, false),
    M(SetMemoryChannelEnable, 57, false), M(SetDfSwitchType, 35, false), M(GetVoltageByDpm, 36, false),
    M(GetVoltageByDpmOverdrive, 37, false), M(PowerUpVcn0, 40, false), M(PowerDownVcn0, 41, false),
    M(PowerUpVcn1, 42, false), M(PowerDownVcn1, 43, false), M(DFCstateControl, 59, false),
    M(GmiPwrDnControl, 61, false), M(LightSBR, 66, false),
};
#undef M

// Translation arrays from generic numbers to this chip's numbers, built at compile time. A generic
// number without a row keeps an empty entry, which the callers here meet as a negative index from
// smu_cmn_to_asic_specific_index.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping clk[SMU_CLK_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  smu_index_mapping pwr[SMU_POWER_SOURCE_COUNT] = {};
  smu_index_mapping workload[WORKLOAD_PROFILE_COUNT] = {};
  constexpr Maps() {
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, r.vf);
    // SCLK shares number 0 with GFXCLK, and MCLK shares 4 with UCLK. The same numbers select the
    // case in clk_freq_by_table and the descriptor position in the PPTable.
    const u32 clocks[][2] = {{SMU_GFXCLK, 0}, {SMU_VCLK, 1}, {SMU_DCLK, 2}, {SMU_SOCCLK, 3},
                             {SMU_UCLK, 4},   {SMU_FCLK, 5}, {SMU_SCLK, 0}, {SMU_MCLK, 4}};
    for (const auto& c : clocks) clk[c[0]] = index_map(c[1]);
    // Pairs of {generic feature, firmware bit}. Code below uses two generic numbers directly: 62
    // for VCN, which becomes bit 13, and 31 for FCLK DPM, which becomes bit 4.
    const u32 features[][2] = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {8, 5},   {11, 6},  {12, 7},
                               {13, 8},  {14, 9},  {15, 16}, {16, 17}, {17, 23}, {23, 19}, {24, 20},
                               {25, 21}, {27, 22}, {31, 4},  {32, 10}, {39, 11}, {40, 12}, {47, 14},
                               {48, 18}, {52, 24}, {53, 25}, {59, 15}, {62, 13}};
    for (const auto& f : features) feature[f[0]] = index_map(f[1]);
    const u32 tables[][2] = {{SMU_TABLE_PPTABLE, 0},          {SMU_TABLE_AVFS, 1},
                             {SMU_TABLE_AVFS_PSM_DEBUG, 2},   {SMU_TABLE_AVFS_FUSE_OVERRIDE, 3},
                             {SMU_TABLE_PMSTATUSLOG, 4},      {SMU_TABLE_SMU_METRICS, 5},
                             {SMU_TABLE_DRIVER_SMU_CONFIG, 6}, {SMU_TABLE_OVERDRIVE, 7},
                             {SMU_TABLE_I2C_COMMANDS, 9},     {SMU_TABLE_ACTIVITY_MONITOR_COEFF, 10}};
    for (const auto& t : tables) table[t[0]] = index_map(t[1]);
    pwr[0] = index_map(0);
    pwr[1] = index_map(1);
    // Only these five profiles can be selected. Any other generic profile is refused by the set
    // operation and skipped by the get operation.
    workload[PP_SMC_POWER_PROFILE_BOOTUP_DEFAULT] = index_map(0);
    workload[PP_SMC_POWER_PROFILE_POWERSAVING] = index_map(1);
    workload[PP_SMC_POWER_PROFILE_VIDEO] = index_map(2);
    workload[PP_SMC_POWER_PROFILE_COMPUTE] = index_map(3);
    workload[PP_SMC_POWER_PROFILE_CUSTOM] = index_map(4);
  }
};
constexpr Maps kMaps;

// Must match the custom row in Maps. It selects which workload's coefficients
// vovudaru_set_power_profile_mode edits.
constexpr u32 kWorkloadCustomBit = 4;

// Status bit -> independent throttler bit.
constexpr u8 kThrottlerMap[32] = {0, 35, 36, 34, 38, 40, 39, 16, 17, 0, 1, 2, 3, 56, 57, 23,
                                  44, 45, 0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0};

// Labels for the throttling log, in the order they appear in the text. Status bits without a label
// here are not named in the message.
constexpr struct {
  u32 mask;
  const char* label;
} kThrottleLabels[] = {
    {0x4, "GPU"},           {0x8, "HBM"},          {0x10, "VR of GFX rail"}, {0x20, "VR of HBM rail"},
    {0x40, "VR of SOC rail"}, {0x10000, "VR0 HOT"}, {0x20000, "VR1 HOT"},
};

// Metrics members (the shared numbering) -> {offset, bytes}.
struct Member {
  u32 member, offset, bytes;
};
// Where each metrics member lies in the raw table. Member 26 is the one 4-byte entry; reading it
// as 2 bytes would lose the upper throttler bits. Offsets must agree with those read directly in
// vovudaru_get_gpu_metrics.
constexpr Member kMembers[] = {{0, 0, 2},   {1, 6, 2},   {2, 8, 2},   {3, 2, 2},   {5, 4, 2},   {7, 10, 2},
                               {10, 12, 2}, {11, 14, 2}, {13, 16, 2}, {14, 46, 2}, {15, 48, 2}, {16, 18, 2},
                               {17, 20, 2}, {18, 50, 2}, {19, 26, 2}, {20, 28, 2}, {21, 30, 2}, {22, 32, 2},
                               {23, 34, 2}, {24, 36, 2}, {25, 38, 2}, {26, 40, 4}, {27, 44, 2}};
// The temperature members must stay one unbroken range, because vovudaru_get_smu_metrics_data
// scales whatever lies between the first and the last.
constexpr u32 kMemberSocketPower = 19, kMemberTempFirst = 20, kMemberTempLast = 25, kMemberThrottler = 26,
              kMemberFanSpeed = 27;
constexpr u32 kMemberCurrGfx = 0, kMemberCurrSoc = 1, kMemberCurrUclk = 2, kMemberCurrVclk = 3, kMemberCurrDclk = 5,
              kMemberCurrFclk = 7, kMemberAvgGfx = 10, kMemberAvgSoc = 11, kMemberAvgUclk = 13, kMemberAvgVclk = 14,
              kMemberAvgDclk = 15, kMemberGfxActivity = 16, kMemberMemActivity = 17;

constexpr u32 kPowerStateBytes = 84;
constexpr u32 kThmBlock = 24;

// The driver's own PPTable copy, which setup may patch with board data. It can be null, so most
// readers test it first.
u8* pptable(smu_context* smu) { return static_cast<u8*>(smu->smu_table.driver_pptable); }
// The whole VezerIvir table as delivered, from which the PPTable copy is taken. Its offsets are
// not interchangeable with those used on pptable().
const u8* pp(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.power_play_table); }
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
// Stores the low 16 bits, least significant byte first. Anything above them is dropped, so larger
// inputs wrap.
void put16(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
void put32(u8* p, u32 v) {
  for (u32 i = 0; i < 4; i++) p[i] = u8(v >> (8 * i));
}

// Null when no DPM context exists, so users check it before reading the clock tables.
vovudaru_dpm_context* ctx(smu_context* smu) { return static_cast<vovudaru_dpm_context*>(smu->smu_dpm.dpm_context); }

u32 thm(zeduve_device* adev, u32 off) { return soc15_reg(adev, THM_HWIP, 0, 0, off); }
// Reads and writes of the thermal block share one register path and block number, so the fan code
// below passes plain register offsets.
u32 rd(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, thm(adev, off), SOC15_RLC_PLAIN, kThmBlock); }
void wr(zeduve_device* adev, u32 off, u32 v) { soc15_rlc_wreg(adev, thm(adev, off), v, SOC15_RLC_PLAIN, kThmBlock); }

// The firmware version; a failed read logs and gives its error.
int fw_version(smu_context* smu, u32* version) {
  const int r = smu_cmn_get_smc_version(smu, nullptr, version);
  if (r) printk(KERN_ERR "zeduve: Failed to get smu version!\n");
  return r;
}

// Firmware 54.18.0 to 54.26.0 cannot force clock levels: -95 there.
int check_force_window(smu_context* smu) {
  // Both ends of the window are refused. If the version cannot be read, that error is returned
  // too, so callers do not force clocks on unknown firmware.
  u32 v = 0;
  if (int r = fw_version(smu, &v)) return r;
  if (v >= VOVUDARU_FORCE_WINDOW_FIRST && v <= VOVUDARU_FORCE_WINDOW_LAST) {
    printk(KERN_ERR "zeduve: Forcing clock level is not supported with 54.18 - 54.26(included) SMU firmwares\n");
    return -EOPNOTSUPP;
  }
  return 0;
}

// --- Start-up ----------------------------------------------------------------------------------

int vovudaru_run_btc(smu_context* smu) {
  // Two steps in a fixed order: a failure of the first is logged and the second is then not sent.
  // The second one's result goes straight to the caller.
  int r = smu_cmn_send_smc_msg(smu, SMU_MSG_RunAfllBtc, nullptr);
  if (r) {
    printk(KERN_ERR "zeduve: RunAfllBtc failed!\n");
    return r;
  }
  return smu_cmn_send_smc_msg(smu, SMU_MSG_RunDcBtc, nullptr);
}

int init_smc_tables(smu_context* smu) {
  // Declares the tables exchanged with the firmware, then lets the shared helper do the
  // allocations from the sizes given below. The metrics size appears in both places and must
  // agree.
  smu_table_context* t = &smu->smu_table;
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_PPTABLE, vovudaru_pp::kPptableBytes);
  set(SMU_TABLE_PMSTATUSLOG, VOVUDARU_PMSTATUSLOG_BYTES);
  set(SMU_TABLE_SMU_METRICS, VOVUDARU_METRICS_BYTES);
  set(SMU_TABLE_ACTIVITY_MONITOR_COEFF, VOVUDARU_ACTIVITY_BYTES);
  set(SMU_TABLE_I2C_COMMANDS, VOVUDARU_I2C_BYTES);
  return smu_cmn_init_chip_tables(smu, VOVUDARU_METRICS_BYTES, VOVUDARU_GPU_METRICS_BYTES, sizeof(vovudaru_dpm_context),
                                  kPowerStateBytes, smu_v11_0_init_smc_tables);
}

bool vovudaru_is_dpm_running(smu_context* smu) {
  // A failed read counts as not running. Otherwise any of the firmware bits 0 to 6 in the first
  // word is enough.
  u32 m[2] = {};
  if (smu_cmn_get_enabled_mask(smu, m, 2)) return false;
  return m[0] & 0x7Fu;
}

int get_fan_parameters(smu_context* smu) {
  // Without a PPTable the maximum is 0, and the call still succeeds. It therefore gives a real
  // value only after vovudaru_setup_pptable.
  const u8* t = pptable(smu);
  smu->fan_max_rpm = t ? le16(t + vovudaru_pp::kFanMaximumRpm) : 0;
  return 0;
}

// Clears the low 8 bits and the 3-bit mode field at bit 11, then writes the new mode and keeps the
// rest. Mode 1 gives 0x800 and mode 5 gives 0x2800.
void set_fan_static_mode(zeduve_device* adev, u32 mode) {
  const u32 v = rd(adev, THM_FDO_CTRL2);
  wr(adev, THM_FDO_CTRL2, (v & ~0xFFu & ~(7u << 11)) | (mode & 7) << 11);
}

// --- The SMU I2C bus: Ziza10's request and quirks -----------------------------------------------

constexpr auto vovudaru_i2c_xfer = ziza10_i2c_xfer;
constexpr auto vovudaru_i2c_func = smu_cmn_i2c_func;
constexpr auto vovudaru_i2c_control_fini = smu_cmn_i2c_control_fini;

// Must have static lifetime, because an I2C adapter refers to its algorithm for as long as it is
// registered.
constexpr i2c_algorithm kI2cAlgo = {.master_xfer = vovudaru_i2c_xfer, .functionality = vovudaru_i2c_func};

int vovudaru_i2c_control_init(smu_context* smu, i2c_adapter* control) {
  return smu_cmn_i2c_control_init(smu, control, &kI2cAlgo, &smu_cmn_i2c_quirks_8, 1);
}

// The current clock of a clock type, through its table (current or average).
int clk_freq_by_table(smu_context* smu, u32 clk_type, u32* value) {
  // Translates the generic clock first, so SCLK and MCLK work as well as GFXCLK and UCLK. An
  // unmapped clock is refused before the metrics are touched.
  if (!value) return -EINVAL;
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return -EINVAL;
  u32 member;
  switch (chip) {
    // With the clock's DPM feature on, the current value is read; with it off, the average one.
    // The next four cases follow the same rule.
    case 0: member = smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT) ? kMemberCurrGfx : kMemberAvgGfx; break;
    // Feature 62 decides for VCLK and DCLK together. vovudaru_dpm_set_vcn_enable switches it, so
    // turning VCN on or off also changes which member is reported.
    case 1: member = smu_cmn_feature_is_enabled(smu, 62) ? kMemberCurrVclk : kMemberAvgVclk; break;
    case 2: member = smu_cmn_feature_is_enabled(smu, 62) ? kMemberCurrDclk : kMemberAvgDclk; break;
    case 3: member = smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT) ? kMemberCurrSoc : kMemberAvgSoc; break;
    case 4: member = smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT) ? kMemberCurrUclk : kMemberAvgUclk; break;
    // FCLK has no average member in kMembers, so its current value is used whatever the DPM state.
    case 5: member = kMemberCurrFclk; break;
    default: return -EINVAL;
  }
  return vovudaru_get_smu_metrics_data(smu, member, value);
}

}  // namespace

// --- Operations --------------------------------------------------------------------------------

int vovudaru_get_allowed_feature_mask(smu_context*, u32* feature_mask, u32 num) {
  // The mask has at most two 32-bit words, and a larger request is refused before anything is
  // written. Each word requested is set to allow all its features.
  if (num > 2) return -EINVAL;
  for (u32 i = 0; i < num; i++) feature_mask[i] = 0xFFFFFFFFu;
  return 0;
}

int vovudaru_setup_pptable(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  // The shared setup runs first because the code below needs the VezerIvir table and the driver's
  // PPTable buffer already in place.
  int r = smu_v11_0_setup_pptable(smu);
  if (r) return r;
  // The PPTable and the fields read below lie inside the VezerIvir table.
  if (!t->power_play_table || t->power_play_table_size < vovudaru_pp::kTableBytes || !t->driver_pptable) {
    printk(KERN_ERR "zeduve: VezerIvir table of %u bytes is too short!\n", t->power_play_table_size);
    return -EINVAL;
  }
  const u8* p = pp(smu);
  // This full copy has to come before the board data is applied, or it would overwrite the patched
  // section.
  memcpy(t->driver_pptable, p + vovudaru_pp::kPptable, vovudaru_pp::kPptableBytes);
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* info = nullptr;
  if ((r = zeduve_atomrom_get_data_table(adev, 2, &size, &frev, &crev, &info))) return r;
  // Revision bytes are read only from a table of at least 4 bytes. A shorter one counts as 0.0 and
  // cannot match the 4.6 test below, so the PPTable stays as copied.
  const u8 fmt = size >= 4 ? info[2] : 0, content = size >= 4 ? info[3] : 0;
  printk(KERN_INFO "zeduve: smc_dpm_info table revision(format.content): %d.%d\n", fmt, content);
  // The board words follow the table's 16-byte head.
  if (fmt == 4 && content == 6 && size >= 16 + 4 * vovudaru_pp::kBoardWords)
    memcpy(pptable(smu) + vovudaru_pp::kBoardSection, info + 16, 4 * vovudaru_pp::kBoardWords);
  const u32 caps = le32(p + vovudaru_pp::kPlatformCaps);
  // The register is read only when the table announces BACO or MACO, and bit 7 then decides.
  // Without either flag platform_support keeps its earlier value.
  if (caps & (vovudaru_pp::CAP_BACO | vovudaru_pp::CAP_MACO))
    smu->smu_baco.platform_support = zeduve_device_read_reg(adev, nbio_reg(adev, 2, 0), 0) & 0x80;
  t->thermal_controller_type = p[vovudaru_pp::kThermalControllerType];
  return 0;
}

int vovudaru_set_default_dpm_table(smu_context* smu) {
  // Builds the level tables that forced levels and p-states use later. It reads the PPTable copy
  // and the boot clocks, so both must be set up before.
  vovudaru_dpm_context* c = ctx(smu);
  if (!c) return -EINVAL;
  smu_11_0_dpm_context* d = &c->base;
  const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
  // Each row gives the target table, the DPM feature, the generic clock, the chip's clock number
  // and the boot clock. The chip number must match the clock map, because it locates the clock's
  // descriptor: SOCCLK is 3 in both.
  const smu_v11_0_dpm_table_row rows[] = {
      {&d->soc_table, SMU_FEATURE_DPM_SOCCLK_BIT, SMU_SOCCLK, 3, b.socclk},
      {&d->gfx_table, SMU_FEATURE_DPM_GFXCLK_BIT, SMU_GFXCLK, 0, b.gfxclk},
      {&d->uclk_table, SMU_FEATURE_DPM_UCLK_BIT, SMU_UCLK, 4, b.uclk},
      {&d->fclk_table, 31, SMU_FCLK, 5, b.fclk},
  };
  return smu_v11_0_set_dpm_tables_or_boot(smu, rows, ARRAY_SIZE(rows), pptable(smu), vovudaru_pp::kDpmDescriptor,
                                          vovudaru_pp::kDpmDescriptorBytes);
}

int vovudaru_populate_umd_state_clk(smu_context* smu) {
  // Derives the p-state clocks from the GFX, UCLK and SOC level tables, so it belongs after
  // vovudaru_set_default_dpm_table has filled them.
  vovudaru_dpm_context* c = ctx(smu);
  if (!c) return -EINVAL;
  smu_cmn_set_pstate_from_levels(&smu->pstate_table, c->base.gfx_table, c->base.uclk_table, c->base.soc_table);
  return 0;
}

int vovudaru_get_smu_metrics_data(smu_context* smu, u32 member, u32* value) {
  // Takes metrics_lock itself, so it must not be called with that lock held. If the refresh fails,
  // *value is untouched. An unknown member is no error: it returns 0 with *value set to
  // 0xFFFFFFFF.
  mutex_lock(&smu->metrics_lock);
  const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) {
    const u8* m = static_cast<const u8*>(smu->smu_table.metrics_table);
    *value = 0xFFFFFFFF;
    // A linear search is enough for this short list. Widths come from the row, so the caller
    // always gets a u32 whatever the field's size.
    for (const Member& e : kMembers) {
      if (e.member != member) continue;
      *value = e.bytes == 4 ? le32(m + e.offset) : le16(m + e.offset);
      // Socket power gets 8 fraction bits, so 250 becomes 64000. Temperatures go from degrees to
      // millidegrees, so 65 becomes 65000. Other members are returned as stored.
      if (member == kMemberSocketPower) *value <<= 8;
      else if (member >= kMemberTempFirst && member <= kMemberTempLast) *value *= 1000;
    }
  }
  mutex_unlock(&smu->metrics_lock);
  return r;
}

int vovudaru_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  // Once a RAS interrupt has been raised the call returns 0 before touching the firmware, and
  // neither data nor size is written.
  if (zeduve_ras_intr_triggered()) return 0;
  if (!data || !size) return -EINVAL;
  u32* out = static_cast<u32*>(data);
  int r = 0;
  // sensor_lock is taken before metrics_lock, which the metrics helper acquires inside the switch.
  // Code that needs both must keep this order to avoid a deadlock.
  mutex_lock(&smu->sensor_lock);
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK:
      r = clk_freq_by_table(smu, SMU_GFXCLK, out);
      // The metrics give MHz and the sensor reports units of 10 kHz, so 1500 becomes 150000. The
      // scaling is skipped on error because *out may not have been written.
      if (!r) *out *= 100;
      break;
    case ZEDUVE_PP_SENSOR_GFX_MCLK:
      r = clk_freq_by_table(smu, SMU_UCLK, out);
      if (!r) *out *= 100;
      break;
    case ZEDUVE_PP_SENSOR_VDDGFX: r = smu_v11_0_get_gfx_vdd(smu, out); break;
    case ZEDUVE_PP_SENSOR_GPU_LOAD: r = vovudaru_get_smu_metrics_data(smu, kMemberGfxActivity, out); break;
    case ZEDUVE_PP_SENSOR_MEM_LOAD: r = vovudaru_get_smu_metrics_data(smu, kMemberMemActivity, out); break;
    // 20, 21 and 22 are metrics member numbers from kMembers. They fall in the temperature range,
    // so the values arrive already in millidegrees.
    case ZEDUVE_PP_SENSOR_GPU_TEMP: r = vovudaru_get_smu_metrics_data(smu, 20, out); break;
    case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: r = vovudaru_get_smu_metrics_data(smu, 21, out); break;
    case ZEDUVE_PP_SENSOR_MEM_TEMP: r = vovudaru_get_smu_metrics_data(smu, 22, out); break;
    case ZEDUVE_PP_SENSOR_GPU_POWER: r = vovudaru_get_smu_metrics_data(smu, kMemberSocketPower, out); break;
    // Here 22 is a sensor number and unrelated to metrics member 22 above. The value comes from
    // the PPTable, or is 0 without one.
    case 22:   // the maximum fan speed
      *out = pptable(smu) ? le16(pptable(smu) + vovudaru_pp::kFanMaximumRpm) : 0;
      break;
    default: r = -EOPNOTSUPP; break;
  }
  mutex_unlock(&smu->sensor_lock);
  // The size is reported only on success, so callers must check the result before using it.
  if (!r) *size = 4;
  return r;
}

int vovudaru_print_clk_levels(smu_context* smu, u32 clk_type, char* buf) {
  // Position of buf within its 4096-byte page: an address ending in 0x234 gives 564, and a null
  // buffer gives 0. This is also the successful return value.
  const int offset = buf ? int(reinterpret_cast<uintptr_t>(buf) & 4095) : 0;
  if (zeduve_ras_intr_triggered()) return offset;
  const char* name;
  // SCLK and MCLK are replaced by GFXCLK and UCLK, the names under which the metrics lookup reads
  // them. The other clocks pass unchanged.
  u32 clk = clk_type;
  switch (clk_type) {
    case SMU_SCLK: name = "gfx clk", clk = SMU_GFXCLK; break;
    case SMU_MCLK: name = "mclk", clk = SMU_UCLK; break;
    case SMU_SOCCLK: name = "socclk"; break;
    case SMU_FCLK: name = "fclk"; break;
    case SMU_VCLK: name = "vclk"; break;
    case SMU_DCLK: name = "dclk"; break;
    case SMU_PCIE:
      (void)smu_v11_0_get_current_pcie_link_speed_level(smu);
      (void)smu_v11_0_get_current_pcie_link_width_level(smu);
      return offset;
    default: return offset;
  }
  u32 cur = 0;
  // An error from the clock read replaces the offset, so the caller can tell a failure from an
  // empty result.
  if (int r = clk_freq_by_table(smu, clk, &cur)) {
    printk(KERN_ERR "zeduve: Attempt to get current %s Failed!\n", name);
    return r;
  }
  return offset;
}

int vovudaru_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask) {
  // Checked before the clock type, so firmware inside the window refuses each type, including
  // those that would otherwise be ignored.
  if (int r = check_force_window(smu)) return r;
  // The lowest and highest set bits become the range: 0x6 gives levels 1 and 2. An empty mask
  // gives level 0 for both, and the test also avoids the undefined zero case of the builtins.
  const u32 lo = mask ? u32(__builtin_ctz(mask)) : 0, hi = mask ? 31 - u32(__builtin_clz(mask)) : 0;
  vovudaru_dpm_context* c = ctx(smu);
  switch (clk_type) {
    case SMU_SCLK: {
      if (!c) return -EINVAL;
      const smu_11_0_dpm_table& g = c->base.gfx_table;
      // Testing the upper level is enough, since lo is never above hi. With 2 levels, mask 0x6 is
      // refused because hi is 2. An empty table refuses any mask.
      if (hi >= g.count) {
        printk(KERN_ERR "zeduve: Clock level specified %d is over max allowed %d\n", int(hi), int(g.count) - 1);
        return -EINVAL;
      }
      // With GFXCLK DPM off there is no range to move, so the request succeeds without sending a
      // message.
      if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT)) return 0;
      // The minimum is sent before the maximum. If this one fails the maximum is not sent, so the
      // firmware keeps its earlier upper limit.
      int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMinByFreq, g.dpm_levels[lo].value & 0xFFFF, nullptr);
      if (r) {
        printk(KERN_ERR "zeduve: Failed to set soft %s gfxclk !\n", "min");
        printk(KERN_ERR "zeduve: Failed to upload boot level to lowest!\n");
        return r;
      }
      r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxByFreq, g.dpm_levels[hi].value & 0xFFFF, nullptr);
      if (r) {
        printk(KERN_ERR "zeduve: Failed to set soft %s gfxclk !\n", "max");
        printk(KERN_ERR "zeduve: Failed to upload dpm max level to highest!\n");
      }
      return r;
    }
    // These clocks are known but cannot be forced on this chip, so they give an error, while types
    // without a case are ignored and return 0.
    case SMU_SOCCLK:
    case SMU_FCLK:
    case SMU_MCLK: return -EINVAL;
    default: return 0;
  }
}

int vovudaru_set_performance_level(smu_context* smu, u32 level) {
  // The levels listed here are the ones that pin clocks, so they must pass the firmware window.
  // Others, such as AUTO and MANUAL, go straight to the shared function and stay usable on that
  // firmware.
  switch (level) {
    case ZEDUVE_DPM_FORCED_LEVEL_LOW:
    case ZEDUVE_DPM_FORCED_LEVEL_HIGH:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK:
      if (int r = check_force_window(smu)) return r;
      break;
    default: break;
  }
  return smu_v11_0_set_performance_level(smu, level);
}

int vovudaru_set_power_profile_mode(smu_context* smu, long* input, u32 size) {
  // The profile number follows the parameters, so input must hold size + 1 values. With 10
  // parameters the profile is input[10].
  const long profile = input[size];
  // Checked as a long, before any cast to u32, so a negative number cannot turn into a large
  // valid-looking index.
  if (profile < 0 || profile > long(PP_SMC_POWER_PROFILE_CUSTOM)) {
    printk(KERN_ERR "zeduve: Invalid power profile mode %d\n", int(profile));
    return -EINVAL;
  }
  u32 version = 0;
  if (int r = smu_cmn_get_smc_version(smu, nullptr, &version)) return r;
  // The coefficients are read, changed in place and written back, so bytes not set below keep the
  // firmware's values. Other profiles and older firmware go straight to the workload selection.
  if (profile == PP_SMC_POWER_PROFILE_CUSTOM && version >= VOVUDARU_ACTIVITY_VERSION) {
    u8 coeff[VOVUDARU_ACTIVITY_BYTES];
    int r = smu_cmn_update_table(smu, SMU_TABLE_ACTIVITY_MONITOR_COEFF, kWorkloadCustomBit, coeff, false);
    if (r) {
      SMU_ERR("[%s] Failed to get activity monitor!", "vovudaru_set_power_profile_mode");
      return r;
    }
    // input[0] selects one of two 36-byte blocks, so 1 starts at byte 36. With fewer than 10
    // values, or another selector, nothing is changed and the table is written back as read.
    if (size >= 10 && (input[0] == 0 || input[0] == 1)) {
      // The last field ends at b + 36, exactly where the next block begins. Single-byte fields
      // keep only the low 8 bits of the input.
      u8* b = coeff + 36 * u32(input[0]);
      b[2] = u8(input[1]);     // frames-per-second target
      b[6] = u8(input[2]);     // minimum frequency step
      b[3] = u8(input[3]);     // minimum-active-frequency type
      put16(b + 10, u32(input[4]));
      b[4] = u8(input[5]);     // booster-frequency type
      put16(b + 12, u32(input[6]));
      put32(b + 24, u32(input[7]));
      put32(b + 28, u32(input[8]));
      put32(b + 32, u32(input[9]));
    }
    r = smu_cmn_update_table(smu, SMU_TABLE_ACTIVITY_MONITOR_COEFF, kWorkloadCustomBit, coeff, true);
    if (r) {
      SMU_ERR("[%s] Failed to set activity monitor!", "vovudaru_set_power_profile_mode");
      return r;
    }
  }
  // Translates the profile into its firmware workload number. A profile inside the valid range but
  // without a row in Maps is refused here.
  const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_WORKLOAD, u32(profile));
  if (bit < 0) return -EINVAL;
  // The message takes a mask, not a number: the custom profile maps to 4 and is sent as 0x10.
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetWorkloadMask, 1u << bit, nullptr);
  if (r) {
    printk(KERN_ERR "zeduve: Fail to set workload type %d\n", bit);
    return r;
  }
  // Recorded only after the firmware accepted the mask, so the field does not name a profile that
  // failed to apply.
  smu->power_profile_mode = u32(profile);
  return 0;
}

int vovudaru_get_power_profile_mode(smu_context* smu, char* buf) {
  if (!buf) return -EINVAL;
  u32 version = 0;
  if (int r = smu_cmn_get_smc_version(smu, nullptr, &version)) return r;
  for (u32 p = 0; p <= PP_SMC_POWER_PROFILE_CUSTOM; p++) {
    const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_WORKLOAD, p);
    // On firmware older than the activity table each profile is skipped and the function returns 0
    // without a table transfer.
    if (bit < 0 || version < VOVUDARU_ACTIVITY_VERSION) continue;
    u8 coeff[VOVUDARU_ACTIVITY_BYTES];
    if (int r = smu_cmn_update_table(smu, SMU_TABLE_ACTIVITY_MONITOR_COEFF, bit, coeff, false)) {
      SMU_ERR("[%s] Failed to get activity monitor!", "vovudaru_get_power_profile_mode");
      return r;
    }
  }
  return 0;
}

int vovudaru_dpm_set_vcn_enable(smu_context* smu, bool enable) {
  // Does nothing when the feature is already in the wanted state, which spares the firmware a
  // repeated request. A failed change is logged and returned.
  const bool on = smu_cmn_feature_is_enabled(smu, 62);
  if (enable == on) return 0;
  const int r = smu_cmn_feature_set_enabled(smu, 62, enable);
  if (r) printk(KERN_ERR "zeduve: [%s] failed!\n", enable ? "EnableVCNDPM" : "DisableVCNDPM");
  return r;
}

int vovudaru_get_fan_speed_rpm(smu_context* smu, u32* speed) {
  zeduve_device* adev = smu->adev;
  if (!speed) return -EINVAL;
  // In automatic mode the firmware's own reading from the metrics table is used. The register path
  // below serves the other modes.
  if (smu_v11_0_get_fan_control_mode(smu) == ZEDUVE_FAN_CTRL_AUTO)
    return vovudaru_get_smu_metrics_data(smu, kMemberFanSpeed, speed);
  // A speed of 0 set by the user is reported directly, without consulting the tachometer.
  if ((smu->user_dpm_profile.flags & SMU_CUSTOM_FAN_SPEED_RPM) && !smu->user_dpm_profile.fan_speed_rpm) {
    *speed = 0;
    return 0;
  }
  // The register holds a period, so a larger value means a slower fan: 1000000 gives 1500 rpm. A
  // reading of 0 is answered with 0, which also avoids dividing by it.
  const u32 tach = rd(adev, THM_TACH_STATUS);
  *speed = tach ? 1500000000u / tach : 0;
  return 0;
}

int vovudaru_get_fan_speed_pwm(smu_context* smu, u32* speed) {
  zeduve_device* adev = smu->adev;
  if (!speed) return -EINVAL;
  // As with rpm, a duty of 0 set by the user is reported without reading the registers.
  if ((smu->user_dpm_profile.flags & SMU_CUSTOM_FAN_SPEED_PWM) && !smu->user_dpm_profile.fan_speed_pwm) {
    *speed = 0;
    return 0;
  }
  // The chip's duty scale is not 0 to 255 but 0 to this value, so both PWM functions convert
  // through it. A scale of 0 would make the division impossible and is handled first.
  const u32 full = rd(adev, THM_FDO_CTRL1) & 0xFF;
  const u32 duty = (rd(adev, THM_STATUS) >> 9) & 0xFF;
  if (!full) {
    *speed = 0;
    return 0;
  }
  // With a scale of 200, a duty of 100 gives 100 * 255 / 200 = 127. The cap covers a duty above
  // the scale.
  const u32 pwm = duty * 255 / full;
  *speed = pwm > 255 ? 255 : pwm;
  return 0;
}

int vovudaru_set_fan_speed_pwm(smu_context* smu, u32 speed) {
  zeduve_device* adev = smu->adev;
  // Larger requests are capped at full speed instead of being refused.
  if (speed > 255) speed = 255;
  const u32 full = rd(adev, THM_FDO_CTRL1) & 0xFF;
  if (!full) return -EINVAL;
  const u32 v = rd(adev, THM_FDO_CTRL0);
  // Scales 0 to 255 onto the chip's duty range: with a scale of 200, speed 128 writes 100. Integer
  // division rounds down, so reading back gives 127 and not 128. The upper bits of the register
  // are kept.
  wr(adev, THM_FDO_CTRL0, (v & ~0xFFu) | (full * speed / 255));
  // The duty is written before the mode changes, so the fan enters static mode with the new value
  // and not with an old one.
  set_fan_static_mode(adev, 1);
  return 0;
}

int vovudaru_set_fan_speed_rpm(smu_context* smu, u32 speed) {
  zeduve_device* adev = smu->adev;
  // 0 is refused because the speed becomes a divisor. The upper bound keeps 8 * speed within 32
  // bits: 8 * 0x1FFFFFFF is 0xFFFFFFF8, and one more would wrap to 0.
  if (!speed || speed > 0x1FFFFFFFu) return -EINVAL;
  // The register takes a period, which falls as the speed rises: 3000 rpm gives 1500000000 / 24000
  // = 62500.
  const u32 period = 1500000000u / (8 * speed);
  const u32 v = rd(adev, THM_TACH_CTRL);
  // The low 3 bits are kept and the period goes in from bit 3. Even the largest period, 187500000
  // at 1 rpm, still fits after the shift.
  wr(adev, THM_TACH_CTRL, (v & 7u) | period << 3);
  set_fan_static_mode(adev, 5);
  return 0;
}

int vovudaru_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range) {
  if (!range) return -EINVAL;
  *range = {-273150, 99000, 99000, -273150, 99000, 99000, -273150, 99000, 99000, 0};
  const u8* t = pptable(smu);
  // The values set above are defaults in millidegrees and remain in force without a PPTable. The
  // table holds whole degrees, so a limit of 100 becomes 100000.
  if (t) {
    const int edge = le16(t + vovudaru_pp::kTedgeLimit), hot = le16(t + vovudaru_pp::kThotspotLimit),
              mem = le16(t + vovudaru_pp::kTmemLimit);
    range->max = range->edge_emergency_max = edge * 1000;
    range->hotspot_crit_max = range->hotspot_emergency_max = hot * 1000;
    range->mem_crit_max = range->mem_emergency_max = mem * 1000;
  }
  // Read from the VezerIvir table and stored without the factor of 1000 used above, so this field
  // has a different unit from the limits.
  if (pp(smu)) range->software_shutdown_temp = le16(pp(smu) + vovudaru_pp::kSoftwareShutdownTemp);
  return 0;
}

int vovudaru_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit) {
  // The shared helper finds the base limit and fills the current and default outputs. An error
  // from it leaves max_limit unwritten.
  u32 limit = 0;
  if (int r = smu_v11_0_get_base_power_limit(smu, pptable(smu), vovudaru_pp::kSocketPowerLimitAc0, &limit, current_limit,
                                             default_limit))
    return r;
  // The maximum exceeds the base limit only with overdrive on and a table present. A base of 300
  // with 15 percent allowed gives 300 * 115 / 100 = 345.
  if (max_limit) {
    const u8* p = pp(smu);
    *max_limit = smu->od_enabled && p ? limit * (100 + le32(p + vovudaru_pp::kPowerPercentMax)) / 100 : limit;
  }
  return 0;
}

int vovudaru_set_df_cstate(smu_context* smu, u32 state) {
  // The version is checked before sending, so older firmware does not receive a message it does
  // not support. An unreadable version is passed on as its own error.
  u32 v = 0;
  if (int r = fw_version(smu, &v)) return r;
  if (v < VOVUDARU_DF_CSTATE_VERSION) {
    printk(KERN_ERR "zeduve: DFCstateControl is only supported by PMFW 54.15.0 and onwards\n");
    return -EINVAL;
  }
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DFCstateControl, state, nullptr);
}

int vovudaru_allow_xgmi_power_down(smu_context* smu, bool en) {
  // Same gate as for the data-fabric C-state, but with its own minimum version. The flag is sent
  // as 1 or 0.
  u32 v = 0;
  if (int r = fw_version(smu, &v)) return r;
  if (v < VOVUDARU_XGMI_PD_VERSION) {
    printk(KERN_ERR "zeduve: XGMI power down control is only supported by PMFW 54.23.0 and onwards\n");
    return -EINVAL;
  }
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GmiPwrDnControl, en ? 1 : 0, nullptr);
}

void vovudaru_get_unique_id(smu_context* smu) {
  // Returns nothing, so a failure shows only in what is stored: each early return leaves unique_id
  // and serial as they were.
  vovudaru_dpm_context* c = ctx(smu);
  u32 v = 0;
  if (smu_cmn_get_smc_version(smu, nullptr, &v)) {
    printk(KERN_WARNING "zeduve: Failed to get smu version, cannot get unique_id or serial_number\n");
    return;
  }
  if (v < VOVUDARU_SERIAL_VERSION) {
    printk(KERN_WARNING "zeduve: ReadSerial is only supported by PMFW 54.23.0 and onwards\n");
    return;
  }
  u32 top = 0, bottom = 0;
  // The two halves are separate messages, and both must succeed before anything is stored, so a
  // half-read number is not kept. The missing context is caught here as well.
  if (smu_cmn_send_smc_msg(smu, SMU_MSG_ReadSerialNumTop32, &top) ||
      smu_cmn_send_smc_msg(smu, SMU_MSG_ReadSerialNumBottom32, &bottom) || !c)
    return;
  // The word from ReadSerialNumBottom32 forms the upper half and the one from ReadSerialNumTop32
  // the lower. With 1 and 2 the id is 0x100000002.
  c->unique_id = u64{bottom} << 32 | top;
  // The text is lower-case hexadecimal without leading zeros, so its length varies with the id.
  snprintf(c->serial, sizeof c->serial, "%llx", static_cast<unsigned long long>(c->unique_id));
}

void vovudaru_log_thermal_throttling_event(smu_context* smu) {
  u32 status = 0;
  // If the status cannot be read, no warning is printed at all.
  if (vovudaru_get_smu_metrics_data(smu, kMemberThrottler, &status)) return;
  char text[256] = "";
  size_t len = 0;
  for (const auto& l : kThrottleLabels) {
    // Each matching label is appended, so a status of 0xC gives "GPU and HBM".
    if (!(status & l.mask)) continue;
    const int n = snprintf(text + len, sizeof text - len, "%s%s", len ? " and " : "", l.label);
    // snprintf returns the length it needed, which may exceed what was written. In that case the
    // text is cut back to the last complete label and the loop stops, so len stays inside the
    // buffer.
    if (n < 0 || len + size_t(n) >= sizeof text) {
      printk(KERN_ERR "zeduve: buffer overflow!\n");
      text[len] = '\0';
      break;
    }
    len += size_t(n);
  }
  printk(KERN_WARNING "zeduve: WARN: GPU thermal throttling temperature reached, expect performance decrease. %s.\n",
         text);
}

long vovudaru_get_gpu_metrics(smu_context* smu, void** table) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  // The record belongs to the context and is refilled on each call, so a caller that wants to keep
  // the values must copy them.
  auto* g = static_cast<gpu_metrics_v1_3*>(t->gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  mutex_lock(&smu->metrics_lock);
  // One refresh under metrics_lock serves the whole record, so its metrics fields come from the
  // same sample. On failure the old record is left as it was.
  const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  // Fields are read directly here, without the scaling in vovudaru_get_smu_metrics_data:
  // temperatures stay in degrees and socket power has no fraction bits.
  const u8* m = static_cast<const u8*>(t->metrics_table);
  smu_cmn_init_soft_gpu_metrics(g, 1, 3);
  g->temperature_edge = le16(m + 28);
  g->temperature_hotspot = le16(m + 30);
  g->temperature_mem = le16(m + 32);
  g->temperature_vrgfx = le16(m + 34);
  g->temperature_vrsoc = le16(m + 36);
  g->temperature_vrmem = le16(m + 38);
  g->average_gfx_activity = le16(m + 18);
  g->average_umc_activity = le16(m + 20);
  g->average_mm_activity = le16(m + 50);
  g->average_socket_power = le16(m + 26);
  g->energy_accumulator = le32(m + 52);
  g->average_gfxclk_frequency = le16(m + 12);
  g->average_socclk_frequency = le16(m + 14);
  g->average_uclk_frequency = le16(m + 16);
  g->average_vclk0_frequency = le16(m + 46);
  g->average_dclk0_frequency = le16(m + 48);
  g->current_gfxclk = le16(m + 0);
  g->current_socclk = le16(m + 6);
  g->current_uclk = le16(m + 8);
  g->current_vclk0 = le16(m + 2);
  g->current_dclk0 = le16(m + 4);
  g->throttle_status = le32(m + 40);
  // Translates the chip's status bits into the common numbering through kThrottlerMap: status bit
  // 2, for example, maps to bit 36. It needs throttle_status to be set first.
  g->indep_throttle_status = smu_cmn_get_indep_throttler_status(g->throttle_status, kThrottlerMap);
  g->current_fan_speed = le16(m + 44);
  // The fields read after this line come from registers, the PCIe helpers and the clock, not from
  // the metrics table, so the lock is no longer needed.
  mutex_unlock(&smu->metrics_lock);
  g->pcie_link_width = smu_v11_0_get_current_pcie_link_width(smu);
  const u32 esm = RREG32_PCIE(0x111003D0u);
  // If any bit from 15 upwards is set, the speed is taken from bits 8 to 13 plus 128: 0x8A00 gives
  // 10 + 128 = 138. Otherwise the shared helper reports the link speed.
  g->pcie_link_speed = (esm >> 15) ? u16(((esm >> 8) & 0x3F) + 128) : smu_v11_0_get_current_pcie_link_speed(smu);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  *table = g;
  return VOVUDARU_GPU_METRICS_BYTES;
}

namespace {

// The PPTable's fields in order, one line each.
void vovudaru_dump_pptable(smu_context* smu) {
  const u8* t = pptable(smu);
  printk(KERN_INFO "zeduve: Dumped PPTable:\n");
  // Only the heading is printed when there is no PPTable copy.
  if (!t) return;
  printk(KERN_INFO "zeduve: Version = 0x%08x\n", le32(t));
  // Four 16-bit limits in a row, at bytes 12, 14, 16 and 18.
  for (u32 i = 0; i < 4; i++) printk(KERN_INFO "zeduve: SocketPowerLimitAc[%d] = %d\n", int(i), le16(t + 12 + 2 * i));
  printk(KERN_INFO "zeduve: TedgeLimit = %d\n", le16(t + vovudaru_pp::kTedgeLimit));
  printk(KERN_INFO "zeduve: ThotspotLimit = %d\n", le16(t + vovudaru_pp::kThotspotLimit));
  printk(KERN_INFO "zeduve: TmemLimit = %d\n", le16(t + vovudaru_pp::kTmemLimit));
  // The order must follow the chip's clock numbers in Maps, because the index also selects the
  // descriptor. Index 3 names SOCCLK and reads the fourth descriptor.
  const char* const clocks[] = {"GFXCLK", "VCLK", "DCLK", "SOCCLK", "UCLK", "FCLK"};
  for (u32 c = 0; c < 6; c++) {
    const u8* d = t + vovudaru_pp::kDpmDescriptor + vovudaru_pp::kDpmDescriptorBytes * c;
    printk(KERN_INFO "zeduve: [PPCLK_%s]\n", clocks[c]);
    printk(KERN_INFO "zeduve:     .VoltageMode          = 0x%02x\n", d[0]);
    printk(KERN_INFO "zeduve:     .SnapToDiscrete       = 0x%02x\n", d[1]);
    printk(KERN_INFO "zeduve:     .NumDiscreteLevels    = 0x%02x\n", d[2]);
  }
  printk(KERN_INFO "zeduve: FanMaximumRpm = %d\n", le16(t + vovudaru_pp::kFanMaximumRpm));
}

}  // namespace

// --- The table -----------------------------------------------------------------------------------

const smu_ppt_funcs vovudaru_ppt_funcs = {
    .run_btc = vovudaru_run_btc,
    .get_allowed_feature_mask = vovudaru_get_allowed_feature_mask,
    .set_default_dpm_table = vovudaru_set_default_dpm_table,
    .populate_umd_state_clk = vovudaru_populate_umd_state_clk,
    .print_clk_levels = vovudaru_print_clk_levels,
    .force_clk_levels = vovudaru_force_clk_levels,
    .get_power_profile_mode = vovudaru_get_power_profile_mode,
    .set_power_profile_mode = vovudaru_set_power_profile_mode,
    .dpm_set_vcn_enable = vovudaru_dpm_set_vcn_enable,
    .read_sensor = vovudaru_read_sensor,
    .is_dpm_running = vovudaru_is_dpm_running,
    .get_fan_speed_pwm = vovudaru_get_fan_speed_pwm,
    .get_fan_speed_rpm = vovudaru_get_fan_speed_rpm,
    .get_thermal_temperature_range = vovudaru_get_thermal_temperature_range,
    .set_performance_level = vovudaru_set_performance_level,
    .dump_pptable = vovudaru_dump_pptable,
    .get_power_limit = vovudaru_get_power_limit,
    .set_df_cstate = vovudaru_set_df_cstate,
    .allow_xgmi_power_down = vovudaru_allow_xgmi_power_down,
    .i2c_init = vovudaru_i2c_control_init,
    .i2c_fini = vovudaru_i2c_control_fini,
    .get_unique_id = vovudaru_get_unique_id,
    .init_microcode = smu_v11_0_init_microcode,
    .load_microcode = smu_v11_0_load_microcode,
    .fini_microcode = smu_v11_0_fini_microcode,
    .init_smc_tables = init_smc_tables,
    .fini_smc_tables = smu_v11_0_fini_smc_tables,
    .init_power = smu_v11_0_init_power,
    .fini_power = smu_v11_0_fini_power,
    .check_fw_status = smu_v11_0_check_fw_status,
    .set_mp1_state = smu_cmn_set_mp1_state,
    .setup_pptable = vovudaru_setup_pptable,
    .get_vbios_bootup_values = smu_v11_0_get_vbios_bootup_values,
    .check_fw_version = smu_v11_0_check_fw_version,
    .write_pptable = smu_cmn_write_pptable,
    .set_driver_table_location = smu_v11_0_set_driver_table_location,
    .set_tool_table_location = smu_v11_0_set_tool_table_location,
    .notify_memory_pool_location = smu_v11_0_notify_memory_pool_location,
    .system_features_control = smu_v11_0_system_features_control,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .set_allowed_mask = smu_v11_0_set_allowed_mask,
    .get_enabled_mask = smu_cmn_get_enabled_mask,
    .feature_is_enabled = smu_cmn_feature_is_enabled,
    .disable_all_features_with_exception = smu_cmn_disable_all_features_with_exception,
    .set_power_limit = smu_v11_0_set_power_limit,
    .init_max_sustainable_clocks = smu_v11_0_init_max_sustainable_clocks,
    .enable_thermal_alert = smu_v11_0_enable_thermal_alert,
    .disable_thermal_alert = smu_v11_0_disable_thermal_alert,
    .display_clock_voltage_request = smu_v11_0_display_clock_voltage_request,
    .get_fan_control_mode = smu_v11_0_get_fan_control_mode,
    .set_fan_control_mode = smu_v11_0_set_fan_control_mode,
    .set_fan_speed_pwm = vovudaru_set_fan_speed_pwm,
    .set_fan_speed_rpm = vovudaru_set_fan_speed_rpm,
    .set_xgmi_pstate = smu_v11_0_set_xgmi_pstate,
    .gfx_off_control = smu_v11_0_gfx_off_control,
    .register_irq_handler = smu_v11_0_register_irq_handler,
    .get_max_sustainable_clocks_by_dc = smu_v11_0_get_max_sustainable_clocks_by_dc,
    .baco_is_support = smu_v11_0_baco_is_support,
    .baco_get_state = smu_v11_0_baco_get_state,
    .baco_set_state = smu_v11_0_baco_set_state,
    .baco_enter = smu_v11_0_baco_enter,
    .baco_exit = smu_v11_0_baco_exit,
    .get_dpm_ultimate_freq = smu_v11_0_get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = smu_v11_0_set_soft_freq_limited_range,
    .log_thermal_throttling_event = vovudaru_log_thermal_throttling_event,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .set_pp_feature_mask = smu_cmn_set_pp_feature_mask,
    .get_gpu_metrics = vovudaru_get_gpu_metrics,
    .gfx_ulv_control = smu_v11_0_gfx_ulv_control,
    .deep_sleep_control = smu_v11_0_deep_sleep_control,
    .get_fan_parameters = get_fan_parameters,
    .interrupt_work = smu_v11_0_interrupt_work,
    .set_light_sbr = smu_v11_0_set_light_sbr,
};

// Connects a context to this chip. The operations send generic message, clock, feature and table
// numbers, so these maps must be set before any of them runs. They point to static data, so
// nothing has to be released.
void vovudaru_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &vovudaru_ppt_funcs;
  smu->message_map = kMaps.msg;
  smu->clock_map = kMaps.clk;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = kMaps.pwr;
  smu->workload_map = kMaps.workload;
}

}  // namespace orv
