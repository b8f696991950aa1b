// Stand-ins until their blocks land: the link hardware sequence (PHY and
// DSC switching), DP link settings, FEC and training, and the display
// manager's MST payload, DSC and stream-feature helpers, as the stream
// enable and disable call them.  Each does the least harmless thing and
// is weak, so the real block replaces it when it lands: what it cannot do
// it leaves undone and reports as not done.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_link_stream.h"

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

// The PHY is switched by the link encoder alone; the receiver is not told.
[[gnu::weak]] void dp_enable_link_phy(dc_link* link, signal_type signal, u32 clock_source,
                                      const dc_link_settings* link_settings) {
  link_encoder* enc = link->link_enc;
  if (enc && enc->funcs) {
    if (dc_is_dp_sst_signal(signal)) {
      if (enc->funcs->enable_dp_output) enc->funcs->enable_dp_output(enc, link_settings, clock_source);
    } else if (enc->funcs->enable_dp_mst_output) {
      enc->funcs->enable_dp_mst_output(enc, link_settings, clock_source);
    }
  }
  link->cur_link_settings = *link_settings;
}

[[gnu::weak]] void dp_disable_link_phy(dc_link* link, signal_type signal) {
  link_encoder* enc = link->link_enc;
  if (enc && enc->funcs && enc->funcs->disable_output) enc->funcs->disable_output(enc, signal);
  link->cur_link_settings = {};
}

[[gnu::weak]] void dp_disable_link_phy_mst(dc_link* link, signal_type signal) {
  if (link->mst_stream_alloc_table.stream_count > 0) return;
  dp_disable_link_phy(link, signal);
}

// No DSC path yet: nothing is compressed.
[[gnu::weak]] bool dp_set_dsc_enable(pipe_ctx*, bool) { return false; }
[[gnu::weak]] bool dp_set_dsc_on_rx(pipe_ctx*, bool) { return false; }
[[gnu::weak]] bool dp_set_dsc_pps_sdp(pipe_ctx*, bool) { return false; }

// The timing fits when its rate does not exceed the verified link's; an
// unknown capability leaves the decision to the link training.
[[gnu::weak]] bool dp_validate_mode_timing(dc_link* link, const dc_crtc_timing* timing) {
  if (link->verified_link_cap.lane_count == LANE_COUNT_UNKNOWN) return true;
  return dc_bandwidth_in_kbps_from_timing(timing) <= dc_link_bandwidth_kbps(link, &link->verified_link_cap);
}

// FEC stays off.
[[gnu::weak]] dc_status dp_set_fec_ready(dc_link*, bool) { return DC_OK; }
[[gnu::weak]] void dp_set_fec_enable(dc_link*, bool) {}

// The sink stays in single-stream mode.
[[gnu::weak]] void dp_enable_mst_on_sink(dc_link*, bool) {}

// No training sequence yet: the PHY is switched on at the settings and the
// link is reported as untrained.
[[gnu::weak]] bool perform_link_training_with_retries(const dc_link_settings* link_setting, bool, int,
                                                      pipe_ctx* pipe_ctx, signal_type signal, bool) {
  dc_link* link = pipe_ctx->stream->link;
  const u32 clock_source = pipe_ctx->clock_source ? static_cast<u32>(pipe_ctx->clock_source->id) : 0;
  dp_enable_link_phy(link, signal, clock_source, link_setting);
  return false;
}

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
[[gnu::weak]] bool dm_helpers_dp_write_dsc_enable(dc_context*, const dc_stream_state*, bool) { return false; }
[[gnu::weak]] void dm_helpers_dp_set_ignore_msa_timing(dc_stream_state*) {}

}  // namespace orv
