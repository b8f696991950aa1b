// The DSC encoders of the DCN 2.x and 3.x display engines, as their
// registers (zeduve_regs_dcn20_dsc.h) hold them: the block's clock, the
// forward path from an OPP pipe, the input interface's picture and format,
// the compression core's slice counts and rate-control buffer, and the
// picture parameter set the core encodes with.  The registers keep what the
// driver writes; this reads them back as the encoder would run them.
#pragma once

#include <stdint.h>

#include "sim/display/dsc_decoder.h"

namespace sim {

class RegisterFile;

struct DscEngineState {
  bool clock_on = false;
  bool forward = false;     // the forward path takes an OPP pipe's pixels
  int opp = -1;             // that OPP pipe
  uint32_t input_format = 0, input_bpc = 0;
  uint32_t input_width = 0, input_height = 0;
  uint32_t slices_h = 0, slices_v = 0;    // the core's slices per line and per column
  uint32_t rc_buffer_model_size = 0;
  DscPps pps;               // the parameter set the core encodes with (version 1.x)
};

DscEngineState read_dcn20_dsc(const RegisterFile& regs, uint32_t seg2, int inst);

}  // namespace sim
