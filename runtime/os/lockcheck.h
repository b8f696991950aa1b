// The lock-order check's hooks: the sleeping locks, the spin locks and the
// work queues report here what they take, release and wait for.
//
// Host builds get them from the machine model (sim/os/lockcheck.cpp), which
// keeps a class per lock (by where it was initialised), the classes each
// thread holds and every order in which two classes were taken, and fails the
// run on an order that closes a cycle.  The image carries no check: on the
// target every hook is an empty inline function.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace orv::lockcheck {

enum Kind : uint8_t {
  kSpin, kMutex, kRwsem, kSemaphore, kRtMutex, kWwMutex, kWork, kWorkqueue,
  // Pseudo-locks: what a synchronous wait waits for.  A timer's callback
  // (class: the callback), a thread between its park points (class: the
  // thread function) and a named section (class: its name, such as the
  // fence-signalling paths or the atomic commit tail).
  kTimer, kThread, kSection,
};

#if defined(ORV_TARGET) || defined(ORV_LOCKCHECK_OFF)
inline void init(const void*, Kind, const char*, int, const char* = nullptr) {}
inline void acquire(const void*, Kind, const void*) {}
inline void acquired_try(const void*, Kind, const void*) {}
inline void release(const void*) {}
inline void untracked(const void*) {}
inline void forget(const void*, size_t) {}
inline void work_begin(const void*, const void*) {}
inline void work_end(const void*, const void*) {}
inline void wait_work(const void*, const void*) {}
inline void wait_queue(const void*, const void*) {}
inline void queue_init(const void*, const char*) {}
inline void wait_returned() {}
inline void acquire_nested(const void*, Kind, unsigned, const void*) {}
inline void section_begin(const void*, Kind, const void*) {}
inline void section_end(const void*) {}
inline void wait_section(Kind, const void*, const void*) {}
inline void fence_signalling_begin() {}
inline void fence_signalling_end() {}
inline void wait_fence(long, const void*) {}
inline void job_timeout(long) {}
inline void fence_processing_begin() {}
inline void fence_processing_end() {}
inline void fence_wait_on_processing_begin() {}
inline void fence_wait_on_processing_end() {}
inline void completion_section(const void*, Kind, const void*) {}
inline void wait_completion(const void*, const void*) {}
// The initialisation site of the runtime's init calls (none on the target).
#define ORV_LOCK_SITE , const char* site_file = nullptr, int site_line = 0
#else
// A lock's class: `file`:`line` of its initialisation (or `name` when given,
// the class of a wait/wound mutex).  Called again for the same lock, the
// later class holds.
void init(const void* lock, Kind kind, const char* file, int line, const char* name = nullptr);
// The calling thread waits for and takes the lock; `site` is the caller's
// return address, named in a report.
void acquire(const void* lock, Kind kind, const void* site);
// A lock taken without waiting (a try that succeeded): held from now on,
// without an order to what the thread held already.
void acquired_try(const void* lock, Kind kind, const void* site);
void release(const void* lock);
// A lock the check leaves out: a semaphore that is no lock (one that starts
// at any count but 1 is a signal or a count of resources).
void untracked(const void* lock);
// [start, start + bytes) was freed: the locks that lay there are forgotten.
void forget(const void* start, size_t bytes);
// A worker runs the work item of function `func` from queue `queue` (null
// for a kthread worker): it holds the queue's and the item's pseudo-lock.
void work_begin(const void* queue, const void* func);
void work_end(const void* queue, const void* func);
// A wait for an item of function `func` to finish (flush, cancel and wait):
// it takes what the item takes while it runs.
void wait_work(const void* func, const void* site);
// A wait for everything queue `queue` runs (a flush or a drain).
void wait_queue(const void* queue, const void* site);
void queue_init(const void* queue, const char* name);
// A wait that returned: many in a row on one thread with virtual time
// standing still are a spin, reported with the thread's backtrace.
void wait_returned();
// A lock taken as one of several of its class held at once, declared by the
// caller (a nested lock call): the subclass is a class of its own, ordered
// against the others as any class is.  Two locks of one class held at once
// without it are a fault.
void acquire_nested(const void* lock, Kind kind, unsigned subclass, const void* site);
// The calling context enters a section that holds the pseudo-lock `key` of
// `kind` (a timer's callback, a thread's function, or for kSection a name,
// a string of static storage); `token` is what section_end names.  Entering
// waits for nothing, so it orders nothing before it; what the section takes
// is ordered after it.
void section_begin(const void* token, Kind kind, const void* key);
void section_end(const void* token);
// A synchronous wait for every section of `key` (a cancel of a timer, a
// park or stop of a thread): it takes and releases the pseudo-lock.
void wait_section(Kind kind, const void* key, const void* site);
// The paths that signal fences (the scheduler's job run and completion, the
// job time-out handler and all it calls, the fence processing) hold the
// pseudo-lock "fence signalling"; a fence wait whose bound (in ticks,
// MAX_SCHEDULE_TIMEOUT for none) is not shorter than the shortest job
// time-out takes it.
void fence_signalling_begin();
void fence_signalling_end();
void wait_fence(long timeout, const void* site);
void job_timeout(long timeout);
// The driver's fence processing (the fence interrupt, the fallback timer, a
// forced completion) also holds the pseudo-lock "fence processing".  A
// context's fence waits between fence_wait_on_processing_begin() and _end()
// are declared to wait for fences that nothing but that processing can
// signal (the reset's culprit search waits for a job it put on a ring
// itself, with every scheduler stopped and no job time-out armed): such a
// wait, when its bound is not shorter than the shortest job time-out,
// takes "fence processing" in place of "fence signalling".
void fence_processing_begin();
void fence_processing_end();
void fence_wait_on_processing_begin();
void fence_wait_on_processing_end();
// The completion at `completion` is completed by the sections of `key`: a
// wait for it without a bound takes what they take (wait_completion).
void completion_section(const void* completion, Kind kind, const void* key);
void wait_completion(const void* completion, const void* site);
// The initialisation site of the runtime's init calls, as default arguments:
// the caller's file and line.
#define ORV_LOCK_SITE , const char* site_file = __builtin_FILE(), int site_line = __builtin_LINE()
#endif

}  // namespace orv::lockcheck
