// A booted board with a test copy engine: one test ring of the copy kind
// whose scheduler the buffer-move path uses, the memory manager over a
// layout a memory-controller block would make, the GART live in VRAM and
// the model's apertures programmed the same way, so the engine reaches
// memory only through the framebuffer aperture, the AGP aperture and the
// GART entries the driver (and the copy engine itself) wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/sched.h"
#include "tests/rings/ring_fixture.h"

namespace gm {

using namespace orv;
namespace te = orv::test_engine;

struct CopyLayout {
  u64 vram = 256ull << 20;
  u64 gart = 64ull << 20;   // the GART; GTT ranges lie above the two windows
  const zeduve_buffer_funcs* funcs = &rt::te_buffer_funcs_v4;
  bool switch_on = true;
};

inline sim::Gpu* flush_model = nullptr;
inline void flush_tlb(zeduve_device*, u32 vmid, u32 vmhub, u32) {
  if (flush_model) flush_model->mc_flush_tlb(vmhub, vmid);
}
inline constexpr zeduve_gmc_funcs kFlushFuncs = {.flush_gpu_tlb = flush_tlb};

template <uint32_t MemoryMb = 256>
class CopyBoardT : public ::testing::Test {
 protected:
  zt::Board board{zt::BoardConfig{.memory_mb = MemoryMb, .live_mc = false}};
  rt::TestRing rings[1];
  bool started = false;

  static zeduve_device* adev() { return zt::Board::adev(); }
  sim::RingEngine& engine() { return *rings[0].engine; }
  zeduve_ring* ring() { return &rings[0].ring; }

  // On the board's kernel thread.
  void start(const CopyLayout& l = {}) {
    rt::make_rings(board, rings, 1, 1024, 1000, &rt::te_copy_funcs, true);
    if (::testing::Test::HasFatalFailure()) return;
    zeduve_device* a = adev();
    zeduve_gmc& g = a->gmc;
    pci_dev* p = zt::Board::pdev();
    ASSERT_LE(l.vram, board.gpu->vram_size());
    g.aper_base = static_cast<u32>(p->resource[0].start);
    g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
    g.reported_vram_size = g.usable_vram_size = l.vram;
    g.visible_vram_size = g.aper_size < l.vram ? g.aper_size : l.vram;
    g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
    g.gart_size = l.gart;
    // VRAM high up: the GART goes above it and the AGP aperture covers
    // everything below, so the bus addresses of the buffers made before the
    // buffer-object layer (rings, write-back, IB pools) stay GPU addresses.
    zeduve_gmc_place_vram(a, &g, 0x7F0000000000ull);
    zeduve_gmc_place_gart(a, &g);
    zeduve_gmc_place_agp(a, &g);
    // The GTT size counts pages with or without a GART range (as a buffer
    // being bound holds both for a moment); the GART range is the limit.
    zeduve_gtt_size = static_cast<int>(2 * (l.gart >> 20));
    ASSERT_EQ(zeduve_bo_init(a), 0);
    flush_model = board.gpu.get();
    g.funcs = &kFlushFuncs;
    a->vmhub_count = 2;
    a->gart.table_size = static_cast<u32>(g.gart_size / 4096 * 8);
    ASSERT_EQ(zeduve_gart_init(a), 0);
    ASSERT_EQ(zeduve_gart_table_vram_alloc(a), 0);
    ASSERT_EQ(zeduve_gart_table_vram_pin(a), 0);
    a->gart.ready = true;
    program_mc();
    a->mman.buffer_funcs = l.funcs;
    a->mman.buffer_funcs_ring = ring();
    if (l.switch_on) zeduve_ttm_set_buffer_funcs_status(a, true);
    bo_count_before = ttm_glob.bo_count;
    started = true;
  }

  // The apertures and the GART of VMID 0, as the hubs would be programmed.
  void program_mc() {
    zeduve_device* a = adev();
    const zeduve_gmc& g = a->gmc;
    sim::Gpu::McApertures m;
    m.programmed = true;
    m.fb_start = g.fb_start;
    m.fb_end = g.fb_end;
    m.fb_offset = a->vm_manager.vram_base_offset;
    m.agp_base = 0;
    m.agp_bot = g.agp_start;
    m.agp_top = g.agp_end;
    m.sys_low = g.agp_size && g.agp_start < g.fb_start ? g.agp_start : g.fb_start;
    m.sys_high = g.agp_size && g.agp_end > g.fb_end ? g.agp_end : g.fb_end;
    m.gart_enabled = true;
    m.gart_start = g.gart_start;
    m.gart_end = g.gart_end;
    m.gart_table = zeduve_gmc_vram_mc2pa(a, zeduve_bo_gpu_offset(a->gart.bo));
    board.gpu->set_mc_apertures(m);
  }

  // Switches the path off, lets every buffer go and takes everything down.
  void finish() {
    zeduve_device* a = adev();
    zeduve_ttm_set_buffer_funcs_status(a, false);
    for (int i = 0; i < 200 && ttm_glob.bo_count != bo_count_before; ++i) schedule_timeout_uninterruptible(1);
    EXPECT_EQ(ttm_glob.bo_count, bo_count_before);
    rt::take_rings_down(a, rings, 1);
    EXPECT_EQ(zeduve_job_live(), 0);
    a->mman.buffer_funcs_ring = nullptr;
    a->gart.ready = false;
    zeduve_gart_table_vram_unpin(a);
    zeduve_gart_table_vram_free(a);
    zeduve_gart_dummy_page_fini(a);
    zeduve_bo_fini(a);
    board.gpu->set_mc_apertures({});
    EXPECT_TRUE(engine().error().empty()) << engine().error();
  }

  // A program-path buffer in one domain, placed and unreserved.
  static zeduve_bo* make_bo(u64 size, u32 domain, u64 flags = 0, ttm_bo_type type = ttm_bo_type_device) {
    zeduve_bo_param bp = {};
    bp.size = static_cast<unsigned long>(size);
    bp.byte_align = 4096;
    bp.domain = domain;
    bp.flags = flags;
    bp.type = type;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    zeduve_bo* bo = nullptr;
    EXPECT_EQ(zeduve_bo_create(adev(), &bp, &bo), 0);
    return bo;
  }

  // Counts the board's lines holding `part`.
  size_t count_lines(const std::string& part) const { return board.lines_with(part).size(); }

  u64 bo_count_before = 0;
};

using CopyBoard = CopyBoardT<>;

// A fence the test signals itself.
inline spinlock_t gate_lock;
inline const char* gate_name(dma_fence*) { return "gate"; }
inline const dma_fence_ops gate_ops = {.get_driver_name = gate_name, .get_timeline_name = gate_name};
inline dma_fence* make_gate() {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  dma_fence_init(f, &gate_ops, &gate_lock, dma_fence_context_alloc(1), 1);
  return f;
}

// Waits for a fence without a time-out limit beyond the test's; true when it signalled without error.
inline bool wait_ok(dma_fence* f) {
  if (!f) return false;
  const long t = dma_fence_wait_timeout(f, false, 2000);
  return t > 0 && f->error == 0;
}

}  // namespace gm
