// The KIQ on a booted board with the model's command processor behind it:
// the choice of its queue, its ring and queue descriptors, the kernel
// compute queues' hand-over (SET_RESOURCES and MAP_QUEUES, UNMAP_QUEUES) and
// register access through the KIQ with its retry and fail-fast paths.  The
// ring kind and the packet emitters are a small PM4 kind of this test, laid
// out as the generations' KIQ rings are.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/preempt.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/ih_writer.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace gfx_kiq_test {

using namespace orv;

// A dword index, which the packets and the driver's access functions take as it stands. The
// model's peek and poke take byte addresses, so the tests pass 4 * kReg, here 0x30100.
constexpr u32 kReg = 0xC040;          // the register the accesses read and write
constexpr u32 kIntStatus = 0x10B5;    // the KIQ's interrupt trigger in this kind

// --- a PM4 KIQ ring kind ------------------------------------------------------------------

u64 kiq_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }
// The driver's own 64-bit count is the source; the write-back copy that kiq_set_wptr stores is not
// read back here.
u64 kiq_get_wptr(zeduve_ring* ring) { return ring->wptr; }
// Publishes the write pointer as two adjacent write-back dwords, low half first: 0x100000010 is
// stored as 0x10 and then 1.
void kiq_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  adev->wb.wb[ring->wptr_offs] = static_cast<u32>(ring->wptr);
  adev->wb.wb[ring->wptr_offs + 1] = static_cast<u32>(ring->wptr >> 32);
  // The doorbell comes last, so that the write-back copy is already up to date when the engine is
  // told of new packets.
  zeduve_device_write_doorbell64(adev, ring->doorbell_index, ring->wptr);
}
// The second argument of PACKET3_DW counts the dwords after the header, so this fence is 1 + 4 = 5
// dwords, or 10 with the interrupt. Only the low 32 bits of seq reach memory: a waiter has to
// compare 32-bit values.
void kiq_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  zeduve_ring_write(ring, PACKET3_DW(PACKET3_WRITE_DATA, 4));
  zeduve_ring_write(ring, WR_CONFIRM | WRITE_DATA_DST_SEL(WRITE_DATA_DST_MEM));
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  // The interrupt is a register write to kIntStatus, which the fixture gives the engine as
  // int_trigger_reg. It follows the confirmed write of seq, so that a handler finds the value
  // already in memory.
  if (flags & ZEDUVE_FENCE_FLAG_INT) {
    zeduve_ring_write(ring, PACKET3_DW(PACKET3_WRITE_DATA, 4));
    zeduve_ring_write(ring, WR_CONFIRM);
    zeduve_ring_write(ring, kIntStatus);
    zeduve_ring_write(ring, 0);
    zeduve_ring_write(ring, 0x20000000);
  }
}
// The slot is a dword index into the write-back page, so slot 3 lies at gpu_addr + 12, and the CPU
// finds the answer in wb.wb[3]. The packet is six dwords long.
void kiq_emit_rreg(zeduve_ring* ring, u32 reg, u32 slot) {
  const u64 addr = ring->adev->wb.gpu_addr + 4ull * slot;
  zeduve_ring_write(ring, PACKET3_DW(PACKET3_COPY_DATA, 5));
  // Source 0 is a register and destination 5 is memory. The write is confirmed, so a fence emitted
  // behind this packet does not overtake the value.
  zeduve_ring_write(ring, COPY_DATA_SRC_SEL(0) | COPY_DATA_DST_SEL(5) | COPY_DATA_WR_CONFIRM);
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
}
void kiq_emit_wreg(zeduve_ring* ring, u32 reg, u32 v) {
  zeduve_ring_write(ring, PACKET3_DW(PACKET3_WRITE_DATA, 4));
  zeduve_ring_write(ring, WR_ONE_ADDR);
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, v);
}
// Write-then-wait in one packet: writes ref to reg0, waits until reg1 & mask
// equals ref.
void kiq_emit_reg_write_reg_wait(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask) {
  // The same ref serves as the value written and the value awaited. With ref 0x4 and mask 0xC,
  // reg0 gets 0x4 and the wait ends once reg1 & 0xC is 0x4. A ref with a bit outside the mask
  // could never match.
  const u32 d[] = {PACKET3_DW(PACKET3_WAIT_REG_MEM, 6), 3u | (1u << 6), reg0, reg1, ref, mask, 0x20};
  for (u32 w : d) zeduve_ring_write(ring, w);
}
constexpr u32 kAckReg = 0xC042;

// Writes a marker into a scratch register through the ring and polls the
// register for it (register reads also let device time run when the
// caller holds the KIQ lock with interrupts masked).
constexpr u32 kTestReg = 0xC041;
// Returns 0 once the marker shows up, the error of zeduve_ring_alloc if there is no room, or
// -ETIMEDOUT after usec_timeout polls. zeduve_gfx_enable_kcq passes that timeout on to its caller,
// as the hang test below checks.
int kiq_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The preset differs from the marker, so a marker left by an earlier run cannot pass for a new
  // answer.
  WREG32(kTestReg, 0xCAFEDEAD);
  int r = zeduve_ring_alloc(ring, 3);
  if (r) return r;
  zeduve_ring_write(ring, PACKET3_DW(PACKET3_SET_UCONFIG_REG, 2));
  // SET_UCONFIG_REG takes the register relative to the start of its range, not the absolute index
  // that WREG32 and RREG32 use.
  zeduve_ring_write(ring, kTestReg - PACKET3_SET_UCONFIG_REG_START);
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  for (u32 i = 0; i < adev->usec_timeout; i++) {
    if (RREG32(kTestReg) == 0xDEADBEEF) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}
// emit_frame_size matches the longest fence of kiq_emit_fence, 5 dwords for the value and 5 for
// the interrupt. Keep the two in step when the fence changes.
constexpr zeduve_ring_funcs kKiqRing = {
    .type = ZEDUVE_RING_TYPE_KIQ,
    .align_mask = 0xff,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .get_rptr = kiq_get_rptr,
    .get_wptr = kiq_get_wptr,
    .set_wptr = kiq_set_wptr,
    .emit_frame_size = 10,
    .emit_ib_size = 7,
    .emit_fence = kiq_emit_fence,
    .test_ring = kiq_test_ring,
    .insert_nop = zeduve_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .emit_rreg = kiq_emit_rreg,
    .emit_wreg = kiq_emit_wreg,
    .emit_reg_write_reg_wait = kiq_emit_reg_write_reg_wait,
};

// The KIQ packets, laid out as the GFX9 ones.
void pm4_set_resources(zeduve_ring* kiq, u64 mask) {
  // Eight dwords with the header, as set_resources_size says. The 64-bit queue mask is split into
  // halves, low half first; the remaining fields stay zero.
  const u32 d[] = {PACKET3_DW(PACKET3_SET_RESOURCES, 7), 0, static_cast<u32>(mask), static_cast<u32>(mask >> 32), 0, 0, 0, 0};
  for (u32 w : d) zeduve_ring_write(kiq, w);
}
// Tells the KIQ where one queue sits (ME, pipe, queue), which doorbell it answers to and where its
// descriptor lies. The ME field is a selector and not the ME number: ME 1 is encoded as 0 and any
// other ME as 1. mqd_gpu_addr must therefore be set up before this is emitted.
void pm4_map_queues(zeduve_ring* kiq, zeduve_ring* ring) {
  const u32 d[] = {PACKET3_DW(PACKET3_MAP_QUEUES, 6),
                   MAP_QUEUES_QUEUE(ring->queue) | MAP_QUEUES_PIPE(ring->pipe) | MAP_QUEUES_ME(ring->me == 1 ? 0 : 1) |
                       MAP_QUEUES_NUM_QUEUES(1),
                   MAP_QUEUES_DOORBELL_OFFSET(ring->doorbell_index),
                   static_cast<u32>(ring->mqd_gpu_addr),
                   static_cast<u32>(ring->mqd_gpu_addr >> 32),
                   0,
                   0};
  for (u32 w : d) zeduve_ring_write(kiq, w);
}
// The queue is named by its doorbell alone, with no pipe or queue number, so rings must not share
// a doorbell. addr and seq describe an optional fence; zeduve_gfx_disable_kcq leaves the address
// at 0. Only the low half of seq is sent.
void pm4_unmap_queues(zeduve_ring* kiq, zeduve_ring* ring, zeduve_unmap_queues_action action, u64 addr, u64 seq) {
  const u32 d[] = {PACKET3_DW(PACKET3_UNMAP_QUEUES, 5), UNMAP_QUEUES_ACTION(action) | UNMAP_QUEUES_NUM_QUEUES(1),
                   MAP_QUEUES_DOORBELL_OFFSET(ring->doorbell_index), static_cast<u32>(addr),
                   static_cast<u32>(addr >> 32), static_cast<u32>(seq)};
  for (u32 w : d) zeduve_ring_write(kiq, w);
}
// The sizes count whole packets, header included: 1 + 7, 1 + 6 and 1 + 5 dwords for the three
// emitters given. Each must equal what its emitter writes, since ring space is reserved before
// emitting.
constexpr zeduve_kiq_pm4_funcs kPmf = {
    .kiq_set_resources = pm4_set_resources,
    .kiq_map_queues = pm4_map_queues,
    .kiq_unmap_queues = pm4_unmap_queues,
    .set_resources_size = 8,
    .map_queues_size = 7,
    .unmap_queues_size = 6,
    .query_status_size = 7,
    .invalidate_tlbs_size = 2,
};

// --- the fixture ---------------------------------------------------------------------------------

class Kiq : public ::testing::Test {
 protected:
  zt::Board board;
  // Declared after the board because the engine is built on the board's machine and GPU; members
  // are destroyed in reverse order, so it goes first. It exists only while run is in progress, so
  // tests look at cp inside fn and at the log afterwards.
  std::unique_ptr<sim::CpEngine> cp;

  // Gives the board's device two MECs of 4 pipes and 8 queues with `rings`
  // kernel compute queues, creates the KIQ (EOP buffer, ring, descriptors),
  // puts the model's command processor behind the ring, runs fn, and takes
  // it all down again.
  void run(u32 rings, orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      zeduve_gfx& gfx = adev->gfx;
      gfx.mec.num_mec = 2;
      gfx.mec.num_pipe_per_mec = 4;
      gfx.mec.num_queue_per_pipe = 8;
      gfx.num_compute_rings = rings;
      // Starts from an empty bitmap, so that the queues acquired next follow from the counts set
      // above and not from what the board's own setup left there.
      for (u32& w : gfx.mec.queue_bitmap) w = 0;
      zeduve_gfx_compute_queue_acquire(adev);
      for (u32 i = 0; i < rings; i++) {
        zeduve_ring& r = gfx.compute_ring[i];
        int mec, pipe, queue;
        // Bits count queues first, then pipes, then MECs: bit = mec * 32 + pipe * 8 + queue with
        // these counts. For four rings the acquired bits are 0, 8, 16 and 24, so ring 2 gets bit
        // 16, which is MEC index 0, pipe 2, queue 0. The ring's me counts from 1.
        zeduve_gfx_bit_to_mec_queue(adev, static_cast<int>(set_bit(i)), &mec, &pipe, &queue);
        r.me = static_cast<u32>(mec + 1);
        r.pipe = static_cast<u32>(pipe);
        r.queue = static_cast<u32>(queue);
        // Every ring gets its own doorbell, for example 0x26 for ring 3, because UNMAP_QUEUES
        // finds the queue by it.
        r.doorbell_index = 0x20 + 2 * i;
        orv::snprintf(r.name, sizeof(r.name), "comp_%d.%d.%d", r.me, r.pipe, r.queue);
      }
      gfx.kiq.pmf = &kPmf;
      gfx.kiq.ring.funcs = &kKiqRing;
      ASSERT_EQ(zeduve_gfx_kiq_init(adev, 4096), 0);
      ASSERT_EQ(zeduve_gfx_kiq_init_ring(adev, &gfx.kiq.ring, &gfx.kiq.irq), 0);
      // Runs after the compute rings are described and the KIQ ring exists, since it makes a
      // descriptor for each of them.
      ASSERT_EQ(zeduve_gfx_mqd_sw_init(adev, 2064), 0);
      zeduve_ring* k = &gfx.kiq.ring;
      sim::CpEngine::Params p;
      p.int_trigger_reg = kIntStatus;
      p.client = 20;
      // The engine can be built only now: its identity is the ME, pipe and queue that
      // zeduve_gfx_kiq_init_ring has just chosen.
      cp = std::make_unique<sim::CpEngine>(*board.machine, *board.gpu, p,
                                           sim::CpEngine::Identity{k->me, k->pipe, k->queue});
      // ring_size is in bytes and the engine wants dwords. rptr_offs is a dword index, and the
      // address made from it is the slot kiq_get_rptr reads, which is how the driver sees the
      // engine's progress.
      cp->configure({.base = k->gpu_addr,
                     .size_dw = k->ring_size / 4,
                     .rptr_addr = adev->wb.gpu_addr + 4ull * k->rptr_offs,
                     .doorbell = k->doorbell_index});
      // A failed ASSERT inside fn returns from fn alone, so the teardown below still runs.
      fn(adev);
      zeduve_gfx_mqd_sw_fini(adev);
      zeduve_gfx_kiq_free_ring(k);
      zeduve_gfx_kiq_fini(adev);
      cp.reset();
      // An empty ring has null funcs, the state in which zeduve_kiq_rreg and zeduve_kiq_wreg use
      // plain register access, so nothing later tries to use the freed ring.
      gfx.kiq.ring = zeduve_ring{};
      gfx.kiq.pmf = nullptr;
      gfx.num_compute_rings = 0;
    });
  }
  // The i-th set bit of the compute queue bitmap.
  static u32 set_bit(u32 i) {
    zeduve_device* adev = zt::Board::adev();
    // i is decremented only on set bits, because && skips the right side for clear ones. With bits
    // 0, 8, 16 and 24 set and i = 2, bit 0 leaves 1, bit 8 leaves 0 and bit 16 is returned.
    for (u32 b = 0; b < 128; b++)
      if (zeduve_gfx_bitmap_test(adev->gfx.mec.queue_bitmap, b) && i-- == 0) return b;
    // This is also the answer for a hit on bit 0, so i has to stay below the number of acquired
    // queues.
    return 0;
  }
  // Counts the write-back slots in use; the tests compare it before and after an access to see
  // that its slot was given back.
  static u32 wb_used(zeduve_device* adev) {
    u32 n = 0;
    for (u32 i = 0; i < adev->wb.num_wb; i++) n += test_bit(i, adev->wb.used);
    return n;
  }
};

// The search runs downwards from MEC 2 pipe 3. Pipes 3 and 2 of that MEC are passed over, and
// queue 0 of pipe 1, bit 32 + 8 = 40, is free. The name is built from ME, pipe and queue.
TEST_F(Kiq, takes_queue_0_of_the_highest_free_pipe_outside_mec2_pipes_2_and_3) {
  run(8, [&](zeduve_device* adev) {
    zeduve_ring* k = &adev->gfx.kiq.ring;
    EXPECT_EQ(k->me, 2u);
    EXPECT_EQ(k->pipe, 1u);
    EXPECT_EQ(k->queue, 0u);
    EXPECT_STREQ(k->name, "kiq_2.1.0");
    EXPECT_TRUE(k->no_scheduler);
    EXPECT_TRUE(k->use_doorbell);
    EXPECT_EQ(k->eop_gpu_addr, adev->gfx.kiq.eop_gpu_addr);
    EXPECT_NE(adev->gfx.kiq.eop_obj, nullptr);
  });
}

TEST(KiqQueue, without_a_free_queue_0_the_kiq_has_no_queue) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    zeduve_gfx& gfx = adev->gfx;
    gfx.mec = {};
    gfx.mec.num_mec = 1;
    gfx.mec.num_pipe_per_mec = 2;
    gfx.mec.num_queue_per_pipe = 2;
    // With two queues per pipe, queue 0 of pipe 1 is bit 2, hence 0x5. Queue 1 of both pipes is
    // still free, but the KIQ accepts only a queue 0.
    gfx.mec.queue_bitmap[0] = 0x5;   // queue 0 of both pipes is the driver's
    zeduve_ring ring{};
    ring.funcs = &kKiqRing;
    EXPECT_EQ(zeduve_gfx_kiq_init_ring(adev, &ring, &gfx.kiq.irq), -22);
    EXPECT_EQ(ring.adev, nullptr) << "no ring was created";
    // One MEC: the KIQ takes queue 0 of its last free pipe.
    gfx.mec.num_pipe_per_mec = 4;
    gfx.mec.num_queue_per_pipe = 8;
    // Takes all eight queues of pipe 0. Pipes 1 to 3 are free and the highest wins, which also
    // shows that pipes 2 and 3 are ruled out on MEC 2 only.
    gfx.mec.queue_bitmap[0] = 0xff;
    ASSERT_EQ(zeduve_gfx_kiq_init_ring(adev, &ring, &gfx.kiq.irq), 0);
    EXPECT_STREQ(ring.name, "kiq_1.3.0");
    zeduve_gfx_kiq_free_ring(&ring);
    gfx.mec = {};
  });
  EXPECT_EQ(b.lines_with("zeduve: Failed to find a queue for KIQ").size(), 1u) << b.machine->board();
}

// Backups 0 and 1 belong to the two compute rings and backup 8 to the KIQ, behind the slots of the
// compute rings; slot 2 stays empty as there is no third ring.
TEST_F(Kiq, queue_descriptors_are_made_once_with_their_backups) {
  run(2, [&](zeduve_device* adev) {
    zeduve_gfx& gfx = adev->gfx;
    zeduve_bo* kiq_mqd = gfx.kiq.ring.mqd_obj;
    zeduve_bo* c1 = gfx.compute_ring[1].mqd_obj;
    ASSERT_NE(kiq_mqd, nullptr);
    ASSERT_NE(c1, nullptr);
    EXPECT_NE(gfx.mec.mqd_backup[8], nullptr);
    EXPECT_NE(gfx.mec.mqd_backup[0], nullptr);
    EXPECT_NE(gfx.mec.mqd_backup[1], nullptr);
    EXPECT_EQ(gfx.mec.mqd_backup[2], nullptr);
    EXPECT_EQ(gfx.gfx_ring[0].mqd_obj, nullptr) << "no graphics descriptors before the GFX10 chips";
    void* b0 = gfx.mec.mqd_backup[0];
    // run has already called this once. The second call must keep the existing objects, as
    // replacing them would lose the first set and move descriptors that the hardware may know by
    // address.
    ASSERT_EQ(zeduve_gfx_mqd_sw_init(adev, 2064), 0);
    EXPECT_EQ(gfx.kiq.ring.mqd_obj, kiq_mqd);
    EXPECT_EQ(gfx.compute_ring[1].mqd_obj, c1);
    EXPECT_EQ(gfx.mec.mqd_backup[0], b0);
    // The teardown in run calls this again, so freeing has to clear the pointers and accept rings
    // that have no descriptor.
    zeduve_gfx_mqd_sw_fini(adev);
    EXPECT_EQ(gfx.kiq.ring.mqd_obj, nullptr);
    EXPECT_EQ(gfx.kiq.ring.mqd_ptr, nullptr);
    EXPECT_EQ(gfx.compute_ring[0].mqd_gpu_addr, 0u);
    EXPECT_EQ(gfx.mec.mqd_backup[8], nullptr);
  });
}

TEST_F(Kiq, enable_hands_the_queue_mask_and_every_queue_to_the_kiq) {
  run(4, [&](zeduve_device* adev) {
    ASSERT_EQ(zeduve_gfx_enable_kcq(adev), 0);
    EXPECT_EQ(cp->set_resources_count(), 1u);
    EXPECT_EQ(cp->set_resources_mask(), 0x01010101u) << "queue 0 of pipes 0-3";
    ASSERT_EQ(cp->maps().size(), 4u);
    for (u32 i = 0; i < 4; i++) {
      EXPECT_EQ(cp->maps()[i].pipe, i);
      // The packet carried 0 in its ME field; the model turns the selector back into ME 1.
      EXPECT_EQ(cp->maps()[i].me, 1u);
      EXPECT_EQ(cp->maps()[i].doorbell, 0x20 + 2 * i);
      EXPECT_EQ(cp->maps()[i].mqd_addr, adev->gfx.compute_ring[i].mqd_gpu_addr);
    }
    // Set only after the ring test has seen its marker; the hang test below checks the opposite
    // case.
    EXPECT_TRUE(adev->gfx.kiq.ring.sched.ready);
    // Disable resets every queue.
    ASSERT_EQ(zeduve_gfx_disable_kcq(adev), 0);
    ASSERT_EQ(cp->unmaps().size(), 4u);
    for (u32 i = 0; i < 4; i++) {
      // Action 1 is the reset of the queue. The zero address means that no fence was asked for.
      EXPECT_EQ(cp->unmaps()[i].action, 1u);
      EXPECT_EQ(cp->unmaps()[i].fence_addr, 0u);
      EXPECT_EQ(cp->unmaps()[i].doorbell, 0x20 + 2 * i);
    }
  });
  EXPECT_EQ(board.lines_with("kiq ring mec 2 pipe 1 q 0").size(), 1u) << board.machine->board();
}

TEST_F(Kiq, graphics_descriptors_exist_from_ziza10_with_asynchronous_graphics_rings) {
  run(1, [&](zeduve_device* adev) {
    zeduve_gfx& gfx = adev->gfx;
    const u32 chip = adev->asic_type;
    // The setting is a global that outlives this board, so it is saved here and restored at the
    // end; otherwise later tests would run with the last case's value.
    const int async = zeduve_async_gfx_ring;
    gfx.num_gfx_rings = 1;
    struct Case {
      u32 chip;
      int async;
      bool made;
    } cases[] = {{CHIP_ZIZA10, 1, true}, {CHIP_DERARERIZ, 1, false}, {CHIP_ZIZA10, 0, false}};
    for (const Case& c : cases) {
      adev->asic_type = c.chip;
      zeduve_async_gfx_ring = c.async;
      ASSERT_EQ(zeduve_gfx_mqd_sw_init(adev, 2064), 0);
      EXPECT_EQ(gfx.gfx_ring[0].mqd_obj != nullptr, c.made) << c.chip << " " << c.async;
      EXPECT_EQ(gfx.gfx_ring[1].mqd_obj, nullptr) << "only the rings in use";
      EXPECT_EQ(gfx.me.mqd_backup[0] != nullptr, c.made);
      // Each case ends with all descriptors freed, so the next starts from nothing and cannot pass
      // on an object left by the one before.
      zeduve_gfx_mqd_sw_fini(adev);
      EXPECT_EQ(gfx.gfx_ring[0].mqd_obj, nullptr);
      EXPECT_EQ(gfx.me.mqd_backup[0], nullptr);
    }
    adev->asic_type = chip;
    zeduve_async_gfx_ring = async;
    gfx.num_gfx_rings = 0;
  });
}

TEST_F(Kiq, enable_fails_with_the_ring_test_when_the_kiq_hangs) {
  run(1, [&](zeduve_device* adev) {
    cp->fault().hang = true;
    // The hanging engine never writes the marker, so kiq_test_ring runs out of polls and its
    // -ETIMEDOUT, -110, comes back through the enable call.
    EXPECT_EQ(zeduve_gfx_enable_kcq(adev), -110);
    EXPECT_FALSE(adev->gfx.kiq.ring.sched.ready);
  });
  EXPECT_EQ(board.lines_with("KCQ enable failed").size(), 1u) << board.machine->board();
}

TEST_F(Kiq, generations_without_the_emitters_refuse_and_emit_nothing) {
  // A copy of kPmf with one emitter taken out. Being static, it can be used in the lambda without
  // a capture and is still there for as long as the driver holds its address.
  static constexpr zeduve_kiq_pm4_funcs kNoUnmap = [] {
    zeduve_kiq_pm4_funcs f = kPmf;
    f.kiq_unmap_queues = nullptr;
    return f;
  }();
  static constexpr zeduve_kiq_pm4_funcs kNoMap = [] {
    zeduve_kiq_pm4_funcs f = kPmf;
    f.kiq_map_queues = nullptr;
    return f;
  }();
  run(1, [&](zeduve_device* adev) {
    const u64 wptr = adev->gfx.kiq.ring.wptr;
    adev->gfx.kiq.pmf = &kNoUnmap;
    EXPECT_EQ(zeduve_gfx_disable_kcq(adev), -22);
    adev->gfx.kiq.pmf = &kNoMap;
    EXPECT_EQ(zeduve_gfx_enable_kcq(adev), -22);
    adev->gfx.kiq.pmf = nullptr;
    EXPECT_EQ(zeduve_gfx_enable_kcq(adev), -22);
    EXPECT_EQ(zeduve_gfx_disable_kcq(adev), -22);
    // An unchanged write pointer shows that the emitters are checked before anything is put on the
    // ring; no half-written hand-over is left behind.
    EXPECT_EQ(adev->gfx.kiq.ring.wptr, wptr);
    adev->gfx.kiq.pmf = &kPmf;
  });
}

TEST_F(Kiq, a_queue_bit_beyond_the_mask_ends_the_scan_with_an_error) {
  run(1, [&](zeduve_device* adev) {
    // The mask has 64 bits. Bits 0 (the acquired queue) and 8 fit and give 0x101; 64 is the first
    // that does not. The scan stops there, so 65 is never reported, and enabling still returns 0
    // with the mask built so far.
    zeduve_gfx_bitmap_set(adev->gfx.mec.queue_bitmap, 8);
    zeduve_gfx_bitmap_set(adev->gfx.mec.queue_bitmap, 64);
    zeduve_gfx_bitmap_set(adev->gfx.mec.queue_bitmap, 65);
    ASSERT_EQ(zeduve_gfx_enable_kcq(adev), 0);
    EXPECT_EQ(cp->set_resources_mask(), 0x101u) << "the bits before 64 are handed over";
  });
  EXPECT_EQ(board.lines_with("Invalid KCQ enabled: 64").size(), 1u) << board.machine->board();
  EXPECT_EQ(board.lines_with("Invalid KCQ enabled: 65").size(), 0u);
}

TEST_F(Kiq, register_read_and_write_go_through_the_ring) {
  run(1, [&](zeduve_device* adev) {
    board.gpu->regs().poke(4 * kReg, 0x1234ABCD);
    const u32 used = wb_used(adev);
    EXPECT_EQ(zeduve_kiq_rreg(adev, kReg), 0x1234ABCDu);
    EXPECT_EQ(wb_used(adev), used) << "the read's slot is freed";
    zeduve_kiq_wreg(adev, kReg, 0x0BADF00D);
    // The peek follows without any wait, so zeduve_kiq_wreg may return only when the engine has
    // carried out the write.
    EXPECT_EQ(board.gpu->regs().peek(4 * kReg), 0x0BADF00Du);
    EXPECT_GE(cp->packets().size(), 4u);
    EXPECT_EQ(cp->error(), "");
  });
  EXPECT_EQ(board.lines_with("failed to").size(), 0u) << board.machine->board();
}

TEST_F(Kiq, a_late_answer_is_waited_for_through_the_retries) {
  run(1, [&](zeduve_device* adev) {
    board.gpu->regs().poke(4 * kReg, 77);
    cp->fault().stall = true;
    sim::CpEngine* e = cp.get();
    // The kick is scheduled beforehand because the read blocks while model time moves on. 40 ms is
    // twice the limit the fail-fast test sets for a read, so only the 5 ms retries can bring back
    // 77.
    board.machine->at_time(board.machine->now_ns() + 40'000'000, [e] { e->kick(); });   // 40 ms later
    EXPECT_EQ(zeduve_kiq_rreg(adev, kReg), 77u);
  });
  EXPECT_EQ(board.lines_with("failed to read reg").size(), 0u) << board.machine->board();
}

TEST_F(Kiq, no_answer_fails_fast_in_a_reset_or_interrupt_context) {
  run(1, [&](zeduve_device* adev) {
    cp->fault().stall = true;
    const u32 used = wb_used(adev);
    adev->in_gpu_reset = 1;
    const u64 t0 = board.machine->now_ns();
    // All ones is the result of a read that got no answer. The slot must be released on this path
    // too, which the count below checks.
    EXPECT_EQ(zeduve_kiq_rreg(adev, kReg), 0xffffffffu);
    EXPECT_LT(board.machine->now_ns() - t0, 20'000'000u) << "no 5 ms retries";
    EXPECT_EQ(wb_used(adev), used);
    adev->in_gpu_reset = 0;
    // Raising the softirq part of the count makes the driver believe it is in interrupt context,
    // where it must not sleep between retries. in_gpu_reset is back at 0, so this condition is
    // tested alone.
    context_count += SOFTIRQ_DISABLE_OFFSET;
    zeduve_kiq_wreg(adev, kReg, 5);
    context_count -= SOFTIRQ_DISABLE_OFFSET;
    // Measured from the same t0, so the limit covers the read and the write together, 20 ms for
    // each.
    EXPECT_LT(board.machine->now_ns() - t0, 40'000'000u);
    EXPECT_NE(board.gpu->regs().peek(4 * kReg), 5u);
    // Lets the engine work off the packets still queued and gives it time to do so before run
    // frees the ring.
    cp->fault().stall = false;
    cp->kick();
    schedule_timeout_uninterruptible(2);
  });
  EXPECT_EQ(board.lines_with("zeduve: failed to read reg:c040").size(), 1u) << board.machine->board();
  EXPECT_EQ(board.lines_with("zeduve: failed to write reg:c040").size(), 1u);
}

TEST_F(Kiq, blocked_hardware_access_never_touches_the_ring) {
  run(1, [&](zeduve_device* adev) {
    board.gpu->regs().poke(4 * kReg, 9);
    const u64 wptr = adev->gfx.kiq.ring.wptr;
    adev->no_hw_access = true;
    // A blocked read gives 0, unlike the 0xffffffff of a read that timed out, so callers can tell
    // the two apart only by these values.
    EXPECT_EQ(zeduve_kiq_rreg(adev, kReg), 0u);
    zeduve_kiq_wreg(adev, kReg, 10);
    adev->no_hw_access = false;
    EXPECT_EQ(adev->gfx.kiq.ring.wptr, wptr);
    EXPECT_EQ(board.gpu->regs().peek(4 * kReg), 9u);
  });
}

TEST_F(Kiq, a_fence_with_interrupt_reaches_the_interrupt_ring) {
  run(1, [&](zeduve_device* adev) {
    // This board's model has no interrupt ring writer of its own.
    auto writer = std::make_unique<sim::IhWriter>(*board.gpu);
    // Constructing the writer registers it with the GPU; the assertion makes sure that the count
    // below is taken from the one that gets the vector.
    sim::IhWriter* ih = board.gpu->ih_writer();
    ASSERT_EQ(ih, writer.get());
    const u64 written = ih->written();
    zeduve_ring* k = &adev->gfx.kiq.ring;
    u32 slot;
    ASSERT_EQ(zeduve_device_wb_alloc(adev, &slot), 0);
    // Room for 16 dwords; the fence with its interrupt uses 10.
    ASSERT_EQ(zeduve_ring_alloc(k, 16), 0);
    kiq_emit_fence(k, adev->wb.gpu_addr + 4ull * slot, 0x55, ZEDUVE_FENCE_FLAG_INT);
    zeduve_ring_commit(k);
    // The fence is emitted directly, with nobody polling for it, so the test sleeps to let the
    // engine run.
    schedule_timeout_uninterruptible(2);
    EXPECT_EQ(adev->wb.wb[slot], 0x55u);
    EXPECT_EQ(cp->irqs_raised(), 1u);
    EXPECT_EQ(ih->written(), written + 1) << "the vector went out on the interrupt ring";
    zeduve_device_wb_free(adev, slot);
  });
}

TEST_F(Kiq, write_then_wait_writes_the_request_and_waits_for_the_acknowledge) {
  run(1, [&](zeduve_device* adev) {
    // The acknowledge is there already: 0x4 & 0xC equals 0x4, so the wait ends at once. Value and
    // mask differ so that the check can tell which of them was written.
    board.gpu->regs().poke(4 * kAckReg, 0x4);
    zeduve_virt_kiq_reg_write_reg_wait(adev, kReg, kAckReg, 0x4, 0xC);
    EXPECT_EQ(board.gpu->regs().peek(4 * kReg), 0x4u) << "the value, not the mask";
    EXPECT_EQ(cp->error(), "");
    // A late acknowledge is waited for through the retries, during a reset too.
    board.gpu->regs().poke(4 * kAckReg, 0);
    // Unlike zeduve_kiq_rreg, this call goes on retrying during a reset. It returns nothing, so a
    // failure would show only in the log, which is checked after run.
    adev->in_gpu_reset = 1;
    sim::Gpu* gpu = board.gpu.get();
    board.machine->at_time(board.machine->now_ns() + 40'000'000, [gpu] { gpu->regs().poke(4 * kAckReg, 0x4); });
    zeduve_virt_kiq_reg_write_reg_wait(adev, kReg, kAckReg, 0x4, 0x4);
    adev->in_gpu_reset = 0;
  });
  EXPECT_EQ(board.lines_with("failed to write reg").size(), 0u) << board.machine->board();
}

TEST_F(Kiq, write_then_wait_without_acknowledge_fails_fast_in_interrupt_context) {
  run(1, [&](zeduve_device* adev) {
    board.gpu->regs().poke(4 * kAckReg, 0);
    const u64 t0 = board.machine->now_ns();
    context_count += SOFTIRQ_DISABLE_OFFSET;
    zeduve_virt_kiq_reg_write_reg_wait(adev, kReg, kAckReg, 0x4, 0x4);
    // Must be taken back before the sleep below, which is not allowed in interrupt context.
    context_count -= SOFTIRQ_DISABLE_OFFSET;
    EXPECT_LT(board.machine->now_ns() - t0, 20'000'000u) << "no 5 ms retries";
    board.gpu->regs().poke(4 * kAckReg, 0x4);  // let the ring go on
    // Gives the engine time to finish the released wait and what is queued behind it before the
    // ring is torn down.
    schedule_timeout_uninterruptible(2);
  });
  EXPECT_EQ(board.lines_with("zeduve: failed to write reg c040 wait reg c042").size(), 1u) << board.machine->board();
}

TEST(KiqAccess, without_a_kiq_ring_the_access_is_plain) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    // The point of the test: with no funcs there is no KIQ to go through, and the same two calls
    // must still reach the register.
    ASSERT_EQ(adev->gfx.kiq.ring.funcs, nullptr);
    b.gpu->regs().poke(4 * kReg, 0x42);
    EXPECT_EQ(zeduve_kiq_rreg(adev, kReg), 0x42u);
    zeduve_kiq_wreg(adev, kReg, 0x43);
    EXPECT_EQ(b.gpu->regs().peek(4 * kReg), 0x43u);
  });
}

}  // namespace gfx_kiq_test

// The GFX 8 and GFX 9 KIQs of live boards carry register reads (COPY_DATA
// of the register to a write-back slot) and writes through their own ring
// kinds.
TEST(KiqAccess, the_live_gfx8_and_gfx9_kiqs_read_and_write_registers) {
  struct Case {
    const char* name;
    uint16_t device;
    bool gc9;
  };
  for (const Case& c : {Case{"gfx9 zeda10", 0x687F, true}, Case{"gfx8 vivur", 0x6920, false}}) {
    SCOPED_TRACE(c.name);
    zt::BoardConfig cfg;
    cfg.device = c.device;
    cfg.live_gfx = true;
    zt::Board b(cfg);
    // GFX 9 registers are a segment base of the chip plus an offset, while the GFX 8 constant is
    // already the full dword index. Both cases use the register five dwords after the first
    // scratch register.
    const uint32_t reg = c.gc9 ? b.gpu->profile().base(orv::GC_HWIP, 0, orv::regs::gc9_SCRATCH_REG0.seg) +
                                     orv::regs::gc9_SCRATCH_REG0.off + 5
                               : orv::regs::gfx8::mmSCRATCH_REG0 + 5;
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      // Without this check the test could pass without a KIQ, since the access functions then fall
      // back to plain access.
      ASSERT_NE(a->gfx.kiq.ring.funcs, nullptr);
      b.gpu->regs().poke(4 * reg, 0xC0FFEE01);
      EXPECT_EQ(zeduve_kiq_rreg(a, reg), 0xC0FFEE01u);
      zeduve_kiq_wreg(a, reg, 0x5A5A5A5A);
      EXPECT_EQ(b.gpu->regs().peek(4 * reg), 0x5A5A5A5Au);
      // Reads back through the KIQ what the KIQ wrote; the answer must be the new value and not
      // the 0xC0FFEE01 of the first read.
      EXPECT_EQ(zeduve_kiq_rreg(a, reg), 0x5A5A5A5Au);
    });
    EXPECT_TRUE(b.lines_with("failed to").empty()) << b.machine->board();
  }
}
