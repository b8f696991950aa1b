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

#include <functional>
#include <unordered_map>
#include <vector>

namespace sim {

class Gpu;
class IhWriter;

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

// The memory clients of a hub's translation as its fault status names them
// (bits 9-17): the GFX hub's command processor (its fetcher, its graphics
// and compute micro engines) and the GFX 10 hub's copy engines; the
// multimedia hubs' clients are the chip's own (the copy engines' are in
// their descriptions, one for reads and one for writes).
namespace vm_client {
inline constexpr uint32_t kCpf = 4, kCpc = 5, kCpg = 6;
inline constexpr uint32_t kGfx10Sdma[] = {13, 14, 16, 17};
// The older chips' memory controller numbers its clients in context 1's
// fault status (bits 12-20; SI latches bits 12-19) and, on CIK and VI,
// spells the faulting one in the fault client register: its tag in four
// characters, the first in the top byte, a short tag padded with zero
// bytes.  The command processor's fetcher (ring and IB words), its
// graphics and compute micro engines, and the two copy engines (reads and
// writes alike).
namespace legacy {
inline constexpr uint32_t kCpf = 0x60, kCpg = 0x61, kCpc = 0x62;
inline constexpr uint32_t kDma[] = {0x70, 0x71};
// The client register's word for a client id (0 for an id the table does
// not know).
uint32_t tag(uint32_t id);
}  // namespace legacy
}  // namespace vm_client

// The hub contexts of the client VMIDs as the engines use them: a
// page-directory base per VMID, loaded (and that VMID's translations
// dropped) by the VM flush a ring executes, and a PASID per VMID, written
// through the VMID-to-PASID registers.  An engine access through VMID n
// walks n's tables (huge directory entries included) and resolves to VRAM
// (a physical address) or, with the system bit, to system memory.  The TLB
// is strict: a valid translation is cached from its first use until the
// next flush of its VMID, so a job whose VM was not flushed after an update
// reads what the tables held before.  An access through an entry that is not
// valid, or a read through one that is not readable and a write through
// one that is not writeable, is a fault: recorded with the VMID's PASID, reported to the hook,
// a read gives zeros and a write is dropped.  A fault also goes out through
// the GPU's interrupt writer (or the one attached): on a SOC15 chip as its
// hub's vector (the GFX hub's UTCL2, client 27, or the multimedia hub's VM
// controller, with the VMID source bit; source 0, the VMID and its PASID,
// the page in source data 0 and 1) after the hub's fault status is latched
// (mapping error, the faulting memory client in bits 9-17, access
// direction) when the driver has cleared the previous one; on the older
// chips as the memory controller's invalid-page (146) or protection-fault
// (147) source, the page in source data 0, after context 1's fault address
// and status are latched the same way (the client's id in the status, and
// on CIK and VI its tag in the client register), when context 1's control
// enables that fault's interrupt.
class VmContexts {
 public:
  // Register offsets (dwords) of the VMID-to-PASID registers, one per VMID.
  static constexpr uint32_t kPasidRegBase = 0xF100;
  static constexpr uint32_t kVmids = 16;
  // `hub`: the VM hub whose contexts these are (0 the GFX hub, also the
  // engines' default; 1 and 2 the multimedia hubs of a SOC15 chip, which
  // the hub model keeps apart: their VMIDs are not the GFX hub's).
  VmContexts(Gpu& gpu, const VmGeometry& g, uint32_t hub = 0);
  ~VmContexts();
  void load(uint32_t vmid, uint64_t pd_addr);
  // The table geometry the hub's contexts were programmed with.
  void set_geometry(const VmGeometry& g) { g_ = g; }
  uint64_t base(uint32_t vmid) const { return vmid < kVmids ? base_[vmid] : 0; }
  uint32_t pasid(uint32_t vmid) const;
  uint64_t flushes(uint32_t vmid) const { return vmid < kVmids ? flushes_[vmid] : 0; }
  // `client`: the memory client making the access, as the hub's fault
  // status names it (vm_client; vm_client::legacy on the older chips).
  bool read(uint32_t vmid, uint64_t va, void* out, uint64_t bytes, uint32_t client = 0);
  bool write(uint32_t vmid, uint64_t va, const void* in, uint64_t bytes, uint32_t client = 0);
  struct Fault {
    uint32_t vmid, pasid;
    uint64_t addr;
    bool write;
    bool mapped = false;   // the page's entry was valid: a protection fault
    uint32_t client = 0;   // the faulting memory client
  };
  const std::vector<Fault>& faults() const { return faults_; }
  void clear_faults() { faults_.clear(); }
  std::function<void(const Fault&)> on_fault;
  void set_ih_writer(IhWriter* ih) { ih_ = ih; }
  uint64_t vectors() const { return vectors_; }   // fault vectors the writer took

 private:
  struct Target {
    bool vram;
    uint64_t addr;   // VRAM offset or bus address
    bool readable = true, writeable = true;   // the leaf entry's access bits
  };
  bool resolve(uint32_t vmid, uint64_t va, bool write, uint32_t client, Target* t);
  bool access(uint32_t vmid, uint64_t va, void* buf, uint64_t bytes, bool write, uint32_t client);
  void send_fault(const Fault& f);
  void send_legacy_fault(IhWriter* ih, const Fault& f);
  Gpu& gpu_;
  VmGeometry g_;
  uint32_t hub_ = 0;
  uint64_t base_[kVmids] = {};
  uint64_t flushes_[kVmids] = {};
  std::unordered_map<uint64_t, Target> tlb_;   // (vmid << 48 | page) -> page target
  std::vector<Fault> faults_;
  IhWriter* ih_ = nullptr;
  uint64_t vectors_ = 0;
};

}  // namespace sim
