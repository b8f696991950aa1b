// The DCE input pixel processor: the hardware cursor, the graphics
// prescale, the legacy input gamma LUT and the fixed degamma.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_ipp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// The register macros expand to a variable called ipp_dce, so a method that uses them must have
// its dce_ipp pointer under that name.
#define CTX ipp_dce->base.ctx
#define REG(r) ipp_dce->regs->r
#define SH(f) ipp_dce->ipp_shift->f
#define MK(f) ipp_dce->ipp_mask->f
#define F DCE_F

namespace {

// LUT data format of each channel: 3 (the 16-bit sequential entries).
constexpr u32 LUT_DATA_FORMAT = 3;

// The graphics plane and both cursors get the same setting: 1 for the hardware sRGB curve and 0
// for any other mode. A mode beyond the sRGB one warns and is then programmed as 0.
void program_degamma(dce_ipp* ipp_dce, ipp_degamma_mode mode) {
  if (mode > IPP_DEGAMMA_MODE_HW_sRGB) WARN_ON_ONCE(true);
  const u32 m = mode == IPP_DEGAMMA_MODE_HW_sRGB ? 1u : 0u;
  DCE_SET(DEGAMMA_CONTROL, 0, F(GRPH_DEGAMMA_MODE, m), F(CURSOR_DEGAMMA_MODE, m), F(CURSOR2_DEGAMMA_MODE, m));
}

}  // namespace

void dce_ipp_cursor_set_position(input_pixel_processor* ipp, const dc_cursor_position* position,
                                 const dc_cursor_mi_param*) {
  dce_ipp* ipp_dce = TO_DCE_IPP(ipp);
  // The update lock brackets the enable, position and hot spot writes so that they take effect as
  // one change. A return between here and the unlock would leave the cursor registers locked.
  DCE_UPDATE(CUR_UPDATE, F(CURSOR_UPDATE_LOCK, 1));
  DCE_UPDATE(CUR_CONTROL, F(CURSOR_EN, position->enable ? 1 : 0));
  DCE_SET(CUR_POSITION, 0, F(CURSOR_X_POSITION, position->x), F(CURSOR_Y_POSITION, position->y));
  DCE_SET(CUR_HOT_SPOT, 0, F(CURSOR_HOT_SPOT_X, position->x_hotspot), F(CURSOR_HOT_SPOT_Y, position->y_hotspot));
  DCE_UPDATE(CUR_UPDATE, F(CURSOR_UPDATE_LOCK, 0));
}

// Programs format, size and surface address under the same lock as the position update. It leaves
// the enable bit alone; that one belongs to dce_ipp_cursor_set_position.
void dce_ipp_cursor_set_attributes(input_pixel_processor* ipp, const dc_cursor_attributes* attributes) {
  dce_ipp* ipp_dce = TO_DCE_IPP(ipp);
  DCE_UPDATE(CUR_UPDATE, F(CURSOR_UPDATE_LOCK, 1));

  u32 mode = 0;
  // The four known formats are written to the mode field by their enum value. Another value breaks
  // into the debug path and goes on with mode 0, so the lock is still released at the end.
  switch (attributes->color_format) {
    case CURSOR_MODE_MONO:
    case CURSOR_MODE_COLOR_1BIT_AND:
    case CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA:
    case CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA: mode = attributes->color_format; break;
    default: DCE_BREAK(); break;
  }
  // Bit 0 of the flags asks for the doubled cursor and bit 1 for the inverse transparency clamp;
  // flags of 2 give magnify 0 and clamp 1.
  DCE_UPDATE(CUR_CONTROL, F(CURSOR_MODE, mode), F(CURSOR_2X_MAGNIFY, attributes->attribute_flags & 1),
             F(CUR_INV_TRANS_CLAMP, (attributes->attribute_flags >> 1) & 1));

  // A monochrome cursor takes its two colours from registers, here black and white. The other
  // formats leave these registers as they were.
  if (attributes->color_format == CURSOR_MODE_MONO) {
    DCE_SET(CUR_COLOR1, 0, F(CUR_COLOR_BLUE, 0), F(CUR_COLOR_GREEN, 0), F(CUR_COLOR_RED, 0));
    DCE_SET(CUR_COLOR2, 0, F(CUR_COLOR_BLUE, 0xFF), F(CUR_COLOR_GREEN, 0xFF), F(CUR_COLOR_RED, 0xFF));
  }

  // The hardware takes the size minus one, so 64 by 64 is written as 63 and 63. Both dimensions
  // must be at least 1, as 0 would wrap around.
  DCE_SET(CUR_SIZE, 0, F(CURSOR_WIDTH, attributes->width - 1), F(CURSOR_HEIGHT, attributes->height - 1));
  // The 64-bit address is split over two registers: 0x123456000 gives 0x1 in the high one and
  // 0x23456000 in the low one.
  DCE_SET(CUR_SURFACE_ADDRESS_HIGH, 0, F(CURSOR_SURFACE_ADDRESS_HIGH, static_cast<u32>(attributes->address >> 32)));
  DCE_SET(CUR_SURFACE_ADDRESS, 0, F(CURSOR_SURFACE_ADDRESS, static_cast<u32>(attributes->address)));

  DCE_UPDATE(CUR_UPDATE, F(CURSOR_UPDATE_LOCK, 0));
}

// Applies one scale and bias to the three colour channels. The prescale is bypassed first, so that
// no pixel is scaled with a half-written set of values, and it stays bypassed when the mode asks
// for that.
void dce_ipp_program_prescale(input_pixel_processor* ipp, const ipp_prescale_params* params) {
  dce_ipp* ipp_dce = TO_DCE_IPP(ipp);
  DCE_UPDATE(PRESCALE_GRPH_CONTROL, F(GRPH_PRESCALE_BYPASS, 1));
  DCE_SET(PRESCALE_VALUES_GRPH_R, 0, F(GRPH_PRESCALE_SCALE, params->scale), F(GRPH_PRESCALE_BIAS, params->bias));
  DCE_SET(PRESCALE_VALUES_GRPH_G, 0, F(GRPH_PRESCALE_SCALE, params->scale), F(GRPH_PRESCALE_BIAS, params->bias));
  DCE_SET(PRESCALE_VALUES_GRPH_B, 0, F(GRPH_PRESCALE_SCALE, params->scale), F(GRPH_PRESCALE_BIAS, params->bias));
  if (params->mode != IPP_PRESCALE_MODE_BYPASS) {
    DCE_UPDATE(PRESCALE_GRPH_CONTROL, F(GRPH_PRESCALE_BYPASS, 0));
    // The legacy LUT is bypassed while the prescale is in use.
    DCE_UPDATE(INPUT_GAMMA_CONTROL, F(GRPH_INPUT_GAMMA_MODE, 1));
  }
}

// Loads the ramp into the legacy LUT and then makes the LUT the active stage. This is the
// counterpart of dce_ipp_program_prescale: each of the two turns the other stage off, so the later
// call wins.
void dce_ipp_program_input_lut(input_pixel_processor* ipp, const dc_gamma* gamma) {
  dce_ipp* ipp_dce = TO_DCE_IPP(ipp);
  // The LUT memory must be kept powered while it is written; the override is taken back after the
  // last entry.
  DCE_SET(DCFE_MEM_PWR_CTRL, 0, F(DCP_LUT_MEM_PWR_DIS, 1));
  // 7 sets three bits, one for each colour channel, so that the entries below reach red, green and
  // blue alike.
  DCE_SET(DC_LUT_WRITE_EN_MASK, 0, F(DC_LUT_WRITE_EN_MASK, 7));
  DCE_UPDATE(DC_LUT_RW_MODE, F(DC_LUT_RW_MODE, 0));
  DCE_SET(DC_LUT_CONTROL, 0, F(DC_LUT_DATA_R_FORMAT, LUT_DATA_FORMAT), F(DC_LUT_DATA_G_FORMAT, LUT_DATA_FORMAT),
          F(DC_LUT_DATA_B_FORMAT, LUT_DATA_FORMAT));
  // The index is set once. The loop then relies on the sequential data register moving on by
  // itself, so the write order below must not change.
  DCE_SET(DC_LUT_RW_INDEX, 0, F(DC_LUT_RW_INDEX, 0));

  // The entry count comes with the ramp; the record holds no more.
  const u32 entries = gamma->num_entries < static_cast<u32>(GAMMA_MAX_ENTRIES) ? gamma->num_entries
                                                                              : static_cast<u32>(GAMMA_MAX_ENTRIES);
  // An entry is three writes in the order red, green, blue, each rounded from fixed point to an
  // integer. A full ramp thus takes three times its entry count in writes, and a ramp of 0 entries
  // writes none and leaves the old contents.
  for (u32 i = 0; i < entries; ++i) {
    DCE_SET(DC_LUT_SEQ_COLOR, 0, F(DC_LUT_SEQ_COLOR, dc_fixpt_round(gamma->entries.red[i])));
    DCE_SET(DC_LUT_SEQ_COLOR, 0, F(DC_LUT_SEQ_COLOR, dc_fixpt_round(gamma->entries.green[i])));
    DCE_SET(DC_LUT_SEQ_COLOR, 0, F(DC_LUT_SEQ_COLOR, dc_fixpt_round(gamma->entries.blue[i])));
  }

  DCE_SET(DCFE_MEM_PWR_CTRL, 0, F(DCP_LUT_MEM_PWR_DIS, 0));
  // The switch comes after the load, so the LUT does not become active with a partly written ramp.
  DCE_UPDATE(PRESCALE_GRPH_CONTROL, F(GRPH_PRESCALE_BYPASS, 1));
  DCE_UPDATE(INPUT_GAMMA_CONTROL, F(GRPH_INPUT_GAMMA_MODE, 0));
}

void dce_ipp_set_degamma(input_pixel_processor* ipp, ipp_degamma_mode mode) { program_degamma(TO_DCE_IPP(ipp), mode); }

// DCE 6 has no second cursor; its table leaves that field out.
void dce60_ipp_set_degamma(input_pixel_processor* ipp, ipp_degamma_mode mode) {
  // The value for the second cursor is still passed, but the DCE 6 mask for that field is 0, so it
  // adds no bits to the register.
  program_degamma(TO_DCE_IPP(ipp), mode);
}

namespace {

constexpr ipp_funcs dce_ipp_funcs = {
    .ipp_cursor_set_position = dce_ipp_cursor_set_position,
    .ipp_cursor_set_attributes = dce_ipp_cursor_set_attributes,
    .ipp_program_prescale = dce_ipp_program_prescale,
    .ipp_program_input_lut = dce_ipp_program_input_lut,
    .ipp_set_degamma = dce_ipp_set_degamma,
};

// Differs from the table above in the degamma entry alone.
constexpr ipp_funcs dce60_ipp_funcs = {
    .ipp_cursor_set_position = dce_ipp_cursor_set_position,
    .ipp_cursor_set_attributes = dce_ipp_cursor_set_attributes,
    .ipp_program_prescale = dce_ipp_program_prescale,
    .ipp_program_input_lut = dce_ipp_program_input_lut,
    .ipp_set_degamma = dce60_ipp_set_degamma,
};

// Keeps the pointers and copies none of the records, so they must live as long as the processor
// does.
void construct_common(dce_ipp* ipp_dce, dc_context* ctx, u32 inst, const dce_ipp_registers* regs,
                      const dce_ipp_shift* ipp_shift, const dce_ipp_mask* ipp_mask) {
  ipp_dce->base.ctx = ctx;
  ipp_dce->base.inst = inst;
  ipp_dce->regs = regs;
  ipp_dce->ipp_shift = ipp_shift;
  ipp_dce->ipp_mask = ipp_mask;
}

}  // namespace

// Touches no hardware; the operations can be called through base.funcs once it returns.
void dce_ipp_construct(dce_ipp* ipp_dce, dc_context* ctx, u32 inst, const dce_ipp_registers* regs,
                       const dce_ipp_shift* ipp_shift, const dce_ipp_mask* ipp_mask) {
  construct_common(ipp_dce, ctx, inst, regs, ipp_shift, ipp_mask);
  ipp_dce->base.funcs = &dce_ipp_funcs;
}

void dce60_ipp_construct(dce_ipp* ipp_dce, dc_context* ctx, u32 inst, const dce_ipp_registers* regs,
                         const dce_ipp_shift* ipp_shift, const dce_ipp_mask* ipp_mask) {
  construct_common(ipp_dce, ctx, inst, regs, ipp_shift, ipp_mask);
  ipp_dce->base.funcs = &dce60_ipp_funcs;
}

// ---------------------------------------------------------------------------
// Register, shift and mask records per generation.
// ---------------------------------------------------------------------------

namespace {

namespace d8 = regs::dce8;
namespace d10 = regs::dce10;
namespace d12 = regs::dce12;

// Builds one designated initializer from a field name. The same field list generates the struct
// members, so the initializers come in declaration order, as C++ requires, and a field added to
// the list needs a matching DCE 8 constant.
#define IPP_SHIFT(name) .name = static_cast<u8>(d8::name##__SHIFT)
#define IPP_MASK(name) .name = d8::name##_MASK

// The DCE 8 bit positions serve every generation that this code supports; what differs between
// generations is the addresses and, on DCE 6, one mask.
constexpr dce_ipp_shift kShift = {
#define X(name) IPP_SHIFT(name),
    DCE_IPP_FIELDS(X)
#undef X
};

constexpr dce_ipp_mask kMask = {
#define X(name) IPP_MASK(name),
    DCE_IPP_FIELDS(X)
#undef X
};

// DCE 6: no second cursor.
constexpr dce_ipp_mask mask6() {
  // Clearing the mask while keeping the shift lets DCE 6 share the shift record and the degamma
  // code.
  dce_ipp_mask m = kMask;
  m.CURSOR2_DEGAMMA_MODE = 0;
  return m;
}
constexpr dce_ipp_mask kMask6 = mask6();

#undef IPP_SHIFT
#undef IPP_MASK

}  // namespace

// Fills in the addresses for one pipe. A pipe number of 6 or more, or an unsupported version,
// returns false and leaves the record untouched.
bool dce_ipp_get_registers(dce_version version, u32 inst, dce_ipp_registers* r) {
  if (inst >= 6) return false;
  u32 o = 0;
  u32 mem_pwr = 0;
  switch (version) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4:
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: o = d8::CRTC_OFFSETS[inst]; break;  // no display-plane memory power
    case DCE_VERSION_10_0:
      o = d10::CRTC_OFFSETS[inst];
      // DCE 10 takes this address from the DCE 8 header but adds its own pipe offset, while DCE 11
      // has a separate base address for the register.
      mem_pwr = d8::mmDCFE_MEM_PWR_CTRL + o;
      break;
    case DCE_VERSION_11_0:
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22:
      o = d10::CRTC_OFFSETS[inst];
      mem_pwr = d10::DCE11_mmDCFE_MEM_PWR_CTRL + o;
      break;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1:
      // DCE 12 has the whole block at its own display-plane addresses,
      // with the DCE 11 fields.
      o = d12::CRTC_OFFSETS[inst];
      // This branch fills the whole record and returns, because the shared assignments after the
      // switch would overwrite it with DCE 8 based addresses.
      r->CUR_UPDATE = d12::mmDCP0_CUR_UPDATE + o;
      r->CUR_CONTROL = d12::mmDCP0_CUR_CONTROL + o;
      r->CUR_POSITION = d12::mmDCP0_CUR_POSITION + o;
      r->CUR_HOT_SPOT = d12::mmDCP0_CUR_HOT_SPOT + o;
      r->CUR_COLOR1 = d12::mmDCP0_CUR_COLOR1 + o;
      r->CUR_COLOR2 = d12::mmDCP0_CUR_COLOR2 + o;
      r->CUR_SIZE = d12::mmDCP0_CUR_SIZE + o;
      r->CUR_SURFACE_ADDRESS_HIGH = d12::mmDCP0_CUR_SURFACE_ADDRESS_HIGH + o;
      r->CUR_SURFACE_ADDRESS = d12::mmDCP0_CUR_SURFACE_ADDRESS + o;
      r->PRESCALE_GRPH_CONTROL = d12::mmDCP0_PRESCALE_GRPH_CONTROL + o;
      r->PRESCALE_VALUES_GRPH_R = d12::mmDCP0_PRESCALE_VALUES_GRPH_R + o;
      r->PRESCALE_VALUES_GRPH_G = d12::mmDCP0_PRESCALE_VALUES_GRPH_G + o;
      r->PRESCALE_VALUES_GRPH_B = d12::mmDCP0_PRESCALE_VALUES_GRPH_B + o;
      r->INPUT_GAMMA_CONTROL = d12::mmDCP0_INPUT_GAMMA_CONTROL + o;
      r->DCFE_MEM_PWR_CTRL = d12::mmDCFE_MEM_PWR_CTRL + o;
      r->DC_LUT_WRITE_EN_MASK = d12::mmDCP0_DC_LUT_WRITE_EN_MASK + o;
      r->DC_LUT_RW_MODE = d12::mmDCP0_DC_LUT_RW_MODE + o;
      r->DC_LUT_CONTROL = d12::mmDCP0_DC_LUT_CONTROL + o;
      r->DC_LUT_RW_INDEX = d12::mmDCP0_DC_LUT_RW_INDEX + o;
      r->DC_LUT_SEQ_COLOR = d12::mmDCP0_DC_LUT_SEQ_COLOR + o;
      r->DEGAMMA_CONTROL = d12::mmDCP0_DEGAMMA_CONTROL + o;
      return true;
    default: return false;
  }
  // The remaining generations share the DCE 8 base addresses and differ in the pipe offset chosen
  // above.
  r->CUR_UPDATE = d8::mmCUR_UPDATE + o;
  r->CUR_CONTROL = d8::mmCUR_CONTROL + o;
  r->CUR_POSITION = d8::mmCUR_POSITION + o;
  r->CUR_HOT_SPOT = d8::mmCUR_HOT_SPOT + o;
  r->CUR_COLOR1 = d8::mmCUR_COLOR1 + o;
  r->CUR_COLOR2 = d8::mmCUR_COLOR2 + o;
  r->CUR_SIZE = d8::mmCUR_SIZE + o;
  r->CUR_SURFACE_ADDRESS_HIGH = d8::mmCUR_SURFACE_ADDRESS_HIGH + o;
  r->CUR_SURFACE_ADDRESS = d8::mmCUR_SURFACE_ADDRESS + o;
  r->PRESCALE_GRPH_CONTROL = d8::mmPRESCALE_GRPH_CONTROL + o;
  r->PRESCALE_VALUES_GRPH_R = d8::mmPRESCALE_VALUES_GRPH_R + o;
  r->PRESCALE_VALUES_GRPH_G = d8::mmPRESCALE_VALUES_GRPH_G + o;
  r->PRESCALE_VALUES_GRPH_B = d8::mmPRESCALE_VALUES_GRPH_B + o;
  r->INPUT_GAMMA_CONTROL = d8::mmINPUT_GAMMA_CONTROL + o;
  // Stays 0 on DCE 6 and 8, which have no such register.
  r->DCFE_MEM_PWR_CTRL = mem_pwr;
  r->DC_LUT_WRITE_EN_MASK = d8::mmDC_LUT_WRITE_EN_MASK + o;
  r->DC_LUT_RW_MODE = d8::mmDC_LUT_RW_MODE + o;
  r->DC_LUT_CONTROL = d8::mmDC_LUT_CONTROL + o;
  r->DC_LUT_RW_INDEX = d8::mmDC_LUT_RW_INDEX + o;
  r->DC_LUT_SEQ_COLOR = d8::mmDC_LUT_SEQ_COLOR + o;
  r->DEGAMMA_CONTROL = d8::mmDEGAMMA_CONTROL + o;
  return true;
}

namespace {

// DCE 12 keeps the DCE 11 fields.
bool common_fields(dce_version version) {
  // The range test depends on the order of the enum values from 8.0 to 11.22. A version inserted
  // between them is accepted here without further change, so dce_ipp_get_registers has to know it
  // as well.
  return (version >= DCE_VERSION_8_0 && version <= DCE_VERSION_11_22) || version == DCE_VERSION_12_0 ||
         version == DCE_VERSION_12_1;
}

}  // namespace

// DCE 6 shares this record with the later generations, unlike the masks. An unsupported version
// gives null.
const dce_ipp_shift* dce_ipp_get_shift(dce_version version) {
  return (version >= DCE_VERSION_6_0 && version <= DCE_VERSION_6_4) || common_fields(version) ? &kShift : nullptr;
}

const dce_ipp_mask* dce_ipp_get_mask(dce_version version) {
  if (version >= DCE_VERSION_6_0 && version <= DCE_VERSION_6_4) return &kMask6;
  return common_fields(version) ? &kMask : nullptr;
}

}  // namespace orv
