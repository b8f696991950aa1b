// The SMU 9 firmwares' message numbers, as the Zeda10 and Zeda12 SMU
// managers send them, mapped onto the model's generic operations.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "sim/gpu/micro/mp1_model.h"

namespace sim {

const Mp1Numbering& mp1_zeda10_numbering() {
  using namespace orv;
  using namespace orv::pk;
  static const Mp1Numbering n{
      {{ZEDA10_MSG_GetDriverIfVersion, SMU_MSG_GetDriverIfVersion},
       {ZEDA10_MSG_EnableSmuFeatures, SMU_MSG_EnableSmuFeaturesLow},
       {ZEDA10_MSG_DisableSmuFeatures, SMU_MSG_DisableSmuFeaturesLow},
       {ZEDA10_MSG_GetEnabledSmuFeatures, SMU_MSG_GetEnabledSmuFeaturesLow},
       {ZEDA10_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrHigh},
       {ZEDA10_MSG_SetDriverDramAddrLow, SMU_MSG_SetDriverDramAddrLow},
       {ZEDA10_MSG_SetToolsDramAddrHigh, SMU_MSG_SetToolsDramAddrHigh},
       {ZEDA10_MSG_SetToolsDramAddrLow, SMU_MSG_SetToolsDramAddrLow},
       {ZEDA10_MSG_TransferTableSmu2Dram, SMU_MSG_TransferTableSmu2Dram},
       {ZEDA10_MSG_TransferTableDram2Smu, SMU_MSG_TransferTableDram2Smu}},
      {}};
  return n;
}

const Mp1Numbering& mp1_zeda12_numbering() {
  using namespace orv;
  using namespace orv::pk;
  static const Mp1Numbering n{
      {{ZEDA12_MSG_EnableSmuFeaturesLow, SMU_MSG_EnableSmuFeaturesLow},
       {ZEDA12_MSG_EnableSmuFeaturesHigh, SMU_MSG_EnableSmuFeaturesHigh},
       {ZEDA12_MSG_DisableSmuFeaturesLow, SMU_MSG_DisableSmuFeaturesLow},
       {ZEDA12_MSG_DisableSmuFeaturesHigh, SMU_MSG_DisableSmuFeaturesHigh},
       {ZEDA12_MSG_GetEnabledSmuFeaturesLow, SMU_MSG_GetEnabledSmuFeaturesLow},
       {ZEDA12_MSG_GetEnabledSmuFeaturesHigh, SMU_MSG_GetEnabledSmuFeaturesHigh},
       {ZEDA12_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrHigh},
       {ZEDA12_MSG_SetDriverDramAddrLow, SMU_MSG_SetDriverDramAddrLow},
       {ZEDA12_MSG_SetToolsDramAddrHigh, SMU_MSG_SetToolsDramAddrHigh},
       {ZEDA12_MSG_SetToolsDramAddrLow, SMU_MSG_SetToolsDramAddrLow},
       {ZEDA12_MSG_TransferTableSmu2Dram, SMU_MSG_TransferTableSmu2Dram},
       {ZEDA12_MSG_TransferTableDram2Smu, SMU_MSG_TransferTableDram2Smu}},
      {}};
  return n;
}

}  // namespace sim
