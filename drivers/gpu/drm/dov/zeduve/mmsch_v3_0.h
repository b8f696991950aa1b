// The multimedia scheduler's init table, version 3.0, as the VCN 3.0 block
// writes it on a virtual function: a header with one entry per VCN
// instance (a harvested instance's entry stays zero) at the start of the
// shared 4 KB table buffer, followed by the instances' lists of command
// records, which keep the version 1.0 record format.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"

namespace orv {

// One instance's list: dwords from the table start, length with its end
// record; the scheduler writes the status back.
struct mmsch_v3_0_table_info {
  u32 init_status;
  u32 table_offset;
  u32 table_size;
};
static_assert(sizeof(mmsch_v3_0_table_info) == 12);

inline constexpr u32 MMSCH_VERSION_3_0 = 0x30000;
inline constexpr u32 MMSCH_V3_0_MAX_INSTANCES = 2;

struct mmsch_v3_0_init_header {
  u32 version;      // 0x30000
  u32 total_size;   // header and every instance list, in dwords
  mmsch_v3_0_table_info inst[MMSCH_V3_0_MAX_INSTANCES];
};
static_assert(sizeof(mmsch_v3_0_init_header) == MMSCH_HEADER_DWORDS * 4);
static_assert(offsetof(mmsch_v3_0_init_header, total_size) == 4);
static_assert(offsetof(mmsch_v3_0_init_header, inst) == 8);
static_assert(offsetof(mmsch_v3_0_init_header, inst[1].init_status) == 20);
static_assert(offsetof(mmsch_v3_0_init_header, inst[1].table_size) == 28);

}  // namespace orv
