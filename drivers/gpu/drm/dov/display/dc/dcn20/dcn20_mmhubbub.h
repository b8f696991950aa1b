// The DCN 2.0 writeback memory interface (MCIF_WB of the MMHUBBUB), on the
// registers of zeduve_regs_dcn20_dwb.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mcif_wb.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dwb.h"

namespace orv {

struct dcn20_mmhubbub_registers {
  ORV_DCN20_MCIF_WB_REGS(ORV_DCN_DECL_REG)
};
struct dcn20_mmhubbub_shift {
  ORV_DCN20_MCIF_WB_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn20_mmhubbub_mask {
  ORV_DCN20_MCIF_WB_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn20_mmhubbub {
  mcif_wb base;
  const dcn20_mmhubbub_registers* mcif_wb_regs;
  const dcn20_mmhubbub_shift* mcif_wb_shift;
  const dcn20_mmhubbub_mask* mcif_wb_mask;
};

inline dcn20_mmhubbub* TO_DCN20_MMHUBBUB(mcif_wb* m) { return reinterpret_cast<dcn20_mmhubbub*>(m); }

// Register numbers of MCIF_WB `inst` in the display segment at `seg2`, and
// the field records, for the pool and the tests.
void dcn20_mmhubbub_regs_init(dcn20_mmhubbub_registers* regs, u32 seg2, u32 inst);
void dcn20_mmhubbub_shift_mask_init(dcn20_mmhubbub_shift* shift, dcn20_mmhubbub_mask* mask);

// Fills the object with the DCN 2.0 table and the records.
void mmhubbub2_construct(dcn20_mmhubbub* mcif_wb20, dc_context* ctx, const dcn20_mmhubbub_registers* mcif_wb_regs,
                         const dcn20_mmhubbub_shift* mcif_wb_shift, const dcn20_mmhubbub_mask* mcif_wb_mask,
                         int inst);

void mcif_wb2_enable(mcif_wb* mcif_wb);
void mcif_wb2_disable(mcif_wb* mcif_wb);
void mmhubbub2_config_mcif_buf(mcif_wb* mcif_wb, mcif_buf_params* params, unsigned int dest_height);
void mmhubbub2_config_mcif_arb(mcif_wb* mcif_wb, mcif_arb_params* params);
void mcif_wb2_config_irq(mcif_wb* mcif_wb, mcif_irq_params* params);
void mcif_wb2_dump_frame(mcif_wb* mcif_wb, mcif_buf_params* params, u32 out_format, unsigned int dest_width,
                         unsigned int dest_height, mcif_wb_frame_dump_info* dump_info, const u8* luma_buffer,
                         const u8* chroma_buffer, u8* dest_luma_buffer, u8* dest_chroma_buffer);

}  // namespace orv
