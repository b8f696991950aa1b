/*
 * Emulates the VCE encoder behind register hooks: a driver's register accesses land in
 * per-instance banks, and some writes set the engine going. The constructor picks the register map
 * for the generation, and bank() routes accesses through selected() to on_write() and on_read().
 * Writes to the clock, reset or stall registers lead to update_ecpu(), which boots an instance
 * once its recorded start and its firmware windows pass. A write pointer write leads to
 * run_ring(), which consumes commands on the spot and hands indirect buffers to exec_ib(). Nothing
 * runs in the background, so a ring advances only during such a write, and only after its instance
 * has booted.
 */
#include "sim/gpu/engines/vce_model.h"

#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/vce_firmware.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"

namespace sim {

namespace r = orv::regs::vce;

namespace {
// Ring commands.
constexpr uint32_t kNop = 0x0, kEnd = 0x1, kIb = 0x2, kFence = 0x3, kTrap = 0x4, kIbVm = 0x102, kWaitGe = 0x106,
                   kUpdatePtb = 0x107, kFlushTlb = 0x108, kRegWrite = 0x109, kRegWait = 0x10a;
// Command records of an IB.
constexpr uint32_t kRecSession = 0x00000001, kRecCreate = 0x01000001, kRecDestroy = 0x02000001;
constexpr uint32_t kIrqSource = 167, kSoc15Client = 17;
// Upper bound on the dwords exec_ib() copies, so a huge length in a ring command cannot force a
// huge allocation.
constexpr uint32_t kMaxIbDwords = 1u << 16;

// Registers every generation banks beside the map's (clock gating and the
// memory interface's plain settings).
constexpr uint32_t kPlainV23[] = {
    r::mmVCE_RB_ARB_CTRL,        r::mmVCE_CLOCK_GATING_A,     r::mmVCE_CLOCK_GATING_B,
    r::mmVCE_UENC_CLOCK_GATING,  r::mmVCE_UENC_REG_CLOCK_GATING, r::mmVCE_CGTT_CLK_OVERRIDE,
    r::mmVCE_UENC_CLOCK_GATING_2, r::mmVCE_UENC_DMA_DCLK_CTRL,
};
// Apart from the bank and the start judge, nothing in the model reacts to these; get() returns
// what was last written.
constexpr uint32_t kPlainV2[] = {r::mmVCE_LMI_CTRL, r::mmVCE_LMI_VM_CTRL, r::mmVCE_LMI_SWAP_CNTL,
                                 r::mmVCE_LMI_SWAP_CNTL1, r::mmVCE_LMI_CACHE_CTRL};
constexpr uint32_t kPlainV3[] = {r::mmVCE_LMI_CTRL_V3, r::mmVCE_LMI_VM_CTRL_V3, r::mmVCE_LMI_SWAP_CNTL_V3,
                                 r::mmVCE_LMI_SWAP_CNTL1_V3, r::mmVCE_LMI_CACHE_CTRL_V3};
// Offsets within the segment, unlike the two tables above; the constructor adds base_ when it
// banks them.
constexpr uint32_t kPlainV4[] = {r::v4::CLOCK_GATING_A, r::v4::CLOCK_GATING_B, r::v4::UENC_CLOCK_GATING,
                                 r::v4::UENC_REG_CLOCK_GATING, r::v4::LMI_CTRL, r::v4::LMI_VM_CTRL,
                                 r::v4::LMI_SWAP_CNTL, r::v4::LMI_SWAP_CNTL1, r::v4::LMI_CACHE_CTRL};

// Half-open ranges, so windows that merely touch do not overlap: 0x1000 long at 0x1000 and another
// starting at 0x2000 gives false.
bool overlap(uint64_t a, uint64_t an, uint64_t b, uint64_t bn) { return a < b + bn && b < a + an; }
}  // namespace

// The order matters: rings_, vm_mode_, base_ and m_ are filled first, because the banking loops
// and start_program() read them. A 0 in the map means the generation lacks that register, and
// users of such optional entries test for 0 first.
VceModel::VceModel(Gpu& gpu, Gen gen, uint32_t harvest) : gpu_(gpu), gen_(gen), harvest_(harvest) {
  const uint32_t chip = gpu.profile().chip;
  if (gen == Gen::V2) {
    rings_ = 2;
    m_ = {r::mmVCE_STATUS, r::mmVCE_VCPU_CNTL, r::mmVCE_SOFT_RESET,
          {r::mmVCE_VCPU_CACHE_OFFSET0, r::mmVCE_VCPU_CACHE_OFFSET1, r::mmVCE_VCPU_CACHE_OFFSET2},
          {r::mmVCE_VCPU_CACHE_SIZE0, r::mmVCE_VCPU_CACHE_SIZE1, r::mmVCE_VCPU_CACHE_SIZE2},
          {r::mmVCE_RB_BASE_LO, r::mmVCE_RB_BASE_LO2, 0}, {r::mmVCE_RB_BASE_HI, r::mmVCE_RB_BASE_HI2, 0},
          {r::mmVCE_RB_SIZE, r::mmVCE_RB_SIZE2, 0}, {r::mmVCE_RB_RPTR, r::mmVCE_RB_RPTR2, 0},
          {r::mmVCE_RB_WPTR, r::mmVCE_RB_WPTR2, 0}, r::mmVCE_SYS_INT_EN, 0, r::mmVCE_LMI_CTRL2,
          r::mmVCE_LMI_STATUS, {r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR, 0, 0}, {0, 0, 0}};
    for (uint32_t reg : kPlainV2) bank(reg);
  } else if (gen == Gen::V3) {
    // Decides three things at once: one cache base or three, whether run_ring() accepts the VM
    // commands, and through that whether an indirect buffer can carry a VMID.
    vm_mode_ = chip >= orv::CHIP_RERADO;
    m_ = {r::mmVCE_STATUS, r::mmVCE_VCPU_CNTL, r::mmVCE_SOFT_RESET,
          {r::mmVCE_VCPU_CACHE_OFFSET0, r::mmVCE_VCPU_CACHE_OFFSET1, r::mmVCE_VCPU_CACHE_OFFSET2},
          {r::mmVCE_VCPU_CACHE_SIZE0, r::mmVCE_VCPU_CACHE_SIZE1, r::mmVCE_VCPU_CACHE_SIZE2},
          {r::mmVCE_RB_BASE_LO, r::mmVCE_RB_BASE_LO2, r::mmVCE_RB_BASE_LO3},
          {r::mmVCE_RB_BASE_HI, r::mmVCE_RB_BASE_HI2, r::mmVCE_RB_BASE_HI3},
          {r::mmVCE_RB_SIZE, r::mmVCE_RB_SIZE2, r::mmVCE_RB_SIZE3},
          {r::mmVCE_RB_RPTR, r::mmVCE_RB_RPTR2, r::mmVCE_RB_RPTR3},
          {r::mmVCE_RB_WPTR, r::mmVCE_RB_WPTR2, r::mmVCE_RB_WPTR3},
          r::mmVCE_SYS_INT_EN_V3, r::mmVCE_SYS_INT_STATUS_V3, r::mmVCE_LMI_CTRL2_V3, 0,
          {0, 0, 0}, {0, 0, 0}};
    if (vm_mode_) {
      m_.bar40[0] = r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR0_V3;
      m_.bar40[1] = r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR1_V3;
      m_.bar40[2] = r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR2_V3;
    } else {
      m_.bar40[0] = r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR_V3;
    }
    for (uint32_t reg : kPlainV3) bank(reg);
    // The harvest fuse the driver reads through the SMC.
    if (gpu.profile().apu) gpu.smc().poke(r::ixVCE_HARVEST_FUSE_APU, (harvest & 3) << 27);
    else gpu.smc().poke(r::ixVCE_HARVEST_FUSE, (harvest & 3) << 1);
  } else {
    vm_mode_ = true;
    // Has to come before the map is built, since the map holds absolute dword addresses. With no
    // matching row base_ stays 0.
    for (const RegBaseRow& row : gpu.profile().reg_base)
      if (row.ip == orv::VCE_HWIP && row.instance == 0 && !row.segments.empty()) base_ = row.segments[0];
    namespace v = r::v4;
    const uint32_t b = base_;
    m_ = {b + v::STATUS, b + v::VCPU_CNTL, b + v::SOFT_RESET,
          {b + v::VCPU_CACHE_OFFSET0, b + v::VCPU_CACHE_OFFSET1, b + v::VCPU_CACHE_OFFSET2},
          {b + v::VCPU_CACHE_SIZE0, b + v::VCPU_CACHE_SIZE1, b + v::VCPU_CACHE_SIZE2},
          {b + v::RB_BASE_LO, b + v::RB_BASE_LO2, b + v::RB_BASE_LO3},
          {b + v::RB_BASE_HI, b + v::RB_BASE_HI2, b + v::RB_BASE_HI3},
          {b + v::RB_SIZE, b + v::RB_SIZE2, b + v::RB_SIZE3},
          {b + v::RB_RPTR, b + v::RB_RPTR2, b + v::RB_RPTR3},
          {b + v::RB_WPTR, b + v::RB_WPTR2, b + v::RB_WPTR3},
          b + v::SYS_INT_EN, 0, b + v::LMI_CTRL2, 0,
          {b + v::LMI_VCPU_CACHE_40BIT_BAR0, b + v::LMI_VCPU_CACHE_40BIT_BAR1, b + v::LMI_VCPU_CACHE_40BIT_BAR2},
          {b + v::LMI_VCPU_CACHE_64BIT_BAR0, b + v::LMI_VCPU_CACHE_64BIT_BAR1, b + v::LMI_VCPU_CACHE_64BIT_BAR2}};
    for (uint32_t reg : kPlainV4) bank(reg + b);
  }
  if (gen != Gen::V4)
    for (uint32_t reg : kPlainV23) bank(reg);
  for (uint32_t reg : {m_.status, m_.vcpu_cntl, m_.soft_reset, m_.int_en, m_.int_status, m_.lmi_ctrl2, m_.lmi_status})
    if (reg) bank(reg);
  for (int i = 0; i < 3; ++i)
    for (uint32_t reg : {m_.off[i], m_.size[i], m_.rb_lo[i], m_.rb_hi[i], m_.rb_size[i], m_.rptr[i], m_.wptr[i],
                         m_.bar40[i], m_.bar64[i]})
      if (reg) bank(reg);
  // The judge is built before the reset, which calls forget() on it and leaves the instance in its
  // power-up state.
  for (uint32_t i = 0; i < instances(); ++i) {
    judge_[i] = StartJudge(start_program(i));
    reset_instance(i);
  }

  // An SRBM soft reset of the block puts an instance's registers back (the
  // interrupt handler's reset on the same register keeps its own hook).
  if (gen != Gen::V4) {
    RegisterFile& regs = gpu.regs();
    RegisterFile::WriteHook prev = regs.write_hook(4 * r::mmSRBM_SOFT_RESET);
    // The earlier hook is captured and called first, so installing this one does not drop its
    // effect.
    regs.on_write(4 * r::mmSRBM_SOFT_RESET, [this, prev](uint32_t off, uint32_t v, uint32_t old) {
      if (prev) prev(off, v, old);
      // Acts on bits going from 0 to 1: writing the bit again while it is already set resets
      // nothing, and neither does clearing it.
      const uint32_t rising = v & ~old;
      if (rising & r::SRBM_SOFT_RESET_VCE0) reset_instance(0);
      if (gen_ == Gen::V3 && (rising & r::SRBM_SOFT_RESET_VCE1)) reset_instance(1);
      if (rising & (r::SRBM_SOFT_RESET_VCE0 | r::SRBM_SOFT_RESET_VCE1)) fault_.hung = false;   // the reset ends a hang
    });
  }
}

// Takes over one dword register. The hooks are keyed by byte offset, hence the factor 4, and they
// capture this, so the model has to stay at its address for as long as the hooks can fire.
void VceModel::bank(uint32_t reg) {
  banked_.push_back(reg);
  RegisterFile& regs = gpu_.regs();
  // The value is stored before on_write() runs, so the handlers see the new state through get()
  // and receive the previous value separately as old. In a broadcast each present instance gets
  // its own old value.
  regs.on_write(4 * reg, [this, reg](uint32_t, uint32_t v, uint32_t) {
    const int sel = selected();
    for (uint32_t i = 0; i < instances(); ++i) {
      if (!present(i) || (sel >= 0 && uint32_t(sel) != i)) continue;
      const uint32_t old = get(i, reg);
      set(i, reg, v);
      on_write(i, reg, v, old);
    }
  });
  regs.on_read(4 * reg, [this, reg](uint32_t, uint32_t) -> uint32_t {
    // For a broadcast the loop counts down and keeps overwriting sel, which leaves the lowest
    // present instance. With instance 0 harvested sel ends at 1; with both harvested it stays -1
    // and the read gives 0.
    int sel = selected();
    if (sel < 0)
      for (uint32_t i = instances(); i-- > 0;)
        if (present(i)) sel = int(i);
    if (sel < 0 || !present(uint32_t(sel))) return 0;
    return on_read(uint32_t(sel), reg);
  });
}

// Bit 4 of the index register picks the instance: 0x07 gives 0 and 0x17 gives 1. Bit 30 wins over
// it. The other generations have a single instance and ignore the index.
int VceModel::selected() const {
  if (gen_ != Gen::V3) return 0;
  const uint32_t idx = gpu_.regs().peek(4 * r::mmGRBM_GFX_INDEX);
  if (idx & (1u << 30)) return -1;   // instance broadcast
  return int(idx >> 4 & 1);
}

// A register that was not written since the last reset reads as 0 without gaining an entry in the
// bank. The range check matters because reg() passes a caller's instance number straight through.
uint32_t VceModel::get(uint32_t inst, uint32_t reg) const {
  if (inst >= 2) return 0;
  const auto it = bank_[inst].find(reg);
  return it == bank_[inst].end() ? 0 : it->second;
}

// Changes one bit and keeps the rest of the shared status register. The bit is independent of the
// ECPU state: starting or stopping an instance does not touch it.
void VceModel::set_busy(uint32_t inst, bool busy) {
  const uint32_t bit = inst ? r::SRBM_STATUS2_VCE1_BUSY : r::SRBM_STATUS2_VCE0_BUSY;
  const uint32_t v = gpu_.regs().peek(4 * r::mmSRBM_STATUS2);
  gpu_.regs().poke(4 * r::mmSRBM_STATUS2, busy ? v | bit : v & ~bit);
}

// Returns registers, recorded writes and ring halts to power-up. The boot count, the last firmware
// version, the open sessions and the command counters survive, so a test can still read them after
// a reset.
void VceModel::reset_instance(uint32_t inst) {
  bank_[inst].clear();
  judge_[inst].forget();
  set(inst, m_.soft_reset, 1);   // the ECPU is held in reset at power-up
  running_[inst] = false;
  out_of_reset_[inst] = false;
  for (bool& h : halted_[inst]) h = false;
}

uint32_t VceModel::on_read(uint32_t inst, uint32_t reg) const {
  const uint32_t v = get(inst, reg);
  // Bits 1 and 4 follow the model's state. Bit 1 is masked out of the stored value first, so a
  // driver cannot fake a running ECPU by writing it.
  if (reg == m_.status) return (v & ~2u) | (running_[inst] ? 2u : 0u) | (fault_.hung ? 0x10u : 0u);
  // The map entry is tested first because most generations have 0 there. The clean value is 0x13f;
  // with the stall bit set in LMI_CTRL2 it becomes 0x13f | 0x240 = 0x37f.
  if (m_.lmi_status && reg == m_.lmi_status) {
    if (fault_.lmi_dirty) return 0;
    // Clean (the engine finishes each command at once); stall done once stalled.
    return 0x013fu | ((get(inst, m_.lmi_ctrl2) & 0x100) ? 0x240u : 0u);
  }
  return v;
}

void VceModel::on_write(uint32_t inst, uint32_t reg, uint32_t v, uint32_t old) {
  // Recorded before any reaction, so the write that releases the reset is already in the judge's
  // record when update_ecpu() asks for the verdict.
  judge_[inst].wrote(reg, v);
  if (reg == m_.vcpu_cntl || reg == m_.soft_reset || reg == m_.lmi_ctrl2) {
    update_ecpu(inst);
    return;
  }
  // bank() has already stored v, so this puts the proper result in its place: with old = 8,
  // writing 8 leaves 0 and writing 0 leaves 8.
  if (m_.int_status && reg == m_.int_status) {
    set(inst, reg, old & ~v);   // write 1 to acknowledge
    return;
  }
  // Reprogramming the base or size lifts a halt but runs nothing; the ring moves again at the next
  // write pointer write. A read pointer write is just stored, and run_ring() picks it up from
  // there.
  for (uint32_t i = 0; i < rings_; ++i) {
    if (reg == m_.rb_lo[i] || reg == m_.rb_hi[i] || reg == m_.rb_size[i]) halted_[inst][i] = false;
    if (reg == m_.wptr[i]) run_ring(inst, i);
  }
}

uint64_t VceModel::window_base(uint32_t inst, uint32_t w) const {
  // VCE 2.0 and VCE 3.x before RERADO have one cache base for every window.
  const uint32_t b = m_.bar40[w] ? m_.bar40[w] : m_.bar40[0];
  // The 32-bit register holds address bits 8 to 39 and the low byte of the 64-bit one adds bits 40
  // to 47, so the two cannot collide. For example 0xf40000 gives 0xf4000000, and a 1 in the upper
  // register adds 0x10000000000.
  uint64_t base = uint64_t(get(inst, b)) << 8;
  if (m_.bar64[w]) base |= uint64_t(get(inst, m_.bar64[w]) & 0xff) << 40;
  return base;
}

// The start of each generation (the steps that only set up clock gating
// are left out); ring registers go to the instance that holds the rings.
std::vector<StartStep> VceModel::start_program(uint32_t inst) const {
  static const char* const kRingRegs[3][5] = {{"RB_RPTR", "RB_WPTR", "RB_BASE_LO", "RB_BASE_HI", "RB_SIZE"},
                                              {"RB_RPTR2", "RB_WPTR2", "RB_BASE_LO2", "RB_BASE_HI2", "RB_SIZE2"},
                                              {"RB_RPTR3", "RB_WPTR3", "RB_BASE_LO3", "RB_BASE_HI3", "RB_SIZE3"}};
  static const char* const kWindowRegs[3][2] = {{"VCPU_CACHE_OFFSET0", "VCPU_CACHE_SIZE0"},
                                                {"VCPU_CACHE_OFFSET1", "VCPU_CACHE_SIZE1"},
                                                {"VCPU_CACHE_OFFSET2", "VCPU_CACHE_SIZE2"}};
  std::vector<StartStep> s;
  uint8_t g = 0;
  // Steps pushed between two calls of next() share the group number g. A step with mask 0 names a
  // register without comparing any bit of its value, as for addresses and sizes that differ from
  // run to run.
  auto step = [&](uint32_t reg, uint32_t mask, uint32_t want, const char* what) { s.push_back({reg, mask, want, g, what}); };
  auto next = [&] { ++g; };
  auto rings = [&] {
    for (uint32_t i = 0; i < rings_; ++i) {
      const uint32_t regs[5] = {m_.rptr[i], m_.wptr[i], m_.rb_lo[i], m_.rb_hi[i], m_.rb_size[i]};
      for (int k = 0; k < 5; ++k) step(regs[k], 0, 0, kRingRegs[i][k]);
    }
    next();
  };
  // The memory interface, the cache bases and windows, the stall released
  // and the trap enabled.
  auto mc_resume = [&](uint32_t ctrl, uint32_t cache, uint32_t swap, uint32_t swap1, uint32_t vm) {
    step(ctrl, ~0u, 0x398000, "LMI_CTRL = 0x398000");
    step(cache, 1, 0, "LMI_CACHE_CTRL bit 0 clear");
    step(swap, ~0u, 0, "LMI_SWAP_CNTL = 0");
    step(swap1, ~0u, 0, "LMI_SWAP_CNTL1 = 0");
    step(vm, ~0u, 0, "LMI_VM_CTRL = 0");
    for (int w = 0; w < 3; ++w) {
      if (m_.bar40[w]) step(m_.bar40[w], 0, 0, "LMI_VCPU_CACHE_40BIT_BAR");
      if (m_.bar64[w]) step(m_.bar64[w], 0, 0, "LMI_VCPU_CACHE_64BIT_BAR");
      step(m_.off[w], 0, 0, kWindowRegs[w][0]);
      step(m_.size[w], 0, 0, kWindowRegs[w][1]);
    }
    step(m_.lmi_ctrl2, 0x100, 0, "LMI_CTRL2 bit 8 clear");
    step(m_.int_en, 8, 8, "SYS_INT_EN bit 3 set");
  };
  const bool from_rerado = gpu_.profile().chip >= orv::CHIP_RERADO;
  if (gen_ == Gen::V2) {
    step(m_.status, 1, 1, "STATUS bit 0 set");
    next();
    step(r::mmVCE_CGTT_CLK_OVERRIDE, ~0u, 7, "CGTT_CLK_OVERRIDE = 7");
    next();
    mc_resume(r::mmVCE_LMI_CTRL, r::mmVCE_LMI_CACHE_CTRL, r::mmVCE_LMI_SWAP_CNTL, r::mmVCE_LMI_SWAP_CNTL1,
              r::mmVCE_LMI_VM_CTRL);
    next();
    rings();
    step(m_.vcpu_cntl, 1, 1, "VCPU_CNTL bit 0 set");
    next();
    step(m_.soft_reset, 1, 1, "SOFT_RESET bit 0 set");
    next();
    step(m_.soft_reset, 1, 0, "SOFT_RESET bit 0 clear");
    return s;
  }
  if (gen_ == Gen::V3) {
    // The rings belong to instance 0 unless that one alone is harvested, in which case instance 1
    // has them. The other instance's program has no ring steps and begins with the memory
    // interface as group 0.
    if (inst == (harvest_ == 1 ? 1u : 0u)) rings();
    mc_resume(r::mmVCE_LMI_CTRL_V3, r::mmVCE_LMI_CACHE_CTRL_V3, r::mmVCE_LMI_SWAP_CNTL_V3, r::mmVCE_LMI_SWAP_CNTL1_V3,
              r::mmVCE_LMI_VM_CTRL_V3);
    step(m_.vcpu_cntl, 0x100000, 0x100000, "VCPU_CNTL bit 20 set");
  } else {
    namespace v = r::v4;
    rings();
    mc_resume(base_ + v::LMI_CTRL, base_ + v::LMI_CACHE_CTRL, base_ + v::LMI_SWAP_CNTL, base_ + v::LMI_SWAP_CNTL1,
              base_ + v::LMI_VM_CTRL);
  }
  next();
  step(m_.status, 1, 1, "STATUS bit 0 set");
  next();
  if (gen_ == Gen::V4 || from_rerado) step(m_.vcpu_cntl, 0x200001, 1, "VCPU_CNTL bit 0 set, bit 21 clear");
  else step(m_.vcpu_cntl, 1, 1, "VCPU_CNTL bit 0 set");
  next();
  step(m_.soft_reset, 1, 0, "SOFT_RESET bit 0 clear");
  return s;
}

// "" when the windows hold a firmware image the ECPU can run (its major
// version in *major), else what is wrong with them.
std::string VceModel::image_fault(uint32_t inst, uint32_t* major) const {
  uint64_t at[3], len[3];
  for (uint32_t w = 0; w < 3; ++w) {
    // VCE 4.0 carries the window number in bits 24-27 of the offset.
    const uint32_t off = get(inst, m_.off[w]) & (gen_ == Gen::V4 ? 0x00ffffffu : ~0u);
    // On VCE 4.0 the upper byte has been dropped by now, so an offset of 0x01012000 adds 0x12000
    // to the base.
    at[w] = window_base(inst, w) + off;
    len[w] = get(inst, m_.size[w]);
    if (!len[w]) return "window " + std::to_string(w) + " has no size";
  }
  for (uint32_t a = 0; a < 3; ++a)
    for (uint32_t b = a + 1; b < 3; ++b)
      if (overlap(at[a], len[a], at[b], len[b]))
        return "windows " + std::to_string(a) + " and " + std::to_string(b) + " overlap";
  // The other instance's stack and data must not be this one's.
  const uint32_t other = inst ^ 1;
  // Only a running neighbour counts, since a stopped one's windows are not in use. Both loops
  // begin at 1 because the two instances may share the firmware image in window 0.
  if (instances() == 2 && running_[other])
    for (uint32_t w = 1; w < 3; ++w)
      for (uint32_t o = 1; o < 3; ++o) {
        const uint64_t oat = window_base(other, o) + get(other, m_.off[o]);
        if (overlap(at[w], len[w], oat, get(other, m_.size[o])))
          return "window " + std::to_string(w) + " overlaps window " + std::to_string(o) + " of VCE(" +
                 std::to_string(other) + ")";
      }
  char tag[sizeof(fixtures::kVceModelTag) - 1];
  uint32_t ver = 0;
  // The conditions run in order: the window must have room for the tag and four more bytes, then
  // the tag is read and compared, then the version directly behind it is read. *major is written
  // only if all of that succeeds.
  if (len[0] < sizeof(tag) + 4 || !gpu_.gpu_read(at[0], tag, sizeof(tag)) ||
      memcmp(tag, fixtures::kVceModelTag, sizeof(tag)) || !gpu_.gpu_read(at[0] + sizeof(tag), &ver, 4))
    return "no firmware image at window 0";
  *major = ver;
  return "";
}

// The ECPU comes out of reset when its clock is on and its reset bit
// clear; it runs from then on if the start was as it must be, else it
// stays down until it is put back into reset (the boot's retries do that).
void VceModel::update_ecpu(uint32_t inst) {
  const bool clock = get(inst, m_.vcpu_cntl) & 1, reset = get(inst, m_.soft_reset) & 1;
  // A start is attempted only on the step from held to released. After a refusal out_of_reset_
  // stays true, so correcting a register or ending the stall later does not start the ECPU; the
  // reset bit or the clock has to go through its off state first.
  const bool edge = !out_of_reset_[inst];
  out_of_reset_[inst] = clock && !reset;
  if (!clock || reset) {
    // Stopped: the next start is judged on its own.
    if (running_[inst]) judge_[inst].forget();
    running_[inst] = false;
    return;
  }
  if (!edge || running_[inst] || fault_.ecpu_dead) return;
  uint32_t major = 0;
  std::string why;
  // Checks run from cheap to costly and the first failure becomes the reason. The stall is tested
  // first, so it is reported even when the order of writes is wrong too.
  if (get(inst, m_.lmi_ctrl2) & 0x100) why = "the memory interface is stalled (LMI_CTRL2 bit 8)";
  if (why.empty()) why = judge_[inst].verdict();
  if (why.empty()) why = image_fault(inst, &major);
  if (!why.empty()) {
    error_ = "VCE(" + std::to_string(inst) + ") start refused: " + why;
    return;
  }
  // Reached only when all checks passed. fw_major_ is what exec_ib() uses later to choose the
  // length of a create record.
  running_[inst] = true;
  fw_major_[inst] = major;
  ++boots_[inst];
  judge_[inst].accept();
}

// VMID 0 bypasses translation and reads by GPU address. Other VMIDs go through context set 1 on
// VCE 4.0 and set 0 otherwise; without such a set the buffer is zeroed and the read fails, which
// makes the IB malformed.
bool VceModel::mem_read(uint32_t vmid, uint64_t addr, void* out, uint64_t bytes) const {
  if (!vmid) return gpu_.gpu_read(addr, out, bytes);
  VmContexts* vm = gpu_.vm_contexts(gen_ == Gen::V4 ? 1 : 0);
  if (!vm) {
    memset(out, 0, bytes);
    return false;
  }
  return vm->read(vmid, addr, out, bytes);
}

uint32_t VceModel::read_dw(uint64_t a) const {
  uint32_t v = 0;
  gpu_.gpu_read(a, &v, 4);
  return v;
}

void VceModel::trap(uint32_t inst, uint32_t ring) {
  if (!(get(inst, m_.int_en) & 8)) return;   // the trap interrupt is off
  // Counted, and latched in the status register where there is one, before the lost-trap fault is
  // looked at. With that fault on, a test sees traps() rise while no interrupt arrives.
  ++traps_;
  if (m_.int_status) set(inst, m_.int_status, get(inst, m_.int_status) | 8);
  if (fault_.lose_trap) return;
  IhWriter::Vector vec;
  vec.client = gen_ == Gen::V4 ? kSoc15Client : 0;
  vec.source = kIrqSource;
  vec.data[0] = ring;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

void VceModel::run_ring(uint32_t inst, uint32_t ring) {
  if (!running_[inst] || fault_.rings_stalled || halted_[inst][ring]) return;
  const uint64_t base = uint64_t(get(inst, m_.rb_hi[ring])) << 32 | get(inst, m_.rb_lo[ring]);
  const uint32_t dw = get(inst, m_.rb_size[ring]);
  // The size counts dwords and must be a power of two, because the pointers wrap by masking: 1024
  // gives mask 0x3ff. An unprogrammed ring is left alone and no error is set.
  if (!base || !dw || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  uint32_t rp = get(inst, m_.rptr[ring]) & mask;
  const uint32_t wp = get(inst, m_.wptr[ring]) & mask;
  // Each operand index is wrapped on its own, so a command may straddle the end of the ring: with
  // 1024 dwords and rp = 0x3ff, at(1) reads dword 0.
  auto at = [&](uint32_t k) { return read_dw(base + 4ull * ((rp + k) & mask)); };
  // A command whose operands run past the write pointer makes rp jump over wp, and the two might
  // then never meet; guard ends the loop after at most dw commands.
  for (uint32_t guard = 0; rp != wp && guard < dw; ++guard) {
    const uint32_t cmd = at(0);
    uint32_t n = 1;
    bool stop = false;
    switch (cmd) {
      case kNop: case kEnd: break;
      case kIb: n = 4; exec_ib(ring, 0, uint64_t(at(2)) << 32 | at(1), at(3)); break;
      case kFence: {
        n = 4;
        const uint32_t seq = at(3);
        ++fences_;
        gpu_.gpu_write(uint64_t(at(2)) << 32 | at(1), &seq, 4);
        break;
      }
      case kTrap: trap(inst, ring); break;
      default:
        if (!vm_mode_) {
          stop = true;
          break;
        }
        switch (cmd) {
          case kIbVm: n = 5; exec_ib(ring, at(1) & 0xf, uint64_t(at(3)) << 32 | at(2), at(4)); break;
          case kWaitGe: {
            n = 4;
            uint32_t v = 0;
            gpu_.gpu_read(uint64_t(at(2)) << 32 | at(1), &v, 4);
            // The signed difference keeps the comparison right when the sequence wraps: value 2
            // against 0xfffffffe gives 4 and passes, value 0xffffffff against 1 gives -2 and
            // waits. The read pointer stays on this command, so the next write pointer write tests
            // it again.
            if (int32_t(v - at(3)) < 0) {
              set(inst, m_.rptr[ring], rp);   // waits here
              return;
            }
            break;
          }
          case kUpdatePtb: n = 3; pd_[at(1) & 0xf] = uint64_t(at(2)) << 12; break;
          case kFlushTlb: n = 2; break;
          // Goes through the MMIO path with a byte offset, its low two bits cleared, rather than
          // into this model's bank, so a ring can reach registers of other blocks.
          case kRegWrite: n = 3; gpu_.regs().mmio_write(at(1) & ~3u, 4, at(2)); break;
          case kRegWait:
            n = 4;
            if ((uint32_t(gpu_.regs().mmio_read(at(1) & ~3u, 4)) & at(2)) != at(3)) {
              set(inst, m_.rptr[ring], rp);
              return;
            }
            break;
          default: stop = true; break;
        }
    }
    // The read pointer is left on the offending command and the command is not counted. Later
    // write pointer writes are ignored until the ring's base or size is written or the instance is
    // reset.
    if (stop) {
      error_ = "unknown command 0x" + std::to_string(cmd) + " on ring " + std::to_string(ring);
      halted_[inst][ring] = true;
      break;
    }
    ++commands_[ring];
    rp = (rp + n) & mask;
  }
  set(inst, m_.rptr[ring], rp);
}

bool VceModel::exec_ib(uint32_t ring, uint32_t vmid, uint64_t addr, uint32_t len) {
  // len counts dwords, while record lengths inside the buffer count bytes. The copy is kept in
  // ibs_ even if it turns out malformed, so a test can inspect it.
  Ib ib{ring, vmid, addr, std::vector<uint32_t>(len < kMaxIbDwords ? len : kMaxIbDwords)};
  const bool read = mem_read(vmid, addr, ib.words.data(), 4ull * ib.words.size());
  const std::vector<uint32_t>& w = ib.words;
  // Taken from instance 0 if it has ever booted, else from instance 1, which covers a chip with
  // instance 0 harvested.
  const uint32_t major = fw_major_[0] ? fw_major_[0] : fw_major_[1];
  bool bad = !read;
  uint32_t handle = 0;
  bool have_session = false;
  for (size_t pos = 0; !bad && pos < w.size();) {
    const uint32_t l = w[pos];
    if (!l) break;   // the rest is padding
    // Eight bytes cover the length and the id, so this check also makes the read of w[pos + 1]
    // below valid. A length of 0x30 spans 12 dwords, which must all lie inside the buffer.
    if (l < 8 || (l & 3) || pos + l / 4 > w.size()) {
      bad = true;
      break;
    }
    const uint32_t id = w[pos + 1];
    if (id == kRecSession) {
      // The handle is the third dword, hence at least 12 bytes. It applies to the create and
      // destroy records after it in this buffer until another session record replaces it.
      if (l < 12) bad = true;
      else handle = w[pos + 2], have_session = true;
    } else if (id == kRecCreate) {
      // The create record's layout is the firmware's: longer from major 52 on.
      if (!have_session || l != (major >= 52 ? 0x40u : 0x30u) || sessions_.count(handle)) bad = true;
      else sessions_.insert(handle);
    } else if (id == kRecDestroy) {
      if (!have_session || !sessions_.erase(handle)) bad = true;
    }
    pos += l / 4;
  }
  if (bad) ++malformed_;
  ibs_.push_back(std::move(ib));
  return !bad;
}

}  // namespace sim
