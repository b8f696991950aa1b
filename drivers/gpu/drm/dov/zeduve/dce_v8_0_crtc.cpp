// DCE 8 CRTC and encoder mode setting.  The timing, pixel PLL, scaler and
// encoders are programmed through the video BIOS's command tables; the
// scanout surface, gamma table, line buffer and bit depth by registers.
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_crtc.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_audio.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/printk.h"

namespace orv {

namespace r8 = regs::dce8;

namespace {

// Graphics control word fields.
constexpr u32 GRPH_NUM_BANKS_SHIFT = 2;
constexpr u32 GRPH_BANK_WIDTH_SHIFT = 6;
constexpr u32 GRPH_BANK_HEIGHT_SHIFT = 11;
constexpr u32 GRPH_TILE_SPLIT_SHIFT = 13;
constexpr u32 GRPH_MACRO_TILE_ASPECT_SHIFT = 18;
constexpr u32 GRPH_ARRAY_MODE_SHIFT = 20;
constexpr u32 GRPH_PIPE_CONFIG_SHIFT = 24;
constexpr u32 ARRAY_1D_TILED_THIN1 = 2;
constexpr u32 ARRAY_2D_TILED_THIN1 = 4;
constexpr u32 GRPH_LUT_10BIT_BYPASS_EN = 0x100;
constexpr u32 VGA_CONTROL_MODE_ENABLE = 0x1;
constexpr u32 GRPH_SURFACE_UPDATE_H_RETRACE_EN = 0x1;
constexpr u32 LB_INTERLACED = 3;

u32 high32(u64 v) { return static_cast<u32>(v >> 32); }
u32 low32(u64 v) { return static_cast<u32>(v); }

// The buffer's tiling flags: the field at `shift` with `bits` bits.
u32 tiling_field(u64 flags, u32 shift, u32 bits) { return static_cast<u32>((flags >> shift) & ((1u << bits) - 1)); }

// One row of the table below; `swap` goes to the channel swap register as it stands.
struct scanout_format {
  u32 fourcc;
  u32 control;   // depth and format bits of the graphics control word
  u32 swap;
  bool bypass_lut;
};
// XB24 and AB24 share the depth bits of XR24 and AR24 and differ in the swap word, which exchanges
// red and blue. The 30-bit formats bypass the gamma table: it has 256 entries, too few for the
// 1024 levels of a 10-bit component. A format without a row is refused by do_set_base.
constexpr scanout_format kFormats[] = {
    {DRM_FORMAT_C8, 0x0, 0, false},
    {fourcc_code('X', 'R', '1', '2'), 0x201, 0, false},
    {fourcc_code('A', 'R', '1', '2'), 0x201, 0, false},
    {fourcc_code('X', 'R', '1', '5'), 0x1, 0, false},
    {fourcc_code('A', 'R', '1', '5'), 0x1, 0, false},
    {fourcc_code('B', 'X', '1', '5'), 0x501, 0, false},
    {fourcc_code('B', 'A', '1', '5'), 0x501, 0, false},
    {fourcc_code('R', 'G', '1', '6'), 0x101, 0, false},
    {fourcc_code('X', 'R', '2', '4'), 0x2, 0, false},
    {fourcc_code('A', 'R', '2', '4'), 0x2, 0, false},
    {fourcc_code('X', 'B', '2', '4'), 0x2, 0x220, false},
    {fourcc_code('A', 'B', '2', '4'), 0x2, 0x220, false},
    {fourcc_code('X', 'R', '3', '0'), 0x102, 0, true},
    {fourcc_code('A', 'R', '3', '0'), 0x102, 0, true},
    {fourcc_code('B', 'X', '3', '0'), 0x402, 0, true},
    {fourcc_code('B', 'A', '3', '0'), 0x402, 0, true},
};

const scanout_format* format_of(u32 fourcc) {
  for (const scanout_format& f : kFormats)
    if (f.fourcc == fourcc) return &f;
  return nullptr;
}

zeduve_device* crtc_adev(drm_crtc* crtc) { return drm_to_adev(crtc->dev); }

// The VGA registers are looked up per CRTC number, not reached by crtc_offset. The other bits are
// kept.
void vga_control(zeduve_device* adev, zeduve_crtc* zc, bool on) {
  const u32 reg = r8::VGA_CONTROL[zc->crtc_id];
  const u32 v = RREG32(reg);
  WREG32(reg, on ? v | VGA_CONTROL_MODE_ENABLE : v & ~VGA_CONTROL_MODE_ENABLE);
}

bool chip_switches_ppll0_off(u32 asic_type) {
  return asic_type == CHIP_ZUVADIV || asic_type == CHIP_RAZOZO || asic_type == CHIP_VURURI;
}

// The first PLL no other CRTC uses, in the chip's order; 255 when all are
// taken.
u32 free_pll(drm_crtc* crtc) {
  zeduve_device* adev = crtc_adev(crtc);
  // One bit per PLL number, so bit 1 set means PPLL2 is taken and the search moves on to PPLL1.
  const u32 used = zeduve_pll_get_use_mask(crtc);
  constexpr u32 PPLL1 = 0, PPLL2 = 1, PPLL0 = 2;
  // DCE 6 keeps PPLL0 for DisplayPort: the other modes choose from PPLL2 and PPLL1.
  const bool no_ppll0 = adev->asic_type == CHIP_VAVUZI || adev->asic_type == CHIP_ZODUDEV ||
                        dce_legacy_gen_of(adev).dp_pll_ppll0;
  const u32 order[] = {PPLL2, PPLL1, PPLL0};
  // PPLL0 stands last in the order, so a count of 2 is enough to leave it out.
  const int n = no_ppll0 ? 2 : 3;
  for (int i = 0; i < n; i++)
    if (!(used & (1u << order[i]))) return order[i];
  DRM_ERROR("unable to allocate a PPLL\n");
  return ZEDUVE_PLL_INVALID;
}

u32 pick_pll(drm_crtc* crtc) {
  zeduve_device* adev = crtc_adev(crtc);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  const int mode = zeduve_atomrom_encoder_get_encoder_mode(zc->encoder);
  if (ENCODER_MODE_IS_DP(mode)) {
    // With an external DisplayPort clock no PLL is needed. dce_v8_0_crtc_mode_fixup accepts the
    // invalid id for DisplayPort.
    if (adev->clock.dp_extclk) return ZEDUVE_PLL_INVALID;
    if (dce_legacy_gen_of(adev).dp_pll_ppll0) return 2;   // PPLL0, never shared
    const int shared = zeduve_pll_get_shared_dp_ppll(crtc);
    if (shared != static_cast<int>(ZEDUVE_PLL_INVALID)) return static_cast<u32>(shared);
  } else {
    // Sharing is tried before a new PLL is taken, which leaves more of them for the other CRTCs.
    // DisplayPort and the other modes share by separate rules.
    const int shared = zeduve_pll_get_shared_nondp_ppll(crtc);
    if (shared != static_cast<int>(ZEDUVE_PLL_INVALID)) return static_cast<u32>(shared);
  }
  return free_pll(crtc);
}

// `fb` changes meaning with `atomic`. When atomic it is the framebuffer to show, and no pin is
// taken or dropped. Otherwise the one to show is the primary plane's, and `fb` is the old one
// whose pin is released at the end, or null.
int do_set_base(drm_crtc* crtc, drm_framebuffer* fb, int x, int y, bool atomic) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  drm_framebuffer* target;

  // 1.
  if (!atomic && !crtc->primary->fb) {
    DRM_DEBUG_KMS("No FB bound\n");
    return 0;
  }
  target = atomic ? fb : crtc->primary->fb;

  // 2.
  zeduve_bo* abo = gem_to_zeduve_bo(target->obj[0]);
  int r = zeduve_bo_reserve(abo, false);
  if (r) return r;
  if (!atomic) {
    // Pinned before the address is read, so the buffer cannot move away from the address the
    // registers receive. In the atomic case the caller must have it pinned already.
    r = zeduve_bo_pin(abo, ZEDUVE_GEM_DOMAIN_VRAM);
    if (r) {
      // The reservation must be given back on this path too. Every pin error is returned as
      // -EINVAL.
      zeduve_bo_unreserve(abo);
      return -EINVAL;
    }
  }
  const u64 fb_location = zeduve_bo_gpu_offset(abo);
  u64 tiling_flags = 0;
  // Read while the buffer is still reserved; from here on the local copies of address and flags
  // are used.
  zeduve_bo_get_tiling_flags(abo, &tiling_flags);
  zeduve_bo_unreserve(abo);

  // 3.
  const scanout_format* f = format_of(target->format->format);
  if (!f) {
    DRM_ERROR("Unsupported screen format %p4cc\n", &target->format->format);
    return -EINVAL;
  }
  u32 control = f->control;

  // 4.
  const u32 array_mode = ZEDUVE_TILING_ARRAY_MODE(tiling_flags);
  // Only 2D tiling needs the bank geometry. Any mode other than the two named here leaves the
  // array field 0.
  if (array_mode == ARRAY_2D_TILED_THIN1) {
    control |= tiling_field(tiling_flags, 21, 2) << GRPH_NUM_BANKS_SHIFT;
    control |= tiling_field(tiling_flags, 15, 2) << GRPH_BANK_WIDTH_SHIFT;
    control |= tiling_field(tiling_flags, 17, 2) << GRPH_BANK_HEIGHT_SHIFT;
    control |= tiling_field(tiling_flags, 9, 3) << GRPH_TILE_SPLIT_SHIFT;
    control |= tiling_field(tiling_flags, 19, 2) << GRPH_MACRO_TILE_ASPECT_SHIFT;
    control |= ARRAY_2D_TILED_THIN1 << GRPH_ARRAY_MODE_SHIFT;
  } else if (array_mode == ARRAY_1D_TILED_THIN1) {
    control |= ARRAY_1D_TILED_THIN1 << GRPH_ARRAY_MODE_SHIFT;
  }
  // Set for every array mode. The field takes five bits from bit 4 of the flags and lands at bit
  // 24 of the control word.
  control |= tiling_field(tiling_flags, 4, 5) << GRPH_PIPE_CONFIG_SHIFT;

  // 5.
  const u32 off = zc->crtc_offset;
  const dce_legacy_gen& g = dce_legacy_gen_of(adev);
  vga_control(adev, zc, false);
  // Undoes the horizontal-retrace update an asynchronous page flip may have left on.
  WREG32(r8::mmGRPH_FLIP_CONTROL + off, 0);
  // High halves go in before the low ones, the order dce_v8_0_page_flip keeps too.
  WREG32(r8::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off, high32(fb_location));
  WREG32(r8::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH + off, high32(fb_location));
  // The low eight bits are cleared, so the surface has to start on a 256-byte boundary.
  WREG32(r8::mmGRPH_PRIMARY_SURFACE_ADDRESS + off, low32(fb_location) & 0xFFFFFF00u);
  WREG32(r8::mmGRPH_SECONDARY_SURFACE_ADDRESS + off, low32(fb_location) & 0xFFFFFF00u);
  WREG32(r8::mmGRPH_CONTROL + off, control);
  WREG32(r8::mmGRPH_SWAP_CNTL + off, f->swap);
  // Read and modified, so that a change from a 10-bit format to another one turns the bypass off
  // again.
  const u32 lut = RREG32(r8::mmGRPH_LUT_10BIT_BYPASS + off);
  if (f->bypass_lut) {
    WREG32(r8::mmGRPH_LUT_10BIT_BYPASS + off, lut | GRPH_LUT_10BIT_BYPASS_EN);
    DRM_DEBUG_KMS("Bypassing hardware LUT due to 10 bit fb scanout.\n");
  } else {
    WREG32(r8::mmGRPH_LUT_10BIT_BYPASS + off, lut & ~GRPH_LUT_10BIT_BYPASS_EN);
  }
  // The surface is described whole, from its origin; panning by x and y is done through the
  // viewport start below.
  WREG32(r8::mmGRPH_SURFACE_OFFSET_X + off, 0);
  WREG32(r8::mmGRPH_SURFACE_OFFSET_Y + off, 0);
  WREG32(r8::mmGRPH_X_START + off, 0);
  WREG32(r8::mmGRPH_Y_START + off, 0);
  WREG32(r8::mmGRPH_X_END + off, target->width);
  WREG32(r8::mmGRPH_Y_END + off, target->height);
  // The register counts pixels, not bytes: a pitch of 7680 bytes at 4 bytes per pixel gives 1920.
  WREG32(r8::mmGRPH_PITCH + off, target->pitches[0] / target->format->char_per_block[0]);
  WREG32(r8::mmGRPH_ENABLE + off, 1);
  WREG32(g.lb_desktop_height_reg + off, target->height);
  // The start is rounded down to a multiple of 4 across and 2 down, so x 1366, y 5 becomes 1364,
  // 4.
  const u32 vx = static_cast<u32>(x) & ~3u, vy = static_cast<u32>(y) & ~1u;
  WREG32(r8::mmVIEWPORT_START + off, vx << 16 | vy);
  const u32 vw = static_cast<u32>(crtc->mode.h_display);
  // An odd height is rounded up, 1049 to 1050, to match the even vertical start.
  const u32 vh = (static_cast<u32>(crtc->mode.v_display) + 1) & ~1u;
  WREG32(r8::mmVIEWPORT_SIZE + off, vw << 16 | vh);
  WREG32(r8::mmMASTER_UPDATE_MODE + off, 0);

  // 6.  The pin this CRTC held on the old framebuffer goes, the same
  // framebuffer's too when it is set again (a forced mode, a mode change
  // on the same buffer): the CRTC keeps one pin, the one just taken.  A pin
  // already let go (suspend, disable) is not let go twice.
  if (!atomic && fb && !zc->fb_pin_dropped) {
    // The old pin goes after the new one was taken in step 2. When both are the same buffer its
    // pin count therefore does not reach 0 in between, and the buffer stays where the registers
    // point.
    zeduve_bo* old = gem_to_zeduve_bo(fb->obj[0]);
    r = zeduve_bo_reserve(old, true);
    if (r) return r;
    zeduve_bo_unpin(old);
    zeduve_bo_unreserve(old);
  }
  // The CRTC holds a fresh pin now, so the next call has one to release. dce_v8_0_crtc_disable
  // sets the flag when it drops the pin itself.
  if (!atomic) zc->fb_pin_dropped = false;

  // 7.
  g.surface_bandwidth_update(adev);
  return 0;
}

}  // namespace

// --- Gamma table ---------------------------------------------------------------------

void dce_v8_0_crtc_load_lut(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  const u32 off = zc->crtc_offset;
  DRM_DEBUG_KMS("%d\n", zc->crtc_id);
  WREG32(r8::mmINPUT_CSC_CONTROL + off, 0);
  WREG32(r8::mmPRESCALE_GRPH_CONTROL + off, 0x10);
  WREG32(r8::mmPRESCALE_OVL_CONTROL + off, 0x10);
  WREG32(r8::mmINPUT_GAMMA_CONTROL + off, 0);
  WREG32(r8::mmDC_LUT_CONTROL + off, 0);
  WREG32(r8::mmDC_LUT_BLACK_OFFSET_BLUE + off, 0);
  WREG32(r8::mmDC_LUT_BLACK_OFFSET_GREEN + off, 0);
  WREG32(r8::mmDC_LUT_BLACK_OFFSET_RED + off, 0);
  WREG32(r8::mmDC_LUT_WHITE_OFFSET_BLUE + off, 0xFFFF);
  WREG32(r8::mmDC_LUT_WHITE_OFFSET_GREEN + off, 0xFFFF);
  WREG32(r8::mmDC_LUT_WHITE_OFFSET_RED + off, 0xFFFF);
  WREG32(r8::mmDC_LUT_RW_MODE + off, 0);
  WREG32(r8::mmDC_LUT_WRITE_EN_MASK + off, 0x7);
  // The index is set once; the loop writes just the colour register and counts on the hardware to
  // step on after each entry.
  WREG32(r8::mmDC_LUT_RW_INDEX + off, 0);
  // One array holds three runs of gamma_size entries: red, then green, then blue.
  const u16* red = crtc->gamma_store;
  const u32 n = crtc->gamma_size;
  for (u32 i = 0; i < 256; i++) {
    // A CRTC without its table (the size is fixed at 256) loads black.
    const u32 rv = red && i < n ? red[i] : 0, gv = red && i < n ? red[n + i] : 0,
              bv = red && i < n ? red[2 * n + i] : 0;
    // Each 16-bit value keeps its top ten bits: 0xFFFF becomes 0x3FF, and full white packs to
    // 0x3FFFFFFF.
    WREG32(r8::mmDC_LUT_30_COLOR + off, (rv >> 6) << 20 | (gv >> 6) << 10 | (bv >> 6));
  }
  WREG32(r8::mmDEGAMMA_CONTROL + off, 0);
  WREG32(r8::mmGAMUT_REMAP_CONTROL + off, 0);
  WREG32(r8::mmREGAMMA_CONTROL + off, 0);
  WREG32(r8::mmOUTPUT_CSC_CONTROL + off, 0);
  WREG32(r8::mmDENORM_CONTROL + off, 0);
  if (dce_legacy_gen_of(adev).gamma_alpha_control) WREG32(r8::mmALPHA_CONTROL + off, 2);
}

// The colour arguments are ignored, because DRM's legacy gamma path has already stored the ramp in
// gamma_store, from which the table is loaded.
int dce_v8_0_crtc_gamma_set(drm_crtc* crtc, u16*, u16*, u16*, u32, drm_modeset_acquire_ctx*) {
  dce_v8_0_crtc_load_lut(crtc);
  return 0;
}

// --- CRTC helper operations ----------------------------------------------------------------

void dce_v8_0_crtc_dpms(drm_crtc* crtc, int mode) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  // DCE 8 lets the video BIOS's blank run with the CRTC's VGA control set.
  const bool vga = dce_legacy_gen_of(adev).vga_control_around_bios;
  // Standby and suspend take the same path as off; there is no state in between.
  if (mode == DRM_MODE_DPMS_ON) {
    zc->enabled = true;
    // The CRTC runs before it is unblanked, and vblank handling starts after that, once there are
    // frames to count.
    zeduve_atomrom_crtc_enable(zc, 1);
    if (vga) vga_control(adev, zc, true);
    zeduve_atomrom_crtc_blank(zc, 0);
    if (vga) vga_control(adev, zc, false);
    const u32 type = static_cast<u32>(zc->crtc_id);
    (void)zeduve_irq_update(adev, &adev->crtc_irq, type);
    (void)zeduve_irq_update(adev, &adev->pageflip_irq, type);
    drm_crtc_vblank_on(crtc);
    dce_v8_0_crtc_load_lut(crtc);
  } else {
    // Vblank handling stops while the CRTC still runs, before the blank and the disable below.
    drm_crtc_vblank_off(crtc);
    // A second switch-off skips the blank but still disables the CRTC. dce_v8_0_crtc_prepare
    // relies on being able to call this in any state.
    if (zc->enabled) {
      if (vga) vga_control(adev, zc, true);
      zeduve_atomrom_crtc_blank(zc, 1);
      if (vga) vga_control(adev, zc, false);
    }
    zeduve_atomrom_crtc_enable(zc, 0);
    zc->enabled = false;
  }
  // Runs last in both directions, so that the clocks are chosen with the CRTC's new state in
  // place.
  zeduve_pm_compute_clocks(adev);
}

void dce_v8_0_crtc_prepare(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  // dce_v8_0_crtc_disable leaves the CRTC power-gated, so the gate is lifted before anything else
  // is done to it.
  zeduve_atomrom_crtc_powergate(zc, 0);
  // Held across the whole mode set; dce_v8_0_crtc_commit releases it.
  zeduve_atomrom_crtc_lock(zc, 1);
  dce_v8_0_crtc_dpms(crtc, DRM_MODE_DPMS_OFF);
}

void dce_v8_0_crtc_commit(drm_crtc* crtc) {
  // Switched on while still locked; the lock is dropped once everything is in place.
  dce_v8_0_crtc_dpms(crtc, DRM_MODE_DPMS_ON);
  zeduve_atomrom_crtc_lock(to_zeduve_crtc(crtc), 0);
}

bool dce_v8_0_crtc_mode_fixup(drm_crtc* crtc, const drm_display_mode* mode, drm_display_mode* adjusted_mode) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  drm_encoder* encoder;

  // 1.
  zc->encoder = nullptr;
  zc->connector = nullptr;
  drm_for_each_encoder(encoder, crtc->dev) {
    if (encoder->crtc == crtc) {
      zc->encoder = encoder;
      zc->connector = zeduve_get_connector_for_encoder(encoder);
      break;
    }
  }
  // The later steps need both, so half a match counts as none and the mode is refused.
  if (!zc->encoder || !zc->connector) {
    zc->encoder = nullptr;
    zc->connector = nullptr;
    return false;
  }
  // 2.
  if (!zeduve_display_crtc_scaling_mode_fixup(crtc, mode, adjusted_mode)) return false;
  // 3.
  if (zeduve_atomrom_crtc_prepare_pll(zc, adjusted_mode)) return false;
  // 4., 5.
  zc->pll_id = pick_pll(crtc);
  const int encoder_mode = zeduve_atomrom_encoder_get_encoder_mode(zc->encoder);
  // DisplayPort may go on without a PLL of its own; any other encoder mode fails here.
  return zc->pll_id != ZEDUVE_PLL_INVALID || ENCODER_MODE_IS_DP(encoder_mode);
}

int dce_v8_0_crtc_mode_set(drm_crtc* crtc, drm_display_mode* mode, drm_display_mode* adjusted_mode, int x, int y,
                           drm_framebuffer* old_fb) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  // Refuses a CRTC whose clock has not been prepared, before any register is touched.
  // dce_v8_0_crtc_disable sets the clock to 0, so a mode fixup must come between a disable and
  // this call.
  if (!zc->adjusted_clock) return -EINVAL;
  zeduve_atomrom_crtc_set_pll(zc, adjusted_mode);
  zeduve_atomrom_crtc_set_dtd_timing(zc, adjusted_mode);
  // The mode set goes on with the timing and scaler even when the surface
  // is refused: the helper restores the previous configuration on error.
  const int r = do_set_base(crtc, old_fb, x, y, false);
  zeduve_atomrom_crtc_overscan_setup(zc, mode, adjusted_mode);
  zeduve_atomrom_crtc_scaler_setup(zc);
  // The new base may have moved the viewport, so the cursor is placed again at its stored
  // position. The move needs the cursor lock, which also keeps the steps together.
  if (zc->cursor_bo) {
    dce_v8_0_lock_cursor(crtc, true);
    (void)dce_v8_0_cursor_move_locked(crtc, zc->cursor_x, zc->cursor_y);
    dce_v8_0_show_cursor(crtc);
    dce_v8_0_lock_cursor(crtc, false);
  }
  // Keeps the adjusted timing, as programmed, rather than the mode that was asked for.
  drm_mode_copy(&zc->hw_mode, adjusted_mode);
  return r < 0 ? r : 0;
}

int dce_v8_0_crtc_set_base(drm_crtc* crtc, int x, int y, drm_framebuffer* old_fb) {
  return do_set_base(crtc, old_fb, x, y, false);
}

// Here `fb` is the buffer to show, not the old one. The path skips pinning and unpinning, so the
// caller answers for the buffer staying in place.
int dce_v8_0_crtc_set_base_atomic(drm_crtc* crtc, drm_framebuffer* fb, int x, int y, int) {
  return do_set_base(crtc, fb, x, y, true);
}

// Tears the CRTC down in an order that matters: scanout stops before the buffer is unpinned, and
// the PLL is judged before its id is forgotten. The CRTC ends power-gated, without PLL, clock,
// encoder or connector, and needs a mode fixup before it can be set again.
void dce_v8_0_crtc_disable(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);

  // 1.
  dce_v8_0_crtc_dpms(crtc, DRM_MODE_DPMS_OFF);
  // 2.
  // A CRTC whose primary plane could not be made (its start-up goes on
  // without one) has no framebuffer to unpin.
  if (crtc->primary && crtc->primary->fb) {
    zeduve_bo* abo = gem_to_zeduve_bo(crtc->primary->fb->obj[0]);
    if (zeduve_bo_reserve(abo, true)) {
      DRM_ERROR("failed to reserve abo before unpin\n");
    } else {
      zeduve_bo_unpin(abo);
      zeduve_bo_unreserve(abo);
      // Set only after the unpin went through. It tells the next do_set_base that the old
      // framebuffer's pin is already gone, so it is not released twice.
      zc->fb_pin_dropped = true;
    }
  }
  // 3.
  WREG32(r8::mmGRPH_ENABLE + zc->crtc_offset, 0);
  zeduve_atomrom_crtc_powergate(zc, 1);
  // 4.
  bool shared = false;
  // A PLL may drive several CRTCs; one other enabled CRTC on the same id is enough to keep it
  // running.
  for (int i = 0; i < adev->mode_info.num_crtc; i++) {
    zeduve_crtc* other = adev->mode_info.crtcs[i];
    if (other && other != zc && other->base.enabled && other->pll_id == zc->pll_id) shared = true;
  }
  constexpr u32 PPLL1 = 0, PPLL2 = 1, PPLL0 = 2;
  // An id of ZEDUVE_PLL_INVALID matches none of these, so a CRTC without a PLL programs nothing
  // here.
  const bool switch_off = zc->pll_id == PPLL1 || zc->pll_id == PPLL2 ||
                          (zc->pll_id == PPLL0 && chip_switches_ppll0_off(adev->asic_type));
  if (!shared && switch_off)
    zeduve_atomrom_crtc_program_pll(zc, static_cast<u32>(zc->crtc_id), static_cast<int>(zc->pll_id), 0, 0, 0, 0, 0,
                                    0, 0, 0, false, &zc->ss);
  // 5.
  zc->pll_id = ZEDUVE_PLL_INVALID;
  zc->adjusted_clock = 0;
  zc->encoder = nullptr;
  zc->connector = nullptr;
}

// The DRM CRTC helper calls mode_fixup first, then prepare, mode_set and commit. The code relies
// on that order: fixup finds the encoder and PLL, prepare takes the lock and commit releases it.
const drm_crtc_helper_funcs dce_v8_0_crtc_helper_funcs = {
    .dpms = dce_v8_0_crtc_dpms,
    .prepare = dce_v8_0_crtc_prepare,
    .commit = dce_v8_0_crtc_commit,
    .mode_fixup = dce_v8_0_crtc_mode_fixup,
    .mode_set = dce_v8_0_crtc_mode_set,
    .mode_set_base = dce_v8_0_crtc_set_base,
    .mode_set_base_atomic = dce_v8_0_crtc_set_base_atomic,
    .disable = dce_v8_0_crtc_disable,
    .get_scanout_position = zeduve_crtc_get_scanout_position,
};

// --- Encoders ------------------------------------------------------------------------------------

u32 dce_v8_0_bit_depth_control(int bpc, bool dither) {
  // Each depth has one word with dithering and one without. Other depths, 12 for instance, give 0,
  // which program_bit_depth still writes and so clears the setting of an earlier mode.
  switch (bpc) {
    case 6: return dither ? 0xA100 : 0x1;
    case 8: return dither ? 0xE900 : 0x11;
    case 10: return dither ? 0xF100 : 0x21;
    default: return 0;
  }
}

namespace {

// enc_priv must not be read as a digital record for the two DACs or an external encoder, so these
// give null and callers test for it.
zeduve_encoder_atom_dig* dig_of(zeduve_encoder* ze) {
  switch (ze->encoder_id) {
    case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1:
    case ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2: return nullptr;
    default: return ze->is_ext_encoder ? nullptr : static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv);
  }
}

// Each of the first three UNIPHY blocks has two links and so two numbers: UNIPHY2 gives 4 for link
// A and 5 for link B. UNIPHY3 has the single number 6. The result also indexes the AFMT blocks in
// dce_v8_0_encoder_prepare.
int pick_dig_encoder(zeduve_encoder* ze, const zeduve_encoder_atom_dig* dig) {
  switch (ze->encoder_id) {
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY: return dig->linkb ? 1 : 0;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY1: return dig->linkb ? 3 : 2;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY2: return dig->linkb ? 5 : 4;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY3: return 6;
    default:
      DRM_ERROR("invalid encoder_id: 0x%x\n", ze->encoder_id);
      return 0;
  }
}

void program_bit_depth(drm_encoder* encoder, drm_connector* connector) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  if (!encoder->crtc || !connector) return;
  // LCD panels are left alone here, whatever depth their connector reports.
  if (ze->devices & ATOM_DEVICE_LCD_SUPPORT) return;
  zeduve_device* adev = drm_to_adev(encoder->dev);
  const dce_legacy_gen& g = dce_legacy_gen_of(adev);
  if (!g.dac_bit_depth && (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1 ||
                           ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2))
    return;
  const int bpc = zeduve_connector_get_monitor_bpc(connector);
  // A depth of 0 leaves the register as it is, unlike an unlisted depth, which writes 0.
  if (!bpc) return;
  const bool dither = to_zeduve_connector(connector)->dither == 1;
  WREG32(r8::mmFMT_BIT_DEPTH_CONTROL + to_zeduve_crtc(encoder->crtc)->crtc_offset, g.bit_depth_control(bpc, dither));
}

}  // namespace

void dce_v8_0_encoder_prepare(drm_encoder* encoder) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);

  // 1.
  zeduve_encoder_atom_dig* dig = dig_of(ze);
  const bool wants_dig = (ze->active_device & (ATOM_DEVICE_LCD_SUPPORT | ATOM_DEVICE_DFP_SUPPORT)) ||
                         zeduve_encoder_get_dp_bridge_encoder_id(encoder) != ENCODER_OBJECT_ID_NONE;
  if (wants_dig && dig) {
    // Chosen afresh at each prepare, since dce_v8_0_encoder_disable resets the number to -1.
    dig->dig_encoder = pick_dig_encoder(ze, dig);
    // The block is attached for DFP devices alone. The bound keeps the index inside the afmt
    // array, as there may be fewer blocks than encoder numbers. The audio step of the mode set
    // finds its block through this pointer.
    if ((ze->active_device & ATOM_DEVICE_DFP_SUPPORT) && dig->dig_encoder < ZEDUVE_MAX_AFMT_BLOCKS)
      dig->afmt = adev->mode_info.afmt[dig->dig_encoder];
  }
  // 2.
  zeduve_atomrom_scratch_regs_lock(adev, true);
  // 3.
  if (connector) {
    zeduve_connector* zcon = to_zeduve_connector(connector);
    // A connector behind a router must have its port selected before signals are sent through it.
    if (zcon->router.cd_valid) zeduve_i2c_router_select_cd_port(zcon);
    if (connector->connector_type == DRM_MODE_CONNECTOR_eDP)
      (void)zeduve_atomrom_encoder_set_edp_panel_power(connector, ATOM_TRANSMITTER_ACTION_POWER_ON);
  }
  // 4.
  zeduve_atomrom_encoder_set_crtc_source(encoder);
  // 5.
  program_bit_depth(encoder, connector);
}

void dce_v8_0_encoder_commit(drm_encoder* encoder) {
  zeduve_atomrom_encoder_dpms(encoder, DRM_MODE_DPMS_ON);
  zeduve_atomrom_scratch_regs_lock(drm_to_adev(encoder->dev), false);
}

void dce_v8_0_encoder_mode_set(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  ze->pixel_clock = static_cast<u32>(adjusted_mode->clock);
  // The encoder is off while the line-buffer format and the audio packets change;
  // dce_v8_0_encoder_commit switches it on again.
  zeduve_atomrom_encoder_dpms(encoder, DRM_MODE_DPMS_OFF);
  if (encoder->crtc)
    WREG32(r8::mmLB_DATA_FORMAT + to_zeduve_crtc(encoder->crtc)->crtc_offset,
           (mode->flags & DRM_MODE_FLAG_INTERLACE) ? LB_INTERLACED : 0);
  // Chosen per generation. It needs the AFMT block that dce_v8_0_encoder_prepare attached.
  dce_legacy_gen_of(adev).audio_encoder_mode_set(encoder, adjusted_mode);
}

void dce_v8_0_encoder_disable(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  const bool audio_on_dp = dce_legacy_gen_of(drm_to_adev(encoder->dev)).audio_on_dp;
  // DCE 6 reads the mode while the encoder still runs; DCE 8 after it stopped.
  int mode = audio_on_dp && zeduve_atomrom_encoder_is_digital(encoder) ? zeduve_atomrom_encoder_get_encoder_mode(encoder)
                                                                       : -1;
  // The output stops before the AFMT block is disabled and its pin released.
  zeduve_atomrom_encoder_dpms(encoder, DRM_MODE_DPMS_OFF);
  if (zeduve_atomrom_encoder_is_digital(encoder)) {
    if (!audio_on_dp) mode = zeduve_atomrom_encoder_get_encoder_mode(encoder);
    if (mode == ATOM_ENCODER_MODE_HDMI || (audio_on_dp && ENCODER_MODE_IS_DP(mode))) dce_v8_0_afmt_enable(encoder, false);
    // Gives the number back; the next prepare picks one again.
    if (zeduve_encoder_atom_dig* dig = dig_of(ze)) dig->dig_encoder = -1;
  }
  // Cleared last, after the steps above that still ask what the encoder is driving.
  ze->active_device = 0;
}

// --- Display slots ---------------------------------------------------------------------------------

void dce_v8_0_page_flip(zeduve_device* adev, int crtc_id, u64 crtc_base, bool async) {
  // Rejects numbers out of range and slots without a CRTC; nothing is written then.
  if (crtc_id < 0 || crtc_id >= adev->mode_info.num_crtc || !adev->mode_info.crtcs[crtc_id]) return;
  zeduve_crtc* zc = adev->mode_info.crtcs[crtc_id];
  const drm_framebuffer* fb = zc->base.primary->fb;
  const u32 off = zc->crtc_offset;
  WREG32(r8::mmGRPH_FLIP_CONTROL + off, async ? GRPH_SURFACE_UPDATE_H_RETRACE_EN : 0);
  // The new buffer may have another pitch than the last. Without a bound framebuffer the old pitch
  // stays.
  if (fb) WREG32(r8::mmGRPH_PITCH + off, fb->pitches[0] / fb->format->char_per_block[0]);
  WREG32(r8::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off, high32(crtc_base));
  // The read that follows pushes this posted write out to the device before the function returns.
  WREG32(r8::mmGRPH_PRIMARY_SURFACE_ADDRESS + off, low32(crtc_base));
  (void)RREG32(r8::mmGRPH_PRIMARY_SURFACE_ADDRESS + off);
}

int dce_v8_0_crtc_get_scanoutpos(zeduve_device* adev, int crtc, u32* vbl, u32* position) {
  // On a bad number neither output is written, so the caller must look at the result first.
  // Otherwise both receive raw register values.
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc) return -EINVAL;
  *vbl = RREG32(r8::mmCRTC_V_BLANK_START_END + r8::CRTC_OFFSETS[crtc]);
  *position = RREG32(r8::mmCRTC_STATUS_POSITION + r8::CRTC_OFFSETS[crtc]);
  return 0;
}

u32 dce_v8_0_vblank_get_counter(zeduve_device* adev, int crtc) {
  // The 0 for a bad number cannot be told from a real count of 0.
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc) return 0;
  return RREG32(r8::mmCRTC_STATUS_FRAME_COUNT + r8::CRTC_OFFSETS[crtc]);
}

}  // namespace orv
