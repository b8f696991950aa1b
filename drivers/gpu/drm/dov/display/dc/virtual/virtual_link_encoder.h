// The link encoder of a virtual link: no hardware behind it, operations that
// do nothing, so the link and stream code runs on a virtual link exactly as
// on a real one without touching a register.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

// Fills a zeroed record from the init data; cannot fail.
bool virtual_link_encoder_construct(link_encoder* enc, const encoder_init_data* init_data);

// A zeroed record made and constructed for the virtual connector
// `connector`; NULL when out of memory.  Its destroy slot frees it.
link_encoder* virtual_link_encoder_create(dc_context* ctx, graphics_object_id connector);

}  // namespace orv
