// One full atomic check and commit through the helpers, of a mode set
// (1920x1080 on every CRTC, then off again) and of a page flip of every
// CRTC's primary plane, on a driver with 1, 2 and 6 CRTCs.  Reports
// microseconds per commit; both grow about linearly with the CRTCs in the
// state (each brings its commit record, its event and its planes and
// connectors).
#include <stdio.h>

#include <chrono>

#include "bench/bench_status.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/kernel/device.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "include/uapi/drm_mode.h"
#include "sim/machine.h"

namespace {

using namespace orv;
using clock_type = std::chrono::steady_clock;

constexpr drm_driver kDriver = {.name = "atomicbench", .desc = "bench", .date = "20261215",
                                .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_ATOMIC};
constexpr drm_crtc_funcs kCrtcFuncs = {.reset = drm_atomic_helper_crtc_reset,
                                       .destroy = drm_crtc_cleanup,
                                       .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
                                       .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state};
constexpr drm_plane_funcs kPlaneFuncs = {.destroy = drm_plane_cleanup,
                                         .reset = drm_atomic_helper_plane_reset,
                                         .atomic_duplicate_state = drm_atomic_helper_plane_duplicate_state,
                                         .atomic_destroy_state = drm_atomic_helper_plane_destroy_state};
// No modes are listed because nothing here probes: commit() hands its mode straight to the CRTC
// state.
int fill_modes(drm_connector*, u32, u32) { return 0; }
constexpr drm_connector_funcs kConnectorFuncs = {.reset = drm_atomic_helper_connector_reset,
                                                 .fill_modes = fill_modes,
                                                 .destroy = drm_connector_cleanup,
                                                 .atomic_duplicate_state = drm_atomic_helper_connector_duplicate_state,
                                                 .atomic_destroy_state = drm_atomic_helper_connector_destroy_state};
constexpr drm_encoder_funcs kEncoderFuncs = {.destroy = drm_encoder_cleanup};
// Runs when the last reference goes. The clean-up takes the framebuffer off the device's list, so
// it has to come before the memory is freed.
void fb_destroy(drm_framebuffer* fb) {
  drm_framebuffer_cleanup(fb);
  kfree(fb);
}
constexpr drm_framebuffer_funcs kFbFuncs = {.destroy = fb_destroy};
// Both hooks are the stock helpers, so drm_atomic_commit runs the whole helper path with no driver
// code of its own in the timing.
constexpr drm_mode_config_funcs kConfigFuncs = {.atomic_check = drm_atomic_helper_check,
                                                .atomic_commit = drm_atomic_helper_commit};
constexpr u32 kFormats[] = {DRM_FORMAT_XRGB8888};

// The arrays hold six of each object, the largest count main asks for; a larger n in run() needs
// larger arrays here. Object i of each kind belongs to pipe i.
struct display {
  drm_crtc crtc[6];
  drm_plane primary[6];
  drm_encoder encoder[6];
  drm_connector connector[6];
};

// The clock is in kHz: 148,500,000 / (2200 x 1125) gives a refresh of 60 Hz.
drm_display_mode mode_1080p() {
  drm_display_mode m{};
  m.clock = 148500;
  m.h_display = 1920, m.h_sync_start = 2008, m.h_sync_end = 2052, m.h_total = 2200;
  m.v_display = 1080, m.v_sync_start = 1084, m.v_sync_end = 1089, m.v_total = 1125;
  return m;
}

drm_framebuffer* make_fb(drm_device* dev) {
  auto* fb = static_cast<drm_framebuffer*>(kzalloc(sizeof(drm_framebuffer), GFP_KERNEL));
  drm_mode_fb_cmd2 cmd{};
  // Four bytes per XRGB8888 pixel make the pitch 1920 x 4 = 7680. The format must be one from
  // kFormats, or the plane check refuses the framebuffer.
  cmd.width = 1920, cmd.height = 1080, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = 7680;
  // The device and the format have to be filled in before drm_framebuffer_init, which rejects a
  // framebuffer lacking either.
  fb->dev = dev;
  fb->format = drm_get_format_info(dev, &cmd);
  fb->width = cmd.width;
  fb->height = cmd.height;
  fb->pitches[0] = cmd.pitches[0];
  if (drm_framebuffer_init(dev, fb, &kFbFuncs)) return nullptr;
  return fb;
}

// One commit of every CRTC: lit with the mode (or off) or flipped to fb.
int commit(drm_device* dev, display* d, int n, const drm_display_mode* mode, drm_framebuffer* fb, bool flip) {
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  drm_atomic_state* s = drm_atomic_state_alloc(dev);
  // The state getters below take their modeset locks through this context, so it is attached
  // before the first of them.
  s->acquire_ctx = &ctx;
  int ret = 0;
  for (int i = 0; i < n && !ret; i++) {
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &d->primary[i]);
    if (flip) {
      // A flip touches the plane alone. The plane is still linked to its CRTC by an earlier lit
      // commit, and that link brings the CRTC into the state.
      drm_atomic_set_plane_fb(ps, fb);
      // With this off, the check refuses a commit that would turn out to need a full mode set, so
      // the flip figure can't hide one.
      s->allow_modeset = false;
      continue;
    }
    drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &d->crtc[i]);
    // A null mode clears the CRTC's mode. Active has to follow it, since a CRTC that is active
    // without a mode fails the check.
    ret = drm_atomic_set_crtc_mode(cs, mode);
    cs->active = mode != nullptr;
    drm_connector_state* conn = drm_atomic_get_connector_state(s, &d->connector[i]);
    // The chained conditionals keep the first error and skip the later links; the loop condition
    // then ends the walk and the commit is not tried.
    ret = ret ? ret : drm_atomic_link_connector_to_crtc(conn, mode ? &d->crtc[i] : nullptr);
    ret = ret ? ret : drm_atomic_link_plane_to_crtc(ps, mode ? &d->crtc[i] : nullptr);
    // A plane needs both a CRTC and a framebuffer or neither, so this follows the same test on
    // mode as the link above.
    drm_atomic_set_plane_fb(ps, mode ? fb : nullptr);
    ps->crtc_w = mode ? 1920 : 0, ps->crtc_h = mode ? 1080 : 0;
    // Source sizes are 16.16 fixed point: 1920 becomes 1920 x 65536. Source and destination then
    // match and no scaling is asked for.
    ps->src_w = ps->crtc_w << 16, ps->src_h = ps->crtc_h << 16;
  }
  if (!ret) ret = drm_atomic_commit(s);
  // This drops the caller's own reference, which is held whether the commit succeeded or not. The
  // locks go next, because the context may be finished only once it holds none.
  drm_atomic_state_put(s);
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ret;
}

void run(int n) {
  device parent{};
  device_initialize(&parent);
  parent.init_name = "0000:01:00.0";
  drm_device* dev = drm_dev_alloc(&kDriver, &parent);
  if (IS_ERR(dev) || drm_mode_config_init(dev)) return;
  dev->mode_config.funcs = &kConfigFuncs;
  dev->mode_config.max_width = dev->mode_config.max_height = 8192;
  auto* d = static_cast<display*>(kzalloc(sizeof(display), GFP_KERNEL));
  // Each plane comes before its CRTC, which takes it as its primary. CRTCs are numbered in the
  // order they are created, so bit i names CRTC i: the third plane gets mask 4.
  for (int i = 0; i < n; i++) {
    (void)drm_universal_plane_init(dev, &d->primary[i], 1u << i, &kPlaneFuncs, kFormats, 1, nullptr,
                                   DRM_PLANE_TYPE_PRIMARY, nullptr);
    (void)drm_crtc_init_with_planes(dev, &d->crtc[i], &d->primary[i], nullptr, &kCrtcFuncs, nullptr);
  }
  for (int i = 0; i < n; i++) {
    (void)drm_encoder_init(dev, &d->encoder[i], &kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr);
    // Encoder i can drive CRTC i alone and is the one encoder attached to connector i, so the
    // check has a single routing to find.
    d->encoder[i].possible_crtcs = 1u << i;
    (void)drm_connector_init(dev, &d->connector[i], &kConnectorFuncs, DRM_MODE_CONNECTOR_HDMIA);
    (void)drm_connector_attach_encoder(&d->connector[i], &d->encoder[i]);
  }
  // The reset hooks create the first state of each object. They run after all objects exist and
  // before the first commit, which duplicates those states.
  drm_mode_config_reset(dev);
  // Two buffers let consecutive flips change what the plane shows.
  drm_framebuffer* fb[2] = {make_fb(dev), make_fb(dev)};
  const drm_display_mode mode = mode_1080p();
  constexpr int kRounds = 200;
  int failures = 0;
  auto t0 = clock_type::now();
  for (int r = 0; r < kRounds; r++) {
    failures += commit(dev, d, n, &mode, fb[0], false) != 0;
    failures += commit(dev, d, n, nullptr, nullptr, false) != 0;
  }
  // Each round makes two commits, one on and one off, so 200 rounds are averaged over 400.
  const double modeset_us =
      std::chrono::duration<double, std::micro>(clock_type::now() - t0).count() / (2.0 * kRounds);
  // The loop above ended with everything off. Flips need the planes linked to lit CRTCs, so the
  // display is lit once more, outside the timing.
  failures += commit(dev, d, n, &mode, fb[0], false) != 0;
  t0 = clock_type::now();
  for (int r = 0; r < kRounds; r++) failures += commit(dev, d, n, nullptr, fb[r & 1], true) != 0;
  const double flip_us = std::chrono::duration<double, std::micro>(clock_type::now() - t0).count() / kRounds;
  printf("%6d %14.1f %14.1f%s\n", n, modeset_us, flip_us, failures ? "   (some commits failed)" : "");
  // Turning the display off lets the plane states release their framebuffers before the references
  // from make_fb are dropped.
  failures += commit(dev, d, n, nullptr, nullptr, false) != 0;
  if (failures) bench::failed = true;
  drm_framebuffer_put(fb[0]);
  drm_framebuffer_put(fb[1]);
  drm_dev_put(dev);
  // The CRTCs, planes, encoders and connectors live inside this block and the device's clean-up
  // still walks them, so it is freed after the device reference is dropped.
  kfree(d);
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([&] {
    // The DRM core is started only if the runtime came up, since the second call is skipped when
    // the first fails.
    if (runtime_init(nullptr) != 0 || drm_core_init() != 0) {
      bench::failed = true;
      printf("runtime set-up failed\n");
      return;
    }
    printf("atomic check + commit through the helpers, microseconds per commit (blocking, fake vblank)\n");
    printf("%6s %14s %14s\n", "CRTCs", "mode set", "page flip");
    for (int n : {1, 2, 6}) run(n);
    bench::completed = true;
  });
  return bench::exit_code();
}
