// A DCE 8 board for page flips and cursors: the memory manager started by
// the test (the memory-controller block is not live here), buffers in VRAM,
// framebuffers over them, and display operations whose scanout position and
// frame counter the test sets.  The flip operation writes the primary
// surface address, which the board's display event model latches at its
// next vblank and answers with the flip-done vector through the interrupt
// ring.  The model's frame clock is stopped until a test starts it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/sched.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/display/dce_irq_model.h"
#include "sim/gpu/ih_writer.h"
#include "tests/dce/dce_fixture.h"
#include "tests/zeduve/memory_fixture.h"

namespace dce_flip {

namespace d = orv::regs::dce8;

// What the test's display operations answer and saw.
struct Display {
  uint32_t vbl = 0;        // vblank window word: start | end << 16
  uint32_t position = 0;   // vpos | hpos << 16
  int scanout_result = 0;
  uint32_t counter = 0;    // hardware frame count
  bool counter_from_model = false;
  std::vector<uint64_t> flips;   // base of each page_flip call
  std::vector<uint64_t> flip_ticks;
};
inline Display display;

inline void test_page_flip(orv::zeduve_device* adev, int crtc, uint64_t base, bool) {
  display.flips.push_back(base);
  display.flip_ticks.push_back(orv::jiffies);
  const uint32_t off = d::CRTC_OFFSETS[crtc];
  WREG32(d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off, static_cast<uint32_t>(base >> 32));
  WREG32(d::mmGRPH_PRIMARY_SURFACE_ADDRESS + off, static_cast<uint32_t>(base));
}
inline int test_scanoutpos(orv::zeduve_device*, int, uint32_t* vbl, uint32_t* position) {
  *vbl = display.vbl;
  *position = display.position;
  return display.scanout_result;
}
inline uint32_t test_counter(orv::zeduve_device* adev, int crtc) {
  if (display.counter_from_model) return RREG32(d::mmCRTC_STATUS_FRAME_COUNT + d::CRTC_OFFSETS[crtc]);
  return display.counter;
}
inline orv::zeduve_display_funcs test_funcs;

inline orv::drm_pending_vblank_event* make_event(orv::completion* done) {
  auto* e = static_cast<orv::drm_pending_vblank_event*>(orv::kzalloc(sizeof(orv::drm_pending_vblank_event),
                                                                    orv::GFP_KERNEL));
  orv::init_completion(done);
  e->base.completion = done;
  return e;
}

// A fence the test signals itself.
inline orv::spinlock_t gate_lock;
inline const char* gate_name(orv::dma_fence*) { return "flip-gate"; }
inline const orv::dma_fence_ops gate_ops = {.get_driver_name = gate_name, .get_timeline_name = gate_name};
inline orv::dma_fence* make_gate() {
  auto* f = static_cast<orv::dma_fence*>(orv::kzalloc(sizeof(orv::dma_fence), orv::GFP_KERNEL));
  orv::dma_fence_init(f, &gate_ops, &gate_lock, orv::dma_fence_context_alloc(1), 1);
  return f;
}

inline int enable_vblank(orv::drm_crtc*) { return 0; }
inline void disable_vblank(orv::drm_crtc*) {}
inline orv::drm_crtc_funcs crtc_funcs;
// Lets the DRM vblank code run on every CRTC.
inline void vblank_slots() {
  orv::drm_crtc* crtc;
  drm_for_each_crtc(crtc, dce::Board::dev()) {
    crtc_funcs = *crtc->funcs;
    crtc_funcs.enable_vblank = enable_vblank;
    crtc_funcs.disable_vblank = disable_vblank;
    crtc->funcs = &crtc_funcs;
    // The boot's mode set switched the vblank of unlit CRTCs off; the
    // tests drive them as if a mode had lit them.
    orv::drm_crtc_vblank_on(crtc);
  }
}

class FlipBoard {
 public:
  // Scanout buffers made where a pin for the display keeps them (CPU-visible,
  // contiguous VRAM): pinning one moves nothing, so a flip waits for no copy.
  static constexpr orv::u64 kScanoutFlags =
      orv::ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | orv::ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
  explicit FlipBoard(uint32_t chip = orv::CHIP_ZUVADIV) : board(chip) {
    display = Display{};
    // The board's interrupt ring and display events; the tests inject the
    // vectors themselves unless they start the frame clock.
    ih = board.gpu->ih_writer();
    model = board.gpu->dce_events();
    model->stop();
    board.run([this] {
      orv::zeduve_device* adev = dce::Board::adev();
      ASSERT_NE(adev, nullptr);
      zt::start_memory(adev);
      // The DRM vblank records of the legacy CRTCs.
      if (!orv::drm_dev_has_vblank(dce::Board::dev()))
        ASSERT_EQ(orv::drm_vblank_init(dce::Board::dev(), uint32_t(adev->mode_info.num_crtc)), 0);
      vblank_slots();
      // A worker of the system queue is up, as on a running system: work
      // queued from interrupt context (fence callbacks, timers) goes to it.
      static orv::work_struct warm;
      INIT_WORK(&warm, [](orv::work_struct*) {});
      orv::schedule_work(&warm);
      orv::flush_work(&warm);
      test_funcs = *adev->mode_info.funcs;
      test_funcs.page_flip = test_page_flip;
      test_funcs.page_flip_get_scanoutpos = test_scanoutpos;
      test_funcs.vblank_get_counter = test_counter;
      adev->mode_info.funcs = &test_funcs;
      for (int i = 0; i < 3; i++) {
        orv::drm_gem_object* obj = nullptr;
        ASSERT_EQ(orv::zeduve_gem_object_create(adev, 4u << 20, orv::ZEDUVE_GEM_DOMAIN_VRAM, kScanoutFlags, &obj), 0);
        objs.push_back(obj);
        auto fb = std::make_unique<orv::zeduve_framebuffer>();
        fb->base.format = orv::drm_format_info_lookup(orv::DRM_FORMAT_XRGB8888);
        fb->base.width = 1024;
        fb->base.height = 768;
        fb->base.pitches[0] = 4096;
        fb->base.obj[0] = obj;
        fbs.push_back(std::move(fb));
      }
      orv::zeduve_crtc* zc = crtc();
      zc->enabled = true;
      zc->base.hwmode.crtc_v_display = 768;
      zc->base.hwmode.crtc_v_total = 806;
      zc->base.primary->fb = &fbs[0]->base;
      // The first buffer scans out now: pinned, as a mode set leaves it.
      orv::zeduve_bo* b0 = bo(0);
      ASSERT_EQ(orv::zeduve_bo_reserve(b0, false), 0);
      ASSERT_EQ(orv::zeduve_bo_pin(b0, orv::ZEDUVE_GEM_DOMAIN_VRAM), 0);
      orv::zeduve_bo_unreserve(b0);
    });
  }

  static orv::zeduve_crtc* crtc(int i = 0) { return dce::Board::adev()->mode_info.crtcs[i]; }
  orv::zeduve_bo* bo(int i) { return orv::gem_to_zeduve_bo(objs[i]); }
  orv::drm_framebuffer* fb(int i) { return &fbs[i]->base; }
  static int status(int i = 0) { return crtc(i)->pflip_status; }

  // The request as the DRM core makes it: a vblank reference, then the flip
  // for the DRM count plus `ahead`.
  int flip(int fb_index, orv::drm_pending_vblank_event* e, int ahead = 0) {
    orv::drm_crtc* c = &crtc()->base;
    EXPECT_EQ(orv::drm_crtc_vblank_get(c), 0);
    const uint32_t target = drm_count() + static_cast<uint32_t>(ahead);
    return orv::zeduve_display_crtc_page_flip_target(c, fb(fb_index), e, 0, target, nullptr);
  }
  // A flip-done vector of CRTC i handed to the page-flip source directly.
  static int flip_vector(uint32_t src) {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::zeduve_iv_entry e = {};
    e.src_id = src;
    return orv::dce_v8_0_pageflip_irq(adev, &adev->pageflip_irq, &e);
  }
  static void ticks(long n) { orv::schedule_timeout_uninterruptible(n); }
  uint32_t drm_count() { return static_cast<uint32_t>(orv::drm_crtc_vblank_count(&crtc()->base)); }

  static void add_fence(orv::zeduve_bo* b, orv::dma_fence* f, bool shared) {
    orv::dma_resv* resv = b->tbo.base.resv;
    ASSERT_EQ(orv::dma_resv_lock(resv, nullptr), 0);
    if (shared) {
      ASSERT_EQ(orv::dma_resv_reserve_shared(resv, 1), 0);
      orv::dma_resv_add_shared_fence(resv, f);
    } else {
      orv::dma_resv_add_excl_fence(resv, f);
    }
    orv::dma_resv_unlock(resv);
  }

  dce::Board board;
  sim::IhWriter* ih = nullptr;
  sim::DceIrqModel* model = nullptr;
  std::vector<orv::drm_gem_object*> objs;
  std::vector<std::unique_ptr<orv::zeduve_framebuffer>> fbs;
};

}  // namespace dce_flip
