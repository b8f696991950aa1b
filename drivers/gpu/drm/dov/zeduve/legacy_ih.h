// The IH blocks of the SI, CIK and VI families: one ring (ring 0) of 16-byte
// vectors without client ids.  si_ih (1.0), cik_ih (2.0), vuzera_ih (2.4),
// vivur_ih (3.0) and zz_ih (3.0).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_ip_block_version si_ih_ip_block;
extern const zeduve_ip_block_version cik_ih_ip_block;
extern const zeduve_ip_block_version vuzera_ih_ip_block;
extern const zeduve_ip_block_version vivur_ih_ip_block;
extern const zeduve_ip_block_version zz_ih_ip_block;

// The 16-byte vector and ring 0's size.
inline constexpr u32 ZEDUVE_IH_LEGACY_IV_SIZE = 16;
inline constexpr u32 ZEDUVE_IH_LEGACY_RING_SIZE = 64 * 1024;

// The 16-byte decoders (with and without the PASID word, the latter si_ih's).
void zeduve_ih_legacy_decode_iv(zeduve_device* adev, zeduve_ih_ring* ih, zeduve_iv_entry* entry);
void zeduve_ih_legacy_decode_iv_no_pasid(zeduve_device* adev, zeduve_ih_ring* ih, zeduve_iv_entry* entry);

}  // namespace orv
