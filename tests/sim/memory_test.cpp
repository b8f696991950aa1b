// Memory services of the model: page mappings, aliases, runs, heap, faults.
#include <gtest/gtest.h>
#include <string.h>

#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"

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
