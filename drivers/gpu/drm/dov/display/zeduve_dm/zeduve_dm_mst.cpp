// DisplayPort AUX channel and MST glue of the display manager.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_glue.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// --- AUX channel ---------------------------------------------------------------------

int dm_dp_aux_transfer_payload(ddc_service* ddc, u8 request, u32 address, u8* data, u32 size, u8* reply) {
  // A native or I2C-over-AUX transaction carries a limited payload, so an oversized request fails
  // with -E2BIG before anything is built or sent.
  if (WARN_ON(size > DP_AUX_MAX_PAYLOAD_BYTES)) return -E2BIG;

  aux_payload payload = {};
  // The request byte is decoded by single bits: in the DisplayPort encoding native write is 0x8
  // and the read bit is 0x1. A native read, 0x9, therefore gives i2c_over_aux false and write
  // false, while a plain I2C write, 0x0, gives true for both.
  payload.i2c_over_aux = (request & DP_AUX_NATIVE_WRITE) == 0;
  payload.write = (request & DP_AUX_I2C_READ) == 0;
  payload.mot = (request & DP_AUX_I2C_MOT) != 0;
  payload.address = address;
  payload.length = size;
  payload.data = data;
  payload.reply = reply;
  payload.defer_delay = 0;

  aux_return_code_type operation_result = AUX_RET_SUCCESS;
  // Starting at -1 makes the path without a DDC service look like a failed transfer, so it goes
  // through the same error mapping below and comes out as -EBUSY.
  int result = -1;
  if (ddc) {
    result = dc_link_aux_transfer_raw(ddc, &payload, &operation_result);
  } else {
    operation_result = AUX_RET_ERROR_ENGINE_ACQUIRE;
  }

  // For a write that did not fail, the raw result is not the byte count the DRM helper expects.
  // Nonzero means a partial write and is reported as 0 bytes; zero with an ACK reply becomes the
  // full size; zero with another reply stays 0, leaving the caller to act on the reply code.
  if (payload.write && result >= 0) {
    if (result) {
      // Fewer bytes went out than were asked: the helper retries the rest.
      printk(KERN_INFO "zeduve: [drm] zeduve: AUX partially written\n");
      return 0;
    }
    if (!*reply) result = static_cast<int>(size);
  }

  if (result < 0) {
    // The engine's own code picks the errno. With AUX_RET_SUCCESS the negative result is passed on
    // unchanged.
    switch (operation_result) {
      case AUX_RET_SUCCESS: break;
      case AUX_RET_ERROR_INVALID_REPLY:
      case AUX_RET_ERROR_ENGINE_ACQUIRE: result = -EBUSY; break;
      case AUX_RET_ERROR_TIMEOUT: result = -ETIMEDOUT; break;
      default: result = -EIO; break;   // unknown, HPD gone, invalid operation, protocol error
    }
    printk(KERN_INFO "zeduve: [drm] zeduve: DP AUX transfer fail:%d\n", static_cast<int>(operation_result));
  }
  if (*reply) printk(KERN_INFO "zeduve: [drm] zeduve: AUX reply command not ACK: 0x%02x.", *reply);
  return result;
}

// The DRM helper's transfer hook. It recovers the wrapper from the embedded drm_dp_aux to find the
// DDC service. The size is checked here as well because it is narrowed to u32 in the call, after
// which an enormous value could look small.
ssize_t dm_dp_aux_transfer(drm_dp_aux* aux, drm_dp_aux_msg* msg) {
  if (msg->size > DP_AUX_MAX_PAYLOAD_BYTES) {
    WARN_ON(true);
    return -E2BIG;
  }
  return dm_dp_aux_transfer_payload(to_dm_dp_aux(aux)->ddc_service, msg->request, msg->address,
                                    static_cast<u8*>(msg->buffer), static_cast<u32>(msg->size), &msg->reply);
}

// The topology manager calls add_connector for the ports it discovers, which is how the connectors
// for downstream monitors come into being.
const drm_dp_mst_topology_cbs dm_mst_cbs = {
    .add_connector = dm_mst_add_connector,
    .poll_hpd_irq = nullptr,
};

// Gives a connector its AUX channel and, unless it is eDP, its MST topology manager. Both live in
// one glue allocation that dm_dp_connector_fini frees. If that allocation fails, `dp` is not set,
// which is why users of the glue test it first.
void dm_init_dp_connector_aux(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, int link_index) {
  auto* glue = static_cast<zeduve_dm_dp_glue*>(kzalloc(sizeof(zeduve_dm_dp_glue), GFP_KERNEL));
  if (!glue) {
    DRM_ERROR("DM: no memory for the AUX channel of link %d\n", link_index);
    return;
  }
  glue->owner = aconnector;
  aconnector->dp = glue;
  zeduve_dm_dp_aux& a = glue->dm_dp_aux;
  a.aux.name = kasprintf(GFP_KERNEL, "ZEDUVE DM aux hw bus %d", link_index);
  a.aux.transfer = dm_dp_aux_transfer;
  a.aux.drm_dev = dm->ddev;
  // May be null when the connector has no link; transfers on this channel then end in -EBUSY
  // rather than dereferencing it.
  a.ddc_service = aconnector->dc_link ? aconnector->dc_link->ddc : nullptr;
  drm_dp_aux_init(&a.aux);

  // An eDP panel gets the AUX channel only. mst_mgr_initialized stays false, so
  // zeduve_dm_connector_mst_mgr returns null for it.
  if (aconnector->base.connector_type == DRM_MODE_CONNECTOR_eDP) return;

  dc_link_settings max_link_enc_cap = {};
  if (aconnector->dc_link) (void)dc_link_dp_get_max_link_enc_cap(aconnector->dc_link, &max_link_enc_cap);
  glue->mst_mgr.cbs = &dm_mst_cbs;
  // The link rate is in units of 0.27 Gbps per lane and the manager wants it scaled by 27000: a
  // rate of 20 (5.4 Gbps) becomes 540000. Without a link, lanes and rate are both passed as 0.
  const int r = drm_dp_mst_topology_mgr_init(&glue->mst_mgr, dm->ddev, &a.aux, 16, 4,
                                             static_cast<int>(max_link_enc_cap.lane_count),
                                             static_cast<int>(max_link_enc_cap.link_rate) * 27000,
                                             aconnector->connector_id);
  if (r) {
    // The connector stays a single-stream one: its manager never starts.
    DRM_ERROR("DM_MST: failed to init topology manager: %d\n", r);
    drm_dp_mst_topology_mgr_destroy(&glue->mst_mgr);
    glue->mst_mgr.cbs = nullptr;
  } else {
    // Set only after a successful init. Teardown and the manager accessor rely on this flag, not
    // on `dp`, to tell whether the manager may be used.
    aconnector->mst_mgr_initialized = true;
  }
  if (drm_property* p = dm->ddev->mode_config.dp_subconnector_property)
    drm_object_attach_property(&aconnector->base.base, p, 0);
}

void dm_dp_connector_fini(zeduve_dm_connector* aconnector) {
  zeduve_dm_dp_glue* glue = aconnector->dp;
  if (!glue) return;
  // The manager holds a pointer to the AUX channel in the same glue, so it has to be destroyed
  // before the name and the glue are freed. Clearing `dp` at the end makes a second call a no-op.
  if (aconnector->mst_mgr_initialized) {
    drm_dp_mst_topology_mgr_destroy(&glue->mst_mgr);
    aconnector->mst_mgr_initialized = false;
  }
  kfree(const_cast<char*>(glue->dm_dp_aux.aux.name));
  kfree(glue);
  aconnector->dp = nullptr;
}

// --- Fake MST encoders -----------------------------------------------------------------

void dm_mst_encoder_destroy(drm_encoder* encoder) { drm_encoder_cleanup(encoder); }

// destroy only detaches the encoder from DRM and frees no memory, because the encoders are
// elements of one array that dm_destroy_mst_encoders frees as a whole.
const drm_encoder_funcs zeduve_dm_encoder_funcs_mst = {
    .reset = nullptr,
    .destroy = dm_mst_encoder_destroy,
};

// Creates one encoder per display index, so that dm_mst_atomic_best_encoder can pick by CRTC
// index. Call it before MST connectors are added: dm_mst_add_connector attaches whatever encoders
// exist at that time.
void dm_create_mst_encoders(zeduve_device* adev) {
  zeduve_display_manager& dm = adev->dm;
  if (!dm.display_indexes_num) return;
  dm.mst_encoders = static_cast<drm_encoder*>(kcalloc(dm.display_indexes_num, sizeof(drm_encoder), GFP_KERNEL));
  if (!dm.mst_encoders) {
    // Without them no MST port can be routed; single-stream connectors work.
    DRM_ERROR("DM_MST: no memory for the fake MST encoders\n");
    return;
  }
  const u32 possible_crtcs = zeduve_dm_get_encoder_crtc_mask(adev);
  for (int i = 0; i < dm.display_indexes_num; ++i) {
    drm_encoder* encoder = &dm.mst_encoders[i];
    encoder->possible_crtcs = possible_crtcs;
    if (drm_encoder_init(dm.ddev, encoder, &zeduve_dm_encoder_funcs_mst, DRM_MODE_ENCODER_DPMST, nullptr)) {
      DRM_ERROR("DM_MST: failed to init fake encoder %d\n", i);
      // Left all zero, so the teardown passes it by.
      memset(encoder, 0, sizeof(*encoder));
      continue;
    }
    drm_encoder_helper_add(encoder, zeduve_dm_encoder_helper_table());
  }
}

// An element whose `dev` is null was never initialised and is skipped. The array pointer is
// cleared last, so calling this again does nothing.
void dm_destroy_mst_encoders(zeduve_display_manager* dm) {
  if (!dm->mst_encoders) return;
  for (int i = 0; i < dm->display_indexes_num; ++i)
    if (dm->mst_encoders[i].dev) dm->mst_encoders[i].funcs->destroy(&dm->mst_encoders[i]);
  kfree(dm->mst_encoders);
  dm->mst_encoders = nullptr;
}

// --- MST connectors --------------------------------------------------------------------

const drm_connector_funcs dm_dp_mst_connector_funcs = {
    .dpms = nullptr,
    .reset = zeduve_dm_connector_funcs_reset,
    .detect = nullptr,
    .force = nullptr,
    .fill_modes = drm_probe_helper_fill_modes,
    .set_property = nullptr,
    .late_register = dm_mst_connector_late_register,
    .early_unregister = dm_mst_connector_early_unregister,
    .destroy = dm_mst_connector_destroy,
    .atomic_duplicate_state = zeduve_dm_connector_atomic_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_connector_destroy_state,
    .atomic_set_property = zeduve_dm_connector_atomic_set_property,
    .atomic_get_property = zeduve_dm_connector_atomic_get_property,
    .atomic_print_state = nullptr,
};

// Detection uses the detect_ctx form because querying a port needs modeset locks taken through the
// acquire context. The encoder is chosen from the atomic state, since it depends on the CRTC the
// connector is being given.
const drm_connector_helper_funcs dm_dp_mst_connector_helper_funcs = {
    .get_modes = dm_mst_connector_get_modes,
    .detect_ctx = dm_mst_connector_detect,
    .mode_valid = zeduve_dm_connector_mode_valid,
    .mode_valid_ctx = nullptr,
    .best_encoder = nullptr,
    .atomic_best_encoder = dm_mst_atomic_best_encoder,
    .atomic_check = dm_mst_connector_atomic_check,
};

// Builds the connector for one port of the topology whose master connector owns `mgr`. The new
// connector shares the master's link and points back to it through mst_port; null tells the
// manager that no connector was made.
drm_connector* dm_mst_add_connector(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, const char* pathprop) {
  zeduve_dm_connector* master = mst_master_of(mgr);
  drm_device* dev = master->base.dev;
  zeduve_device* adev = drm_to_adev(dev);

  auto* aconnector = static_cast<zeduve_dm_connector*>(kzalloc(sizeof(zeduve_dm_connector), GFP_KERNEL));
  if (!aconnector) return nullptr;
  drm_connector* connector = &aconnector->base;
  aconnector->port = port;
  aconnector->mst_port = master;

  if (drm_connector_init(dev, connector, &dm_dp_mst_connector_funcs, DRM_MODE_CONNECTOR_DisplayPort)) {
    // A plain kfree is enough here: the reference on the port has not been taken yet, so there is
    // none to drop.
    kfree(aconnector);
    return nullptr;
  }
  drm_connector_helper_add(connector, &dm_dp_mst_connector_helper_funcs);
  zeduve_dm_connector_init_helper(&adev->dm, aconnector, DRM_MODE_CONNECTOR_DisplayPort, master->dc_link,
                                  static_cast<u32>(master->connector_id));

  // Every fake encoder is attached so the port can be driven from whichever CRTC it is given. The
  // loop does nothing if the encoder array could not be allocated.
  for (int i = 0; adev->dm.mst_encoders && i < adev->dm.display_indexes_num; ++i)
    (void)drm_connector_attach_encoder(connector, &adev->dm.mst_encoders[i]);

  // The master's depth and refresh-range properties stand for every port.
  if (master->base.max_bpc_property) {
    // The master's property object is stored before the attach call, which then reuses it instead
    // of creating another. The range offered is 8 to 16 bits per component.
    connector->max_bpc_property = master->base.max_bpc_property;
    (void)drm_connector_attach_max_bpc_property(connector, 8, 16);
  }
  if (master->base.vrr_capable_property) {
    connector->vrr_capable_property = master->base.vrr_capable_property;
    drm_object_attach_property(&connector->base, connector->vrr_capable_property, 0);
  }
  if (drm_property* p = dev->mode_config.path_property) drm_object_attach_property(&connector->base, p, 0);
  if (drm_property* p = dev->mode_config.tile_property) drm_object_attach_property(&connector->base, p, 0);
  (void)drm_connector_set_path_property(connector, pathprop);

  zeduve_dm_connector_funcs_reset(connector);
  // Keeps the port's memory valid for as long as the connector points to it, even after the port
  // leaves the topology. dm_mst_connector_destroy drops this reference.
  drm_dp_mst_get_port_malloc(port);
  return connector;
}

namespace {

// Sink count of DPCD 0x200: bits 5-0, and bit 7 as bit 6.
u32 sink_count_of(u8 raw) { return (raw & 0x3Fu) | ((raw & 0x80u) >> 1); }

constexpr u32 kZoravisBranchId = 0x90CC24;

// The DSC channel of a freshly created sink, and its decoder capabilities.
void discover_dsc_caps(zeduve_dm_connector* aconnector, dc_sink* sink) {
  zeduve_dm_connector* master = aconnector->mst_port;
  drm_dp_mst_port* port = aconnector->port;
  dc_link* link = master->dc_link;

  // The channel is chosen in order of rising priority: the one the MST helper finds for the port,
  // then, if it finds none, the master's own AUX for a port directly on the first branch device of
  // a matching hub with at least two sinks, and finally the manager's AUX if the cascaded-hub test
  // succeeds.
  aconnector->dsc_aux = drm_dp_mst_dsc_aux_for_port(port);
  if (!aconnector->dsc_aux && port->parent && !port->parent->port_parent && link &&
      link->dpcd_caps.branch_dev_id == kZoravisBranchId &&
      (link->dpcd_caps.dpcd_rev == 0x12 || link->dpcd_caps.dpcd_rev == 0x14) &&
      sink_count_of(link->dpcd_caps.sink_count) >= 2)
    aconnector->dsc_aux = master->dp ? &master->dp->dm_dp_aux.aux : nullptr;
  if (link && dm_is_zoravis_cascaded_hub(link, port)) aconnector->dsc_aux = port->mgr->aux;

  u8 dsc_caps[16] = {};
  u8 branch_caps[3] = {};
  bool parsed = false;
  if (aconnector->dsc_aux &&
      drm_dp_dpcd_read(aconnector->dsc_aux, DP_DSC_SUPPORT, dsc_caps, sizeof(dsc_caps)) == sizeof(dsc_caps)) {
    // The branch capabilities are optional. If their three bytes can't be read, the parser gets
    // null and works from the sink's 16 bytes alone.
    const bool branch_ok =
        drm_dp_dpcd_read(aconnector->dsc_aux, 0xA0, branch_caps, sizeof(branch_caps)) == sizeof(branch_caps);
    parsed = dc_dsc_parse_dsc_dpcd(link ? link->ctx->dc : nullptr, dsc_caps, branch_ok ? branch_caps : nullptr,
                                   &sink->dsc_caps.dsc_dec_caps);
  }
  // Resets the whole structure, so a failed read or parse leaves no half-filled decoder
  // capabilities behind.
  if (!parsed) sink->dsc_caps.dsc_dec_caps = dsc_dec_dpcd_caps{};
}

// Creates a sink on the link for this port's monitor. Null bytes with length 0 ask for a default
// sink, used when no EDID could be read. The caller stores the result in dc_sink and thereby owns
// the reference that is released on drop or destroy.
dc_sink* add_remote_sink(zeduve_dm_connector* aconnector, const u8* edid_bytes, int len) {
  dc_sink_init_data init = {};
  init.link = aconnector->dc_link;
  init.sink_signal = SIGNAL_TYPE_DISPLAY_PORT_MST;
  dc_sink* sink = aconnector->dc_link ? dc_link_add_remote_sink(aconnector->dc_link, edid_bytes, len, &init) : nullptr;
  if (!sink) {
    DRM_ERROR("Unable to add a remote sink\n");
    return nullptr;
  }
  sink->priv = aconnector;
  return sink;
}

}  // namespace

// True only if the live vendor bytes and the cached branch identity both match. The name test
// looks at the high nibble alone, so 0x50 to 0x5F pass and 0x60 does not. A missing pointer or a
// short AUX read counts as no match.
bool dm_is_zoravis_cascaded_hub(dc_link* link, drm_dp_mst_port* port) {
  if (!link || !port || !port->mgr || !port->mgr->aux) return false;
  u8 vendor[4] = {};
  if (drm_dp_dpcd_read(port->mgr->aux, 0x50C, vendor, sizeof(vendor)) != sizeof(vendor)) return false;
  if (link->dpcd_caps.branch_dev_id != kZoravisBranchId || (link->dpcd_caps.branch_dev_name[4] & 0xF0) != 0x50 ||
      vendor[2] != 0x5A)
    return false;
  DRM_INFO("Zoravis Cascaded MST hub\n");
  return true;
}

int dm_mst_connector_get_modes(drm_connector* connector) {
  if (!connector) return drm_add_modes_noedid(connector, 640, 480);
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  zeduve_dm_connector* master = aconnector->mst_port;

  // The EDID is read over the topology only when none is cached. dm_mst_connector_drop_sink clears
  // the cache, so a swapped monitor is read afresh after detection notices it.
  if (!aconnector->edid) {
    edid* e = master && master->dp ? drm_dp_mst_get_edid(connector, &master->dp->mst_mgr, aconnector->port) : nullptr;
    if (!e) {
      (void)drm_connector_update_edid_property(connector, nullptr);
      DRM_DEBUG_KMS("Can't get EDID of %s. Add default remote sink.", connector->name);
      if (!aconnector->dc_sink) aconnector->dc_sink = add_remote_sink(aconnector, nullptr, 0);
      return 0;
    }
    aconnector->edid = reinterpret_cast<const u8*>(e);
  }

  // A virtual sink does not describe the monitor on the port. Dropping it here makes the next
  // block create a remote sink from the EDID.
  if (aconnector->dc_sink && aconnector->dc_sink->sink_signal == SIGNAL_TYPE_VIRTUAL) {
    dc_sink_release(aconnector->dc_sink);
    aconnector->dc_sink = nullptr;
  }

  edid* e = reinterpret_cast<edid*>(const_cast<u8*>(aconnector->edid));
  if (!aconnector->dc_sink) {
    // Byte 126 of an EDID base block counts the extension blocks that follow: with 1 extension the
    // length is (1 + 1) * 128 = 256 bytes.
    const int len = (static_cast<int>(aconnector->edid[126]) + 1) * EDID_LENGTH;
    dc_sink* sink = add_remote_sink(aconnector, aconnector->edid, len);
    // No modes are reported, but the EDID stays cached, so the next call tries to create the sink
    // again without another read.
    if (!sink) return 0;
    aconnector->dc_sink = sink;
    zeduve_dm_update_zuvedaza_caps(connector, e);
    discover_dsc_caps(aconnector, sink);
  }

  (void)drm_connector_update_edid_property(connector, e);
  return drm_edid_add_modes(connector, e);
}

// Asks the topology about the port and discards cached monitor data when it no longer applies. An
// unregistered connector, or one whose master has no glue, reads as disconnected without touching
// the manager.
int dm_mst_connector_detect(drm_connector* connector, drm_modeset_acquire_ctx* ctx, bool) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  if (connector->registration_state == DRM_CONNECTOR_UNREGISTERED || !aconnector->mst_port || !aconnector->mst_port->dp)
    return connector_status_disconnected;
  const int status = drm_dp_mst_detect_port(connector, ctx, &aconnector->mst_port->dp->mst_mgr, aconnector->port);
  // A negative status, such as a lock back-off, goes to the caller before the plug count is
  // recorded, so a swap is still noticed by the next successful detection.
  if (status < 0) return status;
  // The monitor that was on the port is gone, now or since the last
  // detection (a swap between two probes): what was read from it goes too,
  // so that the next mode list reads the monitor plugged in now, as a
  // single-stream connector does when its sink goes.
  const u32 changes = aconnector->port ? aconnector->port->plug_changes : 0;
  // Comparing counts catches a swap that status alone would hide: connected at count 3 and again
  // connected at count 5 means the monitor was unplugged in between.
  if (status == connector_status_disconnected || changes != aconnector->port_plug_changes)
    dm_mst_connector_drop_sink(aconnector);
  aconnector->port_plug_changes = changes;
  return status;
}

// Forgets the sink, the EDID and the EDID property together, so the next
// dm_mst_connector_get_modes starts from nothing. It returns at once when neither sink nor EDID is
// held, so repeated disconnected detections cost little.
void dm_mst_connector_drop_sink(zeduve_dm_connector* aconnector) {
  if (!aconnector->dc_sink && !aconnector->edid) return;
  drm_connector* connector = &aconnector->base;
  if (aconnector->dc_sink) {
    zeduve_dm_update_zuvedaza_caps(connector, nullptr);
    // A stream made for the old monitor keeps its own reference to the sink.
    if (aconnector->dc_link) dc_link_remove_remote_sink(aconnector->dc_link, aconnector->dc_sink);
    // Removing the sink from the link does not end the connector's own reference; this releases
    // it.
    dc_sink_release(aconnector->dc_sink);
    aconnector->dc_sink = nullptr;
  }
  kfree(const_cast<u8*>(aconnector->edid));
  aconnector->edid = nullptr;
  (void)drm_connector_update_edid_property(connector, nullptr);
}

// Gives back the port's time slots when its stream goes away. They are released if the connector
// loses its CRTC, or if a modeset disables that CRTC. If the CRTC stays enabled or needs no
// modeset, they are kept, and dm_encoder_helper_atomic_check recomputes them where the mode or
// connectors changed.
int dm_mst_connector_atomic_check(drm_connector* connector, drm_atomic_state* state) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  const drm_connector_state* old_state = drm_atomic_get_old_connector_state(state, connector);
  const drm_connector_state* new_state = drm_atomic_get_new_connector_state(state, connector);
  // Without a CRTC in the old state the port had no stream, so there are no slots to release.
  if (!old_state || !old_state->crtc || !aconnector->mst_port || !aconnector->mst_port->dp) return 0;
  if (new_state && new_state->crtc) {
    const drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, new_state->crtc);
    if (!crtc_state || !drm_atomic_crtc_needs_modeset(crtc_state) || crtc_state->enable) return 0;
  }
  return drm_dp_mst_atomic_release_vcpi_slots(state, &aconnector->mst_port->dp->mst_mgr, aconnector->port);
}

drm_encoder* dm_mst_atomic_best_encoder(drm_connector* connector, drm_atomic_state* state) {
  const drm_connector_state* new_state = drm_atomic_get_new_connector_state(state, connector);
  zeduve_device* adev = drm_to_adev(connector->dev);
  if (!new_state || !new_state->crtc || !adev->dm.mst_encoders) return nullptr;
  // Encoder n belongs to CRTC n, so two ports on different CRTCs never compete for the same
  // encoder.
  const unsigned int index = drm_crtc_index(new_state->crtc);
  if (index >= adev->dm.display_indexes_num) return nullptr;
  return &adev->dm.mst_encoders[index];
}

void dm_mst_connector_destroy(drm_connector* connector) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  if (aconnector->dc_sink) {
    if (aconnector->dc_link) dc_link_remove_remote_sink(aconnector->dc_link, aconnector->dc_sink);
    dc_sink_release(aconnector->dc_sink);
    aconnector->dc_sink = nullptr;
  }
  kfree(const_cast<u8*>(aconnector->edid));
  aconnector->edid = nullptr;
  // The state is freed and cleared before drm_connector_cleanup, which would otherwise destroy a
  // state it still finds on the connector.
  if (connector->state) {
    drm_atomic_helper_connector_destroy_state(connector, connector->state);
    connector->state = nullptr;
  }
  drm_connector_cleanup(connector);
  // Pairs with the reference taken in dm_mst_add_connector. It comes after the cleanup steps and
  // before the connector that holds the pointer is freed.
  if (aconnector->port) drm_dp_mst_put_port_malloc(aconnector->port);
  kfree(aconnector);
}

int dm_mst_connector_late_register(drm_connector* connector) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  return drm_dp_mst_connector_late_register(connector, aconnector->port);
}

void dm_mst_connector_early_unregister(drm_connector* connector) {
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  drm_dp_mst_connector_early_unregister(connector, aconnector->port);
}

// --- Time slots --------------------------------------------------------------------------

int dm_mst_pbn_divider(const dc_link* link) {
  // One PBN is 54/64 MB/s and a link has 64 time slots, so one slot carries bandwidth / (8 * 1000
  // * 54) PBN. A bandwidth of 17,280,000 kbps gives 17,280,000 / 432,000 = 40. Division rounds
  // down, so a slot's capacity is not overstated; no link gives 0.
  if (!link) return 0;
  return static_cast<int>(dc_link_bandwidth_kbps(link, dc_link_get_link_cap(link)) / (8 * 1000 * 54));
}

int dm_kbps_to_peak_pbn(u32 kbps) {
  // Adds a 0.6% margin, then converts to PBN rounding up. For 4,320,000 kbps the peak is 4,345,920
  // and the result 644, up from 643.84. The product with 1006 already exceeds 32 bits at that
  // rate, hence the u64.
  const u64 peak_kbps = static_cast<u64>(kbps) * 1006 / 1000;
  return static_cast<int>((peak_kbps * 64 + 54 * 8 * 1000 - 1) / (54 * 8 * 1000));
}


// Works out the bandwidth and time slots an MST stream needs in a new atomic state. Connectors
// without a port, sink or master glue pass unchanged, and so do commits that change neither the
// mode nor the connectors.
int dm_encoder_helper_atomic_check(drm_encoder*, drm_crtc_state* crtc_state, drm_connector_state* conn_state) {
  drm_connector* connector = conn_state->connector;
  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  if (!aconnector->port || !aconnector->dc_sink || !aconnector->mst_port || !aconnector->mst_port->dp) return 0;
  if (!crtc_state->connectors_changed && !crtc_state->mode_changed) return 0;

  drm_atomic_state* state = crtc_state->state;
  dm_connector_state* dm_new_connector_state = to_dm_connector_state(conn_state);
  const drm_display_mode* adjusted_mode = &crtc_state->adjusted_mode;
  // A duplicated state is a saved configuration being put back, so it keeps the PBN it was saved
  // with; only the slots are looked up again.
  if (!state->duplicated) {
    // 4:2:0 depth only when the connector forces 4:2:0 and the mode may be
    // sent so.
    const bool is_y420 =
        drm_mode_is_420_also(&connector->display_info, adjusted_mode) && aconnector->force_yuv420_output;
    const u32 depth = dm_color_depth_from_display_info(connector, is_y420, conn_state->max_requested_bpc);
    // Three colour components per pixel: a 10-bit depth gives 30 bits per pixel.
    const int bpp = static_cast<int>(dc_color_depth_bpc(depth)) * 3;
    dm_new_connector_state->pbn = static_cast<u64>(drm_dp_calc_pbn_mode(adjusted_mode->clock, bpp, false));
  }
  // The helper divides the PBN by the per-slot value and rounds up, so 644 PBN at 40 per slot
  // needs 17 slots. It also records the allocation in the atomic state.
  dm_new_connector_state->vcpi_slots = drm_dp_mst_atomic_find_vcpi_slots(
      state, &aconnector->mst_port->dp->mst_mgr, aconnector->port, static_cast<int>(dm_new_connector_state->pbn),
      dm_mst_pbn_divider(aconnector->dc_link));
  // A negative value is an error rather than a count; returning it rejects the atomic state before
  // anything reaches the hardware.
  if (dm_new_connector_state->vcpi_slots < 0) {
    DRM_DEBUG_ATOMIC("failed finding vcpi slots: %d\n", dm_new_connector_state->vcpi_slots);
    return dm_new_connector_state->vcpi_slots;
  }
  return 0;
}

// Null for a connector without glue, for eDP, and where manager init failed, so callers can treat
// null as no MST support.
drm_dp_mst_topology_mgr* zeduve_dm_connector_mst_mgr(zeduve_dm_connector* aconnector) {
  if (!aconnector || !aconnector->dp || !aconnector->mst_mgr_initialized) return nullptr;
  return &aconnector->dp->mst_mgr;
}

drm_dp_aux* zeduve_dm_connector_dp_aux(zeduve_dm_connector* aconnector) {
  if (!aconnector || !aconnector->dp) return nullptr;
  return &aconnector->dp->dm_dp_aux.aux;
}

// Detection found these hubs before the device was up and left their
// topology managers for now: each is switched to MST here.  A hub that
// refuses is driven as a single-stream sink from then on.
int detect_mst_link_for_all_connectors(drm_device* dev) {
  const dm_hpd_rx_funcs* funcs = dm_hpd_rx_funcs_in_force();
  int ret = 0;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    // MST port connectors and other kinds use different function tables. The check comes before
    // the cast because only connectors with this table are handled here as a physical link.
    if (connector->funcs != &zeduve_dm_connector_funcs) continue;
    zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
    if (!aconnector->dc_link || aconnector->dc_link->type != dc_connection_mst_branch) continue;
    drm_dp_mst_topology_mgr* mgr = funcs->mst_mgr(aconnector);
    if (!mgr || !mgr->aux) continue;
    DRM_DEBUG_DRIVER("DM_MST: starting TM on aconnector: %p [id: %d]\n", static_cast<void*>(aconnector),
                     aconnector->base.base.id);
    ret = drm_dp_mst_set_mst_mode(mgr, true);
    if (ret < 0) {
      DRM_ERROR("DM_MST: Failed to start MST\n");
      aconnector->dc_link->type = dc_connection_single;
      // Leaves the loop instead of returning, because the iterator must be ended to drop the
      // connector reference it holds. The negative result is what the caller receives.
      break;
    }
  }
  drm_connector_list_iter_end(&iter);
  return ret;
}

}  // namespace orv
