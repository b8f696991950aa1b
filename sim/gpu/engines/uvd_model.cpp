#include "sim/gpu/engines/uvd_model.h"

#include <stdio.h>
#include <string.h>

#include <set>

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
constexpr uint32_t kUvdSrcDec = 124, kUvdSrcEnc0 = 119;
constexpr uint32_t kWindowDwords = 0x800;
constexpr uint32_t kRbNoFetch = 1u << 16;
constexpr uint32_t kLmiStall = 1u << 8;
constexpr uint32_t kVcpuReset = 1u << 3, kVcpuClock = 1u << 9;
constexpr uint32_t kIntVcpu = 1u << 1, kIntSystem = 1u << 2;
// The VCPU's code begins this far into the image the driver copies.
constexpr uint64_t kCodeOffset = 256;
constexpr uint64_t kMs = 1000000;
// The SI validation: busy at once, done (with its verdict) after 15 ms, no
// longer busy after 25 ms.
constexpr uint64_t kDoneNs = 15 * kMs, kIdleNs = 25 * kMs;
constexpr uint32_t kFwBusy = 1u << 0, kFwDone = 1u << 8, kFwPass = 1u << 16, kFwValidated = 1u << 16;

uint64_t uvd_now_ns() {
  Machine* m = Machine::current();
  return m ? m->now_ns() : 0;
}
uint64_t uvd_lohi(uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; }
bool uvd_overlap(uint64_t a, uint64_t an, uint64_t b, uint64_t bn) { return a < b + bn && b < a + an; }
std::string uvd_hex(uint32_t v) {
  char s[16];
  snprintf(s, sizeof s, "0x%X", v);
  return s;
}

// The start of each generation, register by register as the sequence
// programs it (the clock-gating set-up it also does is not the engine's
// business and is left out).  `b` is the instance's register base.
std::vector<StartStep> uvd_start_program(UvdModel::Gen gen, uint32_t b) {
  using G = UvdModel::Gen;
  std::vector<StartStep> s;
  uint8_t g = 0;
  auto step = [&](uint32_t off, uint32_t mask, uint32_t want, const char* what) {
    s.push_back({off == u::mmSRBM_SOFT_RESET ? off : b + off, mask, want, g, what});
  };
  auto any = [&](uint32_t off, const char* what) { step(off, 0, 0, what); };
  auto next = [&] { ++g; };
  auto muxes = [&] {
    step(u::MPC_SET_MUXA0, ~0u, 0x040C2040, "MPC_SET_MUXA0 = 0x40C2040");
    step(u::MPC_SET_MUXA1, ~0u, 0, "MPC_SET_MUXA1 = 0");
    step(u::MPC_SET_MUXB0, ~0u, 0x040C2040, "MPC_SET_MUXB0 = 0x40C2040");
    step(u::MPC_SET_MUXB1, ~0u, 0, "MPC_SET_MUXB1 = 0");
    step(u::MPC_SET_ALU, ~0u, 0, "MPC_SET_ALU = 0");
    step(u::MPC_SET_MUX, ~0u, 0x88, "MPC_SET_MUX = 0x88");
  };
  auto sizes = [&] {
    any(u::VCPU_CACHE_OFFSET0, "VCPU_CACHE_OFFSET0");
    any(u::VCPU_CACHE_SIZE0, "VCPU_CACHE_SIZE0");
    any(u::VCPU_CACHE_OFFSET1, "VCPU_CACHE_OFFSET1");
    any(u::VCPU_CACHE_SIZE1, "VCPU_CACHE_SIZE1");
    any(u::VCPU_CACHE_OFFSET2, "VCPU_CACHE_OFFSET2");
    any(u::VCPU_CACHE_SIZE2, "VCPU_CACHE_SIZE2");
    any(u::UDEC_ADDR_CONFIG, "UDEC_ADDR_CONFIG");
    any(u::UDEC_DB_ADDR_CONFIG, "UDEC_DB_ADDR_CONFIG");
    any(u::UDEC_DBW_ADDR_CONFIG, "UDEC_DBW_ADDR_CONFIG");
  };
  if (gen == G::V3_1 || gen == G::V4_2) {
    step(u::STATUS, 4, 4, "STATUS bit 2 set");
    next();
    step(u::mmSRBM_SOFT_RESET, u::SRBM_SOFT_RESET_UVD, 0, "SRBM_SOFT_RESET UVD bit clear");
    next();
    step(u::VCPU_CNTL, kVcpuClock, kVcpuClock, "VCPU_CNTL = 0x200");
    step(u::MASTINT_EN, kIntVcpu, 0, "MASTINT_EN bit 1 clear");
    next();
    step(u::LMI_SWAP_CNTL, ~0u, 0, "LMI_SWAP_CNTL = 0");
    step(u::MP_SWAP_CNTL, ~0u, 0, "MP_SWAP_CNTL = 0");
    next();
    if (gen == G::V3_1) step(u::LMI_CTRL, ~0u, 0x302340, "LMI_CTRL = 0x302340");
    else step(u::LMI_CTRL, ~0u, 0x203108, "LMI_CTRL = 0x203108");
    next();
    step(u::MPC_CNTL, 1u << 4, 1u << 4, "MPC_CNTL bit 4 set");
    muxes();
    next();
    // 3.1's hardware init programs the windows before the validation.
    if (gen == G::V4_2) {
      sizes();
      any(u::LMI_ADDR_EXT, "LMI_ADDR_EXT");
      step(u::LMI_EXT40_ADDR, 0x80080000, 0x80080000, "LMI_EXT40_ADDR of the VCPU");
      next();
    }
    step(u::LMI_CTRL2, kLmiStall, 0, "LMI_CTRL2 bit 8 clear");
    next();
    step(u::SOFT_RESET, 1u << 2, 0, "SOFT_RESET bit 2 clear");
    next();
    step(u::SOFT_RESET, 1u << 13, 0, "SOFT_RESET bit 13 clear");
    next();
    step(u::SOFT_RESET, kVcpuReset, 0, "SOFT_RESET bit 3 clear");
    return s;
  }
  step(u::POWER_STATUS, 4, 0, "POWER_STATUS bit 2 clear");
  next();
  any(u::LMI_VCPU_CACHE_64BIT_BAR_LOW, "LMI_VCPU_CACHE_64BIT_BAR_LOW");
  any(u::LMI_VCPU_CACHE_64BIT_BAR_HIGH, "LMI_VCPU_CACHE_64BIT_BAR_HIGH");
  if (gen == G::V7_0) {
    any(u::LMI_VCPU_CACHE1_64BIT_BAR_LOW, "LMI_VCPU_CACHE1_64BIT_BAR_LOW");
    any(u::LMI_VCPU_CACHE1_64BIT_BAR_HIGH, "LMI_VCPU_CACHE1_64BIT_BAR_HIGH");
    any(u::LMI_VCPU_CACHE2_64BIT_BAR_LOW, "LMI_VCPU_CACHE2_64BIT_BAR_LOW");
    any(u::LMI_VCPU_CACHE2_64BIT_BAR_HIGH, "LMI_VCPU_CACHE2_64BIT_BAR_HIGH");
  }
  sizes();
  if (gen != G::V5_0) any(u::GP_SCRATCH4, "GP_SCRATCH4");
  next();
  if (gen == G::V7_0) step(u::CGC_CTRL, 1, 0, "CGC_CTRL bit 0 clear");
  step(u::MASTINT_EN, kIntVcpu, 0, "MASTINT_EN bit 1 clear");
  if (gen != G::V7_0) next();
  step(u::LMI_CTRL2, kLmiStall, kLmiStall, "LMI_CTRL2 bit 8 set");
  next();
  step(u::SOFT_RESET, ~0u, 0x20EF, "SOFT_RESET = 0x20EF");
  next();
  if (gen != G::V7_0) {
    step(u::mmSRBM_SOFT_RESET, u::SRBM_SOFT_RESET_UVD, 0, "SRBM_SOFT_RESET UVD bit clear");
    next();
  }
  step(u::LMI_CTRL, ~0u, 0x302340, "LMI_CTRL = 0x302340");
  step(u::LMI_SWAP_CNTL, ~0u, 0, "LMI_SWAP_CNTL = 0");
  step(u::MP_SWAP_CNTL, ~0u, 0, "MP_SWAP_CNTL = 0");
  if (gen != G::V7_0) next();
  muxes();
  next();
  step(u::SOFT_RESET, ~0u, kVcpuReset, "SOFT_RESET = 8");
  next();
  step(u::VCPU_CNTL, ~0u, kVcpuClock, "VCPU_CNTL = 0x200");
  next();
  step(u::LMI_CTRL2, kLmiStall, 0, "LMI_CTRL2 bit 8 clear");
  next();
  step(u::SOFT_RESET, ~0u, 0, "SOFT_RESET = 0");
  return s;
}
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
    in_[i].judge = StartJudge(uvd_start_program(gen, in_[i].base));
    // The VCPU is held in reset until the driver releases it.
    poke(in_[i], u::SOFT_RESET, kVcpuReset);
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
      in_[0].judge.wrote(u::mmSRBM_SOFT_RESET, v);
      update_vcpu(0);
    });
  }
}

void UvdModel::hook(uint32_t i) {
  RegisterFile& regs = gpu_.regs();
  Inst& in = in_[i];
  // Every register the model acts on or the start's order names.
  std::set<uint32_t> offs = {u::SOFT_RESET, u::VCPU_CNTL, u::STATUS, u::LMI_CTRL2, u::RBC_RB_RPTR, u::RBC_RB_WPTR,
                             u::RBC_RB_CNTL};
  if (legacy32()) offs.insert({u::LMI_EXT40_ADDR, u::RBC_RB_BASE});
  else offs.insert({u::LMI_RBC_RB_64BIT_BAR_LOW, u::LMI_RBC_RB_64BIT_BAR_HIGH});
  if (gen_ == Gen::V3_1) offs.insert(u::FW_START);
  if (has_enc()) offs.insert({u::RB_RPTR, u::RB_RPTR2, u::RB_WPTR, u::RB_WPTR2});
  for (const StartStep& s : uvd_start_program(gen_, in.base))
    if (s.reg != u::mmSRBM_SOFT_RESET) offs.insert(s.reg - in.base);
  for (uint32_t off : offs) {
    regs.on_write(addr(in, off), [this, i, off](uint32_t, uint32_t v, uint32_t old) { written(i, off, v, old); });
  }
  // The memory interface completes every request at once: idle, and its
  // stall done once stalled.
  regs.on_read(addr(in, u::LMI_STATUS), [this, i](uint32_t, uint32_t) {
    return 0xFu | (stalled(in_[i]) ? 0x240u : 0u);
  });
  regs.on_read(addr(in, u::RBC_RB_RPTR), [this, i](uint32_t, uint32_t) { return in_[i].dec_rptr; });
  if (gen_ == Gen::V3_1) {
    regs.on_read(addr(in, u::FW_START), [this, i](uint32_t, uint32_t stored) {
      return stored | (validated(in_[i]) ? kFwValidated : 0u);
    });
    regs.on_read(addr(in, u::FW_STATUS), [this, i](uint32_t, uint32_t) { return fw_status(in_[i]); });
  }
  if (has_enc()) {
    regs.on_read(addr(in, u::RB_RPTR), [this, i](uint32_t, uint32_t) { return in_[i].enc_rptr[0]; });
    regs.on_read(addr(in, u::RB_RPTR2), [this, i](uint32_t, uint32_t) { return in_[i].enc_rptr[1]; });
  }
}

bool UvdModel::stalled(const Inst& in) const { return peek(in, u::LMI_CTRL2) & kLmiStall; }

// A register write of the driver to instance i's window.
void UvdModel::written(uint32_t i, uint32_t off, uint32_t v, uint32_t old) {
  Inst& in = in_[i];
  in.judge.wrote(in.base + off, v);
  switch (off) {
    case u::SOFT_RESET:
      if (in.running && (v & kVcpuReset) && !(old & kVcpuReset) && !stalled(in))
        note(i, "stop: VCPU reset with the memory arbiter not stalled");
      update_vcpu(i);
      break;
    case u::VCPU_CNTL: update_vcpu(i); break;
    case u::LMI_CTRL2:
      update_vcpu(i);
      run_dec(i);
      if (has_enc()) run_enc(i, 0), run_enc(i, 1);
      break;
    case u::STATUS:
      // Bit 1 is the VCPU's own: a write keeps it.
      poke(in, u::STATUS, (v & ~2u) | (in.running ? 2u : 0u));
      break;
    case u::RBC_RB_RPTR:
      if (fetching(in)) halt(i, "read pointer written while the ring fetches");
      in.dec_rptr = v;
      break;
    case u::RBC_RB_BASE:
      if (!legacy32()) break;   // 5.0 and later: no register of the ring
      [[fallthrough]];
    case u::LMI_RBC_RB_64BIT_BAR_LOW:
    case u::LMI_RBC_RB_64BIT_BAR_HIGH:
      if (fetching(in)) halt(i, "ring base written while the ring fetches");
      break;
    case u::RBC_RB_WPTR:
      in.dec_wptr = v;
      run_dec(i);
      break;
    case u::RBC_RB_CNTL:
      if (v & kRbNoFetch) in.dec_halted = false;   // programmed again
      run_dec(i);
      break;
    case u::LMI_EXT40_ADDR:
      // Bit 31 enables the write; bits 19..16 name the clients that take
      // bits 7..0 as their address bits 39..32: bit 17 the ring and IB
      // fetch, bit 19 the VCPU's cache windows (bits 16 and 18 have no
      // client here).
      if (!legacy32() || !(v & 0x80000000u)) break;
      if (v & (1u << 17)) in.ext_ring = v & 0xFF;
      if (v & (1u << 19)) in.ext_vcpu = v & 0xFF;
      break;
    case u::FW_START:
      if (gen_ != Gen::V3_1) break;
      ++validations_;
      in.key_at_ns = uvd_now_ns() + 1;
      in.key_ok = v == fixtures::kUvdModelKey && image_ok(in);
      break;
    case u::RB_RPTR: in.enc_rptr[0] = v; break;
    case u::RB_RPTR2: in.enc_rptr[1] = v; break;
    case u::RB_WPTR:
      in.enc_wptr[0] = v;
      run_enc(i, 0);
      break;
    case u::RB_WPTR2:
      in.enc_wptr[1] = v;
      run_enc(i, 1);
      break;
    default: break;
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

// The three cache windows in GPU memory.  Before 5.0 an offset register is
// an address (bits 27..0 of it in 8-byte units, bits 31..28 from the
// address extension, 39..32 from the 40-bit extension of the VCPU client)
// and a size is in 8-byte units; from 5.0 an offset is relative to the
// 64-bit base (in 8-byte units) and a size in bytes.  7.0 has a base per
// window: a window lies at its base, and the offset registers place the
// windows in the VCPU's own view.
void UvdModel::windows(const Inst& in, Window (&w)[3]) const {
  const uint32_t off[3] = {u::VCPU_CACHE_OFFSET0, u::VCPU_CACHE_OFFSET1, u::VCPU_CACHE_OFFSET2};
  const uint32_t size[3] = {u::VCPU_CACHE_SIZE0, u::VCPU_CACHE_SIZE1, u::VCPU_CACHE_SIZE2};
  const uint64_t bar = uvd_lohi(peek(in, u::LMI_VCPU_CACHE_64BIT_BAR_LOW), peek(in, u::LMI_VCPU_CACHE_64BIT_BAR_HIGH));
  for (int n = 0; n < 3; ++n) {
    const uint64_t o = uint64_t(peek(in, off[n])) << 3;
    if (legacy32()) {
      w[n].at = (o & 0x0FFFFFFF) | uint64_t(peek(in, u::LMI_ADDR_EXT) & 0xF) << 28 | uint64_t(in.ext_vcpu) << 32;
      w[n].bytes = uint64_t(peek(in, size[n])) << 3;
    } else {
      w[n].at = gen_ == Gen::V7_0 ? bar : bar + o;
      w[n].bytes = peek(in, size[n]);
    }
  }
  if (gen_ == Gen::V7_0) {
    w[1].at = uvd_lohi(peek(in, u::LMI_VCPU_CACHE1_64BIT_BAR_LOW), peek(in, u::LMI_VCPU_CACHE1_64BIT_BAR_HIGH));
    w[2].at = uvd_lohi(peek(in, u::LMI_VCPU_CACHE2_64BIT_BAR_LOW), peek(in, u::LMI_VCPU_CACHE2_64BIT_BAR_HIGH));
  }
}

bool UvdModel::tagged(uint64_t at) const {
  constexpr size_t n = sizeof(fixtures::kUvdModelTag) - 1;
  char tag[n] = {};
  return gpu_.gpu_read(at, tag, n) && memcmp(tag, fixtures::kUvdModelTag, n) == 0;
}

// The image the driver copied to its VCPU buffer: before 7.0 window 0
// starts at the image's code, 256 bytes in; on 7.0 window 0 holds the
// whole image and the VCPU sees it 256 bytes (offset 32) into its view,
// where that image's code expects to be.  (Only an image the security
// processor placed would sit at offset 0; its model places no UVD image.)
std::string UvdModel::image_fault(const Inst& in) const {
  Window w[3];
  windows(in, w);
  if (gen_ == Gen::V7_0) {
    if (!tagged(w[0].at)) return "no firmware image at window 0";
    const uint32_t off0 = peek(in, u::VCPU_CACHE_OFFSET0);
    if (off0 != kCodeOffset / 8)
      return "window 0 at offset " + std::to_string(off0) + " in the VCPU's view, where the code of the image the "
             "driver copied is at offset 32";
    return "";
  }
  if (w[0].at < kCodeOffset || !tagged(w[0].at - kCodeOffset)) return "no firmware image 256 bytes before window 0";
  return "";
}

bool UvdModel::image_ok(const Inst& in) const { return image_fault(in).empty(); }

bool UvdModel::validated(const Inst& in) const {
  return in.key_at_ns && in.key_ok && !fault_.validation_stuck && uvd_now_ns() >= in.key_at_ns + kIdleNs;
}

uint32_t UvdModel::fw_status(const Inst& in) const {
  if (!in.key_at_ns) return 0;
  const uint64_t t = uvd_now_ns() - in.key_at_ns;
  if (fault_.validation_stuck || t < kDoneNs) return kFwBusy;
  const uint32_t verdict = kFwDone | (in.key_ok ? kFwPass : 0u);
  return t < kIdleNs ? verdict | kFwBusy : verdict;
}

// Why a VCPU leaving reset does not run ("" when it does).
std::string UvdModel::refusal(uint32_t i) const {
  const Inst& in = in_[i];
  if (stalled(in)) return "the memory arbiter is stalled (LMI_CTRL2 bit 8)";
  const std::string order = in.judge.verdict();
  if (!order.empty()) return order;
  Window w[3];
  windows(in, w);
  for (int n = 0; n < 3; ++n)
    if (!w[n].bytes) return "window " + std::to_string(n) + " has no size";
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (uvd_overlap(w[a].at, w[a].bytes, w[b].at, w[b].bytes))
        return "windows " + std::to_string(a) + " and " + std::to_string(b) + " overlap";
  for (uint32_t j = 0; j < n_; ++j) {
    if (j == i || !in_[j].running) continue;
    Window o[3];
    windows(in_[j], o);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (uvd_overlap(w[a].at, w[a].bytes, o[b].at, o[b].bytes))
          return "window " + std::to_string(a) + " overlaps window " + std::to_string(b) + " of UVD(" +
                 std::to_string(j) + ")";
  }
  const std::string image = image_fault(in);
  if (!image.empty()) return image;
  if (gen_ == Gen::V3_1 && !validated(in)) return "the image is not validated";
  return "";
}

void UvdModel::note(uint32_t i, const std::string& what) { error_ = "UVD(" + std::to_string(i) + ") " + what; }

// The VCPU comes out of reset when reset, clock and bus allow it; it runs
// from then on if the start was as it must be, else it stays down until it
// is put back into reset (the boot's retries do that).
void UvdModel::update_vcpu(uint32_t i) {
  Inst& in = in_[i];
  const bool released = !(peek(in, u::SOFT_RESET) & kVcpuReset);
  const bool clock = peek(in, u::VCPU_CNTL) & kVcpuClock;
  const bool bus_ok = gen_ == Gen::V7_0 || !(gpu_.regs().peek(4 * u::mmSRBM_SOFT_RESET) & u::SRBM_SOFT_RESET_UVD);
  const bool out = released && clock && bus_ok;
  if (!out) {
    // Stopped: the next start is judged on its own.
    if (in.running) in.judge.forget();
    in.running = false;
  } else if (!in.out_of_reset && !fault_.vcpu_dead) {
    const std::string why = refusal(i);
    if (why.empty()) {
      ++boots_;
      in.running = true;
      in.judge.accept();
    } else {
      note(i, "start refused: " + why);
    }
  }
  in.out_of_reset = out;
  const uint32_t st = peek(in, u::STATUS);
  poke(in, u::STATUS, in.running ? st | 2 : st & ~2u);
  if (in.running) run_dec(i);
}

void UvdModel::trap(uint32_t i, uint32_t src) {
  // The VCPU's interrupt reaches the system only with both enables on.
  if ((peek(in_[i], u::MASTINT_EN) & (kIntVcpu | kIntSystem)) != (kIntVcpu | kIntSystem)) return;
  ++traps_;
  IhWriter::Vector vec;
  vec.client = gen_ == Gen::V7_0 ? (i ? 14u : 16u) : 0u;
  vec.source = src;
  if (IhWriter* ih = gpu_.ih_writer()) ih->raise(vec);
}

bool UvdModel::fetching(const Inst& in) const {
  return in.running && !in.dec_halted && !stalled(in) && !(peek(in, u::RBC_RB_CNTL) & kRbNoFetch);
}

void UvdModel::halt(uint32_t i, const std::string& why) {
  in_[i].dec_halted = true;
  note(i, "decode ring: " + why);
}

void UvdModel::run_dec(uint32_t i) {
  Inst& in = in_[i];
  if (fault_.rings_stalled || !fetching(in)) return;
  const uint64_t base = legacy32() ? uvd_lohi(peek(in, u::RBC_RB_BASE), in.ext_ring)
                                   : uvd_lohi(peek(in, u::LMI_RBC_RB_64BIT_BAR_LOW), peek(in, u::LMI_RBC_RB_64BIT_BAR_HIGH));
  const uint32_t dw = (1u << (peek(in, u::RBC_RB_CNTL) & 0x1F)) / 4;
  if (!base || dw < 2) return;
  const uint32_t mask = dw - 1, wptr = in.dec_wptr & mask;
  in.dec_rptr &= mask;
  // The written part of the ring, from the read pointer on, in one piece.
  const uint32_t avail = (wptr - in.dec_rptr) & mask;
  std::vector<uint32_t> words(avail);
  for (uint32_t k = 0; k < avail; ++k) words[k] = read_dw(base + 4ull * ((in.dec_rptr + k) & mask));
  uint32_t done = 0;
  (void)dec_packets(i, words.data(), avail, &done);
  in.dec_rptr = (in.dec_rptr + done) & mask;
}

// Runs the packets of `words`; `done` tells how many dwords were taken (a
// packet that waits or is not whole stays).
UvdModel::Step UvdModel::dec_packets(uint32_t i, const uint32_t* words, uint32_t n, uint32_t* done) {
  Inst& in = in_[i];
  uint32_t at = 0;
  Step r = Step::Done;
  while (at < n && r == Step::Done) {
    const uint32_t h = words[at];
    const uint32_t type = h >> 30;
    if (type == 2) {   // filler
      ++at;
      continue;
    }
    if (type != 0) {
      halt(i, "packet type " + std::to_string(type) + " (" + uvd_hex(h) + ")" + (in.in_ib ? " in an IB" : ""));
      r = Step::Halt;
      break;
    }
    const uint32_t count = ((h >> 16) & 0x3FFF) + 1;
    if (at + 1 + count > n) break;   // not all written yet
    for (uint32_t k = 0; k < count && r == Step::Done; ++k) r = dec_reg(i, (h & 0xFFFF) + k, words[at + 1 + k]);
    if (r == Step::Done) at += 1 + count;
  }
  *done = at;
  return r;
}

// One value of a register-write packet (register as the header names it).
UvdModel::Step UvdModel::dec_reg(uint32_t i, uint32_t reg16, uint32_t val) {
  Inst& in = in_[i];
  const uint32_t off = (reg16 - (in.base & 0xFFFF)) & 0xFFFF;
  if (off >= kWindowDwords) {
    halt(i, "register " + uvd_hex(reg16 & 0xFFFF) + " outside the block");
    return Step::Halt;
  }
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
      const uint64_t ib = uvd_lohi(in.ib_lo, in.ib_hi);
      const uint32_t n = val < 4096 ? val : 4096;
      last_ib_.assign(n, 0);
      (void)read_vm(in.vmid, ib, last_ib_.data(), 4ull * n);
      in.in_ib = true;
      const std::vector<uint32_t> words = last_ib_;
      uint32_t done = 0;
      const Step r = dec_packets(i, words.data(), n, &done);
      in.in_ib = false;
      if (r == Step::Halt) return r;
      break;
    }
    case u::GPCOM_VCPU_CMD:
      if (in.in_ib) {
        switch (val) {
          case 0: {
            // A message: the VCPU reads it from the address the data words give.
            Msg m{i, uvd_lohi(in.data0, in.data1), in.vmid, {}};
            (void)read_vm(in.vmid, m.addr, m.words, sizeof(m.words));
            msgs_.push_back(m);
            break;
          }
          // The buffers a decode names: target, feedback, IT, the context
          // buffer and the rest the decoder takes.
          case 2: case 4: case 6: case 0x200: case 0x408: case 0x40C: break;
          default:
            halt(i, "VCPU command " + uvd_hex(val) + " in an IB");
            return Step::Halt;
        }
        break;
      }
      switch (val) {
        case 0:   // a fence: the context id to the 40-bit address
          ++fences_;
          write_dw(uvd_lohi(in.data0, in.data1 & 0xFF), peek(in, u::CONTEXT_ID));
          break;
        case 2: trap(i, kUvdSrcDec); break;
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
            return Step::Wait;
          }
          break;
        }
        case 0xE: {   // memory wait: (dword & scratch 8) >= scratch 9
          const uint32_t v = read_dw(uvd_lohi(in.data0, in.data1)) & peek(in, u::GP_SCRATCH8);
          if (v < peek(in, u::GP_SCRATCH9)) {
            ++unmet_waits_;
            return Step::Wait;
          }
          break;
        }
        default:
          halt(i, "VCPU command " + uvd_hex(val));
          return Step::Halt;
      }
      break;
    default: poke(in, off, val); break;   // the RBC writes the register
  }
  return Step::Done;
}

void UvdModel::run_enc(uint32_t i, int r) {
  Inst& in = in_[i];
  if (fault_.rings_stalled || !in.running || stalled(in)) return;
  const uint64_t base = r ? uvd_lohi(peek(in, u::RB_BASE_LO2), peek(in, u::RB_BASE_HI2))
                          : uvd_lohi(peek(in, u::RB_BASE_LO), peek(in, u::RB_BASE_HI));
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
        write_dw(uvd_lohi(lo, hi), seq);
        break;
      }
      case 0x4: trap(i, kUvdSrcEnc0 + r); break;
      case 0x102: {                // IB
        EncIb e{i, uint32_t(r), next(), {}};
        const uint32_t lo = next(), hi = next(), len = next();
        e.words.assign(len < 4096 ? len : 4096, 0);
        (void)read_vm(e.vmid, uvd_lohi(lo, hi), e.words.data(), 4ull * e.words.size());
        enc_ibs_.push_back(std::move(e));
        break;
      }
      case 0x106: {                // wait until the dword reaches the value
        const uint32_t lo = next(), hi = next(), seq = next();
        if (read_dw(uvd_lohi(lo, hi)) < seq) {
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
