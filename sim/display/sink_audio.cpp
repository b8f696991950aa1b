/*
 * Turns a snapshot of an audio endpoint and of the stream's audio signal into one line of text.
 * sink_audio_report first settles the cases with no audio at all, then lists the formats through
 * advertised_formats, then looks for the first reason why packets would not arrive. For HDMI that
 * search is hdmi_fault, which checks each rate's N against recommended_acr_n. Nothing is kept
 * between calls: results depend on the arguments and the constant tables alone.
 */
#include "sim/display/sink_audio.h"

#include <cstdlib>

namespace sim {

namespace {

constexpr uint32_t kHdmiConnection = 1u << 16, kDpConnection = 1u << 17;
constexpr uint32_t kEndpointEnabled = 1u << 31;
constexpr uint32_t kDtoSelectDp = 1u << 4;
// The order is shared with AudioSignal's n and cts and with Recommended's n, all indexed by the
// same i.
constexpr uint32_t kRates[3] = {32000, 44100, 48000};
// Indexed by the rate's bit number in a descriptor; the first three entries must stay in step with
// kRates, as rate_name reads them with the same index.
constexpr const char* kRateNames[7] = {"32", "44.1", "48", "88.2", "96", "176.4", "192"};

const char* format_name(int code) {
  static constexpr const char* kNames[15] = {"",     "LPCM",   "AC-3",   "MPEG-1", "MP3", "MPEG-2",
                                             "AAC",  "DTS",    "ATRAC",  "DSD",    "E-AC-3",
                                             "DTS-HD", "MAT", "DST", "WMA Pro"};
  return code >= 1 && code <= 14 ? kNames[code] : "?";
}

// "32-48 kHz" for a run of rates, "32/48 kHz" otherwise.
std::string rates(uint32_t bits) {
  // The caller shifts the descriptor but leaves its higher bytes in, so the mask drops them and
  // keeps the bit numbers inside kRateNames.
  bits &= 0x7F;
  // The two searches below end only at a set bit, so zero has to leave here.
  if (!bits) return "no rate";
  int lo = 0, hi = 6;
  while (!(bits >> lo & 1)) ++lo;
  while (!(bits >> hi & 1)) --hi;
  // True when no bit is missing between lo and hi: 0x07 gives 8 - 1 = 7, a run, while 0x05 also
  // gives 7 and is listed rate by rate.
  if (bits == ((1u << (hi + 1)) - (1u << lo)))
    return lo == hi ? std::string(kRateNames[lo]) + " kHz"
                    : std::string(kRateNames[lo]) + "-" + kRateNames[hi] + " kHz";
  std::string s;
  for (int i = lo; i <= hi; ++i)
    if (bits >> i & 1) s += (s.empty() ? "" : "/") + std::string(kRateNames[i]);
  return s + " kHz";
}

std::string rate_name(int i) { return std::string(kRateNames[i]) + " kHz"; }

// The N values the published tables recommend for 32, 44.1 and 48 kHz at
// the TMDS clocks they list (24 bits a pixel; the 1000/1001 clocks to the
// kHz), every other clock taking the last row's.
struct Recommended {
  uint32_t khz;
  uint32_t n[3];
};
// The first row close enough wins and the row with 0 kHz matches any clock, so that row must stay
// last.
constexpr Recommended kRecommended[] = {
    {25175, {4576, 7007, 6864}},    {25200, {4096, 6272, 6144}},   {27000, {4096, 6272, 6144}},
    {27027, {4096, 6272, 6144}},    {54000, {4096, 6272, 6144}},   {54054, {4096, 6272, 6144}},
    {74176, {11648, 17836, 11648}}, {74250, {4096, 6272, 6144}},   {148352, {11648, 8918, 5824}},
    {148500, {4096, 6272, 6144}},   {296703, {5824, 4459, 5824}},  {297000, {3072, 4704, 5120}},
    {593407, {5824, 8918, 5824}},   {594000, {3072, 9408, 6144}},  {0, {4096, 6272, 6144}},
};

std::string hdmi_fault(const AudioSignal& s) {
  if (!s.samples) return "audio samples off";
  if (!s.channels) return "no audio channel enabled";
  if (s.av_mute) return "AV mute";
  if (!s.acr_sent) return "no clock regeneration packets";
  for (int i = 0; i < 3; ++i) {
    // The recommended range: 128 fs / 1500 <= N <= 128 fs / 300.
    const uint64_t n = s.n[i], fs128 = 128ull * kRates[i];
    // Multiplied out so that no division rounds the limits. For 48 kHz, 128 fs is 6144000 and N
    // may run from 4096 to 20480; an N of 0 fails here.
    if (n * 1500 < fs128 || n * 300 > fs128)
      return "ACR N " + std::to_string(n) + " for " + rate_name(i) + " out of range";
    // The recommended N, or one whose CTS comes out whole: f_TMDS x N a
    // multiple of 128 fs.
    const uint32_t want = recommended_acr_n(s.tmds_khz, i);
    // At 148500 kHz, N 12288 for 48 kHz is not the recommended 6144 but passes, its CTS being
    // exactly 297000.
    if (n != want && (uint64_t(s.tmds_khz) * 1000 * n) % fs128)
      return "ACR N " + std::to_string(n) + " for " + rate_name(i) + " at the " + std::to_string(s.tmds_khz) +
             " kHz TMDS clock (recommended " + std::to_string(want) + ", or one that gives a whole CTS)";
    if (!s.acr_software_cts) continue;
    // The sink rebuilds fs = f_TMDS x N / (128 x CTS); more than 0.1% off
    // and its audio clock does not lock.
    const uint64_t cts = s.cts[i];
    // At 74250 kHz with N 6144 and CTS 74250 this gives 48000. A CTS of 0 skips the division and
    // is reported below.
    const uint64_t got = cts ? uint64_t(s.tmds_khz) * 1000 * n / (128 * cts) : 0;
    if (!cts || std::llabs(int64_t(got) - int64_t(kRates[i])) * 1000 > int64_t(kRates[i]))
      return "ACR CTS " + std::to_string(cts) + " for " + rate_name(i) + " does not fit the " +
             std::to_string(s.tmds_khz) + " kHz TMDS clock";
  }
  if (!s.audio_infoframe) return "no audio infoframe";
  if (!s.audio_infoframe_update) return "the audio infoframe's contents never updated";
  if (s.v_blank_lines && (s.audio_infoframe_line == 0 || s.audio_infoframe_line >= s.v_blank_lines))
    return "the audio infoframe on line " + std::to_string(s.audio_infoframe_line) + ", outside the " +
           std::to_string(s.v_blank_lines) + "-line vertical blank";

  if (s.dto_source & kDtoSelectDp) return "the audio clock runs for DisplayPort";
  // The masked field is 0 to 7, so a stream without a CRTC (-1) never matches.
  if (int(s.dto_source & 7) != s.crtc)
    return "the audio clock follows CRTC " + std::to_string(s.dto_source & 7) + ", not " + std::to_string(s.crtc);
  // phase x pixel clock / modulo = 24 MHz, within 0.1%.
  const uint64_t want = 24000ull * s.dto0_modulo, got = uint64_t(s.dto0_phase) * s.pixel_khz;
  // The values are unsigned, so the smaller is taken from the larger. A phase of 24000 over a
  // modulo of 148500 at 148500 kHz makes both sides equal.
  if (!s.dto0_modulo || !s.dto0_phase || (got > want ? got - want : want - got) * 1000 > want)
    return "the audio clock's DTO (" + std::to_string(s.dto0_phase) + "/" + std::to_string(s.dto0_modulo) +
           ") gives no 24 MHz from the " + std::to_string(s.pixel_khz) + " kHz pixel clock";
  return "";
}

}  // namespace

uint32_t recommended_acr_n(uint32_t tmds_khz, int i) {
  if (i < 0 || i > 2) return 0;
  for (const Recommended& r : kRecommended) {
    // Within 0.03 %: a 1000/1001 clock is not taken for its neighbour.
    const uint64_t diff = tmds_khz > r.khz ? tmds_khz - r.khz : r.khz - tmds_khz;
    // 74176 and 74250 lie 74 kHz apart, while the tolerance there is about 22 kHz, so each finds
    // its own row.
    if (!r.khz || diff * 10000 <= uint64_t(r.khz) * 3) return r.n[i];
  }
  return 0;
}

std::string advertised_formats(const AudioEndpointView& e) {
  std::string out;
  for (int code = 1; code <= 14; ++code) {
    const uint32_t d = e.descriptor[code];
    // A descriptor of zero counts as a format not advertised.
    if (!d) continue;
    if (!out.empty()) out += ", ";
    // For code 1, a descriptor of 0x0701 reads "LPCM 2ch 32-48 kHz".
    out += std::string(format_name(code)) + " " + std::to_string((d & 7) + 1) + "ch " + rates(d >> 8);
  }
  return out;
}

std::string sink_audio_report(const AudioEndpointView& e, const AudioSignal& s) {
  switch (s.link) {
    case AudioSignal::Link::None: return "none: no stream to the sink";
    case AudioSignal::Link::Dvi: return "none: DVI signalling";
    default: break;
  }
  if (!e.present) return "none: the stream routes no audio endpoint";
  const std::string formats = advertised_formats(e);
  if (formats.empty()) return "none: the endpoint advertises no format";
  // Picks both the connection bit to test and the rest of the checks. DisplayPort needs samples,
  // the secondary stream, a channel, and DTO 1 selected with phase and modulo set; their ratio is
  // not judged.
  const bool hdmi = s.link == AudioSignal::Link::Hdmi;
  std::string fault;
  if (!(e.hot_plug & kEndpointEnabled))
    fault = "the endpoint is off";
  else if (!(e.speaker & (hdmi ? kHdmiConnection : kDpConnection)))
    fault = std::string("the endpoint is not connected for ") + (hdmi ? "HDMI" : "DisplayPort");
  else if (hdmi)
    fault = hdmi_fault(s);
  else if (!s.samples || !s.dp_secondary)
    fault = "audio samples off";
  else if (!s.channels)
    fault = "no audio channel enabled";
  else if (!(s.dto_source & kDtoSelectDp) || !s.dto1_phase || !s.dto1_modulo)
    fault = "the audio clock runs no DisplayPort DTO";
  return formats + (fault.empty() ? "; packets flow" : "; no packets: " + fault);
}

}  // namespace sim
