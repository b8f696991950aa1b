// DCN 2.0 output pixel processor: the display pattern generator that
// paints test patterns and the colour of blanked pipes.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_pixel_regs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Drives the display pattern generator of an output pixel processor and supplies the register and
// field tables for the block. dcn20_opp_construct installs an operation table whose formatter,
// stereo and clock entries are opp1_ functions, while the pattern entries are the opp2_ functions
// here. opp2_set_disp_pattern_generator is the main path: it sets size and offset, loads colours
// or ramp steps, and enables the generator in the mode for the requested pattern.
// opp2_dpg_is_blanked reads back whether the generator is on and its last update has taken effect.
#define CTX oppn20->base.ctx
// The macros expand to a local named oppn20, so each function that uses them declares it first.
#define REG(r) oppn20->regs->r
#define FN(f) oppn20->opp_fields->f

// Changes only the size of the generated picture; the pattern, its colours and the enable bit stay
// as they are.
void opp2_program_dpg_dimensions(output_pixel_processor* opp, int width, int height) {
  dcn10_opp* oppn20 = TO_DCN10_OPP(opp);
  REG_SET_2(DPG_DIMENSIONS, 0, DPG_ACTIVE_WIDTH, width, DPG_ACTIVE_HEIGHT, height);
}

void opp2_dpg_set_blank_color(output_pixel_processor* opp, const tg_color* color) {
  dcn10_opp* oppn20 = TO_DCN10_OPP(opp);
  // A null colour warns and leaves the colour registers untouched.
  if (WARN_ON_ONCE(!color)) return;
  // 10-bit components into the 16-bit colour fields.
  REG_SET_2(DPG_COLOUR_B_CB, 0, DPG_COLOUR1, u32{color->color_b_cb} << 6, DPG_COLOUR0, u32{color->color_b_cb} << 6);
  // Full scale 0x3FF becomes 0xFFC0. A component above 0x3FF would no longer fit in 16 bits after
  // the shift. Colour 0 and colour 1 get the same value, so a pattern that alternates between them
  // comes out uniform.
  REG_SET_2(DPG_COLOUR_G_Y, 0, DPG_COLOUR1, u32{color->color_g_y} << 6, DPG_COLOUR0, u32{color->color_g_y} << 6);
  REG_SET_2(DPG_COLOUR_R_CR, 0, DPG_COLOUR1, u32{color->color_r_cr} << 6, DPG_COLOUR0, u32{color->color_r_cr} << 6);
}

// The enable bit alone is not enough: the registers are double-buffered, and while an update is
// pending the new setting may not be on screen yet.
bool opp2_dpg_is_blanked(output_pixel_processor* opp) {
  dcn10_opp* oppn20 = TO_DCN10_OPP(opp);
  u32 dpg_en = 0, pending = 0;
  REG_GET(DPG_CONTROL, DPG_EN, &dpg_en);
  REG_GET(DPG_STATUS, DPG_DOUBLE_BUFFER_PENDING, &pending);
  return dpg_en == 1 && pending == 0;
}

// Despite its name count is a flag, giving either one extra pixel or none.
void opp2_program_left_edge_extra_pixel(output_pixel_processor* opp, bool count) {
  dcn10_opp* oppn20 = TO_DCN10_OPP(opp);
  REG_UPDATE(FMT_422_CONTROL, FMT_LEFT_EDGE_EXTRA_PIXEL_COUNT, count ? 1 : 0);
}

// Size and offset are programmed for any request. An unknown pattern code then leaves DPG_CONTROL
// alone, so whatever was being generated continues at the new size.
void opp2_set_disp_pattern_generator(output_pixel_processor* opp, u32 test_pattern, u32 color_space,
                                     u32 color_depth, const tg_color* solid_color, int width, int height,
                                     int offset) {
  dcn10_opp* oppn20 = TO_DCN10_OPP(opp);
  // Bit depth index and the destination bits of the pattern's colours.
  u32 bit_depth = 1;
  // A depth not listed below keeps these 8 bpc defaults. bit_depth is the code for the
  // DPG_BIT_DEPTH field, while dst_bpc is used only in the arithmetic for colours and ramp steps.
  u32 dst_bpc = 8;
  switch (color_depth) {
    case COLOR_DEPTH_666:
      bit_depth = 0;
      dst_bpc = 6;
      break;
    case COLOR_DEPTH_888:
      bit_depth = 1;
      dst_bpc = 8;
      break;
    case COLOR_DEPTH_101010:
      bit_depth = 2;
      dst_bpc = 10;
      break;
    case COLOR_DEPTH_121212:
      bit_depth = 3;
      dst_bpc = 8;
      break;
    default:
      break;
  }

  REG_SET_2(DPG_DIMENSIONS, 0, DPG_ACTIVE_WIDTH, width, DPG_ACTIVE_HEIGHT, height);
  REG_SET_2(DPG_OFFSET_SEGMENT, 0, DPG_X_OFFSET, offset, DPG_SEGMENT_WIDTH, 0);

  switch (test_pattern) {
    case DPG_PATTERN_COLORSQUARES:
    case DPG_PATTERN_COLORSQUARES_CEA: {
      // Colour spaces 1 and 2 have square patterns of their own; any other value uses mode 0.
      const u32 mode = color_space == 1 ? 1 : color_space == 2 ? 2 : 0;
      // The two colour square patterns differ only in the dynamic range bit, which is 1 for the
      // CEA variant.
      REG_UPDATE_6(DPG_CONTROL, DPG_EN, 1, DPG_MODE, mode, DPG_DYNAMIC_RANGE,
                   test_pattern == DPG_PATTERN_COLORSQUARES_CEA ? 1 : 0, DPG_BIT_DEPTH, bit_depth, DPG_VRES, 6,
                   DPG_HRES, 6);
      break;
    }
    case DPG_PATTERN_VERTICALBARS:
    case DPG_PATTERN_HORIZONTALBARS: {
      const u32 mode = test_pattern == DPG_PATTERN_VERTICALBARS ? 3 : 4;
      // White as colour 1, black as colour 0, cut to the destination bits
      // and left-aligned in 16 bits.
      const u32 white = ((1u << dst_bpc) - 1) << (16 - dst_bpc);
      REG_SET_2(DPG_COLOUR_R_CR, 0, DPG_COLOUR1, white, DPG_COLOUR0, 0);
      REG_SET_2(DPG_COLOUR_G_Y, 0, DPG_COLOUR1, white, DPG_COLOUR0, 0);
      REG_SET_2(DPG_COLOUR_B_CB, 0, DPG_COLOUR1, white, DPG_COLOUR0, 0);
      // The generator is enabled after its colours are loaded, so it does not start with those of
      // an earlier pattern.
      REG_UPDATE_6(DPG_CONTROL, DPG_EN, 1, DPG_MODE, mode, DPG_DYNAMIC_RANGE, 0, DPG_BIT_DEPTH, bit_depth, DPG_VRES,
                   0, DPG_HRES, 0);
      break;
    }
    case DPG_PATTERN_COLORRAMP: {
      const u32 mode = bit_depth == 2 ? 6 : 5;  // dual ramp at 10 bpc
      // The ramp is computed in 16 bits, so the step exponent is the number of bits dropped: 10 at
      // 6 bpc, 8 at 8 bpc and 6 at 10 bpc.
      const u32 inc_base = 16 - dst_bpc;
      if (bit_depth == 0 || bit_depth == 1) {
        // A single ramp needs only the first increment, so the second is 0.
        REG_SET_3(DPG_RAMP_CONTROL, 0, DPG_RAMP0_OFFSET, 0, DPG_INC0, inc_base, DPG_INC1, 0);
        REG_UPDATE_2(DPG_CONTROL, DPG_VRES, 6, DPG_HRES, bit_depth == 0 ? 6 : 8);
      } else if (bit_depth == 2) {
        // The dual ramp has two increments; at 10 bpc inc_base is 6, which gives 6 and 8.
        REG_SET_3(DPG_RAMP_CONTROL, 0, DPG_RAMP0_OFFSET, 0x6000, DPG_INC0, inc_base, DPG_INC1, inc_base + 2);
        REG_UPDATE_2(DPG_CONTROL, DPG_VRES, 5, DPG_HRES, 8);
      }
      // Ramp steps and resolution are already in place when this turns the generator on. The
      // update keeps the DPG_VRES and DPG_HRES values written just above.
      REG_UPDATE_4(DPG_CONTROL, DPG_EN, 1, DPG_MODE, mode, DPG_DYNAMIC_RANGE, 0, DPG_BIT_DEPTH, bit_depth);
      break;
    }
    case DPG_PATTERN_VIDEOMODE:
      // Zeroing the whole control register clears DPG_EN first, so the generator is off before its
      // colours are wiped. After this opp2_dpg_is_blanked returns false.
      REG_WRITE(DPG_CONTROL, 0);
      REG_WRITE(DPG_COLOUR_B_CB, 0);
      REG_WRITE(DPG_COLOUR_G_Y, 0);
      REG_WRITE(DPG_COLOUR_R_CR, 0);
      REG_WRITE(DPG_RAMP_CONTROL, 0);
      break;
    case DPG_PATTERN_SOLID_COLOR:
      opp2_dpg_set_blank_color(opp, solid_color);
      // Mode 4 is the horizontal bar mode used above. With both colours equal the bars cannot be
      // told apart, which yields a solid picture.
      REG_UPDATE_2(DPG_CONTROL, DPG_EN, 1, DPG_MODE, 4);
      REG_SET_2(DPG_DIMENSIONS, 0, DPG_ACTIVE_WIDTH, width, DPG_ACTIVE_HEIGHT, height);
      break;
    default:
      break;
  }
}

namespace {

constexpr opp_funcs dcn20_opp_funcs = {
    .opp_program_fmt = opp1_program_fmt,
    .opp_set_dyn_expansion = opp1_set_dyn_expansion,
    .opp_program_bit_depth_reduction = opp1_program_bit_depth_reduction,
    .opp_destroy = opp1_destroy,
    .opp_program_stereo = opp1_program_stereo,
    .opp_pipe_clock_control = opp1_pipe_clock_control,
    .opp_set_disp_pattern_generator = opp2_set_disp_pattern_generator,
    .opp_program_dpg_dimensions = opp2_program_dpg_dimensions,
    .dpg_is_blanked = opp2_dpg_is_blanked,
    .opp_dpg_set_blank_color = opp2_dpg_set_blank_color,
    .opp_program_left_edge_extra_pixel = opp2_program_left_edge_extra_pixel,
};

}  // namespace

// Only software state is set here. Both tables are kept by pointer and must outlive oppn20.
void dcn20_opp_construct(dcn10_opp* oppn20, dc_context* ctx, u32 inst, const dcn_opp_registers* regs,
                         const dcn_opp_fields* opp_fields) {
  oppn20->base.ctx = ctx;
  oppn20->base.inst = inst;
  oppn20->base.funcs = &dcn20_opp_funcs;
  oppn20->regs = regs;
  oppn20->opp_fields = opp_fields;
}

#define RF(name) DCN20_RF(name)

// The two {0, 0} entries have an empty mask and so describe no bits. The three random seeds share
// one layout because each sits in a register of its own.
constinit const dcn_opp_fields dcn20_opp_fields = {
    .FMT_TRUNCATE_EN = RF(FMT_TRUNCATE_EN),
    .FMT_TRUNCATE_DEPTH = RF(FMT_TRUNCATE_DEPTH),
    .FMT_TRUNCATE_MODE = RF(FMT_TRUNCATE_MODE),
    .FMT_SPATIAL_DITHER_EN = RF(FMT_SPATIAL_DITHER_EN),
    .FMT_SPATIAL_DITHER_MODE = RF(FMT_SPATIAL_DITHER_MODE),
    .FMT_SPATIAL_DITHER_DEPTH = RF(FMT_SPATIAL_DITHER_DEPTH),
    .FMT_TEMPORAL_DITHER_EN = RF(FMT_TEMPORAL_DITHER_EN),
    .FMT_HIGHPASS_RANDOM_ENABLE = RF(FMT_HIGHPASS_RANDOM_ENABLE),
    .FMT_FRAME_RANDOM_ENABLE = RF(FMT_FRAME_RANDOM_ENABLE),
    .FMT_RGB_RANDOM_ENABLE = RF(FMT_RGB_RANDOM_ENABLE),
    .FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX = RF(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX),
    .FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP = RF(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP),
    .FMT_PIXEL_ENCODING = RF(FMT_PIXEL_ENCODING),
    .FMT_SUBSAMPLING_MODE = {0, 0},
    .FMT_CBCR_BIT_REDUCTION_BYPASS = {0, 0},
    .FMT_STEREOSYNC_OVERRIDE = RF(FMT_STEREOSYNC_OVERRIDE),
    .FMT_RAND_R_SEED = RF(FMT_RAND_SEED),
    .FMT_RAND_G_SEED = RF(FMT_RAND_SEED),
    .FMT_RAND_B_SEED = RF(FMT_RAND_SEED),
    .FMT_CLAMP_DATA_EN = RF(FMT_CLAMP_DATA_EN),
    .FMT_CLAMP_COLOR_FORMAT = RF(FMT_CLAMP_COLOR_FORMAT),
    .FMT_DYNAMIC_EXP_EN = RF(FMT_DYNAMIC_EXP_EN),
    .FMT_DYNAMIC_EXP_MODE = RF(FMT_DYNAMIC_EXP_MODE),
    .FMT_MAP420MEM_PWR_FORCE = RF(FMT_MAP420MEM_PWR_FORCE),
    .OPPBUF_ACTIVE_WIDTH = RF(OPPBUF_ACTIVE_WIDTH),
    .OPPBUF_3D_VACT_SPACE1_SIZE = RF(OPPBUF_3D_VACT_SPACE1_SIZE),
    .OPPBUF_3D_VACT_SPACE2_SIZE = RF(OPPBUF_3D_VACT_SPACE2_SIZE),
    .OPP_PIPE_CLOCK_EN = RF(OPP_PIPE_CLOCK_EN),
    .DPG_EN = RF(DPG_EN),
    .DPG_MODE = RF(DPG_MODE),
    .DPG_DYNAMIC_RANGE = RF(DPG_DYNAMIC_RANGE),
    .DPG_BIT_DEPTH = RF(DPG_BIT_DEPTH),
    .DPG_VRES = RF(DPG_VRES),
    .DPG_HRES = RF(DPG_HRES),
    .DPG_ACTIVE_WIDTH = RF(DPG_ACTIVE_WIDTH),
    .DPG_ACTIVE_HEIGHT = RF(DPG_ACTIVE_HEIGHT),
    .DPG_X_OFFSET = RF(DPG_X_OFFSET),
    .DPG_SEGMENT_WIDTH = RF(DPG_SEGMENT_WIDTH),
    .DPG_COLOUR0 = RF(DPG_COLOUR0),
    .DPG_COLOUR1 = RF(DPG_COLOUR1),
    .DPG_RAMP0_OFFSET = RF(DPG_RAMP0_OFFSET),
    .DPG_INC0 = RF(DPG_INC0),
    .DPG_INC1 = RF(DPG_INC1),
    .DPG_DOUBLE_BUFFER_PENDING = RF(DPG_DOUBLE_BUFFER_PENDING),
    .FMT_LEFT_EDGE_EXTRA_PIXEL_COUNT = RF(FMT_LEFT_EDGE_EXTRA_PIXEL_COUNT),
};

void dcn20_opp_regs_init(dcn_opp_registers* r, u32 base, u32 inst) {
  using namespace regs::dcn20;
  // Adds the segment base to the offset of a register within this OPP instance, so every entry
  // below is a complete register number.
  auto at = [&](u32 reg) { return base + opp_reg(inst, reg); };
  *r = {
      .FMT_BIT_DEPTH_CONTROL = at(mmFMT_BIT_DEPTH_CONTROL),
      .FMT_CONTROL = at(mmFMT_CONTROL),
      .FMT_DITHER_RAND_R_SEED = at(mmFMT_DITHER_RAND_R_SEED),
      .FMT_DITHER_RAND_G_SEED = at(mmFMT_DITHER_RAND_G_SEED),
      .FMT_DITHER_RAND_B_SEED = at(mmFMT_DITHER_RAND_B_SEED),
      .FMT_CLAMP_CNTL = at(mmFMT_CLAMP_CNTL),
      .FMT_DYNAMIC_EXP_CNTL = at(mmFMT_DYNAMIC_EXP_CNTL),
      .FMT_MAP420_MEMORY_CONTROL = at(mmFMT_MAP420_MEMORY_CONTROL),
      .OPPBUF_CONTROL = at(mmOPPBUF_CONTROL),
      .OPPBUF_3D_PARAMETERS_0 = at(mmOPPBUF_3D_PARAMETERS_0),
      .OPP_PIPE_CONTROL = at(mmOPP_PIPE_CONTROL),
      .DPG_CONTROL = at(mmDPG_CONTROL),
      .DPG_DIMENSIONS = at(mmDPG_DIMENSIONS),
      .DPG_OFFSET_SEGMENT = at(mmDPG_OFFSET_SEGMENT),
      .DPG_COLOUR_B_CB = at(mmDPG_COLOUR_B_CB),
      .DPG_COLOUR_G_Y = at(mmDPG_COLOUR_G_Y),
      .DPG_COLOUR_R_CR = at(mmDPG_COLOUR_R_CR),
      .DPG_RAMP_CONTROL = at(mmDPG_RAMP_CONTROL),
      .DPG_STATUS = at(mmDPG_STATUS),
      .FMT_422_CONTROL = at(mmFMT_422_CONTROL),
  };
}

}  // namespace orv
