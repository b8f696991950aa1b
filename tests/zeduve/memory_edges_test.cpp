// Memory start-up and kernel buffers at their edges: a kernel buffer whose
// creation fails at any allocation leaves no buffer, no pin and no page
// behind; a buffer the caller passed in survives a failed call; read-only
// user pages reach the GART without the writeable bit; a walk past a
// resource stops the thread; and a board with 2 GB of RAM and 8 GB of VRAM
// behind a 256 MB window starts its memory manager with the sizes a user
// reads in the log.
#include <set>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/ttm/ttm_pool.h"
#include "tests/gmc/gmc_fixture.h"
#include "tests/mem/mem_fixture.h"

namespace gt {
namespace edges {

using KernelBuffers = GmcBoard;

// The lines a failing kernel-buffer creation may log, by step.
constexpr const char* kStepLines[] = {"failed to allocate kernel bo", "failed to reserve kernel bo",
                                      "kernel bo pin failed", "bind failed", "kernel bo map failed"};

TEST_F(KernelBuffers, a_failure_at_any_allocation_leaves_no_buffer_no_pin_and_no_page) {
  board.run([&] {
    start({.vram = 256ull << 20, .gart = 4ull << 20});
    zeduve_device* a = adev();
    // The page pool keeps what a buffer gave back: each attempt starts with
    // it empty, so that every attempt takes its pages from the system.
    // (One shrink call takes from one pool type and moves on to the next.)
    auto drain = [] {
      for (int idle = 0; idle < 256;) idle = ttm_pool_shrink() ? 0 : idle + 1;
    };
    // A GTT buffer with its kernel map.  (A VRAM kernel buffer takes its
    // records from the allocator's size classes and maps through the window
    // mapped at start-up: it makes no counted allocation.)
    {
      const struct {
        unsigned long size;
        u32 domain;
      } c = {4096, ZEDUVE_GEM_DOMAIN_GTT};
      // A first creation warms the caches the later ones reuse.
      zeduve_bo* bo = nullptr;
      u64 gpu = 0;
      void* cpu = nullptr;
      ASSERT_EQ(zeduve_bo_create_kernel(a, c.size, 4096, c.domain, &bo, &gpu, &cpu), 0);
      zeduve_bo_free_kernel(&bo, &gpu, &cpu);
      (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
      drain();
      const u64 pages = board.held_pages();
      const u64 bos = ttm_glob.bo_count;
      std::set<std::string> steps;
      int failures = 0;
      for (int n = 0; n < 400; ++n) {
        drain();
        size_t before[5];
        for (int s = 0; s < 5; ++s) before[s] = count_lines(kStepLines[s]);
        memtest::fail_allocations(*board.machine, n, 1);
        const int r = zeduve_bo_create_kernel(a, c.size, 4096, c.domain, &bo, &gpu, &cpu);
        board.machine->faults().fail_alloc_at = -1;
        if (r == 0) {
          zeduve_bo_free_kernel(&bo, &gpu, &cpu);
          (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
          break;
        }
        ++failures;
        EXPECT_EQ(bo, nullptr) << "allocation " << n;
        EXPECT_EQ(cpu, nullptr) << n;
        size_t logged = 0;
        for (int s = 0; s < 5; ++s) {
          const size_t more = count_lines(kStepLines[s]) - before[s];
          logged += more;
          if (more) steps.insert(kStepLines[s]);
        }
        EXPECT_EQ(logged, 1u) << "one step's line at allocation " << n;
        (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
        drain();
        EXPECT_EQ(ttm_glob.bo_count, bos) << n;
        EXPECT_EQ(a->gart_pin_size, 0u) << n;
        EXPECT_EQ(pinned_vram(), 0u) << n;
        EXPECT_EQ(pinned_vis(), 0u) << n;
        EXPECT_EQ(board.held_pages(), pages) << "pages back after allocation " << n;
      }
      EXPECT_GT(failures, 0) << "the sweep reached a failing allocation";
      EXPECT_TRUE(steps.count("failed to allocate kernel bo"));
    }
    finish();
  });
}

TEST_F(KernelBuffers, a_failed_kernel_map_undoes_its_buffer_but_keeps_one_passed_in) {
  board.run([&] {
    start({.vram = 256ull << 20, .gart = 4ull << 20});
    zeduve_device* a = adev();
    const u64 bos = ttm_glob.bo_count;
    // A GTT buffer's kernel map takes kernel space (VRAM maps go through
    // the window mapped at start-up).
    {
      constexpr u32 kDomain = ZEDUVE_GEM_DOMAIN_GTT;
      // A new buffer: created, pinned and bound, then the map finds no
      // kernel space: everything goes.
      zeduve_bo* bo = nullptr;
      u64 gpu = 0;
      void* cpu = nullptr;
      const size_t lines = count_lines("kernel bo map failed");
      board.machine->faults().fail_kernel_space = true;
      const int r = zeduve_bo_create_kernel(a, 65536, 4096, kDomain, &bo, &gpu, &cpu);
      board.machine->faults().fail_kernel_space = false;
      EXPECT_NE(r, 0);
      EXPECT_EQ(bo, nullptr);
      EXPECT_EQ(cpu, nullptr);
      EXPECT_EQ(count_lines("kernel bo map failed"), lines + 1);
      (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
      EXPECT_EQ(ttm_glob.bo_count, bos);
      EXPECT_EQ(a->gart_pin_size, 0u);
      EXPECT_EQ(pinned_vram(), 0u);

      // A buffer the caller passed in keeps its buffer and its one pin.
      ASSERT_EQ(zeduve_bo_create_kernel(a, 65536, 4096, kDomain, &bo, &gpu, nullptr), 0);
      const u64 gtt_pin = a->gart_pin_size, vram_pin = pinned_vram();
      board.machine->faults().fail_kernel_space = true;
      EXPECT_NE(zeduve_bo_create_kernel(a, 65536, 4096, kDomain, &bo, &gpu, &cpu), 0);
      board.machine->faults().fail_kernel_space = false;
      ASSERT_NE(bo, nullptr) << "never dropped";
      EXPECT_EQ(bo->tbo.pin_count, 1u);
      EXPECT_EQ(a->gart_pin_size, gtt_pin);
      EXPECT_EQ(pinned_vram(), vram_pin);
      EXPECT_EQ(zeduve_bo_reserve(bo, false), 0) << "left unreserved";
      zeduve_bo_unreserve(bo);
      zeduve_bo_free_kernel(&bo, &gpu, &cpu);
      EXPECT_EQ(a->gart_pin_size, 0u);
      EXPECT_EQ(pinned_vram(), 0u);
    }
    finish();
  });
}

TEST_F(KernelBuffers, read_only_user_pages_reach_the_gart_without_the_writeable_bit) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, nullptr), 0);
    ttm_tt* tt = bo->tbo.ttm;
    ASSERT_NE(tt, nullptr);
    auto* ztt = reinterpret_cast<zeduve_ttm_tt*>(tt);
    struct Row {
      u32 userflags;
      bool writeable;
    } rows[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    for (const Row& r : rows) {
      ztt->userflags = r.userflags;
      const u64 f = zeduve_ttm_tt_pte_flags(a, tt, bo->tbo.resource);
      EXPECT_EQ((f & ZEDUVE_PTE_WRITEABLE) != 0, r.writeable) << r.userflags;
      EXPECT_NE(f & ZEDUVE_PTE_READABLE, 0u) << r.userflags;
      EXPECT_NE(f & ZEDUVE_PTE_SYSTEM, 0u) << r.userflags;
    }
    // Bound read-only: the entries in the table lack the bit.
    ztt->userflags = 1;
    ASSERT_EQ(zeduve_ttm_recover_gart(&bo->tbo), 0);
    const u64* e = static_cast<const u64*>(zeduve_gart_table_ptr(a));
    const u64 first = u64{bo->tbo.resource->start};
    for (u64 p = first; p < first + 2; ++p) {
      EXPECT_EQ(e[p] & ZEDUVE_PTE_WRITEABLE, 0u) << p;
      EXPECT_NE(e[p] & ZEDUVE_PTE_VALID, 0u) << p;
    }
    ztt->userflags = 0;
    zeduve_bo_free_kernel(&bo, &gpu, nullptr);
    finish();
  });
}

TEST_F(KernelBuffers, a_walk_past_a_resource_stops_the_thread_with_a_bug_line) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, nullptr), 0);
    // Each walk on a thread of its own: a fatal check stops that thread.
    struct Row {
      u64 start, size, step;
      bool fatal;
    } rows[] = {{0, 8192, 8192, false}, {4096, 4096, 4096, false}, {0, 8193, 8193, true},
                {8192, 1, 1, true},      {0, 4096, 8192, true}};
    for (const Row& r : rows) {
      const size_t bugs = count_lines("BUG at");
      bool walked = false;
      board.machine->spawn_program([&] {
        zeduve_res_cursor cur;
        zeduve_res_first(bo->tbo.resource, r.start, r.size, &cur);
        zeduve_res_next(&cur, r.step);
        walked = true;
      });
      for (int i = 0; i < 50 && !walked && count_lines("BUG at") == bugs; ++i) schedule_timeout_uninterruptible(1);
      EXPECT_EQ(count_lines("BUG at") - bugs, r.fatal ? 1u : 0u) << r.start << "+" << r.size << " by " << r.step;
      EXPECT_EQ(walked, !r.fatal) << r.start << "+" << r.size << " by " << r.step;
    }
    zeduve_bo_free_kernel(&bo, &gpu, nullptr);
    finish();
  });
}

// A board with 2 GB of RAM and 8 GB of VRAM behind a 256 MB window, its
// memory laid out as a memory-controller block would.
zt::BoardConfig big_vram_small_ram() {
  zt::BoardConfig c;
  c.memory_mb = 2048;
  c.live_mc = false;
  c.vram_bar = 256ull << 20;
  c.vram_total = 8ull << 30;
  return c;
}

TEST(MemoryStartUp, two_gb_of_ram_and_eight_gb_of_vram_behind_a_256_mb_window) {
  // A 32-bit host process cannot hold the machine's 2 GB of RAM; the GTT
  // rule itself is a table test on every host.
  if (sizeof(void*) < 8) GTEST_SKIP() << "2 GB of model RAM needs a 64-bit host";
  zt::Board board(big_vram_small_ram());
  board.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    const u64 pages_before = board.pages();
    zeduve_gmc& g = a->gmc;
    pci_dev* p = zt::Board::pdev();
    g.aper_base = static_cast<u32>(p->resource[0].start);
    g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
    ASSERT_EQ(g.aper_size, 256u << 20);
    g.reported_vram_size = g.usable_vram_size = 8ull << 30;
    g.visible_vram_size = g.aper_size;
    g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
    g.gart_size = 512ull << 20;
    g.vram_type = 9;
    g.vram_bus_width = 256;
    zeduve_gmc_place_vram(a, &g, 0x8000000000ull);
    zeduve_gmc_place_gart(a, &g);
    zeduve_gmc_place_agp(a, &g);
    zeduve_gtt_size = -1;
    // An APU flag makes the cap possible; the three-quarters bound keeps it off.
    const auto flags = a->flags;
    a->flags |= ZEDUVE_IS_APU;
    ASSERT_EQ(zeduve_bo_init(a), 0);
    a->flags = flags;
    EXPECT_EQ(board.lines_equal("[drm] zeduve: 8192M of VRAM memory ready"), 1u);
    EXPECT_EQ(board.lines_equal("[drm] zeduve: 1536M of GTT memory ready."), 1u);
    EXPECT_TRUE(board.lines_with("Capping GTT").empty());
    // Until the copy engine turns on, VRAM placements stay in the window.
    ttm_resource_manager* vram = ttm_manager_type(&a->mman.bdev, TTM_PL_VRAM);
    EXPECT_EQ(u64{vram->size} * 4096, 256ull << 20);
    zeduve_bo_param bp = {};
    bp.size = 1ul << 20;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bp.flags = ZEDUVE_GEM_CREATE_NO_CPU_ACCESS;
    bp.type = ttm_bo_type_device;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    zeduve_bo* bo = nullptr;
    ASSERT_EQ(zeduve_bo_create(a, &bp, &bo), 0);
    EXPECT_LT(u64{bo->tbo.resource->start} * 4096 + (1ull << 20), (256ull << 20) + 1);
    zeduve_bo_unref(&bo);
    (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
    zeduve_bo_fini(a);
    EXPECT_EQ(board.lines_equal("[drm] zeduve: ttm finalized"), 1u);
    EXPECT_EQ(board.pages(), pages_before) << "no page leaked";
  });
}

}  // namespace edges
}  // namespace gt
