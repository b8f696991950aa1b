// Receiver capabilities over real AUX transactions: the capability field
// and its extended copy, the power-up work-around, LTTPR mode and
// capabilities, converters, panel quirks, eDP rate tables, MST support and
// the maximum link capability.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/dc/dc_detect_rig.h"

namespace dcdetect {
namespace {

using orv::u8;
using orv::u32;

class DcDetectCaps : public DetectRig {
 protected:
  void SetUp() override {
    DetectRig::SetUp();
    load_receiver();
  }
  // The result starts as false, so a lambda that never ran would count as a failed retrieval.
  bool retrieve() {
    bool ok = false;
    run([&] { ok = orv::retrieve_link_cap(&link); });
    return ok;
  }
  // The return value carries the log text gathered by on_board, so the result of the call goes out
  // through ok.
  std::string retrieve_log(bool* ok) {
    return on_board([&] { *ok = orv::retrieve_link_cap(&link); });
  }
};

// Follows one full retrieval from sink bytes to link fields. Raw and decoded values are checked
// side by side: max_ln_count keeps 0x84 with its flag bit, while reported_link_cap holds the lane
// count 4 from the low bits.
TEST_F(DcDetectCaps, receiver_caps_fill_the_link) {
  sink.dpcd[0x007] = 0x40;  // ignore MSA timing parameters
  sink.dpcd[0x00D] = 0x09;  // alternate scrambler reset, display control
  sink.dpcd[0x200] = 0x41;
  // Three vendor bytes come first, then six id characters, one hardware revision and two firmware
  // bytes. The first vendor byte is the highest, so 00 22 B9 reads back as 0x0022B9.
  sink.load(0x400, {0x00, 0x22, 0xB9, 'O', 'R', 'V', 'S', 'N', 'K', 0x05, 0x01, 0x02});
  sink.load(0x500, {0x00, 0x1C, 0xF8, 'B', 'R', 'A', 'N', 'C', 'H'});
  sink.dpcd[0x317] = 0x13;
  // These are stale values, as an earlier detection could leave them. They differ from the false
  // and zero expected below, so the checks only pass if retrieval resets them.
  link.test_pattern_enabled = true;
  link.compliance_test_state = 3;
  link.dpcd_caps.fec_cap = 0x77;
  bool ok = false;
  const std::string log = retrieve_log(&ok);
  ASSERT_TRUE(ok);
  const orv::dpcd_caps& c = link.dpcd_caps;
  EXPECT_EQ(c.dpcd_rev, 0x12);
  EXPECT_EQ(c.max_ln_count, 0x84);
  EXPECT_EQ(c.max_down_spread, 0x01);
  EXPECT_TRUE(c.ignore_msa_timing_param);
  EXPECT_TRUE(c.panel_mode_edp);
  EXPECT_TRUE(c.dpcd_display_control_capable);
  EXPECT_FALSE(c.ext_receiver_cap_field_present);
  EXPECT_EQ(c.dprx_feature, 0);
  EXPECT_EQ(c.sink_count, 0x41);
  EXPECT_EQ(c.sink_dev_id, 0x0022B9u);
  EXPECT_EQ(0, std::memcmp(c.sink_dev_id_str, "ORVSNK", 6));
  EXPECT_EQ(c.sink_hw_revision, 0x05);
  EXPECT_EQ(c.sink_fw_revision[0], 0x01);
  EXPECT_EQ(c.sink_fw_revision[1], 0x02);
  EXPECT_EQ(c.branch_dev_id, 0x001CF8u);
  EXPECT_EQ(0, std::memcmp(c.branch_dev_name, "BRANCH", 6));
  EXPECT_FALSE(c.is_branch_dev);
  EXPECT_EQ(c.fec_cap, 0);  // cleared below DPCD 1.4
  EXPECT_EQ(link.reported_link_cap.lane_count, orv::LANE_COUNT_FOUR);
  EXPECT_EQ(link.reported_link_cap.link_rate, orv::LINK_RATE_HIGH2);
  EXPECT_EQ(link.reported_link_cap.link_spread, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ);
  EXPECT_FALSE(link.test_pattern_enabled);
  EXPECT_EQ(link.compliance_test_state, 0);
  EXPECT_EQ(link.dpcd_sink_ext_caps, 0x13);
  EXPECT_EQ(link.lttpr_mode, orv::LTTPR_MODE_NON_LTTPR);
  EXPECT_NE(log.find("Rx Caps: "), std::string::npos) << log;
  // Receiver power state first, then the capability field in one piece.
  EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x600), 1);
  EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x000), 1);
}

// The lane byte carries flags above its count, so 0x42 means two lanes. A count of 3 drops to two,
// and 0x1F, which is 31, is capped at four. In the spread byte, 0x80 leaves down-spread disabled
// because bit 0 is clear.
TEST_F(DcDetectCaps, receiver_field_values_become_the_reported_capability) {
  struct Case {
    const char* name;
    u8 rate, lanes, spread;
    orv::dc_lane_count want_lanes;
    orv::dc_link_spread want_spread;
  };
  const Case cases[] = {
      {"one lane RBR", 0x06, 0x01, 0x00, orv::LANE_COUNT_ONE, orv::LINK_SPREAD_DISABLED},
      {"two lanes with TPS3 bit", 0x0A, 0x42, 0x80, orv::LANE_COUNT_TWO, orv::LINK_SPREAD_DISABLED},
      {"three lanes run on two", 0x14, 0x03, 0x01, orv::LANE_COUNT_TWO, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ},
      {"a lane count past four runs on four", 0x1E, 0x1F, 0x01, orv::LANE_COUNT_FOUR,
       orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.dpcd[1] = c.rate;
    sink.dpcd[2] = c.lanes;
    sink.dpcd[3] = c.spread;
    ASSERT_TRUE(retrieve());
    EXPECT_EQ(link.reported_link_cap.link_rate, c.rate);
    EXPECT_EQ(link.reported_link_cap.lane_count, c.want_lanes);
    EXPECT_EQ(link.reported_link_cap.link_spread, c.want_spread);
    // The raw byte stays in dpcd_caps unchanged, even where the reported lane count was lowered:
    // 0x1F is kept here while the link reports four lanes.
    EXPECT_EQ(link.dpcd_caps.max_ln_count, c.lanes);
  }
}

// Retrieval fails in two ways: the capability field cannot be read, or it reads well but gives no
// lanes. In 0x80 the flag bit is set and the count below it is zero.
TEST_F(DcDetectCaps, failed_or_laneless_receiver_field_fails) {
  struct Case {
    const char* name;
    bool refuse_caps;
    u8 lanes;
    const char* log;
  };
  const Case cases[] = {
      {"three failed reads", true, 0x84, "retrieve_link_cap: Read receiver caps dpcd data failed.\n"},
      {"no lanes", false, 0x80, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    sink.dpcd[2] = c.lanes;
    // The hook matches on the address a request starts at, so only native reads beginning at 0x000
    // are refused. The power state read at 0x600 still gets through.
    sink.refuse = [&](u8 req, u32 a) { return c.refuse_caps && req == sim::DpSink::kNativeRead && a == 0; };
    bool ok = true;
    const std::string log = retrieve_log(&ok);
    EXPECT_FALSE(ok);
    if (c.log) EXPECT_NE(log.find(c.log), std::string::npos) << log;
    // A refused read is tried three times in all before retrieval gives up. The trace was cleared
    // at the top of the loop, so the count belongs to this row alone.
    if (c.refuse_caps) EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x000), 3);
  }
}

// Bit 7 of byte 0x00E announces a second copy of the capability field at 0x2200, which takes the
// place of the base copy. The feature byte at 0x2210 is fetched on its own, so it still arrives
// when the extended copy is refused. Neither refusal makes the retrieval fail.
TEST_F(DcDetectCaps, extended_field_replaces_the_base_field) {
  struct Case {
    const char* name;
    bool present, refuse_ext, refuse_dprx;
    u8 want_rev, want_rate, want_dprx;
    const char* log;
  };
  const Case cases[] = {
      {"no extended field", false, false, false, 0x12, 0x14, 0x00, nullptr},
      {"extended field read", true, false, false, 0x14, 0x1E, 0x0A, nullptr},
      {"extended field refused", true, true, false, 0x12, 0x14, 0x0A,
       "retrieve_link_cap: Read extend caps data failed, use cap from dpcd 0.\n"},
      {"feature byte refused", true, false, true, 0x14, 0x1E, 0x00, "retrieve_link_cap: Read DPRX caps data failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_receiver();
    sink.dpcd[0x00E] = c.present ? 0x80 : 0x00;
    // The extended copy is loaded in every row, including the one that does not announce it. That
    // row must still report revision 0x12 and rate 0x14, which shows that the flag decides and not
    // the content at 0x2200.
    sink.load(0x2200, {0x14, 0x1E, 0x84, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
    sink.dpcd[0x2210] = 0x0A;
    // A stale value that must become zero when the receiver has no extended field.
    link.dpcd_caps.dprx_feature = 0x55;
    sink.trace.clear();
    sink.refuse = [&](u8 req, u32 a) {
      return req == sim::DpSink::kNativeRead && ((c.refuse_ext && a == 0x2200) || (c.refuse_dprx && a == 0x2210));
    };
    bool ok = false;
    const std::string log = retrieve_log(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(link.dpcd_caps.ext_receiver_cap_field_present, c.present);
    EXPECT_EQ(link.dpcd_caps.dpcd_rev, c.want_rev);
    EXPECT_EQ(link.reported_link_cap.link_rate, c.want_rate);
    // The feature value is compared only when its read was allowed. For the refused row the test
    // checks the three attempts and the log text instead.
    if (!c.refuse_dprx) EXPECT_EQ(link.dpcd_caps.dprx_feature, c.want_dprx);
    if (c.refuse_ext) EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x2200), 3);
    if (c.refuse_dprx) EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x2210), 3);
    if (c.log) EXPECT_NE(log.find(c.log), std::string::npos) << log;
    if (!c.present) EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x2200), 0);
  }
}

TEST_F(DcDetectCaps, receiver_in_any_power_state_is_read_after_the_source_data_settles) {
  // The 1 ms wait for a powered-down receiver ends inside the 30 ms sleep
  // that follows, whose end the OS tick decides, so only the sleep shows.
  struct Case {
    const char* name;
    u8 power;
    bool refuse;
  };
  const Case cases[] = {
      {"D0", 0x01, false},
      {"D3", 0x02, false},
      {"power state unreadable", 0x01, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.dpcd[0x600] = c.power;
    sink.refuse = [&](u8 req, u32 a) { return c.refuse && req == sim::DpSink::kNativeRead && a == 0x600; };
    // Trace entries get their time from the simulated kernel clock, so the gap between two
    // requests can be measured.
    sink.clock = [] { return sim::g_kernel->now; };
    sink.trace.clear();
    ASSERT_TRUE(retrieve());
    // Zero stands for "not seen yet", so each variable keeps the time of the first request at its
    // address and ignores later ones.
    orv::u64 t600 = 0, t000 = 0;
    for (const auto& t : sink.trace) {
      if (t.address == 0x600 && !t600) t600 = t.time_ns;
      if (t.address == 0x000 && !t000) t000 = t.time_ns;
    }
    // Times are in nanoseconds, and dividing by 1000 gives microseconds, so 30000 is the 30 ms
    // sleep. The check is a lower bound because the tick may end the sleep later.
    EXPECT_GE((t000 - t600) / 1000, 30000u);
    EXPECT_EQ(link.dpcd_caps.dpcd_rev, 0x12);
  }
}

// A revision of zero makes retrieval write 0x01 to the power byte at 0x600 and read again. It
// stops after five power-ups, and even then it returns true with the revision left at zero.
TEST_F(DcDetectCaps, revision_zero_is_retried_with_receiver_power_up) {
  struct Case {
    const char* name;
    int answers_after;  // power-ups before the revision reads non-zero; < 0 never
    int want_power_ups;
    u8 want_rev;
  };
  const Case cases[] = {
      {"revision present", 0, 0, 0x12},
      {"wakes on the second power-up", 2, 2, 0x12},
      {"never wakes", -1, 5, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int power_ups = 0;
    sink.on_write = [&](u32 a, u8 v) {
      if (a == 0x600 && v == 0x01) ++power_ups;
    };
    // The hook hides the revision until enough power-ups were counted. With answers_after at 2,
    // reads made after zero or one power-up give 0, and the read after the second gives the stored
    // 0x12. A negative value hides it for good.
    sink.on_read = [&](u32 a, u8* v) {
      if (a == 0 && (c.answers_after < 0 || power_ups < c.answers_after)) *v = 0;
      return true;
    };
    sink.trace.clear();
    ASSERT_TRUE(retrieve());
    EXPECT_EQ(power_ups, c.want_power_ups);
    EXPECT_EQ(link.dpcd_caps.dpcd_rev, c.want_rev);
  }
}

// The revision reads zero throughout, which would normally set off the power-up writes. While
// sync_lt_in_progress is set none may reach 0x600, and retrieval still succeeds.
TEST_F(DcDetectCaps, power_up_is_not_written_during_link_training) {
  sink.on_read = [&](u32 a, u8* v) {
    if (a == 0) *v = 0;
    return true;
  };
  link.sync_lt_in_progress = true;
  ASSERT_TRUE(retrieve());
  EXPECT_TRUE(writes_of(0x600).empty());
}

// Both conditions have to hold: the downstream port is a VGA converter and the branch vendor id is
// one of three. The fourth row misses by one in the last vendor byte, and the fifth has a listed
// vendor but a DVI port.
TEST_F(DcDetectCaps, vga_converters_of_known_vendors_keep_the_receiver_powered) {
  struct Case {
    const char* name;
    u8 port;
    u8 oui[3];
    bool keep;
  };
  const Case cases[] = {
      {"VGA converter 00 10 FA", 0x03, {0x00, 0x10, 0xFA}, true},
      {"VGA converter 00 80 E1", 0x03, {0x00, 0x80, 0xE1}, true},
      {"VGA converter 00 E0 4C", 0x03, {0x00, 0xE0, 0x4C}, true},
      {"VGA converter of another vendor", 0x03, {0x00, 0x10, 0xFB}, false},
      {"DVI converter 00 10 FA", 0x05, {0x00, 0x10, 0xFA}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Revision 0x10 makes the port byte alone decide the converter type: 0x03 is VGA and 0x05 is
    // DVI.
    load_receiver(0x10, 0x0A, 0x84, c.port);
    sink.load(0x500, {c.oui[0], c.oui[1], c.oui[2]});
    // The flag starts as the opposite of what is expected, so retrieval must both set and clear
    // it. A flag left over from an earlier receiver would fail the check.
    link.wa_flags.dp_keep_receiver_powered = !c.keep;
    ASSERT_TRUE(retrieve());
    EXPECT_EQ(link.wa_flags.dp_keep_receiver_powered, c.keep);
  }
}

// A quirk applies when the vendor id and all six id bytes match. The second panel also needs
// firmware 7.4 or 8.4, so 9.4 and 7.5 keep the receiver's rate 0x14. The two panels differ only in
// the fourth id byte, 0x65 against 0x67.
TEST_F(DcDetectCaps, panel_quirks_lower_the_reported_rate) {
  struct Case {
    const char* name;
    u8 oui[3];
    u8 id[6];
    u8 fw[2];
    orv::u32 want_rate;
  };
  const Case cases[] = {
      {"first panel", {0x00, 0x10, 0xFA}, {0x65, 0x44, 0x15, 0x65, 0x62, 0x61}, {0, 0}, orv::LINK_RATE_RBR2},
      {"first panel, other vendor", {0x00, 0x10, 0xFB}, {0x65, 0x44, 0x15, 0x65, 0x62, 0x61}, {0, 0}, 0x14},
      {"second panel fw 7.4", {0x00, 0x10, 0xFA}, {0x65, 0x44, 0x15, 0x67, 0x62, 0x61}, {7, 4}, orv::LINK_RATE_RBR2},
      {"second panel fw 8.4", {0x00, 0x10, 0xFA}, {0x65, 0x44, 0x15, 0x67, 0x62, 0x61}, {8, 4}, orv::LINK_RATE_RBR2},
      {"second panel fw 9.4", {0x00, 0x10, 0xFA}, {0x65, 0x44, 0x15, 0x67, 0x62, 0x61}, {9, 4}, 0x14},
      {"second panel fw 7.5", {0x00, 0x10, 0xFA}, {0x65, 0x44, 0x15, 0x67, 0x62, 0x61}, {7, 5}, 0x14},
      {"other device", {0x00, 0x10, 0xFA}, {0x65, 0x44, 0x15, 0x65, 0x62, 0x62}, {0, 0}, 0x14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zero between the id and the firmware bytes is the hardware revision. Without it the
    // firmware version would land one byte too early.
    sink.load(0x400, {c.oui[0], c.oui[1], c.oui[2], c.id[0], c.id[1], c.id[2], c.id[3], c.id[4], c.id[5], 0, c.fw[0],
                      c.fw[1]});
    ASSERT_TRUE(retrieve());
    EXPECT_EQ(link.reported_link_cap.link_rate, c.want_rate);
  }
}

// The sink holds non-zero FEC and DSC bytes for both revisions. Zeros in the link at 0x13
// therefore mean that the revision kept them out, not that the receiver had nothing to offer.
TEST_F(DcDetectCaps, fec_and_dsc_caps_are_read_from_dpcd_1_4) {
  for (u8 rev : {u8(0x13), u8(0x14)}) {
    SCOPED_TRACE(int(rev));
    load_receiver(rev);
    sink.dpcd[0x090] = 0x01;
    sink.dpcd[0x060] = 0x01;
    sink.dpcd[0x06F] = 0x7F;
    sink.dpcd[0x0A0] = 0x03;
    sink.dpcd[0x0A2] = 0x09;
    // The filler 0xEE separates "cleared" from "left alone": below 1.4 the bytes must turn to
    // zero, not stay as they were.
    std::memset(link.dpcd_caps.dsc_basic_caps, 0xEE, 16);
    ASSERT_TRUE(retrieve());
    const bool read = rev >= 0x14;
    EXPECT_EQ(link.dpcd_caps.fec_cap, read ? 0x01 : 0);
    EXPECT_EQ(link.dpcd_caps.dsc_basic_caps[0], read ? 0x01 : 0);
    // The basic DSC block covers 0x060 to 0x06F, so index 15 checks that its last byte arrives
    // too.
    EXPECT_EQ(link.dpcd_caps.dsc_basic_caps[15], read ? 0x7F : 0);
    EXPECT_EQ(link.dpcd_caps.dsc_branch_decoder_caps[0], read ? 0x03 : 0);
    EXPECT_EQ(link.dpcd_caps.dsc_branch_decoder_caps[2], read ? 0x09 : 0);
  }
}

// A refused read must not leave the old 0x13 in place, since it could describe a receiver that was
// connected before. The failure is not fatal to the retrieval.
TEST_F(DcDetectCaps, unreadable_sink_ext_caps_read_zero) {
  sink.dpcd[0x317] = 0x10;
  link.dpcd_sink_ext_caps = 0x13;
  sink.refuse = [](u8 req, u32 a) { return req == sim::DpSink::kNativeRead && a == 0x317; };
  ASSERT_TRUE(retrieve());
  EXPECT_EQ(link.dpcd_sink_ext_caps, 0);
}

// The aware flag with either enable or allow_nt gives non-transparent mode, and aware alone gives
// transparent mode. Without aware, non-transparent mode needs enable off and both allow_nt and
// extended time-outs on. When the outcome is non-LTTPR the repeater field is not read at all.
TEST_F(DcDetectCaps, lttpr_mode_follows_the_display_core_flags) {
  struct Case {
    const char* name;
    bool enable, aware, allow_nt, ext_timeout;
    orv::lttpr_mode want_mode;
    bool reads_caps;
  };
  const Case cases[] = {
      {"enable and aware", true, true, false, false, orv::LTTPR_MODE_NON_TRANSPARENT, true},
      {"aware, NT allowed", false, true, true, false, orv::LTTPR_MODE_NON_TRANSPARENT, true},
      {"aware only", false, true, false, false, orv::LTTPR_MODE_TRANSPARENT, true},
      {"enable only", true, false, true, true, orv::LTTPR_MODE_NON_LTTPR, false},
      {"neither, NT and extended time-outs", false, false, true, true, orv::LTTPR_MODE_NON_TRANSPARENT, true},
      {"neither, NT without extended time-outs", false, false, true, false, orv::LTTPR_MODE_NON_LTTPR, false},
      {"neither, extended time-outs only", false, false, false, true, orv::LTTPR_MODE_NON_LTTPR, false},
  };
  // One repeater, LTTPR 1.4, four lanes.
  sink.load(0xF0000, {0x14, 0x1E, 0x80, 0x00, 0x04, 0x00});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dc->caps.vbios_lttpr_enable = c.enable;
    dc->caps.vbios_lttpr_aware = c.aware;
    dc->config.allow_lttpr_non_transparent_mode = c.allow_nt;
    dc->caps.extended_aux_timeout_support = c.ext_timeout;
    // Starting from transparent mode shows that the rows ending in non-LTTPR really overwrite the
    // old mode.
    link.lttpr_mode = orv::LTTPR_MODE_TRANSPARENT;
    sink.trace.clear();
    sink.dpcd[0xF0003] = 0;
    bool present = false;
    run([&] { present = orv::dp_retrieve_lttpr_cap(&link); });
    EXPECT_EQ(present, c.reads_caps);
    EXPECT_EQ(link.lttpr_mode, c.want_mode);
    EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0xF0000), c.reads_caps ? 1 : 0);
    // The value 0x55 is written to the repeater mode byte even when the chosen mode is
    // non-transparent. Rows that skip the repeaters must leave the byte at the zero set above.
    EXPECT_EQ(sink.dpcd[0xF0003], c.reads_caps ? 0x55 : 0x00);  // transparent until training
    if (c.reads_caps) {
      EXPECT_EQ(link.dpcd_caps.lttpr_caps.max_link_rate, 0x1E);
      EXPECT_EQ(link.dpcd_caps.lttpr_caps.max_lane_count, 0x04);
    }
  }
}

// A repeater counts as present when its count byte has exactly one bit set, it has one to four
// lanes, and its revision is at least 1.4. If any of these fails, the mode drops back to non-LTTPR
// although both flags asked for non-transparent.
TEST_F(DcDetectCaps, lttpr_presence_needs_a_valid_repeater_count_lanes_and_revision) {
  struct Case {
    const char* name;
    u8 rev, count, lanes;
    orv::u16 chip_caps;
    bool present;
    u8 want_count;
  };
  const Case cases[] = {
      {"one repeater", 0x14, 0x80, 4, 0, true, 0x80},
      {"eight repeaters", 0x14, 0x01, 1, 0, true, 0x01},
      {"two repeaters", 0x20, 0x40, 2, 0, true, 0x40},
      {"not one-hot", 0x14, 0x03, 4, 0, false, 0x03},
      {"no repeater", 0x14, 0x00, 4, 0, false, 0x00},
      {"no repeater forced to one", 0x14, 0x00, 4, 0x2, true, 0x80},
      {"not one-hot forced to one", 0x14, 0x03, 4, 0x2, true, 0x80},
      {"valid count not forced", 0x14, 0x40, 4, 0x2, true, 0x40},
      {"revision 1.3", 0x13, 0x80, 4, 0, false, 0x80},
      {"no lanes", 0x14, 0x80, 0, 0, false, 0x80},
      {"five lanes", 0x14, 0x80, 5, 0, false, 0x80},
  };
  dc->caps.vbios_lttpr_enable = true;
  dc->caps.vbios_lttpr_aware = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.load(0xF0000, {c.rev, 0x14, c.count, 0x00, c.lanes, 0x00});
    // With chip_caps at 0x2 an invalid count, such as 0x00 or 0x03, is replaced by 0x80, meaning
    // one repeater. A valid count like 0x40 stays as read.
    link.chip_caps = c.chip_caps;
    bool present = false;
    run([&] { present = orv::dp_retrieve_lttpr_cap(&link); });
    EXPECT_EQ(present, c.present);
    EXPECT_EQ(link.lttpr_mode, c.present ? orv::LTTPR_MODE_NON_TRANSPARENT : orv::LTTPR_MODE_NON_LTTPR);
    EXPECT_EQ(link.dpcd_caps.lttpr_caps.phy_repeater_cnt, c.want_count);
  }
}

// A failed read differs from an absent repeater: the function returns false in both cases, but
// here the mode chosen from the flags stays. With only the aware flag set, that is transparent
// mode.
TEST_F(DcDetectCaps, failed_lttpr_read_keeps_the_decided_mode) {
  dc->caps.vbios_lttpr_aware = true;
  sink.refuse = [](u8 req, u32 a) { return req == sim::DpSink::kNativeRead && a == 0xF0000; };
  bool present = true;
  const std::string log = on_board([&] { present = orv::dp_retrieve_lttpr_cap(&link); });
  EXPECT_FALSE(present);
  EXPECT_EQ(link.lttpr_mode, orv::LTTPR_MODE_TRANSPARENT);
  EXPECT_NE(log.find("dp_retrieve_lttpr_cap: Read LTTPR caps data failed.\n"), std::string::npos) << log;
}

// The count is coded by position: bit 7 means one repeater and bit 0 means eight, so 0x10, bit 4,
// gives 8 - 4 = 4. A byte with no bit or several bits set decodes to 0.
TEST_F(DcDetectCaps, repeater_count_decoding) {
  const struct {
    u8 byte;
    u32 count;
  } cases[] = {{0x80, 1}, {0x40, 2}, {0x20, 3}, {0x10, 4}, {0x08, 5}, {0x04, 6}, {0x02, 7},
               {0x01, 8}, {0x00, 0}, {0xC0, 0}, {0xFF, 0}, {0x81, 0}};
  for (const auto& c : cases) EXPECT_EQ(orv::dp_convert_to_count(c.byte), c.count) << int(c.byte);
}

// Revision 1.0 takes the type from the port byte. Later ones use the low three bits of 0x080, so
// 0x0B still means HDMI. Port bit 4, as in 0x15, marks further details. The clock byte counts
// steps of 2.5 MHz: 0x3C is 60, giving 150000 kHz. The low two bits of the next byte select 8, 10,
// 12 or 16 bpc.
TEST_F(DcDetectCaps, converter_type_and_caps_from_the_downstream_port) {
  struct Case {
    const char* name;
    u8 rev, port;
    std::vector<u8> detailed;  // DPCD 0x080 on
    orv::display_dongle_type want;
    bool branch;
    u32 clk_khz;
    u32 bpc;
    bool s3d, ycbcr422_pass, ycbcr420_conv;
  };
  const Case cases[] = {
      {"no downstream port", 0x12, 0x00, {0x03}, orv::DISPLAY_DONGLE_NONE, false, 0, 0, false, false, false},
      {"VGA from the port byte", 0x10, 0x03, {0x03}, orv::DISPLAY_DONGLE_DP_VGA_CONVERTER, true, 0, 0, false, false,
       false},
      {"DVI from the port byte", 0x10, 0x05, {}, orv::DISPLAY_DONGLE_DP_DVI_CONVERTER, true, 0, 0, false, false, false},
      {"other port type", 0x10, 0x07, {}, orv::DISPLAY_DONGLE_NONE, true, 0, 0, false, false, false},
      {"detailed DP", 0x12, 0x03, {0x00}, orv::DISPLAY_DONGLE_NONE, true, 0, 0, false, false, false},
      {"detailed VGA", 0x12, 0x05, {0x01}, orv::DISPLAY_DONGLE_DP_VGA_CONVERTER, true, 0, 0, false, false, false},
      {"detailed DVI", 0x12, 0x03, {0x02}, orv::DISPLAY_DONGLE_DP_DVI_CONVERTER, true, 0, 0, false, false, false},
      {"detailed 4 keeps the port type", 0x12, 0x03, {0x04}, orv::DISPLAY_DONGLE_DP_VGA_CONVERTER, true, 0, 0, false,
       false, false},
      {"HDMI without details", 0x12, 0x05, {0x03, 0x3C, 0x02, 0x1F}, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, 0, 0,
       false, false, false},
      {"HDMI with details", 0x12, 0x15, {0x03, 0x3C, 0x02, 0x13}, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, 150000,
       12, true, true, true},
      {"HDMI 16 bpc", 0x12, 0x15, {0x0B, 0x01, 0x03, 0x00}, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, 2500, 16,
       false, false, false},
      {"DP++ with details has no YCbCr flags", 0x12, 0x15, {0x05, 0x78, 0x01, 0x1F},
       orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, 300000, 10, true, false, false},
      {"HDMI with details but no clock", 0x12, 0x15, {0x03, 0x00, 0x00, 0x00}, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER,
       true, 0, 8, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> det(16, 0);
    // Bytes a row does not list stay zero, so details from the previous row cannot leak into this
    // one.
    std::copy(c.detailed.begin(), c.detailed.end(), det.begin());
    sink.load(0x080, det);
    sink.load(0x509, {0x21, 0x03, 0x04});
    // The converter code is called directly here, without a retrieval before it, so the test has
    // to supply the revision that it goes by.
    link.dpcd_caps.dpcd_rev = c.rev;
    link.dpcd_caps.branch_hw_revision = 0;
    // The odd clock of 99 must be gone afterwards, also for rows without a converter, where 0 is
    // expected.
    link.dpcd_caps.dongle_caps.dp_hdmi_max_pixel_clk_in_khz = 99;
    sink.trace.clear();
    run([&] { orv::dp_read_converter_caps(c.port, &link); });
    const orv::dpcd_caps& caps = link.dpcd_caps;
    EXPECT_EQ(caps.dongle_type, c.want);
    // The type is stored in the link's capabilities and in the DDC object, and the two have to
    // agree.
    EXPECT_EQ(ddc->dongle_type, c.want);
    EXPECT_EQ(caps.is_branch_dev, c.branch);
    EXPECT_EQ(caps.dongle_caps.dp_hdmi_max_pixel_clk_in_khz, c.clk_khz);
    EXPECT_EQ(caps.dongle_caps.dp_hdmi_max_bpc, c.bpc);
    // Extended capabilities count as valid only with a non-zero clock. The last row still decodes
    // 8 bpc from its details but is not marked valid.
    EXPECT_EQ(caps.dongle_caps.extended_caps_valid, c.clk_khz != 0);
    EXPECT_EQ(caps.dongle_caps.is_dp_hdmi_s3d_converter, c.s3d);
    EXPECT_EQ(caps.dongle_caps.is_dp_hdmi_ycbcr422_pass_through, c.ycbcr422_pass);
    EXPECT_EQ(caps.dongle_caps.is_dp_hdmi_ycbcr420_converter, c.ycbcr420_conv);
    EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x080), c.branch && c.rev > 0x10 ? 1 : 0);
    EXPECT_EQ(caps.branch_hw_revision, c.branch ? 0x21 : 0);
    if (c.branch) EXPECT_EQ(caps.branch_fw_revision[1], 0x04);
  }
}

// The table is read from DPCD 1.3 on, if the rate field is zero or optimising is enabled. An entry
// times 200 kHz, divided by 270 MHz, gives the rate code: 8100 is 1.62 GHz, or 0x06. Zero entries
// are skipped, while an unknown one such as 1234 is stored as 0x00. The reported rate becomes the
// higher of the field and the best table entry.
TEST_F(DcDetectCaps, edp_rate_table_raises_the_reported_rate) {
  struct Case {
    const char* name;
    u8 rev, max_rate;
    bool optimize;
    std::vector<orv::u16> entries;  // 200 kHz units
    std::vector<orv::u32> want_table;
    orv::u32 want_rate;
  };
  const Case cases[] = {
      {"rate zero reads the table", 0x13, 0x00, false, {8100, 0, 10800, 13500, 1234}, {0x06, 0x08, 0x0A, 0x00}, 0x0A},
      {"every known rate", 0x14, 0x00, false, {8100, 10800, 12150, 13500, 16200, 21600, 27000, 40500},
       {0x06, 0x08, 0x09, 0x0A, 0x0C, 0x10, 0x14, 0x1E}, 0x1E},
      {"optimise with a rate", 0x13, 0x06, true, {16200}, {0x0C}, 0x0C},
      {"a lower table rate keeps the field's", 0x13, 0x14, true, {8100}, {0x06}, 0x14},
      {"rate without optimise", 0x13, 0x06, false, {16200}, {}, 0x06},
      {"DPCD 1.2", 0x12, 0x00, true, {16200}, {}, 0x00},
  };
  use_connector(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_receiver(c.rev, c.max_rate);
    std::vector<u8> raw(16, 0);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      // Table entries are 16 bits wide with the low byte first, so 8100, which is 0x1FA4, is
      // stored as A4 1F.
      raw[2 * i] = u8(c.entries[i]);
      raw[2 * i + 1] = u8(c.entries[i] >> 8);
    }
    sink.load(0x010, raw);
    sink.dpcd[0x702] = 0x40;
    dc->debug.optimize_edp_link_rate = c.optimize;
    // The old count of 7 must be replaced even when the table is not read, or stale rates would
    // look usable.
    link.dpcd_caps.edp_supported_link_rates_count = 7;
    run([&] { orv::detect_edp_sink_caps(&link); });
    ASSERT_EQ(link.dpcd_caps.edp_supported_link_rates_count, c.want_table.size());
    for (size_t i = 0; i < c.want_table.size(); ++i) EXPECT_EQ(link.dpcd_caps.edp_supported_link_rates[i], c.want_table[i]);
    EXPECT_EQ(link.reported_link_cap.link_rate, c.want_rate);
    // The reported capability is also taken over as the verified one, including a rate raised by
    // the table.
    EXPECT_EQ(link.verified_link_cap.link_rate, c.want_rate);
    EXPECT_EQ(link.verified_link_cap.lane_count, link.reported_link_cap.lane_count);
    EXPECT_TRUE(link.dpcd_caps.dynamic_backlight_capable_edp);
  }
}

// Support needs revision 1.2 or later and bit 0 of byte 0x021. The value 0x02 sets only bit 1 and
// does not count. Training settings can override the receiver's answer.
TEST_F(DcDetectCaps, mst_support_needs_dpcd_1_2_and_the_mst_bit) {
  struct Case {
    const char* name;
    u8 rev, mstm;
    int override_mst;  // -1 none, 0 off, 1 on
    bool want;
  };
  const Case cases[] = {
      {"1.2 with MST", 0x12, 0x01, -1, true},  {"1.2 without MST", 0x12, 0x02, -1, false},
      {"1.1 with MST bit", 0x11, 0x01, -1, false}, {"1.4 with MST", 0x14, 0x03, -1, true},
      {"forced off", 0x12, 0x01, 0, false},    {"forced on", 0x12, 0x01, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.dpcd[0] = c.rev;
    sink.dpcd[0x021] = c.mstm;
    bool mst = c.override_mst == 1;
    // The setting is a pointer, so null means "no override" and is distinct from a pointer to
    // false. It points at a variable of this loop pass, which is why it is cleared again before
    // the pass ends.
    link.preferred_training_settings.mst_enable = c.override_mst >= 0 ? &mst : nullptr;
    bool got = !c.want;
    run([&] { got = orv::dp_is_mst_supported(&link); });
    EXPECT_EQ(got, c.want);
    link.preferred_training_settings.mst_enable = nullptr;
  }
}

// Lane count, rate and spread are each limited separately by the weakest partner. Spread stays on
// only if encoder and receiver both have it. Repeaters join the comparison in non-transparent
// mode; in transparent mode a repeater limited to 0x14 and two lanes changes nothing.
TEST_F(DcDetectCaps, max_link_cap_is_what_encoder_receiver_and_lttprs_share) {
  using orv::dc_link_settings;
  struct Case {
    const char* name;
    dc_link_settings enc, rx;
    orv::lttpr_mode mode;
    u8 lttpr_rate, lttpr_lanes;
    dc_link_settings want;
  };
  const auto S = [](orv::dc_lane_count l, orv::dc_link_rate r, orv::dc_link_spread s) {
    return dc_link_settings{l, r, s, false, 0};
  };
  const Case cases[] = {
      {"receiver lower", S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ),
       S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED), orv::LTTPR_MODE_NON_LTTPR, 0, 0,
       S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED)},
      {"encoder lower", S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_DISABLED),
       S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ), orv::LTTPR_MODE_NON_LTTPR,
       0, 0, S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_DISABLED)},
      {"non-transparent LTTPR lower", S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_DISABLED),
       S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_DISABLED), orv::LTTPR_MODE_NON_TRANSPARENT, 0x14,
       2, S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_DISABLED)},
      {"transparent LTTPR ignored", S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_DISABLED),
       S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_DISABLED), orv::LTTPR_MODE_TRANSPARENT, 0x14, 2,
       S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_DISABLED)},
      {"LTTPR higher", S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED),
       S(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_DISABLED), orv::LTTPR_MODE_NON_TRANSPARENT, 0x1E,
       4, S(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_enc.max = c.enc;
    link.reported_link_cap = c.rx;
    link.lttpr_mode = c.mode;
    link.dpcd_caps.lttpr_caps.max_link_rate = c.lttpr_rate;
    link.dpcd_caps.lttpr_caps.max_lane_count = c.lttpr_lanes;
    dc_link_settings got{};
    run([&] { got = orv::dp_get_max_link_cap(&link); });
    EXPECT_EQ(got.lane_count, c.want.lane_count);
    EXPECT_EQ(got.link_rate, c.want.link_rate);
    EXPECT_EQ(got.link_spread, c.want.link_spread);
  }
}

// A missing output slot and a missing encoder both return false, each with its own log message.
// With a slot but no encoder, the output is still filled with the lowest setting, so the caller
// does not see old contents.
TEST_F(DcDetectCaps, encoder_cap_without_slot_or_record) {
  // The output starts with high values in all its fields, so the fallback to one lane at the low
  // rate has to be written by the call.
  orv::dc_link_settings out{orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ, true, 3};
  bool ok = true;
  std::string log = on_board([&] { ok = orv::dc_link_dp_get_max_link_enc_cap(&link, nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("dc_link_dp_get_max_link_enc_cap: Could not return max link encoder caps"), std::string::npos)
      << log;
  link.link_enc = nullptr;
  log = on_board([&] { ok = orv::dc_link_dp_get_max_link_enc_cap(&link, &out); });
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("dc_link_dp_get_max_link_enc_cap: Max link encoder caps unknown"), std::string::npos) << log;
  EXPECT_EQ(out.lane_count, orv::LANE_COUNT_ONE);
  EXPECT_EQ(out.link_rate, orv::LINK_RATE_LOW);
  EXPECT_EQ(out.link_spread, orv::LINK_SPREAD_DISABLED);
  EXPECT_FALSE(out.use_link_rate_set);
  // The encoder is put back so that the last call can show the normal path, which returns its four
  // lanes at HIGH2.
  link.link_enc = &enc;
  run([&] { ok = orv::dc_link_dp_get_max_link_enc_cap(&link, &out); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(out.lane_count, orv::LANE_COUNT_FOUR);
  EXPECT_EQ(out.link_rate, orv::LINK_RATE_HIGH2);
}

// The three converter types count as active, while the dongle types do not, whatever signal they
// carry.
TEST_F(DcDetectCaps, active_dongles_and_branches) {
  const struct {
    orv::display_dongle_type type;
    bool active;
  } cases[] = {{orv::DISPLAY_DONGLE_NONE, false},
               {orv::DISPLAY_DONGLE_DP_VGA_CONVERTER, true},
               {orv::DISPLAY_DONGLE_DP_DVI_CONVERTER, true},
               {orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, true},
               {orv::DISPLAY_DONGLE_DP_DVI_DONGLE, false},
               {orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, false},
               {orv::DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE, false}};
  for (const auto& c : cases) {
    link.dpcd_caps.dongle_type = c.type;
    EXPECT_EQ(orv::dp_is_active_dongle(&link), c.active) << c.type;
  }
  // The dongle type is still the mismatched HDMI one from the last row, so the branch answer comes
  // from the flag and not from the type.
  link.dpcd_caps.is_branch_dev = true;
  EXPECT_TRUE(orv::dp_is_branch_device(&link));
}

// A name needs an exact match, but the 8b/10b check is a plain range from 6 to 30. Codes 7 and 29
// therefore have no name and still count as 8b/10b rates, while 31 does not.
TEST_F(DcDetectCaps, link_rate_names) {
  const struct {
    u32 code;
    const char* name;
  } cases[] = {{0, "Unknown"}, {5, "Unknown"}, {6, "RBR"},      {7, "Unknown"},  {8, "R2"},
               {9, "R3"},      {10, "HBR"},   {12, "RBR2"},    {16, "R6"},      {20, "HBR2"},
               {29, "Unknown"}, {30, "HBR3"}, {31, "Unknown"}, {0xFFFFFFFF, "Unknown"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(orv::dc_link_rate_name(c.code), c.name) << c.code;
    EXPECT_EQ(orv::dp_is_8b_10b_link_rate(c.code), c.code >= 6 && c.code <= 30) << c.code;
  }
}

// After a normal retrieval the sink's content changes and the capability is read again. Revision,
// rate, lanes, panel mode and converter type must all follow the new bytes.
TEST_F(DcDetectCaps, overwrite_of_the_extended_cap_refreshes_the_reported_cap) {
  ASSERT_TRUE(retrieve());
  load_receiver(0x14, 0x1E, 0x82, 0x03);
  // The new receiver is revision 1.4, so this detailed byte decides the converter type, not the
  // port byte.
  sink.dpcd[0x080] = 0x01;  // detailed caps: a VGA converter
  sink.dpcd[0x00D] = 0x01;
  bool ok = false;
  run([&] { ok = orv::dc_link_overwrite_extended_receiver_cap(&link); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(link.dpcd_caps.dpcd_rev, 0x14);
  EXPECT_EQ(link.reported_link_cap.link_rate, orv::LINK_RATE_HIGH3);
  EXPECT_EQ(link.reported_link_cap.lane_count, orv::LANE_COUNT_TWO);
  EXPECT_EQ(link.dpcd_caps.max_ln_count, 0x82);
  EXPECT_TRUE(link.dpcd_caps.panel_mode_edp);
  EXPECT_EQ(link.dpcd_caps.dongle_type, orv::DISPLAY_DONGLE_DP_VGA_CONVERTER);

  // With a lane count of zero the call fails, and the two lanes reported by the previous call
  // stay.
  sink.dpcd[2] = 0x00;
  run([&] { ok = orv::dc_link_overwrite_extended_receiver_cap(&link); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(link.reported_link_cap.lane_count, orv::LANE_COUNT_TWO);  // left as it was

  // The lane count is made valid again, so the next failure can only come from the refused read.
  // As in a full retrieval, three attempts are made at 0x000.
  sink.dpcd[2] = 0x84;
  sink.refuse = [](u8 req, u32 a) { return req == sim::DpSink::kNativeRead && a == 0; };
  sink.trace.clear();
  run([&] { ok = orv::dc_link_overwrite_extended_receiver_cap(&link); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(native_requests(sim::DpSink::kNativeRead, 0x000), 3);
}

}  // namespace
}  // namespace dcdetect
