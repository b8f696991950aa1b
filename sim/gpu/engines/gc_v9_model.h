// The GC 9 graphics block of a SOC15 GPU model (Zeda 10, 12, 20, Daded,
// Vazezi, Vovudaru, Derareriz): the names of the GC registers the driver's
// GFX 9 block touches (its register header and the chip's golden tables),
// and the handshakes the block waits on: the RLC acknowledges a safe-mode
// request at once (the command bit reads back clear), and a dequeue request
// on the selected hardware queue makes it inactive.  The rings run on the
// command-processor engines (sim/gpu/engines/cp_engine.h) this model attaches: the
// graphics ring through its CP_RB0 registers and doorbell control, the
// queue the driver starts through the HQD registers (the KIQ), and every
// queue that KIQ maps from its queue descriptor; an unmap or a dequeue
// stops that queue's engine.  Engines are made when the driver first
// programs a queue (the machine is known by then).
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

namespace sim {

class Gpu;
class CpEngine;
class IhWriter;
struct ChipProfile;

// True for the chips with a GC 9 block.
bool has_gc9(uint32_t chip);
// Names the GC 9 registers on the profile (rows on dwords another header
// already names are left to that header).
void add_gc9_regs(ChipProfile& p);

class Gc9Model {
 public:
  explicit Gc9Model(Gpu& gpu);
  ~Gc9Model();
  // Switches: the RLC never acknowledges safe mode; a dequeue never completes.
  struct Faults {
    bool safe_mode_stuck = false;
    bool dequeue_stuck = false;
  };
  Faults& faults() { return faults_; }
  uint32_t safe_mode_requests() const { return safe_mode_requests_; }
  // Register writes the RLC carried out for a virtual function.
  uint32_t rlcg_writes() const { return rlcg_writes_; }
  uint32_t dequeues() const { return dequeues_; }
  // The engine of the graphics ring and of a compute queue (null until the
  // driver programmed it).
  CpEngine* gfx_engine() { return gfx_.get(); }
  CpEngine* queue_engine(uint32_t me, uint32_t pipe, uint32_t queue);
  // The compute dispatches the queues ran, with the dispatch registers as
  // they stood at the packet and the first two dwords of the program at
  // COMPUTE_PGM_LO/HI (address >> 8).  The model runs no waves.
  struct Dispatch {
    uint32_t ring_id;
    uint32_t x, y, z;
    uint32_t threads_x, threads_y, threads_z, rsrc1, rsrc2;
    uint32_t se_masks[8];   // COMPUTE_STATIC_THREAD_MGMT_SE0 .. SE7
    uint32_t program[2];
  };
  const std::vector<Dispatch>& dispatches() const { return dispatches_; }

 private:
  uint32_t at(uint32_t seg, uint32_t off) const;   // absolute dword of a GC register
  void gfx_program();
  void hqd_activate();
  CpEngine* engine(uint32_t me, uint32_t pipe, uint32_t queue);
  bool map(uint64_t mqd, uint32_t me, uint32_t pipe, uint32_t queue, uint32_t doorbell);
  void unmap(uint32_t doorbell);

  void ensure_ih();

  Gpu& gpu_;
  std::unique_ptr<IhWriter> ih_;   // made with the first engine when no test attached one
  std::unique_ptr<CpEngine> gfx_;
  std::map<uint32_t, std::unique_ptr<CpEngine>> queues_;   // by ring id
  Faults faults_;
  uint32_t safe_mode_requests_ = 0, dequeues_ = 0, rlcg_writes_ = 0;
  std::vector<Dispatch> dispatches_;
};

}  // namespace sim
