// The kernel's display: record, boot framebuffer, the drawn desktop.
#include <gtest/gtest.h>

#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

using orv::os::framebuffer_record;

namespace {
uint32_t first_fb_page(const framebuffer_record* r, sim::Machine& m) {
  const uint32_t* pt = reinterpret_cast<const uint32_t*>(m.phys(r->pde[0] & ~0xFFFu, 4096));
  return pt ? pt[0] : 0;
}
void expect_desktop(sim::Machine& m, uint32_t w, uint32_t h) {
  uint32_t sw = 0, sh = 0;
  std::vector<uint32_t> px = m.screen_pixels(&sw, &sh);
  ASSERT_EQ(sw, w);
  ASSERT_EQ(sh, h);
  for (uint32_t y : {0u, 1u, h / 2, h - 1})
    for (uint32_t x : {0u, 1u, w / 3, w - 2, w - 1})
      EXPECT_EQ(px[y * w + x], sim::desktop_pixel(x, y, w, h)) << x << "," << y;
}
}  // namespace

TEST(Display, boot_framebuffer_lies_in_the_first_gpus_vram) {
  sim::MachineConfig c;
  c.pci.push_back(sim::make_gpu(0x73BF));
  orvtest::Machine m(c);
  orv::os::display_record* d = GetDisplay();
  ASSERT_EQ(d, m.display());
  EXPECT_EQ(d->width, 1024u);
  EXPECT_EQ(d->height, 768u);
  EXPECT_EQ(orv::os::sys_screen_resolution(), 1024u << 16 | 768u);
  EXPECT_EQ(orv::os::sys_bytes_per_line(), 4096u);
  auto* r = orv::os::os_ptr<const framebuffer_record>(d->framebuffer);
  EXPECT_EQ(r->width, 1024u);
  EXPECT_EQ(r->pitch, 4096u);
  EXPECT_EQ(r->pde[0] & 7, 7u);
  EXPECT_EQ(r->pde[1], 0u);  // 3 MB need one page table
  auto gpu = std::static_pointer_cast<sim::Gpu>(c.pci[0]);
  // Above the video-BIOS copy at the start of VRAM, never at offset 0.
  uint64_t fb = gpu->boot_framebuffer_offset();
  EXPECT_GE(fb, sim::VramLayout::kVbiosBytes);
  EXPECT_EQ(first_fb_page(r, m), uint32_t(gpu->vram_base() + fb) | 7);
  expect_desktop(m, 1024, 768);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(gpu->vram() + fb)[1 * 1024 + 1] & 0xFFFFFF, sim::desktop_pixel(1, 1, 1024, 768));
  EXPECT_EQ(d->cursor_list[0], orv::os::os_addr(&d->cursor_list[0]));
}

TEST(Display, without_a_gpu_the_boot_framebuffer_is_ram) {
  sim::MachineConfig c;
  c.screen_width = 800;
  c.screen_height = 600;
  orvtest::Machine m(c);
  auto* r = orv::os::os_ptr<const framebuffer_record>(GetDisplay()->framebuffer);
  uint32_t page = first_fb_page(r, m) & ~0xFFFu;
  EXPECT_NE(page, 0u);
  EXPECT_LT(page, 256u << 20);
  expect_desktop(m, 800, 600);
}

TEST(Display, switching_the_framebuffer_redraws_the_desktop_there) {
  orvtest::Machine m;
  // A parked framebuffer of scattered RAM pages behind one page table.
  auto* rec = static_cast<framebuffer_record*>(KernelAlloc(sizeof(framebuffer_record)));
  memset(rec, 0, sizeof *rec);
  uint32_t pt = AllocPage();
  auto* e = reinterpret_cast<uint32_t*>(m.phys(pt, 4096));
  uint32_t pages = 640 * 480 * 4 / 4096;
  for (uint32_t i = 0; i < 1024; ++i) e[i] = i < pages ? AllocPage() | 7 : 0;
  rec->pde[0] = pt | 7;
  rec->width = 640;
  rec->height = 480;
  rec->pitch = 2560;
  SetFramebuffer(rec);
  SetScreen(639, 479, 2560);
  EXPECT_EQ(GetDisplay()->framebuffer, orv::os::os_addr(rec));
  EXPECT_EQ(orv::os::sys_screen_resolution(), 640u << 16 | 480u);
  EXPECT_EQ(orv::os::sys_bytes_per_line(), 2560u);
  expect_desktop(m, 640, 480);
  uint32_t* last = reinterpret_cast<uint32_t*>(m.phys(e[pages - 1] & ~0xFFFu, 4096));
  EXPECT_EQ(last[1023] & 0xFFFFFF, sim::desktop_pixel(639, 479, 640, 480));
}

TEST(Display, scaling_and_mouse_answers_follow_the_config) {
  {
    orvtest::Machine m;
    EXPECT_LT(orv::os::sys_desktop_scaling(4), 0);
    EXPECT_EQ(orv::os::sys_mouse_position(), 512u << 16 | 384u);
    m.set_mouse(3, 4);
    EXPECT_EQ(orv::os::sys_mouse_position(), 3u << 16 | 4u);
  }
  sim::MachineConfig c;
  c.desktop_scaling = true;
  c.desktop_scale = 150;
  orvtest::Machine m(c);
  EXPECT_GE(orv::os::sys_desktop_scaling(4), 0);
  EXPECT_EQ(orv::os::sys_desktop_scaling(0), 150);
}

// The screen as read pixel by pixel through the current framebuffer
// record's page tables: a pixel that straddles two pages, or lies in a page
// no table entry backs, is black.
namespace {
std::vector<uint32_t> screen_one_by_one(sim::Machine& m, uint32_t w, uint32_t h, uint32_t pitch, uint32_t bpp) {
  const auto* r = orv::os::os_ptr<const framebuffer_record>(GetDisplay()->framebuffer);
  std::vector<uint32_t> px(size_t(w) * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint64_t off = uint64_t(y) * pitch + uint64_t(x) * bpp;
      const uint32_t index = uint32_t(off / 4096);
      if (off % 4096 + bpp > 4096 || index >= orv::os::kFbWindowPages) continue;
      const uint32_t pde = r->pde[index / 1024];
      if (!(pde & 1)) continue;
      const auto* pt = reinterpret_cast<const uint32_t*>(m.phys(pde & ~0xFFFu, 4096));
      if (!pt || !(pt[index % 1024] & 1)) continue;
      const uint8_t* page = m.phys(pt[index % 1024] & ~0xFFFu, 4096);
      if (!page) continue;
      const uint8_t* p = page + off % 4096;
      uint32_t c = 0;
      if (bpp == 2) {
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        c = (v >> 11 & 0x1F) * 255 / 31 << 16 | (v >> 5 & 0x3F) * 255 / 63 << 8 | (v & 0x1F) * 255 / 31;
      } else {
        c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      }
      px[size_t(y) * w + x] = c;
    }
  return px;
}

struct ScreenCase {
  const char* name;
  uint32_t width, height, bpp;
  uint32_t pitch;          // set with SetScreen when not 0
  int32_t missing_page;    // a page of the boot framebuffer taken out of its table; -1: none
  bool gpu;                // the boot framebuffer in a GPU's memory, else in RAM
};

class ScreenPixels : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenPixels, equal_the_framebuffer_read_pixel_by_pixel) {
  const ScreenCase& t = GetParam();
  sim::MachineConfig c;
  c.screen_width = t.width;
  c.screen_height = t.height;
  c.screen_bpp = t.bpp;
  if (t.gpu) c.pci.push_back(sim::make_gpu(0x73BF));
  orvtest::Machine m(c);
  const uint32_t bpp = t.bpp / 8;
  uint32_t pitch = (t.width * bpp + 15) & ~15u;
  if (t.pitch) {
    pitch = t.pitch;
    SetScreen(int32_t(t.width) - 1, int32_t(t.height) - 1, pitch);
  }
  if (t.missing_page >= 0) {
    const auto* r = orv::os::os_ptr<const framebuffer_record>(GetDisplay()->framebuffer);
    auto* pt = reinterpret_cast<uint32_t*>(m.phys(r->pde[0] & ~0xFFFu, 4096));
    ASSERT_NE(pt, nullptr);
    pt[t.missing_page] = 0;
  }
  if (bpp == 4) {
    // The top byte of a four-byte pixel is not shown: set it on the first page.
    const auto* r = orv::os::os_ptr<const framebuffer_record>(GetDisplay()->framebuffer);
    const auto* pt = reinterpret_cast<const uint32_t*>(m.phys(r->pde[0] & ~0xFFFu, 4096));
    ASSERT_NE(pt, nullptr);
    auto* first = reinterpret_cast<uint32_t*>(m.phys(pt[0] & ~0xFFFu, 4096));
    ASSERT_NE(first, nullptr);
    for (uint32_t i = 0; i < 1024; ++i) first[i] |= 0xFF000000u;
  }
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> shown = m.screen_pixels(&w, &h);
  ASSERT_EQ(w, t.width);
  ASSERT_EQ(h, t.height);
  const std::vector<uint32_t> want = screen_one_by_one(m, w, h, pitch, bpp);
  ASSERT_EQ(shown.size(), want.size());
  size_t differ = 0, first = 0, black = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (shown[i] != want[i] && differ++ == 0) first = i;
    black += want[i] == 0;
  }
  EXPECT_EQ(differ, 0u) << "first at " << first % w << "," << first / w << ": " << std::hex << shown[first]
                        << " against " << want[first];
  // The desktop itself shows where whole pixels lie in backed pages (its
  // bottom right corner is a white border pixel, never black).
  if (bpp != 2 && t.missing_page < 0 && !t.pitch) {
    for (uint32_t y : {0u, 1u, h / 2, h - 1})
      for (uint32_t x : {0u, 1u, w / 3, w - 1}) {
        const uint64_t off = uint64_t(y) * pitch + uint64_t(x) * bpp;
        if (off % 4096 + bpp <= 4096) EXPECT_EQ(shown[size_t(y) * w + x], sim::desktop_pixel(x, y, w, h)) << x << "," << y;
      }
  }
  // A hole in the table blacks out that page's pixels, and only those.
  if (t.missing_page >= 0) {
    const uint64_t at = uint64_t(t.missing_page) * 4096 + 64;
    EXPECT_EQ(shown[size_t(at / pitch) * w + (at % pitch) / bpp], 0u);
    EXPECT_LT(black, want.size() / 4);
  }
}

const ScreenCase kScreens[] = {
    {"xrgb_1024x768_vram", 1024, 768, 32, 0, -1, true},
    {"xrgb_800x600_ram", 800, 600, 32, 0, -1, false},
    // 2,400-byte lines: three-byte pixels straddle pages.
    {"rgb_800x600_vram", 800, 600, 24, 0, -1, true},
    {"rgb_1023x767_ram", 1023, 767, 24, 0, -1, false},
    {"rgb565_640x480_ram", 640, 480, 16, 0, -1, false},
    {"rgb565_1000x700_vram", 1000, 700, 16, 0, -1, true},
    // A line pitch that is no multiple of the pixel size: four-byte pixels
    // straddle pages, and the last lines lie past the framebuffer's pages.
    {"xrgb_odd_pitch", 1024, 768, 32, 4098, -1, true},
    {"xrgb_missing_page", 1024, 768, 32, 0, 5, true},
    {"rgb_missing_page", 800, 600, 24, 0, 7, false},
};
INSTANTIATE_TEST_SUITE_P(Screens, ScreenPixels, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });
}  // namespace
