// DCN 3.0 output timing controller operations, its table and its register
// tables.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_optc.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Programs the parts of the output timing controller that are DCN 3.0's own and fills the register
// and field records used for it. Each operation goes from the generic timing_generator to its
// optc, and the register macros find addresses, shifts and masks through three pointers stored
// there, so the pool must set these before the first call. The lock operations guard register
// updates; the two ODM operations choose which OPPs feed the OTG and keep opp_count in step.
#define CTX optc1->base.ctx
#define REG(reg) optc1->tg_regs->reg
// Expands to two macro arguments, shift then mask, and ignores reg: FN(OTG_CONTROL, OTG_OUT_MUX)
// reads only the OTG_OUT_MUX members. A field name therefore stands for one position, whichever
// register it is used with.
#define FN(reg, field) optc1->tg_shift->field, optc1->tg_mask->field
#define DECLARE_OPTC optc* optc1 = DCN10TG_FROM_TG(tg)

namespace {
constexpr u32 kNoSegment = 0xF;            // a segment without a source OPP
constexpr u32 kLockWindowLead = 201;       // the window opens this many pixels before the blank
constexpr u32 kUpdatePositionX = 20;
constexpr u32 kDrrDbufModeFrame = 2;       // DRR timing changes take effect at the frame start
}  // namespace

void dcn30_optc_regs_init(dcn_optc_registers* regs, u32 seg2, u32 inst) {
  dcn20_optc_regs_init(regs, seg2, inst);
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn30::otg_reg(seg2, inst, off);
  ORV_DCN30_OPTC_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn30_optc_shift_mask_init(dcn_optc_shift* shift, dcn_optc_mask* mask) {
  dcn20_optc_shift_mask_init(shift, mask);
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  // Applied after the DCN 2.0 fill, so a field present in both ends up with its DCN 3.0 position.
  ORV_DCN30_OPTC_NEW_FIELDS(ORV_FILL_FIELD)
  ORV_DCN30_OPTC_CHANGED_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

void optc3_lock(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE(OTG_GLOBAL_CONTROL0, OTG_MASTER_UPDATE_LOCK_SEL, optc1->base.inst);
  // REG_SET builds the value from the given 0, so the register's other fields are cleared, whereas
  // REG_UPDATE keeps them.
  REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 1);
  // Unlike the triple-buffer lock, this one waits in every environment.
  REG_WAIT(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, 1, 1, 10);
}

void optc3_triplebuffer_lock(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE(OTG_GLOBAL_CONTROL0, OTG_MASTER_UPDATE_LOCK_SEL, optc1->base.inst);
  // The keepout is switched on before the lock is requested, so it is already in force when the
  // lock is taken.
  REG_SET(OTG_VUPDATE_KEEPOUT, 0, MASTER_UPDATE_LOCK_VUPDATE_KEEPOUT_EN, 1);
  REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 1);
  if (CTX->dce_environment != DCE_ENV_FPGA_MAXIMUS) REG_WAIT(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, 1, 1, 10);
}

void optc3_lock_doublebuffer_enable(timing_generator* tg) {
  DECLARE_OPTC;
  u32 v_blank_start = 0, v_blank_end = 0, h_blank_start = 0, h_blank_end = 0;
  // The blanking interval is read back from the OTG, so the timing must be programmed before this
  // call.
  REG_GET_2(OTG_V_BLANK_START_END, OTG_V_BLANK_START, &v_blank_start, OTG_V_BLANK_END, &v_blank_end);
  REG_GET_2(OTG_H_BLANK_START_END, OTG_H_BLANK_START, &h_blank_start, OTG_H_BLANK_END, &h_blank_end);
  REG_UPDATE_2(OTG_GLOBAL_CONTROL3, MASTER_UPDATE_LOCK_DB_START_Y, v_blank_start, MASTER_UPDATE_LOCK_DB_END_Y,
               v_blank_end);
  REG_UPDATE_2(OTG_GLOBAL_CONTROL4, DIG_UPDATE_POSITION_X, kUpdatePositionX, DIG_UPDATE_POSITION_Y, v_blank_start);
  // The blank start is read from the OTG: on a line shorter than the lead
  // the window opens at the line start instead of wrapping past its end,
  // where it would never open.
  const u32 start_x = h_blank_start > kLockWindowLead ? h_blank_start - kLockWindowLead : 0;
  // With a blank start of 2000 the window opens at 1799; at 201 or below it opens at 0. The X
  // range and the window's enable bit go in after the Y range, and the global enable comes last,
  // once the window is complete.
  REG_UPDATE_3(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_START_X, start_x, MASTER_UPDATE_LOCK_DB_END_X, h_blank_end,
               MASTER_UPDATE_LOCK_DB_EN, 1);
  REG_UPDATE(OTG_GLOBAL_CONTROL2, GLOBAL_UPDATE_LOCK_EN, 1);
}

void optc3_lock_doublebuffer_disable(timing_generator* tg) {
  DECLARE_OPTC;
  // Both ranges are zeroed first and the enables dropped afterwards; the DIG update position keeps
  // what the enable call wrote.
  REG_UPDATE_2(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_START_X, 0, MASTER_UPDATE_LOCK_DB_END_X, 0);
  REG_UPDATE_2(OTG_GLOBAL_CONTROL3, MASTER_UPDATE_LOCK_DB_START_Y, 0, MASTER_UPDATE_LOCK_DB_END_Y, 0);
  REG_UPDATE(OTG_GLOBAL_CONTROL2, GLOBAL_UPDATE_LOCK_EN, 0);
  REG_UPDATE(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_EN, 0);
}

void optc3_program_blank_color(timing_generator* tg, const tg_color* blank_color) {
  DECLARE_OPTC;
  REG_SET_3(OTG_BLANK_DATA_COLOR, 0, OTG_BLANK_DATA_COLOR_BLUE_CB, blank_color->color_b_cb,
            OTG_BLANK_DATA_COLOR_GREEN_Y, blank_color->color_g_y, OTG_BLANK_DATA_COLOR_RED_CR,
            blank_color->color_r_cr);
  // The main register takes the low ten bits of each component and this one the rest: 0xABC splits
  // into 0x2BC there and 2 here.
  REG_SET_3(OTG_BLANK_DATA_COLOR_EXT, 0, OTG_BLANK_DATA_COLOR_BLUE_CB_EXT, blank_color->color_b_cb >> 10,
            OTG_BLANK_DATA_COLOR_GREEN_Y_EXT, blank_color->color_g_y >> 10, OTG_BLANK_DATA_COLOR_RED_CR_EXT,
            blank_color->color_r_cr >> 10);
}

void optc3_set_dsc_config(timing_generator* tg, u32 optc_dsc_mode, u32 dsc_bytes_per_pixel, u32 dsc_slice_width) {
  DECLARE_OPTC;
  optc2_set_dsc_config(tg, optc_dsc_mode, dsc_bytes_per_pixel, dsc_slice_width);
  REG_UPDATE(OTG_VERT_SYNC_CONTROL, OTG_V_SYNC_MODE, 0);
}

void optc3_set_odm_bypass(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing) {
  DECLARE_OPTC;
  // The segment field holds the count minus one, so 0 means one input, taken from the OPP with
  // this OTG's number.
  REG_SET_5(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 0, OPTC_SEG0_SRC_SEL, optc1->base.inst,
            OPTC_SEG1_SRC_SEL, kNoSegment, OPTC_SEG2_SRC_SEL, kNoSegment, OPTC_SEG3_SRC_SEL, kNoSegment);
  REG_SET(OTG_H_TIMING_CNTL, 0, OTG_H_TIMING_DIV_MODE, optc1_is_two_pixels_per_container(dc_crtc_timing) ? 1 : 0);
  // An absent memory configuration register is skipped, as in ODM combine.
  if (REG(OPTC_MEMORY_CONFIG)) REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, 0);
  optc1->opp_count = 1;
}

void optc3_set_odm_combine(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing) {
  DECLARE_OPTC;
  // The segment width divides by the count: without a segment there is
  // nothing to combine, and the block is left as it was.
  if (opp_cnt <= 0) {
    WARN_ON_ONCE(true);
    return;
  }
  // A 3840 pixel line without borders gives 1920 for two OPPs and 960 for four; a remainder is
  // dropped.
  const u32 mpcc_hactive =
      (timing->h_addressable + timing->h_border_left + timing->h_border_right) / static_cast<u32>(opp_cnt);
  WARN_ON_ONCE(opp_cnt != 2 && opp_cnt != 4);
  if (opp_cnt == 2) {
    // Each OPP takes two memories.
    const u32 memory_mask = 0x3u << (opp_id[0] * 2) | 0x3u << (opp_id[1] * 2);
    // OPPs 0 and 1 give 0x3 | 0xC = 0xF, OPPs 2 and 3 give 0x30 | 0xC0 = 0xF0.
    if (REG(OPTC_MEMORY_CONFIG)) REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, memory_mask);
    REG_SET_3(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 1, OPTC_SEG0_SRC_SEL, opp_id[0],
              OPTC_SEG1_SRC_SEL, opp_id[1]);
  } else if (opp_cnt == 4) {
    // Each OPP takes one memory.
    u32 memory_mask = 0;
    // OPPs 0 to 3 give 0x1 | 0x4 | 0x10 | 0x40 = 0x55, the lower memory of each pair.
    for (int i = 0; i < 4; ++i) memory_mask |= 0x1u << (opp_id[i] * 2);
    if (REG(OPTC_MEMORY_CONFIG)) REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, memory_mask);
    REG_SET_5(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 3, OPTC_SEG0_SRC_SEL, opp_id[0],
              OPTC_SEG1_SRC_SEL, opp_id[1], OPTC_SEG2_SRC_SEL, opp_id[2], OPTC_SEG3_SRC_SEL, opp_id[3]);
  } else if (REG(OPTC_MEMORY_CONFIG)) {
    REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, 0);
  }
  REG_UPDATE(OPTC_WIDTH_CONTROL, OPTC_SEGMENT_WIDTH, mpcc_hactive);
  // Two segments give 1 and four give 3; bypass writes 1 to this same field for a two-pixel
  // container.
  REG_SET(OTG_H_TIMING_CNTL, 0, OTG_H_TIMING_DIV_MODE, opp_cnt - 1);
  optc1->opp_count = opp_cnt;
}

void optc3_tg_init(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE(OTG_DOUBLE_BUFFER_CONTROL, OTG_DRR_TIMING_DBUF_UPDATE_MODE, kDrrDbufModeFrame);
  optc1_clear_optc_underflow(tg);
}

void optc3_set_output_select(timing_generator* tg, u32 value) {
  DECLARE_OPTC;
  REG_UPDATE(OTG_CONTROL, OTG_OUT_MUX, value);
}

void optc3_set_drr_trigger_window(timing_generator* tg, u32 window_start, u32 window_end) {
  DECLARE_OPTC;
  REG_SET_2(OTG_DRR_TRIGGER_WINDOW, 0, OTG_DRR_TRIGGER_WINDOW_START_X, window_start, OTG_DRR_TRIGGER_WINDOW_END_X,
            window_end);
}

void optc3_set_vtotal_change_limit(timing_generator* tg, u32 limit) {
  DECLARE_OPTC;
  REG_SET(OTG_DRR_V_TOTAL_CHANGE, 0, OTG_DRR_V_TOTAL_CHANGE_LIMIT, limit);
}

void dcn30_timing_generator_init(optc* optc1) {
  optc1->base.funcs = &dcn30_tg_funcs;
  // A mask that starts at bit 0 equals the field's largest value, and one more is the limit for a
  // field storing the total minus one: a mask of 0x7FFF would allow 32768. tg_mask must be filled
  // and stored before this runs.
  optc1->max_h_total = optc1->tg_mask->OTG_H_TOTAL + 1;
  optc1->max_v_total = optc1->tg_mask->OTG_V_TOTAL + 1;
  optc1->min_h_blank = 32;
  optc1->min_v_blank = 3;
  optc1->min_v_blank_interlace = 5;
  optc1->min_h_sync_width = 4;
  optc1->min_v_sync_width = 1;
}

}  // namespace orv
