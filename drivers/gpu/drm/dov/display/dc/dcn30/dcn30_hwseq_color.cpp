// The DCN 3.0 sequencer's colour-curve and writeback operations: a plane's
// pre-degamma, gamma-correction and blend curves on its DPP (the DPP shaper
// and 3D table through the DCN 2.0 operation), a stream's post-blend shaper,
// 3D table and output gamma on the MPC, and the routing, memory-hub set-up
// and warm-up of the one display writeback.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mcif_wb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// The DPP's pre-degamma code that means "none".
constexpr u32 kPreDegammaNone = 4;

// Environment codes under which the writeback's memory is warmed up before
// it is enabled (the emulation environments).
constexpr u32 kEnvFpga = 1;
constexpr u32 kEnvEmulation2 = 2;

// The post-blend 3D-LUT state word.
constexpr u32 kLutHasData = 1u << 0;
constexpr u32 kLutRmuIndexValid = 1u << 1;
constexpr u32 kLutRmuNumShift = 2;   // bits 2-4
constexpr u32 kLutRmuNumMask = 0x7;
constexpr u32 kLutRmuMuxShift = 5;   // RMU r's MPCC at bits 5 + 4r to 8 + 4r
constexpr u32 kLutRmuMuxMask = 0xF;
constexpr u32 kLutRmus = 3;

// The curve for a block from a transfer function: a ready hardware curve
// as it is, distributed points converted into `work` (none when that
// fails), anything else none.
template <typename Convert>
const pwl_params* choose_curve(const dc_transfer_func* tf, pwl_params* work, Convert convert) {
  if (!tf) return nullptr;
  if (tf->type == TF_TYPE_HWPWL) return &tf->pwl;
  if (tf->type == TF_TYPE_DISTRIBUTED_POINTS) return convert(tf, work) ? work : nullptr;
  return nullptr;
}

bool cm3_convert(const dc_transfer_func* tf, pwl_params* work) { return cm3_helper_curve_to_pwl(tf, work, false); }

// The writeback units of a pool by instance; none past its arrays.
dwbc* pool_dwb(const resource_pool* pool, unsigned int inst) {
  return inst < MAX_DWB_PIPES && inst < unsigned(pool->res_cap->num_dwb) ? pool->dwbc[inst] : nullptr;
}
mcif_wb* pool_mcif(const resource_pool* pool, unsigned int inst) {
  return inst < MAX_DWB_PIPES && inst < unsigned(pool->res_cap->num_dwb) ? pool->mcif_wb[inst] : nullptr;
}

// Binds the stream's post-blend 3D table to the MPCC's RMU and loads it
// with the shaper; true only when the shaper went in.
bool set_mpc_shaper_3dlut(mpc* m, int mpcc_id, const dc_3dlut* lut, const pwl_params* shaper) {
  const u32 rmu = (lut->state >> kLutRmuNumShift) & kLutRmuNumMask;
  const int projected = rmu < kLutRmus ? int((lut->state >> (kLutRmuMuxShift + 4 * rmu)) & kLutRmuMuxMask) : 0;
  if (projected != mpcc_id) DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_set_mpc_shaper_3dlut", __LINE__);

  const int bound = m->funcs->acquire_rmu ? m->funcs->acquire_rmu(m, mpcc_id, int(rmu)) : -1;
  if (bound != int(rmu)) DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_set_mpc_shaper_3dlut", __LINE__);

  if (m->funcs->program_3dlut) (void)m->funcs->program_3dlut(m, &lut->lut_3d, int(rmu));
  return m->funcs->program_shaper ? m->funcs->program_shaper(m, shaper, rmu) : false;
}

}  // namespace

bool dcn30_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  dce_hwseq* hws = dc->hwseq;
  dpp* d = pipe_ctx->plane_res.dpp;
  if (!d || !plane_state) return false;

  const dc_transfer_func* tf = plane_state->in_transfer_func;
  const u32 pre_degamma = tf && tf->type == TF_TYPE_PREDEFINED ? u32(tf->tf) : kPreDegammaNone;
  if (d->funcs->dpp_set_pre_degamma) d->funcs->dpp_set_pre_degamma(d, pre_degamma);

  const pwl_params* curve = choose_curve(tf, &d->degamma_params, cm3_convert);
  const bool result = d->funcs->dpp_program_gamcor_lut ? d->funcs->dpp_program_gamcor_lut(d, curve) : false;

  if (pipe_ctx->stream_res.opp && pipe_ctx->stream_res.opp->ctx && hws) {
    if (d->funcs->dpp_program_blnd_lut && hws->funcs.set_blend_lut) hws->funcs.set_blend_lut(pipe_ctx, plane_state);
    if (d->funcs->dpp_program_shaper_lut && d->funcs->dpp_program_3dlut && hws->funcs.set_shaper_3dlut)
      hws->funcs.set_shaper_3dlut(pipe_ctx, plane_state);
  }
  return result;
}

bool dcn30_set_blend_lut(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  dpp* d = pipe_ctx->plane_res.dpp;
  const dc_transfer_func* tf = plane_state->blend_tf;
  const pwl_params* curve = nullptr;
  if (tf && tf->type == TF_TYPE_HWPWL) {
    curve = &tf->pwl;
  } else if (tf && tf->type == TF_TYPE_DISTRIBUTED_POINTS) {
    // The record goes to the DPP whatever the conversion said (a refused
    // conversion leaves it cleared).
    (void)cm3_helper_curve_to_pwl(tf, &d->regamma_params, false);
    curve = &d->regamma_params;
  }
  return d->funcs->dpp_program_blnd_lut ? d->funcs->dpp_program_blnd_lut(d, curve) : false;
}

bool dcn30_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream) {
  mpc* m = dc->res_pool->mpc;
  const int mpcc_id = pipe_ctx->plane_res.hubp->inst;

  // A pipe below the top of its blending tree: its output is the top's.
  if (pipe_ctx->top_pipe) {
    if (m->funcs->set_output_gamma)
      m->funcs->set_output_gamma(m, mpcc_id, nullptr);
    else
      DRM_ERROR("%s: set_output_gamma function pointer is NULL.\n", "dcn30_set_output_transfer_func");
    return false;
  }

  dpp* d = pipe_ctx->plane_res.dpp;
  const pwl_params* shaper = nullptr;
  const dc_transfer_func* shaper_tf = stream->func_shaper;
  if (shaper_tf && shaper_tf->type == TF_TYPE_HWPWL) {
    shaper = &shaper_tf->pwl;
  } else if (shaper_tf && shaper_tf->type == TF_TYPE_DISTRIBUTED_POINTS && d) {
    (void)cm_helper_curve_to_pwl(shaper_tf, &d->shaper_params, true);
    shaper = &d->shaper_params;
  }

  bool result = false;
  const dc_3dlut* lut = stream->lut3d_func;
  if (lut && (lut->state & kLutHasData) && (lut->state & kLutRmuIndexValid)) {
    result = set_mpc_shaper_3dlut(m, mpcc_id, lut, shaper);
    if (result) {
      if (m->funcs->set_output_gamma) m->funcs->set_output_gamma(m, mpcc_id, nullptr);
      return true;
    }
  } else if (m->funcs->release_rmu) {
    (void)m->funcs->release_rmu(m, mpcc_id);
  }

  if (!m->funcs->set_output_gamma) {
    DRM_ERROR("%s: set_output_gamma function pointer is NULL.\n", "dcn30_set_output_transfer_func");
    return result;
  }

  const dc_transfer_func* tf = stream->out_transfer_func;
  const pwl_params* curve = nullptr;
  if (tf && tf->type == TF_TYPE_PREDEFINED) {
    // There is no output-gamma ROM: a predefined curve stays in bypass.
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_set_output_transfer_func", __LINE__);
  } else {
    curve = choose_curve(tf, &m->blender_params, cm3_convert);
  }
  m->funcs->set_output_gamma(m, mpcc_id, curve);
  return false;
}

void dcn30_set_writeback(const resource_pool* pool, dc_writeback_info* wb_info, dc_state* context) {
  const int mpcc_inst = int(wb_info->mpcc_inst);
  WARN_ON_ONCE(wb_info->dwb_pipe_inst > 0);
  WARN_ON_ONCE(!wb_info->wb_enabled);
  WARN_ON_ONCE(mpcc_inst < 0);
  WARN_ON_ONCE(mpcc_inst >= int(pool->mpcc_count));

  const unsigned int inst = unsigned(wb_info->dwb_pipe_inst);
  mpc* m = pool->mpc;
  if (m->funcs->set_dwb_mux) m->funcs->set_dwb_mux(m, wb_info->dwb_pipe_inst, mpcc_inst);

  // A pool without a writeback of that instance has no memory hub or
  // arbitration record for it.
  mcif_wb* mcif = pool_mcif(pool, inst);
  if (!mcif) return;
  mcif->funcs->config_mcif_buf(mcif, &wb_info->mcif_buf_params, wb_info->dwb_params.dest_height);
  mcif->funcs->config_mcif_arb(mcif, &context->bw_ctx.bw.dcn.mcif_wb_arb[inst]);
}

void dcn30_update_writeback(dc* dc, dc_writeback_info* wb_info, dc_state* context) {
  DRM_DEBUG_KMS("%s dwb_pipe_inst = %d, mpcc_inst = %d", "dcn30_update_writeback", wb_info->dwb_pipe_inst,
                int(wb_info->mpcc_inst));
  dcn30_set_writeback(dc->res_pool, wb_info, context);
  dwbc* dwb = pool_dwb(dc->res_pool, unsigned(wb_info->dwb_pipe_inst));
  if (dwb) dwb->funcs->update(dwb, &wb_info->dwb_params);
}

void dcn30_enable_writeback(dc* dc, dc_writeback_info* wb_info, dc_state* context) {
  DRM_DEBUG_KMS("%s dwb_pipe_inst = %d, mpcc_inst = %d", "dcn30_enable_writeback", wb_info->dwb_pipe_inst,
                int(wb_info->mpcc_inst));
  const u32 env = dc->ctx->dce_environment;
  if (env == kEnvFpga || env == kEnvEmulation2) (void)dcn30_mmhubbub_warmup(dc, 1, wb_info);

  dcn30_set_writeback(dc->res_pool, wb_info, context);
  const unsigned int inst = unsigned(wb_info->dwb_pipe_inst);
  mcif_wb* mcif = pool_mcif(dc->res_pool, inst);
  dwbc* dwb = pool_dwb(dc->res_pool, inst);
  if (mcif) mcif->funcs->enable_mmhubbub(mcif);
  if (dwb) dwb->funcs->enable(dwb, &wb_info->dwb_params);
}

void dcn30_disable_writeback(dc* dc, unsigned int dwb_pipe_inst) {
  WARN_ON_ONCE(dwb_pipe_inst != 0);
  DRM_DEBUG_KMS("%s dwb_pipe_inst = %d", "dcn30_disable_writeback", int(dwb_pipe_inst));
  const resource_pool* pool = dc->res_pool;
  dwbc* dwb = pool_dwb(pool, dwb_pipe_inst);
  mcif_wb* mcif = pool_mcif(pool, dwb_pipe_inst);
  if (dwb) dwb->funcs->disable(dwb);
  if (mcif) mcif->funcs->disable_mmhubbub(mcif);
  mpc* m = pool->mpc;
  if (m->funcs->disable_dwb_mux) m->funcs->disable_dwb_mux(m, int(dwb_pipe_inst));
}

bool dcn30_mmhubbub_warmup(dc* dc, unsigned int num_dwb, dc_writeback_info* wb_info) {
  const resource_pool* pool = dc->res_pool;
  const mcif_warmup_params& first = wb_info[0].mcif_warmup_params;
  if (first.p_vmid == 0) return false;

  // One region the caller named: warm it in one go.
  if (first.start_address.quad_part != 0 && first.region_size != 0) {
    mcif_wb* mcif = pool_mcif(pool, 0);
    if (!mcif) return false;
    mcif_warmup_params p{};
    p.start_address = first.start_address;
    p.address_increment = first.region_size;
    p.region_size = first.region_size;
    p.p_vmid = first.p_vmid;
    mcif->funcs->warmup_mcif(mcif, &p);
    return true;
  }

  // Otherwise every buffer of every request, buffer 1 first.
  const u32 page_bytes = dc->dml.soc.vmm_page_size_bytes;
  for (unsigned int i = 0; i < num_dwb; ++i) {
    dc_writeback_info& wb = wb_info[i];
    if (wb.mcif_buf_params.vmid == 0) return false;
    mcif_wb* mcif = pool_mcif(pool, unsigned(wb.dwb_pipe_inst));
    if (!mcif) continue;
    for (int b = 0; b < 4; ++b) {
      mcif_warmup_params p{};
      p.start_address.quad_part = static_cast<decltype(p.start_address.quad_part)>(wb.mcif_buf_params.luma_address[b]);
      p.address_increment = page_bytes;
      p.region_size = wb.mcif_buf_params.luma_pitch * wb.dwb_params.dest_height;
      p.p_vmid = wb.mcif_buf_params.vmid;
      mcif->funcs->warmup_mcif(mcif, &p);
    }
  }
  return true;
}

void dcn30_program_all_writeback_pipes_in_tree(dc* dc, const dc_stream_state* stream, dc_state* context) {
  DRM_DEBUG_KMS("%s", "dcn30_program_all_writeback_pipes_in_tree");
  const resource_pool* pool = dc->res_pool;

  WARN_ON_ONCE(!stream);
  if (!stream) return;
  bool in_state = false;
  const int streams = context->stream_count < int(MAX_STREAMS) ? context->stream_count : int(MAX_STREAMS);
  for (int i = 0; i < streams; ++i)
    if (context->streams[i] == stream) in_state = true;
  WARN_ON_ONCE(!in_state);
  WARN_ON_ONCE(stream->num_wb_info > u32(pool->res_cap->num_dwb));

  if (stream->num_wb_info == 0) return;
  dc_writeback_info wb = stream->writeback_info[0];

  if (!wb.wb_enabled) {
    dc->hwss.disable_writeback(dc, unsigned(wb.dwb_pipe_inst));
    return;
  }

  wb.mpcc_inst = u32(-1);
  bool found = false;
  for (unsigned int i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    const pipe_ctx& pipe = context->res_ctx.pipe_ctx[i];
    if (!pipe.plane_state || pipe.plane_state != wb.writeback_source_plane) continue;
    wb.mpcc_inst = pipe.plane_res.mpcc_inst;
    found = true;
    break;
  }
  if (!found) {
    dc->hwss.disable_writeback(dc, unsigned(wb.dwb_pipe_inst));
    return;
  }

  const unsigned int inst = unsigned(wb.dwb_pipe_inst);
  WARN_ON_ONCE(inst >= unsigned(pool->res_cap->num_dwb));
  dwbc* dwb = pool_dwb(pool, inst);
  if (dwb && dwb->funcs->is_enabled && dwb->funcs->is_enabled(dwb))
    dc->hwss.update_writeback(dc, &wb, context);
  else
    dc->hwss.enable_writeback(dc, &wb, context);
}

}  // namespace orv
