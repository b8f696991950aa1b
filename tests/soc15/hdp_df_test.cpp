// The HDP, data-fabric and hub edge cases on a scratch copy of a booted
// Zeda 10 record, against the board's model: tables of cases per slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "tests/soc15/soc15_fixture.h"

namespace hdp_df_test {

using namespace orv;

// A scratch record of `chip` with the Zeda 10 bases (DF, HDP, hubs) or the
// chip's own, the booted NBIO (its PCIe pair) and the given gating flags.
zeduve_device* chip(uint32_t c, u32 cg = 0) {
  zeduve_device* a = st::scratch(zt::Board::adev(), c);
  zeda10_reg_base_init(a);
  a->nbio = zt::Board::adev()->nbio;
  a->cg_flags = cg;
  return a;
}

std::vector<std::pair<u32, u32>> wregs;   // (register, value) the fake ring emitted
void emit_wreg(zeduve_ring*, u32 reg, u32 v) { wregs.push_back({reg, v}); }
constexpr zeduve_ring_funcs kWithWreg = {.emit_wreg = emit_wreg};
constexpr zeduve_ring_funcs kWithoutWreg = {};

}  // namespace hdp_df_test

TEST(HdpDf, hdp_flush_and_invalidate_go_to_the_ring_or_the_registers) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* a = hdp_df_test::chip(CHIP_ZEDA10);
    sim::Gpu& g = *b.gpu;
    const u32 hole = regs::mmHDP_MEM_FLUSH_CNTL_REMAP * 4;
    zeduve_ring with = {}, without = {};
    with.funcs = &hdp_df_test::kWithWreg;
    without.funcs = &hdp_df_test::kWithoutWreg;
    for (zeduve_ring* r : {static_cast<zeduve_ring*>(nullptr), &without}) {
      g.regs().poke(hole, 0xFFFFFFFF);
      hdp_v4_0_funcs.flush_hdp(a, r);
      EXPECT_EQ(g.regs().peek(hole), 0u) << "the remap hole is written";
    }
    hdp_df_test::wregs.clear();
    g.regs().poke(hole, 0xFFFFFFFF);
    hdp_v4_0_funcs.flush_hdp(a, &with);
    hdp_v4_0_funcs.invalidate_hdp(a, &with);
    EXPECT_EQ(g.regs().peek(hole), 0xFFFFFFFFu);
    const u32 inval = g.named_dword("HDP_READ_CACHE_INVALIDATE");
    EXPECT_EQ(hdp_df_test::wregs, (std::vector<std::pair<u32, u32>>{{regs::mmHDP_MEM_FLUSH_CNTL_REMAP, 0}, {inval, 1}}));
    // Derareriz never invalidates.
    a->asic_type = CHIP_DERARERIZ;
    const uint64_t acc = g.register_accesses();
    hdp_df_test::wregs.clear();
    hdp_v4_0_funcs.invalidate_hdp(a, nullptr);
    hdp_v4_0_funcs.invalidate_hdp(a, &with);
    EXPECT_EQ(g.register_accesses(), acc);
    EXPECT_TRUE(hdp_df_test::wregs.empty());
    st::drop(a);
  });
}

// HDP 5.0 memory power modes by gating flags; none of 15, 25, 26: the
// memory power control is not written at all.
TEST(HdpDf, hdp_5_0_gating_sets_one_memory_mode_by_its_flags) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      u32 flags, mem;   // memory power control after gating (from 0)
    };
    const Case cases[] = {
        {ZEDUVE_CG_SUPPORT_HDP_LS | ZEDUVE_CG_SUPPORT_HDP_SD, 0x30003},   // light sleep wins
        {ZEDUVE_CG_SUPPORT_HDP_DS, 0x50005},
        {ZEDUVE_CG_SUPPORT_HDP_SD, 0x10009},   // bit 3 only for the first memory: no bit 19
        {ZEDUVE_CG_SUPPORT_HDP_MGCG, 0xABCD},  // untouched
    };
    sim::Gpu& g = *b.gpu;
    const u32 mem = g.named_dword("HDP_MEM_POWER_CTRL") * 4, clk = g.named_dword("HDP_CLK_CNTL") * 4;
    for (const Case& c : cases) {
      zeduve_device* a = hdp_df_test::chip(CHIP_ZEDA10, c.flags);
      g.regs().poke(mem, c.flags == ZEDUVE_CG_SUPPORT_HDP_MGCG ? 0xABCD : 0);
      g.regs().poke(clk, 0xFC000000u);
      hdp_v5_0_funcs.update_clock_gating(a, true);
      EXPECT_EQ(g.regs().peek(mem), c.mem) << c.flags;
      const u32 want_clk = c.flags & ZEDUVE_CG_SUPPORT_HDP_MGCG ? 0u : 0xF0000000u;
      EXPECT_EQ(g.regs().peek(clk), want_clk) << "forced-on clocks released; overrides cleared only with MGCG";
      u32 state = 0;
      hdp_v5_0_funcs.get_clock_gating_state(a, &state);
      if (c.flags & ZEDUVE_CG_SUPPORT_HDP_SD && !(c.flags & ZEDUVE_CG_SUPPORT_HDP_LS))
        EXPECT_EQ(state & ZEDUVE_CG_SUPPORT_HDP_SD, ZEDUVE_CG_SUPPORT_HDP_SD);
      st::drop(a);
    }
  });
}

TEST(HdpDf, channel_counts_of_both_tables) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      const zeduve_df_funcs* df;
      u32 chip, reg_value, channels;
    };
    const Case cases[] = {
        {&df_v1_7_funcs, CHIP_ZEDA10, 9u << 4, 1}, {&df_v1_7_funcs, CHIP_ZEDA10, 8u << 4, 2},
        {&df_v1_7_funcs, CHIP_ZEDA10, 7u << 4, 16}, {&df_v1_7_funcs, CHIP_ZEDA10, 2u << 4, 0},
        {&df_v3_6_funcs, CHIP_ZEDA20, 8u << 2, 32}, {&df_v3_6_funcs, CHIP_ZEDA20, 14u << 2, 8},
        {&df_v3_6_funcs, CHIP_ZEDA20, 15u << 2, 1},
    };
    const u32 reg = b.gpu->named_dword("DF_DRAM_BASE_ADDR0") * 4;
    for (const Case& c : cases) {
      zeduve_device* a = hdp_df_test::chip(c.chip);
      b.gpu->regs().poke(reg, c.reg_value);
      EXPECT_EQ(c.df->get_hbm_channel_number(a), c.channels) << c.reg_value;
      st::drop(a);
    }
  });
}

// DF 3.6 without DF gating support writes nothing, even to disable; DF 1.7
// writes the disabled mode.
TEST(HdpDf, df_gating_without_support) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    const u32 gater = b.gpu->named_dword("DF_GLOBAL_CLK_GATER") * 4;
    zeduve_device* a = hdp_df_test::chip(CHIP_ZEDA20, 0);
    b.gpu->regs().poke(gater, 0xD);
    const uint64_t w = b.gpu->register_writes();
    df_v3_6_funcs.update_medium_grain_clock_gating(a, false);
    EXPECT_EQ(b.gpu->register_writes(), w);
    df_v1_7_funcs.update_medium_grain_clock_gating(a, true);
    EXPECT_EQ(b.gpu->regs().peek(gater) & 0xF, 0u);
    a->cg_flags = ZEDUVE_CG_SUPPORT_DF_MGCG;
    df_v3_6_funcs.update_medium_grain_clock_gating(a, true);
    EXPECT_EQ(b.gpu->regs().peek(gater) & 0xF, 0xDu);
    u32 flags = 0;
    df_v3_6_funcs.get_clockgating_state(a, &flags);
    EXPECT_EQ(flags, ZEDUVE_CG_SUPPORT_DF_MGCG);
    st::drop(a);
  });
}

// The counters: assignment, the fifth add, the saturated value, the
// chips without counters, and the deferral after ten failed armings.
TEST(HdpDf, df_performance_counters) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* a = hdp_df_test::chip(CHIP_ZEDA20);
    for (u64& m : a->df.df_perfmon_config_assign_mask) m = 0;
    const u64 cfg[5] = {0x010203, 0x020304, 0x030405, 0x040506, 0x050607};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(df_v3_6_funcs.pmc_start(a, cfg[i], 0, 1), i);
    EXPECT_EQ(df_v3_6_funcs.pmc_start(a, cfg[4], 0, 1), -ENOSPC);
    // Counter 1 saturated, counter 2 a plain value.
    sim::IndirectSpace& smn = b.gpu->pcie();
    smn.poke(regs::smn_DF_PERF_CTR_LO0 + 8, 0xFFFFFFFF);
    smn.poke(regs::smn_DF_PERF_CTR_LO0 + 12, 0xFFFF);
    smn.poke(regs::smn_DF_PERF_CTR_LO0 + 16, 0x1234);
    smn.poke(regs::smn_DF_PERF_CTR_LO0 + 20, 0x1);
    u64 count = 7;
    df_v3_6_funcs.pmc_get_count(a, cfg[1], 1, &count);
    EXPECT_EQ(count, 0u);
    df_v3_6_funcs.pmc_get_count(a, cfg[2], 2, &count);
    EXPECT_EQ(count, 0x100001234ull);
    df_v3_6_funcs.pmc_get_count(a, cfg[3], 2, &count);
    EXPECT_EQ(count, 0u) << "counter 2 is not configuration 3's";
    // Arming: control words event | instance | unit mask and the enable bit.
    EXPECT_EQ(df_v3_6_funcs.pmc_start(a, cfg[0], 0, 0), 0);
    EXPECT_EQ(smn.peek(regs::smn_DF_PERF_CTL_LO0), 0x03u | (2u << 6) | (1u << 8) | (1u << 22));
    EXPECT_EQ(df_v3_6_funcs.pmc_start(a, cfg[4], 0, 0), -ENXIO);
    // Removing clears the values and frees the counter.
    EXPECT_EQ(df_v3_6_funcs.pmc_stop(a, cfg[2], 2, 1), 0);
    EXPECT_EQ(smn.peek(regs::smn_DF_PERF_CTR_LO0 + 16), 0u);
    EXPECT_EQ(a->df.df_perfmon_config_assign_mask[2], 0u);
    // Derareriz has no counters: nothing is touched.
    a->asic_type = CHIP_DERARERIZ;
    const uint64_t w = smn.writes();
    EXPECT_EQ(df_v3_6_funcs.pmc_start(a, cfg[4], 0, 1), 0);
    EXPECT_EQ(df_v3_6_funcs.pmc_start(a, cfg[0], 0, 0), 0);
    EXPECT_EQ(df_v3_6_funcs.pmc_stop(a, cfg[0], 0, 1), 0);
    EXPECT_EQ(smn.writes(), w);
    st::drop(a);
  });
}

// Hubs: the fault defaults, power gating off, the XGMI query's cases.
TEST(HdpDf, hub_fault_defaults_power_gating_and_xgmi_info) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* a = hdp_df_test::chip(CHIP_ZEDA10);
    sim::Gpu& g = *b.gpu;
    const u32 cntl = g.named_dword("GCVM_L2_PROTECTION_FAULT_CNTL") * 4;
    g.regs().poke(cntl, 0x2 | 0x1FFC);   // bit 1 kept; bit 0 is the model's clear pulse
    gfxhub_v1_0_funcs.set_fault_enable_default(a, false);
    EXPECT_EQ(g.regs().peek(cntl), 0xC0000002u);
    gfxhub_v1_0_funcs.set_fault_enable_default(a, true);
    EXPECT_EQ(g.regs().peek(cntl), 0xC0001FFEu) << "bits 30-31 stay";
    a->pg_flags = 0xFFFFFFFF;
    const uint64_t acc = g.register_accesses();
    mmhub_v1_0_funcs.update_power_gating(a, false);
    EXPECT_EQ(g.register_accesses(), acc);

    const u32 region = g.named_dword("GCVM_XGMI_REGION_CNTL") * 4, size = g.named_dword("GCVM_XGMI_REGION_SIZE") * 4;
    a->asic_type = CHIP_ZEDA20;
    a->gmc.xgmi = {};
    g.regs().poke(region, 0x3);   // maximum region 0
    EXPECT_EQ(gfxhub_v1_0_funcs.get_xgmi_info(a), 0);
    EXPECT_EQ(a->gmc.xgmi.node_count, 0u);
    EXPECT_EQ(a->gmc.xgmi.node_index, 0u);
    g.regs().poke(region, (4u << 4) | 1u);   // 5 nodes: beyond Zeda 20's 4
    EXPECT_EQ(gfxhub_v1_0_funcs.get_xgmi_info(a), -EINVAL);
    EXPECT_EQ(a->gmc.xgmi.node_count, 5u) << "stored before the refusal";
    g.regs().poke(region, (3u << 4) | 2u);
    g.regs().poke(size, 0x40);
    EXPECT_EQ(gfxhub_v1_0_funcs.get_xgmi_info(a), 0);
    EXPECT_EQ(a->gmc.xgmi.node_count, 4u);
    EXPECT_EQ(a->gmc.xgmi.node_index, 2u);
    EXPECT_EQ(a->gmc.xgmi.segment_size, 0x40000000ull);
    a->asic_type = CHIP_ZEDA10;
    EXPECT_EQ(gfxhub_v1_0_funcs.get_xgmi_info(a), -EINVAL);
    g.regs().poke(region, 0);
    st::drop(a);
  });
}

// HDP 4.0 error counts: the counter is uncorrectable only, and only with
// RAS enabled for HDP (bit 6, with a RAS context); the reset writes 0 on
// Derareriz and reads (clearing) on the older chips.
TEST(HdpDf, hdp_ras_counts_and_reset_per_chip_and_setting) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    sim::Gpu& g = *b.gpu;
    const u32 cnt = g.named_dword("HDP_EDC_CNT") * 4;
    struct Case {
      u32 chip;
      bool context;
      u32 enabled;
      unsigned long ue;
      uint64_t reset_reads, reset_writes;
      u32 after_reset;
    };
    const Case cases[] = {
        {CHIP_ZEDA20, true, 1u << 6, 7, 1, 0, 7},
        {CHIP_DERARERIZ, true, 1u << 6, 7, 0, 1, 0},
        {CHIP_ZEDA20, false, 1u << 6, 0, 0, 0, 7},
        {CHIP_ZEDA20, true, ~(1u << 6), 0, 0, 0, 7},
        {CHIP_DERARERIZ, true, 0, 0, 0, 0, 7},
    };
    for (const Case& c : cases) {
      zeduve_device* a = hdp_df_test::chip(c.chip);
      a->ras_context = c.context;
      a->ras_enabled = c.enabled;
      g.regs().poke(cnt, 7);
      zeduve_ras_err_data err = {};
      err.ce_count = 3;
      err.ue_count = 4;
      hdp_v4_0_ras_funcs.query_ras_error_count(a, &err);
      EXPECT_EQ(err.ue_count, c.ue) << c.chip << " " << c.context << " " << c.enabled;
      EXPECT_EQ(err.ce_count, 0u);
      const uint64_t a0 = g.register_accesses(), w0 = g.register_writes();
      hdp_v4_0_ras_funcs.reset_ras_error_count(a);
      EXPECT_EQ(g.register_accesses() - a0 - (g.register_writes() - w0), c.reset_reads) << c.chip;
      EXPECT_EQ(g.register_writes() - w0, c.reset_writes) << c.chip;
      EXPECT_EQ(g.regs().peek(cnt), c.after_reset) << c.chip;
      st::drop(a);
    }
    g.regs().poke(cnt, 0);
  });
}

// PDB0 on the GFX hub (VRAM reached through the GART from the FB start):
// context 0 starts at the FB start and points at the PDB0 buffer, the FB
// and AGP apertures close, the system aperture is 0x3FFFFFFF..0; the MM hub
// 1.0 has no PDB0 and keeps its apertures.
TEST(HdpDf, pdb0_moves_context_0_to_the_fb_start_and_closes_the_apertures) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* adev = zt::Board::adev();
    ASSERT_TRUE(adev->gart.ready);
    sim::Gpu& g = *b.gpu;
    const u32 mm_sys_low = g.named("MMVM_SYSTEM_APERTURE_LOW"), mm_fb_top = g.named("MMVM_FB_LOCATION_TOP");
    zeduve_bo* saved = adev->gmc.pdb0_bo;
    adev->gmc.pdb0_bo = zeduve_gart_table_bo(adev);   // any VRAM buffer stands in for the PDB0
    ASSERT_NE(adev->gmc.pdb0_bo, nullptr);
    ASSERT_EQ(gfxhub_v1_0_funcs.gart_enable(adev), 0);
    ASSERT_EQ(mmhub_v1_0_funcs.gart_enable(adev), 0);
    const u64 start = adev->gmc.fb_start >> 12;
    EXPECT_EQ(g.named("GCVM_CONTEXT0_PT_START_LO"), u32(start));
    EXPECT_EQ(g.named("GCVM_CONTEXT0_PT_START_HI"), u32(start >> 32));
    EXPECT_NE(g.named("MMVM_CONTEXT0_PT_START_LO"), u32(start)) << "the MM hub keeps the GART start";
    const struct {
      const char* reg;
      u32 value;
    } rows[] = {
        {"GCVM_FB_LOCATION_TOP", 0},  {"GCVM_FB_LOCATION_BASE", 0xFFFFFF},   {"GCVM_AGP_TOP", 0},
        {"GCVM_AGP_BOT", 0xFFFFFF},   {"GCVM_SYSTEM_APERTURE_LOW", 0x3FFFFFFF}, {"GCVM_SYSTEM_APERTURE_HIGH", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(g.named(r.reg), r.value) << r.reg;
    EXPECT_EQ(g.named("MMVM_SYSTEM_APERTURE_LOW"), mm_sys_low);
    EXPECT_EQ(g.named("MMVM_FB_LOCATION_TOP"), mm_fb_top);
    adev->gmc.pdb0_bo = saved;
    ASSERT_EQ(gfxhub_v1_0_funcs.gart_enable(adev), 0);
    ASSERT_EQ(mmhub_v1_0_funcs.gart_enable(adev), 0);
    EXPECT_EQ(g.named("GCVM_SYSTEM_APERTURE_LOW"), mm_sys_low);
  });
}

// The system aperture spans the FB and the AGP aperture, whichever lies
// lower and whichever ends higher; on Daded2 the GFX hub and MM hub 1.0 end
// it one 256 KB unit past the FB end when that is the higher.
TEST(HdpDf, system_aperture_spans_fb_and_agp_with_the_daded2_rule) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* adev = zt::Board::adev();
    ASSERT_TRUE(adev->gart.ready);
    sim::Gpu& g = *b.gpu;
    zeduve_gmc& m = adev->gmc;
    ASSERT_EQ(m.fb_start, 0x8000000000ull);
    ASSERT_EQ(m.fb_end, 0x80FFFFFFFFull);
    const u64 agp_start = m.agp_start, agp_end = m.agp_end;
    const u32 apu = adev->apu_flags;
    struct Case {
      bool daded2;
      u64 agp_start, agp_end;
      u32 low, high;
    };
    const Case cases[] = {
        {false, 0x9000000000, 0x90FFFFFFFF, 0x200000, 0x243FFF},
        {false, 0x1000000000, 0x10FFFFFFFF, 0x40000, 0x203FFF},
        {true, 0x1000000000, 0x10FFFFFFFF, 0x40000, 0x204000},
        {true, 0x9000000000, 0x90FFFFFFFF, 0x200000, 0x243FFF},
    };
    for (const Case& c : cases) {
      adev->apu_flags = c.daded2 ? apu | ZEDUVE_APU_IS_DADED2 : apu & ~ZEDUVE_APU_IS_DADED2;
      m.agp_start = c.agp_start;
      m.agp_end = c.agp_end;
      ASSERT_EQ(gfxhub_v1_0_funcs.gart_enable(adev), 0);
      ASSERT_EQ(mmhub_v1_0_funcs.gart_enable(adev), 0);
      for (const char* hub : {"GCVM_", "MMVM_"}) {
        const std::string p = hub;
        EXPECT_EQ(g.named((p + "SYSTEM_APERTURE_LOW").c_str()), c.low) << p << c.daded2 << std::hex << c.agp_start;
        EXPECT_EQ(g.named((p + "SYSTEM_APERTURE_HIGH").c_str()), c.high) << p << c.daded2 << std::hex << c.agp_start;
        EXPECT_EQ(g.named((p + "AGP_BOT").c_str()), u32(c.agp_start >> 24)) << p;
        EXPECT_EQ(g.named((p + "AGP_TOP").c_str()), u32(c.agp_end >> 24)) << p;
      }
    }
    adev->apu_flags = apu;
    m.agp_start = agp_start;
    m.agp_end = agp_end;
    ASSERT_EQ(gfxhub_v1_0_funcs.gart_enable(adev), 0);
    ASSERT_EQ(mmhub_v1_0_funcs.gart_enable(adev), 0);
  });
}

// The fabric's indirect configuration access on a DF 3.6 board: a write
// reaches the fabric register its address selects, a read gives back that
// register's two halves, and one register's write leaves the others alone.
TEST(HdpDf, fica_reads_and_writes_the_fabric_register_the_address_selects) {
  zt::Board b(zt::BoardConfig{.device = 0x66A0});
  b.run([&] {
    using namespace orv;
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(a->df_funcs, &df_v3_6_funcs);
    a->df_funcs->set_fica(a, 0x3F0, 0x11112222, 0x33334444);
    a->df_funcs->set_fica(a, 0x3F8, 0x55556666, 0x77778888);
    EXPECT_EQ(b.gpu->fica(0x3F0), 0x3333444411112222ull);
    EXPECT_EQ(b.gpu->fica(0x3F8), 0x7777888855556666ull);
    EXPECT_EQ(a->df_funcs->get_fica(a, 0x3F0), 0x3333444411112222ull);
    EXPECT_EQ(b.gpu->pcie().peek(regs::smn_DF_FICAA3), 0x3F0u);
    EXPECT_EQ(a->df_funcs->get_fica(a, 0x3F8), 0x7777888855556666ull);
    EXPECT_EQ(a->df_funcs->get_fica(a, 0x400), 0u);
  });
}

// One context's page-table base through the hub tables: the pair of the
// VMID (two dwords per context) on every instance of the hub, low word
// first; the neighbouring contexts keep theirs.
TEST(HdpDf, setup_vm_pt_regs_writes_the_base_pair_of_one_context_on_every_instance) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* booted = zt::Board::adev();
    ASSERT_NE(booted, nullptr);
    sim::Gpu& g = *b.gpu;
    struct Case {
      const char* hub;
      u32 chip;
      void (*init)(zeduve_device*);
      void (*setup)(zeduve_device*, u32, u64);
      u32 first, instances;   // hub records the init fills
    } cases[] = {
        {"gfx 1.0", CHIP_ZEDA10, gfxhub_v1_0_funcs.init, gfxhub_v1_0_funcs.setup_vm_pt_regs, ZEDUVE_GFXHUB_0, 1},
        {"mm 1.0", CHIP_ZEDA10, mmhub_v1_0_funcs.init, mmhub_v1_0_funcs.setup_vm_pt_regs, ZEDUVE_MMHUB_0, 1},
        {"mm 9.4", CHIP_VOVUDARU, mmhub_v9_4_funcs.init, mmhub_v9_4_funcs.setup_vm_pt_regs, ZEDUVE_MMHUB_0, 2},
    };
    for (const Case& c : cases) {
      zeduve_device* a = hdp_df_test::chip(c.chip);
      c.init(a);
      const u64 base = 0x0000123456789000ull + c.first;
      auto lo = [&](u32 inst, u32 vmid) {
        const zeduve_vmhub& h = a->vmhub[c.first + inst];
        return 4 * (h.ctx0_pt_base_lo + h.ctx_addr_stride * vmid);
      };
      auto hi = [&](u32 inst, u32 vmid) {
        const zeduve_vmhub& h = a->vmhub[c.first + inst];
        return 4 * (h.ctx0_pt_base_hi + h.ctx_addr_stride * vmid);
      };
      for (u32 inst = 0; inst < c.instances; ++inst)
        for (u32 vmid : {4u, 5u, 6u}) {
          g.regs().poke(lo(inst, vmid), 0xDEAD0000u + vmid);
          g.regs().poke(hi(inst, vmid), 0xBEEF0000u + vmid);
        }
      c.setup(a, 5, base);
      for (u32 inst = 0; inst < c.instances; ++inst) {
        EXPECT_EQ(g.regs().peek(lo(inst, 5)), u32(base)) << c.hub << " instance " << inst;
        EXPECT_EQ(g.regs().peek(hi(inst, 5)), u32(base >> 32)) << c.hub << " instance " << inst;
        for (u32 vmid : {4u, 6u}) {
          EXPECT_EQ(g.regs().peek(lo(inst, vmid)), 0xDEAD0000u + vmid) << c.hub << " vmid " << vmid;
          EXPECT_EQ(g.regs().peek(hi(inst, vmid)), 0xBEEF0000u + vmid) << c.hub << " vmid " << vmid;
        }
      }
      st::drop(a);
    }
  });
}

// The PDB0 table of a GPU that reaches system memory through a CPU link:
// one 2^block-size x 2 MB entry per step over the whole hive's VRAM from
// node 0's physical address on, then one entry pointing at the GART table
// as a page table of 4 KB system pages.  The buffer is a page-rounded,
// pinned VRAM buffer with its kernel mapping.
TEST(HdpDf, pdb0_covers_the_hive_from_node_0_and_ends_with_the_gart_table) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* adev = zt::Board::adev();
    ASSERT_TRUE(adev->gart.ready);
    zeduve_gmc& m = adev->gmc;
    const u32 saved_block = m.pdb0_block_size, saved_nodes = m.xgmi.node_count, saved_index = m.xgmi.node_index;
    const u64 saved_segment = m.xgmi.segment_size;
    zeduve_bo* const saved_bo = m.pdb0_bo;
    void* const saved_cpu = m.pdb0_cpu_addr;
    struct Case {
      u64 segment;
      u32 nodes, index;
      u32 entries;   // hive entries before the GART one
    } cases[] = {
        {32ull << 30, 2, 1, 8},    // 64 GB in 8 GB steps
        {12ull << 30, 3, 0, 5},    // 36 GB: the last step covers the rest
        {8ull << 30, 1, 0, 1},
    };
    for (const Case& c : cases) {
      m.pdb0_block_size = 12;
      m.xgmi.segment_size = c.segment;
      m.xgmi.node_count = c.nodes;
      m.xgmi.node_index = c.index;
      m.pdb0_bo = nullptr;
      m.pdb0_cpu_addr = nullptr;
      ASSERT_EQ(zeduve_gmc_alloc_pdb0(adev), 0);
      ASSERT_NE(m.pdb0_bo, nullptr);
      ASSERT_NE(m.pdb0_cpu_addr, nullptr);
      EXPECT_EQ(zeduve_bo_size(m.pdb0_bo), 4096u);
      EXPECT_GT(m.pdb0_bo->tbo.pin_count, 0u);
      EXPECT_EQ(m.pdb0_bo->tbo.resource->mem_type, TTM_PL_VRAM);
      auto* e = static_cast<u64*>(m.pdb0_cpu_addr);
      for (u32 i = 0; i < 512; ++i) e[i] = 0xFEEDull;
      zeduve_gmc_fill_pdb0(adev);
      const u64 flags = zeduve_gart_pte_flags(adev) | ZEDUVE_PTE_VALID | ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE |
                        ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_FRAG(21) | ZEDUVE_PDE_PTE;
      const u64 node0 = adev->vm_manager.vram_base_offset - c.index * c.segment;
      for (u32 i = 0; i < c.entries; ++i)
        EXPECT_EQ(e[i], zeduve_gmc_pte_value(node0 + u64(i) * (8ull << 30), flags)) << i;
      EXPECT_EQ(e[c.entries], zeduve_gmc_pte_value(zeduve_gmc_vram_pa(adev, zeduve_gart_table_bo(adev)),
                                                   ZEDUVE_PTE_VALID | ZEDUVE_PTE_SNOOPED));
      EXPECT_EQ(e[c.entries + 1], 0xFEEDull) << "nothing past the GART entry";
      zeduve_bo_free_kernel(&m.pdb0_bo, nullptr, &m.pdb0_cpu_addr);
    }
    m.pdb0_block_size = saved_block;
    m.xgmi.segment_size = saved_segment;
    m.xgmi.node_count = saved_nodes;
    m.xgmi.node_index = saved_index;
    m.pdb0_bo = saved_bo;
    m.pdb0_cpu_addr = saved_cpu;
  });
}
