// CPU cache maintenance, the copy out of write-combined memory, the DMA
// width test of system memory, and the firmware aperture registry.
#include "include/drm/drm_cache.h"

#include "include/drm/drm_device.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {

// Set by drm_memcpy_init_early and read on each copy; until that has run, copies take the fallback
// path.
constinit bool memcpy_streaming = false;

// Falls back to 64 bytes when the CPU reports no line size, since a step of zero would make the
// flush loops endless. The value must be a power of two, because drm_clflush_virt_range masks with
// it minus one.
uintptr_t flush_size() { return boot_cpu_data.clflush_size ? boot_cpu_data.clflush_size : 64; }

// The route for CPUs without CLFLUSH. A failure is logged and not returned, so callers cannot tell
// that it happened.
void flush_whole_caches() {
  if (wbinvd_on_all_cpus()) pr_err("Timed out waiting for cache flush\n");
}

// Flushes one page through a short-lived mapping that must not fault.
void clflush_page(page* p) {
  // Null entries are skipped, so a page array may have holes.
  if (!p) return;
  const uintptr_t step = flush_size();
  pagefault_disable();
  char* v = static_cast<char*>(kmap_local_page(p));
  // With 4096-byte pages and 64-byte lines this makes 64 flushes, one for each line.
  for (uintptr_t i = 0; i < PAGE_SIZE; i += step) cpu::clflush(v + i);
  kunmap_local(v);
  pagefault_enable();
}

// Both sides are device memory: copy through a small bounce buffer.
void memcpy_fallback(dma_buf_map* dst, const dma_buf_map* src, unsigned long len) {
  char* d = os::os_ptr<char>(dst->vaddr);
  const char* s = os::os_ptr<const char>(src->vaddr);
  // The bounce is needed just when both sides are I/O memory; with ordinary memory on either side,
  // one memcpy does.
  if (!dst->is_iomem || !src->is_iomem) {
    memcpy(d, s, len);
    return;
  }
  char bounce[128];
  // A length of 300 goes as chunks of 128, 128 and 44; a length of zero copies nothing.
  while (len) {
    const unsigned long chunk = len < sizeof bounce ? len : sizeof bounce;
    memcpy(bounce, s, chunk);
    memcpy(d, bounce, chunk);
    d += chunk;
    s += chunk;
    len -= chunk;
  }
}

}  // namespace

void drm_clflush_pages(page* pages[], unsigned long num_pages) {
  if (cpu_has_feature(X86_FEATURE_CLFLUSH)) {
    // The fence before the loop makes earlier stores visible ahead of the flushes, and the one
    // after it completes the flushes before any later access. Dropping either would let a device
    // read stale memory.
    cpu::mfence();
    for (unsigned long i = 0; i < num_pages; ++i) clflush_page(pages[i]);
    cpu::mfence();
    return;
  }
  flush_whole_caches();
}

void drm_clflush_sg(sg_table* st) {
  if (cpu_has_feature(X86_FEATURE_CLFLUSH)) {
    sg_page_iter sg_iter;
    cpu::mfence();
    // Walks the table page by page and not entry by entry, as one entry may span several pages.
    for_each_sgtable_page(st, &sg_iter, 0) clflush_page(sg_page_iter_page(&sg_iter));
    cpu::mfence();
    return;
  }
  flush_whole_caches();
}

void drm_clflush_virt_range(void* addr, unsigned long length) {
  if (cpu_has_feature(X86_FEATURE_CLFLUSH)) {
    const uintptr_t size = flush_size();
    const uintptr_t start = reinterpret_cast<uintptr_t>(addr);
    const uintptr_t end = start + length;
    cpu::mfence();
    // Starts at the line holding the first byte. With 64-byte lines, address 0x103c and length 8,
    // end is 0x1044, so the lines at 0x1000 and 0x1040 are flushed. clflushopt is weakly ordered,
    // hence the closing flush and fence.
    for (uintptr_t a = start & ~(size - 1); a < end; a += size) cpu::clflushopt(reinterpret_cast<void*>(a));
    // The last byte once more: a plain flush orders the ones before it.
    if (length) cpu::clflush(reinterpret_cast<void*>(end - 1));
    cpu::mfence();
    return;
  }
  flush_whole_caches();
}

void drm_memcpy_init_early() {
  // Streaming loads need SSE4.1, and they stay off when the CPU reports a hypervisor.
  if (cpu_has_feature(X86_FEATURE_XMM4_1) && !cpu_has_feature(X86_FEATURE_HYPERVISOR)) memcpy_streaming = true;
}

bool drm_memcpy_streaming() { return memcpy_streaming; }

// Copies len bytes by the fastest route that the context, the CPU and the alignment permit; each
// route copies the full length.
void drm_memcpy_from_wc(dma_buf_map* dst, const dma_buf_map* src, unsigned long len) {
  // The streaming route uses FPU registers, which interrupt context may not claim here. The caller
  // gets a warning, but the data is still copied.
  if (WARN_ON(in_hardirq() || (context_count & SOFTIRQ_MASK))) {
    memcpy_fallback(dst, src, len);
    return;
  }
  if (memcpy_streaming) {
    // ORing the three values tests all of them for 16-byte alignment at once. For aligned
    // addresses and a length of 24, 24 & 15 is 8, so the plain memcpy is taken.
    if ((dst->vaddr | src->vaddr | len) & 15) {
      memcpy(os::os_ptr<void>(dst->vaddr), os::os_ptr<const void>(src->vaddr), len);
      return;
    }
    // An empty copy skips the cost of claiming and releasing the FPU.
    if (len) {
      kernel_fpu_begin();
      cpu::stream_load_copy(os::os_ptr<void>(dst->vaddr), os::os_ptr<const void>(src->vaddr), len);
      kernel_fpu_end();
    }
    return;
  }
  memcpy_fallback(dst, src, len);
}

// The port keeps no tree of I/O-memory resources: no top-level child ends
// above any width.
bool drm_memory_exceeds_dma_bits(u16) { return false; }

// ---- Apertures ------------------------------------------------------------------

namespace {

// One claimed memory range with the callback that evicts its owner. The entry sits in
// drm_apertures through lh, and dev turns null once the owner has been detached.
struct drm_aperture {
  drm_device* dev;
  resource_size_t base;
  resource_size_t size;
  list_head lh;
  void (*detach)(drm_device* dev);
};

// Guards the list and the dev field of its entries. It stays held while detach runs, so a detach
// callback must not come back into the aperture functions.
DEFINE_MUTEX(drm_apertures_lock);
// The head points at itself, which is an empty circular list and needs no set-up at run time.
constinit list_head drm_apertures = {&drm_apertures, &drm_apertures};

// The ranges are half-open, so neighbours do not collide: for 0 to 0x1000 against 0x1000 to
// 0x2000, e1 > b2 is false.
bool overlap(u64 b1, u64 e1, u64 b2, u64 e2) { return b1 < e2 && e1 > b2; }

void drm_aperture_detach_drivers(resource_size_t base, resource_size_t size) {
  // The end is computed in 64 bits, so that a range reaching the top of a narrower address type
  // does not wrap.
  const u64 end = u64{base} + size;
  mutex_lock(&drm_apertures_lock);
  list_head* pos;
  list_head* n;
  // The safe iterator holds the next node in n, because the current one is unlinked inside the
  // loop.
  list_for_each_safe(pos, n, &drm_apertures) {
    drm_aperture* ap = container_of(pos, drm_aperture, lh);
    drm_device* dev = ap->dev;
    if (WARN_ON_ONCE(!dev)) continue;
    if (!overlap(base, end, ap->base, u64{ap->base} + ap->size)) continue;
    // The entry is marked dead and unlinked before the callback runs, so its owner cannot be
    // detached twice. The local dev keeps the pointer that the callback needs.
    ap->dev = nullptr;
    list_del(&ap->lh);
    ap->detach(dev);
  }
  mutex_unlock(&drm_apertures_lock);
}

}  // namespace

// No device of this system sits on a platform bus, so no firmware driver
// can register an aperture.
int devm_aperture_acquire_from_firmware(drm_device* dev, resource_size_t, resource_size_t) {
  device* d = dev->dev;
  // Gives empty names when the DRM device has no parent device, then refuses the request in either
  // case.
  warn_at(__FILE__, __LINE__, 9, "%s %s: %s", d ? dev_driver_string(d) : "", d ? dev_name(d) : "",
          "drm_WARN_ON(!((dev->dev)->bus == &platform_bus_type))");
  return -EINVAL;
}

int drm_aperture_remove_conflicting_framebuffers(resource_size_t base, resource_size_t size, bool,
                                                 const drm_driver*) {
  // Detaching reports no result, so callers get 0 whether or not an owner was found.
  drm_aperture_detach_drivers(base, size);
  return 0;
}

int drm_aperture_remove_conflicting_pci_fbs(pci_dev* pdev, const drm_driver*) {
  // Covers the six standard PCI base address registers; I/O port ranges are skipped, as apertures
  // describe memory.
  for (int bar = 0; bar < 6; ++bar) {
    const resource* r = &pdev->resource[bar];
    if (!(r->flags & IORESOURCE_MEM)) continue;
    // The resource end is inclusive: 0xE0000000 to 0xE0FFFFFF gives 0x1000000. An end of zero
    // marks an unassigned range and gives size 0, where the plain formula would give 1 for a start
    // of zero.
    const resource_size_t size = r->end ? r->end - r->start + 1 : 0;
    drm_aperture_detach_drivers(r->start, size);
  }
  return 0;
}

}  // namespace orv
