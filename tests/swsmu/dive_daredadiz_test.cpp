// The Dive Daredadiz table: the manual override (edit, restore, commit and
// the voltage identifier it forces), sensors and clock levels from the
// metrics table, the DPM-running test, and two devices each keeping its
// own override.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/swsmu/apu_fixture.h"

namespace dive_daredadiz_test {

using namespace orv;
using apu::Sent;

const smu_ppt_funcs& f(smu_context* smu) { return *smu->ppt_funcs; }

apu::ApuSpec spec() {
  apu::ApuSpec s;
  s.device = apu::kDiveDaredadiz;
  return s;
}

const char* kSclkRange = "zeduve: Invalid sclk! Valid sclk range: 1000MHz - 2000Mhz";
const char* kVddcRange = "zeduve: Invalid vddc! Valid vddc range: 700mV - 1129mV";

TEST(DiveDaredadiz, override_edit_restore_and_commit_against_the_trace) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    long in[3] = {};
    // Nothing edited yet: the stored clock is 0, and nothing is sent.
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), -EINVAL);
    EXPECT_EQ(b.lines(kSclkRange), 1u);
    EXPECT_EQ(b.sent(from), Sent{});
    struct Edit {
      u32 command, size;
      long a, sclk, vddc;
      int result;
      const char* line;
    } edits[] = {
        {3, 3, 0, 1000, 900, -EINVAL, kSclkRange},
        {3, 3, 0, 2001, 900, -EINVAL, kSclkRange},
        {3, 3, 0, 1500, 700, -EINVAL, kVddcRange},
        {3, 3, 0, 1500, 1130, -EINVAL, kVddcRange},
        {3, 2, 0, 1500, 900, -EINVAL, "zeduve: Invalid parameter!"},
        {3, 3, 1, 1500, 900, -EINVAL, "zeduve: Invalid parameter!"},
        {4, 1, 0, 0, 0, -EINVAL, "zeduve: Invalid parameter!"},
        {6, 0, 0, 0, 0, -EOPNOTSUPP, nullptr},
        {3, 3, 0, 2000, 1129, 0, nullptr},
    };
    for (const Edit& e : edits) {
      const size_t lines = e.line ? b.lines(e.line) : 0;
      in[0] = e.a, in[1] = e.sclk, in[2] = e.vddc;
      EXPECT_EQ(f(smu).od_edit_dpm_table(smu, e.command, in, e.size), e.result) << e.sclk << " " << e.vddc;
      if (e.line) EXPECT_EQ(b.lines(e.line), lines + 1) << e.line;
    }
    auto* c = smu_apu_ctx(smu);
    EXPECT_EQ(c->user_sclk, 2000u);
    EXPECT_EQ(c->user_vddc, 1129u);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 2000}, {"ForceGfxVid", 67}}));
    EXPECT_EQ(b.mp1.forced_vid, 67);
    in[0] = 0, in[1] = 1001, in[2] = 701;
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 3, in, 3), 0);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1001}, {"ForceGfxVid", 135}}));
    // Restore: 1800 MHz and the voltage left to the firmware.
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 4, in, 0), 0);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1800}, {"UnforceGfxVid", 0}}));
    EXPECT_EQ(b.mp1.forced_vid, -1);
    EXPECT_EQ(b.mp1.gfxclk_request, 1800u);
    // A refused clock request stops the commit before the voltage.
    b.mp1.fault_message(SMU_MSG_RequestGfxclk, {sim::Mp1Model::Fault::Respond, 0xFF});
    from = b.mp1.trace().size();
    EXPECT_NE(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    EXPECT_EQ(b.lines("zeduve: Set sclk failed!"), 1u);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1800}}));
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

TEST(DiveDaredadiz, voltage_identifier_matches_an_independent_reference) {
  // The identifier is (1550 mV - voltage) x 0.16, rounded down.
  for (u32 mv = 700; mv <= 1129; mv++) {
    const u32 reference = u32(std::floor((1550.0 - double(mv)) * 0.16 + 1e-9));
    EXPECT_EQ(dive_daredadiz_vid(mv), reference) << mv;
  }
  EXPECT_EQ(dive_daredadiz_vid(1129), 67u);
  EXPECT_EQ(dive_daredadiz_vid(701), 135u);
}

TEST(DiveDaredadiz, sensors_clock_levels_and_dpm_running_read_the_firmware) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    struct Case {
      u32 sensor, value;
    } cases[] = {{ZEDUVE_PP_SENSOR_GPU_POWER, 256},       {ZEDUVE_PP_SENSOR_GFX_SCLK, 180000},
                 {ZEDUVE_PP_SENSOR_GFX_MCLK, 160000},      {ZEDUVE_PP_SENSOR_VDDNB, 900},
                 {ZEDUVE_PP_SENSOR_VDDGFX, 1050},          {ZEDUVE_PP_SENSOR_GPU_TEMP, 50000},
                 {ZEDUVE_PP_SENSOR_HOTSPOT_TEMP, 60000}};
    for (const Case& k : cases) {
      u32 v = 0, size = 0;
      ASSERT_EQ(f(smu).read_sensor(smu, k.sensor, &v, &size), 0) << k.sensor;
      EXPECT_EQ(v, k.value) << k.sensor;
      EXPECT_EQ(size, 4u);
    }
    u32 v = 0, size = 4;
    EXPECT_EQ(f(smu).read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, &v, &size), -EOPNOTSUPP);
    // Clock levels return the buffer's offset within its page; the range
    // reads nothing, the clocks read the metrics (once the cache is old).
    char* page = static_cast<char*>(kmalloc(4096, GFP_KERNEL));
    ASSERT_NE(page, nullptr);
    smu->smu_table.metrics_time = 0;
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_OD_RANGE, page + 0x123), 0x123);
    EXPECT_EQ(b.sent(from), Sent{});
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_SCLK, page + 0x40), 0x40);
    EXPECT_EQ(b.sent(from).size(), 1u);
    EXPECT_EQ(f(smu).print_clk_levels(smu, SMU_PCIE, page), 0);
    EXPECT_EQ(b.lines("zeduve: Unsupported clock type"), 1u);
    kfree(page);
    // DPM runs while any of the firmware's bits 5, 6, 13 is on; a suspended
    // device is not asked.
    EXPECT_TRUE(f(smu).is_dpm_running(smu));
    b.mp1.enabled_features = 1u << 4;
    smu->smu_feature.enabled = 0;
    EXPECT_FALSE(f(smu).is_dpm_running(smu));
    adev->in_suspend = true;
    from = b.mp1.trace().size();
    EXPECT_FALSE(f(smu).is_dpm_running(smu));
    EXPECT_EQ(b.sent(from), Sent{});
    adev->in_suspend = false;
    apu::ApuBoard::tear_down(adev);
  });
}

// Two SMU contexts of the chip (the driver binds one GPU per machine, so
// the second context shares the board's firmware): each commit sends its
// own context's edit, and an edit on one leaves the other's record alone.
TEST(DiveDaredadiz, two_devices_keep_their_own_override) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* first) {
    apu::ApuBoard::bring_up(adev);
    auto* second = static_cast<smu_context*>(kzalloc(sizeof(smu_context), GFP_KERNEL));
    ASSERT_NE(second, nullptr);
    second->adev = adev;
    mutex_init(&second->message_lock, "&smu->message_lock");
    mutex_init(&second->metrics_lock, "&smu->metrics_lock");
    mutex_init(&second->sensor_lock, "&smu->sensor_lock");
    dive_daredadiz_set_ppt_funcs(second);
    ASSERT_EQ(second->ppt_funcs->init_smc_tables(second), 0);
    ASSERT_NE(smu_apu_ctx(second), smu_apu_ctx(first));
    long in[3] = {0, 1200, 800};
    ASSERT_EQ(f(first).od_edit_dpm_table(first, 3, in, 3), 0);
    in[1] = 1900, in[2] = 1000;
    ASSERT_EQ(f(second).od_edit_dpm_table(second, 3, in, 3), 0);
    EXPECT_EQ(smu_apu_ctx(first)->user_sclk, 1200u);
    EXPECT_EQ(smu_apu_ctx(first)->user_vddc, 800u);
    size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(first).od_edit_dpm_table(first, 5, in, 0), 0);
    ASSERT_EQ(f(second).od_edit_dpm_table(second, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1200},
                                 {"ForceGfxVid", dive_daredadiz_vid(800)},
                                 {"RequestGfxclk", 1900},
                                 {"ForceGfxVid", dive_daredadiz_vid(1000)}}));
    // A restore on the second leaves the first forcing its voltage.
    ASSERT_EQ(f(second).od_edit_dpm_table(second, 4, in, 0), 0);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(first).od_edit_dpm_table(first, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1200}, {"ForceGfxVid", dive_daredadiz_vid(800)}}));
    ASSERT_EQ(second->ppt_funcs->fini_smc_tables(second), 0);
    EXPECT_EQ(second->smu_dpm.dpm_context, nullptr);
    kfree(second);
    apu::ApuBoard::tear_down(adev);
  });
}

}  // namespace dive_daredadiz_test
