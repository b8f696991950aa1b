// Fences, arrays, chains, reservation objects, sync-file merging and the
// buffer-sharing failure paths, on a simulated machine with the runtime up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/kernel/device.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/fs.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/dma-fence-array.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/dma-seqno-fence.h"
#include "include/kernel/init.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/sync_file.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

using namespace orv;

namespace {

// Each fence built by new_fence or new_seqno_fence takes its callbacks and signals under this one
// lock. It has static storage, so it outlives the fences, which keep a pointer to it rather than a
// lock of their own.
spinlock_t test_lock;
// This string and the timeline name below reach checked output: the release warning is matched as
// "drv:tl:9:3", the sync-file name as "drv-tl5-7", and the file-info records as "drv" and "tl".
// Changing either one means changing those expectations too.
const char* drv_name(dma_fence*) { return "drv"; }
const char* tl_name(dma_fence*) { return "tl"; }
// Slots not named here are null, so fences of this kind take the default enabling, polling,
// waiting and release. The two tables differ only in the width flag, which lets the
// sequence-number test compare the two rules on the same inputs.
const dma_fence_ops test_ops = {.use_64bit_seqno = false, .get_driver_name = drv_name, .get_timeline_name = tl_name};
const dma_fence_ops test_ops64 = {.use_64bit_seqno = true, .get_driver_name = drv_name, .get_timeline_name = tl_name};

// The memory is zeroed before dma_fence_init, so error and flags start at 0. The caller owns the
// single reference: it either drops it with dma_fence_put or passes it on, as the tests do when
// they put a fence in an array's member list or hand it to new_sync_file.
dma_fence* new_fence(u64 context, u64 seqno, const dma_fence_ops* ops = &test_ops) {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  dma_fence_init(f, ops, &test_lock, context, seqno);
  return f;
}

// Runs the test body as the simulated machine's program. The ASSERT returns from the inner lambda
// alone, so when the runtime does not come up fn is skipped and the failure is still recorded.
void run(sim::Machine& m, orvtest::CallRef<void()> fn) {
  m.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    fn();
  });
}

// The callback node is embedded, so record_cb can get from the node the fence hands it back to
// this record. The record must stay alive while it is queued on a fence, and log is borrowed from
// the test.
struct order_cb {
  dma_fence_cb cb;
  std::vector<int>* log;
  int id;
  bool masked;
};
// Packs who ran and with what error into one number, so a single vector comparison checks order
// and error together: id 3 with no error gives 3000, and id 1 with error -35 gives 965. It also
// notes whether the interrupt flag was clear during the call.
void record_cb(dma_fence* f, dma_fence_cb* cb) {
  auto* o = container_of(cb, order_cb, cb);
  o->masked = (cpu::save_flags() & cpu::kFlagsIF) == 0;
  o->log->push_back(o->id * 1000 + f->error);
}

}  // namespace

// The counter starts at 1 (0 is the stub's); a count of 4 takes four.
TEST(fence, context_counter_values_and_stub) {
  orvtest::Machine m;
  run(m, [] {
    // The later values are compared relative to this one, so the test holds even when something
    // else in the process has already taken contexts.
    const u64 first = dma_fence_context_alloc(1);
    // With first at 1 the next single allocation gives 2, the block of four gives 3 and reserves 3
    // to 6, and the last one gives 7, which is first + 6.
    const struct { unsigned n; u64 want; } steps[] = {{1, first + 1}, {4, first + 2}, {1, first + 6}};
    for (auto s : steps) EXPECT_EQ(dma_fence_context_alloc(s.n), s.want);
    dma_fence* a = dma_fence_get_stub();
    dma_fence* b = dma_fence_get_stub();
    // Both calls give the same shared fence, each with a reference of its own, hence the two puts
    // further down.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(dma_fence_is_signaled(a));
    EXPECT_EQ(a->context, 0u);
    EXPECT_EQ(a->seqno, 0u);
    EXPECT_STREQ(a->ops->get_driver_name(a), "stub");
    dma_fence_put(a);
    dma_fence_put(b);
    // Unlike the shared stub this one belongs to the caller, and it is expected to be signalled
    // already, without a call to dma_fence_signal.
    dma_fence* p = dma_fence_allocate_private_stub();
    EXPECT_TRUE(dma_fence_is_signaled(p));
    dma_fence_put(p);
  });
}

// The first counter value of the system is 1 (no other test ran in this process).
TEST(fence, first_context_of_the_system_is_1) {
  orvtest::Machine m;
  run(m, [] {
    EXPECT_EQ(dma_fence_context_alloc(1), 1u);
    EXPECT_EQ(dma_fence_context_alloc(1), 2u);
    EXPECT_EQ(dma_fence_context_alloc(4), 3u);
    EXPECT_EQ(dma_fence_context_alloc(1), 7u);
  });
}

TEST(fence, signals_once_callbacks_in_order_masked_and_late_callbacks_refused) {
  orvtest::Machine m;
  run(m, [] {
    std::vector<int> log;
    dma_fence* f = new_fence(1, 1);
    order_cb cbs[3] = {{{}, &log, 1, false}, {{}, &log, 2, false}, {{}, &log, 3, false}};
    for (auto& c : cbs) ASSERT_EQ(dma_fence_add_callback(f, &c.cb, record_cb), 0);
    // The middle callback is taken out so that the log shows removal unlinks just that one: 1000
    // and 3000 remain, still in order.
    EXPECT_TRUE(dma_fence_remove_callback(f, &cbs[1].cb));
    // The status is 0 while pending, 1 once signalled without an error, and the negative error
    // when signalled with one.
    EXPECT_EQ(dma_fence_get_status(f), 0);
    EXPECT_EQ(dma_fence_signal(f), 0);
    // A second signal is refused with -22 and must not run the callbacks again; the log comparison
    // right after would show a repeated entry.
    EXPECT_EQ(dma_fence_signal(f), -22);
    EXPECT_EQ(log, (std::vector<int>{1000, 3000}));
    // The middle record is left out because its callback was removed before the signal, so its
    // masked field was never set.
    EXPECT_TRUE(cbs[0].masked && cbs[2].masked);
    order_cb late{{}, &log, 4, false};
    // The fence is already signalled, so the add is refused and the callback is not run on the
    // caller's behalf. A caller that gets -2 must do the work itself. As nothing was queued, the
    // removal that follows answers false.
    EXPECT_EQ(dma_fence_add_callback(f, &late.cb, record_cb), -2);
    EXPECT_FALSE(dma_fence_remove_callback(f, &late.cb));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(dma_fence_get_status(f), 1);
    EXPECT_TRUE(dma_fence_test_flag(f, DMA_FENCE_FLAG_TIMESTAMP_BIT));
    EXPECT_EQ(dma_fence_signal(nullptr), -22);
    EXPECT_EQ(dma_fence_signal_timestamp(nullptr, 5), -22);
    dma_fence_put(f);
    // The time stamp given is the one kept; no function or no fence is refused.
    dma_fence* g = new_fence(1, 2);
    // Neither refused add may leave this node queued. Its id would log 5000 when g is signalled,
    // so the unchanged log size of 2 proves it was not.
    order_cb none{{}, &log, 5, false};
    EXPECT_EQ(dma_fence_add_callback(g, &none.cb, nullptr), -22);
    EXPECT_EQ(dma_fence_add_callback(nullptr, &none.cb, record_cb), -22);
    EXPECT_EQ(dma_fence_signal_timestamp(g, 123456789), 0);
    EXPECT_EQ(g->timestamp, 123456789);
    EXPECT_TRUE(dma_fence_test_flag(g, DMA_FENCE_FLAG_TIMESTAMP_BIT));
    EXPECT_EQ(log.size(), 2u);
    dma_fence_put(g);
  });
}

// A fence's first callback add enables signalling under the full lock; the
// later ones take the lock's leaf form.  Either way the caller's interrupt
// state comes back after each add, an enclosing section still ends at its
// own unlock, and the callbacks run in the order they were added.  On the
// program's own stack the later adds ask the OS nothing (interrupts stay
// masked there, so no other thread's calls count).
TEST(fence, callback_adds_keep_the_callers_interrupts_and_sections) {
  struct caller_case {
    const char* name;
    bool enabled;
    bool in_section;
  };
  const caller_case cases[] = {{"enabled", true, false}, {"disabled", false, false}, {"in_a_section", true, true}};
  orvtest::Machine m;
  run(m, [&] {
    for (const caller_case& c : cases) {
      SCOPED_TRACE(c.name);
      DEFINE_SPINLOCK(outer);
      std::vector<int> log;
      dma_fence* f = new_fence(3, 1);
      order_cb cbs[4] = {{{}, &log, 1, false}, {{}, &log, 2, false}, {{}, &log, 3, false}, {{}, &log, 4, false}};
      if (!c.enabled) cpu::irq_disable();
      if (c.in_section) spin_lock(&outer);
      // Sampled after the interrupts and the outer lock have been set up, so the comparison is
      // with the state the add really starts from, whatever taking the outer lock does to the
      // interrupt flag.
      const bool before = (cpu::save_flags() & cpu::kFlagsIF) != 0;
      ASSERT_EQ(dma_fence_add_callback(f, &cbs[0].cb, record_cb), 0);
      EXPECT_EQ((cpu::save_flags() & cpu::kFlagsIF) != 0, before) << "after the first add";
      // Starts at 1 because the first add took the enabling path above; these three exercise the
      // shorter path on a fence whose signalling is already enabled.
      for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(dma_fence_add_callback(f, &cbs[i].cb, record_cb), 0);
        EXPECT_EQ((cpu::save_flags() & cpu::kFlagsIF) != 0, before) << "after add " << i + 1;
      }
      if (c.in_section) {
        spin_unlock(&outer);
        EXPECT_TRUE((cpu::save_flags() & cpu::kFlagsIF) != 0) << "the enclosing section ends at its unlock";
      }
      // Undoes the masking of the "disabled" case before the fence is signalled and the next case
      // starts. In the other two cases interrupts are already on here.
      cpu::irq_enable();
      EXPECT_EQ(dma_fence_signal(f), 0);
      EXPECT_EQ(log, (std::vector<int>{1000, 2000, 3000, 4000}));
      dma_fence_put(f);
    }
    // The later adds' OS calls, with interrupts masked around them.
    dma_fence* f = new_fence(3, 2);
    std::vector<int> log;
    // The eight later records are zeroed, so their log pointer is null until the loop sets it.
    // That must happen before each add, since record_cb writes through it.
    order_cb first{{}, &log, 1, false}, later[8] = {};
    // This add stays outside the counted stretch because it is the one that enables signalling;
    // only the adds after it are expected to make no OS calls.
    ASSERT_EQ(dma_fence_add_callback(f, &first.cb, record_cb), 0);
    cpu::irq_disable();
    const uint64_t calls = m.service_calls();
    for (order_cb& o : later) {
      o.log = &log;
      ASSERT_EQ(dma_fence_add_callback(f, &o.cb, record_cb), 0);
    }
    EXPECT_EQ(m.service_calls() - calls, 0u);
    cpu::irq_enable();
    EXPECT_EQ(dma_fence_signal(f), 0);
    // One entry from the first callback and eight from the later ones, which shows that the adds
    // made under masking were really queued.
    EXPECT_EQ(log.size(), 9u);
    dma_fence_put(f);
  });
}

namespace {
// Counter and answer are globals because the hook receives only the fence. Each case resets them
// before it makes its fence.
int enable_calls;
bool enable_answer;
bool counting_enable(dma_fence*) {
  ++enable_calls;
  return enable_answer;
}
const dma_fence_ops enable_ops = {.use_64bit_seqno = false, .get_driver_name = drv_name, .get_timeline_name = tl_name,
                                  .enable_signaling = counting_enable};
}  // namespace

// The kind's enable_signaling runs once per fence, at the first callback,
// wait or explicit enable, whatever follows; one that answers false (the
// work is done) signals the fence on the spot and refuses the callback.
TEST(fence, enable_signaling_runs_once_at_the_first_need) {
  // With true the work is still running, so both adds succeed with 0. With false the first add
  // already finds the work done, so both adds return -2 and the fence ends up signalled.
  const struct { bool answer; int first_add; } cases[] = {{true, 0}, {false, -2}};
  orvtest::Machine m;
  run(m, [&] {
    for (auto c : cases) {
      SCOPED_TRACE(c.answer);
      enable_calls = 0;
      enable_answer = c.answer;
      dma_fence* f = new_fence(2, 1, &enable_ops);
      EXPECT_EQ(enable_calls, 0) << "not at init";
      std::vector<int> log;
      order_cb cbs[2] = {{{}, &log, 1, false}, {{}, &log, 2, false}};
      EXPECT_EQ(dma_fence_add_callback(f, &cbs[0].cb, record_cb), c.first_add);
      EXPECT_EQ(dma_fence_test_flag(f, DMA_FENCE_FLAG_SIGNALED_BIT), !c.answer);
      EXPECT_EQ(dma_fence_add_callback(f, &cbs[1].cb, record_cb), c.first_add);
      // With a timeout of 0 the wait is a poll: 1 for a signalled fence, 0 for a pending one.
      EXPECT_EQ(dma_fence_wait_timeout(f, false, 0), c.answer ? 0 : 1);
      // Asks for enabling a second time; the count of 1 on the next line shows that the enable bit
      // stops the hook from running again.
      dma_fence_enable_sw_signaling(f);
      EXPECT_EQ(enable_calls, 1);
      EXPECT_TRUE(dma_fence_test_flag(f, DMA_FENCE_FLAG_ENABLE_SIGNAL_BIT));
      // Only a fence that is still pending can be signalled here. In the false case it already is,
      // and a further signal would answer -22.
      if (c.answer) EXPECT_EQ(dma_fence_signal(f), 0);
      EXPECT_EQ(log, c.answer ? (std::vector<int>{1000, 2000}) : std::vector<int>{});
      EXPECT_EQ(enable_calls, 1);
      dma_fence_put(f);
    }
  });
}

TEST(fence, release_with_pending_callback_signals_it_with_minus_35) {
  orvtest::Machine m;
  run(m, [&] {
    std::vector<int> log;
    dma_fence* f = new_fence(9, 3);
    order_cb c{{}, &log, 1, false};
    ASSERT_EQ(dma_fence_add_callback(f, &c.cb, record_cb), 0);
    // Drops the last reference, so the fence is gone after this line and f must not be used again.
    // The callback record and the log live on the stack, which is why they can still be read.
    dma_fence_put(f);
    EXPECT_EQ(log, (std::vector<int>{1000 - 35}));
  });
  // Checked after the program has ended, from the text the machine collected. The numbers in the
  // message are the context 9 and sequence number 3 given above.
  EXPECT_NE(m.board().find("Fence drv:tl:9:3 released with pending signals!"), std::string::npos);
}

TEST(fence, sequence_numbers_wrap_only_for_32_bit_kinds) {
  // The 32-bit kind compares the signed difference of the low 32 bits: 5 - 0xFFFFFFF0 wraps to 21,
  // which is above 0, so 5 is later. The reverse gives -21, and equal numbers give 0, which is not
  // later. In the last row the low half of 0x100000005 is 5, one past 4. The 64-bit kind compares
  // the plain values.
  const struct { const dma_fence_ops* ops; u64 a, b; bool later; } cases[] = {
      {&test_ops, 5, 0xFFFFFFF0u, true},    {&test_ops64, 5, 0xFFFFFFF0u, false},
      {&test_ops, 0xFFFFFFF0u, 5, false},   {&test_ops64, 0xFFFFFFF0u, 5, true},
      {&test_ops, 7, 7, false},             {&test_ops, 0x100000005ull, 4, true},
  };
  // A pure calculation on the two numbers and the table's width flag, so no simulated machine is
  // needed.
  for (auto c : cases) EXPECT_EQ(__dma_fence_is_later(c.a, c.b, c.ops), c.later) << c.a << " " << c.b;
}

namespace {
// Hands the fence to signal_soon, whose thread argument is not used. It must be set before the
// thread is woken, and the test must keep its own reference until the signal has happened, because
// the thread takes none.
dma_fence* irq_fence;
int signal_soon(void*) {
  // The delay gives the waking test time to go to sleep on the fence, so that the signal has to
  // wake it rather than being found already done.
  schedule_timeout_uninterruptible(5);
  dma_fence_signal(irq_fence);
  return 0;
}
}  // namespace

TEST(fence, timed_waits_answer_remaining_time_out_and_interrupted) {
  orvtest::Machine m;
  run(m, [] {
    dma_fence* done = new_fence(1, 1);
    dma_fence_signal(done);
    dma_fence* pending = new_fence(1, 2);
    // The zero timeout is a special case: a signalled fence answers 1, although no time could
    // remain. With a real timeout, as in the 50-tick call below, a signalled fence gives the whole
    // timeout back.
    EXPECT_EQ(dma_fence_wait_timeout(done, false, 0), 1);
    EXPECT_EQ(dma_fence_wait_timeout(pending, false, 0), 0);
    EXPECT_EQ(dma_fence_wait_timeout(done, false, 50), 50);
    EXPECT_EQ(dma_fence_wait_timeout(pending, false, 3), 0);
    EXPECT_EQ(dma_fence_wait_timeout(pending, false, -1), -22);
    // With this bit set in the task's flags an interruptible wait ends with -512 instead of
    // running out its 10 ticks. It is cleared straight afterwards so that later waits of this task
    // are not affected.
    current_task()->thread_flags |= 1u << 2;
    EXPECT_EQ(dma_fence_wait_timeout(pending, true, 10), -512);
    current_task()->thread_flags &= ~(1u << 2);
    irq_fence = pending;
    wake_up_process(kthread_create(signal_soon, nullptr, -1, "signaller"));
    // The signal comes about 5 ticks into a 100-tick wait. A result above 0 means it was not a
    // timeout, and one below 100 means the task really slept.
    const long left = dma_fence_wait_timeout(pending, false, 100);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 100);
    // A waiter marks itself as sleeping before it checks the fence. If it returned without undoing
    // that, the task's next pass through the scheduler could put it to sleep with nobody to wake
    // it.
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    dma_fence* both[2] = {new_fence(2, 1), done};
    // 99 is a value no answer can produce, so a call that leaves idx alone can be told from one
    // that writes it.
    u32 idx = 99;
    EXPECT_EQ(dma_fence_wait_any_timeout(both, 2, false, 0, &idx), 1);
    EXPECT_EQ(idx, 1u);
    EXPECT_EQ(dma_fence_wait_any_timeout(both, 0, false, 0, &idx), -22);
    // A timed wait leaves no callback behind on any fence: when it times
    // out, and when a later fence is found signalled while the callbacks of
    // the earlier ones are being added.
    for (bool last_signalled : {false, true}) {
      // In the second round the last slot borrows done, which the test still owns. That is why the
      // clean-up below covers only the first two fences in that round and all three in the other.
      dma_fence* three[3] = {new_fence(3, 1), new_fence(3, 2), last_signalled ? done : new_fence(3, 3)};
      idx = 99;
      // When the last fence is already signalled the full timeout of 2 comes back with index 2.
      // When none is, the 2 ticks run out, the result is 0 and idx keeps its 99.
      EXPECT_EQ(dma_fence_wait_any_timeout(three, 3, false, 2, &idx), last_signalled ? 2 : 0);
      EXPECT_EQ(idx, last_signalled ? 2u : 99u);
      for (int i = 0; i < (last_signalled ? 2 : 3); ++i) {
        // A callback still queued here would be run by the signal on the next line, after the wait
        // that it belongs to has returned.
        EXPECT_TRUE(list_empty(&three[i]->cb_list)) << last_signalled << i;
        dma_fence_signal(three[i]);
        dma_fence_put(three[i]);
      }
    }
    dma_fence_signal(both[0]);
    dma_fence_put(both[0]);
    dma_fence_put(done);
    dma_fence_put(pending);
  });
}

TEST(fence_array, all_or_any_and_the_first_error_through_irq_work) {
  orvtest::Machine m;
  run(m, [] {
    for (bool any : {false, true}) {
      // The member list is allocated on the heap because the array takes it over along with one
      // reference to each member; releasing the array gives both back. The test therefore neither
      // frees the list nor puts the members.
      auto** members = static_cast<dma_fence**>(kcalloc(3, sizeof(dma_fence*), GFP_KERNEL));
      for (int i = 0; i < 3; ++i) members[i] = new_fence(10 + i, 1);
      dma_fence_array* a = dma_fence_array_create(3, members, 77, 5, any);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->base.context, 77u);
      EXPECT_EQ(a->base.seqno, 5u);
      // Puts the array's callbacks on its members. Until this happens a member's signal does not
      // reach the array.
      dma_fence_enable_sw_signaling(&a->base);
      // The error is stored before the signal, because the array picks it up when the member
      // signals.
      members[1]->error = -5;
      dma_fence_signal(members[1]);
      EXPECT_FALSE(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT)) << "never inside the member's signal";
      // Runs the deferred work that signals the array. Signalling it directly from the member's
      // callback would nest one fence's signalling inside another's.
      flush_workqueue(system_wq);
      // One signalled member out of three is enough in the "any" case, while the "all" case still
      // waits for the other two.
      EXPECT_EQ(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT), any);
      dma_fence_signal(members[0]);
      // In the "any" case the array is already signalled by now, so these further signals must
      // leave its state and its -5 alone.
      dma_fence_signal(members[2]);
      flush_workqueue(system_wq);
      EXPECT_TRUE(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT));
      EXPECT_EQ(a->base.error, -5);
      dma_fence_put(&a->base);
    }
    // All members signalled without error before enabling: at once, error 0.
    auto** members = static_cast<dma_fence**>(kcalloc(2, sizeof(dma_fence*), GFP_KERNEL));
    for (int i = 0; i < 2; ++i) dma_fence_signal(members[i] = new_fence(20 + i, 1));
    dma_fence_array* a = dma_fence_array_create(2, members, 78, 1, false);
    // No member is left to call back, so enabling has to notice this and signal the array itself;
    // that is why no flush is needed before the check.
    dma_fence_enable_sw_signaling(&a->base);
    EXPECT_TRUE(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT));
    EXPECT_EQ(a->base.error, 0);
    dma_fence_put(&a->base);
    // Found signalled by the polled test alone, never enabled: the member
    // error still travels.
    for (bool any : {false, true}) {
      auto** polled = static_cast<dma_fence**>(kcalloc(2, sizeof(dma_fence*), GFP_KERNEL));
      for (int i = 0; i < 2; ++i) polled[i] = new_fence(30 + i, 1);
      // Only the first member carries an error, and both are signalled before the array exists. No
      // member callback can deliver the -5, so the polled test has to collect it.
      polled[0]->error = -5;
      dma_fence_signal(polled[0]);
      dma_fence_signal(polled[1]);
      dma_fence_array* p = dma_fence_array_create(2, polled, 79, 1, any);
      EXPECT_TRUE(dma_fence_is_signaled(&p->base));
      EXPECT_EQ(p->base.error, -5) << any;
      EXPECT_EQ(dma_fence_get_status(&p->base), -5);
      dma_fence_put(&p->base);
    }
  });
}

// A fence matches a context when it is of that context; an array matches
// only when every member is (the array's own context does not count).
TEST(fence_array, matches_a_context_only_when_every_member_has_it) {
  orvtest::Machine m;
  run(m, [] {
    dma_fence* plain = new_fence(40, 1);
    EXPECT_TRUE(dma_fence_match_context(plain, 40));
    EXPECT_FALSE(dma_fence_match_context(plain, 41));
    dma_fence_put(plain);
    // The array itself has context 80. The first row matches because both members are in 42, the
    // second fails on the member in 43, and the third asks for 80 and fails because neither member
    // has it.
    const struct {
      u64 c0, c1, want_ctx;
      bool match;
    } rows[] = {{42, 42, 42, true}, {42, 43, 42, false}, {42, 42, 80, false}};
    for (const auto& r : rows) {
      auto** members = static_cast<dma_fence**>(kcalloc(2, sizeof(dma_fence*), GFP_KERNEL));
      members[0] = new_fence(r.c0, 1);
      members[1] = new_fence(r.c1, 2);
      dma_fence_array* a = dma_fence_array_create(2, members, 80, 1, false);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(dma_fence_match_context(&a->base, r.want_ctx), r.match) << r.c0 << " " << r.c1 << " " << r.want_ctx;
      dma_fence_put(&a->base);
    }
  });
}

TEST(fence_array, refuses_a_count_whose_size_overflows) {
  orvtest::Machine m;
  run(m, [] {
    // A single null pointer on the stack stands in for the member list. The refusal has to come
    // before the list is read or taken over, since it is neither as long as the count says nor on
    // the heap.
    dma_fence* one = nullptr;
    EXPECT_EQ(dma_fence_array_create(0x7fffffff, &one, 1, 1, false), nullptr);
    EXPECT_EQ(dma_fence_array_create(-1, &one, 1, 1, false), nullptr);
  });
}

TEST(fence_chain, contexts_find_seqno_and_walk) {
  orvtest::Machine m;
  run(m, [] {
    const u64 ctx = dma_fence_context_alloc(1);
    dma_fence* head = nullptr;
    // The test keeps a reference to each wrapped fence, so it can signal them one by one and still
    // use them after a link has been cut out.
    dma_fence* inner[3];
    const u64 points[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      auto* link = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
      inner[i] = new_fence(ctx, points[i]);
      // The new link takes over the reference to the old head as well as the extra one to the
      // wrapped fence. The test is left owning just the newest link, which keeps the older ones
      // alive.
      dma_fence_chain_init(link, head, dma_fence_get(inner[i]), points[i]);
      head = &link->base;
    }
    // The links stand for points 1, 3 and 5, so the newest one remembers 3 as the point before it.
    // Links with rising points share one context, which the check on the previous link confirms.
    EXPECT_EQ(to_dma_fence_chain(head)->prev_seqno, 3u);
    const u64 chain_ctx = head->context;
    EXPECT_EQ(to_dma_fence_chain(to_dma_fence_chain(head)->prev)->base.context, chain_ctx);
    // Lower seqno on top: a new context and the previous seqno.
    auto* low = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
    // Takes a separate reference to head, so dropping this link later leaves the chain itself
    // intact. Point 2 lies below the 5 underneath it, and the sequence number is raised to 5 so
    // that numbers do not go backwards.
    dma_fence_chain_init(low, dma_fence_get(head), new_fence(ctx, 9), 2);
    EXPECT_NE(low->base.context, chain_ctx);
    EXPECT_EQ(low->base.seqno, 5u);
    dma_fence_put(&low->base);

    dma_fence* p = dma_fence_get(head);
    // On success the search replaces the reference in p with one to the link it found. Here point
    // 4 lies above the previous point 3, so that link is the head itself.
    ASSERT_EQ(dma_fence_chain_find_seqno(&p, 4), 0);
    EXPECT_EQ(p, head);
    dma_fence_put(p);
    p = dma_fence_get(head);
    // Point 6 lies beyond the newest link. The failure leaves p and its reference untouched, so
    // the next call can use p again without a new dma_fence_get. Point 0 asks for nothing and also
    // leaves p as it is.
    EXPECT_EQ(dma_fence_chain_find_seqno(&p, 6), -22);
    EXPECT_EQ(dma_fence_chain_find_seqno(&p, 0), 0);
    EXPECT_EQ(p, head);
    dma_fence_put(p);
    // Each point finds the link that covers it: the first whose previous
    // point lies below it.
    const struct { u64 want_point, link; } finds[] = {{1, 1}, {2, 3}, {3, 3}, {4, 5}, {5, 5}};
    for (auto c : finds) {
      p = dma_fence_get(head);
      ASSERT_EQ(dma_fence_chain_find_seqno(&p, c.want_point), 0);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->seqno, c.link) << "point " << c.want_point;
      dma_fence_put(p);
    }
    // The middle link's fence signalled: a walk cuts it out.
    dma_fence_signal(inner[1]);
    // The walk uses up the reference passed in and returns one to the next link that still has
    // work, here link 1. The head is relinked past link 3, so head->prev now points at link 1
    // directly.
    dma_fence* walked = dma_fence_chain_walk(dma_fence_get(head));
    EXPECT_EQ(walked->seqno, 1u);
    EXPECT_EQ(to_dma_fence_chain(head)->prev, walked);
    dma_fence_put(walked);
    // The chain signals through irq work once every fence has.
    dma_fence_enable_sw_signaling(head);
    dma_fence_signal(inner[0]);
    dma_fence_signal(inner[2]);
    flush_workqueue(system_wq);
    EXPECT_TRUE(dma_fence_test_flag(head, DMA_FENCE_FLAG_SIGNALED_BIT));
    dma_fence_put(head);
    for (auto* f : inner) dma_fence_put(f);
  });
}

TEST(resv, capacity_from_size_class_and_same_context_replacement) {
  orvtest::Machine m;
  run(m, [] {
    const struct { u32 n; u32 want32; } cases[] = {{1, 4}, {5, 12}};
    for (auto c : cases) {
      dma_resv r;
      dma_resv_init(&r);
      // The reservation functions below expect the lock to be held. Room must also be reserved
      // before a shared fence is added, because the add itself does not grow the list.
      ASSERT_EQ(dma_resv_lock(&r, nullptr), 0);
      ASSERT_EQ(dma_resv_reserve_shared(&r, c.n), 0);
      const u32 max = dma_resv_shared_list(&r)->shared_max;
      // The capacity follows from the memory really obtained, not from the count asked for. For
      // example, a 64-byte object with a 16-byte header leaves 48 bytes, which is 12 slots of 4
      // bytes.
      const size_t room = (ksize(dma_resv_shared_list(&r)) - offsetof(dma_resv_list, shared)) / sizeof(void*);
      EXPECT_EQ(max, room);
      // The fixed numbers hold only where pointers take 4 bytes; with wider pointers the two
      // relations around this line still apply.
      if (sizeof(void*) == 4) EXPECT_EQ(max, c.want32) << c.n;
      EXPECT_GE(max, c.n);
      dma_resv_unlock(&r);
      dma_resv_fini(&r);
    }
    dma_resv r;
    dma_resv_init(&r);
    ASSERT_EQ(dma_resv_lock(&r, nullptr), 0);
    ASSERT_EQ(dma_resv_reserve_shared(&r, 2), 0);
    dma_fence* older = new_fence(3, 1);
    dma_fence* newer = new_fence(3, 2);
    dma_resv_add_shared_fence(&r, older);
    // Same context as the fence before, so it takes over that slot instead of a new one and the
    // count stays 1. The object holds its own reference to each fence it stores, so the older
    // fence falls back to the one the test owns.
    dma_resv_add_shared_fence(&r, newer);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared_count, 1u);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared[0], newer);
    EXPECT_EQ(kref_read(&older->refcount), 1u) << "the replaced fence was dropped";
    // The counter is odd while a writer is changing the object. An even value shows that the write
    // section was closed again.
    EXPECT_EQ(r.seq % 2, 0u);
    // True asks about the shared fences too, and one is pending. False asks about the exclusive
    // fence alone; there is none, so the object counts as signalled.
    EXPECT_FALSE(dma_resv_test_signaled(&r, true));
    EXPECT_TRUE(dma_resv_test_signaled(&r, false));
    EXPECT_EQ(dma_resv_wait_timeout(&r, true, false, 0), 0);
    dma_fence_signal(newer);
    EXPECT_EQ(dma_resv_wait_timeout(&r, true, false, 0), 1);
    // A signalled fence's slot is taken by a fence of another context.
    dma_fence* other = new_fence(5, 1);
    dma_resv_add_shared_fence(&r, other);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared_count, 1u);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared[0], other);
    EXPECT_EQ(kref_read(&newer->refcount), 1u) << "the signalled fence was dropped";
    // The test gives up its own reference here. The object still holds one, until the exclusive
    // fence added next empties the shared list.
    dma_fence_signal(other);
    dma_fence_put(other);
    dma_fence* excl = new_fence(4, 1);
    dma_resv_add_excl_fence(&r, excl);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared_count, 0u);
    dma_fence* e = nullptr;
    u32 count = 9;
    dma_fence** shared = nullptr;
    // With no place given for the exclusive fence, it is returned as an entry of the array, hence
    // a count of 1 although the shared list is empty.
    ASSERT_EQ(dma_resv_get_fences(&r, nullptr, &count, &shared), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(shared[0], excl);
    // Each returned fence comes with a reference and the array is the caller's, so both have to be
    // given back. The lookup further down finds nothing and sets the array pointer to null,
    // leaving nothing to free.
    dma_fence_put(shared[0]);
    kfree(shared);
    dma_resv_add_excl_fence(&r, nullptr);
    ASSERT_EQ(dma_resv_get_fences(&r, &e, &count, &shared), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(shared, nullptr);
    EXPECT_EQ(e, nullptr);
    dma_resv_unlock(&r);
    dma_resv_fini(&r);
    for (auto* f : {older, newer, excl}) dma_fence_put(f);
  });
}

namespace {
dma_resv held_by_older;
// Its context is set up when the thread starts, before the test creates the youngest one, and that
// order is what makes it the older of the two. Holding the lock for 10 ticks gives the test time
// to run into it.
int older_holds_for_10_ticks(void*) {
  ww_acquire_ctx ctx;
  ww_acquire_init(&ctx, &reservation_ww_class);
  EXPECT_EQ(dma_resv_lock(&held_by_older, &ctx), 0);
  schedule_timeout_uninterruptible(10);
  dma_resv_unlock(&held_by_older);
  return 0;
}
}  // namespace

// Wait-die: a younger context that already holds a reservation backs off
// with -35; a context relocking what it holds gets -114; a younger context
// that holds nothing waits for the older one instead (it cannot deadlock).
TEST(resv, second_context_backs_off_with_minus_35) {
  orvtest::Machine m;
  run(m, [] {
    dma_resv a, b;
    dma_resv_init(&a);
    dma_resv_init(&b);
    ww_acquire_ctx older, younger;
    // Age is decided by the order of these two calls, not by who locks first, so they must not be
    // swapped.
    ww_acquire_init(&older, &reservation_ww_class);
    ww_acquire_init(&younger, &reservation_ww_class);
    ASSERT_EQ(dma_resv_lock(&a, &older), 0);
    EXPECT_EQ(dma_resv_lock(&a, &older), -114);
    ASSERT_EQ(dma_resv_lock(&b, &younger), 0);
    EXPECT_EQ(dma_resv_lock(&a, &younger), -35);
    // The refused lock is not counted: the younger context still holds just b. In real use it
    // would now release b and try again, which is how the older context gets to finish.
    EXPECT_EQ(younger.acquired, 1u);
    dma_resv_unlock(&b);
    dma_resv_unlock(&a);
    EXPECT_EQ(older.acquired, 0u);

    dma_resv_init(&held_by_older);
    wake_up_process(kthread_create(older_holds_for_10_ticks, nullptr, -1, "older"));
    // Lets the thread run, create its context and take the lock before the youngest context is
    // made.
    schedule_timeout_uninterruptible(1);
    ASSERT_TRUE(dma_resv_is_locked(&held_by_older));
    ww_acquire_ctx youngest;
    ww_acquire_init(&youngest, &reservation_ww_class);
    const u32 t0 = GetTimerTicks();
    EXPECT_EQ(dma_resv_lock(&held_by_older, &youngest), 0) << "holding nothing, it waits";
    // About 9 of the thread's 10 ticks are left at this point. The bound of 8 leaves one tick of
    // slack for where within a tick the measurement starts.
    EXPECT_GE(GetTimerTicks() - t0, 8u);
    dma_resv_unlock(&held_by_older);
    for (dma_resv* r : {&a, &b, &held_by_older}) dma_resv_fini(r);
  });
}

namespace {
// A fence kind whose polled test switches the writer out: the writer is then
// inside its write section while other threads run.
sim::Machine* machine_now;
// Arms a switch and then makes an OS call to trigger it; the process id is not used. Answering
// false keeps the fence pending, so the writer goes on with its scan once it runs again.
bool slow_signaled(dma_fence*) {
  machine_now->preempt_after(1);
  GetPid();
  return false;
}
const dma_fence_ops slow_ops = {.use_64bit_seqno = false, .get_driver_name = drv_name, .get_timeline_name = tl_name,
                                .signaled = slow_signaled};
dma_resv shared_resv;
// The test thread loops on this while another thread sets it, so it is volatile to make every pass
// read it afresh.
volatile int reader_done = 0;
bool reader_answer = true;
bool saw_odd = false;
int reader(void*) {
  // The counter has to be read before the test on the next line, because that one waits until the
  // writer has left its section and the counter is even again. The done flag is set last, after
  // both results are in place.
  saw_odd = (shared_resv.seq & 1) != 0;
  reader_answer = dma_resv_test_signaled(&shared_resv, true);
  reader_done = 1;
  return 0;
}
}  // namespace

TEST(resv, thread_reader_yields_to_a_writer_inside_its_write_section) {
  orvtest::Machine m;
  machine_now = &m;
  run(m, [] {
    dma_resv_init(&shared_resv);
    ASSERT_EQ(dma_resv_lock(&shared_resv, nullptr), 0);
    // Two slots are needed: slow stays pending and keeps the first one, so the fence of the other
    // context goes into the second.
    ASSERT_EQ(dma_resv_reserve_shared(&shared_resv, 2), 0);
    dma_fence* slow = new_fence(5, 1, &slow_ops);
    dma_resv_add_shared_fence(&shared_resv, slow);
    wake_up_process(kthread_create(reader, nullptr, -1, "reader"));
    // Scanning entry 0 calls slow_signaled inside the write section.
    dma_fence* other = new_fence(6, 1);
    dma_resv_add_shared_fence(&shared_resv, other);
    while (!reader_done) schedule_timeout_uninterruptible(1);
    // Guards the test itself: if the reader had run outside the write section, the answer below
    // would prove nothing about waiting.
    EXPECT_TRUE(saw_odd) << "the reader ran inside the write section";
    EXPECT_FALSE(reader_answer);
    // With interrupts masked a reader does not wait for the writer.
    shared_resv.seq++;
    {
      // The counter was made odd by hand, so no writer will ever finish and a waiting reader would
      // hang. With interrupts masked the test answers false, even though no exclusive fence is
      // pending, and the fence lookup gives up with -11.
      irq_masked masked;
      EXPECT_FALSE(dma_resv_test_signaled(&shared_resv, false));
      u32 n;
      dma_fence** s;
      EXPECT_EQ(dma_resv_get_fences(&shared_resv, nullptr, &n, &s), -11);
    }
    // Makes the counter even again before the object is used further, since later readers would
    // otherwise see a writer that does not exist.
    shared_resv.seq++;
    dma_resv_unlock(&shared_resv);
    dma_resv_fini(&shared_resv);
    dma_fence_signal(slow);
    dma_fence_put(slow);
    dma_fence_signal(other);
    dma_fence_put(other);
  });
}

TEST(sync_file, merge_orders_by_context_and_keeps_the_later_fence) {
  orvtest::Machine m;
  run(m, [] {
    // Each array lists its two fences by rising context, as the calls below pass them. The caller
    // receives the array through its base fence and owns that reference.
    auto make_array = [](u64 c1, u64 s1, u64 c2, u64 s2) {
      auto** f = static_cast<dma_fence**>(kcalloc(2, sizeof(dma_fence*), GFP_KERNEL));
      f[0] = new_fence(c1, s1);
      f[1] = new_fence(c2, s2);
      return &dma_fence_array_create(2, f, 100, 1, false)->base;
    };
    dma_fence* a = make_array(1, 1, 3, 4);
    dma_fence* b = make_array(2, 1, 3, 7);
    // The sides hold contexts 1 and 3 and contexts 2 and 3. Context 3 appears in both, at 4 and at
    // 7, and only the later is kept, which gives three fences in the order 1, 2, 3.
    dma_fence* merged = sync_file_merge_fences(a, b);
    dma_fence_array* arr = to_dma_fence_array(merged);
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->num_fences, 3u);
    EXPECT_EQ(arr->fences[0]->context, 1u);
    EXPECT_EQ(arr->fences[1]->context, 2u);
    EXPECT_EQ(arr->fences[2]->context, 3u);
    EXPECT_EQ(arr->fences[2]->seqno, 7u);
    EXPECT_EQ(merged->seqno, 1u);
    // Drops the merged array only. The two inputs still belong to the test and are put at its end.
    dma_fence_put(merged);
    // All signalled: the first side's first fence alone.
    dma_fence* x = new_fence(1, 1);
    dma_fence* y = new_fence(2, 1);
    dma_fence_signal(x);
    dma_fence_signal(y);
    // With nothing left to wait for, no array is built. The fence that comes back carries a new
    // reference, so x is put once for this result and once for its creation.
    dma_fence* one = sync_file_merge_fences(x, y);
    EXPECT_EQ(one, x);
    dma_fence_put(one);
    sync_file s{};
    s.fence = new_fence(5, 7);
    char name[32];
    // The name is driver, dash, timeline, context, dash, sequence number. Nothing separates
    // timeline and context, so "tl" and 5 run together.
    EXPECT_STREQ(sync_file_get_name(&s, name, sizeof(name)), "drv-tl5-7");
    EXPECT_EQ(sync_file_create(s.fence), nullptr);
    EXPECT_EQ(sync_file_get_fence(3), nullptr);
    // The merge request is known but cannot be served without a new file, so it gives -24; an
    // unknown request gives -25. Neither answer depends on the null argument being readable.
    EXPECT_EQ(sync_file_ioctl(&s, SYNC_IOC_MERGE, user_ptr<void>()), -24);
    EXPECT_EQ(sync_file_ioctl(&s, 0x1234, user_ptr<void>()), -25);
    dma_fence_put(s.fence);
    dma_fence_put(x);
    dma_fence_put(y);
    dma_fence_put(a);
    dma_fence_put(b);
  });
}

// ---- seqno fences ------------------------------------------------------------

namespace {
// Counts the calls that reach the wrapped table. The counters are global because the slots receive
// only the fence, and the test clears them before it starts.
struct wrapped_calls {
  int enable, signaled, wait, release;
  bool answer_signaled;
} calls;
const char* w_drv(dma_fence*) { return "wdrv"; }
const char* w_tl(dma_fence*) { return "wtl"; }
// The comma operator counts the call and then returns the value on its right. The other one-line
// hooks below work in the same way.
bool w_enable(dma_fence*) { return ++calls.enable, true; }
bool w_signaled(dma_fence*) { return ++calls.signaled, calls.answer_signaled; }
// Answers 42, which a 5-tick wait could not produce by itself, so the test can tell that the
// result came from here.
long w_wait(dma_fence*, bool, long) { return ++calls.wait, 42; }
// A kind with its own release slot is responsible for the memory, so this has to free the fence
// itself after counting.
void w_release(dma_fence* f) {
  ++calls.release;
  dma_fence_free(f);
}
const dma_fence_ops wrapped_full = {.get_driver_name = w_drv, .get_timeline_name = w_tl, .enable_signaling = w_enable,
                                    .signaled = w_signaled, .wait = w_wait, .release = w_release};
const dma_fence_ops wrapped_bare = {.get_driver_name = w_drv, .get_timeline_name = w_tl};
seqno_fence* new_seqno_fence(const dma_fence_ops* ops) {
  auto* f = static_cast<seqno_fence*>(kzalloc(sizeof(seqno_fence), GFP_KERNEL));
  // The 16 is the offset that the test reads back as seqno_ofs. The table passed last is the
  // wrapped kind that the fence's own slots forward to.
  seqno_fence_init(f, &test_lock, nullptr, 8, 16, 3, 0, ops);
  return f;
}
void noop_cb(dma_fence*, dma_fence_cb*) {}
}  // namespace

TEST(seqno_fence, forwards_every_slot_to_the_wrapped_kind) {
  orvtest::Machine m;
  run(m, [] {
    calls = {};
    seqno_fence* f = new_seqno_fence(&wrapped_full);
    dma_fence* base = &f->base;
    EXPECT_EQ(to_seqno_fence(base), f);
    EXPECT_EQ(to_seqno_fence(new_fence(1, 1)) , nullptr);
    EXPECT_STREQ(base->ops->get_driver_name(base), "wdrv");
    EXPECT_STREQ(base->ops->get_timeline_name(base), "wtl");
    EXPECT_FALSE(base->ops->use_64bit_seqno);
    EXPECT_EQ(f->seqno_ofs, 16u);
    EXPECT_EQ(dma_fence_wait_timeout(base, false, 5), 42);
    EXPECT_EQ(calls.wait, 1);
    EXPECT_FALSE(dma_fence_is_signaled(base));
    // The node is queued on the fence, so it has to stay in scope until the fence is signalled by
    // the polled test below.
    dma_fence_cb cb;
    EXPECT_EQ(dma_fence_add_callback(base, &cb, noop_cb), 0);
    EXPECT_EQ(calls.enable, 1);
    calls.answer_signaled = true;
    EXPECT_TRUE(dma_fence_is_signaled(base)) << "the wrapped test signals the fence";
    EXPECT_TRUE(dma_fence_test_flag(base, DMA_FENCE_FLAG_SIGNALED_BIT));
    dma_fence_put(base);
    EXPECT_EQ(calls.release, 1);
  });
}

// Empty slots of the wrapped table act as they do for any kind instead of
// calling through a null slot.
TEST(seqno_fence, empty_wrapped_slots_take_the_defaults) {
  orvtest::Machine m;
  run(m, [] {
    seqno_fence* f = new_seqno_fence(&wrapped_bare);
    dma_fence* base = &f->base;
    EXPECT_FALSE(dma_fence_is_signaled(base));
    EXPECT_EQ(dma_fence_wait_timeout(base, false, 0), 0) << "the default wait";
    dma_fence_cb cb;
    EXPECT_EQ(dma_fence_add_callback(base, &cb, noop_cb), 0);
    dma_fence_signal(base);
    // With an empty wait slot the default applies, so a fence that is already signalled gives back
    // the full 7 ticks.
    EXPECT_EQ(dma_fence_wait_timeout(base, false, 7), 7);
    dma_fence_put(base);  // freed after the grace period
  });
}

// ---- sync-file poll, release and file info ----------------------------------------

namespace {
// The poll table and the queue entry are embedded, so both hooks can find this record from the
// part they are given. A null wq means that the entry is not queued yet.
struct poller {
  poll_table pt;
  wait_queue_entry entry;
  wait_queue_head* wq;
  int queued, woken;
};
int poller_wake(wait_queue_entry* e, unsigned, int, void*) {
  container_of(e, poller, entry)->woken++;
  return 1;
}
void poller_queue(file*, wait_queue_head* wq, poll_table* pt) {
  poller* p = container_of(pt, poller, pt);
  p->queued++;
  // Each poll calls this hook again, but the entry may be linked only once; adding it a second
  // time would corrupt the queue's list. The call is still counted.
  if (p->wq) return;
  p->wq = wq;
  init_wait_entry(&p->entry, 0);
  // Set after init_wait_entry, which installs a wake function of its own that this one replaces.
  p->entry.func = poller_wake;
  add_wait_queue(wq, &p->entry);
}
// A sync-file record as the missing file would hold it.
sync_file* new_sync_file(dma_fence* fence) {
  // The record takes over the caller's reference to the fence, and sync_file_release later drops
  // that reference and frees the record.
  auto* s = static_cast<sync_file*>(kzalloc(sizeof(sync_file), GFP_KERNEL));
  init_waitqueue_head(&s->wq);
  // An unlinked node has to look like an empty list, because that is how the code tells whether
  // the callback has been hung on the fence.
  INIT_LIST_HEAD(&s->cb.node);
  s->fence = fence;
  return s;
}
// Walks the list without taking a lock, so it may be used only while nothing else adds callbacks
// to this fence or signals it.
int queued_callbacks(dma_fence* f) {
  int n = 0;
  for (list_head* p = f->cb_list.next; p != &f->cb_list; p = p->next) ++n;
  return n;
}
}  // namespace

TEST(sync_file, poll_arms_one_callback_that_wakes_the_poller) {
  orvtest::Machine m;
  run(m, [] {
    dma_fence* f = new_fence(4, 1);
    // The extra reference goes to the file and the test keeps its own. That is why the count is
    // back at 1 after the release.
    sync_file* s = new_sync_file(dma_fence_get(f));
    poller p{};
    p.pt._qproc = poller_queue;
    EXPECT_EQ(sync_file_poll(s, &p.pt), 0u);
    EXPECT_EQ(sync_file_poll(s, &p.pt), 0u);
    EXPECT_EQ(p.queued, 2);
    EXPECT_EQ(queued_callbacks(f), 1) << "two polls arm one callback";
    EXPECT_TRUE(s->flags & 1u);
    EXPECT_EQ(p.woken, 0);
    dma_fence_signal(f);
    // The signal runs the file's callback, which wakes the file's queue, which in turn calls
    // poller_wake.
    EXPECT_EQ(p.woken, 1);
    EXPECT_EQ(sync_file_poll(s, &p.pt), EPOLLIN);
    // The queue head lies inside the file record. The poller's entry must come off before the
    // release frees that memory.
    remove_wait_queue(p.wq, &p.entry);
    EXPECT_EQ(sync_file_release(s), 0);
    EXPECT_EQ(kref_read(&f->refcount), 1u) << "release dropped the file's fence";

    // A signalled fence: readable at once, and the poller is woken at once.
    sync_file* done = new_sync_file(dma_fence_get(f));
    poller q{};
    q.pt._qproc = poller_queue;
    EXPECT_EQ(sync_file_poll(done, &q.pt), EPOLLIN);
    // The fence is already signalled, so no later signal can wake this poller; the poll has to do
    // it itself.
    EXPECT_EQ(q.woken, 1);
    remove_wait_queue(q.wq, &q.entry);
    EXPECT_EQ(sync_file_release(done), 0);
    dma_fence_put(f);
  });
}

TEST(sync_file, release_takes_back_an_armed_callback) {
  orvtest::Machine m;
  run(m, [] {
    dma_fence* f = new_fence(4, 2);
    sync_file* s = new_sync_file(dma_fence_get(f));
    // The callback is hung on the fence even without a poll table to queue a waiter on.
    EXPECT_EQ(sync_file_poll(s, nullptr), 0u);
    EXPECT_EQ(queued_callbacks(f), 1);
    EXPECT_EQ(sync_file_release(s), 0);
    EXPECT_EQ(queued_callbacks(f), 0) << "no callback into the freed record";
    EXPECT_EQ(kref_read(&f->refcount), 1u);
    // If the release had left the callback behind, this signal would call it with memory that has
    // been freed.
    dma_fence_signal(f);
    dma_fence_put(f);
    EXPECT_EQ(sync_file_alloc(), nullptr) << "no anonymous file can be made";
  });
}

// A merge of two sync files needs a new file, which this platform cannot
// make: the merge gives none and leaves both sides' fences as they were (no
// merged array holding references to them).
TEST(sync_file, merge_of_two_files_gives_none_without_a_new_file_and_takes_no_reference) {
  orvtest::Machine m;
  run(m, [] {
    dma_fence* fa = new_fence(21, 1);
    dma_fence* fb = new_fence(22, 1);
    sync_file* a = new_sync_file(dma_fence_get(fa));
    sync_file* b = new_sync_file(dma_fence_get(fb));
    EXPECT_EQ(sync_file_merge("merged", a, b), nullptr);
    // Two references are what the test started with: its own and the file's. A third would mean
    // that the failed merge kept one.
    EXPECT_EQ(kref_read(&fa->refcount), 2u);
    EXPECT_EQ(kref_read(&fb->refcount), 2u);
    EXPECT_EQ(a->fence, fa);
    EXPECT_EQ(b->fence, fb);
    EXPECT_EQ(sync_file_release(a), 0);
    EXPECT_EQ(sync_file_release(b), 0);
    EXPECT_EQ(kref_read(&fa->refcount), 1u);
    dma_fence_put(fa);
    dma_fence_put(fb);
  });
}

TEST(sync_file, file_info_reports_each_fence_through_checked_copies) {
  orvtest::Machine m;
  run(m, [&m] {
    auto** members = static_cast<dma_fence**>(kcalloc(3, sizeof(dma_fence*), GFP_KERNEL));
    // The three members end up in different states: signalled, pending, and signalled with error
    // -5. Each of them gives a different status below.
    for (int i = 0; i < 3; ++i) members[i] = new_fence(11 + i, 1);
    dma_fence_signal(members[0]);
    members[2]->error = -5;
    dma_fence_signal(members[2]);
    dma_fence_array* arr = dma_fence_array_create(3, members, 60, 1, false);
    sync_file* s = new_sync_file(&arr->base);

    auto* info = static_cast<sync_file_info*>(m.user_alloc(sizeof(sync_file_info)));
    // Room for four records with only three fences, so the last one shows whether more was written
    // than there was to report.
    auto* recs = static_cast<sync_fence_info*>(m.user_alloc(4 * sizeof(sync_fence_info)));
    const user_ptr<void> arg(info);
    // Sets up both areas afresh for every request: the header is cleared and the records are
    // filled with 0xAB, so that a record which was not written can be recognised.
    auto ask = [&](u32 room, u32 flags, u32 pad, uintptr_t array) {
      memset(info, 0, sizeof(*info));
      memset(recs, 0xAB, 4 * sizeof(sync_fence_info));
      info->num_fences = room;
      info->flags = flags;
      info->pad = pad;
      info->sync_fence_info = array;
      return sync_file_ioctl(s, SYNC_IOC_FILE_INFO, arg);
    };
    const uintptr_t ok = reinterpret_cast<uintptr_t>(recs);
    // No room at all asks for the count only and succeeds without an array. Room for 1 or 2 is too
    // little for three fences and is refused, while 4 is accepted. Non-zero flags or pad give -22,
    // and an array address outside the program's memory gives -14.
    const struct { u32 room, flags, pad; uintptr_t array; long want; } cases[] = {
        {0, 0, 0, 0, 0}, {3, 0, 0, ok, 0}, {4, 0, 0, ok, 0}, {1, 0, 0, ok, -22}, {2, 0, 0, ok, -22},
        {3, 1, 0, ok, -22}, {3, 0, 1, ok, -22}, {3, 0, 0, 0x1000, -14},
        {3, 0, 0, reinterpret_cast<uintptr_t>(&calls), -14},  // a kernel address
    };
    for (auto c : cases) EXPECT_EQ(ask(c.room, c.flags, c.pad, c.array), c.want) << c.room << " " << c.array;

    // The count only: status of the array, the program's array untouched.
    ASSERT_EQ(ask(0, 0, 0, ok), 0);
    EXPECT_EQ(info->num_fences, 3u);
    EXPECT_EQ(info->status, 0);
    EXPECT_EQ(static_cast<unsigned char>(recs[0].obj_name[0]), 0xABu);
    char want_name[32];
    std::snprintf(want_name, sizeof(want_name), "dma_fence_array-unbound%llu-1",
             static_cast<unsigned long long>(arr->base.context));
    EXPECT_STREQ(info->name, want_name);

    ASSERT_EQ(ask(4, 0, 0, ok), 0);
    EXPECT_EQ(info->num_fences, 3u);
    EXPECT_EQ(info->status, 0) << "the first record at or below 0: the pending one";
    const int want_status[3] = {1, 0, -5};
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(recs[i].obj_name, "tl");
      EXPECT_STREQ(recs[i].driver_name, "drv");
      EXPECT_EQ(recs[i].status, want_status[i]);
      EXPECT_EQ(recs[i].flags, 0u);
      // Only the middle fence is still pending, so it alone has no time stamp.
      EXPECT_EQ(recs[i].timestamp_ns != 0, i != 1) << i;
    }
    EXPECT_EQ(recs[0].timestamp_ns, static_cast<u64>(members[0]->timestamp));
    EXPECT_EQ(static_cast<unsigned char>(recs[3].obj_name[0]), 0xABu) << "only the fences' records are written";

    // A record the program cannot read is refused before anything happens.
    EXPECT_EQ(sync_file_ioctl(s, SYNC_IOC_FILE_INFO, user_ptr<void>(uintptr_t{0x1000})), -14);
    // The last pending member. After this the array can report its final state, which the
    // count-only request below reads as -5.
    dma_fence_signal(members[1]);
    ASSERT_EQ(ask(0, 0, 0, 0), 0);
    EXPECT_EQ(info->status, -5) << "the array carries the first member error";
    // Lets any work the array has queued finish before the release drops the last reference to it.
    flush_workqueue(system_wq);
    EXPECT_EQ(sync_file_release(s), 0);
  });
}

namespace {
// These stubs only have to be non-null, because the checks on a table look at which slots are
// filled. The buffers tested with them are not mapped.
sg_table* map_stub(dma_buf_attachment*, int) { return nullptr; }
void unmap_stub(dma_buf_attachment*, sg_table*, int) {}
void release_stub(dma_buf*) {}
int pin_stub(dma_buf_attachment*) { return 0; }
}  // namespace

TEST(dma_buf, export_fails_without_files_and_bad_tables_are_refused) {
  orvtest::Machine m;
  run(m, [] {
    int priv;
    const dma_buf_ops good = {.map_dma_buf = map_stub, .unmap_dma_buf = unmap_stub, .release = release_stub};
    const dma_buf_ops pin_only = {.pin = pin_stub, .map_dma_buf = map_stub, .unmap_dma_buf = unmap_stub,
                                  .release = release_stub};
    const dma_buf_ops cached_pin = {.cache_sgt_mapping = true, .pin = pin_stub, .map_dma_buf = map_stub,
                                    .unmap_dma_buf = unmap_stub, .release = release_stub};
    // The good table passes the checks and fails only where a file is needed, with -38. A pin slot
    // without unpin is refused, and so is one combined with a cached mapping, both with -22 before
    // a file is asked for.
    const struct { const dma_buf_ops* ops; long want; } cases[] = {{&good, -38}, {&pin_only, -22}, {&cached_pin, -22}};
    for (auto c : cases) {
      dma_buf_export_info info{.exp_name = "t", .ops = c.ops, .size = 4096, .priv = &priv};
      EXPECT_EQ(PTR_ERR(dma_buf_export(&info)), c.want);
    }
    EXPECT_EQ(dma_buf_init(), -38);
    EXPECT_EQ(PTR_ERR(dma_buf_get(4)), -9);
  });
}

TEST(dma_buf, requests_read_the_program_record_through_checked_copies) {
  orvtest::Machine m;
  run(m, [] {
    dma_buf buf{};
    dma_resv resv;
    dma_resv_init(&resv);
    const dma_buf_ops ops = {.map_dma_buf = map_stub, .unmap_dma_buf = unmap_stub, .release = release_stub};
    buf.ops = &ops;
    buf.resv = &resv;
    INIT_LIST_HEAD(&buf.attachments);
    // Kernel addresses and unmapped ones are not a program's: -14, nothing read.
    u64 flags = 1;
    EXPECT_EQ(dma_buf_ioctl(&buf, 0x40086200u, user_ptr<const void>(&flags)), -14);
    EXPECT_EQ(dma_buf_ioctl(&buf, 0x40086201u, user_ptr<const void>(uintptr_t{0x1000})), -14);
    // The same kernel address gave -14 above. Here the answer is -25, so the request number is
    // judged before the argument is read.
    EXPECT_EQ(dma_buf_ioctl(&buf, 0x1, user_ptr<const void>(&flags)), -25);
    dma_resv_fini(&resv);
  });
}

// Attachments, kernel mappings, program mappings and poll on a buffer built
// by hand: export cannot make the file a buffer lives in, but the driver's
// own buffers reach these paths.
namespace dma_buf_attach_test {

// Counts the exporter and importer hook calls of one case, and map_error scripts how map_cb
// answers.
struct log_t {
  int attach, detach, pin, unpin, map, unmap, release, vmap, vunmap, mmap, move;
  int map_error;  // what the next map answers: 0 a table, 1 none, else an error
  std::vector<int> unmap_dirs;
};
// Points at the log of the running test. It must be set before any call that can reach a hook,
// since the hooks write through it unchecked.
log_t* seen;
sg_table the_table;

int attach_cb(dma_buf*, dma_buf_attachment*) { return ++seen->attach, 0; }
void detach_cb(dma_buf*, dma_buf_attachment*) { ++seen->detach; }
int pin_cb(dma_buf_attachment*) { return ++seen->pin, 0; }
void unpin_cb(dma_buf_attachment*) { ++seen->unpin; }
sg_table* map_cb(dma_buf_attachment*, int) {
  ++seen->map;
  if (seen->map_error == 1) return nullptr;
  if (seen->map_error) return ERR_PTR<sg_table>(seen->map_error);
  return &the_table;
}
void unmap_cb(dma_buf_attachment*, sg_table*, int dir) { ++seen->unmap, seen->unmap_dirs.push_back(dir); }
void release_cb(dma_buf*) { ++seen->release; }
// The assignment binds more tightly than the commas, so this counts the call, stores the address
// and returns 0. The address is only compared, not accessed.
int vmap_cb(dma_buf*, dma_buf_map* map) { return ++seen->vmap, map->vaddr = 0x1000, 0; }
void vunmap_cb(dma_buf*, dma_buf_map*) { ++seen->vunmap; }
int mmap_cb(dma_buf*, void*) { return ++seen->mmap, 0; }
void move_cb(dma_buf_attachment*) { ++seen->move; }

const dma_buf_ops cached_ops = {.cache_sgt_mapping = true, .attach = attach_cb, .detach = detach_cb,
                                .map_dma_buf = map_cb, .unmap_dma_buf = unmap_cb, .release = release_cb,
                                .mmap = mmap_cb, .vmap = vmap_cb, .vunmap = vunmap_cb};
// Without a pin slot a buffer counts as not dynamic; the table below adds pin and unpin, which
// makes it dynamic.
const dma_buf_ops plain_ops = {.attach = attach_cb, .detach = detach_cb, .map_dma_buf = map_cb,
                               .unmap_dma_buf = unmap_cb, .release = release_cb};
const dma_buf_ops dynamic_ops = {.attach = attach_cb, .detach = detach_cb, .pin = pin_cb, .unpin = unpin_cb,
                                 .map_dma_buf = map_cb, .unmap_dma_buf = unmap_cb, .release = release_cb};
const dma_buf_attach_ops importer = {.allow_peer2peer = true, .move_notify = move_cb};
const dma_buf_attach_ops no_notify = {.allow_peer2peer = true, .move_notify = nullptr};

// A buffer as export would leave it, with its reservation object behind the
// record and a file holding one reference.
struct buffer {
  dma_buf* buf;
  file f{};
  explicit buffer(const dma_buf_ops* ops, size_t size = 8192) {
    // One allocation holds the record and its reservation object, which starts right behind it at
    // buf + 1.
    buf = static_cast<dma_buf*>(kzalloc(sizeof(dma_buf) + sizeof(dma_resv), GFP_KERNEL));
    buf->ops = ops;
    buf->size = size;
    buf->resv = reinterpret_cast<dma_resv*>(buf + 1);
    dma_resv_init(buf->resv);
    mutex_init(&buf->lock, "&dmabuf->lock");
    INIT_LIST_HEAD(&buf->attachments);
    init_waitqueue_head(&buf->poll, "&dmabuf->poll");
    // Both directions wake the same queue, so a poller is queued only once whichever events it
    // waits for.
    buf->cb_in.poll = buf->cb_out.poll = &buf->poll;
    f.f_count = 1;
    // The file is a member of this struct, so the struct has to outlive the buffer. It has no
    // destructor: each test calls dma_buf_release itself, once its attachments are gone.
    buf->file_ = &f;
  }
};

}  // namespace dma_buf_attach_test

// Which attachments are mapped at once (exactly one side dynamic), what a
// failing early map undoes, and what detach gives back.
TEST(dma_buf, attach_maps_early_only_when_one_side_is_dynamic) {
  using namespace dma_buf_attach_test;
  orvtest::Machine m;
  run(m, [] {
    device dev{};
    const struct {
      const dma_buf_ops* ops;
      const dma_buf_attach_ops* imp;
      int map_error;
      long want;  // 0 attached, else the error
      int maps, pins, unpins, detaches;
    } cases[] = {
        {&plain_ops, nullptr, 0, 0, 0, 0, 0, 1},         // neither dynamic: nothing mapped
        {&dynamic_ops, &importer, 0, 0, 0, 0, 0, 1},     // both dynamic: nothing mapped
        {&plain_ops, &importer, 0, 0, 1, 0, 0, 1},       // dynamic importer: mapped, unmapped on detach
        {&dynamic_ops, nullptr, 0, 0, 1, 1, 1, 1},       // dynamic buffer: pinned and mapped
        {&dynamic_ops, nullptr, 1, -12, 1, 1, 1, 1},     // no table counts as -12, the pin undone
        {&dynamic_ops, nullptr, -5, -5, 1, 1, 1, 1},     // a map error is returned
        {&plain_ops, &no_notify, 0, -22, 0, 0, 0, 0},    // importer ops need move_notify
    };
    for (const auto& c : cases) {
      log_t log{};
      log.map_error = c.map_error;
      seen = &log;
      buffer b(c.ops);
      dma_buf_attachment* a = dma_buf_dynamic_attach(b.buf, &dev, c.imp, &log);
      EXPECT_EQ(IS_ERR(a) ? PTR_ERR(a) : 0, c.want);
      if (!IS_ERR(a)) {
        EXPECT_EQ(a->peer2peer, c.imp != nullptr);
        EXPECT_EQ(a->importer_priv, &log);
        EXPECT_EQ(a->sgt != nullptr, c.maps == 1);
        // A mapping made both ways at attach serves every direction.
        if (c.maps) EXPECT_EQ(dma_buf_map_attachment(a, DMA_TO_DEVICE), &the_table);
        dma_buf_detach(b.buf, a);
        EXPECT_EQ(log.unmap, c.maps);
      }
      // These checks stand outside the branch above so that they also cover the rows in which
      // attaching failed.
      EXPECT_EQ(log.map, c.maps);
      EXPECT_EQ(log.pin, c.pins);
      EXPECT_EQ(log.unpin, c.unpins);
      EXPECT_EQ(log.detach, c.detaches);
      EXPECT_TRUE(list_empty(&b.buf->attachments)) << "no attachment left behind";
      dma_buf_release(b.buf);
      EXPECT_EQ(log.release, 1);
    }
  });
}

// A cached mapping answers its own direction and bidirectional ones, refuses
// another with -16 and lives until detach; a dynamic buffer is pinned per map.
TEST(dma_buf, map_caches_per_direction_and_pins_dynamic_buffers) {
  using namespace dma_buf_attach_test;
  orvtest::Machine m;
  run(m, [] {
    device dev{};
    log_t log{};
    seen = &log;
    {
      buffer b(&cached_ops);
      dma_buf_attachment* a = dma_buf_attach(b.buf, &dev);
      ASSERT_FALSE(IS_ERR(a));
      sg_table* t = dma_buf_map_attachment(a, DMA_FROM_DEVICE);
      EXPECT_EQ(t, &the_table);
      EXPECT_EQ(dma_buf_map_attachment(a, DMA_FROM_DEVICE), t);
      // The cached mapping was made for the other direction and cannot serve this one. Replacing
      // it would pull the table away from the holder of the first mapping, so the request is
      // refused.
      EXPECT_EQ(PTR_ERR(dma_buf_map_attachment(a, DMA_TO_DEVICE)), -16);
      dma_buf_unmap_attachment(a, t, DMA_FROM_DEVICE);
      EXPECT_EQ(log.map, 1);
      EXPECT_EQ(log.unmap, 0) << "the cached mapping stays";
      dma_buf_detach(b.buf, a);
      // The one unmap happens at detach and uses the direction the mapping was made with.
      EXPECT_EQ(log.unmap_dirs, std::vector<int>{DMA_FROM_DEVICE});
      dma_buf_release(b.buf);
    }
    // Clears the counts in place; seen still points at this same log, so it need not be set again.
    log = log_t{};
    {
      buffer b(&dynamic_ops);
      dma_buf_attachment* a = dma_buf_dynamic_attach(b.buf, &dev, &importer, nullptr);
      ASSERT_FALSE(IS_ERR(a));
      // Both sides are dynamic, so nothing was mapped at attach. The buffer is pinned now, for the
      // time of this mapping, and unpinned again when it is unmapped.
      sg_table* t = dma_buf_map_attachment(a, DMA_TO_DEVICE);
      EXPECT_EQ(log.pin, 1);
      dma_buf_unmap_attachment(a, t, DMA_TO_DEVICE);
      EXPECT_EQ(log.unpin, 1);
      log.map_error = -5;
      EXPECT_EQ(PTR_ERR(dma_buf_map_attachment(a, DMA_TO_DEVICE)), -5);
      EXPECT_EQ(log.pin, 2);
      EXPECT_EQ(log.unpin, 2) << "a failed map unpins";
      dma_buf_move_notify(b.buf);
      EXPECT_EQ(log.move, 1);
      dma_buf_detach(b.buf, a);
      dma_buf_release(b.buf);
    }
  });
}

// Kernel mappings are counted; program mappings are bounded by the size.
TEST(dma_buf, vmap_counts_users_and_mmap_checks_the_range) {
  using namespace dma_buf_attach_test;
  orvtest::Machine m;
  run(m, [] {
    log_t log{};
    seen = &log;
    buffer b(&cached_ops, 3 * 4096);
    dma_buf_map m1, m2;
    ASSERT_EQ(dma_buf_vmap(b.buf, &m1), 0);
    ASSERT_EQ(dma_buf_vmap(b.buf, &m2), 0);
    // The second user gets the address stored by the first mapping, without another call to the
    // exporter.
    EXPECT_EQ(m2.vaddr, 0x1000u);
    dma_buf_vunmap(b.buf, &m1);
    // One user is left after the first unmap, so the exporter's hook must wait for the second.
    EXPECT_EQ(log.vunmap, 0);
    dma_buf_vunmap(b.buf, &m2);
    EXPECT_EQ(log.vmap, 1);
    EXPECT_EQ(log.vunmap, 1);
    EXPECT_EQ(b.buf->vmapping_counter, 0u);
    buffer plain(&plain_ops);
    EXPECT_EQ(dma_buf_vmap(plain.buf, &m1), -22) << "no vmap slot";

    // The buffer has 3 pages. 3+0 and 2+1 just fit, 3+1 and 4+0 need a fourth page and give -22.
    // In the last row the offset is the largest value there is, so adding one page wraps to 0;
    // that is caught as -75 instead of passing as a small range.
    const struct { unsigned long pages, pgoff; int want; } cases[] = {
        {3, 0, 0}, {2, 1, 0}, {3, 1, -22}, {4, 0, -22}, {1, ~0ul, -75},
    };
    for (auto c : cases) {
      vm_area_struct vma{};
      // The start stays 0, so the end alone gives the length of the mapping.
      vma.vm_end = c.pages * 4096;
      EXPECT_EQ(dma_buf_mmap(b.buf, &vma, c.pgoff), c.want) << c.pages << "+" << c.pgoff;
      if (!c.want) EXPECT_EQ(vma.vm_pgoff, c.pgoff);
    }
    // Only the two ranges that fit reached the exporter; the others were refused before the hook.
    EXPECT_EQ(log.mmap, 2);
    vm_area_struct vma{};
    vma.vm_end = 4096;
    EXPECT_EQ(dma_buf_mmap(plain.buf, &vma, 0), -22) << "no mmap slot";
    dma_buf_release(plain.buf);
    dma_buf_release(b.buf);
  });
}

// Poll: writers wait for every fence, readers only for the exclusive one; a
// callback that is still hung keeps the bit cleared; its signal wakes the
// poller and gives back the file reference.
TEST(dma_buf, poll_waits_for_the_fences_of_its_direction) {
  using namespace dma_buf_attach_test;
  orvtest::Machine m;
  run(m, [] {
    log_t log{};
    seen = &log;
    buffer b(&plain_ops);
    // A null table names no events and is treated as asking for both directions.
    EXPECT_EQ(dma_buf_poll(b.buf, nullptr), EPOLLIN | EPOLLOUT) << "no fences: ready both ways";
    EXPECT_EQ(b.f.f_count, 1);

    dma_fence* shared = new_fence(dma_fence_context_alloc(1), 1);
    dma_resv_lock(b.buf->resv, nullptr);
    ASSERT_EQ(dma_resv_reserve_shared(b.buf->resv, 1), 0);
    dma_resv_add_shared_fence(b.buf->resv, shared);
    dma_resv_unlock(b.buf->resv);
    // The first member is the queue function, left null, so nothing is put on the wait queue; the
    // second holds the events asked for.
    poll_table asks{nullptr, EPOLLIN | EPOLLOUT};
    EXPECT_EQ(dma_buf_poll(b.buf, &asks), EPOLLIN) << "a shared fence blocks only writers";
    EXPECT_EQ(b.buf->cb_out.active, EPOLLOUT);
    EXPECT_EQ(b.f.f_count, 2) << "the hung callback holds a file reference";
    // The callback from the first poll is still pending. This poll must neither hang a second one
    // nor report the buffer as writable.
    EXPECT_EQ(dma_buf_poll(b.buf, &asks), EPOLLIN) << "still hung: not writable";
    dma_fence_signal(shared);
    // Signalling cleared the pending event and returned the file reference, so the buffer can be
    // released below with no callback still pointing into it.
    EXPECT_EQ(b.buf->cb_out.active, 0u);
    EXPECT_EQ(b.f.f_count, 1);
    EXPECT_EQ(dma_buf_poll(nullptr, &asks), EPOLLERR);
    dma_fence_put(shared);
    dma_buf_release(b.buf);
  });
}

namespace {
int cpu_hook_calls = 0, cpu_hook_ret = 0;
int cpu_hook(dma_buf*, int) {
  ++cpu_hook_calls;
  return cpu_hook_ret;
}
// Just the one hook is filled in, as the buffer in this test is neither attached nor mapped.
const dma_buf_ops cpu_hook_ops = {.begin_cpu_access = cpu_hook};
}  // namespace

// CPU access to a shared buffer: the exporter's hook first (its error ends
// the call), then a wait for the fences the access must follow: every fence
// when the CPU writes, only the exclusive one when it reads.
TEST(dma_buf, begin_cpu_access_runs_the_hook_then_waits_for_the_fences_of_its_direction) {
  orvtest::Machine m;
  run(m, [] {
    dma_resv r;
    dma_resv_init(&r);
    dma_buf buf{};
    buf.ops = &cpu_hook_ops;
    buf.resv = &r;
    dma_fence* reader = new_fence(dma_fence_context_alloc(1), 1);
    ASSERT_EQ(dma_resv_lock(&r, nullptr), 0);
    ASSERT_EQ(dma_resv_reserve_shared(&r, 1), 0);
    dma_resv_add_shared_fence(&r, reader);
    dma_resv_unlock(&r);
    cpu_hook_calls = 0;
    cpu_hook_ret = 0;
    // The reader's fence signals 5 ticks from now: a call that should not
    // wait ends long before, one that waits ends with it.
    irq_fence = reader;
    // Started before the first call, so that a read which wrongly waited would show up as lost
    // time rather than hang.
    wake_up_process(kthread_create(signal_soon, nullptr, -1, "signaller"));
    const s64 t0 = ktime_get_ns();
    EXPECT_EQ(dma_buf_begin_cpu_access(&buf, DMA_FROM_DEVICE), 0);
    EXPECT_LT(ktime_get_ns() - t0, 1'000'000) << "a read does not wait for other readers";
    EXPECT_EQ(cpu_hook_calls, 1);
    cpu_hook_ret = -5;
    EXPECT_EQ(dma_buf_begin_cpu_access(&buf, DMA_TO_DEVICE), -5);
    // Measured from the same start, so both calls together must stay under one millisecond.
    EXPECT_LT(ktime_get_ns() - t0, 1'000'000) << "the hook's error ends the call without a wait";
    EXPECT_FALSE(dma_fence_is_signaled(reader));
    // The error has to be cleared again, because otherwise the call would end at the hook and not
    // reach the wait.
    cpu_hook_ret = 0;
    EXPECT_EQ(dma_buf_begin_cpu_access(&buf, DMA_BIDIRECTIONAL), 0);
    EXPECT_TRUE(dma_fence_is_signaled(reader)) << "a write waits for the readers";
    // Far above the one-millisecond bound used for the calls that must not wait, so the two
    // outcomes cannot be confused.
    EXPECT_GE(ktime_get_ns() - t0, 40'000'000);
    EXPECT_EQ(cpu_hook_calls, 3);
    EXPECT_EQ(dma_buf_begin_cpu_access(nullptr, DMA_FROM_DEVICE), -22);
    dma_fence_put(reader);
    dma_resv_fini(&r);
  });
}
