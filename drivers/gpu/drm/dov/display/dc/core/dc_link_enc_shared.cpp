/*
 * Checks a timing against pixel clock, encoding and colour depth limits, and unpacks an 80-bit
 * pattern into eight 10-bit symbols. The two functions are independent and keep no state.
 */
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_shared.h"

#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

bool link_enc_validate_dvi_output(const link_encoder* enc, signal_type connector_signal, signal_type signal,
                                  const dc_crtc_timing* timing) {
  u32 max_pixel_clock = signal == SIGNAL_TYPE_DVI_DUAL_LINK ? 330000 : 165000;
  if (connector_signal != SIGNAL_TYPE_DVI_SINGLE_LINK && connector_signal != SIGNAL_TYPE_DVI_DUAL_LINK)
    max_pixel_clock = enc->features.max_hdmi_pixel_clock;
  if (timing->pixel_encoding != PIXEL_ENCODING_RGB) return false;
  if ((connector_signal == SIGNAL_TYPE_DVI_SINGLE_LINK || connector_signal == SIGNAL_TYPE_HDMI_TYPE_A) &&
      signal != SIGNAL_TYPE_HDMI_TYPE_A && timing->pix_clk_100hz > 1650000)
    return false;
  if (timing->pix_clk_100hz < 250000) return false;
  // The limit is in kHz and the timing in units of 100 Hz, so 165000 becomes 1650000. The 64-bit
  // product cannot wrap for a large encoder limit.
  if (u64(timing->pix_clk_100hz) > u64(max_pixel_clock) * 10) return false;
  switch (timing->display_color_depth) {
    case COLOR_DEPTH_666:
    case COLOR_DEPTH_888: return true;
    case COLOR_DEPTH_101010:
    case COLOR_DEPTH_161616: return signal == SIGNAL_TYPE_DVI_DUAL_LINK;
    default: return false;
  }
}

void link_enc_custom_80bit_symbols(const u8* pattern, u32 size, u32 symbols[8]) {
  u8 bytes[10] = {};
  for (u32 i = 0; pattern && i < size && i < 10; ++i) bytes[i] = pattern[i];
  for (u32 k = 0; k < 8; ++k) {
    u32 v = 0;
    for (u32 b = 0; b < 10; ++b) {
      // Bits are taken lowest first across byte borders: symbol 1 covers bits 10 to 19, the upper
      // six of byte 1 and the lower four of byte 2.
      const u32 bit = 10 * k + b;
      v |= u32(bytes[bit / 8] >> (bit % 8) & 1) << b;
    }
    symbols[k] = v;
  }
}

}  // namespace orv
