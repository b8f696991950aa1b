// The SDMA 5.x blocks of the NV family: their block records, ring kinds,
// interrupt clients and the hooks their tests reach.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

// Interrupt source ids of the SDMA engines.
inline constexpr u32 ZEDUVE_SDMA_SRCID_TRAP = 224;
inline constexpr u32 ZEDUVE_SDMA_SRCID_SRAM_ECC = 228;
inline constexpr u32 ZEDUVE_SDMA_SRCID_VM_HOLE = 242;
inline constexpr u32 ZEDUVE_SDMA_SRCID_DOORBELL_INVALID = 244;
inline constexpr u32 ZEDUVE_SDMA_SRCID_POOL_TIMEOUT = 246;
inline constexpr u32 ZEDUVE_SDMA_SRCID_SRBM_WRITE = 247;
// Interrupt clients of the SDMA 5.x instances 0 to 3.
inline constexpr u32 ZEDUVE_SDMA5_CLIENT_SDMA0 = 8;
inline constexpr u32 ZEDUVE_SDMA5_CLIENT_SDMA1 = 9;
inline constexpr u32 ZEDUVE_SDMA5_CLIENT_SDMA2 = 1;
inline constexpr u32 ZEDUVE_SDMA5_CLIENT_SDMA3 = 5;

extern const zeduve_ip_block_version sdma_v5_0_ip_block;
extern const zeduve_ring_funcs sdma_v5_0_ring_funcs;

extern const zeduve_ip_block_version sdma_v5_2_ip_block;
extern const zeduve_ring_funcs sdma_v5_2_ring_funcs;
// The dword offset of an SDMA 5.2 instance's register (instances 2 and 3 in
// GC segment 2), and the soft reset of every instance.
u32 sdma_v5_2_reg(zeduve_device* adev, u32 inst, u32 off);
int sdma_v5_2_soft_reset(zeduve_device* adev);

// For tests: the gfx resume (with ring tests) and the engine switch.
int sdma_v5_0_gfx_resume(zeduve_device* adev);
void sdma_v5_0_enable(zeduve_device* adev, bool on);

}  // namespace orv
