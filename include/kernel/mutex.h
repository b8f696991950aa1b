// Sleeping locks: mutexes, reader-writer and counting semaphores, rt-mutexes
// and wait/wound mutexes.  Every state change is one interrupt-masking
// section; a waiter queues a record on its stack and sleeps through
// `schedule`.  Releases do not hand the lock over: a woken waiter competes
// again.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/types.h"
#include "runtime/os/lockcheck.h"

namespace orv {

struct task_record;

struct mutex {
  task_record* owner;
  list_head wait_list;
};
#define DEFINE_MUTEX(name) ::orv::mutex name = {nullptr, LIST_HEAD_INIT(name.wait_list)}

void mutex_init(mutex* lock, const char* name = nullptr, void* key = nullptr ORV_LOCK_SITE);
void mutex_lock(mutex* lock);
// One of several mutexes of one class held at once (the objects nest, the
// caller orders them): `subclass` tells the lock-order check which level.
void mutex_lock_nested(mutex* lock, unsigned subclass);
inline constexpr unsigned SINGLE_DEPTH_NESTING = 1;
inline int mutex_lock_interruptible(mutex* lock) { return mutex_lock(lock), 0; }
inline int mutex_lock_killable(mutex* lock) { return mutex_lock(lock), 0; }
int mutex_trylock(mutex* lock);
void mutex_unlock(mutex* lock);
bool mutex_is_locked(const mutex* lock);
inline void mutex_destroy(mutex*) {}
int atomic_dec_and_mutex_lock(volatile int* counter, mutex* lock);

struct rw_semaphore {
  s32 count;  // 0 free, n > 0 readers, -1 a writer
  task_record* owner;
  list_head wait_list;
};
void init_rwsem(rw_semaphore* sem ORV_LOCK_SITE);
void down_read(rw_semaphore* sem);
inline int down_read_interruptible(rw_semaphore* sem) { return down_read(sem), 0; }
inline int down_read_killable(rw_semaphore* sem) { return down_read(sem), 0; }
int down_read_trylock(rw_semaphore* sem);
void up_read(rw_semaphore* sem);
void down_write(rw_semaphore* sem);
inline int down_write_killable(rw_semaphore* sem) { return down_write(sem), 0; }
int down_write_trylock(rw_semaphore* sem);
void up_write(rw_semaphore* sem);
void downgrade_write(rw_semaphore* sem);

struct semaphore {
  u32 count;
  list_head wait_list;
};
void sema_init(semaphore* sem, u32 count ORV_LOCK_SITE);
void down(semaphore* sem);
inline int down_interruptible(semaphore* sem) { return down(sem), 0; }
inline int down_killable(semaphore* sem) { return down(sem), 0; }
int down_trylock(semaphore* sem);  // 0 taken, 1 not
int down_timeout(semaphore* sem, long ticks);
void up(semaphore* sem);

struct rt_mutex {
  task_record* owner;
};
void rt_mutex_init(rt_mutex* lock ORV_LOCK_SITE);
void rt_mutex_lock(rt_mutex* lock);
inline int rt_mutex_lock_interruptible(rt_mutex* lock) { return rt_mutex_lock(lock), 0; }
int rt_mutex_trylock(rt_mutex* lock);
void rt_mutex_unlock(rt_mutex* lock);

// Wait/wound mutexes; every class follows the wait-die rule.
struct ww_class {
  u32 stamp;
  const char* acquire_name;
  const char* mutex_name;
  u32 is_wait_die;
};
struct ww_acquire_ctx {
  task_record* task;
  u32 stamp;
  u32 acquired;
  u16 wounded;
  u16 is_wait_die;
};
struct ww_mutex {
  mutex base;
  ww_acquire_ctx* ctx;
};

extern ww_class crtc_ww_class;
extern ww_class reservation_ww_class;
extern ww_class st_ww_class;

void ww_acquire_init(ww_acquire_ctx* ctx, ww_class* cls);
inline void ww_acquire_done(ww_acquire_ctx*) {}
inline void ww_acquire_fini(ww_acquire_ctx*) {}
void ww_mutex_init(ww_mutex* lock, ww_class* cls);
int ww_mutex_lock(ww_mutex* lock, ww_acquire_ctx* ctx);
inline int ww_mutex_lock_interruptible(ww_mutex* lock, ww_acquire_ctx* ctx) { return ww_mutex_lock(lock, ctx); }
int ww_mutex_trylock(ww_mutex* lock, ww_acquire_ctx* ctx);
void ww_mutex_unlock(ww_mutex* lock);
inline bool ww_mutex_is_locked(const ww_mutex* lock) { return mutex_is_locked(&lock->base); }

}  // namespace orv
