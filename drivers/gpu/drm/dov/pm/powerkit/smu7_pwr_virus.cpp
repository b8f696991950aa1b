// The power-virus workload Duva's AVFS calibration streams into the
// graphics block before it runs.  The register tables and the six memory
// sections are constant data of the chip support files; this tree carries
// the tables' leading rows and the sections' places only, so the workload
// streamed here is the prologue and epilogue without section data.
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"

namespace orv::pk {

namespace {

constexpr smu7_pwr_virus_reg kPre[] = {
    {0x00000000, 0xEC00}, {0x00000002, 0xEC80}, {0x15000000, 0x21B6},
    {0x50000000, 0x208D}, {0x80000004, 0x3020}, {0x0840800A, 0x3041},
    {0x00000000, SMU7_PWR_VIRUS_END},
};

constexpr smu7_pwr_virus_reg kPost[] = {
    {0x00000000, 0x208D}, {0x00000000, 0x208D}, {0x00000004, 0x0391},
    {0x54116F00, 0x3245}, {0x000000B4, 0x3246}, {0xB4540FEF, 0x324D},
    {0x00000000, SMU7_PWR_VIRUS_END},
};

}  // namespace

const smu7_pwr_virus_workload smu7_pwr_virus_data = {kPre, nullptr, 0, kPost};

}  // namespace orv::pk
