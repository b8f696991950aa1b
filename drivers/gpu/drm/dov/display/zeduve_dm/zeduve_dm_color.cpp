// Colour management of the display manager: which colour block of the
// pipe gets which DRM colour table, the conversion of the tables into the
// Display Core's gamma objects and of the colour matrix into the stream's
// gamut remap.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_color.h"

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/modules/color/color_gamma.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// A CTM blob: nine S31.32 sign-magnitude values, row by row.
constexpr u32 CTM_ENTRIES = 9;
constexpr u64 CTM_SIGN_BIT = 1ull << 63;

// The entries of a colour table blob, null when none is set.
const drm_color_lut* lut_of(const drm_property_blob* blob, u32* size) {
  *size = 0;
  if (!blob || !blob->data) return nullptr;
  *size = static_cast<u32>(drm_color_lut_size(blob));
  return static_cast<const drm_color_lut*>(blob->data);
}

// A sign-magnitude S31.32 value in the two's-complement form of fixed31_32.
fixed31_32 ctm_value(u64 v) {
  if (v & CTM_SIGN_BIT) return {-static_cast<s64>(v & ~CTM_SIGN_BIT)};
  return {static_cast<s64>(v)};
}

// The 3x3 colour matrix into the 3x4 gamut remap (the fourth column, the
// offsets, stays 0).  -22 for a blob too short to hold the matrix.
int fill_gamut_remap(const drm_property_blob* ctm, dc_stream_state* stream) {
  if (!ctm->data || ctm->length < CTM_ENTRIES * sizeof(u64)) {
    DRM_DEBUG_DRIVER("Invalid CTM size %u.\n", static_cast<u32>(ctm->length));
    return -EINVAL;
  }
  u64 values[CTM_ENTRIES];
  memcpy(values, ctm->data, sizeof(values));
  for (int i = 0; i < 12; ++i) {
    if (i % 4 == 3) {
      stream->gamut_remap_matrix.matrix[i] = dc_fixpt_zero;
      continue;
    }
    stream->gamut_remap_matrix.matrix[i] = ctm_value(values[i - i / 4]);
  }
  return 0;
}

// A gamma object of `type` holding the table.  Null when memory is short.
dc_gamma* gamma_from_lut(const drm_color_lut* lut, dc_gamma_type type, bool is_legacy) {
  dc_gamma* gamma = dc_create_gamma();
  if (!gamma) return nullptr;
  gamma->type = type;
  gamma->num_entries = is_legacy ? MAX_COLOR_LEGACY_LUT_ENTRIES : MAX_COLOR_LUT_ENTRIES;
  dm_lut_to_dc_gamma(lut, gamma, is_legacy);
  return gamma;
}

// The output curve from the legacy 256-entry gamma: the sRGB curve mapped
// through the table.
int set_legacy_gamma(dc_transfer_func* func, const drm_color_lut* lut, bool has_rom) {
  dc_gamma* gamma = gamma_from_lut(lut, GAMMA_RGB_256, true);
  if (!gamma) return -ENOMEM;
  calculate_buffer cal_buffer = {};
  cal_buffer.buffer_index = -1;
  const bool ok = mod_color_calculate_regamma_params(func, gamma, true, has_rom, nullptr, &cal_buffer);
  dc_gamma_release(&gamma);
  return ok ? 0 : -ENOMEM;
}

// A curve from a 4096-entry table: the func's own curve looked up through it.
int set_custom_curve(dc_transfer_func* func, const drm_color_lut* lut, u32 size) {
  // The table checks let no other size through; converting a shorter table
  // would read past its end.
  if (WARN_ON(!lut || size != MAX_COLOR_LUT_ENTRIES)) return -EINVAL;
  dc_gamma* gamma = gamma_from_lut(lut, GAMMA_CUSTOM, false);
  if (!gamma) return -ENOMEM;
  const bool ok = mod_color_calculate_degamma_params(nullptr, func, gamma, true);
  dc_gamma_release(&gamma);
  return ok ? 0 : -ENOMEM;
}

}  // namespace

int dm_init_color_module(void) {
  mod_color_setup_x_points();
  return 0;
}

int dm_verify_lut_sizes(const drm_crtc_state* crtc_state) {
  u32 size = 0;
  if (lut_of(crtc_state->degamma_lut, &size) && size != MAX_COLOR_LUT_ENTRIES) {
    DRM_DEBUG_DRIVER("Invalid Degamma LUT size. Should be %u but got %u.\n", MAX_COLOR_LUT_ENTRIES, size);
    return -EINVAL;
  }
  if (lut_of(crtc_state->gamma_lut, &size) && size != MAX_COLOR_LUT_ENTRIES && size != MAX_COLOR_LEGACY_LUT_ENTRIES) {
    DRM_DEBUG_DRIVER("Invalid Gamma LUT size. Should be %u (or %u for legacy) but got %u.\n", MAX_COLOR_LUT_ENTRIES,
                     MAX_COLOR_LEGACY_LUT_ENTRIES, size);
    return -EINVAL;
  }
  return 0;
}

bool dm_lut_is_linear(const drm_color_lut* lut, u32 size) {
  if (size < 2) return false;
  for (u32 i = 0; i < size; ++i) {
    if (lut[i].red != lut[i].green || lut[i].green != lut[i].blue) return false;
    const s64 expected = static_cast<s64>(static_cast<u64>(i) * 0xFFFF / (size - 1));
    const s64 delta = static_cast<s64>(lut[i].red) - expected;
    if (delta < -1 || delta > 1) return false;
  }
  return true;
}

void dm_lut_to_dc_gamma(const drm_color_lut* lut, dc_gamma* gamma, bool is_legacy) {
  if (is_legacy) {
    for (u32 i = 0; i < MAX_COLOR_LEGACY_LUT_ENTRIES; ++i) {
      gamma->entries.red[i] = dc_fixpt_from_int(lut[i].red);
      gamma->entries.green[i] = dc_fixpt_from_int(lut[i].green);
      gamma->entries.blue[i] = dc_fixpt_from_int(lut[i].blue);
    }
    return;
  }
  for (u32 i = 0; i < MAX_COLOR_LUT_ENTRIES; ++i) {
    gamma->entries.red[i] = dc_fixpt_from_fraction(lut[i].red, 0xFFFF);
    gamma->entries.green[i] = dc_fixpt_from_fraction(lut[i].green, 0xFFFF);
    gamma->entries.blue[i] = dc_fixpt_from_fraction(lut[i].blue, 0xFFFF);
  }
}

int dm_update_crtc_color_mgmt(dm_crtc_state* crtc) {
  dc_stream_state* stream = crtc->stream;
  const drm_crtc* drm_crtc = crtc->base.crtc;
  // The ROM's curves are there on chips up to Daded.
  const bool has_rom = drm_crtc && drm_crtc->dev && drm_to_adev(drm_crtc->dev)->asic_type <= CHIP_DADED;

  int r = dm_verify_lut_sizes(&crtc->base);
  if (r) return r;

  u32 degamma_size = 0, regamma_size = 0;
  const drm_color_lut* degamma_lut = lut_of(crtc->base.degamma_lut, &degamma_size);
  const drm_color_lut* regamma_lut = lut_of(crtc->base.gamma_lut, &regamma_size);
  const bool has_degamma = degamma_lut && !dm_lut_is_linear(degamma_lut, degamma_size);
  const bool has_regamma = regamma_lut && !dm_lut_is_linear(regamma_lut, regamma_size);
  const bool is_legacy = regamma_lut && regamma_size == MAX_COLOR_LEGACY_LUT_ENTRIES;

  crtc->has_degamma = false;
  crtc->degamma_is_srgb = false;

  dc_transfer_func* out_tf = stream->out_transfer_func;
  if (is_legacy) {
    // The legacy gamma works on sRGB-encoded pixels: the planes decode
    // them with an sRGB degamma.
    crtc->degamma_is_srgb = true;
    out_tf->type = TF_TYPE_DISTRIBUTED_POINTS;
    out_tf->tf = TRANSFER_FUNCTION_SRGB;
    r = set_legacy_gamma(out_tf, regamma_lut, has_rom);
  } else if (has_regamma) {
    out_tf->type = TF_TYPE_DISTRIBUTED_POINTS;
    out_tf->tf = TRANSFER_FUNCTION_LINEAR;
    r = set_custom_curve(out_tf, regamma_lut, regamma_size);
  } else {
    out_tf->type = TF_TYPE_BYPASS;
    out_tf->tf = TRANSFER_FUNCTION_LINEAR;
  }
  if (r) return r;

  // The degamma table itself goes to the planes.
  crtc->has_degamma = has_degamma;

  if (crtc->base.ctm) {
    r = fill_gamut_remap(crtc->base.ctm, stream);
    if (r) return r;
    stream->gamut_remap_matrix.enable_remap = true;
    stream->csc_color_matrix.enable_adjustment = false;
  } else {
    stream->gamut_remap_matrix.enable_remap = false;
    stream->csc_color_matrix.enable_adjustment = false;
  }
  return 0;
}

int dm_update_plane_color_mgmt(dm_crtc_state* crtc, dc_plane_state* dc_plane_state) {
  dc_transfer_func* in_tf = dc_plane_state->in_transfer_func;
  // A plane whose input curve could not be allocated has nowhere to take one.
  if (!in_tf) return -ENOMEM;

  // 8-bit 4:2:0 video is BT.709 encoded.
  const bool video_420 = dc_plane_state->format == SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB ||
                         dc_plane_state->format == SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR;
  const dc_transfer_func_predefined tf = video_420 ? TRANSFER_FUNCTION_BT709 : TRANSFER_FUNCTION_SRGB;

  if (crtc->has_degamma) {
    u32 size = 0;
    const drm_color_lut* degamma_lut = lut_of(crtc->base.degamma_lut, &size);
    in_tf->type = TF_TYPE_DISTRIBUTED_POINTS;
    in_tf->tf = crtc->degamma_is_srgb ? tf : TRANSFER_FUNCTION_LINEAR;
    return set_custom_curve(in_tf, degamma_lut, size);
  }
  if (crtc->degamma_is_srgb) {
    in_tf->type = TF_TYPE_PREDEFINED;
    in_tf->tf = tf;
    // The sRGB curve is the hardware's own; any other is computed.
    if (tf != TRANSFER_FUNCTION_SRGB && !mod_color_calculate_degamma_params(nullptr, in_tf, nullptr, false))
      return -ENOMEM;
    return 0;
  }
  in_tf->type = TF_TYPE_BYPASS;
  in_tf->tf = TRANSFER_FUNCTION_LINEAR;
  return 0;
}

}  // namespace orv
