// The DCN 2.0 sequencer's steps around the front-end programming: raising
// clocks and watermarks before a state is programmed and lowering them once
// it runs, re-applying a recomputed bandwidth to running pipes, switching
// writeback on and off, the HUBP's dynamic metadata, the display's
// virtual-memory contexts and the visual-confirm colours.
#include "drivers/gpu/drm/dov/display/dc/basics/dc_common.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq_internal.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mcif_wb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "include/kernel/printk.h"


namespace orv {

namespace {

// Dynamic-metadata block sizes: HDMI carries 32 bytes, DisplayPort 36.
constexpr u32 kDmdataSizeHdmi = 32;
constexpr u32 kDmdataSizeDp = 36;

// The clock manager, its table and this entry may each be absent. The request is then dropped
// silently and the callers go on to program watermarks.
void update_clocks(dc* dc, dc_state* context, bool safe_to_lower) {
  if (dc->clk_mgr && dc->clk_mgr->funcs && dc->clk_mgr->funcs->update_clocks)
    dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, safe_to_lower);
}

// Integer division drops the fraction: 100000 kHz gives 100 and 48500 kHz gives 48.
unsigned int dchub_refclk_mhz(const dc* dc) { return dc->res_pool->ref_clocks.dchub_ref_clock_inKhz / 1000; }

}  // namespace

// Clocks go up before the watermarks change, the reverse of the order in dcn20_optimize_bandwidth.
// Each of the three steps passes false, so none may lower what the running state relies on.
void dcn20_prepare_bandwidth(dc* dc, dc_state* context) {
  hubbub* hubbub = dc->res_pool->hubbub;

  // Only up: the running state still needs what it had.
  update_clocks(dc, context, false);
  // The result is kept in dc for code that runs later. dcn20_optimize_bandwidth makes the same
  // call but ignores its result, so it leaves this flag alone.
  dc->wm_optimized_required = hubbub->funcs->program_watermarks(hubbub, &context->bw_ctx.bw.dcn.watermarks,
                                                                dchub_refclk_mhz(dc), false);
  // The compressed-buffer entry is optional in the HUBBUB table, while program_watermarks is
  // called without a check and has to be there.
  if (hubbub->funcs->program_compbuf_size)
    hubbub->funcs->program_compbuf_size(hubbub, context->bw_ctx.bw.dcn.compbuf_size_kb, false);
}

// Repeats the three steps of dcn20_prepare_bandwidth with true, which permits reductions. Running
// it while the old state is still being scanned out could starve that state of bandwidth.
void dcn20_optimize_bandwidth(dc* dc, dc_state* context) {
  hubbub* hubbub = dc->res_pool->hubbub;

  // The new state runs: watermarks first, then the clocks may come down.
  hubbub->funcs->program_watermarks(hubbub, &context->bw_ctx.bw.dcn.watermarks, dchub_refclk_mhz(dc), true);
  update_clocks(dc, context, true);
  if (hubbub->funcs->program_compbuf_size)
    hubbub->funcs->program_compbuf_size(hubbub, context->bw_ctx.bw.dcn.compbuf_size_kb, true);
}

// Validates the state, raises clocks and watermarks through the sequencer table, then makes two
// passes over the pipes: one for the timing shared by a pipe tree, one for each pipe's own HUBP.
// For a plane pipe with one other plane pipe blended below it, the first pass acts once and the
// second twice.
bool dcn20_update_bandwidth(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  const resource_pool* pool = dc->res_pool;

  // This has to come first, since everything below reads bandwidth results out of context. A pool
  // without a validate entry is treated like a refusal, and nothing has been programmed at that
  // point.
  if (!pool->funcs->validate_bandwidth || !pool->funcs->validate_bandwidth(dc, context, false)) return false;

  dc->hwss.prepare_bandwidth(dc, context);

  for (unsigned int i = 0; i < pool->pipe_count; ++i) {
    pipe_ctx* pipe_ctx = &context->res_ctx.pipe_ctx[i];
    if (!pipe_ctx->plane_state) continue;
    // Pipes lower in a blending tree share the top pipe's timing generator, so programming it from
    // the top pipe is enough.
    if (pipe_ctx->top_pipe) continue;

    const bool blank = !is_pipe_tree_visible(pipe_ctx);
    timing_generator* tg = pipe_ctx->stream_res.tg;
    // The VREADY offset is worked out for the whole group of pipes, because they share one timing
    // generator. The other three values are the top pipe's own.
    tg->funcs->program_global_sync(tg, dcn20_calculate_vready_offset_for_group(pipe_ctx),
                                   int(pipe_ctx->pipe_dlg_param.vstartup_start),
                                   int(pipe_ctx->pipe_dlg_param.vupdate_offset),
                                   int(pipe_ctx->pipe_dlg_param.vupdate_width));
    tg->funcs->set_vtg_params(tg, &pipe_ctx->stream->timing, false);
    // A pipe with a previous ODM pipe is a later segment of the same picture. Blanking is
    // requested from the first segment only, while the timing calls around it run for each
    // segment.
    if (!pipe_ctx->prev_odm_pipe) hws->funcs.blank_pixel_data(dc, pipe_ctx, blank);
    if (hws->funcs.setup_vupdate_interrupt) hws->funcs.setup_vupdate_interrupt(dc, pipe_ctx);
  }

  // Pipes lower in a tree are not skipped here: each pipe with a plane has its own HUBP with its
  // own deadline, QoS and request values.
  for (unsigned int i = 0; i < pool->pipe_count; ++i) {
    pipe_ctx* pipe_ctx = &context->res_ctx.pipe_ctx[i];
    if (!pipe_ctx->plane_state) continue;
    hubp* hubp = pipe_ctx->plane_res.hubp;
    hubp->funcs->hubp_setup(hubp, &pipe_ctx->dlg_regs, &pipe_ctx->ttu_regs, &pipe_ctx->rq_regs,
                            &pipe_ctx->pipe_dlg_param);
  }
  return true;
}


// Works from the consumer back to the producer: source selection, buffers, arbitration and the
// memory interface are set before the DWB itself starts, so it has somewhere to write from its
// first frame.
void dcn20_enable_writeback(dc* dc, dc_writeback_info* wb_info, dc_state* context) {
  // The pool has one writeback unit; the instance comes from the caller.
  const unsigned int inst = unsigned(wb_info->dwb_pipe_inst);
  // Both limits are tested before the instance indexes the pool's arrays. A negative instance
  // becomes a huge unsigned number and is rejected as well.
  if (inst >= MAX_DWB_PIPES || inst >= dc->res_pool->writeback_pipe_count) {
    WARN_ON_ONCE(true);
    return;
  }
  // This warning and the next do not stop the function; the enable carries on after them.
  WARN_ON_ONCE(inst > 0);
  WARN_ON_ONCE(!wb_info->wb_enabled);

  dwbc* dwb = dc->res_pool->dwbc[inst];
  mcif_wb* mcif_wb = dc->res_pool->mcif_wb[inst];
  if (!dwb || !mcif_wb) {
    WARN_ON_ONCE(true);
    return;
  }
  // The DWB's OTG instance is the block's record of the hardware's source.
  const unsigned int otg_inst = unsigned(dwb->otg_inst);
  // Without a matching timing generator only the source selection is skipped, with a warning; the
  // buffers and the DWB are still programmed.
  if (otg_inst < dc->res_pool->timing_generator_count && dc->res_pool->timing_generators[otg_inst]) {
    timing_generator* optc = dc->res_pool->timing_generators[otg_inst];
    optc->funcs->set_dwb_source(optc, u32(wb_info->dwb_pipe_inst));
  } else {
    WARN_ON_ONCE(true);
  }

  mcif_wb->funcs->config_mcif_buf(mcif_wb, &wb_info->mcif_buf_params, wb_info->dwb_params.dest_height);
  mcif_wb->funcs->config_mcif_arb(mcif_wb, &context->bw_ctx.bw.dcn.mcif_wb_arb[inst]);
  mcif_wb->funcs->enable_mmhubbub(mcif_wb);
  dwb->funcs->enable(dwb, &wb_info->dwb_params);
}

// Undoes dcn20_enable_writeback in reverse order. An instance that is out of range or has no
// blocks is left alone, so there is nothing to undo for an enable that was turned away.
void dcn20_disable_writeback(dc* dc, unsigned int dwb_pipe_inst) {
  WARN_ON_ONCE(dwb_pipe_inst > 0);
  if (dwb_pipe_inst >= MAX_DWB_PIPES || dwb_pipe_inst >= dc->res_pool->writeback_pipe_count) return;
  dwbc* dwb = dc->res_pool->dwbc[dwb_pipe_inst];
  mcif_wb* mcif_wb = dc->res_pool->mcif_wb[dwb_pipe_inst];
  if (!dwb || !mcif_wb) return;
  // The producer stops before its path to memory is taken down.
  dwb->funcs->disable(dwb);
  mcif_wb->funcs->disable_mmhubbub(mcif_wb);
}


// In hardware mode the HUBP fetches the metadata itself from the stream's address, which is why
// the software data pointer stays null. Any signal that is not HDMI gets the 36-byte size.
void dcn20_set_dmdata_attributes(pipe_ctx* pipe) {
  hubp* hubp = pipe->plane_res.hubp;
  dc_dmdata_attributes attr{};
  attr.dmdata_mode = DMDATA_HW_MODE;
  attr.dmdata_size = dc_is_hdmi_signal(pipe->stream->signal) ? kDmdataSizeHdmi : kDmdataSizeDp;
  attr.address = u64(pipe->stream->dmdata_address.quad_part);
  attr.dmdata_dl_delta = 0;
  attr.dmdata_qos_mode = 0;
  attr.dmdata_qos_level = 0;
  attr.dmdata_repeat = 1;
  attr.dmdata_updated = 1;
  attr.dmdata_sw_data = nullptr;
  hubp->funcs->dmdata_set_attributes(hubp, &attr);
}

void dcn20_program_dmdata_engine(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  hubp* hubp = pipe_ctx->plane_res.hubp;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;

  bool enable = false;
  // A zero address means the stream has no dynamic metadata. The encoder is still called below
  // with enable false, which switches off an earlier setting.
  if (stream->dmdata_address.quad_part != 0) {
    // The metadata carries the HDR description instead of the static packet.
    pipe_ctx->stream_res.encoder_info_frame.hdrsmd.valid = false;
    enable = true;
  }
  // The static HDR packet has already been marked invalid by now if there is an address, even when
  // the function leaves here.
  if (!hubp || !enc || !enc->funcs->set_dynamic_metadata) return;

  const dynamic_metadata_mode mode = dc_is_dp_signal(stream->signal) ? dmdata_dp : dmdata_hdmi;
  enc->funcs->set_dynamic_metadata(enc, enable, u32(hubp->inst), mode);
}

bool dcn20_dmdata_status_done(pipe_ctx* pipe_ctx) {
  hubp* hubp = pipe_ctx->plane_res.hubp;
  if (!hubp) return false;
  return hubp->funcs->dmdata_status_done(hubp);
}

void dcn20_init_vm_ctx(dce_hwseq*, dc* dc, dc_virtual_addr_space_config* va_config, int vmid) {
  // VMID 0 is the system context, set up by init_sys_ctx.
  if (vmid == 0) {
    WARN_ON_ONCE(true);
    return;
  }
  // Zero-initialised, so a field of the HUBBUB's structure that is not copied below reaches it as
  // zero.
  hubbub_virt_addr_config config{};
  config.page_table_start_addr = va_config->page_table_start_addr;
  config.page_table_end_addr = va_config->page_table_end_addr;
  config.page_table_block_size_in_bytes = va_config->page_table_block_size_in_bytes;
  config.page_table_depth = va_config->page_table_depth;
  config.page_table_base_addr = va_config->page_table_base_addr;
  dc->res_pool->hubbub->funcs->init_vm_ctx(dc->res_pool->hubbub, &config, vmid);
}

void dcn20_init_sys_ctx(dce_hwseq*, dc* dc, dc_phy_addr_space_config* pa_config) {
  hubbub_phys_addr_config config{};
  config.system_aperture.fb_top = pa_config->system_aperture.fb_top;
  config.system_aperture.fb_offset = pa_config->system_aperture.fb_offset;
  config.system_aperture.fb_base = pa_config->system_aperture.fb_base;
  config.system_aperture.agp_top = pa_config->system_aperture.agp_top;
  config.system_aperture.agp_bot = pa_config->system_aperture.agp_bot;
  config.system_aperture.agp_base = pa_config->system_aperture.agp_base;
  config.gart_config.page_table_start_addr = pa_config->gart_config.page_table_start_addr;
  config.gart_config.page_table_end_addr = pa_config->gart_config.page_table_end_addr;
  config.gart_config.page_table_base_addr = pa_config->gart_config.page_table_base_addr;
  config.page_table_default_page_addr = pa_config->page_table_default_page_addr;
  // The table's slot has no result; the HUBBUB's (the VM page-table level
  // count it programmed) is not needed by any caller.
  dc->res_pool->hubbub->funcs->init_dchub_sys_ctx(dc->res_pool->hubbub, &config);
}

void dcn20_update_visual_confirm_color(dc* dc, pipe_ctx* pipe_ctx, tg_color* color, int mpcc_id) {
  mpc* mpc = dc->res_pool->mpc;

  switch (dc->debug.visual_confirm) {
    case VISUAL_CONFIRM_HDR:
      get_hdr_visual_confirm_color(pipe_ctx, color);
      break;
    case VISUAL_CONFIRM_SURFACE:
      get_surface_visual_confirm_color(pipe_ctx, color);
      break;
    case VISUAL_CONFIRM_MPCTREE:
      get_mpctree_visual_confirm_color(pipe_ctx, color);
      break;
    case VISUAL_CONFIRM_SWIZZLE:
      get_bottom_plane_visual_confirm_color(pipe_ctx, color);
      break;
    // Other modes, including visual confirm being off, keep the colour the caller passed in.
    default:
      break;
  }
  // Runs for every mode, so the caller's own background colour also reaches the MPCC by this path.
  if (mpc->funcs->set_bg_color) mpc->funcs->set_bg_color(mpc, color, mpcc_id);
}

}  // namespace orv
