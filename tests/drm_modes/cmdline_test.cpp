// The per-connector video mode option string and the mode made from it.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/drm_modes/modes_fixture.h"

namespace {

using namespace orv;
using modestest::ModesTest;

// The record in one line; fields not given stay at their zero values.
std::string describe(const drm_cmdline_mode& m) {
  // Comparing one text instead of many fields makes a failed check show the whole record, wanted
  // and parsed, side by side.
  char buf[256];
  std::snprintf(buf, sizeof buf, "name=%s spec=%d %dx%d bpp=%d:%d refresh=%d:%d R=%d i=%d M=%d m=%d force=%d "
                "rot=0x%x orient=%d margins=%u,%u,%u,%u",
                m.name, m.specified, m.xres, m.yres, m.bpp_specified, m.bpp, m.refresh_specified, m.refresh, m.rb,
                m.interlace, m.cvt, m.margins, static_cast<int>(m.force), m.rotation_reflection,
                m.panel_orientation, m.tv_margins.left, m.tv_margins.right, m.tv_margins.top, m.tv_margins.bottom);
  return buf;
}

// The defaults describe what the parser leaves when it finds nothing: all zero except the
// orientation, where -1 means unknown and 0 is already "normal".
struct expect {
  const char* name = "";
  bool spec = false;
  int x = 0, y = 0, bpp = -1, refresh = -1;  // -1: not specified
  bool rb = false, i = false, cvt = false, margins = false;
  // The numeric force value: 1 for 'd', 2 for 'e'.
  int force = 0;
  // One bit for each rotation, 0x1, 0x2, 0x4 and 0x8 for 0, 90, 180 and 270 degrees, plus 0x10 for
  // reflect_x and 0x20 for reflect_y.
  unsigned rot = 0;
  int orient = -1;
  unsigned ml = 0, mr = 0, mt = 0, mb = 0;
};

// Builds the record that a correct parse should give and prints it with the function above, so
// both sides of a comparison share one format.
std::string describe(const expect& e) {
  drm_cmdline_mode m{};
  std::strcpy(m.name, e.name);
  m.specified = e.spec;
  m.xres = e.x;
  m.yres = e.y;
  // The -1 turns into a cleared flag and a zero value: bpp 24 prints as "1:24", an absent one as
  // "0:0".
  m.bpp_specified = e.bpp >= 0;
  m.bpp = e.bpp >= 0 ? e.bpp : 0;
  m.refresh_specified = e.refresh >= 0;
  m.refresh = e.refresh >= 0 ? e.refresh : 0;
  m.rb = e.rb;
  m.interlace = e.i;
  m.cvt = e.cvt;
  m.margins = e.margins;
  m.force = static_cast<drm_connector_force>(e.force);
  m.rotation_reflection = e.rot;
  m.panel_orientation = e.orient;
  // The initialiser follows the field order bottom, left, right, top, not the order in which
  // expect declares its margins.
  m.tv_margins = {e.mb, e.ml, e.mr, e.mt};
  return describe(m);
}

// A resolution given in the string also sets the specified flag; a lone force or option leaves it
// clear.
expect res(int x, int y) {
  expect e;
  e.spec = true;
  e.x = x;
  e.y = y;
  return e;
}
// Takes its own copy, lets the function change it and returns it, so each table row can state its
// differences from a base in one expression.
template <typename F>
expect with(expect e, F f) {
  f(e);
  return e;
}

// Any option after the mode brings in a rotation: without a rotate option it is 0 degrees, bit
// 0x1. That is why "margin_top=3" expects rot 1 and "reflect_y" expects 0x21, while strings
// without options keep 0. With rotate=270 and both reflections the sum is 0x8 + 0x10 + 0x20 =
// 0x38. Repeating the same rotation is accepted.
TEST(cmdline, option_strings_that_parse) {
  struct {
    const char* option;
    expect want;
  } cases[] = {
      {"1024x768@60", with(res(1024, 768), [](expect& e) { e.refresh = 60; })},
      {"1024x768M-24@60e", with(res(1024, 768), [](expect& e) { e.cvt = true; e.bpp = 24; e.refresh = 60; e.force = 2; })},
      {"1024x768-24", with(res(1024, 768), [](expect& e) { e.bpp = 24; })},
      {"1920x1080MR", with(res(1920, 1080), [](expect& e) { e.cvt = e.rb = true; })},
      {"1920x1080RM", with(res(1920, 1080), [](expect& e) { e.cvt = e.rb = true; })},
      // Extras straight after the resolution when no bpp or refresh follows.
      {"1920x1080i", with(res(1920, 1080), [](expect& e) { e.i = true; })},
      {"1920x1080Mie", with(res(1920, 1080), [](expect& e) { e.cvt = e.i = true; e.force = 2; })},
      {"1920x1080@60im", with(res(1920, 1080), [](expect& e) { e.refresh = 60; e.i = e.margins = true; })},
      {"1920x1080-16@50d", with(res(1920, 1080), [](expect& e) { e.bpp = 16; e.refresh = 50; e.force = 1; })},
      // Forcing without a mode.
      {"e", with(expect{}, [](expect& e) { e.force = 2; })},
      {"d", with(expect{}, [](expect& e) { e.force = 1; })},
      {"D", with(expect{}, [](expect& e) { e.force = 2; })},  // not a DVI-I or HDMI-B connector
      {"e,panel_orientation=right_side_up", with(expect{}, [](expect& e) { e.force = 2; e.orient = 3; e.rot = 1; })},
      {"panel_orientation=left_side_up", with(expect{}, [](expect& e) { e.orient = 2; e.rot = 1; })},
      {"margin_top=3", with(expect{}, [](expect& e) { e.mt = 3; e.rot = 1; })},
      // Named modes.
      {"PAL", with(expect{}, [](expect& e) { e.name = "PAL"; e.spec = true; })},
      {"NTSC-16", with(expect{}, [](expect& e) { e.name = "NTSC"; e.spec = true; e.bpp = 16; })},
      {"PAL,rotate=90", with(expect{}, [](expect& e) { e.name = "PAL"; e.spec = true; e.rot = 2; })},
      // Options.
      {"1024x768,rotate=90,reflect_x", with(res(1024, 768), [](expect& e) { e.rot = 0x12; })},
      {"1024x768,rotate=0", with(res(1024, 768), [](expect& e) { e.rot = 0x1; })},
      {"1024x768,reflect_y", with(res(1024, 768), [](expect& e) { e.rot = 0x21; })},
      {"1024x768,reflect_x,reflect_y,rotate=270", with(res(1024, 768), [](expect& e) { e.rot = 0x38; })},
      {"1024x768,rotate=90,rotate=90", with(res(1024, 768), [](expect& e) { e.rot = 0x2; })},
      {"1024x768@60e,rotate=180", with(res(1024, 768), [](expect& e) { e.refresh = 60; e.force = 2; e.rot = 4; })},
      {"1920x1080-32@60,margin_left=10,margin_right=12,margin_top=14,margin_bottom=16",
       with(res(1920, 1080), [](expect& e) { e.bpp = 32; e.refresh = 60; e.ml = 10; e.mr = 12; e.mt = 14; e.mb = 16; e.rot = 1; })},
      {"1024x768,panel_orientation=upside_down", with(res(1024, 768), [](expect& e) { e.orient = 1; e.rot = 1; })},
      {"1024x768,panel_orientation=normal", with(res(1024, 768), [](expect& e) { e.orient = 0; e.rot = 1; })},
      // Option names may be shortened; the first in the list wins.
      {"1024x768,rot=180", with(res(1024, 768), [](expect& e) { e.rot = 4; })},
      {"1024x768,reflect", with(res(1024, 768), [](expect& e) { e.rot = 0x11; })},
      {"1024x768,margin=5", with(res(1024, 768), [](expect& e) { e.mr = 5; e.rot = 1; })},
      // Options before the refresh: no extras, the refresh still counts.
      {"1024x768-24,rotate=90@60", with(res(1024, 768), [](expect& e) { e.bpp = 24; e.refresh = 60; e.rot = 2; })},
  };
  for (auto& c : cases) {
    drm_cmdline_mode m;
    std::memset(&m, 0x5a, sizeof m);  // the parse zeroes the record first
    EXPECT_TRUE(drm_mode_parse_cmdline(c.option, nullptr, &m)) << c.option;
    // The whole record is compared, so a field that the string does not mention must not have been
    // touched either.
    EXPECT_EQ(describe(m), describe(c.want)) << c.option;
  }
}

// Several of these differ from an accepted string in one detail:
// "e,panel_orientation=right_side_up" parses but "e,rotate=90" does not, and bpp must come before
// refresh, so "1024x768@60-24" fails.
TEST(cmdline, option_strings_that_fail) {
  const char* cases[] = {
      "rotate=90",                       // rotation without a mode
      "e,rotate=90", "e,reflect_y",      // the same after a force
      "i", "m",                          // interlace or margins without a mode
      "1024x768,rotate=45",              // no such rotation
      "1024x768,rotate=90,rotate=180",   // two rotations
      "1024x768,rotate", "1024x768,rotate=", "1024x768,margin_left", "1024x768,margin_left=",
      "1024x768,margin_left=-5",         // the '-' starts a bpp
      "1024x768,panel_orientation", "1024x768,panel_orientation=sideways",
      "1024x768,panel_orientation=normalx",
      "1024x768,bogus", "1024x768,rotatex=90",
      "NTSC@60", "PAL@50",               // named modes take no refresh
      "NTSCX", "PA",
      "1920x1080ee", "1920x1080ed", "1920x1080z",  // two forces, an unknown extra
      "1024x", "x768", "1024", "1024y768", "1024x768-", "1024x768@", "1024x768@60-24",
      "-24", "@60", ",rotate=0", ",=90", "",  // no mode
  };
  for (const char* option : cases) {
    drm_cmdline_mode m;
    // Only the result is checked here; what the record holds after a failure is covered by the
    // null string below and by the next test.
    EXPECT_FALSE(drm_mode_parse_cmdline(option, nullptr, &m)) << option;
  }
  drm_cmdline_mode m;
  std::memset(&m, 0x5a, sizeof m);
  // A null string counts as no option: the result is false, but the record must still be cleared,
  // since it was filled with 0x5a before the call.
  EXPECT_FALSE(drm_mode_parse_cmdline(nullptr, nullptr, &m));
  EXPECT_EQ(describe(m), describe(expect{}));  // zeroed, orientation unknown
}

// The leading separator alone decides the result for some of these: "e" parses on its own, but
// ",e" does not.
TEST(cmdline, empty_name_part_selects_no_named_mode) {
  // A string that begins with '-', '@' or ',' has an empty name part; it is
  // not taken as the first named mode.
  for (const char* option : {"-24", "-16@60", "@60", ",rotate=90", ",margin_left=2", ",e"}) {
    drm_cmdline_mode m;
    EXPECT_FALSE(drm_mode_parse_cmdline(option, nullptr, &m)) << option;
    // The record was not initialised by the test, so this and the next check also require the
    // parser to clear it before it gives up.
    EXPECT_STREQ(m.name, "") << option;
    EXPECT_FALSE(m.specified) << option;
  }
}

// 'D' asks for the digital side, which gives a force of its own only on DVI-I and HDMI-B
// connectors. On the others listed it acts like 'e', as it does when no connector is passed.
TEST(cmdline, digital_force_depends_on_the_connector) {
  struct {
    int type;
    drm_connector_force force;
  } cases[] = {
      {DRM_MODE_CONNECTOR_DVII, DRM_FORCE_ON_DIGITAL}, {DRM_MODE_CONNECTOR_HDMIB, DRM_FORCE_ON_DIGITAL},
      {DRM_MODE_CONNECTOR_HDMIA, DRM_FORCE_ON},        {DRM_MODE_CONNECTOR_DisplayPort, DRM_FORCE_ON},
      {DRM_MODE_CONNECTOR_DVID, DRM_FORCE_ON},
  };
  for (auto& c : cases) {
    drm_connector conn{};
    conn.connector_type = c.type;
    drm_cmdline_mode m;
    // The letter is tried after a resolution and alone, since both places accept a force. The
    // parse must succeed before m.force is read, as m has no initial value.
    ASSERT_TRUE(drm_mode_parse_cmdline("1280x1024D", &conn, &m)) << c.type;
    EXPECT_EQ(m.force, c.force) << c.type;
    ASSERT_TRUE(drm_mode_parse_cmdline("D", &conn, &m)) << c.type;
    EXPECT_EQ(m.force, c.force) << c.type;
    // 'D' counts as a force, so adding 'e' makes two, which is refused just as "ee" is.
    EXPECT_FALSE(drm_mode_parse_cmdline("De", &conn, &m)) << c.type;
  }
}

// Parses the string and builds the mode. A mode that is returned belongs to the caller, who frees
// it with drm_mode_destroy; null means the options gave nothing to time.
drm_display_mode* from_option(const char* option) {
  drm_cmdline_mode cmd;
  EXPECT_TRUE(drm_mode_parse_cmdline(option, nullptr, &cmd)) << option;
  return drm_mode_create_from_cmdline(nullptr, &cmd);
}

TEST_F(ModesTest, mode_from_option_uses_cvt_or_gtf) {
  run([] {
    drm_display_mode* cvt = from_option("1024x768MR@75");
    // The three flags are reduced blanking, interlace and margins. 'R' sets the first, so the
    // reference must be made with exactly the same values.
    drm_display_mode* ref = drm_mode_cvt_create(nullptr, 1024, 768, 75, true, false, false);
    ASSERT_NE(cvt, nullptr);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(drm_mode_equal(cvt, ref));
    EXPECT_EQ(cvt->type, DRM_MODE_TYPE_USERDEF);
    // The reference supplies the plain timings. For a progressive mode the CRTC copy has to equal
    // them.
    EXPECT_EQ(cvt->crtc_h_total, ref->h_total);  // CRTC timings are filled
    EXPECT_EQ(cvt->crtc_clock, ref->clock);
    drm_mode_destroy(nullptr, cvt);
    drm_mode_destroy(nullptr, ref);

    // No refresh given: 60 Hz; no 'M': GTF; interlaced: halved for the CRTC.
    drm_display_mode* gtf = from_option("1920x1080im");
    // Here the two flags are interlace and margins, matching the letters 'i' and 'm'.
    ref = drm_mode_gtf_create(nullptr, 1920, 1080, 60, true, true);
    ASSERT_NE(gtf, nullptr);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(drm_mode_equal(gtf, ref));
    EXPECT_EQ(gtf->type, DRM_MODE_TYPE_USERDEF);
    EXPECT_EQ(gtf->crtc_v_display, gtf->v_display / 2);
    drm_mode_destroy(nullptr, gtf);
    drm_mode_destroy(nullptr, ref);

    // GTF makes 1368 of 1366; the option's width is restored.
    drm_display_mode* wide = from_option("1366x768@60");
    ref = drm_mode_gtf_create(nullptr, 1366, 768, 60, false, false);
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(ref->h_display, 1368);
    EXPECT_EQ(wide->h_display, 1366);
    // The sync pulse moves one pixel to the left and keeps its width, while the total stays. The
    // two pixels taken from the display, 1368 - 1366, are thus shared evenly between the front and
    // back porch, and the refresh rate does not change.
    EXPECT_EQ(wide->h_sync_start, ref->h_sync_start - 1);
    EXPECT_EQ(wide->h_sync_end, ref->h_sync_end - 1);
    EXPECT_EQ(wide->h_total, ref->h_total);
    // The name must be made again after the width is restored, or it would still show 1368.
    EXPECT_STREQ(wide->name, "1366x768");
    // The CRTC values have to be filled after the correction too, otherwise they would keep the
    // rounded width.
    EXPECT_EQ(wide->crtc_h_display, 1366);
    drm_mode_destroy(nullptr, wide);
    drm_mode_destroy(nullptr, ref);
    // CVT rounds 1366 down to 1360, which stays.
    drm_display_mode* cvt1366 = from_option("1366x768M");
    ASSERT_NE(cvt1366, nullptr);
    // CVT works in cells of 8 pixels and rounds down: 1366 / 8 gives 170 whole cells, and 170 * 8
    // = 1360. GTF rounds to the nearest cell, 171 * 8 = 1368, and only that result is corrected.
    EXPECT_EQ(cvt1366->h_display, 1360);
    drm_mode_destroy(nullptr, cvt1366);

    // Nothing to time: a named mode, a force only, a zero size.
    EXPECT_EQ(from_option("PAL"), nullptr);
    EXPECT_EQ(from_option("e"), nullptr);
    // The parser accepts a zero width or height, and from_option checks that it does; it is the
    // creation step that refuses to build the mode.
    EXPECT_EQ(from_option("0x768"), nullptr);
    EXPECT_EQ(from_option("1024x0M"), nullptr);
  });
}

}  // namespace
