// The page pool: chunk orders, the fall-back to smaller orders, pooling by
// caching mode, caching conversion by cache-line flushes, and shrinking.
#include "include/kernel/sched.h"
#include "ttm_fixture.h"

namespace {

using namespace ttmtest;

// Drives the page pool directly, without buffer placement, and judges it by chunk orders, pool
// counts, the machine's free pages and its cache-line flushes. The bodies run inside run(), which
// boots the machine and sets up the device, so cfg has to be changed before that call. The pools
// for plain devices and the total of pooled pages are globals that outlive a body. A body that
// leaves chunks pooled therefore shrinks until the total is 0, so that run() finds every page
// returned and the next test starts from empty pools.
class Pool : public TtmTest {};

// A page array of its own (no buffer placement), for the pool alone.
struct Array {
  test_bo bo = {};
  ttm_tt tt = {};
  // The page count reaches ttm_tt_init as the buffer's byte size, so 5 pages become 20480. The
  // destructor does not call ttm_pool_free: a test hands its pages back itself while the Array is
  // still alive.
  Array(uint32_t pages, ttm_caching caching) {
    bo.tbo.base.size = pages * kPg;
    bo.tbo.bdev = &drv->bdev;
    EXPECT_EQ(ttm_tt_init(&tt, &bo.tbo, 0, caching), 0);
  }
  ~Array() { ttm_tt_fini(&tt); }
};

// Pass the first page of a chunk, where the pool keeps the order: indexes 0, 2 and 4 for a 2 + 2 +
// 1 split.
uint32_t order_of(page* p) { return static_cast<uint32_t>(p->private_); }

// Index of the next counted OS allocation (probing page allocations that go back).
int64_t next_alloc_index(sim::Machine& m) {
  // Each probe moves the allocation counter by one but the armed index by two, so the index
  // catches up. If the next allocation is number 7, probe j is number 7 + j and is armed for 2 *
  // j; they meet at j = 7, number 14 fails, and 15 is returned as the next one.
  for (int64_t j = 0;; ++j) {
    m.faults().fail_alloc_count = 1;
    m.faults().fail_alloc_at = 2 * j;
    uint32_t pg = AllocPage();
    m.faults().fail_alloc_at = -1;
    if (!pg) return 2 * j + 1;
    FreePage(pg);
  }
}

TEST_F(Pool, five_pages_take_an_order_2_and_an_order_0_chunk) {
  run([] {
    Array a(5, ttm_write_combined);
    ttm_operation_ctx ctx = {};
    ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &a.tt, &ctx), 0);
    // The largest order that fits goes first: 5 pages are 4 (order 2) plus 1 (order 0).
    EXPECT_EQ(order_of(a.tt.pages[0]), 2u);
    for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(a.tt.pages[i], a.tt.pages[0] + i) << "one physical run";
    EXPECT_EQ(order_of(a.tt.pages[4]), 0u);
    EXPECT_TRUE(page_is_high(a.tt.pages[0])) << "the pool asks for high memory";
    ttm_pool_free(&drv->bdev.pool, &a.tt);
    // Both chunks are kept for write-combined reuse, zeroed.
    EXPECT_EQ(ttm_pool_type_count(ttm_pool_global_type(ttm_write_combined, false, 2)), 1u);
    EXPECT_EQ(ttm_pool_type_count(ttm_pool_global_type(ttm_write_combined, false, 0)), 1u);
    EXPECT_EQ(ttm_pool_allocated_pages, 5u);
    // Reuse takes no page from the OS.
    const uint32_t free_before = drv->machine->free_pages();
    // The free count was read before b is built, so a page taken from the OS for b's own page
    // array would fail the comparison too.
    Array b(5, ttm_write_combined);
    ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &b.tt, &ctx), 0);
    EXPECT_EQ(drv->machine->free_pages(), free_before);
    EXPECT_EQ(ttm_pool_allocated_pages, 0u);
    bool zero = true;
    for (uint32_t i = 0; i < 5; ++i) {
      // The pages may be high memory without a lasting kernel address, hence a temporary mapping
      // for each page.
      auto* v = static_cast<uint8_t*>(kmap_local_page(b.tt.pages[i]));
      for (uint32_t k = 0; k < kPg; ++k) zero &= v[k] == 0;
      kunmap_local(v);
    }
    EXPECT_TRUE(zero) << "pooled pages are zeroed when they come back";
    ttm_pool_free(&drv->bdev.pool, &b.tt);
    while (ttm_pool_allocated_pages) ttm_pool_shrink();
  });
}

TEST_F(Pool, failed_order_falls_back_to_smaller_chunks) {
  run([&] {
    Array a(5, ttm_cached);
    ttm_operation_ctx ctx = {};
    // The order-2 block fails; order 1 twice and order 0 fill the array.
    const int64_t at = next_alloc_index(*machine);
    // Exactly one failure is armed, so the order-1 attempts after it succeed: 2 + 2 + 1. The index
    // is probed after the Array is built, since building it may allocate as well.
    machine->faults().fail_alloc_count = 1;
    machine->faults().fail_alloc_at = at;
    ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &a.tt, &ctx), 0);
    machine->faults().fail_alloc_at = -1;
    EXPECT_EQ(order_of(a.tt.pages[0]), 1u);
    EXPECT_EQ(order_of(a.tt.pages[2]), 1u);
    EXPECT_EQ(order_of(a.tt.pages[4]), 0u);
    ttm_pool_free(&drv->bdev.pool, &a.tt);
    EXPECT_EQ(ttm_pool_allocated_pages, 0u) << "cached chunks of a plain device are never pooled";
  });
}

TEST_F(Pool, failure_at_order_0_returns_every_chunk_and_reports_minus_12) {
  run([&] {
    Array a(7, ttm_write_combined);
    ttm_operation_ctx ctx = {};
    const uint32_t free_before = machine->free_pages();
    // Order 2 succeeds, order 1 and 0 fail from then on.
    const int64_t at = next_alloc_index(*machine) + 1;
    // The 7 pages would be 4 + 2 + 1. The + 1 above lets the order-2 allocation through, and 1000
    // failures outlast the tries at orders 1 and 0.
    machine->faults().fail_alloc_count = 1000;
    machine->faults().fail_alloc_at = at;
    EXPECT_EQ(ttm_pool_alloc(&drv->bdev.pool, &a.tt, &ctx), -12);
    machine->faults().fail_alloc_at = -1;
    // The order-2 chunk went back (into the pool: it had its caching).
    EXPECT_EQ(ttm_pool_type_count(ttm_pool_global_type(ttm_write_combined, false, 2)), 1u);
    while (ttm_pool_allocated_pages) ttm_pool_shrink();
    // Comparable only after the shrinking, because pooled pages do not count as free; a is still
    // alive, as it was at the first reading.
    EXPECT_EQ(machine->free_pages(), free_before);
  });
}

TEST_F(Pool, fresh_low_pages_are_flushed_once_pooled_ones_not_at_all) {
  cfg.use_dma32 = true;  // low memory: the pages have kernel addresses and get converted
  run([&] {
    ttm_operation_ctx ctx = {};
    struct Case {
      ttm_caching caching;
      // A page has 4096 / 64 = 64 cache lines, so converting 5 pages costs 320 flushes. The
      // uncached case also expects 320 after the write-combined one, as pooled chunks are not
      // shared between caching modes.
      uint64_t fresh_flushes;
    } cases[] = {{ttm_write_combined, 5 * 64}, {ttm_uncached, 5 * 64}, {ttm_cached, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.caching);
      Array a(5, c.caching);
      uint64_t before = machine->line_flushes();
      ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &a.tt, &ctx), 0);
      EXPECT_EQ(machine->line_flushes() - before, c.fresh_flushes);
      EXPECT_FALSE(page_is_high(a.tt.pages[0]));
      ttm_pool_free(&drv->bdev.pool, &a.tt);
      Array b(5, c.caching);
      // Read again after the free and after b is built, so that just the second allocation is
      // measured.
      before = machine->line_flushes();
      ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &b.tt, &ctx), 0);
      EXPECT_EQ(machine->line_flushes() - before, 0u) << "reused chunks keep their caching";
      ttm_pool_free(&drv->bdev.pool, &b.tt);
    }
    while (ttm_pool_allocated_pages) ttm_pool_shrink();
  });
}

TEST_F(Pool, release_above_the_pool_size_shrinks_round_robin) {
  run([] {
    ttm_operation_ctx ctx = {};
    // The limit is a global, so the old value is put back below for the tests that follow.
    const unsigned long size = ttm_page_pool_size;
    ttm_page_pool_size = 3;
    Array wc(4, ttm_write_combined), uc(1, ttm_uncached);
    ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &wc.tt, &ctx), 0);
    ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &uc.tt, &ctx), 0);
    ttm_pool_free(&drv->bdev.pool, &uc.tt);
    EXPECT_EQ(ttm_pool_allocated_pages, 1u);
    ttm_pool_free(&drv->bdev.pool, &wc.tt);
    // The total reaches 1 + 4 = 5, above the limit of 3. Chunks leave whole, so it can drop past
    // 3, for instance to 1 when the order-2 chunk goes; hence an upper bound, not an exact count.
    EXPECT_LE(ttm_pool_allocated_pages, 3u);
    ttm_page_pool_size = size;
    while (ttm_pool_allocated_pages) ttm_pool_shrink();
  });
}

// A scan goes on until as many pages as asked came back (or none is left).
TEST_F(Pool, shrinker_scan_frees_as_many_pages_as_asked) {
  run([] {
    ttm_operation_ctx ctx = {};
    Array a(1, ttm_write_combined), b(1, ttm_write_combined), c(1, ttm_uncached);
    for (Array* x : {&a, &b, &c}) ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &x->tt, &ctx), 0);
    for (Array* x : {&a, &b, &c}) ttm_pool_free(&drv->bdev.pool, &x->tt);
    ASSERT_EQ(ttm_pool_allocated_pages, 3u);
    shrinker* s = ttm_pool_shrinker();
    shrink_control sc = {};
    EXPECT_EQ(s->count_objects(s, &sc), 3u);
    sc.nr_to_scan = 2;
    EXPECT_EQ(s->scan_objects(s, &sc), 2u);
    EXPECT_EQ(sc.nr_scanned, 2u);
    EXPECT_EQ(ttm_pool_allocated_pages, 1u);
    sc.nr_to_scan = 5;
    EXPECT_EQ(s->scan_objects(s, &sc), 1u) << "stops when the pools are empty";
    // With nothing pooled the shrinker answers with the kernel's special values instead of 0:
    // SHRINK_EMPTY from counting and SHRINK_STOP from scanning.
    EXPECT_EQ(s->count_objects(s, &sc), ~0ul - 1);
    EXPECT_EQ(s->scan_objects(s, &sc), ~0ul);
  });
}

TEST_F(Pool, dma_pool_keeps_its_own_types_and_fills_dma_addresses) {
  cfg.use_dma_alloc = true;
  run([] {
    ttm_operation_ctx ctx = {};
    Array a(3, ttm_cached);
    a.tt.dma_address = static_cast<dma_addr_t*>(kcalloc(3, sizeof(dma_addr_t), GFP_KERNEL));
    // The pool needs a device for the DMA allocator.
    device dev = {};
    drv->bdev.pool.dev = &dev;
    ASSERT_EQ(ttm_pool_alloc(&drv->bdev.pool, &a.tt, &ctx), 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a.tt.dma_address[i], page_to_phys(a.tt.pages[i]));
    EXPECT_EQ(a.tt.dma_address[1], a.tt.dma_address[0] + kPg) << "an order-1 chunk first";
    ttm_pool_free(&drv->bdev.pool, &a.tt);
    // Unlike on a plain device, cached chunks are pooled here, in the device's own types: 3 pages
    // leave one chunk of order 1 and one of order 0.
    EXPECT_EQ(ttm_pool_type_count(&drv->bdev.pool.caching[ttm_cached].orders[1]), 1u);
    EXPECT_EQ(ttm_pool_type_count(&drv->bdev.pool.caching[ttm_cached].orders[0]), 1u);
    while (ttm_pool_allocated_pages) ttm_pool_shrink();
    kfree(a.tt.dma_address);
    a.tt.dma_address = nullptr;
    // dev is a local of this body, while the pool lives on into teardown. The pool is emptied
    // first, as chunks from the DMA allocator need the device to be freed.
    drv->bdev.pool.dev = nullptr;
  });
}

}  // namespace
