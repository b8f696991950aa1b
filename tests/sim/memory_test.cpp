// Memory services of the model: page mappings, aliases, runs, heap, faults.
#include <gtest/gtest.h>
#include <string.h>

#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/pci_function.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

#ifdef ORV_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <memory>

using orv::layout::kKernelBase;

namespace {
constexpr uint32_t kRW = orv::os::kPagePresent | orv::os::kPageWritable;
volatile uint32_t* word(void* base, uint32_t off) {
  return reinterpret_cast<volatile uint32_t*>(static_cast<char*>(base) + off);
}
}  // namespace

TEST(Memory, page_written_through_one_mapping_reads_through_another) {
  sim::Machine m;
  uint32_t page = AllocPage();
  ASSERT_NE(page, 0u);
  void* v = AllocKernelSpace(2 * 4096);
  ASSERT_NE(v, nullptr);
  MapPage(v, page, kRW);
  MapPage(static_cast<char*>(v) + 4096, page, kRW);
  *word(v, 16) = 0xCAFEF00D;
  EXPECT_EQ(*word(v, 4096 + 16), 0xCAFEF00Du);
  EXPECT_EQ(GetPgAddr(v) & ~0xFFFu, page);
  EXPECT_EQ(GetPgAddr(static_cast<char*>(v) + 4096) & ~0xFFFu, page);
  // The linear map shows the same page at kernel base + physical address.
  ASSERT_LT(page, orv::layout::kLinearMapSize);
  EXPECT_EQ(*word(orv::os::os_ptr(kKernelBase + page), 16), 0xCAFEF00Du);
  // Unmapping removes the translation of one alias only.
  MapPage(v, 0, 0);
  EXPECT_EQ(GetPgAddr(v), 0u);
  EXPECT_EQ(*word(v, 4096 + 16), 0xCAFEF00Du);
}

TEST(Memory, alloc_pages_gives_contiguous_runs_of_eight_and_takes_surplus_back) {
  sim::Machine m;
  uint32_t run = AllocPages(3);
  ASSERT_NE(run, 0u);
  EXPECT_EQ(run % (8 * 4096), 0u);
  uint32_t before = m.free_pages();
  for (uint32_t i = 3; i < 8; ++i) FreePage(run + i * 4096);
  EXPECT_EQ(m.free_pages(), before + 5);
  // The surplus pages are handed out again, the first three are not.
  void* v = AllocKernelSpace(8 * 4096);
  for (uint32_t i = 0; i < 3; ++i) {
    MapPage(static_cast<char*>(v) + i * 4096, run + i * 4096, kRW);
    *word(v, i * 4096) = i;
  }
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(*word(v, i * 4096), i);
  EXPECT_TRUE(m.misuses().empty());
}

TEST(Memory, kernel_alloc_is_page_aligned_from_4096_and_translatable) {
  sim::Machine m;
  for (uint32_t size : {4096u, 5000u, 65536u}) {
    void* p = KernelAlloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(orv::os::os_addr(p) % 4096, 0u) << size;
    EXPECT_NE(GetPgAddr(static_cast<char*>(p) + size - 1), 0u) << size;
    memset(p, 0x5A, size);
    EXPECT_EQ(KernelFree(p), 1);
  }
  void* a = KernelAlloc(24);
  void* b = KernelAlloc(24);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_GE(orv::os::os_addr(a), kKernelBase);
  EXPECT_EQ(KernelFree(a), 1);
  EXPECT_EQ(KernelFree(b), 1);
}

TEST(Memory, freeing_twice_is_reported) {
  sim::MachineConfig c;
  c.abort_on_misuse = false;
  sim::Machine m(c);
  void* p = KernelAlloc(64);
  EXPECT_EQ(KernelFree(p), 1);
  EXPECT_EQ(KernelFree(p), 0);
  uint32_t page = AllocPage();
  FreePage(page);
  FreePage(page);
  EXPECT_EQ(m.misuses().size(), 2u);
}

TEST(Memory, map_io_mem_keeps_the_offset_and_translates) {
  sim::Machine m;
  uint32_t page = AllocPage();
  auto* p = static_cast<volatile uint8_t*>(MapIoMem(page + 0x123, 0x20, kRW | orv::os::kPageCacheDisable));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(orv::os::os_addr(p) & 0xFFF, 0x123u);
  EXPECT_EQ(GetPgAddr(const_cast<uint8_t*>(p)) & ~0xFFFu, page);
  p[0] = 0x77;
  EXPECT_EQ(m.phys(page + 0x123, 1)[0], 0x77);
}

TEST(Memory, total_memory_and_addresses_below_4gb) {
  sim::MachineConfig c;
  c.memory_mb = 64;
  sim::Machine m(c);
  EXPECT_EQ(orv::os::sys_total_memory_kb(), 64u * 1024);
  void* big = KernelAlloc(1 << 20);
  ASSERT_NE(big, nullptr);
  EXPECT_LT(uint64_t(reinterpret_cast<uintptr_t>(big)), uint64_t(1) << 32);
}

TEST(Memory, running_out_of_ram_fails_cleanly) {
  sim::MachineConfig c;
  c.memory_mb = 16;
  sim::Machine m(c);
  uint32_t got = 0;
  while (AllocPage()) ++got;
  EXPECT_GT(got, 1000u);
  EXPECT_EQ(AllocPages(8), 0u);
  EXPECT_EQ(KernelAlloc(8192), nullptr);
  EXPECT_EQ(m.free_pages(), 0u);
}

TEST(Memory, allocation_faults_fail_the_chosen_calls) {
  sim::Machine m;
  m.faults().fail_alloc_at = 1;
  m.faults().fail_alloc_count = 2;
  void* a = KernelAlloc(100);   // call 0
  uint32_t b = AllocPage();     // call 1: fails
  void* c = KernelAlloc(100);   // call 2: fails
  uint32_t d = AllocPages(8);   // call 3
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, 0u);
}

TEST(Memory, map_page_outside_the_callers_ranges_is_refused) {
  sim::MachineConfig c;
  c.abort_on_misuse = false;
  sim::Machine m(c);
  uint32_t page = AllocPage();
  void* v = AllocKernelSpace(4096);
  FreeKernelSpace(v);
  MapPage(v, page, kRW);  // the range is gone
  EXPECT_EQ(GetPgAddr(v), 0u);
  EXPECT_EQ(m.misuses().size(), 1u);
}

// Device memory mapped with MapIoMem is served from a window whose host
// mappings stay: the same device memory mapped again lands at the same
// address and needs no host mapping, while every mapping still shows exactly
// the frame asked for and an unmapped page has no translation.
namespace {
struct Vram {
  std::shared_ptr<sim::PciFunction> gpu = std::make_shared<sim::PciFunction>(0x1af4, 0x10f0, 0x038000);
  std::unique_ptr<sim::Machine> m;
  uint32_t phys = 0;
  uint8_t* host = nullptr;  // the BAR's bytes as the device sees them
  explicit Vram(uint64_t bytes = 1u << 20) {
    host = gpu->add_memory_bar(0, bytes, true, true);
    sim::MachineConfig c;
    c.memory_mb = 64;
    c.pci.push_back(gpu);
    m = std::make_unique<sim::Machine>(c);
    phys = static_cast<uint32_t>(gpu->bar_address(0));
  }
  static uint64_t host_pages() { return sim::service().host_map_pages; }
};
bool poisoned(const void* p) {
#ifdef ORV_ASAN
  return __asan_address_is_poisoned(p);
#else
  (void)p;
  return true;
#endif
}
}  // namespace

TEST(DeviceWindow, device_memory_mapped_again_comes_back_at_the_same_address_with_no_host_mapping) {
  Vram v;
  auto* a = static_cast<char*>(MapIoMem(v.phys + 8 * 4096, 4 * 4096, kRW));
  ASSERT_NE(a, nullptr);
  *word(a, 3 * 4096 + 8) = 0x600DCAFE;
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(v.host + 11 * 4096 + 8), 0x600DCAFEu);
  FreeKernelSpace(a);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(GetPgAddr(a + i * 4096), 0u) << i;
    EXPECT_TRUE(poisoned(a + i * 4096)) << i;
  }
  const uint64_t before = Vram::host_pages();
  auto* b = static_cast<char*>(MapIoMem(v.phys + 8 * 4096 + 0x10, 4 * 4096 - 0x10, kRW | orv::os::kPageWriteThrough));
  ASSERT_EQ(b, a + 0x10);
  EXPECT_EQ(Vram::host_pages(), before);
  EXPECT_EQ(*word(a, 3 * 4096 + 8), 0x600DCAFEu);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(GetPgAddr(a + i * 4096), (v.phys + (8 + i) * 4096) | kRW | orv::os::kPageWriteThrough) << i;
  // A part of it shown before and a part not: only the new pages are mapped.
  FreeKernelSpace(a);
  auto* c = static_cast<char*>(MapIoMem(v.phys + 10 * 4096, 4 * 4096, kRW));
  ASSERT_EQ(c, a + 2 * 4096);
  EXPECT_EQ(Vram::host_pages(), before + 2);
  EXPECT_EQ(*word(c, 4096 + 8), 0x600DCAFEu);
  FreeKernelSpace(c);
  EXPECT_TRUE(v.m->misuses().empty());
}

TEST(DeviceWindow, live_neighbours_and_aliases_take_ordinary_ranges_with_a_guard_page) {
  Vram v;
  auto* a = static_cast<char*>(MapIoMem(v.phys, 2 * 4096, kRW));
  ASSERT_NE(a, nullptr);
  struct Case {
    const char* what;
    uint32_t first, pages;
  } cases[] = {
      {"the same pages", 0, 2},
      {"overlapping the last page", 1, 2},
      {"right above", 2, 2},
  };
  for (const Case& k : cases) {
    auto* b = static_cast<char*>(MapIoMem(v.phys + k.first * 4096, k.pages * 4096, kRW));
    ASSERT_NE(b, nullptr) << k.what;
    EXPECT_NE(b, a + k.first * 4096) << k.what;
    EXPECT_EQ(GetPgAddr(b - 4096), 0u) << k.what;  // the guard page below
    EXPECT_EQ(GetPgAddr(b + k.pages * 4096), 0u) << k.what;
    for (uint32_t i = 0; i < k.pages; ++i) EXPECT_EQ(GetPgAddr(b + i * 4096) & ~0xFFFu, v.phys + (k.first + i) * 4096);
    *word(b, 4) = 0x1000 + k.first;
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(v.host + k.first * 4096 + 4), 0x1000 + k.first) << k.what;
    FreeKernelSpace(b);
  }
  // With the first gone, the pages above come from the window, right above
  // a page that is not live.
  FreeKernelSpace(a);
  auto* c = static_cast<char*>(MapIoMem(v.phys + 3 * 4096, 4096, kRW));
  EXPECT_EQ(c, a + 3 * 4096);
  FreeKernelSpace(c);
  EXPECT_TRUE(v.m->misuses().empty());
}

TEST(DeviceWindow, a_frame_mapped_over_a_window_page_shows_and_the_device_page_comes_back_after) {
  Vram v;
  auto* a = static_cast<char*>(MapIoMem(v.phys, 2 * 4096, kRW));
  ASSERT_NE(a, nullptr);
  *word(a, 0) = 0xD00D;
  const uint32_t ram = AllocPage();
  *reinterpret_cast<volatile uint32_t*>(v.m->phys(ram, 4)) = 0x4A4A;
  MapPage(a, ram, kRW);
  EXPECT_EQ(*word(a, 0), 0x4A4Au);
  EXPECT_EQ(GetPgAddr(a) & ~0xFFFu, ram);
  // Another page of the same device memory shows that page, not the
  // window's own.
  *reinterpret_cast<uint32_t*>(v.host + 5 * 4096) = 0x5E5E;
  MapPage(a, v.phys + 5 * 4096, kRW);
  EXPECT_EQ(*word(a, 0), 0x5E5Eu);
  // The device page itself again, through the page service and then through
  // a fresh I/O mapping after the range went.
  MapPage(a, v.phys, kRW);
  EXPECT_EQ(*word(a, 0), 0xD00Du);
  MapPage(a, ram, kRW);
  FreeKernelSpace(a);
  auto* b = static_cast<char*>(MapIoMem(v.phys, 4096, kRW));
  ASSERT_EQ(b, a);
  EXPECT_EQ(*word(b, 0), 0xD00Du);
  EXPECT_EQ(GetPgAddr(b) & ~0xFFFu, v.phys);
  // An unmapped page of a live range has no translation and is poisoned.
  MapPage(b, 0, 0);
  EXPECT_EQ(GetPgAddr(b), 0u);
  EXPECT_TRUE(poisoned(b));
  MapPage(b, v.phys, kRW);
  EXPECT_EQ(*word(b, 0), 0xD00Du);
  FreeKernelSpace(b);
  FreePage(ram);
  EXPECT_TRUE(v.m->misuses().empty());
}

TEST(DeviceWindow, a_read_only_mapping_takes_an_ordinary_range) {
  // The window's host mappings are writable, so a read-only request is not
  // served from it.
  Vram v;
  auto* a = static_cast<char*>(MapIoMem(v.phys, 4096, kRW));
  ASSERT_NE(a, nullptr);
  *word(a, 0) = 0x0B0E;
  FreeKernelSpace(a);
  auto* r = static_cast<char*>(MapIoMem(v.phys, 4096, kRW & ~orv::os::kPageWritable));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, a);
  EXPECT_EQ(GetPgAddr(r) & ~0xFFFu, v.phys);
  EXPECT_EQ(*word(r, 0), 0x0B0Eu);
  FreeKernelSpace(r);
  EXPECT_TRUE(v.m->misuses().empty());
}

TEST(DeviceWindow, flushing_held_unmaps_leaves_a_window_page_between_them_mapped) {
  // A one-page window sits between two one-page ranges, four pages apart
  // (two guard pages of the window, one of the range above): a flush that
  // bridged the gap would take the window page's host mapping away.
  Vram v(4096);
  auto* below = static_cast<char*>(AllocKernelSpace(4096));
  MapPage(below, AllocPage(), kRW);
  auto* w = static_cast<char*>(MapIoMem(v.phys, 4096, kRW));
  ASSERT_NE(w, nullptr);
  *word(w, 0) = 0x77;
  FreeKernelSpace(w);
  auto* above = static_cast<char*>(AllocKernelSpace(4096));
  MapPage(above, AllocPage(), kRW);
  ASSERT_EQ(above - below, 5 * 4096);
  FreeKernelSpace(below);
  FreeKernelSpace(above);
  // Enough held pages for a flush.
  auto* many = static_cast<char*>(AllocKernelSpace(300 * 4096));
  const uint32_t frame = AllocPage();
  for (uint32_t i = 0; i < 300; ++i) MapPage(many + i * 4096, frame, kRW);
  FreeKernelSpace(many);
  auto* again = static_cast<char*>(MapIoMem(v.phys, 4096, kRW));
  ASSERT_EQ(again, w);
  EXPECT_EQ(*word(again, 0), 0x77u);
  FreeKernelSpace(again);
}
