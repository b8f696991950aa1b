// A board with a VCE encoder (a CIK, VI or Zeda chip) for the VCE block
// tests: the board boots as usual with the block listed and disabled, then a
// test switches the block on, puts the encoder model behind its registers
// and drives the block's operations directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "sim/fixtures/vce_firmware.h"
#include "sim/gpu/engines/vce_model.h"
#include "tests/support/call_ref.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace vcet {

using namespace orv;
using Gen = sim::VceModel::Gen;

struct Opts {
  uint16_t device = 0x6640;   // ZUVADIV
  Gen gen = Gen::V2;
  uint32_t harvest = 0;
  bool firmware = true;
  sim::fixtures::VceFile fw;
  u32 load_type = ZEDUVE_FW_LOAD_DIRECT;   // the driver copies the image (or the PSP loads it)
  bool dpm_off = false;                     // power the block up and down without the power manager
};

// The boards of the table tests: one per generation and ring mode.
struct BoardRow {
  const char* name;
  uint16_t device;
  Gen gen;
  uint32_t harvest;
  u32 rings;
  bool vm;
};
inline const BoardRow kBoards[] = {
    {"zuvadiv", 0x6640, Gen::V2, 0, 2, false},   // VCE 2.0
    {"vivur", 0x6920, Gen::V3, 0, 3, false},     // VCE 3.0, two instances, physical mode
    {"vivur_second_only", 0x6920, Gen::V3, 1, 3, false},   // instance 0 fused off
    {"rerado", 0x98E4, Gen::V3, 2, 3, true},     // VCE 3.4, instance 1 absent, VM mode
    {"zeda10", 0x6860, Gen::V4, 0, 3, true},     // VCE 4.0
};

inline const zeduve_ip_block_version* block_of(Gen g) {
  return g == Gen::V2 ? &vce_v2_0_ip_block : g == Gen::V3 ? &vce_v3_0_ip_block : &vce_v4_0_ip_block;
}

class VceBoard {
 public:
  explicit VceBoard(const Opts& o = {}) : opts(o), board(zt::BoardConfig{.device = o.device}) {
    const char* name = zeduve_vce_fw_name(board.gpu->profile().chip);
    if (o.firmware && name)
      board.machine->write_file(std::string("/orvaleos/drivers/gpu/firmware/") + name,
                                sim::fixtures::vce_firmware_file(o.fw));
  }
  explicit VceBoard(const BoardRow& r) : VceBoard(Opts{.device = r.device, .gen = r.gen, .harvest = r.harvest}) {}

  // Boots, switches the VCE block on and runs fn.
  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      // The device's delayed IB tests run before the block is switched on.
      flush_delayed_work(&adev->delayed_init_work);
      block = nullptr;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& b = adev->ip_blocks[i];
        if (b.version->type != DOV_IP_BLOCK_TYPE_VCE) continue;
        b.version = block_of(opts.gen);
        b.status.valid = true;
        block = &b;
      }
      ASSERT_NE(block, nullptr) << "no VCE block listed";
      model = std::make_unique<sim::VceModel>(*board.gpu, opts.gen, opts.harvest);
      // Waits that are meant to run out end after 2000 polls.
      const u32 timeout = adev->usec_timeout, load_type = adev->firmware.load_type;
      adev->usec_timeout = 2000;
      adev->firmware.load_type = opts.load_type;
      const bool dpm = adev->dpm_enabled;
      if (opts.dpm_off) adev->dpm_enabled = false;
      fn(adev);
      adev->dpm_enabled = dpm;
      adev->usec_timeout = timeout;
      adev->firmware.load_type = load_type;
    });
  }

  // The block up to its ring tests: early, software and hardware init.
  int up(zeduve_device* adev) const {
    const zeduve_ip_funcs* f = block->version->funcs;
    int r = f->early_init(adev);
    if (!r) r = f->sw_init(adev);
    if (!r) r = f->hw_init(adev);
    return r;
  }
  const zeduve_ip_funcs* funcs() const { return block->version->funcs; }
  zeduve_ring* ring(zeduve_device* adev, u32 i) const { return &adev->vce.rings->ring[i]; }

  size_t lines(const std::string& part) const { return board.lines_with(part).size(); }
  std::string log() const { return board.machine->board(); }

  Opts opts;
  zt::Board board;
  zeduve_ip_block* block = nullptr;
  std::unique_ptr<sim::VceModel> model;
};

}  // namespace vcet
