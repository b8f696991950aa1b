// The monitor's judgement of the timing it receives (see monitor.h).
#include "sim/display/monitor.h"

#include "sim/display/timing_tables.h"

namespace sim {

namespace {

// What the EDID's base block says about how its codes are read.
struct Base {
  const std::vector<uint8_t>& e;
  bool at_least(uint8_t revision) const { return e[18] > 1 || (e[18] == 1 && e[19] >= revision); }
  bool continuous() const { return e[24] & 0x01; }   // default GTF / continuous frequency
  bool digital() const { return e[20] & 0x80; }
};

// The 18-byte descriptors: the base block's four, those of CTA-861
// extensions (from the offset byte 2 gives up to the padding) and of video
// timing blocks.
std::vector<const uint8_t*> descriptors(const std::vector<uint8_t>& e) {
  std::vector<const uint8_t*> out;
  for (size_t at = 54; at + 18 <= 126; at += 18) out.push_back(&e[at]);
  const size_t blocks = 1 + size_t(e[126]);
  for (size_t n = 1; n < blocks && (n + 1) * 128 <= e.size(); ++n) {
    const uint8_t* x = &e[n * 128];
    if (x[0] == 0x02 && x[2] >= 4)
      for (size_t at = x[2]; at + 18 <= 127; at += 18) out.push_back(&x[at]);
    if (x[0] == 0x10)
      for (size_t i = 0, at = 5; i < x[2] && at + 18 <= 127; ++i, at += 18) out.push_back(&x[at]);
  }
  return out;
}

// A display descriptor's tag (0 for a detailed timing).
uint8_t tag_of(const uint8_t* d) { return d[0] || d[1] || d[2] ? 0 : d[3]; }

// The frame sizes whose interlaced detailed timings give field lines.
bool interlaced_size(uint32_t w, uint32_t frame_lines) {
  static constexpr uint32_t kSizes[][2] = {{1920, 1080}, {720, 480}, {1440, 480}, {2880, 480},
                                           {720, 576},   {1440, 576}, {2880, 576}};
  for (const auto& s : kSizes)
    if (s[0] == w && s[1] == frame_lines) return true;
  return false;
}

// An 18-byte detailed timing descriptor (false: a display descriptor).  An
// interlaced one of a television size gives its field's lines and is
// offered as the frame: the vertical values doubled, the total one line
// more (1920x540i becomes 1080, 4, 10, 1125).
bool detailed(const uint8_t* p, WireTiming* t) {
  const uint32_t clock = uint32_t(p[0]) | uint32_t(p[1]) << 8;
  if (!clock) return false;
  t->clock_khz = clock * 10;
  t->h_active = p[2] | uint32_t(p[4] >> 4) << 8;
  t->h_total = t->h_active + (p[3] | uint32_t(p[4] & 0xF) << 8);
  t->v_active = p[5] | uint32_t(p[7] >> 4) << 8;
  t->v_total = t->v_active + (p[6] | uint32_t(p[7] & 0xF) << 8);
  t->h_front = p[8] | uint32_t(p[11] >> 6 & 3) << 8;
  t->h_sync = p[9] | uint32_t(p[11] >> 4 & 3) << 8;
  t->v_front = uint32_t(p[10] >> 4) | uint32_t(p[11] >> 2 & 3) << 4;
  t->v_sync = uint32_t(p[10] & 0xF) | uint32_t(p[11] & 3) << 4;
  t->interlaced = p[17] & 0x80;
  if (t->interlaced && interlaced_size(t->h_active, 2 * t->v_active)) {
    t->v_active *= 2, t->v_front *= 2, t->v_sync *= 2;
    t->v_total = 2 * t->v_total + 1;
  }
  // Separate digital sync carries both polarities; the other kinds leave
  // them to the signal.
  t->polarity_known = (p[17] & 0x18) == 0x18;
  t->v_negative = !(p[17] & 0x04);
  t->h_negative = !(p[17] & 0x02);
  return true;
}

// Whether the monitor takes reduced blanking: an EDID 1.4 says so in a
// range-limits descriptor, an earlier one by a digital input.
bool takes_reduced(const Base& b, const std::vector<const uint8_t*>& ds) {
  if (!b.at_least(4)) return b.digital();
  for (const uint8_t* d : ds)
    if (tag_of(d) == 0xFD && (d[15] & 0x10)) return true;
  return false;
}

// A 1368-wide formula timing made for a 1366-wide mode: the two extra
// columns come off the active area, the sync one pixel earlier.
void narrow_1368(WireTiming* t) {
  if (t->h_active != 1368 || t->v_active != 768) return;
  t->h_active = 1366;
  t->h_front += 1;
}

// The standard timing of a 2-byte code: the display-monitor timing of its
// size and refresh (the reduced-blanking one too where the monitor takes
// it), else the formula the EDID names (GTF, the secondary GTF of a
// range-limits descriptor, or CVT for a continuous-frequency EDID 1.4).
void add_standard(const Base& b, const std::vector<const uint8_t*>& ds, uint8_t a, uint8_t c,
                  std::vector<WireTiming>& out) {
  if ((a == 0x01 && c == 0x01) || (a == 0x00 && c == 0x00) || (a == 0x20 && c == 0x20)) return;
  uint32_t w = (uint32_t(a) + 31) * 8, h = 0;
  const uint32_t hz = (c & 0x3Fu) + 60;
  switch (c >> 6) {
    case 0: h = b.at_least(3) ? w * 10 / 16 : w; break;   // 1:1 before EDID 1.3
    case 1: h = w * 3 / 4; break;
    case 2: h = w * 4 / 5; break;
    default: h = w * 9 / 16; break;
  }
  if (hz == 60 && ((w == 1360 && h == 765) || (w == 1368 && h == 769))) w = 1366, h = 768;
  WireTiming t;
  if (w == 1366 && h == 768 && hz == 60 && cvt_timing(1366, 768, 60, false, false, &t)) {
    // The 1360-wide formula timing with the active area made 1366 wide.
    t.h_front -= 7;
    t.h_active = 1366;
    out.push_back(t);
  }
  bool found = false;
  if (takes_reduced(b, ds) && dmt_find(w, h, hz, true, &t)) out.push_back(t), found = true;
  if (dmt_find(w, h, hz, false, &t)) out.push_back(t), found = true;
  if (found || !b.at_least(2)) return;
  const uint8_t* secondary = nullptr;
  for (const uint8_t* d : ds)
    if (!secondary && tag_of(d) == 0xFD && d[10] == 2 && d[12]) secondary = d;
  if (b.at_least(4) && b.continuous()) {
    if (cvt_timing(w, h, hz, false, false, &t)) out.push_back(t);
  } else if (secondary) {
    if (!gtf_timing(w, h, hz, &t)) return;
    // Above the start break frequency the descriptor's own formula holds.
    const uint32_t khz = t.h_total ? (t.clock_khz + t.h_total / 2) / t.h_total : 0;
    if (khz > 2u * secondary[12] &&
        !gtf_timing(w, h, hz, false, uint32_t(secondary[14]) | uint32_t(secondary[15]) << 8, secondary[13],
                    secondary[16], secondary[17], &t))
      return;
    out.push_back(t);
  } else if (b.continuous() && gtf_timing(w, h, hz, &t)) {
    out.push_back(t);
  }
}

// Whether a timing lies within a range-limits descriptor's rates, clock
// and width, and is of a blanking the monitor takes.
bool in_range(const Base& b, const uint8_t* d, bool reduced_ok, const WireTiming& t) {
  const uint32_t khz = t.h_total ? (t.clock_khz + t.h_total / 2) / t.h_total : 0;
  const uint32_t hz = refresh_hz(t);
  uint32_t v_min = d[5], v_max = d[6], h_min = d[7], h_max = d[8];
  if (b.at_least(4)) {
    if (d[4] & 1) v_min += 255;
    if (d[4] & 2) v_max += 255;
    if (d[4] & 4) h_min += 255;
    if (d[4] & 8) h_max += 255;
  }
  if (khz < h_min || khz > h_max || hz < v_min || hz > v_max) return false;
  const bool cvt = b.at_least(4) && d[10] == 4;
  if (d[9] && d[9] != 255) {
    // The maximum as the descriptor states it: byte 9 in 10 MHz, less the
    // CVT descriptor's precision in 0.25 MHz steps.
    const int64_t max = cvt ? int64_t(d[9]) * 10000 - int64_t(d[12] >> 2) * 250 : int64_t(d[9]) * 10000;
    if (max > 0 && int64_t(t.clock_khz) > max) return false;
  }
  if (cvt && d[13] && t.h_active > 8u * (d[13] + 256u * (d[12] & 3))) return false;
  return reduced_ok || !reduced_blanking(t);
}

// A continuous-frequency monitor's range-limit modes: every display-monitor
// timing within the limits, and the formula timings (GTF for the GTF
// formulas, CVT for an EDID 1.4 CVT descriptor) of the common sizes at
// 60 Hz within them.
void add_range_modes(const Base& b, const std::vector<const uint8_t*>& ds, std::vector<WireTiming>& out) {
  if (!b.continuous() || !b.at_least(1)) return;
  static constexpr uint32_t kSizes[][2] = {{1024, 576}, {1366, 768}, {1600, 900}, {1680, 945},
                                           {1920, 1080}, {2048, 1152}, {2048, 1536}};
  const bool reduced = takes_reduced(b, ds);
  for (const uint8_t* d : ds) {
    if (tag_of(d) != 0xFD) continue;
    for (size_t i = 0; i < dmt_count(); ++i)
      if (in_range(b, d, reduced, dmt_at(i))) out.push_back(dmt_at(i));
    const bool gtf = b.at_least(2) && (d[10] == 0 || d[10] == 2), cvt = b.at_least(4) && d[10] == 4;
    for (const auto& s : kSizes) {
      WireTiming t;
      if (!(gtf ? gtf_timing(s[0], s[1], 60, &t) : cvt && cvt_timing(s[0], s[1], 60, reduced, false, &t))) continue;
      narrow_1368(&t);
      if (in_range(b, d, reduced, t)) out.push_back(t);
    }
  }
}

// The CVT 3-byte codes of a 0xF8 descriptor: lines, aspect, and the rates
// asked for (50, 60, 75, 85 Hz with normal blanking, 60 Hz reduced).
void add_cvt_codes(const uint8_t* d, std::vector<WireTiming>& out) {
  for (size_t at = 6; at + 3 <= 18; at += 3) {
    const uint8_t* c = &d[at];
    if (!c[0] && !c[1] && !c[2]) continue;
    const uint32_t h = (uint32_t(c[0]) + uint32_t(c[1] >> 4) * 256 + 1) * 2;
    uint32_t w = 0;
    switch (c[1] >> 2 & 3) {
      case 0: w = h * 4 / 3; break;
      case 1: w = h * 16 / 9; break;
      case 2: w = h * 16 / 10; break;
      default: w = h * 15 / 9; break;
    }
    static constexpr struct { uint8_t bit; uint32_t hz; bool reduced; } kRates[] = {
        {0x10, 50, false}, {0x08, 60, false}, {0x04, 75, false}, {0x02, 85, false}, {0x01, 60, true}};
    for (const auto& r : kRates) {
      WireTiming t;
      if ((c[2] & r.bit) && cvt_timing(w, h, r.hz, r.reduced, false, &t)) out.push_back(t);
    }
  }
}

void add_video_code(std::vector<WireTiming>& out, uint8_t vic) {
  WireTiming t;
  if (!cta_vic_timing(vic, &t)) return;
  out.push_back(t);
  // The 240- and 288-line codes lock with a longer frame too (262 or 263
  // lines, 312 to 314).
  const bool l240 = vic == 8 || vic == 9 || vic == 12 || vic == 13;
  const bool l288 = vic == 23 || vic == 24 || vic == 27 || vic == 28;
  while ((l240 && t.v_total < 263) || (l288 && t.v_total < 314)) {
    ++t.v_front, ++t.v_total;
    out.push_back(t);
  }
}

// The HDMI video codes of an HDMI vendor block (p: its payload of len
// bytes, the OUI first).
void add_hdmi_vics(const uint8_t* p, size_t len, std::vector<WireTiming>& out) {
  // The block as the CTA-861 writes it: byte 0 its header, 8 the flags of
  // the latency fields and of HDMI video.
  auto db = [p](size_t i) { return p[i - 1]; };
  if (len < 8 || !(db(8) & 0x20)) return;
  size_t offset = (db(8) & 0x80 ? 2 : 0) + (db(8) & 0x40 ? 2 : 0);
  if (len < 10 + offset) return;
  offset += 2;
  const size_t count = db(8 + offset) >> 5;
  for (size_t i = 0; i < count && len >= 9 + offset + i; ++i) {
    WireTiming t;
    if (hdmi_vic_timing(db(9 + offset + i), &t)) out.push_back(t);
  }
}

// The video code of a short video descriptor: 129-192 are 1-64 with the
// native flag.
uint8_t svd_vic(uint8_t svd) { return svd >= 129 && svd <= 192 ? svd & 0x7F : svd; }

// CTA-861 data blocks from `at` to `end`: the video codes of the short
// video descriptors of video data blocks and of 4:2:0-only video data
// blocks, and the HDMI video codes of the HDMI vendor block.
void cta_video_codes(const uint8_t* x, size_t at, size_t end, std::vector<WireTiming>& out) {
  while (at < end) {
    const uint8_t tag = x[at] >> 5, len = x[at] & 0x1F;
    if (at + 1 + len > end) break;
    const uint8_t* p = &x[at + 1];
    if (tag == 2)
      for (size_t i = 0; i < len; ++i) add_video_code(out, svd_vic(p[i]));
    else if (tag == 7 && len >= 1 && p[0] == 14)
      for (size_t i = 1; i < len; ++i) add_video_code(out, svd_vic(p[i]));
    else if (tag == 3 && len >= 5 && p[0] == 0x03 && p[1] == 0x0C && p[2] == 0x00)
      add_hdmi_vics(p, len, out);
    at += 1 + size_t(len);
  }
}

// A DisplayID detailed timing (type I: clock in 10 kHz, type VII in kHz).
WireTiming displayid_detailed(const uint8_t* p, uint32_t khz_unit) {
  auto word = [&](int i, uint32_t mask) { return (uint32_t(p[i]) | uint32_t(p[i + 1] & mask) << 8) + 1; };
  WireTiming t;
  t.clock_khz = ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) + 1) * khz_unit;
  t.interlaced = p[3] & 0x10;
  t.h_active = word(4, 0xFF), t.h_total = t.h_active + word(6, 0xFF);
  t.h_front = word(8, 0x7F), t.h_sync = word(10, 0xFF);
  t.v_active = word(12, 0xFF), t.v_total = t.v_active + word(14, 0xFF);
  t.v_front = word(16, 0x7F), t.v_sync = word(18, 0xFF);
  t.h_negative = !(p[9] & 0x80), t.v_negative = !(p[17] & 0x80);
  return t;
}

// A timing code of a DisplayID block: kind 0 a display-monitor timing id,
// 1 a CTA video code, 2 an HDMI video code.
void add_code(std::vector<WireTiming>& out, uint32_t kind, uint32_t code) {
  WireTiming t;
  if (code > 255) return;
  if (kind == 1) add_video_code(out, uint8_t(code));
  else if ((kind == 0 && dmt_timing(uint8_t(code), &t)) || (kind == 2 && hdmi_vic_timing(uint8_t(code), &t)))
    out.push_back(t);
}

// A DisplayID extension's timings: detailed ones (type I, 20 bytes each;
// type VII), short formula ones (type III: CVT with normal or reduced
// blanking), timing codes (type IV and VIII: display-monitor timing ids,
// CTA or HDMI video codes), the bitmaps of display-monitor timings and of
// CTA video codes, and the video codes of a CTA block inside it.
void displayid_timings(const uint8_t* x, std::vector<WireTiming>& out) {
  const size_t end = 5 + size_t(x[2]) > 126 ? 126 : 5 + size_t(x[2]);
  for (size_t at = 5; at + 3 <= end;) {
    const uint8_t tag = x[at], rev = x[at + 1], len = x[at + 2];
    if (at + 3 + len > end) break;
    const uint8_t* p = &x[at + 3];
    switch (tag) {
      case 0x03:
      case 0x22:
        for (size_t d = 0; d + 20 <= len; d += 20) out.push_back(displayid_detailed(&p[d], tag == 0x03 ? 10 : 1));
        break;
      case 0x05:
        for (size_t d = 0; d + 3 <= len; d += 3) {
          // Width in cells of 8, the aspect (1:1, 5:4, 4:3, 15:9, 16:9,
          // 16:10, 64:27, 256:135), the refresh, interlace.
          static constexpr uint32_t kAspect[][2] = {{1, 1}, {5, 4}, {4, 3}, {15, 9}, {16, 9}, {16, 10}, {64, 27}, {256, 135}};
          const uint32_t formula = p[d] >> 4 & 7, aspect = p[d] & 0xF;
          if (formula > 1 || aspect > 7) continue;
          const uint32_t w = (uint32_t(p[d + 1]) + 1) * 8;
          WireTiming t;
          if (cvt_timing(w, w * kAspect[aspect][1] / kAspect[aspect][0], (p[d + 2] & 0x7Fu) + 1, formula == 1,
                         p[d + 2] & 0x80, &t))
            out.push_back(t);
        }
        break;
      case 0x06:
        for (size_t d = 0; d < len; ++d) add_code(out, rev >> 6, p[d]);
        break;
      case 0x23: {
        const bool wide = rev & 0x08;
        for (size_t d = 0; d + (wide ? 2 : 1) <= len; d += wide ? 2 : 1)
          add_code(out, rev >> 6, wide ? uint32_t(p[d]) | uint32_t(p[d + 1]) << 8 : p[d]);
        break;
      }
      case 0x07:
      case 0x08:
        for (size_t d = 0; d < len; ++d)
          for (uint32_t bit = 0; bit < 8; ++bit)
            if (p[d] & (1u << bit)) add_code(out, tag == 0x07 ? 0 : 1, uint32_t(d) * 8 + bit + 1);
        break;
      case 0x81: cta_video_codes(p, 0, len, out); break;
      default: break;
    }
    at += 3 + size_t(len);
  }
}

std::string size_name(const WireTiming& t) {
  return std::to_string(t.h_active) + "x" + std::to_string(t.v_active) + (t.interlaced ? "i" : "");
}

bool clock_close(uint32_t sent, uint32_t offered) {
  const uint64_t diff = sent > offered ? sent - offered : offered - sent;
  return diff * 1000 <= uint64_t(offered) * 5;
}

// The first field in which a sent timing differs from an offered one of the
// same size ("" when none), and how many fields differ.  A field's text is
// made only when it differs and is the first: the judgement runs at every
// look at a monitor, and the matching fields are nearly all of them.
std::string first_difference(const WireTiming& s, const WireTiming& o, int* count) {
  std::string first;
  *count = 0;
  auto check = [&](bool same, auto&& what) {
    if (same) return;
    if (first.empty()) first = what();
    ++*count;
  };
  auto num = [](uint32_t v) { return std::to_string(v); };
  auto sign = [](bool negative) { return negative ? "negative" : "positive"; };
  check(s.h_total == o.h_total, [&] { return "h total " + num(s.h_total) + " (offered " + num(o.h_total) + ")"; });
  // A formula timing's sync edges may be a character cell off and its
  // vertical total a line off (monitor.h).
  const uint32_t h_slack = o.formula ? 8 : 0, v_slack = o.formula ? 1 : 0;
  auto near = [](uint32_t a, uint32_t b, uint32_t slack) { return a + slack >= b && a <= b + slack; };
  check(near(s.h_front, o.h_front, h_slack), [&] {
    return "h sync start " + num(s.h_active + s.h_front) + " (offered " + num(o.h_active + o.h_front) + ")";
  });
  check(near(s.h_sync, o.h_sync, h_slack),
        [&] { return "h sync width " + num(s.h_sync) + " (offered " + num(o.h_sync) + ")"; });
  check(near(s.v_total, o.v_total, v_slack),
        [&] { return "v total " + num(s.v_total) + " (offered " + num(o.v_total) + ")"; });
  check(s.v_front == o.v_front, [&] {
    return "v sync start " + num(s.v_active + s.v_front) + " (offered " + num(o.v_active + o.v_front) + ")";
  });
  check(s.v_sync == o.v_sync, [&] { return "v sync width " + num(s.v_sync) + " (offered " + num(o.v_sync) + ")"; });
  if (o.polarity_known) {
    check(s.h_negative == o.h_negative, [&] {
      return std::string("h sync ") + sign(s.h_negative) + " (offered " + sign(o.h_negative) + ")";
    });
    check(s.v_negative == o.v_negative, [&] {
      return std::string("v sync ") + sign(s.v_negative) + " (offered " + sign(o.v_negative) + ")";
    });
  }
  check(clock_close(s.clock_khz, o.clock_khz),
        [&] { return "pixel clock " + num(s.clock_khz) + " kHz (offered " + num(o.clock_khz) + " kHz)"; });
  return first;
}

}  // namespace

std::vector<WireTiming> edid_offered_timings(const std::vector<uint8_t>& edid) {
  std::vector<WireTiming> out;
  static const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (edid.size() < 128) return out;
  // A header with two bytes damaged on the way is still the base block's;
  // a block of another version is none (128 bytes of 0xff neither).  The
  // checksum guards the transfer, not what the monitor takes: a wrong one
  // leaves the offers as they stand.
  int right = 0;
  for (int i = 0; i < 8; ++i) right += edid[size_t(i)] == header[i];
  if (right < 6 || edid[18] != 1) return out;
  const Base b{edid};
  const std::vector<const uint8_t*> ds = descriptors(edid);
  WireTiming t;
  for (const uint8_t* d : ds)
    if (detailed(d, &t)) out.push_back(t);
  const uint32_t established = edid[35] | uint32_t(edid[36]) << 8 | uint32_t(edid[37] & 0x80) << 9;
  for (int bit = 0; bit < 17; ++bit)
    if ((established >> bit & 1) && established_timing(bit, &t)) out.push_back(t);
  for (size_t at = 38; at < 54; at += 2) add_standard(b, ds, edid[at], edid[at + 1], out);
  for (const uint8_t* d : ds) {
    const uint8_t tag = tag_of(d);
    if (tag == 0xFA && b.at_least(1))
      for (size_t at = 5; at + 2 <= 17; at += 2) add_standard(b, ds, d[at], d[at + 1], out);
    if (tag == 0xF7 && b.at_least(1))
      for (int bit = 0; bit < 44; ++bit) {
        Est3Mode m;
        if ((d[6 + bit / 8] & (0x80 >> (bit % 8))) && established3_mode(bit, &m) &&
            dmt_find(m.w, m.h, m.hz, m.reduced, &t))
          out.push_back(t);
      }
    if (tag == 0xF8 && b.at_least(3)) add_cvt_codes(d, out);
  }
  add_range_modes(b, ds, out);
  // CTA-861 extensions: their video codes; DisplayID extensions: their
  // timings; video timing blocks: their CVT codes and standard timings.
  const size_t blocks = 1 + size_t(edid[126]);
  for (size_t n = 1; n < blocks && (n + 1) * 128 <= edid.size(); ++n) {
    const uint8_t* x = &edid[n * 128];
    if (x[0] == 0x70) displayid_timings(x, out);
    if (x[0] == 0x02 && x[2] >= 4) cta_video_codes(x, 4, x[2] > 127 ? 127 : x[2], out);
    if (x[0] == 0x10) {
      size_t at = 5 + 18 * size_t(x[2]);
      for (size_t i = 0; i < x[3] && at + 3 <= 127; ++i, at += 3) {
        // One code in the place of a descriptor's first.
        uint8_t code[18] = {};
        code[6] = x[at], code[7] = x[at + 1], code[8] = x[at + 2];
        add_cvt_codes(code, out);
      }
      for (size_t i = 0; i < x[4] && at + 2 <= 127; ++i, at += 2) add_standard(b, ds, x[at], x[at + 1], out);
    }
  }
  return out;
}

namespace {

// The display-monitor timing of 640x480 at 60 Hz (25.175 MHz, negative
// syncs), the one every source may fall back to.
bool vga_timing(const WireTiming& sent) {
  WireTiming vga;
  dmt_timing(0x04, &vga);
  int count = 0;
  return sent.h_active == vga.h_active && sent.v_active == vga.v_active && !sent.interlaced &&
         first_difference(sent, vga, &count).empty();
}

}  // namespace

std::string monitor_verdict(const std::vector<uint8_t>& edid, const WireTiming& sent) {
  if (edid.empty()) return "";
  // Every monitor locks to 640x480 at 60 Hz, whatever its EDID says.
  if (vga_timing(sent)) return "";
  // A scan-out asks about the same monitor at every look: its timings are
  // read from the EDID once for as long as the thread keeps asking about it.
  thread_local std::vector<uint8_t> last_edid;
  thread_local std::vector<WireTiming> last_offered;
  if (edid != last_edid) {
    last_offered = edid_offered_timings(edid);
    last_edid = edid;
  }
  const std::vector<WireTiming>& offered = last_offered;
  std::string closest;
  int fewest = 0;
  for (const WireTiming& o : offered) {
    if (o.h_active != sent.h_active || o.v_active != sent.v_active || o.interlaced != sent.interlaced) continue;
    int count = 0;
    const std::string why = first_difference(sent, o, &count);
    if (why.empty()) return "";
    if (closest.empty() || count < fewest) closest = why, fewest = count;
  }
  if (closest.empty()) return "out of range: " + size_name(sent) + " is not offered";
  return "out of range: " + size_name(sent) + " " + closest;
}

}  // namespace sim
