// DCN 3.0 display clock generator creation.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dccg.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dccg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

// The register layout is shared with DCN 2.0, so a change made in dcn20_dccg_regs_init reaches
// this generation too.
void dcn30_dccg_regs_init(dccg_registers* regs, u32 seg2) { dcn20_dccg_regs_init(regs, seg2); }

void dcn30_dccg_shift_mask_init(dccg_shift* shift, dccg_mask* mask) { dcn20_dccg_shift_mask_init(shift, mask); }

namespace {

// One constant table serves each DCCG created here, so anything that differs between devices has
// to live in the dcn_dccg object.
constexpr dccg_funcs dccg30_funcs = {
    .update_dpp_dto = dccg2_update_dpp_dto,
    .get_dccg_ref_freq = dccg2_get_dccg_ref_freq,
    .set_fifo_errdet_ovr_en = dccg2_set_fifo_errdet_ovr_en,
    .otg_add_pixel = dccg2_otg_add_pixel,
    .otg_drop_pixel = dccg2_otg_drop_pixel,
    .dccg_init = dccg2_init,
};

}  // namespace

dccg* dccg30_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                    const dccg_mask* dccg_mask) {
  // The cleared allocation leaves each field that is not assigned below at zero.
  auto* dccg_dcn = static_cast<dcn_dccg*>(kzalloc(sizeof(dcn_dccg), GFP_KERNEL));
  if (!dccg_dcn) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dccg30_create", __LINE__);
    return nullptr;
  }
  dccg_dcn->base.ctx = ctx;
  dccg_dcn->base.funcs = &dccg30_funcs;
  // The three records are kept by pointer and not copied, so they have to stay alive as long as
  // the object does.
  dccg_dcn->regs = regs;
  dccg_dcn->dccg_shift = dccg_shift;
  dccg_dcn->dccg_mask = dccg_mask;
  return &dccg_dcn->base;
}

}  // namespace orv
