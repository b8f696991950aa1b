// A Ziza board for the SMU 11 code: a SOC15 board (its memory manager and
// interrupt handler live) whose device record is switched to a Ziza chip
// type, carrying the Ziza video BIOS (boot clocks, VezerIvir table, board
// section, clock queries), the SMC file in its firmware folder and an MP1
// model running the Ziza10 script.  The firmware counts as loaded by the
// security processor unless a test uploads it directly.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/i2c.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace zt10 {

using namespace orv;

struct ZizaMaps {
  smu_context ctx{};
  ZizaMaps() { ziza10_set_ppt_funcs(&ctx); }
};
inline const ZizaMaps& ziza_maps() {
  static const ZizaMaps m;
  return m;
}

struct ZizaSpec {
  u32 chip = CHIP_ZIZA10;
  u8 revision = 0xC1;
  sim::Mp1Model::Ziza10Board fw;
  bool firmware_runs = true;
  std::string smc = sim::fixtures::smc_firmware_file({});   // the folder's file; empty: none
};

inline zt::BoardConfig board_config(const ZizaSpec& s) {
  zt::BoardConfig bc;
  bc.device = 0x687F;
  bc.vbios = sim::fixtures::synthetic_vbios({s.chip, false, 0x687F});
  return bc;
}

class ZizaBoard {
 public:
  explicit ZizaBoard(const ZizaSpec& s = {})
      : spec(s), board(board_config(s)), mp1(*board.gpu, sim::mp1_ziza10_numbering()) {
    mp1.load_ziza10(s.fw);
    if (s.firmware_runs) mp1.start();
    if (!s.smc.empty()) {
      const char* n = s.chip == CHIP_ZIZA14 ? "ziza14" : s.chip == CHIP_ZIZA12 ? "ziza12" : "ziza10";
      board.machine->write_file(std::string("/orvaleos/drivers/gpu/firmware/zeduve/") + n + "_smc.bin", s.smc);
    }
  }

  // Runs fn with the record switched to the Ziza chip (and back afterwards).
  // `fresh` starts from an empty SMU record; false keeps the one an
  // earlier run brought up.
  void run(orvtest::CallRef<void(zeduve_device*, smu_context*)> fn, bool fresh = true) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      const u32 chip = adev->asic_type;
      const u8 rev = adev->pdev->revision;
      const u32 timeout = adev->usec_timeout;
      adev->asic_type = spec.chip;
      adev->pdev->revision = spec.revision;
      if (fresh) {
        forget_irqs(adev);
        adev->smu = {};
      }
      smu_cmn_reset_print_limits();
      fn(adev, &adev->smu);
      adev->asic_type = chip;
      adev->pdev->revision = rev;
      adev->usec_timeout = timeout;
    });
  }

  // Early and software init.
  static void init_sw(zeduve_device* adev) {
    ASSERT_EQ(smu_early_init(adev), 0);
    ASSERT_EQ(smu_sw_init(adev), 0);
  }
  // The whole bring-up: early, software, hardware and late init.
  static void bring_up(zeduve_device* adev) {
    init_sw(adev);
    ASSERT_EQ(smu_hw_init(adev), 0);
    ASSERT_EQ(smu_late_init(adev), 0);
  }
  static void tear_down(zeduve_device* adev) {
    if (adev->dpm_enabled) (void)smu_hw_fini(adev);
    (void)smu_sw_fini(adev);
    forget_irqs(adev);
  }
  // A test that drops the SMU record without software fini takes its
  // interrupt source out first (software fini does that itself).
  static void forget_irqs(zeduve_device* adev) { zeduve_irq_remove(adev, &adev->smu.irq_source); }

  size_t lines(const std::string& text) const { return board.lines_equal(text); }
  size_t line_count() const { return board.machine->board_lines().size(); }
  std::vector<std::string> lines_from(size_t from, const std::string& prefix = "zeduve: ") const {
    std::vector<std::string> out;
    const auto& all = board.machine->board_lines();
    for (size_t i = from; i < all.size(); i++)
      if (all[i].rfind(prefix, 0) == 0) out.push_back(all[i]);
    return out;
  }
  std::vector<std::string> trace_names() const {
    std::vector<std::string> out;
    for (const auto& m : mp1.trace()) out.push_back(m.name);
    return out;
  }

  ZizaSpec spec;
  zt::Board board;
  sim::Mp1Model mp1;
};

}  // namespace zt10
