// The guest side of the SR-IOV mailbox: when the GPU runs as a virtual
// function, the driver asks the host's physical-function driver for GPU
// access, init data and resets through four transmit words and a valid
// bit, and the host posts events into the receive words.  Three register
// generations: VI (VIVUR, DUVA), AI (the SOC15 chips, relative to the
// NBIO's segment 2) and NV (the Ziza chips).  Each fills the device's
// virtualisation operations, two interrupt sources (receive 135,
// acknowledge 138) and the work that answers a host-initiated reset.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_device;
struct zeduve_irq_src;
struct zeduve_iv_entry;

// The mailbox operations the device core's virtualisation code calls.  Each
// returns 0 or a negative error number; an empty slot is not offered.
// Every one runs on the caller's thread and may sleep or busy-wait for
// seconds (the time-outs below).
struct zeduve_virt_ops {
  int (*req_full_gpu)(zeduve_device* adev, bool init);
  int (*rel_full_gpu)(zeduve_device* adev, bool init);
  int (*req_init_data)(zeduve_device* adev);
  int (*reset_gpu)(zeduve_device* adev);
  int (*wait_reset)(zeduve_device* adev);
  void (*trans_msg)(zeduve_device* adev, u32 request, u32 data1, u32 data2, u32 data3);
};

// A virtual function's mailbox state: the generation's operations, the
// receive and acknowledge sources, the work that answers a host-initiated
// reset, and what the host's replies gave for the data exchange.
struct zeduve_mailbox {
  zeduve_device* adev;
  const zeduve_virt_ops* ops;
  zeduve_irq_src rcv_irq, ack_irq;
  work_struct flr_work;
  u32 checksum_key;    // the data exchange's checksum key
  u32 init_data_ver;   // the host's init-data version; 0: no such handshake
};

// The device's mailbox record.  `zeduve_mailbox_of` makes it at the first
// call (process context; null when all ZEDUVE_MAX_MAILBOXES are taken);
// `zeduve_mailbox_find` only looks (any context); release forgets it.
inline constexpr int ZEDUVE_MAX_MAILBOXES = 16;
zeduve_mailbox* zeduve_mailbox_of(zeduve_device* adev);
zeduve_mailbox* zeduve_mailbox_find(zeduve_device* adev);
void zeduve_mailbox_release(zeduve_device* adev);

// Requests (transmit word 0).
enum idh_request : u32 {
  IDH_REQ_GPU_INIT_ACCESS = 1,
  IDH_REL_GPU_INIT_ACCESS = 2,
  IDH_REQ_GPU_FINI_ACCESS = 3,
  IDH_REL_GPU_FINI_ACCESS = 4,
  IDH_REQ_GPU_RESET_ACCESS = 5,
  IDH_REQ_GPU_INIT_DATA = 6,
  IDH_READY_TO_RESET = 201,
};

// Events (receive word 0).  Any other word is no event of this protocol:
// it is compared, never used as an index.
enum idh_event : u32 {
  IDH_READY_TO_ACCESS_GPU = 1,
  IDH_FLR_NOTIFICATION = 2,
  IDH_FLR_NOTIFICATION_CMPL = 3,
  IDH_QUERY_ALIVE = 6,
  IDH_REQ_GPU_INIT_DATA_READY = 7,
};

inline constexpr u32 ZEDUVE_MB_SRC_RCV = 135;
inline constexpr u32 ZEDUVE_MB_SRC_ACK = 138;

// Register offsets (dwords).  VI: fixed.
inline constexpr u32 VI_MAILBOX_MSGBUF_TRN_DW0 = 0x14C8;
inline constexpr u32 VI_MAILBOX_MSGBUF_RCV_DW0 = 0x14CC;
inline constexpr u32 VI_MAILBOX_CONTROL = 0x14D0;
inline constexpr u32 VI_MAILBOX_INT_CNTL = 0x14D1;
inline constexpr u32 VI_MB_CNTL_TRN_MSG_VALID = 1u << 0;
inline constexpr u32 VI_MB_CNTL_TRN_MSG_ACK = 1u << 1;
inline constexpr u32 VI_MB_CNTL_RCV_MSG_VALID = 1u << 8;
inline constexpr u32 VI_MB_CNTL_RCV_MSG_ACK = 1u << 9;
// AI: relative to the NBIO's instance 0 segment 2 base.
inline constexpr u32 AI_MAILBOX_MSGBUF_TRN_DW0 = 0x136;
inline constexpr u32 AI_MAILBOX_MSGBUF_RCV_DW0 = 0x13A;
inline constexpr u32 AI_MAILBOX_MSGBUF_RCV_DW2 = 0x13C;
inline constexpr u32 AI_MAILBOX_CONTROL = 0x13E;
inline constexpr u32 AI_MAILBOX_INT_CNTL = 0x13F;
// NV: fixed.
inline constexpr u32 NV_MAILBOX_MSGBUF_TRN_DW0 = 0xE56;
inline constexpr u32 NV_MAILBOX_MSGBUF_RCV_DW0 = 0xE5A;
inline constexpr u32 NV_MAILBOX_MSGBUF_RCV_DW1 = 0xE5B;
inline constexpr u32 NV_MAILBOX_MSGBUF_RCV_DW2 = 0xE5C;
inline constexpr u32 NV_MAILBOX_CONTROL = 0xE5E;
inline constexpr u32 NV_MAILBOX_INT_CNTL = 0xE5F;
// The AI and NV control register's bytes: byte 0 transmit, byte 1 receive.
inline constexpr u8 MB_TRN_VALID = 1u << 0;
inline constexpr u8 MB_TRN_ACK = 1u << 1;
inline constexpr u8 MB_RCV_VALID = 1u << 0;
inline constexpr u8 MB_RCV_ACK = 1u << 1;
// The interrupt control bits of every generation.
inline constexpr u32 MB_INT_RCV_EN = 1u << 0;
inline constexpr u32 MB_INT_ACK_EN = 1u << 1;

// Time-outs (milliseconds of virtual time).
inline constexpr u32 VI_MAILBOX_TIMEDOUT_MS = 12000;   // acknowledge and events, 5 ms polls
inline constexpr u32 AI_MAILBOX_ACK_TIMEDOUT_MS = 500; // 5 ms polls
inline constexpr u32 AI_MAILBOX_EVENT_TIMEDOUT_MS = 6000;
inline constexpr u32 AI_MAILBOX_FLR_TIMEDOUT_MS = 5000;
inline constexpr u32 AI_MAILBOX_POLL_MS = 10;
inline constexpr int AI_RESET_ATTEMPTS = 11;
// Passes (1 ms apart) the AI and NV transmit waits for a still-set
// acknowledge before it gives the message up.
inline constexpr u32 MB_ACK_CLEAR_PASSES = 500;

extern const zeduve_virt_ops xgpu_vi_virt_ops;
extern const zeduve_virt_ops xgpu_ai_virt_ops;
extern const zeduve_virt_ops xgpu_nv_virt_ops;

// The family common block's entry points, per generation: early init
// (the sources' hooks), software init (register 135 then 138), late init
// (enable both, prepare the FLR work), hardware fini (drop both).
void xgpu_vi_mailbox_set_irq_funcs(zeduve_device* adev);
[[nodiscard]] int xgpu_vi_mailbox_add_irq_id(zeduve_device* adev);
[[nodiscard]] int xgpu_vi_mailbox_get_irq(zeduve_device* adev);
void xgpu_vi_mailbox_put_irq(zeduve_device* adev);
void xgpu_ai_mailbox_set_irq_funcs(zeduve_device* adev);
[[nodiscard]] int xgpu_ai_mailbox_add_irq_id(zeduve_device* adev);
[[nodiscard]] int xgpu_ai_mailbox_get_irq(zeduve_device* adev);
void xgpu_ai_mailbox_put_irq(zeduve_device* adev);
void xgpu_nv_mailbox_set_irq_funcs(zeduve_device* adev);
[[nodiscard]] int xgpu_nv_mailbox_add_irq_id(zeduve_device* adev);
[[nodiscard]] int xgpu_nv_mailbox_get_irq(zeduve_device* adev);
void xgpu_nv_mailbox_put_irq(zeduve_device* adev);

// The generation's table for a chip: VI for VIVUR and DUVA, AI for the
// SOC15 chips, NV for the Ziza chips and Roroze Zaruzor; null for others.
const zeduve_virt_ops* xgpu_virt_ops_of_chip(u32 chip);

}  // namespace orv
