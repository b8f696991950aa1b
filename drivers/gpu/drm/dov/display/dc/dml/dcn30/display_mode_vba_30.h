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

}  // namespace orv
