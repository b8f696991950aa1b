// The entries of the DSC rate control.  This file is integer-only: the
// floating-point work runs in rc_calc.cpp, inside the sections opened here.
#include "drivers/gpu/drm/dov/display/dc/dsc/dsc_pps.h"

#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The order of the tests decides: RGB wins over the subsampling flags, and simple 4:2:2 is rated
// with the 4:4:4 tables, even if a native flag is set too. With no flag set the result is also
// 4:4:4.
colour_mode mode_of(const drm_dsc_config* pps) {
  if (pps->convert_rgb) return CM_RGB;
  if (pps->simple_422) return CM_444;
  if (pps->native_422) return CM_422;
  if (pps->native_420) return CM_420;
  return CM_444;
}

// Any depth other than 8 or 10, zero included, is treated as 12.
bits_per_comp bpc_of(const drm_dsc_config* pps) {
  if (pps->bits_per_component == 8) return BPC_8;
  if (pps->bits_per_component == 10) return BPC_10;
  return BPC_12;
}

bool native_of(const drm_dsc_config* pps) { return pps->native_422 || pps->native_420; }

// The rate-control fields of the configuration from the model.
void copy_rc_to_cfg(drm_dsc_config* cfg, const dsc_rc_values* rc) {
  cfg->rc_quant_incr_limit0 = static_cast<u8>(rc->rc_quant_incr_limit0);
  cfg->rc_quant_incr_limit1 = static_cast<u8>(rc->rc_quant_incr_limit1);
  cfg->initial_offset = static_cast<u16>(rc->initial_fullness_offset);
  cfg->initial_xmit_delay = static_cast<u16>(rc->initial_xmit_delay);
  cfg->first_line_bpg_offset = static_cast<u8>(rc->first_line_bpg_offset);
  cfg->second_line_bpg_offset = static_cast<u8>(rc->second_line_bpg_offset);
  cfg->flatness_min_qp = static_cast<u8>(rc->flatness_min_qp);
  cfg->flatness_max_qp = static_cast<u8>(rc->flatness_max_qp);
  for (int i = 0; i < QP_SET_SIZE; ++i) {
    cfg->rc_range_params[i].range_min_qp = static_cast<u8>(rc->qp_min[i]);
    cfg->rc_range_params[i].range_max_qp = static_cast<u8>(rc->qp_max[i]);
    // The offset can be negative and is kept as six-bit two's complement: -12 & 0x3f gives 52.
    cfg->rc_range_params[i].range_bpg_offset = static_cast<u8>(rc->ofs[i] & 0x3f);
  }
  cfg->rc_model_size = static_cast<u16>(rc->rc_model_size);
  cfg->rc_edge_factor = static_cast<u8>(rc->rc_edge_factor);
  cfg->rc_tgt_offset_high = static_cast<u8>(rc->rc_tgt_offset_hi);
  cfg->rc_tgt_offset_low = static_cast<u8>(rc->rc_tgt_offset_lo);
  // There is one threshold fewer than there are QP ranges, since each marks the border between two
  // neighbours, hence the separate loop.
  for (int i = 0; i < DSC_NUM_BUF_THRESH; ++i) cfg->rc_buf_thresh[i] = static_cast<u16>(rc->rc_buf_thresh[i]);
}

}  // namespace

// Clears the whole of rc first, so callers may pass an uninitialised structure.
void calc_rc_params(dsc_rc_values* rc, const drm_dsc_config* pps) {
  const colour_mode mode = mode_of(pps);
  const bits_per_comp bpc = bpc_of(pps);
  // A lookup past its table leaves its QPs as they are: zero.
  memset(rc, 0, sizeof(*rc));
  // Only the call into rc_calc.cpp sits between begin and end; every path must reach the end.
  dc_fpu_begin(__func__, __LINE__);
  dsc_compute_rc_values(rc, mode, bpc, pps->bits_per_pixel, native_of(pps), pps->slice_width, pps->slice_height,
                        pps->dsc_version_minor);
  dc_fpu_end(__func__, __LINE__);
}

u32 calc_dsc_bytes_per_pixel(const drm_dsc_config* pps) {
  dc_fpu_begin(__func__, __LINE__);
  const u32 bytes = dsc_compute_bytes_per_pixel(pps->slice_width, pps->bits_per_pixel, native_of(pps));
  dc_fpu_end(__func__, __LINE__);
  return bytes;
}

int dsc_compute_pps_params(const drm_dsc_config* dsc_cfg, dsc_pps_parameters* dsc_params) {
  // This section is closed again before calc_rc_params opens its own, so the two never nest.
  dsc_params->bytes_per_pixel = calc_dsc_bytes_per_pixel(dsc_cfg);

  dsc_rc_values rc;
  calc_rc_params(&rc, dsc_cfg);

  dsc_params->cfg = *dsc_cfg;
  // The model's initial offsets (2048 to 6144) stay below its size (8192).
  const u8 scale = static_cast<u8>((rc.rc_model_size * 8) / (rc.rc_model_size - rc.initial_fullness_offset));
  dsc_params->cfg.initial_scale_value = scale;

  // The DRM helper writes its results into its argument, so it gets a copy and the caller's const
  // configuration stays unchanged.
  drm_dsc_config work = *dsc_cfg;
  copy_rc_to_cfg(&work, &rc);
  // The scale counts in eighths, rounded down: offset 6144 gives 65536 / 2048 = 32, offset 2048
  // gives 65536 / 6144 = 10.
  work.initial_scale_value = scale;
  work.mux_word_size = dsc_cfg->bits_per_component <= 10 ? 48 : 64;

  // Reads the model fields, scale and mux word size, so all must be set by now.
  const int ret = drm_dsc_compute_rc_parameters(&work);

  dsc_params->cfg = work;
  dsc_params->rc_buffer_model_size = work.rc_bits;
  return ret;
}

}  // namespace orv
