// DCN 3.02 resource pool: five pipes of every block, the DCN 3.02 counts,
// capabilities and mode-library records, the pool table, the creators'
// limits, the FPGA environment and clean unwinding of a failed construct.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_resource.h"
#include "tests/dcn30_pool/dcn30_pool_rig.h"

namespace dcn302pool {

using orv::u32;
using orv::u64;

// Builds DCN 3.02 resource pools on the shared test rig and checks the finished pool, the function
// table, the capabilities, the log and the unwinding after a failed allocation. Tests prepare bios
// and ctx, run build302 and read the results from pool, dc and the returned board text. The global
// DCN 3.02 mode-library records are patched by a construct, so the fixture restores them before
// and after a test and ahead of each build302. A pool must be destroyed before the next build,
// because build302 overwrites the pointer.
class Dcn302Pool : public dcn30pool::Dcn30PoolRig {
 protected:
  // 0x40 is within the accepted revisions 0x3C to 0x45. A test of the limits overrides it after
  // this has run.
  void SetUp() override {
    orv::dcn302_reset_bw_records();
    Dcn30PoolRig::SetUp();
    ctx.dce_version = orv::DCN_VERSION_3_02;
    ctx.asic_id.hw_internal_rev = 0x40;
  }
  // Runs in the reverse order of SetUp and leaves the built-in records for whichever test comes
  // next.
  void TearDown() override {
    Dcn30PoolRig::TearDown();
    orv::dcn302_reset_bw_records();
  }
  // Returns the text logged during the build, which tests search for messages or print when an
  // assertion fails. A failed create shows as a null pool, so callers assert on that first.
  std::string build302(u32 env = 0) {
    orv::dcn302_reset_bw_records();
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn302_create_resource_pool(nullptr, &dc); });
  }
};

TEST_F(Dcn302Pool, builds_five_pipes_of_every_block) {
  bios.base.vram_channels = 8;
  const std::string board = build302();
  ASSERT_NE(pool, nullptr) << board;
  EXPECT_EQ(pool->res_cap, &orv::dcn302_res_cap);
  EXPECT_EQ(pool->pipe_count, 5u);
  EXPECT_EQ(pool->mpcc_count, 5u);
  EXPECT_EQ(pool->timing_generator_count, 5u);
  EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
  for (u32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // ASSERT is used where a following line reads through the pointer, since a plain EXPECT would
    // go on and dereference null. Blocks that are merely counted as present use EXPECT.
    ASSERT_NE(pool->hubps[i], nullptr);
    EXPECT_EQ(pool->hubps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->dpps[i], nullptr);
    EXPECT_EQ(pool->dpps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->opps[i], nullptr);
    ASSERT_NE(pool->timing_generators[i], nullptr);
    EXPECT_EQ(pool->timing_generators[i]->inst, static_cast<int>(i));
    EXPECT_NE(pool->dscs[i], nullptr);
    EXPECT_NE(pool->engines[i], nullptr);
    EXPECT_NE(pool->hw_i2cs[i], nullptr);
    // The hardware I2C engine is the one that gets built; the software slot of the same line stays
    // empty.
    EXPECT_EQ(pool->sw_i2cs[i], nullptr);
    EXPECT_NE(pool->multiple_abms[i], nullptr);
    ASSERT_NE(pool->stream_enc[i], nullptr);
    // An encoder owns two helper blocks, which are allocated on their own and so can be missing
    // even if the encoder exists.
    EXPECT_NE(pool->stream_enc[i]->vpg, nullptr);
    EXPECT_NE(pool->stream_enc[i]->afmt, nullptr);
  }
  // Nothing of a sixth pipe.
  EXPECT_EQ(pool->hubps[5], nullptr);
  EXPECT_EQ(pool->dpps[5], nullptr);
  EXPECT_EQ(pool->opps[5], nullptr);
  EXPECT_EQ(pool->timing_generators[5], nullptr);
  EXPECT_EQ(pool->dscs[5], nullptr);
  EXPECT_EQ(pool->engines[5], nullptr);
  EXPECT_EQ(pool->multiple_abms[5], nullptr);
  EXPECT_EQ(pool->stream_enc_count, 5u);
  EXPECT_EQ(pool->audio_count, 5u);
  EXPECT_NE(pool->mpc, nullptr);
  EXPECT_NE(pool->hubbub, nullptr);
  // The cast goes from the generic hubbub to the DCN 2.0 structure around it. Its VMID count has
  // to agree with the 16 that the VM helper is given, checked further down.
  EXPECT_EQ(orv::TO_DCN20_HUBBUB(pool->hubbub)->num_vmid, 16);
  EXPECT_NE(pool->dccg, nullptr);
  EXPECT_NE(pool->irqs, nullptr);
  EXPECT_NE(pool->psr, nullptr);
  EXPECT_NE(pool->dwbc[0], nullptr);
  EXPECT_NE(pool->mcif_wb[0], nullptr);
  EXPECT_EQ(pool->writeback_pipe_count, 1u);
  // The five PLL sources have consecutive ids, so index 3 must hold PLL0 + 3. The DP source is not
  // counted here and has its own pointer.
  ASSERT_EQ(pool->clk_src_count, 5u);
  for (u32 k = 0; k < 5; ++k) {
    ASSERT_NE(pool->clock_sources[k], nullptr);
    EXPECT_EQ(pool->clock_sources[k]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + k);
    // dp_clk_src separates the two kinds: false on the PLL sources, true on the DP DTO.
    EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
  }
  EXPECT_EQ(pool->clock_sources[5], nullptr);
  ASSERT_NE(pool->dp_clock_source, nullptr);
  EXPECT_EQ(pool->dp_clock_source->id, orv::CLOCK_SOURCE_ID_DP_DTO);
  EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_NE(pool->mpc_lut[i], nullptr);
    EXPECT_NE(pool->mpc_shaper[i], nullptr);
  }
  // There are two pairs of 3D LUT and shaper, fewer than the pipes, so index 2 is already empty.
  EXPECT_EQ(pool->mpc_lut[2], nullptr);
  EXPECT_EQ(vmh.num_vmid, 16u);
  EXPECT_EQ(pool->oem_device, nullptr);
  // The mode library: project 5 with the DCN 3.02 records.
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN30);
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 5u);
  EXPECT_EQ(dc.dml.ip.max_num_otg, 5u);
  EXPECT_EQ(dc.dml.ip.num_dsc, 5u);
  // Compared with the live record, not a literal, because the construct may patch the record
  // first. The library's copy has to match its state after the patches.
  EXPECT_EQ(dc.dml.soc.sr_exit_time_us, orv::dcn3_02_soc.sr_exit_time_us);
  EXPECT_EQ(dc.dml.soc.round_trip_ping_latency_dcfclk_cycles, 156u);
  // The DCN 3.02 power gating is installed.
  ASSERT_NE(dc.hwseq, nullptr);
  EXPECT_EQ(dc.hwseq->funcs.dpp_pg_control, orv::dcn302_dpp_pg_control);
  EXPECT_EQ(dc.hwseq->funcs.hubp_pg_control, orv::dcn302_hubp_pg_control);
  EXPECT_EQ(dc.hwseq->funcs.dsc_pg_control, orv::dcn302_dsc_pg_control);
  EXPECT_EQ(board.find("not valid soc bounding box"), std::string::npos) << board;
}

TEST_F(Dcn302Pool, the_pool_table_is_the_dcn30_one_with_its_own_four_slots) {
  build302();
  ASSERT_NE(pool, nullptr);
  const orv::resource_funcs* f = pool->funcs;
  // These four slots are the generation's own functions. The remaining ones are shared with
  // earlier generations, so a change there affects this pool as well.
  EXPECT_EQ(f->destroy, orv::dcn302_destroy_resource_pool);
  EXPECT_EQ(f->panel_cntl_create, orv::dcn302_panel_cntl_create);
  EXPECT_EQ(f->link_enc_create, orv::dcn302_link_encoder_create);
  EXPECT_EQ(f->update_bw_bounding_box, orv::dcn302_update_bw_bounding_box);
  EXPECT_EQ(f->validate_bandwidth, orv::dcn30_validate_bandwidth);
  EXPECT_EQ(f->calculate_wm_and_dlg, orv::dcn30_calculate_wm_and_dlg);
  EXPECT_EQ(f->update_soc_for_wm_a, orv::dcn30_update_soc_for_wm_a);
  EXPECT_EQ(f->populate_dml_pipes, orv::dcn30_populate_dml_pipes_slot);
  EXPECT_EQ(f->acquire_idle_pipe_for_layer, orv::dcn20_acquire_idle_pipe_for_layer);
  EXPECT_EQ(f->add_stream_to_ctx, orv::dcn30_add_stream_to_ctx);
  EXPECT_EQ(f->remove_stream_from_ctx, orv::dcn20_remove_stream_from_ctx);
  EXPECT_EQ(f->patch_unknown_plane_state, orv::dcn20_patch_unknown_plane_state);
  EXPECT_EQ(f->find_first_free_match_stream_enc_for_link, orv::dcn10_find_first_free_match_stream_enc_for_link);
  EXPECT_EQ(f->populate_dml_writeback_from_context, orv::dcn30_populate_dml_writeback_slot);
  EXPECT_EQ(f->set_mcif_arb_params, orv::dcn30_set_mcif_arb_params_slot);
  EXPECT_EQ(f->acquire_post_bldn_3dlut, orv::dcn30_acquire_post_bldn_3dlut);
  EXPECT_EQ(f->release_post_bldn_3dlut, orv::dcn30_release_post_bldn_3dlut);
  EXPECT_EQ(f->add_dsc_to_stream_resource, orv::dcn20_add_dsc_to_stream_resource);
  // The table leaves these two slots null.
  EXPECT_EQ(f->link_init, nullptr);
  EXPECT_EQ(f->validate_global, nullptr);
}

TEST_F(Dcn302Pool, capabilities_differ_from_dcn30_where_the_engine_does) {
  bios.base.vram_channels = 8;
  // The repeater queries are never asked.
  static int g_queries;
  g_queries = 0;
  bios.funcs.get_lttpr_caps = [](orv::dc_bios*, orv::u8* b) {
    ++g_queries;
    *b = 1;
    return orv::BP_RESULT_OK;
  };
  // Both queries share one function, so a call through either slot raises the same counter.
  bios.funcs.get_lttpr_interop = bios.funcs.get_lttpr_caps;
  // The changed table has to be in place before the build, as the construct is what would ask.
  bios.base.funcs = &bios.funcs;
  build302();
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.i2c_speed_in_khz, 5u);
  EXPECT_EQ(c.mall_size_per_mem_channel, 4u);
  // Total = channels x size per channel x 1048576. With 8 channels that is 8 x 4 x 1048576 = 8 <<
  // 22 = 33554432.
  EXPECT_EQ(c.mall_size_total, 8u << 22);
  EXPECT_FALSE(c.vbios_lttpr_aware);
  EXPECT_FALSE(c.vbios_lttpr_enable);
  EXPECT_EQ(g_queries, 0);
  // This limit belongs to the whole device and is separate from the per-plane factors below, which
  // are 167.
  EXPECT_EQ(c.max_downscale_ratio, 600u);
  EXPECT_TRUE(c.extended_aux_timeout_support);
  EXPECT_EQ(c.max_planes, 5u);
  for (u32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const orv::dc_plane_cap& p = c.planes[i];
    EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    // Adding the three flags checks them in one go: the sum is 3 when all of them are 1, and a
    // missing one gives 2 or less.
    EXPECT_EQ(p.blends_with_above + p.blends_with_below + p.per_pixel_alpha, 3u);
    EXPECT_EQ(p.pixel_format_support.argb8888 + p.pixel_format_support.nv12 + p.pixel_format_support.fp16, 3u);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(p.max_downscale_factor.argb8888, 167u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 167u);
    EXPECT_EQ(p.min_width, 16u);
    EXPECT_EQ(p.min_height, 16u);
  }
  // No record past the five planes.
  EXPECT_EQ(c.planes[5].max_upscale_factor.argb8888, 0u);
  // The last array slot is looked at too, so a loop that ran over the full array instead of the
  // five planes would show.
  EXPECT_EQ(c.planes[orv::MAX_PLANES - 1].max_upscale_factor.argb8888, 0u);
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn20_get_dcc_compression_cap);
}

TEST_F(Dcn302Pool, revision_outside_the_range_builds_with_the_unpatched_records) {
  // 0x3B is one below the accepted range and 0x46 one above it, where the DCN 3.03 range begins.
  for (const u32 rev : {0x3Bu, 0x46u}) {
    ctx.asic_id.hw_internal_rev = rev;
    const std::string board = build302();
    ASSERT_NE(pool, nullptr) << board;
    EXPECT_NE(board.find("init_soc_bounding_box: not valid soc bounding box\n"), std::string::npos) << board;
    // The built-in record already says five, so skipping the patches still leaves the library in
    // step with the five pipes.
    EXPECT_EQ(dc.dml.ip.max_num_otg, 5u);
    EXPECT_EQ(dc.dml.ip.max_num_dpp, 5u);
    // Needed inside the loop, because the next round's build overwrites pool.
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn302Pool, debug_profiles_by_environment) {
  build302(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(dc.debug.disable_dpp_power_gate);
  EXPECT_FALSE(dc.debug.disable_hubp_power_gate);
  EXPECT_EQ(dc.debug.max_downscale_src_width, 7680);
  machine.run_program([&] { destroy(); });
  // Environment 3 turns the power-gate switches on but keeps the five stream encoders, unlike the
  // FPGA case below.
  build302(3);
  ASSERT_NE(pool, nullptr);
  EXPECT_TRUE(dc.debug.disable_dpp_power_gate);
  EXPECT_TRUE(dc.debug.disable_hubp_power_gate);
  EXPECT_EQ(pool->stream_enc_count, 5u);
  machine.run_program([&] { destroy(); });
  // Environment 1: no audio endpoints or stream encoders, every other block.
  build302(orv::DCE_ENV_FPGA_MAXIMUS);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->stream_enc_count, 0u);
  EXPECT_EQ(pool->audio_count, 0u);
  EXPECT_NE(dc.hwseq, nullptr);
  // Index 4 is the last pipe, so finding it shows that the pipe loop ran to its end in this
  // environment.
  EXPECT_NE(pool->hubps[4], nullptr);
  EXPECT_NE(pool->dscs[4], nullptr);
}

TEST_F(Dcn302Pool, creators_refuse_engines_past_the_fifth) {
  std::vector<orv::stream_encoder*> got;
  machine.run_program([&] {
    // Id 4 is the fifth and last engine. 5 and 6 are past it, and -1 checks that a negative id
    // isn't taken as an index.
    for (int id : {4, 5, 6, -1}) got.push_back(orv::dcn302_stream_encoder_create(static_cast<orv::engine_id>(id), &ctx));
  });
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(got[1], nullptr);
  EXPECT_EQ(got[2], nullptr);
  EXPECT_EQ(got[3], nullptr);
  // The encoder was made outside a pool, so the test frees it, with its two helper blocks first
  // because they are reached through it.
  machine.run_program([&] {
    orv::kfree(got[0]->vpg);
    orv::kfree(got[0]->afmt);
    orv::kfree(got[0]);
  });
}

TEST_F(Dcn302Pool, straps_read_the_two_audio_bits) {
  // Bits 14 and 15 hold the value 2 and the other bits are ones: 0xFFFF3FFF | 0x8000 = 0xFFFFBFFF.
  // With such neighbours a wrong shift or a mask that is too wide would not give 2.
  poke(0x5D40, 0xFFFF3FFF | (2u << 14));
  orv::resource_straps straps{};
  machine.run_program([&] { orv::dcn302_read_dce_straps(&ctx, &straps); });
  EXPECT_EQ(straps.dc_pinstraps_audio, 2u);
}

TEST_F(Dcn302Pool, any_failed_allocation_fails_the_construct_cleanly) {
  u64 allocations = 0;
  // A trial run without a failure counts the construct's allocations, and that number then sets
  // how many rounds the loop makes.
  machine.run_program([&] {
    const u64 start = orv::slab_allocations;
    pool = orv::dcn302_create_resource_pool(nullptr, &dc);
    allocations = orv::slab_allocations - start;
    destroy();
  });
  // A low count would leave the loop with little to test, so the test stops here instead of
  // passing on a few rounds.
  ASSERT_GT(allocations, 50u);
  std::string all;
  int failures = 0;
  for (u64 fail = 1; fail <= allocations; ++fail) {
    orv::resource_pool* p = nullptr;
    const std::string board = on_board([&] {
      // The limit counts from the start of the process, hence the sum: with 200 allocations made,
      // fail = 5 picks number 205, the fifth of this construct.
      orv::slab_fail_at = orv::slab_allocations + fail;
      p = orv::dcn302_create_resource_pool(nullptr, &dc);
      // Disarmed right after the create call, so that later allocations in the test run normally.
      orv::slab_fail_at = 0;
    });
    all += board;
    // Not every lost allocation has to stop the construct. When a pool does come back, it is
    // destroyed like a normal one and the round isn't counted as a failure.
    if (p) {
      pool = p;
      machine.run_program([&] { destroy(); });
      continue;
    }
    ++failures;
    // The first allocation is exempt from the message check. In later rounds a null pool must
    // leave the creator's name in the log.
    if (fail > 1) EXPECT_NE(board.find("dcn302_create_resource_pool():"), std::string::npos) << fail << board;
  }
  // Guards against passing through the branch above: more than 40 rounds must really have ended
  // without a pool.
  EXPECT_GT(failures, 40);
  // Pipe 4 and compressor 4 are the last of five, so their messages appear after the first four
  // were built and have to be unwound.
  const char* msgs[] = {"DC: failed to create clock sources!\n",
                        "DC: failed to create dccg!\n",
                        "DC: failed to create hubbub!\n",
                        "DC: failed to create hubps!\n",
                        "DC: failed to create dpps!\n",
                        "DC: failed to create output pixel processor!\n",
                        "DC: failed to create tg!\n",
                        "DC: failed to create psr!\n",
                        "DC: failed to create abm for pipe 4!\n",
                        "DC: failed to create mpc!\n",
                        "DC: failed to create display stream compressor 4!\n",
                        "DC: failed to create dwbc30!\n",
                        "DC: failed to create mcif_wb30!\n",
                        "DC:failed to create aux engine!!\n",
                        "DC:failed to create hw i2c!!\n",
                        "dcn302_resource_construct():",
                        "dcn302_opp_create():",
                        "dcn302_dsc_create():",
                        "dcn302_hubp_create():",
                        "dcn302_dpp_create():"};
  // The search runs over the text of the rounds together, because a single round stops at its own
  // failing block.
  for (const char* m : msgs) EXPECT_NE(all.find(m), std::string::npos) << m;
}

TEST_F(Dcn302Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build302();
  ASSERT_NE(pool, nullptr);
  machine.run_program([&] {
    orv::dcn302_destroy_resource_pool(&pool);
    // The repeated call finds pool already null and must leave it so. The call after it has no
    // pointer to clear at all.
    orv::dcn302_destroy_resource_pool(&pool);
    orv::dcn302_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
  // No Display Core, or one without a context: no pool.
  orv::dc bare{};
  machine.run_program([&] {
    EXPECT_EQ(orv::dcn302_create_resource_pool(nullptr, nullptr), nullptr);
    EXPECT_EQ(orv::dcn302_create_resource_pool(nullptr, &bare), nullptr);
  });
}

}  // namespace dcn302pool
