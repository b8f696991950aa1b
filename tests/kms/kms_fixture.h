// A simulated machine with the runtime up (the connector free work needs the
// system work queue) and a test display on a legacy mode-setting driver: two
// CRTCs, each with a primary and a cursor plane, a TMDS and an LVDS encoder,
// an HDMI and an eDP connector.  Requests go through the dispatcher with
// records in a program's memory, as OrvaleOS programs issue them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/device.h"
#include "include/kernel/init.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace kmstest {

// Mode ioctl numbers that more than one file of this folder issues.
inline constexpr orv::u32 NR_ADDFB = 0xAE, NR_GETPLANE = 0xB6, NR_SETPLANE = 0xB7, NR_ADDFB2 = 0xB8;

using namespace orv;

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

// What the test driver's hooks saw.
struct driver_log {
  int set_configs = 0;
  drm_mode_set last_set{};
  size_t last_set_connectors = 0;
  int probes = 0;
  int updates = 0;
  int disables = 0;
  int fbs_destroyed = 0;
};
inline driver_log* hooks;

inline int crtc_set_config(drm_mode_set* set, drm_modeset_acquire_ctx*) {
  hooks->set_configs++;
  hooks->last_set = *set;
  hooks->last_set_connectors = set->num_connectors;
  return 0;
}
inline constexpr drm_crtc_funcs kCrtcFuncs = {.destroy = drm_crtc_cleanup, .set_config = crtc_set_config};

inline int plane_update(drm_plane*, drm_crtc*, drm_framebuffer*, int, int, unsigned int, unsigned int, u32, u32, u32,
                        u32, drm_modeset_acquire_ctx*) {
  hooks->updates++;
  return 0;
}
inline int plane_disable(drm_plane*, drm_modeset_acquire_ctx*) {
  hooks->disables++;
  return 0;
}
inline constexpr drm_plane_funcs kPlaneFuncs = {
    .update_plane = plane_update, .disable_plane = plane_disable, .destroy = drm_plane_cleanup};
inline constexpr drm_encoder_funcs kEncoderFuncs = {.destroy = drm_encoder_cleanup};

inline int connector_fill_modes(drm_connector* connector, u32, u32) {
  hooks->probes++;
  return 0;
}
inline constexpr drm_connector_funcs kConnectorFuncs = {.fill_modes = connector_fill_modes,
                                                        .destroy = drm_connector_cleanup};

struct test_fb {
  drm_framebuffer base;
};
inline void test_fb_destroy(drm_framebuffer* fb) {
  hooks->fbs_destroyed++;
  drm_framebuffer_cleanup(fb);
  kfree(container_of(fb, test_fb, base));
}
inline int test_fb_create_handle(drm_framebuffer*, drm_file*, unsigned int* handle) {
  *handle = 77;
  return 0;
}
inline constexpr drm_framebuffer_funcs kFbFuncs = {.destroy = test_fb_destroy, .create_handle = test_fb_create_handle};

inline drm_framebuffer* test_fb_create(drm_device* dev, drm_file*, const drm_mode_fb_cmd2* cmd) {
  auto* fb = static_cast<test_fb*>(kzalloc(sizeof(test_fb), GFP_KERNEL));
  fb->base.dev = dev;
  fb->base.format = drm_get_format_info(dev, cmd);
  fb->base.width = cmd->width;
  fb->base.height = cmd->height;
  for (int i = 0; i < 4; i++) {
    fb->base.pitches[i] = cmd->pitches[i];
    fb->base.offsets[i] = cmd->offsets[i];
  }
  fb->base.modifier = cmd->modifier[0];
  const int ret = drm_framebuffer_init(dev, &fb->base, &kFbFuncs);
  if (ret) {
    kfree(fb);
    return ERR_PTR<drm_framebuffer>(ret);
  }
  return &fb->base;
}
inline constexpr drm_mode_config_funcs kConfigFuncs = {.fb_create = test_fb_create};

inline constexpr drm_driver kDriver = {
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "kmstest",
    .desc = "mode-setting test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET,
};

inline constexpr u32 kFormats[] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888, DRM_FORMAT_NV12};
inline constexpr u32 kCursorFormats[] = {DRM_FORMAT_ARGB8888};

struct test_display {
  drm_crtc crtc[2];
  drm_plane primary[2];
  drm_plane cursor[2];
  drm_encoder encoder[2];
  drm_connector connector[2];
};

class KmsTest : public ::testing::Test {
 public:
  orvtest::Machine machine;
  driver_log log;
  device parent{};
  drm_device* dev = nullptr;
  test_display* disp = nullptr;
  bool runtime_ready = false;

  // Runs fn on an OS thread; returns what it added to the board.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_program([&] {
      if (!runtime_ready) {
        ASSERT_EQ(runtime_init(nullptr), 0);
        runtime_ready = true;
      }
      hooks = &log;
      fn();
    });
    return machine.board().substr(before);
  }

  // The device with its mode configuration, not yet registered.
  void make_device(const drm_driver* driver = &kDriver) {
    ASSERT_EQ(drm_core_init(), 0);
    device_initialize(&parent);
    parent.init_name = "0000:01:00.0";
    dev = drm_dev_alloc(driver, &parent);
    ASSERT_FALSE(IS_ERR(dev));
    ASSERT_EQ(drm_mode_config_init(dev), 0);
    dev->mode_config.funcs = &kConfigFuncs;
    dev->mode_config.min_width = 1;
    dev->mode_config.min_height = 1;
    dev->mode_config.max_width = 8192;
    dev->mode_config.max_height = 8192;
  }

  // The test display on the device.
  void make_display() {
    disp = static_cast<test_display*>(kzalloc(sizeof(test_display), GFP_KERNEL));
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(drm_universal_plane_init(dev, &disp->primary[i], 0, &kPlaneFuncs, kFormats, 3, nullptr,
                                         DRM_PLANE_TYPE_PRIMARY, nullptr),
                0);
      ASSERT_EQ(drm_universal_plane_init(dev, &disp->cursor[i], 0, &kPlaneFuncs, kCursorFormats, 1, nullptr,
                                         DRM_PLANE_TYPE_CURSOR, nullptr),
                0);
      ASSERT_EQ(drm_crtc_init_with_planes(dev, &disp->crtc[i], &disp->primary[i], &disp->cursor[i], &kCrtcFuncs,
                                          nullptr),
                0);
    }
    ASSERT_EQ(drm_encoder_init(dev, &disp->encoder[0], &kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr), 0);
    ASSERT_EQ(drm_encoder_init(dev, &disp->encoder[1], &kEncoderFuncs, DRM_MODE_ENCODER_LVDS, nullptr), 0);
    const int types[2] = {DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_eDP};
    for (int i = 0; i < 2; i++) {
      disp->encoder[i].possible_crtcs = 0x3;
      ASSERT_EQ(drm_connector_init(dev, &disp->connector[i], &kConnectorFuncs, types[i]), 0);
      ASSERT_EQ(drm_connector_attach_encoder(&disp->connector[i], &disp->encoder[i]), 0);
    }
  }

  void up() {
    make_device();
    make_display();
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
  }

  void down() {
    if (!dev) return;
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(disp);
    disp = nullptr;
    drm_core_exit();
  }

  // A program's buffer of n bytes, zeroed.
  template <typename T = u8>
  T* user(size_t n) {
    void* p = machine.user_alloc(static_cast<uint32_t>(n));
    memset(p, 0, n);
    return static_cast<T*>(p);
  }
  static u64 addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

  // Issues request nr with a copy of rec in program memory; rec gets the answer.
  template <typename Rec>
  long request(drm_file* file, u32 nr, Rec* rec) {
    auto* u = user<Rec>(sizeof(Rec));
    memcpy(u, rec, sizeof(Rec));
    const long r = drm_ioctl_entry(file, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, nr, sizeof(Rec)), user_ptr<void>(u));
    memcpy(rec, u, sizeof(Rec));
    return r;
  }
};

// One atomic transaction of a test: a fresh acquire context and a state
// that takes its locks through it, and the state dropped with its locks.
inline drm_atomic_state* begin_state(drm_device* dev, drm_modeset_acquire_ctx* ctx) {
  drm_modeset_acquire_init(ctx, 0);
  drm_atomic_state* s = drm_atomic_state_alloc(dev);
  s->acquire_ctx = ctx;
  return s;
}
inline void end_state(drm_atomic_state* s, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state_put(s);
  drm_modeset_drop_locks(ctx);
  drm_modeset_acquire_fini(ctx);
}

}  // namespace kmstest
