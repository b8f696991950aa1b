// The VCN 3.0 codec of an NV GPU model, as much as its driver block needs:
// one or two instances, each with its power-gating state machine, a VCPU
// that comes up when released from reset with its clock on, the DPG pause
// handshake, a decode ring and two encode rings consumed when their write
// pointer moves (doorbell or register) and their packets executed (scratch
// register writes, IBs, decode messages, fences written by GPU address,
// traps raised as interrupt vectors of the instance's client), and the
// multimedia scheduler's mailbox that answers a virtual function's start.
//
// Faults a test switches on: a VCPU that never boots, rings that consume
// nothing, a silent scheduler mailbox, a power-gating machine that never
// reaches the requested state.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class Vcn3Model {
 public:
  struct Fault {
    bool vcpu_dead = false;
    bool rings_stalled = false;
    bool mmsch_silent = false;
    // The scheduler's answer word, and the read of the response after the
    // start that first sees it (0: the answer is there at once).
    uint32_t mmsch_answer = 0x10000002;
    uint32_t mmsch_answer_read = 0;
    bool pgfsm_stuck = false;
  };
  // One instance: its register segment 1 (dword address), its interrupt
  // client and the dword indices of its ring doorbells.
  struct Instance {
    uint32_t seg1 = 0;
    uint32_t client = 16;
    uint32_t dec_doorbell = 0;
    uint32_t enc_doorbell[2] = {};
  };
  // `mmsch_seg0`: segment 0 of the first instance, where the scheduler's
  // mailbox sits.
  Vcn3Model(Gpu& gpu, const std::vector<Instance>& insts, uint32_t mmsch_seg0);
  Fault& fault() { return fault_; }

  struct Msg {
    uint32_t inst;
    uint64_t addr;
    uint32_t words[16];
  };
  const std::vector<Msg>& dec_messages() const { return msgs_; }
  const std::vector<uint32_t>& last_dec_ib() const { return last_ib_; }
  uint32_t enc_ibs() const { return enc_ibs_; }
  uint32_t fences() const { return fences_; }
  uint32_t traps() const { return traps_; }
  uint32_t mmsch_starts() const { return mmsch_starts_; }
  // Reads of the scheduler's response register.
  uint32_t mmsch_polls() const { return mmsch_polls_; }
  // The table address and size (dwords) of the last scheduler start.
  uint64_t mmsch_table() const { return mmsch_table_; }
  uint32_t mmsch_size() const { return mmsch_size_; }
  uint32_t reg(uint32_t inst, uint32_t off) const { return gpu_.regs().peek(addr(inst, off)); }

 private:
  struct State {
    Instance cfg;
    uint32_t dec_rptr = 0;
    uint32_t data0 = 0, data1 = 0, context_id = 0, ib_lo = 0, ib_hi = 0;
    bool in_ib = false;
    uint32_t enc_rptr[2] = {};
  };
  uint32_t addr(uint32_t inst, uint32_t off) const { return 4 * (st_[inst].cfg.seg1 + off); }
  uint32_t peek(uint32_t inst, uint32_t off) const { return gpu_.regs().peek(addr(inst, off)); }
  void poke(uint32_t inst, uint32_t off, uint32_t v) { gpu_.regs().poke(addr(inst, off), v); }
  uint32_t read_dw(uint64_t a) const;
  void write_dw(uint64_t a, uint32_t v);
  void trap(uint32_t inst, uint32_t src);
  void hook_instance(uint32_t inst);
  void run_dec(uint32_t inst, uint32_t wptr);
  void dec_pair(uint32_t inst, uint32_t reg, uint32_t val);
  void run_enc(uint32_t inst, int ring, uint32_t wptr);

  Gpu& gpu_;
  Fault fault_;
  std::vector<State> st_;
  uint32_t mmsch0_ = 0;
  std::vector<Msg> msgs_;
  std::vector<uint32_t> last_ib_;
  uint32_t enc_ibs_ = 0, fences_ = 0, traps_ = 0, mmsch_starts_ = 0, mmsch_polls_ = 0, reads_since_start_ = 0;
  uint64_t mmsch_table_ = 0;
  uint32_t mmsch_size_ = 0;
};

}  // namespace sim
