// DCN 3.0 writeback memory interface: warm-up, buffer addresses, sizes and
// pitches, arbitration and watermarks; enable, interrupts and the frame
// dump are the DCN 2.0 interface's.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mmhubbub.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

// Turns writeback settings into register writes for one DCN 3.0 memory interface. The two init
// functions fill records of register numbers and field places, and construct stores pointers to
// those records in the object with the operations table. Callers then reach warm-up, buffer and
// arbitration programming through that table, next to reused DCN 2.0 operations that read the same
// object through its base. The records must therefore be filled before an operation runs and must
// outlive the object, since construct copies only their addresses.
#define CTX mcif_wb30->base.base.ctx
// These macros expand to a local variable named mcif_wb30, so a function that uses them must
// declare it first, even where the name does not appear again in its body.
#define REG(reg) mcif_wb30->base.mcif_wb_regs->reg
#define FN(reg, field) mcif_wb30->base.mcif_wb_shift->field, mcif_wb30->base.mcif_wb_mask->field

// The roles only DCN 3.0 has.
#define REG30(reg) mcif_wb30->regs30->reg
#define FN30(field) mcif_wb30->shift30->field, mcif_wb30->mask30->field

namespace {

// Bounds both watermark loops, so cli_watermark and pstate_watermark must each hold at least four
// entries.
constexpr u32 kWatermarkSets = 4;

// The mcif_wb2 entries work on this object because its DCN 2.0 part lies at offset 0 and carries
// pointers to the DCN 2.0 shaped records.
constexpr mcif_wb_funcs dcn30_mmhubbub_funcs = {
    .warmup_mcif = mmhubbub3_warmup_mcif,
    .enable_mmhubbub = mcif_wb2_enable,
    .disable_mmhubbub = mcif_wb2_disable,
    .config_mcif_buf = mmhubbub3_config_mcif_buf,
    .config_mcif_arb = mmhubbub3_config_mcif_arb,
    .config_mcif_irq = mcif_wb2_config_irq,
    .dump_frame = mcif_wb2_dump_frame,
};

// A buffer address in 256-byte units from its 40 low bits (0xFE, not 0xFF,
// is added before the shift), and its bits 40 to 47.
u32 addr_units(u64 address) { return u32(((address & 0xFFFFFFFFFFull) + 0xFE) >> 8); }
// For address 0x012345678900, addr_units gives 0x23456789 and this gives 0x01; the two registers
// together carry the whole 48-bit address.
u32 addr_high(u64 address) { return u32(address >> 40); }

}  // namespace

// Clears the record first, so a register missing from both lists reads as number 0. Each list then
// supplies a name and an offset, and mcif_wb_reg turns that offset into the number for this
// segment and instance.
void dcn30_mmhubbub_regs_init(dcn30_mmhubbub_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG20(reg, off) regs->r20.reg = regs::dcn30::mcif_wb_reg(seg2, inst, off);
#define ORV_FILL_REG30(reg, off) regs->reg = regs::dcn30::mcif_wb_reg(seg2, inst, off);
  ORV_DCN30_MCIF_WB_REGS20(ORV_FILL_REG20)
  ORV_DCN30_MCIF_WB_REGS30(ORV_FILL_REG30)
#undef ORV_FILL_REG20
#undef ORV_FILL_REG30
}

// Fields are stored by field name alone and the register argument is dropped, so one entry serves
// every register with that field. MCIF_WB_BUF_ADDR_Y, for instance, is used for all four luma
// address registers and must sit at the same place in each.
void dcn30_mmhubbub_shift_mask_init(dcn30_mmhubbub_shift* shift, dcn30_mmhubbub_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD20(reg, field, s, m) \
  shift->s20.field = s;                    \
  mask->m20.field = m;
#define ORV_FILL_FIELD30(reg, field, s, m) \
  shift->field = s;                        \
  mask->field = m;
  ORV_DCN30_MCIF_WB_FIELDS20(ORV_FILL_FIELD20)
  ORV_DCN30_MCIF_WB_FIELDS30(ORV_FILL_FIELD30)
#undef ORV_FILL_FIELD20
#undef ORV_FILL_FIELD30
}

// Runs one complete warm-up: region, start, wait, acknowledge, stop. It returns nothing, so a
// caller cannot tell from the call whether the wait ended in completion or in a timeout.
void mmhubbub3_warmup_mcif(mcif_wb* mcif_wb, mcif_warmup_params* params) {
  dcn30_mmhubbub* mcif_wb30 = TO_DCN30_MMHUBBUB(mcif_wb);
  // The warm-up registers count 32-byte units.
  const u64 start = u64(s64(params->start_address.quad_part) >> 5);
  // The shifted address can still exceed 32 bits, hence two registers: 0x2000000000 >> 5 is
  // 0x100000000, which is written as high 1 and low 0.
  generic_reg_set_ex(CTX, REG30(MMHUBBUB_WARMUP_BASE_ADDR_HIGH), 0, 1, FN30(MMHUBBUB_WARMUP_BASE_ADDR_HIGH),
                     u32(start >> 32));
  generic_reg_set_ex(CTX, REG30(MMHUBBUB_WARMUP_BASE_ADDR_LOW), 0, 1, FN30(MMHUBBUB_WARMUP_BASE_ADDR_LOW), u32(start));
  generic_reg_set_ex(CTX, REG30(MMHUBBUB_WARMUP_ADDR_REGION), 0, 1, FN30(MMHUBBUB_WARMUP_ADDR_REGION),
                     params->region_size >> 5);
  // Address and region are already in place here, because this write sets the enable bit. The
  // increment is also in 32-byte units, so 0x1000 is written as 0x80 and any remainder below 32 is
  // dropped.
  generic_reg_set_ex(CTX, REG30(MMHUBBUB_WARMUP_CONTROL_STATUS), 0, 3, FN30(MMHUBBUB_WARMUP_EN), 1u,
                     FN30(MMHUBBUB_WARMUP_SW_INT_EN), 1u, FN30(MMHUBBUB_WARMUP_INC_ADDR), params->address_increment >> 5);
  generic_reg_wait(CTX, REG30(MMHUBBUB_WARMUP_CONTROL_STATUS), FN30(MMHUBBUB_WARMUP_SW_INT_STATUS), 1, 20, 100,
                   "mmhubbub3_warmup_mcif", __LINE__);
  // The acknowledge goes out while the unit is still enabled; updates rather than full writes keep
  // the increment and interrupt enable as they were set.
  generic_reg_update_ex(CTX, REG30(MMHUBBUB_WARMUP_CONTROL_STATUS), 1, FN30(MMHUBBUB_WARMUP_SW_INT_ACK), 1u);
  generic_reg_update_ex(CTX, REG30(MMHUBBUB_WARMUP_CONTROL_STATUS), 1, FN30(MMHUBBUB_WARMUP_EN), 0u);
}

void mmhubbub3_config_mcif_buf(mcif_wb* mcif_wb, mcif_buf_params* params, unsigned int dest_height) {
  dcn30_mmhubbub* mcif_wb30 = TO_DCN30_MMHUBBUB(mcif_wb);
// Buffer n in the register names is entry n - 1 of the address arrays, so both arrays need four
// entries.
#define ORV_MCIF_BUF(n)                                                                                        \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_Y, MCIF_WB_BUF_ADDR_Y, addr_units(params->luma_address[n - 1]));             \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_Y_HIGH, MCIF_WB_BUF_ADDR_Y_HIGH, addr_high(params->luma_address[n - 1]));     \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_C, MCIF_WB_BUF_ADDR_C, addr_units(params->chroma_address[n - 1]));           \
  REG_UPDATE(MCIF_WB_BUF_##n##_ADDR_C_HIGH, MCIF_WB_BUF_ADDR_C_HIGH, addr_high(params->chroma_address[n - 1]));
  ORV_MCIF_BUF(1)
  ORV_MCIF_BUF(2)
  ORV_MCIF_BUF(3)
  ORV_MCIF_BUF(4)
#undef ORV_MCIF_BUF
  REG_UPDATE(MCIF_WB_BUF_LUMA_SIZE, MCIF_WB_BUF_LUMA_SIZE, (params->luma_pitch >> 8) * dest_height);
  // Chroma uses the same dest_height as luma; no halving for subsampled formats happens here.
  REG_UPDATE(MCIF_WB_BUF_CHROMA_SIZE, MCIF_WB_BUF_CHROMA_SIZE, (params->chroma_pitch >> 8) * dest_height);
  REG_UPDATE(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUF_ADDR_FENCE_EN, 1);
  REG_UPDATE_2(MCIF_WB_BUF_PITCH, MCIF_WB_BUF_LUMA_PITCH, params->luma_pitch >> 8, MCIF_WB_BUF_CHROMA_PITCH,
               params->chroma_pitch >> 8);
}

void mmhubbub3_config_mcif_arb(mcif_wb* mcif_wb, mcif_arb_params* params) {
  dcn30_mmhubbub* mcif_wb30 = TO_DCN30_MMHUBBUB(mcif_wb);
  // This register is updated again at the end for the slice field, and each update keeps the
  // other's field.
  REG_UPDATE(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_TIME_PER_PIXEL, params->time_per_pixel);
  // Each set is selected before its value is written.
  for (u32 set = 0; set < kWatermarkSets; ++set) {
    // The value register is shared by the four sets, so swapping these two updates would store a
    // value under the previously selected set.
    REG_UPDATE(MCIF_WB_WATERMARK, MCIF_WB_CLI_WATERMARK_MASK, set);
    REG_UPDATE(MCIF_WB_WATERMARK, MCIF_WB_CLI_WATERMARK, params->cli_watermark[set]);
  }
  for (u32 set = 0; set < kWatermarkSets; ++set) {
    REG_UPDATE(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, NB_PSTATE_CHANGE_WATERMARK_MASK, set);
    REG_UPDATE(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, NB_PSTATE_CHANGE_REFRESH_WATERMARK,
               params->pstate_watermark[set]);
  }
  generic_reg_update_ex(CTX, REG30(MCIF_WB_DRAM_SPEED_CHANGE_DURATION), 1, FN30(MCIF_WB_DRAM_SPEED_CHANGE_DURATION),
                        params->dram_speed_change_duration);
  REG_UPDATE(MULTI_LEVEL_QOS_CTRL, MAX_SCALED_TIME_TO_URGENT, params->max_scaled_time);
  // The field holds the line count minus one, so 32 lines are written as 31 and slice_lines must
  // be at least 1.
  REG_UPDATE(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_SLICE_SIZE, params->slice_lines - 1);
  REG_UPDATE(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_CLIENT_ARBITRATION_SLICE, params->arbitration_slice);
}

void dcn30_mmhubbub_construct(dcn30_mmhubbub* mcif_wb30, dc_context* ctx, const dcn30_mmhubbub_registers* mcif_wb_regs,
                              const dcn30_mmhubbub_shift* mcif_wb_shift, const dcn30_mmhubbub_mask* mcif_wb_mask,
                              int inst) {
  dcn20_mmhubbub* mcif_wb20 = &mcif_wb30->base;
  mcif_wb20->base.ctx = ctx;
  mcif_wb20->base.inst = inst;
  mcif_wb20->base.funcs = &dcn30_mmhubbub_funcs;
  // The base gets the nested DCN 2.0 records and the derived part gets the whole ones, so both
  // views name the same storage.
  mcif_wb20->mcif_wb_regs = &mcif_wb_regs->r20;
  mcif_wb20->mcif_wb_shift = &mcif_wb_shift->s20;
  mcif_wb20->mcif_wb_mask = &mcif_wb_mask->m20;
  mcif_wb30->regs30 = mcif_wb_regs;
  mcif_wb30->shift30 = mcif_wb_shift;
  mcif_wb30->mask30 = mcif_wb_mask;
}

}  // namespace orv
