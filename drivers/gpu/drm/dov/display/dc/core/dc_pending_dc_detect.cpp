// Stand-ins until their blocks land: eDP AUX backlight and the display
// manager's link helpers, as detection and the receiver capability code
// call them.  Each does the least harmless thing: what it cannot do
// it leaves undone and reports as not done.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_pending_dc_detect.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {



// Until the connectors carry the DRM EDID reader, the EDID comes over the
// link's DDC service: the base block and, in segment 0, its first
// extension.
dc_edid_status dm_helpers_read_local_edid(dc_context* ctx, dc_link* link, dc_sink* sink) {
  if (!link || !link->ddc || !sink) return EDID_BAD_INPUT;
  dc_edid_status status = EDID_NO_RESPONSE;
  for (int attempt = 0; attempt < 3; ++attempt) {
    u8 offset = 0;
    u8* raw = sink->dc_edid.raw_edid;
    if (!dal_ddc_service_query_ddc_data(link->ddc, 0x50, &offset, 1, raw, DC_EDID_BLOCK_SIZE)) return EDID_NO_RESPONSE;
    u32 length = DC_EDID_BLOCK_SIZE;
    if (raw[126] != 0) {
      offset = DC_EDID_BLOCK_SIZE;
      if (dal_ddc_service_query_ddc_data(link->ddc, 0x50, &offset, 1, raw + DC_EDID_BLOCK_SIZE, DC_EDID_BLOCK_SIZE))
        length = 2 * DC_EDID_BLOCK_SIZE;
    }
    sink->dc_edid.length = length;
    status = dm_helpers_parse_edid_caps(ctx, &sink->dc_edid, &sink->edid_caps);
    if (status != EDID_BAD_CHECKSUM) break;
  }
  return status;
}

// No MST topology manager yet: the branch is driven as an SST branch.
bool dm_helpers_dp_mst_start_top_mgr(dc_context*, const dc_link*, bool) { return false; }
bool dm_helpers_dp_mst_stop_top_mgr(dc_context*, dc_link*) { return false; }
void dm_helpers_dp_update_branch_info(dc_context*, const dc_link*) {}

bool dm_helpers_is_dp_sink_present(dc_link* link) { return dc_link_is_dp_sink_present(link); }

}  // namespace orv
