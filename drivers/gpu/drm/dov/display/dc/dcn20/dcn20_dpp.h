// The DCN 2.0 display pipe processor: the DCN 1.0 scaler and cursor with a
// floating-point scaler, blend gamma, shaper, 3D LUT, colour keyer and
// double-buffered gamut remap and input CSC.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_dpp.h"

namespace orv {

void dpp2_construct(dcn10_dpp* dpp, dc_context* ctx, u32 inst, const dcn_dpp_registers* tf_regs,
                    const dcn_dpp_fields* tf_fields);

// The register numbers of DPP `inst` in the display segment at
// `segment_base`, and the field record.
void dcn20_dpp_regs_init(dcn_dpp_registers* regs, u32 segment_base, u32 inst);
extern const dcn_dpp_fields dcn20_dpp_fields;

void dpp20_read_state(dpp* dpp_base, dcn_dpp_state* s);
void dpp2_cm_set_gamut_remap(dpp* dpp_base, const xfm_grph_csc_adjustment* adjust);
void dpp2_set_degamma(dpp* dpp_base, ipp_degamma_mode mode);
void dpp2_set_degamma_pwl(dpp* dpp_base, const pwl_params* params);
void dpp2_cnv_setup(dpp* dpp_base, surface_pixel_format format, expansion_mode mode,
                    dc_csc_transform input_csc_color_matrix, dc_color_space input_color_space,
                    const cnv_alpha_2bit_lut* alpha_2bit_lut);
void dpp2_set_cursor_attributes(dpp* dpp_base, const dc_cursor_attributes* attr);
void dpp2_program_input_csc(dpp* dpp_base, dc_color_space color_space, dcn10_input_csc_select select,
                            const u16* regval);
bool dpp20_program_blnd_lut(dpp* dpp_base, const pwl_params* params);
bool dpp20_program_shaper(dpp* dpp_base, const pwl_params* params);
bool dpp20_program_3dlut(dpp* dpp_base, const tetrahedral_params* params);
void dpp2_program_value_block(dpp* dpp_base, const cnv_color_keyer_params* color_keyer);
void dpp2_power_on_obuf(dpp* dpp_base, bool power_on);

}  // namespace orv
