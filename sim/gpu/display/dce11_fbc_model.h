// The frame-buffer compressor of the DCE 11.0 engine (the CZ APUs) as the
// driver sees it: its control, status and miscellaneous registers and the
// per-pipe compressed-surface address and pitch.  The status's enabled bit
// follows the control: it reads set while both the compressor (FBC enable)
// and graphics compression are on, clear otherwise, at once (the model has
// no compression latency, so a wait for the state ends on its first read).
// The compressed surface registers keep what the driver wrote.  Compression
// is transparent: the scan-out still reads the pipe's surface, so the
// picture does not depend on this block.
#pragma once

#include <stdint.h>

#include "sim/gpu/register_file.h"

namespace sim {

class Dce11FbcModel {
 public:
  explicit Dce11FbcModel(RegisterFile& regs);

  // The status reads what the control asks for (the hardware's answer).
  bool enabled() const;
  // The pipe the control selects as the compression source.
  uint32_t source_pipe() const;
  // The compressed surface a pipe's display plane (0 to 2, the pipes with
  // a compressor path) was given: the 64-bit GPU address and the pitch
  // field (bits 6-16, as programmed).
  uint64_t compressed_address(unsigned pipe) const;
  uint32_t compressed_pitch(unsigned pipe) const;

  // A compressor that never confirms a state change (the status keeps its
  // last value): the driver's bounded wait runs out.
  void set_stuck(bool stuck) { stuck_ = stuck; }

 private:
  bool follows_control() const;

  RegisterFile& regs_;
  bool stuck_ = false;
  bool last_ = false;
};

}  // namespace sim
