// The DCE output pixel processor: bit-depth reduction for the link
// (truncation, spatial dither, temporal dither with frame-rate control),
// output clamping, the pixel encoding with the 4:2:0 memory and phase lock,
// and dynamic range expansion.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_opp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

// These shorthands, which the DCE_ register macros build on, expand to expressions on a variable
// named opp110. A function that touches registers must therefore hold its instance under exactly
// that name. REG, SH and MK go through per-instance pointers, so the same code drives whichever
// generation's addresses and field layouts the constructor stored.
#define CTX opp110->base.ctx
#define REG(r) opp110->regs->r
#define SH(f) opp110->opp_shift->f
#define MK(f) opp110->opp_mask->f
#define F DCE_F

namespace {

// Clamp formats and the programmable range.
constexpr u32 CLAMP_FORMAT_PROGRAMMABLE = 7;
// The two bounds sit symmetrically in the 0 to 4095 range: 16 codes are cut at the bottom and 4095
// - 4079 = 16 at the top.
constexpr u32 CLAMP_PROGRAMMABLE_LOWER = 16;
constexpr u32 CLAMP_PROGRAMMABLE_UPPER = 0xFEF;  // 4079

// The 4:2:0 phase lock: polls 10 us apart, at most 10.
constexpr unsigned PHASE_LOCK_POLL_US = 10;
// With the 10 us interval this bounds the wait to about 10 x 10 = 100 us.
constexpr unsigned PHASE_LOCK_POLL_TRIES = 10;

// Clears the truncation fields before anything else, so each path that enables nothing leaves
// truncation off.
void set_truncation(dce110_opp* opp110, const bit_depth_reduction_params* params) {
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TRUNCATE_EN, 0), F(FMT_TRUNCATE_DEPTH, 0), F(FMT_TRUNCATE_MODE, 0));
  if (params->pixel_encoding == PIXEL_ENCODING_YCBCR422) {
    // 4:2:2 always truncates to the link's depth.
    if (params->flags.TRUNCATE_DEPTH == 1 || params->flags.TRUNCATE_DEPTH == 2)
      DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TRUNCATE_EN, 1), F(FMT_TRUNCATE_DEPTH, params->flags.TRUNCATE_DEPTH),
                 F(FMT_TRUNCATE_MODE, 0));
    // The return keeps 4:2:2 away from the general path below, so TRUNCATE_ENABLED and
    // TRUNCATE_MODE have no effect on it. A depth of 1 or 2 enables truncation with mode 0;
    // another depth leaves it off.
    return;
  }
  if (params->flags.TRUNCATE_ENABLED)
    DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TRUNCATE_EN, 1), F(FMT_TRUNCATE_DEPTH, params->flags.TRUNCATE_DEPTH),
               F(FMT_TRUNCATE_MODE, params->flags.TRUNCATE_MODE));
}

// Disables dithering, programs frame counter, seeds and random sources, and sets the enable bit in
// the last write, so dithering does not run on half-changed settings.
void set_spatial_dither(dce110_opp* opp110, const bit_depth_reduction_params* params) {
  // Off first, while the seeds change.
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_SPATIAL_DITHER_EN, 0), F(FMT_SPATIAL_DITHER_DEPTH, 0),
             F(FMT_SPATIAL_DITHER_MODE, 0));
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_HIGHPASS_RANDOM_ENABLE, 0), F(FMT_FRAME_RANDOM_ENABLE, 0),
             F(FMT_RGB_RANDOM_ENABLE, 0));
  // This also drops the temporal enable, which set_temporal_dither owns. That function has to run
  // after this one, or its enable would be lost.
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TEMPORAL_DITHER_EN, 0));
  // Everything was cleared above, so a disabled request needs no further writes.
  if (!params->flags.SPATIAL_DITHER_ENABLED) return;

  // The mask doubles as a capability test: it is 0 in the DCE 6 and DCE 8 tables, which have no
  // frame counter, and the whole block, including its early return, is skipped there.
  if (MK(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX) != 0) {
    if (params->flags.FRAME_RANDOM) {
      switch (params->flags.SPATIAL_DITHER_DEPTH) {
        case 0:
        case 1:
          // Depths 0 and 1 share one setting, a counter maximum of 15 with bit swap 2; depth 2
          // below takes a maximum of 3 with bit swap 1.
          DCE_UPDATE(FMT_CONTROL, F(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 15),
                     F(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP, 2));
          break;
        case 2:
          DCE_UPDATE(FMT_CONTROL, F(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 3),
                     F(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP, 1));
          break;
        default:
          return;  // depth 3: dithering stays off
      }
    } else {
      // Without frame randomisation the counter is set back to 0, so values from an earlier mode
      // do not linger in FMT_CONTROL.
      DCE_UPDATE(FMT_CONTROL, F(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 0),
                 F(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP, 0));
    }
  }

  // DCE_SET composes the register from 0 rather than from its current content. The seed is cut to
  // its low 8 bits, so 0x1AB is written as 0xAB.
  DCE_SET(FMT_DITHER_RAND_R_SEED, 0, F(FMT_RAND_SEED, params->r_seed_value & 0xFF));
  DCE_SET(FMT_DITHER_RAND_G_SEED, 0, F(FMT_RAND_SEED, params->g_seed_value & 0xFF));
  DCE_SET(FMT_DITHER_RAND_B_SEED, 0, F(FMT_RAND_SEED, params->b_seed_value & 0xFF));

  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_HIGHPASS_RANDOM_ENABLE, params->flags.HIGHPASS_RANDOM),
             F(FMT_FRAME_RANDOM_ENABLE, params->flags.FRAME_RANDOM), F(FMT_RGB_RANDOM_ENABLE, params->flags.RGB_RANDOM));
  // The enable bit goes in with the final depth and mode, after the seeds and random sources are
  // in place.
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_SPATIAL_DITHER_DEPTH, params->flags.SPATIAL_DITHER_DEPTH),
             F(FMT_SPATIAL_DITHER_MODE, params->flags.SPATIAL_DITHER_MODE), F(FMT_SPATIAL_DITHER_EN, 1));
}

// Follows the same pattern as the spatial dither: clear all fields, leave early if there is
// nothing to enable, program the details, enable last. The early return thus means temporal
// dithering is off, whatever was programmed before.
void set_temporal_dither(dce110_opp* opp110, const bit_depth_reduction_params* params) {
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TEMPORAL_DITHER_EN, 0), F(FMT_TEMPORAL_DITHER_RESET, 0),
             F(FMT_TEMPORAL_DITHER_OFFSET, 0));
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TEMPORAL_DITHER_DEPTH, 0), F(FMT_TEMPORAL_LEVEL, 0));
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_25FRC_SEL, 0), F(FMT_50FRC_SEL, 0), F(FMT_75FRC_SEL, 0));
  // Depth 2 has no frame modulation.
  if (!params->flags.FRAME_MODULATION_ENABLED || params->flags.FRAME_MODULATION_DEPTH == 2) return;

  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TEMPORAL_DITHER_DEPTH, params->flags.FRAME_MODULATION_DEPTH),
             F(FMT_TEMPORAL_DITHER_RESET, 0), F(FMT_TEMPORAL_DITHER_OFFSET, 0));
  // Zeroes the pattern control and both matrices so that no earlier pattern stays in effect. In
  // the DCE 6 and DCE 12 register records these three addresses are 0.
  DCE_WRITE(FMT_TEMPORAL_DITHER_PATTERN_CONTROL, 0);
  DCE_WRITE(FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX, 0);
  DCE_WRITE(FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX, 0);
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TEMPORAL_LEVEL, params->flags.TEMPORAL_LEVEL));
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_25FRC_SEL, params->flags.FRC25), F(FMT_50FRC_SEL, params->flags.FRC50),
             F(FMT_75FRC_SEL, params->flags.FRC75));
  // Enabled in a write of its own, once depth, pattern, level and the three FRC selections are
  // set.
  DCE_UPDATE(FMT_BIT_DEPTH_CONTROL, F(FMT_TEMPORAL_DITHER_EN, 1));
}

// The order matters between the last two steps: set_spatial_dither clears FMT_TEMPORAL_DITHER_EN,
// so running it after set_temporal_dither would switch the temporal dither off again. All three
// steps modify FMT_BIT_DEPTH_CONTROL but touch separate fields, apart from that one.
void program_bit_depth(dce110_opp* opp110, const bit_depth_reduction_params* params) {
  set_truncation(opp110, params);
  set_spatial_dither(opp110, params);
  set_temporal_dither(opp110, params);
}

// Reads the source already selected for the 4:2:0 memory and copies it into FMT_SRC_SELECT, so
// that the formatter and its memory agree on one source. For example, a source of 3 read from
// CONTROL is written as 3 to FMT_CONTROL. The power force field is cleared after that.
void program_formatter_420_memory(dce110_opp* opp110) {
  const u32 source = DCE_GET(CONTROL, FMT_420_MEM0_SOURCE_SEL);
  DCE_UPDATE(FMT_CONTROL, F(FMT_SRC_SELECT, source));
  DCE_UPDATE(CONTROL, F(FMT_420_MEM0_PWR_FORCE, 0));
}

// Clears the lock status before polling for it; otherwise a lock left over from an earlier mode
// could satisfy the wait at once.
void program_formatter_reset_dig_resync_fifo(dce110_opp* opp110) {
  DCE_UPDATE(FMT_CONTROL, F(FMT_420_PIXEL_PHASE_LOCKED_CLEAR, 1));
  DCE_WAIT(FMT_CONTROL, FMT_420_PIXEL_PHASE_LOCKED, 1, PHASE_LOCK_POLL_US, PHASE_LOCK_POLL_TRIES);
}

// with_components: the programmable range also sets the component bounds.
void set_clamping(dce110_opp* opp110, const clamping_and_pixel_encoding_params* params, bool with_components) {
  // Clamping is switched off first, so the levels that fall to the default case need no write of
  // their own.
  DCE_UPDATE(FMT_CLAMP_CNTL, F(FMT_CLAMP_DATA_EN, 0), F(FMT_CLAMP_COLOR_FORMAT, 0));
  switch (params->clamping_level) {
    case CLAMPING_LIMITED_RANGE_8BPC:
    case CLAMPING_LIMITED_RANGE_10BPC:
    case CLAMPING_LIMITED_RANGE_12BPC:
      // The enumerator's numeric value goes straight into the format field. The values of these
      // three clamping levels must therefore stay equal to the hardware's format codes;
      // renumbering the enum would change what is programmed.
      DCE_SET(FMT_CLAMP_CNTL, 0, F(FMT_CLAMP_DATA_EN, 1), F(FMT_CLAMP_COLOR_FORMAT, params->clamping_level));
      break;
    case CLAMPING_LIMITED_RANGE_PROGRAMMABLE:
      DCE_SET(FMT_CLAMP_CNTL, 0, F(FMT_CLAMP_DATA_EN, 1), F(FMT_CLAMP_COLOR_FORMAT, CLAMP_FORMAT_PROGRAMMABLE));
      // DCE 6 stops here: its register record has address 0 for the component registers and its
      // masks for the bounds are 0.
      if (!with_components) break;
      DCE_SET(FMT_CLAMP_COMPONENT_R, 0, F(FMT_CLAMP_LOWER, CLAMP_PROGRAMMABLE_LOWER),
              F(FMT_CLAMP_UPPER, CLAMP_PROGRAMMABLE_UPPER));
      DCE_SET(FMT_CLAMP_COMPONENT_G, 0, F(FMT_CLAMP_LOWER, CLAMP_PROGRAMMABLE_LOWER),
              F(FMT_CLAMP_UPPER, CLAMP_PROGRAMMABLE_UPPER));
      DCE_SET(FMT_CLAMP_COMPONENT_B, 0, F(FMT_CLAMP_LOWER, CLAMP_PROGRAMMABLE_LOWER),
              F(FMT_CLAMP_UPPER, CLAMP_PROGRAMMABLE_UPPER));
      break;
    default:
      break;  // full range and unknown levels leave clamping off
  }
}

// with_subsampling: the generation programs the 4:2:2 and 4:2:0
// subsampling fields.
void set_pixel_encoding(dce110_opp* opp110, const clamping_and_pixel_encoding_params* params,
                        bool with_subsampling) {
  // Encoding 0 is the starting point and stays in place for encodings other than 4:2:2 and 4:2:0,
  // which select 1 and 2 below. Resetting the subsampling mode and the bypass here also removes
  // what an earlier 4:2:0 mode had set.
  DCE_UPDATE(FMT_CONTROL, F(FMT_PIXEL_ENCODING, 0), F(FMT_SUBSAMPLING_MODE, 0),
             F(FMT_CBCR_BIT_REDUCTION_BYPASS, 0));
  if (params->pixel_encoding == PIXEL_ENCODING_YCBCR422) {
    if (with_subsampling)
      DCE_UPDATE(FMT_CONTROL, F(FMT_PIXEL_ENCODING, 1), F(FMT_SUBSAMPLING_ORDER, 0));
    else
      DCE_UPDATE(FMT_CONTROL, F(FMT_PIXEL_ENCODING, 1));
  } else if (params->pixel_encoding == PIXEL_ENCODING_YCBCR420) {
    // Both variants turn on the chroma bit-reduction bypass; they differ in the subsampling mode,
    // which is 2 here and is not written for DCE 6.
    if (with_subsampling)
      DCE_UPDATE(FMT_CONTROL, F(FMT_PIXEL_ENCODING, 2), F(FMT_SUBSAMPLING_MODE, 2),
                 F(FMT_CBCR_BIT_REDUCTION_BYPASS, 1));
    else
      DCE_UPDATE(FMT_CONTROL, F(FMT_PIXEL_ENCODING, 2), F(FMT_CBCR_BIT_REDUCTION_BYPASS, 1));
  }
}

// Runs the full formatter sequence. For 4:2:0 the source and memory are prepared before the other
// steps, and the phase lock is awaited last, when FMT_CONTROL already holds the 4:2:0 encoding.
// The dce6 flag is passed on inverted, so it turns off both the component bounds and the
// subsampling fields.
void program_fmt(dce110_opp* opp110, const bit_depth_reduction_params* fmt_bit_depth,
                 const clamping_and_pixel_encoding_params* clamping, bool dce6) {
  const bool is_420 = clamping->pixel_encoding == PIXEL_ENCODING_YCBCR420;
  if (is_420) program_formatter_420_memory(opp110);
  program_bit_depth(opp110, fmt_bit_depth);
  set_clamping(opp110, clamping, !dce6);
  set_pixel_encoding(opp110, clamping, !dce6);
  if (is_420) program_formatter_reset_dig_resync_fifo(opp110);
}

}  // namespace

// Reprograms the bit-depth reduction alone and leaves clamping and pixel encoding as they are. As
// in the other entry points, opp must be the base embedded in a dce110_opp, because TO_DCE110_OPP
// converts it without a check here.
void dce110_opp_program_bit_depth_reduction(output_pixel_processor* opp, const bit_depth_reduction_params* params) {
  program_bit_depth(TO_DCE110_OPP(opp), params);
}

// DCE 6 has no truncate mode; its table leaves the field out.
void dce60_opp_program_bit_depth_reduction(output_pixel_processor* opp, const bit_depth_reduction_params* params) {
  program_bit_depth(TO_DCE110_OPP(opp), params);
}

void dce110_opp_program_fmt(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                            clamping_and_pixel_encoding_params* clamping) {
  program_fmt(TO_DCE110_OPP(opp), fmt_bit_depth, clamping, false);
}

void dce60_opp_program_fmt(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                           clamping_and_pixel_encoding_params* clamping) {
  program_fmt(TO_DCE110_OPP(opp), fmt_bit_depth, clamping, true);
}

// The colour space parameter is unnamed and has no influence. Expansion is cleared first and comes
// back on just for HDMI type A, DisplayPort and DisplayPort MST at 8, 10 or 12 bits per colour;
// other signals or depths leave it off.
void dce110_opp_set_dyn_expansion(output_pixel_processor* opp, dc_color_space, u32 color_dpth, u32 signal) {
  dce110_opp* opp110 = TO_DCE110_OPP(opp);
  DCE_UPDATE(FMT_DYNAMIC_EXP_CNTL, F(FMT_DYNAMIC_EXP_EN, 0), F(FMT_DYNAMIC_EXP_MODE, 0));
  if (signal != SIGNAL_TYPE_HDMI_TYPE_A && signal != SIGNAL_TYPE_DISPLAY_PORT &&
      signal != SIGNAL_TYPE_DISPLAY_PORT_MST)
    return;
  switch (color_dpth) {
    case COLOR_DEPTH_888:
      // Mode 1 is the 8-bit case; 10 and 12 bits share mode 0, so for them only the enable bit
      // tells expansion from the cleared state.
      DCE_UPDATE(FMT_DYNAMIC_EXP_CNTL, F(FMT_DYNAMIC_EXP_EN, 1), F(FMT_DYNAMIC_EXP_MODE, 1));
      break;
    case COLOR_DEPTH_101010:
    case COLOR_DEPTH_121212:
      DCE_UPDATE(FMT_DYNAMIC_EXP_CNTL, F(FMT_DYNAMIC_EXP_EN, 1), F(FMT_DYNAMIC_EXP_MODE, 0));
      break;
    default:
      break;
  }
}

// Frees the enclosing dce110_opp, not just the base, so the object must come from the kernel
// allocator. The caller's pointer is set to null, which makes a second call through it harmless.
// The register, shift and mask tables are not freed.
void dce110_opp_destroy(output_pixel_processor** opp) {
  if (!opp || !*opp) return;
  kfree(TO_DCE110_OPP(*opp));
  *opp = nullptr;
}

namespace {

// One constant table shared by all instances of DCE 8 and later that use dce110_opp_construct.
constexpr opp_funcs dce110_opp_funcs = {
    .opp_program_fmt = dce110_opp_program_fmt,
    .opp_set_dyn_expansion = dce110_opp_set_dyn_expansion,
    .opp_program_bit_depth_reduction = dce110_opp_program_bit_depth_reduction,
    .opp_destroy = dce110_opp_destroy,
};

// Differs from the table above in the two programming entries; dynamic expansion and destruction
// are shared, since neither depends on the DCE 6 differences.
constexpr opp_funcs dce60_opp_funcs = {
    .opp_program_fmt = dce60_opp_program_fmt,
    .opp_set_dyn_expansion = dce110_opp_set_dyn_expansion,
    .opp_program_bit_depth_reduction = dce60_opp_program_bit_depth_reduction,
    .opp_destroy = dce110_opp_destroy,
};

// Stores the three table pointers without copying what they point to, so the tables must outlive
// the object. It leaves base.funcs unset; each public constructor fills that in, and the object is
// not usable before then.
void construct_common(dce110_opp* opp110, dc_context* ctx, u32 inst, const dce_opp_registers* regs,
                      const dce_opp_shift* opp_shift, const dce_opp_mask* opp_mask) {
  opp110->base.ctx = ctx;
  opp110->base.inst = inst;
  opp110->regs = regs;
  opp110->opp_shift = opp_shift;
  opp110->opp_mask = opp_mask;
}

}  // namespace

// The version passed to the table getters and the choice between this constructor and
// dce60_opp_construct must match: the funcs table decides which steps run, the tables decide which
// fields they reach.
void dce110_opp_construct(dce110_opp* opp110, dc_context* ctx, u32 inst, const dce_opp_registers* regs,
                          const dce_opp_shift* opp_shift, const dce_opp_mask* opp_mask) {
  construct_common(opp110, ctx, inst, regs, opp_shift, opp_mask);
  opp110->base.funcs = &dce110_opp_funcs;
}

void dce60_opp_construct(dce110_opp* opp110, dc_context* ctx, u32 inst, const dce_opp_registers* regs,
                         const dce_opp_shift* opp_shift, const dce_opp_mask* opp_mask) {
  construct_common(opp110, ctx, inst, regs, opp_shift, opp_mask);
  opp110->base.funcs = &dce60_opp_funcs;
}

// ---------------------------------------------------------------------------
// Register, shift and mask records per generation.
// ---------------------------------------------------------------------------

namespace {

namespace d8 = regs::dce8;
namespace d10 = regs::dce10;
namespace d12 = regs::dce12;
namespace d6 = regs::dce6;

// Keeps the two halves of a field together, so that an override in the functions below cannot
// change a shift and forget its mask. A mask of 0 marks a field the generation does not have.
struct field_pair {
  u8 shift;
  u32 mask;
};

// DCE_OPP_FIELDS generates one pair per field, and shifts_of and masks_of expand the same list. A
// field added there reaches all of them at once.
struct opp_fields {
#define DCE_OPP_PAIR_MEMBER(f) field_pair f;
  DCE_OPP_FIELDS(DCE_OPP_PAIR_MEMBER)
#undef DCE_OPP_PAIR_MEMBER
};

// Pastes the __SHIFT and _MASK suffixes onto one name, so both halves come from the same register
// definition.
#define OF(ns, name) {static_cast<u8>(ns::name##__SHIFT), ns::name##_MASK}

// DCE 10 and 11.
constexpr opp_fields dce11_fields() {
  // This is the base set: the other generations start from it and override what differs. The five
  // {0, 0} entries belong to 4:2:0 support, which dce112_fields fills in. Designated initializers
  // must follow the member order of opp_fields, and a member left out would silently become {0,
  // 0}, that is, absent.
  return opp_fields{
      .FMT_DYNAMIC_EXP_EN = OF(d8, FMT_DYNAMIC_EXP_EN),
      .FMT_DYNAMIC_EXP_MODE = OF(d8, FMT_DYNAMIC_EXP_MODE),
      .FMT_TRUNCATE_EN = OF(d8, FMT_TRUNCATE_EN),
      .FMT_TRUNCATE_DEPTH = OF(d8, FMT_TRUNCATE_DEPTH),
      .FMT_TRUNCATE_MODE = OF(d8, FMT_TRUNCATE_MODE),
      .FMT_SPATIAL_DITHER_EN = OF(d8, FMT_SPATIAL_DITHER_EN),
      .FMT_SPATIAL_DITHER_DEPTH = OF(d8, FMT_SPATIAL_DITHER_DEPTH),
      .FMT_SPATIAL_DITHER_MODE = OF(d8, FMT_SPATIAL_DITHER_MODE),
      .FMT_TEMPORAL_DITHER_EN = OF(d8, FMT_TEMPORAL_DITHER_EN),
      .FMT_TEMPORAL_DITHER_RESET = OF(d8, FMT_TEMPORAL_DITHER_RESET),
      .FMT_TEMPORAL_DITHER_OFFSET = OF(d8, FMT_TEMPORAL_DITHER_OFFSET),
      .FMT_TEMPORAL_DITHER_DEPTH = OF(d8, FMT_TEMPORAL_DITHER_DEPTH),
      .FMT_TEMPORAL_LEVEL = OF(d8, FMT_TEMPORAL_LEVEL),
      .FMT_25FRC_SEL = OF(d8, FMT_25FRC_SEL),
      .FMT_50FRC_SEL = OF(d8, FMT_50FRC_SEL),
      .FMT_75FRC_SEL = OF(d8, FMT_75FRC_SEL),
      .FMT_HIGHPASS_RANDOM_ENABLE = OF(d8, FMT_HIGHPASS_RANDOM_ENABLE),
      .FMT_FRAME_RANDOM_ENABLE = OF(d8, FMT_FRAME_RANDOM_ENABLE),
      .FMT_RGB_RANDOM_ENABLE = OF(d8, FMT_RGB_RANDOM_ENABLE),
      .FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX = OF(d8, FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX),
      .FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP = OF(d8, FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP),
      .FMT_SRC_SELECT = OF(d8, FMT_SRC_SELECT),
      .FMT_PIXEL_ENCODING = OF(d8, FMT_PIXEL_ENCODING),
      .FMT_SUBSAMPLING_ORDER = OF(d8, FMT_SUBSAMPLING_ORDER),
      .FMT_SUBSAMPLING_MODE = OF(d8, FMT_SUBSAMPLING_MODE),
      .FMT_CBCR_BIT_REDUCTION_BYPASS = {0, 0},
      .FMT_420_PIXEL_PHASE_LOCKED = {0, 0},
      .FMT_420_PIXEL_PHASE_LOCKED_CLEAR = {0, 0},
      .FMT_RAND_SEED = OF(d8, FMT_RAND_SEED),
      .FMT_420_MEM0_SOURCE_SEL = {0, 0},
      .FMT_420_MEM0_PWR_FORCE = {0, 0},
      .FMT_CLAMP_DATA_EN = OF(d8, FMT_CLAMP_DATA_EN),
      .FMT_CLAMP_COLOR_FORMAT = OF(d8, FMT_CLAMP_COLOR_FORMAT),
      .FMT_CLAMP_LOWER = OF(d8, FMT_CLAMP_LOWER),
      .FMT_CLAMP_UPPER = OF(d8, FMT_CLAMP_UPPER),
  };
}

// DCE 11.2 and 12: the 4:2:0 fields.
constexpr opp_fields dce112_fields() {
  // The encoding and subsampling fields are replaced by the DCE112_ definitions, and the five
  // 4:2:0 fields that the base set leaves at zero get real positions.
  opp_fields f = dce11_fields();
  f.FMT_PIXEL_ENCODING = OF(d10, DCE112_FMT_PIXEL_ENCODING);
  f.FMT_SUBSAMPLING_MODE = OF(d10, DCE112_FMT_SUBSAMPLING_MODE);
  f.FMT_SUBSAMPLING_ORDER = OF(d10, DCE112_FMT_SUBSAMPLING_ORDER);
  f.FMT_CBCR_BIT_REDUCTION_BYPASS = OF(d10, FMT_CBCR_BIT_REDUCTION_BYPASS);
  f.FMT_420_PIXEL_PHASE_LOCKED = OF(d10, FMT_420_PIXEL_PHASE_LOCKED);
  f.FMT_420_PIXEL_PHASE_LOCKED_CLEAR = OF(d10, FMT_420_PIXEL_PHASE_LOCKED_CLEAR);
  f.FMT_420_MEM0_SOURCE_SEL = OF(d10, FMT_420_MEM0_SOURCE_SEL);
  f.FMT_420_MEM0_PWR_FORCE = OF(d10, FMT_420_MEM0_PWR_FORCE);
  return f;
}

// DCE 8: no spatial-dither frame counter.
constexpr opp_fields dce8_fields() {
  opp_fields f = dce11_fields();
  // This zero mask is what set_spatial_dither tests before it programs the frame counter.
  f.FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX = {0, 0};
  f.FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP = {0, 0};
  return f;
}

// DCE 6: one-bit depths, no truncate mode, no source select, no 4:2:2
// subsampling fields.
constexpr opp_fields dce6_fields() {
  // Starts from the DCE 8 set and so inherits the absent frame counter as well.
  opp_fields f = dce8_fields();
  f.FMT_TRUNCATE_MODE = {0, 0};
  f.FMT_TRUNCATE_DEPTH = OF(d6, DCE6_FMT_TRUNCATE_DEPTH);
  f.FMT_SPATIAL_DITHER_DEPTH = OF(d6, DCE6_FMT_SPATIAL_DITHER_DEPTH);
  f.FMT_TEMPORAL_DITHER_DEPTH = OF(d6, DCE6_FMT_TEMPORAL_DITHER_DEPTH);
  f.FMT_SRC_SELECT = {0, 0};
  f.FMT_SUBSAMPLING_MODE = {0, 0};
  f.FMT_SUBSAMPLING_ORDER = {0, 0};
  // Goes together with the component clamp registers that dce_opp_get_registers zeroes for DCE 6
  // and with the early break in set_clamping.
  f.FMT_CLAMP_LOWER = {0, 0};
  f.FMT_CLAMP_UPPER = {0, 0};
  return f;
}

#undef OF

// Splits the pairs into the separate shift record the register macros expect; masks_of does the
// same for the masks. Both expand one field list, so a name has the same meaning in either record.
constexpr dce_opp_shift shifts_of(const opp_fields& f) {
  return dce_opp_shift{
#define DCE_OPP_SHIFT_INIT(n) .n = f.n.shift,
      DCE_OPP_FIELDS(DCE_OPP_SHIFT_INIT)
#undef DCE_OPP_SHIFT_INIT
  };
}

constexpr dce_opp_mask masks_of(const opp_fields& f) {
  return dce_opp_mask{
#define DCE_OPP_MASK_INIT(n) .n = f.n.mask,
      DCE_OPP_FIELDS(DCE_OPP_MASK_INIT)
#undef DCE_OPP_MASK_INIT
  };
}

// Computed at compile time and kept for the life of the program, so the getters can hand out plain
// pointers and an object may keep them.
constexpr dce_opp_shift kShift6 = shifts_of(dce6_fields());
constexpr dce_opp_mask kMask6 = masks_of(dce6_fields());
constexpr dce_opp_shift kShift8 = shifts_of(dce8_fields());
constexpr dce_opp_mask kMask8 = masks_of(dce8_fields());
constexpr dce_opp_shift kShift11 = shifts_of(dce11_fields());
constexpr dce_opp_mask kMask11 = masks_of(dce11_fields());
constexpr dce_opp_shift kShift112 = shifts_of(dce112_fields());
constexpr dce_opp_mask kMask112 = masks_of(dce112_fields());

// Groups the display versions by register layout. DCE 12 is separate from DCE 11.2 because its
// addresses differ, although both use the same field tables.
enum class opp_layout { none, dce6, dce8, dce11, dce112, dce12 };

opp_layout layout_of(dce_version v) {
  switch (v) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: return opp_layout::dce6;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: return opp_layout::dce8;
    case DCE_VERSION_10_0:
    case DCE_VERSION_11_0: return opp_layout::dce11;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22: return opp_layout::dce112;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1: return opp_layout::dce12;
    // Unknown versions end here, and the three getters turn this into false or a null pointer.
    default: return opp_layout::none;
  }
}

// Adds the pipe offset o to the DCE 8 base addresses. DCE 6, 10, 11 and 11.2 use these bases too,
// and the caller chooses the offset table and then corrects individual registers.
void fill_dce8_layout(dce_opp_registers* r, u32 o) {
  r->FMT_DYNAMIC_EXP_CNTL = d8::mmFMT_DYNAMIC_EXP_CNTL + o;
  r->FMT_BIT_DEPTH_CONTROL = d8::mmFMT_BIT_DEPTH_CONTROL + o;
  r->FMT_CONTROL = d8::mmFMT_CONTROL + o;
  r->FMT_DITHER_RAND_R_SEED = d8::mmFMT_DITHER_RAND_R_SEED + o;
  r->FMT_DITHER_RAND_G_SEED = d8::mmFMT_DITHER_RAND_G_SEED + o;
  r->FMT_DITHER_RAND_B_SEED = d8::mmFMT_DITHER_RAND_B_SEED + o;
  r->FMT_TEMPORAL_DITHER_PATTERN_CONTROL = d8::mmFMT_TEMPORAL_DITHER_PATTERN_CONTROL + o;
  r->FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX = d8::mmFMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX + o;
  r->FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX = d8::mmFMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX + o;
  // No 4:2:0 memory control by default; the DCE 11.2 case sets it after this call, and doing so
  // before would lose the address.
  r->CONTROL = 0;
  r->FMT_CLAMP_CNTL = d8::mmFMT_CLAMP_CNTL + o;
  r->FMT_CLAMP_COMPONENT_R = d8::mmFMT_CLAMP_COMPONENT_R + o;
  r->FMT_CLAMP_COMPONENT_G = d8::mmFMT_CLAMP_COMPONENT_G + o;
  r->FMT_CLAMP_COMPONENT_B = d8::mmFMT_CLAMP_COMPONENT_B + o;
}

}  // namespace

// Fills the register record of one pipe. An unknown version or an inst above 5 returns false
// before *r is touched; the check also keeps the index within the six pipes for the CRTC_OFFSETS
// lookups.
bool dce_opp_get_registers(dce_version version, u32 inst, dce_opp_registers* r) {
  const opp_layout l = layout_of(version);
  if (l == opp_layout::none || inst >= 6) return false;
  *r = {};
  switch (l) {
    case opp_layout::dce6: {
      const u32 o = d8::CRTC_OFFSETS[inst];
      fill_dce8_layout(r, o);
      // Removes what fill_dce8_layout has just set for registers DCE 6 does without, so these
      // lines must follow that call.
      r->FMT_TEMPORAL_DITHER_PATTERN_CONTROL = 0;
      r->FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX = 0;
      r->FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX = 0;
      r->FMT_CLAMP_COMPONENT_R = 0;
      r->FMT_CLAMP_COMPONENT_G = 0;
      r->FMT_CLAMP_COMPONENT_B = 0;
      break;
    }
    case opp_layout::dce8: fill_dce8_layout(r, d8::CRTC_OFFSETS[inst]); break;
    case opp_layout::dce11: fill_dce8_layout(r, d10::CRTC_OFFSETS[inst]); break;
    case opp_layout::dce112: {
      const u32 o = d10::CRTC_OFFSETS[inst];
      fill_dce8_layout(r, o);
      r->CONTROL = d10::DCE112_mmFMT_420_MEMORY_CONTROL + o;
      break;
    }
    case opp_layout::dce12: {
      // DCE 12 takes its addresses from its own definitions. The three temporal dither pattern
      // registers are not assigned and keep the 0 from the clearing above.
      const u32 o = d12::CRTC_OFFSETS[inst];
      r->FMT_DYNAMIC_EXP_CNTL = d12::mmFMT_DYNAMIC_EXP_CNTL + o;
      r->FMT_BIT_DEPTH_CONTROL = d12::mmFMT_BIT_DEPTH_CONTROL + o;
      r->FMT_CONTROL = d12::mmFMT_CONTROL + o;
      r->FMT_DITHER_RAND_R_SEED = d12::mmFMT_DITHER_RAND_R_SEED + o;
      r->FMT_DITHER_RAND_G_SEED = d12::mmFMT_DITHER_RAND_G_SEED + o;
      r->FMT_DITHER_RAND_B_SEED = d12::mmFMT_DITHER_RAND_B_SEED + o;
      r->CONTROL = d12::mmFMT_420_MEMORY_CONTROL + o;
      r->FMT_CLAMP_CNTL = d12::mmFMT_CLAMP_CNTL + o;
      r->FMT_CLAMP_COMPONENT_R = d12::mmFMT_CLAMP_COMPONENT_R + o;
      r->FMT_CLAMP_COMPONENT_G = d12::mmFMT_CLAMP_COMPONENT_G + o;
      r->FMT_CLAMP_COMPONENT_B = d12::mmFMT_CLAMP_COMPONENT_B + o;
      break;
    }
    case opp_layout::none: break;
  }
  return true;
}

// Returns null for an unknown version. The result must be paired with the mask table of the same
// version, since a field's shift and mask are meaningful just as a pair.
const dce_opp_shift* dce_opp_get_shift(dce_version version) {
  switch (layout_of(version)) {
    case opp_layout::dce6: return &kShift6;
    case opp_layout::dce8: return &kShift8;
    case opp_layout::dce11: return &kShift11;
    case opp_layout::dce112:
    case opp_layout::dce12: return &kShift112;
    case opp_layout::none: break;
  }
  return nullptr;
}

const dce_opp_mask* dce_opp_get_mask(dce_version version) {
  switch (layout_of(version)) {
    case opp_layout::dce6: return &kMask6;
    case opp_layout::dce8: return &kMask8;
    case opp_layout::dce11: return &kMask11;
    case opp_layout::dce112:
    // Shared with DCE 11.2, matching the choice in dce_opp_get_shift; the two switches have to be
    // changed together.
    case opp_layout::dce12: return &kMask112;
    case opp_layout::none: break;
  }
  return nullptr;
}

}  // namespace orv
