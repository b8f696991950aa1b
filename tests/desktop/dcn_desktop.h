// The desktop checks of the DCN boards (the NV boards and the SOC15 APU
// boards) as a user meets them: each board started as the OS starts the
// driver with the fixture monitor on one of its connectors, the kernel's
// desktop handed over, the monitor showing exactly the kernel's framebuffer
// (a DisplayPort link trained on the receiver), "DISPLAY" code 1 listing
// the monitor's modes and code 2 setting each with the picture following,
// with no register wait timing out on the way; and the hardware cursor
// drawn where the mouse is.
#pragma once

#include <array>
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/scaled_picture.h"
#include "tests/desktop/legacy_picture.h"

namespace dcn_desktop {

struct Row {
  const char* name;
  uint16_t device;
  const char* connector;
};

inline std::string row_name(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

// The booted board's device record (on the kernel thread).
inline orv::zeduve_device* booted_adev() {
  orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
  while (pdev && !orv::pci_get_drvdata(pdev)) pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, pdev);
  void* d = pdev ? orv::pci_get_drvdata(pdev) : nullptr;
  return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
}

class DcnDesktop : public legacy_picture::LegacyDesktopOf<Row> {
 protected:
  void boot_row(const Row& r, const char* cmdline = nullptr, uint8_t revision = 0) {
    legacy_picture::BoardSpec b{r.device, false};
    b.dcn = true;
    b.monitor = r.connector;
    b.revision = revision;
    // A monitor row on a board with a built-in panel boots the board
    // without it: the desktop goes to a connected panel first.
    b.panel_fitted = std::string(r.connector).rfind("eDP-", 0) == 0;
    LegacyDesktopOf<Row>::boot(b, cmdline);
  }

  // "DISPLAY" code 2: w x h at 32 bits (refresh hz, 0: any); the
  // service's answer.
  int32_t set_mode(uint32_t w, uint32_t h, uint32_t hz = 0) {
    int32_t r = 0;
    machine->run_program([&] {
      const uint32_t in[4] = {w, h, 32, hz};
      r = machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
    });
    machine->run_for_ms(100);
    return r;
  }

  // "DISPLAY" code 1: the mode records {width, height, bits, refresh}.
  std::vector<std::array<uint32_t, 4>> list_modes() {
    std::vector<std::array<uint32_t, 4>> out;
    machine->run_program([&] {
      constexpr uint32_t kMax = 32;
      auto* rec = static_cast<uint32_t*>(machine->user_alloc(kMax * 16));
      auto* n = static_cast<uint32_t*>(machine->user_alloc(4));
      *n = kMax;
      if (machine->call_service("DISPLAY", 1, rec, kMax * 16, n, 4) != 0) return;
      for (uint32_t i = 0; i < *n && i < kMax; ++i) out.push_back({rec[4 * i], rec[4 * i + 1], rec[4 * i + 2], rec[4 * i + 3]});
    });
    return out;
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

  // The monitor shows exactly the kernel's w x h framebuffer at its own
  // timing.  A mode the monitor lacks is set on its 1920 x 1080 timing,
  // scaled to the largest centred rectangle of the same aspect with black
  // around it (the pipes split such a plane, each half's viewport reaching
  // a few pixels into the other's for the filter's taps): each pixel inside
  // shows the framebuffer around the point it samples.
  void expect_shows_kernel(uint32_t w, uint32_t h) {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_EQ(kw, w);
    ASSERT_EQ(kh, h);
    uint32_t pw = 0, ph = 0;
    // One vector for every picture of the test: the PNG reader fills it
    // again in place, where a new one would be megabytes of fresh pages.
    std::vector<uint32_t>& shown = shown_;
    ASSERT_TRUE(png(&pw, &ph, &shown));
    if (pw == w && ph == h) {
      EXPECT_EQ(differing(shown, kernel), 0u);
      return;
    }
    ASSERT_EQ(pw, 1920u);
    ASSERT_EQ(ph, 1080u);
    sim::ScanoutPicture picture;
    picture.width = pw;
    picture.height = ph;
    picture.pixels.swap(shown);
    std::string first;
    const size_t wrong = sim::fixtures::scaled_mismatches(
        picture, kernel, w, h, sim::fixtures::scaled_rect(w, h, pw, ph, sim::fixtures::PanelScaling::Aspect),
        sim::fixtures::kScaledTolerance, &first);
    picture.pixels.swap(shown);
    EXPECT_EQ(wrong, 0u) << first;
  }

  // The desktop is lit and pixel-exact on the row's connector (a DP link
  // trained), and every listed mode sets with the picture following,
  // without a register wait timing out or an error line.
  void check_desktop_and_modes(const Row& r) {
  boot_row(r);
  ASSERT_EQ(monitor, r.connector);
  EXPECT_EQ(count(std::string("[drm] orv: desktop 1920x1080@60 on ") + r.connector), 1u) << machine->board();
  expect_shows_kernel(1920, 1080);
  if (std::string(r.connector).rfind("DP-", 0) == 0) expect_trained_link();
  // Code 1 lists the monitor's modes, the preferred one first; code 2 sets
  // each and the monitor shows it.
  const std::vector<std::array<uint32_t, 4>> modes = list_modes();
  ASSERT_GE(modes.size(), 2u) << machine->board();
  EXPECT_EQ(modes[0], (std::array<uint32_t, 4>{1920, 1080, 32, 60}));
  bool has_1024 = false;
  for (const auto& m : modes) {
    SCOPED_TRACE(std::to_string(m[0]) + "x" + std::to_string(m[1]) + "@" + std::to_string(m[3]));
    has_1024 |= m[0] == 1024 && m[1] == 768;
    ASSERT_EQ(set_mode(m[0], m[1], m[3]), 0) << machine->board();
    expect_shows_kernel(m[0], m[1]);
  }
  EXPECT_TRUE(has_1024);
  ASSERT_EQ(set_mode(1920, 1080), 0) << machine->board();
  expect_shows_kernel(1920, 1080);
  EXPECT_EQ(count("REG_WAIT timeout"), 0u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  }

  // The kernel's mouse cursor as the hardware cursor: an 8 x 8 opaque block
  // with hot spot (2, 3) is drawn where the mouse is and follows it.
  void check_hardware_cursor(const Row& r) {
  boot_row(r, "-m1024x768@60");
  ASSERT_EQ(count("hardware cursor"), 1u) << machine->board();
  expect_cursor_follows_the_mouse();
  }

 private:
  std::vector<uint32_t> shown_;
};

}  // namespace dcn_desktop
