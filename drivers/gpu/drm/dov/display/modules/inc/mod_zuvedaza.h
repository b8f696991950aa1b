// The ZuveDaza module: a display's variable-refresh range as the vertical
// totals of dynamic refresh, kept right while frames arrive (frame
// insertion below the range, a fixed refresh for slow renderers, a ramp of
// a fixed refresh), and the variable-refresh info packet.  It keeps no
// per-stream state: every stream's state is the caller's mod_vrr_params.
// Integer arithmetic only; no locks.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"

namespace orv {

struct dc;
struct dc_plane_state;

struct mod_zuvedaza {
  int dummy;  // no member callers read
};

enum mod_vrr_state : u32 {
  VRR_STATE_UNSUPPORTED = 0,
  VRR_STATE_DISABLED = 1,
  VRR_STATE_INACTIVE = 2,
  VRR_STATE_ACTIVE_VARIABLE = 3,
  VRR_STATE_ACTIVE_FIXED = 4,
};

struct mod_zuvedaza_config {
  mod_vrr_state state;
  bool vsif_supported;  // the sink takes the variable-refresh info packet
  bool ramping;
  bool btr;
  u32 min_refresh_in_uhz;
  u32 max_refresh_in_uhz;
  u32 fixed_refresh_in_uhz;
};

struct mod_vrr_params_fixed_refresh {
  bool fixed_active;
  bool ramping_active;
  bool ramping_done;
  u32 target_refresh_in_uhz;
  u32 frame_counter;
};

struct mod_vrr_params_btr {
  bool btr_enabled;
  bool btr_active;
  u32 mid_point_in_us;
  u32 inserted_duration_in_us;
  u32 frames_to_insert;
  u32 frame_counter;
  u32 margin_in_us;
};

struct mod_vrr_params {
  bool supported;
  bool send_info_frame;
  mod_vrr_state state;
  u32 min_refresh_in_uhz;
  u32 max_duration_in_us;
  u32 max_refresh_in_uhz;
  u32 min_duration_in_us;
  u32 fixed_refresh_in_uhz;
  dc_crtc_timing_adjust adjust;
  mod_vrr_params_fixed_refresh fixed;
  mod_vrr_params_btr btr;
};

enum vrr_packet_type : u32 {
  PACKET_TYPE_VRR = 0,
  PACKET_TYPE_FS_V1 = 1,
  PACKET_TYPE_FS_V2 = 2,
  PACKET_TYPE_FS_V3 = 3,
  PACKET_TYPE_VTEM = 4,
};

// The application's transfer function, as far as the packet tells it.
enum zuvedaza_tf : u32 {
  TRANSFER_FUNC_UNKNOWN = 0,
  TRANSFER_FUNC_GAMMA_22 = 7,
};

mod_zuvedaza* mod_zuvedaza_create(dc* dc);
void mod_zuvedaza_destroy(mod_zuvedaza* mod);

void mod_zuvedaza_build_vrr_params(mod_zuvedaza* mod, const dc_stream_state* stream,
                                   const mod_zuvedaza_config* in_config, mod_vrr_params* in_out_vrr);
void mod_zuvedaza_handle_preflip(mod_zuvedaza* mod, const dc_plane_state* plane, const dc_stream_state* stream,
                                 unsigned int curr_time_stamp_in_us, mod_vrr_params* in_out_vrr);
void mod_zuvedaza_handle_v_update(mod_zuvedaza* mod, const dc_stream_state* stream, mod_vrr_params* in_out_vrr);
void mod_zuvedaza_build_vrr_infopacket(mod_zuvedaza* mod, const dc_stream_state* stream, const mod_vrr_params* vrr,
                                       vrr_packet_type packet_type, zuvedaza_tf app_tf, dc_info_packet* infopacket,
                                       bool pack_sdp_v1_3);
void mod_zuvedaza_read_settings(mod_zuvedaza* mod, const mod_vrr_params* vrr, unsigned int* v_total_min,
                               unsigned int* v_total_max, unsigned int* event_triggers, unsigned int* window_min,
                               unsigned int* window_max, unsigned int* lfc_mid_point_in_us,
                               unsigned int* inserted_frames, unsigned int* inserted_duration_in_us);
// The stream's vertical position and nominal vertical count from the
// Display Core; false for no module or a failed query.
bool mod_zuvedaza_read_v_position(mod_zuvedaza* mod, const dc_stream_state* stream, unsigned int* nom_v_pos,
                                  unsigned int* v_pos);
bool mod_zuvedaza_read_v_total_limits(mod_zuvedaza* mod, const dc_stream_state* stream, unsigned int* v_total_min,
                                     unsigned int* v_total_max);

u64 mod_zuvedaza_nominal_refresh(const dc_stream_state* stream);
u64 mod_zuvedaza_refresh_from_timing(u32 v_total, u32 h_total, u32 pix_clk);
bool mod_zuvedaza_range_valid(u32 min_refresh_cap_in_uhz, u32 max_refresh_cap_in_uhz, u32 nominal_refresh_in_uhz);

unsigned int vrr_v_total_from_refresh(const dc_stream_state* stream, unsigned int refresh_in_uhz);
void fill_vrr_packet_payload_v1(const mod_vrr_params* vrr, dc_info_packet* infopacket, bool zuvedaza_on_desktop);

}  // namespace orv
