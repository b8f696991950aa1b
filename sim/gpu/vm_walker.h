// The memory controller's multi-level walk for the client VMIDs 1-15: from a
// context's page-directory base down the directory levels to a page-table
// entry, with the entry layout the driver writes (address bits 12-47, valid
// bit 0, system bit 1, PDE-as-PTE bit 54 for a directory entry that maps
// memory itself).  Tests use it to read back what a VM maps.
//
// Table addresses are read either as physical addresses (VRAM offset plus
// the hub's framebuffer offset: the newer hubs) or as MC addresses through
// the GPU's translator (the older memory controllers).
#pragma once

#include <stdint.h>

#include <vector>

namespace sim {

class Gpu;

struct VmGeometry {
  uint32_t root_level = 0;     // 0 PDB2, 1 PDB1, 2 PDB0
  uint32_t block_size = 9;     // bits of a leaf table
  uint64_t max_pfn = 0;        // pages of the address space
  bool physical_tables = true; // table addresses are physical (else MC)
};

class VmWalker {
 public:
  VmWalker(Gpu& gpu, const VmGeometry& g) : gpu_(gpu), g_(g) {}
  // Bits of the page number below a level (0 for the leaf level).
  uint32_t shift(uint32_t level) const { return level < 3 ? 9 * (2 - level) + g_.block_size : 0; }
  uint32_t entries(uint32_t level) const;
  // Reads the `count` entries of the table at `table_addr` (a table of `level`).
  std::vector<uint64_t> table(uint64_t table_addr, uint32_t level) const;
  // The walk of one GPU page from the root at `root_addr`: every entry on
  // the way, the last one being the leaf entry or the directory entry that
  // ended the walk (not valid, PDE-as-PTE, or a system page).
  struct Step {
    uint32_t level;
    uint64_t entry;
  };
  std::vector<Step> walk(uint64_t root_addr, uint64_t pfn) const;
  // The page-directory base of context `vmid` of a SOC15 GFX hub (the
  // context-0 base pair + 2 x vmid); 0 on a chip without those hubs.
  uint64_t context_base(uint32_t vmid) const;
  uint64_t reads() const { return reads_; }

 private:
  uint64_t read_entry(uint64_t addr) const;
  Gpu& gpu_;
  VmGeometry g_;
  mutable uint64_t reads_ = 0;
};

}  // namespace sim
