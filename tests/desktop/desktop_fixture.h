// A simulated machine that starts the driver with a test atomic display in
// place of a GPU's display engine: two CRTCs with a primary and a cursor
// plane each, an HDMI connector (index 0) and a second connector of a type
// the test picks (eDP by default), each reporting the mode list (and the
// EDID, when one is given) the test gives.  Its state operations, check and commit are the atomic helpers;
// dumb buffers are page-backed kernel memory, so the kernel's framebuffer
// window maps real pages.  Tests switch faults on: a refused commit, a
// failing buffer mapping, primary planes that refuse scaling.  The device is
// a GPU device record whose CRTC states are display-manager states; with
// `display_core` set it has a Display Core, whose stand-in streams (one per
// CRTC) record the cursor they are given.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_plane.h"
#include "include/kernel/device.h"
#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"
#include "orvgfx/desktop_state.h"
#include "orvgfx/startup.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace desktoptest {

using namespace orv;

struct test_mode {
  int w, h, hz;
  bool preferred;
  u32 flags;
};

// What the test display offers and what it saw.
struct display_setup {
  int second_type = DRM_MODE_CONNECTOR_eDP;
  drm_connector_status status[2] = {connector_status_disconnected, connector_status_disconnected};
  std::vector<test_mode> modes[2];
  std::vector<u8> edid[2];      // what a probe reads while connected (empty: no EDID)
  bool fail_check = false;      // the mode configuration's check refuses (-22)
  bool fail_vmap = false;       // mapping a buffer into the kernel fails (-12)
  bool refuse_scaling = false;  // primary planes refuse a source of another size (-34)
  int commits = 0;
  // The primary plane states of the last commit, as the driver got them.
  std::vector<drm_plane_state> primaries;
  std::vector<u32> dumb_sizes;
  bool display_core = false;    // the device has a Display Core (the cursor hooks install)
  bool no_stream[2] = {};       // the CRTC drives no Display Core stream
  dc_stream_state streams[2] = {};
};
inline display_setup* setup;

// A mode of w x h at hz with simple blanking, so its refresh is exactly hz.
inline drm_display_mode* make_mode(drm_device* dev, const test_mode& m) {
  drm_display_mode* mode = drm_mode_create(dev);
  mode->h_display = static_cast<u16>(m.w);
  mode->h_sync_start = static_cast<u16>(m.w + 48);
  mode->h_sync_end = static_cast<u16>(m.w + 80);
  mode->h_total = static_cast<u16>(m.w + 200);
  mode->v_display = static_cast<u16>(m.h);
  mode->v_sync_start = static_cast<u16>(m.h + 3);
  mode->v_sync_end = static_cast<u16>(m.h + 8);
  mode->v_total = static_cast<u16>(m.h + 50);
  mode->clock = (m.w + 200) * (m.h + 50) / 10 * m.hz / 100;
  mode->flags = m.flags;
  mode->type = DRM_MODE_TYPE_DRIVER | (m.preferred ? DRM_MODE_TYPE_PREFERRED : 0);
  drm_mode_set_name(mode);
  return mode;
}

// --- objects ---

struct test_display {
  zeduve_device* gpu;
  drm_device* dev;
  device parent;
  drm_crtc crtc[2];
  drm_plane primary[2];
  drm_plane cursor[2];
  drm_encoder encoder[2];
  drm_connector connector[2];
};
inline test_display* disp;

inline int fill_modes(drm_connector* connector, u32, u32) {
  const int i = connector == &disp->connector[0] ? 0 : 1;
  drm_display_mode *mode, *t;
  list_for_each_entry_safe(mode, t, &connector->modes, head) {
    list_del(&mode->head);
    drm_mode_destroy(connector->dev, mode);
  }
  // A status the probe finds changed counts as a change of the connector,
  // as the probe helpers' detection counts it.
  if (connector->status != setup->status[i]) connector->epoch_counter++;
  connector->status = setup->status[i];
  const bool connected = connector->status != connector_status_disconnected;  // or cannot tell
  const edid* e = connected && !setup->edid[i].empty() ? reinterpret_cast<const edid*>(setup->edid[i].data()) : nullptr;
  if (e || connector->edid_blob_ptr) (void)drm_connector_update_edid_property(connector, e);
  if (!connected) return 0;
  int n = 0;
  for (const test_mode& m : setup->modes[i]) {
    list_add_tail(&make_mode(connector->dev, m)->head, &connector->modes);
    n++;
  }
  return n;
}

inline int plane_check(drm_plane* plane, drm_atomic_state* state) {
  drm_plane_state* s = drm_atomic_get_new_plane_state(state, plane);
  if (!setup->refuse_scaling || !s->crtc || plane->type != DRM_PLANE_TYPE_PRIMARY) return 0;
  drm_crtc_state* cs = drm_atomic_get_new_crtc_state(state, s->crtc);
  return drm_atomic_helper_check_plane_state(s, cs, DRM_PLANE_HELPER_NO_SCALING, DRM_PLANE_HELPER_NO_SCALING, false,
                                             false);
}
inline void plane_update(drm_plane* plane, drm_atomic_state* state) {
  if (plane->type == DRM_PLANE_TYPE_PRIMARY) setup->primaries.push_back(*drm_atomic_get_new_plane_state(state, plane));
}
inline void plane_disable(drm_plane*, drm_atomic_state*) {}
inline constexpr drm_plane_helper_funcs kPlaneHelpers = {
    .atomic_check = plane_check, .atomic_update = plane_update, .atomic_disable = plane_disable};
inline void crtc_enable(drm_crtc*, drm_atomic_state*) {}
inline void crtc_disable(drm_crtc*, drm_atomic_state*) {}
inline constexpr drm_crtc_helper_funcs kCrtcHelpers = {.atomic_enable = crtc_enable, .atomic_disable = crtc_disable};
inline drm_encoder* best_encoder(drm_connector* connector) { return drm_crtc_helper_single_encoder(connector); }
inline constexpr drm_connector_helper_funcs kConnectorHelpers = {.best_encoder = best_encoder};
inline constexpr drm_encoder_funcs kEncoderFuncs = {.destroy = drm_encoder_cleanup};

// CRTC states carry the CRTC's Display Core stream, as the display manager's do.
inline dc_stream_state* stream_of(drm_crtc* crtc) {
  const int i = crtc == &disp->crtc[0] ? 0 : 1;
  return setup->no_stream[i] ? nullptr : &setup->streams[i];
}
inline void dm_crtc_reset(drm_crtc* crtc) {
  auto* state = static_cast<dm_crtc_state*>(kzalloc(sizeof(dm_crtc_state), GFP_KERNEL));
  if (crtc->state) crtc->funcs->atomic_destroy_state(crtc, crtc->state);
  drm_atomic_helper_crtc_reset_base(crtc, state ? &state->base : nullptr);
  if (state) state->stream = stream_of(crtc);
}
inline drm_crtc_state* dm_crtc_duplicate(drm_crtc* crtc) {
  auto* state = static_cast<dm_crtc_state*>(kzalloc(sizeof(dm_crtc_state), GFP_KERNEL));
  if (!state) return nullptr;
  drm_atomic_helper_crtc_duplicate_state_base(crtc, &state->base);
  state->stream = stream_of(crtc);
  return &state->base;
}
inline void dm_crtc_destroy(drm_crtc*, drm_crtc_state* state) {
  drm_atomic_helper_crtc_destroy_state_base(state);
  kfree(to_dm_crtc_state(state));
}
inline constexpr drm_crtc_funcs kCrtcFuncs = {.reset = dm_crtc_reset,
                                              .destroy = drm_crtc_cleanup,
                                              .page_flip = drm_atomic_helper_page_flip,
                                              .atomic_duplicate_state = dm_crtc_duplicate,
                                              .atomic_destroy_state = dm_crtc_destroy};
inline constexpr drm_plane_funcs kPlaneFuncs = {.update_plane = drm_atomic_helper_update_plane,
                                                .disable_plane = drm_atomic_helper_disable_plane,
                                                .destroy = drm_plane_cleanup,
                                                .reset = drm_atomic_helper_plane_reset,
                                                .atomic_duplicate_state = drm_atomic_helper_plane_duplicate_state,
                                                .atomic_destroy_state = drm_atomic_helper_plane_destroy_state};
inline constexpr drm_connector_funcs kConnectorFuncs = {
    .reset = drm_atomic_helper_connector_reset,
    .fill_modes = fill_modes,
    .destroy = drm_connector_cleanup,
    .atomic_duplicate_state = drm_atomic_helper_connector_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_connector_destroy_state};

inline int config_check(drm_device* dev, drm_atomic_state* state) {
  if (setup->fail_check) return -EINVAL;
  return drm_atomic_helper_check(dev, state);
}
inline int config_commit(drm_device* dev, drm_atomic_state* state, bool nonblock) {
  const int r = drm_atomic_helper_commit(dev, state, nonblock);
  if (!r) setup->commits++;
  return r;
}
inline constexpr drm_mode_config_funcs kConfigFuncs = {
    .fb_create = drm_gem_fb_create, .atomic_check = config_check, .atomic_commit = config_commit};

// Dumb buffers: page-backed kernel memory.
struct test_bo {
  drm_gem_object base;
  void* memory;
};
inline void bo_free(drm_gem_object* obj) {
  auto* bo = container_of(obj, test_bo, base);
  drm_gem_object_release(obj);
  vfree(bo->memory);
  kfree(bo);
}
inline int bo_vmap(drm_gem_object* obj, dma_buf_map* map) {
  if (setup->fail_vmap) return -ENOMEM;
  map->vaddr = static_cast<u32>(reinterpret_cast<uintptr_t>(container_of(obj, test_bo, base)->memory));
  map->is_iomem = 0;
  return 0;
}
inline constexpr drm_gem_object_funcs kBoFuncs = {.free = bo_free, .vmap = bo_vmap};
inline int dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  args->pitch = args->width * ((args->bpp + 7) / 8);
  args->size = (u64{args->pitch} * args->height + 4095) & ~u64{4095};
  setup->dumb_sizes.push_back(static_cast<u32>(args->size));
  auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
  if (!bo) return -ENOMEM;
  bo->memory = vzalloc(static_cast<size_t>(args->size));
  if (!bo->memory) {
    kfree(bo);
    return -ENOMEM;
  }
  bo->base.funcs = &kBoFuncs;
  drm_gem_private_object_init(dev, &bo->base, static_cast<size_t>(args->size));
  const int r = drm_gem_handle_create(file, &bo->base, &args->handle);
  drm_gem_object_put(&bo->base);
  return r;
}

inline constexpr drm_driver kDriver = {
    .dumb_create = dumb_create,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "desktoptest",
    .desc = "desktop test display",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_ATOMIC,
};

inline constexpr u32 kFormats[] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888};
inline constexpr u32 kCursorFormats[] = {DRM_FORMAT_ARGB8888};

// The display device, built on the start-up thread after the init functions.
inline drm_device* build_display() {
  disp = static_cast<test_display*>(kzalloc(sizeof(test_display), GFP_KERNEL));
  device_initialize(&disp->parent);
  disp->parent.init_name = "0000:02:00.0";
  auto* gpu = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
  drm_device* dev = &gpu->ddev;
  if (drm_dev_init(dev, &kDriver, &disp->parent)) return nullptr;
  drmm_add_final_kfree(dev, gpu);
  mutex_init(&gpu->dm.dc_lock);
  // The cursor hooks only test whether there is a Display Core.
  static unsigned char display_core_token;
  if (setup->display_core) gpu->dm.dc = reinterpret_cast<struct dc*>(&display_core_token);
  disp->gpu = gpu;
  disp->dev = dev;
  if (drm_mode_config_init(dev)) return nullptr;
  dev->mode_config.funcs = &kConfigFuncs;
  dev->mode_config.min_width = 1;
  dev->mode_config.min_height = 1;
  dev->mode_config.max_width = 8192;
  dev->mode_config.max_height = 8192;
  for (int i = 0; i < 2; i++) {
    (void)drm_universal_plane_init(dev, &disp->primary[i], 3, &kPlaneFuncs, kFormats, 2, nullptr,
                                   DRM_PLANE_TYPE_PRIMARY, nullptr);
    (void)drm_universal_plane_init(dev, &disp->cursor[i], 3, &kPlaneFuncs, kCursorFormats, 1, nullptr,
                                   DRM_PLANE_TYPE_CURSOR, nullptr);
    drm_plane_helper_add(&disp->primary[i], &kPlaneHelpers);
    drm_plane_helper_add(&disp->cursor[i], &kPlaneHelpers);
    (void)drm_crtc_init_with_planes(dev, &disp->crtc[i], &disp->primary[i], &disp->cursor[i], &kCrtcFuncs, nullptr);
    drm_crtc_helper_add(&disp->crtc[i], &kCrtcHelpers);
  }
  const int types[2] = {DRM_MODE_CONNECTOR_HDMIA, setup->second_type};
  const int enc[2] = {DRM_MODE_ENCODER_TMDS,
                      setup->second_type == DRM_MODE_CONNECTOR_HDMIA ? DRM_MODE_ENCODER_TMDS : DRM_MODE_ENCODER_LVDS};
  for (int i = 0; i < 2; i++) {
    (void)drm_encoder_init(dev, &disp->encoder[i], &kEncoderFuncs, enc[i], nullptr);
    disp->encoder[i].possible_crtcs = 3;
    (void)drm_connector_init(dev, &disp->connector[i], &kConnectorFuncs, types[i]);
    (void)drm_connector_attach_encoder(&disp->connector[i], &disp->encoder[i]);
    drm_connector_helper_add(&disp->connector[i], &kConnectorHelpers);
  }
  drm_mode_config_reset(dev);
  if (drm_dev_register(dev, 0)) return nullptr;
  return dev;
}

inline size_t count_of(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
  return n;
}

// The machine, started with the test display in place of the GPU's.
class DesktopTest : public ::testing::Test {
 public:
  display_setup disp_setup;
  sim::MachineConfig config;
  std::unique_ptr<orvtest::Machine> machine;

  DesktopTest() {
    setup = &disp_setup;
    config.boot_framebuffer_in_ram = true;
  }

  // A monitor on HDMI offering these modes.
  void hdmi(std::vector<test_mode> modes) {
    disp_setup.status[0] = connector_status_connected;
    disp_setup.modes[0] = std::move(modes);
  }
  void second(std::vector<test_mode> modes) {
    disp_setup.status[1] = connector_status_connected;
    disp_setup.modes[1] = std::move(modes);
  }

  // Boots with the command line ("-force" is added): the init sequence
  // hands the desktop to the test display.
  int32_t boot(const std::string& options = "", bool with_display = true) {
    machine = std::make_unique<orvtest::Machine>(config);
    display_device_hook = with_display ? build_display : nullptr;
    const std::string cmdline = "-force" + (options.empty() ? "" : " " + options);
    return machine->boot(cmdline.c_str());
  }

  std::string board() const { return machine->board(); }

  // Calls the service from a program with buffers in its memory.
  int32_t call(u32 code, const void* in, u32 in_size, void* out, u32 out_size) {
    int32_t r = 0;
    machine->run_program([&] { r = machine->call_service("DISPLAY", code, in, in_size, out, out_size); });
    return r;
  }
  int32_t version(u32* v) { return call(0, nullptr, 0, v, 4); }
  int32_t set_mode(u32 w, u32 h, u32 hz) {
    const u32 rec[4] = {w, h, 32, hz};
    return call(2, rec, 16, nullptr, 0);
  }

  // Runs fn on a kernel thread (driver calls that need an OS thread).
  void kernel(orvtest::CallRef<void()> fn) { machine->run_kernel(fn); }

  const os::framebuffer_record* fb_record() {
    return os::os_ptr<const os::framebuffer_record>(machine->display()->framebuffer);
  }
};

}  // namespace desktoptest
