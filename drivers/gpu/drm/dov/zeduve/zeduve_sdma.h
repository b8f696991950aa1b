// The SDMA copy engines' shared pieces: one record per engine instance, the
// SDMA section of the device record, the firmware header fields they read,
// the lookups from a ring to its instance, the context-save address, the
// firmware registration and direct microcode upload of SDMA 4.0 to 5.2,
// and the ring emitters and copy-engine tables those generations share.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/kernel/firmware.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_ras_block_if;

inline constexpr u32 ZEDUVE_MAX_SDMA_INSTANCES = 8;
// The context-save area of the SDMA engines: 64 bytes per instance at 0x2000
// of the device's save area, for instances 0 to 31.
inline constexpr u64 ZEDUVE_CSA_SDMA_OFFSET = 0x2000;
inline constexpr u64 ZEDUVE_CSA_SDMA_SIZE = 64;
inline constexpr u32 ZEDUVE_CSA_SDMA_MAX_INDEX = 31;
// Gating flags of the device record.
inline constexpr u32 ZEDUVE_CG_SUPPORT_SDMA_LS = 1u << 10;
inline constexpr u32 ZEDUVE_CG_SUPPORT_SDMA_MGCG = 1u << 11;
inline constexpr u32 ZEDUVE_PG_SUPPORT_SDMA = 1u << 8;
// Feature version from which an engine skips padding with one NOP header.
inline constexpr u32 ZEDUVE_SDMA_BURST_NOP_FEATURE = 20;

// One engine instance.
struct zeduve_sdma_instance {
  const firmware* fw;     // this instance's microcode file; a shared file is released through instance 0
  u32 fw_version;         // ucode_version of the common header
  u32 feature_version;    // ucode_feature_version of the SDMA header
  zeduve_ring ring;       // the gfx queue, "sdma%d"
  zeduve_ring page;       // the page queue (SDMA 4.0 with a page queue), "page%d"
  bool burst_nop;         // feature version 20 or more
};

// The SDMA 4.x error-counting operations (none on the other generations).
struct zeduve_sdma_ras_funcs {
  int (*ras_late_init)(zeduve_device* adev, void* ih_info);     // late init thread
  void (*ras_fini)(zeduve_device* adev);                        // software teardown
  int (*query_ras_error_count)(zeduve_device* adev, u32 instance, void* err_data);
  void (*reset_ras_error_count)(zeduve_device* adev);
};

// The SDMA block's record, held in the device record's SDMA section.  The
// instance count is the section's `num_instances`.
struct zeduve_sdma {
  zeduve_sdma_instance instance[ZEDUVE_MAX_SDMA_INSTANCES];
  // One type per instance each: type i is instance i.
  zeduve_irq_src trap_irq;
  zeduve_irq_src illegal_inst_irq;
  zeduve_irq_src ecc_irq;
  zeduve_irq_src vm_hole_irq;
  zeduve_irq_src doorbell_invalid_irq;
  zeduve_irq_src pool_timeout_irq;
  zeduve_irq_src srbm_write_irq;
  u32 srbm_soft_reset;
  bool has_page_queue;
  zeduve_ras_block_if* ras_if;
  const zeduve_sdma_ras_funcs* funcs;
};
static_assert(sizeof(zeduve_sdma) <= ZEDUVE_SDMA_STATE_BYTES, "the device record's SDMA storage is too small");

inline zeduve_sdma* zeduve_sdma_of(zeduve_device* adev) {
  return reinterpret_cast<zeduve_sdma*>(adev->sdma.state);
}
inline u32 zeduve_sdma_count(const zeduve_device* adev) {
  return adev->sdma.num_instances < ZEDUVE_MAX_SDMA_INSTANCES ? adev->sdma.num_instances : ZEDUVE_MAX_SDMA_INSTANCES;
}

// --- Ring to instance ------------------------------------------------------------------------

// The instance whose gfx or page ring is this ring record, or null.
zeduve_sdma_instance* zeduve_sdma_get_instance_from_ring(zeduve_ring* ring);
// 0 and the instance index, or -22 (the output untouched).
[[nodiscard]] int zeduve_sdma_get_index_from_ring(zeduve_ring* ring, u32* index);
// The context-save address of the ring's instance for a VMID; 0: none.
u64 zeduve_sdma_get_csa_mc_addr(zeduve_ring* ring, u32 vmid);

// --- Firmware ----------------------------------------------------------------------------------

// The SDMA header of a loaded file, or null when the file cannot hold it.
const sdma_firmware_header_v1_0* zeduve_sdma_fw_header(const firmware* fw);
// After instance i's file was loaded and validated: its versions and burst
// flag, and the debug line of the load path.
void zeduve_sdma_init_instance_fw(zeduve_device* adev, u32 i);
// With PSP loading: the firmware-table entries of instances 0 .. n-1.
void zeduve_sdma_register_psp_fw(zeduve_device* adev, u32 n);
// Writes each instance's microcode words through its address and data
// registers (the engine halted first by the caller).  -22 for an instance
// without firmware or with a file whose microcode lies outside it.
struct zeduve_sdma_ucode_regs {
  u32 addr, data;
};
[[nodiscard]] int zeduve_sdma_load_microcode(zeduve_device* adev, u32 n,
                                             zeduve_sdma_ucode_regs (*regs)(zeduve_device* adev, u32 i));
// Releases every instance's firmware (a shared image once, through
// instance 0) and zeroes the firmware fields of the 8 records.
void zeduve_sdma_release_fw(zeduve_device* adev, bool shared);

// --- The packet emitters of SDMA 4.0, 5.0 and 5.2 -------------------------------------------

// Which generation an emitter speaks for where they differ.
enum class sdma_gen : u32 { v4, v5 };

// IB builders (identical in all three).
void zeduve_sdma_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool tmz);
void zeduve_sdma_emit_fill_buffer(zeduve_ib* ib, u32 pattern, u64 dst, u32 byte_count);
void zeduve_sdma_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count);
void zeduve_sdma_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr);
void zeduve_sdma_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags);
void zeduve_sdma_ring_pad_ib(zeduve_ring* ring, zeduve_ib* ib);
extern const zeduve_buffer_funcs zeduve_sdma_buffer_funcs;
extern const zeduve_vm_pte_funcs zeduve_sdma_vm_pte_funcs;

// Ring emitters.
void zeduve_sdma_ring_insert_nop(zeduve_ring* ring, u32 count);
void zeduve_sdma_emit_ib(sdma_gen gen, zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void zeduve_sdma_emit_fence(sdma_gen gen, zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void zeduve_sdma_emit_pipeline_sync(sdma_gen gen, zeduve_ring* ring);
// The HDP-flush poll with a given flush bit.
void zeduve_sdma_emit_hdp_flush_bit(zeduve_ring* ring, u32 ref_and_mask);
void zeduve_sdma_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
void zeduve_sdma_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void zeduve_sdma_v5_emit_reg_write_reg_wait(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask);
void zeduve_sdma_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
u32 zeduve_sdma_v5_init_cond_exec(zeduve_ring* ring);
void zeduve_sdma_v5_patch_cond_exec(zeduve_ring* ring, u32 offset);
void zeduve_sdma_v5_emit_mem_sync(zeduve_ring* ring);
// Preemption through the instance's preemption register (dword offset).
int zeduve_sdma_v5_preempt_ib(zeduve_ring* ring, u32 (*preempt_reg)(zeduve_device* adev, u32 instance));
// Ring and IB tests; SDMA 5.x logs its failures.
[[nodiscard]] int zeduve_sdma_test_ring(sdma_gen gen, zeduve_ring* ring);
[[nodiscard]] int zeduve_sdma_test_ib(sdma_gen gen, zeduve_ring* ring, long timeout);
// The read pointer from the ring's write-back slot (bytes to dwords).
u64 zeduve_sdma_ring_get_rptr(zeduve_ring* ring);

// The phase quantum register value of the `sdma_phase_quantum` setting
// (value << 8 | unit); `clamped` tells whether it was clamped.
u32 zeduve_sdma_phase_quantum(u32 setting, bool* clamped);
extern u32 zeduve_sdma_phase_quantum_setting;   // "sdma_phase_quantum", 32
// The ring-size field of the ring control register: log2 of the size in dwords.
u32 zeduve_sdma_rb_size_log2(const zeduve_ring* ring);

}  // namespace orv
