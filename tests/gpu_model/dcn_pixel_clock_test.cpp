// The DCN model's pixel clock: an OTG runs from the DCCG's DP DTO while its
// pixel-rate control enables it, else from the PLL the video BIOS's
// pixel-clock table programmed; the firmware's table for a PLL takes the
// OTG off the DTO; and a clock change keeps the raster's place.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace dcn_pixel_clock {
namespace {

namespace d = orv::regs::dcn20;
namespace hw = orv::regs::dcn20_hwseq;

// A Vezudo Duro (DCN 3.1, 600 MHz DP reference) with OTG 0 running
// 1920x1080 (2200 x 1125).
struct Rig {
  std::shared_ptr<sim::Gpu> gpu = sim::make_gpu(0x164D);
  std::unique_ptr<orvtest::Machine> machine;
  sim::Dcn20Model* model = nullptr;
  uint32_t seg2 = 0;

  Rig() {
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    model = &gpu->dcn20_model();
    seg2 = gpu->dcn_seg2();
    otg(d::OTG_OTG_H_TOTAL, 2199);
    otg(d::OTG_OTG_V_TOTAL, 1124);
    otg(d::OTG_OTG_H_BLANK_START_END, (2120u << d::OTG_H_BLANK_START_END__OTG_H_BLANK_START__SHIFT) |
                                          (200u << d::OTG_H_BLANK_START_END__OTG_H_BLANK_END__SHIFT));
    otg(d::OTG_OTG_V_BLANK_START_END, (1121u << d::OTG_V_BLANK_START_END__OTG_V_BLANK_START__SHIFT) |
                                          (41u << d::OTG_V_BLANK_START_END__OTG_V_BLANK_END__SHIFT));
    otg(d::OTG_OPTC_INPUT_CLOCK_CONTROL, d::OPTC_INPUT_CLOCK_CONTROL__OPTC_INPUT_CLK_EN_MASK);
    otg(d::OTG_OTG_CLOCK_CONTROL, d::OTG_CLOCK_CONTROL__OTG_CLOCK_EN_MASK);
    otg(d::OTG_OTG_CONTROL, d::OTG_CONTROL__OTG_MASTER_EN_MASK);
  }
  void write(uint32_t dword, uint32_t v) { gpu->regs().mmio_write(4 * dword, 4, v); }
  uint32_t read(uint32_t dword) { return uint32_t(gpu->regs().mmio_read(4 * dword, 4)); }
  void otg(uint32_t rel, uint32_t v) { write(d::otg_reg(seg2, 0, rel), v); }
  uint32_t rate_cntl() { return read(d::dccg_reg(seg2, d::DCCG_OTG0_PIXEL_RATE_CNTL)); }
  // The DP DTO of OTG 0 at phase / modulo of the reference, enabled.
  void dto(uint32_t phase, uint32_t modulo) {
    write(seg2 + hw::dp_dto_phase(0), phase);
    write(seg2 + hw::dp_dto_modulo(0), modulo);
    write(d::dccg_reg(seg2, d::DCCG_OTG0_PIXEL_RATE_CNTL), rate_cntl() | hw::DP_DTO_ENABLE.mask);
  }
  uint32_t position() { return read(d::otg_reg(seg2, 0, d::OTG_OTG_STATUS_POSITION)); }
  uint32_t line() {
    return (position() & d::OTG_STATUS_POSITION__OTG_VERT_COUNT_MASK) >> d::OTG_STATUS_POSITION__OTG_VERT_COUNT__SHIFT;
  }
  // The frame period (ns) over four frames, vertical blank start to start.
  double period_ns() {
    machine->run_for_ns(model->ns_to_vblank(0));
    const uint64_t t0 = machine->now_ns(), f0 = model->frame_count(0);
    for (int i = 0; i < 4; ++i) machine->run_for_ns(model->ns_to_vblank(0));
    return double(machine->now_ns() - t0) / double(model->frame_count(0) - f0);
  }
};

// frame period = 2200 x 1125 / clock.
double want_ns(double khz) { return 2200.0 * 1125.0 * 1e6 / khz; }

TEST(DcnPixelClock, the_raster_runs_at_the_clock_the_dccg_selects) {
  Rig r;
  ASSERT_TRUE(r.model->otg(0).running);
  // The PLL the table programmed (no DTO yet).
  r.model->bios_pixel_clock(0, 148500, true);
  EXPECT_NEAR(r.period_ns(), want_ns(148500), 2);
  // The DP DTO at 65 MHz: 600 MHz x 65 / 600.
  r.dto(65000, 600000);
  EXPECT_EQ(r.model->otg(0).pixel_clock_khz, 65000u);
  EXPECT_NEAR(r.period_ns(), want_ns(65000), 2);
  // A table run for the DP DTO leaves the OTG on it.
  r.model->bios_pixel_clock(0, 108000, false);
  EXPECT_NE(r.rate_cntl() & hw::DP_DTO_ENABLE.mask, 0u);
  EXPECT_NEAR(r.period_ns(), want_ns(65000), 2);
  // One for a PLL puts the OTG on that PLL.
  r.model->bios_pixel_clock(0, 108000, true);
  EXPECT_EQ(r.rate_cntl() & hw::DP_DTO_ENABLE.mask, 0u);
  EXPECT_EQ(r.model->otg(0).pixel_clock_khz, 108000u);
  EXPECT_NEAR(r.period_ns(), want_ns(108000), 2);
}

// 3840x2160@60 (4400 x 2250) on the DP DTO at 594 MHz: 60 Hz, not the
// 148.5 MHz PLL's 15 Hz.
TEST(DcnPixelClock, a_2160p_dp_stream_flips_at_60_hz) {
  Rig r;
  r.otg(d::OTG_OTG_H_TOTAL, 4399);
  r.otg(d::OTG_OTG_V_TOTAL, 2249);
  r.otg(d::OTG_OTG_H_BLANK_START_END, (4224u << d::OTG_H_BLANK_START_END__OTG_H_BLANK_START__SHIFT) |
                                          (384u << d::OTG_H_BLANK_START_END__OTG_H_BLANK_END__SHIFT));
  r.otg(d::OTG_OTG_V_BLANK_START_END, (2242u << d::OTG_V_BLANK_START_END__OTG_V_BLANK_START__SHIFT) |
                                          (82u << d::OTG_V_BLANK_START_END__OTG_V_BLANK_END__SHIFT));
  r.dto(594000, 600000);
  EXPECT_NEAR(r.period_ns(), 1e9 / 60, 2);
}

// Two pixels per cycle (the horizontal timing divider): the 2160p stream
// on a DTO at half its pixel clock still flips at 60 Hz.
TEST(DcnPixelClock, a_raster_of_two_pixels_per_cycle_counts_both) {
  Rig r;
  r.otg(d::OTG_OTG_H_TOTAL, 4399);
  r.otg(d::OTG_OTG_V_TOTAL, 2249);
  r.otg(d::OTG_OTG_H_BLANK_START_END, (4224u << d::OTG_H_BLANK_START_END__OTG_H_BLANK_START__SHIFT) |
                                          (384u << d::OTG_H_BLANK_START_END__OTG_H_BLANK_END__SHIFT));
  r.otg(d::OTG_OTG_V_BLANK_START_END, (2242u << d::OTG_V_BLANK_START_END__OTG_V_BLANK_START__SHIFT) |
                                          (82u << d::OTG_V_BLANK_START_END__OTG_V_BLANK_END__SHIFT));
  r.dto(297000, 600000);
  r.otg(d::OTG_OTG_H_TIMING_CNTL, d::OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_BY2_MASK);
  EXPECT_NEAR(r.period_ns(), 1e9 / 60, 2);
}

TEST(DcnPixelClock, a_clock_change_keeps_the_rasters_place) {
  Rig r;
  r.machine->run_for_ms(7);
  const uint32_t before = r.position();
  const uint64_t frame = r.model->frame_count(0);
  ASSERT_NE(before, 0u);
  r.dto(148500, 600000);   // 148.5 MHz, the clock it ran at: no change
  r.dto(74250, 600000);
  EXPECT_EQ(r.position(), before);
  EXPECT_EQ(r.model->frame_count(0), frame);
  // Then it moves at the new clock: half as far in the same time.
  const uint32_t line0 = r.line();
  r.machine->run_for_ns(2200 * 100 * 1000000ull / 74250);   // 100 lines at 74.25 MHz
  EXPECT_NEAR(double(r.line()) - double(line0), 100, 1);
}

}  // namespace
}  // namespace dcn_pixel_clock
