/*
 * Simulates the codec and JPEG blocks through handlers hung on the GPU's register file, so the
 * work happens inside the driver's register accesses. A write-pointer write drains its ring at
 * once: run_dec, run_enc or run_jpeg fetches packets from GPU memory and executes them. In the
 * decode and JPEG streams, address and data packets only latch members that a later command packet
 * uses, so their order matters. The handlers capture this, so the model must stay in place while
 * they can be called.
 */
#include "sim/gpu/engines/vcn1_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/ih_writer.h"

namespace sim {

namespace r = orv::regs;

namespace {
constexpr uint32_t kClient = 16;
constexpr uint32_t kSrcDec = 124, kSrcEnc0 = 119, kSrcJpeg = 126;
constexpr uint32_t kBlockDwords = 0x600;   // the block's registers in segment 1
}  // namespace

Vcn1Model::Vcn1Model(Gpu& gpu) : gpu_(gpu) {
  for (const RegBaseRow& row : gpu.profile().reg_base)
    if (row.ip == orv::UVD_HWIP && row.instance == 0 && row.segments.size() >= 2) seg1_ = row.segments[1];
  RegisterFile& regs = gpu.regs();
  regs.on_write(addr(r::vcn1_mmUVD_PGFSM_CONFIG), [this](uint32_t, uint32_t v, uint32_t) {
    uint32_t st = peek(r::vcn1_mmUVD_PGFSM_STATUS);
    if (v == 0x2AAAAA) st = 0x2AAAAA;
    else if (v == 0x2AAAA5) st = 0x2AAAA0;
    else if (v == 0x155555) st = 0;
    poke(r::vcn1_mmUVD_PGFSM_STATUS, st);
  });
  // The VCPU runs once released from reset with its clock on.
  regs.on_write(addr(r::vcn1_mmUVD_SOFT_RESET), [this](uint32_t, uint32_t v, uint32_t) {
    // The clock is sampled only here, so 0x200 must be set in VCPU_CNTL before bit 3 of SOFT_RESET
    // is cleared. Turning it on afterwards leaves status bit 1 clear until the next reset write.
    const bool clock = peek(r::vcn1_mmUVD_VCPU_CNTL) & 0x200;
    uint32_t st = peek(r::vcn1_mmUVD_STATUS);
    if (!(v & 8) && clock && !fault_.vcpu_dead) st |= 2;
    if (v & 8) st &= ~2u;
    poke(r::vcn1_mmUVD_STATUS, st);
  });
  regs.on_read(addr(r::vcn1_mmUVD_LMI_STATUS), [](uint32_t, uint32_t) { return 0xFu | 0x240u; });
  // In DPG mode (bit 2) the power-state code reads 1 while running unpaused
  // and 2 once a part is paused.
  regs.on_read(addr(r::vcn1_mmUVD_POWER_STATUS), [this](uint32_t, uint32_t stored) {
    if (!(stored & 4)) return stored;
    if (fault_.power_code_stuck) return stored & ~3u;
    // 0xA covers both acknowledge bits set by the DPG_PAUSE handler. A stored 5 reads as 5 while
    // both are clear and as 6 once either is set.
    return (stored & ~3u) | ((peek(r::vcn1_mmUVD_DPG_PAUSE) & 0xA) ? 2u : 1u);
  });
  regs.on_write(addr(r::vcn1_mmUVD_DPG_PAUSE), [this](uint32_t, uint32_t v, uint32_t) {
    // Each request bit is copied to the acknowledge bit above it: writing 4 stores 0xC, writing 1
    // stores 3, and writing 0xA stores 0.
    v = (v & 4) ? v | 8 : v & ~8u;
    v = (v & 1) ? v | 2 : v & ~2u;
    poke(r::vcn1_mmUVD_DPG_PAUSE, v);
  });
  // The DPG write port applies the masked value and keeps a record.
  regs.on_write(addr(r::vcn1_mmUVD_DPG_LMA_CTL), [this](uint32_t, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    // Data and mask are taken from their registers now, so both must be written before this
    // control word.
    const DpgWrite w{v >> 16, peek(r::vcn1_mmUVD_DPG_LMA_DATA), peek(r::vcn1_mmUVD_DPG_LMA_MASK), (v >> 4) & 0xF};
    dpg_.push_back(w);
    // Writes outside the block are recorded but not applied. Inside it, old 0xFF00 with mask 0xFF
    // and value 0x1234 becomes 0xFF34.
    if (w.reg >= seg1_ && w.reg < seg1_ + kBlockDwords) {
      const uint32_t off = w.reg - seg1_;
      poke(off, (peek(off) & ~w.mask) | (w.value & w.mask));
    }
  });
  // Decode ring.
  regs.on_write(addr(r::vcn1_mmUVD_RBC_RB_RPTR), [this](uint32_t, uint32_t v, uint32_t) { dec_rptr_ = v; });
  regs.on_read(addr(r::vcn1_mmUVD_RBC_RB_RPTR), [this](uint32_t, uint32_t) { return dec_rptr_; });
  regs.on_write(addr(r::vcn1_mmUVD_RBC_RB_WPTR), [this](uint32_t, uint32_t v, uint32_t) { run_dec(v); });
  // Encode rings.
  const uint32_t rp[2] = {r::vcn1_mmUVD_RB_RPTR, r::vcn1_mmUVD_RB_RPTR2};
  const uint32_t wp[2] = {r::vcn1_mmUVD_RB_WPTR, r::vcn1_mmUVD_RB_WPTR2};
  for (int i = 0; i < 2; ++i) {
    regs.on_write(addr(rp[i]), [this, i](uint32_t, uint32_t v, uint32_t) { enc_rptr_[i] = v; });
    regs.on_read(addr(rp[i]), [this, i](uint32_t, uint32_t) { return enc_rptr_[i]; });
    regs.on_write(addr(wp[i]), [this, i](uint32_t, uint32_t v, uint32_t) { run_enc(i, v); });
  }
  // JPEG ring.
  regs.on_write(addr(r::vcn1_mmUVD_JRBC_RB_RPTR), [this](uint32_t, uint32_t v, uint32_t) { jpeg_rptr_ = v; });
  regs.on_read(addr(r::vcn1_mmUVD_JRBC_RB_RPTR), [this](uint32_t, uint32_t) { return jpeg_rptr_; });
  regs.on_write(addr(r::vcn1_mmUVD_JRBC_RB_WPTR), [this](uint32_t, uint32_t v, uint32_t) { run_jpeg(v); });
  regs.set_reset(addr(r::vcn1_mmUVD_JRBC_STATUS), 1);
}

uint32_t Vcn1Model::read_dw(uint64_t a) const {
  uint32_t v = 0;
  gpu_.gpu_read(a, &v, 4);
  return v;
}

void Vcn1Model::write_dw(uint64_t a, uint32_t v) { gpu_.gpu_write(a, &v, 4); }

// The count rises even without an interrupt writer, so traps() counts trap packets, not delivered
// vectors.
void Vcn1Model::trap(uint32_t src) {
  ++traps_;
  IhWriter::Vector vec;
  vec.client = kClient;
  vec.source = src;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

void Vcn1Model::run_dec(uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint64_t base = uint64_t(peek(r::vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH)) << 32 |
                        peek(r::vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW);
  // The low five bits are the log2 of the ring size in bytes: 12 gives 4096 bytes, or 1024 dwords.
  // Below 3 there is no room for a pair.
  const uint32_t dw = (1u << (peek(r::vcn1_mmUVD_RBC_RB_CNTL) & 0x1F)) / 4;
  if (!base || dw < 2) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  // The read pointer moves by two, so from 0 it would never meet a write pointer of 5. The guard
  // stops the loop after one turn of the ring.
  for (uint32_t guard = 0; dec_rptr_ != wptr && guard < dw; guard += 2) {
    const uint32_t reg = read_dw(base + 4ull * dec_rptr_);
    const uint32_t val = read_dw(base + 4ull * ((dec_rptr_ + 1) & mask));
    dec_rptr_ = (dec_rptr_ + 2) & mask;
    dec_pair(reg, val);
  }
}

void Vcn1Model::dec_pair(uint32_t reg, uint32_t val) {
  if (reg == hdr(r::vcn1_mmUVD_GPCOM_VCPU_DATA0)) data0_ = val;
  else if (reg == hdr(r::vcn1_mmUVD_GPCOM_VCPU_DATA1)) data1_ = val;
  else if (reg == hdr(r::vcn1_mmUVD_CONTEXT_ID)) context_id_ = val;
  else if (reg == hdr(r::vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_LOW)) ib_lo_ = val;
  else if (reg == hdr(r::vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_HIGH)) ib_hi_ = val;
  else if (reg == hdr(r::vcn1_mmUVD_SCRATCH9)) poke(r::vcn1_mmUVD_SCRATCH9, val);
  else if (reg == hdr(r::vcn1_mmUVD_RBC_IB_SIZE)) {
    // Ignoring an IB started from within an IB limits the recursion and keeps last_ib_ from being
    // cleared while the loop below walks it.
    if (in_ib_) return;
    in_ib_ = true;
    const uint64_t ib = uint64_t(ib_hi_) << 32 | ib_lo_;
    last_ib_.clear();
    for (uint32_t i = 0; i < val && i < 4096; ++i) last_ib_.push_back(read_dw(ib + 4ull * i));
    // An odd last dword is kept in last_ib_ but not executed: a size of 5 runs two pairs.
    for (uint32_t i = 0; i + 1 < val && i < 4096; i += 2) dec_pair(last_ib_[i], last_ib_[i + 1]);
    in_ib_ = false;
  } else if (reg == hdr(r::vcn1_mmUVD_GPCOM_VCPU_CMD)) {
    // Command 0 is a message inside an IB and a fence on the ring.
    if (val == 0 && in_ib_) {
      Msg m{uint64_t(data1_) << 32 | data0_, {}};
      gpu_.gpu_read(m.addr, m.words, sizeof(m.words));
      msgs_.push_back(m);
    } else if (val == 0) {
      ++fences_;
      // Only eight high address bits are used, giving a 40-bit address. Earlier pairs must have
      // latched the address and context id.
      write_dw(uint64_t(data1_ & 0xFF) << 32 | data0_, context_id_);
    } else if (val == 2) {
      trap(kSrcDec);
    }
  }
}

void Vcn1Model::run_enc(int i, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint32_t lo = peek(i ? r::vcn1_mmUVD_RB_BASE_LO2 : r::vcn1_mmUVD_RB_BASE_LO);
  const uint32_t hi = peek(i ? r::vcn1_mmUVD_RB_BASE_HI2 : r::vcn1_mmUVD_RB_BASE_HI);
  const uint32_t dw = peek(i ? r::vcn1_mmUVD_RB_SIZE2 : r::vcn1_mmUVD_RB_SIZE);
  const uint64_t base = uint64_t(hi) << 32 | lo;
  // The size counts dwords and must be a power of two for the mask to wrap: 12 & 11 is 8, so 12 is
  // refused.
  if (!base || !dw || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  uint32_t& rp = enc_rptr_[i];
  wptr &= mask;
  auto next = [&] {
    const uint32_t v = read_dw(base + 4ull * rp);
    rp = (rp + 1) & mask;
    return v;
  };
  // The pointers are compared only between packets, so the write pointer must lie on a packet
  // boundary. The guard counts packets, not dwords.
  for (uint32_t guard = 0; rp != wptr && guard < dw; ++guard) {
    switch (next()) {
      case 2: next(); next(); next(); next(); ++enc_ibs_; break;
      case 3: {
        const uint32_t a = next(), b = next(), seq = next();
        ++fences_;
        write_dw(uint64_t(b) << 32 | a, seq);
        break;
      }
      case 4: trap(kSrcEnc0 + i); break;
      // Operands without an effect here must still be consumed, or the next one would be taken for
      // a command.
      case 0xB: next(); next(); break;
      case 0xC: next(); next(); next(); break;
      default: break;   // no-op and end commands
    }
  }
}

void Vcn1Model::run_jpeg(uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint64_t base = uint64_t(peek(r::vcn1_mmUVD_JRBC_RB_BAR_HIGH)) << 32 | peek(r::vcn1_mmUVD_JRBC_RB_BAR_LOW);
  // The size comes from set_jpeg_ring_dwords, 1024 by default, and must match the driver's ring or
  // the wrap falls in the wrong place.
  const uint32_t dw = jpeg_dw_;
  if (!base || dw < 2 || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  for (uint32_t guard = 0; jpeg_rptr_ != wptr && guard < dw; guard += 2) {
    const uint32_t h = read_dw(base + 4ull * jpeg_rptr_);
    const uint32_t v = read_dw(base + 4ull * ((jpeg_rptr_ + 1) & mask));
    jpeg_rptr_ = (jpeg_rptr_ + 2) & mask;
    jpeg_pair(h, v);
  }
}

void Vcn1Model::jpeg_pair(uint32_t h, uint32_t val) {
  const uint32_t type = h >> 28, reg = h & 0x3FFFF;
  if (type == 7) {
    trap(kSrcJpeg);
    return;
  }
  if (type != 0) return;
  if (reg == seg1_ + r::vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE) {
    ext_base_ = val;
  } else if (h == 0) {
    // A write through the external-register window.
    ++window_writes_;
    // The window base is a byte address, hence the division: 4 * (seg1_ + off) reaches register
    // off. An earlier pair must have set it.
    jpeg_reg(ext_base_ / 4, val);
  } else {
    jpeg_reg(reg, val);
  }
}

void Vcn1Model::jpeg_reg(uint32_t dword, uint32_t val) {
  if (dword < seg1_ || dword >= seg1_ + kBlockDwords) return;
  const uint32_t off = dword - seg1_;
  switch (off) {
    case r::vcn1_mmUVD_JPEG_GPCOM_DATA0: j_data0_ = val; break;
    case r::vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_LOW: j_wr_lo_ = val; break;
    case r::vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_HIGH: j_wr_hi_ = val; break;
    case r::vcn1_mmUVD_JRBC_IB_BAR_LOW: j_ib_lo_ = val; break;
    case r::vcn1_mmUVD_JRBC_IB_BAR_HIGH: j_ib_hi_ = val; break;
    case r::vcn1_mmUVD_JPEG_GPCOM_CMD:
      if (val == 8) {
        ++fences_;
        write_dw(uint64_t(j_wr_hi_) << 32 | j_wr_lo_, j_data0_);
      }
      break;
    case r::vcn1_mmUVD_JRBC_IB_SIZE: {
      ++jpeg_ibs_;
      const uint64_t ib = uint64_t(j_ib_hi_) << 32 | j_ib_lo_;
      // The IB is only scanned for pitch writes; fences and traps inside it have no effect.
      for (uint32_t i = 0; i + 1 < val && i < 4096; i += 2) {
        const uint32_t h = read_dw(ib + 4ull * i), v = read_dw(ib + 4ull * (i + 1));
        if (h >> 28 == 0 && (h & 0x3FFFF) == seg1_ + r::vcn1_mmUVD_JPEG_PITCH) poke(r::vcn1_mmUVD_JPEG_PITCH, v);
      }
      break;
    }
    case r::vcn1_mmUVD_JPEG_PITCH: poke(off, val); break;
    default: break;
  }
}

}  // namespace sim
