// DCN 1.0 stream encoder (DIG front end): the `stream_encoder` followed by
// its register record and the encoders' shift and mask records, the
// construct and the DCN 1.0 operations, which DCN 2.0 reuses.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_dio_enc.h"

namespace orv {

// The stream side of a DIG block.
#define ORV_DCN_SE_REG_NAMES(X)                                                                       \
  X(DIG_FE_CNTL) X(DIG_FE_STATUS) X(AFMT_CNTL) X(AFMT_VBI_PACKET_CONTROL) X(AFMT_VBI_PACKET_CONTROL1)  \
  X(AFMT_GENERIC_HDR) X(AFMT_GENERIC_0) X(AFMT_GENERIC_1) X(AFMT_GENERIC_2) X(AFMT_GENERIC_3)           \
  X(AFMT_GENERIC_4) X(AFMT_GENERIC_5) X(AFMT_GENERIC_6) X(AFMT_GENERIC_7) X(AFMT_INFOFRAME_CONTROL0)    \
  X(AFMT_AUDIO_PACKET_CONTROL) X(AFMT_AUDIO_PACKET_CONTROL2) X(AFMT_AUDIO_SRC_CONTROL) X(AFMT_60958_0)  \
  X(AFMT_60958_1) X(AFMT_60958_2) X(HDMI_CONTROL) X(HDMI_DB_CONTROL) X(HDMI_VBI_PACKET_CONTROL)         \
  X(HDMI_INFOFRAME_CONTROL0) X(HDMI_INFOFRAME_CONTROL1) X(HDMI_GC) X(HDMI_AUDIO_PACKET_CONTROL)         \
  X(HDMI_ACR_PACKET_CONTROL) X(HDMI_ACR_32_0) X(HDMI_ACR_32_1) X(HDMI_ACR_44_0) X(HDMI_ACR_44_1)        \
  X(HDMI_ACR_48_0) X(HDMI_ACR_48_1) X(HDMI_GENERIC_PACKET_CONTROL0) X(HDMI_GENERIC_PACKET_CONTROL1)     \
  X(HDMI_GENERIC_PACKET_CONTROL2) X(HDMI_GENERIC_PACKET_CONTROL3) X(HDMI_GENERIC_PACKET_LINES1)         \
  X(HDMI_GENERIC_PACKET_LINES2) X(HDMI_GENERIC_PACKET_LINES3) X(HDMI_GENERIC_PACKET_LINES4)             \
  X(HDMI_METADATA_PACKET_CONTROL) X(DME_CONTROL) X(DP_PIXEL_FORMAT) X(DP_MSA_COLORIMETRY) X(DP_MSA_MISC) \
  X(DP_MSA_TIMING_PARAM1) X(DP_MSA_TIMING_PARAM2) X(DP_MSA_TIMING_PARAM3) X(DP_MSA_TIMING_PARAM4)       \
  X(DP_MSA_VBID_MISC) X(DP_VID_TIMING) X(DP_VID_N) X(DP_VID_M) X(DP_VID_STREAM_CNTL) X(DP_STEER_FIFO)   \
  X(DP_MSE_RATE_CNTL) X(DP_MSE_RATE_UPDATE) X(DP_SEC_CNTL) X(DP_SEC_CNTL2) X(DP_SEC_GSP7_LINE)          \
  X(DP_SEC_AUD_N) X(DP_SEC_TIMESTAMP) X(DP_SEC_FRAMING4) X(DP_SEC_METADATA_TRANSMISSION) X(DP_DSC_CNTL)  \
  X(DP_DSC_BYTES_PER_PIXEL)

struct dcn10_stream_enc_registers {
  ORV_DCN_SE_REG_NAMES(ORV_DCN_DECL_REG_NAME)
};

// One shift and one mask per field of the DIG block, the AUX channel and
// the hot-plug control, shared by the stream and link encoders.
// The DCN 3.1 link fields (zeduve_regs_dcn31_dio_enc.h) come last; the
// DCN 1.0 and 2.0 records leave them 0.
struct dcn10_enc_shift {
  ORV_DCN20_DIG_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN20_AUX_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN20_HPD_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN31_LE_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn10_enc_mask {
  ORV_DCN20_DIG_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN20_AUX_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN20_HPD_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN31_LE_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn10_stream_encoder {
  stream_encoder base;
  const dcn10_stream_enc_registers* regs;
  const dcn10_enc_shift* se_shift;
  const dcn10_enc_mask* se_mask;
};

inline dcn10_stream_encoder* DCN10STRENC_FROM_STRENC(stream_encoder* enc) {
  return reinterpret_cast<dcn10_stream_encoder*>(enc);
}
static_assert(__builtin_offsetof(dcn10_stream_encoder, base) == 0);

// Register records of engine `inst` in the DIG block layout; the roles the
// generation lacks stay 0.
void dcn10_stream_enc_regs_init(dcn10_stream_enc_registers* regs, u32 seg2, u32 inst);
void dcn10_enc_shift_mask_init(dcn10_enc_shift* shift, dcn10_enc_mask* mask);

// Fills the object: the DCN 1.0 table, the context, the BIOS parser, the
// engine id (also the instance) and the records.
void dcn10_stream_encoder_construct(dcn10_stream_encoder* enc1, dc_context* ctx, dc_bios* bp, engine_id eng_id,
                                    const dcn10_stream_enc_registers* regs, const dcn10_enc_shift* se_shift,
                                    const dcn10_enc_mask* se_mask);

// Writes one generic packet into slot 0 to 7 and asks for it at the next
// frame.  A slot above 7 warns once and writes nothing.
void enc1_update_generic_info_packet(dcn10_stream_encoder* enc1, u32 packet_index, const dc_info_packet* info_packet);

void enc1_stream_encoder_dp_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                 dc_color_space output_color_space, bool use_vsc_sdp_for_colorimetry,
                                                 u32 enable_sdp_splitting);
void enc1_stream_encoder_hdmi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                   int actual_pix_clk_khz, bool enable_audio);
void enc1_stream_encoder_dvi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                  bool is_dual_link);
void enc1_stream_encoder_set_throttled_vcp_size(stream_encoder* enc, fixed31_32 avg_time_slots_per_mtp);
void enc1_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void enc1_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc);
void enc1_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void enc1_stream_encoder_send_immediate_sdp_message(stream_encoder* enc, const u8* custom_sdp_message,
                                                    unsigned int sdp_message_size);
void enc1_stream_encoder_stop_dp_info_packets(stream_encoder* enc);
void enc1_stream_encoder_dp_blank(stream_encoder* enc);
void enc1_stream_encoder_dp_unblank(stream_encoder* enc, const encoder_unblank_param* param);
void enc1_se_audio_mute_control(stream_encoder* enc, bool mute);
void enc1_se_dp_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info);
void enc1_se_dp_audio_enable(stream_encoder* enc);
void enc1_se_disable_dp_audio(stream_encoder* enc);
void enc1_se_hdmi_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                              audio_crtc_info* audio_crtc_info);
void enc1_se_hdmi_audio_disable(stream_encoder* enc);
void enc1_setup_stereo_sync(stream_encoder* enc, int tg_inst, bool enable);
void enc1_stream_encoder_set_avmute(stream_encoder* enc, bool enable);
void enc1_dig_connect_to_otg(stream_encoder* enc, int tg_inst);
void enc1_hdmi_reset_stream_attribute(stream_encoder* enc);
unsigned int enc1_dig_source_otg(stream_encoder* enc);
bool enc1_stream_encoder_dp_get_pixel_format(stream_encoder* enc, dc_pixel_encoding* encoding,
                                             dc_color_depth* depth);

// Helpers the DCN 2.0 encoder shares: the AFMT clock (where the generation
// has its register), a wait for the packet lock followed by a packet index,
// the header and payload writes, a packet slot's frame-update field, and
// the rule that keeps the secondary-stream master on while any of its
// enables is on.
void enc1_afmt_clock(dcn10_stream_encoder* enc1, bool on);
void enc1_select_generic_index(dcn10_stream_encoder* enc1, u32 index);
void enc1_write_generic_header(dcn10_stream_encoder* enc1, u8 hb0, u8 hb1, u8 hb2, u8 hb3);
void enc1_write_generic_payload(dcn10_stream_encoder* enc1, const u8* sb);
void enc1_keep_sec_stream_master(dcn10_stream_encoder* enc1);

// The TMDS pixel encoding of a timing (1 for YCbCr 4:2:2, else 0) with the
// colour format 0; later generations' HDMI and DVI set-ups call it.
void enc1_stream_encoder_set_tmds_pixel_encoding(stream_encoder* enc, const dc_crtc_timing* crtc_timing);
// The DP audio packets on: the audio sample packets, then the timestamp and
// info packets (one update), then the secondary stream.
void enc1_se_enable_dp_audio(stream_encoder* enc);

// The audio endpoint and channel set-up shared by the DP and HDMI paths.
void enc1_se_audio_setup(stream_encoder* enc, unsigned int az_inst, const audio_info* info);

// ACR values of one audio clock: the pixel clock row (10 kHz units) and
// the CTS and N values for 32, 44.1 and 48 kHz.
struct audio_clock_info {
  u32 pixel_clock_in_10khz;
  u32 n_32khz;
  u32 cts_32khz;
  u32 n_44khz;
  u32 cts_44khz;
  u32 n_48khz;
  u32 cts_48khz;
};
// The ACR values for a colour depth and pixel clocks in 100 Hz units.
void enc1_lookup_audio_clock(dc_color_depth color_depth, u32 crtc_pixel_clock_100hz,
                             u32 actual_pixel_clock_100hz, audio_clock_info* audio_clock_info);

}  // namespace orv
