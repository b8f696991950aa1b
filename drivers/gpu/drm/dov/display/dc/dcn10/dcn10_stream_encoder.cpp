// DCN 1.0 stream encoder: DP main-stream attributes and blanking, HDMI and
// DVI set-up, generic info packets and DP secondary-data packets, audio
// formatting and clock regeneration, MST time-slot rate.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

// Programs the registers of one digital stream encoder for DP, HDMI and DVI output. The construct
// ties an object to its register addresses, its field shifts and masks and the function table, and
// callers then work through that table. Stream set-up, info packets and audio are separate calls
// that meet in shared registers: packets go through one AFMT index, so clock, index, header and
// payload must follow in that order, and DP packets and audio share DP_SEC_CNTL with its master
// enable. The settings live in the registers, not in the object. These macros need a variable
// named enc1 in scope.
#define CTX enc1->base.ctx
// Yields the register's address, not its value. An address of 0 marks a register the table does
// not have.
#define REG(reg) enc1->regs->reg
// Expands to two arguments, shift then mask, and ignores reg. A field is therefore found by its
// name alone, which lets the fields of one register serve others with the same layout.
#define FN(reg, field) enc1->se_shift->field, enc1->se_mask->field

namespace {

constexpr u32 kGenericSlots = 8;
constexpr u32 kDpLinkRateKhzPerCode = 27000;  // a link-rate code is a multiple of 0.27 Gbit/s
// The fixed N of the DP clock ratios, 32768, used for video and for audio; M is then the clock
// ratio scaled by 32768.
constexpr u32 kDpVidN = 0x8000;
// Compared with a strict >, so a clock of exactly 340000 kHz is not above the limit.
constexpr u32 kHdmiScrambleKhz = 340000;

}  // namespace

void enc1_afmt_clock(dcn10_stream_encoder* enc1, bool on) {
  // A table without AFMT_CNTL has address 0 there, and the call then does nothing instead of
  // writing to address 0.
  if (REG(AFMT_CNTL)) REG_UPDATE(AFMT_CNTL, AFMT_AUDIO_CLOCK_EN, on ? 1 : 0);
}

// Each slot's frame-update bit is a field with its own name, so a small table turns the slot
// number into shift and mask. The slot must be below 8; the caller checks this, not this function.
static dc_reg_field enc1_frame_update_field(const dcn10_stream_encoder* enc1, u32 slot) {
  const dcn10_enc_shift* s = enc1->se_shift;
  const dcn10_enc_mask* m = enc1->se_mask;
  const dc_reg_field f[kGenericSlots] = {
      {s->AFMT_GENERIC0_FRAME_UPDATE, m->AFMT_GENERIC0_FRAME_UPDATE},
      {s->AFMT_GENERIC1_FRAME_UPDATE, m->AFMT_GENERIC1_FRAME_UPDATE},
      {s->AFMT_GENERIC2_FRAME_UPDATE, m->AFMT_GENERIC2_FRAME_UPDATE},
      {s->AFMT_GENERIC3_FRAME_UPDATE, m->AFMT_GENERIC3_FRAME_UPDATE},
      {s->AFMT_GENERIC4_FRAME_UPDATE, m->AFMT_GENERIC4_FRAME_UPDATE},
      {s->AFMT_GENERIC5_FRAME_UPDATE, m->AFMT_GENERIC5_FRAME_UPDATE},
      {s->AFMT_GENERIC6_FRAME_UPDATE, m->AFMT_GENERIC6_FRAME_UPDATE},
      {s->AFMT_GENERIC7_FRAME_UPDATE, m->AFMT_GENERIC7_FRAME_UPDATE}};
  return f[slot];
}

// The eight data registers take the 32 payload bytes as little-endian words.
void enc1_write_generic_payload(dcn10_stream_encoder* enc1, const u8* sb) {
  const u32 regs[8] = {REG(AFMT_GENERIC_0), REG(AFMT_GENERIC_1), REG(AFMT_GENERIC_2), REG(AFMT_GENERIC_3),
                       REG(AFMT_GENERIC_4), REG(AFMT_GENERIC_5), REG(AFMT_GENERIC_6), REG(AFMT_GENERIC_7)};
  for (u32 i = 0; i < 8; ++i) {
    const u8* p = sb + 4 * i;
    // Assembled byte by byte, so the result does not depend on the CPU's byte order: bytes 01 02
    // 03 04 give 0x04030201.
    const u32 word = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    // Written through dm_write_reg because the address is chosen in the loop, while the REG macros
    // need a register name.
    dm_write_reg(CTX, regs[i], word, "enc1_write_generic_payload");
  }
}

// Waits for the packet lock to drop and selects a packet index.
void enc1_select_generic_index(dcn10_stream_encoder* enc1, u32 index) {
  // The index must not move while the packet memory is locked, so this wait comes before any
  // change.
  REG_WAIT(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_LOCK_STATUS, 0, 10, 50);
  REG_UPDATE(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_CONFLICT_CLR, 1);
  (void)REG_READ(AFMT_VBI_PACKET_CONTROL);
  // Selected last: the header and payload writes that follow land in this slot until another index
  // is chosen, so nothing may select a different packet in between.
  REG_UPDATE(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_INDEX, index);
}

// Writes all four header bytes in one register write, into the slot chosen by
// enc1_select_generic_index, which must have run before.
void enc1_write_generic_header(dcn10_stream_encoder* enc1, u8 hb0, u8 hb1, u8 hb2, u8 hb3) {
  REG_SET_4(AFMT_GENERIC_HDR, 0, AFMT_GENERIC_HB0, hb0, AFMT_GENERIC_HB1, hb1, AFMT_GENERIC_HB2, hb2,
            AFMT_GENERIC_HB3, hb3);
}

// The secondary-stream master enable stays on while any of the register's
// enables is on (audio shares the register).
void enc1_keep_sec_stream_master(dcn10_stream_encoder* enc1) {
  // The value read includes the master bit itself, so this call turns the master on or leaves it
  // on but never off. After enc1_se_disable_dp_audio clears the master, a packet enable that is
  // still set brings it back here.
  if (REG_READ(DP_SEC_CNTL)) REG_UPDATE(DP_SEC_CNTL, SEC_STREAM_ENABLE, 1);
}

namespace {

// DCN 1.0 HDMI generic packet control: one register per packet pair.
void enc1_update_hdmi_info_packet(dcn10_stream_encoder* enc1, u32 packet_index, const dc_info_packet* info_packet) {
  // The zeros are what an invalid packet gets: its slot stops repeating and sending, while its old
  // content stays in the packet memory.
  u32 cont = 0, send = 0, line = 0;
  if (info_packet->valid) {
    // The content goes in before the send bits are set, so the slot does not start sending with
    // old data.
    enc1_update_generic_info_packet(enc1, packet_index, info_packet);
    cont = 1;
    send = 1;
    line = 2;
  }
  const u32 regs[4] = {REG(HDMI_GENERIC_PACKET_CONTROL0), REG(HDMI_GENERIC_PACKET_CONTROL1),
                       REG(HDMI_GENERIC_PACKET_CONTROL2), REG(HDMI_GENERIC_PACKET_CONTROL3)};
  // Even slots use the GENERIC0 fields and odd slots the GENERIC1 fields of their pair's register.
  // Packet 3 lands in CONTROL1 with the GENERIC1 fields, packet 4 in CONTROL2 with the GENERIC0
  // fields. CONTROL0's shifts and masks serve all four registers, which relies on their equal
  // layout.
  const u32 r = regs[packet_index / 2];
  if (packet_index % 2 == 0)
    generic_reg_update_ex(CTX, r, 3, FN(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC0_CONT), cont,
                          FN(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC0_SEND), send,
                          FN(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC0_LINE), line);
  else
    generic_reg_update_ex(CTX, r, 3, FN(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC1_CONT), cont,
                          FN(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC1_SEND), send,
                          FN(HDMI_GENERIC_PACKET_CONTROL0, HDMI_GENERIC1_LINE), line);
}

// Only 4:2:2 has a code of its own here; RGB, 4:4:4 and 4:2:0 all give 0.
u32 tmds_pixel_encoding(const dc_crtc_timing* t) { return t->pixel_encoding == PIXEL_ENCODING_YCBCR422 ? 1 : 0; }

}  // namespace

// Fills both records from the same field lists, so a field's shift and mask stay paired. They hold
// no addresses, so one pair of records can serve several engine instances. A field in none of the
// lists keeps mask 0.
void dcn10_enc_shift_mask_init(dcn10_enc_shift* shift, dcn10_enc_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_DIG_FIELDS(ORV_FILL_FIELD)
  ORV_DCN20_AUX_FIELDS(ORV_FILL_FIELD)
  ORV_DCN20_HPD_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// Computes the addresses of one engine instance; unlike the shifts and masks, this record is
// needed once per engine.
void dcn10_stream_enc_regs_init(dcn10_stream_enc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// The parameter regs does not get in the way of the namespace regs: a name before :: is looked up
// as a namespace or type, so the variable is passed over.
#define ORV_FILL_REG(reg) regs->reg = regs::dcn20::dig_reg(seg2, inst, regs::dcn20::DIG_##reg);
// Registers on these lists get address 0, which code such as enc1_afmt_clock tests before it uses
// them.
#define ORV_CLEAR_REG(reg) regs->reg = 0;
  ORV_DCN_SE_REG_NAMES(ORV_FILL_REG)
  ORV_DCN20_ONLY_SE_REGS(ORV_CLEAR_REG)
  ORV_DCN_ABSENT_SE_REGS(ORV_CLEAR_REG)
#undef ORV_FILL_REG
#undef ORV_CLEAR_REG
}

// --- generic packets ---------------------------------------------------------------------------

void enc1_update_generic_info_packet(dcn10_stream_encoder* enc1, u32 packet_index, const dc_info_packet* info_packet) {
  // The AFMT clock goes on before any packet register is touched.
  enc1_afmt_clock(enc1, true);
  // The index field holds 16 slots, the packet memory 8: a larger slot
  // would overwrite another engine's view of the memory.
  if (packet_index >= kGenericSlots) {
    WARN_ON_ONCE(true);
    return;
  }
  // The order matters: the header and payload registers are a window onto the slot the index
  // selects.
  enc1_select_generic_index(enc1, packet_index);
  enc1_write_generic_header(enc1, info_packet->hb0, info_packet->hb1, info_packet->hb2, info_packet->hb3);
  enc1_write_generic_payload(enc1, info_packet->sb);
  const dc_reg_field f = enc1_frame_update_field(enc1, packet_index);
  // Asks for the update of this slot alone, and comes last so that header and payload are complete
  // when the hardware takes them over.
  generic_reg_update_ex(CTX, REG(AFMT_VBI_PACKET_CONTROL1), 1, DC_FIELD(f), 1u);
}

void enc1_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The packets below have fixed slots, 0 to 4. Invalid ones are passed on too, because that is
  // how a packet that has left the frame gets switched off.
  REG_UPDATE(HDMI_DB_CONTROL, HDMI_DB_DISABLE, 1);
  enc1_update_hdmi_info_packet(enc1, 0, &info_frame->avi);
  enc1_update_hdmi_info_packet(enc1, 1, &info_frame->vendor);
  enc1_update_hdmi_info_packet(enc1, 2, &info_frame->gamut);
  enc1_update_hdmi_info_packet(enc1, 3, &info_frame->spd);
  enc1_update_hdmi_info_packet(enc1, 4, &info_frame->hdrsmd);
}

void enc1_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Zeroing the whole registers stops all eight slots, including 5 to 7, which the update function
  // does not fill. The packet memory and the AFMT clock are left as they are.
  REG_WRITE(HDMI_GENERIC_PACKET_CONTROL0, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_CONTROL1, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_CONTROL2, 0);
  REG_WRITE(HDMI_GENERIC_PACKET_CONTROL3, 0);
}

void enc1_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The contents of the valid packets are written first and the enables after them, so a newly
  // enabled packet already has its data. VSC, SPD and HDR metadata use slots 0, 2 and 3; slot 4
  // belongs to the immediate message.
  if (info_frame->vsc.valid) enc1_update_generic_info_packet(enc1, 0, &info_frame->vsc);
  if (info_frame->spd.valid) enc1_update_generic_info_packet(enc1, 2, &info_frame->spd);
  if (info_frame->hdrsmd.valid) enc1_update_generic_info_packet(enc1, 3, &info_frame->hdrsmd);
  // Written whether the packet is valid or not, so a packet missing from this frame is turned off.
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP0_ENABLE, info_frame->vsc.valid ? 1 : 0);
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP2_ENABLE, info_frame->spd.valid ? 1 : 0);
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP3_ENABLE, info_frame->hdrsmd.valid ? 1 : 0);
  // One of the enables above may be the first secondary packet of this stream, and then the master
  // has to come on with it.
  enc1_keep_sec_stream_master(enc1);
}

void enc1_stream_encoder_send_immediate_sdp_message(stream_encoder* enc, const u8* custom_sdp_message,
                                                    unsigned int sdp_message_size) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  if (!custom_sdp_message) return;
  // A message is a 4-byte header and 32 payload bytes; a shorter one is
  // padded with zeros rather than read past its end.
  u8 msg[36] = {};
  // A longer message is cut at 36 bytes. An 8-byte message gives a full header, 4 payload bytes
  // and 28 zeros.
  const u32 n = sdp_message_size < sizeof(msg) ? sdp_message_size : u32(sizeof(msg));
  for (u32 i = 0; i < n; ++i) msg[i] = custom_sdp_message[i];

  // An earlier message may still be waiting in slot 4, and its content must not be replaced before
  // it has gone out.
  REG_WAIT(DP_SEC_CNTL2, SEC_GSP4_SEND_PENDING, 0, 10, 50);
  // The send bit is dropped here and set again at the end, once the new content is in place, so
  // the old request cannot send a half-written packet.
  REG_UPDATE(DP_SEC_CNTL2, SEC_GSP4_SEND, 0);
  REG_UPDATE(DP_SEC_CNTL2, SEC_GSP4_SEND_ANY_LINE, 1);
  enc1_afmt_clock(enc1, true);
  enc1_select_generic_index(enc1, 4);
  enc1_write_generic_header(enc1, msg[0], msg[1], msg[2], msg[3]);
  enc1_write_generic_payload(enc1, msg + 4);
  // An earlier immediate update has to finish before a new one is requested. The update comes
  // before the send bit, so that what goes out is the new content.
  REG_WAIT(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC4_IMMEDIATE_UPDATE_PENDING, 0, 10, 50);
  REG_UPDATE(AFMT_VBI_PACKET_CONTROL1, AFMT_GENERIC4_IMMEDIATE_UPDATE, 1);
  REG_UPDATE(DP_SEC_CNTL2, SEC_GSP4_SEND, 1);
  enc1_keep_sec_stream_master(enc1);
}

void enc1_stream_encoder_stop_dp_info_packets(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // REG_SET builds the value from 0 instead of the current content, so fields not listed, the
  // audio enables among them, are cleared as well.
  REG_SET_5(DP_SEC_CNTL, 0, SEC_GSP0_ENABLE, 0, SEC_GSP1_ENABLE, 0, SEC_GSP2_ENABLE, 0, SEC_GSP3_ENABLE, 0,
            SEC_MPG_ENABLE, 0);
  enc1_keep_sec_stream_master(enc1);
}

// --- DP stream -----------------------------------------------------------------------------------

void enc1_stream_encoder_dp_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                 dc_color_space output_color_space, bool use_vsc_sdp_for_colorimetry,
                                                 u32 /*enable_sdp_splitting*/) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // A copy, because the interlace halving below must not reach the caller's timing.
  dc_crtc_timing t = *crtc_timing;
  // For interlaced modes the vertical figures are sent per field, not per frame. Odd values round
  // down: a v_total of 1125 becomes 562 and 1080 active lines become 540.
  if (t.flags.INTERLACE) {
    t.v_total /= 2;
    t.v_border_top /= 2;
    t.v_addressable /= 2;
    t.v_border_bottom /= 2;
    t.v_front_porch /= 2;
    t.v_sync_width /= 2;
  }

  u32 dp_pixel_encoding = 0;
  // The codes match those enc1_stream_encoder_dp_get_pixel_format reads back. Luma-only output has
  // code 4, except at 6 bits per component, where it stays with the 4:4:4 code.
  switch (t.pixel_encoding) {
    case PIXEL_ENCODING_YCBCR422: dp_pixel_encoding = 1; break;
    case PIXEL_ENCODING_YCBCR444:
      dp_pixel_encoding = (t.flags.Y_ONLY && t.display_color_depth != COLOR_DEPTH_666) ? 4 : 2;
      break;
    case PIXEL_ENCODING_YCBCR420: dp_pixel_encoding = 5; break;
    default: dp_pixel_encoding = 0; break;
  }

  // Starts from the register's current value so that the bits not handled here survive. Bit 0x40
  // tells the sink to take the colorimetry from the VSC packet. The result is written back after
  // the colour space has had its say on bit 0x80.
  u32 misc1 = REG_READ(DP_MSA_MISC);
  misc1 = use_vsc_sdp_for_colorimetry ? misc1 | 0x40 : misc1 & ~0x40u;

  u32 depth = 0, misc0_depth = 0;
  switch (t.display_color_depth) {
    case COLOR_DEPTH_888: depth = 1; misc0_depth = 1; break;
    case COLOR_DEPTH_101010: depth = 2; misc0_depth = 2; break;
    case COLOR_DEPTH_121212: depth = 3; misc0_depth = 3; break;
    case COLOR_DEPTH_161616: depth = 4; break;
    default: depth = 0; break;
  }
  REG_UPDATE_2(DP_PIXEL_FORMAT, DP_PIXEL_ENCODING, dp_pixel_encoding, DP_COMPONENT_DEPTH, depth);

  // The depth code sits in bits 5 and up: 10 bits per component has code 2 and gives 0x40.
  u32 misc0 = misc0_depth << 5;
  const bool ycbcr422 = t.pixel_encoding == PIXEL_ENCODING_YCBCR422;
  const bool ycbcr444 = t.pixel_encoding == PIXEL_ENCODING_YCBCR444;
  // The low bits of MISC0 describe the format and range of the colour space. BT.709 in 4:2:2 at 10
  // bits per component gives 0x40 | 0x1A = 0x5A.
  switch (output_color_space) {
    case COLOR_SPACE_SRGB: misc1 &= ~0x80u; break;
    case COLOR_SPACE_SRGB_LIMITED:
      misc0 |= 0x8;
      misc1 &= ~0x80u;
      break;
    case COLOR_SPACE_YCBCR601:
    case COLOR_SPACE_YCBCR601_LIMITED:
      misc1 &= ~0x80u;
      misc0 |= ycbcr422 ? 0xA : ycbcr444 ? 0xC : 0x8;
      break;
    case COLOR_SPACE_YCBCR709:
    case COLOR_SPACE_YCBCR709_LIMITED:
      misc1 &= ~0x80u;
      misc0 |= ycbcr422 ? 0x1A : ycbcr444 ? 0x1C : 0x18;
      break;
    default: break;
  }
  REG_SET(DP_MSA_COLORIMETRY, 0, DP_MSA_MISC0, misc0);
  REG_WRITE(DP_MSA_MISC, misc1);

  REG_SET_2(DP_MSA_TIMING_PARAM1, 0, DP_MSA_HTOTAL, t.h_total, DP_MSA_VTOTAL, t.v_total);
  // What remains is sync width plus back porch, the distance from the start of sync to the image.
  // For 1080p, 2200 - 1920 - 88 = 192 horizontally and 1125 - 1080 - 4 = 41 vertically. The parts
  // must not add up to more than the total, or the unsigned result wraps.
  const u32 h_start = t.h_total - t.h_border_left - t.h_addressable - t.h_border_right - t.h_front_porch;
  const u32 v_start = t.v_total - t.v_border_top - t.v_addressable - t.v_border_bottom - t.v_front_porch;
  REG_SET_2(DP_MSA_TIMING_PARAM2, 0, DP_MSA_HSTART, h_start, DP_MSA_VSTART, v_start);
  // The polarity fields run opposite to the timing flags: 1 stands for negative sync.
  REG_SET_4(DP_MSA_TIMING_PARAM3, 0, DP_MSA_HSYNCWIDTH, t.h_sync_width, DP_MSA_HSYNCPOLARITY,
            t.flags.HSYNC_POSITIVE_POLARITY ? 0 : 1, DP_MSA_VSYNCWIDTH, t.v_sync_width, DP_MSA_VSYNCPOLARITY,
            t.flags.VSYNC_POSITIVE_POLARITY ? 0 : 1);
  // Width and height count the borders as part of the image, in line with the start positions
  // above, which end before the border.
  REG_SET_2(DP_MSA_TIMING_PARAM4, 0, DP_MSA_HWIDTH, t.h_border_left + t.h_addressable + t.h_border_right,
            DP_MSA_VHEIGHT, t.v_border_top + t.v_addressable + t.v_border_bottom);
}

void enc1_stream_encoder_dp_blank(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  u32 enabled = 0;
  REG_GET(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, &enabled);
  // With the stream already off there is no frame to wait for, and the steering FIFO is left as it
  // is.
  if (!enabled) return;
  // Stop at the next frame boundary; the status drops once it has.
  REG_UPDATE(DP_VID_STREAM_CNTL, DP_VID_STREAM_DIS_DEFER, 2);
  REG_UPDATE(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, 0);
  // The FIFO reset has to wait for this status, since the stream still draws on the FIFO until the
  // frame ends.
  REG_WAIT(DP_VID_STREAM_CNTL, DP_VID_STREAM_STATUS, 0, 10, 10020);
  // The FIFO stays in reset until enc1_stream_encoder_dp_unblank releases it.
  REG_UPDATE(DP_STEER_FIFO, DP_STEER_FIFO_RESET, 1);
}

namespace {

// Programs the video M/N of a known link rate; N multiply as given.
void program_m_n(dcn10_stream_encoder* enc1, const encoder_unblank_param* param, u32 n_multiply) {
  // From units of 100 Hz to kHz, to match the link rate below.
  const u64 pixel_khz = param->timing.pix_clk_100hz / 10;
  const u64 link_khz = u64(param->link_settings.link_rate) * kDpLinkRateKhzPerCode;
  // M = N x pixel clock / link clock, rounded down. 148500 kHz at link-rate code 10 (270000 kHz)
  // gives 148500 x 32768 / 270000 = 18022. The product is about 4.87 billion, past 32 bits, hence
  // the u64 operands. The link rate must not be 0; the caller leaves out unknown rates.
  const u32 m_vid = static_cast<u32>(pixel_khz * kDpVidN / link_khz);
  // The generator is off while N and M change, so it does not run on a new N with an old M; the
  // last write turns it on together with the multiplier.
  REG_UPDATE(DP_VID_TIMING, DP_VID_M_N_GEN_EN, 0);
  REG_UPDATE(DP_VID_N, DP_VID_N, kDpVidN);
  REG_UPDATE(DP_VID_M, DP_VID_M, m_vid);
  REG_UPDATE_2(DP_VID_TIMING, DP_VID_M_N_GEN_EN, 1, DP_VID_N_MUL, n_multiply);
}

}  // namespace

void enc1_stream_encoder_dp_unblank(stream_encoder* enc, const encoder_unblank_param* param) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // With an unknown link rate there is nothing to compute M from, so the M/N registers keep what
  // they had. 4:2:0 uses N multiplier 1, other encodings 0.
  if (param->link_settings.link_rate != LINK_RATE_UNKNOWN)
    program_m_n(enc1, param, param->timing.pixel_encoding == PIXEL_ENCODING_YCBCR420 ? 1 : 0);
  // Undoes the blanking in order: the front end starts, the FIFO leaves reset, and the stream is
  // enabled only after a 100 microsecond pause.
  REG_UPDATE(DIG_FE_CNTL, DIG_START, 1);
  REG_UPDATE(DP_STEER_FIFO, DP_STEER_FIFO_RESET, 0);
  udelay(100);
  // The stream starts at the next frame.
  REG_UPDATE(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE, 1);
}

void enc1_stream_encoder_set_throttled_vcp_size(stream_encoder* enc, fixed31_32 avg_time_slots_per_mtp) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The whole slots go to X and the fraction to Y. An average of 2.5 slots gives X = 2 and Y =
  // 0x2000000, half of 2^26.
  u32 x = static_cast<u32>(dc_fixpt_floor(avg_time_slots_per_mtp));
  // The fraction in 26 bits, rounded up.
  const u64 frac = static_cast<u64>(avg_time_slots_per_mtp.value) & 0xFFFFFFFFull;
  // The type has 32 fraction bits, so 6 must go; adding 63 before the shift rounds any remainder
  // up. A raw fraction of 1 becomes 1, not 0, so the stream never gets less than it asked for.
  u32 y = static_cast<u32>((frac + 63) >> 6);
  // Rounding up can reach 2^26, one more than the field holds: a fraction of 0xFFFFFFFF does. It
  // then carries into the whole part.
  if (y >= (1u << 26)) {
    x += 1;
    y = 0;
  }
  REG_SET_2(DP_MSE_RATE_CNTL, 0, DP_MSE_RATE_X, x, DP_MSE_RATE_Y, y);
  // Returns after waiting for the hardware to take over the new rate, so that the caller's next
  // step does not overtake it.
  REG_WAIT(DP_MSE_RATE_UPDATE, DP_MSE_RATE_UPDATE_PENDING, 0, 10, 50);
}

// --- HDMI and DVI ------------------------------------------------------------------------------

void enc1_stream_encoder_hdmi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                   int actual_pix_clk_khz, bool enable_audio) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The BIOS command sets up the encoder; fields not assigned below stay zero.
  bios_encoder_control cntl{};
  cntl.action = ENCODER_CONTROL_SETUP;
  cntl.engine_id = static_cast<u32>(enc->id);
  cntl.signal = SIGNAL_TYPE_HDMI_TYPE_A;
  cntl.lanes_number = 4;
  cntl.pixel_clock = static_cast<u32>(actual_pix_clk_khz);
  cntl.color_depth = crtc_timing->display_color_depth;
  cntl.enable_dp_audio = enable_audio ? 1 : 0;
  // If the command is missing or fails, the function returns before writing any register itself,
  // and the caller gets no status.
  if (!enc->bp || !enc->bp->funcs->encoder_control || enc->bp->funcs->encoder_control(enc->bp, &cntl) != BP_RESULT_OK)
    return;

  REG_UPDATE_2(DIG_FE_CNTL, TMDS_PIXEL_ENCODING, tmds_pixel_encoding(crtc_timing), TMDS_COLOR_FORMAT, 0);
  // Puts deep colour, scrambling and the clock-channel rate back to off. The code below only turns
  // them on where needed, so settings from an earlier mode do not linger.
  REG_UPDATE_6(HDMI_CONTROL, HDMI_PACKET_GEN_VERSION, 1, HDMI_KEEPOUT_MODE, 1, HDMI_DEEP_COLOR_ENABLE, 0,
               HDMI_DATA_SCRAMBLE_EN, 0, HDMI_NO_EXTRA_NULL_PACKET_FILLED, 1, HDMI_CLOCK_CHANNEL_RATE, 0);

  const bool ycbcr422 = crtc_timing->pixel_encoding == PIXEL_ENCODING_YCBCR422;
  switch (crtc_timing->display_color_depth) {
    case COLOR_DEPTH_888:
      REG_UPDATE(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 0);
      DRM_DEBUG_KMS("HDMI source set to 24BPP deep color depth\n");
      break;
    case COLOR_DEPTH_101010:
      // HDMI carries 4:2:2 at up to 12 bits in the same space as 24-bit colour, so the depth is
      // recorded but deep colour stays off. The 12-bit case below does the same.
      if (ycbcr422) {
        REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 1, HDMI_DEEP_COLOR_ENABLE, 0);
        DRM_DEBUG_KMS("HDMI source 30BPP deep color depthdisabled for YCBCR422 pixel encoding\n");
      } else {
        REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 1, HDMI_DEEP_COLOR_ENABLE, 1);
        DRM_DEBUG_KMS("HDMI source 30BPP deep color depthenabled for YCBCR422 non-pixel encoding\n");
      }
      break;
    case COLOR_DEPTH_121212:
      if (ycbcr422) {
        REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 2, HDMI_DEEP_COLOR_ENABLE, 0);
        DRM_DEBUG_KMS("HDMI source 36BPP deep color depthdisabled for YCBCR422 pixel encoding\n");
      } else {
        REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 2, HDMI_DEEP_COLOR_ENABLE, 1);
        DRM_DEBUG_KMS("HDMI source 36BPP deep color depthenabled for non-pixel YCBCR422 encoding\n");
      }
      break;
    case COLOR_DEPTH_161616:
      REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 3, HDMI_DEEP_COLOR_ENABLE, 1);
      DRM_DEBUG_KMS("HDMI source deep color depth enabled inreserved mode\n");
      break;
    default: break;
  }

  // 594000 kHz takes this branch. At 340000 kHz or less, scrambling comes on only if the timing's
  // flag asks for it, and then the clock channel keeps its full rate.
  if (actual_pix_clk_khz > static_cast<int>(kHdmiScrambleKhz)) {
    // Above 340 MHz the clock channel runs at a quarter of the character rate.
    REG_UPDATE_2(HDMI_CONTROL, HDMI_DATA_SCRAMBLE_EN, 1, HDMI_CLOCK_CHANNEL_RATE, 1);
  } else if (crtc_timing->flags.LTE_340MCSC_SCRAMBLE) {
    REG_UPDATE_2(HDMI_CONTROL, HDMI_DATA_SCRAMBLE_EN, 1, HDMI_CLOCK_CHANNEL_RATE, 0);
  }

  REG_UPDATE_3(HDMI_VBI_PACKET_CONTROL, HDMI_GC_CONT, 1, HDMI_GC_SEND, 1, HDMI_NULL_SEND, 1);
  REG_UPDATE(HDMI_INFOFRAME_CONTROL0, HDMI_AUDIO_INFO_SEND, 1);
  REG_UPDATE(AFMT_INFOFRAME_CONTROL0, AFMT_AUDIO_INFO_UPDATE, 1);
  REG_UPDATE(HDMI_INFOFRAME_CONTROL1, HDMI_AUDIO_INFO_LINE, 2);
  // Clears the mute last, after the mode and the packets have been set up.
  REG_UPDATE(HDMI_GC, HDMI_GC_AVMUTE, 0);
}

void enc1_stream_encoder_set_tmds_pixel_encoding(stream_encoder* enc, const dc_crtc_timing* crtc_timing) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The same write as in the HDMI set-up, on its own, so the encoding can be changed without
  // another BIOS command.
  REG_UPDATE_2(DIG_FE_CNTL, TMDS_PIXEL_ENCODING, tmds_pixel_encoding(crtc_timing), TMDS_COLOR_FORMAT, 0);
}

void enc1_stream_encoder_dvi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                  bool is_dual_link) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  bios_encoder_control cntl{};
  cntl.action = ENCODER_CONTROL_SETUP;
  cntl.engine_id = static_cast<u32>(enc->id);
  cntl.signal = is_dual_link ? SIGNAL_TYPE_DVI_DUAL_LINK : SIGNAL_TYPE_DVI_SINGLE_LINK;
  // The second DVI link doubles the lane count.
  cntl.lanes_number = is_dual_link ? 8 : 4;
  // From units of 100 Hz to the kHz the HDMI set-up passes in this field too.
  cntl.pixel_clock = crtc_timing->pix_clk_100hz / 10;
  cntl.color_depth = crtc_timing->display_color_depth;
  if (!enc->bp || !enc->bp->funcs->encoder_control || enc->bp->funcs->encoder_control(enc->bp, &cntl) != BP_RESULT_OK)
    return;
  // These two only report an unexpected format or depth; the programming continues.
  WARN_ON_ONCE(crtc_timing->pixel_encoding != PIXEL_ENCODING_RGB);
  WARN_ON_ONCE(crtc_timing->display_color_depth != COLOR_DEPTH_888);
  REG_UPDATE_2(DIG_FE_CNTL, TMDS_PIXEL_ENCODING, tmds_pixel_encoding(crtc_timing), TMDS_COLOR_FORMAT, 0);
}

void enc1_hdmi_reset_stream_attribute(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Returns HDMI_CONTROL to the state the HDMI set-up starts from, without deep colour or
  // scrambling. The packet controls are not touched; enc1_stream_encoder_stop_hdmi_info_packets
  // handles those.
  REG_UPDATE_5(HDMI_CONTROL, HDMI_PACKET_GEN_VERSION, 1, HDMI_KEEPOUT_MODE, 1, HDMI_DEEP_COLOR_ENABLE, 0,
               HDMI_DATA_SCRAMBLE_EN, 0, HDMI_CLOCK_CHANNEL_RATE, 0);
}

// --- audio ---------------------------------------------------------------------------------------

void enc1_se_audio_mute_control(stream_encoder* enc, bool mute) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Mutes by no longer sending sample packets; the audio clock and the other audio settings stay,
  // so unmuting needs no new set-up.
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL, AFMT_AUDIO_SAMPLE_SEND, mute ? 0 : 1);
}

void enc1_se_audio_setup(stream_encoder* enc, unsigned int az_inst, const audio_info* info) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  if (!info) {
    WARN_ON_ONCE(true);
    return;
  }
  // Picks the audio endpoint that feeds this encoder.
  REG_SET(AFMT_AUDIO_SRC_CONTROL, 0, AFMT_AUDIO_SRC_SELECT, az_inst);
  const u32 sp = info->speaker_flags;
  // One bit per channel, built from the speaker flags. Front pair, LFE, front centre and rear pair
  // give 0x3 | 0x4 | 0x8 | 0x30 = 0x3F; plain stereo gives 0x3.
  u32 channels = 0;
  if (sp & AUDIO_SPEAKER_FL_FR) channels |= 0x3;
  if (sp & AUDIO_SPEAKER_LFE) channels |= 0x4;
  if (sp & AUDIO_SPEAKER_FC) channels |= 0x8;
  // Rear pair and rear centre share bit 0x10, so the pair takes precedence when both flags are
  // set.
  if (sp & AUDIO_SPEAKER_RL_RR)
    channels |= 0x30;
  else if (sp & AUDIO_SPEAKER_RC)
    channels |= 0x10;
  // Both kinds of extra pair use the last two channels, so either flag, or both, gives the same
  // bits.
  if ((sp & AUDIO_SPEAKER_FLC_FRC) || (sp & AUDIO_SPEAKER_RLC_RRC)) channels |= 0xC0;
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_CHANNEL_ENABLE, channels);
}

void enc1_se_dp_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info) {
  enc1_se_audio_setup(enc, az_inst, info);
}

void enc1_se_dp_audio_enable(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The clock comes first because the AFMT registers are written further down.
  enc1_afmt_clock(enc1, true);
  REG_SET(DP_SEC_AUD_N, 0, DP_SEC_AUD_N, kDpVidN);
  REG_SET(DP_SEC_TIMESTAMP, 0, DP_SEC_TIMESTAMP_MODE, 1);
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL, AFMT_60958_CS_UPDATE, 1);
  REG_UPDATE_2(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_LAYOUT_OVRD, 0, AFMT_60958_OSF_OVRD, 0);
  REG_UPDATE(AFMT_INFOFRAME_CONTROL0, AFMT_AUDIO_INFO_UPDATE, 1);
  REG_UPDATE(AFMT_60958_0, AFMT_60958_CS_CLOCK_ACCURACY, 0);
  // The packet enables and the master go on in one write, after N, timestamp mode and channel
  // status are set, so no audio packet leaves with old settings.
  REG_UPDATE_4(DP_SEC_CNTL, SEC_ASP_ENABLE, 1, SEC_ATP_ENABLE, 1, SEC_AIP_ENABLE, 1, SEC_STREAM_ENABLE, 1);
}

void enc1_se_enable_dp_audio(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Sets nothing but the DP_SEC_CNTL enables, with the master last. Clock, N and channel status
  // have to be set already, as enc1_se_dp_audio_enable does.
  REG_UPDATE(DP_SEC_CNTL, SEC_ASP_ENABLE, 1);
  REG_UPDATE_2(DP_SEC_CNTL, SEC_ATP_ENABLE, 1, SEC_AIP_ENABLE, 1);
  REG_UPDATE(DP_SEC_CNTL, SEC_STREAM_ENABLE, 1);
}

void enc1_se_disable_dp_audio(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // This drops the master too, although info packets may still need it; the next call puts it back
  // if any other enable in the register is set.
  REG_UPDATE_5(DP_SEC_CNTL, SEC_ASP_ENABLE, 0, SEC_ATP_ENABLE, 0, SEC_AIP_ENABLE, 0, SEC_ACM_ENABLE, 0,
               SEC_STREAM_ENABLE, 0);
  enc1_keep_sec_stream_master(enc1);
  // The clock goes off last, after the audio packets have been disabled.
  enc1_afmt_clock(enc1, false);
}

void enc1_se_hdmi_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                              audio_crtc_info* audio_crtc_info) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Without the stream's audio description there is nothing to set up.
  if (!info || !audio_crtc_info) {
    WARN_ON_ONCE(true);
    return;
  }
  enc1_afmt_clock(enc1, true);
  REG_UPDATE(HDMI_AUDIO_PACKET_CONTROL, HDMI_AUDIO_DELAY_EN, 1);
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL, AFMT_60958_CS_UPDATE, 1);
  REG_UPDATE_2(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_LAYOUT_OVRD, 0, AFMT_60958_OSF_OVRD, 0);
  // The hardware sends the clock regeneration packets by itself, from the N and CTS values written
  // below.
  REG_UPDATE_3(HDMI_ACR_PACKET_CONTROL, HDMI_ACR_AUTO_SEND, 1, HDMI_ACR_SOURCE, 0, HDMI_ACR_AUDIO_PRIORITY, 0);

  audio_clock_info clk{};
  enc1_lookup_audio_clock(audio_crtc_info->color_depth, audio_crtc_info->requested_pixel_clock_100Hz,
                          audio_crtc_info->calculated_pixel_clock_100Hz, &clk);
  // The values for all three base rates are written whatever the stream's sample rate, so nothing
  // here needs to know which one is playing.
  REG_UPDATE(HDMI_ACR_32_0, HDMI_ACR_CTS_32, clk.cts_32khz);
  REG_UPDATE(HDMI_ACR_32_1, HDMI_ACR_N_32, clk.n_32khz);
  REG_UPDATE(HDMI_ACR_44_0, HDMI_ACR_CTS_44, clk.cts_44khz);
  REG_UPDATE(HDMI_ACR_44_1, HDMI_ACR_N_44, clk.n_44khz);
  REG_UPDATE(HDMI_ACR_48_0, HDMI_ACR_CTS_48, clk.cts_48khz);
  REG_UPDATE(HDMI_ACR_48_1, HDMI_ACR_N_48, clk.n_48khz);

  // The channel-status numbers count from 1: left is 1, right is 2, and the remaining six channels
  // are 3 to 8.
  REG_UPDATE_2(AFMT_60958_0, AFMT_60958_CS_CHANNEL_NUMBER_L, 1, AFMT_60958_CS_CLOCK_ACCURACY, 0);
  REG_UPDATE(AFMT_60958_1, AFMT_60958_CS_CHANNEL_NUMBER_R, 2);
  REG_UPDATE_6(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_2, 3, AFMT_60958_CS_CHANNEL_NUMBER_3, 4,
               AFMT_60958_CS_CHANNEL_NUMBER_4, 5, AFMT_60958_CS_CHANNEL_NUMBER_5, 6, AFMT_60958_CS_CHANNEL_NUMBER_6,
               7, AFMT_60958_CS_CHANNEL_NUMBER_7, 8);
  // The source endpoint and channel mask are common to HDMI and DP and come from the shared
  // set-up.
  enc1_se_audio_setup(enc, az_inst, info);
}

void enc1_se_hdmi_audio_disable(stream_encoder* enc) {
  // Works through the AFMT clock alone; the audio and clock regeneration registers keep their
  // values.
  enc1_afmt_clock(DCN10STRENC_FROM_STRENC(enc), false);
}

namespace {

// One row of the audio clock tables: the pixel clock (10 kHz units), the
// exact TMDS clock as a fraction (Hz x den / den) and the N values.
struct acr_row {
  u32 pixel_clock_in_10khz;
  // Kept as a whole number so that the /1.001 rates stay exact: 148500000 x 1000 with den 1001
  // stands for about 148351648 Hz, and rounding happens once, in acr_cts.
  u64 tmds_hz_times_den;
  u32 den;
  u32 n32, n44, n48;
};

constexpr u64 kNtsc = 1000;   // the /1.001 rates: x 1000 / 1001
constexpr u32 kNtscDen = 1001;

constexpr acr_row kAcr24[] = {
    {2517, 25200000 * kNtsc, kNtscDen, 4576, 7007, 6864},   {2518, 25200000 * kNtsc, kNtscDen, 4576, 7007, 6864},
    {2520, 25200000, 1, 4096, 6272, 6144},                  {2700, 27000000, 1, 4096, 6272, 6144},
    {2702, 27027000, 1, 4096, 6272, 6144},                  {2703, 27027000, 1, 4096, 6272, 6144},
    {5400, 54000000, 1, 4096, 6272, 6144},                  {5405, 54054000, 1, 4096, 6272, 6144},
    {7417, 74250000 * kNtsc, kNtscDen, 11648, 17836, 11648}, {7425, 74250000, 1, 4096, 6272, 6144},
    {14835, 148500000 * kNtsc, kNtscDen, 11648, 8918, 5824}, {14850, 148500000, 1, 4096, 6272, 6144},
    {29670, 297000000 * kNtsc, kNtscDen, 5824, 4459, 5824},  {29700, 297000000, 1, 3072, 4704, 5120},
    {59340, 594000000 * kNtsc, kNtscDen, 5824, 8918, 5824},  {59400, 594000000, 1, 3072, 9408, 6144},
};
// Used at 12 bits per component. It ends at 297 MHz, so 594 MHz finds no row here and takes the
// general values.
constexpr acr_row kAcr36[] = {
    {2517, 25200000 * kNtsc, kNtscDen, 9152, 7007, 9152},     {2518, 25200000 * kNtsc, kNtscDen, 9152, 7007, 9152},
    {2520, 25200000, 1, 4096, 6272, 6144},                    {2700, 27000000, 1, 4096, 6272, 6144},
    {2702, 27027000, 1, 8192, 6272, 8192},                    {2703, 27027000, 1, 8192, 6272, 8192},
    {5400, 54000000, 1, 4096, 6272, 6144},                    {5405, 54054000, 1, 4096, 6272, 6144},
    {7417, 74250000 * kNtsc, kNtscDen, 11648, 17836, 11648},  {7425, 74250000, 1, 4096, 6272, 6144},
    {14835, 148500000 * kNtsc, kNtscDen, 11648, 17836, 11648}, {14850, 148500000, 1, 4096, 6272, 6144},
    {29670, 297000000 * kNtsc, kNtscDen, 5824, 8918, 5824},   {29700, 297000000, 1, 4096, 4704, 5120},
};
// Used at 16 bits per component, where the TMDS clock is twice the pixel clock; it also ends at
// 297 MHz.
constexpr acr_row kAcr48[] = {
    {2517, 25200000 * kNtsc, kNtscDen, 4576, 7007, 6864},     {2518, 25200000 * kNtsc, kNtscDen, 4576, 7007, 6864},
    {2520, 25200000, 1, 4096, 6272, 6144},                    {2700, 27000000, 1, 4096, 6272, 6144},
    {2702, 27027000, 1, 4096, 6267, 8192},                    {2703, 27027000, 1, 4096, 6272, 8192},
    {5400, 54000000, 1, 4096, 6272, 6144},                    {5405, 54054000, 1, 4096, 6272, 6144},
    {7417, 74250000 * kNtsc, kNtscDen, 11648, 17836, 11648},  {7425, 74250000, 1, 4096, 6272, 6144},
    {14835, 148500000 * kNtsc, kNtscDen, 11648, 8918, 11648}, {14850, 148500000, 1, 4096, 6272, 6144},
    {29670, 297000000 * kNtsc, kNtscDen, 5824, 4459, 5824},   {29700, 297000000, 1, 3072, 4704, 5120},
};

// CTS = floor(f_TMDS x N / (128 x rate)); the deep-colour tables run the
// TMDS clock at 1.5 and 2 times the pixel clock.
u32 acr_cts(const acr_row& r, u32 mult_num, u32 mult_den, u32 n, u32 rate_hz) {
  // At 148.5 MHz, N 6144 and 48 kHz, CTS is 148500000 x 6144 / (128 x 48000) = 148500. The /1.001
  // rate with N 5824 gives exactly 140625, which shows why those rows have their own N. The u64
  // operands carry the arithmetic in 64 bits, and the single division comes last.
  return static_cast<u32>(r.tmds_hz_times_den * mult_num * n / (u64(r.den) * mult_den * 128u * rate_hz));
}

}  // namespace

void enc1_lookup_audio_clock(dc_color_depth color_depth, u32 crtc_pixel_clock_100hz, u32 actual_pixel_clock_100hz,
                             audio_clock_info* out) {
  // The 24-bit table with factor 1 serves every depth except 12 and 16 bits.
  const acr_row* rows = kAcr24;
  u32 count = sizeof(kAcr24) / sizeof(kAcr24[0]);
  u32 mult_num = 1, mult_den = 1;
  if (color_depth == COLOR_DEPTH_121212) {
    rows = kAcr36;
    count = sizeof(kAcr36) / sizeof(kAcr36[0]);
    mult_num = 3;
    mult_den = 2;
  } else if (color_depth == COLOR_DEPTH_161616) {
    rows = kAcr48;
    count = sizeof(kAcr48) / sizeof(kAcr48[0]);
    mult_num = 2;
  }
  // From 100 Hz to 10 kHz units, rounded down: 1485000 becomes 14850 and 251748 becomes 2517.
  const u32 want = crtc_pixel_clock_100hz / 100;
  for (u32 i = 0; i < count; ++i) {
    const acr_row& r = rows[i];
    // The tables are sorted, so once a row is larger no later one can match.
    if (r.pixel_clock_in_10khz > want) break;
    if (r.pixel_clock_in_10khz == want) {
      out->pixel_clock_in_10khz = r.pixel_clock_in_10khz;
      out->n_32khz = r.n32;
      out->n_44khz = r.n44;
      out->n_48khz = r.n48;
      out->cts_32khz = acr_cts(r, mult_num, mult_den, r.n32, 32000);
      out->cts_44khz = acr_cts(r, mult_num, mult_den, r.n44, 44100);
      out->cts_48khz = acr_cts(r, mult_num, mult_den, r.n48, 48000);
      return;
    }
  }
  // No row: the recommended N values, CTS the pixel clock in kHz.
  const u32 clock_100hz = actual_pixel_clock_100hz ? actual_pixel_clock_100hz : crtc_pixel_clock_100hz;
  // The actual clock is preferred here, and the requested one stands in when it is 0. The table
  // search above uses the requested clock.
  out->pixel_clock_in_10khz = clock_100hz / 100;
  out->n_32khz = 4096;
  out->n_44khz = 6272;
  out->n_48khz = 6144;
  out->cts_32khz = out->cts_44khz = out->cts_48khz = clock_100hz / 10;
}

// --- small operations ----------------------------------------------------------------------------

void enc1_setup_stereo_sync(stream_encoder* enc, int tg_inst, bool enable) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The gate bit works the other way round from enable: 1 blocks the signal. The timing generator
  // is selected even when stereo sync is being turned off.
  REG_UPDATE_2(DIG_FE_CNTL, DIG_STEREOSYNC_SELECT, tg_inst, DIG_STEREOSYNC_GATE_EN, enable ? 0 : 1);
}

void enc1_stream_encoder_set_avmute(stream_encoder* enc, bool enable) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Changes the mute bit alone; the HDMI set-up clears it again at its end.
  REG_UPDATE(HDMI_GC, HDMI_GC_AVMUTE, enable ? 1 : 0);
}

void enc1_dig_connect_to_otg(stream_encoder* enc, int tg_inst) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // Selects which timing generator feeds this encoder; enc1_dig_source_otg reads the same field
  // back.
  REG_UPDATE(DIG_FE_CNTL, DIG_SOURCE_SELECT, tg_inst);
}

unsigned int enc1_dig_source_otg(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  u32 tg_inst = 0;
  // Read from the hardware instead of remembered, so the answer also holds for a routing this
  // object did not set.
  REG_GET(DIG_FE_CNTL, DIG_SOURCE_SELECT, &tg_inst);
  return tg_inst;
}

bool enc1_stream_encoder_dp_get_pixel_format(stream_encoder* enc, dc_pixel_encoding* encoding,
                                             dc_color_depth* depth) {
  if (!enc || !encoding || !depth) return false;
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  u32 hw_encoding = 0, hw_depth = 0;
  // One read delivers both fields, so encoding and depth belong to the same register value.
  REG_GET_2(DP_PIXEL_FORMAT, DP_PIXEL_ENCODING, &hw_encoding, DP_COMPONENT_DEPTH, &hw_depth);
  switch (hw_depth) {
    case 0: *depth = COLOR_DEPTH_666; break;
    case 1: *depth = COLOR_DEPTH_888; break;
    case 2: *depth = COLOR_DEPTH_101010; break;
    case 3: *depth = COLOR_DEPTH_121212; break;
    case 4: *depth = COLOR_DEPTH_161616; break;
    default: *depth = COLOR_DEPTH_UNDEFINED; break;
  }
  switch (hw_encoding) {
    case 0: *encoding = PIXEL_ENCODING_RGB; break;
    case 1: *encoding = PIXEL_ENCODING_YCBCR422; break;
    // Code 4 is luma-only, which the set-up reaches from 4:4:4, so both codes read back as 4:4:4
    // and the difference is lost.
    case 2:
    case 4: *encoding = PIXEL_ENCODING_YCBCR444; break;
    case 5: *encoding = PIXEL_ENCODING_YCBCR420; break;
    default: *encoding = PIXEL_ENCODING_UNDEFINED; break;
  }
  // True means the register was read, not that its codes were known. Unknown codes come back as
  // the UNDEFINED values, which the caller has to check.
  return true;
}

// --- table and construct -------------------------------------------------------------------------

namespace {

// Shared by all encoders built here and constant. The LVDS entry is null, so callers must test it
// before calling.
constexpr stream_encoder_funcs dcn10_str_enc_funcs = {
    .dp_set_stream_attribute = enc1_stream_encoder_dp_set_stream_attribute,
    .hdmi_set_stream_attribute = enc1_stream_encoder_hdmi_set_stream_attribute,
    .dvi_set_stream_attribute = enc1_stream_encoder_dvi_set_stream_attribute,
    .lvds_set_stream_attribute = nullptr,
    .set_throttled_vcp_size = enc1_stream_encoder_set_throttled_vcp_size,
    .update_hdmi_info_packets = enc1_stream_encoder_update_hdmi_info_packets,
    .stop_hdmi_info_packets = enc1_stream_encoder_stop_hdmi_info_packets,
    .update_dp_info_packets = enc1_stream_encoder_update_dp_info_packets,
    .send_immediate_sdp_message = enc1_stream_encoder_send_immediate_sdp_message,
    .stop_dp_info_packets = enc1_stream_encoder_stop_dp_info_packets,
    .dp_blank = enc1_stream_encoder_dp_blank,
    .dp_unblank = enc1_stream_encoder_dp_unblank,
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
};

}  // namespace

void dcn10_stream_encoder_construct(dcn10_stream_encoder* enc1, dc_context* ctx, dc_bios* bp, engine_id eng_id,
                                    const dcn10_stream_enc_registers* regs, const dcn10_enc_shift* se_shift,
                                    const dcn10_enc_mask* se_mask) {
  // Fills the object without touching a register or allocating memory. The register, shift and
  // mask records are kept as pointers, so they must outlive the encoder.
  enc1->base.funcs = &dcn10_str_enc_funcs;
  enc1->base.ctx = ctx;
  enc1->base.bp = bp;
  enc1->base.id = eng_id;
  // The instance number is the engine id itself, so both count the same way.
  enc1->base.stream_enc_inst = static_cast<u32>(eng_id);
  enc1->regs = regs;
  enc1->se_shift = se_shift;
  enc1->se_mask = se_mask;
}

}  // namespace orv
