// Page flips a program asks for on a booted desktop board: the rig opens
// the primary DRM node as a program does, makes a second 1024x768
// framebuffer in VRAM, asks for a flip with an event on the CRTC the
// desktop scans out from and reads the events that come back.
#pragma once

#include <cstring>
#include <vector>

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
#include "tests/desktop/legacy_picture.h"
#include "tests/support/drm_events.h"

namespace flip_rig {

using namespace orv;

constexpr u32 NR_PAGE_FLIP = 0xb0;

class FlipDesktop : public legacy_picture::LegacyDesktop {
 protected:
  static zeduve_device* adev() {
    pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
    void* dv = p ? pci_get_drvdata(p) : nullptr;
    return dv ? drm_to_adev(static_cast<drm_device*>(dv)) : nullptr;
  }

  // On a program thread: a DRM file with a second 1024x768 framebuffer in
  // VRAM, and the CRTC the desktop scans out from (its primary plane shows
  // a framebuffer: the legacy pointer, or the atomic state's).
  void make_second_framebuffer() {
    zeduve_device* a = adev();
    ASSERT_NE(a, nullptr);
    drm_device* dev = adev_to_drm(a);
    file = drm_open_minor(0);   // the primary node, as a program opens it (master)
    ASSERT_NE(file, nullptr);
    drm_crtc* c;
    drm_for_each_crtc(c, dev) if (!crtc && (c->primary->fb || (c->primary->state && c->primary->state->fb))) crtc = c;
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

  std::vector<drm_event_vblank> read_events() { return orvtest::read_vblank_events(file, machine->user_alloc(4096)); }

  int crtc_index() const { return static_cast<int>(to_zeduve_crtc(crtc)->crtc_id); }

  void TearDown() override {
    if (file) machine->run_program([&] { drm_release_file(file); });
  }

  drm_file* file = nullptr;
  drm_crtc* crtc = nullptr;
  u32 fb_id = 0;
  zeduve_bo* second = nullptr;
};

}  // namespace flip_rig
