// The DCE audio endpoint: the endpoint registers behind the index/data
// pair (a small endpoint behind the register file's hooks), the HDMI
// bandwidth limits of the sample rates, and the audio DTO.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_audio.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dceclk_audio {

using namespace orv;
namespace ra = orv::regs::dce11_audio;

// Tests the audio endpoint code against a small model of the indirectly addressed endpoint
// registers. A write to the index register selects an entry, and a data access then reads or
// writes that entry in the endpoint map; writes are also logged in order. Tests seed the map or
// the direct registers, call a function from the funcs table inside machine.run_program, and check
// final values, write order or both. SetUp creates instance 1, while tests that need instance 0 or
// the DCE 6 variant create and destroy their own. The HDMI rate limits are checked separately as a
// plain function of the timing.
class DceAudio : public dceclk::DceBlockTest {
 protected:
  dce_audio_registers aregs = dceclk::audio_regs(1);
  dce_audio_shift shift = dceclk::audio_shift();
  dce_audio_mask mask = dceclk::audio_mask();
  audio* aud = nullptr;
  // Holds the latest value of each register. Tests seed it directly, which leaves no entry in
  // endpoint_writes, and a register not yet present reads as zero.
  std::map<u32, u32> endpoint;                      // endpoint register -> value
  std::vector<std::pair<u32, u32>> endpoint_writes;  // (endpoint register, value)
  // Stays selected until the next index write, so code that forgets to write the index would hit
  // the previous register.
  u32 index = 0;

  void SetUp() override {
    // Has to run first, as the lines below use the register file and the context of the base
    // fixture.
    DceBlockTest::SetUp();
    // Register numbers count 32-bit words while the hooks take byte addresses, hence the factor 4.
    regs.on_write(aregs.AZ_F0_CODEC_ENDPOINT_INDEX * 4, [this](u32, u32 v, u32) { index = v; });
    regs.on_write(aregs.AZ_F0_CODEC_ENDPOINT_DATA * 4, [this](u32, u32 v, u32) {
      endpoint[index] = v;
      endpoint_writes.push_back({index, v});
    });
    regs.on_read(aregs.AZ_F0_CODEC_ENDPOINT_DATA * 4, [this](u32, u32) { return endpoint[index]; });
    aud = make(1, dce_audio_create);
    ASSERT_NE(aud, nullptr);
  }
  void TearDown() override { destroy(aud); }
  // Each instance gets the same aregs, whatever its number, so an instance 0 made by a test talks
  // to the same endpoint model as aud. The creating function is a parameter so that the DCE 6
  // variant can share this.
  audio* make(unsigned int inst, audio* (*create)(dc_context*, unsigned int, const dce_audio_registers*,
                                                  const dce_audio_shift*, const dce_audio_mask*)) {
    audio* a = nullptr;
    machine.run_program([&] { a = create(&ctx, inst, &aregs, &shift, &mask); });
    return a;
  }
  void destroy(audio*& a) {
    // TearDown also gets here when creation failed in SetUp and aud is still null.
    if (!a) return;
    // The destroy function takes the address of the pointer and is expected to set it to null,
    // which the next line checks.
    machine.run_program([&] { a->funcs->destroy(&a); });
    EXPECT_EQ(a, nullptr);
  }
  // Returns the values in write order, so a test can see intermediate states, such as a bit set
  // and cleared again, that the map no longer shows.
  std::vector<u32> endpoint_values(u32 reg) const {
    std::vector<u32> out;
    for (const auto& w : endpoint_writes)
      if (w.first == reg) out.push_back(w.second);
    return out;
  }
  // The record starts zeroed and mode_count ends as the number of modes given, which have to fit
  // the modes array.
  static audio_info info_with(std::initializer_list<audio_mode> modes) {
    audio_info i{};
    for (const audio_mode& m : modes) i.modes[i.mode_count++] = m;
    // Four bytes, so the terminating zero is copied along. It counts in the name length checked
    // later.
    std::memcpy(i.display_name, "ABC", 4);
    return i;
  }
};

TEST_F(DceAudio, create_fills_the_record) {
  EXPECT_EQ(aud->funcs, &dce_audio_funcs);
  EXPECT_EQ(aud->inst, 1u);
  // The record keeps the pointer and not a copy, so aregs has to outlive the audio object.
  EXPECT_EQ(aud->regs, &aregs);
  EXPECT_FALSE(aud->enabled);
  audio* old = make(0, dce60_audio_create);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->funcs, &dce60_audio_funcs);
  // The DCE 6 table shares the configuration code and differs in the DTO setup, which is why only
  // that function is tested again for it.
  EXPECT_EQ(old->funcs->az_configure, dce_audio_funcs.az_configure);
  EXPECT_NE(old->funcs->wall_dto_setup, dce_audio_funcs.wall_dto_setup);
  destroy(old);
}

TEST_F(DceAudio, indirect_access_writes_index_then_data) {
  machine.run_program([&] { write_indirect_az_reg(aud, 0x3B, 0x1234); });
  // The order matters: a data write before the index write would land in whatever register was
  // selected last.
  const std::vector<std::pair<u32, u32>> want = {{aregs.AZ_F0_CODEC_ENDPOINT_INDEX, 0x3B},
                                                 {aregs.AZ_F0_CODEC_ENDPOINT_DATA, 0x1234}};
  EXPECT_EQ(cgs.writes, want);
  EXPECT_EQ(aregs.AZ_F0_CODEC_ENDPOINT_INDEX, ra::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + 0x4);
  // Seeded without going through the index register, so the read has to select 0x56 itself.
  endpoint[0x56] = 0xABCD;
  u32 v = 0;
  machine.run_program([&] { v = read_indirect_hda_reg(aud, 0x56); });
  EXPECT_EQ(v, 0xABCDu);
  EXPECT_EQ(index, 0x56u);
}

TEST_F(DceAudio, endpoint_valid_unless_port_connectivity_is_one) {
  const struct {
    u32 connectivity;
    bool valid;
  } rows[] = {{0, true}, {1, false}, {2, true}, {3, true}};
  for (const auto& r : rows) {
    // The connectivity field is the top two bits. The low bits hold a nonzero filler to show that
    // they do not influence the answer.
    endpoint[ra::AZ_CONFIGURATION_DEFAULT] = r.connectivity << 30 | 0x1234;
    // Starts as the wrong answer, so a call that returned nothing useful could not pass.
    bool valid = !r.valid;
    machine.run_program([&] { valid = aud->funcs->endpoint_valid(aud); });
    EXPECT_EQ(valid, r.valid) << r.connectivity;
  }
}

// Global registers are set up by instance 0 alone. Instance 1 has to leave them untouched, or each
// further endpoint would repeat the setup.
TEST_F(DceAudio, hw_init_only_on_the_first_endpoint) {
  endpoint[ra::AZ_HOT_PLUG_CONTROL] = 0x80000010;
  machine.run_program([&] { aud->funcs->hw_init(aud); });
  EXPECT_TRUE(cgs.writes.empty());
  audio* first = make(0, dce_audio_create);
  // The upper bits are seeded as ones to show that the update keeps them and changes just the low
  // field, giving 0xFFFFF070.
  poke(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES, 0xFFFFF000);
  poke(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES, 0x5);
  machine.run_program([&] { first->funcs->hw_init(first); });
  // Bit 0 is set before the work and cleared after it, while bits 31 and 4 pass through unchanged.
  EXPECT_EQ(endpoint_values(ra::AZ_HOT_PLUG_CONTROL), (std::vector<u32>{0x80000011, 0x80000010}));
  EXPECT_EQ(peek(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES), 0xFFFFF070u);
  EXPECT_EQ(peek(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES), 0xC0000005u);
  // Both top bits have to arrive in one write together with the old 0x5, not one after the other.
  EXPECT_EQ(writes_to(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES).size(), 1u);
  destroy(first);
}

TEST_F(DceAudio, enable_and_disable_sequences) {
  endpoint[ra::AZ_HOT_PLUG_CONTROL] = 0x00000100;
  machine.run_program([&] { aud->funcs->az_enable(aud); });
  // Enabling sets bit 31 in the same write that sets bit 0, then clears bit 0. Bit 8 is a
  // bystander that has to survive.
  EXPECT_EQ(endpoint_values(ra::AZ_HOT_PLUG_CONTROL), (std::vector<u32>{0x80000101, 0x80000100}));
  // Without this the list below would still begin with the two writes of the enable step.
  endpoint_writes.clear();
  endpoint[ra::AZ_HOT_PLUG_CONTROL] = 0x80000100;
  machine.run_program([&] { aud->funcs->az_disable(aud); });
  // Disabling takes three writes: bit 0 goes up first, bit 31 is cleared while bit 0 is still set,
  // and bit 0 is cleared last.
  EXPECT_EQ(endpoint_values(ra::AZ_HOT_PLUG_CONTROL), (std::vector<u32>{0x80000101, 0x00000101, 0x00000100}));
}

// One full configuration with DisplayPort, where no HDMI rate limit interferes. Registers are
// seeded with ones where the code has to keep foreign bits.
TEST_F(DceAudio, configure_writes_speakers_descriptors_and_sink_info) {
  audio_info info = info_with({
      {1, 2, 0x07, 0x07},   // PCM stereo
      {1, 8, 0x7F, 0x05},   // PCM 8 channels: fills the PCM descriptor
      {1, 8, 0x01, 0x01},   // a tie: the first 8-channel mode stays
      {2, 6, 0x07, 0x50},   // AC-3
      {9, 2, 0x07, 0x00},   // one-bit audio: never written
      {7, 6, 0x1F, 0xC0},   // DTS
  });
  info.speaker_flags = 0x4F | 0x80;  // bit 7 is not a speaker bit
  info.video_latency = 40;
  // Above the 255 that fits the field, so the expected value is the clamped one.
  info.audio_latency = 300;
  info.manufacture_id = 0x10AC;
  info.product_id = 0xA0B1;
  info.port_id[0] = 0x11223344;
  info.port_id[1] = 0x55667788;
  endpoint[ra::AZ_CHANNEL_SPEAKER] = 0xFFFFFFFF;
  endpoint[ra::AZ_RESPONSE_LIPSYNC] = 0xFFFF0000;
  endpoint[ra::AZ_HOT_PLUG_CONTROL] = 0x80000000;
  machine.run_program([&] { aud->funcs->az_configure(aud, SIGNAL_TYPE_DISPLAY_PORT, nullptr, &info); });

  // The old field bits are cleared before the new ones go in. Of the speaker flags 0x4F arrives
  // without bit 7, and bit 17 marks a DisplayPort connection.
  EXPECT_EQ(endpoint[ra::AZ_CHANNEL_SPEAKER], (0xFFFFFFFFu & ~ra::AZ_CHANNEL_SPEAKER_CLEARED) | 0x4F | 1u << 17);
  // The descriptor of format code n sits at 0x27 + n, and its low byte is the channel count less
  // one. The top byte repeats the rates of the chosen 8-channel mode, 0x7F, and not the 0x07 of
  // the stereo mode.
  EXPECT_EQ(endpoint[0x28], 7u | 0x7Fu << 8 | 0x05u << 16 | 0x7Fu << 24);  // DP: no rate limit
  EXPECT_EQ(endpoint[0x29], 5u | 0x07u << 8 | 0x50u << 16);
  EXPECT_EQ(endpoint[0x2E], 5u | 0x1Fu << 8 | 0xC0u << 16);
  // Codes 9 and 13 get no write at all, even though the sink reports a mode with code 9.
  EXPECT_TRUE(endpoint_values(0x27 + 9).empty());
  EXPECT_TRUE(endpoint_values(0x27 + 13).empty());
  // Formats the sink does not report are written as zero, so a previously connected sink leaves no
  // descriptor behind.
  for (u32 code : {3u, 4u, 5u, 6u, 8u, 10u, 11u, 12u, 14u}) EXPECT_EQ(endpoint_values(0x27 + code), (std::vector<u32>{0}));
  EXPECT_EQ(peek(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS), 5u);
  EXPECT_EQ(endpoint[ra::AZ_RESPONSE_HBR] & 1u, 1u);  // DP keeps 192 kHz
  // Video latency goes in the low byte and audio latency in the next one. The seeded upper half
  // stays.
  EXPECT_EQ(endpoint[ra::AZ_RESPONSE_LIPSYNC], 0xFFFF0000u | 40u | 255u << 8);
  // Product id in the upper half, manufacturer id in the lower.
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO0], 0xA0B110ACu);
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO1], 4u);  // "ABC" and its zero
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO2], 0x11223344u);
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO3], 0x55667788u);
  // Four characters a register, the first in the lowest byte: 0x41 is A, 0x42 is B, 0x43 is C.
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO4], 0x00434241u);
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO8], 0u);
  // Clock gating disabled for the configuration, enabled again after it.
  const std::vector<u32> hp = endpoint_values(ra::AZ_HOT_PLUG_CONTROL);
  EXPECT_EQ(hp, (std::vector<u32>{0x80000001, 0x80000000}));
  // With just two writes to this register, one first and one last, all other endpoint writes fall
  // between them, while bit 0 is set.
  EXPECT_EQ(endpoint_writes.front().first, ra::AZ_HOT_PLUG_CONTROL);
  EXPECT_EQ(endpoint_writes.back().first, ra::AZ_HOT_PLUG_CONTROL);
}

// Varies the connection type, the name length and the range of the latencies. The rows share one
// endpoint, so registers whose old content matters are seeded again in each pass.
TEST_F(DceAudio, configure_names_latencies_and_signals) {
  struct Row {
    const char* name;
    signal_type signal;
    const char* display_name;  // 18 bytes taken
    u32 video_latency, audio_latency;
    u32 connection;
    u32 length;
    u32 lipsync;
    bool debug_line;
  } const rows[] = {
      {"hdmi_short_name", SIGNAL_TYPE_HDMI_TYPE_A, "ABC", 0, 0, 1u << 16, 4, 0x0000, false},
      {"edp_full_name", SIGNAL_TYPE_EDP, "ABCDEFGHIJKLMNOPQR", 255, 255, 1u << 17, 18, 0xFFFF, false},
      {"mst_empty_name", SIGNAL_TYPE_DISPLAY_PORT_MST, "", 256, static_cast<u32>(-5), 1u << 17, 1, 0x00AA, false},
      {"dvi_no_connection", SIGNAL_TYPE_DVI_SINGLE_LINK, "A", static_cast<u32>(-1), 17, 0, 2, 0x11AA, true},
  };
  for (const Row& r : rows) {
    audio_info info{};
    // Copies the characters without a terminator. The zeroed record supplies one, except for the
    // 18-character name that fills the field; its length is then 18 and not 19, while an empty
    // name counts as 1.
    std::memcpy(info.display_name, r.display_name, std::strlen(r.display_name));
    info.video_latency = r.video_latency;
    info.audio_latency = r.audio_latency;
    // The seed tells a skipped write from a written one: video latencies of 256 and -1 leave 0xAA
    // in place, whereas 0 overwrites it. Audio latency 17 still arrives beside a skipped video
    // value, giving 0x11AA.
    endpoint[ra::AZ_RESPONSE_LIPSYNC] = 0xAA;
    endpoint[ra::AZ_CHANNEL_SPEAKER] = 0;
    // Captures what the board prints, because a DVI signal has no connection bit and is expected
    // to leave a debug line instead.
    const std::string board =
        on_board([&] { aud->funcs->az_configure(aud, r.signal, nullptr, &info); });
    EXPECT_EQ(endpoint[ra::AZ_CHANNEL_SPEAKER], r.connection) << r.name;
    EXPECT_EQ(endpoint[ra::AZ_SINK_INFO1], r.length) << r.name;
    EXPECT_EQ(endpoint[ra::AZ_RESPONSE_LIPSYNC], r.lipsync) << r.name;
    EXPECT_EQ(board.find("dce_aud_az_configure():") != std::string::npos, r.debug_line) << r.name;
  }
  // The full 18-byte name lands in the five name registers.
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO4 + 1], 0u);  // from the last row: "A"
  audio_info info{};
  std::memcpy(info.display_name, "ABCDEFGHIJKLMNOPQR", 18);
  machine.run_program([&] { aud->funcs->az_configure(aud, SIGNAL_TYPE_EDP, nullptr, &info); });
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO4], 0x44434241u);
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO4 + 3], 0x504F4E4Du);
  EXPECT_EQ(endpoint[ra::AZ_SINK_INFO8], 0x5251u);
  // Four rows and the call above make five writes a register. The short names have to write all
  // five registers too, or characters of a longer earlier name would remain.
  for (u32 r = ra::AZ_SINK_INFO4; r <= ra::AZ_SINK_INFO8; ++r) EXPECT_EQ(endpoint_values(r).size(), 5u) << r;
  // No AC-3 mode (one past the count does not count): the stream formats
  // register is left alone.
  info.modes[0] = {2, 6, 0x07, 0x50};
  // The AC-3 entry stays in the array, but a count of zero hides it, so the code must go by the
  // count.
  info.mode_count = 0;
  machine.run_program([&] { aud->funcs->az_configure(aud, SIGNAL_TYPE_EDP, nullptr, &info); });
  EXPECT_TRUE(writes_to(aregs.AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS).empty());
  EXPECT_EQ(endpoint[0x29], 0u);
}

// ---- HDMI bandwidth limits ---------------------------------------------------------------

constexpr u8 kAllRates = 0x7F;
// One bit a rate in ascending order: 32, 44.1, 48, 88.2, 96, 176.4 and 192 kHz. Each constant has
// all bits set up to the rate in its name.
constexpr u8 k48 = 0x07, k88 = 0x0F, k96 = 0x1F, k176 = 0x3F;

struct BwCase {
  const char* name;
  // The clock is in units of 100 Hz, so 270000 is 27 MHz. A repetition of 0 counts as 1, as the
  // short blank rows show with their full blank.
  u32 h_total, h_active, v_active, repetition, clock_100hz, refresh;
  bool interlaced;
  dc_color_depth depth;
  u32 channels;
  u8 want;
};

// Needs no endpoint or audio object, as the limit is a function of the timing and the channel
// count.
class DceAudioBw : public dctest::DcMachineTest, public ::testing::WithParamInterface<BwCase> {};

// Two limits apply and the stricter one wins: a fixed one for modes with more than two channels at
// low resolution, and one from the audio packets that fit in the horizontal blank. A band opens at
// four times its rate, for instance 4 x 88200 = 352800.
TEST_P(DceAudioBw, hdmi_rates_fit_the_timing) {
  const BwCase c = GetParam();
  audio_crtc_info crtc{};
  crtc.h_total = c.h_total;
  crtc.h_active = c.h_active;
  crtc.v_active = c.v_active;
  crtc.pixel_repetition = c.repetition;
  // Both clocks get the same value, so no row depends on which of them the limit reads.
  crtc.requested_pixel_clock_100Hz = c.clock_100hz;
  crtc.calculated_pixel_clock_100Hz = c.clock_100hz;
  crtc.refresh_rate = c.refresh;
  crtc.interlaced = c.interlaced;
  crtc.color_depth = c.depth;
  // All rates are offered, so the result is the limit mask itself.
  EXPECT_EQ(dce_aud_hdmi_bw_limit_rates(&crtc, c.channels, kAllRates), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    DceAudio, DceAudioBw,
    ::testing::Values(
        // 720x480p at 27 MHz: 8 channels limited to 48 kHz by the mode...
        BwCase{"sd_8ch_rep1", 858, 720, 480, 1, 270000, 60, false, COLOR_DEPTH_888, 8, k48},
        // ... with repetition 2 the mode allows 176.4 kHz; the blank of
        // 276 pixels carries (2760 - 740) / 32 x 480 x 60 / 10 x 4 = 725760.
        BwCase{"sd_8ch_rep2", 858, 720, 480, 2, 270000, 60, false, COLOR_DEPTH_888, 8, k176},
        // interlaced with repetition 2: 88.2 kHz
        BwCase{"sd_interlaced_rep2", 858, 720, 480, 2, 270000, 60, true, COLOR_DEPTH_888, 8, k88},
        // stereo is not limited by the mode, only by the blank of 138:
        // (1380 - 740) / 32 x 480 x 60 / 10 x 4 = 230400 -> 48 kHz
        BwCase{"sd_stereo", 858, 720, 480, 1, 270000, 60, false, COLOR_DEPTH_888, 2, k48},
        // 1080p60, 2200 total: far above 768000, no limit
        BwCase{"fhd_8ch", 2200, 1920, 1080, 1, 1485000, 60, false, COLOR_DEPTH_888, 8, kAllRates},
        // a short blank (100 px): (1000 - 740) / 32 = 8 x 1080 x 60 / 10 x 4 = 207360 -> 48 kHz
        BwCase{"short_blank_stereo", 2020, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k48},
        // 10 bpc x5: 259200 still -> 48; 12 bpc x6 at a 130 px blank: 17 -> 660960 -> 96
        BwCase{"short_blank_10bpc", 2020, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_101010, 2, k48},
        BwCase{"blank_130_12bpc", 2050, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_121212, 2, k96},
        // blanks of 120, 160 and 165: 14, 26 and 28 packets a line,
        // 362880, 673920 and 725760
        BwCase{"blank_120_8bpc", 2040, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k88},
        BwCase{"blank_160_8bpc", 2080, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k96},
        BwCase{"blank_165_8bpc", 2085, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k176},
        // A blank of 74 pixels or less holds no packet: limited, not wrapped.
        // The four thresholds themselves: samples of exactly 352800, 384000,
        // 705600 and 768000 fall in the next band up.
        BwCase{"at_352800", 1920 + 120, 1920, 1050, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k88},
        BwCase{"at_384000", 1920 + 127, 1920, 1000, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k96},
        BwCase{"at_705600", 1920 + 165, 1920, 1050, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k176},
        BwCase{"at_768000", 1920 + 178, 1920, 1000, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, kAllRates},
        BwCase{"blank_of_60", 1980, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k48},
        BwCase{"blank_of_74", 1994, 1920, 1080, 0, 1485000, 60, false, COLOR_DEPTH_888, 2, k48},
        // 576 lines at 54 MHz: 8 channels allowed to 176.4 kHz by the mode
        // (the blank carries 912384)
        BwCase{"576p_54mhz", 1728, 1440, 576, 1, 540000, 60, false, COLOR_DEPTH_888, 8, k176},
        BwCase{"576p_54mhz_1_more", 1728, 1440, 577, 1, 540000, 60, false, COLOR_DEPTH_888, 8, kAllRates},
        BwCase{"576p_54mhz_1_faster", 1728, 1440, 576, 1, 540001, 60, false, COLOR_DEPTH_888, 8, kAllRates},
        // A wide blank (480) lifts the blank limit: only the mode limits.
        BwCase{"sd_wide_blank", 1200, 720, 480, 1, 270000, 60, false, COLOR_DEPTH_888, 8, k48},
        BwCase{"sd_wide_blank_faster", 1200, 720, 480, 1, 270001, 60, false, COLOR_DEPTH_888, 8, k176},
        BwCase{"sd_wide_blank_rep4", 1200, 720, 480, 4, 270000, 60, false, COLOR_DEPTH_888, 8, k176},
        BwCase{"sd_wide_blank_interlaced", 1200, 720, 480, 1, 270000, 60, true, COLOR_DEPTH_888, 8, kAllRates},
        BwCase{"sd_3ch", 858, 720, 480, 1, 270000, 60, false, COLOR_DEPTH_888, 3, k48}),
    [](const auto& info) { return info.param.name; });

// Joins the two halves: the limit worked out from the timing has to reach both the descriptor and
// the high bit rate flag.
TEST_F(DceAudio, hdmi_pcm_descriptor_and_hbr_follow_the_limits) {
  audio_info info = info_with({{1, 8, kAllRates, 0x07}});
  audio_crtc_info crtc{};
  crtc.h_total = 858;
  crtc.h_active = 720;
  crtc.v_active = 480;
  crtc.pixel_repetition = 1;
  crtc.requested_pixel_clock_100Hz = 270000;
  crtc.refresh_rate = 60;
  crtc.color_depth = COLOR_DEPTH_888;
  // Bit 0 starts set and the upper bits hold a filler, so the first call has to clear exactly that
  // bit and the second has to set it again.
  endpoint[ra::AZ_RESPONSE_HBR] = 0xF1;
  machine.run_program([&] { aud->funcs->az_configure(aud, SIGNAL_TYPE_HDMI_TYPE_A, &crtc, &info); });
  // The sink offers 0x7F, but this timing leaves 0x07, in the general rates as well as in the
  // stereo rates of the top byte.
  EXPECT_EQ(endpoint[0x28], 7u | k48 << 8 | 0x07u << 16 | static_cast<u32>(k48) << 24);
  EXPECT_EQ(endpoint[ra::AZ_RESPONSE_HBR], 0xF0u);  // 192 kHz does not fit
  // Without CRTC information no limit applies.
  machine.run_program([&] { aud->funcs->az_configure(aud, SIGNAL_TYPE_HDMI_TYPE_A, nullptr, &info); });
  EXPECT_EQ(endpoint[0x28], 7u | kAllRates << 8 | 0x07u << 16 | static_cast<u32>(kAllRates) << 24);
  EXPECT_EQ(endpoint[ra::AZ_RESPONSE_HBR], 0xF1u);
}

// ---- Audio DTO ---------------------------------------------------------------------------

TEST_F(DceAudio, wall_dto_for_hdmi_and_dp) {
  audio_crtc_info crtc{};
  crtc.calculated_pixel_clock_100Hz = 1485000;
  // Differs by one from the calculated clock to show which of them reaches the module register:
  // 1485000, the calculated one.
  crtc.requested_pixel_clock_100Hz = 1484999;
  audio_pll_info pll{};
  pll.audio_dto_source = 3;
  pll.dp_dto_source_clock_in_khz = 600000;
  // All ones, so the expected value shows which bits are cleared, namely the low three and bit 4.
  // Source 3 then appears in the register as 2. The seeding itself does not show up in cgs.writes.
  poke(aregs.DCCG_AUDIO_DTO_SOURCE, 0xFFFFFFFF);
  machine.run_program([&] { aud->funcs->wall_dto_setup(aud, SIGNAL_TYPE_HDMI_TYPE_A, &crtc, &pll); });
  const std::vector<std::pair<u32, u32>> hdmi = {
      {aregs.DCCG_AUDIO_DTO_SOURCE, (0xFFFFFFFFu & ~0x17u) | 2u},
      {aregs.DCCG_AUDIO_DTO0_MODULE, 1485000},
      {aregs.DCCG_AUDIO_DTO0_PHASE, 240000}};
  // Phase over module is the ratio of the wanted clock to the source clock. 240000 stands for 24
  // MHz in the 100 Hz units of the pixel clock.
  EXPECT_EQ(cgs.writes, hdmi);

  cgs.writes.clear();
  poke(aregs.DCCG_AUDIO_DTO_SOURCE, 0);
  machine.run_program([&] { aud->funcs->wall_dto_setup(aud, SIGNAL_TYPE_DISPLAY_PORT, &crtc, &pll); });
  // DisplayPort uses the second DTO, and its source clock is scaled from kHz to 100 Hz: 600000
  // becomes 6000000. The select bit comes first and the 512-times switch last, after module and
  // phase are in place.
  const std::vector<std::pair<u32, u32>> dp = {{aregs.DCCG_AUDIO_DTO_SOURCE, ra::DCCG_AUDIO_DTO_SEL.mask},
                                               {aregs.DCCG_AUDIO_DTO1_MODULE, 6000000},
                                               {aregs.DCCG_AUDIO_DTO1_PHASE, 240000},
                                               {aregs.DCCG_AUDIO_DTO_SOURCE,
                                                ra::DCCG_AUDIO_DTO_SEL.mask | ra::DCCG_AUDIO_DTO2_USE_512FBR_DTO.mask}};
  EXPECT_EQ(cgs.writes, dp);

  // DCE 6 leaves out the 512-times-frame-rate switch.
  audio* old = make(0, dce60_audio_create);
  cgs.writes.clear();
  poke(aregs.DCCG_AUDIO_DTO_SOURCE, 0);
  // Takes the DisplayPort path with an eDP signal. Three writes remain, and the source register
  // ends with the select bit alone.
  machine.run_program([&] { old->funcs->wall_dto_setup(old, SIGNAL_TYPE_EDP, &crtc, &pll); });
  ASSERT_EQ(cgs.writes.size(), 3u);
  EXPECT_EQ(peek(aregs.DCCG_AUDIO_DTO_SOURCE), ra::DCCG_AUDIO_DTO_SEL.mask);
  // HDMI without CRTC information programs nothing.
  cgs.writes.clear();
  // The HDMI ratio needs the pixel clock from the CRTC information, so without it even the source
  // selection is left alone.
  machine.run_program([&] { old->funcs->wall_dto_setup(old, SIGNAL_TYPE_HDMI_TYPE_A, nullptr, &pll); });
  EXPECT_TRUE(cgs.writes.empty());
  destroy(old);
}

}  // namespace dceclk_audio
