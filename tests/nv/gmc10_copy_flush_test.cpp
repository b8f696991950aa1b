// The GFX hub flush through the copy engine, on a Ziza 10 board whose
// buffer-move ring is the test copy engine: the job runs there instead of a
// register request, and a job that cannot be submitted falls back to the
// registers after logging.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/gmc_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "tests/rings/ring_fixture.h"
#include "tests/support/test_blocks.h"

namespace gmc10_copy_flush_test {

using namespace orv;

// The copy ring as the buffer-move ring, switched on.
void start_copy_engine(zt::Board& b, rt::TestRing* ring) {
  rt::make_rings(b, ring, 1, 1024, 1000, &rt::te_copy_funcs, true);
  zeduve_device* a = zt::Board::adev();
  a->mman.buffer_funcs = &rt::te_buffer_funcs_v4;
  a->mman.buffer_funcs_ring = &ring->ring;
  zeduve_ttm_set_buffer_funcs_status(a, true);
}

}  // namespace gmc10_copy_flush_test

namespace g10c = gmc10_copy_flush_test;

TEST(Gmc10CopyFlush, the_gfx_hub_flush_runs_as_a_copy_engine_job_and_falls_back_to_registers_when_it_cannot) {
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  // The board's own copy engines stay test blocks: the test engine is the
  // buffer-move ring.
  orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_SDMA;
  rt::TestRing ring[1];
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    g10c::start_copy_engine(b, ring);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(a->mman.buffer_funcs_enabled);
    ASSERT_TRUE(a->ib_pool_ready);
    sim::Soc15HubModel& hubs = *b.gpu->hubs();

    // The job: one IB on the copy ring, no request on the GFX hub's engines.
    size_t before = hubs.requests(0).size();
    uint64_t ibs = ring[0].engine->ibs_run();
    orv::gmc_v10_0_flush_gpu_tlb(a, 0, orv::ZEDUVE_GFXHUB_0, 0);
    EXPECT_EQ(hubs.requests(0).size(), before);
    EXPECT_EQ(ring[0].engine->ibs_run(), ibs + 1);
    // During a reset the GFX hub flush takes the registers, copy engine or not.
    before = hubs.requests(0).size();
    ibs = ring[0].engine->ibs_run();
    a->in_gpu_reset = 1;
    orv::gmc_v10_0_flush_gpu_tlb(a, 0, orv::ZEDUVE_GFXHUB_0, 0);
    a->in_gpu_reset = 0;
    EXPECT_EQ(hubs.requests(0).size(), before + 1);
    EXPECT_EQ(ring[0].engine->ibs_run(), ibs);
    // The MM hub is always flushed through its registers.
    const size_t mm = hubs.requests(1).size();
    orv::gmc_v10_0_flush_gpu_tlb(a, 0, orv::ZEDUVE_MMHUB_0, 0);
    EXPECT_EQ(hubs.requests(1).size(), mm + 1);

    // A job that cannot be submitted (the entity has no scheduler): the
    // error, then the register flush of the GFX hub.
    orv::drm_sched_entity& e = a->mman.entity;
    orv::drm_gpu_scheduler** list = e.sched_list;
    orv::drm_sched_rq* rq = e.rq;
    e.sched_list = nullptr;
    e.rq = nullptr;
    before = hubs.requests(0).size();
    ibs = ring[0].engine->ibs_run();
    orv::gmc_v10_0_flush_gpu_tlb(a, 0, orv::ZEDUVE_GFXHUB_0, 0);
    e.sched_list = list;
    e.rq = rq;
    ASSERT_EQ(hubs.requests(0).size(), before + 1);
    EXPECT_EQ(hubs.requests(0).back().engine, 17u);
    EXPECT_EQ(hubs.requests(0).back().word, 0xF80001u);
    EXPECT_EQ(ring[0].engine->ibs_run(), ibs);

    // A hung copy engine: the wait ends at the scheduler's time-out with
    // the error, then the register flush; while that job stays stuck the
    // next flush takes the registers at once.
    ring[0].engine->fault().hang = true;
    before = hubs.requests(0).size();
    orv::gmc_v10_0_flush_gpu_tlb(a, 0, orv::ZEDUVE_GFXHUB_0, 0);
    EXPECT_EQ(hubs.requests(0).size(), before + 1);
    EXPECT_NE(a->gmc.stuck_tlb_flush, nullptr);
    orv::gmc_v10_0_flush_gpu_tlb(a, 0, orv::ZEDUVE_GFXHUB_0, 0);
    EXPECT_EQ(hubs.requests(0).size(), before + 2);
    zeduve_ttm_set_buffer_funcs_status(a, false);
    rt::take_rings_down(a, ring, 1);
  });
  EXPECT_EQ(b.lines_with("*ERROR* Error flushing GPU TLB using the SDMA (-2)!").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("*ERROR* Error flushing GPU TLB using the SDMA (-110)!").size(), 1u) << b.machine->board();
  EXPECT_TRUE(b.lines_with("Timeout waiting").empty());
}
