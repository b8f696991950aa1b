// DCN 2.1 display mode library: the calculation helpers that its mode
// support and its performance calculation share, the prefetch, flip and
// watermark models of one pipe, and the project operations.  Floating-point
// code: callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

// One plane's pipe as the prefetch schedule sees it.
struct dml21_pipe {
  double dppclk_mhz;
  double dispclk_mhz;
  // The clocks are in MHz, so pixels divided by one of them give microseconds: a line of 2200
  // pixels at 148.5 MHz lasts about 14.8 us.
  double pixel_clock_mhz;
  double dcfclk_deep_sleep_mhz;
  // Counts the pipes that share the plane, so it is 1 for an unsplit plane and 2 after a split in
  // two.
  uint32_t dpp_per_plane;
  bool scaler_enabled;
  uint32_t source_scan;
  // Dimensions in pixels of a block holding 256 bytes, so they depend on the bytes per pixel: 8 by
  // 8 pixels at 4 bytes each make 256. Luma and chroma have their own pair because their pixel
  // sizes can differ.
  uint32_t block_width_256_bytes_y;
  uint32_t block_height_256_bytes_y;
  uint32_t block_width_256_bytes_c;
  uint32_t block_height_256_bytes_c;
  uint32_t interlace;
  uint32_t number_of_cursors;
  // Blanking is counted in lines while htotal below is in pixels. 1125 total lines with 1080
  // active leave 45.
  uint32_t vblank;
  uint32_t htotal;
};

// The flip schedule takes these same three values as separate arguments, so both models must be
// given matching settings. The DCN 2.1 parameters use four levels with two cached. The counts are
// unsigned, so a subtraction wraps if the cached count is the larger one.
struct dml21_hostvm_params {
  bool hostvm_enable;
  uint32_t hostvm_max_page_table_levels;
  uint32_t hostvm_cached_page_table_levels;
};

// Row heights are in lines, so the time a row lasts follows from line_time and vratio: 32 lines of
// 10 us at a ratio of 1 last 320 us. The byte counts and heights come from one dml21_vm_row_out
// for luma and another for chroma.
void dml21_calculate_row_bandwidth(bool gpuvm_enable, int32_t source_pixel_format,
                                   bool dcc_enable, double vratio, double line_time,
                                   uint32_t meta_row_byte_luma, uint32_t meta_row_byte_chroma,
                                   uint32_t meta_row_height_luma, uint32_t meta_row_height_chroma,
                                   uint32_t pixel_pte_bytes_per_row_luma,
                                   uint32_t pixel_pte_bytes_per_row_chroma,
                                   uint32_t dpte_row_height_luma, uint32_t dpte_row_height_chroma,
                                   double* meta_row_bw, double* dpte_row_bw);

// Outputs of the page-table and metadata sizing of one surface component.
struct dml21_vm_row_out {
  // Describes luma or chroma, not both, so a surface with two components needs two of these
  // structures and two sizing calls.
  uint32_t macro_tile_width;
  uint32_t meta_row_byte;
  uint32_t pixel_pte_bytes_per_row;
  // Positive sense: true means that the row's page-table entries fit the buffer size passed in.
  // The byte counts do not show a misfit by themselves, so this flag has to be checked as well.
  bool pte_buffer_size_not_exceeded;
  uint32_t dpte_row_width_ub;
  uint32_t dpte_row_height;
  uint32_t meta_req_width;
  uint32_t meta_req_height;
  uint32_t meta_row_width;
  uint32_t meta_row_height;
  uint32_t vm_group_bytes;
  uint32_t dpte_group_bytes;
  uint32_t pixel_pte_req_width;
  uint32_t pixel_pte_req_height;
  uint32_t pte_request_size;
  uint32_t dpde0_bytes_per_frame;
  uint32_t meta_pte_bytes_per_frame;
};

// Page-table bytes per frame of the component; the 17 further results in
// *out (argument order of the list).
uint32_t dml21_calculate_vm_and_row_bytes(
    const display_mode_lib* mode_lib, bool dcc_enable, uint32_t block_height_256_bytes,
    uint32_t block_width_256_bytes, int32_t surface_tiling, uint32_t bytes_per_pixel,
    int32_t source_scan, uint32_t viewport_height, uint32_t swath_width, bool gpuvm_enable,
    bool hostvm_enable, uint32_t hostvm_max_page_table_levels,
    uint32_t hostvm_cached_page_table_levels, uint32_t vm_page_size,
    uint32_t pte_buffer_size_in_requests, uint32_t pitch, uint32_t dcc_meta_pitch,
    dml21_vm_row_out* out);

// The bits per pixel a link can carry; 0 when none fits.
uint32_t dml21_trunc_to_valid_bpp(bool dsc_enable, int32_t output, int32_t output_format,
                                  double available_bpp, double desired_bpp,
                                  uint32_t dsc_input_bpc);

// Per-plane deep-sleep DCFCLK into DCFCLKDeepSleepPerPlane; the overall
// value through *dcfclk_deep_sleep.
void dml21_calculate_dcfclk_deep_sleep(display_mode_lib* mode_lib, uint32_t num_planes,
                                       const double* bytes_per_pixel_det_y,
                                       const double* bytes_per_pixel_det_c, const double* vratio,
                                       const double* swath_width_y, const uint32_t* dpp_per_plane,
                                       const double* hratio, const double* pixel_clock,
                                       const double* pscl_throughput_y,
                                       const double* pscl_throughput_c, const double* dppclk,
                                       double* dcfclk_deep_sleep);

// Works on one component, since the taps and the swath height are those of luma or chroma. The
// return value and the two outputs become prefetch_source_lines, vinit_pre_fill and max_num_swath
// of dml21_prefetch_in, in the _y or _c variant.
double dml21_calculate_prefetch_source_lines(const display_mode_lib* mode_lib, bool interlace,
                                             bool progressive_to_interlace_unit_in_opp,
                                             double vratio, double vtaps, uint32_t swath_height,
                                             double* vinit_pre_fill, uint32_t* max_num_swath);

// The DCN 2.1 IP parameters set the minimum and maximum writeback ratios to 1.0 and allow at most
// 12 taps in either direction.
double dml21_calculate_writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma,
                                       double wb_vtaps_luma, double wb_hratio, double wb_vratio,
                                       double wb_htaps_chroma, double wb_vtaps_chroma,
                                       double wb_dst_width);

// Latencies are in microseconds. The built-in box has 404 for a DRAM clock change, 4 for urgent
// latency and 10.9 for self-refresh entry plus exit, so waiting for a clock change dominates the
// result. The value goes into twait of the prefetch inputs.
double dml21_calculate_t_wait(uint32_t prefetch_mode, double dram_clock_change_latency,
                              double urgent_latency, double sr_enter_plus_exit_time);

// The plain outputs belong to active display at vratio, the _pre outputs to prefetch at
// vratio_pre_y and vratio_pre_c. Each group has its own not_enough flag, since a buffer can cover
// the urgent latency in one phase and not in the other. For scale, 164 KB hold about 10.9 lines of
// 3840 pixels at 4 bytes.
void dml21_calculate_urgent_burst_factor(
    uint32_t det_buffer_size_kbytes, uint32_t swath_height_y, uint32_t swath_height_c,
    uint32_t swath_width_y, double line_time, double urgent_latency, double cursor_buffer_size,
    uint32_t cursor_width, uint32_t cursor_bpp, double vratio, double vratio_pre_y,
    double vratio_pre_c, double bytes_per_pixel_det_y, double bytes_per_pixel_det_c,
    double* urgent_burst_factor_cursor, double* urgent_burst_factor_cursor_pre,
    double* urgent_burst_factor_luma, double* urgent_burst_factor_luma_pre,
    double* urgent_burst_factor_chroma, double* urgent_burst_factor_chroma_pre,
    bool* not_enough_urgent_latency_hiding, bool* not_enough_urgent_latency_hiding_pre);

// bpp is a double because DSC allows targets in steps of 1/16 bit, for example 129/16 = 8.0625.
// Rounding it to an integer would describe another stream.
uint32_t dml21_dsc_delay_pixels(uint32_t bits_per_component, uint32_t slice_width,
                                uint32_t num_slices, double bpp, int32_t output_format);

// Inputs of one plane's prefetch schedule after the pipe, in the order of
// the schedule's argument list.
struct dml21_prefetch_in {
  uint32_t dsc_delay;
  // Percentages, not fractions: the built-in box's 40.0 stands for a factor of 0.4.
  double percent_pixel_and_vm;
  double percent_vm_only;
  // The delays from here to dispclk_delay_subtotal are in cycles of the clock they name, so their
  // time depends on the pipe's clocks: 77 DPP cycles at 400 MHz take about 0.19 us.
  double dppclk_delay_subtotal;
  double dppclk_delay_scl;
  // Counterpart of dppclk_delay_scl for a pipe that uses only the line buffer. The DCN 2.1 values
  // are 16 and 50 cycles, so mixing them up shifts the delay by 34 DPP cycles.
  double dppclk_delay_scl_lb_only;
  double dppclk_delay_cnvc_formatter;
  double dppclk_delay_cnvc_cursor;
  double dispclk_delay_subtotal;
  uint32_t scaler_recout_width;
  int32_t output_format;
  uint32_t max_inter_dcn_tile_repeaters;
  // Both values are in lines; max_vstartup is the upper limit for the start position tried here.
  uint32_t vstartup;
  uint32_t max_vstartup;
  uint32_t gpuvm_page_table_levels;
  bool gpuvm_enable;
  dml21_hostvm_params hostvm;
  bool dynamic_metadata_enable;
  int32_t dynamic_metadata_lines_before_active_required;
  uint32_t dynamic_metadata_transmitted_bytes;
  bool dcc_enable;
  double urgent_latency;
  double urgent_extra_latency;
  double tcalc;
  // This and the next two byte counts have no _y or _c variant, while
  // dml21_calculate_vm_and_row_bytes reports one component at a time. The caller must therefore
  // add luma and chroma before filling them in.
  uint32_t pde_and_meta_pte_bytes_frame;
  uint32_t meta_row_byte;
  uint32_t pixel_pte_bytes_per_row;
  double prefetch_source_lines_y;
  uint32_t swath_width_y;
  double bytes_per_pixel_det_y;
  double vinit_pre_fill_y;
  uint32_t max_num_swath_y;
  double prefetch_source_lines_c;
  double bytes_per_pixel_det_c;
  double vinit_pre_fill_c;
  uint32_t max_num_swath_c;
  uint32_t swath_height_y;
  uint32_t swath_height_c;
  double twait;
  double transfer_flip_delay;
  bool progressive_to_interlace_unit_in_opp;
};

struct dml21_prefetch_out {
  // The horizontal part is in pixels and the vertical part in lines, and together they form one
  // offset: 1 line and 100 pixels with an htotal of 2200 are 2300 pixels.
  double dst_x_after_scaler;
  double dst_y_after_scaler;
  double destination_lines_for_prefetch;
  double prefetch_bandwidth;
  // Line counts are doubles because the requests may take only part of a line; a quarter of a 14.8
  // us line is 3.7 us.
  double destination_lines_to_request_vm_in_vblank;
  double destination_lines_to_request_row_in_vblank;
  // Source lines fetched per output line during prefetch. These two ratios feed vratio_pre_y and
  // vratio_pre_c of the urgent burst calculation, so the schedule has to come first.
  double vratio_prefetch_y;
  double vratio_prefetch_c;
  double required_prefetch_pix_data_bw_luma;
  double required_prefetch_pix_data_bw_chroma;
  uint32_t vstartup_required_when_not_enough_time_for_dynamic_metadata;
  // Handed on to dml21_calculate_flip_schedule as its tno_bw argument, which makes a valid
  // prefetch schedule a precondition of the flip model.
  double tno_bw;
  double prefetch_vmrow_bw;
  uint32_t swath_width_y_ub;
  uint32_t swath_width_c_ub;
  uint32_t vupdate_offset_pix;
  double vupdate_width_pix;
  double vready_offset_pix;
};

// True when no valid schedule exists.  A zero DPP or display clock returns
// true at once and writes nothing.
bool dml21_calculate_prefetch_schedule(const dml21_pipe& pipe, const dml21_prefetch_in& in,
                                       dml21_prefetch_out* out);

// The available bandwidth and tot_immediate_flip_bytes are totals over the flipping planes, while
// the other byte counts belong to this plane alone. A plane with 1000 of 4000 bytes accounts for a
// quarter. Check the supported flag before using the line counts.
void dml21_calculate_flip_schedule(
    bool hostvm_enable, uint32_t gpuvm_page_table_levels, double percent_pixel_and_vm,
    double percent_vm_only, double urgent_extra_latency, double urgent_latency,
    uint32_t hostvm_max_page_table_levels, uint32_t hostvm_cached_page_table_levels,
    bool gpuvm_enable, double pde_and_meta_pte_bytes_per_frame, double meta_row_bytes,
    double dpte_bytes_per_row, double bandwidth_available_for_immediate_flip,
    uint32_t tot_immediate_flip_bytes, int32_t source_pixel_format, double line_time,
    double vratio, double tno_bw, bool dcc_enable, uint32_t dpte_row_height,
    uint32_t meta_row_height, uint32_t dpte_row_height_chroma, uint32_t meta_row_height_chroma,
    double* dst_y_per_vm_flip, double* dst_y_per_row_flip, double* final_flip_bw,
    bool* immediate_flip_supported_for_pipe);

// Inputs of the watermark and DRAM clock-change model, in the order of its
// argument list; the per-plane arrays hold num_planes entries.
struct dml21_watermark_in {
  uint32_t prefetch_mode;
  uint32_t num_planes;
  uint32_t max_line_buffer_lines;
  // In bits, to be read together with lb_bit_per_pixel. 789504 bits at 30 per pixel hold 26316
  // pixels, or 13.7 lines of 1920, which max_line_buffer_lines limits to 12; at a width of 3840
  // only 6 whole lines fit.
  uint32_t line_buffer_size;
  uint32_t dpp_output_buffer_pixels;
  uint32_t det_buffer_size_kbytes;
  uint32_t writeback_interface_luma_buffer_size;
  uint32_t writeback_interface_chroma_buffer_size;
  double urgent_latency;
  double urgent_extra_latency;
  double writeback_latency;
  double writeback_chunk_size_kbytes;
  double socclk;
  // This and the two self-refresh times are the latencies that dcn21_calculate_wm_set_for_vlevel
  // replaces in the SoC box for each set, which is why the four watermark sets can differ at equal
  // clocks.
  double dram_clock_change_latency;
  double sr_exit_time;
  double sr_enter_plus_exit_time;
  double dcfclk_deep_sleep;
  // The arrays are borrowed: the structure only points at them, so they must stay valid and
  // unchanged until the calculation returns.
  const uint32_t* dpp_per_plane;
  const bool* dcc_enable;
  const uint32_t* swath_height_y;
  const double* read_bandwidth_luma;
  const uint32_t* swath_height_c;
  const double* read_bandwidth_chroma;
  const uint32_t* lb_bit_per_pixel;
  const double* swath_width_y;
  const double* hratio;
  const uint32_t* vtaps;
  const uint32_t* vtaps_chroma;
  const double* vratio;
  const uint32_t* htotal;
  const double* pixel_clock;
  // Holds for each plane the index of the plane leading its blending group, and a leader holds its
  // own index. With {0, 0, 2}, planes 0 and 1 belong together and plane 2 stands alone.
  const uint32_t* blending_and_timing;
  const double* bytes_per_pixel_det_y;
  const double* bytes_per_pixel_det_c;
  const bool* writeback_enable;
  const int32_t* writeback_pixel_format;
  const double* writeback_destination_width;
  const double* writeback_destination_height;
  const double* writeback_source_height;
};

struct dml21_watermark_out {
  uint32_t dram_clock_change_support;
  double urgent_watermark;
  double writeback_urgent_watermark;
  double dram_clock_change_watermark;
  double writeback_dram_clock_change_watermark;
  // Covers leaving self refresh only, while the next field covers entering and leaving it. The
  // built-in latencies behind them are 8.6 and 10.9 us.
  double stutter_exit_watermark;
  double stutter_enter_plus_exit_watermark;
  double min_active_dram_clock_change_latency_supported;
};

void dml21_calculate_watermarks_and_dram_change_support(display_mode_lib* mode_lib,
                                                        const dml21_watermark_in& in,
                                                        dml21_watermark_out* out);

// The project operations.
void dml21_mode_support(display_mode_lib* mode_lib);
// Mode support looks for a state that can carry the configuration, whereas this computes the
// performance figures for one chosen configuration. The level and clocks must therefore be settled
// before it runs.
void dml21_recalculate(display_mode_lib* mode_lib);
// Takes the whole record array plus an index because a pipe's delivery timing depends on what the
// other pipes fetch. The request registers below need only the pipe's own record.
void dml21_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                              bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                              bool immediate_flip_support);
// The request registers are derived in stages: the parameters of the pipe, split into luma and
// chroma, then the sizing of each plane turned into its register fields by the functions below.
void dml21_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe);

// Request parameters of a pipe (*rq must be zero): luma, chroma for 4:2:0,
// and the DET split.
void dml21_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq,
                                const dml_pipe_params* pipe);
// The request parameters of one plane (luma, or chroma).
void dml21_get_surf_rq_param(display_mode_lib* mode_lib, dml_rq_sizing_plane* sizing,
                             dml_rq_dlg_plane* dlg, dml_rq_misc_plane* misc,
                             const dml_pipe_params* pipe, bool is_chroma);
// Converts the sizing of a single plane, so a surface with chroma needs a second call with the
// chroma sizing and registers.
void dml21_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* regs,
                                  const dml_rq_sizing_plane* sizing);

// Reference cycles per cursor request in prefetch and in active display.
void dml21_calculate_ttu_cursor(double* refcyc_per_req_delivery_pre_cur,
                                double* refcyc_per_req_delivery_cur, uint32_t cur_width,
                                double refclk, double ref_freq_to_pix_freq,
                                double hscale_pixel_rate_l, double hscl_ratio,
                                double vratio_pre_l, double vratio_l, int32_t cur_bpp);

}  // namespace orv
