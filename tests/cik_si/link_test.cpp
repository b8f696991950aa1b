// The PCIe link-speed raise on the simulated link: the GPU's and the root
// port's configuration space are dumped after the raise and decoded by a
// decoder of the PCI Express capability written from its public layout
// (capability id 0x10; device status at +0x0A, link capabilities +0x0C,
// link control +0x10, link status +0x12, link control 2 +0x30).
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "tests/cik_si/cik_si_fixture.h"

using cst::Rig;
using cst::RigConfig;

namespace link_test {

// What the decoder reads out of 256 bytes of configuration space.
struct PcieView {
  bool present = false;
  unsigned max_speed = 0, max_width = 0;      // link capabilities
  bool clock_pm = false;
  bool hawd = false;                          // link control bit 9
  unsigned speed = 0, width = 0;              // link status
  unsigned target_speed = 0;                  // link control 2 bits 0-3
  unsigned eq_bits = 0;                       // link control 2 bits 4 and 7-9
  bool transactions_pending = false;          // device status bit 5
};

PcieView decode(const uint8_t* cfg) {
  auto r16 = [&](unsigned at) { return unsigned(cfg[at] | cfg[at + 1] << 8); };
  auto r32 = [&](unsigned at) { return r16(at) | r16(at + 2) << 16; };
  PcieView v;
  if (!(r16(0x06) & 0x10)) return v;   // no capability list
  unsigned at = cfg[0x34] & 0xFC;
  for (int n = 0; at && n < 48; ++n, at = cfg[at + 1] & 0xFC) {
    if (cfg[at] != 0x10) continue;
    v.present = true;
    const unsigned lnkcap = r32(at + 0x0C);
    v.max_speed = lnkcap & 0xF;
    v.max_width = (lnkcap >> 4) & 0x3F;
    v.clock_pm = (lnkcap >> 18) & 1;
    v.transactions_pending = (r16(at + 0x0A) >> 5) & 1;
    v.hawd = (r16(at + 0x10) >> 9) & 1;
    v.speed = r16(at + 0x12) & 0xF;
    v.width = (r16(at + 0x12) >> 4) & 0x3F;
    v.target_speed = r16(at + 0x30) & 0xF;
    v.eq_bits = r16(at + 0x30) & 0x390;
    return v;
  }
  return v;
}

PcieView view(sim::PciFunction& f) {
  uint8_t cfg[256];
  for (unsigned i = 0; i < 256; ++i) cfg[i] = f.raw8(i);
  return decode(cfg);
}

std::vector<uint8_t> dump(sim::PciFunction& f) {
  std::vector<uint8_t> out(256);
  for (unsigned i = 0; i < 256; ++i) out[i] = f.raw8(i);
  return out;
}

struct RaiseCase {
  const char* name;
  uint16_t device;
  int trained_gen;
  uint32_t gen_mask;          // the link-speed support mask the device core found
  bool pending = false;       // transactions pending in the GPU's device status
  bool never = false;         // the speed change never completes
  // What the board shows afterwards.
  const char* line;           // the info line, or null
  int gen_after;
  unsigned target;            // GPU link control 2 target (0: untouched)
  uint32_t equalizations;
  bool hawd;                  // width kept during retraining
};

const RaiseCase kRaise[] = {
    {"gen1_to_gen2", cst::kZuvadiv, 1, 0x30007, false, false,
     "[drm] enabling PCIE gen 2 link speeds, disable with zeduve.pcie_gen2=0", 2, 2, 0, false},
    {"gen1_to_gen3_with_equalization", cst::kZuvadiv, 1, 0x70007, false, false,
     "[drm] enabling PCIE gen 3 link speeds, disable with zeduve.pcie_gen2=0", 3, 3, 10, true},
    {"gen1_to_gen3_pending_skips_equalization", cst::kZuvadiv, 1, 0x70007, true, false,
     "[drm] enabling PCIE gen 3 link speeds, disable with zeduve.pcie_gen2=0", 3, 3, 0, true},
    {"gen2_already_enabled", cst::kZuvadiv, 2, 0x30007, false, false, "[drm] PCIE gen 2 link speeds already enabled",
     2, 0, 0, false},
    {"change_that_never_completes", cst::kZuvadiv, 1, 0x30007, false, true,
     "[drm] enabling PCIE gen 2 link speeds, disable with zeduve.pcie_gen2=0", 1, 2, 0, false},
    {"si_gen1_to_gen3_through_the_port_space", cst::kVezizu, 1, 0x70007, false, false,
     "[drm] enabling PCIE gen 3 link speeds, disable with zeduve.pcie_gen2=0", 3, 3, 10, true},
};

class Raise : public ::testing::TestWithParam<RaiseCase> {};

}  // namespace link_test

using namespace link_test;

TEST_P(Raise, leaves_both_ends_as_the_steps_say) {
  const RaiseCase& c = GetParam();
  sim::SiCikSoc::Link l;
  l.trained_gen = c.trained_gen;
  l.never_completes = c.never;
  Rig rig({.device = c.device, .link = l});
  const bool si = c.device == cst::kVezizu;
  uint64_t t0 = 0, t1 = 0;
  size_t lines_before = 0;
  rig.run([&] {
    lines_before = rig.equal(c.line);   // device init's own pass over the link
    orv::zeduve_device* adev = Rig::adev();
    ASSERT_NE(adev, nullptr);
    rig.soc().set_transactions_pending(c.pending);
    adev->pm.pcie_gen_mask = c.gen_mask;
    t0 = rig.machine->now_ns();
    ASSERT_EQ((si ? orv::si_common_ip_block : orv::cik_common_ip_block).funcs->hw_init(adev), 0);
    t1 = rig.machine->now_ns();
  });
  EXPECT_EQ(rig.equal(c.line), lines_before + 1) << c.line;
  const PcieView gpu = view(*rig.gpu), bridge = view(*rig.soc().bridge());
  ASSERT_TRUE(gpu.present && bridge.present);
  EXPECT_EQ(gpu.speed, unsigned(c.gen_after));
  EXPECT_EQ(bridge.speed, unsigned(c.gen_after));
  EXPECT_EQ(gpu.width, 16u);
  EXPECT_EQ(gpu.target_speed, c.target);
  EXPECT_EQ(gpu.hawd, c.hawd);
  EXPECT_EQ(bridge.hawd, c.hawd);
  EXPECT_EQ(rig.soc().equalizations(), c.equalizations);
  // Equalization passes take 100 ms each; a change that never ends is
  // waited for up to the device's time-out, then left.
  EXPECT_GE(t1 - t0, uint64_t(c.equalizations) * 100'000'000u);
  if (c.never) EXPECT_GE(t1 - t0, 100'000'000u);
  EXPECT_EQ(rig.soc().speed_changes(), c.target ? 1u : 0u);
  if (c.target) {
    sim::IndirectSpace& space = si ? rig.soc().port() : rig.gpu->pcie();
    const uint32_t speed = space.peek(si ? orv::regs::port_LC_SPEED_CNTL : orv::regs::pcie_LC_SPEED_CNTL);
    EXPECT_EQ(speed & 0x160u, 0x120u);   // software change forced on, hardware change off
  }
}

INSTANTIATE_TEST_SUITE_P(links, Raise, ::testing::ValuesIn(kRaise),
                         [](const ::testing::TestParamInfo<RaiseCase>& i) { return std::string(i.param.name); });

namespace link_test {
struct QuietCase {
  const char* name;
  uint16_t device;
  bool bridge;
  int pcie_gen2;
  uint32_t gen_mask;
  const char* line;   // the only line, or null
};
const QuietCase kQuiet[] = {
    {"already_gen3", cst::kZuvadiv, true, -1, 0x70007, "[drm] PCIE gen 3 link speeds already enabled"},
    {"setting_0", cst::kZuvadiv, true, 0, 0x70007, nullptr},
    {"apu", cst::kRazozo, false, -1, 0x70007, nullptr},
    {"root_bus", cst::kZuvadiv, false, -1, 0x70007, nullptr},
    {"no_gen2_or_gen3_support", cst::kZuvadiv, true, -1, 0x10007, nullptr},
};
class Quiet : public ::testing::TestWithParam<QuietCase> {};
}  // namespace link_test

// Nothing of either link end is touched: the configuration spaces and the
// link registers stay as they were.
TEST_P(Quiet, touches_no_link_register) {
  const QuietCase& c = GetParam();
  sim::SiCikSoc::Link l;
  l.trained_gen = c.line ? 3 : 1;
  Rig rig({.device = c.device, .bridge = c.bridge, .link = l});
  std::vector<uint8_t> gpu_before, bridge_before;
  uint64_t pcie_writes = 0;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    ASSERT_NE(adev, nullptr);
    adev->pm.pcie_gen_mask = c.gen_mask;
    const int saved = orv::zeduve_pcie_gen2;
    orv::zeduve_pcie_gen2 = c.pcie_gen2;
    gpu_before = dump(*rig.gpu);
    if (c.bridge) bridge_before = dump(*rig.soc().bridge());
    pcie_writes = rig.gpu->pcie().writes();
    orv::cik_pcie_gen3_enable(adev, orv::cik_link_regs);
    orv::zeduve_pcie_gen2 = saved;
  });
  EXPECT_EQ(dump(*rig.gpu), gpu_before);
  if (c.bridge) EXPECT_EQ(dump(*rig.soc().bridge()), bridge_before);
  EXPECT_EQ(rig.gpu->pcie().writes(), pcie_writes);
  EXPECT_EQ(rig.soc().speed_changes(), 0u);
  EXPECT_EQ(rig.count("PCIE gen"), c.line ? 2u : 0u);   // device init's own raise and this one
  if (c.line) EXPECT_EQ(rig.equal(c.line), 2u);
}

INSTANTIATE_TEST_SUITE_P(links, Quiet, ::testing::ValuesIn(kQuiet),
                         [](const ::testing::TestParamInfo<QuietCase>& i) { return std::string(i.param.name); });

// With the GPU's link narrower than it trained to detect and renegotiation
// supported, the width control asks for the detected width first.
TEST(LinkWidth, a_narrow_link_renegotiates_the_detected_width) {
  sim::SiCikSoc::Link l;
  l.trained_gen = 1;
  l.operating_width = 4;   // x8 of x16
  Rig rig({.link = l});
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    rig.gpu->pcie().poke(orv::regs::pcie_LC_LINK_WIDTH_CNTL, 0x00002203);   // renegotiation supported
    adev->pm.pcie_gen_mask = 0x70007;
    rig.soc().set_transactions_pending(true);
    orv::cik_pcie_gen3_enable(adev, orv::cik_link_regs);
  });
  EXPECT_EQ(rig.gpu->pcie().peek(orv::regs::pcie_LC_LINK_WIDTH_CNTL), 0x00001706u);
}

// Device init raises the link itself when the board's link came up slow.
TEST(LinkBoot, device_init_raises_a_gen1_link_to_gen3) {
  sim::SiCikSoc::Link l;
  l.trained_gen = 1;
  const uint32_t saved = orv::zeduve_pcie_gen_cap;
  orv::zeduve_pcie_gen_cap = 0x70007;
  Rig rig({.link = l});
  rig.run();
  orv::zeduve_pcie_gen_cap = saved;
  EXPECT_EQ(rig.equal("[drm] enabling PCIE gen 3 link speeds, disable with zeduve.pcie_gen2=0"), 1u)
      << rig.machine->board();
  EXPECT_EQ(view(*rig.gpu).speed, 3u);
  EXPECT_EQ(rig.soc().current_gen(), 3);
}
