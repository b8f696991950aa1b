// A test atomic driver built on the atomic helpers: N CRTCs (1 to 6), each
// with a primary and a cursor plane, a TMDS encoder and an HDMI connector.
// Its state operations are the default state helpers, its check and commit
// the helper check and commit; every helper-table hook it is called through
// is recorded in order, so tests see what the commit machinery ran.
#pragma once

#include <string>
#include <vector>

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_vblank.h"
#include "tests/kms/kms_fixture.h"

namespace helpertest {

using namespace orv;

constexpr int kMaxCrtcs = 6;

struct hook_log {
  std::vector<std::string> calls;
  bool hold_events = false;  // atomic_flush keeps the flip event back
  drm_pending_vblank_event* held[kMaxCrtcs] = {};
  drm_encoder* forced_encoder[kMaxCrtcs] = {};  // connector i's best encoder when set
  bool plane_scale_check = false;                // primary planes refuse scaling
  bool async_in_place = true;                    // plane_async_update updates the current state
  void add(const char* what, unsigned int index) { calls.push_back(std::string(what) + std::to_string(index)); }
};
inline hook_log* hlog;

// --- helper tables ---

inline void crtc_atomic_enable(drm_crtc* crtc, drm_atomic_state*) { hlog->add("crtc_enable", crtc->index); }
inline void crtc_atomic_disable(drm_crtc* crtc, drm_atomic_state*) { hlog->add("crtc_disable", crtc->index); }
inline void crtc_mode_set_nofb(drm_crtc* crtc) { hlog->add("crtc_mode_set_nofb", crtc->index); }
inline void crtc_atomic_begin(drm_crtc* crtc, drm_atomic_state*) { hlog->add("crtc_begin", crtc->index); }
inline void crtc_atomic_flush(drm_crtc* crtc, drm_atomic_state* state) {
  hlog->add("crtc_flush", crtc->index);
  // Called without a state when all planes of the CRTC are switched off.
  drm_crtc_state* s = state ? drm_atomic_get_new_crtc_state(state, crtc) : nullptr;
  if (hlog->hold_events && s && s->event) {
    hlog->held[crtc->index] = s->event;
    s->event = nullptr;
  }
}
inline constexpr drm_crtc_helper_funcs kCrtcHelpers = {.mode_set_nofb = crtc_mode_set_nofb,
                                                       .atomic_begin = crtc_atomic_begin,
                                                       .atomic_flush = crtc_atomic_flush,
                                                       .atomic_enable = crtc_atomic_enable,
                                                       .atomic_disable = crtc_atomic_disable};

inline int plane_atomic_check(drm_plane* plane, drm_atomic_state* state) {
  drm_plane_state* s = drm_atomic_get_new_plane_state(state, plane);
  if (!hlog->plane_scale_check || !s->crtc) return 0;
  drm_crtc_state* cs = drm_atomic_get_new_crtc_state(state, s->crtc);
  return drm_atomic_helper_check_plane_state(s, cs, DRM_PLANE_HELPER_NO_SCALING, DRM_PLANE_HELPER_NO_SCALING,
                                             false, false);
}
inline void plane_atomic_update(drm_plane* plane, drm_atomic_state*) { hlog->add("plane_update", plane->index); }
inline void plane_atomic_disable(drm_plane* plane, drm_atomic_state*) { hlog->add("plane_disable", plane->index); }
inline constexpr drm_plane_helper_funcs kPlaneHelpers = {.atomic_check = plane_atomic_check,
                                                         .atomic_update = plane_atomic_update,
                                                         .atomic_disable = plane_atomic_disable};

// An asynchronous update as the helpers want it: the plane's current state
// takes the new position and framebuffer in place, and the new state is left
// holding the old framebuffer for its clean-up. With async_in_place false the
// update only records itself.
inline int plane_async_check(drm_plane*, drm_atomic_state*) { return 0; }
inline void plane_async_update(drm_plane* plane, drm_atomic_state* state) {
  hlog->add("plane_async_update", plane->index);
  if (!hlog->async_in_place) return;
  drm_plane_state* ns = drm_atomic_get_new_plane_state(state, plane);
  drm_plane_state* cur = plane->state;
  cur->crtc_x = ns->crtc_x, cur->crtc_y = ns->crtc_y;
  cur->src_x = ns->src_x, cur->src_y = ns->src_y;
  drm_framebuffer* fb = cur->fb;
  cur->fb = ns->fb;
  ns->fb = fb;
}
inline constexpr drm_plane_helper_funcs kAsyncPlaneHelpers = {.atomic_check = plane_atomic_check,
                                                              .atomic_update = plane_atomic_update,
                                                              .atomic_disable = plane_atomic_disable,
                                                              .atomic_async_check = plane_async_check,
                                                              .atomic_async_update = plane_async_update};

inline void encoder_atomic_enable(drm_encoder* e, drm_atomic_state*) { hlog->add("encoder_enable", e->index); }
inline void encoder_atomic_disable(drm_encoder* e, drm_atomic_state*) { hlog->add("encoder_disable", e->index); }
inline void encoder_mode_set(drm_encoder* e, drm_crtc_state*, drm_connector_state*) {
  hlog->add("encoder_mode_set", e->index);
}
inline constexpr drm_encoder_helper_funcs kEncoderHelpers = {.atomic_mode_set = encoder_mode_set,
                                                             .atomic_disable = encoder_atomic_disable,
                                                             .atomic_enable = encoder_atomic_enable};

inline drm_encoder* connector_best_encoder(drm_connector* connector) {
  if (hlog->forced_encoder[connector->index]) return hlog->forced_encoder[connector->index];
  return drm_crtc_helper_single_encoder(connector);
}
inline constexpr drm_connector_helper_funcs kConnectorHelpers = {.best_encoder = connector_best_encoder};

// --- object funcs: the default state helpers ---

inline constexpr drm_crtc_funcs kCrtcFuncs = {.reset = drm_atomic_helper_crtc_reset,
                                              .destroy = drm_crtc_cleanup,
                                              .page_flip = drm_atomic_helper_page_flip,
                                              .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
                                              .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state};
inline constexpr drm_plane_funcs kPlaneFuncs = {.update_plane = drm_atomic_helper_update_plane,
                                                .disable_plane = drm_atomic_helper_disable_plane,
                                                .destroy = drm_plane_cleanup,
                                                .reset = drm_atomic_helper_plane_reset,
                                                .atomic_duplicate_state = drm_atomic_helper_plane_duplicate_state,
                                                .atomic_destroy_state = drm_atomic_helper_plane_destroy_state};
inline constexpr drm_connector_funcs kConnectorFuncs = {
    .reset = drm_atomic_helper_connector_reset,
    .fill_modes = kmstest::connector_fill_modes,
    .destroy = drm_connector_cleanup,
    .atomic_duplicate_state = drm_atomic_helper_connector_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_connector_destroy_state};
inline constexpr drm_mode_config_funcs kConfigFuncs = {.fb_create = kmstest::test_fb_create,
                                                       .atomic_check = drm_atomic_helper_check,
                                                       .atomic_commit = drm_atomic_helper_commit};

inline constexpr drm_driver kDriver = {
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "helpertest",
    .desc = "atomic helper test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_ATOMIC,
};

struct helper_display {
  int n;
  drm_crtc crtc[kMaxCrtcs];
  drm_plane primary[kMaxCrtcs];
  drm_plane cursor[kMaxCrtcs];
  drm_encoder encoder[kMaxCrtcs];
  drm_connector connector[kMaxCrtcs];
};

// 1920x1080 at 60 Hz (CEA timing).
inline drm_display_mode mode_1080p() {
  drm_display_mode m{};
  m.clock = 148500;
  m.h_display = 1920, m.h_sync_start = 2008, m.h_sync_end = 2052, m.h_total = 2200;
  m.v_display = 1080, m.v_sync_start = 1084, m.v_sync_end = 1089, m.v_total = 1125;
  m.flags = 0x5;  // +hsync +vsync
  drm_mode_set_name(&m);
  return m;
}

// Builds the display on a device made by the caller, resets every object's
// state and registers the device; more objects can be made by `extra` just
// before the reset.
inline void build_display(drm_device* dev, helper_display* hd, int n, void (*extra)(drm_device*, void*) = nullptr,
                          void* extra_data = nullptr) {
  hd->n = n;
  dev->mode_config.funcs = &kConfigFuncs;
  const u32 all = (1u << n) - 1;
  for (int i = 0; i < n; i++) {
    (void)drm_universal_plane_init(dev, &hd->primary[i], 1u << i, &kPlaneFuncs, kmstest::kFormats, 3, nullptr,
                                   DRM_PLANE_TYPE_PRIMARY, nullptr);
    (void)drm_universal_plane_init(dev, &hd->cursor[i], 1u << i, &kPlaneFuncs, kmstest::kCursorFormats, 1, nullptr,
                                   DRM_PLANE_TYPE_CURSOR, nullptr);
    drm_plane_helper_add(&hd->primary[i], &kPlaneHelpers);
    drm_plane_helper_add(&hd->cursor[i], &kPlaneHelpers);
    (void)drm_crtc_init_with_planes(dev, &hd->crtc[i], &hd->primary[i], &hd->cursor[i], &kCrtcFuncs, nullptr);
    drm_crtc_helper_add(&hd->crtc[i], &kCrtcHelpers);
  }
  for (int i = 0; i < n; i++) {
    (void)drm_encoder_init(dev, &hd->encoder[i], &kmstest::kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr);
    hd->encoder[i].possible_crtcs = all;
    drm_encoder_helper_add(&hd->encoder[i], &kEncoderHelpers);
    (void)drm_connector_init(dev, &hd->connector[i], &kConnectorFuncs, DRM_MODE_CONNECTOR_HDMIA);
    (void)drm_connector_attach_encoder(&hd->connector[i], &hd->encoder[i]);
    drm_connector_helper_add(&hd->connector[i], &kConnectorHelpers);
  }
  if (extra) extra(dev, extra_data);
  drm_mode_config_reset(dev);
  (void)drm_dev_register(dev, 0);
}

// Fills a transaction that lights CRTC i with the mode, connector i and the
// framebuffer on its primary plane.
inline int light(drm_atomic_state* s, helper_display* hd, int i, const drm_display_mode* mode,
                 drm_framebuffer* fb) {
  drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &hd->crtc[i]);
  if (IS_ERR(cs)) return PTR_ERR(cs);
  int ret = drm_atomic_set_crtc_mode(cs, mode);
  if (ret) return ret;
  cs->active = mode != nullptr;
  drm_connector_state* conn = drm_atomic_get_connector_state(s, &hd->connector[i]);
  if (IS_ERR(conn)) return PTR_ERR(conn);
  ret = drm_atomic_link_connector_to_crtc(conn, mode ? &hd->crtc[i] : nullptr);
  if (ret) return ret;
  drm_plane_state* ps = drm_atomic_get_plane_state(s, &hd->primary[i]);
  if (IS_ERR(ps)) return PTR_ERR(ps);
  ret = drm_atomic_link_plane_to_crtc(ps, mode ? &hd->crtc[i] : nullptr);
  if (ret) return ret;
  drm_atomic_set_plane_fb(ps, mode ? fb : nullptr);
  ps->crtc_x = ps->crtc_y = 0;
  ps->crtc_w = mode ? mode->h_display : 0;
  ps->crtc_h = mode ? mode->v_display : 0;
  ps->src_x = ps->src_y = 0;
  ps->src_w = ps->crtc_w << 16;
  ps->src_h = ps->crtc_h << 16;
  return 0;
}

// A page flip of CRTC i's primary plane to fb.
inline int flip(drm_atomic_state* s, helper_display* hd, int i, drm_framebuffer* fb) {
  drm_plane_state* ps = drm_atomic_get_plane_state(s, &hd->primary[i]);
  if (IS_ERR(ps)) return PTR_ERR(ps);
  drm_atomic_set_plane_fb(ps, fb);
  s->allow_modeset = false;
  return 0;
}

inline drm_framebuffer* make_fb(drm_device* dev, u32 w, u32 h) {
  drm_mode_fb_cmd2 cmd{};
  cmd.width = w, cmd.height = h, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = w * 4;
  return kmstest::test_fb_create(dev, nullptr, &cmd);
}

}  // namespace helpertest
