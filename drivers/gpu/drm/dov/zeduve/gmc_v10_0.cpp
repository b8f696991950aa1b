// The memory-controller block "gmc_v10_0" of the NV chips: it measures and
// places VRAM, GART and AGP, starts the buffer-object layer and the GART
// table, programs the NV hubs, and flushes TLBs through the invalidation
// engines, or on the GFX hub through a small copy-engine job while the
// copy engine runs.
#include "drivers/gpu/drm/dov/zeduve/gmc_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_umc.h"

#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/vmhub_v2.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

using ull = unsigned long long;
constexpr u32 kFlushEngine = 17;

bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
bool vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
// GFX hub 2.1, MM hub 2.3 and ATHUB 2.1 arrive with Roroze Zaruzor.
bool from_roroze(zeduve_device* adev) { return adev->asic_type >= CHIP_ROROZE_ZARUZOR; }

u32 hub_rreg(zeduve_device* adev, u32 hub, u32 reg) {
  return soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, hub == ZEDUVE_GFXHUB_0 ? GC_HWIP : MMHUB_HWIP);
}
void hub_wreg(zeduve_device* adev, u32 hub, u32 reg, u32 v) {
  soc15_rlc_wreg(adev, reg, v, SOC15_RLC_PLAIN, hub == ZEDUVE_GFXHUB_0 ? GC_HWIP : MMHUB_HWIP);
}

// Polls `reg` once per microsecond until (value & mask) == mask; false on time-out.
bool poll(zeduve_device* adev, u32 hub, u32 reg, u32 mask) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if ((hub_rreg(adev, hub, reg) & mask) == mask) return true;
    udelay(1);
  }
  return false;
}

u32 invalidate_req(zeduve_device* adev, u32 hub, u32 vmid, u32 type) {
  const zeduve_vmhub_funcs* f = adev->vmhub[hub].hub_funcs;
  return f ? f->get_invalidate_req(vmid, type) : vmhub_v2_invalidate_req(vmid, type);
}

// The job flush of the GFX hub: one NOP on the buffer-move ring, whose VM
// flush for the GART table's page directory does the invalidation.  The
// wait for it is bounded by half the shortest job time-out: a job that has
// not run by then sits behind a hung one (with recovery off nothing ever
// resets it, and its fence never signals), and the caller, often a
// program's request, must not wait for it for ever.  The bound is shorter
// than the job time-out because callers flush holding a buffer's
// reservation (a VM's page tables bound into the GART at open), and the
// reset, once the hung job times out, reserves buffers of its own: it must
// never wait behind this wait for longer than the time-out it acts on.
// -ETIMEDOUT then: the caller flushes through the registers, and until that
// job's fence signals later flushes do so at once.
int flush_through_copy_engine(zeduve_device* adev) {
  zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, 16 * 4, ZEDUVE_IB_POOL_IMMEDIATE, &job);
  if (r) {
    mutex_unlock(&adev->mman.gtt_window_lock);
    return r;
  }
  job->vm_pd_addr = zeduve_gmc_pd_addr(zeduve_gart_table_bo(adev));
  job->vm_needs_flush = true;
  job->ibs->ptr[job->ibs->length_dw++] = ring->funcs->nop;
  ring->funcs->pad_ib(ring, &job->ibs[0]);
  dma_fence* fence = nullptr;
  r = zeduve_job_submit(job, &adev->mman.entity, ZEDUVE_FENCE_OWNER_UNDEFINED, &fence);
  if (r) {
    zeduve_job_free(job);
    mutex_unlock(&adev->mman.gtt_window_lock);
    return r;
  }
  mutex_unlock(&adev->mman.gtt_window_lock);
  const long left = dma_fence_wait_timeout(fence, false, zeduve_fence_idle_bound(adev));
  if (left > 0) {
    dma_fence_put(fence);
    return 0;
  }
  mutex_lock(&adev->mman.gtt_window_lock);
  dma_fence_put(adev->gmc.stuck_tlb_flush);
  adev->gmc.stuck_tlb_flush = fence;
  mutex_unlock(&adev->mman.gtt_window_lock);
  return left < 0 ? static_cast<int>(left) : -ETIMEDOUT;
}

// Whether an earlier copy-engine flush is still stuck on its ring (the
// gtt_window_lock held); one that has signalled since is dropped.
bool copy_engine_flush_stuck(zeduve_device* adev) {
  dma_fence* f = adev->gmc.stuck_tlb_flush;
  if (!f) return false;
  if (!dma_fence_is_signaled(f)) return true;
  dma_fence_put(f);
  adev->gmc.stuck_tlb_flush = nullptr;
  return false;
}

}  // namespace

void gmc_v10_0_flush_vm_hub(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type) {
  const zeduve_vmhub* hub = &adev->vmhub[vmhub];
  const bool sem = vmhub != ZEDUVE_GFXHUB_0 && !vf(adev);
  const u32 req = invalidate_req(adev, vmhub, vmid, flush_type);
  const u32 sem_reg = hub->inv_eng0_sem + hub->eng_stride * kFlushEngine;
  const u32 req_reg = hub->inv_eng0_req + hub->eng_stride * kFlushEngine;
  const u32 ack_reg = hub->inv_eng0_ack + hub->eng_stride * kFlushEngine;
  unsigned long flags;
  spin_lock_irqsave(&adev->gmc.flush_lock, flags);
  if (sem && !poll(adev, vmhub, sem_reg, 1u)) DRM_ERROR("Timeout waiting for sem acquire in VM flush!\n");
  hub_wreg(adev, vmhub, req_reg, req);
  // The GFX hub of the chips before Roroze Zaruzor: a dummy read lets the
  // acknowledge clear.
  if (vmhub == ZEDUVE_GFXHUB_0 && !from_roroze(adev)) (void)hub_rreg(adev, vmhub, req_reg);
  const bool acked = poll(adev, vmhub, ack_reg, 1u << vmid);
  if (sem) hub_wreg(adev, vmhub, sem_reg, 0);
  spin_unlock_irqrestore(&adev->gmc.flush_lock, flags);
  if (!acked) DRM_ERROR("Timeout waiting for VM flush hub: %d!\n", static_cast<int>(vmhub));
}

void gmc_v10_0_flush_gpu_tlb(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type) {
  zeduve_device_flush_hdp(adev, nullptr);
  // The KIQ path needs a ready KIQ ring, which this system's graphics block
  // does not start yet: the flush goes on below.
  mutex_lock(&adev->mman.gtt_window_lock);
  if (vmhub == ZEDUVE_MMHUB_0) {
    gmc_v10_0_flush_vm_hub(adev, vmid, ZEDUVE_MMHUB_0, 0);
    mutex_unlock(&adev->mman.gtt_window_lock);
    return;
  }
  BUG_ON(vmhub != ZEDUVE_GFXHUB_0);
  zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  // A device that is shutting down flushes through its registers: its fence
  // driver's hardware part is finished and its interrupt ring no longer
  // processed, so a copy-engine job would end only by the fence fallback
  // timer (GART entries are cleared while the blocks go down).
  // So does one whose fence interrupts are not on yet (a block's hardware
  // init before the fence driver's, such as the display's GTT buffers on a
  // chip whose copy engine starts first): the job's fence would signal only
  // by the fallback timer, half a second later.
  if (!adev->mman.buffer_funcs_enabled || !adev->ib_pool_ready || adev->in_gpu_reset || adev->shutdown || !ring ||
      !ring->sched.ready ||
      (ring->fence_drv.irq_src && !zeduve_irq_enabled(adev, ring->fence_drv.irq_src, ring->fence_drv.irq_type)) ||
      copy_engine_flush_stuck(adev)) {
    gmc_v10_0_flush_vm_hub(adev, vmid, ZEDUVE_GFXHUB_0, 0);
    mutex_unlock(&adev->mman.gtt_window_lock);
    return;
  }
  const int r = flush_through_copy_engine(adev);
  if (!r) return;
  DRM_ERROR("Error flushing GPU TLB using the SDMA (%d)!\n", r);
  // No job ran, so the translations are still cached: invalidate them
  // through the registers instead.
  mutex_lock(&adev->mman.gtt_window_lock);
  gmc_v10_0_flush_vm_hub(adev, vmid, ZEDUVE_GFXHUB_0, 0);
  mutex_unlock(&adev->mman.gtt_window_lock);
}

int gmc_v10_0_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type, bool all_hub) {
  // Without a ready KIQ ring: scan the ATC mappings of VMIDs 1 to 15.
  for (u32 vmid = 1; vmid < 16; ++vmid) {
    const u32 v = RREG32(soc15_reg(adev, ATHUB_HWIP, 0, 0, athub_mmATC_VMID0_PASID_MAPPING + vmid));
    if (!(v & (1u << 31)) || (v & 0xFFFFu) != pasid) continue;
    if (all_hub)
      for (u32 i = 0; i < adev->vmhub_count; ++i) gmc_v10_0_flush_gpu_tlb(adev, vmid, i, flush_type);
    else
      gmc_v10_0_flush_gpu_tlb(adev, vmid, ZEDUVE_GFXHUB_0, flush_type);
    return 0;
  }
  return 0;
}

namespace {

u64 gmc_v10_0_emit_flush_gpu_tlb(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  const u32 hubi = ring->funcs->vmhub;
  const zeduve_vmhub* hub = &adev->vmhub[hubi];
  const u32 eng = ring->vm_inv_eng;
  const u32 req = invalidate_req(adev, hubi, vmid, 0);
  const bool sem = hubi != ZEDUVE_GFXHUB_0 && !vf(adev);
  const u32 sem_reg = hub->inv_eng0_sem + hub->eng_stride * eng;
  if (sem) ring->funcs->emit_reg_wait(ring, sem_reg, 1, 1);
  ring->funcs->emit_wreg(ring, hub->ctx0_pt_base_lo + hub->ctx_addr_stride * vmid, static_cast<u32>(pd_addr));
  ring->funcs->emit_wreg(ring, hub->ctx0_pt_base_hi + hub->ctx_addr_stride * vmid, static_cast<u32>(pd_addr >> 32));
  const u32 req_reg = hub->inv_eng0_req + hub->eng_stride * eng, ack_reg = hub->inv_eng0_ack + hub->eng_stride * eng;
  if (ring->funcs->emit_reg_write_reg_wait)
    ring->funcs->emit_reg_write_reg_wait(ring, req_reg, ack_reg, req, 1u << vmid);
  else
    zeduve_ring_emit_reg_write_reg_wait_helper(ring, req_reg, ack_reg, req, 1u << vmid);
  if (sem) ring->funcs->emit_wreg(ring, sem_reg, 0);
  return pd_addr;
}

void gmc_v10_0_emit_pasid_mapping(zeduve_ring* ring, u32 vmid, u32 pasid) {
  zeduve_device* adev = ring->adev;
  const u32 off = ring->funcs->vmhub == ZEDUVE_GFXHUB_0 ? osssys_mmIH_VMID_0_LUT : osssys_mmIH_VMID_0_LUT_MM;
  ring->funcs->emit_wreg(ring, soc15_reg(adev, OSSSYS_HWIP, 0, 0, off + vmid), pasid);
}

constexpr u64 kMtypeMask = 7ull << 48;

}  // namespace

u64 gmc_v10_0_map_mtype(zeduve_device*, u32 flags) {
  switch ((flags >> 5) & 0xF) {
    case 2: return ZEDUVE_PTE_MTYPE_NV10(ZEDUVE_MTYPE_WC);
    case 3: return ZEDUVE_PTE_MTYPE_NV10(ZEDUVE_MTYPE_CC);
    case 4: return ZEDUVE_PTE_MTYPE_NV10(ZEDUVE_MTYPE_UC);
    default: return ZEDUVE_PTE_MTYPE_NV10(ZEDUVE_MTYPE_NC);
  }
}

void gmc_v10_0_get_vm_pde(zeduve_device* adev, int level, u64* addr, u64* flags) {
  if (!(*flags & ZEDUVE_PDE_PTE) && !(*flags & ZEDUVE_PTE_SYSTEM)) *addr = zeduve_gmc_vram_mc2pa(adev, *addr);
  // Page tables are 64-byte aligned within 48 bits.
  if (*addr & 0xFFFF00000000003Full) {
    printk(KERN_ERR "zeduve: page-directory address 0x%016llx out of range\n", ull{*addr});
    BUG();
  }
  if (!adev->gmc.walk_further) return;
  if (level == ZEDUVE_VM_PDB1) {
    if (!(*flags & ZEDUVE_PDE_PTE)) *flags |= ZEDUVE_PDE_BFS(0x9);
  } else if (level == ZEDUVE_VM_PDB0) {
    if (*flags & ZEDUVE_PDE_PTE) *flags &= ~ZEDUVE_PDE_PTE;
    else *flags |= ZEDUVE_PTE_TF;
  }
}

void gmc_v10_0_get_vm_pte(zeduve_device*, zeduve_bo_va_mapping* mapping, u64* flags) {
  *flags &= ~ZEDUVE_PTE_EXECUTABLE;
  *flags |= mapping->flags & ZEDUVE_PTE_EXECUTABLE;
  *flags &= ~kMtypeMask;
  *flags |= mapping->flags & kMtypeMask;
  if (mapping->flags & ZEDUVE_PTE_PRT) {
    *flags |= ZEDUVE_PTE_PRT | ZEDUVE_PTE_LOG | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED;
    *flags &= ~ZEDUVE_PTE_VALID;
  }
}

u32 gmc_v10_0_get_vbios_fb_size(zeduve_device* adev) {
  if (RREG32(soc15_reg(adev, DCE_HWIP, 0, 1, dce_mmVGA_CONTROL)) & 1u) return 9u << 20;
  const u32 vp = RREG32(soc15_reg(adev, DCE_HWIP, 0, 2, dce_mmHUBP0_DCSURF_PRI_VIEWPORT_DIMENSION));
  const u32 pitch = RREG32(soc15_reg(adev, DCE_HWIP, 0, 2, dce_mmHUBPREQ0_DCSURF_SURFACE_PITCH));
  return ((vp >> 16) & 0x3FFFu) * (pitch & 0x3FFFu) * 4u;
}

// ---- Faults ---------------------------------------------------------------------------------

int gmc_v10_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  const u64 addr = static_cast<u64>(entry->src_data[0]) << 12 | static_cast<u64>(entry->src_data[1] & 0xF) << 44;
  const bool retry = entry->src_data[1] & 0x80;
  if (retry) {
    if (entry->ih != &adev->irq.ih_soft) {
      if (zeduve_gmc_fault_seen(adev, addr, static_cast<u16>(entry->pasid), entry->timestamp)) return 1;
      if (entry->ih == &adev->irq.ih) {
        zeduve_irq_delegate(adev, entry, 8);
        return 1;
      }
    }
    if (zeduve_vm_handle_fault(adev, entry->pasid, addr)) return 1;
  }
  const u32 hub_index = entry->vmid_src ? ZEDUVE_MMHUB_0 : ZEDUVE_GFXHUB_0;
  const zeduve_vmhub* hub = &adev->vmhub[hub_index];
  u32 status = 0;
  if (!vf(adev)) {
    // The GFX hub of the chips before Roroze Zaruzor latches the status on a first read.
    if (hub_index == ZEDUVE_GFXHUB_0 && !from_roroze(adev)) (void)RREG32(hub->l2_fault_status);
    status = RREG32(hub->l2_fault_status);
    WREG32(hub->l2_fault_cntl, RREG32(hub->l2_fault_cntl) | 1u);
  }
  zeduve_task_info task = {};
  zeduve_vm_get_task_info(adev, entry->pasid, &task);
  printk(KERN_ERR "zeduve: [%s] page fault (src_id:%u ring:%u vmid:%u pasid:%u, for process %s pid %d thread %s pid %d)\n",
         hub_index == ZEDUVE_GFXHUB_0 ? "gfxhub" : "mmhub", entry->src_id, entry->ring_id, entry->vmid, entry->pasid,
         task.process_name, task.tgid, task.task_name, task.pid);
  const u32 client = entry->client_id < ZEDUVE_IRQ_CLIENTID_MAX ? entry->client_id : 0;
  printk(KERN_ERR "zeduve:   in page starting at address 0x%016llx from client 0x%x (%s)\n", ull{addr},
         entry->client_id, zeduve_ih_clientid_name[client]);
  if (!vf(adev) && hub->hub_funcs) hub->hub_funcs->print_l2_protection_fault_status(adev, status);
  return 0;
}

int gmc_v10_0_vm_fault_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (state > 1) return 0;
  zeduve_gmc_set_fault_masks(adev, ZEDUVE_MMHUB_0, state != 0);
  zeduve_gmc_set_fault_masks(adev, ZEDUVE_GFXHUB_0, state != 0);
  return 0;
}

namespace {

int gmc_v10_0_ecc_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

constexpr zeduve_irq_src_funcs kVmFaultFuncs = {gmc_v10_0_vm_fault_interrupt_state, gmc_v10_0_process_interrupt};
constexpr zeduve_irq_src_funcs kEccFuncs = {gmc_v10_0_ecc_interrupt_state, zeduve_umc_process_ecc_irq};

// ---- IP-block hooks -----------------------------------------------------------------------------

int gmc_v10_0_early_init(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  zeduve_gmc& g = adev->gmc;
  adev->mmhub.funcs = c == CHIP_VEROZUD || c == CHIP_VEZUDO_DURO ? &mmhub_v2_3_funcs : &mmhub_v2_0_funcs;
  adev->mmhub.ras_funcs = nullptr;
  adev->gfxhub.funcs = from_roroze(adev) ? &gfxhub_v2_1_funcs : &gfxhub_v2_0_funcs;
  spin_lock_init(&g.flush_lock);
  if (!g.funcs) g.funcs = &gmc_v10_0_gmc_funcs;
  g.vm_fault.num_types = 1;
  g.vm_fault.funcs = &kVmFaultFuncs;
  if (!vf(adev)) {
    g.ecc_irq.num_types = 1;
    g.ecc_irq.funcs = &kEccFuncs;
  }
  zeduve_umc_set_funcs(adev);
  g.shared_aper_start = 0x2000000000000000ull;
  g.shared_aper_end = g.shared_aper_start + 0xFFFFFFFFull;
  g.private_aper_start = 0x1000000000000000ull;
  g.private_aper_end = g.private_aper_start + 0xFFFFFFFFull;
  return 0;
}

int gmc_v10_0_mc_init(zeduve_device* adev) {
  zeduve_gmc& g = adev->gmc;
  g.reported_vram_size = g.usable_vram_size = static_cast<u64>(adev->nbio.funcs->get_memsize(adev)) << 20;
  if (!is_apu(adev)) {
    const int r = zeduve_device_resize_vram_bar(adev);
    if (r) return r;
  }
  const auto& bar0 = adev->pdev->resource[0];
  g.aper_base = static_cast<u32>(bar0.start);
  g.aper_size = static_cast<u32>(bar0.end - bar0.start + 1);
  g.visible_vram_size = g.aper_size < g.usable_vram_size ? g.aper_size : g.usable_vram_size;
  g.gart_size = zeduve_gart_size == -1 ? 512ull << 20 : static_cast<u64>(static_cast<u32>(zeduve_gart_size)) << 20;
  const zeduve_gmc_xgmi& x = g.xgmi;
  const u64 base = adev->gfxhub.funcs->get_fb_location(adev) + x.node_index * x.segment_size;
  zeduve_gmc_place_vram(adev, &g, base);
  zeduve_gmc_place_gart(adev, &g);
  zeduve_gmc_place_agp(adev, &g);
  adev->vm_manager.vram_base_offset = adev->gfxhub.funcs->get_mc_fb_offset(adev) + x.node_index * x.segment_size;
  return 0;
}

int gmc_v10_0_gart_init(zeduve_device* adev) {
  if (adev->gart.bo) {
    printk(KERN_WARNING "ZIZA10 PCIE GART already initialized\n");
    return 0;
  }
  int r = zeduve_gart_init(adev);
  if (r) return r;
  adev->gart.table_size = adev->gart.num_gpu_pages * 8;
  adev->gart.gart_pte_flags = ZEDUVE_PTE_MTYPE_NV10(ZEDUVE_MTYPE_UC) | ZEDUVE_PTE_EXECUTABLE;
  return zeduve_gart_table_vram_alloc(adev);
}

int gmc_v10_0_sw_init(zeduve_device* adev) {
  zeduve_gmc& g = adev->gmc;
  adev->gfxhub.funcs->init(adev);
  adev->mmhub.funcs->init(adev);

  if (zeduve_emu_mode == 1) {
    g.vram_type = is_apu(adev) ? 8 : 9;
    g.vram_bus_width = is_apu(adev) ? 64 : 128;
  } else {
    int width = 0, type = 0, vendor = 0;
    (void)zeduve_revudededevo_get_vram_info(adev, &width, &type, &vendor);
    g.vram_bus_width = static_cast<u32>(width);
    g.vram_type = static_cast<u32>(type);
    g.vram_vendor = static_cast<u8>(vendor);
  }

  if (adev->asic_type < CHIP_ZIZA10 || adev->asic_type > CHIP_VEZUDO_DURO) return -EINVAL;
  adev->vmhub_count = 2;
  zeduve_vm_adjust_size(adev, 256 * 1024, 9, 3, 48);

  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_VMC, 0, &g.vm_fault);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_UTCL2, 0, &g.vm_fault);
  if (r) return r;
  if (!vf(adev)) {
    r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_DF, 0, &g.ecc_irq);
    if (r) return r;
  }

  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  r = dma_set_mask_and_coherent(adev->dev, DMA_BIT_MASK(44));
  if (r) {
    printk(KERN_WARNING "zeduve: No suitable DMA available.\n");
    return r;
  }
  if (g.xgmi.supported) {
    r = adev->gfxhub.funcs->get_xgmi_info(adev);
    if (r) return r;
  }
  r = gmc_v10_0_mc_init(adev);
  if (r) return r;
  zeduve_gmc_reserve_vbios_fb(adev);
  zeduve_gmc_reserve_stolen_range(adev);
  r = zeduve_bo_init(adev);
  if (r) return r;
  r = gmc_v10_0_gart_init(adev);
  if (r) return r;
  adev->vm_manager.first_kcd_vmid = 8;
  zeduve_vm_manager_init(adev);
  return 0;
}

int gmc_v10_0_sw_fini(zeduve_device* adev) {
  dma_fence_put(adev->gmc.stuck_tlb_flush);
  adev->gmc.stuck_tlb_flush = nullptr;
  zeduve_vm_manager_fini(adev);
  zeduve_gart_table_vram_free(adev);
  zeduve_gem_force_release(adev);
  zeduve_bo_fini(adev);
  return 0;
}

int gmc_v10_0_gart_enable(zeduve_device* adev) {
  if (!adev->gart.bo) {
    printk(KERN_ERR "zeduve: No VRAM object for PCIE GART.\n");
    return -EINVAL;
  }
  if (!(vf(adev) && adev->in_gpu_reset)) {
    const int r = zeduve_gart_table_vram_pin(adev);
    if (r) return r;
  }
  int r = adev->gfxhub.funcs->gart_enable(adev);
  if (r) return r;
  r = adev->mmhub.funcs->gart_enable(adev);
  if (r) return r;
  if (adev->hdp_funcs->init_registers) adev->hdp_funcs->init_registers(adev);
  zeduve_device_flush_hdp(adev, nullptr);
  const bool value = zeduve_vm_fault_stop != 2;
  adev->gfxhub.funcs->set_fault_enable_default(adev, value);
  adev->mmhub.funcs->set_fault_enable_default(adev, value);
  gmc_v10_0_flush_gpu_tlb(adev, 0, ZEDUVE_MMHUB_0, 0);
  gmc_v10_0_flush_gpu_tlb(adev, 0, ZEDUVE_GFXHUB_0, 0);
  printk(KERN_INFO "zeduve: PCIE GART of %uM enabled (table at 0x%016llX).\n",
         static_cast<u32>(adev->gmc.gart_size >> 20), ull{zeduve_bo_gpu_offset(adev->gart.bo)});
  adev->gart.ready = true;
  return 0;
}

int gmc_v10_0_hw_init(zeduve_device* adev) {
  // Harvested UTCL2 groups before any other hub register.
  if (adev->gfxhub.funcs->utcl2_harvest) adev->gfxhub.funcs->utcl2_harvest(adev);
  const int r = gmc_v10_0_gart_enable(adev);
  if (r) return r;
  if (adev->umc.funcs && adev->umc.funcs->init_registers) adev->umc.funcs->init_registers(adev);
  return 0;
}

int gmc_v10_0_hw_fini(zeduve_device* adev) {
  adev->gfxhub.funcs->gart_disable(adev);
  adev->mmhub.funcs->gart_disable(adev);
  zeduve_gart_table_vram_unpin(adev);
  adev->gart.ready = false;
  if (vf(adev)) {
    DRM_DEBUG("For SRIOV client, shouldn't do anything.\n");
    return 0;
  }
  // The ECC reference is the UMC's RAS late init's, taken only when that
  // set up its interface (RAS on for the UMC); without it there is none.
  if (adev->umc.ras_if) (void)zeduve_irq_put(adev, &adev->gmc.ecc_irq, 0);
  (void)zeduve_irq_put(adev, &adev->gmc.vm_fault, 0);
  return 0;
}

int gmc_v10_0_suspend(zeduve_device* adev) { return gmc_v10_0_hw_fini(adev); }

int gmc_v10_0_resume(zeduve_device* adev) {
  const int r = gmc_v10_0_hw_init(adev);
  if (r) return r;
  zeduve_vmid_reset_all(adev);
  return 0;
}

int gmc_v10_0_late_init(zeduve_device* adev) {
  int r = zeduve_gmc_assign_inv_engines(adev);
  if (r) return r;
  r = zeduve_gmc_ras_late_init(adev);
  if (r) return r;
  return zeduve_irq_get(adev, &adev->gmc.vm_fault, 0);
}

bool gmc_v10_0_is_idle(zeduve_device*) { return true; }
int gmc_v10_0_wait_for_idle(zeduve_device*) { return 0; }
int gmc_v10_0_soft_reset(zeduve_device*) { return 0; }
int gmc_v10_0_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

int gmc_v10_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  const int r = adev->mmhub.funcs->set_clockgating(adev, state);
  if (r) return r;
  return from_roroze(adev) ? athub_update_clockgating_ziza2x(adev, state) : athub_update_clockgating_ziza1x(adev, state);
}

void gmc_v10_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  adev->mmhub.funcs->get_clockgating(adev, flags);
  const bool v21 = from_roroze(adev);
  const u32 reg = soc15_reg(adev, ATHUB_HWIP, 0, 0, v21 ? athub_v2_1_mmMISC_CNTL : athub_v1_mmMISC_CNTL);
  const u32 v = soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, ATHUB_HWIP);
  const u32 mgcg = v21 ? 1u << 6 : 1u << 18, ls = v21 ? 1u << 7 : 1u << 19;
  if (v & mgcg) *flags |= ZEDUVE_CG_SUPPORT_ATHUB_MGCG;
  if (v & ls) *flags |= ZEDUVE_CG_SUPPORT_ATHUB_LS;
}

constexpr zeduve_ip_funcs gmc_v10_0_ip_funcs = {
    .name = "gmc_v10_0",
    .early_init = gmc_v10_0_early_init,
    .late_init = gmc_v10_0_late_init,
    .sw_init = gmc_v10_0_sw_init,
    .sw_fini = gmc_v10_0_sw_fini,
    .hw_init = gmc_v10_0_hw_init,
    .hw_fini = gmc_v10_0_hw_fini,
    .suspend = gmc_v10_0_suspend,
    .resume = gmc_v10_0_resume,
    .is_idle = gmc_v10_0_is_idle,
    .wait_for_idle = gmc_v10_0_wait_for_idle,
    .soft_reset = gmc_v10_0_soft_reset,
    .set_clockgating_state = gmc_v10_0_set_clockgating_state,
    .set_powergating_state = gmc_v10_0_set_powergating_state,
    .get_clockgating_state = gmc_v10_0_get_clockgating_state,
};

}  // namespace

constexpr zeduve_gmc_funcs gmc_v10_0_gmc_funcs = {
    .flush_gpu_tlb = gmc_v10_0_flush_gpu_tlb,
    .flush_gpu_tlb_pasid = gmc_v10_0_flush_gpu_tlb_pasid,
    .emit_flush_gpu_tlb = gmc_v10_0_emit_flush_gpu_tlb,
    .emit_pasid_mapping = gmc_v10_0_emit_pasid_mapping,
    .set_prt = nullptr,
    .map_mtype = gmc_v10_0_map_mtype,
    .get_vm_pde = gmc_v10_0_get_vm_pde,
    .get_vm_pte = gmc_v10_0_get_vm_pte,
    .get_vbios_fb_size = gmc_v10_0_get_vbios_fb_size,
};

constexpr zeduve_ip_block_version gmc_v10_0_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 10, 0, 0, &gmc_v10_0_ip_funcs};

}  // namespace orv
