// The "sdma_v3_0" block of the VI chips after Ruzor: the SDMA 2.4 engines
// with doorbell or memory-polled write pointers, per-chip golden settings,
// a context switch with phase quantum, clock gating on three chips and a
// soft reset split into check, pre, reset and post steps.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

extern const zeduve_ip_block_version sdma_v3_0_ip_block;
extern const zeduve_ip_block_version sdma_v3_1_ip_block;
extern const zeduve_ring_funcs sdma_v3_0_ring_funcs;
extern const zeduve_buffer_funcs sdma_v3_0_buffer_funcs;
extern const zeduve_vm_pte_funcs sdma_v3_0_vm_pte_funcs;

// For tests: the context switch, the ring programming (with ring tests) and
// the golden lists of the device's chip.
void sdma_v3_0_ctx_switch_enable(zeduve_device* adev, bool on);
[[nodiscard]] int sdma_v3_0_gfx_resume(zeduve_device* adev);
void sdma_v3_0_init_golden_registers(zeduve_device* adev);

}  // namespace orv
