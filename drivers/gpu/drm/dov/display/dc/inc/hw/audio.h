// An audio endpoint: one HD Audio pin of the display engine, as the
// hardware sequencer drives it.  Every slot runs on the Display Core's
// commit path under the caller's serialisation; none sleeps, none runs in
// interrupt context, and no two may run on one endpoint at once (its
// index/data register pair is a two-step access).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"

namespace orv {

struct audio;

// The timing of the pipe that carries the audio (pixel clocks in 100 Hz
// units): the CRTC side of an HDMI or DP audio set-up.
struct audio_crtc_info {
  u32 h_total;
  u32 h_active;
  u32 v_active;
  u32 pixel_repetition;
  u32 requested_pixel_clock_100Hz;
  u32 calculated_pixel_clock_100Hz;
  u32 refresh_rate;
  dc_color_depth color_depth;
  bool interlaced;
};

// The clock the audio DTO is fed from.
struct audio_pll_info {
  u32 dp_dto_source_clock_in_khz;
  u32 audio_dto_source;  // timing-generator instance + 1
  // The pixel PLL feeding the pipe, as the sequencer reports it.
  u32 feed_back_divider;
  bool ss_enabled;
  u32 ss_percentage;
};

// Register numbers of one endpoint (0 = absent).  The endpoint index and
// data registers differ per endpoint; the others are shared.
struct dce_audio_registers {
  u32 AZ_F0_CODEC_ENDPOINT_INDEX;
  u32 AZ_F0_CODEC_ENDPOINT_DATA;
  u32 AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS;
  u32 AZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES;
  u32 AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES;
  u32 DCCG_AUDIO_DTO_SOURCE;
  u32 DCCG_AUDIO_DTO0_MODULE;
  u32 DCCG_AUDIO_DTO0_PHASE;
  u32 DCCG_AUDIO_DTO1_MODULE;
  u32 DCCG_AUDIO_DTO1_PHASE;
  u32 AUDIO_UNUSED_DCE;  // not used by the DCE endpoint
};

// Field shifts and masks, in this order for every generation.
struct dce_audio_shift {
  u8 AZ_ENDPOINT_REG_INDEX;
  u8 AZ_ENDPOINT_REG_DATA;
  u8 AUDIO_RATE_CAPABILITIES;
  u8 CLKSTOP;
  u8 EPSS;
  u8 DCCG_AUDIO_DTO0_SOURCE_SEL;
  u8 DCCG_AUDIO_DTO_SEL;
  u8 DCCG_AUDIO_DTO0_MODULE;
  u8 DCCG_AUDIO_DTO0_PHASE;
  u8 DCCG_AUDIO_DTO1_MODULE;
  u8 DCCG_AUDIO_DTO1_PHASE;
  u8 DCCG_AUDIO_DTO2_USE_512FBR_DTO;
  u8 UNUSED_DCE_0;
  u8 UNUSED_DCE_1;
};
struct dce_audio_mask {
  u32 AZ_ENDPOINT_REG_INDEX;
  u32 AZ_ENDPOINT_REG_DATA;
  u32 AUDIO_RATE_CAPABILITIES;
  u32 CLKSTOP;
  u32 EPSS;
  u32 DCCG_AUDIO_DTO0_SOURCE_SEL;
  u32 DCCG_AUDIO_DTO_SEL;
  u32 DCCG_AUDIO_DTO0_MODULE;
  u32 DCCG_AUDIO_DTO0_PHASE;
  u32 DCCG_AUDIO_DTO1_MODULE;
  u32 DCCG_AUDIO_DTO1_PHASE;
  u32 DCCG_AUDIO_DTO2_USE_512FBR_DTO;
  u32 UNUSED_DCE_0;
  u32 UNUSED_DCE_1;
};

struct audio_funcs {
  // Whether the endpoint is connected to a port (reads the endpoint).
  bool (*endpoint_valid)(audio* audio);
  void (*hw_init)(audio* audio);
  void (*az_enable)(audio* audio);
  void (*az_disable)(audio* audio);
  // Tells the audio side what the display plays; the CRTC information may
  // be absent (no bandwidth limit is then applied).
  void (*az_configure)(audio* audio, signal_type signal, const audio_crtc_info* crtc_info,
                       const audio_info* audio_info);
  void (*wall_dto_setup)(audio* audio, signal_type signal, const audio_crtc_info* crtc_info,
                         const audio_pll_info* pll_info);
  // Frees the endpoint and clears the caller's pointer.
  void (*destroy)(audio** audio);
};

struct audio {
  const audio_funcs* funcs;
  dc_context* ctx;
  unsigned int inst;
  bool enabled;
  const dce_audio_registers* regs;
  const dce_audio_shift* shifts;
  const dce_audio_mask* masks;
};

}  // namespace orv
