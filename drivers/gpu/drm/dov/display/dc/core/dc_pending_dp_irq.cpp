// Stand-ins until their block lands: the DP link-training steps that the
// test patterns use to tell the receiver the link and lane settings.  Each
// does the least harmless thing: the receiver keeps what it had and the
// link's recorded lane settings follow the request.  They are weak, so the
// training block's own definitions replace them.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dp_irq.h"

namespace orv {

[[gnu::weak]] dc_status dpcd_set_link_settings(dc_link*, const link_training_settings*) { return DC_OK; }

[[gnu::weak]] void dpcd_set_lane_settings(dc_link* link, const link_training_settings* lt_settings, u32) {
  if (link && lt_settings) link->cur_lane_setting = lt_settings->lane_settings[0];
}

}  // namespace orv
