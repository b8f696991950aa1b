// DCN 3.0 and 3.1 performance calculation, last stage: the total read
// bandwidth and how much of a frame the memory may spend in self refresh.
// The plane whose detile buffer runs dry first sets the stutter period; the
// burst that refills every buffer, at the average DCC compression, sets
// the time the memory must stay awake.  DCN 3.1 also counts the compressed
// buffer and the zero-size DCC requests, the bursts per frame and the
// figures of the deeper Z8 state.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

// Sums over the planes that the burst depends on.
struct read_sums {
  double compressed;       // read bandwidth after DCC compression
  double row;              // meta and PTE row bandwidth of every DPP
  double zs_request;       // DCN 3.1: bandwidth of zero-size requests
  double zs_compressed;    // DCN 3.1: the same after compression
};

// Largest compression DCC reaches on a plane part: 2 when its swath is
// shorter than a 256-byte block along the scan or it fetches blocks below
// 256 bytes, else 4.
double largest_compression(int32_t scan, uint32_t block_width, uint32_t block_height,
                           uint32_t swath_height, uint32_t max_uncompressed) {
  const bool short_swath = scan == 1 ? block_width > swath_height : block_height > swath_height;
  return (short_swath || max_uncompressed < 256) ? 2 : 4;
}

read_sums sum_reads(const dml_vba_vars& v, uint32_t n) {
  read_sums s = {0, 0, 0, 0};
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.DCCEnable[k]) {
      s.compressed += v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
    } else {
      const double max_y =
          largest_compression(v.SourceScan[k], v.BlockWidth256BytesY[k], v.BlockHeight256BytesY[k],
                              v.SwathHeightY[k], v.DCCYMaxUncompressedBlock[k]);
      s.compressed += v.ReadBandwidthPlaneLuma[k] / min2(v.DCCRateLuma[k], max_y);
      const double zs_y = v.ReadBandwidthPlaneLuma[k] * v.DCCFractionOfZeroSizeRequestsLuma[k];
      s.zs_request += zs_y;
      s.zs_compressed += zs_y / max_y;
      if (v.ReadBandwidthPlaneChroma[k] > 0) {
        const double max_c = largest_compression(
            v.SourceScan[k], v.BlockWidth256BytesC[k], v.BlockHeight256BytesC[k],
            v.SwathHeightC[k], v.DCCCMaxUncompressedBlock[k]);
        s.compressed += v.ReadBandwidthPlaneChroma[k] / min2(v.DCCRateChroma[k], max_c);
        const double zs_c =
            v.ReadBandwidthPlaneChroma[k] * v.DCCFractionOfZeroSizeRequestsChroma[k];
        s.zs_request += zs_c;
        s.zs_compressed += zs_c / max_c;
      }
    }
    s.row += v.DPPPerPlane[k] * (v.meta_row_bw[k] + v.dpte_row_bw[k]);
  }
  return s;
}

// DCN 3.1: the bytes that the compressed buffer, the meta FIFO and the
// zero-size buffer can hold at the average compression of the frame.
double effective_compressed_buffer(const dml_vba_vars& v, double avg_rate, double zs_fraction,
                                   const read_sums& s) {
  const double meta_fifo = v.MetaFIFOSizeInKEntries * 65536.0;
  const double zero_size =
      (static_cast<double>(v.ZeroSizeBufferEntries) - v.CompbufReservedSpaceZs) * 64;
  const double rob =
      v.ROBBufferSizeInKByte * 1024.0 - static_cast<double>(v.CompbufReservedSpace64B) * 64;
  const double compbuf = v.CompressedBufferSizeInkByte * 1024.0;
  if (zs_fraction == 1) {
    const double zs_rate = s.zs_request / s.zs_compressed;
    return meta_fifo * zs_rate + zero_size * zs_rate;
  }
  if (zs_fraction > 0) {
    const double zs_rate = s.zs_request / s.zs_compressed;
    return min2(compbuf * avg_rate, meta_fifo / (1 / avg_rate + zs_fraction / zs_rate)) +
           min2(rob * avg_rate, zero_size / (zs_fraction / zs_rate));
  }
  return min2(compbuf * avg_rate, meta_fifo * avg_rate) + rob * avg_rate;
}

// The critical plane: the one whose detile buffer lasts the shortest time.
struct critical_plane {
  uint32_t k;
  double period;
};

// Lines of each plane in its detile buffer (plus its share of the
// compressed buffer), rounded down to whole swaths, and the time they
// last; plane 0 starts as the critical plane and a later one replaces it
// only when it lasts strictly less.
critical_plane find_critical_plane(dml_vba_vars& v, uint32_t n, double extra_bytes) {
  critical_plane c = {0, 0};
  for (uint32_t k = 0; k < n; ++k) {
    double bytes = v.DETBufferSizeY[k];
    if (extra_bytes != 0)
      bytes += extra_bytes * v.ReadBandwidthPlaneLuma[k] / v.TotalDataReadBandwidth;
    v.LinesInDETY[k] = bytes / v.BytePerPixelDETY[k] / v.SwathWidthY[k];
    v.LinesInDETYRoundedDownToSwath[k] = floor_g(v.LinesInDETY[k], v.SwathHeightY[k]);
    v.FullDETBufferingTimeY[k] =
        v.LinesInDETYRoundedDownToSwath[k] * (v.HTotal[k] / v.PixelClock[k]) / v.VRatio[k];
    if (k == 0 || v.FullDETBufferingTimeY[k] < c.period) c = {k, v.FullDETBufferingTimeY[k]};
  }
  v.BytePerPixelYCriticalPlane = v.BytePerPixelY[c.k];
  v.SwathWidthYCriticalPlane = v.SwathWidthY[c.k];
  v.LinesToFinishSwathTransferStutterCriticalPlane =
      v.SwathHeightY[c.k] - (v.LinesInDETY[c.k] - v.LinesInDETYRoundedDownToSwath[c.k]);
  return c;
}

// Time the memory stays awake per stutter period: the rows, the part of
// the burst that the buffer takes at the compressed rate and the rest at
// 64 bytes per DCFCLK cycle, or at least the rest of the critical swath.
double burst_time(const dml_vba_vars& v, double period, double row, double fits,
                  double avg_rate) {
  return max2(row * period / v.ReturnBW + fits / avg_rate / v.ReturnBW +
                  (period * v.TotalDataReadBandwidth - fits) / (v.DCFCLK * 64),
              v.LinesToFinishSwathTransferStutterCriticalPlane * v.BytePerPixelYCriticalPlane *
                  v.SwathWidthYCriticalPlane / v.ReturnBW);
}

bool any_writeback(const dml_vba_vars& v, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k)
    if (v.WritebackEnable[k]) return true;
  return false;
}

void stutter_dcn30(dml_vba_vars& v, uint32_t n) {
  const read_sums s = sum_reads(v, n);
  const critical_plane c = find_critical_plane(v, n, 0);
  const double frame_time =
      static_cast<double>(v.VTotal[c.k] * v.HTotal[c.k]) / v.PixelClock[c.k];
  v.MinFullDETBufferingTime = c.period;
  v.FrameTimeForMinFullDETBufferingTime = frame_time;
  v.TotalRowReadBandwidth = s.row;
  v.AverageDCCCompressionRate = v.TotalDataReadBandwidth / s.compressed;
  v.PartOfBurstThatFitsInROB =
      min2(c.period * v.TotalDataReadBandwidth,
           v.ROBBufferSizeInKByte * 1024.0 * v.AverageDCCCompressionRate);
  v.StutterBurstTime =
      burst_time(v, c.period, s.row, v.PartOfBurstThatFitsInROB, v.AverageDCCCompressionRate);

  v.StutterEfficiencyNotIncludingVBlank =
      any_writeback(v, n) ? 0 : (1 - (v.SRExitTime + v.StutterBurstTime) / c.period) * 100;

  v.SmallestVBlank = 0;
  if (v.SynchronizedVBlank || n == 1) {
    for (uint32_t k = 0; k < n; ++k) {
      const double blank =
          (static_cast<double>(v.VTotal[k]) - v.VActive[k]) * v.HTotal[k] / v.PixelClock[k];
      v.SmallestVBlank = k == 0 ? blank : min2(v.SmallestVBlank, blank);
    }
  }
  v.StutterEfficiency = (v.SmallestVBlank + (frame_time - v.SmallestVBlank) *
                                                v.StutterEfficiencyNotIncludingVBlank / 100) /
                        frame_time * 100;
  v.StutterPeriod = c.period;
}

// DCN 3.1 efficiency including the blank: the last, shorter period of the
// frame and the blank are counted when the whole blank can be spent in the
// state (its enter-plus-exit watermark fits), else the active figure holds.
double efficiency_with_blank(const dml_vba_vars& v, double not_including_vblank, bool one_blank,
                             double last_period, double min_ttu, double watermark,
                             double exit_time, double active_time, double frame_time,
                             double period) {
  if (not_including_vblank <= 0) return 0;
  if (one_blank && last_period + min_ttu > watermark)
    return (1 - (v.NumberOfStutterBurstsPerFrame * exit_time +
                 v.StutterBurstTime * active_time / period) /
                    frame_time) *
           100;
  return not_including_vblank;
}

void stutter_dcn31(display_mode_lib* mode_lib, uint32_t n) {
  dml_vba_vars& v = mode_lib->vba;
  const read_sums s = sum_reads(v, n);
  v.TotalRowReadBandwidth = s.row;
  v.AverageDCCCompressionRate = v.TotalDataReadBandwidth / s.compressed;
  const double zs_fraction = s.zs_request / v.TotalDataReadBandwidth;
  const double compbuf =
      effective_compressed_buffer(v, v.AverageDCCCompressionRate, zs_fraction, s);

  v.StutterPeriod = 0;
  const critical_plane c = find_critical_plane(v, n, v.UnboundedRequestEnabled ? compbuf : 0);
  v.StutterPeriod = c.period;
  v.MinFullDETBufferingTime = c.period;

  const uint32_t k = c.k;
  const double line_time = v.HTotal[k] / v.PixelClock[k];
  double frame_time, active_time;
  if (v.Interlace[k] && !v.ProgressiveToInterlaceUnitInOPP) {
    frame_time = floor_g(v.VTotal[k] * 0.5, 1) * line_time;
    active_time = floor_g(v.VActive[k] * 0.5, 1) * line_time;
  } else {
    frame_time = v.VTotal[k] * line_time;
    active_time = v.VActive[k] * line_time;
  }
  v.FrameTimeForMinFullDETBufferingTime = frame_time;
  const double min_ttu = v.MinTTUVBlank[k];

  v.PartOfBurstThatFitsInROB = min2(c.period * v.TotalDataReadBandwidth, compbuf);
  v.StutterBurstTime =
      burst_time(v, c.period, s.row, v.PartOfBurstThatFitsInROB, v.AverageDCCCompressionRate);

  if (any_writeback(v, n)) {
    v.StutterEfficiencyNotIncludingVBlank = 0;
    v.Z8StutterEfficiencyNotIncludingVBlank = 0;
    v.NumberOfStutterBurstsPerFrame = 0;
    v.Z8NumberOfStutterBurstsPerFrame = 0;
  } else {
    v.StutterEfficiencyNotIncludingVBlank =
        max2(0, 1 - (v.SRExitTime + v.StutterBurstTime) / c.period) * 100;
    v.Z8StutterEfficiencyNotIncludingVBlank =
        max2(0, 1 - (v.SRExitZ8Time + v.StutterBurstTime) / c.period) * 100;
    const int32_t bursts = dcn_bw_trunc_i32(ceil_g(active_time / c.period, 1));
    v.NumberOfStutterBurstsPerFrame = v.StutterEfficiencyNotIncludingVBlank > 0 ? bursts : 0;
    v.Z8NumberOfStutterBurstsPerFrame =
        v.Z8StutterEfficiencyNotIncludingVBlank > 0 ? v.NumberOfStutterBurstsPerFrame : 0;
  }

  uint32_t timing_masters = 0;
  for (uint32_t j = 0; j < n; ++j)
    if (v.BlendingAndTiming[j] == j) ++timing_masters;
  const bool one_blank = v.SynchronizedVBlank || timing_masters == 1;
  const double last_period =
      active_time - (v.NumberOfStutterBurstsPerFrame - 1) * c.period;

  v.StutterEfficiency = efficiency_with_blank(
      v, v.StutterEfficiencyNotIncludingVBlank, one_blank, last_period, min_ttu,
      v.StutterEnterPlusExitWatermark, v.SRExitTime, active_time, frame_time, c.period);
  v.Z8StutterEfficiency = efficiency_with_blank(
      v, v.Z8StutterEfficiencyNotIncludingVBlank, one_blank, last_period, min_ttu,
      v.Z8StutterEnterPlusExitWatermark, v.SRExitZ8Time, active_time, frame_time, c.period);
}

}  // namespace

void dml30_perf_stutter(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n =
      v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;

  v.TotalDataReadBandwidth = 0;
  for (uint32_t k = 0; k < n; ++k)
    v.TotalDataReadBandwidth += v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];

  // Without planes there is no buffer to run dry and no burst: the memory
  // figures are all 0 rather than the quotients of empty sums.
  if (n == 0) {
    v.StutterPeriod = 0;
    v.StutterEfficiencyNotIncludingVBlank = 0;
    v.StutterEfficiency = 0;
    v.NumberOfStutterBurstsPerFrame = 0;
    v.Z8StutterEfficiencyNotIncludingVBlank = 0;
    v.Z8StutterEfficiency = 0;
    v.Z8NumberOfStutterBurstsPerFrame = 0;
    return;
  }

  if (dml30_perf_is_dcn31(mode_lib))
    stutter_dcn31(mode_lib, n);
  else
    stutter_dcn30(v, n);
}

}  // namespace orv
