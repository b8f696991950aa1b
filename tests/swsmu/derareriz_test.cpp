// The Derareriz chip table on its booted board: the maps against the
// firmware's numbering, forced levels, determinism and the manual range,
// the board power calibration and mode-2 reset by firmware version, the
// 24-command I2C request, HBM bad pages, the secondary die, sensors,
// metrics, the serial number and the throttling log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/kernel/i2c.h"
#include "include/kernel/timer.h"
#include "tests/swsmu/compute_fixture.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace derareriz_test {

using namespace orv;
using ct::ComputeBoard;

// Every message and table of the driver's map is the firmware's own number.
TEST(Derareriz, maps_match_the_firmware_numbering) {
  // Both pairs in the braced list must have the same type for it to be deduced, so the two chip
  // setters have to share one signature and the two numberings one type.
  for (const auto& [chip, numbering] :
       {std::pair{&derareriz_set_ppt_funcs, &sim::mp1_derareriz_numbering()},
        std::pair{&vovudaru_set_ppt_funcs, &sim::mp1_vovudaru_numbering()}}) {
    // No board is booted here: the setter runs on a zeroed record, and its message and table maps
    // are then turned into the same form as the firmware's numbering.
    smu_context s{};
    chip(&s);
    const sim::Mp1Numbering mine = sim::mp1_numbering_of(s.message_map, s.table_map);
    // Sorting copies makes the comparison independent of map order, while whole vectors are still
    // compared, so a missing, extra or doubled entry on either side fails.
    auto sorted = [](std::vector<std::pair<uint32_t, uint32_t>> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    EXPECT_EQ(sorted(mine.messages), sorted(numbering->messages));
    EXPECT_EQ(sorted(mine.tables), sorted(numbering->tables));
  }
}

TEST(Derareriz, bring_up_reads_the_board_and_enables_its_features) {
  ComputeBoard b(ct::kDerareriz);
  // The body runs on the kernel thread after the driver is up, so its checks see the state that
  // device init left behind and not values the test has set.
  b.run([&](zeduve_device* adev, smu_context* smu) {
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_TRUE(smu->ppt_funcs->is_dpm_running(smu));
    EXPECT_EQ(smu->smu_table.thermal_controller_type, 1u);
    const u8* t = static_cast<const u8*>(smu->smu_table.driver_pptable);
    ASSERT_NE(t, nullptr);
    // The shift binds tighter than the or, so each pair of bytes is joined little-endian: bytes
    // 592 to 595 are 00 00 D0 C0, which gives 0x0000 for the low half and 0xC0D0 for the high
    // half.
    EXPECT_EQ(t[592] | t[593] << 8, 0x0000);   // board word 0 low half 0xC0D00000
    EXPECT_EQ(t[594] | t[595] << 8, 0xC0D0);
    auto* dc = static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context);
    EXPECT_EQ(dc->gfx_table.count, 2u);
    EXPECT_EQ(dc->gfx_table.min, 500u);
    EXPECT_EQ(dc->gfx_table.max, 1700u);
    EXPECT_EQ(dc->soc_table.count, 5u);
    EXPECT_EQ(dc->uclk_table.max, 1600u);
    EXPECT_EQ(dc->fclk_table.count, 3u);
    // Too few GFX levels for a standard clock: each is its minimum.
    EXPECT_EQ(smu->pstate_table.gfxclk_pstate.standard, 500u);
    EXPECT_EQ(smu->pstate_table.socclk_pstate.peak, 1200u);
    // The calibration of this firmware ran once.
    EXPECT_EQ(b.mp1().board_calibrations, 1u);
    // Firmware new enough for the calibration, which begins at 0x441D01, is also past 0x441400,
    // where mode-2 reset begins.
    EXPECT_TRUE(smu_mode2_reset_is_support(smu));
  });
}

TEST(Derareriz, sclk_mask_above_the_level_count_is_refused) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // A mask has one bit per level, and its lowest and highest set bits pick the soft minimum and
    // maximum. The table has two levels, 0 at 500 and 1 at 1700. So 0x3 gives 500 to 1700, 0x2
    // pins both ends to 1700, an empty mask falls to level 0 for both, and 0x4 asks for level 2
    // and is refused.
    struct Case {
      u32 mask;
      int result;
      u32 soft_min, soft_max;
    } cases[] = {{0x4, -EINVAL, 0, 0}, {0x3, 0, 500, 1700}, {0x2, 0, 1700, 1700}, {0x0, 0, 500, 500}};
    for (const Case& c : cases) {
      // Both marks are taken before the call, because the fixture's "since" helpers count from a
      // position; a mark taken later would miss what the call printed or sent.
      const size_t from = b.line_count();
      const size_t msgs = b.mp1().trace().size();
      EXPECT_EQ(derareriz_force_clk_levels(smu, SMU_SCLK, c.mask), c.result) << c.mask;
      if (c.result) {
        EXPECT_TRUE(b.printed_since(from, "zeduve: Clock level specified 2 is over max allowed 1"));
        // The mask is checked before anything is sent, so a refused request leaves the trace at
        // its old length and the firmware's limits as they were.
        EXPECT_EQ(b.mp1().trace().size(), msgs);
      } else {
        EXPECT_EQ(b.messages_since(msgs), (std::vector<u32>{SMU_MSG_SetSoftMinByFreq, SMU_MSG_SetSoftMaxByFreq}));
        EXPECT_EQ(b.mp1().soft_min, c.soft_min);
        EXPECT_EQ(b.mp1().soft_max, c.soft_max);
      }
    }
    // Tables exist for these clocks too, but their levels cannot be forced on this chip, even with
    // a mask naming just level 0.
    for (u32 clk : {u32(SMU_MCLK), u32(SMU_SOCCLK), u32(SMU_FCLK)}) EXPECT_EQ(derareriz_force_clk_levels(smu, clk, 1), -EINVAL);
    EXPECT_EQ(derareriz_force_clk_levels(smu, SMU_PCIE, 1), 0);
  });
}

TEST(Derareriz, determinism_pins_a_max_within_the_table_and_refuses_0) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    auto* dc = static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context);
    // The level is written straight into the record, with no level change sent to the firmware.
    // The range function reads it to choose its path, and under AUTO it refuses even 600 to 1000,
    // which lies inside the table.
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
    EXPECT_EQ(derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, 600, 1000), -EINVAL);
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM;
    // The table runs from 500 to 1700, so 499 and 1701 are the nearest values outside it, and 0
    // shows that a zero maximum is not taken as "no limit".
    for (u32 max : {0u, 499u, 1701u}) {
      const size_t from = b.line_count();
      const size_t msgs = b.mp1().trace().size();
      EXPECT_EQ(derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, 0, max), -EINVAL) << max;
      EXPECT_TRUE(b.printed_since(from, "zeduve: Invalid max frequency " + std::to_string(max) +
                                            " MHz specified for determinism"));
      EXPECT_EQ(b.mp1().trace().size(), msgs);
    }
    const size_t msgs = b.mp1().trace().size();
    // The minimum passed as 0 is not used in determinism: the current minimum afterwards is the
    // table's 500, and the 1200 alone decides the pinned clock.
    ASSERT_EQ(derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, 0, 1200), 0);
    // The exact sequence is compared. Here the maximum goes out before the minimum, while
    // derareriz_force_clk_levels sends the minimum first, and determinism is enabled once both
    // limits are out.
    EXPECT_EQ(b.messages_since(msgs), (std::vector<u32>{SMU_MSG_SetSoftMaxByFreq, SMU_MSG_SetSoftMinByFreq,
                                                        SMU_MSG_EnableDeterminism}));
    EXPECT_EQ(b.mp1().determinism_max, 1200u);
    EXPECT_EQ(dc->gfx_curr_min, 500u);
    EXPECT_EQ(dc->gfx_curr_max, 1200u);
    // Determinism applies to the graphics clock, so the same request for UCLK is refused while the
    // level is still determinism.
    EXPECT_EQ(derareriz_set_soft_freq_limited_range(smu, SMU_UCLK, 0, 1200), -EINVAL);
    // Leaving determinism disables it and restores the table maximum.
    ASSERT_EQ(derareriz_set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_AUTO), 0);
    EXPECT_EQ(b.mp1().determinism_max, 0u);
    // The test stores the new level itself, and only after the call: during the call the record
    // must still say determinism, so that the function can tell it is being left.
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
    EXPECT_EQ(dc->gfx_curr_max, 1700u);
    // Determinism itself sends nothing.
    const size_t at = b.mp1().trace().size();
    EXPECT_EQ(derareriz_set_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM), 0);
    EXPECT_EQ(b.mp1().trace().size(), at);
    EXPECT_EQ(derareriz_set_performance_level(smu, 0x400), -EINVAL);
  });
}

TEST(Derareriz, manual_range_edit_and_commit) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    auto* dc = static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context);
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    // An edit is a pair of values: the first picks the bound, 0 for the minimum and 1 for the
    // maximum, and the second is the frequency in MHz. The last argument of the call is how many
    // values are passed.
    long in[2] = {0, 600};
    // Edits need two values.
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, in, 1), -EINVAL);
    // Restore takes no values, so a count of 1 is refused here, while the call further down with a
    // null pointer and a count of 0 succeeds.
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_RESTORE_DEFAULT_TABLE, in, 1), -EINVAL);
    // A command the function does not handle answers -ENOSYS, which keeps it apart from the
    // -EINVAL of a known command with wrong values.
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, 9, in, 0), -ENOSYS);
    // Commit without an edit keeps the current range: nothing to send.
    size_t msgs = b.mp1().trace().size();
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_COMMIT_DPM_TABLE, nullptr, 0), 0);
    EXPECT_EQ(b.mp1().trace().size(), msgs);
    EXPECT_EQ(dc->gfx_curr_min, 500u);
    EXPECT_EQ(dc->gfx_curr_max, 1700u);
    // Out-of-table values fall back to the current bound.
    long low[2] = {0, 400}, high[2] = {1, 1800};
    size_t from = b.line_count();
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, low, 2), -EINVAL);
    EXPECT_TRUE(b.printed_since(from, "Minimum GFX clk (400) MHz specified is less than the minimum allowed (500) MHz"));
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, high, 2), -EINVAL);
    EXPECT_TRUE(b.printed_since(from, "Maximum GFX clk (1800) MHz specified is greater than the maximum allowed (1700) MHz"));
    long other[2] = {2, 900};
    // Only 0 and 1 select a bound, so 2 is refused although 900 MHz lies within the table's range.
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, other, 2), -EINVAL);
    long lo[2] = {0, 600}, hi[2] = {1, 1100};
    // The two bounds are edited one at a time and take effect together: it is the commit that
    // sends 600 and 1100 and makes them the current range.
    ASSERT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, lo, 2), 0);
    ASSERT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, hi, 2), 0);
    msgs = b.mp1().trace().size();
    ASSERT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_COMMIT_DPM_TABLE, nullptr, 0), 0);
    // The frequency in MHz is in the low 16 bits, so the rest of the argument is masked off before
    // comparing.
    EXPECT_EQ(b.mp1().soft_min & 0xFFFF, 600u);
    EXPECT_EQ(b.mp1().soft_max & 0xFFFF, 1100u);
    EXPECT_EQ(dc->gfx_curr_min, 600u);
    EXPECT_EQ(dc->gfx_curr_max, 1100u);
    // The same range again sends nothing; min not below max is refused.
    msgs = b.mp1().trace().size();
    // This relies on the commit above having stored 600 and 1100 as the current range; the request
    // is compared with that stored range and not with the firmware.
    EXPECT_EQ(derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, 600, 1100), 0);
    EXPECT_EQ(b.mp1().trace().size(), msgs);
    from = b.line_count();
    // Equal ends are the boundary case: 900 to 900 lies inside the table, but the minimum must be
    // strictly less than the maximum.
    EXPECT_EQ(derareriz_set_soft_freq_limited_range(smu, SMU_GFXCLK, 900, 900), -EINVAL);
    EXPECT_TRUE(b.printed_since(from, "zeduve: Minimum GFX clk should be less than the maximum allowed clock"));
    // Restore sends the table range.
    ASSERT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_RESTORE_DEFAULT_TABLE, nullptr, 0), 0);
    EXPECT_EQ(dc->gfx_curr_min, 500u);
    EXPECT_EQ(dc->gfx_curr_max, 1700u);
    // Outside manual and determinism nothing is edited or sent.
    smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
    // The stored minimum is cleared first so that a wrongly accepted edit would show as 600. The
    // edit itself was valid under the manual level, so the refusal comes from the level alone.
    dc->gfx_custom_min = 0;
    msgs = b.mp1().trace().size();
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, lo, 2), -EINVAL);
    EXPECT_EQ(dc->gfx_custom_min, 0u);
    EXPECT_EQ(derareriz_od_edit_dpm_table(smu, PP_OD_COMMIT_DPM_TABLE, nullptr, 0), -EINVAL);
    EXPECT_EQ(b.mp1().trace().size(), msgs);
  });
}

TEST(Derareriz, board_power_calibration_from_0x441D01) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The versions sit one below the threshold, on it, and well above it, so the comparison must
    // include 0x441D01 itself.
    struct Case {
      u32 version, calibrations;
    } cases[] = {{0x441D00, 0}, {0x441D01, 1}, {0x450000, 1}};
    for (const Case& c : cases) {
      b.set_version(smu, c.version);
      const size_t msgs = b.mp1().trace().size();
      ASSERT_EQ(derareriz_system_features_control(smu, true), 0);
      EXPECT_EQ(b.count_since(msgs, SMU_MSG_BoardPowerCalibration), c.calibrations) << std::hex << c.version;
      // RunDcBtc does not depend on the version: it goes out once per enable, also at 0x441D00
      // where the calibration is skipped.
      EXPECT_EQ(b.count_since(msgs, SMU_MSG_RunDcBtc), 1u);
    }
    // A failed calibration is reported and returned.
    b.mp1().fault_message(SMU_MSG_BoardPowerCalibration, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    const size_t from = b.line_count();
    // The last case left the version at 0x450000, so the calibration is still attempted here and
    // the model's FAIL answer comes back as -EIO.
    EXPECT_EQ(derareriz_system_features_control(smu, true), -EIO);
    EXPECT_TRUE(b.printed_since(from, "zeduve: Board power calibration failed!"));
    b.mp1().clear_faults();
    b.set_version(smu, 0x441D01);
  });
}

TEST(Derareriz, standard_pstate_clocks_need_every_table_to_have_its_level) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    auto* dc = static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context);
    // The tables go in by reference because the populate function reads the live ones. Counts of
    // 4, 3 and 4 are just enough and give 103, 202 and 303; with one level fewer in a single
    // table, such as 3 for GFXCLK, all three fall to their minimums of 10, 20 and 30.
    ct::check_standard_pstate_boundary(smu, dc->gfx_table, dc->uclk_table, dc->soc_table,
                                       derareriz_populate_umd_state_clk);
  });
}

TEST(Derareriz, mode2_reset_by_firmware_version) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // Below 0x441400 nothing is sent and the reset reports that none happened.
    b.set_version(smu, 0x4413FF);
    // 0x4413FF is the last version below the threshold, and the message must name it in hex as the
    // driver read it.
    size_t from = b.line_count();
    size_t msgs = b.mp1().trace().size();
    EXPECT_EQ(derareriz_mode2_reset(smu), -EOPNOTSUPP);
    EXPECT_TRUE(b.printed_since(from, "zeduve: smu fw 0x4413ff does not support MSG_GfxDeviceDriverReset MSG"));
    EXPECT_EQ(b.count_since(msgs, SMU_MSG_GfxDeviceDriverReset), 0u);
    EXPECT_EQ(b.mp1().mode2_resets, 0u);
    // The device's reset entry reaches it through the power interface.
    EXPECT_EQ(zeduve_dpm_mode2_reset(adev), -EOPNOTSUPP);
    b.set_version(smu, 0x441400);
    msgs = b.mp1().trace().size();
    EXPECT_EQ(derareriz_mode2_reset(smu), 0);
    EXPECT_EQ(b.mp1().mode2_resets, 1u);
    ASSERT_EQ(b.count_since(msgs, SMU_MSG_GfxDeviceDriverReset), 1u);
    // The argument is read from the last traced message, so this check holds only while the reset
    // is the last thing the call sends.
    EXPECT_EQ(b.mp1().trace().back().arg, 2u);
    EXPECT_EQ(zeduve_dpm_mode2_reset(adev), 0);
    // The model's count is cumulative: one reset came from the direct call and the second through
    // the device's entry.
    EXPECT_EQ(b.mp1().mode2_resets, 2u);
    // A virtual function may not send the reset: refused, nothing sent.
    adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    msgs = b.mp1().trace().size();
    // The version still supports the reset at this point, so the refusal is due to the virtual
    // function bit. Its error is -EINVAL, distinct from the -EOPNOTSUPP of old firmware.
    EXPECT_EQ(derareriz_mode2_reset(smu), -EINVAL);
    adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    EXPECT_EQ(b.count_since(msgs, SMU_MSG_GfxDeviceDriverReset), 0u);
    EXPECT_EQ(b.mp1().mode2_resets, 2u);
  });
}

// The previous message's answer is late: the send finds the mailbox busy
// (-62), and waiting for that answer then succeeds, with no failure line.
// An answer that never comes ends the waits with -62.
TEST(Derareriz, mode2_reset_after_a_late_answer_waits_and_succeeds) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // The time-out is shortened so that waits run out quickly, and the old value is kept to be put
    // back at the end.
    const u32 keep = adev->usec_timeout;
    adev->usec_timeout = 10;   // 200 polls per wait
    // The answer has to come later than one wait, so that this send returns -ETIME, yet early
    // enough for the waits made by the reset that follows.
    b.mp1().fault_message(SMU_MSG_TestMessage, {sim::Mp1Model::Fault::Late, 0, 500});
    EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_TestMessage, 1, nullptr), -ETIME);
    // Clearing the fault does not cancel the answer already on its way: the reset below succeeds
    // because that answer still arrives.
    b.mp1().clear_faults();
    size_t msgs = b.mp1().trace().size();
    size_t from = b.line_count();
    EXPECT_EQ(derareriz_mode2_reset(smu), 0);
    // The wait ended on the late answer: no further answer was awaited.
    EXPECT_EQ(b.count_since(msgs, SMU_MSG_GfxDeviceDriverReset), 0u);
    EXPECT_FALSE(b.printed_since(from, "failed to send mode2 message"));
    // Never answered: ten more waits, then the time-out.
    b.mp1().fault_message(SMU_MSG_TestMessage, {sim::Mp1Model::Fault::NoAnswer});
    EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_TestMessage, 1, nullptr), -ETIME);
    msgs = b.mp1().trace().size();
    from = b.line_count();
    const s64 t0 = ktime_get();
    EXPECT_EQ(derareriz_mode2_reset(smu), -ETIME);
    // ktime_get counts nanoseconds, so this bounds the whole run of waits to two seconds and
    // catches a loop that would go on without end.
    EXPECT_LT(ktime_get() - t0, 2 * s64(NSEC_PER_SEC));
    EXPECT_EQ(b.count_since(msgs, SMU_MSG_GfxDeviceDriverReset), 0u);
    EXPECT_FALSE(b.printed_since(from, "failed to send mode2 message"));
    b.mp1().clear_faults();
    adev->usec_timeout = keep;
  });
}

TEST(Derareriz, i2c_builds_one_command_per_byte_and_refuses_more_than_24) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    i2c_adapter adap{};
    // The transfer function is given only the adapter and finds the SMU record through algo_data,
    // so this must be set before the first transfer.
    adap.algo_data = smu;
    for (u32 i = 0; i < 8; i++) b.mp1().eeprom[0x10 + i] = u8(0xA0 + i);
    // A 1-byte write then a 3-byte read: write, restart on the first read, stop on the last.
    u8 addr[1] = {0x10}, data[3] = {};
    i2c_msg msgs[2] = {{0x50, 0, 1, addr}, {0x50, I2C_M_RD, 3, data}};
    // The EEPROM takes a two-byte address; the model reads one byte as the low half.
    ASSERT_EQ(derareriz_i2c_xfer(&adap, msgs, 2), 2);
    // This is a reference to the model's latest request, not a copy, so the checks on it have to
    // come before the next transfer.
    const std::vector<u8>& req = b.mp1().last_i2c_request;
    // The request has a fixed size, however few commands it uses: 4 bytes of header and 24
    // commands of 2 bytes make 52.
    ASSERT_EQ(req.size(), 52u);
    EXPECT_EQ(req[0], 0);
    EXPECT_EQ(req[1], 2);
    // The 7-bit address goes out shifted left by one, so 0x50 becomes 0xA0.
    EXPECT_EQ(req[2], 0xA0);
    EXPECT_EQ(req[3], 4);
    // 0x4 marks the write, 0x2 the restart on the first read, 0 the read in the middle and 0x1 the
    // stop on the last one.
    const u8 cfg[4] = {0x4, 0x2, 0x0, 0x1};
    // Each command is a data byte followed by its configuration byte, so the configurations are at
    // offsets 5, 7, 9 and 11, and the byte written, 0x10, is at offset 4.
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(req[4 + 2 * i + 1], cfg[i]) << i;
    EXPECT_EQ(req[4], 0x10);
    EXPECT_EQ(data[0], 0xA0);
    EXPECT_EQ(data[1], 0xA1);
    EXPECT_EQ(data[2], 0xA2);
    // 2 + 23 bytes need 25 commands: refused before anything is sent.
    u8 w[2] = {0, 0x10}, r[23] = {};
    i2c_msg big[2] = {{0x50, 0, 2, w}, {0x50, I2C_M_RD, 23, r}};
    EXPECT_EQ(derareriz_i2c_commands(big, 2), 25u);
    const u32 requests = b.mp1().i2c_requests;
    const size_t sent = b.mp1().trace().size();
    EXPECT_EQ(derareriz_i2c_xfer(&adap, big, 2), -EINVAL);
    EXPECT_EQ(b.mp1().i2c_requests, requests);
    EXPECT_EQ(b.mp1().trace().size(), sent);
    // Exactly 24 fits.
    big[1].len = 22;
    EXPECT_EQ(derareriz_i2c_xfer(&adap, big, 2), 2);
    EXPECT_EQ(b.mp1().last_i2c_request[3], 24);
  });
}

TEST(Derareriz, secondary_die_reports_no_power_and_refuses_a_limit) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    u32 v = 0, size = 0;
    ASSERT_EQ(derareriz_read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_POWER, &v, &size), 0);
    // The sensor gives power with 8 fractional bits, so 300 reads as 76800.
    EXPECT_EQ(v, 300u << 8);
    EXPECT_EQ(derareriz_set_power_limit(smu, 400), 0);
    EXPECT_EQ(b.mp1().ppt_limit, 400u);
    const u32 mcm = regs::smuio_mmMCM_CONFIG;
    // Changing the register under the running driver is enough to turn this into the secondary
    // die, because the die id is read from it again; the next check makes sure of that before
    // anything depends on it.
    b.poke(SMUIO_HWIP, mcm, 1);
    ASSERT_NE(adev->smuio_funcs->get_die_id(adev), 0u);
    ASSERT_EQ(derareriz_read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_POWER, &v, &size), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(derareriz_set_power_limit(smu, 450), -EINVAL);
    EXPECT_EQ(b.mp1().ppt_limit, 400u);
    // The outputs start at 1 so that the zero checked below must have been written by the call.
    u32 cur = 1, def = 1, max = 1;
    EXPECT_EQ(derareriz_get_power_limit(smu, &cur, &def, &max), 0);
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(max, 500u);
    void* table = nullptr;
    // On success the metrics call returns the size of the table in bytes, here 120, and not 0.
    ASSERT_EQ(derareriz_get_gpu_metrics(smu, &table), 120);
    EXPECT_EQ(static_cast<gpu_metrics_v1_3*>(table)->average_socket_power, 0u);
    EXPECT_EQ(static_cast<gpu_metrics_v1_3*>(table)->energy_accumulator, 0u);
    b.poke(SMUIO_HWIP, mcm, 0);
    ASSERT_EQ(derareriz_get_gpu_metrics(smu, &table), 120);
    EXPECT_EQ(static_cast<gpu_metrics_v1_3*>(table)->energy_accumulator, 0xABCDEull);
  });
}

TEST(Derareriz, sensors_metrics_serial_and_bad_pages) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // Loads are percentages, temperatures are in thousandths of a degree and clocks in units of 10
    // kHz, so 45000 is 45 degrees and 160000 is 1600 MHz.
    const u32 cases[][2] = {{ZEDUVE_PP_SENSOR_GPU_LOAD, 35},   {ZEDUVE_PP_SENSOR_MEM_LOAD, 20},
                            {ZEDUVE_PP_SENSOR_GPU_TEMP, 45000}, {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 60000},
                            {ZEDUVE_PP_SENSOR_MEM_TEMP, 70000}, {ZEDUVE_PP_SENSOR_GFX_SCLK, 140000},
                            {ZEDUVE_PP_SENSOR_GFX_MCLK, 160000}};
    for (const auto& c : cases) {
      u32 v = 0, size = 0;
      ASSERT_EQ(derareriz_read_sensor(smu, c[0], &v, &size), 0) << c[0];
      EXPECT_EQ(v, c[1]) << c[0];
      EXPECT_EQ(size, 4u);
    }
    u32 v = 0, size = 0;
    EXPECT_EQ(derareriz_read_sensor(smu, 22, &v, &size), -EOPNOTSUPP);
    EXPECT_EQ(derareriz_read_sensor(smu, 7, nullptr, &size), -EINVAL);
    // While a RAS interrupt is raised sensors answer nothing.
    zeduve_ras_raise_intr_for_test(true);
    v = 77;
    EXPECT_EQ(derareriz_read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, &v, &size), 0);
    // The call reports success without writing the output, so the caller keeps its old value; 77
    // is there to show that.
    EXPECT_EQ(v, 77u);
    zeduve_ras_raise_intr_for_test(false);
    smu_temperature_range r{};
    ASSERT_EQ(derareriz_get_thermal_temperature_range(smu, &r), 0);
    EXPECT_EQ(r.hotspot_crit_max, 110000);
    EXPECT_EQ(r.hotspot_emergency_max, 115000);
    EXPECT_EQ(r.mem_crit_max, 95000);
    EXPECT_EQ(r.mem_emergency_max, 100000);
    // This one is in whole degrees, while the other limits checked here are in thousandths.
    EXPECT_EQ(r.software_shutdown_temp, 105);
    EXPECT_EQ(r.max, 99000);
    derareriz_get_unique_id(smu);
    auto* dc = static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context);
    EXPECT_EQ(dc->unique_id, 0x0123456789ABCDEFull);
    EXPECT_STREQ(dc->serial, "0123456789abcdef");
    ASSERT_EQ(derareriz_smu_send_hbm_bad_page_num(smu, 17), 0);
    EXPECT_EQ(b.mp1().bad_pages, 17u);
    b.mp1().fault_message(SMU_MSG_SetNumBadHbmPagesRetired, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    const size_t from = b.line_count();
    EXPECT_EQ(derareriz_smu_send_hbm_bad_page_num(smu, 18), -EIO);
    EXPECT_TRUE(b.printed_since(from, "[derareriz_smu_send_hbm_bad_page_num] failed to message SMU to update HBM bad pages number"));
    b.mp1().clear_faults();
    EXPECT_EQ(smu->ppt_funcs->set_df_cstate(smu, 1), 0);
    EXPECT_EQ(b.mp1().df_cstate, 1u);
    EXPECT_EQ(smu->ppt_funcs->allow_xgmi_power_down(smu, true), 0);
    // The argument is inverted on its way to the firmware: allowing power-down sends 0 and
    // forbidding it sends 1.
    EXPECT_EQ(b.mp1().xgmi_power_down, 0u);
    EXPECT_EQ(smu->ppt_funcs->allow_xgmi_power_down(smu, false), 0);
    EXPECT_EQ(b.mp1().xgmi_power_down, 1u);
  });
}

// Printing levels writes no text and answers the buffer's page offset; it
// reads the current clock of each printed domain (the overdrive sections
// read their clock's), logs a failed read with the domain's name and
// answers its error; while a RAS interrupt is raised it reads nothing.
TEST(Derareriz, printing_levels_reads_the_current_clock_or_names_the_failed_one) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The page alignment makes the low 12 bits of buf equal its offset 0x1C8, which is the value
    // the calls return.
    alignas(4096) static char page[4096];
    std::memset(page, 'x', sizeof(page));
    char* buf = page + 0x1C8;
    const struct {
      u32 clk;
      const char* name;
    } cases[] = {{SMU_SCLK, "gfx clk"}, {SMU_OD_SCLK, "gfx clk"}, {SMU_MCLK, "mclk"},
                 {SMU_OD_MCLK, "mclk"},  {SMU_SOCCLK, "socclk"},  {SMU_FCLK, "fclk"}};
    for (const auto& c : cases) EXPECT_EQ(derareriz_print_clk_levels(smu, c.clk, buf), 0x1C8) << c.clk;
    EXPECT_EQ(derareriz_print_clk_levels(smu, SMU_SOCCLK, nullptr), 0);
    EXPECT_EQ(derareriz_print_clk_levels(smu, SMU_PCIE, buf), 0x1C8) << "no current clock to read";
    EXPECT_TRUE(std::all_of(page, page + sizeof(page), [](char ch) { return ch == 'x'; }));
    // A refused metrics read.
    b.mp1().fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    for (const auto& c : cases) {
      // Metrics are cached by time, so the stamp is cleared to force a new transfer; otherwise a
      // recent copy could answer and the fault would not be met.
      smu->smu_table.metrics_time = 0;
      const size_t from = b.line_count();
      EXPECT_EQ(derareriz_print_clk_levels(smu, c.clk, buf), -EIO) << c.clk;
      EXPECT_TRUE(b.printed_since(from, std::string("zeduve: Attempt to get current ") + c.name + " Failed!")) << c.name;
    }
    // While a RAS interrupt is raised nothing is read.
    zeduve_ras_raise_intr_for_test(true);
    // With the cache dropped and the fault still set, a read would both lengthen the trace and
    // return -EIO, so the plain offset shows that none was tried.
    smu->smu_table.metrics_time = 0;
    const size_t at = b.mp1().trace().size();
    EXPECT_EQ(derareriz_print_clk_levels(smu, SMU_SCLK, buf), 0x1C8);
    EXPECT_EQ(b.mp1().trace().size(), at);
    zeduve_ras_raise_intr_for_test(false);
    b.mp1().clear_faults();
  });
}

// Tearing the live SMU down: hardware fini drops the thermal interrupt
// reference the start-up took (a second drop finds none and changes
// nothing), software fini frees the host copies of the tables.
TEST(Derareriz, teardown_drops_the_thermal_reference_and_frees_the_tables) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ASSERT_NE(smu->smu_table.thermal_controller_type, 0u);
    ASSERT_NE(smu->irq_source.enabled_types, nullptr);
    // This is a reference count, not a flag: start-up took one reference, and hardware fini must
    // bring it back to 0.
    EXPECT_EQ(smu->irq_source.enabled_types[0], 1);
    ASSERT_NE(smu->smu_table.metrics_table, nullptr);
    ASSERT_NE(smu->smu_table.driver_pptable, nullptr);
    ASSERT_NE(smu->smu_table.gpu_metrics_table, nullptr);
    // Hardware fini comes before software fini, since the thermal check in between still calls the
    // chip's functions on a record whose tables have not been freed.
    ASSERT_EQ(smu_hw_fini(adev), 0);
    EXPECT_EQ(smu->irq_source.enabled_types[0], 0);
    const auto unbalanced = adev->irq.unbalanced_puts;
    EXPECT_EQ(smu->ppt_funcs->disable_thermal_alert(smu), 0);
    EXPECT_EQ(smu->irq_source.enabled_types[0], 0);
    EXPECT_EQ(adev->irq.unbalanced_puts, unbalanced) << "no put without a get";
    ASSERT_EQ(smu_sw_fini(adev), 0);
    const smu_table_context& t = smu->smu_table;
    for (const void* p : {t.gpu_metrics_table, t.boot_overdrive_table, t.overdrive_table, t.max_sustainable_clocks,
                          t.driver_pptable, t.hardcode_pptable, t.metrics_table, t.watermarks_table})
      EXPECT_EQ(p, nullptr);
    EXPECT_EQ(t.gpu_metrics_table_size, 0u);
    EXPECT_EQ(t.metrics_time, 0u);
  });
}

TEST(Derareriz, throttling_log_joins_its_labels) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    const char* prefix = "zeduve: WARN: GPU thermal throttling temperature reached, expect performance decrease. ";
    struct Case {
      u32 status;
      // The labels follow a fixed order and not the bit values: HBM rail, from a higher bit, comes
      // before SOC rail, which is 0x1000. A status with no known label, such as 0x1, still prints
      // the line, with nothing between the prefix and the full stop.
      std::string text;
    } cases[] = {{0x40 | 0x80 | 0x800 | 0x2000 | 0x1000, "GPU and HBM and VR of GFX rail and VR of HBM rail and VR of SOC rail"},
                 {0x1000 | 0x40, "GPU and VR of SOC rail"},
                 {0x1, ""}};
    for (const Case& c : cases) {
      b.mp1().set_metrics32(derareriz_metrics::kThrottlerStatus, c.status);
      // The status comes from the metrics table, so the cached copy must be dropped after each
      // change or the log would show the previous case.
      smu->smu_table.metrics_time = 0;
      const size_t from = b.line_count();
      derareriz_log_thermal_throttling_event(smu);
      EXPECT_TRUE(b.printed_since(from, prefix + c.text + ".")) << std::hex << c.status;
    }
  });
}

}  // namespace derareriz_test
