// Suspend and resume of the display manager.  Around a GPU reset the
// display keeps its configuration in software: suspend copies the Display
// Core's state, switches every stream off and holds dc_lock until resume
// commits the copy again with every plane forced to a full update.  Around
// a sleep, suspend keeps the device's DRM atomic state, and resume re-detects
// every connector and restores that state through the DRM core.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_suspend.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_dmub.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/backlight.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// The state with no stream, committed while a reset runs.
void commit_zero_streams(dc* dc) {
  dc_state* context = dc_create_state(dc);
  if (!context) return;
  dc_resource_state_copy_construct_current(dc, context);
  bool ok = true;
  // Removing a stream packs the table: always take the last one.
  while (ok && context->stream_count > 0) {
    dc_stream_state* stream = context->streams[context->stream_count - 1];
    if (!dc_rem_all_planes_for_stream(dc, stream, context)) {
      ok = false;
      break;
    }
    if (dc_remove_stream_from_ctx(dc, context, stream) != DC_OK) ok = false;
  }
  if (ok) {
    const dc_status status = dc_validate_global_state(dc, context, false);
    if (status != DC_OK)
      DRM_ERROR("%s:resource validation failed, dc_status:%d\n", "zeduve_dm_commit_zero_streams",
                static_cast<int>(status));
    else
      (void)dc_commit_state(dc, context);
  }
  dc_release_state(context);
}

// Commits every plane of every stream of `state` with a full update.
void force_full_updates(dc* dc, dc_state* state) {
  struct bundle {
    dc_surface_update surface_updates[MAX_SURFACE_NUM];
    dc_plane_info plane_infos[MAX_SURFACE_NUM];
    dc_scaling_info scaling_infos[MAX_SURFACE_NUM];
    dc_flip_addrs flip_addrs[MAX_SURFACE_NUM];
    dc_stream_update stream_update;
  };
  auto* b = static_cast<bundle*>(kzalloc(sizeof(bundle), GFP_KERNEL));
  if (!b) {
    DRM_ERROR("Failed to allocate update bundle\n");
    return;
  }
  const u32 streams = state->stream_count < MAX_STREAMS ? state->stream_count : MAX_STREAMS;
  for (u32 i = 0; i < streams; ++i) {
    dc_stream_state* stream = state->streams[i];
    dc_stream_status* status = &state->stream_status[i];
    *b = {};
    b->stream_update.stream = stream;
    const int planes = status->plane_count < static_cast<int>(MAX_SURFACE_NUM) ? status->plane_count
                                                                                : static_cast<int>(MAX_SURFACE_NUM);
    int n = 0;
    for (int j = 0; j < planes; ++j) {
      dc_plane_state* plane = status->plane_states[j];
      if (!plane) continue;
      plane->force_full_update = true;
      b->surface_updates[n].surface = plane;
      ++n;
    }
    dc_commit_updates_for_stream(dc, b->surface_updates, n, stream, &b->stream_update, state);
  }
  kfree(b);
}

void detect_after_sleep(zeduve_dm_connector* aconnector) {
  dc_link* link = aconnector->dc_link;
  dc_connection_type new_connection_type = dc_connection_none;
  mutex_lock(&aconnector->hpd_lock);
  if (!dc_link_detect_sink(link, &new_connection_type)) DRM_ERROR("KMS: Failed to detect connector\n");
  if (aconnector->base.force != DRM_FORCE_UNSPECIFIED && new_connection_type == dc_connection_none)
    emulated_link_detect(link);
  else
    (void)dm_detect_link_locked(aconnector, DETECT_REASON_HPD);
  if (aconnector->fake_enable && link->local_sink) aconnector->fake_enable = false;
  if (aconnector->dc_sink) dc_sink_release(aconnector->dc_sink);
  aconnector->dc_sink = nullptr;
  zeduve_dm_update_connector_after_detect(aconnector);
  mutex_unlock(&aconnector->hpd_lock);
}

// Calls f with each connector of the display manager's own.
template <typename F>
void for_each_dm_connector(drm_device* dev, F&& f) {
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->funcs == &zeduve_dm_connector_funcs) f(to_zeduve_dm_connector(connector));
  }
  drm_connector_list_iter_end(&iter);
}

// The hot-plug interrupts come on only after the resume detected every
// connector and restored the display: a cable plugged or pulled in between
// raised none.  Each connector whose pin no longer says what its detection
// found is handled as its hot-plug interrupt would have been.  Connectors
// without a pin of their own (their state is software's), panels (their
// pin follows the panel's power) and MST hubs (resumed by their topology
// manager) are left as they are.
void recheck_connectors_after_enable(drm_device* ddev) {
  constexpr int kMax = 16;
  zeduve_dm_connector* changed[kMax];
  int n = 0;
  for_each_dm_connector(ddev, [&](zeduve_dm_connector* aconnector) {
    dc_link* link = aconnector->dc_link;
    if (!link || aconnector->mst_port || !link->hpd_gpio || link->connector_signal == SIGNAL_TYPE_EDP) return;
    if (link->type == dc_connection_mst_branch || aconnector->base.force != DRM_FORCE_UNSPECIFIED) return;
    const bool sensed = dc_link_get_hpd_state(link);
    if (sensed != (link->type != dc_connection_none) && n < kMax) changed[n++] = aconnector;
  });
  for (int i = 0; i < n; ++i) {
    DRM_DEBUG_KMS("DM: connector %d changed while its hot-plug interrupt was off\n", changed[i]->base.base.id);
    handle_hpd_irq_helper(changed[i]);
  }
}

// The atomic check of the restore builds new Display Core objects: the
// kept state lets go of the old ones.
void drop_dc_objects(drm_atomic_state* state) {
  for (int i = 0; i < state->dev->mode_config.num_crtc; ++i) {
    drm_crtc_state* crtc_state = state->crtcs[i].ptr ? state->crtcs[i].new_state : nullptr;
    if (!crtc_state) continue;
    crtc_state->active_changed = true;
    dm_crtc_state* dm_state = to_dm_crtc_state(crtc_state);
    if (dm_state->stream) {
      WARN_ON(refcount_read(&dm_state->stream->refcount) > 1);
      dc_stream_release(dm_state->stream);
      dm_state->stream = nullptr;
      crtc_state->color_mgmt_changed = true;
    }
  }
  for (int i = 0; i < state->dev->mode_config.num_total_plane; ++i) {
    drm_plane_state* plane_state = state->planes[i].ptr ? state->planes[i].new_state : nullptr;
    if (!plane_state) continue;
    dm_plane_state* dm_state = to_dm_plane_state(plane_state);
    if (dm_state->dc_state) {
      WARN_ON(refcount_read(&dm_state->dc_state->refcount) > 1);
      dc_plane_state_release(dm_state->dc_state);
      dm_state->dc_state = nullptr;
    }
  }
}

}  // namespace

bool dm_resume_writes_wm_table(u32 asic_type) {
  return asic_type == CHIP_ZIZA10 || asic_type == CHIP_ZIZA14 || asic_type == CHIP_ZIZA12;
}

void s3_handle_mst(drm_device* dev, bool suspend) {
  const dm_hpd_rx_funcs* funcs = dm_hpd_rx_funcs_in_force();
  bool need_hotplug = false;
  for_each_dm_connector(dev, [&](zeduve_dm_connector* aconnector) {
    if (!aconnector->dc_link || aconnector->dc_link->type != dc_connection_mst_branch || aconnector->mst_port)
      return;
    drm_dp_mst_topology_mgr* mgr = funcs->mst_mgr(aconnector);
    if (!mgr) return;
    if (suspend) {
      drm_dp_mst_topology_mgr_suspend(mgr);
    } else if (drm_dp_mst_topology_mgr_resume(mgr, true) < 0) {
      (void)drm_dp_mst_set_mst_mode(mgr, false);
      need_hotplug = true;
    }
  });
  if (need_hotplug) drm_probe_helper_hotplug_event(dev);
}

int dm_suspend(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  if (adev->in_gpu_reset) {
    // Nothing is waited for while dc_lock is held: the link-loss and test
    // work of the short-pulse queues takes dc_lock, so its queues are
    // emptied first (what is queued later finds the reset and stops), and
    // the hot-plug and short-pulse work detects under hpd_lock and then
    // dc_lock, so its sources are only switched off; work already queued or
    // running waits for dc_lock and detects once resume has released it,
    // which is how a monitor plugged or pulled meanwhile is seen.
    hpd_rx_irq_work_suspend(dm);
    mutex_lock(&dm->dc_lock);   // released by dm_resume
    dc_allow_idle_optimizations(dm->dc, false);
    dm->cached_dc_state = dc_copy_state(dm->dc->current_state);
    if (dm->cached_dc_state) manage_dm_interrupts(adev, dm->cached_dc_state, false);
    commit_zero_streams(dm->dc);
    zeduve_dm_irq_suspend_no_wait(adev);
    return 0;
  }

  WARN_ON(dm->cached_state);
  drm_atomic_state* state = drm_atomic_helper_suspend(adev_to_drm(adev));
  if (dm->cached_state && !IS_ERR_OR_NULL(state)) drm_atomic_state_put(dm->cached_state);
  dm->cached_state = IS_ERR(state) ? nullptr : state;
  s3_handle_mst(adev_to_drm(adev), true);
  zeduve_dm_irq_suspend(adev);
  hpd_rx_irq_work_suspend(dm);
  dc_set_power_state(dm->dc, DC_ACPI_CM_POWER_STATE_D3);
  return 0;
}

int dm_resume(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  drm_device* ddev = adev_to_drm(adev);
  dc* dc = dm->dc;

  if (adev->in_gpu_reset) {
    dc_state* cached = dm->cached_dc_state;
    if (dc_enable_dmub_notifications(dc)) zeduve_dm_outbox_init(adev);
    const int r = dm_dmub_hw_init(adev);
    if (r) DRM_ERROR("DMUB interface failed to initialize: status=%d\n", r);
    dc_set_power_state(dc, DC_ACPI_CM_POWER_STATE_D0);
    dc_resume(dc);
    zeduve_dm_irq_resume_early(adev);
    if (cached) {
      const u32 streams = cached->stream_count < MAX_STREAMS ? cached->stream_count : MAX_STREAMS;
      for (u32 i = 0; i < streams; ++i) {
        cached->streams[i]->mode_changed = true;
        const dc_stream_status* status = &cached->stream_status[i];
        for (int j = 0; j < status->plane_count && j < static_cast<int>(MAX_SURFACE_NUM); ++j)
          if (status->plane_states[j]) status->plane_states[j]->update_flags.raw = 0xFFFFFFFF;
      }
      WARN_ON(dc_validate_global_state(dc, cached, false) != DC_OK);
      WARN_ON(!dc_commit_state(dc, cached));
      force_full_updates(dc, cached);
      manage_dm_interrupts(adev, cached, true);
      dc_release_state(cached);
      dm->cached_dc_state = nullptr;
    }
    zeduve_dm_irq_resume_late(adev);
    mutex_unlock(&dm->dc_lock);
    const u32 edps = dm->num_of_edps < DM_MAX_EDPS ? dm->num_of_edps : DM_MAX_EDPS;
    for (u32 i = 0; i < edps; ++i)
      if (dm->backlight_dev[i]) zeduve_dm_backlight_set_level(dm, static_cast<int>(i), dm->brightness[i]);
    return 0;
  }

  // Powering the Display Core down invalidated the private object's state.
  if (dm->atomic_obj.state) {
    dm_atomic_state* dm_state = container_of(dm->atomic_obj.state, dm_atomic_state, base);
    dc_state* fresh = dc_create_state(dc);
    if (fresh) {
      dc_resource_state_construct(dc, fresh);
      if (dm_state->context) dc_release_state(dm_state->context);
      dm_state->context = fresh;
    }
  }
  if (dc_enable_dmub_notifications(dc)) zeduve_dm_outbox_init(adev);
  dm_dmub_hw_resume(adev);
  dc_set_power_state(dc, DC_ACPI_CM_POWER_STATE_D0);
  dc_resume(dc);
  // Short pulses must work before a mode is set: MST depends on them.
  zeduve_dm_irq_resume_early(adev);
  s3_handle_mst(ddev, false);

  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(ddev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->funcs != &zeduve_dm_connector_funcs) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
    if (!aconnector->dc_link || aconnector->mst_port) continue;
    if (aconnector->dc_link->type == dc_connection_mst_branch) continue;
    detect_after_sleep(aconnector);
  }
  drm_connector_list_iter_end(&iter);

  if (dm->cached_state) {
    drop_dc_objects(dm->cached_state);
    if (drm_atomic_helper_resume(ddev, dm->cached_state)) DRM_DEBUG_KMS("DM: restoring the display state failed\n");
    dm->cached_state = nullptr;
  }
  zeduve_dm_irq_resume_late(adev);
  recheck_connectors_after_enable(ddev);

  if (smu_asic_uses_swsmu(adev) && dm_resume_writes_wm_table(adev->asic_type)) {
    if (smu_write_watermarks_table(&adev->smu)) DRM_ERROR("Failed to update WMTABLE!\n");
  }
  return 0;
}

}  // namespace orv
