// A rig for the DCN 3.0 resource pool: a `dc` with a context on the DCN 2.0
// hub model's register file (the DCN 3.0 blocks sit in the same segment),
// the clock-source rig's video BIOS, a VMID helper record, and the
// module-wide mode-library records put back around each test.
#pragma once

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_resource.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_clksrc_rig.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn30pool {

using orv::u32;
using orv::u64;

class Dcn30PoolRig : public dcn20pipe::Dcn20PipeTest {
 protected:
  dceclk::FakeBios bios;
  orv::dc dc{};
  orv::vm_helper vmh{};
  orv::resource_pool* pool = nullptr;

  void SetUp() override {
    orv::dcn30_reset_bw_records();
    Dcn20PipeTest::SetUp();
    ctx.dc_bios = &bios.base;
    ctx.dc = &dc;
    ctx.dce_version = orv::DCN_VERSION_3_0;
    ctx.asic_id.hw_internal_rev = 0x28;
    dc.ctx = &ctx;
    dc.vm_helper = &vmh;
  }
  void TearDown() override {
    machine.run_program([&] { destroy(); });
    orv::dcn30_reset_bw_records();
  }
  // Builds the pool with the pipe-fuse register holding `fuses`; the board.
  std::string build(u32 fuses = 0, u32 env = 0) {
    orv::dcn30_reset_bw_records();
    poke(orv::regs::dcn30::mmCC_DC_PIPE_DIS, fuses);
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn30_create_resource_pool(nullptr, &dc); });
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

}  // namespace dcn30pool
