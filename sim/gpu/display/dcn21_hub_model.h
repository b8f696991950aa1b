// The DCN 2.1 additions to the display hub model (zeduve_regs_dcn21_hub.h),
// on top of the DCN 2.0 model's registers: the hub arbiter's host-VM
// (IOMMU) path.  An initialisation request sets the initialisation-done
// status; once both IOMMU enables are set the path reports ready.  A test
// can hold either step back to reach the driver's give-up paths.
#pragma once

#include <stdint.h>

namespace sim {

class RegisterFile;

class Dcn21HubModel {
 public:
  // The model on a register file whose byte offset is 4 x the dword
  // number; `seg2` is the display engine's segment 2 base.
  Dcn21HubModel(RegisterFile& regs, uint32_t seg2);
  Dcn21HubModel(const Dcn21HubModel&) = delete;
  Dcn21HubModel& operator=(const Dcn21HubModel&) = delete;

  void hold_init_done(bool hold) { hold_init_done_ = hold; }
  void hold_ready(bool hold) { hold_ready_ = hold; }
  // The path as the firmware left it before the driver came (ready set).
  void set_ready(bool ready);

 private:
  RegisterFile& regs_;
  uint32_t stat_;       // byte offset of the status register
  bool hold_init_done_ = false;
  bool hold_ready_ = false;
};

}  // namespace sim
