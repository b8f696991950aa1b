// The DCE hardware cursor over the picture: each ARGB8888 cursor pixel
// covers what the screen shows by its alpha, channel by channel and
// rounded (opaque replaces it, clear leaves it, a half-covering black
// halves it), and the picture's words stay 0x00RRGGBB.  The cases are ones
// where straight and pre-multiplied alpha agree.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/gpu.h"

namespace dce_cursor_test {
namespace {

TEST(DceCursor, cursor_pixels_blend_over_the_picture_by_their_alpha) {
  sim::GpuConfig g;
  g.device_id = 0x9870;
  sim::Gpu gpu(g);
  gpu.set_bar_address(0, 0xC0000000u);
  struct Case {
    const char* what;
    uint32_t cursor, under, want;
  };
  const Case cases[] = {
      {"opaque: the cursor's colour", 0xFF20C040u, 0x00FFFFFFu, 0x0020C040u},
      {"clear: the picture as it was", 0x00000000u, 0x00123456u, 0x00123456u},
      {"half-covering black darkens each channel by half", 0x80000000u, 0x00FF8000u, 0x007F4000u},
  };
  for (const Case& c : cases) {
    std::memcpy(gpu.vram(), &c.cursor, 4);
    sim::ScanoutPicture pic;
    pic.width = 2, pic.height = 1;
    pic.pixels = {c.under, c.under};
    sim::CursorState cur;
    cur.shown = true;
    cur.x = 1, cur.y = 0;
    cur.width = cur.height = 1;
    cur.address = gpu.bar_address(0);
    sim::compose_dce_cursor(gpu, pic, cur);
    EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{c.under, c.want})) << c.what;
  }
}

// The mode bits of the cursor control say how the colour is taken: a
// pre-multiplied pixel adds its colour to what the picture keeps of the
// pixel under it (a clear one adds it whole), a straight one is weighted
// by its alpha; the monochrome and 1-bit AND modes draw nothing.
TEST(DceCursor, control_mode_picks_pre_multiplied_or_straight_alpha) {
  sim::GpuConfig g;
  g.device_id = 0x9870;
  sim::Gpu gpu(g);
  gpu.set_bar_address(0, 0xC0000000u);
  struct Case {
    uint32_t mode, cursor, under, want;
  };
  const Case cases[] = {
      {2, 0x00402010u, 0x00102030u, 0x00504040u},
      {3, 0x00402010u, 0x00102030u, 0x00102030u},
      {2, 0x80400000u, 0x00FF0000u, 0x00BF0000u},   // 0x40 + 0xFF x 127 / 255, rounded
      {3, 0x80400000u, 0x00FF0000u, 0x009F0000u},   // (0x40 x 128 + 0xFF x 127) / 255, rounded
      {2, 0x00F0F0F0u, 0x00808080u, 0x00FFFFFFu},   // clamped
      {0, 0xFF20C040u, 0x00123456u, 0x00123456u},
      {1, 0xFF20C040u, 0x00123456u, 0x00123456u},
  };
  for (const Case& c : cases) {
    std::memcpy(gpu.vram(), &c.cursor, 4);
    sim::ScanoutPicture pic;
    pic.width = 1, pic.height = 1;
    pic.pixels = {c.under};
    sim::CursorState cur;
    cur.shown = true;
    cur.mode = c.mode;
    cur.width = cur.height = 1;
    cur.address = gpu.bar_address(0);
    sim::compose_dce_cursor(gpu, pic, cur);
    EXPECT_EQ(pic.pixels[0], c.want) << "mode " << c.mode << " cursor " << std::hex << c.cursor;
  }
}

}  // namespace
}  // namespace dce_cursor_test
