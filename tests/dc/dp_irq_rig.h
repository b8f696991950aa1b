// A rig for short pulses, compliance test requests and test patterns: the
// link hardware rig's link with its DP receiver on AUX channel 0, and
// recording fakes for the timing generator's pattern and lock slots, the
// sequencer's pattern generator and info-frame slots, the OPP's bit-depth
// reduction, the stream encoder's blank and stream attributes and the link
// encoder's lane and PHY pattern slots.  Every call lands in the rig's one
// ordered log.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "tests/dc/dc_link_hwss_rig.h"

namespace dpirq {

using linkhwss::g_log;
using linkhwss::n;
using linkhwss::note;

inline orv::link_training_settings g_lanes{};

inline void enc_lanes(orv::link_encoder*, const orv::link_training_settings* s) {
  g_lanes = *s;
  note("enc.lanes");
}
inline void enc_pattern(orv::link_encoder*, const orv::encoder_set_dp_phy_pattern_param* p) {
  std::string s = "enc.pattern " + n(p->dp_phy_pattern) + " size" + n(p->custom_pattern_size);
  if (p->custom_pattern && p->custom_pattern_size) s += " first" + n(p->custom_pattern[0]);
  note(s);
}
inline void enc_off(orv::link_encoder*, orv::signal_type) { note("enc.off"); }
inline constexpr orv::link_encoder_funcs kEncFuncs = {
    .disable_output = enc_off,
    .dp_set_lane_settings = enc_lanes,
    .dp_set_phy_pattern = enc_pattern,
};

inline void tg_pattern(orv::timing_generator* tg, orv::controller_dp_test_pattern p, orv::u32 depth) {
  note("tg" + n(tg->inst) + ".pattern " + n(p) + " depth" + n(depth));
}
inline void tg_lock(orv::timing_generator* tg) { note("tg" + n(tg->inst) + ".lock"); }
inline void tg_unlock(orv::timing_generator* tg) { note("tg" + n(tg->inst) + ".unlock"); }
inline void tg_db_on(orv::timing_generator* tg) { note("tg" + n(tg->inst) + ".db_on"); }
inline void tg_db_off(orv::timing_generator* tg) { note("tg" + n(tg->inst) + ".db_off"); }
inline void tg_wait(orv::timing_generator* tg, orv::crtc_state s) {
  note("tg" + n(tg->inst) + (s == orv::CRTC_STATE_VACTIVE ? ".wait_active" : ".wait_blank"));
}
// With the generator's own pattern slot (DCE, DCN 1.0).
inline constexpr orv::timing_generator_funcs kTgPatternFuncs = {
    .wait_for_state = tg_wait,
    .unlock = tg_unlock,
    .lock = tg_lock,
    .lock_doublebuffer_disable = tg_db_off,
    .lock_doublebuffer_enable = tg_db_on,
    .set_test_pattern = tg_pattern,
};
// Without it: the sequencer's pattern generator draws.
inline constexpr orv::timing_generator_funcs kTgDpgFuncs = {
    .wait_for_state = tg_wait,
    .unlock = tg_unlock,
    .lock = tg_lock,
};

inline void opp_bit_depth(orv::output_pixel_processor* opp, const orv::bit_depth_reduction_params* p) {
  note("opp" + n(opp->inst) + ".bit_depth trunc" + n(p->flags.TRUNCATE_ENABLED) + " dither" + n(p->flags.SPATIAL_DITHER_ENABLED));
}
inline constexpr orv::opp_funcs kOppFuncs = {.opp_program_bit_depth_reduction = opp_bit_depth};

inline void dpg(const orv::dc*, orv::pipe_ctx* p, orv::u32 pattern, orv::u32 cs, orv::dc_color_depth depth,
                const orv::tg_color*, int width, int height, int offset) {
  note("dpg" + n(p->pipe_idx) + " " + n(pattern) + " cs" + n(cs) + " depth" + n(depth) + " " + n(width) + "x" +
       n(height) + "+" + n(offset));
}
inline void info_frame(orv::pipe_ctx* p) { note("info_frame " + n(p->pipe_idx)); }

inline void senc_attr(orv::stream_encoder*, orv::dc_crtc_timing* t, orv::dc_color_space cs, bool vsc, orv::u32 split) {
  note("senc.attr cs" + n(cs) + " enc" + n(t->pixel_encoding) + " vsc" + n(vsc) + " split" + n(split));
}
inline void senc_blank(orv::stream_encoder*) { note("senc.blank"); }
inline constexpr orv::stream_encoder_funcs kSencFuncs = {
    .dp_set_stream_attribute = senc_attr,
    .dp_blank = senc_blank,
};

class DpIrqRig : public linkhwss::LinkHwssTest {
 protected:
  orv::link_encoder penc{};

  void SetUp() override {
    LinkHwssTest::SetUp();
    g_lanes = {};
    penc.funcs = &kEncFuncs;
    link.link_enc = &penc;
    link.link_index = 0;
    link.dpcd_caps.dpcd_rev = 0x12;
    link.cur_link_settings = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_DISABLED, false, 0};
    link.verified_link_cap = link.cur_link_settings;
    senc.funcs = &kSencFuncs;
    for (auto& t : tgs) t.funcs = &kTgPatternFuncs;
    for (auto& o : opps) o.funcs = &kOppFuncs;
    stream.timing.h_addressable = 1920;
    stream.timing.v_addressable = 1080;
    stream.timing.display_color_depth = orv::COLOR_DEPTH_888;
    stream.timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    dc->hwss.set_disp_pattern_generator = dpg;
    dc->hwss.update_info_frame = info_frame;
  }

  // The log entries that start with `prefix`.
  static std::vector<std::string> logged(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& s : g_log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  std::vector<std::vector<orv::u8>> writes_at(orv::u32 address) const {
    std::vector<std::vector<orv::u8>> out;
    for (const auto& t : sink.trace)
      if (t.request == sim::DpSink::kNativeWrite && t.address == address) out.push_back(t.data);
    return out;
  }
  int reads_at(orv::u32 address) const {
    int c = 0;
    for (const auto& t : sink.trace) c += t.request == sim::DpSink::kNativeRead && t.address == address;
    return c;
  }
  // Refuses every native request at `address`.
  void refuse_at(orv::u32 address) {
    sink.refuse = [address](orv::u8, orv::u32 a) { return a == address; };
  }
};

}  // namespace dpirq
