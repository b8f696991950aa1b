// The stream encoder of a virtual link: engine id "virtual", operations that
// do nothing, appended behind a pool's hardware stream encoders (one per
// virtual link) so that streams on virtual links get an encoder like any.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"

namespace orv {

// False, touching nothing, without an encoder or a BIOS parser.
bool virtual_stream_encoder_construct(stream_encoder* enc, dc_context* ctx, dc_bios* bp);

// NULL when out of memory or without a BIOS parser.
stream_encoder* virtual_stream_encoder_create(dc_context* ctx, dc_bios* bp);

}  // namespace orv
