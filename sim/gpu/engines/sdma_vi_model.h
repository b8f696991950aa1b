// The SDMA copy engines of the VI GPU models (the "sdma_v2_4" and
// "sdma_v3_0" driver blocks): one engine per instance at the fixed VI
// register offsets (engine 1 at + 0x200).  An engine takes its write
// pointer from the write-pointer register, from the 32-bit doorbell its
// doorbell register names, or, with write-pointer polling on, from the
// poll address in memory (read every 50 us of device time while enabled);
// it executes the older SDMA encodings the VI emitters write (counts as
// they are, not minus one): NOP with burst skip, linear copy and write,
// 6-dword indirect buffers with a VMID, fence, 2-dword trap, register and
// memory polls (with the HDP flush request), constant fill, page-table
// entries and SRBM register writes.  It writes its read pointer (bytes) to
// the write-back address and raises a trap vector (legacy client 0, source
// 224, ring id = the engine) while the trap is enabled in its control
// register.  The SRBM status 2 word shows an engine busy while it has work.
//
// The microcode of these engines reaches them through the power-management
// firmware's load, which the model does not see (as for the graphics
// block's CP): an engine runs once its ring is enabled and it is not
// halted, unless a test says that no firmware arrived.
//
// Faults a test switches on: no firmware, a stalled engine (consumes
// nothing), a hung one (consumes nothing until its ring base is programmed
// again, as a reset's re-init does), a lost trap, a wrong fence value (one
// less), a busy status.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/gpu/engines/ring_engine.h"

namespace sim {

class Gpu;
class IhWriter;
struct ChipProfile;

// Names the VI SDMA engines' registers in a VI chip profile (dwords another
// header names already keep that name).
void add_sdma_vi_regs(ChipProfile& p);

class SdmaViEngine : public CopyEngineCore {
 public:
  struct Fault {
    bool no_firmware = false;
    bool stall = false;
    bool hung = false;   // consumes nothing until its ring is started again (a reset's re-init)
    bool lose_trap = false;
    bool wrong_fence = false;
    bool busy = false;   // SRBM status 2 shows the engine busy whatever it does
  };
  SdmaViEngine(Gpu& gpu, uint32_t index);
  Fault& fault() { return fault_; }
  void kick();   // restarts a stalled engine
  uint64_t latency_ns = 20'000;   // per fence

  uint64_t rptr_bytes() const { return rptr_ * 4ull; }
  uint64_t fences() const { return fences_; }
  uint64_t traps() const { return traps_; }
  uint64_t traps_lost() const { return traps_lost_; }
  uint64_t ibs() const { return ibs_; }
  uint64_t polls() const { return polls_; }
  uint64_t poll_failures() const { return poll_failures_; }
  uint64_t hdp_flushes() const { return hdp_flushes_; }
  uint64_t reg_writes() const { return reg_writes_; }
  uint64_t burst_nops() const { return burst_nops_; }
  uint64_t doorbell_writes() const { return doorbell_writes_; }
  const std::string& error() const { return error_; }   // a bad packet stops the engine
  uint64_t illegals() const { return illegals_; }         // illegal instructions met
  uint32_t index() const { return index_; }
  bool busy() const;

 private:
  uint32_t reg(uint32_t off) const;
  uint32_t ring_dwords() const;
  uint64_t wptr_dwords() const;
  bool runnable() const;
  bool pending() const;   // the read pointer has not reached the write pointer
  void schedule();
  void run();
  void hook_doorbell();
  void arm_poll();
  struct Stream;
  bool fetch(const Stream& s, uint64_t at, uint32_t* v) const;
  bool exec(const Stream& s, uint64_t at, uint32_t* len, bool* fenced);
  void poll(const uint32_t* p, uint32_t hdr, uint32_t vmid);

  uint32_t index_;
  uint32_t base_;   // engine 0: 0, engine 1: 0x200
  Fault fault_;
  uint64_t rptr_ = 0;             // dwords consumed
  uint64_t doorbell_wptr_ = 0;    // bytes, from the doorbell
  uint32_t doorbell_hooked_ = ~0u;
  bool scheduled_ = false;
  bool poll_armed_ = false;
  uint64_t fences_ = 0, traps_ = 0, traps_lost_ = 0, ibs_ = 0, polls_ = 0, poll_failures_ = 0, hdp_flushes_ = 0;
  uint64_t reg_writes_ = 0, burst_nops_ = 0, doorbell_writes_ = 0;
  std::string error_;
  uint64_t illegals_ = 0;
  bool illegal(uint32_t hdr);
};

// The engines of a VI GPU: one on Rerado, two on the others.
class SdmaViModel {
 public:
  explicit SdmaViModel(Gpu& gpu);
  ~SdmaViModel();
  size_t count() const { return engines_.size(); }
  SdmaViEngine& engine(size_t i) { return *engines_.at(i); }
  static uint32_t engines_of(uint32_t chip);

 private:
  std::vector<std::unique_ptr<SdmaViEngine>> engines_;
  std::unique_ptr<IhWriter> ih_;
};

}  // namespace sim
