// UMC 6.0 (Zeda 10): the one start-up register of every channel.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"

namespace orv {

using namespace regs;

void umc_v6_0_init_registers(zeduve_device* adev) {
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j)
      WREG32((umc_v6_0_INIT_REG_BYTE + i * umc_v6_0_INIT_INSTANCE_BYTES + j * umc_v6_0_INIT_CHANNEL_BYTES) / 4,
             umc_v6_0_INIT_VALUE);
}

const zeduve_umc_funcs umc_v6_0_funcs = {.init_registers = umc_v6_0_init_registers};

}  // namespace orv
