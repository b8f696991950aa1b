// DCN 2.1 display clock generator.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_dccg.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

constexpr u32 kDtoStepKhz = 10000;   // phase and modulo count 10 MHz steps
constexpr u32 kIdlePhase = 10;       // a pipe without a request keeps running at 100 MHz

u32 dto_param_reg(const dccg_registers* r, int inst) {
  const u32 regs[DCCG_MAX_PIPES] = {r->DPPCLK0_DTO_PARAM, r->DPPCLK1_DTO_PARAM, r->DPPCLK2_DTO_PARAM,
                                    r->DPPCLK3_DTO_PARAM, r->DPPCLK4_DTO_PARAM, r->DPPCLK5_DTO_PARAM};
  return regs[inst];
}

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

}  // namespace

void dccg21_update_dpp_dto(dccg* dccg, int dpp_inst, int req_dppclk) {
  dcn_dccg* d = TO_DCN_DCCG(dccg);
  // The instance comes from the sequencer; one past the DTOs would reach
  // another block's registers and run past the request cache.
  if (WARN_ON_ONCE(dpp_inst < 0 || dpp_inst >= DCCG_MAX_PIPES)) return;
  if (dccg->ref_dppclk) {
    const u32 modulo = static_cast<u32>(dccg->ref_dppclk) / kDtoStepKhz;
    u32 phase = kIdlePhase;
    if (req_dppclk) {
      // Rounded up (the pipe never runs slower than it asked), at most the
      // reference; computed in 64 bits so a request near the top of the
      // range does not wrap.
      const u64 steps = (static_cast<u64>(static_cast<u32>(req_dppclk)) + kDtoStepKhz - 1) / kDtoStepKhz;
      phase = steps < modulo ? static_cast<u32>(steps) : modulo;
    }
    generic_reg_set_ex(d->base.ctx, dto_param_reg(d->regs, dpp_inst), 0, 2, d->dccg_shift->DPPCLK0_DTO_PHASE,
                       d->dccg_mask->DPPCLK0_DTO_PHASE, phase, d->dccg_shift->DPPCLK0_DTO_MODULO,
                       d->dccg_mask->DPPCLK0_DTO_MODULO, modulo);
    const dc_reg_field en = dto_enable_field(d, dpp_inst);
    generic_reg_update_ex(d->base.ctx, d->regs->DPPCLK_DTO_CTRL, 1, DC_FIELD(en), 1u);
  }
  dccg->pipe_dppclk_khz[dpp_inst] = req_dppclk;
}

namespace {

constexpr dccg_funcs dccg21_funcs = {
    .update_dpp_dto = dccg21_update_dpp_dto,
    .get_dccg_ref_freq = dccg2_get_dccg_ref_freq,
    .set_fifo_errdet_ovr_en = dccg2_set_fifo_errdet_ovr_en,
    .otg_add_pixel = dccg2_otg_add_pixel,
    .otg_drop_pixel = dccg2_otg_drop_pixel,
    .dccg_init = dccg2_init,
};

}  // namespace

dccg* dccg21_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                    const dccg_mask* dccg_mask) {
  auto* d = static_cast<dcn_dccg*>(kzalloc(sizeof(dcn_dccg), GFP_KERNEL));
  if (!d) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dccg21_create", __LINE__);
    return nullptr;
  }
  d->base.ctx = ctx;
  d->base.funcs = &dccg21_funcs;
  d->regs = regs;
  d->dccg_shift = dccg_shift;
  d->dccg_mask = dccg_mask;
  return &d->base;
}

}  // namespace orv
