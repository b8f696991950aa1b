/*
 * Simulates a caller-supplied list of codec instances and a scheduler mailbox through register and
 * doorbell handlers. Each instance has an entry in st_ with its configuration, ring read pointers
 * and latched packet state, and the handlers find it by index. A moved write pointer runs the ring
 * to completion inside the access, with decode pairs passing through dec_pair and encode packets
 * handled in run_enc. Because the handlers capture this, the model has to keep its address while
 * they are in use.
 */
#include "sim/gpu/engines/vcn3_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn3.h"
#include "sim/gpu/ih_writer.h"

namespace sim {

namespace r = orv::regs;

namespace {
constexpr uint32_t kSrcDec = 124, kSrcEnc0 = 119;
constexpr uint32_t kVcpuReset = 0x10000000, kVcpuClock = 0x200;
}  // namespace

Vcn3Model::Vcn3Model(Gpu& gpu, const std::vector<Instance>& insts, uint32_t mmsch_seg0)
    : gpu_(gpu), mmsch0_(mmsch_seg0) {
  for (const Instance& c : insts) st_.push_back(State{c});
  // st_ is filled before any hook is installed, since hook_instance reads the doorbell numbers
  // from cfg.
  for (uint32_t i = 0; i < st_.size(); ++i) hook_instance(i);
  RegisterFile& regs = gpu.regs();
  regs.on_write(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_MAILBOX_HOST), [this](uint32_t, uint32_t v, uint32_t) {
    if (v != 0x10000001 || fault_.mmsch_silent) return;
    ++mmsch_starts_;
    const RegisterFile& rf = gpu_.regs();
    // The table address and size are captured at the start command, so the driver must write them
    // before the mailbox. A silent mailbox captures nothing.
    mmsch_table_ = uint64_t(rf.peek(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_CTX_ADDR_HI))) << 32 |
                   rf.peek(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_CTX_ADDR_LO));
    mmsch_size_ = rf.peek(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_CTX_SIZE));
    reads_since_start_ = 0;
    if (fault_.mmsch_answer_read == 0)
      gpu_.regs().poke(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_MAILBOX_RESP), fault_.mmsch_answer);
  });
  regs.on_read(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_MAILBOX_RESP), [this](uint32_t, uint32_t stored) {
    ++mmsch_polls_;
    // The equality makes the answer appear once per start: with a setting of 2, the first read
    // returns the old word and the second stores and returns the answer. Later reads find it
    // stored.
    if (fault_.mmsch_answer_read != 0 && mmsch_starts_ != 0 && ++reads_since_start_ == fault_.mmsch_answer_read) {
      gpu_.regs().poke(4 * (mmsch0_ + r::vcn3_mmMMSCH_VF_MAILBOX_RESP), fault_.mmsch_answer);
      return fault_.mmsch_answer;
    }
    return stored;
  });
}

void Vcn3Model::hook_instance(uint32_t i) {
  RegisterFile& regs = gpu_.regs();
  // Power-gating state machine: the status follows the request.
  regs.on_write(addr(i, r::vcn3_mmUVD_PGFSM_CONFIG), [this, i](uint32_t, uint32_t v, uint32_t) {
    if (fault_.pgfsm_stuck) return;
    // Starting from the stored status means an unlisted request leaves it unchanged.
    uint32_t s = peek(i, r::vcn3_mmUVD_PGFSM_STATUS);
    if (v == 0x2A2A9AA5) s = 0x2A2A8AA0;
    else if (v == 0x15155555) s = 0;
    else if (v == 0x2A2AAAAA) s = 0x2A2AAAAA;
    poke(i, r::vcn3_mmUVD_PGFSM_STATUS, s);
  });
  // The VCPU sits in reset until the driver releases it with its clock on.
  regs.set_reset(addr(i, r::vcn3_mmUVD_VCPU_CNTL), kVcpuReset);
  regs.on_write(addr(i, r::vcn3_mmUVD_VCPU_CNTL), [this, i](uint32_t, uint32_t v, uint32_t old) {
    uint32_t s = peek(i, r::vcn3_mmUVD_STATUS);
    if (v & kVcpuReset) s &= ~2u;
    else if ((old & kVcpuReset) && (v & kVcpuClock) && !fault_.vcpu_dead) s |= 2;
    poke(i, r::vcn3_mmUVD_STATUS, s);
  });
  // The memory interface is always clean.
  regs.on_read(addr(i, r::vcn3_mmUVD_LMI_STATUS), [](uint32_t, uint32_t) { return 0xFu | 0x240u; });
  // In DPG mode the power status reads 1 while running unpaused, 2 paused.
  regs.on_read(addr(i, r::vcn3_mmUVD_POWER_STATUS), [this, i](uint32_t, uint32_t stored) {
    if (!(stored & 4)) return stored;
    // Bit 3 is the acknowledge stored by the DPG_PAUSE handler below, so a stored 4 reads as 5
    // and, once paused, as 6.
    return (stored & ~3u) | ((peek(i, r::vcn3_mmUVD_DPG_PAUSE) & 8) ? 2u : 1u);
  });
  regs.on_write(addr(i, r::vcn3_mmUVD_DPG_PAUSE), [this, i](uint32_t, uint32_t v, uint32_t) {
    poke(i, r::vcn3_mmUVD_DPG_PAUSE, (v & 4) ? v | 8 : v & ~8u);
  });
  // Decode ring.
  regs.on_write(addr(i, r::vcn3_mmUVD_RBC_RB_RPTR), [this, i](uint32_t, uint32_t v, uint32_t) { st_[i].dec_rptr = v; });
  regs.on_read(addr(i, r::vcn3_mmUVD_RBC_RB_RPTR), [this, i](uint32_t, uint32_t) { return st_[i].dec_rptr; });
  regs.on_write(addr(i, r::vcn3_mmUVD_RBC_RB_WPTR), [this, i](uint32_t, uint32_t v, uint32_t) { run_dec(i, v); });
  // The configured doorbell is a dword index, turned into a byte offset here.
  gpu_.doorbells().on_write(4 * st_[i].cfg.dec_doorbell, [this, i](uint32_t, uint32_t v, uint32_t) {
    poke(i, r::vcn3_mmUVD_RBC_RB_WPTR, v);
    run_dec(i, v);
  });
  // Encode rings.
  const uint32_t rp[2] = {r::vcn3_mmUVD_RB_RPTR, r::vcn3_mmUVD_RB_RPTR2};
  const uint32_t wp[2] = {r::vcn3_mmUVD_RB_WPTR, r::vcn3_mmUVD_RB_WPTR2};
  for (int j = 0; j < 2; ++j) {
    regs.on_write(addr(i, rp[j]), [this, i, j](uint32_t, uint32_t v, uint32_t) { st_[i].enc_rptr[j] = v; });
    regs.on_read(addr(i, rp[j]), [this, i, j](uint32_t, uint32_t) { return st_[i].enc_rptr[j]; });
    regs.on_write(addr(i, wp[j]), [this, i, j](uint32_t, uint32_t v, uint32_t) { run_enc(i, j, v); });
    // The register offset is copied into w because wp is a local array that is gone when the
    // doorbell rings.
    const uint32_t w = wp[j];
    gpu_.doorbells().on_write(4 * st_[i].cfg.enc_doorbell[j], [this, i, j, w](uint32_t, uint32_t v, uint32_t) {
      poke(i, w, v);
      run_enc(i, j, v);
    });
  }
}

uint32_t Vcn3Model::read_dw(uint64_t a) const {
  uint32_t v = 0;
  gpu_.gpu_read(a, &v, 4);
  return v;
}

void Vcn3Model::write_dw(uint64_t a, uint32_t v) { gpu_.gpu_write(a, &v, 4); }

void Vcn3Model::trap(uint32_t i, uint32_t src) {
  // Counted before the writer is looked up, so a GPU without one still shows its traps.
  ++traps_;
  IhWriter::Vector vec;
  vec.client = st_[i].cfg.client;
  vec.source = src;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

void Vcn3Model::run_dec(uint32_t i, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  State& s = st_[i];
  const uint64_t base = uint64_t(peek(i, r::vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH)) << 32 |
                        peek(i, r::vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW);
  // The low five bits give the size in bytes as a log2, so anything below 3 yields fewer than two
  // dwords and is refused.
  const uint32_t dw = (1u << (peek(i, r::vcn3_mmUVD_RBC_RB_CNTL) & 0x1F)) / 4;
  if (!base || dw < 2) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  for (uint32_t guard = 0; s.dec_rptr != wptr && guard < dw; guard += 2) {
    const uint32_t reg = read_dw(base + 4ull * s.dec_rptr);
    const uint32_t val = read_dw(base + 4ull * ((s.dec_rptr + 1) & mask));
    // The pointer moves on before the pair executes and wraps through the mask: in a 256-dword
    // ring, 254 is followed by 0.
    s.dec_rptr = (s.dec_rptr + 2) & mask;
    dec_pair(i, reg, val);
  }
}

void Vcn3Model::dec_pair(uint32_t i, uint32_t reg, uint32_t val) {
  State& s = st_[i];
  switch (reg) {
    case r::vcn3_internal_data0: s.data0 = val; break;
    case r::vcn3_internal_data1: s.data1 = val; break;
    case r::vcn3_internal_context_id: s.context_id = val; break;
    case r::vcn3_internal_ib_bar_low: s.ib_lo = val; break;
    case r::vcn3_internal_ib_bar_high: s.ib_hi = val; break;
    case r::vcn3_internal_scratch9 & 0xFFFF: poke(i, r::vcn3_mmUVD_SCRATCH9, val); break;
    case r::vcn3_internal_ib_size: {
      // Without this check an IB that names itself would recurse without end.
      if (s.in_ib) break;
      s.in_ib = true;
      const uint64_t ib = uint64_t(s.ib_hi) << 32 | s.ib_lo;
      // The buffer is shared by all instances and holds the IB executed last, whichever ring it
      // came from.
      last_ib_.clear();
      for (uint32_t k = 0; k < val && k < 4096; ++k) last_ib_.push_back(read_dw(ib + 4ull * k));
      for (uint32_t k = 0; k + 1 < val && k < 4096; k += 2) dec_pair(i, last_ib_[k], last_ib_[k + 1]);
      s.in_ib = false;
      break;
    }
    case r::vcn3_internal_cmd:
      if (val == 0) {   // a message for the VCPU
        Msg m{i, uint64_t(s.data1) << 32 | s.data0, {}};
        gpu_.gpu_read(m.addr, m.words, sizeof(m.words));
        msgs_.push_back(m);
      } else if (val == 0x80000000u) {
        ++fences_;
        // The high word is cut to eight bits, so fences reach 40-bit addresses, while the message
        // address above uses all 64.
        write_dw(uint64_t(s.data1 & 0xFF) << 32 | s.data0, s.context_id);
      } else if (val == 0x80000002u) {
        trap(i, kSrcDec);
      }
      break;
    default: break;
  }
}

void Vcn3Model::run_enc(uint32_t i, int j, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint32_t lo = peek(i, j ? r::vcn3_mmUVD_RB_BASE_LO2 : r::vcn3_mmUVD_RB_BASE_LO);
  const uint32_t hi = peek(i, j ? r::vcn3_mmUVD_RB_BASE_HI2 : r::vcn3_mmUVD_RB_BASE_HI);
  const uint32_t dw = peek(i, j ? r::vcn3_mmUVD_RB_SIZE2 : r::vcn3_mmUVD_RB_SIZE);
  const uint64_t base = uint64_t(hi) << 32 | lo;
  // The size is in dwords, and zero would turn the mask into all ones, so it is refused along with
  // sizes that are not powers of two.
  if (!base || !dw || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  uint32_t& rp = st_[i].enc_rptr[j];
  wptr &= mask;
  auto next = [&] {
    const uint32_t v = read_dw(base + 4ull * rp);
    rp = (rp + 1) & mask;
    return v;
  };
  // A packet is consumed whole before the pointers are compared again, so the write pointer must
  // not fall inside one.
  for (uint32_t guard = 0; rp != wptr && guard < dw; ++guard) {
    switch (next()) {
      // The IB's four operands are skipped and only the count is kept; its contents are not read.
      case 2: next(); next(); next(); next(); ++enc_ibs_; break;
      case 3: {
        const uint32_t a = next(), b = next(), seq = next();
        ++fences_;
        write_dw(uint64_t(b) << 32 | a, seq);
        break;
      }
      case 4: trap(i, kSrcEnc0 + j); break;
      case 0xB: next(); next(); break;
      // The operand count must match the packet's length, or the loop would lose its place in the
      // stream.
      case 0xC: next(); next(); next(); break;
      default: break;   // no-op and end commands
    }
  }
}

}  // namespace sim
