// The DCN 2.0 board of the model (the default GPU): what the Display Core's
// BIOS parser reads of its display paths, and the pins and firmware tables
// the model runs behind them.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/gpu.h"
#include "tests/dc/bios_fixture.h"

namespace dcbios {
namespace {

namespace g = orv::regs::dcn20_gpio;
namespace gpio = orv::regs::dc_gpio;

// Register access as the driver's would be, through the aperture (the
// hooks run).
uint32_t rd(sim::Gpu& gpu, uint32_t offset) { return uint32_t(gpu.regs().mmio_read(offset, 4)); }
void wr(sim::Gpu& gpu, uint32_t offset, uint32_t v) { gpu.regs().mmio_write(offset, 4, v); }

sim::GpuConfig default_board() {
  sim::GpuConfig c;
  c.device_id = 0x731F;
  c.vram_bytes = 64u << 20;
  return c;
}

TEST(DcnBoardBios, the_parser_lists_the_hdmi_and_dp_paths_with_their_pins) {
  sim::Gpu gpu(default_board());
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(gpu.vbios(), orv::DCN_VERSION_2_0), nullptr);
    ASSERT_EQ(p.f()->get_connectors_number(p.bios), 2);
    struct Want {
      uint32_t connector;   // object id as the parser packs it
      uint32_t ddc_line, hpd_pin;
    };
    const Want want[] = {{0x310C, 0, 0}, {0x3113, 1, 1}};
    for (uint8_t i = 0; i < 2; ++i) {
      const orv::graphics_object_id con = p.f()->get_connector_id(p.bios, i);
      EXPECT_EQ(gid(con), want[i].connector) << int(i);
      orv::bios_i2c_info i2c{};
      ASSERT_EQ(p.f()->get_i2c_info(p.bios, con, &i2c), orv::BP_RESULT_OK) << int(i);
      EXPECT_EQ(i2c.clk_a_register_index, g::mmDC_GPIO_DDC1_MASK + 4 * want[i].ddc_line + gpio::GPIO_A);
      EXPECT_EQ(i2c.line, want[i].ddc_line);
      EXPECT_EQ(i2c.slave_address, 0xA0u);
      orv::bios_hpd_info hpd{};
      ASSERT_EQ(p.f()->get_hpd_info(p.bios, con, &hpd), orv::BP_RESULT_OK);
      orv::bios_gpio_pin_info pin{};
      ASSERT_EQ(p.f()->get_gpio_pin_info(p.bios, hpd.hpd_int_gpio_uid, &pin), orv::BP_RESULT_OK);
      EXPECT_EQ(pin.offset, g::mmDC_GPIO_HPD_MASK + gpio::GPIO_A);
      EXPECT_EQ(pin.mask, 1u << gpio::HPD_A_Y_BITS[want[i].hpd_pin]);
    }
    EXPECT_TRUE(p.bios->fw_info_valid);
    EXPECT_EQ(p.bios->fw_info.dp_phy_ref_clk, 100000u);
    p.destroy();
  });
}

TEST(DcnBoardBios, a_plugged_monitor_shows_on_its_pin_and_ddc_line) {
  sim::Gpu gpu(default_board());
  const uint32_t status0 = 4 * g::mmDC_HPD1_INT_STATUS, status1 = status0 + 4 * orv::regs::dcn20_irq::HPD_STRIDE;
  constexpr uint32_t sensed = orv::regs::dce8::DC_HPD_SENSE | orv::regs::dc_irq::HPD_SENSE_DELAYED;
  EXPECT_EQ(rd(gpu, status0) & sensed, 0u);
  ASSERT_EQ(sim::plug_monitor(gpu, "HDMI-A-1"), "HDMI-A-1");
  EXPECT_EQ(rd(gpu, status0) & sensed, sensed);
  EXPECT_EQ(rd(gpu, status1) & sensed, 0u);
  EXPECT_FALSE(gpu.ddc(0).eeprom.data.empty());
  // The line's wires follow the DCN 2.0 GPIO registers: both released
  // (EN clear) read high, the clock driven low reads low.
  const uint32_t mask = 4 * g::mmDC_GPIO_DDC1_MASK, en = mask + 4 * gpio::GPIO_EN, y = mask + 4 * gpio::GPIO_Y;
  wr(gpu, mask, gpio::DDC_CLK_MASK | gpio::DDC_DATA_MASK);
  wr(gpu, en, 0);
  EXPECT_EQ(rd(gpu, y) & (gpio::DDC_CLK_MASK | gpio::DDC_DATA_MASK), gpio::DDC_CLK_MASK | gpio::DDC_DATA_MASK);
  wr(gpu, en, gpio::DDC_CLK_MASK);
  EXPECT_EQ(rd(gpu, y) & gpio::DDC_CLK_MASK, 0u);
}

TEST(DcnBoardBios, the_firmware_runs_the_encoder_transmitter_and_clock_tables_of_its_revisions) {
  sim::Gpu gpu(default_board());
  sim::BiosDisplay* b = gpu.bios_display();
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->firmware_tables);
  // Encoder 1.5: DIG 2 set up for HDMI (mode 3), 4 lanes, 148.5 MHz, 8 bpc.
  std::vector<uint8_t> enc = {2, 0x0F, 3, 4, 0x02, 0x3A, 0x00, 0x00, 2, 0, 0, 0};
  enc[4] = uint8_t(14850 & 0xFF), enc[5] = uint8_t(14850 >> 8);
  ASSERT_TRUE(b->run(4, enc, {}, nullptr));
  EXPECT_TRUE(b->dig[2].set_up);
  EXPECT_EQ(b->dig[2].lanes, 4u);
  EXPECT_EQ(b->dig[2].pixel_clock, 14850u);
  // Transmitter 1.6: PHY 1 enabled on hot-plug pin 0 (coded 1) by DIG 2.
  std::vector<uint8_t> tx = {1, 1, 3, 4, 0, 0, 0, 0, 1, 2, 0x0C, 0};
  ASSERT_TRUE(b->run(76, tx, {}, nullptr));
  EXPECT_TRUE(b->uniphy[1].enabled);
  EXPECT_EQ(b->uniphy[1].hpd, 0);
  EXPECT_EQ(b->uniphy[1].dig_mask, 1u << 2);
  tx[1] = 0;
  ASSERT_TRUE(b->run(76, tx, {}, nullptr));
  EXPECT_FALSE(b->uniphy[1].enabled);
  // Pixel clock 1.7: 148.5 MHz (100 Hz units) on PLL 1 for CRTC 3; a CRTC
  // past the six is refused.
  std::vector<uint8_t> pc(12, 0);
  const uint32_t clk = 1485000;
  for (int i = 0; i < 4; ++i) pc[size_t(i)] = uint8_t(clk >> (8 * i));
  pc[4] = 1, pc[8] = 3;
  ASSERT_TRUE(b->run(12, pc, {}, nullptr));
  EXPECT_EQ(b->pixel_clock_khz[3], 148500u);
  EXPECT_EQ(b->pixel_pll[3], 1);
  pc[8] = 6;
  EXPECT_FALSE(b->run(12, pc, {}, nullptr));
  // A table the firmware does not know fails.
  std::vector<uint8_t> other(8, 0);
  EXPECT_FALSE(b->run(35, other, {}, nullptr));
}

}  // namespace
}  // namespace dcbios
