// The direction of a DMA transfer, shared by DMA mapping and buffer sharing.
#pragma once

namespace orv {

enum dma_data_direction : int {
  DMA_BIDIRECTIONAL = 0,
  DMA_TO_DEVICE = 1,
  DMA_FROM_DEVICE = 2,
  DMA_NONE = 3,
};

}  // namespace orv
