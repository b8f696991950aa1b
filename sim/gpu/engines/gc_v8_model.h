// The GFX8 graphics block of the VI chips as the "gfx_v8_0" driver block
// meets it: the RLC (enable, safe-mode handshake, clock and power status,
// GPU clock capture), the idle status words, the HQD registers banked by
// the SRBM queue selection (activation, dequeue), the graphics ring 0
// registers, the doorbells of the rings, and the queues the CP runs: the
// graphics ring, the KIQ programmed through its HQD registers and the
// compute queues the KIQ maps from their queue descriptors.
//
// The CP microcode is placed by the device core (the model does not see a
// load path of its own). The queues run on the PM4 command processor of
// the GPU model (sim/gpu/engines/cp_engine.h); setting a micro engine's halt stops
// its queues until they are programmed again.
//
// The status words report the block busy while a queue's command
// processor holds work it has not finished (GUI active, CP busy, the CP
// units' bits of the second word).
//
// Faults a test switches on: a busy block (GUI active, status word not
// idle), a safe-mode request never acknowledged, a dequeue that never
// completes.
#pragma once

#include <stdint.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sim {

class Gpu;
class CpEngine;
struct ChipProfile;

// Names the GFX8 registers in a VI chip profile (dwords another header
// names already keep that name).
void add_gfx8_regs(ChipProfile& p);

class GcV8Model {
 public:
  explicit GcV8Model(Gpu& gpu);
  ~GcV8Model();

  struct Fault {
    bool busy = false;               // GUI active and a busy status word
    bool safe_mode_stuck = false;    // the RLC never acknowledges a safe-mode request
    bool dequeue_stuck = false;      // an HQD stays active after a dequeue request
  };
  Fault& fault() { return fault_; }

  // One queue the CP runs.
  struct Queue {
    uint32_t me = 0, pipe = 0, queue = 0;
    uint64_t base = 0;           // ring buffer GPU address
    uint32_t size_dw = 0;        // ring size in dwords
    uint64_t rptr_addr = 0;      // read-pointer report address
    uint64_t wptr_addr = 0;      // write-pointer poll address
    uint32_t doorbell = 0;       // doorbell index (dwords)
    bool use_doorbell = false;
    bool active = false;
    uint32_t rptr = 0;
    uint64_t mqd = 0;            // the queue descriptor's GPU address (0 for the graphics ring)
  };
  const Queue& gfx_ring() const { return gfx_; }
  // Active HQDs by (ME, pipe, queue): the KIQ and the mapped compute queues.
  const std::map<uint32_t, Queue>& hqds() const { return hqds_; }
  static uint32_t key(uint32_t me, uint32_t pipe, uint32_t queue) { return me << 8 | pipe << 4 | queue; }

  // What the driver left in an HQD register of a queue.
  uint32_t hqd_reg(uint32_t me, uint32_t pipe, uint32_t queue, uint32_t reg) const;

  // Whether the CP may run: RLC on, micro engines not halted.
  bool rlc_enabled() const;
  bool gfx_running() const;
  bool compute_running() const;
  // Whether the graphics ring's, or any compute queue's (the KIQ's too),
  // command processor holds work it has not finished: the busy bits of the
  // status words.
  bool gfx_holds_work() const;
  bool compute_holds_work() const;

  // The command processors running the queues: one for the graphics ring
  // (once its base is programmed) and one per activated HQD, each started
  // from the queue's registers or descriptor and run by its doorbell (the
  // graphics ring without a doorbell by CP_RB0_WPTR). Null before the
  // queue is first started (or without a machine).
  CpEngine* gfx_engine() { return gfx_engine_.get(); }
  CpEngine* engine(uint32_t me, uint32_t pipe, uint32_t queue);
  // Maps a compute queue from its descriptor (the KIQ's MAP_QUEUES): reads
  // the MQD at `mqd` and activates the HQD of (me, pipe, queue); false
  // when the descriptor cannot be read.
  bool map_queue(uint64_t mqd, uint64_t wptr_addr, uint32_t doorbell, uint32_t me, uint32_t pipe, uint32_t queue);
  // Unmaps (resets) the queue behind a doorbell; false when none has it.
  bool unmap_queue(uint32_t doorbell);

  // Counters for tests.
  uint32_t safe_mode_requests() const { return safe_mode_requests_; }
  uint32_t rlc_resets() const { return rlc_resets_; }
  uint32_t dequeues() const { return dequeues_; }

 private:
  uint32_t selection() const;   // current SRBM selection as a key
  uint32_t& hqd(uint32_t sel, uint32_t reg);
  void activate(uint32_t sel);
  void deactivate(uint32_t sel);
  void start_gfx();
  Queue queue_from_hqd(uint32_t sel);

  Gpu& gpu_;
  Fault fault_;
  Queue gfx_;
  std::map<uint32_t, std::array<uint32_t, 0x36>> banks_;   // HQD registers by selection
  std::map<uint32_t, Queue> hqds_;
  std::unique_ptr<CpEngine> gfx_engine_;
  std::map<uint32_t, std::unique_ptr<CpEngine>> engines_;
  uint64_t clock_latch_ = 0;
  uint32_t safe_mode_requests_ = 0, rlc_resets_ = 0, dequeues_ = 0;
};

}  // namespace sim
