// Page flips on the CIK desktop board as the OS started it: the board's own
// display events latch the new surface address at the CRTC's next vblank
// and raise the flip-done vector through the interrupt ring, so a
// program's PAGE_FLIP request with an event completes by itself, and the
// monitor then shows the new buffer.  With the frame clock stopped the
// flip waits, and it completes once the clock runs again.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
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
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/uapi/drm_mode.h"
#include "sim/gpu/dce_irq_model.h"
#include "sim/gpu/ih_writer.h"
#include "tests/desktop/legacy_picture.h"

namespace cik_flip_test {
namespace {

using namespace orv;
namespace d = orv::regs::dce8;

constexpr u32 NR_PAGE_FLIP = 0xb0;

class CikFlip : public legacy_picture::LegacyDesktop {
 protected:
  void SetUp() override { boot({0x6649, true}, "-m1024x768@60"); }

  static zeduve_device* adev() {
    pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
    void* dv = p ? pci_get_drvdata(p) : nullptr;
    return dv ? drm_to_adev(static_cast<drm_device*>(dv)) : nullptr;
  }

  // On a program thread: a DRM file with a second 1024x768 framebuffer in
  // VRAM, and the CRTC the desktop scans out from.
  void make_second_framebuffer() {
    zeduve_device* a = adev();
    ASSERT_NE(a, nullptr);
    drm_device* dev = adev_to_drm(a);
    file = drm_open_minor(0);   // the primary node, as a program opens it (master)
    ASSERT_NE(file, nullptr);
    drm_crtc* c;
    drm_for_each_crtc(c, dev) if (!crtc && c->primary->fb) crtc = c;
    ASSERT_NE(crtc, nullptr);
    drm_gem_object* obj = nullptr;
    // Made where a pin for the display keeps it (CPU-visible, contiguous
    // VRAM): the flip then waits for no copy-engine move.
    ASSERT_EQ(zeduve_gem_object_create(a, 1024 * 768 * 4, ZEDUVE_GEM_DOMAIN_VRAM,
                                       ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS, &obj),
              0);
    u32 handle = 0;
    ASSERT_EQ(drm_gem_handle_create(file, obj, &handle), 0);
    drm_gem_object_put(obj);
    drm_mode_fb_cmd2 cmd = {};
    cmd.width = 1024;
    cmd.height = 768;
    cmd.pixel_format = DRM_FORMAT_XRGB8888;
    cmd.handles[0] = handle;
    cmd.pitches[0] = 1024 * 4;
    ASSERT_EQ(drm_mode_addfb2(dev, &cmd, file), 0);
    fb_id = cmd.fb_id;
    second = gem_to_zeduve_bo(obj);
  }

  long flip(u64 user_data) {
    drm_mode_crtc_page_flip_target pf = {};
    pf.crtc_id = crtc->base.id;
    pf.fb_id = fb_id;
    pf.flags = DRM_MODE_PAGE_FLIP_EVENT;
    pf.user_data = user_data;
    auto* u = static_cast<drm_mode_crtc_page_flip_target*>(machine->user_alloc(sizeof pf));
    memcpy(u, &pf, sizeof pf);
    return drm_ioctl_entry(file, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, NR_PAGE_FLIP, sizeof pf), user_ptr<void>(u));
  }

  std::vector<drm_event_vblank> read_events() {
    std::vector<drm_event_vblank> out;
    auto* buf = static_cast<u8*>(machine->user_alloc(4096));
    file->nonblock = true;
    const long n = drm_read(file, user_ptr<void>(buf), 4096);
    for (long at = 0; at + 32 <= n; at += 32) {
      drm_event_vblank e;
      memcpy(&e, buf + at, sizeof e);
      out.push_back(e);
    }
    return out;
  }

  int crtc_index() const { return static_cast<int>(to_zeduve_crtc(crtc)->crtc_id); }
  u32 surface() const {
    return gpu->regs().peek(4 * (d::mmGRPH_PRIMARY_SURFACE_ADDRESS + d::CRTC_OFFSETS[crtc_index()]));
  }

  void TearDown() override {
    if (file) machine->run_program([&] { drm_release_file(file); });
  }

  drm_file* file = nullptr;
  drm_crtc* crtc = nullptr;
  u32 fb_id = 0;
  zeduve_bo* second = nullptr;
};

TEST_F(CikFlip, a_programs_flip_completes_by_the_boards_flip_vector_and_the_monitor_shows_the_new_buffer) {
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(legacy_picture::kModes[0], &kernel);
  sim::DceIrqModel* events = gpu->dce_events();
  ASSERT_NE(events, nullptr);
  ASSERT_NE(gpu->ih_writer(), nullptr);
  EXPECT_EQ(events->clock(), sim::DceIrqModel::Clock::Armed);
  machine->run_program([&] {
    make_second_framebuffer();
    const int c = crtc_index();
    const uint32_t flips = events->flips(c);
    const uint64_t vectors = gpu->ih_writer()->written();
    ASSERT_EQ(flip(0x5eed), 0);
    EXPECT_EQ(to_zeduve_crtc(crtc)->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    EXPECT_TRUE(read_events().empty()) << "not before the vblank";
    for (int i = 0; i < 10 && to_zeduve_crtc(crtc)->pflip_status != ZEDUVE_FLIP_NONE; i++)
      schedule_timeout_uninterruptible(1);
    const std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].base.type, DRM_EVENT_FLIP_COMPLETE);
    EXPECT_EQ(got[0].user_data, 0x5eedu);
    EXPECT_EQ(got[0].crtc_id, crtc->base.id);
    EXPECT_EQ(events->flips(c), flips + 1);
    EXPECT_GT(gpu->ih_writer()->written(), vectors);
    EXPECT_EQ(events->scanout_address(c), zeduve_bo_gpu_offset(second));
    EXPECT_EQ(surface(), static_cast<u32>(zeduve_bo_gpu_offset(second)));
  });
  // The monitor shows the (cleared) second buffer, not the desktop.
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(png(&w, &h, &shown));
  EXPECT_GT(differing(shown, kernel), 0u);
}

TEST_F(CikFlip, with_the_frame_clock_stopped_the_flip_waits_until_it_runs_again) {
  sim::DceIrqModel* events = gpu->dce_events();
  ASSERT_NE(events, nullptr);
  events->stop();
  machine->run_program([&] {
    make_second_framebuffer();
    ASSERT_EQ(flip(7), 0);
    schedule_timeout_uninterruptible(10);   // 100 ms: six frames of the monitor
    EXPECT_TRUE(read_events().empty());
    EXPECT_EQ(to_zeduve_crtc(crtc)->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    events->arm();
    for (int i = 0; i < 10 && to_zeduve_crtc(crtc)->pflip_status != ZEDUVE_FLIP_NONE; i++)
      schedule_timeout_uninterruptible(1);
    const std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].user_data, 7u);
  });
}

}  // namespace
}  // namespace cik_flip_test
