// The legacy scanout model's answer to the status register the DCE timing
// generator's blank waits poll: a running CRTC's in-vertical-blank bit
// follows the raster; a stopped one reads what was stored.  Two CRTCs run
// from one shared pixel PLL, and the GSL reset trigger: a follower is reset
// at its master's next vertical sync, and says so until cleared.  The
// position word counts lines from the vertical sync.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "include/kernel/timer.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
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

namespace {

// A DCE 8 board whose CRTCs 0 and 1 both scan 1024x768 (1344 x 806 totals)
// at 65 MHz from PLL 0, which the pixel-clock table connected to CRTC 0
// and then to CRTC 1 (its control names the last).
struct TwoCrtcs {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  sim::RegisterFile& regs() { return gpu->regs(); }
  TwoCrtcs() {
    sim::GpuConfig g;
    g.device_id = 0x6649;
    g.vram_bytes = 64u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (uint32_t crtc : {0u, 1u}) {
      regs().poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_H_ACTIVE), 1024 | 320u << 16);
      regs().poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_V_ACTIVE), 768 | 38u << 16);
      regs().poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_V_SYNC), 3);
      regs().poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_PLL), 1);
    }
    regs().poke(4 * r::bios_ppll_reg(0, r::BIOS_PPLL_CNTL), r::BIOS_PPLL_CNTL_ENABLE | 1u << 8);
    regs().poke(4 * r::bios_ppll_reg(0, r::BIOS_PPLL_CLOCK), 6500);
    // CRTC 1 starts 7 ms after CRTC 0.
    for (uint32_t crtc : {0u, 1u}) {
      regs().poke(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_CONTROL), r::BIOS_CRTC_CONTROL_ENABLE);
      gpu->dce_scanout()->bios_table_ran();
      machine->run_for_ms(7);
    }
  }
  uint32_t at(uint32_t reg, uint32_t crtc) const { return 4 * (reg + d::CRTC_OFFSETS[crtc]); }
  // CRTC 1 follows GSL group 0 (CRTC `master` its master: 0, 1 itself, or
  // -1 none) with its reset trigger armed.
  void arm(int master) {
    regs().poke(at(d::mmDCP_GSL_CONTROL, 0), d::DCP_GSL0_EN | (master == 0 ? d::DCP_GSL_MASTER_EN : 0));
    regs().poke(at(d::mmDCP_GSL_CONTROL, 1), d::DCP_GSL0_EN | (master == 1 ? d::DCP_GSL_MASTER_EN : 0));
    regs().poke(at(d::mmCRTC_TRIGB_CNTL, 1), d::CRTC_TRIG_SOURCE_GSL0 | 1u << 12);
    regs().mmio_write(at(d::mmCRTC_FORCE_COUNT_NOW_CNTL, 1), 4, 2 | d::CRTC_FORCE_COUNT_NOW_CLEAR);
  }
  bool occurred() {
    return regs().mmio_read(at(d::mmCRTC_FORCE_COUNT_NOW_CNTL, 1), 4) & d::CRTC_FORCE_COUNT_NOW_OCCURRED;
  }
};

constexpr uint64_t kFrameNs = 1344ull * 806 * 100000 / 6500;

}  // namespace

TEST(DceTgModel, crtcs_sharing_a_pll_both_run) {
  TwoCrtcs b;
  sim::DceScanout::Timing t;
  for (int crtc : {0, 1}) {
    ASSERT_TRUE(b.gpu->dce_scanout()->timing(crtc, &t)) << crtc;
    EXPECT_EQ(t.clock_10khz, 6500u);
    EXPECT_EQ(t.pll, 0);
  }
}

TEST(DceTgModel, a_follower_is_reset_at_its_masters_next_vertical_sync) {
  TwoCrtcs b;
  EXPECT_NE(b.gpu->dce_scanout()->raster(1).line, b.gpu->dce_scanout()->raster(0).line);
  b.arm(0);
  const uint64_t armed = b.machine->now_ns();
  EXPECT_FALSE(b.occurred());
  uint64_t seen = 0;
  b.machine->run_program([&] {
    while (!b.occurred() && b.machine->now_ns() - armed < 3 * kFrameNs) orv::udelay(50);
    seen = b.machine->now_ns();
  });
  ASSERT_TRUE(b.occurred());
  EXPECT_LE(seen - armed, kFrameNs + 100'000);
  // The follower's frame now runs in step with the master's.
  const auto m = b.gpu->dce_scanout()->raster(0), f = b.gpu->dce_scanout()->raster(1);
  EXPECT_EQ(f.line, m.line);
  EXPECT_LE(f.pixel > m.pixel ? f.pixel - m.pixel : m.pixel - f.pixel, 2u);
  // Reported until cleared.
  b.machine->run_for_ms(40);
  EXPECT_TRUE(b.occurred());
  b.regs().mmio_write(b.at(d::mmCRTC_FORCE_COUNT_NOW_CNTL, 1), 4, d::CRTC_FORCE_COUNT_NOW_CLEAR);
  EXPECT_FALSE(b.occurred());
}

// A follower is reset only by another running CRTC that is the group's
// master: none, or the follower itself as master, resets nothing.
TEST(DceTgModel, no_reset_without_another_group_master) {
  for (int master : {-1, 1}) {
    TwoCrtcs b;
    b.arm(master);
    b.machine->run_for_ms(60);
    EXPECT_FALSE(b.occurred()) << master;
  }
}

// The position word the timing generator's scan-out position reads: lines
// from the vertical sync, so the last active line reads one line before the
// blank start (the total less the front porch) and the blank's first line
// reads the blank start.
TEST(DceTgModel, the_position_word_counts_lines_from_the_vertical_sync) {
  TwoCrtcs b;
  sim::DceScanout* model = b.gpu->dce_scanout();
  sim::DceScanout::Timing t;
  ASSERT_TRUE(model->timing(0, &t));
  ASSERT_EQ(t.v_total, 806u);
  ASSERT_EQ(t.v_active, 768u);
  ASSERT_GT(t.v_front, 0u);
  const uint32_t position = b.at(d::mmCRTC_STATUS_POSITION, 0);
  uint32_t before = 0, at = 0;
  // The blank starts within a nanosecond of `ahead` from now; 16 ns (one
  // pixel at 65 MHz) earlier the last active line is on.
  const uint64_t ahead = model->ns_to_vblank(0);
  ASSERT_GT(ahead, 16u);
  sim::Kernel* k = sim::g_kernel;
  ASSERT_NE(k, nullptr);
  k->add_timer(k->now + ahead - 16, [&] { before = uint32_t(b.regs().mmio_read(position, 4)); });
  k->add_timer(k->now + ahead, [&] { at = uint32_t(b.regs().mmio_read(position, 4)); });
  b.machine->run_for_ms(ahead / 1000000 + 2);
  EXPECT_EQ(before & 0x1FFF, t.v_total - t.v_front - 1) << std::hex << before;
  EXPECT_EQ(at & 0x1FFF, t.v_total - t.v_front) << std::hex << at;
  EXPECT_EQ((at >> 16) & 0x1FFF, 0u) << std::hex << at;
}

// A pixel PLL switched off stops the CRTCs it clocked, even with its clock
// value left in place: the monitors show nothing.
TEST(DceTgModel, a_pll_switched_off_clocks_no_crtc) {
  TwoCrtcs b;
  sim::DceScanout::Timing t;
  ASSERT_TRUE(b.gpu->dce_scanout()->timing(0, &t));
  const uint32_t cntl = 4 * r::bios_ppll_reg(0, r::BIOS_PPLL_CNTL);
  b.regs().poke(cntl, b.regs().peek(cntl) & ~r::BIOS_PPLL_CNTL_ENABLE);
  ASSERT_NE(b.regs().peek(4 * r::bios_ppll_reg(0, r::BIOS_PPLL_CLOCK)), 0u);
  for (int crtc : {0, 1}) {
    EXPECT_FALSE(b.gpu->dce_scanout()->timing(crtc, &t)) << crtc;
    EXPECT_FALSE(b.gpu->dce_scanout()->render(crtc).lit()) << crtc;
  }
}

}  // namespace dce_tg_model
