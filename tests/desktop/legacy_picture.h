// A board whose desktop goes through a legacy display block, started as the
// OS starts the driver with the fixture monitor plugged in, and the checks
// the desktop picture tests share: the hand-over line, the stand-in blocks
// each saying so once with no other error line, the PNG of what the monitor
// shows equal to the kernel's framebuffer, and a surface address one page
// off changing the picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/dmub_firmware.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace legacy_picture {

struct Case {
  const char* name;
  const char* cmdline;
  uint32_t width, height;
};

// The two desktops every picture test looks at.
inline const Case kModes[] = {{"xr24_1024x768", "-m1024x768@60", 1024, 768}, {"preferred_1920x1080", nullptr, 1920, 1080}};

inline std::string case_name(const ::testing::TestParamInfo<Case>& i) { return i.param.name; }

struct BoardSpec {
  uint16_t device;
  bool bridge;                 // a discrete SI/CIK part behind its PCIe bridge
  const char* monitor = "";    // the connector the monitor is plugged into ("": the first digital one)
  bool refuse_display_core = false;
  bool dcn = false;            // the picture comes from the DCN scanout, not the DCE one
  bool soc15 = false;          // a SOC15 board: its device init loads the NV boards' kinds of files too
  bool panel_fitted = true;    // false: the board's built-in panel is left out (the monitor is its only screen)
  std::function<void(sim::Gpu&)> before_boot;   // changes the board once the monitor is plugged in
  uint8_t revision = 0;        // the PCI revision of the board's GPU
};

// Parameterised by the test's row type (a desktop mode by default).
template <class Param = Case>
class LegacyDesktopOf : public ::testing::TestWithParam<Param> {
 protected:
  void boot(const BoardSpec& b, const char* cmdline) {
    sim::GpuConfig g;
    g.device_id = b.device;
    g.revision = b.revision;
    g.panel_fitted = b.panel_fitted;
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    dcn_ = b.dcn;
    monitor = sim::plug_monitor(*gpu, b.monitor);
    if (b.before_boot) b.before_boot(*gpu);
    sim::MachineConfig c;
    if (b.bridge) c.pci.push_back(gpu->si_cik()->make_bridge());
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (const char* chip : {"zeda10", "zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu",
                             "ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"})
      machine->write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
    const uint32_t chip = gpu->profile().chip;
    for (const auto& f : sim::fixtures::mc_chip_files(chip)) machine->write_file(f.first, f.second);
    // A DCN board is an NV chip, whose device init also loads the security
    // processor's, SMU, copy engines' and graphics files.
    if (b.dcn || b.soc15) {
      for (const auto& f : sim::fixtures::psp_chip_files(chip)) machine->write_file(f.first, f.second);
      for (const auto& f : sim::fixtures::smc_chip_files(chip)) machine->write_file(f.first, f.second);
      for (const auto& f : sim::fixtures::sdma_chip_files(chip)) machine->write_file(f.first, f.second);
      for (const auto& f : sim::fixtures::gfx10_chip_files(chip, b.device)) machine->write_file(f.first, f.second);
      for (const auto& f : sim::fixtures::dmub_chip_files(chip)) machine->write_file(f.first, f.second);
    }
    if (b.refuse_display_core) orv::zeduve_dc = 0;   // the legacy block runs
    (void)machine->boot(cmdline, 1);
    machine->run_for_ms(200);
  }
  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  // The pixels of the PNG of what the monitor shows now.
  bool png(uint32_t* w, uint32_t* h, std::vector<uint32_t>* pixels) {
    const std::string path = ::testing::TempDir() + "desktop_" + std::to_string(getpid()) + ".png";
    const sim::ScanoutPicture pic = dcn_           ? gpu->dcn20_scanout()->first_active()
                                    : gpu->dce12() ? gpu->dce12()->first_active()
                                                   : gpu->dce_scanout()->first_active();
    EXPECT_TRUE(pic.lit()) << pic.dark;
    const bool ok = sim::write_png(pic, path) && sim::read_png(path, w, h, pixels);
    std::remove(path.c_str());
    return ok;
  }
  static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    const uint32_t *pa = a.data(), *pb = b.data();
    for (size_t i = 0, common = a.size() < b.size() ? a.size() : b.size(); i < common; ++i)
      n += (pa[i] & 0xFFFFFF) != (pb[i] & 0xFFFFFF);
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  }
  // The kernel's mouse cursor as the hardware cursor, on a 1024 x 768
  // desktop: an 8 x 8 opaque block with hot spot (2, 3) is drawn over the
  // desktop where the mouse is and follows it, at each corner of the screen.
  void expect_cursor_follows_the_mouse() {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_EQ(kw, 1024u);
    ASSERT_EQ(kh, 768u);
    constexpr uint32_t kColour = 0xFF20C040u;
    std::vector<uint32_t> image(32 * 32, 0);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) image[y * 32 + x] = kColour;
    orv::os::cursor_object* cursor = nullptr;
    machine->run_kernel([&] {
      cursor = machine->create_cursor(image.data(), 2, 3);
      (void)machine->select_cursor(cursor);
    });
    ASSERT_NE(cursor, nullptr);
    for (const auto& at : {std::pair<int, int>{200, 100}, {640, 480}, {1, 2}, {1023, 767}}) {
      machine->run_kernel([&] { machine->move_mouse(at.first, at.second); });
      machine->run_for_ms(50);
      std::vector<uint32_t> expected = kernel;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const int sx = at.first - 2 + x, sy = at.second - 3 + y;
          if (sx >= 0 && sy >= 0 && sx < int(kw) && sy < int(kh)) expected[size_t(sy) * kw + size_t(sx)] = kColour;
        }
      uint32_t w = 0, h = 0;
      std::vector<uint32_t> shown;
      ASSERT_TRUE(png(&w, &h, &shown));
      EXPECT_EQ(differing(shown, expected), 0u) << at.first << "," << at.second;
    }
  }

  // The desktop of `c` handed over on HDMI-A-1; each stand-in says so once
  // and nothing else is an error.
  void expect_handover(const Case& c, std::initializer_list<const char*> standins) {
    ASSERT_EQ(monitor, "HDMI-A-1");
    const std::string handed = "[drm] orv: desktop " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                               "@60 on HDMI-A-1, pitch " + std::to_string(c.width * 4);
    EXPECT_EQ(lines_with(handed).size(), 1u) << machine->board();
    for (const char* block : standins) {
      size_t n = 0;
      for (const std::string& l : lines_with("disabled ip block: "))
        n += l.find(std::string("<") + block + ">") != l.npos;
      EXPECT_EQ(n, 1u) << block;
    }
    for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  }

  // The kernel drew its desktop at the size of `c`, and the monitor shows
  // exactly those pixels; the kernel's pixels go to *kernel.
  void expect_picture_is_the_kernel_framebuffer(const Case& c, std::vector<uint32_t>* kernel) {
    uint32_t kw = 0, kh = 0;
    *kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_EQ(kw, c.width);
    ASSERT_EQ(kh, c.height);
    EXPECT_EQ((*kernel)[size_t(kh / 2) * kw + kw / 3] & 0xFFFFFF, sim::desktop_pixel(kw / 3, kh / 2, kw, kh));
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    ASSERT_EQ(w, kw);
    ASSERT_EQ(h, kh);
    EXPECT_EQ(differing(shown, *kernel), 0u);
  }

  // The surface register (dword) moved one page further on: the monitor
  // shows other pixels.
  void expect_offset_surface_differs(uint32_t surface_reg, const std::vector<uint32_t>& kernel) {
    const uint32_t at = 4 * surface_reg;
    gpu->regs().poke(at, gpu->regs().peek(at) + 4096);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_GT(differing(shown, kernel), 0u);
  }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  std::string monitor;
  bool dcn_ = false;
};
class LegacyDesktop : public LegacyDesktopOf<Case> {};

}  // namespace legacy_picture
