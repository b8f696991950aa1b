// HDMI audio on DCE 8: register words for monitors with and without
// speaker and audio blocks, checked against the test's own reading of the
// EDID bytes; deep colour and the ACR packet control per bits per colour;
// the pin choice; the AVI infoframe words; and DVI and DisplayPort
// encoders that leave the formatter alone.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_audio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "include/kernel/slab.h"
#include "tests/dce/flip_fixture.h"

namespace dce_hdmi_test {
namespace {

namespace d = orv::regs::dce8;
namespace fx = sim::fixtures;
using Bytes = fx::Bytes;

struct Sad {
  uint8_t type, channels, freq, byte2;   // channels as counted (1-8)
};

Bytes audio_block(const std::vector<Sad>& sads) {
  Bytes b{uint8_t(1 << 5 | 3 * sads.size())};
  for (const Sad& s : sads) {
    b.push_back(uint8_t(s.type << 3 | (s.channels - 1)));
    b.push_back(s.freq);
    b.push_back(s.byte2);
  }
  return b;
}

Bytes hdmi_edid(const std::vector<Sad>& sads, int speakers) {
  fx::BaseBlock base;
  base.name = "ORV HDMI";
  base.input = 0x80;
  base.detailed.push_back({148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340});
  std::vector<Bytes> blocks = {fx::cta_video_block({16}), fx::cta_hdmi_vsdb(0x1000, 60)};
  if (!sads.empty()) blocks.push_back(audio_block(sads));
  if (speakers >= 0) blocks.push_back(Bytes{uint8_t(4 << 5 | 3), uint8_t(speakers), 0, 0});
  return fx::join(fx::base_block(base), {fx::cta_block(blocks, {}, 0xf0)});
}

// The descriptor registers, in order: coding types 1-8, 10-12 and 14.
constexpr uint32_t kSadRegs[12] = {0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x31, 0x32, 0x33, 0x35};

orv::drm_display_mode mode_1080p() {
  orv::drm_display_mode m = {};
  m.clock = 148500;
  m.h_display = 1920;
  m.h_sync_start = 2008;
  m.h_sync_end = 2052;
  m.h_total = 2200;
  m.v_display = 1080;
  m.v_sync_start = 1084;
  m.v_sync_end = 1089;
  m.v_total = 1125;
  m.flags = 0x5;   // +hsync +vsync
  m.crtc_v_display = 1080;
  m.crtc_v_total = 1125;
  return m;
}

struct HdmiBoard : dce_flip::FlipBoard {
  // Monitor on the HDMI connector (DDC line 0, pin 1), detected, its
  // encoder routed to CRTC 0 with the first AFMT block attached.
  orv::drm_encoder* attach(const std::string& name, const Bytes& edid, int line, int pin) {
    board.monitor(line, edid);
    board.gpu->set_hpd(pin, true);
    orv::drm_connector* c = dce::Board::connector(name);
    EXPECT_NE(c, nullptr);
    (void)c->funcs->detect(c, true);
    orv::drm_encoder* enc = nullptr;
    for (orv::drm_encoder* e : dce::Board::encoders())
      if (c->possible_encoders & (1u << orv::drm_encoder_index(e))) enc = e;
    EXPECT_NE(enc, nullptr);
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(enc);
    ze->active_device = ze->devices;
    c->encoder = enc;
    enc->crtc = &crtc()->base;
    if (auto* dig = static_cast<orv::zeduve_encoder_atom_dig*>(ze->enc_priv))
      dig->afmt = dce::Board::adev()->mode_info.afmt[0];
    return enc;
  }
  uint32_t afmt(uint32_t reg) { return board.gpu->regs().peek(4 * (reg + d::DIG_OFFSETS[0])); }
};

// The speaker allocation and the 12 descriptor registers the monitor's
// EDID gives, one row a monitor, all on one board in turn: each register
// holds the descriptor of its coding type with the most channels (the first
// of equal counts; for any type but PCM the first of the type) as channel
// code | rates << 8 | byte 2 << 16, PCM with the rates of every PCM
// descriptor in bits 24-31; a type the EDID lacks, or one no register
// carries (9 and 13), writes nothing anywhere.  A monitor whose descriptors
// cannot be read, or that has none, clears what the one before advertised.
TEST(HdmiAudio, register_words_follow_the_monitors_speaker_and_audio_blocks) {
  struct Row {
    const char* what;
    std::vector<Sad> sads;
    int speakers;                          // the speaker byte (-1: no block)
    std::map<uint32_t, uint32_t> words;    // the descriptor registers not 0
    bool unreadable = false;               // the descriptor array cannot be allocated
  };
  const Row rows[] = {
      {"two PCM and two AC-3, no speaker block",
       {{1, 2, 0x07, 0x07}, {1, 8, 0x7F, 0x07}, {2, 6, 0x07, 80}, {2, 8, 0x1F, 100}},
       -1,
       {{0x28, 0x7F077F07}, {0x29, 0x00500705}}},
      {"stereo PCM with a speaker block", {{1, 2, 0x07, 0x07}}, 0x4F, {{0x28, 0x07070701}}},
      {"8-channel PCM first, then stereo; DTS and MAT",
       {{1, 8, 0x0F, 0x05}, {1, 2, 0x70, 0x07}, {7, 6, 0x1F, 192}, {12, 8, 0x40, 1}},
       0x0B,
       {{0x28, 0x7F050F07}, {0x2E, 0x00C01F05}, {0x33, 0x00014007}}},
      {"two stereo PCM: the first one's rates and byte 2", {{1, 2, 0x07, 0x01}, {1, 2, 0x70, 0x06}}, -1,
       {{0x28, 0x77010701}}},
      // Each type with its own rates and byte 2, so a register that takes
      // another type's descriptor shows it.
      {"coding types 1 to 9",
       {{1, 2, 1, 0x11}, {2, 2, 2, 0x12}, {3, 2, 3, 0x13}, {4, 2, 4, 0x14}, {5, 2, 5, 0x15}, {6, 2, 6, 0x16},
        {7, 2, 7, 0x17}, {8, 2, 8, 0x18}, {9, 2, 9, 0x19}},
       -1,
       {{0x28, 0x01110101}, {0x29, 0x00120201}, {0x2A, 0x00130301}, {0x2B, 0x00140401}, {0x2C, 0x00150501},
        {0x2D, 0x00160601}, {0x2E, 0x00170701}, {0x2F, 0x00180801}}},
      {"coding types 9 to 14",
       {{9, 2, 9, 0x19}, {10, 2, 10, 0x1A}, {11, 2, 11, 0x1B}, {12, 2, 12, 0x1C}, {13, 2, 13, 0x1D}, {14, 2, 14, 0x1E}},
       -1,
       {{0x31, 0x001A0A01}, {0x32, 0x001B0B01}, {0x33, 0x001C0C01}, {0x35, 0x001E0E01}}},
      {"only coding types no register carries", {{9, 8, 0x7F, 0x19}, {13, 8, 0x7F, 0x1D}}, -1, {}},
      // After a monitor with descriptors: unreadable ones clear them.
      {"stereo PCM again", {{1, 2, 0x07, 0x07}}, -1, {{0x28, 0x07070701}}},
      {"descriptors that cannot be read", {{1, 8, 0x7F, 0x07}, {2, 6, 0x07, 80}}, -1, {}, true},
      {"stereo PCM once more", {{1, 2, 0x07, 0x07}}, -1, {{0x28, 0x07070701}}},
      // Last: a monitor without descriptors clears what the one before
      // advertised.
      {"no audio block", {}, -1, {}},
  };
  HdmiBoard b;
  b.board.run([&] {
    for (const Row& r : rows) {
      const size_t lines_before = b.board.machine->board_lines().size();
      const Bytes edid = hdmi_edid(r.sads, r.speakers);
      orv::drm_encoder* enc = b.attach("HDMI-A-1", edid, 0, 1);
      dce_flip::FlipBoard::crtc()->bpc = 8;
      const orv::drm_display_mode m = mode_1080p();
      // Without a speaker block the descriptor array is the mode set's
      // first allocation.
      if (r.unreadable) orv::slab_fail_at = orv::slab_allocations + 1;
      orv::dce_v8_0_audio_encoder_mode_set(enc, &m);
      orv::slab_fail_at = 0;

      // Pin 0 is the first connected pin.
      const uint32_t speaker = b.model->endpoint(0, d::AZ_CHANNEL_SPEAKER);
      EXPECT_EQ(speaker & 0x7F, uint32_t(r.speakers < 0 ? 5 : r.speakers)) << r.what;
      EXPECT_EQ(speaker & (3u << 16), 1u << 16) << r.what;   // HDMI, not DisplayPort
      for (const uint32_t reg : kSadRegs) {
        const auto want = r.words.find(reg);
        EXPECT_EQ(b.model->endpoint(0, reg), want == r.words.end() ? 0u : want->second)
            << r.what << " register 0x" << std::hex << reg;
      }
      size_t unreadable = 0;
      const std::vector<std::string> lines = b.board.machine->board_lines();
      for (size_t i = lines_before; i < lines.size(); ++i)
        unreadable += lines[i].find("*ERROR* Couldn't read SADs: -12") != std::string::npos;
      EXPECT_EQ(unreadable, r.unreadable ? 1u : 0u) << r.what;
      EXPECT_EQ(b.model->endpoint(0, d::AZ_RESPONSE_LIPSYNC), 0u);   // no latency fields
      EXPECT_EQ(b.model->endpoint(0, d::AZ_HOT_PLUG_CONTROL), d::AZ_AUDIO_ENABLED);
      EXPECT_EQ(b.afmt(d::mmAFMT_AUDIO_SRC_CONTROL), 0u);
      EXPECT_EQ(b.board.gpu->regs().peek(4 * d::mmDCCG_AUDIO_DTO0_MODULE), 148500u);
      EXPECT_EQ(b.board.gpu->regs().peek(4 * d::mmDCCG_AUDIO_DTO0_PHASE), 24000u);
      EXPECT_EQ(b.afmt(d::mmAFMT_AUDIO_PACKET_CONTROL2), 0xFF00u);
      EXPECT_EQ(b.afmt(d::mmHDMI_AUDIO_PACKET_CONTROL), 0x30010u);
    }
  });
}

TEST(HdmiAudio, bits_per_colour_set_deep_colour_and_the_acr_packet_control) {
  struct Row {
    int bpc;
    uint32_t acr, deep;   // ACR packet control; HDMI control bits 24 and 28-29
  };
  const Row rows[] = {{8, 0x1100, 0}, {6, 0x1100, 0}, {10, 0x1000, 1u << 24 | 1u << 28}, {12, 0x1000, 1u << 24 | 2u << 28}};
  HdmiBoard b;
  b.board.run([&] {
    orv::drm_encoder* enc = b.attach("HDMI-A-1", hdmi_edid({{1, 2, 7, 7}}, -1), 0, 1);
    for (const Row& r : rows) {
      dce_flip::FlipBoard::crtc()->bpc = r.bpc;
      // Stale deep-colour bits are cleared first.
      b.board.gpu->regs().poke(4 * (d::mmHDMI_CONTROL + d::DIG_OFFSETS[0]), 3u << 28 | 0x5);
      const orv::drm_display_mode m = mode_1080p();
      orv::dce_v8_0_audio_encoder_mode_set(enc, &m);
      EXPECT_EQ(b.afmt(d::mmHDMI_ACR_PACKET_CONTROL), r.acr) << r.bpc;
      EXPECT_EQ(b.afmt(d::mmHDMI_CONTROL), r.deep | 0x5) << r.bpc;
      // The 148.5 MHz rows: N 4096/6272/6144 with CTS 148500.
      EXPECT_EQ(b.afmt(d::mmHDMI_ACR_32_1), 4096u);
      EXPECT_EQ(b.afmt(d::mmHDMI_ACR_32_0), 148500u << 12);
      EXPECT_EQ(b.afmt(d::mmHDMI_ACR_44_1), 6272u);
      EXPECT_EQ(b.afmt(d::mmHDMI_ACR_48_1), 6144u);
    }
  });
}

TEST(HdmiAudio, avi_words_hold_the_packed_infoframe) {
  HdmiBoard b;
  b.board.run([&] {
    orv::drm_encoder* enc = b.attach("HDMI-A-1", hdmi_edid({{1, 2, 7, 7}}, -1), 0, 1);
    dce_flip::FlipBoard::crtc()->bpc = 8;
    const orv::drm_display_mode m = mode_1080p();
    orv::dce_v8_0_audio_encoder_mode_set(enc, &m);
    uint32_t w[4];
    for (int i = 0; i < 4; i++) w[i] = b.afmt(d::mmAFMT_AVI_INFO0 + uint32_t(i));
    // Header: type 0x82, version 2 (top byte of word 3), length 13.
    EXPECT_EQ(w[3] >> 24, 2u);
    uint8_t bytes[17] = {0x82, uint8_t(w[3] >> 24), 13};
    for (int i = 0; i < 12; i++) bytes[3 + i] = uint8_t(w[i / 4] >> (8 * (i % 4)));
    bytes[15] = uint8_t(w[3]);
    bytes[16] = uint8_t(w[3] >> 8);
    unsigned sum = 0;
    for (uint8_t x : bytes) sum += x;
    EXPECT_EQ(sum & 0xFF, 0u);            // the checksum covers the whole frame
    EXPECT_EQ(bytes[7], 16u);             // VIC 16: 1920x1080 at 60 Hz
    EXPECT_EQ(bytes[5] >> 4 & 3, 2u);     // picture aspect 16:9
    EXPECT_EQ(w[3] & 0x00FF0000u, 0u);
    EXPECT_EQ(b.afmt(d::mmHDMI_INFOFRAME_CONTROL0) & 3u, 3u);
    EXPECT_EQ(b.afmt(d::mmHDMI_INFOFRAME_CONTROL1) & 0x3Fu, 2u);
    EXPECT_EQ(b.afmt(d::mmAFMT_AUDIO_PACKET_CONTROL), 0x4000001u);
  });
}

TEST(HdmiAudio, without_a_connected_pin_the_block_is_set_up_but_no_pin_is_enabled) {
  HdmiBoard b;
  b.board.run([&] {
    for (int p = 0; p < 7; p++) b.model->set_endpoint(p, d::AZ_CONFIGURATION_DEFAULT, 1u << 30);
    orv::drm_encoder* enc = b.attach("HDMI-A-1", hdmi_edid({{1, 2, 7, 7}}, 0x4F), 0, 1);
    dce_flip::FlipBoard::crtc()->bpc = 8;
    const orv::drm_display_mode m = mode_1080p();
    orv::dce_v8_0_audio_encoder_mode_set(enc, &m);
    EXPECT_EQ(b.board.lines_with("No connected audio pins found!").size(), 1u);
    for (int p = 0; p < 7; p++) {
      EXPECT_EQ(b.model->endpoint(p, d::AZ_HOT_PLUG_CONTROL), 0u) << p;
      EXPECT_EQ(b.model->endpoint(p, d::AZ_CHANNEL_SPEAKER), 0u) << p;
    }
    EXPECT_EQ(b.afmt(d::mmHDMI_ACR_PACKET_CONTROL), 0x1100u);
    EXPECT_EQ(b.afmt(d::mmAFMT_AUDIO_SRC_CONTROL), 0u);
    EXPECT_NE(b.afmt(d::mmAFMT_AVI_INFO0 + 3), 0u);
    // Disabling the block leaves it without a pin.
    orv::dce_v8_0_afmt_enable(enc, false);
    EXPECT_FALSE(dce::Board::adev()->mode_info.afmt[0]->enabled);
  });
}

TEST(HdmiAudio, dvi_and_displayport_encoders_never_touch_the_formatter) {
  struct Row {
    const char* connector;
    int line, pin;
  };
  const Row rows[] = {{"DVI-I-1", 1, 0}, {"DP-1", 2, 2}};
  HdmiBoard b;
  b.board.run([&] {
    for (const Row& r : rows) {
      orv::drm_encoder* enc = b.attach(r.connector, dce::edid_of(true), r.line, r.pin);
      const uint64_t endpoint_writes = b.model->endpoint_writes();
      const uint64_t writes = b.board.gpu->register_writes();
      const orv::drm_display_mode m = mode_1080p();
      orv::dce_v8_0_audio_encoder_mode_set(enc, &m);
      EXPECT_EQ(b.board.gpu->register_writes(), writes) << r.connector;
      EXPECT_EQ(b.model->endpoint_writes(), endpoint_writes) << r.connector;
      EXPECT_FALSE(dce::Board::adev()->mode_info.afmt[0]->enabled) << r.connector;
    }
  });
}

}  // namespace
}  // namespace dce_hdmi_test
