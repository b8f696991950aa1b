// The GFX 6 block on a booted SI board: the bank selection, the wave
// read-out, the memory row size and what it does to tiling, the harvested
// raster configuration, the texture-channel steering, and clock and power
// gating with the support flags of each edge case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "include/kernel/timer.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/cik_si/cik_si_fixture.h"
#include "tests/support/call_ref.h"

namespace {

namespace g6 = orv::regs::gfx6;
using orv::zeduve_device;

// Each test gets its own fixture object and so its own rig, which means registers poked in one
// test do not reach the next. Peek and poke take dword offsets, as the g6 names give them, and
// multiply by 4 for the byte-addressed register file. The device pointer is looked up and checked
// inside rig.run; the ASSERT there leaves only the lambda, so a null device skips the test's body.
struct Si : ::testing::Test {
  cst::Rig rig{{.device = cst::kVezizu}};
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
TEST_F(Si, gpu_clock_counter_reads_one_capture_of_both_halves) {
  run([&](zeduve_device* adev) {
    ASSERT_NE(adev->gfx.funcs, nullptr);
    ASSERT_EQ(adev->gfx.funcs->get_gpu_clock_counter, &orv::gfx_v6_0_get_gpu_clock_counter);
    poke(g6::mmRLC_GPU_CLOCK_COUNT_MSB, 0xDEAD);
    // At 100 MHz, 43 s is 4,300,000,000 ticks, just past 2^32 = 4,294,967,296, so the high half
    // must be at least 1. A shorter sleep would not guarantee a carry out of the low half.
    orv::msleep(43000);
    const uint64_t t0 = adev->gfx.funcs->get_gpu_clock_counter(adev);
    EXPECT_GE(t0 >> 32, 1u);
    // The two registers are compared with t0 before the counter is read again, because the next
    // call takes a new capture.
    EXPECT_EQ(t0 >> 32, uint64_t(peek(g6::mmRLC_GPU_CLOCK_COUNT_MSB)));
    EXPECT_EQ(uint32_t(t0), peek(g6::mmRLC_GPU_CLOCK_COUNT_LSB));
    orv::udelay(1000);
    EXPECT_GE(adev->gfx.funcs->get_gpu_clock_counter(adev) - t0, 100000u);   // 1 ms of a 100 MHz counter
  });
}

// Bit 31 broadcasts to all engines, bit 29 to all arrays, and bit 30 to all instances, which is
// set in every row because the instance argument is always 0xFFFFFFFF. A chosen engine goes in
// from bit 16 and a chosen array from bit 8: engine 1 with all arrays is 0x40000000 + 0x20000000 +
// 0x10000 = 0x60010000.
TEST_F(Si, select_se_sh_words) {
  run([&](zeduve_device* adev) {
    struct Case {
      uint32_t se, sh, want;
    } cases[] = {{0xFFFFFFFF, 0xFFFFFFFF, 0xE0000000}, {1, 0xFFFFFFFF, 0x60010000}, {0, 1, 0x40000100}, {1, 1, 0x40010100}};
    for (const Case& c : cases) {
      orv::gfx_v6_0_select_se_sh(adev, c.se, c.sh, 0xFFFFFFFF);
      EXPECT_EQ(peek(g6::mmGRBM_GFX_INDEX), c.want) << c.se << "," << c.sh;
    }
    // The last case left engine 1, array 1 selected; broadcast is restored before the wave
    // registers are used.
    orv::gfx_v6_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    uint32_t dst[32] = {};
    // The count is both input and output: the read-out appends after the 5 words already counted
    // and adds 20, giving 25. It must not restart at 0, and dst needs room for the sum.
    int n = 5;
    orv::gfx_v6_0_read_wave_data(adev, 0, 0, dst, &n);
    EXPECT_EQ(n, 25);
  });
}

// The columns code of the memory arbiter gives the row size, which sets
// the address configuration's row bits and the split of the split entries.
TEST_F(Si, row_size_from_the_columns_code) {
  // The row size is 4 bytes times 2^(8 + code), capped at 4 KB: code 0 gives 1 KB, code 1 gives 2
  // KB, code 2 gives 4 KB, and code 3 would give 8 KB but stays at 4. The row bits hold 0, 1 or 2
  // from bit 28, and entry 3 carries the matching split from bit 11 as 4, 5 or 6.
  run([&](zeduve_device* adev) {
    struct Case {
      uint32_t cols, row_kb, row_bits, entry3;
    } cases[] = {{0, 1, 0, 0x00122292}, {1, 2, 0x10000000, 0x00122A92}, {2, 4, 0x20000000, 0x00123292},
                 {3, 4, 0x20000000, 0x00123292}};
    const uint32_t saved = peek(g6::mmMC_ARB_RAMCFG_GFX);
    for (const Case& c : cases) {
      // Only the two-bit columns field at bits 6 and 7 is replaced, so the rest of the booted
      // memory configuration still feeds the init. Code 2, for example, puts 0x80 there.
      poke(g6::mmMC_ARB_RAMCFG_GFX, (saved & ~0xC0u) | c.cols << 6);
      orv::gfx_v6_0_constants_init(adev);
      EXPECT_EQ(adev->gfx.config.mem_row_size_in_kb, c.row_kb) << c.cols;
      EXPECT_EQ(peek(g6::mmGB_ADDR_CONFIG) & 0x30000000, c.row_bits) << c.cols;
      // The engine count is stored less one from bit 12, so two engines read as 0x1000, whatever
      // the row size.
      EXPECT_EQ(peek(g6::mmGB_ADDR_CONFIG) & 0x3000, 0x1000u) << "two shader engines";
      EXPECT_EQ(peek(g6::mmGB_TILE_MODE0 + 3), c.entry3) << c.cols;
      EXPECT_EQ(peek(g6::mmGB_TILE_MODE0 + 4), 0x0000028Au) << "no split";
    }
    EXPECT_EQ(peek(g6::mmPA_SC_FIFO_SIZE), 0x98184020u);
  });
}

TEST_F(Si, harvested_raster_configuration_per_shader_engine) {
  run([&](zeduve_device* adev) {
    sim::GcV6V7Model& gc = *rig.gpu->gc_v6_v7();
    adev->gfx.config.max_shader_engines = 2;
    adev->gfx.config.max_sh_per_se = 2;
    // With eight render backends over two engines, mask bits 0 to 3 belong to engine 0 and bits 4
    // to 7 to engine 1. 0xFE lacks only backend 0, so engine 0's lowest two-bit map goes from 0 to
    // 3 (0x60 becomes 0x63), while engine 1 has all four backends and keeps the value passed in.
    orv::gfx_v6_0_write_harvested_raster_configs(adev, 0x2A001260, 0xFE, 8);
    for (uint32_t sh = 0; sh < 2; ++sh) {
      EXPECT_EQ(gc.bank_value(g6::mmPA_SC_RASTER_CONFIG, 0, sh), 0x2A001263u) << "SE 0 packer 0 maps RB 1";
      EXPECT_EQ(gc.bank_value(g6::mmPA_SC_RASTER_CONFIG, 1, sh), 0x2A001260u);
    }
    EXPECT_EQ(peek(g6::mmGRBM_GFX_INDEX), 0xE0000000u) << "broadcast again";
  });
}

// Each nibble of the steering word names the channel cache one channel uses. Dropping cache 1 from
// 0x3210 closes the gap and leaves 0, 2, 3, which is 0x320. The address configuration holds the
// number of channels less one in its low bits, so 3 becomes 2 and the upper 0xF stays.
TEST_F(Si, texture_channel_steering_skips_a_disabled_channel) {
  run([&](zeduve_device* adev) {
    adev->gfx.config.max_texture_channel_caches = 4;
    poke(g6::mmCGTS_TCC_DISABLE, 0);
    // The disable bits start at bit 16, so cache n is bit 16 + n. The other disable register is
    // zeroed above so that this is the only cache disabled.
    poke(g6::mmCGTS_USER_TCC_DISABLE, 1u << 17);   // TCC 1
    poke(g6::mmTCP_CHAN_STEER_LO, 0x3210);
    poke(g6::mmTCP_CHAN_STEER_HI, 0);
    poke(g6::mmTCP_ADDR_CONFIG, 0xF3);
    orv::gfx_v6_0_setup_tcc(adev);
    EXPECT_EQ(peek(g6::mmTCP_CHAN_STEER_LO), 0x320u);
    EXPECT_EQ(peek(g6::mmTCP_ADDR_CONFIG), 0xF2u);
    // Nothing disabled: nothing written.
    poke(g6::mmCGTS_USER_TCC_DISABLE, 0);
    poke(g6::mmTCP_CHAN_STEER_LO, 0x3210);
    orv::gfx_v6_0_setup_tcc(adev);
    EXPECT_EQ(peek(g6::mmTCP_CHAN_STEER_LO), 0x3210u);
  });
}

// Fence interrupt types 0, 2 and 3 are CP rings 0, 1 and 2; the
// privileged faults are two bits of ring 0; other types and states do nothing.
TEST_F(Si, interrupt_enables_by_type_and_state) {
  run([&](zeduve_device* adev) {
    const uint32_t ts = 1u << 26;
    const uint32_t rings[3] = {g6::mmCP_INT_CNTL_RING0, g6::mmCP_INT_CNTL_RING1, g6::mmCP_INT_CNTL_RING2};
    auto clear = [&] {
      for (uint32_t r : rings) poke(r, 0);
    };
    auto values = [&] { return std::vector<uint32_t>{peek(rings[0]), peek(rings[1]), peek(rings[2])}; };
    orv::zeduve_irq_src* eop = &adev->gfx.eop_irq;
    struct Case {
      uint32_t type, state;
      std::vector<uint32_t> want;
    } cases[] = {{0, 1, {ts, 0, 0}}, {2, 1, {0, ts, 0}}, {3, 1, {0, 0, ts}}, {1, 1, {0, 0, 0}},
                 {4, 1, {0, 0, 0}},  {9, 1, {0, 0, 0}},  {3, 2, {0, 0, 0}}};
    for (const Case& c : cases) {
      // Every case starts from zeroed registers, so a bit left by the previous type cannot pass
      // for this one's. Unknown types and states still return 0; only the registers show that they
      // were ignored.
      clear();
      EXPECT_EQ(eop->funcs->set(adev, eop, c.type, c.state), 0);
      EXPECT_EQ(values(), c.want) << "type " << c.type << " state " << c.state;
    }
    // Starting from all ones shows that disabling type 2 clears bit 26 of ring 1 alone and leaves
    // every other enable as it was.
    for (uint32_t r : rings) poke(r, 0xFFFFFFFF);
    EXPECT_EQ(eop->funcs->set(adev, eop, 2, 0), 0);
    EXPECT_EQ(values(), (std::vector<uint32_t>{0xFFFFFFFF, ~ts, 0xFFFFFFFF}));
    clear();
    orv::zeduve_irq_src* reg = &adev->gfx.priv_reg_irq;
    orv::zeduve_irq_src* inst = &adev->gfx.priv_inst_irq;
    // The two fault sources share ring 0's register, so each must change its own bit and keep the
    // other's: register faults use bit 23 and instruction faults bit 22. Both on read as 3 << 22,
    // and turning the first off leaves 1 << 22.
    EXPECT_EQ(reg->funcs->set(adev, reg, 0, 1), 0);
    EXPECT_EQ(peek(rings[0]), 1u << 23);
    EXPECT_EQ(inst->funcs->set(adev, inst, 0, 1), 0);
    EXPECT_EQ(peek(rings[0]), 3u << 22);
    EXPECT_EQ(reg->funcs->set(adev, reg, 0, 2), 0);
    EXPECT_EQ(peek(rings[0]), 3u << 22) << "state 2 does nothing";
    EXPECT_EQ(reg->funcs->set(adev, reg, 0, 0), 0);
    EXPECT_EQ(peek(rings[0]), 1u << 22);
  });
}

// --- gating -----------------------------------------------------------------------------------

TEST_F(Si, clock_gating_without_flags_runs_the_off_sequences) {
  run([&](zeduve_device* adev) {
    adev->cg_flags = 0;
    // The registers are preset to the opposite of what the off sequences leave, so each check
    // below depends on a real write. The request is to gate, yet with no support flags it must act
    // as ungating.
    poke(g6::mmRLC_CGTT_MGCG_OVERRIDE, 0);
    poke(g6::mmRLC_MEM_SLP_CNTL, 1);
    poke(g6::mmRLC_CGCG_CGLS_CTRL, 3);
    poke(g6::mmCP_INT_CNTL_RING0, 0);
    EXPECT_EQ(orv::gfx_v6_0_set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(peek(g6::mmRLC_CGTT_MGCG_OVERRIDE) & 3, 3u);
    EXPECT_EQ(peek(g6::mmRLC_SERDES_WR_CTRL), 0x00E000FFu);
    EXPECT_EQ(peek(g6::mmRLC_MEM_SLP_CNTL) & 1, 0u);
    EXPECT_EQ(peek(g6::mmRLC_CGCG_CGLS_CTRL) & 3, 0u);
    EXPECT_EQ(peek(g6::mmCP_INT_CNTL_RING0) & g6::CP_INT_CNTL_GUI_IDLE, g6::CP_INT_CNTL_GUI_IDLE) << "back on";
    // Light sleep without medium grain is the off sequence too.
    adev->cg_flags = 0x40;
    // The first call already cleared this bit, so it is set again to make the second check
    // meaningful.
    poke(g6::mmRLC_MEM_SLP_CNTL, 1);
    EXPECT_EQ(orv::gfx_v6_0_set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(peek(g6::mmRLC_MEM_SLP_CNTL) & 1, 0u);
  });
}

TEST_F(Si, clock_gating_with_medium_and_coarse_grain) {
  run([&](zeduve_device* adev) {
    // 0x45 is light sleep's 0x40 plus bit 0 for medium grain and bit 2 for coarse grain.
    adev->cg_flags = 0x45;
    poke(g6::mmRLC_CGTT_MGCG_OVERRIDE, 0x3F);
    poke(g6::mmRLC_MEM_SLP_CNTL, 0);
    poke(g6::mmRLC_CGCG_CGLS_CTRL, 0);
    EXPECT_EQ(orv::gfx_v6_0_set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(peek(g6::mmCGTS_SM_CTRL_REG), 0x96940200u);
    EXPECT_EQ(peek(g6::mmRLC_MEM_SLP_CNTL) & 1, 1u);
    EXPECT_EQ(peek(g6::mmRLC_CGTT_MGCG_OVERRIDE) & 0x3F, 0u);
    EXPECT_EQ(peek(g6::mmRLC_GCPM_GENERAL_3), 0x80u);
    // Both sequences write this register and only the last value remains. Gating runs medium grain
    // first and coarse grain second; ungating reverses that, so the medium-grain off value
    // 0x00E000FF is what remains below.
    EXPECT_EQ(peek(g6::mmRLC_SERDES_WR_CTRL), 0x007000FFu) << "the coarse-grain tail";
    EXPECT_EQ(peek(g6::mmRLC_CGCG_CGLS_CTRL) & 3, 3u);
    EXPECT_EQ(peek(g6::mmRLC_CNTL) & 1, 1u) << "the RLC runs again";
    // Ungating turns both off, coarse grain first.
    EXPECT_EQ(orv::gfx_v6_0_set_clockgating_state(adev, orv::DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(peek(g6::mmRLC_CGCG_CGLS_CTRL) & 3, 0u);
    EXPECT_EQ(peek(g6::mmRLC_CGTT_MGCG_OVERRIDE) & 3, 3u);
    // These are bits 21 and 22, both clear in the gated value 0x96940200 checked above.
    EXPECT_EQ(peek(g6::mmCGTS_SM_CTRL_REG) & 0x600000, 0x600000u);
    EXPECT_EQ(peek(g6::mmRLC_SERDES_WR_CTRL), 0x00E000FFu);
  });
}

TEST_F(Si, power_gating_by_flags) {
  run([&](zeduve_device* adev) {
    // In the rows, bit 0 enables graphics gating, bits 2 and 3 are the compute-unit bits, and bit
    // 15 is set while CP gating is off. Flags 0x27 therefore turn 0x8000 into 0x000D when gating,
    // and 0x000D into 0x8001 when ungating, which leaves bit 0 set and stops automatic gating
    // instead.
    struct Case {
      uint32_t pg_flags;
      orv::dov_powergating_state state;
      uint32_t pg_before, pg_after, auto_after;
    } cases[] = {
        // CP gating alone: GFX gating off, CU gating bits cleared, bits 0 and 15 kept.
        {0x20, orv::DOV_PG_STATE_GATE, 0x800D, 0x8001, 0},
        {0x21, orv::DOV_PG_STATE_GATE, 0x800C, 0x0001, 1},
        {0x27, orv::DOV_PG_STATE_GATE, 0x8000, 0x000D, 1},
        {0x27, orv::DOV_PG_STATE_UNGATE, 0x000D, 0x8001, 0},
        // No flag of the set: nothing touched.
        {0x18, orv::DOV_PG_STATE_GATE, 0x800D, 0x800D, 1},
    };
    for (const Case& c : cases) {
      adev->pg_flags = c.pg_flags;
      poke(g6::mmRLC_PG_CNTL, c.pg_before);
      // Automatic gating is preset on for each case, so a 0 afterwards proves it was switched off,
      // and a 1 in the last row that it was left alone.
      poke(g6::mmRLC_AUTO_PG_CTRL, 1);
      EXPECT_EQ(orv::gfx_v6_0_set_powergating_state(adev, c.state), 0);
      EXPECT_EQ(peek(g6::mmRLC_PG_CNTL), c.pg_after) << std::hex << c.pg_flags;
      EXPECT_EQ(peek(g6::mmRLC_AUTO_PG_CTRL) & 1, c.auto_after) << std::hex << c.pg_flags;
    }
  });
}

TEST_F(Si, halting_a_stopped_rlc_writes_nothing) {
  run([&](zeduve_device* adev) {
    sim::GcV6V7Model& gc = *rig.gpu->gc_v6_v7();
    poke(g6::mmRLC_CNTL, 0x10);
    const size_t writes = gc.trace().size();
    // Halting returns the control value it found, which the caller hands back to update_rlc to
    // restore. With bit 0 already clear there is nothing to stop, and the restore finds the same
    // value, so neither adds to the trace.
    EXPECT_EQ(orv::gfx_v6_0_halt_rlc(adev), 0x10u);
    orv::gfx_v6_0_update_rlc(adev, 0x10);
    EXPECT_EQ(gc.trace().size(), writes);
    poke(g6::mmRLC_CNTL, 0x11);
    EXPECT_EQ(orv::gfx_v6_0_halt_rlc(adev), 0x11u);
    EXPECT_EQ(peek(g6::mmRLC_CNTL), 0x10u);
    // The register now holds 0x10, which differs from the saved 0x11, so this time the restore
    // does write and the RLC runs again.
    orv::gfx_v6_0_update_rlc(adev, 0x11);
    EXPECT_EQ(peek(g6::mmRLC_CNTL), 0x11u);
  });
}

// The device's idle wait reaches the GFX 6 block's: an idle GPU answers at
// once; a busy one is polled in 1-microsecond steps for the device's
// time-out and answers -110; idle again, 0 again.
TEST_F(Si, the_devices_idle_wait_polls_the_gui_active_bit_for_the_time_out) {
  run([&](zeduve_device* adev) {
    const orv::dov_ip_block_type gfx = orv::DOV_IP_BLOCK_TYPE_GFX;
    // This is a reference into the live model, so setting the flag below changes what the driver's
    // next poll sees.
    sim::GcV6V7Model::Fault& f = rig.gpu->gc_v6_v7()->fault();
    int64_t t0 = orv::ktime_get();
    EXPECT_EQ(orv::zeduve_device_ip_wait_for_idle(adev, gfx), 0);
    EXPECT_LT(orv::ktime_get() - t0, 10000);
    EXPECT_TRUE(orv::zeduve_device_ip_is_idle(adev, gfx));
    f.gui_busy = true;
    t0 = orv::ktime_get();
    EXPECT_EQ(orv::zeduve_device_ip_wait_for_idle(adev, gfx), -110);
    // The time-out is in microseconds and ktime_get counts nanoseconds, hence the factor of 1000.
    // The idle case above must finish within 10,000 ns, or 10 microseconds.
    EXPECT_GE(orv::ktime_get() - t0, int64_t(adev->usec_timeout) * 1000);
    EXPECT_FALSE(orv::zeduve_device_ip_is_idle(adev, gfx));
    f.gui_busy = false;
    EXPECT_EQ(orv::zeduve_device_ip_wait_for_idle(adev, gfx), 0);
  });
}

}  // namespace
