// The timing model of one DCN 2.1 display pipe: the prefetch schedule of
// the lines before active video, the immediate-flip schedule, and the
// watermarks with the decision whether the DRAM clock may change.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace orv {

using namespace dml21;

namespace {

// Host-VM inefficiency F and dynamic levels Hd: only with both VM kinds.
void hostvm_terms(bool gpuvm_enable, const dml21_hostvm_params& h, double percent_pixel_and_vm,
                  double percent_vm_only, double* f, double* hd) {
  // F scales up the page-table bytes to be fetched, and Hd adds nested levels, so each latency
  // trip is later multiplied by Hd + 1. The values 1 and 0 leave both calculations unchanged when
  // either kind of VM is off.
  if (gpuvm_enable && h.hostvm_enable) {
    *f = percent_pixel_and_vm / percent_vm_only;
    *hd = static_cast<double>(h.hostvm_max_page_table_levels) -
          static_cast<double>(h.hostvm_cached_page_table_levels);
  } else {
    *f = 1;
    *hd = 0;
  }
}

// Times are expressed in quarter lines and rounded up, so a request never gets less time than
// computed. A time of 3 with a line time of 10 is 1.2 quarters, which becomes 2, or 0.5 lines.
double quarter_lines_up(double time, double line_time) {
  return ceil_g(4 * time / line_time, 1) / 4;
}

}  // namespace

// Returns true when no valid schedule exists. Most failures only set the error flag and let the
// calculation run on, and the prefetch results are cleared together at the end.
bool dml21_calculate_prefetch_schedule(const dml21_pipe& pipe, const dml21_prefetch_in& in,
                                       dml21_prefetch_out* out) {
  double f;
  double hd;
  hostvm_terms(in.gpuvm_enable, in.hostvm, in.percent_pixel_and_vm, in.percent_vm_only, &f, &hd);
  const double dppclk = pipe.dppclk_mhz;
  const double dispclk = pipe.dispclk_mhz;
  const double pclk = pipe.pixel_clock_mhz;
  const double htotal = pipe.htotal;
  const double lt = htotal / pclk;
  const double u = in.urgent_latency;
  const double levels = in.gpuvm_page_table_levels;

  double dpp_cycles =
      trunc_i(in.dppclk_delay_subtotal +
              (pipe.scaler_enabled ? in.dppclk_delay_scl : in.dppclk_delay_scl_lb_only));
  // Both clocks are divisors from here on. This return comes before any write to out, so the
  // caller's struct is unchanged.
  if (dppclk == 0.0 || dispclk == 0.0) return true;
  dpp_cycles = trunc_i(dpp_cycles + in.dppclk_delay_cnvc_formatter +
                       in.dppclk_delay_cnvc_cursor * pipe.number_of_cursors);
  const double dispclk_cycles = trunc_i(in.dispclk_delay_subtotal);

  // Delays counted in other clock domains are converted to pixels by the ratio of the clocks: 600
  // display clock cycles at 1200 MHz are 300 pixels at a 600 MHz pixel clock.
  double x = in.dsc_delay + pclk * dispclk_cycles / dispclk + dpp_cycles * pclk / dppclk;
  if (pipe.dpp_per_plane > 1) x += in.scaler_recout_width;
  const bool interlaced_without_ptoi =
      pipe.interlace != 0 && !in.progressive_to_interlace_unit_in_opp;
  double y = (in.output_format == DML_OUTPUT_420 || interlaced_without_ptoi) ? 1 : 0;
  // The pixel delay is folded into whole lines so that x stays below htotal. With y = 1, x = 2500
  // and htotal 2200 the total is 4700, giving y = 2 and x = 300.
  const double total = y * htotal + x;
  y = floor_g(total / htotal, 1);
  x = total - htotal * y;
  out->dst_x_after_scaler = x;
  out->dst_y_after_scaler = y;

  out->vupdate_offset_pix = dml_to_u32(ceil_g(htotal / 4, 1));
  const double repeaters = in.max_inter_dcn_tile_repeaters * (2 / dppclk + 3 / dispclk);
  out->vupdate_width_pix = (14 / pipe.dcfclk_deep_sleep_mhz + 12 / dppclk + repeaters) * pclk;
  out->vready_offset_pix =
      max2(150 / dppclk, repeaters + 20 / pipe.dcfclk_deep_sleep_mhz + 10 / dppclk) * pclk;
  // The three offsets above are in pixels, so dividing their sum by the pixel clock brings the
  // setup back to time.
  const double tsetup =
      (out->vupdate_offset_pix + out->vupdate_width_pix + out->vready_offset_pix) / pclk;

  bool error = false;
  double tdm = 0;
  if (in.dynamic_metadata_enable) {
    tdm = max2(0, in.urgent_extra_latency - in.tcalc);
    // A value of -1 means that no line count was requested, and half of the vertical blank is used
    // instead.
    double tdmsks = in.dynamic_metadata_lines_before_active_required == -1
                        ? pipe.vblank * lt / 2
                        : lt * in.dynamic_metadata_lines_before_active_required;
    if (interlaced_without_ptoi) tdmsks /= 2;
    const double needed = tsetup + in.twait + in.urgent_extra_latency +
                          in.dynamic_metadata_transmitted_bytes / 4.0 / dispclk + lt + tdmsks;
    // The time needed is compared with the time from vstartup on. If it is too long, the line
    // count that would be needed is reported to the caller besides the error. That field is
    // written only when dynamic metadata is enabled.
    if (needed > lt * in.vstartup) {
      out->vstartup_required_when_not_enough_time_for_dynamic_metadata =
          dml_to_u32(needed / lt);
      error = true;
    } else {
      out->vstartup_required_when_not_enough_time_for_dynamic_metadata = 0;
    }
  }

  // This is the part of the page-table fetch that does not shrink with more bandwidth. With 4
  // levels and 0 host levels it is (2 * 1 - 1) = 1 urgent latency plus the extra latency. It is
  // exported because dml21_calculate_flip_schedule takes the same term as a parameter.
  double tno_bw;
  if (!in.gpuvm_enable)
    tno_bw = in.dcc_enable ? lt / 4 : lt;
  else if (in.gpuvm_page_table_levels < 3)
    tno_bw = 0;
  else
    tno_bw = ((levels - 2) * (in.hostvm.hostvm_max_page_table_levels + 1.0) - 1) * u +
             in.urgent_extra_latency;
  out->tno_bw = tno_bw;

  const bool horizontal = pipe.source_scan == 0;
  const double block_y = horizontal ? pipe.block_width_256_bytes_y : pipe.block_height_256_bytes_y;
  const double block_c = horizontal ? pipe.block_width_256_bytes_c : pipe.block_height_256_bytes_c;
  // As in the request calculation, one extra block covers a viewport that starts inside a block.
  // The chroma width is derived from half of the luma width.
  out->swath_width_y_ub =
      dml_to_u32(ceil_g(static_cast<double>(in.swath_width_y) - 1, block_y) + block_y);
  out->swath_width_c_ub =
      dml_to_u32(ceil_g(static_cast<double>(in.swath_width_y / 2) - 1, block_c) + block_c);

  // Fractional sizes are rounded up to whole bytes for luma and to even bytes for chroma: 1.33
  // becomes 2, and 2.67 becomes 4.
  const double bpp_y = ceil_g(in.bytes_per_pixel_det_y, 1);
  const double bpp_c = ceil_g(in.bytes_per_pixel_det_c, 2);
  const double ub_y = out->swath_width_y_ub;
  const double ub_c = out->swath_width_c_ub;
  // The "oto" schedule fetches one source line per line time, so the plane with more prefetch
  // lines sets the duration. The bandwidth that follows from it is the basis of the VM and row
  // times below.
  const double tsw_oto = lt * max2(in.prefetch_source_lines_y, in.prefetch_source_lines_c);
  const double bw_oto = (ub_y * in.prefetch_source_lines_y * bpp_y +
                         ub_c * in.prefetch_source_lines_c * bpp_c) /
                        tsw_oto;

  const double page_bytes = in.pde_and_meta_pte_bytes_frame;
  const double meta_bytes = in.meta_row_byte;
  const double pte_bytes = in.pixel_pte_bytes_per_row;
  // The latency floor for a page-table walk, however much bandwidth there is. Four levels with Hd
  // = 0 cost 3 urgent latencies plus the extra latency; with Hd = 2 they cost 4 * 3 - 1 = 11.
  const double ttrips = in.urgent_extra_latency + (levels * (hd + 1) - 1) * u;
  double tvm_oto;
  if (!in.gpuvm_enable)
    tvm_oto = lt / 4;
  else
    tvm_oto = max2(page_bytes * f / bw_oto + tno_bw, max2(ttrips, lt / 4));
  double tr0_oto;
  // Without GPU VM and DCC there are no row bytes that must be waited for, so the rest of the line
  // after the VM slot is simply shared by the two row slots.
  if (!in.gpuvm_enable && !in.dcc_enable)
    tr0_oto = (lt - tvm_oto) / 2;
  else
    tr0_oto = max2((meta_bytes + pte_bytes * f) / bw_oto,
                   max2((hd + 1) * u, max2(lt - tvm_oto, lt / 4)));

  const double tvm_lines = quarter_lines_up(tvm_oto, lt);
  const double tr0_lines = quarter_lines_up(tr0_oto, lt);
  const double tsw_lines = quarter_lines_up(tsw_oto, lt);
  // The total is one VM slot, two row slots, the pixel lines and a fixed 0.75. Slots of 0.25 and
  // 0.5 with 4 pixel lines give 0.25 + 1 + 4 + 0.75 = 6 lines.
  const double dst_y_oto = tvm_lines + 2 * tr0_lines + tsw_lines + 0.75;
  // The lines really available: vstartup less the waiting time, the setup and the delay after the
  // scaler. Adding 0.125, half of a quarter, before the floor rounds to the nearest quarter, so
  // 10.2 becomes 10.25.
  const double dst_y_equ =
      floor_g(4 * (in.vstartup - max2(in.tcalc + in.twait, in.transfer_flip_delay) / lt -
                   (tdm + tsetup) / lt - (x / htotal + y) + 0.125),
              1) /
      4;
  const double d = min2(dst_y_equ < dst_y_oto ? dst_y_equ : dst_y_oto, 63.75);
  out->destination_lines_for_prefetch = d;

  // Cleared up front so that a branch which fails below leaves zeros rather than stale values from
  // an earlier call.
  out->prefetch_bandwidth = 0;
  out->destination_lines_to_request_vm_in_vblank = 0;
  out->destination_lines_to_request_row_in_vblank = 0;
  out->vratio_prefetch_y = 0;
  out->vratio_prefetch_c = 0;
  out->required_prefetch_pix_data_bw_luma = 0;
  out->required_prefetch_pix_data_bw_chroma = 0;

  const double vm_bytes = page_bytes * f;
  const double row_bytes = meta_bytes + pte_bytes * f;
  // One line or less leaves no room for a schedule, and skipping the block keeps such a small
  // value out of the denominators.
  if (d <= 1) {
    error = true;
  } else {
    const double pixel_bytes = in.prefetch_source_lines_y * ub_y * bpp_y +
                               in.prefetch_source_lines_c * ub_c * bpp_c;
    const double hu = (hd + 1) * u;
    // Four candidate bandwidths are computed, one for each assumption about what limits the VM and
    // row fetches. In bw1 bandwidth limits both. In bw2 each of the two rows takes its latency
    // floor, in bw3 the VM walk takes its floor, and in bw4 both do, leaving only pixel bytes to
    // spread.
    double bw1 = (vm_bytes + 2 * meta_bytes + 2 * pte_bytes * f + pixel_bytes) / (d * lt - tno_bw);
    // When vstartup is already at its maximum and bw1 exceeds four times the one-to-one bandwidth,
    // bw1 is recomputed without the pixel bytes, over a time shortened by part of the pixel lines.
    // The test for a positive time guards that division.
    const double short_time = (d - ceil_g(tsw_lines, 1) / 4 - 0.75) * lt - tno_bw;
    if (in.vstartup == in.max_vstartup && bw1 > 4 * bw_oto && short_time > 0)
      bw1 = (vm_bytes + 2 * meta_bytes + 2 * pte_bytes * f) / short_time;
    const double bw2 = (vm_bytes + pixel_bytes) / (d * lt - tno_bw - 2 * hu);
    const double bw3 = (2 * meta_bytes + 2 * pte_bytes * f + pixel_bytes) / (d * lt - ttrips);
    const double bw4 = pixel_bytes / (d * lt - ttrips - 2 * hu);
    double bw;
    // A candidate is accepted only if the times it yields agree with the assumption behind it.
    // With a row floor of 4, 1000 row bytes at a bandwidth of 200 take 5, so the row is indeed
    // limited by bandwidth. If none of the first three is consistent, bw4 is used.
    if (vm_bytes / bw1 + tno_bw >= ttrips && row_bytes / bw1 >= hu)
      bw = bw1;
    else if (vm_bytes / bw2 + tno_bw >= ttrips && row_bytes / bw2 < hu)
      bw = bw2;
    else if (vm_bytes / bw3 + tno_bw < ttrips && row_bytes / bw3 >= hu)
      bw = bw3;
    else
      bw = bw4;
    out->prefetch_bandwidth = bw;

    const double tvm_equ =
        !in.gpuvm_enable ? lt / 4 : max2(vm_bytes / bw + tno_bw, max2(ttrips, lt / 4));
    // With GPU VM and DCC both off, the VM slot is a quarter line and each row slot is (1 - 0.25)
    // / 2 = 0.375 line, which rounds up to 0.5.
    const double tr0_equ =
        (in.gpuvm_enable || in.dcc_enable)
            ? max2(row_bytes / bw, max2(hu, max2((lt - tvm_equ) / 2, lt / 4)))
            : (lt - tvm_equ) / 2;
    out->destination_lines_to_request_vm_in_vblank = quarter_lines_up(tvm_equ, lt);
    out->destination_lines_to_request_row_in_vblank = quarter_lines_up(tr0_equ, lt);

    // Pixels get what is left after the VM slot and two row slots, but only if there is page-table
    // or metadata traffic; otherwise they get the whole prefetch.
    const double lines_for_pixels =
        (in.gpuvm_enable || in.dcc_enable)
            ? d - (2 * out->destination_lines_to_request_row_in_vblank +
                   out->destination_lines_to_request_vm_in_vblank)
            : d;
    if (lines_for_pixels <= 0) {
      error = true;
    } else {
      const double l = lines_for_pixels;
      double ratio_y = max2(in.prefetch_source_lines_y / l, 1);
      // Tall swaths need the initial lines filled first, which uses up h lines, and the whole
      // swaths must then arrive in the remaining l - h. With l = 4, a prefill of 7, 2 swaths of 8
      // lines and 10 prefetch lines, h is 2 and the ratio is max(10 / 4, 16 / 2) = 8. If h is not
      // below l, there is no time left and the schedule fails.
      if (in.swath_height_y > 4 && in.vinit_pre_fill_y > 3) {
        const double h = (in.vinit_pre_fill_y - 3) / 2;
        if (h < l) {
          ratio_y = max2(max2(in.prefetch_source_lines_y / l,
                              in.max_num_swath_y * static_cast<double>(in.swath_height_y) / (l - h)),
                         1);
        } else {
          ratio_y = 0;
          error = true;
        }
      }
      double ratio_c = max2(in.prefetch_source_lines_c / l, 1);
      if (in.swath_height_c > 4) {
        const double h = (in.vinit_pre_fill_c - 3) / 2;
        if (h < l) {
          ratio_c = max2(max2(in.prefetch_source_lines_c / l,
                              in.max_num_swath_c * static_cast<double>(in.swath_height_c) / (l - h)),
                         1);
        } else {
          ratio_c = 0;
          error = true;
        }
      }
      out->vratio_prefetch_y = ratio_y;
      out->vratio_prefetch_c = ratio_c;
      // Prefetch bytes are spread over the pixel lines and multiplied by the pipes per plane,
      // which gives the bandwidth for the whole plane rather than for one pipe.
      out->required_prefetch_pix_data_bw_luma =
          ub_y * (pipe.dpp_per_plane * in.prefetch_source_lines_y / l) * bpp_y / lt;
      out->required_prefetch_pix_data_bw_chroma =
          ub_c * (pipe.dpp_per_plane * in.prefetch_source_lines_c / l) * bpp_c / lt;
    }
  }

  const double vm_lines = out->destination_lines_to_request_vm_in_vblank;
  const double row_lines = out->destination_lines_to_request_row_in_vblank;
  // Bytes to fetch with no lines assigned are an error, while zero bytes need no lines and cost
  // nothing. This also keeps a slot of 0 out of the division.
  double vm_bw = 0;
  if (page_bytes != 0) {
    if (vm_lines > 0)
      vm_bw = vm_bytes / (vm_lines * lt);
    else
      error = true;
  }
  double row_bw = 0;
  if (meta_bytes + pte_bytes != 0) {
    if (row_lines > 0)
      row_bw = row_bytes / (row_lines * lt);
    else
      error = true;
  }
  // The VM and row requests have separate slots, so the peak is the larger of the two and not
  // their sum.
  out->prefetch_vmrow_bw = max2(vm_bw, row_bw);

  // Only the prefetch fields are cleared. The delay after the scaler, the vupdate and vready
  // values, the swath widths, tno_bw and the VM and row bandwidth keep what was computed, so
  // callers must check the return value before relying on the schedule.
  if (error) {
    out->destination_lines_for_prefetch = 0;
    out->prefetch_bandwidth = 0;
    out->destination_lines_to_request_vm_in_vblank = 0;
    out->destination_lines_to_request_row_in_vblank = 0;
    out->vratio_prefetch_y = 0;
    out->vratio_prefetch_c = 0;
    out->required_prefetch_pix_data_bw_luma = 0;
    out->required_prefetch_pix_data_bw_chroma = 0;
  }
  return error;
}

// Computes how long one pipe needs to refetch its page tables and rows for an immediate flip, and
// whether that fits. The pipe receives a share of the flip bandwidth in proportion to its bytes,
// so the total passed in has to be the sum used for that division.
void dml21_calculate_flip_schedule(
    bool hostvm_enable, uint32_t gpuvm_page_table_levels, double percent_pixel_and_vm,
    double percent_vm_only, double urgent_extra_latency, double urgent_latency,
    uint32_t hostvm_max_page_table_levels, uint32_t hostvm_cached_page_table_levels,
    bool gpuvm_enable, double pde_and_meta_pte_bytes_per_frame, double meta_row_bytes,
    double dpte_bytes_per_row, double bandwidth_available_for_immediate_flip,
    uint32_t tot_immediate_flip_bytes, int32_t source_pixel_format, double line_time,
    double vratio, double tno_bw, bool dcc_enable, uint32_t dpte_row_height,
    uint32_t meta_row_height, uint32_t dpte_row_height_chroma, uint32_t meta_row_height_chroma,
    double* dst_y_per_vm_flip, double* dst_y_per_row_flip, double* final_flip_bw,
    bool* immediate_flip_supported_for_pipe) {
  double f;
  double hd;
  const dml21_hostvm_params h = {hostvm_enable, hostvm_max_page_table_levels,
                                 hostvm_cached_page_table_levels};
  hostvm_terms(gpuvm_enable, h, percent_pixel_and_vm, percent_vm_only, &f, &hd);
  const double lt = line_time;
  const double levels = gpuvm_page_table_levels;
  const double row_bytes = meta_row_bytes + dpte_bytes_per_row;

  // No flip bytes at all: the pipe's share of the bandwidth is 0.
  const double flip_bw =
      tot_immediate_flip_bytes == 0
          ? 0
          : (pde_and_meta_pte_bytes_per_frame + row_bytes) *
                bandwidth_available_for_immediate_flip / tot_immediate_flip_bytes;

  // The time stays 0 without GPU VM. Otherwise it is the longest of the transfer time, the latency
  // floor of the walk and a quarter line, as in the prefetch schedule.
  double vm_time = 0;
  if (gpuvm_enable)
    vm_time = max2(max2(f * pde_and_meta_pte_bytes_per_frame / flip_bw + tno_bw,
                        (levels * (hd + 1) - 1) * urgent_latency + urgent_extra_latency),
                   lt / 4);
  *dst_y_per_vm_flip = quarter_lines_up(vm_time, lt);

  double row_time = 0;
  if (gpuvm_enable || dcc_enable)
    row_time = max2(max2(row_bytes * f / flip_bw, urgent_latency * (hd + 1)), lt / 4);
  *dst_y_per_row_flip = quarter_lines_up(row_time, lt);

  // A part with no bytes to fetch needs no bandwidth (rather than 0 / 0).
  const double vm_term = pde_and_meta_pte_bytes_per_frame == 0
                             ? 0
                             : pde_and_meta_pte_bytes_per_frame * f / (lt * *dst_y_per_vm_flip);
  // The divisor is the slot after rounding up to quarter lines, so this is the bandwidth for the
  // programmed slot and can be lower than the pipe's share.
  const double row_term = row_bytes == 0 ? 0 : row_bytes * f / (*dst_y_per_row_flip * lt);
  *final_flip_bw = max2(vm_term, row_term);

  // A row of source lines lasts its height times the line time divided by the vertical ratio. With
  // 64 lines, a line time of 10 and a ratio of 2 that is 320. Ratios below 1 count as 1, which
  // gives the shorter, stricter time when upscaling.
  const double r = max2(1, vratio);
  const double pte_y = dpte_row_height * lt / r;
  const double meta_y = meta_row_height * lt / r;
  // The flip has to complete while the shortest-lived row is being displayed, so VM time plus two
  // row times is compared with this minimum. With only one of GPU VM and DCC enabled, just that
  // kind of row counts; in the other cases both kinds do.
  double min_row_time;
  if (is_two_plane(source_pixel_format)) {
    // Chroma is scanned at half of the vertical ratio, so the same number of chroma lines lasts
    // twice as long.
    const double pte_c = dpte_row_height_chroma * lt / (r / 2);
    const double meta_c = meta_row_height_chroma * lt / (r / 2);
    if (gpuvm_enable && !dcc_enable)
      min_row_time = min2(pte_y, pte_c);
    else if (!gpuvm_enable && dcc_enable)
      min_row_time = min2(meta_y, meta_c);
    else
      min_row_time = min2(min2(pte_y, meta_y), min2(pte_c, meta_c));
  } else {
    if (gpuvm_enable && !dcc_enable)
      min_row_time = pte_y;
    else if (!gpuvm_enable && dcc_enable)
      min_row_time = meta_y;
    else
      min_row_time = min2(pte_y, meta_y);
  }

  *immediate_flip_supported_for_pipe = *dst_y_per_vm_flip < 32 && *dst_y_per_row_flip < 16 &&
                                       vm_time + 2 * row_time <= min_row_time;
}

// Works in passes that depend on their order: totals, watermarks, one margin per plane, then the
// decision. Intermediate values are kept in mode_lib->vba, so a call overwrites those of the
// previous one. SynchronizedVBlank and LastPixelOfLineExtraWatermark are only read here and must
// be set beforehand.
void dml21_calculate_watermarks_and_dram_change_support(display_mode_lib* mode_lib,
                                                        const dml21_watermark_in& in,
                                                        dml21_watermark_out* out) {
  dml_vba_vars& v = mode_lib->vba;
  // The plane count is clamped to the array size because every loop below indexes per-plane arrays
  // with it.
  const uint32_t n = in.num_planes < DML_MAX_PLANES ? in.num_planes : DML_MAX_PLANES;

  v.TotalActiveDPP = 0;
  v.TotalDCCActiveDPP = 0;
  v.TotalDataReadBandwidth = 0;
  v.TotalActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k) {
    v.TotalActiveDPP += in.dpp_per_plane[k];
    if (in.dcc_enable[k]) v.TotalDCCActiveDPP += in.dpp_per_plane[k];
    v.TotalDataReadBandwidth += in.read_bandwidth_luma[k] + in.read_bandwidth_chroma[k];
    if (in.writeback_enable[k]) v.TotalActiveWriteback += 1;
  }

  out->urgent_watermark = in.urgent_latency + in.urgent_extra_latency;
  out->dram_clock_change_watermark =
      in.urgent_latency + in.urgent_extra_latency + in.dram_clock_change_latency;
  // The extra chunk time applies only when more than one writeback is active. A 2 KB chunk is 2048
  // / 32 = 64 clock cycles, or 0.064 at a socclk of 1000.
  const double chunk =
      v.TotalActiveWriteback > 1 ? in.writeback_chunk_size_kbytes * 1024 / 32 / in.socclk : 0;
  out->writeback_urgent_watermark = in.writeback_latency + chunk;
  out->writeback_dram_clock_change_watermark =
      in.dram_clock_change_latency + in.writeback_latency + chunk;

  const uint32_t det_bytes = in.det_buffer_size_kbytes * 1024;
  for (uint32_t k = 0; k < n; ++k) {
    const double lt = in.htotal[k] / in.pixel_clock[k];
    const double sw = in.swath_width_y[k];
    const uint32_t lb_pixels = in.lb_bit_per_pixel[k] ? in.line_buffer_size / in.lb_bit_per_pixel[k]
                                                      : 0;
    // Counts the lines the line buffer holds beyond those the vertical filter occupies. With 12000
    // pixels of space and a width of 1920 it holds 6 lines, and 4 taps leave 3 spare. Horizontal
    // downscaling narrows the stored line, so more lines fit.
    v.LBLinesLumaPerPlane[k] = trunc_i(
        min2(in.max_line_buffer_lines, floor_g(lb_pixels / (sw / max2(in.hratio[k], 1)), 1)) -
        (in.vtaps[k] - 1.0));
    v.LBLinesChromaPerPlane[k] = trunc_i(
        min2(in.max_line_buffer_lines,
             floor_g(lb_pixels / (sw / 2 / max2(in.hratio[k] / 2, 1)), 1)) -
        (in.vtaps_chroma[k] - 1.0));
    // Spare lines are turned into the time for which the display can continue without new data.
    // The chroma ratio is half of the luma ratio.
    const double lb_hiding_y = v.LBLinesLumaPerPlane[k] / in.vratio[k] * lt;
    const double lb_hiding_c = v.LBLinesChromaPerPlane[k] / (in.vratio[k] / 2) * lt;

    // The output buffer contributes a fraction of a line in steps. For a buffer of 1000 pixels, a
    // width of 900 counts as 1, 1500 as 0.5 and 2500 as 1000 / 2500 = 0.4.
    auto output_lines = [&](double width) {
      if (width > 2.0 * in.dpp_output_buffer_pixels) return in.dpp_output_buffer_pixels / width;
      if (width > in.dpp_output_buffer_pixels) return 0.5;
      return 1.0;
    };
    const double obuf_y = output_lines(sw);
    const double obuf_c = output_lines(sw / 2);

    uint32_t det_y;
    uint32_t det_c;
    // The detile buffer goes entirely to luma without chroma swaths, is split two to one when the
    // chroma swath is shorter, and is halved otherwise.
    if (in.swath_height_c[k] == 0) {
      det_y = det_bytes;
      det_c = 0;
    } else if (in.swath_height_c[k] < in.swath_height_y[k]) {
      det_y = det_bytes * 2 / 3;
      det_c = det_bytes / 3;
    } else {
      det_y = det_bytes / 2;
      det_c = det_bytes / 2;
    }
    v.LinesInDETY[k] = det_y / in.bytes_per_pixel_det_y[k] / sw;
    // Only complete swaths count as buffered. With 21.5 lines and a swath height of 8 this is 16;
    // the remaining 5.5 lines are used again in the stutter calculation at the end.
    v.LinesInDETYRoundedDownToSwath[k] = floor_g(v.LinesInDETY[k], in.swath_height_y[k]);
    v.FullDETBufferingTimeY[k] = v.LinesInDETYRoundedDownToSwath[k] * lt / in.vratio[k];
    const bool chroma = in.bytes_per_pixel_det_c[k] > 0;
    if (chroma) {
      const double lines_c = det_c / in.bytes_per_pixel_det_c[k] / (sw / 2);
      // The stored chroma line counts are converted to integers, but the buffering time is
      // computed from the unconverted value.
      v.LinesInDETC[k] = dml_to_u32(lines_c);
      const double rounded_c = floor_g(lines_c, in.swath_height_c[k]);
      v.LinesInDETCRoundedDownToSwath[k] = dml_to_u32(rounded_c);
      v.FullDETBufferingTimeC[k] = rounded_c * lt / (in.vratio[k] / 2);
    } else {
      v.FullDETBufferingTimeC[k] = 999999;
    }

    // The margin is the time covered by all buffers minus the watermark. A negative value means
    // that the buffers run dry before a clock change in active video would be over.
    double margin_y =
        obuf_y * lt + lb_hiding_y + v.FullDETBufferingTimeY[k] - out->dram_clock_change_watermark;
    double margin_c =
        obuf_c * lt + lb_hiding_c + v.FullDETBufferingTimeC[k] - out->dram_clock_change_watermark;
    // With several planes, part of a swath time is lost to waiting for the others. For 2 planes
    // the factor is 1 - 1/2, so a swath height of 8 costs 4 lines.
    if (n > 1) {
      margin_y -= in.swath_height_y[k] * (1 - 1.0 / n) * lt / in.vratio[k];
      margin_c -= in.swath_height_c[k] * (1 - 1.0 / n) * lt / (in.vratio[k] / 2);
    }
    double margin = chroma ? min2(margin_y, margin_c) : margin_y;

    if (in.writeback_enable[k]) {
      // Pixels written per unit of time, averaged over the source lines. Dividing the buffer
      // capacity by it gives the time writeback can bridge, and a shorter time than the display
      // margin lowers the margin of the plane.
      const double rate = in.writeback_destination_width[k] * in.writeback_destination_height[k] /
                          (in.writeback_source_height[k] * lt);
      double wb_margin;
      if (in.writeback_pixel_format[k] == 1)
        wb_margin = (static_cast<double>(in.writeback_interface_luma_buffer_size) +
                     in.writeback_interface_chroma_buffer_size) /
                        (rate * 4) -
                    out->writeback_dram_clock_change_watermark;
      else
        wb_margin = min2(in.writeback_interface_luma_buffer_size * 8.0 / 10,
                         2.0 * in.writeback_interface_chroma_buffer_size * 8 / 10) /
                        rate -
                    out->writeback_dram_clock_change_watermark;
      margin = min2(margin, wb_margin);
    }
    v.ActiveDRAMClockChangeLatencyMargin[k] = margin;
  }

  v.MinActiveDRAMClockChangeMargin = 999999;
  int32_t plane_with_min = -1;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.ActiveDRAMClockChangeLatencyMargin[k] < v.MinActiveDRAMClockChangeMargin) {
      v.MinActiveDRAMClockChangeMargin = v.ActiveDRAMClockChangeLatencyMargin[k];
      // Records the timing master of the worst plane rather than the plane itself, so that the
      // next loop can leave out all planes sharing that timing.
      plane_with_min = in.blending_and_timing[k] == k ? static_cast<int32_t>(k)
                                                      : static_cast<int32_t>(in.blending_and_timing[k]);
    }
  }
  // The margin already has the clock change latency subtracted, so adding it back gives the
  // longest latency that the worst plane could tolerate.
  out->min_active_dram_clock_change_latency_supported =
      v.MinActiveDRAMClockChangeMargin + in.dram_clock_change_latency;

  // The smallest margin among planes on other timings. If there are none it stays at 999999, which
  // passes the test for being positive below.
  v.MinActiveDRAMClockChangeMarginSecond = 999999;
  v.NumberOfTimingMasters = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (static_cast<int32_t>(in.blending_and_timing[k]) != plane_with_min &&
        v.ActiveDRAMClockChangeLatencyMargin[k] < v.MinActiveDRAMClockChangeMarginSecond)
      v.MinActiveDRAMClockChangeMarginSecond = v.ActiveDRAMClockChangeLatencyMargin[k];
    if (in.blending_and_timing[k] == k) v.NumberOfTimingMasters += 1;
  }

  // Result 1 means that every plane can ride out the change in active video. Result 2 means that
  // only the worst timing cannot, or that the blanks coincide: margins of -5 and 12 on two
  // separate timings give 2. Any other prefetch mode than 0 gives 3.
  if (v.MinActiveDRAMClockChangeMargin > 0 && in.prefetch_mode == 0)
    out->dram_clock_change_support = 1;
  else if (in.prefetch_mode == 0 &&
           (v.SynchronizedVBlank || v.NumberOfTimingMasters == 1 ||
            v.MinActiveDRAMClockChangeMarginSecond > 0))
    out->dram_clock_change_support = 2;
  else
    out->dram_clock_change_support = 3;

  double critical = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.FullDETBufferingTimeY[k] <= v.FullDETBufferingTimeY[0]) {
      // The time to fetch the rest of a partly buffered swath. With a swath height of 8 and 5.5
      // lines already there, 2.5 lines remain, scaled by the line time and the vertical ratio.
      const double lt = in.htotal[k] / in.pixel_clock[k];
      critical = lt *
                 (in.swath_height_y[k] -
                  (v.LinesInDETY[k] - v.LinesInDETYRoundedDownToSwath[k])) /
                 in.vratio[k];
    }
  }
  const double tail = v.LastPixelOfLineExtraWatermark + in.urgent_extra_latency +
                      10 / in.dcfclk_deep_sleep;
  out->stutter_exit_watermark = in.sr_exit_time + tail;
  // Entering and leaving self-refresh must also leave time to finish that swath, so the watermark
  // is never below the critical time.
  out->stutter_enter_plus_exit_watermark = max2(in.sr_enter_plus_exit_time + tail, critical);
}

}  // namespace orv
