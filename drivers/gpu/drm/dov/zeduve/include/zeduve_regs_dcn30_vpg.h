// Registers of the DCN 3.0 video packet generator (VPG), shared by the
// driver and the machine model.  One VPG per DIG stream encoder holds the
// encoder's 15 generic packet slots of nine dwords each (header, then 32
// payload bytes), written through an index and a data register.
//
// The offsets are relative to segment 2 of the display engine's base-table
// row (DCE_HWIP), as the encoders' DIG registers are; VPG k adds 0x100 k.
// The DCN 3.02 and 3.03 maps place them at the same offsets.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn30 {

inline constexpr uint32_t VPG_STRIDE = 0x100, VPG_COUNT = 6;
inline constexpr uint32_t VPG_GENERIC_SLOTS = 15;       // slots 0 to 14
inline constexpr uint32_t VPG_DWORDS_PER_SLOT = 9;      // header + 8 payload dwords

// X(register, offset of instance 0), in the order of the block's register record.
#define ORV_DCN30_VPG_REGS(X)                  \
  X(VPG_GENERIC_STATUS, 0x552C)                \
  X(VPG_GENERIC_PACKET_ACCESS_CTRL, 0x5528)    \
  X(VPG_GENERIC_PACKET_DATA, 0x5529)           \
  X(VPG_GSP_IMMEDIATE_UPDATE_CTRL, 0x552A)     \
  X(VPG_GSP_FRAME_UPDATE_CTRL, 0x552B)

// Y(register, field, shift, mask)
#define ORV_DCN30_VPG_FIELDS(Y)                                                      \
  Y(VPG_GENERIC_STATUS, VPG_GENERIC_CONFLICT_OCCURED, 1, 0x00000002)                 \
  Y(VPG_GENERIC_STATUS, VPG_GENERIC_CONFLICT_CLR, 4, 0x00000010)                     \
  Y(VPG_GENERIC_PACKET_ACCESS_CTRL, VPG_GENERIC_DATA_INDEX, 0, 0x000000FF)           \
  Y(VPG_GENERIC_PACKET_DATA, VPG_GENERIC_DATA_BYTE0, 0, 0x000000FF)                  \
  Y(VPG_GENERIC_PACKET_DATA, VPG_GENERIC_DATA_BYTE1, 8, 0x0000FF00)                  \
  Y(VPG_GENERIC_PACKET_DATA, VPG_GENERIC_DATA_BYTE2, 16, 0x00FF0000)                 \
  Y(VPG_GENERIC_PACKET_DATA, VPG_GENERIC_DATA_BYTE3, 24, 0xFF000000)                 \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC0_FRAME_UPDATE, 0, 0x00000001)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC1_FRAME_UPDATE, 1, 0x00000002)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC2_FRAME_UPDATE, 2, 0x00000004)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC3_FRAME_UPDATE, 3, 0x00000008)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC4_FRAME_UPDATE, 4, 0x00000010)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC5_FRAME_UPDATE, 5, 0x00000020)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC6_FRAME_UPDATE, 6, 0x00000040)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC7_FRAME_UPDATE, 7, 0x00000080)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC8_FRAME_UPDATE, 8, 0x00000100)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC9_FRAME_UPDATE, 9, 0x00000200)             \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC10_FRAME_UPDATE, 10, 0x00000400)           \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC11_FRAME_UPDATE, 11, 0x00000800)           \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC12_FRAME_UPDATE, 12, 0x00001000)           \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC13_FRAME_UPDATE, 13, 0x00002000)           \
  Y(VPG_GSP_FRAME_UPDATE_CTRL, VPG_GENERIC14_FRAME_UPDATE, 14, 0x00004000)

#define ORV_DCN30_VPG_REL(reg, off) inline constexpr uint32_t reg##_OFFSET = (off);
ORV_DCN30_VPG_REGS(ORV_DCN30_VPG_REL)
#undef ORV_DCN30_VPG_REL

#define ORV_DCN30_VPG_FIELD(reg, field, shift, mask)           \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN30_VPG_FIELDS(ORV_DCN30_VPG_FIELD)
#undef ORV_DCN30_VPG_FIELD

// Absolute dword of a VPG register of instance `inst` (segment base passed in).
constexpr uint32_t vpg_reg(uint32_t seg2, uint32_t inst, uint32_t off) { return seg2 + off + inst * VPG_STRIDE; }

// The last instance stays inside segment 2 (segment 3 starts 0x5B40 dwords
// after segment 2 on the NV base tables).
static_assert(VPG_GENERIC_STATUS_OFFSET + (VPG_COUNT - 1) * VPG_STRIDE < 0x5B40);

}  // namespace orv::regs::dcn30
