// The ring records: ring kinds, the per-kind packet table, the fence state
// and the ring itself.  Kept apart from the ring services so that records
// embedding rings (the graphics engines' state inside the device record)
// can include them without the device record.
#pragma once

#include "include/drm/gpu_scheduler.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct zeduve_job;
struct zeduve_ib;
struct zeduve_irq_src;
struct zeduve_cs_parser;
struct zeduve_ring;

// Ring kinds.
enum zeduve_ring_type : u32 {
  ZEDUVE_RING_TYPE_GFX = 0,
  ZEDUVE_RING_TYPE_COMPUTE = 1,
  ZEDUVE_RING_TYPE_SDMA = 2,
  ZEDUVE_RING_TYPE_UVD = 3,
  ZEDUVE_RING_TYPE_VCE = 4,
  ZEDUVE_RING_TYPE_UVD_ENC = 5,
  ZEDUVE_RING_TYPE_VCN_DEC = 6,
  ZEDUVE_RING_TYPE_VCN_ENC = 7,
  ZEDUVE_RING_TYPE_VCN_JPEG = 8,
  ZEDUVE_RING_TYPE_KIQ = 9,
  ZEDUVE_RING_TYPE_MES = 10,
};
inline constexpr u32 ZEDUVE_RING_PRIO_DEFAULT = 1;   // normal: the list every kind's entities use
inline constexpr u32 ZEDUVE_RING_PRIO_MAX = 3;
inline constexpr u32 ZEDUVE_RING_PRIO_HIGH = 2;
inline constexpr u32 ZEDUVE_MAX_SCHED_PER_LIST = 8;

// Fence-packet flags handed to `emit_fence`.
inline constexpr u32 ZEDUVE_FENCE_FLAG_64BIT = 1;
inline constexpr u32 ZEDUVE_FENCE_FLAG_INT = 2;
inline constexpr u32 ZEDUVE_FENCE_FLAG_TC_WB_ONLY = 4;
// Fence flag bit of a ring fence embedded in a job.
inline constexpr u32 ZEDUVE_FENCE_FLAG_EMBED_IN_JOB_BIT = 4;

// IB flags.
inline constexpr u32 ZEDUVE_IB_FLAG_CE = 1;
inline constexpr u32 ZEDUVE_IB_FLAG_PREAMBLE = 2;
inline constexpr u32 ZEDUVE_IB_FLAG_PREEMPT = 4;
inline constexpr u32 ZEDUVE_IB_FLAG_TC_WB_NOT_INVALIDATE = 8;
inline constexpr u32 ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID = 16;
inline constexpr u32 ZEDUVE_IB_FLAGS_SECURE = 32;
inline constexpr u32 ZEDUVE_IB_FLAG_EMIT_MEM_SYNC = 64;
// Context-control status bit: the submission's context differs from the ring's last.
inline constexpr u32 ZEDUVE_HAVE_CTX_SWITCH = 4;

// IB pools.
enum zeduve_ib_pool_type : u32 {
  ZEDUVE_IB_POOL_DELAYED = 0,
  ZEDUVE_IB_POOL_IMMEDIATE = 1,
  ZEDUVE_IB_POOL_DIRECT = 2,
  ZEDUVE_IB_POOL_MAX = 3,
};
inline constexpr u32 ZEDUVE_IB_POOL_SIZE = 0x100000;
inline constexpr u32 ZEDUVE_IB_POOL_DIRECT_SIZE = 0x6000;

// The per-kind packet table.  Slots run on the ring's single writer (its
// scheduler thread, or an engine path holding the engine's lock) between a
// reserve and a commit unless said; none sleeps.  An empty slot means the
// kind lacks the operation, except set_wptr, insert_nop, emit_ib, emit_fence,
// test_ring, emit_wreg and emit_reg_wait, which every kind using them fills.
struct zeduve_ring_funcs {
  u32 type;                 // zeduve_ring_type
  u32 align_mask;           // reserve and commit alignment minus one, in dwords
  u32 nop;                  // padding dword
  bool support_64bit_ptrs;  // write pointer runs over 64 bits
  bool no_user_fence;       // the kind cannot write user fences
  u32 vmhub;
  u32 extra_dw;             // bytes added to the ring buffer
  u64 (*get_rptr)(zeduve_ring* ring);       // any context
  u64 (*get_wptr)(zeduve_ring* ring);       // any context
  void (*set_wptr)(zeduve_ring* ring);      // commit: hands wptr to the hardware
  int (*parse_cs)(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);          // may sleep
  int (*patch_cs_in_place)(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);  // may sleep
  u32 emit_frame_size;      // dwords of one submission besides its IBs
  u32 emit_ib_size;         // dwords of one IB packet
  void (*emit_ib)(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
  void (*emit_fence)(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
  void (*emit_pipeline_sync)(zeduve_ring* ring);
  void (*emit_vm_flush)(zeduve_ring* ring, u32 vmid, u64 pd_addr);
  void (*emit_hdp_flush)(zeduve_ring* ring);
  void (*emit_gds_switch)(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base, u32 gws_size,
                          u32 oa_base, u32 oa_size);
  int (*test_ring)(zeduve_ring* ring);                // thread context, may sleep
  int (*test_ib)(zeduve_ring* ring, long timeout);    // thread context, may sleep
  void (*insert_nop)(zeduve_ring* ring, u32 count);
  void (*insert_start)(zeduve_ring* ring);
  void (*insert_end)(zeduve_ring* ring);
  void (*pad_ib)(zeduve_ring* ring, zeduve_ib* ib);   // outside a reserve
  u32 (*init_cond_exec)(zeduve_ring* ring);
  void (*patch_cond_exec)(zeduve_ring* ring, u32 offset);
  void (*begin_use)(zeduve_ring* ring);               // every reserve
  void (*end_use)(zeduve_ring* ring);                 // every commit and undo
  void (*emit_switch_buffer)(zeduve_ring* ring);
  void (*emit_cntxcntl)(zeduve_ring* ring, u32 flags);
  void (*emit_rreg)(zeduve_ring* ring, u32 reg, u32 reg_val_offs);
  void (*emit_wreg)(zeduve_ring* ring, u32 reg, u32 val);
  void (*emit_reg_wait)(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
  void (*emit_reg_write_reg_wait)(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask);
  void (*emit_frame_cntl)(zeduve_ring* ring, bool start, bool secure);
  void (*soft_recovery)(zeduve_ring* ring, u32 vmid);  // time-out work; must not sleep
  int (*preempt_ib)(zeduve_ring* ring);
  void (*emit_mem_sync)(zeduve_ring* ring);
  void (*emit_wave_limit)(zeduve_ring* ring, bool enable);
};

// A ring's fence state.
struct zeduve_fence_driver {
  u64 gpu_addr;              // where the engine writes the completed sequence
  volatile u32* cpu_addr;    // the same dword; null before start
  u32 sync_seq;              // last emitted
  u32 last_seq;              // last seen signalled (changed by compare-and-exchange)
  bool initialized;
  zeduve_irq_src* irq_src;
  u32 irq_type;
  timer_list fallback_timer;
  u32 num_fences_mask;
  spinlock_t lock;           // every fence of the ring
  dma_fence** fences;        // slots, each holding a reference
};

// A ring fence that is not part of a job.
struct zeduve_fence {
  dma_fence base;
  zeduve_ring* ring;
};

struct zeduve_ring {
  zeduve_device* adev;
  const zeduve_ring_funcs* funcs;
  zeduve_fence_driver fence_drv;
  drm_gpu_scheduler sched;
  // The last emitted fence when a job of the ring timed out and no GPU
  // recovery took it back (0: none): until the ring signals it, the ring is
  // hung, and waits for the ring to go idle do not wait for it.
  u32 unrecovered_seq;
  zeduve_bo* ring_obj;
  volatile u32* ring;
  u32 rptr_offs;
  u64 wptr;
  u64 wptr_old;
  u32 ring_size;
  u32 max_dw;
  s32 count_dw;
  u64 gpu_addr;
  u64 ptr_mask;
  u32 buf_mask;
  u32 idx;
  // Engine fields (the engine blocks set and use them).
  u32 me, pipe, queue;
  u32 hw_queue;              // hardware queue field the state dump reports
  zeduve_bo* mqd_obj;
  u64 mqd_gpu_addr;
  void* mqd_ptr;
  u64 eop_gpu_addr;
  u32 doorbell_index;
  bool use_doorbell;
  bool use_pollmem;
  u32 wptr_offs;
  u32 fence_offs;
  u64 current_ctx;
  char name[16];
  u32 trail_seq;
  u32 trail_fence_offs;
  u64 trail_fence_gpu_addr;
  volatile u32* trail_fence_cpu_addr;
  u32 cond_exe_offs;
  u64 cond_exe_gpu_addr;
  volatile u32* cond_exe_cpu_addr;
  u32 vm_inv_eng;
  dma_fence* vmid_wait;
  bool has_compute_vm_bug;
  bool no_scheduler;
  int hw_prio;
};

}  // namespace orv
