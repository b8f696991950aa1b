// A Vovudaru (VCN 2.5, JPEG 2.5) or Derareriz (VCN 2.6, JPEG 2.6) board for
// the two-instance video block tests: the board boots as usual with both
// blocks listed and disabled, then a test switches them on, puts the
// two-instance codec model behind their registers and drives the blocks'
// operations directly.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn2_5.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/gpu_scheduler.h"
#include "sim/fixtures/vcn_firmware.h"
#include "sim/gpu/engines/vcn25_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace vcn25t {

using namespace orv;

inline constexpr uint16_t kVovudaru = 0x738C;
inline constexpr uint16_t kDerareriz = 0x7408;

struct Opts {
  uint16_t device = kVovudaru;
  bool firmware = true;
  sim::fixtures::VcnFile fw;
  u32 pg_flags = 0;   // the video gating flags the test wants (others left as booted)
  u32 cg_flags = 0;
  u32 load_type = ZEDUVE_FW_LOAD_DIRECT;
  bool vf = false;      // the blocks see a virtual function
  u32 harvest = 0;      // bit i: instance i's fuse reads "fused off"
};

class DualBoard {
 public:
  explicit DualBoard(const Opts& o = {}) : opts(o), board(zt::BoardConfig{.device = o.device}) {
    if (o.firmware) board.machine->write_file(fw_path(), sim::fixtures::vcn_firmware_file(o.fw));
  }

  std::string fw_path() const {
    return std::string("/orvaleos/drivers/gpu/firmware/zeduve/") +
           (opts.device == kVovudaru ? "vovudaru" : "derareriz") + "_vcn.bin";
  }

  // Boots, switches the video blocks on with the test's settings and runs fn.
  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      // The device's delayed IB tests run before the blocks are switched
      // on, so they never meet the codec rings.
      flush_delayed_work(&adev->delayed_init_work);
      constexpr u32 video_pg = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG | DOV_PG_SUPPORT_JPEG;
      constexpr u32 video_cg = DOV_CG_SUPPORT_VCN_MGCG | DOV_CG_SUPPORT_JPEG_MGCG;
      adev->pg_flags = (adev->pg_flags & ~video_pg) | opts.pg_flags;
      adev->cg_flags = (adev->cg_flags & ~video_cg) | opts.cg_flags;
      const u32 saved_load_type = adev->firmware.load_type;
      if (opts.vf) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
      adev->firmware.load_type = opts.load_type;
      const bool v25 = adev->asic_type == CHIP_VOVUDARU;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& b = adev->ip_blocks[i];
        if (b.version->type == DOV_IP_BLOCK_TYPE_VCN)
          b.version = v25 ? &vcn_v2_5_ip_block : &vcn_v2_6_ip_block, b.status.valid = true;
        if (b.version->type == DOV_IP_BLOCK_TYPE_JPEG)
          b.version = v25 ? &jpeg_v2_5_ip_block : &jpeg_v2_6_ip_block, b.status.valid = true;
      }
      model = std::make_unique<sim::Vcn25Model>(*board.gpu, 2 * zeduve_vcn_doorbell_base(adev), zeduve_sriov_vf(adev));
      for (u32 i = 0; i < 2; ++i) poke(adev, i, 1, regs::vcn25_mmCC_UVD_HARVESTING, opts.harvest & (1u << i) ? 2 : 0);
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
    int r = vcn_v2_5_early_init(adev);
    if (!r) r = vcn_v2_5_sw_init(adev);
    if (!r) r = vcn_v2_5_hw_init(adev);
    return r;
  }
  static int jpeg_up(zeduve_device* adev) {
    int r = jpeg_v2_5_early_init(adev);
    if (!r) r = jpeg_v2_5_sw_init(adev);
    if (!r) r = jpeg_v2_5_hw_init(adev);
    return r;
  }

  // MMIO dword address of a register of an instance.
  static u32 reg(zeduve_device* adev, u32 inst, u32 seg, u32 off) { return adev->reg_offset[UVD_HWIP][inst][seg] + off; }
  u32 peek(zeduve_device* adev, u32 inst, u32 seg, u32 off) { return board.gpu->regs().peek(4 * reg(adev, inst, seg, off)); }
  void poke(zeduve_device* adev, u32 inst, u32 seg, u32 off, u32 v) {
    board.gpu->regs().poke(4 * reg(adev, inst, seg, off), v);
  }
  // Segment-1 shorthands of the VCN registers.
  u32 vpeek(zeduve_device* adev, u32 inst, u32 off) { return peek(adev, inst, 1, off); }
  void vpoke(zeduve_device* adev, u32 inst, u32 off, u32 v) { poke(adev, inst, 1, off, v); }

  size_t lines(const std::string& part) const { return board.lines_with(part).size(); }
  std::string log() const { return board.machine->board(); }

  Opts opts;
  zt::Board board;
  std::unique_ptr<sim::Vcn25Model> model;
};

// The dwords an emitter writes on a ring (with n dwords reserved).
inline std::vector<u32> grab(zeduve_ring* r, u32 n, orvtest::CallRef<void()> emit) {
  r->count_dw = static_cast<s32>(n);
  const u64 w = r->wptr;
  emit();
  std::vector<u32> out;
  for (u64 i = w; i != r->wptr; i = (i + 1) & r->ptr_mask) out.push_back(u32(r->ring[i & r->buf_mask]));
  return out;
}

}  // namespace vcn25t
