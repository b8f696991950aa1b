// DPCD helpers: the decoding tables (capabilities, link status, downstream
// ports, descriptors and quirks, sink count, repeaters, PHY test patterns,
// DSC capabilities) and the helpers that read and write through the channel.
#include "dp_fixture.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_dp_dual_mode_helper.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_edid.h"

namespace {

using namespace orv;
using dptest::Bytes;
using dptest::count_of;
using dptest::DpTest;
using dptest::Fault;
using Sink = sim::DpSink;

// --- Capability block ------------------------------------------------------------

TEST_F(DpTest, capability_block_with_and_without_an_extended_block) {
  struct Case {
    const char* what;
    Bytes base;
    Bytes ext;
    Bytes expect6;
    // Whether the "rev less than base" line and the "Base DPCD" dump are expected. A bool is
    // compared with a count below, so true means exactly one occurrence and false means none.
    bool rev_line, base_line;
  };
  // Bit 7 of byte 14 announces the extended block. The first case clears it but still loads a
  // differing extended block, so a helper that ignored the bit would return 0x14, 0x1e instead of
  // the base values and fail.
  const Bytes base = {0x12, 0x14, 0xc4, 0x01, 0x00, 0x15, 0x01, 0x81, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x80};
  Bytes no_ext = base;
  no_ext[14] = 0x00;
  const Case cases[] = {
      {"no extended block", no_ext, {0x14, 0x1e, 0xc4, 0x01, 0x00, 0x15}, {0x12, 0x14, 0xc4, 0x01, 0x00, 0x15}, false, false},
      {"lower extended revision", base, {0x11, 0x1e, 0xc4, 0x01, 0x00, 0x15}, {0x12, 0x14, 0xc4, 0x01, 0x00, 0x15}, true, false},
      {"identical", base, {0x12, 0x14, 0xc4, 0x01, 0x00, 0x15}, {0x12, 0x14, 0xc4, 0x01, 0x00, 0x15}, false, false},
      {"replaced", base, {0x14, 0x1e, 0xc4, 0x01, 0x00, 0x15}, {0x14, 0x1e, 0xc4, 0x01, 0x00, 0x15}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.load(0, c.base);
    sink.load(DP_DP13_DPCD_REV, c.ext);
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {};
    // Starts at a value the helper must overwrite, so a lambda that never ran could not pass as
    // success.
    int ret = 1;
    const std::string log = on_board([&] { ret = drm_dp_read_dpcd_caps(&aux, dpcd); });
    ASSERT_EQ(ret, 0);
    // The extended block can replace just the first six bytes. In the "replaced" case 0x12, 0x14
    // become 0x14, 0x1e, while bytes 6 to 14 must still be those of the base block, including the
    // 0x80 flag.
    EXPECT_EQ(Bytes(dpcd, dpcd + 6), c.expect6);
    EXPECT_EQ(Bytes(dpcd + 6, dpcd + 15), Bytes(c.base.begin() + 6, c.base.end()));
    EXPECT_EQ(count_of(log, "DPDDC-A: Extended DPCD rev less than base DPCD rev (18 > 17)\n"), c.rev_line);
    EXPECT_EQ(count_of(log, "DPDDC-A: Base DPCD: 12 14 c4"), c.base_line);
    // The final dump appears once in every case. The device prefix in the search string keeps it
    // from also matching the "Base DPCD: " line.
    EXPECT_EQ(count_of(log, "DPDDC-A: DPCD: "), 1) << log;
  }
}

TEST_F(DpTest, capability_block_errors) {
  u8 dpcd[DP_RECEIVER_CAP_SIZE];
  int ret = 0;
  on_board([&] { ret = drm_dp_read_dpcd_caps(&aux, dpcd); });  // revision 0
  EXPECT_EQ(ret, -EIO);
  // A valid revision is needed from here on. With revision 0 the helper already returns -EIO,
  // which would hide whether the NACKs were what made it fail.
  sink.dpcd[0] = 0x12;
  sink.add(Fault::kNativeNack, 64);
  on_board([&] { ret = drm_dp_read_dpcd_caps(&aux, dpcd); });
  EXPECT_EQ(ret, -EIO);
  // The script is consumed in order, so NACKs left over from the previous call must be dropped or
  // they would be met before the timeouts and give -EIO again.
  sink.script.clear();
  sink.add(Fault::kTimeout, 64);
  on_board([&] { ret = drm_dp_read_dpcd_caps(&aux, dpcd); });
  EXPECT_EQ(ret, -ETIMEDOUT);
}

// --- Link status -------------------------------------------------------------------

TEST(DpLinkStatus, training_done_tests_per_lane_count) {
  struct Case {
    Bytes status;
    int lanes;
    bool cr, eq;
  };
  // Each lane has a nibble, with lane 0 in the low half of byte 0: bit 0 is clock recovery, bit 1
  // equalisation and bit 2 symbol lock. Bit 0 of byte 2 is the alignment between lanes. So 0x71
  // means lane 0 has clock recovery alone and lane 1 has everything: clock recovery is done,
  // equalisation is not. In 0x06 the clock recovery bit is missing, and the other two bits cannot
  // make up for it.
  const Case cases[] = {
      {{0x77, 0x77, 0x01, 0, 0, 0}, 4, true, true},
      {{0x77, 0x77, 0x00, 0, 0, 0}, 4, true, false},  // not aligned
      {{0x77, 0x37, 0x01, 0, 0, 0}, 4, true, false},  // lane 3 not locked
      {{0x77, 0x37, 0x01, 0, 0, 0}, 2, true, true},   // lanes 2 and 3 unused
      {{0x71, 0x00, 0x01, 0, 0, 0}, 2, true, false},
      {{0x17, 0x00, 0x01, 0, 0, 0}, 2, true, false},
      {{0x07, 0x00, 0x01, 0, 0, 0}, 2, false, false},
      {{0x06, 0x00, 0x01, 0, 0, 0}, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drm_dp_clock_recovery_done(c.status.data(), c.lanes), c.cr) << int(c.status[0]) << " " << c.lanes;
    EXPECT_EQ(drm_dp_channel_eq_done(c.status.data(), c.lanes), c.eq) << int(c.status[0]) << " " << c.lanes;
  }
}

TEST(DpLinkStatus, adjust_requests_per_lane) {
  // Lane n's nibble: lane 0 0x6 (swing 2, pre-emphasis 1), lane 1 0xd
  // (swing 1, pre-emphasis 3), lane 2 0x3, lane 3 0x8.
  u8 status[11] = {0, 0, 0, 0, 0xd6, 0x83, 0, 0, 0, 0, 0xe4};
  // Swing is the low two bits of the nibble and pre-emphasis the high two, returned already
  // shifted to bit 3: 0xd is binary 1101, giving swing 1 and pre-emphasis 3 * 8. Post-cursor
  // requests sit in byte 10, two bits per lane, so 0xe4 (11 10 01 00) reads 0, 1, 2, 3 from lane 0
  // up. That byte lies past the usual six status bytes, hence the longer array.
  const int swing[4] = {2, 1, 3, 0}, pre[4] = {1 * 8, 3 * 8, 0, 2 * 8}, post[4] = {0, 1, 2, 3};
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(drm_dp_adjust_request_voltage(status, lane), swing[lane]) << lane;
    EXPECT_EQ(drm_dp_adjust_request_pre_emphasis(status, lane), pre[lane]) << lane;
    EXPECT_EQ(drm_dp_adjust_request_post_cursor(status, static_cast<unsigned>(lane)), post[lane]) << lane;
  }
}

TEST(DpLinkStatus, link_rate_codes) {
  // The code counts steps of 27000, so 162000 / 27000 = 6 and 810000 / 27000 = 30 = 0x1e.
  EXPECT_EQ(drm_dp_link_rate_to_code(162000), 0x06);
  EXPECT_EQ(drm_dp_link_rate_to_code(270000), 0x0a);
  EXPECT_EQ(drm_dp_link_rate_to_code(540000), 0x14);
  EXPECT_EQ(drm_dp_link_rate_to_code(810000), 0x1e);
  EXPECT_EQ(drm_dp_link_rate_code_to_khz(0x1e), 810000);
  EXPECT_EQ(drm_dp_link_rate_code_to_khz(0xff), 255 * 27000);  // the code is unsigned
}

TEST_F(DpTest, repeater_link_status_gets_the_sinks_layout) {
  // Repeaters are numbered from 1, so number 3 lies two strides past the base. Its block is five
  // bytes long because it has no sink status byte.
  sink.load(DP_LTTPR_PHY_STATUS_BASE + 2 * DP_LTTPR_STRIDE, {0x77, 0x77, 0x01, 0x56, 0x9a});
  // The sink's own registers hold different values, so a read from the wrong place shows up in the
  // comparison.
  sink.load(DP_LANE0_1_STATUS, {0x11, 0x11, 0x00, 0x40, 0x12, 0x34});
  u8 st[DP_LINK_STATUS_SIZE] = {};
  int ret = 1;
  on_board([&] { ret = drm_dp_read_phy_link_status(&aux, 3, st); });
  EXPECT_EQ(ret, 0);
  // A zero is put in at index 3 and the two adjust request bytes move up to 4 and 5. Without that
  // shift the adjust request helpers, which index the sink's layout, would read the wrong lanes.
  EXPECT_EQ(Bytes(st, st + 6), (Bytes{0x77, 0x77, 0x01, 0x00, 0x56, 0x9a}));
  // PHY number 0 is the sink itself: all six bytes come back as loaded, 0x40 at index 3 included.
  on_board([&] { ret = drm_dp_read_phy_link_status(&aux, 0, st); });
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(Bytes(st, st + 6), (Bytes{0x11, 0x11, 0x00, 0x40, 0x12, 0x34}));
  // The return conventions differ: this helper gives the number of bytes read, while the per-PHY
  // one gives 0 on success.
  on_board([&] { ret = drm_dp_read_link_status(&aux, st); });
  EXPECT_EQ(ret, 6);
}

// --- Training delays ---------------------------------------------------------------

TEST_F(DpTest, training_delays_follow_the_read_interval) {
  struct Case {
    u8 rev, interval;
    bool cr;
    uint64_t min_us, max_us;
    bool line;
  };
  // A non-zero interval means that many steps of 4 ms, so 2 gives 8000 us; zero means 100 us for
  // clock recovery and 400 us for equalisation. From revision 1.4 clock recovery ignores the
  // interval, so 3 still gives 100 us, but equalisation uses it. Bit 7 is not part of the interval
  // and is masked off. A value above 4 is logged yet still applied: 7 gives 28000 us. The upper
  // bound is twice the lower.
  const Case cases[] = {
      {0x12, 0, true, 100, 200, false},     {0x12, 2, true, 8000, 16000, false},
      {0x14, 3, true, 100, 200, false},     {0x12, 7, true, 28000, 56000, true},
      {0x12, 0, false, 400, 800, false},    {0x14, 3, false, 12000, 24000, false},
      {0x14, 7 | 0x80, false, 28000, 56000, true},
  };
  for (const Case& c : cases) {
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {};
    dpcd[0] = c.rev;
    dpcd[DP_TRAINING_AUX_RD_INTERVAL] = c.interval;
    // The delay is measured on the simulated machine's clock, in nanoseconds, and divided down to
    // microseconds.
    const uint64_t start = machine.now_ns();
    const std::string log = on_board([&] {
      if (c.cr)
        drm_dp_link_train_cr_delay(&aux, dpcd);
      else
        drm_dp_link_train_channel_eq_delay(&aux, dpcd);
    });
    const uint64_t took = (machine.now_ns() - start) / 1000;
    SCOPED_TRACE(std::to_string(c.rev) + " " + std::to_string(c.interval) + (c.cr ? " cr" : " eq"));
    EXPECT_GE(took, c.min_us);
    EXPECT_LE(took, c.max_us + 10000);  // a sleep ends on a tick boundary
    EXPECT_EQ(count_of(log, "DPDDC-A: AUX interval 7, out of range (max 4)\n"), c.line) << log;
  }
  // A repeater keeps its read interval in the first byte of its capabilities: 2 steps of 4 ms are
  // the 8000 us checked below. The clock recovery delay for repeaters takes no capabilities and is
  // a fixed wait of at least 100 us.
  const u8 caps[3] = {0x02, 0, 0};
  uint64_t start = machine.now_ns();
  on_board([&] { drm_dp_lttpr_link_train_channel_eq_delay(&aux, caps); });
  EXPECT_GE((machine.now_ns() - start) / 1000, 8000u);
  start = machine.now_ns();
  on_board([&] { drm_dp_lttpr_link_train_cr_delay(); });
  EXPECT_GE((machine.now_ns() - start) / 1000, 100u);
}

// --- Downstream ports --------------------------------------------------------------

TEST_F(DpTest, downstream_port_reads) {
  struct Case {
    const char* what;
    u8 rev, present, count;
    size_t read;  // bytes read at 0x80, 0 for none
  };
  // A plain port has one byte of capabilities and a detailed one (bit 4 of the present register)
  // has four. Two detailed ports therefore need 2 * 4 = 8 bytes, and six would need 24, which is
  // cut to the 16 the buffer holds.
  const Case cases[] = {
      {"no branch", 0x12, 0x00, 2, 0},
      {"revision 1.0", 0x10, 0x01, 2, 0},
      {"no ports", 0x12, 0x01, 0, 0},
      {"two plain ports", 0x12, 0x01, 2, 2},
      {"two detailed ports", 0x12, 0x11, 2, 8},
      {"six detailed ports", 0x12, 0x11, 6, 16},
  };
  Bytes ports(16);
  for (size_t i = 0; i < 16; ++i) ports[i] = static_cast<u8>(0xa0 + i);
  sink.load(DP_DOWNSTREAM_PORT_0, ports);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.trace.clear();
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {c.rev};
    dpcd[DP_DOWNSTREAMPORT_PRESENT] = c.present;
    // Bit 7 shares the register with the port count. It is set here so that a helper failing to
    // mask it would compute a length from 0x82 instead of 2.
    dpcd[DP_DOWN_STREAM_PORT_COUNT] = static_cast<u8>(0x80 | c.count);
    u8 out[16];
    // The non-zero filler shows that the helper clears all 16 bytes itself, even on the paths that
    // return 0 without reading anything.
    memset(out, 0xee, sizeof(out));
    int ret = 1;
    on_board([&] { ret = drm_dp_read_downstream_info(&aux, dpcd, out); });
    EXPECT_EQ(ret, 0);
    Bytes expect(16, 0);
    for (size_t i = 0; i < c.read; ++i) expect[i] = ports[i];
    EXPECT_EQ(Bytes(out, out + 16), expect);
    EXPECT_EQ(sink.trace.empty(), c.read == 0);
    // The last request is the one of interest, since a read is preceded by a wake-up read that is
    // also in the trace.
    if (c.read) EXPECT_EQ(sink.trace.back().size, c.read);
  }
}

// MST capability: DPCD revision 1.2 or later and bit 0 of MSTM_CAP; the
// register is not read below 1.2, and a failed read is no capability.
TEST_F(DpTest, mst_capability_needs_revision_1_2_and_the_capability_bit) {
  struct Case {
    const char* what;
    u8 rev, mstm_cap;
    bool fail_read;
    bool cap;
    bool reads;  // MSTM_CAP itself read
  } cases[] = {
      {"1.2 with the bit", 0x12, 0x01, false, true, true},
      {"1.4 with the bit and others", 0x14, 0x03, false, true, true},
      {"1.2 without the bit", 0x12, 0x02, false, false, true},
      {"1.1 with the bit", 0x11, 0x01, false, false, false},
      {"read fails", 0x12, 0x01, true, false, false},  // the wake-up read fails first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.dpcd[DP_MSTM_CAP] = c.mstm_cap;
    sink.script.clear();
    // Enough timeouts to outlast the retries, so that the helper gives up rather than recovers.
    if (c.fail_read) sink.add(Fault::kTimeout, 1000);
    sink.trace.clear();
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {c.rev};
    // Starts as the opposite of the expected answer, so a result that was never assigned fails the
    // check.
    bool cap = !c.cap;
    on_board([&] { cap = drm_dp_read_mst_cap(&aux, dpcd); });
    EXPECT_EQ(cap, c.cap);
    bool read_it = false;
    // The trace is searched by address because wake-up reads appear in it too, and a plain "trace
    // is not empty" test would count those.
    for (const auto& t : sink.trace) read_it |= t.address == DP_MSTM_CAP;
    EXPECT_EQ(read_it, c.reads);
  }
  sink.script.clear();
}

// The downstream debug dump prints to a debug file, which shows nothing
// here: what it does is read the branch's identity and revisions (six bytes
// at 0x503, one at 0x509, two at 0x50A), and nothing without a branch.
TEST_F(DpTest, downstream_debug_reads_the_branch_identity_only_for_a_branch) {
  struct Case {
    const char* what;
    u8 present;
    std::vector<std::pair<u32, size_t>> reads;
  } cases[] = {
      {"no branch", 0x00, {}},
      {"branch", 0x01, {{0x503, 6}, {0x509, 1}, {0x50a, 2}}},
      {"branch with detailed caps", 0x11, {{0x503, 6}, {0x509, 1}, {0x50a, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.trace.clear();
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {0x12};
    dpcd[DP_DOWNSTREAMPORT_PRESENT] = c.present;
    const u8 port_cap[4] = {DP_DS_PORT_TYPE_HDMI, 0x3c, 0x02, 0};
    on_board([&] { drm_dp_downstream_debug(nullptr, dpcd, port_cap, nullptr, &aux); });
    std::vector<std::pair<u32, size_t>> reads;
    for (const auto& t : sink.trace)
      if (t.address >= 0x500) reads.push_back({t.address, t.size});
    EXPECT_EQ(reads, c.reads);
  }
}

// The names of the dual-mode adaptor kinds; an unknown kind warns.
TEST_F(DpTest, dual_mode_adaptor_kind_names) {
  const std::pair<drm_dp_dual_mode_type, const char*> names[] = {
      {DRM_DP_DUAL_MODE_NONE, "none"},
      {DRM_DP_DUAL_MODE_UNKNOWN, "unknown"},
      {DRM_DP_DUAL_MODE_TYPE1_DVI, "type 1 DVI"},
      {DRM_DP_DUAL_MODE_TYPE1_HDMI, "type 1 HDMI"},
      {DRM_DP_DUAL_MODE_TYPE2_DVI, "type 2 DVI"},
      {DRM_DP_DUAL_MODE_TYPE2_HDMI, "type 2 HDMI"},
      {DRM_DP_DUAL_MODE_LSPCON, "lspcon"},
  };
  std::string log = on_board([&] {
    for (const auto& n : names) EXPECT_STREQ(drm_dp_get_dual_mode_type_name(n.first), n.second);
  });
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  // 7 is the first value past the last kind. The returned text is the same as for the real
  // "unknown" kind, so the warning is what tells the two apart.
  log = on_board([&] { EXPECT_STREQ(drm_dp_get_dual_mode_type_name(static_cast<drm_dp_dual_mode_type>(7)), "unknown"); });
  EXPECT_NE(log.find("WARNING: at drivers/gpu/drm/drm_dp_dual_mode_helper"), std::string::npos) << log;
}

// Builds a 128-byte EDID 1.x block with just the version, revision and video input bytes set. The
// header and checksum stay zero, so it suits helpers that look straight at those fields and not
// code that validates the block first.
Bytes edid_with_input(u8 revision, u8 input) {
  Bytes e(128, 0);
  e[18] = 1;
  e[19] = revision;
  e[20] = input;
  return e;
}

TEST(DpDownstream, clocks_depth_and_types_per_port) {
  // Bit 7 of the input byte marks a digital input and the low four bits name the interface: 5 is
  // DisplayPort and 2 is HDMI-a.
  const Bytes dp_edid = edid_with_input(4, 0xa5);    // EDID 1.4, digital, DisplayPort
  const Bytes hdmi_edid = edid_with_input(4, 0xa2);  // EDID 1.4, digital, HDMI-a
  const auto* dp = reinterpret_cast<const edid*>(dp_edid.data());
  const auto* hdmi = reinterpret_cast<const edid*>(hdmi_edid.data());
  struct Case {
    const char* what;
    u8 rev, present;
    Bytes cap;
    const edid* e;
    int max_tmds, min_tmds, bpc, dotclock, subconnector;
    bool tmds;
  };
  // Byte 0 of the capabilities holds the port type in its low three bits. With detailed caps, byte
  // 1 is the clock limit, in steps of 2500 kHz for TMDS ports (DVI: 132 * 2500 = 330000) and 8000
  // kHz for VGA (30 * 8000 = 240000), and byte 2 selects 8, 10, 12 or 16 bits. Plain ports fall
  // back to fixed limits. At revision 1.0 the type comes from bits 2:1 of the present register
  // instead, so "1.0 DisplayPort" ignores the HDMI type in its capabilities. For DP++ the EDID
  // decides whether the port counts as TMDS.
  const Case cases[] = {
      {"no branch", 0x12, 0x00, {3, 0, 0, 0}, nullptr, 0, 0, 0, 0, DRM_MODE_SUBCONNECTOR_Native, true},
      {"1.0 TMDS", 0x10, 0x05, {0, 0, 0, 0}, nullptr, 165000, 25000, 8, 0, DRM_MODE_SUBCONNECTOR_DVID, true},
      {"1.0 DisplayPort", 0x10, 0x01, {3, 0, 0, 0}, nullptr, 0, 0, 0, 0, DRM_MODE_SUBCONNECTOR_DisplayPort, false},
      {"1.0 analog", 0x10, 0x03, {0, 0, 0, 0}, nullptr, 0, 0, 8, 0, DRM_MODE_SUBCONNECTOR_VGA, false},
      {"DisplayPort port", 0x12, 0x11, {0, 0, 0, 0}, nullptr, 0, 0, 0, 0, DRM_MODE_SUBCONNECTOR_DisplayPort, false},
      {"VGA detailed", 0x12, 0x11, {1, 30, 1, 0}, nullptr, 0, 0, 10, 240000, DRM_MODE_SUBCONNECTOR_VGA, false},
      {"VGA plain", 0x12, 0x01, {1, 30, 1, 0}, nullptr, 0, 0, 8, 0, DRM_MODE_SUBCONNECTOR_VGA, false},
      {"DVI plain", 0x12, 0x01, {2, 0, 0, 0}, nullptr, 165000, 25000, 8, 0, DRM_MODE_SUBCONNECTOR_DVID, true},
      {"DVI detailed", 0x12, 0x11, {2, 132, 2, 0}, nullptr, 330000, 25000, 12, 0, DRM_MODE_SUBCONNECTOR_DVID, true},
      {"HDMI plain", 0x12, 0x01, {3, 0, 0, 0}, nullptr, 300000, 25000, 8, 0, DRM_MODE_SUBCONNECTOR_HDMIA, true},
      {"HDMI detailed", 0x12, 0x11, {3, 240, 3, 0}, nullptr, 600000, 25000, 16, 0, DRM_MODE_SUBCONNECTOR_HDMIA, true},
      {"without EDID", 0x12, 0x11, {4, 0, 0, 0}, nullptr, 0, 0, 8, 0, DRM_MODE_SUBCONNECTOR_Unknown, false},
      {"DP++ with HDMI", 0x12, 0x11, {5, 120, 1, 0}, hdmi, 300000, 25000, 10, 0, DRM_MODE_SUBCONNECTOR_DisplayPort, true},
      {"DP++ with DP", 0x12, 0x11, {5, 120, 1, 0}, dp, 0, 0, 0, 0, DRM_MODE_SUBCONNECTOR_DisplayPort, false},
      {"wireless", 0x12, 0x11, {6, 0, 0, 0}, nullptr, 0, 0, 8, 0, DRM_MODE_SUBCONNECTOR_Wireless, false},
      {"type 7", 0x12, 0x11, {7, 0, 0, 0}, nullptr, 0, 0, 8, 0, DRM_MODE_SUBCONNECTOR_Unknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {c.rev};
    dpcd[DP_DOWNSTREAMPORT_PRESENT] = c.present;
    // Clocks are in kHz and 0 means no known limit or not applicable. The dot clock and
    // subconnector helpers take no EDID, which is why DP++ reports DisplayPort even with an HDMI
    // display attached.
    EXPECT_EQ(drm_dp_downstream_max_tmds_clock(dpcd, c.cap.data(), c.e), c.max_tmds);
    EXPECT_EQ(drm_dp_downstream_min_tmds_clock(dpcd, c.cap.data(), c.e), c.min_tmds);
    EXPECT_EQ(drm_dp_downstream_max_bpc(dpcd, c.cap.data(), c.e), c.bpc);
    EXPECT_EQ(drm_dp_downstream_max_dotclock(dpcd, c.cap.data()), c.dotclock);
    EXPECT_EQ(drm_dp_subconnector_type(dpcd, c.cap.data()), c.subconnector);
    EXPECT_EQ(drm_dp_downstream_is_tmds(dpcd, c.cap.data(), c.e), c.tmds);
  }
  // An EDID before 1.4 never says DisplayPort.
  const Bytes old = edid_with_input(3, 0xa5);
  u8 dpcd[DP_RECEIVER_CAP_SIZE] = {0x12};
  dpcd[DP_DOWNSTREAMPORT_PRESENT] = 0x01;
  const u8 dual[4] = {5, 0, 0, 0};
  // The same input byte in a revision 3 EDID is not taken as DisplayPort, so the port counts as
  // TMDS and gets the 300000 limit of a plain port.
  EXPECT_EQ(drm_dp_downstream_max_tmds_clock(dpcd, dual, reinterpret_cast<const edid*>(old.data())), 300000);
  EXPECT_TRUE(drm_dp_downstream_is_type(dpcd, dual, DP_DS_PORT_TYPE_DP_DUALMODE));
  // Revision 1.0 has no per-port type, so the type test must fail although the capability byte
  // still says 5.
  dpcd[0] = 0x10;
  EXPECT_FALSE(drm_dp_downstream_is_type(dpcd, dual, DP_DS_PORT_TYPE_DP_DUALMODE));
}

TEST_F(DpTest, a_port_without_edid_announces_one_cea_mode) {
  struct Case {
    u8 rev, port_cap0;
    const char* name;  // none: no mode
  };
  // The low three bits must be 4, a port without EDID, and the high nibble picks the mode: 0x14 is
  // choice 1, 1440x480i. Choices 0 and 6 name no mode and give null.
  const Case cases[] = {
      {0x12, 0x14, "1440x480i"},  {0x12, 0x24, "1440x576i"},   {0x12, 0x34, "1920x1080i"},
      {0x12, 0x44, "1920x1080i"}, {0x12, 0x54, "1280x720"},   {0x12, 0x74, "1280x720"},
      {0x12, 0x64, nullptr},      {0x12, 0x04, nullptr},      {0x12, 0x13, nullptr},  // an HDMI port
      {0x10, 0x14, nullptr},                                                          // DPCD 1.0
  };
  // Indexed by case number and read just for cases that name a mode, so those six must stay ahead
  // of the null ones.
  const int refresh[] = {60, 50, 60, 50, 60, 50};
  machine.run_program([&] {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(i);
      const u8 dpcd[DP_RECEIVER_CAP_SIZE] = {c.rev, 0, 0, 0, 0, 0x11};
      const u8 cap[4] = {c.port_cap0, 0, 0, 0};
      drm_display_mode* m = drm_dp_downstream_mode(&drm, dpcd, cap);
      if (!c.name) {
        EXPECT_EQ(m, nullptr);
        // Skips the checks and the destroy call below, which need a real mode.
        continue;
      }
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ(m->name, c.name);
      EXPECT_EQ(drm_mode_vrefresh(m), refresh[i]);
      // The mode is allocated by the helper and belongs to the caller, so each one must be
      // destroyed here.
      drm_mode_destroy(&drm, m);
    }
  });
}

TEST(DpDownstream, colour_conversions_need_revision_1_3_and_detailed_hdmi_caps) {
  struct Case {
    u8 rev, present;
    Bytes cap;
    bool pass420, conv444, rgb;
  };
  // In byte 3 of an HDMI port's capabilities, 0x04 is 4:2:0 passthrough, 0x10 is 4:4:4 to 4:2:0
  // conversion and 0x20 is the RGB conversion asked for below. The last two cases set all three
  // bits and must still get false throughout, since the port lacks detailed caps or is not HDMI.
  const Case cases[] = {
      {0x13, 0x11, {0, 0, 0, 0}, true, false, false},        // DisplayPort passes 4:2:0 through
      {0x12, 0x11, {0, 0, 0, 0}, false, false, false},       // before 1.3
      {0x13, 0x10, {0, 0, 0, 0}, false, false, false},       // no branch
      {0x13, 0x11, {3, 0, 0, 0x04}, true, false, false},
      {0x13, 0x11, {3, 0, 0, 0x10 | 0x20}, false, true, true},
      {0x13, 0x01, {3, 0, 0, 0x14 | 0x20}, false, false, false},  // no detailed caps
      {0x14, 0x11, {2, 0, 0, 0x14 | 0x20}, false, false, false},  // DVI
  };
  for (const Case& c : cases) {
    u8 dpcd[DP_RECEIVER_CAP_SIZE] = {c.rev};
    dpcd[DP_DOWNSTREAMPORT_PRESENT] = c.present;
    // Packs the case into one decimal number: revision 0x13, present 0x11 and type 3 give 19 *
    // 1000 + 17 * 10 + 3 = 19173.
    SCOPED_TRACE(int(c.rev) * 1000 + c.present * 10 + c.cap[0]);
    EXPECT_EQ(drm_dp_downstream_420_passthrough(dpcd, c.cap.data()), c.pass420);
    EXPECT_EQ(drm_dp_downstream_444_to_420_conversion(dpcd, c.cap.data()), c.conv444);
    EXPECT_EQ(drm_dp_downstream_rgb_to_ycbcr_conversion(dpcd, c.cap.data(), 0x20), c.rgb);
  }
}

// --- Descriptors, quirks and the sink count ----------------------------------------

TEST_F(DpTest, descriptor_quirks_table) {
  struct Case {
    const char* what;
    bool branch;
    Bytes desc;  // OUI, device id, revisions
    u32 quirks;
  };
  // The quirks value is a bit mask, and every matching table entry adds its bits. The first sink
  // gets 0x12: bit 1 for its OUI with any device id, plus bit 4 for its exact device id. Sink and
  // branch entries are kept apart, so the same bytes read from a branch give 0. Where an entry
  // names a device, a difference in the last character (T against X) is enough to miss it.
  const Case cases[] = {
      {"backlight sink", false, {0x00, 0x10, 0xfa, 0x65, 0x44, 0x15, 0x65, 0x62, 0x61, 0x21, 3, 4}, 0x12},
      {"same OUI as a branch", true, {0x00, 0x10, 0xfa, 0x65, 0x44, 0x15, 0x65, 0x62, 0x61, 0x21, 3, 4}, 0},
      {"any branch of 00-22-B9", true, {0x00, 0x22, 0xb9, 'x', 'y', 0, 0, 0, 0, 0, 0, 0}, 0x01},
      {"named sink of 00-22-B9", false, {0x00, 0x22, 0xb9, 'o', 'r', 'u', 'z', 'a', 'T', 0, 0, 0}, 0x01},
      {"other sink of 00-22-B9", false, {0x00, 0x22, 0xb9, 'o', 'r', 'u', 'z', 'a', 'X', 0, 0, 0}, 0},
      {"no sink count", false, {0x00, 0x00, 0x00, 'C', 'H', '7', '5', '1', '1', 0, 0, 0}, 0x04},
      {"DSC branch", true, {0x90, 0xcc, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.load(c.branch ? DP_BRANCH_OUI : DP_SINK_OUI, c.desc);
    drm_dp_desc desc = {};
    int ret = 1;
    on_board([&] { ret = drm_dp_read_desc(&aux, &desc, c.branch); });
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(desc.quirks, c.quirks);
  }
  // The same OUI with another device id keeps just the OUI-wide bit, 0x0002. The log line drops
  // the id's trailing zeros, writes the unprintable 0x01 as an octal escape and splits the
  // hardware revision byte 0x21 into 2.1.
  sink.load(DP_SINK_OUI, {0x00, 0x10, 0xfa, 'A', 'B', 0x01, 0, 0, 0, 0x21, 3, 4});
  drm_dp_desc desc = {};
  const std::string log = on_board([&] { (void)drm_dp_read_desc(&aux, &desc, false); });
  EXPECT_NE(log.find("DPDDC-A: DP sink: OUI 00-10-fa dev-ID AB\\001 HW-rev 2.1 SW-rev 3.4 quirks 0x0002\n"),
            std::string::npos)
      << log;
}

TEST_F(DpTest, sink_count_and_whether_to_read_it) {
  struct Case {
    u8 reg;
    int count;
  };
  // The count is seven bits wide but not contiguous: bit 7 of the register is bit 6 of the count,
  // and register bit 6 is a separate flag. So 0x81 is 64 + 1 = 65, 0x40 is 0, and 0xc1 is again
  // 65.
  for (Case c : {Case{0x81, 65}, Case{0x3f, 63}, Case{0x40, 0}, Case{0xc1, 65}}) {
    sink.dpcd[DP_SINK_COUNT] = c.reg;
    int ret = -1;
    on_board([&] { ret = drm_dp_read_sink_count(&aux); });
    EXPECT_EQ(ret, c.count) << int(c.reg);
  }
  sink.add(Fault::kTimeout, 32);
  int ret = 0;
  on_board([&] { ret = drm_dp_read_sink_count(&aux); });
  // A failed read returns the negative error in place of a count, so callers must test the sign
  // first.
  EXPECT_EQ(ret, -ETIMEDOUT);

  drm_connector dp = {};
  dp.connector_type = DRM_MODE_CONNECTOR_DisplayPort;
  drm_connector edp = dp;
  edp.connector_type = DRM_MODE_CONNECTOR_eDP;
  u8 dpcd[DP_RECEIVER_CAP_SIZE] = {0x12};
  dpcd[DP_DOWNSTREAMPORT_PRESENT] = 0x01;
  drm_dp_desc plain = {}, quirky = {};
  quirky.quirks = 1u << dp_quirk_no_sink_count;
  // All conditions hold here: not eDP, revision above 1.0, a branch present and no quirk against
  // it. Each check below breaks one of them, which is why the revision is put back to 0x12 before
  // the branch bit is cleared.
  EXPECT_TRUE(drm_dp_read_sink_count_cap(&dp, dpcd, &plain));
  EXPECT_FALSE(drm_dp_read_sink_count_cap(&edp, dpcd, &plain));
  EXPECT_FALSE(drm_dp_read_sink_count_cap(&dp, dpcd, &quirky));
  dpcd[0] = 0x10;
  EXPECT_FALSE(drm_dp_read_sink_count_cap(&dp, dpcd, &plain));
  dpcd[0] = 0x12;
  dpcd[DP_DOWNSTREAMPORT_PRESENT] = 0;
  EXPECT_FALSE(drm_dp_read_sink_count_cap(&dp, dpcd, &plain));
}

// --- Repeaters ----------------------------------------------------------------------

TEST(DpLttpr, repeater_count_and_limits) {
  struct Case {
    u8 reg;
    int count;
  };
  // The register is one-hot, counting down from bit 7: 0x80 is 1 repeater, 0x40 is 2 and 0x01 is
  // 8. Zero means none. Several bits set are -EINVAL, except all eight, which are -ERANGE.
  for (Case c : {Case{0x00, 0}, Case{0x80, 1}, Case{0x40, 2}, Case{0x02, 7}, Case{0x01, 8}, Case{0x03, -EINVAL},
                 Case{0xc0, -EINVAL}, Case{0xff, -ERANGE}}) {
    const u8 caps[8] = {0x14, 0x1e, c.reg, 0, 0x04};
    EXPECT_EQ(drm_dp_lttpr_count(caps), c.count) << int(c.reg);
  }
  // The top three bits of the lane count byte are set to show that they are masked off: 0xe4 still
  // means 4 lanes.
  const u8 caps[8] = {0x14, 0x1e, 0x80, 0, 0xe4};
  EXPECT_EQ(drm_dp_lttpr_max_link_rate(caps), 810000);
  EXPECT_EQ(drm_dp_lttpr_max_lane_count(caps), 4);
  // The level 3 flags are in byte 1, bit 0 for swing and bit 1 for pre-emphasis. Byte 0 holds the
  // reverse pattern, so looking at the wrong byte would swap both answers.
  const u8 phy[3] = {0x01, 0x02, 0};
  EXPECT_FALSE(drm_dp_lttpr_voltage_swing_level_3_supported(phy));
  EXPECT_TRUE(drm_dp_lttpr_pre_emphasis_level_3_supported(phy));
}

TEST_F(DpTest, repeater_capabilities_are_read_at_their_addresses) {
  sink.load(DP_LT_TUNABLE_PHY_REPEATER_FIELD_DATA_STRUCTURE_REV, {0x14, 0x1e, 0x40, 0, 0x04, 0, 0, 0});
  // Repeater 8 is seven strides of 0x50 past the first: 0xF0020 + 0x230 = 0xF0250, the address
  // checked at the end.
  sink.load(0xF0020 + 0x50 * 7, {0x03, 0x03, 0x00});
  u8 common[8] = {}, phy[3] = {};
  on_board([&] {
    EXPECT_EQ(drm_dp_read_lttpr_common_caps(&aux, common), 0);
    EXPECT_EQ(drm_dp_read_lttpr_phy_caps(&aux, 8, phy), 0);
  });
  EXPECT_EQ(drm_dp_lttpr_count(common), 2);
  EXPECT_EQ(Bytes(phy, phy + 3), (Bytes{0x03, 0x03, 0x00}));
  EXPECT_EQ(sink.trace.back().address, 0xF0250u);
}

// --- PHY test patterns ------------------------------------------------------------

TEST_F(DpTest, phy_test_pattern_read_per_pattern) {
  sink.dpcd[DP_TEST_LINK_RATE] = 0x14;
  // The low bits give 4 lanes and bit 7 is the enhanced framing flag, reported separately.
  sink.dpcd[DP_TEST_LANE_COUNT] = 0x84;
  sink.load(DP_TEST_80BIT_CUSTOM_PATTERN, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  sink.load(DP_TEST_HBR2_SCRAMBLER_RESET, {0xfc, 0x00});
  for (u8 pattern : {2, 4, 5}) {
    sink.dpcd[DP_PHY_TEST_PATTERN] = pattern;
    drm_dp_phy_test_params p = {};
    int ret = 1;
    on_board([&] { ret = drm_dp_get_phy_test_pattern(&aux, &p); });
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(p.link_rate, 540000);
    EXPECT_EQ(p.num_lanes, 4);
    EXPECT_TRUE(p.enhanced_frame_cap);
    EXPECT_EQ(p.phy_pattern, pattern);
    // Pattern data is fetched just for the pattern that needs it: 4 brings the 80-bit custom
    // pattern and 5 the scrambler reset value. Otherwise the fields keep the zeros they were
    // initialised with.
    EXPECT_EQ(p.custom80[9], pattern == 4 ? 10 : 0);
    EXPECT_EQ(p.hbr2_reset[0], pattern == 5 ? 0xfc : 0);
  }
  sink.add(Fault::kNone, 4);  // two reads with their wake-up reads pass
  sink.add(Fault::kNativeNack, 32);
  drm_dp_phy_test_params p = {};
  int ret = 0;
  on_board([&] { ret = drm_dp_get_phy_test_pattern(&aux, &p); });
  EXPECT_EQ(ret, -EIO);
}

TEST_F(DpTest, phy_test_pattern_write_by_revision) {
  drm_dp_phy_test_params p = {};
  p.phy_pattern = 3;
  p.num_lanes = 2;
  p.link_rate = 270000;
  on_board([&] { EXPECT_EQ(drm_dp_set_phy_test_pattern(&aux, &p, 0x11), 0); });
  // Before revision 1.2 the pattern shares the training pattern register and starts at bit 2, so 3
  // << 2 = 0x0c. One write covers all lanes.
  EXPECT_EQ(sink.dpcd[DP_TRAINING_PATTERN_SET], 0x0c);
  ASSERT_EQ(sink.trace.size(), 1u);
  sink.trace.clear();
  on_board([&] { EXPECT_EQ(drm_dp_set_phy_test_pattern(&aux, &p, 0x12), 0); });
  // From revision 1.2 every lane in use has its own register and the pattern is stored unshifted.
  // With num_lanes at 2, the third lane's register must stay 0.
  EXPECT_EQ(sink.dpcd[DP_LINK_QUAL_LANE0_SET], 3);
  EXPECT_EQ(sink.dpcd[DP_LINK_QUAL_LANE0_SET + 1], 3);
  EXPECT_EQ(sink.dpcd[DP_LINK_QUAL_LANE0_SET + 2], 0);
  EXPECT_EQ(sink.trace.size(), 2u);  // nothing about rate or lanes
}

// --- DSC and PSR ------------------------------------------------------------------

TEST(DpDsc, slice_count_line_buffer_and_input_depths) {
  struct Case {
    u8 cap1, cap2;
    int dp, edp;
  };
  // The highest supported bit wins, and bits need not be contiguous: 0x20 alone gives 8. Bit 2 of
  // the first byte stands for no count, so 0x04 gives 0. The second byte adds 16, 20 and 24 and
  // takes priority. For eDP just 1, 2 and 4 are considered, so 0xff gives 4 and 0x20 gives 0.
  const Case cases[] = {
      {0x00, 0x00, 0, 0},  {0x01, 0x00, 1, 1},   {0x03, 0x00, 2, 2},   {0x0b, 0x00, 4, 4},
      {0x1b, 0x00, 6, 4},  {0xff, 0x00, 12, 4},  {0x7f, 0x00, 10, 4},  {0x20, 0x00, 8, 0},
      {0xff, 0x01, 16, 4}, {0x00, 0x03, 20, 0},  {0x00, 0x07, 24, 0},  {0x04, 0x00, 0, 0},
  };
  for (const Case& c : cases) {
    u8 dsc[DP_DSC_RECEIVER_CAP_SIZE] = {};
    dsc[4] = c.cap1;
    dsc[13] = c.cap2;
    EXPECT_EQ(drm_dp_dsc_sink_max_slice_count(dsc, false), c.dp) << int(c.cap1) << " " << int(c.cap2);
    EXPECT_EQ(drm_dp_dsc_sink_max_slice_count(dsc, true), c.edp) << int(c.cap1) << " " << int(c.cap2);
  }
  struct Depth {
    u8 reg;
    int depth;
  };
  // The low nibble is the code: 0 to 7 mean 9 to 16 bits, 8 means 8 and higher codes give 0. The
  // high nibble is ignored, so 0xf2 is code 2, or 11 bits.
  for (Depth d : {Depth{0, 9}, Depth{7, 16}, Depth{8, 8}, Depth{9, 0}, Depth{0xf2, 11}}) {
    u8 dsc[DP_DSC_RECEIVER_CAP_SIZE] = {};
    dsc[5] = d.reg;
    EXPECT_EQ(drm_dp_dsc_sink_line_buf_depth(dsc), d.depth) << int(d.reg);
  }
  u8 dsc[DP_DSC_RECEIVER_CAP_SIZE] = {};
  u8 bpc[3] = {};
  // Bits 1, 2 and 3 stand for 8, 10 and 12 bits per component. The helper fills the array from the
  // deepest down without gaps and returns how many entries it wrote, so 0x0a yields 12 and 8 in
  // the first two slots.
  dsc[10] = 0x0e;
  ASSERT_EQ(drm_dp_dsc_sink_supported_input_bpcs(dsc, bpc), 3);
  EXPECT_EQ(Bytes(bpc, bpc + 3), (Bytes{12, 10, 8}));
  dsc[10] = 0x0a;
  ASSERT_EQ(drm_dp_dsc_sink_supported_input_bpcs(dsc, bpc), 2);
  EXPECT_EQ(Bytes(bpc, bpc + 2), (Bytes{12, 8}));
  dsc[10] = 0x01;
  EXPECT_EQ(drm_dp_dsc_sink_supported_input_bpcs(dsc, bpc), 0);
}

TEST(DpPsr, setup_time_table) {
  const int expect[8] = {330, 275, 220, 165, 110, 55, 0, -EINVAL};
  for (int i = 0; i < 8; ++i) {
    // The setup time is in bits 3:1 and falls by 55 us per step: i = 2 makes the byte 0x05 and
    // gives 330 - 2 * 55 = 220. Bit 0 is set throughout to show that it is ignored, and code 7 has
    // no time.
    const u8 cap[2] = {0, static_cast<u8>(i << 1 | 0x01)};
    EXPECT_EQ(drm_dp_psr_setup_time(cap), expect[i]) << i;
  }
}

// --- Automated EDID test response ---------------------------------------------------

TEST_F(DpTest, edid_checksum_is_written_only_for_an_edid_read_test) {
  sink.dpcd[DP_DEVICE_SERVICE_IRQ_VECTOR] = 0x02;
  sink.dpcd[DP_TEST_REQUEST] = 0x01;  // not the EDID read test
  bool ok = true;
  std::string log = on_board([&] { ok = drm_dp_send_edid_checksum(&aux, 0x5c); });
  EXPECT_FALSE(ok);
  // A refused request must leave the sink untouched: neither the interrupt bit is acknowledged nor
  // a response written.
  EXPECT_EQ(sink.count_requests(Sink::kNativeWrite), 0);
  EXPECT_NE(log.find("DPDDC-A: Source DUT does not support TEST_EDID_READ\n"), std::string::npos);
  // Bit 1 is the automated test request and 0x10 is another pending interrupt, which the helper
  // must not acknowledge on the way.
  sink.dpcd[DP_DEVICE_SERVICE_IRQ_VECTOR] = 0x12;
  sink.dpcd[DP_TEST_REQUEST] = 0x04;
  on_board([&] { ok = drm_dp_send_edid_checksum(&aux, 0x5c); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(sink.dpcd[DP_DEVICE_SERVICE_IRQ_VECTOR], 0x02);  // only the test request bit written back
  EXPECT_EQ(sink.dpcd[DP_TEST_EDID_CHECKSUM], 0x5c);
  EXPECT_EQ(sink.dpcd[DP_TEST_RESPONSE], 0x04);
  // The sink still holds a valid EDID read request, so the failure can come from the NACKs alone.
  // The logged register, 0x201, is the interrupt vector.
  sink.add(Fault::kNativeNack, 64);
  log = on_board([&] { ok = drm_dp_send_edid_checksum(&aux, 0x5c); });
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("[drm] *ERROR* DPDDC-A: DPCD failed read at register 0x201\n"), std::string::npos) << log;
}

// --- VSC packet log -----------------------------------------------------------------

TEST_F(DpTest, vsc_packet_log_lines) {
  struct Case {
    int pf, colorimetry, range, content;
    const char* lines;
  };
  // The colorimetry name depends on the pixel format as well as the code: 0 prints as DICOM for
  // Y_ONLY, Reserved for the reserved format and Invalid for format 7. Shorter texts leave their
  // remaining lines unchecked.
  const Case cases[] = {
      {0, 6, 0, 3,
       "DP SDP: VSC, revision 5, length 19\n    pixelformat: RGB\n    colorimetry: BT.2020 RGB\n    bpc: 10\n"
       "    dynamic range: VESA range\n    content type: Video\n"},
      {3, 7, 1, 9, "    pixelformat: YUV420\n    colorimetry: BT.2020 YCC\n    bpc: 10\n    dynamic range: CTA range\n"
                   "    content type: Reserved\n"},
      {4, 0, 2, 0, "    pixelformat: Y_ONLY\n    colorimetry: DICOM PS3.14\n    bpc: 10\n    dynamic range: Invalid\n"},
      {5, 1, 0, 4, "    pixelformat: RAW\n    colorimetry: Reserved\n"},
      {6, 0, 0, 1, "    pixelformat: Reserved\n    colorimetry: Reserved\n"},
      {7, 0, 0, 2, "    pixelformat: Invalid\n    colorimetry: Invalid\n"},
      {1, 8, 0, 2, "    pixelformat: YUV444\n    colorimetry: Invalid\n"},
  };
  for (const Case& c : cases) {
    drm_dp_vsc_sdp vsc = {0x07, 5, 19, c.pf, c.colorimetry, 10, c.range, c.content};
    const std::string log = on_board([&] { drm_dp_vsc_sdp_log(KERN_INFO, nullptr, &vsc); });
    // A substring search over consecutive lines, so the order of the lines is checked too, while
    // any log text around them is ignored.
    EXPECT_NE(log.find(c.lines), std::string::npos) << log;
  }
}

}  // namespace
