// A rig for the DCE resource pools: a `dc` with a context on a register
// file, the clock-source rig's video BIOS (firmware information with an
// external DP clock), the bandwidth model's records, and helpers that build
// a pool of one generation on an OS thread.
#pragma once

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dcepool {

using orv::u32;
using orv::u64;

enum Gen { G120, G112, G110, G100, G80, G81, G83, G60, G61, G64 };

inline orv::resource_pool* create_pool(Gen g, orv::dc* dc) {
  switch (g) {
    case G120: return orv::dce120_create_resource_pool(0, dc);
    case G112: return orv::dce112_create_resource_pool(0, dc);
    case G110: return orv::dce110_create_resource_pool(0, dc, dc->ctx->asic_id);
    case G100: return orv::dce100_create_resource_pool(0, dc);
    case G80: return orv::dce80_create_resource_pool(0, dc);
    case G81: return orv::dce81_create_resource_pool(0, dc);
    case G83: return orv::dce83_create_resource_pool(0, dc);
    case G60: return orv::dce60_create_resource_pool(0, dc);
    case G61: return orv::dce61_create_resource_pool(0, dc);
    case G64: return orv::dce64_create_resource_pool(0, dc);
  }
  return nullptr;
}

inline orv::dce_version version_of(Gen g) {
  constexpr orv::dce_version v[] = {orv::DCE_VERSION_12_0, orv::DCE_VERSION_11_2, orv::DCE_VERSION_11_0,
                                    orv::DCE_VERSION_10_0, orv::DCE_VERSION_8_0,  orv::DCE_VERSION_8_1,
                                    orv::DCE_VERSION_8_3,  orv::DCE_VERSION_6_0,  orv::DCE_VERSION_6_1,
                                    orv::DCE_VERSION_6_4};
  return v[g];
}

class DcePoolTest : public dceclk::DceBlockTest {
 protected:
  dceclk::FakeBios bios;
  orv::dc dc{};
  orv::resource_pool* pool = nullptr;

  void SetUp() override {
    DceBlockTest::SetUp();
    ctx.dc_bios = &bios.base;
    ctx.dc = &dc;
    dc.ctx = &ctx;
    machine.run_program([&] {
      dc.bw_dceip = static_cast<orv::bw_calcs_dceip*>(orv::kzalloc(sizeof(orv::bw_calcs_dceip), orv::GFP_KERNEL));
      dc.bw_vbios = static_cast<orv::bw_calcs_vbios*>(orv::kzalloc(sizeof(orv::bw_calcs_vbios), orv::GFP_KERNEL));
    });
  }
  void TearDown() override {
    machine.run_program([&] {
      destroy();
      orv::kfree(dc.bw_dceip);
      orv::kfree(dc.bw_vbios);
    });
  }

  // Builds the pool of `g` (with its ASIC revision) and returns the board.
  std::string build(Gen g, u32 rev = 1) {
    ctx.dce_version = version_of(g);
    ctx.asic_id.hw_internal_rev = rev;
    return on_board([&] { pool = create_pool(g, &dc); });
  }
  void destroy() {
    if (pool && pool->funcs && pool->funcs->destroy) pool->funcs->destroy(&pool);
    pool = nullptr;
    // The sequencer object belongs to the Display Core, which frees it
    // after the pool.
    orv::kfree(dc.hwseq);
    dc.hwseq = nullptr;
  }
};

}  // namespace dcepool
