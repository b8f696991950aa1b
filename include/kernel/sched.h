// Task records, kernel threads, sleeping, stacks and FPU sections as the rest
// of the driver calls them.
#pragma once

#include "include/kernel/types.h"
#include "include/kernel/wait.h"
#include "runtime/os/orvaleos.h"

namespace orv {

struct mm_struct;

// Task states.
inline constexpr u32 TASK_RUNNING = 0;
inline constexpr u32 TASK_INTERRUPTIBLE = 1;
inline constexpr u32 TASK_UNINTERRUPTIBLE = 2;
inline constexpr u32 TASK_PARKED = 0x40;
inline constexpr u32 TASK_WAKEKILL = 0x100;
inline constexpr u32 TASK_KILLABLE = TASK_WAKEKILL | TASK_UNINTERRUPTIBLE;
inline constexpr u32 PF_KTHREAD = 0x200000;
inline constexpr long MAX_SCHEDULE_TIMEOUT = 0x7fffffff;
// Each runtime thread's stack, taken page by page (vmalloc) when the thread
// is made and given back when it ends.
inline constexpr size_t kThreadStackSize = 128 * 1024;

// The runtime's task structure, one per OS thread that runs driver code.
struct task_record {
  u32 thread_flags;     // bit 2 signal pending, bit 17 notify signal; never set here
  volatile u32 state;
  s32 usage;            // references: 1 for an OS thread's record, 2 for a new runtime thread
  u32 process_flags;    // PF_KTHREAD for runtime threads
  u32 pid, tgid;
  char comm[16];
  u32 pending_signals;  // bit 8: the kill signal; never set here
  os::os_event event;   // the thread's OS event, {0, 0} when none
  volatile u32 woken;   // a wake-up the thread has not consumed yet
  u32 owner_pid;        // the OS thread the record belongs to
  int (*threadfn)(void* data);
  void* data;
  void* stack;          // base of the thread stack (kThreadStackSize)
  int exit_code;
  volatile u32 should_stop;
  volatile u32 should_park;
  volatile u32 parked;
  volatile u32 exited;
  completion parked_done;
  completion exited_done;
  char short_name[7];
  s32 pagefault_disabled;  // pagefault_disable depth
  mm_struct* mm;           // the program's address space; none for OS and runtime threads
};

extern task_record boot_task_record;
extern task_record irq_task_record;

task_record* current_task();

int wake_up_state(task_record* task, u32 state);
int wake_up_process(task_record* task);

[[gnu::format(printf, 4, 5)]] task_record* kthread_create(int (*fn)(void* data), void* data, int node,
                                                         const char* namefmt, ...);
task_record* kthread_create_v(int (*fn)(void* data), void* data, const char* namefmt, va_list args);
bool kthread_should_stop();
bool kthread_should_park();
void kthread_parkme();
int kthread_park(task_record* task);
void kthread_unpark(task_record* task);
int kthread_stop(task_record* task);
void* kthread_data(task_record* task);
bool kthread_freezable_should_stop(bool* was_frozen);
u32 task_pid_nr(const task_record* task);
inline void put_pid(void*) {}
char* get_task_comm(char* buf, size_t size, const task_record* task);
void set_task_comm(task_record* task, const char* name);
void task_record_free(task_record* task);
// Task records made and not yet freed (not the two static ones): what a
// leak test counts.
u32 task_records_live();
// Drops one reference; the last frees the record and its stack.
void put_task_record(task_record* task);
inline void kthread_raise_priority(task_record*) {}
inline void kthread_raise_priority_low(task_record*) {}
// The short name a runtime thread of this full name gets in the OS (at most 6
// characters); out must hold 7.
void kthread_short_name(const char* name, char* out);

inline void set_current_state(u32 state) { current_task()->state = state; }
inline void __set_current_state(u32 state) { current_task()->state = state; }

// Sleeping.  Timeouts are in ticks of 10 ms.
void schedule();
long schedule_timeout(long ticks);
long schedule_timeout_interruptible(long ticks);
long schedule_timeout_uninterruptible(long ticks);
long schedule_timeout_killable(long ticks);
inline void io_schedule() { schedule(); }
inline long io_schedule_timeout(long ticks) { return schedule_timeout(ticks); }
void yield();
inline int cond_resched() { return 0; }
int cond_resched_lock(spinlock_t* lock);
void usleep_range(unsigned long min_us, unsigned long max_us);

// Runs fn(arg) on a freshly allocated 128 KB stack; -12 when none can be had.
int call_on_fresh_stack(int (*fn)(void* arg), void* arg);
// Runs fn(arg) on the 128 KB stack that starts at `stack`, which no other
// thread uses until this returns: lock sections and current_task on it find
// the caller's records from the stack address, without asking the OS.
int call_on_own_stack(int (*fn)(void* arg), void* arg, void* stack);
// Runs fn(arg) with the stack pointer at stack_top rounded down to 16.
int call_on_stack(int (*fn)(void* arg), void* arg, void* stack_top);

// FPU sections: the only places floating-point code may run.  Nestable.
void kernel_fpu_begin();
void kernel_fpu_end();
// The register save areas kept for OS slots that entered an FPU section:
// one a slot, made on the slot's first section and kept for its later
// threads (at most one per slot).  What a leak test takes out of its count
// of objects of kFpuSaveAreaBytes.
u32 fpu_save_areas();
inline constexpr size_t kFpuSaveAreaBytes = 528;

// Prefix of the OS names of runtime threads: at most 7 characters, "orv" at
// load; the driver main sets it from the driver descriptor.
extern constinit char thread_name_prefix[8];

}  // namespace orv
