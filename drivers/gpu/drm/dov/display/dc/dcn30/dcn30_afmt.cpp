// DCN 3.0 audio formatter: channel status, channel enables and the audio
// source of one stream encoder.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_afmt.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "include/kernel/printk.h"

namespace orv {

// Each operation recovers the DCN 3.0 object from the generic afmt and changes fields through the
// register macros, which find offsets, shifts and masks through the object. The two init functions
// fill those tables, and afmt3_construct then ties them to an object and installs the function
// table, so construction must come before any operation. Apart from the hardware registers, no
// state changes after that.
#define CTX afmt3->base.ctx
#define REG(reg) afmt3->regs->reg
// Expands to the shift and mask pair of a field. REG, FN and CTX all refer to a local variable
// named afmt3, which each function using the register macros must have.
#define FN(reg, field) afmt3->afmt_shift->field, afmt3->afmt_mask->field

namespace {

constexpr afmt_funcs dcn30_afmt_funcs = {
    .setup_hdmi_audio = afmt3_setup_hdmi_audio,
    .audio_endpoint_setup = afmt3_audio_endpoint_setup,
    .audio_mute_control = afmt3_audio_mute_control,
    .audio_update_request = afmt3_audio_update_request,
    .setup_dp_audio = afmt3_setup_dp_audio,
};

}  // namespace

void dcn30_afmt_regs_init(dcn30_afmt_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn30::afmt_reg(seg2, inst, off);
  // The same register list declares the struct members, so a register added to the list is both
  // declared and filled.
  ORV_DCN30_AFMT_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn30_afmt_shift_mask_init(dcn30_afmt_shift* shift, dcn30_afmt_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN30_AFMT_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

void afmt3_setup_hdmi_audio(afmt* afmt) {
  dcn30_afmt* afmt3 = DCN30_AFMT_FROM_AFMT(afmt);
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL, AFMT_60958_CS_UPDATE, 1);
  REG_UPDATE_2(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_LAYOUT_OVRD, 0, AFMT_60958_OSF_OVRD, 0);
  // Channels numbered 1 to 8 as the channel-status words carry them.
  REG_UPDATE_2(AFMT_60958_0, AFMT_60958_CS_CHANNEL_NUMBER_L, 1, AFMT_60958_CS_CLOCK_ACCURACY, 0);
  REG_UPDATE(AFMT_60958_1, AFMT_60958_CS_CHANNEL_NUMBER_R, 2);
  REG_UPDATE_6(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_2, 3, AFMT_60958_CS_CHANNEL_NUMBER_3, 4,
               AFMT_60958_CS_CHANNEL_NUMBER_4, 5, AFMT_60958_CS_CHANNEL_NUMBER_5, 6, AFMT_60958_CS_CHANNEL_NUMBER_6,
               7, AFMT_60958_CS_CHANNEL_NUMBER_7, 8);
}

// Several speaker groups share channel bits. Front pair, LFE, centre and rear pair give 0x03 |
// 0x04 | 0x08 | 0x30 = 0x3F; a lone rear centre sets only 0x10. Either of the two last pairs turns
// on 0xC0, and having both adds nothing.
u32 afmt3_speakers_to_channels(u32 sp) {
  u32 channels = 0;
  if (sp & AUDIO_SPEAKER_FL_FR) channels |= 0x03;
  if (sp & AUDIO_SPEAKER_LFE) channels |= 0x04;
  if (sp & AUDIO_SPEAKER_FC) channels |= 0x08;
  if (sp & (AUDIO_SPEAKER_RL_RR | AUDIO_SPEAKER_RC)) channels |= 0x10;
  if (sp & AUDIO_SPEAKER_RL_RR) channels |= 0x20;
  if (sp & (AUDIO_SPEAKER_FLC_FRC | AUDIO_SPEAKER_RLC_RRC)) channels |= 0xC0;
  return channels;
}

void afmt3_audio_endpoint_setup(afmt* afmt, unsigned int az_inst, const audio_info* audio_info) {
  dcn30_afmt* afmt3 = DCN30_AFMT_FROM_AFMT(afmt);
  // The warning prints once, but the return is taken on each call without audio info.
  if (WARN_ON_ONCE(!audio_info)) return;
  const u32 channels = afmt3_speakers_to_channels(audio_info->speaker_flags);
  // REG_SET starts from 0 and so clears the register's other fields, while the updates below keep
  // theirs.
  REG_SET(AFMT_AUDIO_SRC_CONTROL, 0, AFMT_AUDIO_SRC_SELECT, az_inst);
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_CHANNEL_ENABLE, channels);
  REG_UPDATE(AFMT_MEM_PWR, AFMT_MEM_PWR_FORCE, 0);
}

void afmt3_audio_mute_control(afmt* afmt, bool mute) {
  dcn30_afmt* afmt3 = DCN30_AFMT_FROM_AFMT(afmt);
  // The hardware bit enables sending, so the mute flag is inverted.
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL, AFMT_AUDIO_SAMPLE_SEND, mute ? 0 : 1);
}

void afmt3_audio_update_request(afmt* afmt) {
  dcn30_afmt* afmt3 = DCN30_AFMT_FROM_AFMT(afmt);
  REG_UPDATE(AFMT_INFOFRAME_CONTROL0, AFMT_AUDIO_INFO_UPDATE, 1);
}

// Unlike the HDMI setup, this writes no channel numbers and requests an audio info update itself.
void afmt3_setup_dp_audio(afmt* afmt) {
  dcn30_afmt* afmt3 = DCN30_AFMT_FROM_AFMT(afmt);
  REG_UPDATE(AFMT_AUDIO_PACKET_CONTROL, AFMT_60958_CS_UPDATE, 1);
  REG_UPDATE_2(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_LAYOUT_OVRD, 0, AFMT_60958_OSF_OVRD, 0);
  REG_UPDATE(AFMT_INFOFRAME_CONTROL0, AFMT_AUDIO_INFO_UPDATE, 1);
  REG_UPDATE(AFMT_60958_0, AFMT_60958_CS_CLOCK_ACCURACY, 0);
}

// The three tables are kept by pointer and must outlive the object.
void afmt3_construct(dcn30_afmt* afmt3, dc_context* ctx, u32 inst, const dcn30_afmt_registers* afmt_regs,
                     const dcn30_afmt_shift* afmt_shift, const dcn30_afmt_mask* afmt_mask) {
  afmt3->base.ctx = ctx;
  afmt3->base.inst = int(inst);
  afmt3->base.funcs = &dcn30_afmt_funcs;
  afmt3->regs = afmt_regs;
  afmt3->afmt_shift = afmt_shift;
  afmt3->afmt_mask = afmt_mask;
}

}  // namespace orv
