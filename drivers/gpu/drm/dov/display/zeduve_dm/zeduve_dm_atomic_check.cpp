// The display manager's atomic check: runs the DRM helpers' mode-set check,
// pulls every object a change affects into the transaction, keeps the
// private validation context in step with the DRM states through the CRTC
// and plane passes, and validates that context as a whole whenever it
// changed or needs the global locks.  A transaction that only flips planes
// keeps the Display Core's current context (a fast update).  Also the CRTC
// and connector helper checks that the DRM helpers call back.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_glue.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_color.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_dsc.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "include/drm/drm_modes.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_blend.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"

namespace orv {

namespace {

// How long the global lock waits for each outstanding commit's hardware
// programming and for its flip.
constexpr long kCommitWaitTicks = 10 * HZ;

// Pulls the CRTCs that share a DSC-capable MST topology with a CRTC that
// needs a modeset into the transaction.
int add_affected_mst_dsc_crtcs(drm_atomic_state* state, drm_crtc* crtc) {
  for (int i = 0; i < state->num_connector; ++i) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    const drm_connector_state* new_state = state->connectors[i].new_state;
    const drm_connector_state* old_state = state->connectors[i].old_state;
    const drm_crtc* on = new_state->crtc ? new_state->crtc : old_state->crtc;
    if (on != crtc) continue;
    const zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
    if (!dm_check_is_mst_port_connector(aconnector)) continue;
    const zeduve_dm_connector* master = aconnector->mst_port;
    if (!master->dp || !master->mst_mgr_initialized) return 0;
    return drm_dp_mst_add_affected_dsc_crtcs(state, &master->dp->mst_mgr);
  }
  return 0;
}

// Waits for every CRTC's newest commit to finish programming the hardware
// and to flip.  A time-out is logged and the check goes on; an interrupted
// wait stops it.
int wait_for_outstanding_commits(drm_device* dev) {
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    spin_lock_irq(&crtc->commit_lock);
    drm_crtc_commit* commit = list_first_entry_or_null(&crtc->commit_list, drm_crtc_commit, commit_entry);
    if (commit) drm_crtc_commit_get(commit);
    spin_unlock_irq(&crtc->commit_lock);
    if (!commit) continue;
    long ret = wait_for_completion_interruptible_timeout(&commit->hw_done, kCommitWaitTicks);
    if (ret > 0) ret = wait_for_completion_interruptible_timeout(&commit->flip_done, kCommitWaitTicks);
    if (ret == 0) DRM_ERROR("[CRTC:%d:%s] hw_done or flip_done timed out\n", crtc->base.id, crtc->name);
    drm_crtc_commit_put(commit);
    if (ret < 0) return static_cast<int>(ret);
  }
  return 0;
}

// Sets the slots of the MST ports whose streams the DSC search compressed,
// and releases DSC on the others.
int update_mst_dsc_slots(drm_atomic_state* state, const dc_state* context, const dm_dsc_fairness_vars* vars) {
  for (int i = 0; i < state->num_connector; ++i) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    drm_connector_state* new_con_state = state->connectors[i].new_state;
    if (!new_con_state->crtc) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
    if (!dm_check_is_mst_port_connector(aconnector)) continue;
    dm_connector_state* dm_con_state = to_dm_connector_state(new_con_state);

    const dc_stream_state* stream = nullptr;
    for (u32 j = 0; j < context->stream_count && j < MAX_STREAMS; ++j) {
      if (context->streams[j] && context->streams[j]->dm_stream_context == aconnector) {
        stream = context->streams[j];
        break;
      }
    }
    if (!stream) continue;

    if (stream->timing.flags.DSC) {
      int pbn = 0;
      const int count = context->stream_count < DM_MST_DSC_MAX_STREAMS ? context->stream_count : DM_MST_DSC_MAX_STREAMS;
      for (int j = 0; j < count; ++j) {
        if (vars[j].aconnector == aconnector) {
          pbn = vars[j].pbn;
          break;
        }
      }
      const int pbn_div = dm_mst_pbn_divider(stream->link);
      const int slots = drm_dp_mst_atomic_enable_dsc(state, aconnector->port, pbn, pbn_div, true);
      if (slots < 0) return slots;
      dm_con_state->vcpi_slots = slots;
      dm_con_state->pbn = static_cast<u64>(pbn);
    } else {
      (void)drm_dp_mst_atomic_enable_dsc(state, aconnector->port, static_cast<int>(dm_con_state->pbn), 0, false);
    }
  }
  return 0;
}

// Drops the display manager's private state from a transaction that keeps
// the current context: the commit then finds none.
void drop_private_state(drm_atomic_state* state) {
  for (int i = 0; i < state->num_private_objs; ++i) {
    drm_private_obj* obj = state->private_objs[i].ptr;
    if (!obj || obj->funcs->atomic_destroy_state != dm_atomic_destroy_state) continue;
    dm_atomic_destroy_state(obj, state->private_objs[i].state);
    const int last = state->num_private_objs - 1;
    if (i != last) state->private_objs[i] = state->private_objs[last];
    state->private_objs[last] = {};
    state->num_private_objs--;
    return;
  }
}

}  // namespace

int zeduve_dm_atomic_check(drm_device* dev, drm_atomic_state* state) {
  zeduve_device* adev = drm_to_adev(dev);
  dc* dc = adev->dm.dc;
  const int num_crtc = dev->mode_config.num_crtc;
  const int num_plane = dev->mode_config.num_total_plane;
  dm_dsc_fairness_vars vars[DM_MST_DSC_MAX_STREAMS] = {};
  bool lock_and_validation_needed = false;
  int ret = drm_atomic_helper_check_modeset(dev, state);
  if (ret) goto fail;

  // A changed ABM level or scaling mode re-times the CRTC.
  for (int i = 0; i < state->num_connector; ++i) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    drm_connector_state* new_con_state = state->connectors[i].new_state;
    if (!new_con_state->crtc) continue;
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, new_con_state->crtc);
    if (IS_ERR(crtc_state)) {
      ret = PTR_ERR(crtc_state);
      goto fail;
    }
    const dm_connector_state* dm_new = to_dm_connector_state(new_con_state);
    const dm_connector_state* dm_old = to_dm_connector_state(state->connectors[i].old_state);
    if (dm_new->abm_level != dm_old->abm_level || dm_new->scaling != dm_old->scaling)
      crtc_state->connectors_changed = true;
  }

  if (dc_resource_is_dsc_encoding_supported(dc)) {
    for (int i = 0; i < num_crtc; ++i) {
      drm_crtc* crtc = state->crtcs[i].ptr;
      if (!crtc || !drm_atomic_crtc_needs_modeset(state->crtcs[i].new_state)) continue;
      ret = add_affected_mst_dsc_crtcs(state, crtc);
      if (ret) goto fail;
    }
  }

  for (int i = 0; i < num_crtc; ++i) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    drm_crtc_state* old_crtc_state = state->crtcs[i].old_state;
    drm_crtc_state* new_crtc_state = state->crtcs[i].new_state;
    const dm_crtc_state* dm_old_crtc_state = to_dm_crtc_state(old_crtc_state);
    if (!drm_atomic_crtc_needs_modeset(new_crtc_state) && !new_crtc_state->color_mgmt_changed &&
        old_crtc_state->vrr_enabled == new_crtc_state->vrr_enabled && !dm_old_crtc_state->dsc_force_changed)
      continue;
    ret = dm_verify_lut_sizes(new_crtc_state);
    if (ret) goto fail;
    if (!new_crtc_state->enable) continue;
    ret = drm_atomic_add_affected_connectors(state, crtc);
    if (ret) return ret;
    ret = drm_atomic_add_affected_planes(state, crtc);
    if (ret) goto fail;
    if (dm_old_crtc_state->dsc_force_changed) new_crtc_state->mode_changed = true;
  }

  // Any non-cursor plane change on a CRTC brings in all its planes: the
  // pipes of a stream are assigned for its planes together.
  {
    drm_crtc* crtc;
    drm_for_each_crtc(crtc, dev) {
      bool modified = false;
      for (int i = 0; i < num_plane; ++i) {
        const drm_plane* plane = state->planes[i].ptr;
        if (!plane || plane->type == DRM_PLANE_TYPE_CURSOR) continue;
        if (state->planes[i].old_state->crtc == crtc || state->planes[i].new_state->crtc == crtc) {
          modified = true;
          break;
        }
      }
      if (!modified) continue;
      drm_plane* plane;
      drm_for_each_plane(plane, dev) {
        if (plane->type == DRM_PLANE_TYPE_CURSOR) continue;
        if (!crtc->state || !(crtc->state->plane_mask & drm_plane_mask(plane))) continue;
        drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
        if (IS_ERR(plane_state)) {
          ret = PTR_ERR(plane_state);
          goto fail;
        }
      }
    }
  }

  ret = drm_atomic_normalize_zpos(dev, state);
  if (ret) {
    DRM_DEV_DEBUG_DRIVER(dev->dev, "drm_atomic_normalize_zpos() failed\n");
    goto fail;
  }

  for (int i = num_plane - 1; i >= 0; --i) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    ret = dm_update_plane_state(dc, state, plane, state->planes[i].old_state, state->planes[i].new_state, false,
                                &lock_and_validation_needed);
    if (ret) goto fail;
  }

  for (int i = 0; i < num_crtc; ++i) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    ret = dm_update_crtc_state(&adev->dm, state, crtc, state->crtcs[i].old_state, state->crtcs[i].new_state, false,
                               &lock_and_validation_needed);
    if (ret) goto fail;
  }

  for (int i = 0; i < num_crtc; ++i) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    ret = dm_update_crtc_state(&adev->dm, state, crtc, state->crtcs[i].old_state, state->crtcs[i].new_state, true,
                               &lock_and_validation_needed);
    if (ret) goto fail;
  }

  // The hardware cursor is drawn over the topmost plane only: an enabled
  // overlay must cover the primary plane whole.
  {
    drm_plane* overlay = nullptr;
    bool overlay_disabling = false;
    for (int i = num_plane - 1; i >= 0; --i) {
      drm_plane* plane = state->planes[i].ptr;
      if (!plane || plane->type != DRM_PLANE_TYPE_OVERLAY) continue;
      if (plane->state->crtc && !state->planes[i].new_state->crtc) {
        overlay_disabling = true;
        break;
      }
      overlay = plane;
    }
    if (!overlay_disabling && overlay) {
      const drm_plane_state* overlay_state = drm_atomic_get_new_plane_state(state, overlay);
      if (overlay_state->crtc && overlay_state->crtc->primary) {
        drm_plane_state* primary_state = drm_atomic_get_plane_state(state, overlay_state->crtc->primary);
        if (IS_ERR(primary_state)) {
          ret = PTR_ERR(primary_state);
          goto fail;
        }
        if (primary_state->crtc) {
          const s64 px = primary_state->crtc_x, py = primary_state->crtc_y;
          const s64 ox = overlay_state->crtc_x, oy = overlay_state->crtc_y;
          if (px < ox || py < oy || px + primary_state->crtc_w > ox + overlay_state->crtc_w ||
              py + primary_state->crtc_h > oy + overlay_state->crtc_h) {
            DRM_DEBUG_ATOMIC("Overlay plane is enabled with hardware cursor but does not fully cover primary plane\n");
            ret = -EINVAL;
            goto fail;
          }
        }
      }
    }
  }

  for (int i = num_plane - 1; i >= 0; --i) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    ret = dm_update_plane_state(dc, state, plane, state->planes[i].old_state, state->planes[i].new_state, true,
                                &lock_and_validation_needed);
    if (ret) goto fail;
  }

  ret = drm_atomic_helper_check_planes(dev, state);
  if (ret) goto fail;

  // The cursor is scaled with the planes below it, so it must be scaled as
  // the primary plane is.
  for (int i = 0; i < num_crtc; ++i) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc || !crtc->cursor || !crtc->primary) continue;
    const drm_plane_state* cursor = drm_atomic_get_new_plane_state(state, crtc->cursor);
    const drm_plane_state* primary = drm_atomic_get_new_plane_state(state, crtc->primary);
    if (!cursor || !primary || !cursor->fb || !primary->fb) continue;
    const u32 cursor_src_w = cursor->src_w >> 16, cursor_src_h = cursor->src_h >> 16;
    const u32 primary_src_w = primary->src_w >> 16, primary_src_h = primary->src_h >> 16;
    // A source of no whole pixel shows nothing; there is no scale to compare.
    if (!cursor_src_w || !cursor_src_h || !primary_src_w || !primary_src_h) continue;
    const u64 cursor_scale_w = static_cast<u64>(cursor->crtc_w) * 1000 / cursor_src_w;
    const u64 cursor_scale_h = static_cast<u64>(cursor->crtc_h) * 1000 / cursor_src_h;
    const u64 primary_scale_w = static_cast<u64>(primary->crtc_w) * 1000 / primary_src_w;
    const u64 primary_scale_h = static_cast<u64>(primary->crtc_h) * 1000 / primary_src_h;
    if (cursor_scale_w != primary_scale_w || cursor_scale_h != primary_scale_h) {
      DRM_DEBUG_ATOMIC("Cursor plane scaling doesn't match primary plane\n");
      ret = -EINVAL;
      goto fail;
    }
  }

  if (state->legacy_cursor_update) {
    state->async_update = !drm_atomic_helper_async_check(dev, state);
    if (state->async_update) return 0;
  }

  // Scaling or underscan changes on a CRTC that keeps its stream need the
  // global validation too.
  for (int i = 0; i < state->num_connector; ++i) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    const drm_connector_state* new_con_state = state->connectors[i].new_state;
    if (!new_con_state->crtc) continue;
    const drm_crtc_state* new_crtc_state = drm_atomic_get_new_crtc_state(state, new_con_state->crtc);
    if (!new_crtc_state || drm_atomic_crtc_needs_modeset(new_crtc_state)) continue;
    const dm_connector_state* dm_new = to_dm_connector_state(const_cast<drm_connector_state*>(new_con_state));
    const dm_connector_state* dm_old = to_dm_connector_state(state->connectors[i].old_state);
    if (dm_new->scaling != dm_old->scaling || dm_scaling_state_differs(dm_new, dm_old))
      lock_and_validation_needed = true;
  }

  if (lock_and_validation_needed) {
    dm_atomic_state* dm_state = nullptr;
    ret = dm_check_get_private_state(state, &dm_state);
    if (ret) goto fail;
    ret = drm_modeset_lock_all_ctx(dev, state->acquire_ctx);
    if (ret) goto fail;
    ret = wait_for_outstanding_commits(dev);
    if (ret) goto fail;
    if (!dm_compute_mst_dsc_for_state(state, dm_state->context, vars)) {
      ret = -EINVAL;
      goto fail;
    }
    ret = update_mst_dsc_slots(state, dm_state->context, vars);
    if (ret) goto fail;
    // The MST slot accounting is checked before the Display Core sees the state.
    ret = drm_dp_mst_atomic_check(state);
    if (ret) goto fail;
    const dc_status status = dc_validate_global_state(dc, dm_state->context, false);
    if (status != DC_OK) {
      DRM_DEBUG_ATOMIC("DC global validation failure: %s (%d)", dc_status_to_str(status), static_cast<int>(status));
      ret = -EINVAL;
      goto fail;
    }
  } else {
    drop_private_state(state);
  }

  for (int i = 0; i < num_crtc; ++i) {
    if (!state->crtcs[i].ptr) continue;
    to_dm_crtc_state(state->crtcs[i].new_state)->update_type = lock_and_validation_needed ? 2 : 0;
  }
  return 0;

fail:
  if (ret == -EDEADLK)
    DRM_DEBUG_DRIVER("Atomic check stopped to avoid deadlock.\n");
  else if (ret == -EINTR || ret == -EAGAIN || ret == -ERESTARTSYS)
    DRM_DEBUG_DRIVER("Atomic check stopped due to signal.\n");
  else
    DRM_DEBUG_DRIVER("Atomic check failed with err: %d \n", ret);
  return ret;
}

int dm_crtc_helper_atomic_check(drm_crtc* crtc, drm_atomic_state* state) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
  dm_crtc_state* dm_crtc_state = to_dm_crtc_state(crtc_state);

  // Planes outside the transaction passed an earlier check and count as on.
  int active = 0;
  if (dm_crtc_state->stream) {
    drm_plane* plane;
    drm_for_each_plane(plane, crtc->dev) {
      if (plane->type == DRM_PLANE_TYPE_CURSOR || !(crtc_state->plane_mask & drm_plane_mask(plane))) continue;
      const drm_plane_state* plane_state = drm_atomic_get_new_plane_state(state, plane);
      if (!plane_state || plane_state->fb) ++active;
    }
  }
  dm_crtc_state->active_planes = active;

  if (WARN_ON(!dm_crtc_state->stream && crtc_state->active && drm_atomic_crtc_needs_modeset(crtc_state)))
    return -EINVAL;

  if (crtc_state->enable && !(crtc_state->plane_mask & drm_plane_mask(crtc->primary))) {
    DRM_DEBUG_ATOMIC("Can't enable a CRTC without enabling the primary plane\n");
    return -EINVAL;
  }

  if (!dm_crtc_state->stream) return 0;
  if (dc_validate_stream(adev->dm.dc, dm_crtc_state->stream) == DC_OK) return 0;
  DRM_DEBUG_ATOMIC("Failed DC stream validation\n");
  return -EINVAL;
}

int zeduve_dm_connector_atomic_check(drm_connector* connector, drm_atomic_state* state) {
  drm_connector_state* new_con_state = drm_atomic_get_new_connector_state(state, connector);
  drm_connector_state* old_con_state = drm_atomic_get_old_connector_state(state, connector);
  if (!new_con_state || !new_con_state->crtc) return 0;
  if (!old_con_state || drm_connector_hdr_metadata_equal(old_con_state, new_con_state)) return 0;

  dc_info_packet hdr_infopacket{};
  int ret = fill_hdr_info_packet(new_con_state, &hdr_infopacket);
  if (ret) return ret;
  drm_crtc_state* new_crtc_state = drm_atomic_get_crtc_state(state, new_con_state->crtc);
  if (IS_ERR(new_crtc_state)) return PTR_ERR(new_crtc_state);
  // The stream's packets are built with the stream: switching HDR on or off
  // needs a new one; changed metadata that stays goes out with the next update.
  if (!old_con_state->hdr_output_metadata || !new_con_state->hdr_output_metadata)
    new_crtc_state->mode_changed = true;
  return 0;
}

}  // namespace orv
