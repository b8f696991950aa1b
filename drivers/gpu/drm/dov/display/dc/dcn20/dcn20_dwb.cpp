// DCN 2.0 writeback block: capture control, converter and warm-up.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dwb.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"

namespace orv {

#define CTX dwbc20->base.ctx
#define REG(reg) dwbc20->dwbc_regs->reg
#define FN(reg, field) dwbc20->dwbc_shift->field, dwbc20->dwbc_mask->field

void dcn20_dwbc_regs_init(dcn20_dwbc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::dwb_reg(seg2, inst, off);
  ORV_DCN20_DWB_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_dwbc_shift_mask_init(dcn20_dwbc_shift* shift, dcn20_dwbc_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_DWB_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

namespace {

constexpr dwbc_funcs dcn20_dwbc_funcs = {
    .get_caps = dwb2_get_caps,
    .enable = dwb2_enable,
    .disable = dwb2_disable,
    .update = dwb2_update,
    .is_enabled = dwb2_is_enabled,
    .set_stereo = dwb2_set_stereo,
    .set_new_content = dwb2_set_new_content,
    .set_warmup = dwb2_set_warmup,
    .later_generation_slots = {},
    .program_output_gamma = nullptr,
    .reserved_slot = nullptr,
    .set_scaler = dwb2_set_scaler,
};

// DCN 2.0 writeback scales chroma only: the luma size must not change.
bool luma_scaled(const dc_dwb_params* params) {
  return params->cnv_params.src_height != params->dest_height || params->cnv_params.src_width != params->dest_width;
}

void dwb2_config_dwb_cnv(dwbc* dwbc, const dc_dwb_params* params) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  REG_UPDATE_2(CNV_SOURCE_SIZE, CNV_SOURCE_WIDTH, params->cnv_params.src_width, CNV_SOURCE_HEIGHT,
               params->cnv_params.src_height);
  if (params->cnv_params.crop_en) {
    REG_UPDATE(CNV_MODE, CNV_WINDOW_CROP_EN, 1);
    REG_UPDATE(CNV_WINDOW_START, CNV_WINDOW_START_X, params->cnv_params.crop_x);
    REG_UPDATE(CNV_WINDOW_START, CNV_WINDOW_START_Y, params->cnv_params.crop_y);
    REG_UPDATE(CNV_WINDOW_SIZE, CNV_WINDOW_WIDTH, params->cnv_params.crop_width);
    REG_UPDATE(CNV_WINDOW_SIZE, CNV_WINDOW_HEIGHT, params->cnv_params.crop_height);
  } else {
    REG_UPDATE(CNV_MODE, CNV_WINDOW_CROP_EN, 0);
  }
  REG_UPDATE(CNV_MODE, CNV_FRAME_CAPTURE_RATE, params->capture_rate);
  REG_UPDATE(CNV_MODE, CNV_OUT_BPC, params->cnv_params.out_bpc);
}

}  // namespace

bool dwb2_get_caps(dwbc* dwbc, dwb_caps* caps) {
  if (!caps) {
    DRM_DEBUG_KMS("%s NOT SUPPORTED! inst = %d", __func__, dwbc->inst);
    return false;
  }
  *caps = {};
  caps->hw_version = DCN_VERSION_2_0;
  caps->sw_version = 1;
  caps->adapter_id = 0;
  caps->num_pipes = 1;
  caps->caps.support_dwb = 1;
  caps->caps.support_ogam = 0;
  caps->caps.support_wbscl = 0;
  caps->caps.support_ocsc = 0;
  DRM_DEBUG_KMS("%s SUPPORTED! inst = %d", __func__, dwbc->inst);
  return true;
}

bool dwb2_enable(dwbc* dwbc, dc_dwb_params* params) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  if (luma_scaled(params)) {
    DRM_DEBUG_KMS("%s inst = %d, FAILED!LUMA SCALING NOT SUPPORTED", __func__, dwbc->inst);
    return false;
  }
  DRM_DEBUG_KMS("%s inst = %d, ENABLED", __func__, dwbc->inst);

  REG_UPDATE(WB_ENABLE, WB_ENABLE, 1);
  dwb2_config_dwb_cnv(dwbc, params);
  dwb2_set_scaler(dwbc, params);
  REG_UPDATE(CNV_MODE, CNV_FRAME_CAPTURE_EN, 1);
  REG_UPDATE(WB_WARM_UP_MODE_CTL1, GMC_WARM_UP_ENABLE, 0);
  return true;
}

bool dwb2_disable(dwbc* dwbc) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  DRM_DEBUG_KMS("%s inst = %d, Disabled", __func__, dwbc->inst);

  REG_UPDATE(CNV_MODE, CNV_FRAME_CAPTURE_EN, 0);
  REG_UPDATE(WB_ENABLE, WB_ENABLE, 0);
  REG_UPDATE(WB_SOFT_RESET, WB_SOFT_RESET, 1);
  REG_UPDATE(WB_SOFT_RESET, WB_SOFT_RESET, 0);
  return true;
}

bool dwb2_update(dwbc* dwbc, dc_dwb_params* params) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  if (luma_scaled(params)) {
    DRM_DEBUG_KMS("%s inst = %d, FAILED!LUMA SCALING NOT SUPPORTED", __func__, dwbc->inst);
    return false;
  }
  DRM_DEBUG_KMS("%s inst = %d, scaling", __func__, dwbc->inst);

  // A caller that holds the lock already keeps it: only a lock taken here
  // is released here.
  u32 pre_locked = 0;
  REG_GET(CNV_UPDATE, CNV_UPDATE_LOCK, &pre_locked);
  if (pre_locked == 0) REG_UPDATE(CNV_UPDATE, CNV_UPDATE_LOCK, 1);

  dwb2_config_dwb_cnv(dwbc, params);
  dwb2_set_scaler(dwbc, params);

  if (pre_locked == 0) REG_UPDATE(CNV_UPDATE, CNV_UPDATE_LOCK, 0);
  return true;
}

bool dwb2_is_enabled(dwbc* dwbc) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  u32 wb_enabled = 0, cnv_frame_capture_en = 0;
  REG_GET(WB_ENABLE, WB_ENABLE, &wb_enabled);
  REG_GET(CNV_MODE, CNV_FRAME_CAPTURE_EN, &cnv_frame_capture_en);
  return wb_enabled != 0 && cnv_frame_capture_en != 0;
}

void dwb2_set_stereo(dwbc* dwbc, dwb_stereo_params* stereo_params) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  DRM_DEBUG_KMS("%s inst = %d, enabled =%d", __func__, dwbc->inst, stereo_params->stereo_enabled ? 1 : 0);

  if (stereo_params->stereo_enabled) {
    REG_UPDATE(CNV_MODE, CNV_STEREO_TYPE, stereo_params->stereo_type);
    REG_UPDATE(CNV_MODE, CNV_EYE_SELECTION, stereo_params->stereo_eye_select);
    REG_UPDATE(CNV_MODE, CNV_STEREO_POLARITY, stereo_params->stereo_polarity);
  } else {
    REG_UPDATE(CNV_MODE, CNV_EYE_SELECTION, 0);
  }
}

void dwb2_set_new_content(dwbc* dwbc, bool is_new_content) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  DRM_DEBUG_KMS("%s inst = %d", __func__, dwbc->inst);
  REG_UPDATE(CNV_MODE, CNV_NEW_CONTENT, is_new_content ? 1 : 0);
}

void dwb2_set_warmup(dwbc* dwbc, dc_dwb_warmup_params* warmup_params) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  DRM_DEBUG_KMS("%s inst = %d", __func__, dwbc->inst);

  REG_UPDATE(WB_WARM_UP_MODE_CTL1, GMC_WARM_UP_ENABLE, warmup_params->warmup_en ? 1 : 0);
  REG_UPDATE(WB_WARM_UP_MODE_CTL1, WIDTH_WARMUP, warmup_params->warmup_width);
  REG_UPDATE(WB_WARM_UP_MODE_CTL1, HEIGHT_WARMUP, warmup_params->warmup_height);

  REG_UPDATE(WB_WARM_UP_MODE_CTL2, DATA_VALUE_WARMUP, warmup_params->warmup_data);
  REG_UPDATE(WB_WARM_UP_MODE_CTL2, MODE_WARMUP, warmup_params->warmup_mode ? 1 : 0);
  REG_UPDATE(WB_WARM_UP_MODE_CTL2, DATA_DEPTH_WARMUP, warmup_params->warmup_depth ? 1 : 0);
}

void dwb2_construct(dcn20_dwbc* dwbc20, dc_context* ctx, const dcn20_dwbc_registers* dwbc_regs,
                    const dcn20_dwbc_shift* dwbc_shift, const dcn20_dwbc_mask* dwbc_mask, int inst) {
  dwbc20->base.ctx = ctx;
  dwbc20->base.inst = inst;
  dwbc20->base.funcs = &dcn20_dwbc_funcs;
  dwbc20->dwbc_regs = dwbc_regs;
  dwbc20->dwbc_shift = dwbc_shift;
  dwbc20->dwbc_mask = dwbc_mask;
}

}  // namespace orv
