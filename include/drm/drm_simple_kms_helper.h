// The simple display pipe: one CRTC, one primary plane and one encoder with
// an optional connector, driven through one table of pipe hooks.  The pipe
// fills every funcs and helper table of the three objects with adapters that
// forward to the hooks or fall back to the atomic defaults.  Also the plain
// encoder initialisation with a destroy-only funcs table.
#pragma once

#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_plane.h"

namespace orv {

struct drm_connector;
struct drm_crtc_state;
struct drm_plane_state;
struct drm_simple_display_pipe;

// Every slot is optional; all run in thread context under the locks of the
// atomic commit that calls them (the vblank slots may run with the vblank
// lock held).
struct drm_simple_display_pipe_funcs {
  drm_mode_status (*mode_valid)(drm_simple_display_pipe* pipe, const drm_display_mode* mode);
  void (*enable)(drm_simple_display_pipe* pipe, drm_crtc_state* crtc_state, drm_plane_state* plane_state);
  void (*disable)(drm_simple_display_pipe* pipe);
  // Only for a visible plane.
  int (*check)(drm_simple_display_pipe* pipe, drm_plane_state* plane_state, drm_crtc_state* crtc_state);
  void (*update)(drm_simple_display_pipe* pipe, drm_plane_state* old_plane_state);
  int (*prepare_fb)(drm_simple_display_pipe* pipe, drm_plane_state* plane_state);
  void (*cleanup_fb)(drm_simple_display_pipe* pipe, drm_plane_state* plane_state);
  int (*enable_vblank)(drm_simple_display_pipe* pipe);
  void (*disable_vblank)(drm_simple_display_pipe* pipe);
  void (*reset_crtc)(drm_simple_display_pipe* pipe);
  drm_crtc_state* (*duplicate_crtc_state)(drm_simple_display_pipe* pipe);
  void (*destroy_crtc_state)(drm_simple_display_pipe* pipe, drm_crtc_state* crtc_state);
  void (*reset_plane)(drm_simple_display_pipe* pipe);
  drm_plane_state* (*duplicate_plane_state)(drm_simple_display_pipe* pipe);
  void (*destroy_plane_state)(drm_simple_display_pipe* pipe, drm_plane_state* plane_state);
};

struct drm_simple_display_pipe {
  drm_crtc crtc;
  drm_plane plane;
  drm_encoder encoder;
  drm_connector* connector;  // may be none
  const drm_simple_display_pipe_funcs* funcs;
};

[[nodiscard]] int drm_simple_display_pipe_init(drm_device* dev, drm_simple_display_pipe* pipe,
                                               const drm_simple_display_pipe_funcs* funcs, const u32* formats,
                                               unsigned int format_count, const u64* format_modifiers,
                                               drm_connector* connector);
// Attaches the bridge right behind the pipe's encoder (no bridge before it,
// no attach flags): the result of the bridge attach.
struct drm_bridge;
[[nodiscard]] int drm_simple_display_pipe_attach_bridge(drm_simple_display_pipe* pipe, drm_bridge* bridge);
[[nodiscard]] int drm_simple_encoder_init(drm_device* dev, drm_encoder* encoder, int encoder_type);
// A record of `size` bytes with an encoder at `offset`, released with the
// device; an error pointer on failure.
void* drm_simple_encoder_alloc(drm_device* dev, size_t size, size_t offset, int encoder_type);

}  // namespace orv
