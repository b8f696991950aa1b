// CRTC programming through the video BIOS's command tables: scaling,
// blanking, enable, lock, power gating, overscan, the detailed timing, the
// display-engine PLL and clock, the pixel PLL and its spread spectrum.
// Every block is zeroed before it is filled; multi-byte fields are
// little-endian.  Absent tables make the operations no-ops.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_args.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Drives the display controllers by filling a small byte block per operation and handing it to the
// ATOM interpreter, which runs the BIOS table chosen by index. Tables that exist in several
// layouts are asked for their revision first, and that revision decides which offsets and units
// are used. Setting a pixel clock takes two calls: the prepare step stores colour depth, spread
// spectrum, adjusted clock and divider constraints in the CRTC, and the set step reads them back,
// so prepare must come first. The set step then searches for dividers, programs the PLL and turns
// spread on again around the new dividers.
enum : int {
  CMD_SET_PIXEL_CLOCK = 12,
  CMD_POWER_GATING = 13,
  CMD_ADJUST_DISPLAY_PLL = 17,
  CMD_SCALER = 33,
  CMD_BLANK_CRTC = 34,
  CMD_ENABLE_CRTC = 35,
  CMD_SET_CRTC_OVERSCAN = 40,
  CMD_UPDATE_CRTC_DOUBLE_BUFFER = 44,
  CMD_SET_DCE_CLOCK = 46,
  CMD_SET_CRTC_USING_DTD_TIMING = 49,
  CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL = 65,
};

constexpr u8 ATOM_INIT = 7;
constexpr u8 ATOM_SCALER_DISABLE = 0, ATOM_SCALER_CENTER = 1, ATOM_SCALER_EXPANSION = 2;
constexpr u8 ATOM_DISP_PLL = 2;     // the display-engine PLL's id on the older chips
constexpr u8 ATOM_DCE_PLL = 8;      // and on the others
constexpr u8 ATOM_CRTC_INVALID = 255;
constexpr u8 ATOM_PPLL_SS_TYPE_V3_P1PLL = 0x4, ATOM_PPLL_SS_TYPE_V3_P2PLL = 0x8;
constexpr u8 ATOM_SS_CENTRE_SPREAD = 0x1, ATOM_EXTERNAL_SS = 0x2;
constexpr u8 PIXCLK_SS_ON = 0x10;
// Spread-spectrum kinds of the ASIC's internal spread table.
constexpr int ASIC_INTERNAL_SS_ON_TMDS = 4, ASIC_INTERNAL_SS_ON_HDMI = 5, ASIC_INTERNAL_SS_ON_DP = 7;
// Table 17's misc byte.
constexpr u8 ADJUST_SS_ON = 0x10, ADJUST_COHERENT_OR_DP = 0x20, ADJUST_DUAL_LINK = 0x40;

// A parameter block of `Bytes` bytes, run as whole dwords.
template <u32 Bytes>
using block = atom_args<Bytes>;

zeduve_device* crtc_adev(zeduve_crtc* c) { return drm_to_adev(c->base.dev); }

// The block is both input and output: a table may write its answers over the arguments, and the
// DCE-clock and PLL-adjust code reads them back after the run. Callers here discard the return
// value, so a failed run goes unreported.
template <u32 Bytes>
int run(zeduve_device* adev, int index, block<Bytes>* args) {
  atom_context* ctx = adev->mode_info.atom_context;
  if (!ctx) return -EINVAL;
  return zeduve_atom_execute_table_sized(ctx, index, args->dw, block<Bytes>::dwords);
}

// On false the callers leave at once, because their frev and crev are uninitialised locals that
// hold no revision then.
bool cmd_rev(zeduve_device* adev, int index, u8* frev, u8* crev) {
  atom_context* ctx = adev->mode_info.atom_context;
  return ctx && zeduve_atom_parse_cmd_header(ctx, index, frev, crev);
}

// A 4-byte block with the CRTC id and one byte.
void simple(zeduve_crtc* c, int index, u8 value) {
  block<4> args;
  args.b[0] = static_cast<u8>(c->crtc_id);
  args.b[1] = value;
  (void)run(crtc_adev(c), index, &args);
}

}  // namespace

// Computes the four borders around the picture when a mode is shown on a larger adjusted mode.
// Centring splits the size difference: 1280x1024 inside 1920x1080 gives 320 left and right, 28 top
// and bottom.
void zeduve_atomrom_crtc_overscan_setup(zeduve_crtc* c, const drm_display_mode* mode,
                                        const drm_display_mode* adjusted_mode) {
  block<12> args;
  int left = 0, right = 0, bottom = 0, top = 0;
  switch (c->rmx_type) {
    case RMX_CENTER:
      top = bottom = (adjusted_mode->crtc_v_display - mode->crtc_v_display) / 2;
      left = right = (adjusted_mode->crtc_h_display - mode->crtc_h_display) / 2;
      break;
    case RMX_ASPECT: {
      const int a1 = mode->crtc_v_display * adjusted_mode->crtc_h_display;
      const int a2 = adjusted_mode->crtc_v_display * mode->crtc_h_display;
      // Cross-multiplied aspect ratios tell which sides need bars. For 1280x1024 on 1920x1080, a1
      // is 1966080 and a2 is 1382400, so the picture is 1382400 / 1024 = 1350 wide and each side
      // bar is 285. Equal ratios leave the borders 0. With non-negative sizes the strict
      // comparisons also rule out a zero divisor, since a zero height makes a1 zero and a zero
      // width makes a2 zero.
      if (a1 > a2) left = right = (adjusted_mode->crtc_h_display - a2 / mode->crtc_v_display) / 2;
      else if (a2 > a1) top = bottom = (adjusted_mode->crtc_v_display - a1 / mode->crtc_h_display) / 2;
      break;
    }
    // Full-screen scaling lands here too, so it gets just the CRTC's own borders.
    default:
      left = right = static_cast<int>(c->h_border);
      top = bottom = static_cast<int>(c->v_border);
      break;
  }
  // The table wants right before left and bottom before top.
  args.put16(0, static_cast<u32>(right));
  args.put16(2, static_cast<u32>(left));
  args.put16(4, static_cast<u32>(bottom));
  args.put16(6, static_cast<u32>(top));
  args.b[8] = static_cast<u8>(c->crtc_id);
  (void)run(crtc_adev(c), CMD_SET_CRTC_OVERSCAN, &args);
}

// Full and aspect scaling send the same expansion mode; what tells them apart is the borders that
// the overscan setup computes, so the two calls must work from the same rmx_type.
void zeduve_atomrom_crtc_scaler_setup(zeduve_crtc* c) {
  u8 mode = ATOM_SCALER_DISABLE;
  if (c->rmx_type == RMX_FULL || c->rmx_type == RMX_ASPECT) mode = ATOM_SCALER_EXPANSION;
  else if (c->rmx_type == RMX_CENTER) mode = ATOM_SCALER_CENTER;
  simple(c, CMD_SCALER, mode);
}

void zeduve_atomrom_crtc_lock(zeduve_crtc* c, int lock) { simple(c, CMD_UPDATE_CRTC_DOUBLE_BUFFER, static_cast<u8>(lock)); }
void zeduve_atomrom_crtc_enable(zeduve_crtc* c, int state) { simple(c, CMD_ENABLE_CRTC, static_cast<u8>(state)); }
void zeduve_atomrom_crtc_powergate(zeduve_crtc* c, int state) { simple(c, CMD_POWER_GATING, static_cast<u8>(state)); }

void zeduve_atomrom_crtc_blank(zeduve_crtc* c, int state) {
  // The three black colour values stay 0.
  block<8> args;
  args.b[0] = static_cast<u8>(c->crtc_id);
  args.b[1] = static_cast<u8>(state);
  (void)run(crtc_adev(c), CMD_BLANK_CRTC, &args);
}

void zeduve_atomrom_crtc_powergate_init(zeduve_device* adev) {
  // Byte 0, where the per-CRTC calls put their id, stays 0.
  block<4> args;
  args.b[1] = ATOM_INIT;
  (void)run(adev, CMD_POWER_GATING, &args);
}

// Converts the mode's absolute positions into the lengths the table expects: active size,
// blanking, sync offset and sync width. With no border, a line of 1920 active pixels, sync from
// 2008 to 2052 and blank end at 2200 becomes 1920, 280, 88 and 44. A border moves pixels from
// active to blanking, so the two still add up to the blank end: a border of 8 gives 1904 and 296.
void zeduve_atomrom_crtc_set_dtd_timing(zeduve_crtc* c, const drm_display_mode* m) {
  block<24> args;
  const u32 hb = c->h_border, vb = c->v_border;
  u32 misc = 0;
  args.put16(0, m->crtc_h_display - 2 * hb);
  args.put16(2, m->crtc_h_blank_end - m->crtc_h_display + 2 * hb);
  args.put16(4, m->crtc_v_display - 2 * vb);
  args.put16(6, m->crtc_v_blank_end - m->crtc_v_display + 2 * vb);
  // One border is added here, not two, because only the border on the far side lies between the
  // active area and the sync pulse.
  args.put16(8, m->crtc_h_sync_start - m->crtc_h_display + hb);
  args.put16(10, m->crtc_h_sync_end - m->crtc_h_sync_start);
  args.put16(12, m->crtc_v_sync_start - m->crtc_v_display + vb);
  args.put16(14, m->crtc_v_sync_end - m->crtc_v_sync_start);
  // The sync bits mark negative polarity; a positive sync leaves its bit clear.
  if (m->flags & DRM_MODE_FLAG_NHSYNC) misc |= 0x2;
  if (m->flags & DRM_MODE_FLAG_NVSYNC) misc |= 0x4;
  if (m->flags & DRM_MODE_FLAG_CSYNC) misc |= 0x40;
  if (m->flags & DRM_MODE_FLAG_INTERLACE) misc |= 0x80;
  if (m->flags & DRM_MODE_FLAG_DBLSCAN) misc |= 0x100;
  args.put16(16, misc);
  args.b[18] = static_cast<u8>(hb);
  args.b[19] = static_cast<u8>(vb);
  args.b[20] = static_cast<u8>(c->crtc_id);
  (void)run(crtc_adev(c), CMD_SET_CRTC_USING_DTD_TIMING, &args);
}

// Runs the same table as the pixel PLL, but aimed at the display-engine PLL. The clock goes in
// undivided where the pixel path writes clock / 10, so dispclk is already in units of 10 kHz.
void zeduve_atomrom_crtc_set_disp_eng_pll(zeduve_device* adev, u32 dispclk) {
  u8 frev, crev;
  if (!cmd_rev(adev, CMD_SET_PIXEL_CLOCK, &frev, &crev)) return;
  block<20> args;
  if (frev != 1 || (crev != 5 && crev != 6)) {
    DRM_ERROR("Unknown table version %d %d\n", frev, crev);
    return;
  }
  if (crev == 5) {
    // This PLL feeds no particular CRTC, so the id is the invalid one. The clock field has 16 bits
    // in this revision, so dispclk must stay below 65536.
    args.b[0] = ATOM_CRTC_INVALID;
    args.put16(2, dispclk);
    args.b[8] = ATOM_DISP_PLL;
  } else {
    // The top byte of this dword is the CRTC id in this revision, so dispclk must fit the low 24
    // bits.
    args.put32(0, dispclk);
    const u32 t = adev->asic_type;
    const bool older = t == CHIP_VEZIZU || t == CHIP_ROVAZAZI || t == CHIP_VODEZ || t == CHIP_RIZOV;
    args.b[8] = older ? ATOM_DISP_PLL : ATOM_DCE_PLL;
  }
  (void)run(adev, CMD_SET_PIXEL_CLOCK, &args);
}

// Returns the clock the table reports, scaled to a unit ten times finer than that of freq: an
// answer of 60000 comes back as 600000. A return of 0 also stands for an absent table or an
// unknown revision.
u32 zeduve_atomrom_crtc_set_dce_clock(zeduve_device* adev, u32 freq, u8 clk_type, u8 clk_src) {
  u8 frev, crev;
  if (!cmd_rev(adev, CMD_SET_DCE_CLOCK, &frev, &crev)) return 0;
  if (frev != 2 || crev != 1) {
    DRM_ERROR("Unknown table version %d %d\n", frev, crev);
    return 0;
  }
  block<8> args;
  args.put32(0, freq);
  args.b[4] = clk_type;
  args.b[5] = clk_src;
  (void)run(adev, CMD_SET_DCE_CLOCK, &args);
  return args.get32(0) * 10;
}

// Lays the same request out for whichever revision the BIOS has. The clock comes in kHz: 148500 is
// written as 14850 up to revision 6 and as 1485000 in revision 7. ss is read only when ss_enabled
// is set.
void zeduve_atomrom_crtc_program_pll(zeduve_crtc* c, u32 crtc_id, int pll_id, u32 encoder_mode, u32 encoder_id,
                                     u32 clock, u32 ref_div, u32 fb_div, u32 frac_fb_div, u32 post_div, int bpc,
                                     bool ss_enabled, const zeduve_atom_ss* ss) {
  zeduve_device* adev = crtc_adev(c);
  u8 frev, crev;
  if (!cmd_rev(adev, CMD_SET_PIXEL_CLOCK, &frev, &crev)) return;
  if (frev != 1) {
    DRM_ERROR("Unknown table version %d %d\n", frev, crev);
    return;
  }
  const bool hdmi = encoder_mode == ATOM_ENCODER_MODE_HDMI;
  // External spread is flagged to this table in revisions 3 and 5. The spread-spectrum table is
  // not enabled for that kind, as program_ss returns early for it.
  const bool ext_ss = ss_enabled && (ss->type & ATOM_EXTERNAL_SS);
  block<20> args;
  switch (crev) {
    case 1:
      // A zero clock ends the call for revision 1 only; revisions 2 and 3 enter below this check
      // and still run the table.
      if (clock == 0) return;
      [[fallthrough]];
    case 2:
    case 3:
      args.put16(0, clock / 10);
      args.put16(2, ref_div);
      args.put16(4, fb_div);
      args.b[6] = static_cast<u8>(post_div);
      args.b[7] = static_cast<u8>(frac_fb_div);
      args.b[8] = static_cast<u8>(pll_id);
      if (crev == 3) {
        args.b[9] = static_cast<u8>(encoder_id);
        args.b[10] = static_cast<u8>(encoder_mode);
        // One bit selects the CRTC here, so ids other than 1 leave it clear.
        u8 misc = crtc_id == 1 ? 0x4 : 0;
        if (ext_ss) misc |= PIXCLK_SS_ON;
        args.b[11] = misc;
      } else {
        args.b[9] = 1;
        args.b[10] = static_cast<u8>(crtc_id);
      }
      break;
    case 5: {
      args.b[0] = static_cast<u8>(crtc_id);
      args.put16(2, clock / 10);
      args.put16(4, fb_div);
      args.b[6] = static_cast<u8>(post_div);
      // Byte 7 carries the reference divider from here on; in revisions 1 to 3 it held the
      // feedback fraction, which now has its own dword at 12.
      args.b[7] = static_cast<u8>(ref_div);
      args.b[8] = static_cast<u8>(pll_id);
      args.b[9] = static_cast<u8>(encoder_id);
      args.b[10] = static_cast<u8>(encoder_mode);
      u8 misc = ext_ss && pll_id <= 7 ? PIXCLK_SS_ON : 0;
      // The codes for 10 and 12 bits are the reverse of those in revision 6, so the two cases
      // can't share one mapping. Other depths add nothing.
      if (hdmi) misc |= bpc == 10 ? 0x8 : bpc == 12 ? 0x4 : 0;
      args.b[11] = misc;
      // The fraction is in tenths and the field in millionths, so 5 (that is, 0.5) becomes 500000.
      args.put32(12, frac_fb_div * 100000);
      break;
    }
    case 6:
      // Id and clock share one dword: CRTC 2 at 148500 kHz gives 0x02003A02.
      args.put32(0, crtc_id << 24 | clock / 10);
      args.put16(4, fb_div);
      args.b[6] = static_cast<u8>(post_div);
      args.b[7] = static_cast<u8>(ref_div);
      args.b[8] = static_cast<u8>(pll_id);
      args.b[9] = static_cast<u8>(encoder_id);
      args.b[10] = static_cast<u8>(encoder_mode);
      if (hdmi) args.b[11] = bpc == 10 ? 0x4 : bpc == 12 ? 0x8 : bpc == 16 ? 0xC : 0;
      args.put32(12, frac_fb_div * 100000);
      break;
    case 7:
      // This revision is given no dividers at all. Those the caller computed still matter for the
      // spread amount and step.
      args.put32(0, clock * 10);
      args.b[4] = static_cast<u8>(pll_id);
      args.b[5] = static_cast<u8>(encoder_id);
      args.b[6] = static_cast<u8>(encoder_mode);
      // Above 165 MHz DVI needs a second link; exactly 165000 still counts as single link.
      if (encoder_mode == ATOM_ENCODER_MODE_DVI && clock > 165000) args.b[7] = 0x8;
      args.b[8] = static_cast<u8>(crtc_id);
      if (hdmi) args.b[9] = bpc == 10 ? 1 : bpc == 12 ? 2 : bpc == 16 ? 3 : 0;
      break;
    default:
      DRM_ERROR("Unknown table version %d %d\n", frev, crev);
      return;
  }
  (void)run(adev, CMD_SET_PIXEL_CLOCK, &args);
}

// Turns spread on or off for one pixel PLL. ss must be valid in both directions, since its type,
// amount and step go into the block even when disabling; crtc_id matters only when disabling.
void zeduve_atomrom_crtc_program_ss(zeduve_device* adev, int enable, int pll_id, int crtc_id,
                                    const zeduve_atom_ss* ss) {
  if (enable) {
    // Enabling without a percentage would spread nothing, and external spread isn't generated by
    // this PLL.
    if (ss->percentage == 0 || (ss->type & ATOM_EXTERNAL_SS)) return;
  } else {
    // Another enabled CRTC on the same PLL keeps its spread.
    drm_crtc* test;
    list_for_each_entry(test, &adev_to_drm(adev)->mode_config.crtc_list, head) {
      zeduve_crtc* zt = to_zeduve_crtc(test);
      // The calling CRTC is left out of the test, or its own enabled state would block the
      // disable.
      if (zt->enabled && zt->crtc_id != crtc_id && static_cast<int>(zt->pll_id) == pll_id) return;
    }
  }
  u8 type = ss->type & ATOM_SS_CENTRE_SPREAD;
  switch (pll_id) {
    case 0: break;
    case 1: type |= ATOM_PPLL_SS_TYPE_V3_P1PLL; break;
    case 2: type |= ATOM_PPLL_SS_TYPE_V3_P2PLL; break;
    // Ids above 2 have no select bits here, so the request is dropped.
    default: return;
  }
  block<8> args;
  args.b[2] = type;
  args.b[3] = static_cast<u8>(enable);
  args.put16(4, ss->amount);
  args.put16(6, ss->step);
  (void)run(adev, CMD_ENABLE_SPREAD_SPECTRUM_ON_PPLL, &args);
}

// Depends on the final dividers, so it must run after the divider search and before spread is
// enabled. It reads percentage, divider, type and rate and overwrites amount and step.
void zeduve_atomrom_crtc_ss_amount_step(u32 fb_div, u32 frac_fb_div, u32 ref_div, u32 reference_freq,
                                        zeduve_atom_ss* ss) {
  // 32-bit arithmetic throughout; a zero divisor from the BIOS gives 0.
  const u32 pdiv = ss->percentage_divider * 100u;
  // The result is in tenths of a feedback step. Feedback 60.5 is 605 tenths; with percentage 300
  // and percentage_divider 100 that is 181500 / 10000 = 18.
  u32 amount = pdiv ? ((fb_div * 10) + frac_fb_div) * ss->percentage / pdiv : 0;
  ss->amount = static_cast<u16>(((amount / 10) & 0xFF) | (((amount - (amount / 10)) << 8) & 0xF00));
  const u32 den = reference_freq * 3125u / 100u;
  const u32 mult = (ss->type & ATOM_SS_CENTRE_SPREAD) ? 4 : 2;
  // Uses the plain amount, not the packed ss->amount. With amount 18, reference divider 2, rate 33
  // and reference_freq 2700, centre spread gives 4 * 18 * 2 * 67584 / 84375 = 115; without the
  // centre bit the factor 2 gives 57.
  ss->step = static_cast<u16>(den ? (mult * amount * ref_div * (ss->rate * 2048u)) / den : 0);
}

namespace {

// The clock the PLL must make for the mode: the flags and fixed dividers it
// asks of the divider search, and the BIOS's own adjustment (table 17).
u32 adjust_pll(zeduve_crtc* c, const drm_display_mode* mode) {
  zeduve_device* adev = crtc_adev(c);
  // Not null here, because the prepare step returns before this call when the CRTC has no encoder.
  drm_encoder* encoder = c->encoder;
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  const int encoder_mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
  const u16 bridge_id = zeduve_encoder_get_dp_bridge_encoder_id(encoder);
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
  u32 adjusted_clock = static_cast<u32>(mode->clock);
  u32 dp_clock = static_cast<u32>(mode->clock);
  const int bpc = c->bpc;

  // A plain assignment, so constraints from an earlier mode are dropped. The stored reference and
  // post dividers are not cleared; the flags alone mark them as current.
  c->pll_flags = ZEDUVE_PLL_USE_FRAC_FB_DIV;
  if ((ze->devices & (ATOM_DEVICE_LCD_SUPPORT | ATOM_DEVICE_DFP_SUPPORT)) || bridge_id != ENCODER_OBJECT_ID_NONE) {
    if (connector) {
      zeduve_connector_atom_dig* dig_connector = to_zeduve_connector(connector)->con_priv;
      if (dig_connector) dp_clock = static_cast<u32>(dig_connector->dp_clock);
    }
  }
  // A panel's own reference divider keeps its spread spectrum right.
  if ((ze->devices & ATOM_DEVICE_LCD_SUPPORT) && c->ss_enabled && c->ss.refdiv) {
    c->pll_flags |= ZEDUVE_PLL_USE_REF_DIV;
    c->pll_reference_div = c->ss.refdiv;
  }
  // The DVO encoder runs at twice the pixel clock.
  if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1) adjusted_clock = static_cast<u32>(mode->clock) * 2;
  if (ze->active_device & ATOM_DEVICE_TV1_SUPPORT) c->pll_flags |= ZEDUVE_PLL_PREFER_CLOSEST_LOWER;
  if (ze->devices & ATOM_DEVICE_LCD_SUPPORT) c->pll_flags |= ZEDUVE_PLL_IS_LCD;

  // Deep colour on HDMI needs a faster TMDS clock.
  u32 clock = static_cast<u32>(mode->clock);
  // Multiplying first keeps the precision: 148500 kHz becomes 185625 at 10 bits, 222750 at 12 and
  // 297000 at 16. The raised value goes only into the table's input.
  if (encoder_mode == ATOM_ENCODER_MODE_HDMI) {
    if (bpc == 10) clock = clock * 5 / 4;
    else if (bpc == 12) clock = clock * 3 / 2;
    else if (bpc == 16) clock = clock * 2;
  }

  u8 frev, crev;
  // Without the table the mode's clock is used, doubled for DVO, and the flags gathered so far
  // still apply.
  if (!cmd_rev(adev, CMD_ADJUST_DISPLAY_PLL, &frev, &crev)) return adjusted_clock;
  if (frev != 1) {
    DRM_ERROR("Unknown table version %d %d\n", frev, crev);
    return adjusted_clock;
  }
  block<12> args;
  switch (crev) {
    case 1:
    case 2:
      // The table counts in units of 10 kHz, so the last digit is lost: 148352 goes in as 14835.
      args.put16(0, clock / 10);
      args.b[2] = static_cast<u8>(ze->encoder_id);
      args.b[3] = static_cast<u8>(encoder_mode);
      if (c->ss_enabled && c->ss.percentage) args.b[4] |= ADJUST_SS_ON;
      (void)run(adev, CMD_ADJUST_DISPLAY_PLL, &args);
      adjusted_clock = (args.b[0] | static_cast<u32>(args.b[1]) << 8) * 10;
      break;
    case 3: {
      args.put16(0, clock / 10);
      args.b[2] = static_cast<u8>(ze->encoder_id);
      args.b[3] = static_cast<u8>(encoder_mode);
      u8 misc = 0;
      if (c->ss_enabled && c->ss.percentage) misc |= ADJUST_SS_ON;
      if (ENCODER_MODE_IS_DP(encoder_mode)) {
        misc |= ADJUST_COHERENT_OR_DP;
        // Replaces the pixel clock written above, since a DisplayPort PLL follows the link clock:
        // 270000 kHz goes in as 27000.
        args.put16(0, dp_clock / 10);
      } else if (ze->devices & ATOM_DEVICE_DFP_SUPPORT) {
        auto* dig = static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
        // The same bit means DisplayPort in the branch above and coherent mode here, so the
        // branches must stay exclusive.
        if (dig && dig->coherent_mode) misc |= ADJUST_COHERENT_OR_DP;
        if (zeduve_dig_monitor_is_duallink(encoder, static_cast<u32>(mode->clock))) misc |= ADJUST_DUAL_LINK;
      }
      args.b[4] = misc;
      args.b[5] = static_cast<u8>(bridge_id);
      (void)run(adev, CMD_ADJUST_DISPLAY_PLL, &args);
      // Out: the clock (32 bits at 0), a reference divider (byte 4) and a
      // post divider (byte 5) the PLL must use when non-zero.
      adjusted_clock = args.get32(0) * 10;
      if (args.b[4]) {
        // Coming after the panel's own divider, the table's answer wins when both are present.
        c->pll_flags |= ZEDUVE_PLL_USE_REF_DIV;
        c->pll_reference_div = args.b[4];
      }
      if (args.b[5]) {
        c->pll_flags |= ZEDUVE_PLL_USE_FRAC_FB_DIV | ZEDUVE_PLL_USE_POST_DIV;
        c->pll_post_div = args.b[5];
      }
      break;
    }
    default:
      DRM_ERROR("Unknown table version %d %d\n", frev, crev);
      break;
  }
  return adjusted_clock;
}

}  // namespace

// Gathers what the set step needs and stores it in the CRTC without programming the PLL. The
// result is 0 on both paths, so a failed spread lookup shows up only as ss_enabled being false.
int zeduve_atomrom_crtc_prepare_pll(zeduve_crtc* c, const drm_display_mode* mode) {
  zeduve_device* adev = crtc_adev(c);
  drm_encoder* encoder = c->encoder;
  // Defaults for a CRTC without an encoder or with an output that has no digital connector; they
  // also clear what the last mode left.
  c->bpc = 8;
  c->ss_enabled = false;
  if (!encoder) {
    c->adjusted_clock = static_cast<u32>(mode->clock);
    return 0;
  }
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  const int encoder_mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
  if ((ze->active_device & (ATOM_DEVICE_LCD_SUPPORT | ATOM_DEVICE_DFP_SUPPORT)) ||
      zeduve_encoder_get_dp_bridge_encoder_id(encoder) != ENCODER_OBJECT_ID_NONE) {
    drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
    zeduve_connector* zc = connector ? to_zeduve_connector(connector) : nullptr;
    zeduve_connector_atom_dig* dig_connector = zc ? zc->con_priv : nullptr;
    auto* dig = static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
    if (zc) {
      zc->pixelclock_for_modeset = static_cast<u32>(mode->clock);
      c->bpc = zeduve_connector_get_monitor_bpc(connector);
    }
    // The spread table is searched by clock in units of 10 kHz, hence the divisions by 10.
    // DisplayPort looks up its link clock, the other kinds the pixel clock, and a panel brings its
    // own spread id.
    switch (encoder_mode) {
      case ATOM_ENCODER_MODE_DP_MST:
      case ATOM_ENCODER_MODE_DP:
        if (dig_connector)
          c->ss_enabled = zeduve_atomrom_get_asic_ss_info(adev, &c->ss, ASIC_INTERNAL_SS_ON_DP,
                                                          static_cast<u32>(dig_connector->dp_clock) / 10);
        break;
      case ATOM_ENCODER_MODE_LVDS:
        if (dig)
          c->ss_enabled = zeduve_atomrom_get_asic_ss_info(adev, &c->ss, static_cast<int>(dig->lcd_ss_id),
                                                          static_cast<u32>(mode->clock) / 10);
        break;
      case ATOM_ENCODER_MODE_DVI:
        c->ss_enabled = zeduve_atomrom_get_asic_ss_info(adev, &c->ss, ASIC_INTERNAL_SS_ON_TMDS,
                                                        static_cast<u32>(mode->clock) / 10);
        break;
      case ATOM_ENCODER_MODE_HDMI:
        c->ss_enabled = zeduve_atomrom_get_asic_ss_info(adev, &c->ss, ASIC_INTERNAL_SS_ON_HDMI,
                                                        static_cast<u32>(mode->clock) / 10);
        break;
      default: break;
    }
  }
  // Must come last, as the adjustment reads the bpc, ss_enabled and spread values chosen above.
  c->adjusted_clock = adjust_pll(c, mode);
  return 0;
}

void zeduve_atomrom_crtc_set_pll(zeduve_crtc* c, const drm_display_mode* mode) {
  zeduve_device* adev = crtc_adev(c);
  zeduve_encoder* ze = c->encoder ? to_zeduve_encoder(c->encoder) : nullptr;
  const u32 encoder_mode = c->encoder ? static_cast<u32>(zeduve_atomrom_encoder_get_encoder_mode(c->encoder)) : 0;
  u32 clock = static_cast<u32>(mode->clock);
  // Deep-colour HDMI programs the raised TMDS clock that the prepare step got from the table; at 8
  // bits the mode's own clock is passed.
  if (encoder_mode == ATOM_ENCODER_MODE_HDMI && c->bpc > 8) clock = c->adjusted_clock;
  // Any id other than 0 and 1 selects the third PLL.
  zeduve_pll* pll = c->pll_id == 0 ? &adev->clock.ppll[0] : c->pll_id == 1 ? &adev->clock.ppll[1] : &adev->clock.ppll[2];
  // The PLL record belongs to the device and may serve several CRTCs, so this CRTC's constraints
  // are copied in before each search.
  pll->flags = c->pll_flags;
  pll->reference_div = c->pll_reference_div;
  pll->post_div = c->pll_post_div;
  u32 pll_clock, fb_div, frac_fb_div, ref_div, post_div;
  zeduve_pll_compute(adev, pll, c->adjusted_clock, &pll_clock, &fb_div, &frac_fb_div, &ref_div, &post_div);
  // Spread goes off before the dividers change and comes back afterwards with values that fit
  // them. If another enabled CRTC uses this PLL, the call leaves its spread running.
  zeduve_atomrom_crtc_program_ss(adev, 0, static_cast<int>(c->pll_id), c->crtc_id, &c->ss);
  zeduve_atomrom_crtc_program_pll(c, static_cast<u32>(c->crtc_id), static_cast<int>(c->pll_id), encoder_mode,
                                  ze ? ze->encoder_id : 0, clock, ref_div, fb_div, frac_fb_div, post_div, c->bpc,
                                  c->ss_enabled, &c->ss);
  if (c->ss_enabled) {
    // Amount and step scale with the feedback and reference dividers just programmed, so values
    // from an earlier mode can't be reused.
    zeduve_atomrom_crtc_ss_amount_step(fb_div, frac_fb_div, ref_div, pll->reference_freq, &c->ss);
    zeduve_atomrom_crtc_program_ss(adev, 1, static_cast<int>(c->pll_id), c->crtc_id, &c->ss);
  }
}

}  // namespace orv
