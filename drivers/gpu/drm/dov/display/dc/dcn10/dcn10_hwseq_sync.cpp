// DCN sequencer operations on running streams: OTG timing synchronisation
// (reset trigger, per-frame position reset, vblank alignment through the
// DP DTO), variable refresh and static-screen triggers, stereo, the
// VUPDATE and periodic vertical interrupts, display and DPP clock
// requests, the underflow check and the DCC enable bits.  The DCN 1.0 and
// the DCN 2.0 tables both install them, so every block is reached through
// its table and optional slots are tested first.  The cursor operations
// are in dcn10_hwseq_cursor.cpp.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq_sync.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// OTG static-screen events: a forced trigger, a cursor update, a surface
// update, and (for variable refresh) the event that ends a DRR frame early.
constexpr u32 SS_EVENT_FORCE = 0x1;
constexpr u32 SS_EVENT_CURSOR = 0x2;
constexpr u32 SS_EVENT_SURFACE = 0x80;
// Used alone by dcn10_set_drr; the three events above are combined by
// dcn10_set_static_screen_control.
constexpr u32 SS_EVENT_DRR = 0x800;

// The primes below 1000, made once at build time.
constexpr int kPrimeCount = 168;
// The struct wraps the array because a function cannot return a plain array, and make_primes has
// to return the table by value.
struct prime_table {
  u16 p[kPrimeCount];
};
// Trial division up to the square root: 91 is dropped when d reaches 7, while 97 is kept because
// no d from 2 to 9 divides it. Unused entries would stay zero.
constexpr prime_table make_primes() {
  prime_table t{};
  int n = 0;
  for (int c = 2; c < 1000 && n < kPrimeCount; ++c) {
    bool prime = true;
    for (int d = 2; d * d <= c; ++d)
      if (c % d == 0) {
        prime = false;
        break;
      }
    if (prime) t.p[n++] = static_cast<u16>(c);
  }
  return t;
}
constexpr prime_table kPrimes = make_primes();
// Ties kPrimeCount to the search limit. One entry too many would leave a zero at the end, which
// dcn10_reduce_size_and_fraction would then use as a divisor; one too few would end at 991. Either
// stops the build.
static_assert(kPrimes.p[0] == 2 && kPrimes.p[1] == 3 && kPrimes.p[kPrimeCount - 1] == 997);

constexpr bool fits_32(u64 v) { return v <= 0xFFFFFFFFull; }

// A synchronisation group never holds more pipes than a state has.
int bounded_group(int group_size) { return group_size > int(MAX_PIPES) ? int(MAX_PIPES) : group_size; }

// Pipes in the ODM chain the pipe heads (the pipe itself included).
u32 odm_pipe_count(const pipe_ctx* pipe) {
  // Only next_odm_pipe is followed, so the count is complete only when called on the head of the
  // chain.
  u32 n = 1;
  for (const pipe_ctx* odm = pipe->next_odm_pipe; odm; odm = odm->next_odm_pipe) ++n;
  return n;
}

// How much slower than the pixel clock the OTG runs: 2 for 4:2:0, times the
// ODM pipe count; with account_low_refresh a refresh of 30 Hz or less
// doubles it once more.
u8 clock_divider(const pipe_ctx* pipe, bool account_low_refresh) {
  const dc_crtc_timing& t = pipe->stream->timing;
  u32 divider = 1;
  // Zero totals skip the refresh test, which would otherwise divide by zero.
  if (account_low_refresh && t.h_total && t.v_total) {
    // The result is rounded down, so 30.9 Hz also counts as 30. For example 2970000 with totals of
    // 4400 by 2250 gives 297000000 / 4400 / 2250 = 30, which doubles the divider.
    const u64 refresh_hz = u64(t.pix_clk_100hz) * 100 / t.h_total / t.v_total;
    if (refresh_hz <= 30) divider *= 2;
  }
  if (t.pixel_encoding == PIXEL_ENCODING_YCBCR420) divider *= 2;
  // The factors multiply: 4:2:0 on two ODM pipes gives 4, and 8 when the low-refresh doubling
  // applies as well.
  divider *= odm_pipe_count(pipe);
  return static_cast<u8>(divider);
}

// The pattern generator of each follower covers the active area and one
// frame more below it while the OTGs are being reset; restore puts it back.
struct active_size {
  u32 width;
  u32 height;
  // False when the OTG cannot report its active size; restore_dpg then leaves that pattern
  // generator alone, as it was never stretched.
  bool valid;
};

// Index 0 is skipped and its entry in sizes stays as the caller set it, so the matching restore
// loops also start at 1.
void stretch_dpg_for_sync(int group_size, pipe_ctx* grouped_pipes[], active_size sizes[]) {
  for (int i = 1; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    output_pixel_processor* opp = grouped_pipes[i]->stream_res.opp;
    sizes[i] = {};
    if (!tg->funcs->get_otg_active_size) continue;
    tg->funcs->get_otg_active_size(tg, &sizes[i].width, &sizes[i].height);
    sizes[i].valid = true;
    // A height of 1080 becomes 2161. The unstretched height stays in sizes for restore_dpg.
    if (opp && opp->funcs->opp_program_dpg_dimensions)
      opp->funcs->opp_program_dpg_dimensions(opp, int(sizes[i].width), int(2 * sizes[i].height + 1));
  }
}

void restore_dpg(int i, pipe_ctx* pipe, const active_size sizes[]) {
  output_pixel_processor* opp = pipe->stream_res.opp;
  if (sizes[i].valid && opp && opp->funcs->opp_program_dpg_dimensions)
    opp->funcs->opp_program_dpg_dimensions(opp, int(sizes[i].width), int(sizes[i].height));
}

}  // namespace

// Polls once per frame, for at most ten frames, and returns true as soon as the reset is seen. The
// get-moving check, the trigger check and wait_for_state are called without testing their slots,
// so the OTG's table must provide them.
bool dcn10_wait_for_reset_trigger(timing_generator* tg) {
  constexpr int kFrames = 10;
  for (int i = 0; i < kFrames; ++i) {
    // Checked in every round, because waiting for a scan position makes no sense on a stopped OTG.
    // This exit also reaches the timeout message and returns false.
    if (!tg->funcs->is_counter_moving(tg)) {
      DRM_ERROR("TG counter is not moving!\n");
      break;
    }
    if (tg->funcs->did_triggered_reset_occur(tg)) {
      DRM_DEBUG_KMS("GSL: reset occurred at wait count: %d\n", i);
      return true;
    }
    // One frame: to the active region, then to the blank after it.
    tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
    tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
  }
  DRM_ERROR("GSL: Timeout on reset trigger!\n");
  return false;
}

// Arms each follower to reset on the OTG of pipe 0, waits for the reset, then disarms the
// followers and restores their pattern generators. Pipe 0 is the reference and is never armed. A
// group of one or none passes through without touching an OTG.
void dcn10_enable_timing_synchronization(dc*, int, int group_size, pipe_ctx* grouped_pipes[]) {
  // The sizes array has MAX_PIPES entries, so the bound has to be applied before any loop indexes
  // it.
  group_size = bounded_group(group_size);
  active_size sizes[MAX_PIPES] = {};
  DRM_DEBUG_KMS("Setting up OTG reset trigger\n");
  stretch_dpg_for_sync(group_size, grouped_pipes, sizes);
  // This path aligns by a reset and not by matched vblanks, so a mark left by
  // dcn10_enable_vblanks_synchronization is removed.
  for (int i = 0; i < group_size; ++i)
    if (grouped_pipes[i]->stream) grouped_pipes[i]->stream->vblank_synchronized = false;
  for (int i = 1; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->enable_reset_trigger(tg, grouped_pipes[0]->stream_res.tg->inst);
  }
  DRM_DEBUG_KMS("Waiting for trigger\n");
  // One trigger resets every follower; waiting on the first is enough.
  if (group_size > 1) dcn10_wait_for_reset_trigger(grouped_pipes[1]->stream_res.tg);
  // Runs even when the wait timed out, since its result is not used: no follower stays armed or
  // keeps a stretched pattern generator.
  for (int i = 1; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->disable_reset_trigger(tg);
    restore_dpg(i, grouped_pipes[i], sizes);
  }
  DRM_DEBUG_KMS("Sync complete\n");
}

// Here pipe 0 is armed too, and each pipe uses the trigger settings of its own stream. Nothing
// disarms the triggers afterwards, because the reset is meant to recur every frame.
void dcn10_enable_per_frame_crtc_position_reset(dc*, int group_size, pipe_ctx* grouped_pipes[]) {
  DRM_DEBUG_KMS("Setting up\n");
  for (int i = 0; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    if (tg->funcs->enable_crtc_reset)
      tg->funcs->enable_crtc_reset(tg, 0, &grouped_pipes[i]->stream->triggered_crtc_reset);
  }
  DRM_DEBUG_KMS("Waiting for trigger\n");
  // Each pipe has its own trigger settings, so each is waited for, unlike the single wait in
  // dcn10_enable_timing_synchronization.
  for (int i = 0; i < group_size; ++i) dcn10_wait_for_reset_trigger(grouped_pipes[i]->stream_res.tg);
  DRM_DEBUG_KMS("Multi-display sync is complete\n");
}

// Divides both values by their common prime factors below 1000, which keeps their ratio: 12/18
// becomes 6/9 and then 2/3. With stop_at_32_bits it stops once both fit in 32 bits, so 12/18 stays
// as it is. The reduced values are written back even when the result is false.
bool dcn10_reduce_size_and_fraction(u64* numerator, u64* denominator, bool stop_at_32_bits) {
  u64 num = *numerator;
  u64 den = *denominator;
  bool fits = false;
  for (int i = 0; i < kPrimeCount; ++i) {
    // Tested before each prime, while the inner loop removes every power of that prime. 2^33 over
    // 2^34 fails the first test, becomes 1/2 under the prime 2, and passes the next.
    if (stop_at_32_bits && fits_32(num) && fits_32(den)) {
      fits = true;
      break;
    }
    const u64 p = kPrimes.p[i];
    // Two zeros would divide for ever.
    while ((num | den) != 0 && num % p == 0 && den % p == 0) {
      num /= p;
      den /= p;
    }
  }
  // Values that fit only after the last prime still fit.
  if (stop_at_32_bits && !fits) fits = fits_32(num) && fits_32(den);
  *numerator = num;
  *denominator = den;
  // Without the 32-bit limit there is nothing to miss, so the result is true.
  return stop_at_32_bits ? fits : true;
}

// Retunes the DP pixel clocks of the group so that all frames last as long as the embedded
// panel's. Returns the index of the pipe the others should align to, or -1 if no pipe qualifies.
// It sets has_non_synchronizable_pclk but never clears it, so the caller has to clear it first.
int dcn10_align_pixel_clocks(dc* dc, int group_size, pipe_ctx* grouped_pipes[]) {
  clock_source* dp_cs = dc->res_pool->dp_clock_source;
  const u64 dto = dc->config.vblank_alignment_dto_params;
  // Converts kHz to units of 100 Hz to match the pixel clocks: 600000 kHz becomes 6000000.
  const u64 dp_ref_clk_100hz = dc->clk_mgr ? u64(u32(dc->clk_mgr->dprefclk_khz)) * 10 : 0;
  group_size = bounded_group(group_size);
  // A zero parameter word switches the alignment off, and without the override slot no clock could
  // be changed. Both leave before any stream is touched.
  if (!dto || !dp_cs || !dp_cs->funcs->override_dp_pix_clk || group_size <= 0) return -1;

  // The configuration word packs the panel timing: pixel clock in 100 Hz units in bits 0 to 31,
  // horizontal total in bits 32 to 46 and vertical total in bits 48 to 62. Bits 47 and 63 are
  // masked off.
  const u64 embedded_pix_clk_100hz = dto & 0xFFFFFFFFull;
  const u64 embedded_h_total = (dto >> 32) & 0x7FFF;
  const u64 embedded_v_total = (dto >> 48) & 0x7FFF;

  dc_crtc_timing hw_timing[MAX_PIPES] = {};
  u64 phase[MAX_PIPES] = {};
  u64 modulo[MAX_PIPES] = {};
  int embedded = -1;
  int master = -1;

  for (int i = 0; i < group_size; ++i) {
    pipe_ctx* pipe = grouped_pipes[i];
    timing_generator* tg = pipe->stream_res.tg;
    // Totals are read back from the running OTG and the clock from the DP clock source, so the
    // ratio rests on what the hardware does and not on what the stream asked for.
    if (tg->funcs->get_hw_timing) tg->funcs->get_hw_timing(tg, &hw_timing[i]);
    unsigned int pclk = 0;
    if (dp_cs->funcs->get_pixel_clk_frequency_100hz) dp_cs->funcs->get_pixel_clk_frequency_100hz(dp_cs, tg->inst, &pclk);
    hw_timing[i].pix_clk_100hz = pclk;
    // The embedded pipe becomes the master whatever its position in the group, and the second loop
    // leaves its clock alone.
    if (dc_is_embedded_signal(pipe->stream->signal)) {
      embedded = i;
      master = i;
      phase[i] = embedded_pix_clk_100hz * 100;
      modulo[i] = dp_ref_clk_100hz * 100;
    } else {
      // Equal frame times need a clock proportional to the pipe's total pixels. With a panel at
      // 148.5 MHz and 2200 by 1125, a pipe of 2640 by 1125 needs 178.2 MHz; against a 600 MHz
      // reference, phase / modulo is 0.297, and both run at 60 Hz.
      phase[i] = embedded_pix_clk_100hz * hw_timing[i].h_total * hw_timing[i].v_total;
      phase[i] /= clock_divider(pipe, true);
      modulo[i] = dp_ref_clk_100hz * embedded_h_total * embedded_v_total;
      // The override takes phase and modulo as 32-bit values, so a ratio that cannot be reduced
      // that far would be cut off. Such a pipe is flagged and keeps its clock.
      if (!dcn10_reduce_size_and_fraction(&phase[i], &modulo[i], true)) {
        DRM_DEBUG_KMS("Failed to reduce DTO parameters\n");
        pipe->stream->has_non_synchronizable_pclk = true;
      }
    }
  }

  for (int i = 0; i < group_size; ++i) {
    pipe_ctx* pipe = grouped_pipes[i];
    if (i == embedded || pipe->stream->has_non_synchronizable_pclk) continue;
    timing_generator* tg = pipe->stream_res.tg;
    dp_cs->funcs->override_dp_pix_clk(dp_cs, tg->inst, u32(phase[i]), u32(modulo[i]));
    unsigned int pclk = 0;
    if (dp_cs->funcs->get_pixel_clk_frequency_100hz) dp_cs->funcs->get_pixel_clk_frequency_100hz(dp_cs, tg->inst, &pclk);
    // The stream records the clock actually reached, scaled from OTG rate back to pixel rate: a
    // 4:2:0 pipe on one ODM pipe that reads 1485000 stores 2970000. The low-refresh doubling is
    // left out here.
    pipe->stream->timing.pix_clk_100hz = pclk * clock_divider(pipe, false);
    // Without an embedded pipe, the first pipe that was retuned becomes the master.
    if (master == -1) master = i;
  }
  return master;
}

// First matches the pixel clocks, then shifts the vblanks onto the master's. The order matters:
// with unequal frame times, vblanks aligned once would drift apart again.
void dcn10_enable_vblanks_synchronization(dc* dc, int, int group_size, pipe_ctx* grouped_pipes[]) {
  group_size = bounded_group(group_size);
  active_size sizes[MAX_PIPES] = {};
  stretch_dpg_for_sync(group_size, grouped_pipes, sizes);
  for (int i = 0; i < group_size; ++i) {
    dc_stream_state* s = grouped_pipes[i]->stream;
    if (!s) continue;
    s->vblank_synchronized = false;
    // A flag left from an earlier run would make dcn10_align_pixel_clocks pass over a pipe that
    // can be matched now.
    s->has_non_synchronizable_pclk = false;
  }
  DRM_DEBUG_KMS("Aligning DP DTOs\n");
  const int master = dcn10_align_pixel_clocks(dc, group_size, grouped_pipes);
  DRM_DEBUG_KMS("Synchronizing VBlanks\n");
  // With no master no vblank is moved and the flags stay false, but the pattern generators are
  // still restored below.
  if (master >= 0) {
    pipe_ctx* m = grouped_pipes[master];
    for (int i = 0; i < group_size; ++i) {
      pipe_ctx* pipe = grouped_pipes[i];
      timing_generator* tg = pipe->stream_res.tg;
      // The master is the reference, and a pipe that kept its own clock could not hold an
      // alignment, so neither is shifted.
      if (i != master && !pipe->stream->has_non_synchronizable_pclk && tg->funcs->align_vblanks)
        tg->funcs->align_vblanks(m->stream_res.tg, tg, m->stream->timing.pix_clk_100hz,
                                 pipe->stream->timing.pix_clk_100hz, clock_divider(m, false),
                                 clock_divider(pipe, false));
      pipe->stream->vblank_synchronized = true;
    }
    DRM_DEBUG_KMS("Sync complete\n");
  }
  for (int i = 1; i < group_size; ++i) restore_dpg(i, grouped_pipes[i], sizes);
}

void dcn10_set_drr(pipe_ctx** pipe_ctx, int num_pipes, dc_crtc_timing_adjust adjust) {
  drr_params params = {};
  params.vertical_total_min = adjust.v_total_min;
  params.vertical_total_max = adjust.v_total_max;
  params.vertical_total_mid = adjust.v_total_mid;
  params.vertical_total_mid_frame_num = adjust.v_total_mid_frame_num;
  // A range with both ends lets a flip end the stretched frame.
  const bool range = adjust.v_total_min != 0 && adjust.v_total_max != 0;
  for (int i = 0; i < num_pipes; ++i) {
    timing_generator* tg = pipe_ctx[i]->stream_res.tg;
    if (!tg) continue;
    // Every pipe gets the same limits. The early-end event below is added only when both the
    // minimum and maximum are nonzero.
    if (tg->funcs->set_drr) tg->funcs->set_drr(tg, &params);
    if (range && tg->funcs->set_static_screen_control) tg->funcs->set_static_screen_control(tg, SS_EVENT_DRR, 2);
  }
}

void dcn10_get_position(pipe_ctx** pipe_ctx, int num_pipes, crtc_position* position) {
  for (int i = 0; i < num_pipes; ++i) {
    timing_generator* tg = pipe_ctx[i]->stream_res.tg;
    tg->funcs->get_position(tg, position);
  }
}

void dcn10_set_static_screen_control(pipe_ctx** pipe_ctx, int num_pipes, const dc_static_screen_params* params) {
  // The mask is built once and given to every pipe: surface and cursor updates together give 0x82,
  // and no trigger at all gives 0.
  u32 events = 0;
  if (params->triggers.surface_update) events |= SS_EVENT_SURFACE;
  if (params->triggers.cursor_update) events |= SS_EVENT_CURSOR;
  if (params->triggers.force_trigger) events |= SS_EVENT_FORCE;
  for (int i = 0; i < num_pipes; ++i) {
    timing_generator* tg = pipe_ctx[i]->stream_res.tg;
    tg->funcs->set_static_screen_control(tg, events, params->num_frames);
  }
}

// Derives the stereo flags from the 3D format and view format, then programs the GPIO, the OPP and
// the OTG. The flags start at zero, and the blocks are programmed for a non-stereo stream too, so
// settings from an earlier stereo mode are not simply left standing.
void dcn10_setup_stereo(pipe_ctx* pipe_ctx, dc* dc) {
  dc_stream_state* stream = pipe_ctx->stream;
  const dc_crtc_timing* timing = &stream->timing;
  const dc_timing_3d_format fmt = timing->timing_3d_format;
  crtc_stereo_flags flags = {};

  // Side-by-side and top-and-bottom carry both eyes within one frame, so there is no alternation
  // of frames to signal.
  const bool stereo = fmt != TIMING_3D_FORMAT_NONE && fmt != TIMING_3D_FORMAT_SIDE_BY_SIDE &&
                      fmt != TIMING_3D_FORMAT_TOP_AND_BOTTOM && stream->view_format == VIEW_3D_FORMAT_FRAME_SEQUENTIAL;
  if (stereo) {
    flags.PROGRAM_STEREO = 1;
    flags.PROGRAM_POLARITY = 1;
    if (fmt == TIMING_3D_FORMAT_INBAND_FA || fmt == TIMING_3D_FORMAT_DP_HDMI_INBAND_FA ||
        fmt == TIMING_3D_FORMAT_SIDEBAND_FA) {
      // A converter behind DP cannot pass the stereo sync on.
      const dc_link* link = stream->link;
      const display_dongle_type dongle = link && link->ddc ? link->ddc->dongle_type : DISPLAY_DONGLE_NONE;
      if (dongle == DISPLAY_DONGLE_DP_VGA_CONVERTER || dongle == DISPLAY_DONGLE_DP_DVI_CONVERTER ||
          dongle == DISPLAY_DONGLE_DP_HDMI_CONVERTER)
        flags.DISABLE_STEREO_DP_SYNC = 1;
    }
    flags.RIGHT_EYE_POLARITY = timing->flags.RIGHT_EYE_3D_POLARITY;
    if (fmt == TIMING_3D_FORMAT_HW_FRAME_PACKING) flags.FRAME_PACKED = 1;
  }

  // The side-band format carries the eye on the stereo-sync GPIO.
  gpio_service* gpio = dc->ctx->gpio_service;
  if (fmt == TIMING_3D_FORMAT_SIDEBAND_FA) {
    // If the GPIO cannot be switched on for stereo, it is explicitly set to the non-stereo state.
    if (!dc_set_generic_gpio_for_stereo(true, gpio)) dc_set_generic_gpio_for_stereo(false, gpio);
  } else {
    dc_set_generic_gpio_for_stereo(false, gpio);
  }

  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (opp && opp->funcs->opp_program_stereo) opp->funcs->opp_program_stereo(opp, flags.PROGRAM_STEREO == 1, timing);
  if (tg && tg->funcs->program_stereo) tg->funcs->program_stereo(tg, timing, &flags);
}

// Returns the line of VUPDATE counted from vsync, negative when it falls before it. With a total
// of 1125, 1080 active lines, a front porch of 4 and no borders, blanking ends at 41; a vstartup
// of 30 gives 12, and one of 45 gives -3.
int dcn10_get_vupdate_offset_from_vsync(pipe_ctx* pipe_ctx) {
  // A copy, so raising the front porch to its minimum does not change the stream's timing.
  dc_crtc_timing t = pipe_ctx->stream->timing;
  const bool interlaced = t.flags.INTERLACE;
  // The OTG needs a front porch of at least one line (two per frame when
  // interlaced).
  const u32 min_front_porch = interlaced ? 2 : 1;
  if (t.v_front_porch < min_front_porch) t.v_front_porch = min_front_porch;
  const int interlace_factor = interlaced ? 2 : 1;
  // Each term is cast to int because the sum and the final result may go below zero, which
  // unsigned arithmetic would turn into a huge line number.
  const int blank_end =
      (int(t.v_total) - int(t.v_addressable) - int(t.v_border_bottom) - int(t.v_front_porch) - int(t.v_border_top)) *
      interlace_factor;
  return blank_end - int(pipe_ctx->pipe_dlg_param.vstartup_start) + 1;
}

// Turns the stream's line offset, counted from VUPDATE, into a start and end line within the
// frame. An offset of 5 becomes 4, and with VUPDATE at 12 the window is 16 to 18.
void dcn10_calc_vupdate_position(dc* dc, pipe_ctx* pipe_ctx, u32* start_line, u32* end_line) {
  const dc_crtc_timing& t = pipe_ctx->stream->timing;
  int offset = pipe_ctx->stream->periodic_interrupt0.lines_offset;
  // The interrupt fires one line after the programmed one.
  if (offset > 0)
    offset--;
  else if (offset < 0)
    offset++;
  const int vupdate = dc->hwss.get_vupdate_offset_from_vsync ? dc->hwss.get_vupdate_offset_from_vsync(pipe_ctx)
                                                              : dcn10_get_vupdate_offset_from_vsync(pipe_ctx);
  const int position = offset + vupdate;
  if (position >= 0)
    *start_line = u32(position);
  else
    *start_line = u32(int(t.v_total) + position - 1);
  *end_line = *start_line + 2;
  if (*end_line >= t.v_total) *end_line = 2;
}

void dcn10_setup_periodic_interrupt(dc* dc, pipe_ctx* pipe_ctx) {
  timing_generator* tg = pipe_ctx->stream_res.tg;
  const periodic_interrupt_config& cfg = pipe_ctx->stream->periodic_interrupt0;
  u32 start_line = 0;
  u32 end_line = 0;
  // An offset from VUPDATE needs the conversion above, while one from vsync is already a line
  // number and is used unchanged.
  if (cfg.ref_point == START_V_UPDATE) {
    dcn10_calc_vupdate_position(dc, pipe_ctx, &start_line, &end_line);
  } else if (cfg.ref_point == START_V_SYNC) {
    start_line = u32(cfg.lines_offset);
    end_line = start_line + 2;
  } else {
    WARN_ON_ONCE(true);
  }
  tg->funcs->setup_vertical_interrupt0(tg, start_line, end_line);
}

void dcn10_setup_vupdate_interrupt(dc* dc, pipe_ctx* pipe_ctx) {
  timing_generator* tg = pipe_ctx->stream_res.tg;
  int start_line = dc->hwss.get_vupdate_offset_from_vsync ? dc->hwss.get_vupdate_offset_from_vsync(pipe_ctx)
                                                           : dcn10_get_vupdate_offset_from_vsync(pipe_ctx);
  if (start_line < 0) {
    WARN_ON_ONCE(true);
    start_line = 0;
  }
  if (tg->funcs->setup_vertical_interrupt2) tg->funcs->setup_vertical_interrupt2(tg, u32(start_line));
}

// Checks the requested clock against the clock manager's limits, stores it in the current state
// and has the manager apply it. The last parameter is ignored.
dc_status dcn10_set_clock(dc* dc, dc_clock_type clock_type, u32 clk_khz, u32) {
  dc_state* context = dc->current_state;
  clk_mgr* mgr = dc->clk_mgr;
  if (!mgr || !mgr->funcs->get_clock) return DC_FAIL_UNSUPPORTED_1;

  dc_clock_config cfg = {};
  mgr->funcs->get_clock(mgr, context, clock_type, &cfg);
  // The order decides which error is returned. With a maximum of 1200000, a minimum of 300000 and
  // 600000 required, 200000 is below the minimum, while 500000 is only below what the
  // configuration requires.
  if (clk_khz > cfg.max_clock_khz) return DC_FAIL_CLK_EXCEED_MAX;
  if (clk_khz < cfg.min_clock_khz) return DC_FAIL_CLK_BELOW_MIN;
  if (clk_khz < cfg.bw_requirequired_clock_khz) return DC_FAIL_CLK_BELOW_CFG_REQUIRED;

  // update_clocks is given this state, so the new value is stored before the call. Other clock
  // types return an error before anything is written.
  dc_clocks& clks = context->bw_ctx.bw.dcn.clk;
  if (clock_type == DC_CLOCK_TYPE_DISPCLK)
    clks.dispclk_khz = clk_khz;
  else if (clock_type == DC_CLOCK_TYPE_DPPCLK)
    clks.dppclk_khz = clk_khz;
  else
    return DC_ERROR_UNEXPECTED;

  if (mgr->funcs->update_clocks) mgr->funcs->update_clocks(mgr, context, true);
  return DC_OK;
}

void dcn10_get_clock(dc* dc, dc_clock_type clock_type, dc_clock_config* clock_cfg) {
  clk_mgr* mgr = dc->clk_mgr;
  // Without a clock manager or slot, clock_cfg keeps the caller's values, so the caller should
  // initialise it.
  if (mgr && mgr->funcs->get_clock) mgr->funcs->get_clock(mgr, dc->current_state, clock_type, clock_cfg);
}

// Reads and clears, so one underflow is reported once. The OTG is asked first; when it reports
// one, the HUBP is not read, and an underflow there is left for the next call.
bool dcn10_did_underflow_occur(dc*, pipe_ctx* pipe_ctx) {
  timing_generator* tg = pipe_ctx->stream_res.tg;
  hubp* h = pipe_ctx->plane_res.hubp;
  if (tg && tg->funcs->is_optc_underflow_occurred && tg->funcs->is_optc_underflow_occurred(tg)) {
    if (tg->funcs->clear_optc_underflow) tg->funcs->clear_optc_underflow(tg);
    return true;
  }
  // The DCN 2.0 HUBP table has no status read; its underflow shows on the OTG.
  if (h && h->funcs->hubp_get_underflow_status && h->funcs->hubp_get_underflow_status(h)) {
    if (h->funcs->hubp_clear_underflow) h->funcs->hubp_clear_underflow(h);
    return true;
  }
  return false;
}

// Writes one entry per HUBP index, so the array needs room for every pipe up to MAX_PIPES. Entries
// of absent or blanked HUBPs are left as they were, and the caller has to preset them.
void dcn10_get_dcc_en_bits(dc* dc, int* dcc_en_bits) {
  resource_pool* pool = dc->res_pool;
  for (unsigned int i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    hubp* h = pool->hubps[i];
    if (!h || !h->funcs->hubp_read_state) continue;
    // Refreshes h->state from the hardware; the blank and DCC bits tested next would otherwise be
    // from an earlier read.
    h->funcs->hubp_read_state(h);
    if (!h->state.blank_en) dcc_en_bits[i] = h->state.dcc_en ? 1 : 0;
  }
}

}  // namespace orv
