// Register access of the Display Core: straight CGS reads and writes on
// the context's device handle.
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"

namespace orv {

u32 dm_read_reg(const dc_context* ctx, u32 address, const char*) {
  zeduve_cgs_device* cgs = ctx->cgs_device;
  return cgs->ops->read_register(cgs, address);
}

void dm_write_reg(const dc_context* ctx, u32 address, u32 value, const char*) {
  zeduve_cgs_device* cgs = ctx->cgs_device;
  cgs->ops->write_register(cgs, address, value);
}

}  // namespace orv
