// Tasklets and bottom halves.  Tasklets run on "ksoftirqd", or in the thread
// that ends a bottom-half-disabled section, the high-priority list first.
//
// Interrupt handlers: attachment to OrvaleOS interrupt lines, the driver-wide
// pre-filter, the interrupt stack, handler threads and the per-handler
// polling threads that run each handler once per tick.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct tasklet_struct {
  tasklet_struct* next;
  unsigned long state;  // bit 0 scheduled, bit 1 running
  int count;  // disable count: runs only at 0
  u8 use_callback;
  union {
    void (*func)(unsigned long data);
    void (*callback)(tasklet_struct* t);
  };
  unsigned long data;
};

inline constexpr unsigned long TASKLET_STATE_SCHED = 0;
inline constexpr unsigned long TASKLET_STATE_RUN = 1;

void tasklet_init(tasklet_struct* t, void (*func)(unsigned long), unsigned long data);
void tasklet_setup(tasklet_struct* t, void (*callback)(tasklet_struct*));
void tasklet_schedule(tasklet_struct* t);
void tasklet_hi_schedule(tasklet_struct* t);
void tasklet_kill(tasklet_struct* t);
bool tasklet_trylock(tasklet_struct* t);
void tasklet_unlock(tasklet_struct* t);
void tasklet_unlock_wait(tasklet_struct* t);
void tasklet_unlock_spin_wait(tasklet_struct* t);
void tasklet_disable_nosync(tasklet_struct* t);
void tasklet_disable(tasklet_struct* t);
void tasklet_enable(tasklet_struct* t);

void local_bh_disable();
void local_bh_enable_ip(uintptr_t ip, u32 amount);
inline void local_bh_enable() { local_bh_enable_ip(0, 0x200); }
int ksoftirqd_init();

struct task_record;

enum irqreturn : int {
  IRQ_NONE = 0,
  IRQ_HANDLED = 1,
  IRQ_WAKE_THREAD = 2,
};
using irqreturn_t = int;
using irq_handler_t = irqreturn_t (*)(int irq, void* dev_id);

// Of request_threaded_irq's flags only this one is read: the handler is
// installed disabled (disable count 1) until enable_irq.
inline constexpr unsigned long IRQF_NO_AUTOEN = 0x80000;
inline constexpr unsigned long IRQF_SHARED = 0x80;

inline constexpr u32 IRQ_STACK_SIZE = 32 * 1024;

// One installed handler.
struct irqaction {
  irqaction* next;  // link in the action list, in installation order
  irqaction* prev;
  u32 irq;                  // the OrvaleOS interrupt line
  irq_handler_t handler;    // hard-interrupt part; runs with interrupts masked
  irq_handler_t thread_fn;  // runs on the handler thread; may sleep; or null
  void* dev_id;
  const char* name;         // the caller's string, not copied
  u32 disable_count;        // the action runs only while 0
  task_record* poll_thread; // "irqpoll/<name>", or null
  task_record* thread;      // "irq/<line>", or null
  u8 wake;                  // set by the handler's IRQ_WAKE_THREAD, consumed by the thread
  u8 attached;              // the OS calls the entry with this record
};

// The driver-wide pre-filter, asked before every handler run; false declines
// the interrupt.  Null: every interrupt goes to its handler.
using irq_prefilter_fn = bool (*)(unsigned int irq, void* dev_id);
extern constinit irq_prefilter_fn irq_prefilter;

// 0, -22 (neither handler nor thread function) or -12.
[[nodiscard]] int request_threaded_irq(unsigned int irq, irq_handler_t handler, irq_handler_t thread_fn,
                                       unsigned long flags, const char* name, void* dev_id);
inline int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char* name, void* dev_id) {
  return request_threaded_irq(irq, handler, nullptr, flags, name, dev_id);
}
// Disables the first action of the line (and dev_id unless null), stops its
// threads and takes it off the list; its name, or null when none matches.
const void* free_irq(unsigned int irq, void* dev_id);
void disable_irq(unsigned int irq);
void disable_irq_nosync(unsigned int irq);
void enable_irq(unsigned int irq);

// The entry given to AttachIntHandler: 1 when the action ran and handled.
int32_t irq_entry(void* action);

// Hard-interrupt nesting of the context word, for code that enters and
// leaves interrupt context by hand.
void irq_enter();
void irq_exit();

// Whether an address lies on the static interrupt stack.
bool on_irq_stack(const void* p);

}  // namespace orv
