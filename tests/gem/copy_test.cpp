// The copy-engine path: copies between resources through the two GTT
// transfer windows, copies between addresses, fills, and the buffer-move
// switch, executed by the test copy engine through the model's translator.
#include <cstring>
#include <vector>

#include "tests/gem/gem_fixture.h"

namespace gm {
namespace copy_test {

using Copy = CopyBoard;
using Packet = sim::RingEngine::CopyPacket;

constexpr u64 kMB = 1ull << 20;

// The CPU view of a placed buffer, mapped for the test.
struct Map {
  // The caller's reference keeps the buffer alive; Map takes none, so it must go out of scope
  // before the buffer is dropped.
  zeduve_bo* bo;
  u8* p = nullptr;
  ttm_bo_kmap_obj obj{};
  explicit Map(zeduve_bo* b) : bo(b) {
    // Maps the whole resource from page 0, so offsets into p are offsets into the buffer. EXPECT
    // is used because the ASSERT macros return from the function, which a constructor cannot do.
    EXPECT_EQ(ttm_bo_kmap(&b->tbo, 0, b->tbo.resource->num_pages, &obj), 0);
    bool io = false;
    p = static_cast<u8*>(ttm_kmap_obj_virtual(&obj, &io));
  }
  ~Map() { ttm_bo_kunmap(&obj); }
};

// Fills the buffer so that each word depends on its position: word i is the seed XOR the low 32
// bits of i * 2654435761. The multiplier is odd, so no two words of a buffer repeat and a page
// landing in the wrong place shows up. With seed 0x1234, word 1 is 0x9E3779B1 ^ 0x1234 =
// 0x9E376B85. Two different seeds give buffers that differ in every word, which is why
// destinations get seed 0 before a copy.
void pattern(zeduve_bo* bo, u32 seed) {
  Map m(bo);
  const u64 n = zeduve_bo_size(bo) / 4;
  for (u64 i = 0; i < n; ++i) {
    const u32 v = seed ^ static_cast<u32>(i * 2654435761u);
    std::memcpy(m.p + 4 * i, &v, 4);
  }
}

// Index of the first byte where dst[doff..] differs from src[soff..] over n bytes, or -1.
long long first_difference(zeduve_bo* src, u64 soff, zeduve_bo* dst, u64 doff, u64 n) {
  // Both views stay mapped until the return. Nothing checks the ranges: soff + n and doff + n must
  // lie within their buffers.
  Map a(src), b(dst);
  for (u64 i = 0; i < n; ++i)
    if (a.p[soff + i] != b.p[doff + i]) return static_cast<long long>(i);
  return -1;
}

// Starts a copy between the places the two buffers occupy now, since it passes their current
// resources. It does not wait: the caller waits on *f before it looks at the bytes, then puts it.
// A fence can come back along with an error, when earlier chunks had already gone out.
int copy(zeduve_bo* src, u64 soff, zeduve_bo* dst, u64 doff, u64 size, bool tmz, dma_fence** f) {
  const zeduve_copy_mem s = {&src->tbo, src->tbo.resource, soff};
  const zeduve_copy_mem d = {&dst->tbo, dst->tbo.resource, doff};
  return zeduve_ttm_copy_mem_to_mem(zt::Board::adev(), &s, &d, size, tmz, nullptr, f);
}

void drop(zeduve_bo*& bo) { zeduve_bo_unref(&bo); }

TEST_F(Copy, five_mb_between_unbound_page_arrays_takes_three_chunks_through_both_windows) {
  board.run([&] {
    start();
    zeduve_device* a = adev();
    zeduve_bo* src = make_bo(5 * kMB, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* dst = make_bo(5 * kMB, ZEDUVE_GEM_DOMAIN_GTT);
    ASSERT_EQ(src->tbo.resource->start, ZEDUVE_BO_INVALID_OFFSET) << "no GART range: the windows are needed";
    ASSERT_EQ(dst->tbo.resource->start, ZEDUVE_BO_INVALID_OFFSET);
    pattern(src, 0x1234);
    pattern(dst, 0);
    // The checks below index packets from 0, so anything the engine did during setup has to be
    // forgotten first.
    engine().clear_copy_packets();
    dma_fence* f = nullptr;
    ASSERT_EQ(copy(src, 0, dst, 0, 5 * kMB, false, &f), 0);
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    const std::vector<Packet>& p = engine().copy_packets();
    // A window has 512 entries of 4096 bytes, 2 MB in all, so 5 MB goes as 2 + 2 + 1 MB, and 3
    // chunks of 3 packets make 9.
    ASSERT_EQ(p.size(), 9u) << "per chunk two window updates and one copy";
    const u64 table = zeduve_bo_gpu_offset(a->gart.bo);
    const u64 chunk[] = {2 * kMB, 2 * kMB, 1 * kMB};
    for (int c = 0; c < 3; ++c) {
      const Packet& w0 = p[3 * c], &w1 = p[3 * c + 1], &data = p[3 * c + 2];
      EXPECT_EQ(w0.dst, table) << "window 0's entries";
      // Window 1's entries follow window 0's 512 entries of 8 bytes, hence 4096 bytes into the
      // table.
      EXPECT_EQ(w1.dst, table + 4096) << "window 1's entries";
      // One 8-byte entry per page: a 2 MB chunk writes 512 * 8 = 4096 bytes, the last 1 MB chunk
      // 256 * 8 = 2048.
      EXPECT_EQ(w0.bytes, chunk[c] / 4096 * 8);
      EXPECT_EQ(w1.bytes, chunk[c] / 4096 * 8);
      EXPECT_EQ(data.src, a->gmc.gart_start);
      // The data copy has the same two addresses in every chunk; only the entries behind them
      // change. An update must therefore not overtake the copy of the chunk before it.
      EXPECT_EQ(data.dst, a->gmc.gart_start + 2 * kMB);
      EXPECT_EQ(data.bytes, chunk[c]) << c;
      for (const Packet* q : {&w0, &w1, &data}) EXPECT_FALSE(q->faulted);
    }
    EXPECT_EQ(first_difference(src, 0, dst, 0, 5 * kMB), -1) << "every byte arrived";
    // The window entries the engine wrote are the last chunk's pages.
    const u64* e = static_cast<const u64*>(zeduve_gart_table_ptr(a));
    // The last chunk starts at 4 MB, which is page 4 MB / 4096 = 1024 of each buffer. The mask
    // keeps address bits 12 to 47 and drops the flag bits around them; e[512] is the first entry
    // of window 1.
    EXPECT_EQ(e[0] & 0x0000FFFFFFFFF000ull, src->tbo.ttm->dma_address[1024] & 0x0000FFFFFFFFF000ull);
    EXPECT_EQ(e[512] & 0x0000FFFFFFFFF000ull, dst->tbo.ttm->dma_address[1024] & 0x0000FFFFFFFFF000ull);
    EXPECT_EQ(board.gpu->mc_faults(), 0u);
    drop(src);
    drop(dst);
    finish();
  });
}

TEST_F(Copy, an_offset_into_a_page_shortens_each_chunk_and_a_wrong_window_entry_copies_other_bytes) {
  board.run([&] {
    start();
    zeduve_device* a = adev();
    zeduve_bo* src = make_bo(4 * kMB, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* dst = make_bo(4 * kMB, ZEDUVE_GEM_DOMAIN_GTT);
    pattern(src, 0xBEEF);
    pattern(dst, 0);
    engine().clear_copy_packets();
    dma_fence* f = nullptr;
    ASSERT_EQ(copy(src, 100, dst, 0, 3 * kMB, false, &f), 0);
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    // Also serves as the chunk counter: while it is empty, the packet at hand is the first data
    // copy.
    std::vector<u32> data;
    for (const Packet& p : engine().copy_packets())
      if (p.src >= a->gmc.gart_start && p.src < a->gmc.gart_start + 2 * kMB) {
        // The first chunk keeps the in-page offset; the second starts on a page.
        EXPECT_EQ(p.src, a->gmc.gart_start + (data.empty() ? 100 : 0));
        data.push_back(p.bytes);
      }
    ASSERT_EQ(data.size(), 2u);
    // The offset uses up 100 bytes of the first window, leaving 2097152 - 100 = 2097052 for data.
    // The rest, 3145728 - 2097052 = 1048676, is 1 MB + 100, and it starts at source offset 100 +
    // 2097052 = 2 MB, on a page boundary.
    EXPECT_EQ(data[0], 2 * kMB - 100);
    EXPECT_EQ(data[1], kMB + 100);
    EXPECT_EQ(first_difference(src, 100, dst, 0, 3 * kMB), -1);

    // The same copy while the model sees window 0 one page off: a copy
    // through a wrong entry lands other bytes.
    pattern(dst, 0);
    // Only the model's view moves; the driver goes on using the old gart_start. An address k pages
    // above it now resolves through entry k - 1, and the first page falls below the aperture. The
    // destination was patterned afresh, so bytes left by the first copy cannot pass for a result.
    sim::Gpu::McApertures m = board.gpu->mc_apertures();
    m.gart_start += 4096;
    m.gart_end += 4096;
    board.gpu->set_mc_apertures(m);
    ASSERT_EQ(copy(src, 0, dst, 0, kMB, false, &f), 0);
    (void)dma_fence_wait_timeout(f, false, 2000);
    dma_fence_put(f);
    EXPECT_NE(first_difference(src, 0, dst, 0, kMB), -1);
    // Works the apertures out again from the device's own layout, undoing the shift before the
    // buffers go and the board is taken down.
    program_mc();
    drop(src);
    drop(dst);
    finish();
  });
}

// Runs the same 1 MB copy twice, plain and then trusted. VRAM already has an address the engine
// can use, so the plain copy is a single packet, while the trusted one must go through window
// entries, because those carry the trusted bit.
TEST_F(Copy, vram_to_vram_uses_no_window_unless_trusted) {
  board.run([&] {
    start();
    zeduve_device* a = adev();
    zeduve_bo* src = make_bo(kMB, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED);
    zeduve_bo* dst = make_bo(kMB, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED);
    pattern(src, 0x77);
    pattern(dst, 0);
    engine().clear_copy_packets();
    dma_fence* f = nullptr;
    ASSERT_EQ(copy(src, 0, dst, 0, kMB, false, &f), 0);
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    ASSERT_EQ(engine().copy_packets().size(), 1u) << "addressed where they lie";
    const Packet p = engine().copy_packets()[0];
    // The resource's start counts pages, so it is scaled by 4096 before it is added to the start
    // of VRAM.
    EXPECT_EQ(p.src, a->gmc.vram_start + u64{src->tbo.resource->start} * 4096);
    EXPECT_EQ(p.flags_or_pattern, 0u);
    EXPECT_EQ(first_difference(src, 0, dst, 0, kMB), -1);

    // Trusted: both windows, entries with the trusted bit, a trusted copy.
    pattern(dst, 0);
    engine().clear_copy_packets();
    ASSERT_EQ(copy(src, 0, dst, 0, kMB, true, &f), 0);
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    // 1 MB fits in one chunk: two window updates, then the copy at index 2.
    ASSERT_EQ(engine().copy_packets().size(), 3u);
    EXPECT_EQ(engine().copy_packets()[2].flags_or_pattern, te::COPY_TMZ);
    const u64* e = static_cast<const u64*>(zeduve_gart_table_ptr(a));
    EXPECT_TRUE(e[0] & ZEDUVE_PTE_TMZ);
    EXPECT_TRUE(e[512] & ZEDUVE_PTE_TMZ);
    // A window entry holds the page's offset in VRAM plus vram_base_offset, unlike the plain copy
    // above, whose packet holds an address counted from vram_start.
    EXPECT_EQ(e[0] & 0x0000FFFFFFFFF000ull, u64{src->tbo.resource->start} * 4096 + a->vm_manager.vram_base_offset);
    EXPECT_EQ(first_difference(src, 0, dst, 0, kMB), -1);
    drop(src);
    drop(dst);
    finish();
  });
}

// Checks how a copy is cut at the packet limit, by packet sizes and addresses; the contents are
// not compared.
TEST_F(Copy, a_direct_eight_mb_copy_with_sdma3_limits_is_three_packets) {
  board.run([&] {
    start({.funcs = &rt::te_buffer_funcs_v3});
    zeduve_device* a = adev();
    zeduve_bo *src = nullptr, *dst = nullptr;
    u64 sa = 0, da = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8 * kMB, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &src, &sa, &cpu), 0);
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8 * kMB, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &dst, &da, nullptr), 0);
    engine().clear_copy_packets();
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_copy_buffer(ring(), sa, da, 8 * kMB, nullptr, &f, true, false, false), 0);
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    const std::vector<Packet>& p = engine().copy_packets();
    ASSERT_EQ(p.size(), 3u);
    // The limit is 0x3fffe0 = 4194272 bytes, 32 short of 4 MB. Two full packets cover 8388544 of
    // the 8388608 bytes, which leaves 64 for a third.
    EXPECT_EQ(p[0].bytes, 0x3fffe0u);
    EXPECT_EQ(p[1].bytes, 0x3fffe0u);
    EXPECT_EQ(p[2].bytes, 64u);
    EXPECT_EQ(p[1].src, sa + 0x3fffe0);
    EXPECT_EQ(p[2].dst, da + 2 * 0x3fffe0);
    zeduve_bo_free_kernel(&src, &sa, &cpu);
    zeduve_bo_free_kernel(&dst, &da, nullptr);
    finish();
  });
}

TEST_F(Copy, a_six_mb_fill_of_three_nodes_is_three_packets_in_an_ib_of_79_dwords) {
  board.run([&] {
    // A small VRAM keeps the filling loop short: at most 32 buffers of 2 MB fit.
    start({.vram = 64ull << 20});
    zeduve_device* a = adev();
    // Fill VRAM with 2 MB buffers (as long as there is room, so that none is
    // evicted), then free three that are not neighbours: the 6 MB buffer
    // gets those three nodes.
    std::vector<zeduve_bo*> held;
    zeduve_vram_mgr* mgr = &a->mman.vram_mgr;
    while (mgr->manager.size * 4096 - zeduve_vram_mgr_usage(mgr) >= 2 * kMB)
      held.push_back(make_bo(2 * kMB, ZEDUVE_GEM_DOMAIN_VRAM, 0, ttm_bo_type_kernel));
    ASSERT_GT(held.size(), 10u);
    // Buffers 0, 2, 3, 5, 6 and 8 stay in place around the holes, so the freed ranges cannot join
    // into a longer one.
    for (size_t i : {size_t(1), size_t(4), size_t(7)}) zeduve_bo_unref(&held[i]);
    zeduve_bo* six = make_bo(6 * kMB, ZEDUVE_GEM_DOMAIN_VRAM, 0, ttm_bo_type_kernel);
    ASSERT_EQ(six->tbo.resource->mem_type, TTM_PL_VRAM);
    zeduve_res_cursor cur;
    u32 nodes = 0;
    zeduve_res_first(six->tbo.resource, 0, 6 * kMB, &cur);
    // Each step skips all that is left of the current contiguous piece, so one turn of the loop
    // stands for one node.
    while (cur.remaining) {
      ++nodes;
      zeduve_res_next(&cur, cur.size);
    }
    ASSERT_EQ(nodes, 3u);
    engine().clear_copy_packets();
    ASSERT_EQ(zeduve_bo_reserve(six, true), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fill_buffer(six, 0x5A5A5A5Au, nullptr, &f), 0);
    const zeduve_sa_manager& pool = a->ib_pools[ZEDUVE_IB_POOL_DELAYED];
    const zeduve_sa_bo* ib = list_entry(pool.hole, zeduve_sa_bo, olist);
    // Three fill packets of 5 dwords plus 64 more make 79 dwords, or 316 bytes. The pool is looked
    // at right after the fill, before another allocation can move its hole.
    EXPECT_EQ(ib->eoffset - ib->soffset, (3u * 5 + 64) * 4) << "reserved dwords";
    zeduve_bo_unreserve(six);
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    ASSERT_EQ(engine().copy_packets().size(), 3u);
    for (const Packet& p : engine().copy_packets()) {
      EXPECT_EQ(p.op, te::OP_FILL);
      EXPECT_EQ(p.bytes, 2 * kMB);
      EXPECT_EQ(p.flags_or_pattern, 0x5A5A5A5Au);
      const u64 off = p.dst - a->gmc.vram_start;
      u32 w = 0;
      // Reads the VRAM file directly, past the engine's translation, and looks at the last dword
      // of each 2 MB piece: a fill that stopped short would miss it.
      ASSERT_TRUE(board.gpu->vram_file().read(off + 2 * kMB - 4, &w, 4));
      EXPECT_EQ(w, 0x5A5A5A5Au);
    }
    zeduve_bo_unref(&six);
    for (zeduve_bo*& bo : held) zeduve_bo_unref(&bo);
    finish();
  });
}

TEST_F(Copy, the_switch_sets_up_its_entity_once_and_not_during_a_reset) {
  board.run([&] {
    start({.switch_on = false});
    zeduve_device* a = adev();
    // While the switch is off the manager hands out only the VRAM the CPU can see; turning it on
    // widens that to all reported VRAM. Both sizes are in pages.
    EXPECT_EQ(a->mman.vram_mgr.manager.size, a->gmc.visible_vram_size / 4096);
    zeduve_ttm_set_buffer_funcs_status(a, true);
    ASSERT_TRUE(a->mman.buffer_funcs_enabled);
    // The fence context identifies the entity: setting the entity up a second time would show as a
    // new number.
    const u64 ctx = a->mman.entity.fence_context;
    EXPECT_EQ(a->mman.vram_mgr.manager.size, a->gmc.reported_vram_size / 4096);
    zeduve_ttm_set_buffer_funcs_status(a, true);
    EXPECT_EQ(a->mman.entity.fence_context, ctx) << "initialised once";
    a->in_gpu_reset = 1;
    zeduve_ttm_set_buffer_funcs_status(a, false);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled) << "nothing changes during a reset";
    a->in_gpu_reset = 0;
    // Without a copy ring the entity cannot be set up: the switch stays off.
    zeduve_ttm_set_buffer_funcs_status(a, false);
    // With no ring to take a scheduler from, the switch logs one line with -22, which is -EINVAL,
    // and leaves the flag off.
    a->mman.buffer_funcs_ring = nullptr;
    zeduve_ttm_set_buffer_funcs_status(a, true);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(count_lines("Failed setting up TTM BO move entity (-22)"), 1u);
    a->mman.buffer_funcs_ring = ring();
    finish();
  });
}

TEST_F(Copy, with_the_engine_off_copies_and_fills_fail_with_their_lines) {
  board.run([&] {
    start({.switch_on = false});
    zeduve_bo* src = make_bo(kMB, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* dst = make_bo(kMB, ZEDUVE_GEM_DOMAIN_GTT);
    // A non-null start value, so that the null check after the fill proves the fill wrote it.
    dma_fence* f = reinterpret_cast<dma_fence*>(1);
    EXPECT_EQ(copy(src, 0, dst, 0, kMB, false, &f), -EINVAL);
    EXPECT_EQ(count_lines("Trying to move memory with ring turned off."), 1u);
    ASSERT_EQ(zeduve_bo_reserve(src, true), 0);
    EXPECT_EQ(zeduve_fill_buffer(src, 0, nullptr, &f), -EINVAL);
    EXPECT_EQ(f, nullptr);
    zeduve_bo_unreserve(src);
    EXPECT_EQ(count_lines("Trying to clear memory with ring turned off."), 1u);
    // A scheduled copy on a ring whose scheduler is not ready.
    zeduve_ttm_set_buffer_funcs_status(adev(), true);
    // The switch is on this time, so the refusal comes from the scheduler's state alone. The log
    // line is the same one, which brings its count to 2.
    ring()->sched.ready = false;
    EXPECT_EQ(zeduve_copy_buffer(ring(), 0, 0, 4096, nullptr, &f, false, false, false), -EINVAL);
    EXPECT_EQ(count_lines("Trying to move memory with ring turned off."), 2u);
    ring()->sched.ready = true;
    // The record is not cleared anywhere in this test, so this covers every refused call above.
    EXPECT_TRUE(engine().copy_packets().empty());
    drop(src);
    drop(dst);
    finish();
  });
}

TEST_F(Copy, buffers_move_between_gtt_and_vram_by_the_engine_and_vram_is_cleared_and_poisoned) {
  board.run([&] {
    start();
    zeduve_device* a = adev();
    // Cleared at creation through the engine, over VRAM planted with 0xAA
    // (by a buffer that lay there before).
    const u64 vis = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
    zeduve_bo* old = make_bo(kMB, ZEDUVE_GEM_DOMAIN_VRAM, vis);
    {
      // The inner scope unmaps the buffer before it is dropped.
      Map m(old);
      std::memset(m.p, 0xAA, kMB);
    }
    // Remembers where the 0xAA bytes lie. Unless the next buffer lands on the same page, finding
    // zeros there would prove nothing about the clear.
    const u32 planted = old->tbo.resource->start;
    drop(old);
    // The two flags are tested at opposite ends of the buffer's stay in VRAM: the zero fill when
    // it is created, the poison once it has left.
    zeduve_bo* v = make_bo(kMB, ZEDUVE_GEM_DOMAIN_VRAM,
                           vis | ZEDUVE_GEM_CREATE_VRAM_CLEARED | ZEDUVE_GEM_CREATE_VRAM_WIPE_ON_RELEASE);
    ASSERT_EQ(v->tbo.resource->start, planted);
    ASSERT_EQ(v->tbo.resource->mem_type, TTM_PL_VRAM);
    (void)dma_resv_wait_timeout(v->tbo.base.resv, true, false, 2000);
    ASSERT_GE(engine().copy_packets().size(), 1u);
    EXPECT_EQ(engine().copy_packets().back().op, te::OP_FILL);
    const u64 off = u64{v->tbo.resource->start} * 4096;
    std::vector<u8> got(kMB);
    ASSERT_TRUE(board.gpu->vram_file().read(off, got.data(), got.size()));
    // The step is 3 less than a page, so the samples walk backwards through the pages: after byte
    // 0, sample k falls in page k - 1 at offset 4096 - 3k. The 257 samples touch all 256 pages.
    for (size_t i = 0; i < got.size(); i += 4093) ASSERT_EQ(got[i], 0) << i;
    // A move to GTT copies through the engine (the source has an address,
    // the destination's new range is bound: no window).
    pattern(v, 0x99);
    // A reference copy with the same pattern, since the move leaves no source buffer to compare
    // with.
    zeduve_bo* keep = make_bo(kMB, ZEDUVE_GEM_DOMAIN_GTT);
    pattern(keep, 0x99);
    engine().clear_copy_packets();
    ASSERT_EQ(zeduve_bo_reserve(v, true), 0);
    // This only states the wanted domain; the validate call below carries out the move.
    zeduve_bo_placement_from_domain(v, ZEDUVE_GEM_DOMAIN_GTT);
    ttm_operation_ctx ctx = {};
    ASSERT_EQ(ttm_bo_validate(&v->tbo, &v->placement, &ctx), 0);
    zeduve_bo_unreserve(v);
    ASSERT_EQ(v->tbo.resource->mem_type, TTM_PL_TT);
    (void)dma_resv_wait_timeout(v->tbo.base.resv, true, false, 2000);
    ASSERT_FALSE(engine().copy_packets().empty());
    EXPECT_EQ(engine().copy_packets()[0].op, te::OP_COPY);
    EXPECT_EQ(first_difference(keep, 0, v, 0, kMB), -1) << "the contents moved";
    // The old VRAM was poisoned behind the move.
    u32 w = 0;
    // The offset was worked out before the move, so it still points at the place the buffer left.
    ASSERT_TRUE(board.gpu->vram_file().read(off + 4, &w, 4));
    EXPECT_EQ(w, ZEDUVE_BO_POISON);
    drop(keep);
    drop(v);
    finish();
  });
}

// Tries the restore with no shadow, with a shadow that has no GART range and with a bound one;
// only the last may run, as a single IB.
TEST_F(Copy, a_page_table_is_restored_from_its_gtt_shadow_directly_on_the_ring) {
  board.run([&] {
    start();
    zeduve_device* a = adev();
    zeduve_bo_param bp = {};
    bp.size = 64 * 1024;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bp.flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
    bp.type = ttm_bo_type_kernel;
    // The buffer object is embedded in a larger zeduve_bo_vm, so the allocation has to be sized
    // for the outer type.
    bp.bo_ptr_size = sizeof(zeduve_bo_vm);
    zeduve_bo_vm* table = nullptr;
    ASSERT_EQ(zeduve_bo_create_vm(a, &bp, &table), 0);
    zeduve_bo* shadow = make_bo(64 * 1024, ZEDUVE_GEM_DOMAIN_GTT, 0, ttm_bo_type_kernel);
    // The restore is handed the table's list node, not the table itself.
    list_head* node = &table->shadow_list;
    dma_fence* f = reinterpret_cast<dma_fence*>(1);
    // Not yet bound: nothing to restore.
    EXPECT_EQ(zeduve_bo_restore_shadow(a, node, &f), -ENOENT);
    EXPECT_EQ(f, nullptr);
    table->shadow = shadow;
    EXPECT_EQ(zeduve_bo_restore_shadow(a, node, &f), -ENOENT) << "the shadow has no GART range";
    ASSERT_EQ(zeduve_bo_reserve(shadow, true), 0);
    // Binding gives the shadow the GART range that the previous attempt lacked, so the engine can
    // read it by address.
    ASSERT_EQ(zeduve_ttm_alloc_gart(&shadow->tbo), 0);
    zeduve_bo_unreserve(shadow);
    pattern(shadow, 0x5EAD);
    // A different seed makes every word of the table wrong until the restore rewrites it.
    pattern(&table->bo, 0);
    const u32 ibs = static_cast<u32>(engine().ibs_run());
    ASSERT_EQ(zeduve_bo_restore_shadow(a, node, &f), 0);
    ASSERT_TRUE(wait_ok(f));
    EXPECT_EQ(engine().ibs_run(), ibs + 1u);
    EXPECT_EQ(engine().copy_packets().back().bytes, 64u * 1024);
    dma_fence_put(f);
    EXPECT_EQ(first_difference(shadow, 0, &table->bo, 0, 64 * 1024), -1);
    // The test set this pointer without taking a reference, so it clears it before dropping the
    // shadow.
    table->shadow = nullptr;
    drop(shadow);
    zeduve_bo* t = &table->bo;
    drop(t);
    finish();
  });
}

// The copy engine's emitter as a ring that goes down mid-copy: once
// `emits_before_off` packets were emitted, the next emission finds the ring
// turned off (as a hang or a reset leaves its scheduler).
int emits_before_off = -1;
// Used only when the countdown stands at 0, so a test sets it before it starts the count.
zeduve_ring* ring_to_stop = nullptr;
// Passes each packet on to the ordinary emitter and counts down. From 3, the first three calls
// leave 2, 1 and 0; the fourth turns the scheduler off, still emits its packet and leaves -1, at
// which the hook does nothing more.
void emit_copy_then_stop(zeduve_ib* ib, u64 src, u64 dst, u32 bytes, bool tmz) {
  if (emits_before_off == 0 && ring_to_stop) ring_to_stop->sched.ready = false;
  if (emits_before_off >= 0) --emits_before_off;
  rt::te_emit_copy(ib, src, dst, bytes, tmz);
}
// The copy limit of 0x400000 bytes, 4 MB, is above the 2 MB window, so each chunk's data still
// goes as one packet and the countdown can be matched to chunks. Fills keep the ordinary emitter.
constexpr zeduve_buffer_funcs kStoppingFuncs = {0x400000, te::COPY_DW, emit_copy_then_stop,
                                                0x400000, te::FILL_DW, rt::te_emit_fill};

TEST_F(Copy, a_chunk_that_fails_returns_its_error_with_the_fence_of_the_chunks_before) {
  board.run([&] {
    start({.funcs = &kStoppingFuncs});
    zeduve_bo* src = make_bo(5 * kMB, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* dst = make_bo(5 * kMB, ZEDUVE_GEM_DOMAIN_GTT);
    pattern(src, 0x5151);
    pattern(dst, 0);
    engine().clear_copy_packets();
    // The first chunk's two window updates and its copy go out; the ring
    // is off when the second chunk's first window update is emitted.
    ring_to_stop = ring();
    emits_before_off = 3;
    dma_fence* f = nullptr;
    // The result is kept and checked further down, after the ring is running again: a failed check
    // must not leave the scheduler off for the teardown.
    const int r = copy(src, 0, dst, 0, 5 * kMB, false, &f);
    // The ring comes back (as after a reset) and runs what was queued.
    ring()->sched.ready = true;
    emits_before_off = -1;
    // Jobs queued while the scheduler was not ready need a wake-up to be picked up; the loop then
    // gives them up to 200 ticks to finish.
    drm_sched_wakeup(&ring()->sched);
    for (int i = 0; i < 200 && zeduve_job_live(); ++i) schedule_timeout_uninterruptible(1);
    EXPECT_EQ(r, -EINVAL);
    EXPECT_EQ(count_lines("Trying to move memory with ring turned off."), 1u);
    // The error does not cancel the work already sent, so the caller still gets a fence to wait on
    // and to put.
    ASSERT_NE(f, nullptr) << "the last good chunk's fence comes back";
    ASSERT_TRUE(wait_ok(f));
    dma_fence_put(f);
    EXPECT_EQ(first_difference(src, 0, dst, 0, 2 * kMB), -1) << "the first chunk arrived";
    u64 changed = 0;
    {
      Map m(dst);
      // Words 524288 to 1310719, from 2 MB to the end. The destination was patterned with seed 0,
      // so the untouched value is the bare product.
      for (u64 i = 2 * kMB / 4; i < 5 * kMB / 4; ++i) {
        u32 v;
        std::memcpy(&v, m.p + 4 * i, 4);
        changed += v != static_cast<u32>(i * 2654435761u);
      }
    }
    EXPECT_EQ(changed, 0u) << "nothing past the first chunk was copied";
    u64 data_copies = 0;
    // Size tells the data copies apart: window updates are at most 4096 bytes. A 1 MB last chunk
    // would not be counted here, but the comparison above would catch it.
    for (const Packet& q : engine().copy_packets()) data_copies += q.bytes == 2 * kMB;
    EXPECT_EQ(data_copies, 1u);
    drop(src);
    drop(dst);
    finish();
  });
}

}  // namespace copy_test
}  // namespace gm
