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

  // A DisplayPort row: the board's receiver was trained (clock recovery
  // with pattern 1, then equalisation, the pattern switched off at the end)
  // and its lanes hold clock recovery, equalisation, symbol lock and
  // interlane alignment now.
  void expect_trained_link() {
    const sim::DpSink* rx = nullptr;
    for (size_t l = 0; l < 6 && !rx; ++l) {
      const sim::DpSink* s = gpu->dp_receiver(l);
      if (s && !s->trace.empty()) rx = s;
    }
    ASSERT_NE(rx, nullptr) << "no AUX traffic to a receiver";
    bool pattern1 = false, pattern_off_after = false;
    for (const sim::DpSink::Transaction& t : rx->trace) {
      if (t.request != sim::DpSink::kNativeWrite || t.address != 0x102 || t.data.empty()) continue;
      if ((t.data[0] & 0x3) == 1) pattern1 = true;
      if (pattern1 && (t.data[0] & 0xF) == 0) pattern_off_after = true;
    }
    EXPECT_TRUE(pattern1);
    EXPECT_TRUE(pattern_off_after);
    const uint32_t lanes = rx->dpcd[0x101] & 0x1F;
    ASSERT_GE(lanes, 1u);
    for (uint32_t l = 0; l < lanes; ++l) EXPECT_EQ(rx->dpcd[0x202 + l / 2] >> (4 * (l % 2)) & 0x7, 0x7) << "lane " << l;
    EXPECT_TRUE(rx->dpcd[0x204] & 1);
  }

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
  if (std::string(r.connector).rfind("DP-", 0) == 0) expect_trained_link();
  ASSERT_EQ(set_mode(1024, 768), 0) << machine->board();
  expect_shows_kernel(1024, 768);
  ASSERT_EQ(set_mode(1920, 1080), 0) << machine->board();
  expect_shows_kernel(1920, 1080);
  EXPECT_EQ(count("REG_WAIT timeout"), 0u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}

// The kernel's mouse cursor as the hardware cursor: an 8 x 8 opaque block
// with hot spot (2, 3) is drawn where the mouse is and follows it.
TEST_P(NvBoards, hardware_cursor_is_drawn_and_moves_with_the_mouse) {
  const Row r = GetParam();
  boot_row(r, "-m1024x768@60");
  ASSERT_EQ(count("hardware cursor"), 1u) << machine->board();
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(kw, 1024u);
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

const Row kRows[] = {
    {"ziza10_hdmi", 0x7310, "HDMI-A-1"},
    {"ziza10_dp", 0x7310, "DP-1"},
    {"ziza14_dp", 0x7340, "DP-1"},
    {"ziza14_hdmi", 0x7340, "HDMI-A-1"},
    {"ziza12_hdmi", 0x7360, "HDMI-A-1"},
    {"ziza12_dp1", 0x7360, "DP-1"},
    {"ziza12_dp2", 0x7360, "DP-2"},
};
INSTANTIATE_TEST_SUITE_P(Rows, NvBoards, ::testing::ValuesIn(kRows), row_name);

}  // namespace
}  // namespace nv_desktop_test
