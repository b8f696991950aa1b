// A rig for the DCN 1.0 resource pool: a `dc` with a context on a register
// file (with the clock-source rig's video BIOS), and helpers that build the
// pool of a variant with given fuses on an OS thread and release it again.
#pragma once

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn10_resource.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dcn10pool {

using orv::u32;
using orv::u64;
namespace r10 = orv::regs::dcn10;

struct Chip {
  orv::dce_version version = orv::DCN_VERSION_1_0;
  u32 fuses = 0;
  u32 rev = 1;
  u32 vram_width = 128;
  u32 environment = 0;
};

class Dcn10PoolTest : public dceclk::DceBlockTest {
 protected:
  dceclk::FakeBios bios;
  orv::dc dc{};
  orv::resource_pool* pool = nullptr;

  void SetUp() override {
    DceBlockTest::SetUp();
    ctx.dc_bios = &bios.base;
    ctx.dc = &dc;
    dc.ctx = &ctx;
  }
  void TearDown() override { machine.run_program([&] { destroy(); }); }

  void set_chip(const Chip& c) {
    ctx.dce_version = c.version;
    ctx.asic_id.hw_internal_rev = c.rev;
    ctx.asic_id.vram_width = c.vram_width;
    ctx.dce_environment = c.environment;
    poke(r10::mmCC_DC_PIPE_DIS, c.fuses);
  }
  // Builds the pool of `c` and returns what the board shows meanwhile.
  std::string build(const Chip& c = {}) {
    set_chip(c);
    return on_board([&] { pool = orv::dcn10_create_resource_pool(nullptr, &dc); });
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

}  // namespace dcn10pool
