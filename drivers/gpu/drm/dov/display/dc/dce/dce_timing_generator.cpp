// The DCE timing generator of DCE 11.0 (also 10.0 and 11.2), 8.x and 6.x.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace d8 = regs::dce8;

// Distance of each controller's CRTC register block from that of instance 0, indexed by the
// zero-based instance. Entry 0 is zero because the register map holds instance 0 addresses;
// instance 3, for example, lies 0x2600 above them.
const s32 dce110_tg_crtc_offsets[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00};
// The assertion below ties just the last entry of each table to the register headers, so a change
// to an earlier entry is not caught by the build.
const s32 dce80_tg_crtc_offsets[6] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00};
static_assert(regs::dce10::CRTC_OFFSETS[5] == 0x2A00 && d8::CRTC_OFFSETS[5] == 0x2F00);

// Addresses for instance 0, shared by all three constructors. They must not be used raw for
// another instance: the CRTC entries go through creg(), dcp_gsl_control takes the dcp offset,
// pipe_arbitration takes the dmif offset, and gsl_master_select is used without an offset. A zero
// count_reset is treated as "no such register" by the reset status and disable paths.
const dce_tg_reg_map dce110_tg_reg_map = {
    .gsl_window = d8::mmCRTC_GSL_WINDOW,
    .gsl_control = d8::mmCRTC_GSL_CONTROL,
    .h_total = d8::mmCRTC_H_TOTAL,
    .h_blank_start_end = d8::mmCRTC_H_BLANK_START_END,
    .v_total = d8::mmCRTC_V_TOTAL,
    .v_total_min = d8::mmCRTC_V_TOTAL_MIN,
    .v_total_max = d8::mmCRTC_V_TOTAL_MAX,
    .v_total_control = d8::mmCRTC_V_TOTAL_CONTROL,
    .v_blank_start_end = d8::mmCRTC_V_BLANK_START_END,
    .v_sync_a_cntl = d8::mmCRTC_V_SYNC_A_CNTL,
    .trigb_cntl = d8::mmCRTC_TRIGB_CNTL,
    .force_count_now_cntl = d8::mmCRTC_FORCE_COUNT_NOW_CNTL,
    .count_reset = d8::mmCRTC_COUNT_RESET,
    .crtc_control = d8::mmCRTC_CONTROL,
    .blank_control = d8::mmCRTC_BLANK_CONTROL,
    .status = d8::mmCRTC_STATUS,
    .status_position = d8::mmCRTC_STATUS_POSITION,
    .nom_vert_position = d8::mmCRTC_NOM_VERT_POSITION,
    .frame_count = d8::mmCRTC_STATUS_FRAME_COUNT,
    .count_control = d8::mmCRTC_COUNT_CONTROL,
    .start_line_control = d8::mmCRTC_START_LINE_CONTROL,
    .double_buffer_control = d8::mmCRTC_DOUBLE_BUFFER_CONTROL,
    .test_pattern_control = d8::mmCRTC_TEST_PATTERN_CONTROL,
    .test_pattern_parameters = d8::mmCRTC_TEST_PATTERN_PARAMETERS,
    .test_pattern_color = d8::mmCRTC_TEST_PATTERN_COLOR,
    .master_update_lock = d8::mmCRTC_MASTER_UPDATE_LOCK,
    .master_update_mode = d8::mmMASTER_UPDATE_MODE,
    .overscan_color = d8::mmCRTC_OVERSCAN_COLOR,
    .blank_data_color = d8::mmCRTC_BLANK_DATA_COLOR,
    .black_color = d8::mmCRTC_BLACK_COLOR,
    .vertical_interrupt0_position = d8::mmCRTC_VERTICAL_INTERRUPT0_POSITION,
    .crc_cntl = d8::mmCRTC_CRC_CNTL,
    .crc_window = {d8::mmCRTC_CRC0_WINDOWA_X_CONTROL, d8::mmCRTC_CRC0_WINDOWA_Y_CONTROL,
                   d8::mmCRTC_CRC0_WINDOWB_X_CONTROL, d8::mmCRTC_CRC0_WINDOWB_Y_CONTROL},
    .crc_data_rg = d8::mmCRTC_CRC0_DATA_RG,
    .crc_data_b = d8::mmCRTC_CRC0_DATA_B,
    .static_screen_control = d8::mmCRTC_STATIC_SCREEN_CONTROL,
    .dcp_gsl_control = d8::mmDCP_GSL_CONTROL,
    .gsl_master_select = d8::mmDCIO_GSL_MASTER_SELECT,
    .pipe_arbitration = d8::mmDMIF_PG_PIPE_ARBITRATION_CONTROL1,
};

namespace {

// Fields (shift, width) of the DCE 11.0 registers.
constexpr u32 kCount14 = 0x3FFF;
// Width of one colour component in the packed colour registers; higher bits of a component are
// dropped.
constexpr u32 kColor10 = 0x3FF;

// Mask of a field of `width` bits starting at `shift`; fmask(16, 14) is 0x3FFF0000. Width 32 has
// its own branch because shifting a 32-bit value by 32 is undefined in C++.
inline u32 fmask(u32 shift, u32 width) { return (width >= 32 ? ~0u : ((1u << width) - 1)) << shift; }
// Replaces one field and keeps the other bits of v. A value too large for the field is cut to its
// width and cannot spill into the neighbouring field, so callers that need saturation must clamp
// first. For example, setf(0, 12, 4, 2) gives 0x2000.
inline u32 setf(u32 v, u32 shift, u32 width, u32 value) {
  const u32 m = fmask(shift, width);
  return (v & ~m) | ((value << shift) & m);
}
// Counterpart of setf: returns the field shifted down to bit 0.
inline u32 getf(u32 v, u32 shift, u32 width) { return (v & fmask(shift, width)) >> shift; }

// Valid after a constructor has run, since that is what sets regs.
inline const dce_tg_reg_map& map(const dce110_timing_generator* tg110) { return *tg110->regs; }

u32 rd(timing_generator* tg, u32 reg) { return dm_read_reg(tg->ctx, reg, "dce_tg"); }
void wr(timing_generator* tg, u32 reg, u32 v) { dm_write_reg(tg->ctx, reg, v, "dce_tg"); }

// The register of this controller: the CRTC offset added.
u32 creg(timing_generator* tg, u32 instance0) { return dce110_tg_reg(DCE110TG_FROM_TG(tg), instance0); }

// The copy of the timing the advanced request sees: at least 1 line of
// front porch (2 for an interlaced timing).
dc_crtc_timing advanced_request_timing(const dc_crtc_timing* timing) {
  // Works on a copy so that the caller's timing, which was already handed to the BIOS table, stays
  // unchanged.
  dc_crtc_timing t = *timing;
  const u32 min_fp = t.flags.INTERLACE ? 2 : 1;
  if (t.v_front_porch < min_fp) t.v_front_porch = min_fp;
  return t;
}

// A wait without a register poll helper: the status must change while the
// counters move; it gives up after this long (a frame at the lowest refresh
// the generator supports is well below it).
constexpr s64 kStateWaitNs = 100 * 1000 * 1000;

// Reads the live status register on each call, so two calls in a row may differ.
bool in_vblank(timing_generator* tg) {
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  return rd(tg, creg(tg, map(tg110).status)) & d8::CRTC_V_BLANK;
}

// Waits while the vertical-blank status equals `blank`; false when the
// counters stopped or the wait ran out.
bool wait_while_vblank_is(timing_generator* tg, bool blank) {
  // The raw monotonic clock is not adjusted by time synchronisation, so the elapsed time below
  // cannot jump.
  const s64 start = ktime_get_raw_ns();
  // This is a busy poll without a sleep. It returns true at once when the status already differs
  // from `blank`.
  while (in_vblank(tg) == blank) {
    // A stopped CRTC would never change its status, so this check ends the wait early instead of
    // spinning for the full timeout.
    if (!tg->funcs->is_counter_moving(tg)) return false;
    if (ktime_get_raw_ns() - start > kStateWaitNs) {
      DRM_DEBUG_DRIVER("CRTC %d: wait for %s of vertical blank timed out\n", tg->inst, blank ? "the end" : "the start");
      return false;
    }
  }
  return true;
}

}  // namespace

// Turns an instance 0 address into this controller's own one. With a crtc offset of 0x200, address
// A becomes A + 0x200.
u32 dce110_tg_reg(const dce110_timing_generator* tg110, u32 instance0_address) {
  return instance0_address + u32(tg110->offsets.crtc);
}

// Packs blue/Cb into bits 0-9, green/Y into bits 10-19 and red/Cr into bits 20-29; bits 30 and 31
// stay zero. Full red alone (1023, 0, 0) gives 0x3FF00000.
u32 dce110_tg_pack_color(const tg_color* color) {
  return (u32(color->color_b_cb) & kColor10) | (u32(color->color_g_y) & kColor10) << 10 |
         (u32(color->color_r_cr) & kColor10) << 20;
}

// --- construction ----------------------------------------------------------------------------------

extern const timing_generator_funcs dce110_tg_funcs;
// The explicit extern gives these const tables external linkage, and the early declaration lets
// the constructors take their addresses before the definitions at the end of the file.
extern const timing_generator_funcs dce80_tg_funcs;
extern const timing_generator_funcs dce60_tg_funcs;

// Shared part of the three constructors: they differ only in the function table and in the largest
// total. The same max_total bounds both the horizontal and the vertical total.
static void construct_common(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                             const dce110_timing_generator_offsets* offsets, const timing_generator_funcs* funcs,
                             u32 max_total) {
  tg110->base.funcs = funcs;
  tg110->base.ctx = ctx;
  // Without a context there is no BIOS either; the BIOS paths test bp and skip their call.
  // Register access still goes through ctx.
  tg110->base.bp = ctx ? ctx->dc_bios : nullptr;
  tg110->base.inst = int(instance);
  // The offsets are copied, so the caller's structure need not outlive this call.
  tg110->offsets = *offsets;
  // Controller ids count from 1 while instances count from 0. The BIOS calls and the VGA register
  // lookup expect the id.
  tg110->controller_id = instance + 1;
  tg110->max_h_total = max_total;
  tg110->max_v_total = max_total;
  // Horizontal minimums in pixels, enforced by the timing validation.
  tg110->min_h_blank = 56;
  tg110->min_h_front_porch = 4;
  tg110->min_h_back_porch = 4;
  tg110->regs = &dce110_tg_reg_map;
}

void dce110_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                       const dce110_timing_generator_offsets* offsets) {
  // The total registers hold total - 1 in 14 bits, so 16384 is the largest total that fits: it is
  // written as 16383, or 0x3FFF.
  construct_common(tg110, ctx, instance, offsets, &dce110_tg_funcs, 16384);
}

void dce80_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                      const dce110_timing_generator_offsets* offsets) {
  construct_common(tg110, ctx, instance, offsets, &dce80_tg_funcs, 8192);
}

void dce60_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                      const dce110_timing_generator_offsets* offsets) {
  construct_common(tg110, ctx, instance, offsets, &dce60_tg_funcs, 8192);
}

// --- validation and timing -------------------------------------------------------------------------

bool dce110_timing_generator_validate_timing(timing_generator* tg, const dc_crtc_timing* timing, u32 signal) {
  (void)signal;
  // A null timing is refused with a single kernel warning rather than dereferenced.
  if (WARN_ON_ONCE(!timing)) return false;
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  // Stereo formats and interlaced timings are refused here, even though the programming code below
  // can pass an interlace flag on to the BIOS.
  if (timing->timing_3d_format != TIMING_3D_FORMAT_NONE || timing->flags.INTERLACE) return false;
  if (timing->h_total > tg110->max_h_total || timing->v_total > tg110->max_v_total) return false;
  // Active video and borders must fit into the total; otherwise the blank
  // would wrap to a huge value and pass every check below.
  const u64 h_active = u64(timing->h_addressable) + timing->h_border_right + timing->h_border_left;
  // The sum is 64-bit, so large borders cannot overflow it. Passing this test guarantees that the
  // subtraction on the next line does not go below zero.
  if (h_active > timing->h_total) return false;
  // Worked example: a total of 2200 with 1920 active pixels and no borders leaves a blank of 280.
  // A front porch of 88 and a sync of 44 use 132 of it, so the back porch is 148 and the timing
  // passes.
  const u32 h_blank = timing->h_total - u32(h_active);
  if (h_blank < tg110->min_h_blank) return false;
  if (timing->h_front_porch < tg110->min_h_front_porch) return false;
  // The back porch is what is left of the blank after front porch and sync.
  const u64 fp_and_sync = u64(timing->h_front_porch) + timing->h_sync_width;
  // The first half must stay in front: it ensures that the unsigned subtraction in the second half
  // cannot wrap and make a missing back porch look huge.
  if (fp_and_sync > h_blank || h_blank - u32(fp_and_sync) < tg110->min_h_back_porch) return false;
  return true;
}

bool dce110_tg_validate_timing(timing_generator* tg, const dc_crtc_timing* timing) {
  // Adapter for the function table, whose slot has no signal argument. The signal has no influence
  // on the result.
  return dce110_timing_generator_validate_timing(tg, timing, SIGNAL_TYPE_NONE);
}

// Programs the timing through the BIOS command table, then sets the two things handled by direct
// register writes: the count-by-two bit and the advanced request. The timing is not validated
// here.
void dce110_tg_program_timing_vbios(timing_generator* tg, const dc_crtc_timing* timing, bool program_count_by_2) {
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  bios_crtc_timing_params p = {};
  p.controller_id = tg110->controller_id;
  p.h_total = timing->h_total;
  p.h_addressable = timing->h_addressable;
  p.h_overscan_left = timing->h_border_left;
  p.h_overscan_right = timing->h_border_right;
  // Sync start is counted from the first addressable pixel, unlike in program_blanking(), where
  // counting begins at sync. For 1920 active pixels, no border and a front porch of 88 it is 2008.
  p.h_sync_start = timing->h_addressable + timing->h_border_right + timing->h_front_porch;
  p.h_sync_width = timing->h_sync_width;
  p.v_total = timing->v_total;
  p.v_addressable = timing->v_addressable;
  p.v_overscan_top = timing->v_border_top;
  p.v_overscan_bottom = timing->v_border_bottom;
  p.v_sync_start = timing->v_addressable + timing->v_border_bottom + timing->v_front_porch;
  p.v_sync_width = timing->v_sync_width;
  if (timing->flags.INTERLACE) p.flags |= BP_CRTC_TIMING_INTERLACE;
  if (timing->flags.HSYNC_POSITIVE_POLARITY) p.flags |= BP_CRTC_TIMING_HSYNC_POSITIVE;
  if (timing->flags.VSYNC_POSITIVE_POLARITY) p.flags |= BP_CRTC_TIMING_VSYNC_POSITIVE;
  if (timing->flags.HORZ_COUNT_BY_TWO) p.flags |= BP_CRTC_TIMING_HORZ_COUNT_BY_TWO;

  // The generator does not depend on the table's result: what it reads
  // back later is the hardware's state.
  dc_bios* bp = tg->bp;
  // Each level is tested because a BIOS may be absent or may lack this table; in that case only
  // the register writes below take place.
  if (bp && bp->funcs && bp->funcs->program_crtc_timing) bp->funcs->program_crtc_timing(bp, &p);

  if (program_count_by_2) {
    const u32 reg = creg(tg, map(tg110).count_control);
    // The bit is written in both directions, so a mode without count-by-two clears what an earlier
    // mode left behind.
    wr(tg, reg, setf(rd(tg, reg), 0, 1, timing->flags.HORZ_COUNT_BY_TWO ? 1 : 0));
  }

  const dc_crtc_timing adjusted = advanced_request_timing(timing);
  // Called through the function table because the DCE generations lay out the start-line fields
  // differently.
  if (tg->funcs->enable_advanced_request) tg->funcs->enable_advanced_request(tg, true, &adjusted);
}

// Direct register path for totals and blanking. It sets neither sync width, polarity nor the
// advanced request. Active area, borders and front porch must fit into the totals, because the
// differences are computed unsigned.
void dce110_timing_generator_program_blanking(timing_generator* tg, const dc_crtc_timing* timing) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  u32 reg = creg(tg, m.h_total);
  // The register holds the last count, not the number of counts: a total of 2200 is written as
  // 2199.
  wr(tg, reg, setf(rd(tg, reg), 0, 14, timing->h_total - 1));
  // Minimum and maximum are set to the same total, which replaces any variable-refresh range set
  // earlier. set_drr() must therefore run after this function for its range to last.
  const u32 vertical[3] = {m.v_total, m.v_total_max, m.v_total_min};
  for (u32 r : vertical) {
    reg = creg(tg, r);
    wr(tg, reg, setf(rd(tg, reg), 0, 14, timing->v_total - 1));
  }
  // The counters start at the beginning of sync: active video (borders
  // included) runs from the blank end to the blank start.
  const u32 h_end = timing->h_total - (timing->h_border_right + timing->h_front_porch) - timing->h_addressable -
                    timing->h_border_left;
  // With a total of 2200, 1920 active pixels, a front porch of 88 and no borders, h_end is 192
  // (sync 44 plus back porch 148) and h_start is 2112. The remaining 88 counts are the front
  // porch.
  const u32 h_start = h_end + timing->h_border_left + timing->h_addressable + timing->h_border_right;
  reg = creg(tg, m.h_blank_start_end);
  // The blank start goes to the low half and the blank end to bits 16-29. get_crtc_scanoutpos()
  // relies on the same layout when it reads the vertical register.
  wr(tg, reg, setf(setf(rd(tg, reg), 0, 14, h_start), 16, 14, h_end));
  const u32 v_end = timing->v_total - (timing->v_border_bottom + timing->v_front_porch) - timing->v_addressable -
                    timing->v_border_top;
  // Same scheme in lines: a total of 1125 with 1080 active lines and a front porch of 4 gives an
  // end of 41 and a start of 1121.
  const u32 v_start = v_end + timing->v_border_top + timing->v_addressable + timing->v_border_bottom;
  reg = creg(tg, m.v_blank_start_end);
  wr(tg, reg, setf(setf(rd(tg, reg), 0, 14, v_start), 16, 14, v_end));
}

void dce110_tg_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                              int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                              bool use_vbios) {
  (void)vready_offset, (void)vstartup_start, (void)vupdate_offset, (void)vupdate_width, (void)signal;
  // The offsets and the signal are accepted to match the function table's signature and have no
  // effect here. Only the BIOS path also sets up the advanced request.
  if (use_vbios)
    dce110_tg_program_timing_vbios(tg, timing, true);
  else
    dce110_timing_generator_program_blanking(tg, timing);
}

// Writes the duration of one pixel in picoseconds to the pipe arbitration register, which is
// addressed with the dmif offset instead of the CRTC one.
static void program_pix_dur(timing_generator* tg, u32 pix_clk_100hz) {
  // An unknown clock leaves the register as it was and keeps the division below from dividing by
  // zero.
  if (!pix_clk_100hz) return;
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  const u32 reg = map(tg110).pipe_arbitration + u32(tg110->offsets.dmif);
  // The clock comes in units of 100 Hz, so 10^10 divided by it gives picoseconds. For 148.5 MHz
  // the input is 1485000 and the result is 6734.
  const u64 ps = 10000000000ull / pix_clk_100hz;
  wr(tg, reg, setf(rd(tg, reg), 0, 16, u32(ps & 0xFFFF)));
}

void dce80_timing_generator_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                                           int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                                           bool use_vbios) {
  // The pixel duration is written only when the driver programs the registers itself, and before
  // the blanking values.
  if (!use_vbios) program_pix_dur(tg, timing->pix_clk_100hz);
  dce110_tg_program_timing(tg, timing, vready_offset, vstartup_start, vupdate_offset, vupdate_width, signal,
                           use_vbios);
}

void dce60_timing_generator_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                                           int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                                           bool use_vbios) {
  dce80_timing_generator_program_timing(tg, timing, vready_offset, vstartup_start, vupdate_offset, vupdate_width,
                                        signal, use_vbios);
}

// --- enable, position, blanking --------------------------------------------------------------------

static bool bios_enable_crtc(timing_generator* tg, bool enable) {
  dc_bios* bp = tg->bp;
  if (!bp || !bp->funcs || !bp->funcs->enable_crtc) return false;
  return bp->funcs->enable_crtc(bp, DCE110TG_FROM_TG(tg)->controller_id, enable) == BP_RESULT_OK;
}

bool dce110_timing_generator_enable_crtc(timing_generator* tg) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // Update mode and lock are cleared before the controller starts. This also undoes the mode 2
  // that enable_crtc_reset() leaves in the update mode register.
  wr(tg, creg(tg, m.master_update_mode), 0);
  wr(tg, creg(tg, m.master_update_lock), 0);
  return bios_enable_crtc(tg, true);
}

bool dce110_timing_generator_disable_crtc(timing_generator* tg) { return bios_enable_crtc(tg, false); }

// Detects movement by sampling the position twice in a row, with no delay between the samples.
bool dce110_timing_generator_is_counter_moving(timing_generator* tg) {
  crtc_position a = {}, b = {};
  tg->funcs->get_position(tg, &a);
  tg->funcs->get_position(tg, &b);
  if (a.horizontal_count != b.horizontal_count) return true;
  // Covers the case in which both samples fall on the same horizontal count but on different
  // lines.
  return a.vertical_count != b.vertical_count;
}

void dce110_timing_generator_get_position(timing_generator* tg, crtc_position* position) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // Line and pixel come from a single read, so they belong to the same moment. The nominal line
  // count is a second read and may be slightly later.
  const u32 pos = rd(tg, creg(tg, m.status_position));
  position->vertical_count = s32(getf(pos, 0, 14));
  position->horizontal_count = s32(getf(pos, 16, 14));
  position->nominal_vcount = s32(getf(rd(tg, creg(tg, m.nom_vert_position)), 0, 14));
}

u32 dce110_timing_generator_get_vblank_counter(timing_generator* tg) {
  // The frame count is 24 bits wide and wraps from 0xFFFFFF to 0, so differences between two
  // readings must be taken modulo 2^24.
  return getf(rd(tg, creg(tg, map(DCE110TG_FROM_TG(tg)).frame_count)), 0, 24);
}

void dce110_timing_generator_get_crtc_scanoutpos(timing_generator* tg, u32* v_blank_start, u32* v_blank_end,
                                                 u32* h_position, u32* v_position) {
  // The blank limits are read back from the hardware, so they are right whether the BIOS or the
  // driver programmed them. All four output pointers are written without a null test.
  const u32 v = rd(tg, creg(tg, map(DCE110TG_FROM_TG(tg)).v_blank_start_end));
  *v_blank_start = getf(v, 0, 14);
  *v_blank_end = getf(v, 16, 14);
  crtc_position pos = {};
  dce110_timing_generator_get_position(tg, &pos);
  *h_position = u32(pos.horizontal_count);
  *v_position = u32(pos.vertical_count);
}

void dce110_timing_generator_set_early_control(timing_generator* tg, u32 early_cntl) {
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).crtc_control);
  // Only bits 20-22 change; early_cntl is cut to three bits.
  wr(tg, reg, setf(rd(tg, reg), 20, 3, early_cntl));
}

// Returns nothing, so a caller cannot see whether the state was reached or the wait ended because
// of stopped counters or the timeout.
void dce110_tg_wait_for_state(timing_generator* tg, enum crtc_state state) {
  switch (state) {
    case CRTC_STATE_VBLANK:
      // Let a blank that is under way end first, so that the call returns
      // at the start of one.
      if (wait_while_vblank_is(tg, true)) wait_while_vblank_is(tg, false);
      break;
    // Returns immediately when the controller is already in the active area; otherwise it returns
    // when the current blank ends.
    case CRTC_STATE_VACTIVE: wait_while_vblank_is(tg, true); break;
    default: break;
  }
}

void dce110_tg_set_blank(timing_generator* tg, bool enable_blanking) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  wr(tg, creg(tg, m.double_buffer_control), 0x10000);
  // The whole register is overwritten, not merged. The request need not be in effect on return;
  // is_blanked() tells when the hardware reports it.
  wr(tg, creg(tg, m.blank_control), enable_blanking ? regs::dce8::CRTC_BLANK_DATA_EN : 0);
}

bool dce110_tg_is_blanked(timing_generator* tg) {
  const u32 v = rd(tg, creg(tg, map(DCE110TG_FROM_TG(tg)).blank_control));
  // Both bits are required: the first is the request made by set_blank(), the second is the state
  // the hardware reports. Right after a request the answer can still be false.
  return (v & regs::dce8::CRTC_BLANK_DATA_EN) && (v & regs::dce8::CRTC_CURRENT_BLANK_STATE);
}

// Gives the same colour to overscan, black and blank data by overwriting all three registers
// completely.
void dce110_timing_generator_set_overscan_color_black(timing_generator* tg, const tg_color* color) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  const u32 v = dce110_tg_pack_color(color);
  wr(tg, creg(tg, m.overscan_color), v);
  wr(tg, creg(tg, m.black_color), v);
  wr(tg, creg(tg, m.blank_data_color), v);
}

static u32 update_black_color(timing_generator* tg, const tg_color* color) {
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).black_color);
  // The three components fill bits 0-29; bits 30 and 31 keep their current value.
  const u32 v = (rd(tg, reg) & ~0x3FFFFFFFu) | dce110_tg_pack_color(color);
  wr(tg, reg, v);
  return v;
}

void dce110_timing_generator_program_blank_color(timing_generator* tg, const tg_color* black_color) {
  update_black_color(tg, black_color);
}

void dce110_tg_set_colors(timing_generator* tg, const tg_color* blank_color, const tg_color* overscan_color) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // One blank colour updates two registers: the black colour is merged first, and the merged
  // value, including the kept top bits, is then written as blank data. A null colour leaves its
  // registers untouched.
  if (blank_color) wr(tg, creg(tg, m.blank_data_color), update_black_color(tg, blank_color));
  if (overscan_color) wr(tg, creg(tg, m.overscan_color), dce110_tg_pack_color(overscan_color));
}

static constexpr u32 kVgaDisableBits = 0x1 | 0x100 | 0x200 | 0x10000;

void dce110_timing_generator_disable_vga(timing_generator* tg) {
  const u32 id = DCE110TG_FROM_TG(tg)->controller_id;
  // The lookup table is indexed by id - 1, so an id outside 1 to 6 would read beyond the six
  // controllers. Such a controller is left alone.
  if (id < 1 || id > 6) return;
  const u32 reg = d8::VGA_CONTROL[id - 1];
  wr(tg, reg, rd(tg, reg) & ~kVgaDisableBits);
}

// --- synchronisation -------------------------------------------------------------------------------

bool dce110_timing_generator_did_triggered_reset_occur(timing_generator* tg) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // Either of two registers can report the reset, so both are checked. The second one is read only
  // when the register map provides it.
  if (rd(tg, creg(tg, m.force_count_now_cntl)) & 0x10000) return true;
  return m.count_reset && (rd(tg, creg(tg, m.count_reset)) & 0x1);
}

// Joins this controller to a swap-lock group. gsl_params must point to a dcp_gsl_params and is not
// tested for null. The timing must be programmed beforehand, because the check line is derived
// from the total in the register.
void dce110_timing_generator_setup_global_swap_lock(timing_generator* tg, const void* gsl_params) {
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  const dce_tg_reg_map& m = map(tg110);
  const dcp_gsl_params* gsl = static_cast<const dcp_gsl_params*>(gsl_params);
  const u32 dcp = m.dcp_gsl_control + u32(tg110->offsets.dcp);
  u32 v = rd(tg, dcp);
  v = setf(v, 0, 1, 1);
  // Exactly the controller whose instance equals gsl_master gets this bit; the others in the group
  // run the same code and have it cleared.
  v = setf(v, 16, 1, tg->inst == gsl->gsl_master ? 1 : 0);
  v = setf(v, 12, 4, 2);
  v = setf(v, 24, 2, 0);
  v = setf(v, 27, 1, 1);
  v = setf(v, 28, 4, 6);
  wr(tg, dcp, v);
  // This register is written without an instance offset, so it is common to the controllers and
  // each caller in a group should pass the same master.
  wr(tg, m.gsl_master_select, u32(gsl->gsl_master) & 7);
  // The register already holds total - 1, so for 1125 lines it reads 1124 and the check line
  // becomes 1121.
  const u32 check_line = getf(rd(tg, creg(tg, m.v_total)), 0, 14) - 3;
  wr(tg, creg(tg, m.gsl_window), 0);
  const u32 ctl = creg(tg, m.gsl_control);
  wr(tg, ctl, setf(setf(rd(tg, ctl), 0, 14, check_line), 16, 5, 4));
}

void dce110_timing_generator_tear_down_global_swap_lock(timing_generator* tg) {
  dce110_timing_generator* tg110 = DCE110TG_FROM_TG(tg);
  const dce_tg_reg_map& m = map(tg110);
  // Fixed values replace the full contents of both registers, so nothing from the setup, including
  // the master bit and the check line, survives.
  wr(tg, m.dcp_gsl_control + u32(tg110->offsets.dcp), 2u << 12 | 6u << 28);
  wr(tg, creg(tg, m.gsl_control), 2u << 16);
}

// The reset-trigger edge fields: rising-edge detect bits 12-13, falling
// bits 16-17.
static u32 trigger_edges(u32 v, bool rising, bool falling) {
  // Both fields are always rewritten, so an edge chosen by an earlier trigger setup cannot remain
  // active beside the new one.
  return setf(setf(v, 12, 2, rising ? 1 : 0), 16, 2, falling ? 1 : 0);
}

void dce110_timing_generator_enable_reset_trigger(timing_generator* tg, int source_tg_inst) {
  (void)source_tg_inst;
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // The sync polarity decides which edge is the start of the pulse: rising for positive sync,
  // falling for negative. The polarity must therefore be programmed before this call.
  const bool negative = rd(tg, creg(tg, m.v_sync_a_cntl)) & 0x1;
  const u32 trig = creg(tg, m.trigb_cntl);
  u32 v = rd(tg, trig);
  v = setf(v, 0, 5, 16);   // the GSL group-0 signal
  v = setf(v, 5, 3, 0);
  v = trigger_edges(v, !negative, negative);
  v = setf(setf(v, 20, 2, 0), 24, 5, 0);
  v = setf(v, 31, 1, 1);
  wr(tg, trig, v);
  const u32 force = creg(tg, m.force_count_now_cntl);
  wr(tg, force, setf(setf(setf(rd(tg, force), 0, 2, 2), 8, 1, 1), 24, 1, 1));
}

void dce110_timing_generator_enable_crtc_reset(timing_generator* tg, int source_tg_inst,
                                               const crtc_trigger_info* crtc_tp) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  const u32 trig = creg(tg, m.trigb_cntl);
  u32 v = rd(tg, trig);
  // Here the source instance itself goes into the trigger selection, while enable_reset_trigger()
  // ignores its argument and uses a fixed group signal.
  v = setf(v, 0, 5, u32(source_tg_inst));
  v = setf(v, 5, 3, 0);
  // An event that is neither of these two clears both edge fields.
  v = trigger_edges(v, crtc_tp->event == CRTC_EVENT_VSYNC_RISING, crtc_tp->event == CRTC_EVENT_VSYNC_FALLING);
  v = setf(v, 31, 1, 1);
  wr(tg, trig, v);
  const u32 force = creg(tg, m.force_count_now_cntl);
  switch (crtc_tp->delay) {
    case TRIGGER_DELAY_NEXT_PIXEL: {
      const u32 reset = creg(tg, m.count_reset);
      wr(tg, reset, setf(setf(rd(tg, reset), 8, 1, 1), 16, 2, 0));
      wr(tg, force, setf(setf(setf(rd(tg, force), 0, 2, 2), 8, 1, 1), 24, 1, 1));
      break;
    }
    case TRIGGER_DELAY_NEXT_LINE:
      wr(tg, force, setf(setf(setf(rd(tg, force), 0, 2, 0), 8, 1, 0), 24, 1, 1));
      break;
    default: break;
  }
  const u32 mode = creg(tg, m.master_update_mode);
  // Changes just the low three bits. disable_reset_trigger() does not restore them; enable_crtc()
  // does, by writing 0.
  wr(tg, mode, setf(rd(tg, mode), 0, 3, 2));
}

void dce110_timing_generator_disable_reset_trigger(timing_generator* tg) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  const u32 force = creg(tg, m.force_count_now_cntl);
  // The force-count register is disarmed first, while the trigger is still configured, so that
  // changing the trigger source below cannot start another reset through it.
  wr(tg, force, setf(setf(rd(tg, force), 0, 2, 0), 24, 1, 1));
  if (m.count_reset) {
    const u32 reset = creg(tg, m.count_reset);
    wr(tg, reset, setf(setf(rd(tg, reset), 8, 1, 1), 16, 2, 0));
  }
  const u32 trig = creg(tg, m.trigb_cntl);
  // Clears the source and the three bits above it in one field of eight. The edge fields stay as
  // they are, which is harmless because both enable functions rewrite them.
  wr(tg, trig, setf(setf(rd(tg, trig), 0, 8, 0), 31, 1, 1));
}

// --- advanced request ------------------------------------------------------------------------------

static bool long_vblank_lead(const dc_crtc_timing* timing) {
  // True when front porch and sync together exceed three lines. A porch of 4 and a sync of 5 give
  // 9, so it holds; 1 and 2 give exactly 3, so it does not. The 64-bit sum prevents overflow.
  return u64(timing->v_front_porch) + timing->v_sync_width > 3;
}

void dce110_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                     const dc_crtc_timing* timing) {
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).start_line_control);
  const bool lng = long_vblank_lead(timing);
  u32 v = rd(tg, reg);
  // The bit has inverted meaning: enabling writes 0 and disabling writes 1.
  v = setf(v, 8, 1, enable ? 0 : 1);
  // The longer lead allows start position 4; otherwise 3 is used. The flag in bit 2 follows the
  // same decision, so the two must be changed together.
  v = setf(v, 12, 8, lng ? 4 : 3);
  v = setf(v, 2, 1, lng ? 1 : 0);
  v = setf(setf(v, 0, 1, 1), 1, 1, 1);
  wr(tg, reg, v);
}

void dce80_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                    const dc_crtc_timing* timing) {
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).start_line_control);
  const bool lng = long_vblank_lead(timing);
  u32 v = rd(tg, reg);
  // Same decisions as the DCE 11.0 version, but the fields sit elsewhere: the inverted enable in
  // bit 20, the position in bits 16-19 and the flag in bit 28.
  v = setf(v, 20, 1, enable ? 0 : 1);
  v = setf(v, 16, 4, lng ? 4 : 3);
  v = setf(v, 28, 1, lng ? 1 : 0);
  v = setf(setf(v, 0, 1, 1), 8, 1, 1);
  wr(tg, reg, v);
}

void dce60_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                    const dc_crtc_timing* timing) {
  (void)enable;
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  const bool lng = long_vblank_lead(timing);
  const u32 reg = creg(tg, m.start_line_control);
  // This variant ignores `enable`: the position is programmed the same way in either case.
  wr(tg, reg, setf(setf(setf(rd(tg, reg), 16, 4, lng ? 4 : 3), 0, 1, 1), 8, 1, 1));
  const u32 ctl = creg(tg, m.crtc_control);
  // Here the flag that accompanies the position is in the CRTC control register, hence the second
  // read-modify-write.
  wr(tg, ctl, setf(rd(tg, ctl), 28, 1, lng ? 1 : 0));
}

// --- refresh, static screen, test pattern ----------------------------------------------------------

void dce110_timing_generator_set_drr(timing_generator* tg, const drr_params* params) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  const u32 rmin = creg(tg, m.v_total_min), rmax = creg(tg, m.v_total_max), rctl = creg(tg, m.v_total_control);
  u32 vmin = rd(tg, rmin), vmax = rd(tg, rmax), ctl = rd(tg, rctl);
  // A range needs both limits. A null pointer or a zero in either limit takes the other branch,
  // which switches the variable total off.
  if (params && params->vertical_total_min && params->vertical_total_max) {
    // Limits are stored as total - 1, like the total itself: a range of 1125 to 1350 lines is
    // written as 1124 and 1349.
    vmin = setf(vmin, 0, 14, params->vertical_total_min - 1);
    vmax = setf(vmax, 0, 14, params->vertical_total_max - 1);
    ctl = (ctl | 0x1 | 0x10) & ~(0x100u | 0x1000u | 0xFFFF8000u);
  } else {
    vmin = setf(vmin, 0, 14, 0);
    vmax = setf(vmax, 0, 14, 0);
    ctl &= ~(0x1u | 0x10u | 0x100u | 0x1000u | 0xFFFF0000u);
  }
  wr(tg, rmin, vmin);
  wr(tg, rmax, vmax);
  // The control register comes last, so the range is in place before the bits that enable it are
  // set.
  wr(tg, rctl, ctl);
}

void dce110_timing_generator_set_static_screen_control(timing_generator* tg, u32 event_triggers, u32 num_frames) {
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).static_screen_control);
  // The frame count field has 8 bits. Without the clamp a request for 256 frames would be cut to
  // 0.
  if (num_frames > 255) num_frames = 255;
  wr(tg, reg, setf(setf(rd(tg, reg), 0, 16, event_triggers), 16, 8, num_frames));
}

// Gives the register code of a colour depth and the number of significant bits for bar colours. An
// unknown depth returns false but still fills both outputs with the 8-bit values, so a caller may
// ignore the result.
bool dce110_tg_depth_code(u32 color_depth, u32* code, u32* kept_bits) {
  switch (color_depth) {
    case COLOR_DEPTH_666: *code = 0; *kept_bits = 6; return true;
    case COLOR_DEPTH_888: *code = 1; *kept_bits = 8; return true;
    case COLOR_DEPTH_101010: *code = 2; *kept_bits = 10; return true;
    case COLOR_DEPTH_121212: *code = 3; *kept_bits = 8; return true;
    default: *code = 1; *kept_bits = 8; return false;
  }
}

void dce110_tg_bar_colors(timing_generator* tg, u32 kept_bits) {
  static constexpr u16 kComponents[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0};
  // Clears the low bits that the depth does not carry, for components of 16 bits: with 6 kept
  // bits, 0xFFFF becomes 0xFC00. kept_bits must not exceed 16.
  const u32 drop = 16 - kept_bits;
  u16 c[6];
  for (int i = 0; i < 6; ++i) c[i] = u16((kComponents[i] >> drop) << drop);
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).test_pattern_color);
  // Each write carries the mask of the next component and the data of the
  // one before it.
  wr(tg, reg, 1u << 16);
  // With 8 kept bits the writes are 0x10000, 0x2FF00, 0x4FF00, 0x8FF00, 0x100000 and 0x200000. The
  // write after the loop repeats the last mask to deliver the sixth component, as no further mask
  // exists.
  for (int i = 1; i <= 5; ++i) wr(tg, reg, (1u << (16 + i)) | c[i - 1]);
  wr(tg, reg, (1u << (16 + 5)) | c[5]);
}

void dce110_timing_generator_set_test_pattern(timing_generator* tg, enum controller_dp_test_pattern test_pattern,
                                              u32 color_depth) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  u32 code, kept;
  // The result is ignored on purpose of the fallback: an unknown depth is shown as 8 bits per
  // component.
  dce110_tg_depth_code(color_depth, &code, &kept);
  const u32 ctl = creg(tg, m.test_pattern_control), par = creg(tg, m.test_pattern_parameters),
            col = creg(tg, m.test_pattern_color);
  switch (test_pattern) {
    case CONTROLLER_DP_TEST_PATTERN_COLORSQUARES:
    case CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA:
      wr(tg, par, 0x6600);
      wr(tg, ctl, code << 24 | (test_pattern == CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA ? 1u << 16 : 0) | 1);
      break;
    case CONTROLLER_DP_TEST_PATTERN_VERTICALBARS:
    case CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS: {
      wr(tg, par, 0);
      dce110_tg_bar_colors(tg, kept);
      const u32 mode = test_pattern == CONTROLLER_DP_TEST_PATTERN_VERTICALBARS ? 3 : 4;
      // Parameters and colours are written before the control register, whose bit 0 starts the
      // pattern. Vertical bars at 8 bits give 0x1000301.
      wr(tg, ctl, code << 24 | mode << 8 | 1);
      break;
    }
    case CONTROLLER_DP_TEST_PATTERN_COLORRAMP: {
      static constexpr u32 kRampParameters[4] = {0x6600 | 10, 0x8600 | 8, 0x60008500 | 8u << 4 | 6, 0};
      // The depth code is at most 3, so it is a valid index for the four entries.
      wr(tg, par, kRampParameters[code]);
      wr(tg, col, 0);
      wr(tg, ctl, code << 24 | (code == 2 ? 6u : 5u) << 8 | 1);
      break;
    }
    case CONTROLLER_DP_TEST_PATTERN_VIDEOMODE:
      // Returning to normal video uses the reverse order: the generator is switched off first,
      // then its colours and parameters are cleared.
      wr(tg, ctl, 0);
      wr(tg, col, 0);
      wr(tg, par, 0);
      break;
    // Other patterns leave the registers, and so the pattern being shown, unchanged.
    default: break;
  }
}

// --- interrupts, state, CRC ------------------------------------------------------------------------

bool dce110_arm_vert_intr(timing_generator* tg, u8 width) {
  u32 start = 0, end = 0, h = 0, v = 0;
  tg->funcs->get_crtc_scanoutpos(tg, &start, &end, &h, &v);
  // A zero limit is taken to mean that no blanking is programmed yet, so nothing is armed and the
  // caller gets false.
  if (!start || !end) return false;
  const u32 reg = creg(tg, map(DCE110TG_FROM_TG(tg)).vertical_interrupt0_position);
  // The interrupt window starts at the first blank line and ends `width` lines later: a blank
  // start of 1121 and a width of 2 give 1121 to 1123. The end is cut to 14 bits and not wrapped at
  // the vertical total.
  wr(tg, reg, setf(setf(rd(tg, reg), 0, 14, start), 16, 14, start + width));
  return true;
}

bool dce110_is_tg_enabled(timing_generator* tg) {
  // Reports the hardware's current state, not the last enable request.
  return rd(tg, creg(tg, map(DCE110TG_FROM_TG(tg)).crtc_control)) & d8::CRTC_CURRENT_MASTER_EN_STATE;
}

bool dce60_is_tg_enabled(timing_generator* tg) { return dce110_is_tg_enabled(tg); }

bool dce110_configure_crc(timing_generator* tg, const crc_params* params) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // Calls the function directly instead of through the table, so it also works for DCE 8.x, whose
  // table has no is_tg_enabled entry.
  if (!dce110_is_tg_enabled(tg)) return false;
  const u32 cntl = creg(tg, m.crc_cntl);
  // CRC is stopped before the windows change, so no result mixes old and new windows. A request to
  // disable ends here and counts as success.
  wr(tg, cntl, 0);
  if (!params->enable) return true;
  const u16 win[4][2] = {{params->windowa_x_start, params->windowa_x_end},
                         {params->windowa_y_start, params->windowa_y_end},
                         {params->windowb_x_start, params->windowb_x_end},
                         {params->windowb_y_start, params->windowb_y_end}};
  // Each register takes the start in bits 0-13 and the end in bits 16-29; a window from 0 to 1920
  // is written as 0x07800000.
  for (int i = 0; i < 4; ++i) wr(tg, creg(tg, m.crc_window[i]), (win[i][0] & kCount14) | (win[i][1] & kCount14) << 16);
  // Enabling comes last, when all four window registers are set. Continuous mode with selection 0
  // gives 0x11.
  wr(tg, cntl, 1 | (params->continuous_mode ? 1u : 0u) << 4 | (params->selection & 7) << 20);
  return true;
}

bool dce110_get_crc(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb) {
  const dce_tg_reg_map& m = map(DCE110TG_FROM_TG(tg));
  // When CRC is not enabled there is no result: the call returns false and leaves the outputs
  // untouched.
  if (!(rd(tg, creg(tg, m.crc_cntl)) & 1)) return false;
  const u32 rg = rd(tg, creg(tg, m.crc_data_rg));
  *r_cr = rg & 0xFFFF;
  *g_y = rg >> 16;
  *b_cb = rd(tg, creg(tg, m.crc_data_b)) & 0xFFFF;
  return true;
}

// --- tables ----------------------------------------------------------------------------------------

#define DCE_TG_COMMON_SLOTS                                                      \
  .enable_crtc = dce110_timing_generator_enable_crtc,                            \
  .disable_crtc = dce110_timing_generator_disable_crtc,                          \
  .is_counter_moving = dce110_timing_generator_is_counter_moving,                \
  .get_position = dce110_timing_generator_get_position,                          \
  .get_vblank_counter = dce110_timing_generator_get_vblank_counter,              \
  .get_crtc_scanoutpos = dce110_timing_generator_get_crtc_scanoutpos,            \
  .set_early_control = dce110_timing_generator_set_early_control,                \
  .wait_for_state = dce110_tg_wait_for_state,                                    \
  .set_blank = dce110_tg_set_blank,                                              \
  .is_blanked = dce110_tg_is_blanked,                                            \
  .set_overscan_color_black = dce110_timing_generator_set_overscan_color_black,  \
  .program_blank_color = dce110_timing_generator_program_blank_color,            \
  .set_colors = dce110_tg_set_colors,                                            \
  .disable_vga = dce110_timing_generator_disable_vga,                            \
  .did_triggered_reset_occur = dce110_timing_generator_did_triggered_reset_occur, \
  .setup_global_swap_lock = dce110_timing_generator_setup_global_swap_lock

// The shared slots are split into three macros because C++20 requires designated initialisers to
// follow declaration order, and entries that vary by generation lie between them. A new shared
// slot must go into the group that matches its place in the structure.
#define DCE_TG_COMMON_SLOTS2                                                          \
  .disable_reset_trigger = dce110_timing_generator_disable_reset_trigger,             \
  .tear_down_global_swap_lock = dce110_timing_generator_tear_down_global_swap_lock

#define DCE_TG_COMMON_SLOTS3                                                          \
  .set_drr = dce110_timing_generator_set_drr,                                         \
  .set_static_screen_control = dce110_timing_generator_set_static_screen_control,     \
  .set_test_pattern = dce110_timing_generator_set_test_pattern,                       \
  .arm_vert_intr = dce110_arm_vert_intr

// The only table with enable_crtc_reset and is_tg_enabled. Slots not named in a table are null, so
// callers have to test optional operations before using them.
constinit const timing_generator_funcs dce110_tg_funcs = {
    .validate_timing = dce110_tg_validate_timing,
    .program_timing = dce110_tg_program_timing,
    DCE_TG_COMMON_SLOTS,
    .enable_reset_trigger = dce110_timing_generator_enable_reset_trigger,
    .enable_crtc_reset = dce110_timing_generator_enable_crtc_reset,
    DCE_TG_COMMON_SLOTS2,
    .enable_advanced_request = dce110_timing_generator_enable_advanced_request,
    DCE_TG_COMMON_SLOTS3,
    .is_tg_enabled = dce110_is_tg_enabled,
    .configure_crc = dce110_configure_crc,
    .get_crc = dce110_get_crc,
};

// Differs from the DCE 11.0 table in timing and advanced request; the remaining functions are
// reused, since they reach the registers through the map and offsets of the object.
constinit const timing_generator_funcs dce80_tg_funcs = {
    .validate_timing = dce110_tg_validate_timing,
    .program_timing = dce80_timing_generator_program_timing,
    DCE_TG_COMMON_SLOTS,
    .enable_reset_trigger = dce110_timing_generator_enable_reset_trigger,
    DCE_TG_COMMON_SLOTS2,
    .enable_advanced_request = dce80_timing_generator_enable_advanced_request,
    DCE_TG_COMMON_SLOTS3,
    .configure_crc = dce110_configure_crc,
    .get_crc = dce110_get_crc,
};

// DCE 6.x cannot configure a CRC: the slot stays empty, so callers see the
// operation as unsupported instead of a success that programmed nothing.
constinit const timing_generator_funcs dce60_tg_funcs = {
    .validate_timing = dce110_tg_validate_timing,
    .program_timing = dce60_timing_generator_program_timing,
    DCE_TG_COMMON_SLOTS,
    .enable_reset_trigger = dce110_timing_generator_enable_reset_trigger,
    DCE_TG_COMMON_SLOTS2,
    .enable_advanced_request = dce60_timing_generator_enable_advanced_request,
    DCE_TG_COMMON_SLOTS3,
    .get_crc = dce110_get_crc,
};

}  // namespace orv
