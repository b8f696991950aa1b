// The DCE stream encoder (the DIG front end of DCE 6.0 to 12.x): stream
// attributes for DP, HDMI, DVI and LVDS, HDMI info frames and DP secondary
// packets, DP blank and unblank with the video M/N, the MST time-slot rate,
// and the HDMI and DP audio paths.  The object is the shared
// `stream_encoder` followed by its generation's register, shift and mask
// records; a register number of 0 or a mask of 0 means the generation lacks
// the register or field, and the encoder then leaves it alone.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"

namespace orv {

// The 61 register roles in record order (entries marked absent are 0 on
// every DCE generation).
#define ORV_DCE_SE_REG_NAMES(X)                                                                            \
  X(AFMT_CNTL) X(AFMT_AVI_INFO0) X(AFMT_AVI_INFO1) X(AFMT_AVI_INFO2) X(AFMT_AVI_INFO3) X(AFMT_GENERIC_0)   \
  X(AFMT_GENERIC_1) X(AFMT_GENERIC_2) X(AFMT_GENERIC_3) X(AFMT_GENERIC_4) X(AFMT_GENERIC_5)                \
  X(AFMT_GENERIC_6) X(AFMT_GENERIC_7) X(AFMT_GENERIC_HDR) X(AFMT_INFOFRAME_CONTROL0)                      \
  X(AFMT_VBI_PACKET_CONTROL) X(AFMT_VBI_PACKET_CONTROL1) X(AFMT_AUDIO_PACKET_CONTROL)                      \
  X(AFMT_AUDIO_PACKET_CONTROL2) X(AFMT_AUDIO_SRC_CONTROL) X(AFMT_60958_0) X(AFMT_60958_1) X(AFMT_60958_2)  \
  X(DIG_FE_CNTL) X(DP_MSE_RATE_CNTL) X(DP_MSE_RATE_UPDATE) X(DP_PIXEL_FORMAT) X(DP_SEC_CNTL)              \
  X(DP_STEER_FIFO) X(DP_VID_M) X(DP_VID_N) X(DP_VID_STREAM_CNTL) X(DP_VID_TIMING) X(DP_SEC_AUD_N)          \
  X(DP_SEC_TIMESTAMP) X(HDMI_CONTROL) X(HDMI_GC) X(HDMI_GENERIC_PACKET_CONTROL0)                          \
  X(HDMI_GENERIC_PACKET_CONTROL1) X(HDMI_GENERIC_PACKET_CONTROL2) X(HDMI_GENERIC_PACKET_CONTROL3)          \
  X(HDMI_INFOFRAME_CONTROL0) X(HDMI_INFOFRAME_CONTROL1) X(HDMI_VBI_PACKET_CONTROL)                        \
  X(HDMI_AUDIO_PACKET_CONTROL) X(HDMI_ACR_PACKET_CONTROL) X(HDMI_ACR_32_0) X(HDMI_ACR_32_1)               \
  X(HDMI_ACR_44_0) X(HDMI_ACR_44_1) X(HDMI_ACR_48_0) X(HDMI_ACR_48_1) X(TMDS_CNTL) X(UNUSED_54)           \
  X(DP_MSA_MISC) X(DP_MSA_COLORIMETRY) X(DP_MSA_TIMING_PARAM1) X(DP_MSA_TIMING_PARAM2)                    \
  X(DP_MSA_TIMING_PARAM3) X(DP_MSA_TIMING_PARAM4) X(HDMI_DB_CONTROL)

// The field roles (one shift and one mask each, in this order).
#define ORV_DCE_SE_FIELD_NAMES(X)                                                                            \
  X(AFMT_AUDIO_CLOCK_EN) X(AFMT_AVI_INFO_VERSION) X(AFMT_GENERIC_HB0) X(AFMT_GENERIC_HB1)                   \
  X(AFMT_GENERIC_HB2) X(AFMT_GENERIC_HB3) X(AFMT_AUDIO_INFO_UPDATE) X(AFMT_GENERIC_INDEX)                   \
  X(AFMT_GENERIC0_UPDATE) X(AFMT_GENERIC2_UPDATE) X(AFMT_GENERIC_CONFLICT) X(AFMT_GENERIC_CONFLICT_CLR)     \
  X(AFMT_GENERIC0_FRAME_UPDATE) X(AFMT_GENERIC1_FRAME_UPDATE) X(AFMT_GENERIC2_FRAME_UPDATE)                 \
  X(AFMT_GENERIC3_FRAME_UPDATE) X(AFMT_GENERIC4_FRAME_UPDATE) X(AFMT_GENERIC5_FRAME_UPDATE)                 \
  X(AFMT_GENERIC6_FRAME_UPDATE) X(AFMT_GENERIC7_FRAME_UPDATE) X(AFMT_AUDIO_SAMPLE_SEND)                     \
  X(AFMT_60958_CS_UPDATE) X(AFMT_AUDIO_CHANNEL_ENABLE) X(AFMT_AUDIO_LAYOUT_OVRD) X(AFMT_60958_OSF_OVRD)     \
  X(AFMT_AUDIO_SRC_SELECT) X(AFMT_60958_CS_CHANNEL_NUMBER_L) X(AFMT_60958_CS_CLOCK_ACCURACY)                \
  X(AFMT_60958_CS_CHANNEL_NUMBER_R) X(AFMT_60958_CS_CHANNEL_NUMBER_2) X(AFMT_60958_CS_CHANNEL_NUMBER_3)     \
  X(AFMT_60958_CS_CHANNEL_NUMBER_4) X(AFMT_60958_CS_CHANNEL_NUMBER_5) X(AFMT_60958_CS_CHANNEL_NUMBER_6)     \
  X(AFMT_60958_CS_CHANNEL_NUMBER_7) X(DIG_SOURCE_SELECT) X(DIG_START) X(DIG_STEREOSYNC_SELECT)              \
  X(DIG_STEREOSYNC_GATE_EN) X(TMDS_PIXEL_ENCODING) X(TMDS_COLOR_FORMAT) X(DP_MSE_RATE_X) X(DP_MSE_RATE_Y)   \
  X(DP_MSE_RATE_UPDATE_PENDING) X(DP_PIXEL_ENCODING) X(DP_COMPONENT_DEPTH) X(DP_DYN_RANGE)                  \
  X(DP_YCBCR_RANGE) X(DP_SEC_STREAM_ENABLE) X(DP_SEC_GSP0_ENABLE) X(DP_SEC_GSP1_ENABLE)                     \
  X(DP_SEC_GSP2_ENABLE) X(DP_SEC_GSP3_ENABLE) X(DP_SEC_ASP_ENABLE) X(DP_SEC_ATP_ENABLE)                     \
  X(DP_SEC_AIP_ENABLE) X(DP_SEC_ACM_ENABLE) X(DP_SEC_AVI_ENABLE) X(DP_SEC_MPG_ENABLE)                       \
  X(DP_STEER_FIFO_RESET) X(DP_VID_M) X(DP_VID_N) X(DP_VID_STREAM_ENABLE) X(DP_VID_STREAM_DIS_DEFER)         \
  X(DP_VID_STREAM_STATUS) X(DP_VID_M_N_GEN_EN) X(DP_VID_M_DOUBLE_VALUE_EN) X(DP_VID_N_MUL)                  \
  X(DP_SEC_AUD_N) X(DP_SEC_TIMESTAMP_MODE) X(HDMI_PACKET_GEN_VERSION) X(HDMI_KEEPOUT_MODE)                  \
  X(HDMI_DEEP_COLOR_ENABLE) X(HDMI_CLOCK_CHANNEL_RATE) X(HDMI_DEEP_COLOR_DEPTH) X(HDMI_DATA_SCRAMBLE_EN)    \
  X(HDMI_GC_AVMUTE) X(HDMI_GENERIC0_CONT) X(HDMI_GENERIC0_SEND) X(HDMI_GENERIC0_LINE)                       \
  X(HDMI_GENERIC1_CONT) X(HDMI_GENERIC1_SEND) X(HDMI_GENERIC1_LINE) X(HDMI_AUDIO_INFO_SEND)                 \
  X(HDMI_AVI_INFO_SEND) X(HDMI_AVI_INFO_CONT) X(HDMI_AUDIO_INFO_LINE) X(HDMI_AVI_INFO_LINE) X(HDMI_GC_CONT) \
  X(HDMI_GC_SEND) X(HDMI_NULL_SEND) X(HDMI_AUDIO_PACKETS_PER_LINE) X(HDMI_AUDIO_DELAY_EN)                   \
  X(HDMI_ACR_AUTO_SEND) X(HDMI_ACR_SOURCE) X(HDMI_ACR_AUDIO_PRIORITY) X(HDMI_ACR_CTS_32) X(HDMI_ACR_N_32)   \
  X(HDMI_ACR_CTS_44) X(HDMI_ACR_N_44) X(HDMI_ACR_CTS_48) X(HDMI_ACR_N_48) X(HDMI_DB_DISABLE)

#define ORV_DCE_SE_DECL_REG(name) u32 name;
#define ORV_DCE_SE_DECL_SHIFT(name) u8 name;
#define ORV_DCE_SE_DECL_MASK(name) u32 name;

struct dce110_stream_enc_registers {
  ORV_DCE_SE_REG_NAMES(ORV_DCE_SE_DECL_REG)
};
struct dce_stream_encoder_shift {
  ORV_DCE_SE_FIELD_NAMES(ORV_DCE_SE_DECL_SHIFT)
};
struct dce_stream_encoder_mask {
  ORV_DCE_SE_FIELD_NAMES(ORV_DCE_SE_DECL_MASK)
};
static_assert(sizeof(dce110_stream_enc_registers) == 61 * sizeof(u32));

struct dce110_stream_encoder {
  stream_encoder base;
  const dce110_stream_enc_registers* regs;
  const dce_stream_encoder_shift* se_shift;
  const dce_stream_encoder_mask* se_mask;
};
static_assert(__builtin_offsetof(dce110_stream_encoder, base) == 0);

inline dce110_stream_encoder* DCE110STRENC_FROM_STRENC(stream_encoder* enc) {
  return reinterpret_cast<dce110_stream_encoder*>(enc);
}

// Stores the context, the BIOS parser, the engine id (also the instance)
// and the records, and installs the DCE table.
void dce110_stream_encoder_construct(dce110_stream_encoder* enc110, dc_context* ctx, dc_bios* bp,
                                     engine_id eng_id, const dce110_stream_enc_registers* regs,
                                     const dce_stream_encoder_shift* se_shift,
                                     const dce_stream_encoder_mask* se_mask);

extern const stream_encoder_funcs dce110_str_enc_funcs;

// --- The generations' records ------------------------------------------------------

// The register record of DIG `inst` of a generation (`version` 6.0 to
// 12.1); false, with the record all 0, for an instance the generation does
// not have or a version that is no DCE.
bool dce_stream_enc_regs_init(dce_version version, u32 inst, dce110_stream_enc_registers* regs);
// The shift and mask records of a generation (all 0 for a non-DCE version).
void dce_stream_enc_shift_mask_init(dce_version version, dce_stream_encoder_shift* shift,
                                    dce_stream_encoder_mask* mask);

// A zero-filled encoder of engine `eng_id` with the generation's records,
// which are allocated with it (freeing the encoder frees them); none when
// memory is short or the engine is not one of the generation's DIGs.
stream_encoder* dce_stream_encoder_create(dce_version version, engine_id eng_id, dc_context* ctx);

// The pools' create_stream_encoder slot, one per register generation:
// 12.0, 11.2, 11.0, 10.0, 8.x and 6.x.
stream_encoder* dce120_stream_encoder_create(engine_id eng_id, dc_context* ctx);
stream_encoder* dce112_stream_encoder_create(engine_id eng_id, dc_context* ctx);
stream_encoder* dce110_stream_encoder_create(engine_id eng_id, dc_context* ctx);
stream_encoder* dce100_stream_encoder_create(engine_id eng_id, dc_context* ctx);
stream_encoder* dce80_stream_encoder_create(engine_id eng_id, dc_context* ctx);
stream_encoder* dce60_stream_encoder_create(engine_id eng_id, dc_context* ctx);

// --- Operations (the table's slots) ---------------------------------------------------

// Writes generic packet `packet_index` (0 to 7) and asks for it at the
// next frame.
void dce110_update_generic_info_packet(dce110_stream_encoder* enc110, u32 packet_index,
                                       const dc_info_packet* info_packet);

// The HDMI audio clock regeneration values (N and CTS for 32, 44.1 and
// 48 kHz) for a colour depth and the requested and calculated pixel clocks
// in 100 Hz units.
void dce110_get_audio_clock_info(dc_color_depth color_depth, u32 requested_pixel_clock_100hz,
                                 u32 calculated_pixel_clock_100hz, audio_clock_info* out);

void dce110_stream_encoder_dp_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                   dc_color_space output_color_space,
                                                   bool use_vsc_sdp_for_colorimetry, u32 enable_sdp_splitting);
void dce110_stream_encoder_hdmi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                     int actual_pix_clk_khz, bool enable_audio);
void dce110_stream_encoder_dvi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                    bool is_dual_link);
void dce110_stream_encoder_lvds_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing);
void dce110_stream_encoder_set_throttled_vcp_size(stream_encoder* enc, fixed31_32 avg_time_slots_per_mtp);
void dce110_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void dce110_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc);
void dce110_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void dce110_stream_encoder_stop_dp_info_packets(stream_encoder* enc);
void dce110_stream_encoder_dp_blank(stream_encoder* enc);
void dce110_stream_encoder_dp_unblank(stream_encoder* enc, const encoder_unblank_param* param);
void dce110_stream_encoder_audio_mute_control(stream_encoder* enc, bool mute);
void dce110_stream_encoder_dp_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info);
void dce110_stream_encoder_dp_audio_enable(stream_encoder* enc);
void dce110_stream_encoder_dp_audio_disable(stream_encoder* enc);
void dce110_stream_encoder_hdmi_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                                            audio_crtc_info* audio_crtc_info);
void dce110_stream_encoder_hdmi_audio_disable(stream_encoder* enc);
void dce110_stream_encoder_setup_stereo_sync(stream_encoder* enc, int tg_inst, bool enable);
void dce110_stream_encoder_set_avmute(stream_encoder* enc, bool enable);
void dce110_stream_encoder_dig_connect_to_otg(stream_encoder* enc, int tg_inst);
void dce110_stream_encoder_reset_hdmi_stream_attribute(stream_encoder* enc);
unsigned int dce110_stream_encoder_dig_source_otg(stream_encoder* enc);

}  // namespace orv
