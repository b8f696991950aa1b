// Helpers the two data-fabric versions share.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/hdp.h"

namespace orv {

u32 df_rreg(zeduve_device* adev, u32 off);
void df_wreg(zeduve_device* adev, u32 off, u32 v);
void df_enable_broadcast_mode(zeduve_device* adev, bool enable);
// Broadcast on, the gater's mode (15-cycle delay when enabling with DF
// gating supported, else off), broadcast off.
void df_program_mgcg(zeduve_device* adev, bool enable);
void df_get_clockgating_state(zeduve_device* adev, u32* flags);
// The channel count of an interleave code; 1 past the table.
u32 df_channels_of(const u8* table, u32 entries, u32 code);

}  // namespace orv
