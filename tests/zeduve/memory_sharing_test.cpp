// Pages the driver does not own reach the GART and leave it again: a
// program's pages behind a user-pointer buffer (looked up, mapped, bound,
// released, the program's range checked), an imported buffer's scatter
// table (mapped from its exporter at bind, given back at unbind), and the
// scatter table a VRAM buffer exports over its pieces.
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_dma_buf.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/scatterlist.h"
#include "runtime/os/layout.h"
#include "tests/gmc/gmc_fixture.h"
#include "tests/support/call_ref.h"

namespace gt {
namespace sharing {

using Sharing = GmcBoard;

constexpr u64 kAddrMask = 0x0000FFFFFFFFF000ull;
constexpr u64 kPage = 4096;

inline u32 phys_of(const volatile void* v) { return GetPgAddr(const_cast<const void*>(v)) & ~0xfffu; }

// A buffer of `pages` pages in the CPU domain, as the user-pointer request
// makes it.
zeduve_bo* cpu_buffer(zeduve_device* a, u32 pages) {
  zeduve_bo_param bp = {};
  bp.size = pages * kPage;
  bp.byte_align = kPage;
  bp.domain = ZEDUVE_GEM_DOMAIN_CPU;
  bp.type = ttm_bo_type_device;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  zeduve_bo* bo = nullptr;
  EXPECT_EQ(zeduve_bo_create(a, &bp, &bo), 0);
  return bo;
}

int place(zeduve_bo* bo, u32 domain) {
  zeduve_bo_placement_from_domain(bo, domain);
  ttm_operation_ctx ctx = {};
  return ttm_bo_validate(&bo->tbo, &bo->placement, &ctx);
}

// Runs fn as a program and waits for it (the board's thread keeps the
// machine running meanwhile).
void as_program(zt::Board& board, orvtest::CallRef<void()> fn) {
  bool done = false;
  board.machine->spawn_program([&] {
    fn();
    done = true;
  });
  for (int i = 0; i < 500 && !done; ++i) schedule_timeout_uninterruptible(1);
  ASSERT_TRUE(done);
}

TEST_F(Sharing, user_pages_are_looked_up_bound_and_released_and_stay_the_programs) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    const u64* table = static_cast<const u64*>(zeduve_gart_table_ptr(a));
    for (const u32 flags : {0u, ZEDUVE_GEM_USERPTR_READONLY}) {
      SCOPED_TRACE(flags);
      as_program(board, [&] {
        auto* mem = static_cast<u8*>(UserAlloc(3 * kPage));
        ASSERT_NE(mem, nullptr);
        for (u32 i = 0; i < 3 * kPage; ++i) mem[i] = static_cast<u8>(i * 7 + flags);
        zeduve_bo* bo = cpu_buffer(a, 3);
        ASSERT_NE(bo, nullptr);
        ASSERT_EQ(zeduve_ttm_tt_set_userptr(&bo->tbo, reinterpret_cast<uintptr_t>(mem), flags), 0);
        ttm_tt* tt = bo->tbo.ttm;
        ASSERT_NE(tt, nullptr);
        EXPECT_NE(tt->page_flags & TTM_TT_FLAG_EXTERNAL, 0u);
        EXPECT_EQ(zeduve_ttm_tt_user_mm(bo), zeduve_current_mm());
        EXPECT_EQ(zeduve_ttm_tt_array_user_mm(tt), zeduve_current_mm());
        EXPECT_TRUE(zeduve_ttm_tt_user_pages_done(tt));
        EXPECT_EQ(zeduve_ttm_tt_is_readonly(tt), flags != 0);
        const unsigned long lo = reinterpret_cast<uintptr_t>(mem), hi = lo + 3 * kPage;
        EXPECT_TRUE(zeduve_ttm_tt_affect_userptr(tt, lo - kPage, lo));
        EXPECT_TRUE(zeduve_ttm_tt_affect_userptr(tt, hi - 1, hi + kPage));
        EXPECT_FALSE(zeduve_ttm_tt_affect_userptr(tt, hi, hi + kPage));
        EXPECT_FALSE(zeduve_ttm_tt_affect_userptr(tt, lo - 2 * kPage, lo - 1));

        page* pages[3] = {};
        ASSERT_EQ(zeduve_ttm_tt_get_user_pages(bo, pages), 0);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(page_to_phys(pages[i]), phys_of(mem + i * kPage)) << i;
        zeduve_ttm_tt_set_user_pages(tt, pages);

        ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
        ASSERT_EQ(place(bo, ZEDUVE_GEM_DOMAIN_GTT), 0);
        ASSERT_NE(tt->sg, nullptr);
        EXPECT_NE(tt->sg->sgl, nullptr) << "mapped for DMA at bind";
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(tt->dma_address[i], phys_of(mem + i * kPage)) << i;
        ASSERT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
        const u64 first = bo->tbo.resource->start;
        for (u32 i = 0; i < 3; ++i) {
          const u64 e = table[first + i];
          EXPECT_EQ(e & kAddrMask, phys_of(mem + i * kPage)) << i;
          EXPECT_NE(e & ZEDUVE_PTE_VALID, 0u) << i;
          EXPECT_EQ((e & ZEDUVE_PTE_WRITEABLE) != 0, flags == 0) << i;
        }
        // The GPU reads the program's bytes through the GART.
        std::vector<u8> seen(3 * kPage);
        ASSERT_TRUE(board.gpu->gpu_read(zeduve_bo_gpu_offset(bo), seen.data(), seen.size()));
        EXPECT_EQ(std::memcmp(seen.data(), mem, seen.size()), 0);

        // Back to system memory: unbound, entries on the dummy page, the
        // scatter table's entries gone.
        ASSERT_EQ(place(bo, ZEDUVE_GEM_DOMAIN_CPU), 0);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(table[first + i], a->dummy_page_addr) << i;
        EXPECT_EQ(tt->sg ? tt->sg->sgl : nullptr, nullptr);
        zeduve_bo_unreserve(bo);
        zeduve_bo_unref(&bo);
        (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
        // The pages were the program's and stay so, with their bytes.
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(phys_of(mem + i * kPage), page_to_phys(pages[i])) << i;
        for (u32 i = 0; i < 3 * kPage; ++i)
          if (mem[i] != static_cast<u8>(i * 7 + flags)) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
          }
        UserFree(mem);
      });
    }
    finish();
  });
}

TEST_F(Sharing, a_programs_range_and_pages_are_checked_before_use) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    as_program(board, [&] {
      auto* mem = static_cast<u8*>(UserAlloc(2 * kPage));
      ASSERT_NE(mem, nullptr);
      const u64 user = reinterpret_cast<uintptr_t>(mem);
      void* kernel = kmalloc(64, GFP_KERNEL);
      // The range of a two-page buffer.
      const struct {
        const char* name;
        u64 addr;
        int ret;
      } ranges[] = {
          {"program memory", user, 0},
          {"page 0", 0, -14},
          {"kernel memory", reinterpret_cast<uintptr_t>(kernel) & ~0xfffull, -14},
          {"runs past user memory", layout::kUserTop - kPage, -14},
          {"last two user pages", layout::kUserTop - 2 * kPage, 0},
          {"above 4 GB", 0x100000000ull + user, -14},
      };
      for (const auto& r : ranges) {
        zeduve_bo* bo = cpu_buffer(a, 2);
        ASSERT_NE(bo, nullptr);
        EXPECT_EQ(zeduve_ttm_tt_set_userptr(&bo->tbo, r.addr, 0), r.ret) << r.name;
        if (r.ret) EXPECT_EQ(zeduve_ttm_tt_user_mm(bo), nullptr) << r.name;
        zeduve_bo_unref(&bo);
      }
      kfree(kernel);

      // Pages: an unmapped page, and a read-only page under a writable array.
      zeduve_bo* bo = cpu_buffer(a, 2);
      ASSERT_EQ(zeduve_ttm_tt_set_userptr(&bo->tbo, user, 0), 0);
      page* pages[2] = {};
      const u32 second = phys_of(mem + kPage);
      MapPage(mem + kPage, second, os::kPagePresent | os::kPageUser);
      EXPECT_EQ(zeduve_ttm_tt_get_user_pages(bo, pages), -14) << "read-only page, writable array";
      zeduve_bo* ro = cpu_buffer(a, 2);
      ASSERT_EQ(zeduve_ttm_tt_set_userptr(&ro->tbo, user, ZEDUVE_GEM_USERPTR_READONLY), 0);
      EXPECT_EQ(zeduve_ttm_tt_get_user_pages(ro, pages), 0) << "read-only array";
      MapPage(mem + kPage, 0, 0);
      EXPECT_EQ(zeduve_ttm_tt_get_user_pages(ro, pages), -14) << "unmapped page";
      MapPage(mem + kPage, second, os::kPagePresent | os::kPageUser | os::kPageWritable);
      // Another program does not look up this one's pages.
      int other = 0;
      as_program(board, [&] { other = zeduve_ttm_tt_get_user_pages(ro, pages); });
      EXPECT_EQ(other, -1);
      zeduve_bo_unref(&ro);

      // An array whose pages were never looked up does not bind.
      const size_t lines = board.lines_with("failed to pin userptr").size();
      ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
      EXPECT_NE(place(bo, ZEDUVE_GEM_DOMAIN_GTT), 0);
      EXPECT_EQ(board.lines_with("failed to pin userptr").size(), lines + 1);
      zeduve_bo_unreserve(bo);
      zeduve_bo_unref(&bo);

      // Through the request: the range is refused before anything else.
      drm_zeduve_gem_userptr args = {};
      args.addr = layout::kUserTop - kPage;
      args.size = 2 * kPage;
      args.flags = ZEDUVE_GEM_USERPTR_READONLY;
      EXPECT_EQ(zeduve_gem_userptr_ioctl(adev_to_drm(a), &args, nullptr), -14);
      args.addr = user;
      EXPECT_EQ(zeduve_gem_userptr_ioctl(adev_to_drm(a), &args, nullptr), -19);
      (void)ttm_bo_delayed_delete(&a->mman.bdev, true);
      UserFree(mem);
    });
    finish();
  });
}

// The exporter's side of a foreign buffer: a table over pages of its own.
struct Exporter {
  dma_buf b{};
  page* pages[3] = {};
  int maps = 0, unmaps = 0;
};
Exporter* exporter;

sg_table* exporter_map(dma_buf_attachment*, int) {
  auto* t = static_cast<sg_table*>(kzalloc(sizeof(sg_table), GFP_KERNEL));
  if (!t || sg_alloc_table_from_pages(t, exporter->pages, 3, 0, 3 * kPage, 0xFFFFF000u, GFP_KERNEL)) return nullptr;
  scatterlist* sg;
  unsigned i;
  for_each_sgtable_sg(t, sg, i) sg->dma_address = page_to_phys(sg_page(sg));
  t->nents = t->orig_nents;
  ++exporter->maps;
  return t;
}
void exporter_unmap(dma_buf_attachment*, sg_table* t, int) {
  ++exporter->unmaps;
  sg_free_table(t);
  kfree(t);
}
void exporter_release(dma_buf*) {}
const dma_buf_ops kExporterOps = {.map_dma_buf = exporter_map, .unmap_dma_buf = exporter_unmap,
                                  .release = exporter_release};

TEST_F(Sharing, an_imported_scatter_table_is_bound_into_the_gart_and_given_back_at_unbind) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    const u64* table = static_cast<const u64*>(zeduve_gart_table_ptr(a));
    Exporter ex;
    exporter = &ex;
    // Pages apart from each other: every one its own entry.
    page* spare[3];
    for (int i = 0; i < 3; ++i) {
      ex.pages[i] = alloc_page(GFP_KERNEL);
      spare[i] = alloc_page(GFP_KERNEL);
    }
    dma_resv resv;
    dma_resv_init(&resv);
    ex.b.ops = &kExporterOps;
    ex.b.size = 3 * kPage;
    ex.b.resv = &resv;
    ex.b.priv = &ex;
    INIT_LIST_HEAD(&ex.b.attachments);
    mutex_init(&ex.b.lock);
    void* imp = zeduve_gem_prime_import(adev_to_drm(a), &ex.b);
    ASSERT_FALSE(IS_ERR(imp)) << PTR_ERR(imp);
    zeduve_bo* bo = gem_to_zeduve_bo(static_cast<drm_gem_object*>(imp));
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    ASSERT_EQ(place(bo, ZEDUVE_GEM_DOMAIN_GTT), 0);
    EXPECT_EQ(ex.maps, 1) << "mapped at bind";
    ASSERT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
    const u64 first = bo->tbo.resource->start;
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(table[first + i] & kAddrMask, page_to_phys(ex.pages[i])) << i;
    // Out of GTT: the table goes back to the exporter's side (the sharing
    // core keeps a cached mapping until the attachment goes) and is
    // forgotten; the entries point at the dummy page.
    ASSERT_EQ(place(bo, ZEDUVE_GEM_DOMAIN_CPU), 0);
    EXPECT_EQ(bo->tbo.resource->mem_type, TTM_PL_SYSTEM);
    EXPECT_EQ(bo->tbo.ttm->sg, nullptr);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(table[first + i], a->dummy_page_addr) << i;
    // Bound again: the table is asked for again and the entries are right.
    ASSERT_EQ(place(bo, ZEDUVE_GEM_DOMAIN_GTT), 0);
    ASSERT_NE(bo->tbo.ttm->sg, nullptr);
    ASSERT_EQ(zeduve_ttm_alloc_gart(&bo->tbo), 0);
    const u64 again = bo->tbo.resource->start;
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(table[again + i] & kAddrMask, page_to_phys(ex.pages[i])) << i;
    zeduve_bo_unreserve(bo);
    drm_gem_object_put(static_cast<drm_gem_object*>(imp));
    for (int i = 0; i < 200 && !list_empty(&ex.b.attachments); ++i) schedule_timeout_uninterruptible(1);
    EXPECT_TRUE(list_empty(&ex.b.attachments));
    EXPECT_EQ(ex.unmaps, ex.maps) << "every mapping given back when the buffer goes";
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(table[again + i], a->dummy_page_addr) << i;
    for (int i = 0; i < 3; ++i) {
      __free_page(ex.pages[i]);
      __free_page(spare[i]);
    }
    dma_resv_fini(&resv);
    finish();
  });
}

TEST_F(Sharing, a_vram_buffer_over_several_pieces_exports_one_entry_per_piece_of_the_range) {
  board.run([&] {
    start({.vram = 64ull << 20});
    zeduve_device* a = adev();
    // A reserved page at the start of every other 2 MB block: the free
    // runs are single 2 MB blocks.
    for (u64 at = 2ull << 20; at < (64ull << 20); at += 4ull << 20)
      ASSERT_EQ(zeduve_vram_mgr_reserve_range(&a->mman.vram_mgr, at, kPage), 0);
    zeduve_bo_param bp = {};
    bp.size = 6ul << 20;
    bp.byte_align = kPage;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bp.flags = ZEDUVE_GEM_CREATE_NO_CPU_ACCESS;
    bp.type = ttm_bo_type_device;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    zeduve_bo* bo = nullptr;
    ASSERT_EQ(zeduve_bo_create(a, &bp, &bo), 0);
    ttm_resource* res = bo->tbo.resource;
    const drm_mm_node* nodes = zeduve_vram_nodes(res);
    ASSERT_EQ(nodes[0].size + nodes[1].size + nodes[2].size, 1536u);
    ASSERT_EQ(nodes[0].size, 512u) << "three pieces";
    const u64 base = a->gmc.aper_base;
    const u64 held = board.held_pages();
    struct Row {
      u64 offset, length;
      std::vector<std::pair<u64, u64>> want;   // {bus address, length}
    };
    const u64 mb = 1 << 20;
    const Row rows[] = {
        {0, 6 * mb, {{base + nodes[0].start * kPage, 2 * mb}, {base + nodes[1].start * kPage, 2 * mb},
                     {base + nodes[2].start * kPage, 2 * mb}}},
        {mb, 4 * mb, {{base + nodes[0].start * kPage + mb, mb}, {base + nodes[1].start * kPage, 2 * mb},
                      {base + nodes[2].start * kPage, mb}}},
        {2 * mb + kPage, kPage, {{base + nodes[1].start * kPage + kPage, kPage}}},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.offset);
      sg_table* sgt = nullptr;
      ASSERT_EQ(zeduve_vram_mgr_alloc_sgt(a, res, r.offset, r.length, a->dev, DMA_BIDIRECTIONAL, &sgt), 0);
      ASSERT_NE(sgt, nullptr);
      std::vector<std::pair<u64, u64>> got;
      scatterlist* sg;
      unsigned i;
      for_each_sgtable_sg(sgt, sg, i) {
        got.emplace_back(sg->dma_address, sg->length);
        EXPECT_EQ(sg_page(sg), nullptr);
        EXPECT_EQ(sg->offset, 0u);
      }
      EXPECT_EQ(got, r.want);
      zeduve_vram_mgr_free_sgt(a->dev, DMA_BIDIRECTIONAL, sgt);
      EXPECT_EQ(board.held_pages(), held);
    }
    // Without memory for the table record, or for its entries: -12, nothing kept.
    for (u64 n = 1; n <= 2; ++n) {
      sg_table* sgt = nullptr;
      slab_fail_at = slab_allocations + n;
      EXPECT_EQ(zeduve_vram_mgr_alloc_sgt(a, res, 0, 6 * mb, a->dev, DMA_BIDIRECTIONAL, &sgt), -12) << n;
      slab_fail_at = 0;
      EXPECT_EQ(sgt, nullptr);
      EXPECT_EQ(board.held_pages(), held);
    }
    zeduve_bo_unref(&bo);
    finish();
  });
}

}  // namespace sharing
}  // namespace gt
