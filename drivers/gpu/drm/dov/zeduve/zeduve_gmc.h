// The memory controller's common layer: the MC address-space record of a
// device, the operations a memory-controller generation publishes, the VM
// hub register record, the 64-bit page-directory / page-table entry layout,
// and the generation-independent helpers (aperture placement, entry writing,
// the retry-fault filter, invalidation-engine assignment, TMZ and no-retry,
// the pre-OS framebuffer reservation, the PDB0 table, RAS start and stop).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/list.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct firmware;
struct zeduve_bo;
struct zeduve_device;
struct zeduve_ring;
struct zeduve_bo_va_mapping;
struct ttm_buffer_object;

// ---- Page-directory and page-table entries (one layout everywhere) ----------

inline constexpr u64 ZEDUVE_PTE_VALID = 1ull << 0;
inline constexpr u64 ZEDUVE_PTE_SYSTEM = 1ull << 1;
inline constexpr u64 ZEDUVE_PTE_SNOOPED = 1ull << 2;
inline constexpr u64 ZEDUVE_PTE_TMZ = 1ull << 3;
inline constexpr u64 ZEDUVE_PTE_EXECUTABLE = 1ull << 4;
inline constexpr u64 ZEDUVE_PTE_READABLE = 1ull << 5;
inline constexpr u64 ZEDUVE_PTE_WRITEABLE = 1ull << 6;
constexpr u64 ZEDUVE_PTE_FRAG(u64 x) { return (x & 0x1full) << 7; }
inline constexpr u64 ZEDUVE_PTE_ADDR_MASK = 0x0000FFFFFFFFF000ull;
constexpr u64 ZEDUVE_PTE_MTYPE_NV10(u64 x) { return (x & 0x7ull) << 48; }
inline constexpr u64 ZEDUVE_PTE_PRT = 1ull << 51;
inline constexpr u64 ZEDUVE_PDE_PTE = 1ull << 54;
inline constexpr u64 ZEDUVE_PTE_LOG = 1ull << 55;
inline constexpr u64 ZEDUVE_PTE_TF = 1ull << 56;
constexpr u64 ZEDUVE_PTE_MTYPE_VG10(u64 x) { return (x & 0x3ull) << 57; }
constexpr u64 ZEDUVE_PDE_BFS(u64 x) { return (x & 0x1full) << 59; }

// Memory types of the two generations' memory-type fields.
inline constexpr u32 ZEDUVE_MTYPE_NC = 0;
inline constexpr u32 ZEDUVE_MTYPE_WC = 1;
inline constexpr u32 ZEDUVE_MTYPE_CC = 2;
inline constexpr u32 ZEDUVE_MTYPE_UC = 3;

// One entry: the address's page bits with the flags ORed over them.
constexpr u64 zeduve_gmc_pte_value(u64 addr, u64 flags) { return (addr & ZEDUVE_PTE_ADDR_MASK) | flags; }

// Page-table levels from the root; -1 is the root as loaded into the hardware.
inline constexpr int ZEDUVE_VM_PDB_ROOT = -1;
inline constexpr int ZEDUVE_VM_PDB2 = 0;
inline constexpr int ZEDUVE_VM_PDB1 = 1;
inline constexpr int ZEDUVE_VM_PDB0 = 2;
inline constexpr int ZEDUVE_VM_PTB = 3;

// The MC address of something that has none.
inline constexpr u64 ZEDUVE_BO_INVALID_OFFSET = 0x7FFFFFFFull;

// Highest MC addresses of the two generations; placement stays below the
// sign-extension boundary.
inline constexpr u64 ZEDUVE_GMC_HOLE_START = 0x0000800000000000ull;
inline constexpr u64 ZEDUVE_GMC_MC_ADDR_MAX_40 = 0xFFFFFFFFFFull;
inline constexpr u64 ZEDUVE_GMC_MC_ADDR_MAX_48 = 0xFFFFFFFFFFFFull;

// Memory type codes and their names.
inline constexpr u32 ZEDUVE_VRAM_TYPE_COUNT = 11;
extern const char* const zeduve_vram_type_names[ZEDUVE_VRAM_TYPE_COUNT];

// ---- Generation operations -------------------------------------------------

struct zeduve_gmc_funcs {
  void (*flush_gpu_tlb)(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type);
  int (*flush_gpu_tlb_pasid)(zeduve_device* adev, u16 pasid, u32 flush_type, bool all_hub);
  u64 (*emit_flush_gpu_tlb)(zeduve_ring* ring, u32 vmid, u64 pd_addr);
  void (*emit_pasid_mapping)(zeduve_ring* ring, u32 vmid, u32 pasid);
  void (*set_prt)(zeduve_device* adev, bool enable);
  u64 (*map_mtype)(zeduve_device* adev, u32 flags);
  void (*get_vm_pde)(zeduve_device* adev, int level, u64* addr, u64* flags);
  void (*get_vm_pte)(zeduve_device* adev, zeduve_bo_va_mapping* mapping, u64* flags);
  u32 (*get_vbios_fb_size)(zeduve_device* adev);
};

// ---- VM hubs ------------------------------------------------------------------

inline constexpr u32 ZEDUVE_GFXHUB_0 = 0;
inline constexpr u32 ZEDUVE_MMHUB_0 = 1;
inline constexpr u32 ZEDUVE_MMHUB_1 = 2;
inline constexpr u32 ZEDUVE_MAX_VMHUBS = 3;

struct zeduve_vmhub_funcs {
  void (*print_l2_protection_fault_status)(zeduve_device* adev, u32 status);
  u32 (*get_invalidate_req)(u32 vmid, u32 flush_type);
};

struct zeduve_vmhub {
  u32 ctx0_pt_base_lo;
  u32 ctx0_pt_base_hi;
  u32 inv_eng0_sem;
  u32 inv_eng0_req;
  u32 inv_eng0_ack;
  u32 ctx0_cntl;
  u32 l2_fault_status;
  u32 l2_fault_cntl;
  u32 ctx_stride;           // between the control registers of two contexts
  u32 ctx_addr_stride;      // between two contexts' page-table base pairs
  u32 eng_stride;           // between two invalidation engines' registers
  u32 eng_addr_stride;      // between two engines' address-range registers
  u32 ctx_cntl_fault_bits;  // fault-interrupt enable bits of a context control register
  const zeduve_vmhub_funcs* hub_funcs;
};

// ---- The retry-fault filter --------------------------------------------------

inline constexpr u32 ZEDUVE_GMC_FAULT_RING_ORDER = 8;
inline constexpr u32 ZEDUVE_GMC_FAULT_RING_SIZE = 1u << ZEDUVE_GMC_FAULT_RING_ORDER;
inline constexpr u32 ZEDUVE_GMC_FAULT_HASH_SIZE = 256;
inline constexpr u64 ZEDUVE_GMC_FAULT_TIMEOUT = 5000;

struct zeduve_gmc_fault {
  u64 timestamp : 48;   // the interrupt entry's time stamp
  u64 next : 8;         // ring index of the next older entry with the same hash
  u64 key;              // (address << 4) | PASID; read and written with interrupts masked
};
struct zeduve_gmc_fault_hash {
  u8 idx;               // ring index of the newest entry of the chain
};

// ---- The record ------------------------------------------------------------------

struct zeduve_gmc_xgmi {
  u64 node_id;
  u64 hive_id;
  u64 segment_size;     // VRAM span of one node
  u32 node_index;
  u32 node_count;
  list_head head;       // hive list link
  struct zeduve_hive_info* hive;   // the hive this device joined, with a reference; null: none
  bool supported;
  void* ras_if;
  bool connected_to_cpu;
  bool pending_reset;   // a hive reset is pending: device init brings up only what it needs
  const void* ras;      // the XGMI RAS table (zeduve_xgmi_ras_funcs), once installed
};

struct zeduve_gmc {
  u32 aper_size;            // CPU's VRAM aperture (BAR 0); 0 when the BAR has no end
  u32 aper_base;            // bus address of BAR 0
  u64 reported_vram_size;   // VRAM as the memory controller reports it
  u64 visible_vram_size;    // aper_size capped at usable_vram_size
  u64 agp_size, agp_start, agp_end;
  u64 gart_size, gart_start, gart_end;
  u64 vram_start, vram_end;
  u64 fb_start, fb_end;     // this GPU's VRAM, or the whole hive's
  u32 vram_bus_width;
  u64 usable_vram_size;     // VRAM the driver uses (the VRAM-limit setting may lower it)
  u64 mc_addr_max;          // highest MC address
  const firmware* mc_fw;    // MC firmware image (older generations)
  u32 mc_fw_version;
  u32 vram_type;
  u8 vram_vendor;
  u32 soft_reset_mask;
  bool prt_warned;
  u32 saved_sdpif_cntl;
  u64 shared_aper_start, shared_aper_end;
  u64 private_aper_start, private_aper_end;
  spinlock_t flush_lock;    // serialises register TLB invalidations
  // The copy-engine TLB flush that did not finish within its ring's
  // time-out (the ring is hung), held until it signals: while it has not,
  // flushes go through the registers without waiting on that ring again.
  // Under the memory manager's gtt_window_lock.
  dma_fence* stuck_tlb_flush;
  bool walk_further;
  void* compute_fault_info;
  int compute_fault_pending;
  zeduve_gmc_fault fault_ring[ZEDUVE_GMC_FAULT_RING_SIZE];
  zeduve_gmc_fault_hash fault_hash[ZEDUVE_GMC_FAULT_HASH_SIZE];
  u8 fault_ring_next;       // next ring slot to fill; wraps at 256
  bool tmz_on;
  const zeduve_gmc_funcs* funcs;
  zeduve_gmc_xgmi xgmi;
  int noretry;
  u32 pdb0_block_size;      // PDB0 block size exponent
  u32 pdb0_depth;
  zeduve_bo* pdb0_bo;
  void* pdb0_cpu_addr;
  zeduve_irq_src vm_fault;  // VM protection faults of every hub (older generations: client 0, sources 146 and 147)
  zeduve_irq_src ecc_irq;   // UMC ECC errors
};
static_assert(sizeof(zeduve_gmc_fault) == 16);

// RAS start and stop of the memory-related blocks: the tables the UMC, MM
// hub, XGMI, HDP and MCA blocks install, in calling order.
struct zeduve_gmc_ras_block {
  int (*late_init)(zeduve_device* adev);
  void (*fini)(zeduve_device* adev);
};
enum : u32 {
  ZEDUVE_GMC_RAS_UMC = 0,
  ZEDUVE_GMC_RAS_MMHUB,
  ZEDUVE_GMC_RAS_XGMI,
  ZEDUVE_GMC_RAS_HDP,
  ZEDUVE_GMC_RAS_MCA_MP0,
  ZEDUVE_GMC_RAS_MCA_MP1,
  ZEDUVE_GMC_RAS_MCA_MPIO,
  ZEDUVE_GMC_RAS_COUNT,
};
struct zeduve_gmc_ras {
  const zeduve_gmc_ras_block* blocks[ZEDUVE_GMC_RAS_COUNT];
};

// Settings this layer reads (the device core's defaults; tests change them).
extern int zeduve_vramlimit;   // MB, 0: none
extern int zeduve_tmz;         // -1 automatic, 0 off, positive on
extern int zeduve_noretry;     // -1 automatic
extern int zeduve_discovery;   // -1

// ---- Operations -------------------------------------------------------------------

// Page-directory base handed to the hardware for a VM's root.
u64 zeduve_gmc_pd_addr(zeduve_bo* bo);
// Address and flags of the entry that points at a buffer.
void zeduve_gmc_pde_of_bo(zeduve_bo* bo, int level, u64* addr, u64* flags);
// Writes entry `idx` of a mapped table; nothing once the device is unplugged.
int zeduve_gmc_write_pte(zeduve_device* adev, void* table, u32 idx, u64 addr, u64 flags);
// MC address of a single-page, uncached system buffer through AGP, or the invalid offset.
u64 zeduve_gmc_agp_offset(ttm_buffer_object* bo);

void zeduve_gmc_place_vram(zeduve_device* adev, zeduve_gmc* mc, u64 base);
void zeduve_gmc_place_gart(zeduve_device* adev, zeduve_gmc* mc);
void zeduve_gmc_place_agp(zeduve_device* adev, zeduve_gmc* mc);
void zeduve_gmc_place_sysvm(zeduve_device* adev, zeduve_gmc* mc);

u64 zeduve_gmc_vram_mc2pa(zeduve_device* adev, u64 mc_addr);
u64 zeduve_gmc_vram_pa(zeduve_device* adev, zeduve_bo* bo);
u64 zeduve_gmc_vram_cpu_pa(zeduve_device* adev, zeduve_bo* bo);

// True: drop the fault (seen within the window, or the filter is full);
// false: new, and recorded.
bool zeduve_gmc_fault_seen(zeduve_device* adev, u64 addr, u16 pasid, u64 timestamp);
void zeduve_gmc_fault_forget(zeduve_device* adev, u64 addr, u16 pasid);

int zeduve_gmc_assign_inv_engines(zeduve_device* adev);
void zeduve_gmc_tmz_set(zeduve_device* adev);
void zeduve_gmc_noretry_set(zeduve_device* adev);
void zeduve_gmc_set_fault_masks(zeduve_device* adev, int hub, bool enable);
void zeduve_gmc_reserve_vbios_fb(zeduve_device* adev);
void zeduve_gmc_reserve_stolen_range(zeduve_device* adev);
int zeduve_gmc_alloc_pdb0(zeduve_device* adev);
void zeduve_gmc_fill_pdb0(zeduve_device* adev);
int zeduve_gmc_ras_late_init(zeduve_device* adev);
void zeduve_gmc_ras_fini(zeduve_device* adev);

}  // namespace orv
