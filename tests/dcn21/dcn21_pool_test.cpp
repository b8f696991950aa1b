// The DCN 2.1 resource pool: the blocks it builds, the pipes the fuses
// leave, the tables, capabilities and debug profiles, the DMCU or DMUB path
// for PSR and ABM, the link-encoder and plane-state creators, and failures
// that unwind the half-built pool.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_enc.h"
#include "tests/dcn21/dcn21_pool_rig.h"

namespace dcn21pool {
namespace {

using dcn20pipe::kSeg2;

// Builds DCN 2.1 resource pools on a simulated machine and reads back what the construct left in
// the pool, in the `dc` and on the boot messages. Most tests go through the rig's build(), which
// sets the fuse register and environment and then runs the construct; destroy() releases the pool
// and the sequencer object. The `dc` and its context live for a whole test, so caps, debug and
// config values carry over from one build to the next unless a test resets them. A test that
// builds again must destroy first, because build() overwrites the pool pointer. TearDown releases
// the last pool and puts the mode-library records back.
class Dcn21Pool : public Dcn21PoolRig {};

TEST_F(Dcn21Pool, unfused_engine_builds_four_pipes_and_every_block) {
  const std::string board = build(0);
  ASSERT_NE(pool, nullptr) << board;
  EXPECT_EQ(pool->res_cap, &orv::dcn21_res_cap);
  EXPECT_EQ(pool->pipe_count, 4u);
  EXPECT_EQ(pool->mpcc_count, 4u);
  EXPECT_EQ(pool->timing_generator_count, 4u);
  EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
  // Runs to MAX_PIPES so that slots past the built blocks are proved null too. The limits differ
  // by block: at i = 3 there is a HUBP and an AUX engine but no DSC, and at i = 4 just the AUX and
  // I2C engines remain.
  for (u32 i = 0; i < orv::MAX_PIPES; ++i) {
    const bool used = i < 4;
    EXPECT_EQ(pool->hubps[i] != nullptr, used) << i;
    EXPECT_EQ(pool->ipps[i] != nullptr, used) << i;
    EXPECT_EQ(pool->dpps[i] != nullptr, used) << i;
    EXPECT_EQ(pool->opps[i] != nullptr, used) << i;
    EXPECT_EQ(pool->timing_generators[i] != nullptr, used) << i;
    EXPECT_EQ(pool->dscs[i] != nullptr, i < 3) << i;
    EXPECT_EQ(pool->engines[i] != nullptr, i < 5) << i;
    EXPECT_EQ(pool->hw_i2cs[i] != nullptr, i < 5) << i;
    EXPECT_EQ(pool->sw_i2cs[i], nullptr) << i;
  }
  EXPECT_NE(pool->mpc, nullptr);
  EXPECT_NE(pool->hubbub, nullptr);
  EXPECT_EQ(orv::TO_DCN20_HUBBUB(pool->hubbub)->num_vmid, 16);
  EXPECT_NE(pool->dccg, nullptr);
  EXPECT_EQ(pool->dccg->funcs->update_dpp_dto, orv::dccg21_update_dpp_dto);
  EXPECT_NE(pool->irqs, nullptr);
  EXPECT_NE(pool->dwbc[0], nullptr);
  EXPECT_NE(pool->mcif_wb[0], nullptr);
  ASSERT_EQ(pool->clk_src_count, 5u);
  // Slot k must hold PLL0 + k, so slot 4 is the fifth PLL. These sources leave dp_clk_src false
  // because the DP source is kept apart in dp_clock_source.
  for (u32 k = 0; k < 5; ++k) {
    ASSERT_NE(pool->clock_sources[k], nullptr);
    EXPECT_EQ(pool->clock_sources[k]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + k);
    EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
  }
  // The DP DTO source must not be appended to the array: it would land in slot 5 and callers
  // counting with clk_src_count would miss it.
  EXPECT_EQ(pool->clock_sources[5], nullptr);
  ASSERT_NE(pool->dp_clock_source, nullptr);
  EXPECT_EQ(pool->dp_clock_source->id, orv::CLOCK_SOURCE_ID_DP_DTO);
  EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
  EXPECT_EQ(pool->stream_enc_count, 5u);
  EXPECT_EQ(vmh.num_vmid, 16u);
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN21);
  // The mode library has to see the same pipe count as the pool, or it would plan modes with pipes
  // that do not exist.
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 4u);
  EXPECT_EQ(dc.dml.ip.max_num_otg, 4u);
  EXPECT_EQ(dc.dml.soc.num_states, 8u);
  // Two spot checks on the clock table, one in the middle and one on the last state, index 7 of
  // the 8 counted above.
  EXPECT_DOUBLE_EQ(dc.dml.soc.clock_limits[3].dcfclk_mhz, 576.0);
  EXPECT_DOUBLE_EQ(dc.dml.soc.clock_limits[7].dram_speed_mts, 4266.0);
  EXPECT_EQ(dc.caps.max_planes, 4u);
  ASSERT_NE(dc.hwseq, nullptr);
  EXPECT_TRUE(dc.hwseq->wa.wa_dedcn21_147);
  EXPECT_TRUE(dc.hwseq->wa.wa_no_self_refresh_mpo_transition);
  EXPECT_EQ(dc.hwseq->funcs.s0i3_golden_init_wa, orv::dcn21_s0i3_golden_init_wa);
  EXPECT_EQ(dc.hwss.set_pipe, orv::dcn21_set_pipe);
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn20_get_dcc_compression_cap);
}

// One fuse setting with the pipes expected to survive it. The length of `instances` is also the
// expected pipe count, so the counts need no field of their own.
struct FuseCase {
  u32 fuses;
  std::vector<int> instances;   // hardware instance behind pool pipe j
};

TEST_F(Dcn21Pool, fused_pipes_are_skipped_and_blocks_keep_their_instance) {
  // A set bit i removes hardware pipe i. 0b0101 removes 0 and 2, so pipes 1 and 3 move down into
  // pool slots 0 and 1. 0xF1 has bit 0 as its lone set bit below bit 4, so three pipes stay. With
  // 0b1111 no pipe is left, and the construct must still return a pool.
  const FuseCase cases[] = {
      {0b0101, {1, 3}},
      {0b1000, {0, 1, 2}},
      {0xF1, {1, 2, 3}},    // bits above 3 do not count
      {0b1111, {}},
  };
  for (const FuseCase& c : cases) {
    SCOPED_TRACE(c.fuses);
    // Dropped before each build because `dc` outlives the pool. The second and third cases both
    // expect 3 planes, so a leftover count could pass for a new one.
    dc.caps = {};
    const std::string board = build(c.fuses);
    ASSERT_NE(pool, nullptr) << board;
    const u32 n = static_cast<u32>(c.instances.size());
    EXPECT_EQ(pool->pipe_count, n);
    EXPECT_EQ(pool->timing_generator_count, n);
    EXPECT_EQ(pool->mpcc_count, n);
    EXPECT_EQ(dc.dml.ip.max_num_dpp, n);
    EXPECT_EQ(dc.dml.ip.max_num_otg, n);
    EXPECT_EQ(dc.caps.max_planes, n);
    // The pool slot j and the hardware instance differ once a lower pipe is fused off. Every block
    // in a slot must carry the same instance, since one pipe's HUBP, DPP, OPP and timing generator
    // work on the same hardware pipe.
    for (u32 j = 0; j < n; ++j) {
      const int inst = c.instances[j];
      ASSERT_NE(pool->hubps[j], nullptr);
      EXPECT_EQ(pool->hubps[j]->inst, inst);
      EXPECT_EQ(pool->dpps[j]->inst, inst);
      EXPECT_EQ(pool->opps[j]->inst, inst);
      EXPECT_EQ(pool->timing_generators[j]->inst, inst);
      EXPECT_EQ(pool->ipps[j]->inst, static_cast<u32>(inst));
    }
    // The slot after the last survivor must stay empty. For 0b1111 this is slot 0, and it is the
    // one slot check that runs, as the loop above has no rounds.
    EXPECT_EQ(pool->hubps[n], nullptr);
    machine.run_program([&] { destroy(); });
  }
}

// Guards against a pipe count that builds on the previous construct's result. Two fused pipes give
// 4 - 2 = 2 both times; subtracting from the earlier 2 would give 0. The last build, without
// fuses, must climb back to 4.
TEST_F(Dcn21Pool, a_second_construct_counts_the_fused_pipes_from_four_again) {
  build(0b0101);
  ASSERT_NE(pool, nullptr);
  machine.run_program([&] { destroy(); });
  build(0b0101);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 2u);
  EXPECT_EQ(pool->pipe_count, 2u);
  machine.run_program([&] { destroy(); });
  build(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 4u);
}

// Compares addresses and calls nothing. A null expectation is part of the contract as well: it
// pins the operations this pool leaves out, so filling such a slot has to be matched here.
TEST_F(Dcn21Pool, the_pool_table_holds_the_dcn21_operations) {
  build();
  ASSERT_NE(pool, nullptr);
  const orv::resource_funcs* f = pool->funcs;
  EXPECT_EQ(f->destroy, orv::dcn21_destroy_resource_pool);
  EXPECT_EQ(f->link_init, nullptr);
  EXPECT_EQ(f->panel_cntl_create, orv::dcn21_panel_cntl_create);
  EXPECT_EQ(f->link_enc_create, orv::dcn21_link_encoder_create);
  EXPECT_EQ(f->link_enc_create_minimal, nullptr);
  EXPECT_EQ(f->validate_bandwidth, orv::dcn21_validate_bandwidth);
  EXPECT_EQ(f->calculate_wm_and_dlg, nullptr);
  EXPECT_EQ(f->update_soc_for_wm_a, nullptr);
  EXPECT_EQ(f->populate_dml_pipes, orv::dcn21_populate_dml_pipes_slot);
  EXPECT_EQ(f->link_encs_assign, nullptr);
  EXPECT_EQ(f->link_enc_unassign, nullptr);
  EXPECT_EQ(f->validate_global, nullptr);
  EXPECT_EQ(f->acquire_idle_pipe_for_layer, orv::dcn20_acquire_idle_pipe_for_layer);
  EXPECT_EQ(f->validate_plane, nullptr);
  EXPECT_EQ(f->add_stream_to_ctx, orv::dcn20_add_stream_to_ctx);
  EXPECT_EQ(f->remove_stream_from_ctx, orv::dcn20_remove_stream_from_ctx);
  EXPECT_EQ(f->patch_unknown_plane_state, orv::dcn21_patch_unknown_plane_state);
  EXPECT_EQ(f->find_first_free_match_stream_enc_for_link, orv::dcn10_find_first_free_match_stream_enc_for_link);
  EXPECT_EQ(f->populate_dml_writeback_from_context, orv::dcn20_populate_dml_writeback_slot);
  EXPECT_EQ(f->set_mcif_arb_params, orv::dcn20_set_mcif_arb_params_slot);
  EXPECT_EQ(f->update_bw_bounding_box, orv::dcn21_update_bw_bounding_box);
  EXPECT_EQ(f->acquire_post_bldn_3dlut, nullptr);
  EXPECT_EQ(f->release_post_bldn_3dlut, nullptr);
  EXPECT_EQ(f->add_dsc_to_stream_resource, orv::dcn20_add_dsc_to_stream_resource);
}

// Enters through the generation switch in place of build(), so neither the fuse register nor the
// environment is set by the test. The destroy slot is enough to tell which pool came back, because
// that function belongs to DCN 2.1.
TEST_F(Dcn21Pool, the_factory_builds_the_pool_for_display_generation_2_1) {
  machine.run_program([&] { pool = orv::dc_create_resource_pool(&dc, nullptr, orv::DCN_VERSION_2_1); });
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->funcs->destroy, orv::dcn21_destroy_resource_pool);
}

// Fusing off pipe 1 leaves three pipes, so three plane entries must be filled and the fourth left
// alone. That shows the plane table follows the surviving pipes and not the full four.
TEST_F(Dcn21Pool, capabilities_and_plane_capabilities) {
  build(0b0010);
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.max_downscale_ratio, 200u);
  EXPECT_EQ(c.i2c_speed_in_khz, 100u);
  EXPECT_EQ(c.i2c_speed_in_khz_hdcp, 5u);
  EXPECT_EQ(c.max_cursor_size, 256u);
  EXPECT_EQ(c.dmdata_alloc_size, 2048u);
  EXPECT_EQ(c.min_horizontal_blanking_period, 80u);
  EXPECT_EQ(c.max_slave_planes + c.max_slave_yuv_planes + c.max_slave_rgb_planes, 3u);
  EXPECT_TRUE(c.extended_aux_timeout_support);
  EXPECT_EQ(c.max_planes, 3u);
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const orv::dc_plane_cap& p = c.planes[i];
    EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    EXPECT_EQ(p.blends_with_above + p.blends_with_below + p.per_pixel_alpha, 3u);
    EXPECT_EQ(p.pixel_format_support.argb8888 + p.pixel_format_support.nv12 + p.pixel_format_support.fp16 +
                  p.pixel_format_support.p010,
              4u);
    EXPECT_EQ(p.max_upscale_factor.fp16, 16000u);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(p.max_downscale_factor.argb8888, 250u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 250u);
    EXPECT_EQ(p.min_width, 64u);
    EXPECT_EQ(p.min_height, 64u);
  }
  // The first entry past max_planes still has its zero value. This relies on `dc` starting zeroed
  // and on there being no earlier build in the test.
  EXPECT_EQ(c.planes[3].type, orv::dc_plane_type{});
  // Read from the BIOS object that SetUp attached to the context, not from the pool.
  EXPECT_EQ(bios.base.regs->bios_scratch_3, 0x4Fu);
  EXPECT_EQ(bios.base.regs->bios_scratch_6, 0x52u);
  EXPECT_EQ(pool->engines[0]->polling_timeout_period, 2400u);
}

TEST_F(Dcn21Pool, production_and_other_environments_pick_their_debug_profile) {
  for (const u32 env : {0u, 1u, 2u}) {
    SCOPED_TRACE(env);
    // Zeroed first, then two fields are given non-default values. The construct must replace both,
    // which shows that it sets the whole debug record and does not merge into what the caller
    // left.
    dc.debug = {};
    dc.debug.disable_dcc = orv::DCC_HALF_REQ_DISALBE;   // cleared by every profile
    dc.debug.visual_confirm = orv::VISUAL_CONFIRM_SURFACE;
    dc.config.disable_dmcu = true;   // keeps the BIOS backlight choice as the profile set it
    build(0, env);
    ASSERT_NE(pool, nullptr);
    const orv::dc_debug_options& d = dc.debug;
    // Environments 1 and 2 share the non-production profile, but just environment 1 goes without
    // stream encoders. Environment 2 therefore expects MPC_SPLIT_DYNAMIC and still 5 stream
    // encoders, which is why the last checks test env == 1 and not `prod`.
    const bool prod = env == 0;
    EXPECT_EQ(d.disable_dcc, orv::dcc_option{});
    EXPECT_EQ(d.visual_confirm, orv::VISUAL_CONFIRM_DISABLE);
    EXPECT_EQ(d.pipe_split_policy, prod ? orv::MPC_SPLIT_AVOID_MULT_DISP : orv::MPC_SPLIT_DYNAMIC);
    EXPECT_EQ(d.dmub_command_table, prod);
    EXPECT_EQ(d.scl_reset_length10, prod);
    EXPECT_EQ(d.max_downscale_src_width, prod ? 4096 : 0);
    EXPECT_EQ(d.min_disp_clk_khz, prod ? 100000u : 0u);
    EXPECT_EQ(d.disable_dpp_power_gate, !prod);
    EXPECT_EQ(d.disable_hubp_power_gate, !prod);
    EXPECT_TRUE(d.sanity_checks);
    // Environment 1 builds no stream encoders or audio and starts the emulation way.
    EXPECT_EQ(pool->stream_enc_count, env == 1 ? 0u : 5u);
    EXPECT_EQ(dc.hwss.init_hw == orv::dcn20_fpga_init_hw, env == 1);
    EXPECT_EQ(dc.hwseq->funcs.init_pipes == nullptr, env == 1);
    machine.run_program([&] { destroy(); });
  }
}

// The two halves build the same engine with and without the DMCU. An ABM object exists on both
// paths, so a non-null check cannot tell them apart; its function table does. The PSR object
// exists on the DMUB path alone.
TEST_F(Dcn21Pool, dmcu_or_dmub_objects_for_psr_and_abm) {
  build();
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(pool->dmcu, nullptr);
  EXPECT_EQ(pool->psr, nullptr);
  ASSERT_NE(pool->abm, nullptr);
  EXPECT_NE(pool->abm->funcs, &orv::dmub_abm_funcs);
  // The production profile turns this option on, as the second half shows, so false here means
  // that the DMCU choice overrides the profile.
  EXPECT_FALSE(dc.debug.dmub_command_table);   // the DMCU drives the eDP backlight
  machine.run_program([&] { destroy(); });

  // Has to be set before build(), as the construct picks its path while it runs.
  dc.config.disable_dmcu = true;
  build();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->dmcu, nullptr);
  EXPECT_NE(pool->psr, nullptr);
  ASSERT_NE(pool->abm, nullptr);
  EXPECT_EQ(pool->abm->funcs, &orv::dmub_abm_funcs);
  EXPECT_TRUE(dc.debug.dmub_command_table);
}

// Clearing means that the version field becomes PP_SMU_UNSUPPORTED. The record itself stays
// attached to the pool, so code that uses these callbacks must look at the version and not just at
// the pointer.
TEST_F(Dcn21Pool, smu_callbacks_of_another_version_are_cleared) {
  build();
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(pool->pp_smu, nullptr);
  // The context asks for the DCN 2.1 callbacks: version 3 is kept.
  EXPECT_EQ(pool->pp_smu->ctx.ver, orv::PP_SMU_VER_3);
  machine.run_program([&] { destroy(); });
  // Takes effect because build() leaves dce_version alone; SetUp is what sets it. The DCN 2.1
  // construct is still the one that runs, now with callbacks of the wrong version.
  ctx.dce_version = orv::DCN_VERSION_2_0;   // the bridge then hands the DCN 2.0 record
  build();
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(pool->pp_smu, nullptr);
  EXPECT_EQ(pool->pp_smu->ctx.ver, orv::PP_SMU_UNSUPPORTED);
}

// Two kinds of out-of-range input are handled differently. A hot-plug source past 4 gives no
// encoder, while a transmitter without its own PHY registers still gives one, on register set 0.
// The boundary is tested from both sides, with 5 refused and 4 accepted.
TEST_F(Dcn21Pool, link_encoders_refuse_hpd_past_4_and_map_unknown_phys_to_set_0) {
  build();
  ASSERT_NE(pool, nullptr);
  orv::encoder_init_data init{};
  init.ctx = &ctx;
  init.connector = orv::dal_graphics_object_id_init(19, 1, orv::OBJECT_TYPE_CONNECTOR);
  init.encoder = orv::dal_graphics_object_id_init(33, 1, orv::OBJECT_TYPE_ENCODER);
  init.channel = orv::channel_id(2);
  // The transmitter is still zero at this point, so the refusal comes from the hot-plug source.
  init.hpd_source = orv::hpd_source_id(5);
  orv::link_encoder* le = nullptr;
  machine.run_program([&] { le = pool->funcs->link_enc_create(&init); });
  EXPECT_EQ(le, nullptr);

  init.hpd_source = orv::hpd_source_id(4);
  init.transmitter = orv::transmitter(2);
  machine.run_program([&] { le = pool->funcs->link_enc_create(&init); });
  ASSERT_NE(le, nullptr);
  orv::dcn21_link_encoder* e = orv::TO_DCN21_LINK_ENC(le);
  EXPECT_EQ(e->regs21->PHY_CNTL, orv::regs::dcn21::phy_cntl_reg(kSeg2, 2));
  EXPECT_EQ(e->enc20.enc10.aux_regs->AUX_CONTROL, orv::regs::dcn20::aux_reg(kSeg2, 2, 0));
  EXPECT_EQ(le->features.max_hdmi_pixel_clock, 600000u);
  EXPECT_EQ(le->features.max_hdmi_deep_color, orv::COLOR_DEPTH_121212);
  EXPECT_TRUE(le->features.hdmi_ycbcr420_supported && le->features.dp_ycbcr420_supported &&
              le->features.fec_supported && !le->features.reserved);
  // The caller owns the encoder that link_enc_create returns and releases it through the encoder's
  // own table. It must go before `le` is reused below, or the next create would overwrite the last
  // pointer to it.
  machine.run_program([&] { le->funcs->destroy(&le); });

  // `init` keeps the accepted hot-plug source 4 from above, so the transmitter is the one thing
  // that changes. Both values must end on PHY set 0.
  for (const int t : {5, 7}) {
  init.transmitter = orv::transmitter(t);
  const std::string board = on_board([&] { le = pool->funcs->link_enc_create(&init); });
  ASSERT_NE(le, nullptr);
  EXPECT_EQ(orv::TO_DCN21_LINK_ENC(le)->regs21->PHY_CNTL, orv::regs::dcn21::phy_cntl_reg(kSeg2, 0));
  (void)board;   // the one-time warning shows once per run
  machine.run_program([&] { le->funcs->destroy(&le); });
  }
}

TEST_F(Dcn21Pool, unknown_plane_state_gets_dcc_with_the_pitch_rounded_to_1024) {
  build();
  ASSERT_NE(pool, nullptr);
  struct Case {
    int pitch, meta;
  } cases[] = {{1000, 1024}, {1024, 1024}, {1025, 2048}};
  // The pitches sit on both sides of a multiple. 1000 rounds up to 1024, 1024 is kept, and 1025
  // needs a second block and becomes 2048. Adding a full 1024 before dividing would wrongly turn
  // 1024 into 2048.
  for (const Case& c : cases) {
    orv::dc_plane_state plane{};
    plane.ctx = &ctx;
    plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    plane.plane_size.surface_pitch = c.pitch;
    machine.run_program([&] { pool->funcs->patch_unknown_plane_state(&plane); });
    EXPECT_TRUE(plane.dcc.enable) << c.pitch;
    EXPECT_EQ(plane.dcc.meta_pitch, c.meta) << c.pitch;
  }
  // Changed after the build, on the same pool, so the option must be read when a plane is patched
  // and not once at construct time.
  dc.debug.disable_dcc = orv::DCC_DISABLE;
  // A fresh plane, so that the enable flag and pitch left by the loop cannot show through. Pitch
  // 1000 gave 1024 above, and with DCC off the meta pitch must stay 0.
  orv::dc_plane_state plane{};
  plane.ctx = &ctx;
  plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
  plane.plane_size.surface_pitch = 1000;
  machine.run_program([&] { pool->funcs->patch_unknown_plane_state(&plane); });
  EXPECT_FALSE(plane.dcc.enable);
  EXPECT_EQ(plane.dcc.meta_pitch, 0);
}

TEST_F(Dcn21Pool, stream_encoders_and_i2c_engines_take_their_own_instance) {
  build();
  ASSERT_NE(pool, nullptr);
  for (u32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(pool->stream_enc[i], nullptr);
    EXPECT_EQ(pool->stream_enc[i]->id, orv::engine_id(i));
    ASSERT_NE(pool->hw_i2cs[i], nullptr);
    // An engine's SETUP and SPEED registers are neighbours, so the step from one engine to the
    // next is 2. Engine 3 has SETUP at base + 6 and SPEED at base + 7; a step of 1 would make
    // engines share registers.
    EXPECT_EQ(pool->hw_i2cs[i]->regs->SETUP, orv::regs::dcn20_gpio::mmDC_I2C_DDC1_SETUP + 2 * i);
    EXPECT_EQ(pool->hw_i2cs[i]->regs->SPEED, orv::regs::dcn20_gpio::mmDC_I2C_DDC1_SETUP + 2 * i + 1);
  }
  EXPECT_EQ(pool->stream_enc[5], nullptr);
}

TEST_F(Dcn21Pool, audio_straps_come_from_bits_14_and_15) {
  // Bit 15 is the one bit cleared. The two-bit field is then (value >> 14) & 3 = 0b01, so the
  // answer is 1. Reading the bits in the wrong order would give 2, and failing to mask off the
  // higher bits would give a far larger number.
  poke(orv::regs::dcn21::mmDC_PINSTRAPS, 0xFFFF7FFF);
  orv::resource_straps straps{};
  machine.run_program([&] { orv::dcn21_read_dce_straps(&ctx, &straps); });
  EXPECT_EQ(straps.dc_pinstraps_audio, 1u);
}

// Every allocation of the construct may fail: the construct then returns
// none and releases what it built (ASan sees a double release or a use of a
// released object), and the failing step names itself.
TEST_F(Dcn21Pool, any_failed_allocation_fails_the_construct_cleanly_and_names_the_block) {
  // The DMCU and DMUB paths build different objects, so each needs its own count and its own
  // sweep.
  for (const bool dmub : {false, true}) {
    SCOPED_TRACE(dmub);
    dc.config.disable_dmcu = dmub;
    u64 allocations = 0;
    poke(orv::regs::dcn21::mmCC_DC_PIPE_DIS, 0);
    machine.run_program([&] {
      // The counter keeps running across tests, so the cost of one construct is a difference. It
      // is taken before destroy() and in an unhindered run, which gives the sweep its upper bound.
      const u64 start = orv::slab_allocations;
      pool = orv::dcn21_create_resource_pool(nullptr, &dc);
      allocations = orv::slab_allocations - start;
      destroy();
    });
    // Keeps the sweep from passing with next to nothing to try.
    ASSERT_GT(allocations, 40u);
    std::string all;
    bool abm_loss_tolerated = false;
    for (u64 fail = 1; fail <= allocations; ++fail) {
      orv::resource_pool* p = nullptr;
      const std::string board = on_board([&] {
        // The target is an absolute position in the running count, so it is worked out anew inside
        // each round. With the counter at 500 and fail = 3, allocation 503 is the one refused.
        orv::slab_fail_at = orv::slab_allocations + fail;
        p = orv::dcn21_create_resource_pool(nullptr, &dc);
        // Disarmed before the program ends, so the teardown and the next round allocate normally.
        orv::slab_fail_at = 0;
      });
      all += board;
      // Some failures are survivable: losing the ABM object still yields a pool. Such a pool goes
      // into the member, because destroy() works on that, and it is released before the next
      // round.
      if (p) {
        if (!p->abm) abm_loss_tolerated = true;
        pool = p;
        machine.run_program([&] { destroy(); });
        continue;
      }
      // The very first allocation is exempt; from the second on, a failed construct must name the
      // create function on the board.
      if (fail > 1) EXPECT_NE(board.find("dcn21_create_resource_pool():"), std::string::npos) << fail << board;
    }
    EXPECT_TRUE(abm_loss_tolerated);
    // One round reports just the block it broke, so the messages are looked up in the text
    // gathered over the whole sweep. A block whose failure goes unreported shows up here by its
    // missing line.
    std::vector<const char*> msgs = {
        "DC: failed to create clock sources!\n", "DC: failed to create dccg!\n",
        "DC: failed to create memory input!\n", "DC: failed to create input pixel processor!\n",
        "DC: failed to create dpps!\n", "DC: failed to create output pixel processor!\n",
        "DC: failed to create tg!\n", "DC:failed to create aux engine!!\n", "DC:failed to create hw i2c!!\n",
        "DC: failed to create mpc!\n", "DC: failed to create hubbub!\n",
        "DC: failed to create display stream compressor 0!\n", "DC: failed to create dwbc!\n",
        "DC: failed to create mcif_wb!\n", "dcn21_resource_construct():", "dccg21_create():",
        "dcn21_ipp_create():", "dcn21_dpp_create():", "dcn21_opp_create():", "dcn21_dsc_create():"};
    // The path decides which of the two objects is attempted, so one of these messages can be
    // expected per sweep.
    msgs.push_back(dmub ? "DC: failed to create psr obj!\n" : "DC: failed to create dmcu!\n");
    for (const char* m : msgs) EXPECT_NE(all.find(m), std::string::npos) << m;
  }
}

TEST_F(Dcn21Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build();
  ASSERT_NE(pool, nullptr);
  // Calls the function directly because the rig's destroy() skips a null pool. The first call
  // releases the pool and nulls the pointer, the second gets the address of a null pointer, and
  // the third gets a null address. A pointer left uncleared would make the second call a double
  // release.
  machine.run_program([&] {
    orv::dcn21_destroy_resource_pool(&pool);
    orv::dcn21_destroy_resource_pool(&pool);
    orv::dcn21_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
}

}  // namespace
}  // namespace dcn21pool
