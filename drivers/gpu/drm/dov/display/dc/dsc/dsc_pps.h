// The rate-control parameters of a DSC configuration for the DSC block's
// configuration step: the rate-control model written into the
// configuration, the dependent values the DRM helpers derive from it, and
// the compressed bytes per pixel.  Each entry opens its own floating-point
// section where it needs one; the caller holds no lock for it.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dsc/rc_calc.h"

namespace orv {

struct dsc_pps_parameters {
  drm_dsc_config cfg;      // the completed configuration
  u32 bytes_per_pixel;     // unsigned 4.28 fixed point
  u32 rc_buffer_model_size;
};

// 0, or the non-zero result of the DRM rate-control computation; the
// result's configuration is filled in either case.
[[nodiscard]] int dsc_compute_pps_params(const drm_dsc_config* dsc_cfg, dsc_pps_parameters* dsc_params);

// The rate-control model of the configuration (colour mode, bpc and native
// flag derived from it).
void calc_rc_params(dsc_rc_values* rc, const drm_dsc_config* pps);
// The configuration's compressed bytes per pixel, unsigned 4.28.
u32 calc_dsc_bytes_per_pixel(const drm_dsc_config* pps);

}  // namespace orv
