// The DCN 2.1 hardware sequencer.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_hwseq.h"

namespace orv {

namespace {

namespace rh = regs::dcn21_hwseq;

// ABM commands of the firmware (command type 0x42).
constexpr u8 kAbmSetPipe = 1;
constexpr u8 kAbmSetBacklight = 2;
// Byte counts exclude the header, which takes raw[0] to raw[3]. These 4 bytes are raw[4] to
// raw[7].
constexpr u8 kSetPipePayload = 4;
// 12 bytes run from raw[4] to raw[15]: two 32-bit words, then four single bytes, of which the last
// two stay zero.
constexpr u8 kSetBacklightPayload = 12;
// Option values travel in one byte of the set-pipe command, so they must fit in 0 to 255.
constexpr u32 kAbmOptionDrive = 1;
constexpr u32 kAbmOptionDisable = 0xFF;

// Template that the constructor copies by value into each dc, so a per-device override never
// alters this table. Slots set to nullptr have no DCN 2.1 implementation; a caller has to test
// such a slot before calling through it.
constexpr hw_sequencer_funcs kDcn21Funcs = {
    .hardware_release = nullptr,
    .edp_power_control = dce110_edp_power_control,
    .edp_wait_for_hpd_ready = dce110_edp_wait_for_hpd_ready,
    .edp_wait_for_T12 = nullptr,
    .init_hw = dcn10_init_hw,
    .power_down_on_boot = dcn10_power_down_on_boot,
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
    .power_down = dce110_power_down,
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
    .init_sys_ctx = dcn21_init_sys_ctx,
    .init_vm_ctx = dcn20_init_vm_ctx,
    .update_writeback = nullptr,
    .enable_writeback = dcn20_enable_writeback,
    .disable_writeback = dcn20_disable_writeback,
    .mmhubbub_warmup = nullptr,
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
    .get_dcc_en_bits = dcn10_get_dcc_en_bits,
    .apply_idle_power_optimizations = nullptr,
    .does_plane_fit_in_mall = nullptr,
    .is_abm_supported = dcn21_is_abm_supported,
    .set_disp_pattern_generator = dcn20_set_disp_pattern_generator,
    .idle_state_restore = nullptr,
    .idle_state_save_init = nullptr,
    .update_visual_confirm_color = dcn20_update_visual_confirm_color,
};

// Hooks that the sequencer functions use among themselves. update_plane_addr, power_down and
// edp_backlight_control also appear in the public table with the same functions; change both
// places together, or the two paths will behave differently.
constexpr hwseq_private_funcs kDcn21PrivateFuncs = {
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
    .program_all_writeback_pipes_in_tree = nullptr,
    .s0i3_golden_init_wa = dcn21_s0i3_golden_init_wa,
    .set_hdr_multiplier = dcn10_set_hdr_multiplier,
    .verify_allow_pstate_change_high = dcn10_verify_allow_pstate_change_high,
    .program_pipe = nullptr,
    .wait_for_blank_complete = dcn20_wait_for_blank_complete,
    .dccg_init = dcn20_dccg_init,
    .set_blend_lut = dcn20_set_blend_lut,
    .set_shaper_3dlut = dcn20_set_shaper_3dlut,
    .dpms_off_stream_cycle_wa = dcn21_dpms_off_stream_cycle_wa,
};

// Runs one command synchronously: it must be queued before execute can submit it, and the idle
// wait comes last so that a following command is not queued until this one has been waited for. A
// null ctx is turned into a null service pointer rather than dereferenced. No status comes back to
// the caller.
void send_and_wait(dc_context* ctx, const dmub_rb_cmd& cmd) {
  dc_dmub_srv* srv = ctx ? ctx->dmub_srv : nullptr;
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
}

// Stores the word lowest byte first whatever the host byte order, and needs no alignment of p. For
// example 0x00012345 becomes 45 23 01 00. The caller must leave four writable bytes at p.
void put_u32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

// The pool of the Display Core that owns the pipe's stream.
bool has_dmcu(const pipe_ctx* pipe) { return pipe->stream->ctx->dc->res_pool->dmcu != nullptr; }

// Null means there is either no link or a link without panel control; callers treat both alike.
// The pipe must already have a stream.
panel_cntl* panel_of(const pipe_ctx* pipe) { return pipe->stream->link ? pipe->stream->link->panel_cntl : nullptr; }

// A pipe without a timing generator reports 0, which is indistinguishable from a real instance 0.
u32 otg_inst_of(const pipe_ctx* pipe) {
  return pipe->stream_res.tg ? static_cast<u32>(pipe->stream_res.tg->inst) : 0;
}

}  // namespace

// Installs both tables whole and only then patches single entries, because a later table copy
// would overwrite the FPGA changes. dc->hwseq may be null here, in which case only the public
// table is set.
void dcn21_hw_sequencer_construct(dc* dc) {
  dc->hwss = kDcn21Funcs;
  if (dc->hwseq) dc->hwseq->funcs = kDcn21PrivateFuncs;
  // On the FPGA platform the hardware init is replaced and the init_pipes hook is cleared, so
  // users of that hook must accept a null pointer.
  if (dc->ctx && dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    dc->hwss.init_hw = dcn20_fpga_init_hw;
    if (dc->hwseq) dc->hwseq->funcs.init_pipes = nullptr;
  }
}

// Translates the caller's address-space description into the HUBBUB's own structure and hands it
// over. Every field is copied except the page table base, which is read back from the hardware, so
// a base supplied in pa_config has no effect. hws, its ctx and the HUBBUB must exist.
void dcn21_init_sys_ctx(dce_hwseq* hws, dc* dc, dc_phy_addr_space_config* pa_config) {
  // Value initialisation keeps any field not assigned below at zero.
  hubbub_phys_addr_config config{};
  config.system_aperture.fb_top = pa_config->system_aperture.fb_top;
  config.system_aperture.fb_offset = pa_config->system_aperture.fb_offset;
  config.system_aperture.fb_base = pa_config->system_aperture.fb_base;
  config.system_aperture.agp_top = pa_config->system_aperture.agp_top;
  config.system_aperture.agp_bot = pa_config->system_aperture.agp_bot;
  config.system_aperture.agp_base = pa_config->system_aperture.agp_base;
  config.gart_config.page_table_start_addr = pa_config->gart_config.page_table_start_addr;
  config.gart_config.page_table_end_addr = pa_config->gart_config.page_table_end_addr;
  config.page_table_default_page_addr = pa_config->page_table_default_page_addr;

  // The base the memory hub already uses for VM context 0 wins over the
  // caller's.
  u32 hi = 0, lo = 0;
  generic_reg_get(hws->ctx, HWS_REG(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32), rh::PAGE_DIRECTORY_ENTRY_HI32.shift,
                  rh::PAGE_DIRECTORY_ENTRY_HI32.mask, &hi);
  generic_reg_get(hws->ctx, HWS_REG(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32), rh::PAGE_DIRECTORY_ENTRY_LO32.shift,
                  rh::PAGE_DIRECTORY_ENTRY_LO32.mask, &lo);
  // The cast must come before the shift, since shifting a 32-bit value by 32 is undefined. With hi
  // = 0x1 and lo = 0x80000000 the base is 0x180000000.
  config.gart_config.page_table_base_addr = static_cast<u64>(hi) << 32 | lo;

  // The slot has no result; the HUBBUB's (its VMID count) is not needed.
  hubbub* hub = dc->res_pool->hubbub;
  (void)hub->funcs->init_dchub_sys_ctx(hub, &config);
}

// Returns true when the time base divider does not hold the golden value, and false when it does.
// It only reads the register; acting on the answer is left to the caller. Unlike the constructor,
// it needs dc->hwseq to be set.
bool dcn21_s0i3_golden_init_wa(dc* dc) {
  const dce_hwseq* hws = dc->hwseq;
  const u32 value = dm_read_reg(hws->ctx, HWS_REG(MICROSECOND_TIME_BASE_DIV), "dcn21_s0i3_golden_init_wa");
  return value != rh::S0I3_GOLDEN_INIT_VALUE;
}

// Shares its path with the exit function below; the final argument, true here and false there, is
// the sole difference. The clocks are derived from the context passed in, not from a state stored
// in dc.
void dcn21_optimize_pwr_state(const dc* dc, dc_state* context) {
  dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, true);
}

void dcn21_exit_optimized_pwr_state(const dc* dc, dc_state* context) {
  dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, false);
}

// Builds the set-pipe command that ties a timing generator to a panel, and also carries the
// disable option. For generator 2, panel 0 and the drive option, the payload is 02 00 01 FF.
// Instances and option are cut to one byte each.
bool dcn21_dmub_abm_set_pipe(dc_context* ctx, u32 otg_inst, u32 option, u32 panel_inst) {
  dmub_rb_cmd cmd{};
  cmd.cmd_common.type = DMUB_CMD__ABM;
  cmd.cmd_common.sub_type = kAbmSetPipe;
  // The mask keeps the count within the width of the header's payload field.
  cmd.cmd_common.payload_bytes = kSetPipePayload & DMUB_PAYLOAD_BYTES_MASK;
  cmd.raw[4] = static_cast<u8>(otg_inst);
  cmd.raw[5] = static_cast<u8>(panel_inst);
  cmd.raw[6] = static_cast<u8>(option);
  cmd.raw[7] = 0xFF;
  send_and_wait(ctx, cmd);
  // True means only that the command was sent and waited for; the firmware's result is not
  // examined.
  return true;
}

// A pool with a DMCU takes the DCE 11 path; otherwise the DMUB firmware gets the command. The same
// choice opens the other two backlight functions, so one device keeps to one controller for all
// three. Without an ABM or a panel the DMUB path does nothing.
void dcn21_set_pipe(pipe_ctx* pipe_ctx) {
  if (has_dmcu(pipe_ctx)) {
    dce110_set_pipe(pipe_ctx);
    return;
  }
  abm* a = pipe_ctx->stream_res.abm;
  panel_cntl* panel = panel_of(pipe_ctx);
  if (a && panel) dcn21_dmub_abm_set_pipe(a->ctx, otg_inst_of(pipe_ctx), kAbmOptionDrive, panel->inst);
}

// Uses the set-pipe command with the disable option instead of a command of its own.
void dcn21_set_abm_immediate_disable(pipe_ctx* pipe_ctx) {
  if (has_dmcu(pipe_ctx)) {
    dce110_set_abm_immediate_disable(pipe_ctx);
    return;
  }
  abm* a = pipe_ctx->stream_res.abm;
  panel_cntl* panel = panel_of(pipe_ctx);
  // Without an ABM or a panel, the stored backlight level is left untouched too.
  if (!a || !panel) return;
  dcn21_dmub_abm_set_pipe(a->ctx, otg_inst_of(pipe_ctx), kAbmOptionDisable, panel->inst);
  // The hook is optional. It runs after the wait for the disable command, not while that command
  // is still pending.
  if (panel->funcs->store_backlight_level) panel->funcs->store_backlight_level(panel);
}

// On the DMUB path this sends up to two commands: set-pipe first, then the level. Every path
// returns true, including those that send nothing, so the result does not prove that the
// brightness changed.
bool dcn21_set_backlight_level(pipe_ctx* pipe_ctx, u32 backlight_pwm_u16_16, u32 frame_ramp) {
  if (has_dmcu(pipe_ctx)) {
    (void)dce110_set_backlight_level(pipe_ctx, backlight_pwm_u16_16, frame_ramp);
    // The result of the DCE 11 call is dropped, so this path also reports success whatever
    // happened.
    return true;
  }
  abm* a = pipe_ctx->stream_res.abm;
  panel_cntl* panel = panel_of(pipe_ctx);
  // The pipe is assigned before the level is sent, and the helper waits in between. A missing ABM
  // skips only this step; the level command below still goes out.
  if (a && panel) dcn21_dmub_abm_set_pipe(a->ctx, otg_inst_of(pipe_ctx), kAbmOptionDrive, panel->inst);
  // The command addresses the panel by its panel-control instance; a link
  // without one has no panel the firmware could drive.
  if (!panel) return true;
  dmub_rb_cmd cmd{};
  cmd.cmd_common.type = DMUB_CMD__ABM;
  cmd.cmd_common.sub_type = kAbmSetBacklight;
  cmd.cmd_common.payload_bytes = kSetBacklightPayload & DMUB_PAYLOAD_BYTES_MASK;
  // The payload order is the reverse of the parameter order: ramp in raw[4] to raw[7], level in
  // raw[8] to raw[11]. A level of 0x8000, one half in 16.16 fixed point, is stored as 00 80 00 00.
  put_u32(&cmd.raw[4], frame_ramp);
  put_u32(&cmd.raw[8], backlight_pwm_u16_16);
  cmd.raw[12] = 1;
  // Instances past the mask's eight bits name no panel.
  cmd.raw[13] = panel->inst < 8 ? static_cast<u8>(1u << panel->inst) : 0;
  // The context comes from the stream because the ABM may be null at this point.
  send_and_wait(pipe_ctx->stream->ctx, cmd);
  return true;
}

// Looks for a pipe that carries the stream and has no ODM neighbour on either side. If a stream is
// split over pipes 0 and 1, pipe 0 has a next and pipe 1 a previous neighbour, so neither
// qualifies and the result is false.
bool dcn21_is_abm_supported(dc* dc, dc_state* context, dc_stream_state* stream) {
  const u32 count = dc->res_pool ? dc->res_pool->pipe_count : 0;
  // Bounded by both the pool's pipe count and the array size; a missing resource pool gives a
  // count of 0 and hence false.
  for (u32 i = 0; i < count && i < MAX_PIPES; ++i) {
    const pipe_ctx& pipe = context->res_ctx.pipe_ctx[i];
    if (pipe.stream == stream && !pipe.prev_odm_pipe && !pipe.next_odm_pipe) return true;
  }
  return false;
}

// Cycles a stream that is switched off through one enable and one disable. Streams that are on,
// and pipes without a stream, are left alone.
void dcn21_dpms_off_stream_cycle_wa(dc_state* context, pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  if (!stream || !stream->dpms_off) return;
  const dc_layer_funcs* layers = dc_layers();
  // Cleared for the duration of both calls so that the link code sees the stream as on, then set
  // again at the end. The early return guarantees it was true on entry, so the stream leaves with
  // the flag it came with, even when a hook is absent.
  stream->dpms_off = false;
  if (layers->core_link_enable_stream) layers->core_link_enable_stream(context, pipe_ctx);
  if (layers->core_link_disable_stream) layers->core_link_disable_stream(pipe_ctx);
  stream->dpms_off = true;
}

}  // namespace orv
