// A rig for DisplayPort link training over real AUX transactions: the
// detection rig's link and DP receiver (which answers training through the
// sink model's training behaviour), a link encoder that records what the
// training programs into the transmitter (PHY on and off, patterns, lane
// settings, FEC, the DIG back-end connection), a DP clock source on the
// pool and an empty current state.  The sink stamps every transaction with
// the virtual clock, so waits show as gaps in the trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "tests/dc/dc_detect_rig.h"

namespace dptrain {

using orv::u8;
using orv::u32;

// What the transmitter was told, in order.
struct TxCall {
  enum Kind { kEnableDp, kEnableMst, kDisable, kLanes, kPattern, kFecReady, kFecEnable, kConnect } kind;
  u32 value = 0;  // pattern, clock source, flag or engine
  orv::dc_link_settings settings{};
  orv::dc_lane_settings lane0{};
  orv::dp_panel_mode panel_mode = orv::DP_PANEL_MODE_DEFAULT;
  orv::u64 time_us = 0;
};
inline std::vector<TxCall> g_tx;

inline orv::u64 now_us() { return sim::g_kernel->now / 1000; }
inline void tx(TxCall c) {
  c.time_us = now_us();
  g_tx.push_back(c);
}
inline void fake_enable_dp(orv::link_encoder*, const orv::dc_link_settings* s, u32 clk) {
  tx({TxCall::kEnableDp, clk, *s});
}
inline void fake_enable_mst(orv::link_encoder*, const orv::dc_link_settings* s, u32 clk) {
  tx({TxCall::kEnableMst, clk, *s});
}
inline void fake_disable(orv::link_encoder*, orv::signal_type s) { tx({TxCall::kDisable, u32(s)}); }
inline void fake_lanes(orv::link_encoder*, const orv::link_training_settings* lt) {
  tx({TxCall::kLanes, u32(lt->link_settings.lane_count), lt->link_settings, lt->lane_settings[0]});
}
inline void fake_pattern(orv::link_encoder*, const orv::encoder_set_dp_phy_pattern_param* p) {
  TxCall c{TxCall::kPattern, u32(p->dp_phy_pattern)};
  c.panel_mode = p->dp_panel_mode;
  tx(c);
}
inline void fake_fec_ready(orv::link_encoder*, bool on) { tx({TxCall::kFecReady, on}); }
inline void fake_fec_enable(orv::link_encoder*, bool on) { tx({TxCall::kFecEnable, on}); }
inline void fake_connect(orv::link_encoder*, orv::engine_id e, bool on) { tx({TxCall::kConnect, u32(e)}); }
inline int g_hpd_enables = 0, g_hpd_disables = 0;
inline void fake_enable_hpd(orv::link_encoder*) { ++g_hpd_enables; }
inline void fake_disable_hpd(orv::link_encoder*) { ++g_hpd_disables; }

inline constexpr orv::link_encoder_funcs kTrainEncFuncs = {
    .enable_dp_output = fake_enable_dp,
    .enable_dp_mst_output = fake_enable_mst,
    .disable_output = fake_disable,
    .dp_set_lane_settings = fake_lanes,
    .dp_set_phy_pattern = fake_pattern,
    .connect_dig_be_to_fe = fake_connect,
    .enable_hpd = fake_enable_hpd,
    .disable_hpd = fake_disable_hpd,
    .fec_set_enable = fake_fec_enable,
    .fec_set_ready = fake_fec_ready,
    .is_in_alt_mode = dcdetect::fake_is_in_alt_mode,
    .get_max_link_cap = dcdetect::fake_get_max_link_cap,
};

inline constexpr orv::dc_link_settings kHbr2x4 = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2,
                                                  orv::LINK_SPREAD_DISABLED, false, 0};

class TrainRig : public dcdetect::DetectRig {
 protected:
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::clock_source dp_clk{};

  void SetUp() override {
    DetectRig::SetUp();
    g_tx.clear();
    g_hpd_enables = g_hpd_disables = 0;
    enc.funcs = &kTrainEncFuncs;
    enc.features.flags = orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_TPS3_CAPABLE;
    dcdetect::g_enc.max = kHbr2x4;
    dc->current_state = state.get();
    dp_clk.id = 8;
    pool.dp_clock_source = &dp_clk;
    sink.clock = [] { return sim::g_kernel->now; };
    // A DP 1.2 receiver: HBR2, four lanes with enhanced framing, down-spread.
    load_receiver(0x12, 0x14, 0x84);
    sink.training.enabled = true;
    link.dpcd_caps.dpcd_rev = 0x12;
    link.dpcd_caps.max_ln_count = 0x84;
    link.dpcd_caps.max_down_spread = 0x01;
    link.reported_link_cap = kHbr2x4;
  }
  void TearDown() override {
    dc->current_state = nullptr;
    DetectRig::TearDown();
  }

  // The sink needs these drive levels on every lane.
  void sink_needs(u8 swing, u8 pre) {
    for (int l = 0; l < 4; ++l) {
      sink.training.swing[l] = swing;
      sink.training.pre_emphasis[l] = pre;
    }
  }

  orv::link_training_result train(orv::dc_link_settings s = kHbr2x4, bool skip_video = false) {
    orv::link_training_result r = orv::LINK_TRAINING_ABORT;
    run([&] { r = orv::dc_link_dp_perform_link_training(&link, &s, skip_video); });
    return r;
  }

  // Every native write at an address, whole.
  std::vector<std::vector<u8>> bursts_at(u32 address) const {
    std::vector<std::vector<u8>> out;
    for (const auto& t : sink.trace)
      if (t.request == sim::DpSink::kNativeWrite && t.address == address) out.push_back(t.data);
    return out;
  }
  // The first byte of every native write, in order, at any of `addresses`.
  std::vector<std::pair<u32, u8>> writes_among(std::initializer_list<u32> addresses) const {
    std::vector<std::pair<u32, u8>> out;
    for (const auto& t : sink.trace)
      if (t.request == sim::DpSink::kNativeWrite && !t.data.empty())
        for (u32 a : addresses)
          if (a == t.address) out.push_back({t.address, t.data[0]});
    return out;
  }
  int reads_at(u32 address) const { return native_requests(sim::DpSink::kNativeRead, address); }
  static std::vector<TxCall> tx_of(TxCall::Kind k) {
    std::vector<TxCall> out;
    for (const TxCall& c : g_tx)
      if (c.kind == k) out.push_back(c);
    return out;
  }
  // Virtual-time gaps between each write at `write_addr` and the next read
  // at `read_addr` (µs).
  std::vector<orv::u64> waits(u32 write_addr, u32 read_addr) const {
    std::vector<orv::u64> out;
    orv::u64 start = 0;
    bool open = false;
    for (const auto& t : sink.trace) {
      if (t.request == sim::DpSink::kNativeWrite && t.address == write_addr) {
        start = t.time_ns;
        open = true;
      } else if (open && t.request == sim::DpSink::kNativeRead && t.address == read_addr) {
        out.push_back((t.time_ns - start) / 1000);
        open = false;
      }
    }
    return out;
  }
};

}  // namespace dptrain
