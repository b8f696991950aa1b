#include "sim/display/hdmi_sink.h"

#include <cstdio>

#include <algorithm>

#include "sim/display/monitor.h"

namespace sim {

namespace {

constexpr uint32_t kScrambleAboveKhz = 340000;
constexpr uint32_t kDefaultMaxKhz = 165000;

std::string khz(uint32_t v) { return std::to_string(v) + " kHz"; }

}  // namespace

HdmiCaps hdmi_caps(const std::vector<uint8_t>& edid) {
  HdmiCaps c;
  if (edid.size() < 256) return c;
  const size_t blocks = 1 + size_t(edid[126]);
  uint32_t vsdb_khz = 0, forum_khz = 0;
  std::vector<uint8_t> cmdb;  // 4:2:0 capability map bytes
  bool has_cmdb = false;
  for (size_t n = 1; n < blocks && (n + 1) * 128 <= edid.size(); ++n) {
    const uint8_t* x = &edid[n * 128];
    if (x[0] != 0x02 || x[1] < 3) continue;
    c.ycbcr444 |= (x[3] & 0x20) != 0;
    c.ycbcr422 |= (x[3] & 0x10) != 0;
    const size_t end = std::min<size_t>(x[2], 127);
    for (size_t at = 4; at < end;) {
      const uint8_t tag = x[at] >> 5, len = x[at] & 0x1f;
      if (at + 1 + len > end) break;
      const uint8_t* d = &x[at + 1];
      switch (tag) {
        case 1:  // audio
          for (size_t i = 0; i + 3 <= len; i += 3) c.audio_sads.insert(c.audio_sads.end(), d + i, d + i + 3);
          break;
        case 2:  // video
          for (size_t i = 0; i < len; ++i) c.vics.push_back(d[i] & 0x7f);
          break;
        case 3:  // vendor
          if (len >= 5 && d[0] == 0x03 && d[1] == 0x0c && d[2] == 0x00) {
            c.hdmi = true;
            if (len >= 7) vsdb_khz = uint32_t(d[6]) * 5000;
          } else if (len >= 6 && d[0] == 0xd8 && d[1] == 0x5d && d[2] == 0xc4) {
            forum_khz = uint32_t(d[4]) * 5000;
            c.scdc = (d[5] & 0x80) != 0;
            c.lte_340_scramble = (d[5] & 0x08) != 0;
          }
          break;
        case 7:  // extended
          if (len >= 1 && d[0] == 0 && len >= 2) c.quant_selectable = (d[1] & 0x40) != 0;
          if (len >= 1 && d[0] == 14)
            for (size_t i = 1; i < len; ++i) c.y420_vics.push_back(d[i] & 0x7f);
          if (len >= 1 && d[0] == 15) has_cmdb = true, cmdb.assign(d + 1, d + len);
          break;
      }
      at += 1 + len;
    }
  }
  // The capability map: bit i names the video block's code i (all of them
  // when the map has no bytes).
  for (size_t i = 0; has_cmdb && i < c.vics.size(); ++i)
    if (cmdb.empty() || (i / 8 < cmdb.size() && (cmdb[i / 8] >> (i % 8) & 1))) c.y420_vics.push_back(c.vics[i]);
  if (c.hdmi) {
    c.max_tmds_khz = forum_khz ? forum_khz : vsdb_khz ? vsdb_khz : kDefaultMaxKhz;
  } else {
    c.scdc = false;
  }
  return c;
}

const char* colour_format_name(ColourFormat f) {
  switch (f) {
    case ColourFormat::Rgb: return "RGB";
    case ColourFormat::Ycbcr422: return "YCbCr 4:2:2";
    case ColourFormat::Ycbcr444: return "YCbCr 4:4:4";
    case ColourFormat::Ycbcr420: return "YCbCr 4:2:0";
  }
  return "?";
}

AviInfoframe decode_avi_infoframe(const uint8_t* b, size_t len) {
  AviInfoframe f;
  if (len < 4 + 13) {
    f.error = "AVI infoframe of " + std::to_string(len) + " bytes";
    return f;
  }
  if (b[0] != 0x82) {
    f.error = "infoframe type " + std::to_string(b[0]) + " (AVI is 130)";
    return f;
  }
  f.version = b[1];
  if (f.version < 2 || f.version > 4 || b[2] < 13 || size_t(b[2]) + 4 > len) {
    f.error = "AVI infoframe version " + std::to_string(b[1]) + " length " + std::to_string(b[2]);
    return f;
  }
  uint8_t sum = 0;
  for (size_t i = 0; i < size_t(b[2]) + 4; ++i) sum = uint8_t(sum + b[i]);
  if (sum != 0) {
    f.error = "AVI infoframe checksum";
    return f;
  }
  const uint8_t* pb = b + 3;  // pb[0] the checksum
  f.colour = ColourFormat((pb[1] >> 5) & 3);
  if (f.version >= 3 && (pb[1] & 0x80)) {
    f.error = "AVI infoframe colour format " + std::to_string((pb[1] >> 5) & 7);
    return f;
  }
  f.quant_range = (pb[3] >> 2) & 3;
  f.vic = f.version >= 3 ? pb[4] : (pb[4] & 0x7f);
  return f;
}

ScdcRegisters::ScdcRegisters() {
  writable[0x02] = true;
  writable[0x20] = true;
  writable[0x30] = true;
  on_read = [this](uint8_t at) -> uint8_t {
    switch (at) {
      case 0x21: return scrambling() ? 1 : 0;   // the source scrambles once told to
      case 0x40: return 0x0f;                   // clock detected, channels 0-2 locked
      default: return regs[at];
    }
  };
  reset();
}

void ScdcRegisters::reset() {
  for (uint8_t& r : regs) r = 0;
  regs[0x01] = 1;
}

bool hdmi_vic_offered(const std::vector<uint8_t>& edid, const WireTiming& sent, bool ycbcr420) {
  const HdmiCaps c = hdmi_caps(edid);
  if (!c.hdmi) return false;
  std::vector<uint8_t> codes = c.vics;
  if (ycbcr420) codes.insert(codes.end(), c.y420_vics.begin(), c.y420_vics.end());
  for (uint8_t vic : codes) {
    WireTiming o;
    if (!cta_vic_timing(vic, &o)) continue;
    // The sink locks to the code's clock or its 1000/1001 variant.
    const uint64_t lo = uint64_t(o.clock_khz) * 1000 / 1001 * 995 / 1000, hi = uint64_t(o.clock_khz) * 1005 / 1000;
    if (sent.h_active == o.h_active && sent.h_front == o.h_front && sent.h_sync == o.h_sync &&
        sent.h_total == o.h_total && sent.v_active == o.v_active && sent.v_front == o.v_front &&
        sent.v_sync == o.v_sync && sent.v_total == o.v_total && !sent.interlaced &&
        sent.h_negative == o.h_negative && sent.v_negative == o.v_negative && sent.clock_khz >= lo &&
        sent.clock_khz <= hi)
      return true;
  }
  return false;
}

uint32_t tmds_rate_khz(const WireTiming& t, const std::vector<uint8_t>& avi) {
  if (!avi.empty()) {
    const AviInfoframe f = decode_avi_infoframe(avi.data(), avi.size());
    if (f.error.empty() && f.colour == ColourFormat::Ycbcr420) return t.clock_khz / 2;
  }
  return t.clock_khz;
}

int hdmi_deep_colour_bpc(bool enabled, uint32_t depth) {
  if (!enabled) return 8;
  switch (depth & 3) {
    case 1: return 10;
    case 2: return 12;
    case 3: return 16;
    default: return 8;
  }
}

std::string tmds_link_summary(const TmdsLink& l) {
  AviInfoframe f;
  f.error = "none";
  if (!l.avi.empty()) f = decode_avi_infoframe(l.avi.data(), l.avi.size());
  const bool sent = l.hdmi && f.error.empty();
  uint64_t khz = sent && f.colour == ColourFormat::Ycbcr420 ? l.clock_khz / 2 : l.clock_khz;
  if (l.hdmi && !(sent && f.colour == ColourFormat::Ycbcr422)) khz = khz * uint64_t(l.bpc) / 8;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%llu.%02llu MHz", static_cast<unsigned long long>(khz / 1000),
                static_cast<unsigned long long>(khz % 1000 / 10));
  if (!l.hdmi) return std::string("DVI ") + rate;
  std::string s = std::string("HDMI ") + rate;
  if (l.scrambled) s += ", scrambled";
  if (l.ratio_40) s += ", 1/40";
  s += ", " + std::to_string(l.bpc) + " bpc";
  if (sent) return s + " " + colour_format_name(f.colour);
  return s + (l.avi.empty() ? ", no AVI infoframe" : ", AVI infoframe " + f.error);
}

std::string hdmi_sink_verdict(const std::vector<uint8_t>& edid, const ScdcRegisters& scdc,
                              const HdmiSignal& s) {
  const HdmiCaps c = hdmi_caps(edid);
  if (!c.hdmi) return "";
  const std::string bad = "out of range: ";
  if (s.tmds_khz > c.max_tmds_khz)
    return bad + "TMDS clock " + khz(s.tmds_khz) + " (offered up to " + khz(c.max_tmds_khz) + ")";
  if (s.tmds_khz > kScrambleAboveKhz) {
    if (!c.scdc) return bad + "TMDS clock " + khz(s.tmds_khz) + " without SCDC";
    if (!scdc.scrambling()) return bad + "TMDS clock " + khz(s.tmds_khz) + " without scrambling";
    if (!scdc.ratio_40()) return bad + "TMDS clock " + khz(s.tmds_khz) + " without the 1/40 clock ratio";
  } else if (c.scdc && scdc.ratio_40()) {
    return bad + "TMDS clock " + khz(s.tmds_khz) + " with the 1/40 clock ratio";
  }
  if (s.encoder_known && c.scdc) {
    if (s.encoder_scrambles != scdc.scrambling())
      return bad + (s.encoder_scrambles ? "scrambled TMDS with the sink's scrambling off"
                                        : "plain TMDS with the sink's scrambling on");
    if (s.encoder_ratio_40 != scdc.ratio_40())
      return bad + (s.encoder_ratio_40 ? "a 1/40 clock channel with the sink at 1/10"
                                       : "a 1/10 clock channel with the sink at 1/40");
  }
  if (!s.avi.empty()) {
    const AviInfoframe f = decode_avi_infoframe(s.avi.data(), s.avi.size());
    if (!f.error.empty()) return bad + f.error;
    bool offered = true;
    switch (f.colour) {
      case ColourFormat::Rgb: break;
      case ColourFormat::Ycbcr444: offered = c.ycbcr444; break;
      case ColourFormat::Ycbcr422: offered = c.ycbcr422; break;
      case ColourFormat::Ycbcr420:
        offered = std::find(c.y420_vics.begin(), c.y420_vics.end(), f.vic) != c.y420_vics.end();
        break;
    }
    if (!offered)
      return bad + colour_format_name(f.colour) + " (VIC " + std::to_string(f.vic) + ") is not offered";
  }
  return "";
}

}  // namespace sim
