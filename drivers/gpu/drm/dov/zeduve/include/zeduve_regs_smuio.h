// SMUIO and ATHUB registers: dword offsets from the block's segment-0 base,
// per generation, and the bits the clock-gating helpers switch.
#pragma once

#include <stdint.h>

namespace orv::regs {

// SMUIO: ROM window and ROM clock gating.
inline constexpr uint32_t smuio_zeda_mmROM_CNTL = 39;
inline constexpr uint32_t smuio_zeda_mmROM_INDEX = 40;
inline constexpr uint32_t smuio_zeda_mmROM_DATA = 41;
inline constexpr uint32_t smuio_z20_mmROM_CNTL = 227;
inline constexpr uint32_t smuio_z20_mmROM_INDEX = 228;
inline constexpr uint32_t smuio_z20_mmROM_DATA = 229;
inline constexpr uint32_t smuio_z2x_mmROM_CNTL = 228;
inline constexpr uint32_t smuio_z2x_mmROM_INDEX = 229;
inline constexpr uint32_t smuio_z2x_mmROM_DATA = 230;
inline constexpr uint32_t smuio_mmMCM_CONFIG = 36;   // Derareriz: die, socket, host link
inline constexpr uint32_t SMUIO_ROM_CLK_GATE_MASK = 0xC0000000u;   // bits 30 and 31
inline constexpr uint32_t SMUIO_MCM_DIE_ID_MASK = 0x1u;
inline constexpr uint32_t SMUIO_MCM_SOCKET_ID_MASK = 0xF0u;
inline constexpr uint32_t SMUIO_MCM_SOCKET_ID_SHIFT = 4;
inline constexpr uint32_t SMUIO_MCM_HOST_LINK_MASK = 0x400u;

// ATHUB: medium-grain clock gating and light sleep.
inline constexpr uint32_t athub_v1_mmMISC_CNTL = 10;   // Zeda and Ziza 1x
inline constexpr uint32_t athub_v2_1_mmMISC_CNTL = 9;  // Ziza 2x
inline constexpr uint32_t ATHUB_V1_CG_ENABLE = 1u << 18;
inline constexpr uint32_t ATHUB_V1_LS_ENABLE = 1u << 19;
inline constexpr uint32_t ATHUB_V2_1_CG_ENABLE = 1u << 6;
inline constexpr uint32_t ATHUB_V2_1_LS_ENABLE = 1u << 7;

}  // namespace orv::regs
