// The atomic MST state: each port's time slots and PBN in a transaction, the
// slot and bandwidth checks over the topology, and the choice of the channel
// that controls a port's DSC.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// drm_dp_mst_atomic_find_vcpi_slots does not compare against this budget. A request for 70 slots
// is recorded in the state and refused only once drm_dp_mst_atomic_check adds up the streams.
constexpr int kMaxSlots = 63;

#define MST_ATOMIC_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// container_of is plain pointer arithmetic, so an ERR_PTR or the state of another kind of private
// object has to be filtered out before the call.
drm_dp_mst_topology_state* to_mst_state(drm_private_state* s) {
  return container_of(s, drm_dp_mst_topology_state, base);
}
drm_dp_mst_topology_mgr* to_mgr(drm_private_obj* obj) { return container_of(obj, drm_dp_mst_topology_mgr, base); }

// Matches on the port pointer alone and does not dereference it, so it can also return a released
// entry whose port reference is gone. Callers have to look at vcpi to tell a live allocation from
// a released one.
drm_dp_vcpi_allocation* find_allocation(drm_dp_mst_topology_state* st, const drm_dp_mst_port* port) {
  drm_dp_vcpi_allocation* pos;
  list_for_each_entry(pos, &st->vcpis, next) if (pos->port == port) return pos;
  return nullptr;
}

// Expects n >= 0 and d > 0. With a PBN of 689 and 40 PBN per slot it gives (689 + 39) / 40 = 18,
// where plain division would give 17 and leave the stream short.
int div_round_up(int n, int d) { return (n + d - 1) / d; }

// The time-slot budget of one state: 63 slots, at most max_payloads streams.
int check_slot_limit(drm_dp_mst_topology_state* st, drm_dp_mst_topology_mgr* mgr) {
  int avail = kMaxSlots;
  int payloads = 0;
  drm_dp_vcpi_allocation* v;
  list_for_each_entry(v, &st->vcpis, next) {
    // A released entry uses neither slots nor a payload. Its port may already be freed, so the
    // pointer is printed and not followed.
    if (!v->vcpi) {
      DRM_DEBUG_ATOMIC("[MST PORT:%p] releases all VCPI slots\n", static_cast<void*>(v->port));
      continue;
    }
    DRM_DEBUG_ATOMIC("[MST PORT:%p] requires %d vcpi slots\n", static_cast<void*>(v->port), v->vcpi);
    avail -= v->vcpi;
    // Using up the budget exactly is allowed: streams of 30 and 33 slots leave 0 and pass, and one
    // more slot makes it -1 and gives -ENOSPC.
    if (avail < 0) {
      DRM_DEBUG_ATOMIC("[MST PORT:%p] not enough VCPI slots in mst state %p (avail=%d)\n",
                       static_cast<void*>(v->port), static_cast<void*>(st), avail + v->vcpi);
      return -ENOSPC;
    }
    // Counted before comparing, so exactly max_payloads streams are accepted and the next one is
    // refused.
    if (++payloads > mgr->max_payloads) {
      DRM_DEBUG_ATOMIC("[MST MGR:%p] state %p has too many payloads (max=%d)\n", static_cast<void*>(mgr),
                       static_cast<void*>(st), mgr->max_payloads);
      return -EINVAL;
    }
  }
  DRM_DEBUG_ATOMIC("[MST MGR:%p] mst state %p VCPI avail=%d used=%d\n", static_cast<void*>(mgr),
                   static_cast<void*>(st), avail, kMaxSlots - avail);
  return 0;
}

// Whether port hangs somewhere below mstb.
bool port_below(const drm_dp_mst_branch* mstb, const drm_dp_mst_port* port) {
  // Starts at the branch that owns the port, so a port directly on mstb counts as below it. The
  // climb ends at a branch without a parent port; the parent links must hold still meanwhile,
  // which is why the atomic check holds mgr->lock.
  for (const drm_dp_mst_branch* b = port->parent; b;) {
    if (b == mstb) return true;
    const drm_dp_mst_port* up = b->port_parent;
    if (!up) break;
    b = up->parent;
  }
  return false;
}

// A branching device without MCS counts as an end device too, so its bandwidth comes from its own
// allocation and not from a child branch.
bool is_end_device(const drm_dp_mst_port* port) {
  return port->pdt != DP_PEER_DEVICE_MST_BRANCHING || !port->mcs;
}

// Declared early because the two checks recurse into each other: a branch sums its ports, and a
// branching port asks for the sum of the branch below it.
int check_mstb_bw(drm_dp_mst_branch* mstb, drm_dp_mst_topology_state* st);

// The PBN a port carries: its own allocation for an end device, the sum of
// its child branch for a branching port.
int check_port_bw(drm_dp_mst_port* port, drm_dp_mst_topology_state* st) {
  if (port->pdt == DP_PEER_DEVICE_NONE) return 0;
  // Both checks return the PBN in use, 0 for an idle part of the tree, or a negative errno that
  // ends the whole walk.
  int pbn_used = 0;
  if (is_end_device(port)) {
    drm_dp_vcpi_allocation* v = find_allocation(st, port);
    if (!v || !v->pbn) return 0;
    // A port without any PBN gets -EINVAL, which keeps it apart from the -ENOSPC of a port that
    // has bandwidth but too little of it.
    if (!port->full_pbn) {
      DRM_DEBUG_ATOMIC("[MSTB:%p] [MST PORT:%p] no BW available for the port\n", static_cast<void*>(port->parent),
                       static_cast<void*>(port));
      return -EINVAL;
    }
    pbn_used = v->pbn;
  } else {
    if (!port->mstb) return 0;
    pbn_used = check_mstb_bw(port->mstb, st);
    // Leaves before the limit test on an error and also on 0, so an idle branch is not refused
    // because of its port's full_pbn.
    if (pbn_used <= 0) return pbn_used;
  }
  // For a branching port this is where shared links are caught: two sinks of 689 PBN may each fit
  // their own port, yet their sum of 1378 fails with -ENOSPC on an upstream port limited to 1200.
  if (pbn_used > port->full_pbn) {
    DRM_DEBUG_ATOMIC("[MSTB:%p] [MST PORT:%p] required PBN of %d exceeds port limit of %d\n",
                     static_cast<void*>(port->parent), static_cast<void*>(port), pbn_used, port->full_pbn);
    return -ENOSPC;
  }
  DRM_DEBUG_ATOMIC("[MSTB:%p] [MST PORT:%p] uses %d out of %d PBN\n", static_cast<void*>(port->parent),
                   static_cast<void*>(port), pbn_used, port->full_pbn);
  return pbn_used;
}

// The sum is not limited here; the port above the branch compares it with its full_pbn. The
// primary branch has no such port, so for it only an error from further down matters.
int check_mstb_bw(drm_dp_mst_branch* mstb, drm_dp_mst_topology_state* st) {
  // Only branches that carry some stream of this state are looked at.
  bool carries = false;
  drm_dp_vcpi_allocation* v;
  // vcpi has to be tested first: port_below follows v->port, and a released entry no longer holds
  // the reference that keeps that port in memory.
  list_for_each_entry(v, &st->vcpis, next) if (v->vcpi && port_below(mstb, v->port)) {
    carries = true;
    break;
  }
  if (!carries) return 0;
  if (mstb->port_parent)
    DRM_DEBUG_ATOMIC("[MSTB:%p] [MST PORT:%p] Checking bandwidth limits on [MSTB:%p]\n",
                     static_cast<void*>(mstb->port_parent->parent), static_cast<void*>(mstb->port_parent),
                     static_cast<void*>(mstb));
  else
    DRM_DEBUG_ATOMIC("[MSTB:%p] Checking bandwidth limits\n", static_cast<void*>(mstb));
  int pbn_used = 0;
  drm_dp_mst_port* port;
  list_for_each_entry(port, &mstb->ports, next) {
    const int ret = check_port_bw(port, st);
    if (ret < 0) return ret;
    pbn_used += ret;
  }
  return pbn_used;
}

// A DPCD byte through channel: false when the read fails.
bool read_byte(drm_dp_aux* aux, u32 offset, u8* out) { return drm_dp_dpcd_read(aux, offset, out, 1) == 1; }

}  // namespace

drm_private_state* drm_dp_mst_duplicate_state(drm_private_obj* obj) {
  auto* old = to_mst_state(obj->state);
  auto* st = static_cast<drm_dp_mst_topology_state*>(kmemdup(old, sizeof(*old), GFP_KERNEL));
  if (!st) return nullptr;
  // The copy must not keep pointing at the transaction that the old state belonged to.
  st->base.state = nullptr;
  // kmemdup also copied the list head, which still points into the old state's list. It must be
  // reset before an entry is added or the destroy path walks it, or the old state's entries would
  // be changed or freed.
  INIT_LIST_HEAD(&st->vcpis);
  drm_dp_vcpi_allocation* pos;
  list_for_each_entry(pos, &old->vcpis, next) {
    // Released allocations need not survive into the next state.
    if (!pos->vcpi) continue;
    auto* v = static_cast<drm_dp_vcpi_allocation*>(kmemdup(pos, sizeof(*pos), GFP_KERNEL));
    if (!v) {
      // The half-built copy can be torn down this way because each entry already on its list holds
      // its own port reference, and the entry that failed was not added.
      drm_dp_mst_destroy_state(obj, &st->base);
      return nullptr;
    }
    // Each copy owns a reference of its own, so the old and the new state can be destroyed in
    // either order.
    drm_dp_mst_get_port_malloc(v->port);
    list_add(&v->next, &st->vcpis);
  }
  return &st->base;
}

void drm_dp_mst_destroy_state(drm_private_obj*, drm_private_state* state) {
  auto* st = to_mst_state(state);
  drm_dp_vcpi_allocation *pos, *tmp;
  // The safe iterator saves the next entry in tmp, since pos is freed within the loop.
  list_for_each_entry_safe(pos, tmp, &st->vcpis, next) {
    // A zero-slot allocation has already dropped its port reference.
    if (pos->vcpi) drm_dp_mst_put_port_malloc(pos->port);
    kfree(pos);
  }
  kfree(st);
}

// The address of this table also serves as a type tag: drm_dp_mst_atomic_check compares it to pick
// the MST managers out of a transaction's private objects.
const drm_private_state_funcs drm_dp_mst_topology_state_funcs = {
    .atomic_duplicate_state = drm_dp_mst_duplicate_state,
    .atomic_destroy_state = drm_dp_mst_destroy_state,
};

// The first call in a transaction duplicates the manager's current state, and later calls get that
// same copy, so changes made through it add up. Failures come back as an ERR_PTR and must be
// tested with IS_ERR, not against null.
drm_dp_mst_topology_state* drm_atomic_get_mst_topology_state(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr) {
  drm_private_state* s = drm_atomic_get_private_obj_state(state, &mgr->base);
  if (IS_ERR(s)) return ERR_PTR<drm_dp_mst_topology_state>(PTR_ERR(s));
  return to_mst_state(s);
}

int drm_dp_mst_atomic_find_vcpi_slots(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port,
                                      int pbn, int pbn_div) {
  drm_dp_mst_topology_state* st = drm_atomic_get_mst_topology_state(state, mgr);
  if (IS_ERR(st)) return static_cast<int>(PTR_ERR(st));
  drm_dp_vcpi_allocation* v = find_allocation(st, port);
  int prev_slots = 0, prev_bw = 0;
  // An entry may come from the previous state or from an earlier call in this one; either way it
  // is overwritten below and not added twice. One with zero slots was released in this same state.
  if (v) {
    prev_slots = v->vcpi;
    prev_bw = v->pbn;
    // Releasing and allocating the same port in one state would leave the
    // payload tables unable to tell which of the two happened.
    if (WARN_ON(!prev_slots)) {
      MST_ATOMIC_ERR("cannot allocate and release VCPI on [MST PORT:%p] in the same state\n",
                     static_cast<void*>(port));
      return -EINVAL;
    }
  }
  // A positive pbn_div from the caller overrides the link's own value; zero or less selects the
  // manager's. If that is not positive either, the call fails before it can divide by it.
  if (pbn_div <= 0) pbn_div = mgr->pbn_div;
  if (pbn_div <= 0) return -EINVAL;
  const int req_slots = div_round_up(pbn, pbn_div);
  const char* name = port->connector && port->connector->name ? port->connector->name : "";
  const int id = port->connector ? static_cast<int>(port->connector->base.id) : 0;
  DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] [MST PORT:%p] VCPI %d -> %d\n", id, name, static_cast<void*>(port), prev_slots,
                   req_slots);
  DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] [MST PORT:%p] PBN %d -> %d\n", id, name, static_cast<void*>(port), prev_bw, pbn);
  if (!v) {
    v = static_cast<drm_dp_vcpi_allocation*>(kzalloc(sizeof(*v), GFP_KERNEL));
    if (!v) return -ENOMEM;
    // This reference belongs to the new entry. It is dropped by
    // drm_dp_mst_atomic_release_vcpi_slots or, if the slots are still held, when the state is
    // destroyed.
    drm_dp_mst_get_port_malloc(port);
    v->port = port;
    list_add(&v->next, &st->vcpis);
  }
  // Written only after the last failure exit, so a failed call leaves an existing allocation as it
  // was.
  v->vcpi = req_slots;
  v->pbn = pbn;
  return req_slots;
}

int drm_dp_mst_atomic_release_vcpi_slots(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr,
                                         drm_dp_mst_port* port) {
  drm_dp_mst_topology_state* st = drm_atomic_get_mst_topology_state(state, mgr);
  if (IS_ERR(st)) return static_cast<int>(PTR_ERR(st));
  drm_dp_vcpi_allocation* v = find_allocation(st, port);
  if (WARN_ON(!v)) {
    MST_ATOMIC_ERR("no VCPI for [MST PORT:%p] found in mst state %p\n", static_cast<void*>(port),
                   static_cast<void*>(st));
    return -EINVAL;
  }
  DRM_DEBUG_ATOMIC("[MST PORT:%p] VCPI %d -> 0\n", static_cast<void*>(port), v->vcpi);
  // The entry stays on the list with zero slots, which marks the release for the rest of this
  // transaction; the next duplicate drops it. The test also makes a second release harmless, as
  // the port reference is put only once.
  if (v->vcpi) {
    drm_dp_mst_put_port_malloc(port);
    v->vcpi = 0;
    v->pbn = 0;
  }
  return 0;
}

// Needs an allocation already made for the port. Enabling returns the new slot count; disabling
// clears the flag, returns 0 and leaves the recorded slots and PBN alone.
int drm_dp_mst_atomic_enable_dsc(drm_atomic_state* state, drm_dp_mst_port* port, int pbn, int pbn_div, bool enable) {
  drm_dp_mst_topology_state* st = drm_atomic_get_mst_topology_state(state, port->mgr);
  if (IS_ERR(st)) return static_cast<int>(PTR_ERR(st));
  drm_dp_vcpi_allocation* v = find_allocation(st, port);
  if (!v) {
    DRM_DEBUG_ATOMIC("[MST PORT:%p] Couldn't find VCPI allocation in mst state %p\n", static_cast<void*>(port),
                     static_cast<void*>(st));
    return -EINVAL;
  }
  // When the flag already matches, pbn and pbn_div are ignored and the slots held now are
  // returned.
  if (v->dsc_enabled == enable) {
    DRM_DEBUG_ATOMIC("[MST PORT:%p] DSC flag is already set to %d, returning %d VCPI slots\n",
                     static_cast<void*>(port), enable ? 1 : 0, v->vcpi);
    return v->vcpi;
  }
  int slots = 0;
  if (enable) {
    // Finds the same entry that v points to and rewrites its slots and PBN, so v stays valid. The
    // flag is set only after this succeeds.
    slots = drm_dp_mst_atomic_find_vcpi_slots(state, port->mgr, port, pbn, pbn_div);
    DRM_DEBUG_ATOMIC("[MST PORT:%p] Enabling DSC flag, reallocating %d VCPI slots on the port\n",
                     static_cast<void*>(port), slots);
    if (slots < 0) return -EINVAL;
  }
  v->dsc_enabled = enable;
  return slots;
}

int drm_dp_mst_atomic_check(drm_atomic_state* state) {
  int ret = 0;
  for (int i = 0; i < state->num_private_objs && !ret; i++) {
    drm_private_obj* obj = state->private_objs[i].ptr;
    // Must come before to_mgr and to_mst_state, which would misread an object of another type.
    if (obj->funcs != &drm_dp_mst_topology_state_funcs) continue;
    drm_dp_mst_topology_mgr* mgr = to_mgr(obj);
    drm_dp_mst_topology_state* st = to_mst_state(state->private_objs[i].new_state);
    if (!mgr->mst_state) continue;
    ret = check_slot_limit(st, mgr);
    if (ret) break;
    // The slot check needs only the state's own list, but the bandwidth check walks branches and
    // ports, which mgr->lock keeps in place.
    mutex_lock(&mgr->lock);
    if (mgr->mst_primary) {
      const int used = check_mstb_bw(mgr->mst_primary, st);
      // Only errors are kept. A positive PBN total in ret would end the loop early and reach the
      // caller as a nonzero result.
      if (used < 0) ret = used;
    }
    mutex_unlock(&mgr->lock);
  }
  return ret;
}

// Takes mgr->lock for a branching port, so it must not be called with that lock held. A null port
// gives false.
bool drm_dp_mst_is_virtual_dpcd(drm_dp_mst_port* port) {
  if (!port || port->dpcd_rev < 0x14) return false;
  // A virtual sink.
  if (port->port_num >= 8) return true;
  // A legacy converter without MCS whose sink is present.
  if (port->pdt != DP_PEER_DEVICE_NONE && port->pdt != DP_PEER_DEVICE_MST_BRANCHING && !port->mcs && port->ldps)
    return true;
  if (port->pdt != DP_PEER_DEVICE_MST_BRANCHING || !port->mcs) return false;
  // A branch whose only downstream port is one SST sink.
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  bool result = false;
  mutex_lock(&mgr->lock);
  drm_dp_mst_branch* mstb = port->mstb;
  // Two ports means one input and one output. A branch with an input and two sinks has three and
  // does not qualify, even though it has SST sinks.
  if (mstb && mstb->num_ports == 2) {
    drm_dp_mst_port* p;
    list_for_each_entry(p, &mstb->ports, next) {
      if (p->pdt == DP_PEER_DEVICE_SST_SINK && !p->input) {
        result = true;
        break;
      }
    }
  }
  mutex_unlock(&mgr->lock);
  return result;
}

// Returns null when no channel qualifies, and mostly also when a DPCD read on the way fails. The
// cases are tried in order: a virtual DPCD just above the port, one at the port itself, the quirk
// on the primary link, and last the sink's own capabilities.
drm_dp_aux* drm_dp_mst_dsc_aux_for_port(drm_dp_mst_port* port) {
  if (!port) return nullptr;
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  // Null for a port on the primary branch; the loop then has nothing to check and the virtual
  // upstream case is skipped.
  drm_dp_mst_port* immediate_upstream = port->parent ? port->parent->port_parent : nullptr;
  // Every physical link above the port must carry FEC or end in a virtual DPCD.
  for (drm_dp_mst_port* up = immediate_upstream; up; up = up->parent ? up->parent->port_parent : nullptr) {
    if (!up->fec_capable && !drm_dp_mst_is_virtual_dpcd(up)) return nullptr;
  }
  if (immediate_upstream && drm_dp_mst_is_virtual_dpcd(immediate_upstream)) {
    u8 downstream_dsc = 0, downstream_fec = 0, upstream_dsc = 0;
    if (!read_byte(&port->aux, DP_DSC_SUPPORT, &downstream_dsc)) return nullptr;
    if (!read_byte(&port->aux, DP_FEC_CAPABILITY, &downstream_fec)) return nullptr;
    if (!read_byte(&immediate_upstream->aux, DP_DSC_SUPPORT, &upstream_dsc)) return nullptr;
    // A sink that decompresses itself is reached directly when the branch
    // above passes compressed streams through.
    if ((downstream_dsc & 0x01) && (downstream_fec & 0x01)) {
      if (upstream_dsc & 0x02) return &port->aux;
      return &immediate_upstream->aux;
    }
    return &immediate_upstream->aux;
  }
  if (drm_dp_mst_is_virtual_dpcd(port)) return &port->aux;
  drm_dp_desc desc = {};
  if (drm_dp_read_desc(mgr->aux, &desc, true)) return nullptr;
  // Applies only to ports directly on the primary branch, since the channel handed back is the
  // manager's own and not that of a port further down.
  if (drm_dp_has_quirk(&desc, dp_quirk_dsc_without_virtual_dpcd) && mgr->dpcd[DP_DPCD_REV] >= 0x14 &&
      port->parent == mgr->mst_primary) {
    u8 caps[DP_RECEIVER_CAP_SIZE];
    if (drm_dp_dpcd_read(mgr->aux, DP_DPCD_REV, caps, DP_RECEIVER_CAP_SIZE) != DP_RECEIVER_CAP_SIZE) return nullptr;
    if ((caps[DP_DOWNSTREAMPORT_PRESENT] & DP_DWN_STRM_PORT_PRESENT) &&
        (caps[DP_DOWNSTREAMPORT_PRESENT] & DP_DWN_STRM_PORT_TYPE_MASK) != DP_DWN_STRM_PORT_TYPE_ANALOG)
      return mgr->aux;
  }
  u8 dsc = 0, fec = 0;
  // Both bits are needed, as DSC over DisplayPort relies on FEC. A failed read here simply counts
  // as no support.
  if (read_byte(&port->aux, DP_DSC_SUPPORT, &dsc) && read_byte(&port->aux, DP_FEC_CAPABILITY, &fec) && (dsc & 0x01) &&
      (fec & 0x01))
    return &port->aux;
  return nullptr;
}

int drm_dp_mst_add_affected_dsc_crtcs(drm_atomic_state* state, drm_dp_mst_topology_mgr* mgr) {
  drm_dp_mst_topology_state* st = drm_atomic_get_mst_topology_state(state, mgr);
  if (IS_ERR(st)) return static_cast<int>(PTR_ERR(st));
  drm_dp_vcpi_allocation* v;
  list_for_each_entry(v, &st->vcpis, next) {
    // A released allocation (its port reference already dropped) and one
    // whose port has left the topology (a hub pulled: its connectors are
    // gone) drive no CRTC; answering -EINVAL for them would fail every
    // later transaction on the manager, including the one that commits
    // the release.
    if (!v->vcpi) continue;
    // The reference is dropped at once because only membership in the topology is being asked.
    // v->port stays usable afterwards through the reference that a nonzero allocation holds.
    drm_dp_mst_port* in_tree = drm_dp_mst_topology_get_port_validated(mgr, v->port);
    if (!in_tree) continue;
    drm_dp_mst_topology_put_port(in_tree);
    drm_connector* connector = v->port->connector;
    if (!connector) return -EINVAL;
    // Pulls the connector, and further down its CRTC, into the transaction. An error must go back
    // to the caller unchanged, since -EDEADLK asks for the locks to be dropped and the transaction
    // retried.
    drm_connector_state* conn_state = drm_atomic_get_connector_state(state, connector);
    if (IS_ERR(conn_state)) return static_cast<int>(PTR_ERR(conn_state));
    drm_crtc* crtc = conn_state->crtc;
    if (!crtc) continue;
    if (!drm_dp_mst_dsc_aux_for_port(v->port)) continue;
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
    if (IS_ERR(crtc_state)) return static_cast<int>(PTR_ERR(crtc_state));
    DRM_DEBUG_ATOMIC("[MST MGR:%p] Setting mode_changed flag on CRTC %p\n", static_cast<void*>(mgr),
                     static_cast<void*>(crtc));
    // Forces a full modeset on this CRTC even if its own mode is unchanged, as its DSC settings
    // and slots may change with the other streams on the link.
    crtc_state->mode_changed = true;
  }
  return 0;
}

}  // namespace orv
