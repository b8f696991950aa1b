// What the OS sees of the runtime's memory: every page a block takes comes
// back when it is freed or when making it fails, a block holds exactly the
// pages it needs, and every mapping entry carries the cache bits its entry
// point stands for.
#include <string.h>

#include <functional>

#include "include/kernel/dma-mapping.h"
#include "include/kernel/io.h"
#include "include/kernel/mm.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"
#include "mem_fixture.h"
#include "runtime/os/orvaleos.h"

namespace {

using memtest::count_of;
using memtest::fail_allocations;
using memtest::MemTest;
using namespace orv;

constexpr uint32_t kPg = 4096;

// RAM pages the OS could hand out, with the pages its own page tables took
// counted as free: a new range may need a new page table, which the OS keeps.
int64_t available(sim::Machine& m) { return int64_t{m.free_pages()} + m.page_table_pages(); }

struct BlockCase {
  const char* what;
  int64_t pages;  // held while the block lives
  std::function<void*(sim::Machine&)> make;
  std::function<void(void*)> release;
};

void* page_block(gfp_t flags, unsigned order) {
  page* p = alloc_pages(flags, order);
  return p;
}

const BlockCase kBlocks[] = {
    // 5 pages from a run of 8: the other 3 go back at once.
    {"large kmalloc", 5, [](sim::Machine&) { return kmalloc(5 * kPg, GFP_KERNEL); }, [](void* p) { kfree(p); }},
    {"kmalloc_large order 4", 16, [](sim::Machine&) { return kmalloc_large(0, GFP_KERNEL, 4); },
     [](void* p) { kfree(p); }},
    {"large kmalloc from the OS heap", 3,
     [](sim::Machine& m) {
       fail_allocations(m, 0, 1);  // no contiguous pages
       void* p = kmalloc(3 * kPg, GFP_KERNEL);
       m.faults().fail_alloc_at = -1;
       return p;
     },
     [](void* p) { kfree(p); }},
    {"large kmalloc without a kernel range", 5,
     [](sim::Machine& m) {
       m.faults().fail_kernel_space = true;  // the run goes back, the OS heap serves
       void* p = kmalloc(5 * kPg, GFP_KERNEL);
       m.faults().fail_kernel_space = false;
       return p;
     },
     [](void* p) { kfree(p); }},
    {"kfree_sensitive of a large block", 2, [](sim::Machine&) { return kmalloc(2 * kPg, GFP_KERNEL); },
     [](void* p) { kfree_sensitive(p); }},
    {"vmalloc", 10, [](sim::Machine&) { return vmalloc(10 * kPg - 1); }, [](void* p) { vfree(p); }},
    {"vzalloc through kvfree", 3, [](sim::Machine&) { return vzalloc(3 * kPg); }, [](void* p) { kvfree(p); }},
    {"vmalloc without its 4th page", 0,
     [](sim::Machine& m) {
       fail_allocations(m, 3, 1);
       void* p = vmalloc(8 * kPg);
       m.faults().fail_alloc_at = -1;
       EXPECT_EQ(p, nullptr);
       return p;
     },
     [](void*) {}},
    {"alloc_pages order 0", 1, [](sim::Machine&) { return page_block(GFP_KERNEL, 0); },
     [](void* p) { put_page_order(static_cast<page*>(p), 0); }},
    // 4 pages from a run of 8: the tail goes back.
    {"alloc_pages order 2", 4, [](sim::Machine&) { return page_block(GFP_KERNEL, 2); },
     [](void* p) { put_page_order(static_cast<page*>(p), 2); }},
    {"alloc_pages order 1, high", 2, [](sim::Machine&) { return page_block(GFP_KERNEL | __GFP_HIGHMEM, 1); },
     [](void* p) { put_page_order(static_cast<page*>(p), 1); }},
    {"alloc_pages order 3", 8, [](sim::Machine&) { return page_block(GFP_KERNEL | __GFP_ZERO, 3); },
     [](void* p) { put_page_order(static_cast<page*>(p), 3); }},
    {"alloc_pages without a kernel range", 0,
     [](sim::Machine& m) {
       m.faults().fail_kernel_space = true;
       void* p = page_block(GFP_KERNEL, 2);
       m.faults().fail_kernel_space = false;
       EXPECT_EQ(p, nullptr);
       return p;
     },
     [](void*) {}},
    {"coherent DMA memory", 4,
     [](sim::Machine&) {
       dma_addr_t h;
       return dma_alloc_coherent(nullptr, 0x3000, &h, GFP_KERNEL);
     },
     [](void* p) { dma_free_coherent(nullptr, 0x3000, p, 0); }},
};

TEST_F(MemTest, every_block_holds_its_pages_and_gives_them_all_back) {
  run([&] {
    for (const BlockCase& c : kBlocks) {
      SCOPED_TRACE(c.what);
      // A first round takes what stays for good (class pages, page records).
      c.release(c.make(machine));
      const int64_t before = available(machine);
      void* block = c.make(machine);
      EXPECT_EQ(before - available(machine), c.pages);
      c.release(block);
      EXPECT_EQ(available(machine), before);
    }
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

// A type-safe cache keeps freed objects; destroying it gives their pages back.
TEST_F(MemTest, destroying_a_cache_frees_the_objects_it_kept) {
  run([&] {
    const int64_t before = available(machine);
    kmem_cache* c = kmem_cache_create("kept", 2 * kPg, 0, SLAB_TYPESAFE_BY_RCU, nullptr);
    ASSERT_NE(c, nullptr);
    void* objs[3];
    ASSERT_EQ(kmem_cache_alloc_bulk(c, GFP_KERNEL, 3, objs), 3);
    kmem_cache_free_bulk(c, 3, objs);
    EXPECT_LT(available(machine), before);  // still held by the cache
    const int64_t held = available(machine);
    EXPECT_EQ(kmem_cache_shrink(c), 0);  // keeps what it holds
    EXPECT_EQ(available(machine), held);
    kmem_cache_destroy(c);
    kmem_cache_destroy(nullptr);
    // The record itself came from a class page, which stays.
    EXPECT_GE(available(machine), before - 1);
    EXPECT_LE(available(machine), before);
    // No cache without memory for its record.
    machine.faults().fail_alloc_count = 1 << 30;
    machine.faults().fail_alloc_at = 0;
    kmem_cache* made[512];
    int n = 0;
    while (n < 512 && (made[n] = kmem_cache_create("x", 8, 0, 0, nullptr))) ++n;
    machine.faults().fail_alloc_at = -1;
    EXPECT_LT(n, 512);
    while (n) kmem_cache_destroy(made[--n]);
  });
}

TEST_F(MemTest, a_failed_scatter_gather_table_leaves_nothing_allocated) {
  run([&] {
    sg_table t;
    // 600 entries: two page-sized chunks chained, then one of 90 from a class.
    ASSERT_EQ(sg_alloc_table(&t, 600, GFP_KERNEL), 0);
    sg_free_table(&t);
    const int64_t before = available(machine);
    u32 pages[KMALLOC_CLASSES], free_before[KMALLOC_CLASSES], free_after[KMALLOC_CLASSES];
    kmalloc_class_usage(pages, free_before);
    for (int skip = 0; skip < 2; ++skip) {
      SCOPED_TRACE(skip);
      memset(&t, 0x5a, sizeof t);
      fail_allocations(machine, skip, 1);
      EXPECT_EQ(sg_alloc_table(&t, 600, GFP_KERNEL), -ENOMEM);
      machine.faults().fail_alloc_at = -1;
      EXPECT_EQ(available(machine), before);
    }
    // The class chunk fails only when its class needs a new page.
    machine.faults().fail_alloc_count = 1 << 30;
    machine.faults().fail_alloc_at = 0;
    void* hoard[64];
    int held = 0;
    while (held < 64 && (hoard[held] = kmalloc(90 * sizeof(scatterlist), GFP_KERNEL))) ++held;
    machine.faults().fail_alloc_at = -1;
    fail_allocations(machine, 2, 1);
    EXPECT_EQ(sg_alloc_table(&t, 600, GFP_KERNEL), -ENOMEM);
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(available(machine), before);
    while (held) kfree(hoard[--held]);
    kmalloc_class_usage(pages, free_after);
    for (int c = 0; c < KMALLOC_CLASSES; ++c) EXPECT_EQ(free_after[c], free_before[c]) << c;
    EXPECT_EQ(sg_alloc_table(&t, 0, GFP_KERNEL), -EINVAL);
  });
}

// A size class grows one page at a time, however large it has grown: after
// each refill it holds exactly the pages its objects need, so objects freed
// or never handed out never keep more than one page of a class.
TEST_F(MemTest, a_growing_class_takes_one_page_per_refill) {
  run([&] {
    constexpr int kClass = 4;  // 256 bytes, 16 objects a page
    constexpr uint32_t kPerPage = kPg / 256;
    u32 pages[KMALLOC_CLASSES], free_objs[KMALLOC_CLASSES];
    kmalloc_class_usage(pages, free_objs);
    // Use up what the class holds now, so the next allocation refills.
    const u32 spare = free_objs[kClass];
    static void* objs[200 * kPerPage + 64];
    uint32_t n = 0;
    for (; n < spare; ++n) objs[n] = kmalloc(200, GFP_KERNEL);
    kmalloc_class_usage(pages, free_objs);
    ASSERT_EQ(free_objs[kClass], 0u);
    const u32 base = pages[kClass];
    // 200 pages' worth, past the sizes where a class might take pages in groups.
    for (uint32_t page = 1; page <= 200; ++page) {
      const int64_t os_before = available(machine);
      objs[n++] = kmalloc(256, GFP_KERNEL);
      ASSERT_NE(objs[n - 1], nullptr);
      EXPECT_EQ(os_before - available(machine), 1) << "refill " << page;
      kmalloc_class_usage(pages, free_objs);
      EXPECT_EQ(pages[kClass], base + page);
      EXPECT_EQ(free_objs[kClass], kPerPage - 1);
      for (uint32_t k = 1; k < kPerPage; ++k) objs[n++] = kmalloc(129, GFP_KERNEL);
    }
    while (n) kfree(objs[--n]);
    kmalloc_class_usage(pages, free_objs);
    EXPECT_EQ(pages[kClass], base + 200);  // class pages stay
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

// kfree_sensitive clears exactly the block it frees: not a byte more when
// handed a pointer inside an object, and nothing at all for what is no block.
TEST_F(MemTest, kfree_sensitive_clears_only_a_block_it_frees) {
  run([&] {
    char* a = static_cast<char*>(kmalloc(64, GFP_KERNEL));
    char* b = static_cast<char*>(kmalloc(64, GFP_KERNEL));
    memset(a, 'a', 64);
    memset(b, 'b', 64);
    char* lo = a < b ? a : b;
    char* hi = a < b ? b : a;
    ASSERT_EQ(hi - lo, 64);  // neighbours in one class page
    kfree_sensitive(lo + 32);  // not an object's start: warns, frees nothing
    EXPECT_EQ(ksize(lo + 32), 0u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(hi[i], hi == a ? 'a' : 'b') << i;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(lo[i], lo == a ? 'a' : 'b') << i;
    kfree_sensitive(hi);
    // The freed object comes back first, cleared past its list link.
    char* again = static_cast<char*>(kmalloc(64, GFP_KERNEL));
    ASSERT_EQ(again, hi);
    for (size_t i = sizeof(void*); i < 64; ++i) ASSERT_EQ(again[i], 0) << i;
    char stack_bytes[16];
    memset(stack_bytes, 's', sizeof stack_bytes);
    kfree_sensitive(stack_bytes);  // no block at all: warns, clears nothing
    for (char ch : stack_bytes) EXPECT_EQ(ch, 's');
    kfree_sensitive(nullptr);
    kfree(lo);
    kfree(again);
  });
  EXPECT_EQ(count_of(board(), "not a kmalloc pointer"), 2);
}

// ---------------------------------------------------------------------------
// Cache bits of every mapping entry
// ---------------------------------------------------------------------------

constexpr uint32_t kPW = os::kPagePresent | os::kPageWritable;

struct MapCase {
  const char* what;
  uint32_t flags;  // low 12 bits of each page-table entry
  std::function<void*(page* pg)> map;
  std::function<void(void*)> unmap;
};

const MapCase kMaps[] = {
    {"ioremap", 0x18 | kPW, [](page* pg) { return ioremap(page_to_phys(pg), 2 * kPg); }, [](void* v) { iounmap(v); }},
    {"ioremap_uc", 0x18 | kPW, [](page* pg) { return ioremap_uc(page_to_phys(pg), 2 * kPg); },
     [](void* v) { iounmap(v); }},
    {"ioremap_wc", 0x08 | kPW, [](page* pg) { return ioremap_wc(page_to_phys(pg), 2 * kPg); },
     [](void* v) { iounmap(v); }},
    {"ioremap_cache", kPW, [](page* pg) { return ioremap_cache(page_to_phys(pg), 2 * kPg); },
     [](void* v) { iounmap(v); }},
    {"ioremap_prot", 0x98 | kPW, [](page* pg) { return ioremap_prot(page_to_phys(pg), 2 * kPg, 0xFFF); },
     [](void* v) { iounmap(v); }},
    {"memremap WC", 0x08 | kPW, [](page* pg) { return memremap(page_to_phys(pg), 2 * kPg, MEMREMAP_WC); },
     [](void* v) { memunmap(v); }},
    {"memremap WB", kPW, [](page* pg) { return memremap(page_to_phys(pg), 2 * kPg, 1); },
     [](void* v) { memunmap(v); }},
    {"vmap uncached", 0x18 | kPW,
     [](page* pg) {
       page* two[2] = {pg, pg + 1};
       return vmap(two, 2, 0, 0x18 | PAGE_KERNEL);
     },
     [](void* v) { vunmap(v); }},
    {"vmap keeps only cache bits", 0x80 | kPW,
     [](page* pg) {
       page* two[2] = {pg, pg + 1};
       return vmap(two, 2, 0, 0x80 | 0x04 | 0x40 | 0x1);
     },
     [](void* v) { vunmap(v); }},
    {"vmap_pfn write-combined", 0x08 | kPW,
     [](page* pg) {
       unsigned long pfns[2] = {page_to_pfn(pg), page_to_pfn(pg) + 1};
       return vmap_pfn(pfns, 2, 0x08 | PAGE_KERNEL);
     },
     [](void* v) { vunmap(v); }},
};

// A high page's short-lived mapping, one page.
struct LocalCase {
  const char* what;
  pgprot_t prot;
  uint32_t flags;
};
constexpr LocalCase kLocals[] = {
    {"plain", PAGE_KERNEL, kPW},
    {"uncached", 0x18 | PAGE_KERNEL, 0x18 | kPW},
    {"attribute bit", 0x80, 0x80 | kPW},
    {"no user or global bit", 0x104 | 0x08, 0x08 | kPW},
};

TEST_F(MemTest, mappings_carry_the_cache_bits_of_their_entry) {
  run([&] {
    page* pg = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM, 1);
    ASSERT_NE(pg, nullptr);
    for (const MapCase& c : kMaps) {
      SCOPED_TRACE(c.what);
      char* v = static_cast<char*>(c.map(pg));
      ASSERT_NE(v, nullptr);
      for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t pte = GetPgAddr(v + i * kPg);
        EXPECT_EQ(pte & 0xFFFu, c.flags) << i;
        EXPECT_EQ(pte & ~0xFFFu, page_to_phys(pg + i)) << i;
      }
      c.unmap(v);
      EXPECT_EQ(GetPgAddr(v), 0u);
    }
    for (const LocalCase& c : kLocals) {
      SCOPED_TRACE(c.what);
      void* v = kmap_local_page_prot(pg, c.prot);
      EXPECT_EQ(GetPgAddr(v) & 0xFFFu, c.flags);
      kunmap_local(v);
    }
    // kmap, and the blocks the runtime maps itself, are plain write-back.
    void* k = kmap(pg);
    EXPECT_EQ(GetPgAddr(k) & 0xFFFu, kPW);
    kunmap(pg);
    put_page_order(pg, 1);
    void* blocks[] = {vmalloc(kPg), kmalloc(2 * kPg, GFP_KERNEL), page_address(alloc_pages(GFP_KERNEL, 0))};
    for (void* b : blocks) EXPECT_EQ(GetPgAddr(b) & 0xFFFu, kPW);
    vfree(blocks[0]);
    kfree(blocks[1]);
    free_pages(reinterpret_cast<unsigned long>(blocks[2]), 0);
  });
}

}  // namespace
