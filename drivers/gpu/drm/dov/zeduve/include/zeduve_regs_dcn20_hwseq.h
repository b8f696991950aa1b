// Registers of the DCN 2.0 display engine that belong to no pipe block:
// the hardware sequencer's power-gating, VGA, time-base and clock-gating
// controls, the DP DTO of each timing generator that the DP clock source
// programs, and the two absolute registers the pool reads at start-up (pin
// straps, BIOS scratch).  Shared by the driver's register records and the
// GPU model.
//
// The sequencer and DTO registers sit in segment 2 of the display engine's
// base-table row (base 0x34C0) at relative 0x2000-0x20FF, a range no other
// DCN 2.0 block uses (hub 0x000-0xAFF, pixel side 0x1000-0x1FFF, GPIO and
// interrupts 0x2400-0x26FF, DMCUB 0x2800-0x2BFF, encoders 0x3000-0x36FF).
// The reference-clock and display-clock frequency-change controls are the
// DCCG's own registers (zeduve_regs_dcn20_hub.h).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn20_hwseq {

inline constexpr uint32_t SEG2_BASE = dcn20::DCN20_SEG2_BASE;
inline constexpr uint32_t kFirst = 0x2000, kLast = 0x20FF;  // relative range

// Power domains: HUBP i in domain 2i, DPP i in domain 2i + 1, DSC i in
// domain 16 + i.  The engine has configuration and status registers for
// domains 0 to 9 and 16 to 21, and only status registers for 10 and 11
// (the sixth pipe is never gated); 12 to 15 do not exist.
inline constexpr uint32_t PG_DOMAINS = 22;
inline constexpr uint32_t DC_IP_REQUEST_CNTL = 0x2000;
inline constexpr uint32_t DOMAIN_PG_BASE = 0x2010;  // domain d: configuration + 2d, status + 2d + 1
inline constexpr bool pg_domain_exists(uint32_t d) { return d < 12 || (d >= 16 && d < PG_DOMAINS); }
inline constexpr bool pg_config_exists(uint32_t d) { return pg_domain_exists(d) && d != 10 && d != 11; }
inline constexpr uint32_t domain_pg_config(uint32_t d) { return DOMAIN_PG_BASE + 2 * d; }
inline constexpr uint32_t domain_pg_status(uint32_t d) { return DOMAIN_PG_BASE + 2 * d + 1; }

inline constexpr uint32_t D1VGA_CONTROL = 0x2040;  // display n (1 to 6) at + n - 1
inline constexpr uint32_t VGA_DISPLAYS = 6;
inline constexpr uint32_t VGA_TEST_CONTROL = 0x2046;
inline constexpr uint32_t DCHUBBUB_GLOBAL_TIMER_CNTL = 0x2048;
inline constexpr uint32_t DIO_MEM_PWR_CTRL = 0x2049;
inline constexpr uint32_t DCCG_GATE_DISABLE_CNTL = 0x204A;
inline constexpr uint32_t DCCG_GATE_DISABLE_CNTL2 = 0x204B;
inline constexpr uint32_t DCFCLK_CNTL = 0x204C;
inline constexpr uint32_t MICROSECOND_TIME_BASE_DIV = 0x204D;
inline constexpr uint32_t MILLISECOND_TIME_BASE_DIV = 0x204E;
inline constexpr uint32_t RBBMIF_TIMEOUT_DIS = 0x204F;
inline constexpr uint32_t RBBMIF_TIMEOUT_DIS_2 = 0x2050;
static_assert(domain_pg_status(PG_DOMAINS - 1) < D1VGA_CONTROL);

// DP DTO of timing generator k (the DP clock source): phase at + 2k,
// modulo at + 2k + 1.  Its enable is a field of the DCCG's pixel-rate
// control of OTG k.
inline constexpr uint32_t DP_DTO0_PHASE = 0x2060;
inline constexpr uint32_t DP_DTO_COUNT = 6;
inline constexpr uint32_t dp_dto_phase(uint32_t k) { return DP_DTO0_PHASE + 2 * k; }
inline constexpr uint32_t dp_dto_modulo(uint32_t k) { return DP_DTO0_PHASE + 2 * k + 1; }
static_assert(dp_dto_modulo(DP_DTO_COUNT - 1) <= kLast);

// Fields.
struct field {
  uint32_t shift, mask;
};
inline constexpr field IP_REQUEST_EN = {0, 0x00000001u};
inline constexpr field DOMAIN_POWER_FORCEON = {0, 0x00000003u};
inline constexpr field DOMAIN_POWER_GATE = {8, 0x00000100u};
inline constexpr field DOMAIN_PGFSM_PWR_STATUS = {30, 0xC0000000u};  // 0 powered, 2 gated
inline constexpr field VGA_MODE_ENABLE = {0, 0x00000001u};
inline constexpr field VGA_TEST_ENABLE = {0, 0x00000001u};
inline constexpr field VGA_TEST_RENDER_START = {1, 0x00000002u};
inline constexpr field DCHUBBUB_GLOBAL_TIMER_REFDIV = {0, 0x0000000Fu};
inline constexpr field DCHUBBUB_GLOBAL_TIMER_ENABLE = {12, 0x00001000u};
inline constexpr field DCFCLK_GATE_DIS = {0, 0x00000001u};
inline constexpr field DP_DTO_ENABLE = {4, 0x00000010u};  // in the DCCG's OTG k pixel-rate control

// Absolute dword offsets the pool reads before anything else: the pin
// straps (audio straps in bits 14-15) and the two BIOS scratch registers
// the video BIOS parser uses.
inline constexpr uint32_t mmDC_PINSTRAPS = 0x5D40;
inline constexpr field DC_PINSTRAPS_AUDIO = {14, 0x0000C000u};
inline constexpr uint32_t mmBIOS_SCRATCH_3 = 0x4F;
inline constexpr uint32_t mmBIOS_SCRATCH_6 = 0x52;

}  // namespace orv::regs::dcn20_hwseq
