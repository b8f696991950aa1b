// DCE stream encoder: DP pixel format, blank/unblank and M/N, MST rate,
// HDMI, DVI and LVDS set-up through the video BIOS, HDMI info frames and
// DP secondary packets, audio formatting and clock regeneration, and the
// generations' register records.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_stream_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_stream_enc.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

// Drives one display stream encoder by writing fields into registers whose addresses, shifts and
// masks come from per-generation records. The create functions at the end build the records, bind
// them to the encoder and give it the operations table through which callers reach the rest. An
// address or mask of 0 stands for something the generation lacks, and shared code tests for that
// instead of for a version. HDMI, DVI and LVDS set-up asks the video BIOS first and programs
// nothing here if that fails. DP audio and DP info packets share one control register and its
// master enable, so stopping one must leave the other running.
#define CTX enc110->base.ctx
// This macro and its neighbours expand against a local variable named enc110, so a function that
// uses them must have one. The result is the register address held in the record, not the
// register's contents.
#define REG(r) enc110->regs->r
#define SH(f) enc110->se_shift->f
// Tested on its own, a mask tells whether a generation has the field: HDMI_DATA_SCRAMBLE_EN gets
// its mask from dce_stream_enc_shift_mask_init from DCE 11.0 on and stays 0 on the earlier ones.
#define MK(f) enc110->se_mask->f

namespace {

// Serves also as the number of data words in one packet: eight 32-bit words hold the payload bytes
// sb[0] to sb[31]. The two counts merely happen to be equal, so a change to the number of slots
// must not reach the data loop.
constexpr u32 kGenericSlots = 8;
// The fixed N (32768) of the video M/N pair. dp_unblank scales M to it, and dp_audio_enable writes
// the same value as the audio N.
constexpr u32 kDpVidN = 0x8000;
constexpr u64 kDpLinkKhzPerRateUnit = 27000;   // a link-rate unit is 0.27 Gbit/s
constexpr int kHdmiScrambleKhz = 340000;
constexpr u32 kHdmiPacketLine = 2;

// A field whose write is kept out of an update: dropped like a field the
// generation lacks.
dce_field_value absent(dce_field_value f) { return {f.shift, 0, f.value}; }

// Functions that load the formatter turn this clock on first. Where the record holds 0 for
// AFMT_CNTL (DCE 10 and earlier) the call does nothing, so callers need no test of their own.
// There is no use count: the last call decides the state.
void audio_clock(dce110_stream_encoder* enc110, bool on) {
  if (REG(AFMT_CNTL)) DCE_UPDATE(AFMT_CNTL, DCE_F(AFMT_AUDIO_CLOCK_EN, on ? 1 : 0));
}

// Packs four bytes with the first in the lowest bits: 01 02 03 04 becomes 0x04030201. The casts
// come before the shifts because a byte of 0x80 or more, promoted to int and shifted by 24, would
// run into the sign bit.
u32 le_word(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// TMDS pixel encoding and colour format: in the TMDS control where the
// generation has one, else in the front-end control.
void set_tmds_attributes(dce110_stream_encoder* enc110, const dc_crtc_timing* t) {
  // Of the pixel encodings, 4:2:2 alone gets 1; RGB, 4:4:4 and the rest get 0.
  const u32 encoding = t->pixel_encoding == PIXEL_ENCODING_YCBCR422 ? 1 : 0;
  // dce_stream_enc_regs_init leaves TMDS_CNTL at 0 on generations that keep these fields in the
  // front-end control, which makes this choice without a look at the version.
  const u32 reg = REG(TMDS_CNTL) ? REG(TMDS_CNTL) : REG(DIG_FE_CNTL);
  dce_reg_update(CTX, reg, DCE_F(TMDS_PIXEL_ENCODING, encoding), DCE_F(TMDS_COLOR_FORMAT, 0));
}

// Packet generation version 1, keep-out mode 1, deep colour off, and where
// the generation scrambles, scrambling and the quarter-rate clock off: one
// write.
void hdmi_control_defaults(dce110_stream_encoder* enc110) {
  // One decision covers both fields, so the scramble bit and the clock rate are written together
  // or not at all. Blanking the prepared values, rather than branching around a second update,
  // keeps HDMI_CONTROL to a single write on every generation.
  const bool scramble = MK(HDMI_DATA_SCRAMBLE_EN) && REG(DIG_FE_CNTL);
  dce_field_value scr = DCE_F(HDMI_DATA_SCRAMBLE_EN, 0);
  dce_field_value rate = DCE_F(HDMI_CLOCK_CHANNEL_RATE, 0);
  if (!scramble) {
    scr = absent(scr);
    rate = absent(rate);
  }
  DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_PACKET_GEN_VERSION, 1), DCE_F(HDMI_KEEPOUT_MODE, 1),
             DCE_F(HDMI_DEEP_COLOR_ENABLE, 0), scr, rate);
}

// Gives true only when the BIOS answers BP_RESULT_OK. The chain stops at the first missing link,
// so an encoder with no BIOS object, function table or encoder_control entry yields false instead
// of a call through null. The HDMI, DVI and LVDS set-ups then return without any further step.
bool run_encoder_setup(stream_encoder* enc, bios_encoder_control* cntl) {
  dc_bios* bp = enc->bp;
  return bp && bp->funcs && bp->funcs->encoder_control && bp->funcs->encoder_control(bp, cntl) == BP_RESULT_OK;
}

// The eight generic packet slots' frame-update fields (where the
// generation has the per-packet update register).
dce_field_value frame_update(const dce110_stream_encoder* enc110, u32 slot) {
  // The table below is indexed by slot, so its entries must stay in slot order, each as shift,
  // mask and value. The slot must be below kGenericSlots; dce110_update_generic_info_packet turns
  // larger ones away before it asks for a field.
  const dce_stream_encoder_shift* s = enc110->se_shift;
  const dce_stream_encoder_mask* m = enc110->se_mask;
  const dce_field_value f[kGenericSlots] = {
      {s->AFMT_GENERIC0_FRAME_UPDATE, m->AFMT_GENERIC0_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC1_FRAME_UPDATE, m->AFMT_GENERIC1_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC2_FRAME_UPDATE, m->AFMT_GENERIC2_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC3_FRAME_UPDATE, m->AFMT_GENERIC3_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC4_FRAME_UPDATE, m->AFMT_GENERIC4_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC5_FRAME_UPDATE, m->AFMT_GENERIC5_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC6_FRAME_UPDATE, m->AFMT_GENERIC6_FRAME_UPDATE, 1},
      {s->AFMT_GENERIC7_FRAME_UPDATE, m->AFMT_GENERIC7_FRAME_UPDATE, 1}};
  return f[slot];
}

}  // namespace

// --- generic and info packets ---------------------------------------------------------------

void dce110_update_generic_info_packet(dce110_stream_encoder* enc110, u32 packet_index,
                                       const dc_info_packet* info_packet) {
  // The clock is on before the first formatter register is touched, and it is left on when the
  // function returns.
  audio_clock(enc110, true);
  // The index field holds the slot in three bits: a larger index would
  // land in, and overwrite, another slot's packet.
  if (packet_index >= kGenericSlots) {
    WARN_ON_ONCE(true);
    return;
  }
  // The presence of this register selects the handshake: wait until no conflict over the packet
  // memory is flagged, then clear the flag, and only then start to write. dce_stream_enc_regs_init
  // leaves the address at 0, so encoders built by this file's create functions go straight to the
  // index.
  if (REG(AFMT_VBI_PACKET_CONTROL1)) {
    DCE_WAIT(AFMT_VBI_PACKET_CONTROL, AFMT_GENERIC_CONFLICT, 0, 10, 50);
    DCE_UPDATE(AFMT_VBI_PACKET_CONTROL, DCE_F(AFMT_GENERIC_CONFLICT_CLR, 1));
  }
  // Header and data registers are one window onto the memory of all slots, and this index decides
  // which slot the writes below land in. It has to come first; otherwise they would overwrite the
  // slot chosen by the previous call.
  DCE_UPDATE(AFMT_VBI_PACKET_CONTROL, DCE_F(AFMT_GENERIC_INDEX, packet_index));

  DCE_SET(AFMT_GENERIC_HDR, 0, DCE_F(AFMT_GENERIC_HB0, info_packet->hb0), DCE_F(AFMT_GENERIC_HB1, info_packet->hb1),
          DCE_F(AFMT_GENERIC_HB2, info_packet->hb2), DCE_F(AFMT_GENERIC_HB3, info_packet->hb3));
  // The addresses are gathered in word order so that one loop can fill them. Word i takes bytes 4i
  // to 4i + 3, so the last word (i = 7) takes sb[28] to sb[31].
  const u32 data[kGenericSlots] = {REG(AFMT_GENERIC_0), REG(AFMT_GENERIC_1), REG(AFMT_GENERIC_2),
                                   REG(AFMT_GENERIC_3), REG(AFMT_GENERIC_4), REG(AFMT_GENERIC_5),
                                   REG(AFMT_GENERIC_6), REG(AFMT_GENERIC_7)};
  for (u32 i = 0; i < kGenericSlots; ++i) dce_reg_write(CTX, data[i], le_word(info_packet->sb + 4 * i));

  // The update request follows the header and the data, so that the hardware is told to take the
  // slot up once it is complete. The per-packet register has one field for each slot, and
  // frame_update picks the right one.
  if (REG(AFMT_VBI_PACKET_CONTROL1))
    DCE_UPDATE(AFMT_VBI_PACKET_CONTROL1, frame_update(enc110, packet_index));
  else
    DCE_UPDATE(AFMT_VBI_PACKET_CONTROL, DCE_F(AFMT_GENERIC0_UPDATE, packet_index == 0 ? 1 : 0),
               DCE_F(AFMT_GENERIC2_UPDATE, packet_index == 2 ? 1 : 0));
}

namespace {

// One HDMI generic packet: programmed and sent on line 2 every frame when
// valid; switched off (its memory keeps the old contents) when not.
void dce110_update_hdmi_info_packet(dce110_stream_encoder* enc110, u32 packet_index,
                                    const dc_info_packet* info_packet) {
  // The check is repeated here, ahead of the one in dce110_update_generic_info_packet, because the
  // index also picks an entry from the four-element register list below, even for a packet that is
  // not valid.
  if (packet_index >= kGenericSlots) {
    printk("\0014[drm] Invalid HW packet index: %s()\n", "dce110_update_hdmi_info_packet");
    return;
  }
  u32 cont = 0, send = 0, line = 0;
  if (info_packet->valid) {
    // The contents go into the slot before the send and continuous bits are set below, so a newly
    // enabled slot does not start out with its old packet.
    dce110_update_generic_info_packet(enc110, packet_index, info_packet);
    cont = 1;
    send = 1;
    line = kHdmiPacketLine;
  }
  const u32 regs[4] = {REG(HDMI_GENERIC_PACKET_CONTROL0), REG(HDMI_GENERIC_PACKET_CONTROL1),
                       REG(HDMI_GENERIC_PACKET_CONTROL2), REG(HDMI_GENERIC_PACKET_CONTROL3)};
  // Each control register serves two slots, the even one through the GENERIC0 fields and the odd
  // one through GENERIC1. Slot 5 gives 5 / 2 = 2 and a remainder of 1: the GENERIC1 fields of
  // HDMI_GENERIC_PACKET_CONTROL2.
  const u32 reg = regs[packet_index / 2];
  if (packet_index % 2 == 0)
    dce_reg_update(CTX, reg, DCE_F(HDMI_GENERIC0_CONT, cont), DCE_F(HDMI_GENERIC0_SEND, send),
                   DCE_F(HDMI_GENERIC0_LINE, line));
  else
    dce_reg_update(CTX, reg, DCE_F(HDMI_GENERIC1_CONT, cont), DCE_F(HDMI_GENERIC1_SEND, send),
                   DCE_F(HDMI_GENERIC1_LINE, line));
}

}  // namespace

void dce110_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // Both masks must be present for the dedicated AVI registers to be used. This test and the
  // double-buffer test further down are independent of each other, and each block assigns the
  // generic slots in its own way.
  const bool avi_fields = MK(HDMI_AVI_INFO_SEND) && MK(HDMI_AVI_INFO_CONT);
  if (avi_fields) {
    const dc_info_packet& avi = info_frame->avi;
    if (avi.valid) {
      audio_clock(enc110, true);
      DCE_WRITE(AFMT_AVI_INFO0, le_word(avi.sb + 0));
      DCE_WRITE(AFMT_AVI_INFO1, le_word(avi.sb + 4));
      DCE_WRITE(AFMT_AVI_INFO2, le_word(avi.sb + 8));
      DCE_WRITE(AFMT_AVI_INFO3, le_word(avi.sb + 12));
      // The version shares this register with payload bytes. The whole-word write just above would
      // wipe it, so the field has to be set afterwards.
      DCE_UPDATE(AFMT_AVI_INFO3, DCE_F(AFMT_AVI_INFO_VERSION, avi.hb1));
      // Sending starts only now that all four words and the version are in place. When the frame
      // is not valid, the other branch clears the same two bits and leaves the contents alone.
      DCE_UPDATE(HDMI_INFOFRAME_CONTROL0, DCE_F(HDMI_AVI_INFO_SEND, 1), DCE_F(HDMI_AVI_INFO_CONT, 1));
      DCE_UPDATE(HDMI_INFOFRAME_CONTROL1, DCE_F(HDMI_AVI_INFO_LINE, kHdmiPacketLine));
    } else {
      DCE_UPDATE(HDMI_INFOFRAME_CONTROL0, DCE_F(HDMI_AVI_INFO_SEND, 0), DCE_F(HDMI_AVI_INFO_CONT, 0));
    }
    // With the AVI frame in registers of its own, the vendor packet can start at slot 0. In the
    // double-buffer layout the AVI frame takes slot 0 and these four move up by one, so the slot
    // of a packet depends on which layout is in use.
    dce110_update_hdmi_info_packet(enc110, 0, &info_frame->vendor);
    dce110_update_hdmi_info_packet(enc110, 1, &info_frame->gamut);
    dce110_update_hdmi_info_packet(enc110, 2, &info_frame->spd);
    dce110_update_hdmi_info_packet(enc110, 3, &info_frame->hdrsmd);
  }
  // Generations with a double-buffer control send the AVI frame as a
  // generic packet too.
  if (MK(HDMI_DB_DISABLE)) {
    // The disable bit is written before the slots are loaded. The shift and mask records made in
    // this file keep HDMI_DB_DISABLE at 0, so encoders that use them do not enter this block.
    if (REG(HDMI_DB_CONTROL)) DCE_UPDATE(HDMI_DB_CONTROL, DCE_F(HDMI_DB_DISABLE, 1));
    dce110_update_hdmi_info_packet(enc110, 0, &info_frame->avi);
    dce110_update_hdmi_info_packet(enc110, 1, &info_frame->vendor);
    dce110_update_hdmi_info_packet(enc110, 2, &info_frame->gamut);
    dce110_update_hdmi_info_packet(enc110, 3, &info_frame->spd);
    dce110_update_hdmi_info_packet(enc110, 4, &info_frame->hdrsmd);
  }
}

void dce110_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // Continuous, send and line of both packets of each pair: all 0.
  DCE_WRITE(HDMI_GENERIC_PACKET_CONTROL0, 0);
  DCE_WRITE(HDMI_GENERIC_PACKET_CONTROL1, 0);
  DCE_WRITE(HDMI_GENERIC_PACKET_CONTROL2, 0);
  DCE_WRITE(HDMI_GENERIC_PACKET_CONTROL3, 0);
}

namespace {

// The secondary-stream master stays on while any enable in its register
// (audio shares it) is on.
void keep_sec_stream_master(dce110_stream_encoder* enc110) {
  // The test reads the whole register, the master's own bit included. Callers that want the master
  // to go off must therefore clear it first, as the two DP stop paths do; this then turns it back
  // on if some other enable is still set.
  if (DCE_READ(DP_SEC_CNTL)) DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_STREAM_ENABLE, 1));
}

}  // namespace

void dce110_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // Slot numbers and enable numbers go together: vsc uses slot 0 and GSP0, spd slot 2 and GSP2,
  // hdrsmd slot 3 and GSP3. Moving a packet to another slot means changing both. Slot 1 is not
  // filled on this path.
  if (info_frame->vsc.valid) dce110_update_generic_info_packet(enc110, 0, &info_frame->vsc);
  if (info_frame->spd.valid) dce110_update_generic_info_packet(enc110, 2, &info_frame->spd);
  if (info_frame->hdrsmd.valid) dce110_update_generic_info_packet(enc110, 3, &info_frame->hdrsmd);
  // The enables are written after the slots have been loaded. A packet that is not valid keeps its
  // old contents in the slot but loses its enable, so it is no longer sent.
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_GSP0_ENABLE, info_frame->vsc.valid ? 1 : 0));
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_GSP2_ENABLE, info_frame->spd.valid ? 1 : 0));
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_GSP3_ENABLE, info_frame->hdrsmd.valid ? 1 : 0));
  keep_sec_stream_master(enc110);
}

void dce110_stream_encoder_stop_dp_info_packets(stream_encoder* enc) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // A record without this field, such as the all-zero one left by an unknown version, makes the
  // call a no-op.
  if (!MK(DP_SEC_AVI_ENABLE)) return;
  // The packet enables and the master go off; the audio enables stay, so
  // a running DP audio stream keeps its master below.
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_GSP0_ENABLE, 0), DCE_F(DP_SEC_GSP1_ENABLE, 0), DCE_F(DP_SEC_GSP2_ENABLE, 0),
             DCE_F(DP_SEC_GSP3_ENABLE, 0), DCE_F(DP_SEC_AVI_ENABLE, 0), DCE_F(DP_SEC_MPG_ENABLE, 0),
             DCE_F(DP_SEC_STREAM_ENABLE, 0));
  // The update above cleared the master together with the packet enables, so this read sees a
  // nonzero register only if something else, such as the audio enables, is still on.
  keep_sec_stream_master(enc110);
}

// --- stream attributes ---------------------------------------------------------------------

void dce110_stream_encoder_dp_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                   dc_color_space /*output_color_space*/,
                                                   bool /*use_vsc_sdp_for_colorimetry*/,
                                                   u32 /*enable_sdp_splitting*/) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  const dc_crtc_timing& t = *crtc_timing;
  u32 encoding = 0;
  bool ycbcr420 = false;
  // The values are the codes of the DP_PIXEL_ENCODING field: 0 is the default and serves RGB, 1 is
  // 4:2:2, 2 is 4:4:4 and 5 is 4:2:0. Luma-only content arrives as 4:4:4 with Y_ONLY set and gets
  // 4, except at 6 bits per component, where it is sent as ordinary 4:4:4.
  switch (t.pixel_encoding) {
    case PIXEL_ENCODING_YCBCR422: encoding = 1; break;
    case PIXEL_ENCODING_YCBCR444:
      encoding = (t.flags.Y_ONLY && t.display_color_depth != COLOR_DEPTH_666) ? 4 : 2;
      break;
    case PIXEL_ENCODING_YCBCR420:
      encoding = 5;
      ycbcr420 = true;
      break;
    default: encoding = 0; break;
  }
  u32 depth = 0;
  // Code 0 stands for 6 bits per component, which reaches it through the default; 8, 10 and 12
  // bits are 1, 2 and 3. A 10-bit RGB stream thus writes encoding 0 and depth 2.
  switch (t.display_color_depth) {
    case COLOR_DEPTH_888: depth = 1; break;
    case COLOR_DEPTH_101010: depth = 2; break;
    case COLOR_DEPTH_121212: depth = 3; break;
    default: depth = 0; break;
  }
  DCE_UPDATE(DP_PIXEL_FORMAT, DCE_F(DP_PIXEL_ENCODING, encoding), DCE_F(DP_COMPONENT_DEPTH, depth));
  // 4:2:0 carries two pixels per M/N step.
  if (ycbcr420) DCE_UPDATE(DP_VID_TIMING, DCE_F(DP_VID_M_DOUBLE_VALUE_EN, 1), DCE_F(DP_VID_N_MUL, 1));
}

void dce110_stream_encoder_hdmi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                     int actual_pix_clk_khz, bool enable_audio) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  bios_encoder_control cntl{};
  cntl.action = ENCODER_CONTROL_SETUP;
  cntl.engine_id = static_cast<u32>(enc->id);
  cntl.signal = SIGNAL_TYPE_HDMI_TYPE_A;
  cntl.lanes_number = 4;
  cntl.color_depth = crtc_timing->display_color_depth;
  cntl.enable_dp_audio = enable_audio ? 1 : 0;
  // The clock passed in is used here and for the scrambling decision below, rather than the one in
  // the timing. It is already in kHz, so unlike the DVI and LVDS paths it is not divided by 10.
  cntl.pixel_clock = static_cast<u32>(actual_pix_clk_khz);
  // After a failed BIOS call none of the registers below is touched.
  if (!run_encoder_setup(enc, &cntl)) return;

  set_tmds_attributes(enc110, crtc_timing);
  // This must run before the depth and scrambling steps: it clears the deep-colour enable, the
  // scramble bit and the clock rate, and the code below sets just the ones the mode needs. That is
  // why the 8-bit case and an unscrambled mode have nothing to switch off.
  hdmi_control_defaults(enc110);

  // HDMI carries 4:2:2 at up to 12 bits in the same 24-bit character as 8-bit 4:4:4, so it needs
  // no deep-colour packing at 10 or 12 bits. For example, 10-bit RGB writes depth 1 with the
  // enable on, while 10-bit 4:2:2 writes depth 1 with the enable off.
  const u32 deep_on = crtc_timing->pixel_encoding == PIXEL_ENCODING_YCBCR422 ? 0 : 1;
  switch (crtc_timing->display_color_depth) {
    case COLOR_DEPTH_888: DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_DEEP_COLOR_DEPTH, 0)); break;
    case COLOR_DEPTH_101010:
      DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_DEEP_COLOR_DEPTH, 1), DCE_F(HDMI_DEEP_COLOR_ENABLE, deep_on));
      break;
    case COLOR_DEPTH_121212:
      DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_DEEP_COLOR_DEPTH, 2), DCE_F(HDMI_DEEP_COLOR_ENABLE, deep_on));
      break;
    case COLOR_DEPTH_161616:
      DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_DEEP_COLOR_DEPTH, 3), DCE_F(HDMI_DEEP_COLOR_ENABLE, 1));
      break;
    default: break;
  }

  // The limit itself does not count as above: 340000 kHz takes the second branch and is scrambled
  // only if the sink flag asks for it, at the full clock rate. A 594000 kHz mode takes the first
  // branch and gets both bits.
  if (MK(HDMI_DATA_SCRAMBLE_EN)) {
    // Above 340 MHz the clock channel runs at a quarter of the character rate.
    if (actual_pix_clk_khz > kHdmiScrambleKhz)
      DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_DATA_SCRAMBLE_EN, 1), DCE_F(HDMI_CLOCK_CHANNEL_RATE, 1));
    else if (crtc_timing->flags.LTE_340MCSC_SCRAMBLE)
      DCE_UPDATE(HDMI_CONTROL, DCE_F(HDMI_DATA_SCRAMBLE_EN, 1), DCE_F(HDMI_CLOCK_CHANNEL_RATE, 0));
  }

  DCE_UPDATE(HDMI_VBI_PACKET_CONTROL, DCE_F(HDMI_GC_CONT, 1), DCE_F(HDMI_GC_SEND, 1), DCE_F(HDMI_NULL_SEND, 1));
  DCE_UPDATE(HDMI_INFOFRAME_CONTROL0, DCE_F(HDMI_AUDIO_INFO_SEND, 1));
  DCE_UPDATE(AFMT_INFOFRAME_CONTROL0, DCE_F(AFMT_AUDIO_INFO_UPDATE, 1));
  DCE_UPDATE(HDMI_INFOFRAME_CONTROL1, DCE_F(HDMI_AUDIO_INFO_LINE, kHdmiPacketLine));
  // Set-up ends with the mute flag cleared, which undoes an earlier set_avmute(true).
  DCE_UPDATE(HDMI_GC, DCE_F(HDMI_GC_AVMUTE, 0));
}

void dce110_stream_encoder_dvi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                    bool is_dual_link) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  bios_encoder_control cntl{};
  cntl.action = ENCODER_CONTROL_SETUP;
  cntl.engine_id = static_cast<u32>(enc->id);
  cntl.signal = is_dual_link ? SIGNAL_TYPE_DVI_DUAL_LINK : SIGNAL_TYPE_DVI_SINGLE_LINK;
  // A TMDS link is counted as four lanes, three for data and one for the clock, so dual link asks
  // the BIOS for 8.
  cntl.lanes_number = is_dual_link ? 8 : 4;
  // The timing holds the clock in units of 100 Hz and the BIOS request takes kHz: 1485000 becomes
  // 148500.
  cntl.pixel_clock = crtc_timing->pix_clk_100hz / 10;
  if (!run_encoder_setup(enc, &cntl)) return;
  // These two warnings report a mode other than 8-bit RGB but do not stop it; the TMDS fields are
  // still programmed.
  WARN_ON_ONCE(crtc_timing->pixel_encoding != PIXEL_ENCODING_RGB);
  WARN_ON_ONCE(crtc_timing->display_color_depth != COLOR_DEPTH_888);
  set_tmds_attributes(enc110, crtc_timing);
}

// All the programming is left to the BIOS call; no encoder register is written here. The lane
// count is fixed at four, and a pixel encoding other than RGB is merely reported.
void dce110_stream_encoder_lvds_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing) {
  bios_encoder_control cntl{};
  cntl.action = ENCODER_CONTROL_SETUP;
  cntl.engine_id = static_cast<u32>(enc->id);
  cntl.signal = SIGNAL_TYPE_LVDS;
  cntl.lanes_number = 4;
  cntl.pixel_clock = crtc_timing->pix_clk_100hz / 10;
  if (!run_encoder_setup(enc, &cntl)) return;
  WARN_ON_ONCE(crtc_timing->pixel_encoding != PIXEL_ENCODING_RGB);
}

void dce110_stream_encoder_set_throttled_vcp_size(stream_encoder* enc, fixed31_32 avg_time_slots_per_mtp) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  u32 x = static_cast<u32>(dc_fixpt_floor(avg_time_slots_per_mtp));
  // The fraction in 26 bits, rounded up; a fraction that rounds up to a
  // whole slot carries into X instead of vanishing from Y's field.
  const u64 frac = static_cast<u64>(avg_time_slots_per_mtp.value) & 0xFFFFFFFFull;
  // Dropping 6 of the 32 fraction bits leaves 26, and the added 63 makes the shift round up. For
  // 2.5 slots the fraction is 0x80000000, giving X = 2 and Y = 0x2000000. A fraction of 0xFFFFFFC1
  // or more reaches 1 << 26 and takes the carry below. The sum is kept in 64 bits because it can
  // pass 32.
  u32 y = static_cast<u32>((frac + 63) >> 6);
  if (y >= (1u << 26)) {
    x += 1;
    y = 0;
  }
  // Both parts go out in one write, so the hardware does not see a new X with an old Y. The wait
  // that follows holds the caller while the update is pending.
  DCE_SET(DP_MSE_RATE_CNTL, 0, DCE_F(DP_MSE_RATE_X, x), DCE_F(DP_MSE_RATE_Y, y));
  DCE_WAIT(DP_MSE_RATE_UPDATE, DP_MSE_RATE_UPDATE_PENDING, 0, 10, 50);
}

// --- DP blank and unblank ------------------------------------------------------------------

void dce110_stream_encoder_dp_blank(stream_encoder* enc) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // A stream that is already off returns here at once, without the wait and without a FIFO reset.
  if (!DCE_GET(DP_VID_STREAM_CNTL, DP_VID_STREAM_ENABLE)) return;
  // Stop at the next vertical blank; the status drops once the stream has.
  DCE_UPDATE(DP_VID_STREAM_CNTL, DCE_F(DP_VID_STREAM_DIS_DEFER, 2));
  DCE_UPDATE(DP_VID_STREAM_CNTL, DCE_F(DP_VID_STREAM_ENABLE, 0));
  DCE_WAIT(DP_VID_STREAM_CNTL, DP_VID_STREAM_STATUS, 0, 10, 3000);
  // Only a stopped stream may have its FIFO reset.
  DCE_UPDATE(DP_STEER_FIFO, DCE_F(DP_STEER_FIFO_RESET, 1));
}

void dce110_stream_encoder_dp_unblank(stream_encoder* enc, const encoder_unblank_param* param) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // With an unknown link rate there is nothing to scale by, so the M/N pair is left as it was and
  // the stream is still started.
  if (param->link_settings.link_rate != LINK_RATE_UNKNOWN) {
    const u64 pixel_khz = param->timing.pix_clk_100hz / 10;
    const u64 link_khz = u64(param->link_settings.link_rate) * kDpLinkKhzPerRateUnit;
    // M / N equals the pixel clock over the link symbol clock. For 148500 kHz at link rate 10
    // (270000 kHz), M = 148500 x 32768 / 270000 = 18022, the fraction dropped. The product is
    // 4866048000, more than 32 bits hold, which is why the operands are u64.
    const u32 m_vid = static_cast<u32>(pixel_khz * kDpVidN / link_khz);
    // The generator is stopped while N and M change and started again below, so it does not run on
    // a new N with an old M.
    DCE_UPDATE(DP_VID_TIMING, DCE_F(DP_VID_M_N_GEN_EN, 0));
    DCE_UPDATE(DP_VID_N, DCE_F(DP_VID_N, kDpVidN));
    DCE_UPDATE(DP_VID_M, DCE_F(DP_VID_M, m_vid));
    DCE_UPDATE(DP_VID_TIMING, DCE_F(DP_VID_M_N_GEN_EN, 1));
  }
  // The order matters from here on: the front end is started, then the FIFO is released from the
  // reset that dp_blank left it in, then a busy wait of 100 microseconds gives it time to settle
  // before the video stream is enabled.
  DCE_UPDATE(DIG_FE_CNTL, DCE_F(DIG_START, 1));
  DCE_UPDATE(DP_STEER_FIFO, DCE_F(DP_STEER_FIFO_RESET, 0));
  udelay(100);
  // The stream starts at the next frame.
  DCE_UPDATE(DP_VID_STREAM_CNTL, DCE_F(DP_VID_STREAM_ENABLE, 1));
}

// --- audio clock regeneration -----------------------------------------------------------

namespace {

// One row of the clock regeneration tables: the pixel clock in 10 kHz
// units and the N and CTS values for 32, 44.1 and 48 kHz.  Every pair
// satisfies 128 x rate x CTS = TMDS clock x N (CTS truncated), so the sink
// regenerates the exact sample clock.  Four cells of the deep-colour
// tables are set to that rule where the usual figures break it: 36 bits
// at 25.17 MHz sends CTS 46875 for 44.1 kHz (not 48875), and 48 bits sends
// N 6272 for 44.1 kHz at 27.02 MHz, N 6144 for 48 kHz at 27.02 and 27.03
// MHz and N 5824 for 48 kHz at 148.35 MHz (the values of the same TMDS
// clock in the 24-bit table).
struct acr_row {
  // The fields are filled by position in the tables, as N and CTS pairs in rising order of sample
  // rate, so they must not be reordered.
  u32 clock_10khz;
  u32 n32, cts32, n44, cts44, n48, cts48;
};

// Rows must stay in ascending clock order, since the lookup stops at the first larger clock. 2517
// and 2518 hold the same values, as do 2702 and 2703: clocks such as 25.2 / 1.001 MHz fall between
// two steps and may arrive truncated or rounded. Check of a row: at 148.5 MHz and 48 kHz, 128 x
// 48000 x 148500 equals 148500000 x 6144.
constexpr acr_row kAcr24[] = {
    {2517, 4576, 28125, 7007, 31250, 6864, 28125},
    {2518, 4576, 28125, 7007, 31250, 6864, 28125},
    {2520, 4096, 25200, 6272, 28000, 6144, 25200},
    {2700, 4096, 27000, 6272, 30000, 6144, 27000},
    {2702, 4096, 27027, 6272, 30030, 6144, 27027},
    {2703, 4096, 27027, 6272, 30030, 6144, 27027},
    {5400, 4096, 54000, 6272, 60000, 6144, 54000},
    {5405, 4096, 54054, 6272, 60060, 6144, 54054},
    {7417, 11648, 210937, 17836, 234375, 11648, 140625},
    {7425, 4096, 74250, 6272, 82500, 6144, 74250},
    {14835, 11648, 421875, 8918, 234375, 5824, 140625},
    {14850, 4096, 148500, 6272, 165000, 6144, 148500},
    {29670, 5824, 421875, 4459, 234375, 5824, 281250},
    {29700, 3072, 222750, 4704, 247500, 5120, 247500},
    {59340, 5824, 843750, 8918, 937500, 5824, 562500},
    {59400, 3072, 445500, 9408, 990000, 6144, 594000},
};
// The rows are keyed by the pixel clock, but CTS follows the TMDS clock, which is 1.5 times higher
// at 36 bits. The 14850 row therefore has CTS 222750 for 48 kHz where the 24-bit table has 148500.
constexpr acr_row kAcr36[] = {
    {2517, 9152, 84375, 7007, 46875, 9152, 56250},
    {2518, 9152, 84375, 7007, 46875, 9152, 56250},
    {2520, 4096, 37800, 6272, 42000, 6144, 37800},
    {2700, 4096, 40500, 6272, 45000, 6144, 40500},
    {2702, 8192, 81081, 6272, 45045, 8192, 54054},
    {2703, 8192, 81081, 6272, 45045, 8192, 54054},
    {5400, 4096, 81000, 6272, 90000, 6144, 81000},
    {5405, 4096, 81081, 6272, 90090, 6144, 81081},
    {7417, 11648, 316406, 17836, 351562, 11648, 210937},
    {7425, 4096, 111375, 6272, 123750, 6144, 111375},
    {14835, 11648, 632812, 17836, 703125, 11648, 421875},
    {14850, 4096, 222750, 6272, 247500, 6144, 222750},
    {29670, 5824, 632812, 8918, 703125, 5824, 421875},
    {29700, 4096, 445500, 4704, 371250, 5120, 371250},
};
// Here the TMDS clock is twice the pixel clock: the 14850 row has CTS 297000 for 48 kHz with the
// same N of 6144. The table ends at 297 MHz, so a faster pixel clock finds no row.
constexpr acr_row kAcr48[] = {
    {2517, 4576, 56250, 7007, 62500, 6864, 56250},
    {2518, 4576, 56250, 7007, 62500, 6864, 56250},
    {2520, 4096, 50400, 6272, 56000, 6144, 50400},
    {2700, 4096, 54000, 6272, 60000, 6144, 54000},
    {2702, 4096, 54054, 6272, 60060, 6144, 54054},
    {2703, 4096, 54054, 6272, 60060, 6144, 54054},
    {5400, 4096, 108000, 6272, 120000, 6144, 108000},
    {5405, 4096, 108108, 6272, 120120, 6144, 108108},
    {7417, 11648, 421875, 17836, 468750, 11648, 281250},
    {7425, 4096, 148500, 6272, 165000, 6144, 148500},
    {14835, 11648, 843750, 8918, 468750, 5824, 281250},
    {14850, 4096, 297000, 6272, 330000, 6144, 297000},
    {29670, 5824, 843750, 4459, 468750, 5824, 562500},
    {29700, 3072, 445500, 4704, 495000, 5120, 495000},
};

}  // namespace

// Fills every member of *out on both paths, so the caller need not check for a missing row. The
// requested clock selects the row; the calculated clock matters just for the values worked out
// when no row matches.
void dce110_get_audio_clock_info(dc_color_depth color_depth, u32 requested_pixel_clock_100hz,
                                 u32 calculated_pixel_clock_100hz, audio_clock_info* out) {
  const acr_row* rows = kAcr24;
  u32 count = sizeof(kAcr24) / sizeof(kAcr24[0]);
  if (color_depth == COLOR_DEPTH_161616) {
    rows = kAcr48;
    count = sizeof(kAcr48) / sizeof(kAcr48[0]);
  } else if (color_depth == COLOR_DEPTH_121212) {
    rows = kAcr36;
    count = sizeof(kAcr36) / sizeof(kAcr36[0]);
  }
  // Converts units of 100 Hz to the 10 kHz units of the tables and drops the rest: 251750 (25.175
  // MHz) becomes 2517.
  const u32 want = requested_pixel_clock_100hz / 100;
  // Because the rows ascend, the loop can end as soon as a row passes the wanted clock; smaller
  // rows are skipped by the continue.
  for (u32 i = 0; i < count && rows[i].clock_10khz <= want; ++i) {
    const acr_row& r = rows[i];
    if (r.clock_10khz != want) continue;
    *out = {r.clock_10khz, r.n32, r.cts32, r.n44, r.cts44, r.n48, r.cts48};
    return;
  }
  // No row: the recommended N values with CTS = the pixel clock in kHz.
  const u32 clock = calculated_pixel_clock_100hz ? calculated_pixel_clock_100hz : requested_pixel_clock_100hz;
  out->pixel_clock_in_10khz = clock / 100;
  out->n_32khz = 4096;
  out->n_44khz = 6272;
  out->n_48khz = 6144;
  out->cts_32khz = out->cts_44khz = out->cts_48khz = clock / 10;
}

// --- audio ---------------------------------------------------------------------------------

void dce110_stream_encoder_audio_mute_control(stream_encoder* enc, bool mute) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  DCE_UPDATE(AFMT_AUDIO_PACKET_CONTROL, DCE_F(AFMT_AUDIO_SAMPLE_SEND, mute ? 0 : 1));
}

namespace {

// The formatter's channels for the sink's speaker allocation.
u32 channel_enable_mask(u32 speakers) {
  // Front left and right, with LFE, centre and a rear pair, give 0x3 | 0x4 | 0x8 | 0x30 = 0x3F,
  // six channels. A lone rear centre uses the first rear channel, so the rear pair takes
  // precedence when both are flagged. The front-side and rear-side centre pairs share the last two
  // channels.
  u32 channels = 0;
  if (speakers & AUDIO_SPEAKER_FL_FR) channels |= 0x3;
  if (speakers & AUDIO_SPEAKER_LFE) channels |= 0x4;
  if (speakers & AUDIO_SPEAKER_FC) channels |= 0x8;
  if (speakers & AUDIO_SPEAKER_RL_RR)
    channels |= 0x30;
  else if (speakers & AUDIO_SPEAKER_RC)
    channels |= 0x10;
  if (speakers & (AUDIO_SPEAKER_FLC_FRC | AUDIO_SPEAKER_RLC_RRC)) channels |= 0xC0;
  return channels;
}

// The audio endpoint the samples come from and the channels they fill.
void setup_audio_source(dce110_stream_encoder* enc110, unsigned int az_inst, const audio_info* info) {
  // The warning comes before any write, so a missing description leaves the previous source and
  // channels in place.
  if (!info) {
    WARN_ON_ONCE(true);
    return;
  }
  DCE_SET(AFMT_AUDIO_SRC_CONTROL, 0, DCE_F(AFMT_AUDIO_SRC_SELECT, az_inst));
  DCE_UPDATE(AFMT_AUDIO_PACKET_CONTROL2, DCE_F(AFMT_AUDIO_CHANNEL_ENABLE, channel_enable_mask(info->speaker_flags)));
}

}  // namespace

void dce110_stream_encoder_dp_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info) {
  setup_audio_source(DCE110STRENC_FROM_STRENC(enc), az_inst, info);
}

void dce110_stream_encoder_hdmi_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                                            audio_crtc_info* crtc_info) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // The packet rate and clock regeneration come from the timing: without
  // it nothing can be set up.
  if (!crtc_info) {
    WARN_ON_ONCE(true);
    return;
  }
  audio_clock(enc110, true);
  const u32 repetition = crtc_info->pixel_repetition ? crtc_info->pixel_repetition : 1;
  // The audio packets that fit in one line's blanking: a packet takes 32 pixel clocks, and 74 are
  // set aside before the division. With h_total 2200, h_active 1920 and no repetition, (280 - 74)
  // / 32 = 6. Pixel repetition lengthens the blanking in clocks, so it multiplies first; a
  // repetition of 0 was read as 1 above.
  const u32 per_line = ((crtc_info->h_total - crtc_info->h_active) * repetition - 74) / 32;
  DCE_UPDATE(HDMI_AUDIO_PACKET_CONTROL, DCE_F(HDMI_AUDIO_PACKETS_PER_LINE, per_line), DCE_F(HDMI_AUDIO_DELAY_EN, 1));
  DCE_UPDATE(AFMT_AUDIO_PACKET_CONTROL, DCE_F(AFMT_60958_CS_UPDATE, 1));
  DCE_UPDATE(AFMT_AUDIO_PACKET_CONTROL2, DCE_F(AFMT_AUDIO_LAYOUT_OVRD, 0), DCE_F(AFMT_60958_OSF_OVRD, 0));
  DCE_UPDATE(HDMI_ACR_PACKET_CONTROL, DCE_F(HDMI_ACR_AUTO_SEND, 1), DCE_F(HDMI_ACR_SOURCE, 0),
             DCE_F(HDMI_ACR_AUDIO_PRIORITY, 0));

  audio_clock_info acr{};
  // N and CTS for all three base rates are looked up and written together, so this set-up does not
  // depend on the stream's sample rate.
  dce110_get_audio_clock_info(crtc_info->color_depth, crtc_info->requested_pixel_clock_100Hz,
                              crtc_info->calculated_pixel_clock_100Hz, &acr);
  DCE_UPDATE(HDMI_ACR_32_0, DCE_F(HDMI_ACR_CTS_32, acr.cts_32khz));
  DCE_UPDATE(HDMI_ACR_32_1, DCE_F(HDMI_ACR_N_32, acr.n_32khz));
  DCE_UPDATE(HDMI_ACR_44_0, DCE_F(HDMI_ACR_CTS_44, acr.cts_44khz));
  DCE_UPDATE(HDMI_ACR_44_1, DCE_F(HDMI_ACR_N_44, acr.n_44khz));
  DCE_UPDATE(HDMI_ACR_48_0, DCE_F(HDMI_ACR_CTS_48, acr.cts_48khz));
  DCE_UPDATE(HDMI_ACR_48_1, DCE_F(HDMI_ACR_N_48, acr.n_48khz));

  // The channel-status numbers count from 1: left is 1, right is 2, and channels 2 to 7 carry 3 to
  // 8. They are written for all eight channels whatever the speaker layout; the enable mask set at
  // the end selects the ones in use.
  DCE_UPDATE(AFMT_60958_0, DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_L, 1), DCE_F(AFMT_60958_CS_CLOCK_ACCURACY, 0));
  DCE_UPDATE(AFMT_60958_1, DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_R, 2));
  DCE_UPDATE(AFMT_60958_2, DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_2, 3), DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_3, 4),
             DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_4, 5), DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_5, 6),
             DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_6, 7), DCE_F(AFMT_60958_CS_CHANNEL_NUMBER_7, 8));
  // Coming last, this lets a missing info leave the rest of the HDMI audio set-up done.
  setup_audio_source(enc110, az_inst, info);
}

void dce110_stream_encoder_dp_audio_enable(stream_encoder* enc) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // The clock has to be on before the formatter writes below. dp_audio_disable mirrors this order
  // and turns it off after the secondary stream enables.
  audio_clock(enc110, true);
  DCE_SET(DP_SEC_AUD_N, 0, DCE_F(DP_SEC_AUD_N, kDpVidN));
  DCE_SET(DP_SEC_TIMESTAMP, 0, DCE_F(DP_SEC_TIMESTAMP_MODE, 1));   // automatic
  DCE_UPDATE(AFMT_AUDIO_PACKET_CONTROL, DCE_F(AFMT_60958_CS_UPDATE, 1));
  DCE_UPDATE(AFMT_AUDIO_PACKET_CONTROL2, DCE_F(AFMT_AUDIO_LAYOUT_OVRD, 0), DCE_F(AFMT_60958_OSF_OVRD, 0));
  DCE_UPDATE(AFMT_INFOFRAME_CONTROL0, DCE_F(AFMT_AUDIO_INFO_UPDATE, 1));
  DCE_UPDATE(AFMT_60958_0, DCE_F(AFMT_60958_CS_CLOCK_ACCURACY, 0));
  // Samples first, then their timestamps and info frame, the master last.
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_ASP_ENABLE, 1));
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_ATP_ENABLE, 1), DCE_F(DP_SEC_AIP_ENABLE, 1));
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_STREAM_ENABLE, 1));
}

void dce110_stream_encoder_dp_audio_disable(stream_encoder* enc) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  // Audio enables and master go off in one write, so that the check in keep_sec_stream_master sees
  // just what others have left on.
  DCE_UPDATE(DP_SEC_CNTL, DCE_F(DP_SEC_ASP_ENABLE, 0), DCE_F(DP_SEC_ATP_ENABLE, 0), DCE_F(DP_SEC_AIP_ENABLE, 0),
             DCE_F(DP_SEC_ACM_ENABLE, 0), DCE_F(DP_SEC_STREAM_ENABLE, 0));
  keep_sec_stream_master(enc110);   // info frames may still run
  audio_clock(enc110, false);
}

void dce110_stream_encoder_hdmi_audio_disable(stream_encoder* enc) {
  audio_clock(DCE110STRENC_FROM_STRENC(enc), false);
}

// --- small operations ----------------------------------------------------------------------

void dce110_stream_encoder_setup_stereo_sync(stream_encoder* enc, int tg_inst, bool enable) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  DCE_UPDATE(DIG_FE_CNTL, DCE_F(DIG_STEREOSYNC_SELECT, static_cast<u32>(tg_inst)));
  // The field gates the signal off, hence the inversion: enable writes 0. The source is selected
  // first, so the gate opens on the right timing generator.
  DCE_UPDATE(DIG_FE_CNTL, DCE_F(DIG_STEREOSYNC_GATE_EN, enable ? 0 : 1));
}

void dce110_stream_encoder_set_avmute(stream_encoder* enc, bool enable) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  DCE_UPDATE(HDMI_GC, DCE_F(HDMI_GC_AVMUTE, enable ? 1 : 0));
}

void dce110_stream_encoder_dig_connect_to_otg(stream_encoder* enc, int tg_inst) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  DCE_UPDATE(DIG_FE_CNTL, DCE_F(DIG_SOURCE_SELECT, static_cast<u32>(tg_inst)));
}

// Reads back the selection that dig_connect_to_otg wrote, from the hardware and not from a stored
// copy.
unsigned int dce110_stream_encoder_dig_source_otg(stream_encoder* enc) {
  dce110_stream_encoder* enc110 = DCE110STRENC_FROM_STRENC(enc);
  return DCE_GET(DIG_FE_CNTL, DIG_SOURCE_SELECT);
}

void dce110_stream_encoder_reset_hdmi_stream_attribute(stream_encoder* enc) {
  // The reset is the same single write that begins an HDMI set-up, so deep colour and, where
  // present, scrambling end up off.
  hdmi_control_defaults(DCE110STRENC_FROM_STRENC(enc));
}

// --- table and construct -------------------------------------------------------------------

constinit const stream_encoder_funcs dce110_str_enc_funcs = {
    .dp_set_stream_attribute = dce110_stream_encoder_dp_set_stream_attribute,
    .hdmi_set_stream_attribute = dce110_stream_encoder_hdmi_set_stream_attribute,
    .dvi_set_stream_attribute = dce110_stream_encoder_dvi_set_stream_attribute,
    .lvds_set_stream_attribute = dce110_stream_encoder_lvds_set_stream_attribute,
    .set_throttled_vcp_size = dce110_stream_encoder_set_throttled_vcp_size,
    .update_hdmi_info_packets = dce110_stream_encoder_update_hdmi_info_packets,
    .stop_hdmi_info_packets = dce110_stream_encoder_stop_hdmi_info_packets,
    .update_dp_info_packets = dce110_stream_encoder_update_dp_info_packets,
    .send_immediate_sdp_message = nullptr,
    .stop_dp_info_packets = dce110_stream_encoder_stop_dp_info_packets,
    .dp_blank = dce110_stream_encoder_dp_blank,
    .dp_unblank = dce110_stream_encoder_dp_unblank,
    .audio_mute_control = dce110_stream_encoder_audio_mute_control,
    .dp_audio_setup = dce110_stream_encoder_dp_audio_setup,
    .dp_audio_enable = dce110_stream_encoder_dp_audio_enable,
    .dp_audio_disable = dce110_stream_encoder_dp_audio_disable,
    .hdmi_audio_setup = dce110_stream_encoder_hdmi_audio_setup,
    .hdmi_audio_disable = dce110_stream_encoder_hdmi_audio_disable,
    .setup_stereo_sync = dce110_stream_encoder_setup_stereo_sync,
    .set_avmute = dce110_stream_encoder_set_avmute,
    .dig_connect_to_otg = dce110_stream_encoder_dig_connect_to_otg,
    .hdmi_reset_stream_attribute = dce110_stream_encoder_reset_hdmi_stream_attribute,
    .dig_source_otg = dce110_stream_encoder_dig_source_otg,
};

// Keeps the three record pointers without copying what they point to, so the records must live as
// long as the encoder. dce_stream_encoder_create ensures this by placing them in the encoder's own
// allocation. No register is touched here.
void dce110_stream_encoder_construct(dce110_stream_encoder* enc110, dc_context* ctx, dc_bios* bp,
                                     engine_id eng_id, const dce110_stream_enc_registers* regs,
                                     const dce_stream_encoder_shift* se_shift,
                                     const dce_stream_encoder_mask* se_mask) {
  enc110->base.funcs = &dce110_str_enc_funcs;
  enc110->base.ctx = ctx;
  enc110->base.bp = bp;
  enc110->base.id = eng_id;
  enc110->base.stream_enc_inst = static_cast<u32>(eng_id);
  enc110->regs = regs;
  enc110->se_shift = se_shift;
  enc110->se_mask = se_mask;
}

// --- the generations' records --------------------------------------------------------------

namespace {

namespace rs = regs::dce_senc;

// What sets a generation's records apart.
struct senc_generation {
  // generation_of fills this by position, so a new member needs a value in each of its cases. The
  // layout points to shared constant data and is not owned.
  const rs::layout* layout;
  bool audio_clock;    // the formatter has its audio-clock control
  bool tmds_in_fe;     // the TMDS fields live in the front-end control
  bool scramble;       // HDMI 2.0 scrambling and the quarter-rate clock
  bool m_double;       // the 4:2:0 M double value
};

// Maps several versions to one layout: DCE 6 and DCE 8 share kDce8, while DCE 10 and 11 share
// kDce10 and differ in the flags alone. For an unlisted version it returns false and leaves *g as
// it was.
bool generation_of(dce_version version, senc_generation* g) {
  switch (version) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4:
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: *g = {&rs::kDce8, false, false, false, false}; return true;
    case DCE_VERSION_10_0: *g = {&rs::kDce10, false, false, false, false}; return true;
    case DCE_VERSION_11_0: *g = {&rs::kDce10, true, true, true, false}; return true;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22: *g = {&rs::kDce10, true, true, true, true}; return true;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1: *g = {&rs::kDce12, true, true, true, true}; return true;
    default: return false;
  }
}

}  // namespace

// The record is cleared first, so on a false return, for an unknown version or an instance the
// generation does not have, every address is 0. Registers not assigned below, such as
// AFMT_VBI_PACKET_CONTROL1 and HDMI_DB_CONTROL, stay 0 as well, and the packet code tests those
// two before using them.
bool dce_stream_enc_regs_init(dce_version version, u32 inst, dce110_stream_enc_registers* regs) {
  *regs = {};
  senc_generation g{};
  if (!generation_of(version, &g) || inst >= g.layout->num_dig) return false;
  const rs::layout& l = *g.layout;
  const u32 off = l.dig_offsets[inst];
  // Zero is kept as zero and gets no instance offset. Otherwise a register missing from the layout
  // would turn into a plausible address on instances with a nonzero offset, and the presence tests
  // would pass.
  auto at = [off](u32 reg) { return reg ? reg + off : 0; };
  // The flag overrides the layout here, because DCE 10 and 11 share one layout but only the latter
  // is given the clock control.
  regs->AFMT_CNTL = g.audio_clock ? at(l.AFMT_CNTL) : 0;
  regs->AFMT_AVI_INFO0 = at(l.AFMT_AVI_INFO0);
  // The four AVI words lie at consecutive addresses, so the layout stores the first alone.
  regs->AFMT_AVI_INFO1 = at(l.AFMT_AVI_INFO0 + 1);
  regs->AFMT_AVI_INFO2 = at(l.AFMT_AVI_INFO0 + 2);
  regs->AFMT_AVI_INFO3 = at(l.AFMT_AVI_INFO0 + 3);
  // The destinations are listed so the loop can fill them from consecutive addresses. The list
  // needs kGenericWords entries: a missing one would be a null pointer that the loop writes
  // through.
  u32* generic[rs::kGenericWords] = {&regs->AFMT_GENERIC_0, &regs->AFMT_GENERIC_1, &regs->AFMT_GENERIC_2,
                                     &regs->AFMT_GENERIC_3, &regs->AFMT_GENERIC_4, &regs->AFMT_GENERIC_5,
                                     &regs->AFMT_GENERIC_6, &regs->AFMT_GENERIC_7};
  for (u32 i = 0; i < rs::kGenericWords; ++i) *generic[i] = at(l.AFMT_GENERIC_0 + i);
  regs->AFMT_GENERIC_HDR = at(l.AFMT_GENERIC_HDR);
  regs->AFMT_INFOFRAME_CONTROL0 = at(l.AFMT_INFOFRAME_CONTROL0);
  regs->AFMT_VBI_PACKET_CONTROL = at(l.AFMT_VBI_PACKET_CONTROL);
  regs->AFMT_AUDIO_PACKET_CONTROL = at(l.AFMT_AUDIO_PACKET_CONTROL);
  regs->AFMT_AUDIO_PACKET_CONTROL2 = at(l.AFMT_AUDIO_PACKET_CONTROL2);
  regs->AFMT_AUDIO_SRC_CONTROL = at(l.AFMT_AUDIO_SRC_CONTROL);
  regs->AFMT_60958_0 = at(l.AFMT_60958_0);
  regs->AFMT_60958_1 = at(l.AFMT_60958_1);
  regs->AFMT_60958_2 = at(l.AFMT_60958_2);
  regs->DIG_FE_CNTL = at(l.DIG_FE_CNTL);
  regs->DP_MSE_RATE_CNTL = at(l.DP_MSE_RATE_CNTL);
  regs->DP_MSE_RATE_UPDATE = at(l.DP_MSE_RATE_UPDATE);
  regs->DP_PIXEL_FORMAT = at(l.DP_PIXEL_FORMAT);
  regs->DP_SEC_CNTL = at(l.DP_SEC_CNTL);
  regs->DP_STEER_FIFO = at(l.DP_STEER_FIFO);
  regs->DP_VID_M = at(l.DP_VID_M);
  regs->DP_VID_N = at(l.DP_VID_N);
  regs->DP_VID_STREAM_CNTL = at(l.DP_VID_STREAM_CNTL);
  regs->DP_VID_TIMING = at(l.DP_VID_TIMING);
  regs->DP_SEC_AUD_N = at(l.DP_SEC_AUD_N);
  regs->DP_SEC_TIMESTAMP = at(l.DP_SEC_TIMESTAMP);
  regs->HDMI_CONTROL = at(l.HDMI_CONTROL);
  regs->HDMI_GC = at(l.HDMI_GC);
  regs->HDMI_GENERIC_PACKET_CONTROL0 = at(l.HDMI_GENERIC_PACKET_CONTROL0);
  regs->HDMI_GENERIC_PACKET_CONTROL1 = at(l.HDMI_GENERIC_PACKET_CONTROL1);
  regs->HDMI_INFOFRAME_CONTROL0 = at(l.HDMI_INFOFRAME_CONTROL0);
  regs->HDMI_INFOFRAME_CONTROL1 = at(l.HDMI_INFOFRAME_CONTROL1);
  regs->HDMI_VBI_PACKET_CONTROL = at(l.HDMI_VBI_PACKET_CONTROL);
  regs->HDMI_AUDIO_PACKET_CONTROL = at(l.HDMI_AUDIO_PACKET_CONTROL);
  regs->HDMI_ACR_PACKET_CONTROL = at(l.HDMI_ACR_PACKET_CONTROL);
  regs->HDMI_ACR_32_0 = at(l.HDMI_ACR_32_0);
  regs->HDMI_ACR_32_1 = at(l.HDMI_ACR_32_1);
  regs->HDMI_ACR_44_0 = at(l.HDMI_ACR_44_0);
  regs->HDMI_ACR_44_1 = at(l.HDMI_ACR_44_1);
  regs->HDMI_ACR_48_0 = at(l.HDMI_ACR_48_0);
  regs->HDMI_ACR_48_1 = at(l.HDMI_ACR_48_1);
  // Zero is the signal set_tmds_attributes looks for to fall back to DIG_FE_CNTL.
  regs->TMDS_CNTL = g.tmds_in_fe ? 0 : at(l.TMDS_CNTL);
  return true;
}

void dce_stream_enc_shift_mask_init(dce_version version, dce_stream_encoder_shift* shift,
                                    dce_stream_encoder_mask* mask) {
  *shift = {};
  *mask = {};
  // For an unknown version the function returns with every shift and mask at 0, without an error;
  // dce_stream_encoder_create has already refused such a version by then.
  senc_generation g{};
  if (!generation_of(version, &g)) return;
// Expands to two statements with their own semicolons, so uses take none, and a use under a
// condition needs braces or the mask would be set regardless.
#define ORV_SE_FIELD(name, hw)   \
  shift->name = (hw).shift;      \
  mask->name = (hw).mask;
  // These fields are filled for every known generation, even where the register itself is missing.
  // The audio clock bit is an example: its mask is set on DCE 8 too, and the zero address of
  // AFMT_CNTL is what makes audio_clock skip it.
  ORV_SE_FIELD(AFMT_AUDIO_CLOCK_EN, rs::AFMT_AUDIO_CLOCK_EN)
  ORV_SE_FIELD(AFMT_AVI_INFO_VERSION, rs::AFMT_AVI_INFO_VERSION)
  ORV_SE_FIELD(AFMT_GENERIC_HB0, rs::AFMT_GENERIC_HB0)
  ORV_SE_FIELD(AFMT_GENERIC_HB1, rs::AFMT_GENERIC_HB1)
  ORV_SE_FIELD(AFMT_GENERIC_HB2, rs::AFMT_GENERIC_HB2)
  ORV_SE_FIELD(AFMT_GENERIC_HB3, rs::AFMT_GENERIC_HB3)
  ORV_SE_FIELD(AFMT_AUDIO_INFO_UPDATE, rs::AFMT_AUDIO_INFO_UPDATE)
  ORV_SE_FIELD(AFMT_GENERIC_INDEX, rs::AFMT_GENERIC_INDEX)
  ORV_SE_FIELD(AFMT_GENERIC0_UPDATE, rs::AFMT_GENERIC0_UPDATE)
  ORV_SE_FIELD(AFMT_GENERIC2_UPDATE, rs::AFMT_GENERIC2_UPDATE)
  ORV_SE_FIELD(AFMT_AUDIO_SAMPLE_SEND, rs::AFMT_AUDIO_SAMPLE_SEND)
  ORV_SE_FIELD(AFMT_60958_CS_UPDATE, rs::AFMT_60958_CS_UPDATE)
  ORV_SE_FIELD(AFMT_AUDIO_CHANNEL_ENABLE, rs::AFMT_AUDIO_CHANNEL_ENABLE)
  ORV_SE_FIELD(AFMT_AUDIO_LAYOUT_OVRD, rs::AFMT_AUDIO_LAYOUT_OVRD)
  ORV_SE_FIELD(AFMT_60958_OSF_OVRD, rs::AFMT_60958_OSF_OVRD)
  ORV_SE_FIELD(AFMT_AUDIO_SRC_SELECT, rs::AFMT_AUDIO_SRC_SELECT)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_L, rs::AFMT_60958_CS_CHANNEL_NUMBER_L)
  ORV_SE_FIELD(AFMT_60958_CS_CLOCK_ACCURACY, rs::AFMT_60958_CS_CLOCK_ACCURACY)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_R, rs::AFMT_60958_CS_CHANNEL_NUMBER_R)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_2, rs::AFMT_60958_CS_CHANNEL_NUMBER_2)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_3, rs::AFMT_60958_CS_CHANNEL_NUMBER_3)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_4, rs::AFMT_60958_CS_CHANNEL_NUMBER_4)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_5, rs::AFMT_60958_CS_CHANNEL_NUMBER_5)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_6, rs::AFMT_60958_CS_CHANNEL_NUMBER_6)
  ORV_SE_FIELD(AFMT_60958_CS_CHANNEL_NUMBER_7, rs::AFMT_60958_CS_CHANNEL_NUMBER_7)
  ORV_SE_FIELD(DIG_SOURCE_SELECT, rs::DIG_SOURCE_SELECT)
  ORV_SE_FIELD(DIG_START, rs::DIG_START)
  ORV_SE_FIELD(DIG_STEREOSYNC_SELECT, rs::DIG_STEREOSYNC_SELECT)
  ORV_SE_FIELD(DIG_STEREOSYNC_GATE_EN, rs::DIG_STEREOSYNC_GATE_EN)
  ORV_SE_FIELD(TMDS_PIXEL_ENCODING, rs::TMDS_PIXEL_ENCODING)
  ORV_SE_FIELD(TMDS_COLOR_FORMAT, rs::TMDS_COLOR_FORMAT)
  ORV_SE_FIELD(DP_MSE_RATE_X, rs::DP_MSE_RATE_X)
  ORV_SE_FIELD(DP_MSE_RATE_Y, rs::DP_MSE_RATE_Y)
  ORV_SE_FIELD(DP_MSE_RATE_UPDATE_PENDING, rs::DP_MSE_RATE_UPDATE_PENDING)
  ORV_SE_FIELD(DP_PIXEL_ENCODING, rs::DP_PIXEL_ENCODING)
  ORV_SE_FIELD(DP_COMPONENT_DEPTH, rs::DP_COMPONENT_DEPTH)
  ORV_SE_FIELD(DP_DYN_RANGE, rs::DP_DYN_RANGE)
  ORV_SE_FIELD(DP_YCBCR_RANGE, rs::DP_YCBCR_RANGE)
  ORV_SE_FIELD(DP_SEC_STREAM_ENABLE, rs::DP_SEC_STREAM_ENABLE)
  ORV_SE_FIELD(DP_SEC_GSP0_ENABLE, rs::DP_SEC_GSP0_ENABLE)
  ORV_SE_FIELD(DP_SEC_GSP1_ENABLE, rs::DP_SEC_GSP1_ENABLE)
  ORV_SE_FIELD(DP_SEC_GSP2_ENABLE, rs::DP_SEC_GSP2_ENABLE)
  ORV_SE_FIELD(DP_SEC_GSP3_ENABLE, rs::DP_SEC_GSP3_ENABLE)
  ORV_SE_FIELD(DP_SEC_ASP_ENABLE, rs::DP_SEC_ASP_ENABLE)
  ORV_SE_FIELD(DP_SEC_ATP_ENABLE, rs::DP_SEC_ATP_ENABLE)
  ORV_SE_FIELD(DP_SEC_AIP_ENABLE, rs::DP_SEC_AIP_ENABLE)
  ORV_SE_FIELD(DP_SEC_ACM_ENABLE, rs::DP_SEC_ACM_ENABLE)
  ORV_SE_FIELD(DP_SEC_AVI_ENABLE, rs::DP_SEC_AVI_ENABLE)
  ORV_SE_FIELD(DP_SEC_MPG_ENABLE, rs::DP_SEC_MPG_ENABLE)
  ORV_SE_FIELD(DP_STEER_FIFO_RESET, rs::DP_STEER_FIFO_RESET)
  ORV_SE_FIELD(DP_VID_M, rs::DP_VID_M)
  ORV_SE_FIELD(DP_VID_N, rs::DP_VID_N)
  ORV_SE_FIELD(DP_VID_STREAM_ENABLE, rs::DP_VID_STREAM_ENABLE)
  ORV_SE_FIELD(DP_VID_STREAM_DIS_DEFER, rs::DP_VID_STREAM_DIS_DEFER)
  ORV_SE_FIELD(DP_VID_STREAM_STATUS, rs::DP_VID_STREAM_STATUS)
  ORV_SE_FIELD(DP_VID_M_N_GEN_EN, rs::DP_VID_M_N_GEN_EN)
  ORV_SE_FIELD(DP_SEC_AUD_N, rs::DP_SEC_AUD_N)
  ORV_SE_FIELD(DP_SEC_TIMESTAMP_MODE, rs::DP_SEC_TIMESTAMP_MODE)
  ORV_SE_FIELD(HDMI_PACKET_GEN_VERSION, rs::HDMI_PACKET_GEN_VERSION)
  ORV_SE_FIELD(HDMI_KEEPOUT_MODE, rs::HDMI_KEEPOUT_MODE)
  ORV_SE_FIELD(HDMI_DEEP_COLOR_ENABLE, rs::HDMI_DEEP_COLOR_ENABLE)
  ORV_SE_FIELD(HDMI_DEEP_COLOR_DEPTH, rs::HDMI_DEEP_COLOR_DEPTH)
  ORV_SE_FIELD(HDMI_GC_AVMUTE, rs::HDMI_GC_AVMUTE)
  ORV_SE_FIELD(HDMI_GENERIC0_CONT, rs::HDMI_GENERIC0_CONT)
  ORV_SE_FIELD(HDMI_GENERIC0_SEND, rs::HDMI_GENERIC0_SEND)
  ORV_SE_FIELD(HDMI_GENERIC0_LINE, rs::HDMI_GENERIC0_LINE)
  ORV_SE_FIELD(HDMI_GENERIC1_CONT, rs::HDMI_GENERIC1_CONT)
  ORV_SE_FIELD(HDMI_GENERIC1_SEND, rs::HDMI_GENERIC1_SEND)
  ORV_SE_FIELD(HDMI_GENERIC1_LINE, rs::HDMI_GENERIC1_LINE)
  ORV_SE_FIELD(HDMI_AUDIO_INFO_SEND, rs::HDMI_AUDIO_INFO_SEND)
  ORV_SE_FIELD(HDMI_AVI_INFO_SEND, rs::HDMI_AVI_INFO_SEND)
  ORV_SE_FIELD(HDMI_AVI_INFO_CONT, rs::HDMI_AVI_INFO_CONT)
  ORV_SE_FIELD(HDMI_AUDIO_INFO_LINE, rs::HDMI_AUDIO_INFO_LINE)
  ORV_SE_FIELD(HDMI_AVI_INFO_LINE, rs::HDMI_AVI_INFO_LINE)
  ORV_SE_FIELD(HDMI_GC_CONT, rs::HDMI_GC_CONT)
  ORV_SE_FIELD(HDMI_GC_SEND, rs::HDMI_GC_SEND)
  ORV_SE_FIELD(HDMI_NULL_SEND, rs::HDMI_NULL_SEND)
  ORV_SE_FIELD(HDMI_AUDIO_PACKETS_PER_LINE, rs::HDMI_AUDIO_PACKETS_PER_LINE)
  ORV_SE_FIELD(HDMI_AUDIO_DELAY_EN, rs::HDMI_AUDIO_DELAY_EN)
  ORV_SE_FIELD(HDMI_ACR_AUTO_SEND, rs::HDMI_ACR_AUTO_SEND)
  ORV_SE_FIELD(HDMI_ACR_SOURCE, rs::HDMI_ACR_SOURCE)
  ORV_SE_FIELD(HDMI_ACR_AUDIO_PRIORITY, rs::HDMI_ACR_AUDIO_PRIORITY)
  ORV_SE_FIELD(HDMI_ACR_CTS_32, rs::HDMI_ACR_CTS)
  ORV_SE_FIELD(HDMI_ACR_N_32, rs::HDMI_ACR_N)
  ORV_SE_FIELD(HDMI_ACR_CTS_44, rs::HDMI_ACR_CTS)
  ORV_SE_FIELD(HDMI_ACR_N_44, rs::HDMI_ACR_N)
  ORV_SE_FIELD(HDMI_ACR_CTS_48, rs::HDMI_ACR_CTS)
  ORV_SE_FIELD(HDMI_ACR_N_48, rs::HDMI_ACR_N)
  if (g.scramble) {
    // Left at 0 on older generations, the scramble mask switches off both the scrambling step of
    // the HDMI set-up and these two fields in hdmi_control_defaults.
    ORV_SE_FIELD(HDMI_DATA_SCRAMBLE_EN, rs::HDMI_DATA_SCRAMBLE_EN)
    ORV_SE_FIELD(HDMI_CLOCK_CHANNEL_RATE, rs::HDMI_CLOCK_CHANNEL_RATE)
  }
  if (g.m_double) {
    // Set from DCE 11.2 on. On the others the mask stays 0 and the 4:2:0 step of
    // dp_set_stream_attribute has no M double field to write.
    ORV_SE_FIELD(DP_VID_M_DOUBLE_VALUE_EN, rs::DP_VID_M_DOUBLE_VALUE_EN)
  }
#undef ORV_SE_FIELD
  // No DCE generation has the packet-conflict and per-packet update
  // fields, the N multiply or the HDMI double-buffer disable: masks 0.
}

namespace {

// An encoder and its records in one allocation, the encoder first.
struct dce_stream_enc_block {
  // The encoder points at the three records that follow it, so the block must not be copied or
  // moved as a whole: the pointers would still lead to the old place.
  dce110_stream_encoder enc;
  dce110_stream_enc_registers regs;
  dce_stream_encoder_shift shift;
  dce_stream_encoder_mask mask;
};
// With the encoder at offset 0 its address is also the one kzalloc returned, so the block can be
// released through it, records included.
static_assert(__builtin_offsetof(dce_stream_enc_block, enc) == 0);

}  // namespace

// Returns null for a missing context, an engine outside DIGA to DIGG, an unknown version, an
// instance the generation lacks, or no memory. The allocation may sleep, so call it from process
// context. On success the caller holds a pointer into the new block.
stream_encoder* dce_stream_encoder_create(dce_version version, engine_id eng_id, dc_context* ctx) {
  if (!ctx || eng_id < ENGINE_ID_DIGA || eng_id > ENGINE_ID_DIGG) return nullptr;
  // The address record is built on the stack first, so a refused version or instance returns
  // before anything has been allocated and needs no clean-up.
  dce110_stream_enc_registers regs{};
  if (!dce_stream_enc_regs_init(version, static_cast<u32>(eng_id), &regs)) return nullptr;
  auto* b = static_cast<dce_stream_enc_block*>(kzalloc(sizeof(dce_stream_enc_block), GFP_KERNEL));
  if (!b) return nullptr;
  b->regs = regs;
  dce_stream_enc_shift_mask_init(version, &b->shift, &b->mask);
  // The BIOS pointer is taken from the context now, so it has to be set there before the encoder
  // is created; a later change in the context does not reach the encoder. The record pointers
  // refer to the copies inside the block, not to the local.
  dce110_stream_encoder_construct(&b->enc, ctx, ctx->dc_bios, eng_id, &b->regs, &b->shift, &b->mask);
  return &b->enc.base;
}

// The wrappers differ just in the version they pass. This one also fits DCE 12.1, which
// generation_of gives the same records.
stream_encoder* dce120_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  return dce_stream_encoder_create(DCE_VERSION_12_0, eng_id, ctx);
}
// The records are the same for DCE 11.2 and 11.22; unlike 11.0 they include the 4:2:0 M double
// field.
stream_encoder* dce112_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  return dce_stream_encoder_create(DCE_VERSION_11_2, eng_id, ctx);
}
stream_encoder* dce110_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  return dce_stream_encoder_create(DCE_VERSION_11_0, eng_id, ctx);
}
stream_encoder* dce100_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  return dce_stream_encoder_create(DCE_VERSION_10_0, eng_id, ctx);
}
// DCE 8.0, 8.1 and 8.3 share these records, and the DCE 6 wrapper below ends up with the same
// layout and flags.
stream_encoder* dce80_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  return dce_stream_encoder_create(DCE_VERSION_8_0, eng_id, ctx);
}
stream_encoder* dce60_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  return dce_stream_encoder_create(DCE_VERSION_6_0, eng_id, ctx);
}

}  // namespace orv
