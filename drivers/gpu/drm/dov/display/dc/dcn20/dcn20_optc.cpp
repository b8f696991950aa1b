// DCN 2.0 output timing controller operations and its register tables.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/optc_timing_access.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Implements timing generator operations for update locking, trigger, CRC, DSC, combining two OPPs
// on one OTG (ODM) and aligning the vertical blanks of two OTGs. optc2_construct installs
// dcn20_tg_funcs, which fills the remaining slots with optc1_ functions. Register numbers, shifts
// and masks come from tables filled by the two init functions, and these must be in place before
// an operation runs. optc2_set_odm_bypass and optc2_set_odm_combine record opp_count, which
// optc2_lock_doublebuffer_enable later uses to scale its lock position.
#define CTX optc1->base.ctx
// Register access goes through whatever the local optc1 points to at that moment.
// optc2_align_vblanks depends on this to switch between two OTGs.
#define REG(reg) optc1->tg_regs->reg
// The reg argument is ignored: shift and mask are looked up by field name alone, so a field name
// stands for one layout in whichever register it is used.
#define FN(reg, field) optc1->tg_shift->field, optc1->tg_mask->field
#define DECLARE_OPTC optc* optc1 = DCN10TG_FROM_TG(tg)

namespace {
constexpr u32 kOtgTrigSourceManualDcn20 = 21;  // trigger source: the manual trigger register
// optc2_set_odm_bypass writes this value and optc2_get_optc_source recognises it on readback, so
// the two must agree.
constexpr u32 kNoSegment = 0xF;                 // segment 1 source: none
}  // namespace

void dcn20_optc_regs_init(dcn_optc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// The register list applies this macro once per register. A register added to the list is filled
// in here without further code.
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::otg_reg(seg2, inst, off);
  ORV_DCN20_OPTC_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_optc_shift_mask_init(dcn_optc_shift* shift, dcn_optc_mask* mask) {
  *shift = {};
  *mask = {};
// Each list entry supplies a field's shift and mask together, which keeps the two tables in step.
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_OPTC_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

bool optc2_enable_crtc(timing_generator* tg) {
  DECLARE_OPTC;
  // Segment 0 is fed from the OPP with the same instance number as this OTG.
  REG_UPDATE(OPTC_DATA_SOURCE_SELECT, OPTC_SEG0_SRC_SEL, optc1->base.inst);
  // The VTG is enabled before the OTG master enable below; keep this order.
  REG_UPDATE(CONTROL, VTG0_ENABLE, 1);
  reg_sequence_start_gather(CTX);
  // Gathered, executed and waited for, so the enable has been carried out by the time the function
  // returns.
  REG_UPDATE_2(OTG_CONTROL, OTG_DISABLE_POINT_CNTL, 3, OTG_MASTER_EN, 1);
  reg_sequence_start_execute(CTX);
  reg_sequence_wait_done(CTX);
  return true;
}

// Undoes optc2_lock_doublebuffer_enable: the position and the global lock are cleared first and
// the double-buffer enable last.
void optc2_lock_doublebuffer_disable(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE_2(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_X, 0, MASTER_UPDATE_LOCK_DB_Y, 0);
  REG_UPDATE_2(OTG_GLOBAL_CONTROL2, GLOBAL_UPDATE_LOCK_EN, 0, DIG_UPDATE_LOCATION, 0);
  REG_UPDATE(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_EN, 0);
}

// Places the lock point just ahead of vertical blank, using the blank start values currently
// programmed. The timing must therefore be set before this is called.
void optc2_lock_doublebuffer_enable(timing_generator* tg) {
  DECLARE_OPTC;
  u32 v_blank_start = 0, h_blank_start = 0;
  REG_UPDATE(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_EN, 1);
  REG_UPDATE_2(OTG_GLOBAL_CONTROL2, GLOBAL_UPDATE_LOCK_EN, 1, DIG_UPDATE_LOCATION, 20);
  REG_GET(OTG_V_BLANK_START_END, OTG_V_BLANK_START, &v_blank_start);
  REG_GET(OTG_H_BLANK_START_END, OTG_H_BLANK_START, &h_blank_start);
  // opp_count is 1 or the ODM segment count, never 0 once constructed.
  const u32 opp = optc1->opp_count > 0 ? static_cast<u32>(optc1->opp_count) : 1u;
  // With h_blank_start 2121 and two OPPs, X is (2121 - 201) / 2 = 960, as each segment covers half
  // the line. The arithmetic is unsigned, so h_blank_start must be at least 201 and v_blank_start
  // at least 1.
  REG_UPDATE_2(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_X, (h_blank_start - 200 - 1) / opp,
               MASTER_UPDATE_LOCK_DB_Y, v_blank_start - 1);
}

void optc2_triplebuffer_lock(timing_generator* tg) {
  DECLARE_OPTC;
  // Selects this OTG's own lock first, because optc2_align_vblanks can point the selection at
  // another OTG.
  REG_SET(OTG_GLOBAL_CONTROL0, 0, OTG_MASTER_UPDATE_LOCK_SEL, optc1->base.inst);
  REG_SET(OTG_VUPDATE_KEEPOUT, 0, MASTER_UPDATE_LOCK_VUPDATE_KEEPOUT_EN, 1);
  REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 1);
  // Waits until the hardware reports the lock as held, since a write made earlier could still slip
  // into the current frame. The FPGA environment skips the wait.
  if (CTX->dce_environment != DCE_ENV_FPGA_MAXIMUS) REG_WAIT(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, 1, 1, 10);
}

void optc2_triplebuffer_unlock(timing_generator* tg) {
  DECLARE_OPTC;
  // The lock is released before the keepout is lifted, the reverse of the order in
  // optc2_triplebuffer_lock.
  REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 0);
  REG_SET(OTG_VUPDATE_KEEPOUT, 0, MASTER_UPDATE_LOCK_VUPDATE_KEEPOUT_EN, 0);
}

// What is returned through refresh_rate is the vertical total last used by DRR, in lines, and not
// a rate. The result is always true.
bool optc2_get_last_used_drr_vtotal(timing_generator* tg, u32* refresh_rate) {
  DECLARE_OPTC;
  REG_GET(OTG_DRR_CONTROL, OTG_V_TOTAL_LAST_USED_BY_DRR, refresh_rate);
  return true;
}

// Routes this OTG to writeback pipe 0 or 1; any other pipe number changes nothing.
void optc2_set_dwb_source(timing_generator* tg, u32 dwb_pipe_inst) {
  DECLARE_OPTC;
  if (dwb_pipe_inst == 0)
    REG_UPDATE(DWB_SOURCE_SELECT, OPTC_DWB0_SOURCE_SELECT, optc1->base.inst);
  else if (dwb_pipe_inst == 1)
    REG_UPDATE(DWB_SOURCE_SELECT, OPTC_DWB1_SOURCE_SELECT, optc1->base.inst);
}

// The segment field holds the count minus one, so 1 means two OPPs and 0 means one. src_opp_id_1
// is filled in either way and names an OPP only when the count comes out as 2.
void optc2_get_optc_source(timing_generator* tg, u32* num_of_src_opp, u32* src_opp_id_0, u32* src_opp_id_1) {
  DECLARE_OPTC;
  u32 num_of_input_segments = 0;
  REG_GET_3(OPTC_DATA_SOURCE_SELECT, OPTC_NUM_OF_INPUT_SEGMENT, &num_of_input_segments, OPTC_SEG0_SRC_SEL,
            src_opp_id_0, OPTC_SEG1_SRC_SEL, src_opp_id_1);
  *num_of_src_opp = num_of_input_segments == 1 ? 2 : 1;
  // A second segment without a source is no second OPP.
  if (*src_opp_id_1 == kNoSegment) *num_of_src_opp = 1;
}

bool optc2_configure_crc(timing_generator* tg, const crc_params* params) {
  DECLARE_OPTC;
  // The DSC and ODM modes are written before optc1_configure_crc, which handles the rest and
  // supplies the return value.
  REG_SET_2(OTG_CRC_CNTL2, 0, OTG_CRC_DSC_MODE, params->dsc_mode ? 1 : 0, OTG_CRC_DATA_STREAM_COMBINE_MODE,
            params->odm_mode ? 1 : 0);
  return optc1_configure_crc(tg, params);
}

void optc2_program_manual_trigger(timing_generator* tg) {
  DECLARE_OPTC;
  REG_SET(OTG_TRIGA_MANUAL_TRIG, 0, OTG_TRIGA_MANUAL_TRIG, 1);
}

// Makes this OTG's manual trigger register the source of trigger A, on the rising edge and without
// delay, and clears any trigger left over. optc2_program_manual_trigger then fires it.
void optc2_setup_manual_trigger(timing_generator* tg) {
  DECLARE_OPTC;
  REG_SET_8(OTG_TRIGA_CNTL, 0, OTG_TRIGA_SOURCE_SELECT, kOtgTrigSourceManualDcn20, OTG_TRIGA_SOURCE_PIPE_SELECT,
            optc1->base.inst, OTG_TRIGA_RISING_EDGE_DETECT_CNTL, 1, OTG_TRIGA_FALLING_EDGE_DETECT_CNTL, 0,
            OTG_TRIGA_POLARITY_SELECT, 0, OTG_TRIGA_FREQUENCY_SELECT, 0, OTG_TRIGA_DELAY, 0, OTG_TRIGA_CLEAR, 1);
}

// The mode and slice width are field updates because their registers hold other settings;
// optc2_set_odm_combine, for one, keeps the segment width in OPTC_WIDTH_CONTROL.
void optc2_set_dsc_config(timing_generator* tg, u32 optc_dsc_mode, u32 dsc_bytes_per_pixel, u32 dsc_slice_width) {
  DECLARE_OPTC;
  REG_UPDATE(OPTC_DATA_FORMAT_CONTROL, OPTC_DSC_MODE, optc_dsc_mode);
  REG_SET(OPTC_BYTES_PER_PIXEL, 0, OPTC_DSC_BYTES_PER_PIXEL, dsc_bytes_per_pixel);
  REG_UPDATE(OPTC_WIDTH_CONTROL, OPTC_DSC_SLICE_WIDTH, dsc_slice_width);
}

void optc2_set_gsl(timing_generator* tg, const gsl_params* params) {
  DECLARE_OPTC;
  REG_UPDATE_5(OTG_GSL_CONTROL, OTG_GSL0_EN, params->gsl0_en, OTG_GSL1_EN, params->gsl1_en, OTG_GSL2_EN,
               params->gsl2_en, OTG_GSL_MASTER_EN, params->gsl_master_en, OTG_GSL_MASTER_MODE,
               params->gsl_master_mode);
}

// Groups count from 1 while the fields count from 0, so group 1 sets the GSL0 source. Other
// numbers, 0 included, are ignored.
void optc2_set_gsl_source_select(timing_generator* tg, int group_idx, u32 gsl_ready_signal) {
  DECLARE_OPTC;
  switch (group_idx) {
    case 1: REG_UPDATE(OTG_GSL_SOURCE_SELECT, OTG_GSL0_READY_SOURCE_SEL, gsl_ready_signal); break;
    case 2: REG_UPDATE(OTG_GSL_SOURCE_SELECT, OTG_GSL1_READY_SOURCE_SEL, gsl_ready_signal); break;
    case 3: REG_UPDATE(OTG_GSL_SOURCE_SELECT, OTG_GSL2_READY_SOURCE_SEL, gsl_ready_signal); break;
    default: break;
  }
}


bool optc2_is_two_pixels_per_container(const dc_crtc_timing* timing) {
  return optc1_is_two_pixels_per_container(timing);
}

// Returns the OTG to a single OPP: one segment, fed by the OPP of its own instance, with no second
// source and no memory selected.
void optc2_set_odm_bypass(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing) {
  DECLARE_OPTC;
  REG_SET_3(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 0, OPTC_SEG0_SRC_SEL, optc1->base.inst,
            OPTC_SEG1_SRC_SEL, kNoSegment);
  // Clears the whole register first, so nothing but the divide-by-two bit can remain set from an
  // earlier mode.
  REG_WRITE(OTG_H_TIMING_CNTL, 0);
  REG_UPDATE(OTG_H_TIMING_CNTL, OTG_H_TIMING_DIV_BY2, optc1_is_two_pixels_per_container(dc_crtc_timing) ? 1 : 0);
  REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, 0);
  optc1->opp_count = 1;
}

void optc2_set_odm_combine(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing) {
  DECLARE_OPTC;
  WARN_ON_ONCE(opp_cnt != 2);
  // The table gives two segments; a caller that passes fewer leaves the
  // block as it was rather than reading past its list.
  if (opp_cnt < 2) return;
  // The width of one segment, borders included: 3840 active pixels without borders give 1920 for
  // each of two OPPs.
  const u32 mpcc_hactive =
      (timing->h_addressable + timing->h_border_left + timing->h_border_right) / static_cast<u32>(opp_cnt);
  // Each OPP owns two adjacent bits: OPPs 0 and 1 give 0x3 | 0xC = 0xF, OPPs 2 and 3 give 0x30 |
  // 0xC0 = 0xF0.
  const u32 memory_mask = 0x3u << (opp_id[0] * 2) | 0x3u << (opp_id[1] * 2);
  // A register number of 0 means the table has no such register, and the write is skipped.
  if (REG(OPTC_MEMORY_CONFIG)) REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, memory_mask);
  REG_SET_3(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 1, OPTC_SEG0_SRC_SEL, opp_id[0],
            OPTC_SEG1_SRC_SEL, opp_id[1]);
  REG_UPDATE(OPTC_WIDTH_CONTROL, OPTC_SEGMENT_WIDTH, mpcc_hactive);
  REG_SET(OTG_H_TIMING_CNTL, 0, OTG_H_TIMING_DIV_BY2, 1);
  // Recorded last, for optc2_lock_doublebuffer_enable to divide its X position by.
  optc1->opp_count = opp_cnt;
}


// Stops the slave OTG, works out the master position one slave line before the master's vertical
// blank, and restarts the slave under the master's update lock so that it starts there. The locks
// are restored afterwards.
void optc2_align_vblanks(timing_generator* master_optc, timing_generator* slave_optc, u32 master_pixel_clock_100Hz,
                         u32 slave_pixel_clock_100Hz, u8 master_clock_divider, u8) {
  optc* optc1 = DCN10TG_FROM_TG(slave_optc);
  optc* master = DCN10TG_FROM_TG(master_optc);
  u32 slave_h_total = 0, master_lock = 0, master_v_blank = 0, master_h_total = 0;
  // The alignment divides by the slave's clock and the master's divider;
  // without them there is nothing to align to and neither OTG is touched.
  if (slave_pixel_clock_100Hz == 0 || master_clock_divider == 0) {
    WARN_ON_ONCE(true);
    return;
  }

  REG_UPDATE(OTG_CONTROL, OTG_MASTER_EN, 0);
  // The slave must really have stopped before it is put under the master's lock.
  REG_WAIT(OTG_CONTROL, OTG_CURRENT_MASTER_EN_STATE, 0, 10, 5000);
  REG_GET(OTG_H_TOTAL, OTG_H_TOTAL, &slave_h_total);
  // From here the slave follows the master's update lock, so enabling it later takes effect only
  // when that lock is released.
  REG_SET(OTG_GLOBAL_CONTROL0, 0, OTG_MASTER_UPDATE_LOCK_SEL, master->base.inst);

  {
    optc* s = optc1;
    // Pointing optc1 at the master makes the register macros act on it; s brings the slave back at
    // the end of the block.
    optc1 = master;
    // The master's lock state is saved so it can be put back at the end, then the lock is opened.
    REG_GET(OTG_MASTER_UPDATE_LOCK, OTG_MASTER_UPDATE_LOCK, &master_lock);
    REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 0);
    REG_GET(OTG_V_BLANK_START_END, OTG_V_BLANK_START, &master_v_blank);
    REG_GET(OTG_H_TOTAL, OTG_H_TOTAL, &master_h_total);
    optc1 = s;
  }

  // Integer arithmetic in units of 1/10000 line.  A master whose total
  // register reads 0 (never programmed) gives no line length to align to:
  // the slave is restarted unaligned and both locks are put back.
  const u64 p = 10000;
  if (master_h_total == 0) {
    WARN_ON_ONCE(true);
    REG_UPDATE(OTG_CONTROL, OTG_MASTER_EN, 1);
    {
      optc* s = optc1;
      optc1 = master;
      REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, master_lock);
      optc1 = s;
    }
    REG_SET(OTG_GLOBAL_CONTROL0, 0, OTG_MASTER_UPDATE_LOCK_SEL, optc1->base.inst);
    return;
  }
  // Length of one slave line in master lines, times 10000. Slave total 2200 at 1485000 and master
  // total 4000 at 4050000 give 15000, or 1.5 lines. p is 64-bit so that the product does not
  // overflow 32 bits.
  const u64 L = p * slave_h_total * master_pixel_clock_100Hz / master_h_total / slave_pixel_clock_100Hz;
  const u64 XY = L / p;
  // Continuing with L = 15000, XY is 1, and a master blank start of 2160 gives Y = 2158.
  const u32 Y = master_v_blank - static_cast<u32>(XY) - 1;
  const u32 X = static_cast<u32>(((XY + 1) * p - L) * master_h_total / (p * master_clock_divider));

  {
    optc* s = optc1;
    optc1 = master;
    REG_UPDATE(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_EN, 1);
    REG_UPDATE_2(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_X, X, MASTER_UPDATE_LOCK_DB_Y, Y);
    // The master has to hold the lock before the slave is enabled, otherwise the slave would start
    // at once instead of at X, Y.
    REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 1);
    REG_WAIT(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, 1, 1, 10);
    optc1 = s;
  }

  REG_UPDATE(OTG_CONTROL, OTG_MASTER_EN, 1);
  {
    optc* s = optc1;
    optc1 = master;
    // Requests the release; with the double-buffered position enabled it happens when the master
    // reaches X, Y, and that lets the slave start.
    REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 0);
    optc1 = s;
  }
  // The position must stay programmed until the slave is seen running; only then can it be cleared
  // below.
  REG_WAIT(OTG_CONTROL, OTG_CURRENT_MASTER_EN_STATE, 1, 10, 5000);
  {
    optc* s = optc1;
    optc1 = master;
    REG_UPDATE(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_EN, 0);
    REG_UPDATE_2(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_X, 0, MASTER_UPDATE_LOCK_DB_Y, 0);
    REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, master_lock);
    optc1 = s;
  }
  // Gives the slave back its own update lock.
  REG_SET(OTG_GLOBAL_CONTROL0, 0, OTG_MASTER_UPDATE_LOCK_SEL, optc1->base.inst);
}

namespace {

constexpr timing_generator_funcs dcn20_tg_funcs = {
    .validate_timing = optc1_validate_timing,
    .program_timing = optc1_program_timing,
    .setup_vertical_interrupt0 = optc1_setup_vertical_interrupt0,
    .setup_vertical_interrupt1 = optc1_setup_vertical_interrupt1,
    .setup_vertical_interrupt2 = optc1_setup_vertical_interrupt2,
    .enable_crtc = optc2_enable_crtc,
    .disable_crtc = optc1_disable_crtc,
    .is_counter_moving = optc1_is_counter_moving,
    .get_position = optc1_get_position,
    .get_vblank_counter = optc1_get_vblank_counter,
    .get_crtc_scanoutpos = optc1_get_crtc_scanoutpos,
    .get_otg_active_size = optc1_get_otg_active_size,
    .set_early_control = optc1_set_early_control,
    .wait_for_state = optc1_wait_for_state,
    .set_blank = optc1_set_blank,
    .is_blanked = optc1_is_blanked,
    .program_blank_color = optc1_program_blank_color,
    .did_triggered_reset_occur = optc1_did_triggered_reset_occur,
    .unlock = optc1_unlock,
    .lock = optc1_lock,
    .lock_doublebuffer_disable = optc2_lock_doublebuffer_disable,
    .lock_doublebuffer_enable = optc2_lock_doublebuffer_enable,
    .triplebuffer_unlock = optc2_triplebuffer_unlock,
    .triplebuffer_lock = optc2_triplebuffer_lock,
    .enable_reset_trigger = optc1_enable_reset_trigger,
    .enable_crtc_reset = optc1_enable_crtc_reset,
    .disable_reset_trigger = optc1_disable_reset_trigger,
    .set_drr = optc1_set_drr,
    .get_last_used_drr_vtotal = optc2_get_last_used_drr_vtotal,
    .set_static_screen_control = optc1_set_static_screen_control,
    .program_global_sync = optc1_program_global_sync,
    .enable_optc_clock = optc1_enable_optc_clock,
    .program_stereo = optc1_program_stereo,
    .is_stereo_left_eye = optc1_is_stereo_left_eye,
    .set_blank_data_double_buffer = optc1_set_blank_data_double_buffer,
    .tg_init = optc1_tg_init,
    .is_tg_enabled = optc1_is_tg_enabled,
    .is_optc_underflow_occurred = optc1_is_optc_underflow_occurred,
    .clear_optc_underflow = optc1_clear_optc_underflow,
    .set_dwb_source = optc2_set_dwb_source,
    .get_optc_source = optc2_get_optc_source,
    .configure_crc = optc2_configure_crc,
    .get_crc = optc1_get_crc,
    .program_manual_trigger = optc2_program_manual_trigger,
    .setup_manual_trigger = optc2_setup_manual_trigger,
    .get_hw_timing = optc1_get_hw_timing,
    .set_vtg_params = optc1_set_vtg_params,
    .set_dsc_config = optc2_set_dsc_config,
    .set_odm_bypass = optc2_set_odm_bypass,
    .set_odm_combine = optc2_set_odm_combine,
    .set_gsl = optc2_set_gsl,
    .set_gsl_source_select = optc2_set_gsl_source_select,
    .align_vblanks = optc2_align_vblanks,
};

}  // namespace

// Reads the mask table, so tg_mask must be set and filled before this is called.
void optc2_construct(optc* optc1) {
  optc1->base.funcs = &dcn20_tg_funcs;
  // The field holds the total minus one, so its largest value plus one is the limit: a mask of
  // 0x7FFF would allow 32768. This works because the mask starts at bit 0.
  optc1->max_h_total = optc1->tg_mask->OTG_H_TOTAL + 1;
  optc1->max_v_total = optc1->tg_mask->OTG_V_TOTAL + 1;
  optc1->min_h_blank = 32;
  optc1->min_v_blank = 3;
  optc1->min_v_blank_interlace = 5;
  optc1->min_h_sync_width = 4;
  optc1->min_v_sync_width = 1;
}

}  // namespace orv
