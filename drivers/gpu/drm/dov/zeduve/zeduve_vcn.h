// The VCN video codec's common layer: the device's VCN record, the page the
// driver shares with the VCPU firmware, the firmware file and VCPU buffers,
// the idle power-down work, the ring-use hooks with the DPG pause requests,
// the ring and IB tests, the bounded register wait and the DPG register
// writes of the start programs.
//
// This header is included by the device record, so it names the ring type
// only by pointer; each ring lives in a slot of the record (zeduve_ring_slot)
// that the block constructs in place.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_device;
struct zeduve_ring;
struct zeduve_bo;
struct firmware;
struct zeduve_cs_parser;
struct zeduve_job;
struct zeduve_ib;
struct zeduve_iv_entry;

// Gating flags the video blocks read.
inline constexpr u32 DOV_PG_SUPPORT_VCN = 1u << 14;
inline constexpr u32 DOV_PG_SUPPORT_VCN_DPG = 1u << 15;
inline constexpr u32 DOV_PG_SUPPORT_JPEG = 1u << 17;
inline constexpr u32 DOV_CG_SUPPORT_VCN_MGCG = 1u << 24;
inline constexpr u32 DOV_CG_SUPPORT_JPEG_MGCG = 1u << 30;

inline constexpr u32 ZEDUVE_MAX_VCN_INSTANCES = 2;
inline constexpr u32 ZEDUVE_VCN_MAX_ENC_RINGS = 3;
inline constexpr u32 ZEDUVE_VCN_STACK_SIZE = 0x20000;
inline constexpr u32 ZEDUVE_VCN_CONTEXT_SIZE = 0x80000;
inline constexpr u32 VCN_IDLE_TIMEOUT = 100;   // ticks (one second)

// Storage for one ring inside a record of the device (the ring type is
// defined after the device record).  The size is checked where the ring
// type is complete.
inline constexpr u32 ZEDUVE_RING_SLOT_BYTES = 1536;
struct zeduve_ring_slot {
  alignas(16) unsigned char bytes[ZEDUVE_RING_SLOT_BYTES];
  zeduve_ring* get() { return reinterpret_cast<zeduve_ring*>(bytes); }
};

// The shared page's flags and queue-mode bits.
inline constexpr u32 ZEDUVE_VCN_FW_SHARED_FLAG_0_RB = 1u << 6;
inline constexpr u32 ZEDUVE_VCN_MULTI_QUEUE_FLAG = 1u << 8;
inline constexpr u32 ZEDUVE_VCN_SW_RING_FLAG = 1u << 9;
inline constexpr u8 FW_QUEUE_RING_RESET = 1;

// The page the driver shares with the VCPU firmware (little-endian).
struct zeduve_fw_shared_rb_ptrs {
  u32 rptr;
  u32 wptr;
};
struct zeduve_fw_shared_multi_queue {
  u8 decode_queue_mode;
  u8 encode_generalpurpose_queue_mode;
  u8 encode_lowlatency_queue_mode;
  u8 encode_realtime_queue_mode;
  u8 padding[4];
};
struct zeduve_fw_shared_sw_ring {
  u8 is_enabled;
  u8 padding[3];
};
struct __attribute__((packed)) zeduve_fw_shared {
  u32 present_flag_0;
  u8 pad[44];
  zeduve_fw_shared_rb_ptrs rb;
  u8 pad1;
  zeduve_fw_shared_multi_queue multi_queue;
  zeduve_fw_shared_sw_ring sw_ring;
};
static_assert(sizeof(zeduve_fw_shared) == 69);
static_assert(__builtin_offsetof(zeduve_fw_shared, rb) == 48);
static_assert(__builtin_offsetof(zeduve_fw_shared, multi_queue) == 57);
static_assert(__builtin_offsetof(zeduve_fw_shared, sw_ring) == 65);

enum : u32 { VCN_DPG_STATE__UNPAUSE = 0, VCN_DPG_STATE__PAUSE = 1 };
struct dpg_pause_state {
  u32 fw_based;
  u32 jpeg;
};

// Register numbers of one view (VCPU-internal, or an instance's MMIO).
struct zeduve_vcn_reg {
  u32 data0, data1, cmd, nop, context_id, ib_vmid, ib_bar_low, ib_bar_high, ib_size, gp_scratch8, scratch9;
};

struct zeduve_vcn_inst {
  zeduve_bo* vcpu_bo;
  void* cpu_addr;
  u64 gpu_addr;
  void* saved_bo;
  zeduve_ring_slot ring_dec_slot;
  zeduve_ring_slot ring_enc_slot[ZEDUVE_VCN_MAX_ENC_RINGS];
  drm_sched_atomic sched_score;
  zeduve_irq_src irq;
  zeduve_vcn_reg external;
  zeduve_bo* dpg_sram_bo;
  dpg_pause_state pause_state;
  void* dpg_sram_cpu_addr;
  u64 dpg_sram_gpu_addr;
  u32* dpg_sram_curr_addr;
  s32 dpg_enc_submission_cnt;   // changed with interrupts masked
  void* fw_shared_cpu_addr;
  u64 fw_shared_gpu_addr;

  zeduve_ring* ring_dec() { return ring_dec_slot.get(); }
  zeduve_ring* ring_enc(u32 i) { return ring_enc_slot[i].get(); }
  zeduve_fw_shared* fw_shared() { return static_cast<zeduve_fw_shared*>(fw_shared_cpu_addr); }
};

struct zeduve_vcn {
  u32 fw_version;
  delayed_work idle_work;
  const firmware* fw;
  u32 num_enc_rings;
  u32 cur_state;   // 0 gated, 1 ungated
  bool indirect_sram;
  u8 num_vcn_inst;
  zeduve_vcn_inst inst[ZEDUVE_MAX_VCN_INSTANCES];
  zeduve_vcn_reg internal;
  mutex vcn_pg_lock;
  mutex vcn1_jpeg1_workaround;
  s32 total_submission_cnt;   // changed with interrupts masked
  u32 harvest_config;
  int (*pause_dpg_mode)(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state);
};

// Ring kinds of zeduve_vcn_is_disabled_vcn.
enum vcn_ring_type : int { VCN_ENCODE_RING = 0, VCN_DECODE_RING = 1, VCN_UNIFIED_RING = 2 };

// Decode VCPU commands.
inline constexpr u32 VCN_DEC_KMD_CMD = 0x80000000;
inline constexpr u32 VCN_DEC_CMD_FENCE = 0x00000000;
inline constexpr u32 VCN_DEC_CMD_TRAP = 0x00000001;
inline constexpr u32 VCN_DEC_CMD_WRITE_REG = 0x00000004;
inline constexpr u32 VCN_DEC_CMD_REG_READ_COND_WAIT = 0x00000006;
inline constexpr u32 VCN_DEC_CMD_PACKET_START = 0x0000000a;
inline constexpr u32 VCN_DEC_CMD_PACKET_END = 0x0000000b;
// Encode ring commands.
inline constexpr u32 VCN_ENC_CMD_NO_OP = 0x00000000;
inline constexpr u32 VCN_ENC_CMD_END = 0x00000001;
inline constexpr u32 VCN_ENC_CMD_IB = 0x00000002;
inline constexpr u32 VCN_ENC_CMD_FENCE = 0x00000003;
inline constexpr u32 VCN_ENC_CMD_TRAP = 0x00000004;
inline constexpr u32 VCN_ENC_CMD_REG_WRITE = 0x0000000b;
inline constexpr u32 VCN_ENC_CMD_REG_WAIT = 0x0000000c;

// The header of a decode-ring register packet (type 0, one value).
inline constexpr u32 vcn_packet0(u32 reg) { return reg & 0xFFFF; }

// The first VCN doorbell pair (64-bit doorbell index).
u32 zeduve_vcn_doorbell_base(zeduve_device* adev);

// --- common layer -----------------------------------------------------------------------
// All may sleep; none runs in interrupt context.
[[nodiscard]] int zeduve_vcn_sw_init(zeduve_device* adev);
int zeduve_vcn_sw_fini(zeduve_device* adev);
[[nodiscard]] int zeduve_vcn_suspend(zeduve_device* adev);
[[nodiscard]] int zeduve_vcn_resume(zeduve_device* adev);
bool zeduve_vcn_is_disabled_vcn(zeduve_device* adev, vcn_ring_type type, u32 vcn_instance);
void zeduve_vcn_ring_begin_use(zeduve_ring* ring);
void zeduve_vcn_ring_end_use(zeduve_ring* ring);
int zeduve_vcn_dec_ring_test_ring(zeduve_ring* ring);
int zeduve_vcn_dec_ring_test_ib(zeduve_ring* ring, long timeout);
int zeduve_vcn_dec_sw_ring_test_ring(zeduve_ring* ring);
int zeduve_vcn_dec_sw_ring_test_ib(zeduve_ring* ring, long timeout);
int zeduve_vcn_enc_ring_test_ring(zeduve_ring* ring);
int zeduve_vcn_enc_ring_test_ib(zeduve_ring* ring, long timeout);
void zeduve_vcn_idle_work_handler(work_struct* work);
// The firmware file of a chip, or null for a chip without VCN.
const char* zeduve_vcn_fw_name(zeduve_device* adev);
// Whether the device runs VCN dynamic power gating.
bool zeduve_vcn_dpg_supported(const zeduve_device* adev);

// --- register wait and DPG writes --------------------------------------------------------
// Plain reads until (register & mask) == expected; the budget of
// usec_timeout polls restarts whenever the value changes, up to a fixed
// number of restarts.  0 or -110.
int soc15_wait_on_rreg(zeduve_device* adev, u32 inst, u32 reg, const char* reg_name, u32 expected, u32 mask);
// The DPG internal number of a register's MMIO byte address.
constexpr u32 zeduve_vcn_dpg_internal_reg(u32 byte_addr) {
  u32 a = byte_addr & 0xFFFFF;
  if (a >= 0x1FA00 && a <= 0x1FA00 + 0x25FF) a -= 0x1FA00;
  else if (a >= 0x1F800 && a <= 0x1F800 + 0x5FF) a = a - 0x1F800 + 0x30000;
  else if (a >= 0x48200 && a <= 0x48200 + 0x25FF) a -= 0x48200;
  else if (a >= 0x48000 && a <= 0x48000 + 0x5FF) a = a - 0x48000 + 0x30000;
  return a >> 2;
}
// Records in a DPG SRAM table (512 bytes).
inline constexpr u32 ZEDUVE_VCN_DPG_SRAM_BYTES = 512;
// One DPG write of register `reg` (MMIO dword address, instance 0's base)
// through the instance's write port (lma_data, lma_ctl: MMIO dword
// addresses) or, indirect, as a record of its SRAM table.  A table that is
// full drops the record with a warning.
void zeduve_vcn_dpg_write(zeduve_device* adev, u32 inst, u32 reg, u32 value, u32 mask_en, bool indirect,
                          u32 lma_data, u32 lma_ctl);
// Bytes the instance's SRAM table holds since its cursor was reset.
u32 zeduve_vcn_dpg_sram_bytes(zeduve_device* adev, u32 inst);

// --- test messages (exposed for the tests) --------------------------------------------------
inline constexpr u32 ZEDUVE_VCN_MSG_DWORDS = 1024;
void zeduve_vcn_fill_create_msg(u32* msg, u32 handle);
void zeduve_vcn_fill_destroy_msg(u32* msg, u32 handle);

}  // namespace orv
