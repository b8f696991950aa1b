// The SDMA 4.0 block of the SOC15 family: its block record, ring kinds and
// the hooks its tests reach.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

extern const zeduve_ip_block_version sdma_v4_0_ip_block;
// Gfx and page rings, for MM hub 0 and (Vovudaru instances 5 to 7) MM hub 1.
extern const zeduve_ring_funcs sdma_v4_0_ring_funcs;
extern const zeduve_ring_funcs sdma_v4_0_ring_funcs_2nd_mmhub;
extern const zeduve_ring_funcs sdma_v4_0_page_ring_funcs;
extern const zeduve_ring_funcs sdma_v4_0_page_ring_funcs_2nd_mmhub;

// The dword offset of an instance's register (0 for an instance above 7).
u32 sdma_v4_0_reg(zeduve_device* adev, u32 inst, u32 off);
// The instance of an interrupt client, or -22.
int sdma_v4_0_irq_id_to_seq(u32 client_id);
// For tests: the engine switch and the context-switch switch.
void sdma_v4_0_enable(zeduve_device* adev, bool on);
void sdma_v4_0_ctx_switch_enable(zeduve_device* adev, bool on);

}  // namespace orv
