// The NV SoC's indirect register spaces on live boards: the DIDT registers
// behind the graphics block's index/data pair (as the power code reaches
// them through the CGS), and the bus interface's light sleep of NBIO 7.2 in
// the PCIe port space.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "tests/zeduve/zeduve_fixture.h"

using namespace orv;
using zt::Board;

// Each DIDT register keeps its own value: a read gives what was written to
// the register the index selects, not the pair's last write.
TEST(NvIndirect, didt_registers_are_reached_through_the_index_pair) {
  Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_NE(b.gpu->gc10(), nullptr);
    zeduve_cgs_device* cgs = zeduve_cgs_create_device(a);
    ASSERT_NE(cgs, nullptr);
    cgs->ops->write_ind_register(cgs, CGS_IND_REG__DIDT, 0x10, 0x1111);
    a->didt_wreg(a, 0x20, 0x2222);
    EXPECT_EQ(b.gpu->named("DIDT_IND_INDEX"), 0x20u);
    EXPECT_EQ(cgs->ops->read_ind_register(cgs, CGS_IND_REG__DIDT, 0x10), 0x1111u);
    EXPECT_EQ(a->didt_rreg(a, 0x20), 0x2222u);
    EXPECT_EQ(a->didt_rreg(a, 0x30), 0u);
    const std::map<uint32_t, uint32_t> want = {{0x10, 0x1111}, {0x20, 0x2222}};
    EXPECT_EQ(b.gpu->gc10()->didt(), want);
    zeduve_cgs_destroy_device(cgs);
  });
}

// Light sleep of NBIO 7.2: bits 16, 18 and 19 of the PCIe control on
// Verozud; on Vezudo Duro bit 16 alone, then the transmitter's power bits 0
// and 3; on only when asked and the chip's flags allow it; a register that
// already holds the value is not written.
TEST(NvIndirect, nbio_7_2_light_sleep_per_chip) {
  struct Case {
    const char* name;
    uint16_t device;
    bool flag, enable;
    u32 cntl2_before, cntl2_after;
    u32 tx_before, tx_after;   // Vezudo Duro only
    uint64_t writes;
  };
  const Case cases[] = {
      {"verozud on", 0x163F, true, true, 0x1, 0xD0001, 0, 0, 1},
      {"verozud off", 0x163F, true, false, 0xFFFFFFFF, 0xFFF2FFFF, 0, 0, 1},
      {"verozud unsupported", 0x163F, false, true, 0xD0000, 0, 0, 0, 1},
      {"verozud already on", 0x163F, true, true, 0xD0000, 0xD0000, 0, 0, 0},
      {"vezudo on", 0x164D, true, true, 0x0, 0x10000, 0x2, 0xB, 2},
      {"vezudo on, bits 18 and 19 kept", 0x164D, true, true, 0xC0000, 0xD0000, 0x9, 0x9, 1},
      {"vezudo off", 0x164D, true, false, 0xD0000, 0xC0000, 0xF, 0x6, 2},
      {"vezudo unsupported", 0x164D, false, true, 0x10000, 0, 0x9, 0, 2},
      {"vezudo already off", 0x164D, true, false, 0x0, 0x0, 0x0, 0x0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b(zt::BoardConfig{.device = c.device});
    b.run([&] {
      zeduve_device* a = Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      ASSERT_NE(a->nbio.funcs->update_medium_grain_light_sleep, nullptr);
      const u32 cntl2 = 4 * nbio_reg(a, 5, regs::pp_PCIE_CNTL2_v72);
      const u32 tx = 4 * nbio_reg(a, 5, regs::pp_PCIE_TX_POWER_CTRL_v72);
      sim::IndirectSpace& port = b.gpu->pcie_port();
      port.poke(cntl2, c.cntl2_before);
      port.poke(tx, c.tx_before);
      const u32 saved = a->cg_flags;
      a->cg_flags = c.flag ? saved | nbio::CG_SUPPORT_BIF_LS : saved & ~nbio::CG_SUPPORT_BIF_LS;
      const uint64_t w = port.writes();
      a->nbio.funcs->update_medium_grain_light_sleep(a, c.enable);
      a->cg_flags = saved;
      EXPECT_EQ(port.peek(cntl2), c.cntl2_after) << std::hex << port.peek(cntl2);
      EXPECT_EQ(port.peek(tx), c.tx_after) << std::hex << port.peek(tx);
      EXPECT_EQ(port.writes() - w, c.writes);
    });
  }
}
