// GFX8 hardware start: golden registers, tiling tables, render-backend
// setup with the harvested raster configuration, CU information and the
// shader apertures and GDS access per VMID.
#include "tests/gfx/gfx8_fixture.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"

using namespace gfx8_test;
namespace g8 = orv::regs::gfx8;

TEST(Gfx8Tiling, two_pipe_chips_never_write_the_partially_resident_modes) {
  struct Case {
    u32 chip;
    bool skips;
    u32 mode0, mode30, macro0;
  } const cases[] = {{orv::CHIP_RUZOR, true, 0x00800010, 0, 0x9A},
                     {orv::CHIP_RERADO, true, 0x00800010, 0, 0xA8},
                     {orv::CHIP_VIVUR, false, 0x00800310, 0x06C00154, 0xE8},
                     {orv::CHIP_DEDUZUV11, false, 0x00800150, 0x06C00154, 0xE8},
                     {orv::CHIP_DUVA, false, 0x00800450, 0x06C00154, 0x98}};
  Gfx8Board b(kVivur);
  b.run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.chip);
      Scratch s(c.chip);
      for (u32 i = 0; i < 32; ++i) b.poke(g8::mmGB_TILE_MODE0 + i, 0xDEAD0000 + i);
      for (u32 i = 0; i < 16; ++i) b.poke(g8::mmGB_MACROTILE_MODE0 + i, 0xBEEF0000 + i);
      orv::gfx_v8_0_tiling_mode_table_init(s.d);
      for (u32 i : {7u, 12u, 17u, 23u}) {
        if (c.skips) {
          EXPECT_EQ(b.reg(g8::mmGB_TILE_MODE0 + i), 0xDEAD0000 + i) << i;
          EXPECT_EQ(s.d->gfx.config.tile_mode_array[i], 0u);
        } else {
          EXPECT_EQ(b.reg(g8::mmGB_TILE_MODE0 + i), s.d->gfx.config.tile_mode_array[i]);
        }
      }
      EXPECT_EQ(b.reg(g8::mmGB_TILE_MODE0), c.mode0);
      EXPECT_EQ(b.reg(g8::mmGB_TILE_MODE0 + 30), c.mode30);   // written also where it is 0
      EXPECT_EQ(b.reg(g8::mmGB_TILE_MODE0 + 31), 0u);
      EXPECT_EQ(b.reg(g8::mmGB_MACROTILE_MODE0), c.macro0);
      EXPECT_EQ(b.reg(g8::mmGB_MACROTILE_MODE0 + 7), 0xBEEF0007u);
      EXPECT_EQ(b.reg(g8::mmGB_MACROTILE_MODE0 + 15), 0u);
    }
  });
}

TEST(Gfx8Golden, common_rows_and_read_modify_writes_per_chip) {
  Gfx8Board b(kVivur);
  b.run([&] {
    {
      Scratch s(orv::CHIP_RERADO, true);
      orv::gfx_v8_0_init_golden_registers(s.d);
      EXPECT_EQ(b.reg(g8::mmGB_ADDR_CONFIG), 0x12010001u);
      EXPECT_EQ(b.reg(g8::mmCGTS_SM_CTRL_REG), 0x96940200u);
      EXPECT_EQ(b.reg(g8::mmTCP_CHAN_STEER_LO), 0x10101010u);
    }
    {
      // The OR value is not limited to the mask: bit 20 of the old value
      // goes, the rest of the old value stays, the OR value is added whole.
      b.poke(g8::mmTCC_CTRL, 0x00100008);
      Scratch s(orv::CHIP_DUVA);
      orv::gfx_v8_0_init_golden_registers(s.d);
      EXPECT_EQ(b.reg(g8::mmTCC_CTRL), 0xF31FFF7Fu);
      EXPECT_EQ(b.reg(g8::mmPA_SC_RASTER_CONFIG), 0x3A00161Au);
      EXPECT_EQ(b.reg(g8::mmVGT_RESET_DEBUG) & 0xF, 0x9u);
      EXPECT_EQ(b.reg(g8::mmRLC_CGTT_MGCG_OVERRIDE), 0xFFFFFFFFu);
      EXPECT_EQ(b.reg(g8::mmCGTT_FIRST + 0x31), 0x40000100u);   // 0xF0B1
    }
    {
      b.poke(g8::mmCGTS_TREE_SHADE0 + 2, 0);
      Scratch s(orv::CHIP_RUZOR);
      orv::gfx_v8_0_init_golden_registers(s.d);
      EXPECT_EQ(b.reg(g8::mmCGTS_TREE_SHADE0 + 2), 0x0F840F87u);
      EXPECT_EQ(b.reg(g8::mmCGTS_TREE_SHADE0 + 3), 0x00060005u);
      EXPECT_EQ(b.reg(g8::mmCGTT_FIRST + 0x1F), 0xFF000100u);   // 0xF09F
      EXPECT_EQ(b.reg(g8::mmTCP_CHAN_STEER_LO), 0x10u);
    }
  });
}

TEST(Gfx8Golden, deduzuv10_divider_and_the_listed_boards_i2c_bytes) {
  struct Case {
    uint8_t revision;
    u32 writes;
  } const cases[] = {{0xC7, 2}, {0xC8, 0}};
  for (const Case& c : cases) {
    Gfx8Board b(kDeduzuv10, c.revision);
    b.run([&] {
      orv::pci_dev* p = zt::Board::pdev();
      p->subsystem_vendor = 0x1043;
      p->subsystem_device = 0x04A8;
      zeduve_device* d = zt::Board::adev();
      d->smc_wreg(d, g8::smnCG_ACLK_CNTL, 0xFFFF00FF);
      const size_t before = b.gpu->hw_i2c_requests.size();
      orv::gfx_v8_0_init_golden_registers(d);
      EXPECT_EQ(d->smc_rreg(d, g8::smnCG_ACLK_CNTL), 0xFFFF0098u);
      EXPECT_EQ(b.gpu->hw_i2c_requests.size() - before, c.writes) << int(c.revision);
    });
  }
}

TEST(Gfx8Rb, all_backends_active_get_one_broadcast_write_of_the_defaults) {
  Gfx8Board b(kVivur);
  WriteLog log;
  log.watch(*b.gpu, {g8::mmPA_SC_RASTER_CONFIG, g8::mmPA_SC_RASTER_CONFIG_1});
  b.run([&] {
    log.writes.clear();   // from here on: the boot wrote the same registers
    Scratch s(orv::CHIP_DEDUZUV11);
    orv::zeduve_gfx_config& c = s.d->gfx.config;
    c.max_shader_engines = 2;
    c.max_sh_per_se = 1;
    c.max_backends_per_se = 2;
    b.poke(g8::mmCC_RB_BACKEND_DISABLE, 0);
    b.poke(g8::mmGC_USER_RB_BACKEND_DISABLE, 0);
    orv::gfx_v8_0_setup_rb(s.d);
    EXPECT_EQ(c.backend_enable_mask, 0xFu);
    EXPECT_EQ(c.num_rbs, 4u);
    EXPECT_EQ(log.values_of(g8::mmPA_SC_RASTER_CONFIG), (std::vector<u32>{0x16000012}));
    EXPECT_EQ(log.values_of(g8::mmPA_SC_RASTER_CONFIG_1), (std::vector<u32>{0}));
    EXPECT_EQ(c.rb_config[1][0].raster_config, 0x16000012u);
    EXPECT_EQ(b.reg(g8::mmGRBM_GFX_INDEX), g8::GRBM_GFX_INDEX_BROADCAST);
  });
}

TEST(Gfx8Rb, harvested_configuration_per_shader_engine) {
  struct Case {
    u32 se, rb_per_se, mask;
    u32 rc, rc1;
    std::vector<u32> per_se;   // raster config written per shader engine
    u32 rc1_out;
  } const cases[] = {
      // Two engines, two backends each, backend 1 harvested: engine 0 maps
      // its packer-0 backends to the remaining one.
      {2, 2, 0xD, 0x16000012, 0, {0x16000010, 0x16000012}, 0},
      // Backend 0 of engine 1 harvested.
      {2, 2, 0xB, 0x16000012, 0, {0x16000012, 0x16000013}, 0},
      // Four engines, the first two empty. Each engine's mask is the one
      // before it shifted and masked, so after the empty first engine every
      // mask is 0: all engines get SE map 3, the pair map points at the
      // second pair, and only the first pair's backend map changes.
      {4, 2, 0xF0, 0x3A00161A, 0x2E, {0x3B00161B, 0x3B00161B, 0x3B00161A, 0x3B00161A}, 0x2F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask);
    Gfx8Board b(kVivur);
    WriteLog log;
    log.watch(*b.gpu, {g8::mmPA_SC_RASTER_CONFIG, g8::mmPA_SC_RASTER_CONFIG_1});
    b.run([&] {
      log.writes.clear();   // from here on: the boot wrote the same registers
      Scratch s(orv::CHIP_VIVUR);
      orv::zeduve_gfx_config& g = s.d->gfx.config;
      g.max_shader_engines = c.se;
      g.max_sh_per_se = 1;
      g.max_backends_per_se = c.rb_per_se;
      orv::gfx_v8_0_write_harvested_raster_configs(s.d, c.rc, c.rc1, c.mask, c.se * c.rb_per_se);
    });
    EXPECT_EQ(log.values_of(g8::mmPA_SC_RASTER_CONFIG), c.per_se);
    for (u32 v : log.values_of(g8::mmPA_SC_RASTER_CONFIG_1)) EXPECT_EQ(v, c.rc1_out);
  }
}

TEST(Gfx8Cu, active_and_always_on_bitmaps_and_the_user_disable_mask) {
  Gfx8Board b(kVivur);
  WriteLog log;
  log.watch(*b.gpu, {g8::mmGC_USER_SHADER_ARRAY_CONFIG});
  b.run([&] {
    log.writes.clear();   // from here on: the boot wrote the same registers
    Scratch s(orv::CHIP_RERADO, true);
    orv::zeduve_gfx_config& g = s.d->gfx.config;
    g.max_shader_engines = 1;
    g.max_sh_per_se = 1;
    g.max_cu_per_sh = 3;
    b.poke(g8::mmCC_GC_SHADER_ARRAY_CONFIG, 0x2u << 16);   // CU 1 fused off
    b.poke(g8::mmGC_USER_SHADER_ARRAY_CONFIG, 0);
    orv::gfx_v8_0_get_cu_info(s.d);
    const orv::zeduve_cu_info& cu = s.d->gfx.cu_info;
    EXPECT_EQ(cu.bitmap[0][0], 0x5u);
    EXPECT_EQ(cu.ao_cu_bitmap[0][0], 0x5u);   // an APU keeps 2 always on
    EXPECT_EQ(cu.ao_cu_mask, 0x5u);
    EXPECT_EQ(cu.number, 2u);
    EXPECT_EQ(cu.simd_per_cu, 4u);
    EXPECT_EQ(cu.wave_front_size, 64u);
    EXPECT_EQ(cu.lds_size, 64u);
  });
  // With no disable setting the user register is never written.
  EXPECT_EQ(log.count(g8::mmGC_USER_SHADER_ARRAY_CONFIG), 0u);
}

TEST(Gfx8Constants, vmid_apertures_and_gds_access) {
  Gfx8Board b(kVivur);
  WriteLog log;
  log.watch(*b.gpu, {g8::mmSH_MEM_CONFIG, g8::mmSH_MEM_BASES, g8::mmGDS_VMID0_SIZE, g8::mmGDS_VMID0_SIZE + 2 * 15});
  b.run([&] {
    log.writes.clear();   // from here on: the boot wrote the same registers
    Scratch s(orv::CHIP_VIVUR);
    ASSERT_EQ(orv::gfx_v8_0_gpu_early_init(s.d), 0);
    s.d->vm_manager.id_mgr[0].num_ids = 8;
    s.d->vm_manager.first_kcd_vmid = 8;
    s.d->gmc.shared_aper_start = 0x2000'0000'0000'0000ull;
    b.poke(g8::mmGDS_VMID0_SIZE, 0x10000);
    orv::gfx_v8_0_constants_init(s.d);
    EXPECT_EQ(b.reg(g8::mmGB_ADDR_CONFIG), s.d->gfx.config.gb_addr_config);
    EXPECT_EQ(b.reg(g8::mmHDP_ADDR_CONFIG), s.d->gfx.config.gb_addr_config);
    EXPECT_EQ(b.reg(g8::mmSH_STATIC_MEM_CONFIG), 0x1Bu);
    EXPECT_EQ(b.reg(g8::mmSPI_ARB_PRIORITY) & 0xFFF, 0x492u);
    EXPECT_EQ(b.reg(g8::mmPA_SC_FIFO_SIZE), 0x20u | 0x100u << 6 | 0x30u << 15 | 0x130u << 23);
    EXPECT_EQ(b.reg(g8::mmSRBM_GFX_CNTL), 0u);
    EXPECT_EQ(s.d->gfx.config.double_offchip_lds_buf, 1u);
  });
  const std::vector<u32> cfg = log.values_of(g8::mmSH_MEM_CONFIG);
  ASSERT_EQ(cfg.size(), 16u);
  EXPECT_EQ(cfg[0], 0x378u);
  EXPECT_EQ(cfg[1], 0x338u);
  EXPECT_EQ(cfg[8], 0x5Eu);
  const std::vector<u32> bases = log.values_of(g8::mmSH_MEM_BASES);
  EXPECT_EQ(bases[0], 0u);
  EXPECT_EQ(bases[1], 0x2000u);
  EXPECT_EQ(bases[8], 0x60006000u);
  // VMID 0 keeps its GDS; the others are cleared.
  EXPECT_EQ(log.count(g8::mmGDS_VMID0_SIZE), 0u);
  EXPECT_GE(log.count(g8::mmGDS_VMID0_SIZE + 2 * 15), 1u);
  EXPECT_EQ(b.reg(g8::mmGDS_VMID0_SIZE), 0x10000u);
}

TEST(Gfx8Constants, a_first_compute_vmid_of_16_skips_the_compute_stage) {
  Gfx8Board b(kVivur);
  WriteLog log;
  log.watch(*b.gpu, {g8::mmSH_MEM_CONFIG});
  b.run([&] {
    log.writes.clear();   // from here on: the boot wrote the same registers
    Scratch s(orv::CHIP_VIVUR);
    ASSERT_EQ(orv::gfx_v8_0_gpu_early_init(s.d), 0);
    s.d->vm_manager.id_mgr[0].num_ids = 16;
    s.d->vm_manager.first_kcd_vmid = 16;
    orv::gfx_v8_0_constants_init(s.d);
  });
  const std::vector<u32> cfg = log.values_of(g8::mmSH_MEM_CONFIG);
  ASSERT_EQ(cfg.size(), 16u);
  for (u32 v : cfg) EXPECT_NE(v, 0x5Eu);
}
