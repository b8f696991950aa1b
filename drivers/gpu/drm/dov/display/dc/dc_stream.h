// A Display Core stream (`dc_stream_state`): one output timing driven to a
// sink, with its colour, audio, cursor and writeback settings, and the
// stream-level services.  Streams are reference counted; a validation state
// holds one reference per stream in its table.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"  // dp_test_pattern, link_training_settings
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"        // bit-depth and clamping records
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"  // xfm_grph_csc_adjustment
#include "include/kernel/refcount.h"
#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_context;
struct dc_link;
struct dc_sink;
struct dc_state;
struct link_encoder;

inline constexpr u32 MAX_SURFACE_NUM = 4;  // planes per stream
inline constexpr u32 MAX_DWB_PIPES = 1;    // writebacks per stream

// The per-stream entry of a validation state, parallel to its stream table.
struct timing_sync_info {
  int group_id;  // -1 when the stream is in no group
  int group_size;
  bool master;
};

struct dc_stream_status {
  int primary_otg_inst;
  int stream_enc_inst;
  int plane_count;
  int audio_inst;  // -1 when none
  struct timing_sync_info timing_sync_info;
  dc_plane_state* plane_states[MAX_SURFACE_NUM];
  bool is_abm_supported;
};

// A refresh-rate adjustment of the stream's timing.
struct dc_crtc_timing_adjust {
  u32 v_total_min;
  u32 v_total_max;
  u32 v_total_mid;
  u32 v_total_mid_frame_num;
};

// What ends static-screen power saving, and after how many frames it starts.
struct dc_static_screen_params {
  struct {
    bool force_trigger;
    bool cursor_update;
    bool surface_update;
    bool overlay_update;
  } triggers;
  u32 num_frames;
};

enum vertical_interrupt_ref_point : u32 {
  START_V_UPDATE = 0,
  START_V_SYNC = 1,
  INVALID_POINT = 2,
};

struct periodic_interrupt_config {
  vertical_interrupt_ref_point ref_point;
  int lines_offset;
};

// Reset of this stream's timing generator triggered by another stream.
struct crtc_trigger_info {
  bool enabled;
  struct dc_stream_state* event_source;
  u32 event;
  u32 delay;
};

// Writeback of a stream.
struct mcif_buf_params {
  u64 luma_address[4];
  u64 chroma_address[4];
  u32 luma_pitch;
  u32 chroma_pitch;
  u32 warmup_pitch;
  u32 swlock;
  u32 vmid;
};

struct mcif_warmup_params {
  PHYSICAL_ADDRESS_LOC start_address;
  u32 address_increment;
  u32 region_size;
  u32 p_vmid;
};

struct dwb_cnv_params {
  u32 src_width;
  u32 src_height;
  u32 crop_width;
  bool crop_en;
  u32 crop_x;
  u32 crop_y;
  u32 crop_height;
  u32 out_format;
  u32 out_denorm_mode;
  u32 out_max_pix_val;
  u32 out_min_pix_val;
  u32 out_bpc;   // converter output bits per component (dwb_cnv_out_bpc)
};

struct dwb_stereo_params {
  bool stereo_enabled;
  u32 stereo_eye_select;
  u32 stereo_polarity;
  u32 stereo_type;
};

struct dc_dwb_params {
  dwb_cnv_params cnv_params;
  u32 dest_width;
  u32 dest_height;
  dwb_stereo_params stereo_params;
  u32 capture_rate;
  u32 cnv_format;  // capture mode
  u32 hdr_mult;    // register form
  xfm_grph_csc_adjustment csc_params;
  dc_transfer_func* out_transfer_func;
  scaling_taps scaler_taps;
  u32 subsample_position;
  u32 output_depth;
  u32 out_format;  // scaler output: 0 4:4:4 (bypass), 3 4:2:0
};

struct dc_writeback_info {
  bool wb_enabled;
  int dwb_pipe_inst;
  dc_dwb_params dwb_params;
  struct mcif_buf_params mcif_buf_params;
  struct mcif_warmup_params mcif_warmup_params;
  dc_plane_state* writeback_source_plane;
  u32 mpcc_inst;
};

// What changed on a stream since its last programming.
union stream_update_flags {
  struct {
    u32 scaling : 1;
    u32 out_tf : 1;
    u32 out_csc : 1;
    u32 abm_level : 1;
    u32 dpms_off : 1;
    u32 gamut_remap : 1;
    u32 wb_update : 1;
    u32 dsc_changed : 1;
    u32 reserved : 24;
  } bits;
  u32 raw;
};

enum dp_test_pattern_color_space : u32 {
  DP_TEST_PATTERN_COLOR_SPACE_RGB = 0,
  DP_TEST_PATTERN_COLOR_SPACE_YCBCR601 = 1,
  DP_TEST_PATTERN_COLOR_SPACE_YCBCR709 = 2,
  DP_TEST_PATTERN_COLOR_SPACE_UNDEFINED = 3,
};

// A test pattern a stream shows (or is asked to show by an update).
struct dc_test_pattern {
  dp_test_pattern type;
  dp_test_pattern_color_space color_space;
  const link_training_settings* p_link_settings;  // lane settings to apply; none: keep the link's
  const u8* p_custom_pattern;
  u32 cust_pattern_size;
};

struct dc_stream_state {
  dc_sink* sink;                 // counted
  dc_link* link;
  link_encoder* link_enc;        // assigned per stream on flexible links
  dc_panel_patch sink_patches;
  dc_crtc_timing timing;
  dc_crtc_timing_adjust adjust;
  dc_info_packet vrr_infopacket;
  dc_info_packet vsc_infopacket;
  dc_info_packet vsp_infopacket;

  rect src;  // composition area
  rect dst;  // stream addressable area

  struct audio_info audio_info;

  dc_info_packet hdr_static_metadata;
  PHYSICAL_ADDRESS_LOC dmdata_address;
  bool use_dynamic_meta;

  dc_transfer_func* out_transfer_func;  // counted
  colorspace_transform gamut_remap_matrix;
  dc_csc_transform csc_color_matrix;

  dc_color_space output_color_space;
  dc_dither_option dither_option;

  view_3d_format view_format;

  bool use_vsc_sdp_for_colorimetry;
  bool ignore_msa_timing_param;
  bool converter_disable_audio;
  u8 qs_bit;
  u8 qy_bit;

  u32 abm_level;

  periodic_interrupt_config periodic_interrupt0;
  periodic_interrupt_config periodic_interrupt1;

  // From here on: private to the Display Core.
  dc_context* ctx;

  u32 phy_pix_clk;  // kHz; 0 until the link is enabled
  signal_type signal;
  bool dpms_off;

  void* dm_stream_context;

  dc_cursor_attributes cursor_attributes;
  dc_cursor_position cursor_position;
  u32 sdr_white_level;  // for the cursor

  refcount_t refcount;

  crtc_trigger_info triggered_crtc_reset;

  u32 num_wb_info;
  dc_writeback_info writeback_info[MAX_DWB_PIPES];
  dc_transfer_func* func_shaper;
  dc_3dlut* lut3d_func;

  bool apply_edp_fast_boot_optimization;
  bool apply_seamless_boot_optimization;

  u32 stream_id;

  bit_depth_reduction_params bit_depth_params;
  clamping_and_pixel_encoding_params clamping;

  dc_static_screen_params static_screen_params;

  bool vblank_synchronized;
  bool has_non_synchronizable_pclk;
  bool zuvedaza_on_desktop;  // variable refresh also runs on the desktop

  stream_update_flags update_flags;

  // How often the cursor attributes and position were accepted.
  u32 cursor_attribute_updates;
  u32 cursor_position_updates;

  // Set by the display manager when the stream's timing or link changes;
  // cleared when a commit has programmed it.
  bool mode_changed;
  // The test pattern last asked for by an update (video mode by default).
  dc_test_pattern test_pattern;
};

// Streams.
dc_stream_state* dc_create_stream_for_sink(dc_sink* sink);
dc_stream_state* dc_copy_stream(const dc_stream_state* stream);
void dc_stream_retain(dc_stream_state* stream);
void dc_stream_release(dc_stream_state* stream);
void update_stream_signal(dc_stream_state* stream, dc_sink* sink);

dc_stream_status* dc_stream_get_status_from_state(dc_state* state, dc_stream_state* stream);
dc_stream_status* dc_stream_get_status(dc_stream_state* stream);

// Store the attributes (the position) in the stream and program them on
// every pipe of the stream.  Callable with interrupts masked; never sleeps.
bool dc_stream_set_cursor_attributes(dc_stream_state* stream, const dc_cursor_attributes* attributes);
bool dc_stream_set_cursor_position(dc_stream_state* stream, const dc_cursor_position* position);

bool dc_stream_add_writeback(dc* dc, dc_stream_state* stream, dc_writeback_info* wb_info);
bool dc_stream_remove_writeback(dc* dc, dc_stream_state* stream, u32 dwb_pipe_inst);
bool dc_stream_warmup_writeback(dc* dc, int num_dwb, dc_writeback_info* wb_info);

u32 dc_stream_get_vblank_counter(const dc_stream_state* stream);
bool dc_stream_get_scanoutpos(const dc_stream_state* stream, u32* v_blank_start, u32* v_blank_end,
                              u32* h_position, u32* v_position);
bool dc_stream_send_dp_sdp(const dc_stream_state* stream, const u8* custom_sdp_message, u32 sdp_message_size);
bool dc_stream_dmdata_status_done(dc* dc, dc_stream_state* stream);
bool dc_stream_set_dynamic_metadata(dc* dc, dc_stream_state* stream, dc_dmdata_attributes* attr);
void dc_optimize_timing_for_fast_transport(dc_stream_state* stream, int max_input_rate_in_khz);
void dc_stream_log(const dc* dc, const dc_stream_state* stream);

}  // namespace orv
