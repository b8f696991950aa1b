// The desktop hand-over on a simulated machine: the kernel's framebuffer
// record, the window behind it, what the screen shows, the output and mode
// the start chooses, and the starts that end on the boot framebuffer.
#include "include/kernel/mm.h"
#include "tests/desktop/desktop_fixture.h"

namespace desktoptest {
namespace {

constexpr u32 kEntryBits = 7;

TEST_F(DesktopTest, full_start_hands_the_kernel_a_gpu_framebuffer_in_the_32mb_window) {
  hdmi({{1280, 720, 60, false, 0}, {1920, 1080, 60, true, 0}, {1920, 1080, 50, false, 0}});
  const int32_t booted = boot("-m1920x1080@60");
  EXPECT_NE(booted, 0);
  const std::string b = board();
  EXPECT_EQ(count_of(b, "[drm] orv: desktop 1920x1080@60 on HDMI-A-1, pitch 7680\n"), 1u) << b;
  EXPECT_NE(b.find("orv: switching the kernel to the new buffer\n"), std::string::npos);

  // The record the kernel was given: 72 bytes, zero but for the geometry,
  // the format and the window's page tables.
  const os::framebuffer_record* rec = fb_record();
  ASSERT_EQ(rec, desktop.fb_record);
  EXPECT_EQ(rec->width, 1920u);
  EXPECT_EQ(rec->height, 1080u);
  EXPECT_EQ(rec->pitch, 7680u);
  EXPECT_EQ(rec->format, 0x34325258u);  // "XR24"
  EXPECT_EQ(memcmp(rec->reserved0, std::string(20, '\0').data(), 20), 0);
  EXPECT_EQ(rec->reserved1, 0u);
  for (int t = 0; t < 8; t++) {
    EXPECT_EQ(rec->pde[t] & 0xfff, kEntryBits) << t;
    for (int u = 0; u < t; u++) EXPECT_NE(rec->pde[t] & ~0xfffu, rec->pde[u] & ~0xfffu);
  }
  EXPECT_EQ(machine->display()->width, 1920u);
  EXPECT_EQ(machine->display()->height, 1080u);
  EXPECT_EQ(machine->display()->refresh, 60u);

  // Every window entry: the buffer's pages in order, then the dummy page.
  const u32 pages = (1920 * 1080 * 4 + 4095) / 4096;
  kernel([&] {
    ASSERT_NE(desktop.buffer, nullptr);
    const uintptr_t base = desktop.buffer->map.vaddr;
    for (u32 i = 0; i < 8192; i++) {
      const u32 pte = desktop.table_entries[i / 1024][i % 1024];
      const u32 want = i < pages ? static_cast<u32>(__pa(reinterpret_cast<void*>(base + i * 4096)))
                                 : desktop.dummy_page;
      ASSERT_EQ(pte, want | kEntryBits) << "entry " << i;
    }
  });

  // The display scans out the whole framebuffer; the kernel drew its desktop
  // into the buffer's pages.
  ASSERT_FALSE(disp_setup.primaries.empty());
  const drm_plane_state& ps = disp_setup.primaries.back();
  EXPECT_EQ(ps.fb, desktop.buffer->fb);
  EXPECT_EQ(ps.src_w, 1920u << 16);
  EXPECT_EQ(ps.crtc_w, 1920u);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> px = machine->screen_pixels(&w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  const auto* buf = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(desktop.buffer->map.vaddr));
  for (uint32_t y : {0u, 500u, 1079u})
    for (uint32_t x : {0u, 700u, 1919u}) {
      EXPECT_EQ(px[y * w + x] & 0xffffff, sim::desktop_pixel(x, y, 1920, 1080));
      EXPECT_EQ(buf[y * 1920 + x] & 0xffffff, sim::desktop_pixel(x, y, 1920, 1080));
    }
  // The parked pages went back with the first mode set.
  EXPECT_EQ(desktop.parked_pages, nullptr);
}

struct start_case {
  const char* what;
  const char* options;
  std::vector<test_mode> hdmi, second;
  const char* desktop_line;
  const char* report;  // a further line expected, or null
  int second_type = DRM_MODE_CONNECTOR_eDP;
};
void PrintTo(const start_case& c, std::ostream* os) { *os << c.what; }

class start_choice : public DesktopTest, public testing::WithParamInterface<start_case> {};

TEST_P(start_choice, picks_the_output_and_mode) {
  const start_case& c = GetParam();
  if (!c.hdmi.empty()) hdmi(c.hdmi);
  if (!c.second.empty()) second(c.second);
  disp_setup.second_type = c.second_type;
  EXPECT_NE(boot(c.options), 0);
  const std::string b = board();
  EXPECT_NE(b.find(c.desktop_line), std::string::npos) << b;
  if (c.report) EXPECT_NE(b.find(c.report), std::string::npos) << b;
  EXPECT_TRUE(desktop.ready);
}

INSTANTIATE_TEST_SUITE_P(
    desktop, start_choice,
    testing::Values(
        start_case{"panel_wins_over_an_earlier_monitor", "",
                   {{1920, 1080, 60, true, 0}},
                   {{1366, 768, 60, true, 0}, {1024, 768, 60, false, 0}},
                   "[drm] orv: desktop 1366x768@60 on eDP-1, pitch 5464\n", nullptr},
        start_case{"lvds_panel_wins_too", "",
                   {{1920, 1080, 60, true, 0}},
                   {{1280, 800, 60, true, 0}},
                   "[drm] orv: desktop 1280x800@60 on LVDS-1, pitch 5120\n", nullptr, DRM_MODE_CONNECTOR_LVDS},
        start_case{"mode_not_offered_falls_back_to_the_preferred_mode", "-m1920x1080@75",
                   {{1280, 1024, 60, false, 0}, {1920, 1080, 60, true, 0}},
                   {},
                   "[drm] orv: desktop 1920x1080@60 on HDMI-A-1, pitch 7680\n",
                   "orv: 1920x1080@75 not offered by HDMI-A-1\n"},
        start_case{"preferred_mode_above_3840x2160_gives_the_first_listed_within", "",
                   {{5120, 2880, 60, true, 0}, {2560, 1440, 60, false, 0}, {3840, 2160, 60, false, 0}},
                   {},
                   "[drm] orv: desktop 2560x1440@60 on HDMI-A-1, pitch 10240\n", nullptr},
        // With nothing within 3840x2160 the larger mode is taken; 4096x2048
        // fills the window's 8192 pages exactly.
        start_case{"only_mode_of_exactly_the_window_fits", "",
                   {{4096, 2048, 60, true, 0}},
                   {},
                   "[drm] orv: desktop 4096x2048@60 on HDMI-A-1, pitch 16384\n", nullptr},
        start_case{"refresh_picks_among_equal_sizes", "-m1920x1080@50",
                   {{1920, 1080, 60, true, 0}, {1920, 1080, 50, false, 0}},
                   {},
                   "[drm] orv: desktop 1920x1080@50 on HDMI-A-1, pitch 7680\n", nullptr}),
    [](const testing::TestParamInfo<start_case>& i) { return std::string(i.param.what); });

// One row of pixels more than the window holds: the mapping is refused and
// the kernel keeps the boot framebuffer.
TEST_F(DesktopTest, framebuffer_one_page_past_the_window_is_refused) {
  config.screen_width = 800;
  config.screen_height = 600;
  hdmi({{4096, 2049, 60, true, 0}});
  boot();
  const std::string b = board();
  // 4096 x 2049 x 4 bytes = 8196 pages.
  EXPECT_NE(b.find("orv: framebuffer 32784 KB exceeds the 32 MB window\n"), std::string::npos) << b;
  EXPECT_NE(b.find("orv: framebuffer mapping: -7\n"), std::string::npos) << b;
  EXPECT_EQ(b.find("[drm] orv: desktop 4096x2049"), std::string::npos) << b;
  EXPECT_FALSE(desktop.ready);
  EXPECT_EQ(machine->display()->width, 800u);
}

// The start keeps the boot framebuffer when no output can be lit; the
// service then refuses everything.
TEST_F(DesktopTest, no_connected_output_restores_the_boot_framebuffer) {
  config.screen_width = 800;
  config.screen_height = 600;
  boot();
  const std::string b = board();
  EXPECT_NE(b.find("orv: no connected output\n"), std::string::npos) << b;
  EXPECT_NE(b.find("orvgfx: init failed (-19), driver stays idle\n"), std::string::npos) << b;
  EXPECT_FALSE(desktop.ready);
  EXPECT_NE(machine->display()->framebuffer, static_cast<u32>(reinterpret_cast<uintptr_t>(desktop.fb_record)));
  EXPECT_EQ(machine->display()->width, 800u);
  EXPECT_EQ(desktop.parked_pages, nullptr);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> px = machine->screen_pixels(&w, &h);
  ASSERT_EQ(w, 800u);
  EXPECT_EQ(px[300 * 800 + 400] & 0xffffff, sim::desktop_pixel(400, 300, 800, 600));
}

// The park: the kernel draws into fresh pages of the boot screen's size
// while the GPU driver starts, and the boot framebuffer's address is still
// known.
TEST_F(DesktopTest, park_moves_the_kernel_to_fresh_pages_and_keeps_the_boot_address) {
  boot("", false);
  u32 boot_phys_before = 0, boot_phys_parked = 0;
  kernel([&] {
    // The start restored the boot framebuffer: park again by hand.
    boot_phys_before = boot_framebuffer_phys();
    ASSERT_NE(boot_phys_before, 0u);
    ASSERT_EQ(desktop_park(), 0);
    boot_phys_parked = boot_framebuffer_phys();
  });
  EXPECT_EQ(boot_phys_parked, boot_phys_before);
  EXPECT_EQ(fb_record(), desktop.fb_record);
  EXPECT_EQ(fb_record()->format, 0u);
  EXPECT_EQ(desktop.parked_count, 1024u * 768 * 4 / 4096);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> px = machine->screen_pixels(&w, &h);
  EXPECT_EQ(px[10 * w + 10] & 0xffffff, sim::desktop_pixel(10, 10, 1024, 768));
  kernel([] { desktop_restore(); });
  EXPECT_NE(fb_record(), desktop.fb_record);
  EXPECT_EQ(desktop.parked_pages, nullptr);

  // No page for the parked desktop: -12, and the kernel keeps its boot
  // framebuffer.
  const os::framebuffer_record* boot_record = fb_record();
  int parked = 0;
  kernel([&] {
    machine->faults().fail_alloc_at = 0;
    machine->faults().fail_alloc_count = INT64_MAX;
    parked = desktop_park();
    machine->faults().fail_alloc_at = -1;
  });
  EXPECT_EQ(parked, -ENOMEM);
  EXPECT_EQ(fb_record(), boot_record);
  EXPECT_EQ(desktop.parked_pages, nullptr);
}

}  // namespace
}  // namespace desktoptest
