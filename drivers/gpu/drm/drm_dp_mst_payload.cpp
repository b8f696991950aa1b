// MST payloads: the PBN of a mode and the time slots it needs, each port's
// VCPI allocation in the manager's tables, the two-step update of the
// primary's VC payload table and the branches' payloads, and the ACT wait.
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

#define MST_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define MST_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

constexpr int kMaxSlots = 63;
constexpr int kActTimeoutMs = 3000;

// Whether port still hangs below the primary branch; takes mgr->lock.
bool port_below_primary(drm_dp_mst_topology_mgr* mgr, const drm_dp_mst_port* port) {
  // The lock is taken here, in part with payload_lock already held by the payload updates. So
  // payload_lock comes first and mgr->lock second; taking them the other way round could deadlock.
  bool found = false;
  mutex_lock(&mgr->lock);
  const drm_dp_mst_branch* mstb = port->parent;
  while (mstb) {
    if (mstb == mgr->mst_primary) {
      found = true;
      break;
    }
    const drm_dp_mst_port* up = mstb->port_parent;
    // A parent port that no longer points back at this branch means the branch was unplugged, so
    // the port counts as gone even though its parent pointers remain.
    if (!up || up->mstb != mstb) break;
    mstb = up->parent;
  }
  mutex_unlock(&mgr->lock);
  return found;
}

// Works only for a drm_dp_vcpi embedded in a port, which holds for proposed_vcpis because
// drm_dp_mst_allocate_vcpi stores &port->vcpi there.
drm_dp_mst_port* vcpi_port(drm_dp_vcpi* vcpi) { return container_of(vcpi, drm_dp_mst_port, vcpi); }

// The branch an ALLOCATE_PAYLOAD for port goes to, with a topology reference,
// and the port number it names there.
drm_dp_mst_branch* payload_destination(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, int* port_num) {
  *port_num = port->port_num;
  // The usual case: the port's own branch is still reachable and the port number stays as set
  // above.
  drm_dp_mst_branch* mstb = drm_dp_mst_topology_get_mstb_validated(mgr, port->parent);
  if (mstb) return mstb;
  mutex_lock(&mgr->lock);
  drm_dp_mst_branch* cur = port->parent;
  while (cur && cur->port_parent) {
    drm_dp_mst_port* up = cur->port_parent;
    // Example: branch B hangs on port 3 of the primary and C on port 2 of B. If C is pulled, the
    // message goes to B for port 2; if B is gone as well, its reference count is zero, the climb
    // goes on and the primary is told about port 3.
    if (up->mstb != cur) {
      // up lost its child: the nearest reachable ancestor.
      drm_dp_mst_branch* parent = up->parent;
      if (parent && kref_get_unless_zero(&parent->topology_kref)) {
        *port_num = up->port_num;
        mstb = parent;
        break;
      }
    }
    cur = up->parent;
  }
  mutex_unlock(&mgr->lock);
  return mstb;
}

// Sends the message and sleeps until the reply, returning 0 or a negative errno. It takes
// mgr->lock on the way, so callers may hold payload_lock but not mgr->lock.
int drm_dp_payload_send_msg(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, int id, int pbn) {
  int port_num;
  drm_dp_mst_branch* mstb = payload_destination(mgr, port, &port_num);
  if (!mstb) return -EINVAL;
  int ret;
  auto* txmsg = static_cast<drm_dp_sideband_msg_tx*>(kzalloc(sizeof(drm_dp_sideband_msg_tx), GFP_KERNEL));
  if (!txmsg) {
    ret = -ENOMEM;
  } else {
    u8 sinks[DP_MAX_SDP_STREAMS];
    for (int i = 0; i < DP_MAX_SDP_STREAMS; ++i) sinks[i] = static_cast<u8>(i);
    drm_dp_build_allocate_payload(txmsg, port_num, static_cast<u8>(id), static_cast<u16>(pbn), port->num_sdp_streams,
                                  sinks);
    txmsg->dst = mstb;
    drm_dp_queue_down_tx(mgr, txmsg);
    ret = drm_dp_mst_wait_tx_reply(mstb, txmsg);
    // A positive result only says that a reply arrived; a NAK among those is still a failure.
    if (ret > 0) ret = txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK ? -EINVAL : 0;
    kfree(txmsg);
  }
  // Released only after the wait, because txmsg->dst and the wait itself use the branch. The
  // out-of-memory path comes through here too.
  drm_dp_mst_topology_put_mstb(mstb);
  return ret;
}

}  // namespace

// Rounds up so the stream is not given too little. For clock 154000 and bpp 30 the product is
// 4620000; times 64384 and divided by 432000000 that is 688.55, so 689. The clock and bpp product
// is formed in 32 bits and must fit there before it is widened.
int drm_dp_calc_pbn_mode(int clock, int bpp, bool dsc) {
  const u32 value = dsc ? static_cast<u32>(clock) * static_cast<u32>(bpp / 16)
                        : static_cast<u32>(clock) * static_cast<u32>(bpp);
  const u64 num = static_cast<u64>(value) * 64384u;
  constexpr u64 den = 432000000u;
  return static_cast<int>((num + den - 1) / den);
}

int drm_dp_find_vcpi_slots(drm_dp_mst_topology_mgr* mgr, int pbn) {
  if (mgr->pbn_div <= 0) return -EINVAL;
  // A PBN of 689 at 40 PBN per slot needs 18 slots. This looks at a single stream; the sum over
  // all streams is not considered here.
  const int slots = (pbn + mgr->pbn_div - 1) / mgr->pbn_div;
  return slots > kMaxSlots ? -ENOSPC : slots;
}

bool drm_dp_mst_allocate_vcpi(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, int pbn, int slots) {
  // Refuses a negative errno passed straight on from drm_dp_find_vcpi_slots.
  if (slots < 0) return false;
  port = drm_dp_mst_topology_get_port_validated(mgr, port);
  if (!port) return false;
  bool ok = false;
  int ret;
  if (port->vcpi.vcpi > 0) {
    MST_DBG("payload: vcpi %d already allocated for pbn %d - requested pbn %d\n", port->vcpi.vcpi, port->vcpi.pbn,
            pbn);
    // Asking again for the same PBN succeeds without taking new ids or a second port reference.
    if (pbn == port->vcpi.pbn) {
      drm_dp_mst_topology_put_port(port);
      return true;
    }
  }
  if (slots > kMaxSlots) {
    ret = -ENOSPC;
  } else {
    port->vcpi.pbn = pbn;
    // The PBN that the whole slots really provide: 18 slots of 40 give 720 for a request of 689.
    port->vcpi.aligned_pbn = slots * mgr->pbn_div;
    port->vcpi.num_slots = slots;
    mutex_lock(&mgr->payload_lock);
    int payload = -1;
    // Payload ids start at 1, so id n uses bit n of payload_mask and entry n - 1 of proposed_vcpis
    // and payloads.
    for (int i = 1; i <= mgr->max_payloads; ++i) {
      if (!(mgr->payload_mask & (1ul << i))) {
        payload = i;
        break;
      }
    }
    if (payload < 0) {
      MST_DBG("out of payload ids %d\n", payload);
      ret = -EINVAL;
    } else {
      int bit = -1;
      // VCPI ids are a separate number space: bit 0 stands for VCPI 1, because a vcpi of 0 marks a
      // port without an allocation.
      for (int i = 0; i <= mgr->max_payloads; ++i) {
        if (!(mgr->vcpi_mask & (1ul << i))) {
          bit = i;
          break;
        }
      }
      if (bit < 0) {
        MST_DBG("out of vcpi ids %d\n", bit);
        ret = -EINVAL;
      } else {
        // Both ids are claimed only after both searches succeeded, so running out of one does not
        // leak the other.
        mgr->payload_mask |= 1ul << payload;
        mgr->vcpi_mask |= 1ul << bit;
        port->vcpi.vcpi = bit + 1;
        mgr->proposed_vcpis[payload - 1] = &port->vcpi;
        ret = 0;
      }
    }
    mutex_unlock(&mgr->payload_lock);
  }
  if (ret) {
    MST_DBG("failed to init vcpi slots=%d max=63 ret=%d\n", (pbn + mgr->pbn_div - 1) / (mgr->pbn_div ? mgr->pbn_div : 1),
            ret);
  } else {
    MST_DBG("initing vcpi for pbn=%d slots=%d\n", pbn, port->vcpi.num_slots);
    // Keeps the port's memory valid while proposed_vcpis points into it, even after an unplug.
    // drm_dp_mst_deallocate_vcpi drops this reference.
    drm_dp_mst_get_port_malloc(port);
    ok = true;
  }
  drm_dp_mst_topology_put_port(port);
  return ok;
}

int drm_dp_mst_get_vcpi_slots(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port) {
  port = drm_dp_mst_topology_get_port_validated(mgr, port);
  // A port that has left the topology gives 0, the same answer as one that holds no slots.
  if (!port) return 0;
  const int slots = port->vcpi.num_slots;
  drm_dp_mst_topology_put_port(port);
  return slots;
}

// Keeps the VCPI and its place in proposed_vcpis, so the next drm_dp_mst_update_payload_part1 sees
// a drop to zero slots and still knows the port to notify.
void drm_dp_mst_reset_vcpi_slots(drm_dp_mst_topology_mgr*, drm_dp_mst_port* port) { port->vcpi.num_slots = 0; }

void drm_dp_mst_deallocate_vcpi(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port) {
  if (!port->vcpi.vcpi || !port_below_primary(mgr, port)) return;
  mutex_lock(&mgr->payload_lock);
  const int vcpi = port->vcpi.vcpi;
  MST_DBG("putting payload %d\n", vcpi);
  mgr->vcpi_mask &= ~(1ul << (vcpi - 1));
  for (int i = 0; i < mgr->max_payloads; ++i) {
    // Searched by VCPI number because the compaction in part 1 moves entries, so the index a port
    // got at allocation may no longer be its own. If part 1 has already removed the entry, nothing
    // matches and only the VCPI bit is freed.
    if (mgr->proposed_vcpis[i] && mgr->proposed_vcpis[i]->vcpi == vcpi) {
      mgr->proposed_vcpis[i] = nullptr;
      mgr->payload_mask &= ~(1ul << (i + 1));
    }
  }
  mutex_unlock(&mgr->payload_lock);
  // Clearing vcpi turns a repeated call into a no-op, so the reference below is put only once.
  port->vcpi = {};
  drm_dp_mst_put_port_malloc(port);
}

int drm_dp_dpcd_write_payload(drm_dp_mst_topology_mgr* mgr, int id, int start_slot, int num_slots) {
  (void)drm_dp_dpcd_writeb(mgr->aux, DP_PAYLOAD_TABLE_UPDATE_STATUS, 0x01);
  // Sets or clears one entry in the primary's table. The updated bit was reset just before by
  // writing 1 to it, so a set bit read below belongs to this write and not to an earlier one.
  u8 payload_alloc[3] = {static_cast<u8>(id), static_cast<u8>(start_slot), static_cast<u8>(num_slots)};
  ssize_t ret = drm_dp_dpcd_write(mgr->aux, DP_PAYLOAD_ALLOCATE_SET, payload_alloc, 3);
  if (ret != 3) {
    MST_DBG("failed to write payload allocation %d\n", static_cast<int>(ret));
    return ret < 0 ? static_cast<int>(ret) : -EIO;
  }
  // Up to 20 polls with 10 to 20 ms of sleep after each, so a sink that does not answer costs
  // about 200 to 400 ms.
  for (int retries = 0; retries < 20; ++retries) {
    u8 status = 0;
    ret = drm_dp_dpcd_readb(mgr->aux, DP_PAYLOAD_TABLE_UPDATE_STATUS, &status);
    if (ret < 0) {
      MST_DBG("failed to read payload table status %d\n", static_cast<int>(ret));
      return static_cast<int>(ret);
    }
    if (status & 0x01) return 0;
    usleep_range(10000, 20000);
  }
  MST_DBG("status not set after read payload table status %d\n", static_cast<int>(ret));
  return -EINVAL;
}

int drm_dp_mst_update_payload_part1(drm_dp_mst_topology_mgr* mgr) {
  // Slot 0 of the frame carries the MST header, so payloads start at 1. With 10 and 8 slots the
  // entries start at 1 and 11; once the first is released, the second is recorded as starting at
  // 1.
  int cur_slots = 1;
  mutex_lock(&mgr->payload_lock);
  for (int i = 0; i < mgr->max_payloads; ++i) {
    drm_dp_vcpi* vcpi = mgr->proposed_vcpis[i];
    drm_dp_payload* entry = &mgr->payloads[i];
    drm_dp_mst_port* port = nullptr;
    bool skip = false;
    if (vcpi) {
      port = vcpi_port(vcpi);
      if (!port_below_primary(mgr, port)) {
        MST_DBG("Virtual channel %d is not in current topology\n", i);
        continue;
      }
      // Only a stream that wants slots needs a reachable sink; a release has to go through for a
      // sink that is already gone.
      if (vcpi->num_slots) {
        drm_dp_mst_port* found = drm_dp_mst_topology_get_port_validated(mgr, port);
        if (!found) {
          if (vcpi->num_slots == entry->num_slots) {
            // The sink went away but its slots are still on the link.
            entry->start_slot = cur_slots;
            cur_slots += entry->num_slots;
            skip = true;
          } else {
            MST_DBG("Fail:set payload to invalid sink");
            mutex_unlock(&mgr->payload_lock);
            return -EINVAL;
          }
        } else {
          drm_dp_mst_topology_put_port(found);
        }
      }
    }
    if (skip) continue;
    // An entry whose VCPI was deallocated counts as asking for zero slots, which leads to its
    // removal below.
    const int req_slots = vcpi ? vcpi->num_slots : 0;
    const int req_vcpi = vcpi ? vcpi->vcpi : 0;
    entry->start_slot = cur_slots;
    if (entry->num_slots != req_slots) {
      if (req_slots) {
        const int ret = drm_dp_dpcd_write_payload(mgr, req_vcpi, cur_slots, req_slots);
        entry->num_slots = req_slots;
        entry->vcpi = req_vcpi;
        // State 1 means the primary's table is written and the branches still have to be told,
        // which part 2 does. After a failed write the state is 0, and part 2 sends nothing for the
        // entry.
        entry->payload_state = ret == 0 ? 1 : 0;
      } else if (entry->num_slots) {
        entry->num_slots = 0;
        // Uses the VCPI saved in the entry, since the port's own may be cleared by now. Without a
        // port there is nobody to notify and only the primary's table is updated. Errors are
        // ignored so that an unplugged branch can't block the removal.
        if (port) (void)drm_dp_payload_send_msg(mgr, port, entry->vcpi, 0);
        (void)drm_dp_dpcd_write_payload(mgr, entry->vcpi, entry->start_slot, 0);
        entry->payload_state = 3;
        entry->start_slot = 0;
      }
    }
    cur_slots += req_slots;
  }
  // Compaction: removed entries leave the table, later ones move down.
  for (int i = 0; i < mgr->max_payloads; /* advanced below */) {
    // i does not advance after a removal, because the next entry has just moved into this index
    // and may be marked for removal too.
    if (mgr->payloads[i].payload_state != 3) {
      ++i;
      continue;
    }
    MST_DBG("removing payload %d\n", i);
    for (int j = i; j < mgr->max_payloads - 1; ++j) {
      // payloads, proposed_vcpis and the payload_mask bits have to move together, or an index
      // would pair one stream's slots with another stream's port.
      mgr->payloads[j] = mgr->payloads[j + 1];
      mgr->proposed_vcpis[j] = mgr->proposed_vcpis[j + 1];
      if (mgr->proposed_vcpis[j] && mgr->proposed_vcpis[j]->num_slots)
        mgr->payload_mask |= 1ul << (j + 1);
      else
        mgr->payload_mask &= ~(1ul << (j + 1));
    }
    mgr->payloads[mgr->max_payloads - 1] = {};
    mgr->proposed_vcpis[mgr->max_payloads - 1] = nullptr;
    mgr->payload_mask &= ~(1ul << mgr->max_payloads);
  }
  mutex_unlock(&mgr->payload_lock);
  return 0;
}

// Run after part 1, it sends ALLOCATE_PAYLOAD for the entries part 1 left in state 1, each with
// its full PBN. Entries in state 2 were already announced and are not sent again.
int drm_dp_mst_update_payload_part2(drm_dp_mst_topology_mgr* mgr) {
  mutex_lock(&mgr->payload_lock);
  for (int i = 0; i < mgr->max_payloads; ++i) {
    drm_dp_vcpi* vcpi = mgr->proposed_vcpis[i];
    if (!vcpi) continue;
    drm_dp_mst_port* port = vcpi_port(vcpi);
    if (!port_below_primary(mgr, port)) continue;
    drm_dp_payload* entry = &mgr->payloads[i];
    MST_DBG("payload %d %d\n", i, entry->payload_state);
    if (entry->payload_state == 1) {
      const int ret = drm_dp_payload_send_msg(mgr, port, vcpi->vcpi, vcpi->pbn);
      if (ret) {
        // The entry stays in state 1, so another call picks up from it while the ones already sent
        // stay at 2.
        mutex_unlock(&mgr->payload_lock);
        return ret;
      }
      entry->payload_state = 2;
    } else if (entry->payload_state == 3) {
      entry->payload_state = 0;
    }
  }
  mutex_unlock(&mgr->payload_lock);
  return 0;
}

int drm_dp_mst_check_act_status(drm_dp_mst_topology_mgr* mgr) {
  const s64 deadline = ktime_get_ns() + static_cast<s64>(kActTimeoutMs) * 1000000;
  u8 status = 0;
  for (;;) {
    // The clock is read before the status, so one more read happens after the deadline has passed.
    // A task that slept too long then does not report a timeout although the ACT arrived.
    const bool last = ktime_get_ns() >= deadline;
    const ssize_t ret = drm_dp_dpcd_readb(mgr->aux, DP_PAYLOAD_TABLE_UPDATE_STATUS, &status);
    if (ret < 0) {
      MST_DBG("Failed to read payload table status: %d\n", static_cast<int>(ret));
      return static_cast<int>(ret);
    }
    // Bit 1 reports the ACT; bit 0 of the same register is the table update that
    // drm_dp_dpcd_write_payload waits for.
    if (status & 0x02) return 0;
    if (last) break;
    usleep_range(51, 200);
  }
  MST_ERR("Failed to get ACT after %dms, last status: %02x\n", kActTimeoutMs, status);
  return -EINVAL;
}

}  // namespace orv
