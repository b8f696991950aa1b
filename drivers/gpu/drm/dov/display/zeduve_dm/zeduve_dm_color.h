// Colour management of the display manager: the CRTC's DRM colour tables
// ("DEGAMMA_LUT", "GAMMA_LUT", "CTM") onto the pipe's colour blocks.  The
// gamma becomes the stream's output transfer function (regamma), the
// colour matrix the stream's gamut remap, and the degamma the input
// transfer function of every plane on the CRTC.  The curves are computed
// by the colour module; this code picks the block, converts the tables and
// refuses tables of the wrong size.
//
// All of it runs in the atomic check, under the modeset locks of the CRTC
// and planes it is handed; it may sleep (it allocates).
#pragma once

#include "include/drm/drm_color_mgmt.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_gamma;
struct dc_plane_state;
struct dm_crtc_state;
struct drm_crtc_state;

inline constexpr u32 MAX_COLOR_LUT_ENTRIES = 4096;
inline constexpr u32 MAX_COLOR_LEGACY_LUT_ENTRIES = 256;

// Fills the colour module's table of hardware x points; called once while
// the display manager starts.  Always 0.
int dm_init_color_module(void);

// 0, or -22 when a degamma table is not 4096 entries or a gamma table is
// neither 256 nor 4096 entries.
int dm_verify_lut_sizes(const drm_crtc_state* crtc_state);

// True for a table of at least 2 entries whose channels are equal and
// within 1 of the identity ramp at every entry.
bool dm_lut_is_linear(const drm_color_lut* lut, u32 size);

// Converts a DRM table into the gamma's entries: 256 entries as integer
// 16-bit values (legacy), else 4096 entries as fractions of 0xFFFF.  The
// table must hold that many entries.
void dm_lut_to_dc_gamma(const drm_color_lut* lut, dc_gamma* gamma, bool is_legacy);

// The stream's output transfer function and gamut remap from the CRTC's
// gamma and colour matrix; sets the state's has_degamma and
// degamma_is_srgb for the planes.  0, -22 (table size or colour matrix) or
// -12 (memory, or the colour module refused the curve).
int dm_update_crtc_color_mgmt(dm_crtc_state* crtc);

// The plane's input transfer function from the CRTC's degamma.  0, -22 (a
// degamma table of the wrong size) or -12.
int dm_update_plane_color_mgmt(dm_crtc_state* crtc, dc_plane_state* dc_plane_state);

}  // namespace orv
