// The VM hubs of a SOC15 or NV GPU model (the NV members at their own
// context and engine strides): the 18 invalidation engines of each hub
// (a request completes at once: the acknowledge register shows the
// request's VMID bits; a completed request of VMID 0 drops the translator's
// cached GART translations, one of the GFX hub for a client VMID loads that
// VMID's page-directory base and table geometry, from its context registers,
// into the GPU's VM contexts), the engines' semaphores (a read that returns
// bit 0 = 1 acquires, writing 0 releases), the L2 protection-fault status
// and control, and the GPU's apertures, filled from the GFX hub's
// registers as the driver programs them.  The board firmware leaves the
// framebuffer location of both hubs set.
//
// Faults reach the driver through the interrupt writer a test attaches:
// a translator fault fills the GFX hub's fault status and raises a UTCL2
// vector; plant_fault raises one for any hub and client.  Switches: an
// engine that never acknowledges, a semaphore that is never free.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace sim {

class Gpu;
class IhWriter;
class VmContexts;

class Soc15HubModel {
 public:
  // The framebuffer's MC base the board firmware programs.
  static constexpr uint64_t kFbBase = 0x8000000000ull;

  explicit Soc15HubModel(Gpu& gpu);
  ~Soc15HubModel();

  struct Faults {
    bool never_ack = false;        // engines never show the acknowledge
    bool semaphore_busy = false;   // semaphores never read as acquired
  };
  Faults& faults() { return faults_; }
  void set_ih_writer(IhWriter* ih) { ih_ = ih; }
  // The client VMIDs' contexts of a hub (null for a hub the chip lacks).
  VmContexts* contexts(uint32_t hub) const { return hub < hub_count_ ? contexts_[hub].get() : nullptr; }
  // Absolute dword offset of a hub's fault status register (~0u: none).
  uint32_t fault_status_reg(uint32_t hub) const;

  uint32_t hubs() const { return hub_count_; }
  // What the host of a virtual function leaves in the GFX hub it owns
  // before the guest starts: the system aperture over the whole VRAM, the
  // AGP aperture closed and the L1 TLB on (the registers' reset values, so
  // a guest that leaves them alone translates through them).
  void host_system_aperture();
  // Absolute dword offset of a named register of a hub's map (see
  // the register header); ~0u when the hub has none.
  uint32_t reg(uint32_t hub, uint32_t map_offset) const;

  // Request words written to any engine of a hub, in order, with the engine
  // and a sequence number counted over all hubs.
  struct Request {
    uint32_t engine, word;
    uint64_t seq = 0;
  };
  const std::vector<Request>& requests(uint32_t hub) const { return hubs_[hub].requests; }
  uint32_t semaphore_acquires(uint32_t hub) const { return hubs_[hub].acquires; }
  uint32_t semaphore_releases(uint32_t hub) const { return hubs_[hub].releases; }

  // A protection fault on `hub` with the given L2 status word (latched
  // unless one is latched already: that one then gets its more-faults
  // bit); the vector goes out with `client` (18 MM hub 0, 6 MM hub 1, 27
  // the GFX hub's UTCL2), source 0, the VMID source of the hub (1 for a
  // multimedia hub), the address's page in its data and bit 7 of data 1
  // set for a retry fault.  False when no writer is attached or it refused.
  bool plant_fault(uint32_t hub, uint32_t client, uint32_t status, uint64_t addr, bool retry = false,
                   uint64_t timestamp = 0, uint32_t pasid = 0);

 private:
  struct Hub {
    const void* map = nullptr;   // the member's register map
    uint32_t base = 0;           // dword base of the map
    uint32_t eng_stride = 1;     // distance of the engines' semaphore/request/acknowledge
    uint32_t ctx_addr_stride = 2;   // distance of the contexts' address pairs
    bool sem = false;
    bool held[18] = {};
    std::vector<Request> requests;
    uint32_t acquires = 0, releases = 0;
  };
  void hook(uint32_t hub);
  void program_apertures();
  void translator_fault(uint64_t addr, bool write);
  void load_context(uint32_t hub, uint32_t vmid);

  Gpu& gpu_;
  Faults faults_;
  IhWriter* ih_ = nullptr;
  Hub hubs_[3];
  uint32_t hub_count_ = 0;
  uint64_t seq_ = 0;
  // Each hub's client VMIDs (the GFX hub's first).
  std::unique_ptr<VmContexts> contexts_[3];
};

}  // namespace sim
