// The GFX10 block's queues on a booted Ziza 10 board: what its KIQ packets
// asked of the command processor, the ring and IB tests on demand and on a
// hung queue, the preemption of the graphics ring through the KIQ, the
// end-of-pipe interrupt enables, and the metadata records of mid-command
// preemption.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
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

// With mid-command-buffer preemption on, the graphics ring carries the
// metadata records into the context save area: the constant engine's (at
// the area's start, 10 dwords) ahead of every context control, the draw
// engine's (at 0x100, 27 dwords holding the GDS backup address) ahead of a
// preemptible draw IB of a VM.  On resume each record is the saved copy,
// and a record that meets the ring's end goes on at its start.
TEST(Gfx10Queues, preemption_writes_the_metadata_records_into_the_context_save_area) {
  using orv::u32;
  using orv::u64;
  using V = std::vector<u32>;
  const int saved = orv::zeduve_mcbp;
  orv::zeduve_mcbp = 1;
  zt::Board b(g10q::ziza10());
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_NE(a->virt.csa_cpu_addr, nullptr);
    zeduve_ring* r = &a->gfx.gfx_ring[0];
    const u64 csa = orv::zeduve_csa_vaddr(a);
    const u64 gds = (csa + 0x20000 - a->gds_size + 4095) & ~u64{4095};
    u32* saved_area = static_cast<u32*>(a->virt.csa_cpu_addr);
    V ce_copy(10), de_copy(27);
    for (u32 i = 0; i < 10; i++) ce_copy[i] = saved_area[i] = 0xCE000000 | i;
    for (u32 i = 0; i < 27; i++) de_copy[i] = saved_area[0x40 + i] = 0xDE000000 | i;
    V de_fresh(27, 0);
    de_fresh[22] = u32(gds);
    de_fresh[23] = u32(gds >> 32);
    auto record = [](u32 header, u32 control, u64 at, const V& payload) {
      V w{header, control, u32(at), u32(at >> 32)};
      w.insert(w.end(), payload.begin(), payload.end());
      return w;
    };
    const V ce_fresh_rec = record(0xC00C3700, 0x80100800, csa, V(10, 0));
    const V ce_resume_rec = record(0xC00C3700, 0x80100800, csa, ce_copy);
    const V de_fresh_rec = record(0xC01D3700, 0x40100800, csa + 0x100, de_fresh);
    const V de_resume_rec = record(0xC01D3700, 0x40100800, csa + 0x100, de_copy);
    // What an emitter writes, read back from the ring, then taken back;
    // `wrap_at`: the dwords left before the ring's end when it starts.
    auto emit = [&](auto&& fn, u32 wrap_at = 0) {
      EXPECT_EQ(orv::zeduve_ring_alloc(r, 64), 0);
      if (wrap_at) r->wptr = (r->wptr | r->buf_mask) + 1 - wrap_at;
      const u64 start = r->wptr;
      fn();
      V w;
      for (u64 i = start; i < r->wptr; i++) w.push_back(u32(r->ring[i & r->buf_mask]));
      orv::zeduve_ring_undo(r);
      return w;
    };
    orv::zeduve_job* job = static_cast<orv::zeduve_job*>(calloc(1, sizeof(orv::zeduve_job)));
    job->vmid = 3;
    const u64 ib_addr = 0x123400;
    auto ib_words = [&](u32 flags, u32 control) {
      return V{flags & orv::ZEDUVE_IB_FLAG_CE ? 0xC0023300u : 0xC0023F00u, u32(ib_addr), 0, control};
    };
    struct IbCase {
      const char* what;
      u32 vmid, ib_flags, emit_flags;
      bool de_meta, resume;
      u32 control;
    } const ibs[] = {
        {"preemptible draw IB", 3, orv::ZEDUVE_IB_FLAG_PREEMPT, 0, true, false, 16 | 3u << 24 | 1u << 21},
        {"resumed draw IB", 3, orv::ZEDUVE_IB_FLAG_PREEMPT, 8, true, true, 16 | 3u << 24 | 1u << 21 | 1u << 30},
        {"kernel IB (VMID 0)", 0, orv::ZEDUVE_IB_FLAG_PREEMPT, 0, false, false, 16 | 1u << 21},
        {"constant-engine IB", 3, orv::ZEDUVE_IB_FLAG_PREEMPT | orv::ZEDUVE_IB_FLAG_CE, 0, false, false,
         16 | 3u << 24 | 1u << 21},
        {"IB not preemptible", 3, 0, 0, false, false, 16 | 3u << 24},
    };
    for (const IbCase& c : ibs) {
      SCOPED_TRACE(c.what);
      job->vmid = c.vmid;
      orv::zeduve_ib ib{};
      ib.gpu_addr = ib_addr;
      ib.length_dw = 16;
      ib.flags = c.ib_flags;
      const V w = emit([&] { r->funcs->emit_ib(r, c.vmid ? job : nullptr, &ib, c.emit_flags); });
      V want;
      if (c.de_meta) want = c.resume ? de_resume_rec : de_fresh_rec;
      const V tail = ib_words(c.ib_flags, c.control);
      want.insert(want.end(), tail.begin(), tail.end());
      EXPECT_EQ(w, want);
    }
    // Context control: the constant-engine record first, fresh or resumed.
    for (const u32 flags : {0u, 8u}) {
      SCOPED_TRACE(flags);
      const V w = emit([&] { r->funcs->emit_cntxcntl(r, flags); });
      const V& rec = flags ? ce_resume_rec : ce_fresh_rec;
      ASSERT_EQ(w.size(), rec.size() + 3);
      EXPECT_EQ(V(w.begin(), w.begin() + long(rec.size())), rec);
      EXPECT_EQ(w[rec.size()], 0xC0012800u);   // then CONTEXT_CONTROL
    }
    // Records meeting the ring's end: the payload goes on at its start.
    for (const u32 left : {6u, 20u}) {
      SCOPED_TRACE(left);
      orv::zeduve_ib ib{};
      ib.gpu_addr = ib_addr;
      ib.length_dw = 16;
      ib.flags = orv::ZEDUVE_IB_FLAG_PREEMPT;
      job->vmid = 3;
      V w = emit([&] { r->funcs->emit_ib(r, job, &ib, 8); }, left);
      w.resize(de_resume_rec.size());
      EXPECT_EQ(w, de_resume_rec);
      w = emit([&] { r->funcs->emit_cntxcntl(r, 8); }, left);
      w.resize(ce_resume_rec.size());
      EXPECT_EQ(w, ce_resume_rec);
    }
    // Without preemption neither record is written.
    orv::zeduve_mcbp = 0;
    EXPECT_EQ(emit([&] { r->funcs->emit_cntxcntl(r, 8); }).size(), 3u);
    orv::zeduve_ib ib{};
    ib.gpu_addr = ib_addr;
    ib.length_dw = 16;
    ib.flags = orv::ZEDUVE_IB_FLAG_PREEMPT;
    EXPECT_EQ(emit([&] { r->funcs->emit_ib(r, job, &ib, 0); }), ib_words(0, 16 | 3u << 24));
    orv::zeduve_mcbp = 1;
    free(job);
  });
  orv::zeduve_mcbp = saved;
  EXPECT_EQ(b.lines_with("MCBP is enabled").size(), 1u);
}
