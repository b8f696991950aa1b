// The GC 10 graphics block of the NV chips as the GFX10 driver block sees
// it: the registers it names, and the answers of the RLC and the CP
// micro engines to what the driver polls:
// - the RLC's boot-load status shows completion once the security
//   processor placed an RLC image whose tag is the RLC's ("RLC...");
// - the RLC acknowledges a safe-mode request while its core runs;
// - each CP instruction-cache invalidation completes at once;
// - the RLC-gated mailbox of a virtual function carries out the access
//   written to it (a read returns the register in scratch 0) unless a test
//   switches it to fail with an error bit;
// - the register-remapping probe reads back what the remapping table
//   routes once the table is written (before that the probe register
//   keeps its own value).
// The command processor's packets are the shared CP engine's; this model
// only answers the block's own handshakes.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

class Gpu;
struct ChipProfile;

// Names every GC 10 register the driver block reaches on the profile's chip.
void add_gc_v10_regs(ChipProfile& p);

class Gc10Model {
 public:
  explicit Gc10Model(Gpu& gpu);

  struct Faults {
    bool autoload_never_completes = false;   // the boot-load status never shows completion
    bool icache_never_invalidates = false;   // the invalidation-complete bit never comes
    bool rlc_ignores_safe_mode = false;      // the request bit is never cleared
    uint32_t rlcg_error = 0;                 // bits 24-26 the mailbox reports instead of carrying the access out
    bool remap_active = false;               // the probe reads back through an existing remapping
  };
  Faults& faults() { return faults_; }

  // What the driver did.
  uint32_t rlcg_accesses() const { return rlcg_accesses_; }
  uint32_t icache_invalidations() const { return icache_invalidations_; }
  uint32_t safe_mode_requests() const { return safe_mode_requests_; }
  bool remap_written() const { return remap_entries_ != 0; }
  uint32_t remap_entries() const { return remap_entries_; }
  // Dwords the driver wrote to the RLC's microcode port (direct load).
  uint32_t rlc_ucode_dwords() const { return rlc_ucode_dwords_; }

 private:
  uint32_t seg(uint32_t s) const;
  uint32_t at(uint32_t s, uint32_t off) const { return 4 * (seg(s) + off); }
  bool rlc_image_loaded() const;
  void rlcg_doorbell();

  Gpu& gpu_;
  bool nv1x_;
  Faults faults_;
  uint32_t rlcg_accesses_ = 0, icache_invalidations_ = 0, safe_mode_requests_ = 0;
  uint32_t remap_entries_ = 0, rlc_ucode_dwords_ = 0;
};

}  // namespace sim
