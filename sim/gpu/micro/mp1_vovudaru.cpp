// The Vovudaru firmware (SMU 11, 54.x): its message and table numbering,
// the state a board starts with (versions, level tables, table sizes, the
// serial-number replies, the metrics table) and the thermal block's fan
// registers.
#include "sim/gpu/micro/mp1_model.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/vovudaru_ppt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/gpu.h"

namespace sim {

namespace {

using namespace orv;

// {firmware message number, the operation it asks for}.
const std::pair<uint32_t, uint32_t> kMessages[] = {
    {1, SMU_MSG_TestMessage},           {2, SMU_MSG_GetSmuVersion},
    {3, SMU_MSG_GetDriverIfVersion},    {4, SMU_MSG_SetAllowedFeaturesMaskLow},
    {5, SMU_MSG_SetAllowedFeaturesMaskHigh}, {6, SMU_MSG_EnableAllSmuFeatures},
    {7, SMU_MSG_DisableAllSmuFeatures}, {8, SMU_MSG_EnableSmuFeaturesLow},
    {9, SMU_MSG_EnableSmuFeaturesHigh}, {10, SMU_MSG_DisableSmuFeaturesLow},
    {11, SMU_MSG_DisableSmuFeaturesHigh}, {12, SMU_MSG_GetEnabledSmuFeaturesLow},
    {13, SMU_MSG_GetEnabledSmuFeaturesHigh}, {14, SMU_MSG_SetDriverDramAddrHigh},
    {15, SMU_MSG_SetDriverDramAddrLow}, {16, SMU_MSG_SetToolsDramAddrHigh},
    {17, SMU_MSG_SetToolsDramAddrLow},  {18, SMU_MSG_TransferTableSmu2Dram},
    {19, SMU_MSG_TransferTableDram2Smu}, {20, SMU_MSG_UseDefaultPPTable},
    {21, SMU_MSG_UseBackupPPTable},     {22, SMU_MSG_SetSystemVirtualDramAddrHigh},
    {23, SMU_MSG_SetSystemVirtualDramAddrLow}, {24, SMU_MSG_EnterBaco},
    {25, SMU_MSG_ExitBaco},             {26, SMU_MSG_ArmD3},
    {27, SMU_MSG_SetSoftMinByFreq},     {28, SMU_MSG_SetSoftMaxByFreq},
    {29, SMU_MSG_SetHardMinByFreq},     {30, SMU_MSG_SetHardMaxByFreq},
    {31, SMU_MSG_GetMinDpmFreq},        {32, SMU_MSG_GetMaxDpmFreq},
    {33, SMU_MSG_GetDpmFreqByIndex},    {34, SMU_MSG_SetWorkloadMask},
    {35, SMU_MSG_SetDfSwitchType},      {36, SMU_MSG_GetVoltageByDpm},
    {37, SMU_MSG_GetVoltageByDpmOverdrive}, {38, SMU_MSG_SetPptLimit},
    {39, SMU_MSG_GetPptLimit},          {40, SMU_MSG_PowerUpVcn0},
    {41, SMU_MSG_PowerDownVcn0},        {42, SMU_MSG_PowerUpVcn1},
    {43, SMU_MSG_PowerDownVcn1},        {44, SMU_MSG_PrepareMp1ForUnload},
    {45, SMU_MSG_PrepareMp1ForReset},   {46, SMU_MSG_PrepareMp1ForShutdown},
    {47, SMU_MSG_SoftReset},            {48, SMU_MSG_RunAfllBtc},
    {49, SMU_MSG_RunDcBtc},             {51, SMU_MSG_DramLogSetDramAddrHigh},
    {52, SMU_MSG_DramLogSetDramAddrLow}, {53, SMU_MSG_DramLogSetDramSize},
    {54, SMU_MSG_GetDebugData},         {55, SMU_MSG_WaflTest},
    {56, SMU_MSG_SetXgmiMode},          {57, SMU_MSG_SetMemoryChannelEnable},
    {59, SMU_MSG_DFCstateControl},      {61, SMU_MSG_GmiPwrDnControl},
    {64, SMU_MSG_ReadSerialNumTop32},   {65, SMU_MSG_ReadSerialNumBottom32},
    {66, SMU_MSG_LightSBR},
};

// {table, firmware table number}.
const std::pair<uint32_t, uint32_t> kTables[] = {
    {SMU_TABLE_PPTABLE, 0},          {SMU_TABLE_AVFS, 1},          {SMU_TABLE_AVFS_PSM_DEBUG, 2},
    {SMU_TABLE_AVFS_FUSE_OVERRIDE, 3}, {SMU_TABLE_PMSTATUSLOG, 4},  {SMU_TABLE_SMU_METRICS, 5},
    {SMU_TABLE_DRIVER_SMU_CONFIG, 6}, {SMU_TABLE_OVERDRIVE, 7},     {SMU_TABLE_I2C_COMMANDS, 9},
    {SMU_TABLE_ACTIVITY_MONITOR_COEFF, 10},
};

}  // namespace

// Both lists are copied into one static object on the first call, and later calls return the same
// reference. The message list has gaps (50, 58, 60, 62 and 63) and so has the table list (8); a
// number in a gap names no operation here.
const Mp1Numbering& mp1_vovudaru_numbering() {
  static const Mp1Numbering n{{std::begin(kMessages), std::end(kMessages)}, {std::begin(kTables), std::end(kTables)}};
  return n;
}

// Versions and supported features come from `b`; the level tables, table sizes, serial number and
// sensor values are fixed here. A second call rebuilds the level and metrics tables, so changes
// made to them in between are lost.
void Mp1Model::load_vovudaru(const ComputeBoard& b) {
  smu_version = b.smu_version;
  if_version = b.if_version;
  supported_features = b.supported;
  ppt_limit = 300;
  dpm_count_minus_one = false;
  // The assignments below replace just ids 0 to 5, so without the clear a level table under
  // another id would survive. Levels rise within an entry, and the number after the list equals
  // its last level, such as 1500 for id 0.
  dpm.clear();
  dpm[0] = {{500, 800, 1000, 1200, 1500}, 1500};   // GFXCLK
  dpm[1] = {{600, 900}, 900};                      // VCLK
  dpm[2] = {{500, 800}, 800};                      // DCLK
  dpm[3] = {{400, 600, 800, 1000, 1100}, 1100};    // SOCCLK
  dpm[4] = {{350, 800, 1000, 1200}, 1200};         // UCLK
  dpm[5] = {{550, 1000, 1400}, 1400};              // FCLK
  // The keys are firmware table numbers from kTables: 5 is the metrics table, whose 96 bytes must
  // match the buffer filled below.
  table_bytes = {{0, 1012}, {4, 102400}, {5, 96}, {9, 72}, {10, 124}};
  serial_top = 0x00C0FFEE;
  serial_bottom = 0x0000BEEF;
  i2c_layout = I2cLayout::Ziza10;
  // This number, the smu_tables index and the SMU_TABLE_SMU_METRICS entry of kTables have to
  // change together.
  metrics_table_no = 5;
  std::vector<uint8_t>& m = smu_tables[5];
  m.assign(96, 0);
  const uint16_t clocks[6] = {1200, 900, 800, 1000, 1200, 1400};
  // Bytes 0 to 11 hold one clock per dpm id, in id order, and the values are levels of those
  // tables: SOCCLK, id 3, goes to byte 6 as 1000.
  for (uint32_t i = 0; i < 6; i++) set_metrics16(2 * i, clocks[i]);
  set_metrics16(12, 1100);   // averages GFXCLK, SOCCLK, UCLK
  set_metrics16(14, 950);
  set_metrics16(16, 1150);
  set_metrics16(18, 42);     // GFX and memory activity
  set_metrics16(20, 17);
  set_metrics16(26, 250);    // socket power
  const uint16_t temps[] = {40, 55, 65, 47, 46, 49};
  // The six temperatures fill bytes 28 to 39, right up to the throttler status at 40.
  for (uint32_t i = 0; i < 6; i++) set_metrics16(28 + 2 * i, temps[i]);
  set_metrics32(40, 0);      // throttler status
  set_metrics16(44, 2100);   // fan speed
  set_metrics16(46, 850);    // average VCLK, DCLK
  set_metrics16(48, 750);
  set_metrics16(50, 9);      // VCN activity
  // The last field ends at byte 55; bytes 56 to 95 keep the zeros from the assign.
  set_metrics32(52, 77777);  // energy
}

// The profile gives the thermal block's base in dwords, hence the factor 4 for the byte offsets
// that poke takes.
void Mp1Model::set_vovudaru_fan(uint32_t full_scale, uint32_t measured_duty, uint32_t tach_period) {
  const uint32_t thm = gpu_.profile().base(orv::THM_HWIP, 0, 0);
  RegisterFile& r = gpu_.regs();
  r.poke(4 * (thm + orv::vovudaru_regs::THM_FDO_CTRL1), full_scale & 0xFF);
  // The duty sits in bits 9 to 16, so 128 becomes 0x10000. The mask keeps larger values out of the
  // bits above: 300 is stored as 44. The register's other bits become zero.
  r.poke(4 * (thm + orv::vovudaru_regs::THM_STATUS), (measured_duty & 0xFF) << 9);
  r.poke(4 * (thm + orv::vovudaru_regs::THM_TACH_STATUS), tach_period);
}

}  // namespace sim
