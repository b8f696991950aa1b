/*
 * Drives a CRTC's primary plane through the legacy set-config call. drm_modeset_helper_crtc_init
 * allocates the plane, gives it the function table below and hands it to the CRTC. A later update
 * validates the request against throwaway atomic states, gathers the connectors the CRTC already
 * feeds, and sets the current mode again with the new framebuffer and pan offset. Turning the
 * plane off by itself is refused. A separate routine reorders the device's connector list so that
 * panel types come first.
 */
#include "include/drm/drm_plane_helper.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"

namespace orv {

namespace {

constexpr u32 kPrimaryFormats[] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888};
// Scale factors are 16.16 fixed point, so 1 << 16 is a ratio of exactly 1.0. Passed as both
// minimum and maximum, it rejects a source and destination of different size.
constexpr int kNoScaling = 1 << 16;

}  // namespace

constinit const drm_plane_funcs drm_primary_helper_funcs = {
    .update_plane = drm_primary_plane_helper_update,
    .disable_plane = drm_primary_plane_helper_disable,
    .destroy = drm_primary_plane_helper_destroy,
};

// Counts every match, even beyond num_connectors, but stores only those that fit. A null list
// therefore asks for the size alone. The connection mutex must stay held across the counting and
// the filling call, or the routing could change between them.
int drm_primary_plane_helper_crtc_connectors(drm_crtc* crtc, drm_connector** connector_list, int num_connectors) {
  drm_device* dev = crtc->dev;
  WARN_ON(!drm_modeset_is_locked(&dev->mode_config.connection_mutex));
  int count = 0;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->encoder && connector->encoder->crtc == crtc) {
      if (connector_list && count < num_connectors) connector_list[count] = connector;
      count++;
    }
  }
  drm_connector_list_iter_end(&iter);
  return count;
}

int drm_primary_plane_helper_update(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, int crtc_x, int crtc_y,
                                    unsigned int crtc_w, unsigned int crtc_h, u32 src_x, u32 src_y, u32 src_w,
                                    u32 src_h, drm_modeset_acquire_ctx* ctx) {
  // Temporary states for the plane check only; neither is registered.
  drm_plane_state plane_state{};
  plane_state.plane = plane;
  plane_state.crtc = crtc;
  plane_state.fb = fb;
  plane_state.crtc_x = crtc_x;
  plane_state.crtc_y = crtc_y;
  plane_state.crtc_w = crtc_w;
  plane_state.crtc_h = crtc_h;
  plane_state.src_x = src_x;
  plane_state.src_y = src_y;
  plane_state.src_w = src_w;
  plane_state.src_h = src_h;
  plane_state.rotation = DRM_MODE_ROTATE_0;
  drm_crtc_state crtc_state{};
  crtc_state.crtc = crtc;
  crtc_state.enable = crtc->enabled;
  drm_mode_copy(&crtc_state.mode, &crtc->mode);

  // The two false arguments demand that the plane cover the whole CRTC and that the CRTC be
  // enabled; otherwise the check returns an error.
  int ret = drm_atomic_helper_check_plane_state(&plane_state, &crtc_state, kNoScaling, kNoScaling, false, false);
  if (ret) return ret;
  // Going through the plane's own table lets a different disable hook take effect. With the table
  // above, an invisible plane ends in -EINVAL.
  if (!plane_state.visible) return plane->funcs->disable_plane(plane, ctx);

  // The set-config reprograms the same connectors, with the new framebuffer.
  const int num_connectors = drm_primary_plane_helper_crtc_connectors(crtc, nullptr, 0);
  // The check has already refused a disabled CRTC, so finding no connector here means the modeset
  // state is inconsistent.
  BUG_ON(num_connectors == 0);
  auto* connector_list =
      static_cast<drm_connector**>(kcalloc(static_cast<size_t>(num_connectors), sizeof(drm_connector*), GFP_KERNEL));
  if (!connector_list) return -ENOMEM;
  drm_primary_plane_helper_crtc_connectors(crtc, connector_list, num_connectors);

  drm_mode_set set{};
  set.crtc = crtc;
  set.fb = fb;
  set.mode = &crtc->mode;
  // Source coordinates are 16.16 fixed point and set-config takes whole pixels: 0x00648000 is
  // 100.5 and becomes 100, the fraction being dropped.
  set.x = src_x >> 16;
  set.y = src_y >> 16;
  set.connectors = connector_list;
  set.num_connectors = static_cast<size_t>(num_connectors);
  // Called directly: the core's set-config wrapper would move the plane's
  // framebuffer references, which the plane request path does itself.
  ret = crtc->funcs->set_config(&set, ctx);
  kfree(connector_list);
  return ret;
}

int drm_primary_plane_helper_disable(drm_plane*, drm_modeset_acquire_ctx*) { return -EINVAL; }

// Matches the kzalloc in drm_modeset_helper_crtc_init. Cleanup must come first, as it unlinks the
// plane from the device before the memory goes.
void drm_primary_plane_helper_destroy(drm_plane* plane) {
  drm_plane_cleanup(plane);
  kfree(plane);
}

// Failing to create the plane is not fatal: the CRTC is then initialised with a null primary.
int drm_modeset_helper_crtc_init(drm_device* dev, drm_crtc* crtc, const drm_crtc_funcs* funcs) {
  auto* primary = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane), GFP_KERNEL));
  if (!primary) {
    DRM_DEBUG_KMS("Failed to allocate primary plane\n");
  } else {
    // The plane lists only the formats every legacy engine scans out.
    primary->format_default = true;
    const int ret = drm_universal_plane_init(dev, primary, 0, &drm_primary_helper_funcs, kPrimaryFormats,
                                             static_cast<unsigned int>(sizeof(kPrimaryFormats) / sizeof(u32)), nullptr,
                                             DRM_PLANE_TYPE_PRIMARY, nullptr);
    if (ret) {
      kfree(primary);
      primary = nullptr;
    }
  }
  return drm_crtc_init_with_planes(dev, crtc, primary, nullptr, funcs, nullptr);
}

void drm_modeset_helper_panels_first(drm_device* dev) {
  list_head panels;
  INIT_LIST_HEAD(&panels);
  u32 flags;
  spin_lock_irqsave(&dev->mode_config.connector_list_lock, flags);
  drm_connector *connector, *tmp;
  // The safe iterator is needed because entries leave the list during the walk. Both groups keep
  // their order: VGA, LVDS, HDMI, eDP becomes LVDS, eDP, VGA, HDMI.
  list_for_each_entry_safe(connector, tmp, &dev->mode_config.connector_list, head) {
    if (connector->connector_type == DRM_MODE_CONNECTOR_LVDS || connector->connector_type == DRM_MODE_CONNECTOR_eDP ||
        connector->connector_type == DRM_MODE_CONNECTOR_DSI)
      list_move_tail(&connector->head, &panels);
  }
  list_splice_init(&panels, &dev->mode_config.connector_list);
  spin_unlock_irqrestore(&dev->mode_config.connector_list_lock, flags);
}

// The helper library keeps no global state: its init and exit have nothing
// to set up or tear down.
int drm_display_helper_init() { return 0; }
void drm_display_helper_exit() {}

}  // namespace orv
