// The display manager's DDC and DPCD services for the Display Core.  The
// connector's I2C adapter and DRM AUX channel end in the Display Core's I2C
// dispatcher and AUX engine of the link's DDC pair; these helpers go to the
// dispatcher and the engine directly, with the AUX channel's 16-byte
// transfers, so they also serve a link that has no DRM connector.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

bool has_channel(const dc_context* ctx, const dc_link* link) {
  return ctx && ctx->dc && ctx->dc->res_pool && link && link->ddc;
}

bool dpcd_access(dc_context* ctx, const dc_link* link, u32 address, u8* data, u32 size, bool write) {
  for (u32 done = 0; done < size;) {
    aux_payload payload = {};
    payload.i2c_over_aux = false;
    payload.write = write;
    payload.address = address + done;
    payload.length = size - done < AUX_MAX_PAYLOAD ? size - done : AUX_MAX_PAYLOAD;
    payload.data = data + done;
    if (!dc_link_aux_transfer_with_retries(link->ddc, &payload)) return false;
    done += payload.length;
  }
  return true;
}

}  // namespace

bool dm_helpers_submit_i2c(dc_context* ctx, const dc_link* link, i2c_command* cmd) {
  if (!has_channel(ctx, link)) {
    DRM_ERROR("Failed to find connector for link!");
    return false;
  }
  return dce_i2c_submit_command(ctx->dc->res_pool, link->ddc->ddc_pin, cmd);
}

bool dm_helpers_dp_read_dpcd(dc_context* ctx, const dc_link* link, u32 address, u8* data, u32 size) {
  if (!has_channel(ctx, link)) {
    DRM_DEBUG_KMS("Failed to find connector for link!\n");
    return false;
  }
  return dpcd_access(ctx, link, address, data, size, false);
}

bool dm_helpers_dp_write_dpcd(dc_context* ctx, const dc_link* link, u32 address, const u8* data, u32 size) {
  if (!has_channel(ctx, link)) {
    DRM_ERROR("Failed to find connector for link!");
    return false;
  }
  // The engine only reads the data of a write.
  return dpcd_access(ctx, link, address, const_cast<u8*>(data), size, true);
}

}  // namespace orv
