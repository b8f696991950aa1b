// Stand-ins until their blocks land: colour management and the MST
// bandwidth glue, as the atomic check calls them.  Each does the least
// harmless thing: colour stays untouched and no MST stream asks for DSC.
// They are weak, so the blocks' own definitions replace them.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_check.h"

namespace orv {

[[gnu::weak]] int dm_verify_lut_sizes(const drm_crtc_state*) { return 0; }
[[gnu::weak]] int dm_update_crtc_color_mgmt(dm_crtc_state*) { return 0; }
[[gnu::weak]] int dm_update_plane_color_mgmt(dm_crtc_state*, dc_plane_state*) { return 0; }

[[gnu::weak]] bool dm_compute_mst_dsc_for_state(drm_atomic_state*, dc_state*, dm_dsc_fairness_vars*) { return true; }
[[gnu::weak]] int dm_mst_pbn_divider(dc_link*) { return 0; }

}  // namespace orv
