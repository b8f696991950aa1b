// The compute-driver interface for an absent compute driver.  Driver init
// records the memory a compute driver could use and reports that none is
// there (-2); every device hook then finds no compute device and does
// nothing, so memory-controller fault handlers never treat a VMID as the
// compute driver's.
#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/dma-buf.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"

namespace orv {

// Answers the device core's compute hooks while no compute driver exists, and offers the services
// such a driver would call. Init records a memory size and fails with -ENOENT; the hooks that
// touch the device first test zeduve_kcd_initialized or kcd_dev and, finding false or null, leave
// it alone. The service half reads versions, clocks, sizes and link speeds from the device record,
// manages GTT and GWS buffers, flushes TLBs and runs an IB on a chosen ring. Each kind of buffer
// must go back through its own free function, because the two are set up differently.
constinit u64 zeduve_kcd_total_mem_size = 0;
constinit bool zeduve_kcd_initialized = false;

// --- hooks with callers ------------------------------------------------------------

int zeduve_kcd_init() {
  sysinfo si{};
  si_meminfo(&si);
  // The cast widens the unit count before the multiplication, so the byte total does not wrap at
  // 32 bits. High memory is left out: 1,000,000 units of which 200,000 are high, at 4096 bytes
  // each, give 3,276,800,000.
  zeduve_kcd_total_mem_size = u64(si.totalram - si.totalhigh) * si.mem_unit;
  zeduve_kcd_initialized = false;
  // The size stored above stays readable although init reports failure.
  return -ENOENT;
}

void zeduve_kcd_fini() {
  if (zeduve_kcd_initialized) zeduve_kcd_initialized = false;
}

void zeduve_kcd_device_probe(zeduve_device* adev) {
  if (zeduve_kcd_initialized) adev->kcd_dev = nullptr;
}

// With a compute device this would hand it the queues, VMIDs and doorbells
// it may use; without one there is nothing to set up.
void zeduve_kcd_device_init(zeduve_device* adev) {
  // A null kcd_dev ends the call here, so kcd_init_complete keeps whatever value it had.
  if (!adev->kcd_dev) return;
  adev->kcd_init_complete = false;
}

void zeduve_kcd_device_fini_sw(zeduve_device* adev) {
  if (adev->kcd_dev) adev->kcd_dev = nullptr;
}

void zeduve_kcd_interrupt(zeduve_device*, const void*) {}
void zeduve_kcd_suspend(zeduve_device*, bool) {}
// The int hooks return 0, so a resume or reset sequence that checks them carries on as if compute
// had succeeded.
int zeduve_kcd_resume(zeduve_device*, bool) { return 0; }
int zeduve_kcd_resume_iommu(zeduve_device*) { return 0; }
int zeduve_kcd_pre_reset(zeduve_device*) { return 0; }
int zeduve_kcd_post_reset(zeduve_device*) { return 0; }

// VMIDs from kcd_first_vmid upwards count as compute's, but just when a compute device exists.
// With kcd_first_vmid at 8 and a device present, 7 gives false and 8 gives true; without a device
// both give false.
bool zeduve_kcd_is_kcd_vmid(zeduve_device* adev, u32 vmid) {
  if (!adev->kcd_dev) return false;
  return vmid >= adev->kcd_first_vmid;
}

// --- service functions (no caller in this system) -----------------------------------

void zeduve_kcd_gpu_reset(zeduve_device* adev) {
  // No job is blamed for the reset, hence the null argument. The recovery policy is asked first,
  // and the outcome is dropped because this function returns nothing.
  if (zeduve_device_should_recover_gpu(adev)) (void)zeduve_device_gpu_recover(adev, nullptr);
}

// Maps a firmware type to its stored version; an unknown type gives 0 rather than an error. The
// SDMA types count from 1 while the version array counts from 0, so SDMA1 reads entry 0.
u32 zeduve_kcd_get_fw_version(zeduve_device* adev, u32 type) {
  switch (type) {
    case ZEDUVE_KCD_FW_PFP: return adev->gfx.pfp_fw_version;
    case ZEDUVE_KCD_FW_ME: return adev->gfx.me_fw_version;
    case ZEDUVE_KCD_FW_CE: return adev->gfx.ce_fw_version;
    case ZEDUVE_KCD_FW_MEC1: return adev->gfx.mec_fw_version;
    case ZEDUVE_KCD_FW_MEC2: return adev->fw.mec[1].version;
    case ZEDUVE_KCD_FW_RLC: return adev->gfx.rlc_fw_version;
    case ZEDUVE_KCD_FW_SDMA1: return adev->sdma_fw_version[0];
    case ZEDUVE_KCD_FW_SDMA2: return adev->sdma_fw_version[1];
    default: return 0;
  }
}

void zeduve_kcd_get_local_mem_info(zeduve_device* adev, zeduve_kcd_local_mem_info* mem_info) {
  *mem_info = {};
  mem_info->local_mem_size_public = adev->visible_vram_size;
  // Public is the part of VRAM the CPU can reach and private is the rest. With 8192 MiB real and
  // 256 MiB visible, private is 7936 MiB.
  mem_info->local_mem_size_private = adev->real_vram_size - adev->visible_vram_size;
  mem_info->vram_width = adev->vram_width;
  // The order of the cases matters: a virtual function reports its default clock whether or not
  // power management is on. Stored clocks are in units of 10 kHz, so dividing by 100 gives MHz:
  // 87500 becomes 875.
  if (zeduve_sriov_vf(adev)) mem_info->mem_clk_max = adev->default_mclk / 100;
  else if (!adev->dpm_enabled) mem_info->mem_clk_max = 100;
  else if (zeduve_emu_mode == 1) mem_info->mem_clk_max = 0;
  else mem_info->mem_clk_max = adev->dpm_max_mclk / 100;
}

u64 zeduve_kcd_get_gpu_clock_counter(zeduve_device* adev) {
  return adev->get_gpu_clock_counter ? adev->get_gpu_clock_counter(adev) : 0;
}

// Same units and same order of cases as the memory clock above: virtual function first, then a
// fixed 100 MHz without power management, then the highest clock power management allows.
u32 zeduve_kcd_get_max_engine_clock_in_mhz(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return adev->default_sclk / 100;
  if (!adev->dpm_enabled) return 100;
  return adev->dpm_max_sclk / 100;
}

void zeduve_kcd_get_cu_info(zeduve_device* adev, zeduve_kcd_cu_info* cu_info) {
  *cu_info = {};
  cu_info->num_active_cus = adev->gfx.cu_info.number;
}

u64 zeduve_kcd_get_vram_usage(zeduve_device* adev) { return zeduve_vram_mgr_usage(&adev->mman.vram_mgr); }
u64 zeduve_kcd_get_hive_id(zeduve_device* adev) { return adev->gmc.xgmi.hive_id; }
u64 zeduve_kcd_get_unique_id(zeduve_device* adev) { return adev->virt.uniq_id; }

// A negative result is an error code and must not reach the cast, where -22 would turn into 234
// hops. It is logged and reported as 0 instead.
u8 zeduve_kcd_get_xgmi_hops_count(zeduve_device* dst, zeduve_device* src) {
  const int r = zeduve_xgmi_get_hops_count(dst, src);
  if (r < 0) {
    printk(KERN_ERR "zeduve: failed to get  xgmi hops count between node %d and %d. ret = %d\n",
           static_cast<int>(dst->gmc.xgmi.node_index), static_cast<int>(src->gmc.xgmi.node_index), r);
    return 0;
  }
  return static_cast<u8>(r);
}

// The minimum is one link's rate and needs no topology lookup; the maximum multiplies by the
// number of links, so two links give 100000. Other chips, and a failed lookup, give 0.
int zeduve_kcd_get_xgmi_bandwidth_mbytes(zeduve_device* dst, zeduve_device* src, bool is_min) {
  constexpr int kMbytesPerLink = 50000;
  if (dst->asic_type != CHIP_DERARERIZ) return 0;
  if (is_min) return kMbytesPerLink;
  const int links = zeduve_xgmi_get_num_links(dst, src);
  if (links < 0) {
    printk(KERN_ERR "zeduve: failed to get xgmi num links between node %d and %d. ret = %d\n",
           static_cast<int>(dst->gmc.xgmi.node_index), static_cast<int>(src->gmc.xgmi.node_index), links);
    return 0;
  }
  return links * kMbytesPerLink;
}
u32 zeduve_kcd_get_asic_rev_id(zeduve_device* adev) { return adev->rev_id; }
// The answer is the inverse of the stored flag: retry_faults set means noretry 0.
int zeduve_kcd_get_noretry(zeduve_device* adev) { return adev->retry_faults ? 0 : 1; }
u32 zeduve_kcd_get_num_gws(zeduve_device* adev) { return adev->gws_size; }

// Creates, reserves, pins, GART-binds and maps in that order, and writes mem_obj and gpu_addr
// after the last step has succeeded. Each failure jumps to the label that undoes just the steps
// already done.
int zeduve_kcd_alloc_gtt_mem(zeduve_device* adev, u64 size, zeduve_bo** mem_obj, u64* gpu_addr, void** cpu_ptr,
                             bool cp_mqd_gfx9) {
  zeduve_bo_param bp{};
  bp.size = static_cast<unsigned long>(size);
  bp.byte_align = 4096;
  bp.domain = ZEDUVE_GEM_DOMAIN_GTT;
  bp.flags = ZEDUVE_GEM_CREATE_CPU_GTT_USWC | (cp_mqd_gfx9 ? ZEDUVE_GEM_CREATE_CP_MQD_GFX9 : 0);
  bp.type = ttm_bo_type_kernel;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  zeduve_bo* bo = nullptr;
  int r = zeduve_bo_create(adev, &bp, &bo);
  if (r) {
    printk(KERN_ERR "zeduve: failed to allocate BO for kcd (%d)\n", r);
    return r;
  }
  r = zeduve_bo_reserve(bo, true);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) failed to reserve bo for kcd\n", r);
    goto allocate_mem_reserve_bo_failed;
  }
  r = zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_GTT);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) failed to pin bo for kcd\n", r);
    goto allocate_mem_pin_bo_failed;
  }
  // The buffer needs its GART binding before the offset read below is an address the GPU can use,
  // and the pin keeps that placement from moving afterwards.
  r = zeduve_ttm_alloc_gart(&bo->tbo);
  if (r) {
    printk(KERN_ERR "zeduve: %p bind failed\n", static_cast<void*>(bo));
    goto allocate_mem_kmap_bo_failed;
  }
  r = zeduve_bo_kmap(bo, cpu_ptr);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) failed to map bo to kernel for kcd\n", r);
    goto allocate_mem_kmap_bo_failed;
  }
  *mem_obj = bo;
  *gpu_addr = zeduve_bo_gpu_offset(bo);
  // Success gives up just the reservation. The pin, the kernel mapping and the reference stay with
  // the caller until zeduve_kcd_free_gtt_mem.
  zeduve_bo_unreserve(bo);
  return 0;

// The labels fall through, so a late failure runs the earlier undo steps too: a failed map unpins,
// unreserves and drops the reference, while a failed reserve does just the last.
allocate_mem_kmap_bo_failed:
  zeduve_bo_unpin(bo);
allocate_mem_pin_bo_failed:
  zeduve_bo_unreserve(bo);
allocate_mem_reserve_bo_failed:
  zeduve_bo_unref(&bo);
  return r;
}

// Undoes the allocation in reverse. Unmapping and unpinning need the reservation, and the
// reference goes last because the buffer may be gone after it.
void zeduve_kcd_free_gtt_mem(zeduve_device* adev, zeduve_bo* bo) {
  if (zeduve_bo_reserve(bo, true)) {
    printk(KERN_ERR "zeduve: %p reserve failed\n", static_cast<void*>(bo));
  } else {
    zeduve_bo_kunmap(bo);
    zeduve_bo_unpin(bo);
    zeduve_bo_unreserve(bo);
  }
  zeduve_bo_unref(&bo);
}

int zeduve_kcd_alloc_gws(zeduve_device* adev, u64 size, zeduve_bo** mem_obj) {
  *mem_obj = nullptr;
  zeduve_bo_param bp{};
  bp.size = static_cast<unsigned long>(size);
  bp.byte_align = 1;
  bp.domain = ZEDUVE_GEM_DOMAIN_GWS;
  bp.preferred_domain = ZEDUVE_GEM_DOMAIN_GWS;
  bp.type = ttm_bo_type_device;
  // The object is allocated at the size of the larger user record, so it needs the destroy
  // callback that matches that record. Change the two together.
  bp.bo_ptr_size = sizeof(zeduve_bo_user);
  bp.destroy = zeduve_bo_user_destroy;
  zeduve_bo* bo = nullptr;
  const int r = zeduve_bo_create(adev, &bp, &bo);
  if (r) {
    printk(KERN_ERR "zeduve: failed to allocate gws BO for kcd (%d)\n", r);
    return r;
  }
  *mem_obj = bo;
  return 0;
}

void zeduve_kcd_free_gws(zeduve_device*, zeduve_bo* bo) { zeduve_bo_unref(&bo); }

int zeduve_kcd_get_dmabuf_info(zeduve_device*, int dma_buf_fd, zeduve_device**, u64*, void*, u32, u32*, u32*) {
  // Only a buffer of this driver on this device would answer; no descriptor
  // names one here.
  dma_buf* buf = dma_buf_get(dma_buf_fd);
  // A bad descriptor and a valid one both end in -EINVAL, but a valid one has taken a reference,
  // which must be put back first.
  if (IS_ERR(buf)) return -EINVAL;
  dma_buf_put(buf);
  return -EINVAL;
}

namespace {

// MB/s per lane of generations 1 to 5: 2.5 and 5 GT/s with 8b/10b coding,
// then 8, 16 and 32 GT/s with 128b/130b coding.
constexpr int kLaneMbytes[5] = {250, 500, 984, 1969, 3938};
// Indexed by bit position in the link width mask, so bit 4 is 12 lanes and bit 5 is 16.
constexpr int kWidths[7] = {1, 2, 4, 8, 12, 16, 32};

}  // namespace

int zeduve_kcd_get_pcie_bandwidth_mbytes(zeduve_device* adev, bool is_min) {
  // A generation counts when the GPU (bits 0-4) and the platform (bits 16-20)
  // both support it.
  const u32 gens = adev->pm.pcie_gen_mask & (adev->pm.pcie_gen_mask >> 16) & 0x1f;
  const u32 widths = (adev->pm.pcie_mlw_mask >> 16) & 0x7f;
  // Counting the zeros of an empty mask is undefined, so a link with no common generation or no
  // width returns 0 before the bit scans.
  if (!gens || !widths) return 0;
  // The lowest set bit is the slowest choice and the highest the fastest. With gens 0x7 and widths
  // 0x3f, the minimum is 250 * 1 = 250 MB/s and the maximum 984 * 16 = 15744.
  const int gen = is_min ? __builtin_ctz(gens) : 31 - __builtin_clz(gens);
  const int width = is_min ? __builtin_ctz(widths) : 31 - __builtin_clz(widths);
  return kLaneMbytes[gen] * kWidths[width];
}

u64 zeduve_kcd_get_mmio_remap_phys_addr(zeduve_device* adev) { return adev->rmmio_remap.bus_addr; }

void zeduve_kcd_set_compute_idle(zeduve_device* adev, bool idle) {
  (void)zeduve_dpm_switch_power_profile(adev, PP_SMC_POWER_PROFILE_COMPUTE, !idle);
}

int zeduve_kcd_flush_gpu_tlb_vmid(zeduve_device* adev, u16 vmid) {
  if (!adev->gmc.funcs || !adev->gmc.funcs->flush_gpu_tlb) return -EINVAL;
  // The AI family has its VMID's entries flushed on every hub; other families get a single flush
  // on hub 0.
  if (adev->family == ZEDUVE_FAMILY_AI) {
    for (u32 hub = 0; hub < adev->vmhub_count; ++hub) adev->gmc.funcs->flush_gpu_tlb(adev, vmid, hub, 0);
  } else {
    adev->gmc.funcs->flush_gpu_tlb(adev, vmid, 0, 0);
  }
  return 0;
}

int zeduve_kcd_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type) {
  if (!adev->gmc.funcs || !adev->gmc.funcs->flush_gpu_tlb_pasid) return -EINVAL;
  const bool all_hub = adev->family == ZEDUVE_FAMILY_AI || adev->family == ZEDUVE_FAMILY_RV;
  return adev->gmc.funcs->flush_gpu_tlb_pasid(adev, pasid, flush_type, all_hub);
}

namespace {

// Finds the nth ring of a type in the device's ring table, or null. Compute submissions go to the
// KIQ ring.
zeduve_ring* kcd_engine_ring(zeduve_device* adev, u32 engine) {
  u32 want_type;
  u32 nth = 0;
  switch (engine) {
    case ZEDUVE_KCD_ENGINE_COMPUTE: want_type = ZEDUVE_RING_TYPE_KIQ; break;
    case ZEDUVE_KCD_ENGINE_SDMA1: want_type = ZEDUVE_RING_TYPE_SDMA; break;
    case ZEDUVE_KCD_ENGINE_SDMA2: want_type = ZEDUVE_RING_TYPE_SDMA; nth = 1; break;
    default: return nullptr;
  }
  for (u32 i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    // The countdown sits behind the type test, so it moves just on matching rings. For SDMA2 nth
    // starts at 1: the first SDMA ring lowers it to 0 and the second is returned.
    if (ring && ring->funcs->type == want_type && nth-- == 0) return ring;
  }
  return nullptr;
}

}  // namespace

int zeduve_kcd_submit_ib(zeduve_device* adev, u32 engine, u32 vmid, u64 gpu_addr, const u32* ib_cmd, u32 ib_len) {
  if (engine != ZEDUVE_KCD_ENGINE_COMPUTE && engine != ZEDUVE_KCD_ENGINE_SDMA1 && engine != ZEDUVE_KCD_ENGINE_SDMA2) {
    printk(KERN_ERR "zeduve: Invalid engine in IB submission: %d\n", engine);
    return -EINVAL;
  }
  zeduve_ring* ring = kcd_engine_ring(adev, engine);
  if (!ring) return -EINVAL;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc(adev, 1, &job, nullptr);
  if (r) return r;
  zeduve_ib* ib = &job->ibs[0];
  ib->gpu_addr = gpu_addr;
  // The IB refers to the caller's commands and is not given a copy here, so gpu_addr and ib_cmd
  // must stay valid until this call returns.
  ib->ptr = const_cast<u32*>(ib_cmd);
  ib->length_dw = ib_len;
  job->vmid = vmid;
  dma_fence* f = nullptr;
  // A successful submission is waited for before the job is freed below. The wait cannot be
  // interrupted by signals. After a failed one there is no fence to wait on, but the job is still
  // freed.
  r = zeduve_ib_schedule(ring, 1, ib, job, &f);
  if (r) {
    printk(KERN_ERR "zeduve: failed to schedule IB.\n");
  } else {
    (void)dma_fence_wait(f, false);
  }
  zeduve_job_free(job);
  return r;
}

int zeduve_debugfs_init(zeduve_device*) { return 0; }

}  // namespace orv
