// The DCE input pixel processor of DCE 6 to 11.2: its register, shift and
// mask records (handed in by the resource pool), the object and its
// constructors.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"

namespace orv {

// Register addresses of one pipe by role; 0 where the generation lacks it.
struct dce_ipp_registers {
  u32 CUR_UPDATE;
  u32 CUR_CONTROL;
  u32 CUR_POSITION;
  u32 CUR_HOT_SPOT;
  u32 CUR_COLOR1;
  u32 CUR_COLOR2;
  u32 CUR_SIZE;
  // Holds the upper 32 bits of the cursor surface address; the next register holds the lower 32.
  u32 CUR_SURFACE_ADDRESS_HIGH;
  u32 CUR_SURFACE_ADDRESS;
  u32 PRESCALE_GRPH_CONTROL;
  u32 PRESCALE_VALUES_GRPH_R;
  u32 PRESCALE_VALUES_GRPH_G;
  u32 PRESCALE_VALUES_GRPH_B;
  u32 INPUT_GAMMA_CONTROL;
  // Powers the LUT memory during a load; 0 on DCE 6 and 8.
  u32 DCFE_MEM_PWR_CTRL;
  u32 DC_LUT_WRITE_EN_MASK;
  u32 DC_LUT_RW_MODE;
  u32 DC_LUT_CONTROL;
  u32 DC_LUT_RW_INDEX;
  // Takes the LUT entries one colour at a time, in the order red, green, blue.
  u32 DC_LUT_SEQ_COLOR;
  u32 DEGAMMA_CONTROL;
};

// The single list of fields. It generates the members of both records below and their initializers
// in the source file, so a field is added here once and the records cannot get out of step.
#define DCE_IPP_FIELDS(X)      \
  X(CURSOR_UPDATE_LOCK)        \
  X(CURSOR_EN)                 \
  X(CURSOR_MODE)               \
  X(CURSOR_2X_MAGNIFY)         \
  X(CUR_INV_TRANS_CLAMP)       \
  X(CURSOR_X_POSITION)         \
  X(CURSOR_Y_POSITION)         \
  X(CURSOR_HOT_SPOT_X)         \
  X(CURSOR_HOT_SPOT_Y)         \
  X(CUR_COLOR_RED)             \
  X(CUR_COLOR_GREEN)           \
  X(CUR_COLOR_BLUE)            \
  X(CURSOR_WIDTH)              \
  X(CURSOR_HEIGHT)             \
  X(CURSOR_SURFACE_ADDRESS_HIGH) \
  X(CURSOR_SURFACE_ADDRESS)    \
  X(GRPH_PRESCALE_BYPASS)      \
  X(GRPH_PRESCALE_SCALE)       \
  X(GRPH_PRESCALE_BIAS)        \
  X(GRPH_INPUT_GAMMA_MODE)     \
  X(DCP_LUT_MEM_PWR_DIS)       \
  X(DC_LUT_WRITE_EN_MASK)      \
  X(DC_LUT_RW_MODE)            \
  X(DC_LUT_DATA_R_FORMAT)      \
  X(DC_LUT_DATA_G_FORMAT)      \
  X(DC_LUT_DATA_B_FORMAT)      \
  X(DC_LUT_RW_INDEX)           \
  X(DC_LUT_SEQ_COLOR)          \
  X(GRPH_DEGAMMA_MODE)         \
  X(CURSOR_DEGAMMA_MODE)       \
  X(CURSOR2_DEGAMMA_MODE)

// A shift fits in a byte, whereas a mask needs the full register width.
#define DCE_IPP_SHIFT_MEMBER(f) u8 f;
#define DCE_IPP_MASK_MEMBER(f) u32 f;
struct dce_ipp_shift {
  DCE_IPP_FIELDS(DCE_IPP_SHIFT_MEMBER)
};
struct dce_ipp_mask {
  DCE_IPP_FIELDS(DCE_IPP_MASK_MEMBER)
};
#undef DCE_IPP_SHIFT_MEMBER
#undef DCE_IPP_MASK_MEMBER

// The base must stay the first member, because TO_DCE_IPP turns a pointer to the base into a
// pointer to the whole object by a plain cast.
struct dce_ipp {
  input_pixel_processor base;
  const dce_ipp_registers* regs;
  const dce_ipp_shift* ipp_shift;
  const dce_ipp_mask* ipp_mask;
};

// Valid for a processor that is embedded in a dce_ipp; there is no check of the type.
inline dce_ipp* TO_DCE_IPP(input_pixel_processor* ipp) { return reinterpret_cast<dce_ipp*>(ipp); }

// The caller provides the storage and keeps the three records alive, since the object stores
// pointers to them.
void dce_ipp_construct(dce_ipp* ipp_dce, dc_context* ctx, u32 inst, const dce_ipp_registers* regs,
                       const dce_ipp_shift* ipp_shift, const dce_ipp_mask* ipp_mask);
// Sets the same state but installs the DCE 6 operation table; it belongs with the DCE 6 mask
// record, which blanks the second cursor's degamma field.
void dce60_ipp_construct(dce_ipp* ipp_dce, dc_context* ctx, u32 inst, const dce_ipp_registers* regs,
                         const dce_ipp_shift* ipp_shift, const dce_ipp_mask* ipp_mask);

// The last parameter is there for the common operation signature and is not read.
void dce_ipp_cursor_set_position(input_pixel_processor* ipp, const dc_cursor_position* position,
                                 const dc_cursor_mi_param* param);
void dce_ipp_cursor_set_attributes(input_pixel_processor* ipp, const dc_cursor_attributes* attributes);
// Turning the prescale on takes the input LUT out of use, and loading the LUT does the reverse.
void dce_ipp_program_prescale(input_pixel_processor* ipp, const ipp_prescale_params* params);
void dce_ipp_program_input_lut(input_pixel_processor* ipp, const dc_gamma* gamma);
void dce_ipp_set_degamma(input_pixel_processor* ipp, ipp_degamma_mode mode);
void dce60_ipp_set_degamma(input_pixel_processor* ipp, ipp_degamma_mode mode);

// The records of a generation (DCE 6.x, 8.x, 10, 11, 11.2; pipes 0 to 5);
// false and none for another generation or pipe.
bool dce_ipp_get_registers(dce_version version, u32 inst, dce_ipp_registers* regs);
const dce_ipp_shift* dce_ipp_get_shift(dce_version version);
// DCE 6 gets a record of its own here. Ask for registers, shift and mask with the same version so
// that they match.
const dce_ipp_mask* dce_ipp_get_mask(dce_version version);

}  // namespace orv
