// The SI desktop: the Vezizu board (discrete, DCE 6.0) started as the OS
// starts the driver, with the fixture monitor on its first digital
// connector.  The desktop goes through the legacy display path and is
// handed to the kernel; the PNG of what the monitor shows equals the
// framebuffer the kernel draws into, at 1024x768 and at the monitor's
// preferred mode.  Graphics, DMA, video decode and power management stay
// stand-ins and say so; nothing else logs an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/dce_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"

namespace si_picture_test {
namespace {

struct Case {
  const char* name;
  const char* cmdline;
  uint32_t width, height;
};

class SiDesktop : public ::testing::TestWithParam<Case> {
 protected:
  void boot(const char* cmdline) {
    sim::GpuConfig g;
    g.device_id = 0x6798;
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    monitor = sim::plug_monitor(*gpu, "");
    sim::MachineConfig c;
    c.pci.push_back(gpu->si_cik()->make_bridge());
    c.pci.push_back(gpu);
    machine = std::make_unique<sim::Machine>(c);
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
    (void)machine->boot(cmdline, 1);
    machine->run_for_ms(200);
  }
  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  bool png(uint32_t* w, uint32_t* h, std::vector<uint32_t>* pixels) {
    const std::string path = ::testing::TempDir() + "si_" + std::to_string(getpid()) + ".png";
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

TEST_P(SiDesktop, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot(c.cmdline);
  ASSERT_EQ(monitor, "HDMI-A-1");
  const std::string handed = "[drm] orv: desktop " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             "@60 on HDMI-A-1, pitch " + std::to_string(c.width * 4);
  EXPECT_EQ(lines_with(handed).size(), 1u) << machine->board();
  EXPECT_TRUE(lines_with("disabled ip block: 5 <si_dpm>").empty());
  for (const char* block : {"gfx_v6_0", "si_dma", "uvd_v3_1"}) {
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
  EXPECT_EQ(kernel[size_t(kh / 2) * kw + kw / 3] & 0xFFFFFF, sim::desktop_pixel(kw / 3, kh / 2, kw, kh));

  uint32_t w = 0, h = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(png(&w, &h, &shown));
  ASSERT_EQ(w, kw);
  ASSERT_EQ(h, kh);
  EXPECT_EQ(differing(shown, kernel), 0u);

  // The DCE 6 line-buffer height register holds the desktop's height.
  namespace d = orv::regs::dce6;
  EXPECT_EQ(gpu->regs().peek(4 * d::mmLB_DESKTOP_HEIGHT), c.height);
  // The surface one page further on: the monitor shows other pixels.
  const uint32_t at = 4 * d::mmGRPH_PRIMARY_SURFACE_ADDRESS;
  gpu->regs().poke(at, gpu->regs().peek(at) + 4096);
  ASSERT_TRUE(png(&w, &h, &shown));
  EXPECT_GT(differing(shown, kernel), 0u);
}

// The cursor registers reach the picture: an opaque 64x64 cursor changes
// exactly its rectangle, also when it hangs off the left edge.
TEST_F(SiDesktop, cursor_shown_changes_exactly_its_rectangle) {
  boot("-m1024x768@60");
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(kw, 1024u);
  namespace d = orv::regs::dce6;
  const uint64_t image = 0xF400000000ull + (256ull << 20);
  const uint32_t colour = 0x00FF00FF;
  std::vector<uint32_t> argb(64 * 64, 0xFF000000u | colour);
  ASSERT_TRUE(gpu->gpu_write(image, argb.data(), argb.size() * 4));
  auto& r = gpu->regs();
  r.poke(4 * d::mmCUR_SURFACE_ADDRESS_HIGH, uint32_t(image >> 32));
  r.poke(4 * d::mmCUR_SURFACE_ADDRESS, uint32_t(image));
  r.poke(4 * d::mmCUR_SIZE, 63u << 16 | 63u);
  struct Place {
    uint32_t pos, hot;
    int x0, y0;   // the rectangle's top-left on the screen
  };
  for (const Place& p : {Place{100u << 16 | 50u, 0, 100, 50}, Place{0u << 16 | 700u, 10u << 16, -10, 700}}) {
    r.poke(4 * d::mmCUR_POSITION, p.pos);
    r.poke(4 * d::mmCUR_HOT_SPOT, p.hot);
    r.poke(4 * d::mmCUR_CONTROL, 0x04000201);
    std::vector<uint32_t> expected = kernel;
    for (int y = p.y0; y < p.y0 + 64; ++y)
      for (int x = p.x0; x < p.x0 + 64; ++x)
        if (x >= 0 && y >= 0 && x < int(kw) && y < int(kh)) expected[size_t(y) * kw + size_t(x)] = colour;
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_EQ(differing(shown, expected), 0u) << p.x0 << "," << p.y0;
    EXPECT_GT(differing(shown, kernel), 0u);
    // Hidden again: the kernel's picture.
    r.poke(4 * d::mmCUR_CONTROL, 0x04000200);
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_EQ(differing(shown, kernel), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SiDesktop,
                         ::testing::Values(Case{"xr24_1024x768", "-m1024x768@60", 1024, 768},
                                           Case{"preferred_1920x1080", nullptr, 1920, 1080}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace si_picture_test
