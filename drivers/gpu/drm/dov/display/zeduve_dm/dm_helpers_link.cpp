// The display manager's link services for the Display Core: the sink's
// EDID through the connector's DRM EDID reader, the receiver presence
// check, DSC and MSA writes, the MST topology manager and payload table,
// and AUX transfers through the DMUB.
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/irq_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/aux_engine.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_helpers.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_glue.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/wait.h"

namespace orv {

namespace {

// DPCD registers these helpers write (named apart from the DRM and
// Display Core register headers, which both name them).
constexpr u32 kDpcdDownspreadCtrl = 0x107;
constexpr u8 kMsaTimingParIgnoreEn = 1u << 7;
constexpr u32 kDpcdDscEnable = 0x160;

// 10 s of ticks for a DMUB AUX reply.
constexpr long kDmubAuxTimeoutTicks = 1000;

zeduve_dm_connector* connector_of(const dc_link* link) {
  return link ? static_cast<zeduve_dm_connector*>(link->priv) : nullptr;
}

// The MST child connector of a stream and its parent's manager, when that
// manager is in MST mode.
zeduve_dm_connector* mst_child_of(const dc_stream_state* stream, drm_dp_mst_topology_mgr** mgr) {
  if (!stream) return nullptr;
  auto* aconnector = static_cast<zeduve_dm_connector*>(stream->dm_stream_context);
  if (!aconnector || !aconnector->mst_port || !aconnector->port) return nullptr;
  drm_dp_mst_topology_mgr* m = zeduve_dm_connector_mst_mgr(aconnector->mst_port);
  if (!m || !m->mst_state) return nullptr;
  *mgr = m;
  return aconnector;
}

// A link without a DRM connector (one the display manager has not bound)
// still gets its EDID: over the link's own DDC service, the base block and
// in segment 0 its first extension.
dc_edid_status read_edid_over_ddc(dc_context* ctx, dc_link* link, dc_sink* sink) {
  if (!link->ddc) return EDID_NO_RESPONSE;
  dc_edid_status status = EDID_NO_RESPONSE;
  for (int attempt = 0; attempt < 3; ++attempt) {
    u8 offset = 0;
    u8* raw = sink->dc_edid.raw_edid;
    if (!dal_ddc_service_query_ddc_data(link->ddc, 0x50, &offset, 1, raw, DC_EDID_BLOCK_SIZE)) return EDID_NO_RESPONSE;
    u32 length = DC_EDID_BLOCK_SIZE;
    if (raw[126] != 0) {
      offset = DC_EDID_BLOCK_SIZE;
      if (dal_ddc_service_query_ddc_data(link->ddc, 0x50, &offset, 1, raw + DC_EDID_BLOCK_SIZE, DC_EDID_BLOCK_SIZE))
        length = 2 * DC_EDID_BLOCK_SIZE;
    }
    sink->dc_edid.length = length;
    status = dm_helpers_parse_edid_caps(ctx, &sink->dc_edid, &sink->edid_caps);
    if (status != EDID_BAD_CHECKSUM) break;
  }
  return status;
}

}  // namespace

// --- EDID and sink presence ---

dc_edid_status dm_helpers_read_local_edid(dc_context* ctx, dc_link* link, dc_sink* sink) {
  if (!link || !sink) return EDID_BAD_INPUT;
  zeduve_dm_connector* aconnector = connector_of(link);
  if (!aconnector) return read_edid_over_ddc(ctx, link, sink);
  drm_connector* connector = &aconnector->base;
  drm_dp_aux* aux = zeduve_dm_connector_dp_aux(aconnector);
  i2c_adapter* ddc = nullptr;
  if (link->aux_mode)
    ddc = aux ? &aux->ddc : nullptr;
  else
    ddc = aconnector->i2c ? &aconnector->i2c->base : nullptr;
  if (!ddc) return EDID_NO_RESPONSE;

  dc_edid_status status = EDID_NO_RESPONSE;
  for (int attempt = 0; attempt < 3; ++attempt) {
    edid* e = drm_edid_get_via_ddc(connector, ddc);
    // DP compliance: a sink testing the EDID read learns the checksum the
    // corrupt block should have carried.
    if (link->aux_mode && aux && connector->edid_corrupt) (void)drm_dp_send_edid_checksum(aux, connector->real_edid_checksum);
    if (!e) {
      if (connector->edid_corrupt) {
        connector->edid_corrupt = false;
        return EDID_BAD_CHECKSUM;
      }
      return EDID_NO_RESPONSE;
    }
    // The block count is the sink's: only what the raw EDID holds is kept.
    u32 length = EDID_LENGTH * (static_cast<u32>(e->extensions) + 1);
    if (length > DC_MAX_EDID_BUFFER_SIZE) length = DC_MAX_EDID_BUFFER_SIZE;
    memmove(sink->dc_edid.raw_edid, e, length);
    sink->dc_edid.length = length;
    kfree(e);

    // The connector takes the new sink and its EDID from the caller, once
    // detection is over: detection runs under dc_lock, and the connector's
    // update takes the mode-configuration mutex, which a commit holds (with
    // every mode-setting lock) while it waits for dc_lock.
    status = dm_helpers_parse_edid_caps(ctx, &sink->dc_edid, &sink->edid_caps);
    if (status != EDID_BAD_CHECKSUM) break;
  }
  if (status != EDID_OK) DRM_ERROR("EDID err: %d, on connector: %s", status, connector->name ? connector->name : "");
  if (link->aux_mode && aux && sink->dc_edid.length)
    (void)drm_dp_send_edid_checksum(aux, sink->dc_edid.raw_edid[sink->dc_edid.length - 1]);
  return status;
}

bool dm_helpers_is_dp_sink_present(dc_link* link) {
  drm_dp_aux* aux = zeduve_dm_connector_dp_aux(connector_of(link));
  // Every bound link has a connector; one that has none (or no AUX
  // channel) is asked without the channel's lock.
  if (!aux) return dc_link_is_dp_sink_present(link);
  mutex_lock(&aux->hw_mutex);
  const bool present = dc_link_is_dp_sink_present(link);
  mutex_unlock(&aux->hw_mutex);
  return present;
}

void dm_helpers_dp_update_branch_info(dc_context*, const dc_link*) {}

// --- Stream features ---

bool dm_helpers_dp_write_dsc_enable(dc_context* ctx, const dc_stream_state* stream, bool enable) {
  if (!stream) return false;
  u8 value = enable ? 1 : 0;
  if (stream->signal == SIGNAL_TYPE_DISPLAY_PORT_MST) {
    auto* aconnector = static_cast<zeduve_dm_connector*>(stream->dm_stream_context);
    if (!aconnector || !aconnector->dsc_aux) return false;
    return drm_dp_dpcd_write(aconnector->dsc_aux, kDpcdDscEnable, &value, 1) > 0;
  }
  if (stream->signal == SIGNAL_TYPE_DISPLAY_PORT || stream->signal == SIGNAL_TYPE_EDP) {
    DRM_DEBUG_DRIVER("Send DSC %s to sst display\n", enable ? "enable" : "disable");
    return dm_helpers_dp_write_dpcd(ctx, stream->link, kDpcdDscEnable, &value, 1);
  }
  return false;
}

void dm_helpers_dp_set_ignore_msa_timing(dc_stream_state* stream) {
  if (!stream || !stream->link || stream->link->aux_access_disabled) return;
  dc_link* link = stream->link;
  u8 old = 0;
  // Without the current byte nothing is written: a guess would change the
  // receiver's down-spread setting.
  if (!dm_helpers_dp_read_dpcd(link->ctx, link, kDpcdDownspreadCtrl, &old, 1)) return;
  const u8 value = stream->ignore_msa_timing_param ? static_cast<u8>(old | kMsaTimingParIgnoreEn)
                                                   : static_cast<u8>(old & ~kMsaTimingParIgnoreEn);
  if (value != old) (void)dm_helpers_dp_write_dpcd(link->ctx, link, kDpcdDownspreadCtrl, &value, 1);
}

// --- MST topology manager ---

bool dm_helpers_dp_mst_start_top_mgr(dc_context*, const dc_link* link, bool boot) {
  zeduve_dm_connector* aconnector = connector_of(link);
  if (!aconnector) {
    DRM_ERROR("Failed to find connector for link!");
    return false;
  }
  if (boot) {
    // The late-init step starts every manager once the device is up.
    DRM_INFO("DM_MST: Differing MST start on aconnector: %p [id: %d]\n", static_cast<void*>(aconnector),
             aconnector->base.base.id);
    return true;
  }
  DRM_INFO("DM_MST: starting TM on aconnector: %p [id: %d]\n", static_cast<void*>(aconnector),
           aconnector->base.base.id);
  drm_dp_mst_topology_mgr* mgr = zeduve_dm_connector_mst_mgr(aconnector);
  return mgr && drm_dp_mst_set_mst_mode(mgr, true) == 0;
}

bool dm_helpers_dp_mst_stop_top_mgr(dc_context*, dc_link* link) {
  zeduve_dm_connector* aconnector = connector_of(link);
  if (!aconnector) {
    DRM_ERROR("Failed to find connector for link!");
    return false;
  }
  DRM_INFO("DM_MST: stopping TM on aconnector: %p [id: %d]\n", static_cast<void*>(aconnector),
           aconnector->base.base.id);
  drm_dp_mst_topology_mgr* mgr = zeduve_dm_connector_mst_mgr(aconnector);
  if (!mgr || !mgr->mst_state) return false;
  (void)drm_dp_mst_set_mst_mode(mgr, false);
  // Removing a sink moves the later ones down a slot, so a slot is looked
  // at again after its sink went.
  for (u32 i = 0; i < MAX_SINKS_PER_LINK;) {
    dc_sink* sink = link->remote_sinks[i];
    if (!sink || sink->sink_signal != SIGNAL_TYPE_DISPLAY_PORT_MST) {
      ++i;
      continue;
    }
    dc_link_remove_remote_sink(link, sink);
    if (link->remote_sinks[i] == sink) ++i;  // not on the link's count: leave it
    if (aconnector->dc_sink) {
      dc_sink_release(aconnector->dc_sink);
      aconnector->dc_sink = nullptr;
      link->type = dc_connection_none;
    }
  }
  return false;
}

// --- MST payloads ---

bool dm_helpers_dp_mst_write_payload_allocation_table(dc_context*, const dc_stream_state* stream,
                                                      dp_mst_stream_allocation_table* proposed_table, bool enable) {
  drm_dp_mst_topology_mgr* mgr = nullptr;
  zeduve_dm_connector* aconnector = mst_child_of(stream, &mgr);
  if (!aconnector || !proposed_table) return false;
  if (enable) {
    if (!aconnector->base.state) return false;
    const dm_connector_state* state = to_dm_connector_state(aconnector->base.state);
    if (!drm_dp_mst_allocate_vcpi(mgr, aconnector->port, static_cast<int>(state->pbn), state->vcpi_slots))
      return false;
  } else {
    drm_dp_mst_reset_vcpi_slots(mgr, aconnector->port);
  }
  // A failed table update leaves the payloads as they were; the table
  // below reports them.
  (void)drm_dp_mst_update_payload_part1(mgr);

  mutex_lock(&mgr->payload_lock);
  u32 count = 0;
  bool listed = false;   // the port's own payload is in the table
  for (int i = 0; i < mgr->max_payloads && count < MAX_CONTROLLER_NUM; ++i) {
    const drm_dp_payload* payload = &mgr->payloads[i];
    if (payload->num_slots == 0) break;
    if (payload->payload_state == 1 || payload->payload_state == 2) {
      const drm_dp_vcpi* vcpi = mgr->proposed_vcpis ? mgr->proposed_vcpis[i] : nullptr;
      // A payload without its VCPI has no id to report.
      if (!vcpi) continue;
      if (vcpi == &aconnector->port->vcpi) listed = true;
      proposed_table->stream_allocations[count].vcp_id = static_cast<u8>(vcpi->vcpi);
      proposed_table->stream_allocations[count].slot_count = static_cast<u8>(payload->num_slots);
      ++count;
    } else if (payload->payload_state == 3) {
      WARN_ON_ONCE(true);
    }
  }
  proposed_table->stream_count = count;
  mutex_unlock(&mgr->payload_lock);
  // An allocation whose payload the branch did not take (its table entry's
  // write failed: the hub went or refused it) failed: the table above lacks
  // the stream.
  return !enable || listed;
}

int dm_helpers_dp_mst_poll_for_allocation_change_trigger(dc_context*, const dc_stream_state* stream) {
  drm_dp_mst_topology_mgr* mgr = nullptr;
  if (!mst_child_of(stream, &mgr)) return 2;
  return drm_dp_mst_check_act_status(mgr) == 0 ? 0 : 2;
}

bool dm_helpers_dp_mst_send_payload_allocation(dc_context*, const dc_stream_state* stream, bool enable) {
  drm_dp_mst_topology_mgr* mgr = nullptr;
  zeduve_dm_connector* aconnector = mst_child_of(stream, &mgr);
  if (!aconnector) return false;
  (void)drm_dp_mst_update_payload_part2(mgr);
  if (!enable) drm_dp_mst_deallocate_vcpi(mgr, aconnector->port);
  return true;
}

void dm_helpers_dp_mst_clear_payload_allocation_table(dc_context*, const dc_link*) {}
void dm_helpers_dp_mst_poll_pending_down_reply(dc_context*, const dc_link*) {}
void dm_helpers_smu_timeout(dc_context*, unsigned int, unsigned int, unsigned int) {}

// --- DMUB ---

bool dm_helpers_dmub_outbox_interrupt_control(dc_context* ctx, bool enable) {
  const bool r = dc_interrupt_set(ctx->dc, DC_IRQ_SOURCE_DMCUB_OUTBOX, enable);
  DRM_DEBUG_DRIVER("Dmub trace irq %sabling: r=%d\n", enable ? "en" : "dis", r);
  return r;
}

int zeduve_dm_process_dmub_aux_transfer_sync(dc_context* ctx, unsigned int link_index, aux_payload* payload,
                                             aux_return_code_type* operation_result) {
  zeduve_device* adev = ctx->driver_context;
  // A Display Core without its device has no DMUB to answer.
  if (!adev) {
    *operation_result = AUX_RET_ERROR_TIMEOUT;
    return -1;
  }
  zeduve_display_manager* dm = &adev->dm;
  const dc_dmub_aux_payload request = {
      .i2c_over_aux = payload->i2c_over_aux,
      .write = payload->write,
      .mot = payload->mot,
      .address = payload->address,
      .length = payload->length,
      .data = payload->data,
  };
  // A reply that came after an earlier transfer gave up must not end this
  // one.
  reinit_completion(&dm->dmub_aux_transfer_done);
  (void)dc_process_dmub_aux_transfer_async(ctx->dc, link_index, &request);
  if (!wait_for_completion_timeout(&dm->dmub_aux_transfer_done, kDmubAuxTimeoutTicks) || !dm->dmub_notify) {
    *operation_result = AUX_RET_ERROR_TIMEOUT;
    return -1;
  }
  const dmub_notification* notify = dm->dmub_notify;
  *operation_result = static_cast<aux_return_code_type>(notify->result);
  // The firmware's reply length is outside input: at most what the reply
  // holds and what the request asked for.
  u32 length = notify->aux_reply.length;
  if (length > DMUB_AUX_MAX_DATA) length = DMUB_AUX_MAX_DATA;
  if (notify->result == AUX_RET_SUCCESS) {
    if (payload->reply) *payload->reply = notify->aux_reply.command;
    if (!payload->write && length && notify->aux_reply.command == AUX_TRANSACTION_REPLY_AUX_ACK && payload->data) {
      const u32 copy = length < payload->length ? length : payload->length;
      memcpy(payload->data, notify->aux_reply.data, copy);
    }
  }
  return static_cast<int>(length);
}

int dm_helpers_dmub_aux_transfer_sync(dc_context* ctx, const dc_link* link, aux_payload* payload,
                                      aux_return_code_type* operation_result) {
  return zeduve_dm_process_dmub_aux_transfer_sync(ctx, link->link_index, payload, operation_result);
}

void dmub_aux_setconfig_callback(zeduve_device* adev, dmub_notification* notify) {
  zeduve_display_manager* dm = &adev->dm;
  if (dm->dmub_notify && notify != dm->dmub_notify) *dm->dmub_notify = *notify;
  if (notify->type == DMUB_NOTIFICATION_AUX_REPLY) complete(&dm->dmub_aux_transfer_done);
}

}  // namespace orv
