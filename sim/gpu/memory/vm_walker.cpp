/*
 * Translates the addresses that engines use through client VMIDs by walking page tables in
 * simulated memory, and moves their data to or from VRAM or system memory. An access is cut at
 * page borders; each piece is looked up in the TLB, and on a miss VmWalker reads the entries from
 * the root down. Good translations are cached until load() sets a new base for that VMID. Failures
 * are recorded, latched in fault registers and sent as interrupt vectors, in one form for chips
 * with SOC15 hubs and another for the older ones.
 */
#include "sim/gpu/memory/vm_walker.h"

#include <algorithm>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "sim/os/kernel.h"

#include <string.h>

namespace sim {

namespace {
constexpr uint64_t kAddrMask = 0x0000FFFFFFFFF000ull;
constexpr uint64_t kValid = 1ull << 0;
constexpr uint64_t kSystem = 1ull << 1;
constexpr uint64_t kReadable = 1ull << 5;
constexpr uint64_t kWriteable = 1ull << 6;
constexpr uint64_t kPdeIsPte = 1ull << 54;
}  // namespace

// The root covers only what the address space needs, rounded up: with a shift of 9, 1000 pages
// take (1000 + 511) >> 9 = 2 entries. The other levels have fixed sizes.
uint32_t VmWalker::entries(uint32_t level) const {
  if (level == g_.root_level) {
    const uint32_t s = shift(level);
    return static_cast<uint32_t>((g_.max_pfn + (1ull << s) - 1) >> s);
  }
  return level == 3 ? 1u << g_.block_size : 512u;
}

uint64_t VmWalker::read_entry(uint64_t addr) const {
  ++reads_;
  uint64_t v = 0;
  if (g_.physical_tables) {
    // Physical table addresses include the framebuffer offset and the node's base, while the VRAM
    // file counts from 0.
    const uint64_t off = addr - gpu_.mc_apertures().fb_offset - gpu_.mc_apertures().node_base;
    gpu_.vram_file().read(off, &v, sizeof(v));
  } else {
    gpu_.gpu_read(addr, &v, sizeof(v));
  }
  return v;
}

std::vector<uint64_t> VmWalker::table(uint64_t table_addr, uint32_t level) const {
  std::vector<uint64_t> out(entries(level));
  for (size_t i = 0; i < out.size(); ++i) out[i] = read_entry(table_addr + 8 * i);
  return out;
}

// The root index is not masked, so the caller must keep pfn below max_pfn. With root level 2 and
// 9-bit leaf tables, page 0x12345 takes root entry 0x91 and leaf entry 0x145. The result has at
// least one step as long as the root level is at most 3; resolve() relies on that when it takes
// the last one.
std::vector<VmWalker::Step> VmWalker::walk(uint64_t root_addr, uint64_t pfn) const {
  std::vector<Step> steps;
  uint64_t table_addr = root_addr & kAddrMask;
  for (uint32_t level = g_.root_level; level <= 3; ++level) {
    const uint32_t s = shift(level);
    const uint64_t mask = level == g_.root_level ? ~0ull : level == 3 ? (1ull << g_.block_size) - 1 : 511;
    const uint64_t idx = (pfn >> s) & mask;
    const uint64_t e = read_entry(table_addr + 8 * idx);
    steps.push_back({level, e});
    if (level == 3 || !(e & kValid) || (e & (kPdeIsPte | kSystem))) break;
    table_addr = e & kAddrMask;
  }
  return steps;
}

uint64_t VmWalker::context_base(uint32_t vmid) const {
  Soc15HubModel* h = gpu_.hubs();
  if (!h) return 0;
  const uint32_t lo = h->reg(0, orv::regs::gfxhub_v1_0_map.ctx0_base_lo);
  if (lo == ~0u) return 0;
  const uint32_t hi = lo + 1;
  return uint64_t(gpu_.regs().peek(4 * (hi + 2 * vmid))) << 32 | gpu_.regs().peek(4 * (lo + 2 * vmid));
}

namespace vm_client::legacy {
uint32_t tag(uint32_t id) {
  // The parameter takes exactly four characters plus the terminator, so the short tags spell out
  // their padding zero. "CPF" becomes 0x43504600.
  auto word = [](const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint8_t(t[3]);
  };
  switch (id) {
    case kCpf: return word("CPF\0");
    case kCpg: return word("CPG\0");
    case kCpc: return word("CPC\0");
    case kDma[0]: return word("SDM0");
    case kDma[1]: return word("SDM1");
    default: return 0;
  }
}
}  // namespace vm_client::legacy

// ---- hub contexts of the client VMIDs ----------------------------------------------

VmContexts::VmContexts(Gpu& gpu, const VmGeometry& g, uint32_t hub) : gpu_(gpu), g_(g), hub_(hub) {
  // Only the GFX hub's contexts become the GPU's default; the destructor withdraws them only if no
  // other object has taken that place since.
  if (hub == 0) gpu_.set_vm_contexts(this);
}

VmContexts::~VmContexts() {
  if (gpu_.vm_contexts() == this) gpu_.set_vm_contexts(nullptr);
}

// The new base and the dropping of cached pages belong together: an entry left behind would still
// point into the old tables. The VMID sits in the key's top 16 bits, and erase() returns the next
// iterator, so the loop goes on safely.
void VmContexts::load(uint32_t vmid, uint64_t pd_addr) {
  if (vmid >= kVmids) return;
  base_[vmid] = pd_addr;
  ++flushes_[vmid];
  for (auto it = tlb_.begin(); it != tlb_.end();) {
    if ((it->first >> 48) == vmid) it = tlb_.erase(it);
    else ++it;
  }
}

uint32_t VmContexts::pasid(uint32_t vmid) const {
  return vmid < kVmids ? gpu_.regs().peek(4 * (kPasidRegBase + vmid)) & 0xffff : 0;
}

bool VmContexts::resolve(uint32_t vmid, uint64_t va, bool write, uint32_t client, Target* t) {
  const uint64_t pfn = (va >> 12) & 0xFFFFFFFFFull;
  const uint64_t key = uint64_t(vmid) << 48 | pfn;
  auto hit = tlb_.find(key);
  // A cached page without the needed access right does not fault at once. It is walked again, so a
  // right granted in the tables since then takes effect without a flush.
  if (hit != tlb_.end() && (write ? hit->second.writeable : hit->second.readable)) {
    *t = hit->second;
    return true;
  }
  // The range check on vmid comes before the array access. VMID 0 and a VMID without a base fail
  // here and end as unmapped faults, since e stays 0.
  bool ok = vmid && vmid < kVmids && base_[vmid] && pfn < g_.max_pfn;
  uint64_t page = 0, e = 0;
  if (ok) {
    VmWalker w(gpu_, g_);
    const auto steps = w.walk(base_[vmid], pfn);
    const VmWalker::Step last = steps.back();
    e = last.entry;
    ok = (e & kValid) && (last.level == 3 || (e & kPdeIsPte));
    // For a huge page the low page bits select the place inside it: an entry at shift 9 and page
    // 0x12345 add 0x145 pages to the entry's address.
    const uint64_t below = last.level == 3 ? 0 : pfn & ((1ull << w.shift(last.level)) - 1);
    page = (e & kAddrMask) + (below << 12);
  }
  if (ok && !(e & kSystem)) {
    // Checking page against fb first keeps the unsigned difference from wrapping.
    const uint64_t fb = gpu_.mc_apertures().fb_offset + gpu_.mc_apertures().node_base;
    ok = page >= fb && page - fb < gpu_.vram_size();
    *t = Target{true, page - fb};
  } else if (ok) {
    *t = Target{false, page};
  }
  // The leaf's access bits: a write needs the writeable bit, a read the
  // readable one (a protection fault otherwise).
  t->readable = e & kReadable;
  t->writeable = e & kWriteable;
  if (ok) ok = write ? t->writeable : t->readable;
  if (!ok) {
    const Fault f{vmid, pasid(vmid), va, write, bool(e & kValid), client};
    faults_.push_back(f);
    send_fault(f);
    if (on_fault) on_fault(f);
    return false;
  }
  // Only successful translations are cached, so a page that faulted is walked afresh next time.
  tlb_[key] = *t;
  return true;
}

void VmContexts::send_fault(const Fault& f) {
  IhWriter* ih = ih_ ? ih_ : gpu_.ih_writer();
  if (!ih) return;
  Soc15HubModel* h = gpu_.hubs();
  if (!h) {
    send_legacy_fault(ih, f);
    return;
  }
  // The GFX hub's faults come from its UTCL2, the multimedia hubs' from
  // their VM controllers (the second one's under its own client).
  constexpr uint32_t kUtcl2 = 27, kVmc = 18, kVmc1 = 21;
  const uint32_t st = h->fault_status_reg(hub_);
  // One latched status until the driver clears it: mapping error, the
  // faulting client and the direction.
  if (st != ~0u && !gpu_.regs().peek(4 * st))
    gpu_.regs().poke(4 * st, (1u << 8) | (f.client & 0x1FF) << 9 | (f.write ? 1u << 18 : 0u));
  IhWriter::Vector v;
  v.client = hub_ == 0 ? kUtcl2 : hub_ == 1 ? kVmc : kVmc1;
  v.source = 0;
  v.vmid = f.vmid;
  v.vmid_src = hub_ != 0;
  v.pasid = f.pasid;
  v.data[0] = uint32_t(f.addr >> 12);
  v.data[1] = uint32_t((f.addr >> 44) & 0xF);
  if (ih->raise(v)) ++vectors_;
}

// The memory controller of the 16-byte IH families latches the first fault
// of the client contexts (page, VMID and direction, which protection failed,
// the client's id and, but on SI, its tag) until the driver clears it
// through context 1's second control, and raises
// the invalid-page or protection-fault source when context 1's control
// enables that fault's interrupt.
void VmContexts::send_legacy_fault(IhWriter* ih, const Fault& f) {
  using namespace orv;
  using namespace orv::regs;
  const bool mapped = f.mapped;
  // Protection bits: the page's entry not valid, or the access not allowed.
  const uint32_t prot = mapped ? (f.write ? 1u << 4 : 1u << 3) : 1u << 2;
  // Context 1's control: each fault's interrupt enable sits three bits
  // above its default-page enable (valid at bit 12, read 15, write 18).
  const uint32_t enable = mapped ? (f.write ? 1u << 18 : 1u << 15) : 1u << 12;
  const uint32_t st = 4 * mmVM_CONTEXT1_PROTECTION_FAULT_STATUS;
  // Status and address must both be zero before a new fault is latched. This comes before the
  // enable test, so the registers show a fault even when its interrupt is off.
  if (!gpu_.regs().peek(st) && !gpu_.regs().peek(4 * mmVM_CONTEXT1_PROTECTION_FAULT_ADDR)) {
    const bool si = gpu_.profile().family == GpuFamily::SI;
    const uint32_t id = f.client & (si ? 0xFF : 0x1FF);
    gpu_.regs().poke(st, prot | id << 12 | (f.write ? 1u << 24 : 0u) | (f.vmid & 0xF) << 25);
    gpu_.regs().poke(4 * mmVM_CONTEXT1_PROTECTION_FAULT_ADDR, uint32_t(f.addr >> 12));
    if (!si) gpu_.regs().poke(4 * mmVM_CONTEXT1_PROTECTION_FAULT_MCCLIENT, vm_client::legacy::tag(id));
  }
  if (!(gpu_.regs().peek(4 * mmVM_CONTEXT1_CNTL) & enable)) return;
  IhWriter::Vector v;
  v.source = mapped ? 147 : 146;
  v.vmid = f.vmid;
  v.pasid = f.pasid;
  v.data[0] = uint32_t(f.addr >> 12);
  if (ih->raise(v)) ++vectors_;
}

// Each page is translated by itself because neighbours may lie in different memories: 0x20 bytes
// at 0xFF0 become two pieces of 16. A failed piece does not stop the rest, but makes the result
// false.
bool VmContexts::access(uint32_t vmid, uint64_t va, void* buf, uint64_t bytes, bool write, uint32_t client) {
  bool ok = true;
  auto* p = static_cast<uint8_t*>(buf);
  while (bytes) {
    const uint64_t n = std::min<uint64_t>(bytes, 4096 - (va & 0xFFF));
    Target t;
    bool done = false;
    if (resolve(vmid, va, write, client, &t)) {
      const uint64_t a = t.addr + (va & 0xFFF);
      if (t.vram) {
        done = a + n <= gpu_.vram_size() &&
               (write ? gpu_.vram_file().write(a, p, n) : gpu_.vram_file().read(a, p, n));
      } else {
        Kernel* k = gpu_.kernel();
        // The kernel's lookup takes 32-bit arguments, so a range that ends above 4 GiB is refused
        // before the casts could cut it.
        uint8_t* host = k && a + n <= 0x100000000ull ? k->phys_host(uint32_t(a), uint32_t(n)) : nullptr;
        if (host) {
          if (write) memcpy(host, p, n);
          else memcpy(p, host, n);
          done = true;
        }
      }
    }
    if (!done && !write) memset(p, 0, n);
    ok &= done;
    va += n;
    p += n;
    bytes -= n;
  }
  return ok;
}

bool VmContexts::read(uint32_t vmid, uint64_t va, void* out, uint64_t bytes, uint32_t client) {
  return access(vmid, va, out, bytes, false, client);
}

bool VmContexts::write(uint32_t vmid, uint64_t va, const void* in, uint64_t bytes, uint32_t client) {
  return access(vmid, va, const_cast<void*>(in), bytes, true, client);
}

}  // namespace sim
