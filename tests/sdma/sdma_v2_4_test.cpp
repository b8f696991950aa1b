// The SDMA 2.4 block of Ruzor: the indirect-buffer alignment, the fence and
// trap, padding, the pointer accessors without a doorbell, the golden rows,
// the engine switch, the soft reset of busy engines only, the firmware
// table by load type (and its entries withdrawn when a later file fails),
// and the trap and illegal-instruction routing by ring id.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma_vi.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v2_4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "include/kernel/timer.h"
#include "include/kernel/dma-fence.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace sdma_v2_4_test {

using namespace orv;
namespace vr = orv::regs::sdma_vi;
using zt::Board;

constexpr uint16_t kRuzor = 0x6900;
constexpr char kFw[] = "/orvaleos/drivers/gpu/firmware/zeduve/";
u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
void wr(zeduve_device* a, u32 reg, u32 v) { zeduve_device_wreg(a, reg, v, 0); }
zeduve_sdma* sd(zeduve_device* a) { return zeduve_sdma_of(a); }

// Writes through the ring's emitters with room reserved, from write pointer
// `at`; returns the dwords written (the engine is stalled so nothing runs).
std::vector<u32> emitted(zeduve_ring* r, u64 at, orvtest::CallRef<void()> emit) {
  const u64 saved = r->wptr;
  r->wptr = at;
  r->count_dw = 64;
  emit();
  std::vector<u32> out;
  for (u64 p = at; p != r->wptr; p = (p + 1) & r->ptr_mask) out.push_back(static_cast<u32>(r->ring[p & r->buf_mask]));
  r->wptr = saved;
  r->count_dw = 0;
  return out;
}

}  // namespace sdma_v2_4_test

namespace s24 = sdma_v2_4_test;
using namespace orv;
using zt::Board;

// The indirect buffer ends on an 8-dword boundary: at write pointer 2
// modulo 8 no NOP comes first, at 3 seven (one burst NOP with the board's
// firmware); the packet is 6 dwords with a zero save address.  A fence is
// the fence packet and the 2-dword trap, 10 dwords with the 64-bit flag.
TEST(SdmaV24, indirect_buffer_alignment_fence_and_trap) {
  Board b(zt::BoardConfig{.device = s24::kRuzor});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* r = &s24::sd(a)->instance[0].ring;
    ASSERT_EQ(r->funcs, &sdma_v2_4_ring_funcs);
    ASSERT_TRUE(s24::sd(a)->instance[0].burst_nop);
    zeduve_ib ib{};
    ib.gpu_addr = 0x1234567891ull;
    ib.length_dw = 8;
    zeduve_job job{};
    job.vmid = 0x13;
    std::vector<u32> w = s24::emitted(r, 2, [&] { r->funcs->emit_ib(r, &job, &ib, 0); });
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0], 4u | 3u << 16);
    EXPECT_EQ(w[1], 0x34567880u);
    EXPECT_EQ(w[2], 0x12u);
    EXPECT_EQ(w[3], 8u);
    EXPECT_EQ(w[4], 0u);
    EXPECT_EQ(w[5], 0u);
    w = s24::emitted(r, 8 * 5 + 3, [&] { r->funcs->emit_ib(r, nullptr, &ib, 0); });
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[0], sdma_pkt::nop_count(6));
    for (int i = 1; i < 7; i++) EXPECT_EQ(w[i], 0u) << i;
    EXPECT_EQ(w[7], 4u) << "VMID 0 without a job";
    w = s24::emitted(r, 0, [&] { r->funcs->emit_fence(r, 0x1000, 0x500000007ull, ZEDUVE_FENCE_FLAG_64BIT); });
    ASSERT_EQ(w.size(), 10u);
    EXPECT_EQ(w[0], 5u);
    EXPECT_EQ(w[3], 7u);
    EXPECT_EQ(w[5], 0x1004u);
    EXPECT_EQ(w[7], 5u);
    EXPECT_EQ(w[8], 6u);
    EXPECT_EQ(w[9], 0u);
    w = s24::emitted(r, 0, [&] { r->funcs->emit_fence(r, 0x1000, 9, 0); });
    EXPECT_EQ(w.size(), 6u);
    // The HDP flush of engine 1 polls with its own bit.
    zeduve_ring* r1 = &s24::sd(a)->instance[1].ring;
    w = s24::emitted(r1, 0, [&] { r1->funcs->emit_hdp_flush(r1); });
    EXPECT_EQ(w, (std::vector<u32>{0x34000008u, 0x54e0u, 0x54dcu, 0x800u, 0x800u, 0x0fff000au}));
    // Padding an IB of 9 dwords adds 7: one burst NOP counting 6.
    u32 buf[16] = {};
    zeduve_ib pad{};
    pad.ptr = buf;
    pad.length_dw = 9;
    r->funcs->pad_ib(r, &pad);
    EXPECT_EQ(pad.length_dw, 16u);
    EXPECT_EQ(buf[9], 0x00060000u);
    pad.length_dw = 8;
    r->funcs->pad_ib(r, &pad);
    EXPECT_EQ(pad.length_dw, 8u);
    EXPECT_EQ(sdma_v2_4_buffer_funcs.fill_num_dw, 7u);
    EXPECT_EQ(sdma_v2_4_buffer_funcs.copy_max_bytes, 0x1fffffu);
  });
}

// Ruzor's rings use the write-pointer register (no doorbell); the golden
// rows are on both engines; turning the engines off clears only the IB
// enable bit of the IB control and halts both; on again unhalts them.
TEST(SdmaV24, pointers_golden_rows_and_the_engine_switch) {
  Board b(zt::BoardConfig{.device = s24::kRuzor});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* r = &s24::sd(a)->instance[1].ring;
    EXPECT_FALSE(r->use_doorbell);
    EXPECT_EQ(r->funcs->get_wptr(r), s24::rd(a, s24::vr::mmGFX_RB_WPTR + s24::vr::ENGINE1_DELTA) >> 2);
    EXPECT_EQ(s24::rd(a, s24::vr::mmGFX_RB_WPTR + s24::vr::ENGINE1_DELTA), static_cast<u32>(r->wptr << 2));
    for (u32 e = 0; e < 2; e++)
      EXPECT_EQ(s24::rd(a, s24::vr::mmCHICKEN_BITS + s24::vr::engine_offset(e)) & 0xfc910007u, 0x810007u) << e;
    EXPECT_EQ(s24::rd(a, s24::vr::mmCLK_CTRL) & 0xff000fffu, 0u);
    s24::wr(a, s24::vr::mmGFX_IB_CNTL, 0x101);
    sdma_v2_4_enable(a, false);
    EXPECT_EQ(s24::rd(a, s24::vr::mmGFX_IB_CNTL), 0x100u);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    for (u32 e = 0; e < 2; e++) {
      EXPECT_TRUE(s24::rd(a, s24::vr::mmF32_CNTL + s24::vr::engine_offset(e)) & s24::vr::F32_CNTL_HALT) << e;
      EXPECT_FALSE(s24::rd(a, s24::vr::mmGFX_RB_CNTL + s24::vr::engine_offset(e)) & s24::vr::RB_CNTL_RB_ENABLE) << e;
    }
    // Resume programs and tests both rings again.
    ASSERT_EQ(sdma_v2_4_ip_block.funcs->resume(a), 0);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    for (u32 e = 0; e < 2; e++) EXPECT_FALSE(s24::rd(a, s24::vr::mmF32_CNTL + s24::vr::engine_offset(e)) & s24::vr::F32_CNTL_HALT);
  });
}

// The soft reset pulses only the busy engines' bits: engine 1 alone 0x40,
// both 0x100040, none nothing at all.
TEST(SdmaV24, soft_reset_pulses_the_bits_of_the_busy_engines_only) {
  Board b(zt::BoardConfig{.device = s24::kRuzor});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    sim::SdmaViModel* m = b.gpu->sdma_vi();
    ASSERT_EQ(sdma_v2_4_soft_reset(a), 0);
    EXPECT_TRUE(b.lines_with("SRBM_SOFT_RESET=").empty());
    m->engine(1).fault().busy = true;
    s24::wr(a, s24::vr::mmF32_CNTL + s24::vr::ENGINE1_DELTA, 1);
    ASSERT_EQ(sdma_v2_4_soft_reset(a), 0);
    EXPECT_EQ(b.lines_with("zeduve: SRBM_SOFT_RESET=0x00000040").size(), 1u) << b.machine->board();
    EXPECT_FALSE(s24::rd(a, s24::vr::mmF32_CNTL + s24::vr::ENGINE1_DELTA) & s24::vr::F32_CNTL_HALT);
    m->engine(0).fault().busy = true;
    ASSERT_EQ(sdma_v2_4_soft_reset(a), 0);
    EXPECT_EQ(b.lines_with("zeduve: SRBM_SOFT_RESET=0x00100040").size(), 1u);
    EXPECT_EQ(s24::rd(a, s24::vr::mmSRBM_SOFT_RESET) & 0x100040u, 0u);
    m->engine(0).fault().busy = m->engine(1).fault().busy = false;
  });
}

// Waiting for idle reads both engines' busy bits: either engine busy keeps
// the wait to its time-out (-110); once both settle it returns at once.
TEST(SdmaV24, wait_for_idle_waits_for_both_engines) {
  Board b(zt::BoardConfig{.device = s24::kRuzor});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->version->funcs;
    sim::SdmaViModel* m = b.gpu->sdma_vi();
    EXPECT_EQ(f->wait_for_idle(a), 0);
    const u32 t = a->usec_timeout;
    a->usec_timeout = 20;
    for (int e : {0, 1}) {
      SCOPED_TRACE(e);
      m->engine(e).fault().busy = true;
      EXPECT_FALSE(f->is_idle(a));
      const s64 before = ktime_get_ns();
      EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
      EXPECT_GE(ktime_get_ns() - before, 20'000) << "the whole time-out";
      m->engine(e).fault().busy = false;
      EXPECT_EQ(f->wait_for_idle(a), 0);
    }
    a->usec_timeout = t;
  });
}

// The firmware table: filled only with SMU loading; when the second file
// is missing the first engine's entry is withdrawn with its size, so the
// table never names a released image.
TEST(SdmaV24, firmware_table_by_load_type_and_withdrawn_on_failure) {
  Board b(zt::BoardConfig{.device = s24::kRuzor});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = s24::sd(a);
    EXPECT_EQ(a->firmware.load_type, static_cast<u32>(ZEDUVE_FW_LOAD_SMU));
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw, s->instance[0].fw);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA1].fw, s->instance[1].fw);
    auto release = [&] {
      for (u32 i = 0; i < 2; i++) {
        release_firmware(s->instance[i].fw);
        s->instance[i].fw = nullptr;
        a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0 + i] = {};
      }
    };
    release();
    const u32 size = a->firmware.fw_size;
    ASSERT_EQ(sdma_vi_init_microcode(a, "sdma_v2_4", "ruzor", 2, false), 0);
    EXPECT_NE(s->instance[1].fw, nullptr);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw, nullptr);
    EXPECT_EQ(a->firmware.fw_size, size);
    release();
    const std::string second = std::string(s24::kFw) + "ruzor_sdma1.bin";
    b.machine->faults().missing_files.push_back(second);
    EXPECT_EQ(sdma_vi_init_microcode(a, "sdma_v2_4", "ruzor", 2, true), -2);
    b.machine->faults().missing_files.pop_back();
    EXPECT_EQ(b.lines_with("sdma_v2_4: Failed to load firmware \"zeduve/ruzor_sdma1.bin\"").size(), 1u);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw, nullptr);
    EXPECT_EQ(a->firmware.fw_size, size);
    EXPECT_EQ(s->instance[0].fw, nullptr);
    EXPECT_FALSE(s->instance[0].burst_nop);
    ASSERT_EQ(sdma_vi_init_microcode(a, "sdma_v2_4", "ruzor", 2, true), 0);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA1].fw, s->instance[1].fw);
    EXPECT_EQ(a->firmware.fw_size, size + 2 * 4096u);
  });
}

// The trap of engine 1's queue 0 processes engine 1's fences; queue 1 of
// the same engine processes nothing.
TEST(SdmaV24, traps_route_by_engine_and_queue_of_the_ring_id) {
  Board b(zt::BoardConfig{.device = s24::kRuzor});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* r = &s24::sd(a)->instance[1].ring;
    sim::SdmaViEngine& e = b.gpu->sdma_vi()->engine(1);
    e.fault().lose_trap = true;   // the fence is written, no vector comes
    ASSERT_EQ(zeduve_ring_alloc(r, 16), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fence_emit(r, &f, nullptr, 0), 0);
    zeduve_ring_commit(r);
    msleep(1);
    EXPECT_FALSE(dma_fence_is_signaled(f));
    zeduve_iv_entry iv{};
    iv.ring_id = 1 | 1 << 2;
    EXPECT_EQ(sdma_vi_process_trap_irq(a, &s24::sd(a)->trap_irq, &iv), 0);
    EXPECT_FALSE(dma_fence_is_signaled(f));
    iv.ring_id = 1;
    EXPECT_EQ(sdma_vi_process_trap_irq(a, &s24::sd(a)->trap_irq, &iv), 0);
    EXPECT_TRUE(dma_fence_is_signaled(f));
    dma_fence_put(f);
    e.fault().lose_trap = false;
  });
}
