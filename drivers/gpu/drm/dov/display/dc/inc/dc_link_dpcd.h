// DPCD access of the Display Core: every DPCD read and write of a link goes
// through here.  Requests are cut at the mandatory DPCD partitions (no AUX
// transfer crosses an LTTPR register block), reads that touch the LTTPR
// capability block are widened to read it whole, and each piece goes to the
// display manager's DPCD helper on the link's AUX channel.  Under the DC
// lock; sleeps.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"

namespace orv {

// The LTTPR capability block, read in one piece.
inline constexpr u32 DP_LT_TUNABLE_PHY_REPEATER_FIELD_DATA_STRUCTURE_REV = 0xF0000;
inline constexpr u32 DP_LTTPR_CAP_BLOCK_LAST = 0xF0005;

// The size of the next piece of a range: the rest of the range or up to the
// end of the partition it starts in.
u32 dpcd_get_next_partition_size(u32 address, u32 size);

// DC_OK, or DC_ERROR_UNEXPECTED (-1) on a failed piece or an empty request.
dc_status core_link_read_dpcd(dc_link* link, u32 address, u8* data, u32 size);
dc_status core_link_write_dpcd(dc_link* link, u32 address, const u8* data, u32 size);

}  // namespace orv
