// The UVD video decoder of the SI, CIK, VI and first SOC15 GPU models, one
// model for its generations (the register window is one layout):
//   - 3.1 and 4.2 address memory with 32 bits plus extension registers (the
//     cache windows' offsets are addresses, the ring and IB bases 32-bit with
//     bits 39..32 from the 40-bit extension register), 5.0 and later with the
//     64-bit base registers; 3.1 validates a loaded image by its key first;
//   - 6.x (with encode support) and 7.0 add two encode rings;
//   - 7.0 has one window per instance (segment 1 of the UVD block), two on
//     Zeda 20, a base register per cache window, and raises its traps as
//     client 16 (instance 0) or 14.
//
// The start.  The VCPU leaves reset when soft-reset bit 3 clears with its
// clock on (VCPU control bit 9) and the block out of its system-bus reset
// (before 7.0).  It then runs only when
//   - the start programmed its registers in the order of its generation
//     (see StartJudge: resets, memory-interface set-up, cache windows,
//     clock, release; the retries of a boot belong to the start);
//   - the memory arbiter is not stalled (memory-interface control 2 bit 8);
//   - the three cache windows have sizes and do not overlap one another
//     (nor, on Zeda 20, the other running instance's), and window 0 holds
//     the image the driver copied (the model tag at its start): before 7.0
//     window 0 starts at the image's code, 256 bytes in; 7.0 maps the
//     whole image from the window's own base and sees it at offset 32 of
//     the VCPU's view (offset 0 is the security processor's load, which
//     the model does not place);
//   - on 3.1, the loaded image passed its validation.
// Then the status shows bit 1.  A refused start leaves the VCPU down until
// it is put back into reset, and says why in error().  Resetting a running VCPU while its memory traffic
// is not stalled is noted there too.
//
// The rings.  The decode ring is fetched while the VCPU runs, the memory
// arbiter is not stalled and ring-control bit 16 (no fetch) is clear; its
// base and read pointer are programmed with fetching off (a write while it
// fetches stops the ring).  Its packets are the command-stream packets:
// type 0 writes its values to consecutive registers of the block, type 2
// fills, types 1 and 3 and registers outside the block stop the ring.  The
// VCPU commands: on the ring, 0 writes the fence (the context id to the
// 40-bit address of the data words), 2 traps, 8 writes a register, 0xC
// waits for a register, 0xE for a memory word; in an IB, 0 hands the VCPU
// a message and the decode buffer commands (2, 4, 6, 0x200, 0x408, 0x40C)
// name buffers; any other command stops the ring.  A stopped ring runs
// again once its control is written with fetching off.  The encode rings
// run their commands (fences, traps as sources 119 and 120, IBs).  An IB
// and what it names are read through its VMID (the GFX hub's contexts, the
// multimedia hub's on 7.0).  A trap reaches the interrupt handler only
// with the VCPU and system interrupts enabled (interrupt enable bits 1 and
// 2).  The memory interface reports idle (status bits 3..0) and, while
// stalled, its stall done (bits 6 and 9).
//
// Faults a test switches on: a VCPU that never boots, rings that consume
// nothing, a validation that never finishes.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/gpu/engines/start_judge.h"
#include "sim/gpu/gpu.h"

namespace sim {

class UvdModel {
 public:
  enum class Gen { V3_1, V4_2, V5_0, V6, V7_0 };
  struct Fault {
    bool vcpu_dead = false;
    bool rings_stalled = false;
    bool validation_stuck = false;   // the validation stays busy, never done
  };
  // Instances: 1, or 2 on a 7.0 board with a second window; bit i of
  // `harvested` marks instance i fused off (its harvesting register says so).
  UvdModel(Gpu& gpu, Gen gen, uint32_t instances = 1, uint32_t harvested = 0);
  Fault& fault() { return fault_; }

  struct Msg {
    uint32_t inst;
    uint64_t addr;
    uint32_t vmid;   // the IB's
    uint32_t words[16];
  };
  struct EncIb {
    uint32_t inst, ring, vmid;
    std::vector<uint32_t> words;
  };
  // Messages the VCPU read (command 0 inside an IB), encode IBs run.
  const std::vector<Msg>& messages() const { return msgs_; }
  const std::vector<EncIb>& enc_ibs() const { return enc_ibs_; }
  // The last decode IB as read, and its VMID.
  const std::vector<uint32_t>& last_ib() const { return last_ib_; }
  uint32_t fences() const { return fences_; }
  uint32_t traps() const { return traps_; }
  uint32_t boots() const { return boots_; }          // VCPU starts
  uint32_t validations() const { return validations_; }   // key writes on 3.1
  bool running(uint32_t inst = 0) const { return inst < kMaxInst && in_[inst].running; }
  // Register-wait commands that were not met (the ring stopped there).
  uint32_t unmet_waits() const { return unmet_waits_; }
  // 6.x's waits for a VM invalidation (met at once).
  uint32_t invalidation_waits() const { return invalidation_waits_; }
  uint32_t base(uint32_t inst = 0) const { return in_[inst].base; }
  // What the engine last refused or stopped on ("" while nothing was).
  const std::string& error() const { return error_; }
  // The register writes of the last start the VCPU accepted, in order (for
  // a test that replays a start changed in one place).
  const std::vector<StartJudge::Write>& last_start(uint32_t inst = 0) const { return in_[inst].judge.last_start(); }

 private:
  static constexpr uint32_t kMaxInst = 2;
  struct Inst {
    uint32_t base = 0;
    bool running = false;
    bool out_of_reset = false;   // reset, clock and bus let the VCPU go
    uint32_t dec_rptr = 0, dec_wptr = 0;
    bool dec_halted = false;   // a packet the engine does not take stopped the ring
    uint32_t data0 = 0, data1 = 0, ib_lo = 0, ib_hi = 0, vmid = 0;
    bool in_ib = false;
    uint32_t enc_rptr[2] = {}, enc_wptr[2] = {};
    uint32_t ext_ring = 0, ext_vcpu = 0;   // bits 39..32 the 40-bit extension register gave
    uint64_t key_at_ns = 0;                // 3.1: when the key was written (0: never)
    bool key_ok = false;
    StartJudge judge;
  };
  struct Window {
    uint64_t at, bytes;
  };
  enum class Step { Done, Wait, Halt };
  bool legacy32() const { return gen_ == Gen::V3_1 || gen_ == Gen::V4_2; }
  bool has_enc() const { return gen_ == Gen::V6 || gen_ == Gen::V7_0; }
  uint32_t addr(const Inst& in, uint32_t off) const { return 4 * (in.base + off); }
  uint32_t peek(const Inst& in, uint32_t off) const { return gpu_.regs().peek(addr(in, off)); }
  void poke(const Inst& in, uint32_t off, uint32_t v) { gpu_.regs().poke(addr(in, off), v); }
  uint32_t read_dw(uint64_t a) const;
  void write_dw(uint64_t a, uint32_t v);
  bool read_vm(uint32_t vmid, uint64_t a, void* out, uint64_t bytes) const;
  void hook(uint32_t i);
  void written(uint32_t i, uint32_t off, uint32_t v, uint32_t old);
  void windows(const Inst& in, Window (&w)[3]) const;
  bool tagged(uint64_t at) const;
  std::string image_fault(const Inst& in) const;
  bool image_ok(const Inst& in) const;
  std::string refusal(uint32_t i) const;
  bool validated(const Inst& in) const;
  uint32_t fw_status(const Inst& in) const;
  bool stalled(const Inst& in) const;
  void update_vcpu(uint32_t i);
  void note(uint32_t i, const std::string& what);
  void trap(uint32_t i, uint32_t src);
  void run_dec(uint32_t i);
  Step dec_packets(uint32_t i, const uint32_t* words, uint32_t n, uint32_t* done);
  Step dec_reg(uint32_t i, uint32_t reg16, uint32_t val);
  void halt(uint32_t i, const std::string& why);
  void run_enc(uint32_t i, int r);
  bool fetching(const Inst& in) const;

  Gpu& gpu_;
  Gen gen_;
  Fault fault_;
  uint32_t n_ = 1;
  Inst in_[kMaxInst];
  std::vector<Msg> msgs_;
  std::vector<EncIb> enc_ibs_;
  std::vector<uint32_t> last_ib_;
  std::string error_;
  uint32_t fences_ = 0, traps_ = 0, boots_ = 0, validations_ = 0, unmet_waits_ = 0, invalidation_waits_ = 0;
};

}  // namespace sim
