// One simulated processor: OS threads run one at a time on the host thread
// of the controller, each on its own host stack, and only the holder of the
// CPU runs.  The CPU changes hands only when the holder blocks,
// ends, or reaches a preemption point with a reason (an interrupt to deliver,
// its time slice used up, the controller's goal reached).  The next thread is
// chosen round robin by slot, so a run is the same step for step.
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

#include "sim/os/kernel.h"

#ifdef ORV_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace sim {

void Kernel::trace(uint64_t a, uint64_t b) {
  for (uint64_t v : {a, b, now}) {
    for (int i = 0; i < 8; ++i) {
      digest ^= (v >> (8 * i)) & 0xFF;
      digest *= 1099511628211ull;
    }
  }
  if (cost_tracing) cost_note(a >= 0x10000 ? 'i' : 's', a, b);
}

void Kernel::cost_note(char kind, uint64_t a, uint64_t b) {
  char line[96];
  snprintf(line, sizeof line, "%c %llx %llx %llu %llu\n", kind, static_cast<unsigned long long>(a),
           static_cast<unsigned long long>(b), static_cast<unsigned long long>(now),
           static_cast<unsigned long long>(service_calls));
  cost_trace += line;
}

static uint64_t ctx_id(Context* c) {
  return c->is_thread ? static_cast<OsThread*>(c)->pid : 0;
}

uint64_t Kernel::tick_deadline(uint32_t ticks) const {
  return (now / kNsPerTick + ticks) * kNsPerTick;
}

Process* Kernel::current_process() {
  OsThread* t = current_thread();
  return t ? t->process : kernel_process;
}

OsThread* Kernel::find_thread(uint32_t pid) {
  if (pid == 0) return nullptr;
  OsThread* found = nullptr;
  for_each_thread([&](OsThread* t) {
    if (!found && t->pid == pid) found = t;
  });
  return found;
}

Process* Kernel::new_process(uint32_t id) {
  auto p = std::make_unique<Process>();
  p->id = id;
  p->pd = new_page_directory();
  if (!p->pd) return nullptr;
  processes.push_back(std::move(p));
  return processes.back().get();
}

Process* Kernel::find_process(uint32_t id) {
  for (auto& p : processes)
    if (p->id == id && p->threads > 0) return p.get();
  return nullptr;
}

// ---- preemption ------------------------------------------------------------

void Kernel::update_next_check() {
  uint64_t n = goal.limit;
  if (!timers.empty() && timers.begin()->first < n) n = timers.begin()->first;
  OsThread* t = current_thread();
  if (t && !t->idle && slice_end < n) n = slice_end;
  next_check = n;
}

void Kernel::reload_countdown() {
  counting = preempt_every != 0 || one_shot;
  if (!preempt_every) {
    preempt_countdown = kCountdownOff;
    return;
  }
  // splitmix64 from the machine's seed
  uint64_t z = (preempt_rng += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  preempt_countdown = int32_t(1 + z % preempt_every);
}

void Kernel::set_preemption(uint32_t every) {
  preempt_every = every;
  one_shot = false;
  reload_countdown();
}

void Kernel::countdown_fired() {
  const bool force = preempt_every != 0 || one_shot;
  one_shot = false;
  reload_countdown();
  if (!force || killing) return;
  OsThread* t = current_thread();
  if (!t || t->idle || !t_ctx->if_flag) return;
  ++forced_preemptions;
  preempt_slow(true);
}

void Kernel::preempt_slow(bool forced) {
  Context* self = t_ctx;
  fire_timers();
  if (self->if_flag) deliver_irqs(self);
  OsThread* t = current_thread();
  if (t && !t->idle) {
    bool done = goal_met();
    if (done || forced || now >= slice_end) {
      t->state = ThreadState::Runnable;
      if (done) resume_first = t;
      hand_cpu(pick_next());
    }
  }
  update_next_check();
}

bool Kernel::goal_met() {
  if (killing) return true;
  if (now >= goal.limit) return true;
  if (goal.thread && goal.thread->state == ThreadState::Finished) return true;
  if (goal.event) {
    Event* e = event_of(goal.event, goal.event_id);
    if (!e || e->raised) return true;
  }
  return false;
}

void Kernel::wake_sleepers() {
  if (now < sleep_floor) return;
  uint64_t floor = kNever;
  for_each_thread([&](OsThread* t) {
    if (t->state != ThreadState::Blocked) return;
    if (t->deadline <= now) {
      t->state = ThreadState::Runnable;
      t->woken = false;
      t->deadline = kNever;
    } else if (t->deadline < floor) {
      floor = t->deadline;
    }
  });
  sleep_floor = floor;
}

OsThread* Kernel::next_runnable_after(uint32_t slot) const {
  const uint32_t start = (slot + 1) % orv::layout::kSlotCount;
  // The word of `start` from `start` up, the other words, then that word
  // below `start`.
  for (uint32_t k = 0; k <= kSlotWords; ++k) {
    const uint32_t w = (start / 64 + k) % kSlotWords;
    uint64_t bits = live_slots[w];
    if (k == 0) bits &= ~0ull << (start % 64);
    else if (k == kSlotWords) bits &= (1ull << (start % 64)) - 1;
    for (; bits; bits &= bits - 1) {
      OsThread* t = threads[w * 64 + __builtin_ctzll(bits)];
      if (!t->idle && t->state == ThreadState::Runnable) return t;
    }
  }
  return nullptr;
}

Context* Kernel::pick_next() {
  for (;;) {
    if (killing) return &controller;
    fire_timers();
    wake_sleepers();
    if (goal_met()) return &controller;
    OsThread* pick = nullptr;
    if (resume_first) {
      if (resume_first->state == ThreadState::Runnable) pick = resume_first;
      resume_first = nullptr;
    }
    if (!pick) pick = next_runnable_after(rr_slot);
    if (pick) {
      rr_slot = pick->slot;
      slice_end = now + kNsPerTick;
      return pick;
    }
    if (irq_ready > 0 && idle && idle->state == ThreadState::Blocked) {
      idle->state = ThreadState::Runnable;
      return idle;
    }
    // Nothing can run: the clock jumps to the next thing that happens.
    uint64_t next = goal.limit;
    for_each_thread([&](OsThread* t) {
      if (t->state == ThreadState::Blocked && t->deadline < next) next = t->deadline;
    });
    if (!timers.empty() && timers.begin()->first < next) next = timers.begin()->first;
    if (next == kNever) {
      stalled = true;
      return &controller;
    }
    if (next > now) now = next;
  }
}

static uint64_t host_clock_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1'000'000'000ull + uint64_t(t.tv_nsec);
}

void Kernel::handoff_post() { handoff_posted = host_clock_ns(); }

void Kernel::handoff_resumed() {
  if (!handoff_posted) return;
  handoff_host_ns += host_clock_ns() - handoff_posted;
  handoff_posted = 0;
}

// ---- the host side of a hand-off ------------------------------------------
//
// sim_switch_context(save, next) pushes the callee-saved registers and the
// SSE and x87 control words on the running stack, stores the stack pointer
// in *save, loads `next` and pops what that stack's own switch pushed.  A
// new thread's stack starts with such a frame made by hand whose return
// address is thread_entry.  A hand-off used to be a semaphore post to the
// next context's host thread and a wait on its own: two host calls and a
// host context switch each time, a fifth of the tests' processor time.
extern "C" void sim_switch_context(void** save, void* next);
#define SWITCH_BEGIN                                                           \
  ".text\n.p2align 4\n.globl sim_switch_context\n.hidden sim_switch_context\n" \
  ".type sim_switch_context,@function\nsim_switch_context:\n"
#define SWITCH_END ".size sim_switch_context, .-sim_switch_context\n"
#if defined(__x86_64__)
__asm__(
    SWITCH_BEGIN
    "  pushq %rbp\n"
    "  pushq %rbx\n"
    "  pushq %r12\n"
    "  pushq %r13\n"
    "  pushq %r14\n"
    "  pushq %r15\n"
    "  subq $8, %rsp\n"
    "  stmxcsr (%rsp)\n"
    "  fnstcw 4(%rsp)\n"
    "  movq %rsp, (%rdi)\n"
    "  movq %rsi, %rsp\n"
    "  ldmxcsr (%rsp)\n"
    "  fldcw 4(%rsp)\n"
    "  addq $8, %rsp\n"
    "  popq %r15\n"
    "  popq %r14\n"
    "  popq %r13\n"
    "  popq %r12\n"
    "  popq %rbx\n"
    "  popq %rbp\n"
    "  ret\n"
    SWITCH_END);
constexpr int kSavedWords = 6;  // rbp rbx r12 r13 r14 r15
#elif defined(__i386__)
__asm__(
    SWITCH_BEGIN
    "  movl 4(%esp), %eax\n"
    "  movl 8(%esp), %edx\n"
    "  pushl %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  subl $8, %esp\n"
    "  stmxcsr (%esp)\n"
    "  fnstcw 4(%esp)\n"
    "  movl %esp, (%eax)\n"
    "  movl %edx, %esp\n"
    "  ldmxcsr (%esp)\n"
    "  fldcw 4(%esp)\n"
    "  addl $8, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    SWITCH_END);
constexpr int kSavedWords = 4;  // ebp ebx esi edi
#else
#error "the model's hand-off needs an x86 host"
#endif
#undef SWITCH_BEGIN
#undef SWITCH_END

void Kernel::switch_to(Context* self, Context* next, bool ending) {
  switch_from = ending ? nullptr : self;
  owner = next;
  t_ctx = next;
#ifdef ORV_ASAN
  // An ending thread's fake frames go with it (no place to save them).
  __sanitizer_start_switch_fiber(ending ? nullptr : &self->fake_stack, next->run_bottom, next->run_size);
#endif
  void* gone = nullptr;
  sim_switch_context(ending ? &gone : &self->sp, next->sp);
  arrived(self);
}

void Kernel::arrived(Context* self) {
#ifdef ORV_ASAN
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(self->fake_stack, &bottom, &size);
  self->fake_stack = nullptr;
  // The stack the last holder left from, where it comes back on (the
  // controller's is known only from its first hand-off).
  if (switch_from) {
    switch_from->run_bottom = bottom;
    switch_from->run_size = size;
  }
#endif
  t_ctx = self;
  handoff_resumed();
}

void Kernel::hand_cpu(Context* next) {
  Context* self = t_ctx;
  if (next == self) return;
  trace(ctx_id(self), ctx_id(next));
  ++switches;
  handoff_post();
  switch_to(self, next, false);
  after_resume(self);
}

void Kernel::after_resume(Context* self) {
  if (self->is_thread && static_cast<OsThread*>(self)->killed) unwind_to_start(static_cast<OsThread*>(self));
  update_next_check();
}

void Kernel::unwind_to_start(OsThread* t) {
#ifdef ORV_ASAN
  if (t->fiber_depth > 0) {
    __sanitizer_start_switch_fiber(nullptr, t->host_stack_bottom, t->host_stack_size);
    t->fiber_depth = -1;
  }
#endif
  longjmp(t->start_jmp, 1);
}

void Kernel::block(OsThread* t, WaitKind kind, uint64_t deadline, uint32_t handle) {
  t->state = ThreadState::Blocked;
  t->wait = kind;
  t->deadline = deadline;
  if (deadline < sleep_floor) sleep_floor = deadline;
  t->wait_handle = handle;
  t->woken = false;
  hand_cpu(pick_next());
  t->wait = WaitKind::None;
}

void Kernel::wake(OsThread* t) {
  if (t->state != ThreadState::Blocked) return;
  t->state = ThreadState::Runnable;
  t->woken = true;
  t->deadline = kNever;
}

void Kernel::yield(OsThread* t) {
  t->state = ThreadState::Runnable;
  hand_cpu(pick_next());
}

void Kernel::run(const Goal& g) {
  goal = g;
  stalled = false;
  Context* n = pick_next();
  if (n != &controller) hand_cpu(n);
  goal = Goal{};
  update_next_check();
  join_zombies();
}

// ---- threads -----------------------------------------------------------------

#ifdef ORV_ASAN
// A thread that ends by the jump back to its start, from a call on another
// stack or from its own, leaves the frames it jumped over with the
// sanitizer's redzones still marked on its host stack when the jump began
// off that stack; the code after the landing (the thread's end) then runs
// where those frames were.  Everything below the landing frame is dead:
// clear it.
// The host stack lies in the kernel range, and most of it was never used:
// only its shadow pages that hold poison are written (clearing the whole
// megabyte's shadow faulted in 32 pages at every thread's end, a twelfth
// of the sanitizer test runs' page faults).
[[gnu::noinline]] static void clear_jumped_frames(const OsThread* t) {
  const char* bottom = static_cast<const char*>(t->host_stack_bottom);
  const char* below = static_cast<const char*>(__builtin_frame_address(0));
  if (bottom && below > bottom)
    clear_poisoned_shadow(uint32_t(reinterpret_cast<uintptr_t>(bottom)), uint32_t(below - bottom));
}
#endif

// A new thread's first hand-off returns here, on its own stack; it never
// returns (its end hands the CPU on for good).
[[noreturn]] static void thread_entry() {
  OsThread* t = static_cast<OsThread*>(t_ctx);
  Kernel* k = g_kernel;
  k->arrived(t);
  k->update_next_check();
  if (!t->killed) {
    if (setjmp(t->start_jmp) == 0) {
      t->body();
    } else {
#ifdef ORV_ASAN
      if (t->fiber_depth < 0) __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
      clear_jumped_frames(t);
#endif
      t->fiber_depth = 0;
    }
  }
  k->finish_thread(t);
  __builtin_trap();
}

OsThread* Kernel::create_thread(Process* p, std::function<void()> body, const std::string& name,
                                bool idle_thread) {
  uint32_t slot = 0;
  for (uint32_t s = idle_thread ? 1 : 2; s < orv::layout::kSlotCount; ++s)
    if (!threads[s]) {
      slot = s;
      break;
    }
  if (!slot) return nullptr;
  // Threads that ended since: their stacks' kernel ranges come back now, not only when the run ends (a long
  // run that starts and ends threads would otherwise use up kernel space).
  join_zombies();
  auto owned = std::make_unique<OsThread>();
  OsThread* t = owned.release();
  t->slot = slot;
  t->pid = next_pid++;
  t->process = p;
  t->idle = idle_thread;
  t->name = name;
  t->body = std::move(body);
  t->state = ThreadState::Runnable;
  p->threads++;
  uint8_t* rec = ram_host + (orv::layout::record_of_slot(slot) - orv::layout::kKernelBase);
  memset(rec, 0, orv::layout::kSlotRecordSize);
  strncpy(reinterpret_cast<char*>(rec), name.c_str(), 11);
  set_slot(slot, t);
  start_host_thread(t);
  return t;
}

void Kernel::start_host_thread(OsThread* t) {
  uint32_t va = kspace_alloc(kHostStackSize);
  if (!va) fatal("no kernel address space for a thread stack");
  void* s = mmap(ptr32<void>(va), kHostStackSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
  if (s != ptr32<void>(va)) fatal("cannot map a thread stack");
  t->stack = s;
  t->stack_size = kHostStackSize;
  t->host_stack_bottom = s;
  t->host_stack_size = kHostStackSize;
#ifdef ORV_ASAN
  t->run_bottom = s;
  t->run_size = kHostStackSize;
  // The leak checker scans the stacks of host threads; an OS thread's stack
  // is not one, so it is a region of roots while the thread lives (a
  // fuzz target's machine lives through the checks between its inputs).
  __lsan_register_root_region(s, kHostStackSize);
#endif
  // The frame sim_switch_context pops: the control words (the creator's),
  // the callee-saved registers (zero), then thread_entry as the return
  // address, entered as a called function is (the stack aligned to 16
  // bytes before the call) with a zero return address of its own.
  uintptr_t* top = reinterpret_cast<uintptr_t*>(static_cast<char*>(s) + kHostStackSize);
  uintptr_t* frame = top - 2 - kSavedWords - 8 / sizeof(uintptr_t);
  uint32_t words[2] = {0, 0};
  __asm__ __volatile__("stmxcsr %0\n\tfnstcw %1" : "=m"(words[0]), "=m"(words[1]));
  memcpy(frame, words, sizeof words);
  uintptr_t* regs = frame + 8 / sizeof(uintptr_t);
  for (int i = 0; i < kSavedWords; ++i) regs[i] = 0;
  regs[kSavedWords] = reinterpret_cast<uintptr_t>(&thread_entry);
  regs[kSavedWords + 1] = 0;
  t->sp = frame;
}

void Kernel::finish_thread(OsThread* t) {
  t->state = ThreadState::Finished;
  set_slot(t->slot, nullptr);
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].live && events[i].owner == t) {
      events[i] = Event{};
      free_events.push_back(uint32_t(i));
    } else if (events[i].waiter == t) {
      events[i].waiter = nullptr;
    }
  for_each_thread([&](OsThread* o) {
    if (o->state == ThreadState::Blocked && o->wait == WaitKind::Join && o->wait_handle == t->pid) wake(o);
  });
  Process* p = t->process;
  if (--p->threads == 0 && !p->kernel) {
    user_free_all(p);
    free_page_directory(p->pd);
    p->pd = 0;
  }
  zombies.emplace_back(t);
  Context* n = pick_next();
  trace(t->pid, ctx_id(n));
  ++switches;
  handoff_post();
  switch_to(t, n, true);
}

// An ended thread's stack is left for good by its last hand-off, so any
// other context may give it back.
void Kernel::join_zombies() {
  for (auto& z : zombies) {
#ifdef ORV_ASAN
    __lsan_unregister_root_region(z->stack, kHostStackSize);
#endif
    kspace_release(addr32(z->stack));
  }
  zombies.clear();
}

void Kernel::kill_all() {
  killing = true;
  for (;;) {
    OsThread* victim = nullptr;
    for (OsThread* t : threads)
      if (t) {
        victim = t;
        break;
      }
    if (!victim) break;
    victim->killed = true;
    hand_cpu(victim);
  }
  join_zombies();
}

// ---- events --------------------------------------------------------------------

Event* Kernel::event_of(uint32_t handle, uint32_t id) {
  if (handle == 0 || handle > events.size()) return nullptr;
  Event& e = events[handle - 1];
  return e.live && e.id == id ? &e : nullptr;
}

// ---- interrupts ------------------------------------------------------------------

void Kernel::recount_irqs() {
  irq_ready = 0;
  for (int i = 0; i < 256; ++i)
    if (irq_pending[i] && !irq_handlers[i].empty()) ++irq_ready;
}

void Kernel::raise_irq(uint32_t line) {
  if (line > 255 || irq_pending[line]) return;
  irq_pending[line] = true;
  if (!irq_handlers[line].empty()) ++irq_ready;
}

void Kernel::lower_irq(uint32_t line) {
  if (line > 255 || !irq_pending[line]) return;
  irq_pending[line] = false;
  if (!irq_handlers[line].empty()) --irq_ready;
}

void Kernel::deliver_irqs(Context* c) {
  while (irq_ready > 0 && c->if_flag) {
    uint32_t line = 0;
    while (line < 256 && !(irq_pending[line] && !irq_handlers[line].empty())) ++line;
    if (line == 256) {
      recount_irqs();
      break;
    }
    irq_pending[line] = false;
    --irq_ready;
    trace(0x10000 + line, ctx_id(c));
    std::vector<IrqHandler> hs = irq_handlers[line];
    for (const IrqHandler& h : hs) {
      c->if_flag = false;  // the processor masks interrupts on entry
      ++irq_depth;
      h.entry(h.arg);
      --irq_depth;
      c->if_flag = true;
    }
  }
}

// ---- model timers ------------------------------------------------------------------

uint64_t Kernel::add_timer(uint64_t at_ns, std::function<void()> fn) {
  uint64_t id = next_timer_id++;
  timers.emplace(at_ns, ModelTimer{id, std::move(fn)});
  if (at_ns < next_check) next_check = at_ns;
  return id;
}

void Kernel::cancel_timer(uint64_t id) {
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->second.id == id) {
      timers.erase(it);
      return;
    }
}

void Kernel::fire_timers() {
  while (!timers.empty() && timers.begin()->first <= now) {
    auto fn = std::move(timers.begin()->second.fn);
    timers.erase(timers.begin());
    fn();
  }
}

}  // namespace sim
