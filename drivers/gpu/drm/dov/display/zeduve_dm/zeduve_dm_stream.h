// Display Core streams and planes from DRM objects: a stream from a
// connector, its sink and a mode (also how a mode is tested for use), and
// a Display Core plane description from a DRM plane state and its
// framebuffer, with the plane checks and the pinning of framebuffers for
// scan-out.  The callers hold the mode-setting locks of the objects they
// pass; nothing here takes the Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct dc_link_settings;
struct dc_plane_address;
struct dc_plane_dcc_param;
struct dc_plane_info;
struct dc_scaling_info;
struct dc_stream_state;
struct dc_tiling_info;
struct dm_connector_state;
struct drm_atomic_state;
struct drm_connector;
struct drm_crtc_state;
struct drm_framebuffer;
struct drm_plane;
struct drm_plane_state;
struct plane_size;
struct zeduve_device;
struct zeduve_dm_connector;
struct zeduve_framebuffer;

// PSR entry waits this many fast updates after a stream is built.
inline constexpr int ZEDUVE_DM_PSR_ENTRY_DELAY = 5;

// --- Streams ---

// A new stream (one reference) for the connector's sink, or a virtual sink
// when none is attached, at the mode; requested_bpc limits the colour
// depth.  None on failure (logged).
dc_stream_state* create_stream_for_sink(zeduve_dm_connector* aconnector, const drm_display_mode* drm_mode,
                                        const dm_connector_state* dm_state, const dc_stream_state* old_stream,
                                        int requested_bpc);

// A stream the Display Core accepts: the depth is lowered two bits at a
// time down to 6 and, after an encoder refusal, YCbCr 4:2:0 is tried once.
// None when nothing passes; then *error (when given) says why: -EINVAL
// when the Display Core refused the mode on this sink (the link or the
// encoder cannot carry it), -ENOMEM when a stream could not be built.
dc_stream_state* create_validate_stream_for_sink(zeduve_dm_connector* aconnector, const drm_display_mode* drm_mode,
                                                 const dm_connector_state* dm_state,
                                                 const dc_stream_state* old_stream, int* error = nullptr);

// The connector helper's mode check: MODE_OK (0) or MODE_ERROR (-1).
drm_mode_status zeduve_dm_connector_mode_valid(drm_connector* connector, drm_display_mode* mode);

// --- Planes ---

// The plane's format, rotation, colour space, blending, tiling, size, DCC
// and scan-out address: 0 or -22.
[[nodiscard]] int fill_dc_plane_info_and_addr(zeduve_device* adev, const drm_plane_state* plane_state,
                                              u64 tiling_flags, dc_plane_info* plane_info, dc_plane_address* address,
                                              bool tmz_surface, bool force_disable_dcc);

// Tiling, plane size, DCC and address of the framebuffer in the format:
// 0 or -22.
[[nodiscard]] int fill_plane_buffer_attributes(zeduve_device* adev, const zeduve_framebuffer* afb,
                                               surface_pixel_format format, dc_rotation_angle rotation,
                                               u64 tiling_flags, dc_tiling_info* tiling_info, plane_size* plane_size,
                                               dc_plane_dcc_param* dcc, dc_plane_address* address, bool tmz_surface,
                                               bool force_disable_dcc);

// Source, destination and clip rectangles of the plane state: 0 or -22.
[[nodiscard]] int dm_fill_scaling_info(const drm_plane_state* state, dc_scaling_info* scaling_info);

// The scaling factors the first plane of the Display Core allows for the
// framebuffer's format, in thousandths (1000: no scaling).
void dm_get_plane_scaling_limits(zeduve_device* adev, const drm_framebuffer* fb, int* min_downscale,
                                 int* max_upscale);

// The visible viewport and the scale of the plane on its CRTC: 0, -22, or
// the error of the plane-state check.
[[nodiscard]] int dm_plane_check_viewport_and_scaling(drm_plane_state* state, const drm_crtc_state* new_crtc_state);

// Plane helper slots.
int dm_plane_atomic_check(drm_plane* plane, drm_atomic_state* state);
int dm_plane_helper_prepare_fb(drm_plane* plane, drm_plane_state* new_state);
void dm_plane_helper_cleanup_fb(drm_plane* plane, drm_plane_state* old_state);

}  // namespace orv
