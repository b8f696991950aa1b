// Spin locks as interrupt-masking sections: the flags are restored only at
// the outermost unlock, the caller forms restore exactly, a stray unlock
// warns once without touching the flags, and a reused slot starts afresh.
#include "fixture.h"
#include "include/kernel/preempt.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"

namespace {

using schedtest::count_of;
using schedtest::irqs_on;
using schedtest::Runtime;
using namespace orv;

struct nesting_case {
  const char* name;
  bool enabled_at_start;
  int depth;
};

class nesting : public Runtime, public ::testing::WithParamInterface<nesting_case> {};

TEST_P(nesting, interrupts_come_back_only_at_the_outermost_unlock) {
  const nesting_case c = GetParam();
  run([&] {
    DEFINE_SPINLOCK(a);
    if (!c.enabled_at_start) cpu::irq_disable();
    for (int i = 0; i < c.depth; ++i) {
      spin_lock(&a);
      EXPECT_FALSE(irqs_on()) << "after lock " << i + 1;
    }
    for (int i = c.depth; i > 1; --i) {
      spin_unlock(&a);
      EXPECT_FALSE(irqs_on()) << "after unlock leaving depth " << i - 1;
    }
    spin_unlock(&a);
    EXPECT_EQ(irqs_on(), c.enabled_at_start);
    cpu::irq_enable();
  });
}

INSTANTIATE_TEST_SUITE_P(depths, nesting,
                         ::testing::Values(nesting_case{"three_deep_enabled", true, 3},
                                           nesting_case{"three_deep_disabled", false, 3},
                                           nesting_case{"one_enabled", true, 1},
                                           nesting_case{"one_disabled", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runtime, caller_forms_restore_the_flags_as_given) {
  run([] {
    DEFINE_SPINLOCK(a);
    DEFINE_SPINLOCK(b);
    u32 flags;
    // irqsave inside a plain section: the restore keeps interrupts off.
    spin_lock(&a);
    spin_lock_irqsave(&b, flags);
    spin_unlock_irqrestore(&b, flags);
    EXPECT_FALSE(irqs_on());
    spin_unlock(&a);
    EXPECT_TRUE(irqs_on());
    // irq form with interrupts off beforehand: enabled unconditionally after.
    cpu::irq_disable();
    spin_lock_irq(&a);
    spin_unlock_irq(&a);
    EXPECT_TRUE(irqs_on());
    // irqsave with interrupts off: they stay off.
    cpu::irq_disable();
    spin_lock_irqsave(&a, flags);
    spin_unlock_irqrestore(&a, flags);
    EXPECT_FALSE(irqs_on());
    cpu::irq_enable();
    // An irqsave section released before a plain one nested in it: the
    // caller's word comes back at once, and the plain unlock, which ends the
    // outermost section, restores what the lock saved then (interrupts off).
    spin_lock_irqsave(&a, flags);
    spin_lock(&b);
    spin_unlock_irqrestore(&a, flags);
    EXPECT_TRUE(irqs_on());
    spin_unlock(&b);
    EXPECT_FALSE(irqs_on());
    cpu::irq_enable();
  });
}

// The irqsave form of a leaf section (no other lock inside): interrupts are
// masked inside and the caller's word comes back after, and the caller's
// nesting record is as it was: an enclosing section still ends at its own
// unlock, and one unlock more is a stray one (it warns), in thread and in
// hard-interrupt context.
struct leaf_case {
  const char* name;
  bool enabled_at_start;
  bool in_section;
  bool hardirq;
};

class leaf : public Runtime, public ::testing::WithParamInterface<leaf_case> {};

TEST_P(leaf, a_leaf_pair_masks_inside_and_leaves_the_nesting_as_it_was) {
  const leaf_case c = GetParam();
  run([&] {
    DEFINE_SPINLOCK(outer);
    DEFINE_SPINLOCK(inner);
    if (!c.enabled_at_start) cpu::irq_disable();
    if (c.hardirq) context_count += HARDIRQ_OFFSET;
    if (c.in_section) spin_lock(&outer);
    const bool before = irqs_on();
    u32 flags;
    spin_lock_irqsave_leaf(&inner, flags);
    EXPECT_FALSE(irqs_on());
    spin_unlock_irqrestore_leaf(&inner, flags);
    EXPECT_EQ(irqs_on(), before);
    if (c.in_section) {
      spin_unlock(&outer);
      EXPECT_EQ(irqs_on(), c.enabled_at_start) << "the enclosing section ends at its own unlock";
    }
    spin_unlock(&outer);  // one too many
    EXPECT_EQ(irqs_on(), c.enabled_at_start);
    if (c.hardirq) context_count -= HARDIRQ_OFFSET;
    cpu::irq_enable();
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 1);
}

INSTANTIATE_TEST_SUITE_P(callers, leaf,
                         ::testing::Values(leaf_case{"enabled", true, false, false},
                                           leaf_case{"disabled", false, false, false},
                                           leaf_case{"inside_a_section", true, true, false},
                                           leaf_case{"inside_a_section_disabled", false, true, false},
                                           leaf_case{"hard_interrupt", false, false, true},
                                           leaf_case{"hard_interrupt_inside_a_section", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A leaf pair needs no nesting record, so it asks the OS nothing, even on a
// program's own stack where a full pair asks for the slot and pid.
// Interrupts stay masked throughout, so no other thread's calls count.
TEST_F(Runtime, a_leaf_pair_asks_the_os_nothing) {
  run([&] {
    DEFINE_SPINLOCK(a);
    cpu::irq_disable();
    const uint64_t before = machine.service_calls();
    for (int i = 0; i < 10; ++i) {
      u32 flags;
      spin_lock_irqsave_leaf(&a, flags);
      spin_unlock_irqrestore_leaf(&a, flags);
    }
    EXPECT_EQ(machine.service_calls() - before, 0u);
    cpu::irq_enable();
  });
}

TEST_F(Runtime, a_stray_unlock_warns_once_and_leaves_the_flags) {
  run([] {
    DEFINE_SPINLOCK(a);
    spin_lock(&a);
    spin_unlock(&a);
    spin_unlock(&a);  // one too many, interrupts enabled
    EXPECT_TRUE(irqs_on());
    cpu::irq_disable();
    spin_unlock(&a);  // again, interrupts disabled
    EXPECT_FALSE(irqs_on());
    cpu::irq_enable();
    // The depth stayed 0: a fresh section still restores.
    spin_lock(&a);
    EXPECT_FALSE(irqs_on());
    spin_unlock(&a);
    EXPECT_TRUE(irqs_on());
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 1);
}

TEST_F(Runtime, a_reused_slot_starts_with_depth_zero_and_a_new_task_record) {
  task_record* first = nullptr;
  uint32_t first_pid = 0;
  // A thread that ends inside a section (a driver fault the slot outlives).
  run([&] {
    static spinlock_t a;
    first = current_task();
    first_pid = GetPid();
    spin_lock(&a);
    spin_lock(&a);
  });
  run([&] {
    DEFINE_SPINLOCK(a);
    task_record* again = current_task();
    EXPECT_NE(again, first);
    EXPECT_EQ(again->pid, GetPid());
    EXPECT_NE(again->pid, first_pid);
    EXPECT_STREQ(again->comm, "orv");
    spin_lock(&a);
    spin_unlock(&a);  // depth 0 again: the flags come back now
    EXPECT_TRUE(irqs_on());
  });
  // Ended threads' records and events do not pile up: 400 threads that each
  // made a record leave no more objects and events than the first few did.
  auto task_objects = [&] {
    long n = 0;
    run([&] {
      u32 pages[KMALLOC_CLASSES], free_objects[KMALLOC_CLASSES];
      kmalloc_class_usage(pages, free_objects);
      const int c = 28 - __builtin_clz(static_cast<u32>(sizeof(task_record) - 1));
      n = static_cast<long>(pages[c]) * static_cast<long>(4096u / (16u << c)) - static_cast<long>(free_objects[c]);
    });
    return n;
  };
  for (int i = 0; i < 8; ++i) run([] { (void)current_task(); });
  const long objects = task_objects();
  const uint32_t events = machine.live_events();
  for (int i = 0; i < 400; ++i) run([] { (void)current_task(); });
  EXPECT_LE(task_objects(), objects + 2);
  EXPECT_LE(machine.live_events(), events + 2);
}

// A runtime thread that starts on a slot a program used (a work-queue
// worker that retired and comes back) takes the slot over from the
// program's record, which goes: a hundred such starts leave no more task
// records than the first few.
u32 slot_of_runtime_thread;
int note_slot(void*) {
  slot_of_runtime_thread = GetCurrSlot();
  return 0;
}

TEST_F(Runtime, a_runtime_thread_on_a_programs_slot_drops_the_programs_record) {
  auto task_objects = [&] {
    long n = 0;
    run([&] {
      u32 pages[KMALLOC_CLASSES], free_objects[KMALLOC_CLASSES];
      kmalloc_class_usage(pages, free_objects);
      const int c = 28 - __builtin_clz(static_cast<u32>(sizeof(task_record) - 1));
      n = static_cast<long>(pages[c]) * static_cast<long>(4096u / (16u << c)) - static_cast<long>(free_objects[c]);
    });
    return n;
  };
  // Two programs side by side make a record each and end; the next caller
  // takes the first one's slot and its runtime thread the second one's.
  auto round = [&] {
    u32 second_slot = 0;
    const uint32_t a = machine.spawn_program([] { (void)current_task(); });
    const uint32_t b = machine.spawn_program([&] {
      (void)current_task();
      second_slot = GetCurrSlot();
    });
    machine.wait_thread(a);
    machine.wait_thread(b);
    run([] {
      task_record* t = kthread_create(note_slot, nullptr, -1, "events_unbound/%d", 9);
      ASSERT_FALSE(IS_ERR_OR_NULL(t));
      wake_up_process(t);
      while (!t->exited) msleep(1);
      EXPECT_EQ(kthread_stop(t), 0);
    });
    return second_slot == slot_of_runtime_thread;
  };
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(round()) << "the runtime thread started on the second program's slot";
  const long objects = task_objects();
  // The count of live records (the storms' leak check reads it) follows
  // the records made and freed.
  auto live = [&] {
    long n = 0;
    run([&] { n = static_cast<long>(task_records_live()); });
    return n;
  };
  const long records = live();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(round());
  EXPECT_LE(task_objects(), objects + 2);
  EXPECT_NEAR(live(), records, 2);
}

TEST_F(Runtime, hard_interrupt_context_uses_its_own_record_and_nesting) {
  run([] {
    DEFINE_SPINLOCK(a);
    spin_lock(&a);  // the thread's section
    context_count += HARDIRQ_OFFSET;
    EXPECT_EQ(current_task(), &irq_task_record);
    spin_lock(&a);
    spin_unlock(&a);
    EXPECT_FALSE(irqs_on());
    context_count -= HARDIRQ_OFFSET;
    spin_unlock(&a);
    EXPECT_TRUE(irqs_on());
  });
}

// Threads that sleep inside their sections (a driver fault) while another
// thread takes a lock each get their own flags back at their unlocks: one
// whose section ends while the other's is still open, and the other.
TEST_F(Runtime, a_section_survives_another_threads_section_while_its_holder_sleeps) {
  bool a_irqs_after = false, b_irqs_after = false;
  machine.spawn_program([&] {
    DEFINE_SPINLOCK(a);
    spin_lock(&a);
    spin_lock(&a);
    msleep(20);
    spin_unlock(&a);
    spin_unlock(&a);
    a_irqs_after = irqs_on();
  });
  run([&] {
    DEFINE_SPINLOCK(b);
    msleep(5);  // the other thread is inside its section first
    spin_lock(&b);
    msleep(50);
    spin_unlock(&b);
    b_irqs_after = irqs_on();
  });
  EXPECT_TRUE(a_irqs_after);
  EXPECT_TRUE(b_irqs_after);
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 0);
}

// The same with a thread that blocks in the OS itself inside its section
// (no sleep of the runtime, so nothing forgets its remembered record): its
// unlock must not take the record of the other thread's finished section.
TEST_F(Runtime, an_unlock_after_an_os_block_inside_the_section_finds_its_own_record) {
  bool other_ran = false;
  machine.spawn_program([&] {
    DEFINE_SPINLOCK(a);
    msleep(1);  // the first thread is inside its section by now
    spin_lock(&a);
    spin_unlock(&a);
    other_ran = true;
  });
  run([&] {
    DEFINE_SPINLOCK(b);
    spin_lock(&b);
    Delay(5);
    spin_unlock(&b);
    EXPECT_TRUE(irqs_on());
  });
  EXPECT_TRUE(other_ran);
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 0);
}

TEST_F(Runtime, a_lock_pair_costs_at_most_two_os_calls) {
  run([&] {
    DEFINE_SPINLOCK(a);
    spin_lock(&a);  // the caller's records exist from here on
    spin_unlock(&a);
    const uint64_t before = machine.service_calls();
    for (int i = 0; i < 10; ++i) {
      spin_lock(&a);
      spin_lock(&a);
      spin_unlock(&a);
      spin_unlock(&a);
    }
    EXPECT_LE(machine.service_calls() - before, 40u);
  });
}

}  // namespace
