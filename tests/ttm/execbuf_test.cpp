// Reserving lists of buffers: duplicates, contention without a ticket, the
// wound/wait slow path, and two threads taking overlapping lists in
// opposite orders.
#include "include/drm/ttm/ttm_execbuf_util.h"
#include "include/kernel/sched.h"
#include "ttm_fixture.h"

namespace {

using namespace ttmtest;

class Execbuf : public TtmTest {};

// The list links live inside the vector's elements and point back at head. The vector is sized
// once and must not grow, and a List must not be copied or moved while linked, or the links would
// refer to the old object.
struct List {
  list_head head;
  std::vector<ttm_validate_buffer> entries;
  explicit List(const std::vector<ttm_buffer_object*>& bos, u32 num_shared = 1) : entries(bos.size()) {
    INIT_LIST_HEAD(&head);
    for (size_t i = 0; i < bos.size(); ++i) {
      entries[i].bo = bos[i];
      entries[i].num_shared = num_shared;
      list_add_tail(&entries[i].head, &head);
    }
  }
  // Walks the links, not the vector, so it shows reordering and removals made by the reservation
  // code, while entries keeps the original positions.
  std::vector<ttm_buffer_object*> order() {
    std::vector<ttm_buffer_object*> out;
    for (list_head* p = head.next; p != &head; p = p->next) out.push_back(list_entry(p, ttm_validate_buffer, head)->bo);
    return out;
  }
};

// Tells whether the buffer is reserved by anyone, not by whom.
bool locked(ttm_buffer_object* bo) { return dma_resv_is_locked(bo->base.resv); }

// Each buffer comes with a reference that the caller gives back through put_all.
std::vector<ttm_buffer_object*> make_bos(int n) {
  std::vector<ttm_buffer_object*> bos;
  for (int i = 0; i < n; ++i) bos.push_back(make_bo(4096, TTM_PL_TT));
  return bos;
}

void put_all(const std::vector<ttm_buffer_object*>& bos) {
  for (auto* b : bos) ttm_bo_put(b);
}

TEST_F(Execbuf, duplicate_entry_moves_to_the_duplicates_list) {
  run([] {
    auto bos = make_bos(2);
    List l({bos[0], bos[1], bos[0]});
    list_head dups;
    INIT_LIST_HEAD(&dups);
    ww_acquire_ctx ticket;
    ASSERT_EQ(ttm_eu_reserve_buffers(&ticket, &l.head, true, &dups), 0);
    EXPECT_EQ(l.order(), (std::vector<ttm_buffer_object*>{bos[0], bos[1]}));
    ASSERT_FALSE(list_empty(&dups));
    // The second mention of bos[0] is the one moved, and the first stays on the main list. The
    // backoff below therefore meets each buffer once and unlocks it once.
    EXPECT_EQ(list_entry(dups.next, ttm_validate_buffer, head), &l.entries[2]);
    EXPECT_TRUE(locked(bos[0]) && locked(bos[1]));
    ttm_eu_backoff_reservation(&ticket, &l.head);
    EXPECT_FALSE(locked(bos[0]) || locked(bos[1]));
    put_all(bos);
  });
}

TEST_F(Execbuf, without_a_ticket_a_held_buffer_gives_minus_16_and_nothing_stays_reserved) {
  run([] {
    auto bos = make_bos(3);
    // The held buffer is last in the list, so the first two can be taken before the failure and
    // have to be given back.
    ASSERT_TRUE(dma_resv_trylock(bos[2]->base.resv));  // held elsewhere
    List l(bos);
    // -16 is -EBUSY. With no ticket there is no wound/wait ordering to make waiting for a held
    // buffer deadlock-free, so the call fails at once.
    EXPECT_EQ(ttm_eu_reserve_buffers(nullptr, &l.head, false, nullptr), -16);
    EXPECT_FALSE(locked(bos[0]) || locked(bos[1]));
    dma_resv_unlock(bos[2]->base.resv);
    // The same duplicate without a duplicates list is an error, and the
    // first instance is released.
    ww_acquire_ctx ticket;
    List twice({bos[0], bos[0]});
    // -114 is -EALREADY: the ticket already holds this reservation when the second entry asks for
    // it.
    EXPECT_EQ(ttm_eu_reserve_buffers(&ticket, &twice.head, false, nullptr), -114);
    EXPECT_FALSE(locked(bos[0]));
    put_all(bos);
  });
}

TEST_F(Execbuf, failed_slot_reservation_leaves_nothing_reserved) {
  run([] {
    auto bos = make_bos(2);
    List l(bos);
    l.entries[1].num_shared = 0x20000000;  // no block that large
    ww_acquire_ctx ticket;
    // -12 is -ENOMEM. The oversized request sits on the second entry, so the error arrives with
    // the first buffer already reserved and both must be released.
    EXPECT_EQ(ttm_eu_reserve_buffers(&ticket, &l.head, false, nullptr), -12);
    EXPECT_FALSE(locked(bos[0]) || locked(bos[1]));
    put_all(bos);
  });
}

TEST_F(Execbuf, fence_attaches_shared_or_exclusive_and_unlocks) {
  run([] {
    auto bos = make_bos(2);
    List l(bos);
    // A count of zero selects the exclusive slot. Entry 0 keeps the default of 1, so the same
    // fence lands in the shared list of bos[0] and the exclusive slot of bos[1].
    l.entries[1].num_shared = 0;
    ww_acquire_ctx ticket;
    ASSERT_EQ(ttm_eu_reserve_buffers(&ticket, &l.head, false, nullptr), 0);
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context + 50, 1);
    ttm_eu_fence_buffer_objects(&ticket, &l.head, f);
    EXPECT_FALSE(locked(bos[0]) || locked(bos[1]));
    EXPECT_EQ(dma_resv_shared_list(bos[0]->base.resv)->shared[0], f);
    EXPECT_EQ(dma_resv_excl_fence(bos[1]->base.resv), f);
    // Signalled before the buffers are put, so that their release doesn't find a fence still
    // pending.
    dma_fence_signal(f);
    dma_fence_put(f);
    put_all(bos);
    // An empty list counts as success, and no backoff is made for it.
    List empty({});
    EXPECT_EQ(ttm_eu_reserve_buffers(&ticket, &empty.head, false, nullptr), 0);
  });
}

// The older ticket holds the third buffer: the younger releases the first
// two, waits for the third on the slow path, takes it first and then the
// others.
std::vector<ttm_buffer_object*>* g_bos;
volatile int holder_state = 0;  // 1 holding, 2 released
int holder(void*) {
  ww_acquire_ctx older;
  ww_acquire_init(&older, &reservation_ww_class);
  EXPECT_EQ(dma_resv_lock((*g_bos)[2]->base.resv, &older), 0);
  // Set once the lock is held. The test polls for this value before it starts its own ticket,
  // which fixes both the contention and the age order.
  holder_state = 1;
  // Sleeping with the lock held gives the test thread time to run into it and start waiting.
  schedule_timeout_uninterruptible(10);
  dma_resv_unlock((*g_bos)[2]->base.resv);
  holder_state = 2;
  return 0;
}

TEST_F(Execbuf, buffer_held_by_an_older_ticket_is_taken_on_the_slow_path) {
  run([] {
    // Second round: the contended buffer's fence slots cannot be reserved
    // once it is taken, and the list ends with nothing locked.
    for (bool slots_fail : {false, true}) {
      auto bos = make_bos(3);
      // Points at a local of this loop pass, so the holder thread must be finished before the pass
      // ends.
      g_bos = &bos;
      holder_state = 0;
      // The holder's ticket is initialised first, so it is the older one.
      task_record* t = kthread_create(holder, nullptr, -1, "holder");
      wake_up_process(t);
      while (holder_state != 1) schedule_timeout_uninterruptible(1);
      List l(bos);
      if (slots_fail) l.entries[2].num_shared = 0x20000000;
      ww_acquire_ctx ticket;
      // In the failing round the oversized count is on the contended entry itself, so the error
      // comes after the wait and must also undo the lock won there.
      ASSERT_EQ(ttm_eu_reserve_buffers(&ticket, &l.head, false, nullptr), slots_fail ? -12 : 0);
      EXPECT_EQ(holder_state, 2) << "the slow path waited for the older ticket";
      if (slots_fail) {
        for (auto* b : bos) EXPECT_FALSE(locked(b));
      } else {
        EXPECT_EQ(l.order()[0], bos[2]) << "the contended buffer moved to the head";
        for (auto* b : bos) EXPECT_TRUE(locked(b));
        ttm_eu_backoff_reservation(&ticket, &l.head);
      }
      // Comes before put_all because the holder uses the buffers and reads the vector through
      // g_bos.
      kthread_stop(t);
      put_all(bos);
    }
  });
}

// Lives on the test's stack and is shared with one thread, which fills in rounds and done while
// the test polls done.
struct Worker {
  std::vector<ttm_buffer_object*> order;
  int rounds = 0;
  volatile int done = 0;
};

int reserve_loop(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  for (int i = 0; i < 40; ++i) {
    // Built afresh each round, since a contended reservation can reorder the links. Every attempt
    // thus starts from the worker's own order.
    List l(w->order);
    ww_acquire_ctx ticket;
    // A failure ends the loop early, leaving rounds below 40 for the test to notice. done is still
    // set, so the test doesn't wait out its full limit.
    if (ttm_eu_reserve_buffers(&ticket, &l.head, true, nullptr) != 0) break;
    for (auto* b : w->order) EXPECT_TRUE(locked(b));
    schedule_timeout_uninterruptible(1);  // hold the list a while
    ttm_eu_backoff_reservation(&ticket, &l.head);
    ++w->rounds;
  }
  w->done = 1;
  return 0;
}

TEST_F(Execbuf, two_threads_reserving_overlapping_lists_in_opposite_orders_both_finish) {
  run([&] {
    auto bos = make_bos(4);
    Worker a, b;
    a.order = {bos[0], bos[1], bos[2], bos[3]};
    b.order = {bos[3], bos[2], bos[1], bos[0]};
    machine->set_preemption(7);
    task_record* ta = kthread_create(reserve_loop, &a, -1, "fwd");
    task_record* tb = kthread_create(reserve_loop, &b, -1, "rev");
    wake_up_process(ta);
    wake_up_process(tb);
    // The limit turns a deadlock into a failed expectation. Two workers holding for one tick in
    // each of 40 rounds need roughly 80 ticks, far below 3000.
    for (int i = 0; i < 3000 && !(a.done && b.done); ++i) schedule_timeout_uninterruptible(1);
    machine->set_preemption(0);
    EXPECT_TRUE(a.done && b.done) << "a deadlock";
    // Both threads must be stopped before their counters are read and before a, b and the buffers
    // go away.
    kthread_stop(ta);
    kthread_stop(tb);
    EXPECT_EQ(a.rounds, 40);
    EXPECT_EQ(b.rounds, 40);
    for (auto* x : bos) EXPECT_FALSE(locked(x));
    put_all(bos);
  });
}

}  // namespace
