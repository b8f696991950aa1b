// The NV common block and SoC operations: early-init values per chip, the
// virtual-function overrides, the user register read, the codec tables, the
// reset choice and the mode-2 sequence's failure path.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "tests/soc15/soc15_fixture.h"
#include "tests/support/test_blocks.h"

using namespace orv;
using zt::Board;

namespace nv_common_test {
zt::BoardConfig ziza10() { return zt::BoardConfig{.device = 0x731F}; }
zeduve_device* nv_scratch(uint32_t chip, bool apu = false) {
  zeduve_device* a = st::scratch(Board::adev(), chip, apu);
  a->nbio.funcs = &nbio_v2_3_funcs;
  ziza10_reg_base_init(a);
  return a;
}
}  // namespace nv_common_test

namespace nvc = nv_common_test;

TEST(NvCommon, early_init_sets_revisions_gating_flags_and_the_table) {
  struct Case {
    uint32_t chip;
    bool vf;
    uint32_t apu_flags;
    int ext_delta;   // external id = revision + delta; -1: stays 0xFF
    uint32_t cg, pg;
  };
  const Case cases[] = {
      {CHIP_ZIZA10, false, 0, 0x1, 0x79099F05, 0x0003C000},
      {CHIP_VUDAZI_ROZEV, false, 0, 0x82, 0, 0},
      {CHIP_ZIZA14, false, 0, 0x14, 0x79099F05, 0x0002C000},
      {CHIP_ZIZA12, false, 0, 0x0A, 0x79018FC7, 0x0003C000},
      {CHIP_ROROZE_ZARUZOR, false, 0, 0x28, 0x4911830D, 0x0003E000},
      {CHIP_ROROZE_ZARUZOR, true, 0, 0x28, 0, 0},
      {CHIP_DARA_ZUDIVEVO, false, 0, 0x32, 0x4911830D, 0x0003E000},
      {CHIP_VEROZUD, false, ZEDUVE_APU_IS_VEROZUD, 0x1, 0xC1300FCF, 0x0002C001},
      {CHIP_VEROZUD, false, 0, -1, 0xC1300FCF, 0x0002C001},
      {CHIP_REDIZAV_UZUVIVEZ, false, 0, 0x3C, 0x4911830D, 0x0003E000},
      {CHIP_DORIV_UROV, false, 0, 0x46, 0x0911830D, 0x0001E000},
      {CHIP_VEZUDO_DURO, false, 0, 0x1, 0xF93187CF, 0x0002C001},
  };
  Board b(nvc::ziza10());
  b.run([&] {
    ASSERT_NE(Board::adev(), nullptr);
    for (const Case& c : cases) {
      zeduve_device* a = nvc::nv_scratch(c.chip);
      a->virt.caps = c.vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
      a->apu_flags = c.apu_flags;
      ASSERT_EQ(nv_common_ip_block.funcs->early_init(a), 0);
      const uint32_t rev = nbio_v2_3_funcs.get_rev_id(a);
      EXPECT_EQ(a->rev_id, rev);
      EXPECT_EQ(a->external_rev_id, c.ext_delta < 0 ? 0xFFu : rev + uint32_t(c.ext_delta)) << zeduve_chip_names[c.chip];
      EXPECT_EQ(a->cg_flags, c.cg) << zeduve_chip_names[c.chip] << (c.vf ? " VF" : "");
      EXPECT_EQ(a->pg_flags, c.pg) << zeduve_chip_names[c.chip] << (c.vf ? " VF" : "");
      EXPECT_EQ(a->asic_funcs, &nv_asic_funcs);
      EXPECT_EQ(a->rmmio_remap.reg_offset, 0x7F000u);
      EXPECT_EQ(a->smc_rreg, nullptr);
      EXPECT_EQ(a->uvd_ctx_rreg, nullptr);
      EXPECT_EQ(a->gc_cac_rreg, nullptr);
      EXPECT_EQ(a->se_cac_rreg, nullptr);
      EXPECT_NE(a->didt_rreg, nullptr);
      EXPECT_NE(a->pciep_rreg, nullptr);
      st::drop(a);
    }
    // Ziza 12 on a virtual function: revision 0, external id 0x0A, the
    // virtual-function settings and the mailbox's interrupt hooks.
    zeduve_device* a = nvc::nv_scratch(CHIP_ZIZA12);
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    a->ddev.driver_features = DRIVER_ATOMIC;
    ASSERT_EQ(nv_common_ip_block.funcs->early_init(a), 0);
    EXPECT_EQ(a->rev_id, 0u);
    EXPECT_EQ(a->external_rev_id, 0x0Au);
    EXPECT_TRUE(a->enable_virtual_display);
    EXPECT_EQ(a->ddev.driver_features & DRIVER_ATOMIC, 0u);
    ASSERT_NE(zeduve_mailbox_find(a), nullptr);
    EXPECT_NE(zeduve_mailbox_find(a)->rcv_irq.funcs, nullptr);
    EXPECT_NE(zeduve_mailbox_find(a)->ack_irq.funcs, nullptr);
    zeduve_mailbox_release(a);
    st::drop(a);
    // Bare metal: neither.
    a = nvc::nv_scratch(CHIP_ZIZA12);
    ASSERT_EQ(nv_common_ip_block.funcs->early_init(a), 0);
    EXPECT_FALSE(a->enable_virtual_display);
    EXPECT_EQ(zeduve_mailbox_find(a), nullptr);
    st::drop(a);
    // Vezudo Duro's device 0x1681 has external id 0x20.
    a = nvc::nv_scratch(CHIP_VEZUDO_DURO, true);
    const uint16_t saved = a->pdev->device;
    a->pdev->device = 0x1681;
    ASSERT_EQ(nv_common_ip_block.funcs->early_init(a), 0);
    a->pdev->device = saved;
    EXPECT_EQ(a->external_rev_id, 0x20u);
    st::drop(a);
    // VCN harvested: power gating loses VCN, VCN dynamic and JPEG.
    a = nvc::nv_scratch(CHIP_ROROZE_ZARUZOR);
    a->harvest_ip_mask = ZEDUVE_HARVEST_IP_VCN_MASK;
    ASSERT_EQ(nv_common_ip_block.funcs->early_init(a), 0);
    EXPECT_EQ(a->pg_flags, 0x0003E000u & ~0x2C000u);
    st::drop(a);
    a = nvc::nv_scratch(CHIP_DERARERIZ);
    EXPECT_EQ(nv_common_ip_block.funcs->early_init(a), -22);
    st::drop(a);
  });
}

// A Ziza 14 part 0x7340 of revision 0xC9, found through the discovery
// table, has VCN and JPEG harvested and no VCN or JPEG power gating.
TEST(NvCommon, a_harvested_ziza14_part_found_through_discovery_loses_vcn_power_gating) {
  Board b(zt::BoardConfig{.device = 0x7340, .revision = 0xC9});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_EQ(a->harvest_ip_mask & 3u, 3u);
    EXPECT_EQ(a->pg_flags, 0x0002C000u & ~((1u << 14) | (1u << 15) | (1u << 17)));
  });
  EXPECT_TRUE(b.lines_with("fallback to legacy init method").empty());
}

TEST(NvCommon, hardware_init_opens_the_doorbells_and_programs_no_sdma_ranges) {
  Board b(nvc::ziza10());
  // The copy engines' block, which routes the SDMA ranges, is a test block here.
  orv::zeduve_stub_only_types |= 1u << DOV_IP_BLOCK_TYPE_SDMA;
  b.run([&] {
    ASSERT_NE(Board::adev(), nullptr);
    auto& g = *b.gpu;
    EXPECT_EQ(g.named("RCC_DOORBELL_APER_EN") & 1u, 1u);
    EXPECT_EQ(g.named("SELFRING_CNTL"), 3u);
    EXPECT_EQ(g.named("BIF_SDMA0_DOORBELL_RANGE"), 0u);
    EXPECT_EQ(g.named("BIF_SDMA1_DOORBELL_RANGE"), 0u);
  });
}

TEST(NvSoc, the_user_register_read_answers_its_19_registers_and_skips_sdma1_on_one_engine) {
  Board b(nvc::ziza10());
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    auto gc = [&](u32 off) { return soc15_reg(adev, GC_HWIP, 0, 0, off); };
    const u32 sdma1 = soc15_reg(adev, SDMA1_HWIP, 0, 0, regs::nv_sdma1_mmSDMA1_STATUS_REG);
    u32 v = 1;
    EXPECT_EQ(nv_read_register(adev, 0, 0, gc(0xDA4), &v), 0);
    EXPECT_EQ(nv_read_register(adev, 0, 0, gc(0xE24), &v), 0);
    EXPECT_EQ(nv_read_register(adev, 0, 0, soc15_reg(adev, SDMA0_HWIP, 0, 0, 0x25), &v), 0);
    EXPECT_EQ(nv_read_register(adev, 0, 0, sdma1, &v), 0);
    EXPECT_EQ(nv_read_register(adev, 0, 0, gc(0xDA3), &v), -22);
    EXPECT_EQ(v, 0u);
    // The address configuration comes from the cached graphics configuration.
    const u32 saved = adev->gfx.config.gb_addr_config;
    adev->gfx.config.gb_addr_config = 0x1234;
    EXPECT_EQ(nv_read_register(adev, 0, 0, gc(0x13DE), &v), 0);
    EXPECT_EQ(v, 0x1234u);
    adev->gfx.config.gb_addr_config = saved;
    const u32 n = adev->sdma.num_instances;
    adev->sdma.num_instances = 1;
    EXPECT_EQ(nv_read_register(adev, 0, 0, sdma1, &v), -22);
    adev->sdma.num_instances = n;
  });
}

// Entering the stable power state for profiling holds the RLC in safe mode
// and stops the graphics perfmon clock gating; leaving gives both back.
TEST(NvSoc, the_stable_power_state_holds_the_rlc_safe_mode_and_stops_perfmon_gating) {
  Board b(nvc::ziza10());
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    auto& g = *b.gpu;
    ASSERT_FALSE(adev->gfx.rlc.in_safe_mode);
    ASSERT_TRUE(adev->gfx.rlc.funcs->is_rlc_enabled(adev));
    ASSERT_NE(adev->cg_flags & ZEDUVE_GFX_SAFE_MODE_CG_MASK, 0u);
    EXPECT_EQ(adev->asic_funcs->update_umd_stable_pstate(adev, true), 0);
    EXPECT_TRUE(adev->gfx.rlc.in_safe_mode);
    EXPECT_EQ(g.named("RLC_PERFMON_CLK_CNTL") & 1u, 0u);
    EXPECT_EQ(adev->asic_funcs->update_umd_stable_pstate(adev, false), 0);
    EXPECT_FALSE(adev->gfx.rlc.in_safe_mode);
    EXPECT_EQ(g.named("RLC_PERFMON_CLK_CNTL") & 1u, 1u);
  });
}

TEST(NvSoc, codec_tables_per_chip) {
  struct Case {
    uint32_t chip;
    bool vf;
    int r;
    uint32_t decode, encode;
    uint32_t jpeg_width;   // of the decode table's JPEG entry, 0: none
    bool av1;
  };
  const Case cases[] = {
      {CHIP_ZIZA10, false, 0, 7, 2, 8192, false},     {CHIP_ZIZA12, false, 0, 7, 2, 8192, false},
      {CHIP_ROROZE_ZARUZOR, false, 0, 8, 2, 4096, true}, {CHIP_ROROZE_ZARUZOR, true, 0, 8, 2, 4096, true},
      {CHIP_VEROZUD, false, 0, 8, 2, 4096, true},     {CHIP_DORIV_UROV, false, 0, 3, 0, 0, false},
      {CHIP_VEZUDO_DURO, false, 0, 5, 2, 4096, true}, {CHIP_VUDAZI_ROZEV, false, -22, 0, 0, 0, false},
  };
  Board b(nvc::ziza10());
  b.run([&] {
    const void* fixed_decode = nullptr;
    for (const Case& c : cases) {
      zeduve_device* a = nvc::nv_scratch(c.chip);
      a->virt.caps = c.vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
      const void* d = nullptr;
      const void* e = nullptr;
      EXPECT_EQ(nv_query_video_codecs(a, false, &d), c.r) << zeduve_chip_names[c.chip];
      EXPECT_EQ(nv_query_video_codecs(a, true, &e), c.r);
      if (c.r == 0) {
        const auto* dec = static_cast<const zeduve_video_codecs*>(d);
        const auto* enc = static_cast<const zeduve_video_codecs*>(e);
        EXPECT_EQ(dec->codec_count, c.decode) << zeduve_chip_names[c.chip];
        EXPECT_EQ(enc->codec_count, c.encode) << zeduve_chip_names[c.chip];
        uint32_t jpeg = 0;
        bool av1 = false;
        for (u32 i = 0; i < dec->codec_count; ++i) {
          if (dec->codec_array[i].codec_type == 5) jpeg = dec->codec_array[i].max_width;
          av1 |= dec->codec_array[i].codec_type == 7;
        }
        EXPECT_EQ(jpeg, c.jpeg_width) << zeduve_chip_names[c.chip];
        EXPECT_EQ(av1, c.av1) << zeduve_chip_names[c.chip];
        if (c.chip == CHIP_ROROZE_ZARUZOR && !c.vf) fixed_decode = d;
        // The virtual function's tables are a copy the host's limits may trim.
        if (c.chip == CHIP_ROROZE_ZARUZOR && c.vf) EXPECT_NE(d, fixed_decode);
      }
      st::drop(a);
    }
  });
}

TEST(NvSoc, reset_method_choice) {
  struct Case {
    uint32_t chip;
    int setting;
    int method;
    bool warns;
  };
  // Without a power manager BACO is not supported: the default is mode 1.
  const Case cases[] = {
      {CHIP_ZIZA10, -1, ZEDUVE_RESET_METHOD_MODE1, false},     {CHIP_VEROZUD, -1, ZEDUVE_RESET_METHOD_MODE2, false},
      {CHIP_VEZUDO_DURO, -1, ZEDUVE_RESET_METHOD_MODE2, false}, {CHIP_ROROZE_ZARUZOR, -1, ZEDUVE_RESET_METHOD_MODE1, false},
      {CHIP_DORIV_UROV, -1, ZEDUVE_RESET_METHOD_MODE1, false}, {CHIP_ZIZA10, 5, ZEDUVE_RESET_METHOD_PCI, false},
      {CHIP_VEROZUD, 2, ZEDUVE_RESET_METHOD_MODE1, false},     {CHIP_ZIZA10, 4, ZEDUVE_RESET_METHOD_BACO, false},
      {CHIP_VEZUDO_DURO, 1, ZEDUVE_RESET_METHOD_MODE2, true},  {CHIP_ZIZA12, 6, ZEDUVE_RESET_METHOD_MODE1, true},
  };
  Board b(nvc::ziza10());
  b.run([&] {
    const int saved = zeduve_reset_method;
    for (const Case& c : cases) {
      zeduve_device* a = nvc::nv_scratch(c.chip);
      zeduve_reset_method = c.setting;
      const size_t before = b.lines_with("isn't supported, using AUTO instead.").size();
      EXPECT_EQ(nv_asic_reset_method(a), c.method) << zeduve_chip_names[c.chip] << " setting " << c.setting;
      EXPECT_EQ(b.lines_with("Specified reset method:" + std::to_string(c.setting) +
                             " isn't supported, using AUTO instead.").size() > 0,
                c.warns);
      (void)before;
      st::drop(a);
    }
    zeduve_reset_method = saved;
  });
}

// The power manager is not running, so the mode-2 step fails: the error is
// logged and returned, and the BIOS's engine-hung flag was set and cleared
// again around it with the memory size polled back.
TEST(NvSoc, a_failed_mode2_reset_still_restores_and_waits_then_returns_the_error) {
  Board b(nvc::ziza10());
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    std::vector<uint32_t> scratch3;
    const uint32_t s3 = b.gpu->named_dword("BIOS_SCRATCH_3");
    b.gpu->regs().on_write(4 * s3, [&](uint32_t, uint32_t v, uint32_t) { scratch3.push_back(v & (1u << 29)); });
    const int saved = zeduve_reset_method;
    zeduve_reset_method = ZEDUVE_RESET_METHOD_MODE2;
    const int r = nv_asic_reset(adev);
    zeduve_reset_method = saved;
    EXPECT_NE(r, 0);
    EXPECT_EQ(scratch3, (std::vector<uint32_t>{1u << 29, 0u}));
    EXPECT_EQ(adev->nbio.funcs->get_memsize(adev), 8192u);
  });
  EXPECT_EQ(b.lines_with("zeduve: MODE2 reset").size(), 1u);
  EXPECT_EQ(b.lines_with("GPU mode2 reset failed").size(), 1u);
}

TEST(NvSoc, a_fresh_board_needs_no_reset_at_init_and_a_live_security_processor_does) {
  Board b(nvc::ziza10());
  // The security processor stays a test block, so its SOS never starts.
  orv::zeduve_stub_only_types |= 1u << DOV_IP_BLOCK_TYPE_PSP;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    const u32 sol = soc15_reg(adev, MP0_HWIP, 0, 0, regs::mp0_mmMP0_SMN_C2PMSG_81);
    const u32 was = RREG32(sol);
    EXPECT_EQ(was, 0u) << "the sign of life reads 0 at power-on";
    WREG32(sol, 0);
    EXPECT_FALSE(nv_need_reset_on_init(adev));
    WREG32(sol, 1);
    EXPECT_TRUE(nv_need_reset_on_init(adev));
    zeduve_device* apu = nvc::nv_scratch(CHIP_VEZUDO_DURO, true);
    EXPECT_FALSE(nv_need_reset_on_init(apu));
    st::drop(apu);
    WREG32(sol, was);
  });
}

TEST(NvSoc, bank_select_writes_the_graphics_register) {
  Board b(nvc::ziza10());
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    nv_grbm_select(adev, 1, 2, 3, 4);
    EXPECT_EQ(b.gpu->named("GRBM_GFX_CNTL"), 2u | 1u << 2 | 4u << 4 | 3u << 8);
  });
}
