// The model's DisplayPort receiver takes no TMDS signal.  A board lights
// an HDMI monitor behind a type 2 DP++ adaptor on its DisplayPort connector
// (the encoder sends HDMI); just before the picture is taken a native
// DisplayPort monitor's receiver answers on that line in the adaptor's
// place, as if the monitor had been swapped without the source hearing of
// it: the picture goes dark for that reason, and comes back once the
// receiver is gone again.  The other way round, a DisplayPort stream with
// no receiver on the line (a passive DP++ adaptor passes TMDS only) is dark
// too.  On the DCE scanout (both paths), the DCE 12 model and the DCN 2.0
// scanout.
#include <gtest/gtest.h>

#include <string>

#include "sim/display/dp_sink.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/gpu.h"

namespace {

namespace fx = sim::fixtures;

class DpSinkTmds : public ::testing::TestWithParam<const char*> {};

TEST_P(DpSinkTmds, a_displayport_monitor_given_tmds_is_dark) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b)) << GetParam();
  fx::BootOptions options;
  options.submit = false;
  options.frame_rate = false;
  std::string before, receiver, after, link;
  options.before_picture = [&](sim::Gpu& gpu) {
    sim::BoardConnector c;
    if (!sim::find_board_connector(gpu.profile().chip, b.connector, &c) || c.ddc_line < 0) return;
    const sim::ScanoutPicture adaptor = fx::scanout_picture(gpu);
    before = adaptor.lit() ? "lit" : adaptor.dark;
    link = adaptor.link;
    sim::DpSink* rx = gpu.dcn_display() ? gpu.dp_receiver(size_t(c.ddc_line))
                                        : gpu.attach_dp_receiver(size_t(c.ddc_line), false);
    if (!rx) return;
    rx->attached = true;
    const sim::ScanoutPicture dp = fx::scanout_picture(gpu);
    receiver = dp.lit() ? "lit" : dp.dark;
    rx->attached = false;
    const sim::ScanoutPicture gone = fx::scanout_picture(gpu);
    after = gone.lit() ? "lit" : gone.dark;
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_FALSE(o.hung) << o.board;
  EXPECT_EQ(before, "lit") << GetParam();
  EXPECT_EQ(link.rfind("HDMI ", 0), 0u) << GetParam() << ": " << link;
  EXPECT_EQ(receiver, "TMDS on a DisplayPort input") << GetParam();
  EXPECT_EQ(after, "lit") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Boards, DpSinkTmds,
                         ::testing::Values("VEZIZU_6780_legacy_DP_hdmi_dp2", "ZUVADIV_6640_dc_DP_hdmi_dp2",
                                           "ZEDA10_6860_dc_DP_hdmi_dp2", "ZIZA10_7310_dc_DP_hdmi_dp2"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A DisplayPort monitor lit over DP; just before the picture its receiver
// leaves the line (a DP++ adaptor in its place, unheard of by the source):
// the stream reaches no receiver, and lights again once it is back.
class DpStreamNoReceiver : public ::testing::TestWithParam<const char*> {};

TEST_P(DpStreamNoReceiver, a_displayport_stream_without_a_receiver_is_dark) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b)) << GetParam();
  fx::BootOptions options;
  options.submit = false;
  options.frame_rate = false;
  std::string before, gone, back, link;
  options.before_picture = [&](sim::Gpu& gpu) {
    sim::BoardConnector c;
    if (!sim::find_board_connector(gpu.profile().chip, b.connector, &c) || c.ddc_line < 0) return;
    const sim::ScanoutPicture dp = fx::scanout_picture(gpu);
    before = dp.lit() ? "lit" : dp.dark;
    link = dp.link;
    sim::DpSink* rx = gpu.dp_receiver(size_t(c.ddc_line));
    if (!rx) return;
    rx->attached = false;
    const sim::ScanoutPicture none = fx::scanout_picture(gpu);
    gone = none.lit() ? "lit" : none.dark;
    rx->attached = true;
    const sim::ScanoutPicture again = fx::scanout_picture(gpu);
    back = again.lit() ? "lit" : again.dark;
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_FALSE(o.hung) << o.board;
  EXPECT_EQ(before, "lit") << GetParam();
  EXPECT_EQ(link.rfind("DP ", 0), 0u) << GetParam() << ": " << link;
  EXPECT_EQ(gone, "DisplayPort signalling with no DisplayPort receiver") << GetParam();
  EXPECT_EQ(back, "lit") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Boards, DpStreamNoReceiver,
                         ::testing::Values("VEZIZU_6780_legacy_DP", "ZUVADIV_6640_dc_DP", "ZEDA10_6860_dc_DP",
                                           "ZIZA10_7310_dc_DP"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
