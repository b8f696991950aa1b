// Stand-ins until their blocks land: the plane attributes and scaling of a
// plane state, the underscan comparison, panel self-refresh and the panel
// backlight.  Each is a weak definition doing the least harmless thing: the
// plane information repeats what the atomic check put into the plane's
// Display Core plane, the scaling is the plane state's own rectangles, PSR
// is never set up (so disabling it has nothing to do) and a backlight level
// is kept as asked without programming the panel.
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_commit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"

namespace orv {

[[gnu::weak]] int fill_dc_plane_info_and_addr(zeduve_device*, const drm_plane_state* plane_state, u64,
                                              dc_plane_info* plane_info, dc_plane_address* address,
                                              bool tmz_surface, bool) {
  const dc_plane_state* dc_plane = to_dm_plane_state(const_cast<drm_plane_state*>(plane_state))->dc_state;
  if (!dc_plane || !plane_state->fb) return -EINVAL;
  *plane_info = dc_plane_info{};
  plane_info->plane_size = dc_plane->plane_size;
  plane_info->tiling_info = dc_plane->tiling_info;
  plane_info->dcc = dc_plane->dcc;
  plane_info->format = dc_plane->format;
  plane_info->rotation = dc_plane->rotation;
  plane_info->stereo_format = dc_plane->stereo_format;
  plane_info->color_space = dc_plane->color_space;
  plane_info->horizontal_mirror = dc_plane->horizontal_mirror;
  plane_info->visible = dc_plane->visible;
  plane_info->per_pixel_alpha = dc_plane->per_pixel_alpha;
  plane_info->global_alpha = dc_plane->global_alpha;
  plane_info->global_alpha_value = dc_plane->global_alpha_value;
  plane_info->layer_index = dc_plane->layer_index;
  *address = dc_plane_address{};
  address->type = PLN_ADDR_TYPE_GRAPHICS;
  address->tmz_surface = tmz_surface;
  address->grph.addr.quad_part = to_zeduve_framebuffer(plane_state->fb)->address;
  return 0;
}

[[gnu::weak]] int dm_fill_scaling_info(const drm_plane_state* state, dc_scaling_info* scaling_info) {
  *scaling_info = dc_scaling_info{};
  scaling_info->src_rect = {static_cast<int>(state->src_x >> 16), static_cast<int>(state->src_y >> 16),
                            static_cast<int>(state->src_w >> 16), static_cast<int>(state->src_h >> 16)};
  scaling_info->dst_rect = {state->crtc_x, state->crtc_y, static_cast<int>(state->crtc_w),
                            static_cast<int>(state->crtc_h)};
  scaling_info->clip_rect = scaling_info->dst_rect;
  if (scaling_info->src_rect.width <= 0 || scaling_info->src_rect.height <= 0 ||
      scaling_info->dst_rect.width <= 0 || scaling_info->dst_rect.height <= 0)
    return -EINVAL;
  return 0;
}

[[gnu::weak]] bool dm_scaling_state_differs(const dm_connector_state* dm_state, const dm_connector_state* old_dm_state) {
  return dm_state->underscan_enable != old_dm_state->underscan_enable ||
         dm_state->underscan_hborder != old_dm_state->underscan_hborder ||
         dm_state->underscan_vborder != old_dm_state->underscan_vborder;
}

[[gnu::weak]] bool zeduve_dm_psr_disable_all(zeduve_display_manager*) { return true; }
[[gnu::weak]] bool zeduve_dm_psr_disable(dc_stream_state*) { return true; }
[[gnu::weak]] bool zeduve_dm_link_setup_psr(dc_stream_state*) { return false; }

[[gnu::weak]] void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness) {
  if (bl_idx < 0 || bl_idx >= DM_MAX_EDPS) return;
  dm->brightness[bl_idx] = user_brightness;
  dm->actual_brightness[bl_idx] = user_brightness;
}

}  // namespace orv
