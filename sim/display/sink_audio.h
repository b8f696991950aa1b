// What an HDMI or DisplayPort sink makes of the audio its source sends, and
// what the source's audio endpoint advertises to the system's audio side.
//
// The endpoint (one pin of the display engine's audio codec) holds, behind
// its index/data pair, a speaker allocation and connection word (0x25), one
// short audio descriptor per format code (0x27 + code: bits 0-2 channels
// - 1, bits 8-15 sample rates, bits 16-23 the descriptor's third byte, bits
// 24-31 the stereo rates of PCM) and its enable (0x54 bit 31).  The stream
// encoder routes one endpoint's samples (its audio source select) for the
// channels its enable mask names and, on HDMI, sends audio sample packets, audio clock regeneration packets (N and
// CTS for 32, 44.1 and 48 kHz: the sink rebuilds the sample clock as
// f_TMDS x N / (128 x CTS)) and the audio infoframe; on DisplayPort the
// secondary stream carries the samples.
#pragma once

#include <stdint.h>

#include <string>

namespace sim {

// One endpoint as the audio side reads it.
struct AudioEndpointView {
  bool present = false;
  uint32_t speaker = 0;        // 0x25
  uint32_t descriptor[15] = {};  // [code] for codes 1 to 14 (0x28 to 0x35)
  uint32_t hot_plug = 0;       // 0x54
};

// What the source's stream encoder sends with the picture.
struct AudioSignal {
  enum class Link { None, Dvi, Hdmi, Dp } link = Link::None;
  int endpoint = -1;             // the audio source select
  bool samples = false;          // audio sample packets
  uint32_t channels = 0;         // the channel enable mask (bit n: channel n + 1)
  bool av_mute = false;          // HDMI general control: AV mute
  bool acr_sent = false;         // ACR packets sent automatically
  bool acr_software_cts = false; // CTS from the registers (else measured by the hardware)
  uint32_t n[3] = {}, cts[3] = {};  // 32, 44.1 and 48 kHz
  bool audio_infoframe = false;  // HDMI: audio infoframe sent
  // The audio infoframe as the encoder builds it: its contents (coding,
  // channel count and allocation, which the encoder takes from the audio
  // side) taken in by the update bit, and the line it is sent on (counted
  // from the vertical sync); the stream's vertical blank in lines (0: not
  // known).
  bool audio_infoframe_update = false;
  uint32_t audio_infoframe_line = 0, v_blank_lines = 0;
  bool dp_secondary = false;     // DP: the secondary stream and its audio sample packets on
  uint32_t tmds_khz = 0;         // the TMDS character rate (HDMI)
  int crtc = -1;                 // the stream's CRTC (timing generator)
  uint32_t pixel_khz = 0;        // the clock it runs on (its clock source's)
  // The engine's audio clock (one for the device): DTO 0 derives the
  // codec's 24 MHz from a CRTC's pixel clock for HDMI (phase / modulo =
  // 24 MHz / the pixel clock, in whatever unit both use), DTO 1 from the
  // display clock for DisplayPort; the source register selects DTO 1
  // (bit 4) and DTO 0's CRTC (bits 0-2).
  uint32_t dto_source = 0, dto0_phase = 0, dto0_modulo = 0, dto1_phase = 0, dto1_modulo = 0;
};

// The formats an endpoint advertises ("LPCM 2ch 32-48 kHz, AC-3 6ch
// 32-48 kHz"), empty when none.
std::string advertised_formats(const AudioEndpointView& e);

// The sink's report: "FORMATS; packets flow", "FORMATS; no packets: WHY",
// or "none: WHY" when no endpoint advertises anything for the stream.
// An HDMI sink takes audio when the samples flow on at least one channel
// without AV mute; clock regeneration packets come with an N in the range
// 128 fs / 1500 to 128 fs / 300 for each rate that is the value the
// published tables recommend for the TMDS clock (4096, 6272 and 6144 at
// clocks they do not list), or one that makes the CTS of the clock a whole
// number; a register CTS fits the TMDS clock; the audio infoframe is sent
// on a line of the vertical blank with its contents updated; the audio
// clock runs from the stream's CRTC.
// The N the published tables recommend at a TMDS clock (kHz) for 32, 44.1
// and 48 kHz (i = 0, 1, 2).
uint32_t recommended_acr_n(uint32_t tmds_khz, int i);
std::string sink_audio_report(const AudioEndpointView& e, const AudioSignal& s);

}  // namespace sim
