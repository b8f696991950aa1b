// DCN 2.1 deadline (DLG) and time-to-urgent (TTU) register calculation for
// one pipe: blanking and prefetch timing, row fetch rates, line and request
// delivery rates, and the QoS watermarks, from the pipe record and the
// mode library's results.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace dml21;

namespace {

// A register value that does not fit its field: one warning per check,
// the value is written as it is.
#define DML21_CHECK_BELOW(value, bits) WARN_ON_ONCE((value) >= (1ull << (bits)))

uint32_t trunc_u(double x) { return dml_to_u32(x); }

double pow2(int32_t n) { return dcn_bw_pow(2, static_cast<float>(n)); }

void debug_print_dlg(const dml_dlg_regs*, const dml_ttu_regs*) {}

// Pixels per microsecond the scaler can take in. Up to a ratio of 1 the factor is 2; above it the
// factor grows with the ratio and stops at 4, and filters of more than 6 taps grow at half the
// pace. At ratio 1.5, 4 taps give 3 x DPPCLK and 8 taps give 1.5 x DPPCLK.
double hscale_pixel_rate(double ratio, uint32_t taps, double dppclk) {
  double factor;
  if (ratio <= 1)
    factor = 2;
  else if (taps <= 6)
    factor = 2 * ratio < 4 ? 2 * ratio : 4;
  else
    factor = ratio < 4 ? ratio : 4;
  return factor * dppclk;
}

}  // namespace

// Refclk cycles between cursor requests, for prefetch and for active display. The line time is
// split evenly over the requests of one cursor line, with the same vratio test that the plane
// deliveries use in dml21_rq_dlg_get_dlg_reg.
void dml21_calculate_ttu_cursor(double* refcyc_per_req_delivery_pre_cur,
                                double* refcyc_per_req_delivery_cur, uint32_t cur_width,
                                double refclk, double ref_freq_to_pix_freq,
                                double hscale_pixel_rate_l, double hscl_ratio,
                                double vratio_pre_l, double vratio_l, int32_t cur_bpp) {
  WARN_ON_ONCE(cur_width > 256);
  // A cursor of zero width would make the request count 0 and the divisions below meaningless, so
  // both results are set to 0 first.
  if (cur_width == 0) {
    *refcyc_per_req_delivery_pre_cur = 0;
    *refcyc_per_req_delivery_cur = 0;
    return;
  }
  uint32_t req_width;
  // Request width in pixels. A bpp code of 0 takes 256 whatever the width; otherwise it steps with
  // the width, and a width of exactly 32 already belongs to the 64 step.
  if (cur_bpp == 0)
    req_width = 256;
  else if (cur_width <= 16)
    req_width = 16;
  else if (cur_width < 32)
    req_width = 32;
  else
    req_width = 64;
  // Integer division, so the count is rounded up before it becomes a double: width 100 with
  // 64-pixel requests gives 163 / 64 = 2.
  const double requests = (cur_width + req_width - 1) / req_width;
  const double hactive_cur = cur_width / hscl_ratio;
  *refcyc_per_req_delivery_pre_cur =
      vratio_pre_l <= 1 ? hactive_cur * ref_freq_to_pix_freq / requests
                        : refclk * cur_width / hscale_pixel_rate_l / requests;
  *refcyc_per_req_delivery_cur = vratio_l <= 1
                                     ? hactive_cur * ref_freq_to_pix_freq / requests
                                     : refclk * cur_width / hscale_pixel_rate_l / requests;
  DML21_CHECK_BELOW(*refcyc_per_req_delivery_pre_cur, 13);
  DML21_CHECK_BELOW(*refcyc_per_req_delivery_cur, 13);
}

// Fills both register sets for one pipe. Times are worked out as doubles in refclk cycles or lines
// and turned into fixed point when stored, so each scale factor of 2^n below is the number of
// fraction bits in that field. The unnamed flags have no effect on the result.
void dml21_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg, dml_ttu_regs* ttu,
                              const dml_pipe_params* pipes, uint32_t num_pipes, uint32_t pipe_idx,
                              bool, bool, bool, bool, bool) {
  // Clearing comes before the index check, so a bad pipe index returns all-zero registers. The
  // chroma and DCC fields skipped further down also rely on it to read as 0.
  memset(dlg, 0, sizeof(*dlg));
  memset(ttu, 0, sizeof(*ttu));
  if (pipe_idx >= num_pipes || pipe_idx >= DML_MAX_PIPES) return;
  const dml_pipe_params& e2e = pipes[pipe_idx];
  const dml_pipe_src_params& src = e2e.pipe.src;
  const dml_pipe_dest_params& dst = e2e.pipe.dest;
  const dml_scaler_ratio_depth& scl = e2e.pipe.scale_ratio_depth;
  const dml_scaler_taps& taps = e2e.pipe.scale_taps;

  dml_rq_params rq;
  memset(&rq, 0, sizeof(rq));
  // Supplies the swath widths, request counts, row heights and group counts that the delivery and
  // row rates below divide by.
  dml21_rq_dlg_get_rq_params(mode_lib, &rq, &e2e);

  const double refclk = e2e.clks_cfg.refclk_mhz;
  const double pclk = dst.pixel_rate_mhz;
  const double dppclk = e2e.clks_cfg.dppclk_mhz;
  // Refclk cycles per pixel: 48 MHz against 148.5 MHz gives 0.3232. Multiplying a pixel count by
  // it yields refclk cycles, which is how the horizontal values below are converted.
  const double ref_freq_to_pix_freq = refclk / pclk;
  const bool dual_plane = src.source_format == DML_SRC_420_8 || src.source_format == DML_SRC_420_10;
  const bool interlaced = dst.interlaced;
  const double htotal = dst.htotal;

  // The ratio is stored with 19 fraction bits, so a ratio below 4 keeps the stored value below
  // 2^21.
  WARN_ON_ONCE(ref_freq_to_pix_freq >= 4);
  dlg->ref_freq_to_pix_freq = trunc_u(ref_freq_to_pix_freq * pow2(19));
  dlg->refcyc_per_htotal = trunc_u(ref_freq_to_pix_freq * htotal * pow2(8));
  dlg->refcyc_h_blank_end = trunc_u(dst.hblank_end * ref_freq_to_pix_freq);
  DML21_CHECK_BELOW(dlg->refcyc_h_blank_end, 13);
  // An interlaced mode is timed per field, so its frame line numbers are halved here and for the
  // blank start.
  dlg->dlg_vblank_end = interlaced ? dst.vblank_end / 2 : dst.vblank_end;
  const uint32_t vblank_start = interlaced ? dst.vblank_start / 2 : dst.vblank_start;
  dlg->min_dst_y_next_start = trunc_u(vblank_start * pow2(2));
  DML21_CHECK_BELOW(dlg->min_dst_y_next_start, 18);

  // Pixels from VSTARTUP to the end of the VREADY sequence; dividing by htotal turns them into
  // lines. The flag is 1 when the start line less this span is at or before the end of blanking.
  // With a start of 40, 4400 pixels and htotal 2200 it is 38, so a blank end of 41 sets it. The
  // interlaced branch makes the same test in field lines.
  const double s = static_cast<double>(dst.vready_offset) + dst.vupdate_offset + dst.vupdate_width;
  if (!interlaced)
    dlg->vready_after_vcount0 = dst.vstartup_start - s / htotal <= dst.vblank_end ? 1 : 0;
  else
    dlg->vready_after_vcount0 =
        dst.vblank_end / 2.0 < dst.vstartup_start / 2.0 - s / htotal ? 0 : 1;

  // Cut to whole pixels before the conversion to refclk cycles, so the fraction of a pixel never
  // reaches the register.
  const double dst_x_after_scaler =
      trunc_u(dml_get_dst_x_after_scaler(mode_lib, pipes, num_pipes, pipe_idx));
  const double dst_y_after_scaler = dml_get_dst_y_after_scaler(mode_lib, pipes, num_pipes, pipe_idx);
  dlg->refcyc_x_after_scaler = trunc_u(dst_x_after_scaler * ref_freq_to_pix_freq);
  DML21_CHECK_BELOW(dlg->refcyc_x_after_scaler, 13);
  dlg->dst_y_after_scaler = trunc_u(dst_y_after_scaler);

  const double dst_y_prefetch = dml_get_dst_y_prefetch(mode_lib, pipes, num_pipes, pipe_idx);
  const double dst_y_per_vm_vblank = dml_get_dst_y_per_vm_vblank(mode_lib, pipes, num_pipes, pipe_idx);
  const double dst_y_per_row_vblank =
      dml_get_dst_y_per_row_vblank(mode_lib, pipes, num_pipes, pipe_idx);
  const double dst_y_per_vm_flip = dml_get_dst_y_per_vm_flip(mode_lib, pipes, num_pipes, pipe_idx);
  const double dst_y_per_row_flip = dml_get_dst_y_per_row_flip(mode_lib, pipes, num_pipes, pipe_idx);
  const double vratio_pre_l = dml_get_vratio_prefetch_l(mode_lib, pipes, num_pipes, pipe_idx);
  const double vratio_pre_c = dml_get_vratio_prefetch_c(mode_lib, pipes, num_pipes, pipe_idx);
  const double vm_group_vblank =
      dml_get_refcyc_per_vm_group_vblank(mode_lib, pipes, num_pipes, pipe_idx);
  const double vm_group_flip = dml_get_refcyc_per_vm_group_flip(mode_lib, pipes, num_pipes, pipe_idx);
  const double vm_req_vblank = dml_get_refcyc_per_vm_req_vblank(mode_lib, pipes, num_pipes, pipe_idx);
  const double vm_req_flip = dml_get_refcyc_per_vm_req_flip(mode_lib, pipes, num_pipes, pipe_idx);
  const double min_ttu_vblank = dml_get_min_ttu_vblank(mode_lib, pipes, num_pipes, pipe_idx);

  // Very short lines need more of them for the same fetch time, so the accepted limits are wider
  // there. The limits only warn; the values are written either way.
  if (htotal <= 75) {
    WARN_ON_ONCE(dst_y_per_vm_vblank >= 100);
    WARN_ON_ONCE(dst_y_per_row_vblank >= 100);
  } else {
    WARN_ON_ONCE(dst_y_per_vm_vblank >= 32);
    WARN_ON_ONCE(dst_y_per_row_vblank >= 16);
  }
  // The prefetch has to hold the page-table and row fetches and still leave time for pixel data.
  // The negated comparison also warns when one of the values is NaN.
  WARN_ON_ONCE(!(dst_y_prefetch > dst_y_per_vm_vblank + dst_y_per_row_vblank));

  // Line counts are stored in quarter lines: 5.6 lines become 22, that is 5.5.
  dlg->dst_y_prefetch = trunc_u(dst_y_prefetch * pow2(2));
  dlg->dst_y_per_vm_vblank = trunc_u(dst_y_per_vm_vblank * pow2(2));
  dlg->dst_y_per_row_vblank = trunc_u(dst_y_per_row_vblank * pow2(2));
  dlg->dst_y_per_vm_flip = trunc_u(dst_y_per_vm_flip * pow2(2));
  dlg->dst_y_per_row_flip = trunc_u(dst_y_per_row_flip * pow2(2));
  dlg->vratio_prefetch = trunc_u(vratio_pre_l * pow2(19));
  dlg->vratio_prefetch_c = trunc_u(vratio_pre_c * pow2(19));

  const double rate_l = hscale_pixel_rate(scl.hscl_ratio, taps.htaps, dppclk);
  const double rate_c = hscale_pixel_rate(scl.hscl_ratio_c, taps.htaps_c, dppclk);

  // Output width of the whole plane. A split pipe's own recout covers just its share, so the full
  // width is used, or twice the pipe's width when no full width was given and ODM combine is off.
  double full_recout_width = dst.recout_width;
  if (src.is_hsplit) {
    full_recout_width = dst.full_recout_width;
    if (dst.full_recout_width == 0 && !dst.odm_combine) full_recout_width = 2.0 * dst.recout_width;
  }
  // With ODM combine one pipe delivers at most half of the active line.
  const double odm_width = dst.odm_combine ? min2(full_recout_width, dst.hactive / 2) : full_recout_width;
  // Refclk cycles per line (count 1) or per request (count of requests in a swath). Up to a vratio
  // of 1 a source line lasts at least one output line, so the output width at the pixel clock sets
  // the time; above 1 lines are consumed faster and the scaler rate sets it. For 1920 pixels at 48
  // and 148.5 MHz a line takes 620.6 cycles, and 8 requests get 77.6 each.
  auto per_delivery = [&](double vratio, double rate, double width, double count) {
    if (vratio <= 1) return refclk * odm_width / pclk / count;
    return refclk * width / rate / count;
  };

  // Line times are floored to whole cycles, while the request times keep their fraction because
  // the TTU registers store 10 fraction bits.
  double line_pre_l = floor_g(per_delivery(vratio_pre_l, rate_l, rq.dlg_l.swath_width_ub, 1), 1);
  double line_l = floor_g(per_delivery(scl.vscl_ratio, rate_l, rq.dlg_l.swath_width_ub, 1), 1);
  double line_pre_c = 0;
  double line_c = 0;
  double req_pre_l = per_delivery(vratio_pre_l, rate_l, rq.dlg_l.swath_width_ub,
                                  rq.dlg_l.req_per_swath_ub);
  double req_l = per_delivery(scl.vscl_ratio, rate_l, rq.dlg_l.swath_width_ub,
                              rq.dlg_l.req_per_swath_ub);
  double req_pre_c = 0;
  double req_c = 0;
  if (dual_plane) {
    line_pre_c = floor_g(per_delivery(vratio_pre_c, rate_c, rq.dlg_c.swath_width_ub, 1), 1);
    line_c = floor_g(per_delivery(scl.vscl_ratio_c, rate_c, rq.dlg_c.swath_width_ub, 1), 1);
    req_pre_c = per_delivery(vratio_pre_c, rate_c, rq.dlg_c.swath_width_ub,
                             rq.dlg_c.req_per_swath_ub);
    req_c = per_delivery(scl.vscl_ratio_c, rate_c, rq.dlg_c.swath_width_ub,
                         rq.dlg_c.req_per_swath_ub);
  }
  dlg->refcyc_per_line_delivery_pre_l = trunc_u(line_pre_l);
  dlg->refcyc_per_line_delivery_l = trunc_u(line_l);
  dlg->refcyc_per_line_delivery_pre_c = trunc_u(line_pre_c);
  dlg->refcyc_per_line_delivery_c = trunc_u(line_c);
  DML21_CHECK_BELOW(dlg->refcyc_per_line_delivery_pre_l, 13);
  DML21_CHECK_BELOW(dlg->refcyc_per_line_delivery_l, 13);
  DML21_CHECK_BELOW(dlg->refcyc_per_line_delivery_pre_c, 13);
  DML21_CHECK_BELOW(dlg->refcyc_per_line_delivery_c, 13);
  // Checked before the scaling by 2^10, so this bounds the integer part of the request times.
  DML21_CHECK_BELOW(req_pre_l, 13);
  DML21_CHECK_BELOW(req_l, 13);
  DML21_CHECK_BELOW(req_pre_c, 13);
  DML21_CHECK_BELOW(req_c, 13);

  double cur_pre[2] = {0, 0};
  double cur[2] = {0, 0};
  const uint32_t widths[2] = {src.cur0_src_width, src.cur1_src_width};
  const int32_t bpps[2] = {src.cur0_bpp, src.cur1_bpp};
  // Both cursors use the luma rate and ratios. A cursor beyond num_cursors keeps the zeros set
  // above.
  for (uint32_t c = 0; c < 2; ++c) {
    if (src.num_cursors > c)
      dml21_calculate_ttu_cursor(&cur_pre[c], &cur[c], widths[c], refclk, ref_freq_to_pix_freq,
                                 rate_l, scl.hscl_ratio, vratio_pre_l, scl.vscl_ratio, bpps[c]);
  }

  // Refclk cycles of the row fetch in vertical blank, to be shared out among the PTE groups and
  // the meta chunks.
  const double row_vblank_cycles = dst_y_per_row_vblank * htotal * ref_freq_to_pix_freq;
  auto vblank_group = [&](uint32_t groups) {
    uint32_t value = groups ? trunc_u(row_vblank_cycles / groups) : 0;
    // This quotient gives back the pixel clock. Below 28 MHz a line lasts so many refclk cycles
    // that the value can outgrow 13 bits, so it is limited to 8191 without a warning: 6 lines of
    // 800 pixels at 25.2 MHz are 9142 cycles for a single group.
    if (refclk / ref_freq_to_pix_freq < 28) {
      if (value >= 8192) value = 8191;
    } else {
      DML21_CHECK_BELOW(value, 13);
    }
    return value;
  };
  dlg->refcyc_per_pte_group_vblank_l = vblank_group(rq.dlg_l.dpte_groups_per_row_ub);
  if (dual_plane) dlg->refcyc_per_pte_group_vblank_c = vblank_group(rq.dlg_c.dpte_groups_per_row_ub);
  if (src.dcc && rq.dlg_l.meta_chunks_per_row_ub)
    dlg->refcyc_per_meta_chunk_vblank_l = trunc_u(row_vblank_cycles / rq.dlg_l.meta_chunks_per_row_ub);
  DML21_CHECK_BELOW(dlg->refcyc_per_meta_chunk_vblank_l, 13);
  // Chroma takes the luma value for every format, so this copy must follow the luma calculation.
  dlg->refcyc_per_meta_chunk_vblank_c = dlg->refcyc_per_meta_chunk_vblank_l;

  // Cut to whole cycles first and then divided as integers, unlike the vblank values; a zero group
  // or chunk count gives 0.
  const uint32_t flip_cycles = trunc_u(dst_y_per_row_flip * htotal * ref_freq_to_pix_freq);
  auto per = [](uint32_t a, uint32_t b) { return b ? a / b : 0; };
  dlg->refcyc_per_pte_group_flip_l = per(flip_cycles, rq.dlg_l.dpte_groups_per_row_ub);
  dlg->refcyc_per_meta_chunk_flip_l = per(flip_cycles, rq.dlg_l.meta_chunks_per_row_ub);
  if (dual_plane) {
    dlg->refcyc_per_pte_group_flip_c = per(flip_cycles, rq.dlg_c.dpte_groups_per_row_ub);
    dlg->refcyc_per_meta_chunk_flip_c = per(flip_cycles, rq.dlg_c.meta_chunks_per_row_ub);
  }

  // Largest value of 23 bits. Larger results are held at this limit instead of being cut by the
  // field.
  const uint32_t vm_limit = (1u << 23) - 1;
  auto capped = [&](double x) {
    const uint32_t value = trunc_u(x);
    return value > vm_limit ? vm_limit : value;
  };
  // Times in microseconds times MHz give cycles. The per-request values carry 10 extra fraction
  // bits, so 0.5 us at 48 MHz is stored as 24576.
  dlg->refcyc_per_vm_group_vblank = capped(vm_group_vblank * refclk);
  dlg->refcyc_per_vm_group_flip = capped(vm_group_flip * refclk);
  dlg->refcyc_per_vm_req_vblank = capped(vm_req_vblank * refclk * pow2(10));
  dlg->refcyc_per_vm_req_flip = capped(vm_req_flip * refclk * pow2(10));

  // A row of source lines lasts its height divided by vratio in output lines: 64 lines at ratio 2
  // last 32, stored as 128 quarter lines.
  dlg->dst_y_per_pte_row_nom_l = trunc_u(rq.dlg_l.dpte_row_height / scl.vscl_ratio * pow2(2));
  DML21_CHECK_BELOW(dlg->dst_y_per_pte_row_nom_l, 17);
  dlg->dst_y_per_meta_row_nom_l = trunc_u(rq.dlg_l.meta_row_height / scl.vscl_ratio * pow2(2));
  DML21_CHECK_BELOW(dlg->dst_y_per_meta_row_nom_l, 17);
  dlg->dst_y_per_meta_row_nom_c = dlg->dst_y_per_meta_row_nom_l;
  // Cycles per group or chunk when a row is spread over its whole display time. 32 lines of 2200
  // pixels at ratio 0.3232 are about 22755 cycles, or 5688 for each of 4 groups.
  auto nominal = [&](double rows, double ratio, uint32_t count) {
    const double value = count ? rows / ratio * htotal * ref_freq_to_pix_freq / count : 0;
    return capped(value);
  };
  dlg->refcyc_per_pte_group_nom_l =
      nominal(rq.dlg_l.dpte_row_height, scl.vscl_ratio, rq.dlg_l.dpte_groups_per_row_ub);
  dlg->refcyc_per_meta_chunk_nom_l =
      nominal(rq.dlg_l.meta_row_height, scl.vscl_ratio, rq.dlg_l.meta_chunks_per_row_ub);
  if (dual_plane) {
    dlg->dst_y_per_pte_row_nom_c = trunc_u(rq.dlg_c.dpte_row_height / scl.vscl_ratio_c * pow2(2));
    DML21_CHECK_BELOW(dlg->dst_y_per_pte_row_nom_c, 17);
    dlg->refcyc_per_pte_group_nom_c =
        nominal(rq.dlg_c.dpte_row_height, scl.vscl_ratio_c, rq.dlg_c.dpte_groups_per_row_ub);
    dlg->refcyc_per_meta_chunk_nom_c =
        nominal(rq.dlg_c.meta_row_height, scl.vscl_ratio_c, rq.dlg_c.meta_chunks_per_row_ub);
  }

  dlg->chunk_hdl_adjust_cur0 = 3;
  dlg->chunk_hdl_adjust_cur1 = 3;
  dlg->dst_y_delta_drq_limit = 0x7FFF;

  ttu->qos_level_low_wm = 0;
  // The high watermark is the time of four output lines in refclk cycles.
  ttu->qos_level_high_wm = trunc_u(4 * htotal * ref_freq_to_pix_freq);
  DML21_CHECK_BELOW(ttu->qos_level_high_wm, 14);
  ttu->min_ttu_vblank = trunc_u(refclk * min_ttu_vblank);
  DML21_CHECK_BELOW(ttu->min_ttu_vblank, 24);
  ttu->qos_level_flip = 14;
  ttu->refcyc_per_req_delivery_l = trunc_u(req_l * pow2(10));
  ttu->refcyc_per_req_delivery_c = trunc_u(req_c * pow2(10));
  ttu->refcyc_per_req_delivery_cur0 = trunc_u(cur[0] * pow2(10));
  ttu->refcyc_per_req_delivery_cur1 = trunc_u(cur[1] * pow2(10));
  ttu->refcyc_per_req_delivery_pre_l = trunc_u(req_pre_l * pow2(10));
  ttu->refcyc_per_req_delivery_pre_c = trunc_u(req_pre_c * pow2(10));
  ttu->refcyc_per_req_delivery_pre_cur0 = trunc_u(cur_pre[0] * pow2(10));
  ttu->refcyc_per_req_delivery_pre_cur1 = trunc_u(cur_pre[1] * pow2(10));
  ttu->qos_level_fixed_l = 8;
  ttu->qos_level_fixed_c = 8;
  ttu->qos_level_fixed_cur0 = 8;
  debug_print_dlg(dlg, ttu);
}

}  // namespace orv
