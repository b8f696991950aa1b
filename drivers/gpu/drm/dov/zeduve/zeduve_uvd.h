// The UVD video decode blocks' common layer: firmware, handle table, VCPU
// buffers, suspend and resume, idle power-down, the kernel's own create and
// destroy messages, the ring-use hooks and the IB test, and the validation
// of program-supplied decode command streams.  The device's record
// (`zeduve_uvd`, the field `uvd`) is in zeduve.h.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"

namespace orv {

struct zeduve_cs_parser;
struct zeduve_job;
struct zeduve_ib;

inline constexpr u32 ZEDUVE_UVD_STACK_SIZE = 200 * 1024;
inline constexpr u32 ZEDUVE_UVD_HEAP_SIZE = 256 * 1024;
inline constexpr u32 ZEDUVE_UVD_HANDLE_SIZE = 50 * 1024;
inline constexpr u32 ZEDUVE_UVD_FIRMWARE_OFFSET = 256;
inline constexpr unsigned long UVD_IDLE_TIMEOUT = 100;   // ticks: 1 s
inline constexpr u32 ZEDUVE_UVD_MAX_ENC_RINGS = 2;
// The default hardware priority of the video rings.
inline constexpr u32 ZEDUVE_VIDEO_RING_PRIO = 1;

// The device's clock- and power-gating flags the UVD blocks read.
inline constexpr u32 ZEDUVE_CG_SUPPORT_UVD_MGCG = 1u << 13;
inline constexpr u32 ZEDUVE_PG_SUPPORT_UVD = 1u << 3;

// Message types and the first word of the kernel's messages.
inline constexpr u32 UVD_MSG_CREATE = 0, UVD_MSG_DECODE = 1, UVD_MSG_DESTROY = 2;
inline constexpr u32 UVD_MSG_MAGIC = 0xDE4;
// Words of a decode message the checks read; a message shorter than this
// (counted from its offset) is refused.
inline constexpr u32 UVD_MSG_CHECKED_DWORDS = 60;

struct zeduve_uvd_inst {
  zeduve_bo* vcpu_bo;
  void* cpu_addr;
  u64 gpu_addr;
  void* saved_bo;                 // system-memory copy of the VCPU buffer while suspended
  zeduve_ring ring;               // decode
  zeduve_ring ring_enc[ZEDUVE_UVD_MAX_ENC_RINGS];
  zeduve_irq_src irq;
  u32 srbm_soft_reset;
};

// Allocates the instance records (early init of a version block); 0 or -12.
// A second call keeps the records it made.
[[nodiscard]] int zeduve_uvd_inst_alloc(zeduve_device* adev);
// Whether instance i is present (below `num_uvd_inst`, not harvested).
inline bool zeduve_uvd_inst_present(const zeduve_device* adev, u32 i) {
  return i < adev->uvd.num_uvd_inst && !(adev->uvd.harvest_config & (1u << i));
}

// --- software state ------------------------------------------------------------------

// The firmware's packed version from the header's ucode version: sets
// `fw_version` and `max_handles` and prints the version line.
void zeduve_uvd_decode_fw_version(zeduve_device* adev, u32 ucode_version);
// Whether the firmware takes codec 7's macroblock data in the context buffer.
bool zeduve_uvd_use_ctx_buf(u32 asic_type, u32 fw_version);
// Bytes of an instance's VCPU buffer (firmware region only without PSP loading).
u32 zeduve_uvd_vcpu_bo_size(const zeduve_device* adev, u32 ucode_size_bytes);
// The firmware region: (ucode size + 8) rounded up to a 4 KB page.
inline u32 zeduve_uvd_fw_region(u32 ucode_size_bytes) { return (ucode_size_bytes + 8 + 4095) & ~4095u; }
// The firmware file of a chip type, or null.
const char* zeduve_uvd_fw_name(u32 asic_type);

[[nodiscard]] int zeduve_uvd_sw_init(zeduve_device* adev);     // may sleep
int zeduve_uvd_sw_fini(zeduve_device* adev);                   // may sleep
[[nodiscard]] int zeduve_uvd_entity_init(zeduve_device* adev);
[[nodiscard]] int zeduve_uvd_suspend(zeduve_device* adev);     // 0 or -12
[[nodiscard]] int zeduve_uvd_resume(zeduve_device* adev);      // 0 or -22

// Ring slots of every UVD ring kind.
void zeduve_uvd_ring_begin_use(zeduve_ring* ring);   // may sleep
void zeduve_uvd_ring_end_use(zeduve_ring* ring);
int zeduve_uvd_ring_test_ib(zeduve_ring* ring, long timeout);
int zeduve_uvd_ring_parse_cs(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);

// Called by the device core.
void zeduve_uvd_free_handles(zeduve_device* adev, drm_file* filp);
u32 zeduve_uvd_used_handles(zeduve_device* adev);

// The kernel's messages.
void zeduve_uvd_fill_msg(u32* msg, u32 handle, bool create);    // 1024 words
void zeduve_uvd_fill_msg_ib(zeduve_ring* ring, u32* ib, u64 msg_addr);   // 16 words
[[nodiscard]] int zeduve_uvd_send_msg(zeduve_ring* ring, zeduve_bo* bo, bool direct, dma_fence** fence);
[[nodiscard]] int zeduve_uvd_get_create_msg(zeduve_ring* ring, u32 handle, dma_fence** fence);
[[nodiscard]] int zeduve_uvd_get_destroy_msg(zeduve_ring* ring, u32 handle, bool direct, dma_fence** fence);
void zeduve_uvd_idle_work_handler(work_struct* work);

// --- command-stream validation --------------------------------------------------------

// A buffer that a command of the stream names: the buffer, its GPU offset
// and the first and last page of the VM mapping that covers the address.
struct zeduve_uvd_cs_buf {
  zeduve_bo* bo;
  u64 gpu_offset;
  u64 map_start, map_last;   // pages, inclusive
};
// The buffer services the validation uses.  The command-submission path
// fills them with the submitter's VM lookup, buffer placement and kernel
// mapping; tests and the fuzz target with a table of buffers of their own.
struct zeduve_uvd_cs_ops {
  // Finds the mapping that covers addr: 0 or a negative error.  May sleep.
  int (*find)(void* data, u64 addr, zeduve_uvd_cs_buf* out);
  // Pass 1: keeps the buffer in the first 256 MB (VRAM only when asked)
  // and moves it there; 0 or the move's error; fills gpu_offset again.
  int (*force_segment)(void* data, zeduve_uvd_cs_buf* buf, bool vram_only);
  // Maps the buffer for the CPU: its bytes and size; 0 or an error.
  int (*kmap)(void* data, zeduve_uvd_cs_buf* buf, const u32** ptr, u64* size);
  void (*kunmap)(void* data, zeduve_uvd_cs_buf* buf);
};
// Validates and relocates one IB in place (the work of parse_cs after the
// job was detached from its VM): 0, -22, -2, -28 or a service's error.
[[nodiscard]] int zeduve_uvd_cs_check(zeduve_device* adev, drm_file* filp, u32* ib, u32 length_dw,
                                      const zeduve_uvd_cs_ops* ops, void* data);

}  // namespace orv

namespace orv {

// --- the legacy UVD ring family -------------------------------------------------------
// UVD 4.2's decode ring kind, packets, VCPU boot and IP-function pattern,
// reused by UVD 3.1, 5.0 and 6.x (uvd_v4_2.cpp).

inline constexpr u32 UVD_SRC_ID_TRAP = 124;
inline constexpr u32 UVD_SRC_ID_ENC0 = 119;

// A type-0 header for one register (count 0) of the fixed window.
constexpr u32 uvd_pkt(u32 off) { return regs::uvd::legacy(off); }

u64 uvd_v4_2_ring_get_rptr(zeduve_ring* ring);
u64 uvd_v4_2_ring_get_wptr(zeduve_ring* ring);
void uvd_v4_2_ring_set_wptr(zeduve_ring* ring);
void uvd_v4_2_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void uvd_v4_2_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void uvd_v4_2_ring_insert_nop(zeduve_ring* ring, u32 count);
int uvd_v4_2_ring_test_ring(zeduve_ring* ring);
// The semaphore time-outs hardware init writes (10 dwords).
void uvd_v4_2_emit_semaphore_setup(zeduve_ring* ring);
// VCPU boot with retries (start step 11): 0, or -1 after ten attempts.
int uvd_v4_2_boot_vcpu(zeduve_device* adev);
// Medium-grain clock gating: `mask` of ixUVD_CGC_MEM_CTRL and bit 0 of
// mmUVD_CGC_CTRL set when the device gates UVD, else cleared.
void uvd_v4_2_enable_mgcg(zeduve_device* adev, u32 mask);
bool uvd_v4_2_is_idle(zeduve_device* adev);
int uvd_v4_2_wait_for_idle(zeduve_device* adev);
// Hardware init's ring part: ring test, semaphore set-up, success line.
int uvd_v4_2_hw_init_rings(zeduve_device* adev);
// Software init of the one-ring versions (3.1 stops before the entity).
int uvd_v4_2_sw_init_rings(zeduve_device* adev);
int uvd_v4_2_process_interrupt(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int uvd_v4_2_set_interrupt_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
extern const zeduve_irq_src_funcs uvd_v4_2_irq_funcs;
// Power down for suspend: DPM off, or clocks 0 and gate power and clocks.
void uvd_v4_2_power_down(zeduve_device* adev);
// The ceil(log2) ring-size field of mmUVD_RBC_RB_CNTL (0 below 2).
u32 uvd_rb_bufsz(u32 bytes);
// Busy wait of ms milliseconds.
void uvd_mdelay(u32 ms);

extern const zeduve_ring_funcs uvd_v4_2_ring_funcs;
extern const zeduve_ring_funcs uvd_v5_0_ring_funcs;
extern const zeduve_ring_funcs uvd_v6_0_ring_phys_funcs;
extern const zeduve_ring_funcs uvd_v6_0_ring_vm_funcs;
extern const zeduve_ring_funcs uvd_v6_0_enc_ring_vm_funcs;
extern const zeduve_ring_funcs uvd_v7_0_ring_vm_funcs;
extern const zeduve_ring_funcs uvd_v7_0_enc_ring_vm_funcs;

extern const zeduve_ip_block_version uvd_v3_1_ip_block;
extern const zeduve_ip_block_version uvd_v4_2_ip_block;
extern const zeduve_ip_block_version uvd_v5_0_ip_block;
extern const zeduve_ip_block_version uvd_v6_0_ip_block;
extern const zeduve_ip_block_version uvd_v6_2_ip_block;
extern const zeduve_ip_block_version uvd_v6_3_ip_block;
extern const zeduve_ip_block_version uvd_v7_0_ip_block;

// Entry points the tests drive.
int uvd_v4_2_start(zeduve_device* adev);
void uvd_v4_2_stop(zeduve_device* adev);
int uvd_v4_2_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
int uvd_v3_1_hw_init(zeduve_device* adev);
u32 uvd_v3_1_keyselect(const void* vcpu_buffer, u64 size);
int uvd_v5_0_start(zeduve_device* adev);
int uvd_v5_0_start_with(zeduve_device* adev, void (*after_windows)(zeduve_device*), void (*after_ring)(zeduve_device*));
void uvd_v5_0_stop(zeduve_device* adev);
void uvd_v5_0_mc_resume(zeduve_device* adev);
int uvd_v5_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
void uvd_v5_0_get_clockgating_state(zeduve_device* adev, u32* flags);
bool uvd_v6_0_enc_support(const zeduve_device* adev);
int uvd_v6_0_early_init(zeduve_device* adev);
int uvd_v6_0_start(zeduve_device* adev);
bool uvd_v6_0_check_soft_reset(zeduve_device* adev);
int uvd_v6_0_soft_reset(zeduve_device* adev);
void uvd_v6_0_fill_enc_msg(u32* ib, u32 handle, u64 addr, bool create);
int uvd_v7_0_early_init(zeduve_device* adev);
int uvd_v7_0_start(zeduve_device* adev);
void uvd_v7_0_stop(zeduve_device* adev);
void uvd_v7_0_mc_resume(zeduve_device* adev);
int uvd_v7_0_sriov_start(zeduve_device* adev);
int uvd_v7_0_patch_ib(zeduve_device* adev, u32 me, u32* ib, u32 length_dw);
void uvd_v7_0_fill_enc_msg(u32* ib, u32 handle, u64 addr, bool create);

}  // namespace orv
