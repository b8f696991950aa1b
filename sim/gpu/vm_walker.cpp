/*
 * Follows GPU page tables in software, reading entries through the VRAM file or the GPU's
 * translator as the geometry says. A caller can take the root from context_base() and pass it to
 * walk(), which picks one entry per level. Every entry read is counted.
 */
#include "sim/gpu/vm_walker.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/soc15_hub_model.h"

namespace sim {

namespace {
constexpr uint64_t kAddrMask = 0x0000FFFFFFFFF000ull;
constexpr uint64_t kValid = 1ull << 0;
constexpr uint64_t kSystem = 1ull << 1;
constexpr uint64_t kPdeIsPte = 1ull << 54;
}  // namespace

uint32_t VmWalker::entries(uint32_t level) const {
  // The root is sized by the address space, rounded up, so a partly used last entry still counts.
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
    // An address below the framebuffer offset wraps to a huge one, which the VRAM file reads as 0,
    // an entry that is not valid.
    const uint64_t off = addr - gpu_.mc_apertures().fb_offset;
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

std::vector<VmWalker::Step> VmWalker::walk(uint64_t root_addr, uint64_t pfn) const {
  std::vector<Step> steps;
  uint64_t table_addr = root_addr & kAddrMask;
  for (uint32_t level = g_.root_level; level <= 3; ++level) {
    const uint32_t s = shift(level);
    // With root level 0 and 9-bit blocks, page 0x40201 gives the indices 0, 1, 1, 1. The root
    // index is not masked, as a root may hold more than 512 entries.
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
  // Each context's pair is two dwords on: VMID 3 uses lo + 6 and lo + 7. Low flag bits are kept
  // here; walk() masks them off.
  return uint64_t(gpu_.regs().peek(4 * (hi + 2 * vmid))) << 32 | gpu_.regs().peek(4 * (lo + 2 * vmid));
}

}  // namespace sim
