// The GFX10 block's queues on a booted Ziza 10 board: what its KIQ packets
// asked of the command processor, the ring and IB tests on demand and on a
// hung queue, the preemption of the graphics ring through the KIQ, and the
// end-of-pipe interrupt enables.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gfx10_queues_test {

using namespace orv;

zt::BoardConfig ziza10() {
  zt::BoardConfig c;
  c.device = 0x731F;
  return c;
}

// The engine of a ring's queue.
sim::CpEngine* engine_of(zt::Board& b, const zeduve_ring& r) {
  const uint32_t me = r.funcs->type == ZEDUVE_RING_TYPE_GFX ? 0 : r.me;
  return b.gpu->gc10()->queue(me, r.pipe, r.queue);
}

}  // namespace gfx10_queues_test

namespace g10q = gfx10_queues_test;
using orv::zeduve_device;
using orv::zeduve_ring;

// MAP_QUEUES of every kernel queue carries the ring's own doorbell,
// descriptor and write-pointer addresses, its ME, pipe and queue, the
// engine (0 compute, 4 graphics) and one queue; SET_RESOURCES came once.
TEST(Gfx10Queues, the_kiq_mapped_each_kernel_queue_with_its_own_descriptor) {
  zt::Board b(g10q::ziza10());
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    sim::CpEngine* kiq = b.gpu->gc10()->kiq();
    ASSERT_NE(kiq, nullptr);
    EXPECT_EQ(kiq->set_resources_count(), 1u);
    const auto& maps = kiq->maps();
    orv::zeduve_gfx& g = a->gfx;
    ASSERT_EQ(maps.size(), g.num_compute_rings + g.num_gfx_rings);
    std::vector<zeduve_ring*> rings;
    for (uint32_t i = 0; i < g.num_compute_rings; i++) rings.push_back(&g.compute_ring[i]);
    for (uint32_t i = 0; i < g.num_gfx_rings; i++) rings.push_back(&g.gfx_ring[i]);
    for (size_t i = 0; i < rings.size(); i++) {
      const zeduve_ring& r = *rings[i];
      const sim::CpEngine::MapRequest& m = maps[i];
      const bool gfx = r.funcs->type == orv::ZEDUVE_RING_TYPE_GFX;
      EXPECT_EQ(m.doorbell, r.doorbell_index) << r.name;
      EXPECT_EQ(m.mqd_addr, orv::zeduve_bo_gpu_offset(r.mqd_obj)) << r.name;
      EXPECT_EQ(m.wptr_addr, a->wb.gpu_addr + 4ull * r.wptr_offs) << r.name;
      EXPECT_EQ(m.engine_sel, gfx ? 4u : 0u) << r.name;
      EXPECT_EQ(m.me, gfx ? 2u : r.me) << r.name;   // the packet's ME bit: 0 for ME 1
      EXPECT_EQ(m.pipe, r.pipe) << r.name;
      EXPECT_EQ(m.queue, r.queue) << r.name;
      EXPECT_EQ(m.num_queues, 1u) << r.name;
      EXPECT_EQ(m.queue_sel, 0u) << r.name;
      EXPECT_EQ(m.vmid, 0u) << r.name;
      // The descriptor gave the engine the ring itself.
      sim::CpEngine* e = g10q::engine_of(b, r);
      ASSERT_NE(e, nullptr) << r.name;
      EXPECT_EQ(e->ring().base, r.gpu_addr) << r.name;
      EXPECT_EQ(e->ring().size_dw, r.ring_size / 4) << r.name;
      EXPECT_EQ(e->ring().rptr_addr, a->wb.gpu_addr + 4ull * r.rptr_offs) << r.name;
    }
  });
}

// The ring and IB tests pass again on demand; on a hung queue they time
// out, and nothing else breaks.
TEST(Gfx10Queues, ring_and_ib_tests_pass_on_demand_and_time_out_on_a_hung_queue) {
  zt::Board b(g10q::ziza10());
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    orv::zeduve_gfx& g = a->gfx;
    for (zeduve_ring* r : {&g.gfx_ring[0], &g.compute_ring[0], &g.kiq.ring}) {
      EXPECT_EQ(r->funcs->test_ring(r), 0) << r->name;
      if (r != &g.kiq.ring) EXPECT_EQ(r->funcs->test_ib(r, 100000), 0) << r->name;
    }
    for (zeduve_ring* r : {&g.gfx_ring[0], &g.compute_ring[0]}) {
      sim::CpEngine* e = g10q::engine_of(b, *r);
      ASSERT_NE(e, nullptr);
      e->fault().hang = true;
      EXPECT_EQ(r->funcs->test_ring(r), -110) << r->name;
      EXPECT_EQ(r->funcs->test_ib(r, 2000), -110) << r->name;
    }
  });
}

// Preempting the graphics ring asks the KIQ for a preemption without unmap
// that writes the ring's trail fence; a KIQ that does not answer leaves
// the error line and -22.
TEST(Gfx10Queues, preempting_the_graphics_ring_goes_through_the_kiq) {
  zt::Board b(g10q::ziza10());
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* r = &a->gfx.gfx_ring[0];
    sim::CpEngine* kiq = b.gpu->gc10()->kiq();
    ASSERT_TRUE(r->funcs->preempt_ib && kiq);
    const size_t before = kiq->unmaps().size();
    EXPECT_EQ(r->funcs->preempt_ib(r), 0);
    ASSERT_EQ(kiq->unmaps().size(), before + 1);
    const sim::CpEngine::UnmapRequest& u = kiq->unmaps().back();
    EXPECT_EQ(u.action, 3u);   // preempt, keep mapped
    EXPECT_EQ(u.engine_sel, 4u);
    EXPECT_EQ(u.doorbell, r->doorbell_index);
    EXPECT_EQ(u.fence_addr, r->trail_fence_gpu_addr);
    EXPECT_EQ(u.fence_value, r->trail_seq);
    EXPECT_EQ(*r->trail_fence_cpu_addr, r->trail_seq);
    EXPECT_EQ(*r->cond_exe_cpu_addr, 1u);
    EXPECT_TRUE(g10q::engine_of(b, *r)->active());
    kiq->fault().hang = true;
    EXPECT_EQ(r->funcs->preempt_ib(r), -22);
    EXPECT_EQ(*r->cond_exe_cpu_addr, 1u);
  });
  EXPECT_EQ(b.lines_with("failed to preempt ib").size(), 1u);
}

// While fences are pending the end-of-pipe interrupt is on for the graphics
// ring and the compute pipe; turning it off everywhere stops the vectors.
TEST(Gfx10Queues, end_of_pipe_interrupt_enables_follow_the_driver) {
  zt::Board b(g10q::ziza10());
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    auto reg = [&](orv::regs::gc10_reg r) { return b.gpu->regs().peek(4 * (a->reg_offset[orv::GC_HWIP][0][r.seg] + r.off)); };
    EXPECT_TRUE(reg(orv::regs::gc10_CP_INT_CNTL_RING0) & orv::regs::GC10_CP_INT_TIME_STAMP);
    EXPECT_TRUE(reg(orv::regs::gc10_CP_ME1_PIPE0_INT_CNTL) & orv::regs::GC10_CP_INT_TIME_STAMP);
    // Types 0 and 1 are the graphics rings, 2 to 5 the pipes of ME 1.
    for (uint32_t type = 0; type < 6; type++) ASSERT_EQ(a->gfx.eop_irq.funcs->set(a, &a->gfx.eop_irq, type, 0), 0);
    EXPECT_FALSE(reg(orv::regs::gc10_CP_INT_CNTL_RING0) & orv::regs::GC10_CP_INT_TIME_STAMP);
    EXPECT_FALSE(reg(orv::regs::gc10_CP_ME1_PIPE0_INT_CNTL) & orv::regs::GC10_CP_INT_TIME_STAMP);
    sim::CpEngine* e = g10q::engine_of(b, a->gfx.gfx_ring[0]);
    const uint64_t raised = e->irqs_raised(), refused = e->irqs_refused();
    zeduve_ring* r = &a->gfx.gfx_ring[0];
    EXPECT_EQ(r->funcs->test_ib(r, 100000), 0);   // the fallback timer signals it
    EXPECT_GT(e->irqs_raised(), raised);
    EXPECT_GT(e->irqs_refused(), refused);
    ASSERT_EQ(a->gfx.eop_irq.funcs->set(a, &a->gfx.eop_irq, 0, 1), 0);
    EXPECT_TRUE(reg(orv::regs::gc10_CP_INT_CNTL_RING0) & orv::regs::GC10_CP_INT_TIME_STAMP);
  });
}
