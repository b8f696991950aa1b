// The memory controller's common layer: MC address-space placement, entry
// writing, the retry-fault filter, invalidation engines, TMZ and no-retry,
// the pre-OS framebuffer reservation, the PDB0 table, RAS start and stop.
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/drm/drm_device.h"
#include "include/drm/ttm/ttm_tt.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"

namespace orv {

// Works out where VRAM, GART and AGP sit in the MC address space, and fills the page-directory
// entries that map them. Nearly everything reads and writes the shared record adev->gmc, so order
// matters: VRAM is placed first, GART goes around the framebuffer range, and AGP takes the larger
// hole left beside the framebuffer. For a hive, one call places VRAM and GART together, and PDB0
// must be allocated before it is filled. The retry-fault filter keeps its own ring and hash chains
// in the same record.
constinit int zeduve_vramlimit = 0;
constinit int zeduve_tmz = -1;
constinit int zeduve_noretry = -1;

// Indexed by memory type code, so the order is fixed: code 6 must stay "HBM".
const char* const zeduve_vram_type_names[ZEDUVE_VRAM_TYPE_COUNT] = {
    "UNKNOWN", "GDDR1", "DDR2", "GDDR3", "GDDR4", "GDDR5", "HBM", "DDR3", "DDR4", "GDDR6", "DDR5"};

namespace {

constexpr u64 k4G = 1ull << 32;
constexpr u64 k16G = 1ull << 34;
// Both helpers need a power of two for `a`. With 4 GiB units, 5 GiB rounds up to 8 GiB and down to
// 4 GiB.
constexpr u64 align_up(u64 v, u64 a) { return (v + a - 1) & ~(a - 1); }
constexpr u64 align_down(u64 v, u64 a) { return v & ~(a - 1); }
constexpr u64 mb(u64 v) { return v >> 20; }
// Size of the hole between two addresses; none when they cross (the
// framebuffer and the GART may share one unit of the rounding).
constexpr u64 hole(u64 from, u64 to) { return to > from ? to - from : 0; }
using ull = unsigned long long;

}  // namespace

// ---- Entries ---------------------------------------------------------------------

namespace {
// Bus address of a page array's first page: its DMA address where the array
// keeps them, else the page's physical address.
bool first_page_bus(const ttm_tt* tt, u64* bus) {
  // On false, `*bus` is left untouched, so callers must test the result before using it.
  if (!tt || !tt->num_pages) return false;
  if (tt->dma_address) *bus = tt->dma_address[0];
  else if (tt->pages && tt->pages[0]) *bus = page_to_phys(tt->pages[0]);
  else return false;
  return true;
}
}  // namespace

u64 zeduve_gmc_pd_addr(zeduve_bo* bo) {
  if (!bo) return 0;
  if (!bo->tbo.bdev) return zeduve_bo_gpu_offset(bo);   // an early kernel buffer: its bus address
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  // This compares enumerator order, so chips must stay listed by generation. Older ones take the
  // bare address; from CHIP_ZEDA10 on, the root is handed over as a complete entry with its flags
  // in the low and high bits.
  if (adev->asic_type < CHIP_ZEDA10) return zeduve_bo_gpu_offset(bo);
  u64 addr = 0, flags = 0;
  zeduve_gmc_pde_of_bo(bo, ZEDUVE_VM_PDB_ROOT, &addr, &flags);
  return addr | flags;
}

// Needs a buffer that belongs to a device. A system buffer without a page array, or one with no
// resource, yields address 0 but still gets flags. The generation hook runs last because it may
// adjust both values in place.
void zeduve_gmc_pde_of_bo(zeduve_bo* bo, int level, u64* addr, u64* flags) {
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  ttm_resource* res = bo->tbo.resource;
  *addr = 0;
  u64 bus = 0;
  if (res && res->mem_type == TTM_PL_TT && first_page_bus(bo->tbo.ttm, &bus))
    *addr = bus;
  else if (res && res->mem_type == TTM_PL_VRAM)
    *addr = zeduve_bo_gpu_offset(bo);
  *flags = zeduve_ttm_tt_pde_flags(bo->tbo.ttm, res);
  if (adev->gmc.funcs && adev->gmc.funcs->get_vm_pde) adev->gmc.funcs->get_vm_pde(adev, level, addr, flags);
}

// The enter/exit pair keeps the device from being torn down during the store. An unplugged device
// also returns 0, so callers cannot tell a skipped write from a completed one.
int zeduve_gmc_write_pte(zeduve_device* adev, void* table, u32 idx, u64 addr, u64 flags) {
  int unplug_idx;
  if (!drm_dev_unplug_enter(adev_to_drm(adev), &unplug_idx)) return 0;
  static_cast<u64*>(table)[idx] = zeduve_gmc_pte_value(addr, flags);
  drm_dev_unplug_exit(unplug_idx);
  return 0;
}

u64 zeduve_gmc_agp_offset(ttm_buffer_object* bo) {
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  u64 bus = 0;
  if (!bo->ttm || bo->ttm->num_pages != 1 || bo->ttm->caching == ttm_cached || !first_page_bus(bo->ttm, &bus))
    return ZEDUVE_BO_INVALID_OFFSET;
  // The comparison is strict about the end: with a 16 GiB aperture, the page at 0x3FFFFF000 is
  // refused because its end equals the size. A zero-sized aperture therefore refuses every page,
  // which is how virtual functions end up without AGP addresses.
  if (bus + 4096 >= adev->gmc.agp_size) return ZEDUVE_BO_INVALID_OFFSET;
  return adev->gmc.agp_start + bus;
}

// ---- Placement of the MC address space -----------------------------------------

void zeduve_gmc_place_vram(zeduve_device*, zeduve_gmc* mc, u64 base) {
  mc->vram_start = base;
  mc->vram_end = base + mc->reported_vram_size - 1;
  // The limit is in MB and is widened to 64 bits before the shift, so 4096 gives 4 GiB rather than
  // overflowing. It lowers the usable size only; the placed range still spans the whole reported
  // size.
  const u64 limit = static_cast<u64>(static_cast<u32>(zeduve_vramlimit)) << 20;
  if (zeduve_vramlimit > 0 && limit < mc->usable_vram_size) mc->usable_vram_size = limit;
  // With a node count set, fb_start and fb_end are left alone, since they then describe more than
  // this device's own VRAM.
  if (!mc->xgmi.node_count) {
    mc->fb_start = mc->vram_start;
    mc->fb_end = mc->vram_end;
  }
  printk(KERN_INFO "zeduve: VRAM: %lluM 0x%016llX - 0x%016llX (%lluM used)\n", ull{mb(mc->reported_vram_size)},
         ull{mc->vram_start}, ull{mc->vram_end}, ull{mb(mc->usable_vram_size)});
}

void zeduve_gmc_place_gart(zeduve_device*, zeduve_gmc* mc) {
  // GART must stay below the sign-extension boundary even when the controller can address 48 bits,
  // so the top is capped at 0x7FFFFFFFFFFF.
  const u64 max = mc->mc_addr_max < ZEDUVE_GMC_HOLE_START - 1 ? mc->mc_addr_max : ZEDUVE_GMC_HOLE_START - 1;
  const u64 below = mc->fb_start;
  const u64 above = hole(align_up(mc->fb_end + 1, k4G), max + 1);
  const u64 larger = below > above ? below : above;
  if (mc->gart_size > larger) {
    printk(KERN_WARNING "zeduve: limiting GART\n");
    mc->gart_size = larger;
  }
  // GART takes the smaller hole that can hold it, leaving the larger one for AGP. With 16 GiB of
  // VRAM at 0, a 512 MiB GART and the capped top, `below` is 0, so GART goes to the top and is
  // aligned down to 0x7FFF00000000.
  if ((below >= mc->gart_size && below < above) || above < mc->gart_size)
    mc->gart_start = 0;
  else
    mc->gart_start = max - mc->gart_size + 1;
  mc->gart_start = align_down(mc->gart_start, k4G);
  mc->gart_end = mc->gart_start + mc->gart_size - 1;
  printk(KERN_INFO "zeduve: GART: %lluM 0x%016llX - 0x%016llX\n", ull{mb(mc->gart_size)}, ull{mc->gart_start},
         ull{mc->gart_end});
}

// Reads the final GART and framebuffer ranges, so both must be placed first. Holes are measured in
// whole 16 GiB units; a unit partly used by either neighbour is not counted.
void zeduve_gmc_place_agp(zeduve_device* adev, zeduve_gmc* mc) {
  if (zeduve_sriov_vf(adev)) {
    // Start above end describes an empty range.
    mc->agp_start = 0xFFFFFFFFFFFFull;
    mc->agp_end = 0;
    mc->agp_size = 0;
    return;
  }
  u64 below, above;
  // Which side GART is on decides the bounds: with GART under the framebuffer, the lower hole
  // starts after GART; otherwise it starts at 0 and the upper hole stops at GART.
  if (mc->fb_start > mc->gart_start) {
    below = hole(align_up(mc->gart_end + 1, k16G), align_down(mc->fb_start, k16G));
    above = hole(align_up(mc->fb_end + 1, k16G), mc->mc_addr_max + 1);
  } else {
    below = align_down(mc->fb_start, k16G);
    above = hole(align_up(mc->fb_end + 1, k16G), align_down(mc->gart_start, k16G));
  }
  if (below > above) {
    // Subtracting the hole size from an unaligned fb_start lands inside the first unit, and
    // rounding down finds its edge. With fb_start at 34 GiB and GART ending within the first 16
    // GiB, the hole is 16 GiB, 34 - 16 = 18, which rounds down to 16 GiB.
    mc->agp_start = align_down(mc->fb_start - below, k16G);
    mc->agp_size = below;
  } else {
    mc->agp_start = align_up(mc->fb_end + 1, k16G);
    mc->agp_size = above;
  }
  mc->agp_end = mc->agp_start + mc->agp_size - 1;
  printk(KERN_INFO "zeduve: AGP: %lluM 0x%016llX - 0x%016llX\n", ull{mb(mc->agp_size)}, ull{mc->agp_start},
         ull{mc->agp_end});
}

void zeduve_gmc_place_sysvm(zeduve_device*, zeduve_gmc* mc) {
  // Needs a nonzero segment size and node count, or the subtraction wraps. With four nodes of 64
  // GiB, node 1 gets VRAM from 64 to 128 GiB, the framebuffer range covers 0 to 256 GiB, and GART
  // begins at 256 GiB.
  const u64 hive_end = mc->xgmi.segment_size * mc->xgmi.node_count - 1;
  mc->vram_start = mc->xgmi.segment_size * mc->xgmi.node_index;
  mc->vram_end = mc->vram_start + mc->xgmi.segment_size - 1;
  mc->gart_start = hive_end + 1;
  mc->gart_end = mc->gart_start + mc->gart_size - 1;
  mc->fb_start = 0;
  mc->fb_end = hive_end;
  printk(KERN_INFO "zeduve: VRAM: %lluM 0x%016llX - 0x%016llX (%lluM used)\n", ull{mb(mc->reported_vram_size)},
         ull{mc->vram_start}, ull{mc->vram_end}, ull{mb(mc->usable_vram_size)});
  printk(KERN_INFO "zeduve: GART: %lluM 0x%016llX - 0x%016llX\n", ull{mb(mc->gart_size)}, ull{mc->gart_start},
         ull{mc->gart_end});
}

u64 zeduve_gmc_vram_mc2pa(zeduve_device* adev, u64 mc_addr) {
  // Turns the address into an offset within this device's own VRAM, then rebases it, so vram_start
  // must already be placed.
  return mc_addr - adev->gmc.vram_start + adev->vm_manager.vram_base_offset;
}
u64 zeduve_gmc_vram_pa(zeduve_device* adev, zeduve_bo* bo) {
  return zeduve_gmc_vram_mc2pa(adev, zeduve_bo_gpu_offset(bo));
}
u64 zeduve_gmc_vram_cpu_pa(zeduve_device* adev, zeduve_bo* bo) {
  // The result is not checked against the aperture size, so it is only usable for buffers that lie
  // within the CPU-visible part of VRAM.
  return zeduve_bo_gpu_offset(bo) - adev->gmc.vram_start + adev->gmc.aper_base;
}

// ---- Retry-fault filter -----------------------------------------------------------

namespace {

u32 fault_hash(u64 key) {
  const u32 lo = static_cast<u32>(key);
  const u32 hi = static_cast<u32>(key >> 32);
  // The top 8 bits of the product give an index from 0 to 255, matching
  // ZEDUVE_GMC_FAULT_HASH_SIZE.
  return ((lo ^ (hi * 0x61C88647u)) * 0x61C88647u) >> 24;
}

}  // namespace

bool zeduve_gmc_fault_seen(zeduve_device* adev, u64 addr, u16 pasid, u64 timestamp) {
  zeduve_gmc* gmc = &adev->gmc;
  // The oldest stamp still inside the window, never below 1, so zeroed ring slots count as
  // expired. A timestamp of 12000 gives 7000, while 3000 gives 1 instead of wrapping.
  const u64 stamp = (timestamp > ZEDUVE_GMC_FAULT_TIMEOUT + 1 ? timestamp : ZEDUVE_GMC_FAULT_TIMEOUT + 1) -
                    ZEDUVE_GMC_FAULT_TIMEOUT;
  // Nothing in the ring is older than the window: the filter is full.
  if (gmc->fault_ring[gmc->fault_ring_next].timestamp >= stamp) return true;

  // The address must be page aligned: its 12 zero bits plus the shift leave 16 free bits for the
  // PASID. Address 0x12345000 with PASID 0x8001 gives 0x123458001.
  const u64 key = (addr << 4) | pasid;
  const u32 hash = fault_hash(key);
  zeduve_gmc_fault* fault = &gmc->fault_ring[gmc->fault_hash[hash].idx];
  // Chains run from newest to oldest, so the walk can stop at the first entry outside the window.
  // A timestamp that fails to decrease means the link now leads into a different chain.
  while (fault->timestamp >= stamp) {
    if (fault->key == key) return true;
    const u64 prev = fault->timestamp;
    fault = &gmc->fault_ring[fault->next];
    if (fault->timestamp >= prev) break;   // the slot was reused
  }

  fault = &gmc->fault_ring[gmc->fault_ring_next];
  {
    // A thread clearing a key must never see half of a new one.
    irq_masked masked;
    fault->key = key;
  }
  fault->timestamp = timestamp;
  // The new entry must link to the old chain head before the hash slot is pointed at it. The 8-bit
  // ring index wraps from 255 to 0 by itself, so the oldest slot is the next one overwritten.
  fault->next = gmc->fault_hash[hash].idx;
  gmc->fault_hash[hash].idx = gmc->fault_ring_next++;
  return false;
}

// Lets the next fault on this page through as new. Only the key is cleared: the timestamp and link
// stay so that later walks can pass through the entry, which also still occupies its ring slot
// until it expires.
void zeduve_gmc_fault_forget(zeduve_device* adev, u64 addr, u16 pasid) {
  zeduve_gmc* gmc = &adev->gmc;
  const u64 key = (addr << 4) | pasid;
  zeduve_gmc_fault* fault = &gmc->fault_ring[gmc->fault_hash[fault_hash(key)].idx];
  for (;;) {
    {
      irq_masked masked;   // compare and clear as one step against the interrupt handler
      if (fault->key == key) {
        fault->key = 0;
        return;
      }
    }
    const u64 prev = fault->timestamp;
    fault = &gmc->fault_ring[fault->next];
    // The walk ignores the time window, so this check is what ends it: timestamps must fall
    // strictly, which rules out looping forever.
    if (fault->timestamp >= prev) return;
  }
}

// ---- Invalidation engines ---------------------------------------------------------

int zeduve_gmc_assign_inv_engines(zeduve_device* adev) {
  u32 free_engines[ZEDUVE_MAX_VMHUBS];
  // Each hub has its own pool, so two rings on different hubs may share an engine number. The mask
  // offers 15 engines, handed out lowest first: 0, 1, 4, 5 and so on.
  for (u32& m : free_engines) m = 0x1FFF3;   // engines 0, 1, 4 to 16
  for (u32 i = 0; i < adev->num_rings; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (!ring || !ring->funcs || ring->funcs->type == ZEDUVE_RING_TYPE_MES) continue;
    const u32 hub = ring->funcs->vmhub;
    if (hub >= ZEDUVE_MAX_VMHUBS) continue;
    // Must come before the bit scan, whose result is undefined for zero. A sixteenth ring on one
    // hub fails here, and rings handled earlier keep their engines.
    if (!free_engines[hub]) {
      printk(KERN_ERR "zeduve: no VM inv eng for ring %s\n", ring->name);
      return -EINVAL;
    }
    const u32 eng = static_cast<u32>(__builtin_ctz(free_engines[hub]));
    ring->vm_inv_eng = eng;
    free_engines[hub] &= ~(1u << eng);
    printk(KERN_INFO "zeduve: ring %s uses VM inv eng %u on hub %u\n", ring->name, eng, hub);
  }
  return 0;
}

// ---- TMZ and no-retry ------------------------------------------------------------

void zeduve_gmc_tmz_set(zeduve_device* adev) {
  bool on = false;
  switch (adev->asic_type) {
    case CHIP_DADED:
    case CHIP_VAZEZI:
      // On these chips the automatic setting of -1 turns TMZ on and only 0 turns it off; the next
      // group needs an explicit positive value.
      on = zeduve_tmz != 0;
      printk(KERN_INFO "zeduve: %s\n", on ? "Trusted Memory Zone (TMZ) feature enabled"
                                          : "Trusted Memory Zone (TMZ) feature disabled (cmd line)");
      break;
    case CHIP_ZIZA10:
    case CHIP_ZIZA14:
    case CHIP_ZIZA12:
    case CHIP_VEROZUD:
    case CHIP_VEZUDO_DURO:
      on = zeduve_tmz > 0;
      printk(KERN_INFO "zeduve: %s\n", on ? "Trusted Memory Zone (TMZ) feature enabled as experimental (cmd line)"
                                          : "Trusted Memory Zone (TMZ) feature disabled as experimental (default)");
      break;
    default:
      printk(KERN_WARNING "zeduve: Trusted Memory Zone (TMZ) feature not supported\n");
      break;
  }
  adev->gmc.tmz_on = on;
  adev->tmz_enabled = on;
}

void zeduve_gmc_noretry_set(zeduve_device* adev) {
  // Any value other than -1 overrides the chip default, including 0, which explicitly turns retry
  // on.
  if (zeduve_noretry != -1) {
    adev->gmc.noretry = zeduve_noretry;
  } else {
    switch (adev->asic_type) {
      case CHIP_ZEDA10:
      case CHIP_ZEDA20:
      case CHIP_VOVUDARU:
      case CHIP_DERARERIZ: adev->gmc.noretry = 1; break;
      default: adev->gmc.noretry = 0; break;
    }
  }
  adev->retry_faults = !adev->gmc.noretry;
}

// ---- Fault masks ------------------------------------------------------------------

void zeduve_gmc_set_fault_masks(zeduve_device* adev, int hub_index, bool enable) {
  if (hub_index < 0 || static_cast<u32>(hub_index) >= ZEDUVE_MAX_VMHUBS) return;
  const zeduve_vmhub* hub = &adev->vmhub[hub_index];
  for (u32 i = 0; i < 16; ++i) {
    const u32 reg = hub->ctx0_cntl + i * hub->ctx_stride;
    // Read, modify and write back, because the control register holds other context settings that
    // must survive. Each of the 16 contexts is one stride further on.
    u32 v = RREG32(reg);
    if (enable) v |= hub->ctx_cntl_fault_bits;
    else v &= ~hub->ctx_cntl_fault_bits;
    WREG32(reg, v);
  }
}

// ---- Pre-OS framebuffer and reserved ranges --------------------------------------

namespace {

bool has_display_block(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; ++i)
    if (adev->ip_blocks[i].version && adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_DCE) return true;
  return false;
}

}  // namespace

void zeduve_gmc_reserve_vbios_fb(zeduve_device* adev) {
  constexpr u64 k9M = 0x900000;
  bool keep = false;
  switch (adev->asic_type) {
    case CHIP_ZEDA10:
    case CHIP_DADED:
    case CHIP_VAZEZI: keep = true; break;
    case CHIP_DEDUZUV10:
    case CHIP_DEDUZUV11:
    // These chips depend on where VRAM was placed, so placement must run before this.
    case CHIP_DEDUZUV12: keep = adev->gmc.vram_start == 0; break;
    default: break;
  }
  adev->mman.keep_stolen_vga_memory = keep;
  u64 size = 0;
  if (!zeduve_sriov_vf(adev) && has_display_block(adev)) {
    size = adev->gmc.funcs && adev->gmc.funcs->get_vbios_fb_size ? adev->gmc.funcs->get_vbios_fb_size(adev) : 0;
    // The 9 MiB minimum applies only with a display block on a non-virtual device; otherwise the
    // size stays 0 even when `keep` is set.
    if (keep && size < k9M) size = k9M;
  }
  // Too little VRAM beyond it (also when the framebuffer claims more than
  // there is): keep nothing.
  if (adev->gmc.usable_vram_size < size || adev->gmc.usable_vram_size - size < (8ull << 20)) size = 0;
  // The first 9 MiB and the remainder are recorded separately: a 16 MiB framebuffer becomes 9 MiB
  // plus 7 MiB.
  if (size > k9M) {
    adev->mman.stolen_vga_size = k9M;
    adev->mman.stolen_extended_size = size - k9M;
  } else {
    adev->mman.stolen_vga_size = size;
    adev->mman.stolen_extended_size = 0;
  }
}

void zeduve_gmc_reserve_stolen_range(zeduve_device* adev) {
  // Cleared first so that other configurations report an empty range.
  adev->mman.stolen_reserved_offset = 0;
  adev->mman.stolen_reserved_size = 0;
  if (adev->asic_type == CHIP_VEZUDO_DURO && zeduve_discovery == 0) {
    adev->mman.stolen_reserved_offset = 0x1FFB0000;
    adev->mman.stolen_reserved_size = 64 * 4096;
  }
}

// ---- PDB0 ---------------------------------------------------------------------------

int zeduve_gmc_alloc_pdb0(zeduve_device* adev) {
  // One entry spans 2 MiB shifted by the block size exponent. With exponent 9 that is 1 GiB, so a
  // 256 GiB hive needs 256 entries; the extra one for the GART table makes 257, or 2056 bytes,
  // rounded up to one page.
  const u64 block = 1ull << (adev->gmc.pdb0_block_size + 21);
  const u64 span = adev->gmc.xgmi.segment_size * adev->gmc.xgmi.node_count;
  const u64 npdes = (span + block - 1) / block;
  zeduve_bo_param bp = {};
  bp.size = static_cast<unsigned long>(align_up((npdes + 1) * 8, 4096));
  bp.byte_align = 4096;
  bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
  bp.flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
  bp.type = ttm_bo_type_kernel;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  int r = zeduve_bo_create(adev, &bp, &adev->gmc.pdb0_bo);
  if (r) return r;
  r = zeduve_bo_reserve(adev->gmc.pdb0_bo, false);
  if (r) goto out_unref;
  r = zeduve_bo_pin(adev->gmc.pdb0_bo, ZEDUVE_GEM_DOMAIN_VRAM);
  if (r) goto out_unreserve;
  r = zeduve_bo_kmap(adev->gmc.pdb0_bo, &adev->gmc.pdb0_cpu_addr);
  if (r) goto out_unpin;
  // On success only the reservation is dropped. The buffer stays pinned and mapped, because
  // zeduve_gmc_fill_pdb0 writes through the kept CPU address. The labels below undo the steps in
  // reverse order.
  zeduve_bo_unreserve(adev->gmc.pdb0_bo);
  return 0;
out_unpin:
  zeduve_bo_unpin(adev->gmc.pdb0_bo);
out_unreserve:
  zeduve_bo_unreserve(adev->gmc.pdb0_bo);
out_unref:
  zeduve_bo_unref(&adev->gmc.pdb0_bo);
  adev->gmc.pdb0_cpu_addr = nullptr;
  return r;
}

void zeduve_gmc_fill_pdb0(zeduve_device* adev) {
  zeduve_gmc* gmc = &adev->gmc;
  if (!gmc->pdb0_bo || !gmc->pdb0_cpu_addr) return;
  // Must equal the block size used in zeduve_gmc_alloc_pdb0, or the entry count would no longer
  // fit the table.
  const u64 step = (1ull << gmc->pdb0_block_size) * (2ull << 20);
  const u64 span = gmc->xgmi.segment_size * gmc->xgmi.node_count;
  const u64 npdes = (span + step - 1) / step;
  const u64 flags = zeduve_gart_pte_flags(adev) | ZEDUVE_PTE_VALID | ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE |
                    ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_FRAG(gmc->pdb0_block_size + 9) | ZEDUVE_PDE_PTE;
  // Starts at node 0's memory as seen from this node, so the table index follows the hive-wide MC
  // address. On node 1 with 64 GiB segments and 1 GiB steps, entry 64 reaches vram_base_offset,
  // this node's own VRAM.
  u64 addr = adev->vm_manager.vram_base_offset - gmc->xgmi.node_index * gmc->xgmi.segment_size;
  u32 i = 0;
  for (; i < npdes; ++i, addr += step) (void)zeduve_gmc_write_pte(adev, gmc->pdb0_cpu_addr, i, addr, flags);
  zeduve_bo* gart = zeduve_gart_table_bo(adev);
  // The last entry follows the hive's VRAM, just as zeduve_gmc_place_sysvm puts GART right after
  // it. It points at a table instead of mapping memory, so it leaves out ZEDUVE_PDE_PTE and the
  // access flags.
  const u64 gart_pa = gart ? zeduve_gmc_vram_pa(adev, gart) : 0;
  (void)zeduve_gmc_write_pte(adev, gmc->pdb0_cpu_addr, i, gart_pa, ZEDUVE_PTE_VALID | ZEDUVE_PTE_SNOOPED);
}

// ---- RAS -------------------------------------------------------------------------------

namespace {
// The device core's XGMI table in the memory controller's RAS list.
constexpr zeduve_gmc_ras_block kXgmiRasBlock = {zeduve_xgmi_ras_late_init, zeduve_xgmi_ras_fini};
}  // namespace

int zeduve_gmc_ras_late_init(zeduve_device* adev) {
  // The XGMI block has to be installed before the loop below, which is what starts it.
  if (!adev->gmc.xgmi.connected_to_cpu) {
    adev->gmc.xgmi.ras = &zeduve_xgmi_ras_table;
    adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_XGMI] = &kXgmiRasBlock;
  }
  for (const zeduve_gmc_ras_block* b : adev->gmc_ras.blocks)
    if (b && b->late_init) {
      const int r = b->late_init(adev);
      // The first failure ends the start-up without stopping the blocks already started.
      if (r) return r;
    }
  return 0;
}

// Calls every installed stop function whether or not that block's start ran or succeeded, in the
// same order as the start.
void zeduve_gmc_ras_fini(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_GMC_RAS_COUNT; ++i) {
    const zeduve_gmc_ras_block* b = adev->gmc_ras.blocks[i];
    if (b && b->fini) b->fini(adev);
  }
}

}  // namespace orv
