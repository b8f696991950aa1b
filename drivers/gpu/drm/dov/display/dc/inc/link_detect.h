// Link detection: what hangs on a link after a hot-plug, at boot and on
// resume (nothing, a display, a DisplayPort SST or MST branch), the signal
// the display is driven with, the link's local sink with its EDID, and the
// verified DisplayPort link capability.  Called with the display manager's
// DC lock held; sleeps.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"

namespace orv {

enum dc_detect_reason : u32 {
  DETECT_REASON_BOOT = 0,
  DETECT_REASON_HPD = 1,
  DETECT_REASON_HPDRX = 2,  // short pulse
  DETECT_REASON_FALLBACK = 3,
  DETECT_REASON_RETRAIN = 4,
};

// True when the link's state was updated and the caller should look at
// `local_sink`; false when detection could not complete, for a virtual
// link, and after an MST branch was found (its manager adds remote sinks).
bool dc_link_detect(dc_link* link, dc_detect_reason reason);
// Whether something is connected, without reading anything from it.
bool dc_link_detect_sink(dc_link* link, dc_connection_type* type);
// Whether a DisplayPort receiver (rather than a passive dongle) is on a DP
// connector, judged from the DDC clock line.
bool dc_link_is_dp_sink_present(dc_link* link);
// Takes over the lane count, rate and spread left programmed in the
// receiver.
void read_current_link_settings_on_detect(dc_link* link);
bool dc_link_overwrite_extended_receiver_cap(dc_link* link);

}  // namespace orv
