// DCN 3.0 and 3.1 prefetch schedule of one plane: the wait before
// prefetch, the source lines a plane prefetches, the dynamic-metadata
// timing, and the split of the lines before active into VM, row and pixel
// fetches with the bandwidth and vertical ratio they need.  Minimums,
// maximums and roundings go through the single-precision helpers.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Both operands are narrowed to float before they are compared, so a whole number above 2^24 can
// lose its low bits: 16777217 goes in as 16777216.
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double trunc_d(double x) { return static_cast<double>(dcn_bw_trunc_i32(x)); }
// A time in lines rounded up to quarter lines.
double quarter_lines_up(double t, double line_time) { return ceil_g(4.0 * t / line_time, 1) / 4; }

// Both width and ready are in pixels, because dynamic_metadata multiplies the times by the pixel
// clock; offset is a quarter of the line in pixels.
struct vupdate {
  double width, ready;
  uint32_t offset;
};

// Returns the VUPDATE geometry and writes four times through the pointers. tsetup is the sum of
// offset, width and ready turned back into time, so those three must be final before it is formed.
vupdate dynamic_metadata(bool round_to_pixels, uint32_t repeaters, uint32_t htotal,
                         uint32_t vblank, double dppclk, double dispclk, double dcfclk_deep_sleep,
                         double pixel_clock, uint32_t bytes, uint32_t lines_before,
                         bool interlace, bool ptoi, double* tsetup, double* tdmbf, double* tdmec,
                         double* tdmsks) {
  const double repeater_delay = repeaters * (2 / dppclk + 3 / dispclk);
  vupdate v;
  v.width = (14 / dcfclk_deep_sleep + 12 / dppclk + repeater_delay) * pixel_clock;
  v.ready = max2(150 / dppclk, repeater_delay + 20 / dcfclk_deep_sleep + 10 / dppclk) * pixel_clock;
  // True for DCN 3.1 and false for DCN 3.0. The rounding comes before tsetup is summed, so on DCN
  // 3.1 the set-up time also covers whole pixels.
  if (round_to_pixels) {
    v.width = ceil_g(v.width, 1);
    v.ready = ceil_g(v.ready, 1);
  }
  // A quarter of the line rounded up to whole pixels: 2200 gives 550, and 2202 gives 550.5 and so
  // 551.
  v.offset = static_cast<uint32_t>(dcn_bw_trunc_i32(ceil_g(htotal / 4.0, 1)));
  *tsetup = (v.offset + v.width + v.ready) / pixel_clock;
  *tdmbf = bytes / 4.0 / dispclk;
  *tdmec = htotal / pixel_clock;
  // Zero means that no lead was asked for, and half the vertical blank is used instead: 45 blank
  // lines give 22.5 lines of time.
  if (lines_before == 0)
    *tdmsks = vblank * htotal / pixel_clock / 2.0;
  else
    *tdmsks = lines_before * htotal / pixel_clock;
  // The lead is halved for interlaced timing unless the progressive-to-interlace unit is in use.
  if (interlace && !ptoi) *tdmsks /= 2;
  return v;
}

// Selects between the two rule sets wherever they differ; everything not guarded by it is shared,
// so a change there alters both generations.
enum class gen { dcn30, dcn31 };

// What a plane's schedule computes before its VStartup comes in: the host
// VM walk, the dynamic-metadata and set-up times, the position after the
// scaler and the lines before prefetch that these take.
struct schedule_head {
  bool ptoi;
  // Factor on the page-table bytes. It stays 1 unless both GPU VM and host VM are on.
  double ineff;
  // Extra walks for each page-table level; zero without host VM, which makes every (trips + 1)
  // below a single walk.
  double trips;
  double tsetup, tdmbf, tdmec, tdmsks;
  vupdate vu;
  double line_time;
  double tvm_trips;
  double tdmdl;
  bool clocks_known;
  // Both stay 0 when a clock is missing, since head_of returns before it computes them.
  double dst_x, dst_y;
  dml30_prefetch_lead lead;
};

// Nothing here reads in.vstartup. That is what lets a caller take the lead once and try many
// VStartup values against it with dml30_prefetch_lines_at.
schedule_head head_of(gen g, const dml_prefetch_pipe& pipe, const dml30_prefetch_args& in) {
  const bool dcn31 = g == gen::dcn31;
  schedule_head h{};
  // The two generations read this flag from different structures, so a caller has to fill the one
  // that belongs to its generation.
  h.ptoi = dcn31 ? pipe.ProgressiveToInterlaceUnitInOPP : in.progressive_to_interlace_unit_in_opp;
  const bool gpuvm = in.gpuvm_enable;
  const double ul = in.urgent_latency;
  const double uxl = in.urgent_extra_latency;

  // 1. Host VM: the page-table walk repeats for every non-cached level.
  h.ineff = 1;
  h.trips = 0;
  if (gpuvm && in.hostvm_enable) {
    // DCN 3.1 is handed the factor, while DCN 3.0 derives it from two bandwidth percentages: 60
    // with pixels and VM over 30 with VM only gives 2, so page-table bytes count double.
    h.ineff = dcn31 ? in.hostvm_inefficiency_factor
                    : in.pct_ideal_bw_after_urgent_pixel_and_vm /
                          in.pct_ideal_bw_after_urgent_vm_only;
    h.trips = in.hostvm_max_non_cached_page_table_levels;
  }

  // 2. Dynamic metadata.
  h.vu = dynamic_metadata(
      dcn31, in.max_inter_dcn_tile_repeaters, pipe.HTotal, pipe.VBlank, pipe.DPPCLK,
      pipe.DISPCLK, pipe.DCFCLKDeepSleep, pipe.PixelClock, in.dynamic_metadata_transmitted_bytes,
      in.dynamic_metadata_lines_before_active_required, pipe.InterlaceEnable != 0, h.ptoi,
      &h.tsetup, &h.tdmbf, &h.tdmec, &h.tdmsks);

  h.line_time = pipe.HTotal / pipe.PixelClock;
  // 3. The page-table walk and the time until dynamic metadata is fetched.
  h.tvm_trips = uxl + ul * (in.gpuvm_page_table_levels * (h.trips + 1) - 1);
  // DCN 3.0 also requires GPU VM to be on, whereas DCN 3.1 goes by the metadata flag alone. When
  // the fetch goes through VM it waits for the full walk plus one more urgent latency.
  const bool dm_through_vm = in.dynamic_metadata_vm_enabled && (dcn31 || gpuvm);
  h.tdmdl = dm_through_vm ? in.twait + h.tvm_trips + ul : in.twait + uxl;

  // 5. Pipeline delays.
  double dpp_cycles = trunc_d(in.dppclk_delay_subtotal_plus_cnvc_formatter +
                              (pipe.ScalerEnabled ? in.dppclk_delay_scl
                                                  : in.dppclk_delay_scl_lb_only));
  dpp_cycles = trunc_d(dpp_cycles + pipe.NumberOfCursors * in.dppclk_delay_cnvc_cursor);
  const double dispclk_cycles = trunc_d(in.dispclk_delay_subtotal);

  // 6. Without both clocks there is no schedule.
  h.clocks_known = pipe.DPPCLK != 0 && pipe.DISPCLK != 0;
  h.lead.clocks_known = h.clocks_known;
  // This return has to come before the divisions by the two clocks. The metadata and set-up times
  // are already stored, so prefetch_schedule can still report them.
  if (!h.clocks_known) return h;

  // 7. Position after the scaler.
  double dst_x = dpp_cycles * pipe.PixelClock / pipe.DPPCLK +
                 dispclk_cycles * pipe.PixelClock / pipe.DISPCLK + in.dsc_delay;
  // The 18 pixels are added once for any nonzero ODM mode, not once per pipe.
  if (pipe.ODMCombineEnabled) dst_x += 18;
  // One pipe adds nothing and each further pipe adds one recout width. The cast comes before the
  // subtraction so that a count of 0 gives -1 and does not wrap as unsigned.
  dst_x += (static_cast<double>(pipe.DPPPerPlane) - 1) * in.dpp_recout_width;
  double dst_y =
      in.output_format == DML_OUTPUT_420 || (pipe.InterlaceEnable && h.ptoi) ? 1 : 0;
  const double total = dst_y * pipe.HTotal + dst_x;
  dst_y = floor_g(total / pipe.HTotal, 1);
  dst_x = total - dst_y * pipe.HTotal;
  h.dst_x = dst_x;
  h.dst_y = dst_y;

  // 10. (in part) The lines the wait, the set-up and the position take.
  h.lead.wait_lines = (max2(in.twait + in.tcalc, h.tdmdl) + h.tsetup) / h.line_time;
  h.lead.position_lines = dst_x / pipe.HTotal + dst_y;
  return h;
}

// Builds two schedules, one at the pixel rate (the oto names) and one that spreads the work over
// every line left (the equ names), and uses the first if it needs fewer lines. Returns true on
// failure. Without both clocks it returns before the position, line and bandwidth fields are
// written, so the result must be checked before they are read.
bool prefetch_schedule(gen g, const dml_prefetch_pipe& pipe, const dml30_prefetch_args& in,
                       dml30_prefetch_out* out) {
  const bool dcn31 = g == gen::dcn31;
  const bool gpuvm = in.gpuvm_enable;
  const double ul = in.urgent_latency;
  const double uxl = in.urgent_extra_latency;
  bool error = false;

  const schedule_head h = head_of(g, pipe, in);
  const double ineff = h.ineff;
  const double trips = h.trips;
  const double tsetup = h.tsetup, tdmbf = h.tdmbf, tdmec = h.tdmec, tdmsks = h.tdmsks;
  // DCN 3.0 leaves these four fields of out untouched.
  if (dcn31) {
    out->tsetup = tsetup;
    out->vupdate_offset_pix = h.vu.offset;
    out->vupdate_width_pix = h.vu.width;
    out->vready_offset_pix = h.vu.ready;
  }
  const double line_time = h.line_time;
  // Not const, because DCN 3.1 clears it below when GPU VM is off.
  double tvm_trips = h.tvm_trips;
  out->tdmdl = h.tdmdl;

  // 4.
  if (in.dynamic_metadata_enable) {
    // Set when the start-up lines are shorter than set-up, metadata wait, transfer and lead
    // together. It is only a flag: it does not make the schedule fail.
    out->not_enough_time_for_dynamic_metadata =
        in.vstartup * line_time < tsetup + out->tdmdl + tdmbf + tdmec + tdmsks;
    out->tdmdl_vm = in.dynamic_metadata_vm_enabled && gpuvm ? in.twait + tvm_trips : 0;
  } else {
    out->not_enough_time_for_dynamic_metadata = false;
    out->tdmdl_vm = 0;
  }

  // 6.
  if (!h.clocks_known) return true;

  // 7.
  const double dst_x = h.dst_x;
  out->dst_x_after_scaler = dst_x;
  out->dst_y_after_scaler = h.dst_y;

  // 8.
  const double tr0_trips = ul * (trips + 1);
  // Round-trip times are compared in the units the schedule is programmed in. With a 10 us line,
  // 12 us is 4.8 quarter lines, rounded up to 5, so it counts as 12.5 us.
  double tvm_trips_rounded = quarter_lines_up(tvm_trips, line_time) * line_time;
  const double tr0_trips_rounded = quarter_lines_up(tr0_trips, line_time) * line_time;

  // 9. Time without bandwidth.
  if (gpuvm) {
    // Time in the VM fetch that bandwidth cannot shorten. Three levels cost uxl, four cost uxl +
    // ul, and fewer than three cost nothing. The cast keeps the level count signed in the
    // subtraction.
    out->tno_bw = in.gpuvm_page_table_levels >= 3
                      ? uxl + ul * (static_cast<double>(in.gpuvm_page_table_levels) - 3)
                      : 0;
  } else {
    out->tno_bw = pipe.DCCEnable ? line_time / 4 : line_time;
    if (dcn31) {
      // With the walk time at zero, bw3 below can no longer be picked, because it needs a VM time
      // smaller than this one.
      tvm_trips = 0;
      tvm_trips_rounded = 0;
    }
  }
  const double tno_bw = out->tno_bw;

  // 10. and 13. Lines left for prefetch, in quarter lines.
  const double dst_y_prefetch_equ = dml30_prefetch_lines_at(h.lead, in.vstartup);

  // 11. One-to-one schedule: the source lines at the pixel rate.
  const double lines_y = in.prefetch_source_lines_y;
  const double lines_c = in.prefetch_source_lines_c;
  const double bpp_y = dcn31 ? pipe.BytePerPixelY : in.bytes_per_pixel_y;
  const double bpp_c = dcn31 ? pipe.BytePerPixelC : in.bytes_per_pixel_c;
  double prefetch_bytes = lines_y * bpp_y * in.swath_width_ub_y +
                          lines_c * bpp_c * in.swath_width_ub_c;
  double lsw_oto, tsw_oto, bw_oto, min_lsw = 0;
  // DCN 3.0 fetches one source line per output line, so the taller of the two planes sets the
  // time: 10 luma and 6 chroma lines take 10 line times.
  if (!dcn31) {
    lsw_oto = max2(lines_y, lines_c);
    tsw_oto = lsw_oto * line_time;
    bw_oto = prefetch_bytes / tsw_oto;
  } else {
    const int32_t f = pipe.SourcePixelFormat;
    const bool yuv420 = f == DML_SRC_420_8 || f == DML_SRC_420_10 || f == DML_SRC_420_12;
    const int32_t bpp_sum =
        yuv420 ? pipe.BytePerPixelY + pipe.BytePerPixelC / 4 : pipe.BytePerPixelY + pipe.BytePerPixelC;
    // The rate is the larger of the pixel rate per pipe and the rate that moves all prefetch bytes
    // in as many line times as there are source lines.
    const float bw = static_cast<float>(
        max2(bpp_sum * pipe.PixelClock / pipe.DPPPerPlane,
             prefetch_bytes / (max2(lines_y, lines_c) * line_time)));
    // A quarter of the source lines is the least time allowed for the pixels, so at most four
    // source lines are fetched per output line: 10 lines need at least 2.5.
    min_lsw = max2(lines_y, lines_c) / 4;
    // Rounded up to quarter lines: a need of 6.1 lines is 24.4 quarters, taken as 25, which gives
    // 6.25. The bandwidth is then worked out again from the rounded time.
    lsw_oto = ceil_g(4 * max2(prefetch_bytes / bw / line_time, min_lsw), 1) / 4;
    tsw_oto = lsw_oto * line_time;
    bw_oto = prefetch_bytes / tsw_oto;
  }

  // 12.
  const double pde = in.pde_and_meta_pte_bytes_frame;
  const double pde_x = pde * ineff;
  // Only the page-table part grows with the host VM factor; the DCC meta bytes do not.
  const double row_bytes = in.meta_row_byte + in.pixel_pte_bytes_per_row * ineff;
  const bool vm_or_dcc = gpuvm || pipe.DCCEnable;
  const double tvm_oto =
      gpuvm ? max2(max2(pde_x / bw_oto + tno_bw, tvm_trips), line_time / 4) : line_time / 4;
  // With neither VM nor DCC the two row slots share what the VM slot leaves of one line: a 10 us
  // line with 2.5 us for VM gives 3.75 us each. Otherwise a row needs its transfer time and at
  // least a quarter line, and DCN 3.1 also holds it to the round-trip time.
  double tr0_oto;
  if (!vm_or_dcc)
    tr0_oto = (line_time - tvm_oto) / 2;
  else if (!dcn31)
    tr0_oto = max2(max2(row_bytes / bw_oto, line_time - tvm_oto), line_time / 4);
  else
    tr0_oto = max2(max2(row_bytes / bw_oto, tr0_trips),
                   max2(line_time - tvm_oto, line_time / 4));
  // Each slot is rounded up by itself before the sum, since each is programmed in quarter lines.
  // The row slot counts twice.
  const double dst_y_prefetch_oto = quarter_lines_up(tvm_oto, line_time) +
                                    2 * quarter_lines_up(tr0_oto, line_time) + lsw_oto;

  // 13.
  out->prefetch_bandwidth = 0;
  // These zeros matter when too few lines are left: the bandwidth step at the end reads the VM and
  // row lines and treats zero as a failure.
  out->destination_lines_to_request_vm_in_vblank = 0;
  out->destination_lines_to_request_row_in_vblank = 0;
  out->vratio_prefetch_y = 0;
  out->vratio_prefetch_c = 0;
  out->required_prefetch_pix_data_bw_luma = 0;
  out->required_prefetch_pix_data_bw_chroma = 0;
  out->destination_lines_for_prefetch = 0;
  if (dcn31) {
    // A plane whose page tables or rows outweigh its pixels budgets for
    // twice those bytes.
    const double dep_bytes = max2(pde_x, row_bytes);
    // Raises only the schedule that uses every line left, as bw_oto is already fixed. With 6000
    // page-table bytes against 4000 pixel bytes the budget becomes 12000.
    if (dep_bytes > prefetch_bytes) prefetch_bytes = 2 * dep_bytes;
  }

  // 14. Schedule that uses every line left.
  if (dst_y_prefetch_equ <= 1) {
    // One line or less cannot hold the fetches, so the plane fails with the zeros written above.
    error = true;
  } else {
    const double tpre = dst_y_prefetch_equ * line_time;
    // Bytes of both row slots together, to match the two tr0 slots in the time budget.
    const double row_x = 2 * in.meta_row_byte + 2 * in.pixel_pte_bytes_per_row * ineff;
    const bool at_max = in.vstartup == in.max_vstartup;
    // Both lambdas divide by the bandwidth, so callers test that it is above zero first.
    auto r_of = [&](double bw) { return row_bytes / bw; };
    auto v_of = [&](double bw) { return tno_bw + pde_x / bw; };
    // Whether the schedule at the largest VStartup may leave the pixels a
    // quarter of their one-to-one time.
    auto refine = [&](double bw) {
      // Squeezing the pixels is a last resort: below the largest VStartup a longer lead can still
      // be tried.
      if (!at_max) return false;
      if (!dcn31) return bw > 4 * bw_oto;
      const double tsw_est = bw == 0 ? 0 : prefetch_bytes / bw;
      return tsw_est / line_time < min_lsw;
    };
    const double pixel_time_left =
        dcn31 ? min_lsw * line_time : tsw_oto / 4;

    // The four candidates differ in what limits the VM and row slots. bw1 takes both as limited by
    // bandwidth, bw2 takes rows as limited by latency, bw3 takes VM as limited by latency, and bw4
    // takes both so. A slot limited by latency has its time removed from the budget and its bytes
    // left out. A budget of zero or less gives 0, which rules the candidate out.
    double bw1 = tpre - tno_bw > 0 ? (pde_x + row_x + prefetch_bytes) / (tpre - tno_bw) : 0;
    if (refine(bw1)) {
      // The pixels get a fixed share of the time here, so only the VM and row bytes have to fit in
      // the rest.
      const double t1 = tpre - pixel_time_left - 0.75 * line_time - tno_bw;
      if (t1 > 0) bw1 = (pde_x + row_x) / t1;
    }
    const double t2 = tpre - tno_bw - 2 * tr0_trips_rounded;
    const double bw2 = t2 > 0 ? (pde_x + prefetch_bytes) / t2 : 0;
    double bw3 = tpre - tvm_trips_rounded > 0
                     ? (row_x + prefetch_bytes) / (tpre - tvm_trips_rounded)
                     : 0;
    if (refine(bw3)) {
      const double t3 = tpre - pixel_time_left - 0.75 * line_time - tvm_trips_rounded;
      if (t3 > 0) bw3 = row_x / t3;
    }
    const double t4 = tpre - tvm_trips_rounded - 2 * tr0_trips_rounded;
    const double bw4 = t4 > 0 ? prefetch_bytes / t4 : 0;

    double bw_equ;
    // A candidate is accepted only if the times it yields agree with its own assumption. If bw1
    // gives a row time of 2 us where the round trip takes 2.5 us, rows are limited by latency
    // after all and bw2 is tried next. bw4 is taken without a check and may be 0.
    if (bw1 > 0 && v_of(bw1) >= tvm_trips_rounded && r_of(bw1) >= tr0_trips_rounded)
      bw_equ = bw1;
    else if (bw2 > 0 && v_of(bw2) >= tvm_trips_rounded && r_of(bw2) < tr0_trips_rounded)
      bw_equ = bw2;
    else if (bw3 > 0 && v_of(bw3) < tvm_trips_rounded && r_of(bw3) >= tr0_trips_rounded)
      bw_equ = bw3;
    else
      bw_equ = bw4;

    double tvm_equ = 0, tr0_equ = 0;
    if (bw_equ > 0) {
      tvm_equ = gpuvm ? max2(max2(v_of(bw_equ), tvm_trips), line_time / 4) : line_time / 4;
      // Unlike the one-to-one schedule, the row slot here is held to half of the line left over by
      // VM, and to the round-trip time on both generations.
      tr0_equ = vm_or_dcc ? max2(max2(r_of(bw_equ), tr0_trips),
                                 max2((line_time - tvm_equ) / 2, line_time / 4))
                          : (line_time - tvm_equ) / 2;
    }

    double tvm, tr0;
    // If the pixel-rate schedule needs 12.5 lines and 20 are left, prefetch takes 12.5; otherwise
    // it is stretched over all the lines there are.
    if (dst_y_prefetch_oto < dst_y_prefetch_equ) {
      out->destination_lines_for_prefetch = dst_y_prefetch_oto;
      out->prefetch_bandwidth = bw_oto;
      tvm = tvm_oto;
      tr0 = tr0_oto;
    } else {
      out->destination_lines_for_prefetch = dst_y_prefetch_equ;
      out->prefetch_bandwidth = bw_equ;
      tvm = tvm_equ;
      tr0 = tr0_equ;
    }
    out->destination_lines_to_request_vm_in_vblank = quarter_lines_up(tvm, line_time);
    out->destination_lines_to_request_row_in_vblank = quarter_lines_up(tr0, line_time);
    // What is left for pixels after one VM slot and two row slots: 12.5 - 0.5 - 2 * 0.75 gives
    // 10.5 lines.
    const double pixel_lines = out->destination_lines_for_prefetch -
                               out->destination_lines_to_request_vm_in_vblank -
                               2 * out->destination_lines_to_request_row_in_vblank;

    // bw_equ has to be positive even when the one-to-one schedule was chosen, so a plane with no
    // workable candidate fails either way.
    if (pixel_lines > 0 && bw_equ > 0) {
      const double vinit_y = in.vinit_pre_fill_y;
      const double vinit_c = in.vinit_pre_fill_c;
      out->vratio_prefetch_y = max2(lines_y / pixel_lines, 1);
      // Tall swaths must arrive early enough to prime the scaler, which shortens the usable lines.
      // With a pre-fill of 7, 14 pixel lines become 12, and three swaths of 8 lines then need a
      // ratio of 24 / 12 = 2.
      if (in.swath_height_y > 4 && vinit_y > 3) {
        if (pixel_lines > (vinit_y - 3) / 2) {
          out->vratio_prefetch_y =
              max2(max2(lines_y / pixel_lines, in.max_num_swath_y * in.swath_height_y /
                                                   (pixel_lines - (vinit_y - 3) / 2)),
                   1);
        } else {
          out->vratio_prefetch_y = 0;
          error = true;
        }
      }
      out->vratio_prefetch_c = max2(lines_c / pixel_lines, 1);
      if (in.swath_height_c > 4) {
        if (pixel_lines > (vinit_c - 3) / 2) {
          out->vratio_prefetch_c =
              max2(max2(out->vratio_prefetch_c, in.max_num_swath_c * in.swath_height_c /
                                                    (pixel_lines - (vinit_c - 3) / 2)),
                   1);
        } else {
          out->vratio_prefetch_c = 0;
          error = true;
        }
      }
      // Source lines per output line, times the bytes of a line, over the line time. It starts
      // from the line counts, so the doubled byte budget of DCN 3.1 does not enter.
      out->required_prefetch_pix_data_bw_luma =
          lines_y / pixel_lines * bpp_y * in.swath_width_ub_y / line_time;
      out->required_prefetch_pix_data_bw_chroma =
          lines_c / pixel_lines * bpp_c * in.swath_width_ub_c / line_time;
    } else {
      error = true;
      out->vratio_prefetch_y = 0;
      out->vratio_prefetch_c = 0;
      out->required_prefetch_pix_data_bw_luma = 0;
      out->required_prefetch_pix_data_bw_chroma = 0;
    }
  }

  // 15. Bandwidth of the VM and row fetches.
  double vm_bw = 0, row_bw = 0;
  // Bytes to fetch with no lines to fetch them in is an error; with no bytes, zero lines are fine.
  if (pde != 0) {
    if (out->destination_lines_to_request_vm_in_vblank > 0)
      vm_bw = pde_x / (out->destination_lines_to_request_vm_in_vblank * line_time);
    else
      error = true;
  }
  if (in.meta_row_byte + in.pixel_pte_bytes_per_row != 0) {
    if (out->destination_lines_to_request_row_in_vblank > 0)
      row_bw = row_bytes / (out->destination_lines_to_request_row_in_vblank * line_time);
    else
      error = true;
  }
  // The larger value and not the sum, because the VM and row fetches have separate slots.
  out->prefetch_vmrow_bw = max2(vm_bw, row_bw);

  // 16.
  if (error) {
    // A failed schedule must not leave a partial result behind. The position, metadata and VM/row
    // bandwidth fields keep their values.
    out->prefetch_bandwidth = 0;
    out->destination_lines_to_request_vm_in_vblank = 0;
    out->destination_lines_to_request_row_in_vblank = 0;
    out->destination_lines_for_prefetch = 0;
    out->vratio_prefetch_y = 0;
    out->vratio_prefetch_c = 0;
    out->required_prefetch_pix_data_bw_luma = 0;
    out->required_prefetch_pix_data_bw_chroma = 0;
  }
  return error;
}

}  // namespace

// Each higher mode drops one event that the wait must cover. With a clock change of 400, an urgent
// latency of 4 and a self-refresh time of 20, mode 0 gives 404, mode 1 gives 20 and any later mode
// gives 4.
double dml30_calculate_t_wait(uint32_t prefetch_mode, double dram_clock_change_latency,
                              double urgent_latency, double sr_enter_plus_exit_time) {
  if (prefetch_mode == 0)
    return max2(dram_clock_change_latency + urgent_latency,
                max2(sr_enter_plus_exit_time, urgent_latency));
  if (prefetch_mode == 1) return max2(sr_enter_plus_exit_time, urgent_latency);
  return urgent_latency;
}

// Returns whole swaths plus a worst-case partial one. Ratio 1 with 4 taps pre-fills 3 lines; for
// swaths of 8 that makes 2 swaths and a partial of 1, so 17 lines.
double dml30_calculate_prefetch_source_lines(display_mode_lib* mode_lib, bool interlace,
                                             bool progressive_to_interlace_unit_in_opp,
                                             double vratio, double vtaps, uint32_t swath_height,
                                             uint32_t viewport_y_start, double* vinit_pre_fill,
                                             uint32_t* max_num_swath) {
  if (progressive_to_interlace_unit_in_opp)
    *vinit_pre_fill = floor_g((vratio + vtaps + 1) / 2.0, 1);
  else
    *vinit_pre_fill = floor_g((vratio + vtaps + 1 + (interlace ? 0.5 * vratio : 0)) / 2.0, 1);
  // No swath to fill: the remainder below would divide by zero.
  if (swath_height == 0) {
    *max_num_swath = 0;
    // The pre-fill has already been written at this point, so both outputs are valid on this path
    // too.
    return 0;
  }
  *max_num_swath = static_cast<uint32_t>(
      dcn_bw_trunc_i32(ceil_g((*vinit_pre_fill - 1.0) / swath_height, 1) + 1));
  // A pre-fill of 1 or less would put the start below zero, so one swath is added: pre-fill 1 with
  // swaths of 8 starts at 7.
  const int32_t start = dcn_bw_trunc_i32(*vinit_pre_fill > 1 ? *vinit_pre_fill - 2
                                                             : *vinit_pre_fill + swath_height - 2);
  // The cast keeps the remainder signed; otherwise a negative start would be converted to a huge
  // unsigned value.
  const int32_t partial = start % static_cast<int32_t>(swath_height);
  const double max_partial = max2(1, partial);
  return *max_num_swath * swath_height + max_partial;
}

// DCN 3.0 form: the width and ready values stay unrounded and are not handed back, but they still
// count in tsetup.
void dml30_calculate_dynamic_metadata_parameters(
    uint32_t max_inter_dcn_tile_repeaters, uint32_t htotal, uint32_t vblank, double dppclk,
    double dispclk, double dcfclk_deep_sleep, double pixel_clock,
    uint32_t dynamic_metadata_transmitted_bytes,
    uint32_t dynamic_metadata_lines_before_active_required, bool interlace,
    bool progressive_to_interlace_unit_in_opp, double* tsetup, double* tdmbf, double* tdmec,
    double* tdmsks) {
  dynamic_metadata(false, max_inter_dcn_tile_repeaters, htotal, vblank, dppclk, dispclk,
                   dcfclk_deep_sleep, pixel_clock, dynamic_metadata_transmitted_bytes,
                   dynamic_metadata_lines_before_active_required, interlace,
                   progressive_to_interlace_unit_in_opp, tsetup, tdmbf, tdmec, tdmsks);
}

// DCN 3.1 form: width and ready are rounded up to whole pixels and returned along with the offset,
// all three in pixels.
void dml31_calculate_vupdate_and_dynamic_metadata_parameters(
    uint32_t max_inter_dcn_tile_repeaters, uint32_t htotal, uint32_t vblank, double dppclk,
    double dispclk, double dcfclk_deep_sleep, double pixel_clock,
    uint32_t dynamic_metadata_transmitted_bytes,
    uint32_t dynamic_metadata_lines_before_active_required, bool interlace,
    bool progressive_to_interlace_unit_in_opp, double* tsetup, double* tdmbf, double* tdmec,
    double* tdmsks, uint32_t* vupdate_offset_pix, double* vupdate_width_pix,
    double* vready_offset_pix) {
  const vupdate v = dynamic_metadata(
      true, max_inter_dcn_tile_repeaters, htotal, vblank, dppclk, dispclk, dcfclk_deep_sleep,
      pixel_clock, dynamic_metadata_transmitted_bytes,
      dynamic_metadata_lines_before_active_required, interlace,
      progressive_to_interlace_unit_in_opp, tsetup, tdmbf, tdmec, tdmsks);
  *vupdate_offset_pix = v.offset;
  *vupdate_width_pix = v.width;
  *vready_offset_pix = v.ready;
}

// Runs the whole head computation and keeps only the part needed to try VStartup values.
dml30_prefetch_lead dml30_prefetch_lead_of(bool dcn31, const dml_prefetch_pipe& pipe,
                                           const dml30_prefetch_args& in) {
  return head_of(dcn31 ? gen::dcn31 : gen::dcn30, pipe, in).lead;
}

double dml30_prefetch_lines_at(const dml30_prefetch_lead& lead, uint32_t vstartup) {
  const double lines = vstartup - lead.wait_lines - lead.position_lines;
  return floor_g(4.0 * (lines + 0.125), 1) / 4;
}

bool dml30_calculate_prefetch_schedule(display_mode_lib* mode_lib, const dml_prefetch_pipe& pipe,
                                       const dml30_prefetch_args& in, dml30_prefetch_out* out) {
  return prefetch_schedule(gen::dcn30, pipe, in, out);
}

bool dml31_calculate_prefetch_schedule(display_mode_lib* mode_lib, const dml_prefetch_pipe& pipe,
                                       const dml30_prefetch_args& in, dml30_prefetch_out* out) {
  return prefetch_schedule(gen::dcn31, pipe, in, out);
}

}  // namespace orv
