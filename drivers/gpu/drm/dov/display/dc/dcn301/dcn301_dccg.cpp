// DCN 3.01 display clock generator creation.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dccg.h"

#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

// Creates a display clock generator object whose table points at DCN 2.0 functions; callers reach
// those through the base object that the create function returns.
constexpr dccg_funcs dccg301_funcs = {
    .update_dpp_dto = dccg2_update_dpp_dto,
    .get_dccg_ref_freq = dccg2_get_dccg_ref_freq,
    .set_fifo_errdet_ovr_en = dccg2_set_fifo_errdet_ovr_en,
    .otg_add_pixel = dccg2_otg_add_pixel,
    .otg_drop_pixel = dccg2_otg_drop_pixel,
    .dccg_init = dccg2_init,
};

dccg* dccg301_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                     const dccg_mask* dccg_mask) {
  // kzalloc with GFP_KERNEL may sleep, so this can't run in atomic context. It also zeroes the
  // fields not assigned below.
  auto* dccg_dcn = static_cast<dcn_dccg*>(kzalloc(sizeof(dcn_dccg), GFP_KERNEL));
  if (!dccg_dcn) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dccg301_create", __LINE__);
    return nullptr;
  }
  dccg_dcn->base.ctx = ctx;
  dccg_dcn->base.funcs = &dccg301_funcs;
  dccg_dcn->regs = regs;
  dccg_dcn->dccg_shift = dccg_shift;
  dccg_dcn->dccg_mask = dccg_mask;
  return &dccg_dcn->base;
}

}  // namespace orv
