// DCN 2.0 writeback memory interface: buffer manager, buffer addresses,
// arbitration and watermarks, and the frame dump.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mmhubbub.h"

#include "include/kernel/string.h"

namespace orv {

// As in the link encoder, the register macros depend on a local, here mcif_wb20, which each
// function gets by casting the base pointer. The cast relies on base being the first member of
// dcn20_mmhubbub.
#define CTX mcif_wb20->base.ctx
#define REG(reg) mcif_wb20->mcif_wb_regs->reg
#define FN(reg, field) mcif_wb20->mcif_wb_shift->field, mcif_wb20->mcif_wb_mask->field

void dcn20_mmhubbub_regs_init(dcn20_mmhubbub_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// Expanded once per list entry, with the member name and its offset; seg2 and inst select the
// instance the numbers belong to.
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::mcif_wb_reg(seg2, inst, off);
  ORV_DCN20_MCIF_WB_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_mmhubbub_shift_mask_init(dcn20_mmhubbub_shift* shift, dcn20_mmhubbub_mask* mask) {
  *shift = {};
  *mask = {};
// Shift and mask come from the same list entry, so the two records cannot get out of step. The
// register name in the entry is ignored, which means that a field is known by its name alone.
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_MCIF_WB_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

namespace {

// The warm-up entry is null, so a caller must test it before calling.
constexpr mcif_wb_funcs dcn20_mmhubbub_funcs = {
    .warmup_mcif = nullptr,
    .enable_mmhubbub = mcif_wb2_enable,
    .disable_mmhubbub = mcif_wb2_disable,
    .config_mcif_buf = mmhubbub2_config_mcif_buf,
    .config_mcif_arb = mmhubbub2_config_mcif_arb,
    .config_mcif_irq = mcif_wb2_config_irq,
    .dump_frame = mcif_wb2_dump_frame,
};

// A buffer address in 256-byte units from its 40 low bits (the unit after
// the address unless its low byte is 0 or 1), and its bits 40 and up.
u32 addr_units(u64 address) { return u32(((address & 0xFFFFFFFFFFull) + 0xFE) >> 8); }
// For the address 0x20000001000 this gives 2 and addr_units gives 0x10. With 0x20000001002 the
// high part is the same and addr_units gives 0x11.
u32 addr_high(u64 address) { return u32(address >> 40); }

}  // namespace

void mcif_wb2_enable(mcif_wb* mcif_wb) {
  dcn20_mmhubbub* mcif_wb20 = TO_DCN20_MMHUBBUB(mcif_wb);
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_ENABLE, 1);
}

void mcif_wb2_disable(mcif_wb* mcif_wb) {
  dcn20_mmhubbub* mcif_wb20 = TO_DCN20_MMHUBBUB(mcif_wb);
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_ENABLE, 0);
}

void mmhubbub2_config_mcif_buf(mcif_wb* mcif_wb, mcif_buf_params* params, unsigned int dest_height) {
  dcn20_mmhubbub* mcif_wb20 = TO_DCN20_MMHUBBUB(mcif_wb);

  // The caller's lock value goes in before any address, pitch or size is changed. It is the same
  // field that mcif_wb2_dump_frame sets and clears.
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_LOCK, params->swlock);

  // Buffers 1 to 4, one register group each.
#define ORV_MCIF_BUF(n)                                                                             \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_Y, MCIF_WB_BUF_ADDR_Y, addr_units(params->luma_address[n - 1]));  \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_Y_HIGH, MCIF_WB_BUF_ADDR_Y_HIGH, addr_high(params->luma_address[n - 1])); \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_Y_OFFSET, MCIF_WB_BUF_ADDR_Y_OFFSET, 0);                         \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_C, MCIF_WB_BUF_ADDR_C, addr_units(params->chroma_address[n - 1])); \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_C_HIGH, MCIF_WB_BUF_ADDR_C_HIGH, addr_high(params->chroma_address[n - 1])); \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_C_OFFSET, MCIF_WB_BUF_ADDR_C_OFFSET, 0);
  // Registers count buffers from 1 and the parameter arrays from 0, hence the n - 1 in the macro.
  // All four groups are written on every call, so the caller must fill all four luma and chroma
  // addresses. The offsets are set to 0, leaving the address registers to give the full position.
  ORV_MCIF_BUF(1)
  ORV_MCIF_BUF(2)
  ORV_MCIF_BUF(3)
  ORV_MCIF_BUF(4)
#undef ORV_MCIF_BUF

  REG_UPDATE(MCIF_WB_BUF_LUMA_SIZE, MCIF_WB_BUF_LUMA_SIZE, (params->luma_pitch >> 8) * dest_height);
  REG_UPDATE(MCIF_WB_BUF_CHROMA_SIZE, MCIF_WB_BUF_CHROMA_SIZE, (params->chroma_pitch >> 8) * dest_height);

  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUF_ADDR_FENCE_EN, 1);
  // Pitches are given in bytes and programmed in units of 256, so the low eight bits are dropped:
  // 7680 becomes 30. The pitch should therefore be a multiple of 256.
  REG_UPDATE_2(MCIF_WB_BUF_PITCH, MCIF_WB_BUF_LUMA_PITCH, params->luma_pitch >> 8, MCIF_WB_BUF_CHROMA_PITCH,
               params->chroma_pitch >> 8);
  // Written without the shift used for the other pitches, so the caller supplies it in the unit of
  // the field.
  REG_UPDATE(MCIF_WB_WARM_UP_CNTL, MCIF_WB_PITCH_SIZE_WARMUP, params->warmup_pitch);
}

void mmhubbub2_config_mcif_arb(mcif_wb* mcif_wb, mcif_arb_params* params) {
  dcn20_mmhubbub* mcif_wb20 = TO_DCN20_MMHUBBUB(mcif_wb);

  REG_UPDATE(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_TIME_PER_PIXEL, params->time_per_pixel);

  // Each watermark set is chosen by its mask select before its value is
  // written, so the four sets get their own values.
  for (u32 set = 0; set < 4; ++set) {
    REG_UPDATE(MCIF_WB_SCLK_CHANGE, MCIF_WB_CLI_WATERMARK_MASK, set);
    REG_UPDATE(MCIF_WB_WATERMARK, MCIF_WB_CLI_WATERMARK, params->cli_watermark[set]);
  }
  // Same select-then-write pairing as above, for the p-state watermarks. Splitting a pair or
  // moving the select after the value would store a watermark in the set chosen before.
  for (u32 set = 0; set < 4; ++set) {
    REG_UPDATE(MCIF_WB_NB_PSTATE_CONTROL, NB_PSTATE_CHANGE_WATERMARK_MASK, set);
    REG_UPDATE(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, NB_PSTATE_CHANGE_REFRESH_WATERMARK,
               params->pstate_watermark[set]);
  }

  REG_UPDATE(MULTI_LEVEL_QOS_CTRL, MAX_SCALED_TIME_TO_URGENT, params->max_scaled_time);
  // The field holds the line count less one, so 32 lines are written as 31. The caller must pass
  // at least 1, as 0 would wrap around.
  REG_UPDATE(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_SLICE_SIZE, params->slice_lines - 1);
  REG_UPDATE(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_CLIENT_ARBITRATION_SLICE, params->arbitration_slice);
}

void mcif_wb2_config_irq(mcif_wb* mcif_wb, mcif_irq_params* params) {
  dcn20_mmhubbub* mcif_wb20 = TO_DCN20_MMHUBBUB(mcif_wb);
  // Three enables share the software control register with the buffer manager enable and the lock,
  // and two sit in the VCE control register. Updating by field leaves those neighbours alone.
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_INT_EN, params->sw_int_en);
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_SLICE_INT_EN, params->sw_slice_int_en);
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_OVERRUN_INT_EN, params->sw_overrun_int_en);
  REG_UPDATE(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_VCE_INT_EN, params->vce_int_en);
  REG_UPDATE(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_VCE_SLICE_INT_EN, params->vce_slice_int_en);
}

void mcif_wb2_dump_frame(mcif_wb* mcif_wb, mcif_buf_params* params, u32 out_format, unsigned int dest_width,
                         unsigned int dest_height, mcif_wb_frame_dump_info* dump_info, const u8* luma_buffer,
                         const u8* chroma_buffer, u8* dest_luma_buffer, u8* dest_chroma_buffer) {
  dcn20_mmhubbub* mcif_wb20 = TO_DCN20_MMHUBBUB(mcif_wb);

  // All four buffers held by software while they are read.
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_LOCK, 0xF);
  // Copies whole rows including the padding up to the pitch, so the destination needs pitch times
  // height bytes. The size_t cast keeps the product from being computed in 32 bits. A plane with a
  // null source or destination is skipped.
  if (luma_buffer && dest_luma_buffer) memcpy(dest_luma_buffer, luma_buffer, size_t(params->luma_pitch) * dest_height);
  // Half as many chroma rows as luma rows are copied: a pitch of 2048 and a height of 1080 give
  // 1105920 bytes.
  if (chroma_buffer && dest_chroma_buffer)
    memcpy(dest_chroma_buffer, chroma_buffer, size_t(params->chroma_pitch) * dest_height / 2);
  // Writes 0 to the whole lock field, so a lock that mmhubbub2_config_mcif_buf had set through
  // swlock is released here too.
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_LOCK, 0x0);

  // The description is filled even when both planes were skipped, so it does not tell the caller
  // whether data was copied. The dump_info pointer must not be null.
  dump_info->format = out_format;
  dump_info->width = dest_width;
  dump_info->height = dest_height;
  dump_info->luma_pitch = params->luma_pitch;
  dump_info->chroma_pitch = params->chroma_pitch;
  dump_info->size = dest_height * (params->luma_pitch + params->chroma_pitch);
}

void mmhubbub2_construct(dcn20_mmhubbub* mcif_wb20, dc_context* ctx, const dcn20_mmhubbub_registers* mcif_wb_regs,
                         const dcn20_mmhubbub_shift* mcif_wb_shift, const dcn20_mmhubbub_mask* mcif_wb_mask,
                         int inst) {
  // Sets members only and touches no register. The three records are kept by pointer, not copied,
  // so they must outlive the object.
  mcif_wb20->base.ctx = ctx;
  mcif_wb20->base.inst = inst;
  mcif_wb20->base.funcs = &dcn20_mmhubbub_funcs;
  mcif_wb20->mcif_wb_regs = mcif_wb_regs;
  mcif_wb20->mcif_wb_shift = mcif_wb_shift;
  mcif_wb20->mcif_wb_mask = mcif_wb_mask;
}

}  // namespace orv
