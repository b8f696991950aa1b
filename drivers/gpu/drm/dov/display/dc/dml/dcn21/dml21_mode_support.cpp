// DCN 2.1 mode support (the validate operation): the stage groups in their
// order, then the whole-configuration checks (average bandwidth, PTE
// buffers, cursors, pitches), the status of every state and combine choice,
// the lowest supported voltage state and the copy of its configuration.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace orv {
namespace dml21 {

namespace {

// Sets the flags that status_of reads for bandwidth, PTE buffers, cursors and pitches. It needs
// the read bandwidth, return bandwidth and 256-byte block widths from the first stage group, so it
// cannot run before that group.
void configuration_checks(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  double read = 0;
  for (uint32_t k = 0; k < n; ++k) read += v.ReadBandwidth[k];
  for (uint32_t i = 0; i <= top; ++i) {
    // The limit is the lower of the return path and the DRAM, each cut by its own percentage. It
    // starts from the return bandwidth before the urgent-latency percentage, so the two deratings
    // do not multiply.
    v.MaxTotalVerticalActiveAvailableBandwidth[i] = min2(
        v.ReturnBWToDCNPerStateAndChoice[i][0] *
            v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation / 100,
        v.DRAMSpeedPerState[i] * v.NumberOfChannels * v.DRAMChannelWidth *
            v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation / 100);
    v.TotalVerticalActiveBandwidthSupport[i] = read <= v.MaxTotalVerticalActiveAvailableBandwidth[i];
  }

  for (uint32_t i = 0; i <= top; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      // One plane failing in luma or chroma is enough to clear the flag for this state and combine
      // choice.
      v.PTEBufferSizeNotExceeded[i][j] = true;
      for (uint32_t k = 0; k < n; ++k)
        if (!v.PTEBufferSizeNotExceededY[i][j][k] || !v.PTEBufferSizeNotExceededC[i][j][k])
          v.PTEBufferSizeNotExceeded[i][j] = false;
    }

  v.CursorSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.CursorWidth[k][0] == 0 || v.NumberOfCursors[k] == 0) continue;
    // The second cursor entry is read only when the plane has more than one cursor.
    const bool wide = v.CursorBPP[k][0] == 64 ||
                      (v.NumberOfCursors[k] > 1 && v.CursorBPP[k][1] == 64);
    if (wide && !v.Cursor64BppSupport) v.CursorSupport = false;
  }

  v.PitchSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    // A pitch passes only if it covers the viewport and is already a multiple of the macro tile
    // width. With a tile width of 128 and a viewport of 1920, a pitch of 2000 rounds up to 2048
    // and fails, while 2048 passes.
    v.AlignedYPitch[k] = ceil_g(max2(v.PitchY[k], v.ViewportWidth[k]), v.MacroTileWidthY[k]);
    if (v.AlignedYPitch[k] > v.PitchY[k]) v.PitchSupport = false;
    if (v.DCCEnable[k]) {
      // The DCC pitch must be a multiple of 64 block widths: for a block width of 8 that is 512,
      // so 1920 becomes 2048 and is refused.
      v.AlignedDCCMetaPitch[k] = ceil_g(max2(v.DCCMetaPitchY[k], v.ViewportWidth[k]),
                                        64.0 * v.Read256BlockWidthY[k]);
      if (v.AlignedDCCMetaPitch[k] > v.DCCMetaPitchY[k]) v.PitchSupport = false;
    } else {
      v.AlignedDCCMetaPitch[k] = v.DCCMetaPitchY[k];
    }
    if (is_single_plane(v.SourcePixelFormat[k])) {
      v.AlignedCPitch[k] = v.PitchC[k];
    } else {
      // Chroma is tested against half the viewport width, because the chroma plane has half the
      // luma columns.
      v.AlignedCPitch[k] =
          ceil_g(max2(v.PitchC[k], v.ViewportWidth[k] / 2.0), v.MacroTileWidthC[k]);
      if (v.AlignedCPitch[k] > v.PitchC[k]) v.PitchSupport = false;
    }
  }
}

// Returns the first failure in this order, so the order decides which reason is reported when
// several checks fail. Flags without an index hold for the whole configuration and reject every
// state alike.
uint32_t status_of(const dml_vba_vars& v, uint32_t i, uint32_t j) {
  if (!v.ScaleRatioAndTapsSupport) return DML_FAIL_SCALE_RATIO_TAP;
  if (!v.SourceFormatPixelAndScanSupport) return DML_FAIL_SOURCE_PIXEL_FORMAT;
  if (!v.ViewportSizeSupport[i]) return DML_FAIL_VIEWPORT_SIZE;
  if (!v.DIOSupport[i]) return DML_FAIL_DIO_SUPPORT;
  if (v.NotEnoughDSCUnits[i]) return DML_FAIL_NOT_ENOUGH_DSC;
  if (v.DSCCLKRequiredMoreThanSupported[i]) return DML_FAIL_DSC_CLK_REQUIRED;
  if (!v.ROBSupport[i]) return DML_FAIL_REORDERING_BUFFER;
  if (!v.DISPCLK_DPPCLK_Support[i][j]) return DML_FAIL_DISPCLK_DPPCLK;
  if (!v.TotalAvailablePipesSupport[i][j]) return DML_FAIL_TOTAL_AVAILABLE_PIPES;
  if (!v.NumberOfOTGSupport) return DML_FAIL_NUM_OTG;
  if (!v.WritebackModeSupport) return DML_FAIL_WRITEBACK_MODE;
  if (!v.WritebackLatencySupport) return DML_FAIL_WRITEBACK_LATENCY;
  if (!v.WritebackScaleRatioAndTapsSupport) return DML_FAIL_WRITEBACK_SCALE_RATIO_TAP;
  if (!v.CursorSupport) return DML_FAIL_CURSOR_SUPPORT;
  if (!v.PitchSupport) return DML_FAIL_PITCH_SUPPORT;
  if (!v.TotalVerticalActiveBandwidthSupport[i]) return DML_FAIL_TOTAL_V_ACTIVE_BW;
  if (!v.PTEBufferSizeNotExceeded[i][j]) return DML_FAIL_PTE_BUFFER_SIZE;
  if (v.NonsupportedDSCInputBPC) return DML_FAIL_DSC_INPUT_BPC;
  // Immediate flip is a condition only with HostVM enabled; otherwise its lack does not reject the
  // state.
  if (v.HostVMEnable && !v.ImmediateFlipSupportedForState[i][j]) return DML_FAIL_UNNAMED_20;
  if (!v.PrefetchSupported[i][j]) return DML_FAIL_PREFETCH_SUPPORT;
  if (!v.VRatioInPrefetchSupported[i][j]) return DML_FAIL_V_RATIO_PREFETCH;
  return DML_VALIDATION_OK;
}

}  // namespace

void ms_final_checks_and_level(display_mode_lib* mode_lib, uint32_t top) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  configuration_checks(v, top);

  // The index is signed so that the countdown can pass zero and end.
  for (int32_t i = static_cast<int32_t>(top); i >= 0; --i) {
    for (uint32_t j = 0; j < 2; ++j) {
      const uint32_t status = status_of(v, i, j);
      v.ModeSupport[i][j] = status == DML_VALIDATION_OK;
      // There is one status per state, so the value of choice 1 remains. ModeSupport is what tells
      // the two choices apart.
      v.ValidationStatus[i] = status;
    }
  }

  // One past the last state means that no state is supported; the search replaces it with the
  // first state that works with either choice.
  v.VoltageLevel = top + 1;
  for (uint32_t i = v.VoltageLevelSearchStart; i <= top; ++i) {
    if (v.ModeSupport[i][0] || v.ModeSupport[i][1]) {
      v.VoltageLevel = i;
      break;
    }
  }
  // No supported state: the chosen configuration is left as it was.
  if (v.VoltageLevel > top) return;

  const uint32_t s = v.VoltageLevel;
  uint32_t j;
  if (!v.ModeSupport[s][0]) {
    j = 1;
  } else if (!v.ModeSupport[s][1]) {
    j = 0;
  } else if (v.WhenToDoMPCCombine == 0) {
    j = 1;
  } else if (v.WhenToDoMPCCombine == 2) {
    // With both choices supported, the split one is taken only where it gains on DRAM clock
    // change: 1 against 2 or 3, or 2 against 3. Equal values keep the single choice.
    const uint32_t split = v.DRAMClockChangeSupport[s][1];
    const uint32_t single = v.DRAMClockChangeSupport[s][0];
    if (split == 1)
      j = single != 1 ? 1 : 0;
    else if (split == 2)
      j = single == 3 ? 1 : 0;
    else
      j = 0;
  } else {
    j = 0;
  }

  v.ImmediateFlipSupported = v.ImmediateFlipSupportedForState[s][j];
  v.maxMpcComb = j;
  for (uint32_t k = 0; k < n; ++k) {
    v.DPPPerPlane[k] = v.NoOfDPP[s][j][k];
    v.DPPCLK[k] = v.RequiredDPPCLK[s][j][k];
  }
  v.DISPCLK = v.RequiredDISPCLK[s][j];
  v.DCFCLK = v.DCFCLKPerState[s];
  v.DRAMSpeed = v.DRAMSpeedPerState[s];
  v.FabricClock = v.FabricClockPerState[s];
  v.SOCCLK = v.SOCCLKPerState[s];
  // The bandwidth stage fills element 0 for each state, whatever combine choice was made.
  v.ReturnBW = v.ReturnBWPerState[s][0];
  for (uint32_t k = 0; k < n; ++k) {
    // Only a plane that is its own timing master carries the ODM combine setting; the others get
    // 0.
    v.ODMCombineEnabled[k] = v.BlendingAndTiming[k] == k ? v.ODMCombineEnablePerState[s][k] : 0;
    v.DSCEnabled[k] = v.RequiresDSC[s][k];
    v.OutputBpp[k] = v.OutputBppPerState[s][k];
  }
}

}  // namespace dml21

// The groups must run in this order, since each reads per-state tables that earlier ones filled.
// The bound top is inclusive, so the loops run to i <= top.
void dml21_mode_support(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  // The per-state tables hold the valid states and the one after them.
  const uint32_t top = v.soc.num_states < DML_MAX_STATES ? v.soc.num_states : DML_MAX_STATES - 1;
  // The clamp is stored back because the stages read the plane count from the structure and index
  // their per-plane arrays with it.
  if (v.NumberOfActivePlanes > DML_MAX_PLANES) v.NumberOfActivePlanes = DML_MAX_PLANES;
  dml21::ms_configuration_and_bandwidth(mode_lib, top);
  dml21::ms_clocks_pipes_and_outputs(mode_lib, top);
  dml21::ms_prefetch_flip_and_dram(mode_lib, top);
  dml21::ms_final_checks_and_level(mode_lib, top);
}

}  // namespace orv
