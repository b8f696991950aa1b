// DCN 3.0 and 3.1 display mode library: the four project operations, the
// recalculation order, and the surface, swath and DET configuration that
// every later stage starts from.  Floating-point code: callers hold a
// dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"

namespace orv {

struct display_mode_lib;

// Recalculation (the recalculate slot): system configuration, pixel-clock
// adjustment, pipe configuration, then the performance calculation.
void dml30_recalculate(display_mode_lib* mode_lib);
void dml31_recalculate(display_mode_lib* mode_lib);

// The stages that follow the pipe configuration in a recalculation.
void dml30_calculate_performance(display_mode_lib* mode_lib);
void dml31_calculate_performance(display_mode_lib* mode_lib);

// Mode support over every voltage state and variant (the validate slot).
void dml30_mode_support(display_mode_lib* mode_lib);
void dml31_mode_support(display_mode_lib* mode_lib);

// Register images of one pipe.
void dml30_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                              bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                              bool immediate_flip_support);
void dml31_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                              bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                              bool immediate_flip_support);
void dml30_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe);
void dml31_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe);

// Bytes per pixel of luma and chroma (whole bytes and as stored in the
// DET) and the height and width of a 256-byte request block; always true.
bool dml30_calculate_bytes_per_pixel_and_block_sizes(
    int32_t source_pixel_format, int32_t surface_tiling, uint32_t* bytes_per_pixel_y,
    uint32_t* bytes_per_pixel_c, double* bytes_per_pixel_det_y, double* bytes_per_pixel_det_c,
    uint32_t* block_height_256_bytes_y, uint32_t* block_height_256_bytes_c,
    uint32_t* block_width_256_bytes_y, uint32_t* block_width_256_bytes_c);

// Per plane: swath widths (single-DPP and actual), maximum swath heights
// and the swath widths rounded up to whole blocks.  Every array holds
// num_planes entries.
void dml30_calculate_swath_width(
    bool force_single_dpp, uint32_t num_planes, const int32_t* source_pixel_format,
    const int32_t* source_scan, const uint32_t* viewport_width, const uint32_t* viewport_height,
    const uint32_t* surface_width_y, const uint32_t* surface_width_c,
    const uint32_t* surface_height_y, const uint32_t* surface_height_c,
    const uint32_t* odm_combine_enabled, const uint32_t* bytes_per_pixel_y,
    const uint32_t* bytes_per_pixel_c, const uint32_t* block_height_256_bytes_y,
    const uint32_t* block_height_256_bytes_c, const uint32_t* block_width_256_bytes_y,
    const uint32_t* block_width_256_bytes_c, const uint32_t* blending_and_timing,
    const uint32_t* hactive, const double* hratio, const uint32_t* dpp_per_plane,
    uint32_t* swath_width_single_dpp_y, uint32_t* swath_width_single_dpp_c,
    uint32_t* swath_width_y, uint32_t* swath_width_c, uint32_t* maximum_swath_height_y,
    uint32_t* maximum_swath_height_c, uint32_t* swath_width_ub_y, uint32_t* swath_width_ub_c);

// Per plane: swath heights and the DET split between luma and chroma, with
// the viewport-size verdict per plane and overall.  The two generations
// differ in how the DET is sized (see the definitions).
#define DML30_SWATH_AND_DET_PARAMS                                                                \
  bool force_single_dpp, uint32_t num_planes, uint32_t det_buffer_size_kbytes,                   \
      const uint32_t *maximum_swath_width_luma, const uint32_t *maximum_swath_width_chroma,      \
      const int32_t *source_scan, const int32_t *source_pixel_format,                            \
      const int32_t *surface_tiling, const uint32_t *viewport_width,                             \
      const uint32_t *viewport_height, const uint32_t *surface_width_y,                          \
      const uint32_t *surface_width_c, const uint32_t *surface_height_y,                         \
      const uint32_t *surface_height_c, const uint32_t *block_height_256_bytes_y,               \
      const uint32_t *block_height_256_bytes_c, const uint32_t *block_width_256_bytes_y,        \
      const uint32_t *block_width_256_bytes_c, const uint32_t *odm_combine_enabled,             \
      const uint32_t *blending_and_timing, const uint32_t *bytes_per_pixel_y,                    \
      const uint32_t *bytes_per_pixel_c, const double *bytes_per_pixel_det_y,                    \
      const double *bytes_per_pixel_det_c, const uint32_t *hactive, const double *hratio,       \
      const double *hratio_chroma, const uint32_t *dpp_per_plane, uint32_t *swath_width_ub_y,   \
      uint32_t *swath_width_ub_c, uint32_t *swath_width_y, uint32_t *swath_width_c,             \
      uint32_t *swath_height_y, uint32_t *swath_height_c, uint32_t *det_buffer_size_y,          \
      uint32_t *det_buffer_size_c, bool *viewport_size_support_per_plane,                        \
      bool *viewport_size_support
void dml30_calculate_swath_and_det_configuration(DML30_SWATH_AND_DET_PARAMS);
void dml31_calculate_swath_and_det_configuration(DML30_SWATH_AND_DET_PARAMS);

// Swath heights and DET split of the configuration the record holds.
void dml30_configure_pipes(display_mode_lib* mode_lib);
void dml31_configure_pipes(display_mode_lib* mode_lib);

// Unbounded-requesting policy codes.
enum dml31_unbounded_policy : int32_t {
  DML31_UNBOUNDED_ENABLED = 0,
  DML31_UNBOUNDED_EDP_ONLY = 1,
  DML31_UNBOUNDED_DISABLED = 2,
};

// Whether unbounded requesting is on, and the compressed buffer in KB.
void dml31_calculate_compressed_buffer(uint32_t det_buffer_size_kbytes,
                                       uint32_t config_return_buffer_size_kbytes,
                                       int32_t unbounded_policy, uint32_t total_active_dpp,
                                       bool no_chroma_planes, uint32_t max_num_dpp,
                                       uint32_t compressed_buffer_segment_size_kbytes,
                                       const int32_t* output, bool* unbounded_request_enabled,
                                       int32_t* compressed_buffer_size_kbytes);

// Output bits per pixel that a link of the given lanes and bit rate (Mbit/s
// per lane) carries for the stream; desired_bpp 0 chooses the largest.  0
// when the link cannot carry it.
double dml30_truncate_to_valid_bpp(double lanes, double link_bit_rate, double pixel_clock,
                                   double desired_bpp, bool dsc_enable, int32_t output,
                                   int32_t output_format, uint32_t dsc_input_bits_per_component,
                                   uint32_t odm_combine);
double dml31_truncate_to_valid_bpp(double lanes, double link_bit_rate, double pixel_clock,
                                   double desired_bpp, bool dsc_enable, int32_t output,
                                   int32_t output_format, uint32_t dsc_input_bits_per_component,
                                   uint32_t odm_combine);

// Delay of the DSC encoder in pixels.
uint32_t dml30_calculate_dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width,
                                           uint32_t num_slices, double bpp,
                                           int32_t output_format);

// Delay of the writeback engine in pixel clocks.
double dml30_calculate_writeback_delay(uint32_t wb_vtaps, double wb_dst_width,
                                       double wb_dst_height, double wb_vratio,
                                       double wb_src_height, uint32_t htotal);

// Display clock (MHz) that the writeback scaler needs.
double dml30_calculate_writeback_dispclk(int32_t wb_pixel_format, double pixel_clock,
                                         double wb_hratio, double wb_vratio, uint32_t wb_htaps,
                                         uint32_t wb_vtaps, double wb_src_width,
                                         uint32_t wb_dst_width, uint32_t htotal,
                                         double wb_line_buffer_size);

// What one plane (luma or chroma) fetches besides pixels: DCC meta rows,
// page-table rows, and the per-frame directory and meta-PTE bytes.
struct dml30_vm_row_out {
  uint32_t macro_tile_width;
  uint32_t meta_row_bytes;
  uint32_t pixel_pte_bytes_per_row;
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

// Returns the PDE and meta-PTE bytes fetched per frame and fills out.
// Reads the GPU VM page-table levels of the record.
#define DML30_VM_AND_ROW_BYTES_PARAMS                                                          \
  display_mode_lib *mode_lib, bool dcc_enable, uint32_t block_height_256_bytes,              \
      uint32_t block_width_256_bytes, int32_t source_pixel_format, int32_t surface_tiling,   \
      uint32_t bytes_per_pixel, int32_t source_scan, uint32_t swath_width,                   \
      uint32_t viewport_height, bool gpuvm_enable, bool hostvm_enable,                       \
      uint32_t hostvm_max_non_cached_page_table_levels, uint32_t gpuvm_min_page_size_kbytes, \
      uint32_t hostvm_min_page_size_kbytes, uint32_t pte_buffer_size_in_requests,            \
      uint32_t pitch, uint32_t dcc_meta_pitch, dml30_vm_row_out *out
uint32_t dml30_calculate_vm_and_row_bytes(DML30_VM_AND_ROW_BYTES_PARAMS);
uint32_t dml31_calculate_vm_and_row_bytes(DML30_VM_AND_ROW_BYTES_PARAMS);

// Bandwidth (bytes per us) of the meta rows and the page-table rows.
void dml30_calculate_row_bandwidth(bool gpuvm_enable, int32_t source_pixel_format,
                                   bool dcc_enable, double vratio, double vratio_chroma,
                                   double line_time, uint32_t meta_row_bytes_luma,
                                   uint32_t meta_row_bytes_chroma, uint32_t meta_row_height_luma,
                                   uint32_t meta_row_height_chroma,
                                   uint32_t pixel_pte_bytes_per_row_luma,
                                   uint32_t pixel_pte_bytes_per_row_chroma,
                                   uint32_t dpte_row_height_luma,
                                   uint32_t dpte_row_height_chroma, double* meta_row_bw,
                                   double* dpte_row_bw);

// Wait before prefetch by prefetch mode: 0 waits for DRAM clock change and
// self refresh, 1 for self refresh, any other mode only for urgent latency.
double dml30_calculate_t_wait(uint32_t prefetch_mode, double dram_clock_change_latency,
                              double urgent_latency, double sr_enter_plus_exit_time);

// Source lines a plane prefetches; gives the VInit pre-fill and the
// largest number of swaths.  A plane part without swaths (swath height 0)
// prefetches nothing.
double dml30_calculate_prefetch_source_lines(display_mode_lib* mode_lib, bool interlace,
                                             bool progressive_to_interlace_unit_in_opp,
                                             double vratio, double vtaps, uint32_t swath_height,
                                             uint32_t viewport_y_start, double* vinit_pre_fill,
                                             uint32_t* max_num_swath);

// Dynamic-metadata timing: set-up time, transfer time, one line and the
// keep-out time, in us.
void dml30_calculate_dynamic_metadata_parameters(
    uint32_t max_inter_dcn_tile_repeaters, uint32_t htotal, uint32_t vblank, double dppclk,
    double dispclk, double dcfclk_deep_sleep, double pixel_clock,
    uint32_t dynamic_metadata_transmitted_bytes,
    uint32_t dynamic_metadata_lines_before_active_required, bool interlace,
    bool progressive_to_interlace_unit_in_opp, double* tsetup, double* tdmbf, double* tdmec,
    double* tdmsks);
// The same with the VUpdate and VReady offsets rounded up to whole pixels.
void dml31_calculate_vupdate_and_dynamic_metadata_parameters(
    uint32_t max_inter_dcn_tile_repeaters, uint32_t htotal, uint32_t vblank, double dppclk,
    double dispclk, double dcfclk_deep_sleep, double pixel_clock,
    uint32_t dynamic_metadata_transmitted_bytes,
    uint32_t dynamic_metadata_lines_before_active_required, bool interlace,
    bool progressive_to_interlace_unit_in_opp, double* tsetup, double* tdmbf, double* tdmec,
    double* tdmsks, uint32_t* vupdate_offset_pix, double* vupdate_width_pix,
    double* vready_offset_pix);

// One plane as the prefetch schedule sees it.  DCN 3.0 reads the fields up
// to ODMCombineEnabled; DCN 3.1 reads them all.
struct dml_prefetch_pipe {
  double DPPCLK;
  double DISPCLK;
  double PixelClock;
  double DCFCLKDeepSleep;
  uint32_t DPPPerPlane;
  bool ScalerEnabled;
  int32_t SourceScan;
  uint32_t BlockWidth256BytesY;
  uint32_t BlockHeight256BytesY;
  uint32_t BlockWidth256BytesC;
  uint32_t BlockHeight256BytesC;
  uint32_t InterlaceEnable;
  uint32_t NumberOfCursors;
  uint32_t VBlank;
  uint32_t HTotal;
  uint32_t DCCEnable;
  bool ODMCombineEnabled;
  int32_t SourcePixelFormat;
  int32_t BytePerPixelY;
  int32_t BytePerPixelC;
  bool ProgressiveToInterlaceUnitInOPP;
};

// The remaining inputs of one prefetch schedule, in the order the schedule
// takes them.  DCN 3.0 reads the two percentages, the bytes per pixel and
// the progressive-to-interlace flag here; DCN 3.1 reads the host VM
// inefficiency factor instead and takes the others from the pipe record.
struct dml30_prefetch_args {
  double dsc_delay;
  double pct_ideal_bw_after_urgent_pixel_and_vm;
  double pct_ideal_bw_after_urgent_vm_only;
  double hostvm_inefficiency_factor;
  double dppclk_delay_subtotal_plus_cnvc_formatter;
  double dppclk_delay_scl;
  double dppclk_delay_scl_lb_only;
  double dppclk_delay_cnvc_cursor;
  double dispclk_delay_subtotal;
  uint32_t dpp_recout_width;
  int32_t output_format;
  uint32_t max_inter_dcn_tile_repeaters;
  uint32_t vstartup;
  uint32_t max_vstartup;
  uint32_t gpuvm_page_table_levels;
  bool gpuvm_enable;
  bool hostvm_enable;
  uint32_t hostvm_max_non_cached_page_table_levels;
  double hostvm_min_page_size;
  bool dynamic_metadata_enable;
  bool dynamic_metadata_vm_enabled;
  uint32_t dynamic_metadata_lines_before_active_required;
  uint32_t dynamic_metadata_transmitted_bytes;
  double urgent_latency;
  double urgent_extra_latency;
  double tcalc;
  uint32_t pde_and_meta_pte_bytes_frame;
  uint32_t meta_row_byte;
  uint32_t pixel_pte_bytes_per_row;
  double prefetch_source_lines_y;
  uint32_t swath_width_y;
  double bytes_per_pixel_y;
  double vinit_pre_fill_y;
  uint32_t max_num_swath_y;
  double prefetch_source_lines_c;
  uint32_t swath_width_c;
  double bytes_per_pixel_c;
  double vinit_pre_fill_c;
  uint32_t max_num_swath_c;
  uint32_t swath_width_ub_y;
  uint32_t swath_width_ub_c;
  uint32_t swath_height_y;
  uint32_t swath_height_c;
  double twait;
  bool progressive_to_interlace_unit_in_opp;
};

struct dml30_prefetch_out {
  double dst_x_after_scaler;
  double dst_y_after_scaler;
  double destination_lines_for_prefetch;
  double prefetch_bandwidth;
  double destination_lines_to_request_vm_in_vblank;
  double destination_lines_to_request_row_in_vblank;
  double vratio_prefetch_y;
  double vratio_prefetch_c;
  double required_prefetch_pix_data_bw_luma;
  double required_prefetch_pix_data_bw_chroma;
  bool not_enough_time_for_dynamic_metadata;
  double tno_bw;
  double prefetch_vmrow_bw;
  double tdmdl_vm;
  double tdmdl;
  // DCN 3.1 only.
  double tsetup;
  uint32_t vupdate_offset_pix;
  double vupdate_width_pix;
  double vready_offset_pix;
};

// The prefetch schedule of one plane for one VStartup.  Returns true when
// the prefetch is NOT possible; the bandwidths, lines and ratios of an
// impossible schedule are 0.
bool dml30_calculate_prefetch_schedule(display_mode_lib* mode_lib, const dml_prefetch_pipe& pipe,
                                       const dml30_prefetch_args& in, dml30_prefetch_out* out);
bool dml31_calculate_prefetch_schedule(display_mode_lib* mode_lib, const dml_prefetch_pipe& pipe,
                                       const dml30_prefetch_args& in, dml30_prefetch_out* out);

// What of a plane's schedule stays the same from one VStartup to the next:
// the lines that the wait (or the dynamic-metadata fetch) and the set-up
// take, and the lines of the position after the scaler.  Without both the
// DPP and display clocks the schedule fails at any VStartup.
struct dml30_prefetch_lead {
  bool clocks_known;
  double wait_lines;
  double position_lines;
};
// The lead of the schedule of one plane (a DCN 3.1 one with dcn31); the
// vstartup and max_vstartup arguments do not enter it.
dml30_prefetch_lead dml30_prefetch_lead_of(bool dcn31, const dml_prefetch_pipe& pipe,
                                           const dml30_prefetch_args& in);
// The lines the schedule has for prefetch at `vstartup`, in quarter lines,
// as the schedule itself computes them before it places the fetches: at 1
// or less it fails, below 2 it gives the plane fewer than two prefetch
// lines.
double dml30_prefetch_lines_at(const dml30_prefetch_lead& lead, uint32_t vstartup);

// Immediate-flip schedule of one plane: lines for the VM and row re-fetch,
// the flip bandwidth, and whether the flip fits in the shortest row time.
void dml30_calculate_flip_schedule(
    display_mode_lib* mode_lib, double pct_ideal_bw_after_urgent_pixel_and_vm,
    double pct_ideal_bw_after_urgent_vm_only, double urgent_extra_latency, double urgent_latency,
    uint32_t gpuvm_max_page_table_levels, bool hostvm_enable,
    uint32_t hostvm_max_non_cached_page_table_levels, bool gpuvm_enable,
    double hostvm_min_page_size, double pde_and_meta_pte_bytes_per_frame, double meta_row_bytes,
    double dpte_bytes_per_row, double bandwidth_available_for_immediate_flip,
    uint32_t tot_immediate_flip_bytes, int32_t source_pixel_format, double line_time,
    double vratio, double vratio_chroma, double tno_bw, bool dcc_enable, uint32_t dpte_row_height,
    uint32_t meta_row_height, uint32_t dpte_row_height_chroma, uint32_t meta_row_height_chroma,
    double* dst_y_per_vm_flip, double* dst_y_per_row_flip, double* final_flip_bw,
    bool* immediate_flip_supported_for_pipe);
// The same for plane k of the record, whose results it writes there.
void dml31_calculate_flip_schedule(display_mode_lib* mode_lib, uint32_t k,
                                   double hostvm_inefficiency_factor, double urgent_extra_latency,
                                   double urgent_latency, double pde_and_meta_pte_bytes_per_frame,
                                   double meta_row_bytes, double dpte_bytes_per_row);

// How much faster than nominal the cursor, luma and chroma must refill
// after an urgent-latency stall.  A cursor of width 0 and a plane without
// chroma leave their factors as they are.
void dml30_calculate_urgent_burst_factor(
    uint32_t swath_width_ub_y, uint32_t swath_width_ub_c, uint32_t swath_height_y,
    uint32_t swath_height_c, double line_time, double urgent_latency,
    double cursor_buffer_size_kbytes, uint32_t cursor_width, uint32_t cursor_bpp, double vratio,
    double bytes_per_pixel_det_y, double bytes_per_pixel_det_c, double det_buffer_size_y,
    double det_buffer_size_c, double* urgent_burst_factor_cursor,
    double* urgent_burst_factor_luma, double* urgent_burst_factor_chroma,
    bool* not_enough_urgent_latency_hiding);

// Bytes in flight that add to the urgent latency.
double dml30_calculate_extra_latency_bytes(
    uint32_t reorder_bytes, uint32_t total_active_dpp, double pixel_chunk_size_kbytes,
    uint32_t total_dcc_active_dpp, double meta_chunk_size_kbytes, bool gpuvm_enable,
    bool hostvm_enable, uint32_t num_planes, const uint32_t* dpp_per_plane,
    const uint32_t* dpte_group_bytes, double pct_ideal_bw_after_urgent_pixel_and_vm,
    double pct_ideal_bw_after_urgent_vm_only, double hostvm_min_page_size_kbytes,
    uint32_t hostvm_max_non_cached_page_table_levels);
double dml31_calculate_extra_latency_bytes(
    uint32_t reorder_bytes, uint32_t total_active_dpp, double pixel_chunk_size_kbytes,
    uint32_t total_dcc_active_dpp, double meta_chunk_size_kbytes, bool gpuvm_enable,
    bool hostvm_enable, uint32_t num_planes, const uint32_t* dpp_per_plane,
    const uint32_t* dpte_group_bytes, double hostvm_inefficiency_factor,
    double hostvm_min_page_size_kbytes, uint32_t hostvm_max_non_cached_page_table_levels);

// Smallest DCFCLK in deep sleep; also leaves each plane's own in the record.
#define DML30_DCFCLK_DEEP_SLEEP_PARAMS                                                         \
  display_mode_lib *mode_lib, uint32_t num_planes, const uint32_t *bytes_per_pixel_y,        \
      const uint32_t *bytes_per_pixel_c, const double *vratio, const double *vratio_chroma,  \
      const double *swath_width_y, const double *swath_width_c, const uint32_t *dpp_per_plane, \
      const double *hratio, const double *hratio_chroma, const double *pixel_clock,          \
      const double *pscl_throughput, const double *pscl_throughput_chroma,                   \
      const double *dppclk, const double *read_bandwidth_luma,                               \
      const double *read_bandwidth_chroma, uint32_t return_bus_width, double *dcfclk_deep_sleep
void dml30_calculate_dcfclk_deep_sleep(DML30_DCFCLK_DEEP_SLEEP_PARAMS);
void dml31_calculate_dcfclk_deep_sleep(DML30_DCFCLK_DEEP_SLEEP_PARAMS);

// Mode support, the stages before the voltage states: bytes per pixel and
// block sizes, single-DPP swath widths, read and write bandwidth of every
// plane, and the writeback checks and display clock.  Returns whether the
// writeback units are enough.
bool dml30_mode_support_bandwidth_and_writeback(display_mode_lib* mode_lib);

}  // namespace orv
