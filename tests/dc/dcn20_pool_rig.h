// A rig for the DCN 2.0 resource pool: a `dc` with a context on the DCN 2.0
// hub model's register file, the clock-source rig's video BIOS (valid
// firmware information), a VMID helper record, and the chip records saved
// and restored around each test (the construct adjusts them in place).
#pragma once

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_clksrc_rig.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn20pool {

using orv::u32;
using orv::u64;

struct SavedRecords {
  orv::dml_ip_params ip10 = orv::dcn20_ip_ziza10, ip14 = orv::dcn20_ip_ziza14;
  orv::dml_soc_bounding_box bb10 = orv::dcn20_soc_ziza10, bb12 = orv::dcn20_soc_ziza12, bb14 = orv::dcn20_soc_ziza14;
  void restore() const {
    orv::dcn20_ip_ziza10 = ip10;
    orv::dcn20_ip_ziza14 = ip14;
    orv::dcn20_soc_ziza10 = bb10;
    orv::dcn20_soc_ziza12 = bb12;
    orv::dcn20_soc_ziza14 = bb14;
  }
};

class Dcn20PoolRig : public dcn20pipe::Dcn20PipeTest {
 protected:
  dceclk::FakeBios bios;
  orv::dc dc{};
  orv::vm_helper vmh{};
  orv::resource_pool* pool = nullptr;
  SavedRecords saved;

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    ctx.dc_bios = &bios.base;
    ctx.dc = &dc;
    dc.ctx = &ctx;
    dc.vm_helper = &vmh;
  }
  void TearDown() override {
    machine.run_program([&] { destroy(); });
    saved.restore();
  }
  // Builds the pool of internal revision `rev` in environment `env`; the board.
  std::string build(u32 rev, u32 env = 0) {
    ctx.asic_id.hw_internal_rev = rev;
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn20_create_resource_pool(0, &dc); });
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

}  // namespace dcn20pool
