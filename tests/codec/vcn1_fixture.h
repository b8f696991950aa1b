// A Daded board (VCN 1.0 with its JPEG 1.0 decoder) for the video block
// tests: the board boots as usual with the VCN block listed and disabled,
// then a test switches the block on, puts the VCN 1.0 model behind its
// registers and drives the block's operations directly.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn1.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/gpu_scheduler.h"
#include "sim/fixtures/vcn_firmware.h"
#include "sim/gpu/engines/vcn1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace vcn1t {

using namespace orv;

inline constexpr const char* kFwPath = "/orvaleos/drivers/gpu/firmware/zeduve/daded_vcn.bin";

struct Opts {
  bool firmware = true;
  sim::fixtures::VcnFile fw;
  u32 pg_flags = 0;   // the VCN gating flags the test wants
  u32 cg_flags = 0;
  u32 load_type = ZEDUVE_FW_LOAD_DIRECT;
  bool dpm = false;   // the device's DPM-enabled flag while the test runs
};

class Vcn1Board {
 public:
  explicit Vcn1Board(const Opts& o = {}) : opts(o), board(zt::BoardConfig{.device = 0x15DD}) {
    if (o.firmware) board.machine->write_file(kFwPath, sim::fixtures::vcn_firmware_file(o.fw));
  }

  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      ASSERT_EQ(drm_sched_fence_slab_init(), 0);
      flush_delayed_work(&adev->delayed_init_work);
      constexpr u32 video_pg = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG;
      adev->pg_flags = (adev->pg_flags & ~video_pg) | opts.pg_flags;
      adev->cg_flags = (adev->cg_flags & ~DOV_CG_SUPPORT_VCN_MGCG) | opts.cg_flags;
      const u32 saved_load_type = adev->firmware.load_type;
      const bool saved_dpm = adev->dpm_enabled;
      adev->firmware.load_type = opts.load_type;
      adev->dpm_enabled = opts.dpm;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& b = adev->ip_blocks[i];
        if (b.version->type == DOV_IP_BLOCK_TYPE_VCN) b.version = &vcn_v1_0_ip_block, b.status.valid = true;
      }
      model = std::make_unique<sim::Vcn1Model>(*board.gpu);
      const u32 timeout = adev->usec_timeout;
      adev->usec_timeout = 2000;
      fn(adev);
      // Nothing may be left for the idle work once the test is over.
      if (adev->vcn.idle_work.work.func) cancel_delayed_work_sync(&adev->vcn.idle_work);
      adev->usec_timeout = timeout;
      adev->firmware.load_type = saved_load_type;
      adev->dpm_enabled = saved_dpm;
    });
  }

  static int early_sw(zeduve_device* adev) {
    int r = vcn_v1_0_early_init(adev);
    if (!r) r = vcn_v1_0_sw_init(adev);
    return r;
  }
  static int up(zeduve_device* adev) {
    int r = early_sw(adev);
    if (!r) r = vcn_v1_0_hw_init(adev);
    return r;
  }

  static u32 reg(zeduve_device* adev, u32 off) { return adev->reg_offset[UVD_HWIP][0][1] + off; }
  u32 peek(zeduve_device* adev, u32 off) { return board.gpu->regs().peek(4 * reg(adev, off)); }
  void poke(zeduve_device* adev, u32 off, u32 v) { board.gpu->regs().poke(4 * reg(adev, off), v); }
  size_t lines(const std::string& part) const { return board.lines_with(part).size(); }

  // The dwords an emitter writes into a ring.
  static std::vector<u32> grab(zeduve_ring* r, u32 n, orvtest::CallRef<void()> emit) {
    r->count_dw = static_cast<s32>(n);
    const u64 w = r->wptr;
    emit();
    std::vector<u32> out;
    for (u64 i = w; i != r->wptr; i = (i + 1) & r->ptr_mask) out.push_back(u32(r->ring[i & r->buf_mask]));
    return out;
  }

  Opts opts;
  zt::Board board;
  std::unique_ptr<sim::Vcn1Model> model;
};

}  // namespace vcn1t
