#include "sim/gpu/engines/uvd_model.h"

#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/uvd_firmware.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/machine.h"

namespace sim {

namespace u = orv::regs::uvd;

namespace {
constexpr uint32_t kSrcDec = 124, kSrcEnc0 = 119;
constexpr uint32_t kWindowDwords = 0x800;
constexpr uint32_t kRbNoFetch = 1u << 16;
constexpr uint64_t kMs = 1000000;
// The SI validation: busy at once, done (with its verdict) after 15 ms, no
// longer busy after 25 ms.
constexpr uint64_t kDoneNs = 15 * kMs, kIdleNs = 25 * kMs;
constexpr uint32_t kFwBusy = 1u << 0, kFwDone = 1u << 8, kFwPass = 1u << 16, kFwValidated = 1u << 16;

uint64_t now_ns() {
  Machine* m = Machine::current();
  return m ? m->now_ns() : 0;
}
uint64_t lohi(uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; }
}  // namespace

UvdModel::UvdModel(Gpu& gpu, Gen gen, uint32_t instances, uint32_t harvested) : gpu_(gpu), gen_(gen) {
  n_ = gen == Gen::V7_0 ? (instances > kMaxInst ? kMaxInst : instances) : 1;
  for (uint32_t i = 0; i < n_; ++i) {
    in_[i].base = u::LEGACY_BASE;
    if (gen == Gen::V7_0) {
      in_[i].base = 0;
      for (const RegBaseRow& row : gpu.profile().reg_base)
        if (row.ip == orv::UVD_HWIP && row.instance == i && row.segments.size() >= 2) in_[i].base = row.segments[1];
    }
    // The VCPU is held in reset until the driver releases it.
    poke(in_[i], u::SOFT_RESET, 8);
    if (gen == Gen::V7_0) poke(in_[i], u::PG0_HARVESTING, (harvested >> i & 1) ? 2 : 0);
    hook(i);
  }
  if (gen != Gen::V7_0) {
    // The block's system-bus reset holds the VCPU too; the SoC may watch the
    // register as well.
    RegisterFile& regs = gpu.regs();
    const uint32_t at = 4 * u::mmSRBM_SOFT_RESET;
    RegisterFile::WriteHook before = regs.write_hook(at);
    regs.on_write(at, [this, before](uint32_t off, uint32_t v, uint32_t old) {
      if (before) before(off, v, old);
      update_vcpu(0);
    });
  }
}

void UvdModel::hook(uint32_t i) {
  RegisterFile& regs = gpu_.regs();
  Inst& in = in_[i];
  regs.on_write(addr(in, u::SOFT_RESET), [this, i](uint32_t, uint32_t, uint32_t) { update_vcpu(i); });
  regs.on_write(addr(in, u::VCPU_CNTL), [this, i](uint32_t, uint32_t, uint32_t) { update_vcpu(i); });
  // Bit 1 is the VCPU's own: a write keeps it.
  regs.on_write(addr(in, u::STATUS), [this, i](uint32_t, uint32_t v, uint32_t) {
    poke(in_[i], u::STATUS, (v & ~2u) | (in_[i].running ? 2u : 0u));
  });
  // The memory interface is always idle: every request completes at once.
  regs.on_read(addr(in, u::LMI_STATUS), [](uint32_t, uint32_t) { return 0xFu | 0x240u; });
  regs.on_write(addr(in, u::RBC_RB_RPTR), [this, i](uint32_t, uint32_t v, uint32_t) { in_[i].dec_rptr = v; });
  regs.on_read(addr(in, u::RBC_RB_RPTR), [this, i](uint32_t, uint32_t) { return in_[i].dec_rptr; });
  regs.on_write(addr(in, u::RBC_RB_WPTR), [this, i](uint32_t, uint32_t v, uint32_t) {
    in_[i].dec_wptr = v;
    run_dec(i);
  });
  regs.on_write(addr(in, u::RBC_RB_CNTL), [this, i](uint32_t, uint32_t, uint32_t) { run_dec(i); });
  if (legacy32()) {
    // Bit 31 enables the write; bits 19..16 name the clients that take bits
    // 7..0 as their address bits 39..32: bit 17 the ring and IB fetch, bit
    // 19 the VCPU's cache windows (bits 16 and 18 have no client here).
    regs.on_write(addr(in, u::LMI_EXT40_ADDR), [this, i](uint32_t, uint32_t v, uint32_t) {
      if (!(v & 0x80000000u)) return;
      if (v & (1u << 17)) in_[i].ext_ring = v & 0xFF;
      if (v & (1u << 19)) in_[i].ext_vcpu = v & 0xFF;
    });
  }
  if (gen_ == Gen::V3_1) {
    regs.on_write(addr(in, u::FW_START), [this, i](uint32_t, uint32_t v, uint32_t) {
      Inst& s = in_[i];
      ++validations_;
      s.key_at_ns = now_ns() + 1;
      s.key_ok = v == fixtures::kUvdModelKey && image_ok(s);
    });
    regs.on_read(addr(in, u::FW_START), [this, i](uint32_t, uint32_t stored) {
      return stored | (validated(in_[i]) ? kFwValidated : 0u);
    });
    regs.on_read(addr(in, u::FW_STATUS), [this, i](uint32_t, uint32_t) { return fw_status(in_[i]); });
  }
  if (has_enc()) {
    const uint32_t rp[2] = {u::RB_RPTR, u::RB_RPTR2}, wp[2] = {u::RB_WPTR, u::RB_WPTR2};
    for (int r = 0; r < 2; ++r) {
      regs.on_write(addr(in, rp[r]), [this, i, r](uint32_t, uint32_t v, uint32_t) { in_[i].enc_rptr[r] = v; });
      regs.on_read(addr(in, rp[r]), [this, i, r](uint32_t, uint32_t) { return in_[i].enc_rptr[r]; });
      regs.on_write(addr(in, wp[r]), [this, i, r](uint32_t, uint32_t v, uint32_t) {
        in_[i].enc_wptr[r] = v;
        run_enc(i, r);
      });
    }
  }
}

uint32_t UvdModel::read_dw(uint64_t a) const {
  uint32_t v = 0;
  gpu_.gpu_read(a, &v, 4);
  return v;
}

void UvdModel::write_dw(uint64_t a, uint32_t v) { gpu_.gpu_write(a, &v, 4); }

// A read by a job's VMID: through that VMID's tables on the engine's hub
// (the multimedia hub on 7.0); VMID 0 is the GPU's own address space.
bool UvdModel::read_vm(uint32_t vmid, uint64_t a, void* out, uint64_t bytes) const {
  if (!vmid) return gpu_.gpu_read(a, out, bytes);
  VmContexts* vc = gpu_.vm_contexts(gen_ == Gen::V7_0 ? 1 : 0);
  if (!vc) {
    memset(out, 0, bytes);
    return false;
  }
  return vc->read(vmid, a, out, bytes);
}

// Window 0 holds the code from 256 bytes into the loaded image.  Before 5.0
// its offset register is an address (bits 27..0; bits 31..28 from the
// address extension, 39..32 from the 40-bit extension of the VCPU client);
// from 5.0 it is relative to the 64-bit base, and an image placed by the
// security processor starts at the base itself (offset 0).
uint64_t UvdModel::image_addr(const Inst& in) const {
  const uint64_t off0 = uint64_t(peek(in, u::VCPU_CACHE_OFFSET0)) << 3;
  if (legacy32()) {
    const uint64_t a = (off0 & 0x0FFFFFFF) | uint64_t(peek(in, u::LMI_ADDR_EXT) & 0xF) << 28 | uint64_t(in.ext_vcpu) << 32;
    return a - 256;
  }
  const uint64_t bar = lohi(peek(in, u::LMI_VCPU_CACHE_64BIT_BAR_LOW), peek(in, u::LMI_VCPU_CACHE_64BIT_BAR_HIGH));
  return off0 >= 256 ? bar + off0 - 256 : bar + off0;
}

bool UvdModel::image_ok(const Inst& in) const {
  constexpr size_t n = sizeof(fixtures::kUvdModelTag) - 1;
  char tag[n] = {};
  return gpu_.gpu_read(image_addr(in), tag, n) && memcmp(tag, fixtures::kUvdModelTag, n) == 0;
}

bool UvdModel::validated(const Inst& in) const {
  return in.key_at_ns && in.key_ok && !fault_.validation_stuck && now_ns() >= in.key_at_ns + kIdleNs;
}

uint32_t UvdModel::fw_status(const Inst& in) const {
  if (!in.key_at_ns) return 0;
  const uint64_t t = now_ns() - in.key_at_ns;
  if (fault_.validation_stuck || t < kDoneNs) return kFwBusy;
  const uint32_t verdict = kFwDone | (in.key_ok ? kFwPass : 0u);
  return t < kIdleNs ? verdict | kFwBusy : verdict;
}

void UvdModel::update_vcpu(uint32_t i) {
  Inst& in = in_[i];
  const bool released = !(peek(in, u::SOFT_RESET) & 8);
  const bool clock = peek(in, u::VCPU_CNTL) & 0x200;
  const bool bus_ok = gen_ == Gen::V7_0 || !(gpu_.regs().peek(4 * u::mmSRBM_SOFT_RESET) & u::SRBM_SOFT_RESET_UVD);
  const bool run = released && clock && bus_ok && !fault_.vcpu_dead && image_ok(in) &&
                   (gen_ != Gen::V3_1 || validated(in));
  if (run && !in.running) ++boots_;
  in.running = run;
  const uint32_t st = peek(in, u::STATUS);
  poke(in, u::STATUS, run ? st | 2 : st & ~2u);
}

void UvdModel::trap(uint32_t i, uint32_t src) {
  ++traps_;
  IhWriter::Vector vec;
  vec.client = gen_ == Gen::V7_0 ? (i ? 14u : 16u) : 0u;
  vec.source = src;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

bool UvdModel::fetching(const Inst& in) const { return in.running && !(peek(in, u::RBC_RB_CNTL) & kRbNoFetch); }

void UvdModel::run_dec(uint32_t i) {
  Inst& in = in_[i];
  if (fault_.rings_stalled || !fetching(in)) return;
  const uint64_t base = legacy32() ? lohi(peek(in, u::RBC_RB_BASE), in.ext_ring)
                                   : lohi(peek(in, u::LMI_RBC_RB_64BIT_BAR_LOW), peek(in, u::LMI_RBC_RB_64BIT_BAR_HIGH));
  const uint32_t dw = (1u << (peek(in, u::RBC_RB_CNTL) & 0x1F)) / 4;
  if (!base || dw < 2) return;
  const uint32_t mask = dw - 1, wptr = in.dec_wptr & mask;
  in.dec_rptr &= mask;
  for (uint32_t guard = 0; in.dec_rptr != wptr && guard < dw; guard += 2) {
    const uint32_t h = read_dw(base + 4ull * in.dec_rptr);
    const uint32_t v = read_dw(base + 4ull * ((in.dec_rptr + 1) & mask));
    if (!dec_pair(i, h, v)) return;   // a wait not met: the engine stays on it
    in.dec_rptr = (in.dec_rptr + 2) & mask;
  }
}

// One register-write pair of the decode ring or an IB: a type-0 header
// (bits 31..30 type, 29..16 count 0, 15..0 the register's dword offset)
// and the value.  False when a wait command is not met.
bool UvdModel::dec_pair(uint32_t i, uint32_t h, uint32_t val) {
  Inst& in = in_[i];
  if (h >> 16) return true;   // not a single-register write
  const uint32_t off = (h - (in.base & 0xFFFF)) & 0xFFFF;
  if (off >= kWindowDwords) return true;
  switch (off) {
    case u::GPCOM_VCPU_DATA0: in.data0 = val; break;
    case u::GPCOM_VCPU_DATA1: in.data1 = val; break;
    case u::LMI_RBC_IB_64BIT_BAR_LOW: in.ib_lo = val; break;
    case u::LMI_RBC_IB_64BIT_BAR_HIGH: in.ib_hi = val; break;
    case u::RBC_IB_BASE:   // = LMI_RBC_IB_VMID from 5.0 on
      if (legacy32()) {
        in.ib_lo = val;
        in.ib_hi = in.ext_ring;
      } else {
        in.vmid = val;
      }
      break;
    case u::RBC_IB_SIZE: {
      if (in.in_ib) break;
      // The IB and what it names are read through the job's VMID.
      const uint64_t ib = lohi(in.ib_lo, in.ib_hi);
      const uint32_t n = val < 4096 ? val : 4096;
      last_ib_.assign(n, 0);
      (void)read_vm(in.vmid, ib, last_ib_.data(), 4ull * n);
      in.in_ib = true;
      for (uint32_t k = 0; k + 1 < last_ib_.size(); k += 2) (void)dec_pair(i, last_ib_[k], last_ib_[k + 1]);
      in.in_ib = false;
      break;
    }
    case u::GPCOM_VCPU_CMD:
      switch (val) {
        case 0:
          if (in.in_ib) {
            // A message: the VCPU reads it from the address the data words give.
            Msg m{i, lohi(in.data0, in.data1), in.vmid, {}};
            (void)read_vm(in.vmid, m.addr, m.words, sizeof(m.words));
            msgs_.push_back(m);
          } else {
            // A fence: the context id to the 40-bit address.
            ++fences_;
            write_dw(lohi(in.data0, in.data1 & 0xFF), peek(in, u::CONTEXT_ID));
          }
          break;
        case 2: trap(i, kSrcDec); break;
        case 8: gpu_.regs().mmio_write(in.data0 & ~3u, 4, in.data1); break;   // register write (byte address)
        case 0xC: {   // register wait: (register & mask) == value
          // 6.x waits so for the VM invalidation its ring requested (mask:
          // the VMIDs); the model's memory controller completes an
          // invalidation when it is requested, so that wait is met.
          if (gen_ == Gen::V6) {
            ++invalidation_waits_;
            break;
          }
          const uint32_t mask = peek(in, u::GPCOM_VCPU_MASK);
          const uint32_t v = static_cast<uint32_t>(gpu_.regs().mmio_read(in.data0 & ~3u, 4));
          if ((v & mask) != (in.data1 & mask)) {
            ++unmet_waits_;
            return false;
          }
          break;
        }
        case 0xE: {   // memory wait: (dword & scratch 8) >= scratch 9
          const uint32_t v = read_dw(lohi(in.data0, in.data1)) & peek(in, u::GP_SCRATCH8);
          if (v < peek(in, u::GP_SCRATCH9)) {
            ++unmet_waits_;
            return false;
          }
          break;
        }
        default: break;
      }
      break;
    default: poke(in, off, val); break;   // the RBC writes the register
  }
  return true;
}

void UvdModel::run_enc(uint32_t i, int r) {
  Inst& in = in_[i];
  if (fault_.rings_stalled || !in.running) return;
  const uint64_t base = r ? lohi(peek(in, u::RB_BASE_LO2), peek(in, u::RB_BASE_HI2))
                          : lohi(peek(in, u::RB_BASE_LO), peek(in, u::RB_BASE_HI));
  const uint32_t dw = peek(in, r ? u::RB_SIZE2 : u::RB_SIZE);
  if (!base || !dw || (dw & (dw - 1))) return;
  const uint32_t mask = dw - 1, wptr = in.enc_wptr[r] & mask;
  uint32_t& rp = in.enc_rptr[r];
  rp &= mask;
  auto next = [&] {
    const uint32_t v = read_dw(base + 4ull * rp);
    rp = (rp + 1) & mask;
    return v;
  };
  for (uint32_t guard = 0; rp != wptr && guard < dw; ++guard) {
    const uint32_t at = rp;
    switch (next()) {
      case 0x0: case 0x1: break;   // no-op, end
      case 0x3: {                  // fence
        const uint32_t lo = next(), hi = next(), seq = next();
        ++fences_;
        write_dw(lohi(lo, hi), seq);
        break;
      }
      case 0x4: trap(i, kSrcEnc0 + r); break;
      case 0x102: {                // IB
        EncIb e{i, uint32_t(r), next(), {}};
        const uint32_t lo = next(), hi = next(), len = next();
        e.words.assign(len < 4096 ? len : 4096, 0);
        (void)read_vm(e.vmid, lohi(lo, hi), e.words.data(), 4ull * e.words.size());
        enc_ibs_.push_back(std::move(e));
        break;
      }
      case 0x106: {                // wait until the dword reaches the value
        const uint32_t lo = next(), hi = next(), seq = next();
        if (read_dw(lohi(lo, hi)) < seq) {
          ++unmet_waits_;
          rp = at;
          return;
        }
        break;
      }
      // A VMID's page-table base and TLB flush: on 6.x the engine writes
      // them to the memory controller's context registers (7.0 flushes
      // through register writes and waits instead).
      case 0x107: {
        const uint32_t vmid = next() & 15, ptb = next();
        if (gen_ == Gen::V6) {
          const uint32_t reg = vmid < 8 ? orv::regs::mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR + vmid
                                        : orv::regs::mmVM_CONTEXT8_PAGE_TABLE_BASE_ADDR + vmid - 8;
          gpu_.regs().mmio_write(4 * reg, 4, ptb);
        }
        break;
      }
      case 0x108: {
        const uint32_t vmid = next() & 15;
        if (gen_ == Gen::V6) gpu_.regs().mmio_write(4 * u::mmVM_INVALIDATE_REQUEST, 4, 1u << vmid);
        break;
      }
      case 0x109: {                        // register write (byte address)
        const uint32_t a = next(), v = next();
        gpu_.regs().mmio_write(a & ~3u, 4, v);
        break;
      }
      case 0x10A: {                        // register wait: (register & mask) == value
        const uint32_t a = next(), mask = next(), v = next();
        if ((static_cast<uint32_t>(gpu_.regs().mmio_read(a & ~3u, 4)) & mask) != (v & mask)) {
          ++unmet_waits_;
          rp = at;
          return;
        }
        break;
      }
      default:   // a command the firmware does not know: the ring stops on it
        rp = at;
        return;
    }
  }
}

}  // namespace sim
