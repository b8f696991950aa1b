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
  u64 gart = 4ull << 20;     // GART (and GTT manager) size
  u64 fb_base = 0x8000000000ull;
};

class GmcBoard : public ::testing::Test {
 protected:
  zt::Board board;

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
    g.gart_size = l.gart;
    g.vram_type = 9;
    g.vram_bus_width = 256;
    zeduve_gmc_place_vram(a, &g, l.fb_base);
    zeduve_gmc_place_gart(a, &g);
    zeduve_gmc_place_agp(a, &g);
    ASSERT_EQ(zeduve_bo_init(a), 0);
    bo_count_before = ttm_glob.bo_count;
  }

  // Every buffer a test made is gone and nothing stays pinned.
  void finish() {
    zeduve_device* a = adev();
    for (int i = 0; i < 100 && ttm_glob.bo_count != bo_count_before; ++i) schedule_timeout_uninterruptible(1);
    EXPECT_EQ(ttm_glob.bo_count, bo_count_before);
    EXPECT_EQ(a->vram_pin_size, 0u);
    EXPECT_EQ(a->visible_pin_size, 0u);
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
};

}  // namespace gt
