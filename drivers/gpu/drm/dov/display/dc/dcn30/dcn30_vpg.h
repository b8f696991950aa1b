// DCN 3.0 video packet generator (VPG): the store of a DIG stream
// encoder's 15 generic info packets (HDMI InfoFrames, DP secondary-data
// packets, the DSC picture parameter set).  The stream encoder chooses the
// slot of each packet and when it is sent; the VPG only stores packets and
// requests their update at the next frame.  Registers:
// zeduve_regs_dcn30_vpg.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_vpg.h"

namespace orv {

struct dc_context;

struct dcn30_vpg_registers {
  ORV_DCN30_VPG_REGS(ORV_DCN_DECL_REG)
};
struct dcn30_vpg_shift {
  ORV_DCN30_VPG_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn30_vpg_mask {
  ORV_DCN30_VPG_FIELDS(ORV_DCN_DECL_MASK)
};
static_assert(sizeof(dcn30_vpg_registers) == 5 * sizeof(u32));

struct vpg;

struct vpg_funcs {
  // Writes one packet into slot `packet_index` (0 to 14) and requests its
  // update; a slot past 14 warns once and writes nothing.  Waits at most 500 us for the packet store; no
  // lock, no sleep.
  void (*update_generic_info_packet)(vpg* vpg, u32 packet_index, const dc_info_packet* info_packet);
};

struct vpg {
  const vpg_funcs* funcs;
  dc_context* ctx;
  int inst;   // the stream encoder's engine id
};

struct dcn30_vpg {
  vpg base;
  const dcn30_vpg_registers* regs;
  const dcn30_vpg_shift* vpg_shift;
  const dcn30_vpg_mask* vpg_mask;
};

inline dcn30_vpg* DCN30_VPG_FROM_VPG(vpg* v) { return reinterpret_cast<dcn30_vpg*>(v); }
static_assert(__builtin_offsetof(dcn30_vpg, base) == 0);

// Register numbers of VPG `inst` in the display segment at `seg2`, and the
// field records, for the pools and the tests.
void dcn30_vpg_regs_init(dcn30_vpg_registers* regs, u32 seg2, u32 inst);
void dcn30_vpg_shift_mask_init(dcn30_vpg_shift* shift, dcn30_vpg_mask* mask);

// Stores the arguments and installs the DCN 3.0 table.
void vpg3_construct(dcn30_vpg* vpg3, dc_context* ctx, u32 inst, const dcn30_vpg_registers* vpg_regs,
                    const dcn30_vpg_shift* vpg_shift, const dcn30_vpg_mask* vpg_mask);

void vpg3_update_generic_info_packet(vpg* vpg, u32 packet_index, const dc_info_packet* info_packet);

}  // namespace orv
