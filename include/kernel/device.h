// The generic device record.  Only the DMA fields exist so far; the device
// model adds the rest of the record (name, parent, driver, managed resources).
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct device {
  u64* dma_mask;          // where dma_set_mask stores the streaming mask, or NULL
  u64 coherent_dma_mask;  // the coherent mask
};

}  // namespace orv
