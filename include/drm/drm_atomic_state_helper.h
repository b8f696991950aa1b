// Default reset, duplicate and destroy operations for the state records of
// CRTCs, planes, connectors, private objects and bridges, and the base steps that a
// driver with a larger, derived state record calls from its own operations.
// They decide which references a state holds and which fields never survive
// a duplication: a duplicate carries no commit, event, in-fence, damage clips
// or writeback job of its source.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_bridge.h"

namespace orv {

void drm_atomic_helper_crtc_state_reset_base(drm_crtc_state* state, drm_crtc* crtc);
void drm_atomic_helper_crtc_reset_base(drm_crtc* crtc, drm_crtc_state* state);
void drm_atomic_helper_crtc_reset(drm_crtc* crtc);
void drm_atomic_helper_crtc_duplicate_state_base(drm_crtc* crtc, drm_crtc_state* state);
drm_crtc_state* drm_atomic_helper_crtc_duplicate_state(drm_crtc* crtc);
void drm_atomic_helper_crtc_destroy_state_base(drm_crtc_state* state);
void drm_atomic_helper_crtc_destroy_state(drm_crtc* crtc, drm_crtc_state* state);

// A fresh plane state: rotation 0, opaque, pre-multiplied blending.
void drm_atomic_helper_plane_state_reset_base(drm_plane_state* state, drm_plane* plane);
void drm_atomic_helper_plane_reset_base(drm_plane* plane, drm_plane_state* state);
void drm_atomic_helper_plane_reset(drm_plane* plane);
void drm_atomic_helper_plane_duplicate_state_base(drm_plane* plane, drm_plane_state* state);
drm_plane_state* drm_atomic_helper_plane_duplicate_state(drm_plane* plane);
void drm_atomic_helper_plane_destroy_state_base(drm_plane_state* state);
void drm_atomic_helper_plane_destroy_state(drm_plane* plane, drm_plane_state* state);

// A connector state routed to a CRTC holds a reference on its connector.
void drm_atomic_helper_connector_state_reset_base(drm_connector_state* state, drm_connector* connector);
void drm_atomic_helper_connector_reset_base(drm_connector* connector, drm_connector_state* state);
void drm_atomic_helper_connector_reset(drm_connector* connector);
void drm_atomic_helper_connector_tv_reset_base(drm_connector* connector);
void drm_atomic_helper_connector_duplicate_state_base(drm_connector* connector, drm_connector_state* state);
drm_connector_state* drm_atomic_helper_connector_duplicate_state(drm_connector* connector);
void drm_atomic_helper_connector_destroy_state_base(drm_connector_state* state);
void drm_atomic_helper_connector_destroy_state(drm_connector* connector, drm_connector_state* state);

void drm_atomic_helper_private_obj_duplicate_state_base(drm_private_obj* obj, drm_private_state* state);

// Bridge states: a plain copy of the current state; a reset gives a zeroed
// state (or -12 as an error pointer).
void drm_atomic_helper_bridge_duplicate_state_base(drm_bridge* bridge, drm_bridge_state* state);
drm_bridge_state* drm_atomic_helper_bridge_duplicate_state(drm_bridge* bridge);
void drm_atomic_helper_bridge_destroy_state(drm_bridge* bridge, drm_bridge_state* state);
void drm_atomic_helper_bridge_reset_base(drm_bridge* bridge, drm_bridge_state* state);
drm_bridge_state* drm_atomic_helper_bridge_reset(drm_bridge* bridge);

}  // namespace orv
