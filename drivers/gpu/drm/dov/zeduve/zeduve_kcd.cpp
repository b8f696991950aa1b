// The compute-driver interface for an absent compute driver.  Driver init
// records the memory a compute driver could use and reports that none is
// there (-2); every device hook then finds no compute device and does
// nothing, so memory-controller fault handlers never treat a VMID as the
// compute driver's.
#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"

namespace orv {

constinit u64 zeduve_kcd_total_mem_size = 0;
constinit bool zeduve_kcd_initialized = false;

// --- hooks with callers ------------------------------------------------------------

int zeduve_kcd_init() {
  sysinfo si{};
  si_meminfo(&si);
  zeduve_kcd_total_mem_size = u64(si.totalram - si.totalhigh) * si.mem_unit;
  zeduve_kcd_initialized = false;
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
  if (!adev->kcd_dev) return;
  adev->kcd_init_complete = false;
}

void zeduve_kcd_device_fini_sw(zeduve_device* adev) {
  if (adev->kcd_dev) adev->kcd_dev = nullptr;
}

void zeduve_kcd_interrupt(zeduve_device*, const void*) {}
void zeduve_kcd_suspend(zeduve_device*, bool) {}
int zeduve_kcd_resume(zeduve_device*, bool) { return 0; }
int zeduve_kcd_resume_iommu(zeduve_device*) { return 0; }
int zeduve_kcd_pre_reset(zeduve_device*) { return 0; }
int zeduve_kcd_post_reset(zeduve_device*) { return 0; }

bool zeduve_kcd_is_kcd_vmid(zeduve_device* adev, u32 vmid) {
  if (!adev->kcd_dev) return false;
  return vmid >= adev->kcd_first_vmid;
}

// --- service functions (no caller in this system) -----------------------------------

void zeduve_kcd_gpu_reset(zeduve_device* adev) {
  if (zeduve_device_should_recover_gpu(adev)) (void)zeduve_device_gpu_recover(adev, nullptr);
}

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
  mem_info->local_mem_size_private = adev->real_vram_size - adev->visible_vram_size;
  mem_info->vram_width = adev->vram_width;
  if (zeduve_sriov_vf(adev)) mem_info->mem_clk_max = adev->default_mclk / 100;
  else if (!adev->dpm_enabled) mem_info->mem_clk_max = 100;
  else if (zeduve_emu_mode == 1) mem_info->mem_clk_max = 0;
  else mem_info->mem_clk_max = adev->dpm_max_mclk / 100;
}

u64 zeduve_kcd_get_gpu_clock_counter(zeduve_device* adev) {
  return adev->get_gpu_clock_counter ? adev->get_gpu_clock_counter(adev) : 0;
}

u32 zeduve_kcd_get_max_engine_clock_in_mhz(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return adev->default_sclk / 100;
  if (!adev->dpm_enabled) return 100;
  return adev->dpm_max_sclk / 100;
}

void zeduve_kcd_get_cu_info(zeduve_device* adev, zeduve_kcd_cu_info* cu_info) {
  *cu_info = {};
  cu_info->num_active_cus = adev->gfx.cu_info.number;
}

u64 zeduve_kcd_get_vram_usage(zeduve_device* adev) { return adev->vram_usage; }
u64 zeduve_kcd_get_hive_id(zeduve_device*) { return 0; }   // no XGMI hive in this system
u32 zeduve_kcd_get_asic_rev_id(zeduve_device* adev) { return adev->rev_id; }
int zeduve_kcd_get_noretry(zeduve_device* adev) { return adev->retry_faults ? 0 : 1; }
u32 zeduve_kcd_get_num_gws(zeduve_device* adev) { return adev->gws_size; }

namespace {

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
  ib->ptr = const_cast<u32*>(ib_cmd);
  ib->length_dw = ib_len;
  job->vmid = vmid;
  dma_fence* f = nullptr;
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
