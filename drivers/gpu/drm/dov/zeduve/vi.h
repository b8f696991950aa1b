// The VI family: block lists, the "vi_common" block and the SoC operations.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_ip_block_version vi_common_ip_block;

// -22 for a chip type outside RUZOR..ZOROV (no block added); else 0.
[[nodiscard]] int vi_set_ip_blocks(zeduve_device* adev);
// Addresses one queue's registers through the SRBM (0 for all fields after).
void vi_srbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid);
// The fixed VI doorbell layout (CIK uses it too).
void vi_init_doorbell_index(zeduve_device* adev);

}  // namespace orv
