// DCN 2.0 display clock generator.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// Drives the display clock generator: it derives each pipe's DPP clock from the reference clock,
// asks a timing generator to add or drop a pixel, and sets the FIFO error-detect override.
// dccg2_create ties a zeroed object to the function table and to caller-supplied register, shift
// and mask records, which the two init functions can fill. The methods are published through that
// table and find their registers through the macros below, which expect a local named dccg_dcn.
// The object also remembers the DPP clock last requested for each pipe.
#define CTX dccg_dcn->base.ctx
#define REG(reg) dccg_dcn->regs->reg
#define FN(reg, field) dccg_dcn->dccg_shift->field, dccg_dcn->dccg_mask->field

namespace {

constexpr u32 kDtoModulo = 0xFF;

// Per-pipe register and enable field, by pipe index.
u32 dto_param_reg(const dccg_registers* r, int inst) {
  const u32 regs[DCCG_MAX_PIPES] = {r->DPPCLK0_DTO_PARAM, r->DPPCLK1_DTO_PARAM, r->DPPCLK2_DTO_PARAM,
                                    r->DPPCLK3_DTO_PARAM, r->DPPCLK4_DTO_PARAM, r->DPPCLK5_DTO_PARAM};
  // There is no range check here: inst must lie in 0 to DCCG_MAX_PIPES - 1, which
  // dccg2_update_dpp_dto makes sure of before it calls.
  return regs[inst];
}
// The enable bits of all pipes sit in the one register DPPCLK_DTO_CTRL, so here the field varies
// with the pipe, while dto_param_reg varies the register.
dc_reg_field dto_enable_field(const dcn_dccg* d, int inst) {
  const dc_reg_field f[DCCG_MAX_PIPES] = {
      {d->dccg_shift->DPPCLK0_DTO_ENABLE, d->dccg_mask->DPPCLK0_DTO_ENABLE},
      {d->dccg_shift->DPPCLK1_DTO_ENABLE, d->dccg_mask->DPPCLK1_DTO_ENABLE},
      {d->dccg_shift->DPPCLK2_DTO_ENABLE, d->dccg_mask->DPPCLK2_DTO_ENABLE},
      {d->dccg_shift->DPPCLK3_DTO_ENABLE, d->dccg_mask->DPPCLK3_DTO_ENABLE},
      {d->dccg_shift->DPPCLK4_DTO_ENABLE, d->dccg_mask->DPPCLK4_DTO_ENABLE},
      {d->dccg_shift->DPPCLK5_DTO_ENABLE, d->dccg_mask->DPPCLK5_DTO_ENABLE}};
  return f[inst];
}
u32 pixel_rate_reg(const dccg_registers* r, u32 otg) {
  const u32 regs[DCCG_MAX_PIPES] = {r->OTG0_PIXEL_RATE_CNTL, r->OTG1_PIXEL_RATE_CNTL, r->OTG2_PIXEL_RATE_CNTL,
                                    r->OTG3_PIXEL_RATE_CNTL, r->OTG4_PIXEL_RATE_CNTL, r->OTG5_PIXEL_RATE_CNTL};
  return regs[otg];
}

}  // namespace

// Clears the record first because the list below fills only the DCN 2.0 members; the others must
// read 0. Each address is formed from seg2 and the register's offset.
void dcn20_dccg_regs_init(dccg_registers* regs, u32 seg2) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::dccg_reg(seg2, off);
  ORV_DCN20_DCCG_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_dccg_shift_mask_init(dccg_shift* shift, dccg_mask* mask) {
  *shift = {};
  *mask = {};
// One list entry fills both the shift and the mask of a field, so the two records cannot get out
// of step.
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_DCCG_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

void dccg2_update_dpp_dto(dccg* dccg, int dpp_inst, int req_dppclk) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  // The pipe index comes from the sequencer; one past the pipes would
  // reach another block's registers.
  if (WARN_ON_ONCE(dpp_inst < 0 || dpp_inst >= DCCG_MAX_PIPES)) return;
  const dc_reg_field en = dto_enable_field(dccg_dcn, dpp_inst);
  // A zero reference or a zero request turns the pipe's DTO off instead; this also keeps the
  // division below from dividing by zero.
  if (dccg->ref_dppclk && req_dppclk) {
    const int ref_dppclk = dccg->ref_dppclk;
    const u32 modulo = kDtoModulo;
    // Rounded up, so the pipe never runs slower than it asked.
    u32 phase = static_cast<u32>((static_cast<u64>(kDtoModulo) * static_cast<u32>(req_dppclk) +
                                  static_cast<u32>(ref_dppclk) - 1) /
                                 static_cast<u32>(ref_dppclk));
    // A request equal to the reference gives exactly 255; a larger one would need a ratio above 1,
    // so it is reported once and held at full rate.
    if (phase > kDtoModulo) {
      WARN_ON_ONCE(true);
      phase = kDtoModulo;
    }
    // Phase and modulo go in before the enable bit, so a DTO that was off starts with the new
    // ratio. The pipe 0 field layout serves every pipe's parameter register.
    generic_reg_set_ex(CTX, dto_param_reg(dccg_dcn->regs, dpp_inst), 0, 2, FN(DPPCLK0_DTO_PARAM, DPPCLK0_DTO_PHASE),
                       phase, FN(DPPCLK0_DTO_PARAM, DPPCLK0_DTO_MODULO), modulo);
    generic_reg_update_ex(CTX, REG(DPPCLK_DTO_CTRL), 1, DC_FIELD(en), 1u);
  } else {
    generic_reg_update_ex(CTX, REG(DPPCLK_DTO_CTRL), 1, DC_FIELD(en), 0u);
  }
  // Recorded on both paths, so a request of 0 is remembered as well; a rejected pipe index returns
  // before this and leaves the array alone.
  dccg->pipe_dppclk_khz[dpp_inst] = req_dppclk;
}

void dccg2_get_dccg_ref_freq(dccg* dccg, unsigned int xtalin_freq_inKhz, unsigned int* dccg_ref_freq_inKhz) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  u32 clk_en = 0, clk_sel = 0;
  REG_GET_2(REFCLK_CNTL, REFCLK_CLOCK_EN, &clk_en, REFCLK_SRC_SEL, &clk_sel);
  // Another source than the crystal is not a set-up this driver makes.
  if (clk_en != 0) WARN_ON_ONCE(true);
  *dccg_ref_freq_inKhz = xtalin_freq_inKhz;
}

void dccg2_set_fifo_errdet_ovr_en(dccg* dccg, bool en) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  REG_UPDATE(DISPCLK_FREQ_CHANGE_CNTL, DCCG_FIFO_ERRDET_OVR_EN, en ? 1 : 0);
}

namespace {

void otg_pixel(dccg* dccg, u32 otg_inst, bool add) {
  dcn_dccg* dccg_dcn = TO_DCN_DCCG(dccg);
  if (WARN_ON_ONCE(otg_inst >= static_cast<u32>(DCCG_MAX_PIPES))) return;
  const u32 r = pixel_rate_reg(dccg_dcn->regs, otg_inst);
  // Both request bits are cleared in a write of their own first. A repeated request therefore goes
  // from 0 to 1 again, and add and drop are not left set together.
  generic_reg_update_ex(CTX, r, 2, FN(OTG0_PIXEL_RATE_CNTL, OTG_ADD_PIXEL), 0u, FN(OTG0_PIXEL_RATE_CNTL, OTG_DROP_PIXEL),
                        0u);
  if (add)
    generic_reg_update_ex(CTX, r, 1, FN(OTG0_PIXEL_RATE_CNTL, OTG_ADD_PIXEL), 1u);
  else
    generic_reg_update_ex(CTX, r, 1, FN(OTG0_PIXEL_RATE_CNTL, OTG_DROP_PIXEL), 1u);
}

}  // namespace

void dccg2_otg_add_pixel(dccg* dccg, u32 otg_inst) { otg_pixel(dccg, otg_inst, true); }
void dccg2_otg_drop_pixel(dccg* dccg, u32 otg_inst) { otg_pixel(dccg, otg_inst, false); }
void dccg2_init(dccg*) {}

namespace {

constexpr dccg_funcs dccg2_funcs = {
    .update_dpp_dto = dccg2_update_dpp_dto,
    .get_dccg_ref_freq = dccg2_get_dccg_ref_freq,
    .set_fifo_errdet_ovr_en = dccg2_set_fifo_errdet_ovr_en,
    .otg_add_pixel = dccg2_otg_add_pixel,
    .otg_drop_pixel = dccg2_otg_drop_pixel,
    .dccg_init = dccg2_init,
};

}  // namespace

dccg* dccg2_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                   const dccg_mask* dccg_mask) {
  // The zeroed allocation makes every pipe's remembered DPP clock start at 0.
  auto* dccg_dcn = static_cast<dcn_dccg*>(kzalloc(sizeof(dcn_dccg), GFP_KERNEL));
  if (!dccg_dcn) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dccg2_create", __LINE__);
    return nullptr;
  }
  dccg_dcn->base.ctx = ctx;
  dccg_dcn->base.funcs = &dccg2_funcs;
  // Only the pointers are kept, so the three records must outlive this object; dccg2_destroy does
  // not free them.
  dccg_dcn->regs = regs;
  dccg_dcn->dccg_shift = dccg_shift;
  dccg_dcn->dccg_mask = dccg_mask;
  return &dccg_dcn->base;
}

void dccg2_destroy(dccg** d) {
  if (!d || !*d) return;
  // base is the first member, so this is the address that kzalloc returned.
  kfree(TO_DCN_DCCG(*d));
  *d = nullptr;
}

}  // namespace orv
