// The fair MST DSC search of the atomic check: streams that fit a link
// uncompressed stay so, streams that do not start at maximum compression,
// are raised smallest slack first by fair shares of the free time slots and
// are uncompressed again where the link has room; forced modes and
// overrides, links taken one after another, and the DSC resources given
// back and taken.  The topology is a manager with MST on and no branch, so
// the MST check is the 63-slot and payload limit of each link.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_dsc.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "tests/dc/dm_check_rig.h"
#include "tests/support/call_ref.h"

namespace mstdsc {

using namespace orv;

struct PoolLog {
  std::vector<const dc_stream_state*> removed, dsc_added;
  dc_status remove_status = DC_OK, add_status = DC_OK;
};
inline PoolLog plog;

inline dc_status rec_remove(dc*, dc_state*, dc_stream_state* s) {
  plog.removed.push_back(s);
  return plog.remove_status;
}
inline dc_status rec_add_dsc(dc*, dc_state*, dc_stream_state* s) {
  plog.dsc_added.push_back(s);
  return plog.add_status;
}
inline constexpr resource_funcs kFuncs = {.remove_stream_from_ctx = rec_remove, .add_dsc_to_stream_resource = rec_add_dsc};

struct Timing {
  u32 h, v, h_total, v_total, pix_100hz;
};
constexpr Timing k4k60 = {3840, 2160, 4400, 2250, 5940000};
constexpr Timing k4k50 = {3840, 2160, 4400, 2250, 4950000};
constexpr Timing k5k60 = {5120, 2160, 5500, 2250, 7425000};
constexpr Timing k1440p60 = {2560, 1440, 2720, 1481, 2415000};
constexpr Timing k1080p60 = {1920, 1080, 2200, 1125, 1485000};

struct StreamSpec {
  Timing t;
  int link = 0;
  bool dsc_sink = true;
  u32 force = DSC_CLK_FORCE_DEFAULT;
  u32 bpp_override = 0, slices_h = 0, slices_v = 0;
  signal_type signal = SIGNAL_TYPE_DISPLAY_PORT_MST;
};

// One stream with its connector, sink and MST port.
struct Stream {
  std::unique_ptr<dc_stream_state> stream = std::make_unique<dc_stream_state>();
  std::unique_ptr<zeduve_dm_connector> con = std::make_unique<zeduve_dm_connector>();
  std::unique_ptr<dc_sink> sink = std::make_unique<dc_sink>();
  drm_dp_mst_port* port = nullptr;
};

class MstDsc : public dmcheck::DmCheck {
 protected:
  std::unique_ptr<dc> core2 = std::make_unique<dc>();
  std::unique_ptr<resource_pool> pool = std::make_unique<resource_pool>();
  std::unique_ptr<dc_state> ctx_state = std::make_unique<dc_state>();
  dc_context dctx{};
  dcn20_dsc dsc{};
  link_encoder enc{};
  dc_link links[2]{};
  drm_dp_aux aux[2]{};
  drm_dp_mst_topology_mgr mgr[2]{};
  std::vector<std::unique_ptr<Stream>> streams;
  // Exactly six entries on the heap, so a read past them is caught.
  std::unique_ptr<dm_dsc_fairness_vars[]> vars_store = std::make_unique<dm_dsc_fairness_vars[]>(DM_MST_DSC_MAX_STREAMS);
  dm_dsc_fairness_vars* vars = vars_store.get();
  Txn* txn = nullptr;

  void SetUp() override {
    DmCheck::SetUp();
    plog = PoolLog{};
    dctx.dc = core2.get();
    core2->res_pool = pool.get();
    core2->debug.disable_fec = true;
    pool->funcs = &kFuncs;
    dsc2_construct(&dsc, &dctx, 0, nullptr, nullptr, nullptr);
    pool->dscs[0] = &dsc.base;
    for (int i = 0; i < 2; ++i) {
      links[i].dc = core2.get();
      links[i].ctx = &dctx;
      links[i].link_enc = &enc;
      links[i].link_index = static_cast<u32>(i);
      links[i].connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
      set_link(i, LINK_RATE_HIGH3);
    }
  }
  void set_link(int i, dc_link_rate rate) {
    links[i].verified_link_cap.lane_count = LANE_COUNT_FOUR;
    links[i].verified_link_cap.link_rate = rate;
  }

  // Runs fn over a device with two MST managers (MST on, no branch) and an
  // open transaction.
  void with_links(orvtest::CallRef<void()> fn) {
    with_dm([&] {
      for (int i = 0; i < 2; ++i) {
        aux[i].name = "mst test aux";
        aux[i].drm_dev = ddev;
        ASSERT_EQ(drm_dp_mst_topology_mgr_init(&mgr[i], ddev, &aux[i], 16, 6, 4, 810000, i + 1), 0);
        mgr[i].mst_state = true;
      }
      txn = begin();
      fn();
      end(txn);
      txn = nullptr;
      for (auto& s : streams) drm_dp_mst_put_port_malloc(s->port);
      streams.clear();
      for (int i = 0; i < 2; ++i) {
        mgr[i].mst_state = false;
        drm_dp_mst_topology_mgr_destroy(&mgr[i]);
      }
    });
  }

  dc_stream_state* add(const StreamSpec& spec) {
    auto s = std::make_unique<Stream>();
    dc_crtc_timing& t = s->stream->timing;
    t.h_addressable = spec.t.h;
    t.v_addressable = spec.t.v;
    t.h_total = spec.t.h_total;
    t.v_total = spec.t.v_total;
    t.pix_clk_100hz = spec.t.pix_100hz;
    t.display_color_depth = COLOR_DEPTH_888;
    t.pixel_encoding = PIXEL_ENCODING_RGB;
    // A DSC configuration left from an earlier check.
    t.dsc_cfg.num_slices_h = 9;
    s->stream->link = &links[spec.link];
    s->stream->ctx = &dctx;
    s->stream->signal = spec.signal;
    s->stream->dm_stream_context = s->con.get();
    dsc_dec_dpcd_caps& c = s->sink->dsc_caps.dsc_dec_caps;
    c.is_dsc_supported = spec.dsc_sink;
    c.dsc_version = 0x21;
    c.rc_buffer_size = 6144;
    c.slice_caps1 = DSC_SINK_SLICES_1 | DSC_SINK_SLICES_2 | DSC_SINK_SLICES_4;
    c.lb_bit_depth = 9;
    c.is_block_pred_supported = true;
    c.color_formats = DSC_FORMAT_RGB;
    c.color_depth = DSC_DEPTH_8BPC;
    c.throughput_mode_0_mps = 400;
    c.throughput_mode_1_mps = 400;
    c.max_slice_width = 2560;
    c.bpp_increment_div = 16;
    c.is_dp = true;
    s->port = static_cast<drm_dp_mst_port*>(kzalloc(sizeof(drm_dp_mst_port), GFP_KERNEL));
    kref_init(&s->port->malloc_kref);
    kref_init(&s->port->topology_kref);
    s->port->mgr = &mgr[spec.link];
    s->port->port_num = static_cast<u8>(streams.size() + 1);
    s->con->dc_sink = s->sink.get();
    s->con->port = s->port;
    s->con->dsc_settings.dsc_force_enable = spec.force;
    s->con->dsc_settings.dsc_bits_per_pixel = spec.bpp_override;
    s->con->dsc_settings.dsc_num_slices_h = spec.slices_h;
    s->con->dsc_settings.dsc_num_slices_v = spec.slices_v;
    dc_stream_state* out = s->stream.get();
    ctx_state->streams[ctx_state->stream_count++] = out;
    streams.push_back(std::move(s));
    return out;
  }

  bool run() { return dm_compute_mst_dsc_for_state(txn->state, ctx_state.get(), vars); }

  // The stream's compressed bandwidth range as the policy gives it (for
  // the timing uncompressed, as the search starts from it).
  dc_dsc_bw_range range(int i) {
    const Stream& s = *streams[i];
    dc_crtc_timing t = s.stream->timing;
    t.flags.DSC = 0;
    dc_dsc_policy policy{};
    dc_dsc_get_policy_for_timing(&t, 0, &policy);
    dc_dsc_bw_range r{};
    EXPECT_TRUE(dc_dsc_compute_bandwidth_range(&dsc.base, 0, policy.min_target_bpp * 16, policy.max_target_bpp * 16,
                                               &s.sink->dsc_caps.dsc_dec_caps, &t, &r));
    return r;
  }
  static int peak(u32 kbps) { return dm_kbps_to_peak_pbn(kbps); }
  // The PBN and slots the transaction holds for stream i's port.
  std::pair<int, int> held(int i) {
    drm_dp_mst_topology_state* st = drm_atomic_get_mst_topology_state(txn->state, streams[i]->port->mgr);
    drm_dp_vcpi_allocation* v;
    list_for_each_entry(v, &st->vcpis, next) if (v->port == streams[i]->port) return {v->pbn, v->vcpi};
    return {-1, -1};
  }
  int slots_used(int link) {
    int sum = 0;
    for (size_t i = 0; i < streams.size(); ++i)
      if (streams[i]->stream->link == &links[link]) sum += held(static_cast<int>(i)).second;
    return sum;
  }
  const dc_crtc_timing& timing(int i) { return streams[i]->stream->timing; }
};

TEST_F(MstDsc, streams_that_fit_stay_uncompressed) {
  with_links([&] {
    add({k4k60});
    add({k1080p60});
    ASSERT_TRUE(run());
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(vars[i].dsc_enabled);
      EXPECT_EQ(vars[i].bpp_x16, 0);
      EXPECT_EQ(vars[i].aconnector, streams[i]->con.get());
      EXPECT_EQ(vars[i].pbn, peak(range(i).stream_kbps));
      EXPECT_EQ(held(i).first, vars[i].pbn);
      EXPECT_EQ(timing(i).flags.DSC, 0u);
      EXPECT_EQ(timing(i).dsc_cfg.num_slices_h, 0u);  // the old configuration is cleared
    }
    // 14,256,000 kbps: 2125 PBN, 36 slots of 60 PBN on HBR3 x4.
    EXPECT_EQ(vars[0].pbn, 2125);
    EXPECT_EQ(held(0).second, 36);
    EXPECT_TRUE(plog.dsc_added.empty());
    // The first stream of the link gives its DSC back, and so does every
    // other stream of the link that may be compressed.
    EXPECT_EQ(plog.removed, (std::vector<const dc_stream_state*>{streams[0]->stream.get(), streams[1]->stream.get()}));
  });
}

TEST_F(MstDsc, two_uhd_streams_that_do_not_fit_share_the_link) {
  with_links([&] {
    add({k4k60});
    add({k4k60});
    ASSERT_TRUE(run());
    const dc_dsc_bw_range r = range(0);
    // Both reach the maximum target (16 bits); then the first (the first on
    // equal gains) runs uncompressed: 36 + 24 slots fit, 72 would not.
    EXPECT_FALSE(vars[0].dsc_enabled);
    EXPECT_EQ(vars[0].pbn, peak(r.stream_kbps));
    EXPECT_TRUE(vars[1].dsc_enabled);
    EXPECT_EQ(vars[1].bpp_x16, 256);
    EXPECT_EQ(vars[1].pbn, peak(r.max_kbps));
    EXPECT_EQ(held(1).first, vars[1].pbn);
    EXPECT_LE(slots_used(0), 63);
    EXPECT_EQ(timing(0).flags.DSC, 0u);
    EXPECT_EQ(timing(1).flags.DSC, 1u);
    EXPECT_EQ(timing(1).dsc_cfg.bits_per_pixel, 256u);
    EXPECT_EQ(plog.dsc_added, (std::vector<const dc_stream_state*>{streams[1]->stream.get()}));
  });
}

TEST_F(MstDsc, the_stream_with_less_slack_is_raised_first) {
  // At maximum compression 23 + 8 slots are used.  The 1440p stream's
  // slack (about 290 PBN) is below its fair share, so it takes all of it;
  // that leaves the 5K stream 25 slots, enough for all of its slack (about
  // 890 PBN).  Raised the other way round, the 5K stream would get only its
  // 16-slot share.  Neither then fits uncompressed.  In either order of the
  // context.
  for (bool small_first : {false, true}) {
    SCOPED_TRACE(small_first);
    with_links([&] {
      set_link(0, LINK_RATE_HIGH2);  // 40 PBN a slot
      add({small_first ? k1440p60 : k5k60});
      add({small_first ? k5k60 : k1440p60});
      ASSERT_TRUE(run());
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(vars[i].dsc_enabled);
        EXPECT_EQ(vars[i].bpp_x16, 256);
        EXPECT_EQ(vars[i].pbn, peak(range(i).max_kbps));
        EXPECT_EQ(held(i).first, vars[i].pbn);
        EXPECT_EQ(timing(i).dsc_cfg.bits_per_pixel, 256u);
      }
      const int big = small_first ? 0 : 1;
      EXPECT_EQ((peak(range(1 - big).min_kbps) + 39) / 40, 23);
      EXPECT_EQ((peak(range(big).min_kbps) + 39) / 40, 8);
      EXPECT_LE(slots_used(0), 63);
    });
    ctx_state = std::make_unique<dc_state>();
  }
}

TEST_F(MstDsc, equal_slack_raises_the_first_stream_first) {
  with_links([&] {
    set_link(0, LINK_RATE_HIGH2);
    // A 4K timing whose maximum compression fills exactly 18 slots of 40
    // PBN (720), so the slot count has no rounding to hide in.
    Timing t = k4k60;
    add({t});
    for (t.pix_100hz = 5900000; t.pix_100hz < 6100000; t.pix_100hz += 100) {
      streams[0]->stream->timing.pix_clk_100hz = t.pix_100hz;
      if (peak(range(0).min_kbps) == 720) break;
    }
    ASSERT_EQ(peak(range(0).min_kbps), 720);
    add({t});
    ASSERT_TRUE(run());
    // 18 + 18 slots at maximum compression: the first takes its share of
    // 13 slots, the second then the 14 that are left.
    EXPECT_EQ(vars[0].pbn, 720 + 13 * 40);
    EXPECT_EQ(vars[1].pbn, 720 + 14 * 40);
    EXPECT_LT(vars[0].bpp_x16, vars[1].bpp_x16);
    EXPECT_EQ(slots_used(0), 63);
  });
}

TEST_F(MstDsc, six_streams_on_one_link) {
  with_links([&] {
    for (int i = 0; i < 6; ++i) add({k1440p60});
    ASSERT_TRUE(run());
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(vars[i].aconnector, streams[i]->con.get());
      EXPECT_TRUE(vars[i].dsc_enabled);
      EXPECT_GT(vars[i].bpp_x16, 128);
    }
    EXPECT_LE(slots_used(0), 63);
    EXPECT_GE(slots_used(0), 58);
    EXPECT_EQ(plog.dsc_added.size(), 6u);
  });
}

TEST_F(MstDsc, a_fair_share_sets_the_rate_the_bandwidth_carries) {
  with_links([&] {
    set_link(0, LINK_RATE_HIGH);  // 20 PBN a slot
    add({k4k60});
    add({k1440p60});
    ASSERT_TRUE(run());
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const dc_dsc_bw_range r = range(i);
      EXPECT_TRUE(vars[i].dsc_enabled);
      // Raised by a share, below the maximum and above the minimum.
      EXPECT_GT(vars[i].pbn, peak(r.min_kbps));
      EXPECT_LT(vars[i].pbn, peak(r.max_kbps));
      EXPECT_GT(vars[i].bpp_x16, 128);
      EXPECT_LT(vars[i].bpp_x16, 256);
      // The rate is what the configuration chooses for the share's bandwidth.
      dc_dsc_config cfg{};
      const u32 kbps = static_cast<u32>(static_cast<u64>(vars[i].pbn) * 994 * 8 * 54 / 64);
      dc_crtc_timing t = timing(i);
      t.flags.DSC = 0;
      ASSERT_TRUE(dc_dsc_compute_config(&dsc.base, &streams[i]->sink->dsc_caps.dsc_dec_caps, 0, 0, kbps, &t, &cfg));
      EXPECT_EQ(vars[i].bpp_x16, static_cast<int>(cfg.bits_per_pixel));
      EXPECT_EQ(timing(i).dsc_cfg.bits_per_pixel, cfg.bits_per_pixel);
    }
    EXPECT_LE(slots_used(0), 63);
    EXPECT_GE(slots_used(0), 60);  // the shares leave at most a slot or two unused
  });
}

TEST_F(MstDsc, the_largest_gain_is_uncompressed_first) {
  with_links([&] {
    // Both end at maximum compression (20 + 24 slots).  Uncompressed the
    // 4K60 stream gains more and fits beside the other (36 + 20); then the
    // 4K50 one no longer does (30 + 36).  Tried the other way round, the
    // 4K50 stream would have been the one uncompressed.
    add({k4k50});
    add({k4k60});
    ASSERT_TRUE(run());
    EXPECT_TRUE(vars[0].dsc_enabled);
    EXPECT_EQ(vars[0].bpp_x16, 256);
    EXPECT_EQ(vars[0].pbn, peak(range(0).max_kbps));
    EXPECT_FALSE(vars[1].dsc_enabled);
    EXPECT_EQ(vars[1].pbn, peak(range(1).stream_kbps));
    EXPECT_EQ(held(0).second + held(1).second, 56);
  });
}

TEST_F(MstDsc, streams_that_cannot_fit_even_compressed_fail) {
  with_links([&] {
    set_link(0, LINK_RATE_HIGH);
    add({k4k60});
    add({k4k60});
    add({k4k60});
    EXPECT_FALSE(run());
    EXPECT_TRUE(plog.dsc_added.empty());
  });
}

TEST_F(MstDsc, forced_modes_and_overrides) {
  struct Case {
    const char* name;
    StreamSpec a, b;
    bool dsc_a, dsc_b;
    u32 bpp_a, slices_a;
  } cases[] = {
      // A forced enable compresses even when everything fits.
      {"forced on", {k1080p60, 0, true, DSC_CLK_FORCE_ENABLE}, {k1080p60}, true, false, 256, 0},
      // Forced off: only the other stream is compressed, and it keeps its
      // compression since the forced one leaves it no room.
      {"forced off", {k4k60, 0, true, DSC_CLK_FORCE_DISABLE}, {k4k60}, false, true, 0, 0},
      // A sink without a decoder stays uncompressed.
      {"no decoder", {k4k60, 0, false}, {k4k60}, false, true, 0, 0},
      // The overrides replace the search's rate and the slices.
      {"overrides", {k1080p60, 0, true, DSC_CLK_FORCE_ENABLE, 200, 2, 1}, {k1080p60}, true, false, 200, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plog = PoolLog{};
    with_links([&] {
      add(c.a);
      add(c.b);
      ASSERT_TRUE(run());
      EXPECT_EQ(vars[0].dsc_enabled, c.dsc_a);
      EXPECT_EQ(vars[1].dsc_enabled, c.dsc_b);
      EXPECT_EQ(timing(0).flags.DSC, c.dsc_a ? 1u : 0u);
      EXPECT_EQ(timing(1).flags.DSC, c.dsc_b ? 1u : 0u);
      if (c.dsc_a) {
        EXPECT_EQ(timing(0).dsc_cfg.bits_per_pixel, c.bpp_a);
        if (c.slices_a) EXPECT_EQ(timing(0).dsc_cfg.num_slices_h, c.slices_a);
        if (c.slices_a) EXPECT_EQ(timing(0).dsc_cfg.num_slices_v, 1u);
      }
      EXPECT_LE(slots_used(0), 63);
    });
    ctx_state = std::make_unique<dc_state>();
  }
}

TEST_F(MstDsc, each_link_gets_the_entries_after_the_previous_one) {
  with_links([&] {
    add({k4k60, 0});
    add({k1080p60, 1});
    add({k4k60, 0});
    ASSERT_TRUE(run());
    // Link 0's two streams in entries 0 and 1, link 1's stream in entry 2.
    EXPECT_EQ(vars[0].aconnector, streams[0]->con.get());
    EXPECT_EQ(vars[1].aconnector, streams[2]->con.get());
    EXPECT_EQ(vars[2].aconnector, streams[1]->con.get());
    EXPECT_FALSE(vars[0].dsc_enabled);
    EXPECT_EQ(vars[1].bpp_x16, 256);
    EXPECT_FALSE(vars[2].dsc_enabled);
    EXPECT_EQ(vars[2].pbn, 532);
    EXPECT_EQ(plog.dsc_added, (std::vector<const dc_stream_state*>{streams[2]->stream.get()}));
    EXPECT_EQ(plog.removed.size(), 3u);
  });
}

TEST_F(MstDsc, refusals_of_the_context_fail_the_search) {
  struct Case {
    const char* name;
    dc_status remove, add;
  } cases[] = {
      {"removal refused", DC_ERROR_UNEXPECTED, DC_OK},
      {"no DSC block", DC_OK, DC_NO_DSC_RESOURCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plog = PoolLog{};
    plog.remove_status = c.remove;
    plog.add_status = c.add;
    with_links([&] {
      add({k4k60});
      add({k4k60});
      EXPECT_FALSE(run());
    });
    ctx_state = std::make_unique<dc_state>();
  }
}

TEST_F(MstDsc, streams_the_search_cannot_use) {
  struct Case {
    const char* name;
    void (*edit)(Stream&);
    bool ok;
  } cases[] = {
      // Not an MST port connector, or one without a sink: not searched.
      {"no port", [](Stream& s) { s.con->port = nullptr; }, true},
      {"no sink", [](Stream& s) { s.con->dc_sink = nullptr; }, true},
      {"no connector", [](Stream& s) { s.stream->dm_stream_context = nullptr; }, true},
      // A stream without a Display Core cannot give its resources back.
      {"no display core", [](Stream& s) { s.stream->ctx = nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plog = PoolLog{};
    with_links([&] {
      add({k4k60});
      c.edit(*streams[0]);
      EXPECT_EQ(run(), c.ok);
      if (c.ok) {
        EXPECT_TRUE(plog.removed.empty());
        EXPECT_EQ(vars[0].aconnector, nullptr);
        EXPECT_EQ(timing(0).dsc_cfg.num_slices_h, 9u);  // untouched
      }
    });
    ctx_state = std::make_unique<dc_state>();
  }
}

TEST_F(MstDsc, a_context_without_mst_dsc_streams_is_left_alone) {
  with_links([&] {
    add({k4k60, 0, false});
    add({k4k60, 1, true, DSC_CLK_FORCE_DEFAULT, 0, 0, 0, SIGNAL_TYPE_DISPLAY_PORT});
    EXPECT_TRUE(run());
    EXPECT_TRUE(plog.removed.empty());
    EXPECT_EQ(vars[0].aconnector, nullptr);
    EXPECT_EQ(timing(0).dsc_cfg.num_slices_h, 9u);
  });
}

}  // namespace mstdsc

namespace mstdsc {

TEST_F(MstDsc, a_link_without_a_slot_size_stays_at_maximum_compression) {
  with_links([&] {
    links[0].verified_link_cap = {};  // divider 0: the manager's own slot size reserves
    mgr[0].pbn_div = 60;
    add({k4k60});
    add({k4k60});
    ASSERT_TRUE(run());
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(vars[i].dsc_enabled);
      EXPECT_EQ(vars[i].bpp_x16, 128);
      EXPECT_EQ(vars[i].pbn, peak(range(i).min_kbps));
    }
  });
}

}  // namespace mstdsc
