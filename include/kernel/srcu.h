// Sleepable RCU, the tiny variant: two reader counters per structure and a
// grace-period worker on "events".
#pragma once

#include "include/kernel/rcupdate.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct srcu_struct {
  s16 nesting[2];
  u16 srcu_idx;      // bit 1 selects the reader slot of new readers
  u16 srcu_idx_max;  // the furthest value requested so far
  u8 gp_running;
  u8 gp_waiting;
  swait_queue_head srcu_wq;
  rcu_head* cb_head;
  rcu_head** cb_tail;
  work_struct srcu_work;
};

void srcu_drive_gp(work_struct* work);

// A statically initialised structure needs no init_srcu_struct.
#define DEFINE_STATIC_SRCU(name)                                               \
  ::orv::srcu_struct name = {                                                  \
      {0, 0}, 0, 0, 0, 0, {{}, LIST_HEAD_INIT(name.srcu_wq.task_list)},         \
      nullptr, &name.cb_head,                                                  \
      {::orv::WORK_DATA_INIT, LIST_HEAD_INIT(name.srcu_work.entry), ::orv::srcu_drive_gp}}

int init_srcu_struct(srcu_struct* ssp);
int srcu_read_lock(srcu_struct* ssp);
void srcu_read_unlock(srcu_struct* ssp, int idx);
void call_srcu(srcu_struct* ssp, rcu_head* head, void (*func)(rcu_head* head));
void synchronize_srcu(srcu_struct* ssp);
unsigned long get_state_synchronize_srcu(srcu_struct* ssp);
unsigned long start_poll_synchronize_srcu(srcu_struct* ssp);
bool poll_state_synchronize_srcu(srcu_struct* ssp, unsigned long cookie);
void cleanup_srcu_struct(srcu_struct* ssp);
void srcu_init();

}  // namespace orv
