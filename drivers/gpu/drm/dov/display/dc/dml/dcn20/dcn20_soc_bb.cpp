// The DCN 2.0 display engine as the mode library sees it: the Ziza 10 and
// Ziza 14 IP parameters, the Ziza 10, 12 and 14 SoC bounding boxes, and the
// adjustments the pool construct makes to a box before the library copies
// it (the SMU's memory-clock states, its maximum clocks and the Display
// Core's latency overrides), and the watermark ranges the SMU then gets.  Floating-point file: the adjustments run inside the FPU
// sections of the pool construct.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr dml_ip_params ip_common() {
  dml_ip_params ip{};
  ip.gpuvm_max_page_table_levels = 4;
  ip.hostvm_max_page_table_levels = 4;
  ip.max_inter_dcn_tile_repeaters = 8;
  ip.odm_capable = 1;
  ip.rob_buffer_size_kbytes = 168;
  ip.det_buffer_size_kbytes = 164;
  ip.dpte_buffer_size_in_pte_reqs_luma = 84;
  ip.dpp_output_buffer_pixels = 2560;
  ip.opp_output_buffer_lines = 1;
  ip.pixel_chunk_size_kbytes = 8;
  ip.pte_chunk_size_kbytes = 2;
  ip.meta_chunk_size_kbytes = 2;
  ip.writeback_chunk_size_kbytes = 2;
  ip.line_buffer_size_bits = 789504;
  ip.max_line_buffer_lines = 12;
  ip.writeback_luma_buffer_size_kbytes = 12;
  ip.writeback_chroma_buffer_size_kbytes = 8;
  ip.writeback_chroma_line_buffer_width_pixels = 4;
  ip.writeback_max_hscl_ratio = 1.0;
  ip.writeback_max_vscl_ratio = 1.0;
  ip.writeback_min_hscl_ratio = 1.0;
  ip.writeback_min_vscl_ratio = 1.0;
  ip.writeback_max_hscl_taps = 12;
  ip.writeback_max_vscl_taps = 12;
  ip.writeback_line_buffer_chroma_buffer_size = 14643;
  ip.cursor_chunk_size = 2;
  ip.cursor_buffer_size = 8;
  ip.max_num_wb = 1;
  ip.max_dchub_pscl_bw_pix_per_clk = 4;
  ip.max_pscl_lb_bw_pix_per_clk = 2;
  ip.max_lb_vscl_bw_pix_per_clk = 4;
  ip.max_vscl_hscl_bw_pix_per_clk = 4;
  ip.max_hscl_ratio = 8.0;
  ip.max_vscl_ratio = 8.0;
  ip.hscl_mults = 4;
  ip.vscl_mults = 4;
  ip.max_hscl_taps = 8;
  ip.max_vscl_taps = 8;
  ip.xfc_supported = 1;
  ip.dispclk_ramp_margin_percent = 1.0;
  ip.xfc_fill_bw_overhead_percent = 10.0;
  ip.underscan_factor = 1.1;
  ip.min_vblank_lines = 32;
  ip.dppclk_delay_subtotal = 77;
  ip.dispclk_delay_subtotal = 87;
  ip.dcfclk_cstate_latency = 10.0;
  ip.dppclk_delay_scl = 50;
  ip.dppclk_delay_scl_lb_only = 16;
  ip.dppclk_delay_cnvc_formatter = 8;
  ip.dppclk_delay_cnvc_cursor = 6;
  ip.dcc_supported = 1;
  ip.number_of_cursors = 1;
  return ip;
}

constexpr dml_ip_params ip_ziza10() {
  dml_ip_params ip = ip_common();
  ip.pte_group_size_bytes = 2048;
  ip.num_dsc = 6;
  ip.pde_proc_buffer_size_64k_reqs = 48;
  ip.pte_enable = false;
  ip.max_page_table_levels = 0;
  ip.max_num_dpp = 6;
  ip.max_num_otg = 6;
  return ip;
}

constexpr dml_ip_params ip_ziza14() {
  dml_ip_params ip = ip_common();
  ip.pte_group_size_bytes = 0;
  ip.num_dsc = 5;
  ip.dpte_buffer_size_in_pte_reqs_chroma = 42;
  ip.pde_proc_buffer_size_64k_reqs = 0;
  ip.pte_enable = true;
  ip.max_page_table_levels = 4;
  ip.max_num_dpp = 5;
  ip.max_num_otg = 5;
  return ip;
}

// dscclk, dcfclk, socclk, dram, fabric, dispclk, phyclk, dppclk per state;
// state 5 repeats state 4 as the state after the last.
constexpr double kStates[6][8] = {
    {171, 560, 560, 8960, 560, 513, 540, 513},
    {214, 694, 694, 11104, 694, 642, 600, 642},
    {245, 875, 875, 14000, 875, 734, 810, 734},
    {367, 1000, 1000, 16000, 1000, 1100, 810, 1100},
    {428, 1200, 1200, 16000, 1200, 1284, 810, 1284},
    {428, 1200, 1200, 16000, 1200, 1284, 810, 1284},
};

constexpr dml_soc_bounding_box soc_common() {
  dml_soc_bounding_box bb{};
  for (int i = 0; i < 6; ++i) {
    dml_voltage_state& s = bb.clock_limits[i];
    s.state = i;
    s.dscclk_mhz = kStates[i][0];
    s.dcfclk_mhz = kStates[i][1];
    s.socclk_mhz = kStates[i][2];
    s.dram_speed_mts = kStates[i][3];
    s.fabricclk_mhz = kStates[i][4];
    s.dispclk_mhz = kStates[i][5];
    s.phyclk_mhz = kStates[i][6];
    s.dppclk_mhz = kStates[i][7];
  }
  bb.num_states = 5;
  bb.urgent_latency_us = 4.0;
  bb.urgent_latency_pixel_data_only_us = 4.0;
  bb.urgent_latency_pixel_mixed_with_vm_data_us = 4.0;
  bb.urgent_latency_vm_data_only_us = 4.0;
  bb.writeback_latency_us = 12.0;
  bb.ideal_dram_bw_after_urgent_percent = 40.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_only = 40.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm = 40.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_vm_only = 40.0;
  bb.max_avg_sdp_bw_use_normal_percent = 40.0;
  bb.max_avg_dram_bw_use_normal_percent = 40.0;
  bb.max_request_size_bytes = 256;
  bb.downspread_percent = 0.38;
  bb.dram_page_open_time_ns = 50.0;
  bb.dram_rw_turnaround_time_ns = 17.5;
  bb.dram_return_buffer_per_channel_bytes = 8192.0;
  bb.dram_channel_width_bytes = 2.0;
  bb.fabric_datapath_to_dcn_data_return_bytes = 64.0;
  bb.dcn_downspread_percent = 0.5;
  bb.dispclk_dppclk_vco_speed_mhz = 3850.0;
  bb.urgent_out_of_order_return_per_channel_pixel_only_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_vm_only_bytes = 4096;
  bb.round_trip_ping_latency_dcfclk_cycles = 131;
  bb.urgent_out_of_order_return_per_channel_bytes = 256;
  bb.channel_interleave_bytes = 256;
  bb.num_banks = 8;
  bb.vmm_page_size_bytes = 4096;
  bb.dram_clock_change_latency_us = 404.0;
  bb.dummy_pstate_latency_us = 5.0;
  bb.writeback_dram_clock_change_latency_us = 23.0;
  bb.return_bus_width_bytes = 64;
  bb.xfc_bus_transport_time_us = 20.0;
  bb.xfc_xbuf_latency_tolerance_us = 4.0;
  return bb;
}

constexpr dml_soc_bounding_box soc_ziza10() {
  dml_soc_bounding_box bb = soc_common();
  bb.sr_exit_time_us = 8.6;
  bb.sr_enter_plus_exit_time_us = 10.9;
  bb.num_chans = 16;
  return bb;
}

// Ziza 12 shares the Ziza 10 engine and memory system: its box takes the
// Ziza 10 latencies, bandwidth factors and channels, but no clock states;
// those come from the SMU at pool construction.
constexpr dml_soc_bounding_box soc_ziza12() {
  dml_soc_bounding_box bb = soc_ziza10();
  for (dml_voltage_state& s : bb.clock_limits) s = dml_voltage_state{};
  bb.num_states = 0;
  return bb;
}

constexpr dml_soc_bounding_box soc_ziza14() {
  dml_soc_bounding_box bb = soc_common();
  bb.sr_exit_time_us = 11.6;
  bb.sr_enter_plus_exit_time_us = 13.9;
  bb.num_chans = 8;
  return bb;
}

// Lowers *value to cap when it is above it and the SMU gave the clock.
void cap_clock(double* value, u32 cap_mhz, u32 smu_khz) {
  if (smu_khz != 0 && *value > cap_mhz) *value = cap_mhz;
}

bool same_clocks(const dml_voltage_state& a, const dml_voltage_state& b) {
  return a.dispclk_mhz == b.dispclk_mhz && a.dcfclk_mhz == b.dcfclk_mhz && a.dppclk_mhz == b.dppclk_mhz &&
         a.dram_speed_mts == b.dram_speed_mts && a.dscclk_mhz == b.dscclk_mhz &&
         a.fabricclk_mhz == b.fabricclk_mhz && a.phyclk_mhz == b.phyclk_mhz && a.socclk_mhz == b.socclk_mhz;
}

// Replaces *value by override_ns / 1000 when the override is set and differs
// from the value in whole nanoseconds.
void apply_override(double* value_us, int override_ns) {
  const int value_ns = static_cast<int>(static_cast<long long>(*value_us * 1000));
  if (override_ns != 0 && override_ns != value_ns) *value_us = override_ns / 1000.0;
}

}  // namespace

constinit dml_ip_params dcn20_ip_ziza10 = ip_ziza10();
constinit dml_ip_params dcn20_ip_ziza14 = ip_ziza14();
constinit dml_soc_bounding_box dcn20_soc_ziza10 = soc_ziza10();
constinit dml_soc_bounding_box dcn20_soc_ziza14 = soc_ziza14();
constinit dml_soc_bounding_box dcn20_soc_ziza12 = soc_ziza12();

void dcn20_cap_soc_clocks(dml_soc_bounding_box* bb, pp_smu_nv_clock_table max_clocks) {
  if (!bb || bb->num_states == 0) return;
  // Never past the rows the box has (the last one is the state after the last).
  const u32 num_states = bb->num_states < DML_MAX_STATES ? bb->num_states : DML_MAX_STATES - 1;

  const u32 dcf = max_clocks.dcfClockInKhz / 1000;
  const u32 mem = max_clocks.uClockInKhz / 1000 * 16;
  const u32 fabric = max_clocks.fabricClockInKhz / 1000;
  const u32 disp = max_clocks.displayClockInKhz / 1000;
  const u32 dpp = max_clocks.dppClockInKhz / 1000;
  const u32 phy = max_clocks.phyClockInKhz / 1000;
  const u32 soc = max_clocks.socClockInKhz / 1000;
  const u32 dsc = max_clocks.dscClockInKhz / 1000;

  for (u32 i = 0; i < num_states; ++i) {
    dml_voltage_state& s = bb->clock_limits[i];
    cap_clock(&s.dcfclk_mhz, dcf, max_clocks.dcfClockInKhz);
    cap_clock(&s.dram_speed_mts, mem, max_clocks.uClockInKhz);
    cap_clock(&s.fabricclk_mhz, fabric, max_clocks.fabricClockInKhz);
    cap_clock(&s.dispclk_mhz, disp, max_clocks.displayClockInKhz);
    cap_clock(&s.dppclk_mhz, dpp, max_clocks.dppClockInKhz);
    cap_clock(&s.phyclk_mhz, phy, max_clocks.phyClockInKhz);
    cap_clock(&s.socclk_mhz, soc, max_clocks.socClockInKhz);
    cap_clock(&s.dscclk_mhz, dsc, max_clocks.dscClockInKhz);
  }

  // States that the caps made equal to the one below them are dropped from
  // the top; states 1 and 0 are never compared.
  if (num_states >= 3) {
    for (u32 i = num_states - 1; i > 1; --i)
      if (same_clocks(bb->clock_limits[i], bb->clock_limits[i - 1])) bb->num_states--;
  }
}

void dcn20_update_bounding_box_overrides(const dc* dc, dml_soc_bounding_box* bb) {
  if (!dc || !bb) return;
  const dc_bounding_box_overrides& o = dc->bb_overrides;
  apply_override(&bb->sr_exit_time_us, o.sr_exit_time_ns);
  apply_override(&bb->sr_enter_plus_exit_time_us, o.sr_enter_plus_exit_time_ns);
  apply_override(&bb->urgent_latency_us, o.urgent_latency_ns);
  apply_override(&bb->dram_clock_change_latency_us, o.dram_clock_change_latency_ns);
  apply_override(&bb->dummy_pstate_latency_us, o.dummy_clock_change_latency_ns);
}

namespace {

// The clock state of every memory clock the SMU reports: the fabric runs
// at 1080 MHz per GHz of memory clock, never below the chip's minimum DCF
// clock, and bounds the SoC and DCF clocks.
dml_voltage_state state_for_uclk(u32 index, u32 uclk_khz, const pp_smu_nv_clock_table& c, u32 min_dcfclk_mhz) {
  dml_voltage_state s{};
  s.state = static_cast<int32_t>(index);
  s.dram_speed_mts = static_cast<double>(uclk_khz * 16 / 1000);
  u32 fabric = static_cast<u32>(static_cast<u64>(uclk_khz) * 1080 / 1000000);
  if (fabric < min_dcfclk_mhz) fabric = min_dcfclk_mhz;
  s.fabricclk_mhz = fabric;
  const u32 soc = c.socClockInKhz / 1000, dcf = c.dcfClockInKhz / 1000;
  s.socclk_mhz = fabric < soc ? fabric : soc;
  s.dcfclk_mhz = fabric < dcf ? fabric : dcf;
  s.dispclk_mhz = c.displayClockInKhz / 1000;
  s.dppclk_mhz = c.displayClockInKhz / 1000;
  s.dscclk_mhz = c.displayClockInKhz / 3000;
  s.phyclk_mhz = c.phyClockInKhz / 1000;
  return s;
}

pp_smu_wm_set_range make_range(u8 inst, u16 min_fill, u16 max_fill) {
  pp_smu_wm_set_range r{};
  r.wm_inst = inst;
  r.wm_type = 0;
  r.min_fill_clk_mhz = min_fill;
  r.max_fill_clk_mhz = max_fill;
  r.min_drain_clk_mhz = 0;
  r.max_drain_clk_mhz = 0xFFFF;
  return r;
}

// A memory speed in MT/s as the MHz of a 16-bit range bound.
u16 fill_mhz(double dram_speed_mts) {
  const double mhz = dram_speed_mts / 16;
  return mhz >= 0xFFFF ? 0xFFFF : mhz <= 0 ? 0 : static_cast<u16>(mhz);
}

}  // namespace

void dcn20_update_bounding_box(dc* dc, dml_soc_bounding_box* bb, pp_smu_nv_clock_table* max_clocks,
                               unsigned int* uclk_states, unsigned int num_states) {
  if (!dc || !bb || !max_clocks || !uclk_states || num_states == 0) return;
  // The count comes from the SMU: never more states than the box holds
  // beside its state after the last.
  constexpr unsigned int kMaxSmuStates = 8;
  if (num_states > kMaxSmuStates) num_states = kMaxSmuStates;

  u32 min_dcfclk = 506;
  if (dc->bb_overrides.min_dcfclk_mhz > 0)
    min_dcfclk = static_cast<u32>(dc->bb_overrides.min_dcfclk_mhz);
  else if (dc->ctx && dcn20_chip_of(dc->ctx->asic_id.hw_internal_rev) == DCN20_ZIZA12)
    min_dcfclk = 310;

  dml_voltage_state states[DML_MAX_STATES];
  memset(states, 0, sizeof(states));
  for (unsigned int i = 0; i < num_states; ++i) states[i] = state_for_uclk(i, uclk_states[i], *max_clocks, min_dcfclk);

  dml_voltage_state& last = states[num_states - 1];
  last.socclk_mhz = max_clocks->socClockInKhz / 1000;
  last.fabricclk_mhz = max_clocks->socClockInKhz / 1000;
  last.dcfclk_mhz = max_clocks->dcfClockInKhz / 1000;

  memcpy(bb->clock_limits, states, sizeof(states));
  bb->num_states = num_states;
  bb->clock_limits[num_states] = bb->clock_limits[num_states - 1];
  bb->clock_limits[num_states].state = static_cast<int32_t>(num_states);
}

void dcn20_update_bounding_box_guarded(dc* dc, dml_soc_bounding_box* bb, pp_smu_nv_clock_table* max_clocks,
                                       unsigned int* uclk_states, unsigned int num_states) {
  if (num_states == 0) return;
  dcn20_update_bounding_box(dc, bb, max_clocks, uclk_states, num_states);
}

void dcn20_init_soc_bounding_box_fp(dc* dc, pp_smu_funcs* pp_smu, dml_soc_bounding_box* bb) {
  if (!pp_smu) return;
  pp_smu_funcs_v2& f = pp_smu->v2;
  pp_smu_nv_clock_table max_clocks;
  memset(&max_clocks, 0, sizeof(max_clocks));
  unsigned int uclk_states[8];
  memset(uclk_states, 0, sizeof(uclk_states));
  unsigned int num_states = 0;
  bool states_ok = false;

  if (f.get_uclk_dpm_states) states_ok = f.get_uclk_dpm_states(&f.pp_smu, uclk_states, &num_states) == PP_SMU_RESULT_OK;
  if (!f.get_max_sustainable_clocks) return;
  const bool clocks_ok = f.get_max_sustainable_clocks(&f.pp_smu, &max_clocks) == PP_SMU_RESULT_OK;
  // The DCF clock stays below the SoC clock; an SoC clock the SMU left at
  // 0 (below 1 MHz) would wrap the subtraction, so it changes nothing.
  if (max_clocks.dcfClockInKhz >= max_clocks.socClockInKhz && max_clocks.socClockInKhz >= 1000)
    max_clocks.dcfClockInKhz = max_clocks.socClockInKhz - 1000;

  if (clocks_ok && states_ok && num_states != 0)
    dcn20_update_bounding_box(dc, bb, &max_clocks, uclk_states, num_states);
  else if (clocks_ok)
    dcn20_cap_soc_clocks(bb, max_clocks);
}

void dcn20_build_wm_range_sets(const dml_soc_bounding_box* bb, pp_smu_wm_range_sets* ranges) {
  if (!bb || !ranges) return;
  const u32 n = bb->num_states < static_cast<u32>(DML_MAX_STATES) ? bb->num_states : DML_MAX_STATES;
  if (n == 1) {
    ranges->reader_wm_sets[0] = make_range(0, 0, 0xFFFF);
    ranges->num_reader_wm_sets = 1;
  } else if (n > 1) {
    u32 i = 0;
    for (; i < 4 && i < n; ++i) {
      const u16 min_fill = i == 0 ? 0 : static_cast<u16>(fill_mhz(bb->clock_limits[i - 1].dram_speed_mts) + 1);
      ranges->reader_wm_sets[i] = make_range(static_cast<u8>(i), min_fill, fill_mhz(bb->clock_limits[i].dram_speed_mts));
    }
    ranges->num_reader_wm_sets = i;
    ranges->reader_wm_sets[0].min_fill_clk_mhz = 0;
    ranges->reader_wm_sets[i - 1].max_fill_clk_mhz = 0xFFFF;
  }
  ranges->num_writer_wm_sets = 1;
  ranges->writer_wm_sets[0] = make_range(0, 0, 0xFFFF);
}

}  // namespace orv
