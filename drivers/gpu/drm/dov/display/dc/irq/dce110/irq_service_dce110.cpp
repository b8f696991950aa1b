// The DCE 11 (DCE 10.0, 11.0 and 11.2) interrupt sources.
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"

namespace orv {

namespace {

namespace q = regs::dc_irq;
namespace r = regs::dce110_irq;

// Describes the hot-plug, page-flip, vupdate and vblank interrupt registers of six instances and
// hands them to the common interrupt service. The descriptor is expanded into a table at compile
// time, and the create routine passes that table with a one-entry function set to
// irq_service_create. Incoming hardware source ids go the other way, through the mapping routine
// in that function set. The per-pipe blocks take their offsets from DCE11_CRTC_OFFSETS, and a
// present mask of 0x3F has bits 0 to 5 set, one for each of the six offsets. Vblank enables and
// acknowledges through one register and has its own handler set.
constexpr irq_table_desc dce110_desc = {
    .hpd = irq_hpd_block(r::mmDC_HPD1_INT_STATUS, r::mmDC_HPD1_INT_CONTROL, r::HPD_STRIDE, 0x3F),
    .hpd_rx = irq_hpd_rx_block(r::mmDC_HPD1_INT_CONTROL, r::HPD_STRIDE, 0x3F),
    .pflip = {.enable_reg = r::mmGRPH_INTERRUPT_CONTROL,
              .ack_reg = r::mmGRPH_INTERRUPT_STATUS,
              .status_reg = r::mmGRPH_INTERRUPT_STATUS,
              .offsets = {q::DCE11_CRTC_OFFSETS[0], q::DCE11_CRTC_OFFSETS[1], q::DCE11_CRTC_OFFSETS[2],
                          q::DCE11_CRTC_OFFSETS[3], q::DCE11_CRTC_OFFSETS[4], q::DCE11_CRTC_OFFSETS[5]},
              .enable_mask = q::PFLIP_INT_EN,
              .ack_mask = q::PFLIP_INT_ACK,
              .present = 0x3F,
              .funcs = &irq_generic_funcs,
              .src_id0 = 0},
    .vupdate = {.enable_reg = r::mmCRTC_VUPDATE_INT_CONTROL,
                .ack_reg = r::mmCRTC_VUPDATE_INT_STATUS,
                .status_reg = 0,
                .offsets = {q::DCE11_CRTC_OFFSETS[0], q::DCE11_CRTC_OFFSETS[1], q::DCE11_CRTC_OFFSETS[2],
                            q::DCE11_CRTC_OFFSETS[3], q::DCE11_CRTC_OFFSETS[4], q::DCE11_CRTC_OFFSETS[5]},
                .enable_mask = q::DCE_VUPDATE_INT_EN,
                .ack_mask = q::DCE_VUPDATE_INT_ACK,
                .present = 0x3F,
                .funcs = &irq_generic_funcs,
                .src_id0 = 0},
    .vblank = {.enable_reg = r::mmCRTC_V_UPDATE_INT_STATUS,
               .ack_reg = r::mmCRTC_V_UPDATE_INT_STATUS,
               .status_reg = 0,
               .offsets = {q::DCE11_CRTC_OFFSETS[0], q::DCE11_CRTC_OFFSETS[1], q::DCE11_CRTC_OFFSETS[2],
                           q::DCE11_CRTC_OFFSETS[3], q::DCE11_CRTC_OFFSETS[4], q::DCE11_CRTC_OFFSETS[5]},
               .enable_mask = q::DCE8_VBLANK_INT_EN,
               .ack_mask = q::DCE8_VBLANK_INT_ACK,
               .present = 0x3F,
               .funcs = &irq_dce_vblank_funcs,
               .src_id0 = 19},
    .vline0 = {},
    .dmcub_source = 0,
    .dmcub_enable_reg = 0,
    .dmcub_ack_reg = 0,
    .dmcub_mask = 0,
};

// Being constexpr, the table is built by the compiler and is read-only, so build_irq_table and the
// block helpers have to stay usable in constant expressions.
constexpr irq_table dce110_table = build_irq_table(dce110_desc);

// The service argument is unnamed because the mapping depends only on the two ids; it is there to
// match the function slot.
dc_irq_source to_dal_irq_source_dce110(irq_service*, u32 src_id, u32 ext_id) {
  // 19 is the same number as src_id0 of the vblank block above, so the two have to change
  // together.
  return irq_dce_to_irq_source(src_id, ext_id, 19);
}

constexpr irq_service_funcs dce110_funcs = {.to_dal_irq_source = to_dal_irq_source_dce110};

}  // namespace

// The table and function set passed on have static storage, so the pointers stay valid for as long
// as a service uses them.
irq_service* dal_irq_service_dce110_create(irq_service_init_data* init_data) {
  return irq_service_create(init_data, dce110_table.e, &dce110_funcs);
}

}  // namespace orv
