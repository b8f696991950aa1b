// The copy engines of the SI and CIK GPU models: two engines per chip, each
// with its ring registers (the second engine's 0x200 dwords above the
// first's), consuming its ring when the driver writes the write pointer.
//
// SI DMA engines speak their own packet family: write (and its PTE/PDE
// generate form), byte copy, indirect buffer with a VMID, fence, trap, SRBM
// register write, constant fill, register and memory polls and NOP.  They
// need no firmware.  CIK SDMA engines speak the SDMA packet language with
// the older counts (byte and entry counts themselves, a 4-dword indirect
// buffer and a 1-dword trap); they stay silent until the driver wrote a
// microcode whose first words carry the SDMA model tag through the engine's
// microcode registers, and while their micro engine is halted.
//
// An engine writes its read pointer (bytes) to the write-back address while
// read-pointer write-back is enabled, shows itself busy in the second SRBM
// status register while work is pending, and raises its trap vector
// (legacy client; SI: source 224 or 244; CIK: source 224 with the engine in
// the ring id) while the trap is enabled in its control register.
//
// Faults a test switches on: a stalled engine (consumes nothing), a hung
// one (consumes nothing until its ring base is programmed again, as a
// reset's re-init does), a lost trap (fences are written, no vector), a
// wrong fence value (one less).
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/gpu/engines/ring_engine.h"

namespace sim {

class Gpu;
struct ChipProfile;

// Names the engines' registers in a SI or CIK chip profile.
void add_legacy_sdma_regs(ChipProfile& p);

class LegacySdmaEngine : public CopyEngineCore {
 public:
  enum class Kind { SiDma, CikSdma };
  struct Fault {
    bool stall = false;
    bool hung = false;   // consumes nothing until its ring is started again (a reset's re-init)
    bool lose_trap = false;
    bool wrong_fence = false;
  };
  LegacySdmaEngine(Gpu& gpu, Kind kind, uint32_t index);
  Fault& fault() { return fault_; }
  void kick();   // restarts a stalled engine
  uint64_t latency_ns = 20'000;   // per fence

  Kind kind() const { return kind_; }
  uint32_t index() const { return index_; }
  bool firmware_ok() const;
  bool busy() const;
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
  const std::string& error() const { return error_; }   // a bad packet stops the engine
  uint64_t illegals() const { return illegals_; }         // illegal instructions met (CIK)
  const std::vector<uint32_t>& ucode_words() const { return ucode_; }
  uint32_t ucode_uploads() const { return ucode_uploads_; }

 private:
  uint32_t reg(uint32_t off) const;   // the engine's register (engine 0's offset)
  uint32_t rb_cntl() const;
  uint64_t ring_base() const;
  bool runnable() const;
  void schedule();
  void run();
  struct Stream;
  bool fetch(const Stream& s, uint64_t at, uint32_t* v) const;
  bool exec_si(const Stream& s, uint64_t at, uint32_t* len, bool* fenced);
  bool exec_cik(const Stream& s, uint64_t at, uint32_t* len, bool* fenced);
  bool run_ib(uint64_t addr, uint32_t dwords, uint32_t vmid);
  void poll(bool mem, uint64_t addr, uint32_t mask, uint32_t ref, uint32_t func, uint32_t vmid);
  void fence(uint64_t addr, uint32_t value, uint32_t vmid);
  void trap();

  Kind kind_;
  uint32_t index_, base_;
  Fault fault_;
  uint64_t rptr_ = 0;   // dwords consumed
  bool scheduled_ = false;
  std::vector<uint32_t> ucode_;
  bool ucode_loading_ = false;
  uint32_t ucode_uploads_ = 0;
  uint64_t fences_ = 0, traps_ = 0, traps_lost_ = 0, ibs_ = 0, polls_ = 0, poll_failures_ = 0, hdp_flushes_ = 0;
  uint64_t reg_writes_ = 0, burst_nops_ = 0;
  std::string error_;
  uint64_t illegals_ = 0;
  bool illegal(uint32_t hdr);
};

// The two engines of a SI or CIK GPU.
class LegacySdmaModel {
 public:
  explicit LegacySdmaModel(Gpu& gpu);
  size_t count() const { return engines_.size(); }
  LegacySdmaEngine& engine(size_t i) { return *engines_.at(i); }

 private:
  std::vector<std::unique_ptr<LegacySdmaEngine>> engines_;
};

}  // namespace sim
