// The SMU 7 back end's thermal controller, fan control and gating.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_thermal_test {

using namespace s7;

// Returns `width` bits of v starting at bit `lo`, shifted down to bit 0: field(5u << 11, 11, 3) is
// 5. `width` must stay below 32, because shifting 1u by 32 is undefined.
u32 field(u32 v, u32 lo, u32 width) { return (v >> lo) & ((1u << width) - 1); }

// A fixed clock makes the tachometer arithmetic in rpm_set_and_get predictable; the periods
// expected there are worked out from this 2500.
u32 xclk_2500(orv::zeduve_device*) { return 2500; }
// Every callback not named here is null, so a path that needs another asic callback can't run on
// this table.
const orv::zeduve_asic_funcs kAsic = {.get_xclk = xclk_2500};

TEST(Smu7Thermal, start_programs_clamped_thresholds_and_unmasks_alerts) {
  on_machine([&] {
    Rig rig;
    rig.h.thermal_controller.fanInfo_ucTachometerPulsesPerRevolution = 2;
    // Bits 24 to 27 start set, so the 0xC expected below shows that the start clears bits 24 and
    // 25 and leaves the other two masked.
    rig.bench.smc(r::smu7_ixCG_THERMAL_INT) = 0xF000000;   // every alert masked
    // The limits are in thousandths of a degree and both lie outside what an 8-bit field holds:
    // 300000 is 300 degrees and ends as 255, -5000 is -5 degrees and ends as 0.
    pk::phm_temperature_range range{-5000, 300000};
    EXPECT_EQ(pk::smu7_start_thermal_controller(rig.hw(), &range), 0);
    const u32 t = rig.bench.smc(r::smu7_ixCG_THERMAL_INT);
    EXPECT_EQ(field(t, 8, 8), 255u);
    EXPECT_EQ(field(t, 16, 8), 0u);
    EXPECT_EQ(field(t, 24, 4), 0xCu);
    // The upper limit is programmed a second time, in the control register, and has to be clamped
    // there as well.
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_THERMAL_CTRL), 14, 8), 255u);
    // The field holds pulses per revolution minus one, so 2 pulses are stored as 1.
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_TACH_CTRL), 0, 3), 1u);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), 25, 7), 0x28u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_thermal_control_enable));
    EXPECT_TRUE(rig.bench.called("thermal_setup_fan_table"));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_start_fan_control));   // no microcode fan control
  });
}

TEST(Smu7Thermal, start_refuses_an_empty_range_and_a_failed_avfs) {
  on_machine([&] {
    Rig rig;
    EXPECT_EQ(pk::smu7_start_thermal_controller(rig.hw(), nullptr), -22);
    // Minimum above maximum leaves no usable range. It is refused with the same -22 as the null
    // pointer, before the interrupt thresholds are written.
    pk::phm_temperature_range range{90000, 80000};
    EXPECT_EQ(pk::smu7_start_thermal_controller(rig.hw(), &range), -22);
    EXPECT_FALSE(rig.bench.wrote(SMC, r::smu7_ixCG_THERMAL_INT));
    EXPECT_TRUE(rig.bench.wrote(SMC, r::smu7_ixCG_FDO_CTRL2));   // the tachometer set-up came first
    // The faked step returns a positive 1, yet the caller gets -22: any non-zero result counts as
    // failure and its value is not passed on. The range is made valid next, so that the refusal
    // can only come from this step.
    rig.bench.call_rc["thermal_avfs_enable"] = 1;
    range = {0, 90000};
    EXPECT_EQ(pk::smu7_start_thermal_controller(rig.hw(), &range), -22);
    // The fan table is set up after AVFS, so a failure there must keep it from being reached.
    EXPECT_FALSE(rig.bench.called("thermal_setup_fan_table"));
  });
}

// Fuzzy control decides the start parameter (0 with it, 1 without) and whether a fan limit is sent
// at all. The rpm capability then only picks which limit: the third case has it set but sends
// none, because fuzzy control is off.
TEST(Smu7Thermal, smc_fan_start_by_capabilities) {
  struct Case {
    bool fuzzy, rpm;
    u32 param;
    // The fan-limit message expected, or 0 for neither. The two checks on it below compare for
    // equality, so 0 makes both expect false.
    uint16_t max_msg;
  } cases[] = {{true, false, 0, pk::smc_msg_set_fan_pwm_max},
               {true, true, 0, pk::smc_msg_set_fan_rpm_max},
               {false, true, 1, 0}};
  on_machine([&] {
    for (const Case& c : cases) {
      // A new rig for each case keeps messages and capabilities of the previous one out of the
      // checks.
      Rig rig(orv::CHIP_DEDUZUV11);
      rig.set_cap(pk::phm_cap_od_fuzzy_fan_control, c.fuzzy);
      rig.set_cap(pk::phm_cap_fan_speed_in_rpm, c.rpm);
      rig.h.fan_control_parameters.usMaxFanPWM = 200;
      rig.h.fan_control_parameters.usMaxFanRPM = 3000;
      rig.h.fan_control_parameters.ucTargetTemperature = 70;
      rig.h.fan_control_parameters.ucEnableZeroRPM = 1;
      EXPECT_EQ(pk::smu7_fan_ctrl_start_smc_fan_control(rig.hw()), 0);
      EXPECT_EQ(rig.bench.of(pk::smc_msg_start_fan_control), (std::vector<Msg>{{pk::smc_msg_start_fan_control, c.param}}));
      EXPECT_EQ(rig.bench.got(pk::smc_msg_set_fan_pwm_max), c.max_msg == pk::smc_msg_set_fan_pwm_max);
      EXPECT_EQ(rig.bench.got(pk::smc_msg_set_fan_rpm_max), c.max_msg == pk::smc_msg_set_fan_rpm_max);
      EXPECT_EQ(rig.bench.of(pk::smc_msg_set_fan_temperature_target)[0].param, 70u);
      EXPECT_TRUE(rig.bench.got(pk::smc_msg_enable_zero_rpm));
      EXPECT_TRUE(rig.h.smc_fan_control_active);
    }
    // A refused start still marks SMC control and sends nothing more.
    Rig rig(orv::CHIP_ZOROV);
    rig.h.fan_control_parameters.ucTargetTemperature = 70;
    rig.bench.fail[pk::smc_msg_start_fan_control] = -5;
    EXPECT_EQ(pk::smu7_fan_ctrl_start_smc_fan_control(rig.hw()), -5);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_set_fan_temperature_target));
    EXPECT_TRUE(rig.h.smc_fan_control_active);
    // The reported mode follows smc_fan_control_active, which is set even though the start was
    // refused: 2 while it is set, 1 after the stop.
    EXPECT_EQ(pk::smu7_get_fan_control_mode(rig.hw()), 2u);
    pk::smu7_fan_ctrl_stop_smc_fan_control(rig.hw());
    EXPECT_EQ(pk::smu7_get_fan_control_mode(rig.hw()), 1u);
  });
}

TEST(Smu7Thermal, static_mode_saves_the_default_once_and_restores_it) {
  on_machine([&] {
    Rig rig;
    // Seeds a recognisable power-on state: mode 4 in bits 11 to 13 and a minimum temperature of
    // 0x37 in the low bits.
    rig.bench.smc(r::smu7_ixCG_FDO_CTRL2) = (4u << 11) | 0x37;
    pk::smu7_fan_ctrl_set_static_mode(rig.hw(), 1);
    // By now the register holds mode 1. Were the default saved again on this second call, 1 would
    // replace the 4 and the power-on mode would be lost.
    pk::smu7_fan_ctrl_set_static_mode(rig.hw(), 5);
    EXPECT_EQ(rig.h.saved_fan_pwm_mode, 4u);
    EXPECT_EQ(rig.h.saved_fan_tmin, 0x37u);
    // Comparing the whole register also shows that static mode zeroes the minimum temperature,
    // which is why it has to be saved along with the mode.
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), 5u << 11);
    pk::smu7_fan_ctrl_set_default_mode(rig.hw());
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), (4u << 11) | 0x37);
    EXPECT_TRUE(rig.h.fan_default_mode);
  });
}

TEST(Smu7Thermal, pwm_set_and_get) {
  on_machine([&] {
    Rig rig;
    rig.set_cap(pk::phm_cap_microcode_fan_control);
    // This register holds the duty value that stands for full speed. Requests on the 0 to 255
    // scale are converted to it and readings are converted back.
    rig.bench.smc(r::smu7_ixCG_FDO_CTRL1) = 200;
    // 300 is cut to 255 rather than refused, giving 255 * 200 / 255 = 200.
    EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_pwm(rig.hw(), 300), 0);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL0), 0, 8), 200u);
    // With microcode fan control, the SMC has to stop driving the fan before a manual duty can
    // hold; the mode field then reads 1, static.
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_stop_fan_control));
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), 11, 3), 1u);
    pk::smu7_fan_ctrl_set_fan_speed_pwm(rig.hw(), 128);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL0), 0, 8), 100u);   // 128 * 200 / 255
    u32 speed = 0;
    // The current duty sits from bit 9 up. A reading equal to the full-speed duty comes back as
    // 255.
    rig.bench.smc(r::smu7_ixCG_THERMAL_STATUS) = 200u << 9;
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_pwm(rig.hw(), &speed), 0);
    EXPECT_EQ(speed, 255u);
    rig.bench.smc(r::smu7_ixCG_THERMAL_STATUS) = 100u << 9;
    pk::smu7_fan_ctrl_get_fan_speed_pwm(rig.hw(), &speed);
    // 100 * 255 / 200 is 127.5, and integer division drops the half. Setting 128 and reading it
    // back therefore yields 127.
    EXPECT_EQ(speed, 127u);
    // A full-speed duty of 0 would be the divisor when reading, so both directions return -22.
    rig.bench.smc(r::smu7_ixCG_FDO_CTRL1) = 0;
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_pwm(rig.hw(), &speed), -22);
    EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_pwm(rig.hw(), 10), -22);
  });
}

TEST(Smu7Thermal, rpm_set_and_get) {
  on_machine([&] {
    Rig rig;
    rig.adev->asic_funcs = &kAsic;
    rig.h.thermal_controller.fanInfo_ucTachometerPulsesPerRevolution = 2;
    rig.h.thermal_controller.fan_min_rpm = 500;
    rig.h.thermal_controller.fan_max_rpm = 4000;
    // The low three bits belong to another field and must survive when the period is written above
    // them.
    rig.bench.smc(r::smu7_ixCG_TACH_CTRL) = 0x5;
    EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_rpm(rig.hw(), 1000), 0);
    // The period is 60 * 2500 * 10000 / (8 * 1000) = 187500, placed from bit 3 up.
    EXPECT_EQ(rig.bench.smc(r::smu7_ixCG_TACH_CTRL), (187500u << 3) | 0x5);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), 11, 3), 5u);
    const size_t writes = rig.bench.writes.size();
    // Zero, one below the minimum, one above the maximum, and a value whose product with 8 would
    // wrap to 0 in 32 bits. The write count taken before shows that none of them touches a
    // register.
    for (u32 bad : {0u, 499u, 4001u, 0x20000000u}) EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_rpm(rig.hw(), bad), -22);
    EXPECT_EQ(rig.bench.writes.size(), writes);
    u32 rpm = 0;
    rig.bench.smc(r::smu7_ixCG_TACH_STATUS) = 750000;
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_rpm(rig.hw(), &rpm), 0);
    // Reading uses no factor 8: 60 * 2500 * 10000 / 750000 = 2000.
    EXPECT_EQ(rpm, 2000u);
    // A period of 0 would be a division by zero, so it is reported as -22.
    rig.bench.smc(r::smu7_ixCG_TACH_STATUS) = 0;
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_rpm(rig.hw(), &rpm), -22);
    // Without tachometer pulses the two directions fail differently: reading gives -19 (no such
    // device), setting gives -22.
    rig.h.thermal_controller.fanInfo_ucTachometerPulsesPerRevolution = 0;
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_rpm(rig.hw(), &rpm), -19);
    EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_rpm(rig.hw(), 1000), -22);
  });
}

TEST(Smu7Thermal, boards_without_a_fan) {
  on_machine([&] {
    Rig rig;
    rig.h.thermal_controller.no_fan = 1;
    // Pulses and a maximum are filled in so that 1000 rpm would otherwise be acceptable; the
    // refusals below then come from no_fan.
    rig.h.thermal_controller.fanInfo_ucTachometerPulsesPerRevolution = 2;
    rig.h.thermal_controller.fan_max_rpm = 4000;
    u32 v = 0;
    pk::smu7_fan_speed_info info{};
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_pwm(rig.hw(), &v), -19);
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_rpm(rig.hw(), &v), -19);
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_info(rig.hw(), &info), -19);
    // Setting a duty and resetting count as success without doing anything, while the reads return
    // -19 and an rpm request -22. Callers can't take a 0 here as proof that a fan exists.
    EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_pwm(rig.hw(), 10), 0);
    EXPECT_EQ(pk::smu7_fan_ctrl_reset_fan_speed_to_default(rig.hw()), 0);
    EXPECT_EQ(pk::smu7_fan_ctrl_set_fan_speed_rpm(rig.hw(), 1000), -22);
    EXPECT_TRUE(rig.bench.writes.empty());
    // Stop and uninitialise leave the fan registers alone too.
    pk::smu7_thermal_stop_thermal_controller(rig.hw());
    pk::smu7_thermal_ctrl_uninitialize_thermal_controller(rig.hw());
    EXPECT_FALSE(rig.bench.wrote(SMC, r::smu7_ixCG_FDO_CTRL2));
  });
}

TEST(Smu7Thermal, fan_info_reports_rpm_only_with_a_tachometer) {
  on_machine([&] {
    Rig rig;
    pk::smu7_fan_speed_info info{};
    rig.h.thermal_controller.fan_min_rpm = 500;
    rig.h.thermal_controller.fan_max_rpm = 4000;
    // The capability alone is not enough: the pulse count is still unset, so the rpm fields stay
    // empty although both limits are known.
    rig.set_cap(pk::phm_cap_fan_speed_in_rpm);
    EXPECT_EQ(pk::smu7_fan_ctrl_get_fan_speed_info(rig.hw(), &info), 0);
    EXPECT_TRUE(info.supports_percent_write);
    EXPECT_EQ(info.max_percent, 100u);
    EXPECT_FALSE(info.supports_rpm_read);
    EXPECT_EQ(info.max_rpm, 0u);
    rig.h.thermal_controller.fanInfo_ucTachometerPulsesPerRevolution = 1;
    pk::smu7_fan_ctrl_get_fan_speed_info(rig.hw(), &info);
    EXPECT_TRUE(info.supports_rpm_write);
    EXPECT_EQ(info.min_rpm, 500u);
    EXPECT_EQ(info.max_rpm, 4000u);
  });
}

TEST(Smu7Thermal, control_modes_and_reset) {
  on_machine([&] {
    Rig rig;
    rig.set_cap(pk::phm_cap_microcode_fan_control);
    rig.bench.smc(r::smu7_ixCG_FDO_CTRL1) = 255;
    // Mode 0 is full speed: the duty becomes the full-speed value seeded above.
    pk::smu7_set_fan_control_mode(rig.hw(), 0);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL0), 0, 8), 255u);
    pk::smu7_set_fan_control_mode(rig.hw(), 2);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), 11, 3), 2u);
    EXPECT_TRUE(rig.h.smc_fan_control_active);
    pk::smu7_set_fan_control_mode(rig.hw(), 1);
    EXPECT_FALSE(rig.h.smc_fan_control_active);
    // Earlier mode changes sent messages too. Clearing them ties the start message checked below
    // to the reset.
    rig.bench.sent.clear();
    EXPECT_EQ(pk::smu7_fan_ctrl_reset_fan_speed_to_default(rig.hw()), 0);
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_FDO_CTRL2), 11, 3), 1u);
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_start_fan_control));
    // Without microcode control the reset restores the power-on mode.
    rig.set_cap(pk::phm_cap_microcode_fan_control, false);
    // The earlier mode changes went through static mode, so a saved default exists for this call
    // to restore.
    pk::smu7_fan_ctrl_reset_fan_speed_to_default(rig.hw());
    EXPECT_TRUE(rig.h.fan_default_mode);
  });
}

TEST(Smu7Thermal, temperature_alerts_range_and_event_sources) {
  on_machine([&] {
    Rig rig;
    // The reading starts at bit 9 in whole degrees and is returned in thousandths.
    rig.bench.smc(r::smu7_ixCG_MULT_THERMAL_STATUS) = 71u << 9;
    EXPECT_EQ(pk::smu7_thermal_get_temperature(rig.hw()), 71000);
    rig.bench.smc(r::smu7_ixCG_THERMAL_INT) = 0x4u << 24;
    rig.bench.fail[pk::smc_msg_thermal_control_disable] = -5;
    EXPECT_EQ(pk::smu7_thermal_disable_alert(rig.hw()), -5);
    // Bits 24 and 25 are set while bit 26 keeps its value, turning 0x4 into 0x7. The alerts are
    // masked even though the SMC refuses the message and -5 is returned.
    EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_THERMAL_INT), 24, 4), 0x7u);
    pk::phm_temperature_range range{};
    // This limit is in whole degrees and is multiplied by 1000. The one used with pp_table_version
    // 0 further down is already in thousandths and is taken as it is.
    rig.cac().software_shutdown_temp = 90;
    pk::smu7_get_thermal_temperature_range(rig.hw(), &range);
    EXPECT_EQ(range.t_max, 90000);
    // Absolute zero in thousandths of a degree Celsius, so in effect no lower limit.
    EXPECT_EQ(range.t_min, -273150);
    EXPECT_EQ(range.mem_emergency_max, 99000);
    rig.h.pp_table_version = 0;
    rig.d->thermal_temp_setting.temperature_shutdown = 104000;
    pk::smu7_get_thermal_temperature_range(rig.hw(), &range);
    EXPECT_EQ(range.t_max, 104000);
    // Event sources.
    struct Case {
      u32 sources;
      bool controller;
      u32 src, prot_dis;
    } cases[] = {{3, true, 4, 0}, {1, true, 2, 0}, {2, false, 1, 1}, {0, true, 7, 1}, {9, true, 7, 1}};
    for (const Case& c : cases) {
      rig.bench.smc(r::smu7_ixCG_THERMAL_CTRL) = 7;
      // Starting from 0 means that a disable bit found set was written by the call.
      rig.bench.smc(r::smu7_ixGENERAL_PWRMGT) = 0;
      rig.set_cap(pk::phm_cap_thermal_controller, c.controller);
      pk::smu7_set_dpm_event_sources(rig.hw(), c.sources);
      EXPECT_EQ(field(rig.bench.smc(r::smu7_ixCG_THERMAL_CTRL), 0, 3), c.src) << c.sources;
      EXPECT_EQ(field(rig.bench.smc(r::smu7_ixGENERAL_PWRMGT), 2, 1), c.prot_dis) << c.sources;
    }
  });
}

// ---- gating ----

TEST(Smu7Gating, uvd_and_vce_sequences) {
  on_machine([&] {
    Rig rig;
    pk::smu7_powergate_uvd(rig.hw(), true);   // no capability 92
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_uvd_dpm_disable, kNone}}));
    // The block is recorded as gated even though no power-off message was sent.
    EXPECT_TRUE(rig.d->uvd_power_gated);
    rig.bench.sent.clear();
    rig.set_cap(pk::phm_cap_uvd_power_gating);
    // Power has to come up before DPM is enabled on the block, and the exact list comparison fixes
    // that order.
    pk::smu7_powergate_uvd(rig.hw(), false);
    EXPECT_EQ(rig.bench.sent,
              (std::vector<Msg>{{pk::smc_msg_uvd_power_on, 0}, {pk::smc_msg_uvd_dpm_enable, kNone}}));
    EXPECT_TRUE(rig.bench.called("update_smc_table 0"));
    rig.bench.sent.clear();
    pk::smu7_powergate_vce(rig.hw(), false);   // no capability 94
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_vce_dpm_enable, kNone}}));
    EXPECT_TRUE(rig.bench.called("update_smc_table 1"));
    rig.bench.sent.clear();
    rig.set_cap(pk::phm_cap_vce_power_gating);
    // Gating runs the other way round: DPM is disabled first, then power is removed.
    pk::smu7_powergate_vce(rig.hw(), true);
    EXPECT_EQ(rig.bench.sent,
              (std::vector<Msg>{{pk::smc_msg_vce_dpm_disable, kNone}, {pk::smc_msg_vce_power_off, kNone}}));
    EXPECT_TRUE(rig.d->vce_power_gated);
    rig.bench.sent.clear();
    // Both blocks are powered up whatever their state: UVD was already ungated above and still
    // gets its power-on. No DPM message goes with it.
    EXPECT_EQ(pk::smu7_disable_clock_power_gating(rig.hw()), 0);
    EXPECT_FALSE(rig.d->vce_power_gated);
    EXPECT_FALSE(rig.d->uvd_power_gated);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_uvd_power_on, 0}, {pk::smc_msg_vce_power_on, kNone}}));
  });
}

TEST(Smu7Gating, clock_gating_message_ids) {
  // In the low byte the upper digit selects which states may change and the lower digit gives
  // their wanted values. 0x31 selects both, so one is turned on through 0x260 and the other off
  // through 0x261. 0x13 asks for both but selects one, so a single message goes out. The last two
  // ids have an unknown group and a block unknown in its group.
  struct Case {
    u32 id;
    int rc;
    std::vector<Msg> sent;
  } cases[] = {
      {0x10000100u | 0x31, 0, {{0x260, 0x10000}, {0x261, 0x20000}}},
      {0x20000400u | 0x20, 0, {}},
      {0x20002000u | 0x13, 0, {{0x260, 0x10}}},
      {0x20000800u | 0x22, 0, {{0x260, 0x200}}},
      {0x10000200u | 0x33, 0, {{0x260, 0x1C0000}}},
      {0x30000100u | 0x11, -22, {}},
      {0x10002000u | 0x11, -22, {}},
  };
  on_machine([&] {
    for (const Case& c : cases) {
      Rig rig;
      EXPECT_EQ(pk::smu7_update_clock_gatings(rig.hw(), &c.id), c.rc) << std::hex << c.id;
      EXPECT_EQ(rig.bench.sent, c.sent) << std::hex << c.id;
    }
    Rig rig;
    // With this feature bit off, the call returns 0 before decoding the id: the same group 3 was
    // refused with -22 in the table above.
    rig.h.feature_mask &= ~(1u << 9);
    const u32 id = 0x30000100u;
    EXPECT_EQ(pk::smu7_update_clock_gatings(rig.hw(), &id), 0);
    EXPECT_TRUE(rig.bench.sent.empty());
    rig.h.feature_mask |= 1u << 9;
    const u32 ok = 0x10000100u | 0x11;
    // The SMC's own -5 is not passed on; the caller sees -22.
    rig.bench.fail[0x260] = -5;
    EXPECT_EQ(pk::smu7_update_clock_gatings(rig.hw(), &ok), -22);
  });
}

TEST(Smu7Gating, compute_unit_gating) {
  on_machine([&] {
    Rig rig;
    // The enable message carries the number of compute units as its parameter, while the disable
    // message needs none.
    rig.adev->gfx.cu_info.number = 36;
    pk::smu7_powergate_gfx(rig.hw(), true);
    pk::smu7_powergate_gfx(rig.hw(), false);
    EXPECT_EQ(rig.bench.sent,
              (std::vector<Msg>{{pk::smc_msg_gfx_cu_pg_enable, 36}, {pk::smc_msg_gfx_cu_pg_disable, kNone}}));
  });
}

}  // namespace s7_thermal_test
