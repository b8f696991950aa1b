/*
 * Models the GFX9 graphics block: it names the registers, answers the driver's handshakes from
 * write hooks and runs the queues on CpEngine instances. Writing the active register makes
 * hqd_activate() build the mapping queue's engine, whose map requests go through map() to
 * engine(), which builds the compute queues. Dispatches on those queues reach run_waves(), which
 * writes results to GPU memory and may leave waves resident in occupied_ and resident_. Such waves
 * hold back their queue's end-of-pipe event until a stop word appears in memory. Engines need a
 * kernel with a machine; without one nothing is started.
 */
#include "sim/gpu/engines/gc_v9_model.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_set>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/os/kernel.h"

namespace sim {

// A chip not listed here gets no names from add_gc9_regs(), which then leaves its profile as it
// was.
bool has_gc9(uint32_t chip) {
  using namespace orv;
  switch (chip) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20: case CHIP_DADED: case CHIP_VAZEZI:
    case CHIP_VOVUDARU: case CHIP_DERARERIZ:
      return true;
    default:
      return false;
  }
}

void add_gc9_regs(ChipProfile& p) {
  using namespace orv;
  if (!has_gc9(p.chip)) return;
  // Generated names live as long as the program (profiles are built once per chip).
  static std::deque<std::string> names;
  // Seeded with the dwords the profile already names, so the first name given to a register wins
  // and later ones are skipped.
  std::unordered_set<uint32_t> taken;
  for (const NamedReg& r : p.regs) taken.insert(r.dword);
  auto add = [&](const char* name, uint32_t dword) {
    if (!taken.insert(dword).second) return;
    p.regs.push_back({name, dword, RegKind::Plain});
  };
  for (const regs::gc9_named& n : regs::gc9_named_regs) {
    const uint32_t base = p.base(GC_HWIP, 0, n.reg.seg);
    for (uint32_t k = 0; k < n.count; k++) {
      const char* name = n.name;
      if (k) {
        // Registers after the first in a group are named by offset, such as "NAME+1". The deque
        // matters: adding to its end does not move the existing strings, so the c_str() pointers
        // already handed out stay valid.
        names.push_back(std::string(n.name) + "+" + std::to_string(k));
        name = names.back().c_str();
      }
      add(name, base + n.reg.off + k);
    }
  }
  // Room for two calls of up to four tables each, the most that any chip below collects.
  gfx9_golden_ref t[8];
  uint32_t count = gfx_v9_0_golden_tables(p.chip, 0, t, 4);
  if (p.chip == CHIP_DADED) count += gfx_v9_0_golden_tables(p.chip, ZEDUVE_APU_IS_DADED2, t + count, 4);
  if (p.chip == CHIP_DERARERIZ) {
    // Assigns instead of adding, so the tables gathered above are dropped and t is filled again
    // from its start.
    count = gfx_v9_4_2_golden_tables(0, t, 2);
    count += gfx_v9_4_2_golden_tables(1, t + count, 2);
  }
  // Added last and under one shared name, so a golden register that already has its own name keeps
  // it.
  for (uint32_t i = 0; i < count; i++)
    for (uint32_t k = 0; k < t[i].count; k++)
      add("GC9_GOLDEN", p.base(GC_HWIP, 0, t[i].rows[k].segment) + t[i].rows[k].reg);
}

namespace {

uint64_t lohi(uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; }

// Queue-descriptor dwords the queue start reads.
constexpr uint32_t kMqdPqBase = 136, kMqdRptr = 138, kMqdRptrReport = 139, kMqdDoorbell = 143, kMqdPqControl = 145;

// Bit 30 enables the doorbell and the 26 bits from bit 2 up are its index: 0x40000040 gives 0x10.
// With bit 30 clear the result is ~0u, meaning no doorbell.
uint32_t doorbell_of(uint32_t control) { return control & (1u << 30) ? (control >> 2) & 0x3ffffff : ~0u; }

}  // namespace

// Returns a dword address. Callers multiply it by 4 for the register file, whereas the
// constructor's lambda of the same name already returns a byte offset.
uint32_t Gc9Model::at(uint32_t seg, uint32_t off) const { return gpu_.profile().base(orv::GC_HWIP, 0, seg) + off; }

Gc9Model::Gc9Model(Gpu& gpu) : gpu_(gpu) {
  using namespace orv;
  auto at = [&](regs::gc9_reg r) { return 4 * this->at(r.seg, r.off); };
  RegisterFile& rf = gpu_.regs();
  const uint32_t safe_mode = at(regs::gc9_RLC_SAFE_MODE);
  rf.on_write(safe_mode, [this, &rf, safe_mode](uint32_t, uint32_t v, uint32_t) {
    if (v & 1) safe_mode_requests_++;
    // The request is acknowledged within the write itself by storing the value without bit 0.
    // Under the fault the bit stays set and the driver's poll does not succeed.
    rf.poke(safe_mode, faults_.safe_mode_stuck ? v : v & ~1u);
  });
  const uint32_t active = at(regs::gc9_CP_HQD_ACTIVE), dequeue = at(regs::gc9_CP_HQD_DEQUEUE_REQUEST);
  rf.on_write(dequeue, [this, &rf, active, dequeue](uint32_t, uint32_t v, uint32_t) {
    rf.poke(dequeue, v);
    if ((v & 3) && !faults_.dequeue_stuck) {
      dequeues_++;
      rf.poke(active, rf.peek(active) & ~1u);
      // The selection register tells which queue the request is for: pipe in bits 0-1, ME in bits
      // 2-3, queue in bits 8-10. If no engine was built for it, there is nothing to stop.
      const uint32_t sel = rf.peek(4 * this->at(regs::gc9_GRBM_GFX_CNTL.seg, regs::gc9_GRBM_GFX_CNTL.off));
      if (CpEngine* e = queue_engine((sel >> 2) & 3, sel & 3, (sel >> 8) & 7)) e->deactivate();
    }
  });
  rf.on_write(active, [this](uint32_t, uint32_t v, uint32_t) {
    if (v & 1) hqd_activate();
  });
  // The graphics ring: its base, then its doorbell, (re)start it.
  rf.on_write(at(regs::gc9_CP_RB0_BASE), [this](uint32_t, uint32_t, uint32_t) { gfx_program(); });
  rf.on_write(at(regs::gc9_CP_RB_DOORBELL_CONTROL), [this](uint32_t, uint32_t, uint32_t) { gfx_program(); });
  // The RLC-gated register path of a virtual function: the guest leaves the
  // value in scratch 0 and the register with bit 31 in scratch 1, then rings
  // the RLC's spare interrupt; the RLC writes the register (as any write,
  // so what watches it sees it) and clears bit 31.
  const uint32_t s0 = at(regs::gc9_SCRATCH_REG0), s1 = s0 + 4;
  rf.on_write(at(regs::gc9_RLC_SPARE_INT), [this, &rf, s0, s1](uint32_t, uint32_t v, uint32_t) {
    // Three conditions guard the write: the interrupt bit, then bit 31 of the request, which is
    // cleared once served. Ringing again without a new request therefore writes nothing.
    if (!(v & 1)) return;
    const uint32_t req = rf.peek(s1);
    if (!(req & 0x80000000u)) return;
    rlcg_writes_++;
    // The low 20 bits are a dword address, so request 0x80001234 writes byte offset 0x48D0.
    rf.mmio_write(4 * (req & 0x000FFFFFu), 4, rf.peek(s0));
    // Cleared after the register write, so a guest that sees bit 31 gone can rely on the write
    // having been done.
    rf.poke(s1, req & ~0x80000000u);
  });
}

Gc9Model::~Gc9Model() = default;

// The engines' interrupts go through the GPU's interrupt-ring writer; a board
// without one gets one here, over the ring the driver's IH block programmed.
void Gc9Model::ensure_ih() {
  if (!gpu_.ih_writer()) ih_ = std::make_unique<IhWriter>(gpu_);
}

// Looks a queue up without creating it, unlike engine(), so stopping an unknown queue does not
// bring one into being.
CpEngine* Gc9Model::queue_engine(uint32_t me, uint32_t pipe, uint32_t queue) {
  auto it = queues_.find(CpEngine::Identity{me, pipe, queue}.ring_id());
  return it == queues_.end() ? nullptr : it->second.get();
}

namespace {

CpEngine::Params gc9_params(const Gpu& gpu) {
  CpEngine::Params p;
  p.client = 20;   // GRBM_CP
  p.int_trigger_reg = gpu.profile().base(orv::GC_HWIP, 0, orv::regs::gc9_CPC_INT_STATUS.seg) +
                      orv::regs::gc9_CPC_INT_STATUS.off;
  return p;
}

}  // namespace

// Returns the queue's engine, building it on first use. The machine is checked before the map is
// indexed, so a failed call leaves no empty entry behind.
CpEngine* Gc9Model::engine(uint32_t me, uint32_t pipe, uint32_t queue) {
  if (!gpu_.kernel() || !gpu_.kernel()->machine) return nullptr;
  const uint32_t id = CpEngine::Identity{me, pipe, queue}.ring_id();
  auto& e = queues_[id];
  if (!e) {
    ensure_ih();
    CpEngine::Params p = gc9_params(gpu_);
    p.int_trigger_reg = 0;   // only the KIQ's engine watches the trigger (see hqd_activate)
    e = std::make_unique<CpEngine>(*gpu_.kernel()->machine, gpu_, p, CpEngine::Identity{me, pipe, queue});
    e->on_dispatch = [this, id](const CpEngine::Dispatch& d) {
      using namespace orv::regs;
      auto reg = [&](gc9_reg r) { return gpu_.regs().peek(4 * at(r.seg, r.off)); };
      // The registers are copied at dispatch time, because the next packets may change them before
      // a test looks at the record.
      Dispatch rec{id, d.x, d.y, d.z,
                   reg(gc9_COMPUTE_NUM_THREAD_X), reg(gc9_COMPUTE_NUM_THREAD_Y), reg(gc9_COMPUTE_NUM_THREAD_Z),
                   reg(gc9_COMPUTE_PGM_RSRC1), reg(gc9_COMPUTE_PGM_RSRC2), {}, {0, 0}};
      const gc9_reg se[8] = {gc9_COMPUTE_STATIC_THREAD_MGMT_SE0, gc9_COMPUTE_STATIC_THREAD_MGMT_SE1,
                             gc9_COMPUTE_STATIC_THREAD_MGMT_SE2, gc9_COMPUTE_STATIC_THREAD_MGMT_SE3,
                             gc9_COMPUTE_STATIC_THREAD_MGMT_SE4, gc9_COMPUTE_STATIC_THREAD_MGMT_SE5,
                             gc9_COMPUTE_STATIC_THREAD_MGMT_SE6, gc9_COMPUTE_STATIC_THREAD_MGMT_SE7};
      for (uint32_t k = 0; k < 8; ++k) rec.se_masks[k] = reg(se[k]);
      // The program address's high half is the dword after COMPUTE_PGM_LO
      // (the driver writes both with one SET_SH_REG).
      const uint64_t pgm = lohi(reg(gc9_COMPUTE_PGM_LO), reg({gc9_COMPUTE_PGM_LO.seg, gc9_COMPUTE_PGM_LO.off + 1})) << 8;
      for (uint32_t k = 0; k < 2; ++k) gpu_.read_back32(pgm + 4ull * k, &rec.program[k]);
      dispatches_.push_back(rec);
      run_waves(id, rec);
    };
    // The engine asks this before an end-of-pipe event, so waves still resident from this queue
    // hold the event back.
    e->eop_blocked = [this, id] { return waves_resident(id); };
  }
  return e.get();
}

// Plays out a dispatch that follows the clearing protocol: each started wave writes a pattern to a
// dword of its own slot. User data 0 and 1 give the buffer address and user data 2 the pattern,
// which is why bits 1-5 of rsrc2 must say 3. Other dispatches are recorded but start no waves.
void Gc9Model::run_waves(uint32_t ring_id, const Dispatch& d) {
  using namespace orv::regs;
  constexpr uint32_t kWaveSize = 64, kSimds = 4, kWaveSlots = 10, kCuIds = 16;
  if (((d.rsrc2 >> 1) & 0x1F) != 3) return;   // not the clearing protocol
  auto reg = [&](uint32_t k) { return gpu_.regs().peek(4 * at(gc9_COMPUTE_USER_DATA_0.seg, gc9_COMPUTE_USER_DATA_0.off + k)); };
  const uint64_t wb = lohi(reg(0), reg(1));
  const uint32_t pattern = reg(2);
  const fixtures::GfxGeometry g = fixtures::synthetic_gfx_geometry(gpu_.profile().chip);
  std::vector<uint32_t> cus;   // engine x 16 + CU id
  for (uint32_t se = 0; se < g.engines; ++se)
    for (uint32_t sh = 0; sh < g.arrays_per_engine; ++sh)
      for (uint32_t c = 0; c < g.cus_per_array; ++c)
        if (sh * g.cus_per_array + c < kCuIds) cus.push_back(se * kCuIds + sh * g.cus_per_array + c);
  // Also keeps the modulo by cus.size() below from dividing by zero.
  if (cus.empty()) return;
  const uint64_t threads = uint64_t(d.threads_x) * d.threads_y * d.threads_z;
  // Rounds up to whole waves of 64 threads: 65 threads need two waves.
  const uint64_t per_group = (threads + kWaveSize - 1) / kWaveSize;
  // Waves of a resident dispatch keep their slot until the stop word is seen; the others write
  // their pattern and leave the slot free for the next wave.
  const bool resident = (d.rsrc1 & 0x3F) == 0;
  Resident r{ring_id, wb, {}};
  // The counter advances only for dispatches that got this far, so a fault on dispatch 0 hits the
  // first clearing dispatch, not the first dispatch of the queue.
  uint32_t lost = clearing_dispatches_++ == wave_faults_.dispatch ? wave_faults_.lost_waves : 0;
  const uint64_t groups = uint64_t(d.x) * d.y * d.z;
  for (uint64_t grp = 0; grp < groups; ++grp) {
    const uint32_t cu = cus[grp % cus.size()];
    for (uint64_t w = 0; w < per_group; ++w) {
      // Groups go round the CUs and a group's waves go round the four SIMDs. Wave 5 of a group on
      // CU 17 gets key 17 * 4 + 1 = 69.
      const uint32_t key = cu * kSimds + uint32_t(w % kSimds);
      uint16_t& used = occupied_[key];
      uint32_t slot = 0;
      while (slot < kWaveSlots && (used >> slot & 1)) ++slot;
      if (slot == kWaveSlots) continue;   // the SIMD is full: the wave does not start
      // Tested after the slot search, so a wave that found its SIMD full does not use up the
      // fault's count. A lost wave writes nothing and takes no slot.
      if (lost) {
        --lost;
        continue;
      }
      // Dword 0 of the buffer is the stop word, so the slots begin at dword 1. Key 69, slot 3
      // writes dword 1 + 690 + 3 = 694.
      gpu_.write_back32(wb + 4ull * (1 + key * kWaveSlots + slot), pattern);
      if (!resident) continue;
      used |= uint16_t(1u << slot);
      // Packed by 16 rather than by 10 so that release_stopped() can split it again: 69 * 16 + 3 =
      // 1107 gives back key 69 and slot 3.
      r.slots.push_back(key * 16 + slot);
    }
  }
  if (r.slots.empty()) return;
  resident_.push_back(std::move(r));
  watch_stop_words();
}

// Polls for the stop words every 2000 ns of simulated time while waves are resident, with one
// timer pending at a time. The machine's serial is compared too, so a timer left pending on an
// earlier machine does not keep a new one from being set.
void Gc9Model::watch_stop_words() {
  Machine* m = gpu_.kernel() ? gpu_.kernel()->machine : nullptr;
  if (!m || (stop_watch_ && stop_watch_machine_ == m->serial())) return;
  stop_watch_ = true;
  stop_watch_machine_ = m->serial();
  m->at_time(m->now_ns() + 2000, [this] {
    // Has to be cleared before watch_stop_words() is called again, or that call would take the
    // timer as still pending and return.
    stop_watch_ = false;
    release_stopped();
    if (!resident_.empty()) watch_stop_words();
  });
}

bool Gc9Model::waves_resident(uint32_t ring_id) {
  // Looks at the stop words now instead of waiting for the next poll, so the answer is up to date.
  release_stopped();
  for (const Resident& r : resident_)
    if (r.ring_id == ring_id) return true;
  return false;
}

void Gc9Model::release_stopped() {
  constexpr uint32_t kStopWord = 0xdeadbeaf;
  for (size_t i = 0; i < resident_.size();) {
    uint32_t stop = 0;
    // A failed read counts as not stopped and the waves stay. The stop word is not cleared here,
    // so dispatches that share a buffer are released by the same word.
    if (gpu_.read_back32(resident_[i].wb, &stop) && stop == kStopWord) {
      for (uint32_t s : resident_[i].slots) occupied_[s / 16] &= uint16_t(~(1u << (s % 16)));
      resident_.erase(resident_.begin() + long(i));
      // The next entry has moved into this index, so i must not advance.
      continue;
    }
    ++i;
  }
}

void Gc9Model::gfx_program() {
  using namespace orv::regs;
  if (!gpu_.kernel() || !gpu_.kernel()->machine) return;
  auto reg = [&](gc9_reg r) { return gpu_.regs().peek(4 * at(r.seg, r.off)); };
  if (!gfx_) {
    ensure_ih();
    CpEngine::Params p = gc9_params(gpu_);
    p.int_trigger_reg = 0;
    gfx_ = std::make_unique<CpEngine>(*gpu_.kernel()->machine, gpu_, p, CpEngine::Identity{0, 0, 0});
    CpEngine::Regs r;
    r.cntl = at(gc9_CP_RB0_CNTL.seg, gc9_CP_RB0_CNTL.off);
    r.wptr_lo = at(gc9_CP_RB0_WPTR.seg, gc9_CP_RB0_WPTR.off);
    r.wptr_hi = at(gc9_CP_RB0_WPTR_HI.seg, gc9_CP_RB0_WPTR_HI.off);
    // The field plus one is the log2 of the size in dwords: 9 gives 1024 dwords. This must agree
    // with the size computed for configure() below.
    r.size_log2 = [](uint32_t cntl) { return (cntl & 0x3f) + 1; };
    gfx_->attach_regs(r);   // the base write comes here, not to the engine
  }
  CpEngine::Ring ring;
  ring.base = lohi(reg(gc9_CP_RB0_BASE), reg(gc9_CP_RB0_BASE_HI)) << 8;
  // The exponent is capped at 24, which keeps the shift defined for any six-bit field value.
  ring.size_dw = 1u << std::min<uint32_t>((reg(gc9_CP_RB0_CNTL) & 0x3f) + 1, 24);
  ring.rptr_addr = lohi(reg(gc9_CP_RB0_RPTR_ADDR), reg(gc9_CP_RB0_RPTR_ADDR_HI) & 0xffff);
  ring.doorbell = doorbell_of(reg(gc9_CP_RB_DOORBELL_CONTROL));
  gfx_->configure(ring);
}

void Gc9Model::hqd_activate() {
  using namespace orv::regs;
  auto reg = [&](gc9_reg r) { return gpu_.regs().peek(4 * at(r.seg, r.off)); };
  const uint32_t sel = reg(gc9_GRBM_GFX_CNTL);
  const uint32_t me = (sel >> 2) & 3, pipe = sel & 3, queue = (sel >> 8) & 7;
  const uint32_t id = CpEngine::Identity{me, pipe, queue}.ring_id();
  if (!gpu_.kernel() || !gpu_.kernel()->machine) return;
  // A queue started through its registers is the KIQ: it maps the others.
  ensure_ih();
  auto& e = queues_[id];
  // Replaces any engine already held for this queue, so activating it again starts afresh. Unlike
  // engine(), it keeps the interrupt trigger register from gc9_params().
  e = std::make_unique<CpEngine>(*gpu_.kernel()->machine, gpu_, gc9_params(gpu_), CpEngine::Identity{me, pipe, queue});
  e->on_map = [this](const CpEngine::MapRequest& m) { return map(m.mqd_addr, m.me, m.pipe, m.queue, m.doorbell); };
  e->on_unmap = [this](const CpEngine::UnmapRequest& u) {
    // Action 0 unmaps with the read pointer saved, action 3 is ignored here, and the remaining
    // values unmap without saving.
    if (u.action != 3) unmap(u.doorbell, u.action == 0);
  };
  CpEngine::Ring ring;
  ring.base = lohi(reg(gc9_CP_HQD_PQ_BASE), reg(gc9_CP_HQD_PQ_BASE_HI)) << 8;
  ring.size_dw = 1u << std::min<uint32_t>((reg(gc9_CP_HQD_PQ_CONTROL) & 0x3f) + 1, 24);
  ring.rptr_addr = lohi(reg(gc9_CP_HQD_PQ_RPTR_REPORT_ADDR), reg(gc9_CP_HQD_PQ_RPTR_REPORT_ADDR_HI));
  ring.doorbell = doorbell_of(reg(gc9_CP_HQD_PQ_DOORBELL_CONTROL));
  e->configure(ring);
}

bool Gc9Model::map(uint64_t mqd, uint32_t me, uint32_t pipe, uint32_t queue, uint32_t doorbell) {
  uint32_t d[10] = {};
  const uint32_t idx[] = {kMqdPqBase, kMqdPqBase + 1, kMqdRptrReport, kMqdRptrReport + 1, kMqdDoorbell, kMqdPqControl,
                          kMqdRptr};
  // The descriptor is read in full before the engine is touched, so a failed read leaves the queue
  // as it was. The values land in d in the order of idx, which makes d[5] the size control and
  // d[6] the saved read pointer.
  for (int i = 0; i < 7; i++)
    if (!gpu_.read_back32(mqd + 4ull * idx[i], &d[i])) return false;
  CpEngine* e = engine(me, pipe, queue);
  if (!e) return false;
  CpEngine::Ring ring;
  ring.base = lohi(d[0], d[1]) << 8;
  ring.size_dw = 1u << std::min<uint32_t>((d[5] & 0x3f) + 1, 24);
  ring.rptr_addr = lohi(d[2], d[3]);
  ring.doorbell = doorbell;
  // Kept with the ring so that unmap() knows which descriptor to save the read pointer into.
  ring.mqd = mqd;
  // The queue goes on where its descriptor says it stopped.
  e->configure(ring, d[6]);
  return true;
}

// A preempting unmap saves the queue's read pointer into the descriptor it
// was mapped from, for the next map to resume at; a reset saves nothing.
void Gc9Model::unmap(uint32_t doorbell, bool preempt) {
  for (auto& q : queues_) {
    CpEngine* e = q.second.get();
    if (!e || e->ring().doorbell != doorbell) continue;
    // The read pointer is taken before the engine is deactivated. The active test keeps a repeated
    // unmap from writing to the descriptor of a queue that has already stopped.
    if (preempt && e->active() && e->ring().mqd) (void)gpu_.write_back32(e->ring().mqd + 4ull * kMqdRptr, e->rptr());
    e->deactivate();
  }
}

}  // namespace sim
