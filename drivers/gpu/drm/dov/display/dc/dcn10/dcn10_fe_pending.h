// Operations the DCN 1.0 front-end programming calls that live with the
// DCN 1.0 bandwidth calculation.
#pragma once

namespace orv {

struct dc;

// Sends the DCN 1.0 watermark clock ranges to power management.
void dcn_bw_notify_pplib_of_wm_ranges(dc* dc);

}  // namespace orv
