// JPEG 2.5 on a Vovudaru board and JPEG 2.6 on a Derareriz board: both
// decoder instances come up with their ring and IB tests on the
// two-instance codec model, a fused-off instance is skipped, the start and
// stop programs and the per-instance clock gating leave the registers the
// model reads, and traps find their instance by client.
#include "tests/codec/vcn25_fixture.h"

#include <vector>

using namespace orv;
using namespace orv::regs;
using vcn25t::DualBoard;

TEST(Jpeg25, both_instances_come_up_and_gate_a_second_after_use) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::jpeg_up(adev), 0) << cb.log();
    EXPECT_EQ(cb.lines("[drm] JPEG(0) JPEG decode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("[drm] JPEG(1) JPEG decode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("[drm] JPEG decode initialized successfully."), 1u);
    const u32 base = 2 * zeduve_vcn_doorbell_base(adev);
    for (u32 i = 0; i < 2; ++i) {
      zeduve_ring* ring = adev->jpeg.inst[i].ring_dec();
      // Each instance has its own group of eight doorbells and uses the second slot of it: base +
      // 1 for instance 0 and base + 9 for instance 1.
      EXPECT_EQ(ring->doorbell_index, base + 1 + 8 * i);
      EXPECT_EQ(ring->me, i);
      EXPECT_EQ(ring->funcs, &jpeg_v2_5_dec_ring_vm_funcs);
      EXPECT_EQ(ring->funcs->vmhub, 1u);
      EXPECT_STREQ(ring->name, i ? "jpeg_dec_1" : "jpeg_dec_0");
      EXPECT_EQ(adev->jpeg.inst[i].external.jpeg_pitch, DualBoard::reg(adev, i, 0, jpeg2_mmUVD_JPEG_PITCH));
      EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JPEG_PITCH), 0xDEADBEEFu);
      // The size register counts dwords and ring_size counts bytes.
      EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JRBC_RB_SIZE), ring->ring_size / 4);
      EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_DEC_GFX8_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
      EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_DEC_GFX10_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
      EXPECT_EQ(ring->funcs->test_ib(ring, 100), 0) << i;
      // One IB after one call, so the bring-up itself ran none on the model.
      EXPECT_EQ(cb.model->jpeg_ibs(i), 1u);
    }
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
    // No call here gates the block. The sleep outlasts the one-second idle delay by a tenth of a
    // second, so the driver's delayed work does it.
    msleep(1100);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JMI_CNTL) & 1, 1u);
      EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_CGC_GATE) & 0x1F, 0x1Fu);
      EXPECT_EQ(cb.peek(adev, i, 1, jpeg2_mmUVD_JPEG_POWER_STATUS) & 1, 1u);
    }
  });
}

TEST(Jpeg25, a_fused_off_instance_is_skipped_and_both_fused_drop_the_block) {
  vcn25t::Opts o;
  // A bit mask with one bit per instance: 1 removes instance 0, and 3, used below, removes both.
  o.harvest = 1;
  {
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::jpeg_up(adev), 0) << cb.log();
    EXPECT_EQ(adev->jpeg.harvest_config, 1u);
    // The remaining instance keeps its number and does not move up to 0: its name, its doorbell at
    // base + 1 + 8 and its interrupt client are those of instance 1.
    zeduve_ring* ring = adev->jpeg.inst[1].ring_dec();
    EXPECT_STREQ(ring->name, "jpeg_dec_1");
    EXPECT_EQ(ring->doorbell_index, 2 * zeduve_vcn_doorbell_base(adev) + 9);
    EXPECT_TRUE(ring->sched.ready);
    EXPECT_EQ(cb.lines("JPEG(0)"), 0u);
    zeduve_irq_src** c14 = adev->irq.client[14];
    ASSERT_NE(c14, nullptr);
    EXPECT_EQ(c14[153], &adev->jpeg.inst[1].irq);
    zeduve_irq_src** c16 = adev->irq.client[16];
    // Client 16 belongs to instance 0. Its table may be absent altogether or exist for other
    // sources, so the pointer is tested before source 153 is looked up.
    EXPECT_TRUE(!c16 || !c16[153]);
    // Instance 0's registers are never written.
    EXPECT_EQ(cb.peek(adev, 0, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 0u);
    EXPECT_EQ(cb.peek(adev, 0, 0, jpeg2_mmJPEG_CGC_CTRL), 0u);
    EXPECT_EQ(cb.peek(adev, 1, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2u);
    EXPECT_EQ(jpeg_v2_5_sw_fini(adev), 0);
  });
  }
  o.harvest = 3;
  DualBoard both(o);
  both.run([&](zeduve_device* adev) {
    // With no instance left, early init itself fails with -ENOENT, so no later stage is called
    // here.
    EXPECT_EQ(jpeg_v2_5_early_init(adev), -ENOENT);
    EXPECT_EQ(both.lines("JPEG("), 0u);
  });
}

TEST(Jpeg25, derareriz_rings_use_the_second_multimedia_hub) {
  vcn25t::Opts o;
  o.device = vcn25t::kDerareriz;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::jpeg_up(adev), 0) << cb.log();
    for (u32 i = 0; i < 2; ++i) {
      // The two versions need separate ring function tables because the hub number is a field of
      // the table: 1 for JPEG 2.5 and 2 here.
      EXPECT_EQ(adev->jpeg.inst[i].ring_dec()->funcs, &jpeg_v2_6_dec_ring_vm_funcs);
      EXPECT_EQ(adev->jpeg.inst[i].ring_dec()->funcs->vmhub, 2u);
    }
  });
}

TEST(Jpeg25, start_releases_the_clocks_without_the_power_state_machine) {
  for (bool mgcg : {false, true}) {
    vcn25t::Opts o;
    // This flag decides bit 0 of the clock control register, hence 0x83 with it and 0x82 without
    // it; the other expected values are the same in both rounds.
    o.cg_flags = mgcg ? DOV_CG_SUPPORT_JPEG_MGCG : 0;
    o.pg_flags = DOV_PG_SUPPORT_JPEG;
    DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(jpeg_v2_5_early_init(adev), 0);
      ASSERT_EQ(jpeg_v2_5_sw_init(adev), 0);
      for (u32 i = 0; i < 2; ++i) {
        // The pokes leave both instances looking stopped, with values that reveal how each
        // register is changed. The start must clear the 0x1B0000 bits here, and must change the
        // power status from 0x11 to 0x10, touching bit 0 alone.
        cb.poke(adev, i, 0, jpeg2_mmJPEG_CGC_CTRL, 0x001B0000);
        cb.poke(adev, i, 0, jpeg2_mmJPEG_CGC_GATE, 0x1F);
        cb.poke(adev, i, 1, jpeg2_mmUVD_JPEG_POWER_STATUS, 0x11);
        // A marker that has to survive both start and stop: although the power gating flag is set,
        // the power state machine's register is never written.
        cb.poke(adev, i, 1, jpeg2_mmUVD_PGFSM_CONFIG, 0x12345);
        cb.poke(adev, i, 0, jpeg2_mmUVD_JMI_CNTL, 1);
      }
      ASSERT_EQ(jpeg_v2_5_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_CGC_CTRL), mgcg ? 0x83u : 0x82u) << i;
        // Bits 0, 1, 3 and 4 are released, 0x1F & ~0x1B = 0x4. The stop sets them again, which
        // brings the register back to 0x1F.
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_CGC_GATE), 0x4u);   // bit 2 stays
        EXPECT_EQ(cb.peek(adev, i, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), 0x10u);
        EXPECT_EQ(cb.peek(adev, i, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x12345u);
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JMI_CNTL), 0u);
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_SYS_INT_EN) & 2, 2u);
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2u);
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JRBC_RB_BAR_LOW), u32(adev->jpeg.inst[i].ring_dec()->gpu_addr));
      }
      EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
      // The stop gates only the gate bits and sets the anti-hang bit.
      ASSERT_EQ(jpeg_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_CGC_GATE), 0x1Fu);
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_CGC_CTRL), mgcg ? 0x83u : 0x82u);
        EXPECT_EQ(cb.peek(adev, i, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), 0x11u);
        EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmUVD_JMI_CNTL), 1u);
        EXPECT_EQ(cb.peek(adev, i, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x12345u);
      }
      // The same state again does nothing.
      const u64 writes = cb.board.gpu->register_writes();
      EXPECT_EQ(jpeg_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(cb.board.gpu->register_writes(), writes);
    });
  }
}

TEST(Jpeg25, a_busy_instance_refuses_clock_gating_and_its_idle_wait_times_out) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v2_5_early_init(adev), 0);
    EXPECT_TRUE(jpeg_v2_5_is_idle(adev));
    EXPECT_EQ(jpeg_v2_5_wait_for_idle(adev), 0);
    // One instance with status 0 is enough to make the whole block busy; instance 0 is left idle.
    cb.poke(adev, 1, 0, jpeg2_mmUVD_JRBC_STATUS, 0);
    EXPECT_FALSE(jpeg_v2_5_is_idle(adev));
    EXPECT_EQ(jpeg_v2_5_set_clockgating_state(adev, DOV_CG_STATE_GATE), -EBUSY);
    EXPECT_EQ(cb.peek(adev, 1, 0, jpeg2_mmJPEG_CGC_GATE), 0u);
    // Instance 1 never changes its status, so the wait runs to its full limit. The log line names
    // that instance, the expected value 1 and the 0 that was read.
    EXPECT_EQ(jpeg_v2_5_wait_for_idle(adev), -ETIMEDOUT);
    EXPECT_EQ(cb.lines("[drm] Register(1) [mmUVD_JRBC_STATUS] failed to reach value 0x00000001 != 0x00000000"), 1u)
        << cb.log();
    // Ungating the clocks works whatever the status.
    cb.poke(adev, 1, 0, jpeg2_mmJPEG_CGC_GATE, 0x1F);
    EXPECT_EQ(jpeg_v2_5_set_clockgating_state(adev, DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(cb.peek(adev, 1, 0, jpeg2_mmJPEG_CGC_GATE), 0x4u);
    cb.poke(adev, 1, 0, jpeg2_mmUVD_JRBC_STATUS, 1);
    EXPECT_EQ(jpeg_v2_5_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(cb.peek(adev, i, 0, jpeg2_mmJPEG_CGC_GATE), 0x1Fu);
  });
}

TEST(Jpeg25, hw_fini_of_a_gated_block_reads_no_status) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::jpeg_up(adev), 0) << cb.log();
    int reads = 0;
    for (u32 i = 0; i < 2; ++i)
      cb.board.gpu->regs().on_read(4 * DualBoard::reg(adev, i, 0, jpeg2_mmUVD_JRBC_STATUS),
                                   [&reads](uint32_t, uint32_t stored) {
                                     ++reads;
                                     return stored;
                                   });
    // Running: the status is read and the block gated.
    EXPECT_EQ(jpeg_v2_5_hw_fini(adev), 0);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
    // At least one, not an exact number, since the idle check may poll more than once.
    EXPECT_GE(reads, 1);
    // Starts a fresh count for the suspend, which finds the block already gated by hw_fini and
    // must not touch the status register.
    reads = 0;
    EXPECT_EQ(jpeg_v2_5_suspend(adev), 0);
    EXPECT_EQ(reads, 0);
    // Resume tests the rings again, which ungates the block.
    EXPECT_EQ(jpeg_v2_5_resume(adev), 0);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
    // The counting hooks go before the counter does.
    for (u32 i = 0; i < 2; ++i)
      cb.board.gpu->regs().on_read(4 * DualBoard::reg(adev, i, 0, jpeg2_mmUVD_JRBC_STATUS),
                                   [](uint32_t, uint32_t stored) { return stored; });
  });
}

TEST(Jpeg25, traps_pick_the_instance_by_client) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::jpeg_up(adev), 0);
    zeduve_iv_entry e{};
    // Instance 0's source object is passed for each trap below, including those of instance 1, so
    // the handler can tell the instances apart by the client id alone.
    zeduve_irq_src* src = &adev->jpeg.inst[0].irq;
    e.client_id = 12;
    e.src_id = 153;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled client id: 12"), 1u) << cb.log();
    e.client_id = 14;
    e.src_id = 154;
    e.src_data[0] = 7;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled interrupt: 154 7"), 1u);
    for (u32 i = 0; i < 2; ++i) {
      zeduve_ring* r = adev->jpeg.inst[i].ring_dec();
      zeduve_ring* other = adev->jpeg.inst[1 - i].ring_dec();
      const u32 before = r->fence_drv.last_seq, other_before = other->fence_drv.last_seq;
      r->fence_drv.sync_seq += 1;
      *r->fence_drv.cpu_addr = r->fence_drv.sync_seq;
      // The other ring gets a completed fence too. If the trap processed both rings, or the wrong
      // one, its last_seq would move and the comparison below would fail.
      other->fence_drv.sync_seq += 1;
      *other->fence_drv.cpu_addr = other->fence_drv.sync_seq;
      e.client_id = vcn25_irq_client[i];
      e.src_id = 153;
      EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
      EXPECT_EQ(r->fence_drv.last_seq, before + 1) << i;
      EXPECT_EQ(other->fence_drv.last_seq, other_before) << i;
      // Settles the fence left pending on purpose. Without this, the second round would start with
      // ring 1 already one behind, and its trap would advance last_seq by two.
      zeduve_fence_process(other);
    }
  });
}

TEST(Jpeg25, ring_pointers_use_the_registers_of_the_rings_instance) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v2_5_early_init(adev), 0);
    ASSERT_EQ(jpeg_v2_5_sw_init(adev), 0);
    // Set before any pointer is written, so that the registers keep the plain test values for the
    // reads below.
    cb.model->fault().rings_stalled = true;
    zeduve_ring* ring = adev->jpeg.inst[1].ring_dec();
    zeduve_device_wreg(adev, DualBoard::reg(adev, 1, 0, jpeg2_mmUVD_JRBC_RB_RPTR), 0x42, 0);
    EXPECT_EQ(ring->funcs->get_rptr(ring), 0x42u);
    // Without a doorbell, the write pointer goes through the register of the ring's own instance;
    // the check on instance 0 shows that the index is not fixed.
    ring->use_doorbell = false;
    ring->wptr = 0x56;
    ring->funcs->set_wptr(ring);
    EXPECT_EQ(cb.peek(adev, 1, 0, jpeg2_mmUVD_JRBC_RB_WPTR), 0x56u);
    EXPECT_EQ(cb.peek(adev, 0, 0, jpeg2_mmUVD_JRBC_RB_WPTR), 0u);
    EXPECT_EQ(ring->funcs->get_wptr(ring), 0x56u);
    ring->use_doorbell = true;
    ring->wptr = 0x60;
    ring->funcs->set_wptr(ring);
    // With a doorbell, the pointer is kept in the ring's write-back slot, and get_wptr takes it
    // from there.
    EXPECT_EQ(adev->wb.wb[ring->wptr_offs], 0x60u);
    EXPECT_EQ(ring->funcs->get_wptr(ring), 0x60u);
    // The ring's packets are JPEG 2.0's.
    const std::vector<u32> start = vcn25t::grab(ring, 4, [&] { ring->funcs->insert_start(ring); });
    // The address 0x68E04 and the value 0x80010000 are the same as in JPEG 1.0's start packet; the
    // second header is 0x18000 where JPEG 1.0 has 0.
    EXPECT_EQ(start, (std::vector<u32>{0x1BFFF, 0x68E04, 0x18000, 0x80010000}));
  });
}
