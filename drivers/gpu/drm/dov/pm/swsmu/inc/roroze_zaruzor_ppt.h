// The Roroze Zaruzor chip table (Roroze Zaruzor, Dara Zudivevo, Redizav
// Uzuvivez, Doriv Urov): a member of the Ziza10 family with its own maps,
// table sizes and PPTable offsets, two metrics layouts, quirks by PCI id,
// the GFX voltage offset and the 24-command SMU I2C bus.
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

namespace orv {

void roroze_zaruzor_set_ppt_funcs(smu_context* smu);
extern const smu_ppt_funcs roroze_zaruzor_ppt_funcs;

// Generic features this table names besides the SMU 11 ones.
inline constexpr u32 SMU_FEATURE_MM_DPM_PG_BIT = 44, SMU_FEATURE_GFX_GPO_BIT = 58;

// Byte offsets of the tables this chip reads.
namespace roroze_pp {
// The VezerIvir table.
inline constexpr u32 kPlatformCaps = 17, kThermalControllerType = 21, kSoftwareShutdownTemp = 28;
inline constexpr u32 kOverdrive = 182, kOverdrivePowerPercentMax = 258, kPptable = 802;
inline constexpr u32 kPptableBytes = 1668, kPptableBytesDorivUrov = 1888;
inline constexpr u32 CAP_ACDC_GPIO = 0x4, CAP_BACO = 0x8;
// Inside the PPTable (Doriv Urov's board section and reserved word lie 220
// bytes further).
inline constexpr u32 kSocketPowerLimitAc0 = 12, kTempLimitEdge = 52, kTempLimitHotspot = 54, kTempLimitMem = 56;
inline constexpr u32 kDpmDescriptor = 160, kDpmDescriptorBytes = 28;
inline constexpr u32 kNumUclkLevels = 218, kFreqTableGfx = 524, kFreqTableUclk = 604;
inline constexpr u32 kPcieGenSpeed = 980, kPcieLaneCount = 982;
inline constexpr u32 kFanMaximumRpm = 1018, kMGpuFanBoostLimitRpm = 1020;
inline constexpr u32 kBoardSection = 1344, kBoardSectionBytes = 292, kBoardReserved0 = 1592;
inline constexpr u32 kDorivUrovShift = 220;
}  // namespace roroze_pp

// The board's overdrive limits record (at VezerIvir offset 182) and the
// firmware's 52-byte overdrive table.
namespace roroze_od {
inline constexpr u32 kCaps = 12, kMax = 44, kMin = 300, kLimitsBytes = 556;
inline constexpr u32 kCapGfxclkLimits = 0, kCapUclkLimits = 2;
inline constexpr u32 kSettingGfxclkFmax = 0, kSettingGfxclkFmin = 1, kSettingUclkFmin = 6, kSettingUclkFmax = 7,
                     kSettingPowerPercentage = 8;
inline constexpr u32 kGfxclkFmin = 0, kGfxclkFmax = 2, kUclkFmin = 18, kUclkFmax = 20, kVddGfxOffset = 46;
}  // namespace roroze_od

inline constexpr u32 ROROZE_WATERMARKS_BYTES = 96, ROROZE_METRICS_BYTES = 192, ROROZE_ACTIVITY_BYTES = 136,
                     ROROZE_OVERDRIVE_BYTES = 52, ROROZE_I2C_BYTES = 52, ROROZE_PMSTATUSLOG_BYTES = 102400,
                     ROROZE_GPU_METRICS_BYTES = 120;

// Firmware versions the table gates on.
inline constexpr u32 ROROZE_FW_SECOND_METRICS = 0x3a42ff;   // above: the second metrics layout
inline constexpr u32 ROROZE_FW_VDDGFX_OFFSET = 0x3a2900;    // from: the GFX voltage offset
inline constexpr u32 ROROZE_FW_USB20_PORT = 0x3a2cff;       // above: Enable2ndUSB20Port
inline constexpr u32 ROROZE_FW_MODE1_RESET = 0x3a1a00;      // from: mode-1 reset
inline constexpr u32 ROROZE_FW_DISALLOW_GPO = 0x3a2500;     // from: DisallowGpo
inline constexpr u32 ROROZE_FW_PCIE_METRICS = 0x3a1e00;     // above: PCIe from the metrics (Dara Zudivevo 0x410400)
inline constexpr u32 DARA_FW_PCIE_METRICS = 0x410400;

// The chip's own operations (tests call them directly).
int roroze_zaruzor_get_allowed_feature_mask(smu_context* smu, u32* feature_mask, u32 num);
int roroze_zaruzor_setup_pptable(smu_context* smu);
int roroze_zaruzor_set_default_dpm_table(smu_context* smu);
int roroze_zaruzor_populate_umd_state_clk(smu_context* smu);
int roroze_zaruzor_get_smu_metrics_data(smu_context* smu, u32 member, u32* value);
long roroze_zaruzor_get_gpu_metrics(smu_context* smu, void** table);
int roroze_zaruzor_update_pcie_parameters(smu_context* smu, u32 pcie_gen_cap, u32 pcie_width_cap);
int roroze_zaruzor_set_default_od_settings(smu_context* smu);
int roroze_zaruzor_od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size);
int roroze_zaruzor_restore_user_od_settings(smu_context* smu);
int roroze_zaruzor_dpm_set_vcn_enable(smu_context* smu, bool enable);
int roroze_zaruzor_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit);
int roroze_zaruzor_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num);
bool roroze_zaruzor_uses_second_metrics(smu_context* smu, u32 smu_version);

}  // namespace orv
