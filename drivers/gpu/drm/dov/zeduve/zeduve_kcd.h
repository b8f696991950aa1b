// The compute-driver interface, built for an absent compute driver: the
// hooks the device core calls at load, init, suspend, resume, reset and
// teardown keep their place and their results, but no compute device ever
// exists; the service functions only a compute driver would call have no
// caller in this system.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

struct zeduve_bo;

// Driver-wide state.
extern u64 zeduve_kcd_total_mem_size;   // system memory available to compute, bytes
extern bool zeduve_kcd_initialized;     // always false: no compute driver

// Hooks with callers.
int zeduve_kcd_init();                                   // -2: no compute driver
void zeduve_kcd_fini();
void zeduve_kcd_device_probe(zeduve_device* adev);
void zeduve_kcd_device_init(zeduve_device* adev);
void zeduve_kcd_device_fini_sw(zeduve_device* adev);
void zeduve_kcd_interrupt(zeduve_device* adev, const void* ih_ring_entry);
void zeduve_kcd_suspend(zeduve_device* adev, bool run_pm);
int zeduve_kcd_resume(zeduve_device* adev, bool run_pm);
int zeduve_kcd_resume_iommu(zeduve_device* adev);
int zeduve_kcd_pre_reset(zeduve_device* adev);
int zeduve_kcd_post_reset(zeduve_device* adev);
bool zeduve_kcd_is_kcd_vmid(zeduve_device* adev, u32 vmid);

// Service functions (no caller).
enum zeduve_kcd_engine : u32 {
  ZEDUVE_KCD_ENGINE_COMPUTE = 4,
  ZEDUVE_KCD_ENGINE_SDMA1 = 7,
  ZEDUVE_KCD_ENGINE_SDMA2 = 8,
};
enum zeduve_kcd_fw_type : u32 {
  ZEDUVE_KCD_FW_PFP = 1, ZEDUVE_KCD_FW_ME, ZEDUVE_KCD_FW_CE, ZEDUVE_KCD_FW_MEC1, ZEDUVE_KCD_FW_MEC2,
  ZEDUVE_KCD_FW_RLC, ZEDUVE_KCD_FW_SDMA1, ZEDUVE_KCD_FW_SDMA2,
};
struct zeduve_kcd_local_mem_info {
  u64 local_mem_size_private;
  u64 local_mem_size_public;
  u32 vram_width;
  u32 mem_clk_max;   // MHz
};
struct zeduve_kcd_cu_info {
  u32 num_active_cus;
};

void zeduve_kcd_gpu_reset(zeduve_device* adev);
u32 zeduve_kcd_get_fw_version(zeduve_device* adev, u32 type);
void zeduve_kcd_get_local_mem_info(zeduve_device* adev, zeduve_kcd_local_mem_info* mem_info);
u64 zeduve_kcd_get_gpu_clock_counter(zeduve_device* adev);
u32 zeduve_kcd_get_max_engine_clock_in_mhz(zeduve_device* adev);
void zeduve_kcd_get_cu_info(zeduve_device* adev, zeduve_kcd_cu_info* cu_info);
u64 zeduve_kcd_get_vram_usage(zeduve_device* adev);
u64 zeduve_kcd_get_hive_id(zeduve_device* adev);
// The unique id the host gave a virtual function (0 otherwise).
u64 zeduve_kcd_get_unique_id(zeduve_device* adev);
// Hops towards a peer of the hive (0 with a line when it is not in the
// topology), and the XGMI bandwidth towards it in MB/s (Derareriz only).
u8 zeduve_kcd_get_xgmi_hops_count(zeduve_device* dst, zeduve_device* src);
int zeduve_kcd_get_xgmi_bandwidth_mbytes(zeduve_device* dst, zeduve_device* src, bool is_min);
u32 zeduve_kcd_get_asic_rev_id(zeduve_device* adev);
int zeduve_kcd_get_noretry(zeduve_device* adev);
u32 zeduve_kcd_get_num_gws(zeduve_device* adev);
// Kernel buffers for a compute driver: a pinned, GART-bound and mapped GTT
// buffer (4096-aligned), and a user buffer in the GWS domain.
[[nodiscard]] int zeduve_kcd_alloc_gtt_mem(zeduve_device* adev, u64 size, zeduve_bo** mem_obj, u64* gpu_addr,
                                           void** cpu_ptr, bool cp_mqd_gfx9);
void zeduve_kcd_free_gtt_mem(zeduve_device* adev, zeduve_bo* mem_obj);
[[nodiscard]] int zeduve_kcd_alloc_gws(zeduve_device* adev, u64 size, zeduve_bo** mem_obj);
void zeduve_kcd_free_gws(zeduve_device* adev, zeduve_bo* mem_obj);
// A shared buffer named by a descriptor: none can be looked up here (-22).
int zeduve_kcd_get_dmabuf_info(zeduve_device* adev, int dma_buf_fd, zeduve_device** dma_buf_adev, u64* bo_size,
                               void* metadata_buffer, u32 buffer_size, u32* metadata_size, u32* flags);
// MB/s of the link at its lowest or highest generation and width that both
// the GPU and the platform support.
int zeduve_kcd_get_pcie_bandwidth_mbytes(zeduve_device* adev, bool is_min);
u64 zeduve_kcd_get_mmio_remap_phys_addr(zeduve_device* adev);
// Switches the compute power profile off when compute goes idle, on when it
// gets busy again.
void zeduve_kcd_set_compute_idle(zeduve_device* adev, bool idle);
// TLB flushes on behalf of a compute driver.
int zeduve_kcd_flush_gpu_tlb_vmid(zeduve_device* adev, u16 vmid);
int zeduve_kcd_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type);
int zeduve_kcd_submit_ib(zeduve_device* adev, u32 engine, u32 vmid, u64 gpu_addr, const u32* ib_cmd, u32 ib_len);

// The debug-file hooks: the system has no debug file system.
int zeduve_debugfs_init(zeduve_device* adev);

}  // namespace orv
