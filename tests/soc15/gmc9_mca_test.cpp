// The machine-check operations of Derareriz: the GMC 9 block installs them
// when the chip has no CPU link, their init fills the MP0, MP1 and MPIO
// RAS tables, and each table counts its block's status register (read in
// the model's PCIe space) and clears it.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mca.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "tests/soc15/soc15_fixture.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gmc9_mca_test {

using namespace orv;

zt::BoardConfig derareriz() {
  zt::BoardConfig c;
  c.device = 0x7408;
  return c;
}

// The 64-bit status of a block in the model's PCIe space.
void plant(zt::Board& b, u32 reg, u64 v) {
  b.gpu->pcie().poke(reg * 4, static_cast<u32>(v));
  b.gpu->pcie().poke(reg * 4 + 4, static_cast<u32>(v >> 32));
}
u64 status(zt::Board& b, u32 reg) {
  return b.gpu->pcie().peek(reg * 4) | static_cast<u64>(b.gpu->pcie().peek(reg * 4 + 4)) << 32;
}

bool host_link(zeduve_device*) { return true; }

}  // namespace gmc9_mca_test

namespace g9m = gmc9_mca_test;

// A booted Derareriz board has the three tables with their block ids and
// node names, and the memory controller's RAS list starts each; with a CPU
// link, and on other chips, none is installed.
TEST(Gmc9Mca, derareriz_without_a_cpu_link_gets_the_three_tables) {
  using namespace orv;
  zt::Board b(g9m::derareriz());
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    ASSERT_FALSE(adev->gmc.xgmi.connected_to_cpu);
    EXPECT_EQ(adev->mca.funcs, &mca_v3_0_funcs);
    struct Want {
      const zeduve_mca_ras* block;
      u32 id;
      const char* name;
      int slot;
    } const want[] = {{&adev->mca.mp0, 11, "mp0_err_count", ZEDUVE_GMC_RAS_MCA_MP0},
                      {&adev->mca.mp1, 12, "mp1_err_count", ZEDUVE_GMC_RAS_MCA_MP1},
                      {&adev->mca.mpio, 14, "mpio_err_count", ZEDUVE_GMC_RAS_MCA_MPIO}};
    for (const Want& w : want) {
      ASSERT_NE(w.block->ras_funcs, nullptr) << w.name;
      EXPECT_EQ(w.block->ras_funcs->ras_block, w.id);
      EXPECT_STREQ(w.block->ras_funcs->sysfs_name, w.name);
      EXPECT_NE(adev->gmc_ras.blocks[w.slot], nullptr) << w.name;
      EXPECT_EQ(w.block->ras_if, nullptr) << "RAS is off: no identity kept";
    }
    EXPECT_EQ(zeduve_gmc_ras_late_init(adev), 0);

    // The same chip with a CPU link, and a Zeda 20: no machine-check operations.
    static const zeduve_smuio_funcs linked = [] {
      zeduve_smuio_funcs f = *zeduve_smuio_funcs_for(CHIP_DERARERIZ);
      f.is_host_gpu_xgmi_supported = g9m::host_link;
      return f;
    }();
    for (u32 chip : {CHIP_DERARERIZ, CHIP_ZEDA20}) {
      zeduve_device* s = st::scratch(adev, chip);
      s->mca = {};
      s->gmc_ras = {};
      s->gmc.xgmi = {};
      s->smuio_funcs = chip == CHIP_DERARERIZ ? &linked : zeduve_smuio_funcs_for(chip);
      ASSERT_EQ(gmc_v9_0_ip_block.funcs->early_init(s), 0);
      EXPECT_EQ(s->gmc.xgmi.connected_to_cpu, chip == CHIP_DERARERIZ);
      EXPECT_EQ(s->mca.funcs, nullptr) << chip;
      for (int slot : {ZEDUVE_GMC_RAS_MCA_MP0, ZEDUVE_GMC_RAS_MCA_MP1, ZEDUVE_GMC_RAS_MCA_MPIO})
        EXPECT_EQ(s->gmc_ras.blocks[slot], nullptr) << chip;
      st::drop(s);
    }
  });
}

// Each block's count query against its own status register: valid and
// correctable counts one correctable error; valid and any of deferred,
// uncorrectable ECC, task or processor context corrupt, or uncorrected
// counts one uncorrectable; without valid nothing counts. The status is
// cleared in every case, and the other blocks' registers stay as planted.
TEST(Gmc9Mca, the_count_query_reads_its_blocks_status_and_clears_it) {
  using namespace orv;
  zt::Board b(g9m::derareriz());
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    constexpr u64 V = 1ull << 63;
    struct Case {
      u64 status;
      unsigned long ce, ue;
    } const cases[] = {
        {0, 0, 0},
        {V, 0, 0},
        {V | 1ull << 46, 1, 0},
        {1ull << 46 | 1ull << 45, 0, 0},   // not valid
        {V | 1ull << 44, 0, 1},
        {V | 1ull << 45, 0, 1},
        {V | 1ull << 55, 0, 1},
        {V | 1ull << 57, 0, 1},
        {V | 1ull << 61, 0, 1},
        {V | 1ull << 46 | 1ull << 45, 1, 1},
        {V | 1ull << 47 | 1ull << 62 | 0xFFFF, 0, 0},   // other bits count nothing
    };
    struct Block {
      const zeduve_mca_ras* block;
      u32 reg;
    } const blocks[] = {{&adev->mca.mp0, 0x3830408}, {&adev->mca.mp1, 0x3B30408}, {&adev->mca.mpio, 0xC930408}};
    for (const Block& bl : blocks) {
      ASSERT_NE(bl.block->ras_funcs, nullptr);
      for (const Case& c : cases) {
        for (const Block& other : blocks) g9m::plant(b, other.reg, 0x1234);
        g9m::plant(b, bl.reg, c.status);
        zeduve_ras_err_data err = {};
        err.ce_count = 5;   // the query adds to what it is given
        bl.block->ras_funcs->query_ras_error_count(adev, &err);
        EXPECT_EQ(err.ce_count, 5 + c.ce) << std::hex << bl.reg << " " << c.status;
        EXPECT_EQ(err.ue_count, c.ue) << std::hex << bl.reg << " " << c.status;
        EXPECT_EQ(g9m::status(b, bl.reg), 0u) << std::hex << bl.reg << " " << c.status;
        for (const Block& other : blocks)
          if (other.reg != bl.reg) EXPECT_EQ(g9m::status(b, other.reg), 0x1234u) << std::hex << other.reg;
      }
      zeduve_ras_err_data err = {};
      bl.block->ras_funcs->query_ras_error_address(adev, &err);
      EXPECT_EQ(err.err_addr_cnt, 0u);
    }
  });
}
