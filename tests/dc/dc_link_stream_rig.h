// A rig for stream enable and disable on a link: the DDC/AUX rig's link with
// a DisplayPort receiver on AUX channel 0, and link encoder, stream encoder,
// timing generator and sequencer slots that record their calls in order.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dclinkstream {

// The slots below are captureless lambdas stored as plain function pointers, so they cannot reach
// the fixture and record into namespace-scope state instead. That state outlives a test, which is
// why SetUp resets it.
inline std::vector<std::string> g_calls;
inline orv::fixed31_32 g_vcp{};
inline orv::u32 g_tmds_depth = 0;
inline orv::u32 g_tmds_clk = 0;

inline void note(const char* s) { g_calls.emplace_back(s); }

// Slots not named here are null, so code under test may only call those listed. A path that starts
// to use another encoder function needs a recording slot added first.
inline constexpr orv::link_encoder_funcs kEnc = {
    .setup = [](orv::link_encoder*, orv::signal_type) { note("enc_setup"); },
    .enable_tmds_output =
        [](orv::link_encoder*, orv::u32, orv::dc_color_depth depth, orv::signal_type, orv::u32 clk) {
          note("tmds_on");
          g_tmds_depth = depth;
          g_tmds_clk = clk;
        },
    .enable_dp_output = [](orv::link_encoder*, const orv::dc_link_settings*, orv::u32) { note("dp_on"); },
    .enable_dp_mst_output = [](orv::link_encoder*, const orv::dc_link_settings*, orv::u32) { note("dp_mst_on"); },
    .enable_lvds_output = [](orv::link_encoder*, orv::u32, orv::u32) { note("lvds_on"); },
    .disable_output = [](orv::link_encoder*, orv::signal_type) { note("output_off"); },
    .update_mst_stream_allocation_table =
        [](orv::link_encoder*, const orv::link_mst_stream_allocation_table*) { note("alloc_table"); },
};

inline constexpr orv::stream_encoder_funcs kSenc = {
    .dp_set_stream_attribute = [](orv::stream_encoder*, orv::dc_crtc_timing*, orv::dc_color_space, bool,
                                  orv::u32) { note("dp_attr"); },
    .hdmi_set_stream_attribute = [](orv::stream_encoder*, orv::dc_crtc_timing*, int, bool) { note("hdmi_attr"); },
    .dvi_set_stream_attribute = [](orv::stream_encoder*, orv::dc_crtc_timing*, bool) { note("dvi_attr"); },
    .lvds_set_stream_attribute = [](orv::stream_encoder*, orv::dc_crtc_timing*) { note("lvds_attr"); },
    .set_throttled_vcp_size = [](orv::stream_encoder*, orv::fixed31_32 v) {
      note("vcp");
      g_vcp = v;
    },
    .setup_stereo_sync = [](orv::stream_encoder*, int, bool) { note("stereo"); },
};

inline constexpr orv::timing_generator_funcs kTg = {
    .set_test_pattern = [](orv::timing_generator*, orv::controller_dp_test_pattern, orv::u32) { note("video_pattern"); },
};

// Owns the objects that the pipe points to. They are fixture members, so the pointers between them
// stay valid for the whole test body.
class LinkStreamRig : public ddcaux::DdcAuxTest {
 protected:
  orv::link_encoder enc{};
  orv::stream_encoder senc{};
  orv::timing_generator tg{};
  orv::dc_stream_state stream{};
  orv::dc_state state{};
  orv::pipe_ctx pipe{};

  // The base SetUp runs first because the lines below write through dc and into link and ctx,
  // which come from the base class.
  void SetUp() override {
    DdcAuxTest::SetUp();
    g_calls.clear();
    g_vcp = {};
    g_tmds_depth = g_tmds_clk = 0;
    enc.funcs = &kEnc;
    enc.ctx = &ctx;
    senc.funcs = &kSenc;
    senc.id = orv::ENGINE_ID_DIGA;
    tg.funcs = &kTg;
    link.link_enc = &enc;
    // The status points at the link's own receiver caps, so a test that edits link.dpcd_caps
    // changes what is read through link_status too.
    link.link_status.dpcd_caps = &link.dpcd_caps;
    link.connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    link.type = orv::dc_connection_single;
    // A reference, so the assignments land in the dc's own sequencer table and not in a copy.
    orv::hw_sequencer_funcs& h = dc->hwss;
    h.enable_stream = [](orv::pipe_ctx*) { note("enable_stream"); };
    h.disable_stream = [](orv::pipe_ctx*) { note("disable_stream"); };
    h.blank_stream = [](orv::pipe_ctx*) { note("blank"); };
    h.unblank_stream = [](orv::pipe_ctx*, orv::dc_link_settings*) { note("unblank"); };
    h.set_avmute = [](orv::pipe_ctx*, bool on) { note(on ? "avmute_on" : "avmute_off"); };
    h.enable_audio_stream = [](orv::pipe_ctx*) { note("audio_on"); };
    h.disable_audio_stream = [](orv::pipe_ctx*) { note("audio_off"); };
    stream.link = &link;
    stream.ctx = &ctx;
    // 1080p60: 2200 x 1125 x 60 = 148500000 Hz, which is 1485000 in units of 100 Hz.
    stream.timing = {.h_total = 2200, .h_addressable = 1920, .v_total = 1125, .v_addressable = 1080,
                     .pix_clk_100hz = 1485000};
    stream.timing.display_color_depth = orv::COLOR_DEPTH_888;
    stream.timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    // Sets the stream's signal only. It is separate from link.connector_signal, and a test that
    // needs both to change must set both.
    set_signal(orv::SIGNAL_TYPE_DISPLAY_PORT);
    pipe.stream = &stream;
    pipe.stream_res.stream_enc = &senc;
    pipe.stream_res.tg = &tg;
    // Four HBR2 lanes carry 17280000 kbps, far more than the 3564000 kbps of the default mode, so
    // bandwidth refuses nothing unless a test lowers this.
    link.verified_link_cap = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_DISABLED, false, 0};
    // DPCD 0x200 is the sink count; 1 makes the receiver report one attached sink.
    sink.dpcd[0x200] = 0x01;
  }

  void set_signal(orv::signal_type s) { stream.signal = s; }

  // Empties the log first, so positions and absent calls refer to this one enable. Stream and link
  // state is left as the previous step made it.
  void enable() {
    g_calls.clear();
    run([&] { orv::core_link_enable_stream(&state, &pipe); });
  }
  void disable() {
    g_calls.clear();
    run([&] { orv::core_link_disable_stream(&pipe); });
  }
  bool called(const char* name) const {
    for (const auto& c : g_calls)
      if (c == name) return true;
    return false;
  }
  // Index of a call in the log, -1 when absent.
  int pos(const char* name) const {
    // Returns the first match when a call was made more than once. In EXPECT_LT(pos(a), pos(b)) a
    // missing b gives -1, so the check fails.
    for (size_t i = 0; i < g_calls.size(); ++i)
      if (g_calls[i] == name) return static_cast<int>(i);
    return -1;
  }
  // The stream-attribute calls made, in order.
  std::vector<std::string> attrs() const {
    // Returns a list and not a flag, so comparing it with a single name also proves that no second
    // attribute call was made.
    std::vector<std::string> out;
    for (const auto& c : g_calls)
      if (c == "dp_attr" || c == "hdmi_attr" || c == "dvi_attr" || c == "lvds_attr") out.push_back(c);
    return out;
  }
  // A source whose encoder and receiver can use FEC.
  void make_fec_capable() {
    // Both ends are needed: the encoder's feature flag and bit 0 of the receiver's FEC capability.
    enc.features.fec_supported = true;
    link.dpcd_caps.fec_cap = 0x01;
  }
};

}  // namespace dclinkstream
