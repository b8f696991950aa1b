// The record of a kernel mapping of a buffer: its address in the OS's
// 32-bit address space and whether that address lies in I/O memory.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dma_buf_map {
  u32 vaddr;
  u8 is_iomem;
};

}  // namespace orv
