// Streams from a display-manager connector, its sink and a mode: the
// sink or a virtual one, the native timing of scaled modes, single-stream
// DSC, audio information, PSR packets; validation down the colour depths
// with one YCbCr 4:2:0 retry; the connector's mode check with forced
// connectors and emulated sinks.  The Display Core is a bare one whose
// timing generator and link layer are fakes with knobs.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_property.h"
#include "include/kernel/list.h"
#include "sim/fixtures/edid.h"
#include "tests/dc/dc_machine.h"

namespace dmstream {

using namespace orv;

// What the fakes saw and how they answer.
struct Seen {
  std::vector<std::pair<dc_pixel_encoding, dc_color_depth>> tried;  // every timing validated
};
// Process-wide because the fakes are plain functions with no test object to reach. SetUp replaces
// both this and the knobs, so nothing carries over between tests; a loop inside one test has to
// clear or set them itself.
inline Seen seen;
struct Knobs {
  bool timing_ok = true;      // the timing generator's answer
  u32 max_phy_khz = 0;        // the encoder refuses faster streams (0: any)
  bool refuse_666 = false;    // the encoder refuses 6-bit colour
};
inline Knobs knobs;

// Records the timing before answering, so refused attempts are kept too. The order of the entries
// is the order in which validation walked the depths, and that order is what the depth test
// compares.
bool fake_validate_timing(timing_generator*, const dc_crtc_timing* t) {
  seen.tried.emplace_back(t->pixel_encoding, t->display_color_depth);
  return knobs.timing_ok;
}
constexpr timing_generator_funcs kTgFuncs = {.validate_timing = fake_validate_timing};

// The second place a stream can be refused. A refusal by the timing generator shows up in the log
// as error 5 and one from here as error 6, and the tests expect the YCbCr 4:2:0 retry after this
// one alone. The limit is compared with the stream's phy_pix_clk in kHz, and a stream exactly at
// the limit passes.
bool fake_enc_validate(link_encoder*, const dc_stream_state* s) {
  if (knobs.max_phy_khz && s->phy_pix_clk > knobs.max_phy_khz) return false;
  return !(knobs.refuse_666 && s->timing.display_color_depth == COLOR_DEPTH_666);
}
// Accepts whatever it is given, so the link layer's timing check is not what refuses a mode; a
// test picks the refusing layer through the two knobs above.
dc_status fake_mode_timing(const dc_stream_state*, dc_link*, const dc_crtc_timing*) { return DC_OK; }
constexpr dc_layer_funcs kLayers = {.link_validate_mode_timing = fake_mode_timing,
                                    .link_enc_validate_output_with_stream = fake_enc_validate};

// A DSC encoder that takes DSC 1.2, slices 1-4, 13-bit line buffers, RGB
// and 4:4:4 at 8-12 bits.
void enc_caps(dsc_enc_caps* caps, int) {
  caps->dsc_version = 0x21;
  caps->slice_caps = DSC_ENC_SLICES_1 | DSC_ENC_SLICES_2 | DSC_ENC_SLICES_4;
  caps->lb_bit_depth = 13;
  caps->is_block_pred_supported = true;
  caps->color_formats = DSC_FORMAT_RGB | DSC_FORMAT_YCBCR444;
  caps->color_depth = DSC_DEPTH_8BPC | DSC_DEPTH_10BPC | DSC_DEPTH_12BPC;
  caps->max_total_throughput_mps = 1200;
  caps->max_slice_width = 5184;
  caps->bpp_increment_div = 16;
}
constexpr dsc_funcs kDscFuncs = {.dsc_get_enc_caps = enc_caps};

// The DSC bytes (DPCD 0x60 on) of a monitor: DSC 1.2, 64 KB buffer, slices
// 1/2/4, 12-bit line buffer, block prediction, RGB and 4:4:4 at 8-12 bits,
// 850/400 MP/s per slice, 2560-pixel slices, 1/16 bpp steps.
constexpr u8 kSinkDsc[16] = {0x01, 0x21, 0x03, 0x00, 0x0B, 0x03, 0x01, 0, 0, 0x03, 0x0E, 0x2B, 0x08, 0, 0, 0};

// Builds a progressive mode with fixed porches: sync starts 24 pixels and 3 lines after the active
// area and ends at 160 pixels and 9 lines. The totals passed in must leave room for that, so
// h_total has to be at least h + 160 and v_total at least v + 9; for 1024x768 that means 1184 and
// 777.
drm_display_mode plain(int h, int v, int h_total, int v_total, int clock_khz, u8 type = 0) {
  drm_display_mode m{};
  m.clock = clock_khz;
  m.h_display = static_cast<u16>(h);
  m.h_sync_start = static_cast<u16>(h + 24);
  m.h_sync_end = static_cast<u16>(h + 160);
  m.h_total = static_cast<u16>(h_total);
  m.v_display = static_cast<u16>(v);
  m.v_sync_start = static_cast<u16>(v + 3);
  m.v_sync_end = static_cast<u16>(v + 9);
  m.v_total = static_cast<u16>(v_total);
  m.type = type;
  // Derives the crtc_ fields from the plain ones at this moment. A test that changes a plain field
  // afterwards, such as type, leaves the crtc_ copy as it was.
  drm_mode_set_crtc_timings(&m, 0);
  return m;
}
drm_display_mode panel_1080p() { return plain(1920, 1080, 2200, 1125, 148500, DRM_MODE_TYPE_PREFERRED); }
// 65000 kHz over 1344 x 806 gives 60 Hz, the same refresh as the 1080p panel (148500 kHz over 2200
// x 1125). The next mode, 78750 kHz over 1312 x 800, gives 75 Hz, so the pair separates "scaled at
// the native refresh" from "scaled at another one".
drm_display_mode xga60() { return plain(1024, 768, 1344, 806, 65000); }
drm_display_mode xga75() { return plain(1024, 768, 1312, 800, 78750); }
drm_display_mode uhd60() { return plain(3840, 2160, 4400, 2250, 594000); }

// Wires one DisplayPort link, one timing generator and one DSC encoder into a bare Display Core,
// with a connector that starts without sink or modes. Tests add those with attach() and add().
// Calls that create, validate or release streams and sinks go through machine.run_program or
// on_board, as the helpers below do.
class DmStreamTest : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<dc> core = std::make_unique<dc>();
  dc_context ctx{};
  dc_link link{};
  resource_pool pool{};
  timing_generator tg{};
  display_stream_compressor dsc{};
  // Gives the link a non-null encoder address and nothing more. fake_enc_validate ignores its
  // encoder argument, so the bytes are not read there; a fake that looks at encoder fields would
  // need a real link_encoder here.
  char link_enc[16]{};
  std::unique_ptr<zeduve_dm_connector> conn = std::make_unique<zeduve_dm_connector>();
  std::unique_ptr<dm_connector_state> state = std::make_unique<dm_connector_state>();
  char name[8] = "DP-1";
  // Keeps the modes alive while the connector's list points at the nodes inside them. They are
  // held by pointer so that growth of the vector does not move a mode that is already linked.
  std::vector<std::unique_ptr<drm_display_mode>> owned;

  void SetUp() override {
    dctest::DcMachineTest::SetUp();
    seen = Seen{};
    knobs = Knobs{};
    // The context and the core point at each other, and the link points at both, so code that
    // starts from any one of them finds the same fakes.
    ctx.dc = core.get();
    core->ctx = &ctx;
    core->res_pool = &pool;
    tg.funcs = &kTgFuncs;
    pool.timing_generators[0] = &tg;
    dsc.funcs = &kDscFuncs;
    dsc.ctx = &ctx;
    pool.dscs[0] = &dsc;
    link.ctx = &ctx;
    link.dc = core.get();
    link.link_enc = reinterpret_cast<link_encoder*>(link_enc);
    link.connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
    link.psr_settings.psr_version = DC_PSR_VERSION_UNSUPPORTED;
    conn->dc_link = &link;
    conn->base.name = name;
    INIT_LIST_HEAD(&conn->base.modes);
    INIT_LIST_HEAD(&conn->base.probed_modes);
    conn->base.display_info.bpc = 8;
    // In kHz. It leaves the 594000 kHz of 4K60 under the sink's own limit, so refusals of that
    // mode in the tests come from the encoder knob.
    conn->base.display_info.max_tmds_clock = 600000;
    // Matches the display's 8 bits set above. Tests of deeper colour have to raise both values,
    // since either can be the limit.
    state->base.max_requested_bpc = 8;
    dc_set_layers(&kLayers);
  }
  // Drops one reference for each pointer that holds one. The same sink may be reached through
  // several of them: after a forced-on check conn->dc_sink equals dc_em_sink or link.local_sink.
  // The pointers are not cleared, so a test that calls this in mid-run must reset them before the
  // next teardown.
  void TearDown() override {
    machine.run_program([this] {
      for (u32 i = 0; i < link.sink_count && i < MAX_SINKS_PER_LINK; ++i) dc_sink_release(link.remote_sinks[i]);
      dc_sink_release(conn->dc_em_sink);
      dc_sink_release(conn->dc_sink);
      dc_sink_release(link.local_sink);
    });
    // Comes after the releases, so the fake layers are still installed while the sinks go away.
    dc_set_layers(nullptr);
  }

  // Returns a sink with one reference, which belongs to the caller: store it in a pointer that
  // TearDown releases, or release it in the test.
  dc_sink* make_sink(signal_type signal) {
    dc_sink* sink = nullptr;
    machine.run_program([&] {
      const dc_sink_init_data init = {.sink_signal = signal, .link = &link};
      sink = dc_sink_create(&init);
    });
    return sink;
  }
  // The connector holds the only reference of a new sink.
  dc_sink* attach(signal_type signal) { return conn->dc_sink = make_sink(signal); }
  // Links a copy, so one mode value can be added and also passed to create(). The order of the
  // calls is the order of the connector's mode list.
  drm_display_mode* add(const drm_display_mode& m) {
    owned.push_back(std::make_unique<drm_display_mode>(m));
    list_add_tail(&owned.back()->head, &conn->base.modes);
    return owned.back().get();
  }

  // Makes a single attempt at the given depth. It does not go down the depths or retry in 4:2:0;
  // validate() below is the path that does. The caller owns the returned stream and hands it to
  // release().
  dc_stream_state* create(const drm_display_mode& m, const dm_connector_state* s = nullptr,
                          const dc_stream_state* old = nullptr, int bpc = 8) {
    dc_stream_state* stream = nullptr;
    machine.run_program([&] { stream = create_stream_for_sink(conn.get(), &m, s, old, bpc); });
    return stream;
  }
  dc_stream_state* validate(const drm_display_mode& m, const dm_connector_state* s = nullptr) {
    dc_stream_state* stream = nullptr;
    machine.run_program([&] { stream = create_validate_stream_for_sink(conn.get(), &m, s, nullptr); });
    return stream;
  }
  // Takes the mode by value because the connector callback wants a pointer to a mode it may
  // change; the caller's copy stays as it was.
  drm_mode_status mode_valid(drm_display_mode m) {
    drm_mode_status r = MODE_OK;
    machine.run_program([&] { r = zeduve_dm_connector_mode_valid(&conn->base, &m); });
    return r;
  }
  void release(dc_stream_state* stream) {
    machine.run_program([&] { dc_stream_release(stream); });
  }
  // The count shows leaks as well as early releases: a sink held by the connector alone reads 1,
  // and a live stream on it adds one more.
  static int refs(const dc_sink* sink) { return static_cast<int>(refcount_read(&sink->refcount)); }
};

}  // namespace dmstream

using dmstream::DmStreamTest;
using namespace orv;
namespace dmsc = dmstream;

TEST_F(DmStreamTest, no_connector_or_no_link_gives_no_stream) {
  const drm_display_mode m = dmsc::xga60();
  std::string board = on_board([&] { EXPECT_EQ(nullptr, create_stream_for_sink(nullptr, &m, nullptr, nullptr, 8)); });
  EXPECT_NE(std::string::npos, board.find("aconnector is NULL!\n"));

  // Stays null for the rest of the test. The second validation call below relies on it to fail for
  // want of a link, while the first fails for want of a connector.
  conn->dc_link = nullptr;
  board = on_board([&] { EXPECT_EQ(nullptr, create_stream_for_sink(conn.get(), &m, nullptr, nullptr, 8)); });
  EXPECT_NE(std::string::npos, board.find("Failed to create sink!\n"));

  // Validation without a connector or a link ends at the first stream.
  board = on_board([&] {
    EXPECT_EQ(nullptr, create_validate_stream_for_sink(nullptr, &m, nullptr, nullptr));
    EXPECT_EQ(nullptr, create_validate_stream_for_sink(conn.get(), &m, nullptr, nullptr));
  });
  EXPECT_EQ(2, dctest::count_of(board, "Failed to create stream for sink!\n"));
}

TEST_F(DmStreamTest, virtual_sink_without_modes_keeps_the_requested_timing) {
  // The board log grows through the whole test, so the search below starts at this offset and
  // cannot match an older line.
  const size_t before = machine.board().size();
  dc_stream_state* stream = create(dmsc::uhd60());
  ASSERT_NE(nullptr, stream);
  EXPECT_NE(std::string::npos, machine.board().find("No preferred mode found\n", before));
  EXPECT_EQ(SIGNAL_TYPE_VIRTUAL, stream->sink->sink_signal);
  EXPECT_EQ(SIGNAL_TYPE_VIRTUAL, stream->signal);
  EXPECT_EQ(1, refs(stream->sink));  // the stream holds the virtual sink alone
  EXPECT_EQ(conn.get(), stream->dm_stream_context);
  EXPECT_EQ(3840u, stream->timing.h_addressable);
  EXPECT_EQ(2250u, stream->timing.v_total);
  // The stream counts its pixel clock in units of 100 Hz, so 594000 kHz becomes 5940000.
  EXPECT_EQ(5940000u, stream->timing.pix_clk_100hz);
  EXPECT_EQ(0u, stream->timing.flags.DSC);
  release(stream);
}

TEST_F(DmStreamTest, timing_source_by_scaling_and_native_match) {
  dc_sink* sink = attach(SIGNAL_TYPE_DISPLAY_PORT);
  add(dmsc::panel_1080p());
  add(dmsc::xga60());
  // The panel's mode with CRTC fields nobody would program: only a copy
  // of the preferred mode's CRTC timing replaces them.
  drm_display_mode odd_native = dmsc::panel_1080p();
  odd_native.type = 0;
  odd_native.crtc_h_display = 8;
  odd_native.crtc_h_total = 9;
  // Another size at the panel's clock and totals, and two that differ from
  // them in one value.
  const drm_display_mode same_totals = dmsc::plain(1680, 1050, 2200, 1125, 148500);
  // 1130 lines instead of 1125 are enough to stop the match with the panel's mode, so the stream
  // keeps its own 1680x1050 timing. The next two modes do the same for the horizontal total and
  // the clock, one value at a time.
  const drm_display_mode other_vtotal = dmsc::plain(1680, 1050, 2200, 1130, 148500);
  const drm_display_mode other_htotal = dmsc::plain(1680, 1050, 2240, 1125, 148500);
  const drm_display_mode other_clock = dmsc::plain(1680, 1050, 2200, 1125, 140000);

  // src is the picture being scanned out and dst the area it covers in the timing that is sent.
  // Full scaling ignores the aspect ratio: 1024x768 fills 1920x1080. The mode that borrows the
  // native timing without scaling keeps it: 1680x1050 grows by 1080/1050, which gives 1728x1080.
  struct Case {
    const char* what;
    drm_display_mode mode;
    int scaling;      // -1: no connector state
    u32 h_addressable;
    rect src, dst;
    u32 pix_clk_100hz = 1485000, v_total = 1125;  // the panel's
  } cases[] = {
      {"full scaling sends the native timing", dmsc::xga60(), DRM_MODE_SCALE_FULLSCREEN, 1920, {0, 0, 1024, 768},
       {0, 0, 1920, 1080}},
      {"no state: the mode's own timing", dmsc::xga60(), -1, 1024, {0, 0, 1024, 768}, {0, 0, 1024, 768}, 650000,
       806},
      {"no scaling: the mode's own timing", dmsc::xga60(), DRM_MODE_SCALE_NONE, 1024, {0, 0, 1024, 768},
       {0, 0, 1024, 768}, 650000, 806},
      {"the native mode itself", odd_native, DRM_MODE_SCALE_NONE, 1920, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {"same clock and totals: the native CRTC timing", same_totals, DRM_MODE_SCALE_NONE, 1920,
       {0, 0, 1680, 1050}, {0, 0, 1728, 1080}},
      {"another vertical total", other_vtotal, DRM_MODE_SCALE_NONE, 1680, {0, 0, 1680, 1050}, {0, 0, 1680, 1050},
       1485000, 1130},
      {"another horizontal total", other_htotal, DRM_MODE_SCALE_NONE, 1680, {0, 0, 1680, 1050},
       {0, 0, 1680, 1050}},
      {"another clock", other_clock, DRM_MODE_SCALE_NONE, 1680, {0, 0, 1680, 1050}, {0, 0, 1680, 1050}, 1400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A negative value means that no state is passed at all, so the 0 stored here is not looked at
    // in that case.
    state->scaling = c.scaling < 0 ? 0 : c.scaling;
    dc_stream_state* stream = create(c.mode, c.scaling < 0 ? nullptr : state.get());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(sink, stream->sink);
    EXPECT_EQ(c.h_addressable, stream->timing.h_addressable);
    EXPECT_EQ(c.pix_clk_100hz, stream->timing.pix_clk_100hz);
    EXPECT_EQ(c.v_total, stream->timing.v_total);
    EXPECT_EQ(c.src.width, stream->src.width);
    EXPECT_EQ(c.src.height, stream->src.height);
    EXPECT_EQ(c.dst.width, stream->dst.width);
    EXPECT_EQ(c.dst.height, stream->dst.height);
    release(stream);
  }
  EXPECT_EQ(1, refs(sink));  // every stream let its reference go
}

TEST_F(DmStreamTest, old_stream_vic_kept_only_for_a_scaled_mode_at_native_refresh) {
  attach(SIGNAL_TYPE_DISPLAY_PORT);
  add(dmsc::panel_1080p());
  auto old = std::make_unique<dc_stream_state>();
  // A marker that the modes below do not produce themselves: 99 in a new stream can only have come
  // from the old one. The kept case is both scaled and at the panel's 60 Hz; 75 Hz or no scaling
  // gives 0.
  old->timing.vic = 99;
  struct Case {
    drm_display_mode mode;
    int scaling;
    u32 vic;
  } cases[] = {
      {dmsc::xga60(), DRM_MODE_SCALE_FULLSCREEN, 99},
      {dmsc::xga75(), DRM_MODE_SCALE_FULLSCREEN, 0},
      {dmsc::xga60(), DRM_MODE_SCALE_NONE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vic);
    state->scaling = c.scaling;
    dc_stream_state* stream = create(c.mode, state.get(), old.get());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(c.vic, stream->timing.vic);
    release(stream);
  }
}

TEST_F(DmStreamTest, audio_information_from_sink_and_connector) {
  dc_sink* sink = attach(SIGNAL_TYPE_HDMI_TYPE_A);
  sink->edid_caps.manufacturer_id = 0x1234;
  sink->edid_caps.product_id = 0x5678;
  // Fills the name without a terminator. The stream's copy must end it, which is why 19 characters
  // are expected below however long the source runs.
  std::memset(sink->edid_caps.display_name, 'N', sizeof(sink->edid_caps.display_name));
  // The stream must cut the count to DC_MAX_AUDIO_DESC_COUNT, which is 16 here: the last entry,
  // modes[15], carries channel count 16. Copying 40 entries would run past both arrays.
  sink->edid_caps.audio_mode_count = 40;  // more than the record holds
  for (u32 i = 0; i < DC_MAX_AUDIO_DESC_COUNT; ++i)
    sink->edid_caps.audio_modes[i] = {.format_code = 1, .channel_count = static_cast<u8>(i + 1), .sample_rate = 7,
                                      .sample_size = 5};
  sink->edid_caps.speaker_flags = 0x4F;
  sink->edid_caps.video_latency = 11;
  sink->edid_caps.audio_latency = 12;
  conn->base.display_info.cea_rev = 3;

  struct Case {
    bool latency_present;
    u32 video, audio;
  } cases[] = {{true, 40, 50}, {false, 11, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latency_present);
    // Index 0 is the progressive entry of the connector's latency arrays. When it is present, 40
    // and 50 replace the sink's 11 and 12; otherwise the sink's values stand.
    conn->base.latency_present[0] = c.latency_present;
    conn->base.video_latency[0] = 40;
    conn->base.audio_latency[0] = 50;
    dc_stream_state* stream = create(dmsc::xga60());
    ASSERT_NE(nullptr, stream);
    const audio_info& a = stream->audio_info;
    EXPECT_EQ(0x1234u, a.manufacture_id);
    EXPECT_EQ(0x5678u, a.product_id);
    EXPECT_EQ(std::string(19, 'N'), std::string(reinterpret_cast<const char*>(a.display_name)));
    EXPECT_EQ(DC_MAX_AUDIO_DESC_COUNT, a.mode_count);
    EXPECT_EQ(16u, a.modes[15].channel_count);
    EXPECT_EQ(7u, a.modes[3].sample_rates);
    EXPECT_EQ(5u, a.modes[3].sample_size);
    EXPECT_EQ(0x4Fu, a.speaker_flags);
    EXPECT_EQ(c.video, a.video_latency);
    EXPECT_EQ(c.audio, a.audio_latency);
    release(stream);
  }
}

TEST_F(DmStreamTest, low_rate_scrambling_follows_the_display_information) {
  dc_sink* sink = attach(SIGNAL_TYPE_HDMI_TYPE_A);
  for (bool low_rates : {false, true}) {
    // Set to the opposite of the display information on purpose, so a stream that took the flag
    // from the sink's EDID capabilities would fail in both rounds.
    sink->edid_caps.lte_340mcsc_scramble = !low_rates;
    conn->base.display_info.hdmi.scdc.scrambling.low_rates = low_rates;
    dc_stream_state* stream = create(dmsc::xga60());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(low_rates ? 1u : 0u, stream->timing.flags.LTE_340MCSC_SCRAMBLE);
    release(stream);
  }
}

TEST_F(DmStreamTest, single_stream_dsc_by_sink_and_force_mode) {
  // 4K60 at 24 bits needs 14.3 Gbit/s; four HBR lanes carry 8.64.
  link.verified_link_cap = {.lane_count = LANE_COUNT_FOUR, .link_rate = LINK_RATE_HIGH};
  // dsc is the flag in the resulting timing, and selected says whether the policy logged its
  // choice. They differ in the last case: without an encoder no configuration can be computed, yet
  // forcing still sets the flag and writes the slice override. Its value of 3 is not a count the
  // fake encoder offers, so it must have been written as given.
  struct Case {
    const char* what;
    signal_type sink_signal;
    bool sink_has_dsc;
    u32 force;
    u32 slices_h, slices_v, bpp;  // overrides
    bool dsc;
    bool selected;  // chosen by the policy (logged)
    bool encoder = true;
  } cases[] = {
      {"policy selects DSC", SIGNAL_TYPE_DISPLAY_PORT, true, DSC_CLK_FORCE_DEFAULT, 0, 0, 0, true, true},
      {"forced off", SIGNAL_TYPE_DISPLAY_PORT, true, DSC_CLK_FORCE_DISABLE, 0, 0, 0, false, false},
      {"forced on, overrides", SIGNAL_TYPE_DISPLAY_PORT, true, DSC_CLK_FORCE_ENABLE, 4, 2, 200, true, true},
      {"sink without DSC", SIGNAL_TYPE_DISPLAY_PORT, false, DSC_CLK_FORCE_ENABLE, 0, 0, 0, false, false},
      {"not a DisplayPort sink", SIGNAL_TYPE_HDMI_TYPE_A, true, DSC_CLK_FORCE_ENABLE, 0, 0, 0, false, false},
      {"no encoder", SIGNAL_TYPE_DISPLAY_PORT, true, DSC_CLK_FORCE_DEFAULT, 0, 0, 0, false, false, false},
      {"no encoder, forced on", SIGNAL_TYPE_DISPLAY_PORT, true, DSC_CLK_FORCE_ENABLE, 3, 0, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // attach() overwrites the pointer, so the sink of the round before has to be released first or
    // its reference would be lost.
    machine.run_program([&] { dc_sink_release(conn->dc_sink); });
    attach(c.sink_signal);
    std::memcpy(link.dpcd_caps.dsc_basic_caps, dmsc::kSinkDsc, sizeof(dmsc::kSinkDsc));
    // Clears the byte with the DSC support bit and leaves the other capabilities in place, so the
    // missing support bit alone must keep DSC off, even when it is forced on.
    if (!c.sink_has_dsc) link.dpcd_caps.dsc_basic_caps[0] = 0;
    conn->dsc_settings = {.dsc_force_enable = c.force,
                          .dsc_num_slices_v = c.slices_v,
                          .dsc_num_slices_h = c.slices_h,
                          .dsc_bits_per_pixel = c.bpp};
    pool.dscs[0] = c.encoder ? &dsc : nullptr;
    const size_t before = machine.board().size();
    dc_stream_state* stream = create(dmsc::uhd60());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(c.dsc ? 1u : 0u, stream->timing.flags.DSC);
    EXPECT_EQ(c.selected,
              machine.board().find("apply_dsc_policy_for_stream: [DP-1] DSC is selected from SST RX\n", before) !=
                  std::string::npos);
    if (c.dsc) {
      const dc_dsc_config& cfg = stream->timing.dsc_cfg;
      if (c.slices_h) EXPECT_EQ(c.slices_h, cfg.num_slices_h);
      if (c.slices_v) EXPECT_EQ(c.slices_v, cfg.num_slices_v);
      // bits_per_pixel counts sixteenths of a bit, so the override of 200 means 12.5 bits. Without
      // an override the rate must fit 8640000 kbit/s: at 594000 kHz a value of 232 (14.5 bits)
      // needs 8613000 and fits, while 233 needs 8650125 and does not.
      if (c.bpp)
        EXPECT_EQ(c.bpp, cfg.bits_per_pixel);
      else if (c.selected)
        EXPECT_LE(cfg.bits_per_pixel * 594000ull / 16, 8640000ull);  // fits the link
    }
    release(stream);
  }
}

TEST_F(DmStreamTest, psr_links_carry_the_vsc_packet) {
  // A DisplayPort sink is judged by the link's dprx_feature and an MST sink by its own flag. The
  // four PSR cases give the other source the opposite answer, so reading the wrong one fails. In
  // the first case both say yes and the result is still no, because the link has no PSR.
  struct Case {
    const char* what;
    bool psr;
    signal_type sink_signal;
    u8 dprx_feature;
    bool sink_vsc;
    bool use_vsc;
    int skip;
  } cases[] = {
      {"no PSR", false, SIGNAL_TYPE_DISPLAY_PORT, 0x08, true, false, 0},
      {"receiver takes VSC colorimetry", true, SIGNAL_TYPE_DISPLAY_PORT, 0x08, false, true, 5},
      {"receiver without it", true, SIGNAL_TYPE_DISPLAY_PORT, 0x02, true, false, 5},
      {"MST sink that takes it", true, SIGNAL_TYPE_DISPLAY_PORT_MST, 0x00, true, true, 5},
      {"MST sink without it", true, SIGNAL_TYPE_DISPLAY_PORT_MST, 0x08, false, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine.run_program([&] { dc_sink_release(conn->dc_sink); });
    dc_sink* sink = attach(c.sink_signal);
    sink->is_vsc_sdp_colorimetry_supported = c.sink_vsc;
    link.psr_settings.psr_feature_enabled = c.psr;
    link.psr_settings.psr_version = c.psr ? DC_PSR_VERSION_1 : DC_PSR_VERSION_UNSUPPORTED;
    link.dpcd_caps.dprx_feature = c.dprx_feature;
    // Cleared each round, so a 5 read afterwards was set by this stream's creation and not left by
    // an earlier one.
    conn->psr_skip_count = 0;
    dc_stream_state* stream = create(dmsc::panel_1080p());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(c.use_vsc, stream->use_vsc_sdp_for_colorimetry);
    // The packet follows PSR and not the colorimetry choice: it is valid even for receivers that
    // do not take VSC colorimetry.
    EXPECT_EQ(c.psr, stream->vsc_infopacket.valid);
    EXPECT_EQ(c.skip, conn->psr_skip_count);
    release(stream);
  }
}

TEST_F(DmStreamTest, validation_lowers_the_depth_two_bits_at_a_time) {
  attach(SIGNAL_TYPE_DISPLAY_PORT);
  // Raised above the fixture's 8 so that the requested depth decides where the walk starts.
  // Without a connector state it starts at 8 bits all the same.
  conn->base.display_info.bpc = 16;
  dmsc::knobs.timing_ok = false;  // every timing refused by the controller
  // Each refusal takes two bits off until 6 has been tried: a request of 10 gives 10, 8, 6, so
  // three timings and three log lines, and then no stream.
  struct Case {
    int max_bpc;  // -1: no connector state
    std::vector<dc_color_depth> depths;
  } cases[] = {
      {-1, {COLOR_DEPTH_888, COLOR_DEPTH_666}},
      {8, {COLOR_DEPTH_888, COLOR_DEPTH_666}},
      {10, {COLOR_DEPTH_101010, COLOR_DEPTH_888, COLOR_DEPTH_666}},
      {16,
       {COLOR_DEPTH_161616, COLOR_DEPTH_141414, COLOR_DEPTH_121212, COLOR_DEPTH_101010, COLOR_DEPTH_888,
        COLOR_DEPTH_666}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_bpc);
    dmsc::seen.tried.clear();
    state->base.max_requested_bpc = static_cast<u8>(c.max_bpc < 0 ? 0 : c.max_bpc);
    const size_t before = machine.board().size();
    EXPECT_EQ(nullptr, validate(dmsc::xga60(), c.max_bpc < 0 ? nullptr : state.get()));
    std::vector<dc_color_depth> depths;
    for (const auto& t : dmsc::seen.tried) depths.push_back(t.second);
    EXPECT_EQ(c.depths, depths);
    const std::string board = machine.board().substr(before);
    EXPECT_EQ(static_cast<int>(c.depths.size()),
              dctest::count_of(board, "Mode 1024x768 (clk 65000) failed DC validation with error 5 ("));
    EXPECT_EQ(0, dctest::count_of(board, "Retry forcing YCbCr420 encoding"));  // not an encoder refusal
  }
  // The state still asks for 16 bits from the last case. With the timing accepted, the first
  // attempt succeeds, so one timing is recorded and no lower depth is tried.
  dmsc::knobs.timing_ok = true;
  dmsc::seen.tried.clear();
  dc_stream_state* stream = validate(dmsc::xga60(), state.get());
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(1u, dmsc::seen.tried.size());
  EXPECT_EQ(COLOR_DEPTH_161616, stream->timing.display_color_depth);
  release(stream);
}

TEST_F(DmStreamTest, hdmi_4k60_refused_by_the_encoder_is_retried_once_in_420) {
  attach(SIGNAL_TYPE_HDMI_TYPE_A);
  // The link must agree with the sink that this is HDMI; the fixture sets it up as DisplayPort.
  link.connector_signal = SIGNAL_TYPE_HDMI_TYPE_A;
  drm_display_mode m{};
  const drm_display_mode* vic97 = cea_mode_for_vic(97);  // 3840x2160 at 60 Hz, 594 MHz
  ASSERT_NE(nullptr, vic97);
  m = *vic97;
  // The copy brought along the table entry's list links; clearing them keeps this mode on its own.
  // The CRTC timings are then computed for the copy, leaving the shared table untouched.
  m.head = {};
  drm_mode_set_crtc_timings(&m, 0);
  // One bit per VIC, marking modes the sink takes in 4:2:0 as well as in RGB. With 64-bit longs
  // VIC 97 is bit 33 of word 1. Because RGB is allowed too, the first attempts use it and 4:2:0
  // comes in with the retry.
  conn->base.display_info.hdmi.y420_cmdb_modes[97 / (8 * sizeof(unsigned long))] |=
      1ul << (97 % (8 * sizeof(unsigned long)));
  // An HDMI 2.0 encoder: at most 300 MHz of TMDS character rate after the
  // 4:2:0 halving here, and no 6-bit colour.
  dmsc::knobs.max_phy_khz = 300000;
  // Makes the 6-bit attempt fail as well, so the walk in RGB ends without a stream. The two error
  // 6 lines expected below are the refusals at 8 and 6 bits; the retry then starts at 8 bits again
  // with half the clock, 297000 kHz, which is under the 300000 limit.
  dmsc::knobs.refuse_666 = true;

  std::string board;
  dc_stream_state* stream = nullptr;
  board = on_board([&] { stream = create_validate_stream_for_sink(conn.get(), &m, nullptr, nullptr); });
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(PIXEL_ENCODING_YCBCR420, stream->timing.pixel_encoding);
  EXPECT_EQ(COLOR_DEPTH_888, stream->timing.display_color_depth);
  EXPECT_EQ(1, dctest::count_of(board, "Retry forcing YCbCr420 encoding\n"));
  EXPECT_EQ(2, dctest::count_of(board, "failed DC validation with error 6 (Encoder validation failure)"));
  // The retry sets this flag for its own duration. If it stayed set, later modes on the connector
  // would be forced into 4:2:0 too.
  EXPECT_FALSE(conn->force_yuv420_output);
  release(stream);

  // An encoder that takes nothing: one retry, then none.
  dmsc::knobs.max_phy_khz = 1;
  board = on_board([&] { stream = create_validate_stream_for_sink(conn.get(), &m, nullptr, nullptr); });
  EXPECT_EQ(nullptr, stream);
  EXPECT_EQ(1, dctest::count_of(board, "Retry forcing YCbCr420 encoding\n"));
  EXPECT_FALSE(conn->force_yuv420_output);
}

// Why no stream came back: a mode the Display Core refuses on this sink at
// every depth (and in 4:2:0) is -EINVAL; a stream or sink that could not be
// built is -ENOMEM.  A stream leaves the caller's value alone.
TEST_F(DmStreamTest, no_stream_says_whether_the_mode_was_refused_or_not_built) {
  // No sink is attached in this test, so each stream needs a virtual one. That is why a missing
  // link or failing allocations end in -ENOMEM before any timing is looked at.
  struct Case {
    const char* name;
    bool timing_ok;
    u32 max_phy_khz;
    bool link;
    bool memory;
    bool stream;
    int error;
  };
  const Case cases[] = {
      {"taken", true, 0, true, true, true, 1},
      {"timing refused at every depth", false, 0, true, true, false, -EINVAL},
      {"encoder refuses, 4:2:0 too", true, 1, true, true, false, -EINVAL},
      {"no link for a virtual sink", true, 0, false, true, false, -ENOMEM},
      {"no memory for the sink", true, 0, true, false, false, -ENOMEM},
  };
  const drm_display_mode m = dmsc::xga60();
  for (const Case& c : cases) {
    dmsc::knobs.timing_ok = c.timing_ok;
    dmsc::knobs.max_phy_khz = c.max_phy_khz;
    conn->dc_link = c.link ? &link : nullptr;
    // A positive value cannot be mistaken for a negative error code, so reading 1 afterwards
    // proves that a successful call did not write to it.
    int error = 1;
    dc_stream_state* stream = nullptr;
    machine.run_program([&] {
      if (!c.memory) {
        // Fails allocations from the first one on, with a count too large to run out during the
        // call. It is set inside the program, right before the call, and switched off right after
        // it, so the release and the later cases can allocate normally.
        machine.faults().fail_alloc_at = 0;
        machine.faults().fail_alloc_count = 1ll << 40;
      }
      stream = create_validate_stream_for_sink(conn.get(), &m, nullptr, nullptr, &error);
      machine.faults().fail_alloc_at = -1;
    });
    EXPECT_EQ(stream != nullptr, c.stream) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    if (stream) release(stream);
  }
  conn->dc_link = &link;
}

TEST_F(DmStreamTest, mode_check_refuses_scan_doubling_and_missing_sinks) {
  // The order matters: the first case attaches the sink and the next two reuse it, so their
  // refusals come from the mode flags. The last case takes the sink away.
  struct Case {
    u32 flags;
    bool sink;
    drm_mode_status result;
    const char* line;
  } cases[] = {
      {0, true, MODE_OK, nullptr},
      {DRM_MODE_FLAG_INTERLACE, true, MODE_ERROR, nullptr},
      {DRM_MODE_FLAG_DBLSCAN, true, MODE_ERROR, nullptr},
      {0, false, MODE_ERROR, "dc_sink is NULL!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    if (c.sink && !conn->dc_sink) attach(SIGNAL_TYPE_DISPLAY_PORT);
    if (!c.sink) {
      machine.run_program([&] { dc_sink_release(conn->dc_sink); });
      // The reference is already gone; a pointer left here would be released a second time in
      // TearDown.
      conn->dc_sink = nullptr;
    }
    drm_display_mode m = dmsc::xga60();
    m.flags |= c.flags;
    const size_t before = machine.board().size();
    EXPECT_EQ(c.result, mode_valid(m));
    if (c.line) EXPECT_NE(std::string::npos, machine.board().find(c.line, before));
    if (c.sink) EXPECT_EQ(1, refs(conn->dc_sink));  // the check's stream is gone again
  }
}

TEST_F(DmStreamTest, forced_on_connector_without_edid_is_forced_off) {
  conn->base.force = DRM_FORCE_ON;
  const size_t before = machine.board().size();
  EXPECT_EQ(MODE_ERROR, mode_valid(dmsc::xga60()));
  EXPECT_NE(std::string::npos,
            machine.board().find("No EDID firmware found on connector: DP-1 ,forcing to OFF!\n", before));
  // The mode check itself changes the connector: with no EDID to emulate a sink from, forced on
  // becomes forced off. The second mode is therefore refused as well, now on a connector that is
  // off and has no sink.
  EXPECT_EQ(DRM_FORCE_OFF, conn->base.force);
  EXPECT_FALSE(conn->base.override_edid);
  EXPECT_EQ(nullptr, conn->dc_em_sink);
  EXPECT_EQ(MODE_ERROR, mode_valid(dmsc::panel_1080p()));
}

TEST_F(DmStreamTest, forced_connector_gets_an_emulated_sink_once) {
  sim::fixtures::BaseBlock base;
  base.detailed.push_back({148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340});
  std::vector<u8> edid = sim::fixtures::base_block(base);
  drm_property_blob blob{};
  // The blob borrows the vector's storage. The check of conn->edid below expects that same
  // address, so the vector must not be resized while the connector uses it.
  blob.length = edid.size();
  blob.data = edid.data();
  conn->base.edid_blob_ptr = &blob;

  struct Case {
    const char* what;
    drm_connector_force force;
    bool local_sink;
    bool old_sink;  // the connector held a sink before
  } cases[] = {
      {"forced on: the emulated sink", DRM_FORCE_ON, false, false},
      {"forced on: the link's own sink", DRM_FORCE_ON, true, false},
      {"forced on: the old sink is let go", DRM_FORCE_ON, false, true},
      {"forced on digital: no sink, a virtual one", DRM_FORCE_ON_DIGITAL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Releases what the previous round left behind; on the first round nothing is attached yet. It
    // also removes the layers, hence the next line, and leaves the old pointers in place, hence
    // the resets of the sink count and of each sink pointer that follow.
    TearDown();
    dc_set_layers(&dmsc::kLayers);
    link.sink_count = 0;
    link.local_sink = c.local_sink ? make_sink(SIGNAL_TYPE_DISPLAY_PORT) : nullptr;
    conn->dc_em_sink = nullptr;
    dc_sink* old = c.old_sink ? make_sink(SIGNAL_TYPE_HDMI_TYPE_A) : nullptr;
    // With this extra reference the old sink outlives the connector's release, so its count can
    // still be read: 2 before the check, 1 once the connector has let go.
    if (old) machine.run_program([&] { dc_sink_retain(old); });  // the test's own reference
    conn->dc_sink = old;
    conn->edid = nullptr;
    conn->base.force = c.force;
    // Emptied so that the four lanes at HBR2 expected below must have been filled in by the
    // emulation and not by an earlier round.
    link.verified_link_cap = {};

    EXPECT_EQ(MODE_OK, mode_valid(dmsc::panel_1080p()));
    ASSERT_NE(nullptr, conn->dc_em_sink);
    EXPECT_EQ(SIGNAL_TYPE_VIRTUAL, conn->dc_em_sink->sink_signal);
    EXPECT_EQ(128u, conn->dc_em_sink->dc_edid.length);
    EXPECT_EQ(edid.data(), conn->edid);
    EXPECT_TRUE(conn->base.override_edid);
    EXPECT_EQ(LANE_COUNT_FOUR, link.verified_link_cap.lane_count);
    EXPECT_EQ(LINK_RATE_HIGH2, link.verified_link_cap.link_rate);
    if (c.force == DRM_FORCE_ON) {
      ASSERT_NE(nullptr, conn->dc_sink);
      // The link's own sink wins over the emulated one when both exist, though the emulated sink
      // is created in either case.
      EXPECT_EQ(c.local_sink ? link.local_sink : conn->dc_em_sink, conn->dc_sink);
    } else {
      // The mode was still accepted without a sink on the connector, unlike on the unforced
      // connector of the earlier test, where a missing sink is an error.
      EXPECT_EQ(nullptr, conn->dc_sink);
    }
    if (old) {
      EXPECT_EQ(1, refs(old));
      machine.run_program([&] { dc_sink_release(old); });
    }

    // The second mode finds the emulated sink made.
    EXPECT_EQ(MODE_OK, mode_valid(dmsc::xga60()));
    // Making an emulated sink adds it to the link's remote sinks, so a second creation would show
    // up as a count of 2.
    EXPECT_EQ(1u, link.sink_count);
  }
}

TEST_F(DmStreamTest, edid_blob_shorter_than_its_extension_count_is_not_overread) {
  sim::fixtures::BaseBlock base;
  std::vector<u8> edid = sim::fixtures::base_block(base);
  // Byte 126 is the extension count: 3 announces 4 x 128 = 512 bytes, while the blob holds 128.
  // The checksum is repaired afterwards, so the block is not turned down for a bad sum before the
  // length matters.
  edid[126] = 3;  // claims three extension blocks the blob does not hold
  sim::fixtures::fix_checksums(edid);
  // An allocation of exactly the blob's size, so that a read past the end leaves the heap block,
  // where a memory checker can catch it. A vector may have spare capacity that would hide it.
  auto data = std::make_unique<u8[]>(edid.size());
  std::memcpy(data.get(), edid.data(), edid.size());
  drm_property_blob blob{};
  blob.length = edid.size();
  blob.data = data.get();
  conn->base.edid_blob_ptr = &blob;
  conn->base.force = DRM_FORCE_ON;
  link.connector_signal = SIGNAL_TYPE_HDMI_TYPE_A;

  (void)mode_valid(dmsc::xga60());
  ASSERT_NE(nullptr, conn->dc_em_sink);
  EXPECT_EQ(0, std::memcmp(conn->dc_em_sink->dc_edid.raw_edid, edid.data(), 8));  // the header was taken
  EXPECT_EQ(LANE_COUNT_UNKNOWN, link.verified_link_cap.lane_count);   // not a DisplayPort link
}

TEST_F(DmStreamTest, hdmi_streams_carry_the_forum_vendor_packet) {
  const drm_display_mode* vic95 = cea_mode_for_vic(95);  // 3840x2160 at 30 Hz: HDMI VIC 1
  ASSERT_NE(nullptr, vic95);
  drm_display_mode m = *vic95;
  m.head = {};
  drm_mode_set_crtc_timings(&m, 0);
  // The sink has to announce the HDMI vendor infoframe; without this the HDMI round could not show
  // that the signal type is what separates the two results.
  conn->base.display_info.has_hdmi_infoframe = true;
  for (signal_type signal : {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DISPLAY_PORT}) {
    SCOPED_TRACE(signal);
    machine.run_program([&] { dc_sink_release(conn->dc_sink); });
    attach(signal);
    dc_stream_state* stream = create(m);
    ASSERT_NE(nullptr, stream);
    const bool hdmi = signal == SIGNAL_TYPE_HDMI_TYPE_A;
    // Mode and display information are the same in both rounds, so the sink's signal alone
    // decides: HDMI gets the vendor packet and DisplayPort does not.
    EXPECT_EQ(hdmi, stream->vsp_infopacket.valid);
    if (hdmi) EXPECT_EQ(1u, stream->timing.hdmi_vic);
    release(stream);
  }
}
