// DMA addressing: bus addresses are physical addresses; coherent memory and
// the masks of a device.
#include <string.h>

#include "include/kernel/dma-mapping.h"
#include "include/kernel/irqdomain.h"
#include "mem_fixture.h"
#include "runtime/os/orvaleos.h"

namespace {

using memtest::MemTest;
using memtest::phys_of;
using namespace orv;

// When stored is false, a refused mask must leave both of the device's masks at their starting
// value of 1.
struct MaskCase {
  u64 mask;
  int result;
  bool stored;
};

TEST_F(MemTest, masks_narrower_than_32_bits_are_refused) {
  // Width alone does not decide: 0xFFFFFFFE reaches bit 31 but lacks bit 0, so it is refused like
  // the 24-bit mask. The accepted masks contain all of the low 32 bits.
  const MaskCase cases[] = {
      {0xFFFFFF, -EIO, false},
      {0xFFFFFFFE, -EIO, false},
      {DMA_BIT_MASK(32), 0, true},
      {DMA_BIT_MASK(40), 0, true},
      {DMA_BIT_MASK(64), 0, true},
  };
  run([&] {
    for (const MaskCase& c : cases) {
      u64 streaming = 1;
      device dev = {};
      dev.dma_mask = &streaming;
      dev.coherent_dma_mask = 1;
      EXPECT_EQ(dma_set_mask(&dev, c.mask), c.result) << std::hex << c.mask;
      EXPECT_EQ(dma_set_coherent_mask(&dev, c.mask), c.result) << std::hex << c.mask;
      EXPECT_EQ(streaming, c.stored ? c.mask : 1) << std::hex << c.mask;
      EXPECT_EQ(dev.coherent_dma_mask, c.stored ? c.mask : 1) << std::hex << c.mask;
      EXPECT_EQ(dma_supported(&dev, c.mask), c.stored ? 1 : 0) << std::hex << c.mask;
    }
    // With dma_mask null there is nowhere to store the streaming mask; the call must still succeed
    // and not write through the pointer.
    device no_pointer = {};
    EXPECT_EQ(dma_set_mask(&no_pointer, DMA_BIT_MASK(40)), 0);
    EXPECT_EQ(dma_get_required_mask(&no_pointer), 0xFFFFFFFFull);
    EXPECT_EQ(dma_max_mapping_size(&no_pointer), 0xFFFFFFFFu);
  });
}

TEST_F(MemTest, coherent_memory_is_zeroed_mapped_and_addressed_physically) {
  run([&] {
    // Dirty pages so that a block that is not cleared would show it.
    page* dirty = alloc_pages(GFP_KERNEL, 2);
    memset(page_address(dirty), 0x99, 4 * 4096);
    put_page_order(dirty, 2);
    dma_addr_t handle = 0;
    char* v = static_cast<char*>(dma_alloc_coherent(nullptr, 0x3000, &handle, GFP_KERNEL | __GFP_HIGHMEM));
    ASSERT_NE(v, nullptr);
    // 0x3000 bytes are three pages, but the block is rounded up to order 2, so the fourth page
    // must be mapped, contiguous and zeroed as well.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(phys_of(v + i * 4096), handle + i * 4096) << i;
    for (uint32_t i = 0; i < 4 * 4096; ++i) ASSERT_EQ(v[i], 0) << i;
    EXPECT_EQ(handle & 0xfff, 0u);
    dma_free_coherent(nullptr, 0x3000, v, handle);
    // The free is given 0x3000 again and must round it up the same way, or the fourth page would
    // stay mapped.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(phys_of(v + i * 4096), 0u) << i;
    dma_free_coherent(nullptr, 0x3000, nullptr, 0);
  });
}

TEST_F(MemTest, mapping_pages_and_tables_gives_physical_addresses) {
  run([&] {
    page* p = alloc_pages(GFP_KERNEL, 1);
    // One page on is 0x1000, plus the offset 0x10: 0x1010 past the block's start.
    EXPECT_EQ(dma_map_page(nullptr, p + 1, 0x10, 64, DMA_TO_DEVICE), page_to_phys(p) + 0x1010);
    EXPECT_EQ(dma_map_resource(nullptr, 0xe0001234, 4, DMA_BIDIRECTIONAL, 0), 0xe0001234u);
    sg_table t;
    // Reversed, the two pages are not physically consecutive in list order, so they cannot merge
    // into one entry: 4064 bytes from the first, 4096 from the second.
    page* pages[2] = {p + 1, p};
    ASSERT_EQ(sg_alloc_table_from_pages(&t, pages, 2, 0x20, 8192 - 0x20, 0xFFFFFFFF, GFP_KERNEL), 0);
    // Cleared so that the 2 expected below can only come from dma_map_sgtable.
    t.nents = 0;
    EXPECT_EQ(dma_map_sgtable(nullptr, &t, DMA_BIDIRECTIONAL, 0), 0);
    EXPECT_EQ(t.nents, 2u);
    EXPECT_EQ(t.sgl[0].dma_address, page_to_phys(p + 1) + 0x20);
    EXPECT_EQ(t.sgl[1].dma_address, page_to_phys(p));
    sg_free_table(&t);
    put_page_order(p, 1);
  });
}

TEST_F(MemTest, interrupt_domains_are_inert_and_answer_nothing) {
  // Starts nonzero so that the 0 expected later proves irq_resolve_mapping wrote it.
  unsigned irq = 7;
  irq_domain* d = irq_domain_create_linear(nullptr, 8, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(irq_create_mapping(d, 3), 0u);
  EXPECT_EQ(irq_resolve_mapping(d, 3, &irq), nullptr);
  EXPECT_EQ(generic_handle_domain_irq(d, 3), -EINVAL);
  irq_domain_remove(d);
  irq_domain_remove(nullptr);
  EXPECT_EQ(irq_create_mapping(nullptr, 3), 0u);
  EXPECT_EQ(irq_resolve_mapping(nullptr, 3, &irq), nullptr);
  EXPECT_EQ(irq, 0u);
  EXPECT_EQ(generic_handle_domain_irq(nullptr, 3), -EINVAL);
  EXPECT_TRUE(irq_domain_check_msi_remap());
  EXPECT_TRUE(irq_can_set_affinity(3));
}

}  // namespace
