/*
 * Runs the SDMA rings of a VI GPU against simulated memory and registers. A register or doorbell
 * write calls schedule(), which arms one timer; when it fires, run() feeds ring packets to exec()
 * until the pointers meet, a fence in the ring completes or a packet fails. Pointers are kept in
 * dwords and compared modulo the ring size, while registers, doorbells and write-back hold bytes.
 * A non-empty error_ keeps the engine from running until its ring base is written again. The model
 * class builds the engines and reports their busy bits in SRBM status 2.
 */
#include "sim/gpu/engines/sdma_vi_model.h"
#include "sim/gpu/named_dwords.h"

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma_vi.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/os/kernel.h"

namespace sim {

using namespace orv::regs::sdma_vi;
namespace pk = orv::sdma_pkt;

namespace {
constexpr uint32_t kTrapSource = 224;
// Bounds both an indirect buffer and the payload of a write packet: 1 << 20 dwords, which is 4
// MiB.
constexpr uint32_t kMaxIbDwords = 1u << 20;
constexpr uint64_t kPollIntervalNs = 50'000;
// Dwords of each packet in the VI encodings, header included (0: no such packet).
constexpr uint32_t kFixed[] = {0, pk::COPY_DW, pk::WRITE_DW, 0, pk::INDIRECT_DW, pk::FENCE_DW, pk::TRAP_DW, 0,
                               pk::POLL_REGMEM_DW, 0, 0, pk::CONST_FILL_DW, pk::PTEPDE_DW, 0, pk::SRBM_WRITE_DW};
}  // namespace

void add_sdma_vi_regs(ChipProfile& p) {
  ProfileNamer named(p);
  static const std::pair<const char*, uint32_t> engine[] = {
      {"UCODE_ADDR", mmUCODE_ADDR},
      {"UCODE_DATA", mmUCODE_DATA},
      {"POWER_CNTL", mmPOWER_CNTL},
      {"CLK_CTRL", mmCLK_CTRL},
      {"CNTL", mmCNTL},
      {"CHICKEN_BITS", mmCHICKEN_BITS},
      {"TILING_CONFIG", mmTILING_CONFIG},
      {"SEM_INCOMPLETE_TIMER_CNTL", mmSEM_INCOMPLETE_TIMER_CNTL},
      {"SEM_WAIT_FAIL_TIMER_CNTL", mmSEM_WAIT_FAIL_TIMER_CNTL},
      {"F32_CNTL", mmF32_CNTL},
      {"PHASE0_QUANTUM", mmPHASE0_QUANTUM},
      {"PHASE1_QUANTUM", mmPHASE1_QUANTUM},
      {"GFX_RB_CNTL", mmGFX_RB_CNTL},
      {"GFX_RB_BASE", mmGFX_RB_BASE},
      {"GFX_RB_BASE_HI", mmGFX_RB_BASE_HI},
      {"GFX_RB_RPTR", mmGFX_RB_RPTR},
      {"GFX_RB_WPTR", mmGFX_RB_WPTR},
      {"GFX_RB_WPTR_POLL_CNTL", mmGFX_RB_WPTR_POLL_CNTL},
      {"GFX_RB_WPTR_POLL_ADDR_HI", mmGFX_RB_WPTR_POLL_ADDR_HI},
      {"GFX_RB_WPTR_POLL_ADDR_LO", mmGFX_RB_WPTR_POLL_ADDR_LO},
      {"GFX_RB_RPTR_ADDR_HI", mmGFX_RB_RPTR_ADDR_HI},
      {"GFX_RB_RPTR_ADDR_LO", mmGFX_RB_RPTR_ADDR_LO},
      {"GFX_IB_CNTL", mmGFX_IB_CNTL},
      {"GFX_IB_RPTR", mmGFX_IB_RPTR},
      {"GFX_IB_OFFSET", mmGFX_IB_OFFSET},
      {"GFX_DOORBELL", mmGFX_DOORBELL},
      {"GFX_VIRTUAL_ADDR", mmGFX_VIRTUAL_ADDR},
      {"GFX_APE1_CNTL", mmGFX_APE1_CNTL},
      {"RLC0_IB_CNTL", mmRLC0_IB_CNTL},
      {"RLC1_IB_CNTL", mmRLC1_IB_CNTL},
  };
  // The table holds engine 0 offsets; engine 1 repeats them at its own offset, so GFX_RB_CNTL is
  // named once as SDMA0_GFX_RB_CNTL and once as SDMA1_GFX_RB_CNTL.
  for (uint32_t e = 0; e < 2; ++e)
    for (const auto& r : engine) named(r.second + engine_offset(e), std::string(e ? "SDMA1_" : "SDMA0_") + r.first);
  named(mmSRBM_STATUS2, "SRBM_STATUS2");
  named(mmSRBM_SOFT_RESET, "SRBM_SOFT_RESET");
}

// Where exec() reads packets from, so that one decoder serves ring and indirect buffer. The ring
// wraps through mask and uses VMID 0; an indirect buffer is read linearly in its own VMID and
// leaves mask unused.
struct SdmaViEngine::Stream {
  bool ring;
  uint64_t base;
  uint32_t mask;   // ring: dwords - 1
  uint32_t vmid;
};

SdmaViEngine::SdmaViEngine(Gpu& gpu, uint32_t index) : CopyEngineCore(gpu), index_(index), base_(engine_offset(index)) {
  // The memory controller's client of this engine, reading and writing.
  vm_read_client_ = vm_write_client_ = vm_client::legacy::kDma[index & 1];
  RegisterFile& r = gpu_.regs();
  // Register offsets count dwords, but the register file is addressed in bytes, hence the factor
  // 4.
  auto on_write = [&](uint32_t off, RegisterFile::WriteHook h) { r.on_write(4 * (base_ + off), std::move(h)); };
  on_write(mmGFX_RB_WPTR, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  on_write(mmGFX_RB_CNTL, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  on_write(mmF32_CNTL, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  // Programming the ring base starts the queue over, clean of the error
  // that stopped it (as the re-init after a GPU reset does).
  on_write(mmGFX_RB_BASE, [this](uint32_t, uint32_t, uint32_t) {
    // Nothing is scheduled here: the engine starts on a later write of the write pointer, the ring
    // control, the halt register or the doorbell.
    rptr_ = 0;
    doorbell_wptr_ = 0;
    fault_.hung = false;
    error_.clear();
  });
  on_write(mmGFX_DOORBELL, [this](uint32_t, uint32_t, uint32_t) { hook_doorbell(); });
  on_write(mmGFX_RB_WPTR_POLL_CNTL, [this](uint32_t, uint32_t, uint32_t) { arm_poll(); });
  // Reads get the live position in bytes, not the value last stored in the register.
  r.on_read(4 * (base_ + mmGFX_RB_RPTR), [this](uint32_t, uint32_t) { return uint32_t(rptr_ * 4); });
}

// Both sides are reduced modulo the ring size, so a write pointer a whole ring ahead looks the
// same as an empty ring.
bool SdmaViEngine::pending() const {
  const uint64_t size = ring_dwords();
  return (rptr_ % size) != (wptr_dwords() % size);
}

// runnable() does not look at stall or hung, so an engine held by either still shows busy while
// packets wait. One stopped by a bad packet does not, once no timer is pending.
bool SdmaViEngine::busy() const { return fault_.busy || scheduled_ || (runnable() && pending()); }

uint32_t SdmaViEngine::reg(uint32_t off) const { return gpu_.regs().peek(4 * (base_ + off)); }

uint32_t SdmaViEngine::ring_dwords() const {
  // The size field is a base-2 logarithm in dwords: 10 gives 1 << 10 = 1024 dwords, or 4096 bytes.
  return 1u << ((reg(mmGFX_RB_CNTL) & RB_CNTL_RB_SIZE_MASK) >> RB_CNTL_RB_SIZE_SHIFT);
}

uint64_t SdmaViEngine::wptr_dwords() const {
  // The sources have a fixed precedence: an enabled doorbell, then the poll address, then the
  // register. Each holds bytes, so the shift by 2 gives dwords.
  if (reg(mmGFX_DOORBELL) & DOORBELL_ENABLE) return (doorbell_wptr_ & 0xffffffffu) >> 2;
  if (reg(mmGFX_RB_WPTR_POLL_CNTL) & WPTR_POLL_ENABLE) {
    const uint64_t at = uint64_t(reg(mmGFX_RB_WPTR_POLL_ADDR_HI)) << 32 | (reg(mmGFX_RB_WPTR_POLL_ADDR_LO) & ~3u);
    uint32_t v = 0;
    if (!gpu_.read_back32(at, &v)) return 0;
    return v >> 2;
  }
  return reg(mmGFX_RB_WPTR) >> 2;
}

bool SdmaViEngine::runnable() const {
  return (reg(mmGFX_RB_CNTL) & RB_CNTL_RB_ENABLE) && !(reg(mmF32_CNTL) & F32_CNTL_HALT) && !fault_.no_firmware &&
         error_.empty();
}

void SdmaViEngine::hook_doorbell() {
  if (!(reg(mmGFX_DOORBELL) & DOORBELL_ENABLE)) return;
  const uint32_t index = reg(mmGFX_DOORBELL) & DOORBELL_OFFSET_MASK;
  // An index already hooked is not hooked twice, and the whole dword must lie inside the doorbell
  // range: index 3 needs at least 16 bytes.
  if (index == doorbell_hooked_ || 4ull * index + 4 > gpu_.doorbells().size()) return;
  doorbell_hooked_ = index;
  // Writes to an offset the engine no longer owns go on to whoever had it before.
  RegisterFile& db = gpu_.doorbells();
  db.on_write(4 * index, [this, index, prev = db.write_hook(4 * index)](uint32_t off, uint32_t v, uint32_t old) {
    if (index != doorbell_hooked_) {
      if (prev) prev(off, v, old);
      return;
    }
    doorbell_writes_++;
    doorbell_wptr_ = v;
    schedule();
  });
}

// While write-pointer polling is on, the engine looks at the poll address
// every 50 us of device time.
void SdmaViEngine::arm_poll() {
  if (poll_armed_ || !(reg(mmGFX_RB_WPTR_POLL_CNTL) & WPTR_POLL_ENABLE)) return;
  Kernel* k = gpu_.kernel();
  if (!k) return;
  poll_armed_ = true;
  k->add_timer(k->now + kPollIntervalNs, [this] {
    poll_armed_ = false;
    // Polling may have been switched off while the timer was pending. The chain then ends here,
    // and the next write of the poll control register can arm it again.
    if (!(reg(mmGFX_RB_WPTR_POLL_CNTL) & WPTR_POLL_ENABLE)) return;
    if (runnable() && pending()) schedule();
    arm_poll();
  });
}

void SdmaViEngine::kick() {
  fault_.stall = false;
  schedule();
}

void SdmaViEngine::schedule() {
  if (moved_machine()) scheduled_ = false;
  // At most one run is pending, so several register writes in a row lead to one pass. That pass
  // reads the write pointer when it starts and so sees the latest value.
  if (scheduled_ || fault_.stall || fault_.hung || !runnable()) return;
  Kernel* k = gpu_.kernel();
  if (!k) return;
  scheduled_ = true;
  k->add_timer(k->now + latency_ns, [this] { run(); });
}

bool SdmaViEngine::fetch(const Stream& s, uint64_t at, uint32_t* v) const {
  if (s.ring) return gpu_.read_back32(s.base + 4ull * (at & s.mask), v);
  VmContexts* vm = s.vmid ? gpu_.vm_contexts() : nullptr;
  // Only a non-zero VMID is translated through the VM contexts; VMID 0, or a GPU without contexts,
  // reads the address directly.
  return vm ? vm->read(s.vmid, s.base + 4 * at, v, 4, vm_read_client_) : gpu_.read_back32(s.base + 4 * at, v);
}

// Tests the condition once and does not wait: an unmet one is only counted, and the stream goes on
// with the next packet.
void SdmaViEngine::poll(const uint32_t* p, uint32_t hdr, uint32_t vmid) {
  polls_++;
  uint32_t value = 0;
  if (hdr & pk::POLL_MEM) {
    const uint64_t addr = uint64_t(p[1]) << 32 | p[0];
    if (!mem_read(vmid, addr, &value, 4)) value = 0;
  } else {
    if (hdr & pk::POLL_HDP_FLUSH) {
      hdp_flushes_++;
      // With the flush request, p[1] names the register to write and p[0] the one to check, so the
      // write must come before the read below.
      gpu_.regs().mmio_write(p[1] & ~3u, 4, p[3]);
    }
    value = uint32_t(gpu_.regs().mmio_read(p[0] & ~3u, 4));
  }
  // Only the value is masked, not the reference: value 0x15 with mask 0xf gives 5, which meets
  // function 3 (equal) for reference 5.
  const uint32_t v = value & p[3], ref = p[2];
  bool ok;
  switch (pk::poll_func_of(hdr)) {
    case 0: ok = true; break;
    case 1: ok = v < ref; break;
    case 2: ok = v <= ref; break;
    case 3: ok = v == ref; break;
    case 4: ok = v != ref; break;
    case 5: ok = v >= ref; break;
    case 6: ok = v > ref; break;
    default: ok = false; break;
  }
  if (!ok) poll_failures_++;
}

// The engine stops on an illegal instruction and raises its source.
bool SdmaViEngine::illegal(uint32_t hdr) {
  error_ = "illegal instruction " + std::to_string(hdr);
  ++illegals_;
  raise_sdma_illegal(gpu_.ih_writer(), index_);
  return false;
}

bool SdmaViEngine::exec(const Stream& s, uint64_t at, uint32_t* len, bool* fenced) {
  uint32_t hdr = 0;
  if (!fetch(s, at, &hdr)) {
    error_ = "packet fetch faulted";
    return false;
  }
  const uint32_t op = pk::op_of(hdr);
  if (op == pk::SDMA_OP_NOP) {
    *len = 1 + pk::nop_count_of(hdr);
    // A count of 7 makes the packet 8 dwords long; the 7 after the header are skipped without
    // being fetched.
    if (pk::nop_count_of(hdr)) burst_nops_++;
    return true;
  }
  // An opcode the engine does not have is an illegal instruction.
  if (op >= sizeof kFixed / sizeof kFixed[0] || !kFixed[op]) return illegal(hdr);
  // One form of each packet (sub-operation 0: the linear copy and write).
  if (pk::subop_of(hdr) != pk::SUBOP_LINEAR) {
    // Unlike an unknown opcode, a wrong sub-operation stops the engine without raising an
    // interrupt.
    error_ = "bad packet header " + std::to_string(hdr);
    return false;
  }
  uint32_t p[10] = {};
  *len = kFixed[op];
  // p[0] is the dword after the header, so a 6-dword packet fills p[0] to p[4] and the rest stay
  // zero.
  for (uint32_t k = 0; k + 1 < kFixed[op]; ++k)
    if (!fetch(s, at + 1 + k, &p[k])) {
      error_ = "packet fetch faulted";
      return false;
    }
  switch (op) {
    case pk::SDMA_OP_COPY:
      run_copy(op, uint64_t(p[3]) << 32 | p[2], uint64_t(p[5]) << 32 | p[4], p[0], 0, s.vmid);
      return true;
    case pk::SDMA_OP_WRITE: {
      const uint64_t dst = uint64_t(p[1]) << 32 | p[0];
      const uint32_t n = p[2];
      if (n > kMaxIbDwords) {
        error_ = "write packet too long";
        return false;
      }
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t w = 0;
        // The payload comes from the same stream as the header, so in the ring it may wrap. If a
        // fetch fails midway, the words before it are already written.
        if (!fetch(s, at + pk::WRITE_DW + k, &w)) {
          error_ = "packet fetch faulted";
          return false;
        }
        mem_write(s.vmid, dst + 4ull * k, &w, 4);
      }
      *len = pk::WRITE_DW + n;
      return true;
    }
    case pk::SDMA_OP_INDIRECT: {
      if (!s.ring) {
        error_ = "indirect buffer inside an indirect buffer";
        return false;
      }
      ibs_++;
      // The low five address bits are dropped, giving 32-byte alignment. The VMID in the header
      // applies to the packets inside the buffer.
      const Stream ib{false, uint64_t(p[1]) << 32 | (p[0] & ~31u), 0, pk::indirect_vmid_of(hdr)};
      const uint32_t n = p[2] < kMaxIbDwords ? p[2] : kMaxIbDwords;
      for (uint64_t i = 0; i < n;) {
        uint32_t l = 0;
        bool f = false;
        // A failure inside the buffer fails the whole packet, so the ring's read pointer stays on
        // it. The fence flag f is dropped: only a fence in the ring itself ends a pass.
        if (!exec(ib, i, &l, &f)) return false;
        i += l;
      }
      return true;
    }
    case pk::SDMA_OP_FENCE: {
      fences_++;
      const uint32_t v = fault_.wrong_fence ? p[2] - 1 : p[2];
      mem_write(s.vmid, uint64_t(p[1]) << 32 | p[0], &v, 4);
      *fenced = s.ring;
      return true;
    }
    case pk::SDMA_OP_TRAP: {
      traps_++;
      IhWriter* ih = gpu_.ih_writer();
      if (fault_.lose_trap || !(reg(mmCNTL) & CNTL_TRAP_ENABLE) || !ih) {
        // A trap that cannot be delivered is counted and the ring goes on; traps_ includes it as
        // well.
        traps_lost_++;
        return true;
      }
      IhWriter::Vector v;
      v.client = 0;
      v.source = kTrapSource;
      v.ring_id = index_;
      if (!ih->raise(v)) traps_lost_++;
      return true;
    }
    case pk::SDMA_OP_POLL_REGMEM: poll(p, hdr, s.vmid); return true;
    case pk::SDMA_OP_CONST_FILL: run_fill(op, uint64_t(p[1]) << 32 | p[0], p[2], p[3], s.vmid); return true;
    case pk::SDMA_OP_PTEPDE:
      run_ptes(op, uint64_t(p[1]) << 32 | p[0], uint64_t(p[5]) << 32 | p[4], p[8], p[6], uint64_t(p[3]) << 32 | p[2]);
      return true;
    case pk::SDMA_OP_SRBM_WRITE:
      reg_writes_++;
      // p[0] is a dword offset here, whereas the poll packet carries byte addresses.
      gpu_.regs().mmio_write(4 * p[0], 4, p[1]);
      return true;
    default: break;
  }
  error_ = "bad packet header " + std::to_string(hdr);
  return false;
}

void SdmaViEngine::run() {
  scheduled_ = false;
  if (fault_.stall || fault_.hung || !runnable()) return;
  // The base registers hold the address in 256-byte units: the low one supplies the bits from 8
  // up, the high one those from 40 up.
  const Stream ring{true, uint64_t(reg(mmGFX_RB_BASE_HI)) << 40 | uint64_t(reg(mmGFX_RB_BASE)) << 8, ring_dwords() - 1,
                    0};
  const uint64_t wptr = wptr_dwords();
  // The write pointer is a byte offset in the ring; the read pointer runs
  // on modulo the ring like it.
  const uint64_t size = ring_dwords();
  bool fenced = false;
  uint64_t guard = 0;
  // The guard bounds a pass to as many packets as the ring has dwords, since a long packet can
  // step over the write pointer and the two might never meet.
  while ((rptr_ % size) != (wptr % size) && !fenced && guard++ < size) {
    uint32_t len = 0;
    if (!exec(ring, rptr_, &len, &fenced)) break;
    // Advances only after the packet succeeded. In a 1024-dword ring, an 8-dword packet at 1020
    // leaves the pointer at 1028 % 1024 = 4.
    rptr_ = (rptr_ + len) % size;
  }
  if (reg(mmGFX_RB_CNTL) & RB_CNTL_RPTR_WRITEBACK_ENABLE) {
    const uint64_t at = uint64_t(reg(mmGFX_RB_RPTR_ADDR_HI)) << 32 | (reg(mmGFX_RB_RPTR_ADDR_LO) & ~3u);
    const uint32_t bytes = uint32_t(rptr_ * 4);
    if (at) gpu_.gpu_write(at, &bytes, 4);
  }
  // Packets left behind a fence wait for another latency_ns, which spaces fences out in device
  // time.
  if (pending() && error_.empty()) schedule();
}

// --- The engines of a chip ---------------------------------------------------------------------

uint32_t SdmaViModel::engines_of(uint32_t chip) { return chip == orv::CHIP_RERADO ? 1 : 2; }

// Defined here because the header only declares IhWriter, and destroying the unique_ptr needs the
// complete type.
SdmaViModel::~SdmaViModel() = default;

SdmaViModel::SdmaViModel(Gpu& gpu) {
  // The traps reach the driver through the interrupt ring (a board without
  // a display has no writer yet).
  if (!gpu.ih_writer()) ih_ = std::make_unique<IhWriter>(gpu);
  const uint32_t n = engines_of(gpu.profile().chip);
  for (uint32_t i = 0; i < n; ++i) engines_.push_back(std::make_unique<SdmaViEngine>(gpu, i));
  // The SRBM status 2 word: bit 5 engine 0 busy, bit 6 engine 1 busy.
  gpu.regs().on_read(4 * mmSRBM_STATUS2, [this](uint32_t, uint32_t stored) {
    // The stored busy bits are cleared first, so the two bits reflect only the engines' state at
    // the time of the read.
    uint32_t v = stored & ~(SRBM_STATUS2_SDMA_BUSY | SRBM_STATUS2_SDMA1_BUSY);
    for (const auto& e : engines_)
      if (e->busy()) v |= e->index() ? SRBM_STATUS2_SDMA1_BUSY : SRBM_STATUS2_SDMA_BUSY;
    return v;
  });
}

}  // namespace sim
