// Stand-ins until their blocks land: the Display Core's DP short-pulse
// handling and the connector's MST manager and AUX channel.  Each does the
// least harmless thing: a short pulse reports nothing to re-detect and no
// work left, no link loss is confirmed and no recovery or test runs, and a
// connector has no MST manager or AUX channel (so no sideband message is
// read), and a backlight level is not programmed again after a reset.  All are weak, so the real definitions replace them.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_hpd.h"

namespace orv {

[[gnu::weak]] bool dc_link_handle_hpd_rx_irq(dc_link*, hpd_irq_data* out_hpd_irq_dpcd_data, bool* out_link_loss,
                                             bool, bool* has_left_work) {
  if (out_hpd_irq_dpcd_data) *out_hpd_irq_dpcd_data = {};
  if (out_link_loss) *out_link_loss = false;
  if (has_left_work) *has_left_work = false;
  return false;
}
[[gnu::weak]] bool dc_link_check_link_loss_status(dc_link*, const hpd_irq_data*) { return false; }
[[gnu::weak]] bool dc_link_dp_allow_hpd_rx_irq(const dc_link*) { return false; }
[[gnu::weak]] void dc_link_dp_handle_link_loss(dc_link*) {}
[[gnu::weak]] void dc_link_dp_handle_automated_test(dc_link*) {}
[[gnu::weak]] drm_dp_mst_topology_mgr* zeduve_dm_connector_mst_mgr(zeduve_dm_connector*) { return nullptr; }
[[gnu::weak]] drm_dp_aux* zeduve_dm_connector_dp_aux(zeduve_dm_connector*) { return nullptr; }
[[gnu::weak]] void zeduve_dm_backlight_set_level(zeduve_display_manager*, int, u32) {}

}  // namespace orv
