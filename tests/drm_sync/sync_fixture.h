// A mode-setting test device with sync objects and timelines, a file on its
// primary node, and fences that timers of the machine model signal.
#pragma once

#include <vector>

#include "include/drm/drm_syncobj.h"
#include "include/kernel/timer.h"
#include "tests/kms/kms_fixture.h"

namespace synctest {

using namespace orv;

inline constexpr drm_driver kSyncDriver = {
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "synctest",
    .desc = "sync test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_SYNCOBJ | DRIVER_SYNCOBJ_TIMELINE,
};

inline spinlock_t timer_fence_lock;
inline const char* tf_driver(dma_fence*) { return "synctest"; }
inline const char* tf_timeline(dma_fence*) { return "timer"; }
inline constexpr dma_fence_ops kTimerFenceOps = {
    .use_64bit_seqno = false, .get_driver_name = tf_driver, .get_timeline_name = tf_timeline};

// A fence that a tick timer signals `ticks` ticks from now (never for -1).
struct timer_fence {
  dma_fence base;
  timer_list timer;
};
inline void timer_fence_fire(timer_list* t) {
  timer_fence* tf = container_of(t, timer_fence, timer);
  dma_fence_signal(&tf->base);
  dma_fence_put(&tf->base);
}
inline dma_fence* timer_fence_new(int ticks) {
  auto* tf = static_cast<timer_fence*>(kzalloc(sizeof(timer_fence), GFP_KERNEL));
  dma_fence_init(&tf->base, &kTimerFenceOps, &timer_fence_lock, dma_fence_context_alloc(1), 1);
  if (ticks >= 0) {
    dma_fence_get(&tf->base);  // the timer's reference
    timer_setup(&tf->timer, timer_fence_fire, 0);
    mod_timer(&tf->timer, jiffies + static_cast<u32>(ticks));
  }
  return &tf->base;
}

class SyncTest : public kmstest::KmsTest {
 public:
  drm_file* file = nullptr;

  void up_sync(const drm_driver* driver = &kSyncDriver) {
    make_device(driver);
    make_display();
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(file));
  }
  void down_sync() {
    if (file) drm_release_file(file);
    file = nullptr;
    down();
  }

  // A program array holding the values.
  template <typename T>
  u64 array(std::initializer_list<T> values) {
    T* a = user<T>(values.size() * sizeof(T) + sizeof(T));
    size_t i = 0;
    for (T v : values) a[i++] = v;
    return addr(a);
  }
  u32 create(u32 flags = 0) {
    struct drm_syncobj_create c{};
    c.flags = flags;
    EXPECT_EQ(request(file, 0xBF, &c), 0);
    return c.handle;
  }
  // A new timeline point on handle, carrying fence.
  void add_point(u32 handle, dma_fence* fence, u64 point) {
    drm_syncobj* s = drm_syncobj_find(file, handle);
    ASSERT_NE(s, nullptr);
    auto* chain = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
    drm_syncobj_add_point(s, chain, fence, point);
    drm_syncobj_put(s);
  }
  void replace(u32 handle, dma_fence* fence) {
    drm_syncobj* s = drm_syncobj_find(file, handle);
    ASSERT_NE(s, nullptr);
    drm_syncobj_replace_fence(s, fence);
    drm_syncobj_put(s);
  }
  // An absolute time ticks from now.
  static s64 in_ticks(int ticks) { return ktime_get_ns() + s64{ticks} * 10000000; }
};

}  // namespace synctest
