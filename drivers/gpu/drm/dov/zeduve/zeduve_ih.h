// The interrupt-handler (IH) ring: the GPU writes each interrupt as a vector
// into a ring in memory and advances a write pointer; the driver reads
// vectors at its read pointer and reports the new read pointer back.
//
// The interrupt path's pre-filter reads only `enabled` and `rptr` and calls
// the active IH block's `get_wptr`; the ring operations and the IH blocks
// themselves fill in the rest.
#pragma once

#include "include/kernel/types.h"
#include "include/kernel/wait.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct zeduve_iv_entry;

struct zeduve_ih_ring {
  u32 ring_size;       // bytes, a power of two times 4; 0: the ring does not exist
  u32 ptr_mask;        // ring_size - 1; pointers are byte offsets masked with it
  u32 doorbell_index;  // in 32-bit doorbell units
  bool use_doorbell;   // the read pointer goes to the doorbell, not the register
  bool use_bus_addr;   // DMA-coherent system memory instead of a GTT buffer object
  zeduve_bo* ring_obj; // the buffer object holding the ring (GTT case), or null
  volatile u32* ring;  // CPU view of the ring's dwords
  u64 gpu_addr;        // where the IH block writes
  u64 wptr_addr;       // write-pointer copy the hardware writes back: GPU address
  volatile u32* wptr_cpu;  // ... and CPU view
  u64 rptr_addr;       // read-pointer copy: GPU address
  volatile u32* rptr_cpu;  // ... and CPU view
  bool enabled;        // serviced; set and cleared by the IH block
  u32 rptr;            // byte offset of the next vector to read
  // Dword offsets of the ring's registers: base, base high, control, write
  // pointer, read pointer, doorbell read-pointer control, write-back address
  // low and high, and the security processor's id of the control register.
  u32 ih_regs[9];
  wait_queue_head wait_process;  // checkpoint waiters, woken after every pass
};

// The active IH block's operations.
struct zeduve_ih_funcs {
  // The current write pointer masked with ptr_mask; handles ring overflow.
  // Runs in interrupt context and from the polling thread with interrupts
  // masked; does not sleep.
  u32 (*get_wptr)(zeduve_device* adev, zeduve_ih_ring* ih);
  // Decodes the vector at rptr into an entry and advances rptr by its size.
  void (*decode_iv)(zeduve_device* adev, zeduve_ih_ring* ih, zeduve_iv_entry* entry);
  // Reports rptr to the hardware.
  void (*set_rptr)(zeduve_device* adev, zeduve_ih_ring* ih);
};

}  // namespace orv
