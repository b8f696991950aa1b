// Stand-ins until their block lands: the display manager's MST payload
// and stream-feature helpers, as the stream enable and disable call them.  Each does the least harmless thing and
// is weak, so the real block replaces it when it lands: what it cannot do
// it leaves undone and reports as not done.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_link_stream.h"

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {



// No MST topology manager yet: no payload is allocated or sent.
[[gnu::weak]] bool dm_helpers_dp_mst_write_payload_allocation_table(dc_context*, const dc_stream_state*,
                                                                    dp_mst_stream_allocation_table*, bool) {
  return false;
}
[[gnu::weak]] int dm_helpers_dp_mst_poll_for_allocation_change_trigger(dc_context*, const dc_stream_state*) {
  return 2;
}
[[gnu::weak]] bool dm_helpers_dp_mst_send_payload_allocation(dc_context*, const dc_stream_state*, bool) {
  return false;
}
[[gnu::weak]] void dm_helpers_dp_mst_clear_payload_allocation_table(dc_context*, const dc_link*) {}
[[gnu::weak]] void dm_helpers_dp_mst_poll_pending_down_reply(dc_context*, const dc_link*) {}
[[gnu::weak]] void dm_helpers_dp_set_ignore_msa_timing(dc_stream_state*) {}

}  // namespace orv
