// A 3D LUT object of a plane or stream; reference counted like the other
// colour objects.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"  // tetrahedral_params
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/kernel/refcount.h"

namespace orv {

struct dc_context;

// `state` is 0 at creation.
struct dc_3dlut {
  refcount_t refcount;
  tetrahedral_params lut_3d;
  fixed31_32 hdr_multiplier;
  u32 state;
  dc_context* ctx;
};

}  // namespace orv
