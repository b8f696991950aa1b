// The table of Display Core layers the core object reaches indirectly (see
// dc/inc/dc_layers.h).  Each slot is filled here once its layer is in the
// tree; until then it stays empty and the core takes the path its caller
// documents for a missing capability.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"

#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_stream_encoder.h"

namespace orv {

namespace {

// The generations' pool constructors are dispatched by
// dc_create_resource_pool itself; the link layer, the encoders, clock
// sources, audio endpoints and I2C engines fill their slots as they land.
constexpr dc_layer_funcs kDcBuiltLayers = {
    .virtual_link_encoder_create = virtual_link_encoder_create,
    .virtual_stream_encoder_create = virtual_stream_encoder_create,
};

constinit const dc_layer_funcs* dc_layer_override = nullptr;

}  // namespace

const dc_layer_funcs* dc_layers() { return dc_layer_override ? dc_layer_override : &kDcBuiltLayers; }

void dc_set_layers(const dc_layer_funcs* funcs) { dc_layer_override = funcs; }

}  // namespace orv
