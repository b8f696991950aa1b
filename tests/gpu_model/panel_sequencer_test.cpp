// The eDP panel's power sequencer in the model, on each panel control that
// reads it (the DCE one of DCE 8 to 12 and the DCN 1.0 and 2.x APUs, and
// DCN 3.01's own): the transmitter table's power actions switch the
// panel's supply (digital on with its override), its backlight actions the
// sequencer's target, and the state register's read-back reads on once the
// panel's power-up delays have passed (off at once when the target goes
// off); a panel the video BIOS left lit reads as on from power-on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_panel_cntl.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_panel_cntl.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/gpu.h"
#include "tests/support/test_machine.h"

namespace panel_sequencer_test {
namespace {

namespace dce = orv::regs::dce11_panel_cntl;
namespace dcn = orv::regs::dcn301_panel_cntl;

struct Row {
  const char* name;
  uint16_t device;
  bool attach;   // the board has no panel: the test attaches one
  uint32_t cntl, state;
  uint32_t digon, digon_ovrd, target, state_on;
  size_t action_at;   // the transmitter table's action byte (classic 3, firmware layout 1)
};

const Row kRows[] = {
    {"Zozedez (DCE 11)", 0x9870, false, dce::mmLVTMA_PWRSEQ_CNTL, dce::mmLVTMA_PWRSEQ_STATE, dce::LVTMA_DIGON.mask,
     dce::LVTMA_DIGON_OVRD.mask, dce::LVTMA_PWRSEQ_TARGET_STATE.mask, dce::LVTMA_PWRSEQ_TARGET_STATE_R.mask, 3},
    {"Daded (DCN 1.0)", 0x15DD, false, dce::mmLVTMA_PWRSEQ_CNTL, dce::mmLVTMA_PWRSEQ_STATE, dce::LVTMA_DIGON.mask,
     dce::LVTMA_DIGON_OVRD.mask, dce::LVTMA_PWRSEQ_TARGET_STATE.mask, dce::LVTMA_PWRSEQ_TARGET_STATE_R.mask, 1},
    {"Verozud (DCN 3.01)", 0x163F, true, dcn::mmPWRSEQ_CNTL, dcn::mmPWRSEQ_STATE, dcn::PANEL_DIGON.mask,
     dcn::PANEL_DIGON_OVRD.mask, dcn::PANEL_BLON.mask, dcn::PANEL_PWRSEQ_TARGET_STATE_R.mask, 1},
};

struct Rig {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  Rig(const Row& r, bool lit) {
    sim::GpuConfig g;
    g.device_id = r.device;
    g.panel_lit_by_bios = lit;
    gpu = std::make_shared<sim::Gpu>(g);
    if (r.attach) gpu->attach_edp_panel(0, 0);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
  }
  uint32_t rd(uint32_t dword) { return uint32_t(gpu->mmio()->mmio_read(4 * dword, 4)); }
  void action(const Row& r, uint8_t a) {
    std::vector<uint8_t> ps(16, 0);
    ps[r.action_at] = a;
    ASSERT_TRUE(gpu->bios_display()->run(76, ps, {}, nullptr));
  }
};

TEST(PanelSequencer, the_state_follows_the_commands_with_the_panels_power_up_delay) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    Rig rig(r, false);
    const uint32_t supply = r.digon | r.digon_ovrd;
    EXPECT_EQ(rig.rd(r.cntl) & (supply | r.target), 0u);
    EXPECT_EQ(rig.rd(r.state) & r.state_on, 0u);
    // Power on: the supply at once, the sequencer not yet.
    rig.action(r, 12);
    EXPECT_EQ(rig.rd(r.cntl) & supply, supply);
    EXPECT_TRUE(rig.gpu->bios_display()->panel_power);
    EXPECT_EQ(rig.rd(r.state) & r.state_on, 0u);
    // Backlight on: the target at once, the state after the power-up delay.
    rig.action(r, 3);
    EXPECT_EQ(rig.rd(r.cntl) & r.target, r.target);
    rig.machine->run_for_ms(5);
    EXPECT_EQ(rig.rd(r.state) & r.state_on, 0u) << "before the power-up delay";
    rig.machine->run_for_ms(6);
    EXPECT_EQ(rig.rd(r.state) & r.state_on, r.state_on) << "after it";
    // Backlight off: the sequencer leaves its on state at once.
    rig.action(r, 2);
    EXPECT_EQ(rig.rd(r.cntl) & r.target, 0u);
    EXPECT_EQ(rig.rd(r.state) & r.state_on, 0u);
    // Power off takes the supply and any target with it.
    rig.action(r, 3);
    rig.action(r, 13);
    EXPECT_EQ(rig.rd(r.cntl) & (supply | r.target), 0u);
    EXPECT_FALSE(rig.gpu->bios_display()->panel_power);
    EXPECT_EQ(rig.gpu->bios_display()->sequencer_targets, (std::vector<bool>{true, false, true, false}));
  }
}

TEST(PanelSequencer, a_panel_the_video_bios_left_lit_reads_as_on) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    Rig rig(r, true);
    EXPECT_TRUE(rig.gpu->bios_display()->panel_power);
    EXPECT_EQ(rig.rd(r.state) & r.state_on, r.state_on);
    EXPECT_EQ(rig.rd(r.cntl) & r.target, r.target);
  }
}

}  // namespace
}  // namespace panel_sequencer_test
