// DCN 3.0 mode support: DSC slices of every stream and, per voltage state,
// the bits per pixel each output carries on its link, whether it needs DSC
// and FEC, display I/O support, the 4:1 ODM check, the DSC engines needed
// and the delay DSC adds to each plane.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Fills the mode-support record in passes that depend on each other: slice counts first, then link
// bits per pixel with the DSC and FEC flags, then the I/O and ODM checks, the DSC engine count and
// finally the delays. One body serves both generations, chosen by the dcn31 flag of the two entry
// points at the end. Only the plane that owns a timing (BlendingAndTiming[k] == k) gets link
// results of its own; planes that share its timing keep zeros until the last pass copies the
// owner's delay.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

bool real_output(int32_t output) {
  return output == DML_OUTPUT_DP || output == DML_OUTPUT_HDMI || output == DML_OUTPUT_EDP;
}

// The limits are exclusive: 680 gives 2 slices, 681 gives 4. Above 3200 the count is rounded up to
// a multiple of four, so 3300 / 400 = 8.25 becomes 12.
uint32_t dsc_slices(double backend_clock) {
  if (backend_clock > 3200)
    return static_cast<uint32_t>(dcn_bw_trunc_i32(ceil_g(backend_clock / 400, 4)));
  if (backend_clock > 1360) return 8;
  if (backend_clock > 680) return 4;
  if (backend_clock > 340) return 2;
  return 1;
}

// A result of 0 means the stream does not fit at this rate; the callers test for exactly that.
double link_bpp(const dml_vba_vars& v, uint32_t i, uint32_t k, double lanes, double rate,
                bool dsc, bool dcn31) {
  auto* const truncate = dcn31 ? dml31_truncate_to_valid_bpp : dml30_truncate_to_valid_bpp;
  return truncate(lanes, rate, v.PixelClockBackEnd[k], v.ForcedOutputLinkBPP[k],
                                     dsc, v.Output[k], v.OutputFormat[k],
                                     v.DSCInputBitPerComponent[k], v.ODMCombineEnablePerState[i][k]);
}

// DisplayPort and eDP: the slowest link rate the PHY clock allows that
// carries the stream.  DCN 3.0 forces DSC at 8100 when nothing fits; DCN 3.1
// never does, and goes on to 10000 and 12000 over four lanes when the
// state's PHY clock d18 allows them.
void dp_output_bpp(dml_vba_vars& v, uint32_t i, uint32_t k, bool dcn31) {
  const bool dp = v.Output[k] == DML_OUTPUT_DP;
  if (v.DSCEnable[k]) {
    v.RequiresDSC[i][k] = true;
    // LinkDSCEnable is one shared field, not kept per state, so both branches must set it before
    // the link_bpp calls below read it.
    v.LinkDSCEnable = true;
    if (dp) v.RequiresFEC[i][k] = true;
  } else {
    v.LinkDSCEnable = false;
  }
  const double lanes = dcn_bw_trunc_i32(v.OutputLinkDPLanes[k]);
  // Downspreading is a percentage: 0.5 gives 0.995, which turns 2700 into 2686.5.
  const double spread = 1 - v.Downspreading / 100;
  const double phy = v.PHYCLKPerState[i];
  // Zero lets each faster rate run only if the slower ones failed. If the PHY clock is below 270
  // no rate is tried and the zero the caller stored remains.
  v.Outbpp = 0;
  if (phy >= 270) {
    v.Outbpp = link_bpp(v, i, k, lanes, spread * 2700, v.LinkDSCEnable, dcn31);
    v.OutputBppPerState[i][k] = v.Outbpp;
  }
  if (v.Outbpp == 0 && phy >= 540) {
    v.Outbpp = link_bpp(v, i, k, lanes, spread * 5400, v.LinkDSCEnable, dcn31);
    v.OutputBppPerState[i][k] = v.Outbpp;
  }
  if (v.Outbpp == 0 && phy >= 810) {
    v.Outbpp = link_bpp(v, i, k, lanes, spread * 8100, v.LinkDSCEnable, dcn31);
    // A forced bpp that does not fit skips this retry and stays at 0. RequiresDSC remains set even
    // if the retry fails too.
    if (!dcn31 && v.Outbpp == 0 && v.ForcedOutputLinkBPP[k] == 0) {
      v.RequiresDSC[i][k] = true;
      v.LinkDSCEnable = true;
      if (dp) v.RequiresFEC[i][k] = true;
      v.Outbpp = link_bpp(v, i, k, lanes, spread * 8100, true, dcn31);
    }
    v.OutputBppPerState[i][k] = v.Outbpp;
  }
  if (!dcn31) return;
  const double phy_d18 = v.PHYCLKD18PerState[i];
  // This clock is the link rate divided by 18, so 10000 needs about 555.6 and 12000 about 666.7.
  if (v.Outbpp == 0 && phy_d18 >= 10000.0 / 18) {
    v.Outbpp = link_bpp(v, i, k, 4, spread * 10000, v.LinkDSCEnable, dcn31);
    v.OutputBppPerState[i][k] = v.Outbpp;
  }
  if (v.Outbpp == 0 && phy_d18 >= 12000.0 / 18) {
    v.Outbpp = link_bpp(v, i, k, 4, 12000, v.LinkDSCEnable, dcn31);
    v.OutputBppPerState[i][k] = v.Outbpp;
  }
}

double dsc_delay(const dml_vba_vars& v, uint32_t i, uint32_t k, double bpp, bool dcn31) {
  const uint32_t slices = v.NumberOfDSCSlices[k];
  // A partial pixel rounds up, so 1366 / 4 = 341.5 gives 342.
  const uint32_t slice_width =
      slices == 0 ? 0
                  : static_cast<uint32_t>(dcn_bw_trunc_i32(ceil_g(
                        static_cast<double>(v.HActive[k]) / slices, 1)));
  const uint32_t bpc = v.DSCInputBitPerComponent[k];
  const int32_t format = v.OutputFormat[k];
  const double wrapper = format == DML_OUTPUT_420 ? 48 : format == DML_OUTPUT_N422 ? 49 : 30;
  double delay;
  switch (v.ODMCombineEnablePerState[i][k]) {
    case 0:
      delay = dml30_calculate_dsc_encoder_delay(bpc, slice_width, slices, bpp, format) + wrapper;
      break;
    // Two encoders each take half the slices. With an encoder delay E and a wrapper of 30, DCN 3.0
    // gets 2E + 30 and DCN 3.1 gets 2E + 60.
    case 1:
      // DCN 3.1 doubles the wrapper delay with the encoder's.
      delay = 2.0 * (dml30_calculate_dsc_encoder_delay(bpc, slice_width, slices / 2, bpp, format) +
                     (dcn31 ? wrapper : 0)) +
              (dcn31 ? 0 : wrapper);
      break;
    default:
      delay = 4 * (dml30_calculate_dsc_encoder_delay(bpc, slice_width, slices / 4, bpp, format) +
                   wrapper);
      break;
  }
  // Rescales the delay from back-end clock cycles to pixel clock cycles.
  return delay * v.PixelClock[k] / v.PixelClockBackEnd[k];
}

void output_and_dsc(display_mode_lib* mode_lib, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t n = v.NumberOfActivePlanes;
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;
  const uint32_t states = dml30_ms_num_states(mode_lib);

  for (uint32_t k = 0; k < n; ++k)
    v.NumberOfDSCSlices[k] = v.BlendingAndTiming[k] == k ? dsc_slices(v.PixelClockBackEnd[k]) : 0;

  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      // Cleared before the ownership test, because the later passes read these fields for planes
      // that do not own a timing too.
      v.RequiresDSC[i][k] = false;
      v.RequiresFEC[i][k] = false;
      v.OutputBppPerState[i][k] = 0;
      if (v.BlendingAndTiming[k] != k) continue;
      if (v.Output[k] == DML_OUTPUT_HDMI) {
        // HDMI is computed over three lanes at ten times the PHY clock, capped at 600: 810 gives
        // 6000, 340 gives 3400. It never turns DSC on.
        v.OutputBppPerState[i][k] =
            link_bpp(v, i, k, 3, min2(600, v.PHYCLKPerState[i]) * 10, false, dcn31);
      } else if (v.Output[k] == DML_OUTPUT_DP || v.Output[k] == DML_OUTPUT_EDP) {
        dp_output_bpp(v, i, k, dcn31);
      }
    }
  }

  // DCN 3.1 checks the link capacity on its own and keeps the display I/O
  // check as it was.
  for (uint32_t i = 0; i < states; ++i) {
    if (!dcn31) v.DIOSupport[i] = true;
    v.ODMCombine4To1SupportCheckOK[i] = true;
    for (uint32_t k = 0; k < n; ++k) {
      const bool owner = v.BlendingAndTiming[k] == k;
      if (!dcn31 && owner && !v.SkipDIOCheck[k] && real_output(v.Output[k]) &&
          (v.OutputBppPerState[i][k] == 0 ||
           (v.OutputFormat[k] == DML_OUTPUT_420 && v.Interlace[k] &&
            v.ProgressiveToInterlaceUnitInOPP)))
        v.DIOSupport[i] = false;
      // Mode 2 is 4:1 combine. It fails on DP, HDMI and eDP even where the hardware supports it.
      if (owner && v.ODMCombineEnablePerState[i][k] == 2 &&
          (!v.ODMCombine4To1Supported || real_output(v.Output[k])))
        v.ODMCombine4To1SupportCheckOK[i] = false;
    }
  }

  for (uint32_t i = 0; i < states; ++i) {
    double units = 0;
    for (uint32_t k = 0; k < n; ++k) {
      if (!v.RequiresDSC[i][k]) continue;
      const uint32_t odm = v.ODMCombineEnablePerState[i][k];
      // One engine per combined pipe: a 4:1 stream plus an uncombined one need 4 + 1 = 5.
      units += odm == 2 ? 4 : odm == 1 ? 2 : 1;
    }
    // Not indexed by state, so after the loop it holds the count of the last state only.
    v.TotalDSCUnitsRequired = units;
    v.NotEnoughDSCUnits[i] = units > v.NumberOfDSC;
  }

  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      const double bpp = v.OutputBppPerState[i][k];
      // A stream that fits no link rate has bpp 0 and gets no delay, even with RequiresDSC set.
      v.DSCDelayPerState[i][k] = (bpp == 0 || !v.RequiresDSC[i][k]) ? 0 : dsc_delay(v, i, k, bpp, dcn31);
    }
    // Planes behind one timing generator take its DSC delay.
    for (uint32_t k = 0; k < n; ++k)
      for (uint32_t m = 0; m < n; ++m)
        if (v.BlendingAndTiming[k] == m && v.RequiresDSC[i][m])
          v.DSCDelayPerState[i][k] = v.DSCDelayPerState[i][m];
  }
}

}  // namespace

// Reads ODMCombineEnablePerState and the PHY clocks, so these must be filled first. It must run
// before the prefetch search, which takes DSCDelayPerState as an input.
void dml30_ms_output_and_dsc(display_mode_lib* mode_lib) { output_and_dsc(mode_lib, false); }
void dml31_ms_output_and_dsc(display_mode_lib* mode_lib) { output_and_dsc(mode_lib, true); }

}  // namespace orv
