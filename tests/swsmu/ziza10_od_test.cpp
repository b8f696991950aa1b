// Ziza10 overdrive and workload profiles against the MP1 model: the three
// overdrive copies at late init, edits within the board's limits, commit
// and restore, and the workload mask with the custom profile's
// coefficients.
#include <gtest/gtest.h>

#include "tests/swsmu/ziza10_fixture.h"

namespace ziza10_od_test {

using namespace zt10;
using namespace ziza10_od;

u16 f16(const void* t, u32 off) {
  const u8* p = static_cast<const u8*>(t) + off;
  return u16(p[0] | p[1] << 8);
}

std::vector<sim::Mp1Message> sent(const sim::Mp1Model& mp1, u32 generic) {
  std::vector<sim::Mp1Message> out;
  for (const auto& m : mp1.trace())
    if (m.generic == generic) out.push_back(m);
  return out;
}

int edit(smu_context* smu, u32 cmd, std::vector<long> in) {
  return ziza10_od_edit_dpm_table(smu, cmd, in.data(), u32(in.size()));
}

// Late init reads the firmware's table, fills the three curve voltages the
// firmware left 0 from GetVoltageByDpm, and copies it to the edited and
// committed tables.
TEST(Ziza10Od, late_init_fills_the_three_copies_with_the_firmwares_curve) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    b.mp1.clear_trace();
    ZizaBoard::bring_up(adev);
    const smu_table_context& t = smu->smu_table;
    const auto volts = sent(b.mp1, SMU_MSG_GetVoltageByDpm);
    ASSERT_EQ(volts.size(), 3u);
    const u32 freqs[] = {800, 1350, 1900};
    const u32 fields[] = {kCurveVolt1, kCurveVolt2, kCurveVolt3};
    for (u32 i = 0; i < 3; i++) {
      EXPECT_EQ(volts[i].arg, freqs[i]);
      EXPECT_EQ(f16(t.boot_overdrive_table, fields[i]), sim::Mp1Model::kVoltageBase + freqs[i]);
    }
    EXPECT_EQ(f16(t.boot_overdrive_table, kGfxclkFmax), 1900);
    EXPECT_EQ(memcmp(t.overdrive_table, t.boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES), 0);
    EXPECT_EQ(memcmp(t.user_overdrive_table, t.boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES), 0);
    // A resume keeps what the user had.
    smu->adev->in_suspend = true;
    b.mp1.clear_trace();
    EXPECT_EQ(ziza10_set_default_od_settings(smu), 0);
    EXPECT_TRUE(b.mp1.trace().empty());
    smu->adev->in_suspend = false;
    // The firmware's refusal fails the step with its line.
    b.mp1.fault_message(SMU_MSG_GetVoltageByDpm, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    const size_t from = b.line_count();
    EXPECT_NE(ziza10_set_default_od_settings(smu), 0);
    const auto lines = b.lines_from(from);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "zeduve: [GetBaseVoltage] failed to get GFXCLK AVFS voltage from SMU!"),
              lines.end());
    b.mp1.clear_faults();
    ZizaBoard::tear_down(adev);
  });
}

TEST(Ziza10Od, edits_follow_the_board_limits_and_commit_sends_only_a_changed_table) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    const smu_table_context& t = smu->smu_table;
    smu->od_enabled = false;
    EXPECT_EQ(edit(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, {0, 600}), -EINVAL);
    smu->od_enabled = true;
    struct Row {
      u32 cmd;
      std::vector<long> in;
      int r;
      u32 field, value;   // the field afterwards (~0u: not checked)
    } rows[] = {
        // Three values: the first pair is applied, then -22.
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {0, 600, 1}, -EINVAL, kGfxclkFmin, 600},
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {0, 1901}, -EINVAL, kGfxclkFmin, 600},   // above the current maximum
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {0, 499}, -EINVAL, kGfxclkFmin, 600},    // below the board minimum
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {1, 599}, -EINVAL, kGfxclkFmax, 1900},   // below the current minimum
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {1, 2201}, -EINVAL, kGfxclkFmax, 1900},  // above the board maximum
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {1, 2200}, 0, kGfxclkFmax, 2200},
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {2, 700}, -EINVAL, kGfxclkFmin, 600},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {1}, -EINVAL, kUclkFmax, 875},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {0, 900}, -EINVAL, kUclkFmax, 875},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {1, 1001}, -EINVAL, kUclkFmax, 875},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {1, 1000}, 0, kUclkFmax, 1000},
        {PP_OD_EDIT_VDDC_CURVE, {1, 1400}, -EINVAL, kCurveFreq2, 1350},
        {PP_OD_EDIT_VDDC_CURVE, {3, 1400, 900}, -EINVAL, kCurveFreq2, 1350},
        {PP_OD_EDIT_VDDC_CURVE, {1, 1400, 1201}, -EINVAL, kCurveFreq2, 1350},
        {PP_OD_EDIT_VDDC_CURVE, {1, 1400, 900}, 0, kCurveVolt2, 3600},
        {PP_OD_EDIT_VDDC_CURVE, {2, 2000, 1000}, 0, kCurveFreq3, 2000},
        {7, {}, -ENOSYS, ~0u, 0},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "command " << r.cmd << " with " << r.in.size() << " values");
      EXPECT_EQ(edit(smu, r.cmd, r.in), r.r);
      if (r.field != ~0u) EXPECT_EQ(f16(t.overdrive_table, r.field), r.value);
    }
    EXPECT_EQ(f16(t.overdrive_table, kCurveFreq2), 1400);
    // Voltage 0 clears the three voltages and leaves the frequency alone.
    EXPECT_EQ(edit(smu, PP_OD_EDIT_VDDC_CURVE, {0, 900, 0}), 0);
    for (u32 v : {kCurveVolt1, kCurveVolt2, kCurveVolt3}) EXPECT_EQ(f16(t.overdrive_table, v), 0);
    EXPECT_EQ(f16(t.overdrive_table, kCurveFreq1), 800);
    // Commit sends the edited table once; a second commit sends nothing.
    b.mp1.clear_trace();
    EXPECT_EQ(edit(smu, PP_OD_COMMIT_DPM_TABLE, {}), 0);
    ASSERT_EQ(b.trace_names(), (std::vector<std::string>{"TransferTableDram2Smu"}));
    EXPECT_EQ(b.mp1.trace()[0].arg, 9u);
    const auto& got = b.mp1.received.at(9);
    EXPECT_EQ(memcmp(got.data(), t.overdrive_table, ZIZA10_OVERDRIVE_BYTES), 0);
    EXPECT_EQ(smu->user_dpm_profile.user_od, 1u);
    EXPECT_EQ(memcmp(t.user_overdrive_table, t.overdrive_table, ZIZA10_OVERDRIVE_BYTES), 0);
    b.mp1.clear_trace();
    EXPECT_EQ(edit(smu, PP_OD_COMMIT_DPM_TABLE, {}), 0);
    EXPECT_TRUE(b.mp1.trace().empty());
    // Restore sends nothing; committing the boot table clears user_od.
    EXPECT_EQ(edit(smu, PP_OD_RESTORE_DEFAULT_TABLE, {}), 0);
    EXPECT_TRUE(b.mp1.trace().empty());
    EXPECT_EQ(memcmp(t.overdrive_table, t.boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES), 0);
    EXPECT_EQ(edit(smu, PP_OD_COMMIT_DPM_TABLE, {}), 0);
    EXPECT_EQ(b.trace_names(), (std::vector<std::string>{"TransferTableDram2Smu"}));
    EXPECT_EQ(smu->user_dpm_profile.user_od, 0u);
    // A refused import keeps the committed copy.
    EXPECT_EQ(edit(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, {0, 700}), 0);
    b.mp1.fault_message(SMU_MSG_TransferTableDram2Smu, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    EXPECT_NE(edit(smu, PP_OD_COMMIT_DPM_TABLE, {}), 0);
    EXPECT_EQ(memcmp(t.user_overdrive_table, t.boot_overdrive_table, ZIZA10_OVERDRIVE_BYTES), 0);
    b.mp1.clear_faults();
    ZizaBoard::tear_down(adev);
  });
}

TEST(Ziza10Od, profiles_select_the_workload_bit_and_the_custom_coefficients) {
  ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ZizaBoard::bring_up(adev);
    // Profile 7 is refused but stays recorded.
    long seven[] = {7};
    b.mp1.clear_trace();
    EXPECT_EQ(ziza10_set_power_profile_mode(smu, seven, 0), -EINVAL);
    EXPECT_EQ(smu->power_profile_mode, 7u);
    EXPECT_TRUE(b.mp1.trace().empty());
    // A plain profile: the workload bit equals the profile number.
    long video[] = {PP_SMC_POWER_PROFILE_VIDEO};
    EXPECT_EQ(ziza10_set_power_profile_mode(smu, video, 0), 0);
    ASSERT_EQ(b.trace_names(), (std::vector<std::string>{"SetWorkloadMask"}));
    EXPECT_EQ(b.mp1.trace()[0].arg, 1u << 3);
    // Custom with block 3: the coefficients go back unchanged, bit 6.
    b.mp1.smu_tables[8].assign(136, 0);
    for (u32 i = 0; i < 136; i++) b.mp1.smu_tables[8][i] = u8(i * 7);
    long keep[] = {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, PP_SMC_POWER_PROFILE_CUSTOM};
    b.mp1.clear_trace();
    EXPECT_EQ(ziza10_set_power_profile_mode(smu, keep, 10), 0);
    EXPECT_EQ(b.trace_names(),
              (std::vector<std::string>{"TransferTableSmu2Dram", "TransferTableDram2Smu", "SetWorkloadMask"}));
    EXPECT_EQ(b.mp1.trace()[0].arg, 8u | 6u << 16);
    EXPECT_EQ(b.mp1.trace()[2].arg, 1u << 6);
    EXPECT_EQ(b.mp1.received.at(8), b.mp1.smu_tables[8]);
    // Custom with block 1 (SOC): the nine values land in their fields.
    long soc[] = {1, 60, 5, 2, 700, 3, 1100, 0x11223344, 0x55667788, 0x01020304, PP_SMC_POWER_PROFILE_CUSTOM};
    EXPECT_EQ(ziza10_set_power_profile_mode(smu, soc, 10), 0);
    const std::vector<u8>& w = b.mp1.received.at(8);
    const u8* blk = w.data() + 32;
    EXPECT_EQ(blk[kFps], 60);
    EXPECT_EQ(blk[kMinFreqStep], 5);
    EXPECT_EQ(blk[kMinActiveFreqType], 2);
    EXPECT_EQ(f16(blk, kMinActiveFreq), 700);
    EXPECT_EQ(blk[kBoosterFreqType], 3);
    EXPECT_EQ(f16(blk, kBoosterFreq), 1100);
    EXPECT_EQ(f16(blk, kPdLimitC), 0x3344);
    EXPECT_EQ(f16(blk, kPdErrorCoeff + 2), 0x5566);
    EXPECT_EQ(f16(blk, kPdErrorRateCoeff), 0x0304);
    for (u32 i = 0; i < 136; i++)
      if (i < 32 + kFps || i >= 64) EXPECT_EQ(w[i], b.mp1.smu_tables[8][i]) << i;
    // A refused coefficient read ends the change before the workload mask.
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, regs::SMU_RESP_FAIL});
    b.mp1.clear_trace();
    EXPECT_NE(ziza10_set_power_profile_mode(smu, keep, 10), 0);
    EXPECT_EQ(b.trace_names(), (std::vector<std::string>{"TransferTableSmu2Dram"}));
    b.mp1.clear_faults();
    // The profile table reads the coefficients of all seven workloads.
    EXPECT_EQ(ziza10_get_power_profile_mode(smu, nullptr), -EINVAL);
    char buf[64];
    b.mp1.clear_trace();
    EXPECT_EQ(ziza10_get_power_profile_mode(smu, buf), 0);
    ASSERT_EQ(b.mp1.trace().size(), 7u);
    for (u32 i = 0; i < 7; i++) EXPECT_EQ(b.mp1.trace()[i].arg, 8u | i << 16);
    ZizaBoard::tear_down(adev);
  });
}

}  // namespace ziza10_od_test
