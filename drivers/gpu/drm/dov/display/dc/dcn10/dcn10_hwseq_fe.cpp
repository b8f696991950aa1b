// The front-end side of the DCN 1.0 hardware sequencer, programming one
// plane's pipe: the HUBP (surface fetch) -> DPP (scaling and colour) ->
// MPCC (blending) chain, the surface address and flip bookkeeping, the
// input and output transfer functions, the gamut remap, the output CSC and
// the HDR multiplier.  The DCN 2.0 sequencer installs several of these in
// its own tables; they reach the blocks only through the blocks' tables.
#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/basics/dc_common.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/custom_float.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

// Drives one pipe's plane from a computed state into the display blocks. dcn10_program_pipe is the
// way in: on the head pipe of a blending tree it sets up timing, on a full update it powers and
// clocks the front end, and then fe10_update_hubp_dpp writes what the plane's update_flags mark as
// changed before the transfer functions follow. Steps are reached through the dc->hwss and
// hws->funcs tables, so another sequencer can replace one without touching the order. Flip state
// is split in time: dcn10_update_plane_addr records the requested address, and
// dcn10_update_pending_status later promotes it to current.
#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

// 1.0 in the DPP's HDR-multiplier format (signed, 6 exponent, 12 mantissa bits).
constexpr u32 kHdrMultiplierOne = 0x1F000;
constexpr u32 kRegammaHwPoints = 256;

// A register the chip lacks has offset 0 in the record, so this tells whether power-gating
// requests have to be bracketed by the IP request bit at all.
bool fe10_has_ip_request(const dce_hwseq* hws) { return hws && hws->regs && HWS_REG(DC_IP_REQUEST_CNTL) != 0; }

// REG_SET builds the value from the given 0 instead of reading the register back, so the other
// bits of DC_IP_REQUEST_CNTL are written as 0.
void fe10_ip_request(dce_hwseq* hws, u32 enable) { REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, enable); }

// A register of the record, or 0 for one the chip lacks.
u32 fe10_read(dce_hwseq* hws, u32 reg) { return reg ? dm_read_reg(HWS_CTX, reg, __func__) : 0; }
// Isolates one field: with mask 0x00FF0000 and shift 16, a register value of 0x00AB1234 gives
// 0xAB. An absent register reads as 0 in fe10_read, so its field comes out as 0 too.
u32 fe10_field(dce_hwseq* hws, u32 reg, u8 shift, u32 mask) { return (fe10_read(hws, reg) & mask) >> shift; }

// Costs nothing unless the sanity_checks debug option is set; fe10_enable_plane calls it before
// and after its work, so a failing check can be tied to the enabling of this plane.
void fe10_verify_pstate(dc* dc) {
  if (dc->debug.sanity_checks && dc->hwseq && dc->hwseq->funcs.verify_allow_pstate_change_high)
    dc->hwseq->funcs.verify_allow_pstate_change_high(dc);
}

// Brings the pipe's HUBP and DPP out of power gating and starts their clocks. It has to finish
// before fe10_update_hubp_dpp, which programs those same blocks. The caller has already checked
// that the pipe has a plane and a HUBP.
void fe10_enable_plane(dc* dc, pipe_ctx* pipe, dc_state* context) {
  (void)context;
  dce_hwseq* hws = dc->hwseq;
  hubp* hp = pipe->plane_res.hubp;

  fe10_verify_pstate(dc);

  // Undo the idle work-around that kept HUBP 0 powered while all pipes were off.
  if (hws->wa_state.wa_idle_hubp0_power_on_applied) {
    // HUBP 0 is blanked before its power is removed, and the flag is cleared at the end so that
    // this runs once per application of the work-around. If the pipe being enabled is itself on
    // HUBP 0, the ordinary un-gating below powers it up again.
    hubp* hubp0 = dc->res_pool->hubps[0];
    if (hubp0 && hubp0->funcs->set_blank) hubp0->funcs->set_blank(hubp0, true);
    if (fe10_has_ip_request(hws)) fe10_ip_request(hws, 1);
    if (hws->funcs.hubp_pg_control) hws->funcs.hubp_pg_control(hws, 0, false);
    if (fe10_has_ip_request(hws)) fe10_ip_request(hws, 0);
    hws->wa_state.wa_idle_hubp0_power_on_applied = false;
  }

  // The power-gate controls are called between raising and dropping the IP request. On a chip
  // without that register the whole un-gating step is skipped.
  if (fe10_has_ip_request(hws)) {
    fe10_ip_request(hws, 1);
    if (hws->funcs.dpp_pg_control) hws->funcs.dpp_pg_control(hws, static_cast<unsigned int>(hp->inst), true);
    if (hws->funcs.hubp_pg_control) hws->funcs.hubp_pg_control(hws, static_cast<unsigned int>(hp->inst), true);
    fe10_ip_request(hws, 0);
    DRM_DEBUG_KMS("Un-gated front end for pipe %d\n", hp->inst);
  }

  // The clocks come after the power: the HUBP's own clock first, then the pipe clock of the OPP
  // that receives its pixels.
  if (hp->funcs->hubp_clk_cntl) hp->funcs->hubp_clk_cntl(hp, true);
  output_pixel_processor* opp = pipe->stream_res.opp;
  if (opp && opp->funcs && opp->funcs->opp_pipe_clock_control) opp->funcs->opp_pipe_clock_control(opp, true);

  // With GPU virtual memory in use, the HUBP is handed the aperture and page-table range here,
  // before dcn10_update_plane_addr gives it a surface address to fetch from.
  if (dc->config.gpu_vm_support) dcn10_program_pte_vm(hws, hp);

  fe10_verify_pstate(dc);

  // Only the head pipe of a tree asks for the flip interrupt, so lower pipes blended under it do
  // not raise their own.
  if (!pipe->top_pipe && pipe->plane_state->flip_int_enabled && hp->funcs->hubp_set_interrupt_bit)
    hp->funcs->hubp_set_interrupt_bit(hp);
}

// Picks the DPP clock for this pipe as either the display clock or half of it, then passes the
// rate on to the clock generator or, without one, into the clock manager's record.
void fe10_update_dppclk(dc* dc, pipe_ctx* pipe, dc_state* context) {
  dpp* dp = pipe->plane_res.dpp;
  clk_mgr* cm = dc->clk_mgr;
  const int cur_dispclk = cm ? cm->clks.dispclk_khz : 0;
  const dc_clocks& next = context->bw_ctx.bw.dcn.clk;
  // While the display clock is being lowered the DPP clock stays at the
  // current display clock until the bandwidth optimisation.
  const bool divide = next.dispclk_khz < cur_dispclk ? false : next.dppclk_khz <= cur_dispclk / 2;
  if (dp->funcs->dpp_dppclk_control) dp->funcs->dpp_dppclk_control(dp, divide, true);
  // A clock generator with update_dpp_dto gets the pipe's own DPP rate by instance. Without it
  // there is one shared figure, so the manager's record is set to what the divider yields, for
  // example 300000 from 600000.
  dccg* dg = dc->res_pool->dccg;
  if (dg && dg->funcs && dg->funcs->update_dpp_dto)
    dg->funcs->update_dpp_dto(dg, dp->inst, pipe->plane_res.bw.dppclk_khz);
  else if (cm)
    cm->clks.dppclk_khz = divide ? cur_dispclk / 2 : cur_dispclk;
}

// Writes the per-plane registers, choosing each group by update flags: a full update takes them
// all, while a smaller one touches only the groups its flags name. The address goes in near the
// end and unblanking comes last, so that the HUBP does not start fetching with a half-programmed
// configuration.
void fe10_update_hubp_dpp(dc* dc, pipe_ctx* pipe, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  hubp* hp = pipe->plane_res.hubp;
  dpp* dp = pipe->plane_res.dpp;
  dc_plane_state* plane = pipe->plane_state;
  const dc_surface_update_flags& f = plane->update_flags;
  const bool full = f.bits.full_update;

  // The timing generator selection and the request, deadline and urgency values depend on the mode
  // and the bandwidth result rather than on the surface, so they are rewritten only on a full
  // update.
  if (full) {
    fe10_update_dppclk(dc, pipe, context);
    if (hp->funcs->hubp_vtg_sel && pipe->stream_res.tg)
      hp->funcs->hubp_vtg_sel(hp, static_cast<u32>(pipe->stream_res.tg->inst));
    if (hp->funcs->hubp_setup)
      hp->funcs->hubp_setup(hp, &pipe->dlg_regs, &pipe->ttu_regs, &pipe->rq_regs, &pipe->pipe_dlg_param);
    if (hp->funcs->hubp_setup_interdependent) hp->funcs->hubp_setup_interdependent(hp, &pipe->dlg_regs, &pipe->ttu_regs);
  }

  // A local copy is changed so that the plane's own size stays intact. The surface size handed to
  // the HUBP is the pipe's viewport, which for a split plane is just this pipe's share; the pitch
  // is kept from the plane.
  plane_size size = plane->plane_size;
  size.surface_size = pipe->plane_res.scl_data.viewport;

  // The pixel format decides both how the DPP expands components and which prescale values apply,
  // so setup and bias-and-scale are programmed together.
  if (full || f.bits.bpp_change) {
    if (dp->funcs->dpp_setup)
      dp->funcs->dpp_setup(dp, plane->format, EXPANSION_MODE_ZERO, plane->input_csc_color_matrix, plane->color_space,
                           nullptr);
    dc_bias_and_scale bns = {};
    build_prescale_params(&bns, plane);
    if (dp->funcs->dpp_program_bias_and_scale) dp->funcs->dpp_program_bias_and_scale(dp, &bns);
  }

  // Either alpha flag changes the blending configuration; without a full update, dcn10_update_mpcc
  // alters it in place and leaves the tree alone.
  const bool blend_change = full || f.bits.per_pixel_alpha_change || f.bits.global_alpha_change;
  if (blend_change && hws->funcs.update_mpcc) hws->funcs.update_mpcc(dc, pipe);

  if (blend_change || f.bits.scaling_change || f.bits.position_change) {
    // The line buffer carries alpha only when there is a pipe below to blend with.
    // dcn10_update_mpcc uses the same condition, and the two must agree, or the blender would
    // expect per-pixel alpha that the scaler did not pass on.
    pipe->plane_res.scl_data.lb_params.alpha_en = plane->per_pixel_alpha && pipe->bottom_pipe;
    pipe->plane_res.scl_data.lb_params.depth = LB_PIXEL_DEPTH_36BPP;
    if (dp->funcs->dpp_set_scaler) dp->funcs->dpp_set_scaler(dp, &pipe->plane_res.scl_data);
  }

  if ((full || f.bits.scaling_change || f.bits.position_change) && hp->funcs->mem_program_viewport)
    hp->funcs->mem_program_viewport(hp, &pipe->plane_res.scl_data.viewport, &pipe->plane_res.scl_data.viewport_c);

  // An address of 0 means the stream has no cursor image. The cursor is redone on each pass
  // because its position is mapped through the plane's rectangles, viewport and rotation, which
  // this update may have just changed.
  if (pipe->stream->cursor_attributes.address) {
    if (dc->hwss.set_cursor_position) dc->hwss.set_cursor_position(pipe);
    if (dc->hwss.set_cursor_attribute) dc->hwss.set_cursor_attribute(pipe);
    if (dc->hwss.set_cursor_sdr_white_level) dc->hwss.set_cursor_sdr_white_level(pipe);
  }

  if (full) {
    if (dc->hwss.program_gamut_remap) dc->hwss.program_gamut_remap(pipe);
    if (dc->hwss.program_output_csc) {
      // The matrix is converted into a local array, so program_output_csc may alter its entries
      // without disturbing the stream's matrix.
      u16 matrix[12] = {};
      convert_float_matrix(matrix, pipe->stream->csc_color_matrix.matrix, 12);
      output_pixel_processor* opp = pipe->stream_res.opp;
      dc->hwss.program_output_csc(dc, pipe, pipe->stream->output_color_space, matrix,
                                  opp ? static_cast<int>(opp->inst) : 0);
    }
  }

  // Anything that changes how pixels lie in memory or in which order they are fetched requires the
  // surface configuration again. It is written before the new address below, so the address is
  // interpreted with the matching layout.
  if ((full || f.bits.pixel_format_change || f.bits.horizontal_mirror_change || f.bits.rotation_change ||
       f.bits.swizzle_change || f.bits.dcc_change || f.bits.bpp_change || f.bits.scaling_change ||
       f.bits.plane_size_change) &&
      hp->funcs->hubp_program_surface_config)
    hp->funcs->hubp_program_surface_config(hp, plane->format, &plane->tiling_info, &size, plane->rotation, &plane->dcc,
                                           plane->horizontal_mirror, 0);

  // The block is marked as powered before the address is programmed and before a visible tree is
  // unblanked. A tree that is not visible keeps the blank state it had.
  hp->power_gated = false;
  if (hws->funcs.update_plane_addr) hws->funcs.update_plane_addr(dc, pipe);
  if (is_pipe_tree_visible(pipe) && hp->funcs->set_blank) hp->funcs->set_blank(hp, false);
}

// The output CSC's offsets make a rear plane of a multi-plane RGB stream
// too bright when it is blended under the bottom plane; such a plane is
// programmed without them.
bool fe10_rear_plane_needs_zero_offsets(const pipe_ctx* pipe, dc_color_space colorspace) {
  // Layer 0 is the bottom-most in this test: a pipe of layer 1 whose tree head shows layer 0 gets
  // true, while a pipe of layer 0, or a non-RGB output, gets false.
  if (!pipe->plane_state || pipe->plane_state->layer_index <= 0 || !is_rgb_cspace(colorspace)) return false;
  const pipe_ctx* top = pipe;
  while (top->top_pipe) top = top->top_pipe;
  return top->plane_state && top->plane_state->layer_index == 0;
}

}  // namespace

// Reads the memory hub's settings back from registers, converts them to byte addresses and passes
// them to the HUBP. The values are widened to 64 bits before shifting, as the results can exceed
// 32 bits. Registers the chip lacks contribute 0.
void dcn10_program_pte_vm(dce_hwseq* hws, hubp* hubp) {
  const dcn_hwseq_reg_record* r = dcn_hwseq_regs(hws);
  const dcn_hwseq_field_shift* s = dcn_hwseq_shifts(hws);
  const dcn_hwseq_field_mask* m = dcn_hwseq_masks(hws);

  const u64 page_hi = fe10_field(hws, r->MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, s->PHYSICAL_PAGE_NUMBER_MSB,
                                 m->PHYSICAL_PAGE_NUMBER_MSB);
  const u64 page_lo = fe10_field(hws, r->MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, s->PHYSICAL_PAGE_NUMBER_LSB,
                                 m->PHYSICAL_PAGE_NUMBER_LSB);
  const u64 low = fe10_field(hws, r->MC_VM_SYSTEM_APERTURE_LOW_ADDR, s->LOGICAL_ADDR, m->LOGICAL_ADDR);
  const u64 high = fe10_field(hws, r->MC_VM_SYSTEM_APERTURE_HIGH_ADDR, s->LOGICAL_ADDR, m->LOGICAL_ADDR);
  const u64 fb_base = fe10_field(hws, r->DCHUBBUB_SDPIF_FB_BASE, s->SDPIF_FB_BASE, m->SDPIF_FB_BASE);
  const u64 fb_offset = fe10_field(hws, r->DCHUBBUB_SDPIF_FB_OFFSET, s->SDPIF_FB_OFFSET, m->SDPIF_FB_OFFSET);
  auto pair = [hws](u32 hi_reg, u32 lo_reg) {
    return static_cast<u64>(fe10_read(hws, hi_reg)) << 32 | fe10_read(hws, lo_reg);
  };

  vm_system_aperture_param apt = {};
  // The default address is held as a 4 KiB page number, hence the shift by 12. The aperture bounds
  // are in units of 256 KiB, hence the shift by 18: a field value of 0x10 becomes 0x400000.
  apt.sys_default.quad_part = (page_hi << 32 | page_lo) << 12;
  apt.sys_low.quad_part = low << 18;
  apt.sys_high.quad_part = high << 18;

  vm_context0_param vm0 = {};
  // The page-table base is a system address; the hub wants it in the
  // frame buffer's address space.
  vm0.pte_base.quad_part = pair(r->VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32, r->VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32) +
                           (fb_base << 24) - (fb_offset << 24);
  vm0.pte_start.quad_part =
      pair(r->VM_CONTEXT0_PAGE_TABLE_START_ADDR_HI32, r->VM_CONTEXT0_PAGE_TABLE_START_ADDR_LO32);
  vm0.pte_end.quad_part = pair(r->VM_CONTEXT0_PAGE_TABLE_END_ADDR_HI32, r->VM_CONTEXT0_PAGE_TABLE_END_ADDR_LO32);
  vm0.fault_default.quad_part =
      pair(r->VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_HI32, r->VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_LO32);

  if (hubp->funcs->hubp_set_vm_system_aperture_settings) hubp->funcs->hubp_set_vm_system_aperture_settings(hubp, &apt);
  if (hubp->funcs->hubp_set_vm_context0_settings) hubp->funcs->hubp_set_vm_context0_settings(hubp, &vm0);
}

// Programs one pipe in a fixed order: timing, power and clocks, plane registers, HDR multiplier,
// then transfer functions. A pipe lacking a plane, stream, HUBP or DPP is left untouched, and the
// helpers rely on that check instead of repeating it.
void dcn10_program_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  dc_plane_state* plane = pipe_ctx->plane_state;
  if (!plane || !pipe_ctx->stream || !pipe_ctx->plane_res.hubp || !pipe_ctx->plane_res.dpp) return;

  // Pipes of a blending tree share one timing generator, so sync, the VUPDATE interrupt and
  // blanking are done once, from the head pipe. The VREADY offset is therefore the largest of the
  // group, so that it suits the slowest member.
  if (!pipe_ctx->top_pipe) {
    timing_generator* tg = pipe_ctx->stream_res.tg;
    const bool blank = !is_pipe_tree_visible(pipe_ctx);
    if (tg && tg->funcs) {
      if (tg->funcs->program_global_sync)
        tg->funcs->program_global_sync(tg, static_cast<int>(dcn10_calculate_vready_offset_for_group(pipe_ctx)),
                                       static_cast<int>(pipe_ctx->pipe_dlg_param.vstartup_start),
                                       static_cast<int>(pipe_ctx->pipe_dlg_param.vupdate_offset),
                                       static_cast<int>(pipe_ctx->pipe_dlg_param.vupdate_width));
      if (tg->funcs->set_vtg_params) tg->funcs->set_vtg_params(tg, &pipe_ctx->stream->timing, true);
    }
    if (hws->funcs.setup_vupdate_interrupt) hws->funcs.setup_vupdate_interrupt(dc, pipe_ctx);
    if (hws->funcs.blank_pixel_data) hws->funcs.blank_pixel_data(dc, pipe_ctx, blank);
  }

  // Power and clocks are handled on a full update only; smaller updates assume the pipe was
  // enabled by an earlier one.
  if (plane->update_flags.bits.full_update) fe10_enable_plane(dc, pipe_ctx, context);

  fe10_update_hubp_dpp(dc, pipe_ctx, context);

  if (hws->funcs.set_hdr_multiplier) hws->funcs.set_hdr_multiplier(pipe_ctx);

  // Input curves belong to the plane and may change by themselves. The output curve below belongs
  // to the stream and is rewritten only on a full update.
  if ((plane->update_flags.bits.full_update || plane->update_flags.bits.in_transfer_func_change ||
       plane->update_flags.bits.gamma_change) &&
      hws->funcs.set_input_transfer_func)
    hws->funcs.set_input_transfer_func(dc, pipe_ctx, plane);

  if (plane->update_flags.bits.full_update && hws->funcs.set_output_transfer_func)
    hws->funcs.set_output_transfer_func(dc, pipe_ctx, pipe_ctx->stream);
}

// Builds the blending configuration, then either updates the MPCC in place or, on a full update,
// takes it out of the OPP's tree and inserts it afresh.
void dcn10_update_mpcc(dc* dc, pipe_ctx* pipe_ctx) {
  hubp* hp = pipe_ctx->plane_res.hubp;
  const dc_plane_state* plane = pipe_ctx->plane_state;
  mpc* mp = dc->res_pool->mpc;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  if (!hp || !plane || !mp || !opp) return;

  const bool per_pixel_alpha = plane->per_pixel_alpha && pipe_ctx->bottom_pipe;
  mpcc_blnd_cfg cfg = {};
  cfg.global_gain = 0xff;
  // With a global alpha of 0x80, a plane with per-pixel alpha over another pipe gets the combined
  // mode and a gain of 0x80. The same plane with nothing below gets the global mode, gain 0xff and
  // alpha 0x80. Without global alpha the constant alpha is 0xff, fully opaque.
  if (per_pixel_alpha) {
    cfg.pre_multiplied_alpha = is_rgb_cspace(pipe_ctx->stream->output_color_space);
    if (plane->global_alpha) {
      cfg.alpha_mode = MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA_COMBINED_GLOBAL_GAIN;
      cfg.global_gain = plane->global_alpha_value;
    } else {
      cfg.alpha_mode = MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA;
    }
  } else {
    cfg.pre_multiplied_alpha = false;
    cfg.alpha_mode = MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA;
  }
  cfg.global_alpha = plane->global_alpha ? plane->global_alpha_value : 0xff;

  // The MPCC has the same number as the HUBP feeding it. The lookup, the insertion and the
  // background colour below all depend on this one-to-one pairing.
  const int mpcc_id = hp->inst;

  // Nothing about the tree has changed here, so the MPCC keeps its place and the removal and
  // insertion are avoided.
  if (!plane->update_flags.bits.full_update) {
    if (mp->funcs->update_blending) mp->funcs->update_blending(mp, &cfg, mpcc_id);
    if (dc->hwss.update_visual_confirm_color) dc->hwss.update_visual_confirm_color(dc, pipe_ctx, &cfg.black_color, mpcc_id);
    return;
  }

  mpc_tree* tree = &opp->mpc_tree_params;
  // An MPCC still linked in this tree must be unlinked before being inserted again, or it would be
  // in the list twice. When it is not found, the debug check confirms that it is idle.
  mpcc* existing = mp->funcs->get_mpcc_for_dpp ? mp->funcs->get_mpcc_for_dpp(tree, mpcc_id) : nullptr;
  if (existing) {
    if (mp->funcs->remove_mpcc) mp->funcs->remove_mpcc(mp, tree, existing);
  } else if (dc->debug.sanity_checks && mp->funcs->assert_mpcc_idle_before_connect) {
    mp->funcs->assert_mpcc_idle_before_connect(mp, mpcc_id);
  }

  mpcc* inserted =
      mp->funcs->insert_plane ? mp->funcs->insert_plane(mp, tree, &cfg, nullptr, nullptr, hp->inst, mpcc_id) : nullptr;
  if (dc->hwss.update_visual_confirm_color) dc->hwss.update_visual_confirm_color(dc, pipe_ctx, &cfg.black_color, mpcc_id);
  WARN_ON_ONCE(!inserted);
  // The HUBP remembers which OPP and MPCC it now feeds, so that the connection can be found from
  // the HUBP alone.
  hp->opp_id = static_cast<int>(opp->inst);
  hp->mpcc_id = mpcc_id;
}

// Chooses the MPCC background colour, either a debug colour or black in the output colour space,
// and writes it. The colour is also returned through the pointer; in the default case without a
// stream it keeps the caller's value, which dcn10_update_mpcc has zeroed.
void dcn10_update_visual_confirm_color(dc* dc, pipe_ctx* pipe_ctx, tg_color* color, int mpcc_id) {
  switch (static_cast<u32>(dc->debug.visual_confirm)) {
    case VISUAL_CONFIRM_HDR: get_hdr_visual_confirm_color(pipe_ctx, color); break;
    case VISUAL_CONFIRM_SURFACE: get_surface_visual_confirm_color(pipe_ctx, color); break;
    case 9: get_bottom_plane_visual_confirm_color(pipe_ctx, color); break;
    default:
      if (pipe_ctx->stream) color_space_to_black_color(dc, pipe_ctx->stream->output_color_space, color);
      break;
  }
  mpc* mp = dc->res_pool->mpc;
  if (mp && mp->funcs->set_bg_color) mp->funcs->set_bg_color(mp, color, mpcc_id);
}

// Programs the surface address and records it as requested. The plane's address is edited in place
// for stereo: the eye swap is undone before returning, while the conversion of a mono plane to
// stereo stays.
void dcn10_update_plane_addr(const dc* dc, pipe_ctx* pipe_ctx) {
  (void)dc;
  dc_plane_state* plane = pipe_ctx->plane_state;
  hubp* hp = pipe_ctx->plane_res.hubp;
  if (!plane || !hp) return;
  dc_plane_address& addr = plane->address;
  const dc_stream_state* stream = pipe_ctx->stream;

  // The second pipe of a split side-by-side or top-and-bottom stereo plane
  // scans out the right eye.
  bool swapped = false;
  PHYSICAL_ADDRESS_LOC left = {};
  const dc_timing_3d_format fmt3d = stream ? stream->timing.timing_3d_format : TIMING_3D_FORMAT_NONE;
  if (pipe_ctx->top_pipe && pipe_ctx->top_pipe->plane_state == plane && addr.type == PLN_ADDR_TYPE_GRPH_STEREO &&
      (fmt3d == TIMING_3D_FORMAT_SIDE_BY_SIDE || fmt3d == TIMING_3D_FORMAT_TOP_AND_BOTTOM)) {
    left = addr.grph_stereo.left_addr;
    addr.grph_stereo.left_addr = addr.grph_stereo.right_addr;
    swapped = true;
  } else if (stream && stream->view_format != VIEW_3D_FORMAT_NONE && addr.type != PLN_ADDR_TYPE_GRPH_STEREO) {
    // A mono plane on a stereo stream shows the same image to both eyes, so the left addresses are
    // copied to the right. On the next call the type is already stereo and this branch is not
    // taken.
    addr.type = PLN_ADDR_TYPE_GRPH_STEREO;
    addr.grph_stereo.right_addr = addr.grph_stereo.left_addr;
    addr.grph_stereo.right_meta_addr = addr.grph_stereo.left_meta_addr;
  }

  if (hp->funcs->hubp_program_surface_flip_and_addr)
    hp->funcs->hubp_program_surface_flip_and_addr(hp, &addr, plane->flip_immediate);
  // Recorded while a swap is still in effect, so it matches what the hardware was given. An
  // immediate flip does not wait for the frame boundary, so its address counts as current at once.
  plane->status.requested_address = addr;
  if (plane->flip_immediate) plane->status.current_address = addr;

  if (swapped) addr.grph_stereo.left_addr = left;
}

// Polls the HUBP for flip completion and updates the plane's status, then uses the same poll to
// end a temporary ban on self-refresh.
void dcn10_update_pending_status(pipe_ctx* pipe_ctx) {
  dc_plane_state* plane = pipe_ctx->plane_state;
  hubp* hp = pipe_ctx->plane_res.hubp;
  if (!plane || !hp) return;

  const bool flip_pending = hp->funcs->hubp_is_flip_pending ? hp->funcs->hubp_is_flip_pending(hp) : false;
  // The flag is only accumulated here, never cleared: when two pipes show one plane, a pending
  // flip on the first is not hidden by a finished one on the second.
  plane->status.is_flip_pending = plane->status.is_flip_pending || flip_pending;
  if (!flip_pending) plane->status.current_address = plane->status.requested_address;

  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (plane->status.current_address.type == PLN_ADDR_TYPE_GRPH_STEREO && tg && tg->funcs->is_stereo_left_eye)
    plane->status.is_right_eye = !tg->funcs->is_stereo_left_eye(tg);

  dc* dc = plane->ctx ? plane->ctx->dc : nullptr;
  if (!dc || !dc->hwseq || !dc->res_pool) return;
  dce_hwseq_wa_state& wa = dc->hwseq->wa_state;
  if (!wa.sr_off_applied) return;
  timing_generator* tg0 = dc->res_pool->timing_generators[0];
  if (!tg0 || !tg0->funcs->get_vblank_counter) return;
  // Self-refresh stays off until the frame counter moves on from the recorded value: recorded at
  // 120, it remains off while the counter reads 120 and is released at 121. Testing for inequality
  // also works when the counter wraps. The disable_stutter debug option keeps it off.
  if (tg0->funcs->get_vblank_counter(tg0) != wa.sr_off_frame_count) {
    hubbub* hb = dc->res_pool->hubbub;
    if (hb && hb->funcs->set_self_refresh_allowed) hb->funcs->set_self_refresh_allowed(hb, !dc->debug.disable_stutter);
    wa.sr_off_applied = false;
    wa.sr_off_frame_count = 0;
  }
}

// Selects the DPP's degamma from the plane's transfer function and loads the gamma table where the
// format uses one. True means that the kind of curve was accepted, not that a translated curve
// reached the hardware.
bool dcn10_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  dpp* dp = pipe_ctx->plane_res.dpp;
  if (!dp || !plane_state) return false;
  const dc_transfer_func* tf = plane_state->in_transfer_func;
  const dc_gamma* gamma = plane_state->gamma_correction;

  if (gamma && !dc->debug.always_use_regamma && !gamma->is_identity && dce_format_uses_input_lut(plane_state->format) &&
      dp->funcs->dpp_program_input_lut)
    dp->funcs->dpp_program_input_lut(dp, gamma);

  auto set_degamma = [dp](ipp_degamma_mode mode) {
    if (dp->funcs->dpp_set_degamma) dp->funcs->dpp_set_degamma(dp, mode);
  };
  // A curve that cannot be translated is not programmed: the DPP keeps the
  // curve it had rather than a half-built one.
  auto program_curve = [dp, tf]() {
    if (cm_helper_translate_curve_to_degamma_hw_format(tf, &dp->degamma_params) && dp->funcs->dpp_program_degamma_pwl)
      dp->funcs->dpp_program_degamma_pwl(dp, &dp->degamma_params);
  };

  if (!tf) {
    set_degamma(IPP_DEGAMMA_MODE_BYPASS);
  } else if (tf->type == TF_TYPE_PREDEFINED) {
    switch (tf->tf) {
      case TRANSFER_FUNCTION_SRGB: set_degamma(IPP_DEGAMMA_MODE_HW_sRGB); break;
      case TRANSFER_FUNCTION_BT709: set_degamma(IPP_DEGAMMA_MODE_HW_xvYCC); break;
      case TRANSFER_FUNCTION_PQ:
        // PQ is produced from a computed piecewise-linear curve, so the user mode is selected and
        // the points are loaded; sRGB and BT.709 use curves built into the hardware.
        set_degamma(IPP_DEGAMMA_MODE_USER_PWL);
        program_curve();
        break;
      case TRANSFER_FUNCTION_LINEAR: set_degamma(IPP_DEGAMMA_MODE_BYPASS); break;
      // A predefined curve not listed here leaves the degamma mode as it was and reports false.
      default: return false;
    }
  } else if (tf->type == TF_TYPE_BYPASS) {
    set_degamma(IPP_DEGAMMA_MODE_BYPASS);
  } else {
    program_curve();
  }
  return true;
}

bool dcn10_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream) {
  (void)dc;
  dpp* dp = pipe_ctx->plane_res.dpp;
  if (!dp || !stream) return false;
  // The point count is set before the curve is translated into the same parameter record.
  dp->regamma_params.hw_points_num = kRegammaHwPoints;
  const dc_transfer_func* tf = stream->out_transfer_func;
  if (!dp->funcs->dpp_set_regamma_mode) return true;

  // Predefined sRGB uses the built-in curve and needs no points. Other curves are translated, and
  // one that the helper rejects falls back to bypass, in contrast to the input side, which keeps
  // its old curve.
  if (tf && tf->type == TF_TYPE_PREDEFINED && tf->tf == TRANSFER_FUNCTION_SRGB)
    dp->funcs->dpp_set_regamma_mode(dp, nullptr, OPP_REGAMMA_SRGB);
  else if (cm_helper_translate_curve_to_hw_format(tf, &dp->regamma_params, false))
    dp->funcs->dpp_set_regamma_mode(dp, &dp->regamma_params, OPP_REGAMMA_USER);
  else
    dp->funcs->dpp_set_regamma_mode(dp, nullptr, OPP_REGAMMA_BYPASS);
  return true;
}

void dcn10_set_hdr_multiplier(pipe_ctx* pipe_ctx) {
  dpp* dp = pipe_ctx->plane_res.dpp;
  const dc_plane_state* plane = pipe_ctx->plane_state;
  if (!dp || !plane) return;
  u32 multiplier = kHdrMultiplierOne;
  // A multiplier of 0 stands for "not set" and yields 1.0, as a real factor of 0 would turn the
  // plane black. In this format 1.0 is exponent 31 shifted by 12, 0x1F000, so 2.0 becomes 0x20000.
  if (plane->hdr_mult.value != 0) {
    const custom_float_format fmt = {.mantissa_bits = 12, .exponent_bits = 6, .sign = true};
    dcn_convert_to_custom_float(plane->hdr_mult, &fmt, &multiplier);
  }
  if (dp->funcs->dpp_set_hdr_multiplier) dp->funcs->dpp_set_hdr_multiplier(dp, multiplier);
}

void dcn10_program_gamut_remap(pipe_ctx* pipe_ctx) {
  dpp* dp = pipe_ctx->plane_res.dpp;
  if (!dp || !dp->funcs->dpp_set_gamut_remap) return;
  xfm_grph_csc_adjustment adjust = {};
  adjust.gamut_adjust_type = GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS;
  const colorspace_transform* m = nullptr;
  // The stream's matrix takes precedence over the plane's; the two are not combined. With neither
  // enabled, the bypass type set above is programmed, which also removes an earlier remap.
  if (pipe_ctx->stream && pipe_ctx->stream->gamut_remap_matrix.enable_remap)
    m = &pipe_ctx->stream->gamut_remap_matrix;
  else if (pipe_ctx->plane_state && pipe_ctx->plane_state->gamut_remap_matrix.enable_remap)
    m = &pipe_ctx->plane_state->gamut_remap_matrix;
  if (m) {
    adjust.gamut_adjust_type = GRAPHICS_GAMUT_ADJUST_TYPE_SW;
    for (int i = 0; i < 12; ++i) adjust.temperature_matrix[i] = m->matrix[i];
  }
  dp->funcs->dpp_set_gamut_remap(dp, &adjust);
}

void dcn10_program_output_csc(dc* dc, pipe_ctx* pipe_ctx, dc_color_space colorspace, u16* matrix, int opp_id) {
  (void)dc;
  (void)opp_id;
  dpp* dp = pipe_ctx->plane_res.dpp;
  if (!dp || !pipe_ctx->stream) return;

  if (pipe_ctx->stream->csc_color_matrix.enable_adjustment) {
    if (!matrix || !dp->funcs->dpp_set_output_csc_adjustment) return;
    // Entries 3, 7 and 11 are the offsets that end the three rows of four. They are signed, so
    // 0x2000 counts as positive and 0xE000 as negative, and only a positive first offset leads to
    // zeroing.
    if (static_cast<s16>(matrix[3]) > 0 && fe10_rear_plane_needs_zero_offsets(pipe_ctx, colorspace)) {
      const u16 saved[3] = {matrix[3], matrix[7], matrix[11]};
      matrix[3] = matrix[7] = matrix[11] = 0;
      dp->funcs->dpp_set_output_csc_adjustment(dp, matrix);
      // The array belongs to the caller, so the offsets are put back once the zeroed matrix has
      // been programmed.
      matrix[3] = saved[0];
      matrix[7] = saved[1];
      matrix[11] = saved[2];
    } else {
      dp->funcs->dpp_set_output_csc_adjustment(dp, matrix);
    }
    return;
  }
  // Without a custom adjustment the DPP uses its standard matrix for the output colour space.
  if (dp->funcs->dpp_set_output_csc_default) dp->funcs->dpp_set_output_csc_default(dp, colorspace);
}

}  // namespace orv
