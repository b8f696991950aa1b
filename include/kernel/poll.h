// Poll tables: a file's poll entry registers the wait queues that will wake
// the poller through the table's queue function, and answers the events
// that are ready now.
#pragma once

#include "include/kernel/types.h"
#include "include/kernel/wait.h"

namespace orv {

struct file;
struct poll_table_struct;
using poll_queue_proc = void (*)(file* f, wait_queue_head* wq, poll_table_struct* pt);

struct poll_table_struct {
  poll_queue_proc _qproc;  // none: the poller only asks, it will not sleep
  u32 _key;                // the events the poller asks for
};
using poll_table = poll_table_struct;

inline constexpr u32 EPOLLIN = 0x1;
inline constexpr u32 EPOLLOUT = 0x4;
inline constexpr u32 EPOLLERR = 0x8;

inline void poll_wait(file* f, wait_queue_head* wq, poll_table* pt) {
  if (pt && pt->_qproc && wq) pt->_qproc(f, wq, pt);
}

}  // namespace orv
