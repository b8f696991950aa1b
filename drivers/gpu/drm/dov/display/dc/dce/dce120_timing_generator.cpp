// The DCE 12.0 timing generator.
#include "drivers/gpu/drm/dov/display/dc/dce/dce120_timing_generator.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"

namespace orv {

namespace d12 = regs::dce12;

// Drives a DCE 12.0 display timing generator through a function table that the constructor
// installs in each generator. Callers enter through that table. Some entries forward to the shared
// dce110 code, while swap lock, refresh range and test patterns, among others, build register
// values here. Those values are made with setf and sent through rd and wr, with creg turning a
// controller 0 register number into this controller's own. Construction has to come first, because
// the helpers depend on the generator's context.
const s32 dce120_tg_crtc_offsets[6] = {0x0, 0x200, 0x400, 0x600, 0x800, 0xA00};
// Offsets step by 0x200, so controller 5 sits at 5 * 0x200 = 0xA00; a register header with another
// last offset stops the build.
static_assert(d12::CRTC_OFFSETS[5] == 0xA00);

// DCE 12.0 has no count control, second reset control, GSL master select
// or DMIF pipe arbitration among the generator's registers.
const dce_tg_reg_map dce120_tg_reg_map = {
    .gsl_window = d12::mmCRTC0_CRTC_GSL_WINDOW,
    .gsl_control = d12::mmCRTC0_CRTC_GSL_CONTROL,
    .h_total = d12::mmCRTC0_CRTC_H_TOTAL,
    .h_blank_start_end = d12::mmCRTC0_CRTC_H_BLANK_START_END,
    .v_total = d12::mmCRTC0_CRTC_V_TOTAL,
    .v_total_min = d12::mmCRTC0_CRTC_V_TOTAL_MIN,
    .v_total_max = d12::mmCRTC0_CRTC_V_TOTAL_MAX,
    .v_total_control = d12::mmCRTC0_CRTC_V_TOTAL_CONTROL,
    .v_blank_start_end = d12::mmCRTC0_CRTC_V_BLANK_START_END,
    .v_sync_a_cntl = d12::mmCRTC0_CRTC_V_SYNC_A_CNTL,
    .trigb_cntl = d12::mmCRTC0_CRTC_TRIGB_CNTL,
    .force_count_now_cntl = d12::mmCRTC0_CRTC_FORCE_COUNT_NOW_CNTL,
    .count_reset = 0,
    .crtc_control = d12::mmCRTC0_CRTC_CONTROL,
    .blank_control = d12::mmCRTC0_CRTC_BLANK_CONTROL,
    .status = d12::mmCRTC0_CRTC_STATUS,
    .status_position = d12::mmCRTC0_CRTC_STATUS_POSITION,
    .nom_vert_position = d12::mmCRTC0_CRTC_NOM_VERT_POSITION,
    .frame_count = d12::mmCRTC0_CRTC_STATUS_FRAME_COUNT,
    .count_control = 0,
    .start_line_control = d12::mmCRTC0_CRTC_START_LINE_CONTROL,
    .double_buffer_control = d12::mmCRTC0_CRTC_DOUBLE_BUFFER_CONTROL,
    .test_pattern_control = d12::mmCRTC0_CRTC_TEST_PATTERN_CONTROL,
    .test_pattern_parameters = d12::mmCRTC0_CRTC_TEST_PATTERN_PARAMETERS,
    .test_pattern_color = d12::mmCRTC0_CRTC_TEST_PATTERN_COLOR,
    .master_update_lock = d12::mmCRTC0_CRTC_MASTER_UPDATE_LOCK,
    .master_update_mode = d12::mmCRTC0_CRTC_MASTER_UPDATE_MODE,
    .overscan_color = d12::mmCRTC0_CRTC_OVERSCAN_COLOR,
    .blank_data_color = d12::mmCRTC0_CRTC_BLANK_DATA_COLOR,
    .black_color = d12::mmCRTC0_CRTC_BLACK_COLOR,
    .vertical_interrupt0_position = d12::mmCRTC0_CRTC_VERTICAL_INTERRUPT0_POSITION,
    .crc_cntl = d12::mmCRTC0_CRTC_CRC_CNTL,
    .crc_window = {d12::mmCRTC0_CRTC_CRC0_WINDOWA_X_CONTROL, d12::mmCRTC0_CRTC_CRC0_WINDOWA_Y_CONTROL,
                   d12::mmCRTC0_CRTC_CRC0_WINDOWB_X_CONTROL, d12::mmCRTC0_CRTC_CRC0_WINDOWB_Y_CONTROL},
    .crc_data_rg = d12::mmCRTC0_CRTC_CRC0_DATA_RG,
    .crc_data_b = d12::mmCRTC0_CRTC_CRC0_DATA_B,
    .static_screen_control = d12::mmCRTC0_CRTC_STATIC_SCREEN_CONTROL,
    .dcp_gsl_control = d12::mmDCP0_DCP_GSL_CONTROL,
    .gsl_master_select = 0,
    .pipe_arbitration = 0,
};

namespace {

// A width of 32 is handled apart because shifting a 32-bit one by 32 is undefined. For example,
// fmask(4, 16) gives 0xFFFF0.
inline u32 fmask(u32 shift, u32 width) { return (width >= 32 ? ~0u : ((1u << width) - 1)) << shift; }
// The value is masked after the shift, so excess high bits are dropped instead of spilling into
// the next field: setf(0, 0, 14, 0x4001) gives 1.
inline u32 setf(u32 v, u32 shift, u32 width, u32 value) {
  const u32 m = fmask(shift, width);
  return (v & ~m) | ((value << shift) & m);
}

u32 rd(timing_generator* tg, u32 reg) { return dm_read_reg(tg->ctx, reg, "dce120_tg"); }
void wr(timing_generator* tg, u32 reg, u32 v) { dm_write_reg(tg->ctx, reg, v, "dce120_tg"); }
// This controller's register.
u32 creg(timing_generator* tg, u32 instance0) { return dce110_tg_reg(DCE110TG_FROM_TG(tg), instance0); }
// Read, replace one field, write.
void update(timing_generator* tg, u32 reg, u32 shift, u32 width, u32 value) {
  // Two separate accesses. To change several fields of one register together, build the value with
  // setf and write it once.
  wr(tg, reg, setf(rd(tg, reg), shift, width, value));
}

}  // namespace

// Declared early because the constructor takes its address. The extern also gives the const table
// external linkage, which a namespace-scope const lacks by default.
extern const timing_generator_funcs dce120_tg_funcs;

// The offsets are copied, so the caller's struct may go away afterwards, whereas ctx is kept as a
// pointer and must outlive the generator's use.
void dce120_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                       const dce110_timing_generator_offsets* offsets) {
  tg110->base.funcs = &dce120_tg_funcs;
  tg110->base.ctx = ctx;
  tg110->base.bp = ctx ? ctx->dc_bios : nullptr;
  tg110->base.inst = int(instance);
  tg110->offsets = *offsets;
  // Ids count from one and instances from zero, so instance 0 becomes controller 1. The BIOS call
  // and the VGA lookup use the id.
  tg110->controller_id = instance + 1;
  // The limit is 2^14. The refresh limits in set_drr store a total less one in 14 bits, so 16384
  // goes in as 16383 and just fits.
  tg110->max_h_total = 16384;
  tg110->max_v_total = 16384;
  tg110->min_h_blank = 32;
  tg110->min_h_front_porch = 0;
  tg110->min_h_back_porch = 0;
  tg110->min_h_sync_width = 4;
  tg110->min_v_sync_width = 1;
  tg110->min_v_blank = 3;
  tg110->regs = &dce120_tg_reg_map;
}

bool dce120_timing_generator_validate_timing(timing_generator* tg, const dc_crtc_timing* timing) {
  if (!dce110_timing_generator_validate_timing(tg, timing, SIGNAL_TYPE_NONE)) return false;
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  // Adding in 64 bits keeps large border values from wrapping round to a small, acceptable sum.
  const u64 v_active = u64(timing->v_addressable) + timing->v_border_top + timing->v_border_bottom;
  // Has to come before the subtraction, which is unsigned and would turn an oversized active area
  // into a huge blank that passes.
  if (v_active > timing->v_total) return false;
  u64 v_blank = timing->v_total - v_active;
  // Interlaced timings count the blank twice: two blank lines become 4 and pass the minimum of 3,
  // while a progressive timing with two fails.
  if (timing->flags.INTERLACE) v_blank *= 2;
  if (v_blank < tg110->min_v_blank) return false;
  if (timing->h_sync_width < tg110->min_h_sync_width || timing->v_sync_width < tg110->min_v_sync_width)
    return false;
  return true;
}

// Five parameters are accepted only to match the function table's signature. use_vbios picks one
// of two shared routines, and just that one runs.
void dce120_tg_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                              int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                              bool use_vbios) {
  (void)vready_offset, (void)vstartup_start, (void)vupdate_offset, (void)vupdate_width, (void)signal;
  // The horizontal-count-by-two flag reaches the hardware through the BIOS
  // record; the generator has no count control of its own here.
  if (use_vbios)
    dce110_tg_program_timing_vbios(tg, timing, false);
  else
    dce110_timing_generator_program_blanking(tg, timing);
}

// Clears the update mode and lock fields before asking the BIOS to turn the controller on. A false
// return does not put those fields back.
bool dce120_timing_generator_enable_crtc(timing_generator* tg) {
  const dce_tg_reg_map& m = dce120_tg_reg_map;
  update(tg, creg(tg, m.master_update_mode), 0, 3, 0);
  update(tg, creg(tg, m.master_update_lock), 16, 1, 0);
  dc_bios* bp = tg->bp;
  if (!bp || !bp->funcs || !bp->funcs->enable_crtc) return false;
  return bp->funcs->enable_crtc(bp, DCE110TG_FROM_TG(tg)->controller_id, true) == BP_RESULT_OK;
}

// Like the other plain forwarders below, this adds no checks or state, so a change in the dce110
// routine reaches this generation too.
void dce120_timing_generator_get_crtc_position(timing_generator* tg, crtc_position* position) {
  dce110_timing_generator_get_position(tg, position);
}

u32 dce120_timing_generator_get_vblank_counter(timing_generator* tg) {
  return dce110_timing_generator_get_vblank_counter(tg);
}

void dce120_timing_generator_get_crtc_scanoutpos(timing_generator* tg, u32* v_blank_start, u32* v_blank_end,
                                                 u32* h_position, u32* v_position) {
  dce110_timing_generator_get_crtc_scanoutpos(tg, v_blank_start, v_blank_end, h_position, v_position);
}

void dce120_timing_generator_set_early_control(timing_generator* tg, u32 early_cntl) {
  dce110_timing_generator_set_early_control(tg, early_cntl);
}

void dce120_timing_generator_wait_for_state(timing_generator* tg, enum crtc_state state) {
  dce110_tg_wait_for_state(tg, state);
}

void dce120_tg_set_blank(timing_generator* tg, bool enable_blanking) { dce110_tg_set_blank(tg, enable_blanking); }

bool dce120_tg_is_blanked(timing_generator* tg) { return dce110_tg_is_blanked(tg); }

void dce120_timing_generator_set_overscan_color_black(timing_generator* tg, const tg_color* color) {
  dce110_timing_generator_set_overscan_color_black(tg, color);
}

void dce120_timing_generator_program_blank_color(timing_generator* tg, const tg_color* black_color) {
  dce110_timing_generator_program_blank_color(tg, black_color);
}

void dce120_tg_set_colors(timing_generator* tg, const tg_color* blank_color, const tg_color* overscan_color) {
  dce110_tg_set_colors(tg, blank_color, overscan_color);
}

void dce120_timing_generator_disable_vga(timing_generator* tg) {
  u32 id = DCE110TG_FROM_TG(tg)->controller_id;
  // Keeps the table index within 0 to 5: an id of 0 or 7 falls back to controller 1, entry 0.
  if (id < 1 || id > 6) id = 1;
  const u32 reg = d12::VGA_CONTROL[id - 1];
  wr(tg, reg, rd(tg, reg) & ~(0x1u | 0x100u | 0x200u | 0x10000u));
}

bool dce120_timing_generator_did_triggered_reset_occur(timing_generator* tg) {
  return dce110_timing_generator_did_triggered_reset_occur(tg);
}

void dce120_timing_generator_setup_global_swap_lock(timing_generator* tg, const void* gsl_params) {
  const dce_tg_reg_map& m = dce120_tg_reg_map;
  const dcp_gsl_params* gsl = static_cast<const dcp_gsl_params*>(gsl_params);
  // Read back from the hardware, so the timing has to be programmed before the swap lock is set
  // up.
  const u32 v_total = rd(tg, creg(tg, m.v_total)) & 0x3FFF;
  wr(tg, creg(tg, m.gsl_window), 0);
  const u32 dcp = creg(tg, m.dcp_gsl_control);
  u32 v = rd(tg, dcp);
  v = setf(v, 0, 1, 1);
  // With a gsl_master of 2, instance 2 gets a 1 here and the other instances get 0.
  v = setf(v, 20, 1, tg->inst == gsl->gsl_master ? 1 : 0);
  v = setf(v, 4, 16, 2);
  v = setf(v, 28, 4, 6);
  v = setf(v, 24, 2, 0);
  v = setf(v, 27, 1, 1);
  wr(tg, dcp, v);
  // Built from zero, so bits outside both fields are cleared. A total register reading 1124 puts
  // 1121 in bits 0-13 and 4 in bits 16-20, giving 0x40461.
  wr(tg, creg(tg, m.gsl_control), setf(setf(0, 0, 14, v_total - 3), 16, 5, 4));
}

// Writes whole values without reading first. The first, 0x60000020, keeps the setup's 2 at bit 4
// and 6 at bit 28 but clears bits 0, 20 and 27. The second zeroes the low line field and takes the
// field at bit 16 from 4 to 2.
void dce120_timing_generator_tear_down_global_swap_lock(timing_generator* tg) {
  const dce_tg_reg_map& m = dce120_tg_reg_map;
  wr(tg, creg(tg, m.dcp_gsl_control), 2u << 4 | 6u << 28);
  wr(tg, creg(tg, m.gsl_control), 2u << 16);
}

void dce120_timing_generator_enable_reset_trigger(timing_generator* tg, int source_tg_inst) {
  dce110_timing_generator_enable_reset_trigger(tg, source_tg_inst);
}

void dce120_timing_generator_disable_reset_trigger(timing_generator* tg) {
  dce110_timing_generator_disable_reset_trigger(tg);
}

void dce120_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                     const dc_crtc_timing* timing) {
  // Lines from the start of sync to active video, at most 10 (a timing
  // whose porches do not fit wraps and is cut to the limit as well).
  u32 lines = timing->v_total - timing->v_addressable - timing->v_border_bottom - timing->v_front_porch;
  // A total of 1125 with 1080 active lines, a front porch of 4 and no borders leaves 41, cut to
  // 10; a remainder of 6 stays 6.
  if (lines > 10) lines = 10;
  const u32 reg = creg(tg, dce120_tg_reg_map.start_line_control);
  // Bit 8 works in reverse: enabling writes 0 and disabling writes 1. Bits 12-19 take the line
  // count either way.
  wr(tg, reg, setf(setf(rd(tg, reg), 8, 1, enable ? 0 : 1), 12, 8, lines));
}

// Null parameters, or a zero in either total, take the off path; the range is programmed only when
// both are set.
void dce120_timing_generator_set_drr(timing_generator* tg, const drr_params* params) {
  const dce_tg_reg_map& m = dce120_tg_reg_map;
  if (params && params->vertical_total_min && params->vertical_total_max) {
    update(tg, creg(tg, m.v_total_min), 0, 14, params->vertical_total_min - 1);
    update(tg, creg(tg, m.v_total_max), 0, 14, params->vertical_total_max - 1);
    // Comes after both limits so that they are in place when bits 0 and 4 are set. Being a whole
    // write, it zeroes the other control bits.
    wr(tg, creg(tg, m.v_total_control), 0x1 | 0x10);
    update(tg, creg(tg, m.static_screen_control), 0, 16, 0x180);
  } else {
    // The off path clears the control first, so the limits are no longer selected by the time they
    // are zeroed.
    wr(tg, creg(tg, m.v_total_control), 0);
    update(tg, creg(tg, m.v_total_min), 0, 14, 0);
    update(tg, creg(tg, m.v_total_max), 0, 14, 0);
    update(tg, creg(tg, m.static_screen_control), 0, 16, 0);
  }
}

void dce120_timing_generator_set_static_screen_control(timing_generator* tg, u32 event_triggers, u32 num_frames) {
  dce110_timing_generator_set_static_screen_control(tg, event_triggers, num_frames);
}

// The control's fields: enable bit 0, mode bits 8-10, CEA format bit 16,
// depth code bits 24-31; everything else kept.
static void test_pattern_fields(timing_generator* tg, u32 mode, bool cea, u32 code) {
  // Call this last when setting up a pattern: it sets the enable bit, so parameters and colours
  // must be in place. One write makes mode, format and depth change together.
  const u32 reg = creg(tg, dce120_tg_reg_map.test_pattern_control);
  u32 v = rd(tg, reg);
  v = setf(v, 0, 1, 1);
  v = setf(v, 8, 3, mode);
  v = setf(v, 16, 1, cea ? 1 : 0);
  v = setf(v, 24, 8, code);
  wr(tg, reg, v);
}

void dce120_timing_generator_set_test_pattern(timing_generator* tg, enum controller_dp_test_pattern test_pattern,
                                              u32 color_depth) {
  const dce_tg_reg_map& m = dce120_tg_reg_map;
  u32 code, kept;
  dce110_tg_depth_code(color_depth, &code, &kept);
  const u32 ctl = creg(tg, m.test_pattern_control), par = creg(tg, m.test_pattern_parameters),
            col = creg(tg, m.test_pattern_color);
  switch (test_pattern) {
    case CONTROLLER_DP_TEST_PATTERN_COLORSQUARES:
    case CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA:
      wr(tg, par, setf(setf(rd(tg, par), 8, 4, 6), 12, 4, 6));
      test_pattern_fields(tg, 0, test_pattern == CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA, code);
      break;
    case CONTROLLER_DP_TEST_PATTERN_VERTICALBARS:
    case CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS:
      wr(tg, par, 0);
      dce110_tg_bar_colors(tg, kept);
      test_pattern_fields(tg, test_pattern == CONTROLLER_DP_TEST_PATTERN_VERTICALBARS ? 3 : 4, false, code);
      break;
    case CONTROLLER_DP_TEST_PATTERN_COLORRAMP: {
      // Bits 0-3, 4-7, 8-11, 12-15, 16-31 per depth code.
      static constexpr u32 kRamp[3][5] = {{10, 0, 6, 6, 0}, {8, 0, 6, 8, 0}, {6, 8, 5, 8, 0x6000}};
      // The table has three rows, so a larger code skips this load and keeps the current
      // parameters.
      if (code < 3) {
        u32 v = rd(tg, par);
        // Code 0 puts 0x660A in the low half. Code 2 puts 0x8586 there and 0x6000 in the high
        // half, so 0x60008586 is written.
        for (u32 i = 0; i < 4; ++i) v = setf(v, 4 * i, 4, kRamp[code][i]);
        wr(tg, par, setf(v, 16, 16, kRamp[code][4]));
      }
      wr(tg, col, 0);
      // test_pattern_fields keeps control bits outside its fields, so they are zeroed here to
      // start the ramp from a known value.
      wr(tg, ctl, 0);
      test_pattern_fields(tg, code == 2 ? 6 : 5, false, code);
      break;
    }
    // The control is cleared first, so the pattern is off before its colours and parameters are
    // wiped.
    case CONTROLLER_DP_TEST_PATTERN_VIDEOMODE:
      wr(tg, ctl, 0);
      wr(tg, col, 0);
      wr(tg, par, 0);
      break;
    default: break;
  }
}

bool dce120_arm_vert_intr(timing_generator* tg, u8 width) { return dce110_arm_vert_intr(tg, width); }

bool dce120_is_tg_enabled(timing_generator* tg) { return dce110_is_tg_enabled(tg); }

bool dce120_configure_crc(timing_generator* tg, const crc_params* params) { return dce110_configure_crc(tg, params); }

bool dce120_get_crc(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb) { return dce110_get_crc(tg, r_cr, g_y, b_cb); }

// constinit requires the table to be filled at compile time, so it is ready before any dynamic
// initialiser runs. disable_crtc and is_counter_moving point straight at the dce110 routines.
constinit const timing_generator_funcs dce120_tg_funcs = {
    .validate_timing = dce120_timing_generator_validate_timing,
    .program_timing = dce120_tg_program_timing,
    .enable_crtc = dce120_timing_generator_enable_crtc,
    .disable_crtc = dce110_timing_generator_disable_crtc,
    .is_counter_moving = dce110_timing_generator_is_counter_moving,
    .get_position = dce120_timing_generator_get_crtc_position,
    .get_vblank_counter = dce120_timing_generator_get_vblank_counter,
    .get_crtc_scanoutpos = dce120_timing_generator_get_crtc_scanoutpos,
    .set_early_control = dce120_timing_generator_set_early_control,
    .wait_for_state = dce120_timing_generator_wait_for_state,
    .set_blank = dce120_tg_set_blank,
    .is_blanked = dce120_tg_is_blanked,
    .set_overscan_color_black = dce120_timing_generator_set_overscan_color_black,
    .program_blank_color = dce120_timing_generator_program_blank_color,
    .set_colors = dce120_tg_set_colors,
    .disable_vga = dce120_timing_generator_disable_vga,
    .did_triggered_reset_occur = dce120_timing_generator_did_triggered_reset_occur,
    .setup_global_swap_lock = dce120_timing_generator_setup_global_swap_lock,
    .enable_reset_trigger = dce120_timing_generator_enable_reset_trigger,
    .disable_reset_trigger = dce120_timing_generator_disable_reset_trigger,
    .tear_down_global_swap_lock = dce120_timing_generator_tear_down_global_swap_lock,
    .enable_advanced_request = dce120_timing_generator_enable_advanced_request,
    .set_drr = dce120_timing_generator_set_drr,
    .set_static_screen_control = dce120_timing_generator_set_static_screen_control,
    .set_test_pattern = dce120_timing_generator_set_test_pattern,
    .arm_vert_intr = dce120_arm_vert_intr,
    .is_tg_enabled = dce120_is_tg_enabled,
    .configure_crc = dce120_configure_crc,
    .get_crc = dce120_get_crc,
};

}  // namespace orv
