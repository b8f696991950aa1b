// The display manager's atomic check: whether a mode-setting transaction
// can be applied to the Display Core, and the streams, planes and
// validation state the commit then uses.  The CRTC and plane passes keep the
// private state's validation context in step with the DRM states; the CRTC
// and connector helper checks run inside the DRM helpers' plane check.
// Everything runs on the committing thread under the transaction's modeset
// locks; nothing here touches the Display Core's current state.
#pragma once

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"

namespace orv {

struct dc;
struct dc_stream_state;

// The `atomic_check` slot of the mode-configuration table: 0 or a negative
// error number; -35 asks the caller to back off and retry.
[[nodiscard]] int zeduve_dm_atomic_check(drm_device* dev, drm_atomic_state* state);
// The CRTC helper check: the enabled planes are counted, a CRTC without its
// primary plane or with a stream the Display Core refuses is -22.
[[nodiscard]] int dm_crtc_helper_atomic_check(drm_crtc* crtc, drm_atomic_state* state);
// The connector helper check: an HDR metadata change rebuilds the packet and
// switching HDR on or off forces a mode change.
[[nodiscard]] int zeduve_dm_connector_atomic_check(drm_connector* connector, drm_atomic_state* state);

// The CRTC passes: with enable false the old stream leaves the validation
// context, with enable true a new one (built for the CRTC's connector when
// the CRTC needs a modeset) enters it; the per-CRTC settings that need no
// new stream are settled in the enable pass.  Any change of the context sets
// *lock_and_validation_needed.
[[nodiscard]] int dm_update_crtc_state(zeduve_display_manager* dm, drm_atomic_state* state, drm_crtc* crtc,
                                       drm_crtc_state* old_crtc_state, drm_crtc_state* new_crtc_state, bool enable,
                                       bool* lock_and_validation_needed);
// The same after the stream was built: new_stream is the enable pass's new
// stream for aconnector (its creation reference passes in and is dropped
// here), or none when no stream was built.
[[nodiscard]] int dm_update_crtc_state_with_stream(zeduve_display_manager* dm, drm_atomic_state* state,
                                                   drm_crtc* crtc, drm_crtc_state* old_crtc_state,
                                                   drm_crtc_state* new_crtc_state, bool enable,
                                                   bool* lock_and_validation_needed, zeduve_dm_connector* aconnector,
                                                   dc_stream_state* new_stream);
// The plane passes: enable false takes a plane that must be rebuilt out of
// the context, enable true builds and adds it; cursor framebuffers are
// checked in the enable pass and never enter the context.
[[nodiscard]] int dm_update_plane_state(dc* dc, drm_atomic_state* state, drm_plane* plane,
                                        drm_plane_state* old_plane_state, drm_plane_state* new_plane_state,
                                        bool enable, bool* lock_and_validation_needed);
// Whether the underscan settings of two connector states differ in effect
// (callers compare the scaling mode themselves).
bool dm_scaling_state_differs(const dm_connector_state* dm_state, const dm_connector_state* old_dm_state);

// The transaction's display-manager private state, added (its context
// duplicated) on first use: 0 or the negative error of adding it.
[[nodiscard]] int dm_check_get_private_state(drm_atomic_state* state, dm_atomic_state** dm_state);
// Whether the connector is a port connector of an MST topology (it has a
// port and a master connector).
bool dm_check_is_mst_port_connector(const zeduve_dm_connector* aconnector);

}  // namespace orv
