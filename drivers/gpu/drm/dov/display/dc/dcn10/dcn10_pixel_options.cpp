// The Display Core options the pixel-side blocks read.  A context without
// its Display Core object (blocks built alone) reads every option as off.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"

namespace orv {

namespace {
const dc* core_of(const dc_context* ctx) { return ctx ? ctx->dc : nullptr; }
}  // namespace

bool dcn_pixel_cm_in_bypass(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && d->debug.cm_in_bypass;
}

bool dcn_pixel_ogam_workaround(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && d->work_arounds.dedcn20_305_wa;
}

bool dcn_pixel_always_scale(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && d->debug.always_scale;
}

u32 dcn_pixel_max_downscale_src_width(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && d->debug.max_downscale_src_width > 0 ? static_cast<u32>(d->debug.max_downscale_src_width) : 0;
}

// The scaler memory is powered down while bypassed unless memory low power
// is switched off.
bool dcn_pixel_scl_memory_low_power(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && !d->debug.disable_mem_low_power;
}

bool dcn_pixel_visual_confirm(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && d->debug.visual_confirm != 0;
}

bool dcn_pixel_use_max_lb(const dc_context* ctx) {
  const dc* d = core_of(ctx);
  return d && d->debug.use_max_lb;
}


}  // namespace orv
