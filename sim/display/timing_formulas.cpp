// The coordinated and generalized timing formulas (see timing_tables.h) as
// the published formulas state them: real arithmetic, rounded only where
// the formulas round (whole character cells of 8 pixels, whole lines, the
// 0.25 MHz clock step of the coordinated formula).  A source that makes its
// modes in integer steps may land a line away from these; the monitor's
// judgement allows that (monitor.cpp).
#include <math.h>

#include "sim/display/timing_tables.h"

namespace sim {

namespace {

constexpr double kCell = 8;

// The formulas' sync start and end, and total, into a wire timing.
void place(WireTiming* t, uint32_t h_display, uint32_t h_sync_start, uint32_t h_sync_end, uint32_t h_total,
           uint32_t v_display, uint32_t v_sync_start, uint32_t v_sync_end, uint32_t v_total) {
  t->h_active = h_display, t->h_front = h_sync_start - h_display, t->h_sync = h_sync_end - h_sync_start;
  t->h_total = h_total;
  t->v_active = v_display, t->v_front = v_sync_start - v_display, t->v_sync = v_sync_end - v_sync_start;
  t->v_total = v_total;
}

// The spreadsheet's ROUND: halves away from zero.
double round_half_up(double x) { return floor(x + 0.5); }

}  // namespace

bool cvt_timing(uint32_t w, uint32_t h, uint32_t hz, bool reduced, bool interlaced, WireTiming* out) {
  if (!w || !h) return false;
  if (!hz) hz = 60;
  // The active width in whole character cells; no margins.
  const double h_pixels = floor(w / kCell) * kCell;
  const double v_lines = interlaced ? floor(h / 2.0) : h;
  const double field_rate = interlaced ? 2.0 * hz : hz;
  const double interlace = interlaced ? 0.5 : 0;
  if (!v_lines || h_pixels < kCell) return false;
  // The vertical sync's width names the picture's aspect (4:3, 16:9,
  // 16:10, 5:4 or 15:9; any other 10 lines).
  uint32_t vsync = 10;
  if (uint64_t(w) * 3 == uint64_t(h) * 4) vsync = 4;
  else if (uint64_t(w) * 9 == uint64_t(h) * 16) vsync = 5;
  else if (uint64_t(w) * 10 == uint64_t(h) * 16) vsync = 6;
  else if (uint64_t(w) * 4 == uint64_t(h) * 5 || uint64_t(w) * 9 == uint64_t(h) * 15) vsync = 7;
  // Front porch 3 lines, back porch at least 6.
  constexpr double kFrontPorch = 3, kMinBackPorch = 6;
  double h_total, h_sync_start, h_sync_end, field_lines, clock_mhz;
  if (!reduced) {
    // The line period (us) the 550 us of sync and back porch leave.
    constexpr double kMinSyncBp = 550;
    const double frame_us = 1e6 / field_rate - kMinSyncBp;
    if (frame_us <= 0) return false;
    const double h_period = frame_us / (v_lines + kFrontPorch + interlace);
    double sync_bp = floor(kMinSyncBp / h_period) + 1;
    if (sync_bp < vsync + kMinBackPorch) sync_bp = vsync + kMinBackPorch;
    field_lines = v_lines + sync_bp + interlace + kFrontPorch;
    // The blanking's share of the line (%): C' - M' x period / 1000, C' 30
    // and M' 300 from the default parameters, at least 20; whole pairs of
    // cells.
    double duty = 30.0 - 300.0 * h_period / 1000.0;
    if (duty < 20) duty = 20;
    const double h_blank = floor(h_pixels * duty / (100 - duty) / (2 * kCell)) * 2 * kCell;
    h_total = h_pixels + h_blank;
    clock_mhz = 0.25 * floor(h_total / h_period / 0.25);
    const double h_sync = floor(0.08 * h_total / kCell) * kCell;
    h_sync_end = h_pixels + h_blank / 2;
    h_sync_start = h_sync_end - h_sync;
  } else {
    // Reduced blanking: 160 pixels (front porch 48, sync 32) and at least
    // 460 us of vertical blanking.
    constexpr double kMinVBlank = 460;
    const double frame_us = 1e6 / field_rate - kMinVBlank;
    if (frame_us <= 0) return false;
    const double h_period = frame_us / v_lines;
    double vbi = floor(kMinVBlank / h_period) + 1;
    if (vbi < kFrontPorch + vsync + kMinBackPorch) vbi = kFrontPorch + vsync + kMinBackPorch;
    field_lines = v_lines + vbi + interlace;
    h_total = h_pixels + 160;
    h_sync_end = h_pixels + 80;
    h_sync_start = h_sync_end - 32;
    clock_mhz = 0.25 * floor(field_rate * field_lines * h_total / 1e6 / 0.25);
  }
  if (h_sync_start <= h_pixels || clock_mhz <= 0) return false;
  const uint32_t v_sync_start = h + uint32_t(kFrontPorch), v_sync_end = v_sync_start + vsync;
  WireTiming t;
  place(&t, uint32_t(h_pixels), uint32_t(h_sync_start), uint32_t(h_sync_end), uint32_t(h_total), h, v_sync_start,
        v_sync_end, uint32_t(interlaced ? 2 * field_lines : field_lines));
  t.clock_khz = uint32_t(round_half_up(clock_mhz * 1000));
  t.interlaced = interlaced;
  t.formula = true;
  // Reduced blanking: positive horizontal, negative vertical sync; normal
  // blanking the other way round.
  t.h_negative = !reduced, t.v_negative = reduced;
  *out = t;
  return true;
}

bool gtf_timing(uint32_t w, uint32_t h, uint32_t hz, bool interlaced, uint32_t m, uint32_t c2, uint32_t k,
                uint32_t j2, WireTiming* out) {
  if (!w || !h || !hz) return false;
  const double h_pixels = round_half_up(w / kCell) * kCell;
  const double v_lines = interlaced ? round_half_up(h / 2.0) : h;
  const double field_rate = interlaced ? 2.0 * hz : hz;
  const double interlace = interlaced ? 0.5 : 0;
  // One line of front porch, 550 us of sync and back porch, 3 lines of
  // sync.
  constexpr double kMinSyncBp = 550, kFrontPorch = 1, kVSync = 3;
  const double frame_us = 1e6 / field_rate - kMinSyncBp;
  if (frame_us <= 0 || !v_lines) return false;
  const double period_estimate = frame_us / (v_lines + kFrontPorch + interlace);
  const double sync_bp = round_half_up(kMinSyncBp / period_estimate);
  const double field_lines = v_lines + sync_bp + interlace + kFrontPorch;
  // The line period that gives the asked field rate with those lines.
  const double field_rate_estimate = 1e6 / period_estimate / field_lines;
  const double h_period = period_estimate / (field_rate / field_rate_estimate);
  // The blanking formula's ideal duty cycle at this period (C' and M' from
  // the descriptor's 2C, M, K and 2J).
  const double c = c2 / 2.0, j = j2 / 2.0;
  const double c_prime = (c - j) * k / 256.0 + j, m_prime = k / 256.0 * m;
  const double duty = c_prime - m_prime * h_period / 1000.0;
  // A period so long that the blanking would take none or all of the line
  // has no timing.
  if (duty <= 0 || duty >= 100) return false;
  const double h_blank = round_half_up(h_pixels * duty / (100 - duty) / (2 * kCell)) * 2 * kCell;
  const double h_total = h_pixels + h_blank;
  const double h_sync = round_half_up(0.08 * h_total / kCell) * kCell;
  // Nor has one whose sync would start inside the active area.
  if (h_sync > h_blank / 2) return false;
  const double h_sync_start = h_pixels + h_blank / 2 - h_sync;
  WireTiming t;
  place(&t, uint32_t(h_pixels), uint32_t(h_sync_start), uint32_t(h_sync_start + h_sync), uint32_t(h_total), h,
        h + uint32_t(kFrontPorch), h + uint32_t(kFrontPorch + kVSync),
        uint32_t(interlaced ? 2 * field_lines : field_lines));
  t.clock_khz = uint32_t(round_half_up(h_total / h_period * 1000));
  t.interlaced = interlaced;
  t.formula = true;
  // The default formula: negative horizontal, positive vertical sync; a
  // secondary one the other way round.
  const bool default_formula = m == 600 && c2 == 80 && k == 128 && j2 == 40;
  t.h_negative = default_formula, t.v_negative = !default_formula;
  *out = t;
  return true;
}

}  // namespace sim
