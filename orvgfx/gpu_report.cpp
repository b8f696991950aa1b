// GPU report glue: the report after the probe, the interrupt pre-filter, the
// per-thread DRM files' CPU-access hook, the GPU state dump of service code
// 59, and the video-block predicate of the GPU device core's early init.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_syncobj.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "orvgfx/cursor.h"
#include "orvgfx/desktop_state.h"
#include "orvgfx/drm_thread_client.h"

namespace orv {

namespace {

// The desktop's own pin on a GPU buffer object, in its current place (the
// scanout pin has put it in VRAM by then); another driver's object is left
// alone.
int desktop_bo_pin(drm_gem_object* obj, bool pin) {
  // The function table tells whose object this is, so the container_of below is done only for this
  // GPU driver's buffers. The result is 0 when nothing was done, 1 when the object was handled, or
  // the negative reserve error.
  if (obj->funcs != &zeduve_gem_object_funcs) return 0;
  ttm_buffer_object* bo = container_of(obj, ttm_buffer_object, base);
  // The pin count may change only while the buffer is reserved. The wait is neither interruptible
  // nor cut short, so this can sleep.
  const int r = ttm_bo_reserve(bo, false, false, nullptr);
  if (r) {
    if (!pin) drm_print_error("orv: desktop buffer %p stays pinned\n", static_cast<void*>(bo));
    return r;
  }
  // An unpin with no pin left warns once and leaves the count at zero instead of taking it below;
  // the result is still 1.
  if (pin) ttm_bo_pin(bo);
  else if (bo->pin_count > 0) ttm_bo_unpin(bo);
  else WARN_ON_ONCE(true);
  ttm_bo_unreserve(bo);
  return 1;
}

}  // namespace

// display_driver_init calls this after the init functions and before desktop_handoff, so the pin
// hook is already in place when the desktop is handed over.
void post_probe_report(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  printk(KERN_INFO "zeduve: orvgfx: aper_base %llx size %llx, vram_base_offset %llx, fb %llx-%llx\n",
         static_cast<unsigned long long>(adev->gmc.aper_base), static_cast<unsigned long long>(adev->gmc.aper_size),
         static_cast<unsigned long long>(adev->vm_manager.vram_base_offset),
         static_cast<unsigned long long>(adev->gmc.fb_start), static_cast<unsigned long long>(adev->gmc.fb_end));
  drm_thread_cpu_access_hook = bo_cpu_access_hook;
  desktop_pin_hook = desktop_bo_pin;
  drm_thread_dump_hook = gpu_debug_dump;
  drm_thread_undo_hook = gpu_request_undo;
  cursor_hooks_defer();
}

// Undoes a request by sending the driver the opposite one through its own handler, for the same
// file. `in` tells which operation was asked for, `out` holds the handle that it made. Results are
// dropped, as the caller gets no status from this hook.
void gpu_request_undo(drm_device* dev, u32 cmd, const void* in, const void* out, drm_file* file) {
  // Cases are numbered from the first driver request: with a base of 0x40, request number 0x42 is
  // case 0x02.
  switch (drm_ioc_nr(cmd) - DRM_COMMAND_BASE) {
    case 0x02: {  // context allocation
      const auto* passed = static_cast<const drm_zeduve_ctx*>(in);
      // The same request code also carries operations that allocate nothing; freeing a context for
      // those would hit one the program still uses.
      if (passed->in.op != ZEDUVE_CTX_OP_ALLOC_CTX) return;
      drm_zeduve_ctx req = {};
      req.in.op = ZEDUVE_CTX_OP_FREE_CTX;
      req.in.ctx_id = static_cast<const drm_zeduve_ctx*>(out)->out.alloc.ctx_id;
      (void)zeduve_ctx_ioctl(dev, &req, file);
      return;
    }
    case 0x03: {  // buffer list creation
      if (static_cast<const drm_zeduve_bo_list*>(in)->in.operation != ZEDUVE_BO_LIST_OP_CREATE) return;
      drm_zeduve_bo_list req = {};
      req.in.operation = ZEDUVE_BO_LIST_OP_DESTROY;
      req.in.list_handle = static_cast<const drm_zeduve_bo_list*>(out)->out.list_handle;
      (void)zeduve_bo_list_ioctl(dev, &req, file);
      return;
    }
    case 0x14: {  // a fence as a sync object
      if (static_cast<const drm_zeduve_fence_to_handle*>(in)->in.what != ZEDUVE_FENCE_TO_HANDLE_GET_SYNCOBJ) return;
      struct drm_syncobj_destroy req = {};
      req.handle = static_cast<const drm_zeduve_fence_to_handle*>(out)->out.handle;
      (void)drm_syncobj_destroy_ioctl(dev, &req, file);
      return;
    }
    default: return;
  }
}

// Any nonzero result becomes -EINVAL, so callers see one error code whatever the reason.
int bo_cpu_access_hook(ttm_buffer_object* bo) { return zeduve_bo_fault_reserve_notify(bo) ? -EINVAL : 0; }

// Tells whether the interrupt ring holds entries not yet read, that is, whether the write pointer
// has moved away from rptr. It leaves rptr as it is, so the entries stay there for the real
// handler.
bool ih_irq_prefilter(unsigned int, void* dev_id) {
  if (!dev_id) return false;
  zeduve_device* adev = drm_to_adev(static_cast<drm_device*>(dev_id));
  zeduve_ih_ring* ih = &adev->irq.ih;
  // driver_entry installs this filter before the GPU is probed, so the ring and its callbacks may
  // not be set up yet; until they are, the answer is false.
  if (!ih->enabled || !adev->irq.ih_funcs || !adev->irq.ih_funcs->get_wptr) return false;
  return adev->irq.ih_funcs->get_wptr(adev, ih) != ih->rptr;
}

bool is_video_ip_block(u32 type) {
  return type == DOV_IP_BLOCK_TYPE_UVD || type == DOV_IP_BLOCK_TYPE_VCE || type == DOV_IP_BLOCK_TYPE_VCN ||
         type == DOV_IP_BLOCK_TYPE_JPEG;
}

namespace {

// The device whose state the dump reports (its warnings name it).
constinit zeduve_device* dump_device = nullptr;

constexpr u32 kPm4SetShaderReg = 0x76;
// Same numbering as the first payload dword of a register packet, so gpu_dump_scan_pm4 compares
// them directly. Each shader address is split over a low and a high register.
constexpr u32 kSpiPsLo = 0x8, kSpiPsHi = 0x9, kSpiVsLo = 0x48, kSpiVsHi = 0x49;

// A graphics-block register of segment seg; 0 when the block has no bases.
u32 gc_reg(zeduve_device* adev, u32 seg, u32 offset) {
  // The table entry must not be null here, since it is indexed untested; gpu_debug_dump checks it
  // before its first register read.
  const u32* base = adev->reg_offset[GC_HWIP][0];
  return zeduve_device_read_reg(adev, base[seg] + offset, 0);
}

// Copies up to count dwords at GPU address va of vm into out; the number copied.
u32 copy_from_va(zeduve_vm* vm, u64 va, u32 count, u32* out) {
  zeduve_bo_va_mapping* m = zeduve_vm_find_mapping(vm, va / 4096);
  zeduve_bo* bo = m ? zeduve_bo_va_buffer(m->bo_va) : nullptr;
  if (!bo) return 0;
  // Distance into the mapping plus the mapping's own start in the buffer: with start 0x100
  // (pages), m->offset 0x2000 and va 0x100040, the result is 0x2040.
  const u64 offset = va - m->start * 4096 + m->offset;
  const u64 size = zeduve_bo_size(bo);
  if (offset >= size) return 0;
  // Clips the copy to the end of the buffer: at offset 4080 of a 4096-byte buffer, 4 dwords fit,
  // even if 24 were asked for.
  const u64 fit = (size - offset) / 4;
  const u32 n = fit < count ? static_cast<u32>(fit) : count;
  if (zeduve_bo_reserve(bo, false)) return 0;
  void* cpu = nullptr;
  u32 copied = 0;
  if (!zeduve_bo_kmap(bo, &cpu) && cpu) {
    // Dwords of out past the returned count are left unwritten, so the caller must go by that
    // count.
    memcpy(out, static_cast<const u8*>(cpu) + offset, n * 4u);
    copied = n;
    zeduve_bo_kunmap(bo);
  }
  zeduve_bo_unreserve(bo);
  return copied;
}

void report_job(zeduve_device* adev) {
  zeduve_ring* gfx = nullptr;
  for (u32 i = 0; i < adev->num_rings && !gfx; i++)
    if (adev->rings[i] && adev->rings[i]->funcs && adev->rings[i]->funcs->type == ZEDUVE_RING_TYPE_GFX)
      gfx = adev->rings[i];
  // With no graphics ring or no pending job there is nothing to report. Otherwise the first
  // pending job, the oldest one, is taken.
  if (!gfx || list_empty(&gfx->sched.pending_list)) return;
  zeduve_job* job = to_zeduve_job(list_first_entry(&gfx->sched.pending_list, drm_sched_job, list));
  if (!job->num_ibs || !job->ibs) return;
  for (u32 i = 0; i < job->num_ibs; i++)
    printk(KERN_INFO "zeduve: orv: job vmid %u ib%u va %llx %u dw\n", job->vmid, i,
           static_cast<unsigned long long>(job->ibs[i].gpu_addr), job->ibs[i].length_dw);
  // The job's addresses mean something only in its own address space; without one, the list above
  // is all that can be printed.
  auto* vm = static_cast<zeduve_vm*>(job->vm);
  if (!vm) return;
  pm4_shader_addresses found = {};
  for (u32 i = 0; i < job->num_ibs; i++) {
    const zeduve_ib& ib = job->ibs[i];
    gpu_va_report(vm, ib.gpu_addr, ib.length_dw, "IB");
    if (!ib.length_dw) continue;
    // The buffer has been reported by now, so a failed allocation costs just its scan for shader
    // addresses.
    auto* words = static_cast<u32*>(kmalloc_array(ib.length_dw, sizeof(u32), GFP_KERNEL));
    if (!words) continue;
    const u32 n = copy_from_va(vm, ib.gpu_addr, ib.length_dw, words);
    const pm4_shader_addresses a = gpu_dump_scan_pm4(words, n);
    // A later buffer overrides an earlier one, but a buffer that sets no address keeps what was
    // found before.
    if (a.vs) found.vs = a.vs;
    if (a.ps) found.ps = a.ps;
    kfree(words);
  }
  if (found.vs) gpu_va_report(vm, found.vs, 24, "VS");
  if (found.ps) gpu_va_report(vm, found.ps, 24, "PS");
}

}  // namespace

// Walks the command stream packet by packet and keeps the last value written to each of the four
// shader address registers. The values start at zero in each call, so a low and high half set in
// different buffers are not joined.
pm4_shader_addresses gpu_dump_scan_pm4(const u32* dwords, u32 count) {
  u32 ps_lo = 0, ps_hi = 0, vs_lo = 0, vs_hi = 0;
  for (u32 i = 0; i < count;) {
    const u32 header = dwords[i];
    // Only packets with 3 in the top two bits are decoded; anything else is stepped over one dword
    // at a time.
    if (header >> 30 != 3) {
      i++;
      continue;
    }
    const u32 opcode = (header >> 8) & 0xff;
    // The count field holds the payload length minus one: 0xC0027600 has opcode 0x76 and field 2,
    // so 3 dwords follow, a register offset and two values for consecutive registers.
    const u32 payload = ((header >> 16) & 0x3fff) + 1;
    const u32 first = i + 1;
    // A packet cut off by the end of the buffer is clipped to count. first is at most count, so
    // the subtraction cannot wrap, and end is always beyond i, so the loop moves on.
    const u32 end = payload > count - first ? count : first + payload;
    if (opcode == kPm4SetShaderReg && first < end) {
      const u32 reg = dwords[first];
      for (u32 k = first + 1; k < end; k++) {
        const u32 r = reg + (k - first - 1);
        const u32 v = dwords[k];
        if (r == kSpiPsLo) ps_lo = v;
        else if (r == kSpiPsHi) ps_hi = v;
        else if (r == kSpiVsLo) vs_lo = v;
        else if (r == kSpiVsHi) vs_hi = v;
      }
    }
    i = end;
  }
  // The registers hold the address in units of 256 bytes: lo 0x1000 and hi 1 give 0x10000100000. A
  // low half of zero counts as not set, whatever the high half is.
  auto address = [](u32 lo, u32 hi) { return lo ? ((static_cast<u64>(hi) << 32) | lo) * 256 : 0; };
  return {address(vs_lo, vs_hi), address(ps_lo, ps_hi)};
}

void gpu_va_report(zeduve_vm* vm, u64 address, u32 dwords, const char* label) {
  const unsigned long long va = address;
  zeduve_bo_va_mapping* m = zeduve_vm_find_mapping(vm, address / 4096);
  zeduve_bo* bo = m ? zeduve_bo_va_buffer(m->bo_va) : nullptr;
  if (!bo) {
    printk(KERN_INFO "zeduve: orv: %s va %llx not mapped\n", label, va);
    return;
  }
  const u64 offset = address - m->start * 4096 + m->offset;
  const u64 size = zeduve_bo_size(bo);
  printk(KERN_INFO "zeduve: orv: %s va %llx: bo %p offset %llx, domain %u, size %lu\n", label, va,
         static_cast<void*>(bo), static_cast<unsigned long long>(offset), zeduve_bo_mem_type(bo),
         static_cast<unsigned long>(size));

  const int r = zeduve_bo_reserve(bo, false);
  if (r) {
    // An interrupted wait is no fault of the buffer, so it ends the report without a warning.
    if (r != -ERESTARTSYS && r != -EINTR) dev_warn(dump_device ? dump_device->dev : nullptr, "zeduve: %p reserve failed\n", bo);
    return;
  }
  void* cpu = nullptr;
  if (!zeduve_bo_kmap(bo, &cpu) && cpu) {
    // Rounds down to a whole dword, as the contents are read as u32.
    const u64 start = offset & ~u64{3};
    if (dwords >= 8 && start + 32 <= size) {
      const auto* w = reinterpret_cast<const u32*>(static_cast<const u8*>(cpu) + start);
      // Prints only full rows of eight that lie inside the buffer: 20 dwords asked for give two
      // rows, and fewer than 8 give none.
      for (u32 i = 0; i + 8 <= dwords && start + (i + 8) * 4u <= size; i += 8)
        printk(KERN_INFO "zeduve: orv: %s %03x: %08x %08x %08x %08x %08x %08x %08x %08x\n", label, i, w[i],
               w[i + 1], w[i + 2], w[i + 3], w[i + 4], w[i + 5], w[i + 6], w[i + 7]);
    }
    zeduve_bo_kunmap(bo);
  }
  // Must come before the unreserve; it marks the buffer as recently used.
  zeduve_bo_move_to_lru_tail(bo);
  zeduve_bo_unreserve(bo);
}

void gpu_debug_dump(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  // Set before report_job runs, because gpu_va_report names this device in its warning.
  dump_device = adev;
  for (u32 i = 0; i < adev->num_rings; i++) {
    zeduve_ring* ring = adev->rings[i];
    // The print below reads the fence value through this pointer, so rings without one are
    // skipped.
    if (!ring || !ring->fence_drv.cpu_addr) continue;
    const u64 rptr = ring->funcs && ring->funcs->get_rptr ? ring->funcs->get_rptr(ring) : 0;
    const u64 wptr = ring->funcs && ring->funcs->get_wptr ? ring->funcs->get_wptr(ring) : 0;
    printk(KERN_INFO "zeduve: orv: ring %-10s emitted %u signaled %u hw %u rptr %llx wptr %llx ready %d hw_rq %d\n",
           ring->name, ring->fence_drv.sync_seq, ring->fence_drv.last_seq, *ring->fence_drv.cpu_addr,
           static_cast<unsigned long long>(rptr), static_cast<unsigned long long>(wptr), ring->sched.ready ? 1 : 0,
           static_cast<int>(ring->hw_queue));
  }
  const zeduve_ih_ring& ih = adev->irq.ih;
  printk(KERN_INFO "zeduve: orv: ih rptr %x wptr %x\n", ih.rptr, ih.wptr_cpu ? *ih.wptr_cpu : 0u);

  // The register offsets below are used for these two families only; for others the dump ends
  // here, without the job report.
  if (adev->family != ZEDUVE_FAMILY_AI && adev->family != ZEDUVE_FAMILY_RV) return;
  if (adev->reg_offset[GC_HWIP][0]) {
    printk(KERN_INFO "zeduve: orv: GRBM_STATUS %08x STATUS2 %08x CP_STAT %08x CPF %08x CPC %08x\n",
           gc_reg(adev, 0, 0x4), gc_reg(adev, 0, 0x2), gc_reg(adev, 0, 0x1A0), gc_reg(adev, 0, 0x87),
           gc_reg(adev, 0, 0x84));
    const u64 ib1 = static_cast<u64>(gc_reg(adev, 1, 0x20CD)) << 32 | gc_reg(adev, 1, 0x20CC);
    const u32 ib1_left = gc_reg(adev, 1, 0x20CE);
    const u32 ib2_hi = gc_reg(adev, 1, 0x20D0), ib2_lo = gc_reg(adev, 1, 0x20CF);
    const u32 ib2_left = gc_reg(adev, 1, 0x20D1);
    printk(KERN_INFO "zeduve: orv: IB1 %llx left %u, IB2 %x%08x left %u\n", static_cast<unsigned long long>(ib1),
           ib1_left, ib2_hi, ib2_lo, ib2_left);
    const u32 status = gc_reg(adev, 0, 0x84B);
    const u32 hi = gc_reg(adev, 0, 0x84D), lo = gc_reg(adev, 0, 0x84C);
    printk(KERN_INFO "zeduve: orv: VM fault status %08x addr %08x%08x\n", status, hi, lo);
  }
  // Needs no register bases, so it runs even when the block above was skipped. It may sleep, as it
  // reserves buffers and allocates memory.
  report_job(adev);
}

}  // namespace orv
