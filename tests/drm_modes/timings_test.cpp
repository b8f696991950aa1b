// CVT and GTF timings against reference rows of a real-arithmetic model of
// the two formulas (timing_table.inc, written by oracle/timings_ref.py),
// over sizes from 640 to 7680 wide in several aspects and refresh rates from
// 24 to 240 Hz.
#include <cstdint>
#include <cstdio>

#include "tests/drm_modes/modes_fixture.h"

namespace {

using namespace orv;
using modestest::ModesTest;

struct cvt_ref {
  int reduced, interlaced, h, v, refresh;
  unsigned clock, hd, hss, hse, ht, vd, vss, vse, vt, flags;
};
struct gtf_ref {
  int h, v, refresh;
  unsigned clock, hd, hss, hse, ht, vd, vss, vse, vt;
};

#include "tests/drm_modes/timing_table.inc"

std::string describe(const drm_display_mode* m) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d  %d %d %d %d  %d %d %d %d  0x%x", m->clock, m->h_display, m->h_sync_start,
                m->h_sync_end, m->h_total, m->v_display, m->v_sync_start, m->v_sync_end, m->v_total, m->flags);
  return buf;
}

// The reference rows come from a real-arithmetic model of the formulas; the
// generators here use the integer arithmetic given for them, which moves a
// few values in a known way.  Everything else must be equal:
//  - CVT: the line period is truncated to whole picoseconds, so the clock may
//    be higher by what one picosecond of line period makes (clock² / (htotal ×
//    10^6) kHz) plus one 250 kHz step, v_total may have one line more (two
//    when interlaced: it counts both fields), and the blanking may come out
//    one 16-pixel cell wider (htotal +16, sync +8).
//  - GTF: the integer divisions truncate where the model rounds: the clock
//    may differ by up to 0.2 % + 10 kHz, v_total by one line and the blanking
//    by one 16-pixel cell.
struct ref_timing {
  int64_t clock;
  int hd, hss, hse, ht, vd, vss, vse, vt;
  unsigned flags;
};

std::string compare(const drm_display_mode* m, ref_timing r, bool cvt, bool interlaced) {
  std::string why;
  int cell = m->h_total - r.ht;
  if (cell != 0 && cell != 16 && !(cell == -16 && !cvt)) why += " htotal";
  if (m->h_sync_start - r.hss != cell / 2 || m->h_sync_end - r.hse != cell / 2) why += " hsync";
  if (m->h_display != r.hd) why += " hdisplay";
  if (m->v_display != r.vd || m->v_sync_start != r.vss || m->v_sync_end != r.vse) why += " vertical";
  int line = interlaced ? 2 : 1;
  int dv = m->v_total - r.vt;
  if (dv != 0 && dv != line && !(dv == -line && !cvt)) why += " vtotal";
  if (m->flags != r.flags) why += " flags";
  // The reference clock for our htotal.
  int64_t ref_clock = r.clock * m->h_total / r.ht;
  int64_t diff = m->clock - ref_clock;
  if (cvt) {
    int64_t one_ps = static_cast<int64_t>(static_cast<double>(m->clock) * m->clock / (m->h_total * 1e6)) + 1;
    if (m->clock % 250 || diff < (cell ? -250 : 0) || diff > 250 + one_ps) why += " clock";
  } else {
    if (diff < -(ref_clock / 500 + 10) || diff > ref_clock / 500 + 10) why += " clock";
  }
  return why;
}

TEST_F(ModesTest, cvt_matches_reference_timings) {
  run([] {
    for (const cvt_ref& r : kCvtRef) {
      drm_display_mode* m = drm_mode_cvt_create(nullptr, r.h, r.v, r.refresh, r.reduced, r.interlaced, false);
      ASSERT_NE(m, nullptr);
      ref_timing ref{r.clock, int(r.hd), int(r.hss), int(r.hse), int(r.ht), int(r.vd), int(r.vss), int(r.vse),
                     int(r.vt), r.flags};
      std::string why = compare(m, ref, true, r.interlaced);
      EXPECT_EQ(why, "") << r.h << "x" << r.v << "@" << r.refresh << (r.reduced ? " R" : "")
                         << (r.interlaced ? " i" : "") << "\n  got  " << describe(m) << "\n  want " << r.clock
                         << "  " << r.hd << " " << r.hss << " " << r.hse << " " << r.ht << "  " << r.vd << " "
                         << r.vss << " " << r.vse << " " << r.vt;
      char name[32];
      std::snprintf(name, sizeof name, "%dx%d%s", m->h_display, m->v_display, r.interlaced ? "i" : "");
      EXPECT_STREQ(m->name, name);
      drm_mode_destroy(nullptr, m);
    }
  });
}

TEST_F(ModesTest, gtf_matches_reference_timings) {
  run([] {
    for (const gtf_ref& r : kGtfRef) {
      drm_display_mode* m = drm_mode_gtf_create(nullptr, r.h, r.v, r.refresh, false, false);
      // A reference row whose sync starts inside the active area (low rates,
      // blanking narrower than the pulse) is no timing: no mode.
      if (r.hss < r.hd) {
        EXPECT_EQ(m, nullptr) << r.h << "x" << r.v << "@" << r.refresh;
        drm_mode_destroy(nullptr, m);
        continue;
      }
      ASSERT_NE(m, nullptr);
      ref_timing ref{r.clock, int(r.hd), int(r.hss), int(r.hse), int(r.ht), int(r.vd), int(r.vss), int(r.vse),
                     int(r.vt), DRM_MODE_FLAG_NHSYNC | DRM_MODE_FLAG_PVSYNC};
      std::string why = compare(m, ref, false, false);
      EXPECT_EQ(why, "") << r.h << "x" << r.v << "@" << r.refresh << "\n  got  " << describe(m) << "\n  want "
                         << r.clock << "  " << r.hd << " " << r.hss << " " << r.hse << " " << r.ht << "  " << r.vd
                         << " " << r.vss << " " << r.vse << " " << r.vt;
      drm_mode_destroy(nullptr, m);
    }
  });
}

}  // namespace
