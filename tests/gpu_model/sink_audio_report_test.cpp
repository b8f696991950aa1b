// The sink's audio report: the formats an endpoint advertises, and why
// HDMI audio packets would or would not reach the sink (the endpoint on
// and connected for the link, samples on for at least one channel, no AV
// mute, clock regeneration
// packets with N in its range, the published value for the TMDS clock or
// one that gives a whole CTS and, for register CTS, a CTS that fits the
// TMDS clock, the audio infoframe sent on a line of the vertical blank with
// its contents updated, the audio clock's DTO giving 24 MHz
// from the stream's CRTC; on DisplayPort the secondary stream and the
// DisplayPort DTO).
#include <gtest/gtest.h>

#include <string>

#include "sim/display/sink_audio.h"

namespace sink_audio_report_test {

using sim::AudioEndpointView;
using sim::AudioSignal;

// The endpoint of the television: LPCM 2ch and AC-3 6ch at 32-48 kHz, on
// and connected for HDMI.
AudioEndpointView tv_endpoint() {
  AudioEndpointView e;
  e.present = true;
  e.speaker = 0x07 | 1u << 16;
  e.hot_plug = 1u << 31;
  e.descriptor[1] = 0x1 | 0x07 << 8 | 0x07 << 16 | 0x07u << 24;
  e.descriptor[2] = 0x5 | 0x07 << 8 | 0x50 << 16;
  return e;
}

// 1080p60 on the wire (148.5 MHz) with the recommended N and CTS.
AudioSignal flowing() {
  AudioSignal s;
  s.link = AudioSignal::Link::Hdmi;
  s.endpoint = 0;
  s.samples = s.acr_sent = s.acr_software_cts = s.audio_infoframe = s.audio_infoframe_update = true;
  s.audio_infoframe_line = 2;
  s.v_blank_lines = 45;
  s.channels = 0x0F;
  s.n[0] = 4096, s.n[1] = 6272, s.n[2] = 6144;
  s.cts[0] = 148500, s.cts[1] = 165000, s.cts[2] = 148500;
  s.tmds_khz = 148500;
  // The audio clock's DTO 0 on CRTC 1: 24 MHz from the 148.5 MHz clock.
  s.crtc = 1;
  s.pixel_khz = 148500;
  s.dto_source = 1, s.dto0_phase = 24000, s.dto0_modulo = 148500;
  return s;
}

TEST(SinkAudioReport, says_what_stops_the_packets) {
  const std::string formats = "LPCM 2ch 32-48 kHz, AC-3 6ch 32-48 kHz";
  struct Case {
    const char* name;
    void (*change)(AudioEndpointView&, AudioSignal&);
    std::string report;
  };
  const Case cases[] = {
      {"flowing", [](AudioEndpointView&, AudioSignal&) {}, formats + "; packets flow"},
      {"hardware CTS takes any CTS register",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.cts[2] = 1; }, formats + "; packets flow"},
      {"DVI", [](AudioEndpointView&, AudioSignal& s) { s.link = AudioSignal::Link::Dvi; }, "none: DVI signalling"},
      {"no stream", [](AudioEndpointView&, AudioSignal& s) { s.link = AudioSignal::Link::None; },
       "none: no stream to the sink"},
      {"no endpoint routed", [](AudioEndpointView& e, AudioSignal&) { e.present = false; },
       "none: the stream routes no audio endpoint"},
      {"no descriptors", [](AudioEndpointView& e, AudioSignal&) { e.descriptor[1] = e.descriptor[2] = 0; },
       "none: the endpoint advertises no format"},
      {"endpoint off", [](AudioEndpointView& e, AudioSignal&) { e.hot_plug = 0; },
       formats + "; no packets: the endpoint is off"},
      {"endpoint set for DisplayPort", [](AudioEndpointView& e, AudioSignal&) { e.speaker = 0x07 | 1u << 17; },
       formats + "; no packets: the endpoint is not connected for HDMI"},
      {"samples off", [](AudioEndpointView&, AudioSignal& s) { s.samples = false; },
       formats + "; no packets: audio samples off"},
      {"no channel enabled", [](AudioEndpointView&, AudioSignal& s) { s.channels = 0; },
       formats + "; no packets: no audio channel enabled"},
      {"AV mute", [](AudioEndpointView&, AudioSignal& s) { s.av_mute = true; }, formats + "; no packets: AV mute"},
      {"no ACR", [](AudioEndpointView&, AudioSignal& s) { s.acr_sent = false; },
       formats + "; no packets: no clock regeneration packets"},
      // N the published value for the clock, or one that makes the CTS a
      // whole number (at 148.5 MHz a multiple of 784 for 44.1 kHz, of 512
      // for 48 kHz), and inside its range.
      {"N at the ends of its range",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.n[1] = 18816, s.n[2] = 20480; },
       formats + "; packets flow"},
      {"N that gives a whole CTS",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.n[1] = 3920; }, formats + "; packets flow"},
      {"48 kHz with 44.1 kHz's N",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.n[2] = 6272; },
       formats +
           "; no packets: ACR N 6272 for 48 kHz at the 148500 kHz TMDS clock (recommended 6144, or one that gives a "
           "whole CTS)"},
      {"32 kHz with an N off the recommended",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.n[0] = 4097; },
       formats +
           "; no packets: ACR N 4097 for 32 kHz at the 148500 kHz TMDS clock (recommended 4096, or one that gives a "
           "whole CTS)"},
      {"N one below the recommended",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.n[2] = 6143; },
       formats +
           "; no packets: ACR N 6143 for 48 kHz at the 148500 kHz TMDS clock (recommended 6144, or one that gives a "
           "whole CTS)"},
      {"the 1000/1001 clock's published N",
       [](AudioEndpointView&, AudioSignal& s) {
         s.acr_software_cts = false, s.tmds_khz = 148352, s.pixel_khz = 148352, s.dto0_modulo = 148352;
         s.n[0] = 11648, s.n[1] = 8918, s.n[2] = 5824;
       },
       formats + "; packets flow"},
      {"the 1000/1001 clock with the 148.5 MHz N",
       [](AudioEndpointView&, AudioSignal& s) {
         s.acr_software_cts = false, s.tmds_khz = 148352, s.pixel_khz = 148352, s.dto0_modulo = 148352;
       },
       formats +
           "; no packets: ACR N 6272 for 44.1 kHz at the 148352 kHz TMDS clock (recommended 8918, or one that gives a "
           "whole CTS)"},
      {"N at the low end of its range",
       [](AudioEndpointView&, AudioSignal& s) { s.acr_software_cts = false, s.n[2] = 4096; }, formats + "; packets flow"},
      {"N below its range", [](AudioEndpointView&, AudioSignal& s) { s.n[2] = 4095; },
       formats + "; no packets: ACR N 4095 for 48 kHz out of range"},
      {"N above its range", [](AudioEndpointView&, AudioSignal& s) { s.n[0] = 13654; },
       formats + "; no packets: ACR N 13654 for 32 kHz out of range"},
      {"CTS of another clock", [](AudioEndpointView&, AudioSignal& s) { s.cts[1] = 74250; },
       formats + "; no packets: ACR CTS 74250 for 44.1 kHz does not fit the 148500 kHz TMDS clock"},
      {"no audio infoframe", [](AudioEndpointView&, AudioSignal& s) { s.audio_infoframe = false; },
       formats + "; no packets: no audio infoframe"},
      {"audio infoframe never updated", [](AudioEndpointView&, AudioSignal& s) { s.audio_infoframe_update = false; },
       formats + "; no packets: the audio infoframe's contents never updated"},
      {"audio infoframe on the blank's last line", [](AudioEndpointView&, AudioSignal& s) { s.audio_infoframe_line = 44; },
       formats + "; packets flow"},
      {"audio infoframe past the blank", [](AudioEndpointView&, AudioSignal& s) { s.audio_infoframe_line = 45; },
       formats + "; no packets: the audio infoframe on line 45, outside the 45-line vertical blank"},
      {"audio infoframe on line 0", [](AudioEndpointView&, AudioSignal& s) { s.audio_infoframe_line = 0; },
       formats + "; no packets: the audio infoframe on line 0, outside the 45-line vertical blank"},
      {"DTO in the Display Core's units",
       [](AudioEndpointView&, AudioSignal& s) { s.dto0_phase = 240000, s.dto0_modulo = 1485000; },
       formats + "; packets flow"},
      {"audio clock on DTO 1", [](AudioEndpointView&, AudioSignal& s) { s.dto_source |= 0x10; },
       formats + "; no packets: the audio clock runs for DisplayPort"},
      {"audio clock from another CRTC", [](AudioEndpointView&, AudioSignal& s) { s.dto_source = 0; },
       formats + "; no packets: the audio clock follows CRTC 0, not 1"},
      {"DTO of another pixel clock", [](AudioEndpointView&, AudioSignal& s) { s.dto0_modulo = 297000; },
       formats + "; no packets: the audio clock's DTO (24000/297000) gives no 24 MHz from the 148500 kHz pixel clock"},
      {"DisplayPort without the secondary stream",
       [](AudioEndpointView& e, AudioSignal& s) { s.link = AudioSignal::Link::Dp, e.speaker = 0x07 | 1u << 17; },
       formats + "; no packets: audio samples off"},
      {"DisplayPort flowing",
       [](AudioEndpointView& e, AudioSignal& s) {
         s.link = AudioSignal::Link::Dp, e.speaker = 0x07 | 1u << 17, s.dp_secondary = true;
         s.dto_source = 0x10, s.dto1_phase = 240000, s.dto1_modulo = 6000000;
       },
       formats + "; packets flow"},
      {"DisplayPort with the clock on DTO 0",
       [](AudioEndpointView& e, AudioSignal& s) {
         s.link = AudioSignal::Link::Dp, e.speaker = 0x07 | 1u << 17, s.dp_secondary = true;
         s.dto1_phase = 240000, s.dto1_modulo = 6000000;
       },
       formats + "; no packets: the audio clock runs no DisplayPort DTO"},
  };
  for (const Case& c : cases) {
    AudioEndpointView e = tv_endpoint();
    AudioSignal s = flowing();
    c.change(e, s);
    EXPECT_EQ(sim::sink_audio_report(e, s), c.report) << c.name;
  }
}

TEST(SinkAudioReport, names_formats_channels_and_rates) {
  AudioEndpointView e;
  e.descriptor[1] = 0x7 | 0x7F << 8;    // 8 channels, 32-192 kHz
  e.descriptor[7] = 0x5 | 0x15 << 8;    // DTS 6 channels, 32/48/96 kHz
  e.descriptor[10] = 0x7 | 0x04 << 8;   // E-AC-3 8 channels, 48 kHz
  e.descriptor[14] = 0x1 | 0x06 << 8;   // WMA Pro 2 channels, 44.1-48 kHz
  EXPECT_EQ(sim::advertised_formats(e),
            "LPCM 8ch 32-192 kHz, DTS 6ch 32/48/96 kHz, E-AC-3 8ch 48 kHz, WMA Pro 2ch 44.1-48 kHz");
}

}  // namespace sink_audio_report_test
