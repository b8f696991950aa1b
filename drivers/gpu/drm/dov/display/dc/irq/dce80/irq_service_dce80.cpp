// The DCE 8 interrupt sources.
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"

namespace orv {

namespace {

namespace q = regs::dc_irq;
namespace r = regs::dce80_irq;

// Binds the interrupt registers of six hot-plug and six pipe instances to the common interrupt
// service. Pipe offsets come from the DCE8_CRTC_OFFSETS table, listed in pipe order, so position n
// in each list belongs to bit n of the 0x3F present mask. Page flip and vupdate use the generic
// handlers, whereas vblank uses the DCE vblank ones and shares one register between its enable and
// acknowledge bits. The compile-time table built from this goes to the service at creation, along
// with the routine that translates hardware ids.
constexpr irq_table_desc dce80_desc = {
    .hpd = irq_hpd_block(r::mmDC_HPD1_INT_STATUS, r::mmDC_HPD1_INT_CONTROL, r::HPD_STRIDE, 0x3F),
    .hpd_rx = irq_hpd_rx_block(r::mmDC_HPD1_INT_CONTROL, r::HPD_STRIDE, 0x3F),
    .pflip = {.enable_reg = r::mmGRPH_INTERRUPT_CONTROL,
              .ack_reg = r::mmGRPH_INTERRUPT_STATUS,
              .status_reg = r::mmGRPH_INTERRUPT_STATUS,
              .offsets = {q::DCE8_CRTC_OFFSETS[0], q::DCE8_CRTC_OFFSETS[1], q::DCE8_CRTC_OFFSETS[2],
                          q::DCE8_CRTC_OFFSETS[3], q::DCE8_CRTC_OFFSETS[4], q::DCE8_CRTC_OFFSETS[5]},
              .enable_mask = q::PFLIP_INT_EN,
              .ack_mask = q::PFLIP_INT_ACK,
              .present = 0x3F,
              .funcs = &irq_generic_funcs,
              .src_id0 = 0},
    .vupdate = {.enable_reg = r::mmCRTC_VUPDATE_INT_CONTROL,
                .ack_reg = r::mmCRTC_VUPDATE_INT_STATUS,
                .status_reg = 0,
                .offsets = {q::DCE8_CRTC_OFFSETS[0], q::DCE8_CRTC_OFFSETS[1], q::DCE8_CRTC_OFFSETS[2],
                            q::DCE8_CRTC_OFFSETS[3], q::DCE8_CRTC_OFFSETS[4], q::DCE8_CRTC_OFFSETS[5]},
                .enable_mask = q::DCE_VUPDATE_INT_EN,
                .ack_mask = q::DCE_VUPDATE_INT_ACK,
                .present = 0x3F,
                .funcs = &irq_generic_funcs,
                .src_id0 = 0},
    .vblank = {.enable_reg = r::mmCRTC_V_UPDATE_INT_STATUS,
               .ack_reg = r::mmCRTC_V_UPDATE_INT_STATUS,
               .status_reg = 0,
               .offsets = {q::DCE8_CRTC_OFFSETS[0], q::DCE8_CRTC_OFFSETS[1], q::DCE8_CRTC_OFFSETS[2],
                           q::DCE8_CRTC_OFFSETS[3], q::DCE8_CRTC_OFFSETS[4], q::DCE8_CRTC_OFFSETS[5]},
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

// Expanded once at compile time into constant data, so creating a service does no table building
// and nothing can alter the entries at run time.
constexpr irq_table dce80_table = build_irq_table(dce80_desc);

// Must keep the signature of the to_dal_irq_source slot, which is why it accepts a service pointer
// that it leaves unnamed.
dc_irq_source to_dal_irq_source_dce80(irq_service*, u32 src_id, u32 ext_id) {
  // Keep 19 equal to src_id0 in the vblank block, since the descriptor and this mapping state the
  // same id separately.
  return irq_dce_to_irq_source(src_id, ext_id, 19);
}

constexpr irq_service_funcs dce80_funcs = {.to_dal_irq_source = to_dal_irq_source_dce80};

}  // namespace

// The service is given pointers to file-level constants, so nothing here has to be freed with it.
irq_service* dal_irq_service_dce80_create(irq_service_init_data* init_data) {
  return irq_service_create(init_data, dce80_table.e, &dce80_funcs);
}

}  // namespace orv
