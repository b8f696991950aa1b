/*
 * Builds a display path of one primary plane, one CRTC and one encoder, and turns the atomic
 * callbacks of plane and CRTC into calls on a single table of optional hooks. Callbacks that reach
 * a hook recover the pipe from the embedded object, and when the hook is absent they do nothing,
 * report success or use the stock atomic helper. The pipe is the shared state, so
 * drm_simple_display_pipe_init stores the hook table before it registers anything. It then sets up
 * plane, CRTC and encoder in that order, because each needs the one before it. A connector is
 * optional, and a bridge can be attached once the encoder exists.
 */
#include "include/drm/drm_simple_kms_helper.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_bridge.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_gem_atomic_helper.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Works only for a CRTC embedded in a drm_simple_display_pipe, as the pipe's address is computed
// from the member's; pipe_of_plane relies on the same layout.
drm_simple_display_pipe* pipe_of_crtc(drm_crtc* crtc) { return container_of(crtc, drm_simple_display_pipe, crtc); }
drm_simple_display_pipe* pipe_of_plane(drm_plane* plane) {
  return container_of(plane, drm_simple_display_pipe, plane);
}
// The pipe's hooks; an empty table when the pipe has none.
const drm_simple_display_pipe_funcs& hooks(const drm_simple_display_pipe* pipe) {
  // Static, because a reference to it is returned. Its null members let callers test the single
  // hook without first testing the table.
  static constexpr drm_simple_display_pipe_funcs kNone = {};
  return pipe->funcs ? *pipe->funcs : kNone;
}

// Destroying the encoder only unregisters it; the memory belongs to whoever embeds it.
constinit const drm_encoder_funcs drm_simple_encoder_funcs_cleanup = {.destroy = drm_encoder_cleanup};

// --- CRTC ---

drm_mode_status simple_crtc_mode_valid(drm_crtc* crtc, const drm_display_mode* mode) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  // Anything goes without a hook.
  if (!hooks(pipe).mode_valid) return MODE_OK;
  return hooks(pipe).mode_valid(pipe, mode);
}

int simple_crtc_check(drm_crtc* crtc, drm_atomic_state* state) {
  drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
  // Looks at the new state, so the rule applies to the outcome of the commit: enabling the CRTC
  // with the primary plane absent from plane_mask fails, and so does keeping the plane on a
  // disabled CRTC.
  const bool has_primary = crtc_state->plane_mask & drm_plane_mask(crtc->primary);
  // The primary plane shows exactly while the CRTC is on.
  if (has_primary != crtc_state->enable) return -EINVAL;
  // Brings the CRTC's planes into the commit even when the request touched only the CRTC.
  return drm_atomic_add_affected_planes(state, crtc);
}

void simple_crtc_enable(drm_crtc* crtc, drm_atomic_state*) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  if (!hooks(pipe).enable) return;
  // By the time of enabling, the new states have been swapped in, so these pointers describe the
  // configuration being switched on.
  hooks(pipe).enable(pipe, crtc->state, pipe->plane.state);
}

void simple_crtc_disable(drm_crtc* crtc, drm_atomic_state*) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  if (!hooks(pipe).disable) return;
  hooks(pipe).disable(pipe);
}

constinit const drm_crtc_helper_funcs simple_crtc_helper_funcs = {
    .mode_valid = simple_crtc_mode_valid,
    .atomic_check = simple_crtc_check,
    .atomic_enable = simple_crtc_enable,
    .atomic_disable = simple_crtc_disable,
};

void simple_crtc_reset(drm_crtc* crtc) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  // The reset, duplicate and destroy hooks belong together: a driver that wraps the CRTC state in
  // a larger structure has to supply all three, or the stock helpers would handle its state as the
  // plain type.
  if (!hooks(pipe).reset_crtc) return drm_atomic_helper_crtc_reset(crtc);
  hooks(pipe).reset_crtc(pipe);
}

drm_crtc_state* simple_crtc_duplicate_state(drm_crtc* crtc) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  if (!hooks(pipe).duplicate_crtc_state) return drm_atomic_helper_crtc_duplicate_state(crtc);
  return hooks(pipe).duplicate_crtc_state(pipe);
}

void simple_crtc_destroy_state(drm_crtc* crtc, drm_crtc_state* state) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  if (!hooks(pipe).destroy_crtc_state) return drm_atomic_helper_crtc_destroy_state(crtc, state);
  hooks(pipe).destroy_crtc_state(pipe, state);
}

int simple_crtc_enable_vblank(drm_crtc* crtc) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  // A missing hook counts as success, so asking for vblanks does not fail on such a pipe.
  if (!hooks(pipe).enable_vblank) return 0;
  return hooks(pipe).enable_vblank(pipe);
}

void simple_crtc_disable_vblank(drm_crtc* crtc) {
  drm_simple_display_pipe* pipe = pipe_of_crtc(crtc);
  if (!hooks(pipe).disable_vblank) return;
  hooks(pipe).disable_vblank(pipe);
}

// The legacy entry points for setting a mode and flipping a page are routed through the atomic
// helpers, so they end in the same checks and hooks as atomic commits.
constinit const drm_crtc_funcs simple_crtc_funcs = {
    .reset = simple_crtc_reset,
    .destroy = drm_crtc_cleanup,
    .set_config = drm_atomic_helper_set_config,
    .page_flip = drm_atomic_helper_page_flip,
    .atomic_duplicate_state = simple_crtc_duplicate_state,
    .atomic_destroy_state = simple_crtc_destroy_state,
    .enable_vblank = simple_crtc_enable_vblank,
    .disable_vblank = simple_crtc_disable_vblank,
};

// --- plane ---

int simple_plane_check(drm_plane* plane, drm_atomic_state* state) {
  drm_plane_state* plane_state = drm_atomic_get_new_plane_state(state, plane);
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, &pipe->crtc);
  // No scaling is accepted in either direction. The false forbids placing the plane so that it
  // covers only part of the CRTC, and the true allows updates while the CRTC is off.
  const int ret = drm_atomic_helper_check_plane_state(plane_state, crtc_state, DRM_PLANE_HELPER_NO_SCALING,
                                                      DRM_PLANE_HELPER_NO_SCALING, false, true);
  if (ret) return ret;
  // An invisible plane passes without asking the driver, so the check hook can count on a visible
  // one.
  if (!plane_state->visible) return 0;
  if (!hooks(pipe).check) return 0;
  return hooks(pipe).check(pipe, plane_state, crtc_state);
}

void simple_plane_update(drm_plane* plane, drm_atomic_state* state) {
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  if (!hooks(pipe).update) return;
  // The hook is handed the old state, for comparison; the new one is already in pipe->plane.state.
  hooks(pipe).update(pipe, drm_atomic_get_old_plane_state(state, plane));
}

int simple_plane_prepare_fb(drm_plane* plane, drm_plane_state* state) {
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  // A driver's hook replaces the default entirely; a driver that still wants the GEM step has to
  // call it itself.
  if (hooks(pipe).prepare_fb) return hooks(pipe).prepare_fb(pipe, state);
  if (WARN_ON_ONCE(!drm_core_check_feature(plane->dev, DRIVER_GEM))) return 0;
  // A cleanup hook without a prepare hook would have nothing of its own to undo. This is reported
  // once, and the default still runs.
  WARN_ON_ONCE(hooks(pipe).cleanup_fb != nullptr);
  // The default picks up the fences attached to the framebuffer's buffers, so that the commit
  // waits for rendering to finish.
  return drm_gem_plane_helper_prepare_fb(plane, state);
}

void simple_plane_cleanup_fb(drm_plane* plane, drm_plane_state* state) {
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  if (!hooks(pipe).cleanup_fb) return;
  hooks(pipe).cleanup_fb(pipe, state);
}

constinit const drm_plane_helper_funcs simple_plane_helper_funcs = {
    .prepare_fb = simple_plane_prepare_fb,
    .cleanup_fb = simple_plane_cleanup_fb,
    .atomic_check = simple_plane_check,
    .atomic_update = simple_plane_update,
};

void simple_plane_reset(drm_plane* plane) {
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  // The plane state follows the same rule as the CRTC state: its three hooks are supplied together
  // or not at all.
  if (!hooks(pipe).reset_plane) return drm_atomic_helper_plane_reset(plane);
  hooks(pipe).reset_plane(pipe);
}

drm_plane_state* simple_plane_duplicate_state(drm_plane* plane) {
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  if (!hooks(pipe).duplicate_plane_state) return drm_atomic_helper_plane_duplicate_state(plane);
  return hooks(pipe).duplicate_plane_state(pipe);
}

void simple_plane_destroy_state(drm_plane* plane, drm_plane_state* state) {
  drm_simple_display_pipe* pipe = pipe_of_plane(plane);
  if (!hooks(pipe).destroy_plane_state) return drm_atomic_helper_plane_destroy_state(plane, state);
  hooks(pipe).destroy_plane_state(pipe, state);
}

// Only linear buffers scan out.
bool simple_plane_format_mod_supported(drm_plane*, u32, u64 modifier) { return modifier == 0; }

// Carries a legacy plane update into an atomic commit, arguments unchanged.
int simple_plane_update_plane(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, int crtc_x, int crtc_y,
                              unsigned int crtc_w, unsigned int crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h,
                              drm_modeset_acquire_ctx* ctx) {
  return drm_atomic_helper_update_plane(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h,
                                        ctx);
}
int simple_plane_disable_plane(drm_plane* plane, drm_modeset_acquire_ctx* ctx) {
  return drm_atomic_helper_disable_plane(plane, ctx);
}

constinit const drm_plane_funcs simple_plane_funcs = {
    .update_plane = simple_plane_update_plane,
    .disable_plane = simple_plane_disable_plane,
    .destroy = drm_plane_cleanup,
    .reset = simple_plane_reset,
    .atomic_duplicate_state = simple_plane_duplicate_state,
    .atomic_destroy_state = simple_plane_destroy_state,
    .format_mod_supported = simple_plane_format_mod_supported,
};

}  // namespace

int drm_simple_encoder_init(drm_device* dev, drm_encoder* encoder, int encoder_type) {
  return drm_encoder_init(dev, encoder, &drm_simple_encoder_funcs_cleanup, encoder_type, nullptr);
}

void* drm_simple_encoder_alloc(drm_device* dev, size_t size, size_t offset, int encoder_type) {
  // Here size is that of the whole containing object and offset the place of the encoder within
  // it.
  return drm_encoder_alloc_managed(dev, size, offset, nullptr, encoder_type, nullptr);
}

int drm_simple_display_pipe_attach_bridge(drm_simple_display_pipe* pipe, drm_bridge* bridge) {
  // With no previous bridge given, this one becomes the first in the encoder's chain. The encoder
  // must already be initialised, so the pipe's init comes first.
  return drm_bridge_attach(&pipe->encoder, bridge, nullptr, 0);
}

int drm_simple_display_pipe_init(drm_device* dev, drm_simple_display_pipe* pipe,
                                 const drm_simple_display_pipe_funcs* funcs, const u32* formats,
                                 unsigned int format_count, const u64* format_modifiers, drm_connector* connector) {
  pipe->connector = connector;
  pipe->funcs = funcs;

  drm_plane_helper_add(&pipe->plane, &simple_plane_helper_funcs);
  int ret = drm_universal_plane_init(dev, &pipe->plane, 0, &simple_plane_funcs, formats, format_count,
                                     format_modifiers, DRM_PLANE_TYPE_PRIMARY, nullptr);
  // A failure returns at once; objects registered by earlier steps stay registered and are
  // released through their destroy callbacks.
  if (ret) return ret;

  drm_crtc_helper_add(&pipe->crtc, &simple_crtc_helper_funcs);
  // Makes the plane the CRTC's primary, which simple_crtc_check relies on; no cursor plane is
  // given.
  ret = drm_crtc_init_with_planes(dev, &pipe->crtc, &pipe->plane, nullptr, &simple_crtc_funcs, nullptr);
  if (ret) return ret;

  // The mask is built from the CRTC's index, which is assigned during its init, so this cannot
  // move further up.
  pipe->encoder.possible_crtcs = drm_crtc_mask(&pipe->crtc);
  ret = drm_simple_encoder_init(dev, &pipe->encoder, DRM_MODE_ENCODER_NONE);
  // A null connector is allowed and simply ends the setup here.
  if (ret || !connector) return ret;
  return drm_connector_attach_encoder(connector, &pipe->encoder);
}

}  // namespace orv
