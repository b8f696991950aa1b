// The primary plane of CRTCs on legacy (non-atomic) drivers, whose updates
// become set-config requests, the CRTC initialisation that creates it, the
// panel-first ordering of connectors, and the display helper library's init
// function.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_connector;
struct drm_crtc;
struct drm_crtc_funcs;
struct drm_device;
struct drm_framebuffer;
struct drm_modeset_acquire_ctx;
struct drm_plane;
struct drm_plane_funcs;

// All modeset locks held (the plane request path).
int drm_primary_plane_helper_update(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, int crtc_x, int crtc_y,
                                    unsigned int crtc_w, unsigned int crtc_h, u32 src_x, u32 src_y, u32 src_w,
                                    u32 src_h, drm_modeset_acquire_ctx* ctx);
// A legacy primary plane cannot be switched off on its own: always -22.
int drm_primary_plane_helper_disable(drm_plane* plane, drm_modeset_acquire_ctx* ctx);
// The plane's clean-up, then its record is freed.
void drm_primary_plane_helper_destroy(drm_plane* plane);
// The connectors whose encoder is on the CRTC, up to size stored when an
// array is given; returns how many there are.  Connection lock held.
int drm_primary_plane_helper_crtc_connectors(drm_crtc* crtc, drm_connector** connector_list, int num_connectors);
extern const drm_plane_funcs drm_primary_helper_funcs;

// Initialises a legacy CRTC with a primary plane of its own (the CRTC is
// initialised without one when the plane cannot be made).
[[nodiscard]] int drm_modeset_helper_crtc_init(drm_device* dev, drm_crtc* crtc, const drm_crtc_funcs* funcs);
// Moves LVDS, eDP and DSI connectors to the head of the connector list.
void drm_modeset_helper_panels_first(drm_device* dev);

// The display helper library's init and exit (start-up and teardown).
int drm_display_helper_init();
void drm_display_helper_exit();

}  // namespace orv
