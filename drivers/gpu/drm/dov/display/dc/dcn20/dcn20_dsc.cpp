// DCN 2.0 DSC encoder: capabilities, configuration, programming, the
// forward path from an OPP pipe and read-back.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dsc/dsc_pps.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

#define CTX dsc20->base.ctx
#define REG(reg) dsc20->dsc_regs->reg
#define FN(reg, field) dsc20->dsc_shift->field, dsc20->dsc_mask->field

// Whole-register writes of six and seven named fields (the rest 0).
#define DSC_SET_6(reg, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6)                                        \
  ::orv::generic_reg_set_ex(CTX, REG(reg), 0, 6, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), FN(reg, f3), \
                            ORV_V(v3), FN(reg, f4), ORV_V(v4), FN(reg, f5), ORV_V(v5), FN(reg, f6), ORV_V(v6))
#define DSC_SET_7(reg, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6, f7, v7)                                \
  ::orv::generic_reg_set_ex(CTX, REG(reg), 0, 7, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), FN(reg, f3), \
                            ORV_V(v3), FN(reg, f4), ORV_V(v4), FN(reg, f5), ORV_V(v5), FN(reg, f6), ORV_V(v6),  \
                            FN(reg, f7), ORV_V(v7))

void dcn20_dsc_regs_init(dcn20_dsc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::dsc_reg(seg2, inst, off);
  ORV_DCN20_DSC_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_dsc_shift_mask_init(dcn20_dsc_shift* shift, dcn20_dsc_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_DSC_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

const dsc_funcs dcn20_dsc_funcs = {
    .dsc_get_enc_caps = dsc2_get_enc_caps,
    .dsc_read_state = dsc2_read_state,
    .dsc_validate_stream = dsc2_validate_stream,
    .dsc_set_config = dsc2_set_config,
    .dsc_get_packed_pps = dsc2_get_packed_pps,
    .dsc_enable = dsc2_enable,
    .dsc_disable = dsc2_disable,
};

void dsc2_construct(dcn20_dsc* dsc, dc_context* ctx, int inst, const dcn20_dsc_registers* dsc_regs,
                    const dcn20_dsc_shift* dsc_shift, const dcn20_dsc_mask* dsc_mask) {
  dsc->base.ctx = ctx;
  dsc->base.inst = inst;
  dsc->base.funcs = &dcn20_dsc_funcs;
  dsc->dsc_regs = dsc_regs;
  dsc->dsc_shift = dsc_shift;
  dsc->dsc_mask = dsc_mask;
  dsc->max_image_width = DCN20_DSC_MAX_IMAGE_WIDTH;
}

// --- Capabilities ----------------------------------------------------------------------------

void dsc2_get_enc_caps(dsc_enc_caps* caps, int pixel_clock_100hz) {
  *caps = dsc_enc_caps{};
  caps->dsc_version = 0x21;  // 1.2: major in the low nibble, minor in the high one
  caps->slice_caps = DSC_ENC_SLICES_1 | DSC_ENC_SLICES_2 | DSC_ENC_SLICES_3 | DSC_ENC_SLICES_4;
  caps->lb_bit_depth = 13;
  caps->is_block_pred_supported = true;
  caps->color_formats = DSC_FORMAT_RGB | DSC_FORMAT_YCBCR444 | DSC_FORMAT_SIMPLE422 | DSC_FORMAT_NATIVE420;
  caps->color_depth = DSC_DEPTH_8BPC | DSC_DEPTH_10BPC | DSC_DEPTH_12BPC;
  caps->max_total_throughput_mps = 1200;
  caps->max_slice_width = DCN20_DSC_MAX_IMAGE_WIDTH;
  caps->bpp_increment_div = 16;
  // From 1188 MHz on one slice cannot keep up; eight can, at twice the rate.
  if (pixel_clock_100hz >= 11880000) {
    caps->slice_caps = static_cast<u8>((caps->slice_caps & ~DSC_ENC_SLICES_1) | DSC_ENC_SLICES_8);
    caps->max_total_throughput_mps = 2400;
  }
}

// --- Logs -----------------------------------------------------------------------------------

namespace {

void dsc_config_log(const display_stream_compressor*, const dsc_config* cfg) {
  const u32 bpp = cfg->dc_dsc_cfg.bits_per_pixel;
  DRM_DEBUG_KMS("\tnum_slices_h %d\n", static_cast<int>(cfg->dc_dsc_cfg.num_slices_h));
  DRM_DEBUG_KMS("\tnum_slices_v %d\n", static_cast<int>(cfg->dc_dsc_cfg.num_slices_v));
  DRM_DEBUG_KMS("\tbits_per_pixel %d (%d.%04d)\n", static_cast<int>(bpp), static_cast<int>(bpp / 16),
                static_cast<int>((bpp % 16) * 625));
  DRM_DEBUG_KMS("\tcolor_depth %d\n", static_cast<int>(cfg->color_depth));
}

void dsc_log_pps(const display_stream_compressor*, const drm_dsc_config* pps) {
  const int bpp = pps->bits_per_pixel;
  DRM_DEBUG_KMS("\tdsc_version_major %d\n", pps->dsc_version_major);
  DRM_DEBUG_KMS("\tdsc_version_minor %d\n", pps->dsc_version_minor);
  DRM_DEBUG_KMS("\tbits_per_component %d\n", pps->bits_per_component);
  DRM_DEBUG_KMS("\tline_buf_depth %d\n", pps->line_buf_depth);
  DRM_DEBUG_KMS("\tblock_pred_enable %d\n", pps->block_pred_enable ? 1 : 0);
  DRM_DEBUG_KMS("\tconvert_rgb %d\n", pps->convert_rgb ? 1 : 0);
  DRM_DEBUG_KMS("\tsimple_422 %d\n", pps->simple_422 ? 1 : 0);
  DRM_DEBUG_KMS("\tvbr_enable %d\n", pps->vbr_enable ? 1 : 0);
  DRM_DEBUG_KMS("\tbits_per_pixel %d (%d.%04d)\n", bpp, bpp / 16, (bpp % 16) * 625);
  DRM_DEBUG_KMS("\tpic_height %d\n", pps->pic_height);
  DRM_DEBUG_KMS("\tpic_width %d\n", pps->pic_width);
  DRM_DEBUG_KMS("\tslice_height %d\n", pps->slice_height);
  DRM_DEBUG_KMS("\tslice_width %d\n", pps->slice_width);
  DRM_DEBUG_KMS("\tslice_chunk_size %d\n", pps->slice_chunk_size);
  DRM_DEBUG_KMS("\tinitial_xmit_delay %d\n", pps->initial_xmit_delay);
  DRM_DEBUG_KMS("\tinitial_dec_delay %d\n", pps->initial_dec_delay);
  DRM_DEBUG_KMS("\tinitial_scale_value %d\n", pps->initial_scale_value);
  DRM_DEBUG_KMS("\tscale_increment_interval %d\n", pps->scale_increment_interval);
  DRM_DEBUG_KMS("\tscale_decrement_interval %d\n", pps->scale_decrement_interval);
  DRM_DEBUG_KMS("\tfirst_line_bpg_offset %d\n", pps->first_line_bpg_offset);
  DRM_DEBUG_KMS("\tnfl_bpg_offset %d\n", pps->nfl_bpg_offset);
  DRM_DEBUG_KMS("\tslice_bpg_offset %d\n", pps->slice_bpg_offset);
  DRM_DEBUG_KMS("\tinitial_offset %d\n", pps->initial_offset);
  DRM_DEBUG_KMS("\tfinal_offset %d\n", pps->final_offset);
  DRM_DEBUG_KMS("\tflatness_min_qp %d\n", pps->flatness_min_qp);
  DRM_DEBUG_KMS("\tflatness_max_qp %d\n", pps->flatness_max_qp);
  DRM_DEBUG_KMS("\tnative_420 %d\n", pps->native_420 ? 1 : 0);
  DRM_DEBUG_KMS("\tnative_422 %d\n", pps->native_422 ? 1 : 0);
  DRM_DEBUG_KMS("\tsecond_line_bpg_offset %d\n", pps->second_line_bpg_offset);
  DRM_DEBUG_KMS("\tnsl_bpg_offset %d\n", pps->nsl_bpg_offset);
  DRM_DEBUG_KMS("\tsecond_line_offset_adj %d\n", pps->second_line_offset_adj);
  DRM_DEBUG_KMS("\trc_model_size %d\n", pps->rc_model_size);
  DRM_DEBUG_KMS("\trc_edge_factor %d\n", pps->rc_edge_factor);
  DRM_DEBUG_KMS("\trc_quant_incr_limit0 %d\n", pps->rc_quant_incr_limit0);
  DRM_DEBUG_KMS("\trc_quant_incr_limit1 %d\n", pps->rc_quant_incr_limit1);
  DRM_DEBUG_KMS("\trc_tgt_offset_high %d\n", pps->rc_tgt_offset_high);
  DRM_DEBUG_KMS("\trc_tgt_offset_low %d\n", pps->rc_tgt_offset_low);
  for (int i = 0; i < DSC_NUM_BUF_THRESH; ++i) DRM_DEBUG_KMS("\trc_buf_thresh[%d] %d\n", i, pps->rc_buf_thresh[i]);
  for (int i = 0; i < DSC_NUM_BUF_RANGES; ++i) {
    const drm_dsc_rc_range_parameters& r = pps->rc_range_params[i];
    DRM_DEBUG_KMS("\trc_range_parameters[%d].range_min_qp %d\n", i, r.range_min_qp);
    DRM_DEBUG_KMS("\trc_range_parameters[%d].range_max_qp %d\n", i, r.range_max_qp);
    DRM_DEBUG_KMS("\trc_range_parameters[%d].range_bpg_offset %d\n", i, r.range_bpg_offset);
  }
}

bool lb_depth_valid(u32 minor, u32 depth) {
  if (minor == 1) return depth >= 8 && depth <= 13;
  return depth == 0 || (depth >= 8 && depth <= 15);
}

u8 bpc_of_depth(dc_color_depth depth) {
  switch (depth) {
    case COLOR_DEPTH_888: return 8;
    case COLOR_DEPTH_101010: return 10;
    case COLOR_DEPTH_121212: return 12;
    default: return 13;
  }
}

dsc_pixel_format pixel_format_of(const dsc_config* cfg) {
  switch (cfg->pixel_encoding) {
    case PIXEL_ENCODING_RGB: return DSC_PIXFMT_RGB;
    case PIXEL_ENCODING_YCBCR422:
      return cfg->dc_dsc_cfg.ycbcr422_simple ? DSC_PIXFMT_SIMPLE_YCBCR422 : DSC_PIXFMT_NATIVE_YCBCR422;
    case PIXEL_ENCODING_YCBCR444: return DSC_PIXFMT_YCBCR444;
    case PIXEL_ENCODING_YCBCR420: return DSC_PIXFMT_NATIVE_YCBCR420;
    default:
      WARN_ON_ONCE(true);
      return DSC_PIXFMT_UNKNOWN;
  }
}

bool is_native(dsc_pixel_format f) { return f == DSC_PIXFMT_NATIVE_YCBCR422 || f == DSC_PIXFMT_NATIVE_YCBCR420; }

}  // namespace

// --- Configuration --------------------------------------------------------------------------

bool dsc_prepare_config(const dsc_config* dsc_cfg, dsc_reg_values* dsc_reg_vals, dsc_optc_config* dsc_optc_cfg) {
  const dc_dsc_config& c = dsc_cfg->dc_dsc_cfg;
  bool valid = true;
  // Each broken rule warns on its own, so the log names every one.
  if (WARN_ON_ONCE(c.num_slices_h == 0)) valid = false;
  if (WARN_ON_ONCE(c.num_slices_v == 0)) valid = false;
  if (WARN_ON_ONCE(c.version_minor != 1 && c.version_minor != 2)) valid = false;
  if (WARN_ON_ONCE(dsc_cfg->pic_width == 0)) valid = false;
  if (WARN_ON_ONCE(dsc_cfg->pic_height == 0)) valid = false;
  if (WARN_ON_ONCE((c.version_minor == 1 || c.version_minor == 2) && !lb_depth_valid(c.version_minor, c.linebuf_depth)))
    valid = false;
  // 6.0 to 63.9375 bits per pixel.
  if (WARN_ON_ONCE(c.bits_per_pixel < 96 || c.bits_per_pixel > 1023)) valid = false;
  if (!valid) {
    DRM_DEBUG_KMS("%s: Invalid parameters\n", "dsc_prepare_config");
    return false;
  }

  dsc_reg_values& r = *dsc_reg_vals;
  memset(&r, 0, sizeof(r));
  r.dsc_clock_enable = 1;
  drm_dsc_config& pps = r.pps;
  pps.dsc_version_major = 1;
  pps.dsc_version_minor = 2;
  pps.line_buf_depth = 9;
  pps.bits_per_component = 8;
  pps.block_pred_enable = true;
  pps.initial_xmit_delay = 170;
  pps.initial_offset = 6144;
  pps.flatness_min_qp = 3;
  pps.flatness_max_qp = 12;
  pps.rc_model_size = 8192;
  pps.rc_edge_factor = 6;
  pps.rc_quant_incr_limit0 = 11;
  pps.rc_quant_incr_limit1 = 11;
  pps.rc_tgt_offset_low = 3;
  pps.rc_tgt_offset_high = 3;

  r.pixel_format = pixel_format_of(dsc_cfg);
  r.num_slices_h = c.num_slices_h;
  r.num_slices_v = c.num_slices_v;
  pps.dsc_version_minor = static_cast<u8>(c.version_minor);
  pps.pic_width = static_cast<u16>(dsc_cfg->pic_width);
  pps.pic_height = static_cast<u16>(dsc_cfg->pic_height);
  pps.bits_per_component = bpc_of_depth(dsc_cfg->color_depth);
  pps.block_pred_enable = c.block_pred_enable;
  pps.line_buf_depth = static_cast<u8>(c.linebuf_depth);
  r.alternate_ich_encoding_en = c.version_minor == 1 ? 0 : 1;
  r.ich_reset_at_eol = (c.num_slices_h > 1 || dsc_cfg->is_odm) ? 0xF : 0;

  pps.slice_width = static_cast<u16>(dsc_cfg->pic_width / c.num_slices_h);
  pps.slice_height = static_cast<u16>(dsc_cfg->pic_height / c.num_slices_v);
  if (WARN_ON_ONCE(static_cast<u32>(pps.slice_height) * c.num_slices_v != dsc_cfg->pic_height)) {
    DRM_DEBUG_KMS("%s: pix height %d not divisible by num_slices_v %d\n\n", "dsc_prepare_config",
                  static_cast<int>(dsc_cfg->pic_height), static_cast<int>(c.num_slices_v));
    return false;
  }

  r.bpp_x32 = c.bits_per_pixel * 2;
  pps.bits_per_pixel = static_cast<u16>(is_native(r.pixel_format) ? r.bpp_x32 : c.bits_per_pixel);
  pps.convert_rgb = r.pixel_format == DSC_PIXFMT_RGB;
  pps.native_422 = r.pixel_format == DSC_PIXFMT_NATIVE_YCBCR422;
  pps.native_420 = r.pixel_format == DSC_PIXFMT_NATIVE_YCBCR420;
  pps.simple_422 = r.pixel_format == DSC_PIXFMT_SIMPLE_YCBCR422;

  dsc_pps_parameters params = {};
  if (dsc_compute_pps_params(&pps, &params)) {
    DRM_DEBUG_KMS("%s: DSC config failed\n", "dsc_prepare_config");
    return false;
  }

  r.pps = params.cfg;
  // The set and the registers carry the thresholds in units of 64 bits.
  for (int i = 0; i < DSC_NUM_BUF_THRESH; ++i) r.pps.rc_buf_thresh[i] = static_cast<u16>(r.pps.rc_buf_thresh[i] >> 6);
  r.rc_buffer_model_size = params.rc_buffer_model_size;

  dsc_optc_cfg->bytes_per_pixel = params.bytes_per_pixel;
  dsc_optc_cfg->slice_width = r.pps.slice_width;
  dsc_optc_cfg->is_pixel_format_444 = r.pixel_format == DSC_PIXFMT_RGB || r.pixel_format == DSC_PIXFMT_YCBCR444 ||
                                      r.pixel_format == DSC_PIXFMT_SIMPLE_YCBCR422;
  return true;
}

bool dsc2_validate_stream(display_stream_compressor* dsc, const dsc_config* dsc_cfg) {
  dcn20_dsc* dsc20 = TO_DCN20_DSC(dsc);
  if (dsc_cfg->pic_width > static_cast<u32>(dsc20->max_image_width)) return false;
  dsc_optc_config unused = {};
  return dsc_prepare_config(dsc_cfg, &dsc20->reg_vals, &unused);
}

namespace {

void dsc_write_to_registers(dcn20_dsc* dsc20, const dsc_reg_values* r) {
  const drm_dsc_config& p = r->pps;
  const dsc_pixel_format f = r->pixel_format;
  const drm_dsc_rc_range_parameters* q = p.rc_range_params;

  REG_SET(DSC_DEBUG_CONTROL, 0, DSC_DBG_EN, r->debug_en);
  REG_SET_5(DSCCIF_CONFIG0, 0, INPUT_INTERFACE_UNDERFLOW_RECOVERY_EN, r->underflow_recovery_en,
            INPUT_INTERFACE_UNDERFLOW_OCCURRED_INT_EN, r->underflow_occurred_int_en,
            INPUT_INTERFACE_UNDERFLOW_OCCURRED_STATUS, r->underflow_occurred_status, INPUT_PIXEL_FORMAT, f,
            DSCCIF_BITS_PER_COMPONENT, p.bits_per_component);
  REG_SET_2(DSCCIF_CONFIG1, 0, DSCCIF_PIC_WIDTH, p.pic_width, DSCCIF_PIC_HEIGHT, p.pic_height);
  REG_SET_4(DSCC_CONFIG0, 0, ICH_RESET_AT_END_OF_LINE, r->ich_reset_at_eol, NUMBER_OF_SLICES_PER_LINE,
            r->num_slices_h - 1, ALTERNATE_ICH_ENCODING_EN, r->alternate_ich_encoding_en,
            NUMBER_OF_SLICES_IN_VERTICAL_DIRECTION, r->num_slices_v - 1);
  REG_SET(DSCC_CONFIG1, 0, DSCC_RATE_CONTROL_BUFFER_MODEL_SIZE, r->rc_buffer_model_size);
  REG_SET_4(DSCC_INTERRUPT_CONTROL_STATUS, 0, DSCC_RATE_CONTROL_BUFFER_MODEL0_OVERFLOW_OCCURRED_INT_EN,
            r->rc_buffer_model_overflow_int_en[0], DSCC_RATE_CONTROL_BUFFER_MODEL1_OVERFLOW_OCCURRED_INT_EN,
            r->rc_buffer_model_overflow_int_en[1], DSCC_RATE_CONTROL_BUFFER_MODEL2_OVERFLOW_OCCURRED_INT_EN,
            r->rc_buffer_model_overflow_int_en[2], DSCC_RATE_CONTROL_BUFFER_MODEL3_OVERFLOW_OCCURRED_INT_EN,
            r->rc_buffer_model_overflow_int_en[3]);

  REG_SET_3(DSCC_PPS_CONFIG0, 0, DSC_VERSION_MINOR, p.dsc_version_minor, LINEBUF_DEPTH, p.line_buf_depth,
            BITS_PER_COMPONENT, p.bits_per_component);
  // The register takes 1/32 bit for the native formats (two samples per
  // pixel of the 4:2:x plane), 1/16 bit otherwise.
  const u32 bpp = is_native(f) ? r->bpp_x32 : r->bpp_x32 / 2;
  DSC_SET_7(DSCC_PPS_CONFIG1, BITS_PER_PIXEL, bpp, SIMPLE_422, f == DSC_PIXFMT_SIMPLE_YCBCR422, CONVERT_RGB,
            f == DSC_PIXFMT_RGB, BLOCK_PRED_ENABLE, p.block_pred_enable, NATIVE_422, f == DSC_PIXFMT_NATIVE_YCBCR422,
            NATIVE_420, f == DSC_PIXFMT_NATIVE_YCBCR420, CHUNK_SIZE, p.slice_chunk_size);
  REG_SET_2(DSCC_PPS_CONFIG2, 0, PIC_WIDTH, p.pic_width, PIC_HEIGHT, p.pic_height);
  REG_SET_2(DSCC_PPS_CONFIG3, 0, SLICE_WIDTH, p.slice_width, SLICE_HEIGHT, p.slice_height);
  REG_SET(DSCC_PPS_CONFIG4, 0, INITIAL_XMIT_DELAY, p.initial_xmit_delay);
  REG_SET_2(DSCC_PPS_CONFIG5, 0, INITIAL_SCALE_VALUE, p.initial_scale_value, SCALE_INCREMENT_INTERVAL,
            p.scale_increment_interval);
  REG_SET_3(DSCC_PPS_CONFIG6, 0, SCALE_DECREMENT_INTERVAL, p.scale_decrement_interval, FIRST_LINE_BPG_OFFSET,
            p.first_line_bpg_offset, SECOND_LINE_BPG_OFFSET, p.second_line_bpg_offset);
  REG_SET_2(DSCC_PPS_CONFIG7, 0, NFL_BPG_OFFSET, p.nfl_bpg_offset, SLICE_BPG_OFFSET, p.slice_bpg_offset);
  REG_SET_2(DSCC_PPS_CONFIG8, 0, NSL_BPG_OFFSET, p.nsl_bpg_offset, SECOND_LINE_OFFSET_ADJ, p.second_line_offset_adj);
  REG_SET_2(DSCC_PPS_CONFIG9, 0, INITIAL_OFFSET, p.initial_offset, FINAL_OFFSET, p.final_offset);
  REG_SET_3(DSCC_PPS_CONFIG10, 0, FLATNESS_MIN_QP, p.flatness_min_qp, FLATNESS_MAX_QP, p.flatness_max_qp,
            RC_MODEL_SIZE, p.rc_model_size);
  REG_SET_5(DSCC_PPS_CONFIG11, 0, RC_EDGE_FACTOR, p.rc_edge_factor, RC_QUANT_INCR_LIMIT0, p.rc_quant_incr_limit0,
            RC_QUANT_INCR_LIMIT1, p.rc_quant_incr_limit1, RC_TGT_OFFSET_LO, p.rc_tgt_offset_low, RC_TGT_OFFSET_HI,
            p.rc_tgt_offset_high);
  const u16* t = p.rc_buf_thresh;
  REG_SET_4(DSCC_PPS_CONFIG12, 0, RC_BUF_THRESH0, t[0], RC_BUF_THRESH1, t[1], RC_BUF_THRESH2, t[2], RC_BUF_THRESH3,
            t[3]);
  REG_SET_4(DSCC_PPS_CONFIG13, 0, RC_BUF_THRESH4, t[4], RC_BUF_THRESH5, t[5], RC_BUF_THRESH6, t[6], RC_BUF_THRESH7,
            t[7]);
  REG_SET_4(DSCC_PPS_CONFIG14, 0, RC_BUF_THRESH8, t[8], RC_BUF_THRESH9, t[9], RC_BUF_THRESH10, t[10],
            RC_BUF_THRESH11, t[11]);
  REG_SET_5(DSCC_PPS_CONFIG15, 0, RC_BUF_THRESH12, t[12], RC_BUF_THRESH13, t[13], RANGE_MIN_QP0, q[0].range_min_qp,
            RANGE_MAX_QP0, q[0].range_max_qp, RANGE_BPG_OFFSET0, q[0].range_bpg_offset);
#define DSC_RANGE_PAIR(reg, a, b)                                                                                   \
  DSC_SET_6(reg, RANGE_MIN_QP##a, q[a].range_min_qp, RANGE_MAX_QP##a, q[a].range_max_qp, RANGE_BPG_OFFSET##a,     \
            q[a].range_bpg_offset, RANGE_MIN_QP##b, q[b].range_min_qp, RANGE_MAX_QP##b, q[b].range_max_qp,         \
            RANGE_BPG_OFFSET##b, q[b].range_bpg_offset)
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG16, 1, 2);
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG17, 3, 4);
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG18, 5, 6);
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG19, 7, 8);
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG20, 9, 10);
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG21, 11, 12);
  DSC_RANGE_PAIR(DSCC_PPS_CONFIG22, 13, 14);
#undef DSC_RANGE_PAIR
}

}  // namespace

void dsc2_set_config(display_stream_compressor* dsc, const dsc_config* dsc_cfg, dsc_optc_config* dsc_optc_cfg) {
  dcn20_dsc* dsc20 = TO_DCN20_DSC(dsc);
  DRM_DEBUG_KMS(" \n");
  DRM_DEBUG_KMS("Setting DSC Config at DSC inst %d\n", dsc->inst);
  dsc_config_log(dsc, dsc_cfg);
  // A refused configuration leaves the record as it was; what it holds is
  // programmed all the same.
  const bool ok = dsc_prepare_config(dsc_cfg, &dsc20->reg_vals, dsc_optc_cfg);
  WARN_ON_ONCE(!ok);
  DRM_DEBUG_KMS("programming DSC Picture Parameter Set (PPS):\n");
  dsc_log_pps(dsc, &dsc20->reg_vals.pps);
  dsc_write_to_registers(dsc20, &dsc20->reg_vals);
}

bool dsc2_get_packed_pps(display_stream_compressor* dsc, const dsc_config* dsc_cfg, u8* dsc_packed_pps) {
  dsc_reg_values reg_vals = {};
  dsc_optc_config optc = {};
  DRM_DEBUG_KMS("Getting packed DSC PPS for DSC Config:\n");
  dsc_config_log(dsc, dsc_cfg);
  DRM_DEBUG_KMS("DSC Picture Parameter Set (PPS):\n");
  const bool ok = dsc_prepare_config(dsc_cfg, &reg_vals, &optc);
  WARN_ON_ONCE(!ok);
  static_assert(sizeof(drm_dsc_picture_parameter_set) == DSC_PPS_SIZE);
  drm_dsc_pps_payload_pack(reinterpret_cast<drm_dsc_picture_parameter_set*>(dsc_packed_pps), &reg_vals.pps);
  dsc_log_pps(dsc, &reg_vals.pps);
  return ok;
}

// --- Forward path ---------------------------------------------------------------------------

void dsc2_enable(display_stream_compressor* dsc, int opp_pipe) {
  dcn20_dsc* dsc20 = TO_DCN20_DSC(dsc);
  DRM_DEBUG_KMS("enable DSC %d at opp pipe %d\n", dsc->inst, opp_pipe);
  u32 clock_en = 0, forward_en = 0, opp_src = 0;
  REG_GET(DSC_TOP_CONTROL, DSC_CLOCK_EN, &clock_en);
  REG_GET_2(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_FORWARD_EN, &forward_en, DSCRM_DSC_OPP_PIPE_SOURCE, &opp_src);
  if ((clock_en || forward_en) && opp_src != static_cast<u32>(opp_pipe)) {
    DRM_DEBUG_KMS("ERROR: DSC %d at opp pipe %d already enabled!\n", dsc->inst, static_cast<int>(opp_src));
    WARN_ON_ONCE(true);
  }
  REG_UPDATE(DSC_TOP_CONTROL, DSC_CLOCK_EN, 1);
  REG_UPDATE_2(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_FORWARD_EN, 1, DSCRM_DSC_OPP_PIPE_SOURCE, opp_pipe);
}

void dsc2_disable(display_stream_compressor* dsc) {
  dcn20_dsc* dsc20 = TO_DCN20_DSC(dsc);
  DRM_DEBUG_KMS("disable DSC %d\n", dsc->inst);
  u32 clock_en = 0, forward_en = 0, opp_src = 0;
  REG_GET(DSC_TOP_CONTROL, DSC_CLOCK_EN, &clock_en);
  REG_GET_2(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_FORWARD_EN, &forward_en, DSCRM_DSC_OPP_PIPE_SOURCE, &opp_src);
  if (!clock_en || !forward_en) {
    DRM_DEBUG_KMS("ERROR: DSC %d at opp pipe %d already disabled!\n", dsc->inst, static_cast<int>(opp_src));
    WARN_ON_ONCE(true);
  }
  REG_UPDATE(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_FORWARD_EN, 0);
  REG_UPDATE(DSC_TOP_CONTROL, DSC_CLOCK_EN, 0);
}

// --- Read-back ------------------------------------------------------------------------------

void dsc2_read_state(display_stream_compressor* dsc, dcn_dsc_state* s) {
  dcn20_dsc* dsc20 = TO_DCN20_DSC(dsc);
  REG_GET(DSC_TOP_CONTROL, DSC_CLOCK_EN, &s->dsc_clock_en);
  REG_GET(DSCC_PPS_CONFIG3, SLICE_WIDTH, &s->dsc_slice_width);
  REG_GET(DSCC_PPS_CONFIG1, BITS_PER_PIXEL, &s->dsc_bits_per_pixel);
  REG_GET(DSCC_PPS_CONFIG3, SLICE_HEIGHT, &s->dsc_slice_height);
  REG_GET(DSCC_PPS_CONFIG1, CHUNK_SIZE, &s->dsc_chunk_size);
  REG_GET(DSCC_PPS_CONFIG2, PIC_WIDTH, &s->dsc_pic_width);
  REG_GET(DSCC_PPS_CONFIG2, PIC_HEIGHT, &s->dsc_pic_height);
  REG_GET(DSCC_PPS_CONFIG7, SLICE_BPG_OFFSET, &s->dsc_slice_bpg_offset);
}

}  // namespace orv
