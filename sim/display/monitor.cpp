// The monitor's judgement of the timing it receives (see monitor.h).
#include "sim/display/monitor.h"

namespace sim {

namespace {

// A display-monitor timing: size, refresh, pixel clock, front porch, sync
// and total per direction, polarities.
struct Dmt {
  uint32_t w, h, hz, khz, hf, hs, ht, vf, vs, vt;
  bool hneg, vneg;
};

constexpr Dmt kDmt[] = {
    {640, 480, 60, 25175, 16, 96, 800, 10, 2, 525, true, true},
    {720, 400, 70, 28320, 18, 108, 900, 12, 2, 449, true, false},
    {640, 480, 72, 31500, 24, 40, 832, 9, 3, 520, true, true},
    {640, 480, 75, 31500, 16, 64, 840, 1, 3, 500, true, true},
    {800, 600, 56, 36000, 24, 72, 1024, 1, 2, 625, false, false},
    {800, 600, 60, 40000, 40, 128, 1056, 1, 4, 628, false, false},
    {800, 600, 72, 50000, 56, 120, 1040, 37, 6, 666, false, false},
    {800, 600, 75, 49500, 16, 80, 1056, 1, 3, 625, false, false},
    {1024, 768, 60, 65000, 24, 136, 1344, 3, 6, 806, true, true},
    {1024, 768, 70, 75000, 24, 136, 1328, 3, 6, 806, true, true},
    {1024, 768, 75, 78750, 16, 96, 1312, 1, 3, 800, false, false},
    {1280, 1024, 60, 108000, 48, 112, 1688, 1, 3, 1066, false, false},
    {1280, 1024, 75, 135000, 16, 144, 1688, 1, 3, 1066, false, false},
    {1920, 1080, 60, 148500, 88, 44, 2200, 4, 5, 1125, false, false},
};

// The established-timing bits (byte 35 bit 7 first) the table covers.
struct Established {
  int byte, bit;
  uint32_t w, h, hz;
};
constexpr Established kEstablished[] = {
    {35, 7, 720, 400, 70}, {35, 5, 640, 480, 60}, {35, 3, 640, 480, 72},  {35, 2, 640, 480, 75},
    {35, 1, 800, 600, 56}, {35, 0, 800, 600, 60}, {36, 7, 800, 600, 72},  {36, 6, 800, 600, 75},
    {36, 3, 1024, 768, 60}, {36, 2, 1024, 768, 70}, {36, 1, 1024, 768, 75}, {36, 0, 1280, 1024, 75},
};

WireTiming from_dmt(const Dmt& d) {
  WireTiming t;
  t.h_active = d.w, t.h_front = d.hf, t.h_sync = d.hs, t.h_total = d.ht;
  t.v_active = d.h, t.v_front = d.vf, t.v_sync = d.vs, t.v_total = d.vt;
  t.h_negative = d.hneg, t.v_negative = d.vneg;
  t.clock_khz = d.khz;
  return t;
}

bool add_dmt(std::vector<WireTiming>& out, uint32_t w, uint32_t h, uint32_t hz) {
  for (const Dmt& d : kDmt)
    if (d.w == w && d.h == h && d.hz == hz) {
      out.push_back(from_dmt(d));
      return true;
    }
  return false;
}

// An 18-byte detailed timing descriptor (false: a display descriptor).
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
  // Separate digital sync carries both polarities; the other kinds leave
  // them to the signal.
  t->polarity_known = (p[17] & 0x18) == 0x18;
  t->v_negative = !(p[17] & 0x04);
  t->h_negative = !(p[17] & 0x02);
  return true;
}

// The CTA-861 video codes the catalogue's monitors offer, by their
// timings: code, active, front porch, sync, total per direction, negative
// syncs, interlace, pixel clock.
struct VideoCode {
  uint8_t vic;
  uint32_t w, hf, hs, ht, h, vf, vs, vt;
  bool neg, interlaced;
  uint32_t khz;
};
constexpr VideoCode kVideoCodes[] = {
    {1, 640, 16, 96, 800, 480, 10, 2, 525, true, false, 25175},
    {2, 720, 16, 62, 858, 480, 9, 6, 525, true, false, 27000},
    {3, 720, 16, 62, 858, 480, 9, 6, 525, true, false, 27000},
    {4, 1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 74250},
    {16, 1920, 88, 44, 2200, 1080, 4, 5, 1125, false, false, 148500},
    {19, 1280, 440, 40, 1980, 720, 5, 5, 750, false, false, 74250},
    {31, 1920, 528, 44, 2640, 1080, 4, 5, 1125, false, false, 148500},
    {93, 3840, 1276, 88, 5500, 2160, 8, 10, 2250, false, false, 297000},
    {94, 3840, 1056, 88, 5280, 2160, 8, 10, 2250, false, false, 297000},
    {95, 3840, 176, 88, 4400, 2160, 8, 10, 2250, false, false, 297000},
    {96, 3840, 1056, 88, 5280, 2160, 8, 10, 2250, false, false, 594000},
    {97, 3840, 176, 88, 4400, 2160, 8, 10, 2250, false, false, 594000},
};

}  // namespace

bool cta_vic_timing(uint8_t vic, WireTiming* out) {
  for (const VideoCode& c : kVideoCodes)
    if (c.vic == vic) {
      WireTiming t;
      t.h_active = c.w, t.h_front = c.hf, t.h_sync = c.hs, t.h_total = c.ht;
      t.v_active = c.h, t.v_front = c.vf, t.v_sync = c.vs, t.v_total = c.vt;
      t.h_negative = t.v_negative = c.neg;
      t.interlaced = c.interlaced;
      t.clock_khz = c.khz;
      *out = t;
      return true;
    }
  return false;
}

namespace {

void add_video_code(std::vector<WireTiming>& out, uint8_t vic) {
  WireTiming t;
  if (cta_vic_timing(vic, &t)) out.push_back(t);
}

// A CTA-861 extension's data blocks: the video codes of its video data
// blocks (the native flag of codes 1-64 and 129-192 dropped) and of its
// 4:2:0-only video data blocks.
void cta_video_codes(const uint8_t* x, std::vector<WireTiming>& out) {
  const size_t end = x[2] < 4 ? 4 : x[2] > 127 ? 127 : x[2];
  for (size_t at = 4; at < end;) {
    const uint8_t tag = x[at] >> 5, len = x[at] & 0x1F;
    if (at + 1 + len > end) break;
    const uint8_t* p = &x[at + 1];
    if (tag == 2)
      for (size_t i = 0; i < len; ++i) add_video_code(out, (p[i] & 0x7F) >= 1 && (p[i] & 0x7F) <= 64 ? p[i] & 0x7F : p[i]);
    else if (tag == 7 && len >= 1 && p[0] == 14)
      for (size_t i = 1; i < len; ++i) add_video_code(out, p[i]);
    at += 1 + size_t(len);
  }
}

// A DisplayID extension's type I detailed timings (20 bytes each).
void displayid_timings(const uint8_t* x, std::vector<WireTiming>& out) {
  const size_t end = 5 + size_t(x[2]) > 126 ? 126 : 5 + size_t(x[2]);
  for (size_t at = 5; at + 3 <= end;) {
    const uint8_t tag = x[at], len = x[at + 2];
    if (at + 3 + len > end) break;
    if (tag == 0x03)
      for (size_t d = at + 3; d + 20 <= at + 3 + len; d += 20) {
        const uint8_t* p = &x[d];
        auto word = [&](int i, uint32_t mask) { return (uint32_t(p[i]) | uint32_t(p[i + 1] & mask) << 8) + 1; };
        WireTiming t;
        t.clock_khz = ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) + 1) * 10;
        t.interlaced = p[3] & 0x10;
        t.h_active = word(4, 0xFF), t.h_total = t.h_active + word(6, 0xFF);
        t.h_front = word(8, 0x7F), t.h_sync = word(10, 0xFF);
        t.v_active = word(12, 0xFF), t.v_total = t.v_active + word(14, 0xFF);
        t.v_front = word(16, 0x7F), t.v_sync = word(18, 0xFF);
        t.h_negative = !(p[9] & 0x80), t.v_negative = !(p[17] & 0x80);
        out.push_back(t);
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
  check(s.h_front == o.h_front, [&] {
    return "h sync start " + num(s.h_active + s.h_front) + " (offered " + num(o.h_active + o.h_front) + ")";
  });
  check(s.h_sync == o.h_sync, [&] { return "h sync width " + num(s.h_sync) + " (offered " + num(o.h_sync) + ")"; });
  check(s.v_total == o.v_total, [&] { return "v total " + num(s.v_total) + " (offered " + num(o.v_total) + ")"; });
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
  for (int i = 0; i < 8; ++i)
    if (edid[size_t(i)] != header[i]) return out;
  WireTiming t;
  for (size_t at = 54; at + 18 <= 126; at += 18)
    if (detailed(&edid[at], &t)) out.push_back(t);
  for (const Established& e : kEstablished)
    if (edid[size_t(e.byte)] & (1u << e.bit)) add_dmt(out, e.w, e.h, e.hz);
  for (size_t at = 38; at < 54; at += 2) {
    const uint8_t a = edid[at], b = edid[at + 1];
    if ((a == 0x01 && b == 0x01) || a == 0x00) continue;
    const uint32_t w = (uint32_t(a) + 31) * 8;
    uint32_t h = 0;
    switch (b >> 6) {
      case 0: h = edid[18] == 1 && edid[19] < 3 ? w : w * 10 / 16; break;   // 1:1 before EDID 1.3
      case 1: h = w * 3 / 4; break;
      case 2: h = w * 4 / 5; break;
      default: h = w * 9 / 16; break;
    }
    add_dmt(out, w, h, (b & 0x3Fu) + 60);
  }
  // CTA-861 extensions: their detailed timings, from the offset byte 2
  // gives up to the padding, and their video codes; DisplayID extensions:
  // their type I timings.
  const size_t blocks = 1 + size_t(edid[126]);
  for (size_t n = 1; n < blocks && (n + 1) * 128 <= edid.size(); ++n) {
    const uint8_t* x = &edid[n * 128];
    if (x[0] == 0x70) displayid_timings(x, out);
    if (x[0] != 0x02 || x[2] < 4) continue;
    cta_video_codes(x, out);
    for (size_t at = x[2]; at + 18 <= 127; at += 18)
      if (detailed(&x[at], &t)) out.push_back(t);
  }
  return out;
}

std::string monitor_verdict(const std::vector<uint8_t>& edid, const WireTiming& sent) {
  if (edid.empty()) return "";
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
