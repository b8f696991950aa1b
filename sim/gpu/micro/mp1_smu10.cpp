// The SMU10 firmware's message numbers (Daded), as its SMU manager sends
// them, mapped onto the MP1 model's generic operations.  Its transfers carry
// the firmware's own table numbers (1 watermarks, 4 DPM clocks).
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu10.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/mp1_smu9.h"

#include <memory>

namespace sim {

const Mp1Numbering& mp1_daded_numbering() {
  using namespace orv;
  using namespace orv::pk;
  static const Mp1Numbering n{
      {{SMU10_MSG_GetSmuVersion, SMU_MSG_GetSmuVersion},
       {SMU10_MSG_GetDriverIfVersion, SMU_MSG_GetDriverIfVersion},
       {SMU10_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrHigh},
       {SMU10_MSG_SetDriverDramAddrLow, SMU_MSG_SetDriverDramAddrLow},
       {SMU10_MSG_TransferTableSmu2Dram, SMU_MSG_TransferTableSmu2Dram},
       {SMU10_MSG_TransferTableDram2Smu, SMU_MSG_TransferTableDram2Smu},
       // The back end's messages.
       {SMU10_MSG_AllowGfxOff, SMU_MSG_AllowGfxOff},
       {SMU10_MSG_DisallowGfxOff, SMU_MSG_DisallowGfxOff},
       {SMU10_MSG_PowerDownVcn, SMU_MSG_PowerDownVcn},
       {SMU10_MSG_PowerUpVcn, SMU_MSG_PowerUpVcn},
       {SMU10_MSG_PowerDownSdma, SMU_MSG_PowerDownSdma},
       {SMU10_MSG_PowerUpSdma, SMU_MSG_PowerUpSdma},
       {SMU10_MSG_SetHardMinVcn, SMU_MSG_SetHardMinVcn},
       {SMU10_MSG_SetHardMinFclkByFreq, SMU_MSG_SetHardMinFclkByFreq},
       {SMU10_MSG_ActiveProcessNotify, SMU_MSG_ActiveProcessNotify},
       {SMU10_MSG_SetDisplayCount, SMU_MSG_NumOfDisplays},
       {SMU10_MSG_DeviceDriverReset, SMU_MSG_GfxDeviceDriverReset},
       {SMU10_MSG_SetHardMinDcefclkByFreq, SMU_MSG_SetHardMinDcfclkByFreq},
       {SMU10_MSG_SetHardMinSocclkByFreq, SMU_MSG_SetHardMinSocclkByFreq},
       {SMU10_MSG_SetMinDeepSleepDcefclk, SMU_MSG_SetMinDeepSleepDcefclk},
       {SMU10_MSG_GetGfxclkFrequency, SMU_MSG_GetGfxclkFrequency},
       {SMU10_MSG_GetFclkFrequency, SMU_MSG_GetFclkFrequency},
       {SMU10_MSG_GetMinGfxclkFrequency, SMU_MSG_GetMinGfxclkFrequency},
       {SMU10_MSG_GetMaxGfxclkFrequency, SMU_MSG_GetMaxGfxclkFrequency},
       {SMU10_MSG_SetGfxCGPG, SMU_MSG_SetGfxCGPG},
       {SMU10_MSG_SetSoftMaxGfxClk, SMU_MSG_SetSoftMaxGfxClk},
       {SMU10_MSG_SetHardMinGfxClk, SMU_MSG_SetHardMinGfxClk},
       {SMU10_MSG_SetSoftMaxSocclkByFreq, SMU_MSG_SetSoftMaxSocclkByFreq},
       {SMU10_MSG_SetSoftMaxFclkByFreq, SMU_MSG_SetSoftMaxFclkByFreq},
       {SMU10_MSG_SetSoftMaxVcn, SMU_MSG_SetSoftMaxVcn},
       {SMU10_MSG_PowerGateMmHub, SMU_MSG_PowerGateMmHub},
       {SMU10_MSG_NotifySmuEnablePwe, SMU_MSG_UpdatePmeRestore},
       {SMU10_MSG_GpuChangeState, SMU_MSG_GpuChangeState},
       {SMU10_MSG_GetAverageGfxActivity, SMU_MSG_GetAverageGfxActivity}},
      {{SMU_TABLE_WATERMARKS, SMU10_TABLE_ID_WATERMARKS}, {SMU_TABLE_DPMCLOCKS, SMU10_TABLE_ID_DPMCLOCKS}}};
  return n;
}

namespace {

// Daded's firmware behind the back end's messages: the GFX clock range and
// the clocks it runs at, the limits the driver sets by frequency and the
// display's clock needs.
class Smu10Firmware : public Mp1Firmware {
 public:
  bool answer(Mp1Model& mp1, uint32_t, uint32_t g, uint32_t arg, uint32_t* reply, uint32_t* response) override {
    using namespace orv;
    *response = regs::SMU_RESP_OK;
    Mp1Model::Smu10State& s = mp1.smu10;
    // The running firmware's sensors follow the engines' load: the die
    // temperature in the thermal block's current-temperature register (the
    // hook goes in at the first message it answers), the GFX clock (from
    // the hard minimum towards the soft maximum) and the activity.
    Gpu& gpu = mp1.gpu();
    if (!thermal_hooked_) {
      thermal_hooked_ = true;
      if (const uint32_t thm = gpu.profile().base(THM_HWIP, 0, 0))
        gpu.regs().on_read(4 * (thm + regs::thm10_mmTHM_TCON_CUR_TMP), [&gpu](uint32_t, uint32_t stored) {
          return (stored & ~regs::thm10_CUR_TEMP_MASK) |
                 ((gpu.temperature_mdeg() / 1000) << regs::thm10_CUR_TEMP_SHIFT & regs::thm10_CUR_TEMP_MASK);
        });
    }
    const uint32_t load = gpu.engine_load();
    switch (g) {
      case SMU_MSG_GetMinGfxclkFrequency: *reply = s.gfx_min; return true;
      case SMU_MSG_GetMaxGfxclkFrequency: *reply = s.gfx_max; return true;
      case SMU_MSG_GetGfxclkFrequency: {
        const uint32_t cap = s.soft_max_gfx ? s.soft_max_gfx : s.gfx_max;
        *reply = s.hard_min_gfx > s.gfx_min ? s.hard_min_gfx : s.gfx_min;
        if (cap > *reply) *reply += (cap - *reply) * load / 100;
        if (s.soft_max_gfx && *reply > s.soft_max_gfx) *reply = s.soft_max_gfx;
        return true;
      }
      case SMU_MSG_GetFclkFrequency: *reply = s.hard_min_fclk ? s.hard_min_fclk : s.fclk; return true;
      case SMU_MSG_SetHardMinGfxClk: s.hard_min_gfx = arg; return true;
      case SMU_MSG_SetSoftMaxGfxClk: s.soft_max_gfx = arg; return true;
      case SMU_MSG_SetHardMinFclkByFreq: s.hard_min_fclk = arg; return true;
      case SMU_MSG_SetSoftMaxFclkByFreq: s.soft_max_fclk = arg; return true;
      case SMU_MSG_SetHardMinSocclkByFreq: s.hard_min_socclk = arg; return true;
      case SMU_MSG_SetSoftMaxSocclkByFreq: s.soft_max_socclk = arg; return true;
      case SMU_MSG_SetHardMinDcfclkByFreq: s.dcefclk_requests.push_back(arg); return true;
      case SMU_MSG_NumOfDisplays: s.displays = arg; return true;
      case SMU_MSG_GetAverageGfxActivity: *reply = 12 + 88 * load / 100; return true;
      default: return false;
    }
  }
  const char* name(uint32_t) const override { return nullptr; }

 private:
  bool thermal_hooked_ = false;
};

}  // namespace

void load_smu10_board(Mp1Model& mp1) {
  mp1.smu_version = 0x001E4600;   // 30.70.0
  mp1.if_version = 7;
  mp1.table_bytes = {{orv::pk::SMU10_TABLE_ID_WATERMARKS, 124}, {orv::pk::SMU10_TABLE_ID_DPMCLOCKS, 160}};
  // The DPM clock table: {MHz, voltage} of 4 DCEF clocks at 0, 8 SOC clocks
  // at 32, 4 fabric clocks at 96 and 4 memory clocks at 128.
  std::vector<uint8_t>& t = mp1.smu_tables[orv::pk::SMU10_TABLE_ID_DPMCLOCKS];
  t.assign(160, 0);
  auto put = [&](uint32_t at, uint32_t mhz, uint32_t mv) {
    for (uint32_t k = 0; k < 4; k++) {
      t[at + k] = uint8_t(mhz >> (8 * k));
      t[at + 4 + k] = uint8_t(mv >> (8 * k));
    }
  };
  const uint32_t dcef[4] = {300, 600, 600, 600}, soc[8] = {200, 309, 400, 480, 600, 722, 722, 722},
                 fclk[4] = {400, 933, 1067, 1200}, mem[4] = {400, 933, 1067, 1200}, mv[4] = {2600, 3000, 3200, 3600};
  for (uint32_t i = 0; i < 4; i++) put(8 * i, dcef[i], mv[i]);
  for (uint32_t i = 0; i < 8; i++) put(32 + 8 * i, soc[i], mv[i / 2]);
  for (uint32_t i = 0; i < 4; i++) put(96 + 8 * i, fclk[i], mv[i]);
  for (uint32_t i = 0; i < 4; i++) put(128 + 8 * i, mem[i], mv[i]);
  mp1.set_firmware(std::make_unique<Smu10Firmware>());
  mp1.start();   // the platform started it
}

}  // namespace sim
