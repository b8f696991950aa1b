// DCN 2.1 mode support, second group of stages: per state and combine
// choice the DPP count, ODM combine, DISPCLK and DPPCLK of every plane;
// then the viewport against the swath limits, the pipe and timing-generator
// counts, the link bits per pixel with DSC and FEC, the DSC clock and unit
// count, and the DSC delay of every plane.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace orv {
namespace dml21 {

namespace {

// Marks planes that follow another plane's timing. It differs from 0, which the display-output
// check refuses, and a double holds it exactly, so comparing with == works.
constexpr double kNotTimingMaster = 4294967295.0;

// The plane's DISPCLK with or without ODM combine; in the highest state
// the ramping margin is dropped when the clock with it reaches the limit.
double plane_dispclk(const dml_vba_vars& v, uint32_t i, uint32_t top, uint32_t k, double share) {
  const double ds = 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
  const double rm = 1 + v.DISPCLKRampingMargin / 100;
  const double with_margin = v.PixelClock[k] * share * ds * rm;
  // With a pixel clock of 1200, 0.5 percent spread and 1 percent margin, the clock is about 1218.
  // If the highest state allows 1215, the margin is dropped and 1206 fits; a lower state keeps the
  // margin and is rejected.
  if (i == top && with_margin >= v.MaxDispclk[i]) return v.PixelClock[k] * share * ds;
  return with_margin;
}

// Chooses one or two pipes per plane and the resulting clocks. Choice 0 splits only where limits
// demand it, while choice 1 also spends spare pipes on splitting.
void dispclk_dppclk_and_dpps(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  const double g = 4 * v.DISPCLKDPPCLKVCOSpeed;
  const double ds = 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
  const double rm = 1 + v.DISPCLKRampingMargin / 100;
  // Rounds down to the nearest clock that a whole divider of g can give. With g at 14400 and a
  // limit of 1284, the quotient 11.2 becomes 12 and the usable clock is 1200.
  v.MaxMaxDispclkRoundedDownToDFSGranularity = g / ceil_g(g / v.MaxDispclk[top], 1);

  for (uint32_t i = 0; i <= top; ++i) {
    v.MaxDispclkRoundedDownToDFSGranularity = g / ceil_g(g / v.MaxDispclk[i], 1);
    v.MaxDppclkRoundedDownToDFSGranularity = g / ceil_g(g / v.MaxDppclk[i], 1);
    const double max_disp = v.MaxDispclkRoundedDownToDFSGranularity;
    const double max_dpp = v.MaxDppclkRoundedDownToDFSGranularity;
    const double threshold = v.MaxMaxDispclkRoundedDownToDFSGranularity;

    for (uint32_t j = 0; j < 2; ++j) {
      v.RequiredDISPCLK[i][j] = 0;
      v.DISPCLK_DPPCLK_Support[i][j] = true;
      // Folds one plane into the totals for this state and choice. The pipe count and
      // PlaneRequiredDISPCLK of that plane must be set first, and support can only be cleared
      // here, so it has to start true.
      auto settle = [&](uint32_t k) {
        v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.PlaneRequiredDISPCLK);
        if (ds * v.MinDPPCLKUsingSingleDPP[k] / v.NoOfDPP[i][j][k] > max_dpp ||
            v.PlaneRequiredDISPCLK > max_disp)
          v.DISPCLK_DPPCLK_Support[i][j] = false;
      };

      for (uint32_t k = 0; k < n; ++k) {
        v.PlaneRequiredDISPCLKWithoutODMCombine = plane_dispclk(v, i, top, k, 1.0);
        v.PlaneRequiredDISPCLKWithODMCombine = plane_dispclk(v, i, top, k, 0.5);
        // The flag has no combine-choice index, so the pass with j equal to 1 writes the value
        // that later stages read.
        v.ODMCombineEnablePerState[i][k] = 0;
        v.PlaneRequiredDISPCLK = v.PlaneRequiredDISPCLKWithoutODMCombine;
        if (v.ODMCapability) {
          const double d1 = v.PlaneRequiredDISPCLKWithoutODMCombine;
          const bool wide = (v.DSCEnabled[k] && v.HActive[k] > 5184) ||
                            (v.HActive[k] > 4096 && v.OutputFormat[k] == DML_OUTPUT_420);
          // The threshold comes from the highest state, not from this one, so the clock alone
          // forces ODM combine only when no state could drive the plane without it. Very wide DSC
          // or 4:2:0 timings force it at any clock.
          if (d1 > threshold || wide) {
            v.ODMCombineEnablePerState[i][k] = 1;
            v.PlaneRequiredDISPCLK = v.PlaneRequiredDISPCLKWithODMCombine;
          }
        }
        const double p = ds * v.MinDPPCLKUsingSingleDPP[k];
        // A second pipe is needed when the DPPCLK or the swath exceeds one pipe, or when ODM
        // combine is on. It halves the clock: 1300 against a limit of 1200 becomes two pipes at
        // 650.
        if (p > max_dpp || v.MaximumSwathWidth[k] < v.SwathWidthYSingleDPP[k] ||
            v.ODMCombineEnablePerState[i][k]) {
          v.NoOfDPP[i][j][k] = 2;
          v.RequiredDPPCLK[i][j][k] = p / 2;
        } else {
          v.NoOfDPP[i][j][k] = 1;
          v.RequiredDPPCLK[i][j][k] = p;
        }
        settle(k);
      }

      auto total_dpps = [&]() {
        v.TotalNumberOfActiveDPP[i][j] = 0;
        for (uint32_t k = 0; k < n; ++k) v.TotalNumberOfActiveDPP[i][j] += v.NoOfDPP[i][j][k];
      };
      total_dpps();

      // Splits the unsplit plane with the highest read bandwidth, one at a time, until pipes run
      // out or every plane has two. With two planes and a limit of 3 pipes, only the heavier is
      // split. Support needs no new check, because splitting only lowers the DPPCLK.
      if (j == 1) {
        while (v.TotalNumberOfActiveDPP[i][j] < v.MaxNumDPP &&
               v.TotalNumberOfActiveDPP[i][j] < 2 * n) {
          uint32_t best = 0;
          double best_bw = 0;
          for (uint32_t k = 0; k < n; ++k) {
            if (v.NoOfDPP[i][j][k] == 1 && v.ReadBandwidth[k] > best_bw) {
              best_bw = v.ReadBandwidth[k];
              best = k;
            }
          }
          v.NoOfDPP[i][j][best] = 2;
          v.RequiredDPPCLK[i][j][best] = ds * v.MinDPPCLKUsingSingleDPP[best] / 2;
          v.TotalNumberOfActiveDPP[i][j] += 1;
        }
      }

      // Too many pipes: start over without ODM combine and split only for swath width. A DPPCLK
      // that is now too high no longer adds a pipe but clears support through settle, which is why
      // both totals are reset first.
      if (v.TotalNumberOfActiveDPP[i][j] > v.MaxNumDPP) {
        v.RequiredDISPCLK[i][j] = 0;
        v.DISPCLK_DPPCLK_Support[i][j] = true;
        for (uint32_t k = 0; k < n; ++k) {
          v.ODMCombineEnablePerState[i][k] = 0;
          const double p = ds * v.MinDPPCLKUsingSingleDPP[k];
          if (v.SwathWidthYSingleDPP[k] <= v.MaximumSwathWidth[k]) {
            v.NoOfDPP[i][j][k] = 1;
            v.RequiredDPPCLK[i][j][k] = p;
          } else {
            v.NoOfDPP[i][j][k] = 2;
            v.RequiredDPPCLK[i][j][k] = p / 2;
          }
          // On this path the highest state leaves out the ramping margin without comparing against
          // the limit.
          v.PlaneRequiredDISPCLK =
              i == top ? v.PixelClock[k] * ds : v.PixelClock[k] * ds * rm;
          settle(k);
        }
        total_dpps();
      }

      // Applied after the fallback, which resets the required clock and would otherwise lose the
      // writeback demand.
      v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.WritebackRequiredDISPCLK);
      if (v.WritebackRequiredDISPCLK > max_disp) v.DISPCLK_DPPCLK_Support[i][j] = false;
    }
  }
}

void viewport_and_counts(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t i = 0; i <= top; ++i) {
    v.ViewportSizeSupport[i] = true;
    for (uint32_t k = 0; k < n; ++k) {
      if (v.ODMCombineEnablePerState[i][k]) {
        // Under ODM combine each pipe covers half of the active width, scaled to source pixels:
        // 5120 active pixels at ratio 1 need 2560, or the full swath if that is smaller.
        if (v.MaximumSwathWidth[k] <
            min2(v.SwathWidthYSingleDPP[k], round_half_up(v.HActive[k] * 0.5 * v.HRatio[k])))
          v.ViewportSizeSupport[i] = false;
      } else if (v.MaximumSwathWidth[k] < v.SwathWidthYSingleDPP[k] * 0.5) {
        // Without ODM combine two pipes share the swath, so the plane fails only when even half of
        // it is too wide.
        v.ViewportSizeSupport[i] = false;
      }
    }
    for (uint32_t j = 0; j < 2; ++j)
      v.TotalAvailablePipesSupport[i][j] = v.TotalNumberOfActiveDPP[i][j] <= v.MaxNumDPP;
  }

  // A plane whose index equals its BlendingAndTiming entry drives its own timing and needs a
  // timing generator; planes blended into it need none.
  v.NumberOfTimingMasters = 0;
  for (uint32_t k = 0; k < n; ++k)
    if (v.BlendingAndTiming[k] == k) v.NumberOfTimingMasters += 1;
  v.NumberOfOTGSupport = v.NumberOfTimingMasters <= v.MaxNumOTG;

  v.NonsupportedDSCInputBPC = false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t bpc = v.DSCInputBitPerComponent[k];
    // This looks at every plane, whether or not it ends up using DSC.
    if (bpc != 12 && bpc != 10 && bpc != 8) v.NonsupportedDSCInputBPC = true;
  }
}

// Finds the bits per pixel each output link can carry, then tests link support, DSC clock and DSC
// unit count with the result. It uses the ODM combine decision, so the clock stage must have run.
void output_bpp_and_dsc(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      v.RequiresDSC[i][k] = false;
      v.RequiresFEC[i][k] = false;
      if (v.BlendingAndTiming[k] != k) {
        v.OutputBppPerState[i][k] = kNotTimingMaster;
        continue;
      }
      const double pb = v.PixelClockBackEnd[k];
      const int32_t out = v.Output[k];
      const int32_t fmt = v.OutputFormat[k];
      const double forced = v.ForcedOutputLinkBPP[k];
      const uint32_t bpc = v.DSCInputBitPerComponent[k];
      // Outputs without a link rule get no bits per pixel, which the
      // display-output check then refuses unless the plane is exempt.
      v.OutputBppPerState[i][k] = 0;
      if (out == DML_OUTPUT_HDMI) {
        // The PHY clock is capped at 600 for HDMI. At a back-end pixel clock of 297 this offers
        // about 48.5 bits per pixel before truncation.
        v.OutputBppPerState[i][k] = dml21_trunc_to_valid_bpp(
            false, DML_OUTPUT_HDMI, fmt, min2(600, v.PHYCLKPerState[i]) / pb * 24, forced, bpc);
      } else if (out == DML_OUTPUT_DP || out == DML_OUTPUT_EDP) {
        // Only DP pays the FEC overhead, and only DP later sets RequiresFEC.
        const double overhead = out == DML_OUTPUT_DP ? v.FECOverheadPercent : 0;
        static const double kRates[3] = {270, 540, 810};
        // Link rates are tried from low to high; the loop ends once the PHY clock is below the
        // rate or a bit depth has been found, so the lowest workable rate wins.
        for (int r = 0; r < 3; ++r) {
          const double rate = kRates[r];
          if (v.PHYCLKPerState[i] < rate) break;
          if (v.OutputBppPerState[i][k] != 0) break;
          // Four lanes at 270 with a pixel clock of 148.5 and no downspread give 270 * 4 / 148.5 *
          // 8, about 58 bits per pixel.
          const double link =
              (1 - v.Downspreading / 100) * rate * v.OutputLinkDPLanes[k] / pb * 8;
          v.Outbpp = dml21_trunc_to_valid_bpp(false, out, fmt, link, forced, bpc);
          const double link_dsc = (1 - v.Downspreading / 100) * (1 - overhead / 100) * rate *
                                  v.OutputLinkDPLanes[k] / pb * 8;
          v.OutbppDSC = dml21_trunc_to_valid_bpp(true, out, fmt, link_dsc, forced, bpc);
          // DSC is used when the plane asks for it, or at the last rate if the uncompressed stream
          // does not fit. A state whose PHY clock is below 810 leaves the loop before that second
          // case.
          if (v.DSCEnabled[k] || (r == 2 && v.Outbpp == 0)) {
            v.RequiresDSC[i][k] = true;
            v.RequiresFEC[i][k] = out == DML_OUTPUT_DP;
            v.OutputBppPerState[i][k] = v.OutbppDSC;
          } else {
            v.OutputBppPerState[i][k] = v.Outbpp;
          }
        }
      }
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.DIOSupport[i] = true;
    for (uint32_t k = 0; k < n; ++k) {
      if (v.SkipDIOCheck[k]) continue;
      // Zero means that no valid bit depth was found. Planes that follow another's timing pass
      // this test through their marker value.
      if (v.OutputBppPerState[i][k] == 0 ||
          (v.OutputFormat[k] == DML_OUTPUT_420 && v.Interlace[k] &&
           v.ProgressiveToInterlaceUnitInOPP))
        v.DIOSupport[i] = false;
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.DSCCLKRequiredMoreThanSupported[i] = false;
    for (uint32_t k = 0; k < n; ++k) {
      if (v.BlendingAndTiming[k] != k || !v.RequiresDSC[i][k]) continue;
      if (v.Output[k] != DML_OUTPUT_DP && v.Output[k] != DML_OUTPUT_EDP) continue;
      const int32_t fmt = v.OutputFormat[k];
      // A DSC unit is counted at 3 pixels per clock, doubled by ODM combine and again for 4:2:0 or
      // native 4:2:2. A back-end clock of 1188 thus needs 396, or 198 with one of the two.
      v.DSCFormatFactor = (fmt == DML_OUTPUT_420 || fmt == DML_OUTPUT_N422) ? 2 : 1;
      const double per_unit = v.ODMCombineEnablePerState[i][k] ? 6 : 3;
      if (v.PixelClockBackEnd[k] / per_unit / v.DSCFormatFactor >
          (1 - v.DISPCLKDPPCLKDSCCLKDownSpreading / 100) * v.MaxDSCCLK[i])
        v.DSCCLKRequiredMoreThanSupported[i] = true;
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    uint32_t units = 0;
    // ODM combine sends each half through its own DSC unit, so such a plane takes two.
    for (uint32_t k = 0; k < n; ++k)
      if (v.RequiresDSC[i][k]) units += v.ODMCombineEnablePerState[i][k] ? 2 : 1;
    v.NotEnoughDSCUnits[i] = units > v.NumberOfDSC;
    if (i == top) v.TotalDSCUnitsLastState = units;
  }
}

// Computes the delay for timing masters with DSC, hands it to the planes that follow them, and
// then counts the pipes that read DCC surfaces.
void dsc_delay(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      v.DSCDelayPerState[i][k] = 0;
      const double bpp = v.OutputBppPerState[i][k];
      if (v.BlendingAndTiming[k] != k || bpp == 0 || bpp == kNotTimingMaster) continue;
      if (!v.RequiresDSC[i][k]) continue;
      const double pb = v.PixelClockBackEnd[k];
      // The slice count rises with the back-end pixel clock: 594 gives 2 and 1188 gives 4. Above
      // 3200 it is rounded up to a multiple of 4, so 3300 gives 12.
      uint32_t slices;
      if (pb > 3200)
        slices = dml_to_u32(ceil_g(pb / 400, 4));
      else if (pb > 1360)
        slices = 8;
      else if (pb > 680)
        slices = 4;
      else if (pb > 340)
        slices = 2;
      else
        slices = 1;
      const uint32_t width = dml_to_u32(ceil_g(v.HActive[k] / slices, 1));
      const int32_t fmt = v.OutputFormat[k];
      const uint32_t extra = fmt == DML_OUTPUT_420 ? 48 : fmt == DML_OUTPUT_N422 ? 49 : 30;
      const uint32_t bpc = v.DSCInputBitPerComponent[k];
      // With ODM combine each unit handles half of the slices, and the delay of one unit, fixed
      // part included, is doubled.
      double delay;
      if (!v.ODMCombineEnablePerState[i][k])
        delay = dml21_dsc_delay_pixels(bpc, width, slices, bpp, fmt) + extra;
      else
        delay = 2.0 * (dml21_dsc_delay_pixels(bpc, width, slices / 2, bpp, fmt) + extra);
      // Converts the delay from back-end pixel clocks to pixel clocks.
      v.DSCDelayPerState[i][k] = delay * v.PixelClock[k] / pb;
    }
    // A separate pass, because a master may have a higher index than its followers and its delay
    // must be ready before it is copied. The bound on m protects the table index.
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t m = v.BlendingAndTiming[k];
      if (m < DML_MAX_PLANES && v.RequiresDSC[i][m]) v.DSCDelayPerState[i][k] = v.DSCDelayPerState[i][m];
    }
  }

  for (uint32_t i = 0; i <= top; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      // Counts pipes rather than planes, from the final split, so a DCC plane on two pipes adds 2.
      v.TotalNumberOfDCCActiveDPP[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k)
        if (v.DCCEnable[k]) v.TotalNumberOfDCCActiveDPP[i][j] += v.NoOfDPP[i][j][k];
    }
}

}  // namespace

// The pipe counts and ODM flags come first because the three later steps read them. The DSC delay
// comes last, as it also needs the output bits per pixel.
void ms_clocks_pipes_and_outputs(display_mode_lib* mode_lib, uint32_t top) {
  dml_vba_vars& v = mode_lib->vba;
  dispclk_dppclk_and_dpps(v, top);
  viewport_and_counts(v, top);
  output_bpp_and_dsc(v, top);
  dsc_delay(v, top);
}

}  // namespace dml21
}  // namespace orv
