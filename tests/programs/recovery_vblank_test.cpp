// What a program sees of the display after a GPU reset on a Display Core
// board: its vblank waits and page flips complete as before the hang, the
// vblank counter goes on counting, and nothing times out.  A compositor
// keeps a vblank event pending, so DRM's vblank handling of the desktop's
// CRTC is on through the whole recovery (no enable call comes after it);
// the other case lets it switch off before the reset.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/uapi/drm_mode.h"
#include "sim/fixtures/board_matrix.h"
#include "tests/programs/hang_job.h"
#include "tests/programs/program_board.h"
#include "tests/support/drm_events.h"

namespace programs::recovery_vblank {
namespace {

using namespace orv;
using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;

constexpr u32 NR_WAIT_VBLANK = 0x3a, NR_PAGE_FLIP = 0xb0;
// A program's submission that never finishes; the wait for it ends when
// the recovery cancels it.
void hang_and_recover(ProgramBoard& b) {
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  EXPECT_EQ(r, -125);
  EXPECT_FALSE(done);
}

// A program with the primary node open (master), the CRTC the desktop
// scans out from and a second framebuffer of the CRTC's size in VRAM.
struct DisplayProgram {
  ProgramBoard& b;
  drm_file* file = nullptr;
  drm_crtc* crtc = nullptr;
  u32 fb_id = 0;

  void open() {
    zeduve_device* a = b.adev();
    ASSERT_NE(a, nullptr);
    drm_device* dev = adev_to_drm(a);
    file = drm_open_minor(0);
    ASSERT_NE(file, nullptr);
    drm_crtc* c;
    drm_for_each_crtc(c, dev) if (!crtc && c->state && c->state->active && c->primary->state &&
                                  c->primary->state->fb) crtc = c;
    ASSERT_NE(crtc, nullptr);
    const u32 w = static_cast<u32>(crtc->state->mode.h_display), h = static_cast<u32>(crtc->state->mode.v_display);
    drm_gem_object* obj = nullptr;
    ASSERT_EQ(zeduve_gem_object_create(a, w * h * 4, ZEDUVE_GEM_DOMAIN_VRAM,
                                       ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS, &obj),
              0);
    u32 handle = 0;
    ASSERT_EQ(drm_gem_handle_create(file, obj, &handle), 0);
    drm_gem_object_put(obj);
    drm_mode_fb_cmd2 cmd = {};
    cmd.width = w;
    cmd.height = h;
    cmd.pixel_format = DRM_FORMAT_XRGB8888;
    cmd.handles[0] = handle;
    cmd.pitches[0] = w * 4;
    ASSERT_EQ(drm_mode_addfb2(dev, &cmd, file), 0);
    fb_id = cmd.fb_id;
  }
  void close() {
    if (file) b.machine->run_program([&] { drm_release_file(file); });
    file = nullptr;
  }

  template <typename Rec>
  long request(u32 dir, u32 nr, Rec* rec) {
    auto* u = static_cast<Rec*>(b.machine->user_alloc(sizeof(Rec)));
    memcpy(u, rec, sizeof(Rec));
    const long r = drm_ioctl_entry(file, drm_ioc(dir, nr, sizeof(Rec)), user_ptr<void>(u));
    memcpy(rec, u, sizeof(Rec));
    return r;
  }
  u32 crtc_bits() const { return (crtc->index << DRM_VBLANK_HIGH_CRTC_SHIFT) & DRM_VBLANK_HIGH_CRTC_MASK; }
  // A blocking wait for the next vblank; *seq gets the count it ended on.
  long wait_next(u32* seq) {
    drm_wait_vblank w{};
    w.request.type = DRM_VBLANK_RELATIVE | crtc_bits();
    w.request.sequence = 1;
    const long r = request(DRM_IOC_IN | DRM_IOC_OUT, NR_WAIT_VBLANK, &w);
    *seq = w.reply.sequence;
    return r;
  }
  // An event `ahead` vblanks from now, as a compositor queues one.
  long queue_event(u32 ahead, u64 data) {
    drm_wait_vblank w{};
    w.request.type = DRM_VBLANK_RELATIVE | DRM_VBLANK_EVENT | crtc_bits();
    w.request.sequence = ahead;
    w.request.signal = static_cast<unsigned long>(data);
    return request(DRM_IOC_IN | DRM_IOC_OUT, NR_WAIT_VBLANK, &w);
  }
  long flip(u64 data) {
    drm_mode_crtc_page_flip_target pf = {};
    pf.crtc_id = crtc->base.id;
    pf.fb_id = fb_id;
    pf.flags = DRM_MODE_PAGE_FLIP_EVENT;
    pf.user_data = data;
    return request(DRM_IOC_IN | DRM_IOC_OUT, NR_PAGE_FLIP, &pf);
  }
  std::vector<drm_event_vblank> read_events() { return orvtest::read_vblank_events(file, b.machine->user_alloc(4096)); }
  // Waits up to `ms` of virtual time for an event of `type`.
  bool event_within(u32 type, int ms, std::vector<drm_event_vblank>* got) {
    const s64 end = ktime_get_ns() + s64(ms) * 1000000;
    while (ktime_get_ns() < end) {
      for (const drm_event_vblank& e : read_events()) {
        got->push_back(e);
        if (e.base.type == type) return true;
      }
      schedule_timeout_uninterruptible(1);
    }
    return false;
  }
};

struct Case {
  const char* name;
  uint16_t device;
  bool event_pending;   // a vblank event queued before the hang, due long after it
};

class FlipAfterRecovery : public ::testing::TestWithParam<Case> {};

TEST_P(FlipAfterRecovery, vblank_waits_and_flips_complete_and_the_counter_counts) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  ASSERT_TRUE(b.adev() && zeduve_device_has_dc_support(b.adev()));
  zeduve_gpu_recovery = -1;
  DisplayProgram p{b};
  u32 before = 0;
  b.machine->run_program([&] {
    p.open();
    ASSERT_NE(p.crtc, nullptr);
    ASSERT_EQ(p.wait_next(&before), 0);
    // 100000 frames: not due in this test.
    if (GetParam().event_pending) ASSERT_EQ(p.queue_event(100000, 0x7e57), 0);
  });
  ASSERT_NE(p.crtc, nullptr);
  hang_and_recover(b);
  ASSERT_EQ(b.lines_with("GPU reset(").size(), 1u) << b.machine->board();
  ASSERT_EQ(__atomic_load_n(&adev_to_drm(b.adev())->vblank[p.crtc->index].enabled, __ATOMIC_RELAXED),
            GetParam().event_pending);

  b.machine->run_program([&] {
    const s64 t0 = ktime_get_ns();
    u32 a = 0, c = 0;
    EXPECT_EQ(p.wait_next(&a), 0);
    EXPECT_EQ(p.wait_next(&c), 0);
    // Each wait ends on the next frame, not on the 3 s bound.
    EXPECT_LT(ktime_get_ns() - t0, s64(200) * 1000000);
    EXPECT_GT(a, before);
    EXPECT_EQ(c, a + 1);
    ASSERT_EQ(p.flip(0x5eed), 0);
    std::vector<drm_event_vblank> got;
    EXPECT_TRUE(p.event_within(DRM_EVENT_FLIP_COMPLETE, 200, &got));
    for (const drm_event_vblank& e : got)
      if (e.base.type == DRM_EVENT_FLIP_COMPLETE) {
        EXPECT_EQ(e.user_data, 0x5eedu);
        EXPECT_EQ(e.crtc_id, p.crtc->base.id);
        EXPECT_GT(e.sequence, c - 1);
      }
    u32 d = 0;
    EXPECT_EQ(p.wait_next(&d), 0);
    EXPECT_GT(d, c);
  });
  p.close();
  EXPECT_TRUE(b.lines_with("timed out").empty()) << b.machine->board();
}

// One DCN board and one DCE 12 board, each with and without a pending event.
const Case kCases[] = {{"ziza10_event_pending", 0x7310, true},
                       {"ziza10", 0x7310, false},
                       {"zeda10_event_pending", 0x6860, true},
                       {"zeda10", 0x6860, false}};
INSTANTIATE_TEST_SUITE_P(boards, FlipAfterRecovery, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace programs::recovery_vblank
