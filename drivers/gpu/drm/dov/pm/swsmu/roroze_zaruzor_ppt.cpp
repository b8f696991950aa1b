// The Roroze Zaruzor chip table (Roroze Zaruzor, Dara Zudivevo, Redizav
// Uzuvivez, Doriv Urov): its maps and tables, the VezerIvir set-up with the
// quirks by PCI id, DPM tables with FCLK and the second VCN's clocks, the
// two metrics layouts, sensors and GPU metrics, clock limits and levels,
// PCIe levels, fan and power, the firmware-gated extras, the overdrive table
// with the GFX voltage offset, and the 24-command SMU I2C bus.  What is not
// here is the Ziza10 table's operation of the same slot.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/roroze_zaruzor_ppt.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

using namespace roroze_od;

// --- Maps ------------------------------------------------------------------------------------

struct MsgRow {
  // generic indexes the driver's own message array and id is the number this firmware knows the
  // message by. vf goes straight to msg_map with the id.
  u32 generic, id;
  bool vf;
};
// Pastes the SMU_MSG_ prefix on, so a row can name the message without it; the macro is dropped
// again right after the table.
#define M(name, id, vf) {SMU_MSG_##name, id, vf}
// Rows may stand in any order, since each names the slot it fills. A generic message without a row
// keeps the zeroed entry from Maps, so a new message needs a row here before it can be sent with a
// real mapping.
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1, true), M(GetSmuVersion, 2, true), M(GetDriverIfVersion, 3, true),
    M(SetAllowedFeaturesMaskLow, 4, false), M(SetAllowedFeaturesMaskHigh, 5, false),
    M(EnableAllSmuFeatures, 6, false), M(DisableAllSmuFeatures, 7, false), M(EnableSmuFeaturesLow, 8, true),
    M(EnableSmuFeaturesHigh, 9, true), M(DisableSmuFeaturesLow, 10, true), M(DisableSmuFeaturesHigh, 11, true),
    M(GetEnabledSmuFeaturesLow, 12, true), M(GetEnabledSmuFeaturesHigh, 13, true), M(SetWorkloadMask, 34, true),
    M(SetPptLimit, 50, false), M(SetDriverDramAddrHigh, 14, true), M(SetDriverDramAddrLow, 15, true),
    M(SetToolsDramAddrHigh, 16, false), M(SetToolsDramAddrLow, 17, false), M(TransferTableSmu2Dram, 18, true),
    M(TransferTableDram2Smu, 19, false), M(UseDefaultPPTable, 20, false), M(EnterBaco, 21, false),
    M(SetSoftMinByFreq, 25, true), M(SetSoftMaxByFreq, 26, true), M(SetHardMinByFreq, 27, true),
    M(SetHardMaxByFreq, 28, false), M(GetMinDpmFreq, 29, true), M(GetMaxDpmFreq, 30, true),
    M(GetDpmFreqByIndex, 31, true), M(SetDuplexMode, 59, false), M(SetDuplexApertureHigh, 60, false),
    M(SetDuplexApertureLow, 61, false), M(OverridePcieParameters, 32, false), M(ReenableAcDcInterrupt, 52, false),
    M(NotifyPowerSource, 53, false), M(SetUclkFastSwitch, 35, false), M(SetVideoFps, 37, false),
    M(PrepareMp1ForUnload, 46, true), M(AllowGfxOff, 40, false), M(DisallowGfxOff, 41, false),
    M(GetPptLimit, 51, false), M(GetDcModeMaxDpmFreq, 38, true), M(ExitBaco, 22, false),
    M(SetMGpuFanBoostLimitRpm, 67, false), M(PowerUpVcn, 42, false), M(PowerDownVcn, 43, false),
    M(PowerUpJpeg, 44, false), M(PowerDownJpeg, 45, false), M(BacoAudioD3PME, 24, false), M(ArmD3, 23, false),
    M(RunDcBtc, 54, false), M(Mode1Reset, 48, false), M(SetGpoFeaturePMask, 69, false), M(DisallowGpo, 86, false),
    M(Enable2ndUSB20Port, 87, false),
};
#undef M

// Translation arrays from the driver's generic numbers to this firmware's numbers, filled by a
// constexpr constructor. Because the arrays are value-initialised first, a generic number that no
// row mentions stays a zeroed entry rather than garbage.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping clk[SMU_CLK_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  smu_index_mapping pwr[SMU_POWER_SOURCE_COUNT] = {};
  smu_index_mapping workload[WORKLOAD_PROFILE_COUNT] = {};
  constexpr Maps() {
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, r.vf);
    // The second number is the firmware clock. SCLK and MCLK are aliases that share 0 and 2 with
    // GFXCLK and UCLK. The same firmware numbers appear again in the rows of set_default_dpm_table
    // and as the index into kMember, so the three places must agree.
    const u32 clocks[][2] = {{SMU_GFXCLK, 0},  {SMU_SOCCLK, 1},  {SMU_UCLK, 2},    {SMU_FCLK, 3},   {SMU_DCLK, 4},
                             {SMU_VCLK, 5},    {SMU_DCLK1, 6},   {SMU_VCLK1, 7},   {SMU_DCEFCLK, 8}, {SMU_DISPCLK, 9},
                             {SMU_PIXCLK, 10}, {SMU_PHYCLK, 11}, {SMU_SCLK, 0},    {SMU_MCLK, 2}};
    for (const auto& c : clocks) clk[c[0]] = index_map(c[1]);
    // Pairs of generic feature number and firmware bit. For example {31, 4} sends generic feature
    // 31, which is kFeatureDpmFclk below, to firmware bit 4.
    const u32 features[][2] = {
        {0, 0},   {1, 1},   {2, 3},   {3, 5},   {8, 6},   {9, 7},   {10, 8},  {11, 9},  {12, 12}, {13, 13},
        {14, 15}, {15, 24}, {16, 25}, {17, 33}, {20, 35}, {21, 16}, {22, 28}, {23, 29}, {24, 30}, {25, 31},
        {26, 36}, {27, 32}, {29, 20}, {31, 4},  {32, 14}, {37, 10}, {38, 11}, {39, 17}, {40, 18}, {41, 19},
        {42, 21}, {44, 22}, {47, 44}, {48, 26}, {49, 27}, {50, 34}, {51, 37}, {52, 38}, {53, 39}, {54, 40},
        {55, 41}, {56, 42}, {58, 2}};
    for (const auto& f : features) feature[f[0]] = index_map(f[1]);
    const u32 tables[][2] = {{SMU_TABLE_PPTABLE, 0},
                             {SMU_TABLE_WATERMARKS, 1},
                             {SMU_TABLE_AVFS_PSM_DEBUG, 2},
                             {SMU_TABLE_AVFS_FUSE_OVERRIDE, 3},
                             {SMU_TABLE_PMSTATUSLOG, 4},
                             {SMU_TABLE_SMU_METRICS, 5},
                             {SMU_TABLE_DRIVER_SMU_CONFIG, 6},
                             {SMU_TABLE_ACTIVITY_MONITOR_COEFF, 7},
                             {SMU_TABLE_OVERDRIVE, 8},
                             {SMU_TABLE_I2C_COMMANDS, 9},
                             {SMU_TABLE_PACE, 10}};
    for (const auto& t : tables) table[t[0]] = index_map(t[1]);
    // Both power sources keep their number in the firmware.
    pwr[0] = index_map(0);
    pwr[1] = index_map(1);
    // Workload profiles are numbered alike on both sides, so the map is the identity.
    for (u32 w = 0; w < WORKLOAD_PROFILE_COUNT; w++) workload[w] = index_map(w);
  }
};
constexpr Maps kMaps;

// The driver's working copy of the PPTable, which setup_pptable fills and patches. It can be null,
// so callers that read through it test it first.
u8* pptable(smu_context* smu) { return static_cast<u8*>(smu->smu_table.driver_pptable); }
// The raw table from the VezerIvir, with the PPTable embedded at kPptable. Limits that lie outside
// the PPTable, such as the overdrive block, are read from here.
const u8* pp(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.power_play_table); }
// Assembles the value byte by byte, so the offset needs no alignment and the host's byte order
// does not matter: bytes 34 12 give 0x1234.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to u32 before the shift, because shifting a promoted int by 24 could
// reach the sign bit. The lower three bytes stay within a positive int.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
void put16(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
// Stores the low byte first, the inverse of le32.
void put32(u8* p, u32 v) {
  for (u32 i = 0; i < 4; i++) p[i] = u8(v >> (8 * i));
}

smu_11_0_dpm_context* dpm(smu_context* smu) { return static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context); }
u32 chip(smu_context* smu) { return smu->adev->asic_type; }
bool doriv_urov(smu_context* smu) { return chip(smu) == CHIP_DORIV_UROV; }
// The size serves twice: init_smc_tables reserves this much for the table and setup_pptable copies
// this much into the driver's copy. Both must use this function, or Doriv Urov would get a buffer
// of one size and a copy of another.
u32 pptable_bytes(smu_context* smu) {
  return doriv_urov(smu) ? roroze_pp::kPptableBytesDorivUrov : roroze_pp::kPptableBytes;
}
// A generic feature number, not a firmware bit; the feature map turns it into bit 4.
constexpr u32 kFeatureDpmFclk = 31;
// Decides whether the VCLK1 and DCLK1 tables are set up and whether VCN power messages are sent a
// second time.
bool two_vcn(smu_context* smu) { return smu->adev->num_vcn_inst >= 2; }

// Logs a failed query and hands the error back, so callers just return it without a message of
// their own.
int fw_version(smu_context* smu, u32* v) {
  const int r = smu_cmn_get_smc_version(smu, nullptr, v);
  if (r) printk(KERN_ERR "zeduve: Failed to get smu version!\n");
  return r;
}

// GFXOFF is disallowed while the work below asks the GFX clock.
bool is_gfx_clock(u32 clk_type) { return clk_type == SMU_GFXCLK || clk_type == SMU_SCLK; }

// --- Start-up ----------------------------------------------------------------------------------

int roroze_zaruzor_run_btc(smu_context* smu) { return smu_cmn_send_smc_msg(smu, SMU_MSG_RunDcBtc, nullptr); }

// Describes the tables shared with the SMU, then lets the common set-up allocate the metrics, GPU
// metrics and DPM context. The descriptions come first because the common code runs after them and
// is given the same smu.
int roroze_zaruzor_init_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // Fills one slot with a size, 4096 and the VRAM domain, leaving the remaining fields zero or
  // null. Table ids without a call here are not touched.
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_PPTABLE, pptable_bytes(smu));
  set(SMU_TABLE_WATERMARKS, ROROZE_WATERMARKS_BYTES);
  set(SMU_TABLE_PMSTATUSLOG, ROROZE_PMSTATUSLOG_BYTES);
  set(SMU_TABLE_SMU_METRICS, ROROZE_METRICS_BYTES);
  set(SMU_TABLE_ACTIVITY_MONITOR_COEFF, ROROZE_ACTIVITY_BYTES);
  set(SMU_TABLE_OVERDRIVE, ROROZE_OVERDRIVE_BYTES);
  set(SMU_TABLE_I2C_COMMANDS, ROROZE_I2C_BYTES);
  // Allocated before the shared set-up, so running out of memory here can return at once with
  // nothing to undo.
  t->watermarks_table = kzalloc(ROROZE_WATERMARKS_BYTES, GFP_KERNEL);
  if (!t->watermarks_table) return -ENOMEM;
  // No power-state records on this chip: the shared set-up allocates one
  // byte for each, which nothing reads.
  const int r = smu_cmn_init_chip_tables(smu, ROROZE_METRICS_BYTES, ROROZE_GPU_METRICS_BYTES,
                                         sizeof(smu_11_0_dpm_context), 1, smu_v11_0_init_smc_tables);
  // The watermarks buffer belongs to this function until the shared set-up succeeds. Clearing the
  // pointer after the free keeps a later teardown from freeing it twice.
  if (r) {
    kfree(t->watermarks_table);
    t->watermarks_table = nullptr;
  }
  return r;
}

// Running means that at least one bit of 0x1FB is enabled, which is bits 0 to 8 without bit 2.
// With just bit 2 set the answer is false. The high word is fetched but not tested, and a failed
// query counts as not running.
bool roroze_zaruzor_is_dpm_running(smu_context* smu) {
  u32 m[2] = {};
  if (smu_cmn_get_enabled_mask(smu, m, 2)) return false;
  return m[0] & 0x1FBu;
}

// State 2 is the one state passed to the firmware; other values succeed without a message.
int roroze_zaruzor_set_mp1_state(smu_context* smu, u32 state) {
  return state == 2 ? smu_cmn_set_mp1_state(smu, state) : 0;
}

// When enabling, firmware newer than ROROZE_FW_USB20_PORT first hears about the second USB port: 1
// if bit 0x8000 of the boot firmware_caps is set, otherwise 0. An error there returns before the
// features are switched on. Disabling goes straight to the shared code.
int roroze_zaruzor_system_features_control(smu_context* smu, bool en) {
  if (en) {
    u32 v = 0;
    if (int r = fw_version(smu, &v)) return r;
    if (v > ROROZE_FW_USB20_PORT) {
      const u32 on = smu->smu_table.boot_values.firmware_caps & 0x8000 ? 1 : 0;
      if (int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_Enable2ndUSB20Port, on, nullptr)) return r;
    }
  }
  return smu_v11_0_system_features_control(smu, en);
}

// The tests run left to right, so the register is read only on a device that is not a virtual
// function and whose firmware is known and recent enough. A nonzero register value then means that
// the reset is available.
bool roroze_zaruzor_is_mode1_reset_supported(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  u32 v = 0;
  if (zeduve_sriov_vf(adev) || smu_cmn_get_smc_version(smu, nullptr, &v) || v < ROROZE_FW_MODE1_RESET) return false;
  return RREG32(soc15_reg(adev, MP0_HWIP, 0, 0, regs::mp0_mmMP0_SMN_C2PMSG_81)) != 0;
}

// A chip without the GPO feature reports success, since there is nothing to switch.
int roroze_zaruzor_gpo_control(smu_context* smu, bool enablement) {
  if (!smu_cmn_feature_is_supported(smu, SMU_FEATURE_GFX_GPO_BIT)) return 0;
  u32 v = 0;
  if (int r = fw_version(smu, &v)) return r;
  // The newer message has the opposite sense: DisallowGpo takes 0 to enable and 1 to disable. The
  // older SetGpoFeaturePMask takes a mask, 3 to enable and 0 to disable.
  if (v >= ROROZE_FW_DISALLOW_GPO)
    return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DisallowGpo, enablement ? 0 : 1, nullptr);
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetGpoFeaturePMask, enablement ? 3 : 0, nullptr);
}

// This hook and the next need no work on this chip and report success.
int roroze_zaruzor_pre_display_config_changed(smu_context*) { return 0; }
int roroze_zaruzor_display_config_changed(smu_context*) { return 0; }
int roroze_zaruzor_notify_smc_display_config(smu_context* smu) {
  return ziza10_notify_smc_display_config_as(smu, "roroze_zaruzor_notify_smc_display_config");
}
int roroze_zaruzor_set_watermarks_table(smu_context* smu, void* clock_ranges) {
  return ziza10_set_watermarks_rows(smu, clock_ranges, 12, 48);
}
int roroze_zaruzor_set_power_profile_mode(smu_context* smu, long* input, u32 size) {
  return ziza10_set_power_profile_mode_as(smu, input, size, "roroze_zaruzor_set_power_profile_mode");
}
int roroze_zaruzor_get_power_profile_mode(smu_context* smu, char* buf) {
  return ziza10_get_power_profile_mode_as(smu, buf, "roroze_zaruzor_get_power_profile_mode");
}

// Without the MM_DPM_PG feature no message is sent and the call succeeds. Unlike the VCN
// counterpart, there is one message whatever the number of instances.
int roroze_zaruzor_dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_MM_DPM_PG_BIT)) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, enable ? SMU_MSG_PowerUpJpeg : SMU_MSG_PowerDownJpeg, 0, nullptr);
}

// A zero limit in the PPTable means that the board has no boost, so nothing is sent and the call
// succeeds. The limit decides only whether to send; the message itself carries 0.
int roroze_zaruzor_enable_mgpu_fan_boost(smu_context* smu) {
  const u8* t = pptable(smu);
  if (!t || !le16(t + roroze_pp::kMGpuFanBoostLimitRpm)) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetMGpuFanBoostLimitRpm, 0, nullptr);
}

// A missing PPTable gives a maximum of 0 rpm instead of an error.
int roroze_zaruzor_get_fan_parameters(smu_context* smu) {
  const u8* t = pptable(smu);
  smu->fan_max_rpm = t ? le16(t + roroze_pp::kFanMaximumRpm) : 0;
  return 0;
}

// Member 27 is the fan field, whose offset depends on the metrics layout; member_of picks the
// right one.
int roroze_zaruzor_get_fan_speed_rpm(smu_context* smu, u32* speed) {
  if (!speed) return -EINVAL;
  return roroze_zaruzor_get_smu_metrics_data(smu, 27, speed);
}

// The edge, hotspot and memory limits come from the driver's PPTable copy, while the software
// shutdown temperature comes from the raw table, hence the two pointers.
int roroze_zaruzor_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range) {
  return smu_v11_0_get_pptable_thermal_range(range, pptable(smu), roroze_pp::kTempLimitEdge, roroze_pp::kTempLimitHotspot,
                                             roroze_pp::kTempLimitMem, pp(smu), roroze_pp::kSoftwareShutdownTemp);
}

// Returns the memory clock levels of the PPTable in kHz. On -EINVAL neither output is written, and
// a table that lists no levels counts as such an error.
int roroze_zaruzor_get_uclk_dpm_states(smu_context* smu, u32* clocks_in_khz, u32* num_states) {
  const u8* t = pptable(smu);
  if (!clocks_in_khz || !num_states || !t) return -EINVAL;
  u32 n = t[roroze_pp::kNumUclkLevels];
  if (!n) return -EINVAL;
  // Caps the count from the table, so a caller's array of MAX_DPM_LEVELS entries is enough.
  if (n > MAX_DPM_LEVELS) n = MAX_DPM_LEVELS;
  *num_states = n;
  // Entries are 16-bit MHz values, so 1000 becomes 1000000 kHz.
  for (u32 i = 0; i < n; i++) clocks_in_khz[i] = le16(t + roroze_pp::kFreqTableUclk + 2 * i) * 1000u;
  return 0;
}

// --- Metrics ---------------------------------------------------------------------------------------

// Offsets of the fields the two layouts place differently.
struct Layout {
  // Tells throttler_status which encoding to expect: a 32-bit word or a row of bytes.
  bool second;
  // Byte offsets into the metrics table. vclk0 starts a run of four 16-bit clocks: vclk0, dclk0,
  // vclk1 and dclk1. pcie is the link speed byte, with the width in the byte after it.
  u32 fan, energy, vclk0, vcn_activity, pcie;
};
// The second layout places these fields 20 bytes later than the first, for example the fan at 122
// instead of 102. Fields that are read below offset 96 sit at the same place in both and need no
// entry.
constexpr Layout kFirst = {false, 102, 116, 120, 128, 130}, kSecond = {true, 122, 136, 140, 148, 150};

// Asks the firmware for its version on each call. On failure *out is left alone, so callers must
// test the result before they use the layout.
int layout_of(smu_context* smu, const Layout** out) {
  u32 v = 0;
  if (int r = fw_version(smu, &v)) return r;
  *out = roroze_zaruzor_uses_second_metrics(smu, v) ? &kSecond : &kFirst;
  return 0;
}

// The second layout gives each of 20 throttlers a byte of its own. Folding them into a word
// restores the form of the first layout, so one kThrottlerMap serves both: nonzero bytes at 101
// and 103 give bits 1 and 3, which is 0xA.
u32 throttler_status(const u8* m, const Layout& l) {
  if (!l.second) return le32(m + 96);
  u32 bits = 0;
  for (u32 i = 0; i < 20; i++)
    if (m[100 + i]) bits |= 1u << i;
  return bits;
}

// The table carries two averages, and the GFX activity at offset 64 chooses between them: an
// activity of 16 takes the one at 52, while 15 or less takes the one at 54.
u32 average_gfxclk(const u8* m) { return le16(m + (le16(m + 64) > 15 ? 52 : 54)); }

// Reads one metrics member from a table that the caller keeps stable; get_smu_metrics_data holds
// the metrics lock around it.
u32 member_of(const u8* m, const Layout& l, u32 member) {
  // The current clocks are nine 32-bit words in firmware clock order, and this array turns a
  // member number into a word index. Member 3 becomes word 5 at offset 20, the current VCLK.
  static constexpr u8 kCurrent[9] = {0, 1, 2, 5, 7, 4, 6, 3, 8};
  if (member <= 8) return le32(m + 4 * kCurrent[member]);
  switch (member) {
    case 10: return average_gfxclk(m);
    case 12: return le16(m + 58);
    case 13: return le16(m + 62);
    case 16: return le16(m + 64);
    case 17: return le16(m + 66);
    // Average socket power with eight fraction bits: 200 becomes 51200.
    case 19: return u32(le16(m + 72)) << 8;
    // The temperature members are scaled by 1000, so 65 becomes 65000. get_gpu_metrics reads the
    // same fields unscaled.
    case 20: return le16(m + 74) * 1000u;
    case 21: return le16(m + 76) * 1000u;
    case 22: return le16(m + 78) * 1000u;
    case 23: return le16(m + 80) * 1000u;
    case 24: return le16(m + 86) * 1000u;
    case 26: return throttler_status(m, l);
    case 27: return le16(m + l.fan);
    // An unknown member is marked by all ones in the value. get_smu_metrics_data still returns 0
    // then, so its return code does not reveal it.
    default: return 0xFFFFFFFF;
  }
}

// Firmware throttler bit -> independent throttler bit.
constexpr u8 kThrottlerMap[32] = {0, 35, 36, 34, 38, 40, 41, 39, 42, 43, 0, 16, 17, 0, 1, 2,
                                  3, 57, 56, 23, 0,  0,  0,  0,  0,  0,  0, 0,  0,  0, 0, 0};
// Link speeds in tenths of GT/s, indexed by the speed number from the metrics: 0 is 2.5 GT/s and 3
// is 16 GT/s.
constexpr u16 kLinkSpeed[] = {25, 50, 80, 160};

// The current clock of a generic clock, through the metrics members of its
// firmware clock.
int clk_freq_by_table(smu_context* smu, u32 clk_type, u32* value) {
  // Firmware clock to metrics member, the inverse of kCurrent in member_of. VCLK is firmware clock
  // 5, which gives member 3, which leads back to word 5. Changing one of the two arrays means
  // changing the other.
  static constexpr u8 kMember[9] = {0, 1, 2, 7, 5, 3, 6, 4, 8};
  const int fw = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  // Negative means that the clock has no mapping. DISPCLK, PIXCLK and PHYCLK map to 9, 10 and 11,
  // which lie past the nine clocks in the metrics, so they are refused before the array is
  // indexed.
  if (fw < 0 || fw > 8) return -EINVAL;
  return roroze_zaruzor_get_smu_metrics_data(smu, kMember[fw], value);
}

// The shared reader does the work and calls back into this file for the metrics members and for
// the current clocks.
int roroze_zaruzor_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  return smu_v11_0_read_metrics_sensor(smu, sensor, data, size, roroze_zaruzor_get_smu_metrics_data, clk_freq_by_table,
                                       pptable(smu), roroze_pp::kFanMaximumRpm);
}

// --- Clock limits and levels -------------------------------------------------------------------

int roroze_zaruzor_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  zeduve_device* adev = smu->adev;
  if (clk_type == SMU_GFXCLK) {
    // GFXOFF is allowed again before the result is returned, so a failed query cannot leave it
    // blocked.
    zeduve_gfx_off_ctrl(adev, false);
    const int r = smu_v11_0_get_dpm_ultimate_freq(smu, clk_type, min, max);
    zeduve_gfx_off_ctrl(adev, true);
    return r;
  }
  // With DPM off the clock stays at its boot value, so both ends of the range are that value
  // divided by 100: 180000 gives 1800. A clock not listed in the switch reports 0 to 0. Either
  // output pointer may be null.
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk_type)) {
    const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
    u32 v = 0;
    switch (clk_type) {
      case SMU_SOCCLK: v = b.socclk; break;
      case SMU_UCLK: case SMU_MCLK: v = b.uclk; break;
      case SMU_SCLK: v = b.gfxclk; break;
      default: v = 0; break;
    }
    if (min) *min = v / 100;
    if (max) *max = v / 100;
    return 0;
  }
  return smu_cmn_get_dpm_freq_range(smu, clk_type, min, max);
}

// Finds the DPM table that set_default_dpm_table filled for a clock. The result is null without a
// DPM context or for a clock not listed, so callers test it before they look at is_fine_grained.
smu_11_0_dpm_table* table_of(smu_context* smu, u32 clk_type) {
  smu_11_0_dpm_context* d = dpm(smu);
  if (!d) return nullptr;
  switch (clk_type) {
    case SMU_GFXCLK: case SMU_SCLK: return &d->gfx_table;
    case SMU_SOCCLK: return &d->soc_table;
    case SMU_UCLK: case SMU_MCLK: return &d->uclk_table;
    case SMU_FCLK: return &d->fclk_table;
    case SMU_VCLK: return &d->vclk_table;
    case SMU_DCLK: return &d->dclk_table;
    case SMU_VCLK1: return &d->vclk1_table;
    case SMU_DCLK1: return &d->dclk1_table;
    case SMU_DCEFCLK: return &d->dcef_table;
    default: return nullptr;
  }
}

int print_levels_of(smu_context* smu, u32 clk_type) {
  u32 cur = 0, count = 0, v = 0;
  int r = clk_freq_by_table(smu, clk_type, &cur);
  if (!r) r = smu_v11_0_get_dpm_level_count(smu, clk_type, &count);
  if (r) return r;
  const smu_11_0_dpm_table* t = table_of(smu, clk_type);
  // A fine-grained table is queried just at its two ends. With a count of 2 those are indices 0
  // and 1; a count of 0 falls back to index 0 instead of wrapping around to a huge index.
  if (t && t->is_fine_grained) {
    if ((r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, 0, &v))) return r;
    return smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(count ? count - 1 : 0), &v);
  }
  // Stops at MAX_DPM_LEVELS even if the firmware reports more, and the first failing query ends
  // the loop.
  for (u32 i = 0; i < count && i < MAX_DPM_LEVELS; i++)
    if ((r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(i), &v))) return r;
  return 0;
}

int roroze_zaruzor_print_clk_levels(smu_context* smu, u32 clk_type, char* buf) {
  // The position of buf inside its 4096-byte page, so an address ending in 0x120 gives 288. A null
  // buffer gives 0.
  const int offset = buf ? int(reinterpret_cast<uintptr_t>(buf) & 4095) : 0;
  zeduve_device* adev = smu->adev;
  switch (clk_type) {
    case SMU_GFXCLK: case SMU_SCLK: case SMU_SOCCLK: case SMU_MCLK: case SMU_UCLK: case SMU_FCLK:
    case SMU_VCLK: case SMU_VCLK1: case SMU_DCLK: case SMU_DCLK1: case SMU_DCEFCLK:
      // GFXOFF is held off for the whole series of queries, and since the result is ignored, the
      // matching call below runs whatever happened in between.
      if (is_gfx_clock(clk_type)) zeduve_gfx_off_ctrl(adev, false);
      (void)print_levels_of(smu, clk_type);
      if (is_gfx_clock(clk_type)) zeduve_gfx_off_ctrl(adev, true);
      break;
    case SMU_PCIE:
      (void)smu_v11_0_get_current_pcie_link_speed_level(smu);
      (void)smu_v11_0_get_current_pcie_link_width_level(smu);
      break;
    case SMU_OD_VDDGFX_OFFSET: {
      u32 v = 0;
      (void)fw_version(smu, &v);
      break;
    }
    default: break;
  }
  return offset;
}

// Limits a clock to the span from the lowest to the highest set bit of mask. Bits between them
// make no difference: 0b0110 gives levels 1 to 2, and 0b1001 gives 0 to 3, not just the two ends.
int roroze_zaruzor_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask) {
  zeduve_device* adev = smu->adev;
  // The builtins are undefined for 0, so an empty mask is caught here and means level 0 for both
  // ends.
  u32 lo = mask ? u32(__builtin_ctz(mask)) : 0, hi = mask ? 31 - u32(__builtin_clz(mask)) : 0;
  switch (clk_type) {
    case SMU_GFXCLK: case SMU_SCLK: case SMU_SOCCLK: case SMU_MCLK: case SMU_UCLK: case SMU_FCLK: {
      const smu_11_0_dpm_table* t = table_of(smu, clk_type);
      if (t && t->is_fine_grained) {
        // A fine-grained clock has just the levels 0 for its minimum and 1 for its maximum, so
        // higher numbers are folded to 1: mask 0b100 sets both ends to level 1.
        lo = lo ? 1 : 0;
        hi = hi ? 1 : 0;
      }
      if (is_gfx_clock(clk_type)) zeduve_gfx_off_ctrl(adev, false);
      u32 min = 0, max = 0;
      // Errors are carried in r instead of returned at once, so control reaches the call that
      // allows GFXOFF again. The range is set only when both frequencies were read.
      int r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(lo), &min);
      if (!r) r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(hi), &max);
      if (!r) r = smu_v11_0_set_soft_freq_limited_range(smu, clk_type, min, max);
      if (is_gfx_clock(clk_type)) zeduve_gfx_off_ctrl(adev, true);
      return r;
    }
    case SMU_DCEFCLK:
      // The request is turned down with a message, yet the caller sees success.
      printk(KERN_INFO "zeduve: Setting DCEFCLK min/max dpm level is not supported!\n");
      return 0;
    default: return 0;
  }
}

// --- The SMU I2C bus -----------------------------------------------------------------------------

constexpr i2c_algorithm kI2cAlgo = {.master_xfer = roroze_zaruzor_i2c_xfer, .functionality = smu_cmn_i2c_func};

int roroze_zaruzor_i2c_control_init(smu_context* smu, i2c_adapter* control) {
  return smu_cmn_i2c_control_init(smu, control, &kI2cAlgo, &smu_cmn_i2c_quirks_24, 1);
}

// --- The PPTable dump ------------------------------------------------------------------------------

void roroze_zaruzor_dump_pptable(smu_context* smu) {
  const u8* t = pptable(smu);
  if (!t) return;
  printk(KERN_INFO "zeduve: Dumped PPTable:\n");
  printk(KERN_INFO "zeduve: Version = 0x%08x\n", le32(t));
  for (u32 i = 0; i < 2; i++)
    printk(KERN_INFO "zeduve: SocketPowerLimitAc[%d] = 0x%x\n", int(i), le16(t + roroze_pp::kSocketPowerLimitAc0 + 2 * i));
  const char* const temps[] = {"Edge", "Hotspot", "Mem"};
  for (u32 i = 0; i < 3; i++)
    printk(KERN_INFO "zeduve: TemperatureLimit[%s] = 0x%x\n", temps[i], le16(t + roroze_pp::kTempLimitEdge + 2 * i));
  // Steps through 13 clock descriptors of equal size, taking byte 1 and byte 2 of each.
  for (u32 c = 0; c < 13; c++) {
    const u8* d = t + roroze_pp::kDpmDescriptor + roroze_pp::kDpmDescriptorBytes * c;
    printk(KERN_INFO "zeduve: [DpmDescriptor %d]\n", int(c));
    printk(KERN_INFO "zeduve:   .SnapToDiscrete = 0x%x\n", d[1]);
    printk(KERN_INFO "zeduve:   .NumDiscreteLevels = 0x%x\n", d[2]);
  }
  for (u32 i = 0; i < 16; i++)
    printk(KERN_INFO "zeduve: FreqTableGfx[%d] = 0x%x\n", int(i), le16(t + roroze_pp::kFreqTableGfx + 2 * i));
  for (u32 i = 0; i < 2; i++) {
    printk(KERN_INFO "zeduve: PcieGenSpeed[%d] = 0x%x\n", int(i), t[roroze_pp::kPcieGenSpeed + i]);
    printk(KERN_INFO "zeduve: PcieLaneCount[%d] = 0x%x\n", int(i), t[roroze_pp::kPcieLaneCount + i]);
  }
  printk(KERN_INFO "zeduve: FanMaximumRpm = 0x%x\n", le16(t + roroze_pp::kFanMaximumRpm));
  printk(KERN_INFO "zeduve: MGpuFanBoostLimitRpm = 0x%x\n", le16(t + roroze_pp::kMGpuFanBoostLimitRpm));
  // The board section lies further on in the Doriv Urov PPTable; setup_pptable applies the same
  // shift when it writes there.
  const u32 shift = doriv_urov(smu) ? roroze_pp::kDorivUrovShift : 0;
  printk(KERN_INFO "zeduve: BoardReserved[0] = 0x%x\n", le32(t + roroze_pp::kBoardReserved0 + shift));
}

// --- Overdrive -----------------------------------------------------------------------------------

#define OD_WARN(fmt, ...) ::orv::printk(KERN_WARNING "zeduve: " fmt "\n", ##__VA_ARGS__)

// Returns the overdrive block only if the raw table is long enough to hold it whole. This one
// length test covers the later reads of capabilities, minima and maxima, which do not test again.
const u8* od_settings(smu_context* smu) {
  const u8* p = pp(smu);
  if (!p || smu->smu_table.power_play_table_size < roroze_pp::kOverdrive + kLimitsBytes) return nullptr;
  return p + roroze_pp::kOverdrive;
}

// Minima and maxima are two arrays of 32-bit values with the setting as the index. Both bounds are
// allowed values. The comparison is made in long, so a negative input fails as too small instead
// of turning into a large number.
int od_check_range(const u8* od, u32 setting, long value) {
  const long min = long(le32(od + kMin + 4 * setting)), max = long(le32(od + kMax + 4 * setting));
  if (value < min) {
    OD_WARN("OD setting (%d, %ld) is less than the minimum allowed (%ld)", int(setting), value, min);
    return -EINVAL;
  }
  if (value > max) {
    OD_WARN("OD setting (%d, %ld) is greater than the maximum allowed (%ld)", int(setting), value, max);
    return -EINVAL;
  }
  return 0;
}

// The (index, MHz) pairs of the GFXCLK (settings 1 and 0) and UCLK
// (settings 6 and 7) limit commands; each message names the bound it
// compared with.
int edit_limits(bool gfx, const u8* od, u8* table, long* input, u32 size) {
  // The board must declare the capability, or the command is refused before the input is read.
  if (!od[kCaps + (gfx ? kCapGfxclkLimits : kCapUclkLimits)]) {
    OD_WARN("%s", gfx ? "GFXCLK_LIMITS not supported!" : "UCLK_LIMITS not supported!");
    return -ENOTSUPP;
  }
  const u32 min_field = gfx ? kGfxclkFmin : kUclkFmin, max_field = gfx ? kGfxclkFmax : kUclkFmax;
  // Pairs take effect in the table one by one. An error in a later pair therefore leaves the
  // earlier ones in place, although the SMU sees none of it until the commit command.
  for (u32 i = 0; i < size; i += 2) {
    // Catches an odd count at the lone last value. With a size of 3 the first pair has already
    // been stored when the error is returned.
    if (i + 2 > size) {
      SMU_INFO("invalid number of input parameters %d", int(size));
      return -EINVAL;
    }
    const long index = input[i], value = input[i + 1];
    int r;
    if (index == 0) {
      // The new minimum is compared with the maximum now in the table, which makes the order of
      // pairs matter. From 500-2000, moving to 2100-2400 works as max 2400 then min 2100; with the
      // minimum first, 2100 exceeds 2000 and is refused.
      const u32 fmax = le16(table + max_field);
      if (value > long(fmax)) {
        if (gfx) SMU_INFO("GfxclkFmin (%ld) must be <= GfxclkFmax (%u)!", value, fmax);
        else SMU_INFO("UclkFmin (%ld) must be <= UclkFmax (%u)!", value, fmax);
        return -EINVAL;
      }
      if ((r = od_check_range(od, gfx ? kSettingGfxclkFmin : kSettingUclkFmin, value))) return r;
      // The value fits the 16-bit field: it is no larger than fmax, itself 16 bits, and the range
      // check has ruled out negatives.
      put16(table + min_field, u32(value));
    } else if (index == 1) {
      // The mirror of the branch above, with the minimum now in the table as the lower bound.
      const u32 fmin = le16(table + min_field);
      if (value < long(fmin)) {
        if (gfx) SMU_INFO("GfxclkFmax (%ld) must be >= GfxclkFmin (%u)!", value, fmin);
        else SMU_INFO("UclkFmax (%ld) must be >= UclkFmin (%u)!", value, fmin);
        return -EINVAL;
      }
      if ((r = od_check_range(od, gfx ? kSettingGfxclkFmax : kSettingUclkFmax, value))) return r;
      put16(table + max_field, u32(value));
    } else {
      if (gfx) SMU_INFO("Invalid SCLK_VDDC_TABLE index: %ld", index);
      else SMU_INFO("Invalid MCLK_VDDC_TABLE index: %ld", index);
      SMU_INFO("Supported indices: [0:min,1:max]");
      return -EINVAL;
    }
  }
  return 0;
}

}  // namespace

// --- Operations tests call -----------------------------------------------------------------------

bool roroze_zaruzor_uses_second_metrics(smu_context* smu, u32 smu_version) {
  // Only this chip changed its metrics layout, and only in firmware newer than the threshold; the
  // threshold version itself still uses the first one.
  return chip(smu) == CHIP_ROROZE_ZARUZOR && smu_version > ROROZE_FW_SECOND_METRICS;
}

// Collects the allowed features in a 64-bit value and writes as many 32-bit words as the caller
// has room for. More than two words is an error, and zero words succeeds without writing.
int roroze_zaruzor_get_allowed_feature_mask(smu_context* smu, u32* feature_mask, u32 num) {
  zeduve_device* adev = smu->adev;
  if (num > 2) return -EINVAL;
  memset(feature_mask, 0, sizeof(u32) * num);
  // The features allowed without a condition. The high half is shifted into place as a 64-bit
  // value, and the tests below only add bits.
  u64 m = 0xa32b6051ull | 0x3463ull << 32;
  const u32 f = adev->pm.pp_feature;
  // Each rule pairs a pp_feature flag with the bit it allows. A flag may occur several times: 0x1
  // adds bits 1 and 2, while 0x2 adds bits 3, 10 and 11.
  const u32 rules[][2] = {{0x1, 1},   {0x1, 2},    {0x2, 3},   {0x2, 10}, {0x2, 11},
                          {0x4, 7},   {0x2000, 8}, {0x1000, 5}, {0x100, 18}, {0x8, 12}, {0x8000, 20}};
  for (const auto& rule : rules)
    if (f & rule[0]) m |= u64{1} << rule[1];
  // Needs the flag, a chip that comes after Roroze Zaruzor in the order of the chip numbers, and a
  // device that is not an APU.
  if ((f & 0x80000) && adev->asic_type > CHIP_ROROZE_ZARUZOR && !(adev->flags & ZEDUVE_IS_APU)) m |= u64{1} << 34;
  const u32 pg = adev->pg_flags;
  if (pg & 0x10000) m |= u64{1} << 41;           // ATHUB
  if (pg & 0x2000) m |= u64{1} << 40;            // MMHUB
  if (pg & (0x4000 | 0x20000)) m |= u64{1} << 22;   // VCN or JPEG
  // setup_pptable sets this flag from the platform caps, so it has to run before this function for
  // bit 28 to be allowed.
  if (smu->dc_controlled_by_gpio) m |= u64{1} << 28;
  if (zeduve_device_use_aspm(adev)) m |= u64{1} << 15;
  if (num > 0) feature_mask[0] = u32(m);
  if (num > 1) feature_mask[1] = u32(m >> 32);
  return 0;
}

// Builds the driver's PPTable in layers: the copy from the raw table, then the board section from
// the atom data table, then the fixes for particular boards. Each layer overwrites bytes of the
// earlier ones, so the order must stay.
int roroze_zaruzor_setup_pptable(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  int r = smu_v11_0_setup_pptable(smu);
  if (r) return r;
  const u32 bytes = pptable_bytes(smu);
  // The PPTable and the fields read below lie inside the VezerIvir table.
  if (!t->power_play_table || t->power_play_table_size < roroze_pp::kPptable + bytes || !t->driver_pptable) {
    printk(KERN_ERR "zeduve: VezerIvir table of %u bytes is too short!\n", t->power_play_table_size);
    return -EINVAL;
  }
  const u8* p = pp(smu);
  memcpy(t->driver_pptable, p + roroze_pp::kPptable, bytes);
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* info = nullptr;
  if ((r = zeduve_atomrom_get_data_table(adev, 2, &size, &frev, &crev, &info))) return r;
  // The table must hold a 4-byte header and the whole board section. The copy below skips that
  // header with info + 4.
  if (size < 4 + roroze_pp::kBoardSectionBytes) return -EINVAL;
  // Doriv Urov keeps the board section at a later offset, so writes to it add this shift. Fields
  // outside that section, such as the GFX frequencies, are addressed without it.
  const u32 shift = doriv_urov(smu) ? roroze_pp::kDorivUrovShift : 0;
  memcpy(pptable(smu) + roroze_pp::kBoardSection + shift, info + 4, roroze_pp::kBoardSectionBytes);
  const u32 caps = le32(p + roroze_pp::kPlatformCaps);
  // The flag is only ever raised here; a table without the cap leaves it as it was.
  if (caps & roroze_pp::CAP_ACDC_GPIO) smu->dc_controlled_by_gpio = true;
  if (caps & roroze_pp::CAP_BACO) {
    // The platform cap alone is not enough: bit 0x80 of the register must be set too.
    smu->smu_baco.platform_support = zeduve_device_read_reg(adev, nbio_reg(adev, 2, 0), 0) & 0x80;
    const u16 dev = adev->pdev->device;
    const u8 rev = adev->pdev->revision;
    // Boards on which BACO stays off whatever the register says. Four device ids are excluded at
    // revision 0 and 0x73BF at revision 0xCF; the same devices at other revisions keep the result
    // from the register.
    const bool rev0 = (dev == 0x73A1 || dev == 0x73A3 || dev == 0x73E3 || dev == 0x7422) && rev == 0;
    if (rev0 || (dev == 0x73BF && rev == 0xCF)) smu->smu_baco.platform_support = false;
  }
  t->thermal_controller_type = p[roroze_pp::kThermalControllerType];
  // Board fixes of two boards of one vendor.
  const pci_dev* pd = adev->pdev;
  // These changes touch only the driver's copy and must follow the two copies above, which would
  // overwrite them.
  if (pd->device == 0x73DF && pd->revision == 0xC3 && pd->subsystem_vendor == 0x1043) {
    u8* pt = pptable(smu);
    if (pd->subsystem_device == 0x16C2) put32(pt + roroze_pp::kBoardReserved0 + shift, 1387);
    // One board gets both fixes and the other only this cap: GFX frequencies above 2500 are
    // lowered to it, so 2600 becomes 2500 while 2400 stays.
    if (pd->subsystem_device == 0x16C2 || pd->subsystem_device == 0x133C)
      for (u32 i = 0; i < 16; i++)
        if (le16(pt + roroze_pp::kFreqTableGfx + 2 * i) > 2500) put16(pt + roroze_pp::kFreqTableGfx + 2 * i, 2500);
  }
  return 0;
}

// Fills the clock tables that force_clk_levels, print_clk_levels and populate_umd_state_clk read
// afterwards, so it has to run before them.
int roroze_zaruzor_set_default_dpm_table(smu_context* smu) {
  smu_11_0_dpm_context* d = dpm(smu);
  const u8* pt = pptable(smu);
  if (!d) return -EINVAL;
  const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
  // With one VCN instance the VCLK1 and DCLK1 rows are flagged as absent. The second instance has
  // no boot clocks of its own and borrows those of the first.
  const bool second_vcn = two_vcn(smu);
  // A row holds the table to fill, the feature that governs it, the generic clock, its firmware
  // number as in kMaps, the boot clock and whether the clock exists. The pixel, display and PHY
  // clocks hang on the DCEFCLK feature and share its boot value.
  const smu_v11_0_dpm_table_row rows[] = {
      {&d->soc_table, SMU_FEATURE_DPM_SOCCLK_BIT, SMU_SOCCLK, 1, b.socclk, true},
      {&d->gfx_table, SMU_FEATURE_DPM_GFXCLK_BIT, SMU_GFXCLK, 0, b.gfxclk, true},
      {&d->uclk_table, SMU_FEATURE_DPM_UCLK_BIT, SMU_UCLK, 2, b.uclk, true},
      {&d->fclk_table, kFeatureDpmFclk, SMU_FCLK, 3, b.fclk, true},
      {&d->vclk_table, SMU_FEATURE_MM_DPM_PG_BIT, SMU_VCLK, 5, b.vclk, true},
      {&d->vclk1_table, SMU_FEATURE_MM_DPM_PG_BIT, SMU_VCLK1, 7, b.vclk, second_vcn},
      {&d->dclk_table, SMU_FEATURE_MM_DPM_PG_BIT, SMU_DCLK, 4, b.dclk, true},
      {&d->dclk1_table, SMU_FEATURE_MM_DPM_PG_BIT, SMU_DCLK1, 6, b.dclk, second_vcn},
      {&d->dcef_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_DCEFCLK, 8, b.dcefclk, true},
      {&d->pixel_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_PIXCLK, 10, b.dcefclk, true},
      {&d->display_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_DISPCLK, 9, b.dcefclk, true},
      {&d->phy_table, SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_PHYCLK, 11, b.dcefclk, true},
  };
  return smu_v11_0_set_dpm_tables_or_boot(smu, rows, ARRAY_SIZE(rows), pt, roroze_pp::kDpmDescriptor,
                                          roroze_pp::kDpmDescriptorBytes);
}

// Minimum and peak come from the DPM tables, so those must have been set up first or the values
// copied here are stale.
int roroze_zaruzor_populate_umd_state_clk(smu_context* smu) {
  smu_11_0_dpm_context* d = dpm(smu);
  if (!d) return -EINVAL;
  smu_umd_pstate_table* p = &smu->pstate_table;
  const smu_11_0_dpm_table &g = d->gfx_table, &m = d->uclk_table, &s = d->soc_table;
  p->gfxclk_pstate.min = g.min;
  p->gfxclk_pstate.peak = g.max;
  p->uclk_pstate.min = m.min;
  p->uclk_pstate.peak = m.max;
  p->socclk_pstate.min = s.min;
  p->socclk_pstate.peak = s.max;
  // The standard clocks are fixed numbers per chip. Roroze Zaruzor and Dara Zudivevo keep 1825 and
  // 1000, Redizav Uzuvivez replaces both, and Doriv Urov changes only the GFX clock, to 2200 with
  // memory still at 1000.
  u32 gfx = 1825, mem = 1000;
  if (chip(smu) == CHIP_REDIZAV_UZUVIVEZ) {
    gfx = 1950;
    mem = 676;
  } else if (doriv_urov(smu)) {
    gfx = 2200;
  }
  p->gfxclk_pstate.standard = gfx;
  p->uclk_pstate.standard = mem;
  p->socclk_pstate.standard = 960;
  return 0;
}

// The single way to one metrics value, used by the fan speed, the sensors and the current clocks.
// *value is written only on success.
int roroze_zaruzor_get_smu_metrics_data(smu_context* smu, u32 member, u32* value) {
  const Layout* l = nullptr;
  int r = layout_of(smu, &l);
  if (r) return r;
  // The layout is settled before the lock is taken. The lock then covers both the refresh and the
  // read, so another caller cannot replace the table in between.
  mutex_lock(&smu->metrics_lock);
  r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) *value = member_of(static_cast<const u8*>(smu->smu_table.metrics_table), *l, member);
  mutex_unlock(&smu->metrics_lock);
  return r;
}

// Returns the size of the result or a negative error. *table points at a buffer that belongs to
// smu and is filled again by the next call, so a caller must copy what it wants to keep.
long roroze_zaruzor_get_gpu_metrics(smu_context* smu, void** table) {
  smu_table_context* t = &smu->smu_table;
  auto* g = static_cast<gpu_metrics_v1_3*>(t->gpu_metrics_table);
  if (!g || !table || !t->metrics_table) return -EINVAL;
  const Layout* l = nullptr;
  u32 v = 0;
  int r = layout_of(smu, &l);
  if (!r) r = fw_version(smu, &v);
  if (r) return r;
  // The first layout's throttler status comes from the cached copy, read
  // before the fresh one replaces it.
  const u32 cached_throttler = le32(static_cast<const u8*>(t->metrics_table) + 96);
  mutex_lock(&smu->metrics_lock);
  r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  const u8* m = static_cast<const u8*>(t->metrics_table);
  smu_cmn_init_soft_gpu_metrics(g, 1, 3);
  // The fields are passed on in the table's own units, without the factor of 1000 or the power
  // shift that member_of applies.
  g->temperature_edge = le16(m + 74);
  g->temperature_hotspot = le16(m + 76);
  g->temperature_mem = le16(m + 78);
  g->temperature_vrgfx = le16(m + 80);
  g->temperature_vrsoc = le16(m + 86);
  g->temperature_vrmem = le16(m + 82);
  g->average_gfx_activity = le16(m + 64);
  g->average_umc_activity = le16(m + 66);
  g->average_mm_activity = le16(m + l->vcn_activity);
  g->average_socket_power = le16(m + 72);
  g->energy_accumulator = le32(m + l->energy);
  g->average_gfxclk_frequency = u16(average_gfxclk(m));
  g->average_uclk_frequency = le16(m + 62);
  g->average_vclk0_frequency = le16(m + l->vclk0);
  // The four VCN clocks follow one another, two bytes each, so a single offset from the layout
  // finds them all.
  g->average_dclk0_frequency = le16(m + l->vclk0 + 2);
  g->average_vclk1_frequency = le16(m + l->vclk0 + 4);
  g->average_dclk1_frequency = le16(m + l->vclk0 + 6);
  // Current clocks are 32-bit words cut to 16 bits. The words stand in firmware clock order, which
  // puts each DCLK before its VCLK: 16 and 20 for the first instance, 24 and 28 for the second.
  g->current_gfxclk = u16(le32(m + 0));
  g->current_socclk = u16(le32(m + 4));
  g->current_uclk = u16(le32(m + 8));
  g->current_vclk0 = u16(le32(m + 20));
  g->current_dclk0 = u16(le32(m + 16));
  g->current_vclk1 = u16(le32(m + 28));
  g->current_dclk1 = u16(le32(m + 24));
  g->throttle_status = l->second ? throttler_status(m, *l) : cached_throttler;
  g->indep_throttle_status = smu_cmn_get_indep_throttler_status(g->throttle_status, kThrottlerMap);
  g->current_fan_speed = le16(m + l->fan);
  const u32 c = chip(smu);
  // Firmware that is new enough on these two chips reports the link in the metrics; other
  // combinations ask the shared helpers instead.
  if ((c == CHIP_ROROZE_ZARUZOR && v > ROROZE_FW_PCIE_METRICS) || (c == CHIP_DARA_ZUDIVEVO && v > DARA_FW_PCIE_METRICS)) {
    g->pcie_link_width = m[l->pcie + 1];
    // A speed number of 4 or more would run past kLinkSpeed, so it is reported as 0.
    g->pcie_link_speed = m[l->pcie] < 4 ? kLinkSpeed[m[l->pcie]] : 0;
  } else {
    g->pcie_link_width = smu_v11_0_get_current_pcie_link_width(smu);
    g->pcie_link_speed = smu_v11_0_get_current_pcie_link_speed(smu);
  }
  // The lock is held until the last read through m, because another caller could refresh the table
  // as soon as it is released.
  mutex_unlock(&smu->metrics_lock);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  *table = g;
  return ROROZE_GPU_METRICS_BYTES;
}

// Works out two link levels from the PPTable and the caps of the platform, stores them in the DPM
// context and sends both to the SMU.
int roroze_zaruzor_update_pcie_parameters(smu_context* smu, u32 gen_cap, u32 width_cap) {
  smu_11_0_dpm_context* d = dpm(smu);
  const u8* t = pptable(smu);
  if (!d || !t) return -EINVAL;
  auto lesser = [](u32 a, u32 b) { return a < b ? a : b; };
  const u16 dev = smu->adev->pdev->device;
  u32 gen[2], lane[2];
  // The upper level is capped first and then bounds the lower one, so level 0 cannot exceed level
  // 1. Table speeds 3 and 3 with a cap of 2 give 2 and 2; speeds 0 and 3 give 0 and 2.
  gen[1] = lesser(t[roroze_pp::kPcieGenSpeed + 1], gen_cap);
  gen[0] = lesser(t[roroze_pp::kPcieGenSpeed], gen[1]);
  u32 fixed = 0;
  // For these device ids the lane count of the PPTable is ignored and both levels get the same
  // number, still bounded by the cap: 6 with a cap of 4 gives 4. Zero means that the PPTable
  // decides.
  if ((dev >= 0x73A0 && dev <= 0x73A3) || dev == 0x73AB || dev == 0x73AE) fixed = 6;
  else if (dev == 0x73E0 || dev == 0x73E1 || dev == 0x73E3) fixed = 4;
  else if (dev >= 0x7420 && dev <= 0x7424) fixed = 3;
  if (fixed) {
    lane[0] = lane[1] = lesser(fixed, width_cap);
  } else {
    lane[1] = lesser(t[roroze_pp::kPcieLaneCount + 1], width_cap);
    // An empty lower lane entry is taken as 1, so level 0 does not end up with a lane number of 0
    // from the table.
    const u32 lane0 = t[roroze_pp::kPcieLaneCount] ? t[roroze_pp::kPcieLaneCount] : 1;
    lane[0] = lesser(lane[1], lane0);
  }
  smu_11_0_pcie_table* p = &d->pcie_table;
  // Stored before the messages go out, so the context holds the new values even if the SMU refuses
  // them.
  for (u32 i = 0; i < 2; i++) {
    p->pcie_gen[i] = u8(gen[i]);
    p->pcie_lane[i] = u8(lane[i]);
  }
  // The argument packs the level from bit 16 up, the speed in bits 8 to 15 and the lane number in
  // the low byte. Level 1 with speed 3 and lanes 6 is 0x10306. Level 1 is sent only if level 0 was
  // accepted.
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_OverridePcieParameters, gen[0] << 8 | lane[0], nullptr);
  if (!r)
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_OverridePcieParameters, 0x10000 | gen[1] << 8 | lane[1],
                                        nullptr);
  return r;
}

// Powers the instances up or down one after the other. The instance number sits in the upper half
// of the argument, hence 0x10000 for the second, which is skipped if the first message fails.
int roroze_zaruzor_dpm_set_vcn_enable(smu_context* smu, bool enable) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_MM_DPM_PG_BIT)) return 0;
  const u32 msg = enable ? SMU_MSG_PowerUpVcn : SMU_MSG_PowerDownVcn;
  int r = smu_cmn_send_smc_msg_with_param(smu, msg, 0, nullptr);
  if (!r && two_vcn(smu)) r = smu_cmn_send_smc_msg_with_param(smu, msg, 0x10000, nullptr);
  return r;
}

int roroze_zaruzor_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit) {
  u32 limit = 0;
  if (int r = smu_v11_0_get_base_power_limit(smu, pptable(smu), roroze_pp::kSocketPowerLimitAc0, &limit, current_limit,
                                             default_limit))
    return r;
  // The maximum is the base limit raised by the overdrive percentage, provided overdrive is on and
  // the raw table is long enough to contain the field. A limit of 230 with 15 percent gives 230 *
  // 115 / 100 = 264, with the fraction dropped.
  if (max_limit) {
    const u8* p = pp(smu);
    if (smu->od_enabled && p && smu->smu_table.power_play_table_size >= roroze_pp::kOverdrivePowerPercentMax + 4)
      *max_limit = limit * (100 + le32(p + roroze_pp::kOverdrivePowerPercentMax)) / 100;
    else
      *max_limit = limit;
  }
  return 0;
}

// Three copies are kept: boot holds what the firmware reported, overdrive_table is the one that
// edits change, and the user table remembers the user's settings. Without all three buffers the
// call succeeds and does nothing.
int roroze_zaruzor_set_default_od_settings(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  if (!t->boot_overdrive_table || !t->overdrive_table || !t->user_overdrive_table) return 0;
  u8* boot = static_cast<u8*>(t->boot_overdrive_table);
  u8* user = static_cast<u8*>(t->user_overdrive_table);
  int r = smu_cmn_update_table(smu, SMU_TABLE_OVERDRIVE, 0, boot, false);
  if (r) {
    SMU_ERR("Failed to get overdrive table!");
    return r;
  }
  memcpy(t->overdrive_table, boot, ROROZE_OVERDRIVE_BYTES);
  // Outside a resume the user's copy starts afresh from the firmware values. On a resume without
  // user settings it is left as it is.
  if (!smu->adev->in_suspend) {
    memcpy(user, boot, ROROZE_OVERDRIVE_BYTES);
    smu->user_dpm_profile.user_od = 0;
  } else if (smu->user_dpm_profile.user_od) {
    // The user's own edits survive a resume; the rest follows the firmware.
    u8 kept[ROROZE_OVERDRIVE_BYTES];
    // The user's table is about to be overwritten, so its old contents go to the stack first. If
    // the user had set a GFX maximum of 2400 and the firmware reports 2200, the user table ends
    // with 2400, while overdrive_table holds 2200 until restore_user_od_settings runs.
    memcpy(kept, user, sizeof kept);
    memcpy(user, boot, ROROZE_OVERDRIVE_BYTES);
    static constexpr u32 kKept[] = {kGfxclkFmin, kGfxclkFmax, kUclkFmin, kUclkFmax, kVddGfxOffset};
    // The kept fields are 16 bits wide, hence two bytes each.
    for (u32 f : kKept) memcpy(user + f, kept + f, 2);
  }
  return 0;
}

// Edit commands change overdrive_table only; the SMU gets the result with the commit or restore
// command. The checks at the top apply to each command, so even a restore needs the board limits
// to be present.
int roroze_zaruzor_od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  smu_table_context* t = &smu->smu_table;
  u8* table = static_cast<u8*>(t->overdrive_table);
  if (!smu->od_enabled) {
    OD_WARN("Overdrive is not enabled!");
    return -EINVAL;
  }
  const u8* od = od_settings(smu);
  if (!od) {
    SMU_ERR("OD board limits are not set!");
    return -ENOENT;
  }
  if (!table || !t->boot_overdrive_table) {
    SMU_ERR("Overdrive table was not initialized!");
    return -EINVAL;
  }
  int r;
  switch (type) {
    case PP_OD_EDIT_SCLK_VDDC_TABLE: return edit_limits(true, od, table, input, size);
    case PP_OD_EDIT_MCLK_VDDC_TABLE: return edit_limits(false, od, table, input, size);
    case PP_OD_RESTORE_DEFAULT_TABLE:
      // Puts the firmware's values back and then falls into the commit, so a restore takes effect
      // at once without a second command.
      memcpy(table, t->boot_overdrive_table, ROROZE_OVERDRIVE_BYTES);
      [[fallthrough]];
    case PP_OD_COMMIT_DPM_TABLE:
      if (!t->user_overdrive_table) {
        SMU_ERR("Overdrive table was not initialized!");
        return -EINVAL;
      }
      return smu_v11_0_commit_od_table(smu, table, ROROZE_OVERDRIVE_BYTES);
    case PP_OD_EDIT_VDDGFX_OFFSET: {
      if (size != 1) {
        SMU_INFO("invalid number of parameters: %d", int(size));
        return -EINVAL;
      }
      // Only this chip has a firmware threshold for the offset; the others go straight to the
      // store.
      if (chip(smu) == CHIP_ROROZE_ZARUZOR) {
        u32 v = 0;
        if ((r = fw_version(smu, &v))) return r;
        if (v < ROROZE_FW_VDDGFX_OFFSET) {
          SMU_ERR("OD GFX Voltage offset functionality is supported only by 58.41.0 and onwards SMU firmwares!");
          return -EOPNOTSUPP;
        }
      }
      // The low 16 bits are stored, so a negative offset keeps its two's complement form: -25
      // becomes 0xFFE7.
      put16(table + kVddGfxOffset, u32(input[0]));
      return 0;
    }
    default: return -ENOSYS;
  }
}

// After the shared restore succeeds, the working table is brought in line with the user's, so that
// the next edit starts from the restored settings instead of the firmware values.
int roroze_zaruzor_restore_user_od_settings(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  const int r = smu_v11_0_restore_user_od_settings(smu);
  if (!r && t->overdrive_table && t->user_overdrive_table)
    memcpy(t->overdrive_table, t->user_overdrive_table, ROROZE_OVERDRIVE_BYTES);
  return r;
}

int roroze_zaruzor_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  // The cast relies on algo_data of the adapter holding the smu_context.
  return smu_cmn_i2c_xfer_24(static_cast<smu_context*>(adap->algo_data), msgs, num, 1);
}

// --- The table -----------------------------------------------------------------------------------

const smu_ppt_funcs roroze_zaruzor_ppt_funcs = {
    .run_btc = roroze_zaruzor_run_btc,
    .get_allowed_feature_mask = roroze_zaruzor_get_allowed_feature_mask,
    .set_default_dpm_table = roroze_zaruzor_set_default_dpm_table,
    .populate_umd_state_clk = roroze_zaruzor_populate_umd_state_clk,
    .print_clk_levels = roroze_zaruzor_print_clk_levels,
    .force_clk_levels = roroze_zaruzor_force_clk_levels,
    .od_edit_dpm_table = roroze_zaruzor_od_edit_dpm_table,
    .restore_user_od_settings = roroze_zaruzor_restore_user_od_settings,
    .get_clock_by_type_with_latency = ziza10_get_clock_by_type_with_latency,
    .get_power_profile_mode = roroze_zaruzor_get_power_profile_mode,
    .set_power_profile_mode = roroze_zaruzor_set_power_profile_mode,
    .dpm_set_vcn_enable = roroze_zaruzor_dpm_set_vcn_enable,
    .dpm_set_jpeg_enable = roroze_zaruzor_dpm_set_jpeg_enable,
    .read_sensor = roroze_zaruzor_read_sensor,
    .pre_display_config_changed = roroze_zaruzor_pre_display_config_changed,
    .display_config_changed = roroze_zaruzor_display_config_changed,
    .notify_smc_display_config = roroze_zaruzor_notify_smc_display_config,
    .is_dpm_running = roroze_zaruzor_is_dpm_running,
    .get_fan_speed_pwm = smu_v11_0_get_fan_speed_pwm,
    .get_fan_speed_rpm = roroze_zaruzor_get_fan_speed_rpm,
    .set_watermarks_table = roroze_zaruzor_set_watermarks_table,
    .get_thermal_temperature_range = roroze_zaruzor_get_thermal_temperature_range,
    .get_uclk_dpm_states = roroze_zaruzor_get_uclk_dpm_states,
    .set_default_od_settings = roroze_zaruzor_set_default_od_settings,
    .set_performance_level = smu_v11_0_set_performance_level,
    .dump_pptable = roroze_zaruzor_dump_pptable,
    .get_power_limit = roroze_zaruzor_get_power_limit,
    .update_pcie_parameters = roroze_zaruzor_update_pcie_parameters,
    .i2c_init = roroze_zaruzor_i2c_control_init,
    .i2c_fini = smu_cmn_i2c_control_fini,
    .init_microcode = smu_v11_0_init_microcode,
    .load_microcode = smu_v11_0_load_microcode,
    .fini_microcode = smu_v11_0_fini_microcode,
    .init_smc_tables = roroze_zaruzor_init_smc_tables,
    .fini_smc_tables = smu_v11_0_fini_smc_tables,
    .init_power = smu_v11_0_init_power,
    .fini_power = smu_v11_0_fini_power,
    .check_fw_status = smu_v11_0_check_fw_status,
    .set_mp1_state = roroze_zaruzor_set_mp1_state,
    .setup_pptable = roroze_zaruzor_setup_pptable,
    .get_vbios_bootup_values = smu_v11_0_get_vbios_bootup_values,
    .check_fw_version = smu_v11_0_check_fw_version,
    .write_pptable = smu_cmn_write_pptable,
    .set_driver_table_location = smu_v11_0_set_driver_table_location,
    .set_tool_table_location = smu_v11_0_set_tool_table_location,
    .notify_memory_pool_location = smu_v11_0_notify_memory_pool_location,
    .system_features_control = roroze_zaruzor_system_features_control,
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
    .set_fan_speed_pwm = smu_v11_0_set_fan_speed_pwm,
    .set_fan_speed_rpm = smu_v11_0_set_fan_speed_rpm,
    .set_xgmi_pstate = smu_v11_0_set_xgmi_pstate,
    .gfx_off_control = smu_v11_0_gfx_off_control,
    .register_irq_handler = smu_v11_0_register_irq_handler,
    .set_audio_d3_pme = smu_v11_0_set_audio_d3_pme,
    .get_max_sustainable_clocks_by_dc = smu_v11_0_get_max_sustainable_clocks_by_dc,
    .baco_is_support = smu_v11_0_baco_is_support,
    .baco_get_state = smu_v11_0_baco_get_state,
    .baco_set_state = smu_v11_0_baco_set_state,
    .baco_enter = smu_v11_0_baco_enter,
    .baco_exit = smu_v11_0_baco_exit,
    .mode1_reset_is_support = roroze_zaruzor_is_mode1_reset_supported,
    .mode1_reset = smu_v11_0_mode1_reset,
    .get_dpm_ultimate_freq = roroze_zaruzor_get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = smu_v11_0_set_soft_freq_limited_range,
    .set_power_source = smu_v11_0_set_power_source,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .set_pp_feature_mask = smu_cmn_set_pp_feature_mask,
    .get_gpu_metrics = roroze_zaruzor_get_gpu_metrics,
    .enable_mgpu_fan_boost = roroze_zaruzor_enable_mgpu_fan_boost,
    .gfx_ulv_control = smu_v11_0_gfx_ulv_control,
    .deep_sleep_control = smu_v11_0_deep_sleep_control,
    .get_fan_parameters = roroze_zaruzor_get_fan_parameters,
    .interrupt_work = smu_v11_0_interrupt_work,
    .gpo_control = roroze_zaruzor_gpo_control,
};

// Hooks the chip up to the common code. The operations and the maps are objects with static
// storage, so the stored pointers stay valid and need no release. The maps must match the table,
// since the shared helpers translate through them.
void roroze_zaruzor_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &roroze_zaruzor_ppt_funcs;
  smu->message_map = kMaps.msg;
  smu->clock_map = kMaps.clk;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = kMaps.pwr;
  smu->workload_map = kMaps.workload;
}

}  // namespace orv
