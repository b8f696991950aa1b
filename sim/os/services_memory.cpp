// Kernel services: memory.
#include <string.h>
#include <sys/mman.h>
#include <sys/uio.h>

#include "sim/os/kernel.h"

using namespace sim;

namespace {
constexpr uint8_t kJunk = 0xA5;  // fresh pages hold junk, as real RAM does

// Fresh pages are filled with junk through the RAM file or the model's
// mapping of RAM (ram_host), whichever costs the host least for what the
// frame has been through.  Written through the mapping, a page the mapping
// does not hold yet costs a host fault (and a page the file does not hold
// yet a cleared page besides); the driver reaches most pages only through
// its own mappings, so most frames are in that state when first handed out.
// So a frame's first junk is written to the file, one host call per run (a
// write of whole pages leaves a new page uncleared); its second has the
// host enter the run in the mapping in one call, and is written through it;
// later ones are plain writes through the mapping.
bool junk_through_file(Kernel& k, uint32_t phys, uint32_t pages) {
  static uint8_t chunk[64 << 10];
  static const bool filled = (memset(chunk, kJunk, sizeof chunk), true);
  (void)filled;
  constexpr int kIov = 64;
  iovec iov[kIov];
  uint64_t at = phys, left = uint64_t(pages) * kPage;
  while (left) {
    int n = 0;
    for (uint64_t ask = 0; n < kIov && ask < left; ++n) {
      iov[n] = {chunk, size_t(left - ask < sizeof chunk ? left - ask : sizeof chunk)};
      ask += iov[n].iov_len;
    }
    const ssize_t done = pwritev64(k.ram_fd, iov, n, off64_t(at));
    if (done <= 0) return false;
    at += uint64_t(done);
    left -= uint64_t(done);
  }
  return true;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void junk(Kernel& k, uint32_t phys, uint32_t pages) {
  auto bit = [](const std::vector<uint8_t>& map, uint32_t f) { return (map[f / 8] >> (f % 8) & 1) != 0; };
  auto state = [&](uint32_t f) { return bit(k.frame_junked, f) + bit(k.frame_host_held, f); };
  auto set = [](std::vector<uint8_t>& map, uint32_t f) { map[f / 8] = uint8_t(map[f / 8] | (1u << (f % 8))); };
  const uint32_t first = phys / kPage;
  for (uint32_t i = 0; i < pages;) {
    const int was = state(first + i);
    uint32_t j = i + 1;
    while (j < pages && state(first + j) == was) ++j;
    uint8_t* host = k.ram_host + phys + size_t(i) * kPage;
    const size_t bytes = size_t(j - i) * kPage;
    const bool filed = was == 0 && junk_through_file(k, phys + i * kPage, j - i);
    if (!filed) {
      // A failed call leaves the host to fault the pages in one by one.
      if (was == 1) (void)madvise(host, bytes, MADV_POPULATE_WRITE);
      memset(host, kJunk, bytes);
    }
    for (uint32_t f = first + i; f < first + j; ++f) {
      set(k.frame_junked, f);
      if (!filed) set(k.frame_host_held, f);
    }
    i = j;
  }
}
}  // namespace

extern "C" {

void* KernelAlloc(uint32_t size) {
  Kernel& k = service();
  if (k.alloc_fault()) return nullptr;
  void* p = k.kalloc(size);
  if (p) {
    memset(p, kJunk, size);
    k.held_blocks[addr32(p)] = k.alloc_calls - 1;
  }
  return p;
}

int32_t KernelFree(void* block) {
  Kernel& k = service();
  if (!block) return 0;
  if (k.kfree(block)) {
    k.held_blocks.erase(addr32(block));
    return 1;
  }
  misuse("KernelFree(%p): not a block of KernelAlloc", block);
  return 0;
}

uint32_t AllocPage(void) {
  Kernel& k = service();
  if (k.alloc_fault()) return 0;
  uint32_t p = k.frame_alloc();
  if (p) {
    junk(k, p, 1);
    k.held_frames[p] = k.alloc_calls - 1;
  }
  if (k.cost_tracing) k.cost_note('f', p, 1);
  return p;
}

uint32_t AllocPages(uint32_t count) {
  Kernel& k = service();
  if (count == 0 || count > k.ram_bytes / kPage) return 0;
  if (k.alloc_fault()) return 0;
  uint32_t n = (count + 7) & ~7u;
  uint32_t p = k.frames_alloc_run(n);
  if (p) {
    junk(k, p, n);
    for (uint32_t i = 0; i < n; ++i) k.held_frames[p + i * kPage] = k.alloc_calls - 1;
  }
  if (k.cost_tracing) k.cost_note('f', p, n);
  return p;
}

void FreePage(uint32_t phys) {
  Kernel& k = service();
  k.held_frames.erase(phys);
  k.frame_free(phys);
}

void* AllocKernelSpace(uint32_t size) {
  Kernel& k = service();
  if (k.faults.fail_kernel_space) return nullptr;
  return ptr32<void>(k.kspace_alloc(size));
}

void FreeKernelSpace(void* base) {
  Kernel& k = service();
  if (!k.kspace_release(addr32(base))) misuse("FreeKernelSpace(%p): not a range of AllocKernelSpace", base);
}

void MapPage(void* virt, uint32_t phys, uint32_t flags) {
  Kernel& k = service();
  uint32_t va = addr32(virt) & ~0xFFFu;
  UserBlock* ub = va < orv::layout::kKernelBase ? k.user_block_at(va) : nullptr;
  if (ub && ub->process != k.current_process()) ub = nullptr;
  if (!ub && !k.mapped_valid(va)) {
    misuse("MapPage(%p): not in a kernel range or user block of the caller", virt);
    return;
  }
  if (ub) {
    // The page the block owned gives way to the new mapping.
    uint32_t& owned = ub->owned[(va - ub->start) / kPage];
    if (owned) k.frame_free(owned);
    owned = 0;
  }
  if (phys == 0 && flags == 0) k.unmap_page(va);
  else k.map_page(va, phys & ~0xFFFu, flags);
}

uint32_t GetPgAddr(const void* virt) {
  Kernel& k = service();
  return k.lookup(addr32(virt));
}

void* MapIoMem(uint32_t phys, uint32_t size, uint32_t flags) {
  Kernel& k = service();
  if (size == 0) return nullptr;
  uint64_t base = phys & ~0xFFFull;
  uint64_t end = (uint64_t(phys) + size + kPage - 1) & ~uint64_t(kPage - 1);
  if (end > (1ull << 32)) return nullptr;
  uint32_t pages = uint32_t((end - base) / kPage);
  uint32_t va = k.map_io(uint32_t(base), pages, flags);
  if (!va) return nullptr;
  return ptr32<void>(va + (phys & 0xFFFu));
}

void* UserAlloc(uint32_t size) {
  Kernel& k = service();
  Process* p = k.current_process();
  if (!p || p->kernel || size == 0) return nullptr;
  if (k.alloc_fault()) return nullptr;
  return ptr32<void>(k.user_alloc(p, size));
}

int32_t UserFree(void* block) {
  Kernel& k = service();
  Process* p = k.current_process();
  return p && k.user_free(p, addr32(block)) ? 1 : 0;
}

}  // extern "C"

namespace orv::os {
uint32_t sys_total_memory_kb() {
  Kernel& k = service();
  return k.ram_bytes / 1024;
}
}  // namespace orv::os
