// The timing generator of the DCE 11.0 underlay pipe.  It repeats the DCE
// 11.0 CRTC layout at its own fixed addresses; timings are programmed and
// the controller is started by register writes (no BIOS call), and it has
// no part in cross-pipe synchronisation.
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_underlay.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

namespace ul = regs::dce11_underlay;

namespace {

// Programs and polls one underlay display controller through its registers; the running state
// lives in the hardware, and the object holds only the context, the function table and the limits.
// Callers reach the static operations through the table that the constructor installs. A timing
// should be validated, then written, then started, because the register path of timing programming
// neither checks the values nor starts the counters. Waiting builds on the vertical-blank status
// and the moving-counter test, so it also ends on a stopped controller. The cross-pipe
// synchronisation entries log an error and touch no register.
u32 rd(timing_generator* tg, u32 reg, const char* who) { return dm_read_reg(tg->ctx, reg, who); }
void wr(timing_generator* tg, u32 reg, u32 v, const char* who) { dm_write_reg(tg->ctx, reg, v, who); }
// Replaces one field and keeps the other bits. The mask is in register position, so a value too
// wide for the field loses its upper bits instead of spilling into a neighbour. With mask 0xF0 and
// shift 4, putting 0xA into 0x123 gives 0x1A3.
u32 put(u32 v, ul::field f, u32 value) { return (v & ~f.mask) | ((value << f.shift) & f.mask); }
u32 get(u32 v, ul::field f) { return (v & f.mask) >> f.shift; }

// A wait gives up after this long when the status does not change (a frame
// at the lowest refresh the generator supports is well below it).
constexpr s64 kStateWaitNs = 100 * 1000 * 1000;

void log_no_sync() { DRM_ERROR("Timing Sync not supported on underlay pipe\n"); }

}  // namespace

// --- timing ----------------------------------------------------------------------------------------

static void dce110_timing_generator_v_program_blanking(timing_generator* tg, const dc_crtc_timing* timing) {
  // The porches, borders and addressable size must fit within the totals: the blank positions
  // below are unsigned differences and would wrap to huge values otherwise. Registers that carry
  // other fields are read first so that those fields survive.
  const char* who = __func__;
  u32 v = rd(tg, ul::mmCRTCV_H_TOTAL, who);
  // The register holds the last count, not the number of counts: a total of 2200 pixels is written
  // as 2199.
  wr(tg, ul::mmCRTCV_H_TOTAL, put(v, ul::CRTCV_TOTAL, timing->h_total - 1), who);
  v = rd(tg, ul::mmCRTCV_V_TOTAL, who);
  wr(tg, ul::mmCRTCV_V_TOTAL, put(v, ul::CRTCV_TOTAL, timing->v_total - 1), who);

  // Active video (borders included) runs from the blank end to the blank
  // start; the counters start at the beginning of sync.
  const u32 h_end = timing->h_total - (timing->h_border_right + timing->h_front_porch) - timing->h_addressable -
                    timing->h_border_left;
  // For 1920 pixels in a total of 2200 with a front porch of 88 and no borders, blanking ends at
  // 2200 - 88 - 1920 = 192 and starts again at 192 + 1920 = 2112. The 192 covers sync and back
  // porch, and the 88 counts after 2112 are the front porch.
  const u32 h_start = h_end + timing->h_border_left + timing->h_addressable + timing->h_border_right;
  v = rd(tg, ul::mmCRTCV_H_BLANK_START_END, who);
  wr(tg, ul::mmCRTCV_H_BLANK_START_END, put(put(v, ul::CRTCV_START, h_start), ul::CRTCV_END, h_end), who);
  const u32 v_end = timing->v_total - (timing->v_border_bottom + timing->v_front_porch) - timing->v_addressable -
                    timing->v_border_top;
  // The same sum in lines: 1080 of 1125 with a front porch of 4 gives a blank end of 41 and a
  // blank start of 1121.
  const u32 v_start = v_end + timing->v_border_top + timing->v_addressable + timing->v_border_bottom;
  v = rd(tg, ul::mmCRTCV_V_BLANK_START_END, who);
  wr(tg, ul::mmCRTCV_V_BLANK_START_END, put(put(v, ul::CRTCV_START, v_start), ul::CRTCV_END, v_end), who);

  // Sync starts at count 0, which is the origin the blank positions above rely on, so its end
  // equals its width. The register is built from zero and keeps nothing of its old value.
  wr(tg, ul::mmCRTCV_H_SYNC_A, put(put(0, ul::CRTCV_START, 0), ul::CRTCV_END, timing->h_sync_width), who);
  v = rd(tg, ul::mmCRTCV_H_SYNC_A_CNTL, who);
  // The polarity bit is inverted against the flag: 0 selects a positive pulse, 1 a negative one.
  wr(tg, ul::mmCRTCV_H_SYNC_A_CNTL, put(v, ul::CRTCV_SYNC_POL, timing->flags.HSYNC_POSITIVE_POLARITY ? 0 : 1), who);
  wr(tg, ul::mmCRTCV_V_SYNC_A, put(put(0, ul::CRTCV_START, 0), ul::CRTCV_END, timing->v_sync_width), who);
  v = rd(tg, ul::mmCRTCV_V_SYNC_A_CNTL, who);
  wr(tg, ul::mmCRTCV_V_SYNC_A_CNTL, put(v, ul::CRTCV_SYNC_POL, timing->flags.VSYNC_POSITIVE_POLARITY ? 0 : 1), who);
  v = rd(tg, ul::mmCRTCV_INTERLACE_CONTROL, who);
  wr(tg, ul::mmCRTCV_INTERLACE_CONTROL, put(v, ul::CRTCV_INTERLACE_ENABLE, timing->flags.INTERLACE ? 1 : 0), who);
}

// A null timing leaves the hardware as it was. The offsets, the update width and the signal are
// accepted to fit the function table and have no effect here.
static void dce110_timing_generator_v_program_timing(timing_generator* tg, const dc_crtc_timing* timing,
                                                     int vready_offset, int vstartup_start, int vupdate_offset,
                                                     int vupdate_width, u32 signal, bool use_vbios) {
  (void)vready_offset, (void)vstartup_start, (void)vupdate_offset, (void)vupdate_width, (void)signal;
  if (!timing) return;
  // The BIOS path has no count-by-two register on the underlay: that step
  // belongs to the regular controllers.
  if (use_vbios)
    dce110_tg_program_timing_vbios(tg, timing, false);
  else
    dce110_timing_generator_v_program_blanking(tg, timing);
}

// Selects how many lines ahead the controller starts requesting data. The start line and the
// legacy requestor bit share a register and change in a single write, so the two settings do not
// disagree in between.
static void dce110_timing_generator_v_enable_advanced_request(timing_generator* tg, bool enable,
                                                              const dc_crtc_timing* timing) {
  const char* who = __func__;
  u32 v = rd(tg, ul::mmCRTCV_START_LINE_CONTROL, who);
  if (enable) {
    // The longer lead of 4 needs more than 3 lines of front porch plus sync. A porch of 4 and a
    // sync of 5 give 9 and so 4; a porch of 1 and a sync of 2 give exactly 3 and stay at 3, as
    // does a missing timing.
    const bool long_lead = timing && timing->v_front_porch + timing->v_sync_width > 3;
    v = put(v, ul::CRTCV_ADVANCED_START_LINE_POSITION, long_lead ? 4 : 3);
    v = put(v, ul::CRTCV_LEGACY_REQUESTOR_EN, 0);
  } else {
    v = put(v, ul::CRTCV_ADVANCED_START_LINE_POSITION, 2);
    v = put(v, ul::CRTCV_LEGACY_REQUESTOR_EN, 1);
  }
  wr(tg, ul::mmCRTCV_START_LINE_CONTROL, v, who);
}

// --- enable, counters, blanking --------------------------------------------------------------------

static bool dce110_timing_generator_v_enable_crtc(timing_generator* tg) {
  const char* who = __func__;
  // Updates take effect at once, twice over as the hardware wants, then
  // the controller starts.
  wr(tg, ul::mmCRTCV_MASTER_UPDATE_MODE, 0, who);
  wr(tg, ul::mmCRTCV_MASTER_UPDATE_MODE, 0, who);
  wr(tg, ul::mmCRTCV_MASTER_EN, 1, who);
  // True means that the writes were issued, not that the counters run;
  // dce110_timing_generator_v_is_counter_moving answers that.
  return true;
}

// Clears the three bits in one write and leaves the rest of the control register, including the
// start point set by dce110_timing_generator_v_set_early_control. It returns without waiting for
// the counters to stop.
static bool dce110_timing_generator_v_disable_crtc(timing_generator* tg) {
  const char* who = __func__;
  u32 v = rd(tg, ul::mmCRTCV_CONTROL, who);
  v = put(v, ul::CRTCV_MASTER_EN_BIT, 0);
  v = put(v, ul::CRTCV_DISP_READ_REQUEST_DISABLE, 0);
  v = put(v, ul::CRTCV_SOF_PULL_EN, 0);
  wr(tg, ul::mmCRTCV_CONTROL, v, who);
  return true;
}

// Samples the position twice in a row and reports whether it changed. Both counts are compared
// because either may be the one that differs, and other bits of the status register are masked out
// so that they cannot pass for movement.
static bool dce110_timing_generator_v_is_counter_moving(timing_generator* tg) {
  const char* who = __func__;
  const u32 a = rd(tg, ul::mmCRTCV_STATUS_POSITION, who);
  const u32 b = rd(tg, ul::mmCRTCV_STATUS_POSITION, who);
  return get(a, ul::CRTCV_VERT_COUNT) != get(b, ul::CRTCV_VERT_COUNT) ||
         get(a, ul::CRTCV_HORZ_COUNT) != get(b, ul::CRTCV_HORZ_COUNT);
}

static u32 dce110_timing_generator_v_get_vblank_counter(timing_generator* tg) {
  return get(rd(tg, ul::mmCRTCV_STATUS_FRAME_COUNT, __func__), ul::CRTCV_FRAME_COUNT);
}

// The start point shares its register with the enable bits, so it must be merged in; a plain write
// would also change whether the controller runs.
static void dce110_timing_generator_v_set_early_control(timing_generator* tg, u32 early_cntl) {
  const char* who = __func__;
  const u32 v = rd(tg, ul::mmCRTCV_CONTROL, who);
  wr(tg, ul::mmCRTCV_CONTROL, put(v, ul::CRTCV_START_POINT_CNTL, early_cntl), who);
}

static bool underlay_in_vblank(timing_generator* tg) {
  return get(rd(tg, ul::mmCRTCV_STATUS, "dce110_timing_generator_v_wait_for_state"), ul::CRTCV_V_BLANK) != 0;
}

// Waits while the vertical-blank status equals `blank`; false when the
// counters stopped or the wait ran out.
static bool underlay_wait_while_vblank_is(timing_generator* tg, bool blank) {
  // The raw clock is not adjusted by time synchronisation, so the limit stays a true elapsed time.
  const s64 start = ktime_get_raw_ns();
  // The status is tested before anything else, so a call made when the state has already changed
  // returns true at once. The loop polls without sleeping.
  while (underlay_in_vblank(tg) == blank) {
    // A stopped controller would hold the same status for good; this check ends the wait on the
    // first pass instead of after the full 100 ms.
    if (!dce110_timing_generator_v_is_counter_moving(tg)) return false;
    if (ktime_get_raw_ns() - start > kStateWaitNs) {
      DRM_DEBUG_DRIVER("underlay CRTC: wait for %s of vertical blank timed out\n", blank ? "the end" : "the start");
      return false;
    }
  }
  return true;
}

// Nothing is returned, so a caller cannot tell a reached state from a wait that gave up.
static void dce110_timing_generator_v_wait_for_state(timing_generator* tg, enum crtc_state state) {
  switch (state) {
    // Called during active video, the first wait passes immediately and the second runs until
    // blanking begins. Each wait has its own 100 ms limit, so the two together can take about 200
    // ms. If the first one fails, the second is skipped.
    case CRTC_STATE_VBLANK:
      // A blank under way ends first, so the call returns at the start of one.
      if (underlay_wait_while_vblank_is(tg, true)) underlay_wait_while_vblank_is(tg, false);
      break;
    case CRTC_STATE_VACTIVE: underlay_wait_while_vblank_is(tg, true); break;
    default: break;
  }
}

// Both directions go through one function; only the data enable bit and the name passed with the
// register accesses differ. The DE mode field is cleared either way.
static void dce110_timing_generator_v_set_blank(timing_generator* tg, bool enable_blanking) {
  const char* who = enable_blanking ? "dce110_timing_generator_v_blank_crtc" : "dce110_timing_generator_v_unblank_crtc";
  u32 v = rd(tg, ul::mmCRTCV_BLANK_CONTROL, who);
  v = put(v, ul::CRTCV_BLANK_DATA_EN, enable_blanking ? 1 : 0);
  v = put(v, ul::CRTCV_BLANK_DE_MODE, 0);
  wr(tg, ul::mmCRTCV_BLANK_CONTROL, v, who);
}

// Packs the colour once and writes it whole to three registers, so the border, black and blanked
// output agree.
static void dce110_timing_generator_v_set_overscan_color_black(timing_generator* tg, const tg_color* color) {
  const char* who = __func__;
  const u32 v = dce110_tg_pack_color(color);
  wr(tg, ul::mmCRTCV_OVERSCAN_COLOR, v, who);
  wr(tg, ul::mmCRTCV_BLACK_COLOR, v, who);
  wr(tg, ul::mmCRTCV_BLANK_DATA_COLOR, v, who);
}

// The three fields of the blank colour; the register value written.
static u32 dce110_tg_v_program_blank_color(timing_generator* tg, const tg_color* color) {
  // The register written is the black colour one, and its bits outside the colour mask are kept.
  const char* who = __func__;
  const u32 v = (rd(tg, ul::mmCRTCV_BLACK_COLOR, who) & ~ul::CRTCV_COLOR_MASK) | dce110_tg_pack_color(color);
  wr(tg, ul::mmCRTCV_BLACK_COLOR, v, who);
  return v;
}

static void dce110_timing_generator_v_program_blank_color(timing_generator* tg, const tg_color* black_color) {
  dce110_tg_v_program_blank_color(tg, black_color);
}

static void dce110_timing_generator_v_set_colors(timing_generator* tg, const tg_color* blank_color,
                                                 const tg_color* overscan_color) {
  // A null colour leaves its registers unchanged. For the blank colour the inner call runs first,
  // so the black register is updated before the blank data register receives the same value.
  if (blank_color)
    wr(tg, ul::mmCRTCV_BLANK_DATA_COLOR, dce110_tg_v_program_blank_color(tg, blank_color), __func__);
  if (overscan_color)
    wr(tg, ul::mmCRTCV_OVERSCAN_COLOR, dce110_tg_pack_color(overscan_color), "dce110_timing_generator_v_set_overscan_color");
}

static void dce110_timing_generator_v_disable_vga(timing_generator* tg) { (void)tg; }

// --- synchronisation: not on the underlay -----------------------------------------------------------

static bool dce110_timing_generator_v_did_triggered_reset_occur(timing_generator* tg) {
  (void)tg;
  // False tells a caller that polls for the reset that none has happened, which holds because
  // dce110_timing_generator_v_enable_reset_trigger arms nothing.
  log_no_sync();
  return false;
}

static void dce110_timing_generator_v_setup_global_swap_lock(timing_generator* tg, const void* gsl_params) {
  (void)tg, (void)gsl_params;
  log_no_sync();
}

static void dce110_timing_generator_v_enable_reset_trigger(timing_generator* tg, int source_tg_inst) {
  (void)tg, (void)source_tg_inst;
  log_no_sync();
}

static void dce110_timing_generator_v_disable_reset_trigger(timing_generator* tg) {
  (void)tg;
  log_no_sync();
}

static void dce110_timing_generator_v_tear_down_global_swap_lock(timing_generator* tg) {
  (void)tg;
  log_no_sync();
}

namespace {

// The table is constant and shared by the generators built here, so anything that differs per
// instance belongs in the object.
constexpr timing_generator_funcs dce110_tg_v_funcs = {
    .validate_timing = dce110_tg_validate_timing,
    .program_timing = dce110_timing_generator_v_program_timing,
    .enable_crtc = dce110_timing_generator_v_enable_crtc,
    .disable_crtc = dce110_timing_generator_v_disable_crtc,
    .is_counter_moving = dce110_timing_generator_v_is_counter_moving,
    .get_vblank_counter = dce110_timing_generator_v_get_vblank_counter,
    .set_early_control = dce110_timing_generator_v_set_early_control,
    .wait_for_state = dce110_timing_generator_v_wait_for_state,
    .set_blank = dce110_timing_generator_v_set_blank,
    .set_overscan_color_black = dce110_timing_generator_v_set_overscan_color_black,
    .program_blank_color = dce110_timing_generator_v_program_blank_color,
    .set_colors = dce110_timing_generator_v_set_colors,
    .disable_vga = dce110_timing_generator_v_disable_vga,
    .did_triggered_reset_occur = dce110_timing_generator_v_did_triggered_reset_occur,
    .setup_global_swap_lock = dce110_timing_generator_v_setup_global_swap_lock,
    .enable_reset_trigger = dce110_timing_generator_v_enable_reset_trigger,
    .disable_reset_trigger = dce110_timing_generator_v_disable_reset_trigger,
    .tear_down_global_swap_lock = dce110_timing_generator_v_tear_down_global_swap_lock,
    .enable_advanced_request = dce110_timing_generator_v_enable_advanced_request,
};

}  // namespace

// A null object is ignored. The context is stored as a plain pointer and must outlive the
// generator, since the register accesses go through it.
void dce110_timing_generator_v_construct(dce110_timing_generator* tg110, dc_context* ctx) {
  if (!tg110) return;
  tg110->base.funcs = &dce110_tg_v_funcs;
  tg110->base.ctx = ctx;
  tg110->base.bp = ctx ? ctx->dc_bios : nullptr;
  tg110->controller_id = DCE110_UNDERLAY_CONTROLLER_ID;
  // These limits are only stored; the register programming path does not apply them. A total of
  // 16384 is written as 16383, which fits in 14 bits.
  tg110->max_h_total = 16384;
  tg110->max_v_total = 16384;
  tg110->min_h_blank = 56;
  tg110->min_h_front_porch = 4;
  tg110->min_h_back_porch = 4;
}

}  // namespace orv
