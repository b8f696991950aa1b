// The DCN display's events for the interrupt path (DCN 2.0, and DCN 1.0
// and 2.1 on their own interrupt registers).  At the start of each
// vertical blank of a running OTG the engine latches the flips due on the
// HUBPs tied to it; a HUBP whose flip was latched raises its flip vector
// (source 79 + HUBP) while its flip interrupt is enabled, and the OTG
// raises its vblank (60 + OTG) and VUPDATE (87 + OTG) vectors while their
// enables in its global-sync status register are set, all on the display
// client (4) of the interrupt ring.  The acknowledge bits are pulses.
//
// Vblanks are timed only while they have something to do there (a flip
// pending on a HUBP of the OTG, a vblank or VUPDATE interrupt enabled), so
// an idle display adds no events to virtual time.  A test may stop the
// clock (no vblank is timed) and arm it again.
#pragma once

#include <stdint.h>

namespace sim {

class Gpu;
class Dcn20Model;

class Dcn20IrqModel {
 public:
  static constexpr uint32_t kClient = 4;
  static constexpr uint32_t kVblankSource = 60, kFlipSource = 79, kVupdateSource = 87;

  // Where the pipes' flip interrupt and the OTGs' global-sync status sit.
  struct Regs {
    uint32_t flip, flip_stride;   // HUBP 0's flip interrupt (dwords), per HUBP
    uint32_t sync, sync_stride;   // OTG 0's global-sync status (dwords), per OTG
  };
  static Regs dcn10_regs();
  static Regs dcn20_regs();
  static Regs dcn21_regs();

  Dcn20IrqModel(Gpu& gpu, Dcn20Model& model) : Dcn20IrqModel(gpu, model, dcn20_regs()) {}
  Dcn20IrqModel(Gpu& gpu, Dcn20Model& model, Regs layout);
  ~Dcn20IrqModel();
  Dcn20IrqModel(const Dcn20IrqModel&) = delete;
  Dcn20IrqModel& operator=(const Dcn20IrqModel&) = delete;

  void stop();
  void arm();
  // One vertical blank start of an OTG now.
  void vblank(int otg);

  uint32_t frames(int otg) const { return in_range(otg) ? frames_[otg] : 0; }
  uint32_t flips(int hubp) const { return in_range(hubp) ? flips_[hubp] : 0; }
  uint64_t vectors() const { return vectors_; }

 private:
  static bool in_range(int i) { return i >= 0 && i < 6; }
  bool has_work(int otg);
  void schedule(int otg);
  void cancel(int otg);
  bool raise(uint32_t source);
  uint32_t flip_reg(int hubp) const { return 4 * (regs_.flip + regs_.flip_stride * uint32_t(hubp)); }
  uint32_t sync_reg(int otg) const { return 4 * (regs_.sync + regs_.sync_stride * uint32_t(otg)); }

  Gpu& gpu_;
  Dcn20Model& model_;
  Regs regs_;
  bool stopped_ = false;
  uint64_t timer_[6] = {};
  bool flip_seen_[6] = {};   // per HUBP: a flip was pending at the last look
  uint32_t frames_[6] = {};
  uint32_t flips_[6] = {};
  uint64_t vectors_ = 0;
};

}  // namespace sim
