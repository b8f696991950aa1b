// Records that go into and come out of the display mode library: the IP
// parameters of a display-engine generation, the SoC bounding box with its
// clock states, one pipe record per enabled pipe, the register images of the
// surface fetch unit and the watermark sets.
//
// All of them are plain data.  The library decides whether cached results
// are still valid by comparing the IP record, the bounding box and the pipe
// records byte for byte, holes included, so every record is zero-filled
// before it is written and copied whole.
#pragma once

#include <stdint.h>

namespace orv {

constexpr int DML_MAX_PIPES = 8;
constexpr int DML_MAX_PLANES = 8;
// The row count of clock_limits, so valid levels run from 0 to 8 and num_states must not exceed 9.
constexpr int DML_MAX_STATES = 9;

// The values are written out and 9 is left free, so the enum is no dense index: a table over it
// needs 11 entries. The fixed underlying type keeps the field at four bytes in the compared
// records.
enum dml_source_format : int32_t {
  DML_SRC_444_16 = 0,
  DML_SRC_444_32 = 1,
  DML_SRC_444_64 = 2,
  DML_SRC_420_8 = 3,
  DML_SRC_420_10 = 4,
  DML_SRC_420_12 = 5,
  DML_SRC_422_8 = 6,
  DML_SRC_422_10 = 7,
  DML_SRC_444_8 = 8,
  DML_SRC_RGBE_ALPHA = 10,
};

// The value 2 is not assigned. The pipe record stores this as a plain int32_t, so the compiler
// does not check what is put there.
enum dml_output_type : int32_t {
  DML_OUTPUT_DP = 0,
  DML_OUTPUT_HDMI = 1,
  DML_OUTPUT_EDP = 3,
};

enum dml_output_format : int32_t {
  DML_OUTPUT_444 = 0,
  DML_OUTPUT_420 = 1,
  DML_OUTPUT_N422 = 2,
  DML_OUTPUT_S422 = 3,
};

struct dml_ip_params {
  bool use_min_dcfclk;
  bool clamp_min_dcfclk;
  bool gpuvm_enable;
  bool hostvm_enable;
  // Five one-byte flags are followed by a four-byte field, leaving three bytes of padding here.
  // Such holes take part in the byte comparison, which is why whole-record copies matter.
  bool dsc422_native_support;
  uint32_t gpuvm_max_page_table_levels;
  uint32_t hostvm_max_page_table_levels;
  uint32_t hostvm_cached_page_table_levels;
  uint32_t pte_group_size_bytes;
  uint32_t max_inter_dcn_tile_repeaters;
  // Differs between close relatives: 3 on DCN 3.1 and 2 on DCN 3.03.
  uint32_t num_dsc;
  uint32_t odm_capable;
  uint32_t rob_buffer_size_kbytes;
  // In a validation context this can differ from the generation's record: DCN 3.1 sets 192 for a
  // lone non-video pipe and restores the default in the next pass.
  uint32_t det_buffer_size_kbytes;
  uint32_t dpte_buffer_size_in_pte_reqs_luma;
  uint32_t dpte_buffer_size_in_pte_reqs_chroma;
  uint32_t pde_proc_buffer_size_64k_reqs;
  uint32_t dpp_output_buffer_pixels;
  uint32_t opp_output_buffer_lines;
  uint32_t pixel_chunk_size_kbytes;
  bool pte_enable;
  uint32_t pte_chunk_size_kbytes;
  uint32_t meta_chunk_size_kbytes;
  uint32_t min_meta_chunk_size_bytes;
  uint32_t writeback_chunk_size_kbytes;
  uint32_t line_buffer_size_bits;
  uint32_t max_line_buffer_lines;
  uint32_t writeback_luma_buffer_size_kbytes;
  uint32_t writeback_chroma_buffer_size_kbytes;
  uint32_t writeback_chroma_line_buffer_width_pixels;
  uint32_t writeback_interface_buffer_size_kbytes;
  uint32_t writeback_line_buffer_buffer_size;
  uint32_t writeback_10bpc420_supported;
  double writeback_max_hscl_ratio;
  double writeback_max_vscl_ratio;
  double writeback_min_hscl_ratio;
  double writeback_min_vscl_ratio;
  uint32_t maximum_dsc_bits_per_component;
  uint32_t writeback_max_hscl_taps;
  uint32_t writeback_max_vscl_taps;
  uint32_t writeback_line_buffer_luma_buffer_size;
  uint32_t writeback_line_buffer_chroma_buffer_size;
  uint32_t max_page_table_levels;
  // DCN 3.1 replaces this with the pool's pipe count, and max_num_otg with its number of timing
  // generators.
  uint32_t max_num_dpp;
  uint32_t max_num_otg;
  uint32_t cursor_chunk_size;
  uint32_t cursor_buffer_size;
  uint32_t max_num_wb;
  uint32_t max_dchub_pscl_bw_pix_per_clk;
  uint32_t max_pscl_lb_bw_pix_per_clk;
  uint32_t max_lb_vscl_bw_pix_per_clk;
  uint32_t max_vscl_hscl_bw_pix_per_clk;
  double max_hscl_ratio;
  double max_vscl_ratio;
  uint32_t hscl_mults;
  uint32_t vscl_mults;
  uint32_t max_hscl_taps;
  uint32_t max_vscl_taps;
  uint32_t xfc_supported;
  uint32_t ptoi_supported;
  uint32_t gfx7_compat_tiling_supported;
  // False on both DCN 3.1 and DCN 3.03.
  bool odm_combine_4to1_supported;
  bool dynamic_metadata_vm_enabled;
  uint32_t max_num_hdmi_frl_outputs;
  uint32_t xfc_fill_constant_bytes;
  double dispclk_ramp_margin_percent;
  double xfc_fill_bw_overhead_percent;
  double underscan_factor;
  uint32_t min_vblank_lines;
  uint32_t dppclk_delay_subtotal;
  uint32_t dispclk_delay_subtotal;
  double dcfclk_cstate_latency;
  uint32_t dppclk_delay_scl;
  uint32_t dppclk_delay_scl_lb_only;
  uint32_t dppclk_delay_cnvc_formatter;
  uint32_t dppclk_delay_cnvc_cursor;
  uint32_t is_line_buffer_bpp_fixed;
  uint32_t line_buffer_fixed_bpp;
  uint32_t dcc_supported;
  uint32_t config_return_buffer_size_in_kbytes;
  // Parameters of later generations; zero on DCN 2.0, copied unread.
  uint32_t later_gen_param[5];
  uint32_t later_gen_word[4];
  uint32_t number_of_cursors;
};

// One operating point, with clocks in MHz and memory speed in MT/s. The order of the fields
// matters: the DCN 3.1 built-in states are positional initialisers, so a field moved or inserted
// here would silently shift their numbers into other clocks.
struct dml_voltage_state {
  // The row's own index in clock_limits; code that rebuilds the table has to renumber it.
  int32_t state;
  double dscclk_mhz;
  double dcfclk_mhz;
  double socclk_mhz;
  double phyclk_d18_mhz;
  // A transfer rate, not a clock: DCN 3.1 derives it as memory clock times WCK ratio times two,
  // and DCN 3.03 compares it with 1500 and 1700.
  double dram_speed_mts;
  double fabricclk_mhz;
  double dispclk_mhz;
  double dram_bw_per_chan_gbps;
  double phyclk_mhz;
  double dppclk_mhz;
  double dtbclk_mhz;
};

// What the memory system and clocks offer the display engine. Generation records are adjusted when
// clock tables arrive, and each library instance holds its own copy, so a change in one does not
// show in the other.
struct dml_soc_bounding_box {
  dml_voltage_state clock_limits[DML_MAX_STATES];
  // The number of valid rows. Rows beyond it may hold zeros or leftovers of an earlier, longer
  // table, so loops have to stop here.
  uint32_t num_states;
  // On DCN 3.1 the built-in 9 us for exit and 11 us for enter plus exit are replaced in a context
  // by the watermark table's first row when that row is valid.
  double sr_exit_time_us;
  double sr_enter_plus_exit_time_us;
  // The Z8 counterparts are far longer, 442 and 560 us on DCN 3.1, and feed the separate Z8
  // watermarks.
  double sr_exit_z8_time_us;
  double sr_enter_plus_exit_z8_time_us;
  double urgent_latency_us;
  double urgent_latency_pixel_data_only_us;
  double urgent_latency_pixel_mixed_with_vm_data_us;
  double urgent_latency_vm_data_only_us;
  double writeback_latency_us;
  double ideal_dram_bw_after_urgent_percent;
  // This and the two that follow are percentages from 0 to 100, for pixel-only, mixed and VM-only
  // traffic.
  double pct_ideal_dram_sdp_bw_after_urgent_pixel_only;
  double pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm;
  double pct_ideal_dram_sdp_bw_after_urgent_vm_only;
  double max_avg_fabric_bw_use_normal_percent;
  double max_avg_sdp_bw_use_normal_percent;
  double max_avg_dram_bw_use_normal_percent;
  uint32_t max_request_size_bytes;
  double downspread_percent;
  double dram_page_open_time_ns;
  double dram_rw_turnaround_time_ns;
  double dram_return_buffer_per_channel_bytes;
  double dram_channel_width_bytes;
  double fabric_datapath_to_dcn_data_return_bytes;
  double dcn_downspread_percent;
  // In MHz, while the clock manager reports kHz. The DCN 3.1 built-in box leaves it zero, so it is
  // only meaningful once the update has seen a clock manager.
  double dispclk_dppclk_vco_speed_mhz;
  double later_gen_value;
  uint32_t urgent_out_of_order_return_per_channel_pixel_only_bytes;
  uint32_t urgent_out_of_order_return_per_channel_pixel_and_vm_bytes;
  uint32_t urgent_out_of_order_return_per_channel_vm_only_bytes;
  uint32_t round_trip_ping_latency_dcfclk_cycles;
  uint32_t urgent_out_of_order_return_per_channel_bytes;
  uint32_t channel_interleave_bytes;
  uint32_t num_banks;
  // Comes from the clock parameters on DCN 3.1. On DCN 3.03 a count of four or fewer makes the
  // update cap DCFCLK and the fabric clock of some states at 100 MHz.
  uint32_t num_chans;
  uint32_t vmm_page_size_bytes;
  uint32_t hostvm_min_page_size_bytes;
  uint32_t gpuvm_min_page_size_bytes;
  // Zero in the DCN 3.1 built-in box; the P-state latency of watermark set A is stored here before
  // the watermarks are calculated.
  double dram_clock_change_latency_us;
  double dummy_pstate_latency_us;
  double writeback_dram_clock_change_latency_us;
  uint32_t return_bus_width_bytes;
  double xfc_bus_transport_time_us;
  double xfc_xbuf_latency_tolerance_us;
  uint32_t use_urgent_burst_bw;
  uint32_t later_gen_word[3];
  bool later_gen_flag;
  double later_gen_values[2];
  bool disable_dram_clock_change_vactive_support;
  bool allow_dram_clock_one_display_vactive;
  uint32_t later_gen_last;
  // Self refresh and DRAM clock change in VBLANK as the validation asks for
  // them (0 unless a generation's validation sets it).
  uint32_t vblank_dram_policy;
  // The DCFCLK floor (MHz) of the watermark calculation (DCN 3.0 on).
  double min_dcfclk_mhz;
};

// The surface side of a pipe: format, compression, address translation, viewport and cursors. On
// DCN 3.1 the DCN 2.0 code fills it first and a handful of fields are then overridden.
struct dml_pipe_src_params {
  dml_source_format source_format;
  double dcc_fraction_of_zs_req_luma;
  double dcc_fraction_of_zs_req_chroma;
  bool dcc;
  // DCN 3.1 sets this to 3 for each pipe and zeroes both fractions above, whatever the surface.
  uint32_t dcc_rate;
  uint32_t dcc_rate_chroma;
  bool dcc_use_global;
  bool vm;
  // DCN 3.1 clears this for each pipe and sets it again only when a single pipe with a non-video
  // plane is active, together with the larger DET.
  bool unbounded_req_mode;
  bool gpuvm;
  bool hostvm;
  bool gpuvm_levels_force_en;
  uint32_t gpuvm_levels_force;
  bool hostvm_levels_force_en;
  uint32_t hostvm_levels_force;
  int32_t source_scan;
  int32_t sw_mode;
  int32_t macro_tile_size;
  uint32_t surface_width_y;
  uint32_t surface_height_y;
  uint32_t surface_width_c;
  uint32_t surface_height_c;
  uint32_t viewport_width;
  uint32_t viewport_height;
  uint32_t viewport_y_y;
  uint32_t viewport_y_c;
  uint32_t viewport_width_c;
  uint32_t viewport_height_c;
  uint32_t viewport_width_max;
  uint32_t viewport_height_max;
  uint32_t data_pitch;
  uint32_t data_pitch_c;
  uint32_t meta_pitch;
  uint32_t meta_pitch_c;
  uint32_t cur0_src_width;
  int32_t cur0_bpp;
  uint32_t cur1_src_width;
  int32_t cur1_bpp;
  uint32_t num_cursors;
  bool is_hsplit;
  bool dynamic_metadata_enable;
  uint32_t dynamic_metadata_lines_before_active;
  uint32_t dynamic_metadata_xmit_bytes;
  uint32_t hsplit_grp;
  bool xfc_enable;
  bool xfc_slave;
  // DCN 3.1 asks for immediate flip on every pipe, whether or not a flip is pending.
  bool immediate_flip;
  double xfc_tslv_vready_offset_us;
  double xfc_tslv_vupdate_width_us;
  double xfc_tslv_vupdate_offset_us;
  int32_t xfc_slv_chunk_size_bytes;
};

// The output timing and placement of a pipe, in pixels and lines apart from the pixel rate in MHz.
struct dml_pipe_dest_params {
  uint32_t recout_width;
  uint32_t recout_height;
  uint32_t full_recout_width;
  uint32_t full_recout_height;
  uint32_t hblank_start;
  uint32_t hblank_end;
  uint32_t vblank_start;
  uint32_t vblank_end;
  uint32_t htotal;
  uint32_t vtotal;
  // Copied from the stream's timing by the DCN 3.1 code, after the shared DCN 2.0 part has run.
  uint32_t vfront_porch;
  uint32_t vactive;
  uint32_t hactive;
  uint32_t vstartup_start;
  uint32_t vupdate_offset;
  uint32_t vupdate_width;
  uint32_t vready_offset;
  bool interlaced;
  double pixel_rate_mhz;
  bool synchronized_vblank_all_planes;
  // Together with the flag before it this takes two bytes, and two bytes of padding follow ahead
  // of odm_combine.
  uint8_t otg_inst;
  uint32_t odm_combine;
  bool use_maximum_vstartup;
  uint32_t vtotal_max;
  uint32_t vtotal_min;
};

struct dml_scaler_ratio_depth {
  double hscl_ratio;
  double vscl_ratio;
  double hscl_ratio_c;
  double vscl_ratio_c;
  double vinit;
  double vinit_c;
  double vinit_bot;
  double vinit_bot_c;
  int32_t lb_depth;
  int32_t scl_enable;
};

struct dml_scaler_taps {
  uint32_t htaps;
  uint32_t vtaps;
  uint32_t htaps_c;
  uint32_t vtaps_c;
};

// Groups what concerns the pipe itself; output and clocks sit beside it in dml_pipe_params, hence
// paths such as p.pipe.src but p.dout.
struct dml_pipe {
  dml_pipe_src_params src;
  dml_pipe_dest_params dest;
  dml_scaler_ratio_depth scale_ratio_depth;
  dml_scaler_taps scale_taps;
};

struct dml_writeback_params {
  int32_t wb_src_height;
  int32_t wb_src_width;
  int32_t wb_dst_width;
  int32_t wb_dst_height;
  int32_t wb_pixel_format;
  int32_t wb_htaps_luma;
  int32_t wb_vtaps_luma;
  int32_t wb_htaps_chroma;
  int32_t wb_vtaps_chroma;
  double wb_hratio;
  double wb_vratio;
};

// The link side of a pipe. Several yes-or-no fields here are int32_t rather than bool and are
// tested as zero or non-zero.
struct dml_output_params {
  int32_t dp_lanes;
  double output_bpp;
  // Bits per component entering the DSC encoder: 8, 10 or 12 on DCN 3.1, and 0 when DSC is off or
  // the stream has another colour depth.
  uint32_t dsc_input_bpc;
  int32_t dsc_enable;
  int32_t wb_enable;
  int32_t num_active_wb;
  int32_t output_type;
  int32_t is_virtual;
  int32_t output_format;
  uint32_t dsc_slices;
  uint32_t max_audio_sample_rate;
  dml_writeback_params wb;
};

// Clocks in MHz. The DCN 3.1 watermark calculation sets voltage, DCFCLK and SOCCLK in the first
// record only, then DISPCLK and DPPCLK in each record.
struct dml_clks_cfg {
  // The state level, not a voltage in volts. DCN 3.1 stores it unclamped, so clamp it before using
  // it as an index.
  int32_t voltage;
  double dppclk_mhz;
  double refclk_mhz;
  double dispclk_mhz;
  double dcfclk_mhz;
  double socclk_mhz;
};

// One enabled pipe as the library sees it. Arrays of these are packed, so the index is the
// position among pipes with a stream, not the hardware pipe number. Writing any field, clocks
// included, makes the next comparison fail and the results be recalculated.
struct dml_pipe_params {
  dml_pipe pipe;
  dml_output_params dout;
  dml_clks_cfg clks_cfg;
};

// The request settings of one plane; dml_rq_regs holds one for luma and one for chroma.
struct dml_rq_regs_plane {
  uint32_t chunk_size;
  uint32_t min_chunk_size;
  uint32_t meta_chunk_size;
  uint32_t min_meta_chunk_size;
  uint32_t dpte_group_size;
  uint32_t mpte_group_size;
  uint32_t swath_height;
  uint32_t pte_row_height_linear;
};

// Filled from a single pipe record through the library's rq_dlg_get_rq_reg slot, unlike the
// deadline registers, which need all the pipes.
struct dml_rq_regs {
  dml_rq_regs_plane rq_regs_l;
  dml_rq_regs_plane rq_regs_c;
  uint32_t drq_expansion_mode;
  uint32_t prq_expansion_mode;
  uint32_t mrq_expansion_mode;
  uint32_t crq_expansion_mode;
  uint32_t plane1_base_address;
  uint32_t aperture_low_addr;
  uint32_t aperture_high_addr;
};

// Request parameters of one pipe, per plane (luma, chroma), which the
// request and the deadline register calculations build from its surface.
struct dml_rq_misc_plane {
  uint32_t full_swath_bytes;
  uint32_t stored_swath_bytes;
  uint32_t blk256_height;
  uint32_t blk256_width;
  uint32_t req_height;
  uint32_t req_width;
};

// Chunk and group sizes as plain byte counts, kept apart from dml_rq_regs_plane, which holds the
// register image.
struct dml_rq_sizing_plane {
  uint32_t chunk_bytes;
  uint32_t min_chunk_bytes;
  uint32_t meta_chunk_bytes;
  uint32_t min_meta_chunk_bytes;
  uint32_t mpte_group_bytes;
  uint32_t dpte_group_bytes;
};

// Per-swath and per-row amounts of one plane: requests, groups, chunks and bytes.
struct dml_rq_dlg_plane {
  uint32_t swath_width_ub;
  uint32_t swath_height;
  uint32_t req_per_swath_ub;
  uint32_t meta_pte_bytes_per_frame_ub;
  uint32_t dpte_req_per_row_ub;
  uint32_t dpte_groups_per_row_ub;
  uint32_t dpte_row_height;
  uint32_t dpte_bytes_per_row_ub;
  uint32_t meta_chunks_per_row_ub;
  uint32_t meta_req_per_row_ub;
  uint32_t meta_row_height;
  uint32_t meta_bytes_per_row_ub;
};

// Intermediate results, not registers: each kind of parameter comes as a luma and chroma pair.
struct dml_rq_params {
  uint32_t yuv420;
  uint32_t yuv420_10bpc;
  dml_rq_misc_plane misc_l;
  dml_rq_misc_plane misc_c;
  dml_rq_sizing_plane sizing_l;
  dml_rq_sizing_plane sizing_c;
  dml_rq_dlg_plane dlg_l;
  dml_rq_dlg_plane dlg_c;
};

// System parameters the DCN 1.0 deadline calculation takes from its
// caller (times in microseconds, clocks in MHz).
struct dml_dlg_sys_params {
  double t_mclk_wm_us;
  double t_urg_wm_us;
  double t_sr_wm_us;
  double t_extra_us;
  double mem_trip_us;
  double t_srx_delay_us;
  double deepsleep_dcfclk_mhz;
  double total_flip_bw;
  uint32_t total_flip_bytes;
  // Fills the record out to a multiple of eight bytes, 8 * 8 + 4 + 4 = 72, so that no unnamed hole
  // is left at the end.
  uint32_t pad;
};

// Deadline registers of one pipe, filled in the same rq_dlg_get_dlg_reg call as dml_ttu_regs. That
// call takes the whole pipe array plus an index. Every field is a 32-bit integer, so the record
// has no padding.
struct dml_dlg_regs {
  uint32_t refcyc_h_blank_end;
  uint32_t dlg_vblank_end;
  uint32_t min_dst_y_next_start;
  uint32_t refcyc_per_htotal;
  uint32_t refcyc_x_after_scaler;
  uint32_t dst_y_after_scaler;
  uint32_t dst_y_prefetch;
  uint32_t dst_y_per_vm_vblank;
  uint32_t dst_y_per_row_vblank;
  uint32_t dst_y_per_vm_flip;
  uint32_t dst_y_per_row_flip;
  uint32_t ref_freq_to_pix_freq;
  uint32_t vratio_prefetch;
  uint32_t vratio_prefetch_c;
  uint32_t refcyc_per_pte_group_vblank_l;
  uint32_t refcyc_per_pte_group_vblank_c;
  uint32_t refcyc_per_meta_chunk_vblank_l;
  uint32_t refcyc_per_meta_chunk_vblank_c;
  uint32_t refcyc_per_pte_group_flip_l;
  uint32_t refcyc_per_pte_group_flip_c;
  uint32_t refcyc_per_meta_chunk_flip_l;
  uint32_t refcyc_per_meta_chunk_flip_c;
  uint32_t dst_y_per_pte_row_nom_l;
  uint32_t dst_y_per_pte_row_nom_c;
  uint32_t refcyc_per_pte_group_nom_l;
  uint32_t refcyc_per_pte_group_nom_c;
  uint32_t dst_y_per_meta_row_nom_l;
  uint32_t dst_y_per_meta_row_nom_c;
  uint32_t refcyc_per_meta_chunk_nom_l;
  uint32_t refcyc_per_meta_chunk_nom_c;
  uint32_t refcyc_per_line_delivery_pre_l;
  uint32_t refcyc_per_line_delivery_pre_c;
  uint32_t refcyc_per_line_delivery_l;
  uint32_t refcyc_per_line_delivery_c;
  uint32_t chunk_hdl_adjust_cur0;
  uint32_t chunk_hdl_adjust_cur1;
  uint32_t vready_after_vcount0;
  uint32_t dst_y_offset_cur0;
  uint32_t dst_y_offset_cur1;
  uint32_t xfc_reg_transfer_delay;
  uint32_t xfc_reg_precharge_delay;
  uint32_t xfc_reg_remote_surface_flip_latency;
  uint32_t xfc_reg_prefetch_margin;
  uint32_t dst_y_delta_drq_limit;
  uint32_t refcyc_per_vm_group_vblank;
  uint32_t refcyc_per_vm_group_flip;
  uint32_t refcyc_per_vm_req_vblank;
  uint32_t refcyc_per_vm_req_flip;
  uint32_t refcyc_per_vm_dmdata;
  uint32_t dmdata_dl_delta;
};

// The companion of dml_dlg_regs: request delivery times and QoS levels, with separate fields for
// luma, chroma and the two cursors.
struct dml_ttu_regs {
  uint32_t qos_level_low_wm;
  uint32_t qos_level_high_wm;
  uint32_t min_ttu_vblank;
  uint32_t qos_level_flip;
  uint32_t refcyc_per_req_delivery_l;
  uint32_t refcyc_per_req_delivery_c;
  uint32_t refcyc_per_req_delivery_cur0;
  uint32_t refcyc_per_req_delivery_cur1;
  uint32_t refcyc_per_req_delivery_pre_l;
  uint32_t refcyc_per_req_delivery_pre_c;
  uint32_t refcyc_per_req_delivery_pre_cur0;
  uint32_t refcyc_per_req_delivery_pre_cur1;
  uint32_t qos_level_fixed_l;
  uint32_t qos_level_fixed_c;
  uint32_t qos_level_fixed_cur0;
  uint32_t qos_level_fixed_cur1;
  uint32_t qos_ramp_disable_l;
  uint32_t qos_ramp_disable_c;
  uint32_t qos_ramp_disable_cur0;
  uint32_t qos_ramp_disable_cur1;
};

// One watermark set. Times are whole nanoseconds converted from the library's microseconds; the
// two frac_urg_bw fields are bandwidth fractions, not times.
struct dcn_watermarks {
  uint32_t pte_meta_urgent_ns;
  uint32_t urgent_ns;
  uint32_t frac_urg_bw_nom;
  uint32_t frac_urg_bw_flip;
  // The only signed field in the set, so take care when comparing it with its unsigned neighbours.
  int32_t urgent_latency_ns;
  uint32_t cstate_exit_ns;
  // The DCN 3.1 code fills the two Z8 fields itself, right after the shared read of the set.
  uint32_t cstate_exit_z8_ns;
  uint32_t cstate_enter_plus_exit_z8_ns;
  uint32_t cstate_enter_plus_exit_ns;
  uint32_t pstate_change_ns;
};

// The four sets are plain values with no link between them. DCN 3.1 calculates a and copies it to
// the other three, so a later change to a has to be copied again.
struct dcn_watermark_set {
  dcn_watermarks a;
  dcn_watermarks b;
  dcn_watermarks c;
  dcn_watermarks d;
};

}  // namespace orv
