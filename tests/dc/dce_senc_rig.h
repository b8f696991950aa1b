// A rig for the DCE stream encoder: a register file reached through a CGS
// device on a dc_context (every access logged and costing device time), a
// video-BIOS parser that records the encoder set-up requests and answers as
// told, and the small model the encoder polls: the DP video stream status
// follows the stream enable, and an MST rate write raises the update
// pending bit until it has been read once.  Test switches hold either.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_stream_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_stream_enc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"
#include "tests/dc/dce_tg_rig.h"
#include "tests/support/call_ref.h"

namespace dcesenc {

namespace rs = orv::regs::dce_senc;
using orv::u32;
using orv::u8;

// The timing-generator rig's register device: every access logged.
using Cgs = dcetg::Cgs;
using dcetg::kCgsOps;

struct FakeBios {
  orv::dc_bios base{};   // first: the encoder holds a dc_bios pointer to it
  orv::dc_vbios_funcs funcs{};
  std::vector<orv::bios_encoder_control> enc;
  orv::bios_parser_result result = orv::BP_RESULT_OK;

  static FakeBios* of(orv::dc_bios* b) { return reinterpret_cast<FakeBios*>(b); }
  FakeBios() {
    funcs.encoder_control = [](orv::dc_bios* b, orv::bios_encoder_control* c) {
      of(b)->enc.push_back(*c);
      return of(b)->result;
    };
    base.funcs = &funcs;
  }
  FakeBios(const FakeBios&) = delete;
};

// CEA 1920x1080@60 in 8-bit RGB.
inline orv::dc_crtc_timing timing_1080p() {
  orv::dc_crtc_timing t = dcetg::timing_1080p();
  t.display_color_depth = orv::COLOR_DEPTH_888;
  t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  return t;
}

inline orv::dc_info_packet packet(u8 hb0, u8 first) {
  orv::dc_info_packet p{};
  p.valid = true;
  p.hb0 = hb0;
  p.hb1 = 0x11;
  p.hb2 = 0x22;
  p.hb3 = 0x33;
  for (int i = 0; i < 32; ++i) p.sb[i] = u8(first + i);
  return p;
}

// The field of a register value.
inline u32 fld(u32 value, rs::field f) { return (value & f.mask) >> f.shift; }

class DceSencTest : public dctest::DcMachineTest {
 protected:
  sim::RegisterFile regs{0x20000};
  Cgs cgs;
  FakeBios bios;
  orv::dc_context ctx{};
  orv::dce110_stream_enc_registers sregs{};
  orv::dce_stream_encoder_shift shift{};
  orv::dce_stream_encoder_mask mask{};
  orv::dce110_stream_encoder enc110{};
  orv::stream_encoder* se = &enc110.base;
  bool hold_stream_status = false;   // the stream status stays 1
  bool hold_rate_pending = false;    // the MST rate update never completes

  void SetUp() override {
    DcMachineTest::SetUp();
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    ctx.dc_bios = &bios.base;
    build(orv::DCE_VERSION_11_0, 1);
  }

  // Records of `version`'s DIG `inst`, the encoder on them, and the model
  // behaviours at that instance's registers.
  void build(orv::dce_version version, u32 inst) {
    ASSERT_TRUE(orv::dce_stream_enc_regs_init(version, inst, &sregs));
    orv::dce_stream_enc_shift_mask_init(version, &shift, &mask);
    construct();
  }
  void construct() {
    enc110 = {};
    orv::dce110_stream_encoder_construct(&enc110, &ctx, &bios.base, orv::ENGINE_ID_DIGB, &sregs, &shift, &mask);
    if (sregs.DP_VID_STREAM_CNTL) {
      regs.on_write(sregs.DP_VID_STREAM_CNTL * 4, [this](u32 off, u32 v, u32) {
        const bool on = fld(v, rs::DP_VID_STREAM_ENABLE) || hold_stream_status;
        regs.poke(off, (v & ~rs::DP_VID_STREAM_STATUS.mask) | (on ? rs::DP_VID_STREAM_STATUS.mask : 0));
      });
    }
    if (sregs.DP_MSE_RATE_CNTL && sregs.DP_MSE_RATE_UPDATE) {
      regs.on_write(sregs.DP_MSE_RATE_CNTL * 4,
                    [this](u32, u32, u32) { regs.poke(sregs.DP_MSE_RATE_UPDATE * 4, rs::DP_MSE_RATE_UPDATE_PENDING.mask); });
      regs.on_read(sregs.DP_MSE_RATE_UPDATE * 4, [this](u32 off, u32 stored) {
        if (!hold_rate_pending) regs.poke(off, stored & ~rs::DP_MSE_RATE_UPDATE_PENDING.mask);
        return stored;
      });
    }
  }

  u32 peek(u32 dword) const { return regs.peek(dword * 4); }
  void poke(u32 dword, u32 v) { regs.poke(dword * 4, v); }
  std::vector<u32> writes_to(u32 dword) const {
    std::vector<u32> out;
    for (const auto& w : cgs.writes)
      if (w.first == dword) out.push_back(w.second);
    return out;
  }
  bool wrote(u32 dword) const { return !writes_to(dword).empty(); }
  // Index of the first write to a dword after position `from` (-1: none).
  int first_write(u32 dword, size_t from = 0) const {
    for (size_t i = from; i < cgs.writes.size(); ++i)
      if (cgs.writes[i].first == dword) return int(i);
    return -1;
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

}  // namespace dcesenc
