// A rig for the DCE link encoder: the DCE block register file (every access
// logged), the link side of one DIG block modelled (MST allocation update,
// DIG back-end enable), a video BIOS that records the transmitter-control
// requests (an enable switches the DIG back end on, a disable off) and
// answers the capability query as told, a Display Core object for the
// debug options and capabilities, and an encoder built by the pools'
// creator of the generation at hand.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "sim/gpu/display/dce_link_enc_model.h"
#include "tests/dc/dce_clksrc_rig.h"
#include "tests/dc/link_enc_test_util.h"
#include "tests/support/call_ref.h"

namespace dcelenc {

namespace rl = orv::regs::dce_link_enc;
namespace ra = orv::regs::dce110_aux;
using orv::u32;
using orv::u8;

struct TxBios {
  orv::dc_bios bios{};   // first: the encoder hands this pointer back
  orv::dc_vbios_funcs funcs{};
  std::vector<orv::bios_transmitter_control> tx;
  int fail_tx_action = -1;   // the transmitter action that fails (-1: none)
  orv::bios_parser_result cap_result = orv::BP_RESULT_OK;
  u32 cap_bits = 0;
  int cap_queries = 0;
  sim::DceLinkEncModel* model = nullptr;

  static TxBios* of(orv::dc_bios* b) { return reinterpret_cast<TxBios*>(b); }
  TxBios() {
    funcs.transmitter_control = [](orv::dc_bios* b, orv::bios_transmitter_control* c) {
      TxBios* f = of(b);
      f->tx.push_back(*c);
      if (int(c->action) == f->fail_tx_action) return orv::BP_RESULT_FAILURE;
      if (f->model && c->action == orv::TRANSMITTER_CONTROL_ENABLE) f->model->set_dig_enabled(true);
      if (f->model && c->action == orv::TRANSMITTER_CONTROL_DISABLE) f->model->set_dig_enabled(false);
      return orv::BP_RESULT_OK;
    };
    funcs.get_encoder_cap_info = [](orv::dc_bios* b, orv::graphics_object_id, orv::bios_encoder_cap* cap) {
      TxBios* f = of(b);
      ++f->cap_queries;
      cap->bits = f->cap_bits;
      return f->cap_result;
    };
    bios.funcs = &funcs;
  }
  TxBios(const TxBios&) = delete;
};
static_assert(__builtin_offsetof(TxBios, bios) == 0);

inline rl::layout layout_of(orv::dce_version v) {
  switch (v) {
    case orv::DCE_VERSION_6_0: return rl::layout::dce6;
    case orv::DCE_VERSION_8_0: return rl::layout::dce8;
    case orv::DCE_VERSION_10_0: return rl::layout::dce10;
    case orv::DCE_VERSION_12_0: return rl::layout::dce12;
    default: return rl::layout::dce11;
  }
}

inline orv::link_encoder* create_for(orv::dce_version v, const orv::encoder_init_data* init) {
  switch (v) {
    case orv::DCE_VERSION_6_0: return orv::dce60_link_encoder_create(init);
    case orv::DCE_VERSION_8_0: return orv::dce80_link_encoder_create(init);
    case orv::DCE_VERSION_10_0: return orv::dce100_link_encoder_create(init);
    case orv::DCE_VERSION_11_2: return orv::dce112_link_encoder_create(init);
    case orv::DCE_VERSION_12_0: return orv::dce120_link_encoder_create(init);
    default: return orv::dce110_link_encoder_create(init);
  }
}

// Transmitter B (DIG 1, register set 1), AUX channel 2, HPD line 3 unless a
// test says otherwise.
class DceLinkEncRig : public dceclk::DceBlockTest {
 protected:
  TxBios fb;
  orv::dc dcobj{};
  orv::encoder_init_data init{};
  orv::dce_version version = orv::DCE_VERSION_11_0;
  std::unique_ptr<sim::DceLinkEncModel> model;
  orv::link_encoder* le = nullptr;
  u32 set = 1;

  void SetUp() override {
    DceBlockTest::SetUp();
    ctx.dc_bios = &fb.bios;
    ctx.dc = &dcobj;
    init.ctx = &ctx;
    init.transmitter = orv::TRANSMITTER_UNIPHY_B;
    init.channel = orv::CHANNEL_ID_DDC3;
    init.hpd_source = orv::HPD_SOURCEID4;
    init.connector = orv::dal_graphics_object_id_init(19, 1, orv::OBJECT_TYPE_CONNECTOR);   // DP
    init.encoder = orv::dal_graphics_object_id_init(30, 1, orv::OBJECT_TYPE_ENCODER);
  }
  void TearDown() override {
    destroy();
    DceBlockTest::TearDown();
  }
  void destroy() {
    if (le) run([&] { le->funcs->destroy(&le); });
  }
  // Builds the encoder of `v` for the init data (register set `s`).
  void build(orv::dce_version v = orv::DCE_VERSION_11_0, u32 s = 1) {
    destroy();
    version = v;
    set = s;
    ctx.dce_version = v;
    model = std::make_unique<sim::DceLinkEncModel>(regs, layout_of(v), s);
    fb.model = model.get();
    run([&] { le = create_for(v, &init); });
    ASSERT_NE(le, nullptr);
    cgs.writes.clear();
    cgs.reads.clear();
    fb.tx.clear();
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  std::string board(orvtest::CallRef<void()> fn) { return on_board(fn); }

  u32 addr(u32 rel) const { return rl::dig_reg(layout_of(version), set, rel); }
  u32 rd(u32 rel) const { return peek(addr(rel)); }
  void wr(u32 rel, u32 v) { poke(addr(rel), v); }
  bool wrote(u32 dword) const { return !writes_to(dword).empty(); }
  bool touched(u32 dword) const {
    for (const auto& w : cgs.writes)
      if (w.first == dword) return true;
    for (u32 r : cgs.reads)
      if (r == dword) return true;
    return false;
  }
  static u32 field(u32 v, rl::field f) { return (v & f.mask) >> f.shift; }
  u32 aux(u32 reg) const { return peek(ra::aux_reg(init.channel, reg)); }
  u32 hpd_control() const { return rl::hpd_control(layout_of(version), init.hpd_source); }

  static orv::dc_link_settings link(orv::dc_lane_count lanes, orv::dc_link_rate rate) {
    return enctest::link(lanes, rate);
  }
  void pattern(orv::dp_test_pattern p, const u8* bytes = nullptr, u32 size = 0,
               orv::dp_panel_mode mode = orv::DP_PANEL_MODE_DEFAULT) {
    const orv::encoder_set_dp_phy_pattern_param param = enctest::pattern_param(p, bytes, size, mode);
    run([&] { le->funcs->dp_set_phy_pattern(le, &param); });
  }
  std::vector<u32> symbols() const {
    const u32 s0 = rd(rl::DP_DPHY_SYM0), s1 = rd(rl::DP_DPHY_SYM1), s2 = rd(rl::DP_DPHY_SYM2);
    return enctest::unpack_symbols(s0, s1, s2);
  }
};

inline orv::dc_crtc_timing timing(u32 pix_clk_100hz, orv::dc_color_depth depth = orv::COLOR_DEPTH_888,
                                  orv::dc_pixel_encoding enc = orv::PIXEL_ENCODING_RGB) {
  orv::dc_crtc_timing t{};
  t.h_total = 2200;
  t.h_addressable = 1920;
  t.v_total = 1125;
  t.v_addressable = 1080;
  t.pix_clk_100hz = pix_clk_100hz;
  t.display_color_depth = depth;
  t.pixel_encoding = enc;
  return t;
}

}  // namespace dcelenc
