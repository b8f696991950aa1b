// The DCN 3.1 display hub arbiter's return-buffer side of the GPU model, on
// the registers of zeduve_regs_dcn31_hub.h: each pipe's DET size and the
// compressed buffer's size take effect at once, so their "current" fields
// read what was last programmed.  Everything else is a plain register.
#pragma once

#include <stdint.h>

namespace sim {

class RegisterFile;

class Dcn31HubbubModel {
 public:
  // The model on a register file whose byte offset is 4 x the dword
  // number; `seg2` is the display engine's segment 2 base.
  Dcn31HubbubModel(RegisterFile& regs, uint32_t seg2);
  Dcn31HubbubModel(const Dcn31HubbubModel&) = delete;
  Dcn31HubbubModel& operator=(const Dcn31HubbubModel&) = delete;

 private:
  RegisterFile& regs_;
};

}  // namespace sim
