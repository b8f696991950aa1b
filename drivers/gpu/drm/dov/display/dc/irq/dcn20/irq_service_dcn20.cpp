// The DCN 2.0 interrupt sources.
#include "drivers/gpu/drm/dov/display/dc/irq/irq_table.h"

namespace orv {

namespace {

namespace q = regs::dc_irq;
namespace r = regs::dcn20_irq;

// Register addresses of instance 0 plus the strides to the later ones. irq_dcn_desc turns them
// into one block per kind of source.
constexpr irq_dcn_regs dcn20_regs = {.hpd_status = r::mmDC_HPD1_INT_STATUS,
                                     .hpd_control = r::mmDC_HPD1_INT_CONTROL,
                                     .hpd_stride = r::HPD_STRIDE,
                                     .flip = r::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT,
                                     .flip_stride = r::HUBP_STRIDE,
                                     .sync = r::mmOTG0_OTG_GLOBAL_SYNC_STATUS,
                                     .vline0 = r::mmOTG0_OTG_VERTICAL_INTERRUPT0_CONTROL,
                                     .otg_stride = r::OTG_STRIDE};

constexpr irq_table_desc dcn20_desc() {
  // The masks are, in order, hot plug, short pulse, page flip, VUPDATE, VBLANK and VLINE0. 0x3F
  // sets bits 0 to 5, so all six instances of each kind get a real entry.
  irq_table_desc d = irq_dcn_desc(dcn20_regs, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F);
  return d;
}

// Built at compile time with static storage, because the service keeps a pointer to the entries
// instead of a copy.
constexpr irq_table dcn20_table = build_irq_table(dcn20_desc());

dc_irq_source to_dal_irq_source_dcn20(irq_service*, u32 src_id, u32 ext_id) {
  // Source id 104 gives INVALID here, matching the description, which sets no dmcub_source.
  return irq_dcn_to_irq_source(src_id, ext_id, DC_IRQ_SOURCE_INVALID);
}

constexpr irq_service_funcs dcn20_funcs = {.to_dal_irq_source = to_dal_irq_source_dcn20};

}  // namespace

irq_service* dal_irq_service_dcn20_create(irq_service_init_data* init_data) {
  return irq_service_create(init_data, dcn20_table.e, &dcn20_funcs);
}

}  // namespace orv
