// The Roroze Zaruzor firmware's own numbering (Roroze Zaruzor, Dara
// Zudivevo, Redizav Uzuvivez, Doriv Urov): the message numbers its mailbox
// answers and the table numbers its transfers carry, as the firmware
// defines them (a test compares the driver's chip table with this list),
// and the state a board of the family starts with.
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/micro/mp1_model.h"

namespace sim {

namespace {

using namespace orv;

// {firmware message number, the operation it asks for}.
const std::pair<uint32_t, uint32_t> kMessages[] = {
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
    {21, SMU_MSG_EnterBaco},
    {22, SMU_MSG_ExitBaco},
    {23, SMU_MSG_ArmD3},
    {24, SMU_MSG_BacoAudioD3PME},
    {25, SMU_MSG_SetSoftMinByFreq},
    {26, SMU_MSG_SetSoftMaxByFreq},
    {27, SMU_MSG_SetHardMinByFreq},
    {28, SMU_MSG_SetHardMaxByFreq},
    {29, SMU_MSG_GetMinDpmFreq},
    {30, SMU_MSG_GetMaxDpmFreq},
    {31, SMU_MSG_GetDpmFreqByIndex},
    {32, SMU_MSG_OverridePcieParameters},
    {34, SMU_MSG_SetWorkloadMask},
    {35, SMU_MSG_SetUclkFastSwitch},
    {37, SMU_MSG_SetVideoFps},
    {38, SMU_MSG_GetDcModeMaxDpmFreq},
    {40, SMU_MSG_AllowGfxOff},
    {41, SMU_MSG_DisallowGfxOff},
    {42, SMU_MSG_PowerUpVcn},
    {43, SMU_MSG_PowerDownVcn},
    {44, SMU_MSG_PowerUpJpeg},
    {45, SMU_MSG_PowerDownJpeg},
    {46, SMU_MSG_PrepareMp1ForUnload},
    {48, SMU_MSG_Mode1Reset},
    {50, SMU_MSG_SetPptLimit},
    {51, SMU_MSG_GetPptLimit},
    {52, SMU_MSG_ReenableAcDcInterrupt},
    {53, SMU_MSG_NotifyPowerSource},
    {54, SMU_MSG_RunDcBtc},
    {59, SMU_MSG_SetDuplexMode},
    {60, SMU_MSG_SetDuplexApertureHigh},
    {61, SMU_MSG_SetDuplexApertureLow},
    {67, SMU_MSG_SetMGpuFanBoostLimitRpm},
    {69, SMU_MSG_SetGpoFeaturePMask},
    {86, SMU_MSG_DisallowGpo},
    {87, SMU_MSG_Enable2ndUSB20Port},
};

// {table, firmware table number}.
const std::pair<uint32_t, uint32_t> kTables[] = {
    {SMU_TABLE_PPTABLE, 0},          {SMU_TABLE_WATERMARKS, 1},     {SMU_TABLE_AVFS_PSM_DEBUG, 2},
    {SMU_TABLE_AVFS_FUSE_OVERRIDE, 3}, {SMU_TABLE_PMSTATUSLOG, 4},  {SMU_TABLE_SMU_METRICS, 5},
    {SMU_TABLE_DRIVER_SMU_CONFIG, 6}, {SMU_TABLE_ACTIVITY_MONITOR_COEFF, 7}, {SMU_TABLE_OVERDRIVE, 8},
    {SMU_TABLE_I2C_COMMANDS, 9},     {SMU_TABLE_PACE, 10},
};

}  // namespace

const Mp1Numbering& mp1_roroze_numbering() {
  static const Mp1Numbering n{{std::begin(kMessages), std::end(kMessages)}, {std::begin(kTables), std::end(kTables)}};
  return n;
}

Mp1Model::RorozeBoard Mp1Model::roroze_board(uint32_t chip) {
  RorozeBoard b;
  b.chip = chip;
  if (chip == orv::CHIP_DARA_ZUDIVEVO) {
    b.smu_version = 0x00410500;   // 65.5.0
    b.if_version = 0xE;
  } else if (chip == orv::CHIP_REDIZAV_UZUVIVEZ || chip == orv::CHIP_DORIV_UROV) {
    b.smu_version = 0x00490A00;   // 73.10.0
    b.if_version = chip == orv::CHIP_REDIZAV_UZUVIVEZ ? 0xF : 0xD;
  }
  return b;
}

void Mp1Model::load_roroze(const RorozeBoard& b) {
  smu_version = b.smu_version;
  if_version = b.if_version;
  supported_features = b.supported;
  ppt_limit = 255;
  dpm_count_minus_one = false;
  dpm.clear();
  dpm[0] = {{500, 2500}, 2500};                 // GFXCLK, fine-grained
  dpm[1] = {{500, 800, 1000, 1200}, 1200};      // SOCCLK
  dpm[2] = {{100, 500, 875, 1000}, 1000};       // UCLK
  dpm[3] = {{400, 1200, 1600, 1900}, 1900};     // FCLK
  dpm[4] = {{300, 800}, 800};                   // DCLK
  dpm[5] = {{300, 900}, 900};                   // VCLK
  dpm[6] = {{300, 800}, 800};                   // DCLK1
  dpm[7] = {{300, 900}, 900};                   // VCLK1
  dpm[8] = {{400, 1200}, 1200};                 // DCEFCLK
  dpm[9] = {{400, 1200}, 1200};                 // DISPCLK
  dpm[10] = {{400, 1200}, 1200};                // PIXCLK
  dpm[11] = {{300, 810}, 810};                  // PHYCLK
  const uint32_t pptable = b.chip == orv::CHIP_DORIV_UROV ? 1888 : 1668;
  table_bytes = {{0, pptable}, {1, 96}, {4, 102400}, {5, 192}, {7, 136}, {8, 52}, {9, 52}};
  i2c_layout = I2cLayout::Smu13;
  metrics_table_no = 5;
  std::vector<uint8_t>& m = smu_tables[5];
  m.assign(192, 0);
  const uint32_t clocks[13] = {2400, 1100, 1000, 1800, 700, 800, 700, 800, 1200, 1200, 1200, 810, 0};
  for (uint32_t i = 0; i < 13; i++) set_metrics32(4 * i, clocks[i]);
  set_metrics16(52, 2350);   // GFXCLK before and after deep sleep
  set_metrics16(54, 2100);
  set_metrics16(58, 1750);   // FCLK and UCLK after deep sleep
  set_metrics16(62, 990);
  set_metrics16(64, 30);     // GFX and memory activity
  set_metrics16(66, 12);
  set_metrics16(72, 180);    // socket power
  const uint16_t temps[] = {50, 61, 56, 48, 47, 0, 46};   // edge, hotspot, memory, VR GFX, VR memory 0, -, VR SOC
  for (uint32_t i = 0; i < 7; i++) set_metrics16(74 + 2 * i, temps[i]);
  live_metrics = {true, 64, 52, 54, 72, 74, 7};
  // The second layout (Roroze Zaruzor from 58.67.0) moves the fields
  // behind 20 throttler percentages.
  const bool second = b.chip == orv::CHIP_ROROZE_ZARUZOR && b.smu_version > 0x3a42ff;
  const uint32_t shift = second ? 20 : 0;
  if (!second) set_metrics32(96, 0);
  set_metrics16(102 + shift, 1450);   // fan speed
  set_metrics32(116 + shift, 123456); // energy accumulator
  set_metrics16(120 + shift, 850);    // average VCLK0, DCLK0, VCLK1, DCLK1
  set_metrics16(122 + shift, 750);
  set_metrics16(124 + shift, 840);
  set_metrics16(126 + shift, 740);
  set_metrics16(128 + shift, 7);      // VCN activity
  set_metrics8(130 + shift, 3);       // PCIe rate index and width
  set_metrics8(131 + shift, 16);
  // The overdrive table: GFXCLK 500 - 2500 MHz, UCLK 100 - 1000 MHz, no
  // voltage offset.
  std::vector<uint8_t>& od = smu_tables[8];
  od.assign(52, 0);
  auto put = [&](uint32_t at, uint16_t v) {
    od[at] = uint8_t(v);
    od[at + 1] = uint8_t(v >> 8);
  };
  put(0, 500);
  put(2, 2500);
  put(18, 100);
  put(20, 1000);
}

}  // namespace sim
