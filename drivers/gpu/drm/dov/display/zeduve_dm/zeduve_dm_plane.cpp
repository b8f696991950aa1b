// Display Core planes from DRM plane states: pixel format, rotation,
// colour space, blending, tiling, DCC, plane size and scan-out address;
// scaling rectangles and the viewport and scale checks; and the pinning of
// framebuffers for scan-out around a commit.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_blend.h"
#include "include/drm/drm_color_mgmt.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The formats a plane can show, by their FourCC codes.
constexpr u32 kC8 = fourcc_code('C', '8', ' ', ' '), kRGB565 = fourcc_code('R', 'G', '1', '6'),
              kXRGB8888 = fourcc_code('X', 'R', '2', '4'), kARGB8888 = fourcc_code('A', 'R', '2', '4'),
              kRGBA8888 = fourcc_code('R', 'A', '2', '4'), kXBGR8888 = fourcc_code('X', 'B', '2', '4'),
              kABGR8888 = fourcc_code('A', 'B', '2', '4'), kXRGB2101010 = fourcc_code('X', 'R', '3', '0'),
              kARGB2101010 = fourcc_code('A', 'R', '3', '0'), kXBGR2101010 = fourcc_code('X', 'B', '3', '0'),
              kABGR2101010 = fourcc_code('A', 'B', '3', '0'), kXRGB16161616 = fourcc_code('X', 'R', '4', '8'),
              kARGB16161616 = fourcc_code('A', 'R', '4', '8'), kXBGR16161616 = fourcc_code('X', 'B', '4', '8'),
              kABGR16161616 = fourcc_code('A', 'B', '4', '8'), kXRGB16161616F = fourcc_code('X', 'R', '4', 'H'),
              kARGB16161616F = fourcc_code('A', 'R', '4', 'H'), kXBGR16161616F = fourcc_code('X', 'B', '4', 'H'),
              kABGR16161616F = fourcc_code('A', 'B', '4', 'H'), kNV21 = fourcc_code('N', 'V', '2', '1'),
              kNV12 = fourcc_code('N', 'V', '1', '2'), kP010 = fourcc_code('P', '0', '1', '0');

// Pairs a DRM FourCC with the Display Core's surface format. The X and the alpha variant of a
// layout share one surface format, so whether a framebuffer carries alpha can only be told from
// its FourCC, as fill_blending_from_plane_state does.
struct format_map_entry {
  u32 fourcc;
  surface_pixel_format format;
};
constexpr format_map_entry kFormatMap[] = {
    {kC8, SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS},
    {kRGB565, SURFACE_PIXEL_FORMAT_GRPH_RGB565},
    {kXRGB8888, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888},
    {kARGB8888, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888},
    {kXBGR8888, SURFACE_PIXEL_FORMAT_GRPH_ABGR8888},
    {kABGR8888, SURFACE_PIXEL_FORMAT_GRPH_ABGR8888},
    {kXRGB2101010, SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010},
    {kARGB2101010, SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010},
    {kXBGR2101010, SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010},
    {kABGR2101010, SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010},
    {kXRGB16161616, SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616},
    {kARGB16161616, SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616},
    {kXBGR16161616, SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616},
    {kABGR16161616, SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616},
    {kXRGB16161616F, SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F},
    {kARGB16161616F, SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F},
    {kXBGR16161616F, SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F},
    {kABGR16161616F, SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F},
    {kNV21, SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB},
    {kNV12, SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR},
    {kP010, SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB},
};

// Tiling-flag fields of the GPUs before the Zeda family.
constexpr u32 tiling_field(u64 flags, u32 shift, u32 bits) {
  // The mask is built in 64 bits and applied after the shift, so the result holds just the wanted
  // bits, right-aligned. With flags 0x24, shift 0 and 4 bits it yields 4, the 2D tiled mode below.
  return static_cast<u32>((flags >> shift) & ((1ull << bits) - 1));
}
// Compared with the low four bits of the tiling flags in fill_gfx8_tiling_info. Any other array
// mode takes neither branch there.
constexpr u32 kArrayMode2dTiledThin1 = 4;
constexpr u32 kArrayMode1dTiledThin1 = 2;
constexpr u32 kDisplayMicroTiling = 0;

// Smallest viewport the pipes take.
constexpr int kMinViewportWidth = 24;
// Both minimums are inclusive: the check in dm_plane_check_viewport_and_scaling refuses a visible
// part 23 pixels wide and accepts one of 24.
constexpr int kMinViewportHeight = 12;

// Scaling limits when nothing better is known, in thousandths.
constexpr int kDefaultMinDownscale = 250;
// A scale here is destination over source: 250 lets a plane shrink to a quarter of its source and
// 16000 lets it grow sixteenfold. dm_fill_scaling_info keeps these two only when it has no plane,
// device or framebuffer to ask about.
constexpr int kDefaultMaxUpscale = 16000;

// Rests on the order of the enum: a format counts as video if its value is at or above the video
// marker. A new RGB format must therefore be numbered below the marker, or it would be given a
// chroma plane and a YCbCr colour space.
bool is_video_format(surface_pixel_format format) { return format >= SURFACE_PIXEL_FORMAT_VIDEO_BEGIN; }

// Linear search of the table. On a miss *out is left as it was, so the caller must test the result
// before using the format.
bool map_format(u32 fourcc, surface_pixel_format* out) {
  for (const format_map_entry& e : kFormatMap) {
    if (e.fourcc != fourcc) continue;
    *out = e.format;
    return true;
  }
  return false;
}

// sRGB is written first, so RGB formats return at once with it and the encoding and range
// properties of the plane are ignored. For video formats an unknown encoding gives -EINVAL, and
// the output then still holds sRGB.
int fill_plane_color_space(const drm_plane_state* state, surface_pixel_format format, dc_color_space* color_space) {
  *color_space = COLOR_SPACE_SRGB;
  if (!is_video_format(format)) return 0;
  const bool full = state->color_range == DRM_COLOR_YCBCR_FULL_RANGE;
  switch (state->color_encoding) {
    case DRM_COLOR_YCBCR_BT601:
      *color_space = full ? COLOR_SPACE_YCBCR601 : COLOR_SPACE_YCBCR601_LIMITED;
      return 0;
    case DRM_COLOR_YCBCR_BT709:
      *color_space = full ? COLOR_SPACE_YCBCR709 : COLOR_SPACE_YCBCR709_LIMITED;
      return 0;
    case DRM_COLOR_YCBCR_BT2020:
      // BT.2020 is accepted in full range only. Limited range is refused here, while BT.601 and
      // BT.709 have a colour space for either range.
      if (!full) return -EINVAL;
      *color_space = COLOR_SPACE_BT2020_YCBCR;
      return 0;
    default:
      return -EINVAL;
  }
}

// Only overlays blend with what lies below them.
void fill_blending_from_plane_state(const drm_plane_state* state, bool* per_pixel_alpha, bool* global_alpha,
                                    int* global_alpha_value) {
  *per_pixel_alpha = false;
  *global_alpha = false;
  *global_alpha_value = 0xFF;
  // Planes of other types leave with the defaults above: no per-pixel alpha, no global alpha,
  // value 0xFF. Their state->fb is not read here.
  if (!state->plane || state->plane->type != DRM_PLANE_TYPE_OVERLAY) return;

  // Per-pixel alpha needs both the premultiplied blend mode and a FourCC with an alpha channel.
  // The FourCC is tested because the mapped surface format no longer tells XRGB8888 from ARGB8888.
  if (state->pixel_blend_mode == DRM_MODE_BLEND_PREMULTI) {
    const u32 fourcc = state->fb->format->format;
    if (fourcc == kARGB8888 || fourcc == kABGR8888 || fourcc == kRGBA8888) *per_pixel_alpha = true;
  }
  // Plane alpha has 16 bits and the DC takes 8, so the low byte is dropped: 0x8000 becomes 0x80.
  // 0xFFFF means opaque and leaves global alpha off. 0xFFFE turns it on with the value 0xFF.
  if (state->alpha < 0xFFFF) {
    *global_alpha = true;
    *global_alpha_value = state->alpha >> 8;
  }
}

// Unpacks the tiling flags of the older GPUs into the gfx8 part. It writes only the fields its
// array mode needs and counts on the caller having zeroed tiling_info, so a mode that matches
// neither branch leaves array_mode at 0.
void fill_gfx8_tiling_info(u64 tiling_flags, dc_tiling_info* tiling_info) {
  const u32 array_mode = tiling_field(tiling_flags, 0, 4);
  if (array_mode == kArrayMode2dTiledThin1) {
    tiling_info->gfx8.num_banks = tiling_field(tiling_flags, 21, 2);
    tiling_info->gfx8.bank_width = tiling_field(tiling_flags, 15, 2);
    tiling_info->gfx8.bank_height = tiling_field(tiling_flags, 17, 2);
    tiling_info->gfx8.tile_aspect = tiling_field(tiling_flags, 19, 2);
    tiling_info->gfx8.tile_split = tiling_field(tiling_flags, 9, 3);
    tiling_info->gfx8.tile_mode = kDisplayMicroTiling;
    tiling_info->gfx8.array_mode = array_mode;
  } else if (array_mode == kArrayMode1dTiledThin1) {
    // 1D tiling takes no bank layout from the flags. The bank and split fields keep the caller's
    // zeros.
    tiling_info->gfx8.array_mode = array_mode;
  }
  // Outside the branches on purpose: the pipe configuration, bits 4 to 8, is passed on for every
  // array mode, including those not handled above.
  tiling_info->gfx8.pipe_config = tiling_field(tiling_flags, 4, 5);
}

// Chips whose packer count is taken from the device's address configuration. For other chips
// num_pkrs stays at the zero the caller set. The modifier path does not use this list and decides
// by family instead.
bool has_packers(u32 asic_type) {
  switch (asic_type) {
    case CHIP_ROROZE_ZARUZOR:
    case CHIP_DARA_ZUDIVEVO:
    case CHIP_VEROZUD:
    case CHIP_REDIZAV_UZUVIVEZ:
    case CHIP_DORIV_UROV:
    case CHIP_VEZUDO_DURO:
      return true;
    default:
      return false;
  }
}

// Gives the address layout the GPU itself is configured with. It runs for every framebuffer of the
// newer families. A vendor modifier may then replace the pipe, shader engine, and packer or bank
// counts, while the remaining fields keep these values.
void fill_gfx9_tiling_info_from_device(const zeduve_device* adev, dc_tiling_info* tiling_info) {
  const zeduve_gb_addr_config_fields& f = adev->gfx.config.gb_addr_config_fields;
  tiling_info->gfx9.num_pipes = f.num_pipes;
  tiling_info->gfx9.max_compressed_frags = f.max_compress_frags;
  tiling_info->gfx9.pipe_interleave = f.pipe_interleave_size;
  tiling_info->gfx9.num_banks = f.num_banks;
  tiling_info->gfx9.num_shader_engines = f.num_se;
  tiling_info->gfx9.num_rb_per_se = f.num_rb_per_se;
  tiling_info->gfx9.shader_enable = true;
  if (has_packers(adev->asic_type)) tiling_info->gfx9.num_pkrs = f.num_pkrs;
}

// Replaces the counts that a modifier states for its own buffer. It must run after
// fill_gfx9_tiling_info_from_device, which would otherwise overwrite them with the device's own.
void fill_gfx9_tiling_info_from_modifier(const zeduve_device* adev, u64 modifier, dc_tiling_info* tiling_info) {
  const u32 pipe_xor_bits = dov_mod_get(modifier, DOV_MOD_PIPE_XOR_BITS);
  // The first four XOR bits count pipes and what is left counts shader engines. With 6 bits that
  // is 16 pipes and 4 engines; with 3 bits it is 8 pipes and 1 engine, so the subtraction below
  // cannot go negative.
  const u32 pipes_log2 = pipe_xor_bits < 4 ? pipe_xor_bits : 4;
  tiling_info->gfx9.num_pipes = 1u << pipes_log2;
  tiling_info->gfx9.num_shader_engines = 1u << (pipe_xor_bits - pipes_log2);
  // Relies on family numbers being ordered. Later families describe packers in the modifier, the
  // others bank XOR bits, and each branch leaves the other field as the device filled it.
  if (adev->family > ZEDUVE_FAMILY_RV)
    tiling_info->gfx9.num_pkrs = 1u << dov_mod_get(modifier, DOV_MOD_PACKERS);
  else
    tiling_info->gfx9.num_banks = 1u << dov_mod_get(modifier, DOV_MOD_BANK_XOR_BITS);
}

// Asks the DC whether it can scan out this compressed surface. Size, swizzle mode and DCC fields
// must be filled before the call, since they form the question. A surface without DCC passes
// without one.
int validate_dcc(zeduve_device* adev, surface_pixel_format format, dc_rotation_angle rotation,
                 const dc_tiling_info* tiling_info, const dc_plane_dcc_param* dcc, const plane_size* plane_size) {
  if (!dcc->enable) return 0;
  const dc* dc = adev->dm.dc;
  // The order of the tests matters: dc is checked before its callback is read. A video format, a
  // missing DC or a missing callback all end in -EINVAL, because DCC that nobody can confirm is
  // not accepted.
  bool ok = !is_video_format(format) && dc && dc->cap_funcs.get_dcc_compression_cap;
  if (ok) {
    dc_dcc_surface_param input{};
    dc_surface_dcc_cap output{};
    input.surface_width = plane_size->surface_size.width;
    input.surface_height = plane_size->surface_size.height;
    input.format = format;
    input.swizzle_mode = tiling_info->gfx9.swizzle;
    // Turning the picture by 90 or 270 degrees makes the scan cross the surface along its columns,
    // and the compression limits are asked for per scan direction.
    input.scan = rotation == ROTATION_ANGLE_0 || rotation == ROTATION_ANGLE_180 ? SCAN_DIRECTION_HORIZONTAL
                                                                                : SCAN_DIRECTION_VERTICAL;
    // Besides being capable, the hardware may require independently compressed 64-byte blocks, and
    // then the surface must have been written that way. The reverse is fine: a surface with
    // independent blocks passes even if the hardware does not ask for them.
    ok = dc->cap_funcs.get_dcc_compression_cap(dc, &input, &output) && output.capable &&
         !(output.grph.independent_64b_blks && !dcc->independent_64b_blks);
  }
  if (ok) return 0;
  DRM_DEV_DEBUG_KMS(adev->dev, "validate_dcc: returned error: %d\n", -EINVAL);
  return -EINVAL;
}

// Integer part of a 16.16 value.
int whole_pixels(u32 fixed16) { return static_cast<int>(fixed16 >> 16); }

}  // namespace

// Derives everything that depends on the framebuffer: size and pitch, scan-out addresses, tiling
// and DCC. tiling_flags matter only for families before ZEDUVE_FAMILY_AI; the later ones go by the
// modifier. The outputs are cleared first and filled in steps, so after an error they may be
// partly written and must not be used.
int fill_plane_buffer_attributes(zeduve_device* adev, const zeduve_framebuffer* afb, surface_pixel_format format,
                                 dc_rotation_angle rotation, u64 tiling_flags, dc_tiling_info* tiling_info,
                                 plane_size* plane_size, dc_plane_dcc_param* dcc, dc_plane_address* address,
                                 bool tmz_surface, bool force_disable_dcc) {
  const drm_framebuffer* fb = &afb->base;
  // The helpers below set only the fields that apply and leave the rest alone, so stale values
  // from an earlier fill would survive without this clearing.
  memset(tiling_info, 0, sizeof(*tiling_info));
  memset(plane_size, 0, sizeof(*plane_size));
  memset(dcc, 0, sizeof(*dcc));
  memset(address, 0, sizeof(*address));
  address->tmz_surface = tmz_surface;

  // A format without bytes per pixel in a plane cannot be pitched.
  const u8 cpp0 = fb->format->char_per_block[0];
  // Guards the division just below. The same test is made for the second plane of video formats.
  if (!cpp0) return -EINVAL;
  plane_size->surface_size = {0, 0, static_cast<int>(fb->width), static_cast<int>(fb->height)};
  // DRM gives the pitch in bytes and the DC wants it in pixels: 7680 bytes at 4 bytes per pixel is
  // 1920. It may be larger than the width, since rows can be padded.
  plane_size->surface_pitch = static_cast<int>(fb->pitches[0] / cpp0);
  if (!is_video_format(format)) {
    address->type = PLN_ADDR_TYPE_GRAPHICS;
    address->grph.addr.quad_part = afb->address + fb->offsets[0];
  } else {
    const u8 cpp1 = fb->format->char_per_block[1];
    if (!cpp1) return -EINVAL;
    // The chroma plane of a 4:2:0 format has half the size in both directions, rounded down:
    // 1920x1080 luma goes with 960x540 chroma. Its pitch counts chroma pairs, so 1920 bytes at 2
    // bytes a pair is 960.
    plane_size->chroma_size = {0, 0, static_cast<int>(fb->width / 2), static_cast<int>(fb->height / 2)};
    plane_size->chroma_pitch = static_cast<int>(fb->pitches[1] / cpp1);
    address->type = PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
    address->video_progressive.luma_addr.quad_part = afb->address + fb->offsets[0];
    address->video_progressive.chroma_addr.quad_part = afb->address + fb->offsets[1];
  }

  // The older families leave here with dcc still cleared, so compression stays off for them and
  // validate_dcc has nothing to check.
  if (adev->family < ZEDUVE_FAMILY_AI) {
    fill_gfx8_tiling_info(tiling_flags, tiling_info);
    return 0;
  }

  // Device values come first as a base, and a vendor modifier then overrides part of them.
  fill_gfx9_tiling_info_from_device(adev, tiling_info);
  const u64 modifier = fb->modifier;
  if (dov_mod_is_vendor(modifier)) {
    fill_gfx9_tiling_info_from_modifier(adev, modifier, tiling_info);
    tiling_info->gfx9.swizzle = static_cast<swizzle_mode_values>(dov_mod_get(modifier, DOV_MOD_TILE));
    // With DCC, the second entry of the framebuffer's pitches and offsets describes the
    // compression metadata. force_disable_dcc leaves dcc cleared and no metadata address set,
    // while the tiling is still taken from the modifier.
    if (dov_mod_get(modifier, DOV_MOD_DCC) && !force_disable_dcc) {
      dcc->enable = true;
      dcc->meta_pitch = static_cast<int>(fb->pitches[1]);
      dcc->independent_64b_blks = dov_mod_get(modifier, DOV_MOD_DCC_INDEPENDENT_64B) != 0;
      const u64 meta = afb->address + fb->offsets[1];
      if (is_video_format(format))
        address->video_progressive.luma_meta_addr.quad_part = meta;
      else
        address->grph.meta_addr.quad_part = meta;
    }
  } else {
    // A modifier of zero is DRM's linear layout, so no tile field is read for it.
    tiling_info->gfx9.swizzle =
        modifier ? static_cast<swizzle_mode_values>(dov_mod_get(modifier, DOV_MOD_TILE)) : DC_SW_LINEAR;
  }

  // Comes last because it needs the swizzle mode, the surface size and the DCC fields set above.
  return validate_dcc(adev, format, rotation, tiling_info, dcc, plane_size);
}

// Builds the whole description of a plane from its DRM state, stopping at the first step that
// fails. The address is written only by fill_plane_buffer_attributes, so an unsupported format or
// colour space leaves *address untouched.
int fill_dc_plane_info_and_addr(zeduve_device* adev, const drm_plane_state* plane_state, u64 tiling_flags,
                                dc_plane_info* plane_info, dc_plane_address* address, bool tmz_surface,
                                bool force_disable_dcc) {
  const drm_framebuffer* fb = plane_state->fb;
  memset(plane_info, 0, sizeof(*plane_info));

  // Must precede the other steps: colour space, plane layout and the DCC check all branch on the
  // mapped format.
  if (!map_format(fb->format->format, &plane_info->format)) {
    DRM_ERROR("Unsupported screen format %p4cc\n", &fb->format->format);
    return -EINVAL;
  }

  // The mask strips the reflection bits, so the cases compare the angle alone. No rotation bit and
  // DRM_MODE_ROTATE_0 both fall to the default.
  switch (plane_state->rotation & DRM_MODE_ROTATE_MASK) {
    case DRM_MODE_ROTATE_90: plane_info->rotation = ROTATION_ANGLE_90; break;
    case DRM_MODE_ROTATE_180: plane_info->rotation = ROTATION_ANGLE_180; break;
    case DRM_MODE_ROTATE_270: plane_info->rotation = ROTATION_ANGLE_270; break;
    default: plane_info->rotation = ROTATION_ANGLE_0; break;
  }
  plane_info->visible = true;
  plane_info->stereo_format = PLANE_STEREO_FORMAT_NONE;
  plane_info->horizontal_mirror = false;
  plane_info->layer_index = static_cast<int>(plane_state->normalized_zpos);

  int ret = fill_plane_color_space(plane_state, plane_info->format, &plane_info->color_space);
  if (ret) return ret;

  ret = fill_plane_buffer_attributes(adev, to_zeduve_framebuffer(const_cast<drm_framebuffer*>(fb)),
                                     plane_info->format, plane_info->rotation, tiling_flags, &plane_info->tiling_info,
                                     &plane_info->plane_size, &plane_info->dcc, address, tmz_surface,
                                     force_disable_dcc);
  if (ret) return ret;

  // Cannot fail, so it is left until the steps that can refuse the plane are done.
  fill_blending_from_plane_state(plane_state, &plane_info->per_pixel_alpha, &plane_info->global_alpha,
                                 &plane_info->global_alpha_value);
  return 0;
}

// Reports both limits in thousandths of destination over source. Without a device or a DC it
// allows no scaling at all, 1000 for both. The results are at least 2, so callers may divide by
// them.
void dm_get_plane_scaling_limits(zeduve_device* adev, const drm_framebuffer* fb, int* min_downscale,
                                 int* max_upscale) {
  const dc* dc = adev ? adev->dm.dc : nullptr;
  u32 down = 1000, up = 1000;
  if (dc) {
    // The capabilities of the first plane stand for every plane.
    const dc_plane_cap& cap = dc->caps.planes[0];
    // Grouped by FourCC into 4:2:0 video and half-float. Everything else, 10-bit and 16-bit
    // integer formats included, uses the argb8888 factors.
    switch (fb->format->format) {
      case kNV12:
      case kNV21:
      case kP010:
        up = cap.max_upscale_factor.nv12;
        down = cap.max_downscale_factor.nv12;
        break;
      case kXRGB16161616F:
      case kARGB16161616F:
      case kXBGR16161616F:
      case kABGR16161616F:
        up = cap.max_upscale_factor.fp16;
        down = cap.max_downscale_factor.fp16;
        break;
      default:
        up = cap.max_upscale_factor.argb8888;
        down = cap.max_downscale_factor.argb8888;
        break;
    }
  }
  // 1 means no scaling; a factor the pool left unset (0) means the same
  // (it would otherwise divide the scale range by zero).
  if (up <= 1) up = 1000;
  if (down <= 1) down = 1000;
  *max_upscale = static_cast<int>(up);
  *min_downscale = static_cast<int>(down);
}

// Turns the DRM source and destination into the DC's rectangles and checks their ratio against the
// limits. On -EINVAL the structure is only partly filled.
int dm_fill_scaling_info(const drm_plane_state* state, dc_scaling_info* scaling_info) {
  memset(scaling_info, 0, sizeof(*scaling_info));

  // Source coordinates are 16.16 fixed point and the fraction is dropped: 0x18000, which is 1.5,
  // becomes 1.
  scaling_info->src_rect.x = whole_pixels(state->src_x);
  scaling_info->src_rect.y = whole_pixels(state->src_y);
  // The DC cannot start an NV12 surface anywhere but its origin.
  if (state->fb && state->fb->format->format == kNV12 &&
      (scaling_info->src_rect.x != 0 || scaling_info->src_rect.y != 0))
    return -EINVAL;

  scaling_info->src_rect.width = whole_pixels(state->src_w);
  scaling_info->src_rect.height = whole_pixels(state->src_h);
  // A source narrower than one pixel, such as 0xFFFF, truncates to 0. Refusing it here also
  // protects the divisions by the source size below.
  if (scaling_info->src_rect.width == 0 || scaling_info->src_rect.height == 0) return -EINVAL;

  // The DRM sizes are unsigned 32-bit and the rectangles signed, so a size above 0x7FFFFFFF would
  // turn negative in the cast.
  if (state->crtc_w == 0 || state->crtc_h == 0 || state->crtc_w > 0x7FFFFFFFu || state->crtc_h > 0x7FFFFFFFu)
    return -EINVAL;
  scaling_info->dst_rect = {state->crtc_x, state->crtc_y, static_cast<int>(state->crtc_w),
                            static_cast<int>(state->crtc_h)};
  // No clipping to the screen happens here. The destination may start at a negative position, and
  // the clip rectangle covers the same area.
  scaling_info->clip_rect = scaling_info->dst_rect;

  int min_downscale = kDefaultMinDownscale, max_upscale = kDefaultMaxUpscale;
  if (state->plane && state->plane->dev && state->fb)
    dm_get_plane_scaling_limits(drm_to_adev(state->plane->dev), state->fb, &min_downscale, &max_upscale);

  // Ratios in 64 bits: a large destination over a one-pixel source would
  // wrap in 32.
  const s64 scale_w = static_cast<s64>(scaling_info->dst_rect.width) * 1000 / scaling_info->src_rect.width;
  const s64 scale_h = static_cast<s64>(scaling_info->dst_rect.height) * 1000 / scaling_info->src_rect.height;
  // Shrinking 1920 to 960 gives 500 and passes a lower limit of 250; shrinking 400 to 80 gives 200
  // and is refused. Each axis is checked alone, so the aspect ratio may change.
  if (scale_w < min_downscale || scale_w > max_upscale) return -EINVAL;
  if (scale_h < min_downscale || scale_h > max_upscale) return -EINVAL;
  return 0;
}

// Checks the on-screen part of the plane, then lets the DRM helper check the scale and clip the
// plane. Without a framebuffer, CRTC or CRTC state the wide limits set here stay, and the helper
// sees no scale restriction.
int dm_plane_check_viewport_and_scaling(drm_plane_state* state, const drm_crtc_state* new_crtc_state) {
  int min_scale = 0;
  int max_scale = 0x7FFFFFFF;

  if (state->fb && state->crtc && new_crtc_state) {
    // Cursors skip the size minimums, so they can slide off the edge of the screen. The scaling
    // limits further down still hold for them.
    if (!state->plane || state->plane->type != DRM_PLANE_TYPE_CURSOR) {
      // Widened to 64 bits so that sums such as x + w cannot wrap, whatever position and size user
      // space passes.
      const s64 x = state->crtc_x, y = state->crtc_y;
      const s64 w = state->crtc_w, h = state->crtc_h;
      const s64 hdisplay = new_crtc_state->mode.crtc_h_display, vdisplay = new_crtc_state->mode.crtc_v_display;
      s64 viewport_width = w, viewport_height = h;
      // Computes how much of the plane is on screen. A width of 120 at x = -100 leaves 20 pixels,
      // and a width of 100 at x = 1900 on a 1920 mode also leaves 20. Both are below the minimum
      // and refused.
      if (x < 0)
        viewport_width = w + x;
      else if (x + w > hdisplay)
        viewport_width = hdisplay - x;
      if (y < 0)
        viewport_height = h + y;
      else if (y + h > vdisplay)
        viewport_height = vdisplay - y;

      // Only a negative size lands here. A plane that just touches the edge, such as x = 1920 on a
      // 1920 mode, has width 0 and is refused by the minimum check below.
      if (viewport_width < 0 || viewport_height < 0) {
        DRM_DEBUG_ATOMIC("Plane completely outside of screen\n");
        return -EINVAL;
      }
      if (viewport_width < kMinViewportWidth) {
        DRM_DEBUG_ATOMIC("Viewport width %d smaller than %d\n", static_cast<int>(viewport_width), kMinViewportWidth);
        return -EINVAL;
      }
      if (viewport_height < kMinViewportHeight) {
        DRM_DEBUG_ATOMIC("Viewport height %d smaller than %d\n", static_cast<int>(viewport_height),
                         kMinViewportHeight);
        return -EINVAL;
      }
    }

    int min_downscale, max_upscale;
    dm_get_plane_scaling_limits(state->plane && state->plane->dev ? drm_to_adev(state->plane->dev) : nullptr,
                                state->fb, &min_downscale, &max_upscale);
    // Source over destination in 16.16, as the DRM helper measures scale.
    min_scale = (1000 << 16) / max_upscale;
    // The ratio is inverted against the driver's limits, so the downscale limit gives the maximum
    // and the upscale limit the minimum. A limit of 250 becomes 262144, which is 4.0 in 16.16, and
    // 16000 becomes 4096, one sixteenth.
    max_scale = (1000 << 16) / min_downscale;
  }

  // The two true arguments allow a plane that does not cover the whole CRTC and updates while the
  // CRTC is off. The helper also stores the clipped rectangles and the visibility in the state.
  return drm_atomic_helper_check_plane_state(state, new_crtc_state, min_scale, max_scale, true, true);
}

// Runs once the DC plane state has been attached to the new state. It checks in order: viewport
// and DRM scaling, the DC rectangles, then the DC's own validation.
int dm_plane_atomic_check(drm_plane* plane, drm_atomic_state* state) {
  drm_plane_state* new_plane_state = drm_atomic_get_new_plane_state(state, plane);
  if (!new_plane_state) return 0;
  dm_plane_state* dm_plane_state = to_dm_plane_state(new_plane_state);
  // No DC plane means the DC has nothing to show for this state, so there is nothing to validate.
  if (!dm_plane_state->dc_state) return 0;

  drm_crtc_state* new_crtc_state =
      new_plane_state->crtc ? drm_atomic_get_new_crtc_state(state, new_plane_state->crtc) : nullptr;
  // A plane with a DC state must belong to a CRTC that is part of the same commit, since the
  // viewport check needs its mode.
  if (!new_crtc_state) return -EINVAL;

  int ret = dm_plane_check_viewport_and_scaling(new_plane_state, new_crtc_state);
  if (ret) return ret;

  dc_scaling_info scaling_info;
  // Only the verdict is used. The rectangles are local and dropped on return.
  ret = dm_fill_scaling_info(new_plane_state, &scaling_info);
  if (ret) return ret;

  zeduve_device* adev = drm_to_adev(plane->dev);
  if (dc_validate_plane(adev->dm.dc, dm_plane_state->dc_state) == DC_OK) return 0;
  return -EINVAL;
}

// Pins first, then refreshes the address, because the buffer's place is settled only by the
// pinning. A state without a framebuffer returns the pinning step's result and touches no DC
// plane.
int dm_plane_helper_prepare_fb(drm_plane* plane, drm_plane_state* new_state) {
  // Reserve, pin (VRAM for a cursor) and bind the buffer, as every display
  // path of the device does, and take the framebuffer's address.
  const int r = zeduve_vkms_prepare_fb(plane, new_state);
  if (r || !new_state->fb) return r;
  zeduve_framebuffer* afb = to_zeduve_framebuffer(new_state->fb);
  zeduve_device* adev = drm_to_adev(plane->dev);

  // A plane that this commit's check built is not used by the DC yet: its
  // address is filled again now that the buffer's place is known.
  dm_plane_state* dm_new = to_dm_plane_state(new_state);
  // At this point of a commit plane->state is still the old state, which makes the comparison
  // below possible.
  dm_plane_state* dm_old = plane->state ? to_dm_plane_state(plane->state) : nullptr;
  // A DC plane shared with the old state may be on screen, so it must not be rewritten here. Only
  // one that is new in this commit is filled.
  if (dm_new->dc_state && (!dm_old || dm_new->dc_state != dm_old->dc_state)) {
    // The DCC switch is passed by value, so !p->dcc.enable is read before the call clears p->dcc.
    // A plane that was checked without compression therefore stays without it.
    dc_plane_state* p = dm_new->dc_state;
    // The check filled it from the same framebuffer and flags, so only
    // the address changes here.
    (void)fill_plane_buffer_attributes(adev, afb, p->format, p->rotation, afb->tiling_flags, &p->tiling_info,
                                       &p->plane_size, &p->dcc, &p->address, afb->tmz_surface, !p->dcc.enable);
  }
  return 0;
}

// Counterpart of dm_plane_helper_prepare_fb for the outgoing state. States without a framebuffer
// or a buffer object return early.
void dm_plane_helper_cleanup_fb(drm_plane* plane, drm_plane_state* old_state) {
  if (!old_state->fb) return;
  drm_gem_object* obj = old_state->fb->obj[0];
  if (!obj) return;
  zeduve_bo* rbo = gem_to_zeduve_bo(obj);
  const int r = zeduve_bo_reserve(rbo, false);
  if (r) {
    // A wait broken off by a signal is ordinary, so it is kept out of the device's error log.
    if (r != -ERESTARTSYS && r != -EINTR) dev_err(drm_to_adev(plane->dev)->dev, "zeduve: %p reserve failed\n",
                                                  static_cast<void*>(rbo));
    DRM_ERROR("failed to reserve rbo before unpin\n");
    return;
  }
  // The pin count may be changed only while the buffer is reserved. The reference goes last,
  // because the two calls before it still use the object.
  zeduve_bo_unpin(rbo);
  zeduve_bo_unreserve(rbo);
  zeduve_bo_unref(&rbo);
}

}  // namespace orv
