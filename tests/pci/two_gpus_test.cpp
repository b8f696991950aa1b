// Two GPUs in one machine, booted as the OS starts the driver: an APU
// (Daded, on bus 0) and a discrete board (Ziza 10, on bus 1), each with its
// firmware and a monitor.  The GPU whose aperture holds the boot framebuffer
// gets the desktop, on either of them, and the other one is skipped as not
// the boot display; with the boot framebuffer in RAM both are probed and
// both start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace two_gpus {

constexpr uint16_t kApu = 0x15DD, kDiscrete = 0x7310;

struct TwoGpus {
  std::shared_ptr<sim::Gpu> apu, discrete;
  std::unique_ptr<orvtest::Machine> machine;

  // `fb_on`: the index in the PCI list (0 the APU, 1 the discrete board)
  // whose aperture holds the boot framebuffer; -1: it lies in RAM.
  explicit TwoGpus(int fb_on) {
    sim::GpuConfig a;
    a.device_id = kApu;
    apu = std::make_shared<sim::Gpu>(a);
    apu->set_address(0, 1, 0);
    sim::GpuConfig d;
    d.device_id = kDiscrete;
    discrete = std::make_shared<sim::Gpu>(d);
    discrete->set_address(1, 0, 0);
    EXPECT_FALSE(sim::plug_monitor(*apu, "").empty());
    EXPECT_FALSE(sim::plug_monitor(*discrete, "").empty());
    sim::MachineConfig c;
    c.pci = {apu, discrete};
    c.boot_framebuffer_in_ram = fb_on < 0;
    c.boot_framebuffer_function = fb_on;
    machine = std::make_unique<orvtest::Machine>(c);
    sim::fixtures::install_board_files(*machine, *apu);
    sim::fixtures::install_board_files(*machine, *discrete);
    (void)machine->boot(nullptr, 1);
    machine->run_for_ms(300);
  }
  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  void expect_no_error_lines() const {
    for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
    EXPECT_TRUE(lines_with("probe of").empty()) << machine->board();
  }
};

// The desktop on either GPU: that one starts and shows the kernel's
// picture; the other is named as skipped and stays dark.
struct Case {
  const char* name;
  int fb_on;
  const char* skipped;   // the other GPU's PCI name
};
class BootDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(BootDisplay, the_boot_display_gets_the_desktop_and_the_other_is_skipped) {
  TwoGpus m(GetParam().fb_on);
  sim::Gpu& shown = GetParam().fb_on == 0 ? *m.apu : *m.discrete;
  sim::Gpu& other = GetParam().fb_on == 0 ? *m.discrete : *m.apu;
  EXPECT_TRUE(m.machine->has_service("DISPLAY")) << m.machine->board();
  EXPECT_EQ(m.lines_with("is not the boot display"),
            std::vector<std::string>{std::string("orvdrm: zeduve: ") + GetParam().skipped +
                                     " is not the boot display, skipped"})
      << m.machine->board();
  EXPECT_EQ(m.lines_with("[drm] Initialized zeduve").size(), 1u) << m.machine->board();
  EXPECT_EQ(m.lines_with("orv: desktop ").size(), 1u) << m.machine->board();
  m.expect_no_error_lines();
  EXPECT_TRUE(sim::fixtures::scanout_picture(shown).lit()) << sim::fixtures::scanout_picture(shown).dark;
  EXPECT_FALSE(sim::fixtures::scanout_picture(other).lit());
}

INSTANTIATE_TEST_SUITE_P(desktop_on, BootDisplay,
                         ::testing::Values(Case{"apu", 0, "0000:01:00.0"}, Case{"discrete", 1, "0000:00:01.0"}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(TwoGpusWithoutBootFramebuffer, both_are_probed_and_start) {
  TwoGpus m(-1);
  EXPECT_TRUE(m.machine->has_service("DISPLAY")) << m.machine->board();
  EXPECT_TRUE(m.lines_with("is not the boot display").empty()) << m.machine->board();
  EXPECT_EQ(m.lines_with("[drm] Initialized zeduve").size(), 2u) << m.machine->board();
  m.expect_no_error_lines();
}

// The messages of a GPU's SMU firmware named `name`, as name(argument).
std::vector<std::string> smu_messages(sim::Gpu& g, const std::string& name) {
  std::vector<std::string> out;
  if (!g.mp1()) return out;
  for (const auto& m : g.mp1()->trace())
    if (m.name == name) out.push_back(m.name + "(" + std::to_string(m.arg) + ")");
  return out;
}

// With one discrete GPU beside the APU there is no multi-GPU fan boost.
TEST(TwoGpusWithoutBootFramebuffer, one_discrete_gpu_gets_no_fan_boost) {
  TwoGpus m(-1);
  ASSERT_EQ(m.lines_with("[drm] Initialized zeduve").size(), 2u) << m.machine->board();
  EXPECT_EQ(smu_messages(*m.discrete, "SetMGpuFanBoostLimitRpm"), std::vector<std::string>{});
}

// Two discrete Ziza 10 boards: late init gives each the multi-GPU fan
// boost once, and each SMU firmware hears the limit; the 0x7312 board of
// revision 0 asks for 53640 RPM, the other for 0 (the firmware's own).
TEST(TwoDiscreteGpus, each_gets_the_multi_gpu_fan_boost_once) {
  sim::GpuConfig a;
  a.device_id = 0x7310;
  auto first = std::make_shared<sim::Gpu>(a);
  first->set_address(1, 0, 0);
  sim::GpuConfig b;
  b.device_id = 0x7312;
  auto second = std::make_shared<sim::Gpu>(b);
  second->set_address(2, 0, 0);
  EXPECT_FALSE(sim::plug_monitor(*first, "").empty());
  EXPECT_FALSE(sim::plug_monitor(*second, "").empty());
  sim::MachineConfig c;
  c.pci = {first, second};
  c.boot_framebuffer_in_ram = true;
  orvtest::Machine machine(c);
  sim::fixtures::install_board_files(machine, *first);
  sim::fixtures::install_board_files(machine, *second);
  (void)machine.boot(nullptr, 1);
  machine.run_for_ms(300);
  size_t started = 0;
  for (const std::string& l : machine.board_lines()) started += l.find("[drm] Initialized zeduve") != std::string::npos;
  ASSERT_EQ(started, 2u) << machine.board();
  EXPECT_EQ(smu_messages(*first, "SetMGpuFanBoostLimitRpm"), std::vector<std::string>{"SetMGpuFanBoostLimitRpm(0)"})
      << machine.board();
  EXPECT_EQ(smu_messages(*second, "SetMGpuFanBoostLimitRpm"), std::vector<std::string>{"SetMGpuFanBoostLimitRpm(53640)"})
      << machine.board();
  for (const std::string& l : machine.board_lines()) {
    EXPECT_EQ(l.find("enable mgpu fan boost failed"), std::string::npos) << l;
    if (l.find("*ERROR*") != std::string::npos) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  }
}

}  // namespace two_gpus
