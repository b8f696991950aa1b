// A rig for the DCN 2.1 resource pool: a `dc` with a context on the DCN 2.0
// hub model's register file (the DCN 2.1 engine keeps the DCN 2.0 layout),
// the clock-source rig's video BIOS, a VMID helper record, and the
// module-wide mode-library records saved and restored around each test.
#pragma once

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_resource.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_clksrc_rig.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn21pool {

using orv::u32;
using orv::u64;

class Dcn21PoolRig : public dcn20pipe::Dcn20PipeTest {
 protected:
  dceclk::FakeBios bios;
  orv::dc dc{};
  orv::vm_helper vmh{};
  orv::resource_pool* pool = nullptr;
  orv::dml_ip_params saved_ip = orv::dcn21_ip;
  orv::dml_soc_bounding_box saved_soc = orv::dcn21_soc;

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    ctx.dc_bios = &bios.base;
    ctx.dc = &dc;
    ctx.dce_version = orv::DCN_VERSION_2_1;
    dc.ctx = &ctx;
    dc.vm_helper = &vmh;
  }
  void TearDown() override {
    machine.run_program([&] { destroy(); });
    orv::dcn21_ip = saved_ip;
    orv::dcn21_soc = saved_soc;
  }
  // Builds the pool with the pipe-fuse register holding `fuses`; the board.
  std::string build(u32 fuses = 0, u32 env = 0) {
    poke(orv::regs::dcn21::mmCC_DC_PIPE_DIS, fuses);
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn21_create_resource_pool(nullptr, &dc); });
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

}  // namespace dcn21pool
