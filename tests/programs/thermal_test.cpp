// The temperature of a live board driven past the limits its power manager
// programmed: the thermal block raises its vector, and the driver answers
// as the power manager's generation does.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace {

// SI: rising to the high limit (120 degrees) raises the low-to-high source,
// the driver's thermal work then puts the board in its thermal state; falling
// below the low limit (90) raises the high-to-low source and the work gives
// the user's state back.
TEST(ThermalSi, crossing_the_limits_enters_and_leaves_the_thermal_state) {
  ProgramBoard b;
  b.boot(0x6780);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  sim::SiSmcModel* smc = b.gpu->si_smc();
  ASSERT_NE(smc, nullptr);
  ASSERT_TRUE(adev->dpm_enabled);
  ASSERT_TRUE(smc->thermal_interrupt());
  EXPECT_FALSE(adev->pm.dpm.thermal_active);
  const uint32_t switches = smc->switches();
  // Below the high limit nothing happens.
  smc->set_temperature(110);
  b.machine->run_for_ms(50);
  EXPECT_EQ(smc->thermal_vectors(), 0u);
  EXPECT_FALSE(adev->pm.dpm.thermal_active);
  smc->set_temperature(121);
  b.machine->run_for_ms(50);
  EXPECT_EQ(smc->thermal_vectors(), 1u);
  EXPECT_TRUE(adev->pm.dpm.thermal_active);
  EXPECT_FALSE(adev->pm.dpm.thermal.high_to_low);
  EXPECT_EQ(adev->pm.dpm.state, orv::POWER_STATE_TYPE_INTERNAL_THERMAL);
  EXPECT_GT(smc->switches(), switches);   // the thermal state was programmed
  // Still hot: no second vector.
  smc->set_temperature(125);
  b.machine->run_for_ms(50);
  EXPECT_EQ(smc->thermal_vectors(), 1u);
  smc->set_temperature(80);
  b.machine->run_for_ms(50);
  EXPECT_EQ(smc->thermal_vectors(), 2u);
  EXPECT_TRUE(adev->pm.dpm.thermal.high_to_low);
  EXPECT_FALSE(adev->pm.dpm.thermal_active);
  EXPECT_EQ(adev->pm.dpm.state, adev->pm.dpm.user_state);
}

}  // namespace
}  // namespace programs
