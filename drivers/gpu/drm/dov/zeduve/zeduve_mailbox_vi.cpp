// The VI generation's guest mailbox: one transmit word, one receive word,
// a control register with transmit-valid/acknowledged and receive-valid/
// acknowledge bits, and 5 ms polls up to 12 s for the acknowledge and for
// every event.  The FLR work waits for the host's "reset done" and starts
// the device's recovery.
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

// Requests to the host and events from it both pass through one mailbox whose handshake bits share
// VI_MAILBOX_CONTROL. A request goes through send_access_request, which waits for the acknowledge
// and, for the three access requests, then polls for the ready event with poll_msg. A host reset
// arrives through vi_rcv_irq, which hands the long wait to flr_work. Each device's interrupt
// sources and work item live in a slot of the mailboxes table. xgpu_vi_mailbox_set_irq_funcs
// claims that slot, so it has to run before the add, get and put functions, which only look it up.
constexpr u32 kPollMs = 5;
constexpr u32 kPolls = VI_MAILBOX_TIMEDOUT_MS / kPollMs;   // 2400
constexpr u32 kRcvClearPolls = 12000;                      // 1 ms apart

// Busy-waits in steps of 1000 us and does not sleep, which matters because rcv_msg also runs from
// the interrupt handler.
void mb_mdelay(u32 ms) {
  for (u32 i = 0; i < ms; i++) udelay(1000);
}

// Read-modify-write, so changing a transmit bit leaves the receive bits in the same register as
// they were, and the reverse.
void set_control_bits(zeduve_device* adev, u32 bits, bool on) {
  const u32 v = RREG32_NO_KIQ(VI_MAILBOX_CONTROL);
  WREG32_NO_KIQ(VI_MAILBOX_CONTROL, on ? v | bits : v & ~bits);
}

int poll_ack(zeduve_device* adev) {
  for (u32 i = 0; i < kPolls; i++) {
    if (RREG32_NO_KIQ(VI_MAILBOX_CONTROL) & VI_MB_CNTL_TRN_MSG_ACK) return 0;
    mb_mdelay(kPollMs);
  }
  printk(KERN_ERR "zeduve: Doesn't get ack from pf.\n");
  return -ETIME;
}

// Takes one event: -2 when it is not (yet) the awaited one.
int rcv_msg(zeduve_device* adev, u32 event) {
  const u32 ctrl = RREG32_NO_KIQ(VI_MAILBOX_CONTROL);
  // The FLR completion is recognised by its message word alone, without the valid bit. Every other
  // event needs the valid bit too, since the receive word by itself could be left over from an
  // earlier message.
  if (event != IDH_FLR_NOTIFICATION_CMPL && !(ctrl & VI_MB_CNTL_RCV_MSG_VALID)) return -ENOENT;
  // A different message is left unacknowledged, so a later call waiting for that event can still
  // take it.
  if (RREG32_NO_KIQ(VI_MAILBOX_MSGBUF_RCV_DW0) != event) return -ENOENT;
  set_control_bits(adev, VI_MB_CNTL_RCV_MSG_ACK, true);
  u32 i = 0;
  for (; i < kRcvClearPolls; i++) {
    if (!(RREG32_NO_KIQ(VI_MAILBOX_CONTROL) & VI_MB_CNTL_RCV_MSG_VALID)) break;
    mb_mdelay(1);
  }
  // A valid bit still set after 12000 polls is only logged. The awaited event was already read, so
  // the caller gets success.
  if (i == kRcvClearPolls) printk(KERN_ERR "zeduve: RCV_MSG_VALID is not cleared\n");
  return 0;
}

// Any nonzero result of rcv_msg means "try again", so an unrelated message in the mailbox just
// uses up polls until the 2400 are spent.
int poll_msg(zeduve_device* adev, u32 event) {
  for (u32 i = 0; i < kPolls; i++) {
    if (!rcv_msg(adev, event)) return 0;
    mb_mdelay(kPollMs);
  }
  printk(KERN_ERR "zeduve: Doesn't get ack from pf.\n");
  return -ETIME;
}

int send_access_request(zeduve_device* adev, u32 request) {
  // The message word has to be in place before the valid bit is raised, because that bit tells the
  // host there is something to read.
  WREG32_NO_KIQ(VI_MAILBOX_MSGBUF_TRN_DW0, request);
  set_control_bits(adev, VI_MB_CNTL_TRN_MSG_VALID, true);
  int r = poll_ack(adev);
  if (r) return r;   // the valid bit stays set
  // Dropping valid after the acknowledge ends this handshake, so the next request can raise it
  // again.
  set_control_bits(adev, VI_MB_CNTL_TRN_MSG_VALID, false);
  // These three requests are complete only once the host grants access. The release requests skip
  // this and return 0 right after the acknowledge.
  if (request == IDH_REQ_GPU_INIT_ACCESS || request == IDH_REQ_GPU_FINI_ACCESS ||
      request == IDH_REQ_GPU_RESET_ACCESS) {
    r = poll_msg(adev, IDH_READY_TO_ACCESS_GPU);
    if (r) {
      printk(KERN_ERR "zeduve: Doesn't get ack from pf, give up\n");
      return r;
    }
  }
  return 0;
}

int vi_req_full_gpu(zeduve_device* adev, bool init) {
  return send_access_request(adev, init ? IDH_REQ_GPU_INIT_ACCESS : IDH_REQ_GPU_FINI_ACCESS);
}
int vi_rel_full_gpu(zeduve_device* adev, bool init) {
  return send_access_request(adev, init ? IDH_REL_GPU_INIT_ACCESS : IDH_REL_GPU_FINI_ACCESS);
}
// Returns once the host reports the GPU ready, so it can wait through two poll periods: one for
// the acknowledge and one for the event.
int vi_reset_gpu(zeduve_device* adev) { return send_access_request(adev, IDH_REQ_GPU_RESET_ACCESS); }
int vi_wait_reset(zeduve_device* adev) { return poll_msg(adev, IDH_FLR_NOTIFICATION_CMPL); }

// Runs from the workqueue because the wait for the completion can last the full poll timeout. The
// work item is embedded in the mailbox record, which is how the device is found again. If the
// completion does not arrive, no recovery is started here.
void vi_flr_work(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_mailbox, flr_work)->adev;
  if (poll_msg(adev, IDH_FLR_NOTIFICATION_CMPL)) {
    printk(KERN_ERR "zeduve: failed to receive FLR_CMPL\n");
    return;
  }
  if (zeduve_device_should_recover_gpu(adev)) (void)zeduve_device_gpu_recover(adev, nullptr);
}

// Only state 1 enables the interrupt; any other value clears the bit. The other source's enable
// bit is preserved.
int set_enable_bit(zeduve_device* adev, u32 bit, u32 state) {
  const u32 v = RREG32_NO_KIQ(VI_MAILBOX_INT_CNTL);
  WREG32_NO_KIQ(VI_MAILBOX_INT_CNTL, state == 1 ? v | bit : v & ~bit);
  return 0;
}

int vi_set_rcv_irq(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  return set_enable_bit(adev, MB_INT_RCV_EN, state);
}
int vi_set_ack_irq(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  return set_enable_bit(adev, MB_INT_ACK_EN, state);
}

// Only with recovery switched on (the setting's default, -1, leaves the
// host's reset to the device core's own detection).
int vi_rcv_irq(zeduve_device* adev, zeduve_irq_src* src, zeduve_iv_entry*) {
  zeduve_mailbox* mb = container_of(src, zeduve_mailbox, rcv_irq);
  // The message is looked at only while zeduve_gpu_recovery is 0. With any other value, -1
  // included, the handler neither reads nor acknowledges it.
  if (zeduve_gpu_recovery == 0) {
    if (!rcv_msg(adev, IDH_FLR_NOTIFICATION)) schedule_work(&mb->flr_work);
  }
  return 0;
}

int ack_irq(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry*) {
  DRM_DEBUG("get ack intr and do nothing.\n");
  return 0;
}

constexpr zeduve_irq_src_funcs kRcvFuncs = {.set = vi_set_rcv_irq, .process = vi_rcv_irq};
constexpr zeduve_irq_src_funcs kAckFuncs = {.set = vi_set_ack_irq, .process = ack_irq};

}  // namespace

const zeduve_virt_ops xgpu_vi_virt_ops = {
    .req_full_gpu = vi_req_full_gpu,
    .rel_full_gpu = vi_rel_full_gpu,
    .req_init_data = nullptr,
    .reset_gpu = vi_reset_gpu,
    .wait_reset = vi_wait_reset,
    .trans_msg = nullptr,
};

void xgpu_vi_mailbox_set_irq_funcs(zeduve_device* adev) {
  zeduve_mailbox* mb = zeduve_mailbox_of(adev);
  if (!mb) return;
  // One type per source, which is why the get and put calls below pass type 0.
  mb->rcv_irq.num_types = 1;
  mb->rcv_irq.funcs = &kRcvFuncs;
  mb->ack_irq.num_types = 1;
  mb->ack_irq.funcs = &kAckFuncs;
}

int xgpu_vi_mailbox_add_irq_id(zeduve_device* adev) {
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (!mb) return -EINVAL;
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, ZEDUVE_MB_SRC_RCV, &mb->rcv_irq);
  if (r) return r;
  return zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, ZEDUVE_MB_SRC_ACK, &mb->ack_irq);
}

int xgpu_vi_mailbox_get_irq(zeduve_device* adev) {
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (!mb) return -EINVAL;
  int r = zeduve_irq_get(adev, &mb->rcv_irq, 0);
  if (r) return r;
  // Both references are held or neither is: when the second get fails, the first is given back, so
  // a caller seeing an error has nothing to put.
  r = zeduve_irq_get(adev, &mb->ack_irq, 0);
  if (r) {
    (void)zeduve_irq_put(adev, &mb->rcv_irq, 0);
    return r;
  }
  INIT_WORK(&mb->flr_work, vi_flr_work);
  return 0;
}

void xgpu_vi_mailbox_put_irq(zeduve_device* adev) {
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (!mb) return;
  (void)zeduve_irq_put(adev, &mb->ack_irq, 0);
  (void)zeduve_irq_put(adev, &mb->rcv_irq, 0);
}

// The records live in a table of their own until the device record
// carries the mailbox fields.  Slots are taken and given back in process
// context; the interrupt handlers reach their record through their source.
namespace {
zeduve_mailbox mailboxes[ZEDUVE_MAX_MAILBOXES];
DEFINE_SPINLOCK(mailbox_lock);
}  // namespace

// Takes no lock itself, because zeduve_mailbox_of and zeduve_mailbox_release call it with
// mailbox_lock held and the spinlock is not recursive. The null test is needed because free slots
// have a null adev, so a null device would otherwise match the first free one.
zeduve_mailbox* zeduve_mailbox_find(zeduve_device* adev) {
  if (!adev) return nullptr;
  for (zeduve_mailbox& m : mailboxes)
    if (m.adev == adev) return &m;
  return nullptr;
}

zeduve_mailbox* zeduve_mailbox_of(zeduve_device* adev) {
  if (!adev) return nullptr;
  unsigned long flags;
  spin_lock_irqsave(&mailbox_lock, flags);
  // Lookup and claim happen under one lock hold, so two callers for the same device end up with
  // the same slot. Calling again for a known device returns its existing record unchanged.
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  for (int i = 0; !mb && i < ZEDUVE_MAX_MAILBOXES; i++) {
    if (mailboxes[i].adev) continue;
    // The slot is wiped before adev marks it as taken, so nothing from a previous owner remains.
    mailboxes[i] = {};
    mailboxes[i].adev = adev;
    mb = &mailboxes[i];
  }
  spin_unlock_irqrestore(&mailbox_lock, flags);
  if (!mb) printk(KERN_ERR "zeduve: no mailbox record left for the virtual function\n");
  return mb;
}

void zeduve_mailbox_release(zeduve_device* adev) {
  unsigned long flags;
  spin_lock_irqsave(&mailbox_lock, flags);
  // Clearing the record also nulls adev, which frees the slot. The interrupt sources and the work
  // item are wiped with it, so they must no longer be in use. An unknown or null device changes
  // nothing.
  if (zeduve_mailbox* mb = zeduve_mailbox_find(adev)) *mb = {};
  spin_unlock_irqrestore(&mailbox_lock, flags);
}

// Chips of one generation share a table. An unlisted chip yields null, which the caller has to
// handle.
const zeduve_virt_ops* xgpu_virt_ops_of_chip(u32 chip) {
  switch (chip) {
    case CHIP_VIVUR: case CHIP_DUVA: return &xgpu_vi_virt_ops;
    case CHIP_ZEDA10: case CHIP_ZEDA20: case CHIP_VOVUDARU: case CHIP_DERARERIZ: return &xgpu_ai_virt_ops;
    case CHIP_ZIZA10: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR: return &xgpu_nv_virt_ops;
    default: return nullptr;
  }
}

}  // namespace orv
