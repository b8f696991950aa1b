// The two VCN 2.5/2.6 codec instances and the two JPEG 2.5/2.6 decoder
// instances of a Vovudaru or Derareriz GPU model, as much as their driver
// blocks need: the VCPU of an instance comes up when its block reset is
// released with its clock on, the memory interface is idle, the DPG pause
// request is acknowledged (power status 1 while running unpaused, 2 once
// paused), the decode, encode and JPEG rings are consumed when their write
// pointer moves (doorbell or register) and their packets executed (scratch
// and pitch writes, IBs, fences written by GPU address, traps raised as
// interrupt vectors of the instance's client, 16 or 14), and the
// multimedia scheduler answers the start command of a virtual function.
//
// Faults a test switches on: VCPUs that never boot (per instance), rings
// that consume nothing, a silent scheduler mailbox, JPEG engines that lose
// their pitch writes.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class Vcn25Model {
 public:
  struct Fault {
    uint32_t vcpu_dead = 0;   // bit i: instance i's VCPU never boots
    bool rings_stalled = false;
    bool mmsch_silent = false;
    // The scheduler's answer word, and the read of the response after the
    // start that first sees it (0: the answer is there at once).
    uint32_t mmsch_answer = 0x10000002;
    uint32_t mmsch_answer_read = 0;
    bool pitch_lost = false;
  };
  // `base_doorbell`: dword index of the VCN doorbell base (2 × the 64-bit
  // index); instance i's decode ring rings base + 8i, its encode rings
  // base + 8i + 2 + j, its JPEG ring base + 8i + 1; on a virtual function
  // (`vf`) the VCN rings use base + 2i and base + 2i + 1.
  Vcn25Model(Gpu& gpu, uint32_t base_doorbell, bool vf = false);
  Fault& fault() { return fault_; }

  struct Msg {
    uint32_t inst;
    uint64_t addr;
    uint32_t words[16];
  };
  const std::vector<Msg>& dec_messages() const { return msgs_; }
  uint32_t enc_ibs(uint32_t i) const { return enc_ibs_[i]; }
  uint32_t jpeg_ibs(uint32_t i) const { return jpeg_ibs_[i]; }
  uint32_t fences() const { return fences_; }
  uint32_t traps() const { return traps_; }
  uint32_t mmsch_starts() const { return mmsch_starts_; }
  uint32_t mailbox_reads() const { return mailbox_reads_; }
  uint32_t seg(uint32_t inst, uint32_t s) const { return s ? seg1_[inst] : seg0_[inst]; }

 private:
  uint32_t addr(uint32_t i, uint32_t s, uint32_t off) const { return 4 * (seg(i, s) + off); }
  uint32_t peek(uint32_t i, uint32_t s, uint32_t off) const { return gpu_.regs().peek(addr(i, s, off)); }
  void poke(uint32_t i, uint32_t s, uint32_t off, uint32_t v) { gpu_.regs().poke(addr(i, s, off), v); }
  void setup_vcn(uint32_t i, uint32_t base_doorbell, bool vf);
  void setup_jpeg(uint32_t i, uint32_t base_doorbell, bool vf);
  uint32_t read_dw(uint64_t a) const;
  void write_dw(uint64_t a, uint32_t v);
  void trap(uint32_t i, uint32_t src);
  void run_dec(uint32_t i, uint32_t wptr);
  void dec_pair(uint32_t i, uint32_t reg, uint32_t val);
  void run_enc(uint32_t i, uint32_t k, uint32_t wptr);
  void run_jpeg(uint32_t i, uint32_t wptr);
  void jpeg_pair(uint32_t i, uint32_t hdr, uint32_t val);

  Gpu& gpu_;
  Fault fault_;
  uint32_t seg0_[2] = {}, seg1_[2] = {};
  struct Vcpu {
    uint32_t dec_rptr = 0;
    uint32_t data0 = 0, data1 = 0, context_id = 0, ib_lo = 0, ib_hi = 0;
    bool in_ib = false;
    uint32_t enc_rptr[2] = {};
  } vcpu_[2];
  struct Jpeg {
    uint32_t rptr = 0;
    uint32_t data0 = 0, wr_lo = 0, wr_hi = 0, ib_lo = 0, ib_hi = 0;
  } jpeg_[2];
  std::vector<Msg> msgs_;
  uint32_t enc_ibs_[2] = {}, jpeg_ibs_[2] = {};
  uint32_t fences_ = 0, traps_ = 0, mmsch_starts_ = 0, mailbox_reads_ = 0, reads_since_start_ = 0;
};

}  // namespace sim
