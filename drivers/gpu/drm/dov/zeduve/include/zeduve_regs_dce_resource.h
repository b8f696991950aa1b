// Registers the DCE resource pools read while they are built: the HDMI and
// audio pin straps of each generation, the DCE 12.0 pipe fuses and the BIOS
// scratch registers the pools hand the video-BIOS parser (dword offsets).
// Shared by the Display Core's pools and the GPU model.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"

namespace orv::regs::dce_resource {

// HDMI strap register and audio pin-strap register of each generation.
struct straps_regs {
  uint32_t hdmi_straps;
  uint32_t pin_straps;
};
inline constexpr straps_regs kStrapsDce120 = {0x5557, 0x5556};
inline constexpr straps_regs kStrapsDce110 = {0x4819, 0x4818};  // also DCE 11.2
inline constexpr straps_regs kStrapsDce100 = {0x1918, 0x4818};
inline constexpr straps_regs kStrapsDce80 = {0x1918, 0x1917};   // also DCE 6.x

// Fields of the HDMI strap register and the pin-strap register.
inline constexpr uint32_t HDMI_DISABLE_SHIFT = 6, HDMI_DISABLE_MASK = 1u << 6;
inline constexpr uint32_t AUDIO_STREAM_NUMBER_SHIFT = 8, AUDIO_STREAM_NUMBER_MASK = 0x7u << 8;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_SHIFT = 14, DC_PINSTRAPS_AUDIO_MASK = 0x3u << 14;

// DCE 12.0: bit i of the low six bits set = pipe i fused off.
inline constexpr uint32_t mmCC_DC_PIPE_DIS = 0x35A0;
inline constexpr uint32_t DC_PIPE_DIS_MASK = 0x3F;

// BIOS scratch registers 3 and 6.
inline constexpr uint32_t mmBIOS_SCRATCH_3 = orv::regs::mmBIOS_SCRATCH_0 + 3;
inline constexpr uint32_t mmBIOS_SCRATCH_6 = orv::regs::mmBIOS_SCRATCH_0 + 6;

}  // namespace orv::regs::dce_resource
