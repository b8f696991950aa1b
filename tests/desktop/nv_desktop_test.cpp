// The NV boards' desktops as a user meets them: each board started as the
// OS starts the driver with the fixture monitor on one of its connectors,
// the kernel's desktop handed over, the monitor showing exactly the kernel's
// framebuffer, and "DISPLAY" code 2 setting another mode whose picture
// follows, with no register wait timing out on the way.
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "tests/desktop/legacy_picture.h"

namespace nv_desktop_test {
namespace {

struct Row {
  const char* name;
  uint16_t device;
  const char* connector;
};

std::string row_name(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

class NvDesktop : public legacy_picture::LegacyDesktopOf<Row> {
 protected:
  void boot_row(const Row& r, const char* cmdline = nullptr) {
    legacy_picture::BoardSpec b{r.device, false};
    b.dcn = true;
    b.monitor = r.connector;
    LegacyDesktopOf<Row>::boot(b, cmdline);
  }

  // "DISPLAY" code 2: w x h at 32 bits; the service's answer.
  int32_t set_mode(uint32_t w, uint32_t h) {
    int32_t r = 0;
    machine->run_program([&] {
      const uint32_t in[4] = {w, h, 32, 0};
      r = machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
    });
    machine->run_for_ms(100);
    return r;
  }

  size_t count(const std::string& part) const { return lines_with(part).size(); }

  // The monitor shows exactly the kernel's w x h framebuffer.
  void expect_shows_kernel(uint32_t w, uint32_t h) {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_EQ(kw, w);
    ASSERT_EQ(kh, h);
    uint32_t pw = 0, ph = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&pw, &ph, &shown));
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    EXPECT_EQ(differing(shown, kernel), 0u);
  }
};

using NvBoards = NvDesktop;

TEST_P(NvBoards, desktop_is_lit_pixel_exact_and_follows_a_mode_set_without_a_register_wait_timing_out) {
  const Row r = GetParam();
  boot_row(r);
  ASSERT_EQ(monitor, r.connector);
  EXPECT_EQ(count(std::string("[drm] orv: desktop 1920x1080@60 on ") + r.connector), 1u) << machine->board();
  expect_shows_kernel(1920, 1080);
  ASSERT_EQ(set_mode(1024, 768), 0) << machine->board();
  expect_shows_kernel(1024, 768);
  ASSERT_EQ(set_mode(1920, 1080), 0) << machine->board();
  expect_shows_kernel(1920, 1080);
  EXPECT_EQ(count("REG_WAIT timeout"), 0u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}

const Row kRows[] = {
    {"ziza10_hdmi", 0x7310, "HDMI-A-1"},
};
INSTANTIATE_TEST_SUITE_P(Rows, NvBoards, ::testing::ValuesIn(kRows), row_name);

}  // namespace
}  // namespace nv_desktop_test
