// Curve operations of the DCN 3.0 colour stages (DPP gamma correction and
// blend, MPC output gamma, writeback output gamma): the translation of a
// transfer function into a hardware curve (`pwl_params`), the custom
// floating-point register forms of its values, the programming of one
// curve memory's corner and region registers, the grey-curve test, and
// the data upload that every curve memory shares.  Plain integer code on
// fixed31_32 values.
//
// None of these operations sleeps or takes a lock; the callers hold the
// Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

namespace orv {

// The DCN 1.0/2.0 curve builder under the name the DCN 3.0 colour stages use
// for it (shaper curves in fixed-point mode, writeback output gamma).
inline constexpr auto cm_helper_curve_to_pwl = cm_helper_translate_curve_to_hw_format;

// One curve memory (RAM A or RAM B) of a block: the positions of its ten
// fields and its register numbers.  The fields are held by name in the
// record the earlier generations use: region 0/1 offset and segment
// exponent (the region pair of each region register), end x
// (`region_end`), end slope, end y (`region_end_base`), start x
// (`region_start`), start segment and start slope (`region_linear_slope`).
// The region registers of one memory are consecutive, two regions each,
// from regs.region_start to regs.region_end.
struct curve_register_set {
  cm_curve_fields fields;
  cm_curve_regs regs;
};

// The index/data pair and the write-mask field through which a block loads
// the points of a curve memory.
struct cm3_curve_lut_regs {
  u32 write_mask_reg;
  dc_reg_field write_mask;  // 4 red, 2 green, 1 blue, 7 all three
  u32 index_reg;
  dc_reg_field index;
  u32 data_reg;
  dc_reg_field data;
  // The index register is written 0 again before the green and the blue
  // channel of a coloured curve.
  bool reset_index_per_channel;
};

// Builds the output-side curve (gamma correction, blend, output gamma):
// 32 regions of 8 points from 2^-25 to 2^7 for the PQ, HLG and gamma 2.2
// curves, else 11 regions (154 points) from 2^-10 to 2^1.  False for a
// missing pointer, a bypass function or a sample beyond the function's
// last point; `lut_params` is cleared first whenever it is given.
[[nodiscard]] bool cm3_helper_curve_to_pwl(const dc_transfer_func* output_tf, pwl_params* lut_params,
                                           bool fixpoint);

// The input-side variant: 12 regions of 16 points from 2^-12 to 1, never
// falling, always in floating-point form.
[[nodiscard]] bool cm3_helper_degamma_curve_to_pwl(const dc_transfer_func* output_tf, pwl_params* lut_params);

// Fills the register forms of the corners (start x, offset and slope and
// end y in 12-bit-mantissa floats, or end y in u0.14 with `fixpoint`; end x
// and end slope in 10-bit-mantissa floats) and, without `fixpoint`, of the
// first hw_points_num points and deltas.  False at the first failed
// conversion, after a debug line.
bool cm3_helper_convert_to_custom_float(pwl_result_data* rgb_resulted, curve_points3* corner_points,
                                        u32 hw_points_num, bool fixpoint);

// Writes the start, start-slope, end and region registers of one curve
// memory, each in full.
void cm3_helper_program_curve_registers(const dc_context* ctx, const pwl_params* params,
                                        const curve_register_set* reg);

// True when every point's red, green and blue register forms agree (also
// for no point).
bool cm3_helper_channels_equal(const pwl_result_data* rgb, u32 num);

// Loads the points of `params` through `lut`: a grey curve in one pass
// with the write mask left at 7, a coloured one channel by channel with
// the masks 4, 2 and 1.  Each channel ends with its end value, the last
// point's register form plus its delta's.  The caller has set the write
// mask to 7, the write select and the index to 0.
void cm3_helper_program_curve_data(const dc_context* ctx, const pwl_params* params, const cm3_curve_lut_regs* lut);

// The shaper curve memory of a DPP or an MPC RMU: per channel (blue,
// green, red) a start register {start x, start segment 0} at
// regs.start_cntl_b/g/r and an end register {end x, end y} at
// regs.start_end_cntl1_b/g/r, then the region registers; fields as in a
// curve memory (region_start, region_start_segment, region_end,
// region_end_base and the region pair).  Slope registers are not used.
void cm3_helper_program_shaper_registers(const dc_context* ctx, const pwl_params* params,
                                         const curve_register_set* reg);

// Three data writes per point (red, green, blue) of the shaper words:
// value (u0.14) in bits 0-13, delta (u0.10) in bits 14-23.
void cm3_helper_program_shaper_data(const dc_context* ctx, const pwl_params* params, u32 data_reg,
                                    dc_reg_field data);

// The registers through which a block loads a 3D table.
struct cm3_3dlut_regs {
  u32 write_ctrl_reg;
  dc_reg_field subtable_mask;  // 1, 2, 4, 8: the sub-table being written
  u32 index_reg;
  dc_reg_field index;
  u32 data12_reg;              // 12-bit entries, two per write
  dc_reg_field data12_first;
  dc_reg_field data12_second;
  u32 data10_reg;              // 10-bit entries, one per write
  dc_reg_field data10;
};

// Loads the four sub-tables in turn (mask 1, 2, 4, 8, index 0 before each):
// 12-bit entries in pairs of value << 4 (an odd sub-table ends with a pair
// whose second entry is the following sub-table's first), 10-bit entries
// as red << 20 | green << 10 | blue.
void cm3_helper_program_3dlut_tables(const dc_context* ctx, const tetrahedral_params* params,
                                     const cm3_3dlut_regs* regs);

}  // namespace orv
