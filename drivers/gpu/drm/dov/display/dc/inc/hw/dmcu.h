// The DMCU block as the Display Core's other parts reach it: the firmware
// state and the operations they call.  The DCE blocks fill the table; every
// slot may be absent.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

struct dmcu;

struct dmcu_funcs {
  bool (*is_dmcu_initialized)(dmcu* dmcu);   // the firmware is out of reset
  bool (*send_edid_cea)(dmcu* dmcu, int offset, int total_length, u8* data, int length);
  bool (*recv_dov_vsdb)(dmcu* dmcu, int* version, int* min_frame_rate, int* max_frame_rate);
  bool (*recv_edid_cea_ack)(dmcu* dmcu, int* offset);
  // The PSR wait-loop count; the clock managers pass the display clock in
  // MHz divided by 7.
  void (*psr_wait_loop)(dmcu* dmcu, unsigned int wait_loop_number);
};

struct dmcu {
  dc_context* ctx;
  const dmcu_funcs* funcs;
  u32 dmcu_state;
  u32 psp_version;
  u32 cached_wait_loop_number;
  u32 dmcu_version;
  bool auto_load_dmcu;
};

}  // namespace orv
