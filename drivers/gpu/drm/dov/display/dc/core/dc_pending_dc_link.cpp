// Stand-ins until their block lands: the DP link-settings, training
// and test-pattern services the link object calls.  Each one does
// the least harmless thing: settings come from what the link already holds,
// nothing is retrained or programmed, and a test pattern is refused.
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"

namespace orv {

// The link's preferred settings when both are known, else its verified
// capability.
bool decide_link_settings(dc_stream_state* stream, dc_link_settings* link_setting) {
  const dc_link* link = stream ? stream->link : nullptr;
  if (!link || !link_setting) return false;
  const dc_link_settings& preferred = link->preferred_link_setting;
  if (preferred.lane_count != LANE_COUNT_UNKNOWN && preferred.link_rate != LINK_RATE_UNKNOWN)
    *link_setting = preferred;
  else
    *link_setting = link->verified_link_cap;
  return true;
}

// The drive levels reach the transmitter only; the receiver is not told.
void dc_link_dp_set_drive_settings(dc_link* link, link_training_settings* lt_settings) {
  if (link && lt_settings && link->link_enc && link->link_enc->funcs && link->link_enc->funcs->dp_set_lane_settings)
    link->link_enc->funcs->dp_set_lane_settings(link->link_enc, lt_settings);
}


void dc_link_dp_enable_hpd(const dc_link* link) {
  if (link && link->link_enc && link->link_enc->funcs && link->link_enc->funcs->enable_hpd)
    link->link_enc->funcs->enable_hpd(link->link_enc);
}

void dc_link_dp_disable_hpd(const dc_link* link) {
  if (link && link->link_enc && link->link_enc->funcs && link->link_enc->funcs->disable_hpd)
    link->link_enc->funcs->disable_hpd(link->link_enc);
}

}  // namespace orv
