// DCN 2.0 stream encoder: the DCN 1.0 operations plus DSC, ODM combine, SDP
// splitting, dynamic metadata, eight HDMI generic packets, the reworked DP
// unblank and the state read-back.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_stream_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

// Programs a DIG stream encoder by reading and writing registers through per-instance address
// tables and shared shift and mask tables. Most work falls into three kinds: sending HDMI or DP
// side packets, starting the DP video stream, and setting up DSC. Several functions call their DCN
// 1.0 counterpart first and then add what is new, so the order within them matters. A register
// address of zero marks a register the block lacks. The constructor installs a function table that
// mixes operations of both generations, and callers reach the code through it.
#define CTX enc1->base.ctx
// These macros expect a local variable named enc1, which is why the functions below begin by
// converting the generic encoder pointer.
#define REG(reg) enc1->regs->reg
#define FN(reg, field) enc1->se_shift->field, enc1->se_mask->field

namespace {

// A link rate code times this gives the link clock in kHz: code 20 gives 540000.
constexpr u32 kDpLinkRateKhzPerCode = 27000;
// N is fixed and M carries the ratio of pixel clock to link clock, so M is that ratio in steps of
// 1/32768.
constexpr u32 kDpVidN = 0x8000;
constexpr u32 kPpsBytes = 128;
constexpr u32 kPpsFirstIndex = 7;  // the set fills packet indexes 7 to 10, 32 bytes each

// The two enable bits of one packet, each as a shift and mask pair, so that a packet can be chosen
// by number at run time.
struct hdmi_slot_fields {
  dc_reg_field cont, send;
};

// Field names cannot be indexed, so the eight pairs are gathered into a local array. The slot must
// lie between 0 and 7, as it is not checked here.
hdmi_slot_fields hdmi_slot(const dcn10_stream_encoder* enc1, u32 slot) {
  const dcn10_enc_shift* s = enc1->se_shift;
  const dcn10_enc_mask* m = enc1->se_mask;
  const hdmi_slot_fields f[8] = {
      {{s->HDMI_GENERIC0_CONT, m->HDMI_GENERIC0_CONT}, {s->HDMI_GENERIC0_SEND, m->HDMI_GENERIC0_SEND}},
      {{s->HDMI_GENERIC1_CONT, m->HDMI_GENERIC1_CONT}, {s->HDMI_GENERIC1_SEND, m->HDMI_GENERIC1_SEND}},
      {{s->HDMI_GENERIC2_CONT, m->HDMI_GENERIC2_CONT}, {s->HDMI_GENERIC2_SEND, m->HDMI_GENERIC2_SEND}},
      {{s->HDMI_GENERIC3_CONT, m->HDMI_GENERIC3_CONT}, {s->HDMI_GENERIC3_SEND, m->HDMI_GENERIC3_SEND}},
      {{s->HDMI_GENERIC4_CONT, m->HDMI_GENERIC4_CONT}, {s->HDMI_GENERIC4_SEND, m->HDMI_GENERIC4_SEND}},
      {{s->HDMI_GENERIC5_CONT, m->HDMI_GENERIC5_CONT}, {s->HDMI_GENERIC5_SEND, m->HDMI_GENERIC5_SEND}},
      {{s->HDMI_GENERIC6_CONT, m->HDMI_GENERIC6_CONT}, {s->HDMI_GENERIC6_SEND, m->HDMI_GENERIC6_SEND}},
      {{s->HDMI_GENERIC7_CONT, m->HDMI_GENERIC7_CONT}, {s->HDMI_GENERIC7_SEND, m->HDMI_GENERIC7_SEND}}};
  return f[slot];
}

// DCN 2.0 HDMI generic packet control: all enables in control 0, the lines
// of a packet pair in one register.
void enc2_update_hdmi_info_packet(dcn10_stream_encoder* enc1, u32 packet_index, const dc_info_packet* info_packet) {
  // An invalid packet is not an error: its contents are left alone and its enables and line are
  // set to 0, which switches it off.
  const u32 valid = info_packet->valid ? 1 : 0;
  // The contents are written before the enables, so that a packet is not switched on with old
  // data.
  if (valid) enc1_update_generic_info_packet(enc1, packet_index, info_packet);
  const hdmi_slot_fields f = hdmi_slot(enc1, packet_index);
  generic_reg_update_ex(CTX, REG(HDMI_GENERIC_PACKET_CONTROL0), 2, DC_FIELD(f.cont), valid, DC_FIELD(f.send), valid);
  // Packets 2n and 2n+1 share a register. Packet 5 uses lines[2], which is LINES3, and its odd
  // field. The four registers have the same layout, so the fields of LINES1 serve for all of them.
  const u32 lines[4] = {REG(HDMI_GENERIC_PACKET_LINES1), REG(HDMI_GENERIC_PACKET_LINES2),
                        REG(HDMI_GENERIC_PACKET_LINES3), REG(HDMI_GENERIC_PACKET_LINES4)};
  const u32 line = valid ? 2 : 0;
  if (packet_index % 2 == 0)
    generic_reg_update_ex(CTX, lines[packet_index / 2], 1, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_EVEN_LINE),
                          line);
  else
    generic_reg_update_ex(CTX, lines[packet_index / 2], 1, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_ODD_LINE),
                          line);
}

}  // namespace

// Fills the address table for one DIG instance. The clearing lists run after the filling list, so
// a name in both ends at zero, and code can test the address before touching an optional register.
void dcn20_stream_enc_regs_init(dcn10_stream_enc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// Here regs is both the parameter and a namespace; before a double colon the compiler looks up
// just the namespace, so the two do not clash.
#define ORV_FILL_REG(reg) regs->reg = regs::dcn20::dig_reg(seg2, inst, regs::dcn20::DIG_##reg);
#define ORV_CLEAR_REG(reg) regs->reg = 0;
  ORV_DCN_SE_REG_NAMES(ORV_FILL_REG)
  ORV_DCN10_ONLY_SE_REGS(ORV_CLEAR_REG)
  ORV_DCN_ABSENT_SE_REGS(ORV_CLEAR_REG)
#undef ORV_FILL_REG
#undef ORV_CLEAR_REG
}

void enc2_stream_encoder_dp_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                 dc_color_space output_color_space, bool use_vsc_sdp_for_colorimetry,
                                                 u32 enable_sdp_splitting) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  enc1_stream_encoder_dp_set_stream_attribute(enc, crtc_timing, output_color_space, use_vsc_sdp_for_colorimetry,
                                              enable_sdp_splitting);
  // The splitting bit is the addition to the DCN 1.0 setup, which has already run by this point.
  REG_UPDATE(DP_SEC_FRAMING4, DP_SST_SDP_SPLITTING, enable_sdp_splitting);
}

// The slot numbers are fixed: 0 to 5 are rewritten on each call, so a packet that has become
// invalid in the frame is switched off. Slots 6 and 7 are left as they were.
void enc2_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  REG_UPDATE(HDMI_DB_CONTROL, HDMI_DB_DISABLE, 1);
  enc2_update_hdmi_info_packet(enc1, 0, &info_frame->avi);
  enc2_update_hdmi_info_packet(enc1, 1, &info_frame->hfvsif);
  enc2_update_hdmi_info_packet(enc1, 2, &info_frame->gamut);
  enc2_update_hdmi_info_packet(enc1, 3, &info_frame->vendor);
  enc2_update_hdmi_info_packet(enc1, 4, &info_frame->spd);
  enc2_update_hdmi_info_packet(enc1, 5, &info_frame->hdrsmd);
}

// Whole-register writes stop all eight packets at once, including slots 6 and 7, which the update
// function does not use.
void enc2_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  REG_WRITE(HDMI_GENERIC_PACKET_CONTROL0, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_LINES1, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_LINES2, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_LINES3, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_LINES4, 0);
}

void enc2_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  enc1_stream_encoder_update_dp_info_packets(enc, info_frame);
  // Metadata sent from the hub's engine rides on the secondary stream too.
  u32 dmdata_on = 0;
  // Done after the DCN 1.0 update so that the secondary stream ends up on even if no ordinary
  // packet needs it. The bit is only ever set here, never cleared.
  REG_GET(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_ENABLE, &dmdata_on);
  if (dmdata_on == 1) REG_UPDATE(DP_SEC_CNTL, SEC_STREAM_ENABLE, 1);
}

// Brings the stream up in strict order: clock ratio, stop of the old stream, start and FIFO reset
// pulses, then enable. With an unknown link rate there is no clock to divide by, so M and N keep
// their values and the rest still runs.
void enc2_stream_encoder_dp_unblank(stream_encoder* enc, const encoder_unblank_param* param) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  if (param->link_settings.link_rate != LINK_RATE_UNKNOWN) {
    const dc_crtc_timing& t = param->timing;
    // Set for the cases that carry more than one pixel per clock: 4:2:0, DSC with native 4:2:2,
    // and more than one OPP.
    u32 n_multiply = 0;
    if (t.pixel_encoding == PIXEL_ENCODING_YCBCR420) n_multiply = 1;
    if (t.pixel_encoding == PIXEL_ENCODING_YCBCR422 && t.flags.DSC && !t.dsc_cfg.ycbcr422_simple) n_multiply = 1;
    if (param->opp_cnt > 1) n_multiply = 1;
    // A 148.5 MHz timing is 148500 kHz; with link code 20 M becomes 148500 x 32768 / 540000, cut
    // to 9011. The product is about 4.87 billion, more than 32 bits hold, which is why the
    // calculation uses u64.
    const u64 pixel_khz = t.pix_clk_100hz / 10;
    const u64 link_khz = u64(param->link_settings.link_rate) * kDpLinkRateKhzPerCode;
    const u32 m_vid = static_cast<u32>(pixel_khz * kDpVidN / link_khz);
    // The generator is off while M and N change, so it does not run on a mixed pair. The last
    // write turns it on together with the multiplier.
    REG_UPDATE(DP_VID_TIMING, DP_VID_M_N_GEN_EN, 0);
    REG_UPDATE(DP_VID_N, DP_VID_N, kDpVidN);
    REG_UPDATE(DP_VID_M, DP_VID_M, m_vid);
    REG_UPDATE_2(DP_VID_TIMING, DP_VID_M_N_GEN_EN, 1, DP_VID_N_MUL, n_multiply);
  }
  // The stream must have stopped before the pulses below, as a FIFO reset under a live stream
  // would disturb it. The wait is bounded.
  REG_UPDATE(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, 0);
  REG_WAIT(DP_VID_STREAM_CNTL, DP_VID_STREAM_STATUS, 0, 10, 5000);
  // A start pulse, then the steering FIFO reset pulse.
  REG_UPDATE(DIG_FE_CNTL, DIG_START, 1);
  udelay(1);
  REG_UPDATE(DIG_FE_CNTL, DIG_START, 0);
  REG_UPDATE(DP_STEER_FIFO, DP_STEER_FIFO_RESET, 1);
  udelay(10);
  REG_UPDATE(DP_STEER_FIFO, DP_STEER_FIFO_RESET, 0);
  // Gives the FIFO time to settle after its reset before pixels flow again.
  udelay(100);
  REG_UPDATE(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, 1);
}

void enc2_dp_set_dsc_config(stream_encoder* enc, optc_dsc_mode dsc_mode, u32 dsc_bytes_per_pixel,
                            u32 dsc_slice_width) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The mode register is updated field by field, while the bytes-per-pixel register is written
  // whole, with any other bits set to 0.
  REG_UPDATE_2(DP_DSC_CNTL, DSC_MODE, dsc_mode, DSC_SLICE_WIDTH, dsc_slice_width);
  REG_SET(DP_DSC_BYTES_PER_PIXEL, 0, DSC_BYTES_PER_PIXEL, dsc_bytes_per_pixel);
}

// Loads the picture parameter set and sends it as generic packet 7, or stops it. To enable it the
// caller must supply 128 packed bytes; to disable it the pointer is not looked at.
void enc2_dp_set_dsc_pps_info_packet(stream_encoder* enc, bool enable, const u8* dsc_packed_pps) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  if (!enable) {
    REG_UPDATE(DP_SEC_CNTL, SEC_GSP7_ENABLE, 0);
    REG_UPDATE(DP_SEC_CNTL2, SEC_GSP7_PPS, 0);
    return;
  }
  // Checked before any register is touched, so a missing set leaves the hardware as it was.
  if (!dsc_packed_pps) {
    WARN_ON_ONCE(true);
    return;
  }
  REG_UPDATE(DP_SEC_CNTL2, SEC_GSP7_PPS, 1);
  // The clock comes on before the packet registers behind it are written.
  enc1_afmt_clock(enc1, true);
  enc1_select_generic_index(enc1, kPpsFirstIndex);
  // One header serves the whole set; indexes 8 to 10 carry payload alone.
  enc1_write_generic_header(enc1, 0x00, 0x10, 0x7F, 0x00);
  // Four rounds of 32 bytes: part 2 selects index 9 and writes bytes 64 to 95.
  for (u32 part = 0; part < kPpsBytes / 32; ++part) {
    REG_UPDATE(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_INDEX, kPpsFirstIndex + part);
    enc1_write_generic_payload(enc1, dsc_packed_pps + 32 * part);
  }
  // Follows the last part, so the update request covers a complete set.
  REG_UPDATE(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC7_PPS_UPDATE, 1);
  REG_UPDATE(DP_SEC_GSP7_LINE, SEC_GSP7_LINE_NUM, 2);
  // The address is zero on blocks without this register, and the write is then skipped.
  if (REG(DP_MSA_VBID_MISC)) REG_UPDATE_2(DP_MSA_VBID_MISC, VBID6_LINE_REFERENCE, 0, VBID6_LINE_NUM, 3);
  // Enabled only once the contents and the line are in place; the secondary stream that carries
  // the packet comes on last.
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP7_ENABLE, 1);
  REG_UPDATE(DP_SEC_CNTL, SEC_STREAM_ENABLE, 1);
}

// Routes metadata from a hubp into the stream. To disable it the caller must pass the same mode as
// when enabling, since the mode decides which transport's packet bit is cleared.
void enc2_set_dynamic_metadata(stream_encoder* enc, bool enable, u32 hubp_requestor_id,
                               dynamic_metadata_mode dmdata_mode) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  const bool hdmi = dmdata_mode == dmdata_hdmi || dmdata_mode == dmdata_dolby_vision;
  if (enable) {
    REG_UPDATE_2(DME_CONTROL, METADATA_HUBP_REQUESTOR_ID, hubp_requestor_id, METADATA_STREAM_TYPE,
                 dmdata_mode == dmdata_dolby_vision ? 1 : 0);
    if (hdmi) {
      REG_UPDATE_3(HDMI_METADATA_PACKET_CONTROL, HDMI_METADATA_PACKET_ENABLE, 1, HDMI_METADATA_PACKET_TYPE, 0,
                   HDMI_METADATA_PACKET_LINE, 2);
      if (dmdata_mode == dmdata_dolby_vision) REG_UPDATE(DIG_FE_CNTL, DIG_FE_METADATA_MODE, 1);
    } else if (dmdata_mode == dmdata_dp) {
      REG_UPDATE_3(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_ENABLE, 1,
                   DP_SEC_METADATA_PACKET_LINE_REFERENCE, 0, DP_SEC_METADATA_PACKET_LINE, 20);
    }
    // The engine starts after its source and its packet are set up. The disable path goes the
    // other way and stops the engine first.
    REG_UPDATE(DME_CONTROL, METADATA_ENGINE_EN, 1);
  } else {
    REG_UPDATE(DME_CONTROL, METADATA_ENGINE_EN, 0);
    if (hdmi) {
      REG_UPDATE(HDMI_METADATA_PACKET_CONTROL, HDMI_METADATA_PACKET_ENABLE, 0);
      // Cleared for both HDMI modes, although just one of them sets it; for the other the write
      // changes nothing.
      REG_UPDATE(DIG_FE_CNTL, DIG_FE_METADATA_MODE, 0);
    } else if (dmdata_mode == dmdata_dp) {
      REG_UPDATE(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_ENABLE, 0);
    }
  }
}

void enc2_dp_set_odm_combine(stream_encoder* enc, bool odm_combine) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  REG_UPDATE(DP_PIXEL_FORMAT, DP_PIXEL_COMBINE, odm_combine ? 1 : 0);
}

// With DSC off it returns after the mode, and without the VBID register it skips those two fields.
// They keep the caller's values, so the caller should clear the record first.
void enc2_read_state(stream_encoder* enc, enc_state* s) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  REG_GET(DP_DSC_CNTL, DSC_MODE, &s->dsc_mode);
  if (s->dsc_mode == 0) return;
  REG_GET(DP_DSC_CNTL, DSC_SLICE_WIDTH, &s->dsc_slice_width);
  REG_GET(DP_SEC_GSP7_LINE, SEC_GSP7_LINE_NUM, &s->sec_gsp_pps_line_num);
  if (REG(DP_MSA_VBID_MISC))
    REG_GET_2(DP_MSA_VBID_MISC, VBID6_LINE_REFERENCE, &s->vbid6_line_reference, VBID6_LINE_NUM, &s->vbid6_line_num);
  REG_GET_2(DP_SEC_CNTL, SEC_GSP7_ENABLE, &s->sec_gsp_pps_enable, SEC_STREAM_ENABLE, &s->sec_stream_enable);
}

u32 enc2_get_dig_fe_status_level(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  u32 level = 0;
  REG_GET(DIG_FE_STATUS, DIG_FE_STATUS_LEVEL, &level);
  return level;
}

namespace {

// Entries named enc1 are taken over unchanged. The LVDS entry is null, so a caller has to test it
// before use.
constexpr stream_encoder_funcs dcn20_str_enc_funcs = {
    .dp_set_stream_attribute = enc2_stream_encoder_dp_set_stream_attribute,
    .hdmi_set_stream_attribute = enc1_stream_encoder_hdmi_set_stream_attribute,
    .dvi_set_stream_attribute = enc1_stream_encoder_dvi_set_stream_attribute,
    .lvds_set_stream_attribute = nullptr,
    .set_throttled_vcp_size = enc1_stream_encoder_set_throttled_vcp_size,
    .update_hdmi_info_packets = enc2_stream_encoder_update_hdmi_info_packets,
    .stop_hdmi_info_packets = enc2_stream_encoder_stop_hdmi_info_packets,
    .update_dp_info_packets = enc2_stream_encoder_update_dp_info_packets,
    .send_immediate_sdp_message = enc1_stream_encoder_send_immediate_sdp_message,
    .stop_dp_info_packets = enc1_stream_encoder_stop_dp_info_packets,
    .dp_blank = enc1_stream_encoder_dp_blank,
    .dp_unblank = enc2_stream_encoder_dp_unblank,
    .audio_mute_control = enc1_se_audio_mute_control,
    .dp_audio_setup = enc1_se_dp_audio_setup,
    .dp_audio_enable = enc1_se_dp_audio_enable,
    .dp_audio_disable = enc1_se_disable_dp_audio,
    .hdmi_audio_setup = enc1_se_hdmi_audio_setup,
    .hdmi_audio_disable = enc1_se_hdmi_audio_disable,
    .setup_stereo_sync = enc1_setup_stereo_sync,
    .set_avmute = enc1_stream_encoder_set_avmute,
    .dig_connect_to_otg = enc1_dig_connect_to_otg,
    .hdmi_reset_stream_attribute = enc1_hdmi_reset_stream_attribute,
    .dig_source_otg = enc1_dig_source_otg,
    .dp_get_pixel_format = enc1_stream_encoder_dp_get_pixel_format,
    .enc_read_state = enc2_read_state,
    .dp_set_dsc_config = enc2_dp_set_dsc_config,
    .dp_set_dsc_pps_info_packet = enc2_dp_set_dsc_pps_info_packet,
    .set_dynamic_metadata = enc2_set_dynamic_metadata,
    .dp_set_odm_combine = enc2_dp_set_odm_combine,
    .get_dig_fe_status_level = enc2_get_dig_fe_status_level,
    .reserved_30 = nullptr,
};

}  // namespace

// The function table is set after the DCN 1.0 constructor so that it is the one that stays.
// Registers are reached through the tables passed here, so these must live as long as the encoder.
void dcn20_stream_encoder_construct(dcn10_stream_encoder* enc1, dc_context* ctx, dc_bios* bp, engine_id eng_id,
                                    const dcn10_stream_enc_registers* regs, const dcn10_enc_shift* se_shift,
                                    const dcn10_enc_mask* se_mask) {
  dcn10_stream_encoder_construct(enc1, ctx, bp, eng_id, regs, se_shift, se_mask);
  enc1->base.funcs = &dcn20_str_enc_funcs;
}

}  // namespace orv
