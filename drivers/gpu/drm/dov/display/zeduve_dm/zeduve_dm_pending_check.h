// Calls of the atomic check into display-manager work that is not in the
// tree yet: the MST bandwidth glue.  Their
// stand-ins (weak, so the real definitions replace them) are in
// zeduve_dm_pending_check.cpp.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_color.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "include/drm/drm_modes.h"

namespace orv {

struct dc_link;
struct dc_plane_state;
struct dc_state;
struct dc_stream_state;
struct zeduve_device;

// The result of the fair MST bandwidth search for one stream.
struct dm_dsc_fairness_vars {
  int pbn;
  bool dsc_enabled;
  int bpp_x16;
  zeduve_dm_connector* aconnector;
};
inline constexpr int DM_MST_DSC_MAX_STREAMS = 6;

// MST bandwidth glue.
bool dm_compute_mst_dsc_for_state(drm_atomic_state* state, dc_state* dc_state, dm_dsc_fairness_vars* vars);

}  // namespace orv
