// Framebuffers of both display paths (tiling checks, format modifiers with
// their DCC planes, plane size checks), the driver's connector properties,
// scanout domains, display priority and CRTC scaling; the HDMI audio clock
// regeneration values, the scanline pitch rule and the console record.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_fourcc.h"
#include "include/uapi/drm_mode.h"

namespace orv {

struct drm_file;
struct drm_gem_object;
struct zeduve_bo;

struct zeduve_framebuffer {
  drm_framebuffer base;
  u64 tiling_flags;   // of the buffer object
  bool tmz_surface;   // the buffer was created encrypted
  u64 address;        // zero on the legacy path; the virtual display stores the pinned GPU address
};
inline zeduve_framebuffer* to_zeduve_framebuffer(drm_framebuffer* fb) {
  return container_of(fb, zeduve_framebuffer, base);
}

// Tiling-flag fields (GFX6-8 array and micro-tile mode; GFX9+ swizzle and DCC).
inline constexpr u32 ZEDUVE_TILING_ARRAY_MODE(u64 f) { return static_cast<u32>(f & 0xF); }
inline constexpr u32 ZEDUVE_TILING_MICRO_TILE_MODE(u64 f) { return static_cast<u32>((f >> 12) & 0x7); }
inline constexpr u32 ZEDUVE_TILING_SWIZZLE_MODE(u64 f) { return static_cast<u32>(f & 0x1F); }
inline constexpr u64 ZEDUVE_TILING_DCC_OFFSET_256B(u64 f) { return (f >> 5) & 0xFFFFFF; }
inline constexpr u64 ZEDUVE_TILING_DCC_PITCH_MAX(u64 f) { return (f >> 29) & 0x3FFF; }
inline constexpr bool ZEDUVE_TILING_DCC_INDEPENDENT_64B(u64 f) { return (f >> 43) & 1; }

// Format modifiers of this GPU vendor.
inline constexpr u64 DRM_FORMAT_MOD_VENDOR_DOV = 0x02;
inline constexpr u64 DOV_FMT_MOD = DRM_FORMAT_MOD_VENDOR_DOV << 56;
enum : u32 {
  DOV_FMT_MOD_TILE_VER_GFX9 = 1,
  DOV_FMT_MOD_TILE_VER_GFX10 = 2,
  DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS = 3,
};
// Field positions and widths.
struct dov_mod_field {
  u32 shift, bits;
};
inline constexpr dov_mod_field DOV_MOD_TILE_VERSION{0, 8}, DOV_MOD_TILE{8, 5}, DOV_MOD_DCC{13, 1},
    DOV_MOD_DCC_RETILE{14, 1}, DOV_MOD_DCC_PIPE_ALIGN{15, 1}, DOV_MOD_PIPE_XOR_BITS{21, 3},
    DOV_MOD_BANK_XOR_BITS{24, 3}, DOV_MOD_PACKERS{27, 3}, DOV_MOD_RB{30, 3}, DOV_MOD_PIPE{33, 3},
    DOV_MOD_DCC_INDEPENDENT_64B{48, 1}, DOV_MOD_DCC_INDEPENDENT_128B{49, 1}, DOV_MOD_DCC_MAX_COMPRESSED_BLOCK{50, 2},
    DOV_MOD_DCC_CONSTANT_ENCODE{52, 1};
inline constexpr u64 dov_mod_set(dov_mod_field f, u64 v) { return (v & ((1ull << f.bits) - 1)) << f.shift; }
inline constexpr u32 dov_mod_get(u64 m, dov_mod_field f) {
  return static_cast<u32>((m >> f.shift) & ((1ull << f.bits) - 1));
}
inline constexpr bool dov_mod_is_vendor(u64 m) { return (m >> 56) == DRM_FORMAT_MOD_VENDOR_DOV; }

extern const drm_mode_config_funcs zeduve_mode_funcs;

// The framebuffer creation of both display paths: the new framebuffer or an
// error pointer (-2 no object, -22 refused, -12 no memory, -512 interrupted).
drm_framebuffer* zeduve_display_user_framebuffer_create(drm_device* dev, drm_file* file,
                                                        const drm_mode_fb_cmd2* mode_cmd);
[[nodiscard]] int zeduve_display_gem_fb_init(drm_device* dev, zeduve_framebuffer* rfb,
                                             const drm_mode_fb_cmd2* mode_cmd, drm_gem_object* obj);
[[nodiscard]] int zeduve_display_gem_fb_verify_and_init(drm_device* dev, zeduve_framebuffer* rfb, drm_file* file,
                                                        const drm_mode_fb_cmd2* mode_cmd, drm_gem_object* obj);
// Checks the planes' buffers, derives the modifier, checks the sizes.
[[nodiscard]] int zeduve_display_verify_framebuffer(drm_device* dev, zeduve_framebuffer* rfb,
                                                    const drm_mode_fb_cmd2* mode_cmd);
// The DCC description of a format under a DCC modifier, or null.
const drm_format_info* zeduve_lookup_format_info(u32 format, u64 modifier);
// The domains a scanout buffer may live in: VRAM, plus GTT where allowed.
u32 zeduve_display_supported_domains(zeduve_device* adev, u64 bo_flags);
[[nodiscard]] int zeduve_display_modeset_create_props(zeduve_device* adev);
void zeduve_display_update_priority(zeduve_device* adev);
bool zeduve_display_crtc_scaling_mode_fixup(drm_crtc* crtc, const drm_display_mode* mode,
                                            const drm_display_mode* adjusted_mode);

// The display priority setting: fixed at 0 (automatic).
inline constexpr int zeduve_disp_priority = 0;

// --- HDMI audio clock regeneration --------------------------------------------

struct zeduve_afmt_acr {
  u32 clock;   // kHz
  int n_32khz, cts_32khz;
  int n_44_1khz, cts_44_1khz;
  int n_48khz, cts_48khz;
};
zeduve_afmt_acr zeduve_afmt_acr(u32 clock);
void zeduve_afmt_calc_cts(u32 clock, int* CTS, int* N, int freq);

// --- HDMI and DisplayPort audio formats ----------------------------------------

// The short-audio-descriptor registers of a legacy display engine's audio
// endpoint, in order (coding types 1-8, 10-12 and 14), and the words the
// connector's EDID gives them: for each coding type the descriptor with the
// most channels (channels | rates << 8 | byte 2 << 16), for PCM with the
// rates of every PCM descriptor as its stereo rates in bits 24-31; 0 for a
// type the EDID lacks.  A monitor without descriptors (no CTA-861 block, no
// audio data block) or whose descriptors cannot be read gets 0 in every
// word, so the endpoint advertises nothing of the monitor before it.
inline constexpr int ZEDUVE_AFMT_SAD_REGS = 12;
extern const u32 zeduve_afmt_sad_regs[ZEDUVE_AFMT_SAD_REGS];
void zeduve_afmt_sad_words(drm_connector* connector, u32 words[ZEDUVE_AFMT_SAD_REGS]);

// --- Scanline pitch and the console record -----------------------------------------

// Pitch in bytes of a scanline of `width` pixels (the tiled flag is unused).
int zeduve_align_pitch(zeduve_device* adev, int width, int cpp, bool tiled);

// The console record: no console framebuffer is made on this system; the
// record only marks which buffer would be the console's.
struct zeduve_fb_helper {
  drm_device* dev;
};
struct zeduve_fbdev {
  zeduve_fb_helper helper;
  zeduve_framebuffer rfb;
  zeduve_device* adev;
};

int zeduve_fbdev_init(zeduve_device* adev);
void zeduve_fbdev_fini(zeduve_device* adev);
void zeduve_fbdev_set_suspend(zeduve_device* adev, int state);
bool zeduve_fbdev_robj_is_fb(zeduve_device* adev, zeduve_bo* robj);
u64 zeduve_fbdev_total_size(zeduve_device* adev);

}  // namespace orv
