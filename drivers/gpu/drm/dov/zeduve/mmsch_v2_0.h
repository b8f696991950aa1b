// The multimedia scheduler's init table, version 2.0, as the VCN 2.0 block
// writes it on a virtual function: a five-dword header at the start of the
// shared 4 KB table buffer, followed by the block's one list of version 1.0
// command records.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"

namespace orv {

inline constexpr u32 MMSCH_VERSION_2_0 = 0x20000;
inline constexpr u32 MMSCH_V2_0_HEADER_DWORDS = 5;

struct mmsch_v2_0_init_header {
  u32 version;            // 0x20000
  u32 header_size;        // 5 dwords
  u32 vcn_init_status;    // the scheduler's; the driver leaves it alone
  u32 vcn_table_offset;   // dwords from the table start
  u32 vcn_table_size;     // dwords, the end record included
};
static_assert(sizeof(mmsch_v2_0_init_header) == MMSCH_V2_0_HEADER_DWORDS * 4);
static_assert(offsetof(mmsch_v2_0_init_header, header_size) == 4);
static_assert(offsetof(mmsch_v2_0_init_header, vcn_init_status) == 8);
static_assert(offsetof(mmsch_v2_0_init_header, vcn_table_offset) == 12);
static_assert(offsetof(mmsch_v2_0_init_header, vcn_table_size) == 16);

}  // namespace orv
