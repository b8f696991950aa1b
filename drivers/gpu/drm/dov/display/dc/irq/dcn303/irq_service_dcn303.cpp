// The DCN 3.03 interrupt sources.
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"

namespace orv {

namespace {

namespace q = regs::dc_irq;
namespace r = regs::dcn21_irq;

// The addresses come from the dcn21_irq register set, while the masks in dcn303_desc cut the six
// possible instances down to those in use.
constexpr irq_dcn_regs dcn303_regs = {.hpd_status = r::mmDC_HPD1_INT_STATUS,
                                      .hpd_control = r::mmDC_HPD1_INT_CONTROL,
                                      .hpd_stride = r::HPD_STRIDE,
                                      .flip = r::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT,
                                      .flip_stride = r::HUBP_STRIDE,
                                      .sync = r::mmOTG0_OTG_GLOBAL_SYNC_STATUS,
                                      .vline0 = r::mmOTG0_OTG_VERTICAL_INTERRUPT0_CONTROL,
                                      .otg_stride = r::OTG_STRIDE};

constexpr irq_table_desc dcn303_desc() {
  // 0x3 keeps instances 0 and 1 of each kind; the final 0x0 leaves every VLINE0 entry a dummy.
  irq_table_desc d = irq_dcn_desc(dcn303_regs, 0x3, 0x3, 0x3, 0x3, 0x3, 0x0);
  return d;
}

constexpr irq_table dcn303_table = build_irq_table(dcn303_desc());

// Two connectors and two pipes: hot plug on ext ids 0 and 1, their short
// pulses on 6 and 7.
dc_irq_source to_dal_irq_source_dcn303(irq_service*, u32 src_id, u32 ext_id) {
  // The accepted ids mirror the masks in dcn303_desc, so a vector for a missing pipe never reaches
  // a dummy entry. Widening a mask there needs the matching cases here.
  switch (src_id) {
    case 9:
      if (ext_id <= 1) return static_cast<dc_irq_source>(DC_IRQ_SOURCE_HPD1 + ext_id);
      // Ext id 7 gives HPD1RX + 1, the second connector's short pulse; 2 to 5 and anything above 7
      // fall through to INVALID.
      if (ext_id == 6 || ext_id == 7) return static_cast<dc_irq_source>(DC_IRQ_SOURCE_HPD1RX + ext_id - 6);
      return DC_IRQ_SOURCE_INVALID;
    case 79:
    case 80:
      // Source id 80 gives PFLIP1 + 1, the flip of the second pipe.
      return static_cast<dc_irq_source>(DC_IRQ_SOURCE_PFLIP1 + src_id - 79);
    case 87:
    case 88:
      return static_cast<dc_irq_source>(DC_IRQ_SOURCE_VUPDATE1 + src_id - 87);
    case 60:
    case 61:
      return static_cast<dc_irq_source>(DC_IRQ_SOURCE_VBLANK1 + src_id - 60);
    default:
      return DC_IRQ_SOURCE_INVALID;
  }
}

constexpr irq_service_funcs dcn303_funcs = {.to_dal_irq_source = to_dal_irq_source_dcn303};

}  // namespace

irq_service* dal_irq_service_dcn303_create(irq_service_init_data* init_data) {
  return irq_service_create(init_data, dcn303_table.e, &dcn303_funcs);
}

}  // namespace orv
