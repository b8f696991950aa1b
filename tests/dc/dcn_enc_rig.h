// A rig for the DCN stream and link encoders: the DCN 2.0 register file
// with its model (the hub rig), a video-BIOS parser stand-in that records
// the encoder- and transmitter-control requests and answers as told, a
// Display Core object for the debug options, and the encoders' records.
#pragma once

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcnenc {

namespace r = orv::regs::dcn20;
using dcn20pipe::kSeg2;

struct FakeBios {
  orv::dc_bios bios{};   // first: the encoders hand this pointer back
  orv::dc_vbios_funcs funcs{};
  std::vector<orv::bios_transmitter_control> tx;
  std::vector<orv::bios_encoder_control> enc;
  orv::bios_parser_result enc_result = orv::BP_RESULT_OK;
  int fail_tx_action = -1;   // the transmitter action that fails (-1: none)
  orv::bios_parser_result cap_result = orv::BP_RESULT_OK;
  orv::u32 cap_bits = 0;

  static FakeBios* of(orv::dc_bios* b) { return reinterpret_cast<FakeBios*>(b); }
  static orv::bios_parser_result transmitter_control(orv::dc_bios* b, orv::bios_transmitter_control* c) {
    FakeBios* f = of(b);
    f->tx.push_back(*c);
    return int(c->action) == f->fail_tx_action ? orv::BP_RESULT_FAILURE : orv::BP_RESULT_OK;
  }
  static orv::bios_parser_result encoder_control(orv::dc_bios* b, orv::bios_encoder_control* c) {
    of(b)->enc.push_back(*c);
    return of(b)->enc_result;
  }
  static orv::bios_parser_result get_encoder_cap_info(orv::dc_bios* b, orv::graphics_object_id,
                                                      orv::bios_encoder_cap* cap) {
    cap->bits = of(b)->cap_bits;
    return of(b)->cap_result;
  }
  FakeBios() {
    funcs.transmitter_control = transmitter_control;
    funcs.encoder_control = encoder_control;
    funcs.get_encoder_cap_info = get_encoder_cap_info;
    bios.funcs = &funcs;
  }
};
static_assert(__builtin_offsetof(FakeBios, bios) == 0);

class DcnEncTest : public dcn20pipe::Dcn20PipeTest {
 protected:
  FakeBios fb;
  orv::dc dcobj{};
  orv::dcn10_enc_shift shift{};
  orv::dcn10_enc_mask mask{};

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    ctx.dc_bios = &fb.bios;
    ctx.dc = &dcobj;
    orv::dcn10_enc_shift_mask_init(&shift, &mask);
  }
  static orv::u32 dig(orv::u32 rel, orv::u32 inst = 0) { return r::dig_reg(kSeg2, inst, rel); }
  orv::u32 rd(orv::u32 rel, orv::u32 inst = 0) const { return peek(dig(rel, inst)); }
  void wr(orv::u32 rel, orv::u32 v, orv::u32 inst = 0) { poke(dig(rel, inst), v); }
  bool wrote(orv::u32 dword) const { return !writes_to(dword).empty(); }
  // The register reads of one dword so far.
};

inline orv::dc_crtc_timing timing_1080p() {
  orv::dc_crtc_timing t{};
  t.h_total = 2200;
  t.h_addressable = 1920;
  t.h_front_porch = 88;
  t.h_sync_width = 44;
  t.v_total = 1125;
  t.v_addressable = 1080;
  t.v_front_porch = 4;
  t.v_sync_width = 5;
  t.pix_clk_100hz = 1485000;
  t.display_color_depth = orv::COLOR_DEPTH_888;
  t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  t.flags.HSYNC_POSITIVE_POLARITY = 1;
  t.flags.VSYNC_POSITIVE_POLARITY = 1;
  return t;
}

inline orv::dc_info_packet packet(orv::u8 hb0, orv::u8 first) {
  orv::dc_info_packet p{};
  p.valid = true;
  p.hb0 = hb0;
  p.hb1 = 0x11;
  p.hb2 = 0x22;
  p.hb3 = 0x33;
  for (int i = 0; i < 32; ++i) p.sb[i] = orv::u8(first + i);
  return p;
}

}  // namespace dcnenc
