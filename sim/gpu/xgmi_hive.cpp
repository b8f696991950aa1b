// The board-firmware state of an XGMI hive.
#include "sim/gpu/xgmi_hive.h"

#include <stdio.h>
#include <stdlib.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/psp_model.h"
#include "sim/gpu/memory/soc15_hub_model.h"

namespace sim {

// Gives every member of the hive registers, memory apertures and PSP script answers that agree on
// one layout, in which member i starts at segment * i. The order of hive.members decides the
// index, the node base and the rows of the hop and link tables, so reordering it moves all of them
// together. A hive or GPU outside the modelled limits ends the process.
void join_xgmi_hive(const XgmiHive& hive) {
  const uint32_t count = uint32_t(hive.members.size());
  const uint64_t segment = uint64_t(hive.segment_mb) << 20;
  // The index and the highest region have three bits each, so at most 8 nodes fit, and the size
  // register counts 16 MB units, so the segment must be a multiple of that.
  if (count < 1 || count > 8 || hive.segment_mb % 16 || segment >= 1ull << 32) {
    fprintf(stderr, "sim: an XGMI hive of %u nodes with %u MB segments is not modelled\n", count, hive.segment_mb);
    abort();
  }
  for (uint32_t i = 0; i < count; ++i) {
    Gpu& gpu = *hive.members[i].gpu;
    Soc15HubModel* hubs = gpu.hubs();
    // The registers below are Zeda 20's (GFX hub 1.0, MM hub 1.0).
    if (gpu.profile().chip != orv::CHIP_ZEDA20 || !hubs || !gpu.psp() || gpu.vram_size() > segment) {
      fprintf(stderr, "sim: GPU %u cannot join the XGMI hive (a Zeda 20 with VRAM within the segment)\n", i);
      abort();
    }
    const orv::regs::vmhub_map& gfx = orv::regs::gfxhub_v1_0_map;
    // Node 2 of 4 gets 3 << 4 | 2 = 0x32; a 1024 MB segment is written below as 64.
    gpu.regs().set_reset(4 * hubs->reg(0, gfx.xgmi_region_cntl), (count - 1) << 4 | i);
    gpu.regs().set_reset(4 * hubs->reg(0, gfx.xgmi_region_size), uint32_t(segment >> 24));
    // The framebuffer location of every hub spans the hive.
    const uint32_t top = uint32_t((Soc15HubModel::kFbBase + segment * count - 1) >> 24);
    const uint32_t top_offsets[] = {gfx.fb_top, orv::regs::mmhub_v1_0_map.fb_top};
    for (uint32_t h = 0; h < 2 && h < hubs->hubs(); ++h) gpu.regs().set_reset(4 * hubs->reg(h, top_offsets[h]), top);
    Gpu::McApertures a = gpu.mc_apertures();
    a.node_base = segment * i;
    gpu.set_mc_apertures(a);
    PspModel::TaScript& ta = gpu.psp()->ta_script();
    ta.hive_id = hive.hive_id;
    ta.node_id = hive.members[i].node_id;
    ta.peers.clear();
    for (uint32_t j = 0; j < count; ++j) {
      // The tables may be empty or short: a missing hop count reads as 0 to the node itself and 1
      // to any other, a missing link count as 0.
      const uint8_t hops = i < hive.hops.size() && j < hive.hops[i].size() ? hive.hops[i][j] : (i == j ? 0 : 1);
      const uint8_t links = i < hive.links.size() && j < hive.links[i].size() ? hive.links[i][j] : 0;
      ta.peers[hive.members[j].node_id] = {hops, links};
    }
  }
}

}  // namespace sim
