// The Ziza10 firmware's own numbering: the message numbers its mailbox
// answers and the table numbers its transfers carry, as the firmware
// defines them (the driver's chip table translates to the same numbers; a
// test compares the two lists), and the state a board starts with.
#include "sim/gpu/micro/mp1_model.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"

namespace sim {

namespace {

using namespace orv;

// {firmware message number, the operation it asks for}.
const std::pair<uint32_t, uint32_t> kZiza10Messages[] = {
    {1, SMU_MSG_TestMessage},
    {2, SMU_MSG_GetSmuVersion},
    {3, SMU_MSG_GetDriverIfVersion},
    {4, SMU_MSG_SetAllowedFeaturesMaskLow},
    {5, SMU_MSG_SetAllowedFeaturesMaskHigh},
    {6, SMU_MSG_EnableAllSmuFeatures},
    {7, SMU_MSG_DisableAllSmuFeatures},
    {8, SMU_MSG_EnableSmuFeaturesLow},
    {9, SMU_MSG_EnableSmuFeaturesHigh},
    {10, SMU_MSG_DisableSmuFeaturesLow},
    {11, SMU_MSG_DisableSmuFeaturesHigh},
    {12, SMU_MSG_GetEnabledSmuFeaturesLow},
    {13, SMU_MSG_GetEnabledSmuFeaturesHigh},
    {14, SMU_MSG_SetDriverDramAddrHigh},
    {15, SMU_MSG_SetDriverDramAddrLow},
    {16, SMU_MSG_SetToolsDramAddrHigh},
    {17, SMU_MSG_SetToolsDramAddrLow},
    {18, SMU_MSG_TransferTableSmu2Dram},
    {19, SMU_MSG_TransferTableDram2Smu},
    {20, SMU_MSG_UseDefaultPPTable},
    {21, SMU_MSG_UseBackupPPTable},
    {22, SMU_MSG_SetSystemVirtualDramAddrHigh},
    {23, SMU_MSG_SetSystemVirtualDramAddrLow},
    {24, SMU_MSG_EnterBaco},
    {25, SMU_MSG_ExitBaco},
    {26, SMU_MSG_SetSoftMinByFreq},
    {27, SMU_MSG_SetSoftMaxByFreq},
    {28, SMU_MSG_SetHardMinByFreq},
    {29, SMU_MSG_SetHardMaxByFreq},
    {30, SMU_MSG_GetMinDpmFreq},
    {31, SMU_MSG_GetMaxDpmFreq},
    {32, SMU_MSG_GetDpmFreqByIndex},
    {33, SMU_MSG_OverridePcieParameters},
    {34, SMU_MSG_SetMinDeepSleepDcefclk},
    {36, SMU_MSG_SetWorkloadMask},
    {37, SMU_MSG_SetUclkFastSwitch},
    {38, SMU_MSG_GetVoltageByDpm},
    {39, SMU_MSG_SetVideoFps},
    {40, SMU_MSG_GetDcModeMaxDpmFreq},
    {41, SMU_MSG_AllowGfxOff},
    {42, SMU_MSG_DisallowGfxOff},
    {43, SMU_MSG_PowerUpVcn},
    {44, SMU_MSG_PowerDownVcn},
    {45, SMU_MSG_PowerUpJpeg},
    {46, SMU_MSG_PowerDownJpeg},
    {50, SMU_MSG_PrepareMp1ForUnload},
    {51, SMU_MSG_PrepareMp1ForReset},
    {52, SMU_MSG_PrepareMp1ForShutdown},
    {53, SMU_MSG_SetPptLimit},
    {54, SMU_MSG_GetPptLimit},
    {55, SMU_MSG_ReenableAcDcInterrupt},
    {56, SMU_MSG_NotifyPowerSource},
    {58, SMU_MSG_RunBtc},
    {59, SMU_MSG_DramLogSetDramAddrHigh},
    {60, SMU_MSG_DramLogSetDramAddrLow},
    {61, SMU_MSG_DramLogSetDramSize},
    {62, SMU_MSG_GetDebugData},
    {63, SMU_MSG_ConfigureGfxDidt},
    {64, SMU_MSG_NumOfDisplays},
    {65, SMU_MSG_SetMemoryChannelConfig},
    {66, SMU_MSG_SetDuplexMode},
    {67, SMU_MSG_SetDuplexApertureHigh},
    {68, SMU_MSG_SetDuplexApertureLow},
    {69, SMU_MSG_GetVoltageByDpmOverdrive},
    {70, SMU_MSG_ArmD3},
    {72, SMU_MSG_BacoAudioD3PME},
    {73, SMU_MSG_DAL_DISABLE_DUMMY_PSTATE_CHANGE},
    {74, SMU_MSG_DAL_ENABLE_DUMMY_PSTATE_CHANGE},
    {76, SMU_MSG_SetMGpuFanBoostLimitRpm},
    {78, SMU_MSG_SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_HIGH},
    {79, SMU_MSG_SET_DRIVER_DUMMY_TABLE_DRAM_ADDR_LOW},
    {80, SMU_MSG_GET_UMC_FW_WA},
};

// {table, firmware table number}.
const std::pair<uint32_t, uint32_t> kZiza10Tables[] = {
    {SMU_TABLE_PPTABLE, 0},          {SMU_TABLE_WATERMARKS, 1},
    {SMU_TABLE_AVFS, 2},             {SMU_TABLE_AVFS_PSM_DEBUG, 3},
    {SMU_TABLE_AVFS_FUSE_OVERRIDE, 4}, {SMU_TABLE_PMSTATUSLOG, 5},
    {SMU_TABLE_SMU_METRICS, 6},      {SMU_TABLE_DRIVER_SMU_CONFIG, 7},
    {SMU_TABLE_ACTIVITY_MONITOR_COEFF, 8}, {SMU_TABLE_OVERDRIVE, 9},
    {SMU_TABLE_I2C_COMMANDS, 10},    {SMU_TABLE_PACE, 11},
};

}  // namespace

// Numbers 1 to 25 ask for the same operations as in the Vovudaru list, but from 26 on the two
// part: 26 is SetSoftMinByFreq here and ArmD3 there. The metrics table is 6 here and 5 there. A
// board given the wrong numbering would therefore still answer the early messages correctly and go
// astray later. Numbers 35, 47 to 49, 57, 71, 75 and 77 have no entry.
const Mp1Numbering& mp1_ziza10_numbering() {
  // Messages must come first and tables second. Both arrays hold the same pair type, so the
  // compiler would not notice a swap. The object is built once, on the first call, and lives until
  // the program ends.
  static const Mp1Numbering n{{std::begin(kZiza10Messages), std::end(kZiza10Messages)},
                              {std::begin(kZiza10Tables), std::end(kZiza10Tables)}};
  return n;
}

// Starts from the defaults of Ziza10Board and replaces just the two versions for the chips named
// here. A chip id that matches neither branch gets the defaults unchanged, without an error, so a
// new chip with its own firmware version needs its own branch.
Mp1Model::Ziza10Board Mp1Model::ziza_board(uint32_t chip) {
  Ziza10Board b;
  if (chip == orv::CHIP_ZIZA14) {
    // The version packs one number per byte: 0x35 is 53 in bits 16 to 23, 0x1E is 30 in bits 8 to
    // 15, and the low byte is 0.
    b.smu_version = 0x00351E00;   // 53.30.0
    b.if_version = 0x38;
  } else if (chip == orv::CHIP_ZIZA12) {
    // Same packing: 0x34 is 52 and 0x1C is 28. The interface version equals the one for ZIZA14, so
    // the firmware version is what tells the two boards apart.
    b.smu_version = 0x00341C00;   // 52.28.0
    b.if_version = 0x38;
  }
  // Returned by value, so a caller can adjust its board without affecting later calls.
  return b;
}

}  // namespace sim
