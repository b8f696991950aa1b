// The timing tables against the listings of the checking tool (committed in
// data/): every DMT, every CEA VIC with its aspect, the HDMI VICs, the
// established timings and Established Timings III.
#include <gtest/gtest.h>

#include <cmath>

#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "tests/edid/decode_ref.h"
#include "tests/edid/edid_fixture.h"

using namespace orv;
using edidtest::RefTiming;

namespace {

// The mode a listing describes: interlaced timings list one field, with a
// half line unless both fields are equal.
struct Want {
  int clock, hd, hss, hse, ht, vd, vss, vse, vt;
  u32 flags;
};

Want want_of(const RefTiming& t) {
  Want w{};
  w.clock = t.clock_khz;
  w.hd = t.w;
  w.hss = t.w + t.hborder + t.hfront;
  w.hse = w.hss + t.hsync;
  w.ht = w.hse + t.hback + t.hborder;
  w.vd = t.h;
  if (t.interlaced) {
    w.vss = t.h + 2 * (t.vborder + t.vfront);
    w.vse = w.vss + 2 * t.vsync;
    w.vt = t.h + 2 * (t.vfront + t.vsync + t.vback + 2 * t.vborder) + (t.both_fields ? 0 : 1);
  } else {
    w.vss = t.h + t.vborder + t.vfront;
    w.vse = w.vss + t.vsync;
    w.vt = w.vse + t.vback + t.vborder;
  }
  w.flags = (t.hpos ? DRM_MODE_FLAG_PHSYNC : DRM_MODE_FLAG_NHSYNC) |
            (t.vpos ? DRM_MODE_FLAG_PVSYNC : DRM_MODE_FLAG_NVSYNC) | (t.interlaced ? DRM_MODE_FLAG_INTERLACE : 0);
  return w;
}

hdmi_picture_aspect aspect_of(const std::string& a) {
  if (a == "4:3") return HDMI_PICTURE_ASPECT_4_3;
  if (a == "16:9") return HDMI_PICTURE_ASPECT_16_9;
  if (a == "64:27") return HDMI_PICTURE_ASPECT_64_27;
  if (a == "256:135") return HDMI_PICTURE_ASPECT_256_135;
  return HDMI_PICTURE_ASPECT_NONE;
}

std::string name_of(const RefTiming& t) {
  return std::to_string(t.w) + "x" + std::to_string(t.h) + (t.interlaced ? "i" : "");
}

void expect_mode(const drm_display_mode& m, const RefTiming& t) {
  Want w = want_of(t);
  SCOPED_TRACE(t.kind);
  EXPECT_EQ(m.clock, w.clock);
  EXPECT_EQ((std::vector<int>{m.h_display, m.h_sync_start, m.h_sync_end, m.h_total}),
            (std::vector<int>{w.hd, w.hss, w.hse, w.ht}));
  EXPECT_EQ((std::vector<int>{m.v_display, m.v_sync_start, m.v_sync_end, m.v_total}),
            (std::vector<int>{w.vd, w.vss, w.vse, w.vt}));
  EXPECT_EQ(m.flags & ~DRM_MODE_FLAG_DBLCLK, w.flags);
  EXPECT_EQ(m.type, DRM_MODE_TYPE_DRIVER);
  EXPECT_EQ(std::string(m.name), name_of(t));
  // The listed refresh, from the table's own timings.
  double hz = m.clock * 1000.0 / (m.h_total * static_cast<double>(m.v_total)) * (t.interlaced ? 2 : 1);
  EXPECT_NEAR(hz, t.hz, 5e-6);
}

TEST(EdidTables, dmt_table_matches_the_listing_in_order) {
  auto listed = edidtest::read_timings(edidtest::read_lines(edidtest::data_path("dmt_timings.txt")));
  auto short_list = edidtest::read_timings(edidtest::read_lines(edidtest::data_path("dmts.txt")));
  ASSERT_EQ(listed.size(), 88u);
  ASSERT_EQ(short_list.size(), 88u);
  for (size_t i = 0; i < 88; i++) {
    EXPECT_EQ(listed[i].kind, short_list[i].kind);
    expect_mode(drm_dmt_modes[i], listed[i]);
    EXPECT_EQ(drm_dmt_modes[i].picture_aspect, HDMI_PICTURE_ASPECT_NONE);
  }
  EXPECT_EQ(listed.front().kind, "DMT 0x01");
  EXPECT_EQ(listed.back().kind, "DMT 0x58");
}

TEST(EdidTables, cea_table_matches_every_listed_vic) {
  auto listed = edidtest::read_timings(edidtest::read_lines(edidtest::data_path("vic_timings.txt")));
  ASSERT_EQ(listed.size(), 127u + 27u);
  for (const RefTiming& t : listed) {
    int vic = std::stoi(t.kind.substr(4));
    ASSERT_TRUE(drm_valid_cea_vic(vic)) << vic;
    const drm_display_mode* m = cea_mode_for_vic(vic);
    ASSERT_NE(m, nullptr) << vic;
    expect_mode(*m, t);
    EXPECT_EQ(m->picture_aspect, aspect_of(t.aspect)) << vic;
  }
  for (int vic : {0, 128, 192, 220, 255}) EXPECT_EQ(cea_mode_for_vic(vic), nullptr) << vic;
}

TEST(EdidTables, alternate_clock_of_every_vic_is_the_other_rate_of_its_own_clock) {
  // 1000/1001 (or 1001/1000 for the 480-line formats) of the table clock, or
  // the clock itself for rates no multiple of 6; the 120 Hz 8K and 10K VICs
  // pass 4.29 GHz when multiplied.
  for (int vic = 1; vic <= 219; vic++) {
    const drm_display_mode* m = cea_mode_for_vic(vic);
    if (!m) continue;
    double clock = m->clock, alt = cea_mode_alternate_clock(m);
    if (drm_mode_vrefresh(m) % 6 != 0) {
      EXPECT_EQ(alt, clock) << vic;
      continue;
    }
    bool up = m->v_display == 240 || m->v_display == 480;
    EXPECT_NEAR(alt, up ? clock * 1001 / 1000 : clock * 1000 / 1001, 1.0) << vic << " clock " << m->clock;
  }
  for (int vic = 1; vic <= 4; vic++) {
    const drm_display_mode& m = edid_4k_modes[vic];
    if (drm_mode_vrefresh(&m) % 6 == 0)
      EXPECT_NEAR(cea_mode_alternate_clock(&m), m.clock * 1000.0 / 1001, 1.0) << vic;
  }
}

TEST(EdidTables, pixel_repeated_vics_carry_the_double_clock_flag) {
  // 720-pixel SD formats sent twice per pixel (1440 wide at 2 x 13.5 MHz per
  // field line).
  for (int vic = 1; vic <= 127; vic++) {
    const drm_display_mode* m = cea_mode_for_vic(vic);
    bool repeated = m->h_display == 1440 && (m->flags & DRM_MODE_FLAG_INTERLACE || m->v_display == 240 ||
                                             m->v_display == 288);
    EXPECT_EQ((m->flags & DRM_MODE_FLAG_DBLCLK) != 0, repeated) << vic;
  }
}

TEST(EdidTables, hdmi_vics_match_the_listing) {
  auto listed = edidtest::read_timings(edidtest::read_lines(edidtest::data_path("hdmi_vic_timings.txt")));
  ASSERT_EQ(listed.size(), 4u);
  for (int vic = 1; vic <= 4; vic++) {
    expect_mode(edid_4k_modes[vic], listed[vic - 1]);
    EXPECT_EQ(edid_4k_modes[vic].picture_aspect, aspect_of(listed[vic - 1].aspect));
  }
}

TEST(EdidTables, established_timings_match_the_listing_but_bit_16) {
  auto listed = edidtest::read_timings(edidtest::read_lines(edidtest::data_path("established.txt")));
  ASSERT_EQ(listed.size(), 17u + 44u);
  // The listing goes byte 0x23 bit 7 down to byte 0x25 bit 7; table bit b is
  // byte 0x23 + b / 8, bit b % 8.
  for (int b = 0; b < 17; b++) {
    int row = b < 16 ? (b / 8) * 8 + (7 - b % 8) : 16;
    const RefTiming& t = listed[row];
    const drm_display_mode& m = edid_est_modes[b];
    SCOPED_TRACE(b);
    if (b == 16) {
      // The manufacturer bit is 1152 x 864 at 75 Hz here; the tool lists
      // another maker's 1152 x 870.
      EXPECT_EQ(t.h, 870);
      EXPECT_EQ(m.v_display, 864);
      continue;
    }
    EXPECT_EQ(m.h_display, t.w);
    EXPECT_EQ(m.v_display, t.h);
    EXPECT_EQ((m.flags & DRM_MODE_FLAG_INTERLACE) != 0, t.interlaced);
    EXPECT_EQ(m.clock, t.clock_khz);
    double hz = m.clock * 1000.0 / (m.h_total * static_cast<double>(m.v_total)) * (t.interlaced ? 2 : 1);
    EXPECT_NEAR(hz, t.hz, 5e-6);
  }
}

TEST(EdidTables, established_timings_iii_resolve_to_the_listed_dmts) {
  auto listed = edidtest::read_timings(edidtest::read_lines(edidtest::data_path("established.txt")));
  sim::Machine machine;
  machine.run_program([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    for (int i = 0; i < 44; i++) {
      ASSERT_EQ(listed.size(), 61u);
      const RefTiming& t = listed[17 + i];
      const minimode& mm = est3_modes[i];
      drm_display_mode* m = drm_mode_find_dmt(nullptr, mm.w, mm.h, mm.r, mm.rb);
      ASSERT_NE(m, nullptr) << i;
      EXPECT_EQ(m->h_display, t.w) << i;
      EXPECT_EQ(m->v_display, t.h) << i;
      EXPECT_EQ(m->clock, t.clock_khz) << i;
      drm_mode_destroy(nullptr, m);
    }
  });
}

}  // namespace
