// The DDC setup and speed registers each DCE pool's hardware I2C engines
// program: DCE 6 and 8 keep them beside their GPIO service's line setup
// (the registers the GPIO service's DDC pins configure), DCE 10 and later
// at the DCE 11.0 engine's.  An engine on another generation's registers
// would set up a line the I2C transaction never runs on.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "tests/dc/dce_pool_rig.h"

namespace dm_board_i2c {
namespace {

using dcepool::Gen;

struct SetupCase {
  Gen g;
  const char* name;
  u32 setup0;   // line 0's DDC setup register; line n at + 2 n, speed at + 1
};

const SetupCase kSetups[] = {
    {dcepool::G120, "12.0", orv::regs::dce110_i2c::mmDC_I2C_DDC1_SETUP},
    {dcepool::G112, "11.2", orv::regs::dce110_i2c::mmDC_I2C_DDC1_SETUP},
    {dcepool::G110, "11.0", orv::regs::dce110_i2c::mmDC_I2C_DDC1_SETUP},
    {dcepool::G100, "10.0", orv::regs::dce110_i2c::mmDC_I2C_DDC1_SETUP},
    {dcepool::G80, "8.0", orv::regs::dce80_gpio::mmDC_I2C_DDC1_SETUP},
    {dcepool::G81, "8.1", orv::regs::dce80_gpio::mmDC_I2C_DDC1_SETUP},
    {dcepool::G83, "8.3", orv::regs::dce80_gpio::mmDC_I2C_DDC1_SETUP},
    {dcepool::G60, "6.0", orv::regs::dce60_gpio::mmDC_I2C_DDC1_SETUP},
    {dcepool::G61, "6.1", orv::regs::dce60_gpio::mmDC_I2C_DDC1_SETUP},
    {dcepool::G64, "6.4", orv::regs::dce60_gpio::mmDC_I2C_DDC1_SETUP},
};

class DmBoardI2cSetup : public dcepool::DcePoolTest {};

TEST_F(DmBoardI2cSetup, each_generation_sets_up_its_own_ddc_lines) {
  static_assert(orv::regs::dce80_gpio::mmDC_I2C_DDC1_SETUP != orv::regs::dce110_i2c::mmDC_I2C_DDC1_SETUP);
  for (const SetupCase& c : kSetups) {
    SCOPED_TRACE(c.name);
    dc.caps = {};
    build(c.g);
    ASSERT_NE(pool, nullptr);
    for (u32 i = 0; i < orv::MAX_DDC; ++i) {
      const orv::dce_i2c_hw* hw = pool->hw_i2cs[i];
      if (!hw) continue;
      ASSERT_NE(hw->regs, nullptr);
      EXPECT_EQ(hw->regs->SETUP, c.setup0 + 2 * i) << i;
      EXPECT_EQ(hw->regs->SPEED, c.setup0 + 1 + 2 * i) << i;
      // The engine's own registers are the same on every generation.
      EXPECT_EQ(hw->regs->DC_I2C_CONTROL, orv::regs::dce110_i2c::mmDC_I2C_CONTROL) << i;
    }
    machine.run_program([&] { destroy(); });
  }
}

}  // namespace
}  // namespace dm_board_i2c
