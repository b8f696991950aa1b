// The IB pools' sub-allocator: ring-order placement at the hole, reclaim
// behind fences, wrap-around, waiting for the oldest fences, and a random
// run checked against the intervals and fences it handed out.
#include <deque>
#include <random>
#include <vector>

#include "tests/gem/gem_fixture.h"

namespace gm {
namespace sa_test {

constexpr u32 kMB = 1u << 20;

class Sa : public CopyBoard {
 protected:
  zeduve_sa_manager m{};

  void init(u32 size = kMB, u32 align = 256) {
    start();
    ASSERT_EQ(zeduve_sa_bo_manager_init(adev(), &m, size, align, ZEDUVE_GEM_DOMAIN_GTT), 0);
  }
  zeduve_sa_bo* get(u32 size, u32 align = 256) {
    zeduve_sa_bo* sa = nullptr;
    EXPECT_EQ(zeduve_sa_bo_new(&m, &sa, size, align), 0);
    return sa;
  }
  // A fence of the test ring: signals a little later, when the engine
  // reaches it (never while the engine is stalled).
  dma_fence* ring_fence() {
    dma_fence* f = nullptr;
    EXPECT_EQ(rt::emit_fence(ring(), &f), 0);
    return f;
  }
  void done() {
    zeduve_sa_bo_manager_fini(adev(), &m);
    finish();
  }
};

TEST_F(Sa, pieces_go_one_after_another_and_sizes_are_bounded_by_the_manager) {
  board.run([&] {
    init();
    zeduve_sa_bo* a = get(100);
    zeduve_sa_bo* b = get(100);
    EXPECT_EQ(zeduve_sa_bo_offset(a), 0u);
    EXPECT_EQ(zeduve_sa_bo_offset(b), 256u);
    EXPECT_EQ(zeduve_sa_bo_gpu_addr(b), m.gpu_addr + 256);
    EXPECT_EQ(zeduve_sa_bo_cpu_addr(b), static_cast<u8*>(m.cpu_ptr) + 256);
    zeduve_sa_bo_free(adev(), &a, nullptr);
    zeduve_sa_bo_free(adev(), &b, nullptr);
    EXPECT_EQ(b, nullptr) << "the caller's pointer is cleared";
    // The whole manager when nothing is live; one byte more is refused
    // with one warning, however often it is asked.
    zeduve_sa_bo* all = get(kMB);
    EXPECT_EQ(zeduve_sa_bo_offset(all), 0u);
    zeduve_sa_bo_free(adev(), &all, nullptr);
    zeduve_sa_bo* none = reinterpret_cast<zeduve_sa_bo*>(1);
    EXPECT_EQ(zeduve_sa_bo_new(&m, &none, kMB + 1, 256), -EINVAL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(zeduve_sa_bo_new(&m, &none, kMB + 1, 256), -EINVAL);
    EXPECT_EQ(zeduve_sa_bo_new(&m, &none, 64, 512), -EINVAL) << "an alignment above the manager's";
    EXPECT_EQ(count_lines("zeduve_sa.cpp"), 2u) << "one warning for each check";
    done();
  });
}

TEST_F(Sa, signalled_pieces_come_back_at_once_and_the_ring_wraps_behind_them) {
  board.run([&] {
    init(64 * 1024);
    // Freed against a fence that has signalled: the space is free at once.
    dma_fence* f = ring_fence();
    ASSERT_TRUE(wait_ok(f));
    zeduve_sa_bo* a = get(1000);
    zeduve_sa_bo_free(adev(), &a, f);
    EXPECT_TRUE(list_empty(&m.olist));
    dma_fence_put(f);
    // Fill towards the end, each piece freed against a fence still running
    // (the ring's fence slots are few: two fences take turns).
    engine().fault().stall = true;
    std::vector<dma_fence*> fences = {ring_fence(), ring_fence()};
    u32 last = 0;
    for (int i = 0; i < 7; ++i) {
      zeduve_sa_bo* p = get(8192);
      last = zeduve_sa_bo_offset(p);
      zeduve_sa_bo_free(adev(), &p, fences[i & 1]);
    }
    EXPECT_EQ(last, 6u * 8192);

    // Nothing fits at the end: the allocation waits for the oldest fence.
    // Its pieces leave 8 KiB gaps and, with the 8 KiB left at the end,
    // 16 KiB from 48K on, which the allocation takes without waiting for the
    // second fence.
    const u64 t0 = board.machine->now_ns();
    board.machine->at_time(t0 + 2'000'000, [&] { engine().kick(); });
    zeduve_sa_bo* w = get(16384);
    EXPECT_EQ(zeduve_sa_bo_offset(w), 6u * 8192);
    EXPECT_GE(board.machine->now_ns(), t0 + 2'000'000) << "it waited for the fence";
    for (dma_fence* g : fences) {
      EXPECT_TRUE(wait_ok(g));
      dma_fence_put(g);
    }
    // Its piece ends the buffer: the next one wraps to the start.
    zeduve_sa_bo* x = get(16384);
    EXPECT_EQ(zeduve_sa_bo_offset(x), 0u);
    zeduve_sa_bo_free(adev(), &w, nullptr);
    zeduve_sa_bo_free(adev(), &x, nullptr);
    done();
  });
}

// A piece freed behind the hole comes back with the next allocation once
// its fence has signalled, not only when the ring comes round to it: until
// then it holds a reference to its fence (and through a scheduler's fence
// the job behind it).
TEST_F(Sa, the_next_allocation_hands_back_signalled_pieces_behind_the_hole) {
  board.run([&] {
    init(64 * 1024);
    engine().fault().stall = true;
    dma_fence* f = ring_fence();
    zeduve_sa_bo* a = get(1000);
    const u32 refs = kref_read(&f->refcount);   // ours and the ring's
    zeduve_sa_bo_free(adev(), &a, f);
    zeduve_sa_bo* b = get(1000);
    EXPECT_EQ(zeduve_sa_bo_offset(b), 1024u);
    EXPECT_EQ(kref_read(&f->refcount), refs + 1) << "the freed piece holds its fence";
    engine().kick();
    ASSERT_TRUE(wait_ok(f));
    zeduve_sa_bo* c = get(1000);
    EXPECT_EQ(zeduve_sa_bo_offset(c), 2048u) << "placed at the hole as before";
    EXPECT_EQ(kref_read(&f->refcount), 1u) << "the signalled piece went back: only ours is left";
    u32 pieces = 0;
    for (list_head* pos = m.olist.next; pos != &m.olist; pos = pos->next) ++pieces;
    EXPECT_EQ(pieces, 2u);
    zeduve_sa_bo_free(adev(), &b, nullptr);
    zeduve_sa_bo_free(adev(), &c, nullptr);
    dma_fence_put(f);
    done();
  });
}

// A request behind a piece that is still live (a hung job's IB) goes past
// it to the space its signalled neighbours leave, though these were handed
// back before the request looked: a 64 KiB manager of four 16 KiB pieces,
// each freed without a fence ('n'), kept live ('L') or freed against a
// fence f ('f'); a 16 KiB piece Q wraps to the start, f signals, and the
// next 16 KiB request must not sleep for something else to be freed.
struct PastLive {
  const char* fates;
  u32 q, r;   // offsets of Q and of the request after f signalled
};
class SaPastLive : public Sa, public ::testing::WithParamInterface<PastLive> {};

struct Request {
  zeduve_sa_manager* m;
  zeduve_sa_bo* sa = nullptr;
  bool done = false;
};
int request_16k(void* data) {
  auto* r = static_cast<Request*>(data);
  EXPECT_EQ(zeduve_sa_bo_new(r->m, &r->sa, 16384, 256), 0);
  r->done = true;
  return 0;
}

TEST_P(SaPastLive, a_request_finds_the_space_past_a_live_piece) {
  const PastLive& c = GetParam();
  board.run([&] {
    init(64 * 1024);
    dma_fence* f = make_gate();
    zeduve_sa_bo* p[4];
    for (auto*& x : p) x = get(16384);
    std::vector<zeduve_sa_bo*> live;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(zeduve_sa_bo_offset(p[i]), 16384u * i);
      if (c.fates[i] == 'n') zeduve_sa_bo_free(adev(), &p[i], nullptr);
      else if (c.fates[i] == 'f') zeduve_sa_bo_free(adev(), &p[i], f);
      else live.push_back(p[i]);
    }
    zeduve_sa_bo* q = get(16384);
    EXPECT_EQ(zeduve_sa_bo_offset(q), c.q);
    dma_fence_signal(f);
    Request req{&m};
    task_record* t = kthread_create(request_16k, &req, -1, "sa_request");
    ASSERT_FALSE(IS_ERR(t));
    wake_up_process(t);
    schedule_timeout_uninterruptible(20);
    EXPECT_TRUE(req.done) << "the request sleeps though space is free";
    // Unblock a sleeping request so the run ends.
    for (auto*& x : live) zeduve_sa_bo_free(adev(), &x, nullptr);
    schedule_timeout_uninterruptible(5);
    ASSERT_TRUE(req.done);
    if (req.sa) EXPECT_EQ(zeduve_sa_bo_offset(req.sa), c.r);
    EXPECT_EQ(kref_read(&f->refcount), 1u) << "the signalled pieces went back";
    zeduve_sa_bo_free(adev(), &req.sa, nullptr);
    zeduve_sa_bo_free(adev(), &q, nullptr);
    EXPECT_TRUE(list_empty(&m.olist));
    dma_fence_put(f);
    done();
  });
}

INSTANTIATE_TEST_SUITE_P(
    fates, SaPastLive,
    ::testing::Values(PastLive{"nLff", 0, 32768},   // the hung IB at 16K, two pieces after it on f
                      PastLive{"nLnf", 0, 32768},   // one piece gone at once, the next on f
                      PastLive{"nLfL", 0, 32768},   // a piece on f between two live ones
                      PastLive{"nLLf", 0, 49152}),  // the space at the buffer's end
    [](const ::testing::TestParamInfo<PastLive>& i) { return std::string(i.param.fates); });

// A request that sleeps with nothing to wait for (every piece live) wakes
// when a piece past a live one is freed without a fence, and takes it.
TEST_F(Sa, a_sleeping_request_wakes_for_space_freed_past_a_live_piece) {
  board.run([&] {
    init(64 * 1024);
    zeduve_sa_bo* p[4];
    for (auto*& x : p) x = get(16384);
    Request req{&m};
    task_record* t = kthread_create(request_16k, &req, -1, "sa_request");
    ASSERT_FALSE(IS_ERR(t));
    wake_up_process(t);
    schedule_timeout_uninterruptible(5);
    EXPECT_FALSE(req.done) << "the pool is full";
    zeduve_sa_bo_free(adev(), &p[2], nullptr);
    schedule_timeout_uninterruptible(5);
    EXPECT_TRUE(req.done) << "the request sleeps though space is free";
    zeduve_sa_bo_free(adev(), &p[0], nullptr);   // unblocks a sleeping request
    schedule_timeout_uninterruptible(5);
    ASSERT_TRUE(req.done);
    if (req.sa) EXPECT_EQ(zeduve_sa_bo_offset(req.sa), 32768u);
    for (int i : {1, 3}) zeduve_sa_bo_free(adev(), &p[i], nullptr);
    zeduve_sa_bo_free(adev(), &req.sa, nullptr);
    EXPECT_TRUE(list_empty(&m.olist));
    done();
  });
}

TEST_F(Sa, fini_with_fenced_pieces_clears_anyway) {
  board.run([&] {
    init(64 * 1024);
    engine().fault().stall = true;
    zeduve_sa_bo* p = get(4096);
    dma_fence* g = ring_fence();
    zeduve_sa_bo_free(adev(), &p, g);
    zeduve_sa_bo_manager_fini(adev(), &m);
    EXPECT_EQ(count_lines("zeduve: sa_manager is not empty, clearing anyway"), 1u);
    EXPECT_EQ(m.size, 0u);
    EXPECT_EQ(m.bo, nullptr);
    zeduve_sa_bo_manager_fini(adev(), &m);
    EXPECT_EQ(count_lines("zeduve: no bo for sa manager"), 1u);
    engine().kick();
    EXPECT_TRUE(wait_ok(g));
    dma_fence_put(g);
    finish();
  });
}

// Random runs: pieces freed oldest first without a fence, against a fence
// that has signalled, or against one still running.  Every piece handed
// out is aligned, inside the manager, and overlaps no piece that is live
// or whose fence had not signalled when the piece came back.
TEST_F(Sa, random_runs_never_hand_out_space_that_is_still_held) {
  board.run([&] {
    init(256 * 1024);
    struct Held {
      zeduve_sa_bo* sa;
      u32 s, e;
      dma_fence* fence;   // reference while held by the check
    };
    std::deque<Held> live;
    std::vector<Held> fenced;
    std::mt19937 rng(7);
    const u32 aligns[] = {1, 4, 16, 64, 256};
    for (int step = 0; step < 1500; ++step) {
      if (live.size() < 10 && (live.empty() || rng() % 3)) {
        const u32 size = 1 + rng() % 9000, align = aligns[rng() % 5];
        zeduve_sa_bo* sa = get(size, align);
        ASSERT_NE(sa, nullptr) << step;
        const u32 s = zeduve_sa_bo_offset(sa), e = s + size;
        ASSERT_EQ(zeduve_sa_bo_size(sa), size);
        ASSERT_EQ(s % align, 0u) << step;
        ASSERT_LE(e, 256u * 1024) << step;
        for (const Held& h : live) ASSERT_TRUE(e <= h.s || s >= h.e) << "overlaps a live piece at " << step;
        for (const Held& h : fenced)
          if (!dma_fence_is_signaled(h.fence)) ASSERT_TRUE(e <= h.s || s >= h.e) << "overlaps a fenced piece " << step;
        live.push_back({sa, s, e, nullptr});
      } else {
        Held h = live.front();
        live.pop_front();
        const u32 kind = rng() % 3;
        dma_fence* f = kind == 0 ? nullptr : ring_fence();
        if (kind == 1) ASSERT_TRUE(wait_ok(f));
        zeduve_sa_bo_free(adev(), &h.sa, f);
        if (f) fenced.push_back({nullptr, h.s, h.e, f});
      }
      // Forget fenced pieces long signalled.
      for (size_t i = 0; i < fenced.size();)
        if (fenced.size() > 64 && dma_fence_is_signaled(fenced[i].fence)) {
          dma_fence_put(fenced[i].fence);
          fenced.erase(fenced.begin() + static_cast<long>(i));
        } else {
          ++i;
        }
    }
    while (!live.empty()) {
      zeduve_sa_bo_free(adev(), &live.front().sa, nullptr);
      live.pop_front();
    }
    for (Held& h : fenced) {
      EXPECT_TRUE(wait_ok(h.fence));
      dma_fence_put(h.fence);
    }
    // Everything came back: the whole manager fits again.
    zeduve_sa_bo* all = get(256 * 1024);
    EXPECT_EQ(zeduve_sa_bo_offset(all), 0u);
    zeduve_sa_bo_free(adev(), &all, nullptr);
    EXPECT_TRUE(list_empty(&m.olist));
    done();
  });
}

}  // namespace sa_test
}  // namespace gm
