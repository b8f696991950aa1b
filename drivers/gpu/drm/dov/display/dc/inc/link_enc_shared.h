// Checks and pattern arithmetic that the DCE and DCN link encoders share:
// what a DVI output can carry, and the eight 10-bit symbols of an 80-bit
// custom DP PHY pattern.  Pure functions, callable in any context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"

namespace orv {

struct link_encoder;

// Whether a DVI (or DVI over an HDMI connector) output of `timing` fits the
// encoder: RGB only, 25 MHz up to the single- or dual-link clock (the
// encoder's HDMI limit on other connectors), deep colour only dual-link.
bool link_enc_validate_dvi_output(const link_encoder* enc, signal_type connector_signal, signal_type signal,
                                  const dc_crtc_timing* timing);

// The ten pattern bytes are one little-endian 80-bit value; symbol k (of
// eight) is
// bits 10k to 10k + 9.  The pattern comes from a sink's test request:
// bytes past its size (or an absent pattern) read as 0, never past it.
void link_enc_custom_80bit_symbols(const u8* pattern, u32 size, u32 symbols[8]);

}  // namespace orv
