// The VCN 3.0 rig: a Roroze Zaruzor board whose VCN block is the driver's
// VCN 3.0 block on the two-instance codec model, with the second instance's
// register segments placed by the test, and register peeks and pokes by
// instance.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn3.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/gpu_scheduler.h"
#include "sim/fixtures/vcn_firmware.h"
#include "sim/gpu/engines/vcn3_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace vcn3t {

using namespace orv;
using namespace orv::regs;

// The second instance's register segments: the board's base table places
// only the first, so the tests place the second where its DPG addresses
// fall into the second instance's ranges (byte 0x48000 is dword 0x12000).
inline constexpr u32 kInst1Base[8] = {0x11A00, 0x12000, 0, 0, 0, 0, 0, 0};
// A base-table row of zeros, as the legacy tables hold for unlisted instances.
inline constexpr u32 kZeroBase[8] = {};

struct Opts {
  u32 pg_flags = 0;
  u32 cg_flags = 0;
  u32 load_type = ZEDUVE_FW_LOAD_DIRECT;
  bool vf = false;
  bool second = true;        // the second instance has register segments
  bool zero_row = false;     // without them: a row of zeros rather than none
  u32 harvest = 0;           // CC_UVD_HARVESTING bit 1 of these instances
  u32 chip = CHIP_ROROZE_ZARUZOR;
};

class Board3 {
 public:
  explicit Board3(const Opts& o = {}) : opts(o), board(zt::BoardConfig{.device = 0x73A0}) {
    for (const char* n : {"roroze_zaruzor", "doriv_urov"}) {
      char path[96];
      std::snprintf(path, sizeof(path), "/orvaleos/drivers/gpu/firmware/zeduve/%s_vcn.bin", n);
      board.machine->write_file(path, sim::fixtures::vcn_firmware_file());
    }
  }

  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      flush_delayed_work(&adev->delayed_init_work);
      constexpr u32 video_pg = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG | DOV_PG_SUPPORT_JPEG;
      constexpr u32 video_cg = DOV_CG_SUPPORT_VCN_MGCG | DOV_CG_SUPPORT_JPEG_MGCG;
      adev->pg_flags = (adev->pg_flags & ~video_pg) | opts.pg_flags;
      adev->cg_flags = (adev->cg_flags & ~video_cg) | opts.cg_flags;
      const u32 saved_load = adev->firmware.load_type;
      const u32 saved_chip = adev->asic_type;
      adev->firmware.load_type = opts.load_type;
      adev->asic_type = static_cast<decltype(adev->asic_type)>(opts.chip);
      if (opts.vf) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
      adev->reg_offset[UVD_HWIP][1] = opts.second ? kInst1Base : opts.zero_row ? kZeroBase : nullptr;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& b = adev->ip_blocks[i];
        if (b.version->type == DOV_IP_BLOCK_TYPE_VCN) b.version = &vcn_v3_0_ip_block, b.status.valid = true;
      }
      // The model: doorbells as the block lays them out.
      const u32 b = 2 * zeduve_vcn_doorbell_base(adev);
      std::vector<sim::Vcn3Model::Instance> insts;
      for (u32 i = 0; i < (opts.second ? 2u : 1u); ++i) {
        sim::Vcn3Model::Instance in;
        in.seg1 = i ? kInst1Base[1] : adev->reg_offset[UVD_HWIP][0][1];
        in.client = i ? 14 : 16;
        in.dec_doorbell = opts.vf ? b + 2 * i : b + 8 * i;
        for (u32 j = 0; j < 2; ++j) in.enc_doorbell[j] = opts.vf ? b + 2 * i + 1 + j : b + 8 * i + 2 + j;
        insts.push_back(in);
      }
      model = std::make_unique<sim::Vcn3Model>(*board.gpu, insts, adev->reg_offset[UVD_HWIP][0][0]);
      for (u32 i = 0; i < insts.size(); ++i)
        if (opts.harvest & (1u << i)) poke(adev, i, vcn3_mmCC_UVD_HARVESTING, 2);
      const u32 timeout = adev->usec_timeout;
      adev->usec_timeout = 2000;   // waits meant to run out end after 2000 polls
      fn(adev);
      adev->usec_timeout = timeout;
      adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
      adev->firmware.load_type = saved_load;
      adev->asic_type = static_cast<decltype(adev->asic_type)>(saved_chip);
    });
  }

  static int up(zeduve_device* adev) {
    int r = vcn_v3_0_early_init(adev);
    if (!r) r = vcn_v3_0_sw_init(adev);
    if (!r) r = vcn_v3_0_hw_init(adev);
    return r;
  }
  static int init(zeduve_device* adev) {
    int r = vcn_v3_0_early_init(adev);
    if (!r) r = vcn_v3_0_sw_init(adev);
    return r;
  }

  static u32 reg(zeduve_device* adev, u32 inst, u32 off) { return adev->reg_offset[UVD_HWIP][inst][1] + off; }
  u32 peek(zeduve_device* adev, u32 inst, u32 off) { return board.gpu->regs().peek(4 * reg(adev, inst, off)); }
  void poke(zeduve_device* adev, u32 inst, u32 off, u32 v) { board.gpu->regs().poke(4 * reg(adev, inst, off), v); }
  u32 peek0(zeduve_device* adev, u32 off) {
    return board.gpu->regs().peek(4 * (adev->reg_offset[UVD_HWIP][0][0] + off));
  }
  size_t lines(const std::string& part) const { return board.lines_with(part).size(); }

  Opts opts;
  zt::Board board;
  std::unique_ptr<sim::Vcn3Model> model;
};

}  // namespace vcn3t
