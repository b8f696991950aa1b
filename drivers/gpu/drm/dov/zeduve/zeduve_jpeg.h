// The JPEG decoder's common layer: the device's JPEG record, the JPEG ring
// packet header, the idle power-down work, the ring-use hooks of the JPEG
// 2.x and 3.0 rings and the ring and IB tests of every JPEG ring kind.
//
// Included by the device record: the ring lives in a slot (zeduve_vcn.h).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"

namespace orv {

inline constexpr u32 ZEDUVE_MAX_JPEG_INSTANCES = 2;
inline constexpr u32 JPEG_IDLE_TIMEOUT = 100;   // ticks (one second)

struct zeduve_jpeg_reg {
  u32 jpeg_pitch;
};

struct zeduve_jpeg_inst {
  zeduve_ring_slot ring_dec_slot;
  zeduve_irq_src irq;
  zeduve_jpeg_reg external;
  zeduve_ring* ring_dec() { return ring_dec_slot.get(); }
};

struct zeduve_jpeg {
  u8 num_jpeg_inst;
  zeduve_jpeg_inst inst[ZEDUVE_MAX_JPEG_INSTANCES];
  zeduve_jpeg_reg internal;
  u32 harvest_config;
  delayed_work idle_work;
  u32 cur_state;   // 0 gated, 1 ungated
  mutex jpeg_pg_lock;
  s32 total_submission_cnt;   // changed with interrupts masked
};

// The header dword of a JPEG ring packet.
enum packetj_type : u32 {
  PACKETJ_TYPE0 = 0, PACKETJ_TYPE1, PACKETJ_TYPE2, PACKETJ_TYPE3, PACKETJ_TYPE4, PACKETJ_TYPE5, PACKETJ_TYPE6,
  PACKETJ_TYPE7,
};
inline constexpr u32 PACKETJ_CONDITION_CHECK0 = 0;
inline constexpr u32 PACKETJ_CONDITION_CHECK3 = 3;
constexpr u32 PACKETJ(u32 reg, u32 r, u32 cond, u32 type) {
  return (reg & 0x3FFFF) | ((r & 0x3F) << 18) | ((cond & 0xF) << 24) | ((type & 0xF) << 28);
}

// All may sleep except the emitters; none runs in interrupt context.
int zeduve_jpeg_sw_init(zeduve_device* adev);
int zeduve_jpeg_sw_fini(zeduve_device* adev);
int zeduve_jpeg_suspend(zeduve_device* adev);
int zeduve_jpeg_resume(zeduve_device* adev);
void zeduve_jpeg_ring_begin_use(zeduve_ring* ring);
void zeduve_jpeg_ring_end_use(zeduve_ring* ring);
int zeduve_jpeg_dec_ring_test_ring(zeduve_ring* ring);
int zeduve_jpeg_dec_ring_test_ib(zeduve_ring* ring, long timeout);
void zeduve_jpeg_idle_work_handler(work_struct* work);

}  // namespace orv
