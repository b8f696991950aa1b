// The DCN 3.0 resource pool: the blocks it builds, the pipes the fuses
// leave to the mode library, the tables, capabilities and debug profiles,
// the creators of the pool tables, the 3D LUTs and the extra DDC line, and
// failures that unwind the half-built pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dcn30_pool/dcn30_pool_rig.h"

namespace dcn30pool {
namespace {

// Builds a DCN 3.0 resource pool on a modelled register file and a fake video BIOS, then checks
// the pool, the dc record and the log text the construct leaves behind. build() resets the
// module-wide records, sets the fuse register and the environment, runs the construct and returns
// the captured log. The fixture holds one pool pointer and one dc, so a test that builds again
// calls destroy() first, or the earlier pool would leak. BIOS settings go in before build(),
// because the construct reads them. TearDown destroys the last pool.
class Dcn30Pool : public Dcn30PoolRig {};

TEST_F(Dcn30Pool, unfused_engine_builds_six_pipes_and_every_block) {
  const std::string board = build(0);
  ASSERT_NE(pool, nullptr) << board;
  EXPECT_EQ(pool->res_cap, &orv::dcn30_res_cap);
  EXPECT_EQ(pool->pipe_count, 6u);
  EXPECT_EQ(pool->mpcc_count, 6u);
  EXPECT_EQ(pool->timing_generator_count, 6u);
  EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
  // A block's inst has to equal its slot: two blocks swapped at creation would pass the null
  // checks and be caught only by the inst checks. The ASSERTs stop the test before a null block is
  // dereferenced.
  for (u32 i = 0; i < orv::MAX_PIPES; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(pool->hubps[i], nullptr);
    EXPECT_EQ(pool->hubps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->dpps[i], nullptr);
    EXPECT_EQ(pool->dpps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->opps[i], nullptr);
    EXPECT_EQ(pool->opps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->timing_generators[i], nullptr);
    EXPECT_EQ(pool->timing_generators[i]->inst, static_cast<int>(i));
    EXPECT_NE(pool->dscs[i], nullptr);
    EXPECT_NE(pool->engines[i], nullptr);
    EXPECT_NE(pool->hw_i2cs[i], nullptr);
    // Null is the expected result here, not a failed creation: sw_i2cs and ipps stay empty in
    // every slot.
    EXPECT_EQ(pool->sw_i2cs[i], nullptr);
    EXPECT_EQ(pool->ipps[i], nullptr);
    EXPECT_NE(pool->multiple_abms[i], nullptr);
  }
  EXPECT_NE(pool->mpc, nullptr);
  EXPECT_NE(pool->hubbub, nullptr);
  EXPECT_EQ(orv::TO_DCN20_HUBBUB(pool->hubbub)->num_vmid, 16);
  // Index 15 is the last of the 16 VMID records, so a register pointer there shows that the setup
  // reached the end of the array.
  EXPECT_NE(orv::TO_DCN20_HUBBUB(pool->hubbub)->vmid[15].regs, nullptr);
  {
    // The VMID records end where they should: the shared shift record is intact.
    orv::dcn_vmid_shift shift{};
    orv::dcn_vmid_mask mask{};
    orv::dcn20_vmid_shift_mask_init(&shift, &mask);
    EXPECT_EQ(std::memcmp(orv::TO_DCN20_HUBBUB(pool->hubbub)->vmid[0].shifts, &shift, sizeof(shift)), 0);
    EXPECT_EQ(std::memcmp(orv::TO_DCN20_HUBBUB(pool->hubbub)->vmid[0].masks, &mask, sizeof(mask)), 0);
  }
  EXPECT_NE(pool->dccg, nullptr);
  EXPECT_NE(pool->irqs, nullptr);
  EXPECT_NE(pool->psr, nullptr);
  // The single abm slot stays null because this pool has one per pipe in multiple_abms, checked in
  // the loop above.
  EXPECT_EQ(pool->abm, nullptr);
  EXPECT_NE(pool->dwbc[0], nullptr);
  EXPECT_NE(pool->mcif_wb[0], nullptr);
  ASSERT_EQ(pool->clk_src_count, 6u);
  for (u32 k = 0; k < 6; ++k) {
    ASSERT_NE(pool->clock_sources[k], nullptr);
    EXPECT_EQ(pool->clock_sources[k]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + k);
    EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
  }
  // The DP clock source sits outside clock_sources and is not counted in clk_src_count, so code
  // that walks those six entries does not reach it.
  ASSERT_NE(pool->dp_clock_source, nullptr);
  EXPECT_EQ(pool->dp_clock_source->id, orv::CLOCK_SOURCE_ID_DP_DTO);
  EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
  EXPECT_EQ(pool->stream_enc_count, 6u);
  for (u32 i = 0; i < 6; ++i) {
    ASSERT_NE(pool->stream_enc[i], nullptr);
    EXPECT_NE(pool->stream_enc[i]->vpg, nullptr);
    EXPECT_NE(pool->stream_enc[i]->afmt, nullptr);
  }
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_NE(pool->mpc_lut[i], nullptr);
    EXPECT_NE(pool->mpc_shaper[i], nullptr);
  }
  EXPECT_EQ(vmh.num_vmid, 16u);
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN30);
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 6u);
  EXPECT_EQ(dc.dml.ip.max_num_otg, 6u);
  EXPECT_NE(dc.hwseq, nullptr);
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn20_get_dcc_compression_cap);
  EXPECT_EQ(pool->oem_device, nullptr);
  EXPECT_EQ(board.find("Unexpected fuse recipe"), std::string::npos) << board;
}

TEST_F(Dcn30Pool, fuses_leave_the_mode_library_one_or_six_pipes) {
  struct Case {
    u32 fuses;
    u32 dpps;
    bool warned;
  };
  // Bits 0 to 5 each fuse off one pipe. 0x3e removes pipes 1 to 5 and leaves one, without a
  // warning. 0x01 would leave five, yet the mode library gets 1 and the log a warning; 0x3f, with
  // no pipe left, ends the same way. 0xC0 sets only bits 6 and 7, which belong to no pipe, so it
  // counts as unfused.
  for (const Case c : {Case{0, 6, false}, Case{0x3e, 1, false}, Case{0x01, 1, true}, Case{0x3f, 1, true},
                       Case{0xC0, 6, false}}) {
    SCOPED_TRACE(c.fuses);
    const std::string board = build(c.fuses);
    ASSERT_NE(pool, nullptr) << board;
    EXPECT_EQ(board.find("DC: Unexpected fuse recipe for ziza2x !\n") != std::string::npos, c.warned) << board;
    EXPECT_EQ(dc.dml.ip.max_num_dpp, c.dpps);
    EXPECT_EQ(dc.dml.ip.max_num_otg, c.dpps);
    // The pool itself keeps its six pipes.
    EXPECT_EQ(pool->pipe_count, 6u);
    EXPECT_EQ(dc.caps.max_planes, 6u);
    machine.run_program([&] { destroy(); });
  }
}

// The null expectations pin the slots this pool leaves empty, so filling one of them later fails
// here just as replacing an operation does.
TEST_F(Dcn30Pool, the_pool_table_holds_the_dcn30_operations) {
  build();
  ASSERT_NE(pool, nullptr);
  const orv::resource_funcs* f = pool->funcs;
  EXPECT_EQ(f->destroy, orv::dcn30_destroy_resource_pool);
  EXPECT_EQ(f->link_init, nullptr);
  EXPECT_EQ(f->panel_cntl_create, orv::dcn30_panel_cntl_create);
  EXPECT_EQ(f->link_enc_create, orv::dcn30_link_encoder_create);
  EXPECT_EQ(f->link_enc_create_minimal, nullptr);
  EXPECT_EQ(f->validate_bandwidth, orv::dcn30_validate_bandwidth);
  EXPECT_EQ(f->calculate_wm_and_dlg, orv::dcn30_calculate_wm_and_dlg);
  EXPECT_EQ(f->update_soc_for_wm_a, orv::dcn30_update_soc_for_wm_a);
  EXPECT_EQ(f->populate_dml_pipes, orv::dcn30_populate_dml_pipes_slot);
  EXPECT_EQ(f->link_encs_assign, nullptr);
  EXPECT_EQ(f->link_enc_unassign, nullptr);
  EXPECT_EQ(f->validate_global, nullptr);
  EXPECT_EQ(f->acquire_idle_pipe_for_layer, orv::dcn20_acquire_idle_pipe_for_layer);
  EXPECT_EQ(f->validate_plane, nullptr);
  EXPECT_EQ(f->add_stream_to_ctx, orv::dcn30_add_stream_to_ctx);
  EXPECT_EQ(f->remove_stream_from_ctx, orv::dcn20_remove_stream_from_ctx);
  EXPECT_EQ(f->patch_unknown_plane_state, orv::dcn20_patch_unknown_plane_state);
  EXPECT_EQ(f->find_first_free_match_stream_enc_for_link, orv::dcn10_find_first_free_match_stream_enc_for_link);
  EXPECT_EQ(f->populate_dml_writeback_from_context, orv::dcn30_populate_dml_writeback_slot);
  EXPECT_EQ(f->set_mcif_arb_params, orv::dcn30_set_mcif_arb_params_slot);
  EXPECT_EQ(f->update_bw_bounding_box, orv::dcn30_update_bw_bounding_box);
  EXPECT_EQ(f->acquire_post_bldn_3dlut, orv::dcn30_acquire_post_bldn_3dlut);
  EXPECT_EQ(f->release_post_bldn_3dlut, orv::dcn30_release_post_bldn_3dlut);
  EXPECT_EQ(f->add_dsc_to_stream_resource, orv::dcn20_add_dsc_to_stream_resource);
}

TEST_F(Dcn30Pool, capabilities_and_plane_capabilities) {
  // Set before build() because the cache size is derived from the channel count: 16 << 23 is 16
  // channels times 8 x 2^20, which agrees with the 8 expected per channel below.
  bios.base.vram_channels = 16;
  build();
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.max_planes, 6u);
  EXPECT_EQ(c.max_cursor_size, 256u);
  EXPECT_EQ(c.i2c_speed_in_khz, 100u);
  EXPECT_EQ(c.i2c_speed_in_khz_hdcp, 100u);
  EXPECT_TRUE(c.extended_aux_timeout_support);
  EXPECT_EQ(c.mall_size_total, 16u << 23);
  EXPECT_EQ(c.mall_size_per_mem_channel, 8u);
  EXPECT_EQ(c.cursor_cache_size, 0x80000u);
  EXPECT_EQ(c.max_downscale_ratio, 600u);
  EXPECT_EQ(c.dmdata_alloc_size, 2048u);
  EXPECT_EQ(c.min_horizontal_blanking_period, 80u);
  for (u32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const orv::dc_plane_cap& p = c.planes[i];
    EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    // The flags are added up, so 3 stands for all three being set; the pixel formats on the next
    // line work the same way.
    EXPECT_EQ(p.blends_with_above + p.blends_with_below + p.per_pixel_alpha, 3u);
    EXPECT_EQ(p.pixel_format_support.argb8888 + p.pixel_format_support.nv12 + p.pixel_format_support.fp16, 3u);
    EXPECT_EQ(p.pixel_format_support.p010, 0u);
    EXPECT_EQ(p.max_upscale_factor.argb8888, 16000u);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(p.max_upscale_factor.fp16, 16000u);
    EXPECT_EQ(p.max_downscale_factor.argb8888, 167u);
    EXPECT_EQ(p.max_downscale_factor.nv12, 167u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 167u);
  }
}

TEST_F(Dcn30Pool, repeater_flags_need_a_successful_query_and_a_set_byte) {
  struct Case {
    orv::bios_parser_result result;
    orv::u8 byte;
    bool flag;
  };
  // Static because the callbacks are plain function pointers, and a lambda that captured the
  // loop's case could not convert to one. Both callbacks answer from the case stored last, so it
  // has to be assigned before build().
  static Case g_case;
  bios.funcs.get_lttpr_caps = [](orv::dc_bios*, orv::u8* b) {
    *b = g_case.byte;
    // The byte is written even when the result is a failure. The third case, byte 1 with
    // BP_RESULT_FAILURE, therefore shows that the construct looks at the result and not at the
    // byte alone.
    return g_case.result;
  };
  bios.funcs.get_lttpr_interop = [](orv::dc_bios*, orv::u8* b) {
    *b = g_case.byte;
    return g_case.result;
  };
  bios.base.funcs = &bios.funcs;
  // The order matters: the first case leaves both flags true in dc.caps, which outlives the pool,
  // so the second case also shows that the construct writes false and does not merely skip setting
  // true.
  for (const Case c : {Case{orv::BP_RESULT_OK, 1, true}, Case{orv::BP_RESULT_OK, 0, false},
                       Case{orv::BP_RESULT_FAILURE, 1, false}}) {
    g_case = c;
    build();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(dc.caps.vbios_lttpr_aware, c.flag);
    EXPECT_EQ(dc.caps.vbios_lttpr_enable, c.flag);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn30Pool, debug_profiles_by_environment) {
  dc.debug.disable_dcc = orv::DCC_HALF_REQ_DISALBE;   // cleared by the construct
  build(0, 0);
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(dc.debug.disable_dpp_power_gate);
  EXPECT_FALSE(dc.debug.disable_hubp_power_gate);
  EXPECT_EQ(dc.debug.max_downscale_src_width, 7680);
  EXPECT_EQ(dc.debug.disable_dcc, orv::DCC_ENABLE);
  machine.run_program([&] { destroy(); });
  // dc.debug still holds the 7680 of the first build here, so the 0 expected below shows that the
  // construct overwrites the width as well as the power-gate flags.
  build(0, 3);
  ASSERT_NE(pool, nullptr);
  EXPECT_TRUE(dc.debug.disable_dpp_power_gate);
  EXPECT_TRUE(dc.debug.disable_hubp_power_gate);
  EXPECT_EQ(dc.debug.max_downscale_src_width, 0);
  // Environment 3 still gets its stream encoders, unlike the FPGA environment of the next test.
  EXPECT_EQ(pool->stream_enc_count, 6u);
}

TEST_F(Dcn30Pool, fpga_environment_makes_only_the_sequencer_object) {
  build(0, orv::DCE_ENV_FPGA_MAXIMUS);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->stream_enc_count, 0u);
  EXPECT_EQ(pool->audio_count, 0u);
  // The sequencer object exists even without encoders and audio, so the kfree of dc.hwseq in
  // destroy() is needed for this pool too.
  EXPECT_NE(dc.hwseq, nullptr);
  EXPECT_TRUE(dc.debug.disable_dpp_power_gate);
  EXPECT_TRUE(dc.debug.disable_hubp_power_gate);
}

TEST_F(Dcn30Pool, extra_ddc_line_exists_only_when_the_firmware_flags_it) {
  bios.base.fw_info.oem_i2c_present = true;
  bios.base.fw_info.oem_i2c_obj_id = 3;
  build();
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(pool->oem_device, nullptr);
  machine.run_program([&] { destroy(); });
  // The object id stays 3, so only the cleared flag can keep the second pool from creating the
  // line.
  bios.base.fw_info.oem_i2c_present = false;
  build();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->oem_device, nullptr);
}

TEST_F(Dcn30Pool, creators_refuse_instances_past_the_engine) {
  // Starts as a non-null dummy that is never dereferenced, so the nullptr expected below has to
  // come from the call. Engine id 6 is the first past the six encoders, 0 to 5. The -1 probes the
  // other end, which a signed comparison with the upper bound alone would let through.
  orv::stream_encoder* enc = reinterpret_cast<orv::stream_encoder*>(1);
  machine.run_program([&] { enc = orv::dcn30_stream_encoder_create(static_cast<orv::engine_id>(6), &ctx); });
  EXPECT_EQ(enc, nullptr);
  machine.run_program([&] { enc = orv::dcn30_stream_encoder_create(static_cast<orv::engine_id>(-1), &ctx); });
  EXPECT_EQ(enc, nullptr);
  orv::encoder_init_data init{};
  init.ctx = &ctx;
  init.transmitter = orv::TRANSMITTER_UNIPHY_A;
  // The transmitter is a real one, which leaves channel 9 as the value out of range.
  init.channel = static_cast<orv::channel_id>(9);
  orv::link_encoder* le = reinterpret_cast<orv::link_encoder*>(1);
  machine.run_program([&] { le = orv::dcn30_link_encoder_create(&init); });
  EXPECT_EQ(le, nullptr);
}

TEST_F(Dcn30Pool, straps_read_the_two_audio_bits) {
  // The mask clears bits 14 and 15 and sets all the others, and 2 << 14 then sets bit 15 alone,
  // giving 0xFFFFBFFF. Reading back exactly 2 shows that no neighbouring bit leaks into the field.
  poke(orv::regs::dcn30::mmDC_PINSTRAPS, 0xFFFF3FFF | (2u << 14));
  orv::resource_straps straps{};
  machine.run_program([&] { orv::dcn30_read_dce_straps(&ctx, &straps); });
  EXPECT_EQ(straps.dc_pinstraps_audio, 2u);
}

// Every allocation of the construct may fail: the construct then returns
// none and releases what it built (ASan sees a double release or a use of a
// released object), and the failing step names itself.
TEST_F(Dcn30Pool, any_failed_allocation_fails_the_construct_cleanly_and_names_the_block) {
  // The first run succeeds and only counts the allocations of one construct, as the difference in
  // the running total slab_allocations. The loop below then repeats the construct once per
  // allocation, failing a different one each time.
  u64 allocations = 0;
  // This test calls the creator directly and not through build(), so it has to clear the fuse
  // register itself.
  poke(orv::regs::dcn30::mmCC_DC_PIPE_DIS, 0);
  machine.run_program([&] {
    const u64 start = orv::slab_allocations;
    pool = orv::dcn30_create_resource_pool(nullptr, &dc);
    allocations = orv::slab_allocations - start;
    destroy();
  });
  // Guards the loop below, which with a count of 0 would run no pass at all.
  ASSERT_GT(allocations, 60u);
  std::string all;
  for (u64 fail = 1; fail <= allocations; ++fail) {
    orv::resource_pool* p = nullptr;
    const std::string board = on_board([&] {
      // The allocation to fail is given as a position in the running total, hence the sum: with
      // 1000 made so far and fail = 3, the 1003rd fails. The reset to 0 after the call keeps later
      // allocations out of it.
      orv::slab_fail_at = orv::slab_allocations + fail;
      p = orv::dcn30_create_resource_pool(nullptr, &dc);
      orv::slab_fail_at = 0;
    });
    // Collected before p is checked, so messages from constructs that survived their failure count
    // too. The messages can only be looked for over all runs together, since one run fails one
    // allocation: those for pipe 0 and pipe 5 need different passes.
    all += board;
    // Where the construct gets by without the failed allocation it still returns a pool. That pool
    // has to be destroyed like any other, or every such pass would leak one.
    if (p) {
      pool = p;
      machine.run_program([&] { destroy(); });
      continue;
    }
    // When no pool comes back, the creator has to log under its own name; only a failure of the
    // very first allocation is exempt.
    if (fail > 1) EXPECT_NE(board.find("dcn30_create_resource_pool():"), std::string::npos) << fail << board;
  }
  const char* msgs[] = {"DC: failed to create clock sources!\n",
                        "DC: failed to create dccg!\n",
                        "DC: failed to create hubbub!\n",
                        "DC: failed to create hubps!\n",
                        "DC: failed to create dpps!\n",
                        "DC: failed to create output pixel processor!\n",
                        "DC: failed to create tg!\n",
                        "DC: failed to create PSR obj!\n",
                        "DC: failed to create abm for pipe 0!\n",
                        "DC: failed to create abm for pipe 5!\n",
                        "DC: failed to create mpc!\n",
                        "DC: failed to create display stream compressor 3!\n",
                        "DC: failed to create dwbc30!\n",
                        "DC: failed to create dwbc!\n",
                        "DC: failed to create mcif_wb30!\n",
                        "DC: failed to create mcif_wb!\n",
                        "DC:failed to create aux engine!!\n",
                        "DC:failed to create hw i2c!!\n",
                        "dcn30_resource_construct():",
                        "dcn30_opp_create():",
                        "dcn30_dsc_create():"};
  // The exact text is searched for, down to the missing space in "DC:failed", so rewording a log
  // line means changing the list as well.
  for (const char* m : msgs) EXPECT_NE(all.find(m), std::string::npos) << m;
}

// The first call destroys the pool and clears the pointer, the second finds that pointer null, and
// the third gets no pointer at all. TearDown then skips the pool but still frees the sequencer
// object.
TEST_F(Dcn30Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build();
  ASSERT_NE(pool, nullptr);
  machine.run_program([&] {
    orv::dcn30_destroy_resource_pool(&pool);
    orv::dcn30_destroy_resource_pool(&pool);
    orv::dcn30_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
}

}  // namespace
}  // namespace dcn30pool
