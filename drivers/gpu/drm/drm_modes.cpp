// Display modes: records, timing generators, CRTC timings, comparison,
// validation and the mode-list steps.  The option-string parser is in
// drm_modes_cmdline.cpp.  Integer arithmetic only: this file runs outside FPU
// sections.
#include "include/drm/drm_modes.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Indexed by status + 3.
constexpr const char* kModeStatusNames[] = {
    "STALE",         "BAD",           "ERROR",         "OK",
    "HSYNC",         "VSYNC",         "H_ILLEGAL",     "V_ILLEGAL",
    "BAD_WIDTH",     "NOMODE",        "NO_INTERLACE",  "NO_DBLESCAN",
    "NO_VSCAN",      "MEM",           "VIRTUAL_X",     "VIRTUAL_Y",
    "MEM_VIRT",      "NOCLOCK",       "CLOCK_HIGH",    "CLOCK_LOW",
    "CLOCK_RANGE",   "BAD_HVALUE",    "BAD_VVALUE",    "BAD_VSCAN",
    "HSYNC_NARROW",  "HSYNC_WIDE",    "HBLANK_NARROW", "HBLANK_WIDE",
    "VSYNC_NARROW",  "VSYNC_WIDE",    "VBLANK_NARROW", "VBLANK_WIDE",
    "PANEL",         "INTERLACE_WIDTH", "ONE_WIDTH",   "ONE_HEIGHT",
    "ONE_SIZE",      "NO_REDUCED",    "NO_STEREO",     "NO_420",
};
// The name table starts at status -3, so its 40 entries cover statuses -3 to 36. A new status
// needs its name at the matching place, or every later name shifts.
static_assert(ARRAY_SIZE(kModeStatusNames) == 40);

// strncpy fills the rest of the field with zeros, so no old bytes stay behind a short name. It
// leaves a name that is too long unterminated, hence the forced last byte.
void copy_mode_name(char* dst, const char* src) {
  strncpy(dst, src, DRM_DISPLAY_MODE_LEN);
  dst[DRM_DISPLAY_MODE_LEN - 1] = '\0';
}

}  // namespace

// --- records ---

drm_display_mode* drm_mode_create(drm_device* dev) {
  // The zeroed record matters: the generators only OR bits into flags and never write h_skew or
  // v_scan. The list head is zero too, not an initialised empty list. GFP_KERNEL may sleep.
  return static_cast<drm_display_mode*>(kzalloc(sizeof(drm_display_mode), GFP_KERNEL));
}

// Does not unlink the mode: a mode that is on a list must be taken off first, as the prune and
// merge steps do.
void drm_mode_destroy(drm_device* dev, drm_display_mode* mode) {
  if (!mode) return;
  kfree(mode);
}

void drm_mode_copy(drm_display_mode* dst, const drm_display_mode* src) {
  // The list links belong to dst's place in its own list. Saving them lets a mode be overwritten
  // while it stays on a list; copying src's links would corrupt both lists.
  list_head head = dst->head;
  *dst = *src;
  dst->head = head;
}

// The copy is on no list, since drm_mode_copy keeps the new record's zeroed links. The caller owns
// it; null means the allocation failed.
drm_display_mode* drm_mode_duplicate(drm_device* dev, const drm_display_mode* mode) {
  drm_display_mode* nmode = drm_mode_create(dev);
  if (!nmode) return nullptr;
  drm_mode_copy(nmode, mode);
  return nmode;
}

// Builds the name from the current size and interlace flag, such as "1920x1080i", so it must run
// after both are final and again whenever either changes.
void drm_mode_set_name(drm_display_mode* mode) {
  bool interlaced = mode->flags & DRM_MODE_FLAG_INTERLACE;
  snprintf(mode->name, DRM_DISPLAY_MODE_LEN, "%dx%d%s", mode->h_display, mode->v_display,
           interlaced ? "i" : "");
}

// Refresh in Hz, rounded to nearest, from a clock in kHz: 148500 with totals 2200 × 1125 gives
// 148500000 / 2475000 = 60. A result of 0 means no rate could be worked out.
int drm_mode_vrefresh(const drm_display_mode* mode) {
  if (mode->h_total == 0 || mode->v_total == 0) return 0;
  if (mode->clock < 0) return 0;
  u64 num = static_cast<u64>(mode->clock);
  u64 den = static_cast<u64>(mode->h_total) * mode->v_total;
  // The totals describe a whole frame, while an interlaced mode is rated by its fields, two to a
  // frame: 74250 kHz with 2200 × 1125 gives 60, not 30.
  if (mode->flags & DRM_MODE_FLAG_INTERLACE) num *= 2;
  if (mode->flags & DRM_MODE_FLAG_DBLSCAN) den *= 2;
  // Line doubling and v_scan repeat each line, so a frame takes that many times longer. A v_scan
  // of 0 or 1 means no repetition.
  if (mode->v_scan > 1) den *= mode->v_scan;
  if (num > 0xffffffffu || den > 0xffffffffu) return 0;
  return static_cast<int>((num * 1000 + den / 2) / den);
}

void drm_mode_log_modeline(const drm_display_mode* mode) {
  DRM_DEBUG_KMS("Modeline \"%s\": %d %d %d %d %d %d %d %d %d %d 0x%x 0x%x\n", mode->name,
                drm_mode_vrefresh(mode), mode->clock, mode->h_display, mode->h_sync_start, mode->h_sync_end,
                mode->h_total, mode->v_display, mode->v_sync_start, mode->v_sync_end, mode->v_total, mode->type,
                mode->flags);
}

// Hands the mode to the connector's probed list, from which drm_mode_destroy or a move to the
// modes list later removes it. The caller must hold the mode config mutex; the check only warns
// and then goes on.
void drm_mode_probed_add(drm_connector* connector, drm_display_mode* mode) {
  WARN_ON(!drm_mode_config_mutex_held(connector->dev));
  list_add_tail(&mode->head, &connector->probed_modes);
}

// --- timing generators ---

drm_display_mode* drm_mode_cvt_create(drm_device* dev, int hdisplay, int vdisplay, int vrefresh, bool reduced,
                                      bool interlaced, bool margins) {
  constexpr u32 kMinVsyncPorch = 3;   // lines from the end of the picture to vsync
  constexpr u32 kMinVsyncBp = 550;    // µs of sync and back porch (normal blanking)
  constexpr u32 kRbMinVblank = 460;   // µs of vertical blanking (reduced blanking)
  constexpr u32 kRbMinVbp = 6;        // lines of back porch (reduced blanking)
  // Reduced blanking has fixed widths in pixels: the 32-pixel pulse ends at the middle of the 160,
  // which leaves 48 pixels before it and 80 after it.
  constexpr u32 kRbHBlank = 160;
  constexpr u32 kRbHSync = 32;
  // In kHz, the unit of the mode clock.
  constexpr u32 kClockStep = 250;

  if (!hdisplay || !vdisplay) return nullptr;
  if (!vrefresh) vrefresh = 60;
  u32 h = static_cast<u32>(hdisplay);
  u32 v = static_cast<u32>(vdisplay);

  // An interlaced frame is sent as two fields, so the vertical timing has to repeat at twice the
  // frame rate.
  u32 vfieldrate = interlaced ? static_cast<u32>(vrefresh) * 2 : static_cast<u32>(vrefresh);
  // A field rate whose frame time the blanking alone would use up has no
  // timing; it would also divide by zero below.
  u64 blank_time = static_cast<u64>(reduced ? kRbMinVblank : kMinVsyncBp) * 1000 * vfieldrate;
  // Field rates up to 1818 Hz pass with normal blanking and up to 2173 Hz with reduced blanking.
  // This keeps the subtractions for tmp1 below from wrapping.
  if (vrefresh < 0 || blank_time >= 1000000000u) return nullptr;

  drm_display_mode* mode = drm_mode_create(dev);
  if (!mode) return nullptr;

  // Rounds down to a multiple of 8, so 1366 becomes 1360; the GTF generator rounds to nearest and
  // gives 1368.
  u32 hdisplay_rnd = h - h % 8;
  u32 hmargin = 0;
  if (margins) {
    // 1.8 % on each side, cut to a multiple of 8: for 1920 that is 34, then 32, so h_display
    // becomes 1984.
    hmargin = hdisplay_rnd * 18 / 1000;
    hmargin -= hmargin % 8;
  }
  mode->h_display = static_cast<u16>(hdisplay_rnd + 2 * hmargin);

  // The period estimate works on the lines of one field, while v_display keeps the frame's lines.
  u32 vdisplay_rnd = interlaced ? v / 2 : v;
  u32 vmargin = margins ? vdisplay_rnd * 18 / 1000 : 0;
  mode->v_display = static_cast<u16>(v + 2 * vmargin);
  u32 interlace = interlaced ? 1 : 0;

  u32 vsync;
  // The sync width in lines encodes the aspect ratio of the size as requested, before rounding.
  // The remainder tests stop a truncated quotient from matching by chance. 1920 × 1080 gives 5;
  // 1366 × 768 matches no ratio and gives 10.
  if (!(v % 3) && (v * 4 / 3) == h)
    vsync = 4;
  else if (!(v % 9) && (v * 16 / 9) == h)
    vsync = 5;
  else if (!(v % 10) && (v * 16 / 10) == h)
    vsync = 6;
  else if ((!(v % 4) && (v * 5 / 4) == h) || (!(v % 9) && (v * 15 / 9) == h))
    vsync = 7;
  else
    vsync = 10;

  u32 tmp1;
  u32 tmp2;
  if (!reduced) {
    // Estimated line period in ns × 1000 (picoseconds).
    tmp1 = (1000000000u - kMinVsyncBp * 1000 * vfieldrate) * 2;
    // Lines are counted in halves so that the extra half line of an interlaced field stays an
    // integer; tmp1 is doubled to match. For 1920 × 1080 at 60 Hz, 1934000000 / 129960 gives
    // hperiod 14881, in nanoseconds.
    tmp2 = vfieldrate * ((vdisplay_rnd + 2 * vmargin + kMinVsyncPorch) * 2 + interlace);
    u32 hperiod = tmp2 ? tmp1 / tmp2 : 0;
    // hperiod is a divisor below, so a period that truncates to 0 has to be refused here.
    if (!hperiod) goto refuse;
    // Lines needed to cover 550 µs, with one added for the part cut off: 550000 / 14881 + 1 = 37,
    // so 1080 lines get a total of 1080 + 37 + 3 = 1120.
    u32 vsyncandback_porch = kMinVsyncBp * 1000 / hperiod + 1;
    if (vsyncandback_porch < vsync + kMinVsyncPorch) vsyncandback_porch = vsync + kMinVsyncPorch;
    mode->v_total = static_cast<u16>(vdisplay_rnd + 2 * vmargin + vsyncandback_porch + kMinVsyncPorch);
    // Blanking duty cycle in thousandths of a percent: C' − M' × period.
    int hblank_percentage = 30 * 1000 - static_cast<int>(300 * static_cast<s64>(hperiod) / 1000);
    // Blanking never falls below 20 % of the line, however long the line period is.
    if (hblank_percentage < 20 * 1000) hblank_percentage = 20 * 1000;
    // The duty is a share of the whole line, but only the active width is known, so blanking is
    // active × duty / (100 % − duty). For 1920 and 25536 this gives 658, cut to 656 below.
    u32 hblank = mode->h_display * static_cast<u32>(hblank_percentage) /
                 (100 * 1000 - static_cast<u32>(hblank_percentage));
    // A multiple of 16 keeps half the blanking, and so the end of the sync pulse, on a multiple of
    // 8.
    hblank -= hblank % 16;
    mode->h_total = static_cast<u16>(mode->h_display + hblank);
    mode->h_sync_end = static_cast<u16>(mode->h_display + hblank / 2);
    u32 hsync_start = mode->h_sync_end - mode->h_total * 8 / 100;
    // Moves the start up to the next multiple of 8, and by a full 8 if it is already on one: 2248
    // − 206 = 2042 becomes 2048.
    hsync_start += 8 - hsync_start % 8;
    mode->h_sync_start = static_cast<u16>(hsync_start);
    mode->v_sync_start = static_cast<u16>(mode->v_display + kMinVsyncPorch);
    mode->v_sync_end = static_cast<u16>(mode->v_sync_start + vsync);
    // Pixels per line over nanoseconds per line, scaled to kHz: 2576 × 1000000 / 14881 = 173106.
    // The product needs 64 bits.
    mode->clock = static_cast<s32>(static_cast<u64>(mode->h_total) * 1000000u / hperiod);
  } else {
    // Here the picture has all the time left after 460 µs of blanking, so the period is that time
    // over the picture lines: 972400000 / 64800 = 15006 ns for 1920 × 1080 at 60 Hz.
    tmp1 = 1000000000u - kRbMinVblank * 1000 * vfieldrate;
    tmp2 = vfieldrate * (vdisplay_rnd + 2 * vmargin);
    u32 hperiod = tmp2 ? tmp1 / tmp2 : 0;
    if (!hperiod) goto refuse;
    u32 vbilines = kRbMinVblank * 1000 / hperiod + 1;
    // Blanking must at least hold the front porch, the sync pulse and the smallest back porch. In
    // the 1080-line example 31 lines exceed the minimum of 14, so v_total is 1111.
    if (vbilines < vsync + kMinVsyncPorch + kRbMinVbp) vbilines = vsync + kMinVsyncPorch + kRbMinVbp;
    mode->v_total = static_cast<u16>(vdisplay_rnd + 2 * vmargin + vbilines);
    mode->h_total = static_cast<u16>(mode->h_display + kRbHBlank);
    mode->h_sync_end = static_cast<u16>(mode->h_display + kRbHBlank / 2);
    mode->h_sync_start = static_cast<u16>(mode->h_sync_end - kRbHSync);
    mode->v_sync_start = static_cast<u16>(mode->v_display + kMinVsyncPorch);
    mode->v_sync_end = static_cast<u16>(mode->v_sync_start + vsync);
    mode->clock = static_cast<s32>(static_cast<u64>(mode->h_total) * 1000000u / hperiod);
  }
  // Rounding down makes the real refresh slightly lower than requested: 173106 becomes 173000,
  // about 59.96 Hz.
  mode->clock -= mode->clock % kClockStep;

  if (interlaced) {
    // v_total was built from the lines of one field, while v_display and the sync positions
    // already start from the full height, so only the total is doubled.
    mode->v_total *= 2;
    mode->flags |= DRM_MODE_FLAG_INTERLACE;
  }
  drm_mode_set_name(mode);
  // The sync polarities tell the two formulas apart: reduced blanking uses positive hsync and
  // negative vsync, normal blanking the reverse.
  if (reduced)
    mode->flags |= DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_NVSYNC;
  else
    mode->flags |= DRM_MODE_FLAG_NHSYNC | DRM_MODE_FLAG_PVSYNC;
  return mode;

// Shared exit for a period of 0; the mode is on no list yet, so it can be freed directly.
refuse:
  drm_mode_destroy(dev, mode);
  return nullptr;
}

// GTF_2C and GTF_2J carry twice the C and J parameters, so half steps stay integers. The caller
// owns the returned mode; null means no timing or no memory.
drm_display_mode* drm_mode_gtf_create_complex(drm_device* dev, int hdisplay, int vdisplay, int vrefresh,
                                              bool interlaced, bool margins, int GTF_M, int GTF_2C, int GTF_K,
                                              int GTF_2J) {
  constexpr u32 kMarginPercent = 18;    // thousandths: 1.8 %
  constexpr u32 kCellGran = 8;
  constexpr u32 kMinVporch = 1;
  constexpr u32 kVsyncRqd = 3;
  constexpr u32 kHsyncPercent = 8;
  constexpr u32 kMinVsyncBp = 550;      // µs

  if (!hdisplay || !vdisplay) return nullptr;
  u32 h = static_cast<u32>(hdisplay);
  u32 v = static_cast<u32>(vdisplay);
  u32 refresh = static_cast<u32>(vrefresh);

  // Rounds to the nearest multiple of 8: 1366 becomes 1368, which drm_mode_create_from_cmdline
  // looks for before it restores 1366.
  u32 hdisplay_rnd = (h + kCellGran / 2) / kCellGran * kCellGran;
  u32 vdisplay_rnd = interlaced ? v / 2 : v;
  u32 vfieldrate_rqd = interlaced ? refresh * 2 : refresh;
  u32 interlace = interlaced ? 1 : 0;

  u32 top_margin = 0, bottom_margin = 0, left_margin = 0, right_margin = 0;
  if (margins) {
    top_margin = bottom_margin = (vdisplay_rnd * kMarginPercent + 500) / 1000;
    left_margin = right_margin = (hdisplay_rnd * kMarginPercent + 500) / 1000;
  }

  // Line frequency in Hz from the estimated line period.  A refresh of 0, or
  // one so high that the sync time alone fills a field, has no timing (and
  // would divide by zero).
  u32 tmp1 = (1000000 - kMinVsyncBp * vfieldrate_rqd) / 500;
  // Half lines again, to fit in the interlace half line. For 640 × 480 at 60 Hz, 57720000 / 1934
  // gives 29844 Hz.
  u32 tmp2 = ((vdisplay_rnd + 2 * top_margin + kMinVporch) * 2 + interlace) * 1000 * vfieldrate_rqd;
  if (!tmp1) return nullptr;
  u32 hfreq_est = tmp2 / tmp1;
  // A refresh of 0 ends here, because it makes tmp2 0; unlike the CVT generator, this one puts in
  // no default rate.
  if (!hfreq_est) return nullptr;

  drm_display_mode* mode = drm_mode_create(dev);
  if (!mode) return nullptr;

  // The lines that fill 550 µs, rounded to nearest: 550 × 29844 / 1000 = 16414, plus 500, over
  // 1000 is 16. The 480-line total becomes 480 + 16 + 1 = 497.
  u32 vsync_plus_bp = (kMinVsyncBp * hfreq_est / 1000 + 500) / 1000;
  u32 vtotal_lines = vdisplay_rnd + top_margin + bottom_margin + vsync_plus_bp + kMinVporch;

  u32 total_active_pixels = hdisplay_rnd + left_margin + right_margin;
  u32 GTF_C = static_cast<u32>(GTF_2C);
  u32 GTF_J = static_cast<u32>(GTF_2J);
  // Dividing by 2 at the end undoes the doubled parameters. The defaults give C' = (40 × 128 / 256
  // + 40) / 2 = 30 and M' = 128 × 600 / 256 = 300.
  u32 C_prime = ((GTF_C - GTF_J) * static_cast<u32>(GTF_K) / 256 + GTF_J) / 2;
  u32 M_prime = static_cast<u32>(GTF_K) * static_cast<u32>(GTF_M) / 256;
  // Below a line rate of about M' × 1000 / C' Hz (10 kHz for the default
  // parameters) the duty would be 0 or negative, and blanking parameters that
  // reach 100 % leave no active time: neither has a timing.
  s64 duty = static_cast<s64>(C_prime) * 1000 - static_cast<s64>(M_prime) * 1000000 / hfreq_est;
  if (duty <= 0 || duty >= 100000) {
    drm_mode_destroy(dev, mode);
    return nullptr;
  }
  u32 hblank_duty = static_cast<u32>(duty);
  // At 29844 Hz the duty is 30000 − 10052 = 19948, thousandths of a percent, so 640 active pixels
  // need 159 of blanking, rounded to 160 below for a line of 800.
  u32 hblank = total_active_pixels * hblank_duty / (100000 - hblank_duty);
  hblank = (hblank + kCellGran) / (2 * kCellGran) * (2 * kCellGran);
  u32 total_pixels = total_active_pixels + hblank;
  // 64 bits: the product leaves 32 bits from about 7680 × 4320 at 120 Hz.
  u64 pixel_freq = static_cast<u64>(total_pixels) * hfreq_est / 1000;
  // 8 % of the line, to the nearest multiple of 8: 64 of 800 pixels. With 160 of blanking the
  // pulse runs from 656 to 720.
  u32 hsync = (kHsyncPercent * total_pixels / 100 + kCellGran / 2) / kCellGran * kCellGran;
  // The sync pulse ends at the middle of the blanking.  At low line rates the
  // blanking shrinks below the pulse (640 × 480 at 24 Hz: 32 pixels of
  // blanking for a 56-pixel pulse), which would start the sync inside the
  // active area: no timing.
  if (hsync > hblank / 2) {
    drm_mode_destroy(dev, mode);
    return nullptr;
  }

  mode->clock = static_cast<s32>(pixel_freq);
  mode->h_display = static_cast<u16>(hdisplay_rnd);
  mode->h_sync_start = static_cast<u16>(hdisplay_rnd + hblank / 2 - hsync);
  mode->h_sync_end = static_cast<u16>(mode->h_sync_start + hsync);
  mode->h_total = static_cast<u16>(total_pixels);
  mode->v_display = static_cast<u16>(vdisplay_rnd);
  mode->v_sync_start = static_cast<u16>(vdisplay_rnd + kMinVporch);
  mode->v_sync_end = static_cast<u16>(mode->v_sync_start + kVsyncRqd);
  mode->v_total = static_cast<u16>(vtotal_lines);

  if (interlaced) {
    // The vertical values above are those of one field.  An interlaced mode
    // holds frame values (the CRTC halves them again), so all four are
    // doubled, not the total alone: a 1080-line request stays 1080 lines.
    mode->v_display *= 2;
    mode->v_sync_start *= 2;
    mode->v_sync_end *= 2;
    mode->v_total *= 2;
    mode->flags |= DRM_MODE_FLAG_INTERLACE;
  }
  drm_mode_set_name(mode);
  // Only the default parameter set gets negative hsync and positive vsync; any other set is marked
  // by the opposite polarities.
  if (GTF_M == 600 && GTF_2C == 80 && GTF_K == 128 && GTF_2J == 40)
    mode->flags |= DRM_MODE_FLAG_NHSYNC | DRM_MODE_FLAG_PVSYNC;
  else
    mode->flags |= DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_NVSYNC;
  return mode;
}

drm_display_mode* drm_mode_gtf_create(drm_device* dev, int hdisplay, int vdisplay, int vrefresh, bool interlaced,
                                      bool margins) {
  return drm_mode_gtf_create_complex(dev, hdisplay, vdisplay, vrefresh, interlaced, margins, 600, 40 * 2, 128,
                                     20 * 2);
}

// --- CRTC timings ---

void drm_mode_set_crtc_timings(drm_display_mode* p, unsigned adjust_flags) {
  // The crtc_ fields are rebuilt from the base fields on each call, so repeated calls do not add
  // up. The adjustments below run in a fixed order, each on the result of the one before.
  if (!p) return;
  p->crtc_clock = p->clock;
  p->crtc_h_display = p->h_display;
  p->crtc_h_sync_start = p->h_sync_start;
  p->crtc_h_sync_end = p->h_sync_end;
  p->crtc_h_total = p->h_total;
  p->crtc_h_skew = p->h_skew;
  p->crtc_v_display = p->v_display;
  p->crtc_v_sync_start = p->v_sync_start;
  p->crtc_v_sync_end = p->v_sync_end;
  p->crtc_v_total = p->v_total;

  // Halving must be asked for, while the doublescan and v_scan steps run unless a flag turns them
  // off. Odd values round down: 1125 becomes 562.
  if ((p->flags & DRM_MODE_FLAG_INTERLACE) && (adjust_flags & CRTC_INTERLACE_HALVE_V)) {
    p->crtc_v_display >>= 1;
    p->crtc_v_sync_start >>= 1;
    p->crtc_v_sync_end >>= 1;
    p->crtc_v_total >>= 1;
  }
  if (!(adjust_flags & CRTC_NO_DBLSCAN) && (p->flags & DRM_MODE_FLAG_DBLSCAN)) {
    p->crtc_v_display *= 2;
    p->crtc_v_sync_start *= 2;
    p->crtc_v_sync_end *= 2;
    p->crtc_v_total *= 2;
  }
  if (!(adjust_flags & CRTC_NO_VSCAN) && p->v_scan > 1) {
    p->crtc_v_display *= p->v_scan;
    p->crtc_v_sync_start *= p->v_scan;
    p->crtc_v_sync_end *= p->v_scan;
    p->crtc_v_total *= p->v_scan;
  }
  if ((adjust_flags & CRTC_STEREO_DOUBLE) && (p->flags & DRM_MODE_FLAG_3D_MASK) == DRM_MODE_FLAG_3D_FRAME_PACKING) {
    // Taken after the earlier adjustments and before the total changes. Frame packing stacks both
    // views in one frame: 1080 active of 1125 lines becomes 2205 of 2250, at twice the clock.
    unsigned vactive_space = p->crtc_v_total;  // the frame packing's active space
    p->crtc_clock *= 2;
    p->crtc_v_display += vactive_space;
    p->crtc_v_sync_start += vactive_space;
    p->crtc_v_sync_end += vactive_space;
    p->crtc_v_total += vactive_space;
  }
  // Blanking spans the sync pulse as well as the area outside the picture, hence the smaller start
  // and the larger end, even when the sync lies outside the usual order.
  p->crtc_v_blank_start = p->crtc_v_sync_start < p->crtc_v_display ? p->crtc_v_sync_start : p->crtc_v_display;
  p->crtc_v_blank_end = p->crtc_v_sync_end > p->crtc_v_total ? p->crtc_v_sync_end : p->crtc_v_total;
  p->crtc_h_blank_start = p->crtc_h_sync_start < p->crtc_h_display ? p->crtc_h_sync_start : p->crtc_h_display;
  p->crtc_h_blank_end = p->crtc_h_sync_end > p->crtc_h_total ? p->crtc_h_sync_end : p->crtc_h_total;
}

void drm_mode_crtc_display_size(const drm_display_mode* mode, int* hdisplay, int* vdisplay) {
  // Works on a copy, so the caller's crtc_ fields stay as they are. Without the halving flag,
  // interlaced modes report full frame height; frame-packed stereo reports both views and the gap
  // between them.
  drm_display_mode adjusted = *mode;
  drm_mode_set_crtc_timings(&adjusted, CRTC_STEREO_DOUBLE | CRTC_NO_DBLSCAN | CRTC_NO_VSCAN);
  *hdisplay = adjusted.crtc_h_display;
  *vdisplay = adjusted.crtc_v_display;
}

// --- comparison ---

namespace {

bool timings_equal(const drm_display_mode* a, const drm_display_mode* b) {
  return a->h_display == b->h_display && a->h_sync_start == b->h_sync_start && a->h_sync_end == b->h_sync_end &&
         a->h_total == b->h_total && a->h_skew == b->h_skew && a->v_display == b->v_display &&
         a->v_sync_start == b->v_sync_start && a->v_sync_end == b->v_sync_end && a->v_total == b->v_total &&
         a->v_scan == b->v_scan;
}

bool clocks_equal(const drm_display_mode* a, const drm_display_mode* b) {
  // Compared as periods in picoseconds, so clocks a rounding apart match.
  if (a->clock && b->clock) return 1000000000 / a->clock == 1000000000 / b->clock;
  // Reached when at least one clock is 0: such a mode matches only another with clock 0. Above,
  // 148490 and 148500 both give 6734 and match, while 148501 gives 6733 and does not.
  return a->clock == b->clock;
}

}  // namespace

bool drm_mode_match(const drm_display_mode* a, const drm_display_mode* b, unsigned match_flags) {
  // Two null modes match and a null never matches a mode, whatever the flags ask for. Past this
  // point, only the requested aspects are compared.
  if (!a && !b) return true;
  if (!a || !b) return false;
  if ((match_flags & DRM_MODE_MATCH_TIMINGS) && !timings_equal(a, b)) return false;
  if ((match_flags & DRM_MODE_MATCH_CLOCK) && !clocks_equal(a, b)) return false;
  // The stereo bits are masked out here and compared on their own below, so callers can ignore a
  // stereo difference without ignoring the other flags.
  if ((match_flags & DRM_MODE_MATCH_FLAGS) &&
      (a->flags & ~DRM_MODE_FLAG_3D_MASK) != (b->flags & ~DRM_MODE_FLAG_3D_MASK))
    return false;
  if ((match_flags & DRM_MODE_MATCH_3D_FLAGS) &&
      (a->flags & DRM_MODE_FLAG_3D_MASK) != (b->flags & DRM_MODE_FLAG_3D_MASK))
    return false;
  if ((match_flags & DRM_MODE_MATCH_ASPECT_RATIO) && a->picture_aspect != b->picture_aspect) return false;
  return true;
}

bool drm_mode_equal(const drm_display_mode* a, const drm_display_mode* b) {
  return drm_mode_match(a, b,
                        DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_CLOCK | DRM_MODE_MATCH_FLAGS |
                            DRM_MODE_MATCH_3D_FLAGS | DRM_MODE_MATCH_ASPECT_RATIO);
}

// Leaves out the picture aspect ratio as well as the clock.
bool drm_mode_equal_ignore_clock(const drm_display_mode* a, const drm_display_mode* b) {
  return drm_mode_match(a, b, DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_FLAGS | DRM_MODE_MATCH_3D_FLAGS);
}

bool drm_mode_equal_ignore_clock_stereo(const drm_display_mode* a, const drm_display_mode* b) {
  return drm_mode_match(a, b, DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_FLAGS);
}

// --- validation ---

drm_mode_status drm_mode_validate_for_device(drm_device* dev, const drm_display_mode* mode) {
  if (mode->type & ~DRM_MODE_TYPE_ALL) return MODE_BAD;
  if (mode->flags & ~DRM_MODE_FLAG_ALL) return MODE_BAD;
  if (((mode->flags & DRM_MODE_FLAG_3D_MASK) >> DRM_MODE_FLAG_3D_SHIFT) > DRM_MODE_FLAG_3D_MAX) return MODE_BAD;
  if (mode->clock == 0) return MODE_CLOCK_LOW;
  // Requires display ≤ sync start ≤ sync end ≤ total; equal neighbours pass, so a porch or a pulse
  // of zero width is accepted.
  if (mode->h_display == 0 || mode->h_sync_start < mode->h_display || mode->h_sync_end < mode->h_sync_start ||
      mode->h_total < mode->h_sync_end)
    return MODE_H_ILLEGAL;
  if (mode->v_display == 0 || mode->v_sync_start < mode->v_display || mode->v_sync_end < mode->v_sync_start ||
      mode->v_total < mode->v_sync_end)
    return MODE_V_ILLEGAL;
  // The driver's check comes last, so it sees only modes that passed the general checks. A null
  // dev or a missing hook skips it.
  if (dev && dev->mode_config.funcs && dev->mode_config.funcs->mode_valid)
    return dev->mode_config.funcs->mode_valid(dev, mode);
  return MODE_OK;
}

drm_mode_status drm_mode_validate_max_size(const drm_display_mode* mode, int maxX, int maxY) {
  // A limit of 0 or less means no limit in that direction.
  if (maxX > 0 && mode->h_display > maxX) return MODE_VIRTUAL_X;
  if (maxY > 0 && mode->v_display > maxY) return MODE_VIRTUAL_Y;
  return MODE_OK;
}

const char* drm_mode_status_name(int status) {
  int index = status + 3;
  if (WARN_ON(index < 0 || index >= static_cast<int>(ARRAY_SIZE(kModeStatusNames)))) return "";
  return kModeStatusNames[index];
}

// --- mode lists ---

void drm_mode_list_prune(drm_device* dev, list_head* mode_list, bool verbose) {
  drm_display_mode *mode, *t;
  // The safe iterator fetches the next entry beforehand, because the current mode may be freed in
  // the body.
  list_for_each_entry_safe(mode, t, mode_list, head) {
    if (mode->status == MODE_OK) continue;
    list_del(&mode->head);
    if (verbose) {
      drm_mode_log_modeline(mode);
      DRM_DEBUG_KMS("Not using %s mode: %s\n", mode->name, drm_mode_status_name(mode->status));
    }
    drm_mode_destroy(dev, mode);
  }
}

int drm_mode_sort_compare(void* priv, const list_head* lh_a, const list_head* lh_b) {
  const drm_display_mode* a = list_entry(const_cast<list_head*>(lh_a), drm_display_mode, head);
  const drm_display_mode* b = list_entry(const_cast<list_head*>(lh_b), drm_display_mode, head);
  bool a_pref = a->type & DRM_MODE_TYPE_PREFERRED;
  bool b_pref = b->type & DRM_MODE_TYPE_PREFERRED;
  // A negative result puts a first: preferred modes lead, then larger area, higher refresh and
  // higher clock. list_sort is stable, so full ties keep their order.
  if (a_pref != b_pref) return a_pref ? -1 : 1;
  // 64-bit areas: two 16-bit products need not fit an int difference.
  s64 area_a = static_cast<s64>(a->h_display) * a->v_display;
  s64 area_b = static_cast<s64>(b->h_display) * b->v_display;
  if (area_a != area_b) return area_b > area_a ? 1 : -1;
  int ref_a = drm_mode_vrefresh(a);
  int ref_b = drm_mode_vrefresh(b);
  if (ref_a != ref_b) return ref_b > ref_a ? 1 : -1;
  if (a->clock != b->clock) return b->clock > a->clock ? 1 : -1;
  return 0;
}

void drm_mode_sort(list_head* mode_list) { list_sort(nullptr, mode_list, drm_mode_sort_compare); }

void drm_connector_merge_probed_modes(drm_connector* connector) {
  WARN_ON(!drm_mode_config_mutex_held(connector->dev));
  drm_display_mode *pmode, *pt;
  list_for_each_entry_safe(pmode, pt, &connector->probed_modes, head) {
    bool found_it = false;
    drm_display_mode* mode;
    // Modes moved over in earlier rounds are searched too, so a duplicate within the probed list
    // is folded into its first occurrence.
    list_for_each_entry(mode, &connector->modes, head) {
      if (!drm_mode_equal(pmode, mode)) continue;
      found_it = true;
      // A stale entry is replaced whole: it takes the probed mode's status and type, and its old
      // type bits are dropped.
      if (mode->status == MODE_STALE) {
        drm_mode_copy(mode, pmode);
      } else if (!(mode->type & DRM_MODE_TYPE_PREFERRED) && (pmode->type & DRM_MODE_TYPE_PREFERRED)) {
        // The old type bits must be merged before the copy, which overwrites mode->type.
        // Afterwards the entry has the preferred mode's data and both sets of type bits.
        pmode->type |= mode->type;
        drm_mode_copy(mode, pmode);
      } else {
        mode->type |= pmode->type;
      }
      list_del(&pmode->head);
      drm_mode_destroy(connector->dev, pmode);
      // pmode is freed by now, so the search must not compare it again.
      break;
    }
    // The record itself moves to the modes list, so nothing is allocated or freed and the probed
    // list ends up empty.
    if (!found_it) list_move_tail(&pmode->head, &connector->modes);
  }
}

// --- the program-facing record ---

void drm_mode_to_uapi(drm_mode_modeinfo* out, const drm_display_mode* in) {
  out->clock = static_cast<u32>(in->clock);
  out->h_display = in->h_display;
  out->h_sync_start = in->h_sync_start;
  out->h_sync_end = in->h_sync_end;
  out->h_total = in->h_total;
  out->h_skew = in->h_skew;
  out->v_display = in->v_display;
  out->v_sync_start = in->v_sync_start;
  out->v_sync_end = in->v_sync_end;
  out->v_total = in->v_total;
  out->v_scan = in->v_scan;
  out->vrefresh = static_cast<u32>(drm_mode_vrefresh(in));
  out->flags = in->flags;
  switch (in->picture_aspect) {
    case HDMI_PICTURE_ASPECT_4_3:
    case HDMI_PICTURE_ASPECT_16_9:
    case HDMI_PICTURE_ASPECT_64_27:
    case HDMI_PICTURE_ASPECT_256_135:
      // The aspect ratio travels inside the flags word; drm_mode_from_uapi takes it out again. An
      // unknown value warns and leaves those bits as they were in the mode's flags.
      out->flags |= static_cast<u32>(in->picture_aspect) << DRM_MODE_FLAG_PIC_AR_SHIFT;
      break;
    case HDMI_PICTURE_ASPECT_NONE:
      break;
    default:
      WARN(1, "Invalid aspect ratio (0%x) on mode\n", static_cast<u32>(in->picture_aspect));
      break;
  }
  out->type = in->type;
  copy_mode_name(out->name, in->name);
}

int drm_mode_from_uapi(drm_device* dev, drm_display_mode* out, const drm_mode_modeinfo* in) {
  // Both values must fit a signed 32-bit field. The refresh is only range-checked; it is not
  // stored, as drm_mode_vrefresh derives it from the timings.
  if (in->clock > 0x7fffffffu || in->vrefresh > 0x7fffffffu) return -ERANGE;
  out->clock = static_cast<s32>(in->clock);
  out->h_display = in->h_display;
  out->h_sync_start = in->h_sync_start;
  out->h_sync_end = in->h_sync_end;
  out->h_total = in->h_total;
  out->h_skew = in->h_skew;
  out->v_display = in->v_display;
  out->v_sync_start = in->v_sync_start;
  out->v_sync_end = in->v_sync_end;
  out->v_total = in->v_total;
  out->v_scan = in->v_scan;
  out->flags = in->flags & ~DRM_MODE_FLAG_PIC_AR_MASK;
  // Unknown type bits are dropped silently, whereas flag bits outside the permitted set are kept
  // and refused by the validation below.
  out->type = static_cast<u8>(in->type & DRM_MODE_TYPE_ALL);
  copy_mode_name(out->name, in->name);
  u32 aspect = (in->flags & DRM_MODE_FLAG_PIC_AR_MASK) >> DRM_MODE_FLAG_PIC_AR_SHIFT;
  // From here on a failure leaves out partly filled, so the caller must not use it unless 0 is
  // returned.
  if (aspect > HDMI_PICTURE_ASPECT_256_135) return -EINVAL;
  out->picture_aspect = static_cast<hdmi_picture_aspect>(aspect);
  out->status = drm_mode_validate_for_device(dev, out);
  if (out->status != MODE_OK) return -EINVAL;
  // Runs last because it reads the base timings and flags; interlaced modes get the vertical
  // values of one field.
  drm_mode_set_crtc_timings(out, CRTC_INTERLACE_HALVE_V);
  return 0;
}

}  // namespace orv
