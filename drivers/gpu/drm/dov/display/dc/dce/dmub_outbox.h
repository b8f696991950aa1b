// Switches on the DMUB firmware's outbox-1 notifications (AUX replies and
// hot-plug events).  Sent once by the hardware initialisation, with the
// Display Core lock held; waits (bounded) until the firmware drained it.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

struct dc;

// Outbox-1 enable command (type 0x47, sub-type 0).
struct dmub_rb_cmd_outbox1_enable {
  dmub_cmd_header header;
  u32 enable;
  u8 pad[56];
};
static_assert(sizeof(dmub_rb_cmd_outbox1_enable) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_rb_cmd_outbox1_enable, enable) == 4);
inline constexpr u8 DMUB_OUTBOX1_ENABLE_PAYLOAD_BYTES = 4;

void dmub_enable_outbox1_notify(dc* dc);

}  // namespace orv
