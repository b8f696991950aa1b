// The DCN 3.1 interrupt sources.
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"

namespace orv {

namespace {

namespace q = regs::dc_irq;
namespace r = regs::dcn21_irq;

// Hot-plug and pipe registers come from the dcn21_irq set; the DMCUB ones are added in dcn31_desc
// from dcn30_irq.
constexpr irq_dcn_regs dcn31_regs = {.hpd_status = r::mmDC_HPD1_INT_STATUS,
                                     .hpd_control = r::mmDC_HPD1_INT_CONTROL,
                                     .hpd_stride = r::HPD_STRIDE,
                                     .flip = r::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT,
                                     .flip_stride = r::HUBP_STRIDE,
                                     .sync = r::mmOTG0_OTG_GLOBAL_SYNC_STATUS,
                                     .vline0 = r::mmOTG0_OTG_VERTICAL_INTERRUPT0_CONTROL,
                                     .otg_stride = r::OTG_STRIDE};

constexpr irq_table_desc dcn31_desc() {
  // 0x1F gives five connectors with hot plug and short pulse, 0xF four pipes. The entries of
  // instance 5, and of pipe instance 4, stay dummies.
  irq_table_desc d = irq_dcn_desc(dcn31_regs, 0x1F, 0x1F, 0xF, 0xF, 0xF, 0xF);
  // The outbox must be set after irq_dcn_desc, whose result leaves dmcub_source at 0, meaning no
  // entry.
  d.dmcub_source = DC_IRQ_SOURCE_DMCUB_OUTBOX;
  d.dmcub_enable_reg = regs::dcn30_irq::mmDMCUB_INTERRUPT_ENABLE;
  d.dmcub_ack_reg = regs::dcn30_irq::mmDMCUB_INTERRUPT_ACK;
  d.dmcub_mask = regs::dcn30_irq::DMCUB_OUTBOX1_INT;
  return d;
}

constexpr irq_table dcn31_table = build_irq_table(dcn31_desc());

dc_irq_source to_dal_irq_source_dcn31(irq_service*, u32 src_id, u32 ext_id) {
  // Source id 104 has to give the same source that dcn31_desc fills in the table; otherwise
  // acknowledging the outbox interrupt would land on a different entry.
  return irq_dcn_to_irq_source(src_id, ext_id, DC_IRQ_SOURCE_DMCUB_OUTBOX);
}

constexpr irq_service_funcs dcn31_funcs = {.to_dal_irq_source = to_dal_irq_source_dcn31};

}  // namespace

irq_service* dal_irq_service_dcn31_create(irq_service_init_data* init_data) {
  return irq_service_create(init_data, dcn31_table.e, &dcn31_funcs);
}

}  // namespace orv
