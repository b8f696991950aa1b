// DCE 10 / DCE 11 CRTC and encoder mode setting, the gamma table, the
// cursor, the line buffer and the register side of page flips, scanout
// position and the frame counter.  The timing, pixel PLL, scaler and
// encoders go through the video BIOS's command tables as on DCE 8; the
// differences are field-wise register writes and the generation's PLL
// choice.  Everything here runs under the caller's DRM mode-setting locks
// and may sleep, except the three display slots at the end.
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_bandwidth.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace r = regs::dce10;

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
constexpr u32 LB_INTERLACED = 3;
// Used to work out how large a cursor buffer must be, at 32 bits per ARGB pixel.
constexpr u32 CUR_BYTES_PER_PIXEL = 4;

u32 high32(u64 v) { return static_cast<u32>(v >> 32); }
u32 low32(u64 v) { return static_cast<u32>(v); }
// Cuts `bits` bits out of the flags at `shift`: 0x600000 with shift 21 and 2 bits gives 3. `bits`
// must stay below 32.
u32 tiling_field(u64 flags, u32 shift, u32 bits) { return static_cast<u32>((flags >> shift) & ((1u << bits) - 1)); }

// The scan-out formats (as DCE 8).
struct scanout_format {
  u32 fourcc;
  u32 control;   // depth and format bits of the graphics control word
  // Written whole to the swap control. XB24 and AB24 have the same control word as XR24 and AR24
  // and differ from them only here.
  u32 swap;
  // Set for the 10-bit formats: their 1024 levels per component do not fit a table of 256 entries.
  bool bypass_lut;
};
// Formats with and without alpha share their settings, as the graphics control word does not tell
// them apart. A format missing here is refused by do_set_base.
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

// Like clear_bits, a read followed by a write without a lock, so two users of one register must be
// serialised by the caller.
void set_bits(zeduve_device* adev, u32 reg, u32 bits) { WREG32(reg, RREG32(reg) | bits); }
void clear_bits(zeduve_device* adev, u32 reg, u32 bits) { WREG32(reg, RREG32(reg) & ~bits); }

// The register comes from a table indexed by crtc_id and not from crtc_offset, so crtc_id must be
// a valid index.
void vga_control(zeduve_device* adev, zeduve_crtc* zc, bool on) {
  const u32 reg = r::VGA_CONTROL[zc->crtc_id];
  if (on) set_bits(adev, reg, VGA_CONTROL_MODE_ENABLE);
  else clear_bits(adev, reg, VGA_CONTROL_MODE_ENABLE);
}

// On these chips dce_v1x_crtc_mode_set passes the bare pixel clock to the command table instead of
// computed dividers.
bool direct_pixel_clock(u32 asic_type) {
  return asic_type == CHIP_DEDUZUV10 || asic_type == CHIP_DEDUZUV11 || asic_type == CHIP_DEDUZUV12 ||
         asic_type == CHIP_ZOROV;
}

// Points the CRTC at a framebuffer. The meaning of `fb` depends on `atomic`: when true it is the
// buffer to show and no pin is taken or dropped; when false it is the old buffer, whose pin is
// dropped at the end, and the new one comes from crtc->primary->fb. `fb` may be null only when
// `atomic` is false.
int do_set_base(drm_crtc* crtc, drm_framebuffer* fb, int x, int y, bool atomic) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  drm_framebuffer* target;

  // 1.
  if (!atomic && !crtc->primary->fb) {
    DRM_DEBUG_KMS("No FB bound\n");
    // Having nothing to show counts as success, and no register is touched.
    return 0;
  }
  target = atomic ? fb : crtc->primary->fb;

  // 2.
  zeduve_bo* abo = gem_to_zeduve_bo(target->obj[0]);
  int ret = zeduve_bo_reserve(abo, false);
  if (ret) return ret;
  // The atomic path takes no pin, so its caller must already hold the buffer in place.
  if (!atomic) {
    ret = zeduve_bo_pin(abo, ZEDUVE_GEM_DOMAIN_VRAM);
    if (ret) {
      zeduve_bo_unreserve(abo);
      // Any pin failure is reported as -EINVAL, while a failed reservation above passes its own
      // code on.
      return -EINVAL;
    }
  }
  // Read after pinning and before the reservation ends, since the buffer's address is fixed only
  // while it is pinned.
  const u64 fb_location = zeduve_bo_gpu_offset(abo);
  u64 tiling_flags = 0;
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
  // The bank and tile fields matter only for 2D tiling. An array mode other than 1D or 2D leaves
  // the mode field at 0.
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
  // Set for every layout, so it stays outside the branches above.
  control |= tiling_field(tiling_flags, 4, 5) << GRPH_PIPE_CONFIG_SHIFT;

  // 5.  The flip control keeps every bit but the horizontal-retrace one.
  const u32 off = zc->crtc_offset;
  vga_control(adev, zc, false);
  clear_bits(adev, r::mmGRPH_FLIP_CONTROL + off, r::GRPH_SURFACE_UPDATE_H_RETRACE_EN);
  WREG32(r::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off, high32(fb_location));
  WREG32(r::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH + off, high32(fb_location));
  // The low eight bits are dropped, so the surface has to start on a 256-byte boundary: 0x12345678
  // would be written as 0x12345600.
  WREG32(r::mmGRPH_PRIMARY_SURFACE_ADDRESS + off, low32(fb_location) & 0xFFFFFF00u);
  WREG32(r::mmGRPH_SECONDARY_SURFACE_ADDRESS + off, low32(fb_location) & 0xFFFFFF00u);
  WREG32(r::mmGRPH_CONTROL + off, control);
  WREG32(r::mmGRPH_SWAP_CNTL + off, f->swap);
  if (f->bypass_lut) {
    set_bits(adev, r::mmGRPH_LUT_10BIT_BYPASS + off, GRPH_LUT_10BIT_BYPASS_EN);
    DRM_DEBUG_KMS("Bypassing hardware LUT due to 10 bit fb scanout.\n");
  } else {
    // Needed when an 8-bit framebuffer follows a 10-bit one; otherwise the bypass would stay on
    // and the gamma table would have no effect.
    clear_bits(adev, r::mmGRPH_LUT_10BIT_BYPASS + off, GRPH_LUT_10BIT_BYPASS_EN);
  }
  WREG32(r::mmGRPH_SURFACE_OFFSET_X + off, 0);
  WREG32(r::mmGRPH_SURFACE_OFFSET_Y + off, 0);
  WREG32(r::mmGRPH_X_START + off, 0);
  WREG32(r::mmGRPH_Y_START + off, 0);
  WREG32(r::mmGRPH_X_END + off, target->width);
  WREG32(r::mmGRPH_Y_END + off, target->height);
  // The register counts pixels, the framebuffer bytes: 7680 bytes at 4 bytes per pixel give 1920.
  WREG32(r::mmGRPH_PITCH + off, target->pitches[0] / target->format->char_per_block[0]);
  WREG32(r::mmGRPH_ENABLE + off, 1);
  WREG32(r::mmLB_DESKTOP_HEIGHT + off, target->height);
  // The start is rounded down to a multiple of 4 across and 2 down: x 1923 and y 541 become 1920
  // and 540.
  const u32 vx = static_cast<u32>(x) & ~3u, vy = static_cast<u32>(y) & ~1u;
  WREG32(r::mmVIEWPORT_START + off, vx << 16 | vy);
  const u32 vw = static_cast<u32>(crtc->mode.h_display);
  // The height is rounded up to an even number: 1079 becomes 1080, and 1080 stays.
  const u32 vh = (static_cast<u32>(crtc->mode.v_display) + 1) & ~1u;
  WREG32(r::mmVIEWPORT_SIZE + off, vw << 16 | vh);
  WREG32(r::mmMASTER_UPDATE_MODE + off, 0);

  // 6.  The pin this CRTC held on the old framebuffer goes, the same
  // framebuffer's too when it is set again (a forced mode, a mode change
  // on the same buffer): the CRTC keeps one pin, the one just taken.  A pin
  // already let go (suspend, disable) is not let go twice.
  if (!atomic && fb && !zc->fb_pin_dropped) {
    zeduve_bo* old = gem_to_zeduve_bo(fb->obj[0]);
    ret = zeduve_bo_reserve(old, true);
    if (ret) return ret;
    zeduve_bo_unpin(old);
    zeduve_bo_unreserve(old);
  }
  // The new buffer is pinned again, so the next call has a pin to drop. Clearing this before the
  // test above would lose what dce_v1x_crtc_disable recorded.
  if (!atomic) zc->fb_pin_dropped = false;

  // 7.
  dce_v1x_bandwidth_update(adev);
  return 0;
}

// Here `fb` is the buffer to show, not the old one as in dce_v1x_crtc_set_base.
int set_base_atomic(drm_crtc* crtc, drm_framebuffer* fb, int x, int y, int) { return do_set_base(crtc, fb, x, y, true); }

// Powers the CRTC up before anything else touches it, then takes the update lock and switches it
// off for the mode set. The lock is held until crtc_commit releases it, so the two must come in
// pairs.
void crtc_prepare(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_atomrom_crtc_powergate(zc, 0);
  zeduve_atomrom_crtc_lock(zc, 1);
  dce_v1x_crtc_dpms(crtc, DRM_MODE_DPMS_OFF);
}

// Switches on while the lock from crtc_prepare is still held, so the new mode takes effect as a
// whole when it is released.
void crtc_commit(drm_crtc* crtc) {
  dce_v1x_crtc_dpms(crtc, DRM_MODE_DPMS_ON);
  zeduve_atomrom_crtc_lock(to_zeduve_crtc(crtc), 0);
}

void crtc_destroy(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = drm_to_adev(crtc->dev);
  // The slot is cleared only if it still points to this CRTC. The loops over `crtcs` skip null
  // slots, so they cannot reach the freed memory.
  if (zc->crtc_id >= 0 && zc->crtc_id < ZEDUVE_MAX_CRTCS && adev->mode_info.crtcs[zc->crtc_id] == zc)
    adev->mode_info.crtcs[zc->crtc_id] = nullptr;
  drm_crtc_cleanup(crtc);
  // The DRM object is embedded in this allocation, so drm_crtc_cleanup has to run first; `crtc` is
  // gone after this line.
  kfree(zc);
}

// The arrays passed in are ignored. The load reads crtc->gamma_store, so the new ramps must
// already be there.
int gamma_set(drm_crtc* crtc, u16*, u16*, u16*, u32, drm_modeset_acquire_ctx*) {
  dce_v1x_crtc_load_lut(crtc);
  return 0;
}

}  // namespace

// --- Gamma table ---------------------------------------------------------------------

void dce_v1x_crtc_load_lut(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  const dce_v1x_gen* gen = dce_v1x_gen_of(adev);
  // On a chip without a generation entry the masks below are unknown, so nothing is written.
  if (!gen) return;
  const u32 off = zc->crtc_offset;
  DRM_DEBUG_KMS("%d\n", zc->crtc_id);
  clear_bits(adev, r::mmINPUT_CSC_CONTROL + off, gen->input_csc_clear);
  set_bits(adev, r::mmPRESCALE_GRPH_CONTROL + off, r::PRESCALE_BYPASS);
  // Written only on generations whose entry says they have an overlay prescaler.
  if (gen->overlay_prescale) set_bits(adev, r::mmPRESCALE_OVL_CONTROL + off, r::PRESCALE_BYPASS);
  clear_bits(adev, r::mmINPUT_GAMMA_CONTROL + off, gen->input_gamma_clear);
  WREG32(r::mmDC_LUT_CONTROL + off, 0);
  WREG32(r::mmDC_LUT_BLACK_OFFSET_BLUE + off, 0);
  WREG32(r::mmDC_LUT_BLACK_OFFSET_GREEN + off, 0);
  WREG32(r::mmDC_LUT_BLACK_OFFSET_RED + off, 0);
  WREG32(r::mmDC_LUT_WHITE_OFFSET_BLUE + off, 0xFFFF);
  WREG32(r::mmDC_LUT_WHITE_OFFSET_GREEN + off, 0xFFFF);
  WREG32(r::mmDC_LUT_WHITE_OFFSET_RED + off, 0xFFFF);
  WREG32(r::mmDC_LUT_RW_MODE + off, 0);
  WREG32(r::mmDC_LUT_WRITE_EN_MASK + off, 0x7);
  // The loop writes one data register 256 times, with the hardware moving to the next entry by
  // itself, so the index must start at 0.
  WREG32(r::mmDC_LUT_RW_INDEX + off, 0);
  // The store holds three ramps one after another: red at i, green at n + i, blue at 2 * n + i.
  const u16* red = crtc->gamma_store;
  const u32 n = crtc->gamma_size;
  for (u32 i = 0; i < 256; i++) {
    // A CRTC without its table (the size is fixed at 256) loads black.
    const u32 rv = red && i < n ? red[i] : 0, gv = red && i < n ? red[n + i] : 0,
              bv = red && i < n ? red[2 * n + i] : 0;
    // The 16-bit values lose their low 6 bits and are packed as 10-bit fields, red on top: 0xFFFF
    // becomes 0x3FF, and full white 0x3FFFFFFF.
    WREG32(r::mmDC_LUT_30_COLOR + off, (rv >> 6) << 20 | (gv >> 6) << 10 | (bv >> 6));
  }
  // The stages behind the table are switched off by clearing the generation's own field masks, so
  // the other bits of these registers survive.
  clear_bits(adev, r::mmDEGAMMA_CONTROL + off, gen->degamma_clear);
  clear_bits(adev, r::mmGAMUT_REMAP_CONTROL + off, gen->gamut_remap_clear);
  clear_bits(adev, r::mmREGAMMA_CONTROL + off, gen->regamma_clear);
  clear_bits(adev, r::mmOUTPUT_CSC_CONTROL + off, gen->output_csc_clear);
  WREG32(r::mmDENORM_CONTROL + off, 0);
  set_bits(adev, r::mmALPHA_CONTROL + off, r::ALPHA_CURSOR_ALPHA);
}

// --- CRTC helper operations ----------------------------------------------------------------

void dce_v1x_crtc_dpms(drm_crtc* crtc, int mode) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  // Every mode other than ON, standby and suspend included, takes the off path.
  if (mode == DRM_MODE_DPMS_ON) {
    zc->enabled = true;
    zeduve_atomrom_crtc_enable(zc, 1);
    // VGA control is on just around the blanking call, here and on the off path, and must be off
    // again afterwards.
    vga_control(adev, zc, true);
    zeduve_atomrom_crtc_blank(zc, 0);
    vga_control(adev, zc, false);
    // crtc_id doubles as the interrupt type for both sources. The results are dropped: a failed
    // update does not stop the switch-on.
    const u32 type = static_cast<u32>(zc->crtc_id);
    (void)zeduve_irq_update(adev, &adev->crtc_irq, type);
    (void)zeduve_irq_update(adev, &adev->pageflip_irq, type);
    drm_crtc_vblank_on(crtc);
    dce_v1x_crtc_load_lut(crtc);
  } else {
    // Vblank handling stops before the CRTC does, so nobody is left waiting for an interrupt that
    // will not come.
    drm_crtc_vblank_off(crtc);
    // An already disabled CRTC is not blanked again, but the disable call below is still made.
    if (zc->enabled) {
      vga_control(adev, zc, true);
      zeduve_atomrom_crtc_blank(zc, 1);
      vga_control(adev, zc, false);
    }
    zeduve_atomrom_crtc_enable(zc, 0);
    zc->enabled = false;
  }
  // Runs on both paths, because the clocks needed depend on which CRTCs are active.
  zeduve_pm_compute_clocks(adev);
}

// Prefers a PLL that another CRTC already runs in a compatible way, then takes the first free one
// in `order`, which is the generation's preference. The entries are PLL ids and serve as bit
// numbers, so they must be below 32.
u32 dce_v1x_pick_shared_or_free_pll(drm_crtc* crtc, const u32* order, int n) {
  zeduve_device* adev = crtc_adev(crtc);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  const int mode = zeduve_atomrom_encoder_get_encoder_mode(zc->encoder);
  if (ENCODER_MODE_IS_DP(mode)) {
    // DisplayPort can run from the external clock and needs no PLL. dce_v1x_crtc_mode_fixup
    // accepts the invalid id for DisplayPort.
    if (adev->clock.dp_extclk) return ZEDUVE_PLL_INVALID;
    const int shared = zeduve_pll_get_shared_dp_ppll(crtc);
    if (shared != static_cast<int>(ZEDUVE_PLL_INVALID)) return static_cast<u32>(shared);
  } else {
    const int shared = zeduve_pll_get_shared_nondp_ppll(crtc);
    if (shared != static_cast<int>(ZEDUVE_PLL_INVALID)) return static_cast<u32>(shared);
  }
  // Bit n stands for PLL n. With a mask of binary 011 and the order 1, 0, 2, the first two are
  // taken and 2 is returned.
  const u32 used = zeduve_pll_get_use_mask(crtc);
  for (int i = 0; i < n; i++)
    if (!(used & (1u << order[i]))) return order[i];
  DRM_ERROR("unable to allocate a PPLL\n");
  return ZEDUVE_PLL_INVALID;
}

// Returning false rejects the mode. On success the encoder, connector and PLL are left in the CRTC
// for dce_v1x_crtc_mode_set, so this must run before it.
bool dce_v1x_crtc_mode_fixup(drm_crtc* crtc, const drm_display_mode* mode, drm_display_mode* adjusted_mode) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  const dce_v1x_gen* gen = dce_v1x_gen_of(crtc_adev(crtc));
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
  // Encoder and connector are kept as a pair: if either is missing both are reset, so later code
  // does not see half a route.
  if (!gen || !zc->encoder || !zc->connector) {
    zc->encoder = nullptr;
    zc->connector = nullptr;
    return false;
  }
  // 2.
  if (!zeduve_display_crtc_scaling_mode_fixup(crtc, mode, adjusted_mode)) return false;
  // 3.
  if (zeduve_atomrom_crtc_prepare_pll(zc, adjusted_mode)) return false;
  // 4., 5.
  zc->pll_id = gen->pick_pll(crtc);
  const int encoder_mode = zeduve_atomrom_encoder_get_encoder_mode(zc->encoder);
  // Without a PLL the mode is refused, except for DisplayPort, which may run from the external
  // clock.
  return zc->pll_id != ZEDUVE_PLL_INVALID || ENCODER_MODE_IS_DP(encoder_mode);
}

int dce_v1x_crtc_mode_set(drm_crtc* crtc, drm_display_mode* mode, drm_display_mode* adjusted_mode, int x, int y,
                          drm_framebuffer* old_fb) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  // dce_v1x_crtc_disable sets this to 0, so a mode set without a new mode fixup after a disable is
  // refused before any hardware is touched.
  if (!zc->adjusted_clock) return -EINVAL;
  if (direct_pixel_clock(adev->asic_type)) {
    // The pixel clock is programmed directly: the video BIOS finds the
    // dividers itself.
    const u32 encoder_mode = static_cast<u32>(zeduve_atomrom_encoder_get_encoder_mode(zc->encoder));
    zeduve_encoder* ze = zc->encoder ? to_zeduve_encoder(zc->encoder) : nullptr;
    zeduve_atomrom_crtc_program_pll(zc, static_cast<u32>(zc->crtc_id), static_cast<int>(zc->pll_id), encoder_mode,
                                    ze ? ze->encoder_id : 0, static_cast<u32>(adjusted_mode->clock), 0, 0, 0, 0,
                                    zc->bpc, zc->ss_enabled, &zc->ss);
  } else {
    zeduve_atomrom_crtc_set_pll(zc, adjusted_mode);
  }
  zeduve_atomrom_crtc_set_dtd_timing(zc, adjusted_mode);
  // The mode set goes on with the timing and scaler even when the surface
  // is refused: the helper restores the previous configuration on error.
  const int ret = do_set_base(crtc, old_fb, x, y, false);
  zeduve_atomrom_crtc_overscan_setup(zc, mode, adjusted_mode);
  zeduve_atomrom_crtc_scaler_setup(zc);
  // A mode set can leave the cursor registers stale, so position and image are written again from
  // the stored values, under one lock so that both change together.
  if (zc->cursor_bo) {
    dce_v8_0_lock_cursor(crtc, true);
    (void)dce_v8_0_cursor_move_locked(crtc, zc->cursor_x, zc->cursor_y);
    dce_v1x_show_cursor(crtc);
    dce_v8_0_lock_cursor(crtc, false);
  }
  // Keeps a copy of the mode the hardware was given, which can differ from the requested one after
  // the fixup.
  drm_mode_copy(&zc->hw_mode, adjusted_mode);
  return ret < 0 ? ret : 0;
}

int dce_v1x_crtc_set_base(drm_crtc* crtc, int x, int y, drm_framebuffer* old_fb) {
  // `old_fb` is handed over just to release its pin; the buffer shown is the one on the primary
  // plane.
  return do_set_base(crtc, old_fb, x, y, false);
}

// Shuts the CRTC down and gives up its pin, its power and, when no other enabled CRTC uses it, its
// PLL. The bookkeeping is reset last because the PLL steps still need pll_id.
void dce_v1x_crtc_disable(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_device* adev = crtc_adev(crtc);
  const dce_v1x_gen* gen = dce_v1x_gen_of(adev);

  // 1.
  dce_v1x_crtc_dpms(crtc, DRM_MODE_DPMS_OFF);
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
      // Tells the next do_set_base that the old framebuffer's pin is already gone. If the
      // reservation failed the flag stays as it was, and the pin is dropped there instead.
      zc->fb_pin_dropped = true;
    }
  }
  // 3.
  WREG32(r::mmGRPH_ENABLE + zc->crtc_offset, 0);
  zeduve_atomrom_crtc_powergate(zc, 1);
  // 4.
  bool shared = false;
  // A PLL that another enabled CRTC runs from must stay on, or that display would lose its clock.
  for (int i = 0; i < adev->mode_info.num_crtc; i++) {
    zeduve_crtc* other = adev->mode_info.crtcs[i];
    if (other && other != zc && other->base.enabled && other->pll_id == zc->pll_id) shared = true;
  }
  // Passed by address: the generation hook may replace it with another CRTC number for the command
  // table. Otherwise the CRTC's own number is used.
  u32 pass_crtc = static_cast<u32>(zc->crtc_id);
  if (!shared && gen && gen->pll_switched_off(zc->pll_id, static_cast<u32>(zc->crtc_id), &pass_crtc))
    zeduve_atomrom_crtc_program_pll(zc, pass_crtc, static_cast<int>(zc->pll_id), 0, 0, 0, 0, 0, 0, 0, 0, false,
                                    &zc->ss);
  // 5.
  zc->pll_id = ZEDUVE_PLL_INVALID;
  // Makes dce_v1x_crtc_mode_set refuse to run until a clock has been worked out again.
  zc->adjusted_clock = 0;
  zc->encoder = nullptr;
  zc->connector = nullptr;
}

// The helper calls prepare before and commit after a mode set, which is what pairs the lock taken
// in one with its release in the other.
const drm_crtc_helper_funcs dce_v1x_crtc_helper_funcs = {
    .dpms = dce_v1x_crtc_dpms,
    .prepare = crtc_prepare,
    .commit = crtc_commit,
    .mode_fixup = dce_v1x_crtc_mode_fixup,
    .mode_set = dce_v1x_crtc_mode_set,
    .mode_set_base = dce_v1x_crtc_set_base,
    .mode_set_base_atomic = set_base_atomic,
    .disable = dce_v1x_crtc_disable,
    .get_scanout_position = zeduve_crtc_get_scanout_position,
};

const drm_crtc_funcs dce_v1x_crtc_funcs = {
    .cursor_set2 = dce_v1x_crtc_cursor_set2,
    .cursor_move = dce_v8_0_crtc_cursor_move,
    .gamma_set = gamma_set,
    .destroy = crtc_destroy,
    .set_config = zeduve_display_crtc_set_config,
    .page_flip_target = zeduve_display_crtc_page_flip_target,
    .get_vblank_counter = zeduve_kms_get_vblank_counter,
    .enable_vblank = zeduve_kms_enable_vblank,
    .disable_vblank = zeduve_kms_disable_vblank,
    .get_vblank_timestamp = drm_crtc_vblank_helper_get_vblank_timestamp,
};

// --- Encoders ------------------------------------------------------------------------------------

void dce_v1x_encoder_mode_set(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode) {
  zeduve_device* adev = drm_to_adev(encoder->dev);
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  ze->pixel_clock = static_cast<u32>(adjusted_mode->clock);
  // The output goes off before its format changes; the commit step of the helper table comes after
  // this.
  zeduve_atomrom_encoder_dpms(encoder, DRM_MODE_DPMS_OFF);
  // The line buffer belongs to the CRTC, so an encoder that is not attached to one has nothing to
  // program.
  if (encoder->crtc)
    WREG32(r::mmLB_DATA_FORMAT + to_zeduve_crtc(encoder->crtc)->crtc_offset,
           (mode->flags & DRM_MODE_FLAG_INTERLACE) ? LB_INTERLACED : 0);
  // Does nothing for encoders that are not in HDMI mode.
  dce_v1x_audio_encoder_mode_set(encoder, adjusted_mode);
}

void dce_v1x_encoder_disable(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  zeduve_atomrom_encoder_dpms(encoder, DRM_MODE_DPMS_OFF);
  if (zeduve_atomrom_encoder_is_digital(encoder)) {
    if (zeduve_atomrom_encoder_get_encoder_mode(encoder) == ATOM_ENCODER_MODE_HDMI) dce_v1x_afmt_enable(encoder, false);
    // enc_priv holds the digital structure only when the encoder is internal and not one of the
    // two DACs. The cast would be wrong for the others, so they are excluded first. -1 means that
    // no digital encoder is assigned.
    if (!ze->is_ext_encoder && ze->enc_priv && ze->encoder_id != ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1 &&
        ze->encoder_id != ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC2)
      static_cast<zeduve_encoder_atom_dig*>(ze->enc_priv)->dig_encoder = -1;
  }
  ze->active_device = 0;
}

const drm_encoder_helper_funcs dce_v1x_dac_helper_funcs = {
    .dpms = zeduve_atomrom_encoder_dpms,
    .mode_fixup = zeduve_atomrom_encoder_mode_fixup,
    .prepare = dce_v8_0_encoder_prepare,
    .commit = dce_v8_0_encoder_commit,
    .mode_set = dce_v1x_encoder_mode_set,
    .detect = zeduve_atomrom_encoder_dac_detect,
};
// Differs from the DAC table in its detect function and in having a disable step, which releases
// the audio formatter and the digital encoder.
const drm_encoder_helper_funcs dce_v1x_dig_helper_funcs = {
    .dpms = zeduve_atomrom_encoder_dpms,
    .mode_fixup = zeduve_atomrom_encoder_mode_fixup,
    .prepare = dce_v8_0_encoder_prepare,
    .commit = dce_v8_0_encoder_commit,
    .mode_set = dce_v1x_encoder_mode_set,
    .detect = zeduve_atomrom_encoder_dig_detect,
    .disable = dce_v1x_encoder_disable,
};

// --- Cursor ---------------------------------------------------------------------------------------

void dce_v1x_show_cursor(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  // The address goes in before the enable bit, so the engine does not start on an old image.
  // cursor_addr must belong to a pinned buffer.
  WREG32(r::mmCUR_SURFACE_ADDRESS_HIGH + zc->crtc_offset, high32(zc->cursor_addr));
  WREG32(r::mmCUR_SURFACE_ADDRESS + zc->crtc_offset, low32(zc->cursor_addr));
  const u32 reg = r::mmCUR_CONTROL + zc->crtc_offset;
  // The mode field is cleared before ARGB is ORed in; the other bits of the register are kept.
  WREG32(reg, (RREG32(reg) & ~r::CUR_MODE_MASK) | r::CUR_ENABLE | r::CUR_MODE_ARGB);
}

void dce_v1x_hide_cursor(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  // Only the enable bit goes; address and mode stay in the registers.
  clear_bits(adev, r::mmCUR_CONTROL + to_zeduve_crtc(crtc)->crtc_offset, r::CUR_ENABLE);
}

// Replaces the cursor image, or removes it when `handle` is 0. On success the CRTC owns one
// reference and one pin on the new buffer through cursor_bo, and those of the old buffer are given
// up. All error returns come before any cursor state changes, so the old cursor stays as it was.
int dce_v1x_crtc_cursor_set2(drm_crtc* crtc, drm_file* file_priv, u32 handle, u32 width, u32 height, s32 hot_x,
                             s32 hot_y) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  drm_gem_object* obj = nullptr;

  if (!handle) {
    dce_v1x_hide_cursor(crtc);
  } else {
    if (width > static_cast<u32>(zc->max_cursor_width) || height > static_cast<u32>(zc->max_cursor_height)) {
      DRM_ERROR("bad cursor width or height %d x %d\n", width, height);
      return -EINVAL;
    }
    // The lookup takes a reference, so each error path from here on has to put it.
    obj = drm_gem_object_lookup(file_priv, handle);
    if (!obj) {
      DRM_ERROR("Cannot find cursor object %x for crtc %d\n", handle, zc->crtc_id);
      return -ENOENT;
    }
    // The engine reads width x height pixels from the buffer: a smaller
    // buffer would put the VRAM behind it on the screen.
    if (obj->size < static_cast<u64>(width) * height * CUR_BYTES_PER_PIXEL) {
      DRM_ERROR("cursor object %x too small for %d x %d\n", handle, width, height);
      drm_gem_object_put(obj);
      return -EINVAL;
    }
    zeduve_bo* aobj = gem_to_zeduve_bo(obj);
    int ret = zeduve_bo_reserve(aobj, false);
    if (ret) {
      drm_gem_object_put(obj);
      return ret;
    }
    ret = zeduve_bo_pin(aobj, ZEDUVE_GEM_DOMAIN_VRAM);
    // Done before `ret` is tested, because the reservation must end whether or not the pin
    // succeeded.
    zeduve_bo_unreserve(aobj);
    if (ret) {
      DRM_ERROR("Failed to pin new cursor BO (%d)\n", ret);
      drm_gem_object_put(obj);
      return ret;
    }
    zc->cursor_addr = zeduve_bo_gpu_offset(aobj);

    // The lock makes size, position and image change together on the screen.
    dce_v8_0_lock_cursor(crtc, true);
    if (static_cast<int>(width) != zc->cursor_width || static_cast<int>(height) != zc->cursor_height ||
        hot_x != zc->cursor_hot_x || hot_y != zc->cursor_hot_y) {
      // Moves the corner so that the hot spot stays where it is: with the corner at 100, an old
      // hot spot of 4 and a new one of 10, x becomes 94, and the hot spot is at 104 both times.
      const int x = zc->cursor_x + zc->cursor_hot_x - hot_x;
      const int y = zc->cursor_y + zc->cursor_hot_y - hot_y;
      zc->cursor_width = static_cast<int>(width);
      zc->cursor_height = static_cast<int>(height);
      zc->cursor_hot_x = hot_x;
      zc->cursor_hot_y = hot_y;
      (void)dce_v8_0_cursor_move_locked(crtc, x, y);
    }
    dce_v1x_show_cursor(crtc);
    dce_v8_0_lock_cursor(crtc, false);
  }

  // The old buffer goes last, when the engine already shows the new one or nothing. Setting the
  // same buffer twice works too, as its second pin is taken before the first is dropped.
  if (zc->cursor_bo) {
    zeduve_bo* aobj = gem_to_zeduve_bo(zc->cursor_bo);
    if (zeduve_bo_reserve(aobj, true) == 0) {
      zeduve_bo_unpin(aobj);
      zeduve_bo_unreserve(aobj);
    }
    drm_gem_object_put(zc->cursor_bo);
  }
  // Null after a removal, which also tells dce_v1x_crtc_mode_set that there is no cursor to
  // restore.
  zc->cursor_bo = obj;
  return 0;
}

// --- Line buffer and watermarks ------------------------------------------------------------------

u32 dce_v1x_line_buffer_adjust(zeduve_device* adev, zeduve_crtc* crtc, const drm_display_mode* mode) {
  // These values stay for a disabled CRTC: no buffers are requested and the returned size is 0, so
  // it gives its share back.
  u32 config = 1, buffers = 0, lb_size = 0;
  if (crtc->base.enabled && mode) {
    const u32 h = static_cast<u32>(mode->crtc_h_display);
    const u32 wide_buffers = (adev->flags & ZEDUVE_IS_APU) ? 2 : 4;
    // The limits are exclusive: a width of 1920 already takes the second step with 5120, and 2560
    // the third with 8192.
    if (h < 1920) {
      config = 1, buffers = 2, lb_size = 3840;
    } else if (h < 2560) {
      config = 2, buffers = 2, lb_size = 5120;
    } else {
      // Such a mode is only logged; it gets the same largest setting.
      if (h >= 4096) DRM_DEBUG_KMS("Mode too big for LB!\n");
      config = 0, buffers = wide_buffers, lb_size = 8192;
    }
  }
  const u32 lb = r::mmLB_MEMORY_CTRL + crtc->crtc_offset;
  WREG32(lb, (RREG32(lb) & ~r::LB_MEMORY_CONFIG_MASK) | config << r::LB_MEMORY_CONFIG_SHIFT);
  // These registers follow each other one per CRTC, so the plain number is added and not
  // crtc_offset.
  const u32 dmif = r::mmPIPE0_DMIF_BUFFER_CONTROL + static_cast<u32>(crtc->crtc_id);
  // The request starts the allocation; the loop below waits until the hardware reports it
  // complete, at most usec_timeout rounds.
  WREG32(dmif, (RREG32(dmif) & ~r::DMIF_BUFFERS_ALLOCATED_MASK) | buffers);
  // A time-out is not reported: the engine still scans out, only with
  // fewer buffers than asked for.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (RREG32(dmif) & r::DMIF_BUFFERS_ALLOCATION_COMPLETED) break;
    udelay(1);
  }
  return lb_size;
}

// Shares out line buffers and watermarks again for all CRTCs. It has to run whenever the set of
// enabled CRTCs or a mode changes.
void dce_v1x_bandwidth_update(zeduve_device* adev) {
  zeduve_display_update_priority(adev);
  zeduve_mode_info& mi = adev->mode_info;
  // Counted in a loop of its own, since the watermarks of the first CRTC already need the final
  // number of active heads.
  u32 num_heads = 0;
  for (int i = 0; i < mi.num_crtc; i++)
    if (mi.crtcs[i] && mi.crtcs[i]->base.enabled) num_heads++;
  for (int i = 0; i < mi.num_crtc; i++) {
    zeduve_crtc* crtc = mi.crtcs[i];
    if (!crtc) continue;
    // Disabled CRTCs go through this as well, so that their buffers are released.
    const u32 lb_size = dce_v1x_line_buffer_adjust(adev, crtc, &crtc->base.mode);
    // The watermark registers and formulas are those of DCE 8.
    dce_v8_0_program_watermarks(adev, crtc, lb_size, num_heads);
  }
}

// --- Display slots ---------------------------------------------------------------------------------

void dce_v1x_page_flip(zeduve_device* adev, int crtc_id, u64 crtc_base, bool async) {
  const dce_v1x_gen* gen = dce_v1x_gen_of(adev);
  // An unknown generation, a number out of range or an empty slot makes the flip a silent no-op.
  if (!gen || crtc_id < 0 || crtc_id >= adev->mode_info.num_crtc || !adev->mode_info.crtcs[crtc_id]) return;
  zeduve_crtc* zc = adev->mode_info.crtcs[crtc_id];
  const drm_framebuffer* fb = zc->base.primary->fb;
  const u32 off = zc->crtc_offset;
  const u32 flip = r::mmGRPH_FLIP_CONTROL + off;
  // The bit is cleared first, so a synchronous flip after an asynchronous one really waits again.
  const u32 v = RREG32(flip) & ~gen->flip_async_bit;
  WREG32(flip, async ? v | gen->flip_async_bit : v);
  // The new framebuffer may have another pitch. Without a framebuffer the old pitch stays.
  if (fb) WREG32(r::mmGRPH_PITCH + off, fb->pitches[0] / fb->format->char_per_block[0]);
  WREG32(r::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off, high32(crtc_base));
  // The low bits are not masked here as in do_set_base, so `crtc_base` must come aligned. The read
  // that follows pushes the posted writes out to the device before returning.
  WREG32(r::mmGRPH_PRIMARY_SURFACE_ADDRESS + off, low32(crtc_base));
  (void)RREG32(r::mmGRPH_PRIMARY_SURFACE_ADDRESS + off);
}

int dce_v1x_crtc_get_scanoutpos(zeduve_device* adev, int crtc, u32* vbl, u32* position) {
  // On a bad index the two outputs are left unset. Otherwise they receive the raw register words,
  // which the caller has to decode.
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc) return -EINVAL;
  *vbl = RREG32(r::mmCRTC_V_BLANK_START_END + r::CRTC_OFFSETS[crtc]);
  *position = RREG32(r::mmCRTC_STATUS_POSITION + r::CRTC_OFFSETS[crtc]);
  return 0;
}

u32 dce_v1x_vblank_get_counter(zeduve_device* adev, int crtc) {
  // The 0 for a bad index looks the same as a real count of 0, so callers must pass a valid
  // number.
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc) return 0;
  return RREG32(r::mmCRTC_STATUS_FRAME_COUNT + r::CRTC_OFFSETS[crtc]);
}

}  // namespace orv
