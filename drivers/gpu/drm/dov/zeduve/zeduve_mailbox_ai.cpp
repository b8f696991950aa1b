// The AI and NV generations' guest mailbox: four transmit words, up to
// three receive words (event, init-data version, checksum key) and a
// control register written byte-wise (byte 0 transmit, byte 1 receive).
// The two differ in their register places, in how they wait for an event
// (600 polls 10 ms apart against 6 s of the monotonic clock with one
// repeated request), in the query-alive answer (AI only) and in when the
// FLR work starts a recovery.
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"

#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"

namespace orv {

namespace {

// Carries out the guest's half of the mailbox handshake for two register generations, chosen by an
// `nv` flag that selects a Regs. An access request goes through transmit, which hands the words to
// the host and waits for the acknowledge; a request with an answer then polls receive word 0, and
// take_event acknowledges it and stores the reply in the device's mailbox record. Host events also
// raise the receive interrupt, which defers a reset notice to flr_work. The record is created by
// set_irq_funcs or an access request, while add_irq_id and get_irq only look it up and return
// -EINVAL without it, so the hooks are set first.
constexpr u32 kAckPollMs = 5;
constexpr u32 kAckPolls = AI_MAILBOX_ACK_TIMEDOUT_MS / kAckPollMs;              // 100
constexpr u32 kEventPolls = AI_MAILBOX_EVENT_TIMEDOUT_MS / AI_MAILBOX_POLL_MS;  // 600
constexpr u32 kFlrPolls = AI_MAILBOX_FLR_TIMEDOUT_MS / AI_MAILBOX_POLL_MS;      // 500

// Offsets count dwords, as the 32-bit accessors take them; the byte accessors need them times 4.
struct Regs {
  bool nv;
  u32 trn0, rcv0, rcv1, rcv2, ctrl, intr;   // dword offsets
};

Regs regs_of(zeduve_device* adev, bool nv) {
  if (nv)
    return {true, NV_MAILBOX_MSGBUF_TRN_DW0, NV_MAILBOX_MSGBUF_RCV_DW0, NV_MAILBOX_MSGBUF_RCV_DW1,
            NV_MAILBOX_MSGBUF_RCV_DW2, NV_MAILBOX_CONTROL, NV_MAILBOX_INT_CNTL};
  auto at = [adev](u32 off) { return soc15_reg(adev, NBIO_HWIP, 0, 2, off); };
  // rcv1 stays 0 because AI has no use for it: only the init-data branch of take_event reads it,
  // and access_request_ai returns before take_event for that request.
  return {false, at(AI_MAILBOX_MSGBUF_TRN_DW0), at(AI_MAILBOX_MSGBUF_RCV_DW0), 0, at(AI_MAILBOX_MSGBUF_RCV_DW2),
          at(AI_MAILBOX_CONTROL), at(AI_MAILBOX_INT_CNTL)};
}

// Busy-waits in steps of 1000 microseconds, which keeps the argument of each udelay small.
void mb_mdelay(u32 ms) {
  for (u32 i = 0; i < ms; i++) udelay(1000);
}

// Sleeps, so its callers, transmit and both event polls, need process context.
void mb_msleep(u32 ms) { usleep_range(ms * 1000, ms * 1000); }

// The control register is reached byte by byte so that a write to the transmit half cannot disturb
// the receive half. For NV, dword 0xE5E gives byte address 0x3978 for transmit and 0x3979 for
// receive.
u8 trn_byte(zeduve_device* adev, const Regs& r) { return zeduve_device_read_reg8(adev, r.ctrl * 4); }
void set_trn_byte(zeduve_device* adev, const Regs& r, u8 v) { zeduve_device_write_reg8(adev, r.ctrl * 4, v); }
void set_rcv_byte(zeduve_device* adev, const Regs& r, u8 v) { zeduve_device_write_reg8(adev, r.ctrl * 4 + 1, v); }

void transmit(zeduve_device* adev, const Regs& r, u32 request, u32 d1, u32 d2, u32 d3) {
  // A host that still shows the last acknowledge has not taken the clear
  // yet: wait for it, one line per pass.  Against an acknowledge that never
  // clears the message is given up after MB_ACK_CLEAR_PASSES passes, since
  // the host could not tell a new acknowledge from the old one.
  for (u32 pass = 0;; pass++) {
    // Dropping the valid bit is what asks the host to take back its old acknowledge, so it is
    // repeated on each pass.
    set_trn_byte(adev, r, 0);
    const u8 trn = trn_byte(adev, r) & MB_TRN_ACK;
    if (!trn) break;
    if (pass == MB_ACK_CLEAR_PASSES) {
      printk(KERN_ERR "zeduve: trn=%x ACK still asserted, message %u not sent\n", trn, request);
      return;
    }
    printk(KERN_ERR "zeduve: trn=%x ACK should not assert! wait again !\n", trn);
    mb_msleep(1);
  }
  // The four words must be in place before the valid bit goes up, since that bit tells the host to
  // read them.
  WREG32_NO_KIQ(r.trn0, request);
  WREG32_NO_KIQ(r.trn0 + 1, d1);
  WREG32_NO_KIQ(r.trn0 + 2, d2);
  WREG32_NO_KIQ(r.trn0 + 3, d3);
  set_trn_byte(adev, r, MB_TRN_VALID);
  u32 i = 0;
  for (; i < kAckPolls; i++) {
    if (trn_byte(adev, r) & MB_TRN_ACK) break;
    mb_mdelay(kAckPollMs);
  }
  // A missing acknowledge is only logged. The function returns nothing, so a caller learns of a
  // failure just from the reply that does not come.
  if (i == kAckPolls) {
    printk(KERN_ERR "zeduve: Doesn't get TRN_MSG_ACK from pf in %d msec\n", static_cast<int>(AI_MAILBOX_ACK_TIMEDOUT_MS));
    printk(KERN_ERR "zeduve: Doesn't get ack from pf, continue\n");
  }
  // Ends the message, so that the acknowledge can fall before the next one.
  set_trn_byte(adev, r, 0);
}

// Names the requests answered by READY_TO_ACCESS_GPU. Releases have no answer, and the init-data
// request has an event of its own.
bool awaits_ready(u32 request) {
  return request == IDH_REQ_GPU_INIT_ACCESS || request == IDH_REQ_GPU_FINI_ACCESS ||
         request == IDH_REQ_GPU_RESET_ACCESS;
}

// AI: up to `polls` polls 10 ms apart.  A sleep may last longer than asked
// (it ends on a clock tick), so the polls also stop once the time they
// stand for has passed on the monotonic clock.
int poll_event_ai(zeduve_device* adev, const Regs& r, u32 event, u32 polls) {
  // Widening `polls` first keeps the product in 64 bits: 600 polls make 600 * 10 * 1000000 =
  // 6000000000 ns, more than a u32 can hold.
  const s64 end = ktime_get_ns() + s64{polls} * AI_MAILBOX_POLL_MS * 1000000;
  for (u32 i = 0; i < polls; i++) {
    if (RREG32_NO_KIQ(r.rcv0) == event) return 0;
    if (ktime_get_ns() >= end) break;
    mb_msleep(AI_MAILBOX_POLL_MS);
  }
  return -ETIME;
}

// NV: 10 ms polls until 6 s of the monotonic clock have passed.
int poll_event_nv(zeduve_device* adev, const Regs& r, u32 event) {
  const s64 end = ktime_get_ns() + s64{AI_MAILBOX_EVENT_TIMEDOUT_MS} * 1000000;
  for (;;) {
    // The word is read before the clock is checked, so an event that arrives during the last sleep
    // still counts.
    if (RREG32_NO_KIQ(r.rcv0) == event) return 0;
    if (ktime_get_ns() >= end) return -ETIME;
    mb_msleep(AI_MAILBOX_POLL_MS);
  }
}

void take_event(zeduve_device* adev, zeduve_mailbox* mb, const Regs& r, u32 request) {
  set_rcv_byte(adev, r, MB_RCV_ACK);
  if (request == IDH_REQ_GPU_INIT_DATA) {
    // A host that answers "version 0" (or nothing there) still did the
    // handshake: the version is at least 1.
    const u32 v = RREG32_NO_KIQ(r.rcv1);
    // Keeps 0 free to mean a host without the handshake, which access_request_nv stores when no
    // answer comes.
    mb->init_data_ver = v < 1 ? 1 : v;
  }
  // The key is taken only from the replies to init and reset access; a fini request leaves the
  // stored key as it was.
  if (request == IDH_REQ_GPU_INIT_ACCESS || request == IDH_REQ_GPU_RESET_ACCESS)
    mb->checksum_key = RREG32_NO_KIQ(r.rcv2);
}

int access_request_ai(zeduve_device* adev, u32 request) {
  zeduve_mailbox* mb = zeduve_mailbox_of(adev);
  if (!mb) return -ENOMEM;
  const Regs r = regs_of(adev, false);
  transmit(adev, r, request, 0, 0, 0);
  // For a release, 0 means only that the message was tried, not that the host took it.
  if (!awaits_ready(request)) return 0;
  if (poll_event_ai(adev, r, IDH_READY_TO_ACCESS_GPU, kEventPolls)) {
    printk(KERN_ERR "zeduve: Doesn't get msg:%d from pf, error=%d\n", static_cast<int>(IDH_READY_TO_ACCESS_GPU),
           -ENOENT);
    printk(KERN_ERR "zeduve: Doesn't get READY_TO_ACCESS_GPU from pf, give up\n");
    return -ETIME;
  }
  take_event(adev, mb, r, request);
  return 0;
}

int access_request_nv(zeduve_device* adev, u32 request) {
  zeduve_mailbox* mb = zeduve_mailbox_of(adev);
  if (!mb) return -ENOMEM;
  const Regs r = regs_of(adev, true);
  u32 event;
  if (awaits_ready(request)) event = IDH_READY_TO_ACCESS_GPU;
  else if (request == IDH_REQ_GPU_INIT_DATA) event = IDH_REQ_GPU_INIT_DATA_READY;
  else event = 0;
  // The request is sent again after a first time-out, so a silent host costs about 12 s of event
  // polling. A request without an answer returns in the first pass.
  for (int attempt = 0; attempt < 2; attempt++) {
    transmit(adev, r, request, 0, 0, 0);
    if (!event) return 0;
    if (!poll_event_nv(adev, r, event)) {
      take_event(adev, mb, r, request);
      return 0;
    }
  }
  // Silence is a valid answer here: the caller gets 0 and has to look at init_data_ver to tell
  // whether the handshake took place.
  if (request == IDH_REQ_GPU_INIT_DATA) {
    mb->init_data_ver = 0;   // a host without the init-data handshake
    return 0;
  }
  printk(KERN_ERR "zeduve: Doesn't get msg:%d from pf, error=%d\n", static_cast<int>(event), -ETIME);
  return -ETIME;
}

int ai_req_full_gpu(zeduve_device* adev, bool init) {
  return access_request_ai(adev, init ? IDH_REQ_GPU_INIT_ACCESS : IDH_REQ_GPU_FINI_ACCESS);
}
int ai_rel_full_gpu(zeduve_device* adev, bool init) {
  return access_request_ai(adev, init ? IDH_REL_GPU_INIT_ACCESS : IDH_REL_GPU_FINI_ACCESS);
}
int ai_reset_gpu(zeduve_device* adev) {
  // Starts as an error only to enter the loop, which ends at the first success. With a silent
  // host, 11 attempts of about 6 s each take over a minute.
  int r = -ETIME;
  for (int i = 0; i < AI_RESET_ATTEMPTS && r; i++) r = access_request_ai(adev, IDH_REQ_GPU_RESET_ACCESS);
  return r;
}
// Sends without waiting for an event and without needing the mailbox record.
void ai_trans_msg(zeduve_device* adev, u32 req, u32 d1, u32 d2, u32 d3) {
  transmit(adev, regs_of(adev, false), req, d1, d2, d3);
}

int nv_req_full_gpu(zeduve_device* adev, bool init) {
  return access_request_nv(adev, init ? IDH_REQ_GPU_INIT_ACCESS : IDH_REQ_GPU_FINI_ACCESS);
}
int nv_rel_full_gpu(zeduve_device* adev, bool init) {
  return access_request_nv(adev, init ? IDH_REL_GPU_INIT_ACCESS : IDH_REL_GPU_FINI_ACCESS);
}
int nv_req_init_data(zeduve_device* adev) { return access_request_nv(adev, IDH_REQ_GPU_INIT_DATA); }
int nv_reset_gpu(zeduve_device* adev) {
  int r = -ETIME;
  // Each attempt already sends the request twice, so a silent host can hold the caller for about
  // 11 * 2 * 6 = 132 s.
  for (int i = 0; i < AI_RESET_ATTEMPTS && r; i++) r = access_request_nv(adev, IDH_REQ_GPU_RESET_ACCESS);
  return r;
}
void nv_trans_msg(zeduve_device* adev, u32 req, u32 d1, u32 d2, u32 d3) {
  transmit(adev, regs_of(adev, true), req, d1, d2, d3);
}

bool timeout_unlimited(long t) { return t == MAX_SCHEDULE_TIMEOUT; }

// Answers a host-initiated reset: it shuts out other users of reset_sem, tells the host the guest
// is ready, and waits up to 5 s for the completion event. Both generations use the poll-counting
// wait here. Its result is ignored, so the work goes on to the recovery decision even when the
// event never came.
void flr_work(zeduve_device* adev, bool nv) {
  const Regs r = regs_of(adev, nv);
  // A recovery that already holds the semaphore handles the reset itself.
  if (!down_write_trylock(&adev->reset_sem)) return;
  zeduve_virt_fini_data_exchange(adev);
  {
    irq_masked masked;
    // Set before READY_TO_RESET goes out, because the host may reset the GPU as soon as it sees
    // that message.
    adev->in_gpu_reset = 1;
  }
  transmit(adev, r, IDH_READY_TO_RESET, 0, 0, 0);
  (void)poll_event_ai(adev, r, IDH_FLR_NOTIFICATION_CMPL, kFlrPolls);
  {
    irq_masked masked;
    adev->in_gpu_reset = 0;
  }
  // Given up before the recovery below, since a recovery takes this semaphore itself.
  up_write(&adev->reset_sem);
  // A queue with an unlimited time-out never reports a hung job. AI looks at the SDMA time-out
  // alone, NV at all four.
  bool unlimited = timeout_unlimited(adev->sdma_timeout);
  if (nv)
    unlimited = unlimited || timeout_unlimited(adev->gfx_timeout) || timeout_unlimited(adev->compute_timeout) ||
                timeout_unlimited(adev->video_timeout);
  // With a job running and finite time-outs, the job's own time-out can bring on the recovery;
  // when no job runs or a time-out is unlimited, it has to start here.
  if (zeduve_device_should_recover_gpu(adev) && (!zeduve_device_has_job_running(adev) || unlimited))
    (void)zeduve_device_gpu_recover(adev, nullptr);
}

// Works only because flr_work is embedded in zeduve_mailbox, whose adev leads back to the device.
zeduve_device* device_of(work_struct* work) { return container_of(work, zeduve_mailbox, flr_work)->adev; }
// The work item does not record its generation, so each one has its own entry function.
void ai_flr_work(work_struct* work) { flr_work(device_of(work), false); }
void nv_flr_work(work_struct* work) { flr_work(device_of(work), true); }

// Read-modify-write, because the receive and acknowledge enables share one register. With both on
// (3), turning the acknowledge off gives 3 & ~2 = 1. A state other than 1 disables.
int set_enable_bit(zeduve_device* adev, bool nv, u32 bit, u32 state) {
  const u32 reg = regs_of(adev, nv).intr;
  const u32 v = RREG32_NO_KIQ(reg);
  WREG32_NO_KIQ(reg, state == 1 ? v | bit : v & ~bit);
  return 0;
}
int ai_set_rcv(zeduve_device* a, zeduve_irq_src*, u32, u32 s) { return set_enable_bit(a, false, MB_INT_RCV_EN, s); }
int ai_set_ack(zeduve_device* a, zeduve_irq_src*, u32, u32 s) { return set_enable_bit(a, false, MB_INT_ACK_EN, s); }
int nv_set_rcv(zeduve_device* a, zeduve_irq_src*, u32, u32 s) { return set_enable_bit(a, true, MB_INT_RCV_EN, s); }
int nv_set_ack(zeduve_device* a, zeduve_irq_src*, u32, u32 s) { return set_enable_bit(a, true, MB_INT_ACK_EN, s); }

// The receive word is compared against the events this guest answers; any
// other word is ignored.
int rcv_irq(zeduve_device* adev, zeduve_irq_src* src, bool nv) {
  // Valid only for the source embedded as rcv_irq, so these handlers must not be attached to
  // another source.
  zeduve_mailbox* mb = container_of(src, zeduve_mailbox, rcv_irq);
  const Regs r = regs_of(adev, nv);
  const u32 event = RREG32_NO_KIQ(r.rcv0);
  if (event == IDH_FLR_NOTIFICATION) {
    // The answer sleeps and may take seconds, so it is left to a work item. Outside SR-IOV runtime
    // the notice is dropped.
    if (zeduve_sriov_runtime(adev)) schedule_work(&mb->flr_work);
  } else if (event == IDH_QUERY_ALIVE && !nv) {
    set_rcv_byte(adev, r, MB_RCV_ACK);
  }
  return 0;
}
int ai_rcv_irq(zeduve_device* a, zeduve_irq_src* s, zeduve_iv_entry*) { return rcv_irq(a, s, false); }
int nv_rcv_irq(zeduve_device* a, zeduve_irq_src* s, zeduve_iv_entry*) { return rcv_irq(a, s, true); }

// Nothing is left to do, as transmit polls the acknowledge bit itself.
int ack_irq(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry*) {
  DRM_DEBUG("get ack intr and do nothing.\n");
  return 0;
}

constexpr zeduve_irq_src_funcs kAiRcv = {.set = ai_set_rcv, .process = ai_rcv_irq};
constexpr zeduve_irq_src_funcs kAiAck = {.set = ai_set_ack, .process = ack_irq};
constexpr zeduve_irq_src_funcs kNvRcv = {.set = nv_set_rcv, .process = nv_rcv_irq};
constexpr zeduve_irq_src_funcs kNvAck = {.set = nv_set_ack, .process = ack_irq};

// When no record can be had this returns silently, and the failure shows up later as -EINVAL from
// add_irq_id.
void set_irq_funcs(zeduve_device* adev, const zeduve_irq_src_funcs* rcv, const zeduve_irq_src_funcs* ack) {
  zeduve_mailbox* mb = zeduve_mailbox_of(adev);
  if (!mb) return;
  // One type per source, which is why the get and put calls use type 0.
  mb->rcv_irq.num_types = 1;
  mb->rcv_irq.funcs = rcv;
  mb->ack_irq.num_types = 1;
  mb->ack_irq.funcs = ack;
}

constexpr u32 kClientId = 3;   // the SOC15 IH's BIF client

int add_irq_id(zeduve_device* adev) {
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (!mb) return -EINVAL;
  int r = zeduve_irq_add(adev, kClientId, ZEDUVE_MB_SRC_RCV, &mb->rcv_irq);
  if (r) return r;
  return zeduve_irq_add(adev, kClientId, ZEDUVE_MB_SRC_ACK, &mb->ack_irq);
}

int get_irq(zeduve_device* adev, work_func_t work) {
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (!mb) return -EINVAL;
  int r = zeduve_irq_get(adev, &mb->rcv_irq, 0);
  if (r) return r;
  r = zeduve_irq_get(adev, &mb->ack_irq, 0);
  // Drops the receive reference again, so that a failed call leaves neither source enabled by it.
  if (r) {
    (void)zeduve_irq_put(adev, &mb->rcv_irq, 0);
    return r;
  }
  INIT_WORK(&mb->flr_work, work);
  return 0;
}

// Releases in the reverse order of get_irq, and does nothing for a device without a record.
void put_irq(zeduve_device* adev) {
  zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (!mb) return;
  (void)zeduve_irq_put(adev, &mb->ack_irq, 0);
  (void)zeduve_irq_put(adev, &mb->rcv_irq, 0);
}

}  // namespace

// The null slots are operations this generation does not offer, so a caller must test a slot
// before calling it.
const zeduve_virt_ops xgpu_ai_virt_ops = {
    .req_full_gpu = ai_req_full_gpu,
    .rel_full_gpu = ai_rel_full_gpu,
    .req_init_data = nullptr,
    .reset_gpu = ai_reset_gpu,
    .wait_reset = nullptr,
    .trans_msg = ai_trans_msg,
};

// Unlike AI, this table offers req_init_data.
const zeduve_virt_ops xgpu_nv_virt_ops = {
    .req_full_gpu = nv_req_full_gpu,
    .rel_full_gpu = nv_rel_full_gpu,
    .req_init_data = nv_req_init_data,
    .reset_gpu = nv_reset_gpu,
    .wait_reset = nullptr,
    .trans_msg = nv_trans_msg,
};

void xgpu_ai_mailbox_set_irq_funcs(zeduve_device* adev) { set_irq_funcs(adev, &kAiRcv, &kAiAck); }
int xgpu_ai_mailbox_add_irq_id(zeduve_device* adev) { return add_irq_id(adev); }
// The work function passed here fixes which registers the reset answer will use, so it must match
// the generation of the hooks set earlier.
int xgpu_ai_mailbox_get_irq(zeduve_device* adev) { return get_irq(adev, ai_flr_work); }
void xgpu_ai_mailbox_put_irq(zeduve_device* adev) { put_irq(adev); }
void xgpu_nv_mailbox_set_irq_funcs(zeduve_device* adev) { set_irq_funcs(adev, &kNvRcv, &kNvAck); }
int xgpu_nv_mailbox_add_irq_id(zeduve_device* adev) { return add_irq_id(adev); }
int xgpu_nv_mailbox_get_irq(zeduve_device* adev) { return get_irq(adev, nv_flr_work); }
void xgpu_nv_mailbox_put_irq(zeduve_device* adev) { put_irq(adev); }

}  // namespace orv
