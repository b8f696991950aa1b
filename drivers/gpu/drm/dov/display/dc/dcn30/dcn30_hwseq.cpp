// The DCN 3.0 hardware sequencer's tables and its own operations for
// bringing the display engine up, releasing it, using the display cache
// (MALL) while the screen is idle, and the per-stream mute, info-frame,
// dynamic-metadata and pattern-generator steps.
//
// The sequencer registers the cold start writes keep the DCN 2.0 places
// (reference clock, DCHUB global timer, DIO memory power, DCCG gate
// disables, DCFCLK gate), so the DCN 2.0 record serves this engine too.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

// Holds the DCN 3.0 sequencer's two function tables and the operations written for this engine.
// dcn30_hw_sequencer_construct copies the tables into dc and its hwseq; dcn30_init_hw then brings
// the engine up in a fixed order: clocks, BIOS hand-over, links, pipes, audio, backlight, clock
// gating, watermarks and p-state control. The idle path checks whether the current state can be
// served from the display cache and sends commands to the DMUB firmware. The last group works on a
// single pipe context: mute, info frames, dynamic metadata and test patterns.
#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

// DPCD SET_POWER and its D0 (receiver powered) state.
constexpr u32 kDpcdSetPower = 0x600;
// Compared with the whole byte read from the receiver, so a receiver in another state is left
// alone.
constexpr u8 kDpcdPowerD0 = 1;

// The display-cache command (type 65) and its sub-types.
constexpr u8 kMallAllow = 0;
// Sent when idle optimisation is turned off, to take back an earlier allow.
constexpr u8 kMallDisallow = 1;
// Has to be finished before the allow command, because the cursor is then fetched from the copy.
constexpr u8 kMallCopyCursor = 2;
// Used when no stream has a plane, so there is no surface to cache.
constexpr u8 kMallNoDisplayRequests = 3;
// The payload starts at raw[4], so 34 bytes reach to raw[37]; the highest byte set in this code is
// raw[35].
constexpr u8 kMallPayloadBytes = 34;

// Plane formats the display cache serves (ARGB8888 to ABGR16161616F).
constexpr u32 kMallFormatFirst = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
// The bounds are compared as numbers, so the check depends on the order of the format enum: a
// format inserted between them is accepted without a change here.
constexpr u32 kMallFormatLast = SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F;
// The cursor-cache destination is 2 KiB aligned.
constexpr u64 kCursorCacheAlign = 2048;
// A PSR version of all ones: the link has no PSR.
constexpr u32 kPsrUnsupported = 0xFFFFFFFFu;

// The pattern-generator code of video mode (the generator off).
constexpr u32 kDpgVideoMode = 7;

// The public operations, shared with older engines where those still fit. A null entry marks a
// step that this engine does not offer, so callers have to test optional entries before the call.
// The construct copies this table and replaces init_hw in the copy for the FPGA environment.
constexpr hw_sequencer_funcs kDcn30Funcs = {
    .hardware_release = dcn30_hardware_release,
    .edp_power_control = dce110_edp_power_control,
    .edp_wait_for_hpd_ready = dce110_edp_wait_for_hpd_ready,
    .edp_wait_for_T12 = dce110_edp_wait_for_T12,
    .init_hw = dcn30_init_hw,
    .power_down_on_boot = nullptr,
    .enable_accelerated_mode = dce110_enable_accelerated_mode,
    .apply_ctx_to_hw = dce110_apply_ctx_to_hw,
    .disable_plane = dcn20_disable_plane,
    .apply_ctx_for_surface = nullptr,
    .program_front_end_for_ctx = dcn20_program_front_end_for_ctx,
    .wait_for_pending_cleared = dcn10_wait_for_pending_cleared,
    .post_unlock_program_front_end = dcn20_post_unlock_program_front_end,
    .update_plane_addr = dcn20_update_plane_addr,
    .update_dchub = dcn10_update_dchub,
    .wait_for_mpcc_disconnect = dcn10_wait_for_mpcc_disconnect,
    .edp_backlight_control = dce110_edp_backlight_control,
    .program_triplebuffer = dcn20_program_triple_buffer,
    .update_pending_status = dcn10_update_pending_status,
    .power_down = nullptr,
    .pipe_control_lock = dcn20_pipe_control_lock,
    .interdependent_update_lock = dcn10_lock_all_pipes,
    .set_flip_control_gsl = dcn20_set_flip_control_gsl,
    .cursor_lock = dcn10_cursor_lock,
    .get_position = dcn10_get_position,
    .get_vupdate_offset_from_vsync = dcn10_get_vupdate_offset_from_vsync,
    .calc_vupdate_position = dcn10_calc_vupdate_position,
    .enable_per_frame_crtc_position_reset = dcn10_enable_per_frame_crtc_position_reset,
    .enable_timing_synchronization = dcn10_enable_timing_synchronization,
    .enable_vblanks_synchronization = nullptr,
    .setup_periodic_interrupt = dcn10_setup_periodic_interrupt,
    .set_drr = dcn10_set_drr,
    .set_static_screen_control = dcn10_set_static_screen_control,
    .optimize_timing_for_fast_transport = nullptr,
    .enable_stream = dcn20_enable_stream,
    .disable_stream = dce110_disable_stream,
    .blank_stream = dce110_blank_stream,
    .unblank_stream = dcn20_unblank_stream,
    .prepare_bandwidth = dcn20_prepare_bandwidth,
    .update_bandwidth = dcn20_update_bandwidth,
    .optimize_bandwidth = dcn20_optimize_bandwidth,
    .set_avmute = dcn30_set_avmute,
    .send_immediate_sdp_message = dcn10_send_immediate_sdp_message,
    .update_info_frame = dcn30_update_info_frame,
    .set_dmdata_attributes = dcn20_set_dmdata_attributes,
    .program_dmdata_engine = dcn30_program_dmdata_engine,
    .dmdata_status_done = dcn20_dmdata_status_done,
    .set_cursor_position = dcn10_set_cursor_position,
    .set_cursor_attribute = dcn10_set_cursor_attribute,
    .set_cursor_sdr_white_level = dcn10_set_cursor_sdr_white_level,
    .program_gamut_remap = dcn10_program_gamut_remap,
    .program_output_csc = dcn20_program_output_csc,
    .init_sys_ctx = dcn20_init_sys_ctx,
    .init_vm_ctx = dcn20_init_vm_ctx,
    .update_writeback = dcn30_update_writeback,
    .enable_writeback = dcn30_enable_writeback,
    .disable_writeback = dcn30_disable_writeback,
    .mmhubbub_warmup = dcn30_mmhubbub_warmup,
    .set_clock = dcn10_set_clock,
    .get_clock = dcn10_get_clock,
    .optimize_pwr_state = nullptr,
    .exit_optimized_pwr_state = nullptr,
    .enable_audio_stream = dce110_enable_audio_stream,
    .disable_audio_stream = dce110_disable_audio_stream,
    .setup_stereo = dcn10_setup_stereo,
    .log_hw_state = dcn10_log_hw_state,
    .get_hw_state = dcn10_get_hw_state,
    .clear_status_bits = dcn10_clear_status_bits,
    .set_backlight_level = dcn21_set_backlight_level,
    .set_abm_immediate_disable = dcn21_set_abm_immediate_disable,
    .set_pipe = dcn21_set_pipe,
    .get_dcc_en_bits = dcn10_get_dcc_en_bits,
    .apply_idle_power_optimizations = dcn30_apply_idle_power_optimizations,
    .does_plane_fit_in_mall = dcn30_does_plane_fit_in_mall,
    .is_abm_supported = nullptr,
    .set_disp_pattern_generator = dcn30_set_disp_pattern_generator,
    .idle_state_restore = nullptr,
    .idle_state_save_init = nullptr,
    .update_visual_confirm_color = dcn20_update_visual_confirm_color,
};

// The operations that sequencer code calls internally through hws->funcs. dcn30_init_hw tests each
// one before use, since the FPGA environment clears init_pipes and other entries are null from the
// start.
constexpr hwseq_private_funcs kDcn30PrivateFuncs = {
    .disable_stream_gating = dcn20_disable_stream_gating,
    .enable_stream_gating = dcn20_enable_stream_gating,
    .init_pipes = dcn10_init_pipes,
    .reset_hw_ctx_wrap = dcn20_reset_hw_ctx_wrap,
    .update_plane_addr = dcn20_update_plane_addr,
    .plane_atomic_disconnect = dcn10_plane_atomic_disconnect,
    .update_mpcc = dcn20_update_mpcc,
    .set_input_transfer_func = dcn30_set_input_transfer_func,
    .set_output_transfer_func = dcn30_set_output_transfer_func,
    .power_down = dce110_power_down,
    .enable_display_pipe_clock_gating = nullptr,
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
    .program_all_writeback_pipes_in_tree = dcn30_program_all_writeback_pipes_in_tree,
    .s0i3_golden_init_wa = nullptr,
    .set_hdr_multiplier = dcn10_set_hdr_multiplier,
    .verify_allow_pstate_change_high = dcn10_verify_allow_pstate_change_high,
    .program_pipe = nullptr,
    .wait_for_blank_complete = dcn20_wait_for_blank_complete,
    .dccg_init = dcn20_dccg_init,
    .set_blend_lut = dcn30_set_blend_lut,
    .set_shaper_3dlut = dcn20_set_shaper_3dlut,
    .dpms_off_stream_cycle_wa = nullptr,
};

// Clamped to the array size, so a loop over dc->links stays in bounds whatever count is stored.
unsigned int link_count(const dc* dc) { return dc->link_count < MAX_LINKS ? dc->link_count : MAX_LINKS; }
// The same clamp for arrays that are indexed by pipe.
unsigned int pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// The boot-time power-down of the displays the BIOS lit: the eDP panel
// through its backlight and power sequence when it is lit and the steps
// exist, else the whole engine once for the first lit link.
void power_down_lit_displays(dc* dc) {
  // Both branches go through dc->hwss.power_down, so a null entry there makes this call do
  // nothing.
  dce_hwseq* hws = dc->hwseq;
  dc_link* edp = nullptr;
  // Only the first eDP link is considered.
  for (unsigned int i = 0; i < link_count(dc); ++i) {
    dc_link* link = dc->links[i];
    if (link && link->connector_signal == SIGNAL_TYPE_EDP) {
      edp = link;
      break;
    }
  }
  // The backlight goes off first and the panel power last, with the engine power-down between
  // them, so the panel is dark before its signal stops. An eDP panel that is not lit falls through
  // to the loop below.
  if (edp && dcn30_dig_enabled(edp) && hws->funcs.edp_backlight_control && dc->hwss.power_down &&
      dc->hwss.edp_power_control) {
    hws->funcs.edp_backlight_control(edp, false);
    dc->hwss.power_down(dc);
    dc->hwss.edp_power_control(edp, false);
    return;
  }
  // One lit link is enough: power_down takes the whole dc, so the loop ends after the first one.
  // Null links count as not lit.
  for (unsigned int i = 0; i < link_count(dc); ++i) {
    if (!dcn30_dig_enabled(dc->links[i])) continue;
    if (dc->hwss.power_down) dc->hwss.power_down(dc);
    break;
  }
}

// Stores the low 16 bits, low byte first, and drops the rest. Writing byte by byte needs no
// alignment of p and does not depend on the byte order of the CPU.
void put_u16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
// Relies on put_u16 dropping the upper half: 0x12345678 is stored as 78 56 34 12.
void put_u32(u8* p, u32 v) {
  put_u16(p, v);
  put_u16(p + 2, v >> 16);
}
// Low word first, so the eight bytes run from least to most significant.
void put_u64(u8* p, u64 v) {
  put_u32(p, static_cast<u32>(v));
  put_u32(p + 4, static_cast<u32>(v >> 32));
}

// Builds a command with a filled header and a zeroed payload, so a field that the caller does not
// set reaches the firmware as 0.
dmub_rb_cmd mall_cmd(u8 sub_type) {
  dmub_rb_cmd cmd{};
  cmd.cmd_common.type = DMUB_CMD__MALL;
  cmd.cmd_common.sub_type = sub_type;
  cmd.cmd_common.payload_bytes = kMallPayloadBytes & DMUB_PAYLOAD_BYTES_MASK;
  return cmd;
}

// Without wait the function returns once the command has been handed over, possibly before the
// firmware has acted on it. Callers wait where their next step depends on the result.
void send(dc_dmub_srv* srv, const dmub_rb_cmd& cmd, bool wait) {
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  if (wait) dc_dmub_srv_wait_idle(srv);
}

// Bits per pixel for the cursor copy command; an unknown format gives 0.
u32 cursor_bpp(u32 color_format) {
  switch (color_format) {
    case CURSOR_MODE_MONO: return 2;
    case CURSOR_MODE_COLOR_1BIT_AND:
    case CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA:
    case CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA: return 32;
    case CURSOR_MODE_COLOR_64BIT_FP_PRE_MULTIPLIED:
    case CURSOR_MODE_COLOR_64BIT_FP_UN_PRE_MULTIPLIED: return 64;
    default: return 0;
  }
}

// Blanks or unblanks the pipe's HUBP and every HUBP below it.
void set_tree_blank(pipe_ctx* pipe_ctx, bool blank) {
  // The parameter hides the type of the same name, so the loop variable needs the word struct. A
  // pipe without a HUBP or without the hook is skipped and the walk goes on below it.
  for (struct pipe_ctx* p = pipe_ctx; p; p = p->bottom_pipe) {
    hubp* h = p->plane_res.hubp;
    if (h && h->funcs->set_blank) h->funcs->set_blank(h, blank);
  }
}

}  // namespace

// --- cold-start steps the DCN 3.1 sequencer shares ---------------------------

bool dcn30_bios_accelerated(dc_bios* bios) {
  // A missing BIOS object, table or hook counts as not accelerated, which sends dcn30_init_hw
  // through the golden init.
  return bios && bios->funcs && bios->funcs->is_accelerated_mode && bios->funcs->is_accelerated_mode(bios);
}

// Accepts a null link and tests each pointer on the way, so callers can pass dc->links[i]
// directly. What cannot be asked counts as not enabled.
bool dcn30_dig_enabled(const dc_link* link) {
  link_encoder* enc = link ? link->link_enc : nullptr;
  return enc && enc->funcs && enc->funcs->is_dig_enabled && enc->funcs->is_dig_enabled(enc);
}


// The clock-gating writes of the cold start (R3 to R6): DIO memory power
// on, then, unless the debug option keeps clock gating off, the DCCG and
// DCFCLK gate disables cleared.
void dcn30_enable_clock_gating(dc* dc, dce_hwseq* hws) {
  // Written before the debug test, so the memory power setting is applied even when clock gating
  // is kept off.
  REG_WRITE(DIO_MEM_PWR_CTRL, 0);
  if (dc->debug.disable_clock_gate) return;
  REG_WRITE(DCCG_GATE_DISABLE_CNTL, 0);
  REG_WRITE(DCCG_GATE_DISABLE_CNTL2, 0);
  // This register is updated by field, which keeps its other bits, while the two DCCG registers
  // above are cleared whole.
  REG_UPDATE(DCFCLK_CNTL, DCFCLK_GATE_DIS, 0);
}

// The pool's reference clocks from the video BIOS's crystal.
void dcn30_init_ref_clocks(dc* dc) {
  resource_pool* pool = dc->res_pool;
  dc_bios* bios = dc->ctx->dc_bios;
  // Without valid firmware information the clocks in the pool stay as they are, and the warning
  // marks the case.
  if (!bios || !bios->fw_info_valid) {
    WARN_ON(true);
    return;
  }
  pool->ref_clocks.xtalin_clock_inKhz = bios->fw_info.crystal_frequency;
  // The FPGA environment gets the crystal clock alone; the two derived clocks are not touched
  // here.
  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) return;
  dccg* dccg = pool->dccg;
  hubbub* hub = pool->hubbub;
  if (dccg && hub && dccg->funcs->get_dccg_ref_freq && hub->funcs->get_dchub_ref_freq) {
    // The order matters: the DCCG clock is derived from the crystal, and the DCHUB clock from that
    // DCCG result. hubbub3_refresh_urgent_watermark_a later converts with the DCHUB value.
    dccg->funcs->get_dccg_ref_freq(dccg, pool->ref_clocks.xtalin_clock_inKhz, &pool->ref_clocks.dccg_ref_clock_inKhz);
    hub->funcs->get_dchub_ref_freq(hub, pool->ref_clocks.dccg_ref_clock_inKhz,
                                   &pool->ref_clocks.dchub_ref_clock_inKhz);
  } else {
    // Without both hooks the two clocks are taken to equal the crystal, so a crystal of 100000 kHz
    // gives 100000 for all three.
    pool->ref_clocks.dccg_ref_clock_inKhz = pool->ref_clocks.xtalin_clock_inKhz;
    pool->ref_clocks.dchub_ref_clock_inKhz = pool->ref_clocks.xtalin_clock_inKhz;
  }
}

// A DP receiver the BIOS left in D0: its stream is blanked and it is
// powered down, so the first mode set starts from a dark, idle sink.  A
// link whose encoder reports no DIG front end is left as it is.  DCN 3.0
// reads the repeaters' capabilities first (read_lttpr); DCN 3.1 does not.
void dcn30_power_down_dp_receiver(dc* dc, dc_link* link, bool read_lttpr) {
  if (read_lttpr) dp_retrieve_lttpr_cap(link);
  u8 power_state = 0;
  // A failed read is treated as no receiver to power down.
  if (core_link_read_dpcd(link, kDpcdSetPower, &power_state, 1) != DC_OK) return;
  if (power_state != kDpcdPowerD0) return;

  link_encoder* enc = link->link_enc;
  // The front end tells which stream encoder feeds this link. Without the hook the blanking is
  // skipped, but the receiver is still powered down.
  if (enc && enc->funcs->get_dig_frontend) {
    const engine_id fe = enc->funcs->get_dig_frontend(enc);
    if (fe == ENGINE_ID_UNKNOWN) return;
    resource_pool* pool = dc->res_pool;
    // The count is limited to the array size, and empty slots are skipped in the loop.
    const unsigned int n = pool->stream_enc_count < MAX_STREAM_ENCODERS ? pool->stream_enc_count : MAX_STREAM_ENCODERS;
    for (unsigned int j = 0; j < n; ++j) {
      stream_encoder* se = pool->stream_enc[j];
      if (se && se->id == fe && se->funcs->dp_blank) se->funcs->dp_blank(se);
    }
  }
  // Comes after the blanking, so the stream is stopped before the receiver loses power.
  if (dc_layers()->dp_receiver_power_ctrl) dc_layers()->dp_receiver_power_ctrl(link, false);
}

void dcn30_hw_sequencer_construct(dc* dc) {
  // The tables are copied by value, so the FPGA changes below affect this dc alone and leave the
  // constants as they are.
  dc->hwss = kDcn30Funcs;
  // The private table is installed only if hwseq already exists, so hwseq has to be created before
  // this call.
  if (dc->hwseq) dc->hwseq->funcs = kDcn30PrivateFuncs;
  if (dc->ctx && dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    dc->hwss.init_hw = dcn20_fpga_init_hw;
    if (dc->hwseq) dc->hwseq->funcs.init_pipes = nullptr;
  }
}

void dcn30_init_hw(dc* dc) {
  resource_pool* pool = dc->res_pool;
  dce_hwseq* hws = dc->hwseq;
  dc_bios* bios = dc->ctx->dc_bios;
  clk_mgr* clk = dc->clk_mgr;

  // The clock manager and the DCCG are set up before the other display blocks are touched, as
  // those run on their clocks.
  if (clk && clk->funcs->init_clocks) clk->funcs->init_clocks(clk);
  if (pool->dccg && pool->dccg->funcs->dccg_init) pool->dccg->funcs->dccg_init(pool->dccg);

  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    REG_WRITE(REFCLK_CNTL, 0);
    REG_UPDATE(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_ENABLE, 1);
    dcn30_enable_clock_gating(dc, hws);
    if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);
    // The FPGA path ends here, without the BIOS, link, audio, backlight and watermark steps.
    return;
  }

  // Read once, before the golden init, and kept, so the three decisions that use it below agree
  // with each other.
  const bool accelerated = dcn30_bios_accelerated(bios);
  if (!accelerated) {
    if (hws->funcs.bios_golden_init) hws->funcs.bios_golden_init(dc);
    if (hws->funcs.disable_vga) hws->funcs.disable_vga(hws);
  }

  // Has to precede the steps that convert times with the pool's reference clocks.
  dcn30_init_ref_clocks(dc);

  for (unsigned int i = 0; i < link_count(dc); ++i) {
    dc_link* link = dc->links[i];
    if (!link || !link->link_enc) continue;
    link_encoder* enc = link->link_enc;
    if (enc->funcs->hw_init) enc->funcs->hw_init(enc);
    // A DIG that is already running marks its link active, so the software state matches the
    // hardware before the first mode set.
    if (dcn30_dig_enabled(link)) link->link_status.link_active = true;
  }

  if (hws->funcs.dsc_pg_control && pool->res_cap) {
    const int n = pool->res_cap->num_dsc;
    // Bounded by the capability count and by the array size. The call uses the compressor's own
    // instance number and not the array index.
    for (int i = 0; i < n && i < int(MAX_PIPES); ++i) {
      display_stream_compressor* dsc = pool->dscs[i];
      if (dsc) hws->funcs.dsc_pg_control(hws, unsigned(dsc->inst), false);
    }
  }

  const bool power_down = dc->config.power_down_display_on_boot;
  if (power_down) {
    for (unsigned int i = 0; i < link_count(dc); ++i) {
      dc_link* link = dc->links[i];
      // This touches DisplayPort connectors only; an eDP panel is handled by
      // power_down_lit_displays further down.
      if (link && link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT) dcn30_power_down_dp_receiver(dc, link, true);
    }
  }

  if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);

  // When the BIOS is not accelerated and no power-down is configured, the pipes are left as they
  // are at this point.
  if (accelerated || power_down) {
    if (hws->funcs.init_pipes) hws->funcs.init_pipes(dc, dc->current_state);
    hubbub* hub = pool->hubbub;
    // Follows init_pipes and uses the same debug switch as hubbub3_program_watermarks, so both
    // agree on whether self refresh is allowed.
    if (hub && hub->funcs->set_self_refresh_allowed) hub->funcs->set_self_refresh_allowed(hub, !dc->debug.disable_stutter);
    // Needs the link encoders initialised above, because it asks them which displays are lit.
    if (power_down) power_down_lit_displays(dc);
  }

  const unsigned int audios = pool->audio_count < MAX_AUDIOS ? pool->audio_count : MAX_AUDIOS;
  for (unsigned int i = 0; i < audios; ++i) {
    audio* a = pool->audios[i];
    if (a && a->funcs->hw_init) a->funcs->hw_init(a);
  }

  // The level that the ABMs get when no panel reports one. With several panels, the last one that
  // has the hook sets the value, and each ABM gets that same value.
  u32 backlight = 0xFFFF;
  for (unsigned int i = 0; i < link_count(dc); ++i) {
    panel_cntl* pc = dc->links[i] ? dc->links[i]->panel_cntl : nullptr;
    if (pc && pc->funcs->hw_init) backlight = pc->funcs->hw_init(pc);
  }
  // Runs after the panel loop, since abm_init takes the backlight level found there.
  for (unsigned int i = 0; i < pipe_count(pool); ++i) {
    abm* a = pool->multiple_abms[i];
    if (a && a->funcs->abm_init) a->funcs->abm_init(a, backlight);
  }

  // Gating is enabled late, once the blocks above have been initialised.
  dcn30_enable_clock_gating(dc, hws);

  hubbub* hub = pool->hubbub;
  // On an accelerated start the sets are left as found. Otherwise hubbub3_init_watermarks copies
  // set A to B, C and D, which would else keep their old contents until the first full
  // programming.
  if (!accelerated && hub && hub->funcs->init_watermarks) hub->funcs->init_watermarks(hub);

  if (clk && clk->funcs->notify_wm_ranges) clk->funcs->notify_wm_ranges(clk);
  if (clk && clk->funcs->set_hard_max_memclk) clk->funcs->set_hard_max_memclk(clk);

  // Both false clears the force bit, so an override left by dcn30_hardware_release does not
  // outlast the next start.
  if (hub && hub->funcs->force_pstate_change_control) hub->funcs->force_pstate_change_control(hub, false, false);
  // hubbub3_funcs names no slot19, so with that table this step is skipped.
  if (hub && hub->funcs->slot19) hub->funcs->slot19(hub);
}

void dcn30_hardware_release(dc* dc) {
  hubbub* hub = dc->res_pool->hubbub;
  // With p-state changes already supported there is nothing to force, and without a clock manager
  // the state is not known.
  if (!dc->clk_mgr || dc->clk_mgr->clks.p_state_change_support) return;
  // Forces p-state changes allowed, so the memory clock can still change after the display code
  // has let go of the hardware. dcn30_init_hw undoes this.
  if (hub && hub->funcs->force_pstate_change_control) hub->funcs->force_pstate_change_control(hub, true, true);
}

bool dcn30_does_plane_fit_in_mall(dc* dc, dc_plane_state* plane, dc_cursor_attributes* cursor_attr) {
  // Formats from ARGB16161616 on take eight bytes a pixel.
  const u64 bpp = plane->format >= SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616 ? 8 : 4;
  const u64 surface_bytes = u64(u32(plane->plane_size.surface_size.width)) *
                            u64(u32(plane->plane_size.surface_size.height)) * bpp;
  // The override is given in MiB and replaces the capability, which is in bytes: 64 gives
  // 67108864.
  const u64 cache_bytes = dc->debug.mall_size_override ? u64(dc->debug.mall_size_override) * 1024 * 1024
                                                         : u64(dc->caps.mall_size_total);
  u64 cursor_bytes = 0;
  // A null cursor means that the cursor is not cached, so it takes no room.
  if (cursor_attr) {
    // Uses the largest cursor that the hardware takes and not the current one, so a later size
    // change cannot overflow the cache. With a maximum of 256, a 32-bit cursor counts as 65536 × 4
    // = 262144 bytes.
    const u64 cursor_area = u64(dc->caps.max_cursor_size) * dc->caps.max_cursor_size;
    switch (cursor_attr->color_format) {
      case CURSOR_MODE_MONO: cursor_bytes = cursor_area / 2; break;
      case CURSOR_MODE_COLOR_1BIT_AND:
      case CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA:
      case CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA: cursor_bytes = cursor_area * 4; break;
      case CURSOR_MODE_COLOR_64BIT_FP_PRE_MULTIPLIED:
      case CURSOR_MODE_COLOR_64BIT_FP_UN_PRE_MULTIPLIED: cursor_bytes = cursor_area * 8; break;
      default: cursor_bytes = cursor_area; break;
    }
  }
  // The comparison is strict, so a plane that would fill the cache exactly is refused.
  return surface_bytes + cursor_bytes < cache_bytes;
}

// True means that a command went to the firmware. Each return of false comes before the first
// send, so a refusal leaves the firmware and the stream's cursor unchanged.
bool dcn30_apply_idle_power_optimizations(dc* dc, bool enable) {
  dc_dmub_srv* srv = dc->ctx->dmub_srv;
  if (!srv) return false;

  if (!enable) {
    // Waits for the firmware, so the cache is out of use before the caller goes on. This path
    // needs no current state.
    send(srv, mall_cmd(kMallDisallow), true);
    return true;
  }

  dc_state* state = dc->current_state;
  if (!state) return false;

  const unsigned int streams = state->stream_count < MAX_STREAMS ? unsigned(state->stream_count) : MAX_STREAMS;
  bool any_plane = false;
  for (unsigned int i = 0; i < streams; ++i)
    if (state->stream_status[i].plane_count > 0) any_plane = true;
  // Also taken with no streams at all, as the loop then finds no plane.
  if (!any_plane) {
    send(srv, mall_cmd(kMallNoDisplayRequests), false);
    return true;
  }

  dc_stream_state* stream = state->streams[0];
  // The count is tested first, so the plane pointer of an empty stream is not read. This matters
  // when only a later stream has planes.
  dc_plane_state* plane = state->stream_status[0].plane_count > 0 ? state->stream_status[0].plane_states[0] : nullptr;
  if (!stream || !plane) return false;

  // The cursor is copied only if it is shown and the plane came with a buffer for the copy.
  // Otherwise the null pointer below makes the fit test leave it out.
  const bool copy_cursor = stream->cursor_position.enable && plane->address.grph.cursor_cache_addr.quad_part != 0;
  dc_cursor_attributes* cursor = copy_cursor ? &stream->cursor_attributes : nullptr;

  // A stream without a link is treated as having no PSR, so it can still use the cache.
  const u32 psr_version = stream->link ? stream->link->psr_settings.psr_version : kPsrUnsupported;
  // Exactly one stream with one plane is served. The unclamped count is used here, so a state
  // above MAX_STREAMS is refused too.
  if (state->stream_count != 1 || psr_version != kPsrUnsupported || state->stream_status[0].plane_count != 1)
    return false;
  if (plane->format < kMallFormatFirst || plane->format > kMallFormatLast) return false;
  // A plane that is reached through a page table is refused.
  if (plane->address.page_table_base.quad_part != 0) return false;
  if (!dc->hwss.does_plane_fit_in_mall || !dc->hwss.does_plane_fit_in_mall(dc, plane, cursor)) return false;

  // The hysteresis timer: how long the cache waits after the last request
  // before it lets the memory sleep, in units of 6528 × 2^scale refresh
  // periods, six bits wide.
  const dc_crtc_timing& t = stream->timing;
  // With a variable refresh rate the longest frame counts, so the timer covers the slowest
  // refresh.
  const u64 v_total = stream->adjust.v_total_max ? stream->adjust.v_total_max : t.v_total;
  // A timing without a size or a refresh of 0 Hz has no timer to set (and
  // would divide by zero below).
  const u64 frame_pixels = v_total * t.h_total;
  if (frame_pixels == 0) return false;
  // 148.5 MHz, stored as 1485000, over 2200 × 1125 pixels gives 60 Hz; fractions are cut off.
  const u64 refresh_hz = u64(t.pix_clk_100hz) * 100 / frame_pixels;
  if (refresh_hz == 0) return false;
  const u64 stutter_us = u64(u32(state->perf_params.stutter_period_us));
  // The limit is a tenth of a frame in microseconds: at 60 Hz, 100000 / 60 allows up to 1666.
  if (stutter_us > 100000 / refresh_hz) return false;

  // Divided by the refresh rate, this is one frame plus two stutter periods in microseconds, times
  // 100 plus the debug percentage. The denominator below then makes one count 65.28 µs × 2^scale.
  const u64 numerator =
      (1000000 + 2 * stutter_us * refresh_hz) * (100 + u64(dc->debug.mall_additional_timer_percent));
  // A count below 64 wraps the 64-bit delay past six bits, as a larger one
  // does; a higher scale only makes it smaller, so that ends in a refusal.
  u32 scale = 0;
  u64 delay = 0;
  for (;; ++scale) {
    // Four scales, 0 to 3, are tried. A very short frame ends here as well: at 250 Hz with no
    // stutter period and no extra percentage the count is 62, and 62 - 64 wraps.
    if (scale > 3) {
      WARN_ON_ONCE(true);
      return false;
    }
    const u64 denominator = (refresh_hz * 6528) << scale;
    // The division rounds up and 64 is taken off the count. At 60 Hz with a stutter period of 50
    // and no extra percentage, scale 0 gives 257 - 64 = 193, scale 1 gives 129 - 64 = 65, and
    // scale 2 gives 65 - 64 = 1, the first that fits six bits.
    delay = (numerator + denominator - 1) / denominator - 64;
    if ((delay & ~u64(0x3F)) == 0) break;
  }

  if (copy_cursor) {
    dmub_rb_cmd cmd = mall_cmd(kMallCopyCursor);
    // Rounds up: 0x1001 becomes 0x1800, while 0x1000 stays. The buffer therefore needs room for up
    // to 2047 bytes of shift besides the image.
    const u64 dst = (u64(plane->address.grph.cursor_cache_addr.quad_part) + kCursorCacheAlign - 1) &
                    ~(kCursorCacheAlign - 1);
    put_u64(&cmd.raw[4], cursor->address);
    put_u64(&cmd.raw[12], dst);
    put_u16(&cmd.raw[28], cursor->width);
    put_u16(&cmd.raw[30], cursor->pitch);
    put_u16(&cmd.raw[32], cursor->height);
    cmd.raw[34] = static_cast<u8>(cursor_bpp(cursor->color_format));
    // The wait is needed because the cursor is pointed at the copy next; without it the hardware
    // could fetch a half-written image.
    send(srv, cmd, true);

    // cursor points at the stream's own attributes, so the new address is set in a local copy and
    // handed over through the normal call.
    dc_cursor_attributes copied = *cursor;
    copied.address = dst;
    dc_stream_set_cursor_attributes(stream, &copied);
  }

  // Sent last, after the cursor has moved. The timer values go to raw[20] and raw[24], between the
  // copy addresses and the cursor size fields of the same layout.
  dmub_rb_cmd cmd = mall_cmd(kMallAllow);
  put_u32(&cmd.raw[20], static_cast<u32>(delay));
  put_u32(&cmd.raw[24], scale);
  cmd.raw[35] = static_cast<u8>(dc->debug.mall_debug_bits);
  send(srv, cmd, false);
  return true;
}

void dcn30_set_avmute(pipe_ctx* pipe_ctx, bool enable) {
  // Only HDMI signals are handled here; others return without a change.
  if (!pipe_ctx || !pipe_ctx->stream || !dc_is_hdmi_signal(pipe_ctx->stream->signal)) return;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  if (!enc) return;
  if (enc->funcs->set_avmute) enc->funcs->set_avmute(enc, enable);
  // Clearing the mute needs no wait, so the frame waits below are for muting alone.
  if (!enable) return;

  // The mute packet goes out in the next frames: let five state changes of
  // the timing generator pass.  A stopped generator (DCN 3.1 stops it before
  // it takes the stream down) sends no frames and changes no state: waiting
  // on it would only wait out every bound.
  timing_generator* tg = pipe_ctx->stream_res.tg;
  // Without a generator to watch, the mute is still sent, but nothing confirms that frames have
  // passed.
  if (!tg || !tg->funcs->wait_for_state) return;
  if (tg->funcs->is_tg_enabled && !tg->funcs->is_tg_enabled(tg)) return;
  // Alternating the two states makes each wait need a real change; asking twice for the same state
  // could return at once. From the first active period to the third, two full frames pass.
  tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
  tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
  tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
  tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
  tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
}

void dcn30_update_info_frame(pipe_ctx* pipe_ctx) {
  // A missing stream is warned about once and then handled by the return below.
  WARN_ON_ONCE(!pipe_ctx->stream);
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  if (!pipe_ctx->stream || !enc) return;
  const signal_type s = pipe_ctx->stream->signal;
  // The record belongs to the pipe context, so changes made there earlier, such as
  // dcn30_program_dmdata_engine clearing hdrsmd, take effect with this write.
  const encoder_info_frame* frame = &pipe_ctx->stream_res.encoder_info_frame;
  if (dc_is_hdmi_signal(s)) {
    if (enc->funcs->update_hdmi_info_packets) enc->funcs->update_hdmi_info_packets(enc, frame);
  } else if (dc_is_dp_signal(s)) {
    if (enc->funcs->update_dp_info_packets) enc->funcs->update_dp_info_packets(enc, frame);
  }
}

void dcn30_program_dmdata_engine(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  hubp* h = pipe_ctx->plane_res.hubp;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;

  // A zero address means that there is no dynamic metadata; the encoder is then told to turn it
  // off.
  const bool enable = stream->dmdata_address.quad_part != 0;
  // The metadata carries the HDR description instead of the static packet.
  if (enable) pipe_ctx->stream_res.encoder_info_frame.hdrsmd.valid = false;
  if (!enc || !h || !enc->funcs->set_dynamic_metadata) return;
  // Signals other than DP are given the HDMI mode.
  const dynamic_metadata_mode mode = dc_is_dp_signal(stream->signal) ? dmdata_dp : dmdata_hdmi;
  enc->funcs->set_dynamic_metadata(enc, enable, u32(h->inst), mode);
}

void dcn30_set_disp_pattern_generator(const dc* dc, pipe_ctx* pipe_ctx, u32 test_pattern, u32 color_space,
                                      dc_color_depth color_depth, const tg_color* solid_color, int width, int height,
                                      int offset) {
  (void)dc;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  if (test_pattern == kDpgVideoMode) {
    // Fetching resumes before the generator is turned off, so the pipes have pixels to show when
    // the pattern ends.
    set_tree_blank(pipe_ctx, false);
    opp->funcs->opp_set_disp_pattern_generator(opp, test_pattern, color_space, u32(color_depth), solid_color, width,
                                               height, offset);
    return;
  }

  // A leftover request from an earlier pattern is dropped first; it is set again below only if the
  // generator is locked now.
  pipe_ctx->dpg_blank_pending = false;
  opp->funcs->opp_set_disp_pattern_generator(opp, test_pattern, color_space, u32(color_depth), solid_color, width,
                                             height, offset);
  // The HUBPs stop fetching behind the pattern; while the generator is
  // locked the blank waits for the unlock.
  timing_generator* tg = pipe_ctx->stream_res.tg;
  // Without a running timing generator the HUBPs are left as they are, and no blank is marked as
  // pending.
  if (!tg || !tg->funcs->is_tg_enabled || !tg->funcs->is_tg_enabled(tg)) return;
  if (tg->funcs->is_locked && tg->funcs->is_locked(tg))
    pipe_ctx->dpg_blank_pending = true;
  else
    set_tree_blank(pipe_ctx, true);
}

}  // namespace orv
