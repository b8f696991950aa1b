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
  // COMPUTE_PGM_LO/HI (address >> 8).  The model runs no shader code; it
  // carries out only what the register-file clearing programs do, for a
  // dispatch with three user-data words (COMPUTE_PGM_RSRC2 bits 1-5 = 3:
  // USER_DATA_0/1 the write-back buffer's GPU address, USER_DATA_2 the
  // pattern): its waves (NUM_THREAD_X x Y x Z / 64 per group, group g on
  // active CU g mod N in engine order, a group's waves round robin over the
  // CU's four SIMDs, each in the lowest free of the SIMD's ten wave slots)
  // write the pattern at dword 1 + ((engine x 16 + CU) x 4 + SIMD) x 10 +
  // slot of the buffer; waves of a program without VGPRs (RSRC1 bits 0-5 =
  // 0) stay resident, holding their slots and the ring's next end-of-pipe
  // fence, until the buffer's first dword holds 0xdeadbeaf (the model looks
  // every 2 microseconds, as the spinning waves would see it).  The CUs are the
  // board's (the synthetic image's geometry).
  struct Dispatch {
    uint32_t ring_id;
    uint32_t x, y, z;
    uint32_t threads_x, threads_y, threads_z, rsrc1, rsrc2;
    uint32_t se_masks[8];   // COMPUTE_STATIC_THREAD_MGMT_SE0 .. SE7
    uint32_t program[2];
  };
  const std::vector<Dispatch>& dispatches() const { return dispatches_; }
  // Fault of the register-file clearing protocol: so many waves of the
  // clearing dispatch of this number (0 the first) never run.
  struct WaveFaults {
    uint32_t dispatch = ~0u;
    uint32_t lost_waves = 0;
  };
  WaveFaults& wave_faults() { return wave_faults_; }

 private:
  uint32_t at(uint32_t seg, uint32_t off) const;   // absolute dword of a GC register
  void gfx_program();
  void hqd_activate();
  CpEngine* engine(uint32_t me, uint32_t pipe, uint32_t queue);
  bool map(uint64_t mqd, uint32_t me, uint32_t pipe, uint32_t queue, uint32_t doorbell);
  // `preempt`: the queue is preempted (its state saved), not reset.
  void unmap(uint32_t doorbell, bool preempt);

  void ensure_ih();

  Gpu& gpu_;
  std::unique_ptr<IhWriter> ih_;   // made with the first engine when no test attached one
  std::unique_ptr<CpEngine> gfx_;
  std::map<uint32_t, std::unique_ptr<CpEngine>> queues_;   // by ring id
  Faults faults_;
  uint32_t safe_mode_requests_ = 0, dequeues_ = 0, rlcg_writes_ = 0;
  std::vector<Dispatch> dispatches_;
  // The clearing protocol's waves.
  void run_waves(uint32_t ring_id, const Dispatch& d);
  bool waves_resident(uint32_t ring_id);
  struct Resident {
    uint32_t ring_id;
    uint64_t wb;
    std::vector<uint32_t> slots;   // SIMD key x 16 + wave slot
  };
  std::map<uint32_t, uint16_t> occupied_;   // by SIMD key: the wave slots in use
  std::vector<Resident> resident_;
  WaveFaults wave_faults_;
  uint32_t clearing_dispatches_ = 0;
  bool stop_watch_ = false;           // a look at the stop words is scheduled
  uint64_t stop_watch_machine_ = 0;   // on the machine of this serial
  void release_stopped();
  void watch_stop_words();
};

}  // namespace sim
