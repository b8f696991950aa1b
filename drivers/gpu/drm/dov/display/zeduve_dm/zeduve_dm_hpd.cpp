// The display manager's hot-plug handling.  A hot-plug or short-pulse
// interrupt's low-context work re-runs link detection, brings the DRM
// connector up to date and tells the DRM clients; long DP work (link-loss
// recovery, compliance tests) goes to the link's ordered offload queue so
// the interrupt work returns quickly.  DMUB hot-plug notifications end in
// the same handling.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"

namespace orv {

constinit int zeduve_backlight = -1;

namespace {

constexpr u32 kDmubNotificationHpd = 2;
constexpr u8 kDpcdRevMstEsi = 0x12;        // from DP 1.2 on the event status indicators are read
constexpr unsigned kDpcdSinkCount = 0x200;
constexpr unsigned kDpcdSinkCountEsi = 0x2002;
constexpr int kEsiAckAttempts = 3;
constexpr u8 kExtCapsOled = 0x10;

constexpr dm_hpd_rx_funcs kBuiltHpdRxFuncs = {
    .handle_hpd_rx_irq = dc_link_handle_hpd_rx_irq,
    .allow_hpd_rx_irq = dc_link_dp_allow_hpd_rx_irq,
    .check_link_loss_status = dc_link_check_link_loss_status,
    .handle_link_loss = dc_link_dp_handle_link_loss,
    .handle_automated_test = dc_link_dp_handle_automated_test,
    .mst_mgr = zeduve_dm_connector_mst_mgr,
    .dp_aux = zeduve_dm_connector_dp_aux,
    .mst_mode = [](const drm_dp_mst_topology_mgr* mgr) { return mgr->mst_state; },
    .dpcd_read = drm_dp_dpcd_read,
    .dpcd_write = drm_dp_dpcd_write,
    .mst_hpd_irq = drm_dp_mst_hpd_irq,
};
constinit const dm_hpd_rx_funcs* g_hpd_rx = &kBuiltHpdRxFuncs;

bool mst_mode(zeduve_dm_connector* aconnector) {
  const drm_dp_mst_topology_mgr* mgr = g_hpd_rx->mst_mgr(aconnector);
  return mgr && g_hpd_rx->mst_mode(mgr);
}

bool forced_without_display(const zeduve_dm_connector* aconnector, dc_connection_type type) {
  return aconnector->base.force != DRM_FORCE_UNSPECIFIED && type == dc_connection_none;
}

void detect_connection(dc_link* link, dc_connection_type* type) {
  if (!dc_link_detect_sink(link, type)) DRM_ERROR("KMS: Failed to detect connector\n");
}

void restore_state_locked(zeduve_dm_connector* aconnector) {
  drm_device* dev = aconnector->base.dev;
  drm_modeset_lock_all(dev);
  dm_restore_drm_connector_state(dev, &aconnector->base);
  drm_modeset_unlock_all(dev);
}

// The display of the link is gone: the stream that used it stops driving it.
// A stream an earlier hot-plug switched off stays as it is: no commit has
// taken it away or lit it again since (a plug whose detection failed leaves
// it), and switching it off once more would disable its link, its encoders
// and its DSC a second time.  Every change of `dpms_off` is made under
// dc_lock, so the flag read here is the stream's state.
void dpms_off_stream_of_link(zeduve_device* adev, dc_link* link) {
  dc* dc = adev->dm.dc;
  mutex_lock(&adev->dm.dc_lock);
  dc_stream_state* stream = dc_link_find_stream(dc, link);
  if (stream && stream->dpms_off) {
    DRM_DEBUG_DRIVER("The stream of link %u is switched off already\n", link->link_index);
  } else if (stream) {
    bool dpms_off = true;
    dc_stream_update update = {};
    update.dpms_off = &dpms_off;
    dc_commit_updates_for_stream(dc, nullptr, 0, stream, &update, dc->current_state);
  } else {
    DRM_DEBUG_DRIVER("Error finding stream state associated with link!\n");
  }
  mutex_unlock(&adev->dm.dc_lock);
}

zeduve_device* adev_of(zeduve_dm_connector* aconnector) { return drm_to_adev(aconnector->base.dev); }

void clear_zuvedaza_caps(zeduve_dm_connector* aconnector) { zeduve_dm_update_zuvedaza_caps(&aconnector->base, nullptr); }

// The connector takes `sink`, with a reference of its own, in place of its
// current sink, whose ZuveDaza capabilities go with it.
void replace_dc_sink(zeduve_dm_connector* aconnector, dc_sink* sink) {
  if (aconnector->dc_sink) {
    clear_zuvedaza_caps(aconnector);
    dc_sink_release(aconnector->dc_sink);
  }
  aconnector->dc_sink = sink;
  dc_sink_retain(sink);
}

// The sink's EDID when every block it names was received, else null: the
// block count is the display's, the buffer's length is what arrived.
const edid* whole_edid(const dc_sink* sink) {
  const u32 cap = static_cast<u32>(sizeof(sink->dc_edid.raw_edid));
  const u32 len = sink->dc_edid.length < cap ? sink->dc_edid.length : cap;
  if (len < EDID_LENGTH) return nullptr;
  const edid* e = reinterpret_cast<const edid*>(sink->dc_edid.raw_edid);
  if ((static_cast<u32>(e->extensions) + 1) * EDID_LENGTH > len) return nullptr;
  return e;
}

// Content light levels to AUX backlight input: 50 * 2^(r/32), rounded.
constexpr u8 kClTable[32] = {50, 51, 52, 53, 55, 56, 57, 58, 59, 61, 62, 63, 65, 66, 68, 69,
                             71, 72, 74, 75, 77, 79, 81, 82, 84, 86, 88, 90, 92, 94, 96, 98};

}  // namespace

void dm_set_hpd_rx_funcs(const dm_hpd_rx_funcs* funcs) { g_hpd_rx = funcs ? funcs : &kBuiltHpdRxFuncs; }
const dm_hpd_rx_funcs* dm_hpd_rx_funcs_in_force() { return g_hpd_rx; }

// --- Registration ---

void register_hpd_handlers(zeduve_device* adev) {
  zeduve_display_manager* dm = &adev->dm;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->funcs != &zeduve_dm_connector_funcs) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
    dc_link* link = aconnector->dc_link;
    if (!link) continue;
    dc_interrupt_params params = {};
    params.int_context = INTERRUPT_LOW_IRQ_CONTEXT;
    if (link->irq_source_hpd != DC_IRQ_SOURCE_INVALID) {
      params.irq_source = link->irq_source_hpd;
      (void)zeduve_dm_irq_register_interrupt(adev, &params, handle_hpd_irq, aconnector);
    }
    if (link->irq_source_hpd_rx != DC_IRQ_SOURCE_INVALID) {
      params.irq_source = link->irq_source_hpd_rx;
      (void)zeduve_dm_irq_register_interrupt(adev, &params, handle_hpd_rx_irq, aconnector);
      const int index = aconnector->connector_id;
      if (dm->hpd_rx_offload_wq && index >= 0 && static_cast<u32>(index) < dm->hpd_rx_offload_wq_count) {
        hpd_rx_irq_offload_work_queue* entry = &dm->hpd_rx_offload_wq[index];
        spin_lock_init(&entry->offload_lock);
        entry->aconnector = aconnector;
        entry->link = link;
      }
    }
  }
  drm_connector_list_iter_end(&iter);
}

// --- Hot plug ---

// Detection reads the receiver's capabilities and trains the link to verify
// them: no commit may enable a stream on the link, or train it, meanwhile
// (one that did found the link's verified capability cleared for the next
// verification attempt, or its PHY under the verification's training).
bool dm_detect_link_locked(zeduve_dm_connector* aconnector, dc_detect_reason reason) {
  zeduve_display_manager* dm = &adev_of(aconnector)->dm;
  mutex_lock(&dm->dc_lock);
  const bool detected = dc_link_detect(aconnector->dc_link, reason);
  mutex_unlock(&dm->dc_lock);
  return detected;
}

void handle_hpd_irq(void* param) { handle_hpd_irq_helper(static_cast<zeduve_dm_connector*>(param)); }

void handle_hpd_irq_helper(zeduve_dm_connector* aconnector) {
  drm_connector* connector = &aconnector->base;
  dc_link* link = aconnector->dc_link;
  zeduve_device* adev = adev_of(aconnector);
  dc_connection_type new_connection_type = dc_connection_none;

  mutex_lock(&aconnector->hpd_lock);
  aconnector->fake_enable = false;
  detect_connection(link, &new_connection_type);
  if (forced_without_display(aconnector, new_connection_type)) {
    emulated_link_detect(link);
    zeduve_dm_update_connector_after_detect(aconnector);
  } else {
    if (!dm_detect_link_locked(aconnector, DETECT_REASON_HPD)) {
      mutex_unlock(&aconnector->hpd_lock);
      return;
    }
    if (new_connection_type == dc_connection_none && link->type == dc_connection_none)
      dpms_off_stream_of_link(adev, link);
    zeduve_dm_update_connector_after_detect(aconnector);
  }
  restore_state_locked(aconnector);
  if (connector->force == DRM_FORCE_UNSPECIFIED) drm_probe_helper_hotplug_event(connector->dev);
  mutex_unlock(&aconnector->hpd_lock);
}

// --- Short pulse ---

void dm_handle_mst_sideband_msg(zeduve_dm_connector* aconnector) {
  drm_dp_mst_topology_mgr* mgr = g_hpd_rx->mst_mgr(aconnector);
  drm_dp_aux* aux = g_hpd_rx->dp_aux(aconnector);
  if (!aux) return;   // no channel to read the indicators through
  u8 esi[4] = {};
  const bool esi_layout = aconnector->dc_link->dpcd_caps.dpcd_rev >= kDpcdRevMstEsi;
  const unsigned addr = esi_layout ? kDpcdSinkCountEsi : kDpcdSinkCount;
  const int count = esi_layout ? 4 : 2;

  ssize_t got = g_hpd_rx->dpcd_read(aux, addr, esi, static_cast<size_t>(count));
  int rounds = 0;
  while (got == count && rounds < DM_MAX_MST_ESI_ROUNDS) {
    ++rounds;
    DRM_DEBUG_DRIVER("ESI %02x %02x %02x\n", esi[0], esi[1], esi[2]);
    bool handled = false;
    if (mgr && g_hpd_rx->mst_mode(mgr)) (void)g_hpd_rx->mst_hpd_irq(mgr, esi, &handled);
    if (!handled) break;
    // Acknowledge what was handled: the indicators from the second byte on.
    for (int attempt = 0; attempt < kEsiAckAttempts; ++attempt) {
      if (g_hpd_rx->dpcd_write(aux, addr + 1, &esi[1], static_cast<size_t>(count - 1)) == count - 1) break;
    }
    got = g_hpd_rx->dpcd_read(aux, addr, esi, static_cast<size_t>(count));
  }
  if (rounds == DM_MAX_MST_ESI_ROUNDS) DRM_DEBUG_DRIVER("Loop exceeded max iterations\n");
}

void handle_hpd_rx_irq(void* param) {
  auto* aconnector = static_cast<zeduve_dm_connector*>(param);
  drm_connector* connector = &aconnector->base;
  dc_link* link = aconnector->dc_link;
  zeduve_device* adev = adev_of(aconnector);
  zeduve_display_manager* dm = &adev->dm;
  const bool is_mst_root_connector = mst_mode(aconnector);
  hpd_irq_data data = {};
  bool link_loss = false;
  bool has_left_work = false;
  dc_connection_type new_connection_type = dc_connection_none;

  mutex_lock(&aconnector->hpd_lock);
  const bool result = g_hpd_rx->handle_hpd_rx_irq(link, &data, &link_loss, true, &has_left_work);

  const int index = aconnector->connector_id;
  hpd_rx_irq_offload_work_queue* entry =
      dm->hpd_rx_offload_wq && index >= 0 && static_cast<u32>(index) < dm->hpd_rx_offload_wq_count
          ? &dm->hpd_rx_offload_wq[index]
          : nullptr;
  if (has_left_work && entry) {
    const u8 service = data.bytes.device_service_irq;
    if (service & DP_AUTOMATED_TEST_REQUEST) {
      schedule_hpd_rx_offload_work(entry, data);
    } else if (g_hpd_rx->allow_hpd_rx_irq(link)) {
      if (service & (DP_UP_REQ_MSG_RDY | DP_DOWN_REP_MSG_RDY)) {
        dm_handle_mst_sideband_msg(aconnector);
      } else if (link_loss) {
        // One recovery at a time per link: a second loss while one is
        // queued or running is left to it.
        bool schedule = false;
        unsigned long flags;
        spin_lock_irqsave(&entry->offload_lock, flags);
        if (!entry->is_handling_link_loss) {
          entry->is_handling_link_loss = true;
          schedule = true;
        }
        spin_unlock_irqrestore(&entry->offload_lock, flags);
        if (schedule) schedule_hpd_rx_offload_work(entry, data);
      }
    }
  }

  if (result && !is_mst_root_connector) {
    detect_connection(link, &new_connection_type);
    if (forced_without_display(aconnector, new_connection_type)) {
      emulated_link_detect(link);
    } else if (!dm_detect_link_locked(aconnector, DETECT_REASON_HPDRX)) {
      mutex_unlock(&aconnector->hpd_lock);
      return;
    }
    aconnector->fake_enable = false;
    zeduve_dm_update_connector_after_detect(aconnector);
    restore_state_locked(aconnector);
    drm_probe_helper_hotplug_event(connector->dev);
  }
  mutex_unlock(&aconnector->hpd_lock);
}

void schedule_hpd_rx_offload_work(hpd_rx_irq_offload_work_queue* offload_wq, const hpd_irq_data& data) {
  auto* work = static_cast<hpd_rx_irq_offload_work*>(kzalloc(sizeof(hpd_rx_irq_offload_work), GFP_KERNEL));
  if (!work) {
    DRM_ERROR("Failed to allocate hpd_rx_irq_offload_work.\n");
    return;
  }
  INIT_WORK(&work->work, dm_handle_hpd_rx_offload_work);
  work->data = data;
  work->offload_wq = offload_wq;
  (void)queue_work(offload_wq->wq, &work->work);
  DRM_DEBUG_KMS("queue work to handle hpd_rx offload work");
}

void dm_handle_hpd_rx_offload_work(work_struct* w) {
  auto* work = container_of(w, hpd_rx_irq_offload_work, work);
  hpd_rx_irq_offload_work_queue* entry = work->offload_wq;
  zeduve_dm_connector* aconnector = entry->aconnector;
  if (!aconnector) {
    DRM_ERROR("Can't retrieve aconnector in hpd_rx_irq_offload_work");
    kfree(work);
    return;
  }
  zeduve_device* adev = adev_of(aconnector);
  dc_link* link = aconnector->dc_link;
  dc_connection_type new_connection_type = dc_connection_none;

  mutex_lock(&aconnector->hpd_lock);
  detect_connection(link, &new_connection_type);
  mutex_unlock(&aconnector->hpd_lock);

  if (new_connection_type == dc_connection_none || adev->in_gpu_reset) {
    // Nothing to recover on: the next loss may start a recovery again.
    if (!(work->data.bytes.device_service_irq & DP_AUTOMATED_TEST_REQUEST)) {
      unsigned long flags;
      spin_lock_irqsave(&entry->offload_lock, flags);
      entry->is_handling_link_loss = false;
      spin_unlock_irqrestore(&entry->offload_lock, flags);
    }
    kfree(work);
    return;
  }

  mutex_lock(&adev->dm.dc_lock);
  if (work->data.bytes.device_service_irq & DP_AUTOMATED_TEST_REQUEST) {
    g_hpd_rx->handle_automated_test(link);
  } else {
    if (link->connector_signal != SIGNAL_TYPE_EDP && g_hpd_rx->check_link_loss_status(link, &work->data) &&
        g_hpd_rx->allow_hpd_rx_irq(link))
      g_hpd_rx->handle_link_loss(link);
    // The recovery is over, or there was none to make: a later loss is handled again.
    unsigned long flags;
    spin_lock_irqsave(&entry->offload_lock, flags);
    entry->is_handling_link_loss = false;
    spin_unlock_irqrestore(&entry->offload_lock, flags);
  }
  mutex_unlock(&adev->dm.dc_lock);
  kfree(work);
}

void hpd_rx_irq_work_suspend(zeduve_display_manager* dm) {
  if (!dm->hpd_rx_offload_wq) return;
  for (u32 i = 0; i < dm->hpd_rx_offload_wq_count; ++i)
    if (dm->hpd_rx_offload_wq[i].wq) flush_workqueue(dm->hpd_rx_offload_wq[i].wq);
}

// --- DMUB notifications ---

bool register_dmub_notify_callback(zeduve_device* adev, u32 type, dmub_notify_callback callback, bool offload) {
  if (!callback || type >= static_cast<u32>(DM_DMUB_NOTIFY_TYPES)) return false;
  adev->dm.dmub_callback[type] = callback;
  adev->dm.dmub_thread_offload[type] = offload;
  return true;
}

void dmub_hpd_callback(zeduve_device* adev, dmub_notification* notify) {
  if (!adev) return;
  if (!notify) {
    DRM_ERROR("DMUB HPD callback notification was NULL");
    return;
  }
  dc* dc = adev->dm.dc;
  const u32 link_index = notify->link_index;
  if (link_index >= dc->link_count) {
    DRM_ERROR("DMUB HPD index (%u)is abnormal", link_index);
    return;
  }
  if (static_cast<u32>(notify->type) == kDmubNotificationHpd && adev->in_suspend) {
    DRM_INFO("Skip DMUB HPD IRQ callback in suspend/resume\n");
    return;
  }
  const dc_link* link = dc->links[link_index];
  zeduve_dm_connector* found = nullptr;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->funcs != &zeduve_dm_connector_funcs) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
    if (link && aconnector->dc_link == link) {
      found = aconnector;
      break;
    }
  }
  drm_connector_list_iter_end(&iter);
  if (found) {
    DRM_INFO("DMUB HPD callback: link_index=%u\n", link_index);
    handle_hpd_irq_helper(found);
  }
}

void dm_handle_hpd_work(work_struct* work) {
  dmub_hpd_wrk* wrk = container_of(work, dmub_hpd_wrk, handle_hpd_work);
  if (!wrk->dmub_notify) {
    DRM_ERROR("dmub_hpd_wrk dmub_notify is NULL");
  } else {
    const u32 type = static_cast<u32>(wrk->dmub_notify->type);
    if (type < static_cast<u32>(DM_DMUB_NOTIFY_TYPES) && wrk->adev->dm.dmub_callback[type])
      wrk->adev->dm.dmub_callback[type](wrk->adev, wrk->dmub_notify);
  }
  kfree(wrk->dmub_notify);
  kfree(wrk);
}

// --- Detection results ---

void emulated_link_detect(dc_link* link) {
  link->type = dc_connection_none;
  if (link->local_sink) dc_sink_release(link->local_sink);
  link->local_sink = nullptr;

  signal_type sink_signal;
  switch (link->connector_signal) {
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK:
    case SIGNAL_TYPE_HDMI_TYPE_A:
    case SIGNAL_TYPE_LVDS:
    case SIGNAL_TYPE_EDP:
      sink_signal = link->connector_signal;
      break;
    case SIGNAL_TYPE_DISPLAY_PORT:
      sink_signal = SIGNAL_TYPE_VIRTUAL;
      break;
    default:
      DRM_ERROR("Invalid connector type! signal:%d\n", static_cast<int>(link->connector_signal));
      return;
  }
  dc_sink_init_data init = {};
  init.link = link;
  init.sink_signal = sink_signal;
  dc_sink* sink = dc_sink_create(&init);
  if (!sink) {
    DRM_ERROR("Failed to create sink!\n");
    return;
  }
  link->local_sink = sink;
  if (dm_helpers_read_local_edid(link->ctx, link, sink) != EDID_OK) DRM_ERROR("Failed to read EDID");
}

void zeduve_dm_update_connector_after_detect(zeduve_dm_connector* aconnector) {
  drm_connector* connector = &aconnector->base;
  drm_device* dev = connector->dev;
  if (mst_mode(aconnector)) return;

  dc_sink* sink = aconnector->dc_link->local_sink;
  if (sink) dc_sink_retain(sink);

  if (connector->force != DRM_FORCE_UNSPECIFIED && aconnector->dc_em_sink) {
    mutex_lock(&dev->mode_config.mutex);
    if (sink) {
      replace_dc_sink(aconnector, sink);
      zeduve_dm_update_zuvedaza_caps(connector, aconnector->edid);
    } else {
      clear_zuvedaza_caps(aconnector);
      if (!aconnector->dc_sink) {
        aconnector->dc_sink = aconnector->dc_em_sink;
        dc_sink_retain(aconnector->dc_sink);
      }
    }
    mutex_unlock(&dev->mode_config.mutex);
    if (sink) dc_sink_release(sink);
    return;
  }

  if (sink && sink->sink_signal == SIGNAL_TYPE_DISPLAY_PORT_MST) {
    dc_sink_release(sink);
    return;
  }
  if (aconnector->dc_sink == sink) {
    DRM_DEBUG_DRIVER("DCHPD: connector_id=%d: dc_sink didn't change.\n", aconnector->connector_id);
    if (sink) dc_sink_release(sink);
    return;
  }
  DRM_DEBUG_DRIVER("DCHPD: connector_id=%d: Old sink=%p New sink=%p\n", aconnector->connector_id,
                   static_cast<void*>(aconnector->dc_sink), static_cast<void*>(sink));

  mutex_lock(&dev->mode_config.mutex);
  if (sink) {
    replace_dc_sink(aconnector, sink);
    aconnector->edid = sink->dc_edid.length ? sink->dc_edid.raw_edid : nullptr;
    // Only an EDID whose every block arrived reaches the property.
    const edid* e = aconnector->edid ? whole_edid(sink) : nullptr;
    (void)drm_connector_update_edid_property(connector, e);
    zeduve_dm_update_zuvedaza_caps(connector, e);
    update_connector_ext_caps(aconnector);
  } else {
    clear_zuvedaza_caps(aconnector);
    (void)drm_connector_update_edid_property(connector, nullptr);
    aconnector->num_modes = 0;
    if (aconnector->dc_sink) dc_sink_release(aconnector->dc_sink);
    aconnector->dc_sink = nullptr;
    aconnector->edid = nullptr;
  }
  mutex_unlock(&dev->mode_config.mutex);
  update_subconnector_property(aconnector);
  if (sink) dc_sink_release(sink);
}

u32 dm_aux_max_input_signal(u8 max_cll) { return static_cast<u32>(kClTable[max_cll % 32]) << (max_cll / 32); }

u32 dm_aux_min_input_signal(u32 max_input, u8 min_cll) {
  const u32 q = (static_cast<u32>(min_cll) + 127) / 255;
  return max_input * ((q * q + 50) / 100);
}

void update_connector_ext_caps(zeduve_dm_connector* aconnector) {
  const dc_link* link = aconnector->dc_link;
  if (!link || link->connector_signal != SIGNAL_TYPE_EDP) return;
  zeduve_display_manager* dm = &adev_of(aconnector)->dm;
  const u32 edps = dm->num_of_edps < DM_MAX_EDPS ? dm->num_of_edps : DM_MAX_EDPS;
  u32 i = 0;
  while (i < edps && dm->backlight_link[i] != link) ++i;
  if (i >= edps) return;

  dm_backlight_caps* caps = &dm->backlight_caps[i];
  caps->ext_caps = link->dpcd_sink_ext_caps;
  caps->aux_support = (link->dpcd_sink_ext_caps & kExtCapsOled) != 0;
  if (zeduve_backlight == 0)
    caps->aux_support = false;
  else if (zeduve_backlight == 1)
    caps->aux_support = true;

  // The light levels are one byte each; the wider field keeps the low byte.
  const hdr_static_metadata& md = aconnector->base.hdr_sink_metadata.hdmi_type1;
  const u8 max_cll = static_cast<u8>(md.max_cll);
  const u8 min_cll = static_cast<u8>(md.min_cll);
  caps->aux_max_input_signal = dm_aux_max_input_signal(max_cll);
  caps->aux_min_input_signal = dm_aux_min_input_signal(caps->aux_max_input_signal, min_cll);
}

void update_subconnector_property(zeduve_dm_connector* aconnector) {
  drm_connector* connector = &aconnector->base;
  if (connector->connector_type != DRM_MODE_CONNECTOR_DisplayPort) return;
  int value = DRM_MODE_SUBCONNECTOR_Unknown;
  if (aconnector->dc_sink) {
    switch (aconnector->dc_link->dpcd_caps.dongle_type) {
      case DISPLAY_DONGLE_NONE:
        value = DRM_MODE_SUBCONNECTOR_Native;
        break;
      case DISPLAY_DONGLE_DP_VGA_CONVERTER:
        value = DRM_MODE_SUBCONNECTOR_VGA;
        break;
      case DISPLAY_DONGLE_DP_DVI_CONVERTER:
      case DISPLAY_DONGLE_DP_DVI_DONGLE:
        value = DRM_MODE_SUBCONNECTOR_DVID;
        break;
      case DISPLAY_DONGLE_DP_HDMI_CONVERTER:
      case DISPLAY_DONGLE_DP_HDMI_DONGLE:
        value = DRM_MODE_SUBCONNECTOR_HDMIA;
        break;
      default:
        break;
    }
  }
  drm_property* prop = connector->dev->mode_config.dp_subconnector_property;
  if (prop) (void)drm_object_property_set_value(&connector->base, prop, static_cast<u64>(value));
}

void dm_restore_drm_connector_state(drm_device* dev, drm_connector* connector) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  if (!aconnector->dc_sink || !connector->state || !connector->encoder) return;
  drm_crtc* crtc = connector->encoder->crtc;
  if (!crtc || !crtc->state) return;
  const dm_crtc_state* dm_state = to_dm_crtc_state(crtc->state);
  if (!dm_state->stream || dm_state->stream->sink == aconnector->dc_sink) return;

  // The display came back or changed while no client set the mode again:
  // commit the previous setting once more.
  int ret = -ENOMEM;
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (state) {
    state->acquire_ctx = dev->mode_config.acquire_ctx;
    drm_connector_state* conn_state = drm_atomic_get_connector_state(state, connector);
    ret = IS_ERR(conn_state) ? PTR_ERR(conn_state) : 0;
    drm_crtc_state* crtc_state = ret ? nullptr : drm_atomic_get_crtc_state(state, crtc);
    if (!ret && IS_ERR(crtc_state)) ret = PTR_ERR(crtc_state);
    if (!ret) {
      crtc_state->mode_changed = true;
      drm_plane_state* plane_state = drm_atomic_get_plane_state(state, crtc->primary);
      if (IS_ERR(plane_state)) ret = PTR_ERR(plane_state);
    }
    if (!ret) ret = drm_atomic_commit(state);
    drm_atomic_state_put(state);
  }
  if (ret) DRM_ERROR("Restoring old state failed with %i\n", ret);
}

}  // namespace orv
