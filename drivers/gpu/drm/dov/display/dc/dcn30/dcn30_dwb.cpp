// DCN 3.0 writeback block: enable, update and disable, capture and
// stereo configuration, output denormalisation, capabilities.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dwb.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "include/drm/drm_print.h"

namespace orv {

// The writeback is driven through a function table that the construct function installs. Enable
// switches the block on, programs capture, colour stage and output, and starts capturing last;
// update repeats the same programming under the update lock; disable stops in the reverse order.
// No settings are kept in software, since each call writes its parameters straight to the
// registers and status is read back from them. The macros expect a local variable named dwbc30.
#define CTX dwbc30->base.ctx
#define REG(reg) dwbc30->dwbc_regs->reg
// The register argument is ignored: the field name alone finds its shift and mask, so field names
// must be unique across the registers of the list.
#define FN(reg, field) dwbc30->dwbc_shift->field, dwbc30->dwbc_mask->field

namespace {

constexpr u32 kCaptureStartDelay = 96;
constexpr u32 kDwbSwVersion = 2;
constexpr u32 kDwbPipes = 2;

// One constant table is shared by all instances. The slots set to nullptr have no function behind
// them, so a caller has to test them before calling.
constexpr dwbc_funcs dcn30_dwbc_funcs = {
    .get_caps = dwb3_get_caps,
    .enable = dwb3_enable,
    .disable = dwb3_disable,
    .update = dwb3_update,
    .is_enabled = dwb3_is_enabled,
    .set_stereo = dwb3_set_stereo,
    .set_new_content = dwb3_set_new_content,
    .set_warmup = nullptr,
    .later_generation_slots = {},
    .program_output_gamma = dwb3_program_output_gamma,
    .reserved_slot = nullptr,
    .set_scaler = nullptr,
};

}  // namespace

void dcn30_dwbc_regs_init(dcn30_dwbc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// Expanded once for each entry of the register list, so a register added to the list is numbered
// here without further change.
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn30::dwb_reg(seg2, inst, off);
  ORV_DCN30_DWB_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn30_dwbc_shift_mask_init(dcn30_dwbc_shift* shift, dcn30_dwbc_mask* mask) {
  *shift = {};
  *mask = {};
// Fills both records from the same list entry, which keeps a field's shift and mask in step.
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN30_DWB_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

// The answer is constant and reads no register, so it can be given while the block is disabled. A
// null caps returns false with nothing written.
bool dwb3_get_caps(dwbc*, dwb_caps* caps) {
  if (!caps) return false;
  caps->hw_version = DCN_VERSION_3_0;
  caps->sw_version = kDwbSwVersion;
  for (u32& r : caps->reserved) r = 0;
  caps->adapter_id = 0;
  caps->num_pipes = kDwbPipes;
  caps->caps.support_dwb = 1;
  caps->caps.support_ogam = 1;
  caps->caps.support_wbscl = 1;
  caps->caps.support_ocsc = 0;
  caps->caps.bit4 = 1;
  for (u32& r : caps->reserved2) r = 0;
  return true;
}

// Turning stereo off clears the eye select only; the polarity keeps its last value until stereo is
// enabled again.
void dwb3_set_stereo(dwbc* dwbc, dwb_stereo_params* stereo_params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  if (stereo_params->stereo_enabled) {
    REG_UPDATE(DWB_CAPTURE_CTRL, DWB_STEREO_EYE_SELECT, stereo_params->stereo_eye_select);
    REG_UPDATE(DWB_CAPTURE_CTRL, DWB_STEREO_POLARITY, stereo_params->stereo_polarity);
    DRM_DEBUG_DRIVER("%s dwb stereo enabled", __func__);
  } else {
    REG_UPDATE(DWB_CAPTURE_CTRL, DWB_STEREO_EYE_SELECT, 0);
    DRM_DEBUG_DRIVER("%s dwb stereo disabled", __func__);
  }
}

void dwb3_set_new_content(dwbc* dwbc, bool is_new_content) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  REG_UPDATE(DWB_CAPTURE_CTRL, DWB_NEW_CONTENT, is_new_content ? 1 : 0);
}

void dwb3_config_capture(dwbc* dwbc, const dc_dwb_params* params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  const dwb_cnv_params& cnv = params->cnv_params;
  REG_UPDATE_2(DWB_SOURCE_SIZE, DWB_SOURCE_WIDTH, cnv.src_width, DWB_SOURCE_HEIGHT, cnv.src_height);
  // With cropping off, the window registers keep their old values and only the enable bit is
  // cleared.
  if (cnv.crop_en) {
    REG_UPDATE(DWB_CAPTURE_CTRL, DWB_CROP_EN, 1);
    REG_UPDATE(DWB_CROP_START, DWB_CROP_X_START, cnv.crop_x);
    REG_UPDATE(DWB_CROP_START, DWB_CROP_Y_START, cnv.crop_y);
    REG_UPDATE(DWB_CROP_SIZE, DWB_CROP_WIDTH, cnv.crop_width);
    REG_UPDATE(DWB_CROP_SIZE, DWB_CROP_HEIGHT, cnv.crop_height);
  } else {
    REG_UPDATE(DWB_CAPTURE_CTRL, DWB_CROP_EN, 0);
  }
  REG_UPDATE(DWB_CAPTURE_CTRL, DWB_CAPTURE_MODE, params->cnv_format);
  // dwb3_set_stereo takes a non-const pointer, while params is const here, hence the local copy.
  dwb_stereo_params stereo = params->stereo_params;
  dwb3_set_stereo(dwbc, &stereo);
}

void dwb3_set_denorm(dwbc* dwbc, const dc_dwb_params* params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  const dwb_cnv_params& cnv = params->cnv_params;
  // The format is written for every output, but for formats other than 0 and 1 the denormalisation
  // mode and the two limits stay as they were.
  REG_UPDATE(DWB_OUT_CTRL, DWB_OUT_FORMAT, cnv.out_format);
  // Only the 10-bit formats (0 and 1) are denormalised.
  if (cnv.out_format == 0 || cnv.out_format == 1) {
    REG_UPDATE(DWB_OUT_CTRL, DWB_OUT_DENORM, cnv.out_denorm_mode);
    REG_UPDATE(DWB_OUT_CTRL, DWB_OUT_MAX, cnv.out_max_pix_val);
    REG_UPDATE(DWB_OUT_CTRL, DWB_OUT_MIN, cnv.out_min_pix_val);
  }
}

namespace {

// The part of enable and update after the capture configuration: the
// colour stage, then the denormalisation.
void dwb3_program_colour_and_output(dwbc* dwbc, const dc_dwb_params* params) {
  dwb3_set_hdr_multiplier(dwbc, params);
  dwb3_set_gamut_remap(dwbc, params);
  // The result is dropped: without a transfer function, or when the allocation fails, the previous
  // output gamma stays in place and enable or update still returns true.
  dwb3_program_output_gamma(dwbc, params->out_transfer_func);
  dwb3_set_denorm(dwbc, params);
}

}  // namespace

bool dwb3_enable(dwbc* dwbc, dc_dwb_params* params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  DRM_DEBUG_DRIVER("%s dwb3_enabled at inst = %d", __func__, dwbc->inst);
  // The block is enabled before any of its other registers is programmed.
  REG_UPDATE(DWB_ENABLE_CLK_CTRL, DWB_ENABLE, 1);
  dwb3_config_capture(dwbc, params);
  dwb3_program_colour_and_output(dwbc, params);
  // Capture starts only after the size, colour and output settings are written, so the first
  // captured frame does not see a partial setup.
  REG_UPDATE(DWB_CAPTURE_CTRL, DWB_CAPTURE_EN, 1);
  REG_UPDATE(DWB_CAPTURE_CTRL2, DWB_CAPTURE_START_DELAY, kCaptureStartDelay);
  return true;
}

bool dwb3_update(dwbc* dwbc, dc_dwb_params* params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  u32 lock_held = 0;
  // The lock bit is sampled before it is touched. If it reads 1, neither the lock nor the unlock
  // below is written, so several updates can be grouped under one lock of the caller.
  REG_GET(DWB_UPDATE_CTRL, DWB_UPDATE_LOCK, &lock_held);
  DRM_DEBUG_DRIVER("%s dwb update, inst = %d", __func__, dwbc->inst);
  // A lock the caller holds stays held; one taken here is released here.
  if (!lock_held) REG_UPDATE(DWB_UPDATE_CTRL, DWB_UPDATE_LOCK, 1);
  dwb3_config_capture(dwbc, params);
  dwb3_program_colour_and_output(dwbc, params);
  if (!lock_held) REG_UPDATE(DWB_UPDATE_CTRL, DWB_UPDATE_LOCK, 0);
  return true;
}

bool dwb3_disable(dwbc* dwbc) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  // Capture stops before the block that performs it is disabled, the reverse of dwb3_enable.
  REG_UPDATE(DWB_CAPTURE_CTRL, DWB_CAPTURE_EN, 0);
  REG_UPDATE(DWB_ENABLE_CLK_CTRL, DWB_ENABLE, 0);
  DRM_DEBUG_DRIVER("%s dwb3_disabled at inst = %d", __func__, dwbc->inst);
  return true;
}

// Both bits are needed, so a block that is enabled but not yet capturing, as in the middle of
// dwb3_enable, reports false.
bool dwb3_is_enabled(dwbc* dwbc) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  u32 dwb_enabled = 0, capture_enabled = 0;
  REG_GET(DWB_ENABLE_CLK_CTRL, DWB_ENABLE, &dwb_enabled);
  REG_GET(DWB_CAPTURE_CTRL, DWB_CAPTURE_EN, &capture_enabled);
  return dwb_enabled && capture_enabled;
}

void dwb3_set_host_read_rate_control(dwbc* dwbc, u32 rate) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  // Only the low 8 bits are used, without saturation: 300 (0x12C) becomes 44 (0x2C), and 256
  // becomes 0.
  REG_UPDATE(DWB_HOST_READ_CONTROL, DWB_HOST_READ_RATE, rate & 0xFF);
  DRM_DEBUG_DRIVER("%s dwb3_rate_control at inst = %d", __func__, dwbc->inst);
}

void dcn30_dwbc_construct(dcn30_dwbc* dwbc30, dc_context* ctx, const dcn30_dwbc_registers* dwbc_regs,
                          const dcn30_dwbc_shift* dwbc_shift, const dcn30_dwbc_mask* dwbc_mask, int inst) {
  // Nothing is written to the hardware here. The register, shift and mask records are kept by
  // pointer, so they must outlive the block.
  dwbc30->base.ctx = ctx;
  dwbc30->base.inst = inst;
  dwbc30->base.funcs = &dcn30_dwbc_funcs;
  dwbc30->dwbc_regs = dwbc_regs;
  dwbc30->dwbc_shift = dwbc_shift;
  dwbc30->dwbc_mask = dwbc_mask;
}

}  // namespace orv
