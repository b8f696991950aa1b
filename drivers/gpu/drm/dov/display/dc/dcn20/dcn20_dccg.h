// DCN 2.0 display clock generator: the `dccg` followed by its register,
// shift and mask records.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_dccg.h"

namespace orv {

// The DCN 3.1 registers and fields follow (zeduve_regs_dcn31_dccg.h); the
// DCN 2.0 and 3.0 records leave them 0.
struct dccg_registers {
  ORV_DCN20_DCCG_REGS(ORV_DCN_DECL_REG)
  ORV_DCN31_DCCG_REGS(ORV_DCN_DECL_REG)
};
struct dccg_shift {
  ORV_DCN20_DCCG_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN31_DCCG_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dccg_mask {
  ORV_DCN20_DCCG_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN31_DCCG_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn_dccg {
  dccg base;
  const dccg_registers* regs;
  const orv::dccg_shift* dccg_shift;
  const orv::dccg_mask* dccg_mask;
};

inline dcn_dccg* TO_DCN_DCCG(dccg* d) { return reinterpret_cast<dcn_dccg*>(d); }
static_assert(__builtin_offsetof(dcn_dccg, base) == 0);

void dcn20_dccg_regs_init(dccg_registers* regs, u32 seg2);
void dcn20_dccg_shift_mask_init(dccg_shift* shift, dccg_mask* mask);

// A zeroed DCCG on the records, or none (with the break-to-debugger trace)
// when memory is exhausted.  May sleep (allocates).
dccg* dccg2_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                   const dccg_mask* dccg_mask);
// Frees the DCCG and clears the pointer; nothing for an empty pointer.
void dccg2_destroy(dccg** dccg);

void dccg2_update_dpp_dto(dccg* dccg, int dpp_inst, int req_dppclk);
void dccg2_get_dccg_ref_freq(dccg* dccg, unsigned int xtalin_freq_inKhz, unsigned int* dccg_ref_freq_inKhz);
void dccg2_set_fifo_errdet_ovr_en(dccg* dccg, bool en);
void dccg2_otg_add_pixel(dccg* dccg, u32 otg_inst);
void dccg2_otg_drop_pixel(dccg* dccg, u32 otg_inst);
void dccg2_init(dccg* dccg);

}  // namespace orv
