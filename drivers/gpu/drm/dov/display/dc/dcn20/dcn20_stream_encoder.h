// DCN 2.0 stream encoder: the DCN 1.0 encoder with DSC on DP, ODM combine,
// SDP splitting, dynamic metadata, two more HDMI generic packets, a
// reworked DP unblank and a state read-back.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"

namespace orv {

void dcn20_stream_enc_regs_init(dcn10_stream_enc_registers* regs, u32 seg2, u32 inst);

// Fills the object as the DCN 1.0 construct does, with the DCN 2.0 table.
void dcn20_stream_encoder_construct(dcn10_stream_encoder* enc1, dc_context* ctx, dc_bios* bp, engine_id eng_id,
                                    const dcn10_stream_enc_registers* regs, const dcn10_enc_shift* se_shift,
                                    const dcn10_enc_mask* se_mask);

void enc2_stream_encoder_dp_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                 dc_color_space output_color_space, bool use_vsc_sdp_for_colorimetry,
                                                 u32 enable_sdp_splitting);
void enc2_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void enc2_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc);
void enc2_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void enc2_stream_encoder_dp_unblank(stream_encoder* enc, const encoder_unblank_param* param);
void enc2_read_state(stream_encoder* enc, enc_state* s);
void enc2_dp_set_dsc_config(stream_encoder* enc, optc_dsc_mode dsc_mode, u32 dsc_bytes_per_pixel,
                            u32 dsc_slice_width);
void enc2_dp_set_dsc_pps_info_packet(stream_encoder* enc, bool enable, const u8* dsc_packed_pps);
void enc2_set_dynamic_metadata(stream_encoder* enc, bool enable, u32 hubp_requestor_id,
                               dynamic_metadata_mode dmdata_mode);
void enc2_dp_set_odm_combine(stream_encoder* enc, bool odm_combine);
u32 enc2_get_dig_fe_status_level(stream_encoder* enc);

}  // namespace orv
