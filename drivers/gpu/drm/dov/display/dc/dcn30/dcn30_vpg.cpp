// DCN 3.0 video packet generator: the generic packet slots of a stream
// encoder, written through the index and data registers.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_vpg.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/kernel/printk.h"

namespace orv {

#define CTX vpg3->base.ctx
#define REG(reg) vpg3->regs->reg
#define FN(reg, field) vpg3->vpg_shift->field, vpg3->vpg_mask->field

namespace {

constexpr u32 kPayloadDwords = 8;

constexpr vpg_funcs dcn30_vpg_funcs = {
    .update_generic_info_packet = vpg3_update_generic_info_packet,
};

// The update-request field of a slot (0 to 14).
dc_reg_field frame_update_field(const dcn30_vpg* vpg3, u32 slot) {
  const dcn30_vpg_shift* s = vpg3->vpg_shift;
  const dcn30_vpg_mask* m = vpg3->vpg_mask;
  const dc_reg_field f[regs::dcn30::VPG_GENERIC_SLOTS] = {
      {s->VPG_GENERIC0_FRAME_UPDATE, m->VPG_GENERIC0_FRAME_UPDATE},
      {s->VPG_GENERIC1_FRAME_UPDATE, m->VPG_GENERIC1_FRAME_UPDATE},
      {s->VPG_GENERIC2_FRAME_UPDATE, m->VPG_GENERIC2_FRAME_UPDATE},
      {s->VPG_GENERIC3_FRAME_UPDATE, m->VPG_GENERIC3_FRAME_UPDATE},
      {s->VPG_GENERIC4_FRAME_UPDATE, m->VPG_GENERIC4_FRAME_UPDATE},
      {s->VPG_GENERIC5_FRAME_UPDATE, m->VPG_GENERIC5_FRAME_UPDATE},
      {s->VPG_GENERIC6_FRAME_UPDATE, m->VPG_GENERIC6_FRAME_UPDATE},
      {s->VPG_GENERIC7_FRAME_UPDATE, m->VPG_GENERIC7_FRAME_UPDATE},
      {s->VPG_GENERIC8_FRAME_UPDATE, m->VPG_GENERIC8_FRAME_UPDATE},
      {s->VPG_GENERIC9_FRAME_UPDATE, m->VPG_GENERIC9_FRAME_UPDATE},
      {s->VPG_GENERIC10_FRAME_UPDATE, m->VPG_GENERIC10_FRAME_UPDATE},
      {s->VPG_GENERIC11_FRAME_UPDATE, m->VPG_GENERIC11_FRAME_UPDATE},
      {s->VPG_GENERIC12_FRAME_UPDATE, m->VPG_GENERIC12_FRAME_UPDATE},
      {s->VPG_GENERIC13_FRAME_UPDATE, m->VPG_GENERIC13_FRAME_UPDATE},
      {s->VPG_GENERIC14_FRAME_UPDATE, m->VPG_GENERIC14_FRAME_UPDATE}};
  return f[slot];
}

}  // namespace

void dcn30_vpg_regs_init(dcn30_vpg_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn30::vpg_reg(seg2, inst, off);
  ORV_DCN30_VPG_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn30_vpg_shift_mask_init(dcn30_vpg_shift* shift, dcn30_vpg_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN30_VPG_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

void vpg3_update_generic_info_packet(vpg* vpg, u32 packet_index, const dc_info_packet* info_packet) {
  dcn30_vpg* vpg3 = DCN30_VPG_FROM_VPG(vpg);
  // A slot past the store's last one would land its words in whatever
  // the 8-bit index wraps to, possibly another slot: warn and write nothing.
  if (WARN_ON_ONCE(packet_index >= regs::dcn30::VPG_GENERIC_SLOTS)) return;

  // The packet store must be free of a conflicting access first.
  REG_WAIT(VPG_GENERIC_STATUS, VPG_GENERIC_CONFLICT_OCCURED, 0, 10, 50);
  REG_UPDATE(VPG_GENERIC_STATUS, VPG_GENERIC_CONFLICT_CLR, 1);
  REG_UPDATE(VPG_GENERIC_PACKET_ACCESS_CTRL, VPG_GENERIC_DATA_INDEX, packet_index * regs::dcn30::VPG_DWORDS_PER_SLOT);

  REG_SET_4(VPG_GENERIC_PACKET_DATA, 0, VPG_GENERIC_DATA_BYTE0, info_packet->hb0, VPG_GENERIC_DATA_BYTE1,
            info_packet->hb1, VPG_GENERIC_DATA_BYTE2, info_packet->hb2, VPG_GENERIC_DATA_BYTE3, info_packet->hb3);
  // The payload as little-endian dwords; the index advances by itself.
  for (u32 i = 0; i < kPayloadDwords; ++i) {
    const u8* b = &info_packet->sb[4 * i];
    const u32 word = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
    REG_WRITE(VPG_GENERIC_PACKET_DATA, word);
  }

  const dc_reg_field f = frame_update_field(vpg3, packet_index);
  generic_reg_update_ex(CTX, REG(VPG_GSP_FRAME_UPDATE_CTRL), 1, DC_FIELD(f), 1u);
}

void vpg3_construct(dcn30_vpg* vpg3, dc_context* ctx, u32 inst, const dcn30_vpg_registers* vpg_regs,
                    const dcn30_vpg_shift* vpg_shift, const dcn30_vpg_mask* vpg_mask) {
  vpg3->base.ctx = ctx;
  vpg3->base.inst = int(inst);
  vpg3->base.funcs = &dcn30_vpg_funcs;
  vpg3->regs = vpg_regs;
  vpg3->vpg_shift = vpg_shift;
  vpg3->vpg_mask = vpg_mask;
}

}  // namespace orv
