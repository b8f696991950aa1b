// The DCN 1.0 bandwidth calculation: its one flat working record (inputs
// from the validation state and the two parameter records of dc, then the
// results of each stage in turn), the code values stored in its code
// fields, and the stages.  Everything here is single-precision floating
// point and runs inside an FPU section (dc_fpu_begin/dc_fpu_end).
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Declarations suffice here because the prototypes below take these types by pointer; code that
// looks inside one needs its full definition.
struct dc;
struct dc_state;
struct pipe_ctx;
struct dc_clocks;

// Code values of the record's code fields.
enum dcn_bw_defs : int {
  // Numbering starts at 6, so a code field still zero from the clearing matches no enumerator. Yes
  // is 6 and no is 13, both non-zero: a field holding either must be compared with dcn_bw_yes,
  // because a plain truth test would accept dcn_bw_no as well.
  dcn_bw_yes = 6,
  dcn_bw_hor = 7,
  dcn_bw_vert = 8,
  dcn_bw_override = 9,  // taps come from the scaler
  dcn_bw_rgb_sub_64 = 10,
  dcn_bw_rgb_sub_32 = 11,
  dcn_bw_rgb_sub_16 = 12,
  dcn_bw_no = 13,
  // The swizzle codes are not one run: they take 14 to 21, 23 to 27, and 33 to 34, with
  // dcn_bw_yuv420_sub_8 at 22 in between. Test them by name, since a range check from 14 to 27
  // would let in the pixel format and miss the last two.
  dcn_bw_sw_linear = 14,
  dcn_bw_sw_4_kb_d = 15,
  dcn_bw_sw_4_kb_d_x = 16,
  dcn_bw_sw_64_kb_d = 17,
  dcn_bw_sw_64_kb_d_t = 18,
  dcn_bw_sw_64_kb_d_x = 19,
  dcn_bw_sw_var_d = 20,
  dcn_bw_sw_var_d_x = 21,
  dcn_bw_yuv420_sub_8 = 22,
  dcn_bw_sw_4_kb_s = 23,
  dcn_bw_sw_4_kb_s_x = 24,
  dcn_bw_sw_64_kb_s = 25,
  dcn_bw_sw_64_kb_s_t = 26,
  dcn_bw_sw_64_kb_s_x = 27,
  dcn_bw_writeback = 28,
  dcn_bw_444 = 29,
  dcn_bw_dp = 30,
  dcn_bw_420 = 31,
  dcn_bw_hdmi = 32,
  dcn_bw_sw_var_s = 33,
  dcn_bw_sw_var_s_x = 34,
  dcn_bw_yuv420_sub_10 = 35,
  dcn_bw_supported_in_v_active = 36,
  dcn_bw_supported_in_v_blank = 37,
  dcn_bw_not_supported = 38,
  dcn_bw_na = 39,
  dcn_bw_encoder_8bpc = 40,
  dcn_bw_encoder_10bpc = 41,
  dcn_bw_encoder_12bpc = 42,
  dcn_bw_encoder_16bpc = 43,
};

// State indices run from 0 to 5, one more than the voltage levels 0 to 4 that
// dcn_bw_max_voltage_level_for_asic can return.
constexpr int kDcnCalcStates = 6;
constexpr int kDcnCalcRatios = 2;
// Bounds every per-plane array, so a plane number k must lie between 0 and 5. Nothing in the array
// types checks this, and a larger k would run into neighbouring data.
constexpr int kDcnCalcPlanes = 6;

// These shorthands exist just for the record and are undefined right after it, so the short names
// do not reach code that includes this header.
#define DCN_S float
#define DCN_P(n) float n[kDcnCalcPlanes]
#define DCN_ST(n) float n[kDcnCalcStates]
#define DCN_SR(n) float n[kDcnCalcStates][kDcnCalcRatios]
// Index order is state, ratio, plane. One such array holds 6 * 2 * 6 = 72 floats, or 288 bytes,
// and the record has eleven of them, 3168 bytes before anything else is counted. That is a lot for
// a kernel stack, so keep passing the record by pointer.
#define DCN_SRP(n) float n[kDcnCalcStates][kDcnCalcRatios][kDcnCalcPlanes]

// The working record; cleared at the start of every validation.
struct dcn_calc_vars {
  // Inputs.
  DCN_ST(state_dispclk_limit);
  DCN_ST(state_dppclk_limit);
  DCN_ST(state_dcfclk);
  DCN_ST(state_phyclk_limit);
  DCN_ST(state_bandwidth);
  DCN_S self_refresh_exit_us;
  DCN_S self_refresh_enter_exit_us;
  DCN_S dram_change_latency_us;
  DCN_S urgent_wait_us;
  DCN_S writeback_wait_us;
  DCN_S usable_bandwidth_percent;
  DCN_S soc_clock_mhz;
  DCN_S round_trip_cycles;
  DCN_S out_of_order_bytes_per_channel;
  DCN_S dram_channels;
  // Bytes per clock times a clock in MHz gives megabytes per second: 64 bytes at 1000 MHz is 64000
  // MB/s.
  DCN_S return_bytes_per_clock;
  DCN_S reorder_buffer_kb;
  // Sizes ending in _kb stand beside plain byte counts such as out_of_order_bytes_per_channel, so
  // convert before combining them.
  DCN_S det_kb;
  DCN_S pixel_chunk_kb;
  DCN_S pte_chunk_kb;
  DCN_S meta_chunk_kb;
  int half_dispclk_for_two_dpp;
  int dp_output_single_byte;
  DCN_S line_buffer_bits;
  DCN_S line_buffer_max_lines;
  DCN_S writeback_luma_kb;
  DCN_S writeback_chroma_kb;
  DCN_S dpp_count_limit;
  DCN_S writeback_count_limit;
  DCN_S hub_to_scaler_pixels_per_clock;
  DCN_S scaler_to_lb_pixels_per_clock;
  DCN_S h_ratio_limit;
  DCN_S v_ratio_limit;
  DCN_S h_taps_limit;
  DCN_S v_taps_limit;
  DCN_S underscan_scale;
  DCN_S pte_buffer_requests;
  DCN_S dispclk_ramp_margin_percent;
  DCN_S downspread_percent;
  DCN_S tile_repeaters;
  int vstartup_may_exceed_vblank;
  int independent_420_swath_heights;
  DCN_P(viewport_width);
  DCN_P(htotal);
  DCN_P(vtotal);
  DCN_P(vsync_plus_back_porch);
  DCN_P(vactive);
  // With the clock in MHz, pixels divided by it come out directly in microseconds, the unit of the
  // latency fields. A line with htotal 2200 at 148.5 MHz lasts 2200 / 148.5, about 14.8 us.
  DCN_P(pixel_clock_mhz);
  DCN_P(viewport_height);
  int dcc_on[kDcnCalcPlanes];
  int scan_direction[kDcnCalcPlanes];
  DCN_P(lb_bits_per_pixel);
  int pixel_format_code[kDcnCalcPlanes];
  int surface_mode_code[kDcnCalcPlanes];
  int output_encoding[kDcnCalcPlanes];
  int output_bpc_code[kDcnCalcPlanes];
  int output_kind[kDcnCalcPlanes];
  DCN_P(dest_width);
  DCN_P(dest_height);
  // This array and interlaced are float, unlike the int dcc_on. Small whole numbers, the enum
  // codes among them, are exact in single precision, so comparing them for equality still works.
  DCN_P(underscanned);
  DCN_P(interlaced);
  DCN_P(scaler_h_taps);
  DCN_P(scaler_v_taps);
  DCN_P(scaler_h_taps_c);
  DCN_P(scaler_v_taps_c);
  int page_tables_on;
  // When this holds dcn_bw_override, the scaler tap arrays above must be filled before
  // dcn_bw_calc_scaling_and_taps runs.
  int taps_source;
  int lowest_level_allowed;
  // Must not exceed kDcnCalcPlanes. The planes in use are numbered from 0 to plane_count - 1.
  int plane_count;
  int independent_hv_ratio;

  // Scaling, taps and display pipe configuration.
  DCN_P(h_scale);
  DCN_P(v_scale);
  DCN_P(h_taps);
  DCN_P(v_taps);
  DCN_P(h_taps_c);
  DCN_P(v_taps_c);
  int clock_ratio;
  DCN_P(dpps);
  DCN_P(swath_lines_y);
  DCN_P(swath_lines_c);
  // The work_ scalars have a single slot for the whole record. A value worked out plane by plane
  // is overwritten on the next pass, so use it before moving on.
  DCN_S work_h_taps;
  DCN_S work_v_taps;
  DCN_S dpps_ratio_one;
  DCN_S dpps_ratio_two;
  // Valid indices are 0 to 10. The other scratch arrays differ in length: work_meta has 23 slots
  // and work_meta_final 24, so slot numbers do not carry over between them.
  float work_config[11];

  // Mode support: formats, bandwidth, clocks and DPPs.
  DCN_SRP(ms_dpps);
  DCN_SR(ms_dispclk);
  int ms_clock_ok[kDcnCalcStates][kDcnCalcRatios];
  int ms_pipes_ok[kDcnCalcStates][kDcnCalcRatios];
  DCN_SR(ms_total_dpps);
  DCN_ST(state_return_bw);
  int state_phy_ok[kDcnCalcStates];
  DCN_ST(state_round_trip_us);
  int state_reorder_ok[kDcnCalcStates];
  int state_bandwidth_ok[kDcnCalcStates];
  DCN_P(one_dpp_dppclk);
  DCN_P(full_swath_width);
  DCN_P(bytes_per_pixel_y);
  DCN_P(bytes_per_pixel_c);
  DCN_P(buffer_dpps_needed);
  DCN_P(needed_phyclk);
  DCN_P(block_lines_y);
  DCN_P(block_pixels_y);
  DCN_P(block_lines_c);
  DCN_P(block_pixels_c);
  DCN_P(swath_lines_max_y);
  DCN_P(swath_lines_max_c);
  DCN_P(swath_lines_min_y);
  DCN_P(swath_lines_min_c);
  DCN_P(plane_read_bw);
  DCN_P(plane_write_bw);
  DCN_P(scaler_rate_y);
  DCN_P(scaler_rate_c);
  int scaling_ok;
  int format_ok;
  DCN_S total_read_gbps;
  DCN_S total_write_gbps;
  DCN_S total_bandwidth_gbps;
  int any_dcc;
  DCN_S work_return_bw;
  DCN_S work_return_ratio;
  int writeback_latency_ok;
  DCN_S work_output_bw;
  DCN_S writeback_count;
  int writeback_count_ok;
  DCN_S work_max_swath_width;
  DCN_S work_dpps_for_det;
  DCN_S work_dpps_for_lb;
  DCN_S work_dispclk_one;
  DCN_S work_dispclk_two;
  int viewport_ok;

  // Mode support: swaths, urgency, prefetch and the decision.
  int chosen_level;
  int flip_ok;
  // The level_ fields drop the state dimension and so describe one level only. They have to be
  // refilled whenever a different level is examined.
  DCN_S level_dcfclk;
  DCN_S level_phyclk;
  DCN_S level_bandwidth;
  float level_dpps_by_ratio[kDcnCalcRatios][kDcnCalcPlanes];
  int level_clock_ok_by_ratio[kDcnCalcRatios];
  float level_dispclk_by_ratio[kDcnCalcRatios];
  DCN_SRP(ms_swath_width);
  DCN_SRP(ms_swath_lines_y);
  DCN_SRP(ms_swath_lines_c);
  DCN_SRP(ms_urgent_margin);
  // Results ending in _flip have a twin without the suffix, so both cases can be held side by
  // side. A change to the formula of one usually has to be made in the other too.
  DCN_SRP(ms_prefetch_ratio_y_flip);
  DCN_SRP(ms_prefetch_ratio_c_flip);
  DCN_SRP(ms_prefetch_pixel_bw_flip);
  DCN_SRP(ms_prefetch_ratio_y);
  DCN_SRP(ms_prefetch_ratio_c);
  DCN_SRP(ms_prefetch_pixel_bw);
  int ms_prefetch_ok_flip[kDcnCalcStates][kDcnCalcRatios];
  int ms_prefetch_ok[kDcnCalcStates][kDcnCalcRatios];
  int ms_ratio_ok_flip[kDcnCalcStates][kDcnCalcRatios];
  int ms_ratio_ok[kDcnCalcStates][kDcnCalcRatios];
  DCN_SR(ms_total_dcc_dpps);
  int ms_urgent_ok[kDcnCalcStates][kDcnCalcRatios];
  int ms_supported_flip[kDcnCalcStates][kDcnCalcRatios];
  int ms_supported[kDcnCalcStates][kDcnCalcRatios];
  // This and the following per-plane ms_ arrays have no state or ratio index, so they cannot keep
  // results for all 12 combinations; they hold those of the combination handled last.
  DCN_P(ms_prefetch_bw);
  DCN_P(ms_meta_pte_bytes);
  DCN_P(ms_meta_row_bytes);
  DCN_P(ms_pte_row_bytes);
  DCN_P(ms_prefetch_src_lines_y);
  DCN_P(ms_prefetch_src_lines_c);
  DCN_P(ms_prefill_swaths_y);
  DCN_P(ms_prefill_swaths_c);
  DCN_P(ms_prefetch_lines);
  DCN_P(ms_vm_lines_flip);
  DCN_P(ms_vm_lines);
  DCN_P(ms_row_lines_flip);
  DCN_P(ms_row_lines);
  DCN_S work_granularity_y;
  DCN_S work_swath_bytes_y;
  DCN_S work_granularity_c;
  DCN_S work_swath_bytes_c;
  DCN_S work_det_lines_y;
  DCN_S work_det_lines_c;
  DCN_S work_lb_lines_y;
  DCN_S work_lb_lines_c;
  DCN_S work_total_lines_y;
  DCN_S work_total_lines_c;
  DCN_S work_deep_sleep_mhz;
  float work_meta[23];
  DCN_S work_prefill_y;
  DCN_S work_partial_y;
  DCN_S work_prefill_c;
  DCN_S work_partial_c;
  DCN_S work_pixel_delay;
  DCN_S work_line_delay;
  DCN_S work_sleep_time;
  // Indexed plane first, then ratio, the reverse of DCN_SRP and level_dpps_by_ratio. Swapping the
  // indices still compiles, yet plane 4 in the ratio position is outside the inner array of two.
  float ms_vupdate_offset[kDcnCalcPlanes][kDcnCalcRatios];
  DCN_S work_repeater_delay;
  float ms_vupdate_width[kDcnCalcPlanes][kDcnCalcRatios];
  float ms_vready_offset[kDcnCalcPlanes][kDcnCalcRatios];
  DCN_S work_setup_time;
  DCN_S work_extra_latency;
  DCN_S work_vstartup_limit;
  DCN_S work_flip_bw;
  DCN_P(ms_flip_bytes);
  DCN_S work_vm_time_flip;
  DCN_S work_vm_time;
  DCN_S work_row_time_flip;
  DCN_S work_row_time;
  DCN_S work_data_lines_flip;
  DCN_S work_data_lines;
  DCN_S work_bw_total_flip;
  DCN_S work_bw_total;
  int level_with_flip;
  int level_without_flip;
  DCN_P(ms_prefill_lines_y);
  DCN_P(ms_prefill_lines_c);

  // Final clocks, bandwidth and watermarks.
  DCN_P(final_bytes_per_pixel_y);
  DCN_P(final_bytes_per_pixel_c);
  DCN_P(swath_width);
  DCN_P(plane_deep_sleep_mhz);
  DCN_P(read_bw_y);
  DCN_P(read_bw_c);
  DCN_P(line_delivery_us_y);
  DCN_P(line_delivery_us_c);
  DCN_P(scaler_rate_final_y);
  DCN_P(scaler_rate_final_c);
  DCN_S dispclk_ramped;
  DCN_S dispclk_unramped;
  DCN_S work_dppclk_y;
  DCN_S work_dppclk;
  DCN_S work_dppclk_c;
  // In MHz, while dcn_find_dcfclk_suits_all returns kHz: 600 MHz corresponds to 600000 kHz.
  DCN_S dispclk_mhz;
  DCN_S dppclk_mhz;
  DCN_S work_return_bw_final;
  int any_dcc_final;
  DCN_S return_bw;
  DCN_S work_return_ratio_final;
  DCN_S total_read_bw;
  DCN_S total_dpps;
  DCN_S total_dcc_dpps;
  DCN_S round_trip_us;
  DCN_S last_pixel_extra_us;
  DCN_S work_line_fetch_y;
  DCN_S work_line_fetch_c;
  DCN_S urgent_extra_us;
  // Each watermark is one value for the record, not one per plane, so it has to suit all active
  // planes at once.
  DCN_S urgent_wm;
  DCN_S pte_meta_urgent_wm;
  DCN_S dram_change_wm;
  DCN_S deep_sleep_dcfclk;
  DCN_S self_refresh_exit_wm;
  DCN_S self_refresh_enter_exit_wm;

  // Final page tables, prefetch and VSTARTUP.
  DCN_P(prefetch_bw);
  DCN_P(prefill_lines_y);
  DCN_P(prefill_lines_c);
  DCN_P(prefill_swaths_y);
  DCN_P(prefill_swaths_c);
  DCN_P(vstartup);
  DCN_P(prefetch_ratio_y);
  DCN_P(prefetch_ratio_c);
  DCN_P(prefetch_lines);
  DCN_P(vm_lines);
  DCN_P(row_lines);
  DCN_P(pte_row_bytes);
  DCN_P(meta_pte_bytes);
  DCN_P(meta_row_bytes);
  DCN_P(prefetch_src_lines_y);
  DCN_P(prefetch_src_lines_c);
  DCN_P(vstartup_limit);
  float work_meta_final[24];
  DCN_S sleep_time;
  DCN_S work_attempts;
  DCN_S work_vstartup;
  // This flag is positive, while the ratio and lines flags after it are negative; mind the
  // opposite senses when combining them.
  int work_bw_ok_beyond;
  int work_ratio_bad_beyond;
  int work_lines_bad_beyond;
  int work_ratio_bad;
  int work_lines_bad;
  int prefetch_mode;
  DCN_S work_pixel_delay_final;
  DCN_S work_line_delay_final;
  DCN_P(vupdate_offset);
  DCN_S work_repeater_delay_final;
  DCN_P(vupdate_width);
  DCN_P(vready_offset);
  DCN_S work_setup_time_final;
  DCN_S work_prefetch_latency;
  DCN_S work_flip_bw_final;
  DCN_S work_flip_bytes;
  DCN_S work_bw_needed;
  DCN_S work_vm_time_final;
  DCN_S work_row_time_final;
  DCN_S work_data_lines_final;
  DCN_S work_prefetch_pixel_bw;
};

#undef DCN_S
#undef DCN_P
#undef DCN_ST
#undef DCN_SR
#undef DCN_SRP

// The calculation stages, in the order the validation runs them.
void dcn_bw_calc_scaling_and_taps(dcn_calc_vars* v);
// No stage returns a status. Whether a mode fits can be learned only from the fields left in the
// record, so the caller has to check those before using later results.
void dcn_bw_calc_mode_support(dcn_calc_vars* v);
// Its fields sit in the record next to those of the scaling stage, but it runs after mode support.
// Field order is therefore no guide to when a value becomes valid.
void dcn_bw_calc_display_pipe_configuration(dcn_calc_vars* v);
// Must finish before dcn_bw_calc_pipe_dlg_params is called, because that function takes the record
// as const and cannot fill in what is absent.
void dcn_bw_calc_clocks_and_watermarks(dcn_calc_vars* v);

// The deadline images of one pipe whose plane the validation numbered k.
void dcn_bw_calc_pipe_dlg_params(dc* dc, const dcn_calc_vars* v, pipe_ctx* pipe, int k);

// Highest voltage level the chip may run the display at (0 to 4).
u32 dcn_bw_max_voltage_level_for_asic(u32 family, u32 hw_internal_rev, u32 revision);

// The DCFCLK (kHz) of the lowest level whose limits cover the clocks.
u32 dcn_find_dcfclk_suits_all(const dc* dc, const dc_clocks* clocks);

// Surface code of a swizzle mode.
int dcn_bw_surface_mode_code(u32 swizzle);

}  // namespace orv
