// A DCN 2.0 Display Core without hardware for the bandwidth-validation
// tests: a `dc` whose mode library holds the Ziza 10 records (project 3, as
// the DCN 2.0 pool installs it), a pool of six pipes whose blocks are plain
// objects with instance numbers, a DPP table that answers the taps, DSC
// engines whose answer a test sets, and helpers that put 1080p60 and
// 2160p60 streams with full-screen planes on pipes of a validation state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "tests/dc/dc_machine.h"

namespace dcn20bw {

using orv::u32;

// Unscaled planes take one tap, scaled ones four.
inline bool rig_taps(orv::dpp*, orv::scaler_data* d, const orv::scaling_taps*) {
  const bool unscaled = d->ratios.horz.value == orv::dc_fixpt_one.value && d->ratios.vert.value == orv::dc_fixpt_one.value;
  d->taps.h_taps = d->taps.v_taps = unscaled ? 1 : 4;
  d->taps.h_taps_c = d->taps.v_taps_c = unscaled ? 1 : 4;
  return true;
}

struct DscAnswers {
  bool accept = true;
  std::vector<orv::dsc_config> asked;
};
inline DscAnswers& dsc_answers() {
  static DscAnswers a;
  return a;
}
inline bool rig_dsc_validate(orv::display_stream_compressor*, const orv::dsc_config* cfg) {
  dsc_answers().asked.push_back(*cfg);
  return dsc_answers().accept;
}

inline int& populate_calls() {
  static int n;
  return n;
}
inline int rig_populate(orv::dc* dc, orv::dc_state* ctx, void* pipes, bool fast) {
  ++populate_calls();
  return orv::dcn20_populate_dml_pipes_slot(dc, ctx, pipes, fast);
}

struct Stream {
  orv::dc_stream_state s{};
  orv::dc_link link{};
};

// A small xorshift generator for the randomised comparisons.
struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

// What a full validation leaves for the hardware: the clocks and
// watermarks, and per pipe the register images, the deadline parameters
// and the DPP clock.
struct Outcome {
  bool ok = false;
  orv::dcn_bw_output bw{};
  struct Pipe {
    bool used;
    orv::dml_rq_regs rq;
    orv::dml_dlg_regs dlg;
    orv::dml_ttu_regs ttu;
    orv::dml_pipe_dest_params dest;
    int dppclk_khz;
  } pipes[6];
};

// Counts the mode library's recalculations once a state's `recalculate`
// slot is pointed at counting_recalculate (real_recalculate keeps the slot's
// own function).
inline int recalculations = 0;
inline void (*real_recalculate)(orv::display_mode_lib*) = nullptr;
inline void counting_recalculate(orv::display_mode_lib* lib) {
  ++recalculations;
  real_recalculate(lib);
}

// Expects two validations' outcomes to be the same; returns the pipes used.
inline int expect_same_outcome(const Outcome& got, const Outcome& want) {
  int used = 0;
  EXPECT_EQ(0, std::memcmp(&got.bw, &want.bw, sizeof got.bw));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    used += want.pipes[i].used;
    EXPECT_EQ(got.pipes[i].used, want.pipes[i].used);
    EXPECT_EQ(got.pipes[i].dppclk_khz, want.pipes[i].dppclk_khz);
    EXPECT_EQ(0, std::memcmp(&got.pipes[i].rq, &want.pipes[i].rq, sizeof got.pipes[i].rq));
    EXPECT_EQ(0, std::memcmp(&got.pipes[i].dlg, &want.pipes[i].dlg, sizeof got.pipes[i].dlg));
    EXPECT_EQ(0, std::memcmp(&got.pipes[i].ttu, &want.pipes[i].ttu, sizeof got.pipes[i].ttu));
    EXPECT_EQ(0, std::memcmp(&got.pipes[i].dest, &want.pipes[i].dest, sizeof got.pipes[i].dest));
  }
  return used;
}

class Dcn20BwTest : public dctest::DcMachineTest {
 public:
  using DcMachineTest::machine;
  using DcMachineTest::on_board;
  std::unique_ptr<orv::dc> dc = std::make_unique<orv::dc>();
  orv::dc_context ctx{};
  orv::resource_pool pool{};
  orv::resource_caps caps{};
  orv::resource_funcs funcs{};
  orv::dpp_funcs dpp_funcs{};
  orv::dsc_funcs dsc_funcs{};
  orv::dpp dpps[6]{};
  orv::hubp hubps[6]{};
  orv::timing_generator tgs[6]{};
  orv::output_pixel_processor opps[6]{};
  orv::display_stream_compressor dscs[6]{};
  std::unique_ptr<orv::dc_state> current = std::make_unique<orv::dc_state>();
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  std::vector<std::unique_ptr<Stream>> streams;
  std::vector<std::unique_ptr<orv::dc_plane_state>> planes;

  void SetUp() override {
    DcMachineTest::SetUp();
    dsc_answers() = DscAnswers{};
    populate_calls() = 0;
    ctx.dce_version = orv::DCN_VERSION_2_0;
    ctx.dc = dc.get();
    dc->ctx = &ctx;
    dpp_funcs.dpp_get_optimal_number_of_taps = rig_taps;
    dsc_funcs.dsc_validate_stream = rig_dsc_validate;
    for (int i = 0; i < 6; ++i) {
      dpps[i].inst = i;
      dpps[i].funcs = &dpp_funcs;
      hubps[i].inst = i;
      tgs[i].inst = i;
      dscs[i].inst = i;
      dscs[i].funcs = &dsc_funcs;
      pool.dpps[i] = &dpps[i];
      pool.hubps[i] = &hubps[i];
      pool.timing_generators[i] = &tgs[i];
      pool.opps[i] = &opps[i];
      pool.dscs[i] = &dscs[i];
    }
    caps.num_timing_generator = 6;
    caps.num_opp = 6;
    caps.num_dsc = 6;
    caps.num_dwb = 1;
    pool.res_cap = &caps;
    pool.pipe_count = 6;
    pool.timing_generator_count = 6;
    pool.ref_clocks.dchub_ref_clock_inKhz = 100000;
    funcs.validate_bandwidth = orv::dcn20_validate_bandwidth;
    funcs.populate_dml_pipes = rig_populate;
    funcs.populate_dml_writeback_from_context = orv::dcn20_populate_dml_writeback_slot;
    funcs.set_mcif_arb_params = orv::dcn20_set_mcif_arb_params_slot;
    pool.funcs = &funcs;
    dc->res_pool = &pool;
    dc->current_state = current.get();
    orv::dml_init_instance(&dc->dml, &orv::dcn20_soc_ziza10, &orv::dcn20_ip_ziza10, orv::DML_PROJECT_DCN20_V2);
    fresh_state();
  }

  // A new empty validation state with its own copy of the mode library.
  void fresh_state() {
    state = std::make_unique<orv::dc_state>();
    std::memcpy(&state->bw_ctx.dml, &dc->dml, sizeof(dc->dml));
    for (int i = 0; i < 6; ++i) state->res_ctx.pipe_ctx[i].pipe_idx = static_cast<orv::u8>(i);
  }

  // A progressive RGB DisplayPort stream at 8 bits per component.
  orv::dc_stream_state* make_stream(u32 h, u32 v, u32 htotal, u32 vtotal, u32 pix_100hz) {
    auto st = std::make_unique<Stream>();
    orv::dc_stream_state* s = &st->s;
    s->link = &st->link;
    s->ctx = &ctx;
    orv::dc_crtc_timing& t = s->timing;
    t.h_addressable = h;
    t.v_addressable = v;
    t.h_total = htotal;
    t.v_total = vtotal;
    t.h_front_porch = 88;
    t.h_sync_width = 44;
    t.v_front_porch = 4;
    t.v_sync_width = 5;
    t.pix_clk_100hz = pix_100hz;
    t.display_color_depth = orv::COLOR_DEPTH_888;
    t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    s->src = {0, 0, static_cast<int>(h), static_cast<int>(v)};
    s->dst = s->src;
    s->signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    s->phy_pix_clk = pix_100hz / 10;
    streams.push_back(std::move(st));
    return s;
  }
  orv::dc_stream_state* stream_1080p60() { return make_stream(1920, 1080, 2200, 1125, 1485000); }
  orv::dc_stream_state* stream_2160p60() { return make_stream(3840, 2160, 4400, 2250, 5940000); }

  // A 32-bit, 64 KB-tiled plane of w x h shown full screen.
  orv::dc_plane_state* make_plane(u32 w, u32 h) {
    auto p = std::make_unique<orv::dc_plane_state>();
    p->format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    p->src_rect = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    p->dst_rect = p->src_rect;
    p->clip_rect = p->src_rect;
    p->plane_size.surface_size = p->src_rect;
    p->plane_size.surface_pitch = static_cast<int>(w);
    p->tiling_info.gfx9.swizzle = orv::DC_SW_64KB_S;
    p->visible = true;
    p->address.type = orv::PLN_ADDR_TYPE_GRAPHICS;
    planes.push_back(std::move(p));
    return planes.back().get();
  }

  orv::pipe_ctx& pipe(int i) { return state->res_ctx.pipe_ctx[i]; }

  // Gives pipe i the stream (and plane) with the pool's blocks of index i.
  orv::pipe_ctx& put(int i, orv::dc_stream_state* s, orv::dc_plane_state* plane, orv::dc_state* st = nullptr) {
    if (!st) st = state.get();
    orv::pipe_ctx& p = st->res_ctx.pipe_ctx[i];
    p.pipe_idx = static_cast<orv::u8>(i);
    p.stream = s;
    p.plane_state = plane;
    p.stream_res.tg = &tgs[i];
    p.stream_res.opp = &opps[i];
    p.plane_res.hubp = &hubps[i];
    p.plane_res.dpp = &dpps[i];
    p.plane_res.mpcc_inst = static_cast<orv::u8>(i);
    bool known = false;
    for (int k = 0; k < st->stream_count; ++k) known |= st->streams[k] == s;
    if (!known) {
      st->stream_status[st->stream_count].plane_count = plane ? 1 : 0;
      st->streams[st->stream_count++] = s;
    }
    if (plane) EXPECT_TRUE(orv::resource_build_scaling_params(&p));
    return p;
  }

  // The pipe records of the state as the validation builds them.
  std::vector<orv::dml_pipe_params> records(orv::dc_state* st = nullptr) {
    if (!st) st = state.get();
    std::vector<orv::dml_pipe_params> r(6);
    std::memset(r.data(), 0, sizeof(orv::dml_pipe_params) * 6);
    int n = 0;
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      n = orv::dcn20_populate_dml_pipes_from_context(dc.get(), st, r.data(), false);
      orv::dc_fpu_end("test", 0);
    });
    r.resize(n);
    return r;
  }

  // Puts 1 to max_streams streams of mixed modes on the pipes, most with a
  // full-screen plane, some scaled up from three quarters of the size.
  void put_random_streams(Rng& r, uint32_t max_streams) {
    const uint32_t n = 1 + r.below(max_streams);
    for (uint32_t i = 0; i < n; ++i) {
      orv::dc_stream_state* s = nullptr;
      uint32_t w = 1920, h = 1080;
      switch (r.below(4)) {
        case 0: s = stream_1080p60(); break;
        case 1: s = stream_2160p60(); w = 3840; h = 2160; break;
        case 2: s = make_stream(2560, 1440, 2720, 1481, 2415000); w = 2560; h = 1440; break;
        default: s = make_stream(1280, 720, 1650, 750, 742500); w = 1280; h = 720; break;
      }
      put(static_cast<int>(i), s, random_plane(r, w, h, 3, 4));
    }
  }

  // One of six kinds of stream, `w` and `h` set to its size: 1080p60,
  // 2160p60, 2160p30, 1440p and 1080p with short blanks, 720p.
  orv::dc_stream_state* random_stream_of_six(Rng& r, uint32_t& w, uint32_t& h) {
    w = 1920;
    h = 1080;
    switch (r.below(6)) {
      case 0: return stream_1080p60();
      case 1: w = 3840; h = 2160; return stream_2160p60();
      case 2: w = 3840; h = 2160; return make_stream(3840, 2160, 4400, 2250, 2970000);  // 30 Hz
      case 3: w = 2560; h = 1440; return make_stream(2560, 1440, 2720, 1481, 2415000);  // short blank
      case 4: return make_stream(1920, 1080, 2080, 1111, 1386000);                      // short blank
      default: w = 1280; h = 720; return make_stream(1280, 720, 1650, 750, 742500);
    }
  }

  // Four times in five a full-screen plane for a w x h stream, a third of
  // those scaled up from num/den of the size; else none.
  orv::dc_plane_state* random_plane(Rng& r, uint32_t w, uint32_t h, uint32_t num, uint32_t den) {
    if (r.below(5) == 0) return nullptr;
    const bool scaled = r.below(3) == 0;
    orv::dc_plane_state* plane = make_plane(scaled ? w * num / den : w, scaled ? h * num / den : h);
    plane->dst_rect = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    plane->clip_rect = plane->dst_rect;
    return plane;
  }

  // The outcome of a validation that answered ok, from the state.
  Outcome outcome(bool ok) {
    Outcome o;
    std::memset(&o, 0, sizeof o);
    o.ok = ok;
    o.bw = state->bw_ctx.bw.dcn;
    for (int i = 0; i < 6; ++i) {
      const orv::pipe_ctx& p = pipe(i);
      o.pipes[i] = {p.stream != nullptr, p.rq_regs, p.dlg_regs, p.ttu_regs, p.pipe_dlg_param,
                    p.plane_res.bw.dppclk_khz};
    }
    return o;
  }

  bool validate(bool fast, std::string* board = nullptr) {
    bool ok = false;
    const std::string b = on_board([&] { ok = orv::dcn20_validate_bandwidth(dc.get(), state.get(), fast); });
    if (board) *board = b;
    return ok;
  }

  // Pipes in blending and ODM order from pipe 0: "0>5" for an MPC split,
  // "0|5" for an ODM pair.
  std::string topology(int head) {
    std::string s;
    const orv::pipe_ctx* p = &pipe(head);
    s += std::to_string(p->pipe_idx);
    for (const orv::pipe_ctx* b = p->bottom_pipe; b; b = b->bottom_pipe) s += ">" + std::to_string(b->pipe_idx);
    for (const orv::pipe_ctx* o = p->next_odm_pipe; o; o = o->next_odm_pipe) s += "|" + std::to_string(o->pipe_idx);
    return s;
  }
};

inline double f(double x) { return static_cast<float>(x); }
inline u32 khz(double mhz) { return static_cast<u32>(static_cast<long long>(mhz * 1000)); }

}  // namespace dcn20bw
