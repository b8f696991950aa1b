// A DCN 2.0 VMID page-table context of the hub arbiter.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/vmid.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv {

struct dcn_vmid_registers {
  ORV_DCN20_VMID_REGS(ORV_DCN_DECL_REG)
};
struct dcn_vmid_shift {
  ORV_DCN20_VMID_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn_vmid_mask {
  ORV_DCN20_VMID_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn20_vmid {
  dc_context* ctx;
  const dcn_vmid_registers* regs;
  const dcn_vmid_shift* shifts;
  const dcn_vmid_mask* masks;
};

void dcn20_vmid_regs_init(dcn_vmid_registers* regs, u32 seg2, u32 vmid);
void dcn20_vmid_shift_mask_init(dcn_vmid_shift* shift, dcn_vmid_mask* mask);

// Programs the context and waits (up to 10000 x 5 us) for the hardware to
// take it; a time-out is logged and warned once, nothing more.
void dcn20_vmid_setup(dcn20_vmid* vmid, const vmid_page_table_config* config);

}  // namespace orv
