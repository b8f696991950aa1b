// A rig for the DCN sequencer's operations on running streams: a `dc` with
// a pool of four recording pipes (OTG, HUBP, DPP, OPP), a recording MPC,
// DP clock source and clock manager, streams, planes and links.  Every
// block call lands in one event list, in call order, as
// "block<inst>:operation[:detail...]".  Calls run on the simulated machine
// so that logging and busy waits behave as on the target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq_sync.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace dcn10sync {

using namespace orv;

// The recording blocks are tables of captureless lambdas, which cannot hold a pointer to the
// fixture, so they reach the event list through this global. SetUp points it at the fixture's own
// vector and TearDown sets it back to null; a block call made while it is null records nothing.
inline std::vector<std::string>* g_events = nullptr;
inline void ev(const std::string& s) {
  if (g_events) g_events->push_back(s);
}
inline std::string s_(long long v) { return std::to_string(v); }

// --- OTG ---------------------------------------------------------------------
struct FakeTg {
  timing_generator base{};  // first
  bool moving = true;
  // With 0 the reset shows at the first check, with 2 after two frames, and with -1 a waiter runs
  // into its own time-out.
  int reset_after_waits = 0;  // the triggered reset shows after this many frames (-1: never)
  int waits = 0;              // frames waited
  u32 active_w = 1920, active_h = 1080;
  dc_crtc_timing hw{};
  crtc_position pos{};
  bool underflow = false;
  u8 stereo_flags = 0;
};
// The cast back from the base pointer holds only while base is the first member, at offset 0 of
// FakeTg. The other fakes with such a helper depend on the same layout.
inline FakeTg* ftg(timing_generator* t) { return reinterpret_cast<FakeTg*>(t); }
inline std::string tgn(timing_generator* t) { return "tg" + s_(t->inst) + ":"; }

// Packs the flags into one number for the event text, PROGRAM_STEREO in bit 0 up to
// DISABLE_STEREO_DP_SYNC in bit 4. Program, polarity and frame packing together give 1 + 2 + 8 =
// 11, recorded as "stereo:11".
inline u8 flag_byte(const crtc_stereo_flags* f) {
  return u8(f->PROGRAM_STEREO | f->PROGRAM_POLARITY << 1 | f->RIGHT_EYE_POLARITY << 2 | f->FRAME_PACKED << 3 |
            f->DISABLE_STEREO_DP_SYNC << 4);
}

inline timing_generator_funcs make_tg_funcs() {
  timing_generator_funcs f{};
  f.is_counter_moving = [](timing_generator* t) { return ftg(t)->moving; };
  // Simulated time is the count of vblank waits, so a reset becomes visible through the caller's
  // own waiting and not through elapsed time.
  f.did_triggered_reset_occur = [](timing_generator* t) {
    const FakeTg* g = ftg(t);
    return g->reset_after_waits >= 0 && g->waits >= g->reset_after_waits;
  };
  // Waits for states other than vblank are accepted but not counted, so a caller that waits for
  // active and then for vblank adds one frame, not two.
  f.wait_for_state = [](timing_generator* t, crtc_state s) {
    if (s == CRTC_STATE_VBLANK) ftg(t)->waits++;
  };
  f.get_otg_active_size = [](timing_generator* t, u32* w, u32* h) {
    *w = ftg(t)->active_w;
    *h = ftg(t)->active_h;
    return true;
  };
  // src is recorded as given; the timing tests compare it with the master OTG's instance.
  f.enable_reset_trigger = [](timing_generator* t, int src) { ev(tgn(t) + "reset_on:" + s_(src)); };
  f.disable_reset_trigger = [](timing_generator* t) { ev(tgn(t) + "reset_off"); };
  f.enable_crtc_reset = [](timing_generator* t, int src, const crtc_trigger_info*) {
    ev(tgn(t) + "crtc_reset:" + s_(src));
  };
  f.get_hw_timing = [](timing_generator* t, dc_crtc_timing* out) {
    *out = ftg(t)->hw;
    return true;
  };
  // The event is filed under the follower t. The fields after it are the master's instance, both
  // clocks and both dividers, master before follower: "tg3:align:1:1485000:1485000:1:2" is OTG 3
  // aligned to OTG 1 with a follower divider of 2.
  f.align_vblanks = [](timing_generator* m, timing_generator* t, u32 mclk, u32 sclk, u8 mdiv, u8 sdiv) {
    ev(tgn(t) + "align:" + s_(m->inst) + ":" + s_(mclk) + ":" + s_(sclk) + ":" + s_(mdiv) + ":" + s_(sdiv));
  };
  f.set_drr = [](timing_generator* t, const drr_params* p) {
    ev(tgn(t) + "drr:" + s_(p->vertical_total_min) + ":" + s_(p->vertical_total_max) + ":" +
       s_(p->vertical_total_mid) + ":" + s_(p->vertical_total_mid_frame_num));
  };
  f.set_static_screen_control = [](timing_generator* t, u32 mask, u32 frames) {
    ev(tgn(t) + "static:" + s_(mask) + ":" + s_(frames));
  };
  f.get_position = [](timing_generator* t, crtc_position* p) { *p = ftg(t)->pos; };
  f.program_stereo = [](timing_generator* t, const dc_crtc_timing*, const crtc_stereo_flags* fl) {
    ftg(t)->stereo_flags = flag_byte(fl);
    ev(tgn(t) + "stereo:" + s_(flag_byte(fl)));
  };
  f.setup_vertical_interrupt0 = [](timing_generator* t, u32 s, u32 e) {
    ev(tgn(t) + "vint0:" + s_(s) + ":" + s_(e));
  };
  f.setup_vertical_interrupt2 = [](timing_generator* t, u32 s) { ev(tgn(t) + "vint2:" + s_(s)); };
  // The underflow stays set until clear_optc_underflow is called, so a test can tell a read from a
  // read that also clears.
  f.is_optc_underflow_occurred = [](timing_generator* t) { return ftg(t)->underflow; };
  f.clear_optc_underflow = [](timing_generator* t) {
    ftg(t)->underflow = false;
    ev(tgn(t) + "clear_underflow");
  };
  return f;
}
inline const timing_generator_funcs kTgFuncs = make_tg_funcs();
// The DCN 1.0 OTG has no vblank alignment.
inline const timing_generator_funcs kTgFuncsNoAlign = [] {
  timing_generator_funcs f = make_tg_funcs();
  // One table lacks three slots: vblank alignment, per-frame reset and vertical interrupt 2. Tests
  // of any of the three use it to check that the sequencer tests the slot before calling it.
  f.align_vblanks = nullptr;
  f.enable_crtc_reset = nullptr;
  f.setup_vertical_interrupt2 = nullptr;
  return f;
}();

// --- OPP ---------------------------------------------------------------------
struct FakeOpp {
  output_pixel_processor base{};
};
inline std::string oppn(output_pixel_processor* o) { return "opp" + s_(o->inst) + ":"; }
inline const opp_funcs kOppFuncs = [] {
  opp_funcs f{};
  f.opp_program_dpg_dimensions = [](output_pixel_processor* o, int w, int h) {
    ev(oppn(o) + "dpg:" + s_(w) + ":" + s_(h));
  };
  f.opp_program_stereo = [](output_pixel_processor* o, bool en, const dc_crtc_timing*) {
    ev(oppn(o) + "stereo:" + s_(en));
  };
  return f;
}();

// --- HUBP and DPP ------------------------------------------------------------
struct FakeHubp {
  hubp base{};  // first
  u32 underflow = 0;
  u32 dcc_en = 0, blank_en = 0;
  dc_cursor_position pos{};
  dc_cursor_mi_param param{};
};
inline FakeHubp* fhubp(hubp* h) { return reinterpret_cast<FakeHubp*>(h); }
inline std::string hn(hubp* h) { return "hubp" + s_(h->inst) + ":"; }
inline hubp_funcs make_hubp_funcs() {
  hubp_funcs f{};
  // The event text holds just x, y and the enable bit; the complete position and parameter structs
  // are kept in the fake for checks on other fields.
  f.set_cursor_position = [](hubp* h, const dc_cursor_position* p, const dc_cursor_mi_param* q) {
    fhubp(h)->pos = *p;
    fhubp(h)->param = *q;
    ev(hn(h) + "cursor_pos:" + s_(p->x) + ":" + s_(p->y) + ":" + s_(p->enable));
  };
  f.set_cursor_attributes = [](hubp* h, const dc_cursor_attributes* a) {
    ev(hn(h) + "cursor_attr:" + s_(a->width) + ":" + s_(a->height));
  };
  // The dcc_en and blank_en set by a test reach h->state only through this call, so code that
  // looks at the state without reading it first does not see them.
  f.hubp_read_state = [](hubp* h) {
    h->state.dcc_en = fhubp(h)->dcc_en;
    h->state.blank_en = fhubp(h)->blank_en;
  };
  // Any nonzero value counts as an underflow, and it lasts until hubp_clear_underflow sets it to
  // 0.
  f.hubp_get_underflow_status = [](hubp* h) { return fhubp(h)->underflow; };
  f.hubp_clear_underflow = [](hubp* h) {
    fhubp(h)->underflow = 0;
    ev(hn(h) + "clear_underflow");
  };
  return f;
}
inline const hubp_funcs kHubpFuncs = make_hubp_funcs();
// The DCN 2.0 HUBP table reads no underflow status.
inline const hubp_funcs kHubpFuncsNoStatus = [] {
  hubp_funcs f = make_hubp_funcs();
  f.hubp_get_underflow_status = nullptr;
  return f;
}();

struct FakeDpp {
  dpp base{};  // first
  dc_cursor_position pos{};
  u32 w = 0, h = 0;
};
inline FakeDpp* fdpp(dpp* d) { return reinterpret_cast<FakeDpp*>(d); }
inline std::string dn(dpp* d) { return "dpp" + s_(d->inst) + ":"; }
inline dpp_funcs make_dpp_funcs() {
  dpp_funcs f{};
  // The event has the same fields as the HUBP's, with w and h added at the end, so that both sides
  // of one cursor move can be compared.
  f.dpp_set_cursor_position = [](dpp* d, const dc_cursor_position* p, const dc_cursor_mi_param*, u32 w, u32 h) {
    fdpp(d)->pos = *p;
    fdpp(d)->w = w;
    fdpp(d)->h = h;
    ev(dn(d) + "cursor_pos:" + s_(p->x) + ":" + s_(p->y) + ":" + s_(p->enable) + ":" + s_(w) + ":" + s_(h));
  };
  f.dpp_set_cursor_attributes = [](dpp* d, const dc_cursor_attributes* a) {
    ev(dn(d) + "cursor_attr:" + s_(a->width) + ":" + s_(a->height));
  };
  f.dpp_set_optional_cursor_attributes = [](dpp* d, const dpp_cursor_attributes* a) {
    ev(dn(d) + "opt:" + s_(a->bias) + ":" + s_(a->scale));
  };
  return f;
}
inline const dpp_funcs kDppFuncs = make_dpp_funcs();
// For callers that must cope with a DPP whose optional cursor attributes slot is null.
inline const dpp_funcs kDppFuncsNoOptional = [] {
  dpp_funcs f = make_dpp_funcs();
  f.dpp_set_optional_cursor_attributes = nullptr;
  return f;
}();

// --- MPC ---------------------------------------------------------------------
inline const mpc_funcs kMpcFuncs = [] {
  mpc_funcs f{};
  f.cursor_lock = [](mpc*, int opp, bool lock) { ev("mpc:cursor_lock:" + s_(opp) + ":" + s_(lock)); };
  return f;
}();

// --- DP clock source: the DTO gives ref x phase / modulo. ---------------------
struct FakeCs {
  clock_source base{};  // first
  // In units of 100 Hz, like the stream clocks. It is 64 bits wide so that its product with a
  // 32-bit phase does not overflow before the division by modulo.
  u64 dp_ref_100hz = 0;
  // The rate that each OTG instance reads back: whatever a test puts here, until an override
  // replaces it.
  unsigned int pclk[MAX_PIPES] = {};
};
// The read operation receives a const clock source, so the helper casts the const away to serve
// both the read and the override.
inline FakeCs* fcs(const clock_source* c) { return reinterpret_cast<FakeCs*>(const_cast<clock_source*>(c)); }
inline clock_source_funcs make_cs_funcs() {
  clock_source_funcs f{};
  f.get_pixel_clk_frequency_100hz = [](const clock_source* c, unsigned int inst, unsigned int* out) {
    *out = fcs(c)->pclk[inst];
    return true;
  };
  f.override_dp_pix_clk = [](clock_source* c, unsigned int inst, unsigned int phase, unsigned int modulo) {
    ev("cs:override:" + s_(inst) + ":" + s_(phase) + ":" + s_(modulo));
    // Models the DTO so that a later frequency read returns the retuned rate. With the rig's
    // reference of 8100000, a phase of 11 and a modulo of 60 give 8100000 x 11 / 60 = 1485000,
    // which is 148.5 MHz. A modulo of 0 is recorded but leaves the rate as it was, since dividing
    // by it is undefined.
    if (modulo) fcs(c)->pclk[inst] = static_cast<unsigned int>(fcs(c)->dp_ref_100hz * phase / modulo);
    return true;
  };
  return f;
}
inline const clock_source_funcs kCsFuncs = make_cs_funcs();
inline const clock_source_funcs kCsFuncsNoOverride = [] {
  clock_source_funcs f = make_cs_funcs();
  f.override_dp_pix_clk = nullptr;
  return f;
}();

// --- Clock manager -----------------------------------------------------------
struct FakeClk {
  clk_mgr base{};  // first
  dc_clock_config cfg{};
  // The state passed to the last get_clock call, by which tests check that the limits were asked
  // for the current state.
  dc_state* asked_for = nullptr;
};
inline FakeClk* fclk(clk_mgr* c) { return reinterpret_cast<FakeClk*>(c); }
inline const clk_mgr_funcs kClkFuncs = [] {
  clk_mgr_funcs f{};
  f.get_clock = [](clk_mgr* c, dc_state* s, dc_clock_type type, dc_clock_config* out) {
    fclk(c)->asked_for = s;
    *out = fclk(c)->cfg;
    ev("clk:get:" + s_(type));
  };
  f.update_clocks = [](clk_mgr*, dc_state*, bool safe_to_lower) { ev("clk:update:" + s_(safe_to_lower)); };
  return f;
}();
inline const clk_mgr_funcs kClkFuncsNoGet = [] {
  // This copies the finished kClkFuncs object instead of calling a maker function, so it has to
  // stay below kClkFuncs in the header: the variable defined first is initialised first.
  clk_mgr_funcs f = kClkFuncs;
  f.get_clock = nullptr;
  return f;
}();

// --- The GPIO service: counts the stereo-sync pin look-ups and finds none. ----
inline int g_gpio_lookups = 0;
inline const hw_translate_funcs kTranslateFuncs = [] {
  hw_translate_funcs f{};
  // Returning false makes each look-up fail, so no pin is driven; the count alone shows how often
  // the sequencer tried to reach the stereo-sync pin.
  f.id_to_offset = [](gpio_id, u32, gpio_pin_info*) {
    ++g_gpio_lookups;
    return false;
  };
  return f;
}();

// --- The fixture -------------------------------------------------------------
class Dcn10HwseqSync : public dctest::DcMachineTest {
 protected:
  static constexpr int kPipes = 4;
  std::vector<std::string> events;
  dc dc_{};
  dc_context ctx{};
  resource_pool pool{};
  gpio_service gpio{};
  // Each array is indexed by pipe, and SetUp gives block i the instance number i, so the digit in
  // an event name is also the pipe index.
  FakeTg tgs[kPipes];
  FakeOpp opps[kPipes];
  FakeHubp hubps[kPipes];
  FakeDpp dpps[kPipes];
  // One encoder is shared by all four pipes, unlike the other stream resources.
  stream_encoder senc{};
  std::unique_ptr<mpc> mpc_ = std::make_unique<mpc>();
  FakeCs dp_cs;
  FakeClk clk;
  // This is dc_.current_state after SetUp, so clocks that the sequencer stores in the current
  // state can be read back here.
  std::unique_ptr<dc_state> current = std::make_unique<dc_state>();
  std::unique_ptr<dc_stream_state> streams[kPipes];
  dc_plane_state planes[kPipes]{};
  dc_link links[kPipes]{};
  ddc_service ddcs[kPipes]{};
  pipe_ctx pipes[kPipes]{};

  // A 1920x1080 60 Hz timing: 2200 x 1125 at 148.5 MHz.
  static dc_crtc_timing timing_1080p() {
    dc_crtc_timing t{};
    t.h_total = 2200;
    t.h_addressable = 1920;
    t.v_total = 1125;
    t.v_addressable = 1080;
    // Together with the totals this puts the end of the blank at 1125 - 1080 - 4 = 41 lines, the
    // base of the VUPDATE offsets in the tests.
    t.v_front_porch = 4;
    t.pix_clk_100hz = 1485000;
    t.pixel_encoding = PIXEL_ENCODING_RGB;
    return t;
  }

  // Wires the contexts, pool, tables and blocks into one complete `dc`. Tests then change single
  // fields or swap a function table, and they do so before calling the sequencer.
  void SetUp() override {
    DcMachineTest::SetUp();
    g_events = &events;
    g_gpio_lookups = 0;
    ctx.dc = &dc_;
    ctx.gpio_service = &gpio;
    gpio.translate.funcs = &kTranslateFuncs;
    dc_.ctx = &ctx;
    dc_.res_pool = &pool;
    dc_.clk_mgr = &clk.base;
    dc_.current_state = current.get();
    // The sequencer's own functions go into its hwss table, because some operations call one
    // another through it; a test can replace an entry to see that the table is used.
    dc_.hwss.get_vupdate_offset_from_vsync = dcn10_get_vupdate_offset_from_vsync;
    dc_.hwss.calc_vupdate_position = dcn10_calc_vupdate_position;
    dc_.hwss.get_position = dcn10_get_position;
    clk.base.funcs = &kClkFuncs;
    clk.base.dprefclk_khz = 810000;
    dp_cs.base.funcs = &kCsFuncs;
    // The same 810 MHz as dprefclk_khz above, in units of 100 Hz instead of kHz; the two have to
    // agree.
    dp_cs.dp_ref_100hz = 8100000;
    pool.dp_clock_source = &dp_cs.base;
    pool.pipe_count = kPipes;
    pool.ref_clocks.dchub_ref_clock_inKhz = 100000;
    mpc_->funcs = &kMpcFuncs;
    pool.mpc = mpc_.get();
    for (int i = 0; i < kPipes; ++i) {
      tgs[i].base.funcs = &kTgFuncs;
      tgs[i].base.inst = i;
      // The timing read back from the hardware starts equal to the stream's. Tests make the two
      // differ to show which one a calculation uses.
      tgs[i].hw = timing_1080p();
      pool.timing_generators[i] = &tgs[i].base;
      opps[i].base.funcs = &kOppFuncs;
      opps[i].base.inst = u32(i);
      pool.opps[i] = &opps[i].base;
      hubps[i].base.funcs = &kHubpFuncs;
      hubps[i].base.inst = i;
      pool.hubps[i] = &hubps[i].base;
      dpps[i].base.funcs = &kDppFuncs;
      dpps[i].base.inst = i;
      pool.dpps[i] = &dpps[i].base;

      streams[i] = std::make_unique<dc_stream_state>();
      dc_stream_state* s = streams[i].get();
      s->ctx = &ctx;
      s->timing = timing_1080p();
      s->signal = SIGNAL_TYPE_DISPLAY_PORT;
      s->link = &links[i];
      // The stereo code finds the dongle type through stream, link and DDC service, so this chain
      // has to be complete for each pipe.
      links[i].ddc = &ddcs[i];

      dc_plane_state& p = planes[i];
      p.src_rect = {0, 0, 1920, 1080};
      p.dst_rect = {0, 0, 1920, 1080};
      p.visible = true;
      p.layer_index = 0;

      pipe_ctx& pc = pipes[i];
      pc.stream = s;
      pc.plane_state = &p;
      pc.pipe_idx = u8(i);
      pc.stream_res.tg = &tgs[i].base;
      pc.stream_res.opp = &opps[i].base;
      pc.stream_res.stream_enc = &senc;
      pc.plane_res.hubp = &hubps[i].base;
      pc.plane_res.dpp = &dpps[i].base;
      // The viewport and recout have the same size, which matches the 1:1 scaling ratios set
      // below.
      pc.plane_res.scl_data.viewport = {0, 0, 1920, 1080};
      pc.plane_res.scl_data.recout = {0, 0, 1920, 1080};
      pc.plane_res.scl_data.ratios.horz = dc_fixpt_one;
      pc.plane_res.scl_data.ratios.vert = dc_fixpt_one;
    }
  }
  // The event vector is destroyed with the fixture, so the global must not keep pointing at it.
  void TearDown() override { g_events = nullptr; }

  // Runs fn on the machine; returns the board lines it wrote.
  std::string run(orvtest::CallRef<void()> fn) { return on_board(fn); }

  // Keeps the call order and matches at the start of the event only. A prefix of "tg" takes the
  // events of every OTG, while "cs:override:2:" with its last colon takes those of instance 2
  // alone.
  std::vector<std::string> events_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};

}  // namespace dcn10sync
