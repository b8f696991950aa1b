// The DCE output pixel processor (the formatter at the end of a DCE pipe)
// of DCE 6 to 12 and the DCE 11 underlay: its register, shift and mask
// records (handed in by the resource pool), the object and constructors.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"

namespace orv {

// Register addresses of one pipe by role; 0 where the generation lacks it.
struct dce_opp_registers {
  // The records come from zeroed memory in pool_opp and dce_opp_get_registers fills them, so an
  // address nobody sets reads as 0, which the rest of the driver takes as a missing register.
  u32 FMT_DYNAMIC_EXP_CNTL;
  u32 FMT_BIT_DEPTH_CONTROL;
  u32 FMT_CONTROL;
  // The three seed registers share the one FMT_RAND_SEED field in the list below, since the seed
  // field has a single shift and mask entry.
  u32 FMT_DITHER_RAND_R_SEED;
  u32 FMT_DITHER_RAND_G_SEED;
  u32 FMT_DITHER_RAND_B_SEED;
  u32 FMT_TEMPORAL_DITHER_PATTERN_CONTROL;
  u32 FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX;
  u32 FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX;
  u32 CONTROL;  // the 4:2:0 formatter memory control
  u32 FMT_CLAMP_CNTL;
  // One FMT_CLAMP_LOWER and one FMT_CLAMP_UPPER entry in the field list describe the limits of the
  // three component registers.
  u32 FMT_CLAMP_COMPONENT_R;
  u32 FMT_CLAMP_COMPONENT_G;
  u32 FMT_CLAMP_COMPONENT_B;
};

// One list makes both the shift and the mask record, so the two cannot drift apart in names or
// order. A field added here appears in both, and stays 0 in a generation's tables until it is
// filled in; a mask of 0 means that the field is missing.
#define DCE_OPP_FIELDS(X)                     \
  X(FMT_DYNAMIC_EXP_EN)                       \
  X(FMT_DYNAMIC_EXP_MODE)                     \
  X(FMT_TRUNCATE_EN)                          \
  X(FMT_TRUNCATE_DEPTH)                       \
  X(FMT_TRUNCATE_MODE)                        \
  X(FMT_SPATIAL_DITHER_EN)                    \
  X(FMT_SPATIAL_DITHER_DEPTH)                 \
  X(FMT_SPATIAL_DITHER_MODE)                  \
  X(FMT_TEMPORAL_DITHER_EN)                   \
  X(FMT_TEMPORAL_DITHER_RESET)                \
  X(FMT_TEMPORAL_DITHER_OFFSET)               \
  X(FMT_TEMPORAL_DITHER_DEPTH)                \
  X(FMT_TEMPORAL_LEVEL)                       \
  X(FMT_25FRC_SEL)                            \
  X(FMT_50FRC_SEL)                            \
  X(FMT_75FRC_SEL)                            \
  X(FMT_HIGHPASS_RANDOM_ENABLE)               \
  X(FMT_FRAME_RANDOM_ENABLE)                  \
  X(FMT_RGB_RANDOM_ENABLE)                    \
  X(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX)     \
  X(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP) \
  X(FMT_SRC_SELECT)                           \
  X(FMT_PIXEL_ENCODING)                       \
  X(FMT_SUBSAMPLING_ORDER)                    \
  X(FMT_SUBSAMPLING_MODE)                     \
  X(FMT_CBCR_BIT_REDUCTION_BYPASS)            \
  X(FMT_420_PIXEL_PHASE_LOCKED)               \
  X(FMT_420_PIXEL_PHASE_LOCKED_CLEAR)         \
  X(FMT_RAND_SEED)                            \
  X(FMT_420_MEM0_SOURCE_SEL)                  \
  X(FMT_420_MEM0_PWR_FORCE)                   \
  X(FMT_CLAMP_DATA_EN)                        \
  X(FMT_CLAMP_COLOR_FORMAT)                   \
  X(FMT_CLAMP_LOWER)                          \
  X(FMT_CLAMP_UPPER)

#define DCE_OPP_SHIFT_MEMBER(f) u8 f;
#define DCE_OPP_MASK_MEMBER(f) u32 f;
// Holds the bit position of each listed field; a u8 is enough for positions 0 to 31.
struct dce_opp_shift {
  DCE_OPP_FIELDS(DCE_OPP_SHIFT_MEMBER)
};
// Holds masks in register position, not shifted down, so they need the full 32 bits.
struct dce_opp_mask {
  DCE_OPP_FIELDS(DCE_OPP_MASK_MEMBER)
};
#undef DCE_OPP_SHIFT_MEMBER
#undef DCE_OPP_MASK_MEMBER

// base must stay the first member, because TO_DCE110_OPP turns a pointer to it straight back into
// the whole object.
struct dce110_opp {
  output_pixel_processor base;
  // The object borrows its three records and must not outlive them. In the pools the register
  // record sits in the same allocation, while shift and mask point to tables shared by the pipes.
  const dce_opp_registers* regs;
  const dce_opp_shift* opp_shift;
  const dce_opp_mask* opp_mask;
};

// Valid just for an output_pixel_processor embedded in a dce110_opp; nothing checks this at run
// time.
inline dce110_opp* TO_DCE110_OPP(output_pixel_processor* opp) { return reinterpret_cast<dce110_opp*>(opp); }

// Both constructors work on memory the caller has allocated and take the same arguments, so
// dce_pool_opp_create can pick one by the descriptor's dce6_pixel_blocks flag.
void dce110_opp_construct(dce110_opp* opp110, dc_context* ctx, u32 inst, const dce_opp_registers* regs,
                          const dce_opp_shift* opp_shift, const dce_opp_mask* opp_mask);
void dce60_opp_construct(dce110_opp* opp110, dc_context* ctx, u32 inst, const dce_opp_registers* regs,
                         const dce_opp_shift* opp_shift, const dce_opp_mask* opp_mask);

void dce110_opp_program_fmt(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                            clamping_and_pixel_encoding_params* clamping);
void dce60_opp_program_fmt(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                           clamping_and_pixel_encoding_params* clamping);
void dce110_opp_set_dyn_expansion(output_pixel_processor* opp, dc_color_space color_sp, u32 color_dpth, u32 signal);
void dce110_opp_program_bit_depth_reduction(output_pixel_processor* opp, const bit_depth_reduction_params* params);
void dce60_opp_program_bit_depth_reduction(output_pixel_processor* opp, const bit_depth_reduction_params* params);
// Takes the address of the owner's pointer. dce_pool_destruct neither frees the object nor clears
// the slot after this call, so both are left to this function.
void dce110_opp_destroy(output_pixel_processor** opp);

// The records of a generation (DCE 6.x, 8.x, 10, 11, 11.2, 12; pipes 0 to
// 5); false and none for another generation or pipe.
bool dce_opp_get_registers(dce_version version, u32 inst, dce_opp_registers* regs);
// dce_pool_opp_create asks for the shift and mask records after dce_opp_get_registers has accepted
// the version, and hands both straight to the constructor.
const dce_opp_shift* dce_opp_get_shift(dce_version version);
const dce_opp_mask* dce_opp_get_mask(dce_version version);

}  // namespace orv
