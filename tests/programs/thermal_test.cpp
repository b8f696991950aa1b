// The temperature of a live board driven past the limits its power manager
// programmed: the thermal block raises its vector, and the driver answers
// as the power manager's generation does.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/smu7_smc_model.h"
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

namespace programs {
namespace {

// The SMU 7 power manager (CIK and VI): rising to the high limit it
// programmed asks for a power-off (the software critical-temperature path;
// the OS model logs the request and goes on).  Falling below the low limit
// is reported and nothing more; the driver's own low limit is 0 degrees,
// so the test raises it as a board whose range starts higher would have it.
struct PkBoard {
  const char* name;
  uint16_t device;
};
const PkBoard kPkBoards[] = {{"zuvadiv", 0x6640}, {"vivur", 0x6920}};
class ThermalPowerkit : public ::testing::TestWithParam<PkBoard> {};

TEST_P(ThermalPowerkit, the_high_limit_asks_for_a_power_off) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  sim::Smu7SmcModel* smc = b.gpu->smu7_smc();
  ASSERT_NE(smc, nullptr);
  const uint32_t v = b.gpu->smc().peek(orv::regs::smu7_ixCG_THERMAL_INT);
  const uint32_t high = (v >> 8) & 0xFF, low = (v >> 16) & 0xFF;
  // The range the driver programs: up to the board's limit, down to 0
  // degrees, which the die never falls below.
  ASSERT_GT(high, 60u);
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(v >> 24 & 3, 0u) << "both alerts unmasked";
  const auto count = [&](const char* l) { return b.lines_with(l).size(); };
  smc->set_temperature(high - 1);
  b.machine->run_for_ms(20);
  EXPECT_EQ(smc->thermal_vectors(), 0u);
  EXPECT_EQ(count("GPU over temperature range(SW CTF) detected!"), 0u);
  smc->set_temperature(high);
  b.machine->run_for_ms(20);
  EXPECT_EQ(smc->thermal_vectors(), 1u);
  EXPECT_EQ(count("zeduve: ERROR: GPU over temperature range(SW CTF) detected!"), 1u) << b.machine->board();
  EXPECT_EQ(count("zeduve: ERROR: System is going to shutdown due to GPU SW CTF!"), 1u);
  EXPECT_EQ(count("orvdrm: GPU critical temperature, power off now"), 1u);
  // Cooling down raises nothing (the low limit is 0 degrees).
  smc->set_temperature(40);
  b.machine->run_for_ms(20);
  EXPECT_EQ(smc->thermal_vectors(), 1u);
  EXPECT_EQ(count("GPU under temperature range detected!"), 0u);
  // Rising again is a second alert.
  smc->set_temperature(high + 5);
  b.machine->run_for_ms(20);
  EXPECT_EQ(smc->thermal_vectors(), 2u);
  EXPECT_EQ(count("power off now"), 2u);
  // A low limit of 30 degrees: cooling below it is the under-temperature
  // report alone.
  b.gpu->smc().poke(orv::regs::smu7_ixCG_THERMAL_INT, (v & ~(0xFFu << 16)) | 30u << 16);
  smc->set_temperature(30);
  b.machine->run_for_ms(20);
  EXPECT_EQ(smc->thermal_vectors(), 2u);
  smc->set_temperature(29);
  b.machine->run_for_ms(20);
  EXPECT_EQ(smc->thermal_vectors(), 3u);
  EXPECT_EQ(count("zeduve: ERROR: GPU under temperature range detected!"), 1u) << b.machine->board();
  EXPECT_EQ(count("power off now"), 2u);
  EXPECT_EQ(count("SW CTF"), 4u);
}

INSTANTIATE_TEST_SUITE_P(boards, ThermalPowerkit, ::testing::ValuesIn(kPkBoards),
                         [](const ::testing::TestParamInfo<PkBoard>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace programs

namespace programs {
namespace {

// The SMU 11 power manager (NV): the thermal block's high limit is the
// board's software shutdown temperature; reaching it takes the software
// critical-temperature path (a power-off request the OS model logs).  The
// hardware's critical temperature, which the board firmware set and the
// driver keeps while it unmasks the trigger, is the hardware path: its own
// report and a second power-off request.
TEST(ThermalSmu11, the_shutdown_temperature_asks_for_a_power_off) {
  ProgramBoard b;
  b.boot(0x7310);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  sim::Mp1Model* mp1 = b.gpu->mp1();
  ASSERT_NE(mp1, nullptr);
  const int shutdown = adev->smu.thermal_range.software_shutdown_temp;
  ASSERT_GT(shutdown, 80);
  const auto count = [&](const char* l) { return b.lines_with(l).size(); };
  mp1->set_temperature(uint32_t(shutdown - 1));
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 0u);
  mp1->set_temperature(uint32_t(shutdown));
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 1u);
  EXPECT_EQ(count("zeduve: ERROR: GPU over temperature range(SW CTF) detected!"), 1u) << b.machine->board();
  EXPECT_EQ(count("zeduve: ERROR: System is going to shutdown due to GPU SW CTF!"), 1u);
  EXPECT_EQ(count("orvdrm: GPU critical temperature, power off now"), 1u);
  const uint32_t critical = sim::Mp1Model::kBoardCriticalTemperature;
  ASSERT_GT(critical, uint32_t(shutdown) + 1);
  mp1->set_temperature(critical - 1);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->critical_vectors(), 0u);
  mp1->set_temperature(critical);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->critical_vectors(), 1u);
  EXPECT_EQ(mp1->thermal_vectors(), 1u);
  EXPECT_EQ(count("zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!"), 1u) << b.machine->board();
  EXPECT_EQ(count("zeduve: ERROR: System is going to shutdown due to GPU HW CTF!"), 1u);
  EXPECT_EQ(count("orvdrm: GPU critical temperature, power off now"), 2u);
  // The driver reads the temperature the block reports.
  uint32_t temp = 0, size = sizeof(temp);
  b.machine->run_program([&] {
    EXPECT_EQ(orv::zeduve_dpm_read_sensor(adev, orv::ZEDUVE_PP_SENSOR_GPU_TEMP, &temp, &size), 0);
  });
  EXPECT_EQ(temp, critical * 1000);
}

}  // namespace
}  // namespace programs

namespace programs {
namespace {

// The SMU 9 and SMU 13 power managers: the thermal block's alert range is
// the one the driver programs (high in bits 0-7, low in 8-15); rising to
// the high limit raises the THM client's source 0, the software
// critical-temperature path (a power-off request the OS model logs);
// falling below the low limit raises source 1, the under-temperature
// report alone.  A low limit of 0 degrees, which the die never falls
// below, is raised by the test as a board whose range starts higher would
// have it.  A hardware critical temperature (bits 16-23, which the driver
// keeps) trips the SMU I/O client's source 83: the hardware path.
struct Mp1Board {
  const char* name;
  uint16_t device;
  bool display;
  uint32_t high;        // the high limit the driver programs
  const char* under;    // the under-temperature report
};
// Zeda 10's high limit is 255 degrees: its software shutdown temperature
// is not above the hotspot limit.  Zeda 12's, Zeda 20's and Derareriz's
// is their shutdown temperature.
const Mp1Board kMp1Boards[] = {
    {"zeda10", 0x6860, true, 255, "zeduve: ERROR: GPU under temperature range detected!"},
    {"zeda12", 0x69A0, true, 105, "zeduve: ERROR: GPU under temperature range detected!"},
    {"zeda20", 0x66A0, true, 105, "zeduve: ERROR: GPU under temperature range detected!"},
    {"derareriz", 0x7408, false, 105, "zeduve: ERROR: GPU under temperature range detected"}};
class ThermalMp1 : public ::testing::TestWithParam<Mp1Board> {};

TEST_P(ThermalMp1, the_alert_range_reports_and_asks_for_a_power_off) {
  ProgramBoard b;
  b.boot(GetParam().device);
  if (GetParam().display) ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  sim::Mp1Model* mp1 = b.gpu->mp1();
  ASSERT_NE(mp1, nullptr) << b.machine->board();
  const uint32_t ctrl = 4 * (b.gpu->profile().base(orv::THM_HWIP, 0, 0) + 0xB);
  const uint32_t v = b.gpu->regs().peek(ctrl);
  const uint32_t high = v & 0xFF, low = (v >> 8) & 0xFF;
  ASSERT_EQ(high, GetParam().high) << std::hex << v;
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(v >> 24 & 7, 0u) << "alerts and trigger unmasked";
  EXPECT_EQ(v >> 28 & 1, 1u) << "hardware interrupt on";
  EXPECT_EQ(b.gpu->regs().peek(ctrl - 4), 0x38u) << "interrupts enabled";
  const auto count = [&](const char* l) { return b.lines_with(l).size(); };
  mp1->set_temperature(high - 1);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 0u);
  EXPECT_EQ(count("SW CTF"), 0u);
  mp1->set_temperature(high);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 1u);
  EXPECT_EQ(count("zeduve: ERROR: GPU over temperature range(SW CTF) detected!"), 1u) << b.machine->board();
  EXPECT_EQ(count("zeduve: ERROR: System is going to shutdown due to GPU SW CTF!"), 1u);
  EXPECT_EQ(count("orvdrm: GPU critical temperature, power off now"), 1u);
  // Still hot: no second alert; cooling down raises nothing (low is 0).
  mp1->set_temperature(high);
  b.machine->run_for_ms(20);
  mp1->set_temperature(40);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 1u);
  EXPECT_EQ(count("under temperature range"), 0u);
  EXPECT_EQ(mp1->critical_vectors(), 0u) << "no critical temperature was set";
  // A low limit of 30 degrees: cooling below it is the report alone.
  b.gpu->regs().poke(ctrl, (v & ~(0xFFu << 8)) | 30u << 8);
  mp1->set_temperature(30);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 1u);
  mp1->set_temperature(29);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 2u);
  EXPECT_EQ(count(GetParam().under), 1u) << b.machine->board();
  EXPECT_EQ(count("power off now"), 1u);
  // A hardware critical temperature of 100 degrees in the field the driver
  // keeps, as a board firmware that sets one would have it: reaching it is
  // the hardware path, its report and a second power-off request.
  b.gpu->regs().poke(ctrl, (b.gpu->regs().peek(ctrl) & ~(0xFFu << 16)) | 100u << 16);
  mp1->set_temperature(99);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->critical_vectors(), 0u);
  mp1->set_temperature(100);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->critical_vectors(), 1u);
  EXPECT_EQ(mp1->thermal_vectors(), 2u);
  EXPECT_EQ(count("zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!"), 1u) << b.machine->board();
  EXPECT_EQ(count("zeduve: ERROR: System is going to shutdown due to GPU HW CTF!"), 1u);
  EXPECT_EQ(count("power off now"), 2u);
  // Disabled interrupts raise nothing.
  b.gpu->regs().poke(ctrl - 4, 0);
  mp1->set_temperature(high);
  b.machine->run_for_ms(20);
  EXPECT_EQ(mp1->thermal_vectors(), 2u);
  EXPECT_EQ(count("power off now"), 2u);
}

INSTANTIATE_TEST_SUITE_P(boards, ThermalMp1, ::testing::ValuesIn(kMp1Boards),
                         [](const ::testing::TestParamInfo<Mp1Board>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace programs
