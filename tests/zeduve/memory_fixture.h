// The memory manager and a ready GART for tests on a booted board whose
// memory-controller block is not live: the layout such a block would make
// over BAR 0, the managers started, the GART table in VRAM.  The model's
// apertures stay unprogrammed, so early buffers keep their bus addresses.
// On a board whose memory controller came up (the SOC15 boards) the block
// started all of this itself: both calls then leave it alone.
#pragma once

#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace zt {

inline bool memory_from_block(orv::zeduve_device* adev) { return adev->gmc.funcs != nullptr; }

// gart_at: the GART window's first address instead of the driver's choice,
// with gart_bytes of it (a fixture whose engines take GPU addresses as bus
// addresses puts the window over RAM it holds).
inline void start_memory(orv::zeduve_device* adev, orv::u64 gart_at = ~orv::u64{0},
                         orv::u64 gart_bytes = orv::u64{64} << 20) {
  using namespace orv;
  if (memory_from_block(adev)) return;
  zeduve_gmc& g = adev->gmc;
  pci_dev* p = Board::pdev();
  g.aper_base = static_cast<u32>(p->resource[0].start);
  g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
  g.reported_vram_size = g.usable_vram_size = 256ull << 20;
  g.visible_vram_size = g.aper_size < g.reported_vram_size ? g.aper_size : g.reported_vram_size;
  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  g.gart_size = gart_bytes;
  zeduve_gmc_place_vram(adev, &g, 0x8000000000ull);
  zeduve_gmc_place_gart(adev, &g);
  if (gart_at != ~u64{0}) {
    g.gart_start = gart_at;
    g.gart_end = gart_at + g.gart_size - 1;
  }
  zeduve_gmc_place_agp(adev, &g);
  ASSERT_EQ(zeduve_bo_init(adev), 0);
  adev->gart.table_size = static_cast<u32>(g.gart_size / 4096 * 8);
  ASSERT_EQ(zeduve_gart_init(adev), 0);
  ASSERT_EQ(zeduve_gart_table_vram_alloc(adev), 0);
  ASSERT_EQ(zeduve_gart_table_vram_pin(adev), 0);
  adev->gart.ready = true;
}

inline void stop_memory(orv::zeduve_device* adev) {
  using namespace orv;
  if (memory_from_block(adev)) return;
  adev->gart.ready = false;
  zeduve_gart_table_vram_unpin(adev);
  zeduve_gart_table_vram_free(adev);
  zeduve_gart_dummy_page_fini(adev);
}

}  // namespace zt
