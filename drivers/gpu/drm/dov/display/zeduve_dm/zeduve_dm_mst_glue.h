// The records behind a DisplayPort connector's `dp` pointer: its AUX
// channel and MST topology manager.  Apart from zeduve_dm_mst.h because the
// DRM DisplayPort headers name DPCD registers the Display Core's own
// headers name too.
#pragma once

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_dp_mst_helper.h"

namespace orv {

// A DisplayPort connector's AUX channel (the DRM channel and the link's DDC
// service its transfers go through) and, for DisplayPort, the MST topology
// manager whose ports become connectors.
struct zeduve_dm_dp_aux {
  drm_dp_aux aux;
  struct ddc_service* ddc_service;
};
inline zeduve_dm_dp_aux* to_dm_dp_aux(drm_dp_aux* aux) { return container_of(aux, zeduve_dm_dp_aux, aux); }
struct zeduve_dm_dp_glue {
  zeduve_dm_dp_aux dm_dp_aux;
  drm_dp_mst_topology_mgr mst_mgr;
  zeduve_dm_connector* owner;   // the connector that owns the manager
};
inline zeduve_dm_connector* mst_master_of(drm_dp_mst_topology_mgr* mgr) {
  return container_of(mgr, zeduve_dm_dp_glue, mst_mgr)->owner;
}

}  // namespace orv
