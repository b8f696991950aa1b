/*
 * Emulates the codec by hooking register and doorbell writes: the constructor installs the
 * callbacks, and all work happens synchronously inside the write that triggers it. A moved write
 * pointer enters one of the three ring loops, which fetch packets from GPU memory and turn them
 * into register pokes, fences, traps and counters. Ring bases and sizes are read afresh on each
 * run, so they must be programmed before the write pointer moves. The callbacks hold this object's
 * address, so it has to stay in place while they are installed.
 */
#include "sim/gpu/engines/vcn_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/ih_writer.h"

namespace sim {

namespace r = orv::regs;

namespace {
constexpr uint32_t kVcn2Client = 16;
constexpr uint32_t kVcn2SrcDec = 124, kVcn2SrcEnc0 = 119, kVcn2SrcJpeg = 153;
}  // namespace

// The segment bases must be found before the first hook, because addr() builds each register's
// byte offset from them. Without a matching row both stay 0.
VcnModel::VcnModel(Gpu& gpu, uint32_t dec_doorbell, bool vf) : gpu_(gpu) {
  for (const RegBaseRow& row : gpu.profile().reg_base)
    if (row.ip == orv::UVD_HWIP && row.instance == 0 && row.segments.size() >= 2) {
      seg0_ = row.segments[0];
      seg1_ = row.segments[1];
    }
  RegisterFile& regs = gpu.regs();
  // Power-gating state machine (VCN tiles and the JPEG power field).
  regs.on_write(addr(1, r::vcn2_mmUVD_PGFSM_CONFIG), [this](uint32_t, uint32_t v, uint32_t) {
    if (fault_.pgfsm_stuck) return;
    uint32_t st = peek(1, r::vcn2_mmUVD_PGFSM_STATUS);
    // Each two-bit request field maps to a two-bit status field: 1 gives 0 and 2 gives 2. So
    // 0xAAAA5, with 1 in the two lowest fields, ends as 0xAAAA0. Only these three whole words are
    // recognised here.
    if (v == 0xAAAAA) st = 0xAAAAA;
    else if (v == 0xAAAA5) st = 0xAAAA0;
    else if (v == 0x55555) st = 0;
    // Bits 22-23 form a field of their own under the same mapping: 1 clears it, 2 sets it to 2,
    // while 0 and 3 have no effect here.
    if ((v & 0xC00000) == 0x400000) st &= ~0xC00000u;
    if ((v & 0xC00000) == 0x800000) st = (st & ~0xC00000u) | 0x800000;
    poke(1, r::vcn2_mmUVD_PGFSM_STATUS, st);
  });
  // The VCPU runs once released from reset with its clock on.
  regs.on_write(addr(1, r::vcn2_mmUVD_SOFT_RESET), [this](uint32_t, uint32_t v, uint32_t) {
    // The clock bit is sampled only when the reset register is written, so the clock has to be on
    // before reset is released.
    const bool clock = peek(1, r::vcn2_mmUVD_VCPU_CNTL) & 0x200;
    uint32_t st = peek(1, r::vcn2_mmUVD_STATUS);
    if (!(v & 8) && clock && !fault_.vcpu_dead) st |= 2;
    if (v & 8) st &= ~2u;
    poke(1, r::vcn2_mmUVD_STATUS, st);
  });
  // The memory interface is always idle.
  regs.on_read(addr(1, r::vcn2_mmUVD_LMI_STATUS), [](uint32_t, uint32_t) { return 0xFu | 0x240u; });
  // Power status in DPG mode: 1 while running unpaused, 2 once paused.
  regs.on_read(addr(1, r::vcn2_mmUVD_POWER_STATUS), [this](uint32_t, uint32_t stored) {
    if (!(stored & 4)) return stored;
    // The low two bits are computed at read time and never stored: a stored 4 reads as 5, or as 6
    // while the pause acknowledge bit is set.
    return (stored & ~3u) | ((peek(1, r::vcn2_mmUVD_DPG_PAUSE) & 8) ? 2u : 1u);
  });
  regs.on_write(addr(1, r::vcn2_mmUVD_DPG_PAUSE), [this](uint32_t, uint32_t v, uint32_t) {
    // The acknowledge bit 8 follows request bit 4 within the same write: writing 4 stores 12, and
    // writing 8 alone stores 0.
    poke(1, r::vcn2_mmUVD_DPG_PAUSE, (v & 4) ? v | 8 : v & ~8u);
  });
  // Decode ring.
  regs.on_write(addr(1, r::vcn2_mmUVD_RBC_RB_RPTR), [this](uint32_t, uint32_t v, uint32_t) { dec_rptr_ = v; });
  // Reads return the model's own position, not the stored register, so progress shows as soon as
  // packets are consumed.
  regs.on_read(addr(1, r::vcn2_mmUVD_RBC_RB_RPTR), [this](uint32_t, uint32_t) { return dec_rptr_; });
  regs.on_write(addr(1, r::vcn2_mmUVD_RBC_RB_WPTR), [this](uint32_t, uint32_t v, uint32_t) { run_dec(v); });
  // A doorbell moves the ring's write-pointer register too.
  gpu.doorbells().on_write(4 * dec_doorbell, [this](uint32_t, uint32_t v, uint32_t) {
    poke(1, r::vcn2_mmUVD_RBC_RB_WPTR, v);
    run_dec(v);
  });
  // Encode rings.
  const uint32_t rp[2] = {r::vcn2_mmUVD_RB_RPTR, r::vcn2_mmUVD_RB_RPTR2};
  const uint32_t wp[2] = {r::vcn2_mmUVD_RB_WPTR, r::vcn2_mmUVD_RB_WPTR2};
  for (int i = 0; i < 2; ++i) {
    regs.on_write(addr(1, rp[i]), [this, i](uint32_t, uint32_t v, uint32_t) { enc_rptr_[i] = v; });
    regs.on_read(addr(1, rp[i]), [this, i](uint32_t, uint32_t) { return enc_rptr_[i]; });
    regs.on_write(addr(1, wp[i]), [this, i](uint32_t, uint32_t v, uint32_t) { run_enc(i, v); });
    gpu.doorbells().on_write(4 * (dec_doorbell + (vf ? 1 : 2) + i),
                             [this, i, wp](uint32_t, uint32_t v, uint32_t) {
                               // wp is captured by copy because the array is local to the
                               // constructor and the callback runs after it has returned.
                               poke(1, wp[i], v);
                               run_enc(i, v);
                             });
  }
  // JPEG ring.
  regs.on_write(addr(0, r::jpeg2_mmUVD_JRBC_RB_RPTR), [this](uint32_t, uint32_t v, uint32_t) { jpeg_rptr_ = v; });
  regs.on_read(addr(0, r::jpeg2_mmUVD_JRBC_RB_RPTR), [this](uint32_t, uint32_t) { return jpeg_rptr_; });
  regs.on_write(addr(0, r::jpeg2_mmUVD_JRBC_RB_WPTR), [this](uint32_t, uint32_t v, uint32_t) { run_jpeg(v); });
  gpu.doorbells().on_write(4 * (dec_doorbell + 1), [this](uint32_t, uint32_t v, uint32_t) {
    poke(0, r::jpeg2_mmUVD_JRBC_RB_WPTR, v);
    run_jpeg(v);
  });
  // The JPEG ring is idle (job done) unless a test says otherwise.
  regs.set_reset(addr(0, r::jpeg2_mmUVD_JRBC_STATUS), 1);
  // The multimedia scheduler's mailbox.
  regs.on_write(addr(0, r::vcn2_mmMMSCH_VF_MAILBOX_HOST), [this](uint32_t, uint32_t v, uint32_t) {
    // Only this exact word counts as a start. The response is in place before the write returns,
    // so the first poll finds it.
    if (v != 0x10000001 || fault_.mmsch_silent) return;
    ++mmsch_starts_;
    poke(0, r::vcn2_mmMMSCH_VF_MAILBOX_RESP, fault_.mmsch_answer);
  });
}

// An address that does not resolve yields 0, as gpu_read clears the buffer on failure.
uint32_t VcnModel::read_dw(uint64_t a) const {
  uint32_t v = 0;
  gpu_.gpu_read(a, &v, 4);
  return v;
}

void VcnModel::write_dw(uint64_t a, uint32_t v) { gpu_.gpu_write(a, &v, 4); }

void VcnModel::trap(uint32_t src) {
  // Counted even without an interrupt writer, so the count tells what the rings asked for, not
  // what was delivered.
  ++traps_;
  IhWriter::Vector vec;
  vec.client = kVcn2Client;
  vec.source = src;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

void VcnModel::run_dec(uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint64_t base = uint64_t(peek(1, r::vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH)) << 32 |
                        peek(1, r::vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW);
  // The low five bits are the log2 of the ring size in bytes: 12 gives 4096 bytes, 1024 dwords and
  // a mask of 0x3FF.
  const uint32_t dw = (1u << (peek(1, r::vcn2_mmUVD_RBC_RB_CNTL) & 0x1F)) / 4;
  if (!base || dw < 2) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  // Packets are register/value pairs, so the pointer moves by two and could step over an odd write
  // pointer for ever; the guard ends the loop after one lap.
  for (uint32_t guard = 0; dec_rptr_ != wptr && guard < dw; guard += 2) {
    const uint32_t reg = read_dw(base + 4ull * dec_rptr_);
    const uint32_t val = read_dw(base + 4ull * ((dec_rptr_ + 1) & mask));
    dec_rptr_ = (dec_rptr_ + 2) & mask;
    dec_pair(reg, val);
  }
}

// Serves both the ring and its IBs. Operand registers are only latched, so they must come before
// the command or IB size that uses them.
void VcnModel::dec_pair(uint32_t reg, uint32_t val) {
  switch (reg) {
    case r::vcn2_internal_data0: data0_ = val; break;
    case r::vcn2_internal_data1: data1_ = val; break;
    case r::vcn2_internal_context_id: context_id_ = val; break;
    case r::vcn2_internal_ib_vmid: ib_vmid_ = val; break;
    case r::vcn2_internal_ib_bar_low: ib_lo_ = val; break;
    case r::vcn2_internal_ib_bar_high: ib_hi_ = val; break;
    case r::vcn2_internal_scratch9 & 0xFFFF: poke(1, r::vcn2_mmUVD_SCRATCH9, val); break;
    case r::vcn2_internal_ib_size: {
      // An IB started from inside an IB is ignored. This bounds the recursion and keeps last_ib_
      // from being cleared while the loop below still reads it.
      if (in_ib_) break;
      in_ib_ = true;
      const uint64_t ib = uint64_t(ib_hi_) << 32 | ib_lo_;
      last_ib_.clear();
      for (uint32_t i = 0; i < val && i < 4096; ++i) last_ib_.push_back(read_dw(ib + 4ull * i));
      // Runs whole pairs only: a size of 5 copies five dwords but executes two pairs. Both loops
      // stop at 4096 dwords.
      for (uint32_t i = 0; i + 1 < val && i < 4096; i += 2) dec_pair(last_ib_[i], last_ib_[i + 1]);
      in_ib_ = false;
      break;
    }
    case r::vcn2_internal_cmd:
      if (val == 0) {   // a message for the VCPU
        Msg m{uint64_t(data1_) << 32 | data0_, {}};
        gpu_.gpu_read(m.addr, m.words, sizeof(m.words));
        msgs_.push_back(m);
      } else if (val == 0x80000000u) {
        ++fences_;
        // Only the low byte of data1 enters a fence address, making it 40 bits wide, whereas a
        // message address uses all 32 bits.
        write_dw(uint64_t(data1_ & 0xFF) << 32 | data0_, context_id_);
      } else if (val == 0x80000002u) {
        trap(kVcn2SrcDec);
      }
      break;
    default: break;
  }
}

void VcnModel::run_enc(int i, uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint32_t lo = peek(1, i ? r::vcn2_mmUVD_RB_BASE_LO2 : r::vcn2_mmUVD_RB_BASE_LO);
  const uint32_t hi = peek(1, i ? r::vcn2_mmUVD_RB_BASE_HI2 : r::vcn2_mmUVD_RB_BASE_HI);
  const uint32_t dw = peek(1, i ? r::vcn2_mmUVD_RB_SIZE2 : r::vcn2_mmUVD_RB_SIZE);
  const uint64_t base = uint64_t(hi) << 32 | lo;
  // The size register counts dwords here, and it must be a power of two because positions wrap by
  // masking.
  if (!base || !dw || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  uint32_t& rp = enc_rptr_[i];
  wptr &= mask;
  // rp refers to the ring's stored pointer, so each fetch advances it for good. Every command must
  // fetch exactly its operands, or the next operand would be decoded as a command.
  auto next = [&] {
    const uint32_t v = read_dw(base + 4ull * rp);
    rp = (rp + 1) & mask;
    return v;
  };
  for (uint32_t guard = 0; rp != wptr && guard < dw; ++guard) {
    switch (next()) {
      // The IB's address and size are skipped: its contents are never fetched, only counted.
      case 2: next(); next(); next(); next(); ++enc_ibs_; break;
      case 3: {
        // The declarators are evaluated left to right, which gives address low, address high, then
        // the fence value.
        const uint32_t a = next(), b = next(), seq = next();
        ++fences_;
        write_dw(uint64_t(b) << 32 | a, seq);
        break;
      }
      // The second ring uses the next source number: ring 0 raises 119, ring 1 raises 120.
      case 4: trap(kVcn2SrcEnc0 + i); break;
      case 0xB: next(); next(); break;
      case 0xC: next(); next(); next(); break;
      default: break;   // no-op and end commands
    }
  }
}

void VcnModel::run_jpeg(uint32_t wptr) {
  if (fault_.rings_stalled) return;
  const uint64_t base = uint64_t(peek(0, r::jpeg2_mmUVD_JRBC_RB_BAR_HIGH)) << 32 | peek(0, r::jpeg2_mmUVD_JRBC_RB_BAR_LOW);
  const uint32_t dw = peek(0, r::jpeg2_mmUVD_JRBC_RB_SIZE);
  if (!base || dw < 2 || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1;
  wptr &= mask;
  for (uint32_t guard = 0; jpeg_rptr_ != wptr && guard < dw; guard += 2) {
    const uint32_t hdr = read_dw(base + 4ull * jpeg_rptr_);
    const uint32_t val = read_dw(base + 4ull * ((jpeg_rptr_ + 1) & mask));
    jpeg_rptr_ = (jpeg_rptr_ + 2) & mask;
    jpeg_pair(hdr, val);
  }
}

void VcnModel::jpeg_pair(uint32_t hdr, uint32_t val) {
  // The top four bits of the header are the packet type and the low 18 the register, so 0x70000000
  // is type 7 and traps whatever its value.
  const uint32_t type = hdr >> 28, reg = hdr & 0x3FFFF;
  if (type == 7) {
    trap(kVcn2SrcJpeg);
    return;
  }
  if (type != 0) return;
  switch (reg) {
    case r::jpeg2_internal_JPEG_PITCH:
      if (!fault_.pitch_lost) poke(0, r::jpeg2_mmUVD_JPEG_PITCH, val);
      break;
    case r::jpeg2_internal_GPCOM_DATA0: j_data0_ = val; break;
    case r::jpeg2_internal_JRBC_RB_MEM_WR_BAR_LOW: j_wr_lo_ = val; break;
    case r::jpeg2_internal_JRBC_RB_MEM_WR_BAR_HIGH: j_wr_hi_ = val; break;
    case r::jpeg2_internal_GPCOM_CMD:
      if (val == 8) {
        ++fences_;
        // Address and value come from earlier register writes, which stay latched between packets.
        write_dw(uint64_t(j_wr_hi_) << 32 | j_wr_lo_, j_data0_);
      }
      break;
    case r::jpeg2_internal_JRBC_IB_BAR_LOW: j_ib_lo_ = val; break;
    case r::jpeg2_internal_JRBC_IB_BAR_HIGH: j_ib_hi_ = val; break;
    case r::jpeg2_internal_JRBC_IB_SIZE: {
      ++jpeg_ibs_;
      const uint64_t ib = uint64_t(j_ib_hi_) << 32 | j_ib_lo_;
      // IB packets do not go through jpeg_pair: only pitch writes take effect, so a fence or trap
      // inside an IB does nothing.
      for (uint32_t i = 0; i + 1 < val && i < 4096; i += 2) {
        const uint32_t h = read_dw(ib + 4ull * i), v = read_dw(ib + 4ull * (i + 1));
        if (h >> 28 == 0 && (h & 0x3FFFF) == r::jpeg2_internal_JPEG_PITCH && !fault_.pitch_lost) poke(0, r::jpeg2_mmUVD_JPEG_PITCH, v);
      }
      break;
    }
    default: break;
  }
}

}  // namespace sim
