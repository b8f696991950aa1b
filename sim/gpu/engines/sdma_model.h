// The SDMA copy engines of the SOC15 and NV GPU models.  Each instance has
// the queue registers of its register block, takes its write pointer from
// the doorbell the driver routed to it (or from the write-pointer
// registers), and executes the SDMA packet language the driver's emitters
// write: NOP (with burst skip), linear copy and write, indirect buffers with
// a VMID, fence, trap, register and memory polls (with the HDP flush
// request), conditional execution, constant fill, page-table entries, SRBM
// register writes and cache requests.  Copies, fills and page-table writes
// go through the copy core shared with the test engine (ring_engine.h).
//
// An instance stays silent until its firmware arrived: the security
// processor accepted an SDMA image of the instance's firmware type, or the
// driver wrote a microcode whose first words carry the SDMA model tag
// through the instance's microcode registers.  It then runs while its ring
// is enabled and the engine is not halted, writes its read pointer (bytes)
// to the write-back address, and raises a trap vector of its interrupt
// client while the trap is enabled in its control register.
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

class SdmaEngine : public CopyEngineCore {
 public:
  struct Desc {
    uint32_t block = 0;        // dword offset of the instance's register block
    uint32_t ucode_addr = 0;   // dword offsets of the microcode registers
    uint32_t ucode_data = 0;
    uint32_t client = 0;       // interrupt client of its vectors
    uint32_t psp_fw_type = 0;  // the firmware type the security processor loads for it
    uint32_t queue = 0;        // queue registers: the gfx queue's + this (0x60: the SDMA 4.0 page queue)
    uint32_t trap_ring_id = 0; // ring id of its trap vectors
    bool serves_status = true; // answers the instance's status register (one queue per instance does)
    uint32_t vmhub = 0;        // the VM hub of its client VMIDs (SOC15: a multimedia hub)
    // Its memory client ids in that hub's fault status, for its reads and
    // its writes (a multimedia hub may name them apart).
    uint32_t vm_read_client = 0, vm_write_client = 0;
  };
  struct Fault {
    bool stall = false;
    bool hung = false;   // consumes nothing until its ring is started again (a reset's re-init)
    bool lose_trap = false;
    bool wrong_fence = false;
  };
  SdmaEngine(Gpu& gpu, const Desc& d, uint32_t index);
  Fault& fault() { return fault_; }
  void kick();   // restarts a stalled engine
  uint64_t latency_ns = 20'000;   // per fence

  // A virtual function's host loaded the firmware before the guest started.
  void set_firmware_by_host(bool on) { firmware_by_host_ = on; }
  // The host of a virtual function has enabled the instance's trap
  // interrupt in its control register, which the guest leaves alone.
  void enable_trap_by_host();

  // What the engine saw.
  bool firmware_ok() const;
  uint64_t rptr_bytes() const { return rptr_ * 4ull; }
  uint64_t fences() const { return fences_; }
  uint64_t traps() const { return traps_; }
  uint64_t traps_lost() const { return traps_lost_; }
  uint64_t ibs() const { return ibs_; }
  uint64_t polls() const { return polls_; }
  uint64_t poll_failures() const { return poll_failures_; }   // conditions not met
  uint64_t hdp_flushes() const { return hdp_flushes_; }
  uint64_t reg_writes() const { return reg_writes_; }
  uint64_t skipped_by_cond_exe() const { return cond_skips_; }
  uint64_t burst_nops() const { return burst_nops_; }
  uint64_t mem_syncs() const { return mem_syncs_; }
  const std::string& error() const { return error_; }   // a bad packet stops the engine
  const std::vector<uint32_t>& ucode_words() const { return ucode_; }
  uint32_t index() const { return index_; }
  // A page queue takes its instance's firmware and engine switch from the
  // gfx queue's engine (set by the model).
  void pair_with_page(SdmaEngine* page) {
    page_ = page;
    page->gfx_ = this;
  }

 private:
  uint32_t reg(uint32_t off) const;    // engine register of the instance
  uint32_t qreg(uint32_t off) const;   // register of this queue
  uint32_t ring_dwords() const;
  uint64_t wptr_dwords() const;
  bool runnable() const;
  void schedule();
  void run();
  void hook_doorbell();
  // A packet source: the ring (wrapping) or an IB (linear, in a VMID).
  struct Stream;
  bool fetch(const Stream& s, uint64_t at, uint32_t* v) const;
  // Executes the packet at `at`; `len` gets its dwords.  False: stop.
  bool exec(const Stream& s, uint64_t at, uint32_t* len, bool* fenced);
  bool poll(const uint32_t* p, uint32_t hdr, uint32_t vmid);

  Desc d_;
  uint32_t index_;
  SdmaEngine* page_ = nullptr;   // gfx queue: its instance's page queue
  SdmaEngine* gfx_ = nullptr;    // page queue: its instance's gfx queue
  Fault fault_;
  uint64_t rptr_ = 0;                // dwords consumed
  uint64_t doorbell_wptr_ = 0;       // bytes, from the doorbell
  uint32_t doorbell_hooked_ = ~0u;
  bool scheduled_ = false;
  uint64_t timer_ = 0;
  std::vector<uint32_t> ucode_;      // microcode words written since the address was zeroed
  bool ucode_loading_ = false;
  bool firmware_by_host_ = false;
  uint64_t fences_ = 0, traps_ = 0, traps_lost_ = 0, ibs_ = 0, polls_ = 0, poll_failures_ = 0, hdp_flushes_ = 0;
  uint64_t reg_writes_ = 0, cond_skips_ = 0, burst_nops_ = 0, mem_syncs_ = 0;
  std::string error_;
};

// The engines of a GPU, built from its chip profile (none on families the
// model does not cover yet).  On SOC15 an instance's page queue is a second
// engine on the same register block.
class SdmaModel {
 public:
  explicit SdmaModel(Gpu& gpu);
  size_t count() const { return engines_.size(); }
  SdmaEngine& engine(size_t i) { return *engines_.at(i); }
  // The descriptions of a chip's engines (empty when not modelled).
  static std::vector<SdmaEngine::Desc> descs_of(const Gpu& gpu);

 private:
  std::vector<std::unique_ptr<SdmaEngine>> engines_;
};

}  // namespace sim
