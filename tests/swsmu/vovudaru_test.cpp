// The Vovudaru chip table on its booted board: no GFXOFF or overdrive, the
// firmware window that refuses forcing, the gates of the serial number, DF
// C-state and XGMI power-down, the fan through the thermal block, sensors
// under a RAS interrupt, power profiles and the throttling log.
#include <gtest/gtest.h>

#include "tests/swsmu/compute_fixture.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace vovudaru_test {

using namespace orv;
using ct::ComputeBoard;

// Reads the state that the boot alone left behind and then tries the feature mask call. The clock
// levels checked here are the ones the later forcing test relies on.
TEST(Vovudaru, bring_up_has_no_gfxoff_no_overdrive_and_reads_the_board) {
  ComputeBoard b(ct::kVovudaru);
  // The callback receives a device that is already booted. An ASSERT inside it returns from the
  // callback alone, so a test that changes shared state has to avoid ASSERT until it has put that
  // state back.
  b.run([&](zeduve_device* adev, smu_context* smu) {
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_EQ(adev->pm.pp_feature & 0x8000u, 0u);
    EXPECT_FALSE(smu->od_enabled);
    EXPECT_TRUE(smu->ppt_funcs->is_dpm_running(smu));
    EXPECT_EQ(b.mp1().btc_runs, 2u);   // RunAfllBtc then RunDcBtc
    auto* c = static_cast<vovudaru_dpm_context*>(smu->smu_dpm.dpm_context);
    // Five levels means valid indices 0 to 4. The firmware window test depends on this when it
    // asks for mask 0x20, which is bit 5, and expects a refusal.
    EXPECT_EQ(c->base.gfx_table.count, 5u);
    EXPECT_TRUE(c->base.gfx_table.is_fine_grained);
    EXPECT_FALSE(c->base.uclk_table.is_fine_grained);
    EXPECT_EQ(c->base.fclk_table.max, 1400u);
    EXPECT_EQ(c->base.vclk_table.count, 0u);   // no VCN tables
    // Standard clocks: GFXCLK level 3, UCLK level 2, SOCCLK level 3.
    EXPECT_EQ(smu->pstate_table.gfxclk_pstate.standard, 1200u);
    EXPECT_EQ(smu->pstate_table.uclk_pstate.standard, 1000u);
    EXPECT_EQ(smu->pstate_table.socclk_pstate.standard, 1000u);
    // The board section after the 16-byte head of the 4.6 table.
    const u8* t = static_cast<const u8*>(smu->smu_table.driver_pptable);
    // Bytes 762 and 763 are joined low byte first, the shift binding tighter than the OR, so the
    // table must hold 0xD0 followed by 0xC0.
    EXPECT_EQ(t[760 + 2] | t[760 + 3] << 8, 0xC0D0);
    EXPECT_EQ(smu->fan_max_rpm, 3500u);
    // Every feature is allowed, in at most two words; a third is refused
    // with the mask left as it was.
    u32 mask[3] = {1, 2, 3};
    // The words start as 1, 2 and 3 so that a partial write before the refusal would show. After
    // the accepted call with two words, the third must still be 3, which proves that the size
    // argument bounds the write.
    EXPECT_EQ(smu->ppt_funcs->get_allowed_feature_mask(smu, mask, 3), -EINVAL);
    EXPECT_EQ(mask[0], 1u);
    EXPECT_EQ(mask[2], 3u);
    EXPECT_EQ(smu->ppt_funcs->get_allowed_feature_mask(smu, mask, 2), 0);
    EXPECT_EQ(mask[0], 0xFFFFFFFFu);
    EXPECT_EQ(mask[1], 0xFFFFFFFFu);
    EXPECT_EQ(mask[2], 3u);
  });
}

TEST(Vovudaru, standard_pstate_clocks_need_every_table_to_have_its_level) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    auto* c = static_cast<vovudaru_dpm_context*>(smu->smu_dpm.dpm_context);
    // The live tables are handed over together with the function that derives the standard clocks,
    // so the shared helper can work on the same tables that function reads.
    ct::check_standard_pstate_boundary(smu, c->base.gfx_table, c->base.uclk_table, c->base.soc_table,
                                       vovudaru_populate_umd_state_clk);
  });
}

// The PPTable is copied out of the VezerIvir table: a table shorter than
// the copy is refused with its size named, before anything is read.
TEST(Vovudaru, pptable_shorter_than_the_copied_table_is_refused) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    smu_table_context* t = &smu->smu_table;
    ASSERT_GE(t->power_play_table_size, vovudaru_pp::kTableBytes);
    void* const bios = t->power_play_table;
    const u32 bios_size = t->power_play_table_size;
    // The copy holds the full kTableBytes even in the row that claims one byte less. The refusal
    // therefore has to come from the size field and not from the memory behind it.
    std::vector<u8> table(static_cast<const u8*>(bios), static_cast<const u8*>(bios) + vovudaru_pp::kTableBytes);
    // Snapshot of the table as the boot filled it. A successful setup has to rebuild these bytes
    // after the loop has zeroed the destination.
    std::vector<u8> before(static_cast<const u8*>(t->driver_pptable),
                           static_cast<const u8*>(t->driver_pptable) + vovudaru_pp::kPptableBytes);
    void* const driver = t->driver_pptable;
    // The middle row has a long enough table but no destination. It expects the same error and the
    // same printed line as the short table, so both conditions share one refusal.
    struct Row {
      u32 size;
      bool driver_table;
      int want;
    } rows[] = {{vovudaru_pp::kTableBytes - 1, true, -EINVAL},
                {vovudaru_pp::kTableBytes, false, -EINVAL},
                {vovudaru_pp::kTableBytes, true, 0}};
    for (const Row& r : rows) {
      SCOPED_TRACE(r.size);
      t->power_play_table = table.data();
      t->power_play_table_size = r.size;
      t->driver_pptable = r.driver_table ? driver : nullptr;
      // Clears through the saved pointer, because t->driver_pptable may be null in this row.
      // Without the clearing, bytes left by the boot would pass for a fresh copy.
      memset(driver, 0, vovudaru_pp::kPptableBytes);
      const size_t from = b.line_count();
      EXPECT_EQ(vovudaru_setup_pptable(smu), r.want);
      // The real destination goes back before the comparison, so the next row and the code after
      // the test find it again.
      t->driver_pptable = driver;
      const bool copied = memcmp(driver, before.data(), before.size()) == 0;
      EXPECT_EQ(copied, r.want == 0);
      EXPECT_EQ(b.printed_since(from, "zeduve: VezerIvir table of " + std::to_string(r.size) + " bytes is too short!"),
                r.want != 0);
    }
    // The BIOS pointer must be restored before the callback ends, since the vector behind the
    // substitute is freed there. The loop uses EXPECT throughout so that a failed row still
    // reaches this point.
    t->power_play_table = bios;
    t->power_play_table_size = bios_size;
  });
}

TEST(Vovudaru, firmware_54_18_to_54_26_refuses_forcing) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    // A version packs one byte per part: 0x361200 is 0x36, 0x12, 0x00, or 54.18.0. The rows sit on
    // both edges of the window: 54.17.255 and 54.26.1 pass, while 54.18.0 and 54.26.0 are refused.
    struct Case {
      u32 version;
      bool refused;
    } cases[] = {{0x3611FF, false}, {0x361200, true}, {0x361A00, true}, {0x361A01, false}};
    const char* line = "zeduve: Forcing clock level is not supported with 54.18 - 54.26(included) SMU firmwares";
    for (const Case& c : cases) {
      b.set_version(smu, c.version);
      size_t from = b.line_count();
      EXPECT_EQ(vovudaru_set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD),
                c.refused ? -EOPNOTSUPP : 0)
          << std::hex << c.version;
      // The line must appear exactly when the call is refused, so a warning on an accepted version
      // fails the test as well. The mark is then taken again to keep the two calls' lines apart.
      EXPECT_EQ(b.printed_since(from, line), c.refused);
      from = b.line_count();
      EXPECT_EQ(vovudaru_force_clk_levels(smu, SMU_SCLK, 0x3), c.refused ? -EOPNOTSUPP : 0);
      EXPECT_EQ(b.printed_since(from, line), c.refused);
      // Automatic is never refused.
      EXPECT_EQ(vovudaru_set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_AUTO), 0);
    }
    b.set_version(smu, 0x361A01);
    EXPECT_EQ(vovudaru_force_clk_levels(smu, SMU_SCLK, 0x20), -EINVAL);   // level 5 of 5
    // 0x12 sets bits 1 and 4. The lowest set bit picks the soft minimum and the highest the soft
    // maximum, giving level 1 at 800 and level 4 at 1500.
    EXPECT_EQ(vovudaru_force_clk_levels(smu, SMU_SCLK, 0x12), 0);
    EXPECT_EQ(b.mp1().soft_min, 800u);
    EXPECT_EQ(b.mp1().soft_max, 1500u);
    // Bit 0 names an existing memory clock level, so this refusal concerns the clock type and not
    // the range of the mask.
    EXPECT_EQ(vovudaru_force_clk_levels(smu, SMU_MCLK, 1), -EINVAL);
    // A failed version read is returned.
    smu->smc_fw_version = 0;
    // With the stored version zeroed, the driver has to ask the firmware again and so meets this
    // fault. A version still held would hide it.
    b.mp1().fault_message(SMU_MSG_GetSmuVersion, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    const size_t from = b.line_count();
    EXPECT_EQ(vovudaru_force_clk_levels(smu, SMU_SCLK, 1), -EIO);
    EXPECT_TRUE(b.printed_since(from, "zeduve: Failed to get smu version!"));
    b.mp1().clear_faults();
    b.set_version(smu, 0x361A01);
  });
}

TEST(Vovudaru, serial_df_cstate_and_xgmi_follow_their_firmware_versions) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    auto* c = static_cast<vovudaru_dpm_context*>(smu->smu_dpm.dpm_context);
    // The boot's firmware (54.26.1) gave the serial number already.
    EXPECT_EQ(c->unique_id, 0x0000BEEF00C0FFEEull);
    // Cleared because the boot had already filled it. Otherwise the check after the refused read
    // could not tell an untouched field from a new read.
    c->unique_id = 0;
    // 0x3616FF is 54.22.255, the last value before 54.23.0. Both the serial read and the XGMI call
    // are tried against it, with one line mark covering the two messages.
    b.set_version(smu, 0x3616FF);
    size_t from = b.line_count();
    vovudaru_get_unique_id(smu);
    EXPECT_TRUE(b.printed_since(from, "zeduve: ReadSerial is only supported by PMFW 54.23.0 and onwards"));
    EXPECT_EQ(c->unique_id, 0u);
    EXPECT_EQ(vovudaru_allow_xgmi_power_down(smu, true), -EINVAL);
    EXPECT_TRUE(b.printed_since(from, "zeduve: XGMI power down control is only supported by PMFW 54.23.0 and onwards"));
    b.set_version(smu, 0x361700);
    vovudaru_get_unique_id(smu);
    EXPECT_EQ(c->unique_id, 0x0000BEEF00C0FFEEull);
    // The text is the id in lower case hex without leading zeros: the 64-bit value starts with
    // 0000, yet the string has 12 digits and not 16.
    EXPECT_STREQ(c->serial, "beef00c0ffee");
    ASSERT_EQ(vovudaru_allow_xgmi_power_down(smu, true), 0);
    EXPECT_EQ(b.mp1().xgmi_power_down, 1u);
    ASSERT_EQ(vovudaru_allow_xgmi_power_down(smu, false), 0);
    EXPECT_EQ(b.mp1().xgmi_power_down, 0u);
    // 0x360EFF is 54.14.255, just below the 54.15.0 that the DF C-state call needs; 0x360F00 below
    // is the first accepted version.
    b.set_version(smu, 0x360EFF);
    from = b.line_count();
    EXPECT_EQ(vovudaru_set_df_cstate(smu, 1), -EINVAL);
    EXPECT_TRUE(b.printed_since(from, "zeduve: DFCstateControl is only supported by PMFW 54.15.0 and onwards"));
    b.set_version(smu, 0x360F00);
    ASSERT_EQ(vovudaru_set_df_cstate(smu, 1), 0);
    EXPECT_EQ(b.mp1().df_cstate, 1u);
    b.set_version(smu, 0x361A01);
  });
}

TEST(Vovudaru, fan_through_the_thermal_registers) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    using namespace vovudaru_regs;
    // Seeds the three low bits, which lie outside the period field, so the test can see that
    // setting a speed preserves them.
    b.poke(THM_HWIP, THM_TACH_CTRL, 0x5);
    ASSERT_EQ(vovudaru_set_fan_speed_rpm(smu, 1), 0);
    // The period starts at bit 3 and is 1500000000 / (8 * rpm). At 1 rpm that is 187500000, which
    // still fits the 29 bits available.
    EXPECT_EQ(b.reg(THM_HWIP, THM_TACH_CTRL) >> 3, 187500000u);
    EXPECT_EQ(b.reg(THM_HWIP, THM_TACH_CTRL) & 7, 5u);
    EXPECT_EQ((b.reg(THM_HWIP, THM_FDO_CTRL2) >> 11) & 7, 5u);
    const u32 before = b.reg(THM_HWIP, THM_TACH_CTRL);
    // Both values would make the divisor zero: 8 * 0 directly, and 8 * 0x20000000 because it is
    // 2^32 and wraps to 0 in 32 bits. The register must keep its earlier value.
    for (u32 rpm : {0u, 0x20000000u}) EXPECT_EQ(vovudaru_set_fan_speed_rpm(smu, rpm), -EINVAL) << rpm;
    EXPECT_EQ(b.reg(THM_HWIP, THM_TACH_CTRL), before);
    // Automatic control reports the firmware's speed; manual reads the tachometer.
    u32 v = 0;
    ASSERT_EQ(vovudaru_get_fan_speed_rpm(smu, &v), 0);
    EXPECT_EQ(v, 2100u);
    // Clears the bit in the driver's own bitmap and sends nothing to the firmware. That is enough
    // to switch the readings below from the firmware's figure to the registers.
    smu->smu_feature.enabled &= ~(u64{1} << 22);   // FAN_CONTROL's chip bit
    // Sets a full-scale duty of 200, a current duty of 100 and a tachometer period of 500000, the
    // inputs to the sums below.
    b.mp1().set_vovudaru_fan(200, 100, 500000);
    ASSERT_EQ(vovudaru_set_fan_speed_pwm(smu, 300), 0);
    // A request of 300 is capped at 255 and then scaled: 255 * 200 / 255 = 200. Uncapped it would
    // have come to 235.
    EXPECT_EQ(b.reg(THM_HWIP, THM_FDO_CTRL0) & 0xFF, 200u);
    EXPECT_EQ((b.reg(THM_HWIP, THM_FDO_CTRL2) >> 11) & 7, 1u);
    ASSERT_EQ(vovudaru_get_fan_speed_pwm(smu, &v), 0);
    // 100 * 255 / 200 is 127.5, and integer division drops the half, so 127 is expected.
    EXPECT_EQ(v, 100u * 255 / 200);
    ASSERT_EQ(vovudaru_get_fan_speed_rpm(smu, &v), 0);
    // The same constant as in the write path, divided here by the period itself: 1500000000 /
    // 500000 = 3000 rpm.
    EXPECT_EQ(v, 1500000000u / 500000);
    // With all three values zero, the scale and the period can't serve as divisors. Setting a duty
    // is then an error, while both readings succeed and report 0.
    b.mp1().set_vovudaru_fan(0, 0, 0);
    EXPECT_EQ(vovudaru_set_fan_speed_pwm(smu, 10), -EINVAL);
    ASSERT_EQ(vovudaru_get_fan_speed_pwm(smu, &v), 0);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(vovudaru_get_fan_speed_rpm(smu, &v), 0);
    EXPECT_EQ(v, 0u);
  });
}

TEST(Vovudaru, sensors_read_nothing_while_the_ras_interrupt_is_raised) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    // Pairs of sensor id and expected raw value. The last pair expects 3500, the same figure as
    // fan_max_rpm after the boot. The list is reused below to show that none of these ids gets
    // past the interrupt check.
    const u32 cases[][2] = {{ZEDUVE_PP_SENSOR_GPU_LOAD, 42},   {ZEDUVE_PP_SENSOR_MEM_LOAD, 17},
                            {ZEDUVE_PP_SENSOR_GPU_TEMP, 40000}, {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 55000},
                            {ZEDUVE_PP_SENSOR_MEM_TEMP, 65000}, {ZEDUVE_PP_SENSOR_GPU_POWER, 250u << 8},
                            {ZEDUVE_PP_SENSOR_GFX_SCLK, 120000}, {ZEDUVE_PP_SENSOR_GFX_MCLK, 120000},
                            {22, 3500}};
    for (const auto& c : cases) {
      u32 v = 0, size = 0;
      ASSERT_EQ(vovudaru_read_sensor(smu, c[0], &v, &size), 0) << c[0];
      EXPECT_EQ(v, c[1]) << c[0];
    }
    u32 v = 0, size = 0;
    EXPECT_EQ(vovudaru_read_sensor(smu, ZEDUVE_PP_SENSOR_STABLE_PSTATE_SCLK, &v, &size), -EOPNOTSUPP);
    // The switch takes no device, so it is not tied to this board and has to be lowered before the
    // test ends. Until then the checks are EXPECT, which lets a failure still reach the reset.
    zeduve_ras_raise_intr_for_test(true);
    for (const auto& c : cases) {
      // Marker values that no successful read would leave in place. The call returns 0 yet must
      // leave both outputs alone and send no message, so a caller can't tell from the result that
      // nothing was read.
      v = 0x5A5A;
      size = 9;
      const size_t msgs = b.mp1().trace().size();
      EXPECT_EQ(vovudaru_read_sensor(smu, c[0], &v, &size), 0);
      EXPECT_EQ(v, 0x5A5Au);
      EXPECT_EQ(size, 9u);
      EXPECT_EQ(b.mp1().trace().size(), msgs);
    }
    char buf[16];
    // The result is the buffer's offset within its 4096-byte page, the position where text would
    // have started. Nothing is added to it, so the 16-byte buffer is enough.
    EXPECT_EQ(vovudaru_print_clk_levels(smu, SMU_SCLK, buf), int(reinterpret_cast<uintptr_t>(buf) & 4095));
    zeduve_ras_raise_intr_for_test(false);
  });
}

TEST(Vovudaru, power_profiles_keep_the_old_mode_on_a_refused_one) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The profile number is read from the element that the size argument indexes: in[0] with size
    // 0 here, and custom[10] with size 10 further down.
    long in[11] = {};
    in[0] = PP_SMC_POWER_PROFILE_COMPUTE;
    ASSERT_EQ(vovudaru_set_power_profile_mode(smu, in, 0), 0);
    EXPECT_EQ(smu->power_profile_mode, u32(PP_SMC_POWER_PROFILE_COMPUTE));
    EXPECT_EQ(b.mp1().trace().back().arg, 1u << 3);
    // The first two are known profiles that this chip doesn't map, the last two lie outside the
    // range. All are refused with the old profile kept, but the invalid mode line is printed just
    // for 7 and -1.
    for (long p : {long(PP_SMC_POWER_PROFILE_FULLSCREEN3D), long(PP_SMC_POWER_PROFILE_VR), 7L, -1L}) {
      in[0] = p;
      const size_t from = b.line_count();
      EXPECT_EQ(vovudaru_set_power_profile_mode(smu, in, 0), -EINVAL) << p;
      EXPECT_EQ(smu->power_profile_mode, u32(PP_SMC_POWER_PROFILE_COMPUTE)) << p;
      EXPECT_EQ(b.printed_since(from, "zeduve: Invalid power profile mode"), p > 6 || p < 0) << p;
    }
    // Custom input 1 (memory block) lands in the block at 36.
    long custom[11] = {1, 60, 3, 1, 900, 2, 1100, 7, 8, 9, PP_SMC_POWER_PROFILE_CUSTOM};
    // The first input selects the block and the next nine are its settings, so 60 lands at offset
    // 36 + 2 and the last one, 9, at 36 + 32.
    ASSERT_EQ(vovudaru_set_power_profile_mode(smu, custom, 10), 0);
    const std::vector<u8>& coeff = b.mp1().received[10];
    ASSERT_EQ(coeff.size(), 124u);
    EXPECT_EQ(coeff[36 + 2], 60);
    EXPECT_EQ(coeff[36 + 6], 3);
    // A 16-bit field stored low byte first: 900 is 0x0384, so byte 46 holds 0x84 and byte 47 holds
    // 0x03.
    EXPECT_EQ(coeff[36 + 10] | coeff[36 + 11] << 8, 900);
    EXPECT_EQ(coeff[36 + 12] | coeff[36 + 13] << 8, 1100);
    EXPECT_EQ(coeff[36 + 32], 9);
    EXPECT_EQ(coeff[2], 0);   // the GFX block is untouched
    EXPECT_EQ(b.mp1().trace().back().arg, 1u << 4);
    EXPECT_EQ(smu->power_profile_mode, u32(PP_SMC_POWER_PROFILE_CUSTOM));
    // A failed workload message keeps the profile.
    b.mp1().fault_message(SMU_MSG_SetWorkloadMask, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    in[0] = PP_SMC_POWER_PROFILE_VIDEO;
    const size_t from = b.line_count();
    EXPECT_EQ(vovudaru_set_power_profile_mode(smu, in, 0), -EIO);
    // Video is workload 2 on this chip. The custom profile must survive the failure, so the new
    // mode may be stored only after the firmware has accepted the message.
    EXPECT_TRUE(b.printed_since(from, "zeduve: Fail to set workload type 2"));
    EXPECT_EQ(smu->power_profile_mode, u32(PP_SMC_POWER_PROFILE_CUSTOM));
    b.mp1().clear_faults();
  });
}

// Reading the power profiles fetches the activity coefficients of every
// mapped workload (bootup, power saving, video, compute, custom) from
// firmware 54.13.0 on, older firmware none; no text is written, a NULL
// buffer is refused and a failed fetch stops the walk with its error.
TEST(Vovudaru, power_profile_read_fetches_the_coefficients_of_each_mapped_workload) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The versions are 54.13.0 and 54.12.255, the two sides of the limit. Each argument carries
    // the workload in its upper half and the table number in the lower: compute gives 3 << 16 | 10
    // = 196618.
    struct Case {
      uint32_t version;
      std::vector<uint32_t> args;   // the coefficient fetches: table 10, workload bit << 16
    } cases[] = {
        {0x360D00, {10, 1u << 16 | 10, 2u << 16 | 10, 3u << 16 | 10, 4u << 16 | 10}},
        {0x360CFF, {}},
    };
    for (const Case& c : cases) {
      b.set_version(smu, c.version);
      const size_t from = b.mp1().trace().size();
      char buf[64] = "unchanged";
      EXPECT_EQ(vovudaru_get_power_profile_mode(smu, buf), 0) << c.version;
      EXPECT_STREQ(buf, "unchanged");
      std::vector<uint32_t> args;
      const auto& t = b.mp1().trace();
      // Keeps the table fetches and skips other messages, so a version query in between doesn't
      // disturb the comparison, while the order of the workloads still counts.
      for (size_t i = from; i < t.size(); i++)
        if (t[i].generic == SMU_MSG_TransferTableSmu2Dram) args.push_back(t[i].arg);
      EXPECT_EQ(args, c.args) << std::hex << c.version;
    }
    const size_t from = b.mp1().trace().size();
    EXPECT_EQ(vovudaru_get_power_profile_mode(smu, nullptr), -EINVAL);
    // No new trace entry means that the null check comes before the first message.
    EXPECT_EQ(b.mp1().trace().size(), from);
    b.set_version(smu, 0x361A01);
    b.mp1().fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    char buf[8];
    const size_t line = b.line_count();
    const size_t at = b.mp1().trace().size();
    EXPECT_EQ(vovudaru_get_power_profile_mode(smu, buf), -EIO);
    EXPECT_TRUE(b.printed_since(line, "[vovudaru_get_power_profile_mode] Failed to get activity monitor!"));
    EXPECT_EQ(b.count_since(at, SMU_MSG_TransferTableSmu2Dram), 1u) << "the walk stops at the first failure";
    b.mp1().clear_faults();
  });
}

TEST(Vovudaru, throttling_log_joins_the_seven_labels) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    const char* prefix = "zeduve: WARN: GPU thermal throttling temperature reached, expect performance decrease. ";
    // Bits 2 to 6, 16 and 17 carry the labels in that order. 0x20008 is bits 3 and 17, hence HBM
    // and VR1 HOT. 0x3 has no labelled bit, and the line is still printed with nothing between the
    // prefix and the full stop.
    struct Case {
      u32 status;
      std::string text;
    } cases[] = {{0x3007C, "GPU and HBM and VR of GFX rail and VR of HBM rail and VR of SOC rail and VR0 HOT and VR1 HOT"},
                 {0x20008, "HBM and VR1 HOT"},
                 {0x3, ""}};
    for (const Case& c : cases) {
      b.mp1().set_metrics32(40, c.status);
      // Makes the held metrics count as expired, so the status just written is fetched. Otherwise
      // a quick second pass could log the previous row's bits.
      smu->smu_table.metrics_time = 0;
      const size_t from = b.line_count();
      vovudaru_log_thermal_throttling_event(smu);
      EXPECT_TRUE(b.printed_since(from, prefix + c.text + ".")) << std::hex << c.status;
    }
    void* table = nullptr;
    // Firmware bits 1 and 16 come out as bits 35 and 44 of the 64-bit status. The last loop value,
    // 0x3, lacks bit 16, so a stale copy of the metrics would fail the check.
    b.mp1().set_metrics32(40, 0x2 | 0x10000);
    // Success returns the size of the structure in bytes, not 0.
    ASSERT_EQ(vovudaru_get_gpu_metrics(smu, &table), 120);
    const auto* g = static_cast<const gpu_metrics_v1_3*>(table);
    EXPECT_EQ(g->indep_throttle_status, (u64{1} << 35) | (u64{1} << 44));
    EXPECT_EQ(g->current_fan_speed, 2100u);
    EXPECT_EQ(g->average_mm_activity, 9u);
    EXPECT_EQ(g->energy_accumulator, 77777u);
  });
}

// The light SBR request goes to the firmware as LightSBR with 1 or 0, and a
// refusal is the result.  The PPTable dump prints its head line and then
// the fields from the table the driver holds, clock descriptors as blocks.
TEST(Vovudaru, light_sbr_goes_to_the_firmware_and_the_pptable_dump_prints_the_table) {
  ComputeBoard b(ct::kVovudaru);
  b.run([&](zeduve_device*, smu_context* smu) {
    for (const bool on : {true, false}) {
      const size_t from = b.mp1().trace().size();
      EXPECT_EQ(smu_set_light_sbr(smu, on), 0);
      // Comparing the whole list shows that the request costs exactly one message, with nothing
      // sent before or after it.
      ASSERT_EQ(b.messages_since(from), std::vector<u32>{SMU_MSG_LightSBR});
      EXPECT_EQ(b.mp1().trace().back().arg, on ? 1u : 0u);
    }
    b.mp1().fault_message(SMU_MSG_LightSBR, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_NE(smu_set_light_sbr(smu, true), 0);
    b.mp1().clear_faults();
    // Taking the lock succeeds only if the refused request released it on its error path. It is
    // given back at once because the calls that follow may need it.
    EXPECT_TRUE(mutex_trylock(&smu->lock));
    mutex_unlock(&smu->lock);

    ASSERT_NE(smu->ppt_funcs->dump_pptable, nullptr);
    const u8* t = static_cast<const u8*>(smu->smu_table.driver_pptable);
    ASSERT_NE(t, nullptr);
    size_t from = b.line_count();
    smu->ppt_funcs->dump_pptable(smu);
    const std::vector<std::string> lines = b.lines_from(from);
    ASSERT_EQ(lines.size(), 34u);
    char want[96];
    EXPECT_EQ(lines[0], "zeduve: Dumped PPTable:");
    ::snprintf(want, sizeof want, "zeduve: Version = 0x%08x", unsigned(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24));
    EXPECT_EQ(lines[1], want);
    for (int i = 0; i < 4; i++) {
      ::snprintf(want, sizeof want, "zeduve: SocketPowerLimitAc[%d] = %d", i, t[12 + 2 * i] | t[13 + 2 * i] << 8);
      EXPECT_EQ(lines[2 + i], want);
    }
    EXPECT_EQ(lines[9], "zeduve: [PPCLK_GFXCLK]");
    EXPECT_EQ(lines[29], "zeduve: [PPCLK_FCLK]");
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The value after 0x is left open.
    EXPECT_EQ(lines[10].rfind("zeduve:     .VoltageMode          = 0x", 0), 0u);
    ::snprintf(want, sizeof want, "zeduve: FanMaximumRpm = %d", int(smu->fan_max_rpm));
    EXPECT_EQ(lines[33], want);
    // Without a table only the head line.
    void* held = smu->smu_table.driver_pptable;
    smu->smu_table.driver_pptable = nullptr;
    from = b.line_count();
    smu->ppt_funcs->dump_pptable(smu);
    EXPECT_EQ(b.lines_from(from), std::vector<std::string>{"zeduve: Dumped PPTable:"});
    // The table goes back before the callback ends, so whatever runs afterwards finds the pointer
    // the driver held.
    smu->smu_table.driver_pptable = held;
  });
}

}  // namespace vovudaru_test
