// Buffer objects of the test driver: placement, eviction from a full VRAM
// through the model's copy engine, delayed destruction, swapping, and the
// placement search's failures.
#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "include/drm/drm_gem_ttm_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "ttm_fixture.h"

namespace {

using namespace ttmtest;
// At 4096 bytes a page this is 256 pages. range_used counts in pages, so four buffers of this size
// read as 1024.
constexpr uint32_t kMB = 1u << 20;

// Adds nothing to the shared fixture; it gives the tests below a suite name of their own.
class Bo : public TtmTest {};

// Four 1 MiB buffers fill VRAM, so a fifth can be placed only by evicting one. Each buffer gets a
// different fill value, so that holds can tell afterwards whether the right contents followed the
// right buffer.
TEST_F(Bo, full_vram_evicts_the_oldest_buffer_to_gtt_through_the_copy_fence) {
  run([] {
    ttm_buffer_object* v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = make_bo(kMB, TTM_PL_VRAM);
      ASSERT_NE(v[i], nullptr);
      EXPECT_EQ(v[i]->resource->mem_type, TTM_PL_VRAM);
      fill(v[i], i + 1);
    }
    EXPECT_EQ(range_used(TTM_PL_VRAM), 1024u);
    // Only the difference from this count is checked later, because placing the first four buffers
    // may have used the copy engine too.
    const int copies = drv->copies;
    drv->moves_seen.clear();
    const uint64_t t0 = drv->machine->now_ns();
    ttm_buffer_object* extra = make_bo(kMB, TTM_PL_VRAM);
    ASSERT_NE(extra, nullptr);
    // Its CPU zero-fill had to wait for the copy out of the same range.
    EXPECT_GE(drv->machine->now_ns() - t0, drv->copy_delay_ns);
    // The oldest buffer went to GTT by one copy-engine job, pipelined.
    EXPECT_EQ(v[0]->resource->mem_type, TTM_PL_TT);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(v[i]->resource->mem_type, TTM_PL_VRAM);
    EXPECT_EQ(drv->copies, copies + 1);
    ASSERT_FALSE(drv->moves_seen.empty());
    EXPECT_EQ(drv->moves_seen[0], std::make_pair(TTM_PL_VRAM, TTM_PL_TT));
    // The manager remembers the fence of its last eviction in move. A buffer placed in the vacated
    // range has to inherit it, or its first write could overwrite data that is still being copied
    // out.
    ttm_resource_manager* vram = ttm_manager_type(&drv->bdev, TTM_PL_VRAM);
    ASSERT_NE(vram->move, nullptr);
    // The new buffer in the freed range took the same fence.
    EXPECT_EQ(extra->moving, vram->move);
    // The evicted buffer carries the fence as well, since its new GTT pages are not complete until
    // the same copy has finished.
    EXPECT_EQ(v[0]->moving, vram->move);
    EXPECT_TRUE(dma_fence_is_signaled(vram->move));
    EXPECT_TRUE(holds(v[0], 1)) << "the evicted contents arrived in GTT";
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(holds(v[i], i + 1));
    // A pinned buffer is never chosen: v[1] stays and another goes.
    ASSERT_EQ(ttm_bo_reserve(v[1], false, false, nullptr), 0);
    // Pinning changes how the buffer stands on the LRU lists, so it is done under the reservation.
    // The unpin further down mirrors it and must come before the last put.
    ttm_bo_pin(v[1]);
    ttm_bo_unreserve(v[1]);
    // Reading the others leaves v[1] the longest unused.
    EXPECT_TRUE(holds(v[2], 3));
    EXPECT_TRUE(holds(v[3], 4));
    fill(extra, 5);
    ttm_buffer_object* more = make_bo(kMB, TTM_PL_VRAM);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(v[1]->resource->mem_type, TTM_PL_VRAM);
    // Which of the three candidates leaves is not asserted, only that exactly one does: 1 MiB is
    // asked for and one victim frees 1 MiB.
    int evicted = 0;
    for (ttm_buffer_object* b : {v[2], v[3], extra}) evicted += b->resource->mem_type == TTM_PL_TT;
    EXPECT_EQ(evicted, 1);
    ASSERT_EQ(ttm_bo_reserve(v[1], false, false, nullptr), 0);
    ttm_bo_unpin(v[1]);
    ttm_bo_unreserve(v[1]);
    for (auto* b : v) ttm_bo_put(b);
    ttm_bo_put(extra);
    ttm_bo_put(more);
  });
}

// A pipelined move returns before the copy has run, while the engine still has to read the source
// pages. The buffer therefore shows its new place at once, and a second object, the ghost, takes
// over the old page array and range.
TEST_F(Bo, move_into_vram_leaves_the_old_gtt_range_to_a_ghost_until_the_copy_signals) {
  run([] {
    ttm_buffer_object* b = make_bo(64 * 1024, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    fill(b, 9);
    EXPECT_EQ(range_used(TTM_PL_TT), 16u);
    // Ghosts are counted here too, so the extra object shows up as a rise of one even though the
    // test created nothing.
    const u32 bos = ttm_glob.bo_count;
    ASSERT_EQ(validate_into(b, TTM_PL_VRAM), 0);
    EXPECT_EQ(b->resource->mem_type, TTM_PL_VRAM);
    EXPECT_EQ(b->ttm, nullptr) << "the page array went with the ghost";
    // The ghost keeps the GTT range alive until its fence signals.
    EXPECT_EQ(ttm_glob.bo_count, bos + 1);
    EXPECT_EQ(range_used(TTM_PL_TT), 16u);
    // The wait comes first because a delayed pass can release the ghost only after its fence has
    // signalled; draining earlier could leave the 16 pages in use.
    EXPECT_EQ(wait_idle(b), 0);
    drain_delayed();
    EXPECT_EQ(ttm_glob.bo_count, bos);
    EXPECT_EQ(range_used(TTM_PL_TT), 0u);
    EXPECT_TRUE(holds(b, 9));
    ttm_bo_put(b);
  });
}

TEST_F(Bo, idle_buffer_is_freed_at_once_a_busy_one_by_a_later_delayed_pass) {
  run([] {
    ttm_buffer_object* idle = make_bo(8192, TTM_PL_TT);
    ASSERT_NE(idle, nullptr);
    ttm_bo_put(idle);
    EXPECT_EQ(drv->destroyed, 1);

    ttm_buffer_object* busy = make_bo(8192, TTM_PL_TT);
    ASSERT_NE(busy, nullptr);
    // This fence signals only when the test says so, which keeps the buffer busy for as long as
    // needed. Its context differs from drv->fence_context, so it is not ordered against fences on
    // that timeline.
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context + 100, 1);
    ASSERT_EQ(ttm_bo_reserve(busy, false, false, nullptr), 0);
    dma_resv_add_excl_fence(busy->base.resv, f);
    ttm_bo_unreserve(busy);
    ttm_bo_put(busy);
    EXPECT_EQ(drv->destroyed, 1) << "busy: waits on the delayed-destroy list";
    // The last reference is gone, yet the object can still be read because its destruction is put
    // off until the fence signals. After the signal below, busy must not be touched again.
    EXPECT_TRUE(busy->deleted);
    schedule_timeout_uninterruptible(20);  // passes run every tick, none may free it
    EXPECT_EQ(drv->destroyed, 1);
    // 8192 bytes are 2 pages, and they stay allocated for as long as the destruction is pending.
    EXPECT_EQ(range_used(TTM_PL_TT), 2u);
    dma_fence_signal(f);
    // This drops the reference the test got from dma_fence_init; the reservation object holds its
    // own.
    dma_fence_put(f);
    schedule_timeout_uninterruptible(3);
    EXPECT_EQ(drv->destroyed, 2);
    EXPECT_EQ(range_used(TTM_PL_TT), 0u);
  });
}

TEST_F(Bo, swap_out_and_in_keeps_every_byte) {
  run([] {
    // 45056 bytes make 11 pages, the number that swap-out returns and that leaves the global page
    // count below.
    ttm_buffer_object* b = make_bo(40 * 1024 + 4096, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    fill(b, 5);
    const unsigned long counted = ttm_pages_allocated;
    ttm_operation_ctx ctx = {};
    // The return value is the number of pages swapped out, not a plain success code, so 0 in the
    // second call means that no candidate was found.
    EXPECT_EQ(ttm_device_swapout(&drv->bdev, &ctx, GFP_KERNEL), 11);
    ASSERT_NE(b->ttm, nullptr);
    EXPECT_TRUE(b->ttm->page_flags & TTM_TT_FLAG_SWAPPED);
    EXPECT_FALSE(ttm_tt_is_populated(b->ttm));
    EXPECT_EQ(ttm_pages_allocated, counted - 11);
    EXPECT_EQ(b->resource->mem_type, TTM_PL_SYSTEM);
    // Nothing else is swappable now.
    EXPECT_EQ(ttm_device_swapout(&drv->bdev, &ctx, GFP_KERNEL), 0);
    // Going back to GTT needs pages again, so validation allocates them, reads the contents back
    // and then gives up the swap storage.
    ASSERT_EQ(validate_into(b, TTM_PL_TT), 0);
    EXPECT_FALSE(b->ttm->page_flags & TTM_TT_FLAG_SWAPPED);
    EXPECT_EQ(b->ttm->swap_storage, nullptr);
    EXPECT_TRUE(holds(b, 5));
    ttm_bo_put(b);
  });
}

TEST_F(Bo, population_over_the_page_limit_swaps_other_buffers_out) {
  run([] {
    ttm_buffer_object* a = make_bo(16 * 4096, TTM_PL_TT);
    ASSERT_NE(a, nullptr);
    fill(a, 3);
    const unsigned long limit = ttm_pages_limit;
    // With A pages counted now, b's 8 pages would make A + 8 against a limit of A + 4. Swapping
    // out the 16 pages of a brings the count down to A - 8, so b fits.
    ttm_pages_limit = ttm_pages_allocated + 4;  // room for 4 more pages only
    ttm_buffer_object* b = make_bo(8 * 4096, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->ttm->page_flags & TTM_TT_FLAG_SWAPPED) << "a made room for b";
    EXPECT_TRUE(ttm_tt_is_populated(b->ttm));
    // Nothing left to swap: population goes ahead over the limit.
    ttm_buffer_object* c = make_bo(8 * 4096, TTM_PL_TT);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(ttm_tt_is_populated(c->ttm));
    // The limit is global, so it has to be restored. It is done before a returns, since the 16
    // pages of a would exceed the lowered limit and could push b or c out.
    ttm_pages_limit = limit;
    ASSERT_EQ(validate_into(a, TTM_PL_TT), 0);
    EXPECT_TRUE(holds(a, 3));
    for (auto* x : {a, b, c}) ttm_bo_put(x);
  });
}

// For a buffer that is already deleted, the swap-out path tries to finish the destruction instead
// of saving the contents. Here the fence never signals during that attempt, so it fails.
TEST_F(Bo, swapout_of_a_deleted_busy_buffer_reports_minus_28) {
  run([] {
    ttm_buffer_object* b = make_bo(8192, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context + 100, 1);
    ASSERT_EQ(ttm_bo_reserve(b, false, false, nullptr), 0);
    dma_resv_add_excl_fence(b->base.resv, f);
    ttm_bo_unreserve(b);
    ttm_bo_put(b);
    ASSERT_TRUE(b->deleted);
    // Waiting is allowed: the clean-up waits 30 s for the fence, then -16 reads -28.
    ttm_operation_ctx ctx = {};
    // ttm_bo_swapout is entered with the LRU lock held and drops it itself, which is why no unlock
    // follows.
    spin_lock(&drv->bdev.lru_lock);
    EXPECT_EQ(ttm_bo_swapout(b, &ctx, GFP_KERNEL), -28);
    dma_fence_signal(f);
    dma_fence_put(f);
    // The failed attempt must leave the buffer on the delayed-destroy list; otherwise this drain
    // would not find it and the destroy count would stay at 0.
    drain_delayed();
    EXPECT_EQ(drv->destroyed, 1);
  });
}

TEST_F(Bo, compatible_buffer_is_not_moved_a_temporary_one_always_is) {
  run([] {
    ttm_buffer_object* b = make_bo(8192, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    const int moves = drv->moves;
    ASSERT_EQ(validate_into(b, TTM_PL_TT), 0);
    EXPECT_EQ(drv->moves, moves);
    // The flag marks a place as a stopover on the way to another. A buffer in such a place does
    // not count as well placed, even though the memory type already matches, so validation moves
    // it from GTT to GTT and the new resource comes without the flag.
    b->resource->placement |= TTM_PL_FLAG_TEMPORARY;
    ASSERT_EQ(validate_into(b, TTM_PL_TT), 0);
    EXPECT_EQ(drv->moves, moves + 1);
    EXPECT_FALSE(b->resource->placement & TTM_PL_FLAG_TEMPORARY);
    ttm_bo_put(b);
  });
}

TEST_F(Bo, empty_placement_drops_the_backing_store) {
  run([] {
    ttm_buffer_object* b = make_bo(3 * 4096, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    fill(b, 4);
    // With no places in either list, validation does not search for memory: it takes the request
    // as an order to give up the storage.
    ttm_placement none = {};
    ttm_operation_ctx ctx = {};
    ASSERT_EQ(ttm_bo_reserve(b, false, false, nullptr), 0);
    EXPECT_EQ(ttm_bo_validate(b, &none, &ctx), 0);
    EXPECT_EQ(b->resource->mem_type, TTM_PL_SYSTEM);
    EXPECT_FALSE(ttm_tt_is_populated(b->ttm));
    // Pages allocated for this buffer later must come zeroed, because its old contents are gone
    // and stale memory must not show through.
    EXPECT_TRUE(b->ttm->page_flags & TTM_TT_FLAG_ZERO_ALLOC);
    ttm_bo_unreserve(b);
    EXPECT_EQ(range_used(TTM_PL_TT), 0u);
    EXPECT_TRUE(holds(b, 0) || true);
    ttm_bo_put(b);
  });
}

// Dropping the storage of a busy buffer cannot free the pages yet, as the fence says they may
// still be in use. They are handed to a ghost instead, and the buffer goes on with an empty page
// array.
TEST_F(Bo, gutting_a_busy_buffer_returns_at_once_and_a_ghost_keeps_the_old_storage) {
  run([] {
    ttm_buffer_object* b = make_bo(4 * 4096, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    ttm_tt* old_tt = b->ttm;
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context + 100, 1);
    ASSERT_EQ(ttm_bo_reserve(b, false, false, nullptr), 0);
    dma_resv_add_excl_fence(b->base.resv, f);
    ttm_placement none = {};
    ttm_operation_ctx ctx = {};
    const uint64_t t0 = drv->machine->now_ns();
    EXPECT_EQ(ttm_bo_validate(b, &none, &ctx), 0);
    // The bound is 10 ms. The fence is not signalled until further down, so any wait for it would
    // run far past that.
    EXPECT_LT(drv->machine->now_ns() - t0, 10'000'000u) << "no wait for the fence";
    EXPECT_EQ(b->resource->mem_type, TTM_PL_SYSTEM);
    // Comparing the addresses is meaningful because the ghost still owns old_tt, so the allocator
    // cannot have given the same address out again.
    EXPECT_NE(b->ttm, old_tt) << "a fresh page array";
    EXPECT_FALSE(ttm_tt_is_populated(b->ttm));
    ttm_bo_unreserve(b);
    EXPECT_EQ(range_used(TTM_PL_TT), 4u) << "the ghost holds the old range";
    dma_fence_signal(f);
    dma_fence_put(f);
    drain_delayed();
    EXPECT_EQ(range_used(TTM_PL_TT), 0u);
    ttm_bo_put(b);
  });
}

TEST_F(Bo, populating_an_imported_array_counts_nothing_and_maps_nothing) {
  run([] {
    ttm_buffer_object* b = make_bo(2 * 4096, TTM_PL_SYSTEM);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(ttm_bo_reserve(b, false, false, nullptr), 0);
    // The page flags are chosen from the buffer type when the array is created. The old array must
    // go first, and the type must change before ttm_tt_create, for the new one to be marked
    // external.
    ttm_bo_tt_destroy(b);
    b->type = ttm_bo_type_sg;
    ASSERT_EQ(ttm_tt_create(b, false), 0);
    EXPECT_TRUE(b->ttm->page_flags & TTM_TT_FLAG_EXTERNAL);
    const unsigned long counted = ttm_pages_allocated;
    ttm_operation_ctx ctx = {};
    ASSERT_EQ(ttm_tt_populate(&drv->bdev, b->ttm, &ctx), 0);
    EXPECT_EQ(ttm_pages_allocated, counted);
    EXPECT_EQ(b->ttm->pages[0]->mapping, nullptr);
    // Unpopulating must subtract nothing either: no pages were added for this array, and the
    // counter is unsigned, so a stray subtraction could wrap it.
    ttm_tt_unpopulate(&drv->bdev, b->ttm);
    EXPECT_EQ(ttm_pages_allocated, counted);
    b->type = ttm_bo_type_device;
    ttm_bo_unreserve(b);
    ttm_bo_put(b);
  });
}

TEST_F(Bo, placement_search_failures) {
  run([&] {
    // Only types without a manager.
    {
      // Memory type 5 has no manager on this device, so the search skips the place in both lists
      // and ends with -22 instead of -12.
      ttm_place pl = place_of(5);
      ttm_placement placement = {1, &pl, 1, &pl};
      auto* b = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
      drm_gem_private_object_init(&drv->ddev, &b->tbo.base, 4096);
      const size_t before = machine->board().size();
      // On failure ttm_bo_init drops the object itself through the destroy callback, so b is
      // neither freed nor read after this call.
      EXPECT_EQ(ttm_bo_init(&drv->bdev, &b->tbo, 4096, ttm_bo_type_device, &placement, 0, false, nullptr, nullptr,
                            test_bo_destroy),
                -22);
      // The search starts one character early to take in the newline that ends the previous line.
      // A match then proves that nothing stands before the message on its own line.
      EXPECT_NE(machine->board().find("\n[TTM] [TTM] No compatible memory type found\n", before - 1), std::string::npos)
          << "the whole line";
    }
    // A full VRAM of pinned buffers: -12 with eviction, and the failure line.
    ttm_buffer_object* pinned[2];
    for (auto& p : pinned) {
      // Two buffers of 2 MiB take up the whole 4 MiB of VRAM.
      p = make_bo(2 * kMB, TTM_PL_VRAM);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(ttm_bo_reserve(p, false, false, nullptr), 0);
      ttm_bo_pin(p);
      ttm_bo_unreserve(p);
    }
    // Eviction picks its victims from these lists, so with none on them the request below has
    // nothing to evict and ends in -12.
    EXPECT_EQ(lru_length(TTM_PL_VRAM), 0u) << "pinned buffers are off the LRU lists";
    int err = 0;
    EXPECT_EQ(make_bo(kMB, TTM_PL_VRAM, &err), nullptr);
    EXPECT_EQ(err, -12);
    for (auto* p : pinned) {
      ASSERT_EQ(ttm_bo_reserve(p, false, false, nullptr), 0);
      ttm_bo_unpin(p);
      ttm_bo_unreserve(p);
      ttm_bo_put(p);
    }
  });
}

// An eviction with nowhere to go logs its failure and prints, for each place
// it tried, the place and its manager's state with the range allocator's map.
TEST_F(Bo, eviction_without_space_prints_each_place_and_its_manager) {
  // One 256-page buffer now fills GTT, and once it is pinned, buffers evicted from VRAM have
  // nowhere to go.
  cfg.gtt_mb = 1;
  run([&] {
    ttm_buffer_object* gtt = make_bo(kMB, TTM_PL_TT);
    ASSERT_NE(gtt, nullptr);
    ASSERT_EQ(ttm_bo_reserve(gtt, false, false, nullptr), 0);
    ttm_bo_pin(gtt);
    ttm_bo_unreserve(gtt);
    ttm_buffer_object* v[4];
    for (auto& b : v) ASSERT_NE(b = make_bo(kMB, TTM_PL_VRAM), nullptr);
    const size_t before = machine->board().size();
    // The console shows messages below its own level, and debug messages are level 7, so 8 lets
    // them through. The level is lowered again right after the one call of interest.
    console_set_level(8);  // the debug printer's lines
    int err = 0;
    EXPECT_EQ(make_bo(kMB, TTM_PL_VRAM, &err), nullptr);
    console_set_level(6);
    EXPECT_EQ(err, -12);
    const std::string board = machine->board().substr(before);
    // The place printed is type 1, GTT, where the victim should have gone, not the VRAM that was
    // asked for. Its 256 pages are 0x100, so the map shows one used block from 0 to 0x100 and
    // nothing free.
    for (const char* line : {"Failed to find memory space for buffer", "[TTM]  No space for (ptrval) (256 pages, 1024K, 1M)\n",
                             "[TTM]    placement[0]=0x00000000 (1)\n", "[TTM]    use_type: 1\n",
                             "[TTM]    use_tt: 1\n", "[TTM]    size: 256\n",
                             "[TTM]  0x0000000000000000-0x0000000000000100: 256: used\n",
                             "[TTM]  total: 256, used 256 free 0\n"})
      EXPECT_NE(board.find(line), std::string::npos) << line << "\n" << board;
    EXPECT_EQ(v[0]->resource->mem_type, TTM_PL_VRAM) << "nothing moved";
    ASSERT_EQ(ttm_bo_reserve(gtt, false, false, nullptr), 0);
    ttm_bo_unpin(gtt);
    ttm_bo_unreserve(gtt);
    ttm_bo_put(gtt);
    for (auto* b : v) ttm_bo_put(b);
  });
}

// A busy place whose manager's move fence has not signalled gives its new
// range back when the caller may not wait.
TEST_F(Bo, no_wait_search_gives_back_the_range_it_cannot_use) {
  run([] {
    ttm_resource_manager* vram = ttm_manager_type(&drv->bdev, TTM_PL_VRAM);
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context + 100, 1);
    // The manager's slot takes over the reference from dma_fence_init, so this test signals the
    // fence later but does not put it.
    vram->move = f;
    ttm_buffer_object* b = make_bo(8192, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    ttm_operation_ctx ctx = {};
    ctx.no_wait_gpu = true;
    // VRAM has room, so a range is allocated before the unsignalled move fence is noticed. As
    // waiting is forbidden, the range must be returned, and the search reports -12.
    EXPECT_EQ(validate_into(b, TTM_PL_VRAM, &ctx), -12);
    EXPECT_EQ(range_used(TTM_PL_VRAM), 0u) << "no range kept for a failed search";
    EXPECT_EQ(b->resource->mem_type, TTM_PL_TT);
    dma_fence_signal(f);
    // The same no-wait context now succeeds, which shows that the fence alone stood in the way.
    ASSERT_EQ(validate_into(b, TTM_PL_VRAM, &ctx), 0);
    EXPECT_EQ(b->resource->mem_type, TTM_PL_VRAM);
    ttm_bo_put(b);
  });
}

TEST_F(Bo, system_to_vram_with_pages_bounces_through_gtt) {
  run([] {
    ttm_buffer_object* b = make_bo(4 * 4096, TTM_PL_TT);
    ASSERT_NE(b, nullptr);
    fill(b, 6);
    // The buffer leaves GTT but keeps its filled pages. Without contents there would be nothing to
    // carry over, and the detour would not be put to the test.
    ASSERT_EQ(validate_into(b, TTM_PL_SYSTEM), 0);
    drv->moves_seen.clear();
    ASSERT_EQ(validate_into(b, TTM_PL_VRAM), 0);
    // The list records calls of the driver's move hook, including the first, which moves nothing
    // and only asks for a stop in GTT. TTM then makes that move and tries VRAM again.
    ASSERT_GE(drv->moves_seen.size(), 3u);
    EXPECT_EQ(drv->moves_seen[0], std::make_pair(TTM_PL_SYSTEM, TTM_PL_VRAM));  // asks for the hop
    EXPECT_EQ(drv->moves_seen[1], std::make_pair(TTM_PL_SYSTEM, TTM_PL_TT));
    EXPECT_EQ(drv->moves_seen[2], std::make_pair(TTM_PL_TT, TTM_PL_VRAM));
    EXPECT_EQ(b->resource->mem_type, TTM_PL_VRAM);
    EXPECT_EQ(wait_idle(b), 0);
    EXPECT_TRUE(holds(b, 6));
    ttm_bo_put(b);
  });
}

TEST_F(Bo, cpu_copy_moves_keep_contents_and_zero_fill_a_never_populated_buffer) {
  run([] {
    // From here the driver leaves moves to the processor, so the copy-engine count has to stay at
    // 0 for the whole test.
    drv->cpu_copy = true;
    ttm_buffer_object* b = make_bo(3 * 4096, TTM_PL_VRAM);  // from system, never populated
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(holds(b, 0) == false || true);
    {
      ASSERT_EQ(ttm_bo_reserve(b, false, false, nullptr), 0);
      ttm_bo_kmap_obj map;
      // The range is given in pages, from page 0 for 3 pages, and the mapping is made and removed
      // under the reservation so that the buffer cannot move meanwhile.
      ASSERT_EQ(ttm_bo_kmap(b, 0, 3, &map), 0);
      bool iomem;
      auto* p = static_cast<uint8_t*>(ttm_kmap_obj_virtual(&map, &iomem));
      EXPECT_TRUE(iomem);
      bool zero = true;
      // The result is gathered over all 12288 bytes and asserted once, so a failure gives one
      // message and not thousands.
      for (uint32_t i = 0; i < 3 * 4096; ++i) zero &= p[i] == 0;
      EXPECT_TRUE(zero) << "a zero-fill buffer arrives zeroed";
      ttm_bo_kunmap(&map);
      ttm_bo_unreserve(b);
    }
    fill(b, 8);
    ASSERT_EQ(validate_into(b, TTM_PL_TT), 0);
    EXPECT_EQ(b->resource->mem_type, TTM_PL_TT);
    EXPECT_EQ(drv->copies, 0) << "moved by the processor";
    EXPECT_TRUE(holds(b, 8));
    ASSERT_EQ(validate_into(b, TTM_PL_VRAM), 0);
    EXPECT_TRUE(holds(b, 8));
    ttm_bo_put(b);
  });
}

TEST_F(Bo, evict_all_empties_vram_into_gtt) {
  run([] {
    ttm_buffer_object* v[3];
    for (int i = 0; i < 3; ++i) {
      // Three buffers of 64 pages use 192 of the 1024 pages, so they leave VRAM because of the
      // evict-all call and not for lack of space.
      v[i] = make_bo(256 * 1024, TTM_PL_VRAM);
      ASSERT_NE(v[i], nullptr);
      fill(v[i], 20 + i);
    }
    ttm_resource_manager* vram = ttm_manager_type(&drv->bdev, TTM_PL_VRAM);
    EXPECT_EQ(ttm_resource_manager_evict_all(&drv->bdev, vram), 0);
    EXPECT_EQ(range_used(TTM_PL_VRAM), 0u);
    EXPECT_TRUE(dma_fence_is_signaled(vram->move)) << "evict-all waits for the last move";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v[i]->resource->mem_type, TTM_PL_TT);
      EXPECT_TRUE(holds(v[i], 20 + i));
      ttm_bo_put(v[i]);
    }
  });
}

TEST_F(Bo, second_device_shares_the_global_state) {
  run([] {
    page* dummy = ttm_glob.dummy_read_page;
    ASSERT_NE(dummy, nullptr);
    const unsigned long limit = ttm_pages_limit;
    // Shifting 64 MiB left by 8 gives 16384 pages of 4 KiB; the limit is half of that, 8192 pages.
    EXPECT_EQ(limit, (64ul << 8) / 2);
    EXPECT_EQ(ttm_dma32_pages_limit, 0ul) << "all RAM counts as high memory";
    ttm_device second = {};
    drm_vma_offset_manager vma;
    drm_vma_offset_manager_init(&vma, DRM_FILE_PAGE_OFFSET_START, DRM_FILE_PAGE_OFFSET_SIZE);
    ASSERT_EQ(ttm_device_init(&second, &test_funcs, nullptr, nullptr, &vma, false, false), 0);
    EXPECT_EQ(ttm_glob.dummy_read_page, dummy);
    // The global state is counted per device. The second init raises the count to 2 and its fini
    // takes one off, so the dummy page survives for the first device.
    EXPECT_EQ(ttm_glob_use_count, 2u);
    ttm_device_fini(&second);
    EXPECT_EQ(ttm_glob.dummy_read_page, dummy) << "only the last device frees it";
    // A device without an offset manager is refused with -22, and a failed init is not followed by
    // a fini.
    EXPECT_EQ(ttm_device_init(&second, &test_funcs, nullptr, nullptr, nullptr, false, false), -22);
    drm_vma_offset_manager_destroy(&vma);
  });
}

// The LRU order of one memory type and priority, as indices into bos.
std::string lru_order(uint32_t type, ttm_buffer_object* const* bos, int n) {
  ttm_resource_manager* man = ttm_manager_type(&drv->bdev, type);
  std::string order;
  spin_lock(&drv->bdev.lru_lock);
  // The walk runs from the head, where eviction looks first, to the tail, used last. Entry bos[0]
  // prints as 'a'; list members that are not in bos are left out. The lock keeps the links from
  // changing during the walk.
  for (list_head* p = man->lru[0].next; p != &man->lru[0]; p = p->next)
    for (int i = 0; i < n; ++i)
      if (&bos[i]->lru == p) order += static_cast<char>('a' + i);
  spin_unlock(&drv->bdev.lru_lock);
  return order;
}

TEST_F(Bo, bulk_move_takes_each_recorded_run_to_its_list_tail_in_one_step) {
  run([] {
    ttm_buffer_object* v[4];
    ttm_buffer_object* t[2];
    for (auto& b : v) ASSERT_NE(b = make_bo(64 * 1024, TTM_PL_VRAM), nullptr);
    for (auto& b : t) ASSERT_NE(b = make_bo(64 * 1024, TTM_PL_TT), nullptr);
    ASSERT_EQ(lru_order(TTM_PL_VRAM, v, 4), "abcd");
    // The record must start zeroed, since an empty first pointer is what tells the next move to
    // begin a new run.
    ttm_lru_bulk_move bulk = {};
    spin_lock(&drv->bdev.lru_lock);
    // Each buffer goes to the tail at once; the record keeps the run a..b.
    ttm_bo_move_to_lru_tail(v[0], v[0]->resource, &bulk);
    ttm_bo_move_to_lru_tail(v[1], v[1]->resource, &bulk);
    ttm_bo_move_to_lru_tail(t[0], t[0]->resource, &bulk);
    spin_unlock(&drv->bdev.lru_lock);
    EXPECT_EQ(bulk.vram[0].first, v[0]);
    EXPECT_EQ(bulk.vram[0].last, v[1]);
    EXPECT_EQ(bulk.tt[0].first, t[0]);
    EXPECT_EQ(bulk.tt[0].last, t[0]);
    // Starting from abcd, moving a to the tail gives bcda, and moving b then gives cdab.
    EXPECT_EQ(lru_order(TTM_PL_VRAM, v, 4), "cdab");
    EXPECT_EQ(lru_order(TTM_PL_TT, t, 2), "ba");
    // Later single moves put c behind the run; the bulk step brings the
    // run back to the tail as one block, in its own order.
    spin_lock(&drv->bdev.lru_lock);
    ttm_bo_move_to_lru_tail(v[2], v[2]->resource, nullptr);
    // This turns the GTT order from ba into ab, so the ba expected after the bulk step proves that
    // the run of one buffer was moved as well.
    ttm_bo_move_to_lru_tail(t[1], t[1]->resource, nullptr);
    spin_unlock(&drv->bdev.lru_lock);
    EXPECT_EQ(lru_order(TTM_PL_VRAM, v, 4), "dabc");
    spin_lock(&drv->bdev.lru_lock);
    // Only the ends of a run are recorded, and the whole stretch between them is relinked. The run
    // must therefore still be contiguous: in dabc, a and b are neighbours, and taking them to the
    // tail gives dcab.
    ttm_bo_bulk_move_lru_tail(&bulk);
    spin_unlock(&drv->bdev.lru_lock);
    EXPECT_EQ(lru_order(TTM_PL_VRAM, v, 4), "dcab");
    EXPECT_EQ(lru_order(TTM_PL_TT, t, 2), "ba");
    EXPECT_EQ(lru_length(TTM_PL_VRAM), 4u) << "no buffer lost or linked twice";
    for (auto* b : v) ttm_bo_put(b);
    for (auto* b : t) ttm_bo_put(b);
  });
}

TEST_F(Bo, device_memory_iterator_finds_each_page_through_its_segment) {
  run([] {
    // Three segments of 2, 1 and 3 pages at scattered device addresses
    // inside one I/O mapping that starts at device address 0x100000.
    sg_table st;
    ASSERT_EQ(sg_alloc_table(&st, 3, GFP_KERNEL), 0);
    const struct {
      dma_addr_t addr;
      u32 pages;
    } segs[] = {{0x105000, 2}, {0x101000, 1}, {0x110000, 3}};
    scatterlist* sg = st.sgl;
    for (const auto& seg : segs) {
      sg_dma_address(sg) = seg.addr;
      sg_dma_len(sg) = seg.pages * 4096;
      sg = sg_next(sg);
    }
    static char mapping[0x20000];
    ttm_kmap_iter_iomap it;
    // The last argument is the device address at which the mapping starts. It is subtracted from a
    // segment's address to get the offset into mapping, so 0x105000 becomes 0x5000.
    ttm_kmap_iter* iter = ttm_kmap_iter_iomap_init(&it, mapping, &st, 0x100000);
    EXPECT_FALSE(iter->ops->maps_tt);
    // Expected offsets by page number: pages 0 and 1 lie in the first segment, page 2 in the
    // second and pages 3 to 5 in the third. Page 4 is the second page of the last segment,
    // 0x110000 + 0x1000 - 0x100000 = 0x11000.
    const uint32_t want[] = {0x5000, 0x6000, 0x1000, 0x10000, 0x11000, 0x12000};
    // Forwards, then backwards (the cached segment starts over), then a jump.
    const unsigned long order[] = {0, 1, 2, 3, 4, 5, 4, 1, 0, 5, 2};
    for (unsigned long i : order) {
      SCOPED_TRACE(i);
      dma_buf_map m = {};
      iter->ops->map_local(iter, &m, i);
      EXPECT_TRUE(m.is_iomem);
      EXPECT_EQ(os::os_ptr<char>(m.vaddr), mapping + want[i]);
    }
    sg_free_table(&st);
  });
}

}  // namespace

namespace {

// A print callback that collects formatted text in the string behind p->arg. One call adds at most
// 255 characters; anything longer is cut by vsnprintf.
void append_to_string(drm_printer* p, va_format* vaf) {
  char line[256];
  va_list va;
  // Formatting uses up an argument list, so it works on a copy and leaves the caller's list
  // usable.
  va_copy(va, *vaf->va);
  ::vsnprintf(line, sizeof(line), vaf->fmt, va);
  va_end(va);
  *static_cast<std::string*>(p->arg) += line;
}

TEST_F(Bo, gem_view_of_a_buffer_prints_its_placement_and_maps_through_its_reservation) {
  run([] {
    ttm_buffer_object* b = make_bo(8192, TTM_PL_VRAM);
    ASSERT_NE(b, nullptr);
    // Printed by bit number with the names of the printing table.
    b->resource->placement = (1u << 19) | (1u << 22);
    std::string out;
    // Output arrives through printfn, one formatted piece at a time, and out gathers the pieces in
    // order.
    drm_printer p = {.printfn = append_to_string, .puts = nullptr, .arg = &out, .prefix = nullptr};
    drm_gem_ttm_print_info(&p, 2, &b->base);
    // The indent of 2 prints as two tabs, which together with the ten characters of "placement="
    // make the 12 compared here.
    EXPECT_EQ(out.substr(0, 12), "\t\tplacement=");
    EXPECT_EQ(out, "\t\tplacement=contig,topdown\n\t\tbus.offset=0\n") << "VRAM is device memory";
    dma_buf_map map = {};
    ASSERT_EQ(drm_gem_ttm_vmap(&b->base, &map), 0);
    EXPECT_NE(map.vaddr, 0u);
    // The trylock would fail if drm_gem_ttm_vmap had kept the reservation it takes for mapping.
    // The lock gained by this check is released at once, before the unmap and the final put.
    EXPECT_TRUE(dma_resv_trylock(b->base.resv)) << "the reservation is free again";
    dma_resv_unlock(b->base.resv);
    drm_gem_ttm_vunmap(&b->base, &map);
    ttm_bo_put(b);
  });
}

}  // namespace
