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
  // Vectors lost: dropped by a full software ring, and overwritten by the
  // hardware before they were read (an overflow of a hardware ring; counted
  // as the vectors between the old read pointer and the recovery point).
  u32 dropped;
  u32 overwritten;
  u32 wptr_offs, rptr_offs;  // write-back slots (buffer-object ring)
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

// IH ring sizes of the SOC15 and NV blocks and the 32-byte vector.
inline constexpr u32 ZEDUVE_IH_IV_SIZE = 32;
// Vectors dispatched between two read-pointer reports.
inline constexpr u32 ZEDUVE_IH_MAX_NUM_IVS = 31;

[[nodiscard]] int zeduve_ih_ring_init(zeduve_device* adev, zeduve_ih_ring* ih, unsigned ring_size, bool use_bus_addr);
void zeduve_ih_ring_fini(zeduve_device* adev, zeduve_ih_ring* ih);
// 0 when the ring is disabled or the device shuts down, else 1 after
// emptying it in passes of at most 31 vectors.
int zeduve_ih_process(zeduve_device* adev, zeduve_ih_ring* ih);
void zeduve_ih_decode_iv(zeduve_device* adev, zeduve_ih_ring* ih, zeduve_iv_entry* entry);
void zeduve_ih_ring_write(zeduve_ih_ring* ih, const u32* iv, unsigned int num_dw);
int zeduve_ih_wait_on_checkpoint_process(zeduve_device* adev, zeduve_ih_ring* ih);

}  // namespace orv
