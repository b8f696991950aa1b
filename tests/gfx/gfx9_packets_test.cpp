// The GFX 9 ring packets: fences of the three ring kinds, IB words, the
// conditional-execution patch, GDS switch, wave limit, HDP flush, register
// writes, and the five KIQ packets, each written into a plain buffer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

namespace gfx9_packets_test {

using orv::u32;
using orv::u64;

// GC segment bases of a Zeda 10 (segment 0 at 0x2000, segment 1 at 0xA000).
const u32 kGcBases[6] = {0x2000, 0xA000, 0, 0, 0, 0};

std::unique_ptr<orv::zeduve_device> device() {
  auto d = std::make_unique<orv::zeduve_device>();
  d->reg_offset[orv::GC_HWIP][0] = kGcBases;
  d->wb.gpu_addr = 0x100000000ull - 0x10;   // the write-pointer slot's address carries into the high word
  return d;
}

// A ring over a buffer: every dword written lands in buf.
struct Ring {
  std::vector<u32> buf;
  orv::zeduve_ring r = {};
  Ring(orv::zeduve_device* a, const orv::zeduve_ring_funcs* f, u32 dwords = 256) : buf(dwords, 0) {
    r.adev = a;
    r.funcs = f;
    r.ring = buf.data();
    r.buf_mask = dwords - 1;
    r.ptr_mask = 0xffffffffffffull;
    r.ring_size = dwords * 4;
    r.count_dw = 1 << 20;
  }
  std::vector<u32> out() const { return std::vector<u32>(buf.begin(), buf.begin() + static_cast<long>(r.wptr)); }
};

}  // namespace gfx9_packets_test

TEST(Gfx9Packets, fence_event_and_select_words_follow_the_flags) {
  using namespace gfx9_packets_test;
  auto a = device();
  struct Case {
    u32 flags, event, select;
  } cases[] = {
      {orv::ZEDUVE_FENCE_FLAG_64BIT | orv::ZEDUVE_FENCE_FLAG_INT, 0x00238514, 0x42000000},
      {0, 0x00238514, 0x20000000},
      {orv::ZEDUVE_FENCE_FLAG_TC_WB_ONLY, 0x00088514, 0x20000000},
      {orv::ZEDUVE_FENCE_FLAG_INT | orv::ZEDUVE_FENCE_FLAG_TC_WB_ONLY, 0x00088514, 0x22000000},
  };
  for (const Case& c : cases) {
    Ring g(a.get(), &orv::gfx_v9_0_ring_funcs_gfx);
    orv::gfx_v9_0_ring_emit_fence(&g.r, 0x1234567808ull, 0xAABBCCDD11223344ull, c.flags);
    EXPECT_EQ(g.out(), (std::vector<u32>{0xC0064900, c.event, c.select, 0x34567808, 0x12, 0x11223344, 0xAABBCCDD, 0}))
        << c.flags;
  }
}

TEST(Gfx9Packets, kiq_fence_is_five_dwords_and_five_more_with_the_interrupt) {
  using namespace gfx9_packets_test;
  auto a = device();
  const std::vector<u32> write = {0xC0033700, 0x00100500, 0x2000, 0x1, 0x9};
  const std::vector<u32> irq = {0xC0033700, 0x00100000, 0x2000 + 0x10B5, 0, 0x20000000};
  struct Case {
    u32 flags;
    bool with_irq;
  } cases[] = {{0, false}, {orv::ZEDUVE_FENCE_FLAG_64BIT, false}, {orv::ZEDUVE_FENCE_FLAG_INT, true},
               {orv::ZEDUVE_FENCE_FLAG_INT | orv::ZEDUVE_FENCE_FLAG_64BIT, true}};
  for (const Case& c : cases) {
    Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_ring_emit_fence_kiq(&k.r, 0x100002000ull, 0x700000009ull, c.flags);
    std::vector<u32> want = write;
    if (c.with_irq) want.insert(want.end(), irq.begin(), irq.end());
    EXPECT_EQ(k.out(), want) << c.flags;
  }
}

// The placeholder's offset comes back; the patch counts the dwords after it,
// around the end of the buffer when the write pointer has wrapped.
TEST(Gfx9Packets, cond_exec_patch_counts_the_dwords_to_skip_across_the_wrap) {
  using namespace gfx9_packets_test;
  auto a = device();
  Ring g(a.get(), &orv::gfx_v9_0_ring_funcs_gfx);
  g.r.cond_exe_gpu_addr = 0x200000040ull;
  g.r.wptr = 246;
  const u32 off = orv::gfx_v9_0_ring_emit_init_cond_exec(&g.r);
  EXPECT_EQ(off, 250u);
  EXPECT_EQ((std::vector<u32>(g.buf.begin() + 246, g.buf.begin() + 251)),
            (std::vector<u32>{0xC0032200, 0x40, 0x2, 0, 0x55AA55AA}));
  g.r.wptr = 256 + 5;   // wrapped: five dwords at the start
  orv::gfx_v9_0_ring_emit_patch_cond_exec(&g.r, off);
  EXPECT_EQ(g.buf[250], 256u - 250u + 4u);

  // Without a wrap the count is the distance to the last dword written.
  Ring h(a.get(), &orv::gfx_v9_0_ring_funcs_gfx);
  h.r.wptr = 10;
  const u32 o2 = orv::gfx_v9_0_ring_emit_init_cond_exec(&h.r);
  EXPECT_EQ(o2, 14u);
  h.r.wptr = 40;
  orv::gfx_v9_0_ring_emit_patch_cond_exec(&h.r, o2);
  EXPECT_EQ(h.buf[14], 39u - 14u);

  // The placeholder itself the last dword written: not after it, so the
  // count goes round the whole buffer.
  Ring e(a.get(), &orv::gfx_v9_0_ring_funcs_gfx);
  e.r.wptr = 10;
  const u32 o3 = orv::gfx_v9_0_ring_emit_init_cond_exec(&e.r);
  orv::gfx_v9_0_ring_emit_patch_cond_exec(&e.r, o3);
  EXPECT_EQ(e.buf[14], 256u);
}

TEST(Gfx9Packets, ib_control_word_valid_bit_only_on_compute) {
  using namespace gfx9_packets_test;
  auto a = device();
  a->gds_compute_max_wave_id = 0x7ff;
  orv::zeduve_job job = {};
  job.vmid = 5;
  orv::zeduve_ib ib = {};
  ib.gpu_addr = 0x300001000ull;
  ib.length_dw = 16;
  Ring g(a.get(), &orv::gfx_v9_0_ring_funcs_gfx);
  orv::gfx_v9_0_ring_emit_ib_gfx(&g.r, &job, &ib, 0);
  EXPECT_EQ(g.out(), (std::vector<u32>{0xC0023F00, 0x1000, 0x3, 16u | 5u << 24}));
  ib.flags = orv::ZEDUVE_IB_FLAG_CE;
  Ring ce(a.get(), &orv::gfx_v9_0_ring_funcs_gfx);
  orv::gfx_v9_0_ring_emit_ib_gfx(&ce.r, nullptr, &ib, 0);
  EXPECT_EQ(ce.out(), (std::vector<u32>{0xC0023300, 0x1000, 0x3, 16u}));

  ib.flags = 0;
  Ring c(a.get(), &orv::gfx_v9_0_ring_funcs_compute);
  orv::gfx_v9_0_ring_emit_ib_compute(&c.r, &job, &ib, 0);
  EXPECT_EQ(c.out(), (std::vector<u32>{0xC0023F00, 0x1000, 0x3, 1u << 23 | 16u | 5u << 24}));
  // The GDS wave-id reset goes first.
  ib.flags = orv::ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID;
  Ring w(a.get(), &orv::gfx_v9_0_ring_funcs_compute);
  orv::gfx_v9_0_ring_emit_ib_compute(&w.r, nullptr, &ib, 0);
  EXPECT_EQ(w.out(), (std::vector<u32>{0xC0016800, 0x1348, 0x7ff, 0xC0023F00, 0x1000, 0x3, 1u << 23 | 16u}));
}

TEST(Gfx9Packets, gds_switch_writes_the_vmid_window_and_oa_mask) {
  using namespace gfx9_packets_test;
  auto a = device();
  Ring c(a.get(), &orv::gfx_v9_0_ring_funcs_compute);
  orv::gfx_v9_0_ring_emit_gds_switch(&c.r, 3, 0x100, 0x200, 7, 2, 4, 2);
  const std::vector<u32> o = c.out();
  ASSERT_EQ(o.size(), 20u);
  const std::pair<u32, u32> want[] = {
      {0x2000 + 0x1300 + 6, 0x100}, {0x2000 + 0x1301 + 6, 0x200}, {0x2000 + 0x1320 + 3, 2u << 16 | 7}, {0x2000 + 0x1330 + 3, 0x30}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(o[5 * i], 0xC0033700u);
    EXPECT_EQ(o[5 * i + 2], want[i].first) << i;
    EXPECT_EQ(o[5 * i + 4], want[i].second) << i;
  }
  // An OA range reaching bit 32: the shift is taken modulo 32.
  Ring f(a.get(), &orv::gfx_v9_0_ring_funcs_compute);
  orv::gfx_v9_0_ring_emit_gds_switch(&f.r, 0, 0, 0, 0, 0, 16, 16);
  EXPECT_EQ(f.out()[19], (1u << 0) - (1u << 16));
}

TEST(Gfx9Packets, register_write_control_by_ring_kind) {
  using namespace gfx9_packets_test;
  auto a = device();
  struct Case {
    const orv::zeduve_ring_funcs* f;
    u32 control;
  } cases[] = {{&orv::gfx_v9_0_ring_funcs_gfx, 0x40100000},
               {&orv::gfx_v9_0_ring_funcs_kiq, 0x00010000},
               {&orv::gfx_v9_0_ring_funcs_compute, 0x00100000}};
  for (const Case& c : cases) {
    Ring r(a.get(), c.f);
    orv::gfx_v9_0_ring_emit_wreg(&r.r, 0x1234, 0xFEED);
    EXPECT_EQ(r.out(), (std::vector<u32>{0xC0033700, c.control, 0x1234, 0, 0xFEED}));
  }
}

// Pipe 1 of 4: the gfx limit, then pipes 0, 2 and 3; a pipe above 3 has no
// register and is skipped.
TEST(Gfx9Packets, wave_limit_writes_the_gfx_pipe_and_the_other_compute_pipes) {
  using namespace gfx9_packets_test;
  auto a = device();
  struct Case {
    u32 pipes, own;
    bool enable;
    std::vector<std::pair<u32, u32>> writes;
  } cases[] = {
      {4, 1, true, {{0x2000 + 0x11C7, 0x1F}, {0x2000 + 0x11C9, 1}, {0x2000 + 0x11CB, 1}, {0x2000 + 0x11CC, 1}}},
      {4, 0, false,
       {{0x2000 + 0x11C7, 0x07FFFFFF}, {0x2000 + 0x11CA, 0x7F}, {0x2000 + 0x11CB, 0x7F}, {0x2000 + 0x11CC, 0x7F}}},
      {6, 3, true, {{0x2000 + 0x11C7, 0x1F}, {0x2000 + 0x11C9, 1}, {0x2000 + 0x11CA, 1}, {0x2000 + 0x11CB, 1}}},
  };
  for (const Case& c : cases) {
    a->gfx.mec.num_pipe_per_mec = c.pipes;
    Ring r(a.get(), &orv::gfx_v9_0_ring_funcs_compute);
    r.r.pipe = c.own;
    orv::gfx_v9_0_emit_wave_limit(&r.r, c.enable);
    const std::vector<u32> o = r.out();
    ASSERT_EQ(o.size(), 5 * c.writes.size()) << c.own;
    for (size_t i = 0; i < c.writes.size(); i++) {
      EXPECT_EQ(o[5 * i + 2], c.writes[i].first) << c.own << " " << i;
      EXPECT_EQ(o[5 * i + 4], c.writes[i].second) << c.own << " " << i;
    }
  }
}

namespace gfx9_packets_test {
u32 flush_req(orv::zeduve_device*) { return 0x51; }
u32 flush_done(orv::zeduve_device*) { return 0x52; }
const orv::zeduve_nbio_funcs kNbio = {.get_hdp_flush_req_offset = flush_req, .get_hdp_flush_done_offset = flush_done};
const orv::nbio_hdp_flush_reg kMasks = {.ref_and_mask_cp0 = 1, .ref_and_mask_cp2 = 4, .ref_and_mask_cp6 = 0x40};
}  // namespace gfx9_packets_test

TEST(Gfx9Packets, hdp_flush_mask_by_engine_and_pipe) {
  using namespace gfx9_packets_test;
  auto a = device();
  a->nbio.funcs = &kNbio;
  a->nbio.hdp_flush_reg = &kMasks;
  struct Case {
    const orv::zeduve_ring_funcs* f;
    u32 me, pipe;
    u32 mask;     // 0: nothing emitted
    u32 engine;   // bit 8 of the wait's control word: the PFP
  } cases[] = {{&orv::gfx_v9_0_ring_funcs_gfx, 0, 0, 1, 1},
               {&orv::gfx_v9_0_ring_funcs_compute, 1, 2, 4u << 2, 0},
               {&orv::gfx_v9_0_ring_funcs_compute, 2, 3, 0x40u << 3, 0},
               {&orv::gfx_v9_0_ring_funcs_compute, 3, 0, 0, 0}};
  for (const Case& c : cases) {
    Ring r(a.get(), c.f);
    r.r.me = c.me;
    r.r.pipe = c.pipe;
    orv::gfx_v9_0_ring_emit_hdp_flush(&r.r);
    if (!c.mask) {
      EXPECT_TRUE(r.out().empty());
      continue;
    }
    // WAIT_REG_MEM: operation 1 (write, then wait), register space, equal.
    EXPECT_EQ(r.out(), (std::vector<u32>{0xC0053C00, 1u << 6 | c.engine << 8 | 3, 0x51, 0x52, c.mask, c.mask, 0x20}))
        << c.me << "." << c.pipe;
  }
}

namespace gfx9_packets_test {
int chip_flushes = 0;
void count_flush(orv::zeduve_device*, orv::zeduve_ring*) { ++chip_flushes; }
const orv::zeduve_hdp_funcs kHdp = {.flush_hdp = count_flush};
}  // namespace gfx9_packets_test

// The device's HDP flush for a ring goes through the ring when the ring can
// emit one (the same write-then-wait as above, nothing written by the CPU);
// a ring without its own (the KIQ) and no ring at all use the chip's flush.
TEST(Gfx9Packets, device_hdp_flush_goes_through_a_ring_that_emits_one) {
  using namespace gfx9_packets_test;
  auto a = device();
  a->nbio.funcs = &kNbio;
  a->nbio.hdp_flush_reg = &kMasks;
  a->hdp_funcs = &kHdp;
  struct Case {
    const orv::zeduve_ring_funcs* f;   // null: no ring
    size_t ring_dwords;
    int chip_flushes;
  } cases[] = {{&orv::gfx_v9_0_ring_funcs_gfx, 7, 0}, {&orv::gfx_v9_0_ring_funcs_compute, 7, 0},
               {&orv::gfx_v9_0_ring_funcs_kiq, 0, 1}, {nullptr, 0, 1}};
  for (const Case& c : cases) {
    chip_flushes = 0;
    Ring r(a.get(), c.f ? c.f : &orv::gfx_v9_0_ring_funcs_gfx);
    r.r.me = c.f == &orv::gfx_v9_0_ring_funcs_compute ? 1 : 0;
    orv::zeduve_device_flush_hdp(a.get(), c.f ? &r.r : nullptr);
    EXPECT_EQ(r.out().size(), c.ring_dwords) << c.ring_dwords << " " << c.chip_flushes;
    EXPECT_EQ(chip_flushes, c.chip_flushes) << c.ring_dwords;
  }
}

TEST(Gfx9Packets, map_queues_carries_queue_pipe_me_and_doorbell) {
  using namespace gfx9_packets_test;
  auto a = device();
  orv::zeduve_bo mqd = {};
  mqd.kernel_bus = 0x80001000;   // no memory manager: the bus address is the GPU offset
  Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
  orv::zeduve_ring target = {};
  target.funcs = &orv::gfx_v9_0_ring_funcs_compute;
  target.me = 1;
  target.pipe = 2;
  target.queue = 3;
  target.doorbell_index = 0x10;
  target.mqd_obj = &mqd;
  target.wptr_offs = 6;   // 0xFFFFFFF0 + 24: carries into the high word
  orv::gfx_v9_0_kiq_map_queues(&k.r, &target);
  EXPECT_EQ(k.out(), (std::vector<u32>{0xC005A200, 0x20026000, 0x40, 0x80001000, 0, 0x8, 0x1}));
  target.me = 2;
  Ring k2(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
  orv::gfx_v9_0_kiq_map_queues(&k2.r, &target);
  EXPECT_EQ(k2.out()[1], 0x20066000u);
  // A gfx ring is addressed with engine select 4.
  target.me = 1;
  target.funcs = &orv::gfx_v9_0_ring_funcs_gfx;
  Ring k3(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
  orv::gfx_v9_0_kiq_map_queues(&k3.r, &target);
  EXPECT_EQ(k3.out()[1], 0x20026000u | 0x10000000u);
}

TEST(Gfx9Packets, unmap_status_resources_and_tlb_packets) {
  using namespace gfx9_packets_test;
  auto a = device();
  orv::zeduve_ring target = {};
  target.funcs = &orv::gfx_v9_0_ring_funcs_compute;
  target.doorbell_index = 0x11;
  {
    Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_kiq_unmap_queues(&k.r, &target, orv::RESET_QUEUES, 0x123456789ull, 0x55);
    EXPECT_EQ(k.out(), (std::vector<u32>{0xC004A300, 0x20000001, 0x44, 0, 0, 0}));
  }
  {
    Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_kiq_unmap_queues(&k.r, &target, orv::PREEMPT_QUEUES_NO_UNMAP, 0x123456789ull, 0x900000055ull);
    EXPECT_EQ(k.out(), (std::vector<u32>{0xC004A300, 0x20000003, 0x44, 0x23456789, 0x1, 0x55}));
  }
  {
    Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_kiq_query_status(&k.r, &target, 0x200000008ull, 0x300000004ull);
    EXPECT_EQ(k.out(), (std::vector<u32>{0xC005A400, 0x80000000, 0x44, 0x8, 0x2, 0x4, 0x3}));
    target.funcs = &orv::gfx_v9_0_ring_funcs_gfx;
    Ring g(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_kiq_query_status(&g.r, &target, 0, 0);
    EXPECT_EQ(g.out()[2], 0x44u | 0x08000000u);
  }
  {
    Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_kiq_set_resources(&k.r, 0xF0000000Full);
    EXPECT_EQ(k.out(), (std::vector<u32>{0xC006A000, 0, 0xF, 0xF, 0, 0, 0, 0}));
  }
  {
    Ring k(a.get(), &orv::gfx_v9_0_ring_funcs_kiq);
    orv::gfx_v9_0_kiq_invalidate_tlbs(&k.r, 0x8001, 2, true);
    orv::gfx_v9_0_kiq_invalidate_tlbs(&k.r, 0x10, 0, false);
    EXPECT_EQ(k.out(), (std::vector<u32>{0xC0009800, 0x40100031, 0xC0009800, 0x201}));
  }
  // The sizes the table tells the callers to reserve.
  EXPECT_EQ(orv::gfx_v9_0_kiq_pm4_funcs.set_resources_size, 8u);
  EXPECT_EQ(orv::gfx_v9_0_kiq_pm4_funcs.map_queues_size, 7u);
  EXPECT_EQ(orv::gfx_v9_0_kiq_pm4_funcs.unmap_queues_size, 6u);
  EXPECT_EQ(orv::gfx_v9_0_kiq_pm4_funcs.query_status_size, 7u);
  EXPECT_EQ(orv::gfx_v9_0_kiq_pm4_funcs.invalidate_tlbs_size, 2u);
}
