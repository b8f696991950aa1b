// The underlay (video) pipe of the DCE 11.0 display engine: a plane under
// a stream's graphics plane that scans out a two-plane 4:2:0 surface.  Its
// register block has separate luma and chroma paths, so it has its own
// timing generator, memory input and transform; its output pixel processor
// takes the DCE operations.  The DCE 11.0 pool builds the four objects once
// at its underlay index and frees them with the pool; the hardware
// sequencer drives them through the standard tables under the Display Core
// lock.  There is one underlay, so every register address is fixed.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dce/dce_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"

namespace orv {

// The video BIOS's number of the underlay controller.
inline constexpr u32 DCE110_UNDERLAY_CONTROLLER_ID = 7;
// The line buffer of the underlay scaler.
inline constexpr int DCE110_UNDERLAY_LB_MEMORY_SIZE = 1712;
inline constexpr int DCE110_UNDERLAY_LB_BITS_PER_ENTRY = 144;

// The underlay transform: the DCE transform's fields (the tap choice reads
// its line-buffer fields) without register records, plus the chroma
// coefficient tables last written.
struct dce110_transform_v {
  dce_transform xfm;
  const u16* filter_v_c;
  const u16* filter_h_c;
};

inline dce110_transform_v* TO_DCE110_TRANSFORM_V(transform* xfm) {
  return reinterpret_cast<dce110_transform_v*>(xfm);
}

// Constructors: fill a zero-filled object; they cannot fail.
void dce110_timing_generator_v_construct(dce110_timing_generator* tg110, dc_context* ctx);
void dce110_mem_input_v_construct(mem_input* mi, dc_context* ctx);
void dce110_transform_v_construct(dce110_transform_v* xfm, dc_context* ctx);
void dce110_opp_v_construct(dce110_opp* opp, dc_context* ctx);

}  // namespace orv
