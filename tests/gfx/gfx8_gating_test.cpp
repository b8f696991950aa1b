// GFX8 gating, interrupts, idle and soft reset: the SMU clock-gating
// messages by chip and flags, the serdes command word, the clock-gating
// state read back, the idle and soft-reset status decoding, the
// end-of-pipe interrupt's enables and ring routing, and the wave status
// record.
#include "tests/gfx/gfx8_fixture.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"

using namespace gfx8_test;
namespace g8 = orv::regs::gfx8;

namespace {

// Clock-gating support bits of the device flags.
constexpr u32 MGCG = 1u << 0, MGLS = 1u << 1, CGCG = 1u << 2, CGLS = 1u << 3, CGTS = 1u << 4, CP_LS = 1u << 6,
              RLC_LS = 1u << 7, CG3D = 1u << 20, LS3D = 1u << 21;

std::vector<u32> g_smu;
int record_smu(void*, u32 msg) {
  g_smu.push_back(msg);
  return 0;
}
orv::zeduve_pm_funcs smu_recorder() {
  orv::zeduve_pm_funcs f{};
  f.set_clockgating_by_smu = record_smu;
  return f;
}

// Answers a status register with a fixed value.
void status(Gfx8Board& b, u32 reg, u32 value) {
  b.gpu->regs().on_read(4 * reg, [value](uint32_t, uint32_t) { return value; });
}

}  // namespace

TEST(Gfx8Gating, smu_messages_by_chip_flags_and_request) {
  struct Case {
    u32 chip, flags;
    bool gate;
    std::vector<u32> msgs;
  } const cases[] = {
      // Medium grain without light sleep of its own carries over the coarse
      // grain's light-sleep support and state.
      {orv::CHIP_VIVUR, CGCG | CGLS | MGCG, true, {0x10000133, 0x10000233}},
      {orv::CHIP_VIVUR, CGCG | CGLS | MGCG, false, {0x10000130, 0x10000230}},
      // No coarse-grain message: nothing to carry over.
      {orv::CHIP_VIVUR, MGCG, true, {0x10000211}},
      // Vivur sends no 3D, RLC or CP messages.
      {orv::CHIP_VIVUR, CG3D | RLC_LS | CP_LS, true, {}},
      // Ungating sends state 0 everywhere; the 3D message without 3D light
      // sleep takes the coarse grain's support.
      {orv::CHIP_DEDUZUV10, CGCG | CGLS | CG3D | MGCG | MGLS | RLC_LS | CP_LS, false,
       {0x10000130, 0x10000430, 0x10000230, 0x10000820, 0x10001020}},
      // Medium grain falls back to the 3D message sent just before it.
      {orv::CHIP_DEDUZUV12, CGCG | LS3D | MGCG, true, {0x10000111, 0x10000422, 0x10000233}},
      {orv::CHIP_DEDUZUV11, RLC_LS | CP_LS, true, {0x10000822, 0x10001022}},
      {orv::CHIP_RUZOR, CGCG | CGLS | MGCG | MGLS, true, {}},
  };
  Gfx8Board b(kVivur);
  b.run([&] {
    const orv::zeduve_pm_funcs rec = smu_recorder();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.chip << " flags " << std::hex << c.flags << " gate " << c.gate);
      Scratch s(c.chip);
      s.d->pp_funcs = &rec;
      s.d->cg_flags = c.flags;
      g_smu.clear();
      EXPECT_EQ(orv::gfx_v8_0_set_clockgating_state(s.d, c.gate ? orv::DOV_CG_STATE_GATE : orv::DOV_CG_STATE_UNGATE),
                0);
      EXPECT_EQ(g_smu, c.msgs);
    }
    // A virtual function changes nothing.
    Scratch vf(orv::CHIP_VIVUR);
    vf.d->pp_funcs = &rec;
    vf.d->cg_flags = CGCG | MGCG;
    vf.d->virt.caps = orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    g_smu.clear();
    EXPECT_EQ(orv::gfx_v8_0_set_clockgating_state(vf.d, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_TRUE(g_smu.empty());
  });
}

TEST(Gfx8Gating, serdes_command_keeps_the_old_fields_only_on_rerado) {
  Gfx8Board b(kVivur);
  b.run([&] {
    for (auto [chip, want] : {std::pair<u32, u32>{orv::CHIP_RERADO, 0x3AA500FF}, {orv::CHIP_DUVA, 0x380100FF}}) {
      Scratch s(chip);
      b.poke(g8::mmRLC_SERDES_WR_CTRL, 0x02A5AB00);
      b.poke(g8::mmRLC_SERDES_WR_CU_MASTER_MASK, 0);
      b.poke(g8::mmGRBM_GFX_INDEX, 0);
      orv::gfx_v8_0_send_serdes_cmd(s.d, 3, 1);
      EXPECT_EQ(b.reg(g8::mmRLC_SERDES_WR_CTRL), want) << chip;
      EXPECT_EQ(b.reg(g8::mmRLC_SERDES_WR_CU_MASTER_MASK), 0xFFFFFFFFu);
      EXPECT_EQ(b.reg(g8::mmGRBM_GFX_INDEX), g8::GRBM_GFX_INDEX_BROADCAST);
    }
  });
}

TEST(Gfx8Gating, clock_gating_state_read_back) {
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_DUVA);
    // Everything on: override bit 0 clear, CGCG and CGLS set, tree shade
    // bits clear, both memory light sleeps set.
    b.poke(g8::mmRLC_CGTT_MGCG_OVERRIDE, 0xFFFFFFFE);
    b.poke(g8::mmRLC_CGCG_CGLS_CTRL, 3);
    b.poke(g8::mmCGTS_SM_CTRL_REG, ~(3u << 21));
    b.poke(g8::mmRLC_MEM_SLP_CNTL, 1);
    b.poke(g8::mmCP_MEM_SLP_CNTL, 1);
    u32 f = 0x80000000;   // kept: the word is OR-ed into
    orv::gfx_v8_0_get_clockgating_state(s.d, &f);
    EXPECT_EQ(f, 0x80000000u | 0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x82 | 0x42);
    // Everything off.
    b.poke(g8::mmRLC_CGTT_MGCG_OVERRIDE, 1);
    b.poke(g8::mmRLC_CGCG_CGLS_CTRL, 0);
    b.poke(g8::mmCGTS_SM_CTRL_REG, 3u << 21);
    b.poke(g8::mmRLC_MEM_SLP_CNTL, 0);
    b.poke(g8::mmCP_MEM_SLP_CNTL, 0);
    f = 0;
    orv::gfx_v8_0_get_clockgating_state(s.d, &f);
    EXPECT_EQ(f, 0u);
    // A virtual function starts from 0.
    s.d->virt.caps = orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    b.poke(g8::mmCP_MEM_SLP_CNTL, 1);
    f = 0x80000000;
    orv::gfx_v8_0_get_clockgating_state(s.d, &f);
    EXPECT_EQ(f, 0x42u);
  });
}

TEST(Gfx8Reset, idle_and_soft_reset_masks_from_the_status_words) {
  struct Case {
    u32 grbm, grbm2, srbm;
    bool idle;
    u32 grbm_mask, srbm_mask;
  } const cases[] = {
      {0, 8, 0, true, 0, 0},
      // A second status word other than exactly 8 keeps the block busy
      // although GUI active is clear, without asking for a reset.
      {0, 0x108, 0, false, 0, 0},
      {0, 0x01000008, 0, false, 0x4, 0},   // RLC busy
      // GUI active alone is not one of the busy bits that ask for a reset.
      {0x80000000, 8, 0, false, 0, 0},
      {0x00004000, 8, 0, true, 0x10001, 0x100},
      {0x40000000, 8, 0, true, 0x10001, 0x100},
      {0, 0x20000008, 0, false, 0xE0000, 0x100},
      {0, 8, 1u << 5, true, 0, 0x100},
      {0, 8, 1u << 14, true, 0, 0x8000},
  };
  Gfx8Board b(kVivur);
  b.run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.grbm << " " << c.grbm2 << " " << c.srbm);
      status(b, g8::mmGRBM_STATUS, c.grbm);
      status(b, g8::mmGRBM_STATUS2, c.grbm2);
      status(b, g8::mmSRBM_STATUS, c.srbm);
      Scratch s(orv::CHIP_VIVUR);
      s.d->gfx.grbm_soft_reset = 0xDEAD;   // replaced whatever it held
      EXPECT_EQ(orv::gfx_v8_0_is_idle(s.d), c.idle);
      EXPECT_EQ(orv::gfx_v8_0_check_soft_reset(s.d), c.grbm_mask || c.srbm_mask);
      EXPECT_EQ(s.d->gfx.grbm_soft_reset, c.grbm_mask);
      EXPECT_EQ(s.d->gfx.srbm_soft_reset, c.srbm_mask);
    }
  });
}

TEST(Gfx8Reset, an_idle_chip_resets_nothing) {
  Gfx8Board b(kVivur);
  WriteLog log;
  log.watch(*b.gpu, {g8::mmGMCON_DEBUG, g8::mmGRBM_SOFT_RESET, g8::mmSRBM_SOFT_RESET, g8::mmRLC_CNTL, g8::mmCP_ME_CNTL});
  b.run([&] {
    log.writes.clear();   // from here on: the boot wrote the same registers
    Scratch s(orv::CHIP_VIVUR);
    ASSERT_FALSE(orv::gfx_v8_0_check_soft_reset(s.d));
    EXPECT_EQ(orv::gfx_v8_0_pre_soft_reset(s.d), 0);
    EXPECT_EQ(orv::gfx_v8_0_soft_reset(s.d), 0);
    EXPECT_EQ(orv::gfx_v8_0_post_soft_reset(s.d), 0);
    EXPECT_TRUE(log.writes.empty());
  });
}

TEST(Gfx8Reset, soft_reset_pulses_the_masks_inside_the_memory_path_stall) {
  Gfx8Board b(kVivur);
  WriteLog log;
  log.watch(*b.gpu, {g8::mmGMCON_DEBUG, g8::mmGRBM_SOFT_RESET, g8::mmSRBM_SOFT_RESET});
  b.run([&] {
    log.writes.clear();
    Scratch s(orv::CHIP_VIVUR);
    s.d->gfx.grbm_soft_reset = 0x10001;
    s.d->gfx.srbm_soft_reset = 0x8000;
    b.poke(g8::mmGMCON_DEBUG, 0x10);
    b.poke(g8::mmGRBM_SOFT_RESET, 0);
    b.poke(g8::mmSRBM_SOFT_RESET, 0x2);
    EXPECT_EQ(orv::gfx_v8_0_soft_reset(s.d), 0);
    std::vector<std::pair<u32, u32>> got;
    for (const WriteLog::W& w : log.writes) got.push_back({w.reg, w.value});
    EXPECT_EQ(got, (std::vector<std::pair<u32, u32>>{{g8::mmGMCON_DEBUG, 0x13},
                                                    {g8::mmGRBM_SOFT_RESET, 0x10001},
                                                    {g8::mmGRBM_SOFT_RESET, 0},
                                                    {g8::mmSRBM_SOFT_RESET, 0x8002},
                                                    {g8::mmSRBM_SOFT_RESET, 0x2},
                                                    {g8::mmGMCON_DEBUG, 0x10}}));
  });
  EXPECT_EQ(b.lines_with("zeduve: GRBM_SOFT_RESET=0x00010001").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("zeduve: SRBM_SOFT_RESET=0x00008002").size(), 1u);
}

// A CP soft reset on the live board: before it every compute queue is
// dequeued (its HQD asked to drain); after it the drained queues need no
// second request, they are resumed through the KIQ, and every ring passes
// its test once more.
TEST(Gfx8Reset, a_cp_soft_reset_dequeues_the_compute_queues_and_brings_every_ring_back) {
  Gfx8Board b(kVivur);
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 n = a->gfx.num_compute_rings;
    ASSERT_GT(n, 0u);
    const u32 before = b.gc().dequeues();
    a->gfx.grbm_soft_reset = g8::GRBM_SOFT_RESET_CP | g8::GRBM_SOFT_RESET_CPC;
    a->gfx.srbm_soft_reset = 0;
    ASSERT_EQ(orv::gfx_v8_0_pre_soft_reset(a), 0);
    EXPECT_EQ(b.gc().dequeues() - before, n);
    ASSERT_EQ(orv::gfx_v8_0_soft_reset(a), 0);
    ASSERT_EQ(orv::gfx_v8_0_post_soft_reset(a), 0);
    EXPECT_EQ(b.gc().dequeues() - before, n);   // drained already: no second request
    for (u32 i = 0; i < n; ++i) EXPECT_TRUE(a->gfx.compute_ring[i].sched.ready) << i;
    EXPECT_TRUE(a->gfx.gfx_ring[0].sched.ready);
  });
  EXPECT_TRUE(b.lines_with("test failed").empty()) << b.machine->board();
}

// The GPU clock counter is the RLC's 64-bit capture: both halves read after
// one capture (past 43 s the high half is in use), rising with time.
TEST(Gfx8Gating, gpu_clock_counter_reads_one_capture_of_both_halves) {
  Gfx8Board b(kVivur);
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    b.poke(g8::mmRLC_GPU_CLOCK_COUNT_MSB, 0xDEAD);
    orv::msleep(43000);   // past 2^32 ticks of the counter: the high half counts
    const orv::u64 t0 = orv::gfx_v8_0_get_gpu_clock_counter(a);
    EXPECT_GE(t0 >> 32, 1u);
    EXPECT_EQ(t0 >> 32, orv::u64(b.reg(g8::mmRLC_GPU_CLOCK_COUNT_MSB)));
    EXPECT_EQ(u32(t0), b.reg(g8::mmRLC_GPU_CLOCK_COUNT_LSB));
    orv::udelay(1000);
    const orv::u64 t1 = orv::gfx_v8_0_get_gpu_clock_counter(a);
    EXPECT_GE(t1 - t0, 100000u);   // 1 ms of a 100 MHz counter
  });
}

TEST(Gfx8Irq, end_of_pipe_enables_by_type) {
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    auto set = [&](u32 type, u32 state) { EXPECT_EQ(orv::gfx_v8_0_eop_irq_funcs.set(s.d, nullptr, type, state), 0); };
    const u32 ts = 1u << 26;
    b.poke(g8::mmCP_INT_CNTL_RING0, 0x5);
    set(0, 2);   // any non-zero state enables the graphics ring's
    EXPECT_EQ(b.reg(g8::mmCP_INT_CNTL_RING0), 0x5u | ts);
    set(0, 0);
    EXPECT_EQ(b.reg(g8::mmCP_INT_CNTL_RING0), 0x5u);
    const u32 pipe2 = g8::mmCP_ME1_PIPE0_INT_CNTL + 2;
    b.poke(pipe2, 0x1);
    set(4, 1);
    EXPECT_EQ(b.reg(pipe2), 0x1u | ts);
    set(4, 2);   // only 0 and 1 change a compute pipe's
    EXPECT_EQ(b.reg(pipe2), 0x1u | ts);
    set(4, 0);
    EXPECT_EQ(b.reg(pipe2), 0x1u);
    // MEC2 types only say so.
    for (u32 p = 0; p < 4; ++p) b.poke(g8::mmCP_ME2_PIPE0_INT_CNTL + p, 0);
    set(7, 1);
    for (u32 p = 0; p < 4; ++p) EXPECT_EQ(b.reg(g8::mmCP_ME2_PIPE0_INT_CNTL + p), 0u);
    // Privileged faults: bit 23 for registers, bit 22 for instructions.
    b.poke(g8::mmCP_INT_CNTL_RING0, 0);
    EXPECT_EQ(orv::gfx_v8_0_priv_reg_irq_funcs.set(s.d, nullptr, 0, 1), 0);
    EXPECT_EQ(orv::gfx_v8_0_priv_inst_irq_funcs.set(s.d, nullptr, 0, 1), 0);
    EXPECT_EQ(b.reg(g8::mmCP_INT_CNTL_RING0), 3u << 22);
    EXPECT_EQ(orv::gfx_v8_0_priv_reg_irq_funcs.set(s.d, nullptr, 0, 0), 0);
    EXPECT_EQ(b.reg(g8::mmCP_INT_CNTL_RING0), 1u << 22);
  });
}

TEST(Gfx8Irq, end_of_pipe_signals_only_the_ring_of_its_me_pipe_and_queue) {
  struct Case {
    u32 me, pipe, queue;
    int ring;   // -1 none, 0-2 compute ring, 3 graphics ring
  } const cases[] = {{1, 2, 0, 0}, {1, 2, 1, 1}, {2, 2, 0, 2}, {1, 2, 3, -1}, {0, 0, 0, 3}, {3, 2, 0, -1}};
  Gfx8Board b(kVivur);
  b.run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.me << "." << c.pipe << "." << c.queue);
      Scratch s(orv::CHIP_VIVUR);
      orv::zeduve_gfx& g = s.d->gfx;
      volatile u32 seq[4] = {7, 7, 7, 7};
      orv::dma_fence* slots[4][2] = {};
      orv::zeduve_ring* rings[4] = {&g.compute_ring[0], &g.compute_ring[1], &g.compute_ring[2], &g.gfx_ring[0]};
      const u32 ids[3][3] = {{1, 2, 0}, {1, 2, 1}, {2, 2, 0}};
      g.num_compute_rings = 3;
      g.num_gfx_rings = 1;
      for (int i = 0; i < 4; ++i) {
        orv::zeduve_ring* r = rings[i];
        if (i < 3) {
          r->me = ids[i][0];
          r->pipe = ids[i][1];
          r->queue = ids[i][2];
        }
        r->fence_drv.cpu_addr = &seq[i];
        r->fence_drv.num_fences_mask = 1;
        r->fence_drv.fences = slots[i];
      }
      orv::zeduve_iv_entry e{};
      e.src_id = g8::kSrcEndOfPipe;
      e.ring_id = c.me << 2 | c.pipe | c.queue << 4;
      EXPECT_EQ(orv::gfx_v8_0_eop_irq_funcs.process(s.d, &g.eop_irq, &e), 0);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(rings[i]->fence_drv.last_seq, i == c.ring ? 7u : 0u) << i;
    }
  });
}

namespace {
std::vector<orv::work_struct*> g_tdr;   // the time-out handlers that ran
void record_tdr(orv::work_struct* w) { g_tdr.push_back(w); }
}  // namespace

TEST(Gfx8Irq, a_privileged_fault_goes_to_the_scheduler_of_its_ring_only) {
  struct Case {
    bool instruction;
    u32 me, pipe, queue;
    int ring;   // -1 none, 0-2 compute ring, 3 graphics ring
  } const cases[] = {{false, 1, 2, 1, 1}, {true, 2, 2, 0, 2}, {false, 0, 0, 0, 3}, {true, 3, 2, 0, -1},
                     {false, 1, 2, 3, -1}};
  Gfx8Board b(kVivur);
  b.run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.me << "." << c.pipe << "." << c.queue);
      Scratch s(orv::CHIP_VIVUR);
      orv::zeduve_gfx& g = s.d->gfx;
      orv::zeduve_ring* rings[4] = {&g.compute_ring[0], &g.compute_ring[1], &g.compute_ring[2], &g.gfx_ring[0]};
      const u32 ids[3][3] = {{1, 2, 0}, {1, 2, 1}, {2, 2, 0}};
      g.num_compute_rings = 3;
      g.num_gfx_rings = 1;
      for (int i = 0; i < 4; ++i) {
        if (i < 3) {
          rings[i]->me = ids[i][0];
          rings[i]->pipe = ids[i][1];
          rings[i]->queue = ids[i][2];
        }
        rings[i]->sched.timeout_wq = orv::system_wq;
        orv::INIT_DELAYED_WORK(&rings[i]->sched.work_tdr, record_tdr);
      }
      orv::zeduve_iv_entry e{};
      e.ring_id = c.me << 2 | c.pipe | c.queue << 4;
      const orv::zeduve_irq_src_funcs& f =
          c.instruction ? orv::gfx_v8_0_priv_inst_irq_funcs : orv::gfx_v8_0_priv_reg_irq_funcs;
      g_tdr.clear();
      EXPECT_EQ(f.process(s.d, nullptr, &e), 0);
      for (int i = 0; i < 4; ++i) (void)orv::flush_delayed_work(&rings[i]->sched.work_tdr);
      std::vector<orv::work_struct*> want;
      if (c.ring >= 0) want.push_back(&rings[c.ring]->sched.work_tdr.work);
      EXPECT_EQ(g_tdr, want);
    }
  });
  EXPECT_EQ(b.lines_with("*ERROR* Illegal register access in command stream").size(), 3u);
  EXPECT_EQ(b.lines_with("*ERROR* Illegal instruction in command stream").size(), 2u);
}

TEST(Gfx8Gating, serdes_wait_reports_a_busy_array_and_restores_the_broadcast) {
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    Gfx8Board b(kVivur);
    b.run([&] {
      // From here on: the boot's RLC stop waits for the serdes too.
      b.gpu->regs().on_read(4 * g8::mmRLC_SERDES_CU_MASTER_BUSY, [busy](uint32_t, uint32_t) { return busy ? 1u : 0u; });
      Scratch s(orv::CHIP_VIVUR);
      s.d->gfx.config.max_shader_engines = 2;
      s.d->gfx.config.max_sh_per_se = 1;
      s.d->usec_timeout = 20;
      b.poke(g8::mmGRBM_GFX_INDEX, 0);
      orv::gfx_v8_0_wait_for_rlc_serdes(s.d);
      EXPECT_EQ(b.reg(g8::mmGRBM_GFX_INDEX), g8::GRBM_GFX_INDEX_BROADCAST);
    });
    // The first busy array ends the wait.
    EXPECT_EQ(b.lines_with("[drm] Timeout wait for RLC serdes 0,0").size(), busy ? 1u : 0u) << b.machine->board();
    EXPECT_TRUE(b.lines_with("Timeout wait for RLC serdes 1,").empty());
  }
}

namespace {
std::vector<std::pair<u32, bool>> g_pg;
int record_pg(void*, u32 block, bool gate) {
  g_pg.push_back({block, gate});
  return 0;
}
}  // namespace

TEST(Gfx8Gating, power_gating_per_cu_bits_and_the_smu_request) {
  constexpr u32 SMG = 1u << 1, DMG = 1u << 2, QUICK = 1u << 11;
  struct Case {
    u32 chip, flags;
    bool gate;
    u32 pg_cntl;                          // RLC_PG_CNTL after, from 0
    std::vector<std::pair<u32, bool>> smu;  // power-gating requests
  } const cases[] = {
      {orv::CHIP_DEDUZUV11, SMG | DMG | QUICK, true, 1u << 3 | 1u << 2 | 1u << 20, {{orv::DOV_IP_BLOCK_TYPE_GFX, true}}},
      // Without static per-CU gating the SMU is asked to ungate.
      {orv::CHIP_DEDUZUV12, DMG, true, 1u << 2, {{orv::DOV_IP_BLOCK_TYPE_GFX, false}}},
      {orv::CHIP_DEDUZUV11, SMG | DMG | QUICK, false, 0, {{orv::DOV_IP_BLOCK_TYPE_GFX, false}}},
      // Rerado: CP power gating off without the CP flag; no SMU request.
      {orv::CHIP_RERADO, SMG | 1u, true, 1u << 15 | 1u << 0 | 1u << 3, {}},
      {orv::CHIP_VIVUR, SMG | DMG, true, 0, {}},
  };
  Gfx8Board b(kVivur);
  b.run([&] {
    orv::zeduve_pm_funcs rec{};
    rec.set_powergating_by_smu = record_pg;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.chip << " flags " << std::hex << c.flags << " gate " << c.gate);
      Scratch s(c.chip);
      s.d->pp_funcs = &rec;
      s.d->pg_flags = c.flags;
      s.d->gfx.rlc.funcs = &orv::gfx_v8_0_rlc_funcs;
      s.d->pm.pwr_state[orv::DOV_IP_BLOCK_TYPE_GFX] = orv::POWER_STATE_UNKNOWN;
      b.poke(g8::mmRLC_PG_CNTL, 0);
      g_pg.clear();
      EXPECT_EQ(orv::gfx_v8_0_set_powergating_state(s.d, c.gate ? orv::DOV_PG_STATE_GATE : orv::DOV_PG_STATE_UNGATE),
                0);
      EXPECT_EQ(b.reg(g8::mmRLC_PG_CNTL), c.pg_cntl);
      EXPECT_EQ(g_pg, c.smu);
    }
  });
}

// The wave status record through the graphics funcs' slot: a record type 0,
// then the 19 wave registers, each read by a forced read of its indirect
// index for the SIMD and wave, in the record's order, appended at the
// caller's field counter.
TEST(Gfx8Waves, status_record_reads_the_19_registers_in_order_at_the_callers_counter) {
  Gfx8Board b(kVivur);
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->gfx.funcs && a->gfx.funcs->read_wave_data);
    // The data register answers the index word it was asked with.
    b.gpu->regs().on_read(4 * g8::mmSQ_IND_DATA, [&](uint32_t, uint32_t) { return b.reg(g8::mmSQ_IND_INDEX); });
    const u32 order[19] = {0x12, 0x18, 0x19, 0x27E, 0x27F, 0x14, 0x1A, 0x1B, 0x15, 0x16,
                           0x13, 0x17, 0x26C, 0x26D, 0x26E, 0x26F, 0x1C, 0x27C, 0x11};
    struct Case {
      u32 simd, wave;
      int start;
    } const cases[] = {{0, 0, 0}, {3, 9, 2}, {1, 15, 5}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.simd << " " << c.wave);
      u32 dst[32];
      std::fill(std::begin(dst), std::end(dst), 0xCCCCCCCCu);
      int n = c.start;
      a->gfx.funcs->read_wave_data(a, c.simd, c.wave, dst, &n);
      ASSERT_EQ(n, c.start + 20);
      for (int i = 0; i < c.start; i++) EXPECT_EQ(dst[i], 0xCCCCCCCCu) << "before the counter";
      EXPECT_EQ(dst[c.start], 0u);
      for (int i = 0; i < 19; i++) EXPECT_EQ(dst[c.start + 1 + i], c.wave | c.simd << 4 | order[i] << 16 | 0x2000) << i;
      EXPECT_EQ(dst[c.start + 20], 0xCCCCCCCCu) << "past the record";
    }
    b.gpu->regs().on_read(4 * g8::mmSQ_IND_DATA, [](uint32_t, uint32_t v) { return v; });
  });
}
