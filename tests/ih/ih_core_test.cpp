// The IH ring core and the blocks' ring handling, on the booted Zeda 10
// board's device record (and scratch copies of it for other chips).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_osssys.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "tests/soc15/soc15_fixture.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace ih_core_test {

using orv::zeduve_device;
using orv::zeduve_ih_ring;

int dispatched = 0;
int count(zeduve_device*, orv::zeduve_irq_src*, orv::zeduve_iv_entry*) {
  ++dispatched;
  return 1;
}
constexpr orv::zeduve_irq_src_funcs kCount = {nullptr, count};
orv::zeduve_irq_src counter = {0, nullptr, &kCount};

uint32_t wptr_value = 0;
int set_rptr_calls = 0;
uint32_t fake_wptr(zeduve_device*, zeduve_ih_ring*) { return wptr_value; }
void fake_set_rptr(zeduve_device*, zeduve_ih_ring*) { ++set_rptr_calls; }
constexpr orv::zeduve_ih_funcs kFake = {fake_wptr, orv::zeduve_ih_decode_iv, fake_set_rptr};

}  // namespace ih_core_test

using namespace ih_core_test;

TEST(IhCore, ring_sizes_round_up_to_a_power_of_two) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    const struct {
      unsigned asked, size, mask;
    } cases[] = {{262144, 262144, 0x3FFFF}, {4096, 4096, 0xFFF}, {6000, 8192, 0x1FFF}, {4, 4, 3}};
    for (const auto& c : cases) {
      zeduve_ih_ring ih = {};
      ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, c.asked, true), 0);
      EXPECT_EQ(ih.ring_size, c.size) << c.asked;
      EXPECT_EQ(ih.ptr_mask, c.mask) << c.asked;
      EXPECT_EQ(ih.wptr_cpu, ih.ring + c.size / 4);
      EXPECT_EQ(ih.wptr_addr, ih.gpu_addr + c.size);
      // A second init keeps the buffer and starts reading from 0 again.
      volatile uint32_t* buffer = ih.ring;
      ih.rptr = 0x40;
      ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, c.asked, true), 0);
      EXPECT_EQ(ih.ring, buffer);
      EXPECT_EQ(ih.rptr, 0u);
      orv::zeduve_ih_ring_fini(adev, &ih);
      EXPECT_EQ(ih.ring, nullptr);
    }
  });
}

// The loop over a ring the test fills itself: the read pointer wraps at the
// end, a disabled ring is not read, passes report the read pointer.
TEST(IhCore, processing_wraps_at_the_end_and_skips_a_disabled_ring) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    const orv::zeduve_ih_funcs* saved = adev->irq.ih_funcs;
    adev->irq.ih_funcs = &kFake;
    ASSERT_EQ(orv::zeduve_irq_add(adev, 7, 7, &counter), 0);
    zeduve_ih_ring ih = {};
    ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, 4096, true), 0);
    for (uint32_t i = 0; i < 1024; ++i) ih.ring[i] = (i % 8) == 0 ? 7u | 7u << 8 : 0u;
    ih.rptr = 4096 - 32;
    wptr_value = 64;
    dispatched = 0;
    set_rptr_calls = 0;
    EXPECT_EQ(orv::zeduve_ih_process(adev, &ih), 0);   // not enabled: nothing read
    EXPECT_EQ(dispatched, 0);
    EXPECT_EQ(set_rptr_calls, 0);
    ih.enabled = true;
    EXPECT_EQ(orv::zeduve_ih_process(adev, &ih), 1);
    EXPECT_EQ(dispatched, 3);        // 4064, then 0 and 32 after the wrap
    EXPECT_EQ(ih.rptr, 64u);
    EXPECT_EQ(set_rptr_calls, 1);
    orv::zeduve_ih_ring_fini(adev, &ih);
    adev->irq.client[7][7] = nullptr;
    adev->irq.ih_funcs = saved;
  });
}

TEST(IhCore, the_decoder_reads_every_field_of_the_32_byte_vector) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    zeduve_ih_ring ih = {};
    ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, 4096, true), 0);
    const uint32_t v[8] = {0x8A123456u, 0xDEADBEEFu, 0x8000CAFEu, 0x8000BEEFu, 1, 2, 3, 4};
    for (int i = 0; i < 8; ++i) ih.ring[8 + i] = v[i];
    ih.rptr = 32;
    orv::zeduve_iv_entry e = {};
    orv::zeduve_ih_decode_iv(adev, &ih, &e);
    EXPECT_EQ(e.client_id, 0x56u);
    EXPECT_EQ(e.src_id, 0x34u);
    EXPECT_EQ(e.ring_id, 0x12u);
    EXPECT_EQ(e.vmid, 0xAu);
    EXPECT_EQ(e.vmid_src, 1u);
    EXPECT_EQ(e.timestamp, 0xCAFEDEADBEEFull);
    EXPECT_EQ(e.timestamp_src, 1u);
    EXPECT_EQ(e.pasid, 0xBEEFu);
    EXPECT_EQ(e.pasid_src, 1u);
    EXPECT_EQ(e.src_data[0], 1u);
    EXPECT_EQ(e.src_data[3], 4u);
    EXPECT_EQ(ih.rptr, 64u);
    orv::zeduve_ih_ring_fini(adev, &ih);
  });
}

// A vector that would fill the software ring is written but not published,
// and counted as dropped.
TEST(IhCore, a_full_software_ring_drops_the_vector_and_counts_it) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    zeduve_ih_ring ih = {};
    ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, 64, true), 0);
    const uint32_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    orv::zeduve_ih_ring_write(&ih, v, 8);
    EXPECT_EQ(*ih.wptr_cpu, 32u);
    orv::zeduve_ih_ring_write(&ih, v, 8);   // would make wptr == rptr (0)
    EXPECT_EQ(*ih.wptr_cpu, 32u);
    EXPECT_EQ(ih.dropped, 1u);
    orv::zeduve_ih_ring_fini(adev, &ih);
  });
}

// Scratch copies of the booted record run the blocks on other chips.
TEST(IhBlocks, rings_per_block_and_chip) {
  zt::Board b;
  b.run([] {
    zeduve_device* booted = zt::Board::adev();
    struct Case {
      const orv::zeduve_ip_block_version* block;
      uint32_t chip;
      bool apu;
      uint32_t load;
      bool ring1, ring0_bus;
    };
    const Case cases[] = {
        {&orv::zeda10_ih_ip_block, orv::CHIP_ZEDA10, false, orv::ZEDUVE_FW_LOAD_PSP, true, true},
        {&orv::zeda10_ih_ip_block, orv::CHIP_ZEDA10, true, orv::ZEDUVE_FW_LOAD_PSP, false, true},
        {&orv::zeda20_ih_ip_block, orv::CHIP_ZEDA20, true, orv::ZEDUVE_FW_LOAD_PSP, true, true},
        {&orv::ziza10_ih_ip_block, orv::CHIP_ZIZA10, false, orv::ZEDUVE_FW_LOAD_DIRECT, false, true},
        {&orv::ziza10_ih_ip_block, orv::CHIP_ZIZA10, true, orv::ZEDUVE_FW_LOAD_DIRECT, false, false},
        {&orv::ziza10_ih_ip_block, orv::CHIP_ZIZA10, false, orv::ZEDUVE_FW_LOAD_PSP, false, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.block->funcs->name + std::string(c.apu ? " apu" : ""));
      zeduve_device* a = st::scratch(booted, c.chip, c.apu);
      memset(&a->irq, 0, sizeof(a->irq));
      memcpy(a->reg_offset, booted->reg_offset, sizeof(a->reg_offset));
      a->firmware.load_type = c.load;
      a->pdev = nullptr;   // no line: init stops after the rings with -22
      const uint32_t used_before = a->wb.num_wb ? static_cast<uint32_t>(orv::bitmap_weight(a->wb.used, a->wb.num_wb)) : 0;
      ASSERT_EQ(c.block->funcs->early_init(a), 0);
      EXPECT_EQ(c.block->funcs->sw_init(a), -22);
      EXPECT_NE(a->irq.ih.ring, nullptr);
      EXPECT_EQ(a->irq.ih.ring_size, 262144u);
      EXPECT_EQ(a->irq.ih.use_bus_addr, c.ring0_bus);
      EXPECT_EQ(a->irq.ih1.ring_size != 0, c.ring1);
      EXPECT_EQ(a->irq.ih2.ring_size != 0, c.ring1);
      EXPECT_EQ(a->irq.ih_soft.ring_size, 4096u);
      EXPECT_EQ(a->irq.ih.doorbell_index, 2 * a->doorbell_index.ih);
      if (!c.ring0_bus) {
        // Two write-back slots: the write-pointer and the read-pointer copy.
        EXPECT_EQ(orv::bitmap_weight(a->wb.used, a->wb.num_wb), used_before + 2);
        EXPECT_EQ(a->irq.ih.wptr_addr, a->wb.gpu_addr + 4ull * a->irq.ih.wptr_offs);
      }
      EXPECT_EQ(c.block->funcs->wait_for_idle(a), -110);
      EXPECT_TRUE(c.block->funcs->is_idle(a));
      orv::zeduve_irq_fini_hw(a);
      orv::zeduve_irq_fini_sw(a);
      st::drop(a);
    }
  });
}

TEST(IhBlocks, clock_gating_switches_the_blocks_bits_only_with_the_flag) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    const uint32_t reg = adev->reg_offset[orv::OSSSYS_HWIP][0][0] + orv::regs::ih_mmIH_CLK_CTRL;
    const uint32_t saved = adev->cg_flags;
    const struct {
      const orv::zeduve_ip_block_version* block;
      uint32_t bits;
    } cases[] = {{&orv::zeda10_ih_ip_block, 0xF8000000u}, {&orv::zeda20_ih_ip_block, 0xFE000000u},
                 {&orv::ziza10_ih_ip_block, 0xF8000000u}};
    for (const auto& c : cases) {
      WREG32(reg, 0x1);
      adev->cg_flags = 0;
      c.block->funcs->set_clockgating_state(adev, orv::DOV_CG_STATE_UNGATE);
      EXPECT_EQ(RREG32(reg), 0x1u);
      adev->cg_flags = orv::ZEDUVE_CG_SUPPORT_IH_CG;
      c.block->funcs->set_clockgating_state(adev, orv::DOV_CG_STATE_UNGATE);
      EXPECT_EQ(RREG32(reg), 0x1u | c.bits);
      c.block->funcs->set_clockgating_state(adev, orv::DOV_CG_STATE_GATE);
      EXPECT_EQ(RREG32(reg), 0x1u);
    }
    adev->cg_flags = saved;
  });
}

// On a virtual function the read pointer is written to the doorbell again
// while the register disagrees, at most 10 more times.
TEST(IhBlocks, a_virtual_function_rewrites_the_doorbell_at_most_ten_times) {
  zt::Board b;
  int writes = 0;
  const uint32_t index = 0x1F0;
  b.gpu->doorbells().on_write(4 * index, [&](uint32_t, uint32_t, uint32_t) { ++writes; });
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const uint32_t reg = adev->reg_offset[orv::OSSSYS_HWIP][0][0] + 0x1F0;   // a register nothing else uses
    WREG32(reg, 0x20);
    zeduve_ih_ring ih = {};
    ih.ring_size = 4096;
    ih.ptr_mask = 4095;
    ih.use_doorbell = true;
    ih.doorbell_index = index;
    ih.ih_regs[4] = reg;   // the read-pointer register
    ih.rptr = 0x40;
    const uint32_t caps = adev->virt.caps;
    adev->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
    adev->irq.ih_funcs->set_rptr(adev, &ih);
    EXPECT_EQ(writes, 11);
    writes = 0;
    WREG32(reg, 0x40);   // the register agrees: no second write
    adev->irq.ih_funcs->set_rptr(adev, &ih);
    EXPECT_EQ(writes, 1);
    adev->virt.caps = caps;
    writes = 0;
    WREG32(reg, 0x20);   // bare metal: one write
    adev->irq.ih_funcs->set_rptr(adev, &ih);
    EXPECT_EQ(writes, 1);
  });
}

// The wait for a checkpoint: the write pointer when the wait starts.  A ring
// that is off (or a device shutting down) gives -ENODEV; with nothing
// pending the wait returns at once; else it sleeps until the processing
// passed the checkpoint, also when that means wrapping past the ring's end.
namespace ih_core_test {
zeduve_device* wait_dev = nullptr;
zeduve_ih_ring* wait_ring = nullptr;
int processed_passes = 0;
void process_later(orv::work_struct*) {
  ++processed_passes;
  (void)orv::zeduve_ih_process(wait_dev, wait_ring);
}
}  // namespace ih_core_test

TEST(IhCore, checkpoint_wait_ends_once_processing_passed_the_write_pointer) {
  zt::Board b;
  b.run([] {
    zeduve_device* adev = zt::Board::adev();
    const orv::zeduve_ih_funcs* saved = adev->irq.ih_funcs;
    adev->irq.ih_funcs = &kFake;
    ASSERT_EQ(orv::zeduve_irq_add(adev, 7, 7, &counter), 0);
    zeduve_ih_ring ih = {};
    ASSERT_EQ(orv::zeduve_ih_ring_init(adev, &ih, 4096, true), 0);
    for (uint32_t i = 0; i < 1024; ++i) ih.ring[i] = (i % 8) == 0 ? 7u | 7u << 8 : 0u;
    wait_dev = adev;
    wait_ring = &ih;
    // (Nothing pending: a wait that went ahead would return 0 at once.)
    ih.rptr = 64;
    wptr_value = 64;
    EXPECT_EQ(orv::zeduve_ih_wait_on_checkpoint_process(adev, &ih), -ENODEV);
    ih.enabled = true;
    adev->shutdown = true;
    EXPECT_EQ(orv::zeduve_ih_wait_on_checkpoint_process(adev, &ih), -ENODEV);
    adev->shutdown = false;
    struct Case {
      const char* name;
      uint32_t rptr, wptr;
      int passes;   // processing passes the wait took
    } cases[] = {{"nothing pending", 64, 64, 0}, {"ahead", 0, 64, 1}, {"wrapped", 4096 - 32, 64, 1}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ih.rptr = c.rptr;
      wptr_value = c.wptr;
      processed_passes = 0;
      dispatched = 0;
      orv::delayed_work later;
      orv::INIT_DELAYED_WORK(&later, process_later);
      if (c.passes) orv::schedule_delayed_work(&later, 2);
      EXPECT_EQ(orv::zeduve_ih_wait_on_checkpoint_process(adev, &ih), 0);
      EXPECT_EQ(processed_passes, c.passes);
      EXPECT_EQ(ih.rptr, c.wptr);
      (void)orv::cancel_delayed_work_sync(&later);
    }
    EXPECT_EQ(dispatched, 3);   // the wrapped case: 4064, then 0 and 32
    orv::zeduve_ih_ring_fini(adev, &ih);
    adev->irq.client[7][7] = nullptr;
    adev->irq.ih_funcs = saved;
  });
}
