// The Zeda10 DIDT configuration tables: each entry's field written into its
// register, in an indirect space or through plain MMIO.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/powerkit/pk_fixture.h"

namespace zeda10_didt_test {

namespace pk = orv::pk;
using orv::u32;

// Registers as a map per space; space ~0 is plain MMIO.
std::map<std::pair<u32, u32>, u32> g_regs;
constexpr u32 kMmio = ~0u;
u32 rd(orv::zeduve_cgs_device*, u32 reg) { return g_regs[{kMmio, reg}]; }
void wr(orv::zeduve_cgs_device*, u32 reg, u32 v) { g_regs[{kMmio, reg}] = v; }
u32 rd_ind(orv::zeduve_cgs_device*, u32 space, u32 reg) { return g_regs[{space, reg}]; }
void wr_ind(orv::zeduve_cgs_device*, u32 space, u32 reg, u32 v) { g_regs[{space, reg}] = v; }
const orv::zeduve_cgs_ops kOps = {.read_register = rd, .write_register = wr, .read_ind_register = rd_ind,
                                  .write_ind_register = wr_ind};

TEST(Zeda10Didt, tables_write_each_field_into_its_register_in_their_space) {
  const pk::zeda10_didt_config_reg table[] = {
      {0x13, 0x1FE00, 9, 0xC}, {0x13, 0x8, 3, 1}, {0x15, 0xFFFFFFFF, 0, 0x15}, {0x16, 0xF0, 4, 0x1FF},
      {pk::ZEDA10_DIDT_CONFIG_END, 0, 0, 0}, {0x99, 0xFFFFFFFF, 0, 1}};
  orv::zeduve_cgs_device dev{&kOps, nullptr};
  pk::pp_hwmgr h{};
  h.device = &dev;
  const struct {
    int space;  // -1: plain MMIO
    u32 cgs;
  } spaces[] = {{0, orv::CGS_IND_REG__DIDT}, {1, orv::CGS_IND_REG_GC_CAC}, {2, orv::CGS_IND_REG_SE_CAC}, {-1, kMmio}};
  for (const auto& sp : spaces) {
    g_regs.clear();
    g_regs[{sp.cgs, 0x13}] = 0xFFFFFFFF;
    g_regs[{sp.cgs, 0x16}] = 0x12345678;
    const int r = sp.space < 0 ? pk::zeda10_program_gc_didt_config_registers(&h, table)
                               : pk::zeda10_program_didt_config_registers(&h, table, u32(sp.space));
    EXPECT_EQ(r, 0) << sp.space;
    // Field 9-16 set to 0xC, bit 3 to 1, the rest kept.
    EXPECT_EQ((g_regs[{sp.cgs, 0x13}]), (0xFFFFFFFFu & ~0x1FE00u) | (0xCu << 9)) << sp.space;
    EXPECT_EQ((g_regs[{sp.cgs, 0x15}]), 0x15u) << sp.space;
    // A value wider than its field is cut to the mask.
    EXPECT_EQ((g_regs[{sp.cgs, 0x16}]), 0x123456F8u) << sp.space;
    // Nothing past the end mark, and nothing in another space.
    EXPECT_EQ(g_regs.count({sp.cgs, 0x99}), 0u) << sp.space;
    EXPECT_EQ(g_regs.size(), 3u) << sp.space;
  }
  // Another space, or no table, is refused and writes nothing.
  g_regs.clear();
  EXPECT_EQ(pk::zeda10_program_didt_config_registers(&h, table, 3), -22);
  EXPECT_EQ(pk::zeda10_program_gc_didt_config_registers(&h, nullptr), -22);
  std::vector<std::string> lines =
      pkt::on_machine([&] { EXPECT_EQ(pk::zeda10_program_didt_config_registers(&h, nullptr, 0), -22); });
  EXPECT_TRUE(g_regs.empty());
  EXPECT_EQ(pkt::count_lines(lines, "[zeda10_program_didt_config_registers] Invalid config register table!"), 1);
}

}  // namespace zeda10_didt_test
