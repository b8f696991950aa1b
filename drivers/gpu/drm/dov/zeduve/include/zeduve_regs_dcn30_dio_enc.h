// Registers of the DCN 3.0 digital encoders, shared by the driver and the
// machine model.
//
// A DCN 3.0 DIG block keeps the DCN 2.0 layout of zeduve_regs_dcn20_enc.h
// (DIG k at segment-2 relative 0x3000 + 0x100 k, the AUX channels and the
// hot-plug control registers as there), with these changes:
// - the generic packets and the audio formatter left the DIG block for the
//   VPG (zeduve_regs_dcn30_vpg.h) and the AFMT (zeduve_regs_dcn30_afmt.h):
//   of the DCN 2.0 AFMT roles only the audio clock control (AFMT_CNTL)
//   remains, the others are 0 in the DCN 3.0 stream record;
// - the HDMI generic packet enables of slots 0 to 7 lie in control 0 and
//   those of slots 8 to 14 in control 1 (slot 8 + k at the bits of slot k),
//   the lines of slot pairs in eight line registers (LINES1 to 4 of the
//   DCN 2.0 layout, LINES5 to 8 below);
// - the DSC picture parameter set travels in generic packets 11 to 14,
//   controlled by the two registers below; the MSA VBID register exists.
// The rows here are the DIG-relative registers and fields DCN 3.0 adds.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn30 {

// X(register, DIG-relative offset)
#define ORV_DCN30_DIG_EXTRA_REGS(X)        \
  X(HDMI_GENERIC_PACKET_LINES5, 0x48)      \
  X(HDMI_GENERIC_PACKET_LINES6, 0x49)      \
  X(HDMI_GENERIC_PACKET_LINES7, 0x4A)      \
  X(HDMI_GENERIC_PACKET_LINES8, 0x4B)      \
  X(DP_SEC_CNTL5, 0x4C)                    \
  X(DP_GSP11_CNTL, 0x4D)

// Y(register, field, shift, mask)
#define ORV_DCN30_DIG_EXTRA_FIELDS(Y)                          \
  Y(DP_SEC_CNTL5, SEC_GSP11_PPS, 28, 0x10000000)               \
  Y(DP_GSP11_CNTL, DP_SEC_GSP11_ENABLE, 4, 0x00000010)         \
  Y(DP_GSP11_CNTL, DP_SEC_GSP11_LINE_NUM, 16, 0xFFFF0000)

// The DCN 2.0 stream roles that moved to the VPG and the AFMT, and the
// DCN 1.0 pair registers: 0 in the DCN 3.0 stream record.
#define ORV_DCN30_ABSENT_SE_REGS(X)                                                                \
  X(AFMT_VBI_PACKET_CONTROL) X(AFMT_VBI_PACKET_CONTROL1) X(AFMT_GENERIC_HDR) X(AFMT_GENERIC_0)     \
  X(AFMT_GENERIC_1) X(AFMT_GENERIC_2) X(AFMT_GENERIC_3) X(AFMT_GENERIC_4) X(AFMT_GENERIC_5)        \
  X(AFMT_GENERIC_6) X(AFMT_GENERIC_7) X(AFMT_INFOFRAME_CONTROL0) X(AFMT_AUDIO_PACKET_CONTROL)      \
  X(AFMT_AUDIO_PACKET_CONTROL2) X(AFMT_AUDIO_SRC_CONTROL) X(AFMT_60958_0) X(AFMT_60958_1)          \
  X(AFMT_60958_2) X(HDMI_GENERIC_PACKET_CONTROL2) X(HDMI_GENERIC_PACKET_CONTROL3)

#define ORV_DCN30_DIG_REL(reg, off) inline constexpr uint32_t DIG_##reg = (off);
ORV_DCN30_DIG_EXTRA_REGS(ORV_DCN30_DIG_REL)
#undef ORV_DCN30_DIG_REL

#define ORV_DCN30_DIG_FIELD(reg, field, shift, mask)           \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN30_DIG_EXTRA_FIELDS(ORV_DCN30_DIG_FIELD)
#undef ORV_DCN30_DIG_FIELD

// Past the DCN 2.0 stream side (which ends at 0x47) and before the link
// side (0x80).
static_assert(DIG_HDMI_GENERIC_PACKET_LINES5 > 0x47 && DIG_DP_GSP11_CNTL < 0x80);

}  // namespace orv::regs::dcn30
