// How the timing-controller blocks read a stream timing (`dc_crtc_timing`
// of the Display Core's hardware types): its flag bits, encoding and 3D
// format in one place.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"

namespace orv {

inline bool orv_timing_interlaced(const dc_crtc_timing* t) { return t->flags.INTERLACE; }
inline bool orv_timing_hsync_positive(const dc_crtc_timing* t) { return t->flags.HSYNC_POSITIVE_POLARITY; }
inline bool orv_timing_vsync_positive(const dc_crtc_timing* t) { return t->flags.VSYNC_POSITIVE_POLARITY; }
inline bool orv_timing_dsc(const dc_crtc_timing* t) { return t->flags.DSC; }
inline bool orv_timing_dsc_422_simple(const dc_crtc_timing* t) { return t->dsc_cfg.ycbcr422_simple; }
inline u32 orv_timing_pixel_encoding(const dc_crtc_timing* t) { return static_cast<u32>(t->pixel_encoding); }
inline u32 orv_timing_3d_format(const dc_crtc_timing* t) { return static_cast<u32>(t->timing_3d_format); }
inline u32 orv_timing_v_front_porch(const dc_crtc_timing* t) { return t->v_front_porch; }

}  // namespace orv
