// The UVD blocks of every generation on their boards and the UVD model:
// the block comes up through its IP functions (firmware, VCPU buffer,
// rings, start, ring and IB tests with the kernel's messages), idles,
// suspends, resumes, resets and goes down again; and the failures the
// hardware gives (a VCPU that never boots, an image it refuses, a ring
// nobody started) reach the driver's messages.
#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "include/kernel/timer.h"
#include "tests/support/start_writes.h"
#include "tests/codec/uvd_board_fixture.h"

namespace uvdt {

namespace ur = orv::regs::uvd;
using W = std::vector<u32>;

class UvdEngine : public ::testing::TestWithParam<Gen> {};

W words(const u32* w, size_t n) { return W(w, w + n); }

// The encode session records of the test IBs: 6.x puts 0x10000 and 1 where
// 7.0 puts zeros.
W enc_session(const Gen& g, u64 addr, bool create) {
  const bool v6 = g.model == sim::UvdModel::Gen::V6;
  return {0x18, 1, 1, v6 ? 0x10000u : 0u, u32(addr >> 32), u32(addr), 0x14, 2, 0x1C, v6 ? 1u : 0u, 0, 8,
          create ? 0x08000001u : 0x08000002u, 0, 0, 0};
}

TEST_P(UvdEngine, comes_up_tests_its_rings_idles_suspends_resumes_and_resets) {
  const Gen& g = GetParam();
  UvdBoard ub(g);
  ub.run([&](zeduve_device* adev) {
    ASSERT_EQ(ub.up(adev), 0) << ub.board.machine->board();
    EXPECT_EQ(ub.seen(g.done), 1u) << ub.board.machine->board();
    EXPECT_EQ(ub.model->boots(), g.instances);
    // The first boot attempt came up: the start kept the engine's order.
    EXPECT_EQ(ub.lines("not responding"), 0u) << ub.model->error();
    EXPECT_EQ(ub.model->error(), "");
    EXPECT_EQ(ub.model->validations(), g.model == sim::UvdModel::Gen::V3_1 ? 1u : 0u);
    for (u32 i = 0; i < g.instances; ++i) {
      zeduve_uvd_inst& in = adev->uvd.inst[i];
      EXPECT_TRUE(in.ring.sched.ready) << i;
      // The semaphore set-up went through the ring.
      EXPECT_EQ(ub.peek(i, ur::SEMA_WAIT_FAULT_TIMEOUT_CNTL), 0xFFFFFu) << i;
      EXPECT_EQ(ub.peek(i, ur::SEMA_TIMEOUT_STATUS), 8u) << i;
      EXPECT_EQ(ub.peek(i, ur::SEMA_CNTL), 3u) << i;
      for (u32 j = 0; j < g.enc_rings; ++j) EXPECT_TRUE(in.ring_enc[j].sched.ready) << i << "." << j;
      EXPECT_EQ(in.ring.funcs->test_ib(&in.ring, 100), 0) << i;
      for (u32 j = 0; j < g.enc_rings; ++j) EXPECT_EQ(in.ring_enc[j].funcs->test_ib(&in.ring_enc[j], 100), 0) << i;
    }
    EXPECT_EQ(adev->uvd.num_enc_rings, g.enc_rings);
    EXPECT_EQ(ub.lines("test failed"), 0u) << ub.board.machine->board();
    // Every fence was signalled by its ring's trap, none by the fallback timer.
    EXPECT_EQ(ub.lines("Fence fallback timer expired"), 0u) << ub.board.machine->board();

    // The kernel's create and destroy messages for handle 1, as the VCPU read them.
    const auto& msgs = ub.model->messages();
    ASSERT_EQ(msgs.size(), 2u * g.instances);
    const W create = {0xDE4, 0, 1, 0, 0, 0, 0, 0x780, 0x440, 0, 0x01B37000, 0, 0, 0, 0, 0};
    const W destroy = {0xDE4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (u32 i = 0; i < g.instances; ++i) {
      EXPECT_EQ(msgs[2 * i].inst, i);
      EXPECT_EQ(words(msgs[2 * i].words, 16), create) << i;
      EXPECT_EQ(words(msgs[2 * i + 1].words, 16), destroy) << i;
    }
    // The last message's IB: data words, the message command, five no-ops,
    // headers in the ring's own window.
    auto H = [&](u32 off) { return (ub.model->base(g.instances - 1) + off) & 0xFFFF; };
    const u64 at = msgs.back().addr;
    const W ib = {H(ur::GPCOM_VCPU_DATA0), u32(at), H(ur::GPCOM_VCPU_DATA1), u32(at >> 32), H(ur::GPCOM_VCPU_CMD), 0,
                  H(ur::NO_OP), 0, H(ur::NO_OP), 0, H(ur::NO_OP), 0, H(ur::NO_OP), 0, H(ur::NO_OP), 0};
    EXPECT_EQ(ub.model->last_ib(), ib);
    // The encode IB tests: a create and a close session IB per ring on one buffer.
    const auto& enc = ub.model->enc_ibs();
    ASSERT_EQ(enc.size(), 2u * g.enc_rings * g.instances);
    for (size_t k = 0; k + 1 < enc.size(); k += 2) {
      ASSERT_EQ(enc[k].words.size(), 16u);
      const u64 buf = u64(enc[k].words[4]) << 32 | enc[k].words[5];
      EXPECT_EQ(enc[k].words, enc_session(g, buf, true)) << k;
      EXPECT_EQ(enc[k + 1].words, enc_session(g, buf, false)) << k;
    }

    // A closing file's handles go through the entity, one destroy each.
    drm_file* const file = reinterpret_cast<drm_file*>(uintptr_t{0x5000});
    adev->uvd.handles[3] = 0x77;
    adev->uvd.filp[3] = file;
    zeduve_uvd_free_handles(adev, file);
    EXPECT_EQ(adev->uvd.handles[3], 0);
    EXPECT_EQ(adev->uvd.filp[3], nullptr);
    ASSERT_EQ(msgs.size(), 2u * g.instances + 1);
    EXPECT_EQ(msgs.back().words[1], 2u);
    EXPECT_EQ(msgs.back().words[2], 0x77u);

    // 5.0 and 6.x report medium-grain gating from the clock-gating control
    // (software mode left bit 0 set).
    if (ub.f()->get_clockgating_state) {
      u32 flags = 0;
      ub.f()->get_clockgating_state(adev, &flags);
      EXPECT_EQ(flags, (ub.peek(0, ur::CGC_CTRL) & 1) ? ZEDUVE_CG_SUPPORT_UVD_MGCG : 0u);
      EXPECT_EQ(ub.lines("Cannot get clockgating state when UVD is powergated."), 0u);
    }
    // Zeda 20: an IB written for instance 0 is rebased onto instance 1's window.
    if (g.instances == 2) {
      u32 ib[16], want[16];
      zeduve_uvd_fill_msg_ib(&adev->uvd.inst[0].ring, ib, 0x0000001234567000ull);
      zeduve_uvd_fill_msg_ib(&adev->uvd.inst[1].ring, want, 0x0000001234567000ull);
      const W as_written = words(ib, 16);
      EXPECT_EQ(uvd_v7_0_patch_ib(adev, 0, ib, 16), 0);
      EXPECT_EQ(words(ib, 16), as_written);
      EXPECT_EQ(uvd_v7_0_patch_ib(adev, 1, ib, 16), 0);
      EXPECT_EQ(words(ib, 16), words(want, 16));
    }

    // A second without ring use: the idle work gates the block, which stops
    // the VCPU where gating runs the stop (and sets the clock gates where
    // the block gates clocks); the next use starts it again.
    const u32 boots = ub.model->boots();
    msleep(1100);
    EXPECT_EQ(ub.model->running(0), !g.idle_stops);
    if (g.gated_cgc) EXPECT_EQ(ub.peek(0, ur::CGC_GATE), g.gated_cgc);
    EXPECT_EQ(zeduve_ring_test_helper(&adev->uvd.inst[0].ring), 0);
    EXPECT_EQ(ub.model->boots(), boots + (g.idle_stops ? 1u : 0u));
    EXPECT_TRUE(ub.model->running(0));
    if (g.gated_cgc) EXPECT_EQ(ub.peek(0, ur::CGC_GATE), 0u);

    // Suspend stops every instance; resume brings the block up again (3.1
    // keeps its validation and programs no windows).
    ASSERT_EQ(ub.f()->suspend(adev), 0);
    for (u32 i = 0; i < g.instances; ++i) EXPECT_FALSE(ub.model->running(i)) << i;
    ASSERT_EQ(ub.f()->resume(adev), 0) << ub.board.machine->board();
    EXPECT_EQ(ub.seen(g.done), 2u);
    EXPECT_EQ(ub.model->validations(), g.model == sim::UvdModel::Gen::V3_1 ? 1u : 0u);
    for (u32 i = 0; i < g.instances; ++i) EXPECT_TRUE(ub.model->running(i)) << i;
    zeduve_ring* dec = &adev->uvd.inst[g.instances - 1].ring;
    EXPECT_EQ(dec->funcs->test_ib(dec, 100), 0);

    // The one-step soft reset of 3.1, 4.2 and 5.0 restarts the VCPU.
    if (ub.f()->soft_reset && !ub.f()->check_soft_reset) {
      const u32 before = ub.model->boots();
      ASSERT_EQ(ub.f()->soft_reset(adev), 0);
      EXPECT_EQ(ub.model->boots(), before + 1);
      EXPECT_EQ(zeduve_ring_test_helper(&adev->uvd.inst[0].ring), 0);
    }

    ASSERT_EQ(ub.f()->hw_fini(adev), 0);
    for (u32 i = 0; i < g.instances; ++i) {
      EXPECT_FALSE(ub.model->running(i)) << i;
      // The stop takes the VCPU's clock away too, not only its reset.
      EXPECT_EQ(ub.peek(i, ur::VCPU_CNTL) & 0x200, 0u) << i;
    }
    // Every stop stalled the memory traffic before it reset the VCPU.
    EXPECT_EQ(ub.model->error(), "");
    EXPECT_EQ(ub.lines("not responding"), 0u);
    ASSERT_EQ(ub.f()->sw_fini(adev), 0);
    EXPECT_EQ(adev->uvd.fw, nullptr);
    EXPECT_EQ(adev->uvd.inst[0].vcpu_bo, nullptr);
  });
}

INSTANTIATE_TEST_SUITE_P(Generations, UvdEngine, ::testing::ValuesIn(kGens),
                         [](const ::testing::TestParamInfo<Gen>& i) { return std::string(i.param.name); });

// What the hardware refuses ends in the driver's messages and errors.
TEST(UvdEngineFaults, a_vcpu_that_does_not_run_an_image_refused_and_a_ring_nobody_started) {
  enum What { VcpuDead, NoTag, WrongKey, ValidationStuck, NotStarted, HeldInReset, BothHarvested };
  struct Row {
    int gen;
    What what;
    int ret;
    const char* line;
  };
  const Row rows[] = {
      {1, VcpuDead, -ETIMEDOUT, "UVD not responding, giving up!!!"},
      {5, VcpuDead, -1, "UVD(0) not responding, giving up!!!"},   // 7.0 starts in hardware init
      {2, NoTag, -ETIMEDOUT, "UVD not responding, giving up!!!"},
      {0, WrongKey, -EINVAL, "zeduve: UVD Firmware validate fail (-22)."},
      {0, ValidationStuck, -ETIMEDOUT, "zeduve: UVD Firmware validate fail (-110)."},
      {5, NotStarted, -ETIMEDOUT, "ring uvd_0 test failed (-110)"},
      {1, HeldInReset, -ETIMEDOUT, "ring uvd test failed (-110)"},
      {6, BothHarvested, -ENOENT, nullptr},
  };
  for (const Row& row : rows) {
    const Gen& g = kGens[row.gen];
    Opts o;
    if (row.what == NoTag) o.fw.tag = false;
    if (row.what == WrongKey) o.fw.key = sim::fixtures::kUvdModelKey ^ 1;
    if (row.what == BothHarvested) o.harvested = 3;
    UvdBoard ub(g, o);
    ub.run([&](zeduve_device* adev) {
      if (row.what == VcpuDead) ub.model->fault().vcpu_dead = true;
      if (row.what == ValidationStuck) ub.model->fault().validation_stuck = true;
      int ret;
      if (row.what == NotStarted) {
        // 7.0 starts in hardware init only: a ring test before it gets no answer.
        ASSERT_EQ(ub.early_sw(adev), 0);
        ret = zeduve_ring_test_helper(&adev->uvd.inst[0].ring);
        EXPECT_EQ(ub.peek(0, ur::CONTEXT_ID), 0xCAFEDEADu);
      } else if (row.what == HeldInReset) {
        // A started ring whose VCPU is put back into reset answers nothing.
        ASSERT_EQ(ub.up(adev), 0);
        WREG32(ur::legacy(ur::SOFT_RESET), RREG32(ur::legacy(ur::SOFT_RESET)) | 8);
        EXPECT_FALSE(ub.model->running(0));
        // Not stalled first, as a stop would: the engine notes it.
        EXPECT_EQ(ub.model->error(), "UVD(0) stop: VCPU reset with the memory arbiter not stalled");
        ret = zeduve_ring_test_helper(&adev->uvd.inst[0].ring);
      } else if (row.what == BothHarvested) {
        ret = ub.f()->early_init(adev);
      } else {
        ret = ub.up(adev);
      }
      EXPECT_EQ(ret, row.ret) << g.name << " " << row.what;
      if (row.line) EXPECT_EQ(ub.lines(row.line), 1u) << g.name << " " << row.what << "\n" << ub.board.machine->board();
      EXPECT_EQ(ub.model->boots(), row.what == HeldInReset ? 1u : 0u) << g.name << " " << row.what;
      if (row.what != BothHarvested) EXPECT_EQ(ub.f()->sw_fini(adev), 0);
      else kfree(adev->uvd.inst), adev->uvd.inst = nullptr;
    });
  }
}

// The idle work powers the block down only when no UVD fence is
// outstanding: a job the engine has not finished keeps it running.
TEST(UvdEngineIdle, an_outstanding_fence_keeps_the_engine_powered_past_the_idle_time) {
  UvdBoard ub(kGens[1]);
  ub.run([&](zeduve_device* adev) {
    ASSERT_EQ(ub.up(adev), 0);
    zeduve_ring* ring = &adev->uvd.inst[0].ring;
    ub.model->fault().rings_stalled = true;
    EXPECT_EQ(ring->funcs->test_ib(ring, 1), -ETIMEDOUT);
    msleep(2500);
    EXPECT_TRUE(ub.model->running(0));
    // Once nothing is outstanding the next idle period stops it.
    zeduve_fence_driver_force_completion(ring);
    msleep(1100);
    EXPECT_FALSE(ub.model->running(0));
    ASSERT_EQ(ub.f()->sw_fini(adev), 0);
  });
}

}  // namespace uvdt

namespace uvdt {

// --- what the engine judges ------------------------------------------------------------

using start_writes::find;
using start_writes::find_last;
using start_writes::move_after;
using start_writes::Writes;

// A start the driver ran and the engine accepted, replayed with one write
// moved, dropped or changed: the VCPU stays down and the engine says why;
// the start as it was brings it up again.
TEST(UvdEngineStart, a_start_out_of_order_stalled_or_with_windows_not_given_leaves_the_vcpu_down) {
  enum Gi { V31 = 0, V42 = 1, V50 = 2, V60 = 3, V70 = 5, V70Two = 6 };
  struct Row {
    Gi gen;
    const char* name;
    std::function<void(zeduve_device*, Writes&, u32 base, u32 other_base)> change;
    const char* error;
    u32 inst = 0;
  };
  auto at = [](u32 b, u32 off) { return b + off; };
  const Row rows[] = {
      {V50, "memory stalled after the block reset",
       [&](zeduve_device*, Writes& w, u32 b, u32) {
         move_after(w, find(w, at(b, ur::LMI_CTRL2), 0x100, 0x100), find(w, at(b, ur::SOFT_RESET), ~0u, 0x20EF));
       },
       "UVD(0) start refused: LMI_CTRL2 bit 8 set after SOFT_RESET = 0x20EF"},
      {V70, "memory stalled after the block reset",
       [&](zeduve_device*, Writes& w, u32 b, u32) {
         move_after(w, find(w, at(b, ur::LMI_CTRL2), 0x100, 0x100), find(w, at(b, ur::SOFT_RESET), ~0u, 0x20EF));
       },
       "UVD(0) start refused: LMI_CTRL2 bit 8 set after SOFT_RESET = 0x20EF"},
      {V50, "clock after the release",
       [&](zeduve_device*, Writes& w, u32 b, u32) {
         move_after(w, find(w, at(b, ur::VCPU_CNTL), ~0u, 0x200), find_last(w, at(b, ur::SOFT_RESET), ~0u, 0));
       },
       "UVD(0) start refused: VCPU_CNTL = 0x200 after LMI_CTRL2 bit 8 clear"},
      {V31, "clock after the memory interface",
       [&](zeduve_device*, Writes& w, u32 b, u32) {
         move_after(w, find(w, at(b, ur::VCPU_CNTL), 0x200, 0x200), find_last(w, at(b, ur::LMI_CTRL2), 0x100, 0));
       },
       "UVD(0) start refused: VCPU_CNTL = 0x200 after"},
      {V50, "byte swapping before the system-bus reset is released",
       [&](zeduve_device*, Writes& w, u32 b, u32) {
         const size_t srbm = find(w, ur::mmSRBM_SOFT_RESET, ur::SRBM_SOFT_RESET_UVD, 0,
                                  find(w, at(b, ur::SOFT_RESET), ~0u, 0x20EF));
         move_after(w, find(w, at(b, ur::LMI_SWAP_CNTL), ~0u, 0, srbm), srbm - 1);
       },
       "UVD(0) start refused: SRBM_SOFT_RESET UVD bit clear after LMI_SWAP_CNTL = 0"},
      {V50, "block reset dropped",
       [&](zeduve_device*, Writes& w, u32 b, u32) { w.erase(w.begin() + long(find(w, at(b, ur::SOFT_RESET), ~0u, 0x20EF))); },
       "UVD(0) start refused: no SOFT_RESET = 0x20EF before SRBM_SOFT_RESET UVD bit clear"},
      {V50, "memory arbiter left stalled",
       [&](zeduve_device*, Writes& w, u32 b, u32) { w.erase(w.begin() + long(find_last(w, at(b, ur::LMI_CTRL2), 0x100, 0))); },
       "UVD(0) start refused: the memory arbiter is stalled (LMI_CTRL2 bit 8)"},
      {V60, "window 0 into window 1",
       [&](zeduve_device*, Writes& w, u32 b, u32) { w[find(w, at(b, ur::VCPU_CACHE_SIZE0), 0, 0)].value += 0x1000; },
       "UVD(0) start refused: windows 0 and 1 overlap"},
      {V42, "window 2 without a size",
       [&](zeduve_device*, Writes& w, u32 b, u32) { w[find(w, at(b, ur::VCPU_CACHE_SIZE2), 0, 0)].value = 0; },
       "UVD(0) start refused: window 2 has no size"},
      {V50, "window 0 at the image's start",
       [&](zeduve_device*, Writes& w, u32 b, u32) { w[find(w, at(b, ur::VCPU_CACHE_OFFSET0), 0, 0)].value = 0; },
       "UVD(0) start refused: no firmware image 256 bytes before window 0"},
      {V70, "window 0 at offset 0 without the security processor",
       [&](zeduve_device*, Writes& w, u32 b, u32) { w[find(w, at(b, ur::VCPU_CACHE_OFFSET0), 0, 0)].value = 0; },
       "UVD(0) start refused: window 0 at offset 0 in the VCPU's view, where the code of the image the driver "
       "copied is at offset 32"},
      {V70Two, "stack over the other instance's",
       [&](zeduve_device* adev, Writes& w, u32 b, u32 o) {
         // Instance 1's stack window on instance 0's, which keeps running.
         for (u32 off : {ur::LMI_VCPU_CACHE2_64BIT_BAR_LOW, ur::LMI_VCPU_CACHE2_64BIT_BAR_HIGH})
           w[find(w, at(b, off), 0, 0)].value = RREG32(at(o, off));
       },
       "UVD(1) start refused: window 2 overlaps window 2 of UVD(0)", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(kGens[row.gen].name) + ": " + row.name);
    UvdBoard ub(kGens[row.gen]);
    ub.run([&](zeduve_device* adev) {
      ASSERT_EQ(ub.up(adev), 0) << ub.board.machine->board();
      const u32 inst = row.inst, b = ub.model->base(inst), o = ub.model->base(inst ^ 1);
      const Writes started = ub.model->last_start(inst);
      ASSERT_FALSE(started.empty());
      Writes changed = started;
      row.change(adev, changed, b, o);
      if (row.inst) {
        // Only this instance stops, as its stop does.
        WREG32(b + ur::LMI_CTRL2, RREG32(b + ur::LMI_CTRL2) | 0x100);
        WREG32(b + ur::SOFT_RESET, 8);
        WREG32(b + ur::VCPU_CNTL, 0);
        WREG32(b + ur::LMI_CTRL2, RREG32(b + ur::LMI_CTRL2) & ~0x100u);
        EXPECT_TRUE(ub.model->running(0));
      } else {
        ASSERT_EQ(ub.f()->hw_fini(adev), 0);
      }
      ASSERT_FALSE(ub.model->running(inst));
      for (const auto& x : changed) WREG32(x.reg, x.value);
      EXPECT_FALSE(ub.model->running(inst));
      EXPECT_EQ(ub.model->error().substr(0, std::string(row.error).size()), row.error);
      for (const auto& x : started) WREG32(x.reg, x.value);
      EXPECT_TRUE(ub.model->running(inst)) << ub.model->error();
      ASSERT_EQ(ub.f()->sw_fini(adev), 0);
    });
  }
}

// The memory interface shows its stall done only while the arbiter is
// stalled, which the stop waits for on 3.1 and 4.2.
TEST(UvdEngineStart, the_memory_interface_reports_its_stall) {
  UvdBoard ub(kGens[1]);
  ub.run([&](zeduve_device* adev) {
    ASSERT_EQ(ub.up(adev), 0) << ub.board.machine->board();
    EXPECT_EQ(RREG32(ur::legacy(ur::LMI_STATUS)) & 0x240, 0u);
    EXPECT_EQ(RREG32(ur::legacy(ur::LMI_STATUS)) & 0xF, 0xFu);
    // Stalled, the memory interface fetches nothing of the ring; released,
    // the ring goes on where it was.
    zeduve_ring* ring = &adev->uvd.inst[0].ring;
    WREG32(ur::legacy(ur::LMI_CTRL2), RREG32(ur::legacy(ur::LMI_CTRL2)) | 0x100);
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    zeduve_ring_write(ring, ur::legacy(ur::CONTEXT_ID));
    zeduve_ring_write(ring, 0x5AFE);
    zeduve_ring_commit(ring);
    EXPECT_NE(RREG32(ur::legacy(ur::CONTEXT_ID)), 0x5AFEu);
    WREG32(ur::legacy(ur::LMI_CTRL2), RREG32(ur::legacy(ur::LMI_CTRL2)) & ~0x100u);
    EXPECT_EQ(RREG32(ur::legacy(ur::CONTEXT_ID)), 0x5AFEu);
    ASSERT_EQ(ub.f()->hw_fini(adev), 0);
    EXPECT_NE(RREG32(ur::legacy(ur::LMI_CTRL2)) & 0x100, 0u);
    EXPECT_EQ(RREG32(ur::legacy(ur::LMI_STATUS)) & 0x240, 0x240u);
    ASSERT_EQ(ub.f()->sw_fini(adev), 0);
  });
}

// A trap reaches the interrupt handler only with the VCPU's and the
// system's interrupt enabled.
TEST(UvdEngineIrq, a_trap_needs_both_interrupt_enables) {
  for (int gen : {2, 5}) {
    SCOPED_TRACE(kGens[gen].name);
    UvdBoard ub(kGens[gen]);
    ub.run([&](zeduve_device* adev) {
      ASSERT_EQ(ub.up(adev), 0) << ub.board.machine->board();
      zeduve_ring* ring = &adev->uvd.inst[0].ring;
      const u32 mastint = ub.model->base(0) + ur::MASTINT_EN;
      auto hdr = [&](u32 off) { return (ub.model->base(0) + off) & 0xFFFF; };
      for (u32 enables : {0u, 2u, 4u, 6u}) {
        WREG32(mastint, (RREG32(mastint) & ~6u) | enables);
        const u32 before = ub.model->traps();
        ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
        for (u32 w : {hdr(ur::GPCOM_VCPU_DATA0), 0u, hdr(ur::GPCOM_VCPU_DATA1), 0u, hdr(ur::GPCOM_VCPU_CMD), 2u})
          zeduve_ring_write(ring, w);
        zeduve_ring_commit(ring);
        EXPECT_EQ(ub.model->traps(), before + (enables == 6 ? 1u : 0u)) << enables;
      }
      EXPECT_EQ(ub.model->error(), "");
      ASSERT_EQ(ub.f()->sw_fini(adev), 0);
    });
  }
}

// The decode ring takes the command-stream packets: fillers, register
// writes of one or more values; any other packet, a register outside the
// block or a VCPU command the firmware does not know stops the ring, and
// the words behind it stay unread until the ring is started again.
TEST(UvdEngineRing, packets_and_commands_the_engine_does_not_take_stop_the_ring) {
  enum Extra { None, BadIb, BaseWritten, RptrWritten };
  struct Row {
    const char* name;
    std::vector<u32> words;   // headers as offsets of the UVD window
    const char* error;        // nullptr: the ring goes on
    Extra extra = None;
  };
  const u32 L = ur::LEGACY_BASE;
  const Row rows[] = {
      {"filler", {0x80000000u}, nullptr},
      {"two registers in one packet", {(1u << 16) | (L + ur::SEMA_WAIT_FAULT_TIMEOUT_CNTL), 0x11, 0x22}, nullptr},
      {"type 1", {0x40000000u | (L + ur::NO_OP)}, "UVD(0) decode ring: packet type 1 (0x4000"},
      {"type 3", {0xC0000000u | (L + ur::NO_OP)}, "UVD(0) decode ring: packet type 3 (0xC000"},
      {"register outside the block", {0x1234, 0}, "UVD(0) decode ring: register 0x1234 outside the block"},
      {"unknown VCPU command", {L + ur::GPCOM_VCPU_CMD, 0x77}, "UVD(0) decode ring: VCPU command 0x77"},
      // An IB of two words at the ring's end: the command 0x77.
      {"unknown VCPU command in an IB", {}, "UVD(0) decode ring: VCPU command 0x77 in an IB", BadIb},
      {"ring base written while fetching", {}, "UVD(0) decode ring: ring base written while the ring fetches",
       BaseWritten},
      {"read pointer written while fetching", {}, "UVD(0) decode ring: read pointer written while the ring fetches",
       RptrWritten},
  };
  UvdBoard ub(kGens[2]);
  ub.run([&](zeduve_device* adev) {
    ASSERT_EQ(ub.up(adev), 0) << ub.board.machine->board();
    zeduve_ring* ring = &adev->uvd.inst[0].ring;
    u32 mark = 0xC0DE0000;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // A fresh start: the ring programmed again.
      uvd_v5_0_stop(adev);
      ASSERT_EQ(uvd_v5_0_start(adev), 0) << ub.model->error();
      std::vector<u32> w = row.words;
      if (row.extra == BadIb) {
        const u32 at_dw = ring->ring_size / 4 - 2;
        ring->ring[at_dw] = L + ur::GPCOM_VCPU_CMD;
        ring->ring[at_dw + 1] = 0x77;
        const u64 ib = ring->gpu_addr + 4ull * at_dw;
        w = {L + ur::LMI_RBC_IB_64BIT_BAR_LOW, u32(ib), L + ur::LMI_RBC_IB_64BIT_BAR_HIGH, u32(ib >> 32),
             L + ur::RBC_IB_SIZE, 2};
      }
      if (row.extra == BaseWritten)
        WREG32(ur::legacy(ur::LMI_RBC_RB_64BIT_BAR_LOW), RREG32(ur::legacy(ur::LMI_RBC_RB_64BIT_BAR_LOW)));
      if (row.extra == RptrWritten) WREG32(ur::legacy(ur::RBC_RB_RPTR), RREG32(ur::legacy(ur::RBC_RB_RPTR)));
      if (w.size() & 1) w.push_back(0x80000000u);   // whole pairs for the padding
      w.insert(w.end(), {L + ur::CONTEXT_ID, ++mark});
      ASSERT_EQ(zeduve_ring_alloc(ring, u32(w.size()) + 16), 0);
      for (u32 x : w) zeduve_ring_write(ring, x);
      zeduve_ring_commit(ring);
      const u32 id = RREG32(ur::legacy(ur::CONTEXT_ID));
      if (row.error) {
        EXPECT_NE(id, mark);
        EXPECT_EQ(ub.model->error().substr(0, std::string(row.error).size()), row.error);
        // The ring stays stopped: later words are not read either.
        ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
        zeduve_ring_write(ring, L + ur::CONTEXT_ID);
        zeduve_ring_write(ring, ++mark);
        zeduve_ring_commit(ring);
        EXPECT_NE(RREG32(ur::legacy(ur::CONTEXT_ID)), mark);
      } else {
        EXPECT_EQ(id, mark) << ub.model->error();
      }
    }
    EXPECT_EQ(RREG32(ur::legacy(ur::SEMA_WAIT_FAULT_TIMEOUT_CNTL)), 0x11u);
    EXPECT_EQ(RREG32(ur::legacy(ur::SEMA_SIGNAL_INCOMPLETE_TIMEOUT_CNTL)), 0x22u);
    // Started again, the ring runs.
    uvd_v5_0_stop(adev);
    ASSERT_EQ(uvd_v5_0_start(adev), 0);
    EXPECT_EQ(zeduve_ring_test_helper(ring), 0);
    ASSERT_EQ(ub.f()->sw_fini(adev), 0);
  });
}

}  // namespace uvdt
