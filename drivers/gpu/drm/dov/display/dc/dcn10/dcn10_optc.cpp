// DCN 1.0 output timing controller: timing, global sync, blanking, the
// master update lock, triggers, variable refresh, stereo, CRC and the
// OTG's own test-pattern generator.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/optc_timing_access.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Programs and reads back one output timing generator (OTG) together with the VTG and OPTC input
// registers that go with it. optc1_program_timing writes the raster, then calls the global sync
// and VTG steps through the function table; it leaves the VTG disabled until optc1_enable_crtc
// starts it ahead of the OTG. The sync offsets are kept in the optc object, because the VTG setup
// needs vstartup_start later. Horizontal and vertical counts start at the sync pulse, so blank
// start and end are positions relative to it, and total registers hold the total minus one.
#define CTX optc1->base.ctx
#define REG(reg) optc1->tg_regs->reg
// Yields two arguments, shift and mask, from separate tables.
#define FN(reg, field) optc1->tg_shift->field, optc1->tg_mask->field
// Needs a parameter named tg and defines the optc1 local that the macros above rely on.
// optc1_read_otg_state takes optc1 as its parameter instead.
#define DECLARE_OPTC optc* optc1 = DCN10TG_FROM_TG(tg)

namespace {

constexpr u32 kOtgTrigSourceOtg = 20;     // trigger source: another OTG's vertical sync
constexpr u32 kOtgTrigSourceManual = 22;  // trigger source: the manual flow control

}  // namespace


namespace {

// Front-porch rule: at least 2 lines for an interlaced timing, 1 otherwise.
u32 programmed_v_front_porch(const dc_crtc_timing* t) {
  // Used by both the timing and the VTG setup, so that the blank start and the VTG's initial line
  // agree. A progressive timing with a front porch of 0 is programmed with 1.
  const u32 fp = orv_timing_v_front_porch(t);
  const u32 min = orv_timing_interlaced(t) ? 2u : 1u;
  return fp < min ? min : fp;
}

}  // namespace

// Checks a timing against the limits set in optc1_construct without touching the hardware. A null
// timing warns and is refused.
bool optc1_validate_timing(timing_generator* tg, const dc_crtc_timing* timing) {
  DECLARE_OPTC;
  WARN_ON(timing == nullptr);
  if (!timing) return false;
  // Only these 3D formats are accepted; interlaced timings are refused just below, whatever their
  // size.
  switch (orv_timing_3d_format(timing)) {
    case 0: case 1: case 2: case 5: case 10: case 11: break;
    default: return false;
  }
  if (orv_timing_interlaced(timing)) return false;
  if (timing->h_total > optc1->max_h_total || timing->v_total > optc1->max_v_total) return false;
  // Borders count as part of the picture, so they are taken out of the blank. A 2200 pixel line
  // with 1920 addressable and no borders has 280 pixels of blank, well above the minimum of 32.
  const u32 h_blank = timing->h_total - timing->h_addressable - timing->h_border_right - timing->h_border_left;
  if (h_blank < optc1->min_h_blank) return false;
  if (timing->h_sync_width < optc1->min_h_sync_width || timing->v_sync_width < optc1->min_v_sync_width) return false;
  // Same rule for lines: 1125 total minus 1080 addressable and no borders leaves 45, against a
  // minimum of 3.
  const u32 v_blank = timing->v_total - timing->v_addressable - timing->v_border_top - timing->v_border_bottom;
  return v_blank >= optc1->min_v_blank;
}

// Programs the full raster for a mode. The last argument is ignored. The timing is expected to
// have passed validation, since nothing is checked again here.
void optc1_program_timing(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing, int vready_offset,
                          int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal, bool) {
  DECLARE_OPTC;
  const struct dc_crtc_timing* t = dc_crtc_timing;
  // Stored before the table calls below: set_vtg_params takes no sync arguments and reads
  // vstartup_start from the object.
  optc1->signal = signal;
  optc1->vready_offset = vready_offset;
  optc1->vstartup_start = vstartup_start;
  optc1->vupdate_offset = vupdate_offset;
  optc1->vupdate_width = vupdate_width;

  // The register holds the last count, not the number of pixels: a total of 2200 is written as
  // 2199.
  REG_SET(OTG_H_TOTAL, 0, OTG_H_TOTAL, t->h_total - 1);
  REG_UPDATE_2(OTG_H_SYNC_A, OTG_H_SYNC_A_START, 0, OTG_H_SYNC_A_END, t->h_sync_width);
  // Sync starts at count 0 and the front porch ends the line. With a total of 2200, a front porch
  // of 88, 1920 addressable and no borders, blank starts at 2112 and ends at 192.
  const u32 h_blank_start = t->h_total - t->h_front_porch;
  const u32 h_blank_end = h_blank_start - t->h_border_right - t->h_addressable - t->h_border_left;
  REG_UPDATE_2(OTG_H_BLANK_START_END, OTG_H_BLANK_START, h_blank_start, OTG_H_BLANK_END, h_blank_end);
  // The polarity bit is inverted: 0 stands for a positive sync, 1 for a negative one.
  // optc1_enable_reset_trigger relies on this for the vertical sync.
  REG_UPDATE(OTG_H_SYNC_A_CNTL, OTG_H_SYNC_A_POL, orv_timing_hsync_positive(t) ? 0 : 1);

  REG_SET(OTG_V_TOTAL, 0, OTG_V_TOTAL, t->v_total - 1);
  // Minimum and maximum equal to the total give a fixed frame length; optc1_set_drr widens the
  // range later.
  REG_SET(OTG_V_TOTAL_MAX, 0, OTG_V_TOTAL_MAX, t->v_total - 1);
  REG_SET(OTG_V_TOTAL_MIN, 0, OTG_V_TOTAL_MIN, t->v_total - 1);
  REG_UPDATE_2(OTG_V_SYNC_A, OTG_V_SYNC_A_START, 0, OTG_V_SYNC_A_END, t->v_sync_width);
  // Vertical counterpart of the horizontal blank: 1125 lines, a front porch of 4 and 1080
  // addressable give a start of 1121 and an end of 41.
  const u32 v_blank_start = t->v_total - programmed_v_front_porch(t);
  const u32 v_blank_end = v_blank_start - t->v_border_bottom - t->v_addressable - t->v_border_top;
  REG_UPDATE_2(OTG_V_BLANK_START_END, OTG_V_BLANK_START, v_blank_start, OTG_V_BLANK_END, v_blank_end);
  REG_UPDATE(OTG_V_SYNC_A_CNTL, OTG_V_SYNC_A_POL, orv_timing_vsync_positive(t) ? 0 : 1);

  const bool dp = signal == 32 || signal == 64 || signal == 128;
  const u32 start_point_cntl = dp ? 1 : 0;
  // The field number control is set only when the signal passes the test above and the timing is
  // interlaced.
  const u32 field_num_cntl = dp && orv_timing_interlaced(t) ? 1 : 0;
  // A register number of 0 means the register is absent, so the write is skipped.
  if (REG(OTG_INTERLACE_CONTROL))
    REG_UPDATE(OTG_INTERLACE_CONTROL, OTG_INTERLACE_ENABLE, orv_timing_interlaced(t) ? 1 : 0);
  // The VTG stays off while its parameters change; optc1_enable_crtc turns it on again.
  REG_UPDATE(CONTROL, VTG0_ENABLE, 0);
  REG_UPDATE_2(OTG_CONTROL, OTG_START_POINT_CNTL, start_point_cntl, OTG_FIELD_NUMBER_CNTL, field_num_cntl);

  // Both calls go through the table, so a generation that installs its own version gets that one.
  // Global sync comes first, as it also stores the vstartup_start that the VTG setup reads.
  tg->funcs->program_global_sync(tg, vready_offset, vstartup_start, vupdate_offset, vupdate_width);
  tg->funcs->set_vtg_params(tg, t, true);

  // Set for timings that pack two pixels per container and also when two OPPs feed this OTG.
  const bool two_pix = optc1_is_two_pixels_per_container(t) || optc1->opp_count == 2;
  if (REG(OPTC_DATA_FORMAT_CONTROL)) {
    const u32 enc = orv_timing_pixel_encoding(t);
    REG_UPDATE(OPTC_DATA_FORMAT_CONTROL, OPTC_DATA_FORMAT, enc == 4 ? 2 : enc == 2 ? 1 : 0);
  }
  // A nonzero mask shows that the wider divider field exists; it takes 3 for four OPPs, 1 for the
  // two pixel case and 0 otherwise. Without it there is only the divide-by-two bit.
  if (optc1->tg_mask->OTG_H_TIMING_DIV_MODE != 0) {
    REG_UPDATE(OTG_H_TIMING_CNTL, OTG_H_TIMING_DIV_MODE, optc1->opp_count == 4 ? 3 : two_pix ? 1 : 0);
  } else {
    REG_UPDATE(OTG_H_TIMING_CNTL, OTG_H_TIMING_DIV_BY2, two_pix ? 1 : 0);
  }
}

// Derives the VTG's initial line and its extra front porch from the timing and the stored
// vstartup_start, which must therefore be current.
void optc1_set_vtg_params(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing, bool program_fp2) {
  DECLARE_OPTC;
  const struct dc_crtc_timing* t = dc_crtc_timing;
  // The initial count is the blank start, 1121 for 1125 lines with a front porch of 4.
  u32 v_init = t->v_total - programmed_v_front_porch(t);
  const u32 v_blank_end = v_init - t->v_border_bottom - t->v_addressable - t->v_border_top;
  // Signed: a VSTARTUP that reaches above the blank end moves the start
  // of the fetch into the previous frame's front porch.
  const s32 line_start = static_cast<s32>(v_blank_end) - optc1->vstartup_start + 1;
  u32 v_fp2 = line_start < 0 ? static_cast<u32>(-line_start) : 0;
  if (REG(OTG_INTERLACE_CONTROL) && orv_timing_interlaced(t)) {
    // An interlaced frame is scanned as two fields, so the count is halved. The extra front porch
    // is halved only if vstartup_start, rounded down to even, lies beyond the blank end.
    v_init = v_init / 2;
    if (static_cast<u32>(optc1->vstartup_start / 2) * 2 > v_blank_end) v_fp2 = v_fp2 / 2;
  }
  // Without program_fp2 only the initial count changes and VTG0_FP2 keeps its earlier value.
  if (program_fp2)
    REG_UPDATE_2(CONTROL, VTG0_FP2, v_fp2, VTG0_VCOUNT_INIT, v_init);
  else
    REG_UPDATE(CONTROL, VTG0_VCOUNT_INIT, v_init);
}

// True for encoding 4, and for encoding 2 when DSC is on and not in its simple 4:2:2 mode.
// optc1_program_timing uses the answer to choose the horizontal divider.
bool optc1_is_two_pixels_per_container(const dc_crtc_timing* timing) {
  const u32 enc = orv_timing_pixel_encoding(timing);
  if (enc == 4) return true;
  return orv_timing_dsc(timing) && enc == 2 && !orv_timing_dsc_422_simple(timing);
}

// Rebuilds a timing from the registers by reversing the arithmetic of optc1_program_timing. Only
// the fields assigned here are written, so the caller must initialise the rest.
bool optc1_get_hw_timing(timing_generator* tg, dc_crtc_timing* hw_crtc_timing) {
  // Checked before DECLARE_OPTC, which converts tg.
  if (!tg || !hw_crtc_timing) return false;
  DECLARE_OPTC;
  dcn_otg_state s = {};
  optc1_read_otg_state(optc1, &s);
  hw_crtc_timing->h_total = s.h_total + 1;
  // The span between blank end and blank start includes the borders, so a mode with borders reads
  // back with a larger addressable size. 2112 minus 192 gives 1920.
  hw_crtc_timing->h_addressable = s.h_blank_start - s.h_blank_end;
  // The total register holds one less than the total, hence the plus 1: 2199 + 1 - 2112 gives 88.
  hw_crtc_timing->h_front_porch = s.h_total + 1 - s.h_blank_start;
  hw_crtc_timing->h_sync_width = s.h_sync_a_end - s.h_sync_a_start;
  hw_crtc_timing->v_total = s.v_total + 1;
  hw_crtc_timing->v_addressable = s.v_blank_start - s.v_blank_end;
  hw_crtc_timing->v_front_porch = s.v_total + 1 - s.v_blank_start;
  hw_crtc_timing->v_sync_width = s.v_sync_a_end - s.v_sync_a_start;
  return true;
}


// Interrupt 0 covers a range of lines and needs both ends; interrupts 1 and 2 take a start line
// only. Only the position is written here, not the interrupt enable.
void optc1_setup_vertical_interrupt0(timing_generator* tg, u32 start_line, u32 end_line) {
  DECLARE_OPTC;
  REG_SET_2(OTG_VERTICAL_INTERRUPT0_POSITION, 0, OTG_VERTICAL_INTERRUPT0_LINE_START, start_line,
            OTG_VERTICAL_INTERRUPT0_LINE_END, end_line);
}

void optc1_setup_vertical_interrupt1(timing_generator* tg, u32 start_line) {
  DECLARE_OPTC;
  REG_SET(OTG_VERTICAL_INTERRUPT1_POSITION, 0, OTG_VERTICAL_INTERRUPT1_LINE_START, start_line);
}

void optc1_setup_vertical_interrupt2(timing_generator* tg, u32 start_line) {
  DECLARE_OPTC;
  REG_SET(OTG_VERTICAL_INTERRUPT2_POSITION, 0, OTG_VERTICAL_INTERRUPT2_LINE_START, start_line);
}

// Can be called alone to move the sync points of a mode. It does not refresh the VTG, whose values
// also depend on vstartup_start.
void optc1_program_global_sync(timing_generator* tg, int vready_offset, int vstartup_start, int vupdate_offset,
                               int vupdate_width) {
  DECLARE_OPTC;
  optc1->vready_offset = vready_offset;
  optc1->vstartup_start = vstartup_start;
  optc1->vupdate_offset = vupdate_offset;
  optc1->vupdate_width = vupdate_width;
  // A VSTARTUP of 0 is treated as a caller error: none of the three registers is written, although
  // the object already holds the new values.
  if (optc1->vstartup_start == 0) {
    DC_BREAK_TO_DEBUGGER();
    return;
  }
  REG_SET(OTG_VSTARTUP_PARAM, 0, VSTARTUP_START, optc1->vstartup_start);
  REG_SET_2(OTG_VUPDATE_PARAM, 0, VUPDATE_OFFSET, optc1->vupdate_offset, VUPDATE_WIDTH, optc1->vupdate_width);
  REG_SET(VTG0_VREADY_PARAM, 0, VREADY_OFFSET, optc1->vready_offset);
}

// Starts the OTG after the timing has been programmed. Order matters: the data source is selected,
// then the VTG enabled, then the OTG master enable set.
bool optc1_enable_crtc(timing_generator* tg) {
  DECLARE_OPTC;
  // OPP and OTG are paired one to one on DCN 1.0.
  REG_UPDATE(OPTC_DATA_SOURCE_SELECT, OPTC_SRC_SEL, optc1->base.inst);
  // The VTG runs before the OTG starts.
  REG_UPDATE(CONTROL, VTG0_ENABLE, 1);
  // The master enable write is issued between gather and execute, so the sequence has to be
  // executed and waited for before the function reports success.
  reg_sequence_start_gather(CTX);
  REG_UPDATE_2(OTG_CONTROL, OTG_DISABLE_POINT_CNTL, 3, OTG_MASTER_EN, 1);
  reg_sequence_start_execute(CTX);
  reg_sequence_wait_done(CTX);
  return true;
}

// Reverses the enable order: the OTG master enable goes first, then the VTG. The wait for OTG_BUSY
// to read 0 comes last, so it covers the shutdown of both.
bool optc1_disable_crtc(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE_2(OTG_CONTROL, OTG_DISABLE_POINT_CNTL, 3, OTG_MASTER_EN, 0);
  REG_UPDATE(CONTROL, VTG0_ENABLE, 0);
  REG_WAIT(OTG_CLOCK_CONTROL, OTG_BUSY, 0, 1, 100000);
  return true;
}

// Samples the position twice and compares. A change in either count proves movement; two equal
// samples are reported as a stopped counter.
bool optc1_is_counter_moving(timing_generator* tg) {
  crtc_position a = {}, b = {};
  tg->funcs->get_position(tg, &a);
  tg->funcs->get_position(tg, &b);
  if (a.horizontal_count != b.horizontal_count) return true;
  return a.vertical_count != b.vertical_count;
}

// The horizontal and vertical counts come from one register read and belong together. The nominal
// line is read separately and may be slightly later.
void optc1_get_position(timing_generator* tg, crtc_position* position) {
  DECLARE_OPTC;
  u32 v = 0, h = 0, nom = 0;
  REG_GET_2(OTG_STATUS_POSITION, OTG_HORZ_COUNT, &h, OTG_VERT_COUNT, &v);
  REG_GET(OTG_NOM_VERT_POSITION, OTG_VERT_COUNT_NOM, &nom);
  position->horizontal_count = static_cast<s32>(h);
  position->vertical_count = static_cast<s32>(v);
  position->nominal_vcount = static_cast<s32>(nom);
}

u32 optc1_get_vblank_counter(timing_generator* tg) {
  DECLARE_OPTC;
  u32 frame_count = 0;
  REG_GET(OTG_STATUS_FRAME_COUNT, OTG_FRAME_COUNT, &frame_count);
  return frame_count;
}

// Returns the programmed blank limits with the current beam position, so the caller can tell
// whether the line lies inside the blank.
void optc1_get_crtc_scanoutpos(timing_generator* tg, u32* v_blank_start, u32* v_blank_end, u32* h_position,
                               u32* v_position) {
  DECLARE_OPTC;
  REG_GET_2(OTG_V_BLANK_START_END, OTG_V_BLANK_START, v_blank_start, OTG_V_BLANK_END, v_blank_end);
  crtc_position position = {};
  optc1_get_position(tg, &position);
  *h_position = static_cast<u32>(position.horizontal_count);
  *v_position = static_cast<u32>(position.vertical_count);
}

// Returns false for a stopped OTG and leaves both outputs untouched. The sizes are blank start
// minus blank end, so they include borders.
bool optc1_get_otg_active_size(timing_generator* tg, u32* otg_active_width, u32* otg_active_height) {
  DECLARE_OPTC;
  u32 master_en = 0, v_start = 0, v_end = 0, h_start = 0, h_end = 0;
  REG_GET(OTG_CONTROL, OTG_MASTER_EN, &master_en);
  if (!master_en) return false;
  REG_GET_2(OTG_V_BLANK_START_END, OTG_V_BLANK_START, &v_start, OTG_V_BLANK_END, &v_end);
  REG_GET_2(OTG_H_BLANK_START_END, OTG_H_BLANK_START, &h_start, OTG_H_BLANK_END, &h_end);
  *otg_active_width = h_start - h_end;
  *otg_active_height = v_start - v_end;
  return true;
}

// Does nothing, but gives the table a callable entry.
void optc1_set_early_control(timing_generator*, u32) {}

// Polls until the OTG reports the requested part of the frame. States other than vertical blank
// and vertical active return at once.
void optc1_wait_for_state(timing_generator* tg, enum crtc_state state) {
  DECLARE_OPTC;
  switch (state) {
    case CRTC_STATE_VBLANK: REG_WAIT(OTG_STATUS, OTG_V_BLANK, 1, 1, 100000); break;
    case CRTC_STATE_VACTIVE: REG_WAIT(OTG_STATUS, OTG_V_ACTIVE_DISP, 1, 1, 100000); break;
    default: break;
  }
}

void optc1_set_blank_data_double_buffer(timing_generator* tg, bool enable) {
  DECLARE_OPTC;
  REG_UPDATE(OTG_DOUBLE_BUFFER_CONTROL, OTG_BLANK_DATA_DOUBLE_BUFFER_EN, enable ? 1 : 0);
}

void optc1_set_blank(timing_generator* tg, bool enable_blanking) {
  DECLARE_OPTC;
  if (enable_blanking) {
    REG_UPDATE_2(OTG_BLANK_CONTROL, OTG_BLANK_DATA_EN, 1, OTG_BLANK_DE_MODE, 0);
    // Comes after the blank request, and unblanking does not turn the double buffer on again.
    optc1_set_blank_data_double_buffer(tg, false);
  } else {
    REG_UPDATE_2(OTG_BLANK_CONTROL, OTG_BLANK_DATA_EN, 0, OTG_BLANK_DE_MODE, 0);
    // Underflows seen while blanked are not the new picture's.
    optc1_clear_optc_underflow(tg);
  }
}

// Needs both the request bit and the reported current state, so a blank that is requested but not
// yet in effect counts as not blanked.
bool optc1_is_blanked(timing_generator* tg) {
  DECLARE_OPTC;
  u32 blank_en = 0, blank_state = 0;
  REG_GET_2(OTG_BLANK_CONTROL, OTG_BLANK_DATA_EN, &blank_en, OTG_CURRENT_BLANK_STATE, &blank_state);
  return blank_en && blank_state;
}

bool optc1_is_locked(timing_generator* tg) {
  DECLARE_OPTC;
  u32 status = 0;
  REG_GET(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, &status);
  return status == 1;
}

void optc1_program_blank_color(timing_generator* tg, const tg_color* black_color) {
  DECLARE_OPTC;
  REG_SET_3(OTG_BLACK_COLOR, 0, OTG_BLACK_COLOR_B_CB, black_color->color_b_cb, OTG_BLACK_COLOR_G_Y,
            black_color->color_g_y, OTG_BLACK_COLOR_R_CR, black_color->color_r_cr);
}

// Checks both reset paths: the forced count armed by optc1_enable_reset_trigger or a next-pixel
// delay, and the forced vertical sync of a next-line delay.
bool optc1_did_triggered_reset_occur(timing_generator* tg) {
  DECLARE_OPTC;
  u32 occurred_force = 0, occurred_vsync = 0;
  REG_GET(OTG_FORCE_COUNT_NOW_CNTL, OTG_FORCE_COUNT_NOW_OCCURRED, &occurred_force);
  REG_GET(OTG_VERT_SYNC_CONTROL, OTG_FORCE_VSYNC_NEXT_LINE_OCCURRED, &occurred_vsync);
  return occurred_vsync != 0 || occurred_force != 0;
}

void optc1_unlock(timing_generator* tg) {
  DECLARE_OPTC;
  REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 0);
}

void optc1_lock(timing_generator* tg) {
  DECLARE_OPTC;
  // A stopped OTG has no update point to hold.
  const u32 regval = REG_READ(OTG_CONTROL);
  if ((regval & 0x1) == 0) return;
  // Selects this OTG as the one the master lock acts on; it has to precede the lock request.
  REG_SET(OTG_GLOBAL_CONTROL0, 0, OTG_MASTER_UPDATE_LOCK_SEL, optc1->base.inst);
  REG_SET(OTG_MASTER_UPDATE_LOCK, 0, OTG_MASTER_UPDATE_LOCK, 1);
  // Waits until the hardware reports the lock as taken, so later register writes fall under it.
  // The FPGA environment skips the wait.
  if (CTX->dce_environment != DCE_ENV_FPGA_MAXIMUS) REG_WAIT(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, 1, 1, 10);
}

// Arms trigger A so that the vertical sync of another OTG resets this one's counters. Exactly one
// edge is selected.
void optc1_enable_reset_trigger(timing_generator* tg, int source_tg_inst) {
  DECLARE_OPTC;
  u32 pol = 0;
  // A value of 1 means negative sync, whose leading edge is falling. The polarity read is this
  // OTG's own, so the chosen edge fits only if the source uses the same polarity.
  REG_GET(OTG_V_SYNC_A_CNTL, OTG_V_SYNC_A_POL, &pol);
  const u32 rising = pol == 1 ? 0 : 1, falling = pol == 1 ? 1 : 0;
  REG_SET_4(OTG_TRIGA_CNTL, 0, OTG_TRIGA_SOURCE_SELECT, kOtgTrigSourceOtg, OTG_TRIGA_SOURCE_PIPE_SELECT,
            source_tg_inst, OTG_TRIGA_RISING_EDGE_DETECT_CNTL, rising, OTG_TRIGA_FALLING_EDGE_DETECT_CNTL, falling);
  REG_SET(OTG_FORCE_COUNT_NOW_CNTL, 0, OTG_FORCE_COUNT_NOW_MODE, 2);
}

// Like optc1_enable_reset_trigger, but the caller chooses the edge and the delay. An event that is
// neither vsync edge leaves both detectors at 0.
void optc1_enable_crtc_reset(timing_generator* tg, int source_tg_inst, const crtc_trigger_info* crtc_tp) {
  DECLARE_OPTC;
  const u32 rising = crtc_tp->event == CRTC_EVENT_VSYNC_RISING ? 1 : 0;
  const u32 falling = crtc_tp->event == CRTC_EVENT_VSYNC_FALLING ? 1 : 0;
  REG_SET_4(OTG_TRIGA_CNTL, 0, OTG_TRIGA_SOURCE_SELECT, kOtgTrigSourceOtg, OTG_TRIGA_SOURCE_PIPE_SELECT,
            source_tg_inst, OTG_TRIGA_RISING_EDGE_DETECT_CNTL, rising, OTG_TRIGA_FALLING_EDGE_DETECT_CNTL, falling);
  // The delay decides which mechanism is armed: a vertical sync forced on the next line, or a
  // counter reset on the next pixel.
  switch (crtc_tp->delay) {
    case TRIGGER_DELAY_NEXT_LINE: REG_SET(OTG_VERT_SYNC_CONTROL, 0, OTG_AUTO_FORCE_VSYNC_MODE, 1); break;
    case TRIGGER_DELAY_NEXT_PIXEL: REG_SET(OTG_FORCE_COUNT_NOW_CNTL, 0, OTG_FORCE_COUNT_NOW_MODE, 2); break;
    default: break;
  }
}

// Disarms the trigger first, then clears the state of both mechanisms, so it works whichever of
// the two enable functions was used.
void optc1_disable_reset_trigger(timing_generator* tg) {
  DECLARE_OPTC;
  REG_WRITE(OTG_TRIGA_CNTL, 0);
  REG_SET(OTG_FORCE_COUNT_NOW_CNTL, 0, OTG_FORCE_COUNT_NOW_CLEAR, 1);
  REG_SET(OTG_VERT_SYNC_CONTROL, 0, OTG_FORCE_VSYNC_NEXT_LINE_CLEAR, 1);
}

// Sets the range of frame lengths for variable refresh. Null parameters or a zero minimum or
// maximum turn the feature off: the range selection is dropped before both limits are zeroed.
void optc1_set_drr(timing_generator* tg, const drr_params* params) {
  DECLARE_OPTC;
  if (!params || params->vertical_total_max == 0 || params->vertical_total_min == 0) {
    REG_UPDATE_4(OTG_V_TOTAL_CONTROL, OTG_SET_V_TOTAL_MIN_MASK, 0, OTG_V_TOTAL_MIN_SEL, 0, OTG_V_TOTAL_MAX_SEL, 0,
                 OTG_FORCE_LOCK_ON_EVENT, 0);
    REG_SET(OTG_V_TOTAL_MIN, 0, OTG_V_TOTAL_MIN, 0);
    REG_SET(OTG_V_TOTAL_MAX, 0, OTG_V_TOTAL_MAX, 0);
    return;
  }
  // The middle total is optional; 0 means none was requested. Its frame number is masked to 8 bits
  // rather than clamped, so 300 would become 44.
  if (params->vertical_total_mid != 0) {
    REG_SET(OTG_V_TOTAL_MID, 0, OTG_V_TOTAL_MID, params->vertical_total_mid - 1);
    REG_UPDATE_2(OTG_V_TOTAL_CONTROL, OTG_VTOTAL_MID_REPLACING_MAX_EN, 1, OTG_VTOTAL_MID_FRAME_NUM,
                 params->vertical_total_mid_frame_num & 0xFF);
  }
  REG_SET(OTG_V_TOTAL_MAX, 0, OTG_V_TOTAL_MAX, params->vertical_total_max - 1);
  REG_SET(OTG_V_TOTAL_MIN, 0, OTG_V_TOTAL_MIN, params->vertical_total_min - 1);
  // Selected only after both limits are written, so the OTG does not switch to stale totals.
  REG_UPDATE_5(OTG_V_TOTAL_CONTROL, OTG_V_TOTAL_MIN_SEL, 1, OTG_V_TOTAL_MAX_SEL, 1, OTG_FORCE_LOCK_ON_EVENT, 0,
               OTG_SET_V_TOTAL_MIN_MASK_EN, 0, OTG_SET_V_TOTAL_MIN_MASK, 0);
  // Rearms trigger A for manual flow control, replacing any reset trigger that was set up on it.
  tg->funcs->setup_manual_trigger(tg);
}

// Writes the values unchanged, with no minus one as in optc1_set_drr, so callers pass register
// values: 1124 for 1125 lines.
void optc1_set_vtotal_min_max(timing_generator* tg, int vtotal_min, int vtotal_max) {
  DECLARE_OPTC;
  REG_SET(OTG_V_TOTAL_MAX, 0, OTG_V_TOTAL_MAX, vtotal_max);
  REG_SET(OTG_V_TOTAL_MIN, 0, OTG_V_TOTAL_MIN, vtotal_min);
}

// Larger frame counts are clamped rather than cut, so 300 is written as 255 and does not wrap to a
// short count.
void optc1_set_static_screen_control(timing_generator* tg, u32 event_triggers, u32 num_frames) {
  DECLARE_OPTC;
  // The frame count field holds 8 bits; bit 8 of the event mask is not an
  // event this OTG may wait on.
  if (num_frames > 0xFF) num_frames = 0xFF;
  event_triggers &= ~0x100u;
  REG_SET_2(OTG_STATIC_SCREEN_CONTROL, 0, OTG_STATIC_SCREEN_EVENT_MASK, event_triggers, OTG_STATIC_SCREEN_FRAME_COUNT,
            num_frames);
}

// Brings up the input clock, then the OTG clock, each confirmed as running before the next step.
// Shutdown takes the reverse order and does not wait.
void optc1_enable_optc_clock(timing_generator* tg, bool enable) {
  DECLARE_OPTC;
  if (enable) {
    REG_UPDATE_2(OPTC_INPUT_CLOCK_CONTROL, OPTC_INPUT_CLK_GATE_DIS, 1, OPTC_INPUT_CLK_EN, 1);
    REG_WAIT(OPTC_INPUT_CLOCK_CONTROL, OPTC_INPUT_CLK_ON, 1, 1, 1000);
    REG_UPDATE_2(OTG_CLOCK_CONTROL, OTG_CLOCK_EN, 1, OTG_CLOCK_GATE_DIS, 1);
    REG_WAIT(OTG_CLOCK_CONTROL, OTG_CLOCK_ON, 1, 1, 1000);
  } else {
    // The underflow status cannot be cleared once the clock is off.
    if (optc1_is_optc_underflow_occurred(tg)) optc1_clear_optc_underflow(tg);
    REG_UPDATE_2(OTG_CLOCK_CONTROL, OTG_CLOCK_GATE_DIS, 0, OTG_CLOCK_EN, 0);
    REG_UPDATE_2(OPTC_INPUT_CLOCK_CONTROL, OPTC_INPUT_CLK_EN, 0, OPTC_INPUT_CLK_GATE_DIS, 0);
  }
}

void optc1_program_stereo(timing_generator* tg, const dc_crtc_timing*, const crtc_stereo_flags* flags) {
  DECLARE_OPTC;
  // Without PROGRAM_STEREO both stereo mechanisms are switched off and the other flags are
  // ignored.
  if (!flags->PROGRAM_STEREO) {
    REG_SET(OTG_STEREO_CONTROL, 0, OTG_STEREO_EN, 0);
    REG_SET_2(OTG_3D_STRUCTURE_CONTROL, 0, OTG_3D_STRUCTURE_EN, 0, OTG_3D_STRUCTURE_STEREO_SEL_OVR, 0);
    return;
  }
  // Frame packing and the stereo sync output exclude each other: FRAME_PACKED disables
  // OTG_STEREO_EN here and enables the 3D structure further down.
  REG_UPDATE_3(OTG_STEREO_CONTROL, OTG_STEREO_EN, flags->FRAME_PACKED ? 0 : 1, OTG_STEREO_SYNC_OUTPUT_LINE_NUM, 0,
               OTG_STEREO_SYNC_OUTPUT_POLARITY, flags->RIGHT_EYE_POLARITY ? 1 : 0);
  if (flags->PROGRAM_POLARITY)
    REG_UPDATE(OTG_STEREO_CONTROL, OTG_STEREO_EYE_FLAG_POLARITY, flags->RIGHT_EYE_POLARITY ? 1 : 0);
  if (flags->DISABLE_STEREO_DP_SYNC) REG_UPDATE(OTG_STEREO_CONTROL, OTG_DISABLE_STEREOSYNC_OUTPUT_FOR_DP, 1);
  REG_UPDATE_2(OTG_3D_STRUCTURE_CONTROL, OTG_3D_STRUCTURE_EN, flags->FRAME_PACKED ? 1 : 0,
               OTG_3D_STRUCTURE_STEREO_SEL_OVR, flags->FRAME_PACKED ? 1 : 0);
}

bool optc1_is_stereo_left_eye(timing_generator* tg) {
  DECLARE_OPTC;
  u32 eye = 0;
  REG_GET(OTG_STEREO_STATUS, OTG_STEREO_CURRENT_EYE, &eye);
  return eye == 1;
}

// Starts from a known state: blank data double buffered, range timing update mode chosen, and old
// underflow status cleared.
void optc1_tg_init(timing_generator* tg) {
  DECLARE_OPTC;
  optc1_set_blank_data_double_buffer(tg, true);
  REG_UPDATE(OTG_DOUBLE_BUFFER_CONTROL, OTG_RANGE_TIMING_DBUF_UPDATE_MODE, 2);
  optc1_clear_optc_underflow(tg);
}

bool optc1_is_tg_enabled(timing_generator* tg) {
  DECLARE_OPTC;
  u32 otg_enabled = 0;
  REG_GET(OTG_CONTROL, OTG_MASTER_EN, &otg_enabled);
  return otg_enabled != 0;
}

bool optc1_is_optc_underflow_occurred(timing_generator* tg) {
  DECLARE_OPTC;
  u32 underflow = 0;
  REG_GET(OPTC_INPUT_GLOBAL_CONTROL, OPTC_UNDERFLOW_OCCURRED_STATUS, &underflow);
  return underflow == 1;
}

void optc1_clear_optc_underflow(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE(OPTC_INPUT_GLOBAL_CONTROL, OPTC_UNDERFLOW_CLEAR, 1);
}

// Returns false when the OTG is not running. Disabling on a running OTG returns true, so the
// result tells whether the request was carried out, not whether CRC is active.
bool optc1_configure_crc(timing_generator* tg, const crc_params* params) {
  DECLARE_OPTC;
  if (!optc1_is_tg_enabled(tg)) return false;
  // Stops any earlier capture before the windows change. The enable bit is set only after all four
  // window registers are written.
  REG_WRITE(OTG_CRC_CNTL, 0);
  if (!params->enable) return true;
  REG_UPDATE_2(OTG_CRC0_WINDOWA_X_CONTROL, OTG_CRC0_WINDOWA_X_START, params->windowa_x_start,
               OTG_CRC0_WINDOWA_X_END, params->windowa_x_end);
  REG_UPDATE_2(OTG_CRC0_WINDOWA_Y_CONTROL, OTG_CRC0_WINDOWA_Y_START, params->windowa_y_start,
               OTG_CRC0_WINDOWA_Y_END, params->windowa_y_end);
  REG_UPDATE_2(OTG_CRC0_WINDOWB_X_CONTROL, OTG_CRC0_WINDOWB_X_START, params->windowb_x_start,
               OTG_CRC0_WINDOWB_X_END, params->windowb_x_end);
  REG_UPDATE_2(OTG_CRC0_WINDOWB_Y_CONTROL, OTG_CRC0_WINDOWB_Y_START, params->windowb_y_start,
               OTG_CRC0_WINDOWB_Y_END, params->windowb_y_end);
  REG_UPDATE_3(OTG_CRC_CNTL, OTG_CRC_CONT_EN, params->continuous_mode ? 1 : 0, OTG_CRC0_SELECT, params->selection,
               OTG_CRC_EN, 1);
  return true;
}

// Leaves the outputs untouched and returns false when CRC is not enabled.
bool optc1_get_crc(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb) {
  DECLARE_OPTC;
  u32 field = 0;
  REG_GET(OTG_CRC_CNTL, OTG_CRC_EN, &field);
  if (!field) return false;
  REG_GET_2(OTG_CRC0_DATA_RG, CRC0_R_CR, r_cr, CRC0_G_Y, g_y);
  REG_GET(OTG_CRC0_DATA_B, CRC0_B_CB, b_cb);
  return true;
}

// Produces a pulse: the 1 raises the manual flow control and the 0 readies it for the next call.
// It has an effect on trigger A only after optc1_setup_manual_trigger.
void optc1_program_manual_trigger(timing_generator* tg) {
  DECLARE_OPTC;
  REG_SET(OTG_MANUAL_FLOW_CONTROL, 0, MANUAL_FLOW_CONTROL, 1);
  REG_SET(OTG_MANUAL_FLOW_CONTROL, 0, MANUAL_FLOW_CONTROL, 0);
}

void optc1_setup_manual_trigger(timing_generator* tg) {
  DECLARE_OPTC;
  // Routes the manual control of this instance, which the trigger then selects as its source with
  // the same instance number. Only the rising edge is detected, so one pulse triggers once.
  REG_SET(OTG_GLOBAL_CONTROL2, 0, MANUAL_FLOW_CONTROL_SEL, optc1->base.inst);
  REG_SET_8(OTG_TRIGA_CNTL, 0, OTG_TRIGA_SOURCE_SELECT, kOtgTrigSourceManual, OTG_TRIGA_SOURCE_PIPE_SELECT,
            optc1->base.inst, OTG_TRIGA_RISING_EDGE_DETECT_CNTL, 1, OTG_TRIGA_FALLING_EDGE_DETECT_CNTL, 0,
            OTG_TRIGA_POLARITY_SELECT, 0, OTG_TRIGA_FREQUENCY_SELECT, 0, OTG_TRIGA_DELAY, 0, OTG_TRIGA_CLEAR, 1);
}

// Copies raw register values with no conversion: totals are still one less than the real count.
// optc1_get_hw_timing adds the missing 1.
void optc1_read_otg_state(optc* optc1, dcn_otg_state* s) {
  REG_GET(OTG_CONTROL, OTG_MASTER_EN, &s->otg_enabled);
  REG_GET_2(OTG_V_BLANK_START_END, OTG_V_BLANK_START, &s->v_blank_start, OTG_V_BLANK_END, &s->v_blank_end);
  REG_GET(OTG_V_SYNC_A_CNTL, OTG_V_SYNC_A_POL, &s->v_sync_a_pol);
  REG_GET(OTG_V_TOTAL, OTG_V_TOTAL, &s->v_total);
  REG_GET(OTG_V_TOTAL_MAX, OTG_V_TOTAL_MAX, &s->v_total_max);
  REG_GET(OTG_V_TOTAL_MIN, OTG_V_TOTAL_MIN, &s->v_total_min);
  REG_GET(OTG_V_TOTAL_CONTROL, OTG_V_TOTAL_MAX_SEL, &s->v_total_max_sel);
  REG_GET(OTG_V_TOTAL_CONTROL, OTG_V_TOTAL_MIN_SEL, &s->v_total_min_sel);
  REG_GET_2(OTG_V_SYNC_A, OTG_V_SYNC_A_START, &s->v_sync_a_start, OTG_V_SYNC_A_END, &s->v_sync_a_end);
  REG_GET_2(OTG_H_BLANK_START_END, OTG_H_BLANK_START, &s->h_blank_start, OTG_H_BLANK_END, &s->h_blank_end);
  REG_GET_2(OTG_H_SYNC_A, OTG_H_SYNC_A_START, &s->h_sync_a_start, OTG_H_SYNC_A_END, &s->h_sync_a_end);
  REG_GET(OTG_H_SYNC_A_CNTL, OTG_H_SYNC_A_POL, &s->h_sync_a_pol);
  REG_GET(OTG_H_TOTAL, OTG_H_TOTAL, &s->h_total);
  REG_GET(OPTC_INPUT_GLOBAL_CONTROL, OPTC_UNDERFLOW_OCCURRED_STATUS, &s->underflow_occurred_status);
  REG_GET(OTG_VERTICAL_INTERRUPT2_CONTROL, OTG_VERTICAL_INTERRUPT2_INT_ENABLE, &s->vertical_interrupt2_en);
  REG_GET(OTG_VERTICAL_INTERRUPT2_POSITION, OTG_VERTICAL_INTERRUPT2_LINE_START, &s->vertical_interrupt2_line);
}

// Programs the OTG's own pattern generator. Squares and bars set parameters and share the control
// write at the end; the ramp and video mode do their own and return early. An unknown pattern
// changes nothing.
void optc1_set_test_pattern(timing_generator* tg, enum controller_dp_test_pattern test_pattern, u32 color_depth) {
  DECLARE_OPTC;
  u32 color_format;
  switch (color_depth) {
    case 1: color_format = 0; break;
    case 2: color_format = 1; break;
    case 3: color_format = 2; break;
    case 4: color_format = 3; break;
    default: color_format = 1; break;
  }
  // Formats 0 and 2 use 6 and 10 bits per component, the others 8.
  const u32 dst_bpc = color_format == 0 ? 6 : color_format == 2 ? 10 : 8;
  u32 mode = 0, dyn_range = 0;
  switch (test_pattern) {
    case CONTROLLER_DP_TEST_PATTERN_COLORSQUARES:
    case CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA:
      dyn_range = test_pattern == CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA ? 1 : 0;
      REG_UPDATE_2(OTG_TEST_PATTERN_PARAMETERS, OTG_TEST_PATTERN_VRES, 6, OTG_TEST_PATTERN_HRES, 6);
      mode = 0;
      break;
    case CONTROLLER_DP_TEST_PATTERN_VERTICALBARS:
    case CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS: {
      mode = test_pattern == CONTROLLER_DP_TEST_PATTERN_VERTICALBARS ? 3 : 4;
      // White and black, each component cut to the destination depth
      // and left-aligned in 16 bits.
      const u16 src_color[2][3] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}};
      // Keeps the top dst_bpc bits: 6 bits give 0xFC00, 8 bits 0xFF00 and 10 bits 0xFFC0.
      const u32 keep = 0xFFFFu & ~((1u << (16 - dst_bpc)) - 1);
      u16 dst_color[6];
      for (int i = 0; i < 6; ++i) dst_color[i] = static_cast<u16>(src_color[i / 3][i % 3] & keep);
      REG_WRITE(OTG_TEST_PATTERN_PARAMETERS, 0);
      u32 value = 0;
      // A value is written one step after the mask that selects its component. The first write has
      // mask 1 and data 0, the second mask 2 with the first component, and so on.
      for (int i = 0; i < 6; ++i) {
        REG_SET_2(OTG_TEST_PATTERN_COLOR, 0, OTG_TEST_PATTERN_MASK, 1u << i, OTG_TEST_PATTERN_DATA, value);
        value = dst_color[i];
      }
      // Seventh write: it repeats the last mask to deliver the sixth component, which the loop has
      // computed but not yet sent.
      REG_SET_2(OTG_TEST_PATTERN_COLOR, 0, OTG_TEST_PATTERN_MASK, 1u << 5, OTG_TEST_PATTERN_DATA, value);
      dyn_range = 0;
      break;
    }
    case CONTROLLER_DP_TEST_PATTERN_COLORRAMP: {
      mode = color_format == 2 ? 6 : 5;
      // The increment grows as the depth shrinks: 10 for 6 bits, 8 for 8 bits and 6 for 10 bits,
      // where the second increment becomes 8.
      const u32 inc_base = 16 - dst_bpc;
      switch (color_format) {
        case 0:
          REG_UPDATE_5(OTG_TEST_PATTERN_PARAMETERS, OTG_TEST_PATTERN_INC0, inc_base, OTG_TEST_PATTERN_INC1, 0,
                       OTG_TEST_PATTERN_HRES, 6, OTG_TEST_PATTERN_VRES, 6, OTG_TEST_PATTERN_RAMP0_OFFSET, 0);
          break;
        case 1:
          REG_UPDATE_5(OTG_TEST_PATTERN_PARAMETERS, OTG_TEST_PATTERN_INC0, inc_base, OTG_TEST_PATTERN_INC1, 0,
                       OTG_TEST_PATTERN_HRES, 8, OTG_TEST_PATTERN_VRES, 6, OTG_TEST_PATTERN_RAMP0_OFFSET, 0);
          break;
        case 2:
          REG_UPDATE_5(OTG_TEST_PATTERN_PARAMETERS, OTG_TEST_PATTERN_INC0, inc_base, OTG_TEST_PATTERN_INC1,
                       inc_base + 2, OTG_TEST_PATTERN_HRES, 8, OTG_TEST_PATTERN_VRES, 5,
                       OTG_TEST_PATTERN_RAMP0_OFFSET, 0x6000);
          break;
        default: break;
      }
      REG_WRITE(OTG_TEST_PATTERN_COLOR, 0);
      // Control is cleared after the parameters are set, then written with the enable bit, so the
      // generator restarts with the complete setup.
      REG_WRITE(OTG_TEST_PATTERN_CONTROL, 0);
      REG_SET_4(OTG_TEST_PATTERN_CONTROL, 0, OTG_TEST_PATTERN_EN, 1, OTG_TEST_PATTERN_MODE, mode,
                OTG_TEST_PATTERN_DYNAMIC_RANGE, 0, OTG_TEST_PATTERN_COLOR_FORMAT, color_format);
      return;
    }
    case CONTROLLER_DP_TEST_PATTERN_VIDEOMODE:
      // Returns to normal video: the generator is switched off before its colours and parameters
      // are cleared.
      REG_WRITE(OTG_TEST_PATTERN_CONTROL, 0);
      REG_WRITE(OTG_TEST_PATTERN_COLOR, 0);
      REG_WRITE(OTG_TEST_PATTERN_PARAMETERS, 0);
      return;
    default: return;
  }
  REG_UPDATE_4(OTG_TEST_PATTERN_CONTROL, OTG_TEST_PATTERN_EN, 1, OTG_TEST_PATTERN_MODE, mode,
               OTG_TEST_PATTERN_DYNAMIC_RANGE, dyn_range, OTG_TEST_PATTERN_COLOR_FORMAT, color_format);
}

namespace {

// Calls made through tg->funcs land here, including those from optc1_program_timing, optc1_set_drr
// and optc1_is_counter_moving.
constexpr timing_generator_funcs dcn10_tg_funcs = {
    .validate_timing = optc1_validate_timing,
    .program_timing = optc1_program_timing,
    .setup_vertical_interrupt0 = optc1_setup_vertical_interrupt0,
    .setup_vertical_interrupt1 = optc1_setup_vertical_interrupt1,
    .setup_vertical_interrupt2 = optc1_setup_vertical_interrupt2,
    .enable_crtc = optc1_enable_crtc,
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
    .is_locked = optc1_is_locked,
    .program_blank_color = optc1_program_blank_color,
    .did_triggered_reset_occur = optc1_did_triggered_reset_occur,
    .unlock = optc1_unlock,
    .lock = optc1_lock,
    .enable_reset_trigger = optc1_enable_reset_trigger,
    .enable_crtc_reset = optc1_enable_crtc_reset,
    .disable_reset_trigger = optc1_disable_reset_trigger,
    .set_drr = optc1_set_drr,
    .set_static_screen_control = optc1_set_static_screen_control,
    .set_test_pattern = optc1_set_test_pattern,
    .program_global_sync = optc1_program_global_sync,
    .enable_optc_clock = optc1_enable_optc_clock,
    .program_stereo = optc1_program_stereo,
    .is_stereo_left_eye = optc1_is_stereo_left_eye,
    .set_blank_data_double_buffer = optc1_set_blank_data_double_buffer,
    .tg_init = optc1_tg_init,
    .is_tg_enabled = optc1_is_tg_enabled,
    .is_optc_underflow_occurred = optc1_is_optc_underflow_occurred,
    .clear_optc_underflow = optc1_clear_optc_underflow,
    .configure_crc = optc1_configure_crc,
    .get_crc = optc1_get_crc,
    .program_manual_trigger = optc1_program_manual_trigger,
    .setup_manual_trigger = optc1_setup_manual_trigger,
    .get_hw_timing = optc1_get_hw_timing,
    .set_vtg_params = optc1_set_vtg_params,
};

}  // namespace

// Expects tg_mask to be set already, as it is read here. Context, instance, register and shift
// tables are left to the caller.
void optc1_construct(optc* optc1) {
  optc1->base.funcs = &dcn10_tg_funcs;
  // The field stores the total minus one, so the largest total is the field's highest value plus
  // 1. This holds for a field starting at bit 0: a mask of 0x7FFF would allow 32768.
  optc1->max_h_total = optc1->tg_mask->OTG_H_TOTAL + 1;
  optc1->max_v_total = optc1->tg_mask->OTG_V_TOTAL + 1;
  optc1->min_h_blank = 32;
  optc1->min_v_blank = 3;
  optc1->min_v_blank_interlace = 5;
  optc1->min_h_sync_width = 4;
  optc1->min_v_sync_width = 1;
}

}  // namespace orv
