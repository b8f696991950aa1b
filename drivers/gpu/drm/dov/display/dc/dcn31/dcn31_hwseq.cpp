// The DCN 3.1 hardware sequencer's tables, its register records and its
// own operations: the cold start, HUBP and DSC power gating, the pipe
// back-end reset, info frames, the system context, the ABM capability test
// and the idle-state commands to the display microcontroller.
//
// The sequencer registers keep the DCN 2.0 places (power domains, request
// enable, reference clock, DCHUB global timer, DIO memory power, DCCG gate
// disables, DCFCLK gate); the memory-power options of the cold start are
// DCN 3.1's own (zeduve_regs_dcn31_hwseq.h).
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hwseq.h"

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
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hwseq.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

// Brings the display hardware from its boot state to one the driver controls, and supplies the
// operations later used to gate power, tear down streams and signal idle transitions. Creation
// attaches constant register records to a sequencer object, and construction then copies two
// function tables into the dc, so the object must exist before construction for its private table
// to be installed. Cold start and teardown reach most hardware blocks through optional hooks that
// are tested before each call. The teardown compares the current state with the new one and works
// on the old pipes, while the idle commands go through the display microcontroller's queue.
#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

namespace rh = regs::dcn20_hwseq;
namespace r31h = regs::dcn31_hwseq;
namespace r20 = regs::dcn20;

constexpr u32 kSeg2 = regs::dcn31::DCN31_SEG2_BASE;

// Power-gating status: 0 powered, 2 gated; polled every 1 µs, 1000 times.
constexpr u32 kPgStatusOn = 0;
constexpr u32 kPgStatusGated = 2;
// With 1000 tries 1 µs apart, a power-gating wait gives up after about 1 ms plus the time of the
// register reads.
constexpr unsigned int kPgPollUs = 1;
constexpr unsigned int kPgPollTries = 1000;

// The idle-optimisation command (type 0x48) and its sub-types.
constexpr u8 kIdleOptRestore = 0;
constexpr u8 kIdleOptSaveInit = 1;

// At most two eDP panels take part in the boot power-down.
constexpr unsigned int kMaxEdpLinks = 2;

// --- register records --------------------------------------------------------

constexpr dcn_hwseq_reg_record make_hwseq_regs() {
  // Starts from zero, so a register not assigned below has address 0; dcn31_hubp_pg_control() uses
  // a zero address as its sign that there is nothing to program.
  dcn_hwseq_reg_record r{};
  r.DC_IP_REQUEST_CNTL = kSeg2 + rh::DC_IP_REQUEST_CNTL;
  for (u32 i = 0; i < r31h::HUBP_DOMAINS; ++i) {
    // HUBP power domains take the even numbers: instance 3 uses domain 6. The odd entries between
    // them stay zero.
    r.DOMAIN_PG_CONFIG[2 * i] = kSeg2 + rh::domain_pg_config(2 * i);
    r.DOMAIN_PG_STATUS[2 * i] = kSeg2 + rh::domain_pg_status(2 * i);
  }
  for (u32 i = 0; i < r31h::DSC_DOMAINS; ++i) {
    // DSC domains are consecutive from their base, unlike the HUBP ones, so DSC 1 uses domain 17.
    r.DOMAIN_PG_CONFIG[r31h::DSC_DOMAIN_BASE + i] = kSeg2 + rh::domain_pg_config(r31h::DSC_DOMAIN_BASE + i);
    r.DOMAIN_PG_STATUS[r31h::DSC_DOMAIN_BASE + i] = kSeg2 + rh::domain_pg_status(r31h::DSC_DOMAIN_BASE + i);
  }
  // The VGA control registers are taken to lie one after another, so display n is at the first
  // address plus n.
  for (u32 n = 0; n < static_cast<u32>(DCN_HWSEQ_VGA_DISPLAYS); ++n) r.DVGA_CONTROL[n] = kSeg2 + rh::D1VGA_CONTROL + n;
  r.VGA_TEST_CONTROL = kSeg2 + rh::VGA_TEST_CONTROL;
  r.REFCLK_CNTL = r20::dccg_reg(kSeg2, r20::DCCG_REFCLK_CNTL);
  r.DCHUBBUB_GLOBAL_TIMER_CNTL = kSeg2 + rh::DCHUBBUB_GLOBAL_TIMER_CNTL;
  r.DIO_MEM_PWR_CTRL = kSeg2 + rh::DIO_MEM_PWR_CTRL;
  r.DCCG_GATE_DISABLE_CNTL = kSeg2 + rh::DCCG_GATE_DISABLE_CNTL;
  r.DCCG_GATE_DISABLE_CNTL2 = kSeg2 + rh::DCCG_GATE_DISABLE_CNTL2;
  r.DCFCLK_CNTL = kSeg2 + rh::DCFCLK_CNTL;
  r.MICROSECOND_TIME_BASE_DIV = kSeg2 + rh::MICROSECOND_TIME_BASE_DIV;
  r.MILLISECOND_TIME_BASE_DIV = kSeg2 + rh::MILLISECOND_TIME_BASE_DIV;
  r.DISPCLK_FREQ_CHANGE_CNTL = r20::dccg_reg(kSeg2, r20::DCCG_DISPCLK_FREQ_CHANGE_CNTL);
  r.RBBMIF_TIMEOUT_DIS = kSeg2 + rh::RBBMIF_TIMEOUT_DIS;
  r.RBBMIF_TIMEOUT_DIS_2 = kSeg2 + rh::RBBMIF_TIMEOUT_DIS_2;
  r.DMU_MEM_PWR_CNTL = kSeg2 + r31h::DMU_MEM_PWR_CNTL;
  r.ODM_MEM_PWR_CTRL3 = kSeg2 + r31h::ODM_MEM_PWR_CTRL3;
  r.MMHUBBUB_MEM_PWR_CNTL = kSeg2 + r31h::MMHUBBUB_MEM_PWR_CNTL;
  return r;
}

// The first argument names the namespace that defines the field. The shift and mask builders both
// expand this one list with their own X, so a field added here gets both values and cannot have
// one without the other.
#define DCN31_HWSEQ_FIELD_LIST(X)                                                                   \
  X(rh, IP_REQUEST_EN) X(rh, DOMAIN_POWER_FORCEON) X(rh, DOMAIN_POWER_GATE) X(rh, DOMAIN_PGFSM_PWR_STATUS) \
  X(rh, VGA_MODE_ENABLE) X(rh, VGA_TEST_ENABLE) X(rh, VGA_TEST_RENDER_START)                      \
  X(rh, DCHUBBUB_GLOBAL_TIMER_ENABLE) X(rh, DCHUBBUB_GLOBAL_TIMER_REFDIV) X(rh, DCFCLK_GATE_DIS)   \
  X(r31h, DMCU_ERAM_MEM_PWR_FORCE) X(r31h, ODM_MEM_UNASSIGNED_PWR_MODE)                           \
  X(r31h, ODM_MEM_VBLANK_PWR_MODE) X(r31h, VGA_MEM_PWR_FORCE)

constexpr dcn_hwseq_field_shift make_hwseq_shift() {
  dcn_hwseq_field_shift s{};
#define X(ns, f) s.f = static_cast<u8>(ns::f.shift);
  DCN31_HWSEQ_FIELD_LIST(X)
#undef X
  return s;
}
constexpr dcn_hwseq_field_mask make_hwseq_mask() {
  dcn_hwseq_field_mask m{};
#define X(ns, f) m.f = ns::f.mask;
  DCN31_HWSEQ_FIELD_LIST(X)
#undef X
  return m;
}
#undef DCN31_HWSEQ_FIELD_LIST

constexpr dcn_hwseq_reg_record kHwseqRegs = make_hwseq_regs();
constexpr dcn_hwseq_field_shift kHwseqShift = make_hwseq_shift();
constexpr dcn_hwseq_field_mask kHwseqMask = make_hwseq_mask();

// --- tables ------------------------------------------------------------------

constexpr hw_sequencer_funcs kDcn31Funcs = {
    .hardware_release = nullptr,
    .edp_power_control = dce110_edp_power_control,
    .edp_wait_for_hpd_ready = dce110_edp_wait_for_hpd_ready,
    .edp_wait_for_T12 = dce110_edp_wait_for_T12,
    .init_hw = dcn31_init_hw,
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
    .update_info_frame = dcn31_update_info_frame,
    .set_dmdata_attributes = dcn20_set_dmdata_attributes,
    .program_dmdata_engine = dcn30_program_dmdata_engine,
    .dmdata_status_done = dcn20_dmdata_status_done,
    .set_cursor_position = dcn10_set_cursor_position,
    .set_cursor_attribute = dcn10_set_cursor_attribute,
    .set_cursor_sdr_white_level = dcn10_set_cursor_sdr_white_level,
    .program_gamut_remap = dcn10_program_gamut_remap,
    .program_output_csc = dcn20_program_output_csc,
    .init_sys_ctx = dcn31_init_sys_ctx,
    .init_vm_ctx = dcn20_init_vm_ctx,
    .update_writeback = dcn30_update_writeback,
    .enable_writeback = dcn30_enable_writeback,
    .disable_writeback = dcn30_disable_writeback,
    .mmhubbub_warmup = dcn30_mmhubbub_warmup,
    .set_clock = dcn10_set_clock,
    .get_clock = dcn10_get_clock,
    .optimize_pwr_state = dcn21_optimize_pwr_state,
    .exit_optimized_pwr_state = dcn21_exit_optimized_pwr_state,
    .enable_audio_stream = dce110_enable_audio_stream,
    .disable_audio_stream = dce110_disable_audio_stream,
    .setup_stereo = dcn10_setup_stereo,
    .log_hw_state = dcn10_log_hw_state,
    .get_hw_state = dcn10_get_hw_state,
    .clear_status_bits = dcn10_clear_status_bits,
    .set_backlight_level = dcn21_set_backlight_level,
    .set_abm_immediate_disable = dcn21_set_abm_immediate_disable,
    .set_pipe = dcn21_set_pipe,
    .get_dcc_en_bits = nullptr,
    .apply_idle_power_optimizations = nullptr,
    .does_plane_fit_in_mall = nullptr,
    .is_abm_supported = dcn31_is_abm_supported,
    .set_disp_pattern_generator = dcn30_set_disp_pattern_generator,
    .idle_state_restore = dcn31_idle_state_restore,
    .idle_state_save_init = dcn31_idle_state_save_init,
    .update_visual_confirm_color = dcn20_update_visual_confirm_color,
};

// Operations the sequencer calls on itself through hws->funcs. Some slots are null, so a caller
// has to test a slot before using it, as dcn31_init_hw() does.
constexpr hwseq_private_funcs kDcn31PrivateFuncs = {
    .disable_stream_gating = dcn20_disable_stream_gating,
    .enable_stream_gating = dcn20_enable_stream_gating,
    .init_pipes = dcn10_init_pipes,
    .reset_hw_ctx_wrap = dcn31_reset_hw_ctx_wrap,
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
    .enable_power_gating_plane = dcn31_enable_power_gating_plane,
    .dpp_pg_control = nullptr,
    .hubp_pg_control = dcn31_hubp_pg_control,
    .dsc_pg_control = dcn31_dsc_pg_control,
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

// --- helpers -----------------------------------------------------------------

unsigned int link_count(const dc* dc) { return dc->link_count < MAX_LINKS ? dc->link_count : MAX_LINKS; }
// Clamped to the array size, so loops over pipes cannot index past the fixed arrays even if the
// pool reports more.
unsigned int pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// The boot-time power-down of the displays the BIOS lit: each lit eDP
// panel (at most two) through its backlight and power sequence when the
// steps exist, else the whole engine once for the first lit link.
void power_down_lit_displays(dc* dc) {
  dc_link* edps[kMaxEdpLinks] = {};
  unsigned int edp_num = 0;
  // Collecting the panels first lets the search stop at the second eDP link; null links are passed
  // over.
  for (unsigned int i = 0; i < link_count(dc) && edp_num < kMaxEdpLinks; ++i) {
    dc_link* link = dc->links[i];
    if (link && link->connector_signal == SIGNAL_TYPE_EDP) edps[edp_num++] = link;
  }
  bool powered_down = false;
  for (unsigned int i = 0; i < edp_num; ++i) {
    dc_link* edp = edps[i];
    // All three hooks are tested before the first call, so the sequence runs whole or not at all.
    // The backlight goes off before the engine stops, and panel power is cut last.
    if (dcn30_dig_enabled(edp) && dc->hwss.edp_backlight_control && dc->hwss.power_down && dc->hwss.edp_power_control) {
      dc->hwss.edp_backlight_control(edp, false);
      dc->hwss.power_down(dc);
      dc->hwss.edp_power_control(edp, false);
      powered_down = true;
    }
  }
  // An engine power-down acts on the whole dc, so once a panel has gone through it the other links
  // need no second one.
  if (powered_down) return;
  for (unsigned int i = 0; i < link_count(dc); ++i) {
    if (!dcn30_dig_enabled(dc->links[i])) continue;
    if (dc->hwss.power_down) dc->hwss.power_down(dc);
    // Stops at the first lit link, because power_down takes the dc and not a link.
    break;
  }
}

// Sends one idle-optimisation command and blocks until the microcontroller has gone idle, so the
// caller can rely on the command having been processed or the wait having ended. The command is
// zeroed first, leaving every field but the type and sub-type at 0.
void send_idle_opt(const dc* dc, u8 sub_type) {
  dmub_rb_cmd cmd{};
  cmd.cmd_common.type = DMUB_CMD__IDLE_OPT;
  cmd.cmd_common.sub_type = sub_type;
  dc_dmub_srv* srv = dc->ctx->dmub_srv;
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
}

void reset_back_end_for_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context) {
  (void)context;
  // Without a stream encoder there is no back end to stop, so the pipe is only marked unused.
  if (!pipe_ctx->stream_res.stream_enc) {
    pipe_ctx->stream = nullptr;
    return;
  }
  // dcn31_reset_hw_ctx_wrap() passes over pipes that have a top pipe, so this warns when another
  // path hands in a secondary pipe.
  WARN_ON_ONCE(pipe_ctx->top_pipe);

  if (dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe_ctx);

  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (tg) {
    // The timing generator is disabled before its clock is turned off, since it needs the clock to
    // stop properly. ODM bypass then undoes any pipe combining for this stream, and the null
    // argument to set_drr clears the variable refresh setting.
    tg->funcs->set_dsc_config(tg, OPTC_DSC_DISABLED, 0, 0);
    tg->funcs->disable_crtc(tg);
    tg->funcs->enable_optc_clock(tg, false);
    if (tg->funcs->set_odm_bypass) tg->funcs->set_odm_bypass(tg, &pipe_ctx->stream->timing);
    if (tg->funcs->set_drr) tg->funcs->set_drr(tg, nullptr);
  }

  if (dc->ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS) {
    dc_link* link = pipe_ctx->stream->link;
    // A stream already marked dpms_off still takes the full disable path when its link is active,
    // for example a link that dcn31_init_hw() found running and marked active. Only when the
    // stream is off and the link is inactive, or absent, is the audio stream stopped by itself.
    if (!pipe_ctx->stream->dpms_off || (link && link->link_status.link_active))
      core_link_disable_stream(pipe_ctx);
    else if (pipe_ctx->stream_res.audio && dc->hwss.disable_audio_stream)
      dc->hwss.disable_audio_stream(pipe_ctx);

    if (audio* aud = pipe_ctx->stream_res.audio) {
      // The endpoint is disabled after the stream that fed it has been stopped.
      aud->funcs->az_disable(aud);
      if (dc->caps.dynamic_audio) {
        // With dynamic audio the endpoint goes back to the pool: it is marked free in the current
        // state and the pipe drops its pointer. Otherwise the pipe keeps its endpoint.
        update_audio_usage(&dc->current_state->res_ctx, dc->res_pool, aud, false);
        pipe_ctx->stream_res.audio = nullptr;
      }
    }
  } else if (pipe_ctx->stream_res.dsc) {
    // Reached only on the FPGA platform, where the link and audio teardown above does not run, so
    // DSC is turned off directly.
    dp_set_dsc_enable(pipe_ctx, false);
  }

  // Cleared last, because the steps above still read the stream's timing, link and dpms state. A
  // null stream also makes dcn31_reset_hw_ctx_wrap() pass over this pipe from now on.
  pipe_ctx->stream = nullptr;
  DRM_DEBUG_KMS("Reset back end for pipe %d, tg:%d\n", int(pipe_ctx->pipe_idx), tg ? tg->inst : -1);
}

}  // namespace

// --- construct ---------------------------------------------------------------

dce_hwseq* dcn31_hwseq_create(dc_context* ctx) {
  // The zeroed allocation leaves the private function table null until
  // dcn31_hw_sequencer_construct() fills it. The caller owns the object, and gets null when memory
  // runs out.
  auto* hws = static_cast<dce_hwseq*>(kzalloc(sizeof(dce_hwseq), GFP_KERNEL));
  if (!hws) return nullptr;
  hws->ctx = ctx;
  // The object holds pointers to the generic DCE record types, while the data has the DCN layout.
  // The casts only store the address, so the records must be read back through the DCN types. They
  // are static and shared, and are not to be freed with the object.
  hws->regs = reinterpret_cast<const dce_hwseq_registers*>(&kHwseqRegs);
  hws->shifts = reinterpret_cast<const dce_hwseq_shift*>(&kHwseqShift);
  hws->masks = reinterpret_cast<const dce_hwseq_mask*>(&kHwseqMask);
  return hws;
}

void dcn31_hw_sequencer_construct(dc* dc) {
  // Both tables are copied by value, so the FPGA changes below affect this dc alone and leave the
  // constant tables as they are.
  dc->hwss = kDcn31Funcs;
  if (dc->hwseq) dc->hwseq->funcs = kDcn31PrivateFuncs;
  if (dc->ctx && dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    // These overrides have to follow the copies above, which would otherwise overwrite them.
    dc->hwss.init_hw = dcn20_fpga_init_hw;
    if (dc->hwseq) dc->hwseq->funcs.init_pipes = nullptr;
  }
}

// --- cold start --------------------------------------------------------------

void dcn31_init_hw(dc* dc) {
  resource_pool* pool = dc->res_pool;
  dce_hwseq* hws = dc->hwseq;
  dc_bios* bios = dc->ctx->dc_bios;
  clk_mgr* clk = dc->clk_mgr;

  // Clock manager setup comes before any register access made directly in this function.
  if (clk && clk->funcs->init_clocks) clk->funcs->init_clocks(clk);

  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    // The FPGA path does only the reference clock, the global timer and the gating setup, then
    // returns; links, pipes, audio and backlight are not touched.
    REG_WRITE(REFCLK_CNTL, 0);
    REG_UPDATE(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_ENABLE, 1);
    dcn30_enable_clock_gating(dc, hws);
    if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);
    return;
  }

  // This flag steers three later choices. When it is false, the BIOS golden init and VGA disable
  // run here and the watermarks are initialised near the end; when it is true, those are skipped
  // and the pipes are initialised even without a boot power-down request.
  const bool accelerated = dcn30_bios_accelerated(bios);
  if (!accelerated) {
    if (hws->funcs.bios_golden_init) hws->funcs.bios_golden_init(dc);
    if (hws->funcs.disable_vga) hws->funcs.disable_vga(hws);
  }

  if (pool->dccg && pool->dccg->funcs->dccg_init) pool->dccg->funcs->dccg_init(pool->dccg);

  // Memory-power options.
  const u32 bits = dc->debug.hw_init_option_bits;
  // Bit 2 has no effect by itself: the DMCU must also be disabled by the debug or config option,
  // so its memory power is not forced while the DMCU is in use.
  if ((bits & (1u << 2)) && (dc->debug.disable_dmcu || dc->config.disable_dmcu))
    REG_UPDATE(DMU_MEM_PWR_CNTL, DMCU_ERAM_MEM_PWR_FORCE, 3);
  // REG_SET_2 builds the value from 0, so the other fields of this register are cleared, while the
  // REG_UPDATE calls around it keep theirs. As an example of the bits, 0x41 selects this step and
  // the VGA memory one but not the DMCU one.
  if (bits & (1u << 6)) REG_SET_2(ODM_MEM_PWR_CTRL3, 0, ODM_MEM_UNASSIGNED_PWR_MODE, 3, ODM_MEM_VBLANK_PWR_MODE, 1);
  if (bits & (1u << 0)) REG_UPDATE(MMHUBBUB_MEM_PWR_CNTL, VGA_MEM_PWR_FORCE, 1);

  dcn30_init_ref_clocks(dc);

  for (unsigned int i = 0; i < link_count(dc); ++i) {
    dc_link* link = dc->links[i];
    if (!link || !link->link_enc) continue;
    link_encoder* enc = link->link_enc;
    if (enc->funcs->hw_init) enc->funcs->hw_init(enc);
    // Records that the link was already running before the driver set a mode.
    // reset_back_end_for_pipe() reads this to decide on a full stream disable.
    if (dcn30_dig_enabled(link)) link->link_status.link_active = true;
  }

  if (hws->funcs.dsc_pg_control && pool->res_cap) {
    const int n = pool->res_cap->num_dsc;
    for (int i = 0; i < n && i < int(MAX_PIPES); ++i) {
      display_stream_compressor* dsc = pool->dscs[i];
      // Passing false gates the DSC, so the blocks start powered down. The domain follows the
      // block's own `inst` and not its place in the array, and null entries are skipped.
      if (dsc) hws->funcs.dsc_pg_control(hws, unsigned(dsc->inst), false);
    }
  }

  const bool power_down = dc->config.power_down_display_on_boot;
  if (power_down) {
    // DisplayPort receivers are powered down while their links are still up; the link side follows
    // in power_down_lit_displays(). Only plain DisplayPort links qualify here, since eDP panels
    // have their own sequence there.
    for (unsigned int i = 0; i < link_count(dc); ++i) {
      dc_link* link = dc->links[i];
      if (link && link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT) dcn30_power_down_dp_receiver(dc, link, false);
    }
  }

  // True clears the force-on bits, which allows the domains to be gated but does not gate them.
  if (hws->funcs.enable_power_gating_plane) hws->funcs.enable_power_gating_plane(hws, true);

  hubbub* hub = pool->hubbub;
  // With neither flag set, the pipes and the self-refresh setting are left as they were found at
  // boot, so a picture already on screen is not disturbed by this step.
  if (accelerated || power_down) {
    if (hws->funcs.init_pipes) hws->funcs.init_pipes(dc, dc->current_state);
    // The debug option is negative, so it is inverted: disable_stutter false allows self-refresh.
    if (hub && hub->funcs->set_self_refresh_allowed) hub->funcs->set_self_refresh_allowed(hub, !dc->debug.disable_stutter);
    // Runs after init_pipes, so the pipes have been dealt with before the engine behind them is
    // stopped.
    if (power_down) power_down_lit_displays(dc);
  }

  const unsigned int audios = pool->audio_count < MAX_AUDIOS ? pool->audio_count : MAX_AUDIOS;
  for (unsigned int i = 0; i < audios; ++i) {
    audio* a = pool->audios[i];
    if (a && a->funcs->hw_init) a->funcs->hw_init(a);
  }

  // Full scale is the fallback when no panel control reports a level. If several report, the last
  // one wins: with 0x4000 from the first link and 0x8000 from the second, every ABM starts from
  // 0x8000. The panel loop therefore has to run before the ABM loop.
  u32 backlight = 0xFFFF;
  for (unsigned int i = 0; i < link_count(dc); ++i) {
    panel_cntl* pc = dc->links[i] ? dc->links[i]->panel_cntl : nullptr;
    if (pc && pc->funcs->hw_init) backlight = pc->funcs->hw_init(pc);
  }
  for (unsigned int i = 0; i < pipe_count(pool); ++i) {
    abm* a = pool->multiple_abms[i];
    if (a && a->funcs->abm_init) a->funcs->abm_init(a, backlight);
  }

  dcn30_enable_clock_gating(dc, hws);

  // Skipped in the accelerated case, which leaves the watermarks already in the hardware alone.
  if (!accelerated && hub && hub->funcs->init_watermarks) hub->funcs->init_watermarks(hub);

  if (clk && clk->funcs->notify_wm_ranges) clk->funcs->notify_wm_ranges(clk);
  if (clk && clk->funcs->set_hard_max_memclk) clk->funcs->set_hard_max_memclk(clk);

  if (hub && hub->funcs->force_pstate_change_control) hub->funcs->force_pstate_change_control(hub, false, false);
  if (hub && hub->funcs->slot19) hub->funcs->slot19(hub);
}

// --- power gating ------------------------------------------------------------

void dcn31_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on) {
  // With this debug option set, requests to power on are ignored as well as requests to power off,
  // so the domain stays in whatever state it is in.
  if (hws->ctx->dc->debug.disable_dsc_power_gate) return;
  const u32 gate = power_on ? 0u : 1u;
  const u32 status = power_on ? kPgStatusOn : kPgStatusGated;

  u32 org_ip_request_cntl = 0;
  // The request enable has to be set while a domain changes state. Its old value is kept so that
  // the last step clears it only if this call raised it; a caller that had already set it finds it
  // still set.
  REG_GET(DC_IP_REQUEST_CNTL, IP_REQUEST_EN, &org_ip_request_cntl);
  if (org_ip_request_cntl == 0) REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 1);

  if (dsc_inst < r31h::DSC_DOMAINS) {
    const unsigned int d = r31h::DSC_DOMAIN_BASE + dsc_inst;
    // The gate bit is the inverse of `power_on`. To power off DSC 1, domain 17 gets gate 1 and the
    // code polls until the status reads 2; to power it on, the gate is 0 and the awaited status is
    // 0.
    REG_UPDATE(DOMAIN_PG_CONFIG[d], DOMAIN_POWER_GATE, gate);
    REG_WAIT(DOMAIN_PG_STATUS[d], DOMAIN_PGFSM_PWR_STATUS, status, kPgPollUs, kPgPollTries);
  } else {
    // An instance out of range programs no domain, but control still goes on to restore the
    // request enable.
    DC_BREAK_TO_DEBUGGER();
  }

  if (org_ip_request_cntl == 0) REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 0);
}

void dcn31_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_hubp_power_gate) return;
  // A zero address means the record holds no HUBP gating registers, so there is nothing to switch.
  if (!REG(DOMAIN_PG_CONFIG[0])) return;
  const u32 gate = power_on ? 0u : 1u;
  const u32 status = power_on ? kPgStatusOn : kPgStatusGated;

  if (hubp_inst < r31h::HUBP_DOMAINS) {
    const unsigned int d = 2 * hubp_inst;
    // Writes from 0 rather than updating, so the force-on bit in the same register is cleared
    // along with setting the gate. The DSC version keeps that bit, and it also handles
    // IP_REQUEST_EN, which this function leaves to its caller.
    REG_SET(DOMAIN_PG_CONFIG[d], 0, DOMAIN_POWER_GATE, gate);
    REG_WAIT(DOMAIN_PG_STATUS[d], DOMAIN_PGFSM_PWR_STATUS, status, kPgPollUs, kPgPollTries);
  } else {
    DC_BREAK_TO_DEBUGGER();
  }
}

void dcn31_enable_power_gating_plane(dce_hwseq* hws, bool enable) {
  // Inverted on purpose: enabling power gating means no longer forcing the domains on. Actual
  // gating is requested per block by dcn31_hubp_pg_control() and dcn31_dsc_pg_control().
  const u32 force_on = enable ? 0u : 1u;
  // HUBP 0, 2, 1, 3, then DSC 0 to 2.
  static constexpr unsigned int kDomains[] = {0, 4, 2, 6, 16, 17, 18};
  // REG_UPDATE leaves the gate bit of each domain as it was.
  for (const unsigned int d : kDomains) REG_UPDATE(DOMAIN_PG_CONFIG[d], DOMAIN_POWER_FORCEON, force_on);
}

// --- pipes and streams ---------------------------------------------------------

void dcn31_reset_hw_ctx_wrap(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  for (int i = int(pipe_count(dc->res_pool)) - 1; i >= 0; --i) {
    pipe_ctx* old = &dc->current_state->res_ctx.pipe_ctx[i];
    pipe_ctx* nu = &context->res_ctx.pipe_ctx[i];
    // Only the head pipe of a stream owns the back end. Pipes below a top pipe or after another
    // ODM pipe share it, so resetting them too would tear the same back end down more than once.
    if (!old->stream || old->top_pipe || old->prev_odm_pipe) continue;
    // A pipe is left running when its new stream needs no reprogramming. It is reset when the new
    // state has no stream for it, or when pipe_need_reprogram() reports a difference.
    if (nu->stream && !pipe_need_reprogram(old, nu)) continue;

    // Read before the reset, so the power-down below acts on the source the old stream used
    // whatever the reset does to the pipe.
    clock_source* cs = old->clock_source;
    reset_back_end_for_pipe(dc, old, dc->current_state);
    if (hws && hws->funcs.enable_stream_gating) hws->funcs.enable_stream_gating(dc, nu);
    // Last, because the back end may need its pixel clock until it has been stopped.
    if (cs && cs->funcs->cs_power_down) cs->funcs->cs_power_down(cs);
  }
}

void dcn31_update_info_frame(pipe_ctx* pipe_ctx) {
  WARN_ON_ONCE(!pipe_ctx->stream);
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  // The warning above does not stop the function, so a null stream is caught here before its
  // signal is read.
  if (!enc || !pipe_ctx->stream) return;
  const signal_type s = pipe_ctx->stream->signal;
  const encoder_info_frame* frame = &pipe_ctx->stream_res.encoder_info_frame;
  // The signal type picks the packet format. Signals outside the HDMI and DisplayPort families,
  // such as DVI, leave the function with nothing written.
  if (s == SIGNAL_TYPE_HDMI_TYPE_A) {
    if (enc->funcs->update_hdmi_info_packets) enc->funcs->update_hdmi_info_packets(enc, frame);
  } else if (s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_DISPLAY_PORT_MST || s == SIGNAL_TYPE_EDP) {
    if (enc->funcs->update_dp_info_packets) enc->funcs->update_dp_info_packets(enc, frame);
  }
}

void dcn31_init_sys_ctx(dce_hwseq* hws, dc* dc, dc_phy_addr_space_config* pa_config) {
  (void)hws;
  hubbub_phys_addr_config config{};
  config.system_aperture.fb_top = pa_config->system_aperture.fb_top;
  config.system_aperture.fb_offset = pa_config->system_aperture.fb_offset;
  config.system_aperture.fb_base = pa_config->system_aperture.fb_base;
  config.system_aperture.agp_top = pa_config->system_aperture.agp_top;
  config.system_aperture.agp_bot = pa_config->system_aperture.agp_bot;
  config.system_aperture.agp_base = pa_config->system_aperture.agp_base;
  config.gart_config.page_table_start_addr = pa_config->gart_config.page_table_start_addr;
  config.gart_config.page_table_end_addr = pa_config->gart_config.page_table_end_addr;
  // Stands as it is when the base is already a physical address; for a memory-controller address
  // the next step replaces it. For example, base 0xF400100000 with fb_base 0xF400000000 and
  // fb_offset 0x100000000 becomes 0x100100000: the distance of 0x100000 into the frame buffer is
  // kept and only its start moves.
  config.gart_config.page_table_base_addr = pa_config->gart_config.page_table_base_addr;
  // A memory-controller address: move it from the frame buffer's place in
  // the MC space to its physical place.
  if (pa_config->gart_config.base_addr_is_mc_addr)
    config.gart_config.page_table_base_addr = pa_config->gart_config.page_table_base_addr +
                                              pa_config->system_aperture.fb_offset -
                                              pa_config->system_aperture.fb_base;
  config.page_table_default_page_addr = pa_config->page_table_default_page_addr;

  hubbub* hub = dc->res_pool->hubbub;
  // The hook's return value is dropped on purpose, since this function has no way to report it.
  if (hub && hub->funcs->init_dchub_sys_ctx) (void)hub->funcs->init_dchub_sys_ctx(hub, &config);
}

bool dcn31_is_abm_supported(dc* dc, dc_state* context, dc_stream_state* stream) {
  // A missing resource pool counts as no pipes, which makes the answer false.
  const unsigned int count = dc->res_pool ? pipe_count(dc->res_pool) : 0;
  for (unsigned int i = 0; i < count; ++i) {
    const pipe_ctx& pipe = context->res_ctx.pipe_ctx[i];
    // Backlight modulation needs one pipe to carry the whole stream width. If pipes 0 and 1 split
    // a stream by ODM, pipe 0 has a next pipe and pipe 1 a previous one, so neither matches and
    // the result is false. A split through top and bottom pipes does not matter here.
    if (pipe.stream == stream && !pipe.prev_odm_pipe && !pipe.next_odm_pipe) return true;
  }
  return false;
}

// --- idle state ----------------------------------------------------------------

void dcn31_idle_state_save_init(dc* dc) { send_idle_opt(dc, kIdleOptSaveInit); }

void dcn31_idle_state_restore(dc* dc) {
  // Restore is sent only when the microcontroller service reports that it is needed, while
  // save-init is sent on each call.
  if (dc_dmub_srv_is_restore_required(dc->ctx->dmub_srv)) send_idle_opt(dc, kIdleOptRestore);
}

}  // namespace orv
