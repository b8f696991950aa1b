/*
 * Runs PM4 command streams for one simulated GPU queue. A doorbell or write-pointer register write
 * stores the new pointer and schedules a run in machine time; the run decodes packets from the
 * ring, executes each one, publishes the read pointer and reschedules itself for an unmet wait or
 * for work left after a fence. Indirect buffers go through the same packet executor, with memory
 * accesses made under their VMID. A ring must be configured before it is scheduled, and a recorded
 * error halts it until it is configured again.
 */
#include "sim/gpu/engines/cp_engine.h"

#include <algorithm>
#include <memory>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/machine.h"

namespace sim {

namespace {
using namespace orv;   // the PM4 format names
constexpr uint32_t kMaxPayload = 1024;   // longest packet the engine takes
// Upper bound of the pause between two polls of an unmet wait, 1 ms of machine time.
constexpr uint64_t kMaxPollNs = 1'000'000;
inline uint64_t lohi(uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; }
}  // namespace

// The engine can outlive the machine it was made with. When another serial is current, the
// pending-run flag and busy time are dropped: the old machine held that event, and a flag left set
// would make schedule() refuse every later run.
Machine& CpEngine::machine() const {
  Machine* now = Machine::current();
  if (now && now->serial() != machine_serial_) {
    machine_ = now;
    machine_serial_ = now->serial();
    scheduled_ = false;
    busy_until_ = 0;
  }
  return *machine_;
}

CpEngine::CpEngine(Machine& machine, Gpu& gpu, const Params& params, const Identity& id)
    : machine_(&machine), machine_serial_(machine.serial()), gpu_(gpu), p_(params), id_(id), alive_(std::make_shared<bool>(true)) {
  // A trigger register index of 0 means the chip has none, so no hook is placed. The same
  // convention holds for the optional registers in Regs.
  if (p_.int_trigger_reg) {
    gpu_.regs().on_write(4 * p_.int_trigger_reg, [this](uint32_t, uint32_t v, uint32_t) {
      if (v & p_.int_trigger_bit) raise(p_.generic_source);
    });
  }
}

// The register file keeps a hook per offset: an engine that goes away
// leaves inert ones behind (a later engine on the offset replaces them).
CpEngine::~CpEngine() {
  *alive_ = false;
  RegisterFile& r = gpu_.regs();
  if (p_.int_trigger_reg) r.on_write(4 * p_.int_trigger_reg, [](uint32_t, uint32_t, uint32_t) {});
  if (has_regs_) {
    if (regs_.base_lo) r.on_write(4 * regs_.base_lo, [](uint32_t, uint32_t, uint32_t) {});
    if (regs_.rptr) r.on_read(4 * regs_.rptr, [](uint32_t, uint32_t stored) { return stored; });
    if (regs_.wptr_lo) r.on_write(4 * regs_.wptr_lo, [](uint32_t, uint32_t, uint32_t) {});
  }
  if (hooked_doorbell_ != ~0u) {
    gpu_.doorbells().on_write(4 * hooked_doorbell_, [](uint32_t, uint32_t, uint32_t) {});
    gpu_.doorbells().on_write64(4 * hooked_doorbell_, [](uint32_t, uint64_t) {});
  }
}

// The write to the low base register is what starts the ring, so the registers that
// on_base_write() reads must hold their values before it. Likewise the high write-pointer half
// must be written before the low one, whose hook combines the two.
void CpEngine::attach_regs(const Regs& r) {
  regs_ = r;
  has_regs_ = true;
  if (r.base_lo) gpu_.regs().on_write(4 * r.base_lo, [this](uint32_t, uint32_t, uint32_t) { on_base_write(); });
  if (r.rptr) gpu_.regs().on_read(4 * r.rptr, [this](uint32_t, uint32_t) { return rptr_; });
  if (r.wptr_lo)
    gpu_.regs().on_write(4 * r.wptr_lo, [this](uint32_t, uint32_t v, uint32_t) {
      on_wptr(regs_.wptr_hi ? lohi(v, reg(regs_.wptr_hi)) : v);
    });
}

void CpEngine::on_base_write() {
  Ring r;
  // The register pair holds the address in units of 1 << base_shift: with a shift of 8, a stored
  // 0x1000 becomes 0x100000.
  r.base = lohi(reg(regs_.base_lo), regs_.base_hi ? reg(regs_.base_hi) : 0) << regs_.base_shift;
  // Without a size decoder the ring is 1 << 10 = 1024 dwords; a decoded size is capped at 1 << 24.
  const uint32_t log2 = regs_.size_log2 ? regs_.size_log2(reg(regs_.cntl)) : 10;
  r.size_dw = 1u << std::min<uint32_t>(log2, 24);
  r.rptr_addr = regs_.rptr_addr_lo ? lohi(reg(regs_.rptr_addr_lo), regs_.rptr_addr_hi ? reg(regs_.rptr_addr_hi) : 0) : 0;
  // These registers don't describe the doorbell, so the one already in use is carried over.
  r.doorbell = ring_.doorbell;
  configure(r);
  // Brings the stored write-pointer registers in line with the pointer that configure() has just
  // reset.
  if (regs_.wptr_lo) gpu_.regs().poke(4 * regs_.wptr_lo, 0);
  if (regs_.wptr_hi) gpu_.regs().poke(4 * regs_.wptr_hi, 0);
}

// Starts a queue from scratch: pointers, pending skip, poll back-off, hang and error are cleared.
// An injected stall stays until kick(), and a run already scheduled stays pending and will find
// the new ring.
void CpEngine::configure(const Ring& r) {
  resets_++;
  ring_ = r;
  // Ring indices wrap by masking with size_dw - 1, which needs a power of two; zero or any other
  // size falls back to 1024.
  if (!ring_.size_dw || (ring_.size_dw & (ring_.size_dw - 1))) ring_.size_dw = 1024;
  rptr_ = 0;
  wptr_ = 0;
  skip_ = 0;
  poll_backoff_ns_ = 0;
  fault_.hang = false;
  error_.clear();   // a queue started again starts clean
  active_ = true;
  if (r.doorbell != ~0u) hook_doorbell(r.doorbell);
}

// Pointers are kept, and a run still pending finds the queue inactive and returns.
void CpEngine::deactivate() { active_ = false; }

bool CpEngine::holds_work() const {
  // rptr_ is kept wrapped while wptr_ is stored as written, so the write pointer is masked before
  // comparing. A queue halted by an error still holds work, since its read pointer stays at the
  // failing packet.
  return active_ && ring_.size_dw && rptr_ != (static_cast<uint32_t>(wptr_) & (ring_.size_dw - 1));
}

void CpEngine::hook_doorbell(uint32_t index) {
  if (hooked_doorbell_ == index) return;
  hooked_doorbell_ = index;
  gpu_.doorbells().on_write(4 * index, [this, index](uint32_t, uint32_t v, uint32_t) {
    // The index is compared at each write, so a ring moved to another doorbell no longer answers
    // the earlier one.
    if (ring_.doorbell == index) on_wptr(v);
  });
  gpu_.doorbells().on_write64(4 * index, [this, index](uint32_t, uint64_t v) {
    if (ring_.doorbell == index) on_wptr(v);
  });
}

// The pointer is stored even when no run can be scheduled, so a stalled ring picks up the latest
// value after kick().
void CpEngine::on_wptr(uint64_t wptr) {
  wptr_ = wptr;
  schedule(p_.latency_ns);
}

// At most one run is pending. Write pointers arriving meanwhile need no event of their own,
// because run() reads wptr_ when it starts.
void CpEngine::schedule(uint64_t delay_ns) {
  Machine& m = machine();   // first: a new machine drops the old one's schedule
  if (!active_ || fault_.stall || fault_.hang || scheduled_ || !error_.empty()) return;
  scheduled_ = true;
  const uint64_t now = m.now_ns();
  // Delays add up behind earlier work: with now at 5000, busy_until_ at 5200 and a delay of 100,
  // the run comes at 5300, not 5100.
  busy_until_ = std::max(busy_until_, now) + delay_ns;
  // The event may fire after the engine is destroyed, so it checks this token before touching the
  // engine.
  std::weak_ptr<bool> alive = alive_;
  m.at_time(busy_until_, [this, alive] {
    if (auto a = alive.lock(); a && *a) run();
  });
}

void CpEngine::kick() {
  fault_.stall = false;
  schedule(p_.latency_ns);
}

// Records the error that halts the queue and returns false, so callers can write "fail(...) ? 0 :
// -1" and get -1.
bool CpEngine::fail(const std::string& what) {
  error_ = what;
  return false;
}

// Packets name registers by dword index; the register file takes byte offsets, hence the factor of
// 4.
void CpEngine::write_reg(uint32_t dword, uint32_t value) { gpu_.regs().mmio_write(4 * dword, 4, value); }
uint32_t CpEngine::read_reg(uint32_t dword) { return static_cast<uint32_t>(gpu_.regs().mmio_read(4 * dword, 4)); }

// The hub's number for the command processor's fetcher or micro engine
// (the older chips' memory controller numbers its clients its own way).
uint32_t CpEngine::vm_client_of(bool fetch) {
  namespace old = vm_client::legacy;
  if (!gpu_.hubs()) return fetch ? old::kCpf : id_.me ? old::kCpc : old::kCpg;
  return fetch ? vm_client::kCpf : id_.me ? vm_client::kCpc : vm_client::kCpg;
}

bool CpEngine::mem_read(uint64_t addr, uint32_t* v, bool fetch) {
  const uint32_t client = vm_client_of(fetch);
  // ib_vmid_ is non-zero only while run_ib() works on a client's IB. Ring packets, VMID 0 and
  // chips without VM contexts take the GPU's direct path.
  if (ib_vmid_ && gpu_.vm_contexts()) return gpu_.vm_contexts()->read(ib_vmid_, addr, v, 4, client);
  return gpu_.read_back32(addr, v);
}

bool CpEngine::mem_write(uint64_t addr, const void* data, uint32_t bytes) {
  const uint32_t client = vm_client_of(false);
  if (ib_vmid_ && gpu_.vm_contexts()) return gpu_.vm_contexts()->write(ib_vmid_, addr, data, bytes, client);
  return gpu_.gpu_write(addr, data, bytes);
}

uint32_t CpEngine::read_ring(uint32_t dw) const {
  uint32_t v = 0;
  gpu_.read_back32(ring_.base + 4ull * (dw & (ring_.size_dw - 1)), &v);
  return v;
}

uint64_t CpEngine::gpu_clock() const { return machine().now_ns() / 10;   /* a 100 MHz reference counter */ }

void CpEngine::raise(uint32_t source) {
  // A lost interrupt isn't counted at all, whereas one the interrupt ring refuses counts in both
  // irqs_ and irqs_refused_.
  if (fault_.lose_irq) return;
  irqs_++;
  IhWriter* ih = gpu_.ih_writer();
  IhWriter::Vector v;
  v.client = p_.client;
  v.source = source;
  v.ring_id = id_.ring_id();
  if (!ih || !ih->raise(v)) irqs_refused_++;
}

// data_sel 1 writes the low 32 bits, 2 the full 64 bits and 3 the clock instead of the value;
// other selectors write nothing but still count as a fence. A failed write doesn't stop the
// engine.
void CpEngine::fence_write(uint64_t addr, uint32_t data_sel, uint64_t value) {
  if (fault_.wrong_fence) value -= 1;
  fences_++;
  if (data_sel == 1) {
    const uint32_t v = static_cast<uint32_t>(value);
    mem_write(addr, &v, 4);
  } else if (data_sel == 2) {
    mem_write(addr, &value, 8);
  } else if (data_sel == 3) {
    const uint64_t t = gpu_clock();
    mem_write(addr, &t, 8);
  }
}

// Returns 0 when the IB is finished, including one cut short by a faulting fetch, so the ring goes
// on; returns -1 after an error. Exits from the loop are breaks so that ib_vmid_ is reset below,
// or later ring packets would use the client's address space.
int CpEngine::run_ib(uint64_t addr, uint32_t length, uint32_t vmid) {
  ibs_++;
  gpu_.note_engine_work();
  ib_vmid_ = vmid;
  std::vector<uint32_t> pl;
  int r = 0;
  for (uint32_t i = 0; i < length;) {
    uint32_t h = 0;
    if (!mem_read(addr + 4ull * i, &h, true)) break;   // a fetch that faults ends the IB
    uint32_t n = 0;
    // The count field is one less than the payload: a count of 3 means 4 payload dwords, 5 with
    // the header. Fillers and other packet types take one dword.
    if (PM4_TYPE(h) == PACKET_TYPE3 && h != PM4_NOP_FILLER) n = PM4_COUNT(h) + 1;
    // With length 8, a header at index 5 and 3 payload dwords would end at 9, so the packet is
    // refused before its payload is read.
    if (n > kMaxPayload || i + 1 + n > length) {
      fail("packet runs past its IB");
      r = -1;
      break;
    }
    pl.assign(n, 0);
    bool fetched = true;
    for (uint32_t k = 0; k < n && fetched; ++k) fetched = mem_read(addr + 4ull * (i + 1 + k), &pl[k], true);
    if (!fetched) break;
    if (skip_) {
      // COND_EXEC discards dwords, whole packets as they come.
      skip_ = skip_ > 1 + n ? skip_ - 1 - n : 0;
      i += 1 + n;
      continue;
    }
    const int e = exec(h, pl.data(), n, true);
    if (e < 0) {
      r = -1;
      break;
    }
    if (e > 0) {
      // An unmet wait inside an IB: running the IB again from its start
      // would repeat its writes, and no IB the driver writes waits.
      fail("WAIT_REG_MEM unmet inside an IB");
      r = -1;
      break;
    }
    i += 1 + n;
  }
  ib_vmid_ = 0;
  return r;
}

// Returns 0 when the packet is done, 1 when it must be tried again later and -1 after recording an
// error. Nothing advances the read pointer here; the callers do that on 0.
int CpEngine::exec(uint32_t hdr, const uint32_t* p, uint32_t n, bool in_ib) {
  if (hdr == PM4_NOP_FILLER || (p_.type2_filler && hdr == PACKET2)) {
    fillers_++;
    return 0;
  }
  if (PM4_TYPE(hdr) != PACKET_TYPE3) return fail("bad packet header " + std::to_string(hdr)) ? 0 : -1;
  const uint32_t op = PM4_OPCODE(hdr);
  if (packet_limit && packets_.size() >= packet_limit) packets_.erase(packets_.begin());
  // Recorded before execution, so a waiting ring packet appears once per attempt.
  packets_.push_back({op, n, in_ib});
  auto need = [&](uint32_t k) { return n >= k || fail("short packet " + std::to_string(op)); };
  switch (op) {
    case PACKET3_NOP:
      return 0;
    case PACKET3_WRITE_DATA: {
      if (!need(3)) return -1;
      const uint32_t dst = WRITE_DATA_DST_SEL_OF(p[0]);
      const bool one_addr = p[0] & WR_ONE_ADDR;
      const uint64_t addr = lohi(p[1], p[2]);
      for (uint32_t i = 3; i < n; i++) {
        // Data starts at p[3]. Normally each dword goes to the next register or address; with
        // WR_ONE_ADDR all go to the first, as a data port needs.
        const uint32_t k = one_addr ? 0 : i - 3;
        if (dst == WRITE_DATA_DST_REG) {
          write_reg(p[1] + k, p[i]);
        } else if (dst == WRITE_DATA_DST_MEM || dst == WRITE_DATA_DST_MEM_META) {
          const uint32_t v = fault_.wrong_fence && dst == WRITE_DATA_DST_MEM ? p[i] - 1 : p[i];
          // Through a client VMID an unmapped page is a VM fault: the
          // contexts record and report it, the write is dropped and the
          // engine goes on.  Without a VM the address is the ring's own.
          if (!mem_write(addr + 4ull * k, &v, 4) && dst == WRITE_DATA_DST_MEM && !(ib_vmid_ && gpu_.vm_contexts()))
            return fail("WRITE_DATA address not backed") ? 0 : -1;
        } else {
          return fail("WRITE_DATA destination " + std::to_string(dst)) ? 0 : -1;
        }
      }
      return 0;
    }
    case PACKET3_WAIT_REG_MEM: {
      if (!need(6)) return -1;
      const uint32_t func = p[0] & 7, space = (p[0] >> 4) & 1, operation = (p[0] >> 6) & 3;
      // In write-then-wait, p[1] is the request register and p[2] the acknowledge register. A
      // non-zero back-off marks a retry, where writing the request again would start the operation
      // anew.
      if (space == 0 && operation == 1 && !poll_backoff_ns_) write_reg(p[1], p[3]);
      uint32_t v = 0;
      if (space) {
        if (!mem_read(lohi(p[1] & ~3u, p[2]), &v)) return fail("WAIT_REG_MEM address not backed") ? 0 : -1;
      } else {
        v = read_reg(operation == 1 ? p[2] : p[1]);
      }
      bool met;
      switch (func) {
        case 0: met = true; break;
        // Equal under the mask: the write-then-wait form writes the whole
        // request word and waits for its masked bits in the acknowledge
        // register (a TLB flush's bit VMID, an HDP flush's client bit).
        case 3: met = (v & p[4]) == (p[3] & p[4]); break;
        default: return fail("WAIT_REG_MEM function " + std::to_string(func)) ? 0 : -1;
      }
      if (met) {
        poll_backoff_ns_ = 0;
        return 0;
      }
      waits_unmet_++;
      return 1;
    }
    case PACKET3_EVENT_WRITE_EOP: {
      if (!need(5)) return -1;
      // Checked before the fence is written, so a retry repeats nothing. IBs skip this check,
      // since an unmet wait there is an error.
      if (!in_ib && eop_blocked && eop_blocked()) {
        waits_unmet_++;
        return 1;
      }
      poll_backoff_ns_ = 0;   // the next write-then-wait writes its request again
      // The upper half of this dword carries the data and interrupt selectors, so only 16 high
      // address bits are taken.
      const uint64_t addr = lohi(p[1] & ~3u, p[2] & 0xFFFF);
      fence_write(addr, DATA_SEL_OF(p[2]), lohi(p[3], p[4]));
      if (INT_SEL_OF(p[2])) raise(p_.eop_source);
      return 0;
    }
    case PACKET3_RELEASE_MEM: {
      if (!need(6)) return -1;
      if (!in_ib && eop_blocked && eop_blocked()) {
        waits_unmet_++;
        return 1;
      }
      poll_backoff_ns_ = 0;   // the next write-then-wait writes its request again
      // Same work as EVENT_WRITE_EOP, but the selectors have their own dword, p[1], which moves
      // address and value one dword on.
      const uint64_t addr = lohi(p[2] & ~3u, p[3]);
      fence_write(addr, DATA_SEL_OF(p[1]), lohi(p[4], p[5]));
      if (INT_SEL_OF(p[1])) raise(p_.eop_source);
      return 0;
    }
    case PACKET3_INDIRECT_BUFFER: {
      if (!need(3)) return -1;
      if (in_ib) {
        // The engine fetches the chained IB's first packet through the
        // IB's VMID: an unmapped target faults and the fetch stops there.
        uint32_t first = 0;
        if (!mem_read(lohi(p[0] & ~3u, p[1]), &first, true)) return fail("IB fetch from an unmapped page") ? 0 : -1;
        return fail("IB inside an IB") ? 0 : -1;
      }
      return run_ib(lohi(p[0] & ~3u, p[1]), p[2] & INDIRECT_BUFFER_LENGTH_MASK, INDIRECT_BUFFER_VMID(p[2]));
    }
    case PACKET3_COND_EXEC: {
      if (!need(4)) return -1;
      uint32_t cond = 0;
      if (!mem_read(lohi(p[0] & ~3u, p[1]), &cond)) return fail("COND_EXEC address not backed") ? 0 : -1;
      // Only the count is set here; run() and run_ib() discard the packets that follow.
      if (!cond) skip_ = p[3];
      return 0;
    }
    case PACKET3_COPY_DATA: {
      if (!need(5)) return -1;
      const uint32_t src = p[0] & 0xF, dst = (p[0] >> 8) & 0xF;
      const bool wide = p[0] & COPY_DATA_COUNT_SEL;
      uint64_t v;
      if (src == COPY_DATA_SRC_REG) v = wide ? lohi(read_reg(p[1]), read_reg(p[1] + 1)) : read_reg(p[1]);
      else if (src == COPY_DATA_SRC_GPU_CLOCK) v = gpu_clock();
      else return fail("COPY_DATA source " + std::to_string(src)) ? 0 : -1;
      // Destination 5 is memory and 0 a register; a wide copy to registers fills two consecutive
      // ones, low half first.
      if (dst == 5) {
        if (!mem_write(lohi(p[3], p[4]), &v, wide ? 8 : 4)) return fail("COPY_DATA address not backed") ? 0 : -1;
      } else if (dst == 0) {
        write_reg(p[3], static_cast<uint32_t>(v));
        if (wide) write_reg(p[3] + 1, static_cast<uint32_t>(v >> 32));
      } else {
        return fail("COPY_DATA destination " + std::to_string(dst)) ? 0 : -1;
      }
      return 0;
    }
    case PACKET3_SET_CONFIG_REG:
    case PACKET3_SET_CONTEXT_REG:
    case PACKET3_SET_SH_REG:
    case PACKET3_SET_UCONFIG_REG: {
      if (!need(1)) return -1;
      const uint32_t base = op == PACKET3_SET_CONFIG_REG    ? p_.config_base
                            : op == PACKET3_SET_CONTEXT_REG ? p_.context_base
                            : op == PACKET3_SET_SH_REG      ? p_.sh_base
                                                            : p_.uconfig_base;
      // p[0] is an offset from the range's base: with base 0x100, p[0] = 0x10 and n = 3, registers
      // 0x110 and 0x111 are written.
      for (uint32_t i = 1; i < n; i++) write_reg(base + p[0] + i - 1, p[i]);
      return 0;
    }
    case PACKET3_SET_RESOURCES:
      if (!need(3)) return -1;
      set_resources_++;
      queue_mask_ = lohi(p[1], p[2]);
      return 0;
    case PACKET3_MAP_QUEUES: {
      if (!need(6)) return -1;
      MapRequest m{};
      m.queue_sel = (p[0] >> 4) & 3;
      m.vmid = (p[0] >> 8) & 0xF;
      m.queue = (p[0] >> 13) & 7;
      m.pipe = (p[0] >> 16) & 3;
      m.me = (p[0] >> 18) & 1 ? 2 : 1;
      m.queue_type = (p[0] >> 21) & 7;
      m.engine_sel = (p[0] >> 26) & 7;
      m.num_queues = (p[0] >> 29) & 7;
      m.doorbell = DOORBELL_OFFSET_OF(p[1]);
      m.mqd_addr = lohi(p[2], p[3]);
      m.wptr_addr = lohi(p[4], p[5]);
      // On these chips the second dword also holds the target and replaces what was read from
      // p[0]: 0x88000010 gives doorbell 4, queue 2, pipe 0, me 2.
      if (p_.map_target_in_doorbell_word) {
        m.doorbell = (p[1] >> 2) & 0x1FFFFF;
        m.queue = (p[1] >> 26) & 7;
        m.pipe = (p[1] >> 29) & 3;
        m.me = p[1] >> 31 ? 2 : 1;
      }
      maps_.push_back(m);
      if (on_map) on_map(m);
      return 0;
    }
    case PACKET3_UNMAP_QUEUES: {
      if (!need(5)) return -1;
      UnmapRequest u{};
      u.action = p[0] & 3;
      u.queue_sel = (p[0] >> 4) & 3;
      u.engine_sel = (p[0] >> 26) & 7;
      u.num_queues = (p[0] >> 29) & 7;
      u.doorbell = DOORBELL_OFFSET_OF(p[1]);
      u.fence_addr = lohi(p[2], p[3]);
      u.fence_value = p[4];
      unmaps_.push_back(u);
      // The callback runs before the fence, so a driver that sees the fence value finds the unmap
      // already handled.
      if (on_unmap) on_unmap(u);
      if (u.action == 3) fence_write(u.fence_addr, 1, u.fence_value);
      return 0;
    }
    case PACKET3_QUERY_STATUS: {
      if (!need(6)) return -1;
      fence_write(lohi(p[2] & ~3u, p[3]), 2, lohi(p[4], p[5]));
      if ((p[0] >> 28) & 3) raise(p_.eop_source);
      return 0;
    }
    case PACKET3_INVALIDATE_TLBS:
      if (!need(1)) return -1;
      if (on_invalidate_tlbs) on_invalidate_tlbs(INVALIDATE_TLBS_PASID_OF(p[0]), p[0] >> 29, (p[0] >> 4) & 1);
      return 0;
    // These are accepted and recorded in packets_, with no other effect in the model.
    case PACKET3_CONTEXT_CONTROL:
    case PACKET3_CLEAR_STATE:
    case PACKET3_PREAMBLE_CNTL:
    case PACKET3_SET_BASE:
    case PACKET3_SWITCH_BUFFER:
    case PACKET3_PFP_SYNC_ME:
    case PACKET3_FRAME_CONTROL:
    case PACKET3_EVENT_WRITE:
    case PACKET3_ACQUIRE_MEM:
    case PACKET3_SURFACE_SYNC:
    case PACKET3_ME_INITIALIZE:
    case PACKET3_DMA_DATA:
      return 0;
    case PACKET3_DISPATCH_DIRECT:
      if (!need(4)) return -1;
      if (on_dispatch) on_dispatch({p[0], p[1], p[2], p[3]});
      return 0;
    default:
      // This opcode comes from the chip's parameters, so it can't be a case label. Such IBs are
      // counted, not run.
      if (op == p_.ib_const_opcode) {
        ce_ibs_++;
        return 0;
      }
      break;
  }
  fail("unknown packet opcode " + std::to_string(op));
  return -1;
}

void CpEngine::run() {
  scheduled_ = false;
  // Checked again because the queue may have been stopped or stalled between scheduling and this
  // event.
  if (!active_ || fault_.stall || fault_.hang || !error_.empty()) return;
  const uint32_t mask = ring_.size_dw - 1;
  const uint32_t wptr = static_cast<uint32_t>(wptr_) & mask;
  bool fenced = false, waiting = false;
  std::vector<uint32_t> pl;
  // A run ends after its first fence packet, so that successive fences land at separate machine
  // times, fence_ns apart.
  while (rptr_ != wptr && !fenced) {
    const uint32_t h = read_ring(rptr_);
    uint32_t n = 0;
    if (PM4_TYPE(h) == PACKET_TYPE3 && h != PM4_NOP_FILLER) n = PM4_COUNT(h) + 1;
    if (n > kMaxPayload) {
      fail("packet too long " + std::to_string(h));
      break;
    }
    pl.assign(n, 0);
    for (uint32_t k = 0; k < n; ++k) pl[k] = read_ring(rptr_ + 1 + k);
    if (skip_) {
      skip_ = skip_ > 1 + n ? skip_ - 1 - n : 0;
      rptr_ = (rptr_ + 1 + n) & mask;
      continue;
    }
    const int e = exec(h, pl.data(), n, false);
    // On an error or a wait the loop leaves before rptr_ moves, so the pointer still names that
    // packet.
    if (e < 0) break;
    if (e > 0) {
      waiting = true;
      break;
    }
    const uint32_t op = PM4_OPCODE(h);
    fenced = PM4_TYPE(h) == PACKET_TYPE3 && (op == PACKET3_EVENT_WRITE_EOP || op == PACKET3_RELEASE_MEM);
    rptr_ = (rptr_ + 1 + n) & mask;
  }
  // Written back even after an error, which lets the driver see how far the ring got.
  if (ring_.rptr_addr) gpu_.write_back32(ring_.rptr_addr, rptr_);
  if (!error_.empty()) return;
  if (waiting) {
    // Starting from a poll_ns of 1000, the pauses run 1000, 2000, 4000 and so on up to 512000,
    // then stay at 1000000.
    poll_backoff_ns_ = poll_backoff_ns_ ? std::min(2 * poll_backoff_ns_, kMaxPollNs) : p_.poll_ns;
    schedule(poll_backoff_ns_);
  } else if (rptr_ != wptr) {
    schedule(p_.fence_ns);
  }
}

}  // namespace sim
