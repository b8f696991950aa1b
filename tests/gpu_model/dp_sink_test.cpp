// The model's DisplayPort sink on a single stream: the receiver locks only
// to the link its PHY runs at the settings it was given; the stream must fit
// that link's payload (8 bits of 10 a lane) and send an M/N that gives its
// pixel clock; a compressed stream needs the sink's decoder, enabled before
// the stream's video started.  The base case is 1080p60 at 24 bits a pixel
// on HBR x4 with the M/N the sources compute (M = 148500 x 32768 / 270000).
#include <gtest/gtest.h>

#include <string>

#include "sim/display/dp_sink.h"

namespace dp_sink_test {

struct Case {
  const char* name;
  void (*change)(sim::DpSink& rx, sim::DpStream& s);
  const char* verdict;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

uint64_t now_ns = 0;

void set_link(sim::DpSink& rx, uint8_t rate, uint8_t lanes) {
  rx.dpcd[0x100] = rate;
  rx.dpcd[0x101] = uint8_t(0x80 | lanes);
}

// Writes the decoder's enable as a source does, at a virtual time.
void write_dsc_enable(sim::DpSink& rx, uint8_t value, uint64_t at) {
  now_ns = at;
  uint8_t reply = 0;
  rx.transfer(sim::DpSink::kNativeWrite, sim::DpSink::kDpcdDscEnable, &value, 1, &reply);
}

const Case kCases[] = {
    {"as_sent", [](sim::DpSink&, sim::DpStream&) {}, ""},
    // The PHY against the receiver's settings.
    {"phy_at_another_rate", [](sim::DpSink&, sim::DpStream& s) { s.phy_symbol_khz = 540000; },
     "out of range: the PHY runs HBR2 x4, the receiver is set to HBR x4"},
    {"phy_on_fewer_lanes", [](sim::DpSink&, sim::DpStream& s) { s.phy_lanes = 2; },
     "out of range: the PHY runs HBR x2, the receiver is set to HBR x4"},
    {"phy_at_a_rate_without_a_name", [](sim::DpSink&, sim::DpStream& s) { s.phy_symbol_khz = 250000; },
     "out of range: the PHY runs 250000 kHz x4, the receiver is set to HBR x4"},
    {"phy_not_known_the_settings_stand", [](sim::DpSink&, sim::DpStream& s) { s.phy_lanes = s.phy_symbol_khz = 0; },
     ""},
    // The stream against the link: 8640 Mb/s on HBR x4 carry 360 MHz at
    // 24 bits, not a kHz more.
    {"fills_the_link",
     [](sim::DpSink&, sim::DpStream& s) {
       s.timing.clock_khz = 360000;
       s.m_n_known = false;
     },
     ""},
    {"a_khz_past_the_link",
     [](sim::DpSink&, sim::DpStream& s) {
       s.timing.clock_khz = 360001;
       s.m_n_known = false;
     },
     "out of range: uncompressed 8640 Mb/s on a 8640 Mb/s link"},
    {"1080p_on_one_rbr_lane",
     [](sim::DpSink& rx, sim::DpStream& s) {
       set_link(rx, 0x06, 1);
       s.phy_symbol_khz = 162000, s.phy_lanes = 1;
       s.vid_m = 30037;
     },
     "out of range: uncompressed 3564 Mb/s on a 1296 Mb/s link"},
    {"a_dsc_sink_names_what_it_needs",
     [](sim::DpSink& rx, sim::DpStream& s) {
       set_link(rx, 0x06, 1);
       rx.dpcd[sim::DpSink::kDpcdDscCaps] = 1;
       s.phy_symbol_khz = 162000, s.phy_lanes = 1;
       s.vid_m = 30037;
     },
     "out of range: uncompressed 3564 Mb/s on a 1296 Mb/s link, DSC needed"},
    {"six_bits_fit_where_eight_do_not",
     [](sim::DpSink&, sim::DpStream& s) {
       s.timing.clock_khz = 480000;
       s.bits_per_pixel = 18;
       s.m_n_known = false;
     },
     ""},
    // The M/N: the pixel clock rebuilt within 0.5 %.
    {"m_half_a_percent_high", [](sim::DpSink&, sim::DpStream& s) { s.vid_m = 18112; }, ""},
    {"m_past_half_a_percent",
     [](sim::DpSink&, sim::DpStream& s) { s.vid_m = 18113; },
     "out of range: video M/N 18113/32768 on a 270000 kHz symbol clock give 149246 kHz for a 148500 kHz pixel "
     "clock"},
    // 200 MHz from an N of 27000: M 20100 gives 201000 kHz, half a percent
    // exactly.
    {"m_n_exactly_half_a_percent_high",
     [](sim::DpSink&, sim::DpStream& s) {
       s.timing.clock_khz = 200000;
       s.vid_m = 20100, s.vid_n = 27000;
     },
     ""},
    {"m_n_a_step_past_half_a_percent",
     [](sim::DpSink&, sim::DpStream& s) {
       s.timing.clock_khz = 200000;
       s.vid_m = 20101, s.vid_n = 27000;
     },
     "out of range: video M/N 20101/27000 on a 270000 kHz symbol clock give 201010 kHz for a 200000 kHz pixel "
     "clock"},
    {"m_of_another_link_rate",
     [](sim::DpSink&, sim::DpStream& s) { s.vid_m = 30037; },
     "out of range: video M/N 30037/32768 on a 270000 kHz symbol clock give 247497 kHz for a 148500 kHz pixel "
     "clock"},
    {"m_at_half_the_clock_with_n_multiply",
     [](sim::DpSink&, sim::DpStream& s) {
       s.vid_m = 9011;
       s.vid_n_multiply = 1;
     },
     ""},
    {"m_at_half_the_clock_without",
     [](sim::DpSink&, sim::DpStream& s) { s.vid_m = 9011; },
     "out of range: video M/N 9011/32768 on a 270000 kHz symbol clock give 74248 kHz for a 148500 kHz pixel "
     "clock"},
    {"no_n", [](sim::DpSink&, sim::DpStream& s) { s.vid_n = 0; },
     "out of range: video M/N 18022/0 on a 270000 kHz symbol clock give 0 kHz for a 148500 kHz pixel clock"},
    {"the_encoder_tables_link_rate",
     [](sim::DpSink&, sim::DpStream& s) {
       s.m_n_known = false;
       s.table_link_khz = 270000;
     },
     ""},
    {"the_encoder_table_given_another_rate",
     [](sim::DpSink&, sim::DpStream& s) {
       s.m_n_known = false;
       s.table_link_khz = 162000;
     },
     "out of range: the encoder's M/N for a 162000 kHz symbol clock on a 270000 kHz link"},
    // A compressed stream: the decoder, then its enable against the start
    // of the video (the PPS is checked next, none is sent here).
    {"compressed_without_a_decoder", [](sim::DpSink&, sim::DpStream& s) { s.compressed = true; },
     "out of range: a compressed stream without a DSC decoder"},
    {"compressed_with_the_decoder_off",
     [](sim::DpSink& rx, sim::DpStream& s) {
       rx.dpcd[sim::DpSink::kDpcdDscCaps] = 1;
       s.compressed = true;
     },
     "out of range: a compressed stream with DSC not enabled (DPCD 0x160)"},
    {"decoder_enabled_as_the_video_starts",
     [](sim::DpSink& rx, sim::DpStream& s) {
       rx.dpcd[sim::DpSink::kDpcdDscCaps] = 1;
       write_dsc_enable(rx, 1, 1000);
       s.compressed = true;
       s.video_started_ns = 1000;
     },
     "out of range: a compressed stream without a PPS"},
    {"decoder_enabled_a_nanosecond_after_the_video",
     [](sim::DpSink& rx, sim::DpStream& s) {
       rx.dpcd[sim::DpSink::kDpcdDscCaps] = 1;
       write_dsc_enable(rx, 1, 1001);
       s.compressed = true;
       s.video_started_ns = 1000;
     },
     "out of range: DSC enabled after the stream started"},
    {"decoder_enable_rewritten_while_the_video_runs",
     [](sim::DpSink& rx, sim::DpStream& s) {
       rx.dpcd[sim::DpSink::kDpcdDscCaps] = 1;
       write_dsc_enable(rx, 1, 500);
       write_dsc_enable(rx, 1, 2000);
       s.compressed = true;
       s.video_started_ns = 1000;
     },
     "out of range: a compressed stream without a PPS"},
    {"decoder_switched_off_and_on_while_the_video_runs",
     [](sim::DpSink& rx, sim::DpStream& s) {
       rx.dpcd[sim::DpSink::kDpcdDscCaps] = 1;
       write_dsc_enable(rx, 1, 500);
       write_dsc_enable(rx, 0, 1500);
       write_dsc_enable(rx, 1, 2000);
       s.compressed = true;
       s.video_started_ns = 1000;
     },
     "out of range: DSC enabled after the stream started"},
};

class DpSinkStream : public ::testing::TestWithParam<Case> {};

TEST_P(DpSinkStream, the_sink_takes_the_stream_or_names_what_is_wrong) {
  sim::DpSink rx;
  rx.clock = [] { return now_ns; };
  set_link(rx, 0x0A, 4);
  sim::DpStream s;
  s.timing = {1920, 88, 44, 2200, 1080, 4, 5, 1125, false, false, false, 148500};
  s.phy_symbol_khz = 270000, s.phy_lanes = 4;
  s.m_n_known = true;
  s.vid_m = 18022, s.vid_n = 32768;
  GetParam().change(rx, s);
  EXPECT_EQ(sim::dp_stream_verdict(rx, s), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, DpSinkStream, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace dp_sink_test
