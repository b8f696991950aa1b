// The GFX 7 block on a booted CIK board: bank selection, wave read-out,
// the address configuration from the memory row size, the clear-state
// buffer, the end-of-pipe interrupt enables, clock and power gating with
// chosen support flags, the soft reset of an idle engine and the RLC's
// halt and SPM VMID.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "include/kernel/timer.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/cik_si/cik_si_fixture.h"
#include "tests/support/call_ref.h"

namespace {

namespace g7 = orv::regs::gfx7;
using orv::zeduve_device;

struct Cik : ::testing::Test {
  cst::Rig rig{{.device = cst::kZuvadiv}};
  uint32_t peek(uint32_t dword) { return rig.gpu->regs().peek(4 * dword); }
  void poke(uint32_t dword, uint32_t v) { rig.gpu->regs().poke(4 * dword, v); }
  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    rig.run([&] {
      zeduve_device* adev = cst::Rig::adev();
      ASSERT_NE(adev, nullptr);
      fn(adev);
    });
  }
};

// The GPU clock counter through the graphics funcs: both halves of one
// capture (past 43 s the high half is in use), rising with time.
TEST_F(Cik, gpu_clock_counter_reads_one_capture_of_both_halves) {
  run([&](zeduve_device* adev) {
    ASSERT_NE(adev->gfx.funcs, nullptr);
    ASSERT_EQ(adev->gfx.funcs->get_gpu_clock_counter, &orv::gfx_v7_0_get_gpu_clock_counter);
    poke(g7::mmRLC_GPU_CLOCK_COUNT_MSB, 0xDEAD);
    orv::msleep(43000);
    const uint64_t t0 = adev->gfx.funcs->get_gpu_clock_counter(adev);
    EXPECT_GE(t0 >> 32, 1u);
    EXPECT_EQ(t0 >> 32, uint64_t(peek(g7::mmRLC_GPU_CLOCK_COUNT_MSB)));
    EXPECT_EQ(uint32_t(t0), peek(g7::mmRLC_GPU_CLOCK_COUNT_LSB));
    orv::udelay(1000);
    EXPECT_GE(adev->gfx.funcs->get_gpu_clock_counter(adev) - t0, 100000u);   // 1 ms of a 100 MHz counter
  });
}

TEST_F(Cik, select_se_sh_and_wave_data) {
  run([&](zeduve_device* adev) {
    orv::gfx_v7_0_select_se_sh(adev, 1, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(peek(g7::mmGRBM_GFX_INDEX), 0x60010000u);
    orv::gfx_v7_0_select_se_sh(adev, 0, 1, 0xFFFFFFFF);
    EXPECT_EQ(peek(g7::mmGRBM_GFX_INDEX), 0x40000100u);
    orv::gfx_v7_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(peek(g7::mmGRBM_GFX_INDEX), 0xE0000000u);
    uint32_t dst[32] = {};
    int n = 5;
    orv::gfx_v7_0_read_wave_data(adev, 0, 0, dst, &n);
    EXPECT_EQ(n, 25);
  });
}

TEST_F(Cik, address_configuration_from_the_row_size) {
  run([&](zeduve_device* adev) {
    struct Case {
      uint32_t cols, want;
    } cases[] = {{0, 0x02010001}, {1, 0x12010001}, {2, 0x22010001}, {3, 0x22010001}};
    const uint32_t saved = peek(g7::mmMC_ARB_RAMCFG_GFX);
    for (const Case& c : cases) {
      poke(g7::mmMC_ARB_RAMCFG_GFX, (saved & ~0xC0u) | c.cols << 6);
      orv::gfx_v7_0_gpu_early_init(adev);
      EXPECT_EQ(adev->gfx.config.gb_addr_config, c.want) << c.cols;
    }
    poke(g7::mmMC_ARB_RAMCFG_GFX, saved);
  });
}

TEST_F(Cik, clear_state_buffer_size_and_tail) {
  run([&](zeduve_device* adev) {
    const uint32_t n = orv::gfx_v7_0_get_csb_size(adev);
    EXPECT_EQ(n, 912u);
    std::vector<uint32_t> buf(n + 4, 0x5A5A5A5A);
    orv::gfx_v7_0_get_csb_buffer(adev, buf.data());
    EXPECT_EQ(buf[910], 0xC0001200u);
    EXPECT_EQ(buf[911], 0u);
    EXPECT_EQ(buf[912], 0x5A5A5A5Au) << "nothing past the size";
  });
}

TEST_F(Cik, end_of_pipe_enables_by_type) {
  run([&](zeduve_device* adev) {
    orv::zeduve_irq_src* src = &adev->gfx.eop_irq;
    const uint32_t ts = 1u << 26;
    for (uint32_t p = 0; p < 4; ++p) poke(g7::mmCP_ME1_PIPE0_INT_CNTL + p, 0);
    EXPECT_EQ(src->funcs->set(adev, src, 4, 1), 0);
    EXPECT_EQ(peek(0x3087), ts) << "type 4: ME 1 pipe 2";
    EXPECT_EQ(peek(0x3085) | peek(0x3086) | peek(0x3088), 0u);
    // Types 6-9 name ME 2, which has no enable here.
    EXPECT_EQ(src->funcs->set(adev, src, 7, 1), 0);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(peek(g7::mmCP_ME1_PIPE0_INT_CNTL + p), p == 2 ? ts : 0u);
    EXPECT_EQ(src->funcs->set(adev, src, 4, 0), 0);
    EXPECT_EQ(peek(0x3087), 0u);
  });
}

TEST_F(Cik, clock_gating_without_cgts_leaves_its_register) {
  run([&](zeduve_device* adev) {
    adev->cg_flags = 0x7;
    poke(g7::mmCGTS_SM_CTRL_REG, 0x12345678);
    poke(g7::mmRLC_CGCG_CGLS_CTRL, 0);
    EXPECT_EQ(orv::gfx_v7_0_set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(peek(g7::mmRLC_SERDES_WR_CTRL), 0x1100FFu) << "coarse grain's command last";
    EXPECT_EQ(peek(g7::mmRLC_CGCG_CGLS_CTRL) & 3, 3u);
    EXPECT_EQ(peek(g7::mmCGTS_SM_CTRL_REG), 0x12345678u);
    // With the CGTS flag the register takes its gated form.
    adev->cg_flags = 0x17;
    poke(g7::mmCGTS_SM_CTRL_REG, 0x00600000);
    EXPECT_EQ(orv::gfx_v7_0_set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(peek(g7::mmCGTS_SM_CTRL_REG), 0x96D40000u);
  });
}

TEST_F(Cik, power_gating_without_flags_touches_nothing) {
  run([&](zeduve_device* adev) {
    adev->pg_flags = 0;
    poke(g7::mmRLC_PG_CNTL, 0xABCD);
    EXPECT_EQ(orv::gfx_v7_0_set_powergating_state(adev, orv::DOV_PG_STATE_GATE), 0);
    orv::gfx_v7_0_init_pg(adev);
    EXPECT_EQ(peek(g7::mmRLC_PG_CNTL), 0xABCDu);
  });
}

// With GFX power gating supported, the set-up hands the RLC the clear-state
// buffer (address high, low, size at scratch 0x3D) and its save/restore
// list (at 0x90), the save/restore and jump-table bases, the delays and
// the CU counts, and gates: GFX, static and (not supported here) dynamic
// medium-grain gating by the flags, CP and GDS gating enabled (their
// disable bits clear).  Ungating clears the GFX and automatic bits and
// sets the CP and GDS disables again.
TEST_F(Cik, gfx_power_gating_set_up_gate_and_ungate) {
  std::vector<std::pair<char, uint32_t>> scratch;
  rig.gpu->regs().on_write(4 * g7::mmRLC_GPM_SCRATCH_ADDR, [&](uint32_t, uint32_t v, uint32_t) { scratch.push_back({'A', v}); });
  rig.gpu->regs().on_write(4 * g7::mmRLC_GPM_SCRATCH_DATA, [&](uint32_t, uint32_t v, uint32_t) { scratch.push_back({'D', v}); });
  run([&](zeduve_device* adev) {
    const uint32_t saved = adev->pg_flags;
    adev->pg_flags = 0x1 | 0x2 | 0x20 | 0x40 | 0x80;   // GFX, SMG, CP, GDS, RLC-SMU
    poke(g7::mmRLC_PG_CNTL, 0x8000 | 0x2000 | 0x4);    // CP and GDS disabled, DMG on
    poke(g7::mmRLC_AUTO_PG_CTRL, 0);
    scratch.clear();
    orv::gfx_v7_0_init_pg(adev);
    const orv::zeduve_rlc& rlc = adev->gfx.rlc;
    std::vector<std::pair<char, uint32_t>> want = {{'A', 0x3D}};
    if (rlc.cs_data) {
      want.push_back({'D', uint32_t(rlc.clear_state_gpu_addr >> 32)});
      want.push_back({'D', uint32_t(rlc.clear_state_gpu_addr)});
      want.push_back({'D', rlc.clear_state_size});
    } else {
      want.insert(want.end(), 3, {'D', 0});
    }
    if (rlc.reg_list) {
      want.push_back({'A', 0x90});
      for (uint32_t i = 0; i < rlc.reg_list_size; ++i) want.push_back({'D', rlc.reg_list[i]});
    }
    EXPECT_EQ(scratch, want);
    EXPECT_EQ(peek(g7::mmRLC_PG_CNTL), 0x1u | 0x2 | 0x8 | 0x20000 | 0x40000);
    EXPECT_EQ(peek(g7::mmRLC_AUTO_PG_CTRL), 0x3800u | 1);
    EXPECT_EQ(peek(g7::mmRLC_SAVE_AND_RESTORE_BASE), uint32_t(rlc.save_restore_gpu_addr >> 8));
    EXPECT_EQ(peek(g7::mmRLC_JUMP_TABLE_RESTORE), uint32_t(rlc.cp_table_gpu_addr >> 8));
    EXPECT_EQ(peek(g7::mmRLC_PG_DELAY), 0x10101010u);
    EXPECT_EQ(peek(g7::mmRLC_PG_DELAY_2) & 0xFF, 3u);
    EXPECT_EQ(peek(g7::mmRLC_MAX_PG_CU) & 0xFF, adev->gfx.cu_info.number & 0xFF);
    EXPECT_EQ(peek(g7::mmRLC_PG_ALWAYS_ON_CU_MASK), adev->gfx.cu_info.ao_cu_mask);
    EXPECT_EQ(orv::gfx_v7_0_set_powergating_state(adev, orv::DOV_PG_STATE_UNGATE), 0);
    EXPECT_EQ(peek(g7::mmRLC_PG_CNTL), 0x2u | 0x8000 | 0x2000 | 0x20000 | 0x40000);
    EXPECT_EQ(peek(g7::mmRLC_AUTO_PG_CTRL), 0x3800u);
    EXPECT_EQ(orv::gfx_v7_0_set_powergating_state(adev, orv::DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(peek(g7::mmRLC_PG_CNTL), 0x1u | 0x2 | 0x8 | 0x20000 | 0x40000);
    adev->pg_flags = saved;
  });
}

// Idle waits end at once on an idle engine and give -110 once the poll's
// bound has passed on a busy one.
TEST_F(Cik, wait_for_idle_ends_when_idle_and_times_out_when_busy) {
  run([&](zeduve_device* adev) {
    EXPECT_EQ(orv::gfx_v7_0_wait_for_idle(adev), 0);
    rig.gpu->gc_v6_v7()->fault().gui_busy = true;
    EXPECT_EQ(orv::gfx_v7_0_wait_for_idle(adev), -110);
    rig.gpu->gc_v6_v7()->fault().gui_busy = false;
    EXPECT_EQ(orv::gfx_v7_0_wait_for_idle(adev), 0);
  });
}

TEST_F(Cik, soft_reset_of_an_idle_engine_writes_nothing) {
  run([&](zeduve_device* adev) {
    poke(g7::mmGRBM_SOFT_RESET, 0x5A5A0000);
    poke(g7::mmSRBM_SOFT_RESET_GFX, 0x00005A5A);
    EXPECT_EQ(orv::gfx_v7_0_soft_reset(adev), 0);
    EXPECT_EQ(peek(g7::mmGRBM_SOFT_RESET), 0x5A5A0000u);
    EXPECT_EQ(peek(g7::mmSRBM_SOFT_RESET_GFX), 0x00005A5Au);
    EXPECT_TRUE(orv::gfx_v7_0_is_idle(adev));
    rig.gpu->gc_v6_v7()->fault().gui_busy = true;
    EXPECT_FALSE(orv::gfx_v7_0_is_idle(adev));
    rig.gpu->gc_v6_v7()->fault().gui_busy = false;
  });
}

TEST_F(Cik, rlc_halt_and_spm_vmid) {
  run([&](zeduve_device* adev) {
    sim::GcV6V7Model& gc = *rig.gpu->gc_v6_v7();
    poke(g7::mmRLC_CNTL, 0x20);
    const size_t writes = gc.trace().size();
    EXPECT_EQ(orv::gfx_v7_0_halt_rlc(adev), 0x20u);
    orv::gfx_v7_0_update_rlc(adev, 0x20);
    EXPECT_EQ(gc.trace().size(), writes) << "nothing written";
    poke(g7::mmRLC_CNTL, 0x21);
    EXPECT_EQ(orv::gfx_v7_0_halt_rlc(adev), 0x21u);
    EXPECT_EQ(peek(g7::mmRLC_CNTL), 0x20u);
    orv::gfx_v7_0_update_rlc(adev, 0x21);
    EXPECT_EQ(peek(g7::mmRLC_CNTL), 0x21u);
    poke(g7::mmRLC_SPM_VMID, 0xFFFFFFF0);
    orv::gfx_v7_0_update_spm_vmid(adev, 0x1F);
    EXPECT_EQ(peek(g7::mmRLC_SPM_VMID), 0xFFFFFFFFu);
    orv::gfx_v7_0_update_spm_vmid(adev, 0x2);
    EXPECT_EQ(peek(g7::mmRLC_SPM_VMID), 0xFFFFFFF2u);
  });
}

}  // namespace
