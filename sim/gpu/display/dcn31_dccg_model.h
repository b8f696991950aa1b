// The DCN 3.1 DCCG's DTB clock side of the GPU model, on the registers of
// zeduve_regs_dcn31_dccg.h: the DTB DTO enable status of each of the four
// OTGs follows its enable (the DTO locks at once) unless a test holds it
// back.  Everything else the DCCG holds is a plain register.
#pragma once

#include <stdint.h>

namespace sim {

class RegisterFile;

class Dcn31DccgModel {
 public:
  // The model on a register file whose byte offset is 4 x the dword
  // number; `seg2` is the display engine's segment 2 base.
  Dcn31DccgModel(RegisterFile& regs, uint32_t seg2);
  Dcn31DccgModel(const Dcn31DccgModel&) = delete;
  Dcn31DccgModel& operator=(const Dcn31DccgModel&) = delete;

  // A held DTO never reports enabled.
  void hold_dtb_dto(int otg, bool hold) { held_[otg] = hold; }

 private:
  RegisterFile& regs_;
  bool held_[4] = {};
};

}  // namespace sim
