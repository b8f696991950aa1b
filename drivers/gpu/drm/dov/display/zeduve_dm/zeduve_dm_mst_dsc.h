// The fair distribution of an MST link's bandwidth between DSC-compressed
// streams, which the atomic check runs over the validation context: each
// link's streams start uncompressed, then at maximum compression, are
// raised by fair shares of the free time slots, and are uncompressed again
// where the link still has room.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_crtc_timing;
struct dc_link;
struct dc_sink;
struct dc_state;
struct drm_atomic_state;
struct drm_dp_mst_port;

// The result of the fair MST bandwidth search for one stream.
struct dm_dsc_fairness_vars {
  int pbn;
  bool dsc_enabled;
  int bpp_x16;
  zeduve_dm_connector* aconnector;
};
inline constexpr int DM_MST_DSC_MAX_STREAMS = 6;

// What the search knows of one stream of a link.
struct dm_dsc_fairness_params {
  dc_crtc_timing* timing;
  dc_sink* sink;
  drm_dp_mst_port* port;
  struct dc* dc;
  u32 clock_force_enable;   // DSC_CLK_FORCE_*
  u32 num_slices_h;         // overrides; 0 for none
  u32 num_slices_v;
  u32 bpp_overwrite;        // 1/16 bit; 0 for none
  bool compression_possible;
  dc_dsc_bw_range bw_range;
};

// The DSC configuration of every MST stream of the context whose sink can
// decompress, link by link, with a DSC block assigned to each compressed
// stream.  `vars` has an entry per stream (at most
// DM_MST_DSC_MAX_STREAMS).  False when a link's streams do not fit even
// at maximum compression or the context's resources refuse a step.  May
// sleep (the MST check takes each topology manager's lock).
bool dm_compute_mst_dsc_for_state(drm_atomic_state* state, dc_state* dc_state, dm_dsc_fairness_vars* vars);
// The search for one link; `vars` gets one entry per stream on the link
// (at most DM_MST_DSC_MAX_STREAMS).  The caller must not hold the link's
// topology-manager lock.
bool dm_compute_mst_dsc_for_link(drm_atomic_state* state, dc_state* dc_state, dc_link* dc_link,
                                 dm_dsc_fairness_vars* vars);
// Writes the search's result into each stream's timing.
void dm_set_dsc_configs_from_fairness(dm_dsc_fairness_params* params, const dm_dsc_fairness_vars* vars, int count);

}  // namespace orv
