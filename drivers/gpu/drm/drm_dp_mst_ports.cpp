// The MST topology manager's port side: port records with their two reference
// counts, peer-device-type changes (remote I2C adapter or child branch),
// connectors through the display manager's hook, MST on and off, link
// probing with LINK_ADDRESS and ENUM_PATH_RESOURCES, the up-request half of
// the MST interrupt and its notification work, delayed destruction on
// "drm_dp_mst_wq", remote I2C, port detection, suspend and resume.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_sysfs.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

#define MST_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define MST_DRV_DBG(fmt, ...) drm_print_debug(DRM_UT_DRIVER, fmt, ##__VA_ARGS__)
#define MST_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// A branching device without message capability (mcs false) counts as an end device too. It gets a
// remote I2C adapter, and only a branching device with mcs set gets a child branch record.
bool is_end_device(u8 pdt, bool mcs) { return pdt != DP_PEER_DEVICE_MST_BRANCHING || !mcs; }

// Each byte of the relative address holds two hops, the earlier one in the high nibble. With
// rad[0] = 0x18, index 0 gives 1 and index 1 gives 8.
u8 rad_nibble(const u8* rad, int i) { return (rad[i / 2] >> ((i % 2) ? 0 : 4)) & 0xf; }

void hotplug(drm_dp_mst_topology_mgr* mgr) {
  if (mgr->dev) drm_sysfs_hotplug_event(mgr->dev);
}

// The message comes back zeroed, or null when memory is short. Whoever calls this owns it and
// frees it with kfree, also after it has been sent.
drm_dp_sideband_msg_tx* new_tx() {
  return static_cast<drm_dp_sideband_msg_tx*>(kzalloc(sizeof(drm_dp_sideband_msg_tx), GFP_KERNEL));
}

// Sends txmsg to mstb and waits for the reply: the wait's result.
int send_and_wait(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb, drm_dp_sideband_msg_tx* txmsg) {
  // The destination has to be set before queueing. Callers take a positive result to mean that a
  // reply arrived, which may still be a NAK, so they check reply_type separately.
  txmsg->dst = mstb;
  drm_dp_queue_down_tx(mgr, txmsg);
  return drm_dp_mst_wait_tx_reply(mstb, txmsg);
}

// Whether port is still in the tree below mstb; mgr->lock held.
bool port_in_tree(drm_dp_mst_branch* mstb, const drm_dp_mst_port* port) {
  // Walks depth first and compares addresses only, so port itself is not dereferenced and may be a
  // stale pointer.
  drm_dp_mst_port* p;
  list_for_each_entry(p, &mstb->ports, next) {
    if (p == port) return true;
    if (p->mstb && port_in_tree(p->mstb, port)) return true;
  }
  return false;
}

// Returns the port with a topology reference that the caller must drop with
// drm_dp_mst_topology_put_port, or null. A port whose count has already reached zero is treated as
// absent.
drm_dp_mst_port* get_port_by_number(drm_dp_mst_branch* mstb, u8 port_num) {
  drm_dp_mst_topology_mgr* mgr = mstb->mgr;
  drm_dp_mst_port* found = nullptr;
  mutex_lock(&mgr->lock);
  drm_dp_mst_port* p;
  list_for_each_entry(p, &mstb->ports, next) {
    if (p->port_num == port_num && kref_get_unless_zero(&p->topology_kref)) {
      found = p;
      break;
    }
  }
  mutex_unlock(&mgr->lock);
  return found;
}

// Takes port out of its branch's list; the list's reference is dropped.
void unlink_port(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port) {
  // The port must leave the list before the put, because the last put reuses port->next to link
  // the record into destroy_port_list. A caller that goes on using port needs a reference of its
  // own.
  mutex_lock(&mgr->lock);
  port->parent->num_ports--;
  list_del(&port->next);
  mutex_unlock(&mgr->lock);
  drm_dp_mst_topology_put_port(port);
}

// Depth-first search that includes mstb itself. It takes no reference, so the caller holds
// mgr->lock and takes one before letting the lock go, as process_up_req does.
drm_dp_mst_branch* find_branch_by_guid(drm_dp_mst_branch* mstb, const u8* guid) {
  if (memcmp(mstb->guid, guid, 16) == 0) return mstb;
  drm_dp_mst_port* p;
  list_for_each_entry(p, &mstb->ports, next) {
    if (!p->mstb) continue;
    drm_dp_mst_branch* found = find_branch_by_guid(p->mstb, guid);
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

// --- Reference counts ------------------------------------------------------------

void drm_dp_mst_get_mstb_malloc(drm_dp_mst_branch* mstb) { kref_get(&mstb->malloc_kref); }

// Drops a reference that keeps only the memory alive. A child branch holds one such reference on
// the port above it, taken in drm_dp_mst_port_set_pdt, so freeing the branch may free that port,
// then the port's own branch, and so on upwards.
void drm_dp_mst_put_mstb_malloc(drm_dp_mst_branch* mstb) {
  if (!refcount_dec_and_test(&mstb->malloc_kref.refcount)) return;
  // The parent pointer is read first because the record is gone after kfree.
  drm_dp_mst_port* parent = mstb->port_parent;
  kfree(mstb);
  if (parent) drm_dp_mst_put_port_malloc(parent);
}

void drm_dp_mst_get_port_malloc(drm_dp_mst_port* port) { kref_get(&port->malloc_kref); }

// Mirrors drm_dp_mst_put_mstb_malloc: the port gives back the memory reference on its branch that
// drm_dp_mst_add_port took.
void drm_dp_mst_put_port_malloc(drm_dp_mst_port* port) {
  if (!refcount_dec_and_test(&port->malloc_kref.refcount)) return;
  drm_dp_mst_branch* parent = port->parent;
  kfree(port);
  if (parent) drm_dp_mst_put_mstb_malloc(parent);
}

// A plain kref_get, so the caller must already hold a reference. Code that has nothing but a
// pointer goes through drm_dp_mst_topology_get_port_validated.
void drm_dp_mst_topology_get_port(drm_dp_mst_port* port) {
  kref_get(&port->topology_kref);
  MST_DRV_DBG("port %p (%d)\n", static_cast<void*>(port), kref_read(&port->topology_kref));
}

// The topology count says whether the port is in use as part of the tree, the malloc count whether
// its memory exists. When the first reaches zero the port is torn down, but the record stays
// readable until the second does too.
void drm_dp_mst_topology_put_port(drm_dp_mst_port* port) {
  MST_DRV_DBG("port %p (%d)\n", static_cast<void*>(port), kref_read(&port->topology_kref) - 1);
  if (!refcount_dec_and_test(&port->topology_kref.refcount)) return;
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  // An input port is given no connector and its peer device type is forced to none, so there is
  // nothing to unregister and the memory reference can go at once.
  if (port->input) {
    drm_dp_mst_put_port_malloc(port);
    return;
  }
  kfree(port->cached_edid);
  port->cached_edid = nullptr;
  // Teardown unregisters an I2C adapter and a connector and may take mgr->lock, so it is left to
  // the delayed destroy work instead of running in whichever caller happens to drop the last
  // reference.
  mutex_lock(&mgr->delayed_destroy_lock);
  list_add(&port->next, &mgr->destroy_port_list);
  mutex_unlock(&mgr->delayed_destroy_lock);
  queue_work(mgr->delayed_destroy_wq, &mgr->delayed_destroy_work);
}

// Turns a pointer kept from earlier into a usable reference. The port is looked up by address in
// the tree first and its count is touched only if it is found; a port that has been unplugged
// gives null. The caller must drop the returned reference.
drm_dp_mst_port* drm_dp_mst_topology_get_port_validated(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port) {
  drm_dp_mst_port* found = nullptr;
  mutex_lock(&mgr->lock);
  if (mgr->mst_primary && port_in_tree(mgr->mst_primary, port) && kref_get_unless_zero(&port->topology_kref)) {
    found = port;
    MST_DRV_DBG("port %p (%d)\n", static_cast<void*>(port), kref_read(&port->topology_kref));
  }
  mutex_unlock(&mgr->lock);
  return found;
}

// --- Port records ----------------------------------------------------------------

drm_dp_mst_port* drm_dp_mst_add_port(drm_device* dev, drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb,
                                     u8 port_number) {
  auto* port = static_cast<drm_dp_mst_port*>(kzalloc(sizeof(drm_dp_mst_port), GFP_KERNEL));
  if (!port) return nullptr;
  // Both counts start at one. The topology reference belongs to the caller; putting the port on
  // the branch's list takes a second one.
  kref_init(&port->topology_kref);
  kref_init(&port->malloc_kref);
  port->parent = mstb;
  port->port_num = port_number;
  port->mgr = mgr;
  INIT_LIST_HEAD(&port->next);
  port->aux.name = "DPMST";
  port->aux.dev = dev ? dev->dev : nullptr;
  port->aux.drm_dev = dev;
  port->aux.is_remote = true;
  drm_dp_remote_aux_init(&port->aux);
  // Keeps the memory behind port->parent valid for as long as the port record exists, even after
  // the branch has left the topology.
  drm_dp_mst_get_mstb_malloc(mstb);
  return port;
}

// Moves the port from one peer device type to another by undoing the old type's resources and then
// setting up the new one's. Returns 1 when a child branch was created, which the caller must then
// have probed, 0 when nothing more is needed, or a negative error. Passing DP_PEER_DEVICE_NONE
// only tears down, as destroy_port does.
int drm_dp_mst_port_set_pdt(drm_dp_mst_port* port, u8 new_pdt, bool new_mcs) {
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  int ret = 0;
  if (port->pdt == new_pdt && port->mcs == new_mcs) return 0;
  if (port->pdt != DP_PEER_DEVICE_NONE) {
    if (is_end_device(port->pdt, port->mcs)) {
      // Both types use the same remote I2C adapter, so it stays registered. A change from an SST
      // sink to a legacy converter, for example, updates just the two fields.
      if (new_pdt != DP_PEER_DEVICE_NONE && is_end_device(new_pdt, new_mcs)) {
        port->pdt = new_pdt;
        port->mcs = new_mcs;
        return 0;
      }
      i2c_del_adapter(&port->aux.ddc);
    } else {
      // Tree walkers follow port->mstb under mgr->lock, so the child is detached under it. The
      // port's reference passes to the local variable and is dropped after the unlock.
      mutex_lock(&mgr->lock);
      drm_dp_mst_branch* child = port->mstb;
      port->mstb = nullptr;
      mutex_unlock(&mgr->lock);
      if (child) drm_dp_mst_topology_put_mstb(child);
    }
  }
  port->pdt = new_pdt;
  port->mcs = new_mcs;
  if (new_pdt != DP_PEER_DEVICE_NONE) {
    if (is_end_device(new_pdt, new_mcs)) {
      i2c_adapter* ddc = &port->aux.ddc;
      ddc->algo = &drm_dp_mst_i2c_algo;
      // drm_dp_mst_i2c_xfer gets from this pointer back to the port with container_of, so it must
      // be the aux embedded in the port.
      ddc->algo_data = &port->aux;
      ddc->lock_ops = nullptr;
      ddc->retries = 3;
      ddc->class_ = I2C_CLASS_DDC;
      ddc->dev.parent = mgr->dev ? mgr->dev->dev : nullptr;
      const char* name = port->aux.name ? port->aux.name : (ddc->dev.parent ? dev_name(ddc->dev.parent) : "");
      strscpy(ddc->name, name, sizeof(ddc->name));
      ret = i2c_add_adapter(ddc);
    } else {
      // The child's address is the parent's with this port number added as one more nibble. Port 1
      // of the primary (lct 1) has idx 0 and gives rad[0] = 0x10 with lct 2; port 8 of that branch
      // has idx 1 and gives 0x18 with lct 3.
      const drm_dp_mst_branch* parent = port->parent;
      u8 rad[8] = {};
      memcpy(rad, parent->rad, sizeof(rad));
      const int idx = parent->lct - 1;
      if (idx % 2)
        rad[idx / 2] = static_cast<u8>((rad[idx / 2] & 0xf0) | (port->port_num & 0xf));
      else
        rad[idx / 2] = static_cast<u8>((rad[idx / 2] & 0x0f) | (port->port_num & 0xf) << 4);
      drm_dp_mst_branch* child = drm_dp_add_mst_branch_device(static_cast<u8>(parent->lct + 1), rad);
      if (!child) {
        MST_ERR("Failed to create MSTB for port %p", static_cast<void*>(port));
        ret = -ENOMEM;
      } else {
        // The child becomes reachable through port->mstb, so its back pointers are filled in
        // within the same locked section and no walker sees it half linked.
        mutex_lock(&mgr->lock);
        port->mstb = child;
        child->mgr = mgr;
        child->port_parent = port;
        mutex_unlock(&mgr->lock);
        // The child points back at the port through port_parent and so holds a memory reference on
        // it, which drm_dp_mst_put_mstb_malloc gives back.
        drm_dp_mst_get_port_malloc(port);
        ret = 1;
      }
    }
  }
  // After a failure there is no adapter or child to undo. Recording the type as none keeps a later
  // teardown from deleting an adapter that was never added.
  if (ret < 0) port->pdt = DP_PEER_DEVICE_NONE;
  return ret;
}

// --- Connectors ----------------------------------------------------------------

int drm_dp_mst_connector_path(const drm_dp_mst_topology_mgr* mgr, const drm_dp_mst_branch* mstb, u8 port_num,
                              char* out, size_t len) {
  // Builds the path from the base id, the hops to the branch and the port number. Base id 42, a
  // branch with lct 3 and rad[0] = 0x18, and port 2 give "mst:42-1-8-2". The result is the full
  // length, 12 here, even if the buffer was too small.
  int n = snprintf(out, len, "mst:%d", mgr->conn_base_id);
  for (int i = 0; i < mstb->lct - 1; ++i) {
    // snprintf returns the length it wanted, so n can pass len. Clamping the offset leaves a
    // remaining size of zero, and further calls then count characters without writing any.
    const size_t at = static_cast<size_t>(n) < len ? static_cast<size_t>(n) : len;
    n += snprintf(out + at, len - at, "-%d", rad_nibble(mstb->rad, i));
  }
  const size_t at = static_cast<size_t>(n) < len ? static_cast<size_t>(n) : len;
  n += snprintf(out + at, len - at, "-%d", port_num);
  return n;
}

namespace {

// Must run after drm_dp_mst_port_set_pdt, since the EDID read below goes through the I2C adapter
// registered there. If the hook is absent or fails, the port stays in the tree without a connector
// and a later LINK_ADDRESS reply tries again.
void drm_dp_mst_port_add_connector(drm_dp_mst_branch* mstb, drm_dp_mst_port* port) {
  drm_dp_mst_topology_mgr* mgr = mstb->mgr;
  char path[256];
  drm_dp_mst_connector_path(mgr, mstb, port->port_num, path, sizeof(path));
  port->connector = mgr->cbs && mgr->cbs->add_connector ? mgr->cbs->add_connector(mgr, port, path) : nullptr;
  if (!port->connector) {
    MST_ERR("Failed to create connector for port %p: %d\n", static_cast<void*>(port), -ENOMEM);
    return;
  }
  // For end devices on ports numbered 8 and up the EDID is read once and kept. drm_dp_mst_get_edid
  // then hands out copies, and the last topology put frees it.
  if (port->pdt != DP_PEER_DEVICE_NONE && is_end_device(port->pdt, port->mcs) && port->port_num >= 8)
    port->cached_edid = drm_edid_get_via_ddc(port->connector, &port->aux.ddc);
  (void)drm_connector_register_if_dev_registered(port->connector);
}

// Returns 1 when the port's bandwidth or FEC capability differs from what was stored, 0 when it
// does not, or a negative error. A NAK also gives 0 and leaves the old values in place.
int drm_dp_send_enum_path_resources(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb, drm_dp_mst_port* port) {
  drm_dp_sideband_msg_tx* txmsg = new_tx();
  if (!txmsg) return -ENOMEM;
  drm_dp_build_enum_path_resources(txmsg, port->port_num);
  int ret = send_and_wait(mgr, mstb, txmsg);
  if (ret > 0) {
    ret = 0;
    const drm_dp_enum_path_resources_ack_reply& path_res = txmsg->reply.u.path_resources;
    if (txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK) {
      MST_DBG("enum path resources nak received\n");
    } else {
      if (port->port_num != path_res.port_number) MST_ERR("got incorrect port in response\n");
      MST_DBG("enum path resources %d: %d %d\n", path_res.port_number, path_res.full_payload_bw_number,
              path_res.avail_payload_bw_number);
      // The comparison has to come before the two assignments below, which overwrite the old
      // values.
      if (port->full_pbn != path_res.full_payload_bw_number || port->fec_capable != path_res.fec_capable) ret = 1;
      port->full_pbn = path_res.full_payload_bw_number;
      port->fec_capable = path_res.fec_capable;
    }
  }
  kfree(txmsg);
  return ret;
}

// Stores guid in mstb; an all-zero one is replaced by a generated GUID that
// is written to the branch's DPCD.
int drm_dp_check_mstb_guid(drm_dp_mst_branch* mstb, const u8* guid) {
  memcpy(mstb->guid, guid, 16);
  for (int i = 0; i < 16; ++i)
    if (guid[i]) return 0;
  // The 64-bit tick count fills both halves of the 16 bytes. The branch needs a GUID of its own
  // because broadcast notifications are matched to a branch by GUID in find_branch_by_guid.
  const u64 t = get_jiffies_64();
  memcpy(mstb->guid, &t, 8);
  memcpy(mstb->guid + 8, &t, 8);
  ssize_t ret;
  // A branch further down is written through the remote aux of the port it hangs on, the primary
  // through the physical one.
  if (mstb->port_parent) {
    ret = drm_dp_dpcd_write(&mstb->port_parent->aux, DP_GUID, mstb->guid, 16);
  } else {
    ret = drm_dp_dpcd_write(mstb->mgr->aux, DP_GUID, mstb->guid, 16);
  }
  if (ret < 0) return static_cast<int>(ret);
  return ret == 16 ? 0 : -EPROTO;
}

// Declared ahead because this function and handle_link_address_port call each other, going one
// level down the tree each time.
int drm_dp_send_link_address(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb);

// One port of a LINK_ADDRESS reply: changed (1), 0 or negative.
int handle_link_address_port(drm_dp_mst_branch* mstb, const drm_dp_link_addr_reply_port* rp) {
  // The port is held by one reference, from the lookup or from creation, and each way out after
  // that drops it. The work runs in a fixed order: pick or replace the record, copy the reported
  // state, link a new port, query bandwidth, change the peer type, add a connector, then probe the
  // branch below.
  drm_dp_mst_topology_mgr* mgr = mstb->mgr;
  bool created = false, send_link_addr = false;
  int changed = 0, ret;
  drm_dp_mst_port* port = get_port_by_number(mstb, rp->port_number);
  if (!port) {
    port = drm_dp_mst_add_port(mgr->dev, mgr, mstb, rp->port_number);
    if (!port) return -ENOMEM;
    created = true;
    changed = 1;
  } else if (!rp->input_port && port->input && port->connector) {
    // Cannot happen for an input port; kept symmetrical with the next case.
    changed = 1;
  } else if (rp->input_port && !port->input && port->connector) {
    // An output port with a connector has turned into an input, so the record is replaced instead
    // of converted. port->input is still false here, so the last put sends the old record to the
    // destroy work, which unregisters its connector.
    unlink_port(mgr, port);
    drm_dp_mst_topology_put_port(port);
    port = drm_dp_mst_add_port(mgr->dev, mgr, mstb, rp->port_number);
    if (!port) return -ENOMEM;
    created = true;
    changed = 1;
  } else if (!rp->input_port && port->input) {
    changed = 1;
  } else if (port->connector) {
    // Plug state is compared first; the other fields count only while something is plugged in, so
    // differences reported for an empty port do not raise a hot-plug event.
    if (port->ddps != rp->ddps ||
        (port->ddps && (port->ldps != rp->legacy_device_plug_status || port->dpcd_rev != rp->dpcd_revision ||
                        port->mcs != rp->mcs || port->pdt != rp->peer_device_type ||
                        port->num_sdp_stream_sinks != rp->num_sdp_stream_sinks)))
      changed = 1;
  }
  // For a new record this is false, so a port that is already plugged in when first seen counts as
  // one plug change.
  const bool old_ddps = port->ddps;
  port->input = rp->input_port;
  port->ddps = rp->ddps;
  if (old_ddps != port->ddps) ++port->plug_changes;
  port->ldps = rp->legacy_device_plug_status;
  port->dpcd_rev = rp->dpcd_revision;
  port->num_sdp_streams = rp->num_sdp_streams;
  port->num_sdp_stream_sinks = rp->num_sdp_stream_sinks;
  // An input port leads back towards the source, so the type reported for it is ignored and it
  // gets neither an adapter nor a child branch.
  const u8 new_pdt = port->input ? DP_PEER_DEVICE_NONE : rp->peer_device_type;
  const bool new_mcs = rp->mcs;

  // The new port joins the list only after its state has been filled in. The extra reference
  // belongs to the list; the one from creation stays with this function.
  if (created) {
    mutex_lock(&mgr->lock);
    drm_dp_mst_topology_get_port(port);
    list_add(&port->next, &mstb->ports);
    mstb->num_ports++;
    mutex_unlock(&mgr->lock);
  }
  // A known port is queried on every reply. A new one that is unplugged is skipped, since its
  // full_pbn is still zero from allocation.
  if (!created || old_ddps != port->ddps) {
    if (!port->input && port->ddps) {
      ret = drm_dp_send_enum_path_resources(mgr, mstb, port);
      if (ret == 1) changed = 1;
    } else {
      port->full_pbn = 0;
    }
  }
  ret = drm_dp_mst_port_set_pdt(port, new_pdt, new_mcs);
  if (ret == 1) {
    send_link_addr = true;
  } else if (ret < 0) {
    MST_ERR("Failed to change PDT on port %p: %d\n", static_cast<void*>(port), ret);
    // With neither an adapter nor a child the port is of no use, so the list's reference goes
    // along with this function's own.
    unlink_port(mgr, port);
    drm_dp_mst_topology_put_port(port);
    return ret;
  }
  // A branch that was already known is asked again as well, because ports further down may have
  // changed while this port's own state looks the same.
  if (!created && port->pdt == DP_PEER_DEVICE_MST_BRANCHING && port->mcs) send_link_addr = true;
  if (!port->connector && !port->input) drm_dp_mst_port_add_connector(mstb, port);
  if (send_link_addr && port->mstb) {
    ret = drm_dp_send_link_address(mgr, port->mstb);
    if (ret == 1) changed = 1;
    else if (ret < 0) {
      drm_dp_mst_topology_put_port(port);
      return ret;
    }
  }
  drm_dp_mst_topology_put_port(port);
  return changed;
}

// Asks one branch for its ports and brings the list below it in line with the answer, going down
// into child branches through handle_link_address_port. Returns 1 if anything changed, 0 if not,
// or a negative error.
int drm_dp_send_link_address(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb) {
  drm_dp_sideband_msg_tx* txmsg = new_tx();
  if (!txmsg) return -ENOMEM;
  drm_dp_build_link_address(txmsg);
  mstb->link_address_sent = true;
  bool changed = false;
  int ret = send_and_wait(mgr, mstb, txmsg);
  if (ret < 0) {
    MST_ERR("Sending link address failed with %d\n", ret);
    goto out;
  }
  if (txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK) {
    MST_ERR("link address NAK received\n");
    ret = -EIO;
    goto out;
  }
  {
    const drm_dp_link_address_ack_reply* reply = &txmsg->reply.u.link_addr;
    // The reported count comes from the device, so it is capped at the size of the reply's port
    // array.
    const int nports = reply->nports < DP_MAX_LINK_ADDRESS_PORTS ? reply->nports : DP_MAX_LINK_ADDRESS_PORTS;
    MST_DBG("link address reply: %d\n", reply->nports);
    for (int i = 0; i < nports; ++i) {
      const drm_dp_link_addr_reply_port& p = reply->ports[i];
      MST_DBG("port %d: input %d, pdt: %d, pn: %d, dpcd_rev: %02x, mcs: %d, ddps: %d, ldps %d, sdp %d/%d\n", i,
              p.input_port, p.peer_device_type, p.port_number, p.dpcd_revision, p.mcs, p.ddps,
              p.legacy_device_plug_status, p.num_sdp_streams, p.num_sdp_stream_sinks);
    }
    ret = drm_dp_check_mstb_guid(mstb, reply->guid);
    if (ret) {
      char buf[64];
      drm_dp_mst_rad_to_str(mstb->rad, mstb->lct, buf, sizeof(buf));
      MST_ERR("GUID check on %s failed: %d\n", buf, ret);
      goto out;
    }
    // One bit for each reported port number: ports 0, 1 and 8 give 0x103. A listed port whose bit
    // is clear is removed further down.
    u32 port_mask = 0;
    for (int i = 0; i < nports; ++i) {
      port_mask |= 1u << reply->ports[i].port_number;
      ret = handle_link_address_port(mstb, &reply->ports[i]);
      if (ret == 1) changed = true;
      else if (ret < 0) goto out;
    }
    // Ports the branch no longer reports leave the tree.
    mutex_lock(&mgr->lock);
    drm_dp_mst_port *port, *tmp;
    list_for_each_entry_safe(port, tmp, &mstb->ports, next) {
      if (port_mask & (1u << port->port_num)) continue;
      MST_DBG("port %d was not in link address, removing\n", port->port_num);
      list_del(&port->next);
      mstb->num_ports--;
      mutex_unlock(&mgr->lock);
      drm_dp_mst_topology_put_port(port);
      mutex_lock(&mgr->lock);
      changed = true;
    }
    mutex_unlock(&mgr->lock);
  }
out:
  // The flag was set before sending. Clearing it after a failure makes the next run of the probe
  // work ask this branch again.
  if (ret < 0) mstb->link_address_sent = false;
  kfree(txmsg);
  return ret < 0 ? ret : changed;
}

// Walks the tree and sends LINK_ADDRESS only to branches whose link_address_sent is false.
// Clearing that flag on one branch and scheduling the probe work is therefore enough to have that
// branch probed again. Returns 1 for a change, 0 for none, or the first error, which ends the
// walk.
int drm_dp_check_and_send_link_address(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb) {
  bool changed = false;
  int ret;
  if (!mstb->link_address_sent) {
    ret = drm_dp_send_link_address(mgr, mstb);
    if (ret == 1) changed = true;
    else if (ret < 0) return ret;
  }
  drm_dp_mst_port* port;
  list_for_each_entry(port, &mstb->ports, next) {
    if (port->input || !port->ddps || !port->mstb) continue;
    // The reference keeps the child in use during the recursion, which waits for replies; a child
    // that has left the tree is skipped.
    drm_dp_mst_branch* child = drm_dp_mst_topology_get_mstb_validated(mgr, port->mstb);
    if (!child) continue;
    ret = drm_dp_check_and_send_link_address(mgr, child);
    drm_dp_mst_topology_put_mstb(child);
    if (ret == 1) changed = true;
    else if (ret < 0) return ret;
  }
  return changed;
}

}  // namespace

void drm_dp_mst_link_probe_work(work_struct* work) {
  drm_dp_mst_topology_mgr* mgr = container_of(work, drm_dp_mst_topology_mgr, work);
  // drm_dp_mst_up_req_work takes probe_lock too, so probing and notification handling do not
  // change the tree at the same time. It is taken before mgr->lock.
  mutex_lock(&mgr->probe_lock);
  mutex_lock(&mgr->lock);
  // The table is cleared once for each time MST is switched on; drm_dp_mst_set_mst_mode resets the
  // flag when switching off.
  const bool clear_payload_id_table = !mgr->payload_id_table_cleared;
  mgr->payload_id_table_cleared = true;
  drm_dp_mst_branch* mstb = mgr->mst_primary;
  if (mstb && !kref_get_unless_zero(&mstb->topology_kref)) mstb = nullptr;
  mutex_unlock(&mgr->lock);
  if (!mstb) {
    mutex_unlock(&mgr->probe_lock);
    return;
  }
  if (clear_payload_id_table) {
    MST_DBG("Clearing payload ID table\n");
    drm_dp_sideband_msg_tx* txmsg = new_tx();
    if (txmsg) {
      drm_dp_build_clear_payload_id_table(txmsg);
      // A NAK or a failed send does not stop the probe, which goes on with the link addresses
      // either way.
      if (send_and_wait(mgr, mstb, txmsg) > 0 && txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK)
        MST_DBG("clear payload table id nak received\n");
      kfree(txmsg);
    }
  }
  const int ret = drm_dp_check_and_send_link_address(mgr, mstb);
  drm_dp_mst_topology_put_mstb(mstb);
  mutex_unlock(&mgr->probe_lock);
  // Sent after probe_lock has been released, and only for a real change; an error or an unchanged
  // tree raises no event.
  if (ret > 0) hotplug(mgr);
}

// --- MST on and off ------------------------------------------------------------

bool drm_dp_read_mst_cap(drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE]) {
  // 0x12 stands for DPCD revision 1.2, the first with MST, so older receivers are not asked. A
  // failed read of the capability byte also counts as no MST.
  if (dpcd[DP_DPCD_REV] < 0x12) return false;
  u8 mstm_cap = 0;
  if (drm_dp_dpcd_readb(aux, DP_MSTM_CAP, &mstm_cap) != 1) return false;
  return mstm_cap & 0x01;
}

// Asking for the state already in force does nothing and returns 0. payload_lock is taken before
// mgr->lock, because switching off resets the payload tables as well as the tree.
int drm_dp_mst_set_mst_mode(drm_dp_mst_topology_mgr* mgr, bool mst_state) {
  int ret = 0;
  drm_dp_mst_branch* mstb = nullptr;
  mutex_lock(&mgr->payload_lock);
  mutex_lock(&mgr->lock);
  if (mst_state == mgr->mst_state) goto out_unlock;
  mgr->mst_state = mst_state;
  if (mst_state) {
    WARN_ON(mgr->mst_primary);
    ret = drm_dp_read_dpcd_caps(mgr->aux, mgr->dpcd);
    if (ret < 0) {
      MST_DBG("%s: failed to read DPCD, ret %d\n", mgr->aux->name, ret);
      goto out_unlock;
    }
    {
      // Lane count and link rate are the receiver's limits cut down to the source's. A rate byte
      // of 0x14 gives 20 * 27000 = 540000, and with 4 lanes pbn_div becomes 540000 * 4 / 54000 =
      // 40.
      int lanes = mgr->dpcd[2] & 0x1f;
      if (lanes > mgr->max_lane_count) lanes = mgr->max_lane_count;
      int rate = mgr->dpcd[1] * 27000;
      if (rate > mgr->max_link_rate) rate = mgr->max_link_rate;
      if (rate == 0 || lanes == 0) MST_DBG("invalid link rate/lane count: (%d / %d)\n", rate, lanes);
      mgr->pbn_div = rate * lanes / 54000;
    }
    // A zero rate or lane count ends up here, so no branch is created for a link that could carry
    // nothing.
    if (mgr->pbn_div == 0) {
      ret = -EINVAL;
      goto out_unlock;
    }
    mstb = drm_dp_add_mst_branch_device(1, nullptr);
    if (!mstb) {
      ret = -ENOMEM;
      goto out_unlock;
    }
    mstb->mgr = mgr;
    mgr->mst_primary = mstb;
    // The put after both locks are released serves both directions: when switching on it returns
    // this extra reference, when switching off it drops the one mst_primary held.
    drm_dp_mst_topology_get_mstb(mstb);
    {
      const ssize_t w = drm_dp_dpcd_writeb(mgr->aux, DP_MSTM_CTRL, 0x07);
      if (w < 0) {
        ret = static_cast<int>(w);
        goto out_unlock;
      }
    }
    (void)drm_dp_dpcd_write_payload(mgr, 0, 0, 0x3f);
    // Probing takes mgr->lock, which is held here, and waits for replies, so it has to run from
    // the work item.
    schedule_work(&mgr->work);
    ret = 0;
  } else {
    mstb = mgr->mst_primary;
    // From here on validated lookups find no tree and fail, even for callers that still hold port
    // or branch pointers.
    mgr->mst_primary = nullptr;
    (void)drm_dp_dpcd_writeb(mgr->aux, DP_MSTM_CTRL, 0);
    memset(mgr->payloads, 0, static_cast<size_t>(mgr->max_payloads) * sizeof(drm_dp_payload));
    memset(mgr->proposed_vcpis, 0, static_cast<size_t>(mgr->max_payloads) * sizeof(drm_dp_vcpi*));
    mgr->payload_mask = 1;
    mgr->vcpi_mask = 0;
    // Makes the first probe after the next switch-on clear the payload ID table again.
    mgr->payload_id_table_cleared = false;
    // Drops partly received messages, so the next session does not continue assembling an old one.
    memset(&mgr->down_rep_recv, 0, sizeof(mgr->down_rep_recv));
    memset(&mgr->up_req_recv, 0, sizeof(mgr->up_req_recv));
  }
out_unlock:
  mutex_unlock(&mgr->lock);
  mutex_unlock(&mgr->payload_lock);
  if (mstb) drm_dp_mst_topology_put_mstb(mstb);
  return ret;
}

// --- Up requests -----------------------------------------------------------------

int drm_dp_mst_handle_up_req(drm_dp_mst_topology_mgr* mgr) {
  drm_dp_sideband_msg_rx* msg = &mgr->up_req_recv;
  // A failed read throws away whatever had been collected so far, and reception starts again with
  // an empty buffer.
  if (!drm_dp_get_one_sb_msg(mgr, true, nullptr)) goto out_clear;
  // The message is not complete yet. The buffer is kept as it is, and a later call adds the next
  // piece.
  if (!msg->have_eomt) return 0;
  {
    auto* up_req = static_cast<drm_dp_pending_up_req*>(kzalloc(sizeof(drm_dp_pending_up_req), GFP_KERNEL));
    if (!up_req) return -ENOMEM;
    INIT_LIST_HEAD(&up_req->next);
    (void)drm_dp_sideband_parse_req(msg, &up_req->msg);
    const u8 type = up_req->msg.req_type;
    if (type != DP_CONNECTION_STATUS_NOTIFY && type != DP_RESOURCE_STATUS_NOTIFY) {
      MST_DBG("Received unknown up req type, ignoring: %x\n", type);
      kfree(up_req);
      goto out_clear;
    }
    // The acknowledgement: the request identifier alone, to the primary.
    drm_dp_sideband_msg_tx* ack = new_tx();
    // The acknowledgement is sent directly under qlock, with no reply to wait for. If it cannot be
    // allocated, the notification is still handled.
    if (ack) {
      mutex_lock(&mgr->lock);
      ack->dst = mgr->mst_primary;
      mutex_unlock(&mgr->lock);
      ack->msg[0] = type & 0x7f;
      ack->cur_len = 1;
      if (ack->dst) {
        mutex_lock(&mgr->qlock);
        (void)drm_dp_process_single_tx(mgr, ack, true);
        mutex_unlock(&mgr->qlock);
      }
      kfree(ack);
    }
    if (type == DP_CONNECTION_STATUS_NOTIFY) {
      const drm_dp_connection_status_notify& c = up_req->msg.u.conn_stat;
      MST_DBG("Got CSN: pn: %d ldps:%d ddps: %d mcs: %d ip: %d pdt: %d\n", c.port_number,
              c.legacy_device_plug_status, c.displayport_device_plug_status, c.message_capability_status,
              c.input_port, c.peer_device_type);
    } else {
      const drm_dp_resource_status_notify& r = up_req->msg.u.resource_stat;
      MST_DBG("Got RSN: pn: %d avail_pbn %d\n", r.port_number, r.available_pbn);
    }
    // The header says which branch sent the request. It is copied now because the receive buffer
    // is wiped below, before the work item looks at it.
    up_req->hdr = msg->initial_hdr;
    mutex_lock(&mgr->up_req_lock);
    list_add_tail(&up_req->next, &mgr->up_req_list);
    mutex_unlock(&mgr->up_req_lock);
    // Handling a notification can send a request and wait for its reply, so it is left to the work
    // item, which also frees up_req.
    schedule_work(&mgr->up_req_work);
  }
out_clear:
  memset(msg, 0, sizeof(*msg));
  return 0;
}

namespace {

// One notification: whether a hot-plug event is due.
bool process_up_req(drm_dp_mst_topology_mgr* mgr, drm_dp_pending_up_req* up_req) {
  // A resource status notification only has its branch looked up, with no further effect. A
  // connection status notification from a known branch gives true even if the port is unknown, so
  // user space is told to look again.
  const drm_dp_sideband_msg_hdr* hdr = &up_req->hdr;
  const bool csn = up_req->msg.req_type == DP_CONNECTION_STATUS_NOTIFY;
  drm_dp_mst_branch* mstb = nullptr;
  // A broadcast is matched by the GUID in its body, other requests by the link count and relative
  // address in the header.
  if (hdr->broadcast) {
    const u8* guid = csn ? up_req->msg.u.conn_stat.guid : up_req->msg.u.resource_stat.guid;
    mutex_lock(&mgr->lock);
    if (mgr->mst_primary) {
      mstb = find_branch_by_guid(mgr->mst_primary, guid);
      if (mstb && !kref_get_unless_zero(&mstb->topology_kref)) mstb = nullptr;
    }
    mutex_unlock(&mgr->lock);
  } else {
    mstb = drm_dp_get_mst_branch_device(mgr, hdr->lct, hdr->rad);
  }
  if (!mstb) {
    MST_DBG("Got MST reply from unknown device %d\n", hdr->lct);
    return false;
  }
  if (csn) {
    const drm_dp_connection_status_notify* conn = &up_req->msg.u.conn_stat;
    drm_dp_mst_port* port = get_port_by_number(mstb, conn->port_number);
    if (port) {
      bool dowork = false, create_connector = false;
      // An output with a connector became an input. The record is dropped, and the cleared flag
      // makes the probe work ask the branch again, which builds a fresh one.
      if (port->connector && !port->input && conn->input_port) {
        unlink_port(mgr, port);
        mstb->link_address_sent = false;
        dowork = true;
      } else {
        // The reverse change keeps the record but needs a connector, which is created below once
        // the peer type has been set.
        if (port->input && !conn->input_port) {
          mstb->link_address_sent = false;
          create_connector = true;
          dowork = true;
        }
        const bool old_ddps = port->ddps;
        port->input = conn->input_port;
        port->ldps = conn->legacy_device_plug_status;
        port->ddps = conn->displayport_device_plug_status;
        if (old_ddps != port->ddps) {
          ++port->plug_changes;
          if (!port->input && port->ddps)
            (void)drm_dp_send_enum_path_resources(mgr, mstb, port);
          else
            port->full_pbn = 0;
        }
        const u8 new_pdt = port->input ? DP_PEER_DEVICE_NONE : conn->peer_device_type;
        const int ret = drm_dp_mst_port_set_pdt(port, new_pdt, conn->message_capability_status);
        if (ret == 1) {
          // A new child branch exists but its ports are unknown; the probe work will send
          // LINK_ADDRESS to it.
          dowork = true;
        } else if (ret < 0) {
          MST_ERR("Failed to change PDT for port %p: %d\n", static_cast<void*>(port), ret);
          dowork = false;
        }
        if (!port->connector && !port->input && create_connector) drm_dp_mst_port_add_connector(mstb, port);
      }
      drm_dp_mst_topology_put_port(port);
      // The probe work cannot get going until the notification work has released probe_lock, so it
      // sees the results of the whole batch.
      if (dowork) schedule_work(&mgr->work);
    }
  }
  drm_dp_mst_topology_put_mstb(mstb);
  return csn;
}

}  // namespace

void drm_dp_mst_up_req_work(work_struct* work) {
  drm_dp_mst_topology_mgr* mgr = container_of(work, drm_dp_mst_topology_mgr, up_req_work);
  bool send_hotplug = false;
  mutex_lock(&mgr->probe_lock);
  // Entries are taken off one at a time, so up_req_lock is not held while one is processed and new
  // requests can be appended meanwhile. Several notifications lead to a single hot-plug event
  // after the loop.
  for (;;) {
    mutex_lock(&mgr->up_req_lock);
    drm_dp_pending_up_req* up_req = list_first_entry_or_null(&mgr->up_req_list, drm_dp_pending_up_req, next);
    if (up_req) list_del(&up_req->next);
    mutex_unlock(&mgr->up_req_lock);
    if (!up_req) break;
    send_hotplug |= process_up_req(mgr, up_req);
    kfree(up_req);
  }
  mutex_unlock(&mgr->probe_lock);
  if (send_hotplug) hotplug(mgr);
}

// --- Delayed destruction ---------------------------------------------------------

namespace {

// Runs from the delayed destroy work for a branch that is no longer in use. Ports released here
// whose count reaches zero land on destroy_port_list, apart from input ports, and the same work
// picks them up next.
void destroy_mstb(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb) {
  mutex_lock(&mgr->lock);
  drm_dp_mst_port *port, *tmp;
  list_for_each_entry_safe(port, tmp, &mstb->ports, next) {
    list_del(&port->next);
    mutex_unlock(&mgr->lock);
    drm_dp_mst_topology_put_port(port);
    mutex_lock(&mgr->lock);
  }
  mutex_unlock(&mgr->lock);
  // Messages still waiting for this branch will never be answered.
  bool wake = false;
  mutex_lock(&mgr->qlock);
  drm_dp_sideband_msg_tx *txmsg, *txtmp;
  list_for_each_entry_safe(txmsg, txtmp, &mgr->tx_msg_downq, next) {
    if (txmsg->dst != mstb) continue;
    // The message is only marked and unlinked, not freed. Its sender is still waiting, wakes up
    // through tx_waitq and frees it itself.
    txmsg->state = DRM_DP_SIDEBAND_TX_TIMEOUT;
    list_del(&txmsg->next);
    wake = true;
  }
  mutex_unlock(&mgr->qlock);
  if (wake) wake_up_all(&mgr->tx_waitq);
  drm_dp_mst_put_mstb_malloc(mstb);
}

// Setting the type to none deletes the I2C adapter or lets go of the child branch. The connector
// follows, and the memory reference goes last because both steps still use the record. Others
// holding a malloc reference can keep the memory beyond this.
void destroy_port(drm_dp_mst_port* port) {
  (void)drm_dp_mst_port_set_pdt(port, DP_PEER_DEVICE_NONE, port->mcs);
  if (port->connector) {
    drm_connector_unregister(port->connector);
    drm_connector_put(port->connector);
    port->connector = nullptr;
  }
  drm_dp_mst_put_port_malloc(port);
}

}  // namespace

void drm_dp_delayed_destroy_work(work_struct* work) {
  drm_dp_mst_topology_mgr* mgr = container_of(work, drm_dp_mst_topology_mgr, delayed_destroy_work);
  bool send_hotplug = false;
  // Each list can refill the other, so the rounds go on until one finds both empty. For a branch
  // with a port that leads to a second branch, round one destroys the first branch and the port,
  // round two the second branch, and round three finds nothing.
  for (;;) {
    bool go_again = false;
    for (;;) {
      mutex_lock(&mgr->delayed_destroy_lock);
      drm_dp_mst_branch* mstb =
          list_first_entry_or_null(&mgr->destroy_branch_device_list, drm_dp_mst_branch, destroy_next);
      if (mstb) list_del(&mstb->destroy_next);
      mutex_unlock(&mgr->delayed_destroy_lock);
      if (!mstb) break;
      destroy_mstb(mgr, mstb);
      go_again = true;
    }
    for (;;) {
      mutex_lock(&mgr->delayed_destroy_lock);
      drm_dp_mst_port* port = list_first_entry_or_null(&mgr->destroy_port_list, drm_dp_mst_port, next);
      if (port) list_del(&port->next);
      mutex_unlock(&mgr->delayed_destroy_lock);
      if (!port) break;
      destroy_port(port);
      // Only destroyed ports matter to user space, since they are what carries connectors;
      // branches alone raise no event.
      send_hotplug = true;
      go_again = true;
    }
    if (!go_again) break;
  }
  if (send_hotplug) hotplug(mgr);
}

// --- Remote I2C ------------------------------------------------------------------

// The same bits as the I2C-over-AUX adapter's.
u32 drm_dp_mst_i2c_functionality(i2c_adapter* adapter) { return drm_dp_i2c_functionality(adapter); }

const i2c_algorithm drm_dp_mst_i2c_algo = {
    .master_xfer = drm_dp_mst_i2c_xfer,
    .master_xfer_atomic = nullptr,
    .smbus_xfer = nullptr,
    .smbus_xfer_atomic = nullptr,
    .functionality = drm_dp_mst_i2c_functionality,
};

namespace {

// Accepts any number of writes followed by exactly one read, as a single sideband request can
// carry. A one-byte offset write followed by a 128-byte read, the usual EDID access, qualifies
// with num = 2. Lengths stop at 0xff because the request stores them in a byte.
bool is_read_transfer(const i2c_msg* msgs, int num) {
  if (num < 1 || num > DP_REMOTE_I2C_READ_MAX_TRANSACTIONS) return false;
  for (int i = 0; i < num - 1; ++i)
    if ((msgs[i].flags & I2C_M_RD) || msgs[i].len > 0xff) return false;
  return (msgs[num - 1].flags & I2C_M_RD) && msgs[num - 1].len <= 0xff;
}

// Accepts writes only. Each goes out as a message of its own, so all but the last must ask for a
// stop; a repeated start between two of them could not be expressed.
bool is_write_transfer(const i2c_msg* msgs, int num) {
  if (num < 1) return false;
  for (int i = 0; i < num - 1; ++i)
    if ((msgs[i].flags & I2C_M_RD) || !(msgs[i].flags & I2C_M_STOP) || msgs[i].len > 0xff) return false;
  return !(msgs[num - 1].flags & I2C_M_RD) && msgs[num - 1].len <= 0xff;
}

// The leading writes become transactions that point at the callers' buffers, and the last message
// gives the read itself. Returns num on success, as an I2C transfer should, or a negative error.
int i2c_read(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb, drm_dp_mst_port* port, i2c_msg* msgs, int num) {
  drm_dp_remote_i2c_read req = {};
  req.num_transactions = static_cast<u8>(num - 1);
  req.port_number = port->port_num;
  for (int i = 0; i < num - 1; ++i) {
    req.transactions[i].i2c_dev_id = static_cast<u8>(msgs[i].addr);
    req.transactions[i].num_bytes = static_cast<u8>(msgs[i].len);
    req.transactions[i].bytes = msgs[i].buf;
    req.transactions[i].no_stop_bit = !(msgs[i].flags & I2C_M_STOP);
  }
  req.read_i2c_device_id = static_cast<u8>(msgs[num - 1].addr);
  req.num_bytes_read = static_cast<u8>(msgs[num - 1].len);
  drm_dp_sideband_msg_tx* txmsg = new_tx();
  if (!txmsg) return -ENOMEM;
  int ret = drm_dp_build_i2c_read(txmsg, port->port_num, &req);
  if (ret == 0) {
    ret = send_and_wait(mgr, mstb, txmsg);
    if (ret > 0) {
      const drm_dp_remote_read_ack_reply& r = txmsg->reply.u.remote_i2c_read_ack;
      if (txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK) {
        ret = -EREMOTEIO;
      } else if (r.num_bytes != msgs[num - 1].len) {
        // The length must match exactly before the copy, so the caller's buffer is neither overrun
        // nor left partly filled with success reported.
        ret = -EIO;
      } else {
        memcpy(msgs[num - 1].buf, r.bytes, msgs[num - 1].len);
        ret = num;
      }
    }
  }
  kfree(txmsg);
  return ret;
}

// Sends one request for each message, reusing a single allocation that is cleared each time. An
// error or NAK stops the loop, and messages before it have already reached the device.
int i2c_write(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb, drm_dp_mst_port* port, i2c_msg* msgs,
              int num) {
  drm_dp_sideband_msg_tx* txmsg = new_tx();
  if (!txmsg) return -ENOMEM;
  int ret = 0;
  for (int i = 0; i < num; ++i) {
    memset(txmsg, 0, sizeof(*txmsg));
    ret = drm_dp_build_i2c_write(txmsg, port->port_num, static_cast<u8>(msgs[i].addr), static_cast<u8>(msgs[i].len),
                                 msgs[i].buf);
    if (ret) break;
    ret = send_and_wait(mgr, mstb, txmsg);
    if (ret < 0) break;
    if (txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK) {
      ret = -EREMOTEIO;
      break;
    }
  }
  kfree(txmsg);
  return ret < 0 ? ret : num;
}

}  // namespace

int drm_dp_mst_i2c_xfer(i2c_adapter* adapter, i2c_msg* msgs, int num) {
  auto* aux = static_cast<drm_dp_aux*>(adapter->algo_data);
  drm_dp_mst_port* port = container_of(aux, drm_dp_mst_port, aux);
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  // Requests are addressed to the branch the port sits on. If that branch has left the tree, the
  // transfer fails at once.
  drm_dp_mst_branch* mstb = drm_dp_mst_topology_get_mstb_validated(mgr, port->parent);
  if (!mstb) return -EREMOTEIO;
  int ret;
  // The two forms do not overlap, since one needs its last message to be a read and the other a
  // write. Anything else, such as a read followed by a write, gets -EIO.
  if (is_read_transfer(msgs, num)) {
    ret = i2c_read(mgr, mstb, port, msgs, num);
  } else if (is_write_transfer(msgs, num)) {
    ret = i2c_write(mgr, mstb, port, msgs, num);
  } else {
    MST_DBG("Unsupported I2C transaction for MST device\n");
    ret = -EIO;
  }
  drm_dp_mst_topology_put_mstb(mstb);
  return ret;
}

// --- Port state and power --------------------------------------------------------

int drm_dp_mst_detect_port(drm_connector*, drm_modeset_acquire_ctx* ctx, drm_dp_mst_topology_mgr* mgr,
                           drm_dp_mst_port* port) {
  int status = connector_status_disconnected;
  // Only the reference taken here is used from now on; a port no longer in the tree is simply
  // disconnected.
  port = drm_dp_mst_topology_get_port_validated(mgr, port);
  if (!port) return connector_status_disconnected;
  // The port's state is read under the manager's modeset lock.  Within a
  // context the lock stays with the context (a contended one answers -35 so
  // the caller backs off); without one it is held only for the reads.
  const int ret = drm_modeset_lock(&mgr->base.lock, ctx);
  if (ret) {
    drm_dp_mst_topology_put_port(port);
    return ret;
  }
  if (port->ddps) {
    switch (port->pdt) {
      case DP_PEER_DEVICE_SST_SINK:
        status = connector_status_connected;
        if (port->port_num >= 8 && !port->cached_edid)
          port->cached_edid = drm_edid_get_via_ddc(port->connector, &port->aux.ddc);
        break;
      case DP_PEER_DEVICE_DP_LEGACY_CONV:
        // Behind a legacy converter the DisplayPort side can be plugged while no monitor is
        // attached, so ldps decides.
        if (port->ldps) status = connector_status_connected;
        break;
      case DP_PEER_DEVICE_MST_BRANCHING:
        // A branch with message capability is not a display itself; the sinks behind it have ports
        // and connectors of their own.
        if (!port->mcs) status = connector_status_connected;
        break;
      default:
        break;
    }
  }
  if (!ctx) drm_modeset_unlock(&mgr->base.lock);
  drm_dp_mst_topology_put_port(port);
  return status;
}

// The caller owns the returned EDID and must free it; a cached one is duplicated so that the port
// keeps its copy. has_audio is refreshed on each call and becomes false when no EDID could be
// read.
edid* drm_dp_mst_get_edid(drm_connector* connector, drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port) {
  port = drm_dp_mst_topology_get_port_validated(mgr, port);
  if (!port) return nullptr;
  edid* e = port->cached_edid ? drm_edid_duplicate(port->cached_edid) : drm_edid_get_via_ddc(connector, &port->aux.ddc);
  port->has_audio = e && drm_edid_has_monitor_audio(e);
  drm_dp_mst_topology_put_port(port);
  return e;
}

// Needs both the port and its branch to be in the tree. Returns 0 once the branch has
// acknowledged, -EINVAL for a NAK or a missing port or branch, and otherwise the error from the
// allocation or the wait.
int drm_dp_send_power_updown_phy(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, bool power_up) {
  port = drm_dp_mst_topology_get_port_validated(mgr, port);
  if (!port) return -EINVAL;
  drm_dp_mst_branch* mstb = drm_dp_mst_topology_get_mstb_validated(mgr, port->parent);
  int ret;
  drm_dp_sideband_msg_tx* txmsg = mstb ? new_tx() : nullptr;
  if (!mstb) {
    ret = -EINVAL;
  } else if (!txmsg) {
    ret = -ENOMEM;
  } else {
    drm_dp_build_power_updown_phy(txmsg, port->port_num, power_up);
    ret = send_and_wait(mgr, mstb, txmsg);
    if (ret > 0) ret = txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK ? -EINVAL : 0;
  }
  kfree(txmsg);
  if (mstb) drm_dp_mst_topology_put_mstb(mstb);
  drm_dp_mst_topology_put_port(port);
  return ret;
}

int drm_dp_mst_connector_late_register(drm_connector* connector, drm_dp_mst_port* port) {
  MST_DBG("registering %s remote bus for %s\n", port->aux.name,
          connector->kdev ? dev_name(connector->kdev) : "(none)");
  // Until now this was the DRM device, set in drm_dp_mst_add_port; the connector's own device
  // exists only once it is registered.
  port->aux.dev = connector->kdev;
  return 0;
}

void drm_dp_mst_connector_early_unregister(drm_connector* connector, drm_dp_mst_port* port) {
  MST_DBG("unregistering %s remote bus for %s\n", port->aux.name,
          connector->kdev ? dev_name(connector->kdev) : "(none)");
}

// --- Suspend and resume --------------------------------------------------------

namespace {
// The caller holds mgr->lock. With the flags cleared through the whole tree, the next probe asks
// every branch again instead of relying on what was known before suspend.
void clear_link_address_sent(drm_dp_mst_branch* mstb) {
  mstb->link_address_sent = false;
  drm_dp_mst_port* port;
  list_for_each_entry(port, &mstb->ports, next) {
    if (port->mstb) clear_link_address_sent(port->mstb);
  }
}
}  // namespace

void drm_dp_mst_topology_mgr_suspend(drm_dp_mst_topology_mgr* mgr) {
  mutex_lock(&mgr->lock);
  (void)drm_dp_dpcd_writeb(mgr->aux, DP_MSTM_CTRL, 0x05);
  mutex_unlock(&mgr->lock);
  // The works take mgr->lock, so it must be free while they are flushed. The order follows who
  // starts whom: notifications schedule the probe, and both can release ports into the destroy
  // work.
  flush_work(&mgr->up_req_work);
  flush_work(&mgr->work);
  flush_work(&mgr->delayed_destroy_work);
  // The flags are cleared after the flushes, since a probe still running could set them again.
  mutex_lock(&mgr->lock);
  if (mgr->mst_state && mgr->mst_primary) clear_link_address_sent(mgr->mst_primary);
  mutex_unlock(&mgr->lock);
}

// Returns 0 when the device still answers and a new probe has been scheduled, or -1 when there is
// no tree or any of the accesses fails, as after undocking. With sync set it also waits until the
// probe has finished.
int drm_dp_mst_topology_mgr_resume(drm_dp_mst_topology_mgr* mgr, bool sync) {
  u8 guid[16];
  mutex_lock(&mgr->lock);
  if (!mgr->mst_primary) goto out_fail;
  if (drm_dp_read_dpcd_caps(mgr->aux, mgr->dpcd) < 0) {
    MST_DBG("dpcd read failed - undocked during suspend?\n");
    goto out_fail;
  }
  if (drm_dp_dpcd_writeb(mgr->aux, DP_MSTM_CTRL, 0x07) < 0) {
    MST_DBG("mst write failed - undocked during suspend?\n");
    goto out_fail;
  }
  if (drm_dp_dpcd_read(mgr->aux, DP_GUID, guid, 16) != 16) {
    MST_DBG("dpcd read failed - undocked during suspend?\n");
    goto out_fail;
  }
  // A device that lost its GUID while powered down reports zeros and is given a new one here,
  // before notifications have to be matched by it.
  if (drm_dp_check_mstb_guid(mgr->mst_primary, guid) < 0) {
    MST_DBG("check mstb failed - undocked during suspend?\n");
    goto out_fail;
  }
  schedule_work(&mgr->work);
  mutex_unlock(&mgr->lock);
  if (sync) {
    MST_DBG("Waiting for link probe work to finish re-syncing topology...\n");
    // The wait comes after the unlock because the probe work takes mgr->lock itself.
    flush_work(&mgr->work);
  }
  return 0;
out_fail:
  mutex_unlock(&mgr->lock);
  return -1;
}

}  // namespace orv
