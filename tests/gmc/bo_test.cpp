// GPU buffer objects on boards of 256 MB, 256 MB + 4 KB and 8 GB of VRAM:
// domains, size checks, kernel buffers, pinning and its accounting, kernel
// maps, CPU faults, GPU addresses, tiling and metadata, and kernel-buffer
// failures that must leave nothing behind.
#include <cstring>
#include <vector>

#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_resource.h"
#include "include/kernel/io.h"
#include "tests/gmc/gmc_fixture.h"
#include "tests/mem/mem_fixture.h"

namespace gt {
namespace {

// Both an allocation size and a board size in the tests below. Being 64-bit, k256M + 4096 and the
// pin totals compared with it need no cast.
constexpr u64 k256M = 256ull << 20;

using Bo = GmcBoard;

// Makes a program's buffer (ttm_bo_type_device) and hands its one reference to the caller, who
// gives it back with drop(). A failed creation is only an EXPECT here, because an ASSERT cannot be
// used in a function that returns a value, so a caller that can fail has to check the pointer
// itself.
zeduve_bo_user* user_bo(zeduve_device* a, unsigned long size, u32 domain, u64 flags = 0) {
  zeduve_bo_param bp = {};
  bp.size = size;
  bp.byte_align = 4096;
  bp.domain = domain;
  bp.flags = flags;
  bp.type = ttm_bo_type_device;
  zeduve_bo_user* ubo = nullptr;
  EXPECT_EQ(zeduve_bo_create_user(a, &bp, &ubo), 0);
  return ubo;
}

// Returns the error code instead of checking it, so the tests can expect refusals as well as
// successes. bo_ptr_size names the plain zeduve_bo as the structure to allocate; a buffer embedded
// in a larger structure needs that structure's size, as the shadow test sets it.
int create(zeduve_device* a, unsigned long size, u32 domain, ttm_bo_type type, zeduve_bo** bo) {
  zeduve_bo_param bp = {};
  bp.size = size;
  bp.byte_align = 4096;
  bp.domain = domain;
  bp.type = type;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  return zeduve_bo_create(a, &bp, bo);
}

// The release takes a pointer to a pointer, so it works on the local copy. The caller's ubo keeps
// its old value and must not be used afterwards.
void drop(zeduve_bo_user* ubo) {
  zeduve_bo* bo = &ubo->bo;
  zeduve_bo_unref(&bo);
}

TEST_F(Bo, domains_sizes_and_units) {
  // A failed ASSERT leaves only this lambda, so the finish() at its end is then skipped as well.
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    // A program's VRAM buffer may fall back to GTT; a kernel one stays in VRAM.
    zeduve_bo_user* u = user_bo(a, 4096, ZEDUVE_GEM_DOMAIN_VRAM);
    EXPECT_EQ(u->bo.allowed_domains, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
    EXPECT_EQ(u->bo.tbo.resource->mem_type, TTM_PL_VRAM);
    drop(u);
    zeduve_bo* k = nullptr;
    ASSERT_EQ(create(a, 4096, ZEDUVE_GEM_DOMAIN_VRAM, ttm_bo_type_kernel, &k), 0);
    EXPECT_EQ(k->allowed_domains, ZEDUVE_GEM_DOMAIN_VRAM);
    EXPECT_EQ(k->tbo.priority, 1u);
    zeduve_bo_unref(&k);

    // GTT size check: the GTT manager's bytes are refused, one page less is not.
    const unsigned long gtt = 4ul << 20;
    zeduve_bo* g = nullptr;
    // The bound is exclusive: 4 MB is 4194304 bytes and is refused with -12, while 4190208 bytes,
    // one page less, is created just below.
    EXPECT_EQ(create(a, gtt, ZEDUVE_GEM_DOMAIN_GTT, ttm_bo_type_kernel, &g), -12);
    EXPECT_EQ(g, nullptr);
    ASSERT_EQ(create(a, gtt - 4096, ZEDUVE_GEM_DOMAIN_GTT, ttm_bo_type_kernel, &g), 0);
    zeduve_bo_unref(&g);
    // VRAM alone is checked against the VRAM manager; CPU is never checked.
    EXPECT_EQ(create(a, k256M, ZEDUVE_GEM_DOMAIN_VRAM, ttm_bo_type_kernel, &g), -12);
    // 64 MB is sixteen times the GTT size used above, so success here shows that the GTT limit is
    // not applied to the CPU domain.
    ASSERT_EQ(create(a, 64ul << 20, ZEDUVE_GEM_DOMAIN_CPU, ttm_bo_type_kernel, &g), 0);
    EXPECT_EQ(g->tbo.resource->mem_type, TTM_PL_SYSTEM);
    zeduve_bo_unref(&g);

    // On-chip units: GWS and OA count pages one per unit, GDS rounds to 4.
    struct Unit {
      // size is given in the domain's own units and bytes is what the buffer object must then
      // report. For GDS, 5 units round up to 8, and each counts as a page: 8 * 4096 = 32768.
      u32 domain;
      unsigned long size;
      u64 bytes;
    } units[] = {{ZEDUVE_GEM_DOMAIN_GWS, 64, 64 * 4096}, {ZEDUVE_GEM_DOMAIN_OA, 3, 3 * 4096},
                 {ZEDUVE_GEM_DOMAIN_GDS, 5, 8 * 4096}};
    for (const Unit& un : units) {
      zeduve_bo_user* ub = user_bo(a, un.size, un.domain);
      ASSERT_NE(ub, nullptr);
      EXPECT_EQ(ub->bo.tbo.base.size, un.bytes) << un.domain;
      EXPECT_EQ(ub->bo.tbo.resource->mem_type, TTM_PL_SYSTEM) << "placed as CPU until validated";
      drop(ub);
    }
    finish();
  });
}

// Only the placement list is rebuilt here. The buffer is never validated against it, so flags and
// domains can be changed freely without moving any memory.
TEST_F(Bo, placement_from_domain_orders_and_limits_places) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo_user* u = user_bo(a, 4096, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* bo = &u->bo;
    bo->flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
    // The order of the places comes from the function and not from the mask: VRAM first, then GTT,
    // and system memory as the last resort.
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_CPU | ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
    ASSERT_EQ(bo->placement.num_placement, 3u);
    EXPECT_EQ(bo->placement.num_busy_placement, 3u);
    EXPECT_EQ(bo->placements[0].mem_type, TTM_PL_VRAM);
    // lpfn counts pages, not bytes. Because CPU access is required, the VRAM place must end inside
    // the CPU window; a window of 256 MB would give 65536.
    EXPECT_EQ(bo->placements[0].lpfn, a->gmc.visible_vram_size / 4096);
    EXPECT_EQ(bo->placements[0].flags, TTM_PL_FLAG_CONTIGUOUS);
    EXPECT_EQ(bo->placements[1].mem_type, TTM_PL_TT);
    EXPECT_EQ(bo->placements[2].mem_type, TTM_PL_SYSTEM);
    // With the CPU access flag gone, the VRAM place loses its upper limit (lpfn 0) and is filled
    // from the top, which keeps the CPU window free. The preemptible flag changes only the GTT
    // place, which becomes ZEDUVE_PL_PREEMPT.
    bo->flags = ZEDUVE_GEM_CREATE_PREEMPTIBLE;
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
    EXPECT_EQ(bo->placements[0].lpfn, 0u);
    EXPECT_EQ(bo->placements[0].flags, TTM_PL_FLAG_TOPDOWN);
    EXPECT_EQ(bo->placements[1].mem_type, ZEDUVE_PL_PREEMPT);
    // An empty domain mask still yields one place, system memory, so the list is never empty.
    zeduve_bo_placement_from_domain(bo, 0);
    ASSERT_EQ(bo->placement.num_placement, 1u);
    EXPECT_EQ(bo->placements[0].mem_type, TTM_PL_SYSTEM);
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_GDS | ZEDUVE_GEM_DOMAIN_OA);
    EXPECT_EQ(bo->placements[0].mem_type, ZEDUVE_PL_GDS);
    EXPECT_EQ(bo->placements[1].mem_type, ZEDUVE_PL_OA);
    // The flags are cleared and the GTT place rebuilt before the release, so that the buffer is
    // not torn down with the on-chip places in its list.
    bo->flags = 0;
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_GTT);
    drop(u);
    finish();
  });
}

TEST_F(Bo, kernel_buffers_size_zero_reuse_and_no_cpu_access) {
  board.run([&] {
    // The copy engine is switched on so that VRAM beyond the CPU window can be handed out; the
    // check that the last buffer pins no visible VRAM depends on it.
    start({.copy_engine = true});
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, &cpu), 0);
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    // A GTT buffer's GPU address is the GART base plus its first page times 4096. The widening to
    // 64 bits comes before the multiplication, so a high page number cannot wrap.
    EXPECT_EQ(gpu, a->gmc.gart_start + u64{bo->tbo.resource->start} * 4096);
    EXPECT_EQ(a->gart_pin_size, 8192u);
    // This pattern is read back after the second call. Finding it in the last byte, 8191, shows
    // that the same memory is still mapped over its whole length.
    std::memset(cpu, 0x5a, 8192);
    // Again with the same buffer, as resume does: no second pin.
    zeduve_bo* again = bo;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_GTT, &again, &gpu, &cpu), 0);
    EXPECT_EQ(again, bo);
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    EXPECT_EQ(a->gart_pin_size, 8192u);
    EXPECT_EQ(static_cast<u8*>(cpu)[8191], 0x5a);
    // Size 0 frees what the pointer holds.
    ASSERT_EQ(zeduve_bo_create_kernel(a, 0, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, &cpu), 0);
    EXPECT_EQ(bo, nullptr);
    // The global count is compared with the one taken before the test's buffers, so a buffer that
    // lost its pointer but was not freed would show here.
    EXPECT_EQ(ttm_glob.bo_count, bo_count_before);

    // Without a CPU address: no CPU access, and a later map is refused.
    ASSERT_EQ(zeduve_bo_create_kernel(a, 4096, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, nullptr), 0);
    EXPECT_TRUE(bo->flags & ZEDUVE_GEM_CREATE_NO_CPU_ACCESS);
    EXPECT_FALSE(bo->flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED);
    void* p = nullptr;
    // Mapping is done with the buffer reserved, so the -1 below is the refusal of the map itself
    // and not a missing reservation.
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    EXPECT_EQ(zeduve_bo_kmap(bo, &p), -1);
    zeduve_bo_unreserve(bo);
    EXPECT_EQ(pinned_vram(), 4096u);
    EXPECT_EQ(pinned_vis(), 0u) << "placed from the top, beyond the CPU window";
    zeduve_bo_free_kernel(&bo, &gpu, nullptr);
    EXPECT_EQ(bo, nullptr);
    EXPECT_EQ(gpu, 0u);
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);   // none: nothing happens
    finish();
  });
}

TEST_F(Bo, vram_kernel_buffer_maps_the_model_vram_through_the_aperture) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 16384, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, &cpu), 0);
    EXPECT_EQ(pinned_vram(), 16384u);
    EXPECT_EQ(pinned_vis(), 16384u);
    // The offset in VRAM ties the three views of the buffer together: the GPU address, the
    // physical address in the aperture and the model's own bytes.
    const u64 offset = gpu - a->gmc.vram_start;
    EXPECT_EQ(zeduve_gmc_vram_cpu_pa(a, bo), a->gmc.aper_base + offset);
    // Index 3 of a u32 pointer is byte 12, hence the offset + 12 below. The value goes in through
    // the mapping and is read straight from the model's memory, so a map to the wrong place cannot
    // pass.
    writel(0x12345678, static_cast<u32*>(cpu) + 3);
    u32 back = 0;
    std::memcpy(&back, board.gpu->vram() + offset + 12, 4);
    EXPECT_EQ(back, 0x12345678u) << "the bytes are in the model's VRAM at the buffer's offset";
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);
    EXPECT_EQ(cpu, nullptr);
    finish();
  });
}

// Each buffer is pinned twice and the device totals are compared after every step. The sizes are
// 1, 2, 3 and 4 pages, so a wrong buffer's size in a total cannot go unnoticed.
TEST_F(Bo, pin_accounting_follows_every_pin_and_unpin) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    std::vector<zeduve_bo_user*> bos;
    const u32 domains[] = {ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_DOMAIN_GTT, ZEDUVE_GEM_DOMAIN_VRAM,
                           ZEDUVE_GEM_DOMAIN_CPU};
    // The expected totals, kept by the test itself. With all four buffers pinned, vram is 4096 +
    // 12288 = 16384 and gtt is 8192; the 16384 bytes of the CPU buffer are in none of them.
    u64 vram = 0, vis = 0, gtt = 0;
    for (u32 i = 0; i < 4; ++i) {
      zeduve_bo_user* u = user_bo(a, (i + 1) * 4096ul, domains[i]);
      bos.push_back(u);
      ASSERT_EQ(zeduve_bo_reserve(&u->bo, false), 0);
      ASSERT_EQ(zeduve_bo_pin(&u->bo, domains[i]), 0);
      ASSERT_EQ(zeduve_bo_pin(&u->bo, domains[i]), 0) << "a second pin only counts";
      zeduve_bo_unreserve(&u->bo);
      const u64 size = (i + 1) * 4096ull;
      // The size is added once although the buffer was pinned twice, because only the first pin is
      // accounted.
      if (domains[i] == ZEDUVE_GEM_DOMAIN_VRAM) {
        vram += size;
        vis += size;   // pins set CPU access: the window
      } else if (domains[i] == ZEDUVE_GEM_DOMAIN_GTT) {
        gtt += size;
      }
      EXPECT_EQ(u->bo.tbo.pin_count, 2u);
      EXPECT_EQ(pinned_vram(), vram);
      EXPECT_EQ(pinned_vis(), vis);
      EXPECT_EQ(a->gart_pin_size, gtt);
    }
    for (u32 i = 0; i < 4; ++i) {
      zeduve_bo* bo = &bos[i]->bo;
      ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
      zeduve_bo_unpin(bo);
      EXPECT_EQ(pinned_vram(), vram) << "accounting changes only at the last unpin";
      zeduve_bo_unpin(bo);
      zeduve_bo_unpin(bo);   // unpinned: a warning, nothing else
      zeduve_bo_unreserve(bo);
      const u64 size = (i + 1) * 4096ull;
      if (domains[i] == ZEDUVE_GEM_DOMAIN_VRAM) {
        vram -= size;
        vis -= size;
      } else if (domains[i] == ZEDUVE_GEM_DOMAIN_GTT) {
        gtt -= size;
      }
      // The surplus unpin must not take the unsigned count below zero or subtract the size a
      // second time.
      EXPECT_EQ(bo->tbo.pin_count, 0u);
      EXPECT_EQ(pinned_vram(), vram);
      EXPECT_EQ(pinned_vis(), vis);
      EXPECT_EQ(a->gart_pin_size, gtt);
      drop(bos[i]);
    }
    finish();
  });
}

TEST_F(Bo, pin_refusals_imports_and_contiguous_repin) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo_user* u = user_bo(a, 4096, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* bo = &u->bo;
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    EXPECT_EQ(zeduve_bo_pin_restricted(bo, ZEDUVE_GEM_DOMAIN_VRAM, 8192, 4096), -22) << "min above max";
    // An import pins only in GTT.
    bo->tbo.base.import_attach = bo;
    EXPECT_EQ(zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_VRAM), -22);
    EXPECT_EQ(bo->tbo.pin_count, 0u);
    // The same import is accepted as soon as GTT is among the domains, and it lands there even
    // though VRAM was offered too.
    ASSERT_EQ(zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT), 0);
    EXPECT_EQ(bo->tbo.resource->mem_type, TTM_PL_TT);
    zeduve_bo_unpin(bo);
    // The marker must be cleared again, or the VRAM pins further down would be refused for being
    // imports.
    bo->tbo.base.import_attach = nullptr;
    // A user-pointer buffer is never pinned.
    bo->user_mm = bo;
    EXPECT_EQ(zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_GTT), -1);
    bo->user_mm = nullptr;
    // Pinned without the contiguous flag, then asked again with it.
    bo->flags &= ~ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
    // With both limits 0 the pin has no window: any VRAM page will do.
    ASSERT_EQ(zeduve_bo_pin_restricted(bo, ZEDUVE_GEM_DOMAIN_VRAM, 0, 0), 0);
    EXPECT_EQ(bo->tbo.resource->mem_type, TTM_PL_VRAM);
    // One node is contiguous whatever was asked; a resource of several
    // pieces is not (a one-page buffer stands in for one here).
    EXPECT_TRUE(bo->tbo.resource->placement & TTM_PL_FLAG_CONTIGUOUS);
    // Clearing the bit on the resource makes the buffer look scattered, so the next pin, which
    // wants contiguous memory, has to fail instead of just raising the count.
    bo->tbo.resource->placement &= ~TTM_PL_FLAG_CONTIGUOUS;
    EXPECT_EQ(zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_VRAM), -22);
    EXPECT_EQ(zeduve_bo_pin_restricted(bo, ZEDUVE_GEM_DOMAIN_GTT, 0, 0), -22) << "pinned elsewhere";
    // Neither refusal may leave a count behind; only the first successful pin remains, so a single
    // unpin frees the buffer for the next case.
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    zeduve_bo_unpin(bo);
    // A window: min and max offsets bound every place.
    ASSERT_EQ(zeduve_bo_pin_restricted(bo, ZEDUVE_GEM_DOMAIN_VRAM, 1ull << 20, 2ull << 20), 0);
    // In pages the window runs from 256 up to 512, so a one-page buffer may start at 256 to 511.
    // Its end may touch the 2 MB limit but not pass it.
    EXPECT_GE(u64{bo->tbo.resource->start} * 4096, 1ull << 20);
    EXPECT_LE(u64{bo->tbo.resource->start} * 4096 + 4096, 2ull << 20);
    zeduve_bo_unpin(bo);
    zeduve_bo_unreserve(bo);
    drop(u);
    finish();
  });
}

// Each round starts and finishes the device on its own, because the size of VRAM is fixed at
// start. The boundary belongs to the small side: exactly 256 MB prefers GTT and 4096 bytes more
// prefers VRAM.
TEST_F(Bo, vram_or_gtt_pins_in_gtt_at_256_mb_and_in_vram_one_page_above) {
  for (const u64 vram : {k256M, k256M + 4096}) {
    SCOPED_TRACE(vram);
    zeduve_device* a = nullptr;
    board.run([&] {
      start({.vram = vram});
      a = adev();
      EXPECT_EQ(zeduve_bo_get_preferred_domain(a, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT),
                vram == k256M ? ZEDUVE_GEM_DOMAIN_GTT : ZEDUVE_GEM_DOMAIN_VRAM);
      // The preference applies only when both domains are offered; a request for VRAM alone comes
      // back unchanged, even on the small board.
      EXPECT_EQ(zeduve_bo_get_preferred_domain(a, ZEDUVE_GEM_DOMAIN_VRAM), ZEDUVE_GEM_DOMAIN_VRAM);
      zeduve_bo_user* u = user_bo(a, 4096, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
      ASSERT_EQ(zeduve_bo_reserve(&u->bo, false), 0);
      ASSERT_EQ(zeduve_bo_pin(&u->bo, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT), 0);
      EXPECT_EQ(u->bo.tbo.resource->mem_type, vram == k256M ? TTM_PL_TT : TTM_PL_VRAM);
      zeduve_bo_unpin(&u->bo);
      zeduve_bo_unreserve(&u->bo);
      drop(u);
      finish();
    });
  }
}

TEST_F(Bo, gpu_address_on_an_8_gb_board_is_not_truncated) {
  board.run([&] {
    start({.vram = 8ull << 30});
    zeduve_device* a = adev();
    zeduve_bo* bo = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel_at(a, 4ull << 30, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr), 0);
    ASSERT_NE(bo, nullptr);
    // 4 GB divided by 4096 is page 0x100000. Turning that back into bytes needs 33 bits, so a
    // 32-bit product would come out as 0, which the address check below would catch.
    EXPECT_EQ(bo->tbo.resource->start, 0x100000u);
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    EXPECT_EQ(zeduve_bo_gpu_offset(bo), a->gmc.vram_start + (4ull << 30));
    zeduve_bo_unreserve(bo);
    // Above the sign-extension boundary the address is sign-extended.
    a->gmc.vram_start = 0x7FFF00000000ull;
    // 0x7FFF00000000 + 0x100000000 is 0x800000000000, the first address with bit 47 set, so the
    // upper 16 bits are filled with ones and the result is 0xFFFF800000000000.
    EXPECT_EQ(zeduve_bo_gpu_offset_no_check(bo), 0xFFFF800000000000ull | (0x7FFF00000000ull + (4ull << 30)));
    // The base is lowered again before the buffer is freed; the changed value was meant for the
    // address calculation alone.
    a->gmc.vram_start = 0x8000000000ull;
    zeduve_bo_free_kernel(&bo, nullptr, nullptr);
    EXPECT_EQ(pinned_vram(), 0u);
    finish();
  });
}

TEST_F(Bo, cpu_fault_on_invisible_vram_moves_or_refuses) {
  board.run([&] {
    // Only with the copy engine on does the VRAM manager span VRAM beyond
    // the CPU window.
    start({.copy_engine = true});
    zeduve_device* a = adev();
    // Without CPU access a program buffer fills VRAM from the top, beyond the window.
    zeduve_bo_user* u = user_bo(a, 8192, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo* bo = &u->bo;
    ASSERT_EQ(bo->tbo.resource->mem_type, TTM_PL_VRAM);
    // Confirms the starting point: the buffer begins beyond the window. Otherwise the fault
    // handler would have nothing to move and the refusals below would prove nothing.
    ASSERT_GT(u64{bo->tbo.resource->start} * 4096, a->gmc.visible_vram_size);
    EXPECT_FALSE(zeduve_bo_in_cpu_visible_vram(bo));
    ASSERT_EQ(zeduve_bo_reserve(bo, false), 0);
    // Pinned: refused.
    bo->tbo.pin_count = 1;
    EXPECT_EQ(zeduve_bo_fault_reserve_notify(&bo->tbo), 2);
    // A pinned buffer ending exactly at the window's end is mapped in place;
    // with the window one byte smaller it is refused.
    {
      // The start page and window size are saved because the next lines alter them by hand. No
      // memory moves; only the numbers the fault handler looks at do.
      const u32 start0 = bo->tbo.resource->start;
      const u64 vis0 = a->gmc.visible_vram_size;
      // Puts the 8192-byte buffer on the last two pages of the window. With a window of 256 MB
      // that is page 65534, whose two pages end exactly at 65536.
      bo->tbo.resource->start = static_cast<u32>((vis0 - bo->tbo.base.size) / 4096);
      const struct { u64 window; int ret; } ends[] = {{vis0, 0}, {vis0 - 1, 2}};
      for (const auto& e : ends) {
        a->gmc.visible_vram_size = e.window;
        EXPECT_EQ(zeduve_bo_fault_reserve_notify(&bo->tbo), e.ret) << e.window;
      }
      a->gmc.visible_vram_size = vis0;
      // The resource must name the pages it really holds again before the buffer is moved or
      // released.
      bo->tbo.resource->start = start0;
    }
    bo->tbo.pin_count = 0;
    // Unpinned: the move into the window needs a copy, and without a copy
    // engine the CPU cannot reach the invisible source: refused.
    const u64 faults = a->num_vram_cpu_page_faults;
    EXPECT_EQ(zeduve_bo_fault_reserve_notify(&bo->tbo), 2);
    // The fault is counted even though it ends in a refusal.
    EXPECT_EQ(a->num_vram_cpu_page_faults, faults + 1);
    // The flag set for the attempted move stays on the buffer after the failure.
    EXPECT_TRUE(bo->flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED);
    EXPECT_GE(count_lines("zeduve: Move buffer fallback to memcpy unavailable"), 1u);
    EXPECT_EQ(bo->tbo.resource->mem_type, TTM_PL_VRAM) << "the buffer stays where it was";
    zeduve_bo_unreserve(bo);
    drop(u);
    finish();
  });
}

TEST_F(Bo, tiling_and_metadata_of_program_buffers) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo_user* u = user_bo(a, 4096, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* bo = &u->bo;
    const u32 saved_family = a->family;
    // The field tested starts at bit 9, and 7 is the value that older families refuse. The 1 added
    // in the calls is an unrelated low bit that has to survive the round trip.
    const u64 split7 = 7ull << 9;
    for (const u32 fam : {ZEDUVE_FAMILY_SI, ZEDUVE_FAMILY_CZ, ZEDUVE_FAMILY_AI, ZEDUVE_FAMILY_NV}) {
      a->family = fam;
      // Families up to ZEDUVE_FAMILY_CZ check the field and return -22, while later ones store the
      // word as it is. The family is overwritten on the device to try both without another board.
      EXPECT_EQ(zeduve_bo_set_tiling_flags(bo, split7 | 1), fam <= ZEDUVE_FAMILY_CZ ? -22 : 0) << fam;
      EXPECT_EQ(zeduve_bo_set_tiling_flags(bo, (6ull << 9) | 1), 0) << fam;
    }
    a->family = saved_family;
    u64 t = 0;
    zeduve_bo_get_tiling_flags(bo, &t);
    // The last accepted word is the one kept: 6 * 512 + 1 = 3073.
    EXPECT_EQ(t, (6ull << 9) | 1);

    const char blob[] = "metadata!";
    // A length without data is refused; a null pointer is accepted only together with size 0,
    // which clears the metadata further down.
    EXPECT_EQ(zeduve_bo_set_metadata(bo, nullptr, 4, 0), -22);
    // sizeof(blob) is 10, as it includes the terminating zero, so the copy read back can be
    // compared as a string.
    ASSERT_EQ(zeduve_bo_set_metadata(bo, blob, sizeof(blob), 0x77), 0);
    char out[32] = {};
    u32 size = 0;
    u64 flags = 0;
    EXPECT_EQ(zeduve_bo_get_metadata(bo, nullptr, 0, nullptr, nullptr), -22);
    // Room for 4 bytes is too little for the 10 stored. The call fails but still reports the size,
    // so a caller can allocate enough and ask again.
    EXPECT_EQ(zeduve_bo_get_metadata(bo, out, 4, &size, &flags), -22);
    EXPECT_EQ(size, sizeof(blob)) << "the size comes out before the refusal";
    EXPECT_EQ(zeduve_bo_get_metadata(bo, out, sizeof(out), &size, &flags), 0);
    EXPECT_STREQ(out, blob);
    EXPECT_EQ(flags, 0x77u);
    // The 0x99 passed here must not be stored: with size 0 the data goes and the earlier 0x77
    // stays.
    ASSERT_EQ(zeduve_bo_set_metadata(bo, nullptr, 0, 0x99), 0);
    EXPECT_EQ(zeduve_bo_get_metadata(bo, nullptr, 0, &size, &flags), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(flags, 0x77u) << "clearing keeps the flags";
    ASSERT_EQ(zeduve_bo_set_metadata(bo, blob, sizeof(blob), 1), 0);   // freed with the buffer
    drop(u);
    finish();
  });
}

// Clearing at creation and the poison word at release are copy-engine
// fills: tests/gem/copy_test.cpp runs them on the test copy engine.

TEST_F(Bo, kernel_buffer_failures_leave_no_buffer_and_no_pin) {
  board.run([&] {
    // A GART of 1 MB, 256 pages, is small enough for the test to fill it exactly.
    start({.vram = k256M, .gart = 1ull << 20});
    zeduve_device* a = adev();
    // Allocation: too large for the domain.
    zeduve_bo* bo = nullptr;
    u64 gpu = 1;
    void* cpu = nullptr;
    EXPECT_EQ(zeduve_bo_create_kernel(a, 1ul << 20, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, &cpu), -12);
    EXPECT_EQ(bo, nullptr);
    EXPECT_EQ(count_lines("zeduve: (-12) failed to allocate kernel bo"), 1u);

    // Bind: a pinned program buffer without a GART range fills the GTT
    // count, so the kernel buffer's GART range (a second resource while the
    // first is still counted) finds no room.
    zeduve_bo* filler = nullptr;
    // The filler takes 240 of the 256 pages and leaves 16. The kernel buffer of 65536 bytes uses
    // those 16 for its memory, so the 16 more that its GART range needs are not there.
    ASSERT_EQ(create(a, (1ul << 20) - 16 * 4096, ZEDUVE_GEM_DOMAIN_GTT, ttm_bo_type_device, &filler), 0);
    ASSERT_EQ(zeduve_bo_reserve(filler, false), 0);
    ASSERT_EQ(zeduve_bo_pin(filler, ZEDUVE_GEM_DOMAIN_GTT), 0);
    // The reservation ends but the pin stays, so the filler cannot be evicted to make room for the
    // kernel buffer.
    zeduve_bo_unreserve(filler);
    const u64 gart_pinned = a->gart_pin_size;
    EXPECT_NE(zeduve_bo_create_kernel(a, 65536, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, nullptr), 0);
    EXPECT_EQ(bo, nullptr);
    EXPECT_EQ(count_lines("bind failed"), 1u);
    EXPECT_EQ(a->gart_pin_size, gart_pinned) << "the kernel buffer's pin is undone";
    EXPECT_EQ(pinned_vram(), 0u);
    ASSERT_EQ(zeduve_bo_reserve(filler, false), 0);
    zeduve_bo_unpin(filler);
    zeduve_bo_unreserve(filler);
    zeduve_bo_unref(&filler);

    // The system runs out of pages while the buffer gets its pages (bind)
    // or its kernel map.
    const u64 bos = ttm_glob.bo_count;
    // The three messages are counted together because the shortage may strike at any of these
    // stages; the check below wants exactly one more line in total, whichever it was.
    const size_t lines = count_lines("bind failed") + count_lines("kernel bo map failed") +
                         count_lines("failed to allocate kernel bo");
    memtest::fail_allocations(*board.machine, 0, 1000000);
    // The result is held back and checked only after the fault is switched off, so that the checks
    // and the clean-up run with working allocations.
    const int r = zeduve_bo_create_kernel(a, 512ul << 10, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, &cpu);
    board.machine->faults().fail_alloc_at = -1;
    EXPECT_EQ(r, -12);
    EXPECT_EQ(bo, nullptr);
    EXPECT_EQ(count_lines("bind failed") + count_lines("kernel bo map failed") +
                  count_lines("failed to allocate kernel bo"),
              lines + 1);
    // The buffer's release may finish some ticks after the failed call returns, so the count is
    // given up to 100 ticks to settle. A buffer that is really lost still fails the check that
    // follows.
    for (int i = 0; i < 100 && ttm_glob.bo_count != bos; ++i) schedule_timeout_uninterruptible(1);
    EXPECT_EQ(ttm_glob.bo_count, bos);
    EXPECT_EQ(a->gart_pin_size, 0u);
    finish();
  });
}

// Adds a flag only for the root level, so finding ZEDUVE_PTE_TF in a result proves both that the
// hook was called and that it was asked about the root directory.
void pde_hook(zeduve_device*, int level, u64* addr, u64* flags) {
  if (level == ZEDUVE_VM_PDB_ROOT) *flags |= ZEDUVE_PTE_TF;
  *addr |= 0;
}
// Every other hook in this table is null, so it may be installed only around the calls that need
// get_vm_pde.
const zeduve_gmc_funcs kPdeFuncs = {.get_vm_pde = pde_hook};

TEST_F(Bo, page_directory_address_and_agp_offset) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo* vram = nullptr;
    zeduve_bo* gtt = nullptr;
    u64 vram_gpu = 0, gtt_gpu = 0;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 4096, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &vram, &vram_gpu, nullptr), 0);
    ASSERT_EQ(zeduve_bo_create_kernel(a, 4096, 4096, ZEDUVE_GEM_DOMAIN_GTT, &gtt, &gtt_gpu, nullptr), 0);
    const u32 saved_chip = a->asic_type;
    const zeduve_gmc_funcs* saved_funcs = a->gmc.funcs;
    a->asic_type = CHIP_DEDUZUV12;
    EXPECT_EQ(zeduve_gmc_pd_addr(vram), vram_gpu) << "older chips take the GPU offset";
    a->asic_type = CHIP_ZEDA10;
    a->gmc.funcs = &kPdeFuncs;
    EXPECT_EQ(zeduve_gmc_pd_addr(vram), vram_gpu | ZEDUVE_PTE_VALID | ZEDUVE_PTE_TF);
    // A GTT page directory is addressed by the bus address of its first page and not by its GART
    // address, which is why the system and snooped flags appear in the entry.
    const u64 bus = page_to_phys(gtt->tbo.ttm->pages[0]);
    EXPECT_EQ(zeduve_gmc_pd_addr(gtt), bus | ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED |
                                           ZEDUVE_PTE_TF);
    // The device's own hooks and chip type go back before the buffers are freed, since the
    // replacement table has only the one hook.
    a->gmc.funcs = saved_funcs;
    a->asic_type = saved_chip;
    EXPECT_EQ(zeduve_gmc_pd_addr(nullptr), 0u);
    // A cached page has no AGP address; an uncached single page does, while
    // its end lies below the aperture size.
    EXPECT_EQ(zeduve_gmc_agp_offset(&gtt->tbo), ZEDUVE_BO_INVALID_OFFSET);
    gtt->tbo.ttm->caching = ttm_write_combined;
    EXPECT_EQ(zeduve_gmc_agp_offset(&gtt->tbo), a->gmc.agp_start + bus);
    const u64 agp = a->gmc.agp_size;
    // The page's end must lie strictly below the aperture size. For a page at 0x10000 the end is
    // 0x11000: a size of 0x11000 is refused and 0x11001 is accepted.
    a->gmc.agp_size = bus + 4096;
    EXPECT_EQ(zeduve_gmc_agp_offset(&gtt->tbo), ZEDUVE_BO_INVALID_OFFSET);
    a->gmc.agp_size = bus + 4097;
    EXPECT_EQ(zeduve_gmc_agp_offset(&gtt->tbo), a->gmc.agp_start + bus);
    a->gmc.agp_size = agp;
    gtt->tbo.ttm->caching = ttm_cached;
    EXPECT_EQ(zeduve_gmc_vram_mc2pa(a, vram_gpu), vram_gpu - a->gmc.vram_start + a->vm_manager.vram_base_offset);
    zeduve_bo_free_kernel(&vram, &vram_gpu, nullptr);
    zeduve_bo_free_kernel(&gtt, &gtt_gpu, nullptr);
    finish();
  });
}

TEST_F(Bo, shadows_and_memory_totals) {
  board.run([&] {
    start({});
    zeduve_device* a = adev();
    zeduve_bo_param bp = {};
    bp.size = 4096;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bp.type = ttm_bo_type_kernel;
    // The buffer is embedded in a zeduve_bo_vm, so room for the whole structure is requested. The
    // shadow made from the same parameters is a plain buffer, so the size is set back for it.
    bp.bo_ptr_size = sizeof(zeduve_bo_vm);
    zeduve_bo_vm* pt = nullptr;
    ASSERT_EQ(zeduve_bo_create_vm(a, &bp, &pt), 0);
    bp.domain = ZEDUVE_GEM_DOMAIN_GTT;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    ASSERT_EQ(zeduve_bo_create(a, &bp, &pt->shadow), 0);
    zeduve_bo_add_to_shadow_list(pt);
    // A new entry goes to the tail, so the list head's prev points at it.
    EXPECT_EQ(a->shadow_list.prev, &pt->shadow_list);
    EXPECT_TRUE(zeduve_bo_is_zeduve_bo(&pt->shadow->tbo));
    u64 vram = 0, gtt = 0, other = 0;
    zeduve_bo_get_memory(&pt->bo, &vram, &gtt, &other);
    // The call adds to the totals it is given instead of overwriting them, so after both calls the
    // VRAM buffer and its GTT shadow each show their 4096 bytes.
    zeduve_bo_get_memory(pt->shadow, &vram, &gtt, &other);
    EXPECT_EQ(vram, 4096u);
    EXPECT_EQ(gtt, 4096u);
    EXPECT_EQ(other, 0u);
    // Dropping the shadow unlinks its parent from the list.
    zeduve_bo_unref(&pt->shadow);
    EXPECT_TRUE(list_empty(&pt->shadow_list));
    // The parent is released through its embedded buffer, and only after its shadow is gone and it
    // has left the list.
    zeduve_bo* root = &pt->bo;
    zeduve_bo_unref(&root);
    finish();
  });
}

}  // namespace
}  // namespace gt
