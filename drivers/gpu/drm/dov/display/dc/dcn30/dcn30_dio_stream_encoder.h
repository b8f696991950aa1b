// DCN 3.0 stream encoder (DIG front end): the DCN 2.0 encoder whose
// generic info packets live in the encoder's video packet generator
// (dcn30_vpg.h) and whose audio formatting goes through its audio
// formatter (dcn30_afmt.h); the DSC picture parameter set travels in
// generic packets 11 to 14.  Registers: the DCN 2.0 DIG layout with the
// changes of zeduve_regs_dcn30_dio_enc.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_afmt.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_vpg.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dio_enc.h"

namespace orv {

// The DCN 2.0 stream record (which the reused DCN 1.0 and 2.0 operations
// index) followed by the DIG pattern register and the roles DCN 3.0 adds.
struct dcn30_stream_enc_registers {
  dcn10_stream_enc_registers se;
  u32 DIG_CLOCK_PATTERN;
  ORV_DCN30_DIG_EXTRA_REGS(ORV_DCN_DECL_REG)
};
struct dcn30_enc_shift {
  dcn10_enc_shift se;
  ORV_DCN30_DIG_EXTRA_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn30_enc_mask {
  dcn10_enc_mask se;
  ORV_DCN30_DIG_EXTRA_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn30_stream_encoder {
  dcn10_stream_encoder enc10;   // regs, se_shift and se_mask point into the records below
  const dcn30_stream_enc_registers* regs30;
  const dcn30_enc_shift* shift30;
  const dcn30_enc_mask* mask30;
};

inline dcn30_stream_encoder* DCN30STRENC_FROM_STRENC(stream_encoder* enc) {
  return reinterpret_cast<dcn30_stream_encoder*>(enc);
}
static_assert(__builtin_offsetof(dcn30_stream_encoder, enc10) == 0);

// Register records of engine `inst` in the display segment at `seg2`, and
// the field records, for the pools and the tests.
void dcn30_stream_enc_regs_init(dcn30_stream_enc_registers* regs, u32 seg2, u32 inst);
void dcn30_enc_shift_mask_init(dcn30_enc_shift* shift, dcn30_enc_mask* mask);

// Fills the object: the DCN 3.0 table, the context, the BIOS parser, the
// engine id, the instance (the VPG's), the VPG, the AFMT and the records.
void dcn30_dio_stream_encoder_construct(dcn30_stream_encoder* enc3, dc_context* ctx, dc_bios* bp, engine_id eng_id,
                                        vpg* vpg, afmt* afmt, const dcn30_stream_enc_registers* regs,
                                        const dcn30_enc_shift* se_shift, const dcn30_enc_mask* se_mask);

void enc3_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void enc3_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc);
void enc3_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame);
void enc3_stream_encoder_hdmi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                   int actual_pix_clk_khz, bool enable_audio);
void enc3_stream_encoder_dvi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                  bool is_dual_link);
void enc3_se_hdmi_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                              audio_crtc_info* audio_crtc_info);
void enc3_se_dp_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info);
void enc3_se_dp_audio_enable(stream_encoder* enc);
void enc3_audio_mute_control(stream_encoder* enc, bool mute);
void enc3_dp_set_dsc_config(stream_encoder* enc, optc_dsc_mode dsc_mode, u32 dsc_bytes_per_pixel,
                            u32 dsc_slice_width);
void enc3_dp_set_dsc_pps_info_packet(stream_encoder* enc, bool enable, const u8* dsc_packed_pps);
void enc3_read_state(stream_encoder* enc, enc_state* s);
void enc3_dp_set_odm_combine(stream_encoder* enc, bool odm_combine);

}  // namespace orv
