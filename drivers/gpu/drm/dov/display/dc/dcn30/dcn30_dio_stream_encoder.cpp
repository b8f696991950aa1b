// DCN 3.0 stream encoder: HDMI and DVI set-up, info packets through the
// video packet generator, audio through the audio formatter, and the DSC
// picture parameter set in generic packets 11 to 14; the rest is the DCN
// 1.0 and 2.0 encoder's.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_stream_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

// The register macros need a local named enc1 wherever they are used. FN expands to a shift and a
// mask and ignores its register argument, so one field name has one position whichever register it
// is applied to; the packet line code below relies on that.
#define CTX enc1->base.ctx
#define REG(reg) enc1->regs->reg
#define FN(reg, field) enc1->se_shift->field, enc1->se_mask->field

// The roles and fields only DCN 3.0 has.
#define REG30(reg) enc3->regs30->reg
// Needs a local named enc3. DCN 3.0 fields are looked up in the outer record by name alone, while
// the shared ones go through enc1 and FN.
#define FN30(field) enc3->shift30->field, enc3->mask30->field
#define REG30_UPDATE(reg, f1, v1) ::orv::generic_reg_update_ex(CTX, REG30(reg), 1, FN30(f1), ORV_V(v1))
#define REG30_GET(reg, f1, out1) ::orv::generic_reg_get(CTX, REG30(reg), FN30(f1), out1)

namespace {

// Earlier generations' stream-encoder operations under the names the DCN 3.0
// table and audio setup use for them.
constexpr auto enc1_get_audio_clock_info = enc1_lookup_audio_clock;
// Compile-time aliases of the existing functions: no wrapper is added, and a change to the aliased
// function takes effect here as well.
constexpr auto enc1_reset_hdmi_stream_attribute = enc1_hdmi_reset_stream_attribute;
constexpr auto enc2_get_stream_status_field = enc2_get_dig_fe_status_level;

}  // namespace

namespace {

constexpr u32 kHdmiScrambleKhz = 340000;
constexpr u32 kDpAudioN = 0x8000;
constexpr u32 kTmdsClockPattern = 0x1F;
constexpr u32 kPpsBytes = 128;
constexpr u32 kPpsFirstSlot = 11;   // slots 11 to 14, 32 bytes each
// Slots 0 to 14. The count is odd, so the last slot has no partner and the stop routine handles it
// outside its pair loop.
constexpr u32 kHdmiSlots = 15;

// HDMI generic packet slot assignment.
constexpr u32 kHdmiAviSlot = 0, kHdmiVendorSlot = 1, kHdmiGamutSlot = 2, kHdmiSpdSlot = 3, kHdmiHdrSlot = 4,
              kHdmiHfvsifSlot = 5;
// DP generic packet slot assignment.
constexpr u32 kDpVscSlot = 0, kDpSpdSlot = 2, kDpHdrSlot = 3;

// Each member is a shift and mask pair, which lets a slot number known only at run time select a
// field; the REG_ macros need the field name spelled out.
struct slot_fields {
  dc_reg_field cont, send;
};

// The two send flags of slot k of a control register (slot k and 8 + k
// share the places in control 0 and control 1).
slot_fields hdmi_slot_fields(const dcn10_stream_encoder* enc1, u32 k) {
  const dcn10_enc_shift* s = enc1->se_shift;
  const dcn10_enc_mask* m = enc1->se_mask;
  // The table is filled on each call because the positions come from the encoder's own records.
  // The index is not checked: k has to be below 8, which callers ensure by passing slot % 8.
  const slot_fields f[8] = {
      {{s->HDMI_GENERIC0_CONT, m->HDMI_GENERIC0_CONT}, {s->HDMI_GENERIC0_SEND, m->HDMI_GENERIC0_SEND}},
      {{s->HDMI_GENERIC1_CONT, m->HDMI_GENERIC1_CONT}, {s->HDMI_GENERIC1_SEND, m->HDMI_GENERIC1_SEND}},
      {{s->HDMI_GENERIC2_CONT, m->HDMI_GENERIC2_CONT}, {s->HDMI_GENERIC2_SEND, m->HDMI_GENERIC2_SEND}},
      {{s->HDMI_GENERIC3_CONT, m->HDMI_GENERIC3_CONT}, {s->HDMI_GENERIC3_SEND, m->HDMI_GENERIC3_SEND}},
      {{s->HDMI_GENERIC4_CONT, m->HDMI_GENERIC4_CONT}, {s->HDMI_GENERIC4_SEND, m->HDMI_GENERIC4_SEND}},
      {{s->HDMI_GENERIC5_CONT, m->HDMI_GENERIC5_CONT}, {s->HDMI_GENERIC5_SEND, m->HDMI_GENERIC5_SEND}},
      {{s->HDMI_GENERIC6_CONT, m->HDMI_GENERIC6_CONT}, {s->HDMI_GENERIC6_SEND, m->HDMI_GENERIC6_SEND}},
      {{s->HDMI_GENERIC7_CONT, m->HDMI_GENERIC7_CONT}, {s->HDMI_GENERIC7_SEND, m->HDMI_GENERIC7_SEND}}};
  return f[k];
}

u32 hdmi_control_reg(const dcn30_stream_encoder* enc3, u32 slot) {
  const dcn10_stream_enc_registers& r = enc3->regs30->se;
  // Together with slot % 8 this finds a slot's flags: slot 5 is place 5 of control 0, slot 11 is
  // place 3 of control 1.
  return slot < 8 ? r.HDMI_GENERIC_PACKET_CONTROL0 : r.HDMI_GENERIC_PACKET_CONTROL1;
}

// The line register of a slot pair (slots 2n and 2n + 1 in register n).
u32 hdmi_lines_reg(const dcn30_stream_encoder* enc3, u32 slot) {
  const dcn30_stream_enc_registers* r = enc3->regs30;
  // The first four line registers sit in the embedded DCN 1.0 record and the last four in the DCN
  // 3.0 one; the array joins them into one sequence. Slot 5 gives index 2 (LINES3) and slot 14
  // gives index 7 (LINES8). A slot of 16 or more would read past the end.
  const u32 lines[8] = {r->se.HDMI_GENERIC_PACKET_LINES1, r->se.HDMI_GENERIC_PACKET_LINES2,
                        r->se.HDMI_GENERIC_PACKET_LINES3, r->se.HDMI_GENERIC_PACKET_LINES4,
                        r->HDMI_GENERIC_PACKET_LINES5,    r->HDMI_GENERIC_PACKET_LINES6,
                        r->HDMI_GENERIC_PACKET_LINES7,    r->HDMI_GENERIC_PACKET_LINES8};
  return lines[slot / 2];
}

void vpg_write(stream_encoder* enc, u32 slot, const dc_info_packet* packet) {
  // Without a VPG the packet content is dropped silently, while the callers still program the send
  // flags.
  if (enc->vpg) enc->vpg->funcs->update_generic_info_packet(enc->vpg, slot, packet);
}

// One HDMI packet: a valid one is stored in its VPG slot and sent every
// frame on line 2; an invalid one is switched off without touching the VPG.
void enc3_update_hdmi_info_packet(dcn30_stream_encoder* enc3, u32 slot, const dc_info_packet* info_packet) {
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  // These zeros are what an invalid packet gets, so the same register writes below serve to switch
  // a slot on and to switch it off.
  u32 send = 0, line = 0;
  if (info_packet->valid) {
    // The content goes into the VPG before the send flags are raised; in the other order a frame
    // could carry what the slot held before.
    vpg_write(&enc1->base, slot, info_packet);
    send = 1;
    line = 2;
  }
  const slot_fields f = hdmi_slot_fields(enc1, slot % 8);
  // Both flags take the same value. This is a read-modify-write, so the flags of the other slots
  // in the control register are kept.
  generic_reg_update_ex(CTX, hdmi_control_reg(enc3, slot), 2, DC_FIELD(f.cont), send, DC_FIELD(f.send), send);
  // Two slots share a line register, the even one and the odd one each with its own field. Slot 5
  // writes the odd field of LINES3 and leaves slot 4's line as it is. The field positions of
  // LINES1 are used for all eight registers.
  if (slot % 2 == 0)
    generic_reg_update_ex(CTX, hdmi_lines_reg(enc3, slot), 1, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_EVEN_LINE),
                          line);
  else
    generic_reg_update_ex(CTX, hdmi_lines_reg(enc3, slot), 1, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_ODD_LINE),
                          line);
}

// The BIOS encoder set-up of a TMDS stream, or, with the debug option that
// keeps the BIOS out, a start pulse behind the TMDS clock pattern.  False
// when the BIOS set-up did not succeed.
bool tmds_encoder_setup(dcn10_stream_encoder* enc1, signal_type signal, u32 lanes, u32 pixel_clock_khz,
                        bool enable_audio) {
  stream_encoder* enc = &enc1->base;
  dcn30_stream_encoder* enc3 = DCN30STRENC_FROM_STRENC(enc);
  // A missing context or dc counts as the option being off and leads to the BIOS path.
  const bool bypass_bios = CTX && CTX->dc && CTX->dc->debug.skip_vbios_dp_enable;
  if (bypass_bios) {
    generic_reg_update_ex(CTX, REG30(DIG_CLOCK_PATTERN), 1, FN(DIG_CLOCK_PATTERN, DIG_CLOCK_PATTERN), kTmdsClockPattern);
    // The pulse is DIG_START high for a microsecond, then low with another microsecond to settle.
    // The clock pattern is already in place by then. Signal, lanes, pixel clock and audio
    // arguments have no effect on this path.
    REG_UPDATE(DIG_FE_CNTL, DIG_START, 1);
    udelay(1);
    REG_UPDATE(DIG_FE_CNTL, DIG_START, 0);
    udelay(1);
    return true;
  }
  // Zero-initialised, so any parameter not set below reaches the BIOS as 0.
  bios_encoder_control cntl{};
  cntl.action = ENCODER_CONTROL_SETUP;
  cntl.engine_id = static_cast<u32>(enc->id);
  cntl.signal = signal;
  cntl.lanes_number = lanes;
  cntl.color_depth = COLOR_DEPTH_UNDEFINED;
  cntl.enable_dp_audio = enable_audio ? 1 : 0;
  cntl.pixel_clock = pixel_clock_khz;
  // A missing parser or a missing encoder_control operation counts as a failure, just like any
  // result other than BP_RESULT_OK. Both callers then return before programming anything further.
  return enc->bp && enc->bp->funcs->encoder_control &&
         enc->bp->funcs->encoder_control(enc->bp, &cntl) == BP_RESULT_OK;
}

}  // namespace

void dcn30_stream_enc_regs_init(dcn30_stream_enc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG(reg) regs->se.reg = regs::dcn20::dig_reg(seg2, inst, regs::dcn20::DIG_##reg);
#define ORV_CLEAR_REG(reg) regs->se.reg = 0;
  // The shared name list is filled first and the registers this generation lacks are set back to 0
  // afterwards. The order matters: clearing first would let the fill put an address back.
  ORV_DCN_SE_REG_NAMES(ORV_FILL_REG)
  ORV_DCN30_ABSENT_SE_REGS(ORV_CLEAR_REG)
#undef ORV_FILL_REG
#undef ORV_CLEAR_REG
  // The DIG pattern register is the DIG block's, shared with the link side.
  regs->DIG_CLOCK_PATTERN = regs::dcn20::dig_reg(seg2, inst, regs::dcn20::DIG_DIG_CLOCK_PATTERN);
// Here the list supplies the offset itself, where the shared list derives it from the register
// name.
#define ORV_FILL_REG30(reg, off) regs->reg = regs::dcn20::dig_reg(seg2, inst, off);
  ORV_DCN30_DIG_EXTRA_REGS(ORV_FILL_REG30)
#undef ORV_FILL_REG30
}

void dcn30_enc_shift_mask_init(dcn30_enc_shift* shift, dcn30_enc_mask* mask) {
  *shift = {};
  *mask = {};
  // The shared fields take their DCN 1.0 positions in the embedded records; the list below then
  // adds the DCN 3.0 fields to the outer ones.
  dcn10_enc_shift_mask_init(&shift->se, &mask->se);
// The register name from the list is dropped and only the field name is kept, so two entries with
// the same field name would share one position, that of the later entry.
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN30_DIG_EXTRA_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// Six slots are rewritten on each call, so a packet that has turned invalid since the last call is
// switched off here. Slots 6 to 14 are not touched.
void enc3_stream_encoder_update_hdmi_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dcn30_stream_encoder* enc3 = DCN30STRENC_FROM_STRENC(enc);
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  REG_UPDATE(HDMI_DB_CONTROL, HDMI_DB_DISABLE, 1);
  enc1_afmt_clock(enc1, true);
  enc3_update_hdmi_info_packet(enc3, kHdmiAviSlot, &info_frame->avi);
  enc3_update_hdmi_info_packet(enc3, kHdmiHfvsifSlot, &info_frame->hfvsif);
  enc3_update_hdmi_info_packet(enc3, kHdmiGamutSlot, &info_frame->gamut);
  enc3_update_hdmi_info_packet(enc3, kHdmiVendorSlot, &info_frame->vendor);
  enc3_update_hdmi_info_packet(enc3, kHdmiSpdSlot, &info_frame->spd);
  enc3_update_hdmi_info_packet(enc3, kHdmiHdrSlot, &info_frame->hdrsmd);
}

void enc3_stream_encoder_stop_hdmi_info_packets(stream_encoder* enc) {
  dcn30_stream_encoder* enc3 = DCN30STRENC_FROM_STRENC(enc);
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  // Slot pairs 0-1 to 12-13: the pair's four flags set to 0 (a whole
  // register write), then the pair's lines.
  for (u32 slot = 0; slot + 1 < kHdmiSlots; slot += 2) {
    // Both slots of a pair share one control register, since the change of register at slot 8
    // falls between pairs: 6 and 7 are in control 0, 8 and 9 in control 1.
    const slot_fields a = hdmi_slot_fields(enc1, slot % 8);
    const slot_fields b = hdmi_slot_fields(enc1, (slot + 1) % 8);
    // The write starts from 0, so it also clears the flags of the other slots in the same
    // register. That fits only because the whole set is being stopped; switching off a single slot
    // needs an update instead. Sending stops before the line numbers are cleared.
    generic_reg_set_ex(CTX, hdmi_control_reg(enc3, slot), 0, 4, DC_FIELD(a.cont), 0u, DC_FIELD(a.send), 0u,
                       DC_FIELD(b.cont), 0u, DC_FIELD(b.send), 0u);
    generic_reg_set_ex(CTX, hdmi_lines_reg(enc3, slot), 0, 2, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_EVEN_LINE),
                       0u, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_ODD_LINE), 0u);
  }
  // Slot 14 is place 6 of control 1 and the even field of LINES8.
  const u32 last = kHdmiSlots - 1;
  const slot_fields f = hdmi_slot_fields(enc1, last % 8);
  generic_reg_set_ex(CTX, hdmi_control_reg(enc3, last), 0, 2, DC_FIELD(f.cont), 0u, DC_FIELD(f.send), 0u);
  // An update rather than a full write, so the odd half of this line register keeps its value.
  generic_reg_update_ex(CTX, hdmi_lines_reg(enc3, last), 1, FN(HDMI_GENERIC_PACKET_LINES1, HDMI_GENERIC_EVEN_LINE),
                        0u);
}

void enc3_stream_encoder_update_dp_info_packets(stream_encoder* enc, const encoder_info_frame* info_frame) {
  dcn30_stream_encoder* enc3 = DCN30STRENC_FROM_STRENC(enc);
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  // Valid packets are stored before the enables below are raised. An invalid one leaves its VPG
  // slot unchanged and only loses its enable.
  if (info_frame->vsc.valid) vpg_write(enc, kDpVscSlot, &info_frame->vsc);
  if (info_frame->spd.valid) vpg_write(enc, kDpSpdSlot, &info_frame->spd);
  if (info_frame->hdrsmd.valid) vpg_write(enc, kDpHdrSlot, &info_frame->hdrsmd);

  // The enable bits follow the slot numbers: GSP0 for slot 0, GSP2 for slot 2 and GSP3 for slot 3.
  // Each is written in both directions, so a packet that is no longer valid stops.
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP0_ENABLE, info_frame->vsc.valid ? 1 : 0);
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP2_ENABLE, info_frame->spd.valid ? 1 : 0);
  REG_UPDATE(DP_SEC_CNTL, SEC_GSP3_ENABLE, info_frame->hdrsmd.valid ? 1 : 0);

  // The secondary stream runs while anything rides on it; it is never
  // switched off here.
  enc1_keep_sec_stream_master(enc1);
  // Dynamic metadata has its enable in a register of its own, so its state is read back from the
  // hardware. It can need the secondary stream even when none of the three packets above is valid.
  u32 dmdata_on = 0;
  REG_GET(DP_SEC_METADATA_TRANSMISSION, DP_SEC_METADATA_PACKET_ENABLE, &dmdata_on);
  if (dmdata_on) REG_UPDATE(DP_SEC_CNTL, SEC_STREAM_ENABLE, 1);
}

void enc3_stream_encoder_hdmi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                   int actual_pix_clk_khz, bool enable_audio) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // A zero or negative clock becomes 0. Converting a negative value directly would give a huge
  // unsigned number, which would pass the scrambling threshold below.
  const u32 pix_khz = actual_pix_clk_khz > 0 ? u32(actual_pix_clk_khz) : 0;
  // When the set-up fails, none of the HDMI registers below is written and the caller is not told.
  if (!tmds_encoder_setup(enc1, SIGNAL_TYPE_HDMI_TYPE_A, 4, pix_khz, enable_audio)) return;

  enc1_stream_encoder_set_tmds_pixel_encoding(enc, crtc_timing);
  // Deep colour, scrambling and the reduced clock rate are first switched off, so nothing of the
  // previous mode survives; the code below turns them on again only where this mode needs them.
  REG_UPDATE_6(HDMI_CONTROL, HDMI_PACKET_GEN_VERSION, 1, HDMI_KEEPOUT_MODE, 1, HDMI_DEEP_COLOR_ENABLE, 0,
               HDMI_DATA_SCRAMBLE_EN, 0, HDMI_NO_EXTRA_NULL_PACKET_FILLED, 1, HDMI_CLOCK_CHANNEL_RATE, 0);

  // Deep colour is off for YCbCr 4:2:2, which carries 12 bits in 24.
  const u32 deep_422 = crtc_timing->pixel_encoding == PIXEL_ENCODING_YCBCR422 ? 0 : 1;
  // Depth codes 1, 2 and 3 stand for 10, 12 and 16 bits per component. At 10 or 12 bits, YCbCr
  // 4:2:2 still gets its depth code but leaves the enable at 0. A depth not listed keeps the old
  // code, with deep colour off.
  switch (crtc_timing->display_color_depth) {
    case COLOR_DEPTH_888: REG_UPDATE(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 0); break;
    case COLOR_DEPTH_101010: REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 1, HDMI_DEEP_COLOR_ENABLE, deep_422); break;
    case COLOR_DEPTH_121212: REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 2, HDMI_DEEP_COLOR_ENABLE, deep_422); break;
    case COLOR_DEPTH_161616: REG_UPDATE_2(HDMI_CONTROL, HDMI_DEEP_COLOR_DEPTH, 3, HDMI_DEEP_COLOR_ENABLE, 1); break;
    default: break;
  }

  // The comparison is strict: 594000 kHz takes this branch, while exactly 340000 kHz goes on to
  // the flag test below.
  if (pix_khz > kHdmiScrambleKhz) {
    // Above 340 MHz the clock channel runs at a quarter of the character rate.
    REG_UPDATE_2(HDMI_CONTROL, HDMI_DATA_SCRAMBLE_EN, 1, HDMI_CLOCK_CHANNEL_RATE, 1);
  } else if (crtc_timing->flags.LTE_340MCSC_SCRAMBLE) {
    // At or below the limit scrambling depends on the timing's flag, and the clock channel keeps
    // the full rate.
    REG_UPDATE_2(HDMI_CONTROL, HDMI_DATA_SCRAMBLE_EN, 1, HDMI_CLOCK_CHANNEL_RATE, 0);
  }

  REG_UPDATE_3(HDMI_VBI_PACKET_CONTROL, HDMI_GC_CONT, 1, HDMI_GC_SEND, 1, HDMI_NULL_SEND, 1);
  REG_UPDATE(HDMI_INFOFRAME_CONTROL0, HDMI_AUDIO_INFO_SEND, 1);
  if (enc->afmt) enc->afmt->funcs->audio_update_request(enc->afmt);
  REG_UPDATE(HDMI_INFOFRAME_CONTROL1, HDMI_AUDIO_INFO_LINE, 2);
  // Cleared at the end of the set-up, so a mute left over from before does not outlast it.
  REG_UPDATE(HDMI_GC, HDMI_GC_AVMUTE, 0);
}

void enc3_stream_encoder_dvi_set_stream_attribute(stream_encoder* enc, dc_crtc_timing* crtc_timing,
                                                  bool is_dual_link) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  const signal_type signal = is_dual_link ? SIGNAL_TYPE_DVI_DUAL_LINK : SIGNAL_TYPE_DVI_SINGLE_LINK;
  // The timing holds its clock in units of 100 Hz and the BIOS set-up takes kHz: 1485000 becomes
  // 148500. A dual link uses twice the lanes of a single one.
  if (!tmds_encoder_setup(enc1, signal, is_dual_link ? 8 : 4, crtc_timing->pix_clk_100hz / 10, false)) return;
  // DVI carries 8-bit RGB. Another format only raises a warning here, once, and the set-up carries
  // on with it.
  WARN_ON_ONCE(crtc_timing->pixel_encoding != PIXEL_ENCODING_RGB);
  WARN_ON_ONCE(crtc_timing->display_color_depth != COLOR_DEPTH_888);
  enc1_stream_encoder_set_tmds_pixel_encoding(enc, crtc_timing);
}

void enc3_se_hdmi_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info,
                              audio_crtc_info* audio_crtc_info) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  // The clock regeneration values need the stream's pixel clocks.
  if (WARN_ON_ONCE(!audio_crtc_info)) return;
  enc1_afmt_clock(enc1, true);
  if (enc->afmt) enc->afmt->funcs->setup_hdmi_audio(enc->afmt);
  REG_UPDATE(HDMI_AUDIO_PACKET_CONTROL, HDMI_AUDIO_DELAY_EN, 1);
  REG_UPDATE_3(HDMI_ACR_PACKET_CONTROL, HDMI_ACR_AUTO_SEND, 1, HDMI_ACR_SOURCE, 0, HDMI_ACR_AUDIO_PRIORITY, 0);

  audio_clock_info clk{};
  // Both pixel clocks are passed in units of 100 Hz, unlike the kHz used for the encoder set-up.
  enc1_get_audio_clock_info(audio_crtc_info->color_depth, audio_crtc_info->requested_pixel_clock_100Hz,
                          audio_crtc_info->calculated_pixel_clock_100Hz, &clk);
  // Each sample rate family has a CTS and N pair, from which the sink rebuilds the audio clock as
  // 128 x rate = TMDS clock x N / CTS. For example, N 6144 and CTS 148500 at 148.5 MHz give 6.144
  // MHz, which is 128 x 48 kHz. Both values of a pair have to come from the same lookup.
  REG_UPDATE(HDMI_ACR_32_0, HDMI_ACR_CTS_32, clk.cts_32khz);
  REG_UPDATE(HDMI_ACR_32_1, HDMI_ACR_N_32, clk.n_32khz);
  REG_UPDATE(HDMI_ACR_44_0, HDMI_ACR_CTS_44, clk.cts_44khz);
  REG_UPDATE(HDMI_ACR_44_1, HDMI_ACR_N_44, clk.n_44khz);
  REG_UPDATE(HDMI_ACR_48_0, HDMI_ACR_CTS_48, clk.cts_48khz);
  REG_UPDATE(HDMI_ACR_48_1, HDMI_ACR_N_48, clk.n_48khz);

  if (enc->afmt) enc->afmt->funcs->audio_endpoint_setup(enc->afmt, az_inst, info);
}

// Sets up only the endpoint; the N value, the timestamp mode and the formatter's DP set-up are
// programmed in enc3_se_dp_audio_enable.
void enc3_se_dp_audio_setup(stream_encoder* enc, unsigned int az_inst, audio_info* info) {
  if (enc->afmt) enc->afmt->funcs->audio_endpoint_setup(enc->afmt, az_inst, info);
}

void enc3_se_dp_audio_enable(stream_encoder* enc) {
  dcn10_stream_encoder* enc1 = DCN10STRENC_FROM_STRENC(enc);
  enc1_afmt_clock(enc1, true);
  // REG_SET starts from 0, so the remaining bits of this register and of the timestamp register
  // are cleared as well.
  REG_SET(DP_SEC_AUD_N, 0, DP_SEC_AUD_N, kDpAudioN);
  REG_SET(DP_SEC_TIMESTAMP, 0, DP_SEC_TIMESTAMP_MODE, 1);
  if (enc->afmt) enc->afmt->funcs->setup_dp_audio(enc->afmt);
  // Audio is enabled last, once N, the timestamp mode and the formatter have been set.
  enc1_se_enable_dp_audio(enc);
}

void enc3_audio_mute_control(stream_encoder* enc, bool mute) {
  // Without an audio formatter the request is dropped and the caller gets no sign of it.
  if (enc->afmt) enc->afmt->funcs->audio_mute_control(enc->afmt, mute);
}

void enc3_dp_set_dsc_config(stream_encoder* enc, optc_dsc_mode dsc_mode, u32 dsc_bytes_per_pixel,
                            u32 dsc_slice_width) {
  enc2_dp_set_dsc_config(enc, dsc_mode, dsc_bytes_per_pixel, dsc_slice_width);
}

void enc3_dp_set_dsc_pps_info_packet(stream_encoder* enc, bool enable, const u8* dsc_packed_pps) {
  dcn30_stream_encoder* enc3 = DCN30STRENC_FROM_STRENC(enc);
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  // Switching off stops the packet first and then removes its PPS mark, the reverse of the enable
  // order below. SEC_STREAM_ENABLE stays set because other packets may be using the secondary
  // stream.
  if (!enable) {
    REG30_UPDATE(DP_GSP11_CNTL, DP_SEC_GSP11_ENABLE, 0);
    REG30_UPDATE(DP_SEC_CNTL5, SEC_GSP11_PPS, 0);
    return;
  }
  // An enable without the parameter set has nothing to send.
  if (WARN_ON_ONCE(!dsc_packed_pps)) return;
  REG30_UPDATE(DP_SEC_CNTL5, SEC_GSP11_PPS, 1);
  enc1_afmt_clock(enc1, true);
  // The four packets share this one header; only the payload changes between passes.
  dc_info_packet pps{};
  pps.valid = true;
  pps.hb0 = 0x00;
  pps.hb1 = 0x10;
  pps.hb2 = 0x7F;
  pps.hb3 = 0x00;
  // With 32 payload bytes there are 128 / 32 = 4 passes; pass 2 copies bytes 64 to 95 into slot
  // 13. The source has to hold at least 128 bytes, as no length is passed in to check.
  for (u32 part = 0; part < kPpsBytes / sizeof(pps.sb); ++part) {
    memcpy(pps.sb, dsc_packed_pps + part * sizeof(pps.sb), sizeof(pps.sb));
    vpg_write(enc, kPpsFirstSlot + part, &pps);
  }
  // A line number and an enable are programmed for slot 11 only; slots 12 to 14 get nothing but
  // their content here.
  REG30_UPDATE(DP_GSP11_CNTL, DP_SEC_GSP11_LINE_NUM, 2);
  REG_UPDATE_2(DP_MSA_VBID_MISC, VBID6_LINE_REFERENCE, 0, VBID6_LINE_NUM, 3);
  // Raised only after all four parts and the line numbers are written, so that an incomplete
  // parameter set is not sent.
  REG30_UPDATE(DP_GSP11_CNTL, DP_SEC_GSP11_ENABLE, 1);
  REG_UPDATE(DP_SEC_CNTL, SEC_STREAM_ENABLE, 1);
}

void enc3_read_state(stream_encoder* enc, enc_state* s) {
  dcn30_stream_encoder* enc3 = DCN30STRENC_FROM_STRENC(enc);
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  REG_GET(DP_DSC_CNTL, DSC_MODE, &s->dsc_mode);
  // With DSC off the remaining fields are not written and keep whatever the caller had in them, so
  // they mean something only when dsc_mode is not 0.
  if (s->dsc_mode == 0) return;
  REG_GET(DP_DSC_CNTL, DSC_SLICE_WIDTH, &s->dsc_slice_width);
  REG30_GET(DP_GSP11_CNTL, DP_SEC_GSP11_LINE_NUM, &s->sec_gsp_pps_line_num);
  REG_GET(DP_MSA_VBID_MISC, VBID6_LINE_REFERENCE, &s->vbid6_line_reference);
  REG_GET(DP_MSA_VBID_MISC, VBID6_LINE_NUM, &s->vbid6_line_num);
  REG30_GET(DP_GSP11_CNTL, DP_SEC_GSP11_ENABLE, &s->sec_gsp_pps_enable);
  REG_GET(DP_SEC_CNTL, SEC_STREAM_ENABLE, &s->sec_stream_enable);
}

void enc3_dp_set_odm_combine(stream_encoder* enc, bool odm_combine) { enc2_dp_set_odm_combine(enc, odm_combine); }

namespace {

// Operations of three encoder generations are combined in one constant table. Entries set to
// nullptr are not provided, so a caller has to test them first. Designated initialisers must
// follow the order in which stream_encoder_funcs declares its members.
constexpr stream_encoder_funcs dcn30_str_enc_funcs = {
    .dp_set_stream_attribute = enc2_stream_encoder_dp_set_stream_attribute,
    .hdmi_set_stream_attribute = enc3_stream_encoder_hdmi_set_stream_attribute,
    .dvi_set_stream_attribute = enc3_stream_encoder_dvi_set_stream_attribute,
    .lvds_set_stream_attribute = nullptr,
    .set_throttled_vcp_size = enc1_stream_encoder_set_throttled_vcp_size,
    .update_hdmi_info_packets = enc3_stream_encoder_update_hdmi_info_packets,
    .stop_hdmi_info_packets = enc3_stream_encoder_stop_hdmi_info_packets,
    .update_dp_info_packets = enc3_stream_encoder_update_dp_info_packets,
    .send_immediate_sdp_message = nullptr,
    .stop_dp_info_packets = enc1_stream_encoder_stop_dp_info_packets,
    .dp_blank = enc1_stream_encoder_dp_blank,
    .dp_unblank = enc2_stream_encoder_dp_unblank,
    .audio_mute_control = enc3_audio_mute_control,
    .dp_audio_setup = enc3_se_dp_audio_setup,
    .dp_audio_enable = enc3_se_dp_audio_enable,
    .dp_audio_disable = enc1_se_disable_dp_audio,
    .hdmi_audio_setup = enc3_se_hdmi_audio_setup,
    .hdmi_audio_disable = enc1_se_hdmi_audio_disable,
    .setup_stereo_sync = enc1_setup_stereo_sync,
    .set_avmute = enc1_stream_encoder_set_avmute,
    .dig_connect_to_otg = enc1_dig_connect_to_otg,
    .hdmi_reset_stream_attribute = enc1_reset_hdmi_stream_attribute,
    .dig_source_otg = enc1_dig_source_otg,
    .dp_get_pixel_format = enc1_stream_encoder_dp_get_pixel_format,
    .enc_read_state = enc3_read_state,
    .dp_set_dsc_config = enc3_dp_set_dsc_config,
    .dp_set_dsc_pps_info_packet = enc3_dp_set_dsc_pps_info_packet,
    .set_dynamic_metadata = enc2_set_dynamic_metadata,
    .dp_set_odm_combine = enc3_dp_set_odm_combine,
    .get_dig_fe_status_level = enc2_get_stream_status_field,
    .reserved_30 = nullptr,
};

}  // namespace

void dcn30_dio_stream_encoder_construct(dcn30_stream_encoder* enc3, dc_context* ctx, dc_bios* bp, engine_id eng_id,
                                        vpg* vpg, afmt* afmt, const dcn30_stream_enc_registers* regs,
                                        const dcn30_enc_shift* se_shift, const dcn30_enc_mask* se_mask) {
  // The generic encoder is nested in the DCN 1.0 one, and that in the DCN 3.0 one. Operations
  // receive the innermost pointer and step back outwards, so this table must only be attached to a
  // full dcn30_stream_encoder.
  dcn10_stream_encoder* enc1 = &enc3->enc10;
  stream_encoder* enc = &enc1->base;
  // Nothing is cleared here: members not assigned in this function keep what the caller's memory
  // held.
  enc->funcs = &dcn30_str_enc_funcs;
  enc->ctx = ctx;
  enc->bp = bp;
  enc->id = eng_id;
  // The instance follows the VPG when there is one, else the engine id.
  enc->stream_enc_inst = vpg ? u32(vpg->inst) : u32(eng_id);
  enc->vpg = vpg;
  enc->afmt = afmt;
  // The same records are reachable in two ways: enc1 sees the embedded DCN 1.0 part, which the
  // inherited operations use, and enc3 the whole. Both have to point into the same record. They
  // are stored by pointer and must outlive the encoder.
  enc1->regs = &regs->se;
  enc1->se_shift = &se_shift->se;
  enc1->se_mask = &se_mask->se;
  enc3->regs30 = regs;
  enc3->shift30 = se_shift;
  enc3->mask30 = se_mask;
}

}  // namespace orv
