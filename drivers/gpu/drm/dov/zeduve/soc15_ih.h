// The IH blocks of the SOC15 and NV families: zeda10_ih (4.0), zeda20_ih
// (4.2) and ziza10_ih (5.0).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_ip_block_version zeda10_ih_ip_block;
extern const zeduve_ip_block_version zeda20_ih_ip_block;
extern const zeduve_ip_block_version ziza10_ih_ip_block;

// The device's clock-gating flag for the IH.
inline constexpr u32 ZEDUVE_CG_SUPPORT_IH_CG = 1u << 27;

}  // namespace orv
