// The coordinated and generalized timing formulas (see timing_tables.h), in
// the integer steps a source makes an EDID's formula modes with, so that a
// monitor offers the timing such a source sends to the pixel.
#include "sim/display/timing_tables.h"

namespace sim {

namespace {

// The formulas' sync start and end, and total, into a wire timing.
void place(WireTiming* t, uint32_t h_display, uint32_t h_sync_start, uint32_t h_sync_end, uint32_t h_total,
           uint32_t v_display, uint32_t v_sync_start, uint32_t v_sync_end, uint32_t v_total) {
  t->h_active = h_display, t->h_front = h_sync_start - h_display, t->h_sync = h_sync_end - h_sync_start;
  t->h_total = h_total;
  t->v_active = v_display, t->v_front = v_sync_start - v_display, t->v_sync = v_sync_end - v_sync_start;
  t->v_total = v_total;
}

}  // namespace

bool cvt_timing(uint32_t w, uint32_t h, uint32_t hz, bool reduced, bool interlaced, WireTiming* out) {
  if (!w || !h) return false;
  if (!hz) hz = 60;
  // The active width in whole character cells of 8 pixels; no margins.
  const uint32_t h_display = w - w % 8;
  const uint32_t v_lines = interlaced ? h / 2 : h;
  const uint32_t field_rate = interlaced ? 2 * hz : hz;
  const uint32_t v_display = h;
  if (!v_lines || 550000u * uint64_t(field_rate) >= 1000000000u) return false;
  // The vertical sync's width names the picture's aspect.
  uint32_t vsync = 10;
  if (h % 3 == 0 && w == h * 4 / 3) vsync = 4;
  else if (h % 9 == 0 && w == h * 16 / 9) vsync = 5;
  else if (h % 10 == 0 && w == h * 16 / 10) vsync = 6;
  else if ((h % 4 == 0 && w == h * 5 / 4) || (h % 9 == 0 && w == h * 15 / 9)) vsync = 7;
  uint32_t h_period, v_total, h_total, h_sync_start, h_sync_end;
  if (!reduced) {
    // Line period (ns x 1000) from the field rate, the lines and the
    // 550 us minimum of vertical sync and back porch.
    h_period = (1000000000u - 550000u * field_rate) * 2 / (field_rate * ((v_lines + 3) * 2 + (interlaced ? 1 : 0)));
    if (!h_period) return false;
    uint32_t sync_bp = 550000u / h_period + 1;
    if (sync_bp < vsync + 3) sync_bp = vsync + 3;
    v_total = v_lines + sync_bp + 3;
    // The blanking's share of the line (thousandths of a percent), at
    // least 20 % (long lines of low rates would give less, or none).
    int64_t ideal = 30000 - int64_t(300u * h_period / 1000u);
    const uint32_t duty = ideal < 20000 ? 20000u : uint32_t(ideal);
    uint32_t h_blank = h_display * duty / (100000u - duty);
    h_blank -= h_blank % 16;
    h_total = h_display + h_blank;
    h_sync_end = h_display + h_blank / 2;
    h_sync_start = h_sync_end - h_total * 8 / 100;
    h_sync_start += 8 - h_sync_start % 8;
  } else {
    h_period = (1000000000u - 460000u * field_rate) / (field_rate * v_lines);
    if (!h_period) return false;
    uint32_t lines = 460000u / h_period + 1;
    if (lines < vsync + 9) lines = vsync + 9;
    v_total = v_lines + lines;
    h_total = h_display + 160;
    h_sync_end = h_display + 80;
    h_sync_start = h_sync_end - 32;
  }
  const uint32_t v_sync_start = v_display + 3, v_sync_end = v_sync_start + vsync;
  uint32_t clock = uint32_t(uint64_t(h_total) * 1000000u / h_period);
  clock -= clock % 250;
  if (interlaced) v_total *= 2;
  WireTiming t;
  place(&t, h_display, h_sync_start, h_sync_end, h_total, v_display, v_sync_start, v_sync_end, v_total);
  t.clock_khz = clock;
  t.interlaced = interlaced;
  // Reduced blanking: positive horizontal, negative vertical sync; normal
  // blanking the other way round.
  t.h_negative = !reduced, t.v_negative = reduced;
  *out = t;
  return true;
}

bool gtf_timing(uint32_t w, uint32_t h, uint32_t hz, bool interlaced, uint32_t m, uint32_t c2, uint32_t k,
                uint32_t j2, WireTiming* out) {
  if (!w || !h || !hz || 550u * hz >= 500000u) return false;
  const uint32_t h_rnd = (w + 4) / 8 * 8;
  const uint32_t v_rnd = interlaced ? h / 2 : h;
  const uint32_t field_rate = interlaced ? 2 * hz : hz;
  const uint32_t interlace = interlaced ? 1 : 0;
  // The line rate (Hz) from the field rate and the 550 us of sync and back
  // porch; one line of front porch.
  const uint32_t h_freq = ((v_rnd + 1) * 2 + interlace) * 1000u * field_rate / ((1000000u - 550u * field_rate) / 500u);
  if (!h_freq) return false;
  const uint32_t sync_bp = (550u * h_freq / 1000u + 500u) / 1000u;
  uint32_t v_total = v_rnd + sync_bp + 1;
  // The blanking formula's ideal duty cycle at this line rate.
  const uint32_t c_prime = ((c2 - j2) * k / 256u + j2) / 2u;
  const uint32_t m_prime = k * m / 256u;
  // A line rate so low that the blanking would take none or all of the
  // line has no timing.
  const int64_t duty = int64_t(c_prime) * 1000 - int64_t(m_prime) * 1000000 / h_freq;
  if (duty <= 0 || duty >= 100000) return false;
  uint32_t h_blank = uint32_t(h_rnd * uint64_t(duty) / uint64_t(100000 - duty));
  h_blank = (h_blank + 8) / 16 * 16;
  const uint32_t total = h_rnd + h_blank;
  const uint32_t clock = uint32_t(uint64_t(total) * h_freq / 1000u);
  const uint32_t hsync = (8u * total / 100u + 4u) / 8u * 8u;
  // Nor has one whose sync would start inside the active area.
  if (hsync > h_blank / 2) return false;
  const uint32_t h_sync_start = h_rnd + h_blank / 2 - hsync;
  if (interlaced) v_total *= 2;
  WireTiming t;
  place(&t, h_rnd, h_sync_start, h_sync_start + hsync, total, v_rnd, v_rnd + 1, v_rnd + 4, v_total);
  t.clock_khz = clock;
  t.interlaced = interlaced;
  // The default formula: negative horizontal, positive vertical sync; a
  // secondary one the other way round.
  const bool default_formula = m == 600 && c2 == 80 && k == 128 && j2 == 40;
  t.h_negative = default_formula, t.v_negative = !default_formula;
  *out = t;
  return true;
}

}  // namespace sim
