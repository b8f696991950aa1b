// The software SMU's generic numbering (messages, clock types, features,
// tables, power sources, workloads), the per-chip maps from it to the
// firmware's numbers, the SMU table records and the GPU-metrics header.
// The model of the power firmware includes this header too, so a chip's
// message map is the one list of its message numbers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "include/kernel/mutex.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_bo;

// The 206 generic messages, in their fixed order; each also has its
// printable name (used by the error texts only).
#define SMU_MESSAGE_TYPES(X) \
  X(TestMessage) \
  X(GetSmuVersion) \
  X(GetDriverIfVersion) \
  X(SetAllowedFeaturesMaskLow) \
  X(SetAllowedFeaturesMaskHigh) \
  X(EnableAllSmuFeatures) \
  X(DisableAllSmuFeatures) \
  X(EnableSmuFeaturesLow) \
  X(EnableSmuFeaturesHigh) \
  X(DisableSmuFeaturesLow) \
  X(DisableSmuFeaturesHigh) \
  X(GetEnabledSmuFeatures) \
  X(GetEnabledSmuFeaturesLow) \
  X(GetEnabledSmuFeaturesHigh) \
  X(SetWorkloadMask) \
  X(SetPptLimit) \
  X(SetDriverDramAddrHigh) \
  X(SetDriverDramAddrLow) \
  X(SetToolsDramAddrHigh) \
  X(SetToolsDramAddrLow) \
  X(TransferTableSmu2Dram) \
  X(TransferTableDram2Smu) \
  X(UseDefaultPPTable) \
  X(UseBackupPPTable) \
  X(RunBtc) \
  X(RequestI2CBus) \
  X(ReleaseI2CBus) \
  X(SetFloorSocVoltage) \
  X(SoftReset) \
  X(StartBacoMonitor) \
  X(CancelBacoMonitor) \
  X(EnterBaco) \
  X(SetSoftMinByFreq) \
  X(SetSoftMaxByFreq) \
  X(SetHardMinByFreq) \
  X(SetHardMaxByFreq) \
  X(GetMinDpmFreq) \
  X(GetMaxDpmFreq) \
  X(GetDpmFreqByIndex) \
  X(GetDpmClockFreq) \
  X(GetSsVoltageByDpm) \
  X(SetMemoryChannelConfig) \
  X(SetDuplexMode) \
  X(SetDuplexApertureHigh) \
  X(SetDuplexApertureLow) \
  X(SetMinLinkDpmByIndex) \
  X(OverridePcieParameters) \
  X(OverdriveSetPercentage) \
  X(SetMinDeepSleepDcefclk) \
  X(ReenableAcDcInterrupt) \
  X(NotifyPowerSource) \
  X(SetUclkFastSwitch) \
  X(SetUclkDownHyst) \
  X(GfxDeviceDriverReset) \
  X(GetCurrentRpm) \
  X(SetVideoFps) \
  X(SetTjMax) \
  X(SetFanTemperatureTarget) \
  X(PrepareMp1ForUnload) \
  X(DramLogSetDramAddrHigh) \
  X(DramLogSetDramAddrLow) \
  X(DramLogSetDramSize) \
  X(SetFanMaxRpm) \
  X(SetFanMinPwm) \
  X(ConfigureGfxDidt) \
  X(NumOfDisplays) \
  X(RemoveMargins) \
  X(ReadSerialNumTop32) \
  X(ReadSerialNumBottom32) \
  X(SetSystemVirtualDramAddrHigh) \
  X(SetSystemVirtualDramAddrLow) \
  X(WaflTest) \
  X(SetFclkGfxClkRatio) \
  X(AllowGfxOff) \
  X(DisallowGfxOff) \
  X(GetPptLimit) \
  X(GetDcModeMaxDpmFreq) \
  X(GetDebugData) \
  X(SetXgmiMode) \
  X(RunAfllBtc) \
  X(ExitBaco) \
  X(PrepareMp1ForReset) \
  X(PrepareMp1ForShutdown) \
  X(SetMGpuFanBoostLimitRpm) \
  X(GetAVFSVoltageByDpm) \
  X(PowerUpVcn) \
  X(PowerDownVcn) \
  X(PowerUpJpeg) \
  X(PowerDownJpeg) \
  X(BacoAudioD3PME) \
  X(ArmD3) \
  X(RunDcBtc) \
  X(RunGfxDcBtc) \
  X(RunSocDcBtc) \
  X(SetMemoryChannelEnable) \
  X(SetDfSwitchType) \
  X(GetVoltageByDpm) \
  X(GetVoltageByDpmOverdrive) \
  X(PowerUpVcn0) \
  X(PowerDownVcn0) \
  X(PowerUpVcn1) \
  X(PowerDownVcn1) \
  X(PowerUpGfx) \
  X(PowerDownIspByTile) \
  X(PowerUpIspByTile) \
  X(PowerDownSdma) \
  X(PowerUpSdma) \
  X(SetHardMinIspclkByFreq) \
  X(SetHardMinVcn) \
  X(SetAllowFclkSwitch) \
  X(SetMinVideoGfxclkFreq) \
  X(ActiveProcessNotify) \
  X(SetCustomPolicy) \
  X(QueryPowerLimit) \
  X(SetGfxclkOverdriveByFreqVid) \
  X(SetHardMinDcfclkByFreq) \
  X(SetHardMinSocclkByFreq) \
  X(ControlIgpuATS) \
  X(SetMinVideoFclkFreq) \
  X(SetMinDeepSleepDcfclk) \
  X(ForcePowerDownGfx) \
  X(SetPhyclkVoltageByFreq) \
  X(SetDppclkVoltageByFreq) \
  X(SetSoftMinVcn) \
  X(EnablePostCode) \
  X(GetGfxclkFrequency) \
  X(GetFclkFrequency) \
  X(GetMinGfxclkFrequency) \
  X(GetMaxGfxclkFrequency) \
  X(SetGfxCGPG) \
  X(SetSoftMaxGfxClk) \
  X(SetHardMinGfxClk) \
  X(SetSoftMaxSocclkByFreq) \
  X(SetSoftMaxFclkByFreq) \
  X(SetSoftMaxVcn) \
  X(PowerGateMmHub) \
  X(UpdatePmeRestore) \
  X(GpuChangeState) \
  X(SetPowerLimitPercentage) \
  X(ForceGfxContentSave) \
  X(EnableTmdp48MHzRefclkPwrDown) \
  X(PowerGateAtHub) \
  X(SetSoftMinJpeg) \
  X(SetHardMinFclkByFreq) \
  X(DFCstateControl) \
  X(GmiPwrDnControl) \
  X(spare) \
  X(SetNumBadHbmPagesRetired) \
  X(GetGmiPwrDnHyst) \
  X(SetGmiPwrDnHyst) \
  X(EnterGfxoff) \
  X(ExitGfxoff) \
  X(SetExecuteDMATest) \
  X(DAL_DISABLE_DUMMY_PSTATE_CHANGE) \
  X(DAL_ENABLE_DUMMY_PSTATE_CHANGE) \
  X(SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_HIGH) \
  X(SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_LOW) \
  X(GET_UMC_FW_WA) \
  X(Mode1Reset) \
  X(RlcPowerNotify) \
  X(SetHardMinIspiclkByFreq) \
  X(SetHardMinIspxclkByFreq) \
  X(SetSoftMinSocclkByFreq) \
  X(PowerUpCvip) \
  X(PowerDownCvip) \
  X(EnableGfxOff) \
  X(SetSoftMinGfxclk) \
  X(SetSoftMinFclk) \
  X(GetThermalLimit) \
  X(GetCurrentTemperature) \
  X(GetCurrentPower) \
  X(GetCurrentVoltage) \
  X(GetCurrentCurrent) \
  X(GetAverageCpuActivity) \
  X(GetAverageGfxActivity) \
  X(GetAveragePower) \
  X(GetAverageTemperature) \
  X(SetAveragePowerTimeConstant) \
  X(SetAverageActivityTimeConstant) \
  X(SetAverageTemperatureTimeConstant) \
  X(SetMitigationEndHysteresis) \
  X(GetCurrentFreq) \
  X(SetReducedPptLimit) \
  X(SetReducedThermalLimit) \
  X(DramLogSetDramAddr) \
  X(StartDramLogging) \
  X(StopDramLogging) \
  X(SetSoftMinCclk) \
  X(SetSoftMaxCclk) \
  X(SetGpoFeaturePMask) \
  X(DisallowGpo) \
  X(Enable2ndUSB20Port) \
  X(RequestActiveWgp) \
  X(SetFastPPTLimit) \
  X(SetSlowPPTLimit) \
  X(GetFastPPTLimit) \
  X(GetSlowPPTLimit) \
  X(EnableDeterminism) \
  X(DisableDeterminism) \
  X(SetUclkDpmMode) \
  X(LightSBR) \
  X(GfxDriverResetRecovery) \
  X(BoardPowerCalibration) \
  X(RequestGfxclk) \
  X(ForceGfxVid) \
  X(UnforceGfxVid)

enum smu_message_type : u32 {
#define SMU_MSG_ENUM(name) SMU_MSG_##name,
  SMU_MESSAGE_TYPES(SMU_MSG_ENUM)
#undef SMU_MSG_ENUM
  SMU_MSG_MAX_COUNT,
};
static_assert(SMU_MSG_MAX_COUNT == 206);
static_assert(SMU_MSG_TransferTableSmu2Dram == 20 && SMU_MSG_PowerUpVcn == 85 && SMU_MSG_UnforceGfxVid == 205);

// Generic clock types.
enum smu_clk_type : u32 {
  SMU_GFXCLK, SMU_VCLK, SMU_DCLK, SMU_VCLK1, SMU_DCLK1, SMU_ECLK, SMU_SOCCLK, SMU_UCLK, SMU_DCEFCLK,
  SMU_DISPCLK, SMU_PIXCLK, SMU_PHYCLK, SMU_FCLK, SMU_SCLK, SMU_MCLK, SMU_PCIE, SMU_LCLK, SMU_OD_CCLK,
  SMU_OD_SCLK, SMU_OD_MCLK, SMU_OD_VDDC_CURVE, SMU_OD_RANGE, SMU_OD_VDDGFX_OFFSET,
  SMU_CLK_COUNT,
};
static_assert(SMU_CLK_COUNT == 23);

// Generic features: the ones the common code names; the chips' maps give
// the others (up to 94) their chip bits.  95 stands for no feature.
enum smu_feature_mask : u32 {
  SMU_FEATURE_DPM_PREFETCHER_BIT = 0,
  SMU_FEATURE_DPM_GFXCLK_BIT = 1,
  SMU_FEATURE_DPM_UCLK_BIT = 2,
  SMU_FEATURE_DPM_SOCCLK_BIT = 3,
  SMU_FEATURE_DPM_UVD_BIT = 4,
  SMU_FEATURE_DPM_VCE_BIT = 5,
  SMU_FEATURE_BACO_BIT = 42,
  SMU_FEATURE_COUNT = 95,
};

// Generic tables.
enum smu_table_id : u32 {
  SMU_TABLE_PPTABLE = 0,
  SMU_TABLE_WATERMARKS = 1,
  SMU_TABLE_CUSTOM_DPM = 2,
  SMU_TABLE_DPMCLOCKS = 3,
  SMU_TABLE_AVFS = 4,
  SMU_TABLE_AVFS_PSM_DEBUG = 5,
  SMU_TABLE_AVFS_FUSE_OVERRIDE = 6,
  SMU_TABLE_PMSTATUSLOG = 7,
  SMU_TABLE_SMU_METRICS = 8,
  SMU_TABLE_DRIVER_SMU_CONFIG = 9,
  SMU_TABLE_ACTIVITY_MONITOR_COEFF = 10,
  SMU_TABLE_OVERDRIVE = 11,
  SMU_TABLE_I2C_COMMANDS = 12,
  SMU_TABLE_PACE = 13,
  SMU_TABLE_COUNT = 14,
};

inline constexpr u32 SMU_POWER_SOURCE_COUNT = 2;   // 0 AC, 1 DC
inline constexpr u32 WORKLOAD_PROFILE_COUNT = 7;   // boot default .. custom

// Kinds of map, as the index lookup takes them.
enum smu_cmn2asic_mapping_type : u32 {
  CMN2ASIC_MAPPING_MSG = 0,
  CMN2ASIC_MAPPING_CLK = 1,
  CMN2ASIC_MAPPING_FEATURE = 2,
  CMN2ASIC_MAPPING_TABLE = 3,
  CMN2ASIC_MAPPING_PWR = 4,
  CMN2ASIC_MAPPING_WORKLOAD = 5,
};

// One entry of a chip's message map.
struct smu_msg_mapping {
  u32 valid_mapping;   // nonzero: the chip knows the message
  u32 map_to;          // the chip message number written to the mailbox
  u32 valid_in_vf;     // nonzero: an SR-IOV virtual function may send it
};
static_assert(sizeof(smu_msg_mapping) == 12);

// One entry of a chip's clock, feature, table, power-source or workload map.
struct smu_index_mapping {
  u32 valid_mapping;
  u32 map_to;
};
static_assert(sizeof(smu_index_mapping) == 8);

// Builders for the chips' constant maps.
constexpr smu_msg_mapping msg_map(u32 chip_msg, bool valid_in_vf) { return {1, chip_msg, valid_in_vf ? 1u : 0u}; }
constexpr smu_index_mapping index_map(u32 chip_index) { return {1, chip_index}; }

// Memory domains of an SMU table's buffer.
inline constexpr u8 SMU_TABLE_DOMAIN_GTT = 2;
inline constexpr u8 SMU_TABLE_DOMAIN_VRAM = 4;

// One SMU table and its buffer.
struct smu_table {
  u64 size;          // bytes; 0: the chip has no such table
  u32 align;
  u8 domain;
  u64 mc_address;
  void* cpu_addr;
  zeduve_bo* bo;
};

// The boot values read from the video BIOS (filled by the chip).
struct smu_bios_boot_up_values {
  u32 revision;
  u32 gfxclk, uclk, socclk, dcefclk, eclk, vclk, dclk;   // 10 kHz
  u16 vddc, vddci, mvddc, vdd_gfx;
  u8 cooling_id;
  u32 pp_table_id;
  u32 format_revision, content_revision;
  u32 fclk, lclk, firmware_caps;
};

struct smu_table_context {
  void* power_play_table;
  u32 power_play_table_size;
  void* hardcode_pptable;         // the user table of set_pp_table, or null
  u32 hardcode_pptable_size;      // its buffer size in bytes
  unsigned long metrics_time;   // tick count of the last metrics read; 0: never
  void* metrics_table;          // kernel copy of the last metrics read
  void* clocks_table;
  void* watermarks_table;
  void* max_sustainable_clocks;
  smu_bios_boot_up_values boot_values;
  void* driver_pptable;
  void* combo_pptable;
  void* ecc_table;
  void* driver_smu_config_table;
  smu_table tables[SMU_TABLE_COUNT];
  smu_table driver_table;     // transfer buffer: as large as the largest table but the tool table
  smu_table memory_pool;
  smu_table dummy_read_1_table;
  u8 thermal_controller_type;
  void* overdrive_table;
  void* boot_overdrive_table;
  void* user_overdrive_table;
  u32 gpu_metrics_table_size;
  void* gpu_metrics_table;
};

// Feature bitmaps, indexed by chip feature bit.
struct smu_feature {
  u32 feature_num;   // valid chip feature bits (64 on every chip)
  u64 supported;
  u64 allowed;
  u64 enabled;
  mutex lock;        // "&smu->smu_feature.mutex"
};

// The first four bytes of every GPU-metrics table.
struct metrics_table_header {
  u16 structure_size;   // bytes
  u8 format_revision;
  u8 content_revision;
};
static_assert(sizeof(metrics_table_header) == 4);
static_assert(offsetof(metrics_table_header, format_revision) == 2);

}  // namespace orv
