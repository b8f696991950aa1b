// A rig for the DCN 3.x timing generators and clock generators: a register
// file with the DCN 2.0 hub model (whose OTG layout the DCN 3.x OTGs keep)
// and the DCN 3.1 DCCG model on it, reached through a CGS device on a
// dc_context, with a log of the driver's reads and writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/dcn31_dccg_model.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"

namespace dcn3xtg {

constexpr orv::u32 kSeg2 = orv::regs::dcn20::DCN20_SEG2_BASE;

struct Access {
  bool write;
  orv::u32 dword, value;
};

struct Cgs {
  orv::zeduve_cgs_device dev{};   // first: the block's CGS handle points here
  sim::RegisterFile* regs = nullptr;
  std::vector<Access> log;
};

inline orv::u32 cgs_read(orv::zeduve_cgs_device* d, orv::u32 dword) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  sim::g_kernel->device_access();
  const orv::u32 v = orv::u32(c->regs->mmio_read(dword * 4, 4));
  c->log.push_back({false, dword, v});
  return v;
}

inline void cgs_write(orv::zeduve_cgs_device* d, orv::u32 dword, orv::u32 value) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->log.push_back({true, dword, value});
  sim::g_kernel->device_access();
  c->regs->mmio_write(dword * 4, 4, value);
}

constexpr orv::zeduve_cgs_ops kCgsOps = {.read_register = cgs_read, .write_register = cgs_write};

class TgTest : public dctest::DcMachineTest {
 protected:
  sim::RegisterFile regs{0x20000};
  sim::Dcn20Model model{regs, kSeg2};
  sim::Dcn31DccgModel dccg_model{regs, kSeg2};
  Cgs cgs;
  orv::dc_context ctx{};

  void SetUp() override {
    DcMachineTest::SetUp();
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    ctx.dce_version = orv::DCN_VERSION_3_0;
  }

  orv::u32 peek(orv::u32 dword) const { return regs.peek(dword * 4); }
  void poke(orv::u32 dword, orv::u32 v) { regs.poke(dword * 4, v); }
  // The values written to one register, in order.
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> out;
    for (const auto& a : cgs.log)
      if (a.write && a.dword == dword) out.push_back(a.value);
    return out;
  }
  int reads_of(orv::u32 dword) const {
    int n = 0;
    for (const auto& a : cgs.log) n += !a.write && a.dword == dword;
    return n;
  }
  int writes() const {
    int n = 0;
    for (const auto& a : cgs.log) n += a.write;
    return n;
  }
  // The registers written, in order, with repeats collapsed.
  std::vector<orv::u32> write_order() const {
    std::vector<orv::u32> out;
    for (const auto& a : cgs.log)
      if (a.write && (out.empty() || out.back() != a.dword)) out.push_back(a.dword);
    return out;
  }
  static orv::u32 field(orv::u32 v, orv::u32 shift, orv::u32 mask) { return (v & mask) >> shift; }
};

// CEA 1920x1080@60: totals 2200 x 1125, porches 88 and 4, syncs 44 and 5.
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
  t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  t.flags.HSYNC_POSITIVE_POLARITY = 1;
  t.flags.VSYNC_POSITIVE_POLARITY = 1;
  return t;
}

}  // namespace dcn3xtg
