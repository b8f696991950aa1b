// A Ziza 10 board (VCN 2.0 and JPEG 2.0) for the video block tests: the
// board boots as usual with both blocks listed and disabled, then a test
// switches the two blocks on, puts the codec model behind their registers
// and drives the blocks' operations directly.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/gpu_scheduler.h"
#include "sim/fixtures/vcn_firmware.h"
#include "sim/gpu/engines/vcn_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace vcnt {

using namespace orv;

inline constexpr const char* kFwPath = "/orvaleos/drivers/gpu/firmware/zeduve/ziza10_vcn.bin";

struct Opts {
  bool firmware = true;
  sim::fixtures::VcnFile fw;
  u32 pg_flags = 0;   // the video gating flags the test wants (others left as booted)
  u32 cg_flags = 0;
  u32 load_type = ZEDUVE_FW_LOAD_DIRECT;
  bool vf = false;    // the blocks see a virtual function
};

class CodecBoard {
 public:
  explicit CodecBoard(const Opts& o = {}) : opts(o), board(zt::BoardConfig{.device = 0x731F}) {
    if (o.firmware) board.machine->write_file(kFwPath, sim::fixtures::vcn_firmware_file(o.fw));
  }

  // Boots, switches the video blocks on with the test's settings and runs fn.
  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      ASSERT_EQ(drm_sched_fence_slab_init(), 0);
      // The device's delayed IB tests run before the blocks are switched
      // on, so they never meet the codec rings.
      flush_delayed_work(&adev->delayed_init_work);
      constexpr u32 video_pg = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG | DOV_PG_SUPPORT_JPEG;
      constexpr u32 video_cg = DOV_CG_SUPPORT_VCN_MGCG | DOV_CG_SUPPORT_JPEG_MGCG;
      adev->pg_flags = (adev->pg_flags & ~video_pg) | opts.pg_flags;
      adev->cg_flags = (adev->cg_flags & ~video_cg) | opts.cg_flags;
      saved_load_type = adev->firmware.load_type;
      if (opts.vf) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
      adev->firmware.load_type = opts.load_type;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& b = adev->ip_blocks[i];
        if (b.version->type == DOV_IP_BLOCK_TYPE_VCN) b.version = &vcn_v2_0_ip_block, b.status.valid = true;
        if (b.version->type == DOV_IP_BLOCK_TYPE_JPEG) b.version = &jpeg_v2_0_ip_block, b.status.valid = true;
      }
      model = std::make_unique<sim::VcnModel>(*board.gpu, 2 * zeduve_vcn_doorbell_base(adev),
                                              zeduve_sriov_vf(adev));
      // Waits that are meant to run out end after 2000 polls (the tests
      // run under an emulator too).
      const u32 timeout = adev->usec_timeout;
      adev->usec_timeout = 2000;
      fn(adev);
      adev->usec_timeout = timeout;
      adev->firmware.load_type = saved_load_type;
      adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    });
  }

  // The VCN block up to its ring tests: early, software and hardware init.
  static int vcn_up(zeduve_device* adev) {
    int r = vcn_v2_0_early_init(adev);
    if (!r) r = vcn_v2_0_sw_init(adev);
    if (!r) r = vcn_v2_0_hw_init(adev);
    return r;
  }
  static int jpeg_up(zeduve_device* adev) {
    int r = jpeg_v2_0_early_init(adev);
    if (!r) r = jpeg_v2_0_sw_init(adev);
    if (!r) r = jpeg_v2_0_hw_init(adev);
    return r;
  }

  // MMIO dword address of a VCN 2.0 register.
  static u32 reg1(zeduve_device* adev, u32 off) { return adev->reg_offset[UVD_HWIP][0][1] + off; }
  static u32 reg0(zeduve_device* adev, u32 off) { return adev->reg_offset[UVD_HWIP][0][0] + off; }
  u32 peek(zeduve_device* adev, u32 seg, u32 off) {
    return board.gpu->regs().peek(4 * (seg ? reg1(adev, off) : reg0(adev, off)));
  }
  void poke(zeduve_device* adev, u32 seg, u32 off, u32 v) {
    board.gpu->regs().poke(4 * (seg ? reg1(adev, off) : reg0(adev, off)), v);
  }

  size_t lines(const std::string& part) const { return board.lines_with(part).size(); }

  Opts opts;
  zt::Board board;
  std::unique_ptr<sim::VcnModel> model;
  u32 saved_load_type = 0;
};

}  // namespace vcnt
