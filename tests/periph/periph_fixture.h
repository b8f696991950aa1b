// Scratch device records of the server-class chips on a booted Zeda 10
// board: the chip's own register bases, the board's PCIe pair, and models
// of the periphery blocks attached to the board's GPU.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "tests/soc15/soc15_fixture.h"

namespace pt {

// A UMC segment for the chips whose base table has none (their discovery
// table would give it).
inline constexpr orv::u32 kUmcBase[6] = {0x14000};

inline orv::zeduve_device* chip(uint32_t c) {
  using namespace orv;
  zeduve_device* a = st::scratch(zt::Board::adev(), c);
  switch (c) {
    case CHIP_ZEDA20: zeda20_reg_base_init(a); break;
    case CHIP_VOVUDARU: vovudaru_reg_base_init(a); break;
    case CHIP_DERARERIZ: derareriz_reg_base_init(a); break;
    case CHIP_ROROZE_ZARUZOR: roroze_zaruzor_reg_base_init(a); break;
    default: zeda10_reg_base_init(a); break;
  }
  if (!a->reg_offset[UMC_HWIP][0]) a->reg_offset[UMC_HWIP][0] = kUmcBase;
  a->nbio = zt::Board::adev()->nbio;
  a->smuio_funcs = nullptr;
  a->gmc.xgmi = {};
  return a;
}

// Board lines from `from` on that contain `part`.
inline std::vector<std::string> lines_since(const zt::Board& b, size_t from, const std::string& part) {
  std::vector<std::string> out;
  const auto all = b.machine->board_lines();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].find(part) != std::string::npos) out.push_back(all[i]);
  return out;
}

}  // namespace pt
