// The strict TLB of the model on a Ziza 10 board: a GART entry changed
// without a flush still translates to the old page; the GMC 10 flush of
// VMID 0 makes the model see the new one.
#include <gtest/gtest.h>

#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "include/kernel/mm.h"
#include "tests/zeduve/zeduve_fixture.h"

TEST(Gmc10Tlb, strict_tlb_shows_a_missing_flush_as_stale_bytes) {
  using namespace orv;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_TRUE(adev->gart.ready);
    ASSERT_TRUE(b.gpu->strict_tlb());
    page* pa = alloc_page(GFP_KERNEL);
    page* pb = alloc_page(GFP_KERNEL);
    ASSERT_TRUE(pa && pb);
    memset(page_address(pa), 0xA5, 4096);
    memset(page_address(pb), 0x5A, 4096);
    const dma_addr_t bus_a = page_to_phys(pa), bus_b = page_to_phys(pb);
    const u64 flags = zeduve_gart_pte_flags(adev) | ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_READABLE;
    const u64 offset = adev->gmc.gart_size - 4096;   // the last GART page: nothing else uses it
    const u64 gpu_addr = adev->gmc.gart_start + offset;
    ASSERT_EQ(zeduve_gart_bind(adev, offset, 1, &bus_a, flags), 0);
    zeduve_gart_invalidate_tlb(adev);
    u32 v = 0;
    ASSERT_TRUE(b.gpu->read_back32(gpu_addr, &v));
    EXPECT_EQ(v, 0xA5A5A5A5u);
    ASSERT_EQ(zeduve_gart_bind(adev, offset, 1, &bus_b, flags), 0);
    ASSERT_TRUE(b.gpu->read_back32(gpu_addr, &v));
    EXPECT_EQ(v, 0xA5A5A5A5u) << "no flush yet: the cached translation";
    zeduve_gart_invalidate_tlb(adev);
    ASSERT_TRUE(b.gpu->read_back32(gpu_addr, &v));
    EXPECT_EQ(v, 0x5A5A5A5Au);
    EXPECT_EQ(zeduve_gart_unbind(adev, offset, 1), 0);
    __free_page(pa);
    __free_page(pb);
  });
}
