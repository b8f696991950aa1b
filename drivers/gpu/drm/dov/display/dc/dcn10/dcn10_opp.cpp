// DCN 1.0 output pixel processor: the formatter (truncation, dithering,
// clamping, pixel encoding, dynamic expansion) and the output buffer.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_opp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

// Turns formatter and output buffer settings into register writes for one OPP. opp1_program_fmt is
// the main path: truncation, dithering, clamping and pixel encoding run in that order, while
// dynamic expansion, stereo and the pipe clock have calls of their own. Dithering, clamping and
// expansion are switched off first and enabled last, so an early exit or an unknown value leaves
// them off. dcn10_opp_construct must run before the rest, because register numbers, field records
// and the function table are all reached through the object.
#define CTX oppn10->base.ctx
// The macros expand to accesses through a local named oppn10, so a function using the REG helpers
// must have that variable in scope.
#define REG(r) oppn10->regs->r
#define FN(f) oppn10->opp_fields->f

namespace {

// Touches only the truncation fields of FMT_BIT_DEPTH_CONTROL. set_spatial_dither updates other
// fields of the same register, so the truncation set here survives it.
void set_truncation(dcn10_opp* oppn10, const bit_depth_reduction_params* params) {
  REG_UPDATE_3(FMT_BIT_DEPTH_CONTROL, FMT_TRUNCATE_EN, params->flags.TRUNCATE_ENABLED, FMT_TRUNCATE_DEPTH,
               params->flags.TRUNCATE_DEPTH, FMT_TRUNCATE_MODE, params->flags.TRUNCATE_MODE);
}

void set_spatial_dither(dcn10_opp* oppn10, const bit_depth_reduction_params* params) {
  // Off first, while the seeds change.
  REG_UPDATE_7(FMT_BIT_DEPTH_CONTROL, FMT_SPATIAL_DITHER_EN, 0, FMT_SPATIAL_DITHER_MODE, 0,
               FMT_SPATIAL_DITHER_DEPTH, 0, FMT_TEMPORAL_DITHER_EN, 0, FMT_HIGHPASS_RANDOM_ENABLE, 0,
               FMT_FRAME_RANDOM_ENABLE, 0, FMT_RGB_RANDOM_ENABLE, 0);

  // With FRAME_RANDOM set, the frame counter setup follows the dither depth: 0 and 1 give a
  // maximum of 15 and a bit swap of 2, depth 2 gives 3 and 1. With it clear both are 0 and the
  // depth is not checked, so depth 3 goes through.
  if (params->flags.FRAME_RANDOM == 1) {
    if (params->flags.SPATIAL_DITHER_DEPTH == 0 || params->flags.SPATIAL_DITHER_DEPTH == 1) {
      REG_UPDATE_2(FMT_CONTROL, FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 15, FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP,
                   2);
    } else if (params->flags.SPATIAL_DITHER_DEPTH == 2) {
      REG_UPDATE_2(FMT_CONTROL, FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 3, FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP,
                   1);
    } else {
      return;  // depth 3: dithering stays off
    }
  } else {
    REG_UPDATE_2(FMT_CONTROL, FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 0, FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP, 0);
  }

  REG_SET(FMT_DITHER_RAND_R_SEED, 0, FMT_RAND_R_SEED, params->r_seed_value);
  REG_SET(FMT_DITHER_RAND_G_SEED, 0, FMT_RAND_G_SEED, params->g_seed_value);
  REG_SET(FMT_DITHER_RAND_B_SEED, 0, FMT_RAND_B_SEED, params->b_seed_value);

  // Enabled last, once the counter limits and the seeds are in place. The temporal dither field is
  // not in this list and keeps the 0 written at the top.
  REG_UPDATE_6(FMT_BIT_DEPTH_CONTROL, FMT_SPATIAL_DITHER_EN, params->flags.SPATIAL_DITHER_ENABLED,
               FMT_SPATIAL_DITHER_MODE, params->flags.SPATIAL_DITHER_MODE, FMT_SPATIAL_DITHER_DEPTH,
               params->flags.SPATIAL_DITHER_DEPTH, FMT_HIGHPASS_RANDOM_ENABLE, params->flags.HIGHPASS_RANDOM,
               FMT_FRAME_RANDOM_ENABLE, params->flags.FRAME_RANDOM, FMT_RGB_RANDOM_ENABLE, params->flags.RGB_RANDOM);
}

void set_clamping(dcn10_opp* oppn10, const clamping_and_pixel_encoding_params* params) {
  // Cleared before the switch, so a level without a case ends with clamping disabled instead of
  // keeping the previous mode's setting.
  REG_UPDATE_2(FMT_CLAMP_CNTL, FMT_CLAMP_DATA_EN, 0, FMT_CLAMP_COLOR_FORMAT, 0);
  switch (params->clamping_level) {
    case CLAMPING_FULL_RANGE:
    case CLAMPING_LIMITED_RANGE_8BPC:
    case CLAMPING_LIMITED_RANGE_10BPC:
    case CLAMPING_LIMITED_RANGE_12BPC:
      // The enum value is written to the hardware field unchanged, so the numbers of these four
      // levels must match the register's encoding.
      REG_UPDATE_2(FMT_CLAMP_CNTL, FMT_CLAMP_DATA_EN, 1, FMT_CLAMP_COLOR_FORMAT, params->clamping_level);
      break;
    default:
      break;  // programmable and unknown levels leave clamping off
  }
}

// An encoding without a case leaves the previous FMT_PIXEL_ENCODING value in place. RGB and YCbCr
// 4:4:4 share value 0, as neither is subsampled.
void set_pixel_encoding(dcn10_opp* oppn10, const clamping_and_pixel_encoding_params* params) {
  switch (params->pixel_encoding) {
    case PIXEL_ENCODING_RGB:
    case PIXEL_ENCODING_YCBCR444:
      REG_UPDATE(FMT_CONTROL, FMT_PIXEL_ENCODING, 0);
      break;
    case PIXEL_ENCODING_YCBCR422:
      // The subsampling fields do not exist on every generation; an
      // absent field is left out rather than reported by the helper.
      if (FN(FMT_SUBSAMPLING_MODE).mask && FN(FMT_CBCR_BIT_REDUCTION_BYPASS).mask)
        REG_UPDATE_3(FMT_CONTROL, FMT_PIXEL_ENCODING, 1, FMT_SUBSAMPLING_MODE, 2, FMT_CBCR_BIT_REDUCTION_BYPASS, 0);
      else
        REG_UPDATE(FMT_CONTROL, FMT_PIXEL_ENCODING, 1);
      break;
    case PIXEL_ENCODING_YCBCR420:
      REG_UPDATE(FMT_CONTROL, FMT_PIXEL_ENCODING, 2);
      break;
    default:
      break;
  }
}

}  // namespace

void opp1_program_bit_depth_reduction(output_pixel_processor* opp, const bit_depth_reduction_params* params) {
  dcn10_opp* oppn10 = TO_DCN10_OPP(opp);
  set_truncation(oppn10, params);
  set_spatial_dither(oppn10, params);
}

void opp1_program_fmt(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                      clamping_and_pixel_encoding_params* clamping) {
  dcn10_opp* oppn10 = TO_DCN10_OPP(opp);
  // For 4:2:0 the force field of the formatter's 4:2:0 memory goes to 0 before set_pixel_encoding
  // selects that encoding. Other encodings leave the field untouched.
  if (clamping->pixel_encoding == PIXEL_ENCODING_YCBCR420) REG_UPDATE(FMT_MAP420_MEMORY_CONTROL, FMT_MAP420MEM_PWR_FORCE, 0);
  opp1_program_bit_depth_reduction(opp, fmt_bit_depth);
  set_clamping(oppn10, clamping);
  set_pixel_encoding(oppn10, clamping);
}

// The colour space argument is ignored; the result depends on opp->dyn_expansion, the signal type
// and the colour depth.
void opp1_set_dyn_expansion(output_pixel_processor* opp, dc_color_space, u32 color_dpth, u32 signal) {
  dcn10_opp* oppn10 = TO_DCN10_OPP(opp);
  // Written before the checks, so each return below leaves expansion off, even if an earlier mode
  // had enabled it.
  REG_UPDATE_2(FMT_DYNAMIC_EXP_CNTL, FMT_DYNAMIC_EXP_EN, 0, FMT_DYNAMIC_EXP_MODE, 0);
  if (opp->dyn_expansion == DYN_EXPANSION_DISABLE) return;
  if (signal != SIGNAL_TYPE_HDMI_TYPE_A && signal != SIGNAL_TYPE_DISPLAY_PORT &&
      signal != SIGNAL_TYPE_DISPLAY_PORT_MST && signal != SIGNAL_TYPE_VIRTUAL)
    return;
  // 8 bits per component uses mode 1, 10 and 12 bits use mode 0, and other depths stay without
  // expansion.
  switch (color_dpth) {
    case COLOR_DEPTH_888:
      REG_UPDATE_2(FMT_DYNAMIC_EXP_CNTL, FMT_DYNAMIC_EXP_EN, 1, FMT_DYNAMIC_EXP_MODE, 1);
      break;
    case COLOR_DEPTH_101010:
    case COLOR_DEPTH_121212:
      REG_UPDATE_2(FMT_DYNAMIC_EXP_CNTL, FMT_DYNAMIC_EXP_EN, 1, FMT_DYNAMIC_EXP_MODE, 0);
      break;
    default:
      break;
  }
}

// Frees the pointer as given, which works because the base is the first member of dcn10_opp. The
// register and field records are not freed, and the caller's pointer is cleared.
void opp1_destroy(output_pixel_processor** opp) {
  kfree(*opp);
  *opp = nullptr;
}

// With enable false the sizes stay 0 and are still written, which resets the earlier values. The
// timing is read in both cases, so it must not be null.
void opp1_program_stereo(output_pixel_processor* opp, bool enable, const dc_crtc_timing* timing) {
  dcn10_opp* oppn10 = TO_DCN10_OPP(opp);
  u32 active_width = 0, space1_size = 0, space2_size = 0;
  const bool frame_alternate = timing->timing_3d_format == TIMING_3D_FORMAT_FRAME_ALTERNATE;
  if (enable) {
    active_width = timing->h_addressable - timing->h_border_right - timing->h_border_right;
    space1_size = timing->v_total - timing->v_addressable;
    space2_size = timing->v_total - timing->v_addressable;
  }
  REG_UPDATE(FMT_CONTROL, FMT_STEREOSYNC_OVERRIDE, 0);
  REG_UPDATE(OPPBUF_CONTROL, OPPBUF_ACTIVE_WIDTH, active_width);
  // Just one of the two space fields is written per call; the other keeps its old value. For 1125
  // total and 1080 addressable lines the size is 45.
  if (frame_alternate)
    REG_UPDATE(OPPBUF_3D_PARAMETERS_0, OPPBUF_3D_VACT_SPACE2_SIZE, space2_size);
  else
    REG_UPDATE(OPPBUF_3D_PARAMETERS_0, OPPBUF_3D_VACT_SPACE1_SIZE, space1_size);
}

void opp1_pipe_clock_control(output_pixel_processor* opp, bool enable) {
  dcn10_opp* oppn10 = TO_DCN10_OPP(opp);
  REG_UPDATE(OPP_PIPE_CONTROL, OPP_PIPE_CLOCK_EN, enable ? 1 : 0);
}

namespace {

// One constant table shared by the OPPs constructed here; the objects hold only a pointer to it.
constexpr opp_funcs dcn10_opp_funcs = {
    .opp_program_fmt = opp1_program_fmt,
    .opp_set_dyn_expansion = opp1_set_dyn_expansion,
    .opp_program_bit_depth_reduction = opp1_program_bit_depth_reduction,
    .opp_destroy = opp1_destroy,
    .opp_program_stereo = opp1_program_stereo,
    .opp_pipe_clock_control = opp1_pipe_clock_control,
};

}  // namespace

// Keeps the regs and opp_fields pointers without copying, so both records must outlive the OPP.
// dyn_expansion is not set here and keeps whatever the passed memory holds.
void dcn10_opp_construct(dcn10_opp* oppn10, dc_context* ctx, u32 inst, const dcn_opp_registers* regs,
                         const dcn_opp_fields* opp_fields) {
  oppn10->base.ctx = ctx;
  oppn10->base.inst = inst;
  oppn10->base.funcs = &dcn10_opp_funcs;
  oppn10->regs = regs;
  oppn10->opp_fields = opp_fields;
}

}  // namespace orv
