// The OS pointer and desktop scaling on live boards: one board of each
// display engine and path, booted as orvsim boots it, with the kernel
// calling the hooks the driver left in its display record.
//
// The pointer: the kernel makes, selects, moves, reshapes and destroys its
// cursor; on the Display Core the monitor shows the desktop with the
// pointer's 64 x 64 buffer blended where the hooks put it (the image's
// non-clear pixels opaque, pre-multiplied alpha, so a clear pixel adds its
// colour), on the legacy path the kernel keeps its own cursor and the
// monitor shows the desktop untouched.
//
// Scaling: the kernel's desktop-scale hook at 125, 150 and 200 %, then back
// at 100 %: on the Display Core a framebuffer of the scaled size stretched
// over the whole mode; on the legacy path, which cannot stretch, a lower
// native mode of the monitor's where one of the mode's aspect lies near the
// scaled width, else -1 and the desktop unscaled (the fixture monitor has
// no lower mode to fall back to).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/os/orvaleos.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/scaled_picture.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace pointer_scale_test {
namespace {

using sim::fixtures::BootOptions;
using sim::fixtures::BootOutcome;
using sim::fixtures::BootPath;
using sim::fixtures::MatrixBoot;

constexpr const char* kPointerBoards[] = {
    "VEZIZU_6780_legacy_HDMI", "VEZIZU_6780_dc_HDMI", "ZUVADIV_6640_legacy_HDMI", "ZUVADIV_6640_dc_HDMI",
    "VIVUR_6920_legacy_HDMI",  "VIVUR_6920_dc_HDMI",  "ZOROV_694C_legacy_HDMI",   "ZOROV_694C_dc_HDMI",
    "ZEDA10_6860_dc_HDMI",     "DADED_15DD_dc_HDMI",  "ZIZA10_7310_dc_HDMI",      "VAZEZI_15E7_dc_HDMI",
    "ZIZA12_7360_dc_HDMI",     "VEROZUD_163F_dc_HDMI", "DARA_ZUDIVEVO_73C0_dc_HDMI", "REDIZAV_UZUVIVEZ_73E0_dc_HDMI",
    "DORIV_UROV_7420_dc_HDMI", "VEZUDO_DURO_164D_dc_HDMI",
};

std::string name_of(const ::testing::TestParamInfo<const char*>& i) { return i.param; }

constexpr int kImage = 32;

// A 32 x 32 pointer: an opaque outline, a half-transparent body, a clear
// inside with some colour left in it, clear elsewhere.
std::vector<uint32_t> pointer_image(uint32_t outline, uint32_t body) {
  std::vector<uint32_t> img(kImage * kImage, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x <= y && x < 14; ++x) {
      uint32_t& p = img[size_t(y) * kImage + size_t(x)];
      if (x == 0 || x == y || y == 19 || x == 13) p = outline;
      else if (x > 3 && x < 7 && y > 9 && y < 13) p = 0x00402010u;   // clear, colour left in
      else p = body;
    }
  return img;
}

// The desktop with the pointer's image blended in at (x, y) (its top-left;
// negative: partly off the top or left edge) as the hardware shows the
// buffer the hooks made of it.
std::vector<uint32_t> with_pointer(std::vector<uint32_t> desk, uint32_t w, uint32_t h, const std::vector<uint32_t>& img,
                                   int x0, int y0) {
  for (int cy = 0; cy < kImage; ++cy)
    for (int cx = 0; cx < kImage; ++cx) {
      const int x = x0 + cx, y = y0 + cy;
      if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) continue;
      const uint32_t p = img[size_t(cy) * kImage + size_t(cx)];
      const uint32_t a = p >> 24 ? 255 : 0;   // the buffer keeps only clear or opaque
      uint32_t& d = desk[size_t(y) * w + size_t(x)];
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const uint32_t s = p >> (8 * c) & 0xFF, b = d >> (8 * c) & 0xFF;
        out |= std::min(255u, s + (b * (255 - a) + 127) / 255) << (8 * c);
      }
      d = out;
    }
  return desk;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

// The first pixel where they differ, for the message.
std::string first_difference(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& want, uint32_t w) {
  if (shown.size() != want.size()) return "sizes " + std::to_string(shown.size()) + " and " + std::to_string(want.size());
  for (size_t i = 0; i < shown.size(); ++i)
    if ((shown[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF)) {
      char b[96];
      std::snprintf(b, sizeof b, "(%zu, %zu): shown %06x, want %06x", i % w, i / w, shown[i] & 0xFFFFFF,
                    want[i] & 0xFFFFFF);
      return b;
    }
  return "none";
}

// A frame or two so that the cursor registers the hooks wrote are latched.
void settle(sim::Machine& m) { m.run_for_ms(34); }

class LivePointer : public ::testing::TestWithParam<const char*> {};

TEST_P(LivePointer, hooks_put_the_pointer_where_the_os_moves_it) {
  MatrixBoot b;
  ASSERT_TRUE(sim::fixtures::find_boot(GetParam(), &b));
  BootOptions opt;
  opt.submit = false;
  opt.frame_rate = false;
  opt.ms = 50;
  bool ran = false;
  opt.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, BootOutcome& o) {
    ran = true;
    ASSERT_TRUE(o.lit()) << o.dark;
    ASSERT_TRUE(o.picture_exact);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> desk = m.screen_pixels(&w, &h);
    const bool dc = b.path == BootPath::Dc;
    const orv::os::display_record* d = m.display();
    EXPECT_EQ(d->move_cursor != 0, dc) << "the move hook on the " << sim::fixtures::path_name(b.path) << " path";
    EXPECT_EQ(d->select_cursor != 0, dc);
    EXPECT_EQ(d->init_cursor != 0, dc);

    const std::vector<uint32_t> arrow = pointer_image(0xFF101010u, 0x80F0E0D0u);
    const std::vector<uint32_t> block = pointer_image(0xFF2040FFu, 0x40FF8000u);
    orv::os::cursor_object *a = nullptr, *c = nullptr;
    m.run_kernel([&] {
      a = m.create_cursor(arrow.data(), 3, 4);
      (void)m.select_cursor(a);
    });
    struct Step {
      const char* what;
      int px, py;            // the mouse
      bool reshape = false;  // select the second shape first
      bool back = false;     // select the first shape again and destroy the second
    };
    const Step steps[] = {
        {"inside", 200, 120},
        {"the hot spot on the screen's corner", 3, 4},
        {"partly off the top-left", 1, 0},
        {"partly off the bottom-right", int(w) - 10, int(h) - 5},
        {"a new shape", 400, 300, true},
        {"the first shape again, the second destroyed", 37, 260, false, true},
    };
    const std::vector<uint32_t>* shape = &arrow;
    int hx = 3, hy = 4;
    for (const Step& s : steps) {
      m.run_kernel([&] {
        if (s.reshape) {
          c = m.create_cursor(block.data(), 0, 0);
          (void)m.select_cursor(c);
          shape = &block, hx = 0, hy = 0;
        }
        if (s.back) {
          (void)m.select_cursor(a);
          m.destroy_cursor(c);
          shape = &arrow, hx = 3, hy = 4;
        }
        m.move_mouse(s.px, s.py);
      });
      settle(m);
      const sim::ScanoutPicture pic = sim::fixtures::scanout_picture(gpu);
      ASSERT_TRUE(pic.lit()) << s.what << ": " << pic.dark;
      ASSERT_EQ(pic.width, w);
      ASSERT_EQ(pic.height, h);
      const std::vector<uint32_t> want = dc ? with_pointer(desk, w, h, *shape, s.px - hx, s.py - hy) : desk;
      EXPECT_EQ(differing(pic.pixels, want), 0u) << s.what << ": first " << first_difference(pic.pixels, want, w);
    }
    // The current pointer destroyed: the next move takes it off the screen.
    m.run_kernel([&] {
      m.destroy_cursor(a);
      m.move_mouse(100, 100);
    });
    settle(m);
    const sim::ScanoutPicture pic = sim::fixtures::scanout_picture(gpu);
    EXPECT_EQ(differing(pic.pixels, desk), 0u) << "after the destroy: first " << first_difference(pic.pixels, desk, w);
  };
  const BootOutcome o = sim::fixtures::boot_board(b, opt);
  EXPECT_TRUE(ran) << o.board;
}

INSTANTIATE_TEST_SUITE_P(Boards, LivePointer, ::testing::ValuesIn(kPointerBoards), name_of);

// One board of each Display Core generation (DCE 6 to DCN 3.1): the
// stretched commit.  The legacy path of each DCE generation sets its modes
// without atomic commits, so it cannot stretch, and the fixture monitor
// offers no lower mode of the desktop's aspect (its others are 4:3): the
// hook answers -1 and the desktop stays unscaled.  DCE 10's legacy board
// has the 144 Hz DisplayPort monitor instead, at 2560x1440@60 (the legacy
// path's mode of it), which offers 1920x1080 too: the hook falls back to
// that mode where it lies within 15 % of the scaled width.
constexpr const char* kStretchBoards[] = {
    "VEZIZU_6780_dc_HDMI",  "ZUVADIV_6640_dc_HDMI", "VIVUR_6920_dc_HDMI",   "ZOROV_694C_dc_HDMI",      "ZEDA10_6860_dc_HDMI",
    "DADED_15DD_dc_HDMI",   "ZIZA10_7310_dc_HDMI",  "VAZEZI_15E7_dc_HDMI",     "ZIZA12_7360_dc_HDMI",
    "VEROZUD_163F_dc_HDMI", "DORIV_UROV_7420_dc_HDMI", "VEZUDO_DURO_164D_dc_HDMI",
    "VEZIZU_6780_legacy_HDMI", "ZUVADIV_6640_legacy_HDMI", "VIVUR_6920_legacy_HDMI", "ZOROV_694C_legacy_DP",
};
constexpr const char* kLowerModeBoard = "ZOROV_694C_legacy_DP";
// The lower mode's width the hook falls back to at a scale on that board
// (0: none): 125 % aims at 2048 (1920 is 6 % off), 150 % at 1706 (12.5 %),
// 200 % at 1280 (1920 is 50 % off; 1024x768 is 4:3).
uint32_t lower_mode_width(int scale) { return scale == 125 || scale == 150 ? 1920 : 0; }

class LiveScale : public ::testing::TestWithParam<const char*> {};

using scale_fn = int32_t (*)(int32_t);

TEST_P(LiveScale, scale_hook_stretches_the_desktop_where_the_path_can) {
  MatrixBoot b;
  ASSERT_TRUE(sim::fixtures::find_boot(GetParam(), &b));
  const bool stretches = b.path == BootPath::Dc;
  const bool lower_modes = std::string(GetParam()) == kLowerModeBoard;
  BootOptions opt;
  opt.submit = false;
  opt.frame_rate = false;
  opt.ms = 50;
  opt.desktop_scaling = true;
  if (lower_modes)
    opt.before_boot = [&](sim::Gpu& gpu) {
      EXPECT_EQ(sim::plug_monitor(gpu, b.connector, sim::MonitorModel::Dp144), b.connector);
    };
  bool ran = false;
  opt.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, BootOutcome& o) {
    ran = true;
    ASSERT_TRUE(o.lit()) << o.dark;
    ASSERT_TRUE(o.picture_exact);
    const uint32_t mw = o.picture.width, mh = o.picture.height;
    ASSERT_NE(m.display()->scale_hook, 0u);
    for (int scale : {125, 150, 200, 100}) {
      const size_t lines = m.board_lines().size();
      int32_t r = 1;
      m.run_kernel([&] { r = orv::os::os_fn<scale_fn>(m.display()->scale_hook)(scale); });
      settle(m);
      std::string said;
      const std::vector<std::string> all = m.board_lines();
      for (size_t i = lines; i < all.size(); ++i) said += all[i] + "\n";
      uint32_t kw = 0, kh = 0;
      const std::vector<uint32_t> fb = m.screen_pixels(&kw, &kh);
      const sim::ScanoutPicture pic = sim::fixtures::scanout_picture(gpu);
      ASSERT_TRUE(pic.lit()) << scale << "%: " << pic.dark << "\n" << said;
      const uint32_t lower = lower_modes ? lower_mode_width(scale) : 0;
      if (lower) {
        // The lower native mode: the desktop at its size, shown as it is;
        // the kernel gets the scale and the mode it stands for.
        const uint32_t lh = lower * mh / mw;
        EXPECT_EQ(r, 0) << said;
        const std::string used = "orv: " + std::to_string(lower) + "x" + std::to_string(lh) + " for " +
                                 std::to_string(mw) + "x" + std::to_string(mh) + " at " + std::to_string(scale) + "%";
        EXPECT_NE(said.find(used), std::string::npos) << said;
        EXPECT_EQ(said.find("stretched"), std::string::npos) << said;
        ASSERT_EQ(pic.width, lower) << scale << "%\n" << said;
        ASSERT_EQ(pic.height, lh) << scale << "%\n" << said;
        EXPECT_EQ(kw, lower);
        EXPECT_EQ(kh, lh);
        EXPECT_EQ(differing(pic.pixels, fb), 0u) << scale << "%: first " << first_difference(pic.pixels, fb, kw);
        EXPECT_EQ(m.display()->scale, uint32_t(scale));
        EXPECT_EQ(m.display()->mode_width, mw);
        EXPECT_EQ(m.display()->mode_height, mh);
        continue;
      }
      ASSERT_EQ(pic.width, mw) << scale << "%: the mode changed\n" << said;
      ASSERT_EQ(pic.height, mh) << scale << "%: the mode changed\n" << said;
      const std::string stretched = "orv: stretched to " + std::to_string(mw) + "x" + std::to_string(mh) + " (" +
                                    std::to_string(scale) + "%)";
      if (scale > 100 && stretches) {
        // The framebuffer of the scaled size, stretched over the whole mode.
        EXPECT_EQ(r, 0) << said;
        EXPECT_NE(said.find(stretched), std::string::npos) << said;
        EXPECT_EQ(kw, mw * 100 / uint32_t(scale)) << said;
        EXPECT_EQ(kh, mh * 100 / uint32_t(scale)) << said;
        const sim::fixtures::ScaledRect rect =
            sim::fixtures::scaled_rect(kw, kh, mw, mh, sim::fixtures::PanelScaling::Full);
        std::string why;
        EXPECT_EQ(sim::fixtures::scaled_mismatches(pic, fb, kw, kh, rect, sim::fixtures::kScaledTolerance, &why), 0u)
            << scale << "%: " << why;
        // The pointer on the stretched desktop: its position scaled up
        // (rounded up), its image not.  A DCN pipe places its cursor in the
        // plane's source pixels: the position comes down to them (rounded
        // down) and goes up again with the plane (rounded down), so the
        // pointer lands where the desktop pixel under it starts.
        const std::vector<uint32_t> solid(kImage * kImage, 0xFF123456u);
        orv::os::cursor_object* c = nullptr;
        m.run_kernel([&] {
          c = m.create_cursor(solid.data(), 0, 0);
          (void)m.select_cursor(c);
          m.move_mouse(101, 61);
        });
        settle(m);
        const sim::ScanoutPicture with = sim::fixtures::scanout_picture(gpu);
        uint32_t px = (101 * mw + kw - 1) / kw, py = (61 * mh + kh - 1) / kh;
        if (o.engine.rfind("DCN", 0) == 0) px = px * kw / mw * mw / kw, py = py * kh / mh * mh / kh;
        size_t inside = 0, around = 0;
        for (uint32_t y = py - 1; y <= py + kImage; ++y)
          for (uint32_t x = px - 1; x <= px + kImage; ++x) {
            const bool in = x >= px && x < px + kImage && y >= py && y < py + kImage;
            const bool is = (with.at(x, y) & 0xFFFFFF) == 0x123456u;
            if (in) inside += is;
            else around += is;
          }
        // Where the pointer's colour shows, for the message.
        uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
        for (uint32_t y = 0; y < with.height; ++y)
          for (uint32_t x = 0; x < with.width; ++x)
            if ((with.at(x, y) & 0xFFFFFF) == 0x123456u)
              x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        const std::string shown = x0 == UINT32_MAX ? "nowhere"
                                                   : "(" + std::to_string(x0) + ", " + std::to_string(y0) + ") to (" +
                                                         std::to_string(x1) + ", " + std::to_string(y1) + ")";
        EXPECT_EQ(inside, size_t(kImage * kImage)) << scale << "%: the pointer at (" << px << ", " << py << "), shown " << shown;
        EXPECT_EQ(around, 0u) << scale << "%: the pointer beyond (" << px << ", " << py << "), shown " << shown;
        m.run_kernel([&] {
          m.destroy_cursor(c);
          m.move_mouse(0, 0);
        });
      } else {
        // 100 %, or a path that cannot stretch: the desktop unscaled.
        EXPECT_EQ(r, scale > 100 ? -1 : 0) << scale << "%\n" << said;
        EXPECT_EQ(said.find("stretched"), std::string::npos) << said;
        EXPECT_EQ(kw, mw);
        EXPECT_EQ(kh, mh);
        EXPECT_EQ(differing(pic.pixels, fb), 0u) << scale << "%: first " << first_difference(pic.pixels, fb, kw);
      }
    }
  };
  const BootOutcome o = sim::fixtures::boot_board(b, opt);
  EXPECT_TRUE(ran) << o.board;
}

INSTANTIATE_TEST_SUITE_P(Boards, LiveScale, ::testing::ValuesIn(kStretchBoards), name_of);

}  // namespace
}  // namespace pointer_scale_test
