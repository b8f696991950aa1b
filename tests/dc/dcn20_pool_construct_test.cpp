// The DCN 2.0 resource pool on the DCN 2.0 hub model: what each chip
// variant builds, the capabilities and debug profiles, the sequencer's
// register record, the encoders' register choice, and construction
// failures that unwind the half-built pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "tests/dc/dcn20_pool_rig.h"

namespace dcn20pool {
namespace {

namespace rh = orv::regs::dcn20_hwseq;
namespace r20 = orv::regs::dcn20;

// Each test drives the driver's own entry points on the rig's shared dc and context and compares
// the outcome with a table of cases or fixed expectations. Pool tests go through build(), which
// stores the pool in the fixture and returns the log. Loops that build several pools call
// destroy() after each one, because TearDown releases just the last. The register and encoder
// tests call the creators directly, without a pool, and release the object themselves. The failure
// tests break firmware data or one allocation at a time and then search the log for the steps that
// must have reported it.
class Dcn20Pool : public Dcn20PoolRig {};

// --- Chip variants ------------------------------------------------------------------------

TEST_F(Dcn20Pool, each_internal_revision_builds_its_chip) {
  // The revisions sit on both sides of each boundary. Revision 9 still gets the Ziza 10 box with
  // five clock states, 10 gets the box with none, 19 is the last of that group, and 20 drops to
  // five pipes. 254 and 255 are neighbours that land on different chips.
  struct Case {
    u32 rev;
    u32 pipes;
    const orv::resource_caps* cap;
    double sr_exit_us;   // the box the mode library got
    u32 num_states;
    bool pg_debug_off;   // Ziza 12 keeps the DPP and HUBP domains powered
  } cases[] = {
      {1, 6, &orv::dcn20_res_cap_ziza10, 8.6, 5, false},   {9, 6, &orv::dcn20_res_cap_ziza10, 8.6, 5, false},
      // Ziza 12's box: the Ziza 10 latencies, no clock states of its own.
      {255, 6, &orv::dcn20_res_cap_ziza10, 8.6, 5, false}, {10, 6, &orv::dcn20_res_cap_ziza10, 8.6, 0, true},
      {19, 6, &orv::dcn20_res_cap_ziza10, 8.6, 0, true},   {20, 5, &orv::dcn20_res_cap_ziza14, 11.6, 5, false},
      {254, 5, &orv::dcn20_res_cap_ziza14, 11.6, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rev);
    // dc outlives every pool in the loop, so stale capabilities could pass for new ones. Two cases
    // in a row often expect the same max_planes, and without the reset a construct that never
    // wrote it would still match.
    dc.caps = {};
    const std::string board = build(c.rev);
    ASSERT_NE(pool, nullptr) << board;
    // Compared by address: the pool must point at the shared capability record itself, not at a
    // copy with equal contents.
    EXPECT_EQ(pool->res_cap, c.cap);
    EXPECT_EQ(pool->pipe_count, c.pipes);
    EXPECT_EQ(pool->mpcc_count, c.pipes);
    EXPECT_EQ(pool->timing_generator_count, c.pipes);
    EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
    // The loop runs to MAX_PIPES rather than to the chip's pipe count, so it also proves that the
    // slots past the count stay empty. With five pipes, index 5 must be null in every one of these
    // arrays.
    for (u32 i = 0; i < orv::MAX_PIPES; ++i) {
      const bool used = i < c.pipes;
      EXPECT_EQ(pool->hubps[i] != nullptr, used) << i;
      EXPECT_EQ(pool->ipps[i] != nullptr, used) << i;
      EXPECT_EQ(pool->dpps[i] != nullptr, used) << i;
      EXPECT_EQ(pool->opps[i] != nullptr, used) << i;
      EXPECT_EQ(pool->timing_generators[i] != nullptr, used) << i;
      EXPECT_EQ(pool->dscs[i] != nullptr, used) << i;
      EXPECT_EQ(pool->engines[i] != nullptr, used) << i;
      EXPECT_EQ(pool->hw_i2cs[i] != nullptr, used) << i;
      EXPECT_EQ(pool->sw_i2cs[i], nullptr) << i;
      // The instance checks below dereference the blocks, and in an unused slot those pointers are
      // expected to be null.
      if (!used) continue;
      EXPECT_EQ(pool->timing_generators[i]->inst, static_cast<int>(i));
      EXPECT_EQ(pool->dscs[i]->inst, static_cast<int>(i));
      EXPECT_EQ(pool->ipps[i]->inst, i);
    }
    EXPECT_NE(pool->mpc, nullptr);
    EXPECT_NE(pool->hubbub, nullptr);
    EXPECT_NE(pool->dccg, nullptr);
    EXPECT_NE(pool->dmcu, nullptr);
    EXPECT_NE(pool->abm, nullptr);
    EXPECT_NE(pool->irqs, nullptr);
    EXPECT_NE(pool->dwbc[0], nullptr);
    EXPECT_NE(pool->mcif_wb[0], nullptr);
    EXPECT_NE(dc.hwseq, nullptr);
    // Six PLL sources are expected on the five-pipe chips too; this count does not follow the pipe
    // count. It is an ASSERT because the loop below indexes by it.
    ASSERT_EQ(pool->clk_src_count, 6u);
    for (u32 k = 0; k < 6; ++k) {
      ASSERT_NE(pool->clock_sources[k], nullptr);
      // The PLL identifiers must be consecutive and in array order, so slot 5 holds PLL0 + 5. The
      // DP source is kept outside this array and is the one marked dp_clk_src.
      EXPECT_EQ(pool->clock_sources[k]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + k);
      EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
    }
    ASSERT_NE(pool->dp_clock_source, nullptr);
    EXPECT_EQ(pool->dp_clock_source->id, orv::CLOCK_SOURCE_ID_DP_DTO);
    EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
    // The expected count comes from the capability record, so a chip whose encoder count differs
    // from its pipe count is still checked correctly.
    EXPECT_EQ(pool->stream_enc_count, static_cast<u32>(c.cap->num_stream_encoder));
    EXPECT_EQ(vmh.num_vmid, 16u);

    EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN20_V2);
    // The self-refresh exit time tells Ziza 14 (11.6) from the others (8.6). Ziza 10 and Ziza 12
    // share 8.6, so the state count on the next line is what separates those two.
    EXPECT_DOUBLE_EQ(dc.dml.soc.sr_exit_time_us, c.sr_exit_us);
    EXPECT_EQ(dc.dml.soc.num_states, c.num_states);
    EXPECT_EQ(dc.dml.ip.max_num_dpp, c.pipes);
    EXPECT_EQ(dc.dml.ip.max_num_otg, c.pipes);
    EXPECT_EQ(dc.debug.disable_dpp_power_gate, c.pg_debug_off);
    EXPECT_EQ(dc.debug.disable_hubp_power_gate, c.pg_debug_off);
    EXPECT_EQ(dc.caps.max_planes, c.pipes);
    // Besides the pool, destroy() frees dc.hwseq and nulls it. The next build would otherwise
    // overwrite the pointer to a live sequencer object.
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn20Pool, the_factory_builds_the_pool_for_display_generation_2_0) {
  ctx.dce_version = orv::DCN_VERSION_2_0;
  // Goes through the generic factory instead of build(), so the version argument alone has to lead
  // to the DCN 2.0 pool. The destroy entry checked below identifies which pool came back.
  machine.run_program([&] { pool = orv::dc_create_resource_pool(&dc, nullptr, orv::DCN_VERSION_2_0); });
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->funcs->destroy, orv::dcn20_destroy_resource_pool);
  EXPECT_EQ(pool->ref_clocks.xtalin_clock_inKhz, 100000u);
}

TEST_F(Dcn20Pool, the_pool_table_holds_the_dcn20_operations) {
  build(1);
  ASSERT_NE(pool, nullptr);
  // Entries are compared by function address, so a wrapper with the same behaviour would fail. The
  // entries expected to be null matter as much: filling one in changes what the pool offers and
  // must be reflected here.
  const orv::resource_funcs* f = pool->funcs;
  EXPECT_EQ(f->destroy, orv::dcn20_destroy_resource_pool);
  EXPECT_EQ(f->panel_cntl_create, orv::dcn20_panel_cntl_create);
  EXPECT_EQ(f->link_enc_create, orv::dcn20_link_encoder_create);
  EXPECT_EQ(f->validate_bandwidth, orv::dcn20_validate_bandwidth);
  EXPECT_EQ(f->populate_dml_pipes, orv::dcn20_populate_dml_pipes_slot);
  EXPECT_EQ(f->acquire_idle_pipe_for_layer, orv::dcn20_acquire_idle_pipe_for_layer);
  EXPECT_EQ(f->add_stream_to_ctx, orv::dcn20_add_stream_to_ctx);
  EXPECT_EQ(f->remove_stream_from_ctx, orv::dcn20_remove_stream_from_ctx);
  EXPECT_EQ(f->patch_unknown_plane_state, orv::dcn20_patch_unknown_plane_state);
  EXPECT_EQ(f->find_first_free_match_stream_enc_for_link, orv::dcn10_find_first_free_match_stream_enc_for_link);
  EXPECT_EQ(f->populate_dml_writeback_from_context, orv::dcn20_populate_dml_writeback_slot);
  EXPECT_EQ(f->set_mcif_arb_params, orv::dcn20_set_mcif_arb_params_slot);
  EXPECT_EQ(f->add_dsc_to_stream_resource, orv::dcn20_add_dsc_to_stream_resource);
  EXPECT_EQ(f->link_init, nullptr);
  EXPECT_EQ(f->validate_global, nullptr);
  EXPECT_EQ(f->validate_plane, nullptr);
  EXPECT_EQ(f->calculate_wm_and_dlg, nullptr);
  // The compression query hangs off dc.cap_funcs rather than the pool's table, so the construct
  // has to install it on the dc separately.
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn20_get_dcc_compression_cap);
}

// --- Capabilities and debug profiles --------------------------------------------------------

TEST_F(Dcn20Pool, capabilities_and_plane_capabilities) {
  build(1);
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.max_downscale_ratio, 200u);
  EXPECT_EQ(c.i2c_speed_in_khz, 100u);
  EXPECT_EQ(c.max_cursor_size, 256u);
  EXPECT_EQ(c.dmdata_alloc_size, 2048u);
  EXPECT_EQ(c.min_horizontal_blanking_period, 80u);
  EXPECT_EQ(c.max_slave_planes, 1u);
  EXPECT_EQ(c.max_slave_yuv_planes, 1u);
  EXPECT_EQ(c.max_slave_rgb_planes, 1u);
  EXPECT_TRUE(c.post_blend_color_processing);
  EXPECT_TRUE(c.force_dp_tps4_for_cp2520);
  EXPECT_TRUE(c.extended_aux_timeout_support);
  EXPECT_EQ(c.color.dpp, orv::DC_COLOR_CAPS_DCN_ARCH);
  // An exact comparison of the whole mask: an additional ROM curve fails this as surely as a
  // missing one.
  EXPECT_EQ(c.color.dgam_rom_caps, orv::DC_DGAM_ROM_SRGB | orv::DC_DGAM_ROM_BT2020);
  EXPECT_TRUE(dc.work_arounds.dedcn20_305_wa);
  // Revision 1 has six pipes, and each plane entry must carry the full set of capabilities, not
  // just the first.
  for (u32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const orv::dc_plane_cap& p = c.planes[i];
    EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    // With flags of 0 or 1 the sum reaches 3 only if all three are set. The format check below
    // works the same way with four flags.
    EXPECT_EQ(p.blends_with_above + p.blends_with_below + p.per_pixel_alpha, 3u);
    EXPECT_EQ(p.pixel_format_support.argb8888 + p.pixel_format_support.nv12 + p.pixel_format_support.fp16 +
                  p.pixel_format_support.p010,
              4u);
    EXPECT_EQ(p.pixel_format_support.ayuv, 0u);
    EXPECT_EQ(p.max_upscale_factor.argb8888, 16000u);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(p.max_upscale_factor.fp16, 1u);
    EXPECT_EQ(p.max_downscale_factor.argb8888, 250u);
    EXPECT_EQ(p.max_downscale_factor.nv12, 250u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 1u);
    EXPECT_EQ(p.min_width, 16u);
    EXPECT_EQ(p.min_height, 16u);
  }
  EXPECT_EQ(bios.base.regs->bios_scratch_3, 0x4Fu);
  EXPECT_EQ(bios.base.regs->bios_scratch_6, 0x52u);
  // Each AUX engine has the extended time-out and the 2400 period.
  EXPECT_EQ(pool->engines[0]->polling_timeout_period, 2400u);
}

TEST_F(Dcn20Pool, production_emulation_and_other_environments_pick_their_debug_profile) {
  // Environment 0 gets the production profile and the other two the diagnostic one. Environment 1
  // also cuts the pool to four pipes, while 3 keeps the chip's six, so the pipe count and the
  // profile are checked independently.
  struct Case {
    u32 env;
    u32 pipes;
    bool diagnostic;
  } cases[] = {{0, 6, false}, {1, 4, true}, {3, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    // The options are cleared and then seeded with three settings that no profile here keeps. If
    // the construct merged its profile into the existing record instead of replacing it, the
    // seeded values would survive and the checks below would fail.
    dc.debug = {};
    dc.debug.visual_confirm = orv::VISUAL_CONFIRM_SURFACE;  // cleared by every profile
    dc.debug.sanity_checks = true;
    dc.debug.disable_dsc_power_gate = true;
    build(1, c.env);
    ASSERT_NE(pool, nullptr);
    const orv::dc_debug_options& d = dc.debug;
    EXPECT_EQ(pool->pipe_count, c.pipes);
    EXPECT_EQ(pool->mpcc_count, c.pipes);
    EXPECT_EQ(d.visual_confirm, orv::VISUAL_CONFIRM_DISABLE);
    EXPECT_FALSE(d.sanity_checks);
    EXPECT_FALSE(d.disable_dsc_power_gate);
    EXPECT_TRUE(d.disable_pplib_clock_request);
    EXPECT_EQ(d.underflow_assert_delay_us, 0xFFFFFFFFu);
    // Production limits the source width to 5120, and the diagnostic profile leaves it at 0. The
    // expectations that follow derive from the single diagnostic flag, so environments 1 and 3
    // must agree on all of them.
    EXPECT_EQ(d.max_downscale_src_width, c.diagnostic ? 0 : 5120);
    EXPECT_EQ(d.pipe_split_policy, c.diagnostic ? orv::MPC_SPLIT_DYNAMIC : orv::MPC_SPLIT_AVOID_MULT_DISP);
    EXPECT_EQ(d.disable_stutter, c.diagnostic);
    EXPECT_EQ(d.disable_dpp_power_gate, c.diagnostic);
    EXPECT_EQ(d.disable_hubp_power_gate, c.diagnostic);
    EXPECT_EQ(d.disable_pplib_wm_range, c.diagnostic);
    EXPECT_EQ(d.disable_clock_gate, c.diagnostic);
    EXPECT_EQ(d.enable_tri_buf, c.diagnostic);
    // Runs opposite to the other booleans tied to the flag: production turns it on and diagnostics
    // turn it off.
    EXPECT_EQ(d.optimized_watermark, !c.diagnostic);
    EXPECT_EQ(d.performance_trace, c.diagnostic);
    EXPECT_TRUE(d.voltage_align_fclk && d.disable_min_fclk);
    EXPECT_EQ(dc.caps.max_planes, c.pipes);
    // Emulation makes only the sequencer object in the common construct.
    EXPECT_EQ(pool->stream_enc_count, c.env == 1 ? 0u : 6u);
    EXPECT_NE(dc.hwseq, nullptr);
    // The following case clears and reseeds dc.debug, so this pool has to be gone before then.
    machine.run_program([&] { destroy(); });
  }
}

// --- Register records ---------------------------------------------------------------------

TEST_F(Dcn20Pool, the_sequencer_object_holds_the_dcn20_register_record) {
  // No pool is built here, so dc.hwseq stays null. The test owns this object and frees it with
  // kfree at the end.
  orv::dce_hwseq* hws = nullptr;
  machine.run_program([&] { hws = orv::dcn20_hwseq_create(&ctx); });
  ASSERT_NE(hws, nullptr);
  EXPECT_EQ(hws->ctx, &ctx);
  EXPECT_FALSE(hws->wa.wa_dedcn21_147 || hws->wa.wa_no_self_refresh_mpo_transition);
  const orv::dcn_hwseq_reg_record* r = orv::dcn_hwseq_regs(hws);
  constexpr u32 seg2 = r20::DCN20_SEG2_BASE;
  EXPECT_EQ(r->DC_IP_REQUEST_CNTL, seg2 + rh::DC_IP_REQUEST_CNTL);
  // Domains 0 to 11 and 16 to 21 exist; 12 to 15 are a gap. Domains 10 and 11 have a status
  // register but no config register. So domain 10 expects a config of 0 with a real status
  // address, domain 13 expects 0 for both, and domain 16 expects two real addresses.
  for (u32 d = 0; d < 22; ++d) {
    SCOPED_TRACE(d);
    const bool domain = d < 12 || d >= 16;
    const bool config = domain && d != 10 && d != 11;
    EXPECT_EQ(r->DOMAIN_PG_CONFIG[d], config ? seg2 + rh::domain_pg_config(d) : 0u);
    EXPECT_EQ(r->DOMAIN_PG_STATUS[d], domain ? seg2 + rh::domain_pg_status(d) : 0u);
  }
  // The six VGA control registers are adjacent, so entry 5 is expected at D1VGA_CONTROL + 5.
  for (u32 n = 0; n < 6; ++n) EXPECT_EQ(r->DVGA_CONTROL[n], seg2 + rh::D1VGA_CONTROL + n);
  EXPECT_EQ(r->REFCLK_CNTL, r20::dccg_reg(seg2, r20::DCCG_REFCLK_CNTL));
  EXPECT_EQ(r->DISPCLK_FREQ_CHANGE_CNTL, r20::dccg_reg(seg2, r20::DCCG_DISPCLK_FREQ_CHANGE_CNTL));
  EXPECT_EQ(r->MICROSECOND_TIME_BASE_DIV, seg2 + rh::MICROSECOND_TIME_BASE_DIV);
  EXPECT_EQ(r->RBBMIF_TIMEOUT_DIS_2, seg2 + rh::RBBMIF_TIMEOUT_DIS_2);
  // One field is sampled from the mask table and a different one from the shift table, enough to
  // show that each accessor returns its own kind of table.
  EXPECT_EQ(orv::dcn_hwseq_masks(hws)->DOMAIN_POWER_GATE, rh::DOMAIN_POWER_GATE.mask);
  EXPECT_EQ(orv::dcn_hwseq_shifts(hws)->DOMAIN_PGFSM_PWR_STATUS, rh::DOMAIN_PGFSM_PWR_STATUS.shift);
  machine.run_program([&] { orv::kfree(hws); });
}

TEST_F(Dcn20Pool, the_audio_straps_come_from_bits_14_and_15_of_the_pin_straps) {
  // The patterns yield 3, 1 and 0. The last one sets every bit except 14 and 15, so a read that
  // forgets to mask off the neighbouring bits cannot return 0.
  for (const u32 v : {0x0000C000u, 0x00004000u, 0xFFFF3FFFu}) {
    SCOPED_TRACE(v);
    // The value has to be in the register model before the read, since the function under test
    // takes it from there.
    poke(rh::mmDC_PINSTRAPS, v);
    orv::resource_straps straps{};
    machine.run_program([&] { orv::dcn20_read_dce_straps(&ctx, &straps); });
    EXPECT_EQ(straps.dc_pinstraps_audio, (v >> 14) & 3u);
  }
}

TEST_F(Dcn20Pool, ziza14_stream_encoders_past_engine_2_take_the_next_engine) {
  // On revision 20 engines A to C keep their number while D and E move up by one, so asking for D
  // (3) builds 4 and E (4) builds 5. Revisions 1 and 19 show that the other chips do not shift: D
  // stays 3 and F stays 5.
  struct Case {
    u32 rev;
    orv::engine_id asked;
    u32 built;
  } cases[] = {
      {20, orv::ENGINE_ID_DIGA, 0}, {20, orv::ENGINE_ID_DIGC, 2}, {20, orv::ENGINE_ID_DIGD, 4},
      {20, orv::ENGINE_ID_DIGE, 5}, {1, orv::ENGINE_ID_DIGD, 3},  {19, orv::ENGINE_ID_DIGF, 5},
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message: 203 is revision 20 asked for
    // engine 3.
    SCOPED_TRACE(c.rev * 10 + c.asked);
    // The creator is called without build(), so the revision it depends on has to be put into the
    // context by hand.
    ctx.asic_id.hw_internal_rev = c.rev;
    orv::stream_encoder* enc = nullptr;
    machine.run_program([&] { enc = orv::dcn20_stream_encoder_create(c.asked, &ctx); });
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(static_cast<u32>(enc->id), c.built);
    // A correct id alone would not show that the encoder drives the matching hardware. This ties
    // the same engine number to the register address the encoder will use.
    EXPECT_EQ(orv::DCN10STRENC_FROM_STRENC(enc)->regs->DIG_FE_CNTL,
              r20::dig_reg(r20::DCN20_SEG2_BASE, c.built, r20::DIG_DIG_FE_CNTL));
    machine.run_program([&] { orv::kfree(enc); });
  }
  // Ziza 14's engine 5 would be a seventh DIG: none.
  ctx.asic_id.hw_internal_rev = 20;
  // Starts as a non-null dummy, so the null seen afterwards must have come from the creator and
  // not from the initializer. The dummy is never dereferenced.
  orv::stream_encoder* enc = reinterpret_cast<orv::stream_encoder*>(1);
  machine.run_program([&] { enc = orv::dcn20_stream_encoder_create(orv::ENGINE_ID_DIGF, &ctx); });
  EXPECT_EQ(enc, nullptr);
}

TEST_F(Dcn20Pool, link_encoders_take_their_phy_record_and_past_phy_5_warn_once_and_use_phy_0) {
  // Transmitter 5 is the last with a record of its own. 6 and 9 both fall back to PHY 0, and two
  // of them are needed to show that the warning does not repeat.
  struct Case {
    u32 tx, phy;
  } cases[] = {{0, 0}, {5, 5}, {6, 0}, {9, 0}};
  orv::dcn10_link_enc_registers want[6]{};
  // The expected records come from the driver's own initializer. The comparison therefore shows
  // which PHY's record was picked, not that the addresses inside it are correct.
  for (u32 i = 0; i < 6; ++i) orv::dcn20_link_enc_regs_init(&want[i], r20::DCN20_SEG2_BASE, i);
  // Collects the log of all four cases, because the warning is counted across the loop and not per
  // encoder.
  std::string board;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tx);
    orv::encoder_init_data init{};
    init.ctx = &ctx;
    init.transmitter = static_cast<orv::transmitter>(c.tx);
    // The AUX record follows the channel and not the transmitter: DDC2 selects index 1 below in
    // every case, even where the PHY falls back to 0.
    init.channel = orv::CHANNEL_ID_DDC2;
    init.hpd_source = orv::HPD_SOURCEID2;
    orv::link_encoder* enc = nullptr;
    board += on_board([&] { enc = orv::dcn20_link_encoder_create(&init); });
    ASSERT_NE(enc, nullptr);
    const orv::dcn10_link_encoder* e10 = orv::TO_DCN10_LINK_ENC(enc);
    EXPECT_EQ(0, std::memcmp(e10->link_regs, &want[c.phy], sizeof(want[0])));
    orv::dcn10_link_enc_aux_registers aux{};
    orv::dcn20_link_enc_aux_regs_init(&aux, r20::DCN20_SEG2_BASE, 1);
    EXPECT_EQ(0, std::memcmp(e10->aux_regs, &aux, sizeof(aux)));
    EXPECT_EQ(enc->features.max_hdmi_pixel_clock, 600000u);
    EXPECT_EQ(enc->features.max_hdmi_deep_color, orv::COLOR_DEPTH_121212);
    // Only the low four flags are compared; any others are masked away and left open.
    EXPECT_EQ(enc->features.flags & 0xF, 0xFu);  // HBR2, HBR3, TPS3, TPS4
    EXPECT_TRUE(enc->features.hdmi_ycbcr420_supported && enc->features.dp_ycbcr420_supported &&
                enc->features.fec_supported);
    // An encoder built on its own is released through its own table, which takes the address of
    // the pointer.
    machine.run_program([&] { enc->funcs->destroy(&enc); });
  }
  // The pool's own warning, once for both transmitters past 5.
  EXPECT_EQ(dctest::count_of(board, "WARNING: at drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.cpp"), 1) << board;
}

// --- Failures ---------------------------------------------------------------------------------

TEST_F(Dcn20Pool, invalid_firmware_information_fails_the_clock_sources) {
  // Has to be set before the build, because the construct reads the firmware information while it
  // creates the clock sources.
  bios.base.fw_info_valid = false;
  const std::string board = build(1);
  EXPECT_EQ(pool, nullptr);
  EXPECT_NE(board.find("DC: failed to create clock sources!\n"), std::string::npos) << board;
  // The failure is reported at each level on its way out: the clock source creator, then the
  // construct, then the pool creator. Finding all three shows that no level swallowed it.
  EXPECT_NE(board.find("dcn20_clock_source_create():"), std::string::npos) << board;
  EXPECT_NE(board.find("dcn20_resource_construct():"), std::string::npos) << board;
  EXPECT_NE(board.find("dcn20_create_resource_pool():"), std::string::npos) << board;
}

// Every allocation of the construct may fail: the construct then returns
// none and releases what it built (ASan sees a double release or a use of a
// released object), and the failing step names itself.
TEST_F(Dcn20Pool, any_failed_allocation_fails_the_construct_cleanly_and_names_the_block) {
  // One six-pipe and one five-pipe chip, so the unwinding is exercised with both pipe counts.
  for (const u32 rev : {1u, 20u}) {
    SCOPED_TRACE(rev);
    ctx.asic_id.hw_internal_rev = rev;
    // A first run without failures counts the allocations of a complete construct. The loop below
    // then repeats the construct once per allocation and fails a different one each time.
    u64 allocations = 0;
    machine.run_program([&] {
      const u64 start = orv::slab_allocations;
      pool = orv::dcn20_create_resource_pool(0, &dc);
      allocations = orv::slab_allocations - start;
      destroy();
    });
    // Guards the loop: if the counter stopped working, the loop would run few or no times and
    // prove nothing.
    ASSERT_GT(allocations, 40u);
    std::string all;
    bool bridge_loss_tolerated = false;
    for (u64 fail = 1; fail <= allocations; ++fail) {
      orv::resource_pool* p = nullptr;
      const std::string board = on_board([&] {
        // The counter runs on across constructs, so the failing position is given relative to its
        // current value. With 500 allocations already made, fail = 3 makes number 503 fail, which
        // is the third of this construct.
        orv::slab_fail_at = orv::slab_allocations + fail;
        p = orv::dcn20_create_resource_pool(0, &dc);
        // Disarmed straight after the construct, so a position it never reached cannot hit a later
        // allocation.
        orv::slab_fail_at = 0;
      });
      all += board;
      if (p) {
        // Losses the construct tolerates: the power bridge record, and
        // what the common construct may go without.
        if (!p->pp_smu) bridge_loss_tolerated = true;
        // Handed to the fixture so that destroy() releases both the pool and the sequencer object
        // before the next round.
        pool = p;
        machine.run_program([&] { destroy(); });
        continue;
      }
      // The first allocation is the pool object itself. When that fails there is nothing to
      // construct, and the creator returns none without logging; from the second on, its message
      // is required.
      if (fail > 1)
        EXPECT_NE(board.find("dcn20_create_resource_pool():"), std::string::npos) << fail << board;
      else
        EXPECT_EQ(board.find("dcn20_create_resource_pool():"), std::string::npos) << board;
    }
    // Without this, a construct that began to treat a lost power bridge as fatal would still pass
    // the loop. The flag is reset per revision, so both chips have to show it.
    EXPECT_TRUE(bridge_loss_tolerated);
    // Each message must appear at least once over all the failures of this revision. The texts are
    // matched exactly as logged, including the ones without a space after the colon.
    for (const char* m :
         {"DC: failed to create dccg!\n", "DC: failed to create dmcu!\n", "DC: failed to create abm!\n",
          "DC: failed to create memory input!\n", "DC: failed to create input pixel processor!\n",
          "DC: failed to create dpps!\n", "DC:failed to create aux engine!!\n", "DC:failed to create hw i2c!!\n",
          "DC: failed to create output pixel processor!\n", "DC: failed to create tg!\n",
          "DC: failed to create mpc!\n", "DC: failed to create hubbub!\n",
          "DC: failed to create display stream compressor 0!\n", "DC: failed to create dwbc20!\n",
          "DC: failed to create dwbc!\n", "DC: failed to create mcif_wb20!\n", "DC: failed to create mcif_wb!\n",
          "DC: failed to create clock sources!\n", "dcn20_resource_construct():", "dcn20_ipp_create():",
          "dcn20_dpp_create():", "dcn20_opp_create():", "dcn20_dsc_create():"})
      EXPECT_NE(all.find(m), std::string::npos) << m;
  }
}

TEST_F(Dcn20Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build(1);
  ASSERT_NE(pool, nullptr);
  // Calls the driver's function directly instead of the rig's destroy(). The second call passes a
  // pointer that is already null, the third passes no pointer at all. The sequencer object is
  // still alive here and is freed in TearDown.
  machine.run_program([&] {
    orv::dcn20_destroy_resource_pool(&pool);
    orv::dcn20_destroy_resource_pool(&pool);
    orv::dcn20_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
}

TEST_F(Dcn20Pool, an_oem_i2c_line_gets_its_ddc_service) {
  // Set before the build, since the construct decides about the OEM line from the firmware
  // information it finds.
  bios.base.fw_info.oem_i2c_present = true;
  bios.base.fw_info.oem_i2c_obj_id = 0x13;
  build(1);
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(pool->oem_device, nullptr);
  // The first pool must go before the rebuild. The second half then shows that the device depends
  // on the present flag alone, because the object id is left set.
  machine.run_program([&] { destroy(); });
  bios.base.fw_info.oem_i2c_present = false;
  build(1);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->oem_device, nullptr);
}

}  // namespace
}  // namespace dcn20pool
