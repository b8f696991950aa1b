// The mode record: names, refresh, CRTC timings, comparison, validation,
// status names and the program-facing record.
#include <cstring>
#include <string>

#include "tests/drm_modes/modes_fixture.h"

namespace {

using namespace orv;
using modestest::ModesTest;
using modestest::timing;

// The rate is clock × 1000 / (h_total × v_total), doubled for interlace and divided by 2 for
// double scan and by v_scan: 148500000 / (2200 × 1125) = 60. Input without a usable rate (a zero
// total, a negative clock, a divisor beyond 32 bits) gives 0, not an error.
TEST(modes, refresh_rate_rules) {
  struct {
    const char* what;
    drm_display_mode m;
    int hz;
  } cases[] = {
      {"1080p", timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125), 60},
      {"no htotal", timing(148500, 1920, 2008, 2052, 0, 1080, 1084, 1089, 1125), 0},
      {"no vtotal", timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 0), 0},
      {"interlaced: fields", timing(74250, 1920, 2008, 2052, 2200, 1080, 1084, 1094, 1125, DRM_MODE_FLAG_INTERLACE), 60},
      {"double scan", timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125, DRM_MODE_FLAG_DBLSCAN), 30},
      {"negative clock", timing(-148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125), 0},
      // 25175 kHz / 800 / 525 = 59.94: rounded to nearest.
      {"rounded to nearest", timing(25175, 640, 656, 752, 800, 480, 490, 492, 525), 60},
      {"rounded down below .5", timing(25175, 640, 656, 752, 800, 480, 490, 492, 535), 59},
      // 65535 × 65535 × 2 (double scan) leaves 32 bits.
      {"denominator overflow", timing(2000000, 1, 1, 1, 65535, 1, 1, 1, 65535, DRM_MODE_FLAG_DBLSCAN), 0},
  };
  // The other rows leave v_scan at 0. This one shows that 1 also means no line repetition, so the
  // row must still give 60.
  cases[0].m.v_scan = 1;
  for (auto& c : cases) EXPECT_EQ(drm_mode_vrefresh(&c.m), c.hz) << c.what;
  drm_display_mode vscan = timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125);
  // Each line is scanned three times, so 60 Hz becomes 60 / 3 = 20.
  vscan.v_scan = 3;
  EXPECT_EQ(drm_mode_vrefresh(&vscan), 20);
  vscan.v_scan = 40000;  // 2200 × 1125 × 40000 leaves 32 bits
  EXPECT_EQ(drm_mode_vrefresh(&vscan), 0);
}

// The name is a stored string that does not follow the fields: after a change of size or interlace
// flag it is old until drm_mode_set_name runs again. The last case uses the largest size the
// 16-bit fields can hold, which gives the longest name.
TEST(modes, name_is_size_and_interlace_mark) {
  drm_display_mode m = timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125);
  drm_mode_set_name(&m);
  EXPECT_STREQ(m.name, "1920x1080");
  m.flags |= DRM_MODE_FLAG_INTERLACE;
  drm_mode_set_name(&m);
  EXPECT_STREQ(m.name, "1920x1080i");
  m.h_display = 65535;
  m.v_display = 65535;
  drm_mode_set_name(&m);
  EXPECT_STREQ(m.name, "65535x65535i");
}

// Covers how the crtc_ fields are derived from the plain ones. Each call starts again from the
// plain values, so calling it repeatedly with other adjustments on the same record does not
// accumulate.
TEST(modes, crtc_timings_apply_each_adjustment) {
  // 1080i: frame values; halved they are one field.
  drm_display_mode m = timing(74250, 1920, 2008, 2052, 2200, 1080, 1084, 1094, 1125, DRM_MODE_FLAG_INTERLACE);
  m.h_skew = 7;
  // Without CRTC_INTERLACE_HALVE_V an interlaced mode keeps its frame values.
  drm_mode_set_crtc_timings(&m, 0);
  EXPECT_EQ(m.crtc_clock, 74250);
  EXPECT_EQ(m.crtc_h_display, 1920);
  EXPECT_EQ(m.crtc_h_sync_start, 2008);
  EXPECT_EQ(m.crtc_h_sync_end, 2052);
  EXPECT_EQ(m.crtc_h_total, 2200);
  EXPECT_EQ(m.crtc_h_skew, 7);
  EXPECT_EQ(m.crtc_v_display, 1080);
  EXPECT_EQ(m.crtc_v_total, 1125);
  drm_mode_set_crtc_timings(&m, CRTC_INTERLACE_HALVE_V);
  EXPECT_EQ(m.crtc_v_display, 540);
  EXPECT_EQ(m.crtc_v_sync_start, 542);
  EXPECT_EQ(m.crtc_v_sync_end, 547);
  // Halving drops the remainder: 1125 / 2 gives 562, so the field total loses the half line.
  EXPECT_EQ(m.crtc_v_total, 562);

  drm_display_mode d = timing(25175, 640, 656, 752, 800, 240, 245, 247, 262, DRM_MODE_FLAG_DBLSCAN);
  d.v_scan = 2;
  drm_mode_set_crtc_timings(&d, 0);  // doubled, then twice again for v_scan
  // Both factors apply: 240 × 2 × 2 = 960, and likewise 262 × 4 = 1048 for the total.
  EXPECT_EQ(d.crtc_v_display, 960);
  EXPECT_EQ(d.crtc_v_sync_start, 980);
  EXPECT_EQ(d.crtc_v_sync_end, 988);
  EXPECT_EQ(d.crtc_v_total, 1048);
  // Only the double-scan factor is left out; v_scan still gives 240 × 2 = 480. A result built on
  // the previous call's 960 would show here.
  drm_mode_set_crtc_timings(&d, CRTC_NO_DBLSCAN);
  EXPECT_EQ(d.crtc_v_display, 480);
  drm_mode_set_crtc_timings(&d, CRTC_NO_DBLSCAN | CRTC_NO_VSCAN);
  EXPECT_EQ(d.crtc_v_display, 240);
  EXPECT_EQ(d.crtc_v_total, 262);

  // Frame packing: two frames of active space, twice the clock.
  drm_display_mode fp = timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125, DRM_MODE_FLAG_3D_FRAME_PACKING);
  drm_mode_set_crtc_timings(&fp, CRTC_STEREO_DOUBLE);
  EXPECT_EQ(fp.crtc_clock, 297000);
  // The second frame starts one full v_total after the first, blanking included, so 1125 is added
  // to the display and sync positions: 1080 + 1125 = 2205. The total becomes 2 × 1125.
  EXPECT_EQ(fp.crtc_v_display, 1080 + 1125);
  EXPECT_EQ(fp.crtc_v_sync_start, 1084 + 1125);
  EXPECT_EQ(fp.crtc_v_sync_end, 1089 + 1125);
  EXPECT_EQ(fp.crtc_v_total, 2250);
  // In this layout both views share one ordinary frame, so CRTC_STEREO_DOUBLE changes neither the
  // clock nor the lines.
  drm_display_mode sbs = timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125, DRM_MODE_FLAG_3D_TOP_AND_BOTTOM);
  drm_mode_set_crtc_timings(&sbs, CRTC_STEREO_DOUBLE);
  EXPECT_EQ(sbs.crtc_clock, 148500);
  EXPECT_EQ(sbs.crtc_v_total, 1125);

  int w = 0, h = 0;
  drm_mode_crtc_display_size(&fp, &w, &h);
  EXPECT_EQ(w, 1920);
  // The size covers both packed frames and the blanking between them, not the 1080 lines of the
  // plain mode.
  EXPECT_EQ(h, 2205);
  drm_mode_crtc_display_size(&d, &w, &h);  // no double scan, no v_scan
  EXPECT_EQ(h, 240);

  drm_mode_set_crtc_timings(nullptr, 0);  // ignored
}

// Blanking starts at the earlier of display end and sync start, and ends at the later of total and
// sync end. In the first mode that is min(1000, 900) = 900 and max(1050, 1100) = 1100. For an
// ordered timing it comes down to display end and total, as the second mode shows.
TEST(modes, blanking_spans_sync_and_display) {
  // Sync inside the active area (a broken mode): blanking starts at the sync.
  drm_display_mode m = timing(100000, 1000, 900, 1100, 1050, 700, 650, 760, 750);
  drm_mode_set_crtc_timings(&m, 0);
  EXPECT_EQ(m.crtc_h_blank_start, 900);
  EXPECT_EQ(m.crtc_h_blank_end, 1100);
  EXPECT_EQ(m.crtc_v_blank_start, 650);
  EXPECT_EQ(m.crtc_v_blank_end, 760);
  drm_display_mode n = timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125);
  drm_mode_set_crtc_timings(&n, 0);
  EXPECT_EQ(n.crtc_h_blank_start, 1920);
  EXPECT_EQ(n.crtc_h_blank_end, 2200);
  EXPECT_EQ(n.crtc_v_blank_start, 1080);
  EXPECT_EQ(n.crtc_v_blank_end, 1125);
}

TEST(modes, match_flags_select_what_is_compared) {
  // Each row makes one kind of change to a copy of this record and gives the result of the three
  // comparisons, from strictest to loosest. The looser ones both ignore clock and aspect; the last
  // also ignores the 3D layout. Type and name count in none of them.
  const drm_display_mode base = timing(600000, 3840, 4016, 4104, 4400, 2160, 2168, 2178, 2250, 0x5);
  struct {
    const char* what;
    void (*change)(drm_display_mode*);
    bool equal, ignore_clock, ignore_clock_stereo;
  } cases[] = {
      {"same", [](drm_display_mode*) {}, true, true, true},
      // 600100 kHz has the same whole-picosecond period (1666 ps).
      {"clock within a picosecond", [](drm_display_mode* m) { m->clock = 600100; }, true, true, true},
      {"clock a picosecond off", [](drm_display_mode* m) { m->clock = 600400; }, false, true, true},
      {"clock 0", [](drm_display_mode* m) { m->clock = 0; }, false, true, true},
      {"h_skew", [](drm_display_mode* m) { m->h_skew = 1; }, false, false, false},
      {"v_scan", [](drm_display_mode* m) { m->v_scan = 2; }, false, false, false},
      {"v_total", [](drm_display_mode* m) { m->v_total++; }, false, false, false},
      {"sync flags", [](drm_display_mode* m) { m->flags = 0xa; }, false, false, false},
      {"3D layout", [](drm_display_mode* m) { m->flags |= DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF; }, false, false, true},
      {"aspect", [](drm_display_mode* m) { m->picture_aspect = HDMI_PICTURE_ASPECT_16_9; }, false, true, true},
      {"type and name", [](drm_display_mode* m) { m->type = DRM_MODE_TYPE_PREFERRED; m->name[0] = 'x'; }, true, true, true},
  };
  for (auto& c : cases) {
    // A fresh copy for each row keeps one row's change from leaking into the next.
    drm_display_mode b = base;
    c.change(&b);
    EXPECT_EQ(drm_mode_equal(&base, &b), c.equal) << c.what;
    EXPECT_EQ(drm_mode_equal_ignore_clock(&base, &b), c.ignore_clock) << c.what;
    EXPECT_EQ(drm_mode_equal_ignore_clock_stereo(&base, &b), c.ignore_clock_stereo) << c.what;
  }
  // A clock of 0 has no period to compare, yet two such modes count as equal. Against a non-zero
  // clock the result is false, as the "clock 0" row shows.
  drm_display_mode zero = base;
  zero.clock = 0;
  drm_display_mode zero2 = zero;
  EXPECT_TRUE(drm_mode_equal(&zero, &zero2));
  // Two null pointers match, while a null and a mode do not, even with flags 0, where there is no
  // field to compare.
  EXPECT_TRUE(drm_mode_match(nullptr, nullptr, 0x1f));
  EXPECT_FALSE(drm_mode_match(&base, nullptr, 0));
  EXPECT_FALSE(drm_mode_match(nullptr, &base, 0));
}

// The device's check is a plain function pointer and cannot carry state, so its answer and call
// count live in these two variables. A test has to set both before it uses the hook.
drm_mode_status hook_status;
int hook_calls;
drm_mode_status hook(drm_device*, const drm_display_mode*) {
  ++hook_calls;
  return hook_status;
}

// The checks run in a fixed order and the first failure gives the status: type and flags, then
// clock, then horizontal, then vertical timings. Rows with two faults, such as a bad type with
// clock 0, pin that order. Within an axis equal neighbours are accepted, so a sync may start right
// at the display end.
TEST(modes, basic_validity_rules_in_order) {
  struct {
    const char* what;
    void (*change)(drm_display_mode*);
    drm_mode_status status;
  } cases[] = {
      {"valid", [](drm_display_mode*) {}, MODE_OK},
      {"all accepted type bits", [](drm_display_mode* m) { m->type = 0x68; }, MODE_OK},
      {"unknown type bit", [](drm_display_mode* m) { m->type = 0x01; }, MODE_BAD},
      {"broadcast", [](drm_display_mode* m) { m->flags |= DRM_MODE_FLAG_BCAST; }, MODE_BAD},
      {"pixel multiplex", [](drm_display_mode* m) { m->flags |= DRM_MODE_FLAG_PIXMUX; }, MODE_BAD},
      {"flag above the 3D field", [](drm_display_mode* m) { m->flags |= 0x80000; }, MODE_BAD},
      {"3D layout 8", [](drm_display_mode* m) { m->flags |= DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF; }, MODE_OK},
      {"3D layout 9", [](drm_display_mode* m) { m->flags |= 9u << 14; }, MODE_BAD},
      {"bad type before no clock", [](drm_display_mode* m) { m->type = 0x80; m->clock = 0; }, MODE_BAD},
      {"no clock", [](drm_display_mode* m) { m->clock = 0; }, MODE_CLOCK_LOW},
      {"no clock before bad timings", [](drm_display_mode* m) { m->clock = 0; m->h_display = 0; }, MODE_CLOCK_LOW},
      {"no width", [](drm_display_mode* m) { m->h_display = 0; }, MODE_H_ILLEGAL},
      {"hsync before display end", [](drm_display_mode* m) { m->h_sync_start = 1919; }, MODE_H_ILLEGAL},
      {"hsync ends before start", [](drm_display_mode* m) { m->h_sync_end = 2007; }, MODE_H_ILLEGAL},
      {"htotal inside sync", [](drm_display_mode* m) { m->h_total = 2051; }, MODE_H_ILLEGAL},
      {"sync at display end", [](drm_display_mode* m) { m->h_sync_start = 1920; m->v_sync_start = 1080; }, MODE_OK},
      {"no height", [](drm_display_mode* m) { m->v_display = 0; }, MODE_V_ILLEGAL},
      {"vsync before display end", [](drm_display_mode* m) { m->v_sync_start = 1079; }, MODE_V_ILLEGAL},
      {"vsync ends before start", [](drm_display_mode* m) { m->v_sync_end = 1083; }, MODE_V_ILLEGAL},
      {"vtotal inside sync", [](drm_display_mode* m) { m->v_total = 1088; }, MODE_V_ILLEGAL},
      {"horizontal before vertical", [](drm_display_mode* m) { m->h_total = 1; m->v_total = 1; }, MODE_H_ILLEGAL},
  };
  for (auto& c : cases) {
    drm_display_mode m = modestest::mode_1080p();
    c.change(&m);
    // With a null device only the basic rules run.
    EXPECT_EQ(drm_mode_validate_for_device(nullptr, &m), c.status) << c.what;
  }

  // The device's check comes last and only for modes that pass the rules.
  static const drm_mode_config_funcs funcs = {.mode_valid = hook};
  drm_device dev{};
  dev.mode_config.funcs = &funcs;
  // A status that the basic rules do not give in the rows above, so seeing it proves that the
  // answer came from the hook.
  hook_status = MODE_CLOCK_HIGH;
  hook_calls = 0;
  drm_display_mode m = modestest::mode_1080p();
  EXPECT_EQ(drm_mode_validate_for_device(&dev, &m), MODE_CLOCK_HIGH);
  EXPECT_EQ(hook_calls, 1);
  m.v_display = 0;
  EXPECT_EQ(drm_mode_validate_for_device(&dev, &m), MODE_V_ILLEGAL);
  // Still 1: the height of 0 was refused before the hook could be asked.
  EXPECT_EQ(hook_calls, 1);
  // A function table whose mode_valid is null; the device's check is then skipped and the basic
  // result stands.
  static const drm_mode_config_funcs no_hook = {};
  dev.mode_config.funcs = &no_hook;
  m = modestest::mode_1080p();
  EXPECT_EQ(drm_mode_validate_for_device(&dev, &m), MODE_OK);
}

// The limits are inclusive, and a limit of 0 or less switches off the check for that dimension
// alone: with (-1, 1079) the width passes and the height is still refused. When both are too
// large, the width is the one reported.
TEST(modes, max_size_limits_width_then_height) {
  drm_display_mode m = modestest::mode_1080p();
  EXPECT_EQ(drm_mode_validate_max_size(&m, 1920, 1080), MODE_OK);
  EXPECT_EQ(drm_mode_validate_max_size(&m, 1919, 1079), MODE_VIRTUAL_X);
  EXPECT_EQ(drm_mode_validate_max_size(&m, 1920, 1079), MODE_VIRTUAL_Y);
  EXPECT_EQ(drm_mode_validate_max_size(&m, 0, 0), MODE_OK);  // no limit
  EXPECT_EQ(drm_mode_validate_max_size(&m, -1, 1079), MODE_VIRTUAL_Y);
}

TEST_F(ModesTest, status_names_and_out_of_range_status) {
  run([this] {
    struct {
      int status;
      const char* name;
    } names[] = {{-3, "STALE"},      {-2, "BAD"},        {-1, "ERROR"},        {0, "OK"},
                 {3, "H_ILLEGAL"},   {11, "VIRTUAL_X"},  {16, "CLOCK_LOW"},    {29, "PANEL"},
                 {30, "INTERLACE_WIDTH"}, {33, "ONE_SIZE"}, {34, "NO_REDUCED"}, {36, "NO_420"}};
    size_t mark = machine.board().size();
    for (auto& n : names) EXPECT_STREQ(drm_mode_status_name(n.status), n.name) << n.status;
    // Every status of the enumeration has a name.
    for (int s = MODE_STALE; s <= MODE_NO_420; ++s) EXPECT_STRNE(drm_mode_status_name(s), "") << s;
    EXPECT_EQ(modestest::count_of(machine.board().substr(mark), "WARNING"), 0);
    // 37 and -4 lie one step beyond the ends of the range, -3 to 36, and so catch a bound that is
    // off by one.
    for (int bad : {37, -4, 1000}) {
      mark = machine.board().size();
      // An unknown status gives an empty string and not a null pointer, so a caller can print the
      // result directly.
      EXPECT_STREQ(drm_mode_status_name(bad), "");
      EXPECT_NE(machine.board().substr(mark).find("WARNING"), std::string::npos) << bad;
    }
  });
}

TEST_F(ModesTest, to_program_record_carries_refresh_aspect_and_name) {
  run([this] {
    drm_display_mode m = modestest::mode_1080p();
    m.type = DRM_MODE_TYPE_PREFERRED | DRM_MODE_TYPE_DRIVER;
    m.h_skew = 3;
    m.v_scan = 1;
    m.picture_aspect = HDMI_PICTURE_ASPECT_256_135;
    drm_mode_modeinfo out;
    // Filling the record with 0xff first makes a field that the conversion does not write show up
    // as a wrong value.
    std::memset(&out, 0xff, sizeof out);
    drm_mode_to_uapi(&out, &m);
    EXPECT_EQ(out.clock, 148500u);
    EXPECT_EQ(out.h_display, 1920);
    EXPECT_EQ(out.h_sync_start, 2008);
    EXPECT_EQ(out.h_sync_end, 2052);
    EXPECT_EQ(out.h_total, 2200);
    EXPECT_EQ(out.h_skew, 3);
    EXPECT_EQ(out.v_display, 1080);
    EXPECT_EQ(out.v_sync_start, 1084);
    EXPECT_EQ(out.v_sync_end, 1089);
    EXPECT_EQ(out.v_total, 1125);
    EXPECT_EQ(out.v_scan, 1);
    // Computed during the conversion from clock and totals; the test gives the mode no refresh of
    // its own.
    EXPECT_EQ(out.vrefresh, 60u);
    // The aspect travels in the flags from bit 19 up, where 256:135 is 4. The low bits are the
    // mode's own sync flags.
    EXPECT_EQ(out.flags, 0x5u | (4u << 19));
    EXPECT_EQ(out.type, 0x48u);
    EXPECT_STREQ(out.name, "1920x1080");

    // A name filling all 32 bytes is cut and terminated.
    std::memset(m.name, 'n', sizeof m.name);
    m.picture_aspect = HDMI_PICTURE_ASPECT_4_3;
    drm_mode_to_uapi(&out, &m);
    // 31 characters and the terminator fill the 32-byte field.
    EXPECT_EQ(std::strlen(out.name), 31u);
    EXPECT_EQ(out.flags, 0x5u | (1u << 19));
    // This looks at the whole board, so it covers both conversions above.
    EXPECT_EQ(modestest::count_of(machine.board(), "WARNING"), 0);

    size_t mark = machine.board().size();
    // 7 is not a value of the enumeration, hence the cast. Such a mode is still converted: the
    // aspect bits stay clear and a message goes to the board.
    m.picture_aspect = static_cast<hdmi_picture_aspect>(7);
    drm_mode_to_uapi(&out, &m);
    EXPECT_EQ(out.flags, 0x5u);  // nothing added
    EXPECT_NE(machine.board().substr(mark).find("Invalid aspect ratio (07) on mode\n"), std::string::npos)
        << machine.board();
  });
}

// A valid record that each case below changes in one place. Fields not named here are 0, the type
// among them.
drm_mode_modeinfo program_1080p() {
  drm_mode_modeinfo u{};
  u.clock = 148500;
  u.h_display = 1920;
  u.h_sync_start = 2008;
  u.h_sync_end = 2052;
  u.h_total = 2200;
  u.v_display = 1080;
  u.v_sync_start = 1084;
  u.v_sync_end = 1089;
  u.v_total = 1125;
  u.vrefresh = 60;
  u.flags = 0x5;
  std::strcpy(u.name, "1920x1080");
  return u;
}

// Return values are negative Linux error numbers: -34 is ERANGE, for numbers too large for a
// signed int, and -22 is EINVAL. Range and aspect are checked before the mode's status is touched;
// a record that fails validation later leaves the reason in m.status.
TEST(modes, from_program_record_checks_everything) {
  struct {
    const char* what;
    void (*change)(drm_mode_modeinfo*);
    int ret;
    int status;  // left in the mode when the record got that far; 99: untouched
  } cases[] = {
      {"valid", [](drm_mode_modeinfo*) {}, 0, MODE_OK},
      {"clock above 2^31-1", [](drm_mode_modeinfo* u) { u->clock = 0x80000000u; }, -34, 99},
      {"clock 2^31-1", [](drm_mode_modeinfo* u) { u->clock = 0x7fffffffu; }, 0, MODE_OK},
      {"refresh above 2^31-1", [](drm_mode_modeinfo* u) { u->vrefresh = 0xffffffffu; }, -34, 99},
      {"aspect 5", [](drm_mode_modeinfo* u) { u->flags |= 5u << 19; }, -22, 99},
      {"aspect 15", [](drm_mode_modeinfo* u) { u->flags |= 15u << 19; }, -22, 99},
      {"hsync below display", [](drm_mode_modeinfo* u) { u->h_sync_start = 1900; }, -22, MODE_H_ILLEGAL},
      {"vtotal below sync", [](drm_mode_modeinfo* u) { u->v_total = 1000; }, -22, MODE_V_ILLEGAL},
      {"no clock", [](drm_mode_modeinfo* u) { u->clock = 0; }, -22, MODE_CLOCK_LOW},
      {"broadcast flag", [](drm_mode_modeinfo* u) { u->flags |= DRM_MODE_FLAG_BCAST; }, -22, MODE_BAD},
      {"flag above the aspect bits", [](drm_mode_modeinfo* u) { u->flags |= 1u << 23; }, -22, MODE_BAD},
      // Unknown type bits are dropped, not refused.
      {"unknown type bits", [](drm_mode_modeinfo* u) { u->type = 0xff; }, 0, MODE_OK},
  };
  for (auto& c : cases) {
    drm_mode_modeinfo u = program_1080p();
    c.change(&u);
    drm_display_mode m{};
    // 99 is no valid status, so finding it afterwards shows that the call returned before
    // validating the mode.
    m.status = 99;
    EXPECT_EQ(drm_mode_from_uapi(nullptr, &m, &u), c.ret) << c.what;
    EXPECT_EQ(m.status, c.status) << c.what;
  }

  drm_mode_modeinfo u = program_1080p();
  u.type = 0xff;
  // The 2 at bit 19 is the 16:9 aspect. On the way in it must move out of the flags and into
  // picture_aspect, since the mode's own flags use bit 19 for nothing that validation accepts.
  u.flags = DRM_MODE_FLAG_INTERLACE | DRM_MODE_FLAG_PHSYNC | (2u << 19);
  u.h_skew = 4;
  u.v_scan = 1;
  // All 32 bytes are letters, so the conversion has to end the name itself; a plain string copy
  // would read past the field.
  std::memset(u.name, 'q', sizeof u.name);  // no terminator
  drm_display_mode m{};
  ASSERT_EQ(drm_mode_from_uapi(nullptr, &m, &u), 0);
  EXPECT_EQ(m.clock, 148500);
  EXPECT_EQ(m.h_skew, 4);
  EXPECT_EQ(m.v_scan, 1);
  // 0xff is reduced to the accepted bits, 0x68, and the call still succeeds.
  EXPECT_EQ(m.type, 0x68);
  EXPECT_EQ(m.flags, DRM_MODE_FLAG_INTERLACE | DRM_MODE_FLAG_PHSYNC);
  EXPECT_EQ(m.picture_aspect, HDMI_PICTURE_ASPECT_16_9);
  EXPECT_EQ(std::strlen(m.name), 31u);
  EXPECT_EQ(m.crtc_v_display, 540);  // interlaced: halved for the CRTC
  // Halving for interlace applies to the vertical values and leaves the clock as it was.
  EXPECT_EQ(m.crtc_clock, 148500);

  // And back: the aspect returns to the flags.
  drm_mode_modeinfo back{};
  drm_mode_to_uapi(&back, &m);
  EXPECT_EQ(back.flags, u.flags);
  // The type does not return as the 0xff that was sent, because the unknown bits were dropped on
  // the way in.
  EXPECT_EQ(back.type, 0x68u);
}

// Copying the list link along with the values would corrupt the list: two records would claim the
// same neighbours. src and other live on the stack and are linked only into a local list, so dup
// is the one record here that has to be destroyed.
TEST_F(ModesTest, duplicate_and_copy_keep_the_list_link) {
  run([] {
    drm_display_mode src = modestest::mode_1080p();
    src.type = DRM_MODE_TYPE_PREFERRED;
    src.width_mm = 600;
    src.picture_aspect = HDMI_PICTURE_ASPECT_16_9;
    LIST_HEAD(list);
    list_add_tail(&src.head, &list);
    drm_display_mode* dup = drm_mode_duplicate(nullptr, &src);
    ASSERT_NE(dup, nullptr);
    EXPECT_TRUE(drm_mode_equal(dup, &src));
    EXPECT_EQ(dup->width_mm, 600);
    EXPECT_STREQ(dup->name, "1920x1080");
    EXPECT_EQ(dup->type, DRM_MODE_TYPE_PREFERRED);

    // The values differ from those of src throughout, so equality after the copy can only come
    // from the copy.
    drm_display_mode other = timing(1, 2, 3, 4, 5, 6, 7, 8, 9);
    list_add_tail(&other.head, &list);
    drm_mode_copy(&other, dup);  // `other` stays in the list
    EXPECT_TRUE(drm_mode_equal(&other, &src));
    // The list must still run head, src, other and back to head; these three checks cover the
    // links on both sides of `other`.
    EXPECT_EQ(list.prev, &other.head);
    EXPECT_EQ(other.head.prev, &src.head);
    EXPECT_EQ(other.head.next, &list);
    drm_mode_destroy(nullptr, dup);
    // Destroying a null mode is allowed and does nothing.
    drm_mode_destroy(nullptr, nullptr);
  });
}

TEST_F(ModesTest, modeline_debug_line) {
  std::string shown = run([] {
    modestest::show_kms_debug();
    drm_display_mode m = modestest::mode_1080p();
    m.type = DRM_MODE_TYPE_DRIVER;
    drm_mode_log_modeline(&m);
  });
  // After the name come the refresh, the clock, the four horizontal and four vertical values, then
  // type and flags in hex. The 60 is computed from the timings.
  EXPECT_NE(shown.find("] Modeline \"1920x1080\": 60 148500 1920 2008 2052 2200 1080 1084 1089 1125 0x40 0x5\n"),
            std::string::npos)
      << shown;
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(shown.rfind("[drm:", 0), 0u) << shown;
  EXPECT_EQ(modestest::count_of(shown, "Modeline"), 1);
}

TEST_F(ModesTest, modeline_is_silent_outside_the_kms_category) {
  std::string hidden = run([] {
    // The level is as high as in show_kms_debug, so the category mask alone must hold the line
    // back.
    orv::console_set_level(7);
    orv::drm_debug_mask = DRM_UT_CORE;
    drm_display_mode m = modestest::mode_1080p();
    drm_mode_log_modeline(&m);
  });
  // run returns everything written since before its own set-up, so that has to be silent as well.
  EXPECT_EQ(hidden, "");
}

}  // namespace
