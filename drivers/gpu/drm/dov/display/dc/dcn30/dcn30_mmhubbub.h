// DCN 3.0 writeback memory interface (MCIF_WB of the MMHUBBUB): the DCN 2.0
// interface's enable, interrupts and frame dump on DCN 3.0 registers, with
// its own warm-up, buffer and arbitration programming.  Registers:
// zeduve_regs_dcn30_dwb.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mmhubbub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dwb.h"

namespace orv {

// The DCN 2.0 records (which the reused DCN 2.0 operations index), filled
// with the DCN 3.0 registers and field places, then the roles only DCN 3.0
// has.
struct dcn30_mmhubbub_registers {
  dcn20_mmhubbub_registers r20;
  ORV_DCN30_MCIF_WB_REGS30(ORV_DCN_DECL_REG)
};
struct dcn30_mmhubbub_shift {
  dcn20_mmhubbub_shift s20;
  ORV_DCN30_MCIF_WB_FIELDS30(ORV_DCN_DECL_SHIFT)
};
struct dcn30_mmhubbub_mask {
  dcn20_mmhubbub_mask m20;
  ORV_DCN30_MCIF_WB_FIELDS30(ORV_DCN_DECL_MASK)
};

struct dcn30_mmhubbub {
  dcn20_mmhubbub base;   // its record pointers point into the records below
  const dcn30_mmhubbub_registers* regs30;
  const dcn30_mmhubbub_shift* shift30;
  const dcn30_mmhubbub_mask* mask30;
};

inline dcn30_mmhubbub* TO_DCN30_MMHUBBUB(mcif_wb* m) { return reinterpret_cast<dcn30_mmhubbub*>(m); }
static_assert(__builtin_offsetof(dcn30_mmhubbub, base) == 0);

void dcn30_mmhubbub_regs_init(dcn30_mmhubbub_registers* regs, u32 seg2, u32 inst);
void dcn30_mmhubbub_shift_mask_init(dcn30_mmhubbub_shift* shift, dcn30_mmhubbub_mask* mask);

// Installs the DCN 3.0 table and stores the arguments.
void dcn30_mmhubbub_construct(dcn30_mmhubbub* mcif_wb30, dc_context* ctx, const dcn30_mmhubbub_registers* mcif_wb_regs,
                              const dcn30_mmhubbub_shift* mcif_wb_shift, const dcn30_mmhubbub_mask* mcif_wb_mask,
                              int inst);

// Warms the memory path up over the region; waits at most 2 ms for it.
void mmhubbub3_warmup_mcif(mcif_wb* mcif_wb, mcif_warmup_params* params);
void mmhubbub3_config_mcif_buf(mcif_wb* mcif_wb, mcif_buf_params* params, unsigned int dest_height);
void mmhubbub3_config_mcif_arb(mcif_wb* mcif_wb, mcif_arb_params* params);

}  // namespace orv
