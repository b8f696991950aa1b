// A display VMID page-table context: what one of the hub arbiter's
// translation contexts is set up with.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct vmid_page_table_config {
  u64 page_table_start_addr;   // page number
  u64 page_table_end_addr;     // page number
  u32 depth;                   // levels - 1
  u32 block_size;              // the hardware's block-size code
  u64 page_table_base_addr;
};

}  // namespace orv
