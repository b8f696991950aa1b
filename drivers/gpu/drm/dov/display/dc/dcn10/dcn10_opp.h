// The DCN 1.0 output pixel processor, also the base of DCN 2.0: its
// register and field records (filled by the pool) and operations.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

namespace orv {

// Register numbers of one OPP; 0 where the generation lacks the register.
struct dcn_opp_registers {
  u32 FMT_BIT_DEPTH_CONTROL;
  u32 FMT_CONTROL;
  // The three seed registers are written only while spatial dithering is disabled.
  u32 FMT_DITHER_RAND_R_SEED;
  u32 FMT_DITHER_RAND_G_SEED;
  u32 FMT_DITHER_RAND_B_SEED;
  u32 FMT_CLAMP_CNTL;
  u32 FMT_DYNAMIC_EXP_CNTL;
  // Written by opp1_program_fmt for 4:2:0 output only.
  u32 FMT_MAP420_MEMORY_CONTROL;
  u32 OPPBUF_CONTROL;
  // Holds both vertical space sizes; opp1_program_stereo updates one of them per call.
  u32 OPPBUF_3D_PARAMETERS_0;
  u32 OPP_PIPE_CONTROL;
  // DCN 2.0.
  u32 DPG_CONTROL;
  u32 DPG_DIMENSIONS;
  u32 DPG_OFFSET_SEGMENT;
  u32 DPG_COLOUR_B_CB;
  u32 DPG_COLOUR_G_Y;
  u32 DPG_COLOUR_R_CR;
  u32 DPG_RAMP_CONTROL;
  u32 DPG_STATUS;
  u32 FMT_422_CONTROL;
};

// Fields; mask 0 where the generation lacks the field.
struct dcn_opp_fields {
  // The truncation and dither fields down to FMT_RGB_RANDOM_ENABLE share FMT_BIT_DEPTH_CONTROL, so
  // each is changed by an update that preserves its neighbours.
  dc_reg_field FMT_TRUNCATE_EN;
  dc_reg_field FMT_TRUNCATE_DEPTH;
  dc_reg_field FMT_TRUNCATE_MODE;
  dc_reg_field FMT_SPATIAL_DITHER_EN;
  dc_reg_field FMT_SPATIAL_DITHER_MODE;
  dc_reg_field FMT_SPATIAL_DITHER_DEPTH;
  // dcn10_opp.cpp writes only 0 here, as part of switching dithering off.
  dc_reg_field FMT_TEMPORAL_DITHER_EN;
  dc_reg_field FMT_HIGHPASS_RANDOM_ENABLE;
  dc_reg_field FMT_FRAME_RANDOM_ENABLE;
  dc_reg_field FMT_RGB_RANDOM_ENABLE;
  dc_reg_field FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX;
  dc_reg_field FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP;
  dc_reg_field FMT_PIXEL_ENCODING;
  // Tested together with FMT_CBCR_BIT_REDUCTION_BYPASS: 4:2:2 programs the pair only if both masks
  // are nonzero, otherwise just the pixel encoding.
  dc_reg_field FMT_SUBSAMPLING_MODE;     // none on DCN 1.0 and 2.0
  dc_reg_field FMT_CBCR_BIT_REDUCTION_BYPASS;  // none on DCN 1.0 and 2.0
  dc_reg_field FMT_STEREOSYNC_OVERRIDE;
  dc_reg_field FMT_RAND_R_SEED;
  dc_reg_field FMT_RAND_G_SEED;
  dc_reg_field FMT_RAND_B_SEED;
  dc_reg_field FMT_CLAMP_DATA_EN;
  // Receives the clamping level's enum value unchanged.
  dc_reg_field FMT_CLAMP_COLOR_FORMAT;
  dc_reg_field FMT_DYNAMIC_EXP_EN;
  // Means something only while FMT_DYNAMIC_EXP_EN is 1; both are reset to 0 before a new choice is
  // made.
  dc_reg_field FMT_DYNAMIC_EXP_MODE;
  dc_reg_field FMT_MAP420MEM_PWR_FORCE;
  dc_reg_field OPPBUF_ACTIVE_WIDTH;
  dc_reg_field OPPBUF_3D_VACT_SPACE1_SIZE;
  dc_reg_field OPPBUF_3D_VACT_SPACE2_SIZE;
  dc_reg_field OPP_PIPE_CLOCK_EN;
  dc_reg_field DPG_EN;
  dc_reg_field DPG_MODE;
  dc_reg_field DPG_DYNAMIC_RANGE;
  dc_reg_field DPG_BIT_DEPTH;
  dc_reg_field DPG_VRES;
  dc_reg_field DPG_HRES;
  dc_reg_field DPG_ACTIVE_WIDTH;
  dc_reg_field DPG_ACTIVE_HEIGHT;
  dc_reg_field DPG_X_OFFSET;
  dc_reg_field DPG_SEGMENT_WIDTH;
  dc_reg_field DPG_COLOUR0;
  dc_reg_field DPG_COLOUR1;
  dc_reg_field DPG_RAMP0_OFFSET;
  dc_reg_field DPG_INC0;
  dc_reg_field DPG_INC1;
  dc_reg_field DPG_DOUBLE_BUFFER_PENDING;
  dc_reg_field FMT_LEFT_EDGE_EXTRA_PIXEL_COUNT;
};

// The generic OPP extended with the tables that the register macros read.
struct dcn10_opp {
  // Must stay the first member: TO_DCN10_OPP casts the base pointer to the whole object, and
  // opp1_destroy frees the object through it.
  output_pixel_processor base;
  // Borrowed, as is opp_fields; destroying the OPP leaves both records alone.
  const dcn_opp_registers* regs;
  const dcn_opp_fields* opp_fields;  // shift and mask of each field
};

// Valid only for a pointer to the base inside a dcn10_opp. The cast does no check, so any other
// output_pixel_processor would yield wild regs and opp_fields pointers.
inline dcn10_opp* TO_DCN10_OPP(output_pixel_processor* opp) { return reinterpret_cast<dcn10_opp*>(opp); }

// Context, instance, the DCN 1.0 table and the records.
void dcn10_opp_construct(dcn10_opp* oppn10, dc_context* ctx, u32 inst, const dcn_opp_registers* regs,
                         const dcn_opp_fields* opp_fields);

void opp1_program_fmt(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                      clamping_and_pixel_encoding_params* clamping);
// Expansion is also gated by opp->dyn_expansion, which has to be set before the call.
void opp1_set_dyn_expansion(output_pixel_processor* opp, dc_color_space color_sp, u32 color_dpth, u32 signal);
void opp1_program_bit_depth_reduction(output_pixel_processor* opp, const bit_depth_reduction_params* params);
// Takes the address of the caller's pointer in order to null it.
void opp1_destroy(output_pixel_processor** opp);
void opp1_program_stereo(output_pixel_processor* opp, bool enable, const dc_crtc_timing* timing);
void opp1_pipe_clock_control(output_pixel_processor* opp, bool enable);

}  // namespace orv
