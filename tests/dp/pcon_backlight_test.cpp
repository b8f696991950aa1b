// Protocol-converter and eDP backlight helpers against the sink model: the
// register sequences they read and write, their refusals and their log lines.
#include "include/drm/drm_dp_pcon_backlight.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_panel.h"
#include "include/kernel/backlight.h"
#include "tests/dp/dp_fixture.h"

namespace dptest {
namespace {

using namespace orv;

// One native AUX write as the sink saw it. The defaulted equality lets whole vectors be compared,
// so a test checks address, data, order and the absence of extra writes at once.
struct Write {
  uint32_t address;
  Bytes data;
  bool operator==(const Write&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Write& w) {
  os << std::hex << "0x" << w.address << ":";
  for (uint8_t b : w.data) os << " " << int(b);
  return os;
}

// A helper goes through run, which keeps its result and its log; writes then lists the writes the
// sink accepted since the trace was last cleared, leaving out reads and refused attempts.
class PconTest : public DpTest {
 protected:
  std::vector<Write> writes() const {
    std::vector<Write> out;
    for (const auto& t : sink.trace)
      if (t.request == sim::DpSink::kNativeWrite && t.result > 0) out.push_back({t.address, t.data});
    return out;
  }
  template <typename Fn>
  auto run(Fn fn) {
    // The result needs a type that can be value-initialised, so a void helper cannot go through
    // here; such tests call on_board directly or return a dummy 0.
    decltype(fn()) r{};
    last_log = on_board([&] { r = fn(); });
    return r;
  }
  std::string last_log;
};

TEST_F(PconTest, frl_configure_writes_rate_code_and_link_mode) {
  // before is the register's content ahead of the call and after is what must be left. 48 Gbps has
  // rate code 6, so 0x28 | 0x10 | 6 = 0x3e; 9 Gbps has code 1, so 0x38 loses 0x10 and gains 1,
  // giving 0x29.
  const struct {
    int gbps;
    uint8_t mode, before;
    int ret;
    uint8_t after;
  } cases[] = {
      {48, DP_PCON_ENABLE_CONCURRENT_LINK, 0x28, 0, 0x3e},
      {9, DP_PCON_ENABLE_SEQUENTIAL_LINK, 0x38, 0, 0x29},  // sequential clears bit 4
      {0, DP_PCON_ENABLE_SEQUENTIAL_LINK, 0x28, 0, 0x28},
      {20, DP_PCON_ENABLE_CONCURRENT_LINK, 0x28, -22, 0x28},  // no such rate: nothing written
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.gbps);
    sink.trace.clear();
    sink.dpcd[DP_PCON_HDMI_LINK_CONFIG_1] = k.before;
    EXPECT_EQ(run([&] { return drm_dp_pcon_frl_configure_1(&aux, k.gbps, k.mode); }), k.ret);
    EXPECT_EQ(sink.dpcd[DP_PCON_HDMI_LINK_CONFIG_1], k.after);
    EXPECT_EQ(writes().size(), k.ret ? 0u : 1u);
  }
}

// The first steps build on one register: preparing leaves 0x28, the true argument adds 0x40 and
// enabling adds 0x80, for 0xe8. Enabling checks bit 3, which preparing sets, so prepare must come
// first.
TEST_F(PconTest, frl_prepare_configure_2_reset_and_enable) {
  run([&] { return drm_dp_pcon_frl_prepare(&aux, false); });
  EXPECT_EQ(sink.dpcd[0x305A], 0x28);
  run([&] { return drm_dp_pcon_frl_prepare(&aux, true); });
  EXPECT_EQ(sink.dpcd[0x305A], 0x68);
  EXPECT_EQ(run([&] { return drm_dp_pcon_frl_enable(&aux); }), 0);
  EXPECT_EQ(sink.dpcd[0x305A], 0xe8);
  // Only the low six mask bits are stored. Bit 6 of 0x7f is dropped, since in this register it
  // selects extended training, as 0x05 becoming 0x45 shows.
  run([&] { return drm_dp_pcon_frl_configure_2(&aux, 0x7f, DP_PCON_FRL_LINK_TRAIN_NORMAL); });
  EXPECT_EQ(sink.dpcd[0x305B], 0x3f);
  run([&] { return drm_dp_pcon_frl_configure_2(&aux, 0x05, DP_PCON_FRL_LINK_TRAIN_EXTENDED); });
  EXPECT_EQ(sink.dpcd[0x305B], 0x45);
  run([&] { return drm_dp_pcon_reset_frl_config(&aux); });
  EXPECT_EQ(sink.dpcd[0x305A], 0);

  // Autonomous mode (no source control): refused, nothing written.
  sink.dpcd[0x305A] = 0x20;
  sink.trace.clear();
  EXPECT_EQ(run([&] { return drm_dp_pcon_frl_enable(&aux); }), -22);
  EXPECT_TRUE(writes().empty());
  EXPECT_NE(last_log.find("DPDDC-A: PCON in Autonomous mode, can't enable FRL\n"), std::string::npos) << last_log;
}

TEST_F(PconTest, link_status_reads) {
  sink.dpcd[0x303B] = 0x2;
  EXPECT_TRUE(run([&] { return drm_dp_pcon_is_frl_ready(&aux); }));
  EXPECT_FALSE(run([&] { return drm_dp_pcon_hdmi_link_active(&aux); }));
  sink.dpcd[0x303B] = 0x1;
  EXPECT_FALSE(run([&] { return drm_dp_pcon_is_frl_ready(&aux); }));
  EXPECT_TRUE(run([&] { return drm_dp_pcon_hdmi_link_active(&aux); }));
  // Forty refusals outlast the retries of one DPCD access, so the read fails, and a failure counts
  // as link down. The script is then cleared so that left-over refusals do not hit the next read.
  sink.add(Fault::kNativeNack, 40);
  EXPECT_FALSE(run([&] { return drm_dp_pcon_hdmi_link_active(&aux); }));
  sink.script.clear();

  // 0xee is a marker that shows whether a mask was stored. In 0x0b bit 0 gives the mode, and the
  // rest, shifted down by one, is the mask 0x05.
  uint8_t mask = 0xee;
  sink.dpcd[0x3036] = 0x0b;  // FRL, rates 0 and 2 trained
  EXPECT_EQ(run([&] { return drm_dp_pcon_hdmi_link_mode(&aux, &mask); }), 1);
  EXPECT_EQ(mask, 0x05);
  sink.dpcd[0x3036] = 0x0a;  // TMDS: the mask is left alone
  mask = 0xee;
  EXPECT_EQ(run([&] { return drm_dp_pcon_hdmi_link_mode(&aux, &mask); }), 0);
  EXPECT_EQ(mask, 0xee);
}

TEST_F(PconTest, frl_error_count_logs_every_lane_read) {
  drm_connector connector{};
  connector.display_info.hdmi.max_lanes = 4;
  // One register per lane. The value is matched as a whole: 1, 2 and 4 mean more than 3, 10 and
  // 100 errors, and the 3 of the last lane matches none of them, so 0 is logged.
  sink.load(0x3037, {1, 2, 4, 3});
  const std::string out = on_board([&] { drm_dp_pcon_hdmi_frl_link_error_count(&aux, &connector); });
  const char* want[] = {"More than 3 errors since the last read for lane 0",
                        "More than 10 errors since the last read for lane 1",
                        "More than 100 errors since the last read for lane 2",
                        "More than 0 errors since the last read for lane 3"};
  for (const char* w : want) EXPECT_NE(out.find(std::string("[drm] *ERROR* DPDDC-A: ") + w), std::string::npos) << w;
  connector.display_info.hdmi.max_lanes = 3;
  sink.trace.clear();
  sink.add(Fault::kNone, 2);          // lane 0: the wake-up read and the read
  sink.add(Fault::kNativeNack, 40);  // lane 1 fails: the walk ends
  const std::string cut = on_board([&] { drm_dp_pcon_hdmi_frl_link_error_count(&aux, &connector); });
  EXPECT_EQ(count_of(cut, "errors since the last read"), 1) << cut;
}

TEST_F(PconTest, dsc_capability_decoding) {
  // The rate code sits from bit 2 upwards in the third byte: code 6 is 48 Gbps, code 1 is 9, and
  // 7, which has no rate, gives 0.
  EXPECT_EQ(drm_dp_get_pcon_max_frl_bw(nullptr, std::array<uint8_t, 4>{0, 0, 6 << 2, 0}.data()), 48);
  EXPECT_EQ(drm_dp_get_pcon_max_frl_bw(nullptr, std::array<uint8_t, 4>{0, 0, 1 << 2, 0}.data()), 9);
  EXPECT_EQ(drm_dp_get_pcon_max_frl_bw(nullptr, std::array<uint8_t, 4>{0, 0, 7 << 2, 0}.data()), 0);
  // The highest slice count flagged wins, with cap2 ranking above cap1: 0xff with 0x02 gives 20,
  // not 12. In cap1 bit 2 stands for no count, so 0x0c gives 4 from bit 3, 0x05 gives 1 from bit 0
  // and 0x04 gives 0.
  const struct {
    uint8_t cap1, cap2;
    int slices;
  } slices[] = {{0xff, 0x04, 24}, {0xff, 0x02, 20}, {0xff, 0x01, 16}, {0x80, 0, 12}, {0x40, 0, 10}, {0x20, 0, 8},
                {0x10, 0, 6},     {0x0c, 0, 4},     {0x06, 0, 2},     {0x05, 0, 1},  {0x04, 0, 0}};
  for (const auto& k : slices) {
    uint8_t d[13] = {};
    d[4] = k.cap1, d[10] = k.cap2;
    EXPECT_EQ(drm_dp_pcon_dsc_max_slices(d), k.slices) << int(k.cap1) << "/" << int(k.cap2);
  }
  uint8_t d[13] = {};
  // The version byte holds the major number in the low nibble and the minor in the high one, so
  // 0x21 is 1.2 and 0x12 is not. The slice width counts in units of 320 pixels: 12 * 320 = 3840.
  d[1] = 0x21, d[9] = 12;
  EXPECT_TRUE(drm_dp_pcon_enc_is_dsc_1_2(d));
  EXPECT_EQ(drm_dp_pcon_dsc_max_slice_width(d), 3840);
  d[1] = 0x12;
  EXPECT_FALSE(drm_dp_pcon_enc_is_dsc_1_2(d));
  const int incr[8] = {16, 8, 4, 2, 1, 0, 0, 0};
  for (int code = 0; code < 8; code++) {
    // The upper five bits are set to prove that the decoder ignores them; only the low three
    // choose the increment.
    d[12] = static_cast<uint8_t>(0xf8 | code);
    EXPECT_EQ(drm_dp_pcon_dsc_bpp_incr(d), incr[code]) << code;
  }
}

TEST_F(PconTest, dsc_encoder_configuration_and_pps_override) {
  sink.dpcd[0x3052] = 0x0c;  // mode bits 3:2 set
  // Bit 1 of 0x3052 switches the encoder on and bits 3:2 choose where the PPS comes from. The
  // default puts 0 there, leaving 0x02; both overrides put 2 there, giving 0x0a.
  run([&] { return drm_dp_pcon_configure_dsc_enc(&aux, 3); });
  EXPECT_EQ(sink.dpcd[0x3052], 0x0e);  // encoder on, mode kept
  run([&] { return drm_dp_pcon_pps_default(&aux); });
  EXPECT_EQ(sink.dpcd[0x3052], 0x02);

  uint8_t pps[128];
  for (int i = 0; i < 128; i++) pps[i] = static_cast<uint8_t>(i * 3);
  EXPECT_EQ(run([&] { return drm_dp_pcon_pps_override_buf(&aux, pps); }), 0);
  EXPECT_EQ(Bytes(sink.dpcd.begin() + 0x3100, sink.dpcd.begin() + 0x3180), Bytes(pps, pps + 128));
  EXPECT_EQ(sink.dpcd[0x3052], 0x0a);

  sink.trace.clear();
  const uint8_t param[6] = {0x00, 0x6c, 0x03, 0xc0, 0x00, 0x80};
  EXPECT_EQ(run([&] { return drm_dp_pcon_pps_override_param(&aux, param); }), 0);
  // The parameters must all be in place before 0x3052 tells the encoder to use them, hence that
  // write comes last.
  const std::vector<Write> want = {
      {0x3180, {0x00, 0x6c}}, {0x3182, {0x03, 0xc0}}, {0x3184, {0x00, 0x80}}, {0x3052, {0x0a}}};
  EXPECT_EQ(writes(), want);

  sink.dpcd[0x3052] = 0x02;
  // 0x01 lies outside the conversion bits and must not leak into the register: 0x02 | 0x30 = 0x32.
  // The second call carries no conversion bit, so it clears them and leaves the encoder on.
  run([&] { return drm_dp_pcon_convert_rgb_to_ycbcr(&aux, 0x30 | 0x01); });
  EXPECT_EQ(sink.dpcd[0x3052], 0x32);
  run([&] { return drm_dp_pcon_convert_rgb_to_ycbcr(&aux, 0x01); });
  EXPECT_EQ(sink.dpcd[0x3052], 0x02);
}

// --- eDP backlight ---

struct panel {
  // Raw register values, except freq_cap, which is ORed into the third capability byte: 0x20 says
  // the PWM frequency can be set over AUX, 0 that it cannot.
  uint8_t bit_count, min, max, mode, freq_cap;
};

class BacklightTest : public PconTest {
 protected:
  drm_edp_backlight_info info{};
  uint16_t level = 0;
  uint8_t mode = 0;
  uint8_t caps[3] = {};
  // The capability bytes stay in caps and reach the init helper as an argument; a test whose
  // helper reads them from the sink must load 0x700 itself. In the second byte 0x01 is adjustment
  // by the TCON and 0x04 enabling over AUX; in the third, 0x02 is brightness over AUX and 0x04 a
  // second brightness byte.
  void make_panel(const panel& p, bool two_byte = false, bool aux_enable = true) {
    sink.dpcd[0x724] = p.bit_count;
    sink.dpcd[0x725] = p.min;
    sink.dpcd[0x726] = p.max;
    sink.dpcd[0x721] = p.mode;
    sink.load(0x722, {0x12, 0x34});
    caps[0] = 0x03;
    caps[1] = static_cast<uint8_t>(0x01 | (aux_enable ? 0x04 : 0));
    caps[2] = static_cast<uint8_t>(0x02 | (two_byte ? 0x04 : 0) | p.freq_cap);
  }
  int init(uint16_t hz) {
    return run([&] { return drm_edp_backlight_init(&aux, &info, hz, caps, &level, &mode); });
  }
};

// 200 Hz: 27 MHz / 200 = 135000, window 101250..168750; the highest bit
// count that lands in it is 11 with a divider of 66 (135168).
TEST_F(BacklightTest, driver_frequency_picks_bit_count_and_divider) {
  make_panel({.bit_count = 8, .min = 1, .max = 11, .mode = 2, .freq_cap = 0x20});
  ASSERT_EQ(init(200), 0);
  EXPECT_EQ(info.pwmgen_bit_count, 11);
  EXPECT_EQ(info.pwm_freq_pre_divider, 66);
  EXPECT_EQ(info.max, 2047);
  EXPECT_EQ(sink.dpcd[0x724], 11);
  EXPECT_EQ(level, 0x12);  // one brightness byte
  EXPECT_EQ(mode, 2);
  EXPECT_NE(last_log.find("DPDDC-A: Using backlight frequency from driver (200Hz)\n"), std::string::npos);
  EXPECT_NE(last_log.find("DPDDC-A: Found backlight level=18/2047 pwm_freq_pre_divider=66 mode=2\n"),
            std::string::npos)
      << last_log;
  EXPECT_NE(last_log.find("DPDDC-A: Backlight caps: pwmgen_bit_count=11 lsb_reg_used=0 aux_enable=1\n"),
            std::string::npos);

  sink.trace.clear();
  // Bit 7 is set beforehand to show that enabling and disabling change bit 0 only: 0x81, then 0x80
  // again.
  sink.dpcd[0x720] = 0x80;
  EXPECT_EQ(run([&] { return drm_edp_backlight_enable(&aux, &info, 1000); }), 0);
  // Frequency, mode and level come before the switch in 0x720, so the light comes on already set
  // up. 0x0a is DPCD mode 2 plus 0x08, which makes the panel use the frequency set over AUX.
  const std::vector<Write> want = {
      {0x724, {11}}, {0x728, {66}}, {0x721, {0x0a}}, {0x722, {0xe8, 0x00}}, {0x720, {0x81}}};
  EXPECT_EQ(writes(), want);
  sink.trace.clear();
  EXPECT_EQ(run([&] { return drm_edp_backlight_disable(&aux, &info); }), 0);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x720, {0x80}}}));
}

// Without the frequency capability the bit count is still written, the
// pre-divider stays 0, and enabling selects plain DPCD mode.
TEST_F(BacklightTest, panel_without_frequency_capability_keeps_zero_divider) {
  make_panel({.bit_count = 8, .min = 1, .max = 11, .mode = 2, .freq_cap = 0}, true, false);
  ASSERT_EQ(init(200), 0);
  EXPECT_EQ(sink.dpcd[0x724], 11);
  EXPECT_EQ(info.pwm_freq_pre_divider, 0);
  EXPECT_EQ(level, 0x1234);  // two brightness bytes, most significant first
  sink.trace.clear();
  EXPECT_EQ(run([&] { return drm_edp_backlight_enable(&aux, &info, 0x0567); }), 0);
  // A zero divider is not written to 0x728, and the mode is 0x02 without 0x08. With two brightness
  // bytes 0x0567 goes out as 0x05, 0x67.
  const std::vector<Write> want = {{0x724, {11}}, {0x721, {0x02}}, {0x722, {0x05, 0x67}}};
  EXPECT_EQ(writes(), want);  // no display-control switch without aux_enable
}

// A frequency whose window no bit count reaches: 147 Hz gives 183673 and a
// window from 137755; the panel's only bit count, 17, can make 131072 or
// 262144 of it.  The setup leaves the frequency alone and writes no bit
// count below the panel's minimum.
TEST_F(BacklightTest, no_fitting_bit_count_skips_frequency_setting) {
  make_panel({.bit_count = 17, .min = 17, .max = 17, .mode = 0, .freq_cap = 0x20});
  sink.trace.clear();
  ASSERT_EQ(init(147), 0);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(info.pwmgen_bit_count, 0);
  EXPECT_EQ(info.pwm_freq_pre_divider, 0);
  // Minus binds before &, so this is 0x1ffff cut to 16 bits, 65535. It comes from the 17 bits the
  // panel reports, although no bit count was stored.
  EXPECT_EQ(info.max, (1 << 17) - 1 & 0xffff);
  EXPECT_EQ(level, info.max);  // not DPCD mode: the level is the maximum
  EXPECT_NE(last_log.find("DPDDC-A: Driver defined backlight frequency (147) out of range\n"), std::string::npos)
      << last_log;
}

TEST_F(BacklightTest, frequency_outside_panel_range_is_skipped) {
  make_panel({.bit_count = 8, .min = 18, .max = 20, .mode = 2, .freq_cap = 0x20});
  sink.trace.clear();
  ASSERT_EQ(init(200), 0);  // 101250 < 2^18
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(info.max, 255);
  EXPECT_NE(last_log.find("Driver defined backlight frequency (200) out of range"), std::string::npos);
}

TEST_F(BacklightTest, failures_report_errors) {
  make_panel({.bit_count = 8, .min = 1, .max = 11, .mode = 2, .freq_cap = 0x20});
  sink.add(Fault::kNativeNack, 40);
  EXPECT_EQ(init(0), -19);
  EXPECT_NE(last_log.find("DPDDC-A: Failed to read pwmgen bit count cap: "), std::string::npos);
  sink.script.clear();

  info.lsb_reg_used = true;
  sink.add(Fault::kNativeNack, 40);
  const int ret = run([&] { return drm_edp_backlight_set_level(&aux, &info, 5); });
  EXPECT_LT(ret, 0);
  EXPECT_NE(last_log.find("[drm] *ERROR* DPDDC-A: Failed to write aux backlight level: "), std::string::npos);
  sink.script.clear();
  sink.add(Fault::kNativeNack, 40);
  EXPECT_LT(run([&] { return drm_edp_backlight_set_enable(&aux, true); }), 0);
  EXPECT_NE(last_log.find("[drm] *ERROR* DPDDC-A: Failed to read eDP display control register: "),
            std::string::npos);
}

TEST_F(BacklightTest, update_status_enables_once_then_sets_level_and_disables_when_blanked) {
  make_panel({.bit_count = 8, .min = 1, .max = 11, .mode = 2, .freq_cap = 0});
  dp_aux_backlight bl{};
  bl.aux = &aux;
  // Only this flag is set in info; bit count and divider stay 0, so the first update writes
  // neither 0x724 nor 0x728.
  bl.info.aux_enable = true;
  backlight_device bd{};
  dev_set_drvdata(&bd.dev, &bl);
  bd.props.brightness = 0x40;
  sink.trace.clear();
  EXPECT_EQ(run([&] { return dp_aux_backlight_update_status(&bd); }), 0);
  EXPECT_TRUE(bl.enabled);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x721, {0x02}}, {0x722, {0x40, 0}}, {0x720, {0x01}}}));
  sink.trace.clear();
  // The record remembers that the panel is on, so a second update writes the level alone instead
  // of repeating the enable sequence.
  bd.props.brightness = 0x20;
  run([&] { return dp_aux_backlight_update_status(&bd); });
  EXPECT_EQ(writes(), (std::vector<Write>{{0x722, {0x20, 0}}}));
  sink.trace.clear();
  bd.props.power = 4;  // powered down
  run([&] { return dp_aux_backlight_update_status(&bd); });
  EXPECT_FALSE(bl.enabled);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x720, {0x00}}}));
  sink.trace.clear();
  bd.props.power = 0;
  bd.props.state = 1u << 0;  // suspended counts as blanked: nothing to do
  run([&] { return dp_aux_backlight_update_status(&bd); });
  EXPECT_TRUE(writes().empty());
}

// A panel's AUX backlight: made only for a panel whose TCON adjusts the
// backlight and takes the brightness over AUX, registered on the panel's
// device with the current level, and switched off until first shown.
TEST_F(BacklightTest, panel_aux_backlight_is_made_switched_off_and_comes_on_when_unblanked) {
  make_panel({.bit_count = 8, .min = 1, .max = 11, .mode = 2, .freq_cap = 0});
  orv::device panel_dev{};
  run([&] {
    // The device must be initialised before managed resources can be tied to it; they are released
    // together at the end.
    device_initialize(&panel_dev);
    return 0;
  });
  drm_panel panel{.dev = &panel_dev, .backlight = nullptr};
  drm_panel no_dev{};

  // Refusals touch nothing on the link.
  sink.trace.clear();
  EXPECT_EQ(run([&] { return drm_panel_dp_aux_backlight(nullptr, &aux); }), -EINVAL);
  EXPECT_EQ(run([&] { return drm_panel_dp_aux_backlight(&no_dev, &aux); }), -EINVAL);
  EXPECT_EQ(run([&] { return drm_panel_dp_aux_backlight(&panel, nullptr); }), -EINVAL);
  EXPECT_TRUE(sink.trace.empty());

  // Capabilities without TCON adjustment, or without brightness over AUX.
  for (const Bytes& caps_700 : {Bytes{0x03, 0x04, 0x02}, Bytes{0x03, 0x05, 0x00}}) {
    sink.load(0x700, caps_700);
    sink.trace.clear();
    // An unsupported panel is no error: the call returns 0 and leaves backlight null, so a caller
    // must test the pointer, not just the result.
    EXPECT_EQ(run([&] { return drm_panel_dp_aux_backlight(&panel, &aux); }), 0);
    EXPECT_NE(last_log.find("DP AUX backlight is not supported\n"), std::string::npos) << last_log;
    EXPECT_EQ(panel.backlight, nullptr);
    EXPECT_TRUE(writes().empty());
  }

  // A link that refuses the capability read gives its error.
  sink.add(Fault::kNativeNack, 40);
  EXPECT_LT(run([&] { return drm_panel_dp_aux_backlight(&panel, &aux); }), 0);
  EXPECT_EQ(panel.backlight, nullptr);
  sink.script.clear();

  sink.load(0x700, {0x03, 0x05, 0x02});
  sink.trace.clear();
  ASSERT_EQ(run([&] { return drm_panel_dp_aux_backlight(&panel, &aux); }), 0);
  // Owned by panel_dev through its managed resources, so bd and its record must not be used once
  // devres_release_all has run.
  backlight_device* bd = panel.backlight;
  ASSERT_NE(bd, nullptr);
  EXPECT_STREQ(bd->dev.kobj.name, "dp_aux_backlight");
  EXPECT_EQ(bd->dev.parent, &panel_dev);
  EXPECT_EQ(bd->props.type, 1);             // raw
  EXPECT_EQ(bd->props.brightness, 0x12);    // the level the panel had
  EXPECT_EQ(bd->props.max_brightness, 255);
  // Power, fb_blank and state bit 1 each count as blanked on their own, which is why all three are
  // reset below before update_status is called.
  EXPECT_EQ(bd->props.power, 4);            // switched off ...
  EXPECT_EQ(bd->props.fb_blank, 4);
  EXPECT_EQ(bd->props.state & 2u, 2u);
  EXPECT_TRUE(writes().empty());            // ... while it was never on
  auto* bl = static_cast<dp_aux_backlight*>(bl_get_data(bd));
  EXPECT_EQ(bl->base, bd);
  EXPECT_EQ(bl->aux, &aux);
  EXPECT_FALSE(bl->enabled);

  // Shown: enabled through the AUX registers at the brightness asked.
  bd->props.power = bd->props.fb_blank = 0;
  bd->props.state = 0;
  bd->props.brightness = 0x80;
  run([&] { return bd->ops->update_status(bd); });
  EXPECT_TRUE(bl->enabled);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x721, {0x02}}, {0x722, {0x80, 0}}, {0x720, {0x01}}}));

  // The backlight and its record go with the panel's device.
  run([&] { return devres_release_all(&panel_dev); });
}

}  // namespace
}  // namespace dptest
