// A board of each UVD generation for the block tests: the board boots as
// usual with its UVD block listed and disabled, then a test switches the
// block on, puts the UVD model behind its registers and drives the block's
// operations through its IP functions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/workqueue.h"
#include "sim/fixtures/uvd_firmware.h"
#include "sim/gpu/engines/uvd_model.h"
#include "tests/support/call_ref.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace uvdt {

using namespace orv;

// One row per generation: the board, the block version its chip lists (the
// board lists a test block in its place) and what the tests expect of it.
struct Gen {
  const char* name;
  uint16_t device;
  u32 chip;
  const zeduve_ip_block_version* block;
  sim::UvdModel::Gen model;
  u32 instances;
  u32 enc_rings;        // encode rings per instance
  bool idle_stops;      // the idle work's gating stops the VCPU
  u32 gated_cgc;        // the clock gates the idle work's gating sets (0: none)
  const char* done;     // hardware init's success line
};

inline const Gen kGens[] = {
    {"uvd_v3_1", 0x6798, CHIP_VEZIZU, &uvd_v3_1_ip_block, sim::UvdModel::Gen::V3_1, 1, 0, false, 0,
     "[drm] UVD initialized successfully."},
    {"uvd_v4_2", 0x6649, CHIP_ZUVADIV, &uvd_v4_2_ip_block, sim::UvdModel::Gen::V4_2, 1, 0, true, 0,
     "[drm] UVD initialized successfully."},
    {"uvd_v5_0", 0x6920, CHIP_VIVUR, &uvd_v5_0_ip_block, sim::UvdModel::Gen::V5_0, 1, 0, true, 0x1BFFB7,
     "[drm] UVD initialized successfully."},
    {"uvd_v6_0", 0x7300, CHIP_DUVA, &uvd_v6_0_ip_block, sim::UvdModel::Gen::V6, 1, 0, true, 0x3BFFF7,
     "[drm] UVD initialized successfully."},
    {"uvd_v6_3", 0x67DF, CHIP_DEDUZUV10, &uvd_v6_3_ip_block, sim::UvdModel::Gen::V6, 1, 2, true, 0x3BFFF7,
     "[drm] UVD and UVD ENC initialized successfully."},
    {"uvd_v7_0", 0x687F, CHIP_ZEDA10, &uvd_v7_0_ip_block, sim::UvdModel::Gen::V7_0, 1, 2, false, 0,
     "[drm] UVD and UVD ENC initialized successfully."},
    {"uvd_v7_0_two", 0x66A0, CHIP_ZEDA20, &uvd_v7_0_ip_block, sim::UvdModel::Gen::V7_0, 2, 2, false, 0,
     "[drm] UVD and UVD ENC initialized successfully."},
};
inline void PrintTo(const Gen& g, std::ostream* os) { *os << g.name; }

struct Opts {
  sim::fixtures::UvdFile fw;
  bool firmware = true;
  u32 harvested = 0;   // instances fused off (7.0 on Zeda 20)
};

class UvdBoard {
 public:
  explicit UvdBoard(const Gen& g, const Opts& o = {}) : gen(g), opts(o), board(zt::BoardConfig{.device = g.device}) {
    if (o.firmware)
      board.machine->write_file(std::string("/orvaleos/drivers/gpu/firmware/") + zeduve_uvd_fw_name(g.chip),
                                sim::fixtures::uvd_firmware_file(o.fw));
  }

  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << board.machine->board();
      flush_delayed_work(&adev->delayed_init_work);
      adev->pg_flags &= ~ZEDUVE_PG_SUPPORT_UVD;
      adev->cg_flags &= ~ZEDUVE_CG_SUPPORT_UVD_MGCG;
      const u32 saved_load_type = adev->firmware.load_type;
      const bool saved_dpm = adev->dpm_enabled;
      adev->firmware.load_type = ZEDUVE_FW_LOAD_DIRECT;
      adev->dpm_enabled = false;
      bool listed = false;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        zeduve_ip_block& b = adev->ip_blocks[i];
        if (b.version->type != DOV_IP_BLOCK_TYPE_UVD) continue;
        EXPECT_FALSE(b.status.valid) << "device init switched UVD off";
        b.version = gen.block;
        b.status.valid = true;
        listed = true;
      }
      ASSERT_TRUE(listed) << gen.name;
      model = std::make_unique<sim::UvdModel>(*board.gpu, gen.model, gen.instances, opts.harvested);
      const u32 timeout = adev->usec_timeout;
      adev->usec_timeout = 2000;
      fn(adev);
      // Nothing may be left for the idle work once the test is over.
      if (adev->uvd.idle_work.work.func) cancel_delayed_work_sync(&adev->uvd.idle_work);
      adev->usec_timeout = timeout;
      adev->firmware.load_type = saved_load_type;
      adev->dpm_enabled = saved_dpm;
    });
  }

  const zeduve_ip_funcs* f() const { return gen.block->funcs; }
  int early_sw(zeduve_device* adev) {
    int r = f()->early_init(adev);
    if (!r) r = f()->sw_init(adev);
    return r;
  }
  int up(zeduve_device* adev) {
    int r = early_sw(adev);
    if (!r) r = f()->hw_init(adev);
    return r;
  }
  size_t lines(const std::string& part) const { return board.lines_with(part).size(); }
  // Occurrences on the board, also of a message without a line end (7.0's
  // success message).
  size_t seen(const std::string& part) const {
    const std::string log = board.machine->board();
    size_t n = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
    return n;
  }
  u32 peek(u32 inst, u32 off) { return board.gpu->regs().peek(4 * (model->base(inst) + off)); }

  Gen gen;
  Opts opts;
  zt::Board board;
  std::unique_ptr<sim::UvdModel> model;
};

}  // namespace uvdt
