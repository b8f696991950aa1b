// A rig for the DCE timing generators and memory inputs: a register file
// reached through a CGS device on a dc_context (every access costs the
// device time a bus access costs, and is logged), a video-BIOS parser whose
// CRTC timing and enable commands are recorded, and a raster that moves
// the status and position registers of one controller with virtual time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"

namespace dcetg {

struct Cgs {
  orv::zeduve_cgs_device dev{};   // first: the block's CGS handle points here
  sim::RegisterFile* regs = nullptr;
  std::vector<std::pair<orv::u32, orv::u32>> writes;   // (dword, value) in order
  std::vector<orv::u32> reads;                          // dwords in order
};

inline orv::u32 cgs_read(orv::zeduve_cgs_device* d, orv::u32 dword) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->reads.push_back(dword);
  sim::g_kernel->device_access();
  return orv::u32(c->regs->mmio_read(dword * 4, 4));
}

inline void cgs_write(orv::zeduve_cgs_device* d, orv::u32 dword, orv::u32 value) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->writes.push_back({dword, value});
  sim::g_kernel->device_access();
  c->regs->mmio_write(dword * 4, 4, value);
}

constexpr orv::zeduve_cgs_ops kCgsOps = {.read_register = cgs_read, .write_register = cgs_write};

// The parser: records the CRTC commands and answers with `result`.
struct FakeBios {
  orv::dc_bios base{};   // first
  orv::dc_vbios_funcs funcs{};
  std::vector<orv::bios_crtc_timing_params> timings;
  std::vector<std::pair<orv::u32, bool>> enables;
  orv::bios_parser_result result = orv::BP_RESULT_OK;
};

inline FakeBios* fake_bios(orv::dc_bios* b) { return reinterpret_cast<FakeBios*>(b); }

inline orv::bios_parser_result fake_program_crtc_timing(orv::dc_bios* b, orv::bios_crtc_timing_params* p) {
  fake_bios(b)->timings.push_back(*p);
  return fake_bios(b)->result;
}

inline orv::bios_parser_result fake_enable_crtc(orv::dc_bios* b, orv::u32 id, bool enable) {
  fake_bios(b)->enables.push_back({id, enable});
  return fake_bios(b)->result;
}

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
  t.flags.HSYNC_POSITIVE_POLARITY = 1;
  t.flags.VSYNC_POSITIVE_POLARITY = 1;
  return t;
}

class DceRegTest : public dctest::DcMachineTest {
 protected:
  sim::RegisterFile regs{0x20000};
  Cgs cgs;
  FakeBios bios;
  orv::dc_context ctx{};

  void SetUp() override {
    DcMachineTest::SetUp();
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    bios.funcs.program_crtc_timing = fake_program_crtc_timing;
    bios.funcs.enable_crtc = fake_enable_crtc;
    bios.base.funcs = &bios.funcs;
    ctx.dc_bios = &bios.base;
  }

  orv::u32 peek(orv::u32 dword) const { return regs.peek(dword * 4); }
  void poke(orv::u32 dword, orv::u32 v) { regs.poke(dword * 4, v); }
  void clear_log() {
    cgs.writes.clear();
    cgs.reads.clear();
  }
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (w.first == dword) out.push_back(w.second);
    return out;
  }
  // The registers written, in order, with repeats collapsed.
  std::vector<orv::u32> write_order() const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (out.empty() || out.back() != w.first) out.push_back(w.first);
    return out;
  }
  int reads_of(orv::u32 dword) const {
    int n = 0;
    for (orv::u32 r : cgs.reads) n += r == dword;
    return n;
  }

  // A raster on the status (in-vblank bit 0) and position (line bits 0-13,
  // pixel bits 16-29) registers: `line_ns` per line, lines from 0 (first
  // active line); v_active lines of picture out of v_total.  Stopped, the
  // registers read what was stored.
  struct Raster {
    bool running = true;
    orv::u64 start = 0;
    orv::u32 line_ns = 15000, h_total = 2200, v_active = 1080, v_total = 1125;
    orv::u32 line() const { return orv::u32((sim::g_kernel->now - start) / line_ns % v_total); }
    orv::u32 pixel() const { return orv::u32((sim::g_kernel->now - start) % line_ns * h_total / line_ns); }
  } raster;
  void attach_raster(orv::u32 status_dword, orv::u32 position_dword) {
    raster.start = sim::g_kernel->now;
    regs.on_read(status_dword * 4, [this](orv::u32, orv::u32 stored) {
      return raster.running ? (raster.line() >= raster.v_active ? 1u : 0u) : stored;
    });
    regs.on_read(position_dword * 4, [this](orv::u32, orv::u32 stored) {
      return raster.running ? raster.line() | raster.pixel() << 16 : stored;
    });
  }
  // Virtual ns to the next start of a vertical blank.
  orv::u64 ns_to_line(orv::u32 line) const {
    const orv::u64 frame = orv::u64(raster.line_ns) * raster.v_total;
    const orv::u64 at = (sim::g_kernel->now - raster.start) % frame;
    const orv::u64 want = orv::u64(line) * raster.line_ns;
    return want > at ? want - at : frame - (at - want);
  }
};

}  // namespace dcetg
