// Registers of the DCN 1.0 display engine that its resource pool hands to
// the blocks, shared by the driver and the machine model.
//
// The DCN blocks (HUBP, OTG, HUBBUB, DPP, MPC, OPP, DIG, AUX channels and
// hot-plug control) keep the block layout of the DCN 2.0 lists
// (zeduve_regs_dcn20_hub.h, zeduve_regs_dcn20_dpp.h,
// zeduve_regs_dcn20_enc.h) with DCN10_DISPLAY_BASE as their segment base;
// the engine has four pipes, four DIG blocks and four AUX channels of
// them.  The roles only DCN 1.0 has sit at the relative offsets below
// inside each instance's range, and the sequencer's own registers in a
// range of their own after the clock generator's.  Three registers are
// shared with other blocks and are named where those blocks name them:
// each pipe's surface-flip interrupt and each line's hot-plug control
// (beside the interrupt service's registers) and the microsecond time
// base (beside the I2C engines').  The fixed registers (pipe fuses, pin
// straps, BIOS scratch) are given values.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn10 {

// Above every fixed display register of the engine (the DCE-layout blocks
// at 0x140-0x17FF and 0x5C00-0x5CFF, the interrupt, GPIO and strap
// registers up to 0x5DFF), so the DCN-layout ranges (0x0000-0x1FFF, DIG
// 0x3000-0x33FF, AUX 0x3600-0x363F relative) meet none of them.
inline constexpr uint32_t DCN10_DISPLAY_BASE = 0x6000;
inline constexpr uint32_t PIPE_COUNT = 4;

// --- fixed registers ---------------------------------------------------------------------------
inline constexpr uint32_t mmCC_DC_PIPE_DIS = 0x358A;  // bit i: pipe i fused off
inline constexpr uint32_t DC_PIPE_DIS_MASK = 0xF;     // only pipes 0 to 3 exist
inline constexpr uint32_t mmDC_PINSTRAPS = 0x5D40;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_SHIFT = 14;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_MASK = 0x0000C000;
inline constexpr uint32_t mmBIOS_SCRATCH_3 = 0x004F;
inline constexpr uint32_t mmBIOS_SCRATCH_6 = 0x0052;

// --- registers other blocks name ---------------------------------------------------------------
// The surface-flip interrupt of pipe i (the interrupt service's register).
inline constexpr uint32_t mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT = 0x3A52;
inline constexpr uint32_t HUBP_FLIP_INTERRUPT_STRIDE = 0xC4;
// The hot-plug control of line k, two after the line's interrupt status.
inline constexpr uint32_t mmDC_HPD1_CONTROL = 0x53D6;
inline constexpr uint32_t HPD_CONTROL_STRIDE = 8;

// --- DCN 1.0-only roles of the pipe blocks (relative to the instance) ------------------------------
// X(register, relative offset)
#define ORV_DCN10_HUBP_EXTRA_REG_OFFSETS(X)                 \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_MSB, 0x70)         \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LSB, 0x71)         \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_START_ADDR_MSB, 0x72)        \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_START_ADDR_LSB, 0x73)        \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_END_ADDR_MSB, 0x74)          \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_END_ADDR_LSB, 0x75)          \
  X(DCN_VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_MSB, 0x76) \
  X(DCN_VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_LSB, 0x77) \
  X(DCN_VM_SYSTEM_APERTURE_LOW_ADDR_MSB, 0x78)              \
  X(DCN_VM_SYSTEM_APERTURE_LOW_ADDR_LSB, 0x79)              \
  X(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR_MSB, 0x7A)             \
  X(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR_LSB, 0x7B)

// Y(field, shift, mask); the register is the one the HUBP code names.
#define ORV_DCN10_HUBP_EXTRA_FIELD_BITS(Y)                       \
  Y(NUM_BANKS, 3, 0x00000038)              /* DCSURF_ADDR_CONFIG */    \
  Y(NUM_SE, 8, 0x00000300)                 /* DCSURF_ADDR_CONFIG */    \
  Y(NUM_RB_PER_SE, 10, 0x00000C00)         /* DCSURF_ADDR_CONFIG */    \
  Y(ALPHA_PLANE_EN, 12, 0x00001000)        /* DCSURF_SURFACE_CONFIG */ \
  Y(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_MSB, 0, 0x0000000F)         \
  Y(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LSB, 0, 0xFFFFFFFF)         \
  Y(VM_CONTEXT0_PAGE_TABLE_START_ADDR_MSB, 0, 0x0000000F)        \
  Y(VM_CONTEXT0_PAGE_TABLE_START_ADDR_LSB, 0, 0xFFFFFFFF)        \
  Y(VM_CONTEXT0_PAGE_TABLE_END_ADDR_MSB, 0, 0x0000000F)          \
  Y(VM_CONTEXT0_PAGE_TABLE_END_ADDR_LSB, 0, 0xFFFFFFFF)          \
  Y(VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_MSB, 0, 0x0000000F) \
  Y(VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_LSB, 0, 0xFFFFFFFF) \
  Y(VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_SYSTEM, 28, 0x10000000) \
  Y(MC_VM_SYSTEM_APERTURE_LOW_ADDR_MSB, 0, 0x0000000F)           \
  Y(MC_VM_SYSTEM_APERTURE_LOW_ADDR_LSB, 0, 0xFFFFFFFF)           \
  Y(MC_VM_SYSTEM_APERTURE_HIGH_ADDR_MSB, 0, 0x0000000F)          \
  Y(MC_VM_SYSTEM_APERTURE_HIGH_ADDR_LSB, 0, 0xFFFFFFFF)

#define ORV_DCN10_OPTC_EXTRA_REG_OFFSETS(X) \
  X(OTG_MANUAL_FLOW_CONTROL, 0x50)          \
  X(OTG_TEST_PATTERN_CONTROL, 0x51)         \
  X(OTG_TEST_PATTERN_PARAMETERS, 0x52)      \
  X(OTG_TEST_PATTERN_COLOR, 0x53)

// OTG_H_TIMING_DIV_MODE is a later generation's: DCN 1.0 divides by two
// only, so its mask stays 0.
#define ORV_DCN10_OPTC_EXTRA_FIELD_BITS(Y)                                 \
  Y(OPTC_SRC_SEL, 16, 0x000F0000)                  /* OPTC_DATA_SOURCE_SELECT */ \
  Y(MANUAL_FLOW_CONTROL, 0, 0x00000001)            /* OTG_MANUAL_FLOW_CONTROL */ \
  Y(MANUAL_FLOW_CONTROL_SEL, 8, 0x00000300)                                \
  Y(OTG_TEST_PATTERN_EN, 0, 0x00000001)            /* OTG_TEST_PATTERN_CONTROL */ \
  Y(OTG_TEST_PATTERN_MODE, 8, 0x00000700)                                  \
  Y(OTG_TEST_PATTERN_DYNAMIC_RANGE, 16, 0x00010000)                        \
  Y(OTG_TEST_PATTERN_COLOR_FORMAT, 24, 0xFF000000)                         \
  Y(OTG_TEST_PATTERN_INC0, 0, 0x0000000F)          /* OTG_TEST_PATTERN_PARAMETERS */ \
  Y(OTG_TEST_PATTERN_INC1, 4, 0x000000F0)                                  \
  Y(OTG_TEST_PATTERN_VRES, 8, 0x00000F00)                                  \
  Y(OTG_TEST_PATTERN_HRES, 12, 0x0000F000)                                 \
  Y(OTG_TEST_PATTERN_RAMP0_OFFSET, 16, 0xFFFF0000)                         \
  Y(OTG_TEST_PATTERN_MASK, 16, 0x003F0000)         /* OTG_TEST_PATTERN_COLOR */ \
  Y(OTG_TEST_PATTERN_DATA, 0, 0x0000FFFF)

// --- sequencer registers (relative to DCN10_DISPLAY_BASE) ---------------------------------------
inline constexpr uint32_t HWSEQ_BASE = 0xB00;
inline constexpr uint32_t HWSEQ_DC_IP_REQUEST_CNTL = 0x00;
// Power domain d (HUBP i = 2i, DPP i = 2i + 1): configuration at
// 0x10 + 2d, status at 0x11 + 2d.  DCN 1.0 has domains 0 to 7.
inline constexpr uint32_t HWSEQ_DOMAIN_PG_CONFIG = 0x10, HWSEQ_DOMAIN_PG_STATUS = 0x11, HWSEQ_DOMAIN_STRIDE = 2;
inline constexpr uint32_t HWSEQ_PG_DOMAINS = 8;
inline constexpr uint32_t HWSEQ_DVGA_CONTROL = 0x40;  // display 1 to 6 at + 0 to 5
inline constexpr uint32_t HWSEQ_VGA_TEST_CONTROL = 0x46;
inline constexpr uint32_t HWSEQ_DIO_MEM_PWR_CTRL = 0x47;
inline constexpr uint32_t HWSEQ_DCCG_GATE_DISABLE_CNTL = 0x48;
inline constexpr uint32_t HWSEQ_DCCG_GATE_DISABLE_CNTL2 = 0x49;
inline constexpr uint32_t HWSEQ_DCFCLK_CNTL = 0x4A;
inline constexpr uint32_t HWSEQ_MILLISECOND_TIME_BASE_DIV = 0x4B;
inline constexpr uint32_t HWSEQ_RBBMIF_TIMEOUT_DIS = 0x4C;
inline constexpr uint32_t HWSEQ_RBBMIF_TIMEOUT_DIS_2 = 0x4D;
inline constexpr uint32_t HWSEQ_END = 0x100;

// Sequencer fields: {shift, mask}.
struct hwseq_field {
  uint32_t shift;
  uint32_t mask;
};
inline constexpr hwseq_field IP_REQUEST_EN = {0, 0x00000001};          // DC_IP_REQUEST_CNTL
inline constexpr hwseq_field DOMAIN_POWER_FORCEON = {0, 0x00000003};   // DOMAIN_PG_CONFIG
inline constexpr hwseq_field DOMAIN_POWER_GATE = {8, 0x00000100};      // DOMAIN_PG_CONFIG
inline constexpr hwseq_field DOMAIN_PGFSM_PWR_STATUS = {30, 0xC0000000};  // DOMAIN_PG_STATUS
inline constexpr hwseq_field VGA_MODE_ENABLE = {0, 0x00000001};        // DVGA_CONTROL
inline constexpr hwseq_field VGA_TEST_ENABLE = {0, 0x00000001};        // VGA_TEST_CONTROL
inline constexpr hwseq_field VGA_TEST_RENDER_START = {1, 0x00000002};  // VGA_TEST_CONTROL
inline constexpr hwseq_field DCFCLK_GATE_DIS = {0, 0x00000001};        // DCFCLK_CNTL

// Absolute dword offsets.
constexpr uint32_t hwseq_reg(uint32_t rel) { return DCN10_DISPLAY_BASE + HWSEQ_BASE + rel; }
constexpr uint32_t domain_pg_config(uint32_t d) {
  return hwseq_reg(HWSEQ_DOMAIN_PG_CONFIG + HWSEQ_DOMAIN_STRIDE * d);
}
constexpr uint32_t domain_pg_status(uint32_t d) {
  return hwseq_reg(HWSEQ_DOMAIN_PG_STATUS + HWSEQ_DOMAIN_STRIDE * d);
}
constexpr uint32_t hubp_flip_interrupt_reg(uint32_t inst) {
  return mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT + HUBP_FLIP_INTERRUPT_STRIDE * inst;
}
constexpr uint32_t hpd_control_reg(uint32_t line) { return mmDC_HPD1_CONTROL + HPD_CONTROL_STRIDE * line; }

static_assert(HWSEQ_DOMAIN_PG_STATUS + HWSEQ_DOMAIN_STRIDE * (HWSEQ_PG_DOMAINS - 1) < HWSEQ_DVGA_CONTROL);
static_assert(HWSEQ_RBBMIF_TIMEOUT_DIS_2 < HWSEQ_END);

}  // namespace orv::regs::dcn10
