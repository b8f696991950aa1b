// The front end of DCN 2.0 pipes (HUBP surface fetch, DPP scaling and
// colour, the MPCC in its OPP's blending tree): bringing it from the current
// state to a new one by comparing the pipes of the two states, blanking and
// disconnecting what goes away and programming each remaining pipe tree
// top-down, touching only what changed; after the unlock, powering down
// removed planes and waiting for new planes' first flips.  Also the per-pipe
// operations this uses and the pipe lock with its global swap lock (GSL)
// groups for immediate flips of split pipes.  The DCN 1.0 sequencer runs the
// same programming through its own program_pipe slot.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/basics/dc_common.h"
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq_internal.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr int kFlipPendingPolls = 100000;  // 1 µs apart: 100 ms
// Passed as the last argument of set_gsl_source_select when a pipe takes a group; releasing the
// group passes 0 in its place.
constexpr u32 kGslReadySignal = 4;
// Groups are numbered from 1 to this value. A pipe's gsl_group of 0 means it holds none, so 0 must
// not be used as a group number.
constexpr int kGslGroups = 3;
// Until this bit is set, dcn20_set_shaper_3dlut treats the table as absent and passes null to the
// DPP.
constexpr u32 kLutStateInitialized = 1u;  // bit of dc_3dlut::state

// Leaves a debug line with function and line number. It does not stop or return, so each user
// picks its own fallback around it.
#define DCN20_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)

// The result bounds loops over arrays of MAX_PIPES entries in both states, so it is clamped to
// that size. Without a resource pool it is 0 and those loops do nothing.
unsigned int pipe_count(const dc* dc) {
  const unsigned int n = dc->res_pool ? dc->res_pool->pipe_count : 0;
  return n < MAX_PIPES ? n : MAX_PIPES;
}

// Polls a HUBP until its flip is no longer pending; false when it never
// was within the bound.
bool wait_flip_done(hubp* h) {
  // With no HUBP, or one that cannot report a pending flip, there is nothing to poll. That counts
  // as done, so callers do not warn about it.
  if (!h || !h->funcs->hubp_is_flip_pending) return true;
  // This spins on the CPU rather than sleeping, so a stuck flip costs the caller the whole bound,
  // and once per pipe when several are waited for in turn.
  for (int i = 0; i < kFlipPendingPolls; ++i) {
    if (!h->funcs->hubp_is_flip_pending(h)) return true;
    udelay(1);
  }
  return false;
}

// Maps the 1-based group number to the pool's 0-based flags: group 1 is gsl_0, group 2 is gsl_1.
// The default arm answers for group 3, so callers must stay within 1 to kGslGroups.
bool gsl_group_taken(const resource_pool* pool, int group) {
  switch (group) {
    case 1: return pool->gsl_groups.gsl_0;
    case 2: return pool->gsl_groups.gsl_1;
    default: return pool->gsl_groups.gsl_2;
  }
}

// Counterpart of gsl_group_taken with the same numbering. Here a number outside 1 to 3 changes
// nothing.
void set_gsl_group_taken(resource_pool* pool, int group, bool taken) {
  switch (group) {
    case 1: pool->gsl_groups.gsl_0 = taken; break;
    case 2: pool->gsl_groups.gsl_1 = taken; break;
    case 3: pool->gsl_groups.gsl_2 = taken; break;
    default: break;
  }
}

// The field list must match the one in take_interdependent. A field compared here but not copied
// there would still differ afterwards, so dcn20_detect_pipe_changes would raise the full
// hubp_rq_dlg_ttu flag along with the interdependent one.
bool dlg_ttu_interdependent_differ(const pipe_ctx* o, const pipe_ctx* n) {
  const dml_dlg_regs& a = o->dlg_regs;
  const dml_dlg_regs& b = n->dlg_regs;
  const dml_ttu_regs& x = o->ttu_regs;
  const dml_ttu_regs& y = n->ttu_regs;
  return a.dst_y_prefetch != b.dst_y_prefetch || a.vratio_prefetch != b.vratio_prefetch ||
         a.vratio_prefetch_c != b.vratio_prefetch_c || a.dst_y_per_vm_vblank != b.dst_y_per_vm_vblank ||
         a.dst_y_per_row_vblank != b.dst_y_per_row_vblank || a.dst_y_per_vm_flip != b.dst_y_per_vm_flip ||
         a.dst_y_per_row_flip != b.dst_y_per_row_flip ||
         a.refcyc_per_meta_chunk_vblank_l != b.refcyc_per_meta_chunk_vblank_l ||
         a.refcyc_per_meta_chunk_vblank_c != b.refcyc_per_meta_chunk_vblank_c ||
         a.refcyc_per_meta_chunk_flip_l != b.refcyc_per_meta_chunk_flip_l ||
         a.refcyc_per_line_delivery_pre_l != b.refcyc_per_line_delivery_pre_l ||
         a.refcyc_per_line_delivery_pre_c != b.refcyc_per_line_delivery_pre_c ||
         x.refcyc_per_req_delivery_pre_l != y.refcyc_per_req_delivery_pre_l ||
         x.refcyc_per_req_delivery_pre_c != y.refcyc_per_req_delivery_pre_c ||
         x.refcyc_per_req_delivery_pre_cur0 != y.refcyc_per_req_delivery_pre_cur0 ||
         x.refcyc_per_req_delivery_pre_cur1 != y.refcyc_per_req_delivery_pre_cur1 ||
         x.min_ttu_vblank != y.min_ttu_vblank || x.qos_level_flip != y.qos_level_flip;
}

// The interdependent fields of `from` copied into the records of `to`.
void take_interdependent(dml_dlg_regs* dlg, dml_ttu_regs* ttu, const pipe_ctx* from) {
  const dml_dlg_regs& b = from->dlg_regs;
  const dml_ttu_regs& y = from->ttu_regs;
  dlg->dst_y_prefetch = b.dst_y_prefetch;
  dlg->vratio_prefetch = b.vratio_prefetch;
  dlg->vratio_prefetch_c = b.vratio_prefetch_c;
  dlg->dst_y_per_vm_vblank = b.dst_y_per_vm_vblank;
  dlg->dst_y_per_row_vblank = b.dst_y_per_row_vblank;
  dlg->dst_y_per_vm_flip = b.dst_y_per_vm_flip;
  dlg->dst_y_per_row_flip = b.dst_y_per_row_flip;
  dlg->refcyc_per_meta_chunk_vblank_l = b.refcyc_per_meta_chunk_vblank_l;
  dlg->refcyc_per_meta_chunk_vblank_c = b.refcyc_per_meta_chunk_vblank_c;
  dlg->refcyc_per_meta_chunk_flip_l = b.refcyc_per_meta_chunk_flip_l;
  dlg->refcyc_per_line_delivery_pre_l = b.refcyc_per_line_delivery_pre_l;
  dlg->refcyc_per_line_delivery_pre_c = b.refcyc_per_line_delivery_pre_c;
  ttu->refcyc_per_req_delivery_pre_l = y.refcyc_per_req_delivery_pre_l;
  ttu->refcyc_per_req_delivery_pre_c = y.refcyc_per_req_delivery_pre_c;
  ttu->refcyc_per_req_delivery_pre_cur0 = y.refcyc_per_req_delivery_pre_cur0;
  ttu->refcyc_per_req_delivery_pre_cur1 = y.refcyc_per_req_delivery_pre_cur1;
  ttu->min_ttu_vblank = y.min_ttu_vblank;
  ttu->qos_level_flip = y.qos_level_flip;
}

bool rect_differs(const rect& a, const rect& b) {
  return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
}

}  // namespace

// Fills new_pipe's update_flags, which the rest of the front end programming reads to decide what
// to touch. Only the new pipe is written. A pipe ends up with no flags, with disable alone, with
// the enable set, or with one flag for each kind of difference found.
void dcn20_detect_pipe_changes(pipe_ctx* old_pipe, pipe_ctx* new_pipe) {
  new_pipe->update_flags.raw = 0;
  pipe_update_flags& f = new_pipe->update_flags;

  // A pipe without a plane in either state keeps all flags clear, so later loops skip it.
  if (!old_pipe->plane_state && !new_pipe->plane_state) return;

  // With no old programming to compare against, every block a plane needs is flagged at once.
  // plane_changed and opp_changed stay clear here, which is why the users of those flags test
  // enable beside them.
  if (!old_pipe->plane_state && new_pipe->plane_state) {
    f.bits.enable = 1;
    f.bits.mpcc = 1;
    f.bits.dppclk = 1;
    f.bits.hubp_interdependent = 1;
    f.bits.hubp_rq_dlg_ttu = 1;
    f.bits.gamut_remap = 1;
    f.bits.scaler = 1;
    f.bits.viewport = 1;
    f.bits.det_size = 1;
    // ODM combine and global sync belong to the timing generator, so only the head pipe of a
    // stream carries them. An overlay below it, or a further ODM slice, does not.
    if (!new_pipe->top_pipe && !new_pipe->prev_odm_pipe) {
      f.bits.odm = 1;
      f.bits.global_sync = 1;
    }
    return;
  }

  // The return leaves disable as the only flag. The remaining work for such a pipe goes through
  // the old state's pipe, which still holds its HUBP, DPP and OPP.
  if (old_pipe->plane_state && !new_pipe->plane_state) {
    f.bits.disable = 1;
    return;
  }

  if (old_pipe->plane_state != new_pipe->plane_state) f.bits.plane_changed = 1;

  if (!new_pipe->top_pipe && !new_pipe->prev_odm_pipe) {
    // The ODM neighbours live in the pipe arrays of two different states, so their pointers would
    // differ even when nothing changed. Their pipe_idx is compared instead. Gaining or losing a
    // neighbour also counts as a change.
    const pipe_ctx* on = old_pipe->next_odm_pipe;
    const pipe_ctx* nn = new_pipe->next_odm_pipe;
    if ((!on) != (!nn) || (on && nn && on->pipe_idx != nn->pipe_idx) ||
        old_pipe->stream_res.opp != new_pipe->stream_res.opp)
      f.bits.odm = 1;

    // These four values are what dcn20_program_pipe sends through program_global_sync.
    // Reprogramming them waits for frame boundaries, so it is worth avoiding when they are equal.
    const dml_pipe_dest_params& a = old_pipe->pipe_dlg_param;
    const dml_pipe_dest_params& b = new_pipe->pipe_dlg_param;
    if (a.vready_offset != b.vready_offset || a.vstartup_start != b.vstartup_start ||
        a.vupdate_offset != b.vupdate_offset || a.vupdate_width != b.vupdate_width)
      f.bits.global_sync = 1;
  }

  if (old_pipe->det_buffer_size_kb != new_pipe->det_buffer_size_kb) f.bits.det_size = 1;
  if (old_pipe->stream_res.opp != new_pipe->stream_res.opp) f.bits.opp_changed = 1;
  if (old_pipe->stream_res.tg != new_pipe->stream_res.tg) f.bits.tg_changed = 1;
  // The MPCC sits in the tree of its OPP, so a new OPP means a different tree, and a new DPP a
  // different input. Either way, updating the blending settings alone would not be enough.
  if (old_pipe->plane_res.dpp != new_pipe->plane_res.dpp || old_pipe->stream_res.opp != new_pipe->stream_res.opp)
    f.bits.mpcc = 1;
  if (old_pipe->plane_res.bw.dppclk_khz != new_pipe->plane_res.bw.dppclk_khz) f.bits.dppclk = 1;
  // The viewports are part of scaler_data, so a viewport change raises scaler here as well as
  // viewport below. A change of ratio or taps alone raises only scaler.
  if (memcmp(&old_pipe->plane_res.scl_data, &new_pipe->plane_res.scl_data, sizeof(scaler_data)) != 0)
    f.bits.scaler = 1;
  if (rect_differs(old_pipe->plane_res.scl_data.viewport, new_pipe->plane_res.scl_data.viewport) ||
      rect_differs(old_pipe->plane_res.scl_data.viewport_c, new_pipe->plane_res.scl_data.viewport_c))
    f.bits.viewport = 1;

  // The interdependent fields are programmed on their own; the full
  // programming is needed only when anything else differs too.
  dml_dlg_regs old_dlg = old_pipe->dlg_regs;
  // These are scratch copies, so the old state's records stay as they are. If only min_ttu_vblank
  // went from 100 to 120, hubp_interdependent is set, the copy takes 120, the memcmp below finds
  // no difference and the full setup is skipped. If rq_regs changed too, both flags are set.
  dml_ttu_regs old_ttu = old_pipe->ttu_regs;
  if (dlg_ttu_interdependent_differ(old_pipe, new_pipe)) {
    f.bits.hubp_interdependent = 1;
    take_interdependent(&old_dlg, &old_ttu, new_pipe);
  }
  if (memcmp(&old_dlg, &new_pipe->dlg_regs, sizeof(old_dlg)) != 0 ||
      memcmp(&old_ttu, &new_pipe->ttu_regs, sizeof(old_ttu)) != 0 ||
      memcmp(&old_pipe->rq_regs, &new_pipe->rq_regs, sizeof(dml_rq_regs)) != 0)
    f.bits.hubp_rq_dlg_ttu = 1;
}

// Returns the largest vready_offset among this pipe and the pipes reached along its four kinds of
// links. The timing generator takes a single value for the group, so it has to suit the latest
// pipe: with 20 on this pipe, 35 on the one below and 28 on the next ODM slice, the result is 35.
int dcn20_calculate_vready_offset_for_group(pipe_ctx* pipe) {
  int vready = int(pipe->pipe_dlg_param.vready_offset);
  const auto take = [&vready](const pipe_ctx* p) {
    if (int(p->pipe_dlg_param.vready_offset) > vready) vready = int(p->pipe_dlg_param.vready_offset);
  };
  // The count ends a walk after MAX_PIPES steps, so links that form a loop cannot hang it. It is
  // reset for each chain.
  int n = 0;
  for (const struct pipe_ctx* p = pipe->bottom_pipe; p && n < int(MAX_PIPES); p = p->bottom_pipe, ++n) take(p);
  n = 0;
  for (const struct pipe_ctx* p = pipe->top_pipe; p && n < int(MAX_PIPES); p = p->top_pipe, ++n) take(p);
  n = 0;
  for (const struct pipe_ctx* p = pipe->next_odm_pipe; p && n < int(MAX_PIPES); p = p->next_odm_pipe, ++n) take(p);
  n = 0;
  for (const struct pipe_ctx* p = pipe->prev_odm_pipe; p && n < int(MAX_PIPES); p = p->prev_odm_pipe, ++n) take(p);
  return vready;
}

#define CTX (hws->ctx)
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

// Powers and clocks a pipe's front end before anything is programmed into it. dcn20_program_pipe
// calls it ahead of dcn20_update_dchubp_dpp, whose register writes need the HUBP and DPP running.
void dcn20_enable_plane(dc* dc, pipe_ctx* pipe_ctx, dc_state* context) {
  (void)context;
  dce_hwseq* hws = dc->hwseq;
  hubp* h = pipe_ctx->plane_res.hubp;
  dpp* d = pipe_ctx->plane_res.dpp;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;

  // A zero register offset means this hardware has no such control, and the power gating step is
  // left out. The clock and init steps below still run.
  if (hws && hws->regs && REG(DC_IP_REQUEST_CNTL)) {
    // The power gating requests are made between setting and clearing IP_REQUEST_EN. Keep both
    // calls inside this pair.
    REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 1);
    if (hws->funcs.dpp_pg_control) hws->funcs.dpp_pg_control(hws, unsigned(d->inst), true);
    if (hws->funcs.hubp_pg_control) hws->funcs.hubp_pg_control(hws, unsigned(h->inst), true);
    REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 0);
    DRM_DEBUG_KMS("Un-gated front end for pipe %d\n", h->inst);
  }

  h->funcs->hubp_clk_cntl(h, true);
  h->funcs->hubp_init(h);
  opp->funcs->opp_pipe_clock_control(opp, true);

  // The aperture is programmed per HUBP, so each newly enabled pipe needs it again. When the
  // address configuration is not valid, the HUBP's settings are left alone.
  if (dc->vm_pa_config.valid) {
    vm_system_aperture_param apt = {};
    apt.sys_default.quad_part = 0;
    apt.sys_low.quad_part = dc->vm_pa_config.system_aperture.start_addr;
    apt.sys_high.quad_part = dc->vm_pa_config.system_aperture.end_addr;
    h->funcs->hubp_set_vm_system_aperture_settings(h, &apt);
  }

  // Only the top pipe raises the flip interrupt, so a plane split over several pipes does not ask
  // for one from each of them.
  if (!pipe_ctx->top_pipe && pipe_ctx->plane_state && pipe_ctx->plane_state->flip_int_enabled &&
      h->funcs->hubp_set_interrupt_bit)
    h->funcs->hubp_set_interrupt_bit(h);
}

#undef CTX
#undef REG
#undef FN

// Places the pipe's MPCC in the blending tree of its OPP, or only refreshes its blending when its
// place has not changed. It runs through the hws update_mpcc slot, after dcn20_update_dchubp_dpp
// has settled any pending disconnect of the same MPCC.
void dcn20_update_mpcc(dc* dc, pipe_ctx* pipe_ctx) {
  hubp* h = pipe_ctx->plane_res.hubp;
  const dc_plane_state* plane = pipe_ctx->plane_state;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  mpc* m = dc->res_pool->mpc;

  mpcc_blnd_cfg cfg = {};
  const bool per_pixel_alpha = plane->per_pixel_alpha;
  // With per-pixel alpha and a global value of 128, the combined mode is used with global_gain and
  // global_alpha both 128. Without per-pixel alpha the same plane uses the global mode with
  // global_alpha 128 and a gain of 0xff. With no global alpha both values are 0xff, which is
  // opaque.
  if (per_pixel_alpha) {
    if (plane->global_alpha) {
      cfg.alpha_mode = MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA_COMBINED_GLOBAL_GAIN;
      cfg.global_gain = plane->global_alpha_value;
    } else {
      cfg.alpha_mode = MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA;
      cfg.global_gain = 0xff;
    }
  } else {
    cfg.alpha_mode = MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA;
    cfg.global_gain = 0xff;
  }
  cfg.global_alpha = plane->global_alpha ? plane->global_alpha_value : 0xff;
  cfg.overlap_only = false;
  cfg.bottom_gain_mode = 0;
  cfg.background_color_bpc = 4;
  cfg.top_gain = 0x1f000;
  cfg.bottom_inside_gain = 0x1f000;
  cfg.bottom_outside_gain = 0x1f000;
  // RGBE with alpha carries no pre-multiplied colour.
  cfg.pre_multiplied_alpha = per_pixel_alpha && plane->format != SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA;

  // MPCCs are paired one to one with HUBPs, so the HUBP instance serves as MPCC id here, in the
  // output gamma code and in the pending-disconnect flags.
  const int mpcc_id = h->inst;

  // An alpha change alone takes this path and leaves the tree untouched. Removing and inserting
  // again is kept for a full update or a pipe whose DPP or OPP changed.
  if (!plane->update_flags.bits.full_update && !pipe_ctx->update_flags.bits.mpcc) {
    m->funcs->update_blending(m, &cfg, mpcc_id);
    if (dc->hwss.update_visual_confirm_color)
      dc->hwss.update_visual_confirm_color(dc, pipe_ctx, &cfg.black_color, mpcc_id);
    return;
  }

  // This is the tree of the new OPP. A pipe that moved from another OPP was already taken out of
  // the old tree by plane_atomic_disconnect in dcn20_program_front_end_for_ctx, so only an entry
  // in this tree is looked for and removed before inserting.
  mpc_tree* tree = &opp->mpc_tree_params;
  mpcc* existing = m->funcs->get_mpcc_for_dpp(tree, mpcc_id);
  if (existing)
    m->funcs->remove_mpcc(m, tree, existing);
  else if (dc->debug.sanity_checks)
    m->funcs->assert_mpcc_idle_before_connect(m, mpcc_id);

  mpcc* inserted = m->funcs->insert_plane(m, tree, &cfg, nullptr, nullptr, h->inst, mpcc_id);
  if (dc->hwss.update_visual_confirm_color)
    dc->hwss.update_visual_confirm_color(dc, pipe_ctx, &cfg.black_color, mpcc_id);
  WARN_ON_ONCE(inserted == nullptr);

  // dcn20_update_dchubp_dpp later passes h->opp_id to program_output_csc, so this must be recorded
  // before its colour step. The MPCC step comes first there for that reason.
  h->opp_id = int(opp->inst);
  h->mpcc_id = mpcc_id;
}

// Only a curve given as distributed points is translated; any other type, or no curve, passes null
// to the DPP. The translated curve is kept in the DPP's own regamma_params, so the pointer handed
// over does not refer to this stack frame.
bool dcn20_set_blend_lut(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  dpp* d = pipe_ctx->plane_res.dpp;
  const pwl_params* lut = nullptr;
  const dc_transfer_func* tf = plane_state->blend_tf;
  if (tf && tf->type == TF_TYPE_DISTRIBUTED_POINTS) {
    cm_helper_translate_curve_to_hw_format(tf, &d->regamma_params, false);
    lut = &d->regamma_params;
  }
  return d->funcs->dpp_program_blnd_lut ? d->funcs->dpp_program_blnd_lut(d, lut) : false;
}

// Programs the shaper first and the 3D LUT after it, each from its own plane setting, so one may
// be present without the other. The return value reports only the 3D LUT, and is false when the
// DPP has no slot for it.
bool dcn20_set_shaper_3dlut(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  dpp* d = pipe_ctx->plane_res.dpp;
  const pwl_params* shaper = nullptr;
  const dc_transfer_func* tf = plane_state->in_shaper_func;
  if (tf && tf->type == TF_TYPE_DISTRIBUTED_POINTS) {
    cm_helper_translate_curve_to_hw_format(tf, &d->shaper_params, true);
    shaper = &d->shaper_params;
  }
  if (d->funcs->dpp_program_shaper_lut) d->funcs->dpp_program_shaper_lut(d, shaper);

  const dc_3dlut* lut = plane_state->lut3d_func;
  const tetrahedral_params* params = (lut && (lut->state & kLutStateInitialized)) ? &lut->lut_3d : nullptr;
  return d->funcs->dpp_program_3dlut ? d->funcs->dpp_program_3dlut(d, params) : false;
}

bool dcn20_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  dce_hwseq* hws = dc->hwseq;
  dpp* d = pipe_ctx->plane_res.dpp;
  if (!d || !plane_state) return false;

  // The shaper, 3D LUT and blend LUT are programmed before the degamma choice and whatever its
  // outcome, so they are updated even when the switch below ends in false. Their results are not
  // passed on.
  if (hws && hws->funcs.set_shaper_3dlut) hws->funcs.set_shaper_3dlut(pipe_ctx, plane_state);
  if (hws && hws->funcs.set_blend_lut) hws->funcs.set_blend_lut(pipe_ctx, plane_state);

  const dc_transfer_func* tf = plane_state->in_transfer_func;
  if (!tf) {
    d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_BYPASS);
    return true;
  }

  switch (tf->type) {
    case TF_TYPE_DISTRIBUTED_POINTS:
      cm_helper_translate_curve_to_degamma_hw_format(tf, &d->degamma_params);
      d->funcs->dpp_program_degamma_pwl(d, &d->degamma_params);
      return true;
    case TF_TYPE_PREDEFINED:
      switch (tf->tf) {
        case TRANSFER_FUNCTION_SRGB: d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_HW_sRGB); break;
        case TRANSFER_FUNCTION_BT709: d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_HW_xvYCC); break;
        // There is no fixed hardware mode used for PQ here: the curve is translated to points and
        // loaded as a user PWL, much like a distributed-points curve. sRGB and BT.709 just select
        // a built-in mode.
        case TRANSFER_FUNCTION_PQ:
          d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_USER_PWL);
          cm_helper_translate_curve_to_degamma_hw_format(tf, &d->degamma_params);
          d->funcs->dpp_program_degamma_pwl(d, &d->degamma_params);
          break;
        case TRANSFER_FUNCTION_LINEAR: d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_BYPASS); break;
        // A predefined curve not listed above leaves the degamma mode as it was and reports
        // failure, unlike an unknown type, which falls back to bypass and reports success.
        default: return false;
      }
      return true;
    case TF_TYPE_BYPASS:
      d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_BYPASS);
      return true;
    default:
      DCN20_BREAK();
      d->funcs->dpp_set_degamma(d, IPP_DEGAMMA_MODE_BYPASS);
      return true;
  }
}

bool dcn20_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream) {
  mpc* m = dc->res_pool->mpc;
  const int mpcc_id = pipe_ctx->plane_res.hubp->inst;
  // The output gamma memory is powered up before set_output_gamma below is called for the same
  // MPCC.
  if (m->funcs->power_on_ogam_lut) m->funcs->power_on_ogam_lut(m, mpcc_id, true);

  const pwl_params* params = nullptr;
  const dc_transfer_func* tf = stream->out_transfer_func;
  // Output gamma applies to the blended result, so only the top pipe gets a curve. Pipes below it
  // pass null params, as does a top pipe whose curve is predefined or fails to translate.
  if (!pipe_ctx->top_pipe && tf) {
    if (tf->type == TF_TYPE_DISTRIBUTED_POINTS) {
      // blender_params is a single buffer in the MPC shared by all pipes. Its content holds only
      // until the next pipe is translated, so it must be used right away, as the call below does.
      if (cm_helper_translate_curve_to_hw_format(tf, &m->blender_params, false)) params = &m->blender_params;
    } else if (tf->type == TF_TYPE_PREDEFINED) {
      // There is no output-gamma ROM: a predefined curve is left in bypass.
      DCN20_BREAK();
    }
  }
  m->funcs->set_output_gamma(m, mpcc_id, params);
  return true;
}

// The matrix is used only when the stream enables its colour adjustment; otherwise the default for
// the colour space is set and the matrix is ignored. The result goes to the OPP given by opp_id,
// while the memory power-up is per MPCC.
void dcn20_program_output_csc(dc* dc, pipe_ctx* pipe_ctx, dc_color_space colorspace, u16* matrix, int opp_id) {
  mpc* m = dc->res_pool->mpc;
  if (m->funcs->power_on_ogam_lut) m->funcs->power_on_ogam_lut(m, pipe_ctx->plane_res.hubp->inst, true);
  if (pipe_ctx->stream->csc_color_matrix.enable_adjustment) {
    if (m->funcs->set_output_csc) m->funcs->set_output_csc(m, opp_id, matrix, MPC_OUTPUT_CSC_COEF_A);
  } else if (m->funcs->set_ocsc_default) {
    m->funcs->set_ocsc_default(m, opp_id, colorspace, MPC_OUTPUT_CSC_COEF_A);
  }
}

void dcn20_update_plane_addr(const dc* dc, pipe_ctx* pipe_ctx) {
  dc_plane_state* plane = pipe_ctx->plane_state;
  if (!plane) return;
  hubp* h = pipe_ctx->plane_res.hubp;
  const dc_stream_state* stream = pipe_ctx->stream;

  // The second half of a split stereo plane scans out the right eye.
  bool swapped = false;
  PHYSICAL_ADDRESS_LOC left = {};
  const dc_timing_3d_format fmt = stream ? stream->timing.timing_3d_format : TIMING_3D_FORMAT_NONE;
  if (pipe_ctx->top_pipe && pipe_ctx->top_pipe->plane_state == plane &&
      plane->address.type == PLN_ADDR_TYPE_GRPH_STEREO &&
      (fmt == TIMING_3D_FORMAT_SIDE_BY_SIDE || fmt == TIMING_3D_FORMAT_TOP_AND_BOTTOM)) {
    left = plane->address.grph_stereo.left_addr;
    plane->address.grph_stereo.left_addr = plane->address.grph_stereo.right_addr;
    swapped = true;
  } else if (stream && stream->view_format != VIEW_3D_FORMAT_NONE &&
             plane->address.type != PLN_ADDR_TYPE_GRPH_STEREO) {
    // A mono plane on a 3D stream shows the same image to both eyes. Unlike the swap above, this
    // rewrite stays in the plane, so the next call finds the type already stereo.
    plane->address.type = PLN_ADDR_TYPE_GRPH_STEREO;
    plane->address.grph_stereo.right_addr = plane->address.grph_stereo.left_addr;
    plane->address.grph_stereo.right_meta_addr = plane->address.grph_stereo.left_meta_addr;
  }

  if (dc->vm_helper) vm_helper_mark_vmid_used(dc->vm_helper, plane->address.vmid, u8(h->inst));

  h->funcs->hubp_program_surface_flip_and_addr(h, &plane->address, plane->flip_immediate);

  // Taken before the swap is undone, so it records what was programmed. An immediate flip is
  // counted as current at once; for any other flip current_address is left unchanged here.
  plane->status.requested_address = plane->address;
  if (plane->flip_immediate) plane->status.current_address = plane->address;

  if (swapped) plane->address.grph_stereo.left_addr = left;
}

// Programs the HUBP, MPCC and DPP of one pipe from its own flags and those of its plane and
// stream. The order matters: clock first, then request timing, blending, scaling, viewport, cursor
// and colour, then surface layout and address, with unblanking last. It needs a plane and a
// stream.
void dcn20_update_dchubp_dpp(dc* dc, pipe_ctx* pipe_ctx, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  hubp* h = pipe_ctx->plane_res.hubp;
  dpp* d = pipe_ctx->plane_res.dpp;
  dc_plane_state* plane = pipe_ctx->plane_state;
  dc_stream_state* stream = pipe_ctx->stream;
  const pipe_update_flags f = pipe_ctx->update_flags;
  const dc_surface_update_flags pf = plane->update_flags;
  const stream_update_flags sf = stream->update_flags;
  bool viewport_changed = false;

  // The DPP clock is set before the DPP writes below, which depend on it.
  if (f.bits.dppclk) d->funcs->dpp_dppclk_control(d, false, true);

  if (f.bits.hubp_rq_dlg_ttu) {
    h->funcs->hubp_vtg_sel(h, u32(pipe_ctx->stream_res.tg->inst));
    h->funcs->hubp_setup(h, &pipe_ctx->dlg_regs, &pipe_ctx->ttu_regs, &pipe_ctx->rq_regs, &pipe_ctx->pipe_dlg_param);
    // Filled by later HUBPs only.
    if (h->funcs->set_unbounded_requesting) h->funcs->set_unbounded_requesting(h, pipe_ctx->unbounded_req);
  }

  // Kept apart from the full setup above so that a change in these fields alone can be programmed
  // without it. When both flags are set, as for a new pipe, it runs second.
  if (f.bits.hubp_interdependent) h->funcs->hubp_setup_interdependent(h, &pipe_ctx->dlg_regs, &pipe_ctx->ttu_regs);

  if (f.bits.enable || f.bits.plane_changed || pf.bits.color_space_change || pf.bits.input_csc_change ||
      pf.bits.coeff_reduction_change || pf.bits.bpp_change) {
    d->funcs->dpp_setup(d, plane->format, EXPANSION_MODE_ZERO, plane->input_csc_color_matrix, plane->color_space,
                        nullptr);
    if (d->funcs->dpp_program_bias_and_scale) {
      dc_bias_and_scale bns = {};
      build_prescale_params(&bns, plane);
      d->funcs->dpp_program_bias_and_scale(d, &bns);
    }
  }

  if (f.bits.mpcc || f.bits.plane_changed || pf.bits.global_alpha_change || pf.bits.per_pixel_alpha_change) {
    const int mpcc_id = h->inst;
    // The id indexes mpcc_disconnect_pending, so an id out of range skips the search.
    if (mpcc_id >= 0 && mpcc_id < MAX_MPCC) {
      // The MPCC may last have been in another OPP's tree, so every OPP is searched for a pending
      // disconnect. It has to be idle before update_mpcc can insert it again, and clearing the
      // flag marks the old disconnect as finished.
      for (unsigned int j = 0; j < pipe_count(dc); ++j) {
        output_pixel_processor* opp = dc->res_pool->opps[j];
        if (opp && opp->mpcc_disconnect_pending[mpcc_id]) {
          dc->res_pool->mpc->funcs->assert_idle_mpcc(dc->res_pool->mpc, mpcc_id);
          opp->mpcc_disconnect_pending[mpcc_id] = false;
          break;
        }
      }
    }
    if (hws && hws->funcs.update_mpcc) hws->funcs.update_mpcc(dc, pipe_ctx);
  }

  if (f.bits.scaler || pf.bits.scaling_change || pf.bits.position_change || pf.bits.per_pixel_alpha_change ||
      sf.bits.scaling) {
    // Alpha is kept in the line buffer only when the plane blends per pixel. It is set here
    // because the scaler setup reads it, which is also why a per_pixel_alpha_change alone leads
    // into this block.
    pipe_ctx->plane_res.scl_data.lb_params.alpha_en = plane->per_pixel_alpha;
    WARN_ON_ONCE(pipe_ctx->plane_res.scl_data.lb_params.depth != LB_PIXEL_DEPTH_36BPP);
    d->funcs->dpp_set_scaler(d, &pipe_ctx->plane_res.scl_data);
  }

  // When the current state is programmed in place, old and new pipe are the same object and the
  // comparison finds no difference. The surface and stream flags are then the only sign that the
  // viewport moved.
  if (f.bits.viewport ||
      (context == dc->current_state && (pf.bits.position_change || pf.bits.scaling_change || sf.bits.scaling))) {
    h->funcs->mem_program_viewport(h, &pipe_ctx->plane_res.scl_data.viewport,
                                   &pipe_ctx->plane_res.scl_data.viewport_c);
    viewport_changed = true;
  }

  // The cursor is programmed per pipe and depends on its viewport and scaling, so it is set again
  // after those. A zero cursor address means no cursor is set and nothing is done.
  if ((f.bits.enable || f.bits.opp_changed || f.bits.scaler || viewport_changed) &&
      stream->cursor_attributes.address != 0) {
    if (dc->hwss.set_cursor_position) dc->hwss.set_cursor_position(pipe_ctx);
    if (dc->hwss.set_cursor_attribute) dc->hwss.set_cursor_attribute(pipe_ctx);
    if (dc->hwss.set_cursor_sdr_white_level) dc->hwss.set_cursor_sdr_white_level(pipe_ctx);
  }

  if (f.bits.enable || f.bits.opp_changed || f.bits.plane_changed || sf.bits.gamut_remap || sf.bits.out_csc) {
    if (dc->hwss.program_gamut_remap) dc->hwss.program_gamut_remap(pipe_ctx);
    // The slot takes the matrix as the output CSC's 2.13 register words.
    u16 matrix[12] = {};
    // In 2.13 format a coefficient of 1.0 is 0x2000.
    convert_float_matrix(matrix, stream->csc_color_matrix.matrix, 12);
    if (dc->hwss.program_output_csc)
      dc->hwss.program_output_csc(dc, pipe_ctx, stream->output_color_space, matrix, h->opp_id);
  }

  if (f.bits.enable || f.bits.opp_changed || f.bits.plane_changed || pf.bits.pixel_format_change ||
      pf.bits.horizontal_mirror_change || pf.bits.rotation_change || pf.bits.swizzle_change || pf.bits.dcc_change ||
      pf.bits.bpp_change || pf.bits.scaling_change || pf.bits.plane_size_change) {
    // A local copy, so the plane keeps its own size. The surface size is replaced by this pipe's
    // viewport, so each half of a split plane is configured for the part it fetches.
    plane_size size = plane->plane_size;
    size.surface_size = pipe_ctx->plane_res.scl_data.viewport;
    h->funcs->hubp_program_surface_config(h, plane->format, &plane->tiling_info, &size, plane->rotation, &plane->dcc,
                                          plane->horizontal_mirror, 0);
    // dcn20_disable_plane skips a HUBP marked as power gated. Without clearing the mark here, a
    // pipe brought back into use would not be powered down later.
    h->power_gated = false;
  }

  if ((f.bits.enable || f.bits.plane_changed || pf.bits.addr_update) && hws && hws->funcs.update_plane_addr)
    hws->funcs.update_plane_addr(dc, pipe_ctx);

  // Unblanking comes last, so the HUBP does not start to fetch before its address, layout and
  // viewport are in place.
  if (f.bits.enable) h->funcs->set_blank(h, false);
}

// Brings one pipe to its new state. Work that belongs to the whole stream is done on the head pipe
// only and before the pipe's own blocks; the front end is powered before it is programmed, and
// transfer functions and output formatting follow.
void dcn20_program_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  const pipe_update_flags f = pipe_ctx->update_flags;
  dc_plane_state* plane = pipe_ctx->plane_state;
  dc_stream_state* stream = pipe_ctx->stream;
  const bool head = !pipe_ctx->top_pipe && !pipe_ctx->prev_odm_pipe;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  hubbub* hub = dc->res_pool->hubbub;

  if (head && (f.bits.enable || stream->update_flags.bits.abm_level) && hws && hws->funcs.blank_pixel_data)
    hws->funcs.blank_pixel_data(dc, pipe_ctx, !plane->visible);

  if (head && f.bits.global_sync) {
    // Waiting for blanking and then for active video lets a frame start pass after the new sync
    // values are written and before set_vtg_params uses the timing. This can take around a frame,
    // which is why it depends on global_sync.
    const dml_pipe_dest_params& dlg = pipe_ctx->pipe_dlg_param;
    tg->funcs->program_global_sync(tg, dcn20_calculate_vready_offset_for_group(pipe_ctx), int(dlg.vstartup_start),
                                   int(dlg.vupdate_offset), int(dlg.vupdate_width));
    tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
    tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
    tg->funcs->set_vtg_params(tg, &stream->timing, true);
    if (hws && hws->funcs.setup_vupdate_interrupt) hws->funcs.setup_vupdate_interrupt(dc, pipe_ctx);
  }

  if (f.bits.odm && hws && hws->funcs.update_odm) hws->funcs.update_odm(dc, context, pipe_ctx);

  if (f.bits.enable) {
    dcn20_enable_plane(dc, pipe_ctx, context);
    using propagate_fn = void (*)(hubbub*);
    // The slot after apply_DEDCN21_147_wa, filled by later hubs only.
    if (hub && hub->funcs->slot13) reinterpret_cast<propagate_fn>(hub->funcs->slot13)(hub);
  }

  if (f.bits.det_size && hub && hub->funcs->program_det_size)
    hub->funcs->program_det_size(hub, pipe_ctx->plane_res.hubp->inst, unsigned(pipe_ctx->det_buffer_size_kb));

  // Any flag on the pipe, plane or stream is enough to enter, and the function then picks its own
  // steps. A pipe with nothing changed costs no register writes here.
  if (f.raw || plane->update_flags.raw || stream->update_flags.raw) dcn20_update_dchubp_dpp(dc, pipe_ctx, context);

  if ((f.bits.enable || plane->update_flags.bits.hdr_mult) && hws && hws->funcs.set_hdr_multiplier)
    hws->funcs.set_hdr_multiplier(pipe_ctx);

  if ((f.bits.enable || plane->update_flags.bits.in_transfer_func_change || plane->update_flags.bits.gamma_change) &&
      hws && hws->funcs.set_input_transfer_func)
    hws->funcs.set_input_transfer_func(dc, pipe_ctx, plane);

  if ((f.bits.enable || stream->update_flags.bits.out_tf) && hws && hws->funcs.set_output_transfer_func)
    hws->funcs.set_output_transfer_func(dc, pipe_ctx, stream);

  if (f.bits.enable || f.bits.opp_changed) {
    output_pixel_processor* opp = pipe_ctx->stream_res.opp;
    opp->funcs->opp_set_dyn_expansion(opp, COLOR_SPACE_YCBCR601, u32(stream->timing.display_color_depth),
                                      u32(stream->signal));
    opp->funcs->opp_program_fmt(opp, &stream->bit_depth_params, &stream->clamping);
  }
}

// Runs under the pipe lock in four steps: carry over lock groups, compare the states, blank and
// disconnect old pipes, then program the new trees. Removed planes are only disconnected here;
// dcn20_post_unlock_program_front_end powers them down, using the same update_flags, so those must
// survive until then.
void dcn20_program_front_end_for_ctx(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  const unsigned int n = pipe_count(dc);
  struct pipe_ctx* cur = dc->current_state->res_ctx.pipe_ctx;
  struct pipe_ctx* nu = context->res_ctx.pipe_ctx;

  // A stream that stays keeps its swap-lock group.
  for (unsigned int i = 0; i < n; ++i)
    if (nu[i].stream == cur[i].stream) nu[i].stream_res.gsl_group = cur[i].stream_res.gsl_group;

  if (dc->hwss.program_triplebuffer && dc->debug.enable_tri_buf) {
    for (unsigned int i = 0; i < n; ++i) {
      struct pipe_ctx* p = &nu[i];
      if (!p->plane_state || p->top_pipe || p->prev_odm_pipe) continue;
      WARN_ON_ONCE(p->plane_state->triplebuffer_flips);
      dc->hwss.program_triplebuffer(dc, p, p->plane_state->triplebuffer_flips);
    }
  }

  // All pipes are compared before any is touched, since the loops below act on several pipes and
  // rely on complete flags.
  for (unsigned int i = 0; i < n; ++i) dcn20_detect_pipe_changes(&cur[i], &nu[i]);

  // Blank streams whose planes all go before their front ends are taken.
  for (unsigned int i = 0; i < n; ++i) {
    struct pipe_ctx* p = &nu[i];
    if (p->update_flags.bits.disable && !p->top_pipe && !p->prev_odm_pipe && p->stream && hws &&
        hws->funcs.blank_pixel_data)
      hws->funcs.blank_pixel_data(dc, p, true);
  }

  hubbub* hub = dc->res_pool->hubbub;
  for (unsigned int i = 0; i < n; ++i) {
    // A pipe that moves to another OPP also has to leave its old tree before update_mpcc inserts
    // it in the new one. The old state's pipe is passed because it still names the old OPP. Only a
    // removed pipe gives up its detile buffer, by a size of 0.
    if (!nu[i].update_flags.bits.disable && !nu[i].update_flags.bits.opp_changed) continue;
    if (nu[i].update_flags.bits.disable && hub && hub->funcs->program_det_size && cur[i].plane_res.hubp)
      hub->funcs->program_det_size(hub, cur[i].plane_res.hubp->inst, 0);
    if (hws && hws->funcs.plane_atomic_disconnect) hws->funcs.plane_atomic_disconnect(dc, &cur[i]);
    DRM_DEBUG_KMS("Reset mpcc for pipe %d\n", int(cur[i].pipe_idx));
  }

  for (unsigned int i = 0; i < n; ++i) {
    struct pipe_ctx* top = &nu[i];
    // Each pipe without a top pipe starts a walk, including further ODM slices, which have trees
    // of their own. Pipes below are reached through bottom_pipe, so a pipe is not programmed
    // twice.
    if (!top->plane_state || top->top_pipe) continue;
    int guard = 0;
    for (struct pipe_ctx* p = top; p && guard < int(MAX_PIPES); p = p->bottom_pipe, ++guard) {
      if (hws && hws->funcs.program_pipe)
        hws->funcs.program_pipe(dc, p, context);
      else
        dcn20_program_pipe(dc, p, context);
    }
    dc_stream_state* s = top->stream;
    if (!top->prev_odm_pipe && s && s->num_wb_info > 0 &&
        (top->update_flags.raw || top->plane_state->update_flags.raw || s->update_flags.raw) && hws &&
        hws->funcs.program_all_writeback_pipes_in_tree)
      hws->funcs.program_all_writeback_pipes_in_tree(dc, s, context);
  }
}

// Runs after the unlock, since the hardware takes up the disconnects only then and a removed pipe
// may be in use until that point. It reads the update_flags left by
// dcn20_program_front_end_for_ctx.
void dcn20_post_unlock_program_front_end(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  const unsigned int n = pipe_count(dc);
  struct pipe_ctx* cur = dc->current_state->res_ctx.pipe_ctx;
  struct pipe_ctx* nu = context->res_ctx.pipe_ctx;

  // Uses the new state's flags but the old state's pipes, which still hold the resources. With
  // dcn20_disable_plane in the slot a second run does nothing, because the first one cleared the
  // pipe's HUBP pointer.
  const auto disable_removed = [&]() {
    for (unsigned int i = 0; i < n; ++i)
      if (nu[i].update_flags.bits.disable && dc->hwss.disable_plane) dc->hwss.disable_plane(dc, &cur[i]);
  };
  disable_removed();

  // New planes: wait for their first flip to land.
  for (unsigned int i = 0; i < n; ++i) {
    struct pipe_ctx* p = &nu[i];
    // A flip that does not land in time is not reported; after the bound the sequence simply goes
    // on.
    if (p->plane_state && !p->top_pipe && p->update_flags.bits.enable) wait_flip_done(p->plane_res.hubp);
  }

  for (unsigned int i = 0; i < n; ++i) {
    struct pipe_ctx* p = &nu[i];
    // For a pipe marked this way, the OPP's blanking must be complete before its HUBP and those
    // below are blanked, so the stop in fetching does not show. The mark is cleared so it is
    // handled once.
    if (!p->vtp_locked) continue;
    if (hws && hws->funcs.wait_for_blank_complete) hws->funcs.wait_for_blank_complete(p->stream_res.opp);
    p->plane_res.hubp->funcs->set_blank(p->plane_res.hubp, true);
    p->vtp_locked = false;
    int guard = 0;
    for (struct pipe_ctx* b = p->bottom_pipe; b && guard < int(MAX_PIPES); b = b->bottom_pipe, ++guard)
      b->plane_res.hubp->funcs->set_blank(b->plane_res.hubp, true);
    disable_removed();
  }

  hubbub* hub = dc->res_pool->hubbub;
  if (hws && hws->wa.wa_dedcn21_147 && hub && hub->funcs->apply_DEDCN21_147_wa) hub->funcs->apply_DEDCN21_147_wa(hub);

  // Applies when the first stream goes from one plane to several, for example from 1 to 2.
  // Self-refresh is turned off, and the frame count is recorded with the flag so that the time of
  // the change is known. Without a counter, 0 is recorded.
  if (hws && hws->wa.wa_no_self_refresh_mpo_transition && dc->current_state->stream_count > 0 &&
      context->stream_count > 0 && dc->current_state->stream_status[0].plane_count == 1 &&
      context->stream_status[0].plane_count > 1) {
    if (hub && hub->funcs->set_self_refresh_allowed) hub->funcs->set_self_refresh_allowed(hub, false);
    hws->wa_state.sr_off_applied = true;
    timing_generator* tg0 = dc->res_pool->timing_generators[0];
    hws->wa_state.sr_off_frame_count = (tg0 && tg0->funcs->get_vblank_counter) ? tg0->funcs->get_vblank_counter(tg0)
                                                                               : 0;
  }
}

// Takes or releases one of the three swap-lock groups for a pipe. The pipe's gsl_group and the
// pool's flag must change together: the first says which group to release, the second keeps other
// pipes off it.
void dcn20_setup_gsl_group_as_lock(const dc* dc, pipe_ctx* pipe_ctx, bool enable) {
  resource_pool* pool = dc->res_pool;
  gsl_params params = {};
  int group = 0;

  if (enable) {
    // A pipe that already holds a group keeps it, so repeated calls do not use up a second one.
    if (pipe_ctx->stream_res.gsl_group != 0) return;
    // The lowest free group wins. With group 1 taken, the pipe gets 2, gsl_1 is marked and gsl1_en
    // is set along with the master enable.
    for (int g = 1; g <= kGslGroups; ++g) {
      if (!gsl_group_taken(pool, g)) {
        group = g;
        break;
      }
    }
    // With all groups in use the pipe goes on without one, and its gsl_group of 0 lets a later
    // lock try again.
    if (group == 0) {
      WARN_ON_ONCE(true);
      pipe_ctx->stream_res.gsl_group = 0;
      DCN20_BREAK();
      return;
    }
    pipe_ctx->stream_res.gsl_group = u8(group);
    set_gsl_group_taken(pool, group, true);
    params.gsl0_en = group == 1;
    params.gsl1_en = group == 2;
    params.gsl2_en = group == 3;
    params.gsl_master_en = 1;
  } else {
    // On release params stays all zero, so set_gsl turns off every group enable and the master for
    // this timing generator. The number is read before it is cleared, because the source select
    // below still needs it.
    group = pipe_ctx->stream_res.gsl_group;
    if (group == 0) return;
    pipe_ctx->stream_res.gsl_group = 0;
    set_gsl_group_taken(pool, group, false);
  }

  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (tg->funcs->set_gsl) {
    tg->funcs->set_gsl(tg, &params);
    if (tg->funcs->set_gsl_source_select)
      tg->funcs->set_gsl_source_select(tg, group, enable ? kGslReadySignal : 0);
  } else {
    DCN20_BREAK();
  }
}

// Locks or unlocks the whole tree through its top pipe; calls for other pipes return at once.
// Group changes are made before the lock or unlock itself. A split pipe with immediate flips takes
// a group on locking and keeps it over unlocking, until the flips stop being immediate.
void dcn20_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock) {
  if (!pipe || pipe->top_pipe) return;

  // Without a group the top pipe's plane alone decides. While a group is held, one immediate plane
  // anywhere in the tree is enough, so the group is not dropped at this point while part of the
  // tree still flips immediately.
  bool flip_immediate = pipe->plane_state && pipe->plane_state->flip_immediate;
  if (pipe->stream_res.gsl_group != 0) {
    int guard = 0;
    for (struct pipe_ctx* b = pipe->bottom_pipe; b && !flip_immediate && guard < int(MAX_PIPES); b = b->bottom_pipe, ++guard)
      flip_immediate = b->plane_state && b->plane_state->flip_immediate;
  }

  if (lock && flip_immediate) {
    // Pending immediate flips land before the lock changes anything.
    bool ok = wait_flip_done(pipe->plane_res.hubp);
    int guard = 0;
    for (struct pipe_ctx* b = pipe->bottom_pipe; b && guard < int(MAX_PIPES); b = b->bottom_pipe, ++guard)
      if (b->plane_state && b->plane_state->flip_immediate) ok = wait_flip_done(b->plane_res.hubp) && ok;
    WARN_ON_ONCE(!ok);
  }

  // A single pipe with immediate flips has nothing to synchronise with and needs no group.
  // Otherwise a call is made only when the flip type and the held group disagree, so locking again
  // with the same type changes nothing.
  if (lock && (pipe->bottom_pipe || !flip_immediate)) {
    const bool has_group = pipe->stream_res.gsl_group != 0;
    if ((flip_immediate && !has_group) || (!flip_immediate && has_group))
      dcn20_setup_gsl_group_as_lock(dc, pipe, flip_immediate);
  }

  // Now every plane must be immediate, not just one. With a group held, the top immediate and the
  // bottom not, the check above keeps the group on locking, while this one gives false, so the
  // unlock releases it.
  if (pipe->plane_state) {
    flip_immediate = pipe->plane_state->flip_immediate;
    int guard = 0;
    for (struct pipe_ctx* b = pipe->bottom_pipe; b && flip_immediate && guard < int(MAX_PIPES); b = b->bottom_pipe, ++guard)
      if (b->plane_state) flip_immediate = b->plane_state->flip_immediate;
  }

  if (!lock && pipe->stream_res.gsl_group != 0 && pipe->plane_state && !flip_immediate)
    dcn20_setup_gsl_group_as_lock(dc, pipe, false);

  // The lock and the matching unlock each choose their path from these same tests.
  // triplebuffer_flips must therefore not change between the two, or the unlock would go to a
  // different mechanism than the lock.
  const bool triple = pipe->plane_state && pipe->plane_state->triplebuffer_flips;
  timing_generator* tg = pipe->stream_res.tg;
  if (pipe->stream && dmub_hw_lock_mgr_is_required(pipe->stream->link)) {
    dmub_hw_lock_inst_flags inst = {};
    inst.otg_inst = u8(tg->inst);
    const u8 locks = u8(DMUB_HW_LOCK_PIPE | (triple ? DMUB_HW_LOCK_TRIPLE_BUFFER : 0));
    dmub_hw_lock_mgr_cmd(dc->ctx->dmub_srv, lock, locks, &inst);
  } else if (triple) {
    if (lock)
      tg->funcs->triplebuffer_lock(tg);
    else
      tg->funcs->triplebuffer_unlock(tg);
  } else {
    if (lock)
      tg->funcs->lock(tg);
    else
      tg->funcs->unlock(tg);
  }
}

void dcn20_set_flip_control_gsl(pipe_ctx* pipe_ctx, bool flip_immediate) {
  if (pipe_ctx && pipe_ctx->plane_res.hubp && pipe_ctx->plane_res.hubp->funcs->hubp_set_flip_control_surface_gsl)
    pipe_ctx->plane_res.hubp->funcs->hubp_set_flip_control_surface_gsl(pipe_ctx->plane_res.hubp, flip_immediate);
}

void dcn20_program_triple_buffer(const dc* dc, pipe_ctx* pipe_ctx, bool enable_triple_buffer) {
  (void)dc;
  hubp* h = pipe_ctx->plane_res.hubp;
  if (h && h->funcs && h->funcs->hubp_enable_triple_buffer) h->funcs->hubp_enable_triple_buffer(h, enable_triple_buffer);
}

// Takes a disconnected pipe out of use and empties its context. Everything that needs the pipe's
// resources comes before the clearing at the end.
void dcn20_plane_atomic_disable(dc* dc, pipe_ctx* pipe_ctx) {
  dce_hwseq* hws = dc->hwseq;
  hubp* h = pipe_ctx->plane_res.hubp;
  dpp* d = pipe_ctx->plane_res.dpp;

  // The MPCC must have let go of the pipe before its clocks stop, since it may still be reading
  // pixels from it.
  if (dc->hwss.wait_for_mpcc_disconnect) dc->hwss.wait_for_mpcc_disconnect(dc, dc->res_pool, pipe_ctx);
  // The group is released while stream_res still holds the timing generator and the group number;
  // both are cleared below.
  if (pipe_ctx->stream_res.gsl_group != 0) dcn20_setup_gsl_group_as_lock(dc, pipe_ctx, false);
  if (dc->hwss.set_flip_control_gsl) dc->hwss.set_flip_control_gsl(pipe_ctx, false);

  h->funcs->hubp_clk_cntl(h, false);
  d->funcs->dpp_dppclk_control(d, false, false);
  h->power_gated = true;
  if (hws && hws->funcs.plane_atomic_power_down) hws->funcs.plane_atomic_power_down(dc, d, h);

  pipe_ctx->stream = nullptr;
  pipe_ctx->stream_res = {};
  pipe_ctx->plane_res = {};
  pipe_ctx->top_pipe = nullptr;
  pipe_ctx->bottom_pipe = nullptr;
  pipe_ctx->plane_state = nullptr;
}

void dcn20_disable_plane(dc* dc, pipe_ctx* pipe_ctx) {
  hubp* h = pipe_ctx->plane_res.hubp;
  // Covers a pipe that had no front end, one already powered down, and a second call for the same
  // pipe, whose HUBP pointer dcn20_plane_atomic_disable has cleared.
  if (!h || h->power_gated) return;
  const int idx = pipe_ctx->pipe_idx;
  dcn20_plane_atomic_disable(dc, pipe_ctx);
  DRM_DEBUG_KMS("Power down front end %d\n", idx);
}

}  // namespace orv
