// Stand-ins for the DCN 1.0 bandwidth calculation until it is built.  The
// validation refuses every state (once saying why), so a DCN 1.0 state is
// never committed on an answer nobody computed; the other three leave the
// records as the pool set them.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource_calcs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

[[gnu::weak]] bool dcn_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  (void)dc;
  (void)context;
  (void)fast_validate;
  static bool reported = false;
  if (!reported) {
    reported = true;
    DRM_ERROR("DC: DCN 1.0 bandwidth validation is not available; the state is not validated\n");
  }
  return false;
}

[[gnu::weak]] void dcn_bw_update_from_pplib(dc* dc) { (void)dc; }
[[gnu::weak]] void dcn_bw_sync_calcs_and_dml(dc* dc) { (void)dc; }
[[gnu::weak]] void dcn_bw_notify_pplib_of_wm_ranges(dc* dc) { (void)dc; }

}  // namespace orv
