// A booted board whose memory controller record a test lays out itself: the
// VRAM size, the CPU-visible window (the board's real VRAM BAR, so kernel
// maps of VRAM reach the model's VRAM), the GART size, and the start of the
// buffer-object layer over that layout.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/sched.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gt {

using namespace orv;

struct Layout {
  u64 vram = 256ull << 20;   // reported and usable VRAM
  u64 gart = 4ull << 20;     // GTT size setting (MB) unless gtt_rule; the GART is 4 MB larger
  bool gtt_rule = false;     // the GTT size from the automatic rule instead
  u64 fb_base = 0x8000000000ull;
  bool gart_live = true;
  bool copy_engine = false;  // the buffer-move switch on without a copy ring: moves fall back to the CPU
};

// Hub TLB flushes of the test memory controller reach the model's counters.
inline sim::Gpu* flush_model = nullptr;
inline void test_flush_gpu_tlb(zeduve_device*, u32 vmid, u32 vmhub, u32) {
  if (flush_model) flush_model->mc_flush_tlb(vmhub, vmid);
}
inline constexpr zeduve_gmc_funcs kTestGmcFuncs = {.flush_gpu_tlb = test_flush_gpu_tlb};

class GmcBoard : public ::testing::Test {
 protected:
  // These tests run the memory start-up themselves, as a block would.
  static zt::BoardConfig stand_in_mc() {
    zt::BoardConfig c;
    c.live_mc = false;
    return c;
  }
  zt::Board board{stand_in_mc()};

  static zeduve_device* adev() { return zt::Board::adev(); }

  // Lays the record out as a memory-controller block would and starts the
  // buffer-object layer; on the board's kernel thread.
  void start(const Layout& l) {
    zeduve_device* a = adev();
    ASSERT_NE(a, nullptr);
    zeduve_gmc& g = a->gmc;
    pci_dev* p = zt::Board::pdev();
    g.aper_base = static_cast<u32>(p->resource[0].start);
    g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
    g.reported_vram_size = l.vram;
    g.usable_vram_size = l.vram;
    g.visible_vram_size = g.aper_size < l.vram ? g.aper_size : l.vram;
    g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
    // The GART holds the two 2 MB transfer windows before the GTT ranges.
    g.gart_size = l.gart + (4ull << 20);
    g.vram_type = 9;
    g.vram_bus_width = 256;
    zeduve_gmc_place_vram(a, &g, l.fb_base);
    zeduve_gmc_place_gart(a, &g);
    zeduve_gmc_place_agp(a, &g);
    zeduve_gtt_size = l.gtt_rule ? -1 : static_cast<int>(l.gart >> 20);
    ASSERT_EQ(zeduve_bo_init(a), 0);
    if (l.copy_engine) {
      // The switch as an engine that is on but has no ring here: the VRAM
      // manager spans all VRAM, and every copy fails over to the CPU.
      a->mman.buffer_funcs_enabled = true;
      a->mman.vram_mgr.manager.size = a->gmc.reported_vram_size / 4096;
    }
    reserved_pin = a->vram_pin_size;   // what start-up reserved for firmware and the pre-OS display
    if (l.gart_live) {
      // What a memory-controller block does at software and hardware init.
      flush_model = board.gpu.get();
      g.funcs = &kTestGmcFuncs;
      a->vmhub_count = 2;
      a->gart.table_size = static_cast<u32>(g.gart_size / 4096 * 8);
      ASSERT_EQ(zeduve_gart_init(a), 0);
      ASSERT_EQ(zeduve_gart_table_vram_alloc(a), 0);
      ASSERT_EQ(zeduve_gart_table_vram_pin(a), 0);
      a->gart.ready = true;
      program_mc(true, zeduve_gmc_vram_mc2pa(a, zeduve_bo_gpu_offset(a->gart.bo)));
    }
    bo_count_before = ttm_glob.bo_count;
    base_vram = a->vram_pin_size;
    base_vis = a->visible_pin_size;
  }

  // Pinned VRAM beyond what start-up and the GART table pinned.
  u64 pinned_vram() const { return adev()->vram_pin_size - base_vram; }
  u64 pinned_vis() const { return adev()->visible_pin_size - base_vis; }

  // The block's hardware and software teardown of the GART.
  void gart_down() {
    zeduve_device* a = adev();
    a->gart.ready = false;
    zeduve_gart_table_vram_unpin(a);
    zeduve_gart_table_vram_free(a);
    zeduve_gart_dummy_page_fini(a);
  }

  // Every buffer a test made is gone and nothing stays pinned.
  void finish() {
    zeduve_device* a = adev();
    for (int i = 0; i < 100 && ttm_glob.bo_count != bo_count_before; ++i) schedule_timeout_uninterruptible(1);
    EXPECT_EQ(ttm_glob.bo_count, bo_count_before);
    gart_down();
    EXPECT_EQ(a->vram_pin_size, reserved_pin);
    EXPECT_EQ(a->gart_pin_size, 0u);
    zeduve_bo_fini(a);
  }

  size_t count_lines(const std::string& part) const { return board.lines_with(part).size(); }

  // Programs the model's VMID-0 apertures from the record, as a hub block
  // would (no hub is modelled yet): the framebuffer aperture over
  // [fb_start, fb_end], AGP base 0 over [agp_start, agp_end], a system
  // aperture spanning both, and the GART over [gart_start, gart_end] with its
  // table at VRAM physical address `table_pa` when `gart` is set.
  void program_mc(bool gart = false, u64 table_pa = 0) {
    const zeduve_gmc& g = adev()->gmc;
    sim::Gpu::McApertures m;
    m.programmed = true;
    m.fb_start = g.fb_start;
    m.fb_end = g.fb_end;
    m.fb_offset = adev()->vm_manager.vram_base_offset;
    m.agp_base = 0;
    m.agp_bot = g.agp_start;
    m.agp_top = g.agp_end;
    m.sys_low = g.agp_size && g.agp_start < g.fb_start ? g.agp_start : g.fb_start;
    m.sys_high = g.agp_size && g.agp_end > g.fb_end ? g.agp_end : g.fb_end;
    m.gart_enabled = gart;
    m.gart_start = g.gart_start;
    m.gart_end = g.gart_end;
    m.gart_table = table_pa;
    board.gpu->set_mc_apertures(m);
  }

  u64 bo_count_before = 0;
  u64 reserved_pin = 0;
  u64 base_vram = 0, base_vis = 0;
};

}  // namespace gt
