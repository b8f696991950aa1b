// The Derareriz firmware (SMU 13): its message and table numbering, the
// state a board starts with (versions, level tables, table sizes, the
// metrics table with the board's serial number) and the interrupt vectors
// the SMU 13 thermal and SMU blocks raise.
#include "sim/gpu/micro/mp1_model.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/gpu.h"

namespace sim {

namespace {

using namespace orv;

// {firmware message number, the operation it asks for}.
const std::pair<uint32_t, uint32_t> kMessages[] = {
    {1, SMU_MSG_TestMessage},           {2, SMU_MSG_GetSmuVersion},
    {3, SMU_MSG_GfxDeviceDriverReset},  {4, SMU_MSG_GetDriverIfVersion},
    {7, SMU_MSG_EnableAllSmuFeatures},  {8, SMU_MSG_DisableAllSmuFeatures},
    {13, SMU_MSG_GetEnabledSmuFeaturesLow}, {14, SMU_MSG_GetEnabledSmuFeaturesHigh},
    {15, SMU_MSG_SetDriverDramAddrHigh}, {16, SMU_MSG_SetDriverDramAddrLow},
    {17, SMU_MSG_SetToolsDramAddrHigh}, {18, SMU_MSG_SetToolsDramAddrLow},
    {19, SMU_MSG_TransferTableSmu2Dram}, {20, SMU_MSG_TransferTableDram2Smu},
    {21, SMU_MSG_UseDefaultPPTable},    {22, SMU_MSG_SetSystemVirtualDramAddrHigh},
    {23, SMU_MSG_SetSystemVirtualDramAddrLow}, {24, SMU_MSG_SetSoftMinByFreq},
    {25, SMU_MSG_SetSoftMaxByFreq},     {26, SMU_MSG_SetHardMinByFreq},
    {27, SMU_MSG_SetHardMaxByFreq},     {28, SMU_MSG_GetMinDpmFreq},
    {29, SMU_MSG_GetMaxDpmFreq},        {30, SMU_MSG_GetDpmFreqByIndex},
    {31, SMU_MSG_SetWorkloadMask},      {32, SMU_MSG_GetVoltageByDpm},
    {33, SMU_MSG_GetVoltageByDpmOverdrive}, {34, SMU_MSG_SetPptLimit},
    {35, SMU_MSG_GetPptLimit},          {36, SMU_MSG_PrepareMp1ForUnload},
    {39, SMU_MSG_RunDcBtc},             {40, SMU_MSG_DramLogSetDramAddrHigh},
    {41, SMU_MSG_DramLogSetDramAddrLow}, {42, SMU_MSG_DramLogSetDramSize},
    {43, SMU_MSG_GetDebugData},         {44, SMU_MSG_WaflTest},
    {46, SMU_MSG_SetMemoryChannelEnable}, {47, SMU_MSG_SetNumBadHbmPagesRetired},
    {50, SMU_MSG_DFCstateControl},      {51, SMU_MSG_GetGmiPwrDnHyst},
    {52, SMU_MSG_SetGmiPwrDnHyst},      {53, SMU_MSG_GmiPwrDnControl},
    {54, SMU_MSG_EnterGfxoff},          {55, SMU_MSG_ExitGfxoff},
    {56, SMU_MSG_SetExecuteDMATest},    {57, SMU_MSG_EnableDeterminism},
    {58, SMU_MSG_DisableDeterminism},   {59, SMU_MSG_SetUclkDpmMode},
    {66, SMU_MSG_GfxDriverResetRecovery}, {67, SMU_MSG_BoardPowerCalibration},
};

// {table, firmware table number}.
const std::pair<uint32_t, uint32_t> kTables[] = {
    {SMU_TABLE_PPTABLE, 0},        {SMU_TABLE_AVFS_PSM_DEBUG, 1}, {SMU_TABLE_AVFS_FUSE_OVERRIDE, 2},
    {SMU_TABLE_PMSTATUSLOG, 3},    {SMU_TABLE_SMU_METRICS, 4},    {SMU_TABLE_DRIVER_SMU_CONFIG, 5},
    {SMU_TABLE_I2C_COMMANDS, 6},
};

}  // namespace

const Mp1Numbering& mp1_derareriz_numbering() {
  static const Mp1Numbering n{{std::begin(kMessages), std::end(kMessages)}, {std::begin(kTables), std::end(kTables)}};
  return n;
}

const std::vector<Mp1Model::IrqInjection>& Mp1Model::smu13_interrupts() {
  // THM high and low alerts and an unrouted THM source, the SMUIO critical
  // fault, and the MP1 software interrupt with its AC, DC, throttling and
  // an unknown context.
  static const std::vector<IrqInjection> v = {{15, 0, 0},   {15, 1, 0},   {22, 83, 0}, {31, 254, 3},
                                              {31, 254, 4}, {31, 254, 7}, {31, 254, 9}};
  return v;
}

void Mp1Model::load_derareriz(const ComputeBoard& b) {
  smu_version = b.smu_version;
  if_version = b.if_version;
  supported_features = b.supported;
  has_allowed_mask = false;
  ppt_limit = 500;
  // GetDpmFreqByIndex with level 0xFF answers the highest level, counted from 0.
  dpm_count_minus_one = true;
  dpm.clear();
  dpm[0] = {{500, 1700}, 1700};                  // GFXCLK
  dpm[1] = {{800, 1000, 1200}, 1200};            // VCLK
  dpm[2] = {{700, 900, 1100}, 1100};             // DCLK
  dpm[3] = {{500, 800, 1000, 1100, 1200}, 1200}; // SOCCLK
  dpm[4] = {{400, 900, 1200, 1600}, 1600};       // UCLK
  dpm[5] = {{600, 1000, 1200}, 1200};            // FCLK
  table_bytes = {{0, 760}, {3, 102400}, {4, 120}, {6, 52}};
  i2c_layout = I2cLayout::Smu13;
  metrics_table_no = 4;
  std::vector<uint8_t>& m = smu_tables[4];
  m.assign(120, 0);
  const uint16_t clocks[6] = {1400, 1000, 900, 1100, 1600, 1200};
  for (uint32_t i = 0; i < 6; i++) set_metrics16(2 * i, clocks[i]);
  set_metrics16(16, 1300);   // average GFXCLK
  set_metrics16(18, 1050);
  set_metrics16(20, 1500);
  set_metrics16(22, 35);     // GFX activity
  set_metrics16(24, 20);     // memory-controller activity
  set_metrics16(30, 300);    // socket power
  const uint16_t temps[] = {45, 60, 70, 50, 48, 52};
  for (uint32_t i = 0; i < 6; i++) set_metrics16(32 + 2 * i, temps[i]);
  set_metrics32(44, 0);      // throttler status
  set_metrics32(48, 0x89ABCDEF);   // serial number, low and high words
  set_metrics32(52, 0x01234567);
  for (uint32_t i = 0; i < 4; i++) set_metrics16(56 + 2 * i, uint16_t(66 + i));
  set_metrics32(64, 12345);
  set_metrics32(68, 6789);
  set_metrics32(72, 0xABCDE);
  set_metrics32(80, 1000000);
}

void Mp1Model::set_smu13_fan(uint32_t full_scale) {
  const uint32_t thm = gpu_.profile().base(orv::THM_HWIP, 0, 0);
  gpu_.regs().poke(4 * (thm + orv::smu13_regs::THM_CG_FDO_CTRL1), full_scale & 0xFF);
}

}  // namespace sim
