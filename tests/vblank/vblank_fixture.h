// A test display with vertical blanking: the atomic helper test driver's
// objects, with CRTCs whose scan-out is modelled on the machine's virtual
// clock.  Each modelled CRTC runs 1920x1080 at 60 Hz (htotal 2200, vtotal
// 1125, 148.5 MHz), keeps a 24-bit hardware frame counter that steps at the
// start of every vertical blank, reports its scan-out position, and raises
// its interrupt line at every vblank start while its vblank interrupt is
// enabled.  A test can make it drop one interrupt, or take away the counter
// or the position query.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "include/drm/drm_vblank.h"
#include "include/drm/drm_vblank_work.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "tests/support/drm_events.h"
#include "tests/atomic/helper_fixture.h"

namespace vbltest {

using namespace orv;

constexpr u32 kIrqLine = 11;
constexpr u64 kHtotal = 2200, kVtotal = 1125, kVdisplay = 1080, kClockKhz = 148500;
// Frame and line durations in picoseconds, so the model keeps exact time.
constexpr u64 kLinePs = kHtotal * 1000000000ull / kClockKhz;  // 14814.81 ns
constexpr u64 kFramePs = kLinePs * kVtotal;

// The modelled scan-out of one CRTC.
struct scanout {
  u64 start_ns = 0;         // machine time of line 0 of frame 0
  u32 counter_base = 0;     // hardware counter value during frame 0's active part
  bool irq_on = false;      // vblank interrupt enabled by the driver
  int drop_next = 0;        // interrupts still to drop
  u64 timer = 0;            // pending model timer
  int irqs = 0;             // interrupts raised
  int enables = 0, disables = 0;
  bool pending = false;     // raised, not yet handled
};

struct model {
  sim::Machine* machine = nullptr;
  scanout crtc[2];
  s64 ktime_offset = 0;  // machine time minus the driver's monotonic time
  bool use_counter = true;
  bool use_scanout = true;
  int handled = 0;

  u64 now() const { return machine->now_ns(); }
  // Frame k's vblank begins at line vdisplay of frame k.
  u64 vblank_start(const scanout& s, u64 k) const {
    return s.start_ns + (k * kFramePs + kVdisplay * kLinePs) / 1000;
  }
  u64 frame_start(const scanout& s, u64 k) const { return s.start_ns + k * kFramePs / 1000; }
  // Vblank starts passed at machine time t.
  // Vblank starts passed at machine time t: the k with vblank_start(k) <= t.
  u64 vblanks_at(const scanout& s, u64 t) const {
    if (t < vblank_start(s, 0)) return 0;
    const u64 ps = (t - s.start_ns) * 1000;
    u64 k = ps >= kVdisplay * kLinePs ? (ps - kVdisplay * kLinePs) / kFramePs : 0;
    while (vblank_start(s, k) <= t) k++;
    while (k > 0 && vblank_start(s, k - 1) > t) k--;
    return k;
  }
  u32 counter(const scanout& s) const { return (s.counter_base + static_cast<u32>(vblanks_at(s, now()))) & 0xffffff; }
  void arm(int i) {
    scanout& s = crtc[i];
    const u64 next = vblank_start(s, vblanks_at(s, now()));
    s.timer = machine->at_time(next, [this, i] { fire(i); });
  }
  void fire(int i) {
    scanout& s = crtc[i];
    s.timer = 0;
    if (!s.irq_on) return;
    if (s.drop_next > 0) {
      s.drop_next--;
    } else {
      s.irqs++;
      s.pending = true;
      machine->raise_irq(kIrqLine);
    }
    arm(i);
  }
};
inline model* vm;

// --- driver side: the CRTC hooks and the interrupt handler ---

inline u32 crtc_get_vblank_counter(drm_crtc* crtc) { return vm->counter(vm->crtc[crtc->index]); }
inline int crtc_enable_vblank(drm_crtc* crtc) {
  scanout& s = vm->crtc[crtc->index];
  s.enables++;
  s.irq_on = true;
  if (!s.timer) vm->arm(static_cast<int>(crtc->index));
  return 0;
}
inline void crtc_disable_vblank(drm_crtc* crtc) {
  scanout& s = vm->crtc[crtc->index];
  s.disables++;
  s.irq_on = false;
}
inline bool crtc_get_vblank_timestamp(drm_crtc* crtc, int* max_error, s64* t, bool in_irq) {
  if (!vm->use_scanout) return false;
  return drm_crtc_vblank_helper_get_vblank_timestamp(crtc, max_error, t, in_irq);
}
inline bool crtc_get_scanout_position(drm_crtc* crtc, bool, int* vpos, int* hpos, s64* stime, s64* etime,
                                      const drm_display_mode*) {
  const scanout& s = vm->crtc[crtc->index];
  *stime = ktime_get();
  const u64 ps = (vm->now() - s.start_ns) * 1000 % kFramePs;
  const u64 line = ps / kLinePs;
  *vpos = static_cast<int>(line >= kVdisplay ? static_cast<s64>(line) - static_cast<s64>(kVtotal) : line);
  *hpos = static_cast<int>((ps % kLinePs) * kHtotal / kLinePs);
  *etime = ktime_get();
  return true;
}

inline irqreturn_t vblank_irq(int, void* arg) {
  auto* hd = static_cast<helpertest::helper_display*>(arg);
  for (int i = 0; i < hd->n; i++) {
    if (!vm->crtc[i].pending) continue;
    vm->crtc[i].pending = false;
    vm->handled++;
    drm_crtc_handle_vblank(&hd->crtc[i]);
  }
  return IRQ_HANDLED;
}

// The commit hands the flip event to the vblank code: armed for the next
// vblank while the CRTC runs, sent at once otherwise.
inline void crtc_atomic_flush(drm_crtc* crtc, drm_atomic_state* state) {
  drm_crtc_state* s = drm_atomic_get_new_crtc_state(state, crtc);
  if (!s->event) return;
  u32 flags;
  spin_lock_irqsave(&crtc->dev->event_lock, flags);
  if (s->active && drm_crtc_vblank_get(crtc) == 0)
    drm_crtc_arm_vblank_event(crtc, s->event);
  else
    drm_crtc_send_vblank_event(crtc, s->event);
  spin_unlock_irqrestore(&crtc->dev->event_lock, flags);
  s->event = nullptr;
}
inline void crtc_atomic_enable(drm_crtc* crtc, drm_atomic_state*) { drm_crtc_vblank_on(crtc); }
inline void crtc_atomic_disable(drm_crtc* crtc, drm_atomic_state*) { drm_crtc_vblank_off(crtc); }

inline constexpr drm_crtc_helper_funcs kCrtcHelpers = {.atomic_flush = crtc_atomic_flush,
                                                       .atomic_enable = crtc_atomic_enable,
                                                       .atomic_disable = crtc_atomic_disable,
                                                       .get_scanout_position = crtc_get_scanout_position};

inline constexpr drm_crtc_funcs kCrtcFuncs = {.reset = drm_atomic_helper_crtc_reset,
                                              .destroy = drm_crtc_cleanup,
                                              .page_flip = drm_atomic_helper_page_flip,
                                              .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
                                              .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state,
                                              .get_vblank_counter = crtc_get_vblank_counter,
                                              .enable_vblank = crtc_enable_vblank,
                                              .disable_vblank = crtc_disable_vblank,
                                              .get_vblank_timestamp = crtc_get_vblank_timestamp};
// The same CRTC without a hardware frame counter.
inline constexpr drm_crtc_funcs kCrtcFuncsNoCounter = {
    .reset = drm_atomic_helper_crtc_reset,
    .destroy = drm_crtc_cleanup,
    .page_flip = drm_atomic_helper_page_flip,
    .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state,
    .enable_vblank = crtc_enable_vblank,
    .disable_vblank = crtc_disable_vblank,
    .get_vblank_timestamp = crtc_get_vblank_timestamp};

class VblankTest : public kmstest::KmsTest {
 public:
  model m;
  helpertest::hook_log hooks;
  helpertest::helper_display* hd = nullptr;
  drm_framebuffer* fb[2] = {};
  drm_display_mode mode = helpertest::mode_1080p();
  drm_file* file = nullptr;
  drm_modeset_acquire_ctx ctx{};
  bool with_cursor_plane = true;            // else the CRTCs use the cursor slots of crtc_funcs
  const drm_crtc_funcs* crtc_funcs = nullptr;  // in place of the modelled CRTC's

  // n CRTCs with vblank; counter false: no hardware frame counter.
  void up_vblank(int n = 1, bool counter = true, u32 counter_base = 0) {
    vm = &m;
    m.machine = &machine;
    drm_mode_set_crtc_timings(&mode, 0);  // the timings the scan-out runs
    helpertest::hlog = &hooks;
    m.use_counter = counter;
    for (auto& s : m.crtc) s.counter_base = counter_base;
    make_device(&helpertest::kDriver);
    hd = static_cast<helpertest::helper_display*>(kzalloc(sizeof(helpertest::helper_display), GFP_KERNEL));
    build(n, counter);
    for (auto*& f : fb) {
      f = helpertest::make_fb(dev, 1920, 1080);
      ASSERT_FALSE(IS_ERR(f));
    }
    ASSERT_EQ(request_irq(kIrqLine, vblank_irq, 0, "vbltest", hd), 0);
    m.ktime_offset = static_cast<s64>(machine.now_ns()) - ktime_get();
    file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(file));
  }
  void build(int n, bool counter) {
    using namespace helpertest;
    hd->n = n;
    dev->mode_config.funcs = &kConfigFuncs;
    const u32 all = (1u << n) - 1;
    for (int i = 0; i < n; i++) {
      (void)drm_universal_plane_init(dev, &hd->primary[i], 1u << i, &kPlaneFuncs, kmstest::kFormats, 3, nullptr,
                                     DRM_PLANE_TYPE_PRIMARY, nullptr);
      if (with_cursor_plane) {
        (void)drm_universal_plane_init(dev, &hd->cursor[i], 1u << i, &kPlaneFuncs, kmstest::kCursorFormats, 1,
                                       nullptr, DRM_PLANE_TYPE_CURSOR, nullptr);
        drm_plane_helper_add(&hd->cursor[i], &helpertest::kPlaneHelpers);
      }
      drm_plane_helper_add(&hd->primary[i], &helpertest::kPlaneHelpers);
      const drm_crtc_funcs* funcs = crtc_funcs ? crtc_funcs : counter ? &vbltest::kCrtcFuncs : &kCrtcFuncsNoCounter;
      (void)drm_crtc_init_with_planes(dev, &hd->crtc[i], &hd->primary[i], with_cursor_plane ? &hd->cursor[i] : nullptr,
                                      funcs, nullptr);
      drm_crtc_helper_add(&hd->crtc[i], &vbltest::kCrtcHelpers);
    }
    for (int i = 0; i < n; i++) {
      (void)drm_encoder_init(dev, &hd->encoder[i], &kmstest::kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr);
      hd->encoder[i].possible_crtcs = all;
      drm_encoder_helper_add(&hd->encoder[i], &kEncoderHelpers);
      (void)drm_connector_init(dev, &hd->connector[i], &kConnectorFuncs, DRM_MODE_CONNECTOR_HDMIA);
      (void)drm_connector_attach_encoder(&hd->connector[i], &hd->encoder[i]);
      drm_connector_helper_add(&hd->connector[i], &kConnectorHelpers);
    }
    ASSERT_EQ(drm_vblank_init(dev, static_cast<unsigned int>(n)), 0);
    if (counter) dev->max_vblank_count = 0xffffff;
    drm_mode_config_reset(dev);
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
  }
  void down_vblank() {
    flush_workqueue(system_unbound_wq);
    for (int i = 0; i < hd->n; i++)
      if (hd->crtc[i].state->active) EXPECT_EQ(switch_off(i), 0);
    if (file) drm_release_file(file);
    file = nullptr;
    (void)free_irq(kIrqLine, hd);
    for (drm_framebuffer* f : fb) drm_framebuffer_put(f);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(hd);
    drm_core_exit();
  }

  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  // Lights CRTC i; its scan-out starts now.
  int light(int i) {
    m.crtc[i].start_ns = machine.now_ns();
    drm_atomic_state* s = begin();
    int ret = helpertest::light(s, hd, i, &mode, fb[0]);
    if (!ret) ret = drm_atomic_commit(s);
    end(s);
    return ret;
  }
  int switch_off(int i) {
    drm_atomic_state* s = begin();
    int ret = helpertest::light(s, hd, i, nullptr, nullptr);
    if (!ret) ret = drm_atomic_commit(s);
    end(s);
    return ret;
  }
  drm_vblank_crtc* rec(int i) { return &dev->vblank[i]; }
  // Sleeps in virtual time (the vblank interrupts run meanwhile).
  static void sleep_ms(int ms) { msleep(ms); }
  // Machine time of the end of frame k's vblank (line 0 of frame k + 1), on
  // the driver's clock.
  s64 vblank_end_ktime(int i, u64 k) const {
    return static_cast<s64>(m.frame_start(m.crtc[i], k + 1)) - m.ktime_offset;
  }

  // Reads whole events from the file.
  std::vector<drm_event_vblank> read_events() { return orvtest::read_vblank_events(file, user<u8>(4096)); }
  template <typename Rec>
  long req(u32 nr, Rec* rec) {
    return request(file, nr, rec);
  }
};

// Request numbers.
constexpr u32 NR_WAIT_VBLANK = 0x3a, NR_GET_SEQUENCE = 0x3b, NR_QUEUE_SEQUENCE = 0x3c, NR_MODESET_CTL = 0x08;
constexpr u32 NR_CURSOR = 0xa3, NR_PAGE_FLIP = 0xb0, NR_CURSOR2 = 0xbb;

}  // namespace vbltest
