// The SMU10 firmware's message numbers (Daded), as its SMU manager sends
// them, mapped onto the MP1 model's generic operations.  Its transfers carry
// the firmware's own table numbers (1 watermarks, 4 DPM clocks).
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "sim/gpu/micro/mp1_model.h"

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

}  // namespace sim
