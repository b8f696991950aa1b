// Stand-ins until their block lands: the display manager's DSC enable
// write to the sink, as the link's hardware steps call it.  It is weak, so
// the block's own definition replaces it.  It does the
// least harmless thing.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_link_hwss.h"

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"

namespace orv {

namespace {
constexpr u32 kMstmCtrl = 0x111;
constexpr u32 kDscEnable = 0x160;
}  // namespace




// SST sinks only: the MST sink's DSC channel is not reachable yet.
[[gnu::weak]] bool dm_helpers_dp_write_dsc_enable(dc_context*, const dc_stream_state* stream, bool enable) {
  if (!stream || !stream->link || !dc_is_dp_sst_signal(stream->signal)) return false;
  const u8 value = enable ? 1 : 0;
  return core_link_write_dpcd(stream->link, kDscEnable, &value, 1) == DC_OK;
}

}  // namespace orv
