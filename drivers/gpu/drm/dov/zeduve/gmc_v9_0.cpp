// The memory-controller block "gmc_v9_0" of the SOC15 chips: it measures
// and places VRAM, GART and AGP, starts the buffer-object layer and the
// GART table, programs the GFX and MM hubs, flushes TLBs through the
// invalidation engines and offers the GMC 9 entry adjustments.
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/mmhub_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"

#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mca.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

using ull = unsigned long long;
// The register-driven flush uses this one invalidation engine on whichever hub it flushes, under
// flush_lock. The ring path uses ring->vm_inv_eng instead and takes no lock.
constexpr u32 kFlushEngine = 17;

bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// ---- Golden settings ------------------------------------------------------------------------

constexpr soc15_reg_golden kGoldenMmhub[] = {
    {MMHUB_HWIP, 0, 0, mmhub_mmDAGB0_CNTL_MISC2, 0x7, 0xFE5FE0FA},
    {MMHUB_HWIP, 0, 0, mmhub_mmMMEA1_DRAM_WR_CLI2GRP_MAP0, 0x30, 0x55555565},
};
constexpr soc15_reg_golden kGoldenAthub[] = {
    {ATHUB_HWIP, 0, 0, athub_mmRPB_ARB_CNTL, 0xFF00, 0x800},
    {ATHUB_HWIP, 0, 0, athub_mmRPB_ARB_CNTL2, 0xFF00FF, 0x80008},
};

// The literal 2 passed below is the row count of each golden table, so a row added to a table
// takes effect only when the count grows with it. The virtual-function test applies to CHIP_ZEDA10
// alone; CHIP_ZEDA20 gets both tables either way.
void init_golden_registers(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if ((c == CHIP_ZEDA10 && !zeduve_sriov_vf(adev)) || c == CHIP_ZEDA20) {
    soc15_program_register_sequence(adev, kGoldenMmhub, 2);
    soc15_program_register_sequence(adev, kGoldenAthub, 2);
  } else if (c == CHIP_DADED) {
    soc15_program_register_sequence(adev, kGoldenAthub, 2);
  }
}

// ---- TLB flushes ------------------------------------------------------------------------------

// Step 2 of the flush: the semaphore only on the MM hubs, not on Derareriz,
// not on a virtual function, not on a Zuvevuz that is no Daded2.
bool use_semaphore(zeduve_device* adev, u32 vmhub) {
  if (vmhub != ZEDUVE_MMHUB_0 && vmhub != ZEDUVE_MMHUB_1) return false;
  if (adev->asic_type == CHIP_DERARERIZ || zeduve_sriov_vf(adev)) return false;
  // With ZUVEVUZ set and DADED2 clear the result is false; with both set, or with ZUVEVUZ clear,
  // it is true.
  return !((adev->apu_flags & ZEDUVE_APU_IS_ZUVEVUZ) && !(adev->apu_flags & ZEDUVE_APU_IS_DADED2));
}

// Polls `reg` once per microsecond until (value & mask) == want; false on time-out.
bool poll(zeduve_device* adev, u32 reg, u32 mask, u32 want) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if ((RREG32_NO_KIQ(reg) & mask) == want) return true;
    udelay(1);
  }
  // One last read after the loop: the value may have turned up during the final udelay, and
  // without this read that success would be reported as a time-out.
  return (RREG32_NO_KIQ(reg) & mask) == want;
}

}  // namespace

// Flushes one VMID on one hub by writing registers and busy-waiting for the acknowledge. It
// returns nothing, so a caller cannot tell a time-out from success; time-outs only reach the log.
void gmc_v9_0_flush_gpu_tlb(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type) {
  // The check guards the index into adev->vmhub and the shift 1u << vmid below. Arguments out of
  // range are dropped silently. vmhub_count comes from gmc_v9_0_sw_init.
  if (vmhub >= adev->vmhub_count || vmid > 15) return;
  const zeduve_vmhub* hub = &adev->vmhub[vmhub];
  const bool sem = use_semaphore(adev, vmhub);
  u32 req[2];
  u32 n = 0;
  // On a Zeda 20 with XGMI nodes a request of flush type 2 goes first and the caller's type
  // follows, so n becomes 2; otherwise a single request is sent.
  if (adev->asic_type == CHIP_ZEDA20 && adev->gmc.xgmi.node_count) req[n++] = gmc_v9_0_invalidate_req(vmid, 2);
  req[n++] = gmc_v9_0_invalidate_req(vmid, flush_type);
  // The flush goes through the registers even with a ready KIQ ring: the
  // KIQ's write-then-wait packet compares the acknowledge bits with the
  // request word, which a flush request never matches.
  const u32 sem_reg = hub->inv_eng0_sem + hub->eng_stride * kFlushEngine;
  // Engine registers are laid out at a fixed stride, so engine 17 is found at the address of
  // engine 0 plus 17 strides.
  const u32 req_reg = hub->inv_eng0_req + hub->eng_stride * kFlushEngine;
  const u32 ack_reg = hub->inv_eng0_ack + hub->eng_stride * kFlushEngine;
  unsigned long flags;
  // The lock covers semaphore, request and acknowledge together, because all callers share one
  // engine and a second request in between would mix up the acknowledges. Interrupts stay off for
  // the whole exchange, including any polls that run to their time-out.
  spin_lock_irqsave(&adev->gmc.flush_lock, flags);
  // A semaphore that reads 1 has been acquired. Failing to get it is only logged, and the flush
  // goes ahead.
  if (sem && !poll(adev, sem_reg, 1u, 1u)) DRM_ERROR("Timeout waiting for sem acquire in VM flush!\n");
  bool acked = true;
  for (u32 i = 0; i < n; ++i) {
    WREG32_NO_KIQ(req_reg, req[i]);
    // The GFX hub of the chips before Derareriz: a dummy read lets the
    // acknowledge clear.
    if (vmhub == ZEDUVE_GFXHUB_0 && adev->asic_type < CHIP_DERARERIZ) (void)RREG32_NO_KIQ(req_reg);
    // The acknowledge register has one bit per VMID: VMID 3 waits for 0x8. The request loop moves
    // on only after this wait, so two requests never overlap on the engine.
    acked = poll(adev, ack_reg, 1u << vmid, 1u << vmid);
  }
  // Writing 0 gives the semaphore back. It has to follow the last acknowledge, since the engine is
  // in use until then.
  if (sem) WREG32_NO_KIQ(sem_reg, 0);
  spin_unlock_irqrestore(&adev->gmc.flush_lock, flags);
  // Logged after the unlock, so the message does not lengthen the time spent with interrupts off.
  if (!acked) DRM_ERROR("Timeout waiting for VM flush ACK!\n");
}

// Finds the VMID that currently carries the PASID and flushes it. The result is 0 also when no
// VMID carries it, as there is then nothing to flush; only a GPU reset in progress gives -EIO.
int gmc_v9_0_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type, bool all_hub) {
  if (adev->in_gpu_reset) return -EIO;
  // Without a ready KIQ ring: scan the ATC mappings of VMIDs 1 to 15.
  for (u32 vmid = 1; vmid < 16; ++vmid) {
    // Bit 31 marks the mapping as valid and the low 16 bits hold the PASID, so 0x80000005 matches
    // PASID 5 while 0x00000005 is skipped.
    const u32 v = RREG32(soc15_reg(adev, ATHUB_HWIP, 0, 0, athub_mmATC_VMID0_PASID_MAPPING + vmid));
    if (!(v & (1u << 31)) || (v & 0xFFFFu) != pasid) continue;
    if (all_hub)
      for (u32 i = 0; i < adev->vmhub_count; ++i) gmc_v9_0_flush_gpu_tlb(adev, vmid, i, flush_type);
    else
      gmc_v9_0_flush_gpu_tlb(adev, vmid, ZEDUVE_GFXHUB_0, flush_type);
    // The scan ends at the first match, so at most one VMID is flushed per call.
    break;
  }
  return 0;
}

namespace {

// Queues the flush as ring commands instead of touching registers: take the semaphore, write the
// page-directory base, invalidate, release. The new base must come before the invalidation, or the
// hub could refill its TLB from the old directory. pd_addr is returned unchanged.
u64 gmc_v9_0_emit_flush_gpu_tlb(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  const u32 hubi = ring->funcs->vmhub;
  const zeduve_vmhub* hub = &adev->vmhub[hubi];
  const u32 eng = ring->vm_inv_eng;
  const bool sem = use_semaphore(adev, hubi);
  const u32 sem_reg = hub->inv_eng0_sem + hub->eng_stride * eng;
  // Waits on the ring until the semaphore reads 1. The release at the end depends on the same
  // flag, so the two commands are emitted as a pair or not at all.
  if (sem) ring->funcs->emit_reg_wait(ring, sem_reg, 1, 1);
  // Each VMID has its own pair of base registers, ctx_addr_stride apart. A pd_addr of 0x123456001
  // is split into 0x23456001 for the low register and 0x1 for the high one.
  ring->funcs->emit_wreg(ring, hub->ctx0_pt_base_lo + hub->ctx_addr_stride * vmid, static_cast<u32>(pd_addr));
  ring->funcs->emit_wreg(ring, hub->ctx0_pt_base_hi + hub->ctx_addr_stride * vmid, static_cast<u32>(pd_addr >> 32));
  const u32 req = hub->inv_eng0_req + hub->eng_stride * eng, ack = hub->inv_eng0_ack + hub->eng_stride * eng;
  // Rings with a combined write-and-wait command use it; the others go through the common helper
  // with the same arguments. The request has flush type 0, and the wait is for the VMID's own
  // acknowledge bit.
  if (ring->funcs->emit_reg_write_reg_wait)
    ring->funcs->emit_reg_write_reg_wait(ring, req, ack, gmc_v9_0_invalidate_req(vmid, 0), 1u << vmid);
  else
    zeduve_ring_emit_reg_write_reg_wait_helper(ring, req, ack, gmc_v9_0_invalidate_req(vmid, 0), 1u << vmid);
  if (sem) ring->funcs->emit_wreg(ring, sem_reg, 0);
  return pd_addr;
}

// Records on the ring which PASID a VMID now belongs to, in the interrupt handler's lookup table,
// one register per VMID. The GFX hub and MM hub 0 have separate tables; for MM hub 1 nothing is
// emitted.
void gmc_v9_0_emit_pasid_mapping(zeduve_ring* ring, u32 vmid, u32 pasid) {
  zeduve_device* adev = ring->adev;
  const u32 hub = ring->funcs->vmhub;
  if (hub == ZEDUVE_MMHUB_1) return;
  const u32 off = hub == ZEDUVE_GFXHUB_0 ? osssys_mmIH_VMID_0_LUT : osssys_mmIH_VMID_0_LUT_MM;
  ring->funcs->emit_wreg(ring, soc15_reg(adev, OSSSYS_HWIP, 0, 0, off + vmid), pasid);
}

// ---- Entries ------------------------------------------------------------------------------------

constexpr u64 kMtypeMask = 3ull << 57;

u64 gmc_v9_0_map_mtype(zeduve_device*, u32 flags) {
  // Bits 5 to 8 of the flags select the memory type: 0x60 >> 5 is 3 and gives CC. Values without a
  // case, 0 and 1 among them, fall back to NC.
  switch ((flags >> 5) & 0xF) {
    case 2: case 5: return ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_WC);
    case 3: return ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_CC);
    case 4: return ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_UC);
    default: return ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_NC);
  }
}

// Adjusts a directory entry in place; addr and flags are both input and output.
void gmc_v9_0_get_vm_pde(zeduve_device* adev, int level, u64* addr, u64* flags) {
  // Only a pointer to a page table in VRAM is converted to a physical address. Entries that map
  // memory directly (PDE_PTE) and those in system memory keep the address they came with.
  if (!(*flags & ZEDUVE_PDE_PTE) && !(*flags & ZEDUVE_PTE_SYSTEM)) *addr = zeduve_gmc_vram_mc2pa(adev, *addr);
  // Page tables are 64-byte aligned within 48 bits.
  if (*addr & 0xFFFF00000000003Full) {
    // An address ending in 0x40 has its low six bits clear and passes; one ending in 0x20 has bit
    // 5 set and stops the kernel here, before a malformed entry can be used.
    printk(KERN_ERR "zeduve: page-directory address 0x%016llx out of range\n", ull{*addr});
    BUG();
  }
  // gmc_v9_0_sw_init sets walk_further only for some Daded revisions; for other chips the entry is
  // finished here.
  if (!adev->gmc.walk_further) return;
  // With walk_further the flag at PDB0 works the other way round: an entry that maps memory
  // directly loses PDE_PTE, and one that points to a further table gets TF. At PDB1, entries that
  // point to a table get a block fragment size of 9.
  if (level == ZEDUVE_VM_PDB1) {
    if (!(*flags & ZEDUVE_PDE_PTE)) *flags |= ZEDUVE_PDE_BFS(0x9);
  } else if (level == ZEDUVE_VM_PDB0) {
    if (*flags & ZEDUVE_PDE_PTE) *flags &= ~ZEDUVE_PDE_PTE;
    else *flags |= ZEDUVE_PTE_TF;
  }
}

// True when the buffer belongs to another device of the same hive. The test for a nonzero hive_id
// keeps two chips without a hive, both holding 0, from counting as peers.
bool reached_over_xgmi(zeduve_device* adev, zeduve_bo* bo) {
  return bo && bo->tbo.bdev && zeduve_ttm_adev(bo->tbo.bdev) != adev && adev->gmc.xgmi.hive_id &&
         zeduve_ttm_adev(bo->tbo.bdev)->gmc.xgmi.hive_id == adev->gmc.xgmi.hive_id;
}

// Merges the mapping's wishes into the entry flags. The executable bit and memory type are cleared
// first and then copied, so the mapping's values replace what was there instead of being ORed with
// it.
void gmc_v9_0_get_vm_pte(zeduve_device* adev, zeduve_bo_va_mapping* mapping, u64* flags) {
  *flags &= ~ZEDUVE_PTE_EXECUTABLE;
  *flags |= mapping->flags & ZEDUVE_PTE_EXECUTABLE;
  *flags &= ~kMtypeMask;
  *flags |= mapping->flags & kMtypeMask;
  // A PRT entry must not be valid at the same time, so setting the one bit clears the other.
  if (mapping->flags & ZEDUVE_PTE_PRT) {
    *flags |= ZEDUVE_PTE_PRT;
    *flags &= ~ZEDUVE_PTE_VALID;
  }
  const u32 c = adev->asic_type;
  // VRAM of a hive peer is mapped as snooped on these two chips. System pages and mappings without
  // a bo_va are left out; the bo_va test also has to come before the buffer lookup.
  if ((c == CHIP_VOVUDARU || c == CHIP_DERARERIZ) && !(*flags & ZEDUVE_PTE_SYSTEM) && mapping->bo_va &&
      reached_over_xgmi(adev, zeduve_bo_va_buffer(mapping->bo_va)))
    *flags |= ZEDUVE_PTE_SNOOPED;
  // This only adds the snoop bit. A mapping without it does not undo the bit set for a hive peer
  // above.
  if (c == CHIP_DERARERIZ) *flags |= mapping->flags & ZEDUVE_PTE_SNOOPED;
}

// Returns the bytes of VRAM to keep for the firmware's screen image: a fixed 9 MB while VGA mode
// is on, otherwise the size worked out from the viewport.
u32 gmc_v9_0_get_vbios_fb_size(zeduve_device* adev) {
  if (RREG32(soc15_reg(adev, DCE_HWIP, 0, 1, dce_mmVGA_CONTROL)) & 1u) return 9u << 20;
  const u32 off = adev->asic_type == CHIP_DADED    ? dce_mmVIEWPORT_SIZE_daded
                  : adev->asic_type == CHIP_VAZEZI ? dce_mmVIEWPORT_SIZE_vazezi
                                                   : dce_mmVIEWPORT_SIZE;
  const u32 v = RREG32(soc15_reg(adev, DCE_HWIP, 0, 2, off));
  // Two 14-bit fields hold the viewport's dimensions, at 4 bytes per pixel. 0x04380780 gives 1920
  // * 1080 * 4 = 8294400 bytes. Even two full fields stay below 2^32.
  return (v & 0x3FFFu) * ((v >> 16) & 0x3FFFu) * 4u;
}

constexpr zeduve_irq_src_funcs kVmFaultFuncs = {gmc_v9_0_vm_fault_interrupt_state, gmc_v9_0_process_interrupt};
constexpr zeduve_irq_src_funcs kEccFuncs = {gmc_v9_0_ecc_interrupt_state, zeduve_umc_process_ecc_irq};

// The HDP error counting as the memory controller's RAS list starts and stops it.
constexpr zeduve_gmc_ras_block kHdpRasBlock = {zeduve_hdp_ras_late_init, zeduve_hdp_ras_fini};
// The wrappers use mmhub.ras_funcs without a null test, which holds because early init installs
// this block only when that table exists. A missing late-init hook counts as success.
constexpr zeduve_gmc_ras_block kMmhubRasBlock = {
    [](zeduve_device* a) { return a->mmhub.ras_funcs->ras_late_init ? a->mmhub.ras_funcs->ras_late_init(a) : 0; },
    [](zeduve_device* a) {
      if (a->mmhub.ras_funcs->ras_fini) a->mmhub.ras_funcs->ras_fini(a);
    }};
// As with the MM hub, umc.ras_funcs must be set; early init checks that before it installs the
// block.
constexpr zeduve_gmc_ras_block kUmcRasBlock = {
    [](zeduve_device* a) { return a->umc.ras_funcs->ras_late_init ? a->umc.ras_funcs->ras_late_init(a) : 0; },
    [](zeduve_device* a) {
      if (a->umc.ras_funcs->ras_fini) a->umc.ras_funcs->ras_fini(a);
    }};

// The machine-check blocks' tables, as mca_v3_0_init installs them (a
// slot whose table is missing is skipped).
template <zeduve_mca_ras zeduve_mca::*Block>
constexpr zeduve_gmc_ras_block kMcaRasBlock = {
    [](zeduve_device* a) {
      // The table is looked up on each call, not when the block is installed: early init fills the
      // slots, while mca.funcs->init runs only in software init.
      const zeduve_mca_ras_funcs* f = (a->mca.*Block).ras_funcs;
      return f && f->ras_late_init ? f->ras_late_init(a) : 0;
    },
    [](zeduve_device* a) {
      const zeduve_mca_ras_funcs* f = (a->mca.*Block).ras_funcs;
      if (f && f->ras_fini) f->ras_fini(a);
    }};

bool ecc_source(zeduve_device* adev) { return !zeduve_sriov_vf(adev) && !adev->gmc.xgmi.connected_to_cpu; }

// ---- IP-block hooks -----------------------------------------------------------------------------

int gmc_v9_0_early_init(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  zeduve_gmc& g = adev->gmc;
  if (c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ) g.xgmi.supported = true;
  // connected_to_cpu decides much of what follows: BAR resizing, the memory layout, the extra PDB0
  // level, the ECC interrupt and the machine-check blocks. It must be settled before any of them.
  if (c == CHIP_DERARERIZ)
    g.xgmi.connected_to_cpu = adev->smuio_funcs && adev->smuio_funcs->is_host_gpu_xgmi_supported &&
                              adev->smuio_funcs->is_host_gpu_xgmi_supported(adev);
  spin_lock_init(&g.flush_lock);
  g.funcs = &gmc_v9_0_gmc_funcs;
  g.vm_fault.num_types = 1;
  g.vm_fault.funcs = &kVmFaultFuncs;
  g.ecc_irq.num_types = 1;
  g.ecc_irq.funcs = &kEccFuncs;
  zeduve_umc_set_funcs(adev);
  adev->mmhub.funcs = c == CHIP_VOVUDARU ? &mmhub_v9_4_funcs : c == CHIP_DERARERIZ ? &mmhub_v1_7_funcs : &mmhub_v1_0_funcs;
  adev->mmhub.ras_funcs = mmhub_ras_funcs_of(adev);
  // Both tests depend on the assignments just above. Moved ahead of them, they would see no RAS
  // tables and leave the blocks out.
  if (adev->umc.ras_funcs) adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_UMC] = &kUmcRasBlock;
  if (adev->mmhub.ras_funcs) adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_MMHUB] = &kMmhubRasBlock;
  adev->gfxhub.funcs = &gfxhub_v1_0_funcs;
  // The hive layout is known from early init on: device init decides before
  // any block starts whether the chip's hive reset is to be left pending
  // (a node count other than 0).  Software init reads it again and fails on
  // a bad layout.
  if (g.xgmi.supported) (void)adev->gfxhub.funcs->get_xgmi_info(adev);
  adev->hdp.ras_funcs = &hdp_v4_0_ras_funcs;
  adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_HDP] = &kHdpRasBlock;
  if (c == CHIP_DERARERIZ && !g.xgmi.connected_to_cpu) {
    adev->mca.funcs = &mca_v3_0_funcs;
    adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_MCA_MP0] = &kMcaRasBlock<&zeduve_mca::mp0>;
    adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_MCA_MP1] = &kMcaRasBlock<&zeduve_mca::mp1>;
    adev->gmc_ras.blocks[ZEDUVE_GMC_RAS_MCA_MPIO] = &kMcaRasBlock<&zeduve_mca::mpio>;
  }
  // Each aperture spans 4 GB with an inclusive end: the shared one runs from 0x2000000000000000 to
  // 0x20000000FFFFFFFF.
  g.shared_aper_start = 0x2000000000000000ull;
  g.shared_aper_end = g.shared_aper_start + 0xFFFFFFFFull;
  g.private_aper_start = 0x1000000000000000ull;
  g.private_aper_end = g.private_aper_start + 0xFFFFFFFFull;
  return 0;
}

// Measures VRAM and its CPU-visible part, picks the GART size and then places the ranges. Software
// init must call it before the buffer-object layer starts.
int gmc_v9_0_mc_init(zeduve_device* adev) {
  zeduve_gmc& g = adev->gmc;
  // get_memsize counts in megabytes. The widening to 64 bits must precede the shift, since 4096 MB
  // or more would overflow 32 bits.
  g.reported_vram_size = g.usable_vram_size = static_cast<u64>(adev->nbio.funcs->get_memsize(adev)) << 20;
  // Resizing may change BAR 0, so it has to happen before the aperture is read from the resource
  // below.
  if (!is_apu(adev) && !g.xgmi.connected_to_cpu) {
    const int r = zeduve_device_resize_vram_bar(adev);
    if (r) return r;
  }
  const auto& bar0 = adev->pdev->resource[0];
  g.aper_base = static_cast<u32>(bar0.start);
  g.aper_size = static_cast<u32>(bar0.end - bar0.start + 1);
  // The CPU sees the smaller of the two sizes: a 256 MB BAR in front of 8 GB of VRAM gives 256 MB
  // visible.
  g.visible_vram_size = g.aper_size < g.usable_vram_size ? g.aper_size : g.usable_vram_size;
  // A setting of -1 picks the default, 1 GB for Daded and Vazezi and 512 MB otherwise. Other
  // values are taken as megabytes.
  if (zeduve_gart_size == -1)
    g.gart_size = (adev->asic_type == CHIP_DADED || adev->asic_type == CHIP_VAZEZI) ? 1ull << 30 : 512ull << 20;
  else
    g.gart_size = static_cast<u64>(static_cast<u32>(zeduve_gart_size)) << 20;
  g.gart_size += adev->pm.smu_prv_buffer_size;
  // The layout.
  zeduve_gmc_xgmi& x = g.xgmi;
  // Each node of a hive has its own segment: with 64 GB segments, node 2 starts 128 GB above the
  // hub's frame-buffer location. A node index of 0 adds nothing.
  const u64 base = adev->mmhub.funcs->get_fb_location(adev) + x.node_index * x.segment_size;
  if (x.connected_to_cpu) {
    zeduve_gmc_place_sysvm(adev, &g);
  } else {
    zeduve_gmc_place_vram(adev, &g, base);
    zeduve_gmc_place_gart(adev, &g);
    zeduve_gmc_place_agp(adev, &g);
  }
  adev->vm_manager.vram_base_offset = adev->gfxhub.funcs->get_mc_fb_offset(adev) + x.node_index * x.segment_size;
  return 0;
}

int gmc_v9_0_gart_init(zeduve_device* adev) {
  // A second call keeps the existing table and reports success.
  if (adev->gart.bo) {
    printk(KERN_WARNING "ZEDA10 PCIE GART already initialized\n");
    return 0;
  }
  zeduve_gmc& g = adev->gmc;
  // A chip connected to the CPU gets one extra directory level, PDB0, whose buffer is allocated at
  // the end of this method.
  g.pdb0_depth = g.xgmi.connected_to_cpu ? 1 : 0;
  g.pdb0_block_size = g.xgmi.connected_to_cpu ? 12 : 0;
  int r = zeduve_gart_init(adev);
  if (r) return r;
  // Eight bytes per entry: 131072 pages need a 1 MB table. The size is set here because the VRAM
  // allocation below follows.
  adev->gart.table_size = adev->gart.num_gpu_pages * 8;
  adev->gart.gart_pte_flags = ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_UC) | ZEDUVE_PTE_EXECUTABLE;
  r = zeduve_gart_table_vram_alloc(adev);
  if (r) return r;
  if (g.xgmi.connected_to_cpu) r = zeduve_gmc_alloc_pdb0(adev);
  return r;
}

// Prepares the state that needs no running hardware block: hubs, VM size, interrupt sources,
// memory layout, buffer objects and GART table. A failing step returns its error at once.
int gmc_v9_0_sw_init(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  zeduve_gmc& g = adev->gmc;
  adev->gfxhub.funcs->init(adev);
  adev->mmhub.funcs->init(adev);
  if (adev->mca.funcs && adev->mca.funcs->init) adev->mca.funcs->init(adev);

  int width = 0, type = 0, vendor = 0;
  (void)zeduve_revudededevo_get_vram_info(adev, &width, &type, &vendor);
  if (zeduve_sriov_vf(adev)) g.vram_bus_width = 2048;
  else if (zeduve_emu_mode != 1) g.vram_bus_width = static_cast<u32>(width);
  // Fallback when no width is known: channels times 64 bits on an APU, 128 otherwise, so 8
  // channels give 1024. Without a channel query the width stays 0.
  if (!g.vram_bus_width) {
    const u32 ch = adev->df_funcs && adev->df_funcs->get_hbm_channel_number ? adev->df_funcs->get_hbm_channel_number(adev) : 0;
    g.vram_bus_width = (is_apu(adev) ? 64u : 128u) * ch;
  }
  g.vram_type = static_cast<u32>(type);
  g.vram_vendor = static_cast<u8>(vendor);

  switch (c) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20: case CHIP_VAZEZI: case CHIP_DERARERIZ:
      adev->vmhub_count = 2;
      zeduve_vm_adjust_size(adev, 256 * 1024, 9, 3, zeduve_sriov_vf(adev) ? 47 : 48);
      break;
    case CHIP_VOVUDARU:
      adev->vmhub_count = 3;
      zeduve_vm_adjust_size(adev, 256 * 1024, 9, 3, 48);
      break;
    case CHIP_DADED:
      adev->vmhub_count = 2;
      if (adev->rev_id == 0 || adev->rev_id == 1) {
        zeduve_vm_adjust_size(adev, 256 * 1024, 9, 3, 48);
      } else {
        zeduve_vm_adjust_size(adev, 128 * 1024 + 512, 9, 2, 48);
        // num_level is read after zeduve_vm_adjust_size for this reason: the choice depends on the
        // level count for the size just requested.
        g.walk_further = adev->vm_manager.num_level > 1;
      }
      break;
    default:
      return -EINVAL;
  }

  // One vm_fault source is registered under several interrupt clients, so all of them end up in
  // gmc_v9_0_process_interrupt. Vovudaru, with its third hub, adds VMC1.
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_VMC, 0, &g.vm_fault);
  if (r) return r;
  if (c == CHIP_VOVUDARU) {
    r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_VMC1, 0, &g.vm_fault);
    if (r) return r;
  }
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_UTCL2, 0, &g.vm_fault);
  if (r) return r;
  if (ecc_source(adev)) {
    r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_DF, 0, &g.ecc_irq);
    if (r) return r;
  }

  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  r = dma_set_mask_and_coherent(adev->dev, DMA_BIT_MASK(44));
  if (r) {
    printk(KERN_WARNING "zeduve: No suitable DMA available.\n");
    return r;
  }
  // Every page OrvaleOS hands out lies below 4 GB: 44-bit DMA never needs
  // bounce buffers here.

  if (g.xgmi.supported) {
    r = adev->gfxhub.funcs->get_xgmi_info(adev);
    if (r) return r;
  }
  r = gmc_v9_0_mc_init(adev);
  if (r) return r;
  zeduve_gmc_reserve_vbios_fb(adev);
  // The order is fixed: the layer needs the sizes from gmc_v9_0_mc_init, and gmc_v9_0_gart_init
  // needs the layer to put its table in VRAM.
  r = zeduve_bo_init(adev);
  if (r) return r;
  r = gmc_v9_0_gart_init(adev);
  if (r) return r;
  adev->vm_manager.first_kcd_vmid = (c == CHIP_VOVUDARU || c == CHIP_DERARERIZ) ? 3 : 8;
  zeduve_vm_manager_init(adev);
  // Kept for gmc_v9_0_restore_registers, which writes this value back.
  if (c == CHIP_DADED) g.saved_sdpif_cntl = RREG32(soc15_reg(adev, DCE_HWIP, 0, 2, dce_mmHUBP0_SDPIF_CNTL_daded));
  return 0;
}

// Takes software init down: everything that holds buffer objects is released before zeduve_bo_fini
// ends the layer they came from.
int gmc_v9_0_sw_fini(zeduve_device* adev) {
  zeduve_gmc_ras_fini(adev);
  zeduve_gem_force_release(adev);
  zeduve_vm_manager_fini(adev);
  zeduve_gart_table_vram_free(adev);
  zeduve_bo_free_kernel(&adev->gmc.pdb0_bo, nullptr, &adev->gmc.pdb0_cpu_addr);
  zeduve_bo_fini(adev);
  return 0;
}

int gmc_v9_0_gart_enable(zeduve_device* adev) {
  // PDB0 has to be filled before the hubs are enabled, as they may start walking it from then on.
  if (adev->gmc.xgmi.connected_to_cpu) zeduve_gmc_fill_pdb0(adev);
  if (!adev->gart.bo) {
    printk(KERN_ERR "zeduve: No VRAM object for PCIE GART.\n");
    return -EINVAL;
  }
  // The table must not move while the hubs use it, hence the pin; gmc_v9_0_gart_disable unpins it.
  // Only a virtual function in GPU reset skips the step.
  if (!(zeduve_sriov_vf(adev) && adev->in_gpu_reset)) {
    const int r = zeduve_gart_table_vram_pin(adev);
    if (r) return r;
  }
  int r = adev->gfxhub.funcs->gart_enable(adev);
  if (r) return r;
  r = adev->mmhub.funcs->gart_enable(adev);
  if (r) return r;
  printk(KERN_INFO "zeduve: PCIE GART of %uM enabled.\n", static_cast<u32>(adev->gmc.gart_size >> 20));
  if (adev->gmc.pdb0_bo)
    printk(KERN_INFO "zeduve: PDB0 located at 0x%016llX\n", ull{zeduve_bo_gpu_offset(adev->gmc.pdb0_bo)});
  printk(KERN_INFO "zeduve: PTB located at 0x%016llX\n", ull{zeduve_bo_gpu_offset(adev->gart.bo)});
  // Set only after both hubs were enabled without error; gmc_v9_0_hw_fini clears it again.
  adev->gart.ready = true;
  return 0;
}

int gmc_v9_0_hw_init(zeduve_device* adev) {
  init_golden_registers(adev);
  // Only chips with display controllers are touched. Both writes change just their own bits:
  // 0x00030001 in the render control becomes 0x00000001.
  if (adev->num_crtc) {
    const u32 hdp = soc15_reg(adev, DCE_HWIP, 0, 1, dce_mmVGA_HDP_CONTROL);
    WREG32(hdp, RREG32(hdp) | (1u << 4));
    const u32 render = soc15_reg(adev, DCE_HWIP, 0, 1, dce_mmVGA_RENDER_CONTROL);
    WREG32(render, RREG32(render) & ~(3u << 16));
  }
  if (adev->mmhub.funcs->update_power_gating) adev->mmhub.funcs->update_power_gating(adev, true);
  if (adev->hdp_funcs->init_registers) adev->hdp_funcs->init_registers(adev);
  // Pushes pending CPU writes to VRAM out of the HDP, so that the GPU does not read stale data
  // once the hubs are running.
  zeduve_device_flush_hdp(adev, nullptr);
  if (!zeduve_sriov_vf(adev)) {
    // A zeduve_vm_fault_stop of 2 gives false, other values give true. A virtual function leaves
    // the hubs' fault defaults alone.
    const bool value = zeduve_vm_fault_stop != 2;
    adev->gfxhub.funcs->set_fault_enable_default(adev, value);
    adev->mmhub.funcs->set_fault_enable_default(adev, value);
  }
  // Drops old VMID 0 translations on each hub before the GART is enabled, so that none from an
  // earlier set-up survives.
  for (u32 i = 0; i < adev->vmhub_count; ++i) gmc_v9_0_flush_gpu_tlb(adev, 0, i, 0);
  if (adev->umc.funcs && adev->umc.funcs->init_registers) adev->umc.funcs->init_registers(adev);
  return gmc_v9_0_gart_enable(adev);
}

// The hubs stop first: unpinned earlier, the table could move while a hub still reads it.
void gmc_v9_0_gart_disable(zeduve_device* adev) {
  adev->gfxhub.funcs->gart_disable(adev);
  adev->mmhub.funcs->gart_disable(adev);
  zeduve_gart_table_vram_unpin(adev);
}

int gmc_v9_0_hw_fini(zeduve_device* adev) {
  gmc_v9_0_gart_disable(adev);
  adev->gart.ready = false;
  if (zeduve_sriov_vf(adev)) {
    DRM_DEBUG("For SRIOV client, shouldn't do anything.\n");
    return 0;
  }
  (void)zeduve_irq_put(adev, &adev->gmc.vm_fault, 0);
  return 0;
}

int gmc_v9_0_suspend(zeduve_device* adev) { return gmc_v9_0_hw_fini(adev); }

// Runs the full hardware init again, then resets the VMIDs so that later work does not rely on
// assignments made before the suspend.
int gmc_v9_0_resume(zeduve_device* adev) {
  const int r = gmc_v9_0_hw_init(adev);
  if (r) return r;
  zeduve_vmid_reset_all(adev);
  return 0;
}

int gmc_v9_0_late_init(zeduve_device* adev) {
  // gmc_v9_0_emit_flush_gpu_tlb reads ring->vm_inv_eng, so the engines have to be assigned before
  // a ring flushes.
  int r = zeduve_gmc_assign_inv_engines(adev);
  if (r) return r;
  // Zeda 10 without UMC RAS: no forced ECC partial-write read-modify-write.
  if (adev->asic_type == CHIP_ZEDA10 && !zeduve_sriov_vf(adev) && !(adev->ras_enabled & 1u) &&
      adev->df_funcs && adev->df_funcs->enable_ecc_force_par_wr_rmw)
    adev->df_funcs->enable_ecc_force_par_wr_rmw(adev, false);
  // Where error counts can be harvested across a reset, they are kept to be read later; otherwise
  // they start from zero here.
  if (!zeduve_ras_persistent_edc_harvesting_supported(adev)) {
    if (adev->mmhub.ras_funcs && adev->mmhub.ras_funcs->reset_ras_error_count)
      adev->mmhub.ras_funcs->reset_ras_error_count(adev);
    if (adev->hdp.ras_funcs && adev->hdp.ras_funcs->reset_ras_error_count)
      adev->hdp.ras_funcs->reset_ras_error_count(adev);
  }
  r = zeduve_gmc_ras_late_init(adev);
  if (r) return r;
  // The fault interrupt is enabled last, once the steps before it have succeeded; the
  // zeduve_irq_put in gmc_v9_0_hw_fini is its counterpart.
  return zeduve_irq_get(adev, &adev->gmc.vm_fault, 0);
}

// This hook and the next three are fixed answers: they read no register and wait for nothing.
bool gmc_v9_0_is_idle(zeduve_device*) { return true; }
int gmc_v9_0_wait_for_idle(zeduve_device*) { return 0; }
int gmc_v9_0_soft_reset(zeduve_device*) { return 0; }
int gmc_v9_0_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

int gmc_v9_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  (void)adev->mmhub.funcs->set_clockgating(adev, state);
  (void)athub_update_clockgating_zeda(adev, state);
  return 0;
}

void gmc_v9_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  adev->mmhub.funcs->get_clockgating(adev, flags);
  // On a virtual function this wipes the hub's flags, but the ATHUB bits are read afterwards and
  // can still be added: bit 18 gives MGCG, bit 19 gives LS.
  if (zeduve_sriov_vf(adev)) *flags = 0;
  const u32 v = RREG32(soc15_reg(adev, ATHUB_HWIP, 0, 0, athub_mmATHUB_MISC_CNTL));
  if (v & (1u << 18)) *flags |= ZEDUVE_CG_SUPPORT_ATHUB_MGCG;
  if (v & (1u << 19)) *flags |= ZEDUVE_CG_SUPPORT_ATHUB_LS;
}

constexpr zeduve_ip_funcs gmc_v9_0_ip_funcs = {
    .name = "gmc_v9_0",
    .early_init = gmc_v9_0_early_init,
    .late_init = gmc_v9_0_late_init,
    .sw_init = gmc_v9_0_sw_init,
    .sw_fini = gmc_v9_0_sw_fini,
    .hw_init = gmc_v9_0_hw_init,
    .hw_fini = gmc_v9_0_hw_fini,
    .suspend = gmc_v9_0_suspend,
    .resume = gmc_v9_0_resume,
    .is_idle = gmc_v9_0_is_idle,
    .wait_for_idle = gmc_v9_0_wait_for_idle,
    .soft_reset = gmc_v9_0_soft_reset,
    .set_clockgating_state = gmc_v9_0_set_clockgating_state,
    .set_powergating_state = gmc_v9_0_set_powergating_state,
    .get_clockgating_state = gmc_v9_0_get_clockgating_state,
};

}  // namespace

// Applies to Daded only and needs software init to have saved the value. The register is read
// back, and a mismatch is logged without a retry.
void gmc_v9_0_restore_registers(zeduve_device* adev) {
  if (adev->asic_type != CHIP_DADED) return;
  const u32 reg = soc15_reg(adev, DCE_HWIP, 0, 2, dce_mmHUBP0_SDPIF_CNTL_daded);
  WREG32(reg, adev->gmc.saved_sdpif_cntl);
  const u32 v = RREG32(reg);
  if (v != adev->gmc.saved_sdpif_cntl)
    printk(KERN_WARNING "zeduve: Register restore failed: 0x%08x != 0x%08x\n", v, adev->gmc.saved_sdpif_cntl);
}

// The table that early init stores in gmc.funcs. set_prt is null, while PRT is handled per entry
// in gmc_v9_0_get_vm_pte.
constexpr zeduve_gmc_funcs gmc_v9_0_gmc_funcs = {
    .flush_gpu_tlb = gmc_v9_0_flush_gpu_tlb,
    .flush_gpu_tlb_pasid = gmc_v9_0_flush_gpu_tlb_pasid,
    .emit_flush_gpu_tlb = gmc_v9_0_emit_flush_gpu_tlb,
    .emit_pasid_mapping = gmc_v9_0_emit_pasid_mapping,
    .set_prt = nullptr,
    .map_mtype = gmc_v9_0_map_mtype,
    .get_vm_pde = gmc_v9_0_get_vm_pde,
    .get_vm_pte = gmc_v9_0_get_vm_pte,
    .get_vbios_fb_size = gmc_v9_0_get_vbios_fb_size,
};

constexpr zeduve_ip_block_version gmc_v9_0_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 9, 0, 0, &gmc_v9_0_ip_funcs};

}  // namespace orv
