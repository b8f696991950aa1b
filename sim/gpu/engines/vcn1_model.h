// The VCN 1.0 codec with its JPEG 1.0 decoder of a SOC15 GPU model, as much
// as the driver block needs: the power-gating state machine answers the
// requests written to it, the VCPU comes up when it is released from reset
// with its clock on, the DPG write port applies and records its writes, the
// two DPG pause requests are acknowledged, and the decode, encode and JPEG
// rings are consumed when their write-pointer register moves, their packets
// executed (scratch and pitch writes, IBs, fences written by GPU address,
// traps raised as interrupt vectors of client 16).
//
// Faults a test switches on: a VCPU that never boots, rings that consume
// nothing, a power status that never shows the unpaused running code.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class Vcn1Model {
 public:
  struct Fault {
    bool vcpu_dead = false;
    bool rings_stalled = false;
    bool power_code_stuck = false;   // the DPG power-state code stays 0
  };
  struct DpgWrite {
    uint32_t reg;    // full dword offset
    uint32_t value, mask, sram_sel;
  };
  explicit Vcn1Model(Gpu& gpu);
  Fault& fault() { return fault_; }
  // The JPEG ring's size in dwords (the engine has no size register).
  void set_jpeg_ring_dwords(uint32_t dw) { jpeg_dw_ = dw; }

  struct Msg {
    uint64_t addr;
    uint32_t words[16];
  };
  const std::vector<Msg>& dec_messages() const { return msgs_; }
  const std::vector<uint32_t>& last_dec_ib() const { return last_ib_; }
  const std::vector<DpgWrite>& dpg_writes() const { return dpg_; }
  uint32_t enc_ibs() const { return enc_ibs_; }
  uint32_t fences() const { return fences_; }
  uint32_t traps() const { return traps_; }
  uint32_t jpeg_ibs() const { return jpeg_ibs_; }
  uint32_t jpeg_window_writes() const { return window_writes_; }
  uint32_t seg1() const { return seg1_; }
  uint32_t reg(uint32_t off) const { return peek(off); }

 private:
  uint32_t addr(uint32_t off) const { return 4 * (seg1_ + off); }
  uint32_t peek(uint32_t off) const { return gpu_.regs().peek(addr(off)); }
  void poke(uint32_t off, uint32_t v) { gpu_.regs().poke(addr(off), v); }
  uint32_t hdr(uint32_t off) const { return (seg1_ + off) & 0xFFFF; }
  uint32_t read_dw(uint64_t a) const;
  void write_dw(uint64_t a, uint32_t v);
  void trap(uint32_t src);
  void run_dec(uint32_t wptr);
  void dec_pair(uint32_t reg, uint32_t val);
  void run_enc(int i, uint32_t wptr);
  void run_jpeg(uint32_t wptr);
  void jpeg_pair(uint32_t hdr, uint32_t val);
  void jpeg_reg(uint32_t dword, uint32_t val);

  Gpu& gpu_;
  Fault fault_;
  uint32_t seg1_ = 0;
  uint32_t dec_rptr_ = 0;
  uint32_t data0_ = 0, data1_ = 0, context_id_ = 0, ib_lo_ = 0, ib_hi_ = 0;
  bool in_ib_ = false;
  uint32_t enc_rptr_[2] = {};
  uint32_t jpeg_rptr_ = 0, jpeg_dw_ = 1024;
  uint32_t ext_base_ = 0, j_data0_ = 0, j_wr_lo_ = 0, j_wr_hi_ = 0, j_ib_lo_ = 0, j_ib_hi_ = 0;
  std::vector<Msg> msgs_;
  std::vector<uint32_t> last_ib_;
  std::vector<DpgWrite> dpg_;
  uint32_t enc_ibs_ = 0, fences_ = 0, traps_ = 0, jpeg_ibs_ = 0, window_writes_ = 0;
};

}  // namespace sim
