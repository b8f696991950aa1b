// The GC 9 graphics block of a SOC15 GPU model (Zeda 10, 12, 20, Daded,
// Vazezi, Vovudaru, Derareriz): the names of the GC registers the driver's
// GFX 9 block touches (its register header and the chip's golden tables),
// and the handshakes the block waits on: the RLC acknowledges a safe-mode
// request at once (the command bit reads back clear), and a dequeue request
// on the selected hardware queue makes it inactive.  The rings themselves
// are the command-processor engine's.
#pragma once

#include <stdint.h>

namespace sim {

class Gpu;
struct ChipProfile;

// True for the chips with a GC 9 block.
bool has_gc9(uint32_t chip);
// Names the GC 9 registers on the profile (rows on dwords another header
// already names are left to that header).
void add_gc9_regs(ChipProfile& p);

class Gc9Model {
 public:
  explicit Gc9Model(Gpu& gpu);
  // Switches: the RLC never acknowledges safe mode; a dequeue never completes.
  struct Faults {
    bool safe_mode_stuck = false;
    bool dequeue_stuck = false;
  };
  Faults& faults() { return faults_; }
  uint32_t safe_mode_requests() const { return safe_mode_requests_; }
  uint32_t dequeues() const { return dequeues_; }

 private:
  Gpu& gpu_;
  Faults faults_;
  uint32_t safe_mode_requests_ = 0, dequeues_ = 0;
};

}  // namespace sim
