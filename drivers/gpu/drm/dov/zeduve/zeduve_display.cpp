// Framebuffers and display properties: framebuffer creation and checks,
// tiling flags to format modifiers (with the DCC metadata planes), plane size
// checks, the connector properties, scanout domains, display priority and
// the CRTC's scaling and underscan; the HDMI audio clock regeneration values,
// the scanline pitch rule and the console record.
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc_helper.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modeset_helper.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Turns a user's buffer handle and mode command into a checked framebuffer, and holds smaller
// helpers for properties, scaling, HDMI audio and the console buffer. Creation runs from
// zeduve_display_user_framebuffer_create through fb_init to zeduve_display_verify_framebuffer,
// which reads the buffer's tiling flags under reservation. When the device allows modifiers, it
// derives one from those flags if the caller gave none and then checks the planes against the
// buffer's size. Conversion has to come first because it fills in the DCC plane offsets and
// pitches and may replace fb->format. One buffer backs all planes, and each plane holds its own
// reference to it once verification succeeds.
constexpr int EINTR_RESTART = 512;

// floor(log2(v)), -1 for 0.
int ilog2_or_neg(u32 v) { return v ? 31 - __builtin_clz(v) : -1; }
// Unlike ilog2_or_neg this maps 0 to 0, so it can be subtracted without going negative; other
// values round down, 3 giving 1.
int ilog2_of(u32 v) { return v ? 31 - __builtin_clz(v) : 0; }

// Works for multiples that are not powers of two, and returns v unchanged when m is 0; 100 rounded
// to 64 is 128.
u64 round_up_to(u64 v, u64 m) { return m ? (v + m - 1) / m * m : v; }

void zeduve_display_output_poll_changed(drm_device*) {}

// drm_gem_fb_destroy drops one object reference for each plane of fb->format, which is why
// verification takes one for each.
constexpr drm_framebuffer_funcs zeduve_fb_funcs = {
    .destroy = drm_gem_fb_destroy,
    .create_handle = drm_gem_fb_create_handle,
};

// --- DCC format tables ------------------------------------------------------------

constexpr u32 fourcc(char a, char b, char c, char d) {
  // The first character lands in the lowest byte: X, R, 2, 4 gives 0x34325258. The u8 casts keep a
  // negative char from spreading into the upper bytes.
  return u32(u8(a)) | (u32(u8(b)) << 8) | (u32(u8(c)) << 16) | (u32(u8(d)) << 24);
}

struct dcc_format {
  u32 format;
  u8 depth;
  u8 cpp;
  bool alpha;
};
constexpr dcc_format dcc_formats[10] = {
    {fourcc('X', 'R', '2', '4'), 24, 4, false}, {fourcc('X', 'B', '2', '4'), 24, 4, false},
    {fourcc('A', 'R', '2', '4'), 32, 4, true},  {fourcc('A', 'B', '2', '4'), 32, 4, true},
    {fourcc('B', 'A', '2', '4'), 32, 4, true},  {fourcc('X', 'R', '3', '0'), 30, 4, false},
    {fourcc('X', 'B', '3', '0'), 30, 4, false}, {fourcc('A', 'R', '3', '0'), 30, 4, true},
    {fourcc('A', 'B', '3', '0'), 30, 4, true},  {fourcc('R', 'G', '1', '6'), 16, 2, false},
};

// Only plane 0 has a byte count; the metadata planes carry 0 and are described by the plane count
// alone.
constexpr drm_format_info dcc_info(const dcc_format& f, u8 planes) {
  return drm_format_info{.format = f.format,
                         .depth = f.depth,
                         .num_planes = planes,
                         .char_per_block = {f.cpp, 0, 0, 0},
                         .block_w = {1, 1, 1, 1},
                         .block_h = {1, 1, 1, 1},
                         .hsub = 1,
                         .vsub = 1,
                         .has_alpha = f.alpha,
                         .is_yuv = false};
}
template <u8 Planes>
struct dcc_table {
  drm_format_info info[10];
  constexpr dcc_table() : info{} {
    for (int i = 0; i < 10; i++) info[i] = dcc_info(dcc_formats[i], Planes);
  }
};
// Plane 0 is colour, plane 1 the DCC data used for display, plane 2 the DCC data used for
// rendering.
constexpr dcc_table<3> dcc_retile_formats;
// Colour and one DCC plane, which serves both display and rendering.
constexpr dcc_table<2> dcc_plain_formats;

// --- Modifier helpers ---------------------------------------------------------------

u32 zeduve_display_get_dcc_block_size(u64 modifier, bool rb_aligned, bool pipe_aligned) {
  const u32 ver = dov_mod_get(modifier, DOV_MOD_TILE_VERSION);
  switch (ver) {
    case DOV_FMT_MOD_TILE_VER_GFX9: {
      // The result is log2 of bytes and never falls below 12, that is 4096 bytes; three RB bits
      // with alignment give 13.
      const u32 rb = rb_aligned ? dov_mod_get(modifier, DOV_MOD_RB) : 0;
      return 10 + rb > 12 ? 10 + rb : 12;
    }
    case DOV_FMT_MOD_TILE_VER_GFX10:
    case DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS: {
      u32 pipes = dov_mod_get(modifier, DOV_MOD_PIPE_XOR_BITS);
      // On RB+ parts with as many packer bits as pipe bits, one more bit is counted: 4 and 4 with
      // pipe alignment give 8 + 5 = 13.
      if (ver == DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS && pipes > 1 && dov_mod_get(modifier, DOV_MOD_PACKERS) == pipes)
        ++pipes;
      const u32 bits = 8 + (pipe_aligned ? pipes : 0);
      return bits > 12 ? bits : 12;
    }
    default:
      // An unknown tile version gives 0, not an error.
      return 0;
  }
}

// Splits a block of 2^block_log2 bytes into pixels, an odd bit going to the width. A 64 KiB block
// at 4 bytes per pixel has 14 bits and is 128x128; at 2 bytes it has 15 and is 256x128.
void block_dims(u32 block_log2, u32 cpp, u32* w, u32* h) {
  const u32 pixel_log2 = block_log2 - static_cast<u32>(ilog2_of(cpp));
  const u32 w_log2 = (pixel_log2 + 1) / 2;
  *w = 1u << w_log2;
  *h = 1u << (pixel_log2 - w_log2);
}

int zeduve_display_verify_plane(drm_framebuffer* fb, int i, const drm_format_info* format, u32 block_w, u32 block_h,
                                u32 block_size_log2) {
  u32 width = fb->width, height = fb->height;
  // Only the format's own planes are subsampled; DCC planes, numbered past them, span the full
  // picture.
  if (i > 0 && i < format->num_planes) {
    width /= format->hsub ? format->hsub : 1;
    height /= format->vsub ? format->vsub : 1;
  }
  // DCC planes count as one byte per element, since the plain format has no entry for them.
  const u32 cpp = i < format->num_planes ? format->char_per_block[i] : 1;
  const u64 block_pitch = u64(block_w) * cpp;
  // Catches zero divisors before the modulo and division below.
  if (!block_pitch || !block_h) {
    DRM_DEBUG_KMS("pitch %d for plane %d is not a multiple of block pitch %d\n", fb->pitches[i], i,
                  static_cast<int>(block_pitch));
    return -EINVAL;
  }
  // Width in bytes rounded up to whole blocks: 1000 pixels of 4 bytes with 128-pixel blocks give
  // 4000, rounded up to 4096.
  const u64 min_pitch = round_up_to(u64(width) * cpp, block_pitch);
  if (fb->pitches[i] % block_pitch) {
    DRM_DEBUG_KMS("pitch %d for plane %d is not a multiple of block pitch %d\n", fb->pitches[i], i,
                  static_cast<int>(block_pitch));
    return -EINVAL;
  }
  if (fb->pitches[i] < min_pitch) {
    DRM_DEBUG_KMS("pitch %d for plane %d is less than minimum pitch %d\n", fb->pitches[i], i,
                  static_cast<int>(min_pitch));
    return -EINVAL;
  }
  const u64 block_size = 1ull << block_size_log2;
  if (fb->offsets[i] % block_size) {
    DRM_DEBUG_KMS("offset 0x%x for plane %d is not a multiple of block pitch 0x%x\n", fb->offsets[i], i,
                  static_cast<u32>(block_size));
    return -EINVAL;
  }
  // Whole blocks per row times whole block rows, plus the offset. For 1920x1080 at 4 bytes with 64
  // KiB blocks, pitch 7680 / 512 = 15 blocks, 1080 lines need 9 rows, and 135 x 65536 is 8847360
  // bytes.
  const u64 size = fb->offsets[i] + fb->pitches[i] / block_pitch * block_size * ((height + block_h - 1) / block_h);
  // All planes live in one buffer, so plane 0's object gives the size for each of them.
  const size_t have = fb->obj[0]->size;
  if (have < size) {
    DRM_DEBUG_KMS("BO size 0x%zx is less than 0x%llx required for plane %d\n", have,
                  static_cast<unsigned long long>(size), i);
    return -EINVAL;
  }
  return 0;
}

int verify_sizes(drm_framebuffer* fb) {
  // Looks the format up again by its code because fb->format may already be the DCC variant, whose
  // metadata planes have 0 bytes per block. With the plain format the first loop covers the colour
  // planes and leaves i at the first DCC plane.
  const drm_format_info* format = drm_format_info_lookup(fb->format->format);
  if (!format) return -EINVAL;
  const u64 modifier = fb->modifier;
  int i = 0;
  for (; i < format->num_planes; i++) {
    const u32 cpp = format->char_per_block[i];
    u32 block_w, block_h, block_log2;
    if (modifier == DRM_FORMAT_MOD_LINEAR) {
      if (!cpp) return -EINVAL;
      // A linear surface is treated as blocks of 256 bytes by one line, 64 pixels wide at 4 bytes
      // per pixel, which forces pitch and offset onto 256-byte steps.
      block_w = 256 / cpp;
      block_h = 1;
      block_log2 = 8;
    } else {
      const u32 swizzle = dov_mod_get(modifier, DOV_MOD_TILE);
      // Swizzle modes share a block size in groups of four: 24 to 27 all become 25 and mean 64
      // KiB. Modes 12 to 15 have no case and are refused.
      switch ((swizzle & ~3u) + 1) {
        case 1: block_log2 = 8; break;
        case 5: case 21: block_log2 = 12; break;
        case 9: case 17: case 25: block_log2 = 16; break;
        default:
          DRM_DEBUG_KMS("Swizzle mode with unknown block size: %d\n", swizzle);
          return -EINVAL;
      }
      if (!cpp) return -EINVAL;
      block_dims(block_log2, cpp, &block_w, &block_h);
    }
    const int r = zeduve_display_verify_plane(fb, i, format, block_w, block_h, block_log2);
    if (r) return r;
  }

  if (dov_mod_get(modifier, DOV_MOD_DCC)) {
    const u32 cpp0 = format->char_per_block[0];
    u32 block_w, block_h;
    if (dov_mod_get(modifier, DOV_MOD_DCC_RETILE)) {
      u32 bits = zeduve_display_get_dcc_block_size(modifier, false, false);
      // One DCC byte describes 256 bytes of colour, so a DCC block of 2^bits bytes covers 2^(bits
      // + 8) bytes of pixels.
      block_dims(bits + 8, cpp0, &block_w, &block_h);
      int r = zeduve_display_verify_plane(fb, i, format, block_w, block_h, bits);
      if (r) return r;
      ++i;
      // The second DCC plane is the rendering one, aligned to RBs and pipes; the display one
      // before it uses neither alignment. The order must match offsets 1 and 2 set by the
      // conversion.
      bits = zeduve_display_get_dcc_block_size(modifier, true, true);
      block_dims(bits + 8, cpp0, &block_w, &block_h);
      r = zeduve_display_verify_plane(fb, i, format, block_w, block_h, bits);
      if (r) return r;
    } else {
      const bool pipe_aligned = dov_mod_get(modifier, DOV_MOD_DCC_PIPE_ALIGN) != 0;
      const u32 bits = zeduve_display_get_dcc_block_size(modifier, true, pipe_aligned);
      block_dims(bits + 8, cpp0, &block_w, &block_h);
      const int r = zeduve_display_verify_plane(fb, i, format, block_w, block_h, bits);
      if (r) return r;
    }
  }
  return 0;
}

// The render DCC offset from the buffer's metadata, 0 when there is none.
u64 render_dcc_offset(zeduve_device* adev, zeduve_bo* bo) {
  u32 md[10] = {};
  u32 size = 0;
  const int r = zeduve_bo_reserve(bo, false);
  if (r) {
    // An interrupted reservation is not logged. Either way the result is 0, so the conversion
    // carries on without a separate rendering plane.
    if (r != -EINTR_RESTART && r != -EINTR) {
      printk(KERN_WARNING "zeduve: %p reserve failed\n", static_cast<void*>(bo));
      DRM_ERROR("Unable to reserve buffer: %d\n", r);
    }
    return 0;
  }
  const int got = zeduve_bo_get_metadata(bo, md, sizeof md, &size, nullptr);
  zeduve_bo_unreserve(bo);
  // All 40 bytes must be present, since the words at the end hold the offset, and the first word
  // must be 1.
  if (got || size < sizeof md || md[0] != 1) return 0;
  // Word 9 supplies bits 16 and up, the top byte of word 8 bits 8 to 15: 1 and 0x02000000 give
  // 0x10200.
  if (adev->family >= ZEDUVE_FAMILY_NV) return (u64(md[9]) << 16) | ((md[8] & 0xFF000000u) >> 16);
  // Older families keep bits 8 to 39 in word 9 and take bits 40 to 47 from bits 17 to 24 of word
  // 7.
  return (u64(md[9]) << 8) | (u64(md[7] & 0x1FE0000u) << 23);
}

// Builds the modifier from the tiling flags, and with DCC also writes offsets, pitches and
// fb->format. Swizzle mode 0 stays linear. Modifier and flag are stored only at the end, but an
// error can leave plane offsets already changed, so the caller must discard the framebuffer then.
int convert_tiling_flags_to_modifier(zeduve_device* adev, zeduve_framebuffer* afb) {
  drm_framebuffer* fb = &afb->base;
  const u64 tiling = afb->tiling_flags;
  u64 modifier = DRM_FORMAT_MOD_LINEAR;
  const u32 swizzle = ZEDUVE_TILING_SWIZZLE_MODE(tiling);
  if (tiling && swizzle) {
    const bool has_xor = swizzle >= 16;
    int block_bits;
    // The same groups of four as in verify_sizes, so what is accepted here has a known block size
    // there.
    switch (swizzle >> 2) {
      case 0: block_bits = 8; break;
      case 1: case 5: block_bits = 12; break;
      case 2: case 4: case 6: block_bits = 16; break;
      default: return -EINVAL;
    }
    u32 version = adev->asic_type >= CHIP_ROROZE_ZARUZOR ? DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS
                  : adev->family == ZEDUVE_FAMILY_NV     ? DOV_FMT_MOD_TILE_VER_GFX10
                                                         : DOV_FMT_MOD_TILE_VER_GFX9;
    switch (swizzle & 3) {
      case 0: return -EINVAL;
      case 1:
        // Without XOR bits this layout is the same on all these generations, so it carries the
        // GFX9 version and compares equal between them. The next case does the same except at 4
        // bytes per pixel, where the layouts differ.
        if (!has_xor) version = DOV_FMT_MOD_TILE_VER_GFX9;
        break;
      case 2:
        if (!has_xor && fb->format->char_per_block[0] != 4) version = DOV_FMT_MOD_TILE_VER_GFX9;
        break;
      default:
        break;
    }
    const auto& cfg = adev->gfx.config.gb_addr_config_fields;
    const int pipes = ilog2_or_neg(cfg.num_pipes);
    int pipe_xor = 0, bank_xor = 0, packers = 0, rb = 0;
    auto min = [](int a, int b) { return a < b ? a : b; };
    if (has_xor) {
      if (version == DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS) {
        // A block has block_bits - 8 address bits above its 256-byte part, and pipes take theirs
        // before packers. With a 16-bit block, 16 pipes and 8 packers, pipe_xor is 4 and packers
        // min(4, 3) = 3.
        pipe_xor = min(block_bits - 8, pipes);
        packers = min(block_bits - 8 - pipe_xor, ilog2_or_neg(cfg.num_pkrs));
      } else if (version == DOV_FMT_MOD_TILE_VER_GFX10) {
        pipe_xor = min(block_bits - 8, pipes);
      } else {
        const int se = ilog2_or_neg(cfg.num_se), rb_per_se = ilog2_or_neg(cfg.num_rb_per_se);
        // Log2 values are added where the counts multiply: 4 engines with 4 RBs each give 2 + 2 =
        // 4, for 16 RBs.
        rb = se + rb_per_se;
        pipe_xor = min(block_bits - 8, pipes + se);
        // Banks get what the pipes leave: with a 16-bit block, 16 pipes and 4 engines, pipe_xor is
        // 6, so at most 2 bank bits remain.
        bank_xor = min(block_bits - 8 - pipe_xor, ilog2_or_neg(cfg.num_banks));
      }
    }
    modifier = DOV_FMT_MOD | dov_mod_set(DOV_MOD_TILE, swizzle) | dov_mod_set(DOV_MOD_TILE_VERSION, version) |
               dov_mod_set(DOV_MOD_PIPE_XOR_BITS, u64(pipe_xor)) | dov_mod_set(DOV_MOD_BANK_XOR_BITS, u64(bank_xor)) |
               dov_mod_set(DOV_MOD_PACKERS, u64(packers));

    // Stored in units of 256 bytes; 0 means the buffer has no DCC data.
    const u64 dcc_offset = ZEDUVE_TILING_DCC_OFFSET_256B(tiling);
    if (dcc_offset) {
      const bool i64 = ZEDUVE_TILING_DCC_INDEPENDENT_64B(tiling);
      const bool i128 = version >= DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS;
      const bool constant_encode =
          adev->asic_type > CHIP_DADED || (adev->asic_type == CHIP_DADED && adev->external_rev_id >= 0x81);
      const u32 max_cblock = i64 ? 0 : version >= DOV_FMT_MOD_TILE_VER_GFX10_RBPLUS ? 1 : 2;
      modifier |= dov_mod_set(DOV_MOD_DCC, 1) | dov_mod_set(DOV_MOD_DCC_CONSTANT_ENCODE, constant_encode) |
                  dov_mod_set(DOV_MOD_DCC_INDEPENDENT_64B, i64) | dov_mod_set(DOV_MOD_DCC_INDEPENDENT_128B, i128) |
                  dov_mod_set(DOV_MOD_DCC_MAX_COMPRESSED_BLOCK, max_cblock);
      // Summed in 64 bits so that an offset too large for the 32-bit field is refused instead of
      // truncated.
      const u64 off1 = fb->offsets[0] + dcc_offset * 256;
      if (off1 > 0xFFFFFFFFull) return -EINVAL;
      fb->offsets[1] = static_cast<u32>(off1);
      fb->pitches[1] = static_cast<u32>(ZEDUVE_TILING_DCC_PITCH_MAX(tiling) + 1);

      const u64 render = render_dcc_offset(adev, gem_to_zeduve_bo(fb->obj[0]));
      // A rendering offset equal to the display one means that a single DCC surface serves both
      // and no third plane is needed. One that does not fit 32 bits is ignored, not treated as an
      // error.
      if (render && render != fb->offsets[1] && render < 0xFFFFFFFFull) {
        modifier |= dov_mod_set(DOV_MOD_DCC_RETILE, 1);
        fb->offsets[2] = static_cast<u32>(render);
        int dcc_block_bits;
        if (adev->family < ZEDUVE_FAMILY_NV) {
          modifier |= dov_mod_set(DOV_MOD_RB, u64(rb)) | dov_mod_set(DOV_MOD_PIPE, u64(pipes));
          // This is the aligned DCC block size plus 8, the figure verify_sizes works out for this
          // plane: max(10 + rb, 12) + 8. The pitch below has to agree with it or the check rejects
          // the framebuffer.
          dcc_block_bits = 18 + rb > 20 ? 18 + rb : 20;
        } else {
          const int extra = adev->asic_type >= CHIP_ROROZE_ZARUZOR && pipes == packers && pipes > 1 ? 1 : 0;
          dcc_block_bits = 16 + pipes + extra > 20 ? 16 + pipes + extra : 20;
        }
        dcc_block_bits -= ilog2_of(fb->format->char_per_block[0]);
        // Half of the pixel bits, rounded up, are the block's width, as in block_dims. 20 bits at
        // 4 bytes per pixel leave 18, so blocks are 512 wide and a width of 1920 gets pitch 2048.
        fb->pitches[2] = static_cast<u32>(round_up_to(fb->width, 1ull << ((dcc_block_bits + 1) / 2)));
      }
      const drm_format_info* info = zeduve_lookup_format_info(fb->format->format, modifier);
      if (!info) return -EINVAL;
      // The replacement has two or three planes, so the reference loop in the verification also
      // covers the DCC planes.
      fb->format = info;
    }
  }
  fb->modifier = modifier;
  // Marks the modifier as present, so the framebuffer is not converted a second time.
  fb->flags |= DRM_MODE_FB_MODIFIERS;
  return 0;
}

// Shared by all devices: the warning appears once for the driver, not once per card.
constinit bool gfx9_warned = false;

// Write-combined GTT mappings are not supported on this system.
constexpr bool zeduve_bo_support_uswc() { return false; }

}  // namespace

const drm_mode_config_funcs zeduve_mode_funcs = {
    .fb_create = zeduve_display_user_framebuffer_create,
    .output_poll_changed = zeduve_display_output_poll_changed,
};

// Answers only for vendor modifiers with DCC and returns null otherwise, also for formats outside
// the ten. The entries are static, so fb->format may keep the pointer.
const drm_format_info* zeduve_lookup_format_info(u32 format, u64 modifier) {
  if (!dov_mod_is_vendor(modifier) || !dov_mod_get(modifier, DOV_MOD_DCC)) return nullptr;
  const bool retile = dov_mod_get(modifier, DOV_MOD_DCC_RETILE) != 0;
  const drm_format_info* table = retile ? dcc_retile_formats.info : dcc_plain_formats.info;
  for (int i = 0; i < 10; i++)
    if (table[i].format == format) return &table[i];
  return nullptr;
}

// Expects fb->obj[0] to be set without a reference of its own. On success every plane slot holds
// the object and one reference; the error returns come before any is taken.
int zeduve_display_verify_framebuffer(drm_device* dev, zeduve_framebuffer* rfb, const drm_mode_fb_cmd2* mode_cmd) {
  zeduve_device* adev = drm_to_adev(dev);
  drm_framebuffer* fb = &rfb->base;
  if (!fb->format || !fb->obj[0]) return -EINVAL;
  for (int i = 1; i < fb->format->num_planes; i++) {
    if (mode_cmd->handles[i] != mode_cmd->handles[0]) {
      DRM_DEBUG_KMS("Plane 0 and %d have different BOs: %u vs. %u\n", i, mode_cmd->handles[0], mode_cmd->handles[i]);
      return -EINVAL;
    }
  }
  zeduve_bo* bo = gem_to_zeduve_bo(fb->obj[0]);
  int r = zeduve_bo_reserve(bo, false);
  if (r) {
    // Both interruption codes become the restart code, so the system call can be run again.
    if (r == -EINTR_RESTART || r == -EINTR) return -EINTR_RESTART;
    printk(KERN_WARNING "zeduve: %p reserve failed\n", static_cast<void*>(bo));
    DRM_ERROR("Unable to reserve buffer: %d\n", r);
    return r;
  }
  // The flags are copied while the buffer is reserved; everything below uses the copy after the
  // reservation has ended.
  zeduve_bo_get_tiling_flags(bo, &rfb->tiling_flags);
  rfb->tmz_surface = (bo->flags & ZEDUVE_GEM_CREATE_ENCRYPTED) != 0;
  zeduve_bo_unreserve(bo);

  // Without modifiers nothing else describes the layout, so the tiling flags alone decide whether
  // the buffer can be scanned out.
  if (!dev->mode_config.allow_fb_modifiers && !adev->enable_virtual_display) {
    if (adev->family >= ZEDUVE_FAMILY_AI && !gfx9_warned) {
      gfx9_warned = true;
      warn_at(__FILE__, __LINE__, 9, "%s %s: GFX9+ requires FB check based on format modifier\n",
              dev_driver_string(adev->dev), dev_name(adev->dev));
    }
    const u32 array_mode = ZEDUVE_TILING_ARRAY_MODE(rfb->tiling_flags);
    if (array_mode != 1) {
      const u32 micro = ZEDUVE_TILING_MICRO_TILE_MODE(rfb->tiling_flags);
      if (micro != 0 && micro != 3) {
        DRM_DEBUG_KMS("Micro tile mode %llu not supported for scanout\n", static_cast<unsigned long long>(micro));
        return -EINVAL;
      }
    }
  }
  // A modifier supplied with the request is kept; only framebuffers without one are converted.
  if (dev->mode_config.allow_fb_modifiers && !(fb->flags & DRM_MODE_FB_MODIFIERS)) {
    r = convert_tiling_flags_to_modifier(adev, rfb);
    if (r) {
      DRM_DEBUG_KMS("Failed to convert tiling flags 0x%llX to a modifier",
                    static_cast<unsigned long long>(rfb->tiling_flags));
      return r;
    }
  }
  if (dev->mode_config.allow_fb_modifiers) {
    r = verify_sizes(fb);
    if (r) return r;
  }
  // Must follow the conversion, which may have raised num_planes. Slot 0 takes a reference too,
  // because until now it only borrowed the pointer.
  for (int i = 0; i < fb->format->num_planes; i++) {
    drm_gem_object_get(fb->obj[0]);
    fb->obj[i] = fb->obj[0];
  }
  return 0;
}

namespace {

// Drops the plane references the verification took (a failed registration).
void drop_plane_refs(drm_framebuffer* fb, drm_gem_object* obj) {
  // Undoes the reference loop of the verification. Clearing each slot as it goes keeps a reference
  // from being dropped twice.
  for (int i = 0; i < 4; i++) {
    if (fb->obj[i] == obj) {
      drm_gem_object_put(obj);
      fb->obj[i] = nullptr;
    }
  }
}

// Shared body of both entry points; verify adds the test of format and modifier against the
// planes. On failure no reference taken here remains and obj[0] is null, so the caller only has to
// free its own memory and reference.
int fb_init(drm_device* dev, zeduve_framebuffer* rfb, const drm_mode_fb_cmd2* mode_cmd, drm_gem_object* obj,
            bool verify) {
  drm_framebuffer* fb = &rfb->base;
  fb->obj[0] = obj;
  drm_modeset_helper_fill_fb(dev, fb, mode_cmd);
  int r = 0;
  if (verify && !drm_any_plane_has_format(dev, mode_cmd->pixel_format, mode_cmd->modifier[0])) {
    DRM_DEBUG_KMS("unsupported pixel format %p4cc / modifier 0x%llx\n", static_cast<const void*>(&mode_cmd->pixel_format),
                  static_cast<unsigned long long>(mode_cmd->modifier[0]));
    r = -EINVAL;
  }
  if (!r) r = zeduve_display_verify_framebuffer(dev, rfb, mode_cmd);
  if (!r) {
    r = drm_framebuffer_init(dev, fb, &zeduve_fb_funcs);
    // Needed only here: a failure before registration happens before plane references exist.
    if (r) drop_plane_refs(fb, obj);
  }
  if (r) {
    if (verify) DRM_DEBUG_KMS("Failed to verify and init gem fb: %d\n", r);
    else DRM_DEBUG_KMS("Failed to init gem fb: %d\n", r);
    fb->obj[0] = nullptr;
  }
  return r;
}

}  // namespace

int zeduve_display_gem_fb_init(drm_device* dev, zeduve_framebuffer* rfb, const drm_mode_fb_cmd2* mode_cmd,
                               drm_gem_object* obj) {
  return fb_init(dev, rfb, mode_cmd, obj, false);
}

int zeduve_display_gem_fb_verify_and_init(drm_device* dev, zeduve_framebuffer* rfb, drm_file*,
                                          const drm_mode_fb_cmd2* mode_cmd, drm_gem_object* obj) {
  return fb_init(dev, rfb, mode_cmd, obj, true);
}

// The lookup takes a reference that is dropped on every path. After success the plane references
// keep the buffer alive, and after a failure nothing else holds it on behalf of this framebuffer.
drm_framebuffer* zeduve_display_user_framebuffer_create(drm_device* dev, drm_file* file,
                                                        const drm_mode_fb_cmd2* mode_cmd) {
  drm_gem_object* obj = drm_gem_object_lookup(file, mode_cmd->handles[0]);
  if (!obj) {
    DRM_DEBUG_KMS("No GEM object associated to handle 0x%08X, can't create framebuffer\n", mode_cmd->handles[0]);
    return ERR_PTR<drm_framebuffer>(-ENOENT);
  }
  zeduve_bo* bo = gem_to_zeduve_bo(obj);
  // Imported buffers need scanout from GTT. zeduve_display_supported_domains currently reports
  // VRAM alone, so every imported buffer is refused here.
  if (obj->import_attach &&
      !(zeduve_display_supported_domains(drm_to_adev(dev), bo->flags) & ZEDUVE_GEM_DOMAIN_GTT)) {
    DRM_DEBUG_KMS("Cannot create framebuffer from imported dma_buf\n");
    drm_gem_object_put(obj);
    return ERR_PTR<drm_framebuffer>(-EINVAL);
  }
  // Zeroed memory matters: drop_plane_refs compares all four object slots, and unused ones must be
  // null.
  auto* rfb = static_cast<zeduve_framebuffer*>(kzalloc(sizeof(zeduve_framebuffer), GFP_KERNEL));
  if (!rfb) {
    drm_gem_object_put(obj);
    return ERR_PTR<drm_framebuffer>(-ENOMEM);
  }
  const int r = zeduve_display_gem_fb_verify_and_init(dev, rfb, file, mode_cmd, obj);
  drm_gem_object_put(obj);
  if (r) {
    kfree(rfb);
    return ERR_PTR<drm_framebuffer>(r);
  }
  return &rfb->base;
}

// --- Domains, properties, priority ---------------------------------------------------

u32 zeduve_display_supported_domains(zeduve_device* adev, u64 bo_flags) {
  u32 domain = ZEDUVE_GEM_DOMAIN_VRAM;
  // zeduve_bo_support_uswc returns false, so this branch is not taken and the answer is VRAM for
  // every chip.
  if ((bo_flags & ZEDUVE_GEM_CREATE_CPU_GTT_USWC) && zeduve_bo_support_uswc() &&
      zeduve_device_asic_has_dc_support(adev->asic_type)) {
    switch (adev->asic_type) {
      case CHIP_ZOZEDEZ:
      case CHIP_RERADO:
      case CHIP_VAZEZI:
      case CHIP_VEROZUD:
      case CHIP_VEZUDO_DURO:
        domain |= ZEDUVE_GEM_DOMAIN_GTT;
        break;
      case CHIP_DADED:
        if (adev->apu_flags & (ZEDUVE_APU_IS_DADED2 | ZEDUVE_APU_IS_ZUVEVUZ)) domain |= ZEDUVE_GEM_DOMAIN_GTT;
        break;
      default:
        break;
    }
  }
  return domain;
}

namespace {
// zeduve_display_crtc_scaling_mode_fixup compares underscan_type with these numbers, 1 for on and
// 2 for auto, so they must stay as they are.
constexpr drm_prop_enum_list underscan_enum_list[] = {{0, "off"}, {1, "on"}, {2, "auto"}};
constexpr drm_prop_enum_list audio_enum_list[] = {{0, "off"}, {1, "on"}, {2, "auto"}};
constexpr drm_prop_enum_list dither_enum_list[] = {{0, "off"}, {1, "on"}};
}  // namespace

int zeduve_display_modeset_create_props(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  zeduve_mode_info& mi = adev->mode_info;
  mi.coherent_mode_property = drm_property_create_range(dev, 0, "coherent", 0, 1);
  if (!mi.coherent_mode_property) return -ENOMEM;
  mi.load_detect_property = drm_property_create_range(dev, 0, "load detection", 0, 1);
  if (!mi.load_detect_property) return -ENOMEM;
  (void)drm_mode_create_scaling_mode_property(dev);
  mi.underscan_property = drm_property_create_enum(dev, 0, "underscan", underscan_enum_list, 3);
  mi.underscan_hborder_property = drm_property_create_range(dev, 0, "underscan hborder", 0, 128);
  if (!mi.underscan_hborder_property) return -ENOMEM;
  mi.underscan_vborder_property = drm_property_create_range(dev, 0, "underscan vborder", 0, 128);
  if (!mi.underscan_vborder_property) return -ENOMEM;
  mi.audio_property = drm_property_create_enum(dev, 0, "audio", audio_enum_list, 3);
  mi.dither_property = drm_property_create_enum(dev, 0, "dither", dither_enum_list, 2);
  if (zeduve_device_has_dc_support(adev)) {
    mi.abm_level_property = drm_property_create_range(dev, 0, "abm level", 0, 4);
    if (!mi.abm_level_property) return -ENOMEM;
  }
  return 0;
}

// Only 1 and 2 are taken over from the setting; any other value becomes 0.
void zeduve_display_update_priority(zeduve_device* adev) {
  adev->mode_info.disp_priority = zeduve_disp_priority == 1 || zeduve_disp_priority == 2 ? zeduve_disp_priority : 0;
}

namespace {
// 480 lines count only at a width of 720, so 640x480 is not an HDTV mode; 576, 720 and 1080 lines
// count at any width.
bool is_hdtv_mode(const drm_display_mode* mode) {
  return (mode->v_display == 480 && mode->h_display == 720) || mode->v_display == 576 || mode->v_display == 720 ||
         mode->v_display == 1080;
}
}  // namespace

// Works out borders, scaler type and ratios for the CRTC and always returns true. If several
// encoders drive the CRTC, the last one walked decides the ratios.
bool zeduve_display_crtc_scaling_mode_fixup(drm_crtc* crtc, const drm_display_mode* mode,
                                            const drm_display_mode* adjusted_mode) {
  drm_device* dev = crtc->dev;
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  u32 src_v = 1, dst_v = 1, src_h = 1, dst_h = 1;
  zc->h_border = 0;
  zc->v_border = 0;
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (encoder->crtc != crtc) continue;
    zeduve_encoder* ze = to_zeduve_encoder(encoder);
    drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
    // Scaling is used only when the mode is smaller than the panel in at least one direction:
    // 1280x720 on a 1920x1080 panel takes the encoder's type, 1920x1080 turns scaling off.
    if (ze->rmx_type == RMX_OFF) zc->rmx_type = RMX_OFF;
    else if (mode->h_display < ze->native_mode.h_display || mode->v_display < ze->native_mode.v_display)
      zc->rmx_type = ze->rmx_type;
    else zc->rmx_type = RMX_OFF;
    drm_mode_copy(&zc->native_mode, &ze->native_mode);
    src_v = crtc->mode.v_display;
    dst_v = zc->native_mode.v_display;
    src_h = crtc->mode.h_display;
    dst_h = zc->native_mode.h_display;

    // An encoder may have no connector, or a connector without an EDID; either counts as not HDMI.
    const bool hdmi = connector && to_zeduve_connector(connector)->edid &&
                      drm_edid_is_hdmi_monitor(zeduve_connector_edid(connector));
    if (!(adjusted_mode->flags & DRM_MODE_FLAG_INTERLACE) &&
        (ze->underscan_type == 1 || (ze->underscan_type == 2 && hdmi && is_hdtv_mode(mode)))) {
      // A border of 0 asks for the default: 1920 / 32 + 16 = 76 pixels on each side, and 1080 / 32
      // + 16 = 49 lines.
      zc->h_border = ze->underscan_hborder ? ze->underscan_hborder : mode->h_display / 32 + 16;
      zc->v_border = ze->underscan_vborder ? ze->underscan_vborder : mode->v_display / 32 + 16;
      zc->rmx_type = RMX_FULL;
      src_v = crtc->mode.v_display;
      src_h = crtc->mode.h_display;
      // The picture shrinks by a border on both sides, so with the default borders 1920x1080 is
      // shown in 1768x982. This replaces the panel size chosen above.
      dst_v = crtc->mode.v_display - zc->v_border * 2;
      dst_h = crtc->mode.h_display - zc->h_border * 2;
    }
  }
  if (zc->rmx_type != RMX_OFF) {
    // 20.12 fixed point, divided in 64 bits: the source shifted by 25 does
    // not fit 32 bits from 128 pixels on.
    auto scale = [](u32 src, u32 dst) -> u32 {
      const u64 d = u64(dst) << 12;
      if (!d) return dfixed_const(1);
      // Keeps one bit more than needed so that adding 1 and halving rounds to nearest. 1280 to
      // 1920 gives 5461, then 2731, which is 0.6667 in 4096ths. A target of 0 gives a ratio of 1
      // instead of a division by zero.
      const u64 q = ((u64(src) << 12) << 13) / d;
      return static_cast<u32>((q + 1) >> 1);
    };
    zc->vsc.full = scale(src_v, dst_v);
    zc->hsc.full = scale(src_h, dst_h);
  } else {
    zc->vsc.full = dfixed_const(1);
    zc->hsc.full = dfixed_const(1);
  }
  return true;
}

// --- HDMI audio clock regeneration ------------------------------------------------------

namespace {
// Clocks are in kHz, and each N and CTS pair satisfies 128 x rate x CTS = clock x 1000 x N. For
// 25200 at 32 kHz that is N 4096 with CTS 25200.
constexpr struct zeduve_afmt_acr acr_table[10] = {
    {25175, 4096, 25175, 28224, 125875, 6144, 25175},  {25200, 4096, 25200, 6272, 28000, 6144, 25200},
    {27000, 4096, 27000, 6272, 30000, 6144, 27000},    {27027, 4096, 27027, 6272, 30030, 6144, 27027},
    {54000, 4096, 54000, 6272, 60000, 6144, 54000},    {54054, 4096, 54054, 6272, 60060, 6144, 54054},
    {74176, 4096, 74176, 5733, 75335, 6144, 74176},    {74250, 4096, 74250, 6272, 82500, 6144, 74250},
    {148352, 4096, 148352, 5733, 150670, 6144, 148352}, {148500, 4096, 148500, 6272, 165000, 6144, 148500},
};

// Euclid's algorithm; the result is 0 only when both arguments are 0, which the caller tests
// before dividing.
u64 gcd64(u64 a, u64 b) {
  while (b) {
    const u64 t = a % b;
    a = b;
    b = t;
  }
  return a;
}
}  // namespace

void zeduve_afmt_calc_cts(u32 clock, int* CTS, int* N, int freq) {
  // 64-bit arithmetic: clock x 1000 overflows 32 bits above 2.1 GHz, and the
  // multiplied pair may too.
  u64 n = 128ull * static_cast<u32>(freq);
  u64 cts = u64(clock) * 1000;
  const u64 div = gcd64(n, cts);
  if (div) {
    n /= div;
    cts /= div;
  }
  // The reduced pair is scaled back up by one common factor, which keeps its ratio, until N
  // reaches at least 128 x rate / 1000. For 74250 at 48 kHz, 6144000 and 74250000 reduce to 1024
  // and 12375; a factor of 6 gives 6144 and 74250, as in the table.
  const u64 ideal = 128ull * static_cast<u32>(freq) / 1000;
  const u64 mul = n ? (ideal + n - 1) / n : 1;
  n *= mul ? mul : 1;
  cts *= mul ? mul : 1;
  if (n < 128ull * static_cast<u32>(freq) / 1500)
    printk(KERN_WARNING "zeduve: Calculated ACR N value is too small. You may experience audio problems.\n");
  // Out of range only warns, and the pair is still returned. At 48 kHz the range for N is 4096 to
  // 20480.
  if (n > 128ull * static_cast<u32>(freq) / 300)
    printk(KERN_WARNING "zeduve: Calculated ACR N value is too large. You may experience audio problems.\n");
  *N = static_cast<int>(n);
  *CTS = static_cast<int>(cts);
  DRM_DEBUG("Calculated ACR timing N=%d CTS=%d for frequency %d\n", *N, *CTS, freq);
}

struct zeduve_afmt_acr zeduve_afmt_acr(u32 clock) {
  // Only an exact clock match uses the table; one kHz off goes through the calculation.
  for (const struct zeduve_afmt_acr& row : acr_table)
    if (row.clock == clock) return row;
  struct zeduve_afmt_acr res = {};
  zeduve_afmt_calc_cts(clock, &res.cts_32khz, &res.n_32khz, 32000);
  zeduve_afmt_calc_cts(clock, &res.cts_44_1khz, &res.n_44_1khz, 44100);
  zeduve_afmt_calc_cts(clock, &res.cts_48khz, &res.n_48khz, 48000);
  res.clock = clock;
  return res;
}

// --- HDMI and DisplayPort audio formats ------------------------------------------------

namespace {
// The coding type of each descriptor register.
constexpr u8 kSadTypes[ZEDUVE_AFMT_SAD_REGS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14};
constexpr u8 kSadTypePcm = 1;
}  // namespace

// Slot i belongs to kSadTypes[i] and each register is 0x27 plus that type, so the gaps at 0x30 and
// 0x34 are types 9 and 13. Both arrays must change together.
const u32 zeduve_afmt_sad_regs[ZEDUVE_AFMT_SAD_REGS] = {0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
                                                        0x2E, 0x2F, 0x31, 0x32, 0x33, 0x35};

// Builds one word for each coding type from the monitor's descriptors. Words are cleared first, so
// a read error or a type that the monitor lacks leaves 0.
void zeduve_afmt_sad_words(drm_connector* connector, u32 words[ZEDUVE_AFMT_SAD_REGS]) {
  for (int i = 0; i < ZEDUVE_AFMT_SAD_REGS; i++) words[i] = 0;
  drm_cea_sad* sads = nullptr;
  const int count = drm_edid_read_sads(zeduve_connector_edid(connector), &sads);
  if (count < 0) {
    DRM_ERROR("Couldn't read SADs: %d\n", count);
    return;
  }
  for (int i = 0; i < ZEDUVE_AFMT_SAD_REGS; i++) {
    u32 value = 0;
    u8 stereo_freqs = 0;
    int max_channels = -1;
    for (int j = 0; j < count; j++) {
      const drm_cea_sad& sad = sads[j];
      if (sad.format != kSadTypes[i]) continue;
      // The descriptor with the most channels wins, and the first one on a tie. Starting at -1
      // lets a channel field of 0 count.
      if (sad.channels > max_channels) {
        value = sad.channels | static_cast<u32>(sad.freq) << 8 | static_cast<u32>(sad.byte2) << 16;
        max_channels = sad.channels;
      }
      // PCM goes on through all its descriptors to collect their rates; other types use the first
      // match only.
      if (sad.format == kSadTypePcm) stereo_freqs |= sad.freq;
      else break;
    }
    // The collected PCM rates go in the top byte. Descriptors (channels 1, rates 0x07, byte2 0x07)
    // and (7, 0x04, 0x01) give 0x07010407; other types leave that byte 0.
    words[i] = value | static_cast<u32>(stereo_freqs) << 24;
  }
  kfree(sads);
}

// --- Pitch and the console record ------------------------------------------------------

int zeduve_align_pitch(zeduve_device*, int width, int cpp, bool) {
  int mask;
  // Masks are in pixels; at 1, 2 and 4 bytes per pixel they all align the pitch to 256 bytes.
  switch (cpp) {
    case 1: mask = 255; break;
    case 2: mask = 127; break;
    case 3:
    case 4: mask = 63; break;
    default: mask = 0; break;
  }
  // The result is in bytes: 1366 pixels at 4 bytes round up to 1408 and give 5632. An unlisted
  // size is not aligned.
  return ((width + mask) & ~mask) * cpp;
}

int zeduve_fbdev_init(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  // With nothing to drive there is no console record, and this still counts as success, so the
  // functions below must cope with a null rfbdev.
  if (!adev->mode_config_initialized || list_empty(&dev->mode_config.connector_list)) return 0;
  auto* rfbdev = static_cast<zeduve_fbdev*>(kzalloc(sizeof(zeduve_fbdev), GFP_KERNEL));
  if (!rfbdev) return -ENOMEM;
  rfbdev->adev = adev;
  rfbdev->helper.dev = dev;
  adev->mode_info.rfbdev = rfbdev;
  dev->fb_helper = &rfbdev->helper;
  // The legacy helper turns unused outputs off only where this driver sets modes itself: not with
  // DC, a virtual display or a virtual function.
  if (!zeduve_device_has_dc_support(adev) && !adev->enable_virtual_display && !zeduve_sriov_vf(adev))
    drm_crtc_helper_disable_unused(dev);
  return 0;
}

void zeduve_fbdev_fini(zeduve_device* adev) {
  auto* rfbdev = static_cast<zeduve_fbdev*>(adev->mode_info.rfbdev);
  if (!rfbdev) return;
  drm_framebuffer* fb = &rfbdev->rfb.base;
  if (drm_gem_object* obj = fb->obj[0]) {
    const int planes = fb->format ? fb->format->num_planes : 1;
    // Returns the references that verification took for the planes. The console's own reference
    // stays until the end, so the buffer is still there to be unmapped and unpinned.
    for (int i = 0; i < planes; i++) drm_gem_object_put(obj);
    zeduve_bo* bo = gem_to_zeduve_bo(obj);
    // Unmapping and unpinning need the reservation.
    const int r = zeduve_bo_reserve(bo, true);
    if (r == 0) {
      zeduve_bo_kunmap(bo);
      zeduve_bo_unpin(bo);
      zeduve_bo_unreserve(bo);
    } else if (r != -EINTR_RESTART && r != -EINTR) {
      printk(KERN_WARNING "zeduve: %p reserve failed\n", static_cast<void*>(bo));
    }
    drm_gem_object_put(obj);
    fb->obj[0] = nullptr;
    drm_framebuffer_unregister_private(fb);
    // The framebuffer is embedded in rfbdev, so it must be unregistered and cleaned up before that
    // memory is freed.
    drm_framebuffer_cleanup(fb);
  }
  // fb_helper points into rfbdev and is cleared before the free so that it does not dangle.
  adev_to_drm(adev)->fb_helper = nullptr;
  kfree(rfbdev);
  adev->mode_info.rfbdev = nullptr;
}

void zeduve_fbdev_set_suspend(zeduve_device*, int) {}

// Compares buffer identity; without a console buffer the answer is false.
bool zeduve_fbdev_robj_is_fb(zeduve_device* adev, zeduve_bo* robj) {
  auto* rfbdev = static_cast<zeduve_fbdev*>(adev->mode_info.rfbdev);
  if (!rfbdev || !rfbdev->rfb.base.obj[0]) return false;
  return gem_to_zeduve_bo(rfbdev->rfb.base.obj[0]) == robj;
}

u64 zeduve_fbdev_total_size(zeduve_device* adev) {
  auto* rfbdev = static_cast<zeduve_fbdev*>(adev->mode_info.rfbdev);
  if (!rfbdev || !rfbdev->rfb.base.obj[0]) return 0;
  return zeduve_bo_size(gem_to_zeduve_bo(rfbdev->rfb.base.obj[0]));
}

}  // namespace orv
