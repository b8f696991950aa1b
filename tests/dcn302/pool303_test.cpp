// DCN 3.03 resource pool: the DCN 3.02 construct with two pipes, one 3D LUT,
// its own records, slots, debug defaults, plane limits, stream-encoder
// range, the power-gate-free sequencer and the firmware's extra DDC line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dcn30_pool/dcn30_pool_rig.h"

namespace dcn303pool {

using orv::u32;
using orv::u64;

// Builds DCN 3.03 resource pools on the shared test rig and checks their blocks, capabilities, log
// text and failure paths. A test sets its inputs in bios and ctx, calls build303, then inspects
// pool, dc and the returned board text. The DCN 3.03 mode-library records are globals that a
// construct patches in place, so the fixture resets them around each test and before each
// build303. build303 stores over pool without freeing it, so a test that builds again has to run
// destroy first. The allocation and encoder tests call the creators directly, since they need
// control over single allocations and engine ids.
class Dcn303Pool : public dcn30pool::Dcn30PoolRig {
 protected:
  // Revision 0x50 lies inside the accepted range 0x46 to 0xFE, so by default the construct patches
  // its records and logs no bounding-box message.
  void SetUp() override {
    orv::dcn303_reset_bw_records();
    Dcn30PoolRig::SetUp();
    ctx.dce_version = orv::DCN_VERSION_3_03;
    ctx.asic_id.hw_internal_rev = 0x50;
  }
  // The reset comes last, after the rig is down, so that patched records don't reach the next test
  // in the same process.
  void TearDown() override {
    Dcn30PoolRig::TearDown();
    orv::dcn303_reset_bw_records();
  }
  // The environment goes into ctx before the create call, because the construct picks its debug
  // set and block counts from it. Without the reset, a second build in one test would start from
  // records the first had patched.
  std::string build303(u32 env = 0) {
    orv::dcn303_reset_bw_records();
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn303_create_resource_pool(nullptr, &dc); });
  }
};

TEST_F(Dcn303Pool, builds_two_pipes_with_the_dcn303_records_and_slots) {
  bios.base.vram_channels = 4;
  const std::string board = build303();
  ASSERT_NE(pool, nullptr) << board;
  // Compares addresses: the pool has to point at the shared DCN 3.03 capability table, not at the
  // DCN 3.02 one or at a copy.
  EXPECT_EQ(pool->res_cap, &orv::dcn303_res_cap);
  EXPECT_EQ(pool->pipe_count, 2u);
  EXPECT_EQ(pool->mpcc_count, 2u);
  EXPECT_EQ(pool->timing_generator_count, 2u);
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(pool->hubps[i], nullptr);
    EXPECT_EQ(pool->hubps[i]->inst, static_cast<int>(i));
    EXPECT_NE(pool->dpps[i], nullptr);
    EXPECT_NE(pool->opps[i], nullptr);
    EXPECT_NE(pool->dscs[i], nullptr);
    EXPECT_NE(pool->engines[i], nullptr);
    EXPECT_NE(pool->stream_enc[i], nullptr);
    EXPECT_NE(pool->multiple_abms[i], nullptr);
  }
  // Slot 2 is the first past the two pipes. A loop that still ran to the DCN 3.02 count of five
  // would fill it.
  EXPECT_EQ(pool->hubps[2], nullptr);
  EXPECT_EQ(pool->dscs[2], nullptr);
  EXPECT_EQ(pool->engines[2], nullptr);
  EXPECT_EQ(pool->stream_enc_count, 2u);
  EXPECT_EQ(pool->audio_count, 2u);
  ASSERT_EQ(pool->clk_src_count, 2u);
  EXPECT_EQ(pool->clock_sources[0]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0);
  EXPECT_EQ(pool->clock_sources[1]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + 1);
  EXPECT_EQ(pool->clock_sources[2], nullptr);
  // The DP clock source is held apart from the clock_sources array and is not part of
  // clk_src_count, which stays 2.
  ASSERT_NE(pool->dp_clock_source, nullptr);
  EXPECT_EQ(pool->dp_clock_source->id, orv::CLOCK_SOURCE_ID_DP_DTO);
  EXPECT_NE(pool->mpc_lut[0], nullptr);
  EXPECT_EQ(pool->mpc_lut[1], nullptr);
  EXPECT_NE(pool->dwbc[0], nullptr);
  EXPECT_NE(pool->mcif_wb[0], nullptr);

  const orv::resource_funcs* f = pool->funcs;
  EXPECT_EQ(f->destroy, orv::dcn303_destroy_resource_pool);
  EXPECT_EQ(f->panel_cntl_create, orv::dcn303_panel_cntl_create);
  EXPECT_EQ(f->link_enc_create, orv::dcn303_link_encoder_create);
  EXPECT_EQ(f->update_bw_bounding_box, orv::dcn303_update_bw_bounding_box);
  EXPECT_EQ(f->validate_bandwidth, orv::dcn30_validate_bandwidth);
  EXPECT_EQ(f->calculate_wm_and_dlg, orv::dcn30_calculate_wm_and_dlg);
  EXPECT_EQ(f->acquire_post_bldn_3dlut, orv::dcn30_acquire_post_bldn_3dlut);

  // Mode library: the DCN 3.03 records, no four-to-one ODM combine.
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN30);
  // For an accepted revision the construct writes the pool's pipe count into the record, here 2,
  // and the library takes its copy after that.
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 2u);
  EXPECT_EQ(dc.dml.ip.num_dsc, 2u);
  EXPECT_FALSE(dc.dml.ip.odm_combine_4to1_supported);
  // These two values tell the records apart: the built-in DCN 3.02 box has 26.5 and 562 where this
  // one has 35.5 and 1217.
  EXPECT_EQ(dc.dml.soc.sr_exit_time_us, 35.5);
  EXPECT_EQ(dc.dml.soc.clock_limits[0].dispclk_mhz, 1217.0);

  // Capabilities.
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.max_slave_planes, 1u);
  EXPECT_EQ(c.max_slave_yuv_planes, 0u);
  EXPECT_EQ(c.max_slave_rgb_planes, 0u);
  EXPECT_EQ(c.max_planes, 2u);
  EXPECT_EQ(c.i2c_speed_in_khz, 5u);
  // The size grows with the channel count set at the top of the test: 4 channels x 4 x 1048576
  // bytes = 4 << 22 = 16777216.
  EXPECT_EQ(c.mall_size_total, 4u << 22);
  for (u32 i = 0; i < 2; ++i) {
    // The downscale limit is one of the plane values that differ by generation; the DCN 3.02 pool
    // has 167 here.
    EXPECT_EQ(c.planes[i].max_downscale_factor.argb8888, 600u);
    EXPECT_EQ(c.planes[i].max_downscale_factor.nv12, 600u);
    EXPECT_EQ(c.planes[i].max_downscale_factor.fp16, 600u);
    EXPECT_EQ(c.planes[i].max_upscale_factor.fp16, 16000u);
    EXPECT_EQ(c.planes[i].min_width, 16u);
  }
  EXPECT_EQ(c.planes[2].max_downscale_factor.argb8888, 0u);

  // The sequencer gates nothing.
  ASSERT_NE(dc.hwseq, nullptr);
  EXPECT_EQ(dc.hwseq->funcs.enable_power_gating_plane, orv::dcn303_enable_power_gating_plane);
  EXPECT_EQ(dc.hwseq->funcs.dpp_pg_control, orv::dcn303_dpp_pg_control);
  EXPECT_EQ(dc.hwseq->funcs.hubp_pg_control, orv::dcn303_hubp_pg_control);
  EXPECT_EQ(dc.hwseq->funcs.dsc_pg_control, orv::dcn303_dsc_pg_control);
  EXPECT_EQ(board.find("not valid soc bounding box"), std::string::npos) << board;
}

TEST_F(Dcn303Pool, debug_defaults_leave_out_the_clock_request_flag) {
  build303(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(dc.debug.disable_pplib_clock_request);
  EXPECT_EQ(dc.debug.pipe_split_policy, orv::MPC_SPLIT_AVOID);
  EXPECT_EQ(dc.debug.max_downscale_src_width, 7680);
  EXPECT_FALSE(dc.debug.disable_dpp_power_gate);
  machine.run_program([&] { destroy(); });
  // Environment 3 selects the other debug set, seen in the split policy moving from avoid to
  // dynamic and the power-gate switches turning on. The clock-request flag has to stay clear in
  // both sets.
  build303(3);
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(dc.debug.disable_pplib_clock_request);
  EXPECT_EQ(dc.debug.pipe_split_policy, orv::MPC_SPLIT_DYNAMIC);
  EXPECT_TRUE(dc.debug.disable_dpp_power_gate);
  EXPECT_TRUE(dc.debug.disable_hubp_power_gate);
  EXPECT_TRUE(dc.debug.disable_stutter);
  machine.run_program([&] { destroy(); });
  // In the FPGA environment the encoder and audio counts drop to 0 while the pipes are still
  // built, so slot 1 is checked as the last of them.
  build303(orv::DCE_ENV_FPGA_MAXIMUS);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->stream_enc_count, 0u);
  EXPECT_EQ(pool->audio_count, 0u);
  EXPECT_NE(pool->hubps[1], nullptr);
}

TEST_F(Dcn303Pool, revision_range_and_its_message_without_a_line_break) {
  struct Case {
    u32 rev;
    bool valid;
  };
  // The values sit on both sides of each limit: 0x46 and 0xFE are the first and last accepted,
  // 0x45 and 0xFF their outer neighbours. A refused revision still yields a pool; the log is what
  // differs.
  for (const Case c : {Case{0x45, false}, Case{0x46, true}, Case{0xFE, true}, Case{0xFF, false}}) {
    ctx.asic_id.hw_internal_rev = c.rev;
    const std::string board = build303();
    ASSERT_NE(pool, nullptr) << board;
    // Comparing the two booleans checks both directions: the text must appear for 0x45 and 0xFF
    // and be absent for 0x46 and 0xFE. It ends in a slash and the letter n, two plain characters,
    // so an escape in their place would not match.
    EXPECT_EQ(board.find("init_soc_bounding_box: not valid soc bounding box/n") != std::string::npos, !c.valid)
        << std::hex << c.rev << board;
    EXPECT_EQ(board.find("soc bounding box\n"), std::string::npos) << board;
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn303Pool, extra_ddc_line_exists_only_when_the_firmware_flags_it) {
  bios.base.fw_info.oem_i2c_present = true;
  // The object id stays 3 for the second build, so the presence flag alone decides whether the
  // line exists.
  bios.base.fw_info.oem_i2c_obj_id = 3;
  build303();
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(pool->oem_device, nullptr);
  machine.run_program([&] { destroy(); });
  bios.base.fw_info.oem_i2c_present = false;
  build303();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->oem_device, nullptr);
}

TEST_F(Dcn303Pool, stream_encoders_only_for_engines_0_and_1) {
  std::vector<orv::stream_encoder*> got;
  machine.run_program([&] {
    // Ids 0 and 1 are the whole valid range, 2 is the first past it and -1 lies below it. No pool
    // owns these encoders, so the test has to free them itself.
    for (int id : {0, 1, 2, -1}) got.push_back(orv::dcn303_stream_encoder_create(static_cast<orv::engine_id>(id), &ctx));
  });
  EXPECT_NE(got[0], nullptr);
  EXPECT_NE(got[1], nullptr);
  EXPECT_EQ(got[2], nullptr);
  EXPECT_EQ(got[3], nullptr);
  machine.run_program([&] {
    for (int i = 0; i < 2; ++i) {
      // vpg and afmt are separate allocations reached through the encoder, so they go before it.
      orv::kfree(got[i]->vpg);
      orv::kfree(got[i]->afmt);
      orv::kfree(got[i]);
    }
  });
}

TEST_F(Dcn303Pool, any_failed_allocation_fails_the_construct_cleanly) {
  // With the extra DDC line present, its allocations are counted and made to fail too.
  bios.base.fw_info.oem_i2c_present = true;
  u64 allocations = 0;
  machine.run_program([&] {
    const u64 start = orv::slab_allocations;
    pool = orv::dcn303_create_resource_pool(nullptr, &dc);
    // The difference is taken before destroy, so it covers the construct alone and gives the loop
    // below its upper bound.
    allocations = orv::slab_allocations - start;
    destroy();
  });
  ASSERT_GT(allocations, 25u);
  std::string all;
  for (u64 fail = 1; fail <= allocations; ++fail) {
    orv::resource_pool* p = nullptr;
    const std::string board = on_board([&] {
      // The trigger is an absolute allocation number. If 100 were made so far, fail = 3 sets 103,
      // the third one of this construct.
      orv::slab_fail_at = orv::slab_allocations + fail;
      p = orv::dcn303_create_resource_pool(nullptr, &dc);
      orv::slab_fail_at = 0;
    });
    all += board;
    // A construct may survive a lost allocation. That pool is handed to the fixture and destroyed,
    // so it doesn't leak into the next round.
    if (p) {
      pool = p;
      machine.run_program([&] { destroy(); });
      continue;
    }
    // A failure of the very first allocation is not required to log anything; from the second on,
    // a null result must come with the creator's name in the log.
    if (fail > 1) EXPECT_NE(board.find("dcn303_create_resource_pool():"), std::string::npos) << fail << board;
  }
  // One round fails in one place, so the messages are looked up in the joined text of the rounds.
  // Pipe 1 is the last of the two.
  for (const char* m : {"dcn303_resource_construct():", "dcn303_hubp_create():", "dcn303_dpp_create():",
                        "dcn303_opp_create():", "dcn303_dsc_create():", "DC: failed to create mpc!\n",
                        "DC: failed to create abm for pipe 1!\n"})
    EXPECT_NE(all.find(m), std::string::npos) << m;
}

TEST_F(Dcn303Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build303();
  ASSERT_NE(pool, nullptr);
  machine.run_program([&] {
    orv::dcn303_destroy_resource_pool(&pool);
    // The first call has set pool to null, so this one passes a valid address holding null, and
    // the next passes no address at all.
    orv::dcn303_destroy_resource_pool(&pool);
    orv::dcn303_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
  orv::dc bare{};
  machine.run_program([&] {
    EXPECT_EQ(orv::dcn303_create_resource_pool(nullptr, nullptr), nullptr);
    // A zeroed dc has a null ctx, so the creator has to give up before it reads anything through
    // it.
    EXPECT_EQ(orv::dcn303_create_resource_pool(nullptr, &bare), nullptr);
  });
}

}  // namespace dcn303pool
