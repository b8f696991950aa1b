// Stand-ins until their blocks land: DP link training, the panel mode and
// MST switch of the link-settings block, and the display manager's DSC
// enable write to the sink, as the link's hardware steps call them.  They
// are weak, so the blocks' own definitions replace them.  Each does the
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

// No training sequence yet: the PHY is switched on at the settings and the
// link is reported as untrained.
[[gnu::weak]] bool perform_link_training_with_retries(const dc_link_settings* link_setting, bool, int,
                                                      pipe_ctx* pipe_ctx, signal_type signal, bool) {
  if (!pipe_ctx || !pipe_ctx->stream || !link_setting) return false;
  dc_link* link = pipe_ctx->stream->link;
  const u32 clock_source = pipe_ctx->clock_source ? static_cast<u32>(pipe_ctx->clock_source->id) : 0;
  dp_enable_link_phy(link, signal, clock_source, link_setting);
  return false;
}

// Alternate scrambler reset for an eDP panel that asks for it (or an
// internal DP panel); the default mode otherwise.
[[gnu::weak]] dp_panel_mode dp_get_panel_mode(dc_link* link) {
  if (!link || !link->dpcd_caps.panel_mode_edp) return DP_PANEL_MODE_DEFAULT;
  if (link->connector_signal == SIGNAL_TYPE_EDP ||
      (link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT && link->is_internal_display))
    return DP_PANEL_MODE_EDP;
  return DP_PANEL_MODE_DEFAULT;
}

// Read, set or clear bit 0, write back; a failed read writes nothing.
[[gnu::weak]] void dp_enable_mst_on_sink(dc_link* link, bool enable) {
  u8 value = 0;
  if (core_link_read_dpcd(link, kMstmCtrl, &value, 1) != DC_OK) return;
  value = enable ? static_cast<u8>(value | 1u) : static_cast<u8>(value & ~1u);
  (void)core_link_write_dpcd(link, kMstmCtrl, &value, 1);
}

// SST sinks only: the MST sink's DSC channel is not reachable yet.
[[gnu::weak]] bool dm_helpers_dp_write_dsc_enable(dc_context*, const dc_stream_state* stream, bool enable) {
  if (!stream || !stream->link || !dc_is_dp_sst_signal(stream->signal)) return false;
  const u8 value = enable ? 1 : 0;
  return core_link_write_dpcd(stream->link, kDscEnable, &value, 1) == DC_OK;
}

}  // namespace orv
