// Sleepable RCU for one processor: readers count in one of two slots; a
// grace period flips the slot new readers use and waits for the old slot to
// drain, on an "events" worker.
#include "include/kernel/interrupt.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/srcu.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

constinit bool srcu_init_done = false;
constinit list_head srcu_boot_list = LIST_HEAD_INIT(srcu_boot_list);

// a is at or after b, with 16-bit wrap.
bool at_or_after(u16 a, u16 b) { return ((a - b) & 0x8000) == 0; }

void srcu_gp_start_if_needed(srcu_struct* ssp) {
  {
    irq_masked masked;
    const u16 cookie = static_cast<u16>((ssp->srcu_idx + 3) & 0xfffe);
    if (at_or_after(ssp->srcu_idx_max, cookie)) return;
    ssp->srcu_idx_max = cookie;
    if (ssp->gp_running) return;
    if (!srcu_init_done) {
      if (list_empty(&ssp->srcu_work.entry)) list_add(&ssp->srcu_work.entry, &srcu_boot_list);
      return;
    }
  }
  queue_work_on(-1, system_wq, &ssp->srcu_work);
}

}  // namespace

void srcu_drive_gp(work_struct* work) {
  srcu_struct* ssp = container_of(work, srcu_struct, srcu_work);
  if (ssp->gp_running || at_or_after(ssp->srcu_idx, ssp->srcu_idx_max)) return;
  ssp->gp_running = 1;
  rcu_head* list;
  {
    irq_masked masked;
    list = ssp->cb_head;
    ssp->cb_head = nullptr;
    ssp->cb_tail = &ssp->cb_head;
  }
  const int slot = (ssp->srcu_idx & 2) / 2;
  ssp->srcu_idx = static_cast<u16>(ssp->srcu_idx + 1);
  ssp->gp_waiting = 1;
  swait_queue w{};
  INIT_LIST_HEAD(&w.task_list);
  for (;;) {
    prepare_to_swait_event(&ssp->srcu_wq, &w, TASK_UNINTERRUPTIBLE);
    if (ssp->nesting[slot] == 0) break;
    schedule();
  }
  finish_swait(&ssp->srcu_wq, &w);
  ssp->gp_waiting = 0;
  ssp->srcu_idx = static_cast<u16>(ssp->srcu_idx + 1);
  while (list) {
    rcu_head* next = list->next;
    local_bh_disable();
    list->func(list);
    local_bh_enable();
    list = next;
  }
  ssp->gp_running = 0;
  if (!at_or_after(ssp->srcu_idx, ssp->srcu_idx_max)) queue_work_on(-1, system_wq, &ssp->srcu_work);
}

int init_srcu_struct(srcu_struct* ssp) {
  ssp->nesting[0] = ssp->nesting[1] = 0;
  ssp->srcu_idx = ssp->srcu_idx_max = 0;
  ssp->gp_running = ssp->gp_waiting = 0;
  init_swait_queue_head(&ssp->srcu_wq, "&ssp->srcu_wq");
  ssp->cb_head = nullptr;
  ssp->cb_tail = &ssp->cb_head;
  INIT_WORK(&ssp->srcu_work, srcu_drive_gp);
  return 0;
}

int srcu_read_lock(srcu_struct* ssp) {
  irq_masked masked;
  const int slot = ((ssp->srcu_idx + 1) & 2) >> 1;
  ssp->nesting[slot] = static_cast<s16>(ssp->nesting[slot] + 1);
  return slot;
}

void srcu_read_unlock(srcu_struct* ssp, int slot) {
  bool wake;
  {
    irq_masked masked;
    ssp->nesting[slot] = static_cast<s16>(ssp->nesting[slot] - 1);
    wake = ssp->nesting[slot] == 0 && ssp->gp_waiting;
  }
  if (wake) swake_up_one(&ssp->srcu_wq);
}

void call_srcu(srcu_struct* ssp, rcu_head* head, void (*func)(rcu_head*)) {
  head->next = nullptr;
  head->func = func;
  {
    irq_masked masked;
    *ssp->cb_tail = head;
    ssp->cb_tail = &head->next;
  }
  srcu_gp_start_if_needed(ssp);
}

void synchronize_srcu(srcu_struct* ssp) {
  rcu_synchronize rs;
  init_completion(&rs.done);
  call_srcu(ssp, &rs.head, wakeme_after_rcu);
  wait_for_completion(&rs.done);
}

unsigned long get_state_synchronize_srcu(srcu_struct* ssp) { return (ssp->srcu_idx + 3) & 0xfffe; }

unsigned long start_poll_synchronize_srcu(srcu_struct* ssp) {
  const unsigned long cookie = get_state_synchronize_srcu(ssp);
  srcu_gp_start_if_needed(ssp);
  return cookie;
}

bool poll_state_synchronize_srcu(srcu_struct* ssp, unsigned long cookie) {
  return at_or_after(ssp->srcu_idx, static_cast<u16>(cookie));
}

void cleanup_srcu_struct(srcu_struct* ssp) {
  constexpr const char* kFile = "kernel/rcu/srcutiny";
  if (ssp->nesting[0] || ssp->nesting[1]) warn_at(kFile, 82, 9, nullptr);
  flush_work(&ssp->srcu_work);
  if (ssp->gp_running) warn_at(kFile, 84, 9, nullptr);
  if (ssp->gp_waiting) warn_at(kFile, 85, 9, nullptr);
  if (ssp->cb_head) warn_at(kFile, 86, 9, nullptr);
  if (ssp->cb_tail != &ssp->cb_head) warn_at(kFile, 87, 9, nullptr);
  if (ssp->srcu_idx != ssp->srcu_idx_max) warn_at(kFile, 88, 9, nullptr);
  if (ssp->srcu_idx & 1) warn_at(kFile, 89, 9, nullptr);
}

void srcu_init() {
  srcu_init_done = true;
  for (;;) {
    work_struct* work;
    {
      irq_masked masked;
      if (list_empty(&srcu_boot_list)) return;
      work = list_first_entry(&srcu_boot_list, work_struct, entry);
      list_del_init(&work->entry);
    }
    queue_work_on(-1, system_wq, work);
  }
}

}  // namespace orv
