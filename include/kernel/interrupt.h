// Tasklets and bottom halves.  Tasklets run on "ksoftirqd", or in the thread
// that ends a bottom-half-disabled section, the high-priority list first.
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

}  // namespace orv
