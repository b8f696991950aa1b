// DCN 3.0 DPP colour stages: the gamma-correction and blend curves, the
// shaper and the 3D table, each double-buffered in RAM A and RAM B (a load
// fills the memory not in use and switches to it when complete), and the
// power control of their memories.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dpp.h"

namespace orv {

// Each program function takes curve or table parameters, or null to bypass its stage. With
// parameters it powers the memory, reads from the hardware which RAM is in use, points the host
// write port at the other one, loads corners and data through the cm3 helpers, and writes the mode
// or select last, so the stage never reads a half-written table. With null it writes mode 0 first
// and then, if the low-power debug bit is set, forces the memory off. The RAM in use is not
// tracked in software; it is read back on each load. The three macros expect a local variable
// named dpp.
#define CTX dpp->base.ctx
#define REG(r) dpp->tf_regs->r
#define FN(f) dpp->tf_fields->f

namespace {

// Bit 4 of the memory low-power debug byte: the DPP colour memories are
// forced off while their stage is bypassed.
bool dpp_cm_low_power(const dc_context* ctx) {
  // A missing context or a missing dc counts as low power disabled, so the later dereference of d
  // is guarded.
  const dc* d = ctx ? ctx->dc : nullptr;
  return d && (d->debug.mem_low_power_bits & 0x10) != 0;
}

// Written to the force fields only on the low-power paths; the plain path of the blend memory
// writes 1 instead.
constexpr u32 kForceOff = 3;

enum curve_ram : u32 { kRamA = 0, kRamB = 1 };

// Both RAMs share one set of field positions and differ only in their register numbers, so the
// choice of RAM touches the regs half alone.
curve_register_set gamcor_set(dcn3_dpp* dpp, curve_ram ram) {
  return {.fields = FN(CM3_REGION), .regs = ram == kRamA ? REG(CM_GAMCOR_RAMA) : REG(CM_GAMCOR_RAMB)};
}

curve_register_set dpp3_fill_blend_curve_register_set(dcn3_dpp* dpp, curve_ram ram) {
  return {.fields = FN(CM3_REGION), .regs = ram == kRamA ? REG(CM_BLNDGAM_RAMA) : REG(CM_BLNDGAM_RAMB)};
}

}  // namespace

// Without the low-power bit the request is a single write with no wait. With it, power-on clears
// the force and then waits for the state to read 0, because the memory must be up before the
// caller writes the LUT; power-off needs no wait.
void dpp3_power_on_blnd_lut(dpp* dpp_base, bool power_on) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (!dpp_cm_low_power(CTX)) {
    // REG_SET builds the value from 0 rather than from the register, so the other fields of
    // CM_MEM_PWR_CTRL are written as 0; the low-power branches use REG_UPDATE and keep them.
    REG_SET(CM_MEM_PWR_CTRL, 0, BLNDGAM_MEM_PWR_FORCE, power_on ? 0 : 1);
  } else if (power_on) {
    REG_UPDATE(CM_MEM_PWR_CTRL, BLNDGAM_MEM_PWR_FORCE, 0);
    REG_WAIT(CM_MEM_PWR_STATUS, BLNDGAM_MEM_PWR_STATE, 0, 1, 5);
  } else {
    REG_UPDATE(CM_MEM_PWR_CTRL, BLNDGAM_MEM_PWR_FORCE, kForceOff);
  }
}

void dpp3_power_on_gamcor_lut(dpp* dpp_base, bool power_on) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (!dpp_cm_low_power(CTX)) {
    // The plain path drives the DIS field, while the low-power path below drives FORCE and polls
    // STATE.
    REG_SET(CM_MEM_PWR_CTRL, 0, GAMCOR_MEM_PWR_DIS, power_on ? 0 : 1);
  } else if (power_on) {
    REG_UPDATE(CM_MEM_PWR_CTRL, GAMCOR_MEM_PWR_FORCE, 0);
    REG_WAIT(CM_MEM_PWR_STATUS, GAMCOR_MEM_PWR_STATE, 0, 1, 5);
  } else {
    REG_UPDATE(CM_MEM_PWR_CTRL, GAMCOR_MEM_PWR_FORCE, kForceOff);
  }
}

// Does nothing unless the low-power bit is set, unlike the blend and gamma-correction versions,
// which have a plain path too.
void dpp3_power_on_shaper(dpp* dpp_base, bool power_on) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (!dpp_cm_low_power(CTX)) return;
  if (power_on) {
    REG_UPDATE(CM_MEM_PWR_CTRL2, SHAPER_MEM_PWR_FORCE, 0);
    REG_WAIT(CM_MEM_PWR_STATUS2, SHAPER_MEM_PWR_STATE, 0, 1, 5);
  } else {
    REG_UPDATE(CM_MEM_PWR_CTRL2, SHAPER_MEM_PWR_FORCE, kForceOff);
  }
}

void dpp3_power_on_hdr3dlut(dpp* dpp_base, bool power_on) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (!dpp_cm_low_power(CTX)) return;
  if (power_on) {
    REG_UPDATE(CM_MEM_PWR_CTRL2, HDR3DLUT_MEM_PWR_FORCE, 0);
    REG_WAIT(CM_MEM_PWR_STATUS2, HDR3DLUT_MEM_PWR_STATE, 0, 1, 5);
  } else {
    REG_UPDATE(CM_MEM_PWR_CTRL2, HDR3DLUT_MEM_PWR_FORCE, kForceOff);
  }
}

bool dpp3_program_gamcor_lut(dpp* dpp_base, const pwl_params* params) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Comes before the null check, so the bypass bit is refreshed even when the curve is being
  // removed.
  REG_UPDATE(CM_CONTROL, CM_BYPASS, dcn_pixel_cm_in_bypass(CTX) ? 1 : 0);
  if (!params) {
    // The stage is bypassed before its memory loses power. The false returned here means that the
    // stage is off, not that an error occurred.
    REG_SET(CM_GAMCOR_CONTROL, 0, CM_GAMCOR_MODE, 0);
    if (dpp_cm_low_power(CTX)) dpp3_power_on_gamcor_lut(dpp_base, false);
    return false;
  }
  dpp3_power_on_gamcor_lut(dpp_base, true);
  // The stage is enabled before the load; the select still names the
  // memory in use.
  REG_SET(CM_GAMCOR_CONTROL, 0, CM_GAMCOR_MODE, 2);

  u32 mode = 0, select = 0;
  REG_GET(CM_GAMCOR_CONTROL, CM_GAMCOR_MODE_CURRENT, &mode);
  if (mode == 2) REG_GET(CM_GAMCOR_CONTROL, CM_GAMCOR_SELECT_CURRENT, &select);
  // Takes the RAM not in use: mode 2 with select 1 gives RAM A, mode 2 with select 0 gives RAM B.
  // A stage that is not running a RAM curve also gets RAM B.
  const curve_ram ram = mode == 2 && select == 1 ? kRamA : kRamB;

  dpp3_power_on_gamcor_lut(dpp_base, true);
  // Mask 7 opens all three colour channels, the host select routes the writes to the chosen RAM,
  // and the index starts at entry 0. All three must be in place before the data is written.
  REG_UPDATE(CM_GAMCOR_LUT_CONTROL, CM_GAMCOR_LUT_WRITE_COLOR_MASK, 7);
  REG_UPDATE(CM_GAMCOR_LUT_CONTROL, CM_GAMCOR_LUT_HOST_SEL, ram);
  REG_SET(CM_GAMCOR_LUT_INDEX, 0, CM_GAMCOR_LUT_INDEX, 0);

  const curve_register_set set = gamcor_set(dpp, ram);
  cm3_helper_program_curve_registers(CTX, params, &set);
  const cm3_curve_lut_regs lut = {.write_mask_reg = REG(CM_GAMCOR_LUT_CONTROL),
                                  .write_mask = FN(CM_GAMCOR_LUT_WRITE_COLOR_MASK),
                                  .index_reg = REG(CM_GAMCOR_LUT_INDEX),
                                  .index = FN(CM_GAMCOR_LUT_INDEX),
                                  .data_reg = REG(CM_GAMCOR_LUT_DATA),
                                  .data = FN(CM_GAMCOR_LUT_DATA),
                                  .reset_index_per_channel = true};
  cm3_helper_program_curve_data(CTX, params, &lut);

  // This is the switch: it follows the last data write, and REG_UPDATE keeps the mode set earlier.
  REG_UPDATE(CM_GAMCOR_CONTROL, CM_GAMCOR_SELECT, ram);
  return true;
}

bool dpp3_program_blnd_lut(dpp* dpp_base, const pwl_params* params) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (!params) {
    REG_SET(CM_BLNDGAM_CONTROL, 0, CM_BLNDGAM_LUT_MODE, 0);
    if (dpp_cm_low_power(CTX)) dpp3_power_on_blnd_lut(dpp_base, false);
    return false;
  }
  u32 mode = 0, select = 0;
  REG_GET_2(CM_BLNDGAM_CONTROL, CM_BLNDGAM_MODE_CURRENT, &mode, CM_BLNDGAM_SELECT_CURRENT, &select);
  // Bypass leads to RAM A here, where the gamma correction would take RAM B. With mode 2, select 0
  // gives RAM B and select 1 gives RAM A.
  const curve_ram ram = mode == 2 && select == 0 ? kRamB : kRamA;

  dpp3_power_on_blnd_lut(dpp_base, true);
  REG_UPDATE_2(CM_BLNDGAM_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7, CM_LUT_WRITE_SEL, ram);
  REG_SET(CM_BLNDGAM_LUT_INDEX, 0, CM_LUT_INDEX, 0);

  const curve_register_set set = dpp3_fill_blend_curve_register_set(dpp, ram);
  cm3_helper_program_curve_registers(CTX, params, &set);
  const cm3_curve_lut_regs lut = {.write_mask_reg = REG(CM_BLNDGAM_LUT_WRITE_EN_MASK),
                                  .write_mask = FN(CM_LUT_WRITE_EN_MASK),
                                  .index_reg = REG(CM_BLNDGAM_LUT_INDEX),
                                  .index = FN(CM_LUT_INDEX),
                                  .data_reg = REG(CM_BLNDGAM_LUT_DATA),
                                  .data = FN(CM_BLNDGAM_LUT_DATA),
                                  .reset_index_per_channel = false};
  cm3_helper_program_curve_data(CTX, params, &lut);

  // Mode and select change in one register write, so a stage coming out of bypass starts directly
  // on the freshly loaded RAM.
  REG_UPDATE_2(CM_BLNDGAM_CONTROL, CM_BLNDGAM_LUT_MODE, 2, CM_BLNDGAM_SELECT, ram);
  return true;
}

bool dpp3_program_shaper(dpp* dpp_base, const pwl_params* params) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  const bool low_power = dpp_cm_low_power(CTX);
  if (!params) {
    REG_SET(CM_SHAPER_CONTROL, 0, CM_SHAPER_LUT_MODE, 0);
    if (low_power) dpp3_power_on_shaper(dpp_base, false);
    return false;
  }
  if (low_power) dpp3_power_on_shaper(dpp_base, true);

  u32 current = 0;
  REG_GET(CM_SHAPER_CONTROL, CM_SHAPER_MODE_CURRENT, &current);
  const curve_ram ram = current == 2 ? kRamA : kRamB;  // 2: RAM B in use
  // The shaper has no separate select; its mode names the RAM as well: 0 is bypass, 1 is RAM A, 2
  // is RAM B. If mode 2 is current, RAM A is loaded and mode 1 written; if 0 or 1 is current, RAM
  // B is loaded and mode 2 written.
  const u32 final_mode = ram == kRamA ? 1 : 2;

  REG_UPDATE(CM_SHAPER_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7);
  REG_UPDATE(CM_SHAPER_LUT_WRITE_EN_MASK, CM_LUT_WRITE_SEL, ram);
  REG_SET(CM_SHAPER_LUT_INDEX, 0, CM_LUT_INDEX, 0);

  // The six corner registers are consecutive, so one start number per RAM is enough: blue, green
  // and red start at +0 to +2, their ends at +3 to +5.
  const u32 start = ram == kRamA ? REG(CM_SHAPER_RAMA_START_CNTL_B) : REG(CM_SHAPER_RAMB_START_CNTL_B);
  curve_register_set set{};
  set.fields = FN(CM_REGION);
  // The shaper takes the shared CM_REGION positions but has its own layout for the region end and
  // its base, so these two are replaced after the copy.
  set.fields.region_end = FN(SHAPER_REGION_END);
  set.fields.region_end_base = FN(SHAPER_REGION_END_BASE);
  set.regs.start_cntl_b = start;
  set.regs.start_cntl_g = start + 1;
  set.regs.start_cntl_r = start + 2;
  set.regs.start_end_cntl1_b = start + 3;
  set.regs.start_end_cntl1_g = start + 4;
  set.regs.start_end_cntl1_r = start + 5;
  set.regs.region_start = ram == kRamA ? REG(CM_SHAPER_RAMA_REGION_0_1) : REG(CM_SHAPER_RAMB_REGION_0_1);
  set.regs.region_end = ram == kRamA ? REG(CM_SHAPER_RAMA_REGION_32_33) : REG(CM_SHAPER_RAMB_REGION_32_33);
  cm3_helper_program_shaper_registers(CTX, params, &set);
  cm3_helper_program_shaper_data(CTX, params, REG(CM_SHAPER_LUT_DATA), FN(CM_SHAPER_LUT_DATA));

  REG_SET(CM_SHAPER_CONTROL, 0, CM_SHAPER_LUT_MODE, final_mode);
  return true;
}

bool dpp3_program_3dlut(dpp* dpp_base, const tetrahedral_params* params) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  const bool low_power = dpp_cm_low_power(CTX);
  if (!params) {
    REG_UPDATE_2(CM_3DLUT_MODE, CM_3DLUT_MODE, 0, CM_3DLUT_SIZE, 1);
    if (low_power) dpp3_power_on_hdr3dlut(dpp_base, false);
    return false;
  }
  if (low_power) dpp3_power_on_hdr3dlut(dpp_base, true);

  u32 current = 0;
  REG_GET(CM_3DLUT_MODE, CM_3DLUT_MODE_CURRENT, &current);
  const bool ram_b = current == 1;  // RAM A in use
  // The RAM select and the entry width must be set before the tables are written; the 30-bit flag
  // is the inverse of use_12bits.
  REG_UPDATE_2(CM_3DLUT_READ_WRITE_CONTROL, CM_3DLUT_RAM_SEL, ram_b ? 1 : 0, CM_3DLUT_30BIT_EN,
               params->use_12bits ? 0 : 1);

  const cm3_3dlut_regs regs = {.write_ctrl_reg = REG(CM_3DLUT_READ_WRITE_CONTROL),
                               .subtable_mask = FN(CM_3DLUT_WRITE_EN_MASK),
                               .index_reg = REG(CM_3DLUT_INDEX),
                               .index = FN(CM_3DLUT_INDEX),
                               .data12_reg = REG(CM_3DLUT_DATA),
                               .data12_first = FN(CM_3DLUT_DATA0),
                               .data12_second = FN(CM_3DLUT_DATA1),
                               .data10_reg = REG(CM_3DLUT_DATA_30BIT),
                               .data10 = FN(CM_3DLUT_DATA_30BIT)};
  cm3_helper_program_3dlut_tables(CTX, params, &regs);

  // Modes 1 and 2 stand for RAM A and RAM B. With mode 1 current, RAM B was loaded and 2 is
  // written; with 0 or 2 current, RAM A was loaded and 1 is written. The size bit is 1 for the
  // 9-point table.
  REG_UPDATE_2(CM_3DLUT_MODE, CM_3DLUT_MODE, ram_b ? 2 : 1, CM_3DLUT_SIZE, params->use_tetrahedral_9 ? 1 : 0);
  return true;
}

}  // namespace orv
