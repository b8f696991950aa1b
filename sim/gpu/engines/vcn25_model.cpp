/*
 * Simulates two codec and two JPEG instances, plus a scheduler mailbox, through handlers on
 * registers and doorbells. The constructor looks up both segment bases of each instance first,
 * because the setup methods compute register addresses from them. A write pointer arriving by
 * either route drains the ring before the access returns, and packets latch state in the
 * instance's own vcpu_ or jpeg_ entry until a command uses it. Fences, traps and messages are
 * collected across instances, while IB counts are kept per instance. The handlers hold this, so
 * the object must not move while they are installed.
 */
#include "sim/gpu/engines/vcn25_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn2_5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/ih_writer.h"

namespace sim {

namespace r = orv::regs;

namespace {
constexpr uint32_t kSrcDec = 124, kSrcEnc0 = 119, kSrcJpeg = 153;
constexpr uint32_t kVcpuClock = 0x200, kBlockReset = 0x10000000;
}  // namespace

Vcn25Model::Vcn25Model(Gpu& gpu, uint32_t base_doorbell, bool vf) : gpu_(gpu) {
  // An instance without a matching row keeps segment bases of 0, yet its handlers are still
  // installed by the loop below.
  for (const RegBaseRow& row : gpu.profile().reg_base)
    if (row.ip == orv::UVD_HWIP && row.instance < 2 && row.segments.size() >= 2) {
      seg0_[row.instance] = row.segments[0];
      seg1_[row.instance] = row.segments[1];
    }
  for (uint32_t i = 0; i < 2; ++i) {
    setup_vcn(i, base_doorbell, vf);
    setup_jpeg(i, base_doorbell, vf);
  }
  // The multimedia scheduler's mailbox (instance 0, segment 0).
  RegisterFile& regs = gpu.regs();
  regs.on_write(addr(0, 0, r::vcn25_mmMMSCH_VF_MAILBOX_HOST), [this](uint32_t, uint32_t v, uint32_t) {
    // Only this start word counts. When the mailbox is silent the start is not even counted, so
    // mmsch_starts() stays unchanged.
    if (v != 0x10000001 || fault_.mmsch_silent) return;
    ++mmsch_starts_;
    reads_since_start_ = 0;
    if (fault_.mmsch_answer_read == 0) poke(0, 0, r::vcn25_mmMMSCH_VF_MAILBOX_RESP, fault_.mmsch_answer);
  });
  regs.on_read(addr(0, 0, r::vcn25_mmMMSCH_VF_MAILBOX_RESP), [this](uint32_t, uint32_t stored) {
    ++mailbox_reads_;
    // The short-circuit keeps reads before the first start out of the count. With
    // mmsch_answer_read at 3, two reads after a start return the stored word and the third stores
    // and returns the answer. It is returned directly because stored was passed in before the
    // poke.
    if (fault_.mmsch_answer_read != 0 && mmsch_starts_ != 0 && ++reads_since_start_ == fault_.mmsch_answer_read) {
      poke(0, 0, r::vcn25_mmMMSCH_VF_MAILBOX_RESP, fault_.mmsch_answer);
      return fault_.mmsch_answer;
    }
    return stored;
  });
}

void Vcn25Model::setup_vcn(uint32_t i, uint32_t base_doorbell, bool vf) {
  RegisterFile& regs = gpu_.regs();
  // The block is held in reset until the start releases it.
  regs.set_reset(addr(i, 1, r::vcn25_mmUVD_VCPU_CNTL), kBlockReset);
  // The VCPU runs while its clock is on and its block reset released.
  regs.on_write(addr(i, 1, r::vcn25_mmUVD_VCPU_CNTL), [this, i](uint32_t, uint32_t v, uint32_t) {
    uint32_t st = peek(i, 1, r::vcn25_mmUVD_STATUS);
    // The running bit is worked out afresh on each write: 0x200 sets it, 0x10000200 clears it, and
    // so does 0. Bit i of vcpu_dead keeps instance i down.
    const bool runs = (v & kVcpuClock) && !(v & kBlockReset) && !(fault_.vcpu_dead & (1u << i));
    st = runs ? st | 2 : st & ~2u;
    poke(i, 1, r::vcn25_mmUVD_STATUS, st);
  });
  // The memory interface is always clean and idle.
  regs.on_read(addr(i, 1, r::vcn25_mmUVD_LMI_STATUS), [](uint32_t, uint32_t) { return 0xFu | 0x240u; });
  // Power status in DPG mode: 1 while running unpaused, 2 once paused.
  regs.on_read(addr(i, 1, r::vcn25_mmUVD_POWER_STATUS), [this, i](uint32_t, uint32_t stored) {
    if (!(stored & 4)) return stored;
    // Only the low two bits are replaced: a stored 4 reads as 5 unpaused and as 6 once bit 3 of
    // DPG_PAUSE is set.
    return (stored & ~3u) | ((peek(i, 1, r::vcn25_mmUVD_DPG_PAUSE) & 8) ? 2u : 1u);
  });
  regs.on_write(addr(i, 1, r::vcn25_mmUVD_DPG_PAUSE), [this, i](uint32_t, uint32_t v, uint32_t) {
    // Bit 2 is the request and bit 3 its acknowledge, so writing 4 stores 0xC and writing 0 clears
    // both.
    poke(i, 1, r::vcn25_mmUVD_DPG_PAUSE, (v & 4) ? v | 8 : v & ~8u);
  });
  // Decode ring.
  regs.on_write(addr(i, 1, r::vcn25_mmUVD_RBC_RB_RPTR), [this, i](uint32_t, uint32_t v, uint32_t) {
    vcpu_[i].dec_rptr = v;
  });
  regs.on_read(addr(i, 1, r::vcn25_mmUVD_RBC_RB_RPTR), [this, i](uint32_t, uint32_t) { return vcpu_[i].dec_rptr; });
  regs.on_write(addr(i, 1, r::vcn25_mmUVD_RBC_RB_WPTR), [this, i](uint32_t, uint32_t v, uint32_t) { run_dec(i, v); });
  // Doorbell indices count dwords, hence the factor 4 at registration. Instance 1 decodes at base
  // + 8, or at base + 2 on a virtual function.
  const uint32_t dec_db = vf ? base_doorbell + 2 * i : base_doorbell + 8 * i;
  gpu_.doorbells().on_write(4 * dec_db, [this, i](uint32_t, uint32_t v, uint32_t) {
    // run_dec takes the pointer as an argument; the poke keeps the register in step with the
    // doorbell.
    poke(i, 1, r::vcn25_mmUVD_RBC_RB_WPTR, v);
    run_dec(i, v);
  });
  // Encode rings.
  static constexpr uint32_t rp[2] = {r::vcn25_mmUVD_RB_RPTR, r::vcn25_mmUVD_RB_RPTR2};
  static constexpr uint32_t wp[2] = {r::vcn25_mmUVD_RB_WPTR, r::vcn25_mmUVD_RB_WPTR2};
  for (uint32_t k = 0; k < 2; ++k) {
    regs.on_write(addr(i, 1, rp[k]), [this, i, k](uint32_t, uint32_t v, uint32_t) { vcpu_[i].enc_rptr[k] = v; });
    regs.on_read(addr(i, 1, rp[k]), [this, i, k](uint32_t, uint32_t) { return vcpu_[i].enc_rptr[k]; });
    regs.on_write(addr(i, 1, wp[k]), [this, i, k](uint32_t, uint32_t v, uint32_t) { run_enc(i, k, v); });
    const uint32_t db = vf ? base_doorbell + 2 * i + 1 + k : base_doorbell + 8 * i + 2 + k;
    // With i = 0 and k = 1 the formula gives base + 2, which is instance 1's decode doorbell, so
    // hooking it would make two rings share it. The register handlers above are still installed
    // for ring 1.
    if (vf && k) continue;   // one encode ring on a virtual function
    gpu_.doorbells().on_write(4 * db, [this, i, k](uint32_t, uint32_t v, uint32_t) {
      poke(i, 1, wp[k], v);
      run_enc(i, k, v);
    });
  }
}

// The JPEG registers are reached through segment 0, unlike the codec's in segment 1. On a virtual
// function no JPEG doorbell is hooked, so the ring moves only through its write-pointer register.
void Vcn25Model::setup_jpeg(uint32_t i, uint32_t base_doorbell, bool vf) {
  RegisterFile& regs = gpu_.regs();
  regs.on_write(addr(i, 0, r::jpeg2_mmUVD_JRBC_RB_RPTR), [this, i](uint32_t, uint32_t v, uint32_t) { jpeg_[i].rptr = v; });
  regs.on_read(addr(i, 0, r::jpeg2_mmUVD_JRBC_RB_RPTR), [this, i](uint32_t, uint32_t) { return jpeg_[i].rptr; });
  regs.on_write(addr(i, 0, r::jpeg2_mmUVD_JRBC_RB_WPTR), [this, i](uint32_t, uint32_t v, uint32_t) { run_jpeg(i, v); });
  // A virtual function's encode rings use these doorbells.
  if (!vf)
    gpu_.doorbells().on_write(4 * (base_doorbell + 8 * i + 1), [this, i](uint32_t, uint32_t v, uint32_t) {
      poke(i, 0, r::jpeg2_mmUVD_JRBC_RB_WPTR, v);
      run_jpeg(i, v);
    });
  // The ring is idle (job done) unless a test says otherwise.
  regs.set_reset(addr(i, 0, r::jpeg2_mmUVD_JRBC_STATUS), 1);
}

uint32_t Vcn25Model::read_dw(uint64_t a) const {
  uint32_t v = 0;
  gpu_.gpu_read(a, &v, 4);
  return v;
}

void Vcn25Model::write_dw(uint64_t a, uint32_t v) { gpu_.gpu_write(a, &v, 4); }

void Vcn25Model::trap(uint32_t i, uint32_t src) {
  ++traps_;
  IhWriter::Vector vec;
  // The client tells the two instances apart, since both raise the same source numbers.
  vec.client = r::vcn25_irq_client[i];
  vec.source = src;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

void Vcn25Model::run_dec(uint32_t i, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  Vcpu& c = vcpu_[i];
  const uint64_t base = uint64_t(peek(i, 1, r::vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH)) << 32 |
                        peek(i, 1, r::vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW);
  // The field is a log2 in bytes: 10 gives 1024 bytes, or 256 dwords.
  const uint32_t dw = (1u << (peek(i, 1, r::vcn25_mmUVD_RBC_RB_CNTL) & 0x1F)) / 4;
  if (!base || dw < 2) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  // The guard allows at most dw / 2 pairs, which ends the loop even if an odd distance keeps the
  // pointers from meeting.
  for (uint32_t guard = 0; c.dec_rptr != wptr && guard < dw; guard += 2) {
    const uint32_t reg = read_dw(base + 4ull * c.dec_rptr);
    const uint32_t val = read_dw(base + 4ull * ((c.dec_rptr + 1) & mask));
    c.dec_rptr = (c.dec_rptr + 2) & mask;
    dec_pair(i, reg, val);
  }
}

// Headers are matched against fixed internal offsets, the same for both instances, so i alone
// decides whose state changes. Unknown registers are ignored.
void Vcn25Model::dec_pair(uint32_t i, uint32_t reg, uint32_t val) {
  Vcpu& c = vcpu_[i];
  switch (reg) {
    case r::vcn25_internal_data0: c.data0 = val; break;
    case r::vcn25_internal_data1: c.data1 = val; break;
    case r::vcn25_internal_context_id: c.context_id = val; break;
    case r::vcn25_internal_ib_bar_low: c.ib_lo = val; break;
    case r::vcn25_internal_ib_bar_high: c.ib_hi = val; break;
    case r::vcn25_internal_scratch9 & 0xFFFF: poke(i, 1, r::vcn25_mmUVD_SCRATCH9, val); break;
    case r::vcn25_internal_ib_size: {
      // A nested IB is skipped, so dec_pair recurses one level at most.
      if (c.in_ib) break;
      c.in_ib = true;
      const uint64_t ib = uint64_t(c.ib_hi) << 32 | c.ib_lo;
      std::vector<uint32_t> words;
      for (uint32_t k = 0; k < val && k < 4096; ++k) words.push_back(read_dw(ib + 4ull * k));
      // Testing against words.size() covers both the 4096-dword cap and an odd size, whose last
      // dword is not executed.
      for (uint32_t k = 0; k + 1 < words.size(); k += 2) dec_pair(i, words[k], words[k + 1]);
      c.in_ib = false;
      break;
    }
    case r::vcn25_internal_cmd:
      if (val == 0) {   // a message for the VCPU
        // The message words are copied at once, so the record does not follow later changes to the
        // buffer.
        Msg m{i, uint64_t(c.data1) << 32 | c.data0, {}};
        gpu_.gpu_read(m.addr, m.words, sizeof(m.words));
        msgs_.push_back(m);
      } else if (val == 0x80000000u) {
        ++fences_;
        write_dw(uint64_t(c.data1 & 0xFF) << 32 | c.data0, c.context_id);
      } else if (val == 0x80000002u) {
        trap(i, kSrcDec);
      }
      break;
    default: break;
  }
}

void Vcn25Model::run_enc(uint32_t i, uint32_t k, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint32_t lo = peek(i, 1, k ? r::vcn25_mmUVD_RB_BASE_LO2 : r::vcn25_mmUVD_RB_BASE_LO);
  const uint32_t hi = peek(i, 1, k ? r::vcn25_mmUVD_RB_BASE_HI2 : r::vcn25_mmUVD_RB_BASE_HI);
  const uint32_t dw = peek(i, 1, k ? r::vcn25_mmUVD_RB_SIZE2 : r::vcn25_mmUVD_RB_SIZE);
  const uint64_t base = uint64_t(hi) << 32 | lo;
  // A size that is zero or not a power of two is refused, because the mask would not wrap
  // correctly.
  if (!base || !dw || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  uint32_t& rp = vcpu_[i].enc_rptr[k];
  wptr &= mask;
  auto next = [&] {
    const uint32_t v = read_dw(base + 4ull * rp);
    rp = (rp + 1) & mask;
    return v;
  };
  for (uint32_t guard = 0; rp != wptr && guard < dw; ++guard) {
    switch (next()) {
      case 2: next(); next(); next(); next(); ++enc_ibs_[i]; break;
      case 3: {
        // The declarators run left to right, so the low address, high address and sequence number
        // leave the ring in that order.
        const uint32_t a = next(), b = next(), seq = next();
        ++fences_;
        write_dw(uint64_t(b) << 32 | a, seq);
        break;
      }
      // Ring 0 raises source 119 and ring 1 raises 120.
      case 4: trap(i, kSrcEnc0 + k); break;
      case 0xB: next(); next(); break;
      case 0xC: next(); next(); next(); break;
      default: break;   // no-op and end commands
    }
  }
}

void Vcn25Model::run_jpeg(uint32_t i, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  Jpeg& j = jpeg_[i];
  const uint64_t base = uint64_t(peek(i, 0, r::jpeg2_mmUVD_JRBC_RB_BAR_HIGH)) << 32 | peek(i, 0, r::jpeg2_mmUVD_JRBC_RB_BAR_LOW);
  // This register holds the size in dwords directly, not as a log2.
  const uint32_t dw = peek(i, 0, r::jpeg2_mmUVD_JRBC_RB_SIZE);
  if (!base || dw < 2 || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  for (uint32_t guard = 0; j.rptr != wptr && guard < dw; guard += 2) {
    const uint32_t hdr = read_dw(base + 4ull * j.rptr);
    const uint32_t val = read_dw(base + 4ull * ((j.rptr + 1) & mask));
    j.rptr = (j.rptr + 2) & mask;
    jpeg_pair(i, hdr, val);
  }
}

void Vcn25Model::jpeg_pair(uint32_t i, uint32_t hdr, uint32_t val) {
  Jpeg& j = jpeg_[i];
  const uint32_t type = hdr >> 28, reg = hdr & 0x3FFFF;
  if (type == 7) {
    trap(i, kSrcJpeg);
    return;
  }
  if (type != 0) return;
  switch (reg) {
    case r::jpeg2_internal_JPEG_PITCH:
      if (!fault_.pitch_lost) poke(i, 0, r::jpeg2_mmUVD_JPEG_PITCH, val);
      break;
    case r::jpeg2_internal_GPCOM_DATA0: j.data0 = val; break;
    case r::jpeg2_internal_JRBC_RB_MEM_WR_BAR_LOW: j.wr_lo = val; break;
    case r::jpeg2_internal_JRBC_RB_MEM_WR_BAR_HIGH: j.wr_hi = val; break;
    case r::jpeg2_internal_GPCOM_CMD:
      // The fence writes data0 to the address in wr_hi and wr_lo, all latched by earlier packets.
      // Other command values do nothing.
      if (val == 8) {
        ++fences_;
        write_dw(uint64_t(j.wr_hi) << 32 | j.wr_lo, j.data0);
      }
      break;
    case r::jpeg2_internal_JRBC_IB_BAR_LOW: j.ib_lo = val; break;
    case r::jpeg2_internal_JRBC_IB_BAR_HIGH: j.ib_hi = val; break;
    case r::jpeg2_internal_JRBC_IB_SIZE: {
      ++jpeg_ibs_[i];
      const uint64_t ib = uint64_t(j.ib_hi) << 32 | j.ib_lo;
      // Only pitch writes take effect inside an IB. The pitch_lost fault has to be tested here
      // too, since these packets bypass jpeg_pair.
      for (uint32_t k = 0; k + 1 < val && k < 4096; k += 2) {
        const uint32_t h = read_dw(ib + 4ull * k), v = read_dw(ib + 4ull * (k + 1));
        if (h >> 28 == 0 && (h & 0x3FFFF) == r::jpeg2_internal_JPEG_PITCH && !fault_.pitch_lost)
          poke(i, 0, r::jpeg2_mmUVD_JPEG_PITCH, v);
      }
      break;
    }
    default: break;
  }
}

}  // namespace sim
