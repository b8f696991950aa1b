// Interrupt attachment: actions on OrvaleOS interrupt lines, run on one static
// interrupt stack after the pre-filter, with an optional handler thread and a
// polling thread per action that runs it once per tick.
#include "include/kernel/interrupt.h"

#include "include/kernel/irqdomain.h"

#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

constinit irq_prefilter_fn irq_prefilter = nullptr;

namespace {

constinit irqaction* actions_first = nullptr;
constinit irqaction* actions_last = nullptr;

// The OS cannot detach an interrupt entry, so a record it was given lives on
// after free_irq, disabled, on the retired list; a later request on the same
// line takes it over instead of attaching a second entry.  Records come from
// a small static pool, so that taking a device down and up again leaves no
// heap memory behind; past the pool they come from the heap.
constexpr int kActionPool = 16;
constinit irqaction action_pool[kActionPool] = {};
constinit bool pool_taken[kActionPool] = {};
constinit irqaction* retired_first = nullptr;

int pool_index(const irqaction* a) {
  const int i = static_cast<int>(a - action_pool);
  return (a >= action_pool && i < kActionPool) ? i : -1;
}

irqaction* take_action(unsigned int irq) {
  {
    irq_masked masked;
    for (irqaction** p = &retired_first; *p; p = &(*p)->next) {
      if ((*p)->irq != irq) continue;
      irqaction* a = *p;
      *p = a->next;
      *a = irqaction{};
      a->attached = 1;
      a->disable_count = 1;
      return a;
    }
    for (int i = 0; i < kActionPool; i++) {
      if (pool_taken[i]) continue;
      pool_taken[i] = true;
      action_pool[i] = irqaction{};
      return &action_pool[i];
    }
  }
  return static_cast<irqaction*>(kzalloc(sizeof(irqaction), GFP_KERNEL));
}

// A record no list holds any more: retired while the OS may still call its
// entry, else back to the pool or the heap.
void drop_action(irqaction* a) {
  irq_masked masked;
  if (a->attached) {
    a->disable_count = 1;
    a->next = retired_first;
    a->prev = nullptr;
    retired_first = a;
    return;
  }
  const int i = pool_index(a);
  if (i >= 0) pool_taken[i] = false;
  else kfree(a);
}

alignas(16) constinit u8 irq_stack[IRQ_STACK_SIZE] = {};
constinit u8 on_interrupt_stack = 0;

irqreturn_t wake_thread_handler(int, void*) { return IRQ_WAKE_THREAD; }

// One run of an action, from the interrupt entry or its polling thread.
int run_action(irqaction* a) {
  if (a->disable_count) return IRQ_NONE;
  if (irq_prefilter && !irq_prefilter(a->irq, a->dev_id)) return IRQ_NONE;
  const int r = a->handler(static_cast<int>(a->irq), a->dev_id);
  if (r == IRQ_WAKE_THREAD && a->thread) {
    a->wake = 1;
    wake_up_process(a->thread);
  }
  return r;
}

int run_action_on_stack(void* a) { return run_action(static_cast<irqaction*>(a)); }

int poll_thread(void* data) {
  auto* a = static_cast<irqaction*>(data);
  while (!kthread_should_stop()) {
    {
      irq_masked masked;
      context_count += HARDIRQ_OFFSET;
      run_action(a);
      context_count -= HARDIRQ_OFFSET;
    }
    schedule_timeout_uninterruptible(1);
  }
  return 0;
}

int handler_thread(void* data) {
  auto* a = static_cast<irqaction*>(data);
  while (!kthread_should_stop()) {
    set_current_state(TASK_INTERRUPTIBLE);
    if (a->wake) {
      set_current_state(TASK_RUNNING);
      a->wake = 0;
      a->thread_fn(static_cast<int>(a->irq), a->dev_id);
    } else {
      schedule();
    }
  }
  set_current_state(TASK_RUNNING);
  return 0;
}

irqaction* first_of_line(unsigned int irq) {
  for (irqaction* a = actions_first; a; a = a->next)
    if (a->irq == irq) return a;
  return nullptr;
}

}  // namespace

int request_threaded_irq(unsigned int irq, irq_handler_t handler, irq_handler_t thread_fn, unsigned long flags,
                         const char* name, void* dev_id) {
  if (!handler && !thread_fn) return -EINVAL;
  irqaction* a = take_action(irq);
  if (!a) return -ENOMEM;
  const bool attached = a->attached;
  a->disable_count = 1;   // off until the set-up below is done
  a->irq = irq;
  a->handler = handler ? handler : wake_thread_handler;
  a->thread_fn = thread_fn;
  a->dev_id = dev_id;
  a->name = name;
  if (thread_fn) {
    task_record* t = kthread_create(handler_thread, a, -1, "irq/%u", irq);
    if (IS_ERR_OR_NULL(t)) {
      drop_action(a);
      return -ENOMEM;
    }
    a->thread = t;
    wake_up_process(t);
  }
  if (!attached) {
    if (irq >= 1 && irq <= 254 && AttachIntHandler(irq, irq_entry, a)) a->attached = 1;
    else printk(KERN_WARNING "orvdrm: %s: IRQ %u not usable, polling only\n", name, irq);
  }
  {
    irq_masked masked;
    a->disable_count = (flags & IRQF_NO_AUTOEN) ? 1 : 0;
  }
  task_record* poll = kthread_create(poll_thread, a, -1, "irqpoll/%s", name);
  if (IS_ERR_OR_NULL(poll)) {
    printk(KERN_WARNING "orvdrm: %s: no IRQ poll thread\n", name);
  } else {
    a->poll_thread = poll;
    wake_up_process(poll);
  }
  irq_masked masked;
  a->prev = actions_last;
  if (actions_last) actions_last->next = a;
  else actions_first = a;
  actions_last = a;
  return 0;
}

const void* free_irq(unsigned int irq, void* dev_id) {
  irqaction* a = actions_first;
  while (a && !(a->irq == irq && (!dev_id || a->dev_id == dev_id))) a = a->next;
  if (!a) return nullptr;
  {
    irq_masked masked;
    a->disable_count = 1;
  }
  if (a->poll_thread) kthread_stop(a->poll_thread);
  a->poll_thread = nullptr;
  if (a->thread) kthread_stop(a->thread);
  a->thread = nullptr;
  const char* name = a->name;
  {
    irq_masked masked;
    if (a->prev) a->prev->next = a->next;
    else actions_first = a->next;
    if (a->next) a->next->prev = a->prev;
    else actions_last = a->prev;
    a->next = a->prev = nullptr;
  }
  drop_action(a);
  return name;
}

void disable_irq(unsigned int irq) {
  irq_masked masked;
  if (irqaction* a = first_of_line(irq)) a->disable_count++;
}

void disable_irq_nosync(unsigned int irq) { disable_irq(irq); }

void enable_irq(unsigned int irq) {
  irq_masked masked;
  if (irqaction* a = first_of_line(irq); a && a->disable_count > 0) a->disable_count--;
}

int32_t irq_entry(void* action) {
  auto* a = static_cast<irqaction*>(action);
  context_count += HARDIRQ_OFFSET;
  int r;
  if (on_interrupt_stack) {
    r = run_action(a);  // nested: already on the interrupt stack
  } else {
    on_interrupt_stack = 1;
    r = call_on_stack(run_action_on_stack, a, irq_stack + IRQ_STACK_SIZE);
    on_interrupt_stack = 0;
  }
  context_count -= HARDIRQ_OFFSET;
  return r != IRQ_NONE ? 1 : 0;
}

void irq_enter() { context_count += HARDIRQ_OFFSET; }
void irq_exit() { context_count -= HARDIRQ_OFFSET; }

bool on_irq_stack(const void* p) {
  const auto* b = static_cast<const u8*>(p);
  return b >= irq_stack && b < irq_stack + IRQ_STACK_SIZE;
}

// The inert interrupt domain: a record that remembers what it was created
// with; nothing is ever mapped through it.
struct irq_domain {
  unsigned size;
  const irq_domain_ops* ops;
  void* host_data;
};

irq_domain* irq_domain_create_linear(fwnode_handle*, unsigned size, const irq_domain_ops* ops, void* host_data) {
  auto* d = static_cast<irq_domain*>(kzalloc(sizeof(irq_domain), GFP_KERNEL));
  if (!d) return nullptr;
  d->size = size;
  d->ops = ops;
  d->host_data = host_data;
  return d;
}

void irq_domain_remove(irq_domain* domain) { kfree(domain); }

}  // namespace orv
