// The VCE video encoder of a CIK, VI or SOC15 GPU model (VCE 2.0, 3.x and
// 4.0 share one register interface; the generation picks the offsets, the
// instance count and the ring modes), as much as the driver's blocks need:
//
// - Registers: one bank per engine instance.  VCE 3.x has two instances
//   behind the graphics index register (instance select (i << 4) | 7, or an
//   instance broadcast: writes reach every present instance, reads the first
//   present one); a harvested instance drops writes and reads 0.  The
//   harvest fuse in the SMC space says which are present.
// - The ECPU boots when its clock is on (VCPU control bit 0) and it leaves
//   soft reset (bit 0, set at power-up), provided the start programmed the
//   instance in the order of its generation (see StartJudge: the ring
//   registers, the memory interface and cache windows, the interrupt
//   enable, the clock, the release), the memory interface is not stalled
//   and cache window 0 shows a firmware image (the fixture's tag) with
//   stack and data windows that have sizes and overlap neither it nor the
//   other instance's; then status bit 1 reads set.  A refused start leaves
//   it down until it is put back into reset, and says why in error().
//   Clock off or soft reset stops it; an SRBM soft reset of the instance
//   puts every register back.
// - Rings (two on VCE 2.0, three on the others) are consumed when their
//   write pointer is written and the instance runs: no-op, end, IB (physical;
//   the VM form with its VMID only on VM-mode rings), fence (written by GPU
//   address), trap (interrupt source 167, data word = ring, while the trap
//   enable is on), and on VM-mode rings the pipeline-sync wait, page-table
//   base, TLB flush, register write and register wait.  An unknown command
//   halts the ring until it is programmed again; an unmet wait stops it
//   where it is.
// - IBs are read as the firmware reads command records: session, create
//   (whose length must be the one of the firmware's major version: 0x40
//   from 52 on, else 0x30), destroy and the rest; a record with a bad length
//   ends the IB as malformed.  The model keeps the open sessions.
// - VCE 2.0's memory interface reports clean, and stall-done while stalled.
//
// Faults a test switches on: an ECPU that never boots, rings that consume
// nothing, a lost trap, a memory interface that never reports clean, an
// engine that reads busy, a job that hangs in the status register.
#pragma once

#include <stdint.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/gpu/engines/start_judge.h"
#include "sim/gpu/gpu.h"

namespace sim {

class VceModel {
 public:
  enum class Gen { V2, V3, V4 };
  struct Fault {
    bool ecpu_dead = false;
    bool rings_stalled = false;
    bool lose_trap = false;
    bool lmi_dirty = false;
    bool hung = false;   // status shows a job stuck (bits 3-4)
  };
  // `harvest` (VCE 3.x): bit 0 instance 0 absent, bit 1 instance 1 absent;
  // written into the chip's harvest fuse.
  VceModel(Gpu& gpu, Gen gen, uint32_t harvest = 0);
  Fault& fault() { return fault_; }
  // Shows the instance busy in SRBM status 2 (or idle again).
  void set_busy(uint32_t inst, bool busy);

  struct Ib {
    uint32_t ring, vmid;
    uint64_t addr;
    std::vector<uint32_t> words;
  };
  const std::vector<Ib>& ibs() const { return ibs_; }
  const std::set<uint32_t>& sessions() const { return sessions_; }
  uint32_t malformed_ibs() const { return malformed_; }
  uint32_t boots(uint32_t inst) const { return inst < 2 ? boots_[inst] : 0; }
  bool running(uint32_t inst) const { return inst < 2 && running_[inst]; }
  uint32_t fences() const { return fences_; }
  uint32_t traps() const { return traps_; }
  uint32_t ring_commands(uint32_t ring) const { return ring < 3 ? commands_[ring] : 0; }
  const std::string& error() const { return error_; }
  // The register writes of the last start instance `inst` accepted, in
  // order (for a test that replays a start changed in one place).
  const std::vector<StartJudge::Write>& last_start(uint32_t inst) const { return judge_[inst & 1].last_start(); }
  // The page-directory base a VM-mode ring last set for `vmid`.
  uint64_t page_dir(uint32_t vmid) const { return vmid < 16 ? pd_[vmid] : 0; }
  // The register at driver dword address `reg` as instance `inst` holds it.
  uint32_t reg(uint32_t inst, uint32_t reg) const { return get(inst, reg); }
  // The dword address of a VCE 4.0 register (offset in VCE segment 0).
  uint32_t v4(uint32_t off) const { return base_ + off; }

 private:
  struct Map {
    uint32_t status, vcpu_cntl, soft_reset, off[3], size[3];
    uint32_t rb_lo[3], rb_hi[3], rb_size[3], rptr[3], wptr[3];
    uint32_t int_en, int_status, lmi_ctrl2, lmi_status;
    uint32_t bar40[3], bar64[3];   // 0: none
  };
  uint32_t instances() const { return gen_ == Gen::V3 ? 2 : 1; }
  bool present(uint32_t inst) const { return inst < instances() && !(harvest_ >> inst & 1); }
  int selected() const;   // -1: broadcast
  uint32_t get(uint32_t inst, uint32_t reg) const;
  void set(uint32_t inst, uint32_t reg, uint32_t v) { bank_[inst][reg] = v; }
  void bank(uint32_t reg);
  void on_write(uint32_t inst, uint32_t reg, uint32_t v, uint32_t old);
  uint32_t on_read(uint32_t inst, uint32_t reg) const;
  void reset_instance(uint32_t inst);
  void update_ecpu(uint32_t inst);
  std::vector<StartStep> start_program(uint32_t inst) const;
  std::string image_fault(uint32_t inst, uint32_t* major) const;
  uint64_t window_base(uint32_t inst, uint32_t w) const;
  void run_ring(uint32_t inst, uint32_t ring);
  bool exec_ib(uint32_t ring, uint32_t vmid, uint64_t addr, uint32_t len);
  bool mem_read(uint32_t vmid, uint64_t addr, void* out, uint64_t bytes) const;
  uint32_t read_dw(uint64_t a) const;
  void trap(uint32_t inst, uint32_t ring);

  Gpu& gpu_;
  Gen gen_;
  uint32_t harvest_;
  bool vm_mode_ = false;
  uint32_t base_ = 0;   // VCE 4.0's segment 0
  uint32_t rings_ = 3;
  Map m_ = {};
  Fault fault_;
  std::vector<uint32_t> banked_;
  std::unordered_map<uint32_t, uint32_t> bank_[2];
  bool running_[2] = {};
  bool out_of_reset_[2] = {};   // clock on and reset bit clear
  uint32_t boots_[2] = {};
  uint32_t fw_major_[2] = {};
  StartJudge judge_[2];
  bool halted_[2][3] = {};
  std::vector<Ib> ibs_;
  std::set<uint32_t> sessions_;
  uint32_t malformed_ = 0, fences_ = 0, traps_ = 0;
  uint32_t commands_[3] = {};
  uint64_t pd_[16] = {};
  std::string error_;
};

}  // namespace sim
