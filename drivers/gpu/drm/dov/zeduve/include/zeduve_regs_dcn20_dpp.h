// DCN 2.0 pixel-side display registers: the display pipe processors (DPP),
// the pipe combiner (MPC, its MPCCs and per-OPP output stage) and the
// output pixel processors (OPP).  They sit in segment 2 of the display
// block's base table at relative dword offsets 0x1000 to 0x1FFF; the
// functions below give a register's relative offset, to which the segment
// base is added by whoever builds the register records.  Shared by the
// driver and the GPU model.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn20 {

// Turns an instance number and a block-local register number into one dword offset, and supplies
// the shifts and masks for the values held there. The mm constants are local to one instance, so
// they mean nothing until dpp_reg, mpcc_reg, mpc_opp_reg, mpc_global_reg or opp_reg adds the
// block's base and stride. Curve registers take one step more, through a region block inside the
// instance. Field constants are not tied to a register by the compiler; the link is the naming and
// the order of the groups. The file holds no state, and the assertions at its end stop the build
// when one block grows into the next.
inline constexpr uint32_t DCN20_PIXEL_SEGMENT = 2;

// Fields: NAME__SHIFT and NAME_MASK (mask already shifted).
#define ORV_DCN20_FIELD(name, shift, width)                  \
  inline constexpr uint32_t name##__SHIFT = (shift);         \
  inline constexpr uint32_t name##_MASK = static_cast<uint32_t>(((uint64_t{1} << (width)) - 1) << (shift));

// ---- DPP: instance i at 0x1000 + 0x200 i -------------------------------
inline constexpr uint32_t DPP_BASE = 0x1000;
// The stride is a full window of 0x200 offsets, of which the local registers and the eight curve
// blocks use those below 0x1C0. Instance 5 therefore covers 0x1A00 to 0x1BFF and ends right where
// the MPCCs begin.
inline constexpr uint32_t DPP_STRIDE = 0x200;
inline constexpr uint32_t DPP_COUNT = 6;

// Core and converter, 0x000 - 0x01F.
inline constexpr uint32_t mmDPP_CONTROL = 0x000;
inline constexpr uint32_t mmFORMAT_CONTROL = 0x001;
inline constexpr uint32_t mmCNVC_SURFACE_PIXEL_FORMAT = 0x002;
inline constexpr uint32_t mmCURSOR_CONTROL = 0x003;
inline constexpr uint32_t mmCURSOR0_CONTROL = 0x004;
inline constexpr uint32_t mmCURSOR0_COLOR0 = 0x005;
inline constexpr uint32_t mmCURSOR0_COLOR1 = 0x006;
// Both halves of this word are 16-bit fields: CUR0_FP_BIAS in the low half and CUR0_FP_SCALE in
// the high half, so a single write can set the two together.
inline constexpr uint32_t mmCURSOR0_FP_SCALE_BIAS = 0x007;
inline constexpr uint32_t mmOBUF_MEM_PWR_CTRL = 0x008;
inline constexpr uint32_t mmCOLOR_KEYER_CONTROL = 0x009;
inline constexpr uint32_t mmCOLOR_KEYER_ALPHA = 0x00A;
inline constexpr uint32_t mmCOLOR_KEYER_RED = 0x00B;
inline constexpr uint32_t mmCOLOR_KEYER_GREEN = 0x00C;
inline constexpr uint32_t mmCOLOR_KEYER_BLUE = 0x00D;
inline constexpr uint32_t mmALPHA_2BIT_LUT = 0x00E;

// The macro computes each mask in 64 bits before narrowing it, so a field that reaches bit 31, or
// even one 32 bits wide, does not overflow. ALPHA_2BIT_LUT3 (24, 8) gives 0xFF << 24 = 0xFF000000.
// A value is placed with (value << SHIFT) & MASK and read back with (word & MASK) >> SHIFT. The
// macro ends in its own semicolon, so the uses carry none. Bits restart from 0 whenever the list
// moves on to another register, so equal shifts do not mean that two fields clash.
ORV_DCN20_FIELD(DPP_CLOCK_ENABLE, 4, 1)
ORV_DCN20_FIELD(DPPCLK_RATE_CONTROL, 8, 1)
ORV_DCN20_FIELD(CNVC_BYPASS, 0, 1)
ORV_DCN20_FIELD(FORMAT_EXPANSION_MODE, 4, 1)
ORV_DCN20_FIELD(OUTPUT_FP, 8, 1)
ORV_DCN20_FIELD(ALPHA_EN, 9, 1)
ORV_DCN20_FIELD(FORMAT_CNV16, 12, 1)
ORV_DCN20_FIELD(CNVC_BYPASS_MSB_ALIGN, 13, 1)
ORV_DCN20_FIELD(CLAMP_POSITIVE, 14, 1)
ORV_DCN20_FIELD(CLAMP_POSITIVE_C, 15, 1)
// The four 2-bit-alpha entries of the format control have a register of
// their own on this generation.
ORV_DCN20_FIELD(ALPHA_2BIT_LUT0, 0, 8)
ORV_DCN20_FIELD(ALPHA_2BIT_LUT1, 8, 8)
ORV_DCN20_FIELD(ALPHA_2BIT_LUT2, 16, 8)
ORV_DCN20_FIELD(ALPHA_2BIT_LUT3, 24, 8)
ORV_DCN20_FIELD(CNVC_SURFACE_PIXEL_FORMAT, 0, 7)
ORV_DCN20_FIELD(CURSOR_ENABLE, 0, 1)
ORV_DCN20_FIELD(CUR0_MODE, 0, 2)
ORV_DCN20_FIELD(CUR0_EXPANSION_MODE, 4, 1)
ORV_DCN20_FIELD(CUR0_ENABLE, 8, 1)
ORV_DCN20_FIELD(CUR0_ROM_EN, 12, 1)
ORV_DCN20_FIELD(CUR0_COLOR, 0, 24)
ORV_DCN20_FIELD(CUR0_FP_BIAS, 0, 16)
ORV_DCN20_FIELD(CUR0_FP_SCALE, 16, 16)
ORV_DCN20_FIELD(OBUF_MEM_PWR_FORCE, 0, 1)
ORV_DCN20_FIELD(COLOR_KEYER_EN, 0, 1)
ORV_DCN20_FIELD(COLOR_KEYER_MODE, 4, 2)
ORV_DCN20_FIELD(COLOR_KEYER_LOW, 0, 16)
ORV_DCN20_FIELD(COLOR_KEYER_HIGH, 16, 16)

// Scaler, 0x020 - 0x03F.
inline constexpr uint32_t mmDSCL_MEM_PWR_CTRL = 0x020;
// Holds LUT_MEM_PWR_STATE in the same two bits that LUT_MEM_PWR_FORCE takes in the control
// register before it. The two names are easy to swap, because both masks are 0x3.
inline constexpr uint32_t mmDSCL_MEM_PWR_STATUS = 0x021;
inline constexpr uint32_t mmDSCL_AUTOCAL = 0x022;
inline constexpr uint32_t mmRECOUT_START = 0x023;
inline constexpr uint32_t mmRECOUT_SIZE = 0x024;
inline constexpr uint32_t mmMPC_SIZE = 0x025;
inline constexpr uint32_t mmSCL_MODE = 0x026;
inline constexpr uint32_t mmLB_DATA_FORMAT = 0x027;
inline constexpr uint32_t mmLB_MEMORY_CTRL = 0x028;
inline constexpr uint32_t mmSCL_BLACK_OFFSET = 0x029;
inline constexpr uint32_t mmSCL_TAP_CONTROL = 0x02A;
inline constexpr uint32_t mmDSCL_2TAP_CONTROL = 0x02B;
// Addresses the coefficient RAM for the data register that follows: filter type, phase and tap
// pair go here, and the pair's two coefficients go there. The select has to be in place first,
// otherwise the coefficients belong to whatever entry was chosen before.
inline constexpr uint32_t mmSCL_COEF_RAM_TAP_SELECT = 0x02C;
inline constexpr uint32_t mmSCL_COEF_RAM_TAP_DATA = 0x02D;
inline constexpr uint32_t mmSCL_HORZ_FILTER_SCALE_RATIO = 0x02E;
inline constexpr uint32_t mmSCL_VERT_FILTER_SCALE_RATIO = 0x02F;
inline constexpr uint32_t mmSCL_HORZ_FILTER_SCALE_RATIO_C = 0x030;
inline constexpr uint32_t mmSCL_VERT_FILTER_SCALE_RATIO_C = 0x031;
inline constexpr uint32_t mmSCL_HORZ_FILTER_INIT = 0x032;
inline constexpr uint32_t mmSCL_HORZ_FILTER_INIT_C = 0x033;
// The starting positions use the split in SCL_FILTER_INIT_INT and SCL_FILTER_INIT_FRAC, with the
// integer directly above 24 fraction bits. A start of 1.5 is integer 1 and fraction 0x800000,
// which makes the word 0x01800000.
inline constexpr uint32_t mmSCL_VERT_FILTER_INIT = 0x034;
inline constexpr uint32_t mmSCL_VERT_FILTER_INIT_BOT = 0x035;
inline constexpr uint32_t mmSCL_VERT_FILTER_INIT_C = 0x036;
inline constexpr uint32_t mmSCL_VERT_FILTER_INIT_BOT_C = 0x037;

// Widths set the limits that callers have to respect: a recout start is 13 bits (up to 8191) while
// its size is 14 bits (up to 16383). The tap pair index has two bits, so it reaches four pairs, or
// eight taps; pair 1 carries taps 2 and 3 as its even and odd coefficients. Each 14-bit
// coefficient has its own enable bit, at 15 and at 31, so either half can be flagged alone.
// LB_DATA_FORMAT__ALPHA_EN keeps its register's name as a prefix because a plain ALPHA_EN already
// exists at bit 9 and a second definition would not compile.
ORV_DCN20_FIELD(LUT_MEM_PWR_FORCE, 0, 2)
ORV_DCN20_FIELD(LUT_MEM_PWR_STATE, 0, 2)
ORV_DCN20_FIELD(AUTOCAL_MODE, 0, 2)
ORV_DCN20_FIELD(AUTOCAL_NUM_PIPE, 8, 2)
ORV_DCN20_FIELD(AUTOCAL_PIPE_ID, 12, 2)
ORV_DCN20_FIELD(RECOUT_START_X, 0, 13)
ORV_DCN20_FIELD(RECOUT_START_Y, 16, 13)
ORV_DCN20_FIELD(RECOUT_WIDTH, 0, 14)
ORV_DCN20_FIELD(RECOUT_HEIGHT, 16, 14)
ORV_DCN20_FIELD(MPC_WIDTH, 0, 14)
ORV_DCN20_FIELD(MPC_HEIGHT, 16, 14)
ORV_DCN20_FIELD(DSCL_MODE, 0, 3)
ORV_DCN20_FIELD(SCL_COEF_RAM_SELECT, 8, 1)
ORV_DCN20_FIELD(SCL_COEF_RAM_SELECT_CURRENT, 12, 1)
ORV_DCN20_FIELD(SCL_CHROMA_COEF_MODE, 16, 1)
ORV_DCN20_FIELD(PIXEL_DEPTH, 0, 2)
ORV_DCN20_FIELD(PIXEL_EXPAN_MODE, 4, 1)
ORV_DCN20_FIELD(PIXEL_REDUCE_MODE, 8, 1)
ORV_DCN20_FIELD(DYNAMIC_PIXEL_DEPTH, 12, 1)
ORV_DCN20_FIELD(DITHER_EN, 16, 1)
ORV_DCN20_FIELD(INTERLEAVE_EN, 20, 1)
ORV_DCN20_FIELD(LB_DATA_FORMAT__ALPHA_EN, 24, 1)
ORV_DCN20_FIELD(MEMORY_CONFIG, 0, 2)
ORV_DCN20_FIELD(LB_MAX_PARTITIONS, 8, 6)
ORV_DCN20_FIELD(SCL_BLACK_OFFSET_RGB_Y, 0, 16)
ORV_DCN20_FIELD(SCL_BLACK_OFFSET_CBCR, 16, 16)
ORV_DCN20_FIELD(SCL_V_NUM_TAPS, 0, 3)
ORV_DCN20_FIELD(SCL_H_NUM_TAPS, 4, 3)
ORV_DCN20_FIELD(SCL_V_NUM_TAPS_C, 8, 3)
ORV_DCN20_FIELD(SCL_H_NUM_TAPS_C, 12, 3)
ORV_DCN20_FIELD(SCL_H_2TAP_HARDCODE_COEF_EN, 0, 1)
ORV_DCN20_FIELD(SCL_H_2TAP_SHARP_EN, 4, 1)
ORV_DCN20_FIELD(SCL_H_2TAP_SHARP_FACTOR, 8, 3)
ORV_DCN20_FIELD(SCL_V_2TAP_HARDCODE_COEF_EN, 16, 1)
ORV_DCN20_FIELD(SCL_V_2TAP_SHARP_EN, 20, 1)
ORV_DCN20_FIELD(SCL_V_2TAP_SHARP_FACTOR, 24, 3)
ORV_DCN20_FIELD(SCL_COEF_RAM_TAP_PAIR_IDX, 0, 2)
ORV_DCN20_FIELD(SCL_COEF_RAM_PHASE, 8, 6)
ORV_DCN20_FIELD(SCL_COEF_RAM_FILTER_TYPE, 16, 3)
ORV_DCN20_FIELD(SCL_COEF_RAM_EVEN_TAP_COEF, 0, 14)
ORV_DCN20_FIELD(SCL_COEF_RAM_EVEN_TAP_COEF_EN, 15, 1)
ORV_DCN20_FIELD(SCL_COEF_RAM_ODD_TAP_COEF, 16, 14)
ORV_DCN20_FIELD(SCL_COEF_RAM_ODD_TAP_COEF_EN, 31, 1)
ORV_DCN20_FIELD(SCL_FILTER_SCALE_RATIO, 0, 26)
ORV_DCN20_FIELD(SCL_FILTER_INIT_FRAC, 0, 24)
ORV_DCN20_FIELD(SCL_FILTER_INIT_INT, 24, 4)

// Colour management, 0x040 - 0x0BF.
inline constexpr uint32_t mmCM_CONTROL = 0x040;
inline constexpr uint32_t mmCM_CMOUT_CONTROL = 0x041;
inline constexpr uint32_t mmCM_MEM_PWR_CTRL = 0x042;
// An index and data pair: the number written here decides what the next register shows. The ID9
// fields below describe the data only while the index is 9.
inline constexpr uint32_t mmCM_TEST_DEBUG_INDEX = 0x043;
inline constexpr uint32_t mmCM_TEST_DEBUG_DATA = 0x044;
inline constexpr uint32_t mmCM_ICSC_CONTROL = 0x045;
// A 3 by 4 matrix fills six registers with two coefficients each, in row order. Coefficient Crc is
// at + 2 (r - 1) + (c - 1) / 2, so C23 is in the fourth register, 0x049, in the CM_COEF_FIRST
// half.
inline constexpr uint32_t mmCM_ICSC_C11_C12 = 0x046;   // to C33_C34 at + 5
inline constexpr uint32_t mmCM_COMA_C11_C12 = 0x04C;   // ICSC set B; to + 5
inline constexpr uint32_t mmCM_BNS_VALUES_R = 0x052;
inline constexpr uint32_t mmCM_BNS_VALUES_G = 0x053;
inline constexpr uint32_t mmCM_BNS_VALUES_B = 0x054;
inline constexpr uint32_t mmCM_IGAM_CONTROL = 0x055;
// The input gamma keeps a read/write control of its own, with host enable, direction and RAM
// select in one word. The other curves share the CM_LUT fields instead, so the two sets of masks
// must not be mixed: the write mask is at bit 8 here and at bit 0 there.
inline constexpr uint32_t mmCM_IGAM_LUT_RW_CONTROL = 0x056;
inline constexpr uint32_t mmCM_IGAM_LUT_RW_INDEX = 0x057;
inline constexpr uint32_t mmCM_IGAM_LUT_SEQ_COLOR = 0x058;
inline constexpr uint32_t mmCM_DGAM_CONTROL = 0x059;
// Each of the degamma, regamma, blend gamma and shaper tables has this trio of write control,
// index and data. The index is 9 bits wide, so it addresses entries 0 to 511.
inline constexpr uint32_t mmCM_DGAM_LUT_WRITE_EN_MASK = 0x05A;
inline constexpr uint32_t mmCM_DGAM_LUT_INDEX = 0x05B;
inline constexpr uint32_t mmCM_DGAM_LUT_DATA = 0x05C;
inline constexpr uint32_t mmCM_GAMUT_REMAP_CONTROL = 0x05D;
inline constexpr uint32_t mmCM_GAMUT_REMAP_C11_C12 = 0x05E;  // to + 5
// Set B follows set A without a gap: A takes 0x05E to 0x063 and B takes 0x064 to 0x069. Code that
// derives B from A can add 6.
inline constexpr uint32_t mmCM_GAMUT_REMAP_B_C11_C12 = 0x064;  // set B; to + 5
inline constexpr uint32_t mmCM_OCSC_CONTROL = 0x06A;
inline constexpr uint32_t mmCM_OCSC_C11_C12 = 0x06B;  // to + 5
inline constexpr uint32_t mmCM_COMB_C11_C12 = 0x071;  // to + 5
inline constexpr uint32_t mmCM_RGAM_CONTROL = 0x077;
inline constexpr uint32_t mmCM_RGAM_LUT_WRITE_EN_MASK = 0x078;
inline constexpr uint32_t mmCM_RGAM_LUT_INDEX = 0x079;
inline constexpr uint32_t mmCM_RGAM_LUT_DATA = 0x07A;
inline constexpr uint32_t mmCM_HDR_MULT_COEF = 0x07B;
inline constexpr uint32_t mmCM_BLNDGAM_CONTROL = 0x07C;
inline constexpr uint32_t mmCM_BLNDGAM_LUT_WRITE_EN_MASK = 0x07D;
inline constexpr uint32_t mmCM_BLNDGAM_LUT_INDEX = 0x07E;
inline constexpr uint32_t mmCM_BLNDGAM_LUT_DATA = 0x07F;
inline constexpr uint32_t mmCM_SHAPER_CONTROL = 0x080;
inline constexpr uint32_t mmCM_SHAPER_LUT_WRITE_EN_MASK = 0x081;
inline constexpr uint32_t mmCM_SHAPER_LUT_INDEX = 0x082;
inline constexpr uint32_t mmCM_SHAPER_LUT_DATA = 0x083;
inline constexpr uint32_t mmCM_3DLUT_MODE = 0x084;
inline constexpr uint32_t mmCM_3DLUT_READ_WRITE_CONTROL = 0x085;
inline constexpr uint32_t mmCM_3DLUT_INDEX = 0x086;
inline constexpr uint32_t mmCM_3DLUT_DATA = 0x087;
// The 30-bit form has a data register of its own. CM_3DLUT_DATA instead carries two 16-bit values
// per word, so CM_3DLUT_30BIT_EN in the read/write control and the data register used have to
// agree.
inline constexpr uint32_t mmCM_3DLUT_DATA_30BIT = 0x088;

// One definition serves several registers where their layout is the same. The CM_LUT fields fit
// the four curve tables, except that shaper data is 24 bits wide and needs CM_SHAPER_LUT_DATA; the
// 19-bit mask would drop its top five bits. The ID9 debug fields have the widths of the mode
// fields they report, but not the positions: the output matrix mode is at bit 0 in its control and
// at bit 4 in the debug word, so it has to be extracted with the debug shift before the two are
// compared.
ORV_DCN20_FIELD(CM_BYPASS_EN, 0, 1)
ORV_DCN20_FIELD(CM_BYPASS, 4, 1)
ORV_DCN20_FIELD(CM_CMOUT_ROUND_TRUNC_MODE, 0, 4)
ORV_DCN20_FIELD(SHARED_MEM_PWR_DIS, 0, 1)
ORV_DCN20_FIELD(RGAM_MEM_PWR_FORCE, 4, 2)
ORV_DCN20_FIELD(BLNDGAM_MEM_PWR_FORCE, 8, 2)
ORV_DCN20_FIELD(CM_TEST_DEBUG_INDEX, 0, 8)
// CM_TEST_DEBUG_DATA at index 9: the matrix sets in use.
ORV_DCN20_FIELD(CM_TEST_DEBUG_DATA_ID9_ICSC_MODE, 0, 2)
ORV_DCN20_FIELD(CM_TEST_DEBUG_DATA_ID9_OCSC_MODE, 4, 3)
ORV_DCN20_FIELD(CM_TEST_DEBUG_DATA_ID9_GAMUT_MODE, 8, 2)
ORV_DCN20_FIELD(CM_ICSC_MODE, 0, 2)
ORV_DCN20_FIELD(CM_COEF_FIRST, 0, 16)   // C11, C13, ... of a coefficient pair register
ORV_DCN20_FIELD(CM_COEF_SECOND, 16, 16)
ORV_DCN20_FIELD(CM_BNS_BIAS, 0, 16)
ORV_DCN20_FIELD(CM_BNS_SCALE, 16, 16)
ORV_DCN20_FIELD(CM_IGAM_LUT_MODE, 0, 2)
ORV_DCN20_FIELD(CM_IGAM_INPUT_FORMAT, 4, 2)
ORV_DCN20_FIELD(CM_IGAM_LUT_FORMAT_R, 8, 2)
ORV_DCN20_FIELD(CM_IGAM_LUT_FORMAT_G, 10, 2)
ORV_DCN20_FIELD(CM_IGAM_LUT_FORMAT_B, 12, 2)
ORV_DCN20_FIELD(CM_IGAM_LUT_HOST_EN, 0, 1)
ORV_DCN20_FIELD(CM_IGAM_LUT_RW_MODE, 4, 1)
ORV_DCN20_FIELD(CM_IGAM_LUT_WRITE_EN_MASK, 8, 3)
ORV_DCN20_FIELD(CM_IGAM_LUT_SEL, 12, 1)
ORV_DCN20_FIELD(CM_IGAM_LUT_CONFIG_STATUS, 16, 4)
ORV_DCN20_FIELD(CM_IGAM_LUT_RW_INDEX, 0, 9)
ORV_DCN20_FIELD(CM_IGAM_LUT_SEQ_COLOR, 0, 16)
ORV_DCN20_FIELD(CM_DGAM_LUT_MODE, 0, 3)
ORV_DCN20_FIELD(CM_LUT_WRITE_EN_MASK, 0, 3)      // degamma, regamma, blend gamma, shaper
ORV_DCN20_FIELD(CM_LUT_WRITE_SEL, 4, 1)
ORV_DCN20_FIELD(CM_LUT_CONFIG_STATUS, 8, 3)
ORV_DCN20_FIELD(CM_LUT_INDEX, 0, 9)
ORV_DCN20_FIELD(CM_LUT_DATA, 0, 19)
ORV_DCN20_FIELD(CM_SHAPER_LUT_DATA, 0, 24)
ORV_DCN20_FIELD(CM_GAMUT_REMAP_MODE, 0, 2)
ORV_DCN20_FIELD(CM_OCSC_MODE, 0, 3)
ORV_DCN20_FIELD(CM_RGAM_LUT_MODE, 0, 3)
ORV_DCN20_FIELD(CM_HDR_MULT_COEF, 0, 19)
ORV_DCN20_FIELD(CM_BLNDGAM_LUT_MODE, 0, 2)
ORV_DCN20_FIELD(CM_SHAPER_LUT_MODE, 0, 2)
ORV_DCN20_FIELD(CM_3DLUT_MODE, 0, 2)
ORV_DCN20_FIELD(CM_3DLUT_SIZE, 4, 1)
ORV_DCN20_FIELD(CM_3DLUT_RAM_SEL, 0, 1)
ORV_DCN20_FIELD(CM_3DLUT_30BIT_EN, 4, 1)
ORV_DCN20_FIELD(CM_3DLUT_WRITE_EN_MASK, 8, 4)
ORV_DCN20_FIELD(CM_3DLUT_CONFIG_STATUS, 12, 1)
ORV_DCN20_FIELD(CM_3DLUT_INDEX, 0, 11)
ORV_DCN20_FIELD(CM_3DLUT_DATA0, 0, 16)
ORV_DCN20_FIELD(CM_3DLUT_DATA1, 16, 16)
ORV_DCN20_FIELD(CM_3DLUT_DATA_30BIT, 0, 30)

// Curve region blocks of 0x20 registers each, from 0x0C0: degamma RAM A and
// B, regamma A and B, blend gamma A and B, shaper A and B.
inline constexpr uint32_t CURVE_BLOCK_BASE = 0x0C0;
// A region block needs 29 offsets (0 to 28) and a shaper block 23, so 0x20 leaves a little room in
// each and keeps the address a plain multiple.
inline constexpr uint32_t CURVE_BLOCK_STRIDE = 0x20;
// The numeric value is the block's position, so the order here is part of the hardware layout and
// must not change. RAM A is even and RAM B the odd number after it. RGAM_RAMB is 3, which puts its
// block at 0x0C0 + 0x60 = 0x120.
enum dpp_curve_block : uint32_t {
  DGAM_RAMA = 0, DGAM_RAMB, RGAM_RAMA, RGAM_RAMB, BLNDGAM_RAMA, BLNDGAM_RAMB, SHAPER_RAMA, SHAPER_RAMB,
};
// Within a region block (every curve but the shaper).
inline constexpr uint32_t CURVE_START_CNTL_B = 0;
inline constexpr uint32_t CURVE_START_CNTL_G = 1;
inline constexpr uint32_t CURVE_START_CNTL_R = 2;
inline constexpr uint32_t CURVE_START_SLOPE_CNTL_B = 3;
inline constexpr uint32_t CURVE_START_SLOPE_CNTL_G = 4;
inline constexpr uint32_t CURVE_START_SLOPE_CNTL_R = 5;
// The end of a curve needs two registers per colour, since CURVE_REGION_END and
// CURVE_REGION_END_SLOPE both begin at bit 0 and cannot share one. The six are interleaved as 1
// and 2 for blue, then green, then red.
inline constexpr uint32_t CURVE_END_CNTL1_B = 6;
inline constexpr uint32_t CURVE_END_CNTL2_B = 7;
inline constexpr uint32_t CURVE_END_CNTL1_G = 8;
inline constexpr uint32_t CURVE_END_CNTL2_G = 9;
inline constexpr uint32_t CURVE_END_CNTL1_R = 10;
inline constexpr uint32_t CURVE_END_CNTL2_R = 11;
// Region r is in register 12 + r / 2, with even regions in the REGION0 fields and odd ones in the
// REGION1 fields. Region 15 gives 12 + 7 = 19, the degamma's last pair; region 33 gives 12 + 16 =
// 28.
inline constexpr uint32_t CURVE_REGION_0_1 = 12;    // region pairs up to REGION_32_33
inline constexpr uint32_t CURVE_REGION_32_33 = 28;
inline constexpr uint32_t CURVE_DGAM_REGION_14_15 = 19;  // the degamma's last pair
// Within a shaper block.
inline constexpr uint32_t SHAPER_START_CNTL_B = 0;
inline constexpr uint32_t SHAPER_START_CNTL_G = 1;
inline constexpr uint32_t SHAPER_START_CNTL_R = 2;
inline constexpr uint32_t SHAPER_END_CNTL_B = 3;
inline constexpr uint32_t SHAPER_END_CNTL_G = 4;
inline constexpr uint32_t SHAPER_END_CNTL_R = 5;
// The shaper has no slope registers and one end register per colour, so its regions begin at 6
// rather than 12. Region 33 is at 6 + 16 = 22. Using a CURVE_ offset in a shaper block would reach
// the wrong register.
inline constexpr uint32_t SHAPER_REGION_0_1 = 6;    // to SHAPER_REGION_32_33
inline constexpr uint32_t SHAPER_REGION_32_33 = 22;

// The region fields describe a pair: shifts 0 and 12 for the first region, 16 and 28 for the
// second. A LUT offset has 9 bits, the same as the table index, so a region can start at any
// entry. The shaper's end and base share one word, and its base has 14 bits where the other curves
// have 16.
ORV_DCN20_FIELD(CURVE_REGION_START, 0, 18)
ORV_DCN20_FIELD(CURVE_REGION_START_SEGMENT, 20, 7)
ORV_DCN20_FIELD(CURVE_REGION_LINEAR_SLOPE, 0, 18)
ORV_DCN20_FIELD(CURVE_REGION_END, 0, 16)
ORV_DCN20_FIELD(CURVE_REGION_END_SLOPE, 0, 16)
ORV_DCN20_FIELD(CURVE_REGION_END_BASE, 16, 16)
ORV_DCN20_FIELD(CURVE_REGION0_LUT_OFFSET, 0, 9)
ORV_DCN20_FIELD(CURVE_REGION0_NUM_SEGMENTS, 12, 3)
ORV_DCN20_FIELD(CURVE_REGION1_LUT_OFFSET, 16, 9)
ORV_DCN20_FIELD(CURVE_REGION1_NUM_SEGMENTS, 28, 3)
ORV_DCN20_FIELD(SHAPER_REGION_END, 0, 16)
ORV_DCN20_FIELD(SHAPER_REGION_END_BASE, 16, 14)

inline constexpr uint32_t dpp_reg(uint32_t inst, uint32_t reg) { return DPP_BASE + DPP_STRIDE * inst + reg; }
// Adds the region block to the instance address. dpp_curve_reg(1, RGAM_RAMB, CURVE_REGION_0_1) is
// 0x1000 + 0x200 + 0x120 + 12 = 0x132C. Nothing checks the arguments: reg has to stay below
// CURVE_BLOCK_STRIDE and to come from the set that fits the block, SHAPER_ for the last two and
// CURVE_ for the others.
inline constexpr uint32_t dpp_curve_reg(uint32_t inst, dpp_curve_block block, uint32_t reg) {
  return dpp_reg(inst, CURVE_BLOCK_BASE + CURVE_BLOCK_STRIDE * block + reg);
}

// ---- MPC: MPCC j at 0x1C00 + 0x60 j, per-OPP stage k at 0x1E40 + 0x20 k --
inline constexpr uint32_t MPCC_BASE = 0x1C00;
// Three parts of 0x20 offsets: the blending and table registers, then output-gamma RAM A, then RAM
// B.
inline constexpr uint32_t MPCC_STRIDE = 0x60;
inline constexpr uint32_t MPCC_COUNT = 6;
inline constexpr uint32_t mmMPCC_TOP_SEL = 0x00;
inline constexpr uint32_t mmMPCC_BOT_SEL = 0x01;
inline constexpr uint32_t mmMPCC_OPP_ID = 0x02;
inline constexpr uint32_t mmMPCC_UPDATE_LOCK_SEL = 0x03;
inline constexpr uint32_t mmMPCC_CONTROL = 0x04;
inline constexpr uint32_t mmMPCC_STATUS = 0x05;
inline constexpr uint32_t mmMPCC_BG_G_Y = 0x06;
inline constexpr uint32_t mmMPCC_BG_R_CR = 0x07;
inline constexpr uint32_t mmMPCC_BG_B_CB = 0x08;
inline constexpr uint32_t mmMPCC_SM_CONTROL = 0x09;
inline constexpr uint32_t mmMPCC_TOP_GAIN = 0x0A;
inline constexpr uint32_t mmMPCC_BOT_GAIN_INSIDE = 0x0B;
inline constexpr uint32_t mmMPCC_BOT_GAIN_OUTSIDE = 0x0C;
inline constexpr uint32_t mmMPCC_MEM_PWR_CTRL = 0x0D;
inline constexpr uint32_t mmMPCC_OGAM_MODE = 0x0E;
inline constexpr uint32_t mmMPCC_OGAM_LUT_RAM_CONTROL = 0x0F;
inline constexpr uint32_t mmMPCC_OGAM_LUT_INDEX = 0x10;
inline constexpr uint32_t mmMPCC_OGAM_LUT_DATA = 0x11;
// Output-gamma region blocks (layout of the DPP's region blocks).
inline constexpr uint32_t mmMPCC_OGAM_RAMA = 0x20;
// Add a CURVE_ offset to this base before calling mpcc_reg. For MPCC 2, region pair 0 and 1 of RAM
// B is 0x1C00 + 0xC0 + 0x40 + 12 = 0x1D0C. The highest sum, 0x40 + 28 = 0x5C, still fits the
// stride.
inline constexpr uint32_t mmMPCC_OGAM_RAMB = 0x40;

// The fields from MPCC_MODE to MPCC_BOT_GAIN_MODE share the control word and do not overlap;
// MPCC_IDLE then starts the status word at bit 0. MPCC_BG_COLOR is one 12-bit layout for the three
// background registers, and MPCC_GAIN one 19-bit layout for the three gains. Global alpha and
// global gain are 8 bits each, so 255 is the largest value of either.
ORV_DCN20_FIELD(MPCC_TOP_SEL, 0, 4)
ORV_DCN20_FIELD(MPCC_BOT_SEL, 0, 4)
ORV_DCN20_FIELD(MPCC_OPP_ID, 0, 4)
ORV_DCN20_FIELD(MPCC_UPDATE_LOCK_SEL, 0, 4)
ORV_DCN20_FIELD(MPCC_MODE, 0, 2)
ORV_DCN20_FIELD(MPCC_ALPHA_BLND_MODE, 4, 2)
ORV_DCN20_FIELD(MPCC_ALPHA_MULTIPLIED_MODE, 6, 1)
ORV_DCN20_FIELD(MPCC_BLND_ACTIVE_OVERLAP_ONLY, 7, 1)
ORV_DCN20_FIELD(MPCC_GLOBAL_ALPHA, 8, 8)
ORV_DCN20_FIELD(MPCC_GLOBAL_GAIN, 16, 8)
ORV_DCN20_FIELD(MPCC_BG_BPC, 24, 3)
ORV_DCN20_FIELD(MPCC_BOT_GAIN_MODE, 28, 1)
ORV_DCN20_FIELD(MPCC_IDLE, 0, 1)
ORV_DCN20_FIELD(MPCC_BUSY, 1, 1)
ORV_DCN20_FIELD(MPCC_DISABLED, 2, 1)
ORV_DCN20_FIELD(MPCC_BG_COLOR, 0, 12)
ORV_DCN20_FIELD(MPCC_SM_EN, 0, 1)
ORV_DCN20_FIELD(MPCC_SM_MODE, 4, 3)
ORV_DCN20_FIELD(MPCC_SM_FRAME_ALT, 8, 1)
ORV_DCN20_FIELD(MPCC_SM_FIELD_ALT, 9, 1)
ORV_DCN20_FIELD(MPCC_SM_FORCE_NEXT_FRAME_POL, 12, 2)
ORV_DCN20_FIELD(MPCC_SM_FORCE_NEXT_TOP_POL, 16, 2)
ORV_DCN20_FIELD(MPCC_GAIN, 0, 19)
ORV_DCN20_FIELD(MPCC_OGAM_MEM_PWR_FORCE, 0, 1)
ORV_DCN20_FIELD(MPCC_OGAM_MODE, 0, 2)
ORV_DCN20_FIELD(MPCC_OGAM_LUT_WRITE_EN_MASK, 0, 3)
ORV_DCN20_FIELD(MPCC_OGAM_LUT_RAM_SEL, 4, 1)
ORV_DCN20_FIELD(MPCC_OGAM_CONFIG_STATUS, 8, 2)
ORV_DCN20_FIELD(MPCC_OGAM_LUT_INDEX, 0, 9)
ORV_DCN20_FIELD(MPCC_OGAM_LUT_DATA, 0, 19)

inline constexpr uint32_t MPC_OPP_BASE = 0x1E40;
inline constexpr uint32_t MPC_OPP_STRIDE = 0x20;
inline constexpr uint32_t mmMUX = 0x00;
inline constexpr uint32_t mmCUR_UPDATE_LOCK = 0x01;
inline constexpr uint32_t mmDENORM_CONTROL = 0x02;
inline constexpr uint32_t mmDENORM_CLAMP_G_Y = 0x03;
inline constexpr uint32_t mmDENORM_CLAMP_B_CB = 0x04;
inline constexpr uint32_t mmMPC_OUT_CSC_MODE = 0x05;
inline constexpr uint32_t mmMPC_OUT_CSC_C11_C12_A = 0x06;  // to + 5
// Set A occupies 0x06 to 0x0B, so this second set begins right behind it and ends at 0x11.
inline constexpr uint32_t mmMPC_OUT_CSC_C11_C12_B = 0x0C;  // to + 5
ORV_DCN20_FIELD(MPC_OUT_MUX, 0, 4)
ORV_DCN20_FIELD(CUR_UPDATE_LOCK_SET, 0, 1)
ORV_DCN20_FIELD(DENORM_MODE, 0, 3)
ORV_DCN20_FIELD(DENORM_CLAMP_MAX, 4, 12)   // R/Cr in the control, G/Y and B/Cb in their registers
ORV_DCN20_FIELD(DENORM_CLAMP_MIN, 16, 12)
ORV_DCN20_FIELD(MPC_OCSC_MODE, 0, 2)

inline constexpr uint32_t MPC_GLOBAL_BASE = 0x1F00;
inline constexpr uint32_t mmMPC_OCSC_TEST_DEBUG_INDEX = 0x00;
inline constexpr uint32_t mmMPC_OCSC_TEST_DEBUG_DATA = 0x01;
// Index 1 reports the coefficient set each OPP's output CSC uses now: OPP k
// in the 2-bit field at bit 2 k (1 set A, 2 set B).
inline constexpr uint32_t MPC_OCSC_TEST_DEBUG_INDEX_STATUS = 1;
// This is the field of OPP 0; for OPP k the shift and the mask both move up by 2 k. If the data
// reads 0x90, OPP 3 is (0x90 >> 6) & 3 = 2, set B, and OPP 2 is (0x90 >> 4) & 3 = 1, set A.
ORV_DCN20_FIELD(MPC_OCSC_TEST_DEBUG_DATA_STATUS, 0, 2)

inline constexpr uint32_t mpcc_reg(uint32_t inst, uint32_t reg) { return MPCC_BASE + MPCC_STRIDE * inst + reg; }
// The index is the OPP's number, not that of an MPCC. mpc_opp_reg(2, mmMPC_OUT_CSC_C11_C12_B) is
// 0x1E40 + 0x40 + 0x0C = 0x1E8C.
inline constexpr uint32_t mpc_opp_reg(uint32_t opp, uint32_t reg) { return MPC_OPP_BASE + MPC_OPP_STRIDE * opp + reg; }
// Takes no instance, because the global registers exist once. They have 0x10 offsets before the
// OPPs begin.
inline constexpr uint32_t mpc_global_reg(uint32_t reg) { return MPC_GLOBAL_BASE + reg; }

// ---- OPP: instance k at 0x1F10 + 0x18 k ---------------------------------
inline constexpr uint32_t OPP_BASE = 0x1F10;
// Of the 0x18 offsets in an instance, 0x00 to 0x13 are named here, and the last four are free.
inline constexpr uint32_t OPP_STRIDE = 0x18;
inline constexpr uint32_t OPP_COUNT = 6;
inline constexpr uint32_t mmFMT_BIT_DEPTH_CONTROL = 0x00;
inline constexpr uint32_t mmFMT_CONTROL = 0x01;
inline constexpr uint32_t mmFMT_DITHER_RAND_R_SEED = 0x02;
inline constexpr uint32_t mmFMT_DITHER_RAND_G_SEED = 0x03;
inline constexpr uint32_t mmFMT_DITHER_RAND_B_SEED = 0x04;
inline constexpr uint32_t mmFMT_CLAMP_CNTL = 0x05;
inline constexpr uint32_t mmFMT_DYNAMIC_EXP_CNTL = 0x06;
inline constexpr uint32_t mmFMT_MAP420_MEMORY_CONTROL = 0x07;
inline constexpr uint32_t mmOPPBUF_CONTROL = 0x08;
inline constexpr uint32_t mmOPPBUF_3D_PARAMETERS_0 = 0x09;
inline constexpr uint32_t mmOPP_PIPE_CONTROL = 0x0A;
inline constexpr uint32_t mmDPG_CONTROL = 0x0B;
inline constexpr uint32_t mmDPG_DIMENSIONS = 0x0C;
inline constexpr uint32_t mmDPG_OFFSET_SEGMENT = 0x0D;
inline constexpr uint32_t mmDPG_COLOUR_B_CB = 0x0E;
inline constexpr uint32_t mmDPG_COLOUR_G_Y = 0x0F;
inline constexpr uint32_t mmDPG_COLOUR_R_CR = 0x10;
inline constexpr uint32_t mmDPG_RAMP_CONTROL = 0x11;
inline constexpr uint32_t mmDPG_STATUS = 0x12;
inline constexpr uint32_t mmFMT_422_CONTROL = 0x13;

// The bit depth control runs up to FMT_RGB_RANDOM_ENABLE. The two frame counter fields after it
// start again at bit 0 and belong to the next register, although their names also speak of spatial
// dithering; applied to the bit depth control they would hit the truncation bits. FMT_RAND_SEED
// serves all three seed registers.
ORV_DCN20_FIELD(FMT_TRUNCATE_EN, 0, 1)
ORV_DCN20_FIELD(FMT_TRUNCATE_MODE, 1, 1)
ORV_DCN20_FIELD(FMT_TRUNCATE_DEPTH, 4, 2)
ORV_DCN20_FIELD(FMT_SPATIAL_DITHER_EN, 8, 1)
ORV_DCN20_FIELD(FMT_SPATIAL_DITHER_MODE, 9, 2)
ORV_DCN20_FIELD(FMT_SPATIAL_DITHER_DEPTH, 11, 2)
ORV_DCN20_FIELD(FMT_TEMPORAL_DITHER_EN, 16, 1)
ORV_DCN20_FIELD(FMT_HIGHPASS_RANDOM_ENABLE, 24, 1)
ORV_DCN20_FIELD(FMT_FRAME_RANDOM_ENABLE, 25, 1)
ORV_DCN20_FIELD(FMT_RGB_RANDOM_ENABLE, 26, 1)
ORV_DCN20_FIELD(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 0, 4)
ORV_DCN20_FIELD(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP, 4, 2)
ORV_DCN20_FIELD(FMT_PIXEL_ENCODING, 8, 2)
ORV_DCN20_FIELD(FMT_STEREOSYNC_OVERRIDE, 12, 1)
ORV_DCN20_FIELD(FMT_RAND_SEED, 0, 8)
ORV_DCN20_FIELD(FMT_CLAMP_DATA_EN, 0, 1)
ORV_DCN20_FIELD(FMT_CLAMP_COLOR_FORMAT, 4, 3)
ORV_DCN20_FIELD(FMT_DYNAMIC_EXP_EN, 0, 1)
ORV_DCN20_FIELD(FMT_DYNAMIC_EXP_MODE, 4, 1)
ORV_DCN20_FIELD(FMT_MAP420MEM_PWR_FORCE, 0, 2)
ORV_DCN20_FIELD(OPPBUF_ACTIVE_WIDTH, 0, 14)
ORV_DCN20_FIELD(OPPBUF_3D_VACT_SPACE1_SIZE, 0, 10)
ORV_DCN20_FIELD(OPPBUF_3D_VACT_SPACE2_SIZE, 16, 10)
ORV_DCN20_FIELD(OPP_PIPE_CLOCK_EN, 0, 1)
ORV_DCN20_FIELD(DPG_EN, 0, 1)
ORV_DCN20_FIELD(DPG_MODE, 4, 3)
ORV_DCN20_FIELD(DPG_DYNAMIC_RANGE, 8, 1)
ORV_DCN20_FIELD(DPG_BIT_DEPTH, 12, 2)
ORV_DCN20_FIELD(DPG_VRES, 16, 4)
ORV_DCN20_FIELD(DPG_HRES, 20, 4)
ORV_DCN20_FIELD(DPG_ACTIVE_WIDTH, 0, 14)
ORV_DCN20_FIELD(DPG_ACTIVE_HEIGHT, 16, 14)
ORV_DCN20_FIELD(DPG_X_OFFSET, 0, 14)
ORV_DCN20_FIELD(DPG_SEGMENT_WIDTH, 16, 14)
ORV_DCN20_FIELD(DPG_COLOUR0, 0, 16)
ORV_DCN20_FIELD(DPG_COLOUR1, 16, 16)
ORV_DCN20_FIELD(DPG_RAMP0_OFFSET, 0, 16)
ORV_DCN20_FIELD(DPG_INC0, 16, 4)
ORV_DCN20_FIELD(DPG_INC1, 20, 4)
ORV_DCN20_FIELD(DPG_DOUBLE_BUFFER_PENDING, 0, 1)
ORV_DCN20_FIELD(FMT_LEFT_EDGE_EXTRA_PIXEL_COUNT, 0, 1)

inline constexpr uint32_t opp_reg(uint32_t inst, uint32_t reg) { return OPP_BASE + OPP_STRIDE * inst + reg; }

#undef ORV_DCN20_FIELD

// The largest offset of the last DPP is 0x1BFF, one below MPCC_BASE. There is no slack, so raising
// the count or the stride fails here.
static_assert(dpp_reg(DPP_COUNT - 1, DPP_STRIDE - 1) < MPCC_BASE);
// Instance 0 stands for all, as the stride is uniform. The last curve block ends at 0x11BF, below
// the next pipe's 0x1200.
static_assert(dpp_curve_reg(0, SHAPER_RAMB, CURVE_BLOCK_STRIDE - 1) < DPP_STRIDE + DPP_BASE);
static_assert(mpcc_reg(MPCC_COUNT - 1, MPCC_STRIDE - 1) < MPC_OPP_BASE);
// The 5 is the last of six output stages, one per OPP; it is a literal because the stages have no
// count constant. The sum is 0x1EFF, so this window is full too.
static_assert(mpc_opp_reg(5, MPC_OPP_STRIDE - 1) < MPC_GLOBAL_BASE);
static_assert(mpc_global_reg(0x0F) < OPP_BASE);
// Tests the highest named register rather than the whole stride: 0x1F10 + 0x78 + 0x13 = 0x1F9B. A
// register added behind mmFMT_422_CONTROL has to take its place in this check.
static_assert(opp_reg(OPP_COUNT - 1, mmFMT_422_CONTROL) <= 0x1FFF);

}  // namespace orv::regs::dcn20
