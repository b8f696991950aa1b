// The DCE 11 desktop: the Zozedez board (an APU, DCE 11.0) started as the
// OS starts the driver, with the device core refusing the display core so
// that the legacy block drives it, and the fixture monitor on its HDMI
// connector.  The desktop goes through the legacy display
// path and is handed to the kernel; the PNG of what the monitor shows
// equals the framebuffer the kernel draws into, at 1024x768 and at the
// monitor's preferred mode.  A surface address one page off changes the
// picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/gpu/dce_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"

namespace dce11_picture_test {
namespace {

struct Case {
  const char* name;
  const char* cmdline;
  uint32_t width, height;
};

class Dce11Desktop : public ::testing::TestWithParam<Case> {
 protected:
  void boot(const char* cmdline, uint16_t device = 0x9870 /* Zozedez */) {
    sim::GpuConfig g;
    g.device_id = device;
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    monitor = sim::plug_monitor(*gpu, "HDMI-A-1");
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<sim::Machine>(c);
    for (const char* chip : {"zeda10", "zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu",
                             "ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"})
      machine->write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
    orv::zeduve_dc = 0;   // the display core refused: the legacy block runs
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
    const std::string path = ::testing::TempDir() + "dce11_" + std::to_string(getpid()) + ".png";
    const sim::ScanoutPicture pic = gpu->dce_scanout()->first_active();
    EXPECT_TRUE(pic.lit()) << pic.dark;
    const bool ok = sim::write_png(pic, path) && sim::read_png(path, w, h, pixels);
    std::remove(path.c_str());
    return ok;
  }
  static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<sim::Machine> machine;
  std::string monitor;
};

TEST_P(Dce11Desktop, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot(c.cmdline);
  ASSERT_EQ(monitor, "HDMI-A-1");
  const std::string handed = "[drm] orv: desktop " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             "@60 on HDMI-A-1, pitch " + std::to_string(c.width * 4);
  EXPECT_EQ(lines_with(handed).size(), 1u) << machine->board();
  // The stand-ins say so; nothing else is an error.
  for (const char* block : {"gfx_v8_0", "sdma_v3_0", "powerkit", "uvd_v6_0", "vce_v3_0"}) {
    size_t n = 0;
    for (const std::string& l : lines_with("disabled ip block: ")) n += l.find(std::string("<") + block + ">") != l.npos;
    EXPECT_EQ(n, 1u) << block;
  }
  for (const std::string& l : lines_with("*ERROR*"))
    EXPECT_NE(l.find("disabled ip block"), std::string::npos) << l;

  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(kw, c.width);
  ASSERT_EQ(kh, c.height);
  // The kernel drew its desktop picture.
  EXPECT_EQ(kernel[size_t(kh / 2) * kw + kw / 3] & 0xFFFFFF, sim::desktop_pixel(kw / 3, kh / 2, kw, kh));

  uint32_t w = 0, h = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(png(&w, &h, &shown));
  ASSERT_EQ(w, kw);
  ASSERT_EQ(h, kh);
  EXPECT_EQ(differing(shown, kernel), 0u);

  // The surface one page further on: the monitor shows other pixels.
  namespace d = orv::regs::dce10;
  const uint32_t at = 4 * d::mmGRPH_PRIMARY_SURFACE_ADDRESS;
  gpu->regs().poke(at, gpu->regs().peek(at) + 4096);
  ASSERT_TRUE(png(&w, &h, &shown));
  EXPECT_GT(differing(shown, kernel), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, Dce11Desktop,
                         ::testing::Values(Case{"xr24_1024x768", "-m1024x768@60", 1024, 768},
                                           Case{"preferred_1920x1080", nullptr, 1920, 1080}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });


// The pixel-clock programs of the 11.2 chips carry no dividers: Deduzuv 11
// programs its HDMI PHY PLL (id 20) with the mode's clock and lets the
// video BIOS find the dividers, where Zozedez's PPLL gets computed ones.
// (The model's video BIOS runs only the three PPLLs, so the Deduzuv
// monitor itself stays dark.)
using Dce11PixelClock = Dce11Desktop;

TEST_P(Dce11PixelClock, direct_on_deduzuv_computed_on_zozedez) {
  const bool deduzuv = GetParam().width == 1;
  boot("-m1024x768@60", deduzuv ? 0x67E0 : 0x9870);
  ASSERT_EQ(monitor, "HDMI-A-1");
  EXPECT_EQ(lines_with("[drm] orv: desktop 1024x768@60 on HDMI-A-1").size(), 1u) << machine->board();
  size_t programs = 0;
  for (const sim::BiosDisplay::Call& c : gpu->bios_display()->calls) {
    if (c.table != 12 || c.ps.size() < 12) continue;
    const uint32_t clock = uint32_t(c.ps[0]) | uint32_t(c.ps[1]) << 8 | uint32_t(c.ps[2]) << 16;
    if (clock != 6500) continue;   // 65 MHz in 10 kHz units
    ++programs;
    const uint32_t fb_div = uint32_t(c.ps[4]) | uint32_t(c.ps[5]) << 8;
    if (deduzuv) {
      EXPECT_EQ(c.ps[8], 20u);
      EXPECT_EQ(fb_div, 0u);
      EXPECT_EQ(c.ps[6] | c.ps[7], 0);
    } else {
      EXPECT_LT(c.ps[8], 3u);
      EXPECT_NE(fb_div, 0u);
    }
  }
  EXPECT_GE(programs, 1u);
}

INSTANTIATE_TEST_SUITE_P(Chips, Dce11PixelClock,
                         ::testing::Values(Case{"deduzuv11", nullptr, 1, 0}, Case{"zozedez", nullptr, 0, 0}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace dce11_picture_test
