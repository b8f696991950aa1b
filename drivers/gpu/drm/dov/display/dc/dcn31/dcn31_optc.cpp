// DCN 3.1 output timing controller operations and its table.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_optc.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_optc.h"
#include "include/kernel/printk.h"

namespace orv {

#define CTX optc1->base.ctx
#define REG(reg) optc1->tg_regs->reg
#define FN(reg, field) optc1->tg_shift->field, optc1->tg_mask->field
#define DECLARE_OPTC optc* optc1 = DCN10TG_FROM_TG(tg)

namespace {
constexpr u32 kDisablePointFrameEnd = 2;   // the OTG stops at the end of the frame
constexpr u32 kDisablePointNow = 0;        // the OTG stops at once
constexpr u32 kTriggerMaskTriggerA = 2;    // DRR lock events come from trigger A
constexpr unsigned kBusyPolls = 100000;    // 1 µs apart: about 100 ms
}  // namespace

void dcn31_optc_regs_init(dcn_optc_registers* regs, u32 seg2, u32 inst) { dcn30_optc_regs_init(regs, seg2, inst); }

void dcn31_optc_shift_mask_init(dcn_optc_shift* shift, dcn_optc_mask* mask) {
  dcn30_optc_shift_mask_init(shift, mask);
}

bool optc31_enable_crtc(timing_generator* tg) {
  DECLARE_OPTC;
  // One OPP per OTG to begin with; ODM combine changes the sources later.
  REG_UPDATE(OPTC_DATA_SOURCE_SELECT, OPTC_SEG0_SRC_SEL, optc1->base.inst);
  // The VTG runs before the OTG starts.
  REG_UPDATE(CONTROL, VTG0_ENABLE, 1);
  reg_sequence_start_gather(CTX);
  REG_UPDATE_2(OTG_CONTROL, OTG_DISABLE_POINT_CNTL, kDisablePointFrameEnd, OTG_MASTER_EN, 1);
  reg_sequence_start_execute(CTX);
  reg_sequence_wait_done(CTX);
  return true;
}

bool optc31_disable_crtc(timing_generator* tg) {
  DECLARE_OPTC;
  // The disable point keeps the frame-end setting of the enable.
  REG_UPDATE(OTG_CONTROL, OTG_MASTER_EN, 0);
  REG_UPDATE(CONTROL, VTG0_ENABLE, 0);
  REG_WAIT(OTG_CLOCK_CONTROL, OTG_BUSY, 0, 1, kBusyPolls);
  return true;
}

bool optc31_immediate_disable_crtc(timing_generator* tg) {
  DECLARE_OPTC;
  REG_UPDATE_2(OTG_CONTROL, OTG_MASTER_EN, 0, OTG_DISABLE_POINT_CNTL, kDisablePointNow);
  REG_UPDATE(CONTROL, VTG0_ENABLE, 0);
  REG_WAIT(OTG_CLOCK_CONTROL, OTG_BUSY, 0, 1, kBusyPolls);
  return true;
}

void optc31_set_drr(timing_generator* tg, const drr_params* params) {
  DECLARE_OPTC;
  if (params && params->vertical_total_max != 0 && params->vertical_total_min != 0) {
    if (params->vertical_total_mid != 0) {
      REG_SET(OTG_V_TOTAL_MID, 0, OTG_V_TOTAL_MID, params->vertical_total_mid - 1);
      REG_UPDATE_2(OTG_V_TOTAL_CONTROL, OTG_VTOTAL_MID_REPLACING_MAX_EN, 1, OTG_VTOTAL_MID_FRAME_NUM,
                   params->vertical_total_mid_frame_num & 0xFF);
    }
    tg->funcs->set_vtotal_min_max(tg, static_cast<int>(params->vertical_total_min - 1),
                                  static_cast<int>(params->vertical_total_max - 1));
    REG_UPDATE_4(OTG_V_TOTAL_CONTROL, OTG_V_TOTAL_MIN_SEL, 1, OTG_V_TOTAL_MAX_SEL, 1, OTG_FORCE_LOCK_ON_EVENT, 0,
                 OTG_SET_V_TOTAL_MIN_MASK, kTriggerMaskTriggerA);
    tg->funcs->setup_manual_trigger(tg);
  } else {
    REG_UPDATE_4(OTG_V_TOTAL_CONTROL, OTG_SET_V_TOTAL_MIN_MASK, 0, OTG_V_TOTAL_MIN_SEL, 0, OTG_V_TOTAL_MAX_SEL, 0,
                 OTG_FORCE_LOCK_ON_EVENT, 0);
    tg->funcs->set_vtotal_min_max(tg, 0, 0);
  }
}

void optc31_set_odm_combine(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing) {
  DECLARE_OPTC;
  // The segment width divides by the count: without a segment there is
  // nothing to combine, and the block is left as it was.
  if (opp_cnt <= 0) {
    WARN_ON_ONCE(true);
    return;
  }
  const u32 mpcc_hactive =
      (timing->h_addressable + timing->h_border_left + timing->h_border_right) / static_cast<u32>(opp_cnt);
  const u32 memory_pixels = regs::dcn31::OPTC_MEMORY_PIXELS;
  const u32 mem_count_per_opp = (mpcc_hactive + memory_pixels - 1) / memory_pixels;
  u32 memory_mask = 0;
  if (opp_cnt == 4) {
    if (mem_count_per_opp == 1) {
      memory_mask = 0xf;
    } else if (mem_count_per_opp == 2) {
      memory_mask = 0xff;
    } else {
      // More than two memories each do not exist for four OPPs: all eight.
      WARN_ON_ONCE(true);
      memory_mask = 0xff;
    }
  } else {
    switch (mem_count_per_opp) {
      case 1: memory_mask = 0x1u << (opp_id[0] * 2) | 0x1u << (opp_id[1] * 2); break;
      case 2: memory_mask = 0x3u << (opp_id[0] * 2) | 0x3u << (opp_id[1] * 2); break;
      case 3: memory_mask = 0x77; break;
      case 4: memory_mask = 0xff; break;
      default: memory_mask = 0; break;
    }
  }
  if (REG(OPTC_MEMORY_CONFIG)) REG_SET(OPTC_MEMORY_CONFIG, 0, OPTC_MEM_SEL, memory_mask);
  if (opp_cnt == 2) {
    REG_SET_3(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 1, OPTC_SEG0_SRC_SEL, opp_id[0],
              OPTC_SEG1_SRC_SEL, opp_id[1]);
  } else if (opp_cnt == 4) {
    REG_SET_5(OPTC_DATA_SOURCE_SELECT, 0, OPTC_NUM_OF_INPUT_SEGMENT, 3, OPTC_SEG0_SRC_SEL, opp_id[0],
              OPTC_SEG1_SRC_SEL, opp_id[1], OPTC_SEG2_SRC_SEL, opp_id[2], OPTC_SEG3_SRC_SEL, opp_id[3]);
  }
  REG_UPDATE(OPTC_WIDTH_CONTROL, OPTC_SEGMENT_WIDTH, mpcc_hactive);
  REG_SET(OTG_H_TIMING_CNTL, 0, OTG_H_TIMING_DIV_MODE, opp_cnt - 1);
  optc1->opp_count = opp_cnt;
}

namespace {

// The DCN 3.0 table with DCN 3.1's start, stop, DRR and ODM combine.
constexpr timing_generator_funcs dcn31_tg_funcs = [] {
  timing_generator_funcs f = dcn30_tg_funcs;
  f.enable_crtc = optc31_enable_crtc;
  f.disable_crtc = optc31_disable_crtc;
  f.immediate_disable_crtc = optc31_immediate_disable_crtc;
  f.set_drr = optc31_set_drr;
  f.set_vtotal_min_max = optc1_set_vtotal_min_max;
  f.get_last_used_drr_vtotal = nullptr;
  f.set_odm_combine = optc31_set_odm_combine;
  return f;
}();

}  // namespace

void dcn31_timing_generator_init(optc* optc1) {
  optc1->base.funcs = &dcn31_tg_funcs;
  optc1->max_h_total = optc1->tg_mask->OTG_H_TOTAL + 1;
  optc1->max_v_total = optc1->tg_mask->OTG_V_TOTAL + 1;
  optc1->min_h_blank = 32;
  optc1->min_v_blank = 3;
  optc1->min_v_blank_interlace = 5;
  optc1->min_h_sync_width = 4;
  optc1->min_v_sync_width = 1;
}

}  // namespace orv
