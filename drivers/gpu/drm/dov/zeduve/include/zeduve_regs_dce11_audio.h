// The audio endpoints of the DCE 8 to 12 display engines as the Display
// Core drives them (dword offsets; the endpoint index/data pairs are per
// pin, the parameter and DTO registers shared), and the numbers and fields
// of the endpoint registers behind each index/data pair.  Shared by the
// driver and the GPU model; the endpoint pairs and the DTO 0 registers
// are the DCE 10/11 registers of the same name.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"

namespace orv::regs::dce11_audio {

using dce10::AUDIO_PIN_OFFSETS;
using dce10::mmAUDIO_F0_CODEC_ENDPOINT_INDEX;  // + pin offset
using dce10::mmAUDIO_F0_CODEC_ENDPOINT_DATA;   // + pin offset
using dce10::mmDCCG_AUDIO_DTO_SOURCE;
using dce10::mmDCCG_AUDIO_DTO0_PHASE;
using dce10::mmDCCG_AUDIO_DTO0_MODULE;
inline constexpr uint32_t mmDCCG_AUDIO_DTO1_PHASE = 0x16E;
inline constexpr uint32_t mmDCCG_AUDIO_DTO1_MODULE = 0x16F;
// The codec function parameters, one set for all pins.
inline constexpr uint32_t mmAZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS = 0x17C4;
inline constexpr uint32_t mmAZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES = 0x17C5;
inline constexpr uint32_t mmAZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES = 0x17C6;

// Fields {shift, mask}.
struct field {
  uint8_t shift;
  uint32_t mask;
};
inline constexpr field AZ_ENDPOINT_REG_INDEX = {0, 0x3FFFu};
inline constexpr field AZ_ENDPOINT_REG_DATA = {0, 0xFFFFFFFFu};
inline constexpr field AUDIO_RATE_CAPABILITIES = {0, 0xFFFu};
inline constexpr field CLKSTOP = {30, 1u << 30};
inline constexpr field EPSS = {31, 1u << 31};
// DCCG_AUDIO_DTO_SOURCE
inline constexpr field DCCG_AUDIO_DTO0_SOURCE_SEL = {0, 0x7u};
inline constexpr field DCCG_AUDIO_DTO_SEL = {4, 0x10u};
inline constexpr field DCCG_AUDIO_DTO2_USE_512FBR_DTO = {20, 1u << 20};
// The DTO phase and modulo registers are one field each.
inline constexpr field DCCG_AUDIO_DTO_PHASE = {0, 0xFFFFFFFFu};
inline constexpr field DCCG_AUDIO_DTO_MODULE = {0, 0xFFFFFFFFu};

// Endpoint registers (behind the index/data pair).
using dce8::AZ_CHANNEL_SPEAKER;         // 0x25
using dce8::AZ_RESPONSE_LIPSYNC;        // 0x37
using dce8::AZ_HOT_PLUG_CONTROL;        // 0x54
using dce8::AZ_CONFIGURATION_DEFAULT;   // 0x56
inline constexpr uint32_t AZ_AUDIO_DESCRIPTOR0 = 0x28;  // format code n at 0x27 + n
inline constexpr uint32_t AZ_RESPONSE_HBR = 0x38;
inline constexpr uint32_t AZ_SINK_INFO0 = 0x3A;
inline constexpr uint32_t AZ_SINK_INFO1 = 0x3B;
inline constexpr uint32_t AZ_SINK_INFO2 = 0x3C;
inline constexpr uint32_t AZ_SINK_INFO3 = 0x3D;
inline constexpr uint32_t AZ_SINK_INFO4 = 0x3E;
inline constexpr uint32_t AZ_SINK_INFO8 = 0x42;

// Channel and speaker (0x25).
inline constexpr uint32_t AZ_SPEAKER_ALLOCATION_MASK = 0x7F;
inline constexpr uint32_t AZ_HDMI_CONNECTION = 1u << 16;
inline constexpr uint32_t AZ_DP_CONNECTION = 1u << 17;
inline constexpr uint32_t AZ_CHANNEL_SPEAKER_CLEARED = 0x7F | (0x7u << 16) | (0x3u << 24);
// Hot-plug control (0x54).
inline constexpr uint32_t AZ_CLOCK_GATING_DISABLE = 1u << 0;
inline constexpr uint32_t AZ_AUDIO_ENABLED_BIT = dce8::AZ_AUDIO_ENABLED;  // bit 31
// Response configuration default (0x56): port connectivity in bits 30-31.
inline constexpr uint32_t AZ_PORT_CONNECTIVITY_SHIFT = 30;
inline constexpr uint32_t AZ_PORT_CONNECTIVITY_MASK = 0x3u << 30;
inline constexpr uint32_t AZ_PORT_CONNECTIVITY_NONE = 1;

}  // namespace orv::regs::dce11_audio
