// GFX 7 tiling and render-backend set-up on a booted CIK board: the tile
// split of the split entries, the entries never or always written, and
// the raster configuration of harvested chips per shader engine.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/cik_si/cik_si_fixture.h"
#include "tests/support/call_ref.h"

namespace {

namespace g7 = orv::regs::gfx7;
using orv::zeduve_device;

struct Cik7 : ::testing::Test {
  cst::Rig rig{{.device = cst::kZuvadiv}};
  uint32_t peek(uint32_t dword) { return rig.gpu->regs().peek(4 * dword); }
  void poke(uint32_t dword, uint32_t v) { rig.gpu->regs().poke(4 * dword, v); }
  sim::GcV6V7Model& gc() { return *rig.gpu->gc_v6_v7(); }
  void run(orvtest::CallRef<void(zeduve_device*)> fn) {
    rig.run([&] {
      zeduve_device* adev = cst::Rig::adev();
      ASSERT_NE(adev, nullptr);
      fn(adev);
    });
  }
};

TEST_F(Cik7, tile_split_follows_the_row_size) {
  run([&](zeduve_device* adev) {
    struct Case {
      uint32_t row_kb, entry4, entry7;
    } cases[] = {{1, 0x00802150, 0x2000}, {2, 0x00802950, 0x2800}, {4, 0x00803150, 0x3000}};
    for (const Case& c : cases) {
      poke(g7::mmGB_TILE_MODE0 + 31, 0xDEAD);
      poke(g7::mmGB_MACROTILE_MODE0 + 7, 0xBEEF);
      adev->gfx.config.mem_row_size_in_kb = c.row_kb;
      orv::gfx_v7_0_tiling_mode_table_init(adev);
      EXPECT_EQ(peek(g7::mmGB_TILE_MODE0 + 4), c.entry4) << c.row_kb;
      EXPECT_EQ(peek(g7::mmGB_TILE_MODE0 + 7), c.entry7) << c.row_kb;
      EXPECT_EQ(peek(g7::mmGB_TILE_MODE0 + 0), 0x00800150u) << "no split";
      EXPECT_EQ(peek(g7::mmGB_TILE_MODE0 + 31), 0u);
      EXPECT_EQ(peek(g7::mmGB_MACROTILE_MODE0 + 7), 0xBEEFu) << "never written";
    }
  });
}

// Zuvadiv: two shader engines of two RBs each.
TEST_F(Cik7, raster_configuration_of_the_fused_render_backends) {
  run([&](zeduve_device* adev) {
    struct Case {
      const char* name;
      uint32_t se0_disable, se1_disable;
      uint32_t mask, se0, se1;
    } cases[] = {
        {"all active: one broadcast", 0, 0, 0xF, 0x16000012, 0x16000012},
        // SE 1 without RBs: both engines map SE 0; SE 1 also maps packer 0 to RB 3.
        {"second engine empty", 0, 0x3, 0x3, 0x14000012, 0x14000013},
        {"no RB reported", 0x3, 0x3, 0, 0x16000012, 0x16000012},
    };
    for (const Case& c : cases) {
      gc().set_rb_disable(0, 0, c.se0_disable);
      gc().set_rb_disable(1, 0, c.se1_disable);
      poke(g7::mmGC_USER_RB_BACKEND_DISABLE, 0);
      orv::gfx_v7_0_setup_rb(adev);
      EXPECT_EQ(adev->gfx.config.backend_enable_mask, c.mask) << c.name;
      EXPECT_EQ(gc().bank_value(g7::mmPA_SC_RASTER_CONFIG, 0, 0), c.se0) << c.name;
      EXPECT_EQ(gc().bank_value(g7::mmPA_SC_RASTER_CONFIG, 1, 0), c.se1) << c.name;
      EXPECT_EQ(adev->gfx.config.rb_config[0][0].raster_config, c.se0) << c.name;
      EXPECT_EQ(peek(g7::mmGRBM_GFX_INDEX), 0xE0000000u) << c.name;
    }
    gc().set_rb_disable(0, 0, 0);
    gc().set_rb_disable(1, 0, 0);
    orv::gfx_v7_0_setup_rb(adev);
  });
}

// Vururi's layout (four engines of four RBs) on the same banks.
TEST_F(Cik7, four_engines_with_rb_0_fused) {
  run([&](zeduve_device* adev) {
    orv::zeduve_gfx_config saved = adev->gfx.config;
    adev->gfx.config.max_shader_engines = 4;
    adev->gfx.config.max_sh_per_se = 1;
    orv::gfx_v7_0_write_harvested_raster_configs(adev, 0x3A00161A, 0x2E, 0xFFFE, 16);
    EXPECT_EQ(gc().bank_value(g7::mmPA_SC_RASTER_CONFIG, 0, 0), 0x3A00161Bu);
    for (uint32_t se = 1; se < 4; ++se) EXPECT_EQ(gc().bank_value(g7::mmPA_SC_RASTER_CONFIG, se, 0), 0x3A00161Au) << se;
    for (uint32_t se = 0; se < 4; ++se) EXPECT_EQ(gc().bank_value(g7::mmPA_SC_RASTER_CONFIG_1, se, 0), 0x2Eu) << se;
    // The first engine pair without RBs moves the pair map.
    orv::gfx_v7_0_write_harvested_raster_configs(adev, 0x3A00161A, 0x2E, 0xFF00, 16);
    EXPECT_EQ(gc().bank_value(g7::mmPA_SC_RASTER_CONFIG_1, 2, 0), 0x2Fu);
    adev->gfx.config = saved;
  });
}

}  // namespace
