// The timing tables: every entry well formed, the DMT, CTA and HDMI timings
// the reference knows (data/standard_timings.txt, written by
// oracle/edid_ref.py) at their ids, the established timings and Established
// Timings III as the standard assigns their bits.
#include <gtest/gtest.h>

#include <cmath>

#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "tests/edid/decode_ref.h"
#include "tests/edid/edid_fixture.h"
#include "tests/support/test_machine.h"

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

// The standard timings the reference knows, by kind ("DMT 0x52", "VIC 16",
// "HDMI VIC 1").
std::vector<RefTiming> standard_timings() {
  return edidtest::read_timings(edidtest::read_lines(edidtest::data_path("standard_timings.txt")));
}

// Every mode of a table is a timing: whole syncs inside the blanking, one
// polarity of each, a driver mode named by its size.
void expect_well_formed(const drm_display_mode& m) {
  SCOPED_TRACE(m.name);
  EXPECT_LE(m.h_display, m.h_sync_start);
  EXPECT_LT(m.h_sync_start, m.h_sync_end);
  EXPECT_LT(m.h_sync_end, m.h_total);
  EXPECT_LE(m.v_display, m.v_sync_start);
  EXPECT_LT(m.v_sync_start, m.v_sync_end);
  EXPECT_LE(m.v_sync_end, m.v_total);
  EXPECT_EQ(((m.flags & DRM_MODE_FLAG_PHSYNC) != 0) + ((m.flags & DRM_MODE_FLAG_NHSYNC) != 0), 1);
  EXPECT_EQ(((m.flags & DRM_MODE_FLAG_PVSYNC) != 0) + ((m.flags & DRM_MODE_FLAG_NVSYNC) != 0), 1);
  EXPECT_EQ(m.type, DRM_MODE_TYPE_DRIVER);
  EXPECT_EQ(std::string(m.name), std::to_string(m.h_display) + "x" + std::to_string(m.v_display) +
                                     (m.flags & DRM_MODE_FLAG_INTERLACE ? "i" : ""));
}

TEST(EdidTables, dmt_table_holds_the_standard_timings_in_order) {
  ASSERT_EQ(sizeof(drm_dmt_modes) / sizeof(drm_dmt_modes[0]), 88u);
  for (const drm_display_mode& m : drm_dmt_modes) {
    expect_well_formed(m);
    EXPECT_EQ(m.picture_aspect, HDMI_PICTURE_ASPECT_NONE);
  }
  // The first and the last entry of the standard's order; each DMT the
  // reference knows is in the table, whole.
  auto dmt = [](const char* kind) {
    for (const RefTiming& t : standard_timings())
      if (t.kind == kind) return t;
    return RefTiming{};
  };
  expect_mode(drm_dmt_modes[0], dmt("DMT 0x01"));
  expect_mode(drm_dmt_modes[87], dmt("DMT 0x58"));
  int known = 0;
  for (const RefTiming& t : standard_timings()) {
    if (t.kind.rfind("DMT 0x", 0) != 0) continue;
    const drm_display_mode* found = nullptr;
    for (const drm_display_mode& m : drm_dmt_modes)
      if (m.h_display == t.w && m.v_display == t.h && m.clock == t.clock_khz) found = &m;
    ASSERT_NE(found, nullptr) << t.kind;
    expect_mode(*found, t);
    known++;
  }
  EXPECT_GE(known, 11);
}

TEST(EdidTables, cea_table_holds_the_standard_vics) {
  for (int vic = 0; vic <= 255; vic++) {
    bool valid = (vic >= 1 && vic <= 127) || (vic >= 193 && vic <= 219);
    EXPECT_EQ(drm_valid_cea_vic(vic), valid) << vic;
    const drm_display_mode* m = cea_mode_for_vic(vic);
    EXPECT_EQ(m != nullptr, valid) << vic;
    if (m) {
      expect_well_formed(*m);
      EXPECT_NE(m->picture_aspect, HDMI_PICTURE_ASPECT_NONE) << vic;
    }
  }
  for (const RefTiming& t : standard_timings()) {
    if (t.kind.rfind("VIC ", 0) != 0) continue;
    int vic = std::stoi(t.kind.substr(4));
    const drm_display_mode* m = cea_mode_for_vic(vic);
    ASSERT_NE(m, nullptr) << vic;
    expect_mode(*m, t);
    EXPECT_EQ(m->picture_aspect, aspect_of(t.aspect)) << vic;
  }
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

TEST(EdidTables, hdmi_vics_are_the_standard_ones) {
  int known = 0;
  for (const RefTiming& t : standard_timings()) {
    if (t.kind.rfind("HDMI VIC ", 0) != 0) continue;
    int vic = std::stoi(t.kind.substr(9));
    ASSERT_TRUE(vic >= 1 && vic <= 4) << t.kind;
    expect_mode(edid_4k_modes[vic], t);
    EXPECT_EQ(edid_4k_modes[vic].picture_aspect, aspect_of(t.aspect));
    known++;
  }
  EXPECT_EQ(known, 4);
}

TEST(EdidTables, established_timings_are_the_standard_ones) {
  // The standard's list, byte 0x23 bit 7 first; entry b of the table is
  // byte 0x23 + b / 8, bit b % 8, and entry 16 the manufacturer's timing
  // (byte 0x25 bit 7), 1152 x 864 at 75 Hz here.
  struct Est {
    int w, h;
    bool interlaced;
    int clock, hz;
  };
  const Est est[17] = {
      {720, 400, false, 28320, 70},  {720, 400, false, 35500, 88},   {640, 480, false, 25175, 60},
      {640, 480, false, 30240, 67},  {640, 480, false, 31500, 72},   {640, 480, false, 31500, 75},
      {800, 600, false, 36000, 56},  {800, 600, false, 40000, 60},   {800, 600, false, 50000, 72},
      {800, 600, false, 49500, 75},  {832, 624, false, 57284, 75},   {1024, 768, true, 44900, 87},
      {1024, 768, false, 65000, 60}, {1024, 768, false, 75000, 70},  {1024, 768, false, 78750, 75},
      {1280, 1024, false, 135000, 75}, {1152, 864, false, 108000, 75},
  };
  for (int b = 0; b < 17; b++) {
    const drm_display_mode& m = edid_est_modes[b];
    const Est& e = est[b < 16 ? (b / 8) * 8 + (7 - b % 8) : 16];
    SCOPED_TRACE(b);
    EXPECT_EQ(m.h_display, e.w);
    EXPECT_EQ(m.v_display, e.h);
    EXPECT_EQ((m.flags & DRM_MODE_FLAG_INTERLACE) != 0, e.interlaced);
    EXPECT_EQ(m.clock, e.clock);
    double hz = m.clock * 1000.0 / (m.h_total * static_cast<double>(m.v_total)) * (e.interlaced ? 2 : 1);
    EXPECT_NEAR(hz, e.hz, 1.0);
  }
}

TEST(EdidTables, established_timings_iii_resolve_to_dmts) {
  // Bytes 6-11 of the descriptor, bit 7 of byte 6 first: {w, h, Hz, reduced}.
  const minimode want[44] = {
      {640, 350, 85, 0},    {640, 400, 85, 0},    {720, 400, 85, 0},    {640, 480, 85, 0},    {848, 480, 60, 0},
      {800, 600, 85, 0},    {1024, 768, 85, 0},   {1152, 864, 75, 0},   {1280, 768, 60, 1},   {1280, 768, 60, 0},
      {1280, 768, 75, 0},   {1280, 768, 85, 0},   {1280, 960, 60, 0},   {1280, 960, 85, 0},   {1280, 1024, 60, 0},
      {1280, 1024, 85, 0},  {1360, 768, 60, 0},   {1440, 900, 60, 1},   {1440, 900, 60, 0},   {1440, 900, 75, 0},
      {1440, 900, 85, 0},   {1400, 1050, 60, 1},  {1400, 1050, 60, 0},  {1400, 1050, 75, 0},  {1400, 1050, 85, 0},
      {1680, 1050, 60, 1},  {1680, 1050, 60, 0},  {1680, 1050, 75, 0},  {1680, 1050, 85, 0},  {1600, 1200, 60, 0},
      {1600, 1200, 65, 0},  {1600, 1200, 70, 0},  {1600, 1200, 75, 0},  {1600, 1200, 85, 0},  {1792, 1344, 60, 0},
      {1792, 1344, 75, 0},  {1856, 1392, 60, 0},  {1856, 1392, 75, 0},  {1920, 1200, 60, 1},  {1920, 1200, 60, 0},
      {1920, 1200, 75, 0},  {1920, 1200, 85, 0},  {1920, 1440, 60, 0},  {1920, 1440, 75, 0},
  };
  orvtest::Machine machine;
  machine.run_program([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    for (int i = 0; i < 44; i++) {
      const minimode& mm = est3_modes[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(mm.w, want[i].w);
      EXPECT_EQ(mm.h, want[i].h);
      EXPECT_EQ(mm.r, want[i].r);
      EXPECT_EQ(mm.rb, want[i].rb);
      drm_display_mode* m = drm_mode_find_dmt(nullptr, mm.w, mm.h, mm.r, mm.rb);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->h_display, mm.w);
      EXPECT_EQ(m->v_display, mm.h);
      EXPECT_EQ(drm_mode_vrefresh(m), mm.r);
      drm_mode_destroy(nullptr, m);
    }
  });
}

}  // namespace
