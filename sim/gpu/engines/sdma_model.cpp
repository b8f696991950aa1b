/*
 * Models SDMA queues: register and doorbell writes arm a kernel timer, and the timer's run()
 * decodes ring packets that copy, fill, write page tables, poll, fence and trap. Every trigger
 * goes through schedule(), which arms nothing until the queue is enabled, unhalted, has firmware
 * and is free of errors, so the driver may set these up in any order. exec() reads a packet
 * through a Stream, which hides whether it comes from the wrapping ring or a linear indirect
 * buffer, and calls itself for the latter. The model at the end builds one engine per queue from a
 * table of descriptions and ties each page queue to the gfx queue whose firmware and halt switch
 * it shares.
 */
#include "sim/gpu/engines/sdma_model.h"

#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/os/kernel.h"

namespace sim {

using namespace orv::regs;
namespace pk = orv::sdma_pkt;

namespace {
constexpr uint32_t kTrapSource = 224;
// Bounds both an indirect buffer, which is cut to this length, and a write packet, which is
// refused above it.
constexpr uint32_t kMaxIbDwords = 1u << 20;

// A SOC15 copy engine's memory client ids on its multimedia hub, for its
// reads and its writes, as the chip's hub numbers its clients: Zeda 10 and
// 12 name the first engine's reads by their high id (46, 47) and its writes
// by 15, the second engine the other way round; Zeda 20 gives each engine
// one id (15, 46); the APUs' one engine is 27; Vovudaru's and Derareriz's
// engines are 256 on.
void soc15_vm_clients(uint32_t chip, uint32_t engine, SdmaEngine::Desc* d) {
  // A chip that the switch does not name keeps 0 for both ids.
  uint32_t read = 0, write = 0;
  switch (chip) {
    case orv::CHIP_ZEDA10:
    case orv::CHIP_ZEDA12: {
      const uint32_t high = chip == orv::CHIP_ZEDA10 ? 46 : 47;
      read = engine ? 15 : high;
      write = engine ? high : 15;
      break;
    }
    case orv::CHIP_ZEDA20: read = write = engine ? 46 : 15; break;
    case orv::CHIP_DADED:
    case orv::CHIP_VAZEZI: read = write = 27; break;
    case orv::CHIP_VOVUDARU:
    case orv::CHIP_DERARERIZ: read = write = 256 + engine; break;
    default: break;
  }
  d->vm_read_client = read;
  d->vm_write_client = write;
}
}  // namespace

// The mask applies to a ring only. An indirect buffer is read straight on from its base, through
// its VMID's tables.
struct SdmaEngine::Stream {
  bool ring;
  uint64_t base;     // GPU address of dword 0
  uint32_t mask;     // ring: dwords - 1
  uint32_t vmid;
};

SdmaEngine::SdmaEngine(Gpu& gpu, const Desc& d, uint32_t index) : CopyEngineCore(gpu), d_(d), index_(index) {
  vmhub_ = d.vmhub;
  vm_read_client_ = d.vm_read_client;
  vm_write_client_ = d.vm_write_client;
  RegisterFile& r = gpu_.regs();
  auto on_write = [&](uint32_t off, RegisterFile::WriteHook h) { r.on_write(4 * (d_.block + off), std::move(h)); };
  auto on_qwrite = [&](uint32_t off, RegisterFile::WriteHook h) {
    r.on_write(4 * (d_.block + d_.queue + off), std::move(h));
  };
  on_qwrite(sdma_mmGFX_RB_WPTR, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  on_qwrite(sdma_mmGFX_RB_WPTR_HI, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  on_qwrite(sdma_mmGFX_RB_CNTL, [this](uint32_t, uint32_t, uint32_t) { schedule(); });
  // The engine switch and the microcode belong to the instance: the gfx
  // queue's engine serves them (and starts its page queue).
  if (!d_.queue)
    on_write(sdma_mmF32_CNTL, [this](uint32_t, uint32_t, uint32_t) {
      schedule();
      // The page queue has no hook on the switch, so it must be woken from here; page_ stays null
      // on chips without one.
      if (page_) page_->schedule();
    });
  // Programming the ring base starts the queue over, clean of the error
  // that stopped it (as the re-init after a GPU reset does).
  on_qwrite(sdma_mmGFX_RB_BASE, [this](uint32_t, uint32_t, uint32_t) {
    // A stall is left as it is, since only kick() ends it; a hang ends here.
    rptr_ = 0;
    doorbell_wptr_ = 0;
    fault_.hung = false;
    error_.clear();
  });
  on_qwrite(sdma_mmGFX_DOORBELL, [this](uint32_t, uint32_t, uint32_t) { hook_doorbell(); });
  on_qwrite(sdma_mmGFX_DOORBELL_OFFSET, [this](uint32_t, uint32_t, uint32_t) { hook_doorbell(); });
  // The model counts dwords without wrapping, while the registers show bytes split over two
  // halves.
  r.on_read(4 * (d_.block + d_.queue + sdma_mmGFX_RB_RPTR), [this](uint32_t, uint32_t) { return uint32_t(rptr_ * 4); });
  r.on_read(4 * (d_.block + d_.queue + sdma_mmGFX_RB_RPTR_HI), [this](uint32_t, uint32_t) { return uint32_t((rptr_ * 4) >> 32); });
  if (d_.serves_status)
    r.on_read(4 * (d_.block + sdma_mmSTATUS_REG), [this](uint32_t, uint32_t stored) {
      // A queue that may not run counts as idle even with packets pending, but a stalled or hung
      // one with work left reads busy, because runnable() does not look at the faults. Other
      // stored bits pass through.
      const bool idle = !scheduled_ && (!runnable() || rptr_ >= wptr_dwords());
      return idle ? stored | SDMA_STATUS_IDLE : stored & ~SDMA_STATUS_IDLE;
    });
  if (d_.ucode_addr && !d_.queue) {
    r.on_write(4 * d_.ucode_addr, [this](uint32_t, uint32_t v, uint32_t) {
      // Address 0 starts a new image and the data words that follow are appended to it. Any other
      // address closes the image, so later data writes are ignored.
      if (v == 0) {
        ucode_.clear();
        ucode_loading_ = true;
      } else {
        ucode_loading_ = false;
      }
    });
    r.on_write(4 * d_.ucode_data, [this](uint32_t, uint32_t v, uint32_t) {
      if (ucode_loading_ && ucode_.size() < (1u << 20)) ucode_.push_back(v);
    });
  }
}

uint32_t SdmaEngine::reg(uint32_t off) const { return gpu_.regs().peek(4 * (d_.block + off)); }
// Adds the queue's offset to the instance's block. Registers shared by both queues, such as the
// halt switch and trap enable, must be read with reg() instead.
uint32_t SdmaEngine::qreg(uint32_t off) const { return gpu_.regs().peek(4 * (d_.block + d_.queue + off)); }

bool SdmaEngine::firmware_ok() const {
  // The page queue has no microcode of its own and answers for its gfx queue. Otherwise one of
  // three is enough: the host's flag, a matching entry in the firmware catalogue, or directly
  // loaded words that begin with the model tag.
  if (gfx_) return gfx_->firmware_ok();
  if (firmware_by_host_) return true;
  const FwCatalogueEntry* e = gpu_.fw_catalogue().find(d_.psp_fw_type);
  if (e && e->tag == fixtures::fw_kind_name(fixtures::FwKind::SDMA)) return true;
  const std::string want = std::string(fixtures::kFwModelTag) + fixtures::fw_kind_name(fixtures::FwKind::SDMA);
  // The length is tested first so that memcmp does not read past a short or empty upload.
  if (ucode_.size() * 4 < want.size()) return false;
  return memcmp(ucode_.data(), want.data(), want.size()) == 0;
}

uint32_t SdmaEngine::ring_dwords() const {
  // The field is a log2 of dwords: 10 means a ring of 1024.
  const uint32_t l = (qreg(sdma_mmGFX_RB_CNTL) & SDMA_RB_CNTL_RB_SIZE_MASK) >> SDMA_RB_CNTL_RB_SIZE_SHIFT;
  return 1u << l;
}

uint64_t SdmaEngine::wptr_dwords() const {
  uint64_t bytes;
  // The enabled doorbell replaces the register pair as the source. Both hold bytes, so a value of
  // 0x40 means 16 dwords.
  if (qreg(sdma_mmGFX_DOORBELL) & SDMA_DOORBELL_ENABLE) bytes = doorbell_wptr_;
  else bytes = uint64_t(qreg(sdma_mmGFX_RB_WPTR_HI)) << 32 | qreg(sdma_mmGFX_RB_WPTR);
  return bytes >> 2;
}

bool SdmaEngine::runnable() const {
  // Tested when a timer is armed and again when it fires, because the driver may halt or disable
  // the queue in between.
  return (qreg(sdma_mmGFX_RB_CNTL) & SDMA_RB_CNTL_RB_ENABLE) && !(reg(sdma_mmF32_CNTL) & SDMA_F32_CNTL_HALT) &&
         firmware_ok() && error_.empty();
}

void SdmaEngine::hook_doorbell() {
  if (!(qreg(sdma_mmGFX_DOORBELL) & SDMA_DOORBELL_ENABLE)) return;
  const uint32_t index = (qreg(sdma_mmGFX_DOORBELL_OFFSET) & SDMA_DOORBELL_OFFSET_MASK) >> SDMA_DOORBELL_OFFSET_SHIFT;
  // Skips an index that is already hooked, and one whose 8 bytes would not fit: index 1023 needs
  // 4100 bytes of doorbells.
  if (index == doorbell_hooked_ || 4ull * index + 8 > gpu_.doorbells().size()) return;
  doorbell_hooked_ = index;
  // The driver enables the doorbell before it writes the offset, so the
  // engine passes through offsets that belong to other engines (the KIQ's
  // is 0): writes there go on to whoever had the offset before.
  RegisterFile& db = gpu_.doorbells();
  // The previous hook is captured by value before this one replaces it. The index comparison at
  // call time retires the hook once the queue has moved to another doorbell.
  db.on_write64(4 * index, [this, index, prev = db.write64_hook(4 * index)](uint32_t off, uint64_t v) {
    if (index != doorbell_hooked_) {
      if (prev) prev(off, v);
      return;
    }
    doorbell_wptr_ = v;
    schedule();
  });
  db.on_write(4 * index, [this, index, prev = db.write_hook(4 * index)](uint32_t off, uint32_t v, uint32_t old) {
    if (index != doorbell_hooked_) {
      if (prev) prev(off, v, old);
      return;
    }
    doorbell_wptr_ = v;
    schedule();
  });
}

void SdmaEngine::kick() {
  fault_.stall = false;
  schedule();
}

void SdmaEngine::schedule() {
  // The old machine's timer will never fire, so a flag left set would keep this queue from being
  // scheduled again.
  if (moved_machine()) {
    scheduled_ = false;
    timer_ = 0;
  }
  if (scheduled_ || fault_.stall || fault_.hung || !runnable()) return;
  Kernel* k = gpu_.kernel();
  // Without a kernel there is no clock to arm; the flag stays clear so that a later trigger can
  // try again.
  if (!k) return;
  scheduled_ = true;
  timer_ = k->add_timer(k->now + latency_ns, [this] { run(); });
}

void SdmaEngine::enable_trap_by_host() {
  RegisterFile& r = gpu_.regs();
  const uint32_t cntl = 4 * (d_.block + sdma_mmCNTL);
  // The bit goes into the reset value as well as the current one, so that it is there after the
  // register returns to its reset value.
  r.set_reset(cntl, r.peek(cntl) | SDMA_CNTL_TRAP_ENABLE);
  r.poke(cntl, r.peek(cntl) | SDMA_CNTL_TRAP_ENABLE);
}

bool SdmaEngine::fetch(const Stream& s, uint64_t at, uint32_t* v) const {
  // The running dword count wraps here and nowhere else: in a 1024-dword ring, position 1030 reads
  // dword 6. Ring packets are fetched without a VMID.
  if (s.ring) return gpu_.read_back32(s.base + 4ull * (at & s.mask), v);
  VmContexts* vm = s.vmid ? gpu_.vm_contexts(vmhub_) : nullptr;
  if (!vm) return gpu_.read_back32(s.base + 4 * at, v);
  const bool ok = vm->read(s.vmid, s.base + 4 * at, v, 4, vm_read_client_);
  vm_faults_ += !ok;
  return ok;
}

bool SdmaEngine::poll(const uint32_t* p, uint32_t hdr, uint32_t vmid) {
  // The condition is tested once, not waited for. A comparison that fails is counted and the
  // stream goes on, so the return value is always true.
  polls_++;
  uint32_t value = 0;
  if (hdr & pk::POLL_MEM) {
    const uint64_t addr = uint64_t(p[1]) << 32 | p[0];
    if (!mem_read(vmid, addr, &value, 4)) value = 0;
  } else {
    if (hdr & pk::POLL_HDP_FLUSH) {
      hdp_flushes_++;
      // The flush request is written before the register is read below, so the comparison sees the
      // state after the request.
      gpu_.regs().mmio_write(p[1] & ~3u, 4, p[3]);
    }
    value = uint32_t(gpu_.regs().mmio_read(p[0] & ~3u, 4));
  }
  // Only the value read is masked, not the reference. With value 0x13, mask 0x3, reference 3 and
  // function 3 the comparison is 3 == 3 and holds.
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
  return true;
}

bool SdmaEngine::exec(const Stream& s, uint64_t at, uint32_t* len, bool* fenced) {
  uint32_t hdr = 0;
  if (!fetch(s, at, &hdr)) {
    error_ = "packet fetch faulted";
    return false;
  }
  // load() has no bound of its own, so every length in the table below must leave at most ten
  // dwords after the header.
  uint32_t p[10] = {};
  auto load = [&](uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
      if (!fetch(s, at + 1 + k, &p[k])) return false;
    return true;
  };
  const uint32_t op = pk::op_of(hdr);
  // Total packet lengths indexed by operation; 0 marks an operation that is refused. A new packet
  // needs an entry here and a case in the switch.
  const uint32_t fixed[] = {0, pk::COPY_DW, pk::WRITE_DW, 0, pk::INDIRECT_DW, pk::FENCE_DW, pk::TRAP_DW, 0,
                            pk::POLL_REGMEM_DW, pk::COND_EXE_DW, 0, pk::CONST_FILL_DW, pk::PTEPDE_DW, 0,
                            pk::SRBM_WRITE_DW, 0, 0, pk::GCR_REQ_DW};
  if (op == pk::SDMA_OP_NOP) {
    *len = 1 + pk::nop_count_of(hdr);
    // The dwords covered by the count are skipped without being fetched: a count of 5 makes a
    // packet of 6 dwords.
    if (pk::nop_count_of(hdr)) burst_nops_++;
    return true;
  }
  // The language has one form of each packet: the linear copy and write,
  // sub-operation 0 everywhere; any other is a packet this engine would run
  // differently (a tiled copy, a strided write ...), and stops the engine.
  if (op >= sizeof fixed / sizeof fixed[0] || !fixed[op] || pk::subop_of(hdr) != pk::SUBOP_LINEAR) {
    error_ = "bad packet header " + std::to_string(hdr);
    return false;
  }
  *len = fixed[op];
  if (!load(fixed[op] - 1)) {
    error_ = "packet fetch faulted";
    return false;
  }
  switch (op) {
    case pk::SDMA_OP_COPY:
      // The size field holds bytes minus one, so 0xfff copies 4096 bytes.
      run_copy(op, uint64_t(p[3]) << 32 | p[2], uint64_t(p[5]) << 32 | p[4], p[0] + 1, hdr & pk::COPY_TMZ, s.vmid);
      return true;
    case pk::SDMA_OP_WRITE: {
      const uint64_t dst = uint64_t(p[1]) << 32 | p[0];
      // This count is also one less than the dwords that follow. They are not in p but are fetched
      // from the stream one by one, and the packet's length grows by them.
      const uint32_t n = p[2] + 1;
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
    case pk::SDMA_OP_INDIRECT: {
      if (!s.ring) {
        error_ = "indirect buffer inside an indirect buffer";
        return false;
      }
      ibs_++;
      // The low five address bits are dropped, so the buffer starts on a 32-byte boundary; the
      // VMID comes from the header.
      const Stream ib{false, uint64_t(p[1]) << 32 | (p[0] & ~31u), 0, pk::indirect_vmid_of(hdr)};
      const uint32_t n = p[2] < kMaxIbDwords ? p[2] : kMaxIbDwords;
      for (uint64_t i = 0; i < n;) {
        uint32_t l = 0;
        bool f = false;
        // An error inside the buffer fails the ring packet too, so the read pointer stays at the
        // indirect packet. The fence flag is discarded, as only ring fences end a pass.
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
      // A trap that cannot be delivered is counted as lost but still consumed, so the ring does
      // not stop on it. One that follows a ring fence is reached in the next pass, a latency after
      // the fence value was written.
      if (fault_.lose_trap || !(reg(sdma_mmCNTL) & SDMA_CNTL_TRAP_ENABLE) || !ih) {
        traps_lost_++;
        return true;
      }
      IhWriter::Vector v;
      v.client = d_.client;
      v.source = kTrapSource;
      v.ring_id = d_.trap_ring_id;
      if (!ih->raise(v)) traps_lost_++;
      return true;
    }
    case pk::SDMA_OP_POLL_REGMEM: return poll(p, hdr, s.vmid);
    case pk::SDMA_OP_COND_EXE: {
      uint32_t control = 0;
      mem_read(s.vmid, uint64_t(p[1]) << 32 | p[0], &control, 4);
      // When the values differ, the following p[3] dwords are counted into this packet's length,
      // so the caller steps over them undecoded.
      if (control != p[2]) {
        cond_skips_++;
        *len += p[3];
      }
      return true;
    }
    case pk::SDMA_OP_CONST_FILL: run_fill(op, uint64_t(p[1]) << 32 | p[0], p[2], p[3] + 1, s.vmid); return true;
    case pk::SDMA_OP_PTEPDE:
      // The packet carries the flags before the address, the reverse of the helper's arguments,
      // and its count is one less than the entries: 511 writes 512. The table address is not
      // translated through the stream's VMID.
      run_ptes(op, uint64_t(p[1]) << 32 | p[0], uint64_t(p[5]) << 32 | p[4], p[8] + 1, p[6],
               uint64_t(p[3]) << 32 | p[2]);
      return true;
    case pk::SDMA_OP_SRBM_WRITE:
      reg_writes_++;
      // The packet names the register by dword index, while the MMIO call takes a byte offset.
      gpu_.regs().mmio_write(4 * p[0], 4, p[1]);
      return true;
    case pk::SDMA_OP_GCR_REQ: mem_syncs_++; return true;
    default: break;
  }
  error_ = "bad packet header " + std::to_string(hdr);
  return false;
}

void SdmaEngine::run() {
  scheduled_ = false;
  if (fault_.stall || fault_.hung || !runnable()) return;
  const uint32_t dwords = ring_dwords();
  // The base registers hold the address in units of 256 bytes: RB_BASE 0x1000 with a zero high
  // part places the ring at 0x100000.
  const Stream ring{true, uint64_t(qreg(sdma_mmGFX_RB_BASE_HI)) << 40 | uint64_t(qreg(sdma_mmGFX_RB_BASE)) << 8,
                    dwords - 1, 0};
  const uint64_t wptr = wptr_dwords();
  bool fenced = false;
  // Both pointers are running counts, so a plain comparison works across ring wraps. The pass
  // stops after a ring fence to give the next one its own latency.
  while (rptr_ < wptr && !fenced) {
    uint32_t len = 0;
    if (!exec(ring, rptr_, &len, &fenced)) break;
    rptr_ += len;
  }
  if (qreg(sdma_mmGFX_RB_CNTL) & SDMA_RB_CNTL_RPTR_WRITEBACK_ENABLE) {
    // The write-back is a 64-bit byte count, and address 0 means that none was set.
    const uint64_t at = uint64_t(qreg(sdma_mmGFX_RB_RPTR_ADDR_HI)) << 32 | (qreg(sdma_mmGFX_RB_RPTR_ADDR_LO) & ~3u);
    const uint64_t bytes = rptr_ * 4;
    if (at) gpu_.gpu_write(at, &bytes, 8);
  }
  // The write pointer is read again, so packets behind the fence and those announced during this
  // pass are both picked up.
  if (rptr_ < wptr_dwords() && error_.empty()) schedule();
}

// --- The engines of a chip ------------------------------------------------------------------

std::vector<SdmaEngine::Desc> SdmaModel::descs_of(const Gpu& gpu) {
  const ChipProfile& p = gpu.profile();
  // The gfx queues come first and the page queues after them in the same instance order; the
  // SdmaModel constructor relies on this to pair them.
  std::vector<SdmaEngine::Desc> out;
  if (p.family == GpuFamily::SOC15) {
    // SDMA 4.0: instances 0 and 1 in segment 0 of their rows, 2 to 7 in segment 1.
    const uint32_t c = p.chip;
    const uint32_t n = c == orv::CHIP_VOVUDARU ? 8 : c == orv::CHIP_DERARERIZ ? 5
                       : (c == orv::CHIP_DADED || c == orv::CHIP_VAZEZI) ? 1 : 2;
    // Both tables are indexed by instance and have eight entries, enough for the largest count
    // above.
    static constexpr uint32_t kClients[] = {8, 9, 1, 4, 5, 17, 19, 24};
    static constexpr uint32_t kPspTypes[] = {9, 10, 52, 53, 54, 55, 56, 57};
    for (uint32_t i = 0; i < n; ++i) {
      SdmaEngine::Desc d;
      d.block = p.base(orv::SDMA0_HWIP + i, 0, i < 2 ? 0 : 1);
      d.ucode_addr = d.block + sdma_mmUCODE_ADDR;
      d.ucode_data = d.block + sdma_mmUCODE_DATA;
      d.client = kClients[i];
      d.psp_fw_type = kPspTypes[i];
      // The multimedia hub 0; the last three of Vovudaru's on hub 1.
      d.vmhub = c == orv::CHIP_VOVUDARU && i >= 5 ? 2 : 1;
      soc15_vm_clients(c, i, &d);
      out.push_back(d);
    }
    // The page queues of the chips whose firmware may bring them.
    if (c == orv::CHIP_ZEDA10 || c == orv::CHIP_ZEDA20)
      for (uint32_t i = 0; i < n; ++i) {
        // Starts as a copy of the gfx queue's description, so block, interrupt client and memory
        // clients agree. The ring id is what tells their traps apart, and the status register
        // stays with the gfx queue.
        SdmaEngine::Desc d = out[i];
        d.queue = SDMA_PAGE_QUEUE_DELTA;
        d.trap_ring_id = c == orv::CHIP_ZEDA20 ? 1 : 3;
        d.serves_status = false;
        out.push_back(d);
      }
    return out;
  }
  if (p.family != GpuFamily::NV) return out;
  const uint32_t c = p.chip;
  // An ordered comparison of chip ids: every id from this one on counts as SDMA 5.2, so the order
  // of the enumeration matters here.
  const bool v52 = c >= orv::CHIP_ROROZE_ZARUZOR;
  uint32_t n = 2;
  if (c == orv::CHIP_ROROZE_ZARUZOR) n = 4;
  else if (c == orv::CHIP_VEROZUD || c == orv::CHIP_DORIV_UROV || c == orv::CHIP_VEZUDO_DURO) n = 1;
  static constexpr uint32_t kClients[] = {8, 9, 1, 5};
  for (uint32_t i = 0; i < n; ++i) {
    SdmaEngine::Desc d;
    // Engines 0 and 1 lie in segment 0, engines 2 and 3 in segment 2, each pair a fixed distance
    // apart. The microcode registers of all of them are in segment 1 at an even stride.
    if (i < 2) d.block = p.base(orv::GC_HWIP, 0, 0) + (i ? sdma5_INSTANCE1_DELTA : 0);
    else d.block = p.base(orv::GC_HWIP, 0, 2) + (i == 3 ? sdma5_INSTANCE3_DELTA : 0);
    const uint32_t u = p.base(orv::GC_HWIP, 0, 1) + sdma5_UCODE_STRIDE * i;
    d.ucode_addr = u + sdma5_mmUCODE_ADDR;
    d.ucode_data = u + sdma5_mmUCODE_DATA;
    d.client = kClients[i];
    // On the GFX hub, a client of its own each way.
    d.vm_read_client = d.vm_write_client = vm_client::kGfx10Sdma[i];
    // SDMA 5.2 takes one image for all its engines.
    d.psp_fw_type = v52 ? 9 : 9 + i;
    out.push_back(d);
  }
  return out;
}

SdmaModel::SdmaModel(Gpu& gpu) {
  const std::vector<SdmaEngine::Desc> d = descs_of(gpu);
  size_t gfx = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].queue) {
      // Page queues follow the gfx queues in the same instance order.
      const size_t inst = i - gfx;
      engines_.push_back(std::make_unique<SdmaEngine>(gpu, d[i], uint32_t(inst)));
      // The raw pointer stays valid while the vector grows, because each engine is a heap object
      // of its own; the register hooks depend on that as well.
      engines_[inst]->pair_with_page(engines_.back().get());
    } else {
      engines_.push_back(std::make_unique<SdmaEngine>(gpu, d[i], uint32_t(i)));
      gfx++;
    }
  }
}

}  // namespace sim
