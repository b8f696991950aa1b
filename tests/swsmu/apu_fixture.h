// An APU board for the SMU tables: the real board of the chip (Vazezi
// 0x15E7, Ver Ozud 0x163F, Dive Daredadiz 0x13FE, Vezudo Duro 0x164D), whose MP1 model runs the
// chip's script with its firmware already running.  The board's other
// blocks come up as the driver's probe brings them; the SMU is driven step
// by step by the tests through its IP hooks.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/slab.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace apu {

using namespace orv;

inline constexpr uint16_t kVazezi = 0x15E7, kVerOzud = 0x163F, kDiveDaredadiz = 0x13FE, kVezudoDuro = 0x164D;

struct ApuSpec {
  uint16_t device = kVazezi;
  uint32_t cpu_cores = 0;          // the host's cores; 0: the model's default processor
  uint32_t if_version = 0;         // 0: the board's
  uint32_t smu_version = 0;        // 0: the board's
};

inline zt::BoardConfig board_config(const ApuSpec& s) {
  zt::BoardConfig bc;
  bc.device = s.device;
  return bc;
}

class ApuBoard {
 public:
  explicit ApuBoard(const ApuSpec& s = {}) : spec(s), board(board_config(s)), mp1(*board.gpu->mp1()) {
    if (s.cpu_cores) board.machine->set_cpu_cores(s.cpu_cores);
    if (s.if_version || s.smu_version) {
      sim::Mp1Model::ApuBoard b = sim::Mp1Model::apu_board(board.gpu->profile().chip);
      if (s.if_version) b.if_version = s.if_version;
      if (s.smu_version) b.smu_version = s.smu_version;
      mp1.load_apu(b);
    }
  }

  // Runs fn on the booted board with a fresh SMU record.
  void run(orvtest::CallRef<void(zeduve_device*, smu_context*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      // The probe may have brought the SMU up already: take it down first.
      if (adev->smu.ppt_funcs) tear_down(adev);
      zeduve_irq_remove(adev, &adev->smu.irq_source);
      adev->smu = {};
      smu_cmn_reset_print_limits();
      fn(adev, &adev->smu);
    });
  }

  static void init_sw(zeduve_device* adev) {
    ASSERT_EQ(smu_early_init(adev), 0);
    ASSERT_EQ(smu_sw_init(adev), 0);
  }
  // Early, software, hardware and late init.
  static void bring_up(zeduve_device* adev) {
    init_sw(adev);
    ASSERT_EQ(smu_hw_init(adev), 0);
    ASSERT_EQ(smu_late_init(adev), 0);
  }
  static void tear_down(zeduve_device* adev) {
    if (adev->dpm_enabled) (void)smu_hw_fini(adev);
    (void)smu_sw_fini(adev);
    zeduve_irq_remove(adev, &adev->smu.irq_source);
  }

  size_t line_count() const { return board.machine->board_lines().size(); }
  std::vector<std::string> lines_from(size_t from) const {
    const auto& all = board.machine->board_lines();
    return {all.begin() + long(std::min(from, all.size())), all.end()};
  }
  size_t lines(const std::string& text) const { return board.lines_equal(text); }
  // The traced messages as {name, argument}.
  std::vector<std::pair<std::string, uint32_t>> sent(size_t from = 0) const {
    std::vector<std::pair<std::string, uint32_t>> out;
    const auto& t = mp1.trace();
    for (size_t i = from; i < t.size(); i++) out.push_back({t[i].name, t[i].arg});
    return out;
  }

  ApuSpec spec;
  zt::Board board;
  sim::Mp1Model& mp1;
};

using Sent = std::vector<std::pair<std::string, uint32_t>>;

}  // namespace apu
