// The reference of the line-buffer and watermark formulas, written out on
// its own from the 20.12 fixed-point steps (each kept to 32 bits), for the
// DCE 6 and DCE 8 bandwidth tests.
#pragma once

#include <stdint.h>

#include <algorithm>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"

namespace dce_bw_ref {

using u32 = uint32_t;
using u64 = uint64_t;

// Recomputes bandwidths, the latency watermark and the three fit checks from one set of inputs, so
// that the driver's results can be compared bit for bit. Ref holds clocks in kHz, times in
// nanoseconds and vsc already in 20.12 form; params() hands the same inputs to the driver. The
// helpers cut each result to 32 bits, so the order of operations is part of the result.
inline u32 fx(u64 n) { return u32(n << 12); }
// Keeps one extra bit and adds 1 before dropping it, which rounds to nearest: 2 / 3 gives 5461,
// then 2731. The divisor must not be zero.
inline u32 fdiv(u32 a, u32 b) { return u32((((u64)a << 13) / b + 1) >> 1); }
inline u32 fmul(u32 a, u32 b) { return u32(((u64)a * b + 2048) >> 12); }
inline u32 whole(u32 a) { return a >> 12; }

struct Ref {
  u32 channels, yclk, sclk, disp, width, active, blank;
  bool interlaced;
  u32 vsc, heads, bpp, lb, vtaps;

  u32 dram(u32 eff_tenths) const {
    return whole(fmul(fmul(fx(channels * 4), fdiv(fx(yclk), fx(1000))), fdiv(fx(eff_tenths), fx(10))));
  }
  u32 bytes32(u32 clk) const { return whole(fmul(fmul(fx(32), fdiv(fx(clk), fx(1000))), fdiv(fx(8), fx(10)))); }
  u32 available() const { return std::min({dram(7), bytes32(sclk), bytes32(disp)}); }
  u32 average() const {
    return whole(fdiv(fmul(fmul(fx(width), fx(bpp)), vsc), fdiv(fx(active + blank), fx(1000))));
  }
  u32 watermark() const {
    if (!heads) return 0;
    const u32 avail = available();
    // Each quotient is truncated before it is multiplied, so regrouping the terms would change the
    // result.
    const u32 latency = 2000 + (heads + 1) * (4096000 / avail) + heads * (512000 / avail) + 40000000 / disp;
    const bool four = vsc > fx(2) || (vsc > fx(1) && vtaps >= 3) || vtaps >= 5 || (vsc >= fx(2) && interlaced);
    const u32 lines = four ? 4 : 2;
    const u32 fill = std::min({whole(fdiv(fx(avail), fx(heads))), u32((u64)disp * 12288 / 2512), u32((u64)disp * bpp / 1000)});
    const u32 fill_time = whole(fdiv(fx(lines * width * bpp), fdiv(fx(fill), fx(1000))));
    return fill_time < active ? latency : latency + fill_time - active;
  }
  bool fits_display_dram() const { return average() <= dram(3) / heads; }
  bool fits_available() const { return average() <= available() / heads; }
  bool hides_latency() const {
    // A 5120 pixel buffer holds 5 lines of 1024, more than vtaps + 1 = 2, so two line times are
    // tolerated; at 1920 it holds 2, so one.
    const u32 partitions = lb / width;
    const u32 tolerant = vsc > fx(1) ? 1 : partitions > vtaps + 1 ? 2 : 1;
    return watermark() <= tolerant * (active + blank) + blank;
  }
  orv::dce8_wm_params params() const {
    orv::dce8_wm_params w = {};
    w.dram_channels = channels;
    w.yclk = yclk;
    w.sclk = sclk;
    w.disp_clk = disp;
    w.src_width = width;
    w.active_time = active;
    w.blank_time = blank;
    w.interlaced = interlaced;
    w.vsc.full = vsc;
    w.num_heads = heads;
    w.bytes_per_pixel = bpp;
    w.lb_size = lb;
    w.vtaps = vtaps;
    return w;
  }
};

}  // namespace dce_bw_ref
