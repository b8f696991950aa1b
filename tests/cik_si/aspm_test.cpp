// Active-state power management of both families at hardware init: every
// step's register as it stands afterwards (from zero, or from a preset that
// the step must clear), the bridge's clock power management deciding the
// clock steps, and a second hardware init writing nothing.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "tests/cik_si/cik_si_fixture.h"

using cst::Rig;
using cst::RigConfig;

namespace aspm_test {

// MM registers live in the GPU's register file, while the other five spaces are reached through a
// sim::IndirectSpace.
enum Space { MM, PCIE, PORT, PHY0, PHY1, SMC };
// One register of a step: preset is poked before the first hardware init and want is expected
// after the second. A bit set in both, such as bit 0 of 0x07000001 -> 0x1, shows that the step
// keeps its neighbours.
struct Reg {
  Space space;
  uint32_t reg;
  uint32_t preset;
  uint32_t want;
};

// Returns null for MM, so callers must handle that space before they dereference the result.
sim::IndirectSpace* space_of(Rig& rig, Space s) {
  switch (s) {
    case PCIE: return &rig.gpu->pcie();
    case PORT: return &rig.soc().port();
    case PHY0: return &rig.soc().phy(0);
    case PHY1: return &rig.soc().phy(1);
    case SMC: return &rig.gpu->smc();
    default: return nullptr;
  }
}
void preset(Rig& rig, const Reg& r) {
  // Tables hold dword indices, but the register file is addressed in bytes, hence the factor 4.
  if (r.space == MM) rig.gpu->regs().poke(4 * r.reg, r.preset);
  else space_of(rig, r.space)->poke(r.reg, r.preset);
}
uint32_t value(Rig& rig, const Reg& r) {
  return r.space == MM ? rig.gpu->regs().peek(4 * r.reg) : space_of(rig, r.space)->peek(r.reg);
}
// Sums the indirect spaces only; MM writes are not part of the count.
uint64_t writes(Rig& rig) {
  uint64_t n = 0;
  for (Space s : {PCIE, PORT, PHY0, PHY1, SMC}) n += space_of(rig, s)->writes();
  return n;
}

using namespace orv::regs;
// In each row preset differs from want, so a step that never ran cannot pass. LC_CNTL, for
// example, goes from 0x0001FF00 to 0x00007700: bits 8-11 and 12-15 each become 7 and bit 16 is
// cleared.
const Reg kSi[] = {
    {PORT, port_LC_N_FTS_CNTL, 0x000000FF, 0x00000124}, {PORT, port_LC_CNTL3, 0, 0x40000000},
    {PCIE, si_pcie_P_CNTL, 0, 0x40},                    {PORT, port_LC_CNTL, 0x0001FF00, 0x00007700},
    {PHY0, phy_PB_PIF_PWRDOWN_0, 0, 0x1F80},            {PHY1, phy_PB_PIF_PWRDOWN_1, 0x07000000, 0x1F80},
    {PHY0, phy_PB_PIF_PWRDOWN_2, 0x07000001, 0x1},      {PHY1, phy_PB_PIF_PWRDOWN_3, 0x07000000, 0},
    {PORT, port_LC_LINK_WIDTH_CNTL, 0, 0x00600000},     {PHY0, phy_PB_PIF_CNTL, 0x000E0001, 0x1},
    {PORT, port_LC_CNTL2, 0, 0x00060000},               {MM, si_mmTHM_CLK_CNTL, 0x0001FFFF, 0x00010101},
    {MM, si_mmMISC_CLK_CNTL, 0xFFFF, 0x101},            {MM, si_mmCG_CLKPIN_CNTL, 0x6, 0x2},
    {MM, si_mmCG_CLKPIN_CNTL_2, 0x8, 0},                {MM, si_mmCG_FREQ_TRAN_VOTING, 0xFF00, 0x400},
    {MM, si_mmMPLL_CNTL_MODE, 0x0C000001, 0x1},         {PCIE, si_pcie_CNTL2, 0, 0xD0000},
};
// Here the clock registers sit in the SMC space instead of MM, and the PHY power-down registers in
// the PCIE space.
const Reg kCik[] = {
    {PCIE, pcie_LC_N_FTS_CNTL, 0x000000FF, 0x00000124}, {PCIE, pcie_LC_CNTL3, 0, 0x40000000},
    {PCIE, pcie_PCIE_P_CNTL, 0, 0x40},                  {PCIE, pcie_LC_CNTL, 0x0001FF00, 0x00007700},
    {PCIE, pcie_PIF0_PAIRING, 0, 0x1F80},               {PCIE, pcie_PIF0_PWRDOWN, 0, 0x1F80},
    {PCIE, pcie_PIF1_PAIRING, 0, 0x1F80},               {PCIE, pcie_PIF1_PWRDOWN, 0, 0x1F80},
    {PCIE, pcie_LC_LINK_WIDTH_CNTL, 0, 0x00600000},     {PCIE, pcie_LC_CNTL2, 0, 0x00060000},
    {SMC, smc_THM_CLK_CNTL, 0xFFFF, 0x101},             {SMC, smc_MISC_CLK_CTRL, 0xFFFF, 0x101},
    {SMC, smc_CG_CLKPIN_CNTL, 0x4, 0},                  {SMC, smc_CG_CLKPIN_CNTL_2, 0x9, 0x1},
    {SMC, smc_CG_FREQ_TRAN_VOTING, 0xFF00, 0x400},      {PCIE, pcie_PCIE_CNTL2, 0, 0xD0000},
};

// A nonzero chip runs the steps on a scratch record of that type, against the model of the board
// that device names.
template <size_t N>
void check(const char* family, uint16_t device, const Reg (&regs)[N], bool clock_pm, uint32_t chip = 0) {
  sim::SiCikSoc::Link l;
  l.clock_pm = clock_pm;
  Rig rig({.device = device, .link = l});
  uint64_t after_first = 0, after_second = 0;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    // Rig::run has already brought the driver up by now, so device init cannot overwrite the
    // presets.
    for (const Reg& r : regs) preset(rig, r);
    const int saved = orv::zeduve_aspm;
    orv::zeduve_aspm = 1;
    orv::zeduve_device* a = chip ? cst::scratch(adev, chip) : adev;
    // Chosen by the board's device id, not by chip: RIZOV on the Vezizu board takes the SI block.
    const orv::zeduve_ip_block_version& b = device == cst::kVezizu ? orv::si_common_ip_block : orv::cik_common_ip_block;
    ASSERT_EQ(b.funcs->hw_init(a), 0);
    after_first = writes(rig);
    ASSERT_EQ(b.funcs->hw_init(a), 0);
    after_second = writes(rig);
    if (chip) cst::drop(a);
    orv::zeduve_aspm = saved;
  });
  for (const Reg& r : regs) {
    // LC_CNTL2 is matched by register number alone, so a new row with the same number in another
    // space would count as a clock step too.
    const bool clock_step = r.space == MM || r.space == SMC || r.reg == port_LC_CNTL2 || r.reg == pcie_LC_CNTL2;
    // Without clock power management a clock register must keep its preset: CG_CLKPIN_CNTL on SI
    // stays 0x6 instead of becoming 0x2.
    const uint32_t want = clock_step && !clock_pm ? r.preset : r.want;
    EXPECT_EQ(value(rig, r), want) << family << " space " << r.space << " reg 0x" << std::hex << r.reg;
  }
  EXPECT_EQ(after_second, after_first) << family << ": a second pass changes nothing";
}

}  // namespace aspm_test

using namespace aspm_test;

TEST(Aspm, si_steps_with_the_bridges_clock_power_management) { check("SI", cst::kVezizu, kSi, true); }
TEST(Aspm, si_clock_steps_need_clock_power_management) { check("SI", cst::kVezizu, kSi, false); }
TEST(Aspm, cik_steps_with_the_bridges_clock_power_management) { check("CIK", cst::kZuvadiv, kCik, true); }
TEST(Aspm, cik_clock_steps_need_clock_power_management) { check("CIK", cst::kZuvadiv, kCik, false); }

// RIZOV keeps the PHY power-down bits 24-26 and sets 0xA0000 in the PHY
// control registers.
TEST(Aspm, rizov_phy_steps) {
  // The first row's preset equals its want because nothing may change there. In the second,
  // 0xE0000 becomes 0xA0000, which drops bit 18 only.
  const Reg regs[] = {{PHY0, phy_PB_PIF_PWRDOWN_2, 0x07000001, 0x07000001},
                      {PHY1, phy_PB_PIF_CNTL, 0x000E0001, 0x000A0001},
                      {PHY0, phy_PB_PIF_PWRDOWN_0, 0x07000000, 0x07001F80}};
  check("RIZOV", cst::kVezizu, regs, true, orv::CHIP_RIZOV);
}

// Without the ASPM setting, or on an APU, no step is written.
TEST(Aspm, nothing_without_the_setting_or_on_an_apu) {
  Rig rig({.strict = false});   // RAZOZO's golden rows are not the board chip's
  uint64_t before = 0, after = 0;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    before = writes(rig);
    // This pass runs with the setting as it stands, the next with it on but the record marked as
    // an APU, so each condition is tried by itself.
    ASSERT_EQ(orv::cik_common_ip_block.funcs->hw_init(adev), 0);
    const int saved = orv::zeduve_aspm;
    orv::zeduve_aspm = 1;
    orv::zeduve_device* a = cst::scratch(adev, orv::CHIP_RAZOZO, true);
    ASSERT_EQ(orv::cik_common_ip_block.funcs->hw_init(a), 0);
    cst::drop(a);
    orv::zeduve_aspm = saved;
    after = writes(rig);
  });
  EXPECT_EQ(after, before);
}
