// The UVD video decoder of the SI, CIK, VI and first SOC15 GPU models, one
// model for its generations (the register window is one layout):
//   - 3.1 and 4.2 address memory with 32 bits plus extension registers (the
//     cache windows' offsets are addresses, the ring and IB bases 32-bit with
//     bits 39..32 from the 40-bit extension register), 5.0 and later with the
//     64-bit base registers; 3.1 validates a loaded image by its key first;
//   - 6.x (with encode support) and 7.0 add two encode rings;
//   - 7.0 has one window per instance (segment 1 of the UVD block), two on
//     Zeda 20, and raises its traps as client 16 (instance 0) or 14.
// The VCPU runs only once released from reset (soft-reset bit 3 clear) with
// its clock on (VCPU control bit 9), the block out of its system-bus reset
// (before 7.0), and a loaded image with the model tag behind cache window 0
// (and, on 3.1, a passed validation); then the status shows bit 1.  The
// decode ring is fetched while the VCPU runs and ring-control bit 16 (no
// fetch) is clear: register-write pairs, IBs, fences written by GPU address,
// traps raised as interrupt vectors (source 124), messages read from memory;
// the encode rings run their commands (fences, traps as sources 119 and 120,
// IBs).  An IB and what it names are read through its VMID (the GFX hub's
// contexts, the multimedia hub's on 7.0).  A ring written while the engine
// does not run stays unread.
//
// Faults a test switches on: a VCPU that never boots, rings that consume
// nothing, a validation that never finishes.
#pragma once

#include <stdint.h>

#include <vector>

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

 private:
  static constexpr uint32_t kMaxInst = 2;
  struct Inst {
    uint32_t base = 0;
    bool running = false;
    uint32_t dec_rptr = 0, dec_wptr = 0;
    uint32_t data0 = 0, data1 = 0, ib_lo = 0, ib_hi = 0, vmid = 0;
    bool in_ib = false;
    uint32_t enc_rptr[2] = {}, enc_wptr[2] = {};
    uint32_t ext_ring = 0, ext_vcpu = 0;   // bits 39..32 the 40-bit extension register gave
    uint64_t key_at_ns = 0;                // 3.1: when the key was written (0: never)
    bool key_ok = false;
  };
  bool legacy32() const { return gen_ == Gen::V3_1 || gen_ == Gen::V4_2; }
  bool has_enc() const { return gen_ == Gen::V6 || gen_ == Gen::V7_0; }
  uint32_t addr(const Inst& in, uint32_t off) const { return 4 * (in.base + off); }
  uint32_t peek(const Inst& in, uint32_t off) const { return gpu_.regs().peek(addr(in, off)); }
  void poke(const Inst& in, uint32_t off, uint32_t v) { gpu_.regs().poke(addr(in, off), v); }
  uint32_t read_dw(uint64_t a) const;
  void write_dw(uint64_t a, uint32_t v);
  bool read_vm(uint32_t vmid, uint64_t a, void* out, uint64_t bytes) const;
  void hook(uint32_t i);
  uint64_t image_addr(const Inst& in) const;
  bool image_ok(const Inst& in) const;
  bool validated(const Inst& in) const;
  uint32_t fw_status(const Inst& in) const;
  void update_vcpu(uint32_t i);
  void trap(uint32_t i, uint32_t src);
  void run_dec(uint32_t i);
  bool dec_pair(uint32_t i, uint32_t hdr, uint32_t val);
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
  uint32_t fences_ = 0, traps_ = 0, boots_ = 0, validations_ = 0, unmet_waits_ = 0, invalidation_waits_ = 0;
};

}  // namespace sim
