// The IH ring core: ring creation and teardown, the processing loop, the
// 32-byte vector decoder of the SOC15 and NV blocks, the software ring and
// the checkpoint wait.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/sched.h"
#include "include/kernel/dma-mapping.h"
#include "runtime/os/cpu.h"

namespace orv {

// Vectors enter a ring from the hardware or through zeduve_ih_ring_write, and zeduve_ih_process
// dispatches them from rptr up to the write pointer. Pointers are byte offsets that wrap with
// ptr_mask, and equal pointers mean an empty ring. After each pass the loop reports rptr and wakes
// the checkpoint waiters, which follow rptr across wraps. The ring must be initialised before any
// of this, and teardown relies on use_bus_addr and ring_size being unchanged since then.
static_assert(ZEDUVE_IH_IV_SIZE == 8 * sizeof(u32));

int zeduve_ih_ring_init(zeduve_device* adev, zeduve_ih_ring* ih, unsigned ring_size, bool use_bus_addr) {
  // A power of two of dwords, at least one.
  const u32 dwords = ring_size / 4;
  u32 k = 0;
  while ((1u << k) < dwords) ++k;
  // Rounds up to a power of two so that masking can wrap pointers: 1000 bytes are 250 dwords, k
  // becomes 8, and the ring gets 1024 bytes with mask 0x3ff.
  ih->ring_size = 4u << k;
  ih->ptr_mask = ih->ring_size - 1;
  ih->rptr = 0;
  ih->use_bus_addr = use_bus_addr;

  if (use_bus_addr) {
    // A repeated init keeps the memory and the wait queue and only resets the fields above.
    if (ih->ring) return 0;
    dma_addr_t bus = 0;
    void* cpu = dma_alloc_coherent(adev->dev, ih->ring_size + 8, &bus, GFP_KERNEL);
    if (!cpu) return -ENOMEM;
    ih->ring = static_cast<volatile u32*>(cpu);
    for (u32 i = 0; i < ih->ring_size / 4 + 2; ++i) ih->ring[i] = 0;
    ih->gpu_addr = bus;
    ih->wptr_addr = ih->gpu_addr + ih->ring_size;
    // The 8 extra bytes hold the pointer copies: in a 1024-byte ring the write pointer is dword
    // 256 and the read pointer dword 257.
    ih->wptr_cpu = &ih->ring[ih->ring_size / 4];
    ih->rptr_addr = ih->gpu_addr + ih->ring_size + 4;
    ih->rptr_cpu = &ih->ring[ih->ring_size / 4 + 1];
  } else {
    // The device core creates the write-back area after the memory
    // controller's hardware init; while no memory-controller block is live
    // the ring creates it here (creating it is idempotent).
    int r = adev->wb.num_wb ? 0 : zeduve_device_wb_init(adev);
    if (r) return r;
    r = zeduve_device_wb_alloc(adev, &ih->wptr_offs);
    if (r) return r;
    r = zeduve_device_wb_alloc(adev, &ih->rptr_offs);
    if (r) {
      zeduve_device_wb_free(adev, ih->wptr_offs);
      return r;
    }
    void* cpu = nullptr;
    r = zeduve_bo_create_kernel(adev, ih->ring_size, 4096, ZEDUVE_GEM_DOMAIN_GTT, &ih->ring_obj, &ih->gpu_addr,
                                &cpu);
    if (r) {
      zeduve_device_wb_free(adev, ih->wptr_offs);
      zeduve_device_wb_free(adev, ih->rptr_offs);
      return r;
    }
    ih->ring = static_cast<volatile u32*>(cpu);
    ih->wptr_addr = adev->wb.gpu_addr + 4ull * ih->wptr_offs;
    ih->wptr_cpu = &adev->wb.wb[ih->wptr_offs];
    ih->rptr_addr = adev->wb.gpu_addr + 4ull * ih->rptr_offs;
    ih->rptr_cpu = &adev->wb.wb[ih->rptr_offs];
    *ih->wptr_cpu = 0;
    *ih->rptr_cpu = 0;
  }
  init_waitqueue_head(&ih->wait_process, "&ih->wait_process");
  return 0;
}

void zeduve_ih_ring_fini(zeduve_device* adev, zeduve_ih_ring* ih) {
  // Both branches clear `ring`, so a second call does nothing.
  if (!ih->ring) return;
  if (ih->use_bus_addr) {
    dma_free_coherent(adev->dev, ih->ring_size + 8, const_cast<u32*>(ih->ring), static_cast<dma_addr_t>(ih->gpu_addr));
    ih->ring = nullptr;
  } else {
    void* cpu = const_cast<u32*>(ih->ring);
    zeduve_bo_free_kernel(&ih->ring_obj, &ih->gpu_addr, &cpu);
    ih->ring = nullptr;
    zeduve_device_wb_free(adev, ih->wptr_offs);
    zeduve_device_wb_free(adev, ih->rptr_offs);
  }
  ih->wptr_cpu = ih->rptr_cpu = nullptr;
}

void zeduve_ih_ring_write(zeduve_ih_ring* ih, const u32* iv, unsigned int num_dw) {
  if (!ih->ring || !ih->wptr_cpu) return;
  const u32 dwords = ih->ring_size / 4;
  u32 wptr = (*ih->wptr_cpu & ih->ptr_mask) / 4;
  for (unsigned i = 0; i < num_dw; ++i) ih->ring[(wptr + i) % dwords] = iv[i];
  wptr = ((wptr + num_dw) * 4) & ih->ptr_mask;
  // Equality after the advance would read as empty, so one vector's space stays unused. With 1024
  // bytes, wptr 992 and 8 dwords, the new wptr is 0; if rptr is 0 too, the vector is dropped and
  // the next write reuses its place.
  if (wptr != ih->rptr) {
    // The vector must be visible before the write pointer that announces it.
    cpu::sfence();
    *ih->wptr_cpu = wptr;
  } else {
    // The ring would be full: the vector is written but never published.
    ih->dropped++;
  }
}

int zeduve_ih_wait_on_checkpoint_process(zeduve_device* adev, zeduve_ih_ring* ih) {
  if (!ih->enabled || adev->shutdown) return -ENODEV;
  u64 checkpoint = adev->irq.ih_funcs->get_wptr(adev, ih);
  cpu::lfence();
  u64 rptr = ih->rptr;
  // Unwraps the target so plain comparison works. In a 1024-byte ring with rptr 960 and write
  // pointer 64 it becomes 1088; as ih->rptr goes 992, 32, 64, `cur` goes 992, 1056, 1088 and the
  // wait ends.
  if (rptr > checkpoint) checkpoint += static_cast<u64>(ih->ptr_mask) + 1;
  auto reached = [&]() {
    u64 cur = ih->rptr | (rptr & ~static_cast<u64>(ih->ptr_mask));
    if (cur < rptr) cur += static_cast<u64>(ih->ptr_mask) + 1;
    rptr = cur;
    return cur >= checkpoint || (cur & ih->ptr_mask) == adev->irq.ih_funcs->get_wptr(adev, ih);
  };
  return wait_event_interruptible(ih->wait_process, reached());
}

int zeduve_ih_process(zeduve_device* adev, zeduve_ih_ring* ih) {
  if (!ih->enabled || adev->shutdown) return 0;
  u32 wptr = adev->irq.ih_funcs->get_wptr(adev, ih) & ih->ptr_mask;
  for (;;) {
    DRM_DEBUG("%s: rptr %d, wptr %d\n", "zeduve_ih_process", static_cast<int>(ih->rptr), static_cast<int>(wptr));
    cpu::mfence();
    u32 count = ZEDUVE_IH_MAX_NUM_IVS;
    // At most 31 vectors go between two reports, so 70 waiting ones take passes of 31, 31 and 8,
    // and the hardware regains ring space in between.
    while (ih->rptr != wptr && count--) {
      zeduve_irq_dispatch(adev, ih);
      // Decoding adds 32 without wrapping; the mask turns 1024 back into 0 in a 1024-byte ring, or
      // the comparison with wptr would miss.
      ih->rptr &= ih->ptr_mask;
    }
    adev->irq.ih_funcs->set_rptr(adev, ih);
    wake_up_all(&ih->wait_process);
    wptr = adev->irq.ih_funcs->get_wptr(adev, ih) & ih->ptr_mask;
    if (wptr == ih->rptr) return 1;
  }
}

void zeduve_ih_decode_iv(zeduve_device*, zeduve_ih_ring* ih, zeduve_iv_entry* entry) {
  // Each dword is read inside the ring, even for an unaligned read pointer
  // that a broken write pointer could have left.
  const u32 dwords = ih->ring_size / 4;
  const u32 at = (ih->rptr & ih->ptr_mask) >> 2;
  u32 dw[8];
  for (u32 i = 0; i < 8; ++i) dw[i] = ih->ring[(at + i) % dwords];
  entry->client_id = dw[0] & 0xff;
  entry->src_id = (dw[0] >> 8) & 0xff;
  entry->ring_id = (dw[0] >> 16) & 0xff;
  entry->vmid = (dw[0] >> 24) & 0xf;
  entry->vmid_src = (dw[0] >> 31) & 1;
  // A 48-bit value: dw[1] = 0x10 and dw[2] = 0x80000002 give 0x200000010, with bit 31 going to
  // timestamp_src.
  entry->timestamp = dw[1] | (static_cast<u64>(dw[2] & 0xffff) << 32);
  entry->timestamp_src = dw[2] >> 31;
  entry->pasid = dw[3] & 0xffff;
  entry->pasid_src = dw[3] >> 31;
  entry->src_data[0] = dw[4];
  entry->src_data[1] = dw[5];
  entry->src_data[2] = dw[6];
  entry->src_data[3] = dw[7];
  ih->rptr += ZEDUVE_IH_IV_SIZE;
}

}  // namespace orv
