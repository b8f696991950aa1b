// Link detection on the DCE 11.0 AUX/I2C model: the hot-plug pin, the
// signal chosen per connector (HDMI, DVI, LVDS, eDP, DP receivers, branches
// and passive DP++ adaptors), the local sink with its EDID, re-plugging the
// same display, unplugging, USB-C alternate mode, seamless boot and the
// link settings taken over from the receiver.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "sim/display/i2c_bus.h"
#include "tests/dc/dc_detect_rig.h"

namespace dcdetect {
namespace {

using orv::u32;
using orv::u8;

// What the sequencer's eDP power slots saw.
int g_edp_power_on = 0;
// Both counters are globals because the hooks are plain functions, so they outlive a test and
// SetUp has to clear them.
int g_edp_hpd_wait = 0;
// Adding the bool counts only the calls that switch the panel on; a call with false adds 0. An
// expected count of 1 therefore allows for a power-off call as well.
void fake_edp_power(orv::dc_link*, bool on) { g_edp_power_on += on; }
void fake_edp_wait(orv::dc_link*, bool on) { g_edp_hpd_wait += on; }

class DcDetectLink : public DetectRig {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since the lines after it write through dc and then set
    // the pin.
    DetectRig::SetUp();
    g_edp_power_on = g_edp_hpd_wait = 0;
    dc->hwss.exit_optimized_pwr_state = fake_exit_pwr;
    dc->hwss.optimize_pwr_state = fake_optimize_pwr;
    dc->hwss.edp_power_control = fake_edp_power;
    dc->hwss.edp_wait_for_hpd_ready = fake_edp_wait;
    set_hpd(true);
  }

  void TearDown() override {
    // An ASSERT that fails leaves the test body before its own detach, and by then the adaptor, a
    // local of the loop, is gone. Detaching here as well takes its address off the bus before the
    // rig is torn down.
    lines[0].bus.detach(0x40);
    DetectRig::TearDown();
  }

  // An empty vector stands for a monitor whose EDID cannot be read; the missing-EDID test relies
  // on that.
  void plug_monitor(const std::vector<u8>& edid) { lines[0].eeprom.data = edid; }
  // A DP receiver answering on AUX, holding the DDC clock line low.
  void plug_dp_receiver(u8 port = 0x00, u8 sink_count = 0x01) {
    // The low clock line is what makes detection take the DP path instead of looking for a passive
    // adaptor. The receiver reports revision 0x12, a maximum rate of 0x14 (5.4 Gbit/s per lane)
    // and 0x84, which is four lanes plus the enhanced framing bit. DPCD 0x200 holds the sink
    // count.
    set_dp_receiver_on_ddc(true);
    load_receiver(0x12, 0x14, 0x84, port);
    sink.dpcd[0x200] = sink_count;
    sink.training.enabled = true;  // detection verifies the link by training it
  }
  // A DP++ adaptor's identification registers on DDC line 0.
  void plug_adaptor(sim::RegisterSlave* adaptor, bool signature, u8 type, u8 tmds) {
    // All registers are cleared first, so a case without a signature reads zeros where the text
    // would be. The signature is 15 characters copied without their terminating NUL, and register
    // 15 then takes 0x04 as the sixteenth byte. The TMDS clock at 0x1D counts in steps of 2.5 MHz:
    // 160 gives 400 MHz and 120 gives 300 MHz.
    std::memset(adaptor->regs, 0, sizeof(adaptor->regs));
    if (signature) std::memcpy(adaptor->regs, "DP-HDMI ADAPTOR", 15);
    adaptor->regs[15] = signature ? 0x04 : 0x00;
    adaptor->regs[0x10] = type;
    adaptor->regs[0x1D] = tmds;
    lines[0].bus.attach(0x40, adaptor);
  }
  int refcount(const orv::dc_sink* s) const { return int(s->refcount.refs); }
};

// The signal depends on three things together: an HDMI connector, an HDMI EDID and native HDMI
// audio support. Take one away and the result is single-link DVI, which the last three cases show
// one at a time.
TEST_F(DcDetectLink, monitor_on_a_tmds_connector_gets_a_sink_with_its_edid) {
  struct Case {
    const char* name;
    u32 connector;
    bool hdmi_edid, audio_native;
    orv::signal_type want;
  };
  const Case cases[] = {
      {"HDMI monitor", 12, true, true, orv::SIGNAL_TYPE_HDMI_TYPE_A},
      {"HDMI connector, DVI monitor", 12, false, true, orv::SIGNAL_TYPE_DVI_SINGLE_LINK},
      {"HDMI without native audio", 12, true, false, orv::SIGNAL_TYPE_DVI_SINGLE_LINK},
      {"DVI connector", 3, true, true, orv::SIGNAL_TYPE_DVI_SINGLE_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    pool.audio_support.hdmi_audio_native = c.audio_native;
    const std::vector<u8> edid = monitor_edid(c.hdmi_edid);
    plug_monitor(edid);
    // Starts as the opposite of the wanted result, so a detection that left it unwritten would
    // fail the assertion.
    bool ok = false;
    const std::string log = detect_log(&ok);
    ASSERT_TRUE(ok);
    orv::dc_sink* s = link.local_sink;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sink_signal, c.want);
    EXPECT_EQ(s->link, &link);
    ASSERT_EQ(s->dc_edid.length, edid.size());
    EXPECT_EQ(0, std::memcmp(s->dc_edid.raw_edid, edid.data(), edid.size()));
    EXPECT_EQ(link.type, orv::dc_connection_single);
    EXPECT_EQ(link.dpcd_sink_count, 1u);
    EXPECT_EQ(ddc->transaction_type, orv::DDC_TRANSACTION_TYPE_I2C);
    EXPECT_FALSE(link.aux_mode);
    EXPECT_EQ(sink.trace.size(), 0u);  // nothing asked on AUX
    EXPECT_NE(log.find("is now Connected"), std::string::npos) << log;
    EXPECT_NE(log.find("ORV MONITOR: [Block 0] "), std::string::npos) << log;
    // Only the HDMI EDID is expected to log a second block; the DVI one ends after block 0, so
    // finding block 1 there would mean that too much was read.
    EXPECT_EQ(log.find("[Block 1]") != std::string::npos, c.hdmi_edid) << log;
    EXPECT_NE(log.find("dc_link_detect_helper: manufacturer_id = "), std::string::npos) << log;
    // The link's reference is dropped by hand and the pointer cleared. With the old sink still in
    // place, the next case would go through the comparison with a previous EDID instead of a first
    // plug.
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

TEST_F(DcDetectLink, edid_audio_modes_are_logged) {
  // The first byte packs the block tag and length: (1 << 5) | 3 is tag 1, audio, with three bytes
  // following. In 0x09 the format code 1 sits above the low three bits, which hold the channel
  // count minus one, so 1 means two channels. Both masks of 0x07 appear unchanged in the log.
  use_connector(12);
  // LPCM, 2 channels, 32/44.1/48 kHz, 16/20/24 bits.
  const sim::fixtures::Bytes audio = {(1 << 5) | 3, 0x09, 0x07, 0x07};
  plug_monitor(sim::fixtures::join(sim::fixtures::base_block({.name = "ORV MONITOR"}),
                                   {sim::fixtures::cta_block({audio, sim::fixtures::cta_hdmi_vsdb(0x1000, 60)})}));
  bool ok = false;
  const std::string log = detect_log(&ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(log.find("audio_mode_count = 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("dc_link_detect_helper: mode number = 0, format_code = 1, channel_count = 2, sample_rate = 7, "
                     "sample_size = 7\n"),
            std::string::npos)
      << log;
}

// On HDMI and DVI a failed EDID read makes detection return false, while a DP receiver has already
// been identified over AUX and still counts as detected.
TEST_F(DcDetectLink, missing_edid_fails_hdmi_and_dvi_but_not_dp) {
  struct Case {
    const char* name;
    u32 connector;
    bool want;
  };
  const Case cases[] = {{"HDMI", 12, false}, {"DVI", 3, false}, {"DP receiver", 19, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    if (c.connector == 19) plug_dp_receiver();
    plug_monitor({});
    // Seeded with the opposite of the expected value, so the check also proves that a result was
    // written.
    bool ok = !c.want;
    const std::string log = detect_log(&ok);
    EXPECT_EQ(ok, c.want);
    EXPECT_NE(log.find("No EDID read.\n"), std::string::npos) << log;
    // The new sink stays either way, without an EDID.
    ASSERT_NE(link.local_sink, nullptr);
    EXPECT_EQ(link.local_sink->dc_edid.length, 0u);
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

// Checks two separate decisions: whether the new EDID counts as the same, and whether the old sink
// object is kept. They differ for DP, where the EDID matches and the sink is replaced all the
// same.
TEST_F(DcDetectLink, replugging_the_same_monitor_keeps_the_sink_object) {
  struct Case {
    const char* name;
    u32 connector;
    std::vector<u8> first, second;  // EDIDs of the two plugs
    bool same_edid, keeps_sink;
  };
  // Both plugs deliver identical bytes here, yet the log must say that they differ: an EDID with a
  // bad checksum does not count as a match, even with itself.
  const std::vector<u8> bad = sim::fixtures::edid_header_6_of_8();
  const Case cases[] = {
      {"same HDMI monitor", 12, monitor_edid(true), monitor_edid(true), true, true},
      {"another HDMI monitor", 12, monitor_edid(true), monitor_edid(true, 0x0002), false, false},
      {"same EDID with a bad checksum", 12, bad, bad, false, false},
      {"DP receiver gets a new sink", 19, monitor_edid(false), monitor_edid(false), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    if (c.connector == 19) plug_dp_receiver();
    plug_monitor(c.first);
    ASSERT_TRUE(detect());
    orv::dc_sink* first = link.local_sink;
    ASSERT_NE(first, nullptr);
    // Without this extra reference a replaced sink could be freed and its address handed out again
    // for the new one, and the pointer comparison below would then prove nothing.
    run([&] { orv::dc_sink_retain(first); });  // keep it alive to compare
    plug_monitor(c.second);
    bool ok = false;
    const std::string log = detect_log(&ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(link.local_sink, nullptr);
    EXPECT_EQ(link.local_sink == first, c.keeps_sink);
    EXPECT_NE(log.find(c.same_edid ? "edid same=1" : "edid same=0"), std::string::npos) << log;
    // The link holds one reference, this test the other.
    EXPECT_EQ(refcount(first), c.keeps_sink ? 2 : 1);
    if (!c.keeps_sink) EXPECT_EQ(refcount(link.local_sink), 1);
    run([&] { orv::dc_sink_release(first); });
    // For a kept sink this is the second release of the same object, matching the two references
    // counted above.
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

// Unplugging is a successful detection, not a failure: it returns true with connection type none
// and no sink.
TEST_F(DcDetectLink, unplug_drops_the_sink) {
  use_connector(12);
  plug_monitor(monitor_edid(true));
  ASSERT_TRUE(detect());
  ASSERT_NE(link.local_sink, nullptr);
  // Set to a non-zero value by hand so that the zero expected below shows that unplugging clears
  // it.
  link.dongle_max_pix_clk = 165000;
  set_hpd(false);
  bool ok = false;
  const std::string log = detect_log(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(link.local_sink, nullptr);
  EXPECT_EQ(link.type, orv::dc_connection_none);
  EXPECT_EQ(link.dongle_max_pix_clk, 0u);
  EXPECT_EQ(link.dpcd_sink_count, 0u);
  EXPECT_NE(log.find("is now Disconnected"), std::string::npos) << log;
  EXPECT_EQ(log.find("mst branch"), std::string::npos) << log;
}

// The branch state is written directly into the link, without a detection before it, so that the
// test covers only the clean-up when the pin goes low.
TEST_F(DcDetectLink, unplugging_an_mst_branch_clears_every_allocation) {
  link.type = orv::dc_connection_mst_branch;
  link.link_index = 2;
  link.mst_stream_alloc_table.stream_count = 6;
  // Fills every entry of the table, so an entry that the clean-up passes over shows up in the loop
  // at the end.
  for (auto& a : link.mst_stream_alloc_table.stream_allocations) {
    a.vcp_id = 3;
    a.slot_count = 9;
  }
  set_hpd(false);
  bool ok = false;
  const std::string log = detect_log(&ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(log.find("link=2, mst branch is now Disconnected\n"), std::string::npos) << log;
  EXPECT_EQ(link.type, orv::dc_connection_none);
  EXPECT_EQ(link.mst_stream_alloc_table.stream_count, 0);
  for (const auto& a : link.mst_stream_alloc_table.stream_allocations) {
    EXPECT_EQ(a.vcp_id, 0u);
    EXPECT_EQ(a.slot_count, 0u);
  }
}

TEST_F(DcDetectLink, dp_receiver_gets_caps_edid_over_aux_and_a_verified_link) {
  // 0x41 & 0x3F is 1, the count expected in dpcd_sink_count below.
  plug_dp_receiver(0x00, 0x41);  // sink count bits above the low six ignored
  const std::vector<u8> edid = monitor_edid(false);
  plug_monitor(edid);
  // The encoder allows HIGH3, more than the receiver's 0x14. The verified rate of HIGH2 must
  // therefore come from the receiver's limit and not from the encoder's.
  g_enc.max = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ, false, 0};
  ASSERT_TRUE(detect());
  orv::dc_sink* s = link.local_sink;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sink_signal, orv::SIGNAL_TYPE_DISPLAY_PORT);
  EXPECT_EQ(s->dc_edid.length, edid.size());
  EXPECT_FALSE(s->converter_disable_audio);
  EXPECT_EQ(link.type, orv::dc_connection_single);
  EXPECT_EQ(link.dpcd_sink_count, 1u);
  EXPECT_EQ(link.dpcd_caps.dpcd_rev, 0x12);
  EXPECT_EQ(ddc->transaction_type, orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX);
  EXPECT_TRUE(link.aux_mode);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH2);
  EXPECT_EQ(link.verified_link_cap.lane_count, orv::LANE_COUNT_FOUR);
  // The EDID came over AUX, not over the DDC line's I2C engine.
  EXPECT_GT(sink.count_requests(sim::DpSink::kI2cRead) + sink.count_requests(sim::DpSink::kI2cRead | sim::DpSink::kI2cMot), 0);
  EXPECT_TRUE(model.i2c_trace.empty());
  EXPECT_EQ(g_enc.alt_mode_queries, 0);  // not a USB-C connector
}

// Detection normally has an encoder to ask for its limits. Here the pointer is null, and the sink
// must be found with is_dig_mapping_flexible set as well as clear.
TEST_F(DcDetectLink, link_without_an_encoder_is_detected) {
  // A link whose encoder is assigned only when a stream needs it.
  for (bool flexible : {false, true}) {
    SCOPED_TRACE(flexible);
    link.link_enc = nullptr;
    link.is_dig_mapping_flexible = flexible;
    plug_dp_receiver();
    plug_monitor(monitor_edid(false));
    ASSERT_TRUE(detect());
    ASSERT_NE(link.local_sink, nullptr);
    EXPECT_EQ(link.local_sink->sink_signal, orv::SIGNAL_TYPE_DISPLAY_PORT);
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

TEST_F(DcDetectLink, dp_branches_by_what_hangs_behind_them) {
  struct Case {
    const char* name;
    u8 rev, port, sink_count, mstm, detailed;
    bool want_sink;
    orv::dc_connection_type want_type;
    bool disable_audio;
    u32 want_sink_count;
    const char* log;
  };
  // In the port byte, bit 0 marks a branch and the next two bits give the port type: 0x03 is
  // analog, 0x05 is DVI or HDMI, 0x01 is DisplayPort. As 0x05 covers two kinds, the detailed byte
  // at 0x080 separates DVI (0x02) from HDMI (0x03), and of those only HDMI keeps its audio. A sink
  // count of 0x40 has its low six bits clear, so nothing is connected behind that branch.
  const Case cases[] = {
      {"VGA converter", 0x11, 0x03, 1, 0, 0x01, true, orv::dc_connection_sst_branch, true, 1, nullptr},
      {"DVI converter", 0x11, 0x05, 2, 0, 0x02, true, orv::dc_connection_sst_branch, true, 2, nullptr},
      {"HDMI converter keeps audio", 0x11, 0x05, 1, 0, 0x03, true, orv::dc_connection_sst_branch, false, 1, nullptr},
      {"DP-to-DP branch", 0x11, 0x01, 1, 0, 0x00, true, orv::dc_connection_sst_branch, false, 1, nullptr},
      {"branch with nothing behind it", 0x11, 0x01, 0x40, 0, 0x00, false, orv::dc_connection_sst_branch, false, 0,
       nullptr},
      {"MST branch without a topology manager", 0x12, 0x01, 3, 1, 0x00, true, orv::dc_connection_sst_branch, false, 3,
       "link=0, mst branch is now Connected\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plug_dp_receiver(c.port, c.sink_count);
    sink.dpcd[0] = c.rev;
    sink.dpcd[0x021] = c.mstm;
    // The whole 16-byte block is rewritten for each case, so no port description from the previous
    // case remains.
    std::vector<u8> det(16, 0);
    det[0] = c.detailed;
    sink.load(0x080, det);
    plug_monitor(monitor_edid(true));
    bool ok = false;
    const std::string log = detect_log(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(link.type, c.want_type);
    EXPECT_EQ(link.dpcd_sink_count, c.want_sink_count);
    if (c.log) EXPECT_NE(log.find(c.log), std::string::npos) << log;
    if (!c.want_sink) {
      EXPECT_EQ(link.local_sink, nullptr);
      // No sink was created, so there is nothing to release; the branch itself is still recorded
      // in link.type.
      continue;
    }
    ASSERT_NE(link.local_sink, nullptr);
    EXPECT_EQ(link.local_sink->sink_signal, orv::SIGNAL_TYPE_DISPLAY_PORT);
    EXPECT_EQ(link.local_sink->converter_disable_audio, c.disable_audio);
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

// The DDC clock line is not held low in this test, so detection takes the connector for a passive
// adaptor and reads the registers at I2C address 0x40. With a signature, hdmi_audio_on_dongle
// decides between HDMI and DVI; without one, hdmi_audio_native decides. If nothing answers, the
// result is a DVI dongle.
TEST_F(DcDetectLink, passive_adaptor_decides_the_signal) {
  struct Case {
    const char* name;
    bool adaptor, signature;
    u8 type, tmds;
    bool audio_on_dongle, audio_native;
    orv::signal_type want;
    orv::display_dongle_type dongle;
    u32 max_clk;
  };
  // Clock limits are in kHz: a TMDS register of 160 gives 160 * 2.5 MHz = 400000, and 120 gives
  // 300000. The type 1 adaptor and the DVI dongle have no such value and get 165000. The audio
  // flags are set against each other in several cases, so using the wrong one would change the
  // signal.
  const Case cases[] = {
      {"type 2 HDMI adaptor at 400 MHz", true, true, 0xA0, 160, true, true, orv::SIGNAL_TYPE_HDMI_TYPE_A,
       orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 400000},
      {"HDMI adaptor without audio on dongles", true, true, 0xA0, 160, false, true, orv::SIGNAL_TYPE_DVI_SINGLE_LINK,
       orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 400000},
      {"type 1 HDMI adaptor", true, true, 0x00, 0, true, false, orv::SIGNAL_TYPE_HDMI_TYPE_A,
       orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 165000},
      {"adaptor without signature, native audio", true, false, 0xA0, 120, false, true, orv::SIGNAL_TYPE_HDMI_TYPE_A,
       orv::DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE, 300000},
      {"adaptor without signature or native audio", true, false, 0xA0, 120, true, false,
       orv::SIGNAL_TYPE_DVI_SINGLE_LINK, orv::DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE, 300000},
      {"DVI dongle", false, false, 0, 0, true, true, orv::SIGNAL_TYPE_DVI_SINGLE_LINK,
       orv::DISPLAY_DONGLE_DP_DVI_DONGLE, 165000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::RegisterSlave adaptor;
    if (c.adaptor) plug_adaptor(&adaptor, c.signature, c.type, c.tmds);
    pool.audio_support.hdmi_audio_on_dongle = c.audio_on_dongle;
    pool.audio_support.hdmi_audio_native = c.audio_native;
    // A revision left over from an earlier receiver; detection must bring it back to 0 for a
    // passive adaptor.
    link.dpcd_caps.dpcd_rev = 0x12;
    plug_monitor(monitor_edid(true));
    ASSERT_TRUE(detect());
    ASSERT_NE(link.local_sink, nullptr);
    EXPECT_EQ(link.local_sink->sink_signal, c.want);
    EXPECT_EQ(link.local_sink->dongle_max_pix_clk, c.max_clk);
    EXPECT_EQ(link.dongle_max_pix_clk, c.max_clk);
    EXPECT_EQ(link.dpcd_caps.dongle_type, c.dongle);
    EXPECT_EQ(link.dpcd_caps.dpcd_rev, 0);
    EXPECT_EQ(ddc->transaction_type, orv::DDC_TRANSACTION_TYPE_I2C);
    EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x000), 0);  // no receiver asked
    // The adaptor is a local of this iteration, so it has to leave the bus before it goes out of
    // scope.
    lines[0].bus.detach(0x40);
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

TEST_F(DcDetectLink, short_pulse_skips_the_ddc_clock_test) {
  // The clock line reads high, as behind a passive adaptor, but a short
  // pulse comes only from a receiver.
  load_receiver();
  plug_monitor(monitor_edid(false));
  // With the HPD reason this same set-up would be read as a passive adaptor. The reads of DPCD
  // address 0 counted below show that the receiver was asked instead.
  ASSERT_TRUE(detect(orv::DETECT_REASON_HPDRX));
  ASSERT_NE(link.local_sink, nullptr);
  EXPECT_EQ(link.local_sink->sink_signal, orv::SIGNAL_TYPE_DISPLAY_PORT);
  EXPECT_GT(native_requests(sim::DpSink::kNativeRead, 0x000), 0);
}

// The first detection succeeds and leaves a sink. The second cannot read the capabilities, so it
// must fail and also drop that sink instead of leaving a stale one on the link.
TEST_F(DcDetectLink, unreadable_receiver_caps_fail_detection) {
  plug_dp_receiver();
  plug_monitor(monitor_edid(false));
  ASSERT_TRUE(detect());
  orv::dc_sink* first = link.local_sink;
  run([&] { orv::dc_sink_retain(first); });
  // Refuses only native reads that start at address 0, where the capabilities begin; all other AUX
  // traffic is still answered.
  sink.refuse = [](u8 req, u32 a) { return req == sim::DpSink::kNativeRead && a == 0x000; };
  EXPECT_FALSE(detect());
  EXPECT_EQ(link.local_sink, nullptr);
  EXPECT_EQ(refcount(first), 1);  // only this test's reference is left
  run([&] { orv::dc_sink_release(first); });
}

TEST_F(DcDetectLink, edp_panel_is_powered_read_and_then_left_alone) {
  use_connector(20);
  set_dp_receiver_on_ddc(true);
  load_receiver(0x13, 0x00, 0x84);
  // The rate table holds little-endian 16-bit entries in units of 200 kHz: 0x1FA4 is 8100, or 1.62
  // GHz, and 0x34BC is 13500, or 2.7 GHz.
  sink.load(0x010, {0xA4, 0x1F, 0xBC, 0x34});  // 1.62 and 2.7 Gbit/s
  // A rate code of 0 means that the rate is chosen by the index at 0x115. Index 1 is the second
  // table entry, 2.7 Gbit/s, hence LINK_RATE_HIGH below. In 0x82 the low bits give two lanes.
  sink.dpcd[0x100] = 0x00;
  sink.dpcd[0x101] = 0x82;
  sink.dpcd[0x115] = 1;
  plug_monitor(sim::fixtures::edid_laptop_panel());
  ASSERT_TRUE(detect());
  EXPECT_EQ(g_edp_power_on, 1);
  EXPECT_EQ(g_edp_hpd_wait, 1);
  orv::dc_sink* s = link.local_sink;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sink_signal, orv::SIGNAL_TYPE_EDP);
  EXPECT_GT(s->dc_edid.length, 0u);
  EXPECT_EQ(ddc->transaction_type, orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX);
  EXPECT_EQ(link.reported_link_cap.link_rate, orv::LINK_RATE_HIGH);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH);
  // The rate table was read between the two reads of the current settings.
  EXPECT_EQ(link.cur_link_settings.lane_count, orv::LANE_COUNT_TWO);
  EXPECT_TRUE(link.cur_link_settings.use_link_rate_set);
  EXPECT_EQ(link.cur_link_settings.link_rate_set, 1);
  EXPECT_EQ(link.cur_link_settings.link_rate, orv::LINK_RATE_HIGH);

  // A panel that has a sink is not detected again.
  sink.trace.clear();
  ASSERT_TRUE(detect());
  EXPECT_EQ(link.local_sink, s);
  EXPECT_EQ(g_edp_power_on, 1);
  EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x000), 0);

  // Unless eDP hot-plug detection is allowed.
  dc->config.allow_edp_hotplug_detection = true;
  ASSERT_TRUE(detect());
  EXPECT_EQ(g_edp_power_on, 2);
  EXPECT_EQ(link.local_sink, s);  // the same panel keeps its sink
  EXPECT_GT(native_requests(sim::DpSink::kNativeRead, 0x000), 0);
}

TEST_F(DcDetectLink, lvds_panel_is_always_connected) {
  use_connector(14);
  // With the pin low, an HDMI or DP link would be reported as disconnected; for LVDS the pin must
  // not matter.
  set_hpd(false);
  plug_monitor(sim::fixtures::edid_laptop_panel());
  ASSERT_TRUE(detect());
  ASSERT_NE(link.local_sink, nullptr);
  EXPECT_EQ(link.local_sink->sink_signal, orv::SIGNAL_TYPE_LVDS);
  EXPECT_EQ(link.type, orv::dc_connection_single);
}

TEST_F(DcDetectLink, sink_presence_from_the_hot_plug_pin) {
  struct Case {
    const char* name;
    bool physical, hpd_status, pin_high, no_record;
    bool want_ok;
    orv::dc_connection_type want;
  };
  // Wherever a pin can be read, hpd_status is set to its opposite, so taking the wrong source
  // gives the wrong type. A physical endpoint follows the pin, a virtual one follows hpd_status.
  const Case cases[] = {
      {"pin high", true, false, true, false, true, orv::dc_connection_single},
      {"pin low", true, true, false, false, true, orv::dc_connection_none},
      {"no pin", true, true, true, true, false, orv::dc_connection_mst_branch},
      {"virtual endpoint with hot-plug status", false, true, false, false, true, orv::dc_connection_single},
      {"virtual endpoint without", false, false, true, false, true, orv::dc_connection_none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.ep_type = c.physical ? orv::DISPLAY_ENDPOINT_PHY : orv::DISPLAY_ENDPOINT_USB4_DPIA;
    link.hpd_status = c.hpd_status;
    set_hpd(c.pin_high);
    g_no_hpd_record = c.no_record;
    // Seeded with a type that no successful case returns. For the case without a pin, the
    // unchanged value shows that a failed call leaves the output alone.
    orv::dc_connection_type type = orv::dc_connection_mst_branch;
    bool ok = !c.want_ok;
    run([&] { ok = orv::dc_link_detect_sink(&link, &type); });
    EXPECT_EQ(ok, c.want_ok);
    EXPECT_EQ(type, c.want);
  }
}

TEST_F(DcDetectLink, detection_without_a_hot_plug_pin_fails) {
  g_no_hpd_record = true;
  bool ok = true;
  const std::string log = detect_log(&ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("dc_link_detect_helper():"), std::string::npos) << log;
}

// Two ways to be refused: a virtual connector just returns false, while a signal that detection
// does not know also logs an error.
TEST_F(DcDetectLink, virtual_and_unknown_connectors_are_not_detected) {
  link.connector_signal = orv::SIGNAL_TYPE_VIRTUAL;
  EXPECT_FALSE(detect());
  link.connector_signal = orv::SIGNAL_TYPE_RGB;
  bool ok = true;
  const std::string log = detect_log(&ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("Invalid connector type! signal:"), std::string::npos) << log;
  EXPECT_EQ(link.local_sink, nullptr);
}

TEST_F(DcDetectLink, clocks_leave_their_power_state_around_detection) {
  struct Case {
    const char* name;
    orv::dc_detect_reason reason;
    bool seamless_stream;
    int want;
  };
  const Case cases[] = {
      {"hot-plug", orv::DETECT_REASON_HPD, false, 1},
      {"boot", orv::DETECT_REASON_BOOT, false, 0},
      {"hot-plug with a seamless-boot stream", orv::DETECT_REASON_HPD, true, 0},
  };
  auto state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state stream{};
  // The seamless-boot stream is placed second, after a plain one, so the check has to look past
  // the first stream. With stream_count at 1 it is still in the array but outside the count, and
  // must be ignored.
  stream.apply_seamless_boot_optimization = true;
  orv::dc_stream_state plain{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state->stream_count = c.seamless_stream ? 2 : 1;
    state->streams[0] = &plain;
    state->streams[1] = &stream;
    dc->current_state = state.get();
    g_exit_pwr_calls = g_optimize_pwr_calls = 0;
    // With the pin low detection ends early and creates no sink, so the loop has nothing to
    // release. The clocks must still leave and re-enter their power state once each on a plain
    // hot-plug.
    set_hpd(false);
    EXPECT_TRUE(detect(c.reason));
    EXPECT_EQ(g_exit_pwr_calls, c.want);
    EXPECT_EQ(g_optimize_pwr_calls, c.want);
  }
  // The state dies with this test body while dc lives on into TearDown, so the pointer must not
  // stay behind.
  dc->current_state = nullptr;
}

TEST_F(DcDetectLink, usb_c_connector_waits_for_alternate_mode) {
  struct Case {
    const char* name;
    int after;  // queries before alternate mode; < 0 never
    bool want;
    const char* log;
    int queries;
  };
  // One query comes first, then one per 500 us poll. Success on the fourth poll makes 1 + 4 = 5
  // queries and 4 * 500 us = 2 ms. Giving up takes 1 + 400 = 401 queries and 400 * 500 us = 200
  // ms.
  const Case cases[] = {
      {"already in alternate mode", 0, true, "[drm] DP Alt mode state on HPD: 1\n", 1},
      {"enters on the fourth poll", 4, true, "[drm] Alt mode entered finished after 2 ms\n", 5},
      {"never enters", -1, false, "[drm] Alt mode has timed out after 200 ms\n", 401},
  };
  enc.features.flags |= orv::ENCODER_FEATURE_DP_IS_USB_C;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plug_dp_receiver();
    plug_monitor(monitor_edid(false));
    g_enc.alt_mode_after = c.after;
    g_enc.alt_mode_queries = 0;
    // Time is measured on the rig's clock, so the timeout case can check that the polls really
    // waited and were not just counted.
    const orv::u64 start = now_us();
    bool ok = !c.want;
    const std::string log = detect_log(&ok);
    EXPECT_EQ(ok, c.want);
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_EQ(g_enc.alt_mode_queries, c.queries);
    if (!c.want) {
      EXPECT_GE(now_us() - start, 400u * 500u);
      EXPECT_EQ(link.local_sink, nullptr);
    }
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

// The current settings are taken from the receiver only if all three conditions hold: boot as the
// reason, an active link, and no power-down configured. Each of the other cases breaks one of
// them.
TEST_F(DcDetectLink, boot_over_an_active_link_keeps_its_settings) {
  struct Case {
    const char* name;
    bool power_down_on_boot, active;
    orv::dc_detect_reason reason;
    bool seamless;
  };
  const Case cases[] = {
      {"seamless boot", false, true, orv::DETECT_REASON_BOOT, true},
      {"displays powered down on boot", true, true, orv::DETECT_REASON_BOOT, false},
      {"link not active", false, false, orv::DETECT_REASON_BOOT, false},
      {"hot-plug", false, true, orv::DETECT_REASON_HPD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plug_dp_receiver();
    // What the link is running now: 0x0A is 2.7 Gbit/s and 0x81 is one lane. Both lie below the
    // receiver's maximum, so settings that were taken over cannot be confused with the verified
    // ones.
    sink.dpcd[0x100] = 0x0A;
    sink.dpcd[0x101] = 0x81;
    plug_monitor(monitor_edid(false));
    dc->config.power_down_display_on_boot = c.power_down_on_boot;
    link.link_status.link_active = c.active;
    // Cleared for each case; otherwise the settings read in the seamless case would still be there
    // when the later cases expect unknown values.
    link.cur_link_settings = {};
    link.verified_link_cap = {};
    ASSERT_TRUE(detect(c.reason));
    EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH2);  // the receiver's maximum
    EXPECT_EQ(link.cur_link_settings.link_rate, c.seamless ? orv::LINK_RATE_HIGH : orv::LINK_RATE_UNKNOWN);
    EXPECT_EQ(link.cur_link_settings.lane_count, c.seamless ? orv::LANE_COUNT_ONE : orv::LANE_COUNT_UNKNOWN);
    run([&] { orv::dc_sink_release(link.local_sink); });
    link.local_sink = nullptr;
  }
}

// Calls the reading step directly, without a detection around it. A non-zero rate code is used as
// it is; on eDP a code of 0 leads to the rate index, which counts only if it lies within the
// supported rates.
TEST_F(DcDetectLink, current_link_settings_come_from_the_receiver) {
  struct Case {
    const char* name;
    u32 connector;
    u8 lane_set, bw_set, rate_index, spread;
    bool refuse_lanes;
    orv::dc_lane_count lanes;
    orv::dc_link_rate rate;
    bool use_rate_set;
    orv::dc_link_spread want_spread;
  };
  const Case cases[] = {
      {"rate code", 19, 0x84, 0x14, 0, 0x01, false, orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, false,
       orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ},
      {"three lanes set run on two", 19, 0x03, 0x0A, 0, 0x00, false, orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, false,
       orv::LINK_SPREAD_DISABLED},
      {"eDP rate index", 20, 0x81, 0x00, 2, 0x00, false, orv::LANE_COUNT_ONE, orv::LINK_RATE_RBR2, true,
       orv::LINK_SPREAD_DISABLED},
      {"eDP rate index past the table", 20, 0x81, 0x00, 3, 0x00, false, orv::LANE_COUNT_ONE, orv::LINK_RATE_RATE_6,
       false, orv::LINK_SPREAD_DISABLED},
      {"unreadable lane count", 19, 0x84, 0x06, 0, 0x00, true, orv::LANE_COUNT_UNKNOWN, orv::LINK_RATE_LOW, false,
       orv::LINK_SPREAD_DISABLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    sink.dpcd[0x101] = c.lane_set;
    sink.dpcd[0x100] = c.bw_set;
    sink.dpcd[0x115] = c.rate_index;
    sink.dpcd[0x003] = c.spread;
    // The count is 3, so indexes 0 to 2 are valid. Slot 3 is filled with HIGH3 on purpose: a bound
    // check that is off by one would pick it up for index 3 instead of leaving the rate alone.
    link.dpcd_caps.edp_supported_link_rates_count = 3;
    link.dpcd_caps.edp_supported_link_rates[0] = orv::LINK_RATE_LOW;
    link.dpcd_caps.edp_supported_link_rates[1] = orv::LINK_RATE_HIGH;
    link.dpcd_caps.edp_supported_link_rates[2] = orv::LINK_RATE_RBR2;
    link.dpcd_caps.edp_supported_link_rates[3] = orv::LINK_RATE_HIGH3;
    // RATE_6 is a marker that no case selects, so finding it afterwards means that the rate was
    // not written.
    link.cur_link_settings = {orv::LANE_COUNT_UNKNOWN, orv::LINK_RATE_RATE_6, orv::LINK_SPREAD_DISABLED, false, 0};
    sink.refuse = [&](u8 req, u32 a) { return c.refuse_lanes && req == sim::DpSink::kNativeRead && a == 0x101; };
    sink.trace.clear();
    const orv::u64 start = now_us();
    run([&] { orv::read_current_link_settings_on_detect(&link); });
    EXPECT_EQ(link.cur_link_settings.lane_count, c.lanes);
    EXPECT_EQ(link.cur_link_settings.link_rate, c.rate);
    EXPECT_EQ(link.cur_link_settings.use_link_rate_set, c.use_rate_set);
    if (c.use_rate_set) EXPECT_EQ(link.cur_link_settings.link_rate_set, c.rate_index);
    EXPECT_EQ(link.cur_link_settings.link_spread, c.want_spread);
    // The lane count is tried ten times with 8 ms for each try, at least 80 ms in all. The rate is
    // still read after that, so this case ends with unknown lanes but a rate of LOW.
    if (c.refuse_lanes) {
      EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x101), 10);
      EXPECT_GE(now_us() - start, 10u * 8000u);
    }
  }
}

// The clock level decides only if there is a DDC pin to read. Without one the connector type
// decides: DP and eDP count as present, HDMI does not, even though the line is set low in that
// case.
TEST_F(DcDetectLink, dp_receiver_presence_from_the_ddc_clock_line) {
  struct Case {
    const char* name;
    u32 connector;
    bool no_pin, clock_low;
    bool want;
  };
  const Case cases[] = {
      {"clock held low", 19, false, true, true},
      {"clock high", 19, false, false, false},
      {"no DDC pin on a DP connector", 19, true, false, true},
      {"no DDC pin on an eDP connector", 20, true, false, true},
      {"no DDC pin on an HDMI connector", 12, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    if (c.no_pin) run([&] { orv::dal_ddc_service_destroy(&ddc); });
    // The destroy call takes the address of ddc, so the link is given the pointer as it stands
    // afterwards, not the one it held before.
    link.ddc = ddc;
    set_dp_receiver_on_ddc(c.clock_low);
    const orv::u64 start = now_us();
    bool present = !c.want;
    run([&] { present = orv::dc_link_is_dp_sink_present(&link); });
    EXPECT_EQ(present, c.want);
    const orv::u64 took = now_us() - start;
    // Four reads of a high clock, a millisecond after each.
    if (!c.no_pin && !c.clock_low) EXPECT_GE(took, 4000u);
  }
}

}  // namespace
}  // namespace dcdetect
