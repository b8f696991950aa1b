// The APU firmwares' own numbering (Vazezi, Ver Ozud, Dive Daredadiz and
// Vezudo Duro: the
// message numbers their mailboxes answer and the table numbers their
// transfers carry, as the firmwares define them; a test compares them with
// the driver's chip maps), the state each board starts with, and what the
// firmware answers beyond the common mailbox: the GFX clock range, the
// fabric clock, the package power limits, the GFX power status in SMUIO
// and the override and work-group requests.
#include "sim/gpu/micro/mp1_model.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/gpu.h"

namespace sim {

namespace {

using namespace orv;

// In the message lists the firmware's number comes first and the driver's common message second.
// The numbers have gaps (4, 5, 17 and 18 here), so a list cannot be replaced by an array indexed
// from 1.
const std::pair<uint32_t, uint32_t> kVazeziMessages[] = {
    {1, SMU_MSG_TestMessage}, {2, SMU_MSG_GetSmuVersion}, {3, SMU_MSG_GetDriverIfVersion}, {6, SMU_MSG_PowerUpGfx},
    {7, SMU_MSG_AllowGfxOff}, {8, SMU_MSG_DisallowGfxOff}, {9, SMU_MSG_PowerDownIspByTile}, {10, SMU_MSG_PowerUpIspByTile},
    {11, SMU_MSG_PowerDownVcn}, {12, SMU_MSG_PowerUpVcn}, {13, SMU_MSG_PowerDownSdma}, {14, SMU_MSG_PowerUpSdma},
    {15, SMU_MSG_SetHardMinIspclkByFreq}, {16, SMU_MSG_SetHardMinVcn}, {19, SMU_MSG_SetAllowFclkSwitch}, {20, SMU_MSG_SetMinVideoGfxclkFreq},
    {21, SMU_MSG_ActiveProcessNotify}, {22, SMU_MSG_SetCustomPolicy}, {23, SMU_MSG_SetVideoFps}, {24, SMU_MSG_NumOfDisplays},
    {25, SMU_MSG_QueryPowerLimit}, {26, SMU_MSG_SetDriverDramAddrHigh}, {27, SMU_MSG_SetDriverDramAddrLow}, {28, SMU_MSG_TransferTableSmu2Dram},
    {29, SMU_MSG_TransferTableDram2Smu}, {30, SMU_MSG_GfxDeviceDriverReset}, {31, SMU_MSG_SetGfxclkOverdriveByFreqVid}, {32, SMU_MSG_SetHardMinDcfclkByFreq},
    {33, SMU_MSG_SetHardMinSocclkByFreq}, {34, SMU_MSG_ControlIgpuATS}, {35, SMU_MSG_SetMinVideoFclkFreq}, {36, SMU_MSG_SetMinDeepSleepDcfclk},
    {37, SMU_MSG_ForcePowerDownGfx}, {38, SMU_MSG_SetPhyclkVoltageByFreq}, {39, SMU_MSG_SetDppclkVoltageByFreq}, {40, SMU_MSG_SetSoftMinVcn},
    {41, SMU_MSG_EnablePostCode}, {42, SMU_MSG_GetGfxclkFrequency}, {43, SMU_MSG_GetFclkFrequency}, {44, SMU_MSG_GetMinGfxclkFrequency},
    {45, SMU_MSG_GetMaxGfxclkFrequency}, {46, SMU_MSG_SoftReset}, {47, SMU_MSG_SetGfxCGPG}, {48, SMU_MSG_SetSoftMaxGfxClk},
    {49, SMU_MSG_SetHardMinGfxClk}, {50, SMU_MSG_SetSoftMaxSocclkByFreq}, {51, SMU_MSG_SetSoftMaxFclkByFreq}, {52, SMU_MSG_SetSoftMaxVcn},
    {53, SMU_MSG_PowerGateMmHub}, {54, SMU_MSG_UpdatePmeRestore}, {55, SMU_MSG_GpuChangeState}, {56, SMU_MSG_SetPowerLimitPercentage},
    {57, SMU_MSG_ForceGfxContentSave}, {58, SMU_MSG_EnableTmdp48MHzRefclkPwrDown}, {59, SMU_MSG_PowerDownJpeg}, {60, SMU_MSG_PowerUpJpeg},
    {61, SMU_MSG_PowerGateAtHub}, {62, SMU_MSG_SetSoftMinJpeg}, {63, SMU_MSG_SetHardMinFclkByFreq},
};
// The table lists run the other way round from the message lists: the driver's common table first,
// the firmware's table number second. Swapping them would still compile, since both sides are
// plain 32-bit numbers.
const std::pair<uint32_t, uint32_t> kVazeziTables[] = {
    {SMU_TABLE_WATERMARKS, 1}, {SMU_TABLE_DPMCLOCKS, 4}, {SMU_TABLE_SMU_METRICS, 7}};

// The same request has a different number on each firmware: AllowGfxOff is 29 here, 7 on Vazezi
// and 25 on Vezudo Duro. A number must therefore go through its own chip's list before
// apu_dispatch() sees it.
const std::pair<uint32_t, uint32_t> kVerOzudMessages[] = {
    {1, SMU_MSG_TestMessage}, {2, SMU_MSG_GetSmuVersion}, {3, SMU_MSG_GetDriverIfVersion}, {4, SMU_MSG_EnableGfxOff},
    {6, SMU_MSG_PowerDownIspByTile}, {7, SMU_MSG_PowerUpIspByTile}, {8, SMU_MSG_PowerDownVcn}, {9, SMU_MSG_PowerUpVcn},
    {10, SMU_MSG_RlcPowerNotify}, {11, SMU_MSG_SetHardMinVcn}, {12, SMU_MSG_SetSoftMinGfxclk}, {13, SMU_MSG_ActiveProcessNotify},
    {14, SMU_MSG_SetHardMinIspiclkByFreq}, {15, SMU_MSG_SetHardMinIspxclkByFreq}, {16, SMU_MSG_SetDriverDramAddrHigh}, {17, SMU_MSG_SetDriverDramAddrLow},
    {18, SMU_MSG_TransferTableSmu2Dram}, {19, SMU_MSG_TransferTableDram2Smu}, {20, SMU_MSG_GfxDeviceDriverReset}, {21, SMU_MSG_GetEnabledSmuFeatures},
    {23, SMU_MSG_SetHardMinSocclkByFreq}, {24, SMU_MSG_SetSoftMinFclk}, {25, SMU_MSG_SetSoftMinVcn}, {26, SMU_MSG_EnablePostCode},
    {27, SMU_MSG_GetGfxclkFrequency}, {28, SMU_MSG_GetFclkFrequency}, {29, SMU_MSG_AllowGfxOff}, {30, SMU_MSG_DisallowGfxOff},
    {31, SMU_MSG_SetSoftMaxGfxClk}, {32, SMU_MSG_SetHardMinGfxClk}, {33, SMU_MSG_SetSoftMaxSocclkByFreq}, {34, SMU_MSG_SetSoftMaxFclkByFreq},
    {35, SMU_MSG_SetSoftMaxVcn}, {37, SMU_MSG_SetPowerLimitPercentage}, {38, SMU_MSG_PowerDownJpeg}, {39, SMU_MSG_PowerUpJpeg},
    {40, SMU_MSG_SetHardMinFclkByFreq}, {41, SMU_MSG_SetSoftMinSocclkByFreq}, {42, SMU_MSG_PowerUpCvip}, {43, SMU_MSG_PowerDownCvip},
    {44, SMU_MSG_GetPptLimit}, {45, SMU_MSG_GetThermalLimit}, {46, SMU_MSG_GetCurrentTemperature}, {47, SMU_MSG_GetCurrentPower},
    {48, SMU_MSG_GetCurrentVoltage}, {49, SMU_MSG_GetCurrentCurrent}, {50, SMU_MSG_GetAverageCpuActivity}, {51, SMU_MSG_GetAverageGfxActivity},
    {52, SMU_MSG_GetAveragePower}, {53, SMU_MSG_GetAverageTemperature}, {54, SMU_MSG_SetAveragePowerTimeConstant}, {55, SMU_MSG_SetAverageActivityTimeConstant},
    {56, SMU_MSG_SetAverageTemperatureTimeConstant}, {57, SMU_MSG_SetMitigationEndHysteresis}, {58, SMU_MSG_GetCurrentFreq}, {59, SMU_MSG_SetReducedPptLimit},
    {60, SMU_MSG_SetReducedThermalLimit}, {61, SMU_MSG_DramLogSetDramAddr}, {62, SMU_MSG_StartDramLogging}, {63, SMU_MSG_StopDramLogging},
    {64, SMU_MSG_SetSoftMinCclk}, {65, SMU_MSG_SetSoftMaxCclk}, {71, SMU_MSG_RequestActiveWgp}, {73, SMU_MSG_SetFastPPTLimit},
    {74, SMU_MSG_SetSlowPPTLimit}, {75, SMU_MSG_GetFastPPTLimit}, {76, SMU_MSG_GetSlowPPTLimit},
};
const std::pair<uint32_t, uint32_t> kVerOzudTables[] = {
    {SMU_TABLE_WATERMARKS, 1}, {SMU_TABLE_CUSTOM_DPM, 2}, {SMU_TABLE_DPMCLOCKS, 4}, {SMU_TABLE_SMU_METRICS, 7}};

// A short list with wide gaps, and the only one of the four with the graphics clock request and
// the voltage override messages that apu_dispatch() stores.
const std::pair<uint32_t, uint32_t> kDiveDaredadizMessages[] = {
    {1, SMU_MSG_TestMessage},           {2, SMU_MSG_GetSmuVersion},          {3, SMU_MSG_GetDriverIfVersion},
    {4, SMU_MSG_SetDriverDramAddrHigh}, {5, SMU_MSG_SetDriverDramAddrLow},   {6, SMU_MSG_TransferTableSmu2Dram},
    {7, SMU_MSG_TransferTableDram2Smu}, {14, SMU_MSG_RequestGfxclk},         {59, SMU_MSG_ForceGfxVid},
    {60, SMU_MSG_UnforceGfxVid},        {61, SMU_MSG_GetEnabledSmuFeatures},
};
// Metrics are the only table here, under number 6 where the other three firmwares use 7.
const std::pair<uint32_t, uint32_t> kDiveDaredadizTables[] = {{SMU_TABLE_SMU_METRICS, 6}};

// This list has no slow or fast power-limit messages and no work-group request, although
// apu_dispatch() knows them; they are reachable only through the Ver Ozud list.
const std::pair<uint32_t, uint32_t> kVezudoDuroMessages[] = {
    {1, SMU_MSG_TestMessage}, {2, SMU_MSG_GetSmuVersion}, {3, SMU_MSG_GetDriverIfVersion}, {4, SMU_MSG_EnableGfxOff},
    {6, SMU_MSG_PowerDownVcn}, {7, SMU_MSG_PowerUpVcn}, {8, SMU_MSG_SetHardMinVcn}, {10, SMU_MSG_ActiveProcessNotify},
    {12, SMU_MSG_PrepareMp1ForUnload}, {13, SMU_MSG_SetDriverDramAddrHigh}, {14, SMU_MSG_SetDriverDramAddrLow},
    {15, SMU_MSG_TransferTableSmu2Dram}, {16, SMU_MSG_TransferTableDram2Smu}, {17, SMU_MSG_GfxDeviceDriverReset},
    {18, SMU_MSG_GetEnabledSmuFeatures}, {19, SMU_MSG_SetHardMinSocclkByFreq}, {21, SMU_MSG_SetSoftMinVcn},
    {23, SMU_MSG_GetGfxclkFrequency}, {24, SMU_MSG_GetFclkFrequency}, {25, SMU_MSG_AllowGfxOff},
    {26, SMU_MSG_DisallowGfxOff}, {27, SMU_MSG_SetSoftMaxGfxClk}, {28, SMU_MSG_SetHardMinGfxClk},
    {29, SMU_MSG_SetSoftMaxSocclkByFreq}, {30, SMU_MSG_SetSoftMaxFclkByFreq}, {31, SMU_MSG_SetSoftMaxVcn},
    {32, SMU_MSG_SetPowerLimitPercentage}, {33, SMU_MSG_PowerDownJpeg}, {34, SMU_MSG_PowerUpJpeg},
    {35, SMU_MSG_SetHardMinFclkByFreq}, {36, SMU_MSG_SetSoftMinSocclkByFreq},
};
const std::pair<uint32_t, uint32_t> kVezudoDuroTables[] = {
    {SMU_TABLE_WATERMARKS, 1}, {SMU_TABLE_CUSTOM_DPM, 2}, {SMU_TABLE_DPMCLOCKS, 4}, {SMU_TABLE_SMU_METRICS, 7}};

// Taking the arrays by reference lets the compiler deduce their lengths, so a list can grow
// without a count to keep in step. The result is filled by position: messages first, tables
// second.
template <size_t M, size_t T>
Mp1Numbering numbering(const std::pair<uint32_t, uint32_t> (&m)[M], const std::pair<uint32_t, uint32_t> (&t)[T]) {
  return {{std::begin(m), std::end(m)}, {std::begin(t), std::end(t)}};
}

constexpr uint32_t kSmuioGfxMiscCntl = orv::SMUIO_GFX_MISC_CNTL;
// Values of the power status field that set_gfx_status() writes into the SMUIO register.
constexpr uint32_t kGfxOn = 2, kGfxOff = 0, kGfxInTransition = 1;

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid and no static initialisation order matters. The three functions below work the same way.
const Mp1Numbering& mp1_vazezi_numbering() {
  static const Mp1Numbering n = numbering(kVazeziMessages, kVazeziTables);
  return n;
}
const Mp1Numbering& mp1_ver_ozud_numbering() {
  static const Mp1Numbering n = numbering(kVerOzudMessages, kVerOzudTables);
  return n;
}
const Mp1Numbering& mp1_dive_daredadiz_numbering() {
  static const Mp1Numbering n = numbering(kDiveDaredadizMessages, kDiveDaredadizTables);
  return n;
}
const Mp1Numbering& mp1_vezudo_duro_numbering() {
  static const Mp1Numbering n = numbering(kVezudoDuroMessages, kVezudoDuroTables);
  return n;
}
// Null means that the chip has none of these firmwares, so a caller must test the result before
// using it.
const Mp1Numbering* mp1_apu_numbering(uint32_t chip) {
  switch (chip) {
    case CHIP_VAZEZI: return &mp1_vazezi_numbering();
    case CHIP_VEROZUD: return &mp1_ver_ozud_numbering();
    case CHIP_VUDAZI_ROZEV: return &mp1_dive_daredadiz_numbering();
    case CHIP_VEZUDO_DURO: return &mp1_vezudo_duro_numbering();
    default: return nullptr;
  }
}

// Gives the starting state as a plain value; nothing reaches the model until load_apu() takes it.
// A field that a case does not set keeps the default of ApuBoard, and an unknown chip gets
// defaults throughout apart from its number.
Mp1Model::ApuBoard Mp1Model::apu_board(uint32_t chip) {
  ApuBoard b;
  b.chip = chip;
  switch (chip) {
    case CHIP_VAZEZI:
      b.smu_version = 0x00372600;   // 55.38.0
      b.if_version = 0xE;
      break;
    case CHIP_VEROZUD:
      b.smu_version = 0x043F3C00;   // CPU limits and package power limits supported
      // This version also picks the metrics layout: below 3 load_apu() builds the 100-byte table,
      // from 3 on the 168-byte one, and apply_apu_load() makes the same choice.
      b.if_version = 0x3;
      // GFX, SOC and fabric DPM, VCN DPM, the PPT limit and the DPM prefetcher.
      b.features = (1ull << 19) | (1ull << 14) | (1ull << 13) | (1ull << 11) | (1ull << 3) | (1ull << 0);
      // The clock range is used in three places: the limits in the clock table, the replies to the
      // minimum and maximum clock messages, and the ceiling that a full load raises the reported
      // clock to.
      b.gfx_min = 200;
      b.gfx_max = 1600;
      break;
    case CHIP_VUDAZI_ROZEV:
      b.smu_version = 0x00040F00;
      b.if_version = 0x8;
      b.features = (1ull << 5) | (1ull << 6) | (1ull << 13);
      break;
    case CHIP_VEZUDO_DURO:
      b.smu_version = 0x04440000;
      b.if_version = 0x4;
      // GFX, SOC and fabric DPM, VCN DPM, the PPT limit and the DPM prefetcher.
      b.features = (1ull << 19) | (1ull << 14) | (1ull << 13) | (1ull << 11) | (1ull << 3) | (1ull << 0);
      b.gfx_min = 200;
      b.gfx_max = 2200;
      break;
    default: break;
  }
  return b;
}

// The number differs between firmwares, so it is looked up through the model's numbering instead
// of being a constant.
uint32_t Mp1Model::clock_table_id() const { return table_id_of(orv::SMU_TABLE_DPMCLOCKS); }
uint32_t Mp1Model::metrics_table_id() const { return table_id_of(orv::SMU_TABLE_SMU_METRICS); }

// Stores the low byte first, whatever the host's byte order: 1200 (0x04B0) at offset 34 puts 0xB0
// at 34 and 0x04 at 35. A missing table is created and a short one grows, with zeros in the gap,
// so a wrong offset lengthens the table instead of failing.
void Mp1Model::set_table16(uint32_t table, uint32_t offset, uint16_t v) {
  std::vector<uint8_t>& t = smu_tables[table];
  if (t.size() < offset + 2) t.resize(offset + 2);
  t[offset] = uint8_t(v);
  t[offset + 1] = uint8_t(v >> 8);
}

// The low half goes first, so the four bytes are little-endian like the 16-bit values.
void Mp1Model::set_table32(uint32_t table, uint32_t offset, uint32_t v) {
  set_table16(table, offset, uint16_t(v));
  set_table16(table, offset + 2, uint16_t(v >> 16));
}

// The block's base and the register offset are both in dwords; the factor 4 turns their sum into
// the byte address that peek() takes.
uint32_t Mp1Model::gfx_status() const {
  const uint32_t reg = 4 * (gpu_.profile().base(orv::SMUIO_HWIP, 0, 0) + kSmuioGfxMiscCntl);
  return (gpu_.regs().peek(reg) & orv::SMUIO_GFX_MISC_CNTL_PWR_STATUS_MASK) >> orv::SMUIO_GFX_MISC_CNTL_PWR_STATUS_SHIFT;
}

// Changes only the status field and keeps the register's other bits. The mask is applied after the
// shift, so a value too large for the field cannot spill into its neighbours.
void Mp1Model::set_gfx_status(uint32_t status) {
  const uint32_t reg = 4 * (gpu_.profile().base(orv::SMUIO_HWIP, 0, 0) + kSmuioGfxMiscCntl);
  gpu_.regs().poke(reg, (gpu_.regs().peek(reg) & ~orv::SMUIO_GFX_MISC_CNTL_PWR_STATUS_MASK) |
                            ((status << orv::SMUIO_GFX_MISC_CNTL_PWR_STATUS_SHIFT) & orv::SMUIO_GFX_MISC_CNTL_PWR_STATUS_MASK));
}

// Puts the model in the state of a board whose firmware already runs: it is marked started,
// graphics is on, and each supported feature is enabled. Tables of an earlier board are dropped
// before the new ones are built, so loading another board leaves nothing behind. Sizes go to
// table_bytes and contents to smu_tables, and the two must agree for each table filled here.
void Mp1Model::load_apu(const ApuBoard& b) {
  apu_ = b;
  smu_version = b.smu_version;
  if_version = b.if_version;
  enabled_features = supported_features = b.features;
  started_ = true;
  set_gfx_status(kGfxOn);
  table_bytes.clear();
  smu_tables.clear();
  const uint32_t clk = clock_table_id(), met = metrics_table_id();
  const uint32_t wm = table_id_of(orv::SMU_TABLE_WATERMARKS);
  // The clock table has six blocks of 8-byte entries: DCF at 0, SOC at 64, fabric at 128, memory
  // at 160, VCN at 192 and VCN D at 256, with the counts from 320. Adding a level to one block
  // would run into the next.
  if (b.chip == CHIP_VAZEZI) {
    table_bytes = {{wm, 124}, {clk, 328}, {met, 148}};
    smu_tables[clk].assign(328, 0);
    // {frequency, voltage} entries: DCF, SOC (ascending), fabric (level 0
    // highest), memory, VCN, VCN D; then the enabled-level counts.
    const uint32_t dcf[8] = {300, 400, 500, 600, 700, 800, 900, 1000};
    const uint32_t soc[8] = {200, 300, 400, 500, 600, 700, 800, 1200};
    const uint32_t fabric[4] = {1600, 1333, 1066, 400};
    const uint32_t mem[4] = {1600, 1333, 1066, 400};
    for (uint32_t i = 0; i < 8; i++) {
      // Level 3 of the first block puts 600 at byte 24 and its voltage 3030 at byte 28.
      set_table32(clk, 8 * i, dcf[i]);
      set_table32(clk, 8 * i + 4, 3000 + 10 * i);
      set_table32(clk, 64 + 8 * i, soc[i]);
      set_table32(clk, 64 + 8 * i + 4, 3200 + 10 * i);
      // Only the frequencies are set for these two blocks; their voltage words keep the zeros from
      // assign().
      set_table32(clk, 192 + 8 * i, 400 + 100 * i);
      set_table32(clk, 256 + 8 * i, 300 + 100 * i);
    }
    for (uint32_t i = 0; i < 4; i++) {
      set_table32(clk, 128 + 8 * i, fabric[i]);
      set_table32(clk, 128 + 8 * i + 4, 3400 + 10 * i);
      set_table32(clk, 160 + 8 * i, mem[i]);
      set_table32(clk, 160 + 8 * i + 4, 3500 + 10 * i);
    }
    // The counts follow the order of the blocks, with 8 or 4 matching the entries written above.
    // Bytes 326 and 327 stay zero and fill the table up to 328.
    const uint8_t counts[6] = {8, 8, 4, 4, 8, 8};
    for (uint32_t i = 0; i < 6; i++) smu_tables[clk][320 + i] = counts[i];
    smu_tables[met].assign(148, 0);
    // The offsets of the clocks, the activity, the socket power and the two temperatures are
    // repeated in the layout table of apply_apu_load(). Moving one here means moving it there too,
    // or a load would raise the wrong field.
    set_table16(met, 2 * 17, 1200);   // current GFX clock
    set_table16(met, 2 * 15, 1333);   // current fabric clock
    set_table16(met, 36, 1100);       // average GFX clock
    set_table16(met, 44, 4250);       // GFX activity 42.5 %
    set_table16(met, 48, 850);        // GFX voltage
    set_table16(met, 50, 900);        // SOC voltage
    set_table16(met, 62, 12);         // socket power
    set_table16(met, 120, 5520);      // GFX temperature
    set_table16(met, 122, 6130);      // SOC temperature
    set_table16(met, 128, 25);        // STAPM nominal limit
    set_table16(met, 130, 25);
  } else if (b.chip == CHIP_VEROZUD) {
    const uint32_t metrics_bytes = b.if_version < 3 ? 100 : 168;
    table_bytes = {{wm, 124}, {clk, 304}, {met, metrics_bytes}};
    // SOC clocks lie at 84 and their voltages at 208, in separate arrays and not in pairs. VCN
    // pairs start at 168, fabric triples at 240 and the graphics limits at 288. Ranges without a
    // write below stay zero.
    smu_tables[clk].assign(304, 0);
    const uint32_t soc[7] = {200, 400, 600, 800, 1000, 1100, 1200};
    for (uint32_t i = 0; i < 7; i++) {
      set_table32(clk, 84 + 4 * i, soc[i]);
      set_table32(clk, 208 + 4 * i, 700 + 10 * i);
    }
    for (uint32_t i = 0; i < 5; i++) {
      set_table32(clk, 168 + 8 * i, 400 + 150 * i);   // VCN clock
      set_table32(clk, 168 + 8 * i + 4, 300 + 150 * i);
    }
    // Each state takes 12 bytes, so state 1 starts at 252 and the last one ends at 288, just where
    // the graphics limits begin.
    const uint32_t df[4][3] = {{1600, 1600, 900}, {1333, 1333, 850}, {1066, 1066, 800}, {800, 800, 750}};
    for (uint32_t i = 0; i < 4; i++)
      for (uint32_t k = 0; k < 3; k++) set_table32(clk, 240 + 12 * i + 4 * k, df[i][k]);
    set_table32(clk, 288, b.gfx_min);
    set_table32(clk, 292, b.gfx_max);
    const uint8_t counts[6] = {4, 7, 7, 7, 7, 5};
    for (uint32_t i = 0; i < 6; i++) smu_tables[clk][296 + i] = counts[i];
    smu_tables[met].assign(metrics_bytes, 0);
    // The two layouts differ in more than offsets: the older one gives activity in hundredths of a
    // percent (3700) and eight core clocks, the newer one whole percents (37) and four core
    // clocks.
    if (b.if_version < 3) {
      set_table16(met, 0, 1500);   // GFX clock
      set_table16(met, 8, 1333);   // memory clock
      set_table16(met, 12, 3700);  // GFX activity 37 %
      set_table16(met, 34, 9);     // socket power
      for (uint32_t i = 0; i < 8; i++) set_table16(met, 36 + 2 * i, uint16_t(3000 + i));
      set_table16(met, 92, 4800);
      set_table16(met, 94, 5100);
    } else {
      set_table16(met, 0, 1500);
      set_table16(met, 8, 1333);
      set_table16(met, 12, 37);
      set_table16(met, 42, 9);
      for (uint32_t i = 0; i < 4; i++) set_table16(met, 44 + 2 * i, uint16_t(3000 + i));
      set_table16(met, 72, 4800);
      set_table16(met, 74, 5100);
      // The newer layout has an average clock of its own, which is why apply_apu_load() raises
      // offset 80 as well as offset 0 for it.
      set_table16(met, 80 + 0, 1400);   // average GFX clock
    }
  } else if (b.chip == CHIP_VUDAZI_ROZEV) {
    // There is no clock table for this board, and apply_apu_load() leaves its metrics as they are,
    // so these values stay fixed under load.
    table_bytes = {{met, 244}};
    smu_tables[met].assign(244, 0);
    set_table16(met, 68, 1800);    // current GFX clock
    set_table16(met, 70, 5050);    // GFX temperature
    set_table16(met, 78, 1600);    // memory clock
    // Voltages and socket power are 32 bits wide in this layout, while the clocks and temperatures
    // around them are 16 bits; using the wrong width would leave or overwrite two bytes of the
    // neighbouring field.
    set_table32(met, 80, 900);     // SOC voltage
    set_table32(met, 84, 1050);    // GFX voltage
    set_table32(met, 104, 1000);   // socket power
    set_table16(met, 108, 6000);
  } else if (b.chip == CHIP_VEZUDO_DURO) {
    // The clock table is as long as Ver Ozud's but arranged differently: SOC clocks at 96, VCN at
    // 128, VCN D at 160, SOC voltages at 192, fabric states at 224 and the counts at 288.
    table_bytes = {{wm, 124}, {clk, 304}, {met, 116}};
    smu_tables[clk].assign(304, 0);
    // SOC, VCN and VCN D levels ascending; data-fabric p-states {fabric,
    // memory, voltage}, p-state 0 the highest; then the counts.
    const uint32_t soc[5] = {400, 600, 800, 1000, 1200};
    const uint32_t vcn[4][2] = {{400, 300}, {600, 500}, {800, 700}, {1000, 900}};
    const uint32_t df[4][3] = {{1600, 2400, 900}, {1400, 2000, 850}, {1200, 1600, 800}, {400, 800, 750}};
    for (uint32_t i = 0; i < 5; i++) {
      set_table32(clk, 96 + 4 * i, soc[i]);
      set_table32(clk, 192 + 4 * i, 700 + 10 * i);
    }
    for (uint32_t i = 0; i < 4; i++) {
      set_table32(clk, 128 + 4 * i, vcn[i][0]);
      set_table32(clk, 160 + 4 * i, vcn[i][1]);
      // A state holds three words but takes 16 bytes, so the fourth word stays zero. State 3
      // starts at 272 and its last value ends at 284, below the counts.
      for (uint32_t k = 0; k < 3; k++) set_table32(clk, 224 + 16 * i + 4 * k, df[i][k]);
    }
    const uint8_t counts[5] = {4, 4, 5, 4, 4};   // DCF, display, SOC, VCN, data-fabric p-states
    // Five counts fill 288 to 292; the three zero bytes after them bring the graphics limits to
    // the word boundary at 296.
    for (uint32_t i = 0; i < 5; i++) smu_tables[clk][288 + i] = counts[i];
    set_table32(clk, 296, b.gfx_min);
    set_table32(clk, 300, b.gfx_max);
    smu_tables[met].assign(116, 0);
    const uint16_t head[] = {1700, 800, 600, 500, 1600};   // GFX, SOC, VCN, VCN D, memory clocks
    // Fills bytes 0 to 9. Bytes 10 and 11 are left at zero before the activity at 12.
    for (uint32_t i = 0; i < 5; i++) set_table16(met, 2 * i, head[i]);
    set_table16(met, 12, 4500);   // GFX activity 45 %
    set_table16(met, 14, 10);     // VCN activity
    set_table16(met, 16, 900);    // GFX core voltage
    set_table16(met, 18, 850);    // SOC voltage
    set_table16(met, 24, 7);      // core power
    set_table16(met, 26, 3);      // SOC power
    // Three arrays of eight 16-bit values lie back to back at 28, 44 and 60 and end exactly at 76,
    // where the L3 clock follows. Each core gets its own value, so a reader that mixes up the
    // order is noticed.
    for (uint32_t i = 0; i < 8; i++) {
      set_table16(met, 28 + 2 * i, uint16_t(3000 + i));   // core clocks
      set_table16(met, 44 + 2 * i, uint16_t(2 + i));      // core powers
      set_table16(met, 60 + 2 * i, uint16_t(5000 + i));   // core temperatures
    }
    set_table16(met, 76, 2900);   // L3 clock
    set_table16(met, 78, 5200);   // L3 temperature
    set_table16(met, 80, 5520);   // GFX temperature
    set_table16(met, 82, 6130);   // SOC temperature
    set_table16(met, 84, 0x11);   // throttler status
    set_table16(met, 86, 15);     // socket power (W)
    set_table16(met, 88, 25);     // STAPM nominal limit (W)
    set_table16(met, 90, 25);     // STAPM current limit (W)
    // This is the one 32-bit value in the table and it is in milliwatts, while the socket power at
    // 86 is in watts. The bytes from 96 to the end stay zero.
    set_table32(met, 92, 12000);  // APU power (mW)
  }
}

// Raises the idle values in the caller's buffer in proportion to the engine load, taken as a
// percentage. It must be given a buffer with idle values: running it twice on the same one would
// raise them twice. With no load the buffer is left alone.
void Mp1Model::apply_apu_load(std::vector<uint8_t>* metrics) const {
  const uint32_t load = gpu_.engine_load();
  if (!load) return;
  std::vector<uint8_t>& m = *metrics;
  // Moves a 16-bit value from idle towards top by the load's share. On Vezudo Duro, a clock of
  // 1700 with a maximum of 2200 and a load of 50 becomes 1700 + 500 * 50 / 100 = 1950. Multiplying
  // first keeps the fraction from being lost to integer division. A value already at or above top
  // is kept, so load never lowers a reading.
  auto rise = [&](uint32_t o, uint32_t top) {
    // A metrics buffer shorter than the layout is skipped field by field instead of being read
    // past its end.
    if (o + 2 > m.size()) return;
    const uint32_t idle = uint32_t(m[o] | m[o + 1] << 8);
    const uint32_t v = top > idle ? idle + (top - idle) * load / 100 : idle;
    m[o] = uint8_t(v);
    m[o + 1] = uint8_t(v >> 8);
  };
  // Byte offsets: GFX clocks (current, average), GFX activity and its
  // full scale, socket power, GFX and SOC temperatures (centi-degrees).
  struct Layout {
    uint32_t clk, avg, activity, full, power, gfx_temp, soc_temp;
  };
  // The older Ver Ozud layout is tested before the general Ver Ozud case, which would otherwise
  // take both. A layout without an average clock of its own repeats the offset of the current one.
  // Chips not named here return with their metrics unchanged.
  Layout l{};
  if (apu_.chip == CHIP_VAZEZI) l = {34, 36, 44, 10000, 62, 120, 122};
  else if (apu_.chip == CHIP_VEROZUD && apu_.if_version < 3) l = {0, 0, 12, 10000, 34, 92, 94};
  else if (apu_.chip == CHIP_VEROZUD) l = {0, 80, 12, 100, 42, 72, 74};
  else if (apu_.chip == CHIP_VEZUDO_DURO) l = {0, 0, 12, 10000, 86, 80, 82};
  else return;
  rise(l.clk, apu_.gfx_max);
  // Without this test a shared offset would be raised twice: 1700 would go to 1950 and then to
  // 2075 in the example above.
  if (l.avg != l.clk) rise(l.avg, apu_.gfx_max);
  // The full scale depends on the layout's unit, 10000 for hundredths of a percent and 100 for
  // whole percents. An idle 4250 at half load gives 7125.
  rise(l.activity, l.full);
  // The limit is kept in milliwatts and the field is in watts. A new fast limit set through the
  // mailbox therefore also moves the power reported under load.
  rise(l.power, apu_.fast_ppt_mw / 1000);
  // The top is 25 degrees above whatever the buffer holds, so a load of 40 adds 10 degrees. The
  // length is tested first because the old value is read here, before rise() makes its own check.
  for (uint32_t o : {l.gfx_temp, l.soc_temp})
    if (o + 2 <= m.size()) rise(o, uint32_t(m[o] | m[o + 1] << 8) + 2500);
}

// Takes the driver's common message, not the firmware's number. True means that the request was
// answered here; false leaves it to the caller. The response is already set to OK in both cases,
// so a caller that gets false has to decide on the response itself. Requests that only store
// something leave the reply untouched.
bool Mp1Model::apu_dispatch(uint32_t g, uint32_t arg, uint32_t* reply, uint32_t* response) {
  using orv::regs::SMU_RESP_OK;
  *response = SMU_RESP_OK;
  switch (g) {
    case SMU_MSG_GetMinGfxclkFrequency: *reply = apu_.gfx_min; return true;
    case SMU_MSG_GetMaxGfxclkFrequency: *reply = apu_.gfx_max; return true;
    case SMU_MSG_GetFclkFrequency: *reply = apu_.fclk; return true;
    case SMU_MSG_GetSlowPPTLimit: *reply = apu_.slow_ppt_mw; return true;
    case SMU_MSG_GetFastPPTLimit: *reply = apu_.fast_ppt_mw; return true;
    // The new limit is stored as given, without a range check, and the matching Get message
    // returns it from then on.
    case SMU_MSG_SetSlowPPTLimit: apu_.slow_ppt_mw = arg; return true;
    case SMU_MSG_SetFastPPTLimit: apu_.fast_ppt_mw = arg; return true;
    // The status changes within the call, with no delay to simulate the power-down.
    case SMU_MSG_AllowGfxOff: set_gfx_status(kGfxOff); return true;
    // With gfx_never_on set, the status stops at the transition value, so a test can see how a
    // driver behaves when graphics does not come back.
    case SMU_MSG_DisallowGfxOff: set_gfx_status(gfx_never_on ? kGfxInTransition : kGfxOn); return true;
    // The request is only recorded for a test to look at; the clocks in the metrics table do not
    // follow it.
    case SMU_MSG_RequestGfxclk: gfxclk_request = arg; return true;
    case SMU_MSG_ForceGfxVid: forced_vid = arg; return true;
    // The value -1 records that nothing is forced any more.
    case SMU_MSG_UnforceGfxVid: forced_vid = -1; return true;
    case SMU_MSG_RequestActiveWgp: active_wgp_request = arg; return true;
    default: return false;
  }
}

}  // namespace sim
