// The Ziza10 chip table (Ziza 10, Ziza 14, Ziza 12): its maps, the SMU
// tables it declares, the VezerIvir table it keeps, the allowed features,
// the start-up work-arounds, BACO and the SMU-driven I2C bus.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// --- Maps ------------------------------------------------------------------------------------

struct MsgRow {
  // Each row pairs an index into `Maps::msg` with the number and `vf` flag that go to `msg_map`.
  // The numbers need not follow row order.
  u32 generic, id;
  bool vf;
};
// Token pasting builds the `SMU_MSG_` enumerator from the short name, so a misspelt message fails
// to compile instead of leaving a hole in the map. The macro is undefined again right after the
// table.
#define M(name, id, vf) {SMU_MSG_##name, id, vf}
constexpr MsgRow kMsgRows[] = {
    M(TestMessage, 1, true), M(GetSmuVersion, 2, true), M(GetDriverIfVersion, 3, true),
    M(SetAllowedFeaturesMaskLow, 4, false), M(SetAllowedFeaturesMaskHigh, 5, false),
    M(EnableAllSmuFeatures, 6, false), M(DisableAllSmuFeatures, 7, false), M(EnableSmuFeaturesLow, 8, false),
    M(EnableSmuFeaturesHigh, 9, false), M(DisableSmuFeaturesLow, 10, false), M(DisableSmuFeaturesHigh, 11, false),
    M(GetEnabledSmuFeaturesLow, 12, true), M(GetEnabledSmuFeaturesHigh, 13, true), M(SetWorkloadMask, 36, true),
    M(SetPptLimit, 53, false), M(SetDriverDramAddrHigh, 14, false), M(SetDriverDramAddrLow, 15, false),
    M(SetToolsDramAddrHigh, 16, false), M(SetToolsDramAddrLow, 17, false), M(TransferTableSmu2Dram, 18, false),
    M(TransferTableDram2Smu, 19, false), M(UseDefaultPPTable, 20, false), M(UseBackupPPTable, 21, false),
    M(RunBtc, 58, false), M(EnterBaco, 24, false), M(SetSoftMinByFreq, 26, false), M(SetSoftMaxByFreq, 27, false),
    M(SetHardMinByFreq, 28, true), M(SetHardMaxByFreq, 29, false), M(GetMinDpmFreq, 30, true),
    M(GetMaxDpmFreq, 31, true), M(GetDpmFreqByIndex, 32, true), M(SetMemoryChannelConfig, 65, false),
    M(SetDuplexMode, 66, false), M(SetDuplexApertureHigh, 67, false), M(SetDuplexApertureLow, 68, false),
    M(OverridePcieParameters, 33, false), M(SetMinDeepSleepDcefclk, 34, false), M(ReenableAcDcInterrupt, 55, false),
    M(NotifyPowerSource, 56, false), M(SetUclkFastSwitch, 37, false), M(SetVideoFps, 39, false),
    M(PrepareMp1ForUnload, 50, true), M(DramLogSetDramAddrHigh, 59, false), M(DramLogSetDramAddrLow, 60, false),
    M(DramLogSetDramSize, 61, false), M(ConfigureGfxDidt, 63, false), M(NumOfDisplays, 64, false),
    M(SetSystemVirtualDramAddrHigh, 22, false), M(SetSystemVirtualDramAddrLow, 23, false),
    M(AllowGfxOff, 41, false), M(DisallowGfxOff, 42, false), M(GetPptLimit, 54, false),
    M(GetDcModeMaxDpmFreq, 40, true), M(GetDebugData, 62, false), M(ExitBaco, 25, false),
    M(PrepareMp1ForReset, 51, false), M(PrepareMp1ForShutdown, 52, false), M(SetMGpuFanBoostLimitRpm, 76, false),
    M(PowerUpVcn, 43, false), M(PowerDownVcn, 44, false), M(PowerUpJpeg, 45, false), M(PowerDownJpeg, 46, false),
    M(BacoAudioD3PME, 72, false), M(ArmD3, 70, false), M(GetVoltageByDpm, 38, false),
    M(GetVoltageByDpmOverdrive, 69, false), M(DAL_DISABLE_DUMMY_PSTATE_CHANGE, 73, false),
    M(DAL_ENABLE_DUMMY_PSTATE_CHANGE, 74, false), M(SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_HIGH, 78, false),
    M(SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_LOW, 79, false), M(GET_UMC_FW_WA, 80, false),
};
#undef M

// Each array is indexed by the driver's generic enumerator and holds this chip's own number,
// wrapped by `msg_map` or `index_map`. All arrays start value-initialised, so an enumerator with
// no row below keeps the empty entry.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping clk[SMU_CLK_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  smu_index_mapping pwr[SMU_POWER_SOURCE_COUNT] = {};
  smu_index_mapping workload[WORKLOAD_PROFILE_COUNT] = {};
  // The constructor runs at compile time for `kMaps`, so a row whose generic index lies beyond its
  // array breaks the build. A repeated generic index is not caught: the later row silently
  // replaces the earlier one.
  constexpr Maps() {
    for (const MsgRow& r : kMsgRows) msg[r.generic] = msg_map(r.id, r.vf);
    // Several generic clocks may share one chip clock: `SMU_SOCCLK` and `SMU_FCLK` both give 1,
    // `SMU_GFXCLK` and `SMU_SCLK` give 0, and `SMU_UCLK` and `SMU_MCLK` give 2.
    const u32 clocks[][2] = {{SMU_GFXCLK, 0}, {SMU_SOCCLK, 1}, {SMU_UCLK, 2},  {SMU_DCLK, 3},
                             {SMU_VCLK, 4},   {SMU_DCEFCLK, 5}, {SMU_DISPCLK, 6}, {SMU_PIXCLK, 7},
                             {SMU_PHYCLK, 8}, {SMU_FCLK, 1},  {SMU_SCLK, 0},  {SMU_MCLK, 2}};
    for (const auto& c : clocks) clk[c[0]] = index_map(c[1]);
    // The left number is the generic feature index, the right one the chip's feature number. For
    // example {2, 3} stores `index_map(3)` in `feature[2]`. Chip numbers run past 31, which is why
    // feature masks take two 32-bit words.
    const u32 features[][2] = {
        {0, 0},   {1, 1},   {2, 3},   {3, 4},   {8, 5},   {9, 6},   {10, 7},  {12, 10}, {13, 11}, {14, 12},
        {15, 23}, {16, 24}, {17, 33}, {20, 35}, {21, 13}, {22, 28}, {23, 29}, {24, 30}, {25, 31}, {26, 36},
        {27, 32}, {28, 25}, {29, 17}, {36, 2},  {37, 8},  {38, 9},  {39, 14}, {40, 15}, {41, 16}, {42, 18},
        {43, 19}, {45, 20}, {46, 21}, {47, 22}, {48, 26}, {49, 27}, {50, 34}, {51, 37}, {52, 38}, {53, 39},
        {54, 40}, {55, 41}, {56, 42}};
    for (const auto& f : features) feature[f[0]] = index_map(f[1]);
    const u32 tables[][2] = {{SMU_TABLE_PPTABLE, 0},
                             {SMU_TABLE_WATERMARKS, 1},
                             {SMU_TABLE_AVFS, 2},
                             {SMU_TABLE_AVFS_PSM_DEBUG, 3},
                             {SMU_TABLE_AVFS_FUSE_OVERRIDE, 4},
                             {SMU_TABLE_PMSTATUSLOG, 5},
                             {SMU_TABLE_SMU_METRICS, 6},
                             {SMU_TABLE_DRIVER_SMU_CONFIG, 7},
                             {SMU_TABLE_ACTIVITY_MONITOR_COEFF, 8},
                             {SMU_TABLE_OVERDRIVE, 9},
                             {SMU_TABLE_I2C_COMMANDS, 10},
                             {SMU_TABLE_PACE, 11}};
    for (const auto& t : tables) table[t[0]] = index_map(t[1]);
    // The two power sources map to themselves; `ziza10_post_init` passes 0 for AC and 1 for DC.
    pwr[0] = index_map(0);
    pwr[1] = index_map(1);
    // Workload profiles use the same numbers on both sides, so a plain loop covers them, including
    // any profile added to the enumeration.
    for (u32 w = 0; w < WORKLOAD_PROFILE_COUNT; w++) workload[w] = index_map(w);
  }
};
// `ziza10_set_ppt_funcs` stores pointers into this object, so it needs static storage and must
// stay constant: every context set up here shares it.
constexpr Maps kMaps;

// PCI revisions and ids the table tests.
constexpr u16 kFanBoostDevice = 0x7312;

// The result can be null before the tables are set up. The fan functions test for that, while
// `ziza10_setup_pptable` checks the pointer once before its first use.
u8* pptable(smu_context* smu) { return static_cast<u8*>(smu->smu_table.driver_pptable); }
const u8* pp(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.power_play_table); }
// Building the value from single bytes works at any alignment and on any host byte order, which
// matters because table fields are found by byte offset.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
// The top byte is widened to `u32` before the shift; as a plain `int`, a byte of 0x80 or more
// shifted by 24 would run into the sign bit.
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }

// --- Start-up ----------------------------------------------------------------------------------

int ziza10_run_btc(smu_context* smu) {
  // The null last argument means the caller wants no reply value. A failure is logged and still
  // returned.
  const int r = smu_cmn_send_smc_msg(smu, SMU_MSG_RunBtc, nullptr);
  if (r) printk(KERN_ERR "zeduve: RunBtc failed!\n");
  return r;
}

// Declares the size of each shared table, then allocates the driver's own buffers, and lets the
// common v11 code finish the set-up. On any failure the buffers allocated here are freed and their
// pointers cleared, so the context holds no dangling pointer.
int ziza10_init_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // Assigns the whole entry, so values from an earlier set-up are lost. The pointers start as
  // null: this step only describes the table and allocates nothing for it.
  auto set = [&](u32 id, u64 size) { t->tables[id] = {size, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr}; };
  set(SMU_TABLE_PPTABLE, ziza10_pp::kPptableBytes);
  set(SMU_TABLE_WATERMARKS, ZIZA10_WATERMARKS_BYTES);
  set(SMU_TABLE_PMSTATUSLOG, ZIZA10_PMSTATUSLOG_BYTES);
  set(SMU_TABLE_SMU_METRICS, ZIZA10_METRICS_BYTES);
  set(SMU_TABLE_ACTIVITY_MONITOR_COEFF, ZIZA10_ACTIVITY_BYTES);
  set(SMU_TABLE_OVERDRIVE, ZIZA10_OVERDRIVE_BYTES);
  set(SMU_TABLE_I2C_COMMANDS, ZIZA10_I2C_BYTES);
  // `kzalloc` returns zeroed memory, so a reader that comes before the first metrics transfer sees
  // zeros rather than stale heap data.
  t->metrics_table = kzalloc(ZIZA10_METRICS_BYTES, GFP_KERNEL);
  if (!t->metrics_table) return -ENOMEM;
  t->metrics_time = 0;
  t->gpu_metrics_table = kzalloc(ZIZA10_GPU_METRICS_BYTES, GFP_KERNEL);
  if (!t->gpu_metrics_table) goto err0;
  t->gpu_metrics_table_size = ZIZA10_GPU_METRICS_BYTES;
  t->watermarks_table = kzalloc(ZIZA10_WATERMARKS_BYTES, GFP_KERNEL);
  if (!t->watermarks_table) goto err1;
  smu->smu_dpm.dpm_context = kzalloc(sizeof(smu_11_0_dpm_context), GFP_KERNEL);
  if (!smu->smu_dpm.dpm_context) goto err2;
  smu->smu_dpm.dpm_context_size = sizeof(smu_11_0_dpm_context);
  // This path repeats the clean-up by hand because it must return the callee's error code, whereas
  // the labels below end in `-ENOMEM`. A buffer added to this function has to be released in both
  // places.
  if (int r = smu_v11_0_init_smc_tables(smu)) {
    kfree(smu->smu_dpm.dpm_context);
    smu->smu_dpm.dpm_context = nullptr;
    smu->smu_dpm.dpm_context_size = 0;
    kfree(t->watermarks_table);
    t->watermarks_table = nullptr;
    kfree(t->gpu_metrics_table);
    t->gpu_metrics_table = nullptr;
    t->gpu_metrics_table_size = 0;
    kfree(t->metrics_table);
    t->metrics_table = nullptr;
    return r;
  }
  return 0;
// The labels fall through in reverse order of allocation: a failure at one step jumps to the label
// that releases everything obtained before it. A new allocation needs its label at the matching
// position.
err2:
  kfree(t->watermarks_table);
  t->watermarks_table = nullptr;
err1:
  kfree(t->gpu_metrics_table);
  t->gpu_metrics_table = nullptr;
  t->gpu_metrics_table_size = 0;
err0:
  kfree(t->metrics_table);
  t->metrics_table = nullptr;
  return -ENOMEM;
}

// Only the low eight bits of the first mask word count. With 0x100 enabled alone the answer is
// false, with 0x08 it is true. If the mask can't be read, the answer is also false.
bool ziza10_is_dpm_running(smu_context* smu) {
  u32 m[2] = {};
  if (smu_cmn_get_enabled_mask(smu, m, 2)) return false;
  return m[0] & 0xFFu;
}

// When VCN power gating is not enabled there is nothing to switch, so the call succeeds without
// sending a message. Only the power-up message takes an argument, here 1.
int ziza10_dpm_set_vcn_enable(smu_context* smu, bool enable) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_VCN_PG_BIT)) return 0;
  return enable ? smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_PowerUpVcn, 1, nullptr)
                : smu_cmn_send_smc_msg(smu, SMU_MSG_PowerDownVcn, nullptr);
}

// Follows the same rule as the VCN switch: with the gating feature off it returns 0 and the SMU
// hears nothing.
int ziza10_dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_JPEG_PG_BIT)) return 0;
  return smu_cmn_send_smc_msg(smu, enable ? SMU_MSG_PowerUpJpeg : SMU_MSG_PowerDownJpeg, nullptr);
}

// Returns 0 without a message on Ziza 12, when no PPTable is loaded, or when the table's limit
// field is zero. That field only decides whether to send; its value is not what gets sent.
int ziza10_enable_mgpu_fan_boost(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (adev->asic_type == CHIP_ZIZA12) return 0;
  const u8* t = pptable(smu);
  if (!t || !le32(t + ziza10_pp::kMGpuFanBoostLimitRpm)) return 0;
  // Only device 0x7312 at revision 0 gets the non-zero argument; other boards still send the
  // message, with 0.
  const u32 arg = adev->pdev->device == kFanBoostDevice && adev->pdev->revision == 0 ? 0xD188 : 0;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetMGpuFanBoostLimitRpm, arg, nullptr);
}

// Reads the copy that `ziza10_setup_pptable` fills, so it gives a useful value only after that has
// run. Without a table the maximum speed becomes 0 and the call still succeeds.
int ziza10_get_fan_parameters(smu_context* smu) {
  const u8* t = pptable(smu);
  smu->fan_max_rpm = t ? le16(t + ziza10_pp::kFanMaximumRpm) : 0;
  return 0;
}

// During runtime power management with an enabled audio function, entry goes through the ArmD3
// sequence instead of the plain BACO entry. `ziza10_baco_exit` tests the same condition, and the
// two must stay in step so that a device leaves by the route it entered.
int ziza10_baco_enter(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (adev->in_runpm && smu_cmn_is_audio_func_enabled(adev)) return smu_v11_0_baco_set_armd3_sequence(smu, 0);
  return smu_v11_0_baco_enter(smu);
}

int ziza10_baco_exit(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (adev->in_runpm && smu_cmn_is_audio_func_enabled(adev)) {
    // `msleep` gives up the CPU, so this must run where sleeping is allowed, not under a spinlock
    // or in an interrupt handler. The delay applies to the ArmD3 route only.
    msleep(10);
    return smu_v11_0_baco_set_armd3_sequence(smu, 3);
  }
  return smu_v11_0_baco_exit(smu);
}

// --- The memory-controller CDR work-around ------------------------------------------------------

constexpr u8 kPatternBits[16] = {0x01, 0x0c, 0x14, 0xf1, 0x1c, 0xd5, 0xbe, 0x0d,
                                 0x18, 0xe5, 0xed, 0xc9, 0x6b, 0xb3, 0x15, 0xfd};

// Expands the 128 bits of `kPatternBits`, highest bit first, into 256 bytes, and repeats them 16
// times to fill 4096 bytes. Each bit gives two equal bytes: a one gives 0xF0, or 0x00 with
// `dbi_on`; a zero gives 0x0F, or 0xFF with `dbi_on`. For example pair 7 takes the lowest bit of
// 0x01, a one, so bytes 14 and 15 are 0xF0 without `dbi_on`.
void fill_pattern_block(u8* block, bool dbi_on) {
  u8 pattern[256];
  for (u32 pair = 0; pair < 128; pair++) {
    const bool one = (kPatternBits[pair / 8] >> (7 - pair % 8)) & 1;
    u8 v = dbi_on ? (one ? 0x00 : 0xFF) : (one ? 0xF0 : 0x0F);
    // Pair 126 breaks the rule: its bit is zero (0xfd, second-lowest bit) and would give 0x0F, but
    // bytes 252 and 253 must be 0xFF. With `dbi_on` a zero bit gives 0xFF already, so no exception
    // is needed there.
    if (!dbi_on && pair == 126) v = 0xFF;
    pattern[2 * pair] = pattern[2 * pair + 1] = v;
  }
  for (u32 i = 0; i < 16; i++) memcpy(block + 256 * i, pattern, 256);
}

// Works only on memory clocks whose top DPM level is at most 750; above that it returns 0 and
// changes nothing. Otherwise it limits the clock to the lowest level, lifts the limit to the top
// level again, and then enables the dummy P-state change. The first failing step ends the sequence
// with its error.
int hybrid_cdr_workaround(smu_context* smu) {
  u32 count = 0, top = 0, low = 0;
  int r = smu_v11_0_get_dpm_level_count(smu, SMU_UCLK, &count);
  // A count of zero falls back to index 0; subtracting one from it would wrap and ask for level
  // 0xFFFF.
  if (!r) r = smu_v11_0_get_dpm_freq_by_index(smu, SMU_UCLK, u16(count ? count - 1 : 0), &top);
  if (r) return r;
  if (top > 750) return 0;
  if ((r = smu_v11_0_get_dpm_freq_by_index(smu, SMU_UCLK, 0, &low))) return r;
  // The order of these two calls matters: the range set last stays in force. Swapped, they would
  // leave the memory clock held at its lowest level.
  if ((r = smu_v11_0_set_hard_freq_limited_range(smu, SMU_UCLK, 0, low))) return r;
  if ((r = smu_v11_0_set_hard_freq_limited_range(smu, SMU_UCLK, 0, top))) return r;
  return smu_cmn_send_smc_msg(smu, SMU_MSG_DAL_ENABLE_DUMMY_PSTATE_CHANGE, nullptr);
}

// Fills the dummy-read buffer with alternating pattern blocks and hands its address to the SMU.
// The buffer must already be allocated and mapped; otherwise the result is `-EINVAL` and no
// message is sent.
int dummy_pstate_table(smu_context* smu) {
  smu_table* d = &smu->smu_table.dummy_read_1_table;
  u8* buf = static_cast<u8*>(d->cpu_addr);
  // The limit matches the loop: 32 pairs of two 0x1000-byte blocks take 0x40000 bytes, and the
  // last block starts at 0x3F000. Change the loop count and this number together.
  if (!buf || d->size < 0x40000) return -EINVAL;
  for (u32 pair = 0; pair < 32; pair++) {
    fill_pattern_block(buf + pair * 0x2000, false);
    fill_pattern_block(buf + pair * 0x2000 + 0x1000, true);
  }
  // The flush pushes the CPU's writes out to video memory. It has to come before the address
  // messages, or the SMU could be pointed at a buffer whose pattern has not fully arrived.
  zeduve_device_flush_hdp(smu->adev, nullptr);
  // A message carries 32 bits, so the 64-bit address travels as two halves, high half first. If
  // the first message fails, the second is not sent.
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_HIGH, u32(d->mc_address >> 32),
                                          nullptr);
  if (!r)
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_LOW, u32(d->mc_address), nullptr);
  return r;
}

// Picks one of three outcomes: the hybrid sequence, the dummy pattern table, or nothing. New
// enough firmware is asked which one it needs; older firmware is judged by chip type alone. An
// unreadable version is an error, because the choice depends on it.
int umc_cdr_workaround(smu_context* smu) {
  const u32 c = smu->adev->asic_type;
  u32 version = 0;
  int r = smu_cmn_get_smc_version(smu, nullptr, &version);
  if (r) {
    printk(KERN_ERR "zeduve: Failed to get smu version!\n");
    return r;
  }
  // Each chip has its own threshold, and the comparison includes it: a Ziza 10 at exactly 0x2a3500
  // is asked, one at 0x2a34ff is not.
  const bool asks = (c == CHIP_ZIZA10 && version >= 0x2a3500) || (c == CHIP_ZIZA14 && version >= 0x351d00);
  if (asks) {
    u32 reply = 0;
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GET_UMC_FW_WA, 0, &reply);
    if (!r) {
      // Bit 0 wins over bit 1. A reply of 3 or 1 needs no action; 2 runs the hybrid sequence on
      // Ziza 10 and nothing on Ziza 14; 0 loads the dummy pattern table on either chip.
      if (reply & 1) r = 0;
      else if (reply & 2) r = c == CHIP_ZIZA10 ? hybrid_cdr_workaround(smu) : 0;
      else r = dummy_pstate_table(smu);
    }
  } else if (c == CHIP_ZIZA10) {
    // Older Ziza 10 firmware gets the hybrid sequence unasked. An older Ziza 14 matches neither
    // branch and leaves with `r` still 0 from the version query.
    r = hybrid_cdr_workaround(smu);
  }
  if (r) printk(KERN_ERR "zeduve: Failed to apply umc cdr workaround!\n");
  return r;
}

// --- The SMU I2C bus -----------------------------------------------------------------------------

// The bus's functionality word and its tear-down are the common ones.
constexpr auto ziza10_i2c_func = smu_cmn_i2c_func;
constexpr auto ziza10_i2c_control_fini = smu_cmn_i2c_control_fini;

// `ziza10_i2c_control_init` passes this object's address on, so it must not become a local
// variable.
constexpr i2c_algorithm kI2cAlgo = {.master_xfer = ziza10_i2c_xfer, .functionality = ziza10_i2c_func};

int ziza10_i2c_control_init(smu_context* smu, i2c_adapter* control) {
  return smu_cmn_i2c_control_init(smu, control, &kI2cAlgo, &smu_cmn_i2c_quirks_8, 1);
}

}  // namespace

// --- Operations tests call -----------------------------------------------------------------------

int ziza10_get_allowed_feature_mask(smu_context* smu, u32* feature_mask, u32 num) {
  // Builds a 64-bit mask from a fixed base plus bits that depend on driver flags, power-gating
  // flags and the board, then splits it into words. It reads `dc_controlled_by_gpio`, which
  // `ziza10_setup_pptable` sets, so the PPTable must be set up first.
  zeduve_device* adev = smu->adev;
  if (num > 2) return -EINVAL;
  memset(feature_mask, 0, sizeof(u32) * num);
  u64 m = 0xa7c53821ull | 0x473ull << 32;
  const u32 f = adev->pm.pp_feature;
  // Each rule is a flag to test and the feature bit it adds. With `pp_feature` bit 0x1 set, bit 1
  // is added and the low word goes from 0xa7c53821 to 0xa7c53823. The gating rules below work the
  // same way on `pg_flags`.
  const u32 rules[][2] = {{0x1, 1}, {0x4, 6}, {0x2000, 7}, {0x100, 15}, {0x8, 10}, {0x8000, 17}, {0x1000, 4}};
  for (const auto& rule : rules)
    if (f & rule[0]) m |= u64{1} << rule[1];
  const u32 pg = adev->pg_flags;
  const u32 gating[][2] = {{0x2000, 40}, {0x10000, 41}, {0x4000, 19}, {0x20000, 20}};
  for (const auto& rule : gating)
    if (pg & rule[0]) m |= u64{1} << rule[1];
  if (smu->dc_controlled_by_gpio) m |= u64{1} << 28;
  // The register bit matters only on a Ziza 10 at revision 0. There it withholds bits 3, 8 and 9
  // (0x308) whatever `pp_feature` says, and removes bit 11, which the base mask contains.
  const bool secure = RREG32_PCIE(smu11_regs::smnMP0_FW_INTF) & 0x80000;
  const bool ziza10_rev0 = adev->asic_type == CHIP_ZIZA10 && adev->pdev->revision == 0;
  if (!(secure && ziza10_rev0) && (f & 0x2)) m |= 0x308;
  if (secure && ziza10_rev0) m &= ~(u64{1} << 11);
  // The caller's array may be shorter than the mask: one word receives the low half only, and with
  // `num` 0 nothing is written.
  if (num > 0) feature_mask[0] = u32(m);
  if (num > 1) feature_mask[1] = u32(m >> 32);
  return 0;
}

// Builds the driver's PPTable in layers: the copy from the VezerIvir table, then the board section
// from the video BIOS, then a debug override. The order is fixed, since the first copy would wipe
// out the later layers. An error part-way leaves the layers written so far in place.
int ziza10_setup_pptable(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  int r = smu_v11_0_setup_pptable(smu);
  if (r) return r;
  // The PPTable and the fields read below lie inside the VezerIvir table.
  if (!t->power_play_table || t->power_play_table_size < ziza10_pp::kTableBytes || !t->driver_pptable) {
    printk(KERN_ERR "zeduve: VezerIvir table of %u bytes is too short!\n", t->power_play_table_size);
    return -EINVAL;
  }
  const u8* p = pp(smu);
  memcpy(t->driver_pptable, p + ziza10_pp::kPptable, ziza10_pp::kPptableBytes);
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* info = nullptr;
  if ((r = zeduve_atomrom_get_data_table(adev, 2, &size, &frev, &crev, &info))) return r;
  // The revision bytes are read only if the table is long enough to hold its header. A shorter
  // table yields format 0, which the check below rejects.
  const u8 fmt = size >= 4 ? info[2] : 0, content = size >= 4 ? info[3] : 0;
  printk(KERN_INFO "zeduve: smc_dpm_info table revision(format.content): %d.%d\n", fmt, content);
  if (fmt != 4) {
    printk(KERN_ERR "zeduve: smc_dpm_info table format revision is not 4!\n");
    return -EINVAL;
  }
  if (content != 5 && content != 7) {
    printk(KERN_ERR "zeduve: smc_dpm_info with unsupported content revision %d!\n", content);
    return -EINVAL;
  }
  // The table must hold its 4-byte header and the whole board section, as the copy that follows
  // takes a fixed length from just behind the header.
  if (size < 4 + 4 * ziza10_pp::kBoardWords) return -EINVAL;
  memcpy(pptable(smu) + ziza10_pp::kBoardSection, info + 4, 4 * ziza10_pp::kBoardWords);
  // The same `pp_feature` flag adds bit 17 to the allowed feature mask. The override word is read,
  // changed and written back, so its other bits survive, and the byte-wise access needs no
  // alignment.
  if (adev->pm.pp_feature & 0x8000) {
    u8* d = pptable(smu) + ziza10_pp::kDebugOverrides;
    const u32 v = le32(d) | 0x200;
    memcpy(d, &v, 4);
  }
  // The capabilities come from the VezerIvir table, not from the PPTable copy. The GPIO flag is
  // only ever set here, so a value that is already true stays true.
  const u32 caps = le32(p + ziza10_pp::kPlatformCaps);
  if (caps & ziza10_pp::CAP_ACDC_GPIO) smu->dc_controlled_by_gpio = true;
  // A capability bit alone is not enough: with either one present, bit 7 of a register decides.
  // With neither, `platform_support` keeps its earlier value.
  if (caps & (ziza10_pp::CAP_BACO | ziza10_pp::CAP_MACO))
    smu->smu_baco.platform_support = zeduve_device_read_reg(adev, nbio_reg(adev, 2, 0), 0) & 0x80;
  t->thermal_controller_type = p[ziza10_pp::kThermalControllerType];
  return 0;
}

// Runs after the SMU features are enabled, since the memory work-around depends on whether UCLK
// DPM is on. A virtual function skips everything. A failed work-around also prevents the
// power-source step.
int ziza10_post_init(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  const u32 c = adev->asic_type;
  int r;
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT) && (c == CHIP_ZIZA10 || c == CHIP_ZIZA14) &&
      (r = umc_cdr_workaround(smu)))
    return r;
  // The driver reports the power source itself only where no GPIO controls the AC/DC switch. The
  // flag comes from the platform capabilities read in `ziza10_setup_pptable`.
  if (!smu->dc_controlled_by_gpio) {
    const bool ac = adev->pm.ac_power;
    if ((r = smu_v11_0_set_power_source(smu, ac ? 0 : 1))) {
      printk(KERN_ERR "zeduve: Failed to switch to %s mode!\n", ac ? "AC" : "DC");
      return r;
    }
  }
  return 0;
}

// Turns a list of I2C messages into one SMU request: an 8-byte header, then 4 bytes per
// transferred byte. The adapter's `algo_data` must hold the `smu_context`. This function never
// writes to the read buffers; `msgs` goes along to the common code that runs the request.
int ziza10_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  auto* smu = static_cast<smu_context*>(adap->algo_data);
  if (!smu) return -EINVAL;
  // Every byte of every message is one command; the request holds 16, and
  // the quirks limit only each message's length, not their number.
  u32 total = 0;
  for (int i = 0; i < num; i++) total += msgs[i].len;
  if (total > ZIZA10_I2C_MAX_COMMANDS) return -EINVAL;
  u8* req = static_cast<u8*>(kzalloc(ZIZA10_I2C_BYTES, GFP_KERNEL));
  if (!req) return -ENOMEM;
  req[0] = 0;
  req[1] = 2;
  if (num > 0) {
    // The shift leaves the lowest address bit clear, so 0x50 becomes 0xA0. Only the first
    // message's address enters the request, so all messages in one call must be for the same
    // device.
    const u16 addr = u16(msgs[0].addr << 1);
    req[2] = u8(addr);
    req[3] = u8(addr >> 8);
  }
  u32 c = 0;
  // Starting from the first message's own direction keeps the first command from being marked as a
  // change of direction.
  bool dir = num > 0 && (msgs[0].flags & I2C_M_RD);
  for (int i = 0; i < num; i++) {
    const bool rd = msgs[i].flags & I2C_M_RD;
    // `c` runs on across messages while `j` restarts, so commands lie back to back. Writing one
    // byte and then reading two gives commands at offsets 8, 12 and 16, with `cmd[3]` equal to 0,
    // 2 and 1.
    for (u32 j = 0; j < msgs[i].len; j++, c++) {
      u8* cmd = req + 8 + 4 * c;
      // Read commands need no counterpart, because the zeroed request already holds 0 in both
      // bytes.
      if (!rd) {
        cmd[1] = 1;
        cmd[0] = msgs[i].buf[j];
      }
      if (rd != dir) {
        cmd[3] |= 2;
        dir = rd;
      }
      const bool last = j + 1 == msgs[i].len;
      // A byte that ends the transfer, or a message flagged `I2C_M_STOP`, gets bit 0, and bit 1 is
      // removed. So a one-byte read after a write, which has just received the 2 for its change of
      // direction, ends up with 1.
      if (last && (i + 1 == num || (msgs[i].flags & I2C_M_STOP))) cmd[3] = u8((cmd[3] | 1) & ~2);
    }
  }
  // The count is known only after the loop. The check at the top keeps it within 16, so it fits
  // the byte.
  req[4] = u8(c);
  const int r = smu_cmn_i2c_run_commands(smu, req, msgs, num, 10, 4);
  kfree(req);
  return r;
}

// --- The table -----------------------------------------------------------------------------------

extern int ziza10_print_clk_levels(smu_context* smu, u32 clk_type, char* buf);
// These declarations are written by hand, so they must match the definitions exactly. A parameter
// list changed on one side only shows up as an unresolved symbol at link time.
extern int ziza10_pre_display_config_changed(smu_context* smu);
extern int ziza10_display_config_changed(smu_context* smu);
extern int ziza10_notify_smc_display_config(smu_context* smu);
extern int ziza10_get_fan_speed_rpm(smu_context* smu, u32* speed);
extern int ziza10_set_watermarks_table(smu_context* smu, void* clock_ranges);
extern int ziza10_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range);
extern int ziza10_get_uclk_dpm_states(smu_context* smu, u32* clocks_in_khz, u32* num_states);
extern int ziza10_display_disable_memory_clock_switch(smu_context* smu, bool disable);
extern int ziza10_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit);
extern int ziza10_update_pcie_parameters(smu_context* smu, u32 pcie_gen_cap, u32 pcie_width_cap);

// Joins this chip's own functions with the shared `smu_v11_0` and `smu_cmn` ones. Any member not
// named here is null. C++ requires the designators in the order the structure declares its
// members, so a new entry goes at its matching place.
const smu_ppt_funcs ziza10_ppt_funcs = {
    .run_btc = ziza10_run_btc,
    .get_allowed_feature_mask = ziza10_get_allowed_feature_mask,
    .set_default_dpm_table = ziza10_set_default_dpm_table,
    .populate_umd_state_clk = ziza10_populate_umd_state_clk,
    .print_clk_levels = ziza10_print_clk_levels,
    .force_clk_levels = ziza10_force_clk_levels,
    .od_edit_dpm_table = ziza10_od_edit_dpm_table,
    .restore_user_od_settings = smu_v11_0_restore_user_od_settings,
    .get_clock_by_type_with_latency = ziza10_get_clock_by_type_with_latency,
    .get_power_profile_mode = ziza10_get_power_profile_mode,
    .set_power_profile_mode = ziza10_set_power_profile_mode,
    .dpm_set_vcn_enable = ziza10_dpm_set_vcn_enable,
    .dpm_set_jpeg_enable = ziza10_dpm_set_jpeg_enable,
    .read_sensor = ziza10_read_sensor,
    .pre_display_config_changed = ziza10_pre_display_config_changed,
    .display_config_changed = ziza10_display_config_changed,
    .notify_smc_display_config = ziza10_notify_smc_display_config,
    .is_dpm_running = ziza10_is_dpm_running,
    .get_fan_speed_pwm = smu_v11_0_get_fan_speed_pwm,
    .get_fan_speed_rpm = ziza10_get_fan_speed_rpm,
    .set_watermarks_table = ziza10_set_watermarks_table,
    .get_thermal_temperature_range = ziza10_get_thermal_temperature_range,
    .get_uclk_dpm_states = ziza10_get_uclk_dpm_states,
    .set_default_od_settings = ziza10_set_default_od_settings,
    .set_performance_level = smu_v11_0_set_performance_level,
    .display_disable_memory_clock_switch = ziza10_display_disable_memory_clock_switch,
    .get_power_limit = ziza10_get_power_limit,
    .update_pcie_parameters = ziza10_update_pcie_parameters,
    .i2c_init = ziza10_i2c_control_init,
    .i2c_fini = ziza10_i2c_control_fini,
    .init_microcode = smu_v11_0_init_microcode,
    .load_microcode = smu_v11_0_load_microcode,
    .fini_microcode = smu_v11_0_fini_microcode,
    .init_smc_tables = ziza10_init_smc_tables,
    .fini_smc_tables = smu_v11_0_fini_smc_tables,
    .init_power = smu_v11_0_init_power,
    .fini_power = smu_v11_0_fini_power,
    .check_fw_status = smu_v11_0_check_fw_status,
    .set_mp1_state = smu_cmn_set_mp1_state,
    .setup_pptable = ziza10_setup_pptable,
    .get_vbios_bootup_values = smu_v11_0_get_vbios_bootup_values,
    .check_fw_version = smu_v11_0_check_fw_version,
    .write_pptable = smu_cmn_write_pptable,
    .set_driver_table_location = smu_v11_0_set_driver_table_location,
    .set_tool_table_location = smu_v11_0_set_tool_table_location,
    .notify_memory_pool_location = smu_v11_0_notify_memory_pool_location,
    .system_features_control = smu_v11_0_system_features_control,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .init_display_count = smu_v11_0_init_display_count,
    .set_allowed_mask = smu_v11_0_set_allowed_mask,
    .get_enabled_mask = smu_cmn_get_enabled_mask,
    .feature_is_enabled = smu_cmn_feature_is_enabled,
    .disable_all_features_with_exception = smu_cmn_disable_all_features_with_exception,
    .notify_display_change = smu_v11_0_notify_display_change,
    .set_power_limit = smu_v11_0_set_power_limit,
    .init_max_sustainable_clocks = smu_v11_0_init_max_sustainable_clocks,
    .enable_thermal_alert = smu_v11_0_enable_thermal_alert,
    .disable_thermal_alert = smu_v11_0_disable_thermal_alert,
    .set_min_dcef_deep_sleep = smu_v11_0_set_min_dcef_deep_sleep,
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
    .baco_enter = ziza10_baco_enter,
    .baco_exit = ziza10_baco_exit,
    .get_dpm_ultimate_freq = smu_v11_0_get_dpm_ultimate_freq,
    .set_soft_freq_limited_range = smu_v11_0_set_soft_freq_limited_range,
    .set_power_source = smu_v11_0_set_power_source,
    .get_pp_feature_mask = smu_cmn_get_pp_feature_mask,
    .set_pp_feature_mask = smu_cmn_set_pp_feature_mask,
    .get_gpu_metrics = ziza10_get_gpu_metrics,
    .enable_mgpu_fan_boost = ziza10_enable_mgpu_fan_boost,
    .gfx_ulv_control = smu_v11_0_gfx_ulv_control,
    .deep_sleep_control = smu_v11_0_deep_sleep_control,
    .get_fan_parameters = ziza10_get_fan_parameters,
    .post_init = ziza10_post_init,
    .interrupt_work = smu_v11_0_interrupt_work,
};

// Only stores pointers to constant data: it allocates nothing and sends no message. It must run
// before anything is called through `ppt_funcs` or looked up in the maps.
void ziza10_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &ziza10_ppt_funcs;
  smu->message_map = kMaps.msg;
  smu->clock_map = kMaps.clk;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = kMaps.pwr;
  smu->workload_map = kMaps.workload;
}

}  // namespace orv
