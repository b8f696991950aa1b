// The DMCU block (the older display microcontroller) as far as the DMUB's
// Display Core side and the display manager's firmware bring-up use it:
// its context, operations and the PSP version word.  The DCE block that
// implements it extends the record and fills the rest of the table.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

struct dmcu;

// Each slot may be absent.  None sleeps; callers hold the display
// manager's DC lock.
struct dmcu_funcs {
  // True when the DMCU firmware is out of reset.
  bool (*is_dmcu_initialized)(dmcu* dmcu);
  // Hands one chunk of an EDID CEA extension block to the firmware.
  bool (*send_edid_cea)(dmcu* dmcu, int offset, int total_length, u8* data, int length);
  // The ZuveDaza range the firmware found in the block.
  bool (*recv_dov_vsdb)(dmcu* dmcu, int* version, int* min_frame_rate, int* max_frame_rate);
  // The offset of the chunk the firmware acknowledged.
  bool (*recv_edid_cea_ack)(dmcu* dmcu, int* offset);
};

struct dmcu {
  dc_context* ctx;
  const dmcu_funcs* funcs;
  u32 psp_version;
};

}  // namespace orv
