// The VCN 2.0 codec and JPEG 2.x decoder of a SOC15/NV GPU model, as much as
// their driver blocks need: the power-gating state machine answers the
// requests written to it, the VCPU comes up when it is released from reset
// with its clock on, the DPG pause request is acknowledged, the decode,
// encode and JPEG rings are consumed when their write pointer moves
// (doorbell or register) and their packets executed (register writes to
// the scratch registers, IBs, fences written by GPU address, traps raised as
// interrupt vectors of client 16), and the multimedia scheduler answers the
// start command of a virtual function.
//
// Faults a test switches on: a VCPU that never boots, rings that consume
// nothing, a silent scheduler mailbox, a power-gating machine that never
// reaches the requested state, a JPEG engine that loses its pitch writes.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class VcnModel {
 public:
  struct Fault {
    bool vcpu_dead = false;
    bool rings_stalled = false;
    bool mmsch_silent = false;
    uint32_t mmsch_answer = 0x10000002;   // the response word the scheduler writes (a broken one: other bits)
    bool pgfsm_stuck = false;
    bool pitch_lost = false;   // the JPEG engine runs its packets but never writes the pitch register
  };
  // `dec_doorbell`: dword index of the decode ring's doorbell; the encode
  // rings use +2 and +3 (+1 for the single encode ring of a virtual
  // function, `vf`), JPEG +1.
  VcnModel(Gpu& gpu, uint32_t dec_doorbell, bool vf = false);
  Fault& fault() { return fault_; }

  struct Msg {
    uint64_t addr;
    uint32_t words[16];
  };
  const std::vector<Msg>& dec_messages() const { return msgs_; }
  // The dwords of the last decode IB the VCPU ran.
  const std::vector<uint32_t>& last_dec_ib() const { return last_ib_; }
  uint32_t enc_ibs() const { return enc_ibs_; }
  uint32_t fences() const { return fences_; }
  uint32_t traps() const { return traps_; }
  uint32_t jpeg_ibs() const { return jpeg_ibs_; }
  uint32_t mmsch_starts() const { return mmsch_starts_; }
  uint32_t seg0() const { return seg0_; }
  uint32_t seg1() const { return seg1_; }
  uint32_t reg(uint32_t seg, uint32_t off) const { return gpu_.regs().peek(4 * ((seg ? seg1_ : seg0_) + off)); }

 private:
  uint32_t addr(uint32_t seg, uint32_t off) const { return 4 * ((seg ? seg1_ : seg0_) + off); }
  uint32_t peek(uint32_t seg, uint32_t off) const { return gpu_.regs().peek(addr(seg, off)); }
  void poke(uint32_t seg, uint32_t off, uint32_t v) { gpu_.regs().poke(addr(seg, off), v); }
  uint32_t read_dw(uint64_t a) const;
  void write_dw(uint64_t a, uint32_t v);
  void trap(uint32_t src);
  void run_dec(uint32_t wptr);
  void dec_pair(uint32_t reg, uint32_t val);
  void run_enc(int i, uint32_t wptr);
  void run_jpeg(uint32_t wptr);
  void jpeg_pair(uint32_t hdr, uint32_t val);

  Gpu& gpu_;
  Fault fault_;
  uint32_t seg0_ = 0, seg1_ = 0;
  // Decode ring and VCPU-internal registers.
  uint32_t dec_rptr_ = 0;
  uint32_t data0_ = 0, data1_ = 0, context_id_ = 0, ib_vmid_ = 0, ib_lo_ = 0, ib_hi_ = 0;
  bool in_ib_ = false;
  // Encode rings.
  uint32_t enc_rptr_[2] = {};
  // JPEG ring.
  uint32_t jpeg_rptr_ = 0;
  uint32_t j_data0_ = 0, j_wr_lo_ = 0, j_wr_hi_ = 0, j_ib_lo_ = 0, j_ib_hi_ = 0;
  std::vector<Msg> msgs_;
  std::vector<uint32_t> last_ib_;
  uint32_t enc_ibs_ = 0, fences_ = 0, traps_ = 0, jpeg_ibs_ = 0, mmsch_starts_ = 0;
};

}  // namespace sim
