// The interrupt handler (IH) of the SOC15 and NV GPU models: it writes
// 32-byte vectors into the ring memory the driver programmed (through the
// GPU's address resolver), advances the ring's write pointer, copies it to
// the write-back address (bit 0: overflow), serves the write-pointer
// register, takes the read pointer from the doorbell or the register and
// raises the GPU's interrupt line while ring 0's interrupt is enabled.
// Vectors for rings 1 and 2 are announced by a self interrupt (client 0,
// source 0, ring id 1 or 2, source data 0 = that ring's write pointer) on
// ring 0.  On the chips whose IH has a client-configuration pair, clients
// 18 and 27 go to ring 1 once the driver routed them there.
//
// The SI, CIK and VI families have one ring of 16-byte vectors at fixed
// offsets (dword 0: source id; 1: source data, 28 bits; 2: ring id, VMID,
// PASID), the write-pointer copy with bit 0 as the overflow flag, the
// overflow clear in ring-control bit 31, the interrupt enable in IH-control
// bit 0 (vivur_ih: ring-control bit 17) and, on the vivur_ih chips, the read
// pointer through a doorbell and the ring in system memory by bus address.  SRBM status bit 17 shows the IH busy while a
// test says so; a soft reset (SRBM soft-reset bit 10 set) ends that.
//
// Faults a test switches on: a lost line (vectors are written, the line is
// not raised), and raw vectors with any client and source bytes.  An
// overflow happens by itself when the writer overtakes the read pointer.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <vector>

#include "sim/gpu/gpu.h"

namespace sim {

class IhWriter {
 public:
  struct Vector {
    uint32_t client = 0, source = 0, ring_id = 0, vmid = 0, vmid_src = 0;
    uint64_t timestamp = 0;   // 48 bits; 0: the model's clock
    uint32_t pasid = 0;
    uint32_t data[4] = {};
  };
  struct Fault {
    bool lose_line = false;   // vectors are written, the line is never raised
  };

  // The newest writer of a GPU is the one its display events use (its
  // register hooks replace those of the writers before it).
  explicit IhWriter(Gpu& gpu);
  ~IhWriter();
  IhWriter(const IhWriter&) = delete;
  IhWriter& operator=(const IhWriter&) = delete;
  Fault& fault() { return fault_; }

  // A source raises a vector: written to the ring its client is routed to
  // when the source is enabled (see gate) and that ring is enabled.  False
  // when it was not written.
  bool raise(const Vector& v);
  // The same on a chosen ring (0, 1 or 2), whatever the routing.
  bool raise_to(int ring, const Vector& v);
  // Writes eight raw dwords (four on the 16-byte families) as one vector of
  // ring 0, whatever they hold.
  bool raise_raw(const uint32_t dw[8]);
  // The 16-byte families: whether the ring is this model's, the IH busy flag
  // of SRBM status, and the soft resets of the IH seen.
  bool legacy() const { return legacy_; }
  uint32_t vector_bytes() const { return legacy_ ? 16 : 32; }
  void set_busy(bool busy) { busy_ = busy; }
  uint64_t soft_resets() const { return soft_resets_; }
  // Whether a source may raise vectors (the driver enabled it); without a
  // gate every source may.
  void gate(uint32_t client, uint32_t source, std::function<bool()> enabled);

  // Sets a ring's write pointer and overflow flag as the hardware would
  // hold them (a test's broken hardware).
  void set_pointer(int ring, uint32_t wptr, bool overflow) {
    rings_[ring].wptr = wptr;
    rings_[ring].overflow = overflow;
  }

  // What the model saw.
  uint32_t ring_for_client(uint32_t client) const;
  uint32_t wptr(int ring) const { return rings_[ring].wptr; }
  bool overflowed(int ring) const { return rings_[ring].overflow; }
  uint32_t rptr(int ring) const;                        // as the model reads it now
  const std::vector<uint32_t>& doorbell_rptrs(int ring) const { return rings_[ring].reports; }
  uint64_t written() const { return written_; }
  uint64_t overwritten() const { return overwritten_; }   // vectors the writer wrote over unread
  uint64_t lines_raised() const { return lines_; }
  uint64_t refused() const { return refused_; }           // gated, or the ring was disabled
  uint64_t overflow_clears() const { return overflow_clears_; }

 private:
  struct RingRegs {
    uint32_t cntl, base, base_hi, rptr, wptr, doorbell, wb_lo, wb_hi;   // dword offsets, 0: none
  };
  struct Ring {
    RingRegs r{};
    uint32_t wptr = 0;
    bool overflow = false;
    uint32_t doorbell_hooked = ~0u;
    std::vector<uint32_t> reports;
  };
  uint32_t reg(uint32_t dword) const { return gpu_.regs().peek(4 * dword); }
  bool enabled(int ring) const;
  uint32_t size(int ring) const;
  bool write_vector(int ring, const uint32_t dw[8]);
  void write_back_wptr(int ring);   // ring 0's pointer into its write-back slot, when enabled
  bool write_legacy(const uint32_t dw[4]);
  void hook_doorbell(int ring);

  Gpu& gpu_;
  Fault fault_;
  Ring rings_[3];
  bool has_cfg_ = false;
  bool legacy_ = false, vivur_ = false, busy_ = false;
  uint32_t ih_cntl_ = 0;
  uint64_t soft_resets_ = 0;
  void init_legacy();
  uint32_t cfg_index_ = 0, cfg_data_ = 0;
  std::map<uint32_t, uint32_t> client_cfg_;
  std::map<uint32_t, std::function<bool()>> gates_;
  uint64_t written_ = 0, overwritten_ = 0, lines_ = 0, refused_ = 0, overflow_clears_ = 0;
};

// A CIK or VI copy engine that stopped on an illegal instruction raises its
// source (241 for engine 0, 247 for engine 1; the engine in the ring id's
// bits 0-1, queue 0) through the GPU's writer, when it has one.
inline void raise_sdma_illegal(IhWriter* ih, uint32_t engine) {
  if (!ih) return;
  IhWriter::Vector v;
  v.source = engine ? 247 : 241;
  v.ring_id = engine;
  ih->raise(v);
}

}  // namespace sim
