// Registers of the DCN 3.0 audio formatter (AFMT), shared by the driver
// and the machine model: the audio side of one DIG stream encoder (sample
// packets, IEC 60958 channel-status words, channel enables, audio source).
//
// The offsets are relative to segment 2 of the display engine's base-table
// row (DCE_HWIP); AFMT k adds 0x100 k.  The DCN 3.02 and 3.03 maps place
// them at the same offsets.  They interleave with the VPG of the same
// instance (zeduve_regs_dcn30_vpg.h) without sharing a dword.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn30 {

inline constexpr uint32_t AFMT_STRIDE = 0x100, AFMT_COUNT = 6;

// X(register, offset of instance 0), in the order of the block's register record.
#define ORV_DCN30_AFMT_REGS(X)           \
  X(AFMT_INFOFRAME_CONTROL0, 0x5543)     \
  X(AFMT_VBI_PACKET_CONTROL, 0x5534)     \
  X(AFMT_AUDIO_PACKET_CONTROL, 0x5542)   \
  X(AFMT_AUDIO_PACKET_CONTROL2, 0x5535)  \
  X(AFMT_AUDIO_SRC_CONTROL, 0x5545)      \
  X(AFMT_60958_0, 0x5538)                \
  X(AFMT_60958_1, 0x5539)                \
  X(AFMT_60958_2, 0x553F)                \
  X(AFMT_MEM_PWR, 0x5547)

// Y(register, field, shift, mask)
#define ORV_DCN30_AFMT_FIELDS(Y)                                             \
  Y(AFMT_INFOFRAME_CONTROL0, AFMT_AUDIO_INFO_UPDATE, 7, 0x00000080)          \
  Y(AFMT_AUDIO_PACKET_CONTROL, AFMT_AUDIO_SAMPLE_SEND, 0, 0x00000001)        \
  Y(AFMT_AUDIO_PACKET_CONTROL, AFMT_60958_CS_UPDATE, 26, 0x04000000)         \
  Y(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_LAYOUT_OVRD, 0, 0x00000001)       \
  Y(AFMT_AUDIO_PACKET_CONTROL2, AFMT_AUDIO_CHANNEL_ENABLE, 8, 0x0000FF00)    \
  Y(AFMT_AUDIO_PACKET_CONTROL2, AFMT_60958_OSF_OVRD, 28, 0x10000000)         \
  Y(AFMT_AUDIO_SRC_CONTROL, AFMT_AUDIO_SRC_SELECT, 0, 0x00000007)            \
  Y(AFMT_60958_0, AFMT_60958_CS_CHANNEL_NUMBER_L, 20, 0x00F00000)            \
  Y(AFMT_60958_0, AFMT_60958_CS_CLOCK_ACCURACY, 28, 0x30000000)              \
  Y(AFMT_60958_1, AFMT_60958_CS_CHANNEL_NUMBER_R, 20, 0x00F00000)            \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_2, 0, 0x0000000F)             \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_3, 4, 0x000000F0)             \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_4, 8, 0x00000F00)             \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_5, 12, 0x0000F000)            \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_6, 16, 0x000F0000)            \
  Y(AFMT_60958_2, AFMT_60958_CS_CHANNEL_NUMBER_7, 20, 0x00F00000)            \
  Y(AFMT_MEM_PWR, AFMT_MEM_PWR_FORCE, 4, 0x00000030)

#define ORV_DCN30_AFMT_REL(reg, off) inline constexpr uint32_t reg##_OFFSET = (off);
ORV_DCN30_AFMT_REGS(ORV_DCN30_AFMT_REL)
#undef ORV_DCN30_AFMT_REL

#define ORV_DCN30_AFMT_FIELD(reg, field, shift, mask)          \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN30_AFMT_FIELDS(ORV_DCN30_AFMT_FIELD)
#undef ORV_DCN30_AFMT_FIELD

constexpr uint32_t afmt_reg(uint32_t seg2, uint32_t inst, uint32_t off) { return seg2 + off + inst * AFMT_STRIDE; }

static_assert(AFMT_MEM_PWR_OFFSET + (AFMT_COUNT - 1) * AFMT_STRIDE < 0x5B40);

}  // namespace orv::regs::dcn30
