// The MST topology manager, the part that needs no connectors or atomic
// state: set-up and tear-down of the manager record, branch records with
// their reference counts and lookups, the transmit queue with its reply wait,
// the down-reply half of the MST interrupt, and remote DPCD access of a
// port's channel through REMOTE_DPCD_READ and REMOTE_DPCD_WRITE.
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "include/kernel/string.h"
#include "include/kernel/seq_file.h"
#include "include/drm/drm_edid.h"

namespace orv {

namespace {

#define MST_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define MST_DRV_DBG(fmt, ...) drm_print_debug(DRM_UT_DRIVER, fmt, ##__VA_ARGS__)
#define MST_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

constexpr int kReplyWaitTicks = 400;  // 4 s
constexpr int kPollTicks = 5;         // 50 ms between interrupt polls

void dump_tx(const drm_dp_sideband_msg_tx* txmsg) {
  if (!drm_debug_enabled(DRM_UT_DP)) return;
  drm_printer p = drm_debug_printer("[dp_mst]");
  drm_dp_mst_dump_sideband_msg_tx(&p, txmsg);
}

void kick_tx(drm_dp_mst_topology_mgr* mgr) { schedule_work(&mgr->tx_work); }

// Whether mstb is still in the tree below `from`; the caller holds mgr->lock.
bool branch_in_tree(drm_dp_mst_branch* from, drm_dp_mst_branch* mstb) {
  // mstb is compared by address and not dereferenced, so a stale pointer may be looked up here.
  // The search goes depth first through ports that have a branch below them.
  if (from == mstb) return true;
  drm_dp_mst_port* port;
  list_for_each_entry(port, &from->ports, next) {
    if (port->mstb && branch_in_tree(port->mstb, mstb)) return true;
  }
  return false;
}

// Sends from the head of the queue and leaves it linked on success, because handle_down_rep
// matches a reply against that head. The caller must hold qlock; an empty queue is a no-op.
void drm_dp_process_single_down_tx(drm_dp_mst_topology_mgr* mgr) {
  WARN_ON(!mutex_is_locked(&mgr->qlock));
  if (list_empty(&mgr->tx_msg_downq)) return;
  drm_dp_sideband_msg_tx* txmsg = list_first_entry(&mgr->tx_msg_downq, drm_dp_sideband_msg_tx, next);
  const int ret = drm_dp_process_single_tx(mgr, txmsg, false);
  if (ret < 0) {
    MST_DBG("failed to send msg in q %d\n", ret);
    // A message that could not be sent gets no reply, so it leaves the queue and takes a final
    // state; its waiter in drm_dp_mst_wait_tx_reply then gets -EIO without sitting out the 4 s.
    list_del(&txmsg->next);
    txmsg->state = DRM_DP_SIDEBAND_TX_TIMEOUT;
    wake_up_all(&mgr->tx_waitq);
  }
}

void drm_dp_tx_work(work_struct* work) {
  drm_dp_mst_topology_mgr* mgr = container_of(work, drm_dp_mst_topology_mgr, tx_work);
  mutex_lock(&mgr->qlock);
  if (!list_empty(&mgr->tx_msg_downq)) drm_dp_process_single_down_tx(mgr);
  mutex_unlock(&mgr->qlock);
}

// The condition of the reply wait: RX and TIMEOUT are the two states that end it. It takes qlock
// itself, so the wait must be entered without that lock held.
bool tx_done(drm_dp_mst_topology_mgr* mgr, const drm_dp_sideband_msg_tx* txmsg) {
  mutex_lock(&mgr->qlock);
  const bool done = txmsg->state == DRM_DP_SIDEBAND_TX_RX || txmsg->state == DRM_DP_SIDEBAND_TX_TIMEOUT;
  mutex_unlock(&mgr->qlock);
  return done;
}

}  // namespace

// --- Branch records ------------------------------------------------------------

drm_dp_mst_branch* drm_dp_add_mst_branch_device(u8 lct, const u8* rad) {
  // The record starts zeroed with one reference on each count. mgr stays null until the caller
  // fills it in, and drm_dp_mst_topology_put_mstb needs it to find the destroy list.
  auto* mstb = static_cast<drm_dp_mst_branch*>(kzalloc(sizeof(drm_dp_mst_branch), GFP_KERNEL));
  if (!mstb) return nullptr;
  mstb->lct = lct;
  // rad packs one 4-bit port number per hop below the first branch, so lct - 1 nibbles fill lct /
  // 2 bytes: lct 3 has two nibbles in 1 byte, lct 4 has three in 2. With lct 1 nothing is copied
  // and rad may be null.
  if (lct > 1) memcpy(mstb->rad, rad, lct / 2);
  INIT_LIST_HEAD(&mstb->ports);
  INIT_LIST_HEAD(&mstb->destroy_next);
  kref_init(&mstb->topology_kref);
  kref_init(&mstb->malloc_kref);
  return mstb;
}

void drm_dp_mst_topology_get_mstb(drm_dp_mst_branch* mstb) {
  kref_get(&mstb->topology_kref);
  MST_DRV_DBG("mstb %p (%d)\n", static_cast<void*>(mstb), kref_read(&mstb->topology_kref));
}

void drm_dp_mst_topology_put_mstb(drm_dp_mst_branch* mstb) {
  MST_DRV_DBG("mstb %p (%d)\n", static_cast<void*>(mstb), kref_read(&mstb->topology_kref) - 1);
  if (!refcount_dec_and_test(&mstb->topology_kref.refcount)) return;
  // The last topology reference: the branch waits on the destroy list for
  // the manager's ordered queue.
  drm_dp_mst_topology_mgr* mgr = mstb->mgr;
  if (!mgr) return;
  mutex_lock(&mgr->delayed_destroy_lock);
  // The branch must be on the list before the work is queued, or the worker could run too early to
  // find it.
  list_add(&mstb->destroy_next, &mgr->destroy_branch_device_list);
  mutex_unlock(&mgr->delayed_destroy_lock);
  if (mgr->delayed_destroy_wq) queue_work(mgr->delayed_destroy_wq, &mgr->delayed_destroy_work);
}

drm_dp_mst_branch* drm_dp_mst_topology_get_mstb_validated(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_branch* mstb) {
  drm_dp_mst_branch* found = nullptr;
  mutex_lock(&mgr->lock);
  // The order of the tests matters: only a branch found in the tree under mgr->lock may have its
  // count touched, and a count already at zero is refused rather than revived. The caller must
  // drop the reference it gets.
  if (mgr->mst_primary && branch_in_tree(mgr->mst_primary, mstb) && kref_get_unless_zero(&mstb->topology_kref)) {
    found = mstb;
    MST_DRV_DBG("mstb %p (%d)\n", static_cast<void*>(mstb), kref_read(&mstb->topology_kref));
  }
  mutex_unlock(&mgr->lock);
  return found;
}

drm_dp_mst_branch* drm_dp_get_mst_branch_device(drm_dp_mst_topology_mgr* mgr, u8 lct, const u8 rad[8]) {
  drm_dp_mst_branch* found = nullptr;
  mutex_lock(&mgr->lock);
  drm_dp_mst_branch* mstb = mgr->mst_primary;
  for (int i = 0; mstb && i < lct - 1; ++i) {
    // The high nibble comes first: with lct 3 and rad[0] 0x12, hop 0 shifts by 4 and takes port 1,
    // hop 1 shifts by 0 and takes port 2. An lct of 1 makes no hop and gives the primary.
    const u8 port_num = (rad[i / 2] >> ((i % 2) ? 0 : 4)) & 0xf;
    // Stays null when no port has that number or the port has no branch below it; the outer loop
    // then ends and the lookup returns null.
    drm_dp_mst_branch* next = nullptr;
    drm_dp_mst_port* port;
    list_for_each_entry(port, &mstb->ports, next) {
      if (port->port_num == port_num) {
        next = port->mstb;
        break;
      }
    }
    mstb = next;
  }
  if (mstb && kref_get_unless_zero(&mstb->topology_kref)) {
    found = mstb;
    MST_DRV_DBG("mstb %p (%d)\n", static_cast<void*>(mstb), kref_read(&mstb->topology_kref));
  }
  mutex_unlock(&mgr->lock);
  return found;
}

// --- Manager ---------------------------------------------------------------------

namespace {

// The managers set up and not yet destroyed, for the discovery wait below.
constexpr int kMaxManagers = 16;
drm_dp_mst_topology_mgr* managers[kMaxManagers];
DEFINE_SPINLOCK(managers_lock);

void register_manager(drm_dp_mst_topology_mgr* mgr) {
  spin_lock(&managers_lock);
  // Takes the first free slot. With all 16 in use nothing is stored, and
  // drm_dp_mst_wait_for_discovery does not see that manager.
  for (drm_dp_mst_topology_mgr*& m : managers)
    if (!m) {
      m = mgr;
      break;
    }
  spin_unlock(&managers_lock);
}

void unregister_manager(drm_dp_mst_topology_mgr* mgr) {
  spin_lock(&managers_lock);
  for (drm_dp_mst_topology_mgr*& m : managers)
    if (m == mgr) m = nullptr;
  spin_unlock(&managers_lock);
}

// A manager of the device in MST mode whose link probe is queued or runs.
bool discovery_pending(const drm_device* dev) {
  bool pending = false;
  spin_lock(&managers_lock);
  // work_pending turns false once the handler starts, so a locked probe_lock stands for the run
  // itself. Neither test sleeps, as the spinlock requires.
  for (drm_dp_mst_topology_mgr* m : managers)
    if (m && m->dev == dev && m->mst_state && (work_pending(&m->work) || mutex_is_locked(&m->probe_lock)))
      pending = true;
  spin_unlock(&managers_lock);
  return pending;
}

}  // namespace

// The bound is the clock's, not a count of sleeps: a 10 ms sleep on the
// 100 Hz tick lasts up to two ticks.
bool drm_dp_mst_wait_for_discovery(drm_device* dev, int timeout_ms) {
  const s64 deadline = ktime_get_ns() + static_cast<s64>(timeout_ms) * 1000000;
  for (;;) {
    // Tested before the clock, so a timeout of 0 still gets one look, and a discovery that ends
    // during the last sleep counts as done.
    if (!discovery_pending(dev)) return true;
    if (ktime_get_ns() >= deadline) return false;
    msleep(10);
  }
}

// Expects a zeroed record. A failure returns without undoing the earlier steps; the queue and
// arrays stay in the manager for drm_dp_mst_topology_mgr_destroy to release.
int drm_dp_mst_topology_mgr_init(drm_dp_mst_topology_mgr* mgr, drm_device* dev, drm_dp_aux* aux,
                                 int max_dpcd_transaction_bytes, int max_payloads, int max_lane_count,
                                 int max_link_rate, int conn_base_id) {
  mutex_init(&mgr->lock, "&mgr->lock");
  mutex_init(&mgr->qlock, "&mgr->qlock");
  mutex_init(&mgr->payload_lock, "&mgr->payload_lock");
  mutex_init(&mgr->delayed_destroy_lock, "&mgr->delayed_destroy_lock");
  mutex_init(&mgr->up_req_lock, "&mgr->up_req_lock");
  mutex_init(&mgr->probe_lock, "&mgr->probe_lock");
  INIT_LIST_HEAD(&mgr->tx_msg_downq);
  INIT_LIST_HEAD(&mgr->destroy_port_list);
  INIT_LIST_HEAD(&mgr->destroy_branch_device_list);
  INIT_LIST_HEAD(&mgr->up_req_list);
  mgr->delayed_destroy_wq = alloc_ordered_workqueue("drm_dp_mst_wq", WQ_UNBOUND);
  if (!mgr->delayed_destroy_wq) return -ENOMEM;
  INIT_WORK(&mgr->work, drm_dp_mst_link_probe_work);
  INIT_WORK(&mgr->tx_work, drm_dp_tx_work);
  INIT_WORK(&mgr->delayed_destroy_work, drm_dp_delayed_destroy_work);
  INIT_WORK(&mgr->up_req_work, drm_dp_mst_up_req_work);
  init_waitqueue_head(&mgr->tx_waitq, "&mgr->tx_waitq");
  mgr->dev = dev;
  mgr->aux = aux;
  mgr->max_dpcd_transaction_bytes = max_dpcd_transaction_bytes;
  mgr->max_payloads = max_payloads;
  mgr->max_lane_count = max_lane_count;
  mgr->max_link_rate = max_link_rate;
  mgr->conn_base_id = conn_base_id;
  // The mask needs one bit more than there are payloads, as bit 0 is set from the start below. The
  // limit of 32 lets 31 payloads pass and refuses 32.
  if (max_payloads + 1 > static_cast<int>(sizeof(mgr->payload_mask) * 8) || max_payloads + 1 > 32) return -EINVAL;
  mgr->payloads = static_cast<drm_dp_payload*>(kcalloc(static_cast<size_t>(max_payloads), sizeof(drm_dp_payload), GFP_KERNEL));
  if (!mgr->payloads) return -ENOMEM;
  mgr->proposed_vcpis =
      static_cast<drm_dp_vcpi**>(kcalloc(static_cast<size_t>(max_payloads), sizeof(drm_dp_vcpi*), GFP_KERNEL));
  if (!mgr->proposed_vcpis) return -ENOMEM;
  mgr->payload_mask = 1;
  auto* mst_state = static_cast<drm_dp_mst_topology_state*>(kzalloc(sizeof(drm_dp_mst_topology_state), GFP_KERNEL));
  if (!mst_state) return -ENOMEM;
  mst_state->mgr = mgr;
  INIT_LIST_HEAD(&mst_state->vcpis);
  drm_atomic_private_obj_init(dev, &mgr->base, &mst_state->base, &drm_dp_mst_topology_state_funcs);
  // Comes last so that the discovery wait does not find a half-built manager.
  register_manager(mgr);
  return 0;
}

void drm_dp_mst_topology_mgr_destroy(drm_dp_mst_topology_mgr* mgr) {
  unregister_manager(mgr);
  // Without a payload array init did not get far enough for MST mode to be on, so there is no mode
  // to leave.
  if (mgr->payloads) (void)drm_dp_mst_set_mst_mode(mgr, false);
  flush_work(&mgr->work);
  if (mgr->delayed_destroy_wq) {
    // destroy_workqueue first runs what is still queued, so branches already handed over are dealt
    // with while dev, aux and the payload arrays still exist.
    destroy_workqueue(mgr->delayed_destroy_wq);
    mgr->delayed_destroy_wq = nullptr;
  }
  // drm_dp_mst_dump_topology reads both arrays under this lock and checks them for null, so they
  // are freed and cleared in one locked step.
  mutex_lock(&mgr->payload_lock);
  kfree(mgr->payloads);
  mgr->payloads = nullptr;
  kfree(mgr->proposed_vcpis);
  mgr->proposed_vcpis = nullptr;
  mutex_unlock(&mgr->payload_lock);
  mgr->dev = nullptr;
  mgr->aux = nullptr;
  if (mgr->base.funcs) drm_atomic_private_obj_fini(&mgr->base);
  mgr->base.funcs = nullptr;
}

// --- Sending and waiting -------------------------------------------------------

void drm_dp_queue_down_tx(drm_dp_mst_topology_mgr* mgr, drm_dp_sideband_msg_tx* txmsg) {
  mutex_lock(&mgr->qlock);
  list_add_tail(&txmsg->next, &mgr->tx_msg_downq);
  dump_tx(txmsg);
  // Sends now only if nothing is ahead. Otherwise an earlier message still occupies the head, and
  // this one goes out on a later kick.
  if (list_is_singular(&mgr->tx_msg_downq)) drm_dp_process_single_down_tx(mgr);
  mutex_unlock(&mgr->qlock);
}

// Returns a positive number once a reply is in, a NAK included, so callers still check reply_type;
// a failed send or no reply in time gives -EIO. Either way the message is off the queue on return,
// and the caller frees it.
int drm_dp_mst_wait_tx_reply(drm_dp_mst_branch* mstb, drm_dp_sideband_msg_tx* txmsg) {
  drm_dp_mst_topology_mgr* mgr = mstb->mgr;
  long ret;
  // Without a poll callback one long sleep relies on drm_dp_mst_hpd_irq being called from
  // elsewhere. With it the wait is cut into 5-tick slices, about 80 in 4 s, and the callback runs
  // between them.
  if (!mgr->cbs || !mgr->cbs->poll_hpd_irq) {
    ret = wait_event_timeout(mgr->tx_waitq, tx_done(mgr, txmsg), kReplyWaitTicks);
  } else {
    const unsigned long deadline = jiffies + kReplyWaitTicks;
    for (;;) {
      ret = wait_event_timeout(mgr->tx_waitq, tx_done(mgr, txmsg), kPollTicks);
      if (ret > 0) break;
      if (time_after(jiffies, deadline)) break;
      mgr->cbs->poll_hpd_irq(mgr);
    }
  }
  mutex_lock(&mgr->qlock);
  if (ret > 0) {
    if (txmsg->state == DRM_DP_SIDEBAND_TX_TIMEOUT) ret = -EIO;
  } else {
    MST_DBG("timedout msg send %p %d %d\n", static_cast<void*>(txmsg), txmsg->state, txmsg->seqno);
    ret = -EIO;
    // A reply may land between the end of the wait and the lock. The message is then in state RX
    // and already unlinked, and a second list_del would corrupt the queue.
    if (txmsg->state == DRM_DP_SIDEBAND_TX_QUEUED || txmsg->state == DRM_DP_SIDEBAND_TX_START_SEND ||
        txmsg->state == DRM_DP_SIDEBAND_TX_SENT)
      list_del(&txmsg->next);
  }
  if (ret == -EIO) dump_tx(txmsg);
  mutex_unlock(&mgr->qlock);
  // drm_dp_queue_down_tx does not send a message that was queued behind another, so the one that
  // has now moved up to the head needs this kick.
  kick_tx(mgr);
  return static_cast<int>(ret);
}

// --- The MST interrupt -----------------------------------------------------------

namespace {

// Collects a down reply in mgr->down_rep_recv over one or more interrupts and, once it is whole,
// hands the parsed result to the waiting sender. The branch stored in mstb comes with a reference,
// which each path out drops.
void handle_down_rep(drm_dp_mst_topology_mgr* mgr) {
  drm_dp_sideband_msg_rx* msg = &mgr->down_rep_recv;
  drm_dp_mst_branch* mstb = nullptr;
  if (!drm_dp_get_one_sb_msg(mgr, false, &mstb)) goto clear;
  // The partial message stays in down_rep_recv for the next interrupt, so this path skips the
  // memset and drops just the branch.
  if (!msg->have_eomt) goto out;  // more chunks to come
  {
    mutex_lock(&mgr->qlock);
    drm_dp_sideband_msg_tx* txmsg = list_first_entry_or_null(&mgr->tx_msg_downq, drm_dp_sideband_msg_tx, next);
    mutex_unlock(&mgr->qlock);
    const drm_dp_sideband_msg_hdr* hdr = &msg->initial_hdr;
    // The head of the queue is taken as the request being answered, so a reply from any other
    // branch, or one with nothing queued, is discarded.
    if (!txmsg || txmsg->dst != mstb) {
      MST_DBG("Got MST reply with no msg %p %d %d %02x %02x\n", static_cast<void*>(mstb), hdr->seqno, hdr->lct,
              hdr->rad[0], msg->msg[0]);
      goto clear;
    }
    // Bit 7 of a reply's first byte tells ACK from NAK and is masked off, so a NAK of 0xa0 still
    // matches its request 0x20.
    const u8 rx_type = msg->msg[0] & 0x7f, tx_type = txmsg->msg[0] & 0x7f;
    if (rx_type != tx_type) {
      char rad[64];
      drm_dp_mst_rad_to_str(mstb->rad, mstb->lct, rad, sizeof(rad));
      MST_DBG("Got unexpected MST reply, mstb: %p seqno: %d lct: %d rad: %s rx_req_type: %s (%02x) != tx_req_type: "
              "%s (%02x)\n",
              static_cast<void*>(mstb), hdr->seqno, mstb->lct, rad, drm_dp_mst_req_type_str(rx_type), rx_type,
              drm_dp_mst_req_type_str(tx_type), tx_type);
      goto clear;
    }
    (void)drm_dp_sideband_parse_reply(msg, &txmsg->reply);
    if (txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK)
      MST_DBG("Got NAK reply: req 0x%02x (%s), reason 0x%02x (%s), nak data 0x%02x\n", txmsg->reply.req_type,
              drm_dp_mst_req_type_str(txmsg->reply.req_type), txmsg->reply.u.nak.reason,
              drm_dp_mst_nak_reason_str(txmsg->reply.u.nak.reason), txmsg->reply.u.nak.nak_data);
    memset(msg, 0, sizeof(*msg));
    drm_dp_mst_topology_put_mstb(mstb);
    // The reply is complete before the state turns to RX, since the waiter reads it on that sign.
    // Once qlock is released the waiter may free txmsg, so the wake-up touches only mgr.
    mutex_lock(&mgr->qlock);
    txmsg->state = DRM_DP_SIDEBAND_TX_RX;
    list_del(&txmsg->next);
    mutex_unlock(&mgr->qlock);
    wake_up_all(&mgr->tx_waitq);
    return;
  }
clear:
  memset(msg, 0, sizeof(*msg));
out:
  if (mstb) drm_dp_mst_topology_put_mstb(mstb);
}

}  // namespace

// Works through esi in turn: sink count, down reply, up request. handled tells the caller whether
// one of them was found; the return value is that of the up request, or 0 without one.
int drm_dp_mst_hpd_irq(drm_dp_mst_topology_mgr* mgr, const u8* esi, bool* handled) {
  *handled = false;
  const u8 sc = esi[0] & 0x3f;
  if (sc != mgr->sink_count) {
    mgr->sink_count = sc;
    *handled = true;
  }
  if (esi[1] & 0x10) {  // down reply ready
    handle_down_rep(mgr);
    *handled = true;
  }
  int ret = 0;
  if (esi[1] & 0x20) {  // up request ready
    ret = drm_dp_mst_handle_up_req(mgr);
    *handled = true;
  }
  // A reply handled above may have freed the head of the queue; the next message then goes out
  // from the worker rather than from this call.
  kick_tx(mgr);
  return ret;
}

// --- Remote DPCD ---------------------------------------------------------------

ssize_t drm_dp_mst_dpcd_read(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size) {
  // aux must be the channel embedded in a drm_dp_mst_port; for a manager's own aux container_of
  // would compute a meaningless address.
  drm_dp_mst_port* port = container_of(aux, drm_dp_mst_port, aux);
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  // The port's parent may have left the tree since the caller got aux, so the request is made only
  // with a reference, held until the end.
  drm_dp_mst_branch* mstb = drm_dp_mst_topology_get_mstb_validated(mgr, port->parent);
  if (!mstb) return -EINVAL;
  ssize_t ret;
  auto* txmsg = static_cast<drm_dp_sideband_msg_tx*>(kzalloc(sizeof(drm_dp_sideband_msg_tx), GFP_KERNEL));
  if (!txmsg) {
    ret = -ENOMEM;
  } else {
    drm_dp_build_dpcd_read(txmsg, port->port_num, offset, static_cast<u8>(size));
    txmsg->dst = port->parent;
    drm_dp_queue_down_tx(mgr, txmsg);
    ret = drm_dp_mst_wait_tx_reply(mstb, txmsg);
    if (ret >= 0) {
      const drm_dp_remote_read_ack_reply& r = txmsg->reply.u.remote_dpcd_read_ack;
      if (txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK) {
        MST_ERR("mstb %p port %d: DPCD read on addr 0x%x for %d bytes NAKed\n", static_cast<void*>(mstb),
                port->port_num, offset, static_cast<int>(size));
        ret = -EIO;
      } else if (r.num_bytes != size) {
        // A reply of another length is refused whole and buffer stays untouched, so a successful
        // read has delivered the full size.
        ret = -EPROTO;
      } else {
        memcpy(buffer, r.bytes, size);
        ret = static_cast<ssize_t>(size);
      }
    }
    kfree(txmsg);
  }
  drm_dp_mst_topology_put_mstb(mstb);
  return ret;
}

ssize_t drm_dp_mst_dpcd_write(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size) {
  drm_dp_mst_port* port = container_of(aux, drm_dp_mst_port, aux);
  drm_dp_mst_topology_mgr* mgr = port->mgr;
  drm_dp_mst_branch* mstb = drm_dp_mst_topology_get_mstb_validated(mgr, port->parent);
  if (!mstb) return -EINVAL;
  ssize_t ret;
  auto* txmsg = static_cast<drm_dp_sideband_msg_tx*>(kzalloc(sizeof(drm_dp_sideband_msg_tx), GFP_KERNEL));
  if (!txmsg) {
    ret = -ENOMEM;
  } else if (size > 255 || drm_dp_build_dpcd_write(txmsg, port->port_num, offset, static_cast<u8>(size),
                                                   static_cast<const u8*>(buffer)) != 0) {
    // One request carries what fits its body; larger writes are refused
    // rather than cut.
    ret = -EINVAL;
    // The message was not queued, so there is nothing to wait for or unlink.
    kfree(txmsg);
  } else {
    txmsg->dst = mstb;
    drm_dp_queue_down_tx(mgr, txmsg);
    ret = drm_dp_mst_wait_tx_reply(mstb, txmsg);
    if (ret >= 0) ret = txmsg->reply.reply_type == DP_SIDEBAND_REPLY_NAK ? -EIO : static_cast<ssize_t>(size);
    kfree(txmsg);
  }
  drm_dp_mst_topology_put_mstb(mstb);
  return ret;
}


// --- Debug dump ------------------------------------------------------------------

namespace {

void dump_mstb(seq_file* m, drm_dp_mst_branch* mstb) {
  char prefix[16];
  // One tab per level, limited to 15 so the terminating zero still fits: lct 2 gives two tabs, lct
  // 20 gives 15.
  const int depth = mstb->lct < sizeof(prefix) ? mstb->lct : static_cast<int>(sizeof(prefix)) - 1;
  for (int i = 0; i < depth; ++i) prefix[i] = '\t';
  prefix[depth] = 0;
  seq_printf(m, "%smstb - [%p]: num_ports: %d\n", prefix, static_cast<void*>(mstb), mstb->num_ports);
  drm_dp_mst_port* port;
  list_for_each_entry(port, &mstb->ports, next) {
    seq_printf(m, "%sport %d - [%p] (%s - %s): ddps: %d, ldps: %d, sdp: %d/%d, fec: %s, conn: %p\n", prefix,
               port->port_num, static_cast<void*>(port), port->input ? "input" : "output",
               drm_dp_mst_pdt_str(port->pdt), port->ddps, port->ldps, port->num_sdp_streams,
               port->num_sdp_stream_sinks, port->fec_capable ? "true" : "false", static_cast<void*>(port->connector));
    if (port->mstb) dump_mstb(m, port->mstb);
  }
}

// DPCD bytes of the primary, or false when the read came up short.
bool dump_dpcd_read(drm_dp_mst_topology_mgr* mgr, u32 offset, u8* buf, int size) {
  return drm_dp_dpcd_read(mgr->aux, offset, buf, static_cast<size_t>(size)) == size;
}

}  // namespace

// Prints the tree, the payload tables and the primary's DPCD in turn. mgr->lock is released before
// payload_lock is taken.
void drm_dp_mst_dump_topology(seq_file* m, drm_dp_mst_topology_mgr* mgr) {
  mutex_lock(&mgr->lock);
  if (mgr->mst_primary) dump_mstb(m, mgr->mst_primary);
  mutex_unlock(&mgr->lock);

  mutex_lock(&mgr->payload_lock);
  seq_printf(m, "\n*** VCPI Info ***\n");
  seq_printf(m, "payload_mask: %lx, vcpi_mask: %lx, max_payloads: %d\n", mgr->payload_mask, mgr->vcpi_mask,
             mgr->max_payloads);
  seq_printf(m, "\n|   idx   |  port # |  vcp_id | # slots |     sink name     |\n");
  for (int i = 0; i < mgr->max_payloads; i++) {
    drm_dp_vcpi* vcpi = mgr->proposed_vcpis ? mgr->proposed_vcpis[i] : nullptr;
    if (!vcpi) {
      seq_printf(m, "%6d - Unused\n", i);
      continue;
    }
    // The table points at the vcpi embedded in a port, which is how the port is found again.
    drm_dp_mst_port* port = container_of(vcpi, drm_dp_mst_port, vcpi);
    char name[14] = "Unknown";
    edid* e = drm_dp_mst_get_edid(port->connector, mgr, port);
    if (e) drm_edid_get_monitor_name(e, name, sizeof(name));
    kfree(e);
    seq_printf(m, "%10d%10d%10d%10d%20s\n", i, port->port_num, vcpi->vcpi, vcpi->num_slots, name);
  }
  seq_printf(m, "\n*** Payload Info ***\n");
  seq_printf(m, "|   idx   |  state  |  start slot  | # slots |\n");
  for (int i = 0; i < mgr->max_payloads && mgr->payloads; i++)
    seq_printf(m, "%10d%10d%15d%10d\n", i, mgr->payloads[i].payload_state, mgr->payloads[i].start_slot,
               mgr->payloads[i].num_slots);
  mutex_unlock(&mgr->payload_lock);

  seq_printf(m, "\n*** DPCD Info ***\n");
  mutex_lock(&mgr->lock);
  // Each read must come back whole before the next is tried, since buf is reused and a short read
  // leaves nothing valid to print.
  if (mgr->mst_primary && mgr->aux) {
    u8 buf[64];
    if (!dump_dpcd_read(mgr, DP_DPCD_REV, buf, DP_RECEIVER_CAP_SIZE)) {
      seq_printf(m, "dpcd read failed\n");
    } else {
      seq_printf(m, "dpcd: %*ph\n", DP_RECEIVER_CAP_SIZE, buf);
      if (!dump_dpcd_read(mgr, 0x020, buf, 2)) {
        seq_printf(m, "faux/mst read failed\n");
      } else {
        seq_printf(m, "faux/mst: %*ph\n", 2, buf);
        if (!dump_dpcd_read(mgr, 0x111, buf, 1)) {
          seq_printf(m, "mst ctrl read failed\n");
        } else {
          seq_printf(m, "mst ctrl: %*ph\n", 1, buf);
          if (!dump_dpcd_read(mgr, 0x500, buf, 12)) {
            seq_printf(m, "branch oui read failed\n");
          } else {
            seq_printf(m, "branch oui: %*phN devid: ", 3, buf);
            for (int i = 0x3; i < 0x8 && buf[i]; i++) seq_printf(m, "%c", buf[i]);
            seq_printf(m, " revision: hw: %x.%x sw: %x.%x\n", buf[0x9] >> 4, buf[0x9] & 0xf, buf[0xa], buf[0xb]);
            // One AUX transaction carries at most 16 bytes.
            bool ok = true;
            // Four reads of 16 bytes fill the 64-byte table; the first short one stops the loop
            // and the table is not printed.
            for (int off = 0; off < 64 && ok; off += 16) ok = dump_dpcd_read(mgr, 0x2C0 + off, buf + off, 16);
            if (ok) seq_printf(m, "payload table: %*ph\n", 64, buf);
          }
        }
      }
    }
  }
  mutex_unlock(&mgr->lock);
}

}  // namespace orv
