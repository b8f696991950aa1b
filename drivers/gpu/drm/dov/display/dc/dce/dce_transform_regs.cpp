// The register, shift and mask records of the DCE transform per
// generation, from the DCE register headers: DCE 8, 10, 11 and 11.2 share
// one layout with a few moves, DCE 6 has a scaler enable and a separate
// line-buffer size, DCE 12 moves every register.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

namespace orv {

namespace {

namespace d8 = regs::dce8;
namespace d10 = regs::dce10;
namespace d12 = regs::dce12;
namespace d6 = regs::dce6;

// Turns a DCE version and a pipe number into the three records the transform works from: register
// addresses, field shifts and field masks. layout_of first reduces the version to one of these
// layouts, and the three public getters switch on the result. Shifts and masks are compile-time
// constants, built from a table of fields per generation that starts from the DCE 11 one and
// overrides what differs. Addresses are computed on request, as a header base plus the pipe's
// offset, into a record the caller owns. No mutable state is kept, so the getters can be called in
// any order.
enum class xfm_layout { dce6, dce8, dce10, dce11, dce112, dce12 };

// Several versions can share a layout, for instance 11.2 and 11.22 both give dce112. For an
// unlisted version *ok is false and the returned dce11 is a mere filler, so callers test ok before
// using the result.
xfm_layout layout_of(dce_version v, bool* ok) {
  *ok = true;
  switch (v) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: return xfm_layout::dce6;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: return xfm_layout::dce8;
    case DCE_VERSION_10_0: return xfm_layout::dce10;
    case DCE_VERSION_11_0: return xfm_layout::dce11;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22: return xfm_layout::dce112;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1: return xfm_layout::dce12;
    default: *ok = false; return xfm_layout::dce11;
  }
}

// A field of the shared layout.
#define XF(name) {static_cast<u8>(d8::name##__SHIFT), d8::name##_MASK}

// Keeps a field's bit position and mask together until shifts_of and masks_of split them. {0, 0}
// stands for a field the generation lacks; its zero mask selects no bits.
struct field_pair {
  u8 shift;
  u32 mask;
};

// Uses the same member names as the shift and mask records, which lets the macros in shifts_of and
// masks_of copy by name.
struct xfm_fields {
#define DCE_XFM_PAIR_MEMBER(f) field_pair f;
  DCE_XFM_FIELDS(DCE_XFM_PAIR_MEMBER)
#undef DCE_XFM_PAIR_MEMBER
};

// The DCE 11 layout, where the display-plane memory power registers exist.
constexpr xfm_fields dce11_fields() {
  // Designated initialisers must follow member order, so the entries stay in the order of
  // DCE_XFM_FIELDS. A field added to that list but left out here becomes {0, 0} and reads as
  // absent. The other generations' tables start from this one, so an edit here reaches them unless
  // they override the field. SCL_SCALE_EN is zero because the scaler is controlled through
  // SCL_MODE here; dce6_fields fills it in.
  return xfm_fields{
      .LB_PIXEL_DEPTH = XF(LB_PIXEL_DEPTH),
      .LB_PIXEL_EXPAN_MODE = XF(LB_PIXEL_EXPAN_MODE),
      .LB_ALPHA_EN = XF(LB_ALPHA_EN),
      .LB_MEMORY_CONFIG = XF(LB_MEMORY_CONFIG),
      .LB_MEMORY_SIZE = XF(LB_MEMORY_SIZE),
      .SCL_MODE = XF(SCL_MODE),
      .SCL_PSCL_EN = XF(SCL_PSCL_EN),
      .SCL_SCALE_EN = {0, 0},
      .SCL_H_NUM_OF_TAPS = XF(SCL_H_NUM_OF_TAPS),
      .SCL_V_NUM_OF_TAPS = XF(SCL_V_NUM_OF_TAPS),
      .SCL_BOUNDARY_MODE = XF(SCL_BOUNDARY_MODE),
      .SCL_BYPASS_MODE = XF(SCL_BYPASS_MODE),
      .EXT_OVERSCAN_LEFT = XF(EXT_OVERSCAN_LEFT),
      .EXT_OVERSCAN_RIGHT = XF(EXT_OVERSCAN_RIGHT),
      .EXT_OVERSCAN_TOP = XF(EXT_OVERSCAN_TOP),
      .EXT_OVERSCAN_BOTTOM = XF(EXT_OVERSCAN_BOTTOM),
      .SCL_V_2TAP_HARDCODE_COEF_EN = XF(SCL_V_2TAP_HARDCODE_COEF_EN),
      .SCL_H_2TAP_HARDCODE_COEF_EN = XF(SCL_H_2TAP_HARDCODE_COEF_EN),
      .SCL_COEFF_MEM_PWR_DIS = XF(SCL_COEFF_MEM_PWR_DIS),
      .REGAMMA_MEM_PWR_DIS0 = XF(DCP_REGAMMA_MEM_PWR_DIS),
      .REGAMMA_MEM_PWR_DIS1 = XF(DCP_LUT_MEM_PWR_DIS),
      .SCL_COEFF_MEM_PWR_STATE = XF(SCL_COEFF_MEM_PWR_STATE),
      .REGAMMA_MEM_PWR_STATE = XF(DCP_REGAMMA_MEM_PWR_STATE),
      .SCL_C_RAM_FILTER_TYPE = XF(SCL_C_RAM_FILTER_TYPE),
      .SCL_C_RAM_PHASE = XF(SCL_C_RAM_PHASE),
      .SCL_C_RAM_TAP_PAIR_IDX = XF(SCL_C_RAM_TAP_PAIR_IDX),
      .SCL_C_RAM_EVEN_TAP_COEF = XF(SCL_C_RAM_EVEN_TAP_COEF),
      .SCL_C_RAM_EVEN_TAP_COEF_EN = XF(SCL_C_RAM_EVEN_TAP_COEF_EN),
      .SCL_C_RAM_ODD_TAP_COEF = XF(SCL_C_RAM_ODD_TAP_COEF),
      .SCL_C_RAM_ODD_TAP_COEF_EN = XF(SCL_C_RAM_ODD_TAP_COEF_EN),
      .VIEWPORT_X_START = XF(VIEWPORT_X_START),
      .VIEWPORT_Y_START = XF(VIEWPORT_Y_START),
      .VIEWPORT_WIDTH = XF(VIEWPORT_WIDTH),
      .VIEWPORT_HEIGHT = XF(VIEWPORT_HEIGHT),
      .SCL_H_SCALE_RATIO = XF(SCL_H_SCALE_RATIO),
      .SCL_V_SCALE_RATIO = XF(SCL_V_SCALE_RATIO),
      .SCL_H_INIT_FRAC = XF(SCL_H_INIT_FRAC),
      .SCL_H_INIT_INT = XF(SCL_H_INIT_INT),
      .SCL_V_INIT_FRAC = XF(SCL_V_INIT_FRAC),
      .SCL_V_INIT_INT = XF(SCL_V_INIT_INT),
      .SCL_COEF_UPDATE_COMPLETE = XF(SCL_COEF_UPDATE_COMPLETE),
      .DENORM_MODE = XF(DENORM_MODE),
      .OUT_ROUND_TRUNC_MODE = XF(OUT_ROUND_TRUNC_MODE),
      .OUT_ROUND_MODE = XF(OUT_ROUND_MODE),
      .DCP_SPATIAL_DITHER_EN = XF(DCP_SPATIAL_DITHER_EN),
      .DCP_SPATIAL_DITHER_MODE = XF(DCP_SPATIAL_DITHER_MODE),
      .DCP_SPATIAL_DITHER_DEPTH = XF(DCP_SPATIAL_DITHER_DEPTH),
      .DCP_FRAME_RANDOM_ENABLE = XF(DCP_FRAME_RANDOM_ENABLE),
      .DCP_RGB_RANDOM_ENABLE = XF(DCP_RGB_RANDOM_ENABLE),
      .DCP_HIGHPASS_RANDOM_ENABLE = XF(DCP_HIGHPASS_RANDOM_ENABLE),
      .OUT_CLAMP_MIN = XF(OUT_CLAMP_MIN),
      .OUT_CLAMP_MAX = XF(OUT_CLAMP_MAX),
      .GRPH_GAMUT_REMAP_MODE = XF(GRPH_GAMUT_REMAP_MODE),
      .OUTPUT_CSC_GRPH_MODE = XF(OUTPUT_CSC_GRPH_MODE),
      .CSC_COEF_LOW = XF(CSC_COEF_LOW),
      .CSC_COEF_HIGH = XF(CSC_COEF_HIGH),
      .GRPH_REGAMMA_MODE = XF(GRPH_REGAMMA_MODE),
      .REGAMMA_LUT_WRITE_EN_MASK = XF(REGAMMA_LUT_WRITE_EN_MASK),
      .REGAMMA_CNTLA_EXP_REGION_START = XF(REGAMMA_CNTLA_EXP_REGION_START),
      .REGAMMA_CNTLA_EXP_REGION_START_SEGMENT = XF(REGAMMA_CNTLA_EXP_REGION_START_SEGMENT),
      .REGAMMA_CNTLA_EXP_REGION_LINEAR_SLOPE = XF(REGAMMA_CNTLA_EXP_REGION_LINEAR_SLOPE),
      .REGAMMA_CNTLA_EXP_REGION_END = XF(REGAMMA_CNTLA_EXP_REGION_END),
      .REGAMMA_CNTLA_EXP_REGION_END_BASE = XF(REGAMMA_CNTLA_EXP_REGION_END_BASE),
      .REGAMMA_CNTLA_EXP_REGION_END_SLOPE = XF(REGAMMA_CNTLA_EXP_REGION_END_SLOPE),
      .REGAMMA_EXP_REGION0_LUT_OFFSET = XF(REGAMMA_EXP_REGION0_LUT_OFFSET),
      .REGAMMA_EXP_REGION0_NUM_SEGMENTS = XF(REGAMMA_EXP_REGION0_NUM_SEGMENTS),
      .REGAMMA_EXP_REGION1_LUT_OFFSET = XF(REGAMMA_EXP_REGION1_LUT_OFFSET),
      .REGAMMA_EXP_REGION1_NUM_SEGMENTS = XF(REGAMMA_EXP_REGION1_NUM_SEGMENTS),
  };
}

// The fields equal those of DCE 11, yet the layouts stay separate because the memory power
// registers have other addresses, which dce_transform_get_registers handles.
constexpr xfm_fields dce10_fields() { return dce11_fields(); }

// DCE 11.2 and 12: a 13-bit line-buffer size; DCE 12 has no regamma
// memory state.
constexpr xfm_fields dce112_fields() {
  xfm_fields f = dce11_fields();
  // DCE112_LB_TOTAL_NUMBER_OF_ENTRIES needs the wider field: 5124 is above 4095, the most 12 bits
  // can hold, while 1712 fits in 11 bits.
  f.LB_MEMORY_SIZE = {static_cast<u8>(d10::DCE112_LB_MEMORY_SIZE__SHIFT), d10::DCE112_LB_MEMORY_SIZE_MASK};
  return f;
}

constexpr xfm_fields dce12_fields() {
  xfm_fields f = dce112_fields();
  // The status register itself keeps its address in fill_dce12_layout, since
  // SCL_COEFF_MEM_PWR_STATE is still in this table.
  f.REGAMMA_MEM_PWR_STATE = {0, 0};
  return f;
}

// DCE 8: no pre-scaler, no coefficient memory power, the regamma memory
// powered through bits 6 and 2 of the front end's memory control.
constexpr xfm_fields dce8_fields() {
  xfm_fields f = dce11_fields();
  f.SCL_PSCL_EN = {0, 0};
  f.SCL_COEFF_MEM_PWR_DIS = {0, 0};
  f.SCL_COEFF_MEM_PWR_STATE = {0, 0};
  // With both state fields at zero, nothing is left to read in DCFE_MEM_PWR_STATUS, which agrees
  // with the 0 address fill_dce8_layout gives it.
  f.REGAMMA_MEM_PWR_STATE = {0, 0};
  f.REGAMMA_MEM_PWR_DIS0 = XF(DCE8_REGAMMA_MEM_PWR_DIS0);
  f.REGAMMA_MEM_PWR_DIS1 = XF(DCE8_REGAMMA_MEM_PWR_DIS1);
  return f;
}

// DCE 6: the DCE 8 fields, a scaler enable in place of the mode, no
// line-buffer depth or expansion fields.
constexpr xfm_fields dce6_fields() {
  // Starting from DCE 8 carries over its cleared pre-scaler and memory state fields and its
  // regamma power bits, so a change to dce8_fields changes DCE 6 too.
  xfm_fields f = dce8_fields();
  f.SCL_MODE = {0, 0};
  f.SCL_SCALE_EN = {static_cast<u8>(d6::SCL_SCALE_EN__SHIFT), d6::SCL_SCALE_EN_MASK};
  // LB_DATA_FORMAT keeps its address on DCE 6, so these zero masks are the sign that the depth,
  // expansion and alpha fields are missing.
  f.LB_PIXEL_DEPTH = {0, 0};
  f.LB_PIXEL_EXPAN_MODE = {0, 0};
  f.LB_ALPHA_EN = {0, 0};
  f.SCL_BOUNDARY_MODE = {0, 0};
  f.SCL_BYPASS_MODE = {0, 0};
  return f;
}

#undef XF

// Expands the field list into initialisers such as .SCL_MODE = f.SCL_MODE.shift, so a field added
// to the list is carried over without an edit here.
constexpr dce_transform_shift shifts_of(const xfm_fields& f) {
  return dce_transform_shift{
#define DCE_XFM_SHIFT_INIT(n) .n = f.n.shift,
      DCE_XFM_FIELDS(DCE_XFM_SHIFT_INIT)
#undef DCE_XFM_SHIFT_INIT
  };
}

// Reads the same pairs as shifts_of, so a field's shift and mask come from one table entry.
constexpr dce_transform_mask masks_of(const xfm_fields& f) {
  return dce_transform_mask{
#define DCE_XFM_MASK_INIT(n) .n = f.n.mask,
      DCE_XFM_FIELDS(DCE_XFM_MASK_INIT)
#undef DCE_XFM_MASK_INIT
  };
}

// These constants live as long as the program, so the getters can hand out plain pointers that
// nobody frees. DCE 11 has no pair of its own and uses kShift10 and kMask10, as the two field
// tables are equal.
constexpr dce_transform_shift kShift6 = shifts_of(dce6_fields());
constexpr dce_transform_mask kMask6 = masks_of(dce6_fields());
constexpr dce_transform_shift kShift8 = shifts_of(dce8_fields());
constexpr dce_transform_mask kMask8 = masks_of(dce8_fields());
constexpr dce_transform_shift kShift10 = shifts_of(dce10_fields());
constexpr dce_transform_mask kMask10 = masks_of(dce10_fields());
constexpr dce_transform_shift kShift112 = shifts_of(dce112_fields());
constexpr dce_transform_mask kMask112 = masks_of(dce112_fields());
constexpr dce_transform_shift kShift12 = shifts_of(dce12_fields());
constexpr dce_transform_mask kMask12 = masks_of(dce12_fields());

// The registers of the shared layout at one pipe's offset.
void fill_dce8_layout(dce_transform_registers* r, u32 o) {
  // The whole record is written, so generation-specific changes have to follow the call or they
  // are overwritten.
  r->LB_DATA_FORMAT = d8::mmLB_DATA_FORMAT + o;
  r->LB_MEMORY_CTRL = d8::mmLB_MEMORY_CTRL + o;
  // A missing register is a bare 0 without o; adding the offset would turn the mark for "absent"
  // into what looks like an address on pipes with a non-zero offset.
  r->LB_MEMORY_SIZE = 0;
  r->SCL_MODE = d8::mmSCL_MODE + o;
  r->SCL_SCALER_ENABLE = 0;
  r->SCL_TAP_CONTROL = d8::mmSCL_TAP_CONTROL + o;
  r->SCL_CONTROL = d8::mmSCL_CONTROL + o;
  r->SCL_BYPASS_CONTROL = d8::mmSCL_BYPASS_CONTROL + o;
  r->SCL_OPTION_CONTROL = d8::mmSCL_OPTION_CONTROL + o;
  r->EXT_OVERSCAN_LEFT_RIGHT = d8::mmEXT_OVERSCAN_LEFT_RIGHT + o;
  r->EXT_OVERSCAN_TOP_BOTTOM = d8::mmEXT_OVERSCAN_TOP_BOTTOM + o;
  r->SCL_VERT_FILTER_CONTROL = d8::mmSCL_VERT_FILTER_CONTROL + o;
  r->SCL_HORZ_FILTER_CONTROL = d8::mmSCL_HORZ_FILTER_CONTROL + o;
  r->DCFE_MEM_PWR_CTRL = d8::mmDCFE_MEM_PWR_CTRL + o;
  // DCE 8 leaves this at 0; the DCE 10, 11 and 11.2 cases put in their own address after the call.
  r->DCFE_MEM_PWR_STATUS = 0;
  r->SCL_COEF_RAM_SELECT = d8::mmSCL_COEF_RAM_SELECT + o;
  r->SCL_COEF_RAM_TAP_DATA = d8::mmSCL_COEF_RAM_TAP_DATA + o;
  r->VIEWPORT_START = d8::mmVIEWPORT_START + o;
  r->VIEWPORT_SIZE = d8::mmVIEWPORT_SIZE + o;
  r->SCL_HORZ_FILTER_SCALE_RATIO = d8::mmSCL_HORZ_FILTER_SCALE_RATIO + o;
  r->SCL_VERT_FILTER_SCALE_RATIO = d8::mmSCL_VERT_FILTER_SCALE_RATIO + o;
  r->SCL_HORZ_FILTER_INIT = d8::mmSCL_HORZ_FILTER_INIT + o;
  r->SCL_VERT_FILTER_INIT = d8::mmSCL_VERT_FILTER_INIT + o;
  r->SCL_AUTOMATIC_MODE_CONTROL = d8::mmSCL_AUTOMATIC_MODE_CONTROL + o;
  r->SCL_UPDATE = d8::mmSCL_UPDATE + o;
  r->DENORM_CONTROL = d8::mmDENORM_CONTROL + o;
  r->OUT_ROUND_CONTROL = d8::mmOUT_ROUND_CONTROL + o;
  r->DCP_SPATIAL_DITHER_CNTL = d8::mmDCP_SPATIAL_DITHER_CNTL + o;
  r->OUT_CLAMP_CONTROL_R_CR = d8::mmOUT_CLAMP_CONTROL_R_CR + o;
  r->OUT_CLAMP_CONTROL_G_Y = d8::mmOUT_CLAMP_CONTROL_G_Y + o;
  r->OUT_CLAMP_CONTROL_B_CB = d8::mmOUT_CLAMP_CONTROL_B_CB + o;
  r->GAMUT_REMAP_CONTROL = d8::mmGAMUT_REMAP_CONTROL + o;
  r->OUTPUT_CSC_CONTROL = d8::mmOUTPUT_CSC_CONTROL + o;
  // The six registers of a matrix are consecutive and hold two coefficients each: i = 0 gives
  // C11_C12 and i = 5 gives C33_C34.
  for (u32 i = 0; i < 6; ++i) {
    r->GAMUT_REMAP_COEF[i] = d8::mmGAMUT_REMAP_C11_C12 + i + o;
    r->OUTPUT_CSC_COEF[i] = d8::mmOUTPUT_CSC_C11_C12 + i + o;
  }
  r->REGAMMA_CONTROL = d8::mmREGAMMA_CONTROL + o;
  r->REGAMMA_LUT_INDEX = d8::mmREGAMMA_LUT_INDEX + o;
  r->REGAMMA_LUT_DATA = d8::mmREGAMMA_LUT_DATA + o;
  r->REGAMMA_LUT_WRITE_EN_MASK = d8::mmREGAMMA_LUT_WRITE_EN_MASK + o;
  r->REGAMMA_CNTLA_START_CNTL = d8::mmREGAMMA_CNTLA_START_CNTL + o;
  r->REGAMMA_CNTLA_SLOPE_CNTL = d8::mmREGAMMA_CNTLA_SLOPE_CNTL + o;
  r->REGAMMA_CNTLA_END_CNTL1 = d8::mmREGAMMA_CNTLA_END_CNTL1 + o;
  r->REGAMMA_CNTLA_END_CNTL2 = d8::mmREGAMMA_CNTLA_END_CNTL2 + o;
  // Two regions share a register, so i = 7 addresses regions 14-15.
  for (u32 i = 0; i < 8; ++i) r->REGAMMA_CNTLA_REGION[i] = d8::mmREGAMMA_CNTLA_REGION_0_1 + i + o;
}

// Fills the same roles as fill_dce8_layout from the DCE 12 header; o must come from the DCE 12
// offset table. The bit positions still come from dce12_fields, which builds on the shared layout.
void fill_dce12_layout(dce_transform_registers* r, u32 o) {
  r->LB_DATA_FORMAT = d12::mmLB_DATA_FORMAT + o;
  r->LB_MEMORY_CTRL = d12::mmLB_MEMORY_CTRL + o;
  r->LB_MEMORY_SIZE = 0;
  r->SCL_MODE = d12::mmSCL_MODE + o;
  r->SCL_SCALER_ENABLE = 0;
  r->SCL_TAP_CONTROL = d12::mmSCL_TAP_CONTROL + o;
  r->SCL_CONTROL = d12::mmSCL_CONTROL + o;
  r->SCL_BYPASS_CONTROL = d12::mmSCL_BYPASS_CONTROL + o;
  r->SCL_OPTION_CONTROL = d12::mmSCL_OPTION_CONTROL + o;
  r->EXT_OVERSCAN_LEFT_RIGHT = d12::mmEXT_OVERSCAN_LEFT_RIGHT + o;
  r->EXT_OVERSCAN_TOP_BOTTOM = d12::mmEXT_OVERSCAN_TOP_BOTTOM + o;
  r->SCL_VERT_FILTER_CONTROL = d12::mmSCL_VERT_FILTER_CONTROL + o;
  r->SCL_HORZ_FILTER_CONTROL = d12::mmSCL_HORZ_FILTER_CONTROL + o;
  r->DCFE_MEM_PWR_CTRL = d12::mmDCFE_MEM_PWR_CTRL + o;
  // Set here directly, so the DCE 12 case needs no correction after the call.
  r->DCFE_MEM_PWR_STATUS = d12::mmDCFE_MEM_PWR_STATUS + o;
  r->SCL_COEF_RAM_SELECT = d12::mmSCL_COEF_RAM_SELECT + o;
  r->SCL_COEF_RAM_TAP_DATA = d12::mmSCL_COEF_RAM_TAP_DATA + o;
  r->VIEWPORT_START = d12::mmVIEWPORT_START + o;
  r->VIEWPORT_SIZE = d12::mmVIEWPORT_SIZE + o;
  r->SCL_HORZ_FILTER_SCALE_RATIO = d12::mmSCL_HORZ_FILTER_SCALE_RATIO + o;
  r->SCL_VERT_FILTER_SCALE_RATIO = d12::mmSCL_VERT_FILTER_SCALE_RATIO + o;
  r->SCL_HORZ_FILTER_INIT = d12::mmSCL_HORZ_FILTER_INIT + o;
  r->SCL_VERT_FILTER_INIT = d12::mmSCL_VERT_FILTER_INIT + o;
  r->SCL_AUTOMATIC_MODE_CONTROL = d12::mmSCL_AUTOMATIC_MODE_CONTROL + o;
  r->SCL_UPDATE = d12::mmSCL_UPDATE + o;
  r->DENORM_CONTROL = d12::mmDENORM_CONTROL + o;
  r->OUT_ROUND_CONTROL = d12::mmOUT_ROUND_CONTROL + o;
  r->DCP_SPATIAL_DITHER_CNTL = d12::mmDCP_SPATIAL_DITHER_CNTL + o;
  r->OUT_CLAMP_CONTROL_R_CR = d12::mmOUT_CLAMP_CONTROL_R_CR + o;
  r->OUT_CLAMP_CONTROL_G_Y = d12::mmOUT_CLAMP_CONTROL_G_Y + o;
  r->OUT_CLAMP_CONTROL_B_CB = d12::mmOUT_CLAMP_CONTROL_B_CB + o;
  r->GAMUT_REMAP_CONTROL = d12::mmGAMUT_REMAP_CONTROL + o;
  r->OUTPUT_CSC_CONTROL = d12::mmOUTPUT_CSC_CONTROL + o;
  for (u32 i = 0; i < 6; ++i) {
    r->GAMUT_REMAP_COEF[i] = d12::mmGAMUT_REMAP_C11_C12 + i + o;
    r->OUTPUT_CSC_COEF[i] = d12::mmOUTPUT_CSC_C11_C12 + i + o;
  }
  r->REGAMMA_CONTROL = d12::mmREGAMMA_CONTROL + o;
  r->REGAMMA_LUT_INDEX = d12::mmREGAMMA_LUT_INDEX + o;
  r->REGAMMA_LUT_DATA = d12::mmREGAMMA_LUT_DATA + o;
  r->REGAMMA_LUT_WRITE_EN_MASK = d12::mmREGAMMA_LUT_WRITE_EN_MASK + o;
  r->REGAMMA_CNTLA_START_CNTL = d12::mmREGAMMA_CNTLA_START_CNTL + o;
  r->REGAMMA_CNTLA_SLOPE_CNTL = d12::mmREGAMMA_CNTLA_SLOPE_CNTL + o;
  r->REGAMMA_CNTLA_END_CNTL1 = d12::mmREGAMMA_CNTLA_END_CNTL1 + o;
  r->REGAMMA_CNTLA_END_CNTL2 = d12::mmREGAMMA_CNTLA_END_CNTL2 + o;
  for (u32 i = 0; i < 8; ++i) r->REGAMMA_CNTLA_REGION[i] = d12::mmREGAMMA_CNTLA_REGION_0_1 + i + o;
}

}  // namespace

bool dce_transform_get_registers(dce_version version, u32 inst, dce_transform_registers* regs) {
  bool ok;
  const xfm_layout l = layout_of(version, &ok);
  // Tested before anything is written, so a failed call leaves *regs as it was, and before inst
  // indexes an offset table: pipe 5 is the last one accepted.
  if (!ok || inst >= 6) return false;
  *regs = {};
  switch (l) {
    case xfm_layout::dce6: {
      // DCE 6 uses the DCE 8 pipe offsets, even for the registers whose base comes from the DCE 6
      // header.
      const u32 o = d8::CRTC_OFFSETS[inst];
      // Has to run first: the lines below move, add or clear what differs from the shared layout.
      fill_dce8_layout(regs, o);
      regs->LB_MEMORY_CTRL = d6::mmLB_MEMORY_CTRL + o;
      regs->LB_MEMORY_SIZE = d6::mmLB_MEMORY_SIZE + o;
      // The scaler is switched through SCL_SCALER_ENABLE instead, matching dce6_fields, where
      // SCL_MODE is zero and SCL_SCALE_EN is filled.
      regs->SCL_MODE = 0;
      regs->SCL_SCALER_ENABLE = d6::mmSCL_SCALER_ENABLE + o;
      regs->SCL_CONTROL = 0;
      regs->SCL_BYPASS_CONTROL = 0;
      // OUT_CLAMP_MIN and OUT_CLAMP_MAX keep their masks in kMask6, so for the clamp it is the 0
      // address that marks the registers as missing.
      regs->OUT_CLAMP_CONTROL_R_CR = 0;
      regs->OUT_CLAMP_CONTROL_G_Y = 0;
      regs->OUT_CLAMP_CONTROL_B_CB = 0;
      break;
    }
    case xfm_layout::dce8: fill_dce8_layout(regs, d8::CRTC_OFFSETS[inst]); break;
    case xfm_layout::dce10: {
      // The base addresses are those of DCE 8, but the pipe offsets come from the DCE 10 table,
      // which DCE 11 and 11.2 use as well.
      const u32 o = d10::CRTC_OFFSETS[inst];
      fill_dce8_layout(regs, o);
      regs->DCFE_MEM_PWR_STATUS = d10::mmDCFE_MEM_PWR_STATUS + o;
      break;
    }
    case xfm_layout::dce11:
    // DCE 11 and 11.2 have the same addresses; they differ in the LB_MEMORY_SIZE field, which the
    // shift and mask getters tell apart.
    case xfm_layout::dce112: {
      const u32 o = d10::CRTC_OFFSETS[inst];
      fill_dce8_layout(regs, o);
      // Both power registers move here, whereas DCE 10 keeps the shared control address and adds
      // just the status.
      regs->DCFE_MEM_PWR_CTRL = d10::DCE11_mmDCFE_MEM_PWR_CTRL + o;
      regs->DCFE_MEM_PWR_STATUS = d10::DCE11_mmDCFE_MEM_PWR_STATUS + o;
      break;
    }
    case xfm_layout::dce12: fill_dce12_layout(regs, d12::CRTC_OFFSETS[inst]); break;
  }
  return true;
}

// Returns a constant record shared by all pipes, or null for an unknown version. The cases must
// pair up with those of dce_transform_get_mask, or a field would get its position from one layout
// and its mask from another.
const dce_transform_shift* dce_transform_get_shift(dce_version version) {
  bool ok;
  const xfm_layout l = layout_of(version, &ok);
  if (!ok) return nullptr;
  switch (l) {
    case xfm_layout::dce6: return &kShift6;
    case xfm_layout::dce8: return &kShift8;
    case xfm_layout::dce10:
    case xfm_layout::dce11: return &kShift10;
    case xfm_layout::dce112: return &kShift112;
    case xfm_layout::dce12: return &kShift12;
  }
  // All six layouts return above; this gives the function a value on the path a compiler must
  // still allow for after the switch.
  return nullptr;
}

// Follows the same path as dce_transform_get_shift: DCE_VERSION_11_22, for example, becomes dce112
// and yields kMask112 with the 13-bit LB_MEMORY_SIZE. An unknown version gives null, so callers
// check before use.
const dce_transform_mask* dce_transform_get_mask(dce_version version) {
  bool ok;
  const xfm_layout l = layout_of(version, &ok);
  if (!ok) return nullptr;
  switch (l) {
    case xfm_layout::dce6: return &kMask6;
    case xfm_layout::dce8: return &kMask8;
    case xfm_layout::dce10:
    case xfm_layout::dce11: return &kMask10;
    case xfm_layout::dce112: return &kMask112;
    case xfm_layout::dce12: return &kMask12;
  }
  return nullptr;
}

}  // namespace orv
