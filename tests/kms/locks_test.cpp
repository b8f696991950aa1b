// Modeset locks: recording in the acquire context, try-only contexts, the
// back-off after -35, and taking every lock of a device.
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// Takes modeset locks from one or two OS threads and judges the outcome by what the acquire
// context recorded, which locked_count reads by walking the circular list until it is back at the
// head. The simple cases use locks on the stack; the race and the lock-all case bring up the test
// display and lock its objects. Each context is initialised, used, emptied by a drop where it
// recorded locks, and then finished.
int locked_count(drm_modeset_acquire_ctx* ctx) {
  int n = 0;
  list_head* p;
  for (p = ctx->locked.next; p != &ctx->locked; p = p->next) n++;
  return n;
}

TEST_F(KmsTest, locking_twice_records_once_and_drop_releases_once) {
  on_board([&] {
    // The struct keyword is needed because a function of the same name hides the type.
    struct drm_modeset_lock a;
    drm_modeset_lock_init(&a);
    drm_modeset_acquire_ctx ctx;
    drm_modeset_acquire_init(&ctx, 0);
    EXPECT_EQ(drm_modeset_lock(&a, &ctx), 0);
    EXPECT_EQ(drm_modeset_lock(&a, &ctx), 0);
    EXPECT_EQ(locked_count(&ctx), 1);
    drm_modeset_drop_locks(&ctx);
    EXPECT_FALSE(drm_modeset_is_locked(&a));
    EXPECT_TRUE(list_empty(&a.head));
    drm_modeset_acquire_fini(&ctx);
  });
}

int hold_for_a_while(void* p) {
  auto* lock = static_cast<struct drm_modeset_lock*>(p);
  // Without a context nothing is recorded, so this thread must release the lock itself.
  EXPECT_EQ(drm_modeset_lock(lock, nullptr), 0);
  msleep(50);
  drm_modeset_unlock(lock);
  return 0;
}

TEST_F(KmsTest, a_try_only_context_never_waits_nor_records) {
  on_board([&] {
    struct drm_modeset_lock a, b;
    drm_modeset_lock_init(&a);
    drm_modeset_lock_init(&b);
    task_record* holder = kthread_create(hold_for_a_while, &a, -1, "holder");
    wake_up_process(holder);
    // The holder keeps a for 50 ms, so the try below comes about 40 ms before the release.
    msleep(10);
    drm_modeset_acquire_ctx ctx;
    drm_modeset_acquire_init(&ctx, 0);
    ctx.trylock_only = true;
    EXPECT_EQ(drm_modeset_lock(&a, &ctx), -EBUSY);
    EXPECT_EQ(drm_modeset_lock(&b, &ctx), 0);
    EXPECT_EQ(locked_count(&ctx), 0);
    // b is held but not on the context's list, so dropping the context's locks would miss it.
    ww_mutex_unlock(&b.mutex);
    drm_modeset_acquire_fini(&ctx);
    msleep(100);
    kthread_stop(holder);
  });
}

TEST_F(KmsTest, backoff_without_contention_warns_and_keeps_the_locks) {
  const std::string board = on_board([&] {
    struct drm_modeset_lock a;
    drm_modeset_lock_init(&a);
    drm_modeset_acquire_ctx ctx;
    drm_modeset_acquire_init(&ctx, 0);
    ASSERT_EQ(drm_modeset_lock(&a, &ctx), 0);
    EXPECT_EQ(drm_modeset_backoff(&ctx), 0);
    EXPECT_EQ(locked_count(&ctx), 1);
    drm_modeset_drop_locks(&ctx);
    drm_modeset_acquire_fini(&ctx);
  });
  EXPECT_EQ(count_of(board, "WARNING: at drivers/gpu/drm/drm_modeset_lock"), 1) << board;
}

// Two threads lock the two CRTCs of the test display in opposite orders.
struct racer {
  drm_crtc* first;
  drm_crtc* second;
  int deadlocks = 0;
  bool done = false;
  // Starts true and is only ever cleared, so it proves something only when deadlocks is at least
  // 1.
  bool held_only_contended_after_backoff = true;
};

// Traced for the younger thread: it takes crtc[1], sleeps, and gets -EDEADLK on crtc[0], which the
// older one holds. The back-off gives up crtc[1] and waits for crtc[0], so the list holds crtc[0]
// alone. The next round takes crtc[1] again, and the call on crtc[0] answers 0 because this
// context already has it.
int race(void* p) {
  auto* r = static_cast<racer*>(p);
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  for (;;) {
    int ret = drm_modeset_lock(&r->first->mutex, &ctx);
    if (!ret) {
      msleep(20);  // the other thread takes its first lock meanwhile
      ret = drm_modeset_lock(&r->second->mutex, &ctx);
    }
    if (ret != -EDEADLK) break;
    r->deadlocks++;
    EXPECT_EQ(drm_modeset_backoff(&ctx), 0);
    // After the back-off the context holds the contended lock alone.
    if (locked_count(&ctx) != 1 || ctx.locked.next != &r->second->mutex.head)
      r->held_only_contended_after_backoff = false;
  }
  EXPECT_TRUE(drm_modeset_is_locked(&r->first->mutex));
  EXPECT_TRUE(drm_modeset_is_locked(&r->second->mutex));
  msleep(5);
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  // Set after the drop, so whoever sees it can expect this thread's locks to be free.
  r->done = true;
  return 0;
}

TEST_F(KmsTest, opposite_lock_orders_both_finish_through_backoff) {
  on_board([&] {
    up();
    racer older{&disp->crtc[0], &disp->crtc[1]};
    racer younger{&disp->crtc[1], &disp->crtc[0]};
    task_record* t1 = kthread_create(race, &older, -1, "older");
    task_record* t2 = kthread_create(race, &younger, -1, "younger");
    wake_up_process(t1);
    msleep(5);  // the first context gets the smaller stamp
    wake_up_process(t2);
    // Waits about two seconds at most (200 x 10 ms); the checks below then report a thread that
    // has not finished.
    for (int i = 0; i < 200 && !(older.done && younger.done); i++) msleep(10);
    EXPECT_TRUE(older.done);
    EXPECT_TRUE(younger.done);
    EXPECT_EQ(older.deadlocks, 0) << "the older context waits";
    EXPECT_GE(younger.deadlocks, 1) << "the younger context backs off";
    EXPECT_TRUE(younger.held_only_contended_after_backoff);
    EXPECT_FALSE(drm_modeset_is_locked(&disp->crtc[0].mutex));
    EXPECT_FALSE(drm_modeset_is_locked(&disp->crtc[1].mutex));
    kthread_stop(t1);
    kthread_stop(t2);
    down();
  });
}

TEST_F(KmsTest, lock_all_takes_every_lock_and_unlock_all_gives_them_back) {
  const std::string board = on_board([&] {
    up();
    drm_modeset_acquire_ctx ctx;
    drm_modeset_acquire_init(&ctx, 0);
    ASSERT_EQ(drm_modeset_lock_all_ctx(dev, &ctx), 0);
    EXPECT_EQ(locked_count(&ctx), 1 + 2 + 4) << "connection lock, two CRTCs, four planes";
    drm_modeset_drop_locks(&ctx);
    drm_modeset_acquire_fini(&ctx);
    drm_modeset_lock_all(dev);
    EXPECT_NE(dev->mode_config.acquire_ctx, nullptr);
    EXPECT_TRUE(mutex_is_locked(&dev->mode_config.mutex));
    drm_modeset_unlock_all(dev);
    EXPECT_EQ(dev->mode_config.acquire_ctx, nullptr);
    EXPECT_FALSE(mutex_is_locked(&dev->mode_config.mutex));
    EXPECT_FALSE(drm_modeset_is_locked(&disp->primary[1].mutex));
    const size_t mark = machine.board().size();
    drm_modeset_unlock_all(dev);  // without a global context: a warning, nothing else
    EXPECT_EQ(count_of(machine.board().substr(mark), "WARNING"), 1);
    down();
  });
  // The one warning counted inside accounts for the whole text, so bring-up, the paired unlock and
  // teardown printed none.
  EXPECT_EQ(count_of(board, "WARNING"), 1) << board;
}

}  // namespace
