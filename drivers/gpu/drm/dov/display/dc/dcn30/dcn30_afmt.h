// DCN 3.0 audio formatter (AFMT): the audio side of a DIG stream encoder
// (sample packets and their IEC 60958 channel-status words, the channel
// enable mask, the audio source).  The stream encoder's audio operations
// forward to it.  Registers: zeduve_regs_dcn30_afmt.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_afmt.h"

namespace orv {

struct dc_context;

struct dcn30_afmt_registers {
  ORV_DCN30_AFMT_REGS(ORV_DCN_DECL_REG)
};
struct dcn30_afmt_shift {
  ORV_DCN30_AFMT_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn30_afmt_mask {
  ORV_DCN30_AFMT_FIELDS(ORV_DCN_DECL_MASK)
};
static_assert(sizeof(dcn30_afmt_registers) == 9 * sizeof(u32));

struct afmt;

// Every slot runs on the caller's thread with the Display Core lock held,
// never sleeps and touches only the formatter's registers.
struct afmt_funcs {
  // 0: channel status and numbering of an HDMI stream's eight channels.
  void (*setup_hdmi_audio)(afmt* afmt);
  // 1: the audio endpoint that feeds the stream and the channels the sink
  // has speakers for; without audio info it warns once and writes nothing.
  void (*audio_endpoint_setup)(afmt* afmt, unsigned int az_inst, const audio_info* audio_info);
  // 2: stops (mute) or resumes the audio sample packets.
  void (*audio_mute_control)(afmt* afmt, bool mute);
  // 3: asks for the audio info to be sent again.
  void (*audio_update_request)(afmt* afmt);
  // 4: channel status of a DP stream.
  void (*setup_dp_audio)(afmt* afmt);
};

struct afmt {
  const afmt_funcs* funcs;
  dc_context* ctx;
  int inst;   // the stream encoder's engine id
};

struct dcn30_afmt {
  afmt base;
  const dcn30_afmt_registers* regs;
  const dcn30_afmt_shift* afmt_shift;
  const dcn30_afmt_mask* afmt_mask;
};

inline dcn30_afmt* DCN30_AFMT_FROM_AFMT(afmt* a) { return reinterpret_cast<dcn30_afmt*>(a); }
static_assert(__builtin_offsetof(dcn30_afmt, base) == 0);

void dcn30_afmt_regs_init(dcn30_afmt_registers* regs, u32 seg2, u32 inst);
void dcn30_afmt_shift_mask_init(dcn30_afmt_shift* shift, dcn30_afmt_mask* mask);

// Stores the arguments and installs the DCN 3.0 table.
void afmt3_construct(dcn30_afmt* afmt3, dc_context* ctx, u32 inst, const dcn30_afmt_registers* afmt_regs,
                     const dcn30_afmt_shift* afmt_shift, const dcn30_afmt_mask* afmt_mask);

void afmt3_setup_hdmi_audio(afmt* afmt);
void afmt3_audio_endpoint_setup(afmt* afmt, unsigned int az_inst, const audio_info* audio_info);
void afmt3_audio_mute_control(afmt* afmt, bool mute);
void afmt3_audio_update_request(afmt* afmt);
void afmt3_setup_dp_audio(afmt* afmt);

// The channel enable mask of a speaker allocation (the first byte of the
// sink's speaker allocation block).
u32 afmt3_speakers_to_channels(u32 speaker_flags);

}  // namespace orv
