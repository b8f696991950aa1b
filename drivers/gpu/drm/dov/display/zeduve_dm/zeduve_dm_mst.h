// DisplayPort glue of the display manager: the AUX channel the DRM
// DisplayPort helpers use (each message goes through the link's DDC
// service), and the MST side: the topology callbacks that create one
// connector per downstream port, the fake MST encoders (one per CRTC), the
// MST connectors' operations, and the PBN and time-slot bookkeeping the
// atomic check does for MST streams.
#pragma once

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct drm_modeset_acquire_ctx;
struct drm_dp_aux;
struct drm_dp_aux_msg;
struct drm_dp_mst_topology_mgr;
struct drm_dp_mst_port;
struct drm_dp_mst_topology_cbs;

// --- AUX channel ---

// Sets up the connector's AUX channel ("ZEDUVE DM aux hw bus <index>") and,
// for DisplayPort (not eDP), its MST topology manager and the
// "subconnector" property.
void dm_init_dp_connector_aux(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, int link_index);
// Releases what dm_init_dp_connector_aux made (the channel's name, the
// topology manager); safe on connectors that have neither.
void dm_dp_connector_fini(zeduve_dm_connector* aconnector);
// One AUX message through the DDC service: the bytes moved, or -7 (too
// large), -5, -16 or -110.
ssize_t dm_dp_aux_transfer(drm_dp_aux* aux, drm_dp_aux_msg* msg);
// Its work on plain values: one request (DP_AUX_* code) of at most 16 bytes
// through the DDC service, the reply code in *reply.
int dm_dp_aux_transfer_payload(struct ddc_service* ddc, u8 request, u32 address, u8* data, u32 size, u8* reply);

// --- MST objects ---

extern const drm_dp_mst_topology_cbs dm_mst_cbs;
extern const drm_connector_funcs dm_dp_mst_connector_funcs;
extern const drm_connector_helper_funcs dm_dp_mst_connector_helper_funcs;
extern const drm_encoder_funcs zeduve_dm_encoder_funcs_mst;

// The fake MST encoders, one per CRTC, in dm->mst_encoders.
void dm_create_mst_encoders(zeduve_device* adev);
void dm_mst_encoder_destroy(drm_encoder* encoder);
// Cleans up and frees the fake MST encoders (the DRM objects' teardown).
void dm_destroy_mst_encoders(zeduve_display_manager* dm);

drm_connector* dm_mst_add_connector(drm_dp_mst_topology_mgr* mgr, drm_dp_mst_port* port, const char* pathprop);
int dm_mst_connector_get_modes(drm_connector* connector);
int dm_mst_connector_detect(drm_connector* connector, drm_modeset_acquire_ctx* ctx, bool force);
// Drops what was read from the port's monitor (its EDID and remote sink) once the
// port is found without one.  Caller holds the mode configuration mutex.
void dm_mst_connector_drop_sink(zeduve_dm_connector* aconnector);
int dm_mst_connector_atomic_check(drm_connector* connector, drm_atomic_state* state);
drm_encoder* dm_mst_atomic_best_encoder(drm_connector* connector, drm_atomic_state* state);
void dm_mst_connector_destroy(drm_connector* connector);
int dm_mst_connector_late_register(drm_connector* connector);
void dm_mst_connector_early_unregister(drm_connector* connector);
// Whether the port hangs off a cascaded Zoravis hub, which controls the DSC
// of its ports through the root channel.
bool dm_is_zoravis_cascaded_hub(dc_link* link, drm_dp_mst_port* port);

// The encoders' atomic check: reserves the time slots of an MST stream.
int dm_encoder_helper_atomic_check(drm_encoder* encoder, drm_crtc_state* crtc_state, drm_connector_state* conn_state);

// PBN per time slot of the link at its current capability; 0 without a link.
int dm_mst_pbn_divider(const dc_link* link);
// The PBN of a stream of kbps with the 0.6 % margin, rounded up.
int dm_kbps_to_peak_pbn(u32 kbps);

// The connector's MST topology manager (once it is initialised) and its
// link's DRM AUX channel, or null while the connector has none.
struct drm_dp_aux;
struct drm_dp_mst_topology_mgr;
drm_dp_mst_topology_mgr* zeduve_dm_connector_mst_mgr(zeduve_dm_connector* aconnector);
drm_dp_aux* zeduve_dm_connector_dp_aux(zeduve_dm_connector* aconnector);

// Late initialisation: switches to MST every connector's manager whose link
// detection found a hub on (and whose manager has an AUX channel).  The
// first refusal logs, sets that link back to single stream and ends the
// walk; the result of the last switch is returned.
int detect_mst_link_for_all_connectors(drm_device* dev);

}  // namespace orv
