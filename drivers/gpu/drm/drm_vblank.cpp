// Vertical blanking counts, timestamps and events.  Every CRTC's record
// turns the display engine's vblank periods into a 64-bit count that only
// grows, with a nanosecond timestamp per counted period.  While the
// interrupt is off the count is brought up to date from the hardware frame
// counter, or from elapsed time, whenever the interrupt goes on or off.
#include "include/drm/drm_vblank.h"

#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank_work.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "runtime/os/cpu.h"

namespace orv {

// Drives each CRTC's vblank accounting from interrupt to waiting clients. drm_vblank_get and
// drm_vblank_put count users and switch the interrupt, drm_handle_vblank advances the count, wakes
// waiters and sends due events, and drm_crtc_vblank_off and drm_crtc_vblank_on bracket a mode set.
// Count changes go through drm_vblank_store under vblank_time_lock, while readers of count plus
// time use a sequence number instead of a lock. Where locks nest, the order is event_lock,
// vbl_lock, vblank_time_lock, then the record's seq_lock.
constinit int drm_vblank_offdelay = 5000;          // "orvdrm.vblankoffdelay", ms
// The largest uncertainty accepted for a driver timestamp, in microseconds. Zero turns driver
// timestamps off, because drm_vblank_get_timestamp asks the driver only for a positive limit.
constinit unsigned int drm_timestamp_precision = 20;  // "orvdrm.timestamp_precision_usec"

namespace {

const char* drv_string(const drm_device* dev) { return dev->dev ? dev_driver_string(dev->dev) : ""; }
const char* dev_string(const drm_device* dev) { return dev->dev ? dev_name(dev->dev) : ""; }

}  // namespace

// Warnings of the vblank code: "<driver> <device>: <condition>".
#define VBL_WARN(dev, cond, text)                                                                        \
  ({                                                                                                     \
    const bool __c = !!(cond);                                                                           \
    if (__builtin_expect(__c, 0))                                                                        \
      ::orv::warn_at(__FILE__, __LINE__, 9, "%s %s: %s", drv_string(dev), dev_string(dev), text);       \
    __c;                                                                                                 \
  })
// The flag is static inside the expansion, so each place of use warns once, for all devices
// together. The condition is still evaluated and returned every time, which lets callers branch on
// it.
#define VBL_WARN_ONCE(dev, cond, text)                                                                   \
  ({                                                                                                     \
    static bool __warned;                                                                                \
    const bool __c = !!(cond);                                                                           \
    if (__builtin_expect(__c, 0) && !__warned) {                                                         \
      __warned = true;                                                                                   \
      ::orv::warn_at(__FILE__, __LINE__, 9, "%s %s: %s", drv_string(dev), dev_string(dev), text);       \
    }                                                                                                    \
    __c;                                                                                                 \
  })
// True for an index outside the record array. Callers return early on it, since the next step
// indexes dev->vblank.
#define VBL_PIPE_WARN(dev, pipe) VBL_WARN(dev, (pipe) >= (dev)->num_crtcs, "drm_WARN_ON(pipe >= dev->num_crtcs)")

namespace {

drm_crtc* crtc_of(drm_device* dev, unsigned int pipe) { return drm_crtc_from_index(dev, static_cast<int>(pipe)); }

// The CRTC's own limit wins over the device-wide one, and zero means there is no usable hardware
// frame counter. The value serves as an AND mask for counter differences, so it must be all ones
// from bit 0, such as 0xffffff.
u32 effective_mask(const drm_device* dev, const drm_vblank_crtc* v) {
  return v->max_vblank_count ? v->max_vblank_count : dev->max_vblank_count;
}

// The count as one read: the interrupt path writes it with interrupts masked.
u64 read_count(const drm_vblank_crtc* v) {
  irq_masked masked;
  return v->count;
}

// Returns true only if the driver supplied the time of the vblank itself. Otherwise the current
// time is stored and false tells the caller that it is merely an approximation.
bool drm_vblank_get_timestamp(drm_device* dev, unsigned int pipe, s64* t, bool in_vblank_irq) {
  // The driver callback works in nanoseconds, so the default of 20 microseconds becomes 20000.
  int max_error = static_cast<int>(drm_timestamp_precision) * 1000;
  drm_crtc* crtc = crtc_of(dev, pipe);
  if (crtc && crtc->funcs->get_vblank_timestamp && max_error > 0) {
    if (crtc->funcs->get_vblank_timestamp(crtc, &max_error, t, in_vblank_irq)) return true;
  }
  *t = ktime_get();
  return false;
}

// A counter value and the time that belongs to it. rc is false when the time is just the clock at
// the moment of the query.
struct vblank_sample {
  u32 cur;
  bool rc;
  s64 t;
};

// Counter and timestamp of one vblank: read again while the counter moved
// under the timestamp query, at most three rounds.
vblank_sample take_sample(drm_device* dev, unsigned int pipe, bool in_vblank_irq) {
  vblank_sample s{};
  // After the third round the last pair is accepted even if the counter moved again, which bounds
  // the time spent with interrupts masked. Without a counter callback both reads give 0 and one
  // round is enough.
  int rounds = 3;
  do {
    s.cur = drm_vblank_get_hw_counter(dev, pipe);
    s.rc = drm_vblank_get_timestamp(dev, pipe, &s.t, in_vblank_irq);
  } while (s.cur != drm_vblank_get_hw_counter(dev, pipe) && --rounds > 0);
  return s;
}

// The one place that changes count and time. Callers hold vblank_time_lock, which keeps two
// updates from adding the same frames twice.
void drm_vblank_store(drm_device* dev, unsigned int pipe, u32 increment, s64 t, u32 cur) {
  drm_vblank_crtc* v = &dev->vblank[pipe];
  // Kept outside the sequence section because drm_vblank_count_and_time reads only count and time.
  v->last = cur;
  u32 flags;
  // Interrupts stay masked while the sequence is odd. Otherwise an interrupt handler on this CPU
  // could call drm_vblank_count_and_time and spin forever on a writer it has itself interrupted.
  spin_lock_irqsave(&v->seq_lock, flags);
  // An odd sequence marks an update in progress and the second increment makes it even again. The
  // barriers keep the two data writes between the increments.
  v->seq_sequence++;
  cpu::barrier();
  v->time = t;
  v->count += increment;
  cpu::barrier();
  v->seq_sequence++;
  spin_unlock_irqrestore(&v->seq_lock, flags);
}

// Rounded number of frames in diff_ns.
u32 frames_in(s64 diff_ns, int framedur_ns) {
  // Adding half a frame rounds to the nearest whole number. At 16666667 ns per frame, 50000000 ns
  // gives 3 and 8000000 ns gives 0. The frame duration must not be zero.
  const u64 q = (static_cast<u64>(diff_ns) + static_cast<u64>(framedur_ns / 2)) / static_cast<u64>(framedur_ns);
  return static_cast<u32>(q);
}

void vblank_init_release(drm_device* dev, void* data) {
  auto* v = static_cast<drm_vblank_crtc*>(data);
  VBL_WARN(dev, drm_core_check_feature(dev, DRIVER_MODESET) && v->enabled, "drm_WARN_ON(vblank->enabled)");
  // The worker can still be null here, because drm_vblank_init registers this action before it
  // creates the worker.
  if (v->worker) kthread_destroy_worker(v->worker);
  v->worker = nullptr;
  del_timer_sync(&v->disable_timer);
}

}  // namespace

// --- initialisation and reads ---

int drm_vblank_init(drm_device* dev, unsigned int num_crtcs) {
  // No CRTCs is a valid setup: num_crtcs stays zero and drm_dev_has_vblank reports false from then
  // on.
  if (num_crtcs == 0) return 0;
  // Keeps the size multiplication in the next line within 32 bits.
  if (num_crtcs > static_cast<unsigned int>(-1) / sizeof(drm_vblank_crtc)) return -ENOMEM;
  // The zeroed, device-managed memory starts each record disabled, without references and with a
  // count of 0.
  auto* records = static_cast<drm_vblank_crtc*>(drmm_kzalloc(dev, num_crtcs * sizeof(drm_vblank_crtc), GFP_KERNEL));
  if (!records) return -ENOMEM;
  dev->vblank = records;
  dev->num_crtcs = num_crtcs;
  for (unsigned int i = 0; i < num_crtcs; i++) {
    drm_vblank_crtc* v = &records[i];
    v->dev = dev;
    v->pipe = i;
    init_waitqueue_head(&v->queue, "&vblank->queue");
    timer_setup(&v->disable_timer, drm_vblank_disable_timer_fn, 0);
    spin_lock_init(&v->seq_lock);
    v->seq_sequence = 0;
    INIT_LIST_HEAD(&v->pending_work);
    // Comes after the timer setup because the action deletes that timer, and a failed registration
    // runs the action at once.
    int ret = drm_managed_add_action_or_reset(dev, vblank_init_release, v, "drm_vblank_init_release");
    if (ret) return ret;
    ret = drm_vblank_worker_init(v);
    if (ret) return ret;
  }
  return 0;
}

bool drm_dev_has_vblank(const drm_device* dev) { return dev->num_crtcs != 0; }

drm_vblank_crtc* drm_crtc_vblank_crtc(drm_crtc* crtc) { return &crtc->dev->vblank[crtc->index]; }

// Returns the raw frame counter, which may wrap at any width, or 0 if the driver has none. The
// warning catches a driver that announces a maximum count but offers no counter to go with it.
u32 drm_vblank_get_hw_counter(drm_device* dev, unsigned int pipe) {
  if (drm_core_check_feature(dev, DRIVER_MODESET)) {
    drm_crtc* crtc = crtc_of(dev, pipe);
    if (VBL_WARN(dev, !crtc, "drm_WARN_ON(!crtc)")) return 0;
    if (crtc->funcs->get_vblank_counter) return crtc->funcs->get_vblank_counter(crtc);
  }
  VBL_WARN_ONCE(dev, effective_mask(dev, &dev->vblank[pipe]) != 0,
                "drm_WARN_ON_ONCE(drm_max_vblank_count(dev, pipe) != 0)");
  return 0;
}

// Works out how many vblanks passed since the last update and stores them. The best source wins:
// the hardware counter, then elapsed time, then the bare fact that an interrupt came. The caller
// holds vblank_time_lock.
void drm_vblank_update_count(drm_device* dev, unsigned int pipe, bool in_vblank_irq) {
  drm_vblank_crtc* v = &dev->vblank[pipe];
  const u32 mask = effective_mask(dev, v);
  vblank_sample s = take_sample(dev, pipe, in_vblank_irq);
  u32 diff;
  if (mask != 0) {
    // The mask makes the difference survive a counter wrap: with mask 0xffffff, last 0xfffffe and
    // a current value of 1 the result is 3.
    diff = (s.cur - v->last) & mask;
  } else if (v->framedur_ns != 0 && s.rc) {
    // Without a counter the elapsed time is divided by the frame duration, which needs a driver
    // timestamp. An interrupt that comes less than half a frame after the stored vblank rounds to
    // 0 and is not counted twice.
    const s64 diff_ns = s.t - v->time;
    DRM_DEBUG_VBL("crtc %u: Calculating number of vblanks. diff_ns = %lld, framedur_ns = %d)\n", pipe,
                  static_cast<long long>(diff_ns), v->framedur_ns);
    diff = frames_in(diff_ns, v->framedur_ns);
    if (diff == 0 && in_vblank_irq) DRM_DEBUG_VBL("crtc %u: Redundant vblirq ignored\n", pipe);
  } else {
    // With neither counter nor usable timestamps, an interrupt counts as one vblank and a call
    // from elsewhere adds nothing.
    diff = in_vblank_irq ? 1 : 0;
  }
  // With bit 0x2 set, a jump of several frames counts as one, so 5 becomes 1. The value 1 stored
  // by drm_crtc_vblank_off does not trigger this.
  if (diff > 1 && (v->inmodeset & 0x2)) {
    DRM_DEBUG_VBL("clamping vblank bump to 1 on crtc %u: diffr=%u due to pre-modeset.\n", pipe, diff);
    diff = 1;
  }
  DRM_DEBUG_VBL("updating vblank count on crtc %u: current=%llu, diff=%u, hw=%u hw_last=%u\n", pipe,
                static_cast<unsigned long long>(read_count(v)), diff, s.cur, v->last);
  // Nothing is stored for a zero difference, so the time of the last counted vblank survives. The
  // hardware counter should then equal the stored one too.
  if (diff == 0) {
    VBL_WARN_ONCE(dev, s.cur != v->last, "drm_WARN_ON_ONCE(cur_vblank != vblank->last)");
    return;
  }
  // Outside the interrupt the fallback time is an arbitrary moment within a frame, so 0 is stored
  // to mark it as unknown. Inside the interrupt the current time is close enough to keep.
  if (!s.rc && !in_vblank_irq) s.t = 0;
  drm_vblank_store(dev, pipe, diff, s.t, s.cur);
}

// Takes the present counter and time as the new starting point, so whatever the hardware counter
// did during a mode set is not added to the count.
void drm_vblank_reset_timestamp(drm_device* dev, unsigned int pipe) {
  u32 flags;
  spin_lock_irqsave(&dev->vblank_time_lock, flags);
  vblank_sample s = take_sample(dev, pipe, false);
  if (!s.rc) s.t = 0;
  // The +1 makes every count seen after a mode set differ from those before.
  drm_vblank_store(dev, pipe, 1, s.t, s.cur);
  spin_unlock_irqrestore(&dev->vblank_time_lock, flags);
}

// Returns the count as of the last update without asking the hardware, so it can lag while the
// interrupt is off. drm_crtc_accurate_vblank_count brings it up to date first.
u64 drm_vblank_count(drm_device* dev, unsigned int pipe) {
  if (VBL_PIPE_WARN(dev, pipe)) return 0;
  return read_count(&dev->vblank[pipe]);
}

u64 drm_crtc_vblank_count(drm_crtc* crtc) { return drm_vblank_count(crtc->dev, crtc->index); }

// Returns a count and time that belong together. It takes no spinlock and retries whenever an
// update overlapped the read.
u64 drm_vblank_count_and_time(drm_device* dev, unsigned int pipe, s64* vblanktime) {
  if (VBL_PIPE_WARN(dev, pipe)) {
    *vblanktime = 0;
    return 0;
  }
  const drm_vblank_crtc* v = &dev->vblank[pipe];
  u64 count;
  s64 t;
  u32 seq;
  for (;;) {
    // An odd value means a writer is between its two increments, so wait. An even value is
    // remembered for the comparison after the read.
    seq = __atomic_load_n(&v->seq_sequence, __ATOMIC_ACQUIRE);
    if (seq & 1) {
      cpu::pause();
      continue;
    }
    {
      irq_masked masked;
      count = v->count;
      t = v->time;
    }
    // An unchanged sequence proves that no update began in the meantime. If it went from 4 to 6,
    // count and time may come from different vblanks and the loop reads them again.
    if (__atomic_load_n(&v->seq_sequence, __ATOMIC_ACQUIRE) == seq) break;
  }
  *vblanktime = t;
  return count;
}

u64 drm_crtc_vblank_count_and_time(drm_crtc* crtc, s64* vblanktime) {
  return drm_vblank_count_and_time(crtc->dev, crtc->index, vblanktime);
}

u64 drm_crtc_accurate_vblank_count(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  if (drm_debug_enabled(DRM_UT_VBL) && !crtc->funcs->get_vblank_timestamp) {
    static bool warned;
    if (!warned) {
      warned = true;
      warn_at(__FILE__, __LINE__, 9, "%s %s: This function requires support for accurate vblank timestamps.",
              drv_string(dev), dev_string(dev));
    }
  }
  u32 flags;
  spin_lock_irqsave(&dev->vblank_time_lock, flags);
  // Counting and reading happen under one hold of vblank_time_lock, so the result includes the
  // vblanks up to this moment. Callers must not already hold that lock.
  drm_vblank_update_count(dev, pipe, false);
  const u64 count = read_count(&dev->vblank[pipe]);
  spin_unlock_irqrestore(&dev->vblank_time_lock, flags);
  return count;
}

// Woken after each interrupt that drm_handle_vblank processes and by drm_crtc_vblank_off, so
// waiters have to check their own condition again.
wait_queue_head* drm_crtc_vblank_waitqueue(drm_crtc* crtc) { return &drm_crtc_vblank_crtc(crtc)->queue; }

// Derives line and frame duration from the mode's timings, for use in time-based counting, and
// keeps a copy of the mode for timestamping. It has to run at each mode set, since stale durations
// would give wrong counts.
void drm_calc_timestamping_constants(drm_crtc* crtc, const drm_display_mode* mode) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  if (!drm_dev_has_vblank(dev)) return;
  if (VBL_PIPE_WARN(dev, pipe)) return;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  int linedur_ns = 0, framedur_ns = 0;
  const int dotclock = mode->crtc_clock;
  if (dotclock > 0) {
    const u64 htotal = static_cast<u64>(static_cast<u32>(mode->crtc_h_total));
    const u64 vtotal = static_cast<u64>(static_cast<u32>(mode->crtc_v_total));
    // The clock is in kHz, so pixels times 1000000 divided by the clock gives nanoseconds. A total
    // of 2200 by 1125 at 148500 kHz gives 14814 ns per line and 16666666 ns per frame. The frame
    // product, about 2.5 * 10^12, needs the 64-bit operands.
    linedur_ns = static_cast<int>(htotal * 1000000u / static_cast<u64>(dotclock));
    framedur_ns = static_cast<int>(htotal * vtotal * 1000000u / static_cast<u64>(dotclock));
    // An interlaced mode has one vblank per field, so the interval is half a frame.
    if (mode->flags & DRM_MODE_FLAG_INTERLACE) framedur_ns /= 2;
  } else {
    // Both durations stay 0, which makes drm_vblank_update_count skip its time-based path instead
    // of dividing by zero.
    printk(KERN_ERR "[drm] *ERROR* crtc %u: Can't calculate constants, dotclock = 0!\n", crtc->base.id);
  }
  v->linedur_ns = linedur_ns;
  v->framedur_ns = framedur_ns;
  v->hwmode = *mode;
  DRM_DEBUG("crtc %u: hwmode: htotal %d, vtotal %d, vdisplay %d\n", crtc->base.id, mode->crtc_h_total,
            mode->crtc_v_total, mode->crtc_v_display);
  DRM_DEBUG("crtc %u: clock %d kHz framedur %d linedur %d\n", crtc->base.id, dotclock, framedur_ns, linedur_ns);
}

// Calculates when the vblank happened from the scanout position: it asks where the beam is and
// subtracts the time needed to get there. On false, drm_vblank_get_timestamp falls back to the
// current time.
bool drm_crtc_vblank_helper_get_vblank_timestamp(drm_crtc* crtc, int* max_error, s64* vblank_time,
                                                 bool in_vblank_irq) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  if (pipe >= dev->num_crtcs) {
    printk(KERN_ERR "[drm] *ERROR* Invalid crtc %u\n", pipe);
    return false;
  }
  const drm_crtc_helper_funcs* helpers = static_cast<const drm_crtc_helper_funcs*>(crtc->helper_private);
  if (!helpers || !helpers->get_scanout_position) {
    printk(KERN_ERR "[drm] *ERROR* Called from CRTC w/o get_scanout_position()!?\n");
    return false;
  }
  const bool atomic = drm_drv_uses_atomic_modeset(dev);
  // Atomic drivers use the copy made by drm_calc_timestamping_constants, others the mode stored in
  // the CRTC.
  const drm_display_mode* mode = atomic ? &dev->vblank[pipe].hwmode : &crtc->hwmode;
  // drm_crtc_vblank_off sets the clock of the record's mode to 0, so the division below is not
  // reached until the constants have been calculated again.
  if (mode->crtc_clock == 0) {
    DRM_DEBUG("crtc %u: Noop due to uninitialized mode.\n", pipe);
    if (atomic) VBL_WARN_ONCE(dev, true, "drm_WARN_ON_ONCE(drm_drv_uses_atomic_modeset(dev))");
    return false;
  }
  int vpos = 0, hpos = 0;
  s64 stime = 0, etime = 0;
  int duration_ns = 0;
  int i;
  // The query is repeated if it took longer than the allowed error, for example because something
  // delayed it between the two clock readings.
  for (i = 0; i < 3; i++) {
    if (!helpers->get_scanout_position(crtc, in_vblank_irq, &vpos, &hpos, &stime, &etime, mode)) {
      DRM_DEBUG("crtc %u : scanoutpos query failed.\n", pipe);
      return false;
    }
    duration_ns = static_cast<int>(etime - stime);
    if (duration_ns <= *max_error) break;
  }
  // All three tries were too slow. The last one is used all the same, and its duration goes back
  // to the caller through max_error.
  if (i == 3) {
    DRM_DEBUG("crtc %u: Noisy timestamp %d us > %d us [%d reps].\n", pipe, duration_ns / 1000, *max_error / 1000,
              i);
  }
  *max_error = duration_ns;
  // Pixels scanned since the reference point, converted to nanoseconds: vpos 10 and hpos 0 with
  // 2200 pixels per line at 148500 kHz give 148148 ns before etime. A negative vpos gives a time
  // after etime.
  const s64 delta_ns =
      div64_s64(1000000ll * (static_cast<s64>(vpos) * mode->crtc_h_total + hpos), static_cast<s64>(mode->crtc_clock));
  *vblank_time = etime - delta_ns;
  if (drm_debug_enabled(DRM_UT_VBL)) {
    const timespec64 e = ns_to_timespec64(etime);
    const timespec64 v = ns_to_timespec64(*vblank_time);
    DRM_DEBUG_VBL("crtc %u : v p(%d,%d)@ %lld.%06ld -> %lld.%06ld [e %d us, %d rep]\n", pipe, hpos, vpos,
                  static_cast<long long>(e.tv_sec), e.tv_nsec / 1000, static_cast<long long>(v.tv_sec),
                  v.tv_nsec / 1000, duration_ns / 1000, i);
  }
  return true;
}

// --- events ---

void drm_vblank_send_event(drm_device* dev, drm_pending_vblank_event* e, u64 seq, s64 now) {
  // Each event type has its own layout, so the type decides which fields are filled.
  switch (e->event.base.type) {
    case DRM_EVENT_VBLANK:
    case DRM_EVENT_FLIP_COMPLETE: {
      const timespec64 tv = ns_to_timespec64(now);
      // This layout carries only the low 32 bits of the count, and the time as seconds plus
      // microseconds. The CRTC sequence event below keeps the full 64 bits and nanoseconds.
      e->event.vbl.sequence = static_cast<u32>(seq);
      e->event.vbl.tv_sec = static_cast<u32>(tv.tv_sec);
      e->event.vbl.tv_usec = static_cast<u32>(tv.tv_nsec / 1000);
      break;
    }
    case DRM_EVENT_CRTC_SEQUENCE:
      // A sequence of 0, as sent for devices without vblank support, leaves the value already in
      // the event.
      if (seq) e->event.seq.sequence = seq;
      e->event.seq.time_ns = now;
      break;
    default:
      break;
  }
  drm_send_event_timestamp_locked(dev, &e->base, now);
}

// Sends the event at once with the latest stored count, or with the current time and sequence 0 on
// a device without vblanks. The caller holds event_lock, as the locked send routine requires.
void drm_crtc_send_vblank_event(drm_crtc* crtc, drm_pending_vblank_event* e) {
  drm_device* dev = crtc->dev;
  u64 seq = 0;
  s64 now;
  if (drm_dev_has_vblank(dev)) {
    seq = drm_vblank_count_and_time(dev, crtc->index, &now);
  } else {
    now = ktime_get();
  }
  e->pipe = crtc->index;
  drm_vblank_send_event(dev, e, seq, now);
}

// Queues the event for the next vblank; drm_handle_vblank sends it. The caller must hold
// event_lock for the list and a vblank reference for the event, because delivery drops one.
void drm_crtc_arm_vblank_event(drm_crtc* crtc, drm_pending_vblank_event* e) {
  drm_device* dev = crtc->dev;
  e->pipe = crtc->index;
  // The count has to be current before adding 1. A stale count of 100 when 103 vblanks have passed
  // would give a target of 101, already in the past.
  e->sequence = drm_crtc_accurate_vblank_count(crtc) + 1;
  list_add_tail(&e->base.link, &dev->vblank_event_list);
}

// --- the vblank interrupt ---

bool drm_handle_vblank(drm_device* dev, unsigned int pipe) {
  if (VBL_WARN_ONCE(dev, !drm_dev_has_vblank(dev), "drm_WARN_ON_ONCE(!drm_dev_has_vblank(dev))")) return false;
  if (VBL_PIPE_WARN(dev, pipe)) return false;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  // event_lock is held across the whole delivery, so events cannot be queued, sent or cancelled by
  // another path while the list is walked.
  spin_lock_irqsave(&dev->event_lock, flags);
  spin_lock(&dev->vblank_time_lock);
  // An interrupt can still arrive when vblank is off or not fully on. It is not counted, and false
  // reports it as not handled.
  if (!v->enabled) {
    spin_unlock(&dev->vblank_time_lock);
    spin_unlock_irqrestore(&dev->event_lock, flags);
    return false;
  }
  drm_vblank_update_count(dev, pipe, true);
  spin_unlock(&dev->vblank_time_lock);
  // Follows the update because waiters such as drm_wait_one_vblank compare the count when they
  // wake.
  wake_up_all(&v->queue);
  // Decided before the events are sent. If their puts below release the last reference, the
  // interrupt stays on until the next vblank finds the reference count at zero.
  const bool disable_now = dev->vblank_disable_immediate && drm_vblank_offdelay > 0 && v->refcount == 0;
  s64 now;
  const u64 seq = drm_vblank_count_and_time(dev, pipe, &now);
  drm_pending_vblank_event *e, *t;
  list_for_each_entry_safe(e, t, &dev->vblank_event_list, base.link) {
    if (e->pipe != pipe) continue;
    // Events whose sequence lies ahead stay queued for a later interrupt.
    if (!drm_vblank_passed(seq, e->sequence)) continue;
    DRM_DEBUG("vblank event on %llu, current %llu\n", static_cast<unsigned long long>(e->sequence),
              static_cast<unsigned long long>(seq));
    list_del(&e->base.link);
    // Releases the reference that kept the interrupt on for this event.
    drm_vblank_put(dev, pipe);
    drm_vblank_send_event(dev, e, seq, now);
  }
  drm_handle_vblank_works(v);
  spin_unlock_irqrestore(&dev->event_lock, flags);
  // Runs once event_lock is released. The function checks the reference count again under
  // vbl_lock, so a new user who arrived in between keeps the interrupt on.
  if (disable_now) drm_vblank_disable_timer_fn(&v->disable_timer);
  return true;
}

bool drm_crtc_handle_vblank(drm_crtc* crtc) { return drm_handle_vblank(crtc->dev, crtc->index); }

// For a hardware counter that lost its value, for instance in a power-saving state. It leaves the
// count alone and moves the stored counter value back, so the next update adds the missed frames.
void drm_crtc_vblank_restore(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  VBL_WARN_ONCE(dev, !crtc->funcs->get_vblank_timestamp, "drm_WARN_ON_ONCE(!crtc->funcs->get_vblank_timestamp)");
  VBL_WARN_ONCE(dev, !dev->vblank_disable_immediate, "drm_WARN_ON_ONCE(!dev->vblank_disable_immediate)");
  if (VBL_PIPE_WARN(dev, pipe)) return;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  if (drm_debug_enabled(DRM_UT_VBL) && v->framedur_ns == 0) {
    static bool warned;
    if (!warned) {
      warned = true;
      warn_at(__FILE__, __LINE__, 9, "%s %s: Cannot compute missed vblanks without frame duration\n",
              drv_string(dev), dev_string(dev));
    }
  }
  const vblank_sample s = take_sample(dev, pipe, false);
  const s64 diff_ns = s.t - v->time;
  // Elapsed time stands in for the lost counter. Without a frame duration a single missed vblank
  // is assumed.
  const u32 diff = v->framedur_ns ? frames_in(diff_ns, v->framedur_ns) : 1;
  DRM_DEBUG_VBL("missed %d vblanks in %lld ns, frame duration=%d ns, hw_diff=%d\n", static_cast<int>(diff),
                static_cast<long long>(diff_ns), v->framedur_ns, static_cast<int>(s.cur - v->last));
  // With a current value of 2, 5 missed frames and mask 0xffffff this stores 0xfffffd, from which
  // the next update at 2 gets a difference of 5.
  v->last = (s.cur - diff) & effective_mask(dev, v);
}

// --- references, on and off ---

int drm_vblank_enable(drm_device* dev, unsigned int pipe) {
  drm_vblank_crtc* v = &dev->vblank[pipe];
  if (v->enabled) return 0;
  // This result stands if the driver has no enable callback, so drm_vblank_get fails for such a
  // device.
  int ret = -EINVAL;
  if (drm_core_check_feature(dev, DRIVER_MODESET)) {
    drm_crtc* crtc = crtc_of(dev, pipe);
    if (VBL_WARN(dev, !crtc, "drm_WARN_ON(!crtc)"))
      ret = 0;
    else if (crtc->funcs->enable_vblank)
      ret = crtc->funcs->enable_vblank(crtc);
  }
  DRM_DEBUG("enabling vblank on crtc %u, ret: %d\n", pipe, ret);
  if (ret) {
    // Gives back the reference that drm_vblank_get has just taken, so a caller whose get failed
    // must not call drm_vblank_put.
    v->refcount--;
    return ret;
  }
  u32 flags;
  spin_lock_irqsave(&dev->vblank_time_lock, flags);
  // Adds the vblanks that passed while the interrupt was off.
  drm_vblank_update_count(dev, pipe, false);
  // Set after the update and under the same lock. drm_handle_vblank ignores interrupts until then,
  // so one that fires right after the driver call is not counted twice.
  v->enabled = true;
  spin_unlock_irqrestore(&dev->vblank_time_lock, flags);
  return 0;
}

// Takes a reference that keeps the interrupt on and the count running. Each success needs one
// drm_vblank_put, and on any error no reference remains.
int drm_vblank_get(drm_device* dev, unsigned int pipe) {
  if (!drm_dev_has_vblank(dev)) return -EINVAL;
  if (VBL_PIPE_WARN(dev, pipe)) return -EINVAL;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  spin_lock_irqsave(&dev->vbl_lock, flags);
  int ret = 0;
  if (++v->refcount == 1) {
    ret = drm_vblank_enable(dev, pipe);
  } else if (!v->enabled) {
    // References exist but the interrupt is off, as between drm_crtc_vblank_off and
    // drm_crtc_vblank_on. The private reference makes the count 1, this call raises it to 2, and
    // it goes back to 1 with an error.
    v->refcount--;
    ret = -EINVAL;
  }
  spin_unlock_irqrestore(&dev->vbl_lock, flags);
  return ret;
}

int drm_crtc_vblank_get(drm_crtc* crtc) { return drm_vblank_get(crtc->dev, crtc->index); }

// Drops a reference; the last one decides when the interrupt goes off. Callers must not hold
// vbl_lock, which drm_vblank_disable_timer_fn takes.
void drm_vblank_put(drm_device* dev, unsigned int pipe) {
  if (VBL_PIPE_WARN(dev, pipe)) return;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  local_irq_save(flags);
  if (VBL_WARN(dev, v->refcount == 0, "drm_WARN_ON(atomic_read(&vblank->refcount) == 0)")) {
    local_irq_restore(flags);
    return;
  }
  const bool last = --v->refcount == 0;
  local_irq_restore(flags);
  if (!last) return;
  // A delay of 0 keeps the interrupt on, a negative one turns it off right here, and a positive
  // one waits that many milliseconds.
  if (drm_vblank_offdelay == 0) return;
  if (drm_vblank_offdelay < 0) {
    drm_vblank_disable_timer_fn(&v->disable_timer);
  } else if (!dev->vblank_disable_immediate) {
    // 5000 ms become 5 * HZ jiffies, and a later put moves the deadline. With
    // vblank_disable_immediate no timer is started, because drm_handle_vblank switches the
    // interrupt off at a following vblank.
    mod_timer(&v->disable_timer, jiffies + static_cast<u32>(drm_vblank_offdelay) * HZ / 1000);
  }
}

void drm_crtc_vblank_put(drm_crtc* crtc) { drm_vblank_put(crtc->dev, crtc->index); }

// Turns the interrupt off after a last update, so the count starts from a known point when it
// comes on again. Both callers hold vbl_lock, which keeps drm_vblank_get from enabling it at the
// same time.
void drm_vblank_disable_and_save(drm_device* dev, unsigned int pipe) {
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  spin_lock_irqsave(&dev->vblank_time_lock, flags);
  // Not calling the driver for an interrupt that is already off.
  if (v->enabled) {
    // The count covers the time up to now.
    drm_vblank_update_count(dev, pipe, false);
    if (drm_core_check_feature(dev, DRIVER_MODESET)) {
      drm_crtc* crtc = crtc_of(dev, pipe);
      if (!VBL_WARN(dev, !crtc, "drm_WARN_ON(!crtc)") && crtc->funcs->disable_vblank)
        crtc->funcs->disable_vblank(crtc);
    }
    v->enabled = false;
  }
  spin_unlock_irqrestore(&dev->vblank_time_lock, flags);
}

// Serves as the timer callback and is also called directly by drm_vblank_put and
// drm_handle_vblank.
void drm_vblank_disable_timer_fn(timer_list* timer) {
  drm_vblank_crtc* v = container_of(timer, drm_vblank_crtc, disable_timer);
  drm_device* dev = v->dev;
  u32 flags;
  spin_lock_irqsave(&dev->vbl_lock, flags);
  // A user may have taken a reference since the decision to disable, so both conditions are tested
  // again under vbl_lock.
  if (v->refcount == 0 && v->enabled) {
    DRM_DEBUG("disabling vblank on crtc %u\n", v->pipe);
    drm_vblank_disable_and_save(dev, v->pipe);
  }
  spin_unlock_irqrestore(&dev->vbl_lock, flags);
}

void drm_wait_one_vblank(drm_device* dev, unsigned int pipe) {
  if (VBL_PIPE_WARN(dev, pipe)) return;
  // The reference keeps the interrupt on during the wait; without it the count might never move.
  const int ret = drm_vblank_get(dev, pipe);
  if (ret) {
    warn_at(__FILE__, __LINE__, 9, "%s %s: vblank not available on crtc %i, ret=%i\n", drv_string(dev),
            dev_string(dev), static_cast<int>(pipe), ret);
    return;
  }
  drm_vblank_crtc* v = &dev->vblank[pipe];
  const u64 last = drm_vblank_count(dev, pipe);
  // Waits for any change of the count, for at most 10 jiffies. A timeout only warns, and the
  // reference is dropped in both cases.
  const long left = wait_event_timeout(v->queue, last != drm_vblank_count(dev, pipe), 10);
  if (!left)
    warn_at(__FILE__, __LINE__, 9, "%s %s: vblank wait timed out on crtc %i\n", drv_string(dev), dev_string(dev),
            static_cast<int>(pipe));
  drm_vblank_put(dev, pipe);
}

void drm_crtc_wait_one_vblank(drm_crtc* crtc) { drm_wait_one_vblank(crtc->dev, crtc->index); }

// Shuts vblank down before the CRTC stops: saves the count, blocks new references, and completes
// waiting events early. It may sleep while flushing the worker, so it must not be called from
// atomic context.
void drm_crtc_vblank_off(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  if (VBL_PIPE_WARN(dev, pipe)) return;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  spin_lock(&dev->vbl_lock);
  DRM_DEBUG_VBL("crtc %d, vblank enabled %d, inmodeset %d\n", static_cast<int>(pipe), v->enabled ? 1 : 0,
                static_cast<int>(v->inmodeset));
  // A legacy driver that already turned vblank off is not called twice.
  if (drm_core_check_feature(dev, DRIVER_ATOMIC) || !v->inmodeset) drm_vblank_disable_and_save(dev, pipe);
  // Wakes waiters now, because no further interrupt will do so.
  wake_up_all(&v->queue);
  // The private reference makes every get fail until the CRTC runs again.
  if (!v->inmodeset) {
    v->refcount++;
    v->inmodeset = 1;
  }
  // Released before the events are sent, because drm_vblank_put can lead to a function that takes
  // vbl_lock itself.
  spin_unlock(&dev->vbl_lock);
  s64 now;
  const u64 seq = drm_vblank_count_and_time(dev, pipe, &now);
  drm_pending_vblank_event *e, *t;
  // Sends each event of this CRTC whether or not its sequence was reached, since clients would
  // otherwise wait for a vblank that does not come.
  list_for_each_entry_safe(e, t, &dev->vblank_event_list, base.link) {
    if (e->pipe != pipe) continue;
    DRM_DEBUG("Sending premature vblank event on disable: wanted %llu, current %llu\n",
              static_cast<unsigned long long>(e->sequence), static_cast<unsigned long long>(seq));
    list_del(&e->base.link);
    drm_vblank_put(dev, pipe);
    drm_vblank_send_event(dev, e, seq, now);
  }
  drm_vblank_cancel_pending_works(v);
  spin_unlock_irqrestore(&dev->event_lock, flags);
  // Timestamps fall back until the next mode set computes the constants.
  v->hwmode.crtc_clock = 0;
  // Waits for work that is already running, which may sleep and so has to follow the release of
  // the spinlocks.
  if (v->worker) kthread_flush_worker(v->worker);
}

// Marks the CRTC as off without touching the hardware, for a driver that starts with vblank
// disabled. As in drm_crtc_vblank_off, the private reference is taken only once, and
// drm_crtc_vblank_on returns it.
void drm_crtc_vblank_reset(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  if (VBL_PIPE_WARN(dev, pipe)) return;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  spin_lock_irqsave(&dev->vbl_lock, flags);
  if (!v->inmodeset) {
    v->refcount++;
    v->inmodeset = 1;
  }
  spin_unlock_irqrestore(&dev->vbl_lock, flags);
  // No events or work should be pending at this stage, since this function neither sends nor
  // cancels them.
  VBL_WARN(dev, !list_empty(&dev->vblank_event_list), "drm_WARN_ON(!list_empty(&dev->vblank_event_list))");
  VBL_WARN(dev, !list_empty(&v->pending_work), "drm_WARN_ON(!list_empty(&vblank->pending_work))");
}

// Ends the off state once the CRTC runs again, and turns the interrupt back on if users still hold
// references.
void drm_crtc_vblank_on(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  const unsigned int pipe = crtc->index;
  if (VBL_PIPE_WARN(dev, pipe)) return;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  u32 flags;
  spin_lock_irqsave(&dev->vbl_lock, flags);
  DRM_DEBUG_VBL("crtc %d, vblank enabled %d, inmodeset %d\n", static_cast<int>(pipe), v->enabled ? 1 : 0,
                static_cast<int>(v->inmodeset));
  // Only a preceding off or reset took the private reference, so calling this twice does not drop
  // a user's reference.
  if (v->inmodeset) {
    v->refcount--;
    v->inmodeset = 0;
  }
  // Must precede the enable, whose update compares the hardware counter with the stored value. A
  // counter restarted by the mode set would otherwise look like a huge jump.
  drm_vblank_reset_timestamp(dev, pipe);
  // An off-delay of 0 means the interrupt stays on even without users, so it is enabled here
  // regardless of references.
  if (v->refcount != 0 || drm_vblank_offdelay == 0)
    VBL_WARN(dev, drm_vblank_enable(dev, pipe) != 0, "drm_WARN_ON(drm_vblank_enable(dev, pipe))");
  spin_unlock_irqrestore(&dev->vbl_lock, flags);
}

// Sets the counter limit for one CRTC, for hardware whose counter depends on the output in use; 0
// switches to time-based counting. It belongs between drm_crtc_vblank_off or drm_crtc_vblank_reset
// and drm_crtc_vblank_on, and the device-wide limit must be 0. Breaking either rule warns, but the
// value is still stored.
void drm_crtc_set_max_vblank_count(drm_crtc* crtc, u32 max_vblank_count) {
  drm_device* dev = crtc->dev;
  drm_vblank_crtc* v = drm_crtc_vblank_crtc(crtc);
  VBL_WARN(dev, dev->max_vblank_count, "drm_WARN_ON(dev->max_vblank_count)");
  VBL_WARN(dev, !v->inmodeset, "drm_WARN_ON(!READ_ONCE(vblank->inmodeset))");
  v->max_vblank_count = max_vblank_count;
}

}  // namespace orv
