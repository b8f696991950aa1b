// Default state records of CRTCs, planes, connectors and private objects:
// reset, duplicate and destroy, and the base steps of each for drivers that
// derive larger records.
#include "include/drm/drm_atomic_state_helper.h"

#include "include/drm/drm_device.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// --- CRTC ---

void drm_atomic_helper_crtc_state_reset_base(drm_crtc_state* state, drm_crtc* crtc) { state->crtc = crtc; }

// Installs a fresh state on the CRTC. A driver with a larger record allocates it and passes the
// drm_crtc_state inside it; the plain reset below passes a bare one. A null state, left by a
// failed allocation, is accepted and leaves the CRTC without a state.
void drm_atomic_helper_crtc_reset_base(drm_crtc* crtc, drm_crtc_state* state) {
  if (state) drm_atomic_helper_crtc_state_reset_base(state, crtc);
  // Marks vblank handling as off, to match a CRTC that has just been reset.
  if (drm_dev_has_vblank(crtc->dev)) drm_crtc_vblank_reset(crtc);
  crtc->state = state;
}

// The old state goes through the driver's own destroy hook, as it may be part of a larger record
// with resources unknown here.
void drm_atomic_helper_crtc_reset(drm_crtc* crtc) {
  auto* state = static_cast<drm_crtc_state*>(kzalloc(sizeof(drm_crtc_state), GFP_KERNEL));
  if (crtc->state) crtc->funcs->atomic_destroy_state(crtc, crtc->state);
  drm_atomic_helper_crtc_reset_base(crtc, state);
}

// The struct copy duplicates pointers too, so each blob gets a reference of its own, matched by
// the puts in drm_atomic_helper_crtc_destroy_state_base. The change flags, commit, event and
// async_flip describe a single transaction and start out empty.
void drm_atomic_helper_crtc_duplicate_state_base(drm_crtc* crtc, drm_crtc_state* state) {
  *state = *crtc->state;
  if (state->mode_blob) drm_property_blob_get(state->mode_blob);
  if (state->degamma_lut) drm_property_blob_get(state->degamma_lut);
  if (state->ctm) drm_property_blob_get(state->ctm);
  if (state->gamma_lut) drm_property_blob_get(state->gamma_lut);
  state->mode_changed = false;
  state->active_changed = false;
  state->planes_changed = false;
  state->connectors_changed = false;
  state->color_mgmt_changed = false;
  state->zpos_changed = false;
  state->commit = nullptr;
  state->event = nullptr;
  state->async_flip = false;
  // A CRTC in self refresh is still on as far as the next commit goes.
  state->active = state->active || state->self_refresh_active;
  // Cleared after active has been worked out from it: active false with self refresh true becomes
  // active true with self refresh false.
  state->self_refresh_active = false;
}

drm_crtc_state* drm_atomic_helper_crtc_duplicate_state(drm_crtc* crtc) {
  if (WARN_ON(!crtc->state)) return nullptr;
  // The memory need not be zeroed, because the base step overwrites the whole record.
  auto* state = static_cast<drm_crtc_state*>(kmalloc(sizeof(drm_crtc_state), GFP_KERNEL));
  if (state) drm_atomic_helper_crtc_duplicate_state_base(crtc, state);
  return state;
}

// Releases what the state refers to but not the record itself, so that drivers can free their
// larger record afterwards.
void drm_atomic_helper_crtc_destroy_state_base(drm_crtc_state* state) {
  if (drm_crtc_commit* commit = state->commit) {
    // The event was never sent, so the reference its completion held is
    // dropped here.
    if (state->event && commit->abort_completion) drm_crtc_commit_put(commit);
    kfree(commit->event);
    // Others may still hold the commit after the put below, so it must not keep a pointer to the
    // freed event.
    commit->event = nullptr;
    drm_crtc_commit_put(commit);
  }
  drm_property_blob_put(state->mode_blob);
  drm_property_blob_put(state->degamma_lut);
  drm_property_blob_put(state->ctm);
  drm_property_blob_put(state->gamma_lut);
}

void drm_atomic_helper_crtc_destroy_state(drm_crtc*, drm_crtc_state* state) {
  drm_atomic_helper_crtc_destroy_state_base(state);
  kfree(state);
}

// --- plane ---

void drm_atomic_helper_plane_state_reset_base(drm_plane_state* state, drm_plane* plane) {
  state->plane = plane;
  state->rotation = 1;  // rotate 0
  state->alpha = 0xffff;
  state->pixel_blend_mode = 0;  // pre-multiplied
}

// A null state is accepted and leaves the plane without a state.
void drm_atomic_helper_plane_reset_base(drm_plane* plane, drm_plane_state* state) {
  if (state) drm_atomic_helper_plane_state_reset_base(state, plane);
  plane->state = state;
}

// Unlike the CRTC reset, this frees the old record directly and not through the driver's hook. A
// driver that keeps further resources in a larger record needs its own reset.
void drm_atomic_helper_plane_reset(drm_plane* plane) {
  if (plane->state) drm_atomic_helper_plane_destroy_state_base(plane->state);
  kfree(plane->state);
  plane->state = static_cast<drm_plane_state*>(kzalloc(sizeof(drm_plane_state), GFP_KERNEL));
  if (plane->state) drm_atomic_helper_plane_reset_base(plane, plane->state);
}

// The framebuffer carries over with a reference of its own. Fence, commit and damage belong to one
// update; they are cleared without a put, because those references still belong to the current
// state.
void drm_atomic_helper_plane_duplicate_state_base(drm_plane* plane, drm_plane_state* state) {
  *state = *plane->state;
  if (state->fb) drm_framebuffer_get(state->fb);
  state->fence = nullptr;
  state->commit = nullptr;
  state->fb_damage_clips = nullptr;
}

drm_plane_state* drm_atomic_helper_plane_duplicate_state(drm_plane* plane) {
  if (WARN_ON(!plane->state)) return nullptr;
  auto* state = static_cast<drm_plane_state*>(kmalloc(sizeof(drm_plane_state), GFP_KERNEL));
  if (state) drm_atomic_helper_plane_duplicate_state_base(plane, state);
  return state;
}

// Drops the references a plane state can gain after duplication as well as the framebuffer's. The
// record itself is left to the caller.
void drm_atomic_helper_plane_destroy_state_base(drm_plane_state* state) {
  if (state->fb) drm_framebuffer_put(state->fb);
  if (state->fence) dma_fence_put(state->fence);
  if (state->commit) drm_crtc_commit_put(state->commit);
  drm_property_blob_put(state->fb_damage_clips);
}

void drm_atomic_helper_plane_destroy_state(drm_plane*, drm_plane_state* state) {
  drm_atomic_helper_plane_destroy_state_base(state);
  kfree(state);
}

// --- connector ---

void drm_atomic_helper_connector_state_reset_base(drm_connector_state* state, drm_connector* connector) {
  state->connector = connector;
}

void drm_atomic_helper_connector_reset_base(drm_connector* connector, drm_connector_state* state) {
  if (state) drm_atomic_helper_connector_state_reset_base(state, connector);
  connector->state = state;
}

// The old state is released even if the new allocation failed, in which case the connector is left
// with a null state.
void drm_atomic_helper_connector_reset(drm_connector* connector) {
  auto* state = static_cast<drm_connector_state*>(kzalloc(sizeof(drm_connector_state), GFP_KERNEL));
  if (connector->state) drm_atomic_helper_connector_destroy_state_base(connector->state);
  kfree(connector->state);
  drm_atomic_helper_connector_reset_base(connector, state);
}

// Copies the margins given on the command line into the current state. connector->state must not
// be null, so this has to follow a reset that succeeded.
void drm_atomic_helper_connector_tv_reset_base(drm_connector* connector) {
  const drm_cmdline_mode* cmdline = &connector->cmdline_mode;
  connector->state->tv.margins.left = cmdline->tv_margins.left;
  connector->state->tv.margins.right = cmdline->tv_margins.right;
  connector->state->tv.margins.top = cmdline->tv_margins.top;
  connector->state->tv.margins.bottom = cmdline->tv_margins.bottom;
}

void drm_atomic_helper_connector_duplicate_state_base(drm_connector* connector, drm_connector_state* state) {
  *state = *connector->state;
  // A connector state holds a reference to its connector for as long as it is linked to a CRTC.
  // drm_atomic_link_connector_to_crtc takes and drops that reference, so a linked copy needs one
  // too.
  if (state->crtc) drm_connector_get(connector);
  state->commit = nullptr;
  if (state->hdr_output_metadata) drm_property_blob_get(state->hdr_output_metadata);
  state->writeback_job = nullptr;  // a job is used once
}

drm_connector_state* drm_atomic_helper_connector_duplicate_state(drm_connector* connector) {
  if (WARN_ON(!connector->state)) return nullptr;
  auto* state = static_cast<drm_connector_state*>(kmalloc(sizeof(drm_connector_state), GFP_KERNEL));
  if (state) drm_atomic_helper_connector_duplicate_state_base(connector, state);
  return state;
}

void drm_atomic_helper_connector_destroy_state_base(drm_connector_state* state) {
  // Mirrors the reference rule of the duplicate step: an unlinked state holds none and must not
  // drop one.
  if (state->crtc) drm_connector_put(state->connector);
  if (state->commit) drm_crtc_commit_put(state->commit);
  drm_writeback_cleanup_job(state->writeback_job);
  drm_property_blob_put(state->hdr_output_metadata);
}

void drm_atomic_helper_connector_destroy_state(drm_connector*, drm_connector_state* state) {
  drm_atomic_helper_connector_destroy_state_base(state);
  kfree(state);
}

// --- private objects ---

void drm_atomic_helper_private_obj_duplicate_state_base(drm_private_obj* obj, drm_private_state* state) {
  *state = *obj->state;
}

// ---- Bridge states ----------------------------------------------------------------

void drm_atomic_helper_bridge_duplicate_state_base(drm_bridge* bridge, drm_bridge_state* state) {
  // Copies just the embedded private state; the other bridge fields are not taken from the current
  // state.
  drm_atomic_helper_private_obj_duplicate_state_base(&bridge->base, &state->base);
  state->bridge = bridge;
}

drm_bridge_state* drm_atomic_helper_bridge_duplicate_state(drm_bridge* bridge) {
  if (WARN_ON(!bridge->base.state)) return nullptr;
  // Zeroed, unlike the CRTC, plane and connector copies, because the base step does not fill the
  // whole record.
  auto* new_state = static_cast<drm_bridge_state*>(kzalloc(sizeof(drm_bridge_state), GFP_KERNEL));
  if (new_state) drm_atomic_helper_bridge_duplicate_state_base(bridge, new_state);
  return new_state;
}

void drm_atomic_helper_bridge_destroy_state(drm_bridge*, drm_bridge_state* state) { kfree(state); }

// Clears the drm_bridge_state part only. A driver with a larger record has to initialise its own
// fields.
void drm_atomic_helper_bridge_reset_base(drm_bridge* bridge, drm_bridge_state* state) {
  *state = {};
  state->bridge = bridge;
}

// Hands the new state back instead of installing it on the bridge, and reports a failed allocation
// as an error pointer, not as null.
drm_bridge_state* drm_atomic_helper_bridge_reset(drm_bridge* bridge) {
  auto* state = static_cast<drm_bridge_state*>(kzalloc(sizeof(drm_bridge_state), GFP_KERNEL));
  if (!state) return ERR_PTR<drm_bridge_state>(-ENOMEM);
  drm_atomic_helper_bridge_reset_base(bridge, state);
  return state;
}

}  // namespace orv
