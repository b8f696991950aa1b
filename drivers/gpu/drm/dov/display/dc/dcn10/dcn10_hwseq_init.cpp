// The DCN 1.0 sequencer tables, the cold start of a DCN display engine, the
// boot-time power-down, the power gating of the HUBP and DPP domains, the
// video BIOS golden init, the VGA switch-off, the per-pipe start-up reset
// and the p-state check with its recovery.  The DCN 2.0 table installs the
// cold start too; it calls the private slots that DCN 2.0 fills (DCCG
// init, DSC gating, init blank) and DCN 1.0 leaves empty.
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_outbox.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

// Fills the two function tables of a DCN 1.0 device and brings the hardware from its boot state to
// one the driver controls. Most steps go through table slots that are tested first, so an empty
// slot skips its step and another generation can reuse dcn10_init_hw. The cold start runs clocks,
// BIOS init, reference clocks and links before it releases power gating and resets the pipes.
// dcn10_init_pipes then pushes the boot-time pipes through the same disconnect and disable path
// that a plane removal uses, which ends in the HUBP and DPP gating functions here.
#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

// DPCD SET_POWER and its D0 (receiver powered) state.
constexpr u32 DPCD_SET_POWER = 0x600;
// Read back from a receiver, this value means it is still powered from the boot stage and has to
// be shut down.
constexpr u8 DPCD_POWER_STATE_D0 = 1;

// Power-gating status values of a domain.
constexpr u32 PGFSM_POWER_ON = 0;
// Status the hardware reports once a gate request has completed. It differs from the value 1
// written to DOMAIN_POWER_GATE to make that request.
constexpr u32 PGFSM_POWER_GATED = 2;

// The HUBP and DPP power domains DCN 1.0 has (four pipes).
constexpr unsigned int PG_PIPES = 4;

// Slots not named here are null, so callers have to test before they call.
// dcn10_hw_sequencer_construct copies the table by value, which leaves this one unchanged if a
// device's own copy is edited.
constexpr hw_sequencer_funcs kDcn10Funcs = {
    .edp_power_control = dce110_edp_power_control,
    .edp_wait_for_hpd_ready = dce110_edp_wait_for_hpd_ready,
    .init_hw = dcn10_init_hw,
    .power_down_on_boot = dcn10_power_down_on_boot,
    .enable_accelerated_mode = dce110_enable_accelerated_mode,
    .apply_ctx_to_hw = dce110_apply_ctx_to_hw,
    .disable_plane = dcn10_disable_plane,
    // The DCN 2.0 front-end walk; with this table it programs each pipe
    // through the private program_pipe slot (the DCN 1.0 pipe programming).
    .program_front_end_for_ctx = dcn20_program_front_end_for_ctx,
    .wait_for_pending_cleared = dcn10_wait_for_pending_cleared,
    .post_unlock_program_front_end = dcn10_post_unlock_program_front_end,
    .update_plane_addr = dcn10_update_plane_addr,
    .update_dchub = dcn10_update_dchub,
    .wait_for_mpcc_disconnect = dcn10_wait_for_mpcc_disconnect,
    .edp_backlight_control = dce110_edp_backlight_control,
    .update_pending_status = dcn10_update_pending_status,
    .power_down = dce110_power_down,
    .pipe_control_lock = dcn10_pipe_control_lock,
    .interdependent_update_lock = dcn10_lock_all_pipes,
    .cursor_lock = dcn10_cursor_lock,
    .get_position = dcn10_get_position,
    .get_vupdate_offset_from_vsync = dcn10_get_vupdate_offset_from_vsync,
    .calc_vupdate_position = dcn10_calc_vupdate_position,
    .enable_per_frame_crtc_position_reset = dcn10_enable_per_frame_crtc_position_reset,
    .enable_timing_synchronization = dcn10_enable_timing_synchronization,
    .setup_periodic_interrupt = dcn10_setup_periodic_interrupt,
    .set_drr = dcn10_set_drr,
    .set_static_screen_control = dcn10_set_static_screen_control,
    .enable_stream = dce110_enable_stream,
    .disable_stream = dce110_disable_stream,
    .blank_stream = dce110_blank_stream,
    .unblank_stream = dcn10_unblank_stream,
    .prepare_bandwidth = dcn10_prepare_bandwidth,
    .optimize_bandwidth = dcn10_optimize_bandwidth,
    .set_avmute = dce110_set_avmute,
    .send_immediate_sdp_message = dcn10_send_immediate_sdp_message,
    .update_info_frame = dce110_update_info_frame,
    .set_cursor_position = dcn10_set_cursor_position,
    .set_cursor_attribute = dcn10_set_cursor_attribute,
    .set_cursor_sdr_white_level = dcn10_set_cursor_sdr_white_level,
    .program_gamut_remap = dcn10_program_gamut_remap,
    .program_output_csc = dcn10_program_output_csc,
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
    .update_visual_confirm_color = dcn10_update_visual_confirm_color,
};

// Internal steps that the sequencer functions call on one another. init_blank, dsc_pg_control and
// s0i3_golden_init_wa are absent, so dcn10_init_pipes takes its lock-then-blank branch,
// dcn10_init_hw skips the DSC loop and dcn10_bios_golden_init runs in full.
constexpr hwseq_private_funcs kDcn10PrivateFuncs = {
    .init_pipes = dcn10_init_pipes,
    .reset_hw_ctx_wrap = dcn10_reset_hw_ctx_wrap,
    .update_plane_addr = dcn10_update_plane_addr,
    .plane_atomic_disconnect = dcn10_plane_atomic_disconnect,
    .update_mpcc = dcn10_update_mpcc,
    .set_input_transfer_func = dcn10_set_input_transfer_func,
    .set_output_transfer_func = dcn10_set_output_transfer_func,
    .power_down = dce110_power_down,
    .enable_display_power_gating = dcn10_dummy_display_power_gating,
    .blank_pixel_data = dcn10_blank_pixel_data,
    .enable_stream_timing = dcn10_enable_stream_timing,
    .edp_backlight_control = dce110_edp_backlight_control,
    .setup_vupdate_interrupt = dcn10_setup_vupdate_interrupt,
    .did_underflow_occur = dcn10_did_underflow_occur,
    .disable_vga = dcn10_disable_vga,
    .bios_golden_init = dcn10_bios_golden_init,
    .plane_atomic_power_down = dcn10_plane_atomic_power_down,
    .plane_atomic_disable = dcn10_plane_atomic_disable,
    .enable_power_gating_plane = dcn10_enable_power_gating_plane,
    .dpp_pg_control = dcn10_dpp_pg_control,
    .hubp_pg_control = dcn10_hubp_pg_control,
    .set_hdr_multiplier = dcn10_set_hdr_multiplier,
    .verify_allow_pstate_change_high = dcn10_verify_allow_pstate_change_high,
    .program_pipe = dcn10_program_pipe,
};

// Tells whether a link's digital encoder is running, which at boot means the BIOS left it lit. A
// null link, encoder or slot reads as off, so callers can pass array entries unchecked.
bool dig_enabled(const dc_link* link) {
  link_encoder* enc = link ? link->link_enc : nullptr;
  return enc && enc->funcs && enc->funcs->is_dig_enabled && enc->funcs->is_dig_enabled(enc);
}

// Without a BIOS or the slot the answer is false, and dcn10_init_hw then takes the path that
// switches VGA off.
bool bios_accelerated(dc_bios* bios) {
  return bios && bios->funcs && bios->funcs->is_accelerated_mode && bios->funcs->is_accelerated_mode(bios);
}

// Limits the pool's count to the size of the fixed pipe arrays the loops index.
unsigned int pipe_count(const dc* dc) {
  const unsigned int n = dc->res_pool->pipe_count;
  return n < MAX_PIPES ? n : MAX_PIPES;
}

unsigned int link_count(const dc* dc) { return dc->link_count < MAX_LINKS ? dc->link_count : MAX_LINKS; }

// Environment code 1: the hardware-emulation bring-up, which skips the
// BIOS and the links.
void init_hw_emulation(dc* dc, dce_hwseq* hws) {
  REG_WRITE(REFCLK_CNTL, 0);
  REG_UPDATE(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_ENABLE, 1);
  REG_WRITE(DIO_MEM_PWR_CTRL, 0);
  if (!dc->debug.disable_clock_gate) {
    REG_WRITE(DCCG_GATE_DISABLE_CNTL, 0);
    REG_WRITE(DCCG_GATE_DISABLE_CNTL2, 0);
    REG_UPDATE(DCFCLK_CNTL, DCFCLK_GATE_DIS, 0);
  }
  // Emulation still releases the force-on bits, because dcn10_init_hw returns right after this and
  // never reaches its own call.
  if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);
}

// The reference clocks of the pool from the video BIOS's crystal.
void init_ref_clocks(dc* dc) {
  resource_pool* pool = dc->res_pool;
  dc_bios* bios = dc->ctx->dc_bios;
  // Without valid firmware info there is no crystal frequency to derive from; the pool's reference
  // clocks stay as they were and the start-up goes on.
  if (!bios || !bios->fw_info_valid) {
    WARN_ON_ONCE(true);
    return;
  }
  pool->ref_clocks.xtalin_clock_inKhz = bios->fw_info.crystal_frequency;
  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) return;
  dccg* dccg = pool->dccg;
  hubbub* hub = pool->hubbub;
  if (dccg && hub && dccg->funcs->get_dccg_ref_freq && hub->funcs->get_dchub_ref_freq) {
    // The clocks form a chain: the crystal gives the DCCG reference, and that result feeds the
    // hub's. The two calls cannot be swapped.
    dccg->funcs->get_dccg_ref_freq(dccg, pool->ref_clocks.xtalin_clock_inKhz, &pool->ref_clocks.dccg_ref_clock_inKhz);
    hub->funcs->get_dchub_ref_freq(hub, pool->ref_clocks.dccg_ref_clock_inKhz,
                                   &pool->ref_clocks.dchub_ref_clock_inKhz);
  } else {
    // If either block cannot report its frequency, both references fall back to the crystal: a
    // crystal of 48000 kHz gives 48000 for each.
    pool->ref_clocks.dccg_ref_clock_inKhz = pool->ref_clocks.xtalin_clock_inKhz;
    pool->ref_clocks.dchub_ref_clock_inKhz = pool->ref_clocks.xtalin_clock_inKhz;
  }
}

// Blanks the stream of a DP receiver the BIOS left powered and powers the
// receiver down, so the first mode set starts from a dark, idle sink.
void power_down_dp_receiver(dc* dc, dc_link* link) {
  dp_retrieve_lttpr_cap(link);
  u8 power_state = 0;
  // A failed read usually means no sink answers, so the link is left untouched.
  if (core_link_read_dpcd(link, DPCD_SET_POWER, &power_state, 1) != DC_OK) return;
  if (power_state != DPCD_POWER_STATE_D0) return;

  link_encoder* enc = link->link_enc;
  if (enc && enc->funcs->get_dig_frontend) {
    // The link encoder knows which front end feeds it, and the stream encoder with that id is the
    // one to blank. This comes before the power-down so that the sink does not lose power in the
    // middle of a picture.
    const engine_id fe = enc->funcs->get_dig_frontend(enc);
    resource_pool* pool = dc->res_pool;
    const unsigned int n = pool->stream_enc_count < MAX_STREAM_ENCODERS ? pool->stream_enc_count : MAX_STREAM_ENCODERS;
    for (unsigned int j = 0; j < n; ++j) {
      stream_encoder* se = pool->stream_enc[j];
      if (se && se->id == fe && se->funcs->dp_blank) se->funcs->dp_blank(se);
    }
  }
  // Reached even when no stream encoder matched, so the sink is powered down either way.
  if (dc_layers()->dp_receiver_power_ctrl) dc_layers()->dp_receiver_power_ctrl(link, false);
}

}  // namespace

// Has to run before dcn10_init_hw, which works through both tables. With a null hwseq just the
// public table is installed.
void dcn10_hw_sequencer_construct(dc* dc) {
  dc->hwss = kDcn10Funcs;
  if (dc->hwseq) dc->hwseq->funcs = kDcn10PrivateFuncs;
}

// Fills the slot for callers that expect a gating function; it touches no hardware and reports
// success.
bool dcn10_dummy_display_power_gating(dc*, u8, dc_bios*, u32) { return true; }

// Cold start, whose order carries dependencies: clocks first, then BIOS init, reference clocks,
// links, power gating, pipes, and at the end audio, backlight and clock gating. The emulation
// environment leaves right after the clocks.
void dcn10_init_hw(dc* dc) {
  resource_pool* pool = dc->res_pool;
  dce_hwseq* hws = dc->hwseq;
  dc_bios* bios = dc->ctx->dc_bios;
  clk_mgr* clk = dc->clk_mgr;

  if (clk && clk->funcs->init_clocks) clk->funcs->init_clocks(clk);
  if (pool->dccg && pool->dccg->funcs->dccg_init) pool->dccg->funcs->dccg_init(pool->dccg);

  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    init_hw_emulation(dc, hws);
    return;
  }

  // Sampled once, before golden init runs BIOS commands, and used again below to decide on the
  // pipe reset, so both decisions rest on the same answer.
  const bool accelerated = bios_accelerated(bios);
  if (!accelerated && hws->funcs.disable_vga) hws->funcs.disable_vga(hws);
  if (hws->funcs.bios_golden_init) hws->funcs.bios_golden_init(dc);

  init_ref_clocks(dc);

  for (unsigned int i = 0; i < link_count(dc); ++i) {
    dc_link* link = dc->links[i];
    if (!link || !link->link_enc) continue;
    link_encoder* enc = link->link_enc;
    if (enc->funcs->hw_init) enc->funcs->hw_init(enc);
    // Records a link that the BIOS already lit, so that later code sees it as active although the
    // driver never enabled it.
    if (dig_enabled(link)) link->link_status.link_active = true;
  }

  // Both the slot and res_cap must exist; the count is also capped at MAX_PIPES.
  if (hws->funcs.dsc_pg_control && pool->res_cap) {
    const int n = pool->res_cap->num_dsc;
    for (int i = 0; i < n && i < int(MAX_PIPES); ++i) hws->funcs.dsc_pg_control(hws, unsigned(i), false);
  }

  if (dc->debug.enable_dmub_aux_for_legacy_ddc) dmub_enable_outbox1_notify(dc);

  // Done while the pipes still run, before dcn10_init_pipes tears them down, so the sinks are
  // blanked and powered off first.
  if (dc->config.power_down_display_on_boot) {
    for (unsigned int i = 0; i < link_count(dc); ++i) {
      dc_link* link = dc->links[i];
      if (link && link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT) power_down_dp_receiver(dc, link);
    }
  }

  // Must come before init_pipes: disabling a plane there asks the domains to gate and waits for
  // the result, which a forced-on domain would not reach.
  if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);

  // When neither condition holds, the pipes and the hub's self-refresh setting are left as they
  // are.
  if (accelerated || dc->config.power_down_display_on_boot) {
    if (hws->funcs.init_pipes) hws->funcs.init_pipes(dc, dc->current_state);
    hubbub* hub = pool->hubbub;
    if (hub && hub->funcs->set_self_refresh_allowed) hub->funcs->set_self_refresh_allowed(hub, !dc->debug.disable_stutter);
  }

  const unsigned int audios = pool->audio_count < MAX_AUDIOS ? pool->audio_count : MAX_AUDIOS;
  for (unsigned int i = 0; i < audios; ++i) {
    audio* a = pool->audios[i];
    if (a && a->funcs->hw_init) a->funcs->hw_init(a);
  }

  // Starting level for ABM if no panel reports one. With several panels the last one in link order
  // wins.
  u32 backlight = 0xFFFF;
  for (unsigned int i = 0; i < link_count(dc); ++i) {
    panel_cntl* pc = dc->links[i] ? dc->links[i]->panel_cntl : nullptr;
    // The return value is the backlight level the panel currently has, so ABM starts from it and
    // not from a fixed level.
    if (pc && pc->funcs->hw_init) backlight = pc->funcs->hw_init(pc);
  }

  if (pool->abm && pool->abm->funcs->abm_init) pool->abm->funcs->abm_init(pool->abm, backlight);

  dmcu* dm = pool->dmcu;
  if (dm) {
    // Firmware that loads by itself is not initialised here, but its running state is still passed
    // on to ABM.
    if (!dm->auto_load_dmcu && dm->funcs->dmcu_init) dm->funcs->dmcu_init(dm);
    if (pool->abm && dm->funcs->is_dmcu_initialized) pool->abm->dmcu_is_running = dm->funcs->is_dmcu_initialized(dm);
  }

  REG_WRITE(DIO_MEM_PWR_CTRL, 0);
  // Zero in the gate-disable registers lets the clocks gate when idle. It is left until here,
  // after the blocks above have been programmed, and the debug option keeps the registers
  // untouched.
  if (!dc->debug.disable_clock_gate) {
    REG_WRITE(DCCG_GATE_DISABLE_CNTL, 0);
    REG_WRITE(DCCG_GATE_DISABLE_CNTL2, 0);
    REG_UPDATE(DCFCLK_CNTL, DCFCLK_GATE_DIS, 0);
  }

  if (clk && clk->funcs->notify_wm_ranges) clk->funcs->notify_wm_ranges(clk);
}

// Turns off what the BIOS left lit when no mode set is going to take it over. An active eDP panel
// gets its own ordered shutdown; otherwise one lit link is enough to trigger the general
// power-down.
void dcn10_power_down_on_boot(dc* dc) {
  dc_link* edp_links[2] = {};
  int edp_num = 0;
  // Collects up to two eDP links, of which the first is the one acted on below.
  for (unsigned int i = 0; i < link_count(dc) && edp_num < 2; ++i) {
    dc_link* link = dc->links[i];
    if (link && link->connector_signal == SIGNAL_TYPE_EDP) edp_links[edp_num++] = link;
  }

  dce_hwseq* hws = dc->hwseq;
  dc_link* edp = edp_links[0];
  if (edp && dig_enabled(edp) && hws && hws->funcs.edp_backlight_control && dc->hwss.power_down &&
      dc->hwss.edp_power_control) {
    // Backlight first, then the display engine, then panel power, so the panel is dark before its
    // signal and supply go away.
    hws->funcs.edp_backlight_control(edp, false);
    dc->hwss.power_down(dc);
    dc->hwss.edp_power_control(edp, false);
  } else {
    for (unsigned int i = 0; i < link_count(dc); ++i) {
      if (!dig_enabled(dc->links[i])) continue;
      if (dc->hwss.power_down) dc->hwss.power_down(dc);
      // power_down takes the whole dc and not a link, so one call covers the remaining lit links
      // too.
      break;
    }
  }

  // Tells the power manager the display is off.
  clk_mgr* clk = dc->clk_mgr;
  if (clk && clk->funcs->set_low_power_state) clk->funcs->set_low_power_state(clk);
}

// Releases or sets the force-on bit of the eight domains. With enable false the bit is 1, which
// holds a domain powered whatever the gating logic asks for.
void dcn10_enable_power_gating_plane(dce_hwseq* hws, bool enable) {
  // Force-on 0 hands the domain to the hardware's power gating.
  const u32 force_on = enable ? 0 : 1;
  // Even numbers are HUBP domains and odd ones DPP domains, so the HUBPs of pipes 0 to 3 come
  // first and then their DPPs. Domains without a register are skipped.
  static constexpr int kOrder[] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (int d : kOrder)
    if (REG(DOMAIN_PG_CONFIG[d])) REG_UPDATE(DOMAIN_PG_CONFIG[d], DOMAIN_POWER_FORCEON, force_on);
}

namespace {

// Gates or powers one HUBP or DPP domain and waits for the hardware to get
// there; a wait that runs out reports itself and the sequence goes on.
// `caller` names the operation in the wait's time-out report.
void pg_domain(dce_hwseq* hws, int domain, bool power_on, const char* caller, int line) {
  // For example, gating writes 1 here and then waits for status 2, while powering up writes 0 and
  // waits for status 0.
  REG_UPDATE(DOMAIN_PG_CONFIG[domain], DOMAIN_POWER_GATE, power_on ? 0 : 1);
  generic_reg_wait(CTX, REG(DOMAIN_PG_STATUS[domain]), FN(DOMAIN_PG_STATUS, DOMAIN_PGFSM_PWR_STATUS),
                   power_on ? PGFSM_POWER_ON : PGFSM_POWER_GATED, 1, 1000, caller, line);
}

}  // namespace

// Callers raise the IP request around this, as dcn10_plane_atomic_power_down does. The call
// returns silently if the debug option forbids gating or the domain registers do not exist.
void dcn10_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_dpp_power_gate) return;
  if (REG(DOMAIN_PG_CONFIG[1]) == 0) return;
  // Keeps the domain number within 0 to 7; instance 4 would give domain 9.
  if (dpp_inst >= PG_PIPES) {
    DC_BREAK_TO_DEBUGGER();
    return;
  }
  // DPP domains are the odd ones: instance 2 maps to domain 5.
  pg_domain(hws, int(2 * dpp_inst + 1), power_on, __func__, __LINE__);
}

// Counterpart of dcn10_dpp_pg_control for the even domains, with the same early exits and the same
// bound.
void dcn10_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_hubp_power_gate) return;
  if (REG(DOMAIN_PG_CONFIG[0]) == 0) return;
  if (hubp_inst >= PG_PIPES) {
    DC_BREAK_TO_DEBUGGER();
    return;
  }
  // Instance 3 maps to domain 6.
  pg_domain(hws, int(2 * hubp_inst), power_on, __func__, __LINE__);
}

void dcn10_bios_golden_init(dc* dc) {
  dce_hwseq* hws = dc->hwseq;
  // A work-around that returns true has taken care of the init, and the BIOS commands below are
  // skipped.
  if (hws && hws->funcs.s0i3_golden_init_wa && hws->funcs.s0i3_golden_init_wa(dc)) return;

  hubbub* hub = dc->res_pool->hubbub;
  const bool sr_query = hub && hub->funcs->is_allow_self_refresh_enabled;
  // Sampled before the BIOS commands so their effect can be told apart from the earlier setting.
  // If the hub cannot be queried, true is assumed and the correction at the end does not run.
  const bool allow_self_refresh_before = sr_query ? hub->funcs->is_allow_self_refresh_enabled(hub) : true;

  dc_bios* bp = dc->ctx->dc_bios;
  if (bp && bp->funcs && bp->funcs->enable_disp_power_gating) {
    // The BIOS counts controllers from 1: one init call for controller 1, then a disable call for
    // each pipe, so four pipes use the numbers 1 to 4.
    bp->funcs->enable_disp_power_gating(bp, 1, PIPE_GATING_CONTROL_INIT);
    for (unsigned int i = 0; i < pipe_count(dc); ++i)
      bp->funcs->enable_disp_power_gating(bp, i + 1, PIPE_GATING_CONTROL_DISABLE);
  }

  // The BIOS command may leave self refresh forced on; undo that.
  if (hub && hub->funcs->set_self_refresh_allowed && !allow_self_refresh_before && sr_query &&
      hub->funcs->is_allow_self_refresh_enabled(hub))
    hub->funcs->set_self_refresh_allowed(hub, !dc->debug.disable_stutter);
}

void dcn10_disable_vga(dce_hwseq* hws) {
  u32 enabled = 0;
  // Gathers the mode bit of the four VGA controls, since one still in VGA mode is enough to
  // require the shutdown.
  for (int i = 0; i < 4; ++i) {
    u32 v = 0;
    REG_GET(DVGA_CONTROL[i], VGA_MODE_ENABLE, &v);
    enabled |= v;
  }
  // Returns before the test render below, which would otherwise start the VGA engine for no
  // reason.
  if (!enabled) return;

  // VGA mode goes off on the four controls before the render that lets the engine go idle.
  for (int i = 0; i < 4; ++i) REG_WRITE(DVGA_CONTROL[i], 0);

  // The VGA engine keeps requesting memory until a render is started with
  // it in test mode; only then does it go idle.
  REG_UPDATE(VGA_TEST_CONTROL, VGA_TEST_ENABLE, 1);
  REG_UPDATE(VGA_TEST_CONTROL, VGA_TEST_RENDER_START, 1);
}

// Resets the pipes found running at boot in three passes: blank and lock the OTGs, reset the MPC
// instances, then disconnect and disable one pipe at a time. Blanking them first keeps a
// half-dismantled tree from being shown. With a seamless-boot stream in the context, pipes that
// carry a stream are spared.
void dcn10_init_pipes(dc* dc, dc_state* context) {
  resource_pool* pool = dc->res_pool;
  dce_hwseq* hws = dc->hwseq;

  bool seamless = false;
  for (unsigned int i = 0; i < context->stream_count && i < MAX_STREAMS; ++i)
    if (context->streams[i] && context->streams[i]->apply_seamless_boot_optimization) seamless = true;
  // Index i stands for the pipe, its OTG and its OPP alike, so the first two passes can share this
  // test.
  auto kept = [&](unsigned int i) { return seamless && context->res_ctx.pipe_ctx[i].stream; };

  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    timing_generator* tg = pool->timing_generators[i];
    if (kept(i) || !tg || !tg->funcs->is_tg_enabled || !tg->funcs->is_tg_enabled(tg)) continue;
    // The two branches differ in order: init_blank runs before the lock, while the fallback locks
    // first, blanks and waits until the blank has taken effect.
    if (hws->funcs.init_blank) {
      hws->funcs.init_blank(dc, tg);
      if (tg->funcs->lock) tg->funcs->lock(tg);
    } else {
      if (tg->funcs->lock) tg->funcs->lock(tg);
      if (tg->funcs->set_blank) tg->funcs->set_blank(tg, true);
      hwss_wait_for_blank_complete(tg);
    }
  }

  const int opps = pool->res_cap ? pool->res_cap->num_opp : 0;
  for (int i = 0; i < opps && i < int(MAX_PIPES); ++i) {
    if (kept(unsigned(i))) continue;
    if (pool->mpc && pool->mpc->funcs->mpc_init_single_inst) pool->mpc->funcs->mpc_init_single_inst(pool->mpc, unsigned(i));
  }

  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    timing_generator* tg = pool->timing_generators[i];
    hubp* hp = pool->hubps[i];
    dpp* dp = pool->dpps[i];
    output_pixel_processor* opp = pool->opps[i];
    // A pipe missing one of these blocks cannot go through the disable path; a missing OPP is
    // tolerated and handled below.
    if (!tg || !hp || !dp) continue;

    pipe_ctx* booted = &context->res_ctx.pipe_ctx[i];
    if (seamless && booted->stream) {
      timing_generator* stream_tg = booted->stream_res.tg;
      // A spared pipe with its OTG running gets just tg_init. One whose OTG is off falls through
      // and is reset like the others.
      if (stream_tg && stream_tg->funcs->is_tg_enabled && stream_tg->funcs->is_tg_enabled(stream_tg)) {
        if (tg->funcs->tg_init) tg->funcs->tg_init(tg);
        // Marks the HUBP as gated in software without touching its power, so dcn10_disable_plane
        // would return early for it.
        hp->power_gated = true;
        continue;
      }
    }

    // Work on the current state's pipe, so the new state is not cleared.
    pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
    if (dp->funcs->dpp_reset) dp->funcs->dpp_reset(dp);
    // The pipe in current_state may hold no resources this early, so the fields that the
    // disconnect and disable functions read are filled in by hand.
    pipe->stream_res.tg = tg;
    pipe->pipe_idx = u8(i);
    pipe->plane_res.hubp = hp;
    pipe->plane_res.dpp = dp;
    pipe->plane_res.mpcc_inst = u8(dp->inst);
    hp->mpcc_id = dp->inst;
    // With no valid OPP id, dcn10_plane_atomic_disable leaves the OPP clock alone.
    hp->opp_id = int(OPP_ID_INVALID);
    // Must be false, or dcn10_disable_plane would return before gating anything.
    hp->power_gated = false;
    if (opp) {
      opp->mpc_tree_params.opp_id = int(opp->inst);
      opp->mpc_tree_params.opp_list = nullptr;
      // Set by hand because the tree was just emptied and the disconnect may find no MPCC to mark.
      // The mark makes the disable step wait for this MPCC and blank the matching HUBP.
      if (dp->inst >= 0 && dp->inst < int(MAX_MPCC)) opp->mpcc_disconnect_pending[dp->inst] = true;
    }
    pipe->stream_res.opp = opp;

    if (hws->funcs.plane_atomic_disconnect) hws->funcs.plane_atomic_disconnect(dc, pipe);
    // Undoes the lock from the first pass. It comes before the disable, whose wait for an idle
    // MPCC could otherwise hang on updates that the lock holds back.
    if (tg->funcs->is_tg_enabled && tg->funcs->is_tg_enabled(tg) && tg->funcs->unlock) tg->funcs->unlock(tg);
    if (dc->hwss.disable_plane) dc->hwss.disable_plane(dc, pipe);

    // Drops the temporary resources so the pipe reads as free. The local tg stays valid for the
    // last step.
    pipe->stream_res.tg = nullptr;
    pipe->plane_res.hubp = nullptr;
    if (tg->funcs->tg_init) tg->funcs->tg_init(tg);
  }
}

// Checks that the hub still allows p-state changes and stops in the debugger if not. With recovery
// enabled it then resets the hub and checks again.
void dcn10_verify_allow_pstate_change_high(dc* dc) {
  hubbub* hub = dc->res_pool->hubbub;
  // A missing hub or slot counts as allowed, so the code past the first return can rely on hub
  // being non-null.
  auto allowed = [&] {
    return !hub || !hub->funcs->verify_allow_pstate_change_high || hub->funcs->verify_allow_pstate_change_high(hub);
  };
  if (allowed()) return;

  DC_BREAK_TO_DEBUGGER();
  if (dc->debug.recovery_enabled) {
    // Blank every fetching HUBP, reset the hub with the pipes disabled, then
    // bring them back: the hub then negotiates p-state changes again.
    pipe_ctx* pipes = dc->current_state->res_ctx.pipe_ctx;
    // Applies one step to the HUBPs of the current state, skipping pipes without one. Each step
    // finishes on the whole set before the next begins.
    auto each_hubp = [&](auto&& fn) {
      for (unsigned int i = 0; i < pipe_count(dc); ++i)
        if (hubp* hp = pipes[i].plane_res.hubp) fn(hp);
    };
    each_hubp([](hubp* hp) {
      if (hp->funcs->hubp_set_blank_bit) hp->funcs->hubp_set_blank_bit(hp, true);
    });
    // The reset is held while the pipes are disabled and enabled again, and the HUBPs stay blanked
    // around it, so nothing fetches through a hub in reset.
    hubbub1_soft_reset(hub, true);
    each_hubp([](hubp* hp) {
      if (hp->funcs->hubp_set_pipe_disable) hp->funcs->hubp_set_pipe_disable(hp, true);
    });
    each_hubp([](hubp* hp) {
      if (hp->funcs->hubp_set_pipe_disable) hp->funcs->hubp_set_pipe_disable(hp, false);
    });
    // Released once the pipes are enabled again and before the HUBPs are unblanked, the reverse of
    // the order going in.
    hubbub1_soft_reset(hub, false);
    each_hubp([](hubp* hp) {
      if (hp->funcs->hubp_set_blank_bit) hp->funcs->hubp_set_blank_bit(hp, false);
    });
  }
  // Runs with or without recovery, so a state that persists is reported a second time.
  if (!allowed()) DC_BREAK_TO_DEBUGGER();
}

}  // namespace orv
