// The micro-engine scheduler record of a GPU (the device field `mes`; the
// type is zeduve_mes_ctx, the module parameter holding the name zeduve_mes): the
// scheduler's ring and buffers, its firmware, and the queue operations the
// generation's MES block offers.  The MES 10.1 block is in mes_v10_1.cpp.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_ring_types.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct firmware;
struct zeduve_mes_ctx;

// The inputs of the two queue messages; the meaning of their fields is the
// scheduler firmware's.
struct mes_add_queue_input {
  u32 process_id;              // field 1
  u64 page_table_base_addr;    // field 2 (the VRAM start is subtracted)
  u64 process_va_start;        // fields 3 to 8
  u64 process_va_end;
  u64 process_quantum;
  u64 process_context_addr;
  u64 gang_quantum;
  u64 gang_context_addr;
  u32 inprocess_gang_priority;   // fields 9 to 11
  u32 gang_global_priority_level;
  u32 doorbell_offset;
  u64 mqd_addr;                // field 12
  u64 wptr_addr;               // field 13
  u32 queue_type;              // field 14: 0, 1 or 2
  u32 paging;                  // field 15, bit 0
};

struct mes_remove_queue_input {
  u32 doorbell_offset;   // field 1
  u64 gang_context_addr; // field 2
};

// Queue operations; they send one message each and may sleep (polling).
struct zeduve_mes_funcs {
  int (*add_queue)(zeduve_mes_ctx* mes, mes_add_queue_input* input);
  int (*remove_queue)(zeduve_mes_ctx* mes, mes_remove_queue_input* input);
  int (*spare_op1)(zeduve_mes_ctx* mes);
  int (*spare_op2)(zeduve_mes_ctx* mes);
};

inline constexpr u32 ZEDUVE_MES_HW_RESOURCES = 19;

struct zeduve_mes_ctx {
  zeduve_device* adev;
  zeduve_ring ring;
  const firmware* fw;
  zeduve_bo* fw_obj;
  u64 fw_gpu_addr;
  u32* fw_ptr;
  u64 uc_start_addr;
  zeduve_bo* data_obj;
  u64 data_gpu_addr;
  u32* data_ptr;
  zeduve_bo* eop_obj;
  u64 eop_gpu_addr;
  u32 hw_resources[ZEDUVE_MES_HW_RESOURCES];
  u32 sch_ctx_offs;
  u64 sch_ctx_gpu_addr;
  u32 query_status_fence_offs;
  u64 query_status_fence_gpu_addr;
  const zeduve_mes_funcs* funcs;
};

}  // namespace orv
