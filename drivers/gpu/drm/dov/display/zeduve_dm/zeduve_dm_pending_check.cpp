// Stand-ins until their blocks land: stream construction from a sink and a
// mode, plane-state construction, colour management and the MST bandwidth
// glue, as the atomic check calls them.  Each does the least harmless
// thing: no stream can be built (so a CRTC that needs one is refused), a
// plane takes the rectangles of its DRM state and nothing else, colour stays
// untouched, and no MST stream asks for DSC.
// They are weak, so the blocks' own definitions replace them.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_check.h"

#include "include/kernel/string.h"

namespace orv {

[[gnu::weak]] dc_stream_state* create_validate_stream_for_sink(zeduve_dm_connector*, const drm_display_mode*,
                                                               const dm_connector_state*, const dc_stream_state*) {
  return nullptr;
}

// The rectangles as the plane state gives them, in whole pixels; no limits
// are checked.
[[gnu::weak]] int dm_fill_scaling_info(const drm_plane_state* state, dc_scaling_info* scaling_info) {
  memset(scaling_info, 0, sizeof(*scaling_info));
  scaling_info->src_rect = {static_cast<int>(state->src_x >> 16), static_cast<int>(state->src_y >> 16),
                            static_cast<int>(state->src_w >> 16), static_cast<int>(state->src_h >> 16)};
  scaling_info->dst_rect = {state->crtc_x, state->crtc_y, static_cast<int>(state->crtc_w),
                            static_cast<int>(state->crtc_h)};
  scaling_info->clip_rect = scaling_info->dst_rect;
  return 0;
}

[[gnu::weak]] int fill_dc_plane_info_and_addr(zeduve_device*, const drm_plane_state*, u64, dc_plane_info* plane_info,
                                              dc_plane_address* address, bool, bool) {
  memset(plane_info, 0, sizeof(*plane_info));
  memset(address, 0, sizeof(*address));
  return 0;
}

[[gnu::weak]] int dm_plane_check_viewport_and_scaling(drm_plane_state*, drm_crtc_state*) { return 0; }

[[gnu::weak]] int dm_verify_lut_sizes(const drm_crtc_state*) { return 0; }
[[gnu::weak]] int dm_update_crtc_color_mgmt(dm_crtc_state*) { return 0; }
[[gnu::weak]] int dm_update_plane_color_mgmt(dm_crtc_state*, dc_plane_state*) { return 0; }

[[gnu::weak]] bool dm_compute_mst_dsc_for_state(drm_atomic_state*, dc_state*, dm_dsc_fairness_vars*) { return true; }
[[gnu::weak]] int dm_mst_pbn_divider(dc_link*) { return 0; }

}  // namespace orv
