// Page records and blocks, the kmap slots, vmalloc and vmap, I/O mappings and
// the memory figures, on the machine model's real page mappings.
#include <string.h>

#include "include/kernel/io.h"
#include "include/kernel/mm.h"
#include "include/kernel/vmalloc.h"
#include "mem_fixture.h"
#include "runtime/os/orvaleos.h"
#include "runtime/os/layout.h"
#include "runtime/page_info.h"
#include "tests/support/test_machine.h"

namespace {

using memtest::addr;
using memtest::count_of;
using memtest::MemTest;
using memtest::phys_of;
using namespace orv;

TEST_F(MemTest, page_blocks_have_consecutive_frames_and_read_as_zero) {
  run([&] {
    for (unsigned order = 0; order <= 4; ++order) {
      page* p = alloc_pages(GFP_KERNEL | __GFP_ZERO, order);
      ASSERT_NE(p, nullptr) << order;
      EXPECT_EQ(p->refcount, 1);
      const unsigned n = 1u << order;
      char* v = static_cast<char*>(page_address(p));
      ASSERT_NE(v, nullptr);
      for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(page_to_pfn(p + i), page_to_pfn(p) + i);
        EXPECT_EQ(page_zone(p + i), ZONE_MAPPED);
        EXPECT_EQ(page_address(p + i), v + i * 4096);
        EXPECT_EQ(phys_of(v + i * 4096), page_to_phys(p + i));
        if (i) EXPECT_EQ(p[i].refcount, 0);
      }
      for (unsigned i = 0; i < n * 4096; ++i) ASSERT_EQ(v[i], 0) << order << " " << i;
      memset(v, 0xee, n * 4096);  // dirty them for the next round
      put_page_order(p, order);
      EXPECT_EQ(phys_of(v), 0u);
    }
  });
}

TEST_F(MemTest, high_pages_have_no_address_until_mapped) {
  run([&] {
    page* p = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM | __GFP_ZERO, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(page_zone(p), ZONE_HIGH);
    EXPECT_EQ(page_address(p), nullptr);
    char* a = static_cast<char*>(kmap(p));
    char* b = static_cast<char*>(kmap(p));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(in_kmap_window(a));
    EXPECT_EQ(kmap_to_page(a), p);
    EXPECT_EQ(a[100], 0);  // cleared through a short-lived mapping at allocation
    a[0] = 'x';
    kunmap(p);
    EXPECT_EQ(page_address(p), a);
    EXPECT_EQ(phys_of(a), page_to_phys(p));
    kunmap(p);
    EXPECT_EQ(page_address(p), nullptr);
    EXPECT_EQ(phys_of(a), 0u);
    // The freed slot is the lowest free one and is taken again.
    char* c = static_cast<char*>(kmap(p));
    EXPECT_EQ(c, a);
    EXPECT_EQ(c[0], 'x');
    kunmap(p);
    put_page_order(p, 0);
  });
}

TEST_F(MemTest, local_mappings_take_their_own_slots) {
  run([&] {
    page* p = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM, 0);
    char* k = static_cast<char*>(kmap(p));
    char* l1 = static_cast<char*>(kmap_local_page(p));
    char* l2 = static_cast<char*>(kmap_local_page(p));
    EXPECT_NE(l1, k);
    EXPECT_NE(l2, l1);
    l1[5] = 42;
    EXPECT_EQ(k[5], 42);  // one page, three windows
    EXPECT_EQ(l2[5], 42);
    kunmap_local(l1);
    kunmap_local(l2 + 100);
    EXPECT_EQ(phys_of(l1), 0u);
    EXPECT_EQ(phys_of(l2), 0u);
    kunmap_local(k);  // a kmap slot is not a local one
    EXPECT_EQ(phys_of(k), page_to_phys(p));
    EXPECT_EQ(k[5], 42);
    kunmap(p);
    // A page with a permanent address needs no slot.
    page* low = alloc_pages(GFP_KERNEL, 0);
    EXPECT_EQ(kmap_local_page(low), page_address(low));
    EXPECT_EQ(kmap(low), page_address(low));
    put_page_order(p, 0);
    put_page_order(low, 0);
  });
}

TEST_F(MemTest, vmap_shows_the_same_pages_as_every_other_mapping) {
  run([&] {
    page* pages[3];
    for (page*& p : pages) p = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM | __GFP_ZERO, 0);
    char* v1 = static_cast<char*>(vmap(pages, 3, 0, PAGE_KERNEL));
    page* reversed[3] = {pages[2], pages[1], pages[0]};
    char* v2 = static_cast<char*>(vmap(reversed, 3, 0, PAGE_KERNEL));
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_TRUE(is_vmalloc_addr(v1));
    strcpy(v1 + 2 * 4096 + 10, "third page");
    EXPECT_STREQ(v2 + 10, "third page");
    char* k = static_cast<char*>(kmap(pages[2]));
    EXPECT_STREQ(k + 10, "third page");
    k[0] = 'K';
    EXPECT_EQ(v1[2 * 4096], 'K');
    kunmap(pages[2]);
    // The records still describe the pages, not the vmap.
    EXPECT_EQ(virt_to_page(v1), pages[0]);
    EXPECT_EQ(page_zone(pages[0]), ZONE_HIGH);
    vunmap(v2);
    EXPECT_EQ(phys_of(v2), 0u);
    EXPECT_STREQ(v1 + 2 * 4096 + 10, "third page");  // unmapped, not freed
    unsigned long pfns[1] = {page_to_pfn(pages[1])};
    char* v3 = static_cast<char*>(vmap_pfn(pfns, 1, PAGE_KERNEL));
    v3[1] = 'P';
    EXPECT_EQ(v1[4096 + 1], 'P');
    vunmap(v3);
    vfree(v1);  // a vmap: unmapped only
    for (page* p : pages) put_page_order(p, 0);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

TEST_F(MemTest, vzalloc_areas_are_zeroed_pages_told_apart_by_address) {
  run([&] {
    char* dirty = static_cast<char*>(vmalloc(0x100000));
    memset(dirty, 0x33, 0x100000);
    vfree(dirty);
    char* v = static_cast<char*>(vzalloc(0x100000));
    ASSERT_NE(v, nullptr);
    for (uint32_t i = 0; i < 0x100000; ++i) ASSERT_EQ(v[i], 0) << i;
    for (uint32_t i = 0; i < 256; ++i) EXPECT_NE(phys_of(v + i * 4096), 0u);
    EXPECT_TRUE(is_vmalloc_addr(v));
    EXPECT_TRUE(is_vmalloc_addr(v + 0x80000));
    void* k = kmalloc(100, GFP_KERNEL);
    EXPECT_FALSE(is_vmalloc_addr(k));
    EXPECT_FALSE(is_vmalloc_addr(page_address(alloc_pages(GFP_KERNEL, 0))));
    vfree(v);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(phys_of(v + i * 4096), 0u);
    EXPECT_EQ(vmalloc(0), nullptr);
    kfree(k);
    // The aliases that take flags clear the area with __GFP_ZERO only; fresh
    // pages hold junk.
    char* z = static_cast<char*>(__vmalloc_node(3 * 4096, 1u << 20, GFP_KERNEL | __GFP_ZERO));
    char* j = static_cast<char*>(__vmalloc_node(3 * 4096, 0, GFP_KERNEL));
    ASSERT_TRUE(z && j);
    EXPECT_EQ(page_info_kind(z), PAGE_KIND_VMALLOC);
    for (uint32_t i = 0; i < 3 * 4096; ++i) ASSERT_EQ(z[i], 0) << i;
    EXPECT_NE(memchr(j, 0xA5, 3 * 4096), nullptr);
    vfree(z);
    vfree(j);
  });
}

TEST_F(MemTest, unmapping_what_is_no_mapping_warns_and_changes_nothing) {
  run([&] {
    char* k = static_cast<char*>(kmalloc(256, GFP_KERNEL));
    strcpy(k, "still here");
    vunmap(k);
    // Handing a kmalloc block to the OS heap would corrupt it: vfree refuses.
    vfree(k);
    EXPECT_STREQ(k, "still here");
    EXPECT_EQ(ksize(k), 256u);
    vunmap(nullptr);
    vfree(nullptr);
    // Nor is the first page past the span the page-information table covers:
    // its word would lie past the table's end.
    vunmap(reinterpret_cast<void*>(uintptr_t{layout::kKernelBase} + PAGE_INFO_SPAN));
    // The first pages of the span have no block start below them to find.
    for (uintptr_t page = 0; page < 4; ++page)
      EXPECT_FALSE(page_info_inside_block(reinterpret_cast<void*>(uintptr_t{layout::kKernelBase} + page * 4096)));
    kfree(k);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 3);
  EXPECT_EQ(count_of(board(), "vfree("), 1);
}

// Only a block that came from KernelAlloc goes to KernelFree: a later page of
// one of the runtime's own ranges would corrupt the OS heap there.
TEST_F(MemTest, vfree_of_an_inner_page_warns_and_frees_nothing) {
  run([&] {
    char* v = static_cast<char*>(vmalloc(4 * 4096));
    char* io = static_cast<char*>(ioremap(page_to_phys(alloc_pages(GFP_KERNEL, 1)), 2 * 4096));
    char* big = static_cast<char*>(kmalloc(3 * 4096, GFP_KERNEL));
    page* blk = alloc_pages(GFP_KERNEL, 2);
    char* pb = static_cast<char*>(page_address(blk));
    ASSERT_TRUE(v && io && big && pb);
    strcpy(v + 3 * 4096, "last page");
    char* inner[] = {v + 4096, v + 3 * 4096 + 8, io + 4096, big + 2 * 4096, pb + 3 * 4096};
    for (char* p : inner) vfree(p);
    EXPECT_STREQ(v + 3 * 4096, "last page");
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NE(phys_of(v + i * 4096), 0u) << i;
    EXPECT_NE(phys_of(io + 4096), 0u);
    EXPECT_NE(phys_of(big + 2 * 4096), 0u);
    EXPECT_NE(phys_of(pb + 3 * 4096), 0u);
    vfree(v);
    iounmap(io);
    kfree(big);
    put_page_order(blk, 2);
    // Past the end of a freed range nothing is inner any more; a KernelAlloc
    // block, small or of whole pages, still goes to KernelFree.
    void* small = KernelAlloc(100);
    void* pages = KernelAlloc(3 * 4096);
    vfree(small);
    vfree(pages);
  });
  EXPECT_EQ(count_of(board(), "): not a vmalloc address (type 0)"), 5);
  EXPECT_EQ(count_of(board(), "WARNING: at "), 5);
  EXPECT_TRUE(machine.misuses().empty());
}

TEST_F(MemTest, io_mappings_keep_the_offset_and_release_the_whole_range) {
  run([&] {
    page* p = alloc_pages(GFP_KERNEL | __GFP_ZERO, 1);
    const phys_addr_t phys = page_to_phys(p);
    char* io = static_cast<char*>(ioremap(phys + 0xff0, 0x20));  // spans two pages
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(addr(io) & 0xfff, 0xff0u);
    writel(0x12345678, io + 0xc);
    uint32_t seen;
    memcpy(&seen, static_cast<char*>(page_address(p)) + 0xffc, 4);
    EXPECT_EQ(seen, 0x12345678u);
    EXPECT_EQ(readl(io + 0xc), 0x12345678u);
    char* base = io - 0xff0;
    EXPECT_NE(phys_of(base + 4096), 0u);
    iounmap(io);
    EXPECT_EQ(phys_of(base), 0u);
    EXPECT_EQ(phys_of(base + 4096), 0u);
    char* m = static_cast<char*>(memremap(phys, 4096, MEMREMAP_WC));
    EXPECT_EQ(readl(m + 0xffc), 0x12345678u);
    memunmap(m);
    EXPECT_EQ(ioremap(phys, 0), nullptr);
    EXPECT_EQ(ioremap(0xfffff000u, 0x2000), nullptr);  // past 4 GB
    put_page_order(p, 1);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

TEST_F(MemTest, linear_map_translates_both_ways) {
  run([&] {
    EXPECT_EQ(__va(0x1000), reinterpret_cast<void*>(uintptr_t{layout::kKernelBase} + 0x1000));
    EXPECT_EQ(__pa(__va(0x7ff123)), 0x7ff123u);
    EXPECT_EQ(__va(8u << 20), nullptr);
    EXPECT_EQ(__va(0x12345678), nullptr);
    char* v = static_cast<char*>(vmalloc(4096));
    EXPECT_EQ(__pa(v + 0x123), phys_of(v) + 0x123);
    page* rec = virt_to_page(v + 0x123);
    EXPECT_EQ(page_to_phys(rec), phys_of(v));
    EXPECT_EQ(page_address(rec), v);
    vfree(v);
  });
  EXPECT_EQ(count_of(board(), "): not in the linear map\n"), 1);
}

TEST_F(MemTest, memory_figures_come_from_the_total_memory_call) {
  run([&] {
    sysinfo info;
    memset(&info, 0xff, sizeof info);
    si_meminfo(&info);
    const uint32_t pages = machine.config().memory_mb * 256;
    EXPECT_EQ(info.totalram, pages);
    EXPECT_EQ(info.totalhigh, pages);
    EXPECT_EQ(info.mem_unit, 4096u);
    EXPECT_EQ(info.freeram, 0u);
    EXPECT_EQ(info.procs, 0u);
    ASSERT_NE(zero_page(), nullptr);
    const char* z = static_cast<const char*>(page_address(zero_page()));
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(z[i], 0);
    EXPECT_EQ(memory_init(), 0);  // a second call changes nothing
  });
}

TEST_F(MemTest, cache_maintenance_runs_over_pages_and_ranges) {
  run([&] {
    page* pages[2] = {alloc_pages(GFP_KERNEL | __GFP_HIGHMEM, 0), alloc_pages(GFP_KERNEL, 0)};
    EXPECT_EQ(set_pages_array_wc(pages, 2), 0);
    EXPECT_EQ(set_pages_array_uc(pages, 2), 0);
    EXPECT_EQ(set_pages_wb(pages[0], 1), 0);
    clflush_cache_range(static_cast<char*>(page_address(pages[1])) + 3, 200);
    EXPECT_EQ(wbinvd_on_all_cpus(), 0);
    // The short-lived mappings were all given back.
    for (int i = 0; i < 2000; ++i) set_pages_array_wc(pages, 1);
    put_page_order(pages[0], 0);
    put_page_order(pages[1], 0);
  });
}

// Runs on an OS thread of its own: taking slot 1025 stops it for good.
void exhaust_kmap_slots() {
  for (unsigned i = 0; i <= KMAP_SLOTS; ++i) kmap_local_page(alloc_pages(GFP_KERNEL | __GFP_HIGHMEM, 0));
  SysMsgBoardStr("returned\n");
}

TEST_F(MemTest, the_1025th_kmap_slot_is_a_panic) {
  run([&] { EXPECT_GT(CreateThread(1, exhaust_kmap_slots), 0); });
  machine.run_for_ms(200);
  EXPECT_EQ(count_of(board(), "orvdrm: out of kmap slots\n"), 1);
  EXPECT_EQ(count_of(board(), "returned"), 0);
}

}  // namespace

namespace {

using memtest::fail_allocations;

// Before the memory set-up the first range also makes the page table; with
// any one of its allocations failing, a range handed out must still be freed
// as what it is.
class MemFirstRange : public ::testing::TestWithParam<int> {};

TEST_P(MemFirstRange, a_range_made_without_the_page_table_is_never_lost) {
  orvtest::Machine machine;
  machine.run_program([&] {
    fail_allocations(machine, GetParam(), 1);
    void* v = vmalloc(8192);
    machine.faults().fail_alloc_at = -1;
    if (!v) v = vmalloc(8192);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(is_vmalloc_addr(v));
    vfree(v);
    EXPECT_EQ(memtest::phys_of(v), 0u);
    EXPECT_EQ(memtest::phys_of(static_cast<char*>(v) + 4096), 0u);
  });
  EXPECT_EQ(memtest::count_of(machine.board(), "WARNING: at "), 0);
}

INSTANTIATE_TEST_SUITE_P(EachAllocation, MemFirstRange, ::testing::Values(0, 1, 2));

TEST(MemSetup, no_page_for_a_record_fails_the_set_up_instead_of_stopping) {
  orvtest::Machine machine;
  machine.run_program([&] {
    // Table, zero page, then the page that holds the zero page's record.
    fail_allocations(machine, 2, 1);
    EXPECT_EQ(memory_init(), -ENOMEM);
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(memory_init(), 0);
    EXPECT_NE(zero_page(), nullptr);
  });
  EXPECT_EQ(memtest::count_of(machine.board(), "BUG at"), 0);
}

TEST_F(MemTest, kvmalloc_falls_back_to_vmalloc_only_for_sleeping_callers) {
  run([&] {
    // The large path's contiguous pages and its heap block both fail.
    fail_allocations(machine, 0, 2);
    void* sleeping = kvmalloc(8192, GFP_KERNEL);
    machine.faults().fail_alloc_at = -1;
    ASSERT_NE(sleeping, nullptr);
    EXPECT_TRUE(is_vmalloc_addr(sleeping));
    kvfree(sleeping);
    fail_allocations(machine, 0, 2);
    void* atomic = kvmalloc(8192, GFP_ATOMIC);
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(atomic, nullptr);
    void* plain = kvmalloc(8192, GFP_KERNEL);
    EXPECT_FALSE(is_vmalloc_addr(plain));
    kvfree(plain);
  });
  EXPECT_EQ(memtest::count_of(board(), "WARNING: at "), 0);
}

// Growing keeps the old bytes in the new block; shrinking (or the same
// size) hands back the block itself; a failed growth keeps the old block
// whole for the caller.
TEST_F(MemTest, kvrealloc_keeps_the_contents_and_the_old_block_on_failure) {
  run([&] {
    auto* p = static_cast<unsigned char*>(kvmalloc(64, GFP_KERNEL));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(kvrealloc(p, 64, 32, GFP_KERNEL), p);
    EXPECT_EQ(kvrealloc(p, 64, 64, GFP_KERNEL), p);
    fail_allocations(machine, 0, 4);
    EXPECT_EQ(kvrealloc(p, 64, 8192, GFP_ATOMIC), nullptr);
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(p[63], 64);   // still the caller's
    auto* q = static_cast<unsigned char*>(kvrealloc(p, 64, 8192, GFP_KERNEL));
    ASSERT_NE(q, nullptr);
    bool same = true;
    for (int i = 0; i < 64; ++i) same &= q[i] == i + 1;
    EXPECT_TRUE(same);
    q[8191] = 1;
    kvfree(q);
    auto* fresh = static_cast<unsigned char*>(kvrealloc(nullptr, 0, 16, GFP_KERNEL));
    ASSERT_NE(fresh, nullptr);
    kvfree(fresh);
  });
  EXPECT_EQ(memtest::count_of(board(), "WARNING: at "), 0);
}

}  // namespace
