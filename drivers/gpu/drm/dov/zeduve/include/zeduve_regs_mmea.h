// The MM hub's EA error counters and statuses: per member, the first
// counter register of each EA (dword offsets in the MM hub segment the
// member uses).  Each EA's counters lie at +0, +1 and +0xE (v1.0: +0 and
// +1), its error status at +0xB.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t mmea_v1_0_seg = 0;
inline constexpr uint32_t mmea_v1_0_first[2] = {0x206, 0x346};
inline constexpr uint32_t mmea_v9_4_seg = 1;
inline constexpr uint32_t mmea_v9_4_first[8] = {0x386, 0x4C6, 0x606, 0x746, 0x886, 0x3386, 0x34C6, 0x3606};
inline constexpr uint32_t mmea_v1_7_seg = 0;
inline constexpr uint32_t mmea_v1_7_first[6] = {0x406, 0x546, 0x686, 0x7C6, 0x906, 0xA46};

inline constexpr uint32_t MMEA_CNT_OFFSETS[3] = {0x0, 0x1, 0xE};
inline constexpr uint32_t MMEA_ERR_STATUS = 0xB;
inline constexpr uint32_t MMEA_ERR_STATUS_CLEAR_BIT = 1u << 11;

}  // namespace orv::regs
