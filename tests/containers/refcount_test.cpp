// Reference counts that saturate and warn once per kind, rate-limited
// messages with their suppressed-callback report, and lock-less lists.
#include <gtest/gtest.h>

#include <string>

#include "include/kernel/kernel_services.h"
#include "include/kernel/llist.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/refcount.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

// Runs reference counts, rate limits and lock-less lists inside a simulated program and judges
// them by return values and counters while it runs and, where messages matter, by the text left on
// board(). count_of counts occurrences without overlap, so a test can show that a message came
// exactly once; its needle must not be empty, because the search moves on by the needle's length.
// Each test builds its own Machine and expects once-only warnings afresh, so the expected totals
// follow from the calls within that test.
int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

int released = 0;
void release(orv::kref*) { ++released; }

TEST(refcount, addition_on_zero_saturates_warns_once_and_never_releases) {
  orvtest::Machine m;
  m.run_program([] {
    orv::kref k;
    orv::refcount_set(&k.refcount, 0);
    orv::kref_get(&k);
    // 0xc0000000 is REFCOUNT_SATURATED read as unsigned. As a signed number it is -1073741824, far
    // from both 0 and INT32_MAX, so stray gets and puts do not bring it back to a releasing count.
    EXPECT_EQ(orv::kref_read(&k), 0xc0000000u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(orv::kref_put(&k, release), 0);
    EXPECT_EQ(orv::kref_read(&k), 0xc0000000u);  // every put on a saturated count saturates it again
    orv::refcount_t r;
    orv::refcount_set(&r, 0);
    orv::refcount_inc(&r);  // the same kind again: silent, still saturating
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);
  });
  EXPECT_EQ(released, 0);
  const std::string board = m.board();
  EXPECT_EQ(count_of(board, "refcount_t: addition on 0; use-after-free.\n"), 1) << board;
  EXPECT_EQ(count_of(board, "WARNING: at lib/refcount:"), 2) << board;  // addition, then underflow
  EXPECT_EQ(count_of(board, "refcount_t: underflow; use-after-free.\n"), 1) << board;
}

TEST(refcount, each_kind_has_its_text_and_its_own_once_flag) {
  orvtest::Machine m;
  m.run_program([] {
    orv::refcount_t r;
    orv::refcount_set(&r, 1);
    EXPECT_TRUE(orv::refcount_dec_and_test(&r));
    EXPECT_EQ(orv::refcount_read(&r), 0u);
    EXPECT_FALSE(orv::refcount_dec_and_test(&r));  // underflow: saturates
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);
    orv::refcount_set(&r, INT32_MAX);
    orv::refcount_inc(&r);  // overflow (kind 1)
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);
    orv::refcount_set(&r, INT32_MAX);
    EXPECT_TRUE(orv::refcount_inc_not_zero(&r));  // overflow (kind 0): same text, own flag
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);
    // Zero means the object is already on its way out, so this refuses, leaves 0 in place and adds
    // no warning, unlike refcount_inc on 0.
    orv::refcount_set(&r, 0);
    EXPECT_FALSE(orv::refcount_inc_not_zero(&r));
    EXPECT_EQ(orv::refcount_read(&r), 0u);
    orv::refcount_set(&r, 1);
    orv::refcount_dec(&r);  // plain decrement to 0: leak
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);
    orv::refcount_set(&r, 3);
    orv::refcount_dec(&r);
    EXPECT_EQ(orv::refcount_read(&r), 2u);
    orv::refcount_warn_saturate(&r, 17);
    orv::refcount_warn_saturate(&r, 17);
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);
  });
  const std::string board = m.board();
  EXPECT_EQ(count_of(board, "refcount_t: underflow; use-after-free.\n"), 1) << board;
  EXPECT_EQ(count_of(board, "refcount_t: saturated; leaking memory.\n"), 2) << board;
  EXPECT_EQ(count_of(board, "refcount_t: decrement hit 0; leaking memory.\n"), 1) << board;
  EXPECT_EQ(count_of(board, "refcount_t: unknown saturation event!?.\n"), 1) << board;
}

TEST(refcount, conditional_decrements) {
  orvtest::Machine m;
  m.run_program([] {
    orv::refcount_t r;
    orv::refcount_set(&r, 2);
    // dec_if_one acts only on the step from 1 to 0, while dec_not_one declines exactly that step,
    // so a caller can leave the last put to code that holds a lock.
    EXPECT_FALSE(orv::refcount_dec_if_one(&r));
    EXPECT_EQ(orv::refcount_read(&r), 2u);
    EXPECT_TRUE(orv::refcount_dec_not_one(&r));
    EXPECT_EQ(orv::refcount_read(&r), 1u);
    EXPECT_FALSE(orv::refcount_dec_not_one(&r));
    EXPECT_EQ(orv::refcount_read(&r), 1u);
    EXPECT_TRUE(orv::refcount_dec_if_one(&r));
    EXPECT_EQ(orv::refcount_read(&r), 0u);
    EXPECT_TRUE(orv::refcount_dec_not_one(&r));  // 0: underflow warning, count stays
    EXPECT_EQ(orv::refcount_read(&r), 0u);
    orv::refcount_set(&r, orv::REFCOUNT_SATURATED);
    EXPECT_TRUE(orv::refcount_dec_not_one(&r));
    EXPECT_EQ(orv::refcount_read(&r), 0xc0000000u);

    orv::spinlock_t lock;
    orv::refcount_set(&r, 2);
    EXPECT_FALSE(orv::refcount_dec_and_lock(&r, &lock));
    // The test reads bit 0x200 of the flags word as a sign of the lock: set while no spinlock is
    // held, clear while this one is.
    EXPECT_TRUE(orv::cpu::save_flags() & 0x200) << "lock left held";
    // 1 to 0 returns true with the lock still held, and the caller has to unlock; the put from 2
    // to 1 returned false and left nothing to release.
    EXPECT_TRUE(orv::refcount_dec_and_lock(&r, &lock));
    EXPECT_FALSE(orv::cpu::save_flags() & 0x200) << "lock not held on the last put";
    orv::spin_unlock(&lock);
    EXPECT_EQ(orv::refcount_read(&r), 0u);
    orv::mutex sleeping;
    orv::mutex_init(&sleeping);
    orv::refcount_set(&r, 2);
    EXPECT_FALSE(orv::refcount_dec_and_mutex_lock(&r, &sleeping));
    EXPECT_FALSE(orv::mutex_is_locked(&sleeping)) << "mutex taken though the count stays above 0";
    EXPECT_TRUE(orv::refcount_dec_and_mutex_lock(&r, &sleeping));
    EXPECT_TRUE(orv::mutex_is_locked(&sleeping)) << "mutex not held on the last put";
    EXPECT_EQ(orv::refcount_read(&r), 0u);
    orv::mutex_unlock(&sleeping);
    uint32_t flags = 0;
    orv::refcount_set(&r, 1);
    EXPECT_TRUE(refcount_dec_and_lock_irqsave(&r, &lock, flags));
    EXPECT_FALSE(orv::cpu::save_flags() & 0x200);
    spin_unlock_irqrestore(&lock, flags);
    EXPECT_TRUE(orv::cpu::save_flags() & 0x200);
  });
  EXPECT_EQ(count_of(m.board(), "refcount_t: underflow; use-after-free.\n"), 1);
}

// --- rate limits ---

int limited_call(orv::ratelimit_state* rs) { return orv::ratelimit_allow(rs, "limited_call"); }

TEST(ratelimit, window_lets_the_burst_through_and_reports_the_refused_count) {
  orvtest::Machine m;
  std::string board_before_window;
  m.run_program([&] {
    Delay(3);  // begin 0 means "not started": start at a non-zero tick
    static DEFINE_RATELIMIT_STATE(rs, orv::DEFAULT_RATELIMIT_INTERVAL, orv::DEFAULT_RATELIMIT_BURST);
    int allowed = 0;
    // Of 25 calls 10 pass and 15 are refused. The call 400 ticks later makes 16 refusals, and the
    // one at 510 opens a new window, prints the 16 and clears missed.
    for (int i = 0; i < 25; ++i) allowed += limited_call(&rs);
    EXPECT_EQ(allowed, 10);
    EXPECT_EQ(rs.missed, 15);
    Delay(400);
    EXPECT_EQ(limited_call(&rs), 0);  // still inside the window
    // Snapshot while the window is still open: it shows that refusals print nothing and that the
    // report waits for the next allowed call.
    board_before_window = sim::Machine::current()->board();
    Delay(110);
    EXPECT_EQ(limited_call(&rs), 1);
    EXPECT_EQ(rs.missed, 0);
    EXPECT_EQ(rs.printed, 1);
    // A window without refusals reports nothing.
    Delay(510);
    EXPECT_EQ(limited_call(&rs), 1);
  });
  EXPECT_EQ(count_of(board_before_window, "suppressed"), 0);
  EXPECT_EQ(count_of(m.board(), "limited_call: 16 callbacks suppressed\n"), 1) << m.board();
  EXPECT_EQ(count_of(m.board(), "suppressed"), 1);
}

TEST(ratelimit, interval_zero_never_refuses_burst_zero_always_refuses_and_release_flag_is_quiet) {
  orvtest::Machine m;
  m.run_program([] {
    Delay(1);
    // Arguments are interval and burst. A zero interval lets everything through even with burst 0,
    // so it outranks the burst; 500 with burst 0 refuses every call here.
    orv::ratelimit_state open = RATELIMIT_STATE_INIT(0, 0);
    orv::ratelimit_state shut = RATELIMIT_STATE_INIT(500, 0);
    orv::ratelimit_state quiet = RATELIMIT_STATE_INIT(5, 1);
    quiet.flags = orv::RATELIMIT_MSG_ON_RELEASE;
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(orv::ratelimit_allow(&open, "open"), 1);
      EXPECT_EQ(orv::ratelimit_allow(&shut, "shut"), 0);
    }
    EXPECT_EQ(orv::ratelimit_allow(&quiet, "quiet"), 1);
    EXPECT_EQ(orv::ratelimit_allow(&quiet, "quiet"), 0);
    // Ten ticks outlast the interval of 5, so a new window opens; the flag keeps missed at 1,
    // where the default state in the test above reports it and goes back to 0.
    Delay(10);
    EXPECT_EQ(orv::ratelimit_allow(&quiet, "quiet"), 1);
    EXPECT_EQ(quiet.missed, 1);  // kept for the report on release
  });
  EXPECT_EQ(count_of(m.board(), "suppressed"), 0) << m.board();
}

// Keeping the macro in one function makes all 15 calls share one site and one state. Ten lines
// pass, and the second loop in the test, a site of its own, still gets its 3.
void ratelimited_site() { printk_ratelimited(KERN_ERR "limited line\n"); }

TEST(ratelimit, each_printk_ratelimited_site_has_its_own_state) {
  orvtest::Machine m;
  m.run_program([] {
    Delay(1);
    for (int i = 0; i < 15; ++i) ratelimited_site();
    for (int i = 0; i < 3; ++i) printk_ratelimited(KERN_ERR "other line\n");
  });
  EXPECT_EQ(count_of(m.board(), "limited line\n"), 10);
  EXPECT_EQ(count_of(m.board(), "other line\n"), 3);
}

// --- lock-less lists ---

TEST(llist, add_batch_reports_emptiness_and_lists_pop_in_lifo_order) {
  orvtest::Machine m;
  m.run_program([] {
    orv::llist_node n[5];
    orv::llist_head head;
    orv::init_llist_head(&head);
    EXPECT_EQ(orv::llist_del_first(&head), nullptr);
    EXPECT_TRUE(orv::llist_add(&n[0], &head));
    EXPECT_FALSE(orv::llist_add(&n[1], &head));
    // A chain n2 -> n3 -> n4 goes in front as it is.
    n[2].next = &n[3];
    // The chain's last node needs no next here: the batch add links n4 to the old first node, n1.
    n[3].next = &n[4];
    EXPECT_FALSE(orv::llist_add_batch(&n[2], &n[4], &head));
    const orv::llist_node* want[] = {&n[2], &n[3], &n[4], &n[1], &n[0]};
    int i = 0;
    for (orv::llist_node* p = head.first; p; p = p->next) EXPECT_EQ(p, want[i++]);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(orv::llist_del_first(&head), &n[2]);
    // Takes the whole chain n3, n4, n1, n0 at once and turns it round, so nodes come out oldest
    // first: n0, n1, then the batch backwards as n4, n3.
    orv::llist_node* rest = orv::llist_reverse_order(orv::llist_del_all(&head));
    EXPECT_TRUE(orv::llist_empty(&head));
    const orv::llist_node* reversed[] = {&n[0], &n[1], &n[4], &n[3]};
    i = 0;
    for (orv::llist_node* p = rest; p; p = p->next) EXPECT_EQ(p, reversed[i++]);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(orv::llist_reverse_order(nullptr), nullptr);
    EXPECT_TRUE(orv::llist_add_batch(&n[0], &n[0], &head));
  });
}

}  // namespace
