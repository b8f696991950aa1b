/*
 * Decodes and runs a test ring's packets and supplies the copy, fill and page-table helpers that
 * the SDMA engines share. A write-pointer write arms one timer; when it fires, run() feeds packets
 * to exec() until the ring is empty, a fence ends the pass or a bad packet leaves an error.
 * Packets that move memory go to the copy core, which translates by VMID, carries on past faults
 * and records the result with the packet. Registers are read afresh on each pass, so the read
 * pointer, the pending-timer flag and the error text are the state that links one pass to the
 * next.
 */
#include "sim/gpu/engines/ring_engine.h"

#include <string.h>

#include <algorithm>
#include <chrono>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_test_engine.h"
#include "sim/machine.h"
#include "sim/gpu/memory/vm_walker.h"

namespace sim {

namespace te = orv::test_engine;

// --- The copy core ------------------------------------------------------------------------

bool CopyEngineCore::mem_read(uint32_t vmid, uint64_t addr, void* out, uint64_t bytes) {
  // VMID 0, or a hub without contexts, takes the GPU's own translation; only failures through a
  // client VMID add to vm_faults_.
  VmContexts* vm = vmid ? gpu_.vm_contexts(vmhub_) : nullptr;
  if (!vm) return gpu_.gpu_read(addr, out, bytes);
  const bool ok = vm->read(vmid, addr, out, bytes, vm_read_client_);
  vm_faults_ += !ok;
  return ok;
}

bool CopyEngineCore::mem_write(uint32_t vmid, uint64_t addr, const void* in, uint64_t bytes) {
  VmContexts* vm = vmid ? gpu_.vm_contexts(vmhub_) : nullptr;
  if (!vm) return gpu_.gpu_write(addr, in, bytes);
  const bool ok = vm->write(vmid, addr, in, bytes, vm_write_client_);
  vm_faults_ += !ok;
  return ok;
}

void CopyEngineCore::record(const CopyPacket& c) {
  copy_bytes_ += c.bytes;
  // The oldest record goes before the new one is added, so the list never grows past a nonzero
  // limit, while copy_bytes_ keeps the total of dropped packets too.
  if (copy_packet_limit && copies_.size() >= copy_packet_limit) copies_.erase(copies_.begin());
  copies_.push_back(c);
}

void CopyEngineCore::run_copy(uint32_t op, uint64_t src, uint64_t dst, uint32_t bytes, uint32_t flags, uint32_t vmid) {
  CopyPacket c{op, src, dst, bytes, flags, false};
  bool ok = true;
  for (uint64_t done = 0; done < bytes;) {
    // Each piece is read whole before it is written: 10000 bytes go as 4096, 4096 and 1808. A
    // piece that faults does not end the copy; the rest is still tried and the packet is marked
    // faulted.
    const uint64_t n = std::min<uint64_t>(bytes - done, 4096);
    scratch_.resize(n);
    ok &= mem_read(vmid, src + done, scratch_.data(), n);
    ok &= mem_write(vmid, dst + done, scratch_.data(), n);
    done += n;
  }
  c.faulted = !ok;
  record(c);
}

void CopyEngineCore::run_fill(uint32_t op, uint64_t dst, uint32_t pattern, uint32_t bytes, uint32_t vmid) {
  CopyPacket c{op, 0, dst, bytes, pattern, false};
  // One buffer of the pattern, written run after run: each run starts at a
  // multiple of four bytes into the fill, so the pattern's phase repeats.
  const uint64_t chunk = std::min<uint64_t>(bytes, kFillRun);
  // The buffer is rounded up to whole pattern words, since the loop below stores four bytes at a
  // time. A fill of 10 bytes builds 12 and writes 10.
  scratch_.resize((chunk + 3) & ~uint64_t(3));
  for (uint64_t k = 0; k < scratch_.size(); k += 4) memcpy(&scratch_[k], &pattern, 4);
  bool ok = true;
  for (uint64_t done = 0; done < bytes;) {
    const uint64_t n = std::min<uint64_t>(bytes - done, chunk);
    ok &= mem_write(vmid, dst + done, scratch_.data(), n);
    done += n;
  }
  c.faulted = !ok;
  record(c);
}

void CopyEngineCore::run_ptes(uint32_t op, uint64_t pe, uint64_t addr, uint32_t count, uint32_t incr, uint64_t flags) {
  PtePacket pk{op, pe, addr, count, incr, flags, false};
  // The entries go out as one run: the GPU's writer splits it at pages.
  ptes_scratch_.resize(count);
  // The index is widened before the multiplication so that large tables do not wrap at 32 bits.
  // With addr 0x10000, incr 0x1000 and flags 0x71 the entries are 0x10071, 0x11071, 0x12071.
  for (uint32_t i = 0; i < count; ++i) ptes_scratch_[i] = (addr + uint64_t(i) * incr) | flags;
  pk.faulted = count && !gpu_.gpu_write(pe, ptes_scratch_.data(), 8ull * count);
  ptes_.push_back(pk);
}

bool CopyEngineCore::moved_machine() {
  const uint32_t n = gpu_.attachments();
  // The new count is stored on the way out, so a change is reported to one caller only; whoever
  // gets true must drop its timer state at once.
  if (n == attachments_) return false;
  attachments_ = n;
  return true;
}

// --- The test engine ----------------------------------------------------------------------

RingEngine::RingEngine(Machine& machine, Gpu& gpu, uint32_t queue, uint32_t irq_line)
    : CopyEngineCore(gpu), machine_(machine), queue_(queue), line_(irq_line) {
  // The hooks capture this, so the engine must stay at its address for as long as the register
  // file can call them.
  gpu_.regs().on_write(4 * te::reg(queue_, te::RB_WPTR), [this](uint32_t, uint32_t, uint32_t) { on_wptr(); });
  gpu_.regs().on_read(4 * te::reg(queue_, te::RB_RPTR), [this](uint32_t, uint32_t) { return rptr_; });
  gpu_.regs().on_write(4 * te::reg(queue_, te::RB_BASE_LO), [this](uint32_t, uint32_t, uint32_t) { on_program(); });
}

void RingEngine::on_program() {
  resets_++;
  rptr_ = 0;
  gpu_.regs().poke(4 * te::reg(queue_, te::RB_WPTR), 0);
  fault_.hang = false;
}

uint32_t RingEngine::reg(uint32_t r) const { return gpu_.regs().peek(4 * te::reg(queue_, r)); }

uint32_t RingEngine::read_ring(uint32_t dw) const {
  const uint64_t base = uint64_t(reg(te::RB_BASE_HI)) << 32 | reg(te::RB_BASE_LO);
  // RB_CNTL holds the log2 of the ring size in dwords: 10 gives 1024 dwords and mask 1023, so any
  // dword index wraps into the ring.
  const uint32_t mask = (1u << reg(te::RB_CNTL)) - 1;
  uint32_t v = 0;
  gpu_.read_back32(base + 4ull * (dw & mask), &v);
  return v;
}

void RingEngine::on_wptr() {
  // One timer at most is pending. Further write-pointer writes need none of their own, because
  // run() reads the register when it fires.
  if (fault_.stall || fault_.hang || scheduled_ || !error_.empty()) return;
  scheduled_ = true;
  const uint64_t now = machine_.now_ns();
  busy_until_ = (busy_until_ > now ? busy_until_ : now) + latency_ns;
  machine_.at_time(busy_until_, [this] { run(); });
}

void RingEngine::kick() {
  fault_.stall = false;
  on_wptr();
}

bool RingEngine::exec(uint64_t, uint32_t hdr, const uint32_t* p, bool in_ib) {
  // The top four bits are the operation and the low 28 the payload length. Callers zero the
  // payload buffer, so dwords that a short packet leaves out read as 0.
  const uint32_t op = hdr >> 28;
  switch (op) {
    case te::OP_NOP: nops_++; return true;
    case te::OP_IB: {
      // A nested IB leaves the switch and ends as a bad packet header, which bounds the recursion
      // to one level.
      if (in_ib) break;
      ibs_++;
      const uint64_t addr = uint64_t(p[1]) << 32 | p[0];
      // The VMID is the fourth payload dword; a packet with fewer runs as VMID 0. It is kept in a
      // member because the nested exec() calls take it from there, and every way out of this case
      // sets it back to 0.
      ib_vmid_ = (hdr & 0xfffffff) >= 4 ? p[3] : 0;
      // An IB of a client VMID is fetched through that VMID's tables; a
      // fetch that faults ends the IB there.
      VmContexts* vm = ib_vmid_ ? gpu_.vm_contexts() : nullptr;
      const auto fetch = [&](uint64_t a, uint32_t* v) { return vm ? vm->read(ib_vmid_, a, v, 4) : gpu_.read_back32(a, v); };
      for (uint32_t i = 0; i < p[2];) {
        uint32_t h = 0, pl[te::kMaxPayload] = {};
        if (!fetch(addr + 4ull * i, &h)) break;
        const uint32_t n = h & 0xfffffff;
        // This check comes before the payload is fetched, since the local array holds kMaxPayload
        // dwords.
        if (n > te::kMaxPayload) break;
        bool fetched = true;
        for (uint32_t k = 0; k < n && fetched; ++k) fetched = fetch(addr + 4ull * (i + 1 + k), &pl[k]);
        if (!fetched) break;
        if (!exec(addr + 4ull * i, h, pl, true)) {
          ib_vmid_ = 0;
          return false;
        }
        i += 1 + n;
      }
      ib_vmid_ = 0;
      return true;
    }
    case te::OP_FENCE: {
      const uint64_t addr = uint64_t(p[1]) << 32 | p[0];
      fences_++;
      const uint32_t value = fault_.wrong_fence ? p[2] - 1 : p[2];
      if (!gpu_.write_back32(addr, value)) {
        error_ = "fence address not backed";
        return false;
      }
      // The value is already in memory when the line is raised, so an interrupt handler finds the
      // fence signalled.
      if ((p[3] & te::FENCE_INT) && !fault_.lose_irq) {
        irqs_++;
        machine_.raise_irq(line_);
      }
      return true;
    }
    case te::OP_COPY:
      run_copy(op, uint64_t(p[1]) << 32 | p[0], uint64_t(p[3]) << 32 | p[2], p[4], p[5], ib_vmid_);
      return true;
    case te::OP_FILL: run_fill(op, uint64_t(p[1]) << 32 | p[0], p[2], p[3], ib_vmid_); return true;
    case te::OP_WRITE_PTE:
    case te::OP_SET_PTE_PDE:
      run_ptes(op, uint64_t(p[1]) << 32 | p[0], uint64_t(p[3]) << 32 | p[2], p[4], p[5],
               op == te::OP_SET_PTE_PDE ? uint64_t(p[7]) << 32 | p[6] : 0);
      return true;
    case te::OP_VM_FLUSH: {
      vm_flushes_++;
      if (VmContexts* vm = gpu_.vm_contexts()) vm->load(p[0], uint64_t(p[2]) << 32 | p[1]);
      return true;
    }
    case te::OP_WREG: gpu_.regs().poke(4 * p[0], p[1]); return true;
    default: break;
  }
  error_ = "bad packet header " + std::to_string(hdr);
  return false;
}

void RingEngine::run() {
  scheduled_ = false;
  if (fault_.stall || fault_.hang) return;
  const auto t0 = std::chrono::steady_clock::now();
  const uint32_t mask = (1u << reg(te::RB_CNTL)) - 1;
  const uint32_t wptr = reg(te::RB_WPTR) & mask;
  bool fenced = false;
  // A pass ends after one ring fence, so the next fence costs another latency. Fences inside an IB
  // do not end it, as only the ring packet's own header is tested.
  while (rptr_ != wptr && !fenced) {
    const uint32_t h = read_ring(rptr_);
    const uint32_t n = h & 0xfffffff;
    uint32_t pl[te::kMaxPayload] = {};
    if (n > te::kMaxPayload) {
      error_ = "bad packet header " + std::to_string(h);
      break;
    }
    for (uint32_t k = 0; k < n; ++k) pl[k] = read_ring(rptr_ + 1 + k);
    if (!exec(0, h, pl, false)) break;
    fenced = (h >> 28) == te::OP_FENCE;
    // The pointer moves only after the packet succeeded, so on an error it stays at the offending
    // one. In a 1024-dword ring a packet with 3 payload dwords at 1022 ends at 1026, which wraps
    // to 2.
    rptr_ = (rptr_ + 1 + n) & mask;
  }
  const uint64_t rptr_addr = uint64_t(reg(te::RB_RPTR_ADDR_HI)) << 32 | reg(te::RB_RPTR_ADDR_LO);
  if (rptr_addr) gpu_.write_back32(rptr_addr, rptr_);
  model_ns_ += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
  // Work left behind a fence gets its own timer here, without another write from the driver.
  if (rptr_ != wptr && error_.empty()) on_wptr();
}

}  // namespace sim
