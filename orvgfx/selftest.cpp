// The built-in selftest: with "-selftest" on the command line, start-up runs
// these checks of the kernel-services runtime right after the banner, on its
// fresh stack, before the desktop is parked and before any GPU code runs.
// Each check prints one line with its name and "PASS" or "FAIL"; a failed
// check counts and the next one runs.  The result does not change start-up.
//
// Timer, work and tasklet callbacks run on the runtime's threads and report
// through counters and one wait queue; the checks that wait sleep on it for
// at most 100 ticks, the ones that poll sleep one tick per attempt.
#include "orvgfx/selftest.h"

#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/fs.h"
#include "include/kernel/idr.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/mm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/vmalloc.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"
#include "include/kernel/xarray.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

// ---------------------------------------------------------------------------
// The checks' shared objects
// ---------------------------------------------------------------------------

constinit u32 failures = 0;

// Guards st_counter while the two counting threads run. runtime_selftest initialises it once,
// ahead of the first check.
constinit mutex st_mutex = {};
constinit completion st_done = {};
// The counters here are volatile because threads and callbacks change them while a check reads
// them in a loop or across a sleep; without it the compiler could reuse an old value.
constinit volatile u32 st_counter = 0;
constinit ww_mutex st_ww[2] = {};

constinit wait_queue_head st_wq = {};  // timer and work callbacks wake the checks here

// The timers, work items and tasklet have static storage, so a callback that runs after its check
// gave up waiting still finds a live object.
constinit timer_list count_timer = {};
constinit volatile u32 timer_count = 0;
constinit timer_list rearm_timer = {};
constinit volatile u32 rearm_count = 0;
constinit timer_list fence_timer = {};
constinit hrtimer st_hrtimer = {};
constinit volatile u32 hrtimer_count = 0;

constinit work_struct count_work = {};
constinit delayed_work count_dwork = {};
constinit volatile u32 work_count = 0;  // the counting work and the delayed work share it
constinit work_struct requeue_work = {};
constinit volatile u32 requeue_count = 0;
// Tells requeue_work_fn to stop queueing itself. check_cancel_requeue sets it after its
// measurement, so the flag cannot be what stopped the work.
constinit volatile bool requeue_stop = false;
constinit rcu_work st_rcu_work = {};
constinit volatile u32 rcu_work_count = 0;

constinit tasklet_struct st_tasklet = {};
constinit volatile u32 tasklet_count = 0;

// Its address is also the key that var_thread and check_wait_var_event use to find the same wait
// queue.
constinit volatile u32 var_flag = 0;

constinit spinlock_t fence_lock = {};
constinit dma_fence st_fence = {};

constinit volatile u32 rcu_count = 0;
constinit volatile u32 ctor_count = 0;

constexpr long kWaitTicks = 100;
// Nanoseconds per millisecond, and below it per microsecond: ktime_get and the hrtimer calls work
// in nanoseconds.
constexpr s64 kMs = 1000000;
constexpr s64 kUs = 1000;

// The checks call this on the selftest's own thread and no callback does, so failures needs
// neither a lock nor volatile.
void report(const char* name, bool ok) {
  printk(KERN_INFO "selftest: %-28s %s\n", name, ok ? "PASS" : "FAIL");
  if (!ok) ++failures;
}

// Sleeps on the selftest's wait queue until cond holds, at most 100 ticks.
template <typename Cond>
bool wait_until(Cond cond) {
  // wait_event_timeout returns the ticks left, at least 1 when the condition holds, even if it
  // became true just as the time ran out. It returns 0 only when the condition is still false at
  // the end.
  return wait_event_timeout(st_wq, cond(), kWaitTicks) > 0;
}

// One tick per attempt, at most 100 attempts.
template <typename Cond>
bool poll_until(Cond cond) {
  for (int i = 0; i < 100 && !cond(); ++i) schedule_timeout_uninterruptible(1);
  // Tested once more after the loop, so a condition that becomes true during the hundredth sleep
  // still counts.
  return cond();
}

// True when bit 9 (0x200) of the saved flags is clear. check_idr_xarray calls it before and after
// its allocations under the array's lock.
bool interrupts_masked() { return !(cpu::save_flags() & 0x200); }

bool all_zero(const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Page k of the high-memory checks holds (k + 7 j) mod 256 at byte j.
void fill_pattern(void* p, u32 k) {
  // The cast keeps the low eight bits: for k = 2, byte 3 is 2 + 21 = 23 and byte 40 is 282 - 256 =
  // 26. Byte 0 is k itself, so the 16 test pages differ and a swapped page is noticed.
  u8* b = static_cast<u8*>(p);
  for (u32 j = 0; j < PAGE_SIZE; ++j) b[j] = static_cast<u8>(k + 7 * j);
}
bool has_pattern(const void* p, u32 k) {
  const u8* b = static_cast<const u8*>(p);
  for (u32 j = 0; j < PAGE_SIZE; ++j)
    if (b[j] != static_cast<u8>(k + 7 * j)) return false;
  return true;
}

// Starts a thread that runs fn; NULL when it cannot be created.
task_record* start_thread(int (*fn)(void*), const char* name) {
  // The name goes through "%s", so a percent sign in it would not be read as a format. The error
  // pointer becomes NULL below, which lets callers test the result as a plain truth value.
  task_record* t = kthread_create(fn, nullptr, -1, "%s", name);
  if (IS_ERR(t)) return nullptr;
  wake_up_process(t);
  return t;
}

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

void check_kmalloc() {
  // Mixes sizes that are exact powers of two with sizes between them, from 1 byte up to many
  // pages. The blocks of a round are held together, so an overlap between two of them would spoil
  // a pattern.
  static constexpr size_t kSizes[] = {1, 8, 24, 100, 500, 1024, 2048, 3000, 4096, 5000, 65536, 300000};
  constexpr u32 n = sizeof(kSizes) / sizeof(kSizes[0]);
  bool ok = true;
  for (u32 r = 0; r < 3; ++r) {
    u8* blocks[n] = {};
    for (u32 i = 0; i < n; ++i) {
      blocks[i] = static_cast<u8*>(kmalloc(kSizes[i], GFP_KERNEL));
      // ksize may exceed the request but must not be below it. A block that fails this test is
      // left unfilled; it stays in the array, so the second loop still frees it.
      if (!blocks[i] || ksize(blocks[i]) < kSizes[i]) {
        ok = false;
        continue;
      }
      for (size_t j = 0; j < kSizes[i]; ++j) blocks[i][j] = static_cast<u8>(r + i + 7 * j);
    }
    for (u32 i = 0; i < n; ++i) {
      if (!blocks[i]) continue;
      // Comparison stops as soon as ok is false, so an unfilled block is not read, while the kfree
      // below still runs for each block obtained.
      for (size_t j = 0; j < kSizes[i] && ok; ++j) ok = blocks[i][j] == static_cast<u8>(r + i + 7 * j);
      kfree(blocks[i]);
    }
  }
  report("kmalloc/kfree", ok);
}

void check_kmalloc_contiguous() {
  char* block = static_cast<char*>(kmalloc_large(65536, GFP_KERNEL, 4));
  bool ok = block != nullptr;
  if (block) {
    const phys_addr_t start = __pa(block);
    // 65,536 bytes are 16 pages of 4,096, which is what order 4 asks for. Page 0 gives the start,
    // and pages 1 to 15 must follow it physically without a gap.
    for (u32 k = 1; k < 16; ++k) ok &= __pa(block + k * PAGE_SIZE) == start + k * PAGE_SIZE;
    kfree(block);
  }
  report("kmalloc contiguous", ok);
}

void check_kzalloc_krealloc() {
  void* p = kzalloc(3000, GFP_KERNEL);
  bool ok = p && all_zero(p, 3000);
  if (p) {
    // krealloc leaves the old block allocated when it fails, so p is replaced only on success and
    // the single kfree below fits both outcomes.
    void* q = krealloc(p, 9000, GFP_KERNEL);
    if (q) {
      // Just the first 3,000 bytes are compared: krealloc carries over the old contents but,
      // without __GFP_ZERO, promises nothing about the 6,000 bytes it adds.
      ok &= all_zero(q, 3000);
      p = q;
    } else {
      ok = false;
    }
    kfree(p);
  }
  report("kzalloc/krealloc", ok);
}

// For orders 0 to 4 this walks the 1, 2, 4, 8 or 16 page records of the block. Each must have a
// kernel address that reads as zeros and translates back to the physical address its own record
// gives.
void check_alloc_pages_lowmem() {
  bool ok = true;
  for (unsigned order = 0; order <= 4; ++order) {
    page* p = alloc_pages(GFP_KERNEL | __GFP_ZERO, order);
    if (!p) {
      ok = false;
      continue;
    }
    for (u32 i = 0; i < (1u << order); ++i) {
      page* rec = p + i;
      // The record's address is tested first because the two checks below go through it.
      if (page_is_high(rec) || !rec->virtual_) {
        ok = false;
        continue;
      }
      ok &= all_zero(rec->virtual_, PAGE_SIZE);
      ok &= __pa(rec->virtual_) == page_to_phys(rec);
    }
    __free_pages(p, order);
  }
  report("alloc_pages lowmem", ok);
}

// A high-memory page is one without a permanent kernel address (its record
// in the high zone, no address): the page services hand out any frame that
// way, and such a page is reached only through a kmap slot.
constexpr u32 kHighPages = 16;
// Shared by three checks in a row: check_highmem_kmap_local allocates and fills the pages,
// check_vmap_highmem reads them through one mapping, and check_kmap_kunmap verifies and frees
// them.
constinit page* high_pages[kHighPages] = {};

void check_highmem_kmap_local() {
  bool ok = true;
  for (u32 k = 0; k < kHighPages; ++k) {
    page* p = alloc_pages(GFP_KERNEL | __GFP_HIGHMEM | __GFP_ZERO, 0);
    // Stored before it is tested, so that a page of the wrong kind is still freed by
    // check_kmap_kunmap.
    high_pages[k] = p;
    if (!p || !page_is_high(p) || p->virtual_) {
      ok = false;
      continue;
    }
    void* v = kmap_local_page_prot(p, PAGE_KERNEL);
    ok &= in_kmap_window(v) && all_zero(v, PAGE_SIZE);
    // The pattern outlives the kunmap_local below. The next two checks look for it through other
    // mappings, which shows that they reach the same frames.
    fill_pattern(v, k);
    kunmap_local(v);
  }
  report("highmem kmap_local", ok);
}

// vmap needs a full array, so the checks that use the pages fail here when an earlier allocation
// did not deliver one.
bool high_pages_present() {
  for (page* p : high_pages)
    if (!p || !page_is_high(p)) return false;
  return true;
}

void check_vmap_highmem() {
  bool ok = high_pages_present();
  if (ok) {
    char* v = static_cast<char*>(vmap(high_pages, kHighPages, 0, PAGE_KERNEL));
    ok = v != nullptr;
    // Page k of the array must appear at offset k * PAGE_SIZE, for example page 3 at 12,288. A
    // wrong order shows up as a wrong pattern.
    for (u32 k = 0; v && k < kHighPages; ++k) ok &= has_pattern(v + k * PAGE_SIZE, k);
    if (v) vunmap(v);
  }
  report("vmap highmem", ok);
}

void check_kmap_kunmap() {
  bool ok = high_pages_present();
  for (u32 k = 0; k < kHighPages; ++k) {
    page* p = high_pages[k];
    if (!p) continue;
    // The slot is cleared before the page is freed, so no stale pointer stays in the array.
    high_pages[k] = nullptr;
    if (page_is_high(p)) {
      void* v = kmap(p);
      // kmap must record the address it returns in the page, and kunmap must clear it again. The
      // pattern is compared between the two, while the mapping exists.
      ok &= v && v == p->virtual_ && has_pattern(v, k);
      kunmap(p);
      ok &= p->virtual_ == nullptr;
    }
    __free_page(p);
  }
  report("kmap/kunmap", ok);
}

void check_vzalloc() {
  constexpr size_t kSize = 1u << 20;
  void* v = vzalloc(kSize);
  const bool ok = v && all_zero(v, kSize);
  // Also reached when vzalloc returned NULL, which vfree accepts.
  vfree(v);
  report("vzalloc 1 MB", ok);
}

void check_dma_coherent() {
  constexpr size_t kSize = 12 * 1024;
  dma_addr_t handle = 0;
  char* v = static_cast<char*>(dma_alloc_coherent(nullptr, kSize, &handle, GFP_KERNEL));
  bool ok = v != nullptr;
  if (v) {
    // The buffer is three pages long. Comparing the handle with the physical address at offsets 0
    // and 8,192 requires that bus and physical addresses are equal and that the third page lies
    // where a contiguous buffer puts it.
    ok &= __pa(v) == handle && __pa(v + 8192) == handle + 8192 && all_zero(v, kSize);
    dma_free_coherent(nullptr, kSize, v, handle);
  }
  report("dma_alloc_coherent", ok);
}

// ---------------------------------------------------------------------------
// Threads, sleeping locks and delays
// ---------------------------------------------------------------------------

int counting_thread(void*) {
  for (int i = 0; i < 200; ++i) {
    mutex_lock(&st_mutex);
    // The read and the write back are separate steps, with a sleep in between on 10 of the 200
    // rounds. If the mutex let the other thread in during that sleep, its increments would be
    // overwritten and the total would end below 400.
    const u32 seen = st_counter;
    if (i % 20 == 0) msleep(1);
    st_counter = seen + 1;
    mutex_unlock(&st_mutex);
  }
  complete(&st_done);
  return 0;
}

void check_mutex_completion() {
  st_counter = 0;
  init_completion(&st_done);
  task_record* a = start_thread(counting_thread, "st-a");
  task_record* b = start_thread(counting_thread, "st-b");
  bool ok = a && b;
  // One wait per thread that runs: a thread that could not be created
  // completes nothing, and waiting for it would only add ten seconds.
  task_record* const threads[] = {a, b};
  for (task_record* t : threads) {
    if (!t) continue;
    // Each wait consumes one complete() call, so two waits mean that both threads have left their
    // loops before st_counter is read.
    ok &= wait_for_completion_timeout(&st_done, 1000) > 0;
    put_task_record(t);
  }
  ok &= st_counter == 400;
  report("mutex + completion", ok);
}

void check_msleep() {
  const s64 start = ktime_get();
  msleep(100);
  const s64 elapsed = ktime_get() - start;
  // Accepts 90 to just under 300 ms: a little below the request for tick rounding, and well above
  // it for a late wake-up.
  report("msleep(100)", elapsed >= 90 * kMs && elapsed < 300 * kMs);
}

void check_udelay() {
  const s64 start = ktime_get();
  // The argument is a scaled value, 500 * 4295 = 2,147,500, whereas the result is judged in
  // nanoseconds: at least 450,000 and below 5,000,000.
  const_udelay(500 * 4295);
  const s64 elapsed = ktime_get() - start;
  report("udelay(500)", elapsed >= 450 * kUs && elapsed < 5 * kMs);
}

int stopping_thread(void*) {
  for (;;) {
    // The one way out of the loop, so a result of 42 shows that the thread saw the stop request
    // and that kthread_stop passed its return value on.
    if (kthread_should_stop()) return 42;
    schedule_timeout_interruptible(100);
  }
}

void check_kthread_stop() {
  task_record* t = kthread_create(stopping_thread, nullptr, -1, "%s", "st-stop");
  bool ok = !IS_ERR(t);
  if (ok) {
    wake_up_process(t);
    // Gives the thread time to reach its 100-tick sleep, so that the stop request meets a sleeping
    // thread.
    msleep(50);
    ok = kthread_stop(t) == 42;
  }
  report("kthread_stop", ok);
}

void check_ww_mutex() {
  ww_mutex_init(&st_ww[0], &st_ww_class);
  ww_mutex_init(&st_ww[1], &st_ww_class);
  ww_acquire_ctx older, younger;
  // The order of these two calls decides the outcome: the context initialised first is the older
  // one, and under wait-die the younger must back off.
  ww_acquire_init(&older, &st_ww_class);
  ww_acquire_init(&younger, &st_ww_class);
  const int r1 = ww_mutex_lock(&st_ww[0], &older);
  const int r2 = ww_mutex_lock(&st_ww[1], &younger);
  // One thread plays both parts. If this call slept instead of returning -EDEADLK, nobody would be
  // left to release the lock and the selftest would hang here.
  const int r3 = ww_mutex_lock(&st_ww[0], &younger);  // younger waits for older: dies
  if (r3 == 0) ww_mutex_unlock(&st_ww[0]);
  if (r2 == 0) ww_mutex_unlock(&st_ww[1]);
  const int r4 = ww_mutex_lock(&st_ww[0], &older);  // held by this context already
  // One unlock is enough: -EALREADY takes no second hold, so the lock is held once whether it came
  // from the first call or the last. Locks are released before their contexts are finished.
  if (r1 == 0 || r4 == 0) ww_mutex_unlock(&st_ww[0]);
  ww_acquire_fini(&younger);
  ww_acquire_fini(&older);
  report("ww_mutex wait-die", r1 == 0 && r2 == 0 && r3 == -EDEADLK && r4 == -EALREADY);
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

void count_timer_fn(timer_list*) {
  timer_count = timer_count + 1;
  wake_up(&st_wq);
}

// Leaves count_timer set up and timer_count at its final value; check_del_timer_sync relies on
// both.
void check_timer_list() {
  timer_setup(&count_timer, count_timer_fn, 0);
  timer_count = 0;
  mod_timer(&count_timer, jiffies + 5);
  const bool ran = wait_until([] { return timer_count >= 1; });
  report("timer_list", ran && timer_count == 1 && !timer_pending(&count_timer));
}

void check_del_timer_sync() {
  const u32 before = timer_count;
  mod_timer(&count_timer, jiffies + 100);
  // Returns 1 when the timer was still pending. It is deleted long before its 100 ticks are over,
  // so the callback must not have added to the count.
  const int r = del_timer_sync(&count_timer);
  report("del_timer_sync", r == 1 && timer_count == before);
}

hrtimer_restart hrtimer_fn(hrtimer* t) {
  hrtimer_count = hrtimer_count + 1;
  // Runs 1 and 2 move the expiry 20 ms on and ask for a restart. Run 3 wakes the check and ends
  // the series, so a count of exactly 3 shows that the return value is obeyed.
  if (hrtimer_count < 3) {
    hrtimer_forward_now(t, 20 * kMs);
    return HRTIMER_RESTART;
  }
  wake_up(&st_wq);
  return HRTIMER_NORESTART;
}

void check_hrtimer() {
  hrtimer_count = 0;
  hrtimer_init(&st_hrtimer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
  st_hrtimer.function = hrtimer_fn;
  hrtimer_start_range_ns(&st_hrtimer, 20 * kMs, 0, HRTIMER_MODE_REL);
  const bool ran = wait_until([] { return hrtimer_count >= 3; });
  if (!ran) hrtimer_cancel(&st_hrtimer);  // idle when the selftest returns
  report("hrtimer restart", ran && hrtimer_count == 3);
}

// ---------------------------------------------------------------------------
// Work queues
// ---------------------------------------------------------------------------

void count_work_fn(work_struct*) {
  // Used by both count_work and count_dwork, so the next checks read one running total: 1 after
  // the flush, 2 after the delayed work, and still 2 after the cancelled one.
  work_count = work_count + 1;
  wake_up(&st_wq);
}

void requeue_work_fn(work_struct* work) {
  requeue_count = requeue_count + 1;
  // Queued before the sleep, so the item is already pending again while this run is still in
  // progress. That is the state the flush and cancel checks need to meet.
  if (!requeue_stop) queue_work(system_wq, work);
  msleep(1);
}

void check_work_flush() {
  INIT_WORK(&count_work, count_work_fn);
  work_count = 0;
  queue_work(system_wq, &count_work);
  flush_work(&count_work);
  report("work + flush_work", work_count == 1);
}

void check_delayed_work() {
  INIT_DELAYED_WORK(&count_dwork, count_work_fn);
  queue_delayed_work(system_wq, &count_dwork, 3);
  // Waits for 2, not 1, because check_work_flush has already left the count at 1.
  const bool ran = wait_until([] { return work_count >= 2; });
  report("delayed work", ran && work_count == 2);
}

void check_cancel_delayed_work() {
  queue_delayed_work(system_wq, &count_dwork, 100);
  const bool cancelled = cancel_delayed_work_sync(&count_dwork);
  report("cancel_delayed_work_sync", cancelled && work_count == 2);
}

void check_flush_self_requeue() {
  INIT_WORK(&requeue_work, requeue_work_fn);
  requeue_count = 0;
  requeue_stop = false;
  queue_work(system_wq, &requeue_work);
  msleep(30);
  // The work queues itself without end at this point, so this call must return although the item
  // never becomes idle. It is left running for check_cancel_requeue to stop.
  flush_work(&requeue_work);
  report("flush_work self-requeue", requeue_count >= 1);
}

void check_cancel_requeue() {
  cancel_work_sync(&requeue_work);
  // Noted after the cancel has returned. During the next 50 ms a surviving item would run again
  // and raise the count, as requeue_stop is still false.
  const u32 noted = requeue_count;
  msleep(50);
  requeue_stop = true;
  report("cancel_work_sync requeue", requeue_count == noted && !work_pending(&requeue_work));
}

void rearm_timer_fn(timer_list* t) {
  rearm_count = rearm_count + 1;
  mod_timer(t, jiffies + 1);
}

void check_del_timer_rearming() {
  timer_setup(&rearm_timer, rearm_timer_fn, 0);
  rearm_count = 0;
  mod_timer(&rearm_timer, jiffies + 1);
  msleep(50);
  // The callback re-arms the timer on each run, so deletion has to win against a callback in
  // progress. The unchanged count after another 50 ms proves that it did.
  del_timer_sync(&rearm_timer);
  const u32 noted = rearm_count;
  msleep(50);
  report("del_timer_sync rearming", noted >= 1 && rearm_count == noted && !timer_pending(&rearm_timer));
}

// Cancels while the two-tick delay is still running, then sleeps well past it. A timer that was
// left armed would queue the work and raise work_count from 0.
void check_cancel_before_timer() {
  work_count = 0;
  queue_delayed_work(system_wq, &count_dwork, 2);
  cancel_delayed_work_sync(&count_dwork);
  msleep(60);
  report("cancel before timer", work_count == 0 && !work_pending(&count_dwork.work));
}

// ---------------------------------------------------------------------------
// RCU
// ---------------------------------------------------------------------------

// The blocks are 12 bytes, or an RCU head's size where that is larger (a
// 64-bit host build), so the head always fits inside.
constexpr size_t kRcuBlock = sizeof(rcu_head) > 12 ? sizeof(rcu_head) : 12;
constinit void* rcu_blocks[2] = {};

void rcu_count_fn(rcu_head* head) {
  rcu_count = rcu_count + 1;
  // The head sits at the start of the block, so its address is also the one kfree needs.
  kfree(head);
}

void check_rcu_reader() {
  rcu_count = 0;
  rcu_blocks[0] = kzalloc(kRcuBlock, GFP_KERNEL);
  rcu_blocks[1] = kzalloc(kRcuBlock, GFP_KERNEL);
  // Stays held when this function returns; check_rcu_grace releases it. Nothing that waits for a
  // grace period may be placed between the two, since it would wait for this reader.
  rcu_read_lock();
  if (rcu_blocks[0]) call_rcu(static_cast<rcu_head*>(rcu_blocks[0]), rcu_count_fn);
  msleep(50);
  report("rcu holds in reader", rcu_blocks[0] && rcu_blocks[1] && rcu_count == 0);
}

void check_rcu_grace() {
  rcu_read_unlock();
  // The 0 is the head's offset within the block. This block is freed without a callback, so
  // rcu_count must reach 1 and not 2.
  if (rcu_blocks[1]) kvfree_rcu_at(static_cast<rcu_head*>(rcu_blocks[1]), 0);
  // Waits for the grace period, which does not promise that the callback has run by then; hence
  // the bounded loop below.
  synchronize_rcu();
  const u32 end = jiffies + kWaitTicks;  // 10 ms at a time, 100 ticks at most
  while (rcu_count == 0 && time_before(jiffies, end)) msleep(10);
  const bool ok = rcu_blocks[0] && rcu_count == 1;
  // Waits for callbacks still outstanding, so the second comparison with 1 would also reveal a
  // callback that ran twice.
  rcu_barrier();
  rcu_blocks[0] = rcu_blocks[1] = nullptr;
  report("call_rcu after grace", ok && rcu_count == 1);
}

// ---------------------------------------------------------------------------
// ID allocators
// ---------------------------------------------------------------------------

void check_idr_xarray() {
  constexpr int kIds = 100;
  static int slots[kIds];
  bool ok = true;
  DEFINE_IDR(ids);
  for (int i = 0; i < kIds; ++i) {
    // Start 1 and end 0 mean IDs from 1 with no upper limit, so 0 is never a valid result. The
    // stored pointer is the address of the slot that also receives the ID, which lets the lookup
    // below verify both.
    const int id = idr_alloc(&ids, &slots[i], 1, 0, GFP_KERNEL);
    slots[i] = id;
    ok &= id > 0;
  }
  // An allocation error leaves a negative number in the slot; testing for it first keeps it from
  // being looked up as an ID.
  for (int i = 0; i < kIds; ++i) ok &= slots[i] > 0 && idr_find(&ids, static_cast<unsigned long>(slots[i])) == &slots[i];
  idr_destroy(&ids);

  DEFINE_XARRAY_ALLOC(xa);
  u32 xa_ids[kIds] = {};
  // The array's lock is the interrupt-masking spin lock: held, it masks.
  xa_lock(&xa);
  ok &= interrupts_masked();
  for (int i = 0; i < kIds; ++i) ok &= xa_alloc_locked(&xa, &xa_ids[i], &slots[i], xa_limit_32b, GFP_KERNEL) == 0;
  // Tested again after 100 allocations, so the lock must still be masking interrupts however the
  // array grew in the meantime.
  ok &= interrupts_masked();
  xa_unlock(&xa);
  for (int i = 0; i < kIds; ++i) ok &= xa_load(&xa, xa_ids[i]) == &slots[i];
  xa_destroy(&xa);
  report("idr/xarray", ok);
}

// ---------------------------------------------------------------------------
// Fences
// ---------------------------------------------------------------------------

const char* st_fence_name(dma_fence*) { return "selftest"; }
void st_fence_release(dma_fence*) {}  // a static fence: nothing to free

// With no enable_signaling, signaled or wait hook, the fence relies on the default wait and
// becomes signalled through dma_fence_signal.
constexpr dma_fence_ops kFenceOps = {
    .use_64bit_seqno = false,
    .get_driver_name = st_fence_name,
    .get_timeline_name = st_fence_name,
    .enable_signaling = nullptr,
    .signaled = nullptr,
    .wait = nullptr,
    .release = st_fence_release,
    .fence_value_str = nullptr,
    .timeline_value_str = nullptr,
};

// Initialises the fence and leaves it unsignalled for check_fence_signalled. Nothing signals it
// during these three ticks, so the wait must return 0, its value for a timeout.
void check_fence_timeout() {
  dma_fence_init(&st_fence, &kFenceOps, &fence_lock, dma_fence_context_alloc(1), 1);
  report("fence wait times out", dma_fence_wait_timeout(&st_fence, false, 3) == 0);
}

void fence_timer_fn(timer_list*) { dma_fence_signal(&st_fence); }

void check_fence_signalled() {
  timer_setup(&fence_timer, fence_timer_fn, 0);
  mod_timer(&fence_timer, jiffies + 5);
  const long r = dma_fence_wait_timeout(&st_fence, false, 200);
  const bool ok = r >= 1 && (dma_fence_test_flag(&st_fence, DMA_FENCE_FLAG_SIGNALED_BIT) ||
                             dma_fence_is_signaled(&st_fence));
  // Makes sure the callback has finished with st_fence before the put below drops the reference
  // taken at initialisation.
  del_timer_sync(&fence_timer);
  dma_fence_put(&st_fence);
  report("fence signalled by timer", ok);
}

// ---------------------------------------------------------------------------
// FPU and tasklets
// ---------------------------------------------------------------------------

// The FPU section runs on a stack of its own whose given top lies 4 bytes
// past a 16-byte boundary: the stack switch must round it down, as code
// that keeps floating-point values on the stack relies on that alignment.
struct fpu_run {
  int value;
  bool aligned;
};

int fpu_on_stack(void* arg) {
  auto* run = static_cast<fpu_run*>(arg);
  alignas(16) volatile u8 probe[16] = {};
  // Read through a volatile word, so the compiler cannot assume the alignment.
  volatile uintptr_t at = reinterpret_cast<uintptr_t>(&probe[0]);
  run->aligned = (at & 15) == 0;
  kernel_fpu_begin();
  run->value = selftest_fpu_series();
  kernel_fpu_end();
  return 0;
}

void check_kernel_fpu() {
  // The top passed below is 16,384 - 12 = 16,372 bytes into the page-aligned block, and 16,372 =
  // 16 * 1,023 + 4.
  constexpr size_t kStack = 16 * 1024;
  // These starting values make the check fail when the stack cannot be allocated, because the
  // function that fills them never runs.
  fpu_run run = {0, false};
  char* stack = static_cast<char*>(vmalloc(kStack));
  if (stack) {
    (void)call_on_stack(fpu_on_stack, &run, stack + kStack - 12);
    vfree(stack);
  }
  report("kernel_fpu", run.aligned && run.value == 85997);
}

void tasklet_fn(tasklet_struct*) { tasklet_count = tasklet_count + 1; }

void check_tasklet_bh() {
  tasklet_setup(&st_tasklet, tasklet_fn);
  tasklet_count = 0;
  local_bh_disable();
  tasklet_hi_schedule(&st_tasklet);
  // Scheduled twice before it can run. A tasklet that is already pending is not queued again, so
  // the expected count after local_bh_enable is 1.
  tasklet_hi_schedule(&st_tasklet);
  const u32 before = tasklet_count;
  local_bh_enable();
  report("tasklet at bh enable", before == 0 && tasklet_count == 1);
}

// Continues the count left by check_tasklet_bh: this run makes it 2, and check_tasklet_disabled
// then expects 3.
void check_tasklet_ksoftirqd() {
  tasklet_schedule(&st_tasklet);
  poll_until([] { return tasklet_count >= 2; });
  report("tasklet by ksoftirqd", tasklet_count == 2);
}

void check_tasklet_disabled() {
  tasklet_disable(&st_tasklet);
  tasklet_schedule(&st_tasklet);
  // Gives a wrongly started tasklet five ticks to show itself. The request made while disabled
  // must not get lost either, so the count rises to 3 after the enable.
  schedule_timeout_uninterruptible(5);
  const u32 noted = tasklet_count;
  tasklet_enable(&st_tasklet);
  poll_until([] { return tasklet_count >= 3; });
  report("tasklet disabled/enabled", noted == 2 && tasklet_count == 3);
}

void check_tasklet_trylock() {
  const bool first = tasklet_trylock(&st_tasklet);
  const bool second = tasklet_trylock(&st_tasklet);
  // Trylock takes the tasklet's run state. Left held, it would keep the tasklet from running and
  // block tasklet_kill in the next check.
  if (first) tasklet_unlock(&st_tasklet);
  report("tasklet trylock", first && !second);
}

void check_tasklet_kill() {
  tasklet_schedule(&st_tasklet);
  tasklet_kill(&st_tasklet);
  const unsigned long state = st_tasklet.state;
  report("tasklet_kill", !(state & ((1ul << TASKLET_STATE_SCHED) | (1ul << TASKLET_STATE_RUN))));
}

// ---------------------------------------------------------------------------
// Variable waits, memory-backed files and caches
// ---------------------------------------------------------------------------

int var_thread(void*) {
  schedule_timeout_uninterruptible(3);
  // Set before the wake-up, so a woken waiter finds the condition already true.
  var_flag = 1;
  wake_up_var(const_cast<u32*>(&var_flag));
  return 0;
}

void check_wait_var_event() {
  var_flag = 0;
  task_record* t = start_thread(var_thread, "st-var");
  if (t) {
    void* var = const_cast<u32*>(&var_flag);
    wait_bit_queue_entry entry;
    wait_queue_head* wq = var_waitqueue(var);
    init_wait_var_entry(&entry, var, 0);
    long left = kWaitTicks;
    for (;;) {
      // The entry is queued and the task state set before the flag is tested. A wake-up that
      // arrives between the test and the sleep then cancels the sleep and is not lost.
      prepare_to_wait_event(wq, &entry.wq_entry, TASK_UNINTERRUPTIBLE);
      if (var_flag || left == 0) break;
      // Returns the ticks not used, so repeated wake-ups share one limit: woken after 3 of 100
      // ticks, a further sleep lasts at most 97.
      left = schedule_timeout(left);
    }
    finish_wait(wq, &entry.wq_entry);
    put_task_record(t);
  }
  report("wait_var_event", t && var_flag == 1);
}

// Maps one page of the file, applies test to it and drops the mapping and the page reference
// again. A page that cannot be read counts as a failed test.
bool page_bytes(address_space* mapping, unsigned long index, bool (*test)(const u8* bytes)) {
  page* p = shmem_read_mapping_page(mapping, index);
  if (IS_ERR_OR_NULL(p)) return false;
  const u8* v = static_cast<const u8*>(kmap(p));
  const bool ok = test(v);
  kunmap(p);
  put_page(p);
  return ok;
}

void check_shmem() {
  file* f = shmem_file_setup("st", 16 * 1024, 0);
  const bool created = !IS_ERR_OR_NULL(f);
  report("shmem file", created);
  if (!created) return;  // the next three checks need the file
  address_space* mapping = f->f_mapping;

  bool ok = false;
  page* p = shmem_read_mapping_page(mapping, 1);
  if (!IS_ERR_OR_NULL(p)) {
    void* v = kmap(p);
    ok = all_zero(v, PAGE_SIZE);
    // Marks page 1 so that the later read can show that its contents stay in the file after the
    // mapping and the reference are gone.
    memset(v, 0x5A, PAGE_SIZE);
    kunmap(p);
    put_page(p);
  }
  report("shmem read page zeroed", ok);

  constexpr loff_t kPos = 3 * 4096 + 8;  // 12,296: page 3, byte 8
  page* pg = nullptr;
  void* priv = nullptr;
  ok = shmem_write_begin(f, mapping, kPos, 4, 0, &pg, &priv) == 0 && pg;
  if (ok) {
    char* v = static_cast<char*>(kmap(pg));
    memcpy(v + 8, "orv!", 4);
    kunmap(pg);
    // Returns the number of bytes accepted, so 4 means that the whole write was taken.
    ok = shmem_write_end(f, mapping, kPos, 4, 4, pg, priv) == 4;
  }
  ok &= page_bytes(mapping, 1, [](const u8* b) { return b[100] == 0x5A; });
  ok &= page_bytes(mapping, 3, [](const u8* b) { return memcmp(b + 8, "orv!", 4) == 0; });
  // Of the file's four pages only 1 and 3 have been touched, and reading them back must not have
  // added others.
  ok &= mapping->nrpages == 2;
  report("shmem data kept", ok);

  // An end of -1 means up to the end of the file. Both the page count and the index must be empty
  // afterwards, and the file is released last because mapping belongs to it.
  shmem_truncate_range(f->f_inode, 0, -1);
  ok = mapping->nrpages == 0 && xa_load(&mapping->i_pages, 1) == nullptr;
  fput(f);
  report("shmem truncate", ok);
}

void rcu_work_fn(work_struct*) { rcu_work_count = rcu_work_count + 1; }

void check_queue_rcu_work() {
  INIT_RCU_WORK(&st_rcu_work, rcu_work_fn);
  rcu_work_count = 0;
  queue_rcu_work(system_wq, &st_rcu_work);
  poll_until([] { return rcu_work_count != 0; });
  report("queue_rcu_work", rcu_work_count == 1);
}

void typesafe_ctor(void* obj) {
  ctor_count = ctor_count + 1;
  // Fills the full 40-byte object, so a constructed object is recognised by its first word,
  // 0xA5A5A5A5.
  memset(obj, 0xA5, 40);
}

void check_typesafe_cache() {
  ctor_count = 0;
  kmem_cache* cache = kmem_cache_create("st", 40, 0, SLAB_TYPESAFE_BY_RCU, typesafe_ctor);
  bool ok = cache != nullptr;
  if (cache) {
    u32* obj = static_cast<u32*>(kmem_cache_alloc(cache, GFP_KERNEL));
    // Expects exactly one constructor call after one allocation, so the cache has to construct an
    // object when it is first handed out and not a whole slab ahead.
    ok = obj && *obj == 0xA5A5A5A5u && ctor_count == 1;
    if (obj) {
      *obj = 0x12345678u;
      kmem_cache_free(cache, obj);
      // A type-safe object keeps its contents while it is free: readers that
      // raced the free may still look at it.
      ok &= *obj == 0x12345678u;
      u32* again = static_cast<u32*>(kmem_cache_alloc(cache, GFP_KERNEL));
      // The same object must come back with the value written before the free. A second
      // constructor run would have restored 0xA5A5A5A5 and raised the count to 2.
      ok &= again == obj && *again == 0x12345678u && ctor_count == 1;
      if (again) kmem_cache_free(cache, again);
    }
    kmem_cache_destroy(cache);
  }
  report("typesafe cache", ok);
}

}  // namespace

int runtime_selftest() {
  failures = 0;
  // Must precede the checks, since wait_until sleeps on this queue and the callbacks wake it.
  init_waitqueue_head(&st_wq);
  mutex_init(&st_mutex);
  printk(KERN_INFO "selftest: start\n");

  // The order is part of the checks: the high-memory, timer, work, RCU, fence and tasklet groups
  // each hand objects or running counts to their successors, so moving or dropping one call can
  // make a later one fail.
  check_kmalloc();
  check_kmalloc_contiguous();
  check_kzalloc_krealloc();
  check_alloc_pages_lowmem();
  check_highmem_kmap_local();
  check_vmap_highmem();
  check_kmap_kunmap();
  check_vzalloc();
  check_dma_coherent();
  check_mutex_completion();
  check_msleep();
  check_udelay();
  check_kthread_stop();
  check_ww_mutex();
  check_timer_list();
  check_del_timer_sync();
  check_hrtimer();
  check_work_flush();
  check_delayed_work();
  check_cancel_delayed_work();
  check_flush_self_requeue();
  check_cancel_requeue();
  check_del_timer_rearming();
  check_cancel_before_timer();
  check_rcu_reader();
  check_rcu_grace();
  check_idr_xarray();
  check_fence_timeout();
  check_fence_signalled();
  check_kernel_fpu();
  check_tasklet_bh();
  check_tasklet_ksoftirqd();
  check_tasklet_disabled();
  check_tasklet_trylock();
  check_tasklet_kill();
  check_wait_var_event();
  check_shmem();
  check_queue_rcu_work();
  check_typesafe_cache();

  printk(KERN_INFO "selftest: done, %d failed\n", static_cast<int>(failures));
  return static_cast<int>(failures);
}

}  // namespace orv
