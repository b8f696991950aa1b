// A program that drives the display itself: it opens the primary DRM node
// (the first file there is the device's master), finds the CRTC the desktop
// scans out from and makes framebuffers of that CRTC's size in VRAM, then
// waits for vblanks, queues vblank events and flips between its
// framebuffers, reading the events back as a program does.  Every call but
// close() runs on the program's own OS thread.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/uapi/drm_mode.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/drm_events.h"

namespace orvtest {

struct DisplayProgram {
  static constexpr orv::u32 NR_WAIT_VBLANK = 0x3a, NR_SET_PROPERTY = 0xab, NR_PAGE_FLIP = 0xb0;

  sim::Machine& m;
  orv::drm_file* file = nullptr;
  orv::drm_crtc* crtc = nullptr;
  std::vector<orv::u32> fb_ids;   // the program's framebuffers, in the order made
  orv::u32 fb_id = 0;             // the first of them
  // A page of the program's memory for request records and one for the
  // events it reads, taken once by each thread that makes requests (a
  // test may open the file on one program's thread and flip on another's).
  void* record_page = nullptr;
  void* event_page = nullptr;
  uint32_t pages_of = 0;   // the thread they were taken for

  static orv::drm_device* device() {
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    void* dv = p ? orv::pci_get_drvdata(p) : nullptr;
    return static_cast<orv::drm_device*>(dv);
  }

  // The primary node opened, the desktop's CRTC (on, its primary plane
  // showing a framebuffer: the atomic state's, or the legacy pointer on a
  // device without atomic mode setting) and `framebuffers` framebuffers of
  // its mode's size, each where a pin for the display keeps it (CPU-visible,
  // contiguous VRAM), so a flip waits for no copy-engine move.
  void open(int framebuffers = 1) {
    using namespace orv;
    drm_device* dev = device();
    ASSERT_NE(dev, nullptr);
    zeduve_device* a = drm_to_adev(dev);
    file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR_OR_NULL(file));
    const bool atomic = drm_drv_uses_atomic_modeset(dev);
    drm_crtc* c;
    drm_for_each_crtc(c, dev) {
      const bool on = atomic ? c->state && c->state->active && c->primary->state && c->primary->state->fb
                             : c->enabled && c->primary->fb;
      if (!crtc && on) crtc = c;
    }
    ASSERT_NE(crtc, nullptr);
    const drm_display_mode& mode = atomic ? crtc->state->mode : crtc->mode;
    const u32 w = static_cast<u32>(mode.h_display), h = static_cast<u32>(mode.v_display);
    for (int i = 0; i < framebuffers; ++i) {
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
      fb_ids.push_back(cmd.fb_id);
    }
    fb_id = fb_ids.empty() ? 0 : fb_ids.front();
  }
  // Releases the file as the program's end does; from a test's own thread
  // (through a program thread) or from the program's thread itself.
  void close() {
    if (file) orv::drm_release_file(file);
    file = nullptr;
  }

  void take_pages() {
    if (record_page && pages_of == GetPid()) return;
    pages_of = GetPid();
    record_page = m.user_alloc(4096);
    event_page = m.user_alloc(4096);
  }

  template <typename Rec>
  long request(orv::u32 dir, orv::u32 nr, Rec* rec) {
    static_assert(sizeof(Rec) <= 4096);
    take_pages();
    auto* u = static_cast<Rec*>(record_page);
    memcpy(u, rec, sizeof(Rec));
    const long r = orv::drm_ioctl_entry(file, orv::drm_ioc(dir, nr, sizeof(Rec)), orv::user_ptr<void>(u));
    memcpy(rec, u, sizeof(Rec));
    return r;
  }
  orv::u32 crtc_bits() const {
    return (crtc->index << orv::DRM_VBLANK_HIGH_CRTC_SHIFT) & orv::DRM_VBLANK_HIGH_CRTC_MASK;
  }
  // A blocking wait for the next vblank; *seq gets the count it ended on.
  long wait_next(orv::u32* seq) {
    orv::drm_wait_vblank w{};
    w.request.type = orv::DRM_VBLANK_RELATIVE | crtc_bits();
    w.request.sequence = 1;
    const long r = request(orv::DRM_IOC_IN | orv::DRM_IOC_OUT, NR_WAIT_VBLANK, &w);
    *seq = w.reply.sequence;
    return r;
  }
  // An event `ahead` vblanks from now, as a compositor queues one.
  long queue_event(orv::u32 ahead, orv::u64 data) {
    orv::drm_wait_vblank w{};
    w.request.type = orv::DRM_VBLANK_RELATIVE | orv::DRM_VBLANK_EVENT | crtc_bits();
    w.request.sequence = ahead;
    w.request.signal = static_cast<unsigned long>(data);
    return request(orv::DRM_IOC_IN | orv::DRM_IOC_OUT, NR_WAIT_VBLANK, &w);
  }
  // A flip to framebuffer `id` (0: the first) with a completion event.
  long flip(orv::u64 data, orv::u32 id = 0) {
    orv::drm_mode_crtc_page_flip_target pf = {};
    pf.crtc_id = crtc->base.id;
    pf.fb_id = id ? id : fb_id;
    pf.flags = orv::DRM_MODE_PAGE_FLIP_EVENT;
    pf.user_data = data;
    return request(orv::DRM_IOC_IN | orv::DRM_IOC_OUT, NR_PAGE_FLIP, &pf);
  }
  // Sets the DPMS property of every connector the CRTC drives (a master's
  // request): DRM_MODE_DPMS_OFF switches the display off.
  long set_dpms(int mode) {
    orv::drm_device* dev = device();
    long r = -1;
    orv::drm_connector_list_iter it;
    orv::drm_connector* c;
    std::vector<orv::u32> ids;
    orv::drm_connector_list_iter_begin(dev, &it);
    drm_for_each_connector_iter(c, &it) {
      const bool ours = c->state ? c->state->crtc == crtc : c->encoder && c->encoder->crtc == crtc;
      if (ours) ids.push_back(c->base.id);
    }
    orv::drm_connector_list_iter_end(&it);
    for (orv::u32 id : ids) {
      orv::drm_mode_connector_set_property sp = {};
      sp.value = static_cast<orv::u64>(mode);
      sp.prop_id = dev->mode_config.dpms_property->base.id;
      sp.connector_id = id;
      r = request(orv::DRM_IOC_IN | orv::DRM_IOC_OUT, NR_SET_PROPERTY, &sp);
      if (r) break;
    }
    return r;
  }
  std::vector<orv::drm_event_vblank> read_events() {
    take_pages();
    return read_vblank_events(file, event_page);
  }
  // Waits up to `ms` of virtual time for an event of `type`; every event
  // read goes to *got.
  bool event_within(orv::u32 type, int ms, std::vector<orv::drm_event_vblank>* got) {
    const orv::s64 end = orv::ktime_get_ns() + orv::s64(ms) * 1000000;
    while (orv::ktime_get_ns() < end) {
      for (const orv::drm_event_vblank& e : read_events()) {
        got->push_back(e);
        if (e.base.type == type) return true;
      }
      orv::schedule_timeout_uninterruptible(1);
    }
    return false;
  }
};

}  // namespace orvtest
