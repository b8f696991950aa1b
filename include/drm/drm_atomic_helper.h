// The atomic helpers: the default check of a state (mode changes, connector
// routing, mode validity and fix-up, plane clipping and scaling), the default
// commit with its per-CRTC commit tracking and the phases of its tail, and
// the legacy entry points, shutdown, suspend and resume built on them.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_modeset_helper_vtables.h"

namespace orv {

struct drm_encoder;
struct drm_pending_vblank_event;

// Planes may scale by 1:1 only.
inline constexpr int DRM_PLANE_HELPER_NO_SCALING = 1 << 16;

// Commit-planes flags.
inline constexpr u32 DRM_PLANE_COMMIT_ACTIVE_ONLY = 1u << 0;
inline constexpr u32 DRM_PLANE_COMMIT_NO_DISABLE_AFTER_MODESET = 1u << 1;

// Page-flip flag: flip without waiting for vblank.
inline constexpr u32 DRM_MODE_PAGE_FLIP_ASYNC = 0x02;

inline bool drm_atomic_crtc_needs_modeset(const drm_crtc_state* state) {
  return state->mode_changed || state->active_changed || state->connectors_changed;
}

// --- check ---
[[nodiscard]] int drm_atomic_helper_check(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_atomic_helper_check_modeset(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_atomic_helper_check_planes(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_atomic_helper_check_plane_state(drm_plane_state* plane_state, const drm_crtc_state* crtc_state,
                                                      int min_scale, int max_scale, bool can_position,
                                                      bool can_update_disabled);
[[nodiscard]] int drm_atomic_helper_async_check(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_atomic_helper_handle_conflicting_encoders(drm_atomic_state* state, bool disable_conflicting);
void drm_atomic_helper_set_best_encoder(drm_atomic_state* state, drm_connector_state* conn_state,
                                        drm_encoder* encoder);
drm_encoder* drm_crtc_helper_single_encoder(drm_connector* connector);
drm_mode_status drm_probe_helper_crtc_mode_valid(drm_crtc* crtc, const drm_display_mode* mode);
drm_mode_status drm_probe_helper_encoder_mode_valid(drm_encoder* encoder, const drm_display_mode* mode);

// --- commit ---
[[nodiscard]] int drm_atomic_helper_commit(drm_device* dev, drm_atomic_state* state, bool nonblock);
[[nodiscard]] int drm_atomic_helper_setup_commit(drm_atomic_state* state, bool nonblock);
// A bridge's default input formats: the output format alone (count 1); none
// with count 0 when out of memory.
struct drm_bridge;
struct drm_bridge_state;
u32* drm_atomic_helper_bridge_propagate_bus_fmt(drm_bridge* bridge, drm_bridge_state* bridge_state,
                                                drm_crtc_state* crtc_state, drm_connector_state* conn_state,
                                                u32 output_fmt, unsigned int* num_input_fmts);
[[nodiscard]] int drm_atomic_helper_prepare_planes(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_atomic_helper_wait_for_fences(drm_device* dev, drm_atomic_state* state, bool pre_swap);
[[nodiscard]] int drm_atomic_helper_swap_state(drm_atomic_state* state, bool stall);
void drm_atomic_helper_run_commit_tail(drm_atomic_state* state);
void drm_atomic_helper_commit_work(work_struct* work);
void drm_atomic_helper_commit_tail(drm_atomic_state* state);
void drm_atomic_helper_commit_tail_rpm(drm_atomic_state* state);
void drm_atomic_helper_commit_modeset_disables(drm_device* dev, drm_atomic_state* state);
void drm_atomic_helper_commit_planes(drm_device* dev, drm_atomic_state* state, u32 flags);
void drm_atomic_helper_commit_modeset_enables(drm_device* dev, drm_atomic_state* state);
void drm_atomic_helper_commit_planes_on_crtc(drm_crtc_state* old_crtc_state);
void drm_atomic_helper_disable_planes_on_crtc(drm_crtc_state* old_crtc_state, bool atomic);
void drm_atomic_helper_update_legacy_modeset_state(drm_device* dev, drm_atomic_state* state);
void drm_atomic_helper_calc_timestamping_constants(drm_atomic_state* state);
void drm_atomic_helper_fake_vblank(drm_atomic_state* state);
void drm_atomic_helper_commit_hw_done(drm_atomic_state* state);
void drm_atomic_helper_wait_for_vblanks(drm_device* dev, drm_atomic_state* state);
void drm_atomic_helper_wait_for_flip_done(drm_device* dev, drm_atomic_state* state);
void drm_atomic_helper_wait_for_dependencies(drm_atomic_state* state);
void drm_atomic_helper_cleanup_planes(drm_device* dev, drm_atomic_state* state);
void drm_atomic_helper_commit_cleanup_done(drm_atomic_state* state);
void drm_atomic_helper_async_commit(drm_device* dev, drm_atomic_state* state);
bool drm_atomic_helper_crtc_needs_disable(const drm_crtc_state* old_state, const drm_crtc_state* new_state);
void drm_crtc_commit_init(drm_crtc_commit* commit, drm_crtc* crtc);
// Completion-release callback of a helper-allocated event: drops the
// reference the event held on its commit.
void drm_crtc_commit_release_completion(completion* c);

// --- legacy entry points, shutdown, suspend and resume ---
[[nodiscard]] int drm_atomic_helper_update_plane(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, int crtc_x,
                                                 int crtc_y, unsigned int crtc_w, unsigned int crtc_h, u32 src_x,
                                                 u32 src_y, u32 src_w, u32 src_h, drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_atomic_helper_disable_plane(drm_plane* plane, drm_modeset_acquire_ctx* ctx);
// The CRTC funcs' `set_config` for atomic drivers: the mode set becomes one
// blocking commit; connectors outside it lose the encoders it takes.
[[nodiscard]] int drm_atomic_helper_set_config(drm_mode_set* set, drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_atomic_helper_page_flip(drm_crtc* crtc, drm_framebuffer* fb, drm_pending_vblank_event* event,
                                              u32 flags, drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_atomic_helper_page_flip_target(drm_crtc* crtc, drm_framebuffer* fb,
                                                     drm_pending_vblank_event* event, u32 flags, u32 target,
                                                     drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_atomic_helper_disable_all(drm_device* dev, drm_modeset_acquire_ctx* ctx);
void drm_atomic_helper_shutdown(drm_device* dev);
drm_atomic_state* drm_atomic_helper_duplicate_state(drm_device* dev, drm_modeset_acquire_ctx* ctx);
drm_atomic_state* drm_atomic_helper_suspend(drm_device* dev);
[[nodiscard]] int drm_atomic_helper_commit_duplicated_state(drm_atomic_state* state, drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_atomic_helper_resume(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_mode_config_helper_suspend(drm_device* dev);
[[nodiscard]] int drm_mode_config_helper_resume(drm_device* dev);

}  // namespace orv
