// Stand-ins until their block lands: the short-pulse data reads, as DP
// link training calls them.  Each is weak, so the block's own definition
// replaces it, and each does the least it can: it reads the plain DPCD
// status bytes.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_pending_dp_train.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_pending_dc_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "include/kernel/string.h"

namespace orv {

using namespace dp_lt;

[[gnu::weak]] dc_status dp_read_hpd_rx_irq_data(dc_link* link, hpd_irq_data* irq_data) {
  memset(irq_data, 0, sizeof(*irq_data));
  if (link->dpcd_caps.dpcd_rev < 0x14) return core_link_read_dpcd(link, DP_SINK_COUNT, irq_data->raw, 6);
  u8 esi[14] = {};
  const dc_status status = core_link_read_dpcd(link, DP_SINK_COUNT_ESI, esi, sizeof(esi));
  irq_data->raw[0] = esi[0];
  irq_data->raw[1] = esi[1];
  for (u32 i = 0; i < 4; ++i) irq_data->raw[2 + i] = esi[10 + i];
  return status;
}

[[gnu::weak]] bool dc_link_check_link_loss_status(dc_link* link, const hpd_irq_data* data) {
  u32 lanes = link->cur_link_settings.lane_count;
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;
  if (lanes == 0) return false;
  bool lost = !(data->bytes.lane_status_updated & DP_INTERLANE_ALIGN_DONE);
  for (u32 lane = 0; lane < lanes; ++lane) {
    const u8 s = u8(((lane < 2 ? data->bytes.lane01_status : data->bytes.lane23_status) >> (4 * (lane % 2))) & 0xF);
    if ((s & 0x7) != 0x7) lost = true;
  }
  if (!lost) return false;
  u8 power = 0;
  if (core_link_read_dpcd(link, DP_CAPS_SET_POWER, &power, 1) != DC_OK) return true;
  return power == DP_POWER_STATE_D0;
}

}  // namespace orv
