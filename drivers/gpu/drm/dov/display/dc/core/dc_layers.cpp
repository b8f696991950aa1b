// The table of Display Core layers the core object reaches indirectly (see
// dc/inc/dc_layers.h).  Each slot is filled here once its layer is in the
// tree; until then it stays empty and the core takes the path its caller
// documents for a missing capability.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"

#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_stream_encoder.h"

namespace orv {

namespace {

dc_link* create_link(dc* dc, dc_context* ctx, u32 connector_index, u32 link_index) {
  const link_init_data init = {.dc = dc, .ctx = ctx, .connector_index = connector_index, .link_index = link_index};
  return link_create(&init);
}

// The generations' pool constructors are dispatched by
// dc_create_resource_pool itself; the link object and the virtual encoders
// fill their slots here, and link detection, the encoders, clock sources,
// audio endpoints and I2C engines fill theirs as they land.
constexpr dc_layer_funcs kDcBuiltLayers = {
    .link_create = create_link,
    .link_destroy = link_destroy,
    .virtual_link_encoder_create = virtual_link_encoder_create,
    .core_link_resume = core_link_resume,
    .link_enc_cfg_init = link_enc_cfg_init,
    .virtual_stream_encoder_create = virtual_stream_encoder_create,
};

constinit const dc_layer_funcs* dc_layer_override = nullptr;

}  // namespace

const dc_layer_funcs* dc_layers() { return dc_layer_override ? dc_layer_override : &kDcBuiltLayers; }

void dc_set_layers(const dc_layer_funcs* funcs) { dc_layer_override = funcs; }

}  // namespace orv
