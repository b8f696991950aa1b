// The DCE 12 interrupt sources.
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"

namespace orv {

namespace {

namespace q = regs::dc_irq;
namespace r = regs::dce120_irq;

// Supplies the interrupt register layout of six hot-plug and six pipe instances to the common
// interrupt service. The pipe blocks are evenly spaced here, so their offsets are computed as
// multiples of PIPE_STRIDE: entry 0 is 0 and entry 5 is 5 * PIPE_STRIDE. Page flip acknowledges
// and reads status in one register, while vupdate and vblank leave status_reg at 0. The descriptor
// becomes a table at compile time, which the create routine passes on together with the id
// mapping.
constexpr irq_table_desc dce120_desc = {
    .hpd = irq_hpd_block(r::mmDC_HPD1_INT_STATUS, r::mmDC_HPD1_INT_CONTROL, r::HPD_STRIDE, 0x3F),
    .hpd_rx = irq_hpd_rx_block(r::mmDC_HPD1_INT_CONTROL, r::HPD_STRIDE, 0x3F),
    .pflip = {.enable_reg = r::mmGRPH_INTERRUPT_CONTROL,
              .ack_reg = r::mmGRPH_INTERRUPT_STATUS,
              .status_reg = r::mmGRPH_INTERRUPT_STATUS,
              .offsets = {0, r::PIPE_STRIDE, 2 * r::PIPE_STRIDE, 3 * r::PIPE_STRIDE, 4 * r::PIPE_STRIDE,
                          5 * r::PIPE_STRIDE},
              .enable_mask = q::PFLIP_INT_EN,
              .ack_mask = q::PFLIP_INT_ACK,
              .present = 0x3F,
              .funcs = &irq_generic_funcs,
              .src_id0 = 0},
    .vupdate = {.enable_reg = r::mmCRTC_VUPDATE_INT_CONTROL,
                .ack_reg = r::mmCRTC_VUPDATE_INT_STATUS,
                .status_reg = 0,
                .offsets = {0, r::PIPE_STRIDE, 2 * r::PIPE_STRIDE, 3 * r::PIPE_STRIDE, 4 * r::PIPE_STRIDE,
                            5 * r::PIPE_STRIDE},
                .enable_mask = q::DCE_VUPDATE_INT_EN,
                .ack_mask = q::DCE_VUPDATE_INT_ACK,
                .present = 0x3F,
                .funcs = &irq_generic_funcs,
                .src_id0 = 0},
    .vblank = {.enable_reg = r::mmCRTC_V_UPDATE_INT_STATUS,
               .ack_reg = r::mmCRTC_V_UPDATE_INT_STATUS,
               .status_reg = 0,
               .offsets = {0, r::PIPE_STRIDE, 2 * r::PIPE_STRIDE, 3 * r::PIPE_STRIDE, 4 * r::PIPE_STRIDE,
                           5 * r::PIPE_STRIDE},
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

// A descriptor that cannot be expanded as a constant expression stops the build here instead of
// failing when the driver loads.
constexpr irq_table dce120_table = build_irq_table(dce120_desc);

// Only the source id and the extended id decide the result, so the call gives the same mapping for
// every service instance.
dc_irq_source to_dal_irq_source_dce120(irq_service*, u32 src_id, u32 ext_id) {
  // The last argument repeats the vblank block's src_id0; a different value in one place would
  // make descriptor and mapping disagree.
  return irq_dce_to_irq_source(src_id, ext_id, 19);
}

constexpr irq_service_funcs dce120_funcs = {.to_dal_irq_source = to_dal_irq_source_dce120};

}  // namespace

// Passes the caller's init data through untouched and returns the result of irq_service_create as
// it is, so a caller sees any failure of that call directly.
irq_service* dal_irq_service_dce120_create(irq_service_init_data* init_data) {
  return irq_service_create(init_data, dce120_table.e, &dce120_funcs);
}

}  // namespace orv
