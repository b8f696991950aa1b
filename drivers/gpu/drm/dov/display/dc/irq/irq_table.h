// Building a generation's table of interrupt sources from where its
// hot-plug, page-flip, VUPDATE, VBLANK, VLINE0 and DMCUB outbox enable and
// acknowledge registers lie.  Every source the description leaves out is a
// dummy entry.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"

namespace orv {

// Both slots are filled so that dispatch never falls back to the generic code, which would use the
// zero addresses of an empty entry.
inline constexpr irq_source_info_funcs irq_dummy_funcs = {.set = dal_irq_service_dummy_set,
                                                          .ack = dal_irq_service_dummy_ack};
// Null slots send dal_irq_service_set and dal_irq_service_ack to their generic versions.
inline constexpr irq_source_info_funcs irq_generic_funcs = {.set = nullptr, .ack = nullptr};
// Enabling is generic; hpd_ack also needs a valid status_reg in the entry, to read the sense
// state.
inline constexpr irq_source_info_funcs irq_hpd_funcs = {.set = nullptr, .ack = hpd_ack};
// For blocks with a nonzero src_id0 only: the set function finds its pipe from the entry's source
// id.
inline constexpr irq_source_info_funcs irq_dce_vblank_funcs = {.set = dce_vblank_irq_set, .ack = nullptr};

// One kind of per-instance source: registers of instance 0, the instance
// offsets, the masks and which instances (bit k: instance k) exist.
struct irq_block_desc {
  u32 enable_reg;
  u32 ack_reg;
  // 0 means no status register; the entries then hold 0 as well, without the instance offset.
  u32 status_reg;
  // Distance of each instance from instance 0, added alike to the enable, acknowledge and status
  // addresses.
  u32 offsets[6];
  u32 enable_mask;
  u32 ack_mask;
  u32 present;
  const irq_source_info_funcs* funcs;
  u32 src_id0;  // 0: the entries carry no source id
};

// A block left zeroed has no present bits and so adds no entries.
struct irq_table_desc {
  irq_block_desc hpd;
  irq_block_desc hpd_rx;
  irq_block_desc pflip;
  irq_block_desc vupdate;
  irq_block_desc vblank;
  irq_block_desc vline0;
  int dmcub_source;  // 0: none
  // dmcub_mask serves as both the enable and the acknowledge mask.
  u32 dmcub_enable_reg, dmcub_ack_reg, dmcub_mask;
};

// Wraps the array so that a constexpr function can return it by value. The index is the
// dc_irq_source.
struct irq_table {
  irq_source_info e[DAL_IRQ_SOURCES_NUMBER];
};

// The off value ~enable_mask becomes 0 once the generic set masks it, so disabling clears the
// field. For mask 0x10 the pair is 0x10 and 0xFFFFFFEF.
constexpr irq_source_info irq_entry(u32 enable_reg, u32 enable_mask, u32 ack_reg, u32 ack_mask, u32 status_reg,
                                    const irq_source_info_funcs* funcs, u32 src_id) {
  return {.src_id = src_id,
          .ext_id = 0,
          .enable_reg = enable_reg,
          .enable_mask = enable_mask,
          .enable_value = {enable_mask, ~enable_mask},
          .ack_reg = ack_reg,
          .ack_mask = ack_mask,
          .ack_value = ack_mask,
          .status_reg = status_reg,
          .funcs = funcs};
}

// Writes instance k to slot first + k, so the enumerators of a kind must be consecutive. With
// present 0x5 and src_id0 19, slots first and first + 2 get source ids 19 and 21, while first + 1
// keeps its dummy entry.
constexpr void irq_fill_block(irq_table& t, int first, const irq_block_desc& b) {
  for (u32 k = 0; k < 6; ++k) {
    if (!(b.present & (1u << k))) continue;
    const u32 o = b.offsets[k];
    t.e[first + static_cast<int>(k)] =
        irq_entry(b.enable_reg + o, b.enable_mask, b.ack_reg + o, b.ack_mask, b.status_reg ? b.status_reg + o : 0,
                  b.funcs, b.src_id0 ? b.src_id0 + k : 0);
  }
}

constexpr irq_table build_irq_table(const irq_table_desc& d) {
  irq_table t = {};
  // Must come before the fills, which overwrite whole entries; what they skip stays a dummy.
  for (irq_source_info& e : t.e) e.funcs = &irq_dummy_funcs;
  irq_fill_block(t, DC_IRQ_SOURCE_HPD1, d.hpd);
  irq_fill_block(t, DC_IRQ_SOURCE_HPD1RX, d.hpd_rx);
  irq_fill_block(t, DC_IRQ_SOURCE_PFLIP1, d.pflip);
  irq_fill_block(t, DC_IRQ_SOURCE_VUPDATE1, d.vupdate);
  irq_fill_block(t, DC_IRQ_SOURCE_VBLANK1, d.vblank);
  irq_fill_block(t, DC_IRQ_SOURCE_DC1_VLINE0, d.vline0);
  // The test keeps a description without an outbox from overwriting entry 0.
  if (d.dmcub_source)
    t.e[d.dmcub_source] =
        irq_entry(d.dmcub_enable_reg, d.dmcub_mask, d.dmcub_ack_reg, d.dmcub_mask, 0, &irq_generic_funcs, 0);
  return t;
}

// Enable, acknowledge and polarity all lie in the control register; status is read only for the
// sense state.
constexpr irq_block_desc irq_hpd_block(u32 status, u32 control, u32 stride, u32 present) {
  namespace q = regs::dc_irq;
  return {.enable_reg = control,
          .ack_reg = control,
          .status_reg = status,
          .offsets = {0, stride, 2 * stride, 3 * stride, 4 * stride, 5 * stride},
          .enable_mask = q::HPD_INT_EN,
          .ack_mask = q::HPD_INT_ACK,
          .present = present,
          .funcs = &irq_hpd_funcs,
          .src_id0 = 0};
}

// Uses the same control register as the hot-plug block but different bits. A short pulse has no
// polarity to flip, so the generic acknowledge is enough and no status register is given.
constexpr irq_block_desc irq_hpd_rx_block(u32 control, u32 stride, u32 present) {
  namespace q = regs::dc_irq;
  return {.enable_reg = control,
          .ack_reg = control,
          .status_reg = 0,
          .offsets = {0, stride, 2 * stride, 3 * stride, 4 * stride, 5 * stride},
          .enable_mask = q::HPD_RX_INT_EN,
          .ack_mask = q::HPD_RX_INT_ACK,
          .present = present,
          .funcs = &irq_generic_funcs,
          .src_id0 = 0};
}

// The DCN pipes: the page flip in the hub's flip-interrupt register, VUPDATE
// and VBLANK in the OTG's global sync status, VLINE0 in its vertical
// interrupt 0 control.
struct irq_dcn_regs {
  // Each address is that of instance 0. sync and vline0 share otg_stride.
  u32 hpd_status, hpd_control, hpd_stride;
  u32 flip, flip_stride;
  u32 sync, vline0, otg_stride;
};

// The six masks say which instances of each kind exist. The DMCUB fields stay 0 for the caller to
// fill, and no source ids are set, as none of the functions used here reads them.
constexpr irq_table_desc irq_dcn_desc(const irq_dcn_regs& r, u32 hpd, u32 hpd_rx, u32 pflip, u32 vupdate, u32 vblank,
                                      u32 vline0) {
  namespace q = regs::dc_irq;
  // Returns a zeroed block with only the offsets set, so it must be assigned before the other
  // fields. A stride of 0x80 gives 0, 0x80, 0x100 and so on up to 0x280.
  auto offs = [](u32 s) {
    irq_block_desc b = {};
    for (u32 k = 0; k < 6; ++k) b.offsets[k] = k * s;
    return b;
  };
  irq_table_desc d = {};
  d.hpd = irq_hpd_block(r.hpd_status, r.hpd_control, r.hpd_stride, hpd);
  d.hpd_rx = irq_hpd_rx_block(r.hpd_control, r.hpd_stride, hpd_rx);
  d.pflip = offs(r.flip_stride);
  d.pflip.enable_reg = d.pflip.ack_reg = r.flip;
  d.pflip.enable_mask = q::PFLIP_INT_EN;
  d.pflip.ack_mask = q::PFLIP_INT_ACK;
  d.pflip.present = pflip;
  d.pflip.funcs = &irq_generic_funcs;
  d.vupdate = offs(r.otg_stride);
  d.vupdate.enable_reg = d.vupdate.ack_reg = r.sync;
  d.vupdate.enable_mask = q::DCN_VUPDATE_INT_EN;
  d.vupdate.ack_mask = q::DCN_VUPDATE_INT_ACK;
  d.vupdate.present = vupdate;
  d.vupdate.funcs = &irq_generic_funcs;
  // Takes over the register, offsets and funcs of VUPDATE, which shares the sync register. The
  // masks and present bits must be replaced afterwards, or VBLANK would switch the VUPDATE
  // interrupt.
  d.vblank = d.vupdate;
  d.vblank.enable_mask = q::DCN_VBLANK_INT_EN;
  d.vblank.ack_mask = q::DCN_VBLANK_INT_ACK;
  d.vblank.present = vblank;
  d.vline0 = offs(r.otg_stride);
  d.vline0.enable_reg = d.vline0.ack_reg = r.vline0;
  d.vline0.enable_mask = q::VLINE0_INT_EN;
  d.vline0.ack_mask = q::VLINE0_INT_ACK;
  d.vline0.present = vline0;
  d.vline0.funcs = &irq_generic_funcs;
  return d;
}

// Translations of interrupt-handler vectors.
dc_irq_source irq_dce_to_irq_source(u32 src_id, u32 ext_id, u32 vblank_src_id0);
// dmcub_source: what source id 104 gives (0: nothing).
dc_irq_source irq_dcn_to_irq_source(u32 src_id, u32 ext_id, dc_irq_source dmcub_source);

// Keeps the table and funcs pointers, so both need static lifetime or at least that of the
// service. Null when out of memory.
irq_service* irq_service_create(irq_service_init_data* init_data, const irq_source_info* table,
                                const irq_service_funcs* funcs);

}  // namespace orv
