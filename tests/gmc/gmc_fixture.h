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

  u64 bo_count_before = 0;
};

}  // namespace gt
