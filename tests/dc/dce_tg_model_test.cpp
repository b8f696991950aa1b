// The legacy scanout model's answer to the status register the DCE timing
// generator's blank waits poll: a running CRTC's in-vertical-blank bit
// follows the raster; a stopped one reads what was stored.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "include/kernel/timer.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace dce_tg_model {

namespace d = orv::regs::dce8;
namespace r = orv::regs;

TEST(DceTgModel, crtc_status_reports_the_vertical_blank_of_a_running_crtc) {
  sim::GpuConfig g;
  g.device_id = 0x6649;   // a DCE 8 chip
  g.vram_bytes = 64u << 20;
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine machine(c);
  ASSERT_NE(gpu->dce_scanout(), nullptr);
  const uint32_t crtc = 1, status = 4 * (d::mmCRTC_STATUS + d::CRTC_OFFSETS[crtc]);
  sim::RegisterFile& regs = gpu->regs();
  regs.poke(status, 0x100);
  EXPECT_EQ(regs.mmio_read(status, 4), 0x100u);   // stopped: as stored
  // 1024x768 with 1344 x 806 totals at 65 MHz on PLL 0.
  regs.poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_H_ACTIVE), 1024 | 320u << 16);
  regs.poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_V_ACTIVE), 768 | 38u << 16);
  regs.poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_CONTROL), r::BIOS_CRTC_CONTROL_ENABLE);
  regs.poke(4 * r::bios_ppll_reg(0, r::BIOS_PPLL_CNTL), r::BIOS_PPLL_CNTL_ENABLE | crtc << 8);
  regs.poke(4 * r::bios_ppll_reg(0, r::BIOS_PPLL_CLOCK), 6500);
  gpu->dce_scanout()->bios_table_ran();
  int blank = 0, active = 0;
  machine.run_program([&] {
    for (int i = 0; i < 200; ++i) {
      const uint32_t v = uint32_t(regs.mmio_read(status, 4));
      const bool in = gpu->dce_scanout()->raster(int(crtc)).in_vblank;
      EXPECT_EQ(v, 0x100u | (in ? 1u : 0u)) << i;
      (in ? blank : active)++;
      orv::udelay(97);
    }
  });
  EXPECT_GT(blank, 0);
  EXPECT_GT(active, 0);
}

}  // namespace dce_tg_model
