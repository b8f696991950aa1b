/*
 * Fills the two function tables that drive a DCE display pipeline: the public one in dc->hwss and
 * the private one behind dc->hwseq. Each generation's constructor first copies the whole DCE 11.0
 * set through dce110_hw_sequencer_construct and then replaces single slots, so the base copy has
 * to come first or it would wipe the overrides. The power-gating functions installed this way send
 * a command to the video BIOS and then clear a memory-power register of the same controller. The
 * bandwidth functions write safe display marks and then hand the new state to the clock manager.
 */
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce120_dchub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_pipe_gating.h"

namespace orv {

namespace pg = regs::dce_pipe_gating;
namespace hub = regs::dce120_dchub;

namespace {

// Base public table. Slots not named here are null, for instance update_dchub, which the DCE 12
// constructor fills in. The pipe lock and the cursor lock are the same function, so a generation
// that replaces one usually has to replace both, as DCE 6 does.
constexpr hw_sequencer_funcs kDce110Funcs = {
    .edp_power_control = dce110_edp_power_control,
    .edp_wait_for_hpd_ready = dce110_edp_wait_for_hpd_ready,
    .init_hw = dce110_init_hw,
    .enable_accelerated_mode = dce110_enable_accelerated_mode,
    .apply_ctx_to_hw = dce110_apply_ctx_to_hw,
    .disable_plane = dce110_disable_plane,
    .apply_ctx_for_surface = dce110_apply_ctx_for_surface,
    .post_unlock_program_front_end = dce110_post_unlock_program_front_end,
    .update_plane_addr = dce110_update_plane_addr,
    .wait_for_mpcc_disconnect = dce110_wait_for_mpcc_disconnect,
    .edp_backlight_control = dce110_edp_backlight_control,
    .update_pending_status = dce110_update_pending_status,
    .pipe_control_lock = dce_pipe_control_lock,
    .cursor_lock = dce_pipe_control_lock,
    .get_position = dce110_get_position,
    .enable_per_frame_crtc_position_reset = dce110_enable_per_frame_crtc_position_reset,
    .enable_timing_synchronization = dce110_enable_timing_synchronization,
    .set_drr = dce110_set_drr,
    .set_static_screen_control = dce110_set_static_screen_control,
    .enable_stream = dce110_enable_stream,
    .disable_stream = dce110_disable_stream,
    .blank_stream = dce110_blank_stream,
    .unblank_stream = dce110_unblank_stream,
    .prepare_bandwidth = dce110_prepare_bandwidth,
    .optimize_bandwidth = dce110_optimize_bandwidth,
    .set_avmute = dce110_set_avmute,
    .update_info_frame = dce110_update_info_frame,
    .set_cursor_position = dce110_set_cursor_position,
    .set_cursor_attribute = dce110_set_cursor_attribute,
    .program_gamut_remap = dce110_program_gamut_remap,
    .program_output_csc = dce110_program_output_csc,
    .enable_audio_stream = dce110_enable_audio_stream,
    .disable_audio_stream = dce110_disable_audio_stream,
    .set_backlight_level = dce110_set_backlight_level,
    .set_abm_immediate_disable = dce110_set_abm_immediate_disable,
    .set_pipe = dce110_set_pipe,
};

// Base private table, copied into the sequencer object. update_plane_addr and
// edp_backlight_control also stand in the public table with the same functions, so a generation
// that overrides either must change both tables to keep the two call paths alike.
constexpr hwseq_private_funcs kDce110PrivateFuncs = {
    .init_pipes = dce110_init_pipes,
    .reset_hw_ctx_wrap = dce110_reset_hw_ctx_wrap,
    .update_plane_addr = dce110_update_plane_addr,
    .set_input_transfer_func = dce110_set_input_transfer_func,
    .set_output_transfer_func = dce110_set_output_transfer_func,
    .power_down = dce110_power_down,
    .enable_display_pipe_clock_gating = dce110_enable_display_pipe_clock_gating,
    .enable_display_power_gating = dce110_enable_display_power_gating,
    .enable_stream_timing = dce110_enable_stream_timing,
    .edp_backlight_control = dce110_edp_backlight_control,
};

// Replaces the gating slot of the private table; without a sequencer object there is no such table
// and the call does nothing.
void set_private_power_gating(dc* dc, decltype(hwseq_private_funcs::enable_display_power_gating) fn) {
  if (dc->hwseq) dc->hwseq->funcs.enable_display_power_gating = fn;
}

// The DCE 10.0 overrides that DCE 8.x and 6.x share.
void install_dce100_overrides(dc* dc) {
  // These assignments must follow dce110_hw_sequencer_construct, whose whole-table copies would
  // otherwise put the DCE 11.0 functions back.
  dc->hwss.prepare_bandwidth = dce100_prepare_bandwidth;
  dc->hwss.optimize_bandwidth = dce100_optimize_bandwidth;
  set_private_power_gating(dc, dce100_enable_display_power_gating);
}

// The register that a BIOS gating command leaves for the driver to clear,
// in the block of one of controllers 0 to 5.
void clear_mem_power_ctrl(dc_context* ctx, u8 controller_id, const char* func) {
  // The block table is indexed by the zero-based controller id. An id past its end is dropped
  // silently, which keeps the read inside the table and avoids a write to an unrelated register.
  if (controller_id >= sizeof(pg::kDceControllerBlocks) / sizeof(pg::kDceControllerBlocks[0])) return;
  dm_write_reg(ctx, pg::kDceControllerBlocks[controller_id] + pg::mmDCFE_MEM_PWR_CTRL, 0, func);
}

void update_clocks(dc* dc, dc_state* context, bool safe_to_lower) {
  // The clock manager, its table and the update slot may each be absent; the clocks are then left
  // as they are and the caller is not told.
  if (dc->clk_mgr && dc->clk_mgr->funcs && dc->clk_mgr->funcs->update_clocks)
    dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, safe_to_lower);
}

}  // namespace

void dce110_hw_sequencer_construct(dc* dc) {
  // Assigning the whole struct also resets slots left over from an earlier construction, so
  // nothing set before this point survives.
  dc->hwss = kDce110Funcs;
  if (dc->hwseq) dc->hwseq->funcs = kDce110PrivateFuncs;
}

void dce112_hw_sequencer_construct(dc* dc) {
  dce110_hw_sequencer_construct(dc);
  set_private_power_gating(dc, dce112_enable_display_power_gating);
}

void dce120_hw_sequencer_construct(dc* dc) {
  dce110_hw_sequencer_construct(dc);
  // The base table leaves this slot null, so a caller can tell from it whether the generation has
  // a display hub to set up.
  dc->hwss.update_dchub = dce120_update_dchub;
  set_private_power_gating(dc, dce120_enable_display_power_gating);
}

void dce100_hw_sequencer_construct(dc* dc) {
  dce110_hw_sequencer_construct(dc);
  install_dce100_overrides(dc);
}

void dce80_hw_sequencer_construct(dc* dc) {
  dce110_hw_sequencer_construct(dc);
  dc->hwss.pipe_control_lock = dce_pipe_control_lock;
  install_dce100_overrides(dc);
}

void dce60_hw_sequencer_construct(dc* dc) {
  dce110_hw_sequencer_construct(dc);
  // DCE 6 swaps its surface update together with both lock slots; leaving cursor_lock at the base
  // entry would still run the DCE lock on cursor updates.
  dc->hwss.apply_ctx_for_surface = dce60_apply_ctx_for_surface;
  dc->hwss.pipe_control_lock = dce60_pipe_control_lock;
  dc->hwss.cursor_lock = dce60_pipe_control_lock;
  install_dce100_overrides(dc);
}

// --- DCE 12 -------------------------------------------------------------------

bool dce120_enable_display_power_gating(dc*, u8, dc_bios*, u32) { return false; }

// Converts the byte addresses in the hub data to aperture units, then programs the registers that
// the frame-buffer mode calls for. Both hws and dh_data are read without a check and must be
// valid.
void dce120_update_dchub(dce_hwseq* hws, dchub_init_data* dh_data) {
  dc_context* ctx = hws->ctx;
  const u64 base = static_cast<u64>(dh_data->zfb_phys_addr_base);
  const u64 mc_base = static_cast<u64>(dh_data->zfb_mc_base_addr);
  // The AGP aperture in 4 MB units: where the frame buffer is in system
  // memory and the controller's window onto it.
  const u32 agp_base = static_cast<u32>(base >> 22) & hub::AGP_FIELD_MASK;
  const u32 agp_bot = static_cast<u32>(mc_base >> 22) & hub::AGP_FIELD_MASK;
  // The top is inclusive, hence the minus one. A 1 GB window at address 0 ends at byte 0x3FFFFFFF,
  // which gives unit 0xFF; without the subtraction it would give 0x100, one 4 MB unit too many.
  const u32 agp_top = static_cast<u32>((mc_base + dh_data->zfb_size_in_byte - 1) >> 22) & hub::AGP_FIELD_MASK;
  auto write_agp = [&](u32 b, u32 bot, u32 top) {
    dm_write_reg(ctx, hub::mmDCHUB_AGP_BASE, b, "dce120_update_dchub");
    dm_write_reg(ctx, hub::mmDCHUB_AGP_BOT, bot, "dce120_update_dchub");
    dm_write_reg(ctx, hub::mmDCHUB_AGP_TOP, top, "dce120_update_dchub");
  };
  switch (dh_data->fb_mode) {
    case FRAME_BUFFER_MODE_ZFB_ONLY: {
      // No local frame buffer: an empty (inverted) location range.
      u32 v = dm_read_reg(ctx, hub::mmDCHUB_FB_LOCATION, "dce120_update_dchub");
      // Top 0 below base 0xFFFF makes the range empty. Bits outside the two fields keep the value
      // just read.
      v = (v & ~(hub::FB_TOP_MASK | hub::FB_BASE_MASK)) | (0u << hub::FB_TOP_SHIFT) | (0xFFFFu << hub::FB_BASE_SHIFT);
      dm_write_reg(ctx, hub::mmDCHUB_FB_LOCATION, v, "dce120_update_dchub");
      write_agp(agp_base, agp_bot, agp_top);
      break;
    }
    // Local memory stays in use here, so the frame-buffer location register is left alone and just
    // the AGP window is set.
    case FRAME_BUFFER_MODE_MIXED_ZFB_AND_LOCAL: write_agp(agp_base, agp_bot, agp_top); break;
    case FRAME_BUFFER_MODE_LOCAL_ONLY:
      // No AGP window: bottom above top.
      write_agp(0, 0x3FFFF, 0);
      break;
    // An unknown mode writes no register, yet still falls through to the flag updates below.
    default: break;
  }
  dh_data->dchub_initialized = true;
  dh_data->dchub_info_valid = false;
}

bool dce121_xgmi_enabled(dce_hwseq* hws) {
  const u32 v = dm_read_reg(hws->ctx, hub::mmMC_VM_XGMI_LFB_CNTL, "dce121_xgmi_enabled");
  // This field's mask applies after the shift, unlike the DVMM_PTE_REQ masks further down, which
  // apply before it. Any non-zero region value counts as enabled.
  return ((v >> hub::PF_LFB_REGION_SHIFT) & hub::PF_LFB_REGION_MASK) != 0;
}

// --- DCE 11.2 and older: pipe power gating through the BIOS ---------------------

bool dce112_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating) {
  // The FPGA environment reports success before the BIOS or any register is touched.
  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) return true;
  bool ok = true;
  const bool can_call = dcb && dcb->funcs && dcb->funcs->enable_disp_power_gating;
  // For the initialisation, the other controllers, and controller 0 without a usable BIOS call,
  // keep ok as true and go on to the page-table setup. A plain gate or ungate request without the
  // BIOS call yields false instead.
  if (power_gating == PIPE_GATING_CONTROL_INIT) {
    // Only controller 0 takes the BIOS's gating initialisation.
    if (controller_id == 0 && can_call) {
      // The driver counts controllers from 0 while the BIOS call gets the id plus one, so
      // controller 0 is passed as 1.
      ok = dcb->funcs->enable_disp_power_gating(dcb, controller_id + 1, PIPE_GATING_CONTROL_INIT) == BP_RESULT_OK;
      clear_mem_power_ctrl(dc->ctx, controller_id, "dce112_enable_display_power_gating");
    }
  } else if (can_call) {
    // Any request other than enable or init counts as ungating and is sent as 0.
    const u32 action = power_gating == PIPE_GATING_CONTROL_ENABLE ? 1 : 0;
    ok = dcb->funcs->enable_disp_power_gating(dcb, u32(controller_id) + 1, action) == BP_RESULT_OK;
    // The register is cleared after the command, whatever result the BIOS gave; ok keeps that
    // result for the return.
    clear_mem_power_ctrl(dc->ctx, controller_id, "dce112_enable_display_power_gating");
  } else {
    ok = false;
  }
  // A pipe being gated off needs no page-table requests. An ungate goes on even when the BIOS
  // command failed, and still returns that failure at the end.
  if (power_gating == PIPE_GATING_CONTROL_ENABLE) return ok;

  // A pipe powering up (or the gating initialisation) sets up the display
  // page-table requests unless they already hold 4 and 4.
  u32 v = dm_read_reg(dc->ctx, pg::mmDVMM_PTE_REQ, "dce112_init_pte");
  const u32 max_req = (v & pg::DVMM_PTE_REQ_MAX_PTEREQ_MASK) >> pg::DVMM_PTE_REQ_MAX_PTEREQ_SHIFT;
  const u32 min_req = (v & pg::DVMM_PTE_REQ_MIN_PTEREQ_MASK) >> pg::DVMM_PTE_REQ_MIN_PTEREQ_SHIFT;
  // The register address has no per-controller offset, so one write serves all pipes and later
  // calls find 4 and 4 and skip it. The limit field is not part of the test: a register with 4 and
  // 4 but another limit stays unchanged.
  if (max_req != 4 || min_req != 4) {
    v &= ~(pg::DVMM_PTE_REQ_LIMIT_MASK | pg::DVMM_PTE_REQ_MAX_PTEREQ_MASK | pg::DVMM_PTE_REQ_MIN_PTEREQ_MASK);
    v |= 0xFF | (4u << pg::DVMM_PTE_REQ_MAX_PTEREQ_SHIFT) | (4u << pg::DVMM_PTE_REQ_MIN_PTEREQ_SHIFT);
    dm_write_reg(dc->ctx, pg::mmDVMM_PTE_REQ, v, "dce112_init_pte");
  }
  return ok;
}

bool dce100_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating) {
  // Controllers other than 0 report success for the initialisation before the BIOS is looked at.
  // Controller 0 needs the BIOS call and gets false without it, which differs from the DCE 11.2
  // version.
  if (power_gating == PIPE_GATING_CONTROL_INIT && controller_id != 0) return true;
  if (!dcb || !dcb->funcs || !dcb->funcs->enable_disp_power_gating) return false;
  const u32 action = power_gating == PIPE_GATING_CONTROL_INIT     ? PIPE_GATING_CONTROL_INIT
                     : power_gating == PIPE_GATING_CONTROL_ENABLE ? 1
                                                                  : 0;
  // The result is held in a variable because the memory-power register must still be cleared after
  // the command, on failure too.
  const bios_parser_result r = dcb->funcs->enable_disp_power_gating(dcb, u32(controller_id) + 1, action);
  clear_mem_power_ctrl(dc->ctx, controller_id, "dce100_enable_display_power_gating");
  return r == BP_RESULT_OK;
}

void dce100_prepare_bandwidth(dc* dc, dc_state* context) {
  // The safe marks go in before the clocks change, so the pipes already run on them during the
  // switch. Passing false tells the clock manager that it may not lower clocks yet.
  dce110_set_safe_displaymarks(&context->res_ctx, dc->res_pool);
  update_clocks(dc, context, false);
}

void dce100_optimize_bandwidth(dc* dc, dc_state* context) {
  // The same two steps as in dce100_prepare_bandwidth, but with true, so clocks that the new state
  // no longer needs may drop.
  dce110_set_safe_displaymarks(&context->res_ctx, dc->res_pool);
  update_clocks(dc, context, true);
}

// --- DCE 6 ----------------------------------------------------------------------

void dce60_pipe_control_lock(dc*, pipe_ctx*, bool) {}

}  // namespace orv
