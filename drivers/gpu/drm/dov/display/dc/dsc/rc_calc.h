// DSC rate control: the rate-control model of a stream's compression
// configuration.  The workers below use floating point and run only inside
// a Display Core floating-point section (dc_fpu_begin); the entries of
// dsc_pps.h open that section.
#pragma once

#include "include/drm/drm_dsc.h"
#include "include/kernel/types.h"

namespace orv {

enum colour_mode : int {
  CM_RGB = 0,  // converted from RGB
  CM_444 = 1,  // YCbCr 4:4:4, or simple 4:2:2
  CM_422 = 2,  // native 4:2:2
  CM_420 = 3,  // native 4:2:0
};

enum bits_per_comp : int {
  BPC_8 = 8,
  BPC_10 = 10,
  BPC_12 = 12,
};

enum max_min : int {
  DAL_MM_MIN = 0,
  DAL_MM_MAX = 1,
};

inline constexpr int QP_SET_SIZE = 15;

struct dsc_rc_values {
  int rc_quant_incr_limit0;
  int rc_quant_incr_limit1;
  int initial_fullness_offset;
  int initial_xmit_delay;
  int first_line_bpg_offset;
  int second_line_bpg_offset;
  int flatness_min_qp;
  int flatness_max_qp;
  int flatness_det_thresh;
  int qp_min[QP_SET_SIZE];
  int qp_max[QP_SET_SIZE];
  int ofs[QP_SET_SIZE];
  int rc_model_size;
  int rc_edge_factor;
  int rc_tgt_offset_hi;
  int rc_tgt_offset_lo;
  int rc_buf_thresh[DSC_NUM_BUF_THRESH];
};

// Fills every field of rc from the mode, bpc, bits per pixel (1/16 units),
// native 4:2:2/4:2:0 flag, slice size and DSC version minor.
void dsc_compute_rc_values(dsc_rc_values* rc, colour_mode cm, bits_per_comp bpc, u16 drm_bpp, bool is_native_422_or_420,
                           int slice_width, int slice_height, int minor_version);

// The fifteen QPs of the table for the mode's group, bpc and kind at bpp.
// An entry past the table logs an error and leaves qps as they were.
void dsc_lookup_qp_ranges(int* qps, colour_mode cm, bits_per_comp bpc, max_min kind, float bpp);

// Compressed bytes per pixel of a slice in unsigned 4.28 fixed point.
u32 dsc_compute_bytes_per_pixel(int slice_width, u16 drm_bpp, bool is_native_422_or_420);

// The tables, for checks: the entry count and first bpp of a group and bpc,
// and the entry at an index (its bpp and fifteen QPs), false past the end.
int dsc_qp_table_entries(colour_mode cm, bits_per_comp bpc);
bool dsc_qp_table_entry(colour_mode cm, bits_per_comp bpc, max_min kind, int index, float* bpp, int* qps);

}  // namespace orv
