// The kernel's display: record, boot framebuffer, the drawn desktop.
#include <gtest/gtest.h>

#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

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
  sim::Machine m(c);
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
  sim::Machine m(c);
  auto* r = orv::os::os_ptr<const framebuffer_record>(GetDisplay()->framebuffer);
  uint32_t page = first_fb_page(r, m) & ~0xFFFu;
  EXPECT_NE(page, 0u);
  EXPECT_LT(page, 256u << 20);
  expect_desktop(m, 800, 600);
}

TEST(Display, switching_the_framebuffer_redraws_the_desktop_there) {
  sim::Machine m;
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
    sim::Machine m;
    EXPECT_LT(orv::os::sys_desktop_scaling(4), 0);
    EXPECT_EQ(orv::os::sys_mouse_position(), 512u << 16 | 384u);
    m.set_mouse(3, 4);
    EXPECT_EQ(orv::os::sys_mouse_position(), 3u << 16 | 4u);
  }
  sim::MachineConfig c;
  c.desktop_scaling = true;
  c.desktop_scale = 150;
  sim::Machine m(c);
  EXPECT_GE(orv::os::sys_desktop_scaling(4), 0);
  EXPECT_EQ(orv::os::sys_desktop_scaling(0), 150);
}
