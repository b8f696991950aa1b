// The DCE 12 display's events for the interrupt path (the Zeda boards), on
// the enable and acknowledge registers of zeduve_regs_dc_irq.h.  Each
// running CRTC of the DCE 12 engine has a vblank at the start of each of its
// vertical blanks; at one, a primary surface address written since the last
// vblank (changed or not) counts as a flip, and the flip (8 + 2 n), VUPDATE (7 + 2 n) and
// vblank (19 + n) vectors of CRTC n go through the GPU's interrupt ring
// (display client 4) while their enables are set.  Acknowledges are
// pulses.  Vblanks are timed only while one has something to do there (an
// enable set or a flip to latch), so an idle display adds no events.
#pragma once

#include <stdint.h>

namespace sim {

class Gpu;
class Dce12Model;

class Dce12IrqModel {
 public:
  static constexpr uint32_t kClient = 4;
  static constexpr uint32_t kVblankSource = 19, kFlipSource = 8, kVupdateSource = 7;

  Dce12IrqModel(Gpu& gpu, Dce12Model& model);
  ~Dce12IrqModel();
  Dce12IrqModel(const Dce12IrqModel&) = delete;
  Dce12IrqModel& operator=(const Dce12IrqModel&) = delete;

  // Times the CRTC's next vblank when one has work there.
  void schedule(int crtc);
  void vblank(int crtc);

  uint32_t frames(int crtc) const { return in_range(crtc) ? frames_[crtc] : 0; }
  uint32_t flips(int crtc) const { return in_range(crtc) ? flips_[crtc] : 0; }
  uint64_t vectors() const { return vectors_; }

 private:
  static bool in_range(int i) { return i >= 0 && i < 6; }
  bool has_work(int crtc) const;
  bool raise(uint32_t source);

  Gpu& gpu_;
  Dce12Model& model_;
  uint64_t timer_[6] = {};
  bool flip_pending_[6] = {};  // a primary address written since the last vblank
  uint32_t frames_[6] = {};
  uint32_t flips_[6] = {};
  uint64_t vectors_ = 0;
};

}  // namespace sim
