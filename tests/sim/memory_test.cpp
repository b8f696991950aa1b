// Memory services of the model: page mappings, aliases, runs, heap, faults.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/pci_function.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

#ifdef ORV_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "tests/support/test_machine.h"

using orv::layout::kKernelBase;

namespace {
constexpr uint32_t kRW = orv::os::kPagePresent | orv::os::kPageWritable;
volatile uint32_t* word(void* base, uint32_t off) {
  return reinterpret_cast<volatile uint32_t*>(static_cast<char*>(base) + off);
}
}  // namespace

TEST(Memory, page_written_through_one_mapping_reads_through_another) {
  orvtest::Machine m;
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

// Kernel ranges are handed out next-fit, so a run of short-lived ranges
// moves on through fresh page tables: each table goes back once a release
// leaves nothing mapped in it, and one that still maps a live range's page
// stays and translates it.
TEST(Memory, a_page_table_emptied_by_a_range_release_goes_back) {
  orvtest::Machine m;
  uint32_t page = AllocPage();
  ASSERT_NE(page, 0u);
  // A live range that shares its table with the next one.
  void* live = AllocKernelSpace(4096);
  ASSERT_NE(live, nullptr);
  MapPage(live, page, kRW);
  *word(live, 0) = 0x7AB1E;
  const uint32_t tables = m.page_table_pages(), free_pages = m.free_pages();
  void* neighbour = nullptr;   // a page range just above the last one, still mapped
  for (int i = 0; i < 40; ++i) {
    void* v = AllocKernelSpace((1u << 20) + 4096 * uint32_t(i));
    ASSERT_NE(v, nullptr);
    const uint32_t frame = AllocPage();
    ASSERT_NE(frame, 0u);
    MapPage(v, frame, kRW);
    MapPage(static_cast<char*>(v) + (1u << 20) - 4096, frame, kRW);
    *word(v, 0) = uint32_t(i);
    EXPECT_EQ(*word(v, (1u << 20) - 4096), uint32_t(i));
    if (neighbour) FreeKernelSpace(neighbour);
    neighbour = AllocKernelSpace(4096);
    ASSERT_NE(neighbour, nullptr);
    MapPage(neighbour, page, kRW);
    if (i % 2) MapPage(v, 0, 0);   // the other pages go with the range
    FreeKernelSpace(v);
    FreePage(frame);
    EXPECT_EQ(*word(live, 0), 0x7AB1Eu) << i;
    EXPECT_EQ(GetPgAddr(neighbour) & ~0xFFFu, page) << "the table of a live page went, " << i;
  }
  FreeKernelSpace(neighbour);
  // 40 MB of addresses later: the tables of the ranges went, the live
  // range's stayed.
  EXPECT_LE(m.page_table_pages(), tables + 1);
  EXPECT_EQ(int64_t{m.free_pages()} + m.page_table_pages(), int64_t{free_pages} + tables);
  EXPECT_EQ(GetPgAddr(live) & ~0xFFFu, page);
  // A fresh range maps and reads as any.
  void* again = AllocKernelSpace(4096);
  ASSERT_NE(again, nullptr);
  MapPage(again, page, kRW);
  EXPECT_EQ(*word(again, 0), 0x7AB1Eu);
  EXPECT_TRUE(m.misuses().empty());
}

TEST(Memory, alloc_pages_gives_contiguous_runs_of_eight_and_takes_surplus_back) {
  orvtest::Machine m;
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

// Each 4 MB of kernel space that holds a mapping takes a page table, so how
// many tables a machine makes depends on where its ranges lie, which differs
// from build to build (kernel base, host stacks, device windows); the frames
// the driver is handed, and so what it does with them, must not.  Sixteen
// ranges of 4 MB with a page mapped at the start of each make fifteen tables
// more at least, and the frames and runs handed out after them are those of a
// machine that made none.
TEST(Memory, page_tables_take_none_of_the_frames_the_driver_is_handed) {
  auto frames = [](bool tables_first) {
    orvtest::Machine m;
    const uint32_t tables = m.page_table_pages();
    if (tables_first) {
      for (int i = 0; i < 16; ++i) {
        void* v = AllocKernelSpace(4u << 20);
        if (v) MapPage(v, 0x9000, kRW);   // a page of the OS's first megabyte
      }
      EXPECT_GE(m.page_table_pages(), tables + 15);
    }
    std::vector<uint32_t> out;
    for (int i = 0; i < 8; ++i) {
      out.push_back(AllocPage());
      out.push_back(AllocPages(8));
    }
    return out;
  };
  EXPECT_EQ(frames(true), frames(false));
}

TEST(Memory, kernel_alloc_is_page_aligned_from_4096_and_translatable) {
  orvtest::Machine m;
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
  orvtest::Machine m(c);
  void* p = KernelAlloc(64);
  EXPECT_EQ(KernelFree(p), 1);
  EXPECT_EQ(KernelFree(p), 0);
  uint32_t page = AllocPage();
  FreePage(page);
  FreePage(page);
  EXPECT_EQ(m.misuses().size(), 2u);
}

TEST(Memory, map_io_mem_keeps_the_offset_and_translates) {
  orvtest::Machine m;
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
  orvtest::Machine m(c);
  EXPECT_EQ(orv::os::sys_total_memory_kb(), 64u * 1024);
  void* big = KernelAlloc(1 << 20);
  ASSERT_NE(big, nullptr);
  EXPECT_LT(uint64_t(reinterpret_cast<uintptr_t>(big)), uint64_t(1) << 32);
}

TEST(Memory, running_out_of_ram_fails_cleanly) {
  sim::MachineConfig c;
  c.memory_mb = 16;
  orvtest::Machine m(c);
  uint32_t got = 0;
  while (AllocPage()) ++got;
  EXPECT_GT(got, 1000u);
  EXPECT_EQ(AllocPages(8), 0u);
  EXPECT_EQ(KernelAlloc(8192), nullptr);
  EXPECT_EQ(m.free_pages(), 0u);
}

TEST(Memory, allocation_faults_fail_the_chosen_calls) {
  orvtest::Machine m;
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
  orvtest::Machine m(c);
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
  std::unique_ptr<orvtest::Machine> m;
  uint32_t phys = 0;
  uint8_t* host = nullptr;  // the BAR's bytes as the device sees them
  explicit Vram(uint64_t bytes = 1u << 20) {
    host = gpu->add_memory_bar(0, bytes, true, true);
    sim::MachineConfig c;
    c.memory_mb = 64;
    c.pci.push_back(gpu);
    m = std::make_unique<orvtest::Machine>(c);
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

// Mapping ahead: a run of one-page mappings of neighbouring frames at
// neighbouring pages (as the kmap window's slots are taken for the pages of
// a block) has the pages after it in its range mapped on the host in the
// same call, and held until the driver maps them.
namespace {
uint64_t host_pages() { return sim::service().host_map_pages; }
char* page_at(void* base, uint32_t i) { return static_cast<char*>(base) + i * 4096; }
uint32_t frame_word_at(sim::Machine& m, uint32_t frame, uint32_t off) {
  return *reinterpret_cast<volatile uint32_t*>(m.phys(frame + off, 4));
}
uint32_t frame_word(sim::Machine& m, uint32_t frame) { return frame_word_at(m, frame, 8); }
}  // namespace

TEST(MapAhead, a_run_is_mapped_ahead_in_one_host_call_and_each_page_shows_its_frame) {
  orvtest::Machine m;
  const uint32_t frames = AllocPages(16);
  ASSERT_NE(frames, 0u);
  void* v = AllocKernelSpace(16 * 4096);
  ASSERT_NE(v, nullptr);
  const uint64_t before = host_pages();
  MapPage(page_at(v, 0), frames, kRW);
  MapPage(page_at(v, 1), frames + 4096, kRW);
  // The second page goes with the fourteen after it, up to the range's end.
  EXPECT_EQ(host_pages(), before + 16);
  for (uint32_t i = 2; i < 16; ++i) {
    EXPECT_EQ(GetPgAddr(page_at(v, i)), 0u) << i;
    EXPECT_TRUE(poisoned(page_at(v, i))) << i;
  }
  for (uint32_t i = 2; i < 16; ++i) MapPage(page_at(v, i), frames + i * 4096, kRW);
  EXPECT_EQ(host_pages(), before + 16);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(GetPgAddr(page_at(v, i)), (frames + i * 4096) | kRW) << i;
    *word(page_at(v, i), 8) = 0xA0000000u + i;
    EXPECT_EQ(frame_word(m, frames + i * 4096), 0xA0000000u + i) << i;
  }
  FreeKernelSpace(v);
  EXPECT_TRUE(m.misuses().empty());
}

TEST(MapAhead, a_page_mapped_ahead_shows_whatever_is_mapped_there_instead) {
  orvtest::Machine m;
  const uint32_t frames = AllocPages(8);
  const uint32_t other = AllocPage();
  ASSERT_NE(frames, 0u);
  ASSERT_NE(other, 0u);
  *reinterpret_cast<volatile uint32_t*>(m.phys(frames + 5 * 4096 + 8, 4)) = 0x5555;
  char* v = static_cast<char*>(AllocKernelSpace(8 * 4096));
  MapPage(page_at(v, 0), frames, kRW);
  MapPage(page_at(v, 1), frames + 4096, kRW);
  // Another frame over a page mapped ahead.
  MapPage(page_at(v, 3), other, kRW);
  *word(page_at(v, 3), 8) = 0x3333;
  EXPECT_EQ(frame_word(m, other), 0x3333u);
  EXPECT_NE(frame_word(m, frames + 3 * 4096), 0x3333u);
  // The frame held ahead, read-only: the access asked for, not the held one.
  MapPage(page_at(v, 5), frames + 5 * 4096, orv::os::kPagePresent);
  EXPECT_EQ(GetPgAddr(page_at(v, 5)), (frames + 5 * 4096) | orv::os::kPagePresent);
  EXPECT_EQ(*word(page_at(v, 5), 8), 0x5555u);
  // The frame ahead at a page mapped ahead, after the run was broken.
  MapPage(page_at(v, 4), frames + 4 * 4096, kRW);
  MapPage(page_at(v, 2), frames + 2 * 4096, kRW);
  for (uint32_t i : {2u, 4u}) {
    *word(page_at(v, i), 8) = 0x700 + i;
    EXPECT_EQ(frame_word(m, frames + i * 4096), 0x700 + i) << i;
  }
  FreeKernelSpace(v);
  EXPECT_TRUE(m.misuses().empty());
}

TEST(MapAhead, a_flush_of_held_unmaps_keeps_the_pages_mapped_ahead_and_bridges_no_gap_over_them) {
  orvtest::Machine m;
  const uint32_t frames = AllocPages(4);
  const uint32_t lone = AllocPage();
  char* a = static_cast<char*>(AllocKernelSpace(4 * 4096));
  char* b = static_cast<char*>(AllocKernelSpace(4096));
  ASSERT_EQ(b - a, 5 * 4096);  // a's pages 2 and 3 and b's guard page lie between a's page 1 and b
  MapPage(page_at(a, 0), frames, kRW);
  MapPage(page_at(a, 1), frames + 4096, kRW);  // pages 2 and 3 mapped ahead
  MapPage(b, lone, kRW);
  MapPage(page_at(a, 0), 0, 0);
  MapPage(page_at(a, 1), 0, 0);
  MapPage(b, 0, 0);
  // Enough held pages for a flush.
  char* many = static_cast<char*>(AllocKernelSpace(300 * 4096));
  const uint32_t frame = AllocPage();
  for (uint32_t i = 0; i < 300; ++i) MapPage(page_at(many, i), frame, kRW);
  FreeKernelSpace(many);
  const uint64_t before = host_pages();
  MapPage(page_at(a, 2), frames + 2 * 4096, kRW);
  MapPage(page_at(a, 3), frames + 3 * 4096, kRW);
  EXPECT_EQ(host_pages(), before);
  for (uint32_t i = 2; i < 4; ++i) {
    *word(page_at(a, i), 8) = 0xF00 + i;
    EXPECT_EQ(frame_word(m, frames + i * 4096), 0xF00 + i) << i;
  }
  FreeKernelSpace(a);
  FreeKernelSpace(b);
  EXPECT_TRUE(m.misuses().empty());
}

// Random mappings, unmappings, runs and range releases: after every step
// each page of the range translates to what was last mapped there (or to
// nothing), and a present page shows its frame's bytes both ways.
TEST(MapAhead, random_mappings_always_show_the_frame_last_mapped) {
  orvtest::Machine m;
  constexpr uint32_t kPages = 48, kFrames = 96;
  const uint32_t frames = AllocPages(kFrames);
  const uint32_t spare = AllocPage();
  ASSERT_NE(frames, 0u);
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto rnd = [&](uint32_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return uint32_t(seed % n);
  };
  char* v = static_cast<char*>(AllocKernelSpace(kPages * 4096));
  std::vector<uint32_t> expect(kPages, 0);  // page-table entry
  uint32_t last_page = 0, last_frame = 0, stamp = 1;
  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = rnd(100);
    if (op < 45) {
      uint32_t page = rnd(kPages), frame = rnd(kFrames);
      if (rnd(2) && last_page + 1 < kPages && last_frame + 1 < kFrames) {
        page = last_page + 1;  // go on with a run
        frame = last_frame + 1;
      }
      const uint32_t flags = rnd(10) ? kRW : orv::os::kPagePresent;
      MapPage(page_at(v, page), frames + frame * 4096, flags);
      expect[page] = (frames + frame * 4096) | flags;
      last_page = page;
      last_frame = frame;
    } else if (op < 80) {
      const uint32_t page = rnd(kPages);
      MapPage(page_at(v, page), 0, 0);
      expect[page] = 0;
    } else if (op < 97) {
      // Unmaps enough to flush the held ones.
      char* many = static_cast<char*>(AllocKernelSpace(260 * 4096));
      for (uint32_t i = 0; i < 260; ++i) MapPage(page_at(many, i), spare, kRW);
      FreeKernelSpace(many);
    } else {
      FreeKernelSpace(v);
      v = static_cast<char*>(AllocKernelSpace(kPages * 4096));
      ASSERT_NE(v, nullptr);
      std::fill(expect.begin(), expect.end(), 0u);
    }
    for (uint32_t i = 0; i < kPages; ++i) {
      ASSERT_EQ(GetPgAddr(page_at(v, i)), expect[i]) << "step " << step << " page " << i;
      if (!expect[i]) continue;
      const uint32_t frame = expect[i] & ~0xFFFu;
      *reinterpret_cast<volatile uint32_t*>(m.phys(frame + 8, 4)) = ++stamp;
      ASSERT_EQ(*word(page_at(v, i), 8), stamp) << "step " << step << " page " << i;
      if (expect[i] & orv::os::kPageWritable) {
        *word(page_at(v, i), 8) = ++stamp;
        ASSERT_EQ(frame_word(m, frame), stamp) << "step " << step << " page " << i;
      }
    }
  }
  FreeKernelSpace(v);
  EXPECT_TRUE(m.misuses().empty());
}

// A run that used up its pages mapped ahead and went on onto a held page
// leaves nothing kept by the next flush: the held pages go to the host.
TEST(MapAhead, a_flush_after_a_run_used_its_pages_mapped_ahead_takes_the_held_pages_away) {
  orvtest::Machine m;
  const uint32_t frames = AllocPages(72);
  const uint32_t next = AllocPage();
  char* v = static_cast<char*>(AllocKernelSpace(80 * 4096));
  MapPage(page_at(v, 65), next, kRW);
  MapPage(page_at(v, 65), 0, 0);  // held
  for (uint32_t i = 0; i < 64; ++i) MapPage(page_at(v, i), frames + i * 4096, kRW);  // 2..64 mapped ahead
  MapPage(page_at(v, 64), frames + 64 * 4096, kRW);
  MapPage(page_at(v, 65), next, kRW);  // the held page, right after the pages mapped ahead
  for (uint32_t i = 0; i < 66; ++i) MapPage(page_at(v, i), 0, 0);
  char* many = static_cast<char*>(AllocKernelSpace(260 * 4096));
  const uint32_t frame = AllocPage();
  for (uint32_t i = 0; i < 260; ++i) MapPage(page_at(many, i), frame, kRW);
  const uint64_t before = sim::host_reserve_calls();
  FreeKernelSpace(many);  // a flush
  EXPECT_GT(sim::host_reserve_calls(), before);
  // Mapped again, the pages get host mappings anew.
  const uint64_t pages = host_pages();
  MapPage(page_at(v, 10), frames + 10 * 4096, kRW);
  MapPage(page_at(v, 65), next, kRW);
  EXPECT_EQ(host_pages(), pages + 2);
  FreeKernelSpace(v);
  EXPECT_TRUE(m.misuses().empty());
}

// A run of one-page mappings is entered on the host in a few calls and its
// unmaps are held back and flushed in runs; the driver must see exactly what
// it sees with one host mapping per page and every unmap made at once
// (ORV_SIM_EAGER_UNMAP=1): each page's translation, the bytes read through
// it, and a fault on the host for each page left unmapped.
namespace {
// Whether reading the page faults on the host: a child process reads it
// (past the sanitizer, whose poison is not the host's mapping).
__attribute__((no_sanitize_address)) void read_in_child(const volatile uint32_t* p) {
  signal(SIGSEGV, [](int) { _exit(42); });
  (void)*p;
  _exit(0);
}
bool host_faults(const void* page) {
  const pid_t child = fork();
  if (child == 0) read_in_child(static_cast<const volatile uint32_t*>(page));
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct PageView {
  uint32_t pte;     // GetPgAddr
  uint32_t stamp;   // the frame's stamp read through the page (mapped pages)
  bool faults;      // an unmapped page's host access faults
  bool operator==(const PageView& o) const { return pte == o.pte && stamp == o.stamp && faults == o.faults; }
};

struct RunResult {
  std::vector<PageView> pages;
  uint64_t run_host_calls = 0;  // host mappings made for the first run
};

RunResult map_run_and_unmap_part(bool eager) {
  constexpr uint32_t kPages = 40;
  setenv("ORV_SIM_EAGER_UNMAP", eager ? "1" : "0", 1);
  RunResult r;
  {
    orvtest::Machine m;
    unsetenv("ORV_SIM_EAGER_UNMAP");
    const uint32_t frames = AllocPages(kPages);
    const uint32_t other = AllocPage(), spare = AllocPage();
    EXPECT_NE(frames, 0u);
    for (uint32_t i = 0; i < kPages; ++i) *reinterpret_cast<uint32_t*>(m.phys(frames + i * 4096, 4)) = 0x5000 + i;
    *reinterpret_cast<uint32_t*>(m.phys(other, 4)) = 0x6000;
    char* v = static_cast<char*>(AllocKernelSpace(kPages * 4096));
    const uint64_t calls = sim::service().host_map_calls;
    for (uint32_t i = 0; i < kPages; ++i) MapPage(page_at(v, i), frames + i * 4096, kRW);
    r.run_host_calls = sim::service().host_map_calls - calls;
    for (uint32_t i : {3u, 17u, 18u, 19u, 39u}) MapPage(page_at(v, i), 0, 0);
    MapPage(page_at(v, 17), frames + 17 * 4096, kRW);  // the frame it showed before
    MapPage(page_at(v, 18), other, kRW);               // another frame
    // Enough unmaps elsewhere to flush the held ones.
    char* many = static_cast<char*>(AllocKernelSpace(300 * 4096));
    for (uint32_t i = 0; i < 300; ++i) MapPage(page_at(many, i), spare, kRW);
    FreeKernelSpace(many);
    for (uint32_t i = 0; i < kPages; ++i) {
      PageView pv{GetPgAddr(page_at(v, i)), 0, false};
      if (pv.pte) pv.stamp = *word(page_at(v, i), 0);
      else pv.faults = host_faults(page_at(v, i));
      r.pages.push_back(pv);
    }
    FreeKernelSpace(v);
    EXPECT_TRUE(m.misuses().empty());
  }
  return r;
}
}  // namespace

TEST(MapAhead, a_run_mapped_and_partly_unmapped_shows_what_per_page_mappings_show) {
  const RunResult per_page = map_run_and_unmap_part(true), run = map_run_and_unmap_part(false);
  EXPECT_EQ(per_page.run_host_calls, 40u);
  EXPECT_LE(run.run_host_calls, 2u);
  ASSERT_EQ(run.pages.size(), per_page.pages.size());
  for (uint32_t i = 0; i < run.pages.size(); ++i) {
    const PageView& p = run.pages[i];
    EXPECT_TRUE(p == per_page.pages[i]) << "page " << i << ": pte " << std::hex << p.pte << " / "
                                          << per_page.pages[i].pte << ", stamp " << p.stamp << " / "
                                          << per_page.pages[i].stamp << ", faults " << p.faults << " / "
                                          << per_page.pages[i].faults;
    const bool unmapped = i == 3 || i == 19 || i == 39;
    EXPECT_EQ(p.pte == 0, unmapped) << i;
    EXPECT_EQ(p.faults, unmapped) << i;
    if (!unmapped) EXPECT_EQ(p.stamp, i == 18 ? 0x6000u : 0x5000u + i) << i;
  }
}

// Pages taken out of a program's address space (as its end takes its
// buffers' pages): each page of the run loses its entry and its host
// mapping, its neighbours keep theirs.
TEST(Memory, pages_taken_out_of_a_programs_address_space_fault_and_their_neighbours_stay) {
  orvtest::Machine m;
  m.run_program([&] {
    constexpr uint32_t kPages = 6;
    char* p = static_cast<char*>(UserAlloc(kPages * 4096));
    ASSERT_NE(p, nullptr);
    for (uint32_t i = 0; i < kPages; ++i) *word(page_at(p, i), 0) = 0xD000 + i;
    const uint32_t pd = sim::service().current_process()->pd;
    EXPECT_EQ(orv::os::sys_unmap_user_pages(pd, uint32_t(reinterpret_cast<uintptr_t>(page_at(p, 1))), 4), 4u);
    for (uint32_t i = 0; i < kPages; ++i) {
      const bool out = i >= 1 && i <= 4;
      EXPECT_EQ(GetPgAddr(page_at(p, i)) == 0, out) << i;
      EXPECT_EQ(host_faults(page_at(p, i)), out) << i;
      if (!out) EXPECT_EQ(*word(page_at(p, i), 0), 0xD000 + i) << i;
    }
    EXPECT_EQ(UserFree(p), 1);
  });
  EXPECT_TRUE(m.misuses().empty());
}

// A page unmapped (held) before a run maps ahead over it: mapped again to
// the frame it showed first, it shows that frame, not the one the run put
// there ahead.
TEST(MapAhead, a_page_held_before_a_run_maps_ahead_over_it_shows_its_first_frame_when_mapped_again) {
  orvtest::Machine m;
  const uint32_t frames = AllocPages(16), first = AllocPage();
  ASSERT_NE(frames, 0u);
  for (uint32_t i = 0; i < 16; ++i) *reinterpret_cast<uint32_t*>(m.phys(frames + i * 4096, 4)) = 0x7000 + i;
  *reinterpret_cast<uint32_t*>(m.phys(first, 4)) = 0x7100;
  char* v = static_cast<char*>(AllocKernelSpace(16 * 4096));
  MapPage(page_at(v, 5), first, kRW);
  MapPage(page_at(v, 5), 0, 0);  // held
  MapPage(page_at(v, 0), frames, kRW);
  MapPage(page_at(v, 1), frames + 4096, kRW);  // maps pages 2..15 ahead, page 5 among them
  MapPage(page_at(v, 5), first, kRW);
  EXPECT_EQ(GetPgAddr(page_at(v, 5)), first | kRW);
  EXPECT_EQ(*word(page_at(v, 5), 0), 0x7100u);
  MapPage(page_at(v, 6), frames + 6 * 4096, kRW);
  EXPECT_EQ(*word(page_at(v, 6), 0), 0x7006u);
  FreeKernelSpace(v);
  EXPECT_TRUE(m.misuses().empty());
}

// Fresh pages hold junk, whatever the frame went through before: the first
// time it is handed out, the second, and later ones, through the model's
// view of RAM and through a kernel mapping alike.
// A program's block is entered a run of consecutive frames at a time: on
// frames that lie apart (every other of a row given back first) each page
// still shows its own frame, the one its translation names.
TEST(Memory, a_user_block_on_frames_that_lie_apart_shows_each_page_at_its_own_frame) {
  orvtest::Machine m;
  uint32_t row[16];
  for (uint32_t& f : row) ASSERT_NE(f = AllocPage(), 0u);
  for (int i = 1; i < 16; i += 2) FreePage(row[i]);
  m.run_program([&] {
    constexpr uint32_t kPages = 8;
    auto* p = static_cast<volatile uint32_t*>(UserAlloc(kPages * 4096));
    ASSERT_NE(p, nullptr);
    uint32_t apart = 0;
    for (uint32_t k = 0; k < kPages; ++k) {
      p[k * 1024 + 5] = 0xB10C0000 | k;
      const uint32_t frame = GetPgAddr(const_cast<uint32_t*>(p) + k * 1024) & ~0xFFFu;
      ASSERT_NE(frame, 0u) << "page " << k;
      ASSERT_LT(frame, orv::layout::kLinearMapSize);
      if (k && frame != (GetPgAddr(const_cast<uint32_t*>(p) + (k - 1) * 1024) & ~0xFFFu) + 4096) ++apart;
      EXPECT_EQ(*word(orv::os::os_ptr(kKernelBase + frame), 20), 0xB10C0000 | k) << "page " << k;
    }
    // The block did get frames that lie apart.
    EXPECT_GT(apart, 0u);
  });
  for (int i = 0; i < 16; i += 2) FreePage(row[i]);
}

// A program's buffer mapped over a fresh block page by page: the second
// page takes the rest of the block with it in one host call, and where the
// run stops (another frame over a page ahead) the pages not asked for show
// the block's own frames again, unpoisoned, reads and writes alike.
TEST(MapAhead, a_user_block_mapped_ahead_shows_its_own_frames_where_the_run_stops) {
  orvtest::Machine m;
  constexpr uint32_t kPages = 16, kAsked = 6, kOther = 9;
  const uint32_t frames = AllocPages(kPages), other = AllocPage();
  ASSERT_NE(frames, 0u);
  ASSERT_NE(other, 0u);
  for (uint32_t i = 0; i < kPages; ++i) *reinterpret_cast<uint32_t*>(m.phys(frames + i * 4096 + 8, 4)) = 0x8000 + i;
  *reinterpret_cast<uint32_t*>(m.phys(other + 8, 4)) = 0x8100;
  m.run_program([&] {
    char* p = static_cast<char*>(UserAlloc(kPages * 4096));
    ASSERT_NE(p, nullptr);
    for (uint32_t i = 0; i < kPages; ++i) *word(page_at(p, i), 8) = 0x9000 + i;
    const uint64_t calls = sim::service().host_map_calls;
    for (uint32_t i = 0; i < kAsked; ++i) MapPage(page_at(p, i), frames + i * 4096, kRW);
    // The first page, then the second with the fourteen after it.
    EXPECT_EQ(sim::service().host_map_calls - calls, 2u);
    for (uint32_t i = kAsked; i < kPages; ++i) {
      EXPECT_NE(GetPgAddr(page_at(p, i)) & ~0xFFFu, frames + i * 4096) << i;
      EXPECT_TRUE(poisoned(page_at(p, i))) << i;
    }
    MapPage(page_at(p, kOther), other, kRW);
    for (uint32_t i = 0; i < kPages; ++i) {
#ifdef ORV_ASAN
      EXPECT_FALSE(__asan_address_is_poisoned(page_at(p, i))) << i;
#endif
      const uint32_t want = i < kAsked ? 0x8000 + i : i == kOther ? 0x8100u : 0x9000 + i;
      EXPECT_EQ(*word(page_at(p, i), 8), want) << i;
      *word(page_at(p, i), 12) = 0xC000 + i;
      EXPECT_EQ(frame_word_at(m, GetPgAddr(page_at(p, i)) & ~0xFFFu, 12), 0xC000 + i) << i;
    }
    EXPECT_EQ(UserFree(p), 1);
  });
  EXPECT_TRUE(m.misuses().empty());
}

TEST(Memory, fresh_pages_hold_junk_each_time_they_are_handed_out) {
  sim::MachineConfig c;
  c.memory_mb = 44;  // a size no other test uses, so the RAM file is new
  orvtest::Machine m(c);
  std::vector<uint8_t> junk(4096, 0xA5);
  uint32_t first_run = 0, first_one = 0;
  char* v = static_cast<char*>(AllocKernelSpace(17 * 4096));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint32_t run = AllocPages(16), one = AllocPage();
    ASSERT_NE(run, 0u);
    ASSERT_NE(one, 0u);
    if (round == 0) first_run = run, first_one = one;
    // The same frames each round, so each goes through every state.
    EXPECT_EQ(run, first_run);
    EXPECT_EQ(one, first_one);
    for (uint32_t i = 0; i < 17; ++i) {
      const uint32_t frame = i < 16 ? run + i * 4096 : one;
      EXPECT_EQ(memcmp(m.phys(frame, 4096), junk.data(), 4096), 0) << "frame " << i;
      MapPage(page_at(v, i), frame, kRW);
      EXPECT_EQ(memcmp(page_at(v, i), junk.data(), 4096), 0) << "mapped frame " << i;
      memset(page_at(v, i), round + 1, 4096);  // the owner's data
      MapPage(page_at(v, i), 0, 0);
    }
    for (uint32_t i = 0; i < 16; ++i) FreePage(run + i * 4096);
    FreePage(one);
  }
  FreeKernelSpace(v);
  EXPECT_TRUE(m.misuses().empty());
}

// Machines one after another in a process, of the same sizes and of others:
// each finds its RAM and its board's VRAM all zero where the one before
// wrote, through every way the model reaches them, whether the files are
// new or an earlier machine's kept ones.
TEST(Memory, each_machine_finds_ram_and_vram_unwritten_whatever_ran_before) {
  struct Step {
    uint32_t memory_mb;
    uint32_t device;
  };
  const Step steps[] = {{256, 0x73BF}, {256, 0x73BF}, {128, 0x73BF}, {256, 0x6649}, {256, 0x73BF}, {256, 0x6649}};
  std::vector<uint8_t> zeros(4096, 0), got(4096);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.memory_mb) + " MB, device " + std::to_string(s.device));
    sim::MachineConfig c;
    c.memory_mb = s.memory_mb;
    c.pci.push_back(sim::make_gpu(s.device));
    auto gpu = std::static_pointer_cast<sim::Gpu>(c.pci[0]);
    orvtest::Machine m(c);
    const uint32_t ram = s.memory_mb << 20;
    for (uint32_t at : {ram / 4, ram - (16u << 20)}) {
      uint8_t* p = m.phys(at, 4096);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(memcmp(p, zeros.data(), 4096), 0) << "RAM at " << at;
      memset(p, 0x5A, 4096);
    }
    const uint64_t vram = gpu->vram_size();
    for (uint64_t at : {uint64_t(64) << 20, vram - 4096}) {
      ASSERT_TRUE(gpu->vram_file().read(at, got.data(), 4096));
      EXPECT_EQ(got, zeros) << "VRAM at " << at;
      std::vector<uint8_t> pattern(4096, 0xC3);
      ASSERT_TRUE(gpu->vram_file().write(at, pattern.data(), 4096));
    }
    // Through the BAR window, which maps the same file.
    uint8_t* bar = gpu->vram() + (200u << 20);
    EXPECT_EQ(memcmp(bar, zeros.data(), 4096), 0) << "BAR";
    memset(bar, 0x96, 4096);
  }
}

// A child process shares its parent's memory files: what the parent kept
// for its next machine is never the child's, so a child's machine that
// ends without its clean-up leaves the parent's next machine untouched.
TEST(Memory, a_child_process_never_writes_into_what_its_parent_kept) {
  { orvtest::Machine first; }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    orvtest::Machine m;
    uint8_t* p = m.phys(128u << 20, 4096);
    if (p) memset(p, 0x5A, 4096);
    _exit(p ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  orvtest::Machine m;
  const uint8_t* p = m.phys(128u << 20, 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::count(p, p + 4096, 0), 4096);
}
