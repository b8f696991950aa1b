// The SMU10 firmware's message numbers (Daded), as its SMU manager sends
// them, mapped onto the MP1 model's generic operations.  Its transfers carry
// the firmware's own table numbers (1 watermarks, 4 DPM clocks).
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "sim/gpu/mp1_model.h"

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
       {SMU10_MSG_TransferTableDram2Smu, SMU_MSG_TransferTableDram2Smu}},
      {{SMU_TABLE_WATERMARKS, SMU10_TABLE_ID_WATERMARKS}, {SMU_TABLE_DPMCLOCKS, SMU10_TABLE_ID_DPMCLOCKS}}};
  return n;
}

}  // namespace sim
