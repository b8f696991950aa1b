// Every literal register offset and field of the DCE transform, output and
// input pixel processors and the frame-buffer compressor, copied from the
// hardware description (not from the register headers), against the
// headers' constants and the per-generation records built from them.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_ipp.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

namespace dcexfm_regs {

namespace d8 = orv::regs::dce8;
namespace d10 = orv::regs::dce10;
namespace d12 = orv::regs::dce12;
using orv::u32;

// Compares one register address as the code computes it with the same address typed in by hand.
// The tests fill the per-generation records through the lookup functions, list them beside
// literals in a table of these entries, and walk the table with a non-fatal check, so a single run
// reports all mismatches. Field masks go through the same scheme with FieldPin, where m() rebuilds
// the mask from its position and width. The literals are the independent side: taking one from a
// header constant would make its check compare the header with itself.
struct Pin {
  // The first value comes from a record or header constant, the second is the typed literal. A
  // failure prints them in this order, so keep it when adding rows.
  u32 header, text;
  // Shown only when a check fails. Labels are short and some repeat, so the two printed numbers
  // are needed as well to find the row.
  const char* what;
};

// Pins all three blocks of one pipe at once. Pipe 0 is used so that the addresses appear as the
// plain base values, and the pipe offsets are left to the next test.
TEST(DceXfmRegs, pins_the_dce11_pipe_registers) {
  // The records start zeroed and the lookups are asserted, so the table below is not built from a
  // record whose lookup failed.
  orv::dce_transform_registers x{};
  ASSERT_TRUE(orv::dce_transform_get_registers(orv::DCE_VERSION_11_0, 0, &x));
  orv::dce_opp_registers o{};
  ASSERT_TRUE(orv::dce_opp_get_registers(orv::DCE_VERSION_11_0, 0, &o));
  orv::dce_ipp_registers i{};
  ASSERT_TRUE(orv::dce_ipp_get_registers(orv::DCE_VERSION_11_0, 0, &i));
  // Coefficient arrays are pinned at their first and last elements: gamut runs from 0x1A5A to
  // 0x1A5F for six registers, and the regamma regions from 0x1AA8 to 0x1AAF for eight registers of
  // two regions each. An expected 0 means the generation has no such register, as with CONTROL
  // here. The clamp registers are not neighbours (red 0x1A9D, green 0x1A9C, blue 0x1A52), so none
  // can be derived from another. The transform and the input pixel processor both name 0x1B03 for
  // memory power, so the two blocks share that register.
  const Pin pins[] = {
      {x.LB_DATA_FORMAT, 0x1AC0, "LB data format"}, {x.LB_MEMORY_CTRL, 0x1AC1, "LB memory control"},
      {x.SCL_MODE, 0x1B42, "scaler mode"}, {x.SCL_TAP_CONTROL, 0x1B43, "tap control"},
      {x.SCL_CONTROL, 0x1B44, "scaler control"}, {x.SCL_BYPASS_CONTROL, 0x1B45, "bypass"},
      {x.SCL_OPTION_CONTROL, 0x1B53, "option"}, {x.EXT_OVERSCAN_LEFT_RIGHT, 0x1B5E, "overscan left/right"},
      {x.EXT_OVERSCAN_TOP_BOTTOM, 0x1B5F, "overscan top/bottom"}, {x.SCL_VERT_FILTER_CONTROL, 0x1B4B, "v filter"},
      {x.SCL_HORZ_FILTER_CONTROL, 0x1B48, "h filter"}, {x.DCFE_MEM_PWR_CTRL, 0x1B03, "memory power"},
      {x.DCFE_MEM_PWR_STATUS, 0x1B05, "memory status"}, {x.SCL_COEF_RAM_SELECT, 0x1B40, "coefficient select"},
      {x.SCL_COEF_RAM_TAP_DATA, 0x1B41, "coefficient data"}, {x.VIEWPORT_START, 0x1B5C, "viewport start"},
      {x.VIEWPORT_SIZE, 0x1B5D, "viewport size"}, {x.SCL_HORZ_FILTER_SCALE_RATIO, 0x1B49, "h ratio"},
      {x.SCL_VERT_FILTER_SCALE_RATIO, 0x1B4C, "v ratio"}, {x.SCL_HORZ_FILTER_INIT, 0x1B4A, "h init"},
      {x.SCL_VERT_FILTER_INIT, 0x1B4D, "v init"}, {x.SCL_AUTOMATIC_MODE_CONTROL, 0x1B47, "ratio mode"},
      {x.SCL_UPDATE, 0x1B51, "scaler update"}, {x.DENORM_CONTROL, 0x1A50, "denormalisation"},
      {x.OUT_ROUND_CONTROL, 0x1A51, "round"}, {x.DCP_SPATIAL_DITHER_CNTL, 0x1A60, "dither"},
      {x.OUT_CLAMP_CONTROL_R_CR, 0x1A9D, "clamp red"}, {x.OUT_CLAMP_CONTROL_G_Y, 0x1A9C, "clamp green"},
      {x.OUT_CLAMP_CONTROL_B_CB, 0x1A52, "clamp blue"}, {x.GAMUT_REMAP_CONTROL, 0x1A59, "gamut control"},
      {x.GAMUT_REMAP_COEF[0], 0x1A5A, "gamut first"}, {x.GAMUT_REMAP_COEF[5], 0x1A5F, "gamut last"},
      {x.OUTPUT_CSC_CONTROL, 0x1A3C, "CSC control"}, {x.OUTPUT_CSC_COEF[0], 0x1A3D, "CSC first"},
      {x.OUTPUT_CSC_COEF[5], 0x1A42, "CSC last"}, {x.REGAMMA_CONTROL, 0x1AA0, "regamma control"},
      {x.REGAMMA_LUT_INDEX, 0x1AA1, "LUT index"}, {x.REGAMMA_LUT_DATA, 0x1AA2, "LUT data"},
      {x.REGAMMA_LUT_WRITE_EN_MASK, 0x1AA3, "LUT mask"}, {x.REGAMMA_CNTLA_START_CNTL, 0x1AA4, "region A start"},
      {x.REGAMMA_CNTLA_SLOPE_CNTL, 0x1AA5, "region A slope"}, {x.REGAMMA_CNTLA_END_CNTL1, 0x1AA6, "end 1"},
      {x.REGAMMA_CNTLA_END_CNTL2, 0x1AA7, "end 2"}, {x.REGAMMA_CNTLA_REGION[0], 0x1AA8, "regions 0-1"},
      {x.REGAMMA_CNTLA_REGION[7], 0x1AAF, "regions 14-15"},
      {o.FMT_DYNAMIC_EXP_CNTL, 0x1BED, "dynamic expansion"}, {o.FMT_BIT_DEPTH_CONTROL, 0x1BF2, "bit depth"},
      {o.FMT_CONTROL, 0x1BEE, "formatter"}, {o.FMT_DITHER_RAND_R_SEED, 0x1BF3, "red seed"},
      {o.FMT_DITHER_RAND_G_SEED, 0x1BF4, "green seed"}, {o.FMT_DITHER_RAND_B_SEED, 0x1BF5, "blue seed"},
      {o.FMT_TEMPORAL_DITHER_PATTERN_CONTROL, 0x1BF6, "pattern control"},
      {o.FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX, 0x1BF7, "pattern S"},
      {o.FMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX, 0x1BF8, "pattern T"}, {o.CONTROL, 0, "no 4:2:0 memory"},
      {o.FMT_CLAMP_CNTL, 0x1BF9, "clamp control"}, {o.FMT_CLAMP_COMPONENT_R, 0x1BE8, "clamp red"},
      {o.FMT_CLAMP_COMPONENT_G, 0x1BE9, "clamp green"}, {o.FMT_CLAMP_COMPONENT_B, 0x1BEA, "clamp blue"},
      {i.CUR_UPDATE, 0x1A6E, "cursor update"}, {i.CUR_CONTROL, 0x1A66, "cursor control"},
      {i.CUR_POSITION, 0x1A6A, "cursor position"}, {i.CUR_HOT_SPOT, 0x1A6B, "hot spot"},
      {i.CUR_COLOR1, 0x1A6C, "colour 1"}, {i.CUR_COLOR2, 0x1A6D, "colour 2"}, {i.CUR_SIZE, 0x1A68, "cursor size"},
      {i.CUR_SURFACE_ADDRESS_HIGH, 0x1A69, "cursor high"}, {i.CUR_SURFACE_ADDRESS, 0x1A67, "cursor low"},
      {i.PRESCALE_GRPH_CONTROL, 0x1A2D, "prescale"}, {i.PRESCALE_VALUES_GRPH_R, 0x1A2E, "prescale red"},
      {i.PRESCALE_VALUES_GRPH_G, 0x1A2F, "prescale green"}, {i.PRESCALE_VALUES_GRPH_B, 0x1A30, "prescale blue"},
      {i.INPUT_GAMMA_CONTROL, 0x1A10, "input gamma"}, {i.DCFE_MEM_PWR_CTRL, 0x1B03, "LUT memory power"},
      {i.DC_LUT_WRITE_EN_MASK, 0x1A7E, "LUT mask"}, {i.DC_LUT_RW_MODE, 0x1A78, "LUT mode"},
      {i.DC_LUT_CONTROL, 0x1A80, "LUT control"}, {i.DC_LUT_RW_INDEX, 0x1A79, "LUT index"},
      {i.DC_LUT_SEQ_COLOR, 0x1A7A, "LUT colour"}, {i.DEGAMMA_CONTROL, 0x1A58, "degamma"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run lists every wrong address and not just the
  // first.
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << p.what;
}

// Covers what differs from the DCE 11 base values: registers that moved, registers that are
// absent, and the distance between pipes. Memory power control, for instance, is at 0x1B03 on DCE
// 11, 0x1B7F on DCE 8 and 10, and 0x3B1D on DCE 12.
TEST(DceXfmRegs, pins_the_other_generations_moves_and_pipe_offsets) {
  // High pipe numbers are chosen because offsets do not grow evenly. On DCE 8 pipe 1 is at 0x300,
  // pipe 2 at 0x2600 and pipe 5 at 0x2F00; on DCE 11 pipe 2 is at 0x400 but pipe 3 at 0x2600.
  // Multiplying the pipe number by a step would pass for the low pipes and fail here, so the
  // offsets have to come from a table.
  orv::dce_transform_registers x10{}, x8{}, x12{}, x112{};
  ASSERT_TRUE(orv::dce_transform_get_registers(orv::DCE_VERSION_10_0, 3, &x10));
  ASSERT_TRUE(orv::dce_transform_get_registers(orv::DCE_VERSION_8_0, 5, &x8));
  ASSERT_TRUE(orv::dce_transform_get_registers(orv::DCE_VERSION_12_0, 1, &x12));
  ASSERT_TRUE(orv::dce_transform_get_registers(orv::DCE_VERSION_11_2, 5, &x112));
  // The DCE 11.2 and DCE 12 records use pipe 0, so their rows show base addresses. The DCE 8
  // record uses pipe 1 to check that the formatter registers move by 0x300 with their pipe.
  orv::dce_opp_registers o112{}, o12{}, o8{};
  ASSERT_TRUE(orv::dce_opp_get_registers(orv::DCE_VERSION_11_2, 0, &o112));
  ASSERT_TRUE(orv::dce_opp_get_registers(orv::DCE_VERSION_12_0, 0, &o12));
  ASSERT_TRUE(orv::dce_opp_get_registers(orv::DCE_VERSION_8_0, 1, &o8));
  // Filled from DCE 11.0, pipe 2, so its cursor control is expected at 0x1A66 + 0x400.
  orv::dce_ipp_registers i10{};
  ASSERT_TRUE(orv::dce_ipp_get_registers(orv::DCE_VERSION_11_0, 2, &i10));
  // DCE 12 does space its pipes evenly: pipe 1 is at 0x200 and pipe 5 at 0xA00, which is five
  // times that. The base is added in the rows below, so the literals there stay those of pipe 0.
  const u32 p = 0x200;  // DCE 12 pipe 1
  // The DCE 12 rows are spelled out one by one because its registers did not move by a single
  // distance. Scaler mode went from 0x1B42 to 0x3B5C, a step of 0x201A, denormalisation moved by
  // 0x2004 and regamma control by 0x2000. The clamp order changed too, with blue, green and red
  // now at 0x3A56, 0x3A57 and 0x3A58. Rows expecting 0 mark absent registers, such as the DCE 8
  // memory status. The compressor rows compare header constants directly, with no record and no
  // pipe offset.
  const Pin pins[] = {
      {x10.DCFE_MEM_PWR_CTRL, 0x1B7F + 0x2600, "DCE 10 memory power"},
      {x10.DCFE_MEM_PWR_STATUS, 0x1BB9 + 0x2600, "DCE 10 memory status"},
      {x10.SCL_MODE, 0x1B42 + 0x2600, "DCE 10 pipe 3"},
      {x8.DCFE_MEM_PWR_CTRL, 0x1B7F + 0x2F00, "DCE 8 regamma power"}, {x8.DCFE_MEM_PWR_STATUS, 0, "DCE 8 status"},
      {x8.SCL_MODE, 0x1B42 + 0x2F00, "DCE 8 pipe 5"},
      {x112.SCL_MODE, 0x1B42 + 0x2A00, "DCE 11.2 pipe 5"}, {x112.DCFE_MEM_PWR_CTRL, 0x1B03 + 0x2A00, "11.2 power"},
      {x12.LB_DATA_FORMAT, 0x3ADA + p, "DCE 12 LB data format"}, {x12.LB_MEMORY_CTRL, 0x3ADB + p, "LB memory"},
      {x12.SCL_MODE, 0x3B5C + p, "scaler mode"}, {x12.SCL_TAP_CONTROL, 0x3B5D + p, "taps"},
      {x12.SCL_CONTROL, 0x3B5E + p, "control"}, {x12.SCL_BYPASS_CONTROL, 0x3B5F + p, "bypass"},
      {x12.EXT_OVERSCAN_LEFT_RIGHT, 0x3B71 + p, "overscan LR"}, {x12.EXT_OVERSCAN_TOP_BOTTOM, 0x3B72 + p, "TB"},
      {x12.SCL_VERT_FILTER_CONTROL, 0x3B65 + p, "v filter"}, {x12.SCL_HORZ_FILTER_CONTROL, 0x3B62 + p, "h filter"},
      {x12.DCFE_MEM_PWR_CTRL, 0x3B1D + p, "memory power"}, {x12.DCFE_MEM_PWR_STATUS, 0x3B1F + p, "memory status"},
      {x12.SCL_COEF_RAM_SELECT, 0x3B5A + p, "coefficient select"}, {x12.SCL_COEF_RAM_TAP_DATA, 0x3B5B + p, "data"},
      {x12.VIEWPORT_START, 0x3B6F + p, "viewport start"}, {x12.VIEWPORT_SIZE, 0x3B70 + p, "viewport size"},
      {x12.SCL_HORZ_FILTER_SCALE_RATIO, 0x3B63 + p, "h ratio"}, {x12.SCL_VERT_FILTER_SCALE_RATIO, 0x3B66 + p, "v"},
      {x12.SCL_HORZ_FILTER_INIT, 0x3B64 + p, "h init"}, {x12.SCL_VERT_FILTER_INIT, 0x3B67 + p, "v init"},
      {x12.SCL_AUTOMATIC_MODE_CONTROL, 0x3B61 + p, "ratio mode"}, {x12.SCL_UPDATE, 0x3B6A + p, "update"},
      {x12.SCL_OPTION_CONTROL, 0x3B6B + p, "option"}, {x12.DENORM_CONTROL, 0x3A54 + p, "denormalisation"},
      {x12.OUT_ROUND_CONTROL, 0x3A55 + p, "round"}, {x12.DCP_SPATIAL_DITHER_CNTL, 0x3A66 + p, "dither"},
      {x12.OUT_CLAMP_CONTROL_R_CR, 0x3A58 + p, "clamp red"}, {x12.OUT_CLAMP_CONTROL_G_Y, 0x3A57 + p, "green"},
      {x12.OUT_CLAMP_CONTROL_B_CB, 0x3A56 + p, "blue"}, {x12.GAMUT_REMAP_CONTROL, 0x3A5F + p, "gamut control"},
      {x12.GAMUT_REMAP_COEF[5], 0x3A65 + p, "gamut last"}, {x12.OUTPUT_CSC_CONTROL, 0x3A41 + p, "CSC control"},
      {x12.OUTPUT_CSC_COEF[5], 0x3A47 + p, "CSC last"}, {x12.REGAMMA_CONTROL, 0x3AA0 + p, "regamma"},
      {x12.REGAMMA_CNTLA_REGION[7], 0x3AAF + p, "regamma last"},
      {o112.CONTROL, 0x1888, "DCE 11.2 4:2:0 memory"}, {o12.CONTROL, 0x4AB0, "DCE 12 4:2:0 memory"},
      {o12.FMT_DYNAMIC_EXP_CNTL, 0x3C05, "DCE 12 dynamic expansion"}, {o12.FMT_BIT_DEPTH_CONTROL, 0x3C07, "depth"},
      {o12.FMT_CONTROL, 0x3C06, "formatter"}, {o12.FMT_DITHER_RAND_R_SEED, 0x3C08, "red seed"},
      {o12.FMT_DITHER_RAND_B_SEED, 0x3C0A, "blue seed"}, {o12.FMT_CLAMP_CNTL, 0x3C0E, "clamp control"},
      {o12.FMT_CLAMP_COMPONENT_R, 0x3C02, "clamp red"}, {o12.FMT_CLAMP_COMPONENT_B, 0x3C04, "clamp blue"},
      {o12.FMT_TEMPORAL_DITHER_PATTERN_CONTROL, 0, "DCE 12 has no pattern registers"},
      {o8.FMT_CONTROL, 0x1BEE + 0x300, "DCE 8 pipe 1"}, {i10.CUR_CONTROL, 0x1A66 + 0x400, "IPP pipe 2"},
      {d12::CRTC_OFFSETS[5], 0xA00, "DCE 12 pipe 5"}, {d10::CRTC_OFFSETS[3], 0x2600, "DCE 11 pipe 3"},
      {d8::CRTC_OFFSETS[2], 0x2600, "DCE 8 pipe 2"},
      // The frame-buffer compressor.
      {d10::mmFBC_CNTL, 0x280, "FBC control"}, {d10::mmFBC_IDLE_FORCE_CLEAR_MASK, 0x282, "force clear"},
      {d10::mmFBC_COMP_CNTL, 0x284, "compression control"}, {d10::mmFBC_COMP_MODE, 0x285, "compression mode"},
      {d10::mmFBC_IND_LUT0, 0x289, "index table 0"}, {d10::mmFBC_IND_LUT1, 0x28A, "index table 1"},
      {d10::mmFBC_CLIENT_REGION_MASK, 0x29B, "region mask"}, {d10::mmFBC_MISC, 0x2A2, "miscellaneous"},
      {d10::mmFBC_STATUS, 0x2A3, "status"}, {d10::mmGRPH_COMPRESS_SURFACE_ADDRESS, 0x1A19, "surface low"},
      {d10::mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH, 0x1A1B, "surface high"},
      {d10::mmGRPH_COMPRESS_PITCH, 0x1A1A, "pitch"}, {d10::mmLB_SYNC_RESET_SEL, 0x1ACC, "sync reset select"},
      {d8::mmCRTC_STATUS_POSITION, 0x1BA4, "CRTC position"}, {d8::mmCRTC_STATUS_FRAME_COUNT, 0x1BA6, "frame count"},
  };
  // The loop variable is called pin because p already names the pipe offset in this test.
  for (const Pin& pin : pins) EXPECT_EQ(pin.header, pin.text) << pin.what;
}

// (shift, width) of a field as the description gives it.
struct FieldPin {
  // Holds the mask already shifted into place, as the headers define it. Single-bit constants
  // without a MASK suffix, such as FBC_EN, fit too, as fields of width 1.
  u32 mask;
  // The shift is the number of the lowest bit and the width the count of bits, so shift 20 and
  // width 2 mean bits 20 and 21.
  u32 shift, width;
  const char* what;
};

// Builds a run of width ones starting at bit shift: m(20, 2) is 3 << 20, or 0x300000, and m(16,
// 16) is 0xFFFF0000. The arithmetic is done in 64 bits so that a width of 32 would still be a
// defined shift and give 0xFFFFFFFF. Bits pushed past bit 31 are dropped by the cast without
// notice, so shift plus width has to stay within 32.
constexpr u32 m(u32 shift, u32 width) { return static_cast<u32>(((1ull << width) - 1) << shift); }

// Comparing the whole mask checks position and width together: a field one bit too narrow fails
// just as one in the wrong place does. The positions count within each field's own register, so
// equal or overlapping ranges in the table are not conflicts.
TEST(DceXfmRegs, pins_the_field_positions) {
  // Generation variants get their own rows because the same setting can move or grow. Pixel
  // encoding is one bit at 16 on DCE 8 but two bits from 16 on DCE 11.2, where 4:2:0 needs the
  // value 2. That pushes the subsampling mode from bit 17 to bits 18 and 19, and the order from
  // bit 18 to bit 20. The line buffer size grows from 12 to 13 bits, raising its largest value
  // from 4095 to 8191. On DCE 6 the spatial dither depth is just bit 12, the upper half of the
  // later two-bit field.
  const FieldPin pins[] = {
      {d8::LB_PIXEL_DEPTH_MASK, 0, 2, "pixel depth"}, {d8::LB_PIXEL_EXPAN_MODE_MASK, 2, 1, "expansion"},
      {d8::LB_ALPHA_EN_MASK, 31, 1, "alpha"}, {d8::LB_MEMORY_CONFIG_MASK, 20, 2, "memory config"},
      {d8::LB_MEMORY_SIZE_MASK, 0, 12, "memory size"}, {d10::DCE112_LB_MEMORY_SIZE_MASK, 0, 13, "11.2 size"},
      {d8::SCL_MODE_MASK, 0, 2, "scaler mode"}, {d8::SCL_PSCL_EN_MASK, 4, 1, "pre-scaler"},
      {d8::SCL_H_NUM_OF_TAPS_MASK, 8, 4, "h taps"}, {d8::SCL_V_NUM_OF_TAPS_MASK, 0, 3, "v taps"},
      {d8::SCL_BOUNDARY_MODE_MASK, 0, 1, "boundary"}, {d8::SCL_BYPASS_MODE_MASK, 0, 2, "bypass"},
      {d8::EXT_OVERSCAN_LEFT_MASK, 16, 13, "left"}, {d8::EXT_OVERSCAN_RIGHT_MASK, 0, 13, "right"},
      {d8::EXT_OVERSCAN_TOP_MASK, 16, 13, "top"}, {d8::EXT_OVERSCAN_BOTTOM_MASK, 0, 13, "bottom"},
      {d8::SCL_V_2TAP_HARDCODE_COEF_EN_MASK, 8, 1, "v 2-tap"}, {d8::SCL_H_2TAP_HARDCODE_COEF_EN_MASK, 8, 1, "h"},
      {d8::SCL_COEFF_MEM_PWR_DIS_MASK, 8, 1, "coefficient power"},
      {d8::DCP_REGAMMA_MEM_PWR_DIS_MASK, 5, 1, "regamma power"}, {d8::DCP_LUT_MEM_PWR_DIS_MASK, 2, 1, "bit 2"},
      {d8::DCE8_REGAMMA_MEM_PWR_DIS0_MASK, 6, 1, "DCE 8 bit 6"}, {d8::DCE8_REGAMMA_MEM_PWR_DIS1_MASK, 2, 1, "bit 2"},
      {d8::SCL_COEFF_MEM_PWR_STATE_MASK, 4, 2, "coefficient state"},
      {d8::DCP_REGAMMA_MEM_PWR_STATE_MASK, 2, 2, "regamma state"},
      {d8::SCL_C_RAM_FILTER_TYPE_MASK, 16, 3, "filter type"}, {d8::SCL_C_RAM_PHASE_MASK, 8, 4, "phase"},
      {d8::SCL_C_RAM_TAP_PAIR_IDX_MASK, 0, 4, "pair"}, {d8::SCL_C_RAM_EVEN_TAP_COEF_MASK, 0, 14, "even"},
      {d8::SCL_C_RAM_EVEN_TAP_COEF_EN_MASK, 15, 1, "even enable"}, {d8::SCL_C_RAM_ODD_TAP_COEF_MASK, 16, 14, "odd"},
      {d8::SCL_C_RAM_ODD_TAP_COEF_EN_MASK, 31, 1, "odd enable"}, {d8::VIEWPORT_X_START_MASK, 16, 14, "x"},
      {d8::VIEWPORT_Y_START_MASK, 0, 14, "y"}, {d8::VIEWPORT_WIDTH_MASK, 16, 14, "width"},
      {d8::VIEWPORT_HEIGHT_MASK, 0, 14, "height"}, {d8::SCL_H_SCALE_RATIO_MASK, 0, 26, "h ratio"},
      {d8::SCL_V_SCALE_RATIO_MASK, 0, 26, "v ratio"}, {d8::SCL_H_INIT_INT_MASK, 24, 4, "h init int"},
      {d8::SCL_H_INIT_FRAC_MASK, 0, 24, "h init frac"}, {d8::SCL_V_INIT_INT_MASK, 24, 3, "v init int"},
      {d8::SCL_V_INIT_FRAC_MASK, 0, 24, "v init frac"}, {d8::SCL_COEF_UPDATE_COMPLETE_MASK, 24, 1, "update"},
      {d8::DENORM_MODE_MASK, 0, 3, "denorm"}, {d8::OUT_ROUND_TRUNC_MODE_MASK, 0, 3, "round depth"},
      {d8::OUT_ROUND_MODE_MASK, 3, 1, "round mode"}, {d8::DCP_SPATIAL_DITHER_EN_MASK, 0, 1, "dither"},
      {d8::DCP_SPATIAL_DITHER_MODE_MASK, 4, 2, "dither mode"}, {d8::DCP_SPATIAL_DITHER_DEPTH_MASK, 6, 2, "depth"},
      {d8::DCP_FRAME_RANDOM_ENABLE_MASK, 8, 1, "frame random"}, {d8::DCP_RGB_RANDOM_ENABLE_MASK, 9, 1, "rgb"},
      {d8::DCP_HIGHPASS_RANDOM_ENABLE_MASK, 10, 1, "high-pass"}, {d8::OUT_CLAMP_MIN_MASK, 16, 14, "clamp lower"},
      {d8::OUT_CLAMP_MAX_MASK, 0, 14, "clamp upper"}, {d8::GRPH_GAMUT_REMAP_MODE_MASK, 0, 2, "gamut"},
      {d8::OUTPUT_CSC_GRPH_MODE_MASK, 0, 3, "CSC"}, {d8::GRPH_REGAMMA_MODE_MASK, 0, 3, "regamma"},
      {d8::REGAMMA_LUT_WRITE_EN_MASK_MASK, 0, 3, "regamma mask"},
      {d8::REGAMMA_CNTLA_EXP_REGION_START_MASK, 0, 18, "start x"},
      {d8::REGAMMA_CNTLA_EXP_REGION_START_SEGMENT_MASK, 20, 7, "start segment"},
      {d8::REGAMMA_CNTLA_EXP_REGION_LINEAR_SLOPE_MASK, 0, 18, "slope"},
      {d8::REGAMMA_CNTLA_EXP_REGION_END_MASK, 0, 16, "end x"},
      {d8::REGAMMA_CNTLA_EXP_REGION_END_BASE_MASK, 16, 16, "end y"},
      {d8::REGAMMA_CNTLA_EXP_REGION_END_SLOPE_MASK, 0, 16, "end slope"},
      {d8::REGAMMA_EXP_REGION0_LUT_OFFSET_MASK, 0, 9, "even offset"},
      {d8::REGAMMA_EXP_REGION0_NUM_SEGMENTS_MASK, 12, 3, "even count"},
      {d8::REGAMMA_EXP_REGION1_LUT_OFFSET_MASK, 16, 9, "odd offset"},
      {d8::REGAMMA_EXP_REGION1_NUM_SEGMENTS_MASK, 28, 3, "odd count"},
      {d8::FMT_DYNAMIC_EXP_EN_MASK, 0, 1, "expansion"}, {d8::FMT_DYNAMIC_EXP_MODE_MASK, 4, 1, "expansion mode"},
      {d8::FMT_TRUNCATE_EN_MASK, 0, 1, "truncate"}, {d8::FMT_TRUNCATE_DEPTH_MASK, 4, 2, "truncate depth"},
      {d8::FMT_TRUNCATE_MODE_MASK, 1, 1, "truncate mode"}, {d8::FMT_SPATIAL_DITHER_EN_MASK, 8, 1, "spatial"},
      {d8::FMT_SPATIAL_DITHER_DEPTH_MASK, 11, 2, "spatial depth"}, {d8::FMT_SPATIAL_DITHER_MODE_MASK, 9, 2, "mode"},
      {d8::FMT_TEMPORAL_DITHER_EN_MASK, 16, 1, "temporal"}, {d8::FMT_TEMPORAL_DITHER_RESET_MASK, 25, 1, "reset"},
      {d8::FMT_TEMPORAL_DITHER_OFFSET_MASK, 21, 2, "offset"}, {d8::FMT_TEMPORAL_DITHER_DEPTH_MASK, 17, 2, "depth"},
      {d8::FMT_TEMPORAL_LEVEL_MASK, 24, 1, "level"}, {d8::FMT_25FRC_SEL_MASK, 26, 2, "25 %"},
      {d8::FMT_50FRC_SEL_MASK, 28, 2, "50 %"}, {d8::FMT_75FRC_SEL_MASK, 30, 2, "75 %"},
      {d8::FMT_HIGHPASS_RANDOM_ENABLE_MASK, 15, 1, "high-pass"}, {d8::FMT_FRAME_RANDOM_ENABLE_MASK, 13, 1, "frame"},
      {d8::FMT_RGB_RANDOM_ENABLE_MASK, 14, 1, "rgb"}, {d8::FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX_MASK, 8, 4, "max"},
      {d8::FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP_MASK, 12, 2, "swap"}, {d8::FMT_SRC_SELECT_MASK, 24, 3, "src"},
      {d8::FMT_PIXEL_ENCODING_MASK, 16, 1, "encoding"}, {d8::FMT_SUBSAMPLING_ORDER_MASK, 18, 1, "order"},
      {d8::FMT_SUBSAMPLING_MODE_MASK, 17, 1, "subsampling"}, {d8::FMT_RAND_SEED_MASK, 0, 8, "seed"},
      {d10::FMT_420_MEM0_SOURCE_SEL_MASK, 0, 3, "4:2:0 source"}, {d10::FMT_420_MEM0_PWR_FORCE_MASK, 4, 2, "force"},
      {d8::FMT_CLAMP_DATA_EN_MASK, 0, 1, "clamp"}, {d8::FMT_CLAMP_COLOR_FORMAT_MASK, 16, 3, "clamp format"},
      {d8::FMT_CLAMP_LOWER_MASK, 0, 16, "lower"}, {d8::FMT_CLAMP_UPPER_MASK, 16, 16, "upper"},
      {d10::DCE112_FMT_PIXEL_ENCODING_MASK, 16, 2, "11.2 encoding"},
      {d10::DCE112_FMT_SUBSAMPLING_MODE_MASK, 18, 2, "11.2 subsampling"},
      {d10::DCE112_FMT_SUBSAMPLING_ORDER_MASK, 20, 1, "11.2 order"},
      {d10::FMT_420_PIXEL_PHASE_LOCKED_CLEAR_MASK, 31, 1, "phase clear"},
      {d10::FMT_420_PIXEL_PHASE_LOCKED_MASK, 30, 1, "phase locked"},
      {d10::FMT_CBCR_BIT_REDUCTION_BYPASS_MASK, 21, 1, "CbCr bypass"},
      {orv::regs::dce6::DCE6_FMT_TRUNCATE_DEPTH_MASK, 4, 1, "DCE 6 truncate"},
      {orv::regs::dce6::DCE6_FMT_SPATIAL_DITHER_DEPTH_MASK, 12, 1, "DCE 6 spatial"},
      {orv::regs::dce6::DCE6_FMT_TEMPORAL_DITHER_DEPTH_MASK, 20, 1, "DCE 6 temporal"},
      {d8::CURSOR_UPDATE_LOCK_MASK, 16, 1, "update lock"}, {d8::CURSOR_EN_MASK, 0, 1, "cursor enable"},
      {d8::CURSOR_MODE_MASK, 8, 2, "cursor mode"}, {d8::CURSOR_2X_MAGNIFY_MASK, 16, 1, "magnify"},
      {d8::CUR_INV_TRANS_CLAMP_MASK, 4, 1, "clamp"}, {d8::CURSOR_X_POSITION_MASK, 16, 14, "x"},
      {d8::CURSOR_Y_POSITION_MASK, 0, 14, "y"}, {d8::CURSOR_HOT_SPOT_X_MASK, 16, 7, "hot x"},
      {d8::CURSOR_HOT_SPOT_Y_MASK, 0, 7, "hot y"}, {d8::CUR_COLOR_BLUE_MASK, 0, 8, "blue"},
      {d8::CUR_COLOR_GREEN_MASK, 8, 8, "green"}, {d8::CUR_COLOR_RED_MASK, 16, 8, "red"},
      {d8::CURSOR_WIDTH_MASK, 16, 7, "width"}, {d8::CURSOR_HEIGHT_MASK, 0, 7, "height"},
      {d8::CURSOR_SURFACE_ADDRESS_HIGH_MASK, 0, 8, "address high"}, {d8::GRPH_PRESCALE_BYPASS_MASK, 4, 1, "bypass"},
      {d8::GRPH_PRESCALE_SCALE_MASK, 16, 16, "scale"}, {d8::GRPH_PRESCALE_BIAS_MASK, 0, 16, "bias"},
      {d8::GRPH_INPUT_GAMMA_MODE_MASK, 0, 1, "input gamma"}, {d8::DC_LUT_WRITE_EN_MASK_MASK, 0, 3, "LUT mask"},
      {d8::DC_LUT_RW_MODE_MASK, 0, 1, "LUT mode"}, {d8::DC_LUT_DATA_R_FORMAT_MASK, 22, 2, "red format"},
      {d8::DC_LUT_DATA_G_FORMAT_MASK, 14, 2, "green format"}, {d8::DC_LUT_DATA_B_FORMAT_MASK, 6, 2, "blue"},
      {d8::DC_LUT_RW_INDEX_MASK, 0, 8, "LUT index"}, {d8::DC_LUT_SEQ_COLOR_MASK, 0, 16, "LUT colour"},
      {d8::GRPH_DEGAMMA_MODE_MASK, 0, 2, "degamma"}, {d8::CURSOR_DEGAMMA_MODE_MASK, 12, 2, "cursor degamma"},
      {d8::CURSOR2_DEGAMMA_MODE_MASK, 8, 2, "second cursor"},
      {d10::FBC_SRC_SEL_MASK, 1, 3, "FBC source"}, {d10::FBC_COHERENCY_MODE_MASK, 16, 2, "coherency"},
      {d10::FBC_EN, 31, 1, "FBC enable"}, {d10::FBC_GRPH_COMP_EN, 0, 1, "compression"},
      {d10::FBC_CNTL_BIT8, 8, 1, "bit 8"}, {d10::FBC_MIN_COMPRESSION_MASK, 0, 4, "minimum compression"},
      {d10::FBC_COMP_CNTL_BIT19, 19, 1, "bit 19"}, {d10::FBC_MEMORY_REGION_MASK_MASK, 16, 4, "region mask"},
      {d10::FBC_MISC_BIT3, 3, 1, "misc 3"}, {d10::FBC_STOP_ON_HFLIP_EVENT, 13, 1, "stop on flip"},
      {d10::FBC_MISC_BIT16, 16, 1, "misc 16"}, {d10::FBC_MISC_BITS_24_28_MASK, 24, 5, "misc 24-28"},
      {d10::FBC_ENABLE_STATUS, 0, 1, "status"}, {d10::GRPH_COMPRESS_PITCH_MASK, 6, 11, "pitch"},
      {d10::LB_SYNC_RESET_SEL_MASK, 0, 2, "reset select"}, {d10::LB_SYNC_RESET_SEL2, 4, 1, "reset bit 4"},
  };
  // The expected mask is computed from the typed position, so a header mask is not checked against
  // a value derived from itself. A failure prints the two masks and the label, not the name of the
  // constant.
  for (const FieldPin& p : pins) EXPECT_EQ(p.mask, m(p.shift, p.width)) << p.what;
  // This constant is compared as a literal because its bits 0, 8 and 16 are not adjacent, and m()
  // can only describe one unbroken run of bits.
  EXPECT_EQ(d10::FBC_COMP_MODE_BITS, 0x10101u);
}

}  // namespace dcexfm_regs
