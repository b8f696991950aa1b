// The DCE bandwidth model's clock levels from power management, checked as
// the exact fixed-point values the model then computes with (MHz with 24
// fraction bits, rounded half away from zero), the memory multipliers of
// the three variants, the DCE 12.0 defaults when only one of the two
// with-latency lists is missing, and the stream-encoder, PHY clock-source
// and pixel-clock steps when a link, encoder or clock source is missing.
#include <gtest/gtest.h>

#include "tests/dc/dce_pool_bw_rig.h"
#include "tests/dc/dce_pool_ops_rig.h"

namespace leftovers_dce {
namespace {

using orv::u32;
using orv::s64;

// A whole number of MHz as the model holds it.
constexpr s64 mhz(s64 v) { return v << 24; }

class DceClockLevels : public dcepoolbw::DcePoolBw {};

TEST_F(DceClockLevels, clocks_become_mhz_with_24_fraction_bits) {
  //      1 kHz =   0.001 MHz:   0.001 x 2^24 =       16777.216 ->       16777
  // 333333 kHz = 333.333 MHz: 333.333 x 2^24 =  5592399740.928 ->  5592399741
  // 666667 kHz = 666.667 MHz: 666.667 x 2^24 = 11184816259.072 -> 11184816259
  // memory 333333 kHz x 4 = 1333.332 MHz:      22369598963.712 -> 22369598964
  fake.engine = {1, 333333, 666667};
  fake.memory = {333333};
  machine.run_program([&] { orv::dce110_bw_update_from_clock_levels(&dc); });
  EXPECT_EQ(vbios.low_sclk.value, 16777);
  EXPECT_EQ(vbios.mid1_sclk.value, 16777);        // level 3 x 1 / 8 = 0
  EXPECT_EQ(vbios.mid3_sclk.value, 5592399741);   // level 9 / 8 = 1
  EXPECT_EQ(vbios.mid5_sclk.value, 5592399741);   // level 15 / 8 = 1
  EXPECT_EQ(vbios.mid6_sclk.value, 11184816259);  // level 18 / 8 = 2
  EXPECT_EQ(vbios.high_sclk.value, 11184816259);
  // The fake answers the display clock with the engine list.
  EXPECT_EQ(vbios.low_voltage_max_dispclk.value, 16777);
  EXPECT_EQ(vbios.mid_voltage_max_dispclk.value, 5592399741);  // level 3 / 2 = 1
  EXPECT_EQ(vbios.high_voltage_max_dispclk.value, 11184816259);
  EXPECT_EQ(vbios.low_yclk.value, 22369598964);
  EXPECT_EQ(vbios.mid_yclk.value, 22369598964);
  EXPECT_EQ(vbios.high_yclk.value, 22369598964);
}

TEST_F(DceClockLevels, memory_multiplier_per_variant_memory_type_and_fallback) {
  using Fn = void (*)(orv::dc*);
  struct Case {
    const char* name;
    Fn fn;
    int latency_rc;
    bool hbm;
    std::vector<u32> memory;
    s64 low, mid, high;  // MHz
    size_t ranges;
  } cases[] = {
      // Defaults 250, 750, 1250 MHz; HBM doubles them.
      {"12.0 defaults, HBM", orv::dce120_bw_update_from_clock_levels, 1, true, {}, 500, 1500, 2500, 1},
      {"12.0 defaults, GDDR5", orv::dce120_bw_update_from_clock_levels, 1, false, {}, 1000, 3000, 5000, 1},
      // The plain lists after a failing with-latency call: no ranges.
      {"11.2 fallback, HBM", orv::dce112_bw_update_from_clock_levels, 1, true, {500000, 800000}, 1000, 1600, 1600, 0},
      {"11.2 fallback, GDDR5", orv::dce112_bw_update_from_clock_levels, 1, false, {500000, 800000}, 2000, 3200,
       3200, 0},
      {"11.2 with latency, HBM", orv::dce112_bw_update_from_clock_levels, 0, true, {500000, 800000}, 1000, 1600,
       1600, 1},
      // DCE 11.0 knows no HBM rule.
      {"11.0, HBM", orv::dce110_bw_update_from_clock_levels, 0, true, {500000}, 2000, 2000, 2000, 0},
  };
  for (const Case& c : cases) {
    vbios = {};
    vbios.memory_type = c.hbm ? orv::bw_def_hbm : orv::bw_def_gddr5;
    fake.ranges.clear();
    fake.latency_rc = c.latency_rc;
    fake.engine = {300000, 600000};
    fake.memory = c.memory;
    machine.run_program([&] { c.fn(&dc); });
    EXPECT_EQ(vbios.low_yclk.value, mhz(c.low)) << c.name;
    EXPECT_EQ(vbios.mid_yclk.value, mhz(c.mid)) << c.name;
    EXPECT_EQ(vbios.high_yclk.value, mhz(c.high)) << c.name;
    EXPECT_EQ(fake.ranges.size(), c.ranges) << c.name;
  }
}

TEST_F(DceClockLevels, dce120_defaults_only_the_list_that_is_missing) {
  struct Range {
    u32 emin, emax, mmin, mmax;
  };
  struct Case {
    const char* name;
    std::vector<u32> engine, memory;
    int memory_latency_rc;
    s64 sclk[8];  // low, mid1 .. mid6, high (MHz)
    s64 yclk[3];  // low, mid, high (MHz, times 4)
    Range a, d;   // watermark sets A and D
  } cases[] = {
      // Four engine levels from power management, memory defaults: the
      // engine split is e[3 x 4 / 8] = e[1], the memory split m[3 / 2] = m[1].
      {"memory missing",
       {200000, 400000, 600000, 800000},
       {},
       1,
       {200, 200, 400, 400, 600, 600, 800, 800},
       {1000, 3000, 5000},
       {200000, 399999, 250000, 749999},
       {400000, 5000000, 750000, 5000000}},
      // No engine level: 300 ... 1000 MHz, split e[3]; two memory levels, split m[1].
      {"engine missing",
       {},
       {100000, 300000},
       0,
       {300, 400, 500, 600, 700, 800, 900, 1000},
       {400, 1200, 1200},
       {300000, 599999, 100000, 299999},
       {600000, 5000000, 300000, 5000000}},
  };
  for (const Case& c : cases) {
    vbios = {};
    fake.ranges.clear();
    fake.engine = c.engine;
    fake.memory = c.memory;
    fake.memory_latency_rc = c.memory_latency_rc;
    machine.run_program([&] { orv::dce120_bw_update_from_clock_levels(&dc); });
    const orv::bw_fixed got[8] = {vbios.low_sclk,  vbios.mid1_sclk, vbios.mid2_sclk, vbios.mid3_sclk,
                                  vbios.mid4_sclk, vbios.mid5_sclk, vbios.mid6_sclk, vbios.high_sclk};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k].value, mhz(c.sclk[k])) << c.name << " sclk " << k;
    EXPECT_EQ(vbios.low_yclk.value, mhz(c.yclk[0])) << c.name;
    EXPECT_EQ(vbios.mid_yclk.value, mhz(c.yclk[1])) << c.name;
    EXPECT_EQ(vbios.high_yclk.value, mhz(c.yclk[2])) << c.name;
    ASSERT_EQ(fake.ranges.size(), 1u) << c.name;
    const orv::dm_pp_clock_range_for_wm_set* r = fake.ranges[0].wm_clk_ranges;
    const Range want[4] = {c.a, {c.d.emin, c.d.emax, c.a.mmin, c.a.mmax}, {c.a.emin, c.a.emax, c.d.mmin, c.d.mmax}, c.d};
    for (u32 s = 0; s < 4; ++s) {
      EXPECT_EQ(r[s].wm_set_id, s);
      EXPECT_EQ(r[s].wm_min_eng_clk_in_khz, want[s].emin) << c.name << " set " << s;
      EXPECT_EQ(r[s].wm_max_eng_clk_in_khz, want[s].emax) << c.name << " set " << s;
      EXPECT_EQ(r[s].wm_min_mem_clk_in_khz, want[s].mmin) << c.name << " set " << s;
      EXPECT_EQ(r[s].wm_max_mem_clk_in_khz, want[s].mmax) << c.name << " set " << s;
    }
  }
}

TEST_F(DceClockLevels, a_display_core_without_model_records_is_left_alone) {
  fake.latency_rc = 1;  // DCE 12.0 would otherwise send its default ranges
  dc.bw_vbios = nullptr;
  machine.run_program([&] {
    orv::dce110_bw_update_from_clock_levels(&dc);
    orv::dce112_bw_update_from_clock_levels(&dc);
    orv::dce120_bw_update_from_clock_levels(&dc);
  });
  EXPECT_TRUE(fake.ranges.empty());
}

// --- stream encoders, PHY clock sources and pixel-clock parameters ---------------------------------

class DceMissingParts : public dcepoolops::DcePoolEnc {};

TEST_F(DceMissingParts, encoders_past_the_pools_count_are_never_chosen) {
  pool.stream_enc_count = 2;
  lenc.preferred = orv::ENGINE_ID_DIGD;  // the encoder past the count
  orv::resource_context res{};
  link->connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
  EXPECT_EQ(orv::dce110_pick_stream_encoder(&res, &pool, stream()), enc(1));
  EXPECT_EQ(orv::dce100_pick_stream_encoder(&res, &pool, stream()), enc(1));
}

TEST_F(DceMissingParts, a_link_without_an_encoder_and_no_stream) {
  link->link_enc = nullptr;
  link->connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
  orv::resource_context res{};
  // No preferred engine: the last free encoder.
  EXPECT_EQ(orv::dce110_pick_stream_encoder(&res, &pool, stream()), enc(3));
  EXPECT_EQ(orv::dce100_pick_stream_encoder(&res, &pool, stream()), enc(3));
  EXPECT_EQ(orv::dce110_pick_stream_encoder(&res, &pool, nullptr), nullptr);
  EXPECT_EQ(orv::dce100_pick_stream_encoder(&res, &pool, nullptr), nullptr);
  // No transmitter to take a PLL from; DisplayPort still has its source.
  orv::clock_source dp{}, pll{};
  orv::dc d{};
  d.res_pool = &pool;
  pool.dp_clock_source = &dp;
  pool.clk_src_count = 1;
  pool.clock_sources[0] = &pll;
  struct Case {
    orv::signal_type sig;
    orv::dc_status want;
  } cases[] = {{orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DC_NO_CLOCK_SOURCE_RESOURCE},
               {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::DC_OK}};
  for (const Case& c : cases) {
    state = std::make_unique<orv::dc_state>();
    orv::dc_stream_state* s = stream();
    s->signal = c.sig;
    state->res_ctx.pipe_ctx[0].stream = s;
    EXPECT_EQ(orv::dce112_pick_phy_clock_source(&d, state.get(), s), c.want) << c.sig;
  }
  // A stream without a link at all.
  state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state* s = stream();
  s->link = nullptr;
  s->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  state->res_ctx.pipe_ctx[0].stream = s;
  EXPECT_EQ(orv::dce112_pick_phy_clock_source(&d, state.get(), s), orv::DC_NO_CLOCK_SOURCE_RESOURCE);
}

TEST_F(DceMissingParts, pixel_clock_parameters_without_a_clock_source) {
  orv::timing_generator tg{};
  tg.inst = 1;
  orv::pipe_ctx pipe{};
  orv::dc_stream_state* s = stream(orv::PIXEL_ENCODING_YCBCR420);
  s->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  s->timing.pix_clk_100hz = 5940000;
  pipe.stream = s;
  pipe.stream_res.tg = &tg;
  orv::dce110_fill_pipe_clock_params(&pipe);
  // 594000 kHz at 4:2:0: 297000 kHz asked, controller 2.
  EXPECT_EQ(pipe.stream_res.pix_clk_params.requested_pix_clk_100hz, 2970000u);
  EXPECT_EQ(pipe.stream_res.pix_clk_params.controller_id, 2u);
  EXPECT_EQ(s->clamping.pixel_encoding, orv::PIXEL_ENCODING_YCBCR420);
}

}  // namespace
}  // namespace leftovers_dce
