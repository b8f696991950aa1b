// The GFX 9 golden settings applied to a scratch copy of a booted Zeda 10
// record against the board's model: per chip the tables in order, the AND
// mask semantics, and the Derareriz die choice.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "tests/soc15/soc15_fixture.h"

namespace gfx9_golden_test {

using orv::u32;

u32 gc(u32 seg, u32 off) { return 4 * ((seg ? 0xA000u : 0x2000u) + off); }

u32 die_id = 0;
u32 get_die_id(orv::zeduve_device*) { return die_id; }
const orv::zeduve_smuio_funcs kSmuio = {.get_die_id = get_die_id};

}  // namespace gfx9_golden_test

TEST(Gfx9Golden, chip_tables_apply_in_order_with_their_masks) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_golden_test;
    sim::Gpu& g = *b.gpu;
    struct Case {
      u32 chip, seg, reg, before, after;
    } cases[] = {
        // Table 5's address configuration keeps bits 11, 15, 19-20, 26-27.
        {orv::CHIP_ZEDA20, 0, 0x063e, 0xffffffff, 0x2e19c842},
        // Tables 1 then 5 both adjust 0x0542.
        {orv::CHIP_ZEDA20, 0, 0x0542, 0xffffffff, 0x010b0110},
        {orv::CHIP_ZEDA20, 0, 0x0688, 0, 0x04000080},
        // Table 11, always last, in segment 1.
        {orv::CHIP_ZEDA20, 1, 0x5a05, 0x12345678, 0x2544c382},
        // Zeda 10: table 1, 2 and 11; table 5's register stays.
        {orv::CHIP_ZEDA10, 0, 0x0688, 0x5, 0x5},
        {orv::CHIP_ZEDA10, 0, 0x0680, 0, 0x00002000},
        {orv::CHIP_ZEDA10, 1, 0x5a04, 0xffffffff, 0},
        // Vovudaru: table 9 only, no common tail.
        {orv::CHIP_VOVUDARU, 0, 0x11b7, 0x77, 0x77},
        {orv::CHIP_VOVUDARU, 0, 0x063e, 0xffffffff, 0x2a11c842},
    };
    for (const Case& c : cases) {
      orv::zeduve_device* a = st::scratch(zt::Board::adev(), c.chip);
      orv::zeda10_reg_base_init(a);
      g.regs().poke(gc(c.seg, c.reg), c.before);
      orv::gfx_v9_0_init_golden_registers(a);
      EXPECT_EQ(g.regs().peek(gc(c.seg, c.reg)), c.after) << c.chip << " " << std::hex << c.reg;
      st::drop(a);
    }
  });
}

TEST(Gfx9Golden, a_full_mask_writes_without_reading) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_golden_test;
    sim::Gpu& g = *b.gpu;
    orv::zeduve_device* a = st::scratch(zt::Board::adev(), orv::CHIP_ZEDA10);
    orv::zeda10_reg_base_init(a);
    int reads_full = 0, reads_masked = 0;
    g.regs().on_read(gc(0, 0x0b04), [&](uint32_t, uint32_t s) { reads_full++; return s; });
    g.regs().on_read(gc(0, 0x060d), [&](uint32_t, uint32_t s) { reads_masked++; return s; });
    orv::gfx_v9_0_init_golden_registers(a);
    EXPECT_EQ(reads_full, 0);
    EXPECT_EQ(g.regs().peek(gc(0, 0x0b04)), 0x4a2c0e68u);
    EXPECT_EQ(reads_masked, 1);
    g.regs().on_read(gc(0, 0x0b04), [](uint32_t, uint32_t s) { return s; });
    g.regs().on_read(gc(0, 0x060d), [](uint32_t, uint32_t s) { return s; });
    st::drop(a);
  });
}

// Derareriz: the common table, then the die's channel remapping; another die
// gets the common table and a warning.
TEST(Gfx9Golden, derareriz_remaps_channels_by_die) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_golden_test;
    sim::Gpu& g = *b.gpu;
    struct Case {
      u32 die, remap;   // 0x0b0c after the settings (from 0)
      bool warns;
    } cases[] = {{0, 0x351, false}, {1, 0x049, false}, {2, 0, true}};
    for (const Case& c : cases) {
      orv::zeduve_device* a = st::scratch(zt::Board::adev(), orv::CHIP_DERARERIZ);
      orv::zeda10_reg_base_init(a);
      a->smuio_funcs = &kSmuio;
      die_id = c.die;
      g.regs().poke(gc(0, 0x0b0c), 0);
      g.regs().poke(gc(0, 0x12b5), 0);
      const size_t before = b.lines_with("invalid die id 2, ignore channel fabricid remap settings").size();
      orv::gfx_v9_0_init_golden_registers(a);
      EXPECT_EQ(g.regs().peek(gc(0, 0x0b0c)), c.remap) << c.die;
      EXPECT_EQ(g.regs().peek(gc(0, 0x12b5)), 0x30800400u) << c.die;
      EXPECT_EQ(b.lines_with("invalid die id 2, ignore channel fabricid remap settings").size(), before + (c.warns ? 1 : 0));
      st::drop(a);
    }
  });
}
