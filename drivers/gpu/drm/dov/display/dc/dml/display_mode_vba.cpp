// The layer every mode-library generation shares: the change test over the
// cached inputs, the mode-support and recalculation entries, the fetch of
// the IP, bounding-box and pipe inputs into the calculation record (with the
// grouping of pipes into planes), the result getters and three small
// calculations used by several generations.
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

// Reruns the project's calculation through lib->funcs when the caller's inputs differ from the
// copy kept in lib->vba, and otherwise answers from results already there. The copy comes first:
// the fetch functions read v.soc, v.ip and v.cache_pipes, not the caller's data, and must run in
// the order bounding box, IP, pipes, because later ones read or overwrite what earlier ones set.
// Pipes merge into planes, and pipe_plane leads a per-pipe getter to its plane's result. A
// dml_getter_hold lets a run of getters share one comparison. The flag below, when set, turns off
// both that sharing and the getters' looser comparison.
constinit bool dml_getters_compare_whole_records = false;

namespace {

// The record holds at most DML_MAX_PIPES pipes; callers never pass more,
// and a count above that is cut to what the record can hold.
uint32_t bounded_pipe_count(uint32_t num_pipes) {
  // The macro yields its condition on every call, not just on the one that prints, so the cut
  // applies each time.
  if (WARN_ON_ONCE(num_pipes > DML_MAX_PIPES)) return DML_MAX_PIPES;
  return num_pipes;
}

// The exact test. It compares bytes, padding included, so a difference in padding alone costs a
// needless recalculation but cannot hide a changed value.
bool inputs_stale(const display_mode_lib* lib, const dml_pipe_params* pipes, uint32_t num_pipes) {
  const dml_vba_vars& v = lib->vba;
  if (memcmp(&lib->soc, &v.soc, sizeof(v.soc)) != 0) return true;
  if (memcmp(&lib->ip, &v.ip, sizeof(v.ip)) != 0) return true;
  // The count is tested before the records, so the compare below covers exactly the entries that
  // cache_inputs filled; entries of cache_pipes past the count are left over from earlier calls.
  if (num_pipes != v.cache_num_pipes) return true;
  return memcmp(pipes, v.cache_pipes, sizeof(dml_pipe_params) * num_pipes) != 0;
}

// Whether the calculation replaces the input DISPCLK and DPPCLKs with the
// clocks it computes before any stage reads them.  The DCN 3.0 and 3.1
// calculations do (their first performance stage rounds the clocks they
// need to the clock generator's steps and every later stage uses those), so
// for them the clocks a validation writes into its pipe records after
// reading them back change nothing the getters return.
bool calculation_replaces_input_clocks(const display_mode_lib* lib) {
  // For every other project a changed DISPCLK or DPPCLK still counts as a changed input and leads
  // to a recalculation.
  return lib->project == DML_PROJECT_DCN30 || lib->project == DML_PROJECT_DCN31 ||
         lib->project == DML_PROJECT_DCN31_FPGA;
}

// The getters' test.  A validation writes four results of the calculation
// back into its pipe records between getters (the start of vertical start-up
// and the update offset, width and ready offset); no part of the calculation
// reads them, so a change of those alone does not make the inputs stale.
// Where the calculation replaces the input clocks, the pipes' DISPCLK and
// DPPCLK are passed over too.  Everything else is compared as the exact
// test does.
bool getter_inputs_stale(const display_mode_lib* lib, const dml_pipe_params* pipes, uint32_t num_pipes) {
  if (dml_getters_compare_whole_records) return inputs_stale(lib, pipes, num_pipes);
  const dml_vba_vars& v = lib->vba;
  if (memcmp(&lib->soc, &v.soc, sizeof(v.soc)) != 0) return true;
  if (memcmp(&lib->ip, &v.ip, sizeof(v.ip)) != 0) return true;
  if (num_pipes != v.cache_num_pipes) return true;
  const bool clocks_replaced = calculation_replaces_input_clocks(lib);
  for (uint32_t k = 0; k < num_pipes; ++k) {
    const dml_pipe_params& kept = v.cache_pipes[k];
    // A record that matches byte for byte needs no patched copy, so the copy below is made just
    // for records that differ somewhere.
    if (memcmp(&pipes[k], &kept, sizeof(kept)) == 0) continue;
    // The caller's record with the kept values in the fields passed over.
    dml_pipe_params p;
    // A byte copy carries the padding along, which the compare further down also looks at; a plain
    // structure assignment need not preserve it.
    memcpy(&p, &pipes[k], sizeof(p));
    p.pipe.dest.vstartup_start = kept.pipe.dest.vstartup_start;
    p.pipe.dest.vupdate_offset = kept.pipe.dest.vupdate_offset;
    p.pipe.dest.vupdate_width = kept.pipe.dest.vupdate_width;
    p.pipe.dest.vready_offset = kept.pipe.dest.vready_offset;
    if (clocks_replaced) {
      p.clks_cfg.dispclk_mhz = kept.clks_cfg.dispclk_mhz;
      p.clks_cfg.dppclk_mhz = kept.clks_cfg.dppclk_mhz;
    }
    // With the passed-over fields made equal, what still differs is a real input. For example, a
    // vstartup_start changed from 40 to 45 is patched back to 40 and passes, while a changed
    // viewport_width ends the test here.
    if (memcmp(&p, &kept, sizeof(p)) != 0) return true;
  }
  return false;
}

// Makes the caller's inputs the current ones for the fetch functions. The caller must have bounded
// num_pipes first, since the copy writes that many records into the fixed cache_pipes array. Any
// staleness test has to come before this call, because afterwards the kept copy equals the inputs.
void cache_inputs(display_mode_lib* lib, const dml_pipe_params* pipes, uint32_t num_pipes) {
  dml_vba_vars& v = lib->vba;
  memcpy(&v.soc, &lib->soc, sizeof(v.soc));
  memcpy(&v.ip, &lib->ip, sizeof(v.ip));
  // With no pipes the pointer is not touched, and the old records stay in the array behind a count
  // of zero.
  if (num_pipes) memcpy(v.cache_pipes, pipes, sizeof(dml_pipe_params) * num_pipes);
  v.cache_num_pipes = num_pipes;
}

void run_recalculate(display_mode_lib* lib) {
  // A project without this hook keeps whatever results the record already holds.
  if (lib->funcs.recalculate) lib->funcs.recalculate(lib);
}

uint32_t lb_bits_per_pixel(const dml_ip_params& ip, int32_t lb_depth) {
  // A fixed line buffer depth in the IP parameters wins over the depth the pipe asks for.
  if (ip.is_line_buffer_bpp_fixed) return ip.line_buffer_fixed_bpp;
  switch (lb_depth) {
    case 0: return 30;
    case 1: return 24;
    case 2: return 18;
    case 3: return 36;
    case 4: return 48;
    case 5: return 57;
    // An unknown depth code is treated like code 3.
    default: return 36;
  }
}

uint32_t cursor_bits_per_pixel(int32_t code) {
  switch (code) {
    case 0: return 2;
    case 1: return 32;
    case 2: return 64;
    // An unknown code gives zero bits per pixel, although fetch_plane still counts the cursor if
    // its width is not zero.
    default: return 0;
  }
}

// Fills plane j's inputs from the first pipe of the plane.
void fetch_plane(dml_vba_vars& v, uint32_t j, const dml_pipe_params& p) {
  const dml_pipe_src_params& src = p.pipe.src;
  const dml_pipe_dest_params& dst = p.pipe.dest;
  const dml_scaler_ratio_depth& scl = p.pipe.scale_ratio_depth;
  const dml_scaler_taps& taps = p.pipe.scale_taps;
  const dml_output_params& dout = p.dout;

  v.SourceScan[j] = src.source_scan;
  v.SourcePixelFormat[j] = src.source_format;
  v.SurfaceTiling[j] = src.sw_mode;
  v.ViewportWidth[j] = src.viewport_width;
  v.ViewportHeight[j] = src.viewport_height;
  v.ViewportWidthChroma[j] = src.viewport_width_c;
  v.ViewportHeightChroma[j] = src.viewport_height_c;
  v.ViewportYStartY[j] = src.viewport_y_y;
  v.ViewportYStartC[j] = src.viewport_y_c;
  v.PitchY[j] = src.data_pitch;
  v.PitchC[j] = src.data_pitch_c;
  v.DCCMetaPitchY[j] = src.meta_pitch;
  v.DCCMetaPitchC[j] = src.meta_pitch_c;
  v.SurfaceWidthY[j] = src.surface_width_y;
  v.SurfaceHeightY[j] = src.surface_height_y;
  v.SurfaceWidthC[j] = src.surface_width_c;
  v.SurfaceHeightC[j] = src.surface_height_c;
  v.HRatio[j] = scl.hscl_ratio;
  v.HRatioChroma[j] = scl.hscl_ratio_c;
  v.VRatio[j] = scl.vscl_ratio;
  v.VRatioChroma[j] = scl.vscl_ratio_c;
  v.ScalerEnabled[j] = scl.scl_enable != 0;
  v.Interlace[j] = dst.interlaced;
  // Without the progressive-to-interlace unit an interlaced plane is modelled by doubling its
  // vertical ratios, so 1.0 becomes 2.0. With the unit the ratios stay as they are and
  // dml_pixel_clock_adjustment_for_ptoi doubles the pixel clock instead, so exactly one of the two
  // corrections applies.
  if (dst.interlaced && !v.ProgressiveToInterlaceUnitInOPP) {
    v.VRatio[j] *= 2.0;
    v.VRatioChroma[j] *= 2.0;
  }
  v.htaps[j] = taps.htaps;
  v.vtaps[j] = taps.vtaps;
  v.HTAPsChroma[j] = taps.htaps_c;
  v.VTAPsChroma[j] = taps.vtaps_c;
  v.HTotal[j] = dst.htotal;
  v.VTotal[j] = dst.vtotal;
  v.VFrontPorch[j] = dst.vfront_porch;
  v.HActive[j] = dst.hactive;
  v.VActive[j] = dst.vactive;
  v.ScalerRecoutWidth[j] = dst.recout_width;
  v.DCCFractionOfZeroSizeRequestsLuma[j] = src.dcc_fraction_of_zs_req_luma;
  v.DCCFractionOfZeroSizeRequestsChroma[j] = src.dcc_fraction_of_zs_req_chroma;
  // Either source flag can ask for DCC, but it is dropped when the IP does not support it.
  v.DCCEnable[j] = (src.dcc || src.dcc_use_global) && v.ip.dcc_supported;
  v.DCCRate[j] = src.dcc_rate;
  v.DCCRateLuma[j] = src.dcc_rate;
  v.DCCRateChroma[j] = src.dcc_rate_chroma;
  v.ODMCombineEnabled[j] = dst.odm_combine;
  v.OutputFormat[j] = dout.output_format;
  v.Output[j] = dout.output_type;
  v.SkipDIOCheck[j] = dout.is_virtual != 0;
  v.ForcedOutputLinkBPP[j] = dout.output_bpp;
  // With DSC on, the rate given by the caller is not taken as the output rate and 0 is stored;
  // ForcedOutputLinkBPP above still holds the caller's value.
  v.OutputBpp[j] = dout.dsc_enable ? 0.0 : dout.output_bpp;
  v.OutputLinkDPLanes[j] = dout.dp_lanes;
  v.AudioSampleRate[j] = dout.max_audio_sample_rate;
  v.AudioSampleLayout[j] = 1;
  v.DSCEnabled[j] = dout.dsc_enable != 0;
  v.DSCEnable[j] = dout.dsc_enable != 0;
  v.NumberOfDSCSlices[j] = dout.dsc_slices;
  // A zero input depth means the caller gave none, and the IP's maximum is used in its place.
  v.DSCInputBitPerComponent[j] =
      dout.dsc_input_bpc != 0 ? dout.dsc_input_bpc : v.MaximumDSCBitsPerComponent;
  v.WritebackEnable[j] = dout.wb_enable != 0;
  v.ActiveWritebacksPerPlane[j] = dout.num_active_wb;
  v.WritebackSourceHeight[j] = dout.wb.wb_src_height;
  v.WritebackDestinationWidth[j] = dout.wb.wb_dst_width;
  v.WritebackDestinationHeight[j] = dout.wb.wb_dst_height;
  v.WritebackSourceWidth[j] = dout.wb.wb_src_width;
  v.WritebackPixelFormat[j] = dout.wb.wb_pixel_format;
  v.WritebackHRatio[j] = dout.wb.wb_hratio;
  v.WritebackVRatio[j] = dout.wb.wb_vratio;
  v.WritebackLumaHTaps[j] = dout.wb.wb_htaps_luma;
  // The luma tap counts are stored under two names, here and for the vertical taps below; a change
  // to one copy must be made to the other as well.
  v.WritebackHTaps[j] = dout.wb.wb_htaps_luma;
  v.WritebackLumaVTaps[j] = dout.wb.wb_vtaps_luma;
  v.WritebackVTaps[j] = dout.wb.wb_vtaps_luma;
  v.WritebackChromaHTaps[j] = dout.wb.wb_htaps_chroma;
  v.WritebackChromaVTaps[j] = dout.wb.wb_vtaps_chroma;
  v.DynamicMetadataEnable[j] = src.dynamic_metadata_enable;
  v.DynamicMetadataLinesBeforeActiveRequired[j] = src.dynamic_metadata_lines_before_active;
  v.DynamicMetadataTransmittedBytes[j] = src.dynamic_metadata_xmit_bytes;
  v.XFCEnabled[j] = src.xfc_enable && v.XFCSupported;
  // These four values have no plane index. Each plane fetched overwrites them, so those of the
  // last plane remain.
  v.XFCSlvChunkSize = src.xfc_slv_chunk_size_bytes;
  v.XFCTSlvVupdateOffset = src.xfc_tslv_vupdate_offset_us;
  v.XFCTSlvVupdateWidth = src.xfc_tslv_vupdate_width_us;
  v.XFCTSlvVreadyOffset = src.xfc_tslv_vready_offset_us;
  // Both clocks start out equal here. They part when dml_pixel_clock_adjustment_for_ptoi doubles
  // the first for an interlaced plane.
  v.PixelClock[j] = dst.pixel_rate_mhz;
  v.PixelClockBackEnd[j] = dst.pixel_rate_mhz;
  v.DPPCLK[j] = p.clks_cfg.dppclk_mhz;
  v.LBBitPerPixel[j] = lb_bits_per_pixel(v.ip, scl.lb_depth);
  v.CursorWidth[j][0] = src.cur0_src_width;
  v.CursorBPP[j][0] = cursor_bits_per_pixel(src.cur0_bpp);
  v.CursorWidth[j][1] = src.cur1_src_width;
  v.CursorBPP[j][1] = cursor_bits_per_pixel(src.cur1_bpp);
  // A cursor counts when its source width is not zero: widths of 64 and 0 give one cursor.
  v.NumberOfCursors[j] = (src.cur0_src_width ? 1 : 0) + (src.cur1_src_width ? 1 : 0);
}

// Lowers the plane's viewport to the pipe's caps.
void cap_viewport(dml_vba_vars& v, uint32_t j, const dml_pipe_src_params& src) {
  uint32_t h = 1;
  uint32_t vd = 1;
  if (src.source_format == DML_SRC_420_8 || src.source_format == DML_SRC_420_10 ||
      src.source_format == DML_SRC_420_12) {
    h = 2;
    vd = 2;
  } else if (src.source_format == DML_SRC_422_8 || src.source_format == DML_SRC_422_10) {
    h = 2;
  }
  auto lower = [](uint32_t& value, uint32_t cap) {
    if (value > cap) value = cap;
  };
  lower(v.ViewportWidth[j], src.viewport_width_max);
  lower(v.ViewportHeight[j], src.viewport_height_max);
  lower(v.ViewportWidthChroma[j], src.viewport_width_max / h);
  lower(v.ViewportHeightChroma[j], src.viewport_height_max / vd);
}

}  // namespace

// Works from the kept box v.soc, so cache_inputs must have run, and picks the current clocks by
// v.VoltageLevel, which must be set before the call.
void dml_fetch_socbb_params(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const dml_soc_bounding_box& soc = v.soc;

  v.ReturnBusWidth = soc.return_bus_width_bytes;
  v.NumberOfChannels = soc.num_chans;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly =
      soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_only;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData =
      soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly =
      soc.pct_ideal_dram_sdp_bw_after_urgent_vm_only;
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation =
      soc.max_avg_sdp_bw_use_normal_percent;
  v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation =
      soc.max_avg_dram_bw_use_normal_percent;
  // The bounding boxes carry one set of shares; the DCN 3.1 copies take
  // them, and the SDP port share is the pixel-only share.
  v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency =
      soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_only;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly =
      soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_only;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData =
      soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly =
      soc.pct_ideal_dram_sdp_bw_after_urgent_vm_only;
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31 =
      soc.max_avg_sdp_bw_use_normal_percent;
  v.UrgentLatencyPixelDataOnly = soc.urgent_latency_pixel_data_only_us;
  v.UrgentLatencyPixelMixedWithVMData = soc.urgent_latency_pixel_mixed_with_vm_data_us;
  v.UrgentLatencyVMDataOnly = soc.urgent_latency_vm_data_only_us;
  v.RoundTripPingLatencyCycles = soc.round_trip_ping_latency_dcfclk_cycles;
  v.UrgentOutOfOrderReturnPerChannelPixelDataOnly =
      soc.urgent_out_of_order_return_per_channel_pixel_only_bytes;
  v.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData =
      soc.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes;
  v.UrgentOutOfOrderReturnPerChannelVMDataOnly =
      soc.urgent_out_of_order_return_per_channel_vm_only_bytes;
  v.SRExitTime = soc.sr_exit_time_us;
  v.SREnterPlusExitTime = soc.sr_enter_plus_exit_time_us;
  v.WritebackLatency = soc.writeback_latency_us;
  v.DRAMClockChangeLatency = soc.dram_clock_change_latency_us;
  // An exact comparison: when the box's clock change latency has been set to the dummy P-state
  // latency, the check is on, and the next statement then allows a change during active display
  // even if the box disables it.
  v.DummyPStateCheck = soc.dram_clock_change_latency_us == soc.dummy_pstate_latency_us;
  v.DRAMClockChangeSupportsVActive =
      !soc.disable_dram_clock_change_vactive_support || v.DummyPStateCheck;
  v.Downspreading = soc.downspread_percent;
  v.DRAMChannelWidth = soc.dram_channel_width_bytes;
  v.FabricDatapathToDCNDataReturn = soc.fabric_datapath_to_dcn_data_return_bytes;
  v.DISPCLKDPPCLKDSCCLKDownSpreading = soc.dcn_downspread_percent;
  v.DISPCLKDPPCLKVCOSpeed = soc.dispclk_dppclk_vco_speed_mhz;
  v.VMMPageSize = soc.vmm_page_size_bytes;
  // The box gives page sizes in bytes and the record keeps them in KB, so 4096 becomes 4.
  v.GPUVMMinPageSize = soc.gpuvm_min_page_size_bytes / 1024;
  v.HostVMMinPageSize = soc.hostvm_min_page_size_bytes / 1024;
  v.XFCBusTransportTime = soc.xfc_bus_transport_time_us;
  v.XFCXBUFLatencyTolerance = soc.xfc_xbuf_latency_tolerance_us;
  v.UseUrgentBurstBandwidth = soc.use_urgent_burst_bw != 0;
  // This flag and the two scaling ratios below are starting values. dml_fetch_ip_params writes all
  // three again from the IP parameters, which is why it has to run after this function.
  v.SupportGFX7CompatibleTilingIn32bppAnd64bpp = false;
  v.MaxHSCLRatio = 4.0;
  v.MaxVSCLRatio = 4.0;
  v.WritebackLumaAndChromaScalingSupported = true;
  v.Cursor64BppSupport = true;
  v.SRExitZ8Time = soc.sr_exit_z8_time_us;
  v.SREnterPlusExitZ8Time = soc.sr_enter_plus_exit_z8_time_us;
  v.MaxAveragePercentOfIdealFabricBWDisplayCanUseInNormalSystemOperation =
      soc.max_avg_fabric_bw_use_normal_percent;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatency = soc.ideal_dram_bw_after_urgent_percent;
  v.MaxRequestSize = soc.max_request_size_bytes;
  v.LaterGenSocFlag = soc.later_gen_flag;
  v.LaterGenSocValues[0] = soc.later_gen_values[0];
  v.LaterGenSocValues[1] = soc.later_gen_values[1];
  v.AllowDRAMClockChangeOneDisplayVactive = soc.allow_dram_clock_one_display_vactive;
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = static_cast<int32_t>(soc.vblank_dram_policy);

  // The clock state of the voltage level; the entry after the last valid
  // one when no state carries that number.  The box holds at most eight
  // valid states, so that entry stays inside the table.
  const uint32_t num_states =
      soc.num_states < DML_MAX_STATES ? soc.num_states : DML_MAX_STATES - 1;
  WARN_ON_ONCE(soc.num_states >= DML_MAX_STATES);
  // Starts at the fallback entry, so a search that finds no match needs no extra case. States are
  // matched by their number, not by their position: with states numbered 0, 2 and 3, level 2 picks
  // entry 1, and level 1 falls back to entry 3.
  uint32_t entry = num_states;
  for (uint32_t i = 0; i < num_states; ++i) {
    if (soc.clock_limits[i].state == static_cast<int32_t>(v.VoltageLevel)) {
      entry = i;
      break;
    }
  }
  // dml_mode_support_and_system_configuration later replaces DCFCLK and SOCCLK with the clocks of
  // pipe 0; the DRAM speed and fabric clock set here stay.
  v.DCFCLK = soc.clock_limits[entry].dcfclk_mhz;
  v.SOCCLK = soc.clock_limits[entry].socclk_mhz;
  v.DRAMSpeed = soc.clock_limits[entry].dram_speed_mts;
  v.FabricClock = soc.clock_limits[entry].fabricclk_mhz;

  // The bound is inclusive, so the fallback entry is copied along with the valid states. Since
  // num_states is at most DML_MAX_STATES - 1, the last index stays inside the table.
  for (uint32_t i = 0; i <= num_states; ++i) {
    const dml_voltage_state& s = soc.clock_limits[i];
    v.DCFCLKPerState[i] = s.dcfclk_mhz;
    v.FabricClockPerState[i] = s.fabricclk_mhz;
    v.SOCCLKPerState[i] = s.socclk_mhz;
    v.PHYCLKPerState[i] = s.phyclk_mhz;
    v.PHYCLKD18PerState[i] = s.phyclk_d18_mhz;
    v.MaxDppclk[i] = s.dppclk_mhz;
    v.MaxDSCCLK[i] = s.dscclk_mhz;
    v.DRAMSpeedPerState[i] = s.dram_speed_mts;
    v.MaxDispclk[i] = s.dispclk_mhz;
    v.DTBCLKPerState[i] = s.dtbclk_mhz;
  }
}

// Reads the kept copy v.ip. It has to run before dml_fetch_pipe_params, which uses several of
// these values and may replace the page table level limits, and after dml_fetch_socbb_params,
// three of whose values it overwrites.
void dml_fetch_ip_params(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const dml_ip_params& ip = v.ip;

  v.UseMinimumRequiredDCFCLK = ip.use_min_dcfclk;
  v.ClampMinDCFCLK = ip.clamp_min_dcfclk;
  v.DSC422NativeSupport = ip.dsc422_native_support;
  v.GPUVMMaxPageTableLevels = ip.gpuvm_max_page_table_levels;
  // Both host VM limits start from the same parameter. A level forced by a pipe later replaces
  // this one and leaves the next as it is.
  v.HostVMMaxNonCachedPageTableLevels = ip.hostvm_max_page_table_levels;
  v.HostVMMaxPageTableLevels = ip.hostvm_max_page_table_levels;
  v.HostVMCachedPageTableLevels = ip.hostvm_cached_page_table_levels;
  v.PTEGroupSize = ip.pte_group_size_bytes;
  v.MaxInterDCNTileRepeaters = ip.max_inter_dcn_tile_repeaters;
  v.NumberOfDSC = ip.num_dsc;
  v.ODMCapability = ip.odm_capable != 0;
  v.ROBBufferSizeInKByte = ip.rob_buffer_size_kbytes;
  v.DETBufferSizeInKByte = ip.det_buffer_size_kbytes;
  v.PTEBufferSizeInRequestsLuma = ip.dpte_buffer_size_in_pte_reqs_luma;
  v.PTEBufferSizeInRequestsChroma = ip.dpte_buffer_size_in_pte_reqs_chroma;
  v.PDEProcessingBufIn64KBReqs = ip.pde_proc_buffer_size_64k_reqs;
  v.DPPOutputBufferPixels = ip.dpp_output_buffer_pixels;
  v.OPPOutputBufferLines = ip.opp_output_buffer_lines;
  v.PixelChunkSizeInKByte = ip.pixel_chunk_size_kbytes;
  v.MetaChunkSize = ip.meta_chunk_size_kbytes;
  v.MinMetaChunkSizeBytes = ip.min_meta_chunk_size_bytes;
  v.WritebackChunkSize = ip.writeback_chunk_size_kbytes;
  v.LineBufferSize = ip.line_buffer_size_bits;
  v.MaxLineBufferLines = ip.max_line_buffer_lines;
  // These two sizes go from KB to bytes, while WritebackInterfaceBufferSize below stays in KB;
  // code that mixes them must convert.
  v.WritebackInterfaceLumaBufferSize = ip.writeback_luma_buffer_size_kbytes * 1024;
  v.WritebackInterfaceChromaBufferSize = ip.writeback_chroma_buffer_size_kbytes * 1024;
  v.WritebackChromaLineBufferWidth = ip.writeback_chroma_line_buffer_width_pixels;
  v.WritebackInterfaceBufferSize = ip.writeback_interface_buffer_size_kbytes;
  v.WritebackLineBufferSize = ip.writeback_line_buffer_buffer_size;
  v.WritebackConfiguration = 0;
  v.Writeback10bpc420Supported = ip.writeback_10bpc420_supported;
  v.WritebackMaxHSCLRatio = ip.writeback_max_hscl_ratio;
  v.WritebackMaxVSCLRatio = ip.writeback_max_vscl_ratio;
  v.WritebackMinHSCLRatio = ip.writeback_min_hscl_ratio;
  v.WritebackMinVSCLRatio = ip.writeback_min_vscl_ratio;
  v.WritebackMaxHSCLTaps = ip.writeback_max_hscl_taps;
  v.WritebackMaxVSCLTaps = ip.writeback_max_vscl_taps;
  v.WritebackLineBufferLumaBufferSize = ip.writeback_line_buffer_luma_buffer_size;
  v.WritebackLineBufferChromaBufferSize = ip.writeback_line_buffer_chroma_buffer_size;
  v.MaximumDSCBitsPerComponent = ip.maximum_dsc_bits_per_component;
  v.MaxNumDPP = ip.max_num_dpp;
  v.MaxNumOTG = ip.max_num_otg;
  v.MaxNumWriteback = ip.max_num_wb;
  v.CursorChunkSize = ip.cursor_chunk_size;
  v.CursorBufferSize = ip.cursor_buffer_size;
  v.MaxDCHUBToPSCLThroughput = ip.max_dchub_pscl_bw_pix_per_clk;
  v.MaxPSCLToLBThroughput = ip.max_pscl_lb_bw_pix_per_clk;
  // Replaces the fixed 4.0 ratios that dml_fetch_socbb_params put here.
  v.MaxHSCLRatio = ip.max_hscl_ratio;
  v.MaxVSCLRatio = ip.max_vscl_ratio;
  v.XFCSupported = ip.xfc_supported != 0;
  v.ProgressiveToInterlaceUnitInOPP = ip.ptoi_supported != 0;
  v.SupportGFX7CompatibleTilingIn32bppAnd64bpp = ip.gfx7_compat_tiling_supported != 0;
  v.ODMCombine4To1Supported = ip.odm_combine_4to1_supported;
  v.DynamicMetadataVMEnabled = ip.dynamic_metadata_vm_enabled;
  v.MaxNumHDMIFRLOutputs = ip.max_num_hdmi_frl_outputs;
  v.XFCFillConstant = ip.xfc_fill_constant_bytes;
  v.DISPCLKRampingMargin = ip.dispclk_ramp_margin_percent;
  v.XFCFillBWOverhead = ip.xfc_fill_bw_overhead_percent;
  v.DPPCLKDelaySubtotal = ip.dppclk_delay_subtotal;
  v.DPPCLKDelaySCL = ip.dppclk_delay_scl;
  v.DPPCLKDelaySCLLBOnly = ip.dppclk_delay_scl_lb_only;
  v.DPPCLKDelayCNVCFormater = ip.dppclk_delay_cnvc_formatter;
  v.DPPCLKDelayCNVCCursor = ip.dppclk_delay_cnvc_cursor;
  v.DISPCLKDelaySubtotal = ip.dispclk_delay_subtotal;
  v.ConfigReturnBufferSizeInKByte = ip.config_return_buffer_size_in_kbytes;
  // The return buffer is handed out in 64 KB segments.
  v.CompressedBufferSegmentSizeInkByte = 64;
  for (int i = 0; i < 5; ++i) v.LaterGenIPParams[i] = ip.later_gen_param[i];
}

// Walks the cached pipes in order and gives each pipe not yet taken a new plane, then draws the
// later pipes of its split group into that plane. For three pipes of which 0 and 2 are split in
// the same group, pipe_plane becomes 0, 1, 0, the planes use 2 and 1 pipes, and
// NumberOfActivePlanes is 2. Settings that hold for the whole display are then combined over all
// pipes.
void dml_fetch_pipe_params(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const dml_pipe_params* pipes = v.cache_pipes;
  const uint32_t num_pipes = v.cache_num_pipes < DML_MAX_PIPES ? v.cache_num_pipes : DML_MAX_PIPES;

  // With no pipes the settings derived below are cleared, so nothing from an earlier configuration
  // stays switched on; the per-plane arrays keep old values, which a plane count of 0 puts out of
  // reach of loops over the planes.
  if (num_pipes == 0) {
    v.NumberOfActivePlanes = 0;
    v.ImmediateFlipSupport = false;
    v.UseUnboundedRequesting = 0;
    v.OverrideGPUVMPageTableLevels = 0;
    v.OverrideHostVMPageTableLevels = 0;
    v.GPUVMEnable = false;
    v.HostVMEnable = false;
    v.SynchronizedVBlank = pipes[0].pipe.dest.synchronized_vblank_all_planes;
    return;
  }

  bool visited[DML_MAX_PIPES] = {};
  uint8_t plane_otg[DML_MAX_PLANES] = {};
  v.NumberOfActivePlanes = 0;
  v.ImmediateFlipSupport = false;

  uint32_t j = 0;
  for (uint32_t k = 0; k < num_pipes; ++k) {
    // This pipe was already drawn into the plane of an earlier pipe.
    if (visited[k]) continue;
    visited[k] = true;
    const dml_pipe_params& p = pipes[k];
    // The per-pipe getters use this map to find a pipe's plane, so it must be filled for each
    // pipe, including those that join a plane below.
    v.pipe_plane[k] = j;
    v.ImmediateFlipRequirement[k] = 0;
    v.DPPPerPlane[j] = 1;
    fetch_plane(v, j, p);
    plane_otg[j] = p.pipe.dest.otg_inst;
    // The first plane assigns the flag and so discards the value of an earlier fetch; later planes
    // can only turn it on.
    if (j == 0)
      v.UseMaximumVStartup = p.pipe.dest.use_maximum_vstartup;
    else
      v.UseMaximumVStartup = v.UseMaximumVStartup || p.pipe.dest.use_maximum_vstartup;

    if (p.pipe.src.is_hsplit) {
      // Searching forward is enough: an earlier pipe of the same group would have taken this one
      // already.
      for (uint32_t m = k + 1; m < num_pipes; ++m) {
        const dml_pipe_params& q = pipes[m];
        if (visited[m] || !q.pipe.src.is_hsplit || q.pipe.src.hsplit_grp != p.pipe.src.hsplit_grp)
          continue;
        v.pipe_plane[m] = j;
        v.DPPPerPlane[j] += 1;
        visited[m] = true;
        // Split pipes lie side by side along one axis, so their sizes add up along it. For scan
        // value 0 that is the width: two pipes 1920 wide give a plane 3840 wide, with the recout
        // width summed the same way. For other scan values the heights are added and the recout
        // width stays that of the first pipe.
        if (v.SourceScan[j] == 0) {
          v.ViewportWidth[j] += q.pipe.src.viewport_width;
          v.ViewportWidthChroma[j] += q.pipe.src.viewport_width_c;
          v.ScalerRecoutWidth[j] += q.pipe.dest.recout_width;
        } else {
          v.ViewportHeight[j] += q.pipe.src.viewport_height;
          v.ViewportHeightChroma[j] += q.pipe.src.viewport_height_c;
        }
      }
    }

    // The caps apply to the whole plane, so this comes after the split pipes have been added: two
    // halves of 2560 make 5120, which a cap of 3840 then lowers. A zero width cap means the pipe
    // sets no caps, and the height cap is then not looked at either.
    if (p.pipe.src.viewport_width_max) cap_viewport(v, j, p.pipe.src);

    if (p.pipe.src.immediate_flip) {
      v.ImmediateFlipSupport = true;
      v.ImmediateFlipRequirement[k] = 1;
    }
    v.NumberOfActivePlanes = j + 1;
    ++j;
  }

  // Each plane gets the index of the first plane on the same OTG, or its own index when there is
  // none. Planes on OTGs 0, 1, 0 give 0, 1, 0, so planes that share timing can be recognised by an
  // equal value.
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    v.BlendingAndTiming[k] = k;
    for (uint32_t m = 0; m < k; ++m) {
      if (plane_otg[m] == plane_otg[k]) {
        v.BlendingAndTiming[k] = m;
        break;
      }
    }
  }

  v.UseUnboundedRequesting = 0;
  // A single pipe without unbounded request mode is enough to set 2; the value stays 0 when all
  // pipes have the mode.
  for (uint32_t k = 0; k < num_pipes; ++k)
    if (!pipes[k].pipe.src.unbounded_req_mode) v.UseUnboundedRequesting = 2;

  // Pipe 0 decides. A pipe that disagrees raises a warning but does not change the result.
  v.SynchronizedVBlank = pipes[0].pipe.dest.synchronized_vblank_all_planes;
  for (uint32_t k = 1; k < num_pipes; ++k)
    WARN_ON_ONCE(pipes[k].pipe.dest.synchronized_vblank_all_planes != v.SynchronizedVBlank);

  v.GPUVMEnable = false;
  v.HostVMEnable = false;
  v.OverrideGPUVMPageTableLevels = 0;
  v.OverrideHostVMPageTableLevels = 0;
  for (uint32_t k = 0; k < num_pipes; ++k) {
    const dml_pipe_src_params& src = pipes[k].pipe.src;
    // The vm flag turns on both kinds of translation, whereas gpuvm and hostvm each turn on their
    // own. One such pipe enables it for the whole configuration.
    v.GPUVMEnable = v.GPUVMEnable || src.gpuvm || src.vm;
    v.HostVMEnable = v.HostVMEnable || src.hostvm || src.vm;
    // The highest forced level among the pipes wins: 2 and 4 give 4. A pipe whose enable flag is
    // off does not take part.
    if (src.gpuvm_levels_force_en && src.gpuvm_levels_force > v.OverrideGPUVMPageTableLevels)
      v.OverrideGPUVMPageTableLevels = src.gpuvm_levels_force;
    if (src.hostvm_levels_force_en && src.hostvm_levels_force > v.OverrideHostVMPageTableLevels)
      v.OverrideHostVMPageTableLevels = src.hostvm_levels_force;
  }
  // Zero means that no pipe forces a level, and the limit from dml_fetch_ip_params stands. Running
  // that function again after this point would undo the override.
  if (v.OverrideGPUVMPageTableLevels) v.GPUVMMaxPageTableLevels = v.OverrideGPUVMPageTableLevels;
  if (v.OverrideHostVMPageTableLevels)
    v.HostVMMaxNonCachedPageTableLevels = v.OverrideHostVMPageTableLevels;
  // What the pipes ask for is cut to what the IP parameters allow.
  v.GPUVMEnable = v.GPUVMEnable && v.ip.gpuvm_enable;
  v.HostVMEnable = v.HostVMEnable && v.ip.hostvm_enable;
}

// Loads the complete input set for a calculation from the kept copies. It relies on cache_inputs
// having run, and on the per-state bandwidth tables already in the record, which it reads before
// the fetches.
void dml_mode_support_and_system_configuration(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const dml_pipe_params& p0 = v.cache_pipes[0];

  // Set before dml_fetch_socbb_params, which looks up the current clock state by this number. The
  // record field is unsigned, so the checks below test the signed value in the pipe, where a
  // negative level can still be seen.
  v.VoltageLevel = static_cast<uint32_t>(p0.clks_cfg.voltage);
  // The level indexes per-level rows: one outside the table is bounded.
  if (WARN_ON_ONCE(p0.clks_cfg.voltage < 0 || p0.clks_cfg.voltage >= DML_MAX_STATES))
    v.VoltageLevel = p0.clks_cfg.voltage < 0 ? 0 : DML_MAX_STATES - 1;
  v.ReturnBW = v.ReturnBWPerState[v.VoltageLevel][v.maxMpcComb];
  // A zero entry counts as not filled in, and the first column for the same level is used.
  if (v.ReturnBW == 0.0) v.ReturnBW = v.ReturnBWPerState[v.VoltageLevel][0];
  v.FabricAndDRAMBandwidth = v.FabricAndDRAMBandwidthPerState[v.VoltageLevel];

  dml_fetch_socbb_params(mode_lib);
  dml_fetch_ip_params(mode_lib);
  dml_fetch_pipe_params(mode_lib);

  // These follow the fetches on purpose: dml_fetch_socbb_params also writes DCFCLK and SOCCLK, and
  // the clocks of pipe 0 must win.
  v.DCFCLK = p0.clks_cfg.dcfclk_mhz;
  v.SOCCLK = p0.clks_cfg.socclk_mhz;
  // A pipe that carries no DISPCLK yet gets the limit from the voltage level's row of the clock
  // table.
  if (p0.clks_cfg.dispclk_mhz > 0.0)
    v.DISPCLK = p0.clks_cfg.dispclk_mhz;
  else
    v.DISPCLK = v.soc.clock_limits[v.VoltageLevel].dispclk_mhz;

  // Every plane must come from a cached pipe, and the planes together may
  // use no more pipes than the record holds.
  uint32_t total = 0;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    bool found = false;
    for (uint32_t m = 0; m < DML_MAX_PIPES; ++m) {
      if (v.pipe_plane[m] == k) {
        found = true;
        break;
      }
    }
    WARN_ON_ONCE(k >= DML_MAX_PLANES);
    if (found) {
      total += v.DPPPerPlane[k];
    } else {
      WARN_ON_ONCE(true);
      WARN_ON_ONCE(true);
    }
  }
  WARN_ON_ONCE(total > DML_MAX_PIPES);
}

// Must run once after each fetch of the pipes. fetch_plane restores the undoubled clock; a second
// call without it would double the clock again and would also copy the doubled value to the back
// end.
void dml_pixel_clock_adjustment_for_ptoi(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    v.PixelClockBackEnd[k] = v.PixelClock[k];
    // An interlaced plane at 148.5 MHz ends up with a PixelClock of 297 and a PixelClockBackEnd of
    // 148.5.
    if (v.Interlace[k] && v.ProgressiveToInterlaceUnitInOPP) v.PixelClock[k] = 2 * v.PixelClock[k];
  }
}

// The validation entry. It refreshes the record, runs the project's validate hook and returns the
// voltage level the record then holds. It uses the exact comparison, not the looser one of the
// getters.
uint32_t dml_get_voltage_level(display_mode_lib* mode_lib, const dml_pipe_params* pipes,
                               uint32_t num_pipes) {
  num_pipes = bounded_pipe_count(num_pipes);
  // Tested before the next call, which makes the kept copy equal to the inputs and would hide any
  // change.
  const bool stale = inputs_stale(mode_lib, pipes, num_pipes);
  cache_inputs(mode_lib, pipes, num_pipes);
  // A project without a performance calculation still needs its inputs.
  if (stale && pipes[0].clks_cfg.dppclk_mhz != 0.0 && mode_lib->funcs.recalculate) {
    mode_lib->funcs.recalculate(mode_lib);
  } else {
    // Taken for unchanged inputs, for a first pipe without a DPPCLK and for projects that have no
    // recalculate hook. It loads the inputs alone, so the validate hook finds them in place, and
    // repeats the interlace adjustment because the fetch has just reset the pixel clocks.
    dml_fetch_socbb_params(mode_lib);
    dml_fetch_ip_params(mode_lib);
    dml_fetch_pipe_params(mode_lib);
    dml_pixel_clock_adjustment_for_ptoi(mode_lib);
  }
  if (mode_lib->funcs.validate) mode_lib->funcs.validate(mode_lib);
  return mode_lib->vba.VoltageLevel;
}

dml_getter_hold::dml_getter_hold(display_mode_lib* mode_lib) : lib_(mode_lib) {
  // Holds may nest. The outermost one forgets the pipes of the previous run, so the first getter
  // inside it makes a full comparison even if the caller passes the same array again.
  if (lib_->getter_run.depth++ == 0) {
    lib_->getter_run.pipes = nullptr;
    lib_->getter_run.num_pipes = 0;
  }
}

// The remembered pointer is left in place; at depth zero it is not consulted, and the next
// outermost hold clears it. The library object must outlive the hold.
dml_getter_hold::~dml_getter_hold() { --lib_->getter_run.depth; }

// Called by each getter before it reads a result. Inputs that match the kept copy leave the
// results alone; otherwise the copy is renewed and the calculation runs.
void dml_recalculate_params(display_mode_lib* mode_lib, const dml_pipe_params* pipes,
                            uint32_t num_pipes) {
  num_pipes = bounded_pipe_count(num_pipes);
  dml_getter_run& run = mode_lib->getter_run;
  if (run.depth != 0 && !dml_getters_compare_whole_records) {
    // A held run: the records its first getter checked are still current.
    if (run.pipes == pipes && run.num_pipes == num_pipes) return;
    run.pipes = pipes;
    run.num_pipes = num_pipes;
  }
  if (!getter_inputs_stale(mode_lib, pipes, num_pipes)) {
    // The kept records take the fields passed over, so they hold what a
    // recalculation would have kept.
    for (uint32_t k = 0; k < num_pipes; ++k) {
      // The test has shown all other fields to be equal, so copying the two whole structures
      // changes just those passed over. Without this, the exact test in dml_get_voltage_level
      // would later report a change that the getters had already accepted.
      mode_lib->vba.cache_pipes[k].pipe.dest = pipes[k].pipe.dest;
      mode_lib->vba.cache_pipes[k].clks_cfg = pipes[k].clks_cfg;
    }
    return;
  }
  cache_inputs(mode_lib, pipes, num_pipes);
  run_recalculate(mode_lib);
}

// Defines a getter for a value that belongs to the whole configuration. The expression is
// evaluated after dml_recalculate_params, so it sees results for the inputs passed in, and the
// cast lets integer fields share the same return type.
#define DML_GLOBAL_GETTER_IMPL(name, expr)                                                   \
  double name(display_mode_lib* mode_lib, const dml_pipe_params* pipes, uint32_t num_pipes) { \
    dml_recalculate_params(mode_lib, pipes, num_pipes);                                      \
    const dml_vba_vars& v = mode_lib->vba;                                                   \
    return static_cast<double>(expr);                                                        \
  }

// dml_get_wm_pte_meta_urgent and dml_get_urgent_latency both return UrgentLatency, so a change to
// that field affects both.
DML_GLOBAL_GETTER_IMPL(dml_get_clk_dcf_deepsleep, v.DCFCLKDeepSleep)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_urgent, v.UrgentWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_pte_meta_urgent, v.UrgentLatency)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_writeback_urgent, v.WritebackUrgentWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_stutter_exit, v.StutterExitWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_stutter_enter_exit, v.StutterEnterPlusExitWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_z8_stutter_exit, v.Z8StutterExitWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_z8_stutter_enter_exit, v.Z8StutterEnterPlusExitWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_stutter_efficiency_z8, v.Z8StutterEfficiency)
DML_GLOBAL_GETTER_IMPL(dml_get_stutter_num_bursts_z8, v.Z8NumberOfStutterBurstsPerFrame)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_dram_clock_change, v.DRAMClockChangeWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_wm_writeback_dram_clock_change, v.WritebackDRAMClockChangeWatermark)
DML_GLOBAL_GETTER_IMPL(dml_get_stutter_efficiency, v.StutterEfficiency)
DML_GLOBAL_GETTER_IMPL(dml_get_stutter_efficiency_no_vblank, v.StutterEfficiencyNotIncludingVBlank)
DML_GLOBAL_GETTER_IMPL(dml_get_stutter_period, v.StutterPeriod)
DML_GLOBAL_GETTER_IMPL(dml_get_urgent_latency, v.UrgentLatency)
DML_GLOBAL_GETTER_IMPL(dml_get_urgent_extra_latency, v.UrgentExtraLatency)
DML_GLOBAL_GETTER_IMPL(dml_get_nonurgent_latency, v.NonUrgentLatencyTolerance)
DML_GLOBAL_GETTER_IMPL(dml_get_dram_clock_change_latency, v.MinActiveDRAMClockChangeLatencySupported)
DML_GLOBAL_GETTER_IMPL(dml_get_dispclk_calculated, v.DISPCLK_calculated)
DML_GLOBAL_GETTER_IMPL(dml_get_total_data_read_bw, v.TotalDataReadBandwidth)
DML_GLOBAL_GETTER_IMPL(dml_get_return_bw, v.ReturnBW)
DML_GLOBAL_GETTER_IMPL(dml_get_tcalc, v.TCalc)
DML_GLOBAL_GETTER_IMPL(dml_get_urgent_bw_fraction_nominal, v.FractionOfUrgentBandwidth)
DML_GLOBAL_GETTER_IMPL(dml_get_urgent_bw_fraction_flip, v.FractionOfUrgentBandwidthImmediateFlip)
DML_GLOBAL_GETTER_IMPL(dml_get_total_immediate_flip_bytes, v.TotalImmediateFlipBytes)
#undef DML_GLOBAL_GETTER_IMPL

double dml_get_total_immediate_flip_bw(display_mode_lib* mode_lib, const dml_pipe_params* pipes,
                                       uint32_t num_pipes) {
  dml_recalculate_params(mode_lib, pipes, num_pipes);
  const dml_vba_vars& v = mode_lib->vba;
  double total = 0;
  // Sums over planes, not pipes, so a plane split over two pipes counts once. The second bound
  // keeps the index inside the array whatever the plane count says; with no planes the sum is 0.
  for (uint32_t k = 0; k < v.NumberOfActivePlanes && k < DML_MAX_PLANES; ++k)
    total += v.ImmediateFlipBW[k];
  return total;
}

double dml_get_total_prefetch_bw(display_mode_lib* mode_lib, const dml_pipe_params* pipes,
                                 uint32_t num_pipes) {
  dml_recalculate_params(mode_lib, pipes, num_pipes);
  const dml_vba_vars& v = mode_lib->vba;
  double total = 0;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes && k < DML_MAX_PLANES; ++k)
    total += v.PrefetchBandwidth[k];
  return total;
}

// Defines a getter for one pipe. The results are stored per plane, so which_pipe, an index into
// the caller's array, goes through pipe_plane first, and all pipes of a split plane return the
// same value. which_pipe must be below num_pipes, as the fetch fills the map just for those pipes.
#define DML_PIPE_GETTER_IMPL(name, field)                                                    \
  double name(display_mode_lib* mode_lib, const dml_pipe_params* pipes, uint32_t num_pipes, \
              uint32_t which_pipe) {                                                        \
    dml_recalculate_params(mode_lib, pipes, num_pipes);                                     \
    const dml_vba_vars& v = mode_lib->vba;                                                  \
    return static_cast<double>(v.field[v.pipe_plane[which_pipe]]);                          \
  }

// Several getters share a field, such as those for TimePerVMGroupVBlank with and without the
// _in_us ending. Both return the stored number unchanged, so any conversion to reference clock
// cycles is up to the caller.
DML_PIPE_GETTER_IMPL(dml_get_dsc_delay, DSCDelay)
DML_PIPE_GETTER_IMPL(dml_get_dppclk_calculated, DPPCLK_calculated)
DML_PIPE_GETTER_IMPL(dml_get_dscclk_calculated, DSCCLK_calculated)
DML_PIPE_GETTER_IMPL(dml_get_min_ttu_vblank, MinTTUVBlank)
DML_PIPE_GETTER_IMPL(dml_get_min_ttu_vblank_in_us, MinTTUVBlank)
DML_PIPE_GETTER_IMPL(dml_get_vratio_prefetch_l, VRatioPrefetchY)
DML_PIPE_GETTER_IMPL(dml_get_vratio_prefetch_c, VRatioPrefetchC)
DML_PIPE_GETTER_IMPL(dml_get_dst_x_after_scaler, DSTXAfterScaler)
DML_PIPE_GETTER_IMPL(dml_get_dst_y_after_scaler, DSTYAfterScaler)
DML_PIPE_GETTER_IMPL(dml_get_dst_y_per_vm_vblank, DestinationLinesToRequestVMInVBlank)
DML_PIPE_GETTER_IMPL(dml_get_dst_y_per_row_vblank, DestinationLinesToRequestRowInVBlank)
DML_PIPE_GETTER_IMPL(dml_get_dst_y_prefetch, DestinationLinesForPrefetch)
DML_PIPE_GETTER_IMPL(dml_get_dst_y_per_vm_flip, DestinationLinesToRequestVMInImmediateFlip)
DML_PIPE_GETTER_IMPL(dml_get_dst_y_per_row_flip, DestinationLinesToRequestRowInImmediateFlip)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_group_vblank, TimePerVMGroupVBlank)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_group_flip, TimePerVMGroupFlip)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_req_vblank, TimePerVMRequestVBlank)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_req_flip, TimePerVMRequestFlip)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_group_vblank_in_us, TimePerVMGroupVBlank)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_group_flip_in_us, TimePerVMGroupFlip)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_req_vblank_in_us, TimePerVMRequestVBlank)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_req_flip_in_us, TimePerVMRequestFlip)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_vm_dmdata_in_us, Tdmdl_vm)
DML_PIPE_GETTER_IMPL(dml_get_dmdata_dl_delta_in_us, Tdmdl)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_line_delivery_l_in_us, DisplayPipeLineDeliveryTimeLuma)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_line_delivery_c_in_us, DisplayPipeLineDeliveryTimeChroma)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_line_delivery_pre_l_in_us,
                     DisplayPipeLineDeliveryTimeLumaPrefetch)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_line_delivery_pre_c_in_us,
                     DisplayPipeLineDeliveryTimeChromaPrefetch)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_req_delivery_l_in_us, DisplayPipeRequestDeliveryTimeLuma)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_req_delivery_c_in_us, DisplayPipeRequestDeliveryTimeChroma)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_req_delivery_pre_l_in_us,
                     DisplayPipeRequestDeliveryTimeLumaPrefetch)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_req_delivery_pre_c_in_us,
                     DisplayPipeRequestDeliveryTimeChromaPrefetch)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_cursor_req_delivery_in_us, CursorRequestDeliveryTime)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_cursor_req_delivery_pre_in_us,
                     CursorRequestDeliveryTimePrefetch)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_meta_chunk_nom_l_in_us, TimePerMetaChunkNominal)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_meta_chunk_nom_c_in_us, TimePerChromaMetaChunkNominal)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_meta_chunk_vblank_l_in_us, TimePerMetaChunkVBlank)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_meta_chunk_vblank_c_in_us, TimePerChromaMetaChunkVBlank)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_meta_chunk_flip_l_in_us, TimePerMetaChunkFlip)
DML_PIPE_GETTER_IMPL(dml_get_refcyc_per_meta_chunk_flip_c_in_us, TimePerChromaMetaChunkFlip)
DML_PIPE_GETTER_IMPL(dml_get_vstartup, VStartup)
DML_PIPE_GETTER_IMPL(dml_get_vupdate_offset, VUpdateOffsetPix)
DML_PIPE_GETTER_IMPL(dml_get_vupdate_width, VUpdateWidthPix)
DML_PIPE_GETTER_IMPL(dml_get_vready_offset, VReadyOffsetPix)
DML_PIPE_GETTER_IMPL(dml_get_vready_at_or_after_vsync, VREADY_AT_OR_AFTER_VSYNC)
DML_PIPE_GETTER_IMPL(dml_get_min_dst_y_next_start, MIN_DST_Y_NEXT_START)
#undef DML_PIPE_GETTER_IMPL

bool dml_calculate_256b_block_sizes(int32_t source_format, int32_t surface_tiling,
                                    uint32_t bytes_per_pixel_y, uint32_t bytes_per_pixel_c,
                                    uint32_t* block_height_y, uint32_t* block_width_y,
                                    uint32_t* block_height_c, uint32_t* block_width_c) {
  // Finds the width and height in pixels of a 256-byte block: the format and tiling fix the
  // height, and the width is what remains of the 256 bytes. The byte counts are divisors and must
  // not be zero for a plane that the format has. The result is true in all cases.
  const bool linear = surface_tiling == 0;
  if (source_format == DML_SRC_444_16 || source_format == DML_SRC_444_32 ||
      source_format == DML_SRC_444_64 || source_format == DML_SRC_444_8) {
    // Formats with a single plane. At 4 bytes per pixel a tiled block is 8 high and 256 / 4 / 8 =
    // 8 wide, and a linear one is 1 high and 64 wide. The chroma size is set to 0 and
    // bytes_per_pixel_c is not read, so it may be 0 here.
    if (linear)
      *block_height_y = 1;
    else if (source_format == DML_SRC_444_64)
      *block_height_y = 4;
    else if (source_format == DML_SRC_444_8)
      *block_height_y = 16;
    else
      *block_height_y = 8;
    *block_width_y = 256 / bytes_per_pixel_y / *block_height_y;
    *block_height_c = 0;
    *block_width_c = 0;
  } else {
    // Formats with separate chroma. For tiled DML_SRC_420_8 with 1 luma byte and 2 chroma bytes
    // per pixel, luma is 16 high and 256 / 1 / 16 = 16 wide, and chroma is 8 high and 256 / 2 / 8
    // = 16 wide.
    if (linear) {
      *block_height_y = 1;
      *block_height_c = 1;
    } else {
      *block_height_y = source_format == DML_SRC_420_8 ? 16 : 8;
      *block_height_c = 8;
    }
    *block_width_y = 256 / bytes_per_pixel_y / *block_height_y;
    *block_width_c = 256 / bytes_per_pixel_c / *block_height_c;
  }
  return true;
}

bool dml_calculate_min_and_max_prefetch_mode(int32_t policy, uint32_t* min_prefetch_mode,
                                             uint32_t* max_prefetch_mode) {
  // Turns the policy into an inclusive range of prefetch modes. The return value reports an
  // unknown policy: it is false for 0 to 3 and true otherwise, and in that case the outputs still
  // hold the widest range, 0 to 2.
  switch (policy) {
    case 0: *min_prefetch_mode = 0; *max_prefetch_mode = 2; return false;
    case 1: *min_prefetch_mode = 0; *max_prefetch_mode = 0; return false;
    case 2: *min_prefetch_mode = 1; *max_prefetch_mode = 1; return false;
    case 3: *min_prefetch_mode = 2; *max_prefetch_mode = 2; return false;
    default: *min_prefetch_mode = 0; *max_prefetch_mode = 2; return true;
  }
}

namespace {

double ceil_whole(double x) { return dcn_bw_ceil_to_granularity(static_cast<float>(x), 1); }
// Compares in float as well, so the larger value comes back with float precision.
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }

}  // namespace

// Finds the lowest DISPCLK that writeback needs, as the pixel clock times the most demanding of
// three loads (horizontal taps, line work and line width), plus a margin of 1 percent. Both ratios
// and htotal are divisors and must not be zero.
double dml_calculate_writeback_dispclk(int32_t wb_pixel_format, double pixel_clock,
                                       double wb_hratio, double wb_vratio, uint32_t wb_htaps_luma,
                                       uint32_t wb_vtaps_luma, uint32_t wb_htaps_chroma,
                                       uint32_t wb_vtaps_chroma, double wb_dst_width,
                                       uint32_t htotal, uint32_t wb_chroma_line_buffer_width) {
  // The number of source lines needed for each output line, rounded up: a vertical ratio of 0.5
  // gives 2.
  const double r = ceil_whole(1.0 / wb_vratio);
  const double q = ceil_whole(wb_dst_width / 4.0);
  const double luma_line = (wb_vtaps_luma * r * q + q) / htotal +
                           r * (ceil_whole(wb_vtaps_luma / 4.0) + 4) / htotal;
  const double luma_width = r * wb_dst_width / htotal;
  const double luma_tap = ceil_whole(wb_htaps_luma / 4.0) / wb_hratio;
  // With both ratios 0.5, 4 taps each way, a width of 1920 and an htotal of 2200, the tap term is
  // 1 / 0.5 = 2, the line term about 1.97 and the width term about 1.75. The taps decide, and a
  // 148.5 MHz pixel clock gives 1.01 * 148.5 * 2 = 299.97 MHz.
  const double luma_clk = 1.01 * pixel_clock * max2(luma_tap, max2(luma_line, luma_width));
  // For this format the chroma terms do not count, and the chroma arguments are not read.
  if (wb_pixel_format == 1) return luma_clk;

  // The same three loads for chroma at half the width and height, hence the doubled ratios: a
  // vertical ratio of 0.5 needs 1 source line per output line here, where luma needs 2.
  const double rc = ceil_whole(1.0 / (2 * wb_vratio));
  const double chroma_line =
      (wb_vtaps_chroma * rc * ceil_whole(wb_dst_width / 4.0) +
       ceil_whole(wb_dst_width / 2.0 / wb_chroma_line_buffer_width)) / htotal +
      rc * (ceil_whole(wb_vtaps_chroma / 4.0) + 4) / htotal;
  const double chroma_width = rc * wb_dst_width / 2.0 / htotal;
  const double chroma_tap = ceil_whole(wb_htaps_chroma / 2.0) / (2 * wb_hratio);
  const double chroma_clk =
      1.01 * pixel_clock * max2(chroma_tap, max2(chroma_line, chroma_width));
  // Luma and chroma are served by the same clock, so the higher demand decides.
  return max2(luma_clk, chroma_clk);
}

void dml_read_watermark_set(display_mode_lib* lib, const dml_pipe_params* pipes, uint32_t n, dcn_watermarks* wm,
                            bool with_urgent_latency) {
  // Lets the getters below share one comparison of the inputs, and at most one recalculation. This
  // holds because lib, pipes and n are the same in each call.
  const dml_getter_hold hold(lib);
  wm->urgent_ns = dml_to_u32(dml_get_wm_urgent(lib, pipes, n) * 1000);
  wm->cstate_enter_plus_exit_ns = dml_to_u32(dml_get_wm_stutter_enter_exit(lib, pipes, n) * 1000);
  wm->cstate_exit_ns = dml_to_u32(dml_get_wm_stutter_exit(lib, pipes, n) * 1000);
  wm->pstate_change_ns = dml_to_u32(dml_get_wm_dram_clock_change(lib, pipes, n) * 1000);
  wm->pte_meta_urgent_ns = dml_to_u32(dml_get_wm_pte_meta_urgent(lib, pipes, n) * 1000);
  // The two bandwidth fractions are stored in thousandths, so 0.85 becomes 850; for the watermarks
  // the same factor turns microseconds into nanoseconds.
  wm->frac_urg_bw_nom = dml_to_u32(dml_get_urgent_bw_fraction_nominal(lib, pipes, n) * 1000);
  wm->frac_urg_bw_flip = dml_to_u32(dml_get_urgent_bw_fraction_flip(lib, pipes, n) * 1000);
  // Without the flag the field is not written and keeps what the caller had there.
  if (with_urgent_latency)
    wm->urgent_latency_ns = static_cast<int32_t>(dml_to_u32(dml_get_urgent_latency(lib, pipes, n) * 1000));
}

}  // namespace orv
