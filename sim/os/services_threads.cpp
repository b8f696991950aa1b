// Kernel services: threads, events, time and interrupt attachment.  Called
// from the controller (a test body outside any OS thread), the blocking ones
// let the machine run for as long as the caller would wait.
#include "sim/os/kernel.h"

using namespace sim;

extern "C" {

int32_t CreateThread(uint32_t flags, void (*entry)(void)) {
  Kernel& k = service();
  (void)flags;
  // Counts every call, including those refused below, so fail_thread_at is a zero-based call
  // number: 0 fails the first call, 2 the third, and a negative value fails none.
  int64_t n = k.create_calls++;
  if (k.faults.fail_thread_at >= 0 && n == k.faults.fail_thread_at) return 0;
  if (!entry) return 0;
  OsThread* t = k.create_thread(k.kernel_process, [entry] { entry(); }, "");
  return t ? int32_t(t->pid) : 0;
}

}  // extern "C"

namespace {
[[gnu::noinline]] uint32_t curr_slot_full() { return orv::layout::record_of_slot(service().current_slot()); }
[[gnu::noinline]] uint32_t pid_full() {
  OsThread* t = service().current_thread();
  return t ? t->pid : 0;
}
}  // namespace

extern "C" {

// Asked by every spin lock of an OS program's thread: the quick entry first.
uint32_t GetCurrSlot(void) {
  if (Kernel* k = service_quick()) return orv::layout::record_of_slot(k->current_slot());
  return curr_slot_full();
}

uint32_t GetPid(void) {
  if (Kernel* k = service_quick()) {
    OsThread* t = k->current_thread();
    return t ? t->pid : 0;
  }
  return pid_full();
}

// Slots of the event table are reused, ids are drawn fresh for each event. The handle is the slot
// index plus one, so slot 0 gives handle 1 and no event has handle 0.
orv::os::os_event CreateEvent(const void* data, uint32_t flags) {
  Kernel& k = service();
  (void)data;
  (void)flags;
  uint32_t index;
  if (!k.free_events.empty()) {
    index = k.free_events.back();
    k.free_events.pop_back();
  } else {
    index = uint32_t(k.events.size());
    k.events.emplace_back();
  }
  Event& e = k.events[index];
  // A reused slot still holds its former event's state, which must not reach the new one.
  e = Event{};
  e.live = true;
  e.id = k.next_event_id++;
  e.owner = k.current_thread();
  return {index + 1, e.id};
}

void RaiseEvent(uint32_t handle, uint32_t id, uint32_t flags, const void* data) {
  Kernel& k = service();
  (void)flags;
  (void)data;
  Event* e = k.event_of(handle, id);
  if (!e) return;
  // The flag stays set until a wait takes it: a raise that comes before the wait is not lost, and
  // two raises before one wait count as one.
  e->raised = true;
  OsThread* w = e->waiter;
  // The recorded waiter may have moved on to another wait, so it is woken only if it is still
  // blocked on this handle.
  if (w && w->state == ThreadState::Blocked && w->wait == WaitKind::Event && w->wait_handle == handle)
    k.wake(w);
  // The controller has no OsThread to record as waiter; its wait is known by the event in the
  // goal.
  if (k.goal.event == handle) k.next_check = 0;
}

int32_t WaitEventTimeout(uint32_t handle, uint32_t id, uint32_t ticks) {
  Kernel& k = service();
  Event* e = k.event_of(handle, id);
  if (!e) return 0;
  // With ticks 0 this is a poll that never blocks.
  if (!e->raised && ticks != 0) {
    uint64_t deadline = k.tick_deadline(ticks);
    if (OsThread* t = k.current_thread()) {
      e->waiter = t;
      k.block(t, WaitKind::Event, deadline, handle);
    } else {
      Kernel::Goal g;
      g.limit = deadline;
      g.event = handle;
      g.event_id = id;
      k.run(g);
    }
    // Other code ran during the wait and may have changed the event table, so the event is looked
    // up again by handle and id.
    e = k.event_of(handle, id);
    if (e && e->waiter == k.current_thread()) e->waiter = nullptr;
  }
  // The flag decides the result, not what ended the wait. Taking it clears it, so one raise
  // satisfies one wait.
  if (e && e->raised) {
    e->raised = false;
    return 1;
  }
  return 0;
}

void Delay(uint32_t ticks) {
  Kernel& k = service();
  OsThread* t = k.current_thread();
  if (t && ticks == 0) {
    k.yield(t);
  } else if (t) {
    k.block(t, WaitKind::Delay, k.tick_deadline(ticks));
  } else {
    Kernel::Goal g;
    g.limit = k.tick_deadline(ticks);
    k.run(g);
  }
}

void ChangeTask(void) {
  Kernel& k = service();
  if (OsThread* t = k.current_thread()) {
    k.yield(t);
  } else {
    // With no thread to yield, the controller lets the machine run for one tick instead.
    Kernel::Goal g;
    g.limit = k.now + kNsPerTick;
    k.run(g);
  }
}

uint32_t GetTimerTicks(void) {
  Kernel& k = service();
  // Whole ticks only, cut to 32 bits: 2.5 ticks read as 2, and the count wraps to 0 after 2^32
  // ticks.
  return uint32_t(k.now / kNsPerTick);
}

uint64_t GetClockNs(void) {
  Kernel& k = service();
  return k.now;
}

uint64_t GetCpuFreq(void) {
  Kernel& k = service();
  return k.config.cpu_hz;
}

int32_t AttachIntHandler(uint32_t line, int32_t (*entry)(void* arg), void* arg) {
  Kernel& k = service();
  if (line < 1 || line > 254 || !entry) return 0;
  for (uint32_t refused : k.faults.refused_irq_lines)
    if (refused == line) return 0;
  // Handlers add up on a line in the order attached; attaching one twice lists it twice.
  k.irq_handlers[line].push_back({entry, arg});
  k.recount_irqs();
  return 1;
}

}  // extern "C"

namespace orv::os {

void sys_exit_thread() {
  Kernel& k = service();
  OsThread* t = k.current_thread();
  if (!t) fatal("sys_exit_thread outside an OS thread");
  k.unwind_to_start(t);
}

uint32_t sys_thread_exists(uint32_t pid) {
  Kernel& k = service();
  OsThread* t = k.find_thread(pid);
  return t ? t->slot : 0;
}

uint32_t sys_unmap_user_pages(uint32_t address_space, uint32_t address, uint32_t pages) {
  Kernel& k = service();
  Process* p = nullptr;
  for (auto& q : k.processes)
    if (q && !q->kernel && q->threads > 0 && q->pd == address_space) p = q.get();
  if (!p) return 0;
  uint32_t done = 0, run = 0, run_va = 0;
  // Pages of the program's that follow each other leave in one host call.
  for (uint32_t i = 0; i < pages; ++i) {
    // An address inside a page counts from that page's start: 0x10001234 with 2 pages covers
    // 0x10001000 and 0x10002000.
    const uint32_t va = (address & ~0xFFFu) + i * kPage;
    UserBlock* b = k.user_block_at(va);
    if (!b || b->process != p) {
      // A page outside the program's blocks ends the run. If only the third of four pages is
      // foreign, runs of 2 and 1 are unmapped and 3 is returned.
      if (run) k.unmap_user_pages(p, run_va, run);
      run = 0;
      continue;
    }
    uint32_t& owned = b->owned[(va - b->start) / kPage];
    if (owned) k.frame_free(owned);
    // Zero marks the frame as gone, so release_user_block does not free it again when the block
    // ends.
    owned = 0;
    if (!run) run_va = va;
    ++run;
    ++done;
  }
  if (run) k.unmap_user_pages(p, run_va, run);
  return done;
}

}  // namespace orv::os
