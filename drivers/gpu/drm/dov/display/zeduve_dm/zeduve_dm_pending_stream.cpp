// Stand-ins until their blocks land.  They are weak, so the link code's own
// definitions replace them without edits.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_stream.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"

namespace orv {

// 8b/10b payload of every lane at the rate code (units of 0.27 Gbit/s);
// without FEC overhead, which only the link code knows whether to apply.
[[gnu::weak]] u32 dc_link_bandwidth_kbps(const dc_link*, const dc_link_settings* link_setting) {
  if (!link_setting) return 0;
  return static_cast<u32>(link_setting->link_rate) * 27000u * 8u * static_cast<u32>(link_setting->lane_count);
}

}  // namespace orv
