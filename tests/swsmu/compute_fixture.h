// The compute boards of the software SMU, booted as the machine boots them:
// Vovudaru (0x738C, SMU 11) and Derareriz (0x7408, SMU 13), each with its
// video BIOS, firmware files and MP1 model.  Tests then call the chip's
// operations on the live SMU record and compare with the model's trace.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/derareriz_ppt.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/vovudaru_ppt.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace ct {

using namespace orv;

constexpr uint16_t kVovudaru = 0x738C, kDerareriz = 0x7408;

inline zt::BoardConfig config(uint16_t device) {
  zt::BoardConfig bc;
  bc.device = device;
  return bc;
}

class ComputeBoard {
 public:
  explicit ComputeBoard(uint16_t device) : board(config(device)) {}

  sim::Mp1Model& mp1() { return *board.gpu->mp1(); }

  // Runs fn on the kernel thread with the driver up.
  void run(orvtest::CallRef<void(zeduve_device*, smu_context*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      smu_cmn_reset_print_limits();
      fn(adev, &adev->smu);
    });
  }

  size_t line_count() const { return board.machine->board_lines().size(); }
  std::vector<std::string> lines_from(size_t from) const {
    const auto& all = board.machine->board_lines();
    return std::vector<std::string>(all.begin() + long(from), all.end());
  }
  bool printed_since(size_t from, const std::string& part) const {
    for (const auto& l : lines_from(from))
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The generic messages traced since `from`.
  std::vector<uint32_t> messages_since(size_t from) {
    std::vector<uint32_t> out;
    const auto& t = mp1().trace();
    for (size_t i = from; i < t.size(); i++) out.push_back(t[i].generic);
    return out;
  }
  size_t count_since(size_t from, uint32_t generic) {
    size_t n = 0;
    for (uint32_t g : messages_since(from)) n += g == generic;
    return n;
  }
  // A register of a block, by dword offset from its first base.
  uint32_t reg(u32 hwip, u32 off) { return board.gpu->regs().peek(4 * (board.gpu->profile().base(hwip, 0, 0) + off)); }
  void poke(u32 hwip, u32 off, uint32_t v) {
    board.gpu->regs().poke(4 * (board.gpu->profile().base(hwip, 0, 0) + off), v);
  }
  // The version the driver caches is read again on the next query.
  void set_version(smu_context* smu, uint32_t v) {
    mp1().smu_version = v;
    smu->smc_fw_version = 0;
    smu->adev->pm.fw_version = v;
  }

  zt::Board board;
};

// The standard p-state clocks are GFXCLK level 3, UCLK level 2 and SOCCLK
// level 3 only when each table has that level; otherwise each is its
// minimum.  Runs populate on the chip's live tables and restores them.
template <class Table>
void check_standard_pstate_boundary(smu_context* smu, Table& g, Table& u, Table& s, int (*populate)(smu_context*)) {
  const Table keep[] = {g, u, s};
  struct Row {
    u32 gfx, uclk, soc;
    bool standard;
  } rows[] = {{4, 3, 4, true}, {3, 3, 4, false}, {4, 2, 4, false}, {4, 3, 3, false}, {8, 8, 8, true}};
  Table* tables[] = {&g, &u, &s};
  for (const Row& r : rows) {
    const u32 counts[] = {r.gfx, r.uclk, r.soc};
    for (u32 t = 0; t < 3; t++) {
      tables[t]->count = counts[t];
      tables[t]->min = 10 * (t + 1);
      for (u32 i = 0; i < MAX_DPM_LEVELS; i++) tables[t]->dpm_levels[i].value = 100 * (t + 1) + i;
    }
    ASSERT_EQ(populate(smu), 0);
    const smu_umd_pstate_table& p = smu->pstate_table;
    SCOPED_TRACE(testing::Message() << r.gfx << " " << r.uclk << " " << r.soc);
    EXPECT_EQ(p.gfxclk_pstate.standard, r.standard ? 103u : 10u);
    EXPECT_EQ(p.uclk_pstate.standard, r.standard ? 202u : 20u);
    EXPECT_EQ(p.socclk_pstate.standard, r.standard ? 303u : 30u);
    EXPECT_EQ(p.gfxclk_pstate.min, 10u);
    EXPECT_EQ(p.socclk_pstate.min, 30u);
  }
  g = keep[0], u = keep[1], s = keep[2];
  ASSERT_EQ(populate(smu), 0);
}

}  // namespace ct
