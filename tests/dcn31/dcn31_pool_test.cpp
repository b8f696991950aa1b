// The DCN 3.1 resource pool: the blocks it builds on four pipes, its table
// and capabilities, the repeater flags, the debug profiles and create
// tables by environment, the clock-source register sets, the creators'
// bounds and failures that unwind the half-built pool.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "tests/dcn30_pool/dcn30_pool_rig.h"

namespace dcn31pool {
namespace {

using orv::u32;
using orv::u64;

// Puts the DCN 3.1 create function on the DCN 3.0 pool rig. Each test builds a pool through
// build31() and reads it from the shared pool member.
class Dcn31Pool : public dcn30pool::Dcn30PoolRig {
 protected:
  void SetUp() override {
    // The reset takes no argument, so the records it restores live outside the fixture and could
    // otherwise carry values from one test into the next.
    orv::dcn31_reset_bw_records();
    Dcn30PoolRig::SetUp();
    // Set after the rig's own SetUp, so that the DCN 3.1 version is the last one written before a
    // pool is built.
    ctx.dce_version = orv::DCN_VERSION_3_1;
  }
  // Stores the pool in the fixture and returns the text that on_board() collected. The environment
  // goes into ctx first because the create picks its tables from it. Each call overwrites pool, so
  // a test that builds more than once must destroy the earlier pool before the next call.
  std::string build31(u32 env = 0) {
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn31_create_resource_pool(nullptr, &dc); });
  }
};

TEST_F(Dcn31Pool, builds_four_pipes_and_every_block) {
  const std::string board = build31();
  // The board text is printed when this fails, so the message of the failing step shows up in the
  // test output.
  ASSERT_NE(pool, nullptr) << board;
  EXPECT_EQ(pool->res_cap, &orv::dcn31_res_cap);
  EXPECT_EQ(pool->pipe_count, 4u);
  EXPECT_EQ(pool->mpcc_count, 4u);
  EXPECT_EQ(pool->timing_generator_count, 4u);
  EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(pool->hubps[i], nullptr);
    EXPECT_EQ(pool->hubps[i]->inst, static_cast<int>(i));
    EXPECT_EQ(pool->hubps[i]->funcs->set_unbounded_requesting, &orv::hubp31_set_unbounded_requesting);
    ASSERT_NE(pool->dpps[i], nullptr);
    EXPECT_EQ(pool->dpps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->opps[i], nullptr);
    ASSERT_NE(pool->timing_generators[i], nullptr);
    EXPECT_EQ(pool->timing_generators[i]->inst, static_cast<int>(i));
    EXPECT_NE(pool->multiple_abms[i], nullptr);
    EXPECT_EQ(pool->ipps[i], nullptr);
  }
  // The pool arrays have room for more pipes than the four built here, and the entries past the
  // pipe count must stay null.
  for (u32 i = 4; i < orv::MAX_PIPES; ++i) {
    EXPECT_EQ(pool->hubps[i], nullptr);
    EXPECT_EQ(pool->timing_generators[i], nullptr);
    EXPECT_EQ(pool->multiple_abms[i], nullptr);
    EXPECT_EQ(pool->opps[i], nullptr);
  }
  // Five AUX and I2C engines are built, at indices 0 to 4, so index 5 is the first empty one.
  EXPECT_EQ(pool->engines[5], nullptr);
  EXPECT_EQ(pool->hw_i2cs[5], nullptr);
  // There are fewer stream compressors than pipes: three for four, so a pipe index is not a valid
  // compressor index in general.
  for (u32 i = 0; i < 3; ++i) EXPECT_NE(pool->dscs[i], nullptr);
  EXPECT_EQ(pool->dscs[3], nullptr);
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_NE(pool->engines[i], nullptr);
    EXPECT_NE(pool->hw_i2cs[i], nullptr);
    EXPECT_EQ(pool->sw_i2cs[i], nullptr);
  }
  ASSERT_NE(pool->hubbub, nullptr);
  EXPECT_EQ(pool->hubbub->funcs->program_det_size, &orv::hubbub31_program_det_size);
  // The pool keeps only the base hubbub. The cast back to the DCN 3.1 type is valid because this
  // pool was built with that type, which the program_det_size check above supports.
  const orv::dcn31_hubbub* hb = orv::TO_DCN31_HUBBUB(pool->hubbub);
  EXPECT_EQ(hb->hb2.detile_buf_size, 384u * 1024);
  EXPECT_EQ(hb->pixel_chunk_size, 8192u);
  EXPECT_EQ(hb->crb_size_segs, 28u);
  EXPECT_EQ(hb->hb2.num_vmid, 16);
  // Index 15 is the last of the 16 VMIDs, so a register pointer there shows that the setup loop
  // ran to its end.
  EXPECT_NE(hb->hb2.vmid[15].regs, nullptr);
  EXPECT_NE(pool->mpc, nullptr);
  EXPECT_NE(pool->dccg, nullptr);
  EXPECT_NE(pool->irqs, nullptr);
  EXPECT_NE(pool->psr, nullptr);
  EXPECT_NE(pool->dwbc[0], nullptr);
  EXPECT_NE(pool->mcif_wb[0], nullptr);
  ASSERT_EQ(pool->clk_src_count, 5u);
  for (u32 k = 0; k < 5; ++k) {
    ASSERT_NE(pool->clock_sources[k], nullptr);
    // The ids run on from PLL0 without a gap: the source at index 4 has the id
    // CLOCK_SOURCE_COMBO_PHY_PLL0 + 4.
    EXPECT_EQ(pool->clock_sources[k]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + k);
    EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
  }
  EXPECT_EQ(pool->clock_sources[5], nullptr);
  // The DisplayPort source is a sixth object that is kept out of the array and out of
  // clk_src_count. Only its dp_clk_src flag is set; the five array entries have it clear.
  ASSERT_NE(pool->dp_clock_source, nullptr);
  EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
  EXPECT_EQ(pool->stream_enc_count, 5u);
  EXPECT_EQ(pool->audio_count, 5u);
  for (u32 i = 0; i < 2; ++i) EXPECT_NE(pool->mpc_lut[i], nullptr);
  // The VM helper must report the same 16 VMIDs that the hubbub was given above.
  EXPECT_EQ(vmh.num_vmid, 16u);
  // The mode library waits for the bounding-box slot.
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_UNDEFINED);
  EXPECT_NE(dc.hwseq, nullptr);
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn20_get_dcc_compression_cap);
}

TEST_F(Dcn31Pool, the_pool_table_routes_to_the_dcn31_and_shared_operations) {
  build31();
  ASSERT_NE(pool, nullptr);
  // Comparing addresses pins which generation serves each slot, so a slot moved to another
  // generation's function fails here even if both behave alike. Slots expected to be null, such as
  // link_init, validate_global and validate_plane, are optional, and a caller has to test them
  // before calling.
  const orv::resource_funcs* f = pool->funcs;
  EXPECT_EQ(f->destroy, &orv::dcn31_destroy_resource_pool);
  EXPECT_EQ(f->link_init, nullptr);
  EXPECT_EQ(f->panel_cntl_create, &orv::dcn31_panel_cntl_create);
  EXPECT_EQ(f->link_enc_create, &orv::dcn31_link_encoder_create);
  EXPECT_EQ(f->link_enc_create_minimal, &orv::dcn31_link_enc_create_minimal);
  EXPECT_EQ(f->validate_bandwidth, &orv::dcn31_validate_bandwidth);
  EXPECT_EQ(f->calculate_wm_and_dlg, &orv::dcn31_calculate_wm_and_dlg);
  EXPECT_EQ(f->update_soc_for_wm_a, &orv::dcn31_update_soc_for_wm_a);
  EXPECT_EQ(f->populate_dml_pipes, &orv::dcn31_populate_dml_pipes_slot);
  EXPECT_EQ(f->link_encs_assign, &orv::link_enc_cfg_link_encs_assign);
  EXPECT_EQ(f->link_enc_unassign, &orv::link_enc_cfg_link_enc_unassign);
  EXPECT_EQ(f->validate_global, nullptr);
  EXPECT_EQ(f->acquire_idle_pipe_for_layer, &orv::dcn20_acquire_idle_pipe_for_layer);
  EXPECT_EQ(f->validate_plane, nullptr);
  EXPECT_EQ(f->add_stream_to_ctx, &orv::dcn30_add_stream_to_ctx);
  EXPECT_EQ(f->remove_stream_from_ctx, &orv::dcn20_remove_stream_from_ctx);
  EXPECT_EQ(f->patch_unknown_plane_state, &orv::dcn20_patch_unknown_plane_state);
  EXPECT_EQ(f->find_first_free_match_stream_enc_for_link, &orv::dcn10_find_first_free_match_stream_enc_for_link);
  EXPECT_EQ(f->populate_dml_writeback_from_context, &orv::dcn30_populate_dml_writeback_slot);
  EXPECT_EQ(f->set_mcif_arb_params, &orv::dcn30_set_mcif_arb_params_slot);
  EXPECT_EQ(f->update_bw_bounding_box, &orv::dcn31_update_bw_bounding_box);
  EXPECT_EQ(f->acquire_post_bldn_3dlut, &orv::dcn30_acquire_post_bldn_3dlut);
  EXPECT_EQ(f->release_post_bldn_3dlut, &orv::dcn30_release_post_bldn_3dlut);
  EXPECT_EQ(f->add_dsc_to_stream_resource, &orv::dcn20_add_dsc_to_stream_resource);
}

TEST_F(Dcn31Pool, capabilities_and_plane_capabilities) {
  build31();
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.max_planes, 4u);
  EXPECT_EQ(c.max_cursor_size, 256u);
  EXPECT_EQ(c.i2c_speed_in_khz, 100u);
  EXPECT_EQ(c.i2c_speed_in_khz_hdcp, 5u);
  EXPECT_TRUE(c.extended_aux_timeout_support);
  EXPECT_TRUE(c.vbios_lttpr_enable);
  // The plane capabilities are checked for the four entries that max_planes announces. For the
  // scaling limits one format is sampled in each direction: nv12 for upscaling and fp16 for
  // downscaling.
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const orv::dc_plane_cap& p = c.planes[i];
    EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    EXPECT_TRUE(p.blends_with_above && p.blends_with_below && p.per_pixel_alpha);
    EXPECT_TRUE(p.pixel_format_support.argb8888 && p.pixel_format_support.nv12 && p.pixel_format_support.fp16);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 167u);
    EXPECT_EQ(p.min_width, 64u);
    EXPECT_EQ(p.min_height, 64u);
  }
}

// Replaces the BIOS hook for the repeater capabilities with a fake and builds a pool for each pair
// of result and byte. The aware flag follows both values, while the enable flag is true in all
// three cases.
TEST_F(Dcn31Pool, first_repeater_flag_needs_success_and_a_set_byte_second_is_always_set) {
  struct Case {
    orv::bios_parser_result result;
    orv::u8 byte;
    bool flag;
  };
  // The lambda has to convert to a plain function pointer, so it cannot capture anything. A static
  // variable is how the current case reaches it.
  static Case g_case;
  // The fake stores the byte even when it reports failure. In the third case the byte is 1 and the
  // flag must still be false, so it is the result code that blocks it.
  bios.funcs.get_lttpr_caps = [](orv::dc_bios*, orv::u8* b) {
    *b = g_case.byte;
    return g_case.result;
  };
  // With no interop hook present, the enable flag checked below cannot have come from the BIOS
  // through it.
  bios.funcs.get_lttpr_interop = nullptr;
  bios.base.funcs = &bios.funcs;
  for (const Case c : {Case{orv::BP_RESULT_OK, 1, true}, Case{orv::BP_RESULT_OK, 0, false},
                       Case{orv::BP_RESULT_FAILURE, 1, false}}) {
    g_case = c;
    build31();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(dc.caps.vbios_lttpr_aware, c.flag);
    EXPECT_TRUE(dc.caps.vbios_lttpr_enable);
    // The pool is released before the next pass, since build31() would overwrite the only pointer
    // to it.
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn31Pool, environments_pick_the_create_table_and_debug_profile) {
  struct Case {
    u32 env;
    u32 encoders;
    bool gates_off;
  } cases[] = {{0, 5, false}, {1, 0, true}, {2, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    // Seeded with a value other than the expected one, so the DCC_ENABLE check proves that the
    // construct replaces the debug settings and does not merely leave them alone.
    dc.debug.disable_dcc = orv::DCC_HALF_REQ_DISALBE;   // cleared by the construct
    build31(c.env);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->stream_enc_count, c.encoders);
    EXPECT_EQ(pool->audio_count, c.encoders);
    EXPECT_NE(dc.hwseq, nullptr);
    EXPECT_EQ(dc.debug.disable_dpp_power_gate, c.gates_off);
    EXPECT_EQ(dc.debug.disable_hubp_power_gate, c.gates_off);
    EXPECT_EQ(dc.debug.disable_dcc, orv::DCC_ENABLE);
    EXPECT_EQ(dc.debug.underflow_assert_delay_us, 0xFFFFFFFFu);
    // Only environment 0 sets this limit to 4096; in the other two profiles it stays 0.
    EXPECT_EQ(dc.debug.max_downscale_src_width, c.env == 0 ? 4096 : 0);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn31Pool, revision_0x20_moves_only_plls_2_and_3) {
  // The position is the PLL number and the value is the register set index. On revision 0x20 PLL 2
  // uses set 7 and PLL 3 uses set 8, while PLLs 0, 1 and 4 keep their own number. Revision 0x21
  // maps every PLL to itself.
  const u32 want20[5] = {0, 1, 7, 8, 4};
  for (u32 pll = 0; pll < 5; ++pll) {
    EXPECT_EQ(orv::dcn31_clock_source_regs_index(0x20, pll), want20[pll]) << pll;
    EXPECT_EQ(orv::dcn31_clock_source_regs_index(0x21, pll), pll) << pll;
  }
}

TEST_F(Dcn31Pool, creators_bound_engine_and_link_ids) {
  machine.run_program([&] {
    for (int id = 0; id < 5; ++id) {
      orv::link_encoder* le = orv::dcn31_link_enc_create_minimal(&ctx, static_cast<orv::engine_id>(id));
      EXPECT_NE(le, nullptr) << id;
      // The created encoder belongs to the caller. No pool holds it here, so the test frees it
      // itself.
      orv::kfree(le);
    }
    EXPECT_EQ(orv::dcn31_link_enc_create_minimal(&ctx, static_cast<orv::engine_id>(5)), nullptr);
    // A negative id has to be refused as well; a signed check against the upper limit alone would
    // let it through to the table lookup.
    EXPECT_EQ(orv::dcn31_link_enc_create_minimal(&ctx, static_cast<orv::engine_id>(-1)), nullptr);
    EXPECT_EQ(orv::dcn31_stream_encoder_create(static_cast<orv::engine_id>(6), &ctx), nullptr);
    // Four pipes make 0 to 3 the valid instances, and 4 is the first one refused.
    EXPECT_EQ(orv::dcn31_hubp_create(&ctx, 4), nullptr);
    EXPECT_EQ(orv::dcn31_timing_generator_create(&ctx, 4), nullptr);
    // Each step below puts one field out of range and keeps the others within it. The transmitter
    // fails at 5 and goes back to 4, then the channel fails at 5 and goes back to 4, then the
    // hot-plug source fails. A null result can therefore be pinned on a single field.
    orv::encoder_init_data init{};
    init.ctx = &ctx;
    // Board-table ids past the five links: no encoder.
    init.transmitter = static_cast<orv::transmitter>(5);
    EXPECT_EQ(orv::dcn31_link_encoder_create(&init), nullptr);
    init.transmitter = static_cast<orv::transmitter>(4);
    init.channel = static_cast<orv::channel_id>(5);
    EXPECT_EQ(orv::dcn31_link_encoder_create(&init), nullptr);
    init.channel = static_cast<orv::channel_id>(4);
    init.hpd_source = static_cast<orv::hpd_source_id>(5);
    EXPECT_EQ(orv::dcn31_link_encoder_create(&init), nullptr);
  });
}

TEST_F(Dcn31Pool, straps_read_the_two_audio_bits) {
  // The value is 0xFFFF7FFF: bits 14 and 15 hold 01 and all other bits are set. The field must
  // read 1, and a mask that took in a neighbouring bit would give a larger number.
  poke(orv::regs::dcn30::mmDC_PINSTRAPS, 0xFFFF3FFF | (1u << 14));
  orv::resource_straps straps{};
  machine.run_program([&] { orv::dcn31_read_dce_straps(&ctx, &straps); });
  EXPECT_EQ(straps.dc_pinstraps_audio, 1u);
}

// Every allocation of the construct may fail: the construct then returns
// none and releases what it built (ASan sees a double release or a use of a
// released object), and the failing step names itself.
TEST_F(Dcn31Pool, any_failed_allocation_fails_the_construct_cleanly_and_names_the_block) {
  u64 allocations = 0;
  machine.run_program([&] {
    // The counter is global and keeps running, so the number for one create is the difference
    // between two readings.
    const u64 start = orv::slab_allocations;
    pool = orv::dcn31_create_resource_pool(nullptr, &dc);
    allocations = orv::slab_allocations - start;
    destroy();
  });
  // Guards the loop below: with a count near zero it would pass having tested next to nothing.
  ASSERT_GT(allocations, 40u);
  std::string all;
  for (u64 fail = 1; fail <= allocations; ++fail) {
    orv::resource_pool* p = nullptr;
    const std::string board = on_board([&] {
      // The failure point is an absolute allocation number, so the round number is added to the
      // current count. With fail = 1 the very next allocation fails.
      orv::slab_fail_at = orv::slab_allocations + fail;
      p = orv::dcn31_create_resource_pool(nullptr, &dc);
      // Reset as soon as the create returns, so that neither the cleanup nor the next round runs
      // into a planned failure.
      orv::slab_fail_at = 0;
    });
    all += board;
    // A create may still hand back a pool although an allocation failed. Such a round needs no
    // message, but the pool must be destroyed like a normal one.
    if (p) {
      pool = p;
      machine.run_program([&] { destroy(); });
      continue;
    }
    // The first allocation is exempt: its failure need not leave a message from the create
    // function.
    if (fail > 1) EXPECT_NE(board.find("dcn31_create_resource_pool():"), std::string::npos) << fail << board;
  }
  // The texts are matched exactly, including the newline and the missing space in the aux and i2c
  // lines. Pipe 3 and compressor 2 are the last of their kind, so finding their messages shows
  // that failures late in a creation loop are reached, with earlier objects already built.
  const char* msgs[] = {"DC: failed to create clock sources!\n",
                        "DC: failed to create dccg!\n",
                        "DC: failed to create hubbub!\n",
                        "DC: failed to create hubps!\n",
                        "DC: failed to create dpps!\n",
                        "DC: failed to create output pixel processor!\n",
                        "DC: failed to create tg!\n",
                        "DC: failed to create psr obj!\n",
                        "DC: failed to create abm for pipe 3!\n",
                        "DC: failed to create mpc!\n",
                        "DC: failed to create display stream compressor 2!\n",
                        "DC: failed to create dwbc30!\n",
                        "DC: failed to create mcif_wb!\n",
                        "DC:failed to create aux engine!!\n",
                        "DC:failed to create hw i2c!!\n",
                        "dcn31_resource_construct():",
                        "dcn31_clock_source_create():"};
  for (const char* m : msgs) EXPECT_NE(all.find(m), std::string::npos) << m;
}

TEST_F(Dcn31Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build31();
  ASSERT_NE(pool, nullptr);
  machine.run_program([&] {
    // The first call frees the pool and clears the pointer. The second call then sees a pointer to
    // null and the third no pointer at all; both must return without touching anything.
    orv::dcn31_destroy_resource_pool(&pool);
    orv::dcn31_destroy_resource_pool(&pool);
    orv::dcn31_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
}

}  // namespace
}  // namespace dcn31pool
