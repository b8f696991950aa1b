// The stream encoder (the DIG front end of one engine) as the Display Core
// sees it: the object every generation's encoder starts with, its
// operations table and the records the operations take.
//
// Every slot runs on the caller's thread with the display manager's
// Display Core lock held; none runs in interrupt context.  Slots that poll
// the hardware busy-wait (bounded); the HDMI and DVI set-up run a video-BIOS
// command table and may sleep.  An empty slot must not be called.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_bios;
struct dc_context;
struct stream_encoder_funcs;
struct vpg;
struct afmt;

// What DP unblank needs: the link it runs on, the stream's timing and how
// many output pixel processors feed it (more than one: ODM combine).
struct encoder_unblank_param {
  dc_link_settings link_settings;
  dc_crtc_timing timing;
  int opp_cnt;
};

// Speaker-allocation bits of `audio_info::speaker_flags` (the first byte
// of the sink's speaker allocation block).
inline constexpr u32 AUDIO_SPEAKER_FL_FR = 1u << 0;
inline constexpr u32 AUDIO_SPEAKER_LFE = 1u << 1;
inline constexpr u32 AUDIO_SPEAKER_FC = 1u << 2;
inline constexpr u32 AUDIO_SPEAKER_RL_RR = 1u << 3;
inline constexpr u32 AUDIO_SPEAKER_RC = 1u << 4;
inline constexpr u32 AUDIO_SPEAKER_FLC_FRC = 1u << 5;
inline constexpr u32 AUDIO_SPEAKER_RLC_RRC = 1u << 6;

// DSC mode of a DP stream (also the timing generator's).
enum optc_dsc_mode : u32 {
  OPTC_DSC_DISABLED = 0,
  OPTC_DSC_ENABLED_444 = 1,
  OPTC_DSC_ENABLED_NATIVE_SUBSAMPLED = 2,
};

// Where dynamic metadata goes.
enum dynamic_metadata_mode : u32 {
  dmdata_dp = 0,
  dmdata_hdmi = 1,
  dmdata_dolby_vision = 2,  // HDMI, with the DIG metadata-mode bit
};

// The stream encoder's read-back for the hardware-state log; the reader
// zeroes it before each read.
struct enc_state {
  u32 dsc_mode;
  u32 dsc_slice_width;
  u32 sec_gsp_pps_line_num;
  u32 vbid6_line_reference;
  u32 vbid6_line_num;
  u32 sec_gsp_pps_enable;
  u32 sec_stream_enable;
};

struct stream_encoder {
  const stream_encoder_funcs* funcs;
  dc_context* ctx;
  dc_bios* bp;
  engine_id id;          // the DIG front end
  u32 stream_enc_inst;
  orv::vpg* vpg;         // DCN 3.x packet generator; none before
  orv::afmt* afmt;       // DCN 3.x audio formatter; none before
};

struct stream_encoder_funcs {
  void (*dp_set_stream_attribute)(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                  dc_color_space output_color_space, bool use_vsc_sdp_for_colorimetry,
                                  u32 enable_sdp_splitting);                                   // 0
  // Runs the BIOS encoder set-up: may sleep.
  void (*hdmi_set_stream_attribute)(stream_encoder* enc, dc_crtc_timing* crtc_timing, int actual_pix_clk_khz,
                                    bool enable_audio);                                        // 1
  // Runs the BIOS encoder set-up: may sleep.
  void (*dvi_set_stream_attribute)(stream_encoder* enc, dc_crtc_timing* crtc_timing, bool is_dual_link);  // 2
  void (*lvds_set_stream_attribute)(stream_encoder* enc, dc_crtc_timing* crtc_timing);       // 3
  void (*set_throttled_vcp_size)(stream_encoder* enc, fixed31_32 avg_time_slots_per_mtp);  // 4
  void (*update_hdmi_info_packets)(stream_encoder* enc, const encoder_info_frame* info_frame);  // 5
  void (*stop_hdmi_info_packets)(stream_encoder* enc);                                         // 6
  void (*update_dp_info_packets)(stream_encoder* enc, const encoder_info_frame* info_frame);    // 7
  // The message is a 4-byte header and 32 payload bytes.
  void (*send_immediate_sdp_message)(stream_encoder* enc, const u8* custom_sdp_message,
                                     unsigned int sdp_message_size);                           // 8
  void (*stop_dp_info_packets)(stream_encoder* enc);                                           // 9
  void (*dp_blank)(stream_encoder* enc);                                                       // 10
  void (*dp_unblank)(stream_encoder* enc, const encoder_unblank_param* param);                 // 11
  void (*audio_mute_control)(stream_encoder* enc, bool mute);                                  // 12
  void (*dp_audio_setup)(stream_encoder* enc, unsigned int az_inst, audio_info* info);        // 13
  void (*dp_audio_enable)(stream_encoder* enc);                                                // 14
  void (*dp_audio_disable)(stream_encoder* enc);                                               // 15
  void (*hdmi_audio_setup)(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                           audio_crtc_info* audio_crtc_info);                                  // 16
  void (*hdmi_audio_disable)(stream_encoder* enc);                                             // 17
  void (*setup_stereo_sync)(stream_encoder* enc, int tg_inst, bool enable);                    // 18
  void (*set_avmute)(stream_encoder* enc, bool enable);                                        // 19
  void (*dig_connect_to_otg)(stream_encoder* enc, int tg_inst);                                // 20
  void (*hdmi_reset_stream_attribute)(stream_encoder* enc);                                    // 21
  unsigned int (*dig_source_otg)(stream_encoder* enc);                                         // 22
  bool (*dp_get_pixel_format)(stream_encoder* enc, dc_pixel_encoding* encoding,
                              dc_color_depth* depth);                                          // 23
  void (*enc_read_state)(stream_encoder* enc, enc_state* s);                                   // 24
  void (*dp_set_dsc_config)(stream_encoder* enc, optc_dsc_mode dsc_mode, u32 dsc_bytes_per_pixel,
                            u32 dsc_slice_width);                                              // 25
  // The picture parameter set is 128 packed bytes.
  void (*dp_set_dsc_pps_info_packet)(stream_encoder* enc, bool enable, const u8* dsc_packed_pps);  // 26
  void (*set_dynamic_metadata)(stream_encoder* enc, bool enable, u32 hubp_requestor_id,
                               dynamic_metadata_mode dmdata_mode);                             // 27
  void (*dp_set_odm_combine)(stream_encoder* enc, bool odm_combine);                           // 28
  u32 (*get_dig_fe_status_level)(stream_encoder* enc);                                         // 29
  void (*reserved_30)(stream_encoder* enc);                                                    // 30: no generation fills it
};

static_assert(sizeof(stream_encoder_funcs) == 31 * sizeof(void*));
static_assert(sizeof(void*) != 4 || sizeof(stream_encoder) == 28);

}  // namespace orv
