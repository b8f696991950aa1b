// The DCE 8 line-buffer split, DMIF allocation and latency watermarks.
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace r8 = regs::dce8;
namespace r6 = regs::dce6;

namespace {

// Works out how long each CRTC can wait for memory and programs that as urgency watermarks.
// dce_v8_0_bandwidth_update counts the enabled CRTCs, then for each one splits the line buffer,
// asks for DMIF buffers and passes the line-buffer size on to the watermark step. That step fills
// one dce8_wm_params from the mode and runs the formulas twice, with the high clocks for set A and
// the low clocks for set B. The formulas are pure and divide by their inputs, so level_watermark
// screens out zeros before calling them. Results go to the registers and into the CRTC record.
constexpr u32 kWatermarkMax = 65535;
constexpr u32 kMemoryLatencyNs = 2000;          // memory-controller latency
constexpr u32 kDmifSize = 12288;                // bytes
constexpr u32 kLbMemorySize = 0x6B0;
constexpr u32 kWatermarkSetShift = 8;          // bits 8-9 of the mask control

// dfixed_mul and dfixed_div return raw 20.12 bits; this wraps them again without shifting.
// dfixed_init would shift them a second time, and itself holds integers below 1048576.
fixed20_12 fx(u32 full) { return {full}; }

// The DRAM bandwidth at an efficiency of num / 10.
u32 dram_bandwidth_at(const dce8_wm_params* wm, u32 num) {
  // kHz become MHz, so the product is in MB/s. With yclk 1000000, two channels and num 7: 1000 * 8
  // * 0.7 gives 5599, not 5600, because 0.7 is stored as 2867/4096 and the result is truncated.
  const fixed20_12 yclk = fx(dfixed_div(dfixed_init(wm->yclk), dfixed_init(1000)));
  const fixed20_12 channels = dfixed_init(wm->dram_channels * 4);
  const fixed20_12 efficiency = fx(dfixed_div(dfixed_init(num), dfixed_init(10)));
  return dfixed_trunc(fx(dfixed_mul(fx(dfixed_mul(channels, yclk)), efficiency)));
}

// 32 bytes per clock at an efficiency of 0.8.
u32 bytes32_bandwidth(u32 clock_khz) {
  // At 800000 kHz: 800 * 32 * 0.8 gives 20481, since 0.8 is stored as 3277/4096, slightly more
  // than the true value.
  const fixed20_12 clk = fx(dfixed_div(dfixed_init(clock_khz), dfixed_init(1000)));
  const fixed20_12 efficiency = fx(dfixed_div(dfixed_init(8), dfixed_init(10)));
  return dfixed_trunc(fx(dfixed_mul(fx(dfixed_mul(dfixed_init(32), clk)), efficiency)));
}

u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }

}  // namespace

// General traffic is counted at 0.7 of the raw rate, the display's part at 0.3; the two checks
// further down use one each.
u32 dce_v8_0_dram_bandwidth(const dce8_wm_params* wm) { return dram_bandwidth_at(wm, 7); }
u32 dce_v8_0_dram_bandwidth_for_display(const dce8_wm_params* wm) { return dram_bandwidth_at(wm, 3); }
u32 dce_v8_0_data_return_bandwidth(const dce8_wm_params* wm) { return bytes32_bandwidth(wm->sclk); }
u32 dce_v8_0_dmif_request_bandwidth(const dce8_wm_params* wm) { return bytes32_bandwidth(wm->disp_clk); }

// Data passes through memory, engine and display request path in turn, so the slowest of the three
// sets the limit.
u32 dce_v8_0_available_bandwidth(const dce8_wm_params* wm) {
  return min_u32(min_u32(dce_v8_0_dram_bandwidth(wm), dce_v8_0_data_return_bandwidth(wm)),
                 dce_v8_0_dmif_request_bandwidth(wm));
}

// Source bytes per line, times the source lines read per output line, over the line time in
// microseconds. 1920 pixels of 4 bytes, unscaled, in 14814 ns: 7680 / 14.814 gives 518 MB/s.
u32 dce_v8_0_average_bandwidth(const dce8_wm_params* wm) {
  const fixed20_12 line_time = fx(dfixed_div(dfixed_init(wm->active_time + wm->blank_time), dfixed_init(1000)));
  const fixed20_12 bytes = fx(dfixed_mul(dfixed_init(wm->src_width), dfixed_init(wm->bytes_per_pixel)));
  return dfixed_trunc(fx(dfixed_div(fx(dfixed_mul(bytes, wm->vsc)), line_time)));
}

u32 dce_v8_0_lb_fill_bandwidth(const dce8_wm_params* wm) {
  const u32 available = dce_v8_0_available_bandwidth(wm);
  // Must come before the division by the head count; level_watermark takes the 0 as "cannot
  // compute".
  if (!wm->num_heads) return 0;
  const u32 per_head = dfixed_trunc(fx(dfixed_div(dfixed_init(available), dfixed_init(wm->num_heads))));
  // 64-bit products, as a 600000 kHz clock times 12288 already passes 32 bits.
  const u32 dmif = static_cast<u32>(static_cast<u64>(wm->disp_clk) * kDmifSize / (kMemoryLatencyNs + 512));
  const u32 pixels = static_cast<u32>(static_cast<u64>(wm->disp_clk) * wm->bytes_per_pixel / 1000);
  // At 148500 kHz with one head and the request path as the limit, the three are 3801, 726420 and
  // 594, so the rate at which pixels leave decides.
  return min_u32(min_u32(per_head, dmif), pixels);
}

u32 dce_v8_0_latency_watermark(const dce8_wm_params* wm) {
  if (!wm->num_heads) return 0;
  const u32 available = dce_v8_0_available_bandwidth(wm);
  // Divides by `available` here and by disp_clk and the fill rate below, so all three must be
  // non-zero. With 3801 MB/s available, one head and 148500 kHz: chunk 1077, cursor 134,
  // dc_latency 269, and latency = 2000 + (2 * 1077 + 134) + 269 = 4557 ns.
  const u32 worst_chunk_return_time = (512 * 8 * 1000) / available;
  const u32 cursor_line_pair_return_time = (128 * 4 * 1000) / available;
  const u32 dc_latency = 40000000 / wm->disp_clk;
  const u32 other_heads_data_return_time =
      (wm->num_heads + 1) * worst_chunk_return_time + wm->num_heads * cursor_line_pair_return_time;
  const u32 latency = kMemoryLatencyNs + other_heads_data_return_time + dc_latency;

  // Raw 20.12 values, so that ratios compare without losing their fraction.
  const u32 one = dfixed_init(1).full, two = dfixed_init(2).full;
  u32 max_src_lines_per_dst_line = 2;
  // Shrinking, many taps or interlacing need more source lines per output line.
  // dce_legacy_program_watermarks passes one or two taps, so from there the ratio and interlacing
  // alone decide.
  if (wm->vsc.full > two || (wm->vsc.full > one && wm->vtaps >= 3) || wm->vtaps >= 5 ||
      (wm->vsc.full >= two && wm->interlaced))
    max_src_lines_per_dst_line = 4;

  const u32 fill = dce_v8_0_lb_fill_bandwidth(wm);
  const fixed20_12 fill_per_ns = fx(dfixed_div(dfixed_init(fill), dfixed_init(1000)));
  const u32 line_fill_time = dfixed_trunc(
      fx(dfixed_div(dfixed_init(max_src_lines_per_dst_line * wm->src_width * wm->bytes_per_pixel), fill_per_ns)));
  // A line that fills within its active time adds nothing. Otherwise the excess counts as latency:
  // two lines of 1920 pixels at 594 MB/s take 25858 ns against 12929 active, so 4557 grows to
  // 17486.
  if (line_fill_time < wm->active_time) return latency;
  return latency + (line_fill_time - wm->active_time);
}

bool dce_v8_0_average_bandwidth_vs_dram_bandwidth_for_display(const dce8_wm_params* wm) {
  // Each head gets an equal share; num_heads must not be 0.
  return dce_v8_0_average_bandwidth(wm) <= dce_v8_0_dram_bandwidth_for_display(wm) / wm->num_heads;
}

bool dce_v8_0_average_bandwidth_vs_available_bandwidth(const dce8_wm_params* wm) {
  return dce_v8_0_average_bandwidth(wm) <= dce_v8_0_available_bandwidth(wm) / wm->num_heads;
}

bool dce_v8_0_check_latency_hiding(const dce8_wm_params* wm) {
  // How many source lines fit in the buffer. For 1920 pixels and a size of 5120 that is 2, not
  // more than vtaps + 1 with one tap, so one line is tolerated: 14814 + 1885 = 16699 ns. A
  // watermark of 17486 then fails the check.
  const u32 lb_partitions = wm->lb_size / wm->src_width;
  const u32 line_time = wm->active_time + wm->blank_time;
  u32 latency_tolerant_lines;
  if (wm->vsc.full > dfixed_init(1).full) latency_tolerant_lines = 1;
  else latency_tolerant_lines = lb_partitions <= wm->vtaps + 1 ? 1 : 2;
  const u32 latency_hiding = latency_tolerant_lines * line_time + wm->blank_time;
  return dce_v8_0_latency_watermark(wm) <= latency_hiding;
}

u32 dce_v8_0_dram_channels(zeduve_device* adev) {
  // The codes do not rise with the channel count (3 means 8 channels, 4 means 3), hence a table.
  // Code 0 and codes above 8 count as one channel.
  switch ((RREG32(r8::mmMC_SHARED_CHMAP) >> 12) & 0xF) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 4: return 3;
    case 5: return 6;
    case 6: return 10;
    case 7: return 12;
    case 8: return 16;
    default: return 1;
  }
}

u32 dce_v8_0_line_buffer_adjust(zeduve_device* adev, zeduve_crtc* crtc, const drm_display_mode* mode) {
  u32 config = 1, buffers = 0, lb_size = 0;
  if (crtc->base.enabled && mode) {
    const u32 h = static_cast<u32>(mode->crtc_h_display);
    const u32 wide_buffers = (adev->flags & ZEDUVE_IS_APU) ? 2 : 4;
    // The bounds are exclusive: a width of exactly 1920 takes the second split and 2560 the third.
    // A width of 4096 or more is logged but still gets the third.
    if (h < 1920) {
      config = 1, buffers = 2, lb_size = 3840;
    } else if (h < 2560) {
      config = 2, buffers = 2, lb_size = 5120;
    } else {
      if (h >= 4096) DRM_DEBUG_KMS("Mode too big for LB!\n");
      config = 0, buffers = wide_buffers, lb_size = 8192;
    }
  }
  WREG32(r8::mmLB_MEMORY_CTRL + crtc->crtc_offset, config << 20 | kLbMemorySize);
  dce_legacy_dmif_allocate(adev, crtc, buffers);
  return lb_size;
}

void dce_legacy_dmif_allocate(zeduve_device* adev, zeduve_crtc* crtc, u32 buffers) {
  // The DMIF registers are spaced by their own stride per CRTC number, not by crtc_offset.
  const u32 dmif = r8::mmPIPE0_DMIF_BUFFER_CONTROL + r8::DMIF_BUFFER_CONTROL_STRIDE * static_cast<u32>(crtc->crtc_id);
  WREG32(dmif, buffers);
  // A time-out is not reported: the engine still scans out, only with
  // fewer buffers than asked for.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    // The write above starts the allocation and the hardware sets this bit when done. Testing
    // before the delay costs no wait if it is ready at once.
    if (RREG32(dmif) & r8::DMIF_BUFFERS_ALLOCATION_COMPLETED) break;
    udelay(1);
  }
}

namespace {

struct clocks {
  u32 yclk, sclk;   // kHz
};

clocks clocks_of(zeduve_device* adev, bool low) {
  // The sources count in units of 10 kHz, hence the factor. Without power management both levels
  // return the current clocks, so sets A and B come out alike.
  if (adev->dpm_enabled) return {zeduve_dpm_get_mclk(adev, low) * 10, zeduve_dpm_get_sclk(adev, low) * 10};
  return {adev->pm.current_mclk * 10, adev->pm.current_sclk * 10};
}

// The watermark of one clock level, capped at 65535; a level without a
// clock, width or bandwidth (nothing to divide by) gets the cap and sets
// *zero.  *forced tells that a check failed or the priority is forced high.
u32 level_watermark(zeduve_device* adev, dce8_wm_params* wm, bool* zero, bool* forced) {
  // The bandwidths are tested besides the clocks, since a very low clock can truncate to 0 MB/s. A
  // head count of 0 is caught too, through the fill bandwidth.
  if (!wm->yclk || !wm->sclk || !wm->disp_clk || !wm->src_width || !dce_v8_0_available_bandwidth(wm) ||
      !dce_v8_0_lb_fill_bandwidth(wm)) {
    *zero = true;
    return kWatermarkMax;
  }
  const u32 latency = dce_v8_0_latency_watermark(wm);
  const u32 watermark = latency < kWatermarkMax ? latency : kWatermarkMax;
  // A failed check does not change the watermark, it just raises the flag. The zero test above
  // must come first, as these checks divide by the head count and the width.
  if (!dce_v8_0_average_bandwidth_vs_dram_bandwidth_for_display(wm) ||
      !dce_v8_0_average_bandwidth_vs_available_bandwidth(wm) || !dce_v8_0_check_latency_hiding(wm) ||
      adev->mode_info.disp_priority == 2) {
    DRM_DEBUG_KMS("force priority to high\n");
    *forced = true;
  }
  return watermark;
}

void write_watermark_set(zeduve_device* adev, zeduve_crtc* crtc, u32 shift, u32 set, u32 watermark, u32 line_time) {
  const u32 mask_reg = r8::mmDPG_WATERMARK_MASK_CONTROL + crtc->crtc_offset;
  const u32 mask = RREG32(mask_reg) & ~(3u << shift);
  // The urgency register below is one window onto several sets; this field selects which one the
  // next write reaches, so the order matters.
  WREG32(mask_reg, mask | set << shift);
  // Both halves are 16 bits wide, which is why both values are capped at 65535. 17486 and 14814
  // give 0x39DE444E.
  WREG32(r8::mmDPG_PIPE_URGENCY_CONTROL + crtc->crtc_offset, watermark | line_time << 16);
}

}  // namespace

// Converts the wait into pixels fetched meanwhile, in units of 16. 4557 ns at 148500 kHz,
// unscaled: 4557 * 148.5 / 1000 is about 676 pixels, and a sixteenth of that truncates to 42.
u32 dce_v6_0_priority_mark(u32 watermark, u32 clock, fixed20_12 hsc) {
  fixed20_12 a = fx(dfixed_div(dfixed_init(clock), dfixed_init(1000)));
  a = fx(dfixed_mul(dfixed_init(watermark), a));
  a = fx(dfixed_mul(a, hsc));
  a = fx(dfixed_div(a, dfixed_init(1000)));
  a = fx(dfixed_div(a, dfixed_init(16)));
  return dfixed_trunc(a) & r6::PRIORITY_MARK_MASK;
}

void dce_legacy_program_watermarks(zeduve_device* adev, zeduve_crtc* crtc, u32 lb_size, u32 num_heads,
                                   const dce_legacy_gen& g) {
  const drm_display_mode* mode = &crtc->base.mode;
  u32 line_time = 0, wm_a = 0, wm_b = 0, lead_lines = 0;
  u32 mark_a = r6::PRIORITY_OFF, mark_b = r6::PRIORITY_OFF;

  if (crtc->base.enabled && num_heads && mode->clock > 0) {
    const u32 clock = static_cast<u32>(mode->clock);
    const u32 h = static_cast<u32>(mode->crtc_h_display);
    // 64-bit, as widths from 4295 on times 1000000 pass 32 bits. 1920 pixels at 148500 kHz give
    // 12929 ns.
    const u32 active_time = static_cast<u32>(static_cast<u64>(h) * 1000000 / clock);
    const u64 total_time = static_cast<u64>(static_cast<u32>(mode->crtc_h_total)) * 1000000 / clock;
    line_time = total_time < kWatermarkMax ? static_cast<u32>(total_time) : kWatermarkMax;

    dce8_wm_params wm = {};
    wm.disp_clk = clock;
    wm.src_width = h;
    wm.active_time = active_time;
    wm.blank_time = line_time - active_time;
    wm.interlaced = (mode->flags & DRM_MODE_FLAG_INTERLACE) != 0;
    wm.vsc = crtc->vsc;
    wm.vtaps = crtc->rmx_type != RMX_OFF ? 2 : 1;
    // Fixed at 4 bytes whatever the framebuffer's format, so narrower formats are counted at the
    // 32-bit rate.
    wm.bytes_per_pixel = 4;
    wm.lb_size = lb_size;
    wm.dram_channels = dce_v8_0_dram_channels(adev);
    wm.num_heads = num_heads;

    bool zero = false, forced = false;
    const clocks high = clocks_of(adev, false);
    wm.yclk = high.yclk;
    wm.sclk = high.sclk;
    wm_a = level_watermark(adev, &wm, &zero, &forced);
    const clocks low = clocks_of(adev, true);
    // Just the clocks change between the two runs; `zero` and `forced` gather the outcome of both.
    wm.yclk = low.yclk;
    wm.sclk = low.sclk;
    wm_b = level_watermark(adev, &wm, &zero, &forced);
    if (zero) DRM_WARN("zero clock in bandwidth update\n");
    // Rounded up: a 5120-pixel buffer and a width of 1920 give 3 lines.
    lead_lines = h ? (lb_size + h - 1) / h : 0;
    mark_a = dce_v6_0_priority_mark(wm_a, clock, crtc->hsc);
    mark_b = dce_v6_0_priority_mark(wm_b, clock, crtc->hsc);
    // One failed level forces both marks, as the flag is shared.
    if (forced) {
      mark_a |= r6::PRIORITY_ALWAYS_ON;
      mark_b |= r6::PRIORITY_ALWAYS_ON;
    }
  } else if (crtc->base.enabled && num_heads) {
    // An enabled CRTC whose mode has no clock: nothing to divide by.
    DRM_WARN("zero clock in bandwidth update\n");
    // The largest value each 16-bit field can hold.
    line_time = wm_a = wm_b = kWatermarkMax;
    mark_a = mark_b = 0;
  }

  const u32 mask_reg = r8::mmDPG_WATERMARK_MASK_CONTROL + crtc->crtc_offset;
  // Saved because both set writes move the selection; it is written back afterwards so the
  // register ends as it was found.
  const u32 kept = RREG32(mask_reg);
  write_watermark_set(adev, crtc, g.wm_set_shift, 1, wm_a, line_time);
  write_watermark_set(adev, crtc, g.wm_set_shift, 2, wm_b, line_time);
  WREG32(mask_reg, kept);
  if (g.priority_marks) {
    WREG32(r6::mmPRIORITY_A_CNT + crtc->crtc_offset, mark_a);
    WREG32(r6::mmPRIORITY_B_CNT + crtc->crtc_offset, mark_b);
  }

  crtc->line_time = line_time;
  crtc->wm_high = wm_a;
  if (!g.priority_marks) crtc->wm_low = wm_b;
  crtc->lb_vblank_lead_lines = lead_lines;
}

void dce_v8_0_program_watermarks(zeduve_device* adev, zeduve_crtc* crtc, u32 lb_size, u32 num_heads) {
  dce_legacy_program_watermarks(adev, crtc, lb_size, num_heads, dce_v8_0_gen);
}

void dce_v8_0_bandwidth_update(zeduve_device* adev) {
  zeduve_display_update_priority(adev);
  zeduve_mode_info& mi = adev->mode_info;
  u32 num_heads = 0;
  // Counted over all CRTCs before any is programmed, since each watermark depends on the total.
  for (int i = 0; i < mi.num_crtc; i++)
    if (mi.crtcs[i] && mi.crtcs[i]->base.enabled) num_heads++;
  for (int i = 0; i < mi.num_crtc; i++) {
    zeduve_crtc* crtc = mi.crtcs[i];
    if (!crtc) continue;
    const u32 lb_size = dce_v8_0_line_buffer_adjust(adev, crtc, &crtc->base.mode);
    dce_v8_0_program_watermarks(adev, crtc, lb_size, num_heads);
  }
}

}  // namespace orv
