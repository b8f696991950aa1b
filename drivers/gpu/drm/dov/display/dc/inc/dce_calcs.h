// The DCE bandwidth and watermark model: the display engine's and the
// board's constant parameters per ASIC, the work record of one run, and the
// model itself.  All arithmetic is bw_fixed; nothing here uses floating
// point or takes a lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/bw_fixed.h"

namespace orv {

// The fixed u32 base gives the enum the same width as the `version` field of `bw_calcs_dceip`,
// which stores it as a plain integer. Storing converts implicitly, but reading it back as this
// type needs a cast. Zero is the invalid value, so a zero-filled parameter record does not pass
// for a known ASIC.
enum bw_calcs_version : u32 {
  BW_CALCS_VERSION_INVALID = 0,
  BW_CALCS_VERSION_ZOZEDEZ = 1,
  BW_CALCS_VERSION_DEDUZUV10 = 2,
  BW_CALCS_VERSION_DEDUZUV11 = 3,
  BW_CALCS_VERSION_DEDUZUV12 = 4,
  BW_CALCS_VERSION_ZEDAM = 5,
  BW_CALCS_VERSION_RERADO = 6,
  BW_CALCS_VERSION_ZEDA10 = 7,
};

// The model's codes.
enum bw_defines : u32 {
  // Small values are shared on purpose: 0 reads as no, none or low, and 1 as ok, yes or mid. A
  // code therefore has a meaning only together with the field that holds it, and two names with
  // the same value cannot both be case labels of one switch.
  bw_def_no = 0,
  bw_def_none = 0,
  bw_def_ok = 1,
  bw_def_yes = 1,
  // The three levels count from 0 in the order of the DRAM clock dimension, so `bw_def_high` (2)
  // is the last of its three entries. The system clock dimension has eight entries, where index 2
  // is mid2 and the high level is index 7; `bw_def_high` does not name the top there.
  bw_def_low = 0,
  bw_def_mid = 1,
  bw_def_high = 2,
  // From here on the codes are distinct and start at 256, well clear of the small answers and
  // levels above, so a surface code cannot be mistaken for a level.
  bw_def_underlay422 = 256,
  bw_def_underlay420_luma = 257,
  bw_def_underlay420_chroma = 258,
  bw_def_underlay444 = 259,
  bw_def_graphics = 260,
  bw_def_display_write_back420_luma = 261,
  bw_def_display_write_back420_chroma = 262,
  // Reasons why a clock level was forced. They are non-zero, as is `bw_def_ok` (1), so an outcome
  // has to be compared with `bw_def_ok`; a plain truth test would take a failure such as 273 for
  // success.
  bw_def_exceeded_allowed_maximum_sclk = 273,
  bw_def_exceeded_allowed_page_close_open = 274,
  bw_def_exceeded_allowed_outstanding_pte_req_queue_size = 275,
  bw_def_exceeded_allowed_maximum_bw = 276,
  bw_def_landscape = 277,
  bw_def_any_lines = 278,
  // The underlay mode fields take `bw_def_none`, this code or `bw_def_blend` (281).
  // `bw_def_blended` (280) is a separate value and does not compare equal to `bw_def_blend`.
  bw_def_underlay_only = 279,
  bw_def_blended = 280,
  bw_def_blend = 281,
  // Mono is 282, not 0, so a zero-filled field does not hold it; it has to be stored explicitly.
  bw_def_mono = 282,
  bw_def_side_by_side = 283,
  bw_def_top_bottom = 284,
  // Chroma formats as the input `underlay_surface_type` takes them. They differ from the underlay
  // codes above: 4:2:0 is 285 here, while its luma and chroma planes are 257 and 258.
  bw_def_420 = 285,
  bw_def_422 = 286,
  bw_def_444 = 287,
  bw_def_linear = 288,
  bw_def_tiled = 289,
  bw_def_array_linear_general = 290,
  bw_def_array_linear_aligned = 291,
  bw_def_rotated_micro_tiling = 292,
  bw_def_display_micro_tiling = 293,
  bw_def_gddr5 = 294,
  bw_def_hbm = 295,
};

// The display engine's IP parameters.
struct bw_calcs_dceip {
  // Kept as u32; compare it with the `bw_calcs_version` values.
  u32 version;  // bw_calcs_version
  u32 percent_of_ideal_port_bw_received_after_urgent_latency;
  u32 max_average_percent_of_ideal_port_bw_display_can_use_in_normal_system_operation;
  u32 max_average_percent_of_ideal_drambw_display_can_use_in_normal_system_operation;
  bool large_cursor;
  u32 cursor_max_outstanding_group_num;
  bool dmif_pipe_en_fbc_chunk_tracker;
  // Fixed-point, unlike the integer counts and sizes around it. A u32 field has to be converted to
  // bw_fixed before the two meet in one expression, since the same number has different bits in
  // the two forms.
  bw_fixed dmif_request_buffer_size;
  u32 lines_interleaved_into_lb;
  u32 low_power_tiling_mode;
  u32 chunk_size;
  u32 number_of_graphics_pipes;
  u32 number_of_underlay_pipes;
  bool display_write_back_supported;
  bool argb_compression_support;
  // One efficiency for each line buffer depth of 6, 8, 10 and 12 bits per component, with a
  // matching set for graphics below. A further depth would need a field in both sets and a
  // selection in the model.
  bw_fixed underlay_vscaler_efficiency6_bit_per_component;
  bw_fixed underlay_vscaler_efficiency8_bit_per_component;
  bw_fixed underlay_vscaler_efficiency10_bit_per_component;
  bw_fixed underlay_vscaler_efficiency12_bit_per_component;
  bw_fixed graphics_vscaler_efficiency6_bit_per_component;
  bw_fixed graphics_vscaler_efficiency8_bit_per_component;
  bw_fixed graphics_vscaler_efficiency10_bit_per_component;
  bw_fixed graphics_vscaler_efficiency12_bit_per_component;
  bw_fixed alpha_vscaler_efficiency;
  u32 max_dmif_buffer_allocated;
  u32 graphics_dmif_size;
  u32 underlay_luma_dmif_size;
  u32 underlay_chroma_dmif_size;
  bool pre_downscaler_enabled;
  bool underlay_downscale_prefetch_enabled;
  bw_fixed lb_write_pixels_per_dispclk;
  bw_fixed lb_size_per_component444;
  bool graphics_lb_nodownscaling_multi_line_prefetching;
  bw_fixed stutter_and_dram_clock_state_change_gated_before_cursor;
  bw_fixed underlay420_luma_lb_size_per_component;
  bw_fixed underlay420_chroma_lb_size_per_component;
  bw_fixed underlay422_lb_size_per_component;
  bw_fixed cursor_chunk_width;
  bw_fixed cursor_dcp_buffer_lines;
  bw_fixed underlay_maximum_width_efficient_for_tiling;
  bw_fixed underlay_maximum_height_efficient_for_tiling;
  bw_fixed peak_pte_request_to_eviction_ratio_limiting_multiple_displays_or_single_rotated_display;
  bw_fixed peak_pte_request_to_eviction_ratio_limiting_single_display_no_rotation;
  bw_fixed minimum_outstanding_pte_request_limit;
  bw_fixed maximum_total_outstanding_pte_requests_allowed_by_saw;
  bool limit_excessive_outstanding_dmif_requests;
  bw_fixed linear_mode_line_request_alternation_slice;
  u32 scatter_gather_lines_of_pte_prefetching_in_linear_mode;
  u32 display_write_back420_luma_mcifwr_buffer_size;
  u32 display_write_back420_chroma_mcifwr_buffer_size;
  bw_fixed request_efficiency;
  bw_fixed dispclk_per_request;
  bw_fixed dispclk_ramping_factor;
  bw_fixed display_pipe_throughput_factor;
  u32 scatter_gather_pte_request_rows_in_tiling_mode;
  bw_fixed mcifwr_all_surfaces_burst_time;
};

// The board: memory and the clock levels (MHz), latencies (us).
struct bw_calcs_vbios {
  // Neither code is 0, so a zero-filled record names no memory type.
  u32 memory_type;  // bw_def_gddr5 or bw_def_hbm
  u32 dram_channel_width_in_bits;
  u32 number_of_dram_channels;
  u32 number_of_dram_banks;
  // Three memory clocks, one for each entry of the DRAM clock dimension of the work record: low is
  // index 0, mid 1 and high 2.
  bw_fixed low_yclk;
  bw_fixed mid_yclk;
  bw_fixed high_yclk;
  // Eight system clocks in the order of the second clock dimension: low is index 0, mid1 to mid6
  // are 1 to 6, and high is 7. Adding a level means changing these fields and
  // `number_of_sclk_levels` together.
  bw_fixed low_sclk;
  bw_fixed mid1_sclk;
  bw_fixed mid2_sclk;
  bw_fixed mid3_sclk;
  bw_fixed mid4_sclk;
  bw_fixed mid5_sclk;
  bw_fixed mid6_sclk;
  bw_fixed high_sclk;
  // Display clock ceilings by voltage, followed by the same three steps for the PHY clock. Voltage
  // has three steps like the memory clock, not eight like the system clock.
  bw_fixed low_voltage_max_dispclk;
  bw_fixed mid_voltage_max_dispclk;
  bw_fixed high_voltage_max_dispclk;
  bw_fixed low_voltage_max_phyclk;
  bw_fixed mid_voltage_max_phyclk;
  bw_fixed high_voltage_max_phyclk;
  bw_fixed data_return_bus_width;
  bw_fixed trc;
  bw_fixed dmifmc_urgent_latency;
  bw_fixed stutter_self_refresh_exit_latency;
  bw_fixed stutter_self_refresh_entry_latency;
  bw_fixed nbp_state_change_latency;
  bw_fixed mcifwrmc_urgent_latency;
  // One switch for the whole board; the work record has a separate flag for each pipe in
  // `scatter_gather_enable_for_pipe`.
  bool scatter_gather_enable;
  bw_fixed down_spread_percentage;
  u32 cursor_width;
  u32 average_compression_rate;
  u32 number_of_request_slots_gmc_reserves_for_dmif_per_channel;
  bw_fixed blackout_duration;
  bw_fixed maximum_blackout_recovery_time;
};

// Four underlay, six graphics and two write-back surfaces make 12. The number sizes every
// per-surface array of the work record, and the indices have fixed roles, so raising it alone adds
// entries without giving them a meaning.
inline constexpr int maximum_number_of_surfaces = 12;
// First clock dimension of the result tables. With the eight system clock levels it gives 3 x 8 =
// 24 clock pairs per table.
inline constexpr int number_of_dram_clock_levels = 3;   // low, mid, high
inline constexpr int number_of_sclk_levels = 8;         // low, mid1..mid6, high

// The work record of one run: inputs set by the validation entry, then
// every intermediate and result.  Surfaces 0-3 are the underlay planes of
// displays 0 and 1, 4-9 the graphics surfaces of displays 0-5, 10-11 the
// write-back planes (never enabled: the validation entry sets no write-back).
struct bw_calcs_data {
  // Scalar inputs.
  u32 number_of_displays;
  // None of the three codes is 0, so a zero-filled record does not state a format.
  u32 underlay_surface_type;           // bw_def_420 / 422 / 444
  u32 panning_and_bezel_adjustment;    // none or any lines
  u32 graphics_tiling_mode;
  u32 underlay_tiling_mode;
  u32 graphics_lb_bpc;
  u32 underlay_lb_bpc;
  // Display 0 and display 1 each have their own mode, matching the two displays that own underlay
  // planes (surfaces 0-3).
  u32 d0_underlay_mode;                // none, underlay only, blend
  u32 d1_underlay_mode;
  bool display_write_back_enable;      // never set: write-back stays off
  bool increase_voltage_to_support_mclk_switch;
  bool display_synchronization_enabled;
  u32 underlay_micro_tile_mode;
  u32 graphics_micro_tile_mode;

  // Per-surface inputs.
  bool fbc_en[maximum_number_of_surfaces];
  // A request for one surface; the scalar `lpt_enabled` below is a separate flag for the run.
  bool lpt_en[maximum_number_of_surfaces];
  bool interlace_mode[maximum_number_of_surfaces];
  u32 bytes_per_pixel[maximum_number_of_surfaces];
  u32 stereo_mode[maximum_number_of_surfaces];
  // Timing and geometry inputs are bw_fixed even where they are whole numbers, so callers convert
  // pixel and line counts before storing them.
  bw_fixed h_total[maximum_number_of_surfaces];
  bw_fixed v_total[maximum_number_of_surfaces];
  bw_fixed pixel_rate[maximum_number_of_surfaces];
  bw_fixed src_width[maximum_number_of_surfaces];
  bw_fixed src_height[maximum_number_of_surfaces];
  bw_fixed pitch_in_pixels[maximum_number_of_surfaces];
  bw_fixed h_taps[maximum_number_of_surfaces];
  bw_fixed v_taps[maximum_number_of_surfaces];
  bw_fixed h_scale_ratio[maximum_number_of_surfaces];
  bw_fixed v_scale_ratio[maximum_number_of_surfaces];
  bw_fixed rotation_angle[maximum_number_of_surfaces];

  // Surface set-up.
  bool d0_underlay_enable;
  bool d1_underlay_enable;
  u32 number_of_underlay_surfaces;
  bool fbc_enabled;
  bool lpt_enabled;
  bool enable[maximum_number_of_surfaces];
  bool use_alpha[maximum_number_of_surfaces];
  bool scatter_gather_enable_for_pipe[maximum_number_of_surfaces];
  bool access_one_channel_only[maximum_number_of_surfaces];
  bool orthogonal_rotation[maximum_number_of_surfaces];
  bool line_buffer_prefetch[maximum_number_of_surfaces];
  bool display_pstate_change_enable[maximum_number_of_surfaces];
  u32 lb_bpc[maximum_number_of_surfaces];
  bw_fixed compression_rate[maximum_number_of_surfaces];
  bw_fixed cursor_width_pixels[maximum_number_of_surfaces];
  bw_fixed lb_size_per_component[maximum_number_of_surfaces];

  // Geometry and line buffer.
  bw_fixed pitch_in_pixels_after_surface_type[maximum_number_of_surfaces];
  // These scalars carry one surface at a time through the steps after surface type and after
  // rotation. They hold no surface index, so handling the next surface overwrites them; values
  // needed later belong in the arrays below, such as `hsr` and `vsr`.
  bw_fixed src_width_after_surface_type;
  bw_fixed src_height_after_surface_type;
  bw_fixed hsr_after_surface_type;
  bw_fixed vsr_after_surface_type;
  bw_fixed src_width_after_rotation;
  bw_fixed src_height_after_rotation;
  bw_fixed hsr_after_rotation;
  bw_fixed vsr_after_rotation;
  bw_fixed source_width_pixels[maximum_number_of_surfaces];
  // A scalar, although the width above it is an array: it cannot be read back per surface once
  // another surface has been handled.
  bw_fixed source_height_pixels;
  bw_fixed hsr[maximum_number_of_surfaces];
  bw_fixed vsr[maximum_number_of_surfaces];
  bw_fixed source_width_rounded_up_to_chunks[maximum_number_of_surfaces];
  bw_fixed source_height_rounded_up_to_chunks[maximum_number_of_surfaces];
  // Like the line pitch below, this has room for one surface's value, while the partition counts
  // that follow are kept per surface.
  bw_fixed source_width_in_lb;
  bw_fixed lb_line_pitch;
  bw_fixed lb_partitions[maximum_number_of_surfaces];
  bw_fixed lb_partitions_max[maximum_number_of_surfaces];

  // Memory and requests.
  u32 number_of_dram_channels;
  bw_fixed dram_efficiency;
  bw_fixed underlay_maximum_source_efficient_for_tiling;
  bw_fixed bytes_per_request[maximum_number_of_surfaces];
  bw_fixed useful_bytes_per_request[maximum_number_of_surfaces];
  bw_fixed lines_interleaved_in_mem_access[maximum_number_of_surfaces];
  bw_fixed latency_hiding_lines[maximum_number_of_surfaces];
  bw_fixed v_filter_init[maximum_number_of_surfaces];
  bw_fixed num_lines_at_frame_start;
  bw_fixed lb_lines_in_per_line_out_in_beginning_of_frame[maximum_number_of_surfaces];
  bw_fixed lb_lines_in_per_line_out_in_middle_of_frame[maximum_number_of_surfaces];
  bw_fixed horizontal_blank_and_chunk_granularity_factor[maximum_number_of_surfaces];
  bw_fixed request_bandwidth[maximum_number_of_surfaces];
  bw_fixed display_bandwidth[maximum_number_of_surfaces];
  bw_fixed max_chunks_fbc_mode;
  bw_fixed max_chunks_non_fbc_mode[maximum_number_of_surfaces];
  bw_fixed data_buffer_size[maximum_number_of_surfaces];
  bw_fixed memory_chunk_size_in_bytes[maximum_number_of_surfaces];
  bw_fixed pipe_chunk_size_in_bytes[maximum_number_of_surfaces];
  bw_fixed min_dmif_size_in_time;
  bw_fixed min_mcifwr_size_in_time;
  bw_fixed total_requests_for_dmif_size;
  bw_fixed adjusted_data_buffer_size[maximum_number_of_surfaces];
  bw_fixed peak_pte_request_to_eviction_ratio_limiting;
  bw_fixed useful_pte_per_pte_request;
  bw_fixed scatter_gather_page_width[maximum_number_of_surfaces];
  bw_fixed scatter_gather_page_height[maximum_number_of_surfaces];
  bw_fixed scatter_gather_pte_request_rows;
  bw_fixed scatter_gather_row_height;
  bw_fixed pte_request_per_chunk[maximum_number_of_surfaces];
  bw_fixed scatter_gather_pte_requests_in_row[maximum_number_of_surfaces];
  bw_fixed scatter_gather_pte_requests_in_vblank[maximum_number_of_surfaces];
  bw_fixed scatter_gather_pte_request_limit[maximum_number_of_surfaces];
  bw_fixed inefficient_linear_pitch_in_bytes;
  bw_fixed cursor_total_data;
  bw_fixed cursor_total_request_groups;
  bw_fixed scatter_gather_total_pte_requests;
  bw_fixed scatter_gather_total_pte_request_groups;
  bw_fixed tile_width_in_pixels;
  bw_fixed bytes_per_page_close_open;
  bw_fixed dmif_total_number_of_data_request_page_close_open;
  bw_fixed dmif_total_page_close_open_time;
  bw_fixed mcifwr_total_page_close_open_time;
  bw_fixed adjusted_data_buffer_size_in_memory[maximum_number_of_surfaces];
  bw_fixed total_requests_for_adjusted_dmif_size;
  bw_fixed total_dmifmc_urgent_trips;
  bw_fixed total_dmifmc_urgent_latency;
  bw_fixed display_reads_required_data;
  bw_fixed display_reads_required_dram_access_data;
  bw_fixed total_display_reads_required_data;
  bw_fixed total_display_reads_required_dram_access_data;
  bw_fixed total_display_writes_required_data;
  bw_fixed total_display_writes_required_dram_access_data;
  bw_fixed src_pixels_for_first_output_pixel[maximum_number_of_surfaces];
  bw_fixed src_data_for_first_output_pixel[maximum_number_of_surfaces];
  bw_fixed src_pixels_for_last_output_pixel[maximum_number_of_surfaces];
  bw_fixed src_data_for_last_output_pixel[maximum_number_of_surfaces];
  bw_fixed active_time[maximum_number_of_surfaces];
  // The DRAM clock comes first and the system clock second. The pair of both high levels is
  // [2][7]; swapped to [7][2] it would run past the three DRAM rows.
  bw_fixed dmif_burst_time[number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed dmif_buffer_transfer_time[maximum_number_of_surfaces];
  // The surface index comes before the two clock indices, giving 12 x 3 x 8 = 288 entries. The
  // graphics surface of display 0 at the lowest clocks is [4][0][0].
  bw_fixed line_source_transfer_time[maximum_number_of_surfaces][number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed v_scaler_efficiency;
  bw_fixed scaler_limits_factor;
  bw_fixed dram_speed_change_line_source_transfer_time[maximum_number_of_surfaces][number_of_dram_clock_levels]
                                                      [number_of_sclk_levels];

  // Latency hiding and state-change margins.
  u32 number_of_displays_enabled;
  u32 number_of_displays_enabled_with_margin;
  bw_fixed cursor_latency_hiding[maximum_number_of_surfaces];
  bw_fixed minimum_latency_hiding[maximum_number_of_surfaces];
  bw_fixed minimum_latency_hiding_with_cursor[maximum_number_of_surfaces];
  bw_fixed maximum_latency_hiding[maximum_number_of_surfaces];
  bw_fixed maximum_latency_hiding_with_cursor[maximum_number_of_surfaces];
  bw_fixed blackout_duration_margin[number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed dispclk_required_for_blackout_duration[number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed dispclk_required_for_blackout_recovery[number_of_dram_clock_levels][number_of_sclk_levels];
  bool cpup_state_change_enable;
  bool cpuc_state_change_enable;
  bw_fixed min_dram_speed_change_margin[number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed dispclk_required_for_dram_speed_change[number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed dispclk_required_for_dram_speed_change_pipe[number_of_dram_clock_levels][number_of_sclk_levels];
  // An integer count for each clock pair, whereas `number_of_displays_enabled_with_margin` is a
  // single count.
  u32 num_displays_with_margin[number_of_dram_clock_levels][number_of_sclk_levels];
  bw_fixed dram_speed_change_margin;
  bw_fixed v_blank_dram_speed_change_margin[maximum_number_of_surfaces];
  bw_fixed min_vblank_dram_speed_change_margin;
  // A count held as bw_fixed, unlike the u32 count of aligned displays below, so the two need
  // converting before they are compared.
  bw_fixed displays_with_same_mode[maximum_number_of_surfaces];
  u32 number_of_aligned_displays_with_no_margin;
  bool nbp_state_change_enable;
  bw_fixed average_bandwidth_no_compression[maximum_number_of_surfaces];
  bw_fixed average_bandwidth[maximum_number_of_surfaces];
  bw_fixed total_average_bandwidth_no_compression;
  bw_fixed total_average_bandwidth;

  // Clock levels and watermarks.
  bw_fixed min_cursor_memory_interface_buffer_size_in_time;
  u32 chunk_request_delay;
  bw_fixed min_read_buffer_size_in_time;
  bw_fixed display_reads_time_for_data_transfer;
  bw_fixed dmif_required_dram_bandwidth;
  bw_fixed required_dmifmc_urgent_latency_for_page_close_open;
  bw_fixed mcifwr_required_dram_bandwidth;
  bw_fixed required_mcifmcwr_urgent_latency;
  bw_fixed required_dram_bandwidth_gbyte_per_second;
  // Uses the three-step numbering of `bw_def_low` to `bw_def_high`.
  u32 y_clk_level;
  u32 y_clk_level_outcome;   // bw_def_ok or the limit that forced the high level
  bw_fixed dram_bandwidth;
  bw_fixed dmif_required_sclk;
  bw_fixed mcifwr_required_sclk;
  bw_fixed required_sclk;
  // Has eight steps, so a value from `y_clk_level` does not carry over: 2 is the top memory clock
  // but only mid2 here.
  u32 sclk_level;
  u32 sclk_level_outcome;
  bw_fixed downspread_factor;
  bw_fixed display_pipe_pixel_throughput;
  // Display clock needs are kept in pairs, with and without ramping: first per surface, then as
  // totals, then as totals that include the request bandwidth. Keep the two halves of a pair in
  // step when changing either.
  bw_fixed dispclk_required_without_ramping[maximum_number_of_surfaces];
  bw_fixed dispclk_required_with_ramping[maximum_number_of_surfaces];
  bw_fixed total_dispclk_required_with_ramping;
  bw_fixed total_dispclk_required_without_ramping;
  bw_fixed total_read_request_bandwidth;
  bw_fixed dispclk_required_for_total_read_request_bandwidth;
  bw_fixed total_dispclk_required_with_ramping_with_request_bandwidth;
  bw_fixed total_dispclk_required_without_ramping_with_request_bandwidth;
  bw_fixed dispclk;
  bw_fixed pixels_per_data_fifo_entry[maximum_number_of_surfaces];
  bw_fixed min_pixels_per_data_fifo_entry;
  bw_fixed sclk_deep_sleep;
  bw_fixed blackout_recovery_time;
  bw_fixed chunk_request_time;
  bw_fixed cursor_request_time;
  bw_fixed line_source_pixels_transfer_time;
  // Watermarks use the surface numbering, not the display number. The graphics surface of display
  // n is at 4 + n, so display 2 reads index 6; index 2 would give an underlay plane.
  bw_fixed urgent_watermark[maximum_number_of_surfaces];
  bw_fixed stutter_exit_watermark[maximum_number_of_surfaces];
  bw_fixed stutter_entry_watermark[maximum_number_of_surfaces];
  bw_fixed nbp_state_change_watermark[maximum_number_of_surfaces];
  // One flag for the whole run, although the stutter watermarks above are per surface.
  bool stutter_mode_enable;
};

// `BW_CALCS_VERSION_INVALID` (0) is set apart from the known versions, so a caller can test the
// result before relying on it.
bw_calcs_version bw_calcs_version_from_asic_id(hw_asic_id asic_id);

// Fills both records for the ASIC.  When memory is short the records keep
// what they held.
void bw_calcs_init(bw_calcs_dceip* bw_dceip, bw_calcs_vbios* bw_vbios, hw_asic_id asic_id);

// One run of the model over the work record.  Does nothing when its
// scratch arrays cannot be allocated.
void calculate_bandwidth(const bw_calcs_dceip* dceip, const bw_calcs_vbios* vbios, bw_calcs_data* data);

}  // namespace orv
