// Display mode to Display Core timing: encoding, colour depth, VICs,
// polarities and colour space from a DRM mode and the sink's display
// information; the TMDS depth fit; scaling rectangles; the highest-refresh
// mode and its variants; the HDR static-metadata packet.  Expected values
// are worked out by hand from the CEA timings and the rules of each step.
#include <cstring>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_display_info.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_property.h"
#include "include/kernel/list.h"
#include "tests/dc/dc_machine.h"

namespace dmtiming {

using namespace orv;

// Copies the table entry so a test can edit its mode freely, then clears the copied list link,
// which would still hold the table entry's pointers. The crtc_ fields are filled from the plain
// ones because dm_fill_stream_timing_from_mode reads them unless the mode is the connector's video
// mode. An unknown VIC records a failure and returns a zeroed mode; ASSERT_NE can't be used here
// because it needs a void function.
drm_display_mode cea(int vic) {
  drm_display_mode m{};
  const drm_display_mode* table = cea_mode_for_vic(vic);
  EXPECT_NE(nullptr, table) << vic;
  if (!table) return m;
  m = *table;
  m.head = {};
  drm_mode_set_crtc_timings(&m, 0);
  return m;
}

// Builds a mode with a fixed blanking shape: the horizontal sync starts 48 pixels after the active
// area and is 32 wide, the vertical one starts after 3 lines and lasts 5. The totals must
// therefore be at least h + 80 and v + 8. The flags stay zero, so both polarities read as
// negative, and sizes are narrowed to 16 bits.
drm_display_mode plain(int h, int v, int h_total, int v_total, int clock_khz, u8 type = 0) {
  drm_display_mode m{};
  m.clock = clock_khz;
  m.h_display = static_cast<u16>(h);
  m.h_sync_start = static_cast<u16>(h + 48);
  m.h_sync_end = static_cast<u16>(h + 80);
  m.h_total = static_cast<u16>(h_total);
  m.v_display = static_cast<u16>(v);
  m.v_sync_start = static_cast<u16>(v + 3);
  m.v_sync_end = static_cast<u16>(v + 8);
  m.v_total = static_cast<u16>(v_total);
  m.type = type;
  drm_mode_set_crtc_timings(&m, 0);
  return m;
}

// Holds one connector, one stream and the view that ties them to the video-mode cache. A test
// adjusts these, calls fill or a single step, then reads the stream. The stream is reused between
// calls in a test, so a value from an earlier call stays unless the step overwrites it or the test
// resets it.
class DmTimingTest : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<drm_connector> connector = std::make_unique<drm_connector>();
  std::unique_ptr<dc_stream_state> stream = std::make_unique<dc_stream_state>();
  dc_transfer_func out_tf{};
  // Storage for the highest-refresh mode, shared by every call through view. A nonzero clock marks
  // it as found, so setting the clock back to zero makes the next call search again.
  drm_display_mode vid_base{};
  dm_timing_connector view{};
  // Keeps the listed modes alive. The list links sit inside the modes, so each mode is allocated
  // separately; storing them by value would move them, and break the links, when the vector grows.
  std::vector<std::unique_ptr<drm_display_mode>> owned;

  void SetUp() override {
    dctest::DcMachineTest::SetUp();
    // Both heads must be initialised before add links a mode or a search walks the lists; a zeroed
    // list_head is not an empty list.
    INIT_LIST_HEAD(&connector->modes);
    INIT_LIST_HEAD(&connector->probed_modes);
    connector->connector_type = DRM_MODE_CONNECTOR_HDMIA;
    stream->signal = SIGNAL_TYPE_HDMI_TYPE_A;
    // Starts from a type and curve that differ from the expected predefined sRGB, so a fill that
    // leaves the transfer function alone is noticed.
    out_tf.type = TF_TYPE_BYPASS;
    out_tf.tf = TRANSFER_FUNCTION_PQ;
    stream->out_transfer_func = &out_tf;
    view.base = connector.get();
    view.zuvedaza_vid_base = &vid_base;
  }
  // Appends a copy at the tail, so list order is call order, which matters when no mode is
  // preferred and the first one decides the size. The returned pointer lets a test change the
  // listed mode afterwards.
  drm_display_mode* add(const drm_display_mode& m, bool probed = false) {
    owned.push_back(std::make_unique<drm_display_mode>(m));
    list_add_tail(&owned.back()->head, probed ? &connector->probed_modes : &connector->modes);
    return owned.back().get();
  }
  drm_display_info& info() { return connector->display_info; }
  // Runs the whole conversion on the fixture's stream. A requested depth of 0 sets no cap, and a
  // null old stream means that VIC and polarities come from the mode.
  void fill(const drm_display_mode& m, int requested_bpc = 0, const dc_stream_state* old = nullptr) {
    machine.run_program([&] { dm_fill_stream_timing_from_mode(stream.get(), &m, &view, nullptr, old, requested_bpc); });
  }
  // Sets the bit for one VIC in a bitmap made of longs. With 64-bit longs, VIC 97 lands in word 1,
  // bit 33.
  static void set_vic(unsigned long* map, int vic) {
    map[vic / (8 * sizeof(unsigned long))] |= 1ul << (vic % (8 * sizeof(unsigned long)));
  }
};

}  // namespace dmtiming

using dmtiming::DmTimingTest;
using namespace orv;
namespace dt = dmtiming;

TEST_F(DmTimingTest, timing_fields_of_a_cea_mode) {
  stream->signal = SIGNAL_TYPE_DISPLAY_PORT;
  // Nonzero borders go in so that the zeros checked below must have been written by the fill.
  stream->timing.h_border_left = stream->timing.v_border_bottom = 7;
  drm_display_mode m = dt::cea(16);  // 1920x1080 at 60 Hz
  fill(m);
  const dc_crtc_timing& t = stream->timing;
  EXPECT_EQ(0u, t.h_border_left);
  EXPECT_EQ(0u, t.v_border_bottom);
  EXPECT_EQ(1920u, t.h_addressable);
  EXPECT_EQ(2200u, t.h_total);
  EXPECT_EQ(88u, t.h_front_porch);
  EXPECT_EQ(44u, t.h_sync_width);
  EXPECT_EQ(1080u, t.v_addressable);
  EXPECT_EQ(1125u, t.v_total);
  EXPECT_EQ(4u, t.v_front_porch);
  EXPECT_EQ(5u, t.v_sync_width);
  // The mode clock is in kHz and the stream clock in units of 100 Hz, so 148500 becomes 1485000.
  EXPECT_EQ(1485000u, t.pix_clk_100hz);
  EXPECT_EQ(16u, t.vic);
  EXPECT_EQ(0u, t.hdmi_vic);
  EXPECT_EQ(1u, t.flags.HSYNC_POSITIVE_POLARITY);
  EXPECT_EQ(1u, t.flags.VSYNC_POSITIVE_POLARITY);
  EXPECT_EQ(PIXEL_ENCODING_RGB, t.pixel_encoding);
  EXPECT_EQ(COLOR_DEPTH_888, t.display_color_depth);
  EXPECT_EQ(TIMING_3D_FORMAT_NONE, t.timing_3d_format);
  EXPECT_EQ(ASPECT_RATIO_16_9, t.aspect_ratio);
  EXPECT_EQ(COLOR_SPACE_SRGB, stream->output_color_space);
  EXPECT_EQ(TF_TYPE_PREDEFINED, out_tf.type);
  EXPECT_EQ(TRANSFER_FUNCTION_SRGB, out_tf.tf);

  // Negative polarities come from clear flag bits; an old stream's VIC and
  // polarities are kept instead.
  m.flags &= ~(DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_PVSYNC);
  fill(m);
  EXPECT_EQ(0u, stream->timing.flags.HSYNC_POSITIVE_POLARITY);
  EXPECT_EQ(0u, stream->timing.flags.VSYNC_POSITIVE_POLARITY);
  auto old = std::make_unique<dc_stream_state>();
  // VIC 5 and a positive horizontal polarity both disagree with the mode, which is VIC 16 with its
  // polarity flags cleared, so these results can only come from the old stream.
  old->timing.vic = 5;
  old->timing.flags.HSYNC_POSITIVE_POLARITY = 1;
  fill(m, 0, old.get());
  EXPECT_EQ(5u, stream->timing.vic);
  EXPECT_EQ(1u, stream->timing.flags.HSYNC_POSITIVE_POLARITY);
  EXPECT_EQ(0u, stream->timing.flags.VSYNC_POSITIVE_POLARITY);
}

TEST_F(DmTimingTest, crtc_fields_unless_the_mode_is_the_video_mode) {
  stream->signal = SIGNAL_TYPE_DISPLAY_PORT;
  drm_display_mode m = dt::plain(2560, 1440, 2720, 1481, 241500, DRM_MODE_TYPE_PREFERRED);
  // Adjusted copies that differ from the mode's own fields.
  drm_display_mode adjusted = m;
  // Only the crtc_ copies change; the plain fields still equal those of m. That lets the same
  // adjusted mode miss the video mode while the connector is empty and match it once m is listed.
  adjusted.crtc_h_display = 2000;
  adjusted.crtc_h_sync_start = 2010;
  adjusted.crtc_h_sync_end = 2030;
  adjusted.crtc_h_total = 2100;
  adjusted.crtc_v_display = 1000;
  adjusted.crtc_v_sync_start = 1002;
  adjusted.crtc_v_sync_end = 1005;
  adjusted.crtc_v_total = 1010;
  adjusted.crtc_clock = 100000;
  fill(adjusted);  // no modes on the connector: not a video mode
  EXPECT_EQ(2000u, stream->timing.h_addressable);
  EXPECT_EQ(2100u, stream->timing.h_total);
  // The porch is sync start minus active size, 2010 - 2000 = 10, and the width is sync end minus
  // sync start, 2030 - 2010 = 20. The vertical values follow in the same way from 1000, 1002 and
  // 1005.
  EXPECT_EQ(10u, stream->timing.h_front_porch);
  EXPECT_EQ(20u, stream->timing.h_sync_width);
  EXPECT_EQ(1000u, stream->timing.v_addressable);
  EXPECT_EQ(1010u, stream->timing.v_total);
  EXPECT_EQ(2u, stream->timing.v_front_porch);
  EXPECT_EQ(3u, stream->timing.v_sync_width);
  EXPECT_EQ(1000000u, stream->timing.pix_clk_100hz);

  add(m);  // now the connector's highest-refresh mode of its size
  // The earlier fill found no mode and so cached nothing, which is why the newly added one is
  // picked up here. The plain fields are now used throughout, including the clock: 241500 kHz
  // gives 2415000, not the 1000000 of crtc_clock.
  fill(adjusted);
  EXPECT_EQ(2560u, stream->timing.h_addressable);
  EXPECT_EQ(2720u, stream->timing.h_total);
  EXPECT_EQ(48u, stream->timing.h_front_porch);
  EXPECT_EQ(32u, stream->timing.h_sync_width);
  EXPECT_EQ(1440u, stream->timing.v_addressable);
  EXPECT_EQ(1481u, stream->timing.v_total);
  EXPECT_EQ(3u, stream->timing.v_front_porch);
  EXPECT_EQ(5u, stream->timing.v_sync_width);
  EXPECT_EQ(2415000u, stream->timing.pix_clk_100hz);
}

TEST_F(DmTimingTest, encoding_and_colour_space_by_signal_and_sink) {
  struct Case {
    const char* what;
    int vic;
    signal_type signal;
    bool y420_only, y420_also, force_420, sink_444, y_only;
    dc_pixel_encoding enc;
    dc_color_space cs;
  };
  // The rows show the order of choice. A 4:2:0-only VIC forces 4:2:0 on HDMI but not on
  // DisplayPort, while the force flag works on DisplayPort for a 4:2:0-also VIC. After that, 4:4:4
  // needs both an HDMI signal and a sink that lists it, and the rest is RGB. YCbCr modes take
  // BT.601 or BT.709 by pixel clock, and RGB takes sRGB whatever the clock.
  const Case cases[] = {
      {"4K 4:2:0-only VIC on HDMI", 97, SIGNAL_TYPE_HDMI_TYPE_A, true, false, false, true, false,
       PIXEL_ENCODING_YCBCR420, COLOR_SPACE_YCBCR709},
      {"the same mode on DP", 97, SIGNAL_TYPE_DISPLAY_PORT, true, false, false, true, false, PIXEL_ENCODING_RGB,
       COLOR_SPACE_SRGB},
      {"4:2:0-also, forced", 97, SIGNAL_TYPE_DISPLAY_PORT, false, true, true, false, false, PIXEL_ENCODING_YCBCR420,
       COLOR_SPACE_YCBCR709},
      {"4:2:0-also, not forced", 97, SIGNAL_TYPE_HDMI_TYPE_A, false, true, false, true, false,
       PIXEL_ENCODING_YCBCR444, COLOR_SPACE_YCBCR709},
      {"480p at 27 MHz in 4:4:4", 2, SIGNAL_TYPE_HDMI_TYPE_A, false, false, false, true, false,
       PIXEL_ENCODING_YCBCR444, COLOR_SPACE_YCBCR601},
      {"480p Y-only", 2, SIGNAL_TYPE_HDMI_TYPE_A, false, false, false, true, true, PIXEL_ENCODING_YCBCR444,
       COLOR_SPACE_YCBCR601_LIMITED},
      {"720p at 74.25 MHz in 4:4:4", 4, SIGNAL_TYPE_HDMI_TYPE_A, false, false, false, true, false,
       PIXEL_ENCODING_YCBCR444, COLOR_SPACE_YCBCR709},
      {"720p Y-only", 4, SIGNAL_TYPE_HDMI_TYPE_A, false, false, false, true, true, PIXEL_ENCODING_YCBCR444,
       COLOR_SPACE_YCBCR709_LIMITED},
      {"720p on an RGB-only sink", 4, SIGNAL_TYPE_HDMI_TYPE_A, false, false, false, false, false, PIXEL_ENCODING_RGB,
       COLOR_SPACE_SRGB},
      {"720p 4:4:4 sink on DP", 4, SIGNAL_TYPE_DISPLAY_PORT, false, false, false, true, false, PIXEL_ENCODING_RGB,
       COLOR_SPACE_SRGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info() = drm_display_info{};
    // VIC 97 runs at 594 MHz, which fits under 600 MHz at 8 bits. The depth fallback therefore
    // cannot switch the 4:2:0-also row to 4:2:0 and hide the choice under test.
    info().max_tmds_clock = 600000;
    info().hdmi.scdc.supported = true;
    if (c.y420_only) set_vic(info().hdmi.y420_vdb_modes, c.vic);
    if (c.y420_also) set_vic(info().hdmi.y420_cmdb_modes, c.vic);
    if (c.sink_444) info().color_formats = DRM_COLOR_FORMAT_RGB444 | DRM_COLOR_FORMAT_YCBCR444;
    view.force_yuv420_output = c.force_420;
    stream->signal = c.signal;
    stream->timing = dc_crtc_timing{};
    // Y_ONLY is an input that the fill reads from the stream's own timing, where it selects the
    // limited colour spaces. It has to be set after the timing is cleared and before fill, and the
    // fill must not wipe it first.
    stream->timing.flags.Y_ONLY = c.y_only;
    fill(dt::cea(c.vic));
    EXPECT_EQ(c.enc, stream->timing.pixel_encoding);
    EXPECT_EQ(c.cs, stream->output_color_space);
    EXPECT_EQ(static_cast<u32>(c.vic), stream->timing.vic);
    EXPECT_EQ(COLOR_DEPTH_888, stream->timing.display_color_depth);
  }
}

TEST_F(DmTimingTest, bt709_starts_above_27_03_mhz) {
  info().color_formats = DRM_COLOR_FORMAT_YCBCR444;
  const struct {
    int clock_khz;
    // The boundary is inclusive on the BT.601 side: 27030 kHz is still BT.601, and one kHz more is
    // BT.709. The sink offers 4:4:4 because an RGB stream would get sRGB at either clock.
    dc_color_space cs;
  } cases[] = {{27030, COLOR_SPACE_YCBCR601}, {27031, COLOR_SPACE_YCBCR709}};
  for (const auto& c : cases) {
    fill(dt::plain(720, 480, 858, 525, c.clock_khz));
    EXPECT_EQ(PIXEL_ENCODING_YCBCR444, stream->timing.pixel_encoding);
    EXPECT_EQ(c.cs, stream->output_color_space) << c.clock_khz;
  }
}

TEST_F(DmTimingTest, hdmi_depth_falls_back_to_the_tmds_limit) {
  // A 12-bpc sink at 300 MHz with a 297 MHz mode: 445.5 MHz at 12 bits,
  // 371.25 at 10, 297 at 8.
  info().bpc = 12;
  info().max_tmds_clock = 300000;
  // Needed for the HDMI VIC to be reported; the fill then puts 1 in hdmi_vic and leaves vic at
  // zero.
  info().has_hdmi_infoframe = true;
  fill(dt::cea(95));  // 3840x2160 at 30 Hz, HDMI VIC 1
  EXPECT_EQ(COLOR_DEPTH_888, stream->timing.display_color_depth);
  EXPECT_EQ(PIXEL_ENCODING_RGB, stream->timing.pixel_encoding);
  EXPECT_EQ(1u, stream->timing.hdmi_vic);
  EXPECT_EQ(0u, stream->timing.vic);  // the HDMI VIC replaces the AVI one

  // 594 MHz on a 340 MHz sink does not fit at 8 bits; a 4:2:0-also mode
  // switches to 4:2:0 and fits there.
  info().bpc = 8;
  info().max_tmds_clock = 340000;
  info().hdmi.scdc.supported = true;
  set_vic(info().hdmi.y420_cmdb_modes, 97);
  // 4:2:0 halves the TMDS clock, so 594 MHz becomes 297 MHz at 8 bits, which is under the 340 MHz
  // limit.
  fill(dt::cea(97));
  EXPECT_EQ(PIXEL_ENCODING_YCBCR420, stream->timing.pixel_encoding);
  EXPECT_EQ(COLOR_DEPTH_888, stream->timing.display_color_depth);
  EXPECT_EQ(COLOR_SPACE_YCBCR709, stream->output_color_space);

  // A 4:2:0 stream takes its depth from the sink's 4:2:0 deep-colour bits
  // (30-bit here), not from its RGB depth.
  info() = drm_display_info{};
  info().bpc = 8;
  info().max_tmds_clock = 600000;
  info().hdmi.scdc.supported = true;
  info().hdmi.y420_dc_modes = 0x1;
  set_vic(info().hdmi.y420_vdb_modes, 97);
  fill(dt::cea(97));
  EXPECT_EQ(PIXEL_ENCODING_YCBCR420, stream->timing.pixel_encoding);
  EXPECT_EQ(COLOR_DEPTH_101010, stream->timing.display_color_depth);  // 371.25 MHz fits
  // Clears the whole word holding VIC 97, so the mode is no longer 4:2:0-only. The deep-colour bit
  // stays set but has no effect, since the stream is not 4:2:0.
  info().hdmi.y420_vdb_modes[97 / (8 * sizeof(unsigned long))] = 0;
  info().max_tmds_clock = 340000;

  // Without the 4:2:0 option the encoding stays and the depth with it.
  info().hdmi.y420_cmdb_modes[97 / (8 * sizeof(unsigned long))] = 0;
  fill(dt::cea(97));
  // 594 MHz still exceeds 340 MHz here. When neither a lower depth nor 4:2:0 is available, the
  // fill keeps RGB at 8 bits rather than reporting an error.
  EXPECT_EQ(PIXEL_ENCODING_RGB, stream->timing.pixel_encoding);
  EXPECT_EQ(COLOR_DEPTH_888, stream->timing.display_color_depth);
}

TEST_F(DmTimingTest, fit_hdmi_color_depth) {
  struct Case {
    u32 pix_100hz;
    dc_pixel_encoding enc;
    dc_color_depth depth;
    s32 max_tmds;
    bool ok;
    dc_color_depth result;
  };
  // The clock needed is the pixel clock, halved for 4:2:0, times depth over 8, compared with a
  // limit in kHz. At 297 MHz, 10 bits needs 297 * 10 / 8 = 371.25 MHz, so a limit of 371250 just
  // fits, while the 4:2:0 row at 371249 drops to 8 bits. On failure the depth is left as it was
  // passed in: 16 bits needs 594 MHz, does not fit in 500, and remains 16. Depths of 6 bits or
  // undefined fail even at 27 MHz, far below the limit.
  const Case cases[] = {
      {2970000, PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, 300000, true, COLOR_DEPTH_888},
      {2970000, PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, 450000, true, COLOR_DEPTH_121212},
      {2970000, PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, 371250, true, COLOR_DEPTH_101010},
      {2970000, PIXEL_ENCODING_RGB, COLOR_DEPTH_161616, 600000, true, COLOR_DEPTH_161616},
      {2970000, PIXEL_ENCODING_RGB, COLOR_DEPTH_161616, 500000, false, COLOR_DEPTH_161616},  // 14 bits ends it
      {5940000, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, 371250, true, COLOR_DEPTH_101010},
      {5940000, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, 371249, true, COLOR_DEPTH_888},
      {5940000, PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 340000, false, COLOR_DEPTH_888},
      {270000, PIXEL_ENCODING_RGB, COLOR_DEPTH_666, 600000, false, COLOR_DEPTH_666},
      {270000, PIXEL_ENCODING_RGB, COLOR_DEPTH_UNDEFINED, 600000, false, COLOR_DEPTH_UNDEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pix_100hz << "/" << c.enc << "/" << c.depth << "/" << c.max_tmds);
    dc_crtc_timing t{};
    t.pix_clk_100hz = c.pix_100hz;
    t.pixel_encoding = c.enc;
    t.display_color_depth = c.depth;
    drm_display_info di{};
    di.max_tmds_clock = c.max_tmds;
    // Starts as the opposite of the expected result, so a call that never sets it fails the check.
    bool ok = !c.ok;
    machine.run_program([&] { ok = dm_fit_hdmi_color_depth(&t, &di); });
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.result, t.display_color_depth);
  }
}

TEST_F(DmTimingTest, color_depth_from_display_info) {
  struct Case {
    u32 bpc;
    u8 y420_dc;
    bool is_y420;
    int requested;
    u32 code;
  };
  // A nonzero request caps the sink's depth, and the result is rounded down to an even number: 12
  // capped at 11 gives 10, and capped at 7 gives 6. A cap of 1 rounds to 0, which gives 8 bits
  // just as an unknown sink depth does. Without a cap nothing is rounded, so a sink depth of 9 is
  // undefined. For 4:2:0 the sink's bpc is ignored and the highest deep-colour bit wins, 0x1 for
  // 10, 0x2 for 12 and 0x4 for 16, with 8 if none is set.
  const Case cases[] = {
      {12, 0, false, 0, COLOR_DEPTH_121212},  {12, 0, false, 11, COLOR_DEPTH_101010},
      {0, 0, false, 0, COLOR_DEPTH_888},      {10, 0, false, 16, COLOR_DEPTH_101010},
      {6, 0, false, 0, COLOR_DEPTH_666},      {14, 0, false, 0, COLOR_DEPTH_141414},
      {16, 0, false, 0, COLOR_DEPTH_161616},  {12, 0, false, 7, COLOR_DEPTH_666},
      {12, 0, false, 1, COLOR_DEPTH_888},     {9, 0, false, 0, COLOR_DEPTH_UNDEFINED},
      {12, 0, true, 0, COLOR_DEPTH_888},      {12, 0x1, true, 0, COLOR_DEPTH_101010},
      {8, 0x3, true, 0, COLOR_DEPTH_121212},  {8, 0x7, true, 0, COLOR_DEPTH_161616},
      {8, 0x4, true, 10, COLOR_DEPTH_101010}, {8, 0x7, false, 0, COLOR_DEPTH_888},
  };
  for (const Case& c : cases) {
    info().bpc = c.bpc;
    info().hdmi.y420_dc_modes = c.y420_dc;
    u32 code = 99;
    machine.run_program([&] { code = dm_color_depth_from_display_info(connector.get(), c.is_y420, c.requested); });
    EXPECT_EQ(c.code, code) << c.bpc << "/" << int(c.y420_dc) << "/" << c.is_y420 << "/" << c.requested;
  }
}

TEST_F(DmTimingTest, scaling_rectangles) {
  struct Case {
    const char* what;
    int src_w, src_h;
    u32 out_w, out_h;
    int scaling;
    bool underscan;
    u8 hborder, vborder;
    rect dst;
  };
  // Fitting 1280x1024 into 1920x1080 is limited by height: the width is 1280 * 1080 / 1024 = 1350,
  // centred at (1920 - 1350) / 2 = 285. Borders are totals for both sides and come off after the
  // fit, so a horizontal border of 30 moves x by 15 to 300 and leaves a width of 1320. They count
  // only when underscan is on. If either source dimension is zero there is no ratio to keep, and
  // the whole output is used.
  const Case cases[] = {
      {"full aspect", 1280, 1024, 1920, 1080, DRM_MODE_SCALE_ASPECT, false, 0, 0, {285, 0, 1350, 1080}},
      {"none keeps the aspect too", 1280, 1024, 1920, 1080, DRM_MODE_SCALE_NONE, false, 0, 0, {285, 0, 1350, 1080}},
      {"aspect on a taller output", 1920, 1080, 1920, 1200, DRM_MODE_SCALE_ASPECT, false, 0, 0, {0, 60, 1920, 1080}},
      {"centre", 1280, 1024, 1920, 1080, DRM_MODE_SCALE_CENTER, false, 0, 0, {320, 28, 1280, 1024}},
      {"full", 1280, 1024, 1920, 1080, DRM_MODE_SCALE_FULLSCREEN, false, 0, 0, {0, 0, 1920, 1080}},
      {"full with underscan", 1920, 1080, 1920, 1080, DRM_MODE_SCALE_FULLSCREEN, true, 40, 20, {20, 10, 1880, 1060}},
      {"borders without underscan", 1920, 1080, 1920, 1080, DRM_MODE_SCALE_FULLSCREEN, false, 40, 20,
       {0, 0, 1920, 1080}},
      {"aspect with underscan", 1280, 1024, 1920, 1080, DRM_MODE_SCALE_ASPECT, true, 30, 10, {300, 5, 1320, 1070}},
      {"a source without pixels keeps the output", 0, 0, 1920, 1080, DRM_MODE_SCALE_ASPECT, false, 0, 0,
       {0, 0, 1920, 1080}},
      {"a source without columns", 0, 1080, 1920, 1080, DRM_MODE_SCALE_ASPECT, false, 0, 0, {0, 0, 1920, 1080}},
      {"a source without lines", 1920, 0, 1920, 1080, DRM_MODE_SCALE_ASPECT, false, 0, 0, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drm_display_mode m = dt::plain(c.src_w, c.src_h, c.src_w + 160, c.src_h + 40, 100000);
    stream->timing.h_addressable = c.out_w;
    stream->timing.v_addressable = c.out_h;
    // The struct takes the vertical border before the horizontal one, the reverse of the table's
    // order.
    const dm_timing_scaling s = {c.scaling, c.vborder, c.hborder, c.underscan};
    const std::string board = on_board([&] { dm_update_stream_scaling(&m, &s, stream.get()); });
    EXPECT_EQ(0, stream->src.x);
    EXPECT_EQ(0, stream->src.y);
    EXPECT_EQ(c.src_w, stream->src.width);
    EXPECT_EQ(c.src_h, stream->src.height);
    EXPECT_EQ(c.dst.x, stream->dst.x);
    EXPECT_EQ(c.dst.y, stream->dst.y);
    EXPECT_EQ(c.dst.width, stream->dst.width);
    EXPECT_EQ(c.dst.height, stream->dst.height);
    // The message is matched in full, including the two spaces between fields and the newline, so
    // changing its wording or spacing breaks this test.
    EXPECT_NE(std::string::npos, board.find("Destination Rectangle x:" + std::to_string(c.dst.x) + "  y:" +
                                            std::to_string(c.dst.y) + "  width:" + std::to_string(c.dst.width) +
                                            "  height:" + std::to_string(c.dst.height) + "\n"))
        << board;
  }

  // Without a connector state the whole output; without a mode nothing.
  drm_display_mode m = dt::plain(1280, 1024, 1440, 1066, 108000);
  stream->timing.h_addressable = 1920;
  stream->timing.v_addressable = 1080;
  // A null scaling state means no aspect fit: 1280x1024 is stretched over the full 1920x1080,
  // where the aspect row above gives 1350 columns.
  machine.run_program([&] { dm_update_stream_scaling(&m, nullptr, stream.get()); });
  EXPECT_EQ(0, stream->dst.x);
  EXPECT_EQ(1920, stream->dst.width);
  EXPECT_EQ(1080, stream->dst.height);
  EXPECT_EQ(1280, stream->src.width);
  // 77 is a marker: a null mode must return before any rectangle is written.
  stream->dst.width = 77;
  machine.run_program([&] { dm_update_stream_scaling(nullptr, nullptr, stream.get()); });
  EXPECT_EQ(77, stream->dst.width);
}

TEST_F(DmTimingTest, highest_refresh_mode_of_the_preferred_size) {
  // 1920x1080 at 60 (preferred), 120 and 144 Hz; 1280x720 at 240 Hz.
  add(dt::plain(1920, 1080, 2200, 1125, 148500, DRM_MODE_TYPE_PREFERRED));
  add(dt::plain(1920, 1080, 2200, 1125, 297000));
  drm_display_mode* best = add(dt::plain(1920, 1080, 2200, 1125, 356400));
  // At 356400 kHz over 2200 x 1126 this runs slightly slower than the 144 Hz mode and rounds to
  // the same whole number. The earlier mode has to stay chosen, which the v_total check of 1125
  // below confirms.
  add(dt::plain(1920, 1080, 2200, 1126, 356400));  // 143.9 Hz: not higher
  add(dt::plain(1280, 720, 1650, 750, 297000));
  // This mode and the next refresh at about 195 and 242 Hz, above the expected 144. They would win
  // if only one dimension were compared with the preferred size.
  add(dt::plain(1920, 1200, 2080, 1235, 500000));  // same width, other height
  add(dt::plain(1680, 1080, 1840, 1125, 500000));  // same height, other width

  const drm_display_mode* got = nullptr;
  machine.run_program([&] { got = dm_find_highest_refresh_mode(&view, false); });
  // The result is the cache filled with a copy, not the list entry itself, so later changes to the
  // listed mode do not reach it.
  ASSERT_EQ(&vid_base, got);
  EXPECT_EQ(356400, vid_base.clock);
  EXPECT_EQ(1125, vid_base.v_total);

  // Cached from then on, whatever the lists hold.
  best->clock = 1;
  machine.run_program([&] { got = dm_find_highest_refresh_mode(&view, true); });
  EXPECT_EQ(&vid_base, got);
  EXPECT_EQ(356400, vid_base.clock);
}

TEST_F(DmTimingTest, highest_refresh_mode_without_preferred_or_modes) {
  // Starts non-null so that the null result must come from the call.
  const drm_display_mode* got = &vid_base;
  std::string board = on_board([&] { got = dm_find_highest_refresh_mode(&view, false); });
  EXPECT_EQ(nullptr, got);
  EXPECT_NE(std::string::npos, board.find("No preferred mode found in EDID\n")) << board;

  // No preferred mode: the first of the mode list, then its size's best;
  // the probed list is searched when asked for.
  add(dt::plain(2560, 1440, 2720, 1481, 241500));
  add(dt::plain(2560, 1440, 2720, 1481, 483000));
  add(dt::plain(2560, 1440, 2720, 1481, 600000), true);
  machine.run_program([&] { got = dm_find_highest_refresh_mode(&view, false); });
  EXPECT_EQ(483000, vid_base.clock);
  // Empties the cache; without this the next call would return the 483000 kHz mode and never look
  // at the probed list.
  vid_base.clock = 0;
  machine.run_program([&] { got = dm_find_highest_refresh_mode(&view, true); });
  EXPECT_EQ(600000, vid_base.clock);
  // A preferred mode beats list order even when it comes second and refreshes more slowly. It also
  // moves the search to its own size, where it is the only candidate.
  add(dt::plain(1920, 1080, 2200, 1125, 148500, DRM_MODE_TYPE_PREFERRED), true);
  vid_base.clock = 0;
  machine.run_program([&] { got = dm_find_highest_refresh_mode(&view, true); });
  EXPECT_EQ(148500, vid_base.clock);
  EXPECT_EQ(1920, vid_base.h_display);
}

TEST_F(DmTimingTest, video_mode_and_its_front_porch_variants) {
  const drm_display_mode base = dt::plain(2560, 1440, 2720, 1481, 241500, DRM_MODE_TYPE_PREFERRED);
  struct Case {
    const char* what;
    int dclock, dh_skew, dv_total, dv_sync_start, dv_sync_end, dh_total;
    bool video;
  };
  // A variant counts as the video mode only if the vertical total, sync start and sync end all
  // move by the same amount, which changes the front porch and nothing else. Moving by -2 shortens
  // the porch from 3 lines to 1 and still matches. Moving the total alone changes the back porch,
  // and ending the sync one line early changes its width, so both are refused. Clock, skew and
  // horizontal timing must be equal.
  const Case cases[] = {
      {"the mode itself", 0, 0, 0, 0, 0, 0, true},
      {"a longer vertical front porch", 0, 0, 100, 100, 100, 0, true},
      {"a shorter one", 0, 0, -2, -2, -2, 0, true},
      {"total without the sync", 0, 0, 100, 0, 0, 0, false},
      {"sync end off", 0, 0, 100, 100, 99, 0, false},
      {"another clock", 1, 0, 0, 0, 0, 0, false},
      {"another skew", 0, 1, 0, 0, 0, 0, false},
      {"another h total", 0, 0, 0, 0, 0, 4, false},
  };
  bool video = false;
  drm_display_mode probe = base;
  machine.run_program([&] { video = dm_is_zuvedaza_video_mode(&probe, &view); });
  // The empty lists leave the cache empty too, so adding base afterwards still takes effect.
  EXPECT_FALSE(video);  // the connector has no modes
  add(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drm_display_mode m = base;
    m.clock += c.dclock;
    m.h_skew = static_cast<u16>(m.h_skew + c.dh_skew);
    m.h_total = static_cast<u16>(m.h_total + c.dh_total);
    m.v_total = static_cast<u16>(m.v_total + c.dv_total);
    m.v_sync_start = static_cast<u16>(m.v_sync_start + c.dv_sync_start);
    m.v_sync_end = static_cast<u16>(m.v_sync_end + c.dv_sync_end);
    machine.run_program([&] { video = dm_is_zuvedaza_video_mode(&m, &view); });
    EXPECT_EQ(c.video, video);
  }
  // Each horizontal field on its own.
  for (int field = 0; field < 3; ++field) {
    drm_display_mode m = base;
    if (field == 0) m.h_display = static_cast<u16>(m.h_display + 8);
    if (field == 1) m.h_sync_start = static_cast<u16>(m.h_sync_start + 8);
    if (field == 2) m.h_sync_end = static_cast<u16>(m.h_sync_end + 8);
    machine.run_program([&] { video = dm_is_zuvedaza_video_mode(&m, &view); });
    EXPECT_FALSE(video) << field;
  }
}

namespace dmtiming {

// The 30-byte metadata record a program hands in: type word, EOTF, the
// static metadata descriptor id, then primaries, white point, mastering
// luminances and content light levels as little-endian 16-bit values.
struct HdrBlob {
  drm_property_blob blob{};
  u8 data[30] = {};
  HdrBlob() {
    data[4] = 2;  // SMPTE ST 2084
    // Gives bytes 6 to 29 the distinct values 0x16 to 0x2D, so a payload copied to the wrong
    // offset shows up in the comparison.
    for (int i = 6; i < 30; ++i) data[i] = static_cast<u8>(0x10 + i);
    blob.length = sizeof(data);
    blob.data = data;
  }
};

}  // namespace dmtiming

TEST_F(DmTimingTest, hdr_packet_by_connector_type) {
  dt::HdrBlob md;
  // One bit per EOTF number: the record's EOTF 2 needs bit 2, which 0x07 contains.
  connector->hdr_sink_metadata.hdmi_type1.eotf = 0x07;
  drm_connector_state state{};
  state.connector = connector.get();
  state.hdr_output_metadata = &md.blob;
  dc_info_packet p;
  int ret = 1;

  struct Case {
    int type;
    u8 hb[4];
    int payload_at;
  };
  // HDMI puts the type, version and length in the header and the checksum in sb[0], so the payload
  // starts at 1. On DisplayPort and eDP the version and length take sb[0] and sb[1], which moves
  // the payload to 2. The 26 payload bytes are the record from its EOTF on, without the 4-byte
  // type word.
  const Case cases[] = {
      {DRM_MODE_CONNECTOR_HDMIA, {0x87, 0x01, 0x1A, 0x00}, 1},
      {DRM_MODE_CONNECTOR_DisplayPort, {0x00, 0x87, 0x1D, 0x4C}, 2},
      {DRM_MODE_CONNECTOR_eDP, {0x00, 0x87, 0x1D, 0x4C}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    connector->connector_type = c.type;
    // The pattern shows that the packet is fully written: any byte after the payload that is not
    // cleared would still read 0xAA.
    std::memset(&p, 0xAA, sizeof(p));
    const std::string board = on_board([&] { ret = fill_hdr_info_packet(&state, &p); });
    ASSERT_EQ(0, ret);
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(c.hb[0], p.hb0);
    EXPECT_EQ(c.hb[1], p.hb1);
    EXPECT_EQ(c.hb[2], p.hb2);
    EXPECT_EQ(c.hb[3], p.hb3);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(md.data[4 + i], p.sb[c.payload_at + i]) << i;
    for (int i = c.payload_at + 26; i < 32; ++i) EXPECT_EQ(0, p.sb[i]) << i;
    if (c.type == DRM_MODE_CONNECTOR_HDMIA) {
      // sb0 is the InfoFrame checksum: header and payload sum to zero.
      u8 sum = static_cast<u8>(0x87 + 0x01 + 0x1A);
      for (int i = 0; i <= 26; ++i) sum = static_cast<u8>(sum + p.sb[i]);
      EXPECT_EQ(0, sum);
    } else {
      EXPECT_EQ(0x01, p.sb[0]);
      EXPECT_EQ(0x1A, p.sb[1]);
    }
    EXPECT_NE(std::string::npos, board.find("HDR SB:")) << board;
  }
}

TEST_F(DmTimingTest, hdr_packet_without_metadata_or_on_other_connectors) {
  dt::HdrBlob md;
  connector->hdr_sink_metadata.hdmi_type1.eotf = 0x07;
  drm_connector_state state{};
  state.connector = connector.get();
  dc_info_packet p;
  dc_info_packet zero;
  std::memset(&zero, 0, sizeof(zero));
  int ret = 1;

  // With no metadata attached the call succeeds and leaves an all-zero packet. The comparison
  // covers the whole struct, so clearing only the valid flag would not pass.
  std::memset(&p, 0xAA, sizeof(p));
  machine.run_program([&] { ret = fill_hdr_info_packet(&state, &p); });
  EXPECT_EQ(0, ret);
  EXPECT_EQ(0, std::memcmp(&zero, &p, sizeof(p)));

  struct Case {
    const char* what;
    int type;
    u8 sink_eotfs;
    size_t length;
  };
  // Each row breaks one condition and keeps the others good. The mask 0x03 lacks bit 2, which EOTF
  // 2 needs, and 29 bytes is one short of the full record.
  const Case cases[] = {
      {"DVI connector", DRM_MODE_CONNECTOR_DVID, 0x07, 30},
      {"EOTF the sink lacks", DRM_MODE_CONNECTOR_HDMIA, 0x03, 30},
      {"short metadata", DRM_MODE_CONNECTOR_HDMIA, 0x07, 29},
  };
  state.hdr_output_metadata = &md.blob;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connector->connector_type = c.type;
    connector->hdr_sink_metadata.hdmi_type1.eotf = c.sink_eotfs;
    md.blob.length = c.length;
    std::memset(&p, 0xAA, sizeof(p));
    machine.run_program([&] { ret = fill_hdr_info_packet(&state, &p); });
    // -22 is -EINVAL. The packet must be cleared on failure as well, so valid and hb0 read zero
    // and not the 0xAA pattern.
    EXPECT_EQ(-22, ret);
    EXPECT_FALSE(p.valid);
    EXPECT_EQ(0, p.hb0);
  }
}
