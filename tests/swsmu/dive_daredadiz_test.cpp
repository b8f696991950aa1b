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

// Drives a chip's function table against a modelled firmware and compares the results, the log
// lines and the messages that reached the firmware. The tests that need a device build an ApuBoard
// from spec(), work inside run() between bring_up and tear_down, and reach the driver through f().
// A message check notes the trace's length first and then asks sent() for what came after it, so
// the snapshot has to sit before the call under test. Edits rest in the context that smu_apu_ctx
// returns until a commit turns them into messages.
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
    // Command 3 stores an edit, 4 restores the defaults and 5 commits. A commit takes its values
    // from the stored record, so it is passed a size of 0 and the contents of in do not matter.
    EXPECT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), -EINVAL);
    EXPECT_EQ(b.lines(kSclkRange), 1u);
    EXPECT_EQ(b.sent(from), Sent{});
    // The rows sit on the edges of the accepted ranges. The lower limits are exclusive and the
    // upper ones inclusive: 1000 MHz and 700 mV are refused although the texts name them, while
    // 2000 MHz and 1129 mV pass. The other rows break the shape of the call: an edit needs three
    // values with a first value of 0, and a restore takes none.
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
      // Several rows expect the same text, so the count is taken before the call and must grow by
      // exactly one.
      const size_t lines = e.line ? b.lines(e.line) : 0;
      in[0] = e.a, in[1] = e.sclk, in[2] = e.vddc;
      EXPECT_EQ(f(smu).od_edit_dpm_table(smu, e.command, in, e.size), e.result) << e.sclk << " " << e.vddc;
      if (e.line) EXPECT_EQ(b.lines(e.line), lines + 1) << e.line;
    }
    auto* c = smu_apu_ctx(smu);
    // The last row is the accepted one, so the record holds its values and nothing from the
    // refused rows before it.
    EXPECT_EQ(c->user_sclk, 2000u);
    EXPECT_EQ(c->user_vddc, 1129u);
    from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).od_edit_dpm_table(smu, 5, in, 0), 0);
    // The clock goes out before the voltage. 1129 mV gives (1550 - 1129) x 0.16 = 67.36, which is
    // sent as 67.
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 2000}, {"ForceGfxVid", 67}}));
    EXPECT_EQ(b.mp1.forced_vid, 67);
    // These are the lowest values that pass, one above each exclusive limit. 701 mV gives 849 x
    // 0.16 = 135.84, so 135 is sent: a lower voltage has a higher identifier.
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
    // The refused request still shows in the trace, with the 1800 MHz left by the restore. The
    // missing UnforceGfxVid after it is what proves that the commit stopped.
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
    // 0.16 has no exact binary form, so a product that should be whole could land just under it
    // and be floored one too low, for example 850 x 0.16 = 136 at 700 mV. The 1e-9 lifts such a
    // result. It cannot carry any other voltage over, because the fractions here are multiples of
    // 0.04.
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
      // Both outputs start at 0 for each sensor, so the value and the size of 4 must come from the
      // call itself.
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
    // Zeroing the time stamp makes the cached metrics count as old. Without it the SMU_SCLK call
    // below could be answered from the cache and its one message would not appear.
    smu->smu_table.metrics_time = 0;
    size_t from = b.mp1.trace().size();
    // The pointer lies 0x123 bytes into a buffer that is aligned to its page, so the offset that
    // comes back is 0x123.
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
    // Bit 4 is next to the tested bits but not one of them, so a firmware with only this feature
    // on counts as not running. The driver's own record is cleared as well, so that no bit from
    // bring-up is left in it.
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
    // kzalloc gives a zeroed context that has not been through the block's hooks. The locks, the
    // device pointer and the function table therefore have to be set by hand before
    // init_smc_tables is called through that table.
    auto* second = static_cast<smu_context*>(kzalloc(sizeof(smu_context), GFP_KERNEL));
    ASSERT_NE(second, nullptr);
    second->adev = adev;
    mutex_init(&second->message_lock, "&smu->message_lock");
    mutex_init(&second->metrics_lock, "&smu->metrics_lock");
    mutex_init(&second->sensor_lock, "&smu->sensor_lock");
    dive_daredadiz_set_ppt_funcs(second);
    ASSERT_EQ(second->ppt_funcs->init_smc_tables(second), 0);
    // Separate contexts are the precondition for the rest of the test: with a shared one the
    // second edit would overwrite the first.
    ASSERT_NE(smu_apu_ctx(second), smu_apu_ctx(first));
    long in[3] = {0, 1200, 800};
    ASSERT_EQ(f(first).od_edit_dpm_table(first, 3, in, 3), 0);
    in[1] = 1900, in[2] = 1000;
    ASSERT_EQ(f(second).od_edit_dpm_table(second, 3, in, 3), 0);
    EXPECT_EQ(smu_apu_ctx(first)->user_sclk, 1200u);
    EXPECT_EQ(smu_apu_ctx(first)->user_vddc, 800u);
    size_t from = b.mp1.trace().size();
    // The array still holds 1900 and 1000 from the second edit, yet the first context must send
    // 1200 and the identifier for 800 mV, 750 x 0.16 = 120. The second sends 550 x 0.16 = 88.
    ASSERT_EQ(f(first).od_edit_dpm_table(first, 5, in, 0), 0);
    ASSERT_EQ(f(second).od_edit_dpm_table(second, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1200},
                                 {"ForceGfxVid", dive_daredadiz_vid(800)},
                                 {"RequestGfxclk", 1900},
                                 {"ForceGfxVid", dive_daredadiz_vid(1000)}}));
    // A restore on the second leaves the first forcing its voltage.
    ASSERT_EQ(f(second).od_edit_dpm_table(second, 4, in, 0), 0);
    from = b.mp1.trace().size();
    // The first context commits a second time without a new edit and sends the same pair, so a
    // commit does not use up the stored record.
    ASSERT_EQ(f(first).od_edit_dpm_table(first, 5, in, 0), 0);
    EXPECT_EQ(b.sent(from), (Sent{{"RequestGfxclk", 1200}, {"ForceGfxVid", dive_daredadiz_vid(800)}}));
    // The tables belong to the second context and are released through its own function table
    // before the context itself is freed.
    ASSERT_EQ(second->ppt_funcs->fini_smc_tables(second), 0);
    EXPECT_EQ(second->smu_dpm.dpm_context, nullptr);
    kfree(second);
    apu::ApuBoard::tear_down(adev);
  });
}

// The GPU-metrics record (format 2.2) from the firmware's metrics table,
// field by field, fetched anew past the cache; a refused fetch answers its
// error and a missing output pointer is refused.
TEST(DiveDaredadiz, gpu_metrics_record_holds_the_metrics_table_fields) {
  apu::ApuBoard b(spec());
  b.run([&](zeduve_device* adev, smu_context* smu) {
    apu::ApuBoard::bring_up(adev);
    const struct {
      // The offset is in bytes from the start of the metrics table. For arrays the first and last
      // elements are filled, so a wrong stride shows: core clock 5 is at 5 x 2 = 10, and core
      // power 5 at 128 + 5 x 4 = 148. The values all differ, so two swapped fields cannot pass.
      u32 off, bytes, value;
    } fields[] = {{0, 2, 3001},    {10, 2, 3006},   {36, 2, 4101},   {46, 2, 4106},   {48, 2, 2501},
                  {50, 2, 2502},   {52, 2, 5201},   {54, 2, 5202},   {68, 2, 1777},   {70, 2, 6400},
                  {72, 2, 1111},   {74, 2, 999},    {76, 2, 888},    {78, 2, 1555},   {96, 4, 0x10022},
                  {100, 4, 0x10033}, {104, 4, 0x10044}, {108, 2, 4300},  {112, 2, 0x8421}, {128, 4, 0x20011},
                  {148, 4, 0x20066}, {184, 2, 1666},  {188, 2, 1234},  {190, 2, 777},   {192, 2, 666},
                  {194, 2, 1444}};
    for (const auto& fl : fields) {
      if (fl.bytes == 2) b.mp1.set_metrics16(fl.off, uint16_t(fl.value));
      else b.mp1.set_metrics32(fl.off, fl.value);
    }
    void* table = nullptr;
    // The refused call comes before the trace snapshot, so the count of one message below belongs
    // to the good call alone.
    EXPECT_EQ(f(smu).get_gpu_metrics(smu, nullptr), -EINVAL);
    const size_t from = b.mp1.trace().size();
    ASSERT_EQ(f(smu).get_gpu_metrics(smu, &table), long(sizeof(gpu_metrics_v2_2)));
    EXPECT_EQ(b.sent(from).size(), 1u) << "fetched past the cache";
    // The caller gets a pointer to the driver's own buffer and not a copy, so there is nothing to
    // free here, and a later call works on the same buffer.
    ASSERT_EQ(table, smu->smu_table.gpu_metrics_table);
    const auto* g = static_cast<const gpu_metrics_v2_2*>(table);
    EXPECT_EQ(g->common_header.format_revision, 2);
    EXPECT_EQ(g->common_header.content_revision, 2);
    EXPECT_EQ(g->current_coreclk[0], 3001);
    EXPECT_EQ(g->current_coreclk[5], 3006);
    EXPECT_EQ(g->temperature_core[0], 4101);
    EXPECT_EQ(g->temperature_core[5], 4106);
    EXPECT_EQ(g->current_l3clk[0], 2501);
    EXPECT_EQ(g->current_l3clk[1], 2502);
    EXPECT_EQ(g->temperature_l3[0], 5201);
    EXPECT_EQ(g->temperature_l3[1], 5202);
    EXPECT_EQ(g->current_gfxclk, 1777);
    EXPECT_EQ(g->temperature_gfx, 6400);
    EXPECT_EQ(g->current_socclk, 1111);
    EXPECT_EQ(g->current_vclk, 999);
    EXPECT_EQ(g->current_dclk, 888);
    EXPECT_EQ(g->current_uclk, 1555);
    // The table's single memory clock fills two fields of the record: 1555 is reported as both
    // uclk and fclk, and further down 1444 as both averages.
    EXPECT_EQ(g->current_fclk, 1555);
    EXPECT_EQ(g->average_soc_power, 0x0022) << "the low half of the 32-bit power";
    EXPECT_EQ(g->average_gfx_power, 0x0033);
    EXPECT_EQ(g->average_socket_power, 0x0044);
    EXPECT_EQ(g->temperature_soc, 4300);
    EXPECT_EQ(g->throttle_status, 0x8421u);
    EXPECT_EQ(g->average_core_power[0], 0x0011);
    EXPECT_EQ(g->average_core_power[5], 0x0066);
    EXPECT_EQ(g->average_gfxclk_frequency, 1666);
    EXPECT_EQ(g->average_socclk_frequency, 1234);
    EXPECT_EQ(g->average_vclk_frequency, 777);
    EXPECT_EQ(g->average_dclk_frequency, 666);
    EXPECT_EQ(g->average_uclk_frequency, 1444);
    EXPECT_EQ(g->average_fclk_frequency, 1444);
    EXPECT_GT(g->system_clock_counter, 0u);
    EXPECT_EQ(g->indep_throttle_status, ~0ull) << "left at the fill";
    b.mp1.fault_message(SMU_MSG_TransferTableSmu2Dram, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_LT(f(smu).get_gpu_metrics(smu, &table), 0);
    b.mp1.clear_faults();
    apu::ApuBoard::tear_down(adev);
  });
}

}  // namespace dive_daredadiz_test
