// The helper tables through which display drivers plug into the atomic and
// legacy mode-setting helpers, the probe helpers and the commit machinery.
// One constant table per kind of object, attached to the object's
// `helper_private` pointer with the setters at the end.  Every slot is
// optional unless the calling helper says otherwise; an empty slot takes the
// caller's fallback.  All slots run in thread context and may sleep unless a
// line says otherwise.
#pragma once

#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_plane.h"

namespace orv {

struct drm_atomic_state;
struct drm_crtc_state;
struct drm_plane_state;
struct drm_connector_state;
struct drm_framebuffer;
struct drm_modeset_acquire_ctx;
struct drm_writeback_connector;
struct drm_writeback_job;

struct drm_crtc_helper_funcs {
  // 0: legacy DPMS (0 on, 3 off); last fallback when a commit disables the CRTC.
  void (*dpms)(drm_crtc* crtc, int mode);
  // 1: before a legacy mode set (required there); disable fallback of a commit.
  void (*prepare)(drm_crtc* crtc);
  // 2: after a legacy mode set (required there); enable fallback of a commit.
  void (*commit)(drm_crtc* crtc);
  // 3: may the CRTC drive the mode at all; no locks beyond the caller's.
  drm_mode_status (*mode_valid)(drm_crtc* crtc, const drm_display_mode* mode);
  // 4: adjust the timings for the hardware; false refuses the mode.
  bool (*mode_fixup)(drm_crtc* crtc, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
  // 5: legacy mode set (required there); 0 on success.
  int (*mode_set)(drm_crtc* crtc, drm_display_mode* mode, drm_display_mode* adjusted_mode, int x, int y,
                  drm_framebuffer* old_fb);
  // 6: program the timings of the new state, framebuffer aside; commit phase.
  void (*mode_set_nofb)(drm_crtc* crtc);
  // 7: legacy scan-out address update; 0 or an error.
  int (*mode_set_base)(drm_crtc* crtc, int x, int y, drm_framebuffer* old_fb);
  // 8: not called by the helpers.
  int (*mode_set_base_atomic)(drm_crtc* crtc, drm_framebuffer* fb, int x, int y, int enter);
  // 9: turn the CRTC off.
  void (*disable)(drm_crtc* crtc);
  // 10: check the CRTC's new state; all modeset locks of the state held.
  int (*atomic_check)(drm_crtc* crtc, drm_atomic_state* state);
  // 11: start of the plane updates; the state is none when planes are only disabled.
  void (*atomic_begin)(drm_crtc* crtc, drm_atomic_state* state);
  // 12: end of the plane updates; the state may be none.
  void (*atomic_flush)(drm_crtc* crtc, drm_atomic_state* state);
  // 13: turn the CRTC on with its new state.
  void (*atomic_enable)(drm_crtc* crtc, drm_atomic_state* state);
  // 14: turn the CRTC off; the old state is in the atomic state.
  void (*atomic_disable)(drm_crtc* crtc, drm_atomic_state* state);
  // 15: scan-out position for vblank timestamps; may run in interrupt context.
  bool (*get_scanout_position)(drm_crtc* crtc, bool in_vblank_irq, int* vpos, int* hpos, s64* stime, s64* etime,
                               const drm_display_mode* mode);
};

struct drm_plane_helper_funcs {
  // 0: pin and fence the new framebuffer; absent: the GEM preparation.
  int (*prepare_fb)(drm_plane* plane, drm_plane_state* new_state);
  // 1: undo prepare_fb for a state that is done with.
  void (*cleanup_fb)(drm_plane* plane, drm_plane_state* old_state);
  // 2: check the plane's new state; all modeset locks of the state held.
  int (*atomic_check)(drm_plane* plane, drm_atomic_state* state);
  // 3: program the new plane state between atomic_begin and atomic_flush.
  void (*atomic_update)(drm_plane* plane, drm_atomic_state* state);
  // 4: turn the plane off; the state may be none.
  void (*atomic_disable)(drm_plane* plane, drm_atomic_state* state);
  // 5: may this update go out asynchronously.
  int (*atomic_async_check)(drm_plane* plane, drm_atomic_state* state);
  // 6: asynchronous update; changes the current plane state in place.
  void (*atomic_async_update)(drm_plane* plane, drm_atomic_state* state);
};

struct drm_encoder_helper_funcs {
  // 0: legacy DPMS; last fallback when a commit disables the encoder.
  void (*dpms)(drm_encoder* encoder, int mode);
  // 1: may the encoder drive the mode.
  drm_mode_status (*mode_valid)(drm_encoder* encoder, const drm_display_mode* mode);
  // 2: adjust the timings (used when atomic_check is absent); false refuses.
  bool (*mode_fixup)(drm_encoder* encoder, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
  // 3: before a legacy mode set; disable fallback when the connector keeps a CRTC.
  void (*prepare)(drm_encoder* encoder);
  // 4: after a legacy mode set; last enable fallback of a commit.
  void (*commit)(drm_encoder* encoder);
  // 5: program the mode; used by a commit when atomic_mode_set is absent.
  void (*mode_set)(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode);
  // 6: program the mode from the new CRTC and connector states.
  void (*atomic_mode_set)(drm_encoder* encoder, drm_crtc_state* crtc_state, drm_connector_state* conn_state);
  // 7: not called by the helpers.
  drm_connector_status (*detect)(drm_encoder* encoder, drm_connector* connector);
  // 8: turn the encoder off within a commit.
  void (*atomic_disable)(drm_encoder* encoder, drm_atomic_state* state);
  // 9: turn the encoder on within a commit.
  void (*atomic_enable)(drm_encoder* encoder, drm_atomic_state* state);
  // 10: turn the encoder off.
  void (*disable)(drm_encoder* encoder);
  // 11: turn the encoder on.
  void (*enable)(drm_encoder* encoder);
  // 12: check the encoder against the new CRTC and connector states.
  int (*atomic_check)(drm_encoder* encoder, drm_crtc_state* crtc_state, drm_connector_state* conn_state);
};

struct drm_connector_helper_funcs {
  // 0: add the sink's modes to the probed list (required by probing); the
  //    number added.  Mode-configuration mutex held.
  int (*get_modes)(drm_connector* connector);
  // 1: detect within an acquire context; status, or an error (-35: back off).
  int (*detect_ctx)(drm_connector* connector, drm_modeset_acquire_ctx* ctx, bool force);
  // 2: may the connector carry the mode.
  drm_mode_status (*mode_valid)(drm_connector* connector, drm_display_mode* mode);
  // 3: mode_valid within an acquire context; 0 or an error, status in *status.
  int (*mode_valid_ctx)(drm_connector* connector, drm_display_mode* mode, drm_modeset_acquire_ctx* ctx,
                        drm_mode_status* status);
  // 4: the encoder to route the connector to, or none.
  drm_encoder* (*best_encoder)(drm_connector* connector);
  // 5: as best_encoder for the connector's new state, or none.
  drm_encoder* (*atomic_best_encoder)(drm_connector* connector, drm_atomic_state* state);
  // 6: check the connector's new state; all modeset locks of the state held.
  int (*atomic_check)(drm_connector* connector, drm_atomic_state* state);
  // 7: queue a writeback job of the new state.
  void (*atomic_commit)(drm_connector* connector, drm_atomic_state* state);
  // 8, 9: writeback job preparation and cleanup, called by the writeback code.
  int (*prepare_writeback_job)(drm_writeback_connector* connector, drm_writeback_job* job);
  void (*cleanup_writeback_job)(drm_writeback_connector* connector, drm_writeback_job* job);
};

struct drm_mode_config_helper_funcs {
  // 0: replaces the default commit tail; runs on the commit's worker or caller.
  void (*atomic_commit_tail)(drm_atomic_state* state);
  // 1: last step of the commit setup; 0 or an error.
  int (*atomic_commit_setup)(drm_atomic_state* state);
};

inline void drm_crtc_helper_add(drm_crtc* crtc, const drm_crtc_helper_funcs* funcs) { crtc->helper_private = funcs; }
inline void drm_plane_helper_add(drm_plane* plane, const drm_plane_helper_funcs* funcs) {
  plane->helper_private = funcs;
}
inline void drm_encoder_helper_add(drm_encoder* encoder, const drm_encoder_helper_funcs* funcs) {
  encoder->helper_private = funcs;
}
inline void drm_connector_helper_add(drm_connector* connector, const drm_connector_helper_funcs* funcs) {
  connector->helper_private = funcs;
}
inline void drm_mode_config_helper_add(drm_device* dev, const drm_mode_config_helper_funcs* funcs) {
  dev->mode_config.helper_private = funcs;
}

// The tables attached to an object, or none.
inline const drm_mode_config_helper_funcs* drm_mode_config_helper_funcs_of(const drm_device* dev) {
  return static_cast<const drm_mode_config_helper_funcs*>(dev->mode_config.helper_private);
}
inline const drm_crtc_helper_funcs* drm_crtc_helper_funcs_of(const drm_crtc* crtc) {
  return static_cast<const drm_crtc_helper_funcs*>(crtc->helper_private);
}
inline const drm_plane_helper_funcs* drm_plane_helper_funcs_of(const drm_plane* plane) {
  return static_cast<const drm_plane_helper_funcs*>(plane->helper_private);
}
inline const drm_encoder_helper_funcs* drm_encoder_helper_funcs_of(const drm_encoder* encoder) {
  return static_cast<const drm_encoder_helper_funcs*>(encoder->helper_private);
}
inline const drm_connector_helper_funcs* drm_connector_helper_funcs_of(const drm_connector* connector) {
  return static_cast<const drm_connector_helper_funcs*>(connector->helper_private);
}

}  // namespace orv
