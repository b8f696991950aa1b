// The DCN 2.0 hardware sequencer's tables and its part of the cold start:
// the power gating of the HUBP, DPP and DSC domains, the DCCG time bases,
// switching the VGA engines off, blanking what the firmware left running,
// and the start-up of the hardware-emulation environment.
//
// The production cold start is the DCN 1.0 one; it reaches the DCN 2.0
// steps through the private table filled here.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"

// Builds the two function tables that callers reach this generation through, and supplies the
// cold-start steps some of those slots point to. dcn20_hw_sequencer_construct copies both tables
// into the device and, under hardware emulation, swaps in a start-up routine of its own. Power
// gating takes two stages: dcn20_enable_power_gating_plane lifts or sets the force-on bit of the
// domains, and the three *_pg_control functions then switch single domains through
// set_domain_power. The emulation start-up strings the rest together: time bases, blanking,
// locking, pipe disconnect, unlock, plane disable and OTG initialisation, in that order.
#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

// The environment code of hardware emulation.
constexpr u32 kEnvironmentEmulation = DCE_ENV_FPGA_MAXIMUS;

// Power-state machine status of a domain: powered up, gated.
constexpr u32 kPgStatusOn = 0;
constexpr u32 kPgStatusGated = 2;

// A domain change takes microseconds; poll each microsecond, at most 1000.
constexpr unsigned int kPgPollUs = 1;
constexpr unsigned int kPgPollTries = 1000;

// The HUBP and DPP domains of pipes 0 to 4 can be gated; the sixth pipe's
// domains (10 and 11) have no configuration register and stay powered.
constexpr unsigned int kGatedPipes = 5;
// HUBP and DPP domains interleave: pipe i has its HUBP in domain 2*i and its DPP in 2*i+1, so six
// pipes take domains 0 to 11 and pipe 3 has 6 and 7. The DSC domains follow their own run, 16 to
// 21.
constexpr unsigned int kPipeDomains = 6;
constexpr unsigned int kDscDomainBase = 16;
constexpr unsigned int kDscDomains = 6;

// The display-pattern generator's solid colour, and the colour space and
// depth codes it takes when the pattern carries no colour format of its own.
constexpr u32 kDpgSolidColor = 12;
constexpr u32 kDpgColorSpaceUndefined = 3;
constexpr u32 kDpgColorDepthUndefined = 0;

// Stands for "no OPP". It is also the preset for the OPP ids read back in dcn20_init_blank, where
// it fails the bounds check in a pool of up to 15 OPPs.
constexpr u32 kHubpNone = 0xF;

// Public operations, a mix of DCE 11.0, DCN 1.0 and DCN 2.0 functions. C++ wants designated
// initialisers in declaration order, so a new entry must go where its member stands in the struct,
// not at the end.
constexpr hw_sequencer_funcs kDcn20Funcs = {
    .edp_power_control = dce110_edp_power_control,
    .edp_wait_for_hpd_ready = dce110_edp_wait_for_hpd_ready,
    .init_hw = dcn10_init_hw,
    .power_down_on_boot = dcn10_power_down_on_boot,
    .enable_accelerated_mode = dce110_enable_accelerated_mode,
    .apply_ctx_to_hw = dce110_apply_ctx_to_hw,
    .disable_plane = dcn20_disable_plane,
    .program_front_end_for_ctx = dcn20_program_front_end_for_ctx,
    .wait_for_pending_cleared = dcn10_wait_for_pending_cleared,
    .post_unlock_program_front_end = dcn20_post_unlock_program_front_end,
    .update_plane_addr = dcn20_update_plane_addr,
    .update_dchub = dcn10_update_dchub,
    .wait_for_mpcc_disconnect = dcn10_wait_for_mpcc_disconnect,
    .edp_backlight_control = dce110_edp_backlight_control,
    .program_triplebuffer = dcn20_program_triple_buffer,
    .update_pending_status = dcn10_update_pending_status,
    .pipe_control_lock = dcn20_pipe_control_lock,
    .interdependent_update_lock = dcn10_lock_all_pipes,
    .set_flip_control_gsl = dcn20_set_flip_control_gsl,
    .cursor_lock = dcn10_cursor_lock,
    .get_position = dcn10_get_position,
    .get_vupdate_offset_from_vsync = dcn10_get_vupdate_offset_from_vsync,
    .calc_vupdate_position = dcn10_calc_vupdate_position,
    .enable_per_frame_crtc_position_reset = dcn10_enable_per_frame_crtc_position_reset,
    .enable_timing_synchronization = dcn10_enable_timing_synchronization,
    .enable_vblanks_synchronization = dcn10_enable_vblanks_synchronization,
    .setup_periodic_interrupt = dcn10_setup_periodic_interrupt,
    .set_drr = dcn10_set_drr,
    .set_static_screen_control = dcn10_set_static_screen_control,
    .optimize_timing_for_fast_transport = dcn20_optimize_timing_for_fsft,
    .enable_stream = dcn20_enable_stream,
    .disable_stream = dce110_disable_stream,
    .blank_stream = dce110_blank_stream,
    .unblank_stream = dcn20_unblank_stream,
    .prepare_bandwidth = dcn20_prepare_bandwidth,
    .update_bandwidth = dcn20_update_bandwidth,
    .optimize_bandwidth = dcn20_optimize_bandwidth,
    .set_avmute = dce110_set_avmute,
    .send_immediate_sdp_message = dcn10_send_immediate_sdp_message,
    .update_info_frame = dce110_update_info_frame,
    .set_dmdata_attributes = dcn20_set_dmdata_attributes,
    .program_dmdata_engine = dcn20_program_dmdata_engine,
    .dmdata_status_done = dcn20_dmdata_status_done,
    .set_cursor_position = dcn10_set_cursor_position,
    .set_cursor_attribute = dcn10_set_cursor_attribute,
    .set_cursor_sdr_white_level = dcn10_set_cursor_sdr_white_level,
    .program_gamut_remap = dcn10_program_gamut_remap,
    .program_output_csc = dcn20_program_output_csc,
    .init_sys_ctx = dcn20_init_sys_ctx,
    .init_vm_ctx = dcn20_init_vm_ctx,
    .enable_writeback = dcn20_enable_writeback,
    .disable_writeback = dcn20_disable_writeback,
    .set_clock = dcn10_set_clock,
    .get_clock = dcn10_get_clock,
    .enable_audio_stream = dce110_enable_audio_stream,
    .disable_audio_stream = dce110_disable_audio_stream,
    .setup_stereo = dcn10_setup_stereo,
    .log_hw_state = dcn10_log_hw_state,
    .get_hw_state = dcn10_get_hw_state,
    .clear_status_bits = dcn10_clear_status_bits,
    .set_backlight_level = dce110_set_backlight_level,
    .set_abm_immediate_disable = dce110_set_abm_immediate_disable,
    .set_pipe = dce110_set_pipe,
    .get_dcc_en_bits = dcn10_get_dcc_en_bits,
    .set_disp_pattern_generator = dcn20_set_disp_pattern_generator,
    .update_visual_confirm_color = dcn20_update_visual_confirm_color,
};

// Operations the sequencer functions call among themselves through dc->hwseq. update_plane_addr
// and edp_backlight_control stand in the public table too, so replacing one of them means changing
// both tables.
constexpr hwseq_private_funcs kDcn20PrivateFuncs = {
    .disable_stream_gating = dcn20_disable_stream_gating,
    .enable_stream_gating = dcn20_enable_stream_gating,
    .init_pipes = dcn10_init_pipes,
    .reset_hw_ctx_wrap = dcn20_reset_hw_ctx_wrap,
    .update_plane_addr = dcn20_update_plane_addr,
    .plane_atomic_disconnect = dcn10_plane_atomic_disconnect,
    .update_mpcc = dcn20_update_mpcc,
    .set_input_transfer_func = dcn20_set_input_transfer_func,
    .set_output_transfer_func = dcn20_set_output_transfer_func,
    .power_down = dce110_power_down,
    .enable_display_power_gating = dcn10_dummy_display_power_gating,
    .blank_pixel_data = dcn20_blank_pixel_data,
    .enable_stream_timing = dcn20_enable_stream_timing,
    .edp_backlight_control = dce110_edp_backlight_control,
    .setup_vupdate_interrupt = dcn20_setup_vupdate_interrupt,
    .did_underflow_occur = dcn10_did_underflow_occur,
    .init_blank = dcn20_init_blank,
    .disable_vga = dcn20_disable_vga,
    .bios_golden_init = dcn10_bios_golden_init,
    .plane_atomic_power_down = dcn10_plane_atomic_power_down,
    .plane_atomic_disable = dcn20_plane_atomic_disable,
    .enable_power_gating_plane = dcn20_enable_power_gating_plane,
    .dpp_pg_control = dcn20_dpp_pg_control,
    .hubp_pg_control = dcn20_hubp_pg_control,
    .dsc_pg_control = dcn20_dsc_pg_control,
    .update_odm = dcn20_update_odm,
    .set_hdr_multiplier = dcn10_set_hdr_multiplier,
    .verify_allow_pstate_change_high = dcn10_verify_allow_pstate_change_high,
    .wait_for_blank_complete = dcn20_wait_for_blank_complete,
    .dccg_init = dcn20_dccg_init,
    .set_blend_lut = dcn20_set_blend_lut,
    .set_shaper_3dlut = dcn20_set_shaper_3dlut,
};

// Updates the force-on field alone; the gate request in the same register is left to
// set_domain_power.
void set_force_on(dce_hwseq* hws, unsigned int domain, u32 force_on) {
  REG_UPDATE(DOMAIN_PG_CONFIG[domain], DOMAIN_POWER_FORCEON, force_on);
}

// Gates or ungates one domain and waits (bounded) for the power-state
// machine to get there; the wait reports its own time-out.
void set_domain_power(dce_hwseq* hws, unsigned int domain, bool power_on) {
  // The field asks for gating, so its sense is the reverse of power_on: power_on = true writes 0
  // and then waits for status 0, false writes 1 and waits for status 2.
  REG_UPDATE(DOMAIN_PG_CONFIG[domain], DOMAIN_POWER_GATE, power_on ? 0u : 1u);
  // Gives up after 1000 polls of 1 us, about 1 ms. Nothing is returned, so callers carry on in
  // either case.
  REG_WAIT(DOMAIN_PG_STATUS[domain], DOMAIN_PGFSM_PWR_STATUS, power_on ? kPgStatusOn : kPgStatusGated, kPgPollUs,
           kPgPollTries);
}

}  // namespace

// Copies the tables by value, so the changes made below for emulation stay with this device and
// the constant tables remain as they are. The copies have to come first, or they would overwrite
// those changes.
void dcn20_hw_sequencer_construct(dc* dc) {
  dc->hwss = kDcn20Funcs;
  if (dc->hwseq) dc->hwseq->funcs = kDcn20PrivateFuncs;
  // Under emulation dcn20_fpga_init_hw takes the place of the DCN 1.0 start-up. It walks the pipes
  // itself, and the init_pipes slot is emptied.
  if (dc->ctx && dc->ctx->dce_environment == kEnvironmentEmulation) {
    dc->hwss.init_hw = dcn20_fpga_init_hw;
    if (dc->hwseq) dc->hwseq->funcs.init_pipes = nullptr;
  }
}

// Permits or forbids gating for the plane and DSC domains as a group. It does not gate anything
// itself: enable = true clears force-on, and enable = false sets it, which holds the domains
// powered.
void dcn20_enable_power_gating_plane(dce_hwseq* hws, bool enable) {
  const u32 force_on = enable ? 0u : 1u;
  // HUBP domains, then DPP domains: the fifth and sixth pipe's only where
  // the chip has their configuration register.
  for (unsigned int first = 0; first < 2; ++first) {
    // The outer loop picks the parity: first = 0 visits the HUBP domains 0, 2, 4, 6, 8, 10 and
    // first = 1 the DPP domains 1, 3, 5, 7, 9, 11.
    for (unsigned int domain = first; domain < 2 * kPipeDomains; domain += 2) {
      // A register address of zero means the chip lacks the register. Domains 0 to 7 are taken as
      // present; 8 to 11 are tested before the write.
      if (domain >= 8 && !REG(DOMAIN_PG_CONFIG[domain])) continue;
      set_force_on(hws, domain, force_on);
    }
  }
  for (unsigned int domain = kDscDomainBase; domain < kDscDomainBase + kDscDomains; ++domain) {
    // The first three DSC domains, 16 to 18, are written without a test; 19 to 21 are skipped
    // where their register is missing.
    if (domain >= kDscDomainBase + 3 && !REG(DOMAIN_PG_CONFIG[domain])) continue;
    set_force_on(hws, domain, force_on);
  }
}

// Switches one DPP's domain and returns once the domain has settled or the wait has run out. DPP 2
// maps to domain 5; DPP 5 is accepted but left powered, as its domain cannot be gated; 6 and above
// is a caller's mistake and is reported.
void dcn20_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_dpp_power_gate) return;
  // Domain 1 belongs to DPP 0 and serves as the probe: without its register the chip is treated as
  // having no DPP gating.
  if (!REG(DOMAIN_PG_CONFIG[1])) return;
  if (dpp_inst < kGatedPipes) {
    set_domain_power(hws, 2 * dpp_inst + 1, power_on);
  } else if (dpp_inst >= kPipeDomains) {
    DC_BREAK_TO_DEBUGGER();
  }
}

// The HUBP counterpart of dcn20_dpp_pg_control on the even domains: HUBP 2 maps to domain 4, HUBP
// 5 is left powered, and 6 or above is reported. Domain 0 is the probe here.
void dcn20_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_hubp_power_gate) return;
  if (!REG(DOMAIN_PG_CONFIG[0])) return;
  if (hubp_inst < kGatedPipes) {
    set_domain_power(hws, 2 * hubp_inst, power_on);
  } else if (hubp_inst >= kPipeDomains) {
    DC_BREAK_TO_DEBUGGER();
  }
}

// Switches one DSC's domain, DSC 2 being domain 18. Unlike the HUBP and DPP variants it raises the
// IP request itself around the change, so the caller need not have done so.
void dcn20_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_dsc_power_gate) return;
  if (!REG(DOMAIN_PG_CONFIG[kDscDomainBase])) return;

  // The request may already be raised by code further up. Its state is remembered so that a
  // request found on is left on, and one raised here is dropped again at the end.
  u32 org_ip_request_cntl = 0;
  REG_GET(DC_IP_REQUEST_CNTL, IP_REQUEST_EN, &org_ip_request_cntl);
  if (org_ip_request_cntl == 0) REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 1);

  // An instance out of range is reported without touching a domain, and control still reaches the
  // restore below, so the request bit does not stay raised.
  if (dsc_inst < kDscDomains)
    set_domain_power(hws, kDscDomainBase + dsc_inst, power_on);
  else
    DC_BREAK_TO_DEBUGGER();

  // Has to follow set_domain_power, whose wait gives the domain time to settle while the request
  // is still up.
  if (org_ip_request_cntl == 0) REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 0);
}

void dcn20_dccg_init(dce_hwseq* hws) {
  // Time bases of the display clocks, from the 100 MHz reference.
  REG_WRITE(MICROSECOND_TIME_BASE_DIV, 0x120264);
  // 0x1186A0 is 100000, the number of 100 MHz ticks in one millisecond. A different reference
  // clock would need another value.
  REG_WRITE(MILLISECOND_TIME_BASE_DIV, 0x1186A0);
  REG_WRITE(DISPCLK_FREQ_CHANGE_CNTL, 0xE01003C);
}

// Writes whole registers rather than one field, so all settings the firmware left in them are
// cleared along with the enable.
void dcn20_disable_vga(dce_hwseq* hws) {
  for (int i = 0; i < DCN_HWSEQ_VGA_DISPLAYS; ++i) REG_WRITE(DVGA_CONTROL[i], 0);
}

// Blanks an OTG that is already running before the driver has a stream for it. Size and OPP
// sources are therefore read from the hardware instead of a timing; the OPPs then show solid black
// over that area.
void dcn20_init_blank(dc* dc, timing_generator* tg) {
  dce_hwseq* hws = dc->hwseq;
  const resource_pool* pool = dc->res_pool;
  const unsigned int num_opps = unsigned(pool->res_cap->num_opp);

  // No stream means no known output colour space, so black is computed for sRGB.
  tg_color black_color{};
  color_space_to_black_color(dc, COLOR_SPACE_SRGB, &black_color);

  u32 otg_active_width = 0, otg_active_height = 0;
  tg->funcs->get_otg_active_size(tg, &otg_active_width, &otg_active_height);

  u32 num_opps_used = 0, opp_id_src0 = kHubpNone, opp_id_src1 = kHubpNone;
  tg->funcs->get_optc_source(tg, &num_opps_used, &opp_id_src0, &opp_id_src1);

  // The OPP instances come from the hardware: bound them by the pool.
  if (opp_id_src0 >= num_opps || !pool->opps[opp_id_src0]) {
    WARN_ON_ONCE(true);
    return;
  }
  output_pixel_processor* opp = pool->opps[opp_id_src0];
  output_pixel_processor* bottom_opp = nullptr;
  // With two OPPs each one drives half of the line, so the pattern width is halved for both: an
  // active width of 3840 becomes 1920 per OPP.
  if (num_opps_used == 2) {
    otg_active_width /= 2;
    if (opp_id_src1 >= num_opps || !pool->opps[opp_id_src1]) {
      WARN_ON_ONCE(true);
      return;
    }
    bottom_opp = pool->opps[opp_id_src1];
  }

  // Both pattern generators are programmed before the wait below, so the second half does not have
  // to sit through the first one's wait.
  opp->funcs->opp_set_disp_pattern_generator(opp, kDpgSolidColor, kDpgColorSpaceUndefined, kDpgColorDepthUndefined,
                                             &black_color, int(otg_active_width), int(otg_active_height), 0);
  if (bottom_opp)
    bottom_opp->funcs->opp_set_disp_pattern_generator(bottom_opp, kDpgSolidColor, kDpgColorSpaceUndefined,
                                                      kDpgColorDepthUndefined, &black_color, int(otg_active_width),
                                                      int(otg_active_height), 0);

  // Polls the first OPP. The call goes through the table so that a later generation can supply its
  // own wait.
  if (hws && hws->funcs.wait_for_blank_complete) hws->funcs.wait_for_blank_complete(opp);
}

// Brings the display block up from an unknown state with no usable pipe contexts. It fills the
// contexts with plain one-to-one assignments, uses them to disconnect and disable the planes, then
// drops the OTG and HUBP pointers again. It relies on dc->hwseq, the resource pool and
// current_state being set up beforehand.
void dcn20_fpga_init_hw(dc* dc) {
  dce_hwseq* hws = dc->hwseq;
  resource_pool* res_pool = dc->res_pool;
  dc_state* context = dc->current_state;

  if (dc->clk_mgr && dc->clk_mgr->funcs && dc->clk_mgr->funcs->init_clocks) dc->clk_mgr->funcs->init_clocks(dc->clk_mgr);
  if (res_pool->dccg && res_pool->dccg->funcs && res_pool->dccg->funcs->dccg_init)
    res_pool->dccg->funcs->dccg_init(res_pool->dccg);

  // Passing true clears force-on, so that the domains can be gated later.
  if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);

  REG_WRITE(RBBMIF_TIMEOUT_DIS, 0xFFFFFFFF);
  REG_WRITE(RBBMIF_TIMEOUT_DIS_2, 0xFFFFFFFF);
  dcn20_dccg_init(hws);
  // The divider is set before the timer is enabled, so the timer starts counting at its final
  // rate.
  REG_UPDATE(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_REFDIV, 2);
  REG_UPDATE(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_ENABLE, 1);
  if (REG(REFCLK_CNTL)) REG_WRITE(REFCLK_CNTL, 0);

  const unsigned int tg_count = res_pool->timing_generator_count;
  // Blanking is a pass of its own: the OTGs found running are dealt with, including the wait for
  // blank, before the first one is locked.
  for (unsigned int i = 0; i < tg_count; ++i) {
    timing_generator* tg = res_pool->timing_generators[i];
    if (tg->funcs->is_tg_enabled(tg)) dcn20_init_blank(dc, tg);
  }
  // Holds the running OTGs locked across the DPP reset, the MPC initialisation and the plane
  // disconnects. The unlock loop further down repeats the same is_tg_enabled test, so the two must
  // be kept in step.
  for (unsigned int i = 0; i < tg_count; ++i) {
    timing_generator* tg = res_pool->timing_generators[i];
    if (tg->funcs->is_tg_enabled(tg)) tg->funcs->lock(tg);
  }

  for (unsigned int i = 0; i < res_pool->pipe_count; ++i) {
    dpp* dpp = res_pool->dpps[i];
    dpp->funcs->dpp_reset(dpp);
  }
  res_pool->mpc->funcs->mpc_init(res_pool->mpc);

  const unsigned int num_opps = unsigned(res_pool->res_cap->num_opp);
  for (unsigned int i = 0; i < num_opps; ++i) {
    output_pixel_processor* opp = res_pool->opps[i];
    // Puts the software view in line with the freshly initialised MPC: an empty blending list and
    // no outstanding disconnects. The pipe loop below sets some of these flags, so this loop has
    // to run before it.
    opp->mpc_tree_params.opp_id = int(opp->inst);
    opp->mpc_tree_params.opp_list = nullptr;
    for (int m = 0; m < MAX_MPCC; ++m) opp->mpcc_disconnect_pending[m] = false;
  }

  for (unsigned int i = 0; i < res_pool->pipe_count; ++i) {
    pipe_ctx* pipe_ctx = &context->res_ctx.pipe_ctx[i];
    timing_generator* tg = res_pool->timing_generators[i];
    hubp* hubp = res_pool->hubps[i];
    dpp* dpp = res_pool->dpps[i];

    // Pipe i gets the OTG, HUBP and DPP of index i. The disconnect below and the disable_plane
    // pass later take their blocks from these fields.
    pipe_ctx->stream_res.tg = tg;
    pipe_ctx->pipe_idx = u8(i);
    pipe_ctx->plane_res.hubp = hubp;
    pipe_ctx->plane_res.dpp = dpp;
    pipe_ctx->plane_res.mpcc_inst = u8(dpp->inst);
    // Pairs each HUBP with the MPCC numbered like its DPP, the same number stored in mpcc_inst
    // above.
    hubp->mpcc_id = dpp->inst;
    hubp->opp_id = int(kHubpNone);
    // Records the HUBP as powered, clearing any stale flag, before its registers are initialised.
    hubp->power_gated = false;
    hubp->funcs->hubp_init(hubp);

    // Each pipe's OPP is the OPP of the same index; a pool with fewer OPPs
    // than pipes leaves the pipe without one rather than reading past them.
    output_pixel_processor* opp = i < num_opps ? res_pool->opps[i] : nullptr;
    // Notes on the OPP that this MPCC is on its way out. The flags are indexed by MPCC, hence the
    // range test on the DPP instance before it is used as an index.
    if (opp && dpp->inst >= 0 && dpp->inst < MAX_MPCC) opp->mpcc_disconnect_pending[dpp->inst] = true;
    pipe_ctx->stream_res.opp = opp;
    if (hws->funcs.plane_atomic_disconnect) hws->funcs.plane_atomic_disconnect(dc, pipe_ctx);
  }

  if (res_pool->res_cap->num_dwb > 0 && res_pool->dwbc[0]) res_pool->dwbc[0]->mcif = res_pool->mcif_wb[0];

  // Releases the OTGs after the whole set of pipes has been disconnected, so the changes are let
  // go together and not pipe by pipe.
  for (unsigned int i = 0; i < tg_count; ++i) {
    timing_generator* tg = res_pool->timing_generators[i];
    if (tg->funcs->is_tg_enabled(tg)) tg->funcs->unlock(tg);
  }

  for (unsigned int i = 0; i < res_pool->pipe_count; ++i) {
    pipe_ctx* pipe_ctx = &context->res_ctx.pipe_ctx[i];
    // Runs after the unlock and while the pipe still has its OTG and HUBP. Those two pointers are
    // cleared only afterwards; the DPP and OPP pointers stay in the context.
    if (dc->hwss.disable_plane) dc->hwss.disable_plane(dc, pipe_ctx);
    pipe_ctx->stream_res.tg = nullptr;
    pipe_ctx->plane_res.hubp = nullptr;
  }

  // Covers all OTGs, including those that were idle and were passed over by the blank, lock and
  // unlock loops.
  for (unsigned int i = 0; i < tg_count; ++i) {
    timing_generator* tg = res_pool->timing_generators[i];
    tg->funcs->tg_init(tg);
  }

  // The HUBBUB slot after program_compbuf_size reads back the buffer sizes
  // on generations that have it; the DCN 2.0 HUBBUB leaves it empty.
  if (res_pool->hubbub && res_pool->hubbub->funcs->slot19) res_pool->hubbub->funcs->slot19(res_pool->hubbub);
}

}  // namespace orv
