// The DCN 2.0 output pixel processor: the DCN 1.0 formatter and output
// buffer plus the display pattern generator.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_opp.h"

namespace orv {

void dcn20_opp_construct(dcn10_opp* oppn20, dc_context* ctx, u32 inst, const dcn_opp_registers* regs,
                         const dcn_opp_fields* opp_fields);

// The register numbers of OPP `inst` in the display segment at
// `segment_base`, and the field record.
void dcn20_opp_regs_init(dcn_opp_registers* regs, u32 segment_base, u32 inst);
extern const dcn_opp_fields dcn20_opp_fields;

// Test patterns the pattern generator paints (the timing controller's
// test-pattern codes).
enum dcn20_dpg_pattern : u32 {
  DPG_PATTERN_COLORSQUARES = 3,
  DPG_PATTERN_VERTICALBARS = 4,
  DPG_PATTERN_HORIZONTALBARS = 5,
  DPG_PATTERN_COLORRAMP = 6,
  DPG_PATTERN_VIDEOMODE = 7,
  DPG_PATTERN_COLORSQUARES_CEA = 11,
  DPG_PATTERN_SOLID_COLOR = 12,
};

void opp2_set_disp_pattern_generator(output_pixel_processor* opp, u32 test_pattern, u32 color_space,
                                     u32 color_depth, const tg_color* solid_color, int width, int height, int offset);
void opp2_program_dpg_dimensions(output_pixel_processor* opp, int width, int height);
bool opp2_dpg_is_blanked(output_pixel_processor* opp);
void opp2_dpg_set_blank_color(output_pixel_processor* opp, const tg_color* color);
void opp2_program_left_edge_extra_pixel(output_pixel_processor* opp, bool count);

}  // namespace orv
