// A generic ring engine of the GPU model: it consumes a ring whenever the
// driver writes the queue's write pointer, executes the test ring kind's
// packets (NOP, IB, fence write with interrupt), writes fence values where the
// packets say, copies its read pointer to the write-back address, and raises
// the queue's interrupt line.  As a copy engine it also executes the copy
// and fill packets, reading and writing memory by GPU address through the
// GPU's translator (VMID 0: the apertures and the GART the driver set up).  Each fence write completes `latency_ns` of
// virtual time after the work before it.
//
// Programming the queue's ring base resets the queue, as a GPU reset does:
// the read pointer and the write-pointer register go back to 0 and a hang
// ends; what the ring held before is never executed.
//
// Faults a test switches on: a stalled engine (consumes nothing until
// kicked, whatever is programmed), a hang (consumes nothing until the queue
// is programmed again, as after a reset), a lost interrupt (fences are
// written, the interrupt never comes), a wrong fence value (the value
// written is one less than the packet's).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class Machine;

// What the model's copy engines do with memory: copies and fills through
// the GPU's address translation (VMID 0: the apertures and the GART the
// driver set up; a client VMID: that VMID's tables), page-table entry
// writes, and the record of each packet executed.  The test engine below
// and the SDMA engines (sdma_model.h) decode their own packet formats and
// share this.
class CopyEngineCore {
 public:
  // Copy and fill packets executed, in order (through the GPU's address
  // translation; `faulted` when any byte of it did not resolve).  `op` is
  // the operation code of the engine's own packet format.
  struct CopyPacket {
    uint32_t op;
    uint64_t src, dst;
    uint32_t bytes;
    uint32_t flags_or_pattern;
    bool faulted;
  };
  const std::vector<CopyPacket>& copy_packets() const { return copies_; }
  void clear_copy_packets() { copies_.clear(); }
  // Keeps only the last `n` packets (long runs); 0 keeps all.
  size_t copy_packet_limit = 0;
  uint64_t copy_bytes() const { return copy_bytes_; }
  // Accesses through a client VMID that faulted in the hub.
  uint64_t vm_faults() const { return vm_faults_; }
  // Page-table write and generate packets executed, in order.
  struct PtePacket {
    uint32_t op;
    uint64_t pe, addr;
    uint32_t count, incr;
    uint64_t flags;
    bool faulted;
  };
  const std::vector<PtePacket>& pte_packets() const { return ptes_; }
  void clear_pte_packets() { ptes_.clear(); }

 protected:
  explicit CopyEngineCore(Gpu& gpu) : gpu_(gpu) {}
  // True once after the GPU was put in another machine (a warm start): the
  // engine's timer went down with the old machine's clock.
  bool moved_machine();
  // Byte access by GPU address in VMID `vmid`; false when part of it faulted.
  bool mem_read(uint32_t vmid, uint64_t addr, void* out, uint64_t bytes);
  bool mem_write(uint32_t vmid, uint64_t addr, const void* in, uint64_t bytes);
  // A forward copy, page by page, so that overlapping ranges behave as the
  // engine's copy would; a fill repeats the little-endian pattern.
  void run_copy(uint32_t op, uint64_t src, uint64_t dst, uint32_t bytes, uint32_t flags, uint32_t vmid);
  void run_fill(uint32_t op, uint64_t dst, uint32_t pattern, uint32_t bytes, uint32_t vmid);
  // `count` 64-bit entries at `pe`: (addr + i x incr) | flags.
  void run_ptes(uint32_t op, uint64_t pe, uint64_t addr, uint32_t count, uint32_t incr, uint64_t flags);

  Gpu& gpu_;
  uint32_t attachments_ = 0;
  uint32_t vmhub_ = 0;   // the VM hub its client VMIDs translate through
  // Its memory client ids in that hub's fault status, reading and writing.
  uint32_t vm_read_client_ = 0, vm_write_client_ = 0;

 private:
  void record(const CopyPacket& c);
  std::vector<CopyPacket> copies_;
  std::vector<PtePacket> ptes_;
  // A fill's pattern buffer (one run of kFillRun bytes at most) and a PTE
  // packet's entries.
  static constexpr uint64_t kFillRun = 256 * 1024;
  std::vector<uint8_t> scratch_;
  std::vector<uint64_t> ptes_scratch_;
  uint64_t copy_bytes_ = 0;

 protected:
  mutable uint64_t vm_faults_ = 0;   // an instruction fetch counts too
};

class RingEngine : public CopyEngineCore {
 public:
  struct Fault {
    bool stall = false;
    bool hang = false;
    bool lose_irq = false;
    bool wrong_fence = false;
  };
  RingEngine(Machine& machine, Gpu& gpu, uint32_t queue, uint32_t irq_line);
  Fault& fault() { return fault_; }
  uint64_t latency_ns = 100'000;   // per fence
  // What the engine saw.
  uint64_t fences_written() const { return fences_; }
  uint64_t irqs_raised() const { return irqs_; }
  uint64_t ibs_run() const { return ibs_; }
  uint64_t nops() const { return nops_; }
  const std::string& error() const { return error_; }   // a bad packet stops the engine
  uint32_t rptr() const { return rptr_; }
  uint64_t model_ns() const { return model_ns_; }   // host time spent executing packets
  // Restarts a stalled engine: it consumes what is pending.
  void kick();
  // Times the queue was reset by programming its ring base.
  uint64_t queue_resets() const { return resets_; }
  // VM flush packets executed (the contexts are in the GPU's VmContexts).
  uint64_t vm_flushes() const { return vm_flushes_; }

 private:
  uint32_t reg(uint32_t r) const;
  void on_wptr();
  void on_program();
  void run();
  bool exec(uint64_t addr_of_packet, uint32_t hdr, const uint32_t* payload, bool in_ib);
  uint32_t read_ring(uint32_t dw) const;

  Machine& machine_;
  uint32_t queue_, line_;
  Fault fault_;
  uint32_t rptr_ = 0;
  uint64_t busy_until_ = 0;
  bool scheduled_ = false;
  uint64_t fences_ = 0, irqs_ = 0, ibs_ = 0, nops_ = 0, model_ns_ = 0, resets_ = 0;
  std::string error_;
  uint32_t ib_vmid_ = 0;   // the VMID of the IB being executed
  uint64_t vm_flushes_ = 0;
};

}  // namespace sim
