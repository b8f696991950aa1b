/*
 * Runs the two legacy copy engines of an SI or CIK GPU: it names their registers on the chip
 * profile and executes the packets the driver puts in their rings. Register hooks call schedule(),
 * which arms one kernel timer; the timer calls run(), which walks the ring from rptr_ to the write
 * pointer. Each packet goes through exec_si or exec_cik, which may enter an indirect buffer
 * through run_ib, and memory, fence, trap and register effects happen on the spot. error_ ties the
 * parts together: a packet that fails sets it, and runnable() then keeps the engine stopped until
 * the ring base is written again. The read pointer is kept here in dwords, while the registers
 * carry bytes.
 */
#include "sim/gpu/engines/legacy_sdma_model.h"

#include <string.h>

#include <set>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_legacy_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/os/kernel.h"

namespace sim {

using namespace orv::regs;
namespace pk = orv::sdma_pkt;
namespace sp = orv::si_dma_pkt;
namespace ck = orv::cik_sdma_pkt;

namespace {

// Interrupt source of a trap packet on both CIK engines and on SI engine 0.
constexpr uint32_t kTrapSource = 224;
constexpr uint32_t kSiTrapSource1 = 244;
// Upper bound, in dwords, on an indirect buffer and on the payload of a CIK write packet, so that
// a corrupt length cannot keep the simulation in one loop for billions of steps.
constexpr uint32_t kMaxIbDwords = 1u << 20;

// The registers of one engine kind: {name, engine-0 dword offset}.
struct EngineReg {
  const char* name;
  // Engine 1 has the same register at this offset plus LEGACY_DMA_ENGINE1_DELTA.
  uint32_t dword;
};
constexpr EngineReg kSiRegs[] = {
    {"RB_CNTL", si_dma_mmRB_CNTL}, {"RB_BASE", si_dma_mmRB_BASE}, {"RB_RPTR", si_dma_mmRB_RPTR},
    {"RB_WPTR", si_dma_mmRB_WPTR}, {"RB_RPTR_ADDR_HI", si_dma_mmRB_RPTR_ADDR_HI},
    {"RB_RPTR_ADDR_LO", si_dma_mmRB_RPTR_ADDR_LO}, {"IB_CNTL", si_dma_mmIB_CNTL}, {"CNTL", si_dma_mmCNTL},
    {"SEM_INCOMPLETE_TIMER_CNTL", si_dma_mmSEM_INCOMPLETE_TIMER_CNTL},
    {"SEM_WAIT_FAIL_TIMER_CNTL", si_dma_mmSEM_WAIT_FAIL_TIMER_CNTL}, {"POWER_CNTL", si_dma_mmPOWER_CNTL},
    {"CLK_CTRL", si_dma_mmCLK_CTRL}, {"PG_CONFIG", si_dma_mmPG_CONFIG}, {"PGFSM_WRITE", si_dma_mmPGFSM_WRITE}};
constexpr EngineReg kCikRegs[] = {
    {"UCODE_ADDR", cik_sdma_mmUCODE_ADDR}, {"UCODE_DATA", cik_sdma_mmUCODE_DATA},
    {"POWER_CNTL", cik_sdma_mmPOWER_CNTL}, {"CLK_CTRL", cik_sdma_mmCLK_CTRL}, {"CNTL", cik_sdma_mmCNTL},
    {"TILING_CONFIG", cik_sdma_mmTILING_CONFIG}, {"SEM_INCOMPLETE_TIMER_CNTL", cik_sdma_mmSEM_INCOMPLETE_TIMER_CNTL},
    {"SEM_WAIT_FAIL_TIMER_CNTL", cik_sdma_mmSEM_WAIT_FAIL_TIMER_CNTL}, {"F32_CNTL", cik_sdma_mmF32_CNTL},
    {"PHASE0_QUANTUM", cik_sdma_mmPHASE0_QUANTUM}, {"PHASE1_QUANTUM", cik_sdma_mmPHASE1_QUANTUM},
    {"GFX_RB_CNTL", cik_sdma_mmGFX_RB_CNTL}, {"GFX_RB_BASE", cik_sdma_mmGFX_RB_BASE},
    {"GFX_RB_BASE_HI", cik_sdma_mmGFX_RB_BASE_HI}, {"GFX_RB_RPTR", cik_sdma_mmGFX_RB_RPTR},
    {"GFX_RB_WPTR", cik_sdma_mmGFX_RB_WPTR}, {"GFX_RB_RPTR_ADDR_HI", cik_sdma_mmGFX_RB_RPTR_ADDR_HI},
    {"GFX_RB_RPTR_ADDR_LO", cik_sdma_mmGFX_RB_RPTR_ADDR_LO}, {"GFX_IB_CNTL", cik_sdma_mmGFX_IB_CNTL},
    {"GFX_IB_RPTR", cik_sdma_mmGFX_IB_RPTR}, {"GFX_IB_OFFSET", cik_sdma_mmGFX_IB_OFFSET},
    {"GFX_VIRTUAL_ADDR", cik_sdma_mmGFX_VIRTUAL_ADDR}, {"GFX_APE1_CNTL", cik_sdma_mmGFX_APE1_CNTL}};

// Names live as long as the program: profiles keep pointers to them.
const char* intern(const std::string& s) {
  // A set never moves its elements on insert, so pointers handed out earlier stay valid; a vector
  // of strings could invalidate them when it grows. A repeated name gives back the same pointer.
  static std::set<std::string> names;
  return names.insert(s).first->c_str();
}

}  // namespace

// Appends to the profile's register list, so it has to run after the blocks whose names should win
// for a shared dword. Rows added here count in that check too.
void add_legacy_sdma_regs(ChipProfile& p) {
  const bool si = p.family == GpuFamily::SI;
  auto add = [&](const std::string& name, uint32_t dword) {
    for (const NamedReg& r : p.regs)
      if (r.dword == dword) return;   // another block already names it
    p.regs.push_back({intern(name), dword, RegKind::Plain});
  };
  for (uint32_t e = 0; e < 2; ++e) {
    // The prefix and table name join to, for example, DMA0_RB_CNTL on SI and SDMA1_GFX_RB_CNTL on
    // CIK.
    const std::string pre = (si ? "DMA" : "SDMA") + std::to_string(e) + "_";
    const uint32_t o = e ? LEGACY_DMA_ENGINE1_DELTA : 0;
    if (si)
      for (const EngineReg& r : kSiRegs) add(pre + r.name, r.dword + o);
    else
      for (const EngineReg& r : kCikRegs) add(pre + r.name, r.dword + o);
  }
  add("SRBM_STATUS2", si ? si_mmSRBM_STATUS2 : cik_mmSRBM_STATUS2);
  add("VM_INVALIDATE_REQUEST", legacy_mmVM_INVALIDATE_REQUEST);
  if (!si) {
    add("SRBM_SOFT_RESET", cik_mmSRBM_SOFT_RESET);
    add("GPU_HDP_FLUSH_REQ", cik_mmGPU_HDP_FLUSH_REQ);
    add("GPU_HDP_FLUSH_DONE", cik_mmGPU_HDP_FLUSH_DONE);
  }
}

// Where packets are fetched from: the ring, whose index wraps at the mask, or an indirect buffer,
// which is read linearly in its own VMID and leaves the mask unused.
struct LegacySdmaEngine::Stream {
  bool ring;
  uint64_t base;   // GPU address of dword 0
  uint32_t mask;   // ring: dwords - 1
  uint32_t vmid;
};

// Installs the register hooks. They capture this, so the engine must stay at one address for as
// long as the register file can call them.
LegacySdmaEngine::LegacySdmaEngine(Gpu& gpu, Kind kind, uint32_t index)
    : CopyEngineCore(gpu), kind_(kind), index_(index), base_(index ? LEGACY_DMA_ENGINE1_DELTA : 0) {
  // The memory controller's client of this engine, reading and writing.
  vm_read_client_ = vm_write_client_ = vm_client::legacy::kDma[index & 1];
  RegisterFile& r = gpu_.regs();
  const bool si = kind_ == Kind::SiDma;
  // Offsets are dword numbers of engine 0; the hook adds the engine's base and converts to the
  // byte address the register file takes.
  auto hook = [&](uint32_t off, RegisterFile::WriteHook h) { r.on_write(4 * (base_ + off), std::move(h)); };
  const uint32_t cntl = si ? si_dma_mmRB_CNTL : cik_sdma_mmGFX_RB_CNTL;
  const uint32_t wptr = si ? si_dma_mmRB_WPTR : cik_sdma_mmGFX_RB_WPTR;
  const uint32_t base = si ? si_dma_mmRB_BASE : cik_sdma_mmGFX_RB_BASE;
  const uint32_t rptr = si ? si_dma_mmRB_RPTR : cik_sdma_mmGFX_RB_RPTR;
  // Enabling the ring can start packets that were queued beforehand, so the control register
  // schedules just as the write pointer does.
  hook(cntl, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  hook(wptr, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  // Programming the ring base or clearing the read pointer starts the ring
  // over; the base also clears the error that stopped it (as the re-init
  // after a GPU reset does).
  hook(base, [this](uint32_t, uint32_t, uint32_t) {
    // Nothing is scheduled here; the ring runs again at the next write of its control register or
    // write pointer.
    rptr_ = 0;
    fault_.hung = false;
    error_.clear();
  });
  hook(rptr, [this](uint32_t, uint32_t v, uint32_t) {
    // Only a write of zero moves the read pointer; other values are ignored because the engine
    // keeps its own position in rptr_.
    if (v == 0) rptr_ = 0;
  });
  // Reads report the live position instead of the stored register, converted to bytes: rptr_ = 5
  // reads as 20.
  r.on_read(4 * (base_ + rptr), [this](uint32_t, uint32_t) { return uint32_t(rptr_ * 4) & DMA_RB_PTR_MASK; });
  if (!si) {
    // Releasing the halt bit has to start work that was already in the ring, since no further
    // write-pointer update may come.
    hook(cik_sdma_mmF32_CNTL, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
    hook(cik_sdma_mmUCODE_ADDR, [this](uint32_t, uint32_t v, uint32_t) {
      // Address 0 opens an upload and drops the previous image; a nonzero address closes it. The
      // closing write is required, because firmware_ok() refuses an image that is still loading.
      if (v == 0) {
        ucode_.clear();
        ucode_loading_ = true;
        ucode_uploads_++;
      } else {
        ucode_loading_ = false;
      }
    });
    hook(cik_sdma_mmUCODE_DATA, [this](uint32_t, uint32_t v, uint32_t) {
      if (ucode_loading_ && ucode_.size() < (1u << 20)) ucode_.push_back(v);
    });
  }
}

uint32_t LegacySdmaEngine::reg(uint32_t off) const { return gpu_.regs().peek(4 * (base_ + off)); }

uint32_t LegacySdmaEngine::rb_cntl() const {
  return reg(kind_ == Kind::SiDma ? si_dma_mmRB_CNTL : cik_sdma_mmGFX_RB_CNTL);
}

// The base registers count in units of 256 bytes: an SI value of 0x1234 means address 0x123400.
// CIK adds a high register that supplies the bits from 40 up.
uint64_t LegacySdmaEngine::ring_base() const {
  if (kind_ == Kind::SiDma) return uint64_t(reg(si_dma_mmRB_BASE)) << 8;
  return uint64_t(reg(cik_sdma_mmGFX_RB_BASE_HI)) << 40 | uint64_t(reg(cik_sdma_mmGFX_RB_BASE)) << 8;
}

// SI engines need no uploaded image here. On CIK the upload must begin with the model tag followed
// by the SDMA kind name, compared byte by byte.
bool LegacySdmaEngine::firmware_ok() const {
  if (kind_ == Kind::SiDma) return true;
  const std::string want = std::string(fixtures::kFwModelTag) + fixtures::fw_kind_name(fixtures::FwKind::SDMA);
  // The size test also keeps the memcmp below from reading past the uploaded words.
  if (ucode_loading_ || ucode_.size() * 4 < want.size()) return false;
  return memcmp(ucode_.data(), want.data(), want.size()) == 0;
}

bool LegacySdmaEngine::runnable() const {
  if (!(rb_cntl() & DMA_RB_ENABLE) || !error_.empty() || !firmware_ok()) return false;
  return kind_ == Kind::SiDma || !(reg(cik_sdma_mmF32_CNTL) & cik_SDMA_F32_HALT);
}

// A stopped, disabled or halted engine reports idle even with packets left in its ring. Otherwise
// it is busy while a run is pending or the two pointers differ.
bool LegacySdmaEngine::busy() const {
  if (!runnable()) return false;
  const uint32_t w = reg(kind_ == Kind::SiDma ? si_dma_mmRB_WPTR : cik_sdma_mmGFX_RB_WPTR) & DMA_RB_PTR_MASK;
  return scheduled_ || (uint32_t(rptr_ * 4) & DMA_RB_PTR_MASK) != w;
}

// Ends an injected stall and resumes the ring. It does not end a hang, which schedule() still
// refuses.
void LegacySdmaEngine::kick() {
  fault_.stall = false;
  schedule();
}

// At most one timer is outstanding, so several write-pointer updates within latency_ns lead to a
// single run that sees the latest value.
void LegacySdmaEngine::schedule() {
  // A pending flag from before the move would otherwise block every later schedule, as nothing but
  // run() clears it.
  if (moved_machine()) scheduled_ = false;
  if (scheduled_ || fault_.stall || fault_.hung || !runnable()) return;
  Kernel* k = gpu_.kernel();
  if (!k) return;
  scheduled_ = true;
  k->add_timer(k->now + latency_ns, [this] { run(); });
}

// Ring reads wrap: with a mask of 0x3ff, index 1024 reads dword 0. Indirect buffers go through the
// page tables of their VMID, except for VMID 0 or a GPU without VM contexts, which use the direct
// read.
bool LegacySdmaEngine::fetch(const Stream& s, uint64_t at, uint32_t* v) const {
  if (s.ring) return gpu_.read_back32(s.base + 4ull * (at & s.mask), v);
  VmContexts* vm = s.vmid ? gpu_.vm_contexts() : nullptr;
  return vm ? vm->read(s.vmid, s.base + 4 * at, v, 4, vm_read_client_) : gpu_.read_back32(s.base + 4 * at, v);
}

// Tests the condition once and never waits; an unmet condition is only counted and the engine goes
// on with the next packet. The mask applies to the value and not to the reference: value 0x1234
// with mask 0xff and function 3 matches reference 0x34.
void LegacySdmaEngine::poll(bool mem, uint64_t addr, uint32_t mask, uint32_t ref, uint32_t func, uint32_t vmid) {
  polls_++;
  uint32_t value = 0;
  if (mem) {
    // A faulting read is compared as zero and does not stop the engine.
    if (!mem_read(vmid, addr, &value, 4)) value = 0;
  } else {
    value = uint32_t(gpu_.regs().mmio_read(uint32_t(addr) & ~3u, 4));
  }
  const uint32_t v = value & mask;
  bool ok;
  switch (func) {
    case 0: ok = true; break;
    case 1: ok = v < ref; break;
    case 2: ok = v <= ref; break;
    case 3: ok = v == ref; break;
    case 4: ok = v != ref; break;
    case 5: ok = v >= ref; break;
    case 6: ok = v > ref; break;
    // Function 7 has no comparison and counts as a failed poll.
    default: ok = false; break;
  }
  if (!ok) poll_failures_++;
}

void LegacySdmaEngine::fence(uint64_t addr, uint32_t value, uint32_t vmid) {
  fences_++;
  // The injected fault writes one less than asked; value 0 becomes 0xffffffff.
  const uint32_t v = fault_.wrong_fence ? value - 1 : value;
  mem_write(vmid, addr, &v, 4);
}

// traps_ counts each trap packet, delivered or not; traps_lost_ counts those that raised no
// interrupt because of the fault, a disabled trap, no interrupt writer or a failed raise.
void LegacySdmaEngine::trap() {
  traps_++;
  const bool si = kind_ == Kind::SiDma;
  const uint32_t enable = si ? reg(si_dma_mmCNTL) & si_DMA_TRAP_ENABLE : reg(cik_sdma_mmCNTL) & cik_SDMA_TRAP_ENABLE;
  IhWriter* ih = gpu_.ih_writer();
  if (fault_.lose_trap || !enable || !ih) {
    traps_lost_++;
    return;
  }
  IhWriter::Vector v;
  v.client = 0;
  // The two chip families tell their engines apart differently: SI engine 1 has its own source
  // with ring id 0, whereas CIK engine 1 shares the source and carries ring id 1.
  v.source = si && index_ ? kSiTrapSource1 : kTrapSource;
  v.ring_id = si ? 0 : index_;   // CIK: engine in bits 0-1, queue 0
  if (!ih->raise(v)) traps_lost_++;
}

// The engine stops on an illegal instruction and raises its source.
bool LegacySdmaEngine::illegal(uint32_t hdr) {
  // The non-empty text is what stops the engine. The false result lets exec_cik return this call
  // directly, with the packet length still 0, so the read pointer stays on the offending packet.
  error_ = "illegal instruction " + std::to_string(hdr);
  ++illegals_;
  raise_sdma_illegal(gpu_.ih_writer(), index_);
  return false;
}

// Runs a whole indirect buffer inside the ring packet that called it. An overlong buffer is cut at
// the limit without an error, and a failed packet fails the calling ring packet too.
bool LegacySdmaEngine::run_ib(uint64_t addr, uint32_t dwords, uint32_t vmid) {
  ibs_++;
  const Stream ib{false, addr, 0, vmid};
  const uint32_t n = dwords < kMaxIbDwords ? dwords : kMaxIbDwords;
  for (uint64_t i = 0; i < n;) {
    uint32_t l = 0;
    // The fence flag is dropped: a fence inside an indirect buffer does not end the ring's run.
    bool f = false;
    const bool ok = kind_ == Kind::SiDma ? exec_si(ib, i, &l, &f) : exec_cik(ib, i, &l, &f);
    if (!ok) return false;
    // Each successful packet has set l to its length; a zero left here would repeat the same
    // packet forever.
    i += l;
  }
  return true;
}

// Works in two passes: the first switch finds the fixed length, then the operands are loaded, then
// the second switch acts on them. A false result comes with error_ set.
bool LegacySdmaEngine::exec_si(const Stream& s, uint64_t at, uint32_t* len, bool* fenced) {
  uint32_t hdr = 0;
  if (!fetch(s, at, &hdr)) {
    error_ = "packet fetch faulted";
    return false;
  }
  // p[k] is dword k + 1 of the packet, the header being dword 0. The array must hold the longest
  // fixed part less its header.
  uint32_t p[8] = {};
  auto load = [&](uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
      if (!fetch(s, at + 1 + k, &p[k])) return false;
    return true;
  };
  const uint32_t n = sp::count_of(hdr);
  uint32_t fixed = 0;
  switch (sp::cmd_of(hdr)) {
    case sp::CMD_NOP: *len = 1; return true;
    case sp::CMD_TRAP: *len = 1; trap(); return true;
    // One command covers two packets: with all the PTE_PDE flag bits set it generates page table
    // entries, otherwise it copies the data that follows it.
    case sp::CMD_WRITE: fixed = (hdr & sp::PTE_PDE_FLAGS) == sp::PTE_PDE_FLAGS ? sp::PTE_PDE_DW : sp::WRITE_DW; break;
    case sp::CMD_COPY: fixed = sp::COPY_DW; break;
    case sp::CMD_INDIRECT_BUFFER: fixed = sp::INDIRECT_DW; break;
    case sp::CMD_FENCE: fixed = sp::FENCE_DW; break;
    case sp::CMD_SRBM_WRITE: fixed = sp::SRBM_WRITE_DW; break;
    case sp::CMD_CONSTANT_FILL: fixed = sp::CONSTANT_FILL_DW; break;
    case sp::CMD_POLL_REG_MEM: fixed = sp::POLL_REG_MEM_DW; break;
    default: error_ = "bad packet header " + std::to_string(hdr); return false;
  }
  *len = fixed;
  if (!load(fixed - 1)) {
    error_ = "packet fetch faulted";
    return false;
  }
  switch (sp::cmd_of(hdr)) {
    case sp::CMD_WRITE: {
      if (fixed == sp::PTE_PDE_DW) {
        // Addresses have 40 bits, with the top eight in a separate dword: p[1] = 0x12 and p[0] =
        // 0x3000 give 0x1200003000.
        const uint64_t pe = uint64_t(p[1] & 0xff) << 32 | p[0];
        // The count field is in dwords and an entry takes two, so a count of 512 makes 256
        // entries.
        run_ptes(sp::CMD_WRITE, pe, uint64_t(p[5]) << 32 | p[4], n / 2, p[6], uint64_t(p[3]) << 32 | p[2]);
        return true;
      }
      const uint64_t dst = uint64_t(p[1] & 0xff) << 32 | p[0];
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t w = 0;
        // The payload is fetched dword by dword from the stream, so it may wrap around the ring
        // end. If a fetch fails midway, the dwords before it are already written.
        if (!fetch(s, at + sp::WRITE_DW + k, &w)) {
          error_ = "packet fetch faulted";
          return false;
        }
        mem_write(s.vmid, dst + 4ull * k, &w, 4);
      }
      *len = sp::WRITE_DW + n;
      return true;
    }
    // The operands interleave: p[0] and p[2] form the destination, p[1] and p[3] the source.
    case sp::CMD_COPY:
      // The count is in bytes in byte mode (flag B), else in dwords.
      run_copy(sp::CMD_COPY, uint64_t(p[3] & 0xff) << 32 | p[1], uint64_t(p[2] & 0xff) << 32 | p[0],
               hdr & sp::COPY_BYTE_MODE ? n : n * 4, 0, s.vmid);
      return true;
    case sp::CMD_INDIRECT_BUFFER:
      // Refusing nesting limits the recursion between run_ib and the packet decoder to one level.
      if (!s.ring) {
        error_ = "indirect buffer inside an indirect buffer";
        return false;
      }
      // p[1] holds both the high address bits and the length: 0x00010012 means high byte 0x12 and
      // 16 dwords. The low five address bits are dropped.
      return run_ib(uint64_t(p[1] & 0xff) << 32 | (p[0] & ~31u), p[1] >> 12, sp::ib_vmid_of(hdr));
    case sp::CMD_FENCE:
      // A fence in the ring also sets the flag that makes run() stop after this packet; the rest
      // waits for another timer.
      fence(uint64_t(p[1] & 0xff) << 32 | (p[0] & ~3u), p[2], s.vmid);
      *fenced = s.ring;
      return true;
    case sp::CMD_SRBM_WRITE:
      reg_writes_++;
      // The low 16 bits are a dword register number, hence the factor of 4. The upper bits are
      // ignored and the full dword is written.
      gpu_.regs().mmio_write(4 * (p[0] & 0xffff), 4, p[1]);
      return true;
    case sp::CMD_CONSTANT_FILL:
      run_fill(sp::CMD_CONSTANT_FILL, uint64_t((p[2] >> 16) & 0xff) << 32 | p[0], p[1], n * 4, s.vmid);
      return true;
    case sp::CMD_POLL_REG_MEM: {
      const bool mem = hdr & sp::POLL_MEM;
      // The register form carries a dword number, which is turned into the byte address poll()
      // expects.
      const uint64_t addr = mem ? uint64_t(p[1] & 0xffff) << 32 | p[0] : 4ull * p[0];
      // The mask precedes the reference here, the reverse of the CIK packet. The function sits in
      // the top bits: 0x30000000 selects 3, equal.
      poll(mem, addr, p[2], p[3], p[4] >> 28, s.vmid);
      return true;
    }
    default: break;
  }
  error_ = "bad packet header " + std::to_string(hdr);
  return false;
}

// Same two passes as exec_si, for the CIK packet layouts, whose operands hold full 32-bit address
// halves and mostly separate count dwords.
bool LegacySdmaEngine::exec_cik(const Stream& s, uint64_t at, uint32_t* len, bool* fenced) {
  uint32_t hdr = 0;
  if (!fetch(s, at, &hdr)) {
    error_ = "packet fetch faulted";
    return false;
  }
  uint32_t p[10] = {};
  auto load = [&](uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
      if (!fetch(s, at + 1 + k, &p[k])) return false;
    return true;
  };
  const uint32_t op = pk::op_of(hdr);
  uint32_t fixed = 0;
  switch (op) {
    // One header can cover a run of padding: a count of 7 skips 8 dwords in one step, without
    // reading the seven after the header.
    case pk::SDMA_OP_NOP:
      *len = 1 + pk::nop_count_of(hdr);
      if (pk::nop_count_of(hdr)) burst_nops_++;
      return true;
    case pk::SDMA_OP_TRAP: *len = ck::TRAP_DW; trap(); return true;
    case pk::SDMA_OP_COPY: fixed = ck::COPY_DW; break;
    case pk::SDMA_OP_WRITE: fixed = pk::WRITE_DW; break;
    case pk::SDMA_OP_INDIRECT: fixed = ck::INDIRECT_DW; break;
    case pk::SDMA_OP_FENCE: fixed = pk::FENCE_DW; break;
    case pk::SDMA_OP_POLL_REGMEM: fixed = pk::POLL_REGMEM_DW; break;
    case pk::SDMA_OP_CONST_FILL: fixed = ck::CONST_FILL_DW; break;
    case pk::SDMA_OP_PTEPDE: fixed = ck::PTEPDE_DW; break;
    case pk::SDMA_OP_SRBM_WRITE: fixed = pk::SRBM_WRITE_DW; break;
    default: return illegal(hdr);   // an opcode the engine does not have
  }
  // One form of each packet (sub-operation 0: the linear copy and write).
  if (pk::subop_of(hdr) != pk::SUBOP_LINEAR) {
    error_ = "bad packet header " + std::to_string(hdr);
    return false;
  }
  *len = fixed;
  if (!load(fixed - 1)) {
    error_ = "packet fetch faulted";
    return false;
  }
  switch (op) {
    case pk::SDMA_OP_COPY:
      // The count is passed on as bytes, with no dword scaling as on SI. p[1] is not used.
      run_copy(op, uint64_t(p[3]) << 32 | p[2], uint64_t(p[5]) << 32 | p[4], p[0], 0, s.vmid);
      return true;
    case pk::SDMA_OP_WRITE: {
      const uint64_t dst = uint64_t(p[1]) << 32 | p[0];
      const uint32_t n = p[2];
      // The length is a full 32-bit operand, so it is checked before the loop and before it is
      // added to the packet length.
      if (n > kMaxIbDwords) {
        error_ = "write packet too long";
        return false;
      }
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t w = 0;
        if (!fetch(s, at + pk::WRITE_DW + k, &w)) {
          error_ = "packet fetch faulted";
          return false;
        }
        mem_write(s.vmid, dst + 4ull * k, &w, 4);
      }
      *len = pk::WRITE_DW + n;
      return true;
    }
    case pk::SDMA_OP_INDIRECT:
      if (!s.ring) {
        error_ = "indirect buffer inside an indirect buffer";
        return false;
      }
      return run_ib(uint64_t(p[1]) << 32 | (p[0] & ~31u), p[2], pk::indirect_vmid_of(hdr));
    case pk::SDMA_OP_FENCE:
      fence(uint64_t(p[1]) << 32 | p[0], p[2], s.vmid);
      *fenced = s.ring;
      return true;
    case pk::SDMA_OP_POLL_REGMEM: {
      const bool mem = hdr & pk::POLL_MEM;
      // The flush form writes the request value p[2] to the register at p[1], then polls the
      // register at p[0] for the same value. The write must come first, or the poll would test the
      // state before the request.
      if (!mem && (hdr & pk::POLL_HDP_FLUSH)) {
        hdp_flushes_++;
        gpu_.regs().mmio_write(p[1] & ~3u, 4, p[2]);
      }
      // Register addresses are already in bytes here, unlike SI, and the reference p[2] comes
      // before the mask p[3].
      poll(mem, mem ? uint64_t(p[1]) << 32 | p[0] : p[0], p[3], p[2], pk::poll_func_of(hdr), s.vmid);
      return true;
    }
    case pk::SDMA_OP_CONST_FILL: run_fill(op, uint64_t(p[1]) << 32 | p[0], p[2], p[3], s.vmid); return true;
    case pk::SDMA_OP_PTEPDE:
      // The count p[8] is already in entries and is not halved as on SI.
      run_ptes(op, uint64_t(p[1]) << 32 | p[0], uint64_t(p[5]) << 32 | p[4], p[8], p[6], uint64_t(p[3]) << 32 | p[2]);
      return true;
    case pk::SDMA_OP_SRBM_WRITE:
      reg_writes_++;
      gpu_.regs().mmio_write(4 * (p[0] & 0xffff), 4, p[1]);
      return true;
    default: break;
  }
  error_ = "bad packet header " + std::to_string(hdr);
  return false;
}

// Timer callback: executes packets up to the write pointer seen at entry, or through the first
// fence in the ring.
void LegacySdmaEngine::run() {
  // Cleared before anything else so that schedule() can arm a new timer, both for register writes
  // made by packets and at the end of this run.
  scheduled_ = false;
  // Checked again because the ring may have been disabled, halted or stalled since the timer was
  // set.
  if (fault_.stall || fault_.hung || !runnable()) return;
  // The size field is the base-2 logarithm of the ring length in dwords: 10 gives 1024 dwords and
  // a mask of 0x3ff.
  const uint32_t l = (rb_cntl() & DMA_RB_SIZE_MASK) >> DMA_RB_SIZE_SHIFT;
  const Stream ring{true, ring_base(), (1u << l) - 1, 0};
  const uint32_t wreg = kind_ == Kind::SiDma ? si_dma_mmRB_WPTR : cik_sdma_mmGFX_RB_WPTR;
  // The pointers carry byte offsets inside the ring (bits 2-17).
  const uint64_t wptr = (reg(wreg) & DMA_RB_PTR_MASK) >> 2;
  bool fenced = false;
  // Equal pointers mean an empty ring.
  while ((rptr_ & ring.mask) != (wptr & ring.mask) && !fenced) {
    uint32_t len = 0;
    const bool ok = kind_ == Kind::SiDma ? exec_si(ring, rptr_, &len, &fenced) : exec_cik(ring, rptr_, &len, &fenced);
    // The read pointer is not advanced, so it keeps pointing at the packet that failed.
    if (!ok) break;
    // With a mask of 0x3ff, a 5-dword packet at 1022 moves the pointer to 3.
    rptr_ = (rptr_ + len) & ring.mask;
  }
  // Done after a failure as well, so memory shows how far the engine got. A write-back address of
  // 0 is skipped.
  if (rb_cntl() & DMA_RPTR_WRITEBACK_ENABLE) {
    const uint32_t hi_reg = kind_ == Kind::SiDma ? si_dma_mmRB_RPTR_ADDR_HI : cik_sdma_mmGFX_RB_RPTR_ADDR_HI;
    const uint32_t lo_reg = kind_ == Kind::SiDma ? si_dma_mmRB_RPTR_ADDR_LO : cik_sdma_mmGFX_RB_RPTR_ADDR_LO;
    const uint64_t at = uint64_t(reg(hi_reg) & 0xff) << 32 | (reg(lo_reg) & ~3u);
    const uint32_t bytes = uint32_t(rptr_ * 4) & DMA_RB_PTR_MASK;
    if (at) gpu_.gpu_write(at, &bytes, 4);
  }
  // The write pointer is read anew: packets may remain behind a fence, or new ones may have been
  // queued during the run. After an error nothing is scheduled.
  if ((rptr_ & ring.mask) != (((reg(wreg) & DMA_RB_PTR_MASK) >> 2) & ring.mask) && error_.empty()) schedule();
}

// --- The engines of a chip ------------------------------------------------------------------

LegacySdmaModel::LegacySdmaModel(Gpu& gpu) {
  const bool si = gpu.profile().family == GpuFamily::SI;
  const LegacySdmaEngine::Kind kind = si ? LegacySdmaEngine::Kind::SiDma : LegacySdmaEngine::Kind::CikSdma;
  // The position in the vector is the engine index, which the busy bits below rely on.
  for (uint32_t i = 0; i < 2; ++i) engines_.push_back(std::make_unique<LegacySdmaEngine>(gpu, kind, i));
  // Both engines' busy bits in the second SRBM status register.
  RegisterFile& r = gpu.regs();
  // The busy bits are computed at each read and replace whatever is stored there; the other status
  // bits pass through. The hook captures this, so the model must stay in place while the register
  // file is in use.
  r.on_read(4 * (si ? si_mmSRBM_STATUS2 : cik_mmSRBM_STATUS2), [this](uint32_t, uint32_t stored) {
    uint32_t v = stored & ~SRBM_STATUS2_DMA_BUSY;
    if (engines_[0]->busy()) v |= SRBM_STATUS2_DMA0_BUSY;
    if (engines_[1]->busy()) v |= SRBM_STATUS2_DMA1_BUSY;
    return v;
  });
}

}  // namespace sim
