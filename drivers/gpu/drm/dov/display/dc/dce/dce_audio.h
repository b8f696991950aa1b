// The DCE audio endpoint: the HD Audio pin's capabilities (speaker
// allocation, short audio descriptors, latencies, sink name and ids), its
// enable and disable, and the audio clock DTO for HDMI and DisplayPort.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"

namespace orv {

// Allocate and fill an endpoint; none when the allocation fails.
audio* dce_audio_create(dc_context* ctx, unsigned int inst, const dce_audio_registers* reg,
                        const dce_audio_shift* shifts, const dce_audio_mask* masks);
audio* dce60_audio_create(dc_context* ctx, unsigned int inst, const dce_audio_registers* reg,
                          const dce_audio_shift* shifts, const dce_audio_mask* masks);

// The endpoint register access: the index write, then the data access.
void write_indirect_az_reg(audio* audio, u32 reg_index, u32 reg_data);
u32 read_indirect_hda_reg(audio* audio, u32 reg_index);

// The sample rates (CEA-861 bits) that the HDMI timing carries for the
// channel count; the rates unchanged without CRTC information.
u8 dce_aud_hdmi_bw_limit_rates(const audio_crtc_info* crtc_info, u32 channel_count, u8 sample_rates);

extern const audio_funcs dce_audio_funcs;
extern const audio_funcs dce60_audio_funcs;

}  // namespace orv
