// Stream synchronisation tests of the resource layer.
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"

namespace orv {

// Both streams must be non-null. Equal totals and an equal pixel clock give equal frame periods,
// so aligned frames do not drift apart.
bool resource_are_streams_timing_synchronizable(const dc_stream_state* stream1, const dc_stream_state* stream2) {
  const dc_crtc_timing& a = stream1->timing;
  const dc_crtc_timing& b = stream2->timing;
  if (a.h_total != b.h_total || a.v_total != b.v_total) return false;
  if (a.h_addressable != b.h_addressable || a.v_addressable != b.v_addressable) return false;
  if (a.v_front_porch != b.v_front_porch) return false;
  if (a.pix_clk_100hz != b.pix_clk_100hz) return false;
  if (stream1->clamping.c_depth != stream2->clamping.c_depth) return false;
  // Differing PHY clocks are accepted only when both signals are DisplayPort, where the link rate
  // is not tied to the pixel clock.
  if (stream1->phy_pix_clk != stream2->phy_pix_clk &&
      !(dc_is_dp_signal(stream1->signal) && dc_is_dp_signal(stream2->signal)))
    return false;
  if (stream1->view_format != stream2->view_format) return false;
  // One stream with this flag is enough to refuse the pair.
  if (stream1->ignore_msa_timing_param || stream2->ignore_msa_timing_param) return false;
  return true;
}

}  // namespace orv
