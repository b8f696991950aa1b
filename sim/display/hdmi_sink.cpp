/*
 * Judges the TMDS signal a source sends against what an HDMI or DVI sink can take. hdmi_caps reads
 * the sink's abilities from its EDID, decode_avi_infoframe reads what the source declares about
 * the picture, and ScdcRegisters holds the link settings written to the sink. hdmi_sink_verdict
 * weighs these against the signal and returns an empty string or the first rule broken, handing
 * sinks without an HDMI vendor block to dvi_verdict. The remaining functions match timings to
 * video codes, classify a colour matrix and work out rates for the link summary.
 */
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
    // x[2] is where the detailed timings start, so data blocks fill the bytes from 4 up to it. 127
    // is the checksum's place and caps larger values; 4 or less means no data blocks.
    const size_t end = std::min<size_t>(x[2], 127);
    for (size_t at = 4; at < end;) {
      // 0x65 is tag 3 with 5 bytes after the header. A block that claims to run past the end stops
      // the walk of this extension, which keeps reads through d inside it.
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
            // The clock byte counts 5000 kHz, so 68 gives 340000. A shorter block may leave it
            // out, hence the second length test.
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
          // has_cmdb is kept apart from cmdb because a map without bytes covers all the video
          // codes, while no map adds none. It is applied after the walk, since its bits index the
          // complete vics list: a byte of 0x05 names the first and third codes.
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
    // The second vendor block's rate wins over the first one's, and the default stands in when
    // both are absent or zero.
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

// A failed check returns with error set and later fields undecoded, so callers have to test error
// before using the rest.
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
  // The length byte leaves out the three header bytes and the checksum, so a 13-byte payload needs
  // 17 bytes.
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
  // From version 3 on the colour field has a third bit, and values 4 to 7 are refused because the
  // cast above keeps just the low two. In version 2 the bit is ignored.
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
  // The lambda holds this, so it answers for the object it was built in. Status is worked out at
  // each read, so 0x21 follows the scrambling setting without a stored copy to keep in step.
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

bool vic_timing_matches(uint8_t vic, const WireTiming& sent) {
  WireTiming o;
  if (!cta_vic_timing(vic, &o)) return false;
  // The sink locks to the code's clock or its 1000/1001 variant.
  const uint64_t lo = uint64_t(o.clock_khz) * 1000 / 1001 * 995 / 1000, hi = uint64_t(o.clock_khz) * 1005 / 1000;
  // At 148500 kHz lo is 147609 and hi 149242, so the 1000/1001 rate of about 148352 passes too.
  // Only the clock has a tolerance; sizes, sync positions and polarities must be equal.
  return sent.h_active == o.h_active && sent.h_front == o.h_front && sent.h_sync == o.h_sync &&
         sent.h_total == o.h_total && sent.v_active == o.v_active && sent.v_front == o.v_front &&
         sent.v_sync == o.v_sync && sent.v_total == o.v_total && sent.interlaced == o.interlaced &&
         sent.h_negative == o.h_negative && sent.v_negative == o.v_negative && sent.clock_khz >= lo &&
         sent.clock_khz <= hi;
}

bool hdmi_vic_offered(const std::vector<uint8_t>& edid, const WireTiming& sent, bool ycbcr420) {
  const HdmiCaps c = hdmi_caps(edid);
  if (!c.hdmi) return false;
  std::vector<uint8_t> codes = c.vics;
  if (ycbcr420) codes.insert(codes.end(), c.y420_vics.begin(), c.y420_vics.end());
  for (uint8_t vic : codes)
    if (vic_timing_matches(vic, sent)) return true;
  return false;
}

CscEncoding csc_encoding(const uint16_t c[12]) {
  // The words are signed 16-bit numbers in three rows of four, and the fourth of a row is not
  // read. Widening to int32_t lets -32768 be negated without overflow.
  auto at = [&](int row, int col) { return int32_t(int16_t(c[4 * row + col])); };
  CscEncoding e;
  int32_t mixing = 0, diagonal = 0;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const int32_t v = at(row, col) < 0 ? -at(row, col) : at(row, col);
      if (row == col) diagonal += v;
      else if (v > mixing) mixing = v;
    }
  // A tenth of the full scale mixed into another output is a colour-space
  // conversion, not a rounding of an RGB matrix.
  if (mixing > 8192 / 10) {
    e.format = ColourFormat::Ycbcr444;
    return e;
  }
  // Scaled to 219/255 of the full scale (0x1B7C, 0x1B80 with rounding) or
  // below: limited range.
  e.limited = diagonal <= 3 * 0x1B80;
  return e;
}

// 4:2:0 halves the rate, so 594000 becomes 297000. An infoframe that fails to decode leaves the
// full clock.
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
  // The placeholder error keeps sent false when there is no infoframe, so f's default colour is
  // not reported as declared.
  f.error = "none";
  if (!l.avi.empty()) f = decode_avi_infoframe(l.avi.data(), l.avi.size());
  const bool sent = l.hdmi && f.error.empty();
  uint64_t khz = sent && f.colour == ColourFormat::Ycbcr420 ? l.clock_khz / 2 : l.clock_khz;
  // 4:2:2 carries deeper components at the same clock, so it is left unscaled. 594000 kHz in 4:2:0
  // at 10 bits is 297000 * 10 / 8 = 371250, printed as "371.25 MHz".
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

namespace {

constexpr uint32_t kSingleLinkKhz = 165000;

// The quantization range a sink applies to RGB by default: limited for
// every CTA video format but 640x480 (code 1), full for IT formats.
bool default_limited(uint8_t vic) { return vic > 1; }

std::string dvi_verdict(const HdmiSignal& s) {
  const std::string bad = "out of range: ";
  if (s.hdmi) return bad + "HDMI signalling to a DVI sink";
  // The rate is taken over both links together: above 165000, where one link would not do, and up
  // to 330000.
  if (s.links == 2) {
    if (s.tmds_khz <= kSingleLinkKhz)
      return bad + "dual-link DVI at " + khz(s.tmds_khz) + " (a single link carries up to " + khz(kSingleLinkKhz) + ")";
    if (s.tmds_khz > 2 * kSingleLinkKhz)
      return bad + "dual-link DVI at " + khz(s.tmds_khz) + " (up to " + khz(2 * kSingleLinkKhz) + ")";
  } else if (s.tmds_khz > kSingleLinkKhz) {
    return bad + "TMDS clock " + khz(s.tmds_khz) + " on a single DVI link (up to " + khz(kSingleLinkKhz) + ")";
  }
  if (s.encoder_known && (s.encoder_scrambles || s.encoder_ratio_40))
    return bad + "scrambled TMDS or a 1/40 clock channel to a DVI sink";
  if (s.encoding_known && s.encoding != ColourFormat::Rgb)
    return bad + colour_format_name(s.encoding) + " on a DVI link";
  return "";
}

}  // namespace

// Connector and clock limits come first, then scrambling and clock ratio, then what the infoframe
// says about the pixels. encoder_known and encoding_known guard the comparisons with the encoder's
// state, so an unknown state causes no refusal.
std::string hdmi_sink_verdict(const std::vector<uint8_t>& edid, const ScdcRegisters& scdc,
                              const HdmiSignal& s) {
  const HdmiCaps c = hdmi_caps(edid);
  const std::string bad = "out of range: ";
  if (s.adaptor_max_khz && s.tmds_khz > s.adaptor_max_khz)
    return bad + "TMDS clock " + khz(s.tmds_khz) + " above the DP++ adaptor's " + khz(s.adaptor_max_khz);
  if (s.links == 2 && !s.dual_link_connector) return bad + "dual-link DVI over a single-link connector";
  if (!c.hdmi) return dvi_verdict(s);
  if (s.links == 2) return bad + "dual-link DVI to a single-link HDMI sink";
  if (s.tmds_khz > c.max_tmds_khz)
    return bad + "TMDS clock " + khz(s.tmds_khz) + " (offered up to " + khz(c.max_tmds_khz) + ")";
  // The sink descrambles and divides as its TMDS configuration says; one
  // without SCDC has none and takes plain TMDS at 1/10.
  const bool sink_scrambles = c.scdc && scdc.scrambling(), sink_ratio_40 = c.scdc && scdc.ratio_40();
  // 594000 kHz needs SCDC, scrambling and the 1/40 ratio, and the message names the first one
  // missing. Exactly 340000 takes the other branch, which refuses the ratio but leaves scrambling
  // to the lte_340_scramble test below.
  if (s.tmds_khz > kScrambleAboveKhz) {
    if (!c.scdc) return bad + "TMDS clock " + khz(s.tmds_khz) + " without SCDC";
    if (!sink_scrambles) return bad + "TMDS clock " + khz(s.tmds_khz) + " without scrambling";
    if (!sink_ratio_40) return bad + "TMDS clock " + khz(s.tmds_khz) + " without the 1/40 clock ratio";
  } else if (sink_ratio_40) {
    return bad + "TMDS clock " + khz(s.tmds_khz) + " with the 1/40 clock ratio";
  }
  if (s.encoder_known) {
    // These two come before the mismatch tests: without SCDC both sink flags are false, and the
    // text there would speak of a setting this sink does not have.
    if (!c.scdc && s.encoder_scrambles) return bad + "scrambled TMDS to a sink without SCDC";
    if (!c.scdc && s.encoder_ratio_40) return bad + "a 1/40 clock channel to a sink without SCDC";
    if (s.encoder_scrambles != sink_scrambles)
      return bad + (s.encoder_scrambles ? "scrambled TMDS with the sink's scrambling off"
                                        : "plain TMDS with the sink's scrambling on");
    if (s.encoder_ratio_40 != sink_ratio_40)
      return bad + (s.encoder_ratio_40 ? "a 1/40 clock channel with the sink at 1/10"
                                       : "a 1/10 clock channel with the sink at 1/40");
  }
  if (sink_scrambles && s.tmds_khz <= kScrambleAboveKhz && !c.lte_340_scramble)
    return bad + "scrambled TMDS at " + khz(s.tmds_khz) + ", which the sink descrambles only above " +
           khz(kScrambleAboveKhz);
  // What the sink takes the pixels for: the AVI infoframe's colour format,
  // RGB when none is sent (or the signal is DVI).
  AviInfoframe f;
  const bool framed = s.hdmi && !s.avi.empty();
  if (framed) {
    f = decode_avi_infoframe(s.avi.data(), s.avi.size());
    if (!f.error.empty()) return bad + f.error;
  }
  if (s.encoding_known && s.encoding != f.colour)
    return bad + colour_format_name(s.encoding) + " sent as " + colour_format_name(f.colour) +
           (framed ? " (AVI infoframe)" : " (no AVI infoframe)");
  bool offered = true;
  switch (f.colour) {
    case ColourFormat::Rgb: break;
    case ColourFormat::Ycbcr444: offered = c.ycbcr444; break;
    case ColourFormat::Ycbcr422: offered = c.ycbcr422; break;
    case ColourFormat::Ycbcr420:
      // 4:2:0 is offered per video code, not for the sink as a whole, so the infoframe's code
      // decides.
      offered = std::find(c.y420_vics.begin(), c.y420_vics.end(), f.vic) != c.y420_vics.end();
      break;
  }
  if (!offered) return bad + colour_format_name(f.colour) + " (VIC " + std::to_string(f.vic) + ") is not offered";
  if (!framed) return "";
  // A video code of 0, a timing without a width or a code that cta_vic_timing does not find skips
  // this comparison.
  WireTiming vic_timing;
  if (f.vic && s.timing.h_active && cta_vic_timing(f.vic, &vic_timing) && !vic_timing_matches(f.vic, s.timing))
    return bad + "AVI video code " + std::to_string(f.vic) + " (" + std::to_string(vic_timing.h_active) + "x" +
           std::to_string(vic_timing.v_active) + ") for a " + std::to_string(s.timing.h_active) + "x" +
           std::to_string(s.timing.v_active) + " timing";
  // The RGB quantization range (Q1 Q0): 1 limited, 2 full, 0 the format's
  // default; a sink without QS takes only the default.
  if (f.quant_range == 3) return bad + "AVI infoframe quantization range 3 (reserved)";
  if (f.quant_range && f.colour != ColourFormat::Rgb)
    return bad + "an RGB quantization range (" + std::to_string(f.quant_range) + ") for a " +
           colour_format_name(f.colour) + " stream";
  const bool q_limited = f.quant_range == 1;
  // Code 16 defaults to limited, so a sink that cannot select the range accepts a request for
  // limited (1) and refuses one for full (2).
  if (f.quant_range && !c.quant_selectable && q_limited != default_limited(f.vic))
    return bad + (q_limited ? "limited" : "full") + " RGB range asked of a sink that cannot select it (VIC " +
           std::to_string(f.vic) + ")";
  // Compares the range the encoder produces with the one declared. A quant_range of 0 declares
  // none and is not compared.
  if (f.quant_range && s.encoding_known && f.colour == ColourFormat::Rgb && q_limited != s.limited_range)
    return bad + (s.limited_range ? "limited" : "full") + " RGB sent as " + (q_limited ? "limited" : "full");
  return "";
}

}  // namespace sim
