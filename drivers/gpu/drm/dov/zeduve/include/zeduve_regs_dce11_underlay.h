// The underlay (video) pipe of the DCE 11.0 display engine: its CRTC, its
// surface fetch with separate luma and chroma paths, its scaler and its
// colour stage (absolute dword offsets).  There is one underlay, so no
// per-instance offset applies.  Shared by the driver's underlay blocks and
// their register-file tests.
#pragma once

#include <stdint.h>

namespace orv::regs::dce11_underlay {

// --- CRTC (the DCE 11.0 CRTC layout, 0x2C00 higher) -----------------------
inline constexpr uint32_t mmCRTCV_H_TOTAL = 0x4780;
// Taking 0x2C00 off an offset in this block gives the matching register of the first ordinary
// CRTC, so 0x4781 corresponds to 0x1B81. The offsets have gaps, so the block cannot be written as
// one consecutive run in the order listed.
inline constexpr uint32_t mmCRTCV_H_BLANK_START_END = 0x4781;
inline constexpr uint32_t mmCRTCV_H_SYNC_A = 0x4782;
inline constexpr uint32_t mmCRTCV_H_SYNC_A_CNTL = 0x4783;
inline constexpr uint32_t mmCRTCV_V_TOTAL = 0x4787;
inline constexpr uint32_t mmCRTCV_V_BLANK_START_END = 0x478D;
inline constexpr uint32_t mmCRTCV_V_SYNC_A = 0x478E;
inline constexpr uint32_t mmCRTCV_V_SYNC_A_CNTL = 0x478F;
inline constexpr uint32_t mmCRTCV_CONTROL = 0x479C;
inline constexpr uint32_t mmCRTCV_BLANK_CONTROL = 0x479D;
inline constexpr uint32_t mmCRTCV_INTERLACE_CONTROL = 0x479E;
inline constexpr uint32_t mmCRTCV_STATUS = 0x47A3;
inline constexpr uint32_t mmCRTCV_STATUS_POSITION = 0x47A4;
// The counter is 24 bits wide and wraps from 0xFFFFFF to 0, after about 77 hours at 60 Hz. Compare
// two readings by their difference masked to 24 bits, not by which is larger.
inline constexpr uint32_t mmCRTCV_STATUS_FRAME_COUNT = 0x47A6;
inline constexpr uint32_t mmCRTCV_START_LINE_CONTROL = 0x47B3;
inline constexpr uint32_t mmCRTCV_MASTER_UPDATE_MODE = 0x47BE;
inline constexpr uint32_t mmCRTCV_MASTER_EN = 0x47C2;
inline constexpr uint32_t mmCRTCV_OVERSCAN_COLOR = 0x47C8;
inline constexpr uint32_t mmCRTCV_BLANK_DATA_COLOR = 0x47CA;
inline constexpr uint32_t mmCRTCV_BLACK_COLOR = 0x47CC;

// The mask is in register position, so a value goes in as (v << shift) & mask, and a value too
// wide for its field is cut without notice. Shift unsigned values, since several fields reach bit
// 31.
struct field {
  uint8_t shift;
  uint32_t mask;
};

// H/V total, blank start/end, sync A start/end: 14-bit counts.
inline constexpr field CRTCV_TOTAL = {0, 0x3FFFu};
inline constexpr field CRTCV_START = {0, 0x3FFFu};
// A start and end pair shares one register, with the end in the upper half. A blank start of 2008
// and end of 88 packs to 0x005807D8.
inline constexpr field CRTCV_END = {16, 0x3FFF0000u};
inline constexpr field CRTCV_SYNC_POL = {0, 0x1u};
// CRTCV_CONTROL
inline constexpr field CRTCV_MASTER_EN_BIT = {0, 0x1u};
inline constexpr field CRTCV_DISP_READ_REQUEST_DISABLE = {8, 0x100u};
inline constexpr field CRTCV_SOF_PULL_EN = {9, 0x200u};
inline constexpr field CRTCV_START_POINT_CNTL = {20, 0x700000u};
// CRTCV_BLANK_CONTROL
inline constexpr field CRTCV_BLANK_DATA_EN = {8, 0x100u};
inline constexpr field CRTCV_BLANK_DE_MODE = {16, 0x10000u};
// CRTCV_INTERLACE_CONTROL
inline constexpr field CRTCV_INTERLACE_ENABLE = {0, 0x1u};
// CRTCV_STATUS
inline constexpr field CRTCV_V_BLANK = {0, 0x1u};
// CRTCV_STATUS_POSITION
inline constexpr field CRTCV_VERT_COUNT = {0, 0x3FFFu};
// Both counts come from one register, so a single read gives a line and pixel position that belong
// together; two reads could straddle a line change.
inline constexpr field CRTCV_HORZ_COUNT = {16, 0x3FFF0000u};
// CRTCV_STATUS_FRAME_COUNT
inline constexpr field CRTCV_FRAME_COUNT = {0, 0xFFFFFFu};
// CRTCV_START_LINE_CONTROL
inline constexpr field CRTCV_PREFETCH_EN = {0, 0x7u};  // bits 0-2, left as the CRTC set them
// Bits 0 to 2 of the same register are to be left alone, so this field and the start position need
// a read-modify-write, not a whole-register write.
inline constexpr field CRTCV_LEGACY_REQUESTOR_EN = {8, 0x100u};
inline constexpr field CRTCV_ADVANCED_START_LINE_POSITION = {12, 0xFF000u};
// Overscan, blank data and blank colours
inline constexpr field CRTCV_COLOR_B_CB = {0, 0x3FFu};
inline constexpr field CRTCV_COLOR_G_Y = {10, 0xFFC00u};
inline constexpr field CRTCV_COLOR_R_CR = {20, 0x3FF00000u};
// Covers the three 10-bit components together, leaving bits 30 and 31 out. Limited-range 10-bit
// YCbCr black, Y = 64 and Cb = Cr = 512, packs to 0x20010200.
inline constexpr uint32_t CRTCV_COLOR_MASK = 0x3FFFFFFFu;

// --- Surface fetch (luma and chroma paths) --------------------------------
inline constexpr uint32_t mmUNP_GRPH_ENABLE = 0x4600;
inline constexpr uint32_t mmUNP_GRPH_CONTROL = 0x4601;
inline constexpr uint32_t mmUNP_GRPH_CONTROL_EXP = 0x4603;  // the video format
// The chroma control lies between the luma control and the video format register, so stepping one
// register on from UNP_GRPH_CONTROL reaches chroma, not the format.
inline constexpr uint32_t mmUNP_GRPH_CONTROL_C = 0x4602;
// There is no common luma-to-chroma distance in the fetch block: here chroma is at 0x4604 and luma
// at 0x4629, while the address, pitch, offset and end registers have chroma one above luma. Use
// the named offset for each path.
inline constexpr uint32_t mmUNP_DVMM_PTE_CONTROL_C = 0x4604;
inline constexpr uint32_t mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_L = 0x4606;
inline constexpr uint32_t mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_C = 0x4607;
inline constexpr uint32_t mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_L = 0x4608;
inline constexpr uint32_t mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_C = 0x4609;
inline constexpr uint32_t mmUNP_GRPH_PITCH_L = 0x4616;
inline constexpr uint32_t mmUNP_GRPH_PITCH_C = 0x4617;
inline constexpr uint32_t mmUNP_GRPH_SURFACE_OFFSET_X_L = 0x461C;
inline constexpr uint32_t mmUNP_GRPH_SURFACE_OFFSET_X_C = 0x461D;
inline constexpr uint32_t mmUNP_GRPH_SURFACE_OFFSET_Y_L = 0x461E;
inline constexpr uint32_t mmUNP_GRPH_SURFACE_OFFSET_Y_C = 0x461F;
inline constexpr uint32_t mmUNP_GRPH_X_END_L = 0x4620;
inline constexpr uint32_t mmUNP_GRPH_X_END_C = 0x4621;
inline constexpr uint32_t mmUNP_GRPH_Y_END_L = 0x4622;
inline constexpr uint32_t mmUNP_GRPH_Y_END_C = 0x4623;
inline constexpr uint32_t mmUNP_GRPH_UPDATE = 0x4624;
inline constexpr uint32_t mmUNP_DVMM_PTE_CONTROL = 0x4629;
inline constexpr uint32_t mmUNP_DVMM_PTE_ARB_CONTROL = 0x462A;
inline constexpr uint32_t mmUNP_DVMM_PTE_ARB_CONTROL_C = 0x462D;
inline constexpr uint32_t mmUNP_FLIP_CONTROL = 0x462F;
// Takes UNP_ROTATION_CODE[n] for n quarter turns, not n itself: 90 degrees is written as 3 and 270
// as 1. The codes for 0 and 180 equal their index, so a mix-up shows up only at the other two
// angles.
inline constexpr uint32_t mmUNP_HW_ROTATION = 0x4635;
inline constexpr uint32_t mmUNP_PIPE_OUTSTANDING_REQUEST_LIMIT = 0x463A;
inline constexpr uint32_t mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_L = 0x4730;
inline constexpr uint32_t mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_L = 0x4731;
inline constexpr uint32_t mmDPGV0_WATERMARK_MASK_CONTROL = 0x4732;
inline constexpr uint32_t mmDPGV0_PIPE_URGENCY_CONTROL = 0x4733;
inline constexpr uint32_t mmDPGV0_PIPE_STUTTER_CONTROL = 0x4735;
inline constexpr uint32_t mmDPGV0_PIPE_NB_PSTATE_CHANGE_CONTROL = 0x4736;
// From here the registers repeat the group at 0x4730 for the chroma path, each 0xD higher: 0x4730
// becomes 0x473D, and DPGV0 at 0x4733 becomes DPGV1 at 0x4740. The two groups hold separate
// settings, so programming one leaves the other path unchanged.
inline constexpr uint32_t mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_C = 0x473D;
inline constexpr uint32_t mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_C = 0x473E;
inline constexpr uint32_t mmDPGV1_WATERMARK_MASK_CONTROL = 0x473F;
inline constexpr uint32_t mmDPGV1_PIPE_URGENCY_CONTROL = 0x4740;
inline constexpr uint32_t mmDPGV1_PIPE_STUTTER_CONTROL = 0x4742;
inline constexpr uint32_t mmDPGV1_PIPE_NB_PSTATE_CHANGE_CONTROL = 0x4743;

// UNP_GRPH_ENABLE
inline constexpr field UNP_GRPH_EN = {0, 0x1u};
// UNP_GRPH_CONTROL (luma); the chroma control repeats the bank, split,
// aspect and micro-tile fields.
inline constexpr field UNP_GRPH_DEPTH = {0, 0x3u};
inline constexpr field UNP_GRPH_NUM_BANKS = {2, 0xCu};
inline constexpr field UNP_GRPH_BANK_WIDTH = {6, 0xC0u};
inline constexpr field UNP_GRPH_FORMAT = {8, 0x700u};
inline constexpr field UNP_GRPH_BANK_HEIGHT = {11, 0x1800u};
inline constexpr field UNP_GRPH_TILE_SPLIT = {13, 0xE000u};
inline constexpr field UNP_GRPH_MACRO_TILE_ASPECT = {18, 0xC0000u};
inline constexpr field UNP_GRPH_ARRAY_MODE = {20, 0xF00000u};
inline constexpr field UNP_GRPH_PIPE_CONFIG = {24, 0x1F000000u};
inline constexpr field UNP_GRPH_MICRO_TILE_MODE = {29, 0x60000000u};
// Bit 31 is the top bit, so build this register in uint32_t; shifting a signed 1 this far does not
// give a portable positive value.
inline constexpr field UNP_GRPH_COLOR_EXPANSION_MODE = {31, 0x80000000u};
// UNP_GRPH_CONTROL_EXP
inline constexpr field UNP_VIDEO_FORMAT = {0, 0x7u};
inline constexpr uint32_t UNP_VIDEO_FORMAT_YCRCB420 = 2;  // Cr before Cb
// This is the NV12 chroma order, and the value above is NV21's. Choosing the wrong one exchanges
// Cb and Cr, which shifts the colours while luma stays right.
inline constexpr uint32_t UNP_VIDEO_FORMAT_YCBCR420 = 3;  // Cb before Cr
// Surface addresses: low register holds bits 8-31 in place, high bits 0-7.
inline constexpr uint32_t UNP_ADDRESS_LOW_MASK = 0xFFFFFF00u;
// Together the two masks carry a 40-bit address aligned to 256 bytes. Address 0x1234567800 gives
// 0x34567800 low and 0x12 high; any set bits below bit 8 are dropped by the low mask, so an
// unaligned address would silently point earlier.
inline constexpr uint32_t UNP_ADDRESS_HIGH_MASK = 0xFFu;
// Pitch and x/y ends: 15 bits.
inline constexpr uint32_t UNP_SIZE_MASK = 0x7FFFu;
// UNP_GRPH_UPDATE
inline constexpr field UNP_GRPH_SURFACE_UPDATE_PENDING = {2, 0x4u};
// UNP_DVMM_PTE_CONTROL(_C)
inline constexpr field UNP_DVMM_PAGE_WIDTH = {1, 0x1Eu};
inline constexpr field UNP_DVMM_PAGE_HEIGHT = {5, 0x1E0u};
// Ten bits, so at most 1023, while the page width and height fields hold at most 15 each. A larger
// computed value has to be limited before packing, as the mask would wrap it to a small one.
inline constexpr field UNP_DVMM_MIN_PTE_BEFORE_FLIP = {9, 0x7FE00u};
// UNP_DVMM_PTE_ARB_CONTROL(_C)
inline constexpr field UNP_DVMM_PTE_REQ_PER_CHUNK = {0, 0x3Fu};
inline constexpr field UNP_DVMM_MAX_PTE_REQ_OUTSTANDING = {8, 0xFF00u};
// UNP_FLIP_CONTROL
inline constexpr field UNP_GRPH_SURFACE_UPDATE_PENDING_MODE = {0, 0x1u};
// UNP_HW_ROTATION values for 0, 90, 180, 270 degrees.
inline constexpr uint32_t UNP_ROTATION_CODE[4] = {0, 3, 2, 1};
// UNP_PIPE_OUTSTANDING_REQUEST_LIMIT
inline constexpr field UNP_REQUEST_LIMIT_L = {0, 0xFFu};
// The luma and chroma limits share one register, each at most 255, so updating one path must
// preserve the other's byte.
inline constexpr field UNP_REQUEST_LIMIT_C = {8, 0xFF00u};
// DMIFV_PG_PIPE_ARBITRATION_CONTROL1_*
inline constexpr field DMIFV_PIXEL_DURATION = {0, 0xFFFFu};
// DMIFV_PG_PIPE_ARBITRATION_CONTROL2_* (whole register)
inline constexpr uint32_t DMIFV_ARBITRATION_CONTROL2_VALUE = 0x4000800u;
// DPGV*_WATERMARK_MASK_CONTROL
inline constexpr field DPGV_STUTTER_EXIT_SELECT = {0, 0x3u};
inline constexpr field DPGV_URGENCY_WATERMARK_MASK = {8, 0x300u};
inline constexpr field DPGV_NB_PSTATE_CHANGE_WATERMARK_MASK = {16, 0x30000u};
// DPGV*_PIPE_URGENCY_CONTROL
inline constexpr field DPGV_URGENCY_LOW_WATERMARK = {0, 0xFFFFu};
// Low and high watermarks are 16 bits each, up to 65535. Clamp a larger result: masking would turn
// 65536 into 0.
inline constexpr field DPGV_URGENCY_HIGH_WATERMARK = {16, 0xFFFF0000u};
// DPGV*_PIPE_STUTTER_CONTROL
inline constexpr field DPGV_STUTTER_ENABLE = {0, 0x1u};
inline constexpr field DPGV_STUTTER_IGNORE_FBC = {7, 0x80u};
inline constexpr field DPGV_STUTTER_EXIT_SELF_REFRESH_WATERMARK = {16, 0xFFFF0000u};
// DPGV*_PIPE_NB_PSTATE_CHANGE_CONTROL
inline constexpr field DPGV_NB_PSTATE_CHANGE_ENABLE = {0, 0x1u};
inline constexpr field DPGV_NB_PSTATE_CHANGE_URGENT_DURING_REQUEST = {4, 0x10u};
inline constexpr field DPGV_NB_PSTATE_CHANGE_NOT_SELF_REFRESH_DURING_REQUEST = {8, 0x100u};
inline constexpr field DPGV_NB_PSTATE_CHANGE_WATERMARK = {16, 0xFFFF0000u};

// --- Scaler and colour stage ----------------------------------------------
inline constexpr uint32_t mmLBV_DATA_FORMAT = 0x463C;
inline constexpr uint32_t mmLBV_MEMORY_CTRL = 0x463D;
inline constexpr uint32_t mmSCLV_COEF_RAM_SELECT = 0x4670;
// Coefficients go through a select and data pair: choose filter type, phase and tap pair in
// SCLV_COEF_RAM_SELECT, then write two taps here. Writing data before the select would store it
// under the previous selection.
inline constexpr uint32_t mmSCLV_COEF_RAM_TAP_DATA = 0x4671;
inline constexpr uint32_t mmSCLV_MODE = 0x4672;
inline constexpr uint32_t mmSCLV_TAP_CONTROL = 0x4673;
inline constexpr uint32_t mmSCLV_CONTROL = 0x4674;
inline constexpr uint32_t mmSCLV_HORZ_FILTER_SCALE_RATIO = 0x4678;
inline constexpr uint32_t mmSCLV_HORZ_FILTER_INIT = 0x4679;
// Chroma horizontal registers are two above their luma counterparts, but the vertical ones are
// three above, so a single chroma offset does not serve both directions.
inline constexpr uint32_t mmSCLV_HORZ_FILTER_SCALE_RATIO_C = 0x467A;
inline constexpr uint32_t mmSCLV_HORZ_FILTER_INIT_C = 0x467B;
inline constexpr uint32_t mmSCLV_VERT_FILTER_SCALE_RATIO = 0x467D;
inline constexpr uint32_t mmSCLV_VERT_FILTER_INIT = 0x467E;
inline constexpr uint32_t mmSCLV_VERT_FILTER_SCALE_RATIO_C = 0x4680;
inline constexpr uint32_t mmSCLV_VERT_FILTER_INIT_C = 0x4681;
inline constexpr uint32_t mmSCLV_UPDATE = 0x4684;
inline constexpr uint32_t mmSCLV_VIEWPORT_START = 0x4686;
inline constexpr uint32_t mmSCLV_VIEWPORT_SIZE = 0x4688;
inline constexpr uint32_t mmSCLV_VIEWPORT_START_C = 0x4689;
inline constexpr uint32_t mmSCLV_VIEWPORT_SIZE_C = 0x468B;
inline constexpr uint32_t mmSCLV_EXT_OVERSCAN_LEFT_RIGHT = 0x468C;
inline constexpr uint32_t mmSCLV_EXT_OVERSCAN_TOP_BOTTOM = 0x468D;
inline constexpr uint32_t mmCOL_MAN_INPUT_CSC_CONTROL = 0x46A5;
// Six registers of two 16-bit words hold twelve coefficients, enough for a 3 by 4 matrix with an
// offset column. Set B follows directly at 0x46AC, so writing more than CSC_REGS_PER_SET registers
// from here runs into it.
inline constexpr uint32_t mmINPUT_CSC_C11_C12_A = 0x46A6;  // to 0x46AB
inline constexpr uint32_t mmINPUT_CSC_C11_C12_B = 0x46AC;  // to 0x46B1
inline constexpr uint32_t mmCOL_MAN_OUTPUT_CSC_CONTROL = 0x46B6;
inline constexpr uint32_t mmOUTPUT_CSC_C11_C12_A = 0x46B7;  // to 0x46BC
inline constexpr uint32_t mmOUTPUT_CSC_C11_C12_B = 0x46BD;  // to 0x46C2
inline constexpr uint32_t mmDENORM_CLAMP_CONTROL = 0x46C3;
inline constexpr uint32_t mmCOL_MAN_REGAMMA_CONTROL = 0x46C8;
inline constexpr uint32_t mmCOL_MAN_REGAMMA_LUT_INDEX = 0x46C9;
inline constexpr uint32_t mmCOL_MAN_REGAMMA_LUT_DATA = 0x46CA;
inline constexpr uint32_t mmCOL_MAN_REGAMMA_LUT_WRITE_EN_MASK = 0x46CB;
inline constexpr uint32_t mmREGAMMA_CNTLA_START_CNTL = 0x46CC;
inline constexpr uint32_t mmREGAMMA_CNTLA_SLOPE_CNTL = 0x46CD;
inline constexpr uint32_t mmREGAMMA_CNTLA_END_CNTL1 = 0x46CE;
inline constexpr uint32_t mmREGAMMA_CNTLA_END_CNTL2 = 0x46CF;
// Eight registers describe sixteen regions, two in each. Region r is in register r / 2, in the
// even or odd fields by its low bit: region 5 uses the odd fields of 0x46D2.
inline constexpr uint32_t mmREGAMMA_CNTLA_REGION_0_1 = 0x46D0;  // to 0x46D7
inline constexpr uint32_t mmCOL_MAN_INPUT_GAMMA_CONTROL1 = 0x46EB;
inline constexpr uint32_t mmDCFEV_MEM_PWR_CTRL = 0x46FA;
inline constexpr uint32_t mmDCFEV_MEM_PWR_STATUS = 0x46FC;

inline constexpr int CSC_REGS_PER_SET = 6;
inline constexpr int REGAMMA_REGION_REGS = 8;

// LBV_DATA_FORMAT values for 18, 24, 30 and 36 bits per pixel.
inline constexpr uint32_t LBV_DEPTH_18BPP = 6;
// The codes fall as depth rises, following 9 - bpp / 6: 24 bits gives 9 - 4 = 5.
inline constexpr uint32_t LBV_DEPTH_24BPP = 5;
inline constexpr uint32_t LBV_DEPTH_30BPP = 4;
inline constexpr uint32_t LBV_DEPTH_36BPP = 3;
// LBV_MEMORY_CTRL
inline constexpr field LBV_MEMORY_SIZE = {0, 0xFFFu};
inline constexpr field LBV_MEMORY_CONFIG = {20, 0x300000u};
// SCLV_COEF_RAM_SELECT
inline constexpr field SCLV_C_RAM_TAP_PAIR_IDX = {0, 0x3u};
// The tap pair index is two bits, so four pairs cover the eight taps that SCLV_TAP_CONTROL can
// express. Tap 5 is the odd tap of pair 2.
inline constexpr field SCLV_C_RAM_PHASE = {8, 0x7F00u};
inline constexpr field SCLV_C_RAM_FILTER_TYPE = {16, 0x30000u};
// SCLV_COEF_RAM_TAP_DATA
inline constexpr field SCLV_C_RAM_EVEN_TAP_COEF = {0, 0x3FFFu};
inline constexpr field SCLV_C_RAM_EVEN_TAP_COEF_EN = {15, 0x8000u};
inline constexpr field SCLV_C_RAM_ODD_TAP_COEF = {16, 0x3FFF0000u};
// Each half has its own enable bit, above a one-bit gap over its 14-bit coefficient. A write
// carrying both taps sets 0x80008000 besides the coefficients, and negative coefficients must be
// masked to 14 bits so their sign does not spill into those bits.
inline constexpr field SCLV_C_RAM_ODD_TAP_COEF_EN = {31, 0x80000000u};
// Filter types of the coefficient RAM.
inline constexpr uint32_t SCLV_FILTER_LUMA_VERTICAL = 0;
inline constexpr uint32_t SCLV_FILTER_CHROMA_VERTICAL = 1;
inline constexpr uint32_t SCLV_FILTER_LUMA_HORIZONTAL = 2;
// Bit 0 of the type means chroma and bit 1 means horizontal, so all four filters fit the two-bit
// field.
inline constexpr uint32_t SCLV_FILTER_CHROMA_HORIZONTAL = 3;
// SCLV_MODE
inline constexpr uint32_t SCLV_MODE_LUMA = 0x11u;    // bits 0 and 4
// The luma bits moved up by one; enabling both paths gives 0x33.
inline constexpr uint32_t SCLV_MODE_CHROMA = 0x22u;  // bits 1 and 5
// SCLV_TAP_CONTROL: each field holds taps - 1.
inline constexpr field SCLV_V_NUM_OF_TAPS = {0, 0x7u};
inline constexpr field SCLV_H_NUM_OF_TAPS = {4, 0x70u};
inline constexpr field SCLV_V_NUM_OF_TAPS_C = {8, 0x700u};
// Four taps each way for luma and two for chroma pack to 0x1133. A count of 0 would wrap to 7
// after the subtraction and select eight taps, so counts must run from 1 to 8.
inline constexpr field SCLV_H_NUM_OF_TAPS_C = {12, 0x7000u};
// SCLV_CONTROL (whole register): the scaler is on.
inline constexpr uint32_t SCLV_CONTROL_ENABLE = 1;
// Ratios: 26 bits; inits: integer part from bit 24.
inline constexpr uint32_t SCLV_RATIO_MASK = 0x3FFFFFFu;
// This is 1.0 with 24 fraction bits; an init of 2.5 would be 0x2800000.
inline constexpr uint32_t SCLV_INIT_ONE = 0x1000000u;
// SCLV_UPDATE
inline constexpr field SCLV_COEF_UPDATE_COMPLETE = {24, 0x1000000u};
// SCLV_VIEWPORT_START(_C), SCLV_VIEWPORT_SIZE(_C)
inline constexpr field SCLV_VIEWPORT_Y_START = {0, 0x3FFFu};
inline constexpr field SCLV_VIEWPORT_X_START = {16, 0x3FFF0000u};
inline constexpr field SCLV_VIEWPORT_HEIGHT = {0, 0x1FFFu};
// Height is in the lower half and width in the upper, so 1920 by 1080 packs to 0x07800438. Sizes
// have 13 bits, at most 8191, one bit fewer than the start positions.
inline constexpr field SCLV_VIEWPORT_WIDTH = {16, 0x1FFF0000u};
// SCLV_EXT_OVERSCAN_*
inline constexpr field SCLV_EXT_OVERSCAN_RIGHT_BOTTOM = {0, 0x1FFFu};
inline constexpr field SCLV_EXT_OVERSCAN_LEFT_TOP = {16, 0x1FFF0000u};
// COL_MAN_INPUT_CSC_CONTROL
inline constexpr field INPUT_CSC_MODE = {0, 0x3u};
inline constexpr uint32_t INPUT_CSC_MODE_A = 1;
inline constexpr uint32_t INPUT_CSC_CONTROL_SET_A = 0x201u;
// The low two bits are the mode, 1 for set A and 2 for set B, and both values also set bit 9.
// Masking with INPUT_CSC_MODE would lose that bit, so these are values for the whole register.
inline constexpr uint32_t INPUT_CSC_CONTROL_SET_B = 0x202u;
// COL_MAN_OUTPUT_CSC_CONTROL
inline constexpr field OUTPUT_CSC_MODE = {0, 0x7u};
inline constexpr uint32_t OUTPUT_CSC_MODE_RGB = 0;
inline constexpr uint32_t OUTPUT_CSC_MODE_YCBCR601 = 2;
inline constexpr uint32_t OUTPUT_CSC_MODE_YCBCR709 = 3;
// The output stage numbers its programmable sets 4 and 5, unlike the input stage's 1 and 2, so the
// mode constants of the two stages are not interchangeable.
inline constexpr uint32_t OUTPUT_CSC_MODE_SET_A = 4;
inline constexpr uint32_t OUTPUT_CSC_MODE_SET_B = 5;
// CSC coefficient registers: two 16-bit words each.
inline constexpr field CSC_COEF_LOW = {0, 0xFFFFu};
// Mask a negative coefficient to 16 bits before combining: -0x2000 must enter as 0xE000, or its
// sign bits in the low word would overwrite this one.
inline constexpr field CSC_COEF_HIGH = {16, 0xFFFF0000u};
// DENORM_CLAMP_CONTROL
inline constexpr field DENORM_MODE = {0, 0x3u};
inline constexpr field DENORM_10BIT_OUT = {8, 0x100u};
// REGAMMA_CNTLA_*
inline constexpr uint32_t REGAMMA_START_MASK = 0x3FFFFu;
inline constexpr uint32_t REGAMMA_END_MASK = 0xFFFFu;
inline constexpr field REGAMMA_END_BASE = {0, 0xFFFFu};
inline constexpr field REGAMMA_END_SLOPE = {16, 0xFFFF0000u};
inline constexpr field REGAMMA_REGION_EVEN_LUT_OFFSET = {0, 0xFFu};
inline constexpr field REGAMMA_REGION_EVEN_NUM_SEGMENTS = {11, 0x3800u};
inline constexpr field REGAMMA_REGION_ODD_LUT_OFFSET = {15, 0x7F8000u};
// The odd fields are not the even ones moved by one distance: the offset moves up 15 bits and the
// segment count 16. Even offset 0 and odd offset 8, each with segment field 3, pack to 0x18041800.
inline constexpr field REGAMMA_REGION_ODD_NUM_SEGMENTS = {27, 0x38000000u};
inline constexpr uint32_t REGAMMA_LUT_WRITE_ALL = 7;
// COL_MAN_INPUT_GAMMA_CONTROL1
inline constexpr field INPUT_GAMMA_MODE = {0, 0x3u};
// DCFEV_MEM_PWR_CTRL
inline constexpr field DCFEV_LUT_MEM_PWR_FORCE = {0, 0x3u};
inline constexpr field DCFEV_LUT_MEM_PWR_DIS = {2, 0x4u};
inline constexpr field DCFEV_LUT_MEM_PWR_FORCE2 = {3, 0x18u};
// The second force and disable pair repeats the first three bits higher. Setting both LUT disable
// bits gives 0x24, and the scaler coefficient memory has its own bit 8.
inline constexpr field DCFEV_LUT_MEM_PWR_DIS2 = {5, 0x20u};
inline constexpr field DCFEV_SCL_COEFF_MEM_PWR_DIS = {8, 0x100u};
// DCFEV_MEM_PWR_STATUS
inline constexpr field DCFEV_SCL_COEFF_MEM_PWR_STATE = {4, 0x30u};

}  // namespace orv::regs::dce11_underlay
