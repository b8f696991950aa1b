// The in-kernel client's choice of CRTCs for its connectors.  The probe calls
// drm_client_pick_crtcs; the exhaustive search is the fallback when the
// memo cannot be had, and tests compare the two.
#pragma once

#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_modes.h"

namespace orv {

// The best CRTC for each of connectors[0 .. count), given the mode chosen for
// each (none: the connector stays dark), into crtcs[0 .. count); returns the
// assignment's score.  May sleep (allocates).
int drm_client_pick_crtcs(drm_client_dev* client, drm_connector** connectors, unsigned int count,
                          drm_crtc** crtcs, drm_display_mode** modes, int width, int height);

// The same choice by trying every assignment of connectors n and after, given
// the choices of the connectors before n in crtcs.
int drm_client_pick_crtcs_exhaustive(drm_client_dev* client, drm_connector** connectors, unsigned int count,
                                     drm_crtc** crtcs, drm_display_mode** modes, unsigned int n, int width,
                                     int height);

}  // namespace orv
