// The multimedia scheduler's init table as the VCN 2.5/2.6 block writes it
// on a virtual function: a header of version 1 with one engine entry per
// VCN instance at the start of the shared 4 KB table buffer, followed by
// each instance's list of version 1.0 command records.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"

namespace orv {

// Where one engine's command list lies in the table (dwords from the table
// start) and how long it is; the scheduler writes the status back.
struct mmsch_vf_eng_init_header {
  u32 init_status;
  u32 table_offset;
  u32 table_size;
};
static_assert(sizeof(mmsch_vf_eng_init_header) == 12);

inline constexpr u32 MMSCH_V1_1_VERSION = 1;
inline constexpr u32 MMSCH_V1_1_MAX_ENGINES = 2;

struct mmsch_v1_1_init_header {
  u32 version;      // 1
  u32 total_size;   // header and every engine list, in dwords
  mmsch_vf_eng_init_header eng[MMSCH_V1_1_MAX_ENGINES];
};
static_assert(sizeof(mmsch_v1_1_init_header) == MMSCH_HEADER_DWORDS * 4);
static_assert(offsetof(mmsch_v1_1_init_header, total_size) == 4);
static_assert(offsetof(mmsch_v1_1_init_header, eng) == 8);
static_assert(offsetof(mmsch_v1_1_init_header, eng[1].table_offset) == 24);
static_assert(offsetof(mmsch_v1_1_init_header, eng[1].table_size) == 28);

}  // namespace orv
