// The DCN 3.0 display pipe processor: the DCN 1.0 scaler, cursor position
// and clock, the DCN 2.0 line-buffer partitions and alpha keyer, and its
// own input format, post CSC, pre-degamma, gamut remap, cursor colour and
// the four double-buffered colour stages (gamma correction, shaper, 3D
// table, blend curve).  Every operation runs under the Display Core lock;
// the memory power waits are short register polls.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"

namespace orv {

// The DCN 3.0 DPP is the DCN 1.0 record (dpp base, register and field
// records, scaler state) with the DCN 3.0 registers in those records, so
// that the DCN 1.0 and 2.0 operations it installs run on it unchanged.
// Its three curve records are the base's: degamma_params holds the
// gamma-correction curve, regamma_params the blend curve, shaper_params
// the shaper.
using dcn3_dpp = dcn10_dpp;

// Installs the DCN 3.0 table and capabilities, the context, the instance
// and the records.  Always true.
bool dpp3_construct(dcn3_dpp* dpp, dc_context* ctx, u32 inst, const dcn_dpp_registers* tf_regs,
                    const dcn_dpp_fields* tf_fields);

// The register numbers of DPP `inst` in the display segment at
// `segment_base`, and the field record (shared by all instances; the pool
// fills it once).
void dcn30_dpp_regs_init(dcn_dpp_registers* regs, u32 segment_base, u32 inst);
void dcn30_dpp_fields_init(dcn_dpp_fields* fields);

// Operations of the DCN 3.0 table.
void dpp3_read_state(dpp* dpp_base, dcn_dpp_state* s);
void dpp3_set_pre_degamma(dpp* dpp_base, u32 tf);
void dpp3_program_cm_control_pair(dpp* dpp_base, u32 value0, u32 value1);
void dpp3_program_cm_value_triple(dpp* dpp_base, const dpp_cm_value_triple* values);
bool dpp3_get_optimal_taps(dpp* dpp_base, scaler_data* scl_data, const scaling_taps* in_taps);
void dpp3_set_gamut_remap(dpp* dpp_base, const xfm_grph_csc_adjustment* adjust);
void dpp3_setup_input_format(dpp* dpp_base, surface_pixel_format format, expansion_mode mode,
                             dc_csc_transform input_csc_color_matrix, dc_color_space input_color_space,
                             const cnv_alpha_2bit_lut* alpha_2bit_lut);
// Post CSC: select 0 bypasses; otherwise the given twelve coefficients or
// the built-in row of the colour space go into the set not in use.
void dpp3_program_post_csc(dpp* dpp_base, dc_color_space color_space, u32 select, const u16* regval);
void dpp3_set_cursor_attributes(dpp* dpp_base, const dc_cursor_attributes* attr);
void dpp3_set_hdr_multiplier(dpp* dpp_base, u32 multiplier);

// Colour stages (dcn30_dpp_cm).  A null curve or table bypasses the stage
// and returns false.
bool dpp3_program_gamcor_lut(dpp* dpp_base, const pwl_params* params);
bool dpp3_program_blnd_lut(dpp* dpp_base, const pwl_params* params);
bool dpp3_program_shaper(dpp* dpp_base, const pwl_params* params);
bool dpp3_program_3dlut(dpp* dpp_base, const tetrahedral_params* params);
void dpp3_power_on_gamcor_lut(dpp* dpp_base, bool power_on);
void dpp3_power_on_blnd_lut(dpp* dpp_base, bool power_on);
void dpp3_power_on_shaper(dpp* dpp_base, bool power_on);
void dpp3_power_on_hdr3dlut(dpp* dpp_base, bool power_on);

}  // namespace orv
