// The VCE video encode blocks' common layer: firmware and version, the VCPU
// buffer, the 16 encode sessions and their owners, the checks of program
// command records (physical mode with relocation, VM mode), the handle
// release on file close, idle power-down, the kernel's create and destroy
// messages and the ring commands and tests of every VCE generation.  The
// device's record (`zeduve_vce`, the field `vce`) is in zeduve.h.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

struct zeduve_cs_parser;
struct zeduve_job;
struct zeduve_ib;

inline constexpr u32 ZEDUVE_MAX_VCE_RINGS = 3;
inline constexpr u32 ZEDUVE_CG_SUPPORT_VCE_MGCG = 1u << 14;
inline constexpr unsigned long VCE_IDLE_TIMEOUT = 100;   // ticks: 1 s

// Ring commands.
inline constexpr u32 VCE_CMD_NO_OP = 0x0, VCE_CMD_END = 0x1, VCE_CMD_IB = 0x2, VCE_CMD_FENCE = 0x3,
                     VCE_CMD_TRAP = 0x4, VCE_CMD_IB_AUTO = 0x5, VCE_CMD_SEMAPHORE = 0x6, VCE_CMD_IB_VM = 0x102,
                     VCE_CMD_WAIT_GE = 0x106, VCE_CMD_UPDATE_PTB = 0x107, VCE_CMD_FLUSH_TLB = 0x108,
                     VCE_CMD_REG_WRITE = 0x109, VCE_CMD_REG_WAIT = 0x10a;

struct zeduve_vce_rings {
  zeduve_ring ring[ZEDUVE_MAX_VCE_RINGS];
  zeduve_irq_src irq;
};

// Allocates the ring records (early init of a generation); 0 or -12.
[[nodiscard]] int zeduve_vce_rings_alloc(zeduve_device* adev);
const char* zeduve_vce_fw_name(u32 asic_type);
// The packed firmware version of a header's ucode version (and the info line).
u32 zeduve_vce_decode_fw_version(u32 ucode_version);

[[nodiscard]] int zeduve_vce_sw_init(zeduve_device* adev, unsigned long size);
int zeduve_vce_sw_fini(zeduve_device* adev);
[[nodiscard]] int zeduve_vce_entity_init(zeduve_device* adev);
[[nodiscard]] int zeduve_vce_suspend(zeduve_device* adev);
[[nodiscard]] int zeduve_vce_resume(zeduve_device* adev);

int zeduve_vce_ring_parse_cs(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);
int zeduve_vce_ring_parse_cs_vm(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);
void zeduve_vce_free_handles(zeduve_device* adev, drm_file* filp);

void zeduve_vce_ring_begin_use(zeduve_ring* ring);   // may sleep
void zeduve_vce_ring_end_use(zeduve_ring* ring);
void zeduve_vce_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void zeduve_vce_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
int zeduve_vce_ring_test_ring(zeduve_ring* ring);
int zeduve_vce_ring_test_ib(zeduve_ring* ring, long timeout);
void zeduve_vce_idle_work_handler(work_struct* work);

// The kernel's messages, written into a 1024-dword IB.
void zeduve_vce_fill_create_msg(const zeduve_device* adev, u32* ib, u32 handle, u64 buffer_addr);
void zeduve_vce_fill_destroy_msg(u32* ib, u32 handle);
[[nodiscard]] int zeduve_vce_get_create_msg(zeduve_ring* ring, u32 handle, zeduve_bo* bo, dma_fence** fence);
[[nodiscard]] int zeduve_vce_get_destroy_msg(zeduve_ring* ring, u32 handle, bool direct, dma_fence** fence);

// --- command checks --------------------------------------------------------------------

// A buffer mapping the checks found: its first and last page, the buffer's
// GPU offset and the buffer itself.
struct zeduve_vce_cs_buf {
  zeduve_bo* bo;
  u64 gpu_offset;
  u64 map_start, map_last;   // pages, inclusive
};
// The buffer services of the physical-mode check (the submission path fills
// them with the submitter's VM; tests and the fuzz target with their own).
struct zeduve_vce_cs_ops {
  int (*find)(void* data, u64 addr, zeduve_vce_cs_buf* out);
  // Narrows the buffer's placements to pages [fpfn, lpfn] and validates it.
  int (*restrict_pages)(void* data, zeduve_vce_cs_buf* buf, u32 fpfn, u32 lpfn);
};
// The checks on one IB in place.  vm_mode: the VM-mode check (no buffer is
// looked at, `ops` may be null).  0 or a negative error; the session table
// is left as it was before the IB on an error.
[[nodiscard]] int zeduve_vce_cs_check(zeduve_device* adev, drm_file* filp, u32* ib, u32 length_dw, bool vm_mode,
                                      const zeduve_vce_cs_ops* ops, void* data);

// --- the generations ---------------------------------------------------------------------

// Shared steps: the firmware-loaded wait (10 attempts of 100 polls of
// status bit 1, 10 ms apart, an ECPU reset pulse between attempts; 0 or
// -110), the SRBM reset pulse of the soft reset, and the power-down of
// suspend.
int vce_firmware_loaded(zeduve_device* adev, u32 status_reg, u32 reset_reg);
void vce_pulse_srbm(zeduve_device* adev, u32 mask);
void vce_power_down(zeduve_device* adev);

extern const zeduve_ring_funcs vce_v2_0_ring_funcs;
extern const zeduve_ring_funcs vce_v3_0_ring_phys_funcs;
extern const zeduve_ring_funcs vce_v3_0_ring_vm_funcs;
extern const zeduve_ring_funcs vce_v4_0_ring_vm_funcs;
extern const zeduve_ip_block_version vce_v2_0_ip_block;
extern const zeduve_ip_block_version vce_v3_0_ip_block;
extern const zeduve_ip_block_version vce_v3_1_ip_block;
extern const zeduve_ip_block_version vce_v3_4_ip_block;
extern const zeduve_ip_block_version vce_v4_0_ip_block;

// Entry points the tests drive.
int vce_v2_0_start(zeduve_device* adev);
int vce_v2_0_stop(zeduve_device* adev);
bool vce_v2_0_is_idle(zeduve_device* adev);
int vce_v2_0_wait_for_idle(zeduve_device* adev);
void vce_v2_0_enable_mgcg(zeduve_device* adev, bool enable, bool sw_cg);
u32 vce_v3_0_get_harvest_config(zeduve_device* adev);
int vce_v3_0_early_init(zeduve_device* adev);
int vce_v3_0_start(zeduve_device* adev);
int vce_v3_0_stop(zeduve_device* adev);
bool vce_v3_0_is_idle(zeduve_device* adev);
int vce_v4_0_start(zeduve_device* adev);
int vce_v4_0_sriov_start(zeduve_device* adev);
void vce_v4_0_mc_resume(zeduve_device* adev);

}  // namespace orv
