// Sync objects through the request dispatcher: binary and timeline waits with
// fences that timers signal, queries, transfers, the descriptor paths'
// answers and the checked copies of the programs' arrays.
#include "tests/drm_sync/sync_fixture.h"

using namespace orv;
using namespace synctest;

namespace {

constexpr u32 NR_CREATE = 0xBF, NR_DESTROY = 0xC0, NR_SYNCOBJ_HANDLE_TO_FD = 0xC1, NR_SYNCOBJ_FD_TO_HANDLE = 0xC2, NR_WAIT = 0xC3,
              NR_RESET = 0xC4, NR_SIGNAL = 0xC5, NR_TL_WAIT = 0xCA, NR_QUERY = 0xCB, NR_TRANSFER = 0xCC,
              NR_TL_SIGNAL = 0xCD;

bool has_fence(SyncTest* t, u32 handle) {
  drm_syncobj* s = drm_syncobj_find(t->file, handle);
  if (!s) return false;
  dma_fence* f = drm_syncobj_fence_get(s);
  drm_syncobj_put(s);
  dma_fence_put(f);
  return f != nullptr;
}

TEST_F(SyncTest, binary_waits_signalled_unsubmitted_and_flag_checks) {
  on_board([&] {
    up_sync();
    const u32 signaled = create(DRM_SYNCOBJ_CREATE_SIGNALED);
    const u32 empty = create();
    drm_syncobj_wait w{};
    w.handles = array<u32>({signaled});
    w.count_handles = 1;
    EXPECT_EQ(request(file, NR_WAIT, &w), 0);
    EXPECT_EQ(w.first_signaled, 0u);

    struct {
      u32 flags;
      long want;
    } cases[] = {{0, -EINVAL}, {DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT, -ETIME}, {0x4, -EINVAL}, {0x8, -EINVAL}};
    for (const auto& c : cases) {
      drm_syncobj_wait e{};
      e.handles = array<u32>({signaled, empty});
      e.count_handles = 2;
      e.flags = c.flags | DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL;
      EXPECT_EQ(request(file, NR_WAIT, &e), c.want) << c.flags;
    }
    drm_syncobj_wait zero{};
    zero.handles = array<u32>({signaled});
    EXPECT_EQ(request(file, NR_WAIT, &zero), -EINVAL);  // count 0
    drm_syncobj_wait unknown{};
    unknown.handles = array<u32>({signaled, 99});
    unknown.count_handles = 2;
    EXPECT_EQ(request(file, NR_WAIT, &unknown), -ENOENT);

    // The timeline wait accepts "available" and counts a submitted point.
    dma_fence* pending = timer_fence_new(-1);
    replace(empty, pending);
    drm_syncobj_timeline_wait tw{};
    tw.handles = array<u32>({empty});
    tw.count_handles = 1;
    tw.flags = DRM_SYNCOBJ_WAIT_FLAGS_WAIT_AVAILABLE;
    EXPECT_EQ(request(file, NR_TL_WAIT, &tw), 0);
    EXPECT_EQ(tw.first_signaled, 0u);
    tw.flags = 0;
    EXPECT_EQ(request(file, NR_TL_WAIT, &tw), -ETIME);  // submitted, not signalled
    dma_fence_signal(pending);
    dma_fence_put(pending);
    down_sync();
  });
}

TEST_F(SyncTest, wait_any_and_wait_all_follow_timer_fences) {
  on_board([&] {
    up_sync();
    const u32 slow = create(), fast = create();
    dma_fence* fs = timer_fence_new(10);
    dma_fence* ff = timer_fence_new(3);
    replace(slow, fs);
    replace(fast, ff);
    const u32 start = jiffies;
    drm_syncobj_wait w{};
    w.handles = array<u32>({slow, fast});
    w.count_handles = 2;
    w.timeout_nsec = in_ticks(100);
    ASSERT_EQ(request(file, NR_WAIT, &w), 0);
    EXPECT_EQ(w.first_signaled, 1u);
    EXPECT_TRUE(dma_fence_is_signaled(ff));
    EXPECT_FALSE(dma_fence_is_signaled(fs));
    EXPECT_GE(jiffies - start, 3u);

    // Waiting for all with too short a time-out answers -62.
    w.flags = DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL;
    w.timeout_nsec = in_ticks(2);
    EXPECT_EQ(request(file, NR_WAIT, &w), -ETIME);
    EXPECT_FALSE(dma_fence_is_signaled(fs));
    w.timeout_nsec = in_ticks(100);
    ASSERT_EQ(request(file, NR_WAIT, &w), 0);
    EXPECT_TRUE(dma_fence_is_signaled(fs));
    EXPECT_GE(jiffies - start, 10u);
    EXPECT_LT(jiffies - start, 50u);
    dma_fence_put(fs);
    dma_fence_put(ff);
    down_sync();
  });
}

// A timer that gives a sync object its fence later.
struct late_submit {
  timer_list timer;
  drm_syncobj* syncobj;
  dma_fence* fence;
  u64 point;
};
void late_submit_fire(timer_list* t) {
  late_submit* ls = container_of(t, late_submit, timer);
  if (ls->point) {
    auto* chain = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
    drm_syncobj_add_point(ls->syncobj, chain, ls->fence, ls->point);
  } else {
    drm_syncobj_replace_fence(ls->syncobj, ls->fence);
  }
}

TEST_F(SyncTest, wait_for_submit_wakes_when_the_fence_arrives) {
  on_board([&] {
    up_sync();
    for (u64 point : {u64{0}, u64{4}}) {
      const u32 h = create();
      late_submit ls{};
      ls.syncobj = drm_syncobj_find(file, h);
      ls.fence = timer_fence_new(5);  // signals 5 ticks after it is made
      ls.point = point;
      timer_setup(&ls.timer, late_submit_fire, 0);
      mod_timer(&ls.timer, jiffies + 3);
      const u32 start = jiffies;
      drm_syncobj_timeline_wait w{};
      w.handles = array<u32>({h});
      w.points = array<u64>({point});
      w.count_handles = 1;
      w.flags = DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT;
      w.timeout_nsec = in_ticks(100);
      ASSERT_EQ(request(file, NR_TL_WAIT, &w), 0) << point;
      EXPECT_TRUE(dma_fence_is_signaled(ls.fence));
      EXPECT_GE(jiffies - start, 5u);
      EXPECT_LT(jiffies - start, 50u);
      // The in-kernel lookup with wait-for-submit finds it at once now.
      dma_fence* f = nullptr;
      EXPECT_EQ(drm_syncobj_find_fence(file, h, point, DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT, &f), 0);
      EXPECT_NE(f, nullptr);
      dma_fence_put(f);
      dma_fence_put(ls.fence);
      drm_syncobj_put(ls.syncobj);
    }
    // Nothing ever arrives: the lookup gives up after five seconds.
    const u32 never = create();
    const u32 start = jiffies;
    dma_fence* f = nullptr;
    EXPECT_EQ(drm_syncobj_find_fence(file, never, 0, DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT, &f), -ETIME);
    EXPECT_EQ(f, nullptr);
    EXPECT_GE(jiffies - start, 500u);
    EXPECT_EQ(drm_syncobj_find_fence(file, never, 0, 0, &f), -EINVAL);
    EXPECT_EQ(drm_syncobj_find_fence(file, 77, 0, 0, &f), -ENOENT);
    down_sync();
  });
}

u64 query(SyncTest* t, u32 handle, u32 flags = 0) {
  u64* points = t->user<u64>(8);
  drm_syncobj_timeline_array q{};
  q.handles = t->array<u32>({handle});
  q.points = SyncTest::addr(points);
  q.count_handles = 1;
  q.flags = flags;
  EXPECT_EQ(t->request(t->file, NR_QUERY, &q), 0);
  return *points;
}

TEST_F(SyncTest, timeline_query_points_in_and_out_of_order) {
  on_board([&] {
    up_sync();
    const u32 h = create();
    dma_fence* f[3];
    for (int i = 0; i < 3; i++) {
      f[i] = timer_fence_new(-1);
      add_point(h, f[i], u64(i + 1));
    }
    dma_fence_signal(f[0]);
    dma_fence_signal(f[1]);
    EXPECT_EQ(query(this, h), 2u);
    EXPECT_EQ(query(this, h, DRM_SYNCOBJ_QUERY_FLAGS_LAST_SUBMITTED), 3u);
    // A timeline wait for point 2 is satisfied, one for point 3 is not.
    drm_syncobj_timeline_wait w{};
    w.handles = array<u32>({h, h});
    w.points = array<u64>({3, 2});
    w.count_handles = 2;
    ASSERT_EQ(request(file, NR_TL_WAIT, &w), 0);
    EXPECT_EQ(w.first_signaled, 1u);
    w.flags = DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL;
    EXPECT_EQ(request(file, NR_TL_WAIT, &w), -ETIME);
    // A point above the newest is not submitted.
    w.points = array<u64>({9, 2});
    EXPECT_EQ(request(file, NR_TL_WAIT, &w), -EINVAL);
    dma_fence_signal(f[2]);
    EXPECT_EQ(query(this, h), 3u);

    // Point 5 after point 7: logged, new head with point 7 in a context of its own.
    const u32 t = create();
    dma_fence* a = timer_fence_new(-1);
    dma_fence* b = timer_fence_new(-1);
    add_point(t, a, 7);
    const std::string log = machine.board();
    console_set_level(8);
    drm_debug_mask = DRM_UT_CORE;
    add_point(t, b, 5);
    drm_debug_mask = 0;
    EXPECT_NE(machine.board().substr(log.size()).find("You are adding an unorder point to timeline!"),
              std::string::npos);
    EXPECT_EQ(query(this, t), 0u);
    EXPECT_EQ(query(this, t, DRM_SYNCOBJ_QUERY_FLAGS_LAST_SUBMITTED), 7u);
    // The head signals once it and the link below it have.
    dma_fence_signal(b);
    EXPECT_EQ(query(this, t), 0u);
    dma_fence_signal(a);
    EXPECT_EQ(query(this, t), 7u);
    for (dma_fence* x : {f[0], f[1], f[2], a, b}) dma_fence_put(x);
    down_sync();
  });
}

TEST_F(SyncTest, timeline_signal_and_transfer_into_binary_and_timeline) {
  on_board([&] {
    up_sync();
    const u32 src = create(), bin = create(), tl = create();
    dma_fence* f1 = timer_fence_new(-1);
    dma_fence* f2 = timer_fence_new(-1);
    add_point(src, f1, 1);
    add_point(src, f2, 2);

    // Into a binary object: the chain link found for the point.
    drm_syncobj_transfer x{};
    x.src_handle = src;
    x.dst_handle = bin;
    x.src_point = 1;
    ASSERT_EQ(request(file, NR_TRANSFER, &x), 0);
    drm_syncobj* b = drm_syncobj_find(file, bin);
    dma_fence* got = drm_syncobj_fence_get(b);
    dma_fence_chain* link = to_dma_fence_chain(got);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->fence, f1);
    dma_fence_put(got);
    drm_syncobj_put(b);

    // Into a timeline point: an array of the head and older unsignalled links.
    x.dst_handle = tl;
    x.src_point = 2;
    x.dst_point = 10;
    ASSERT_EQ(request(file, NR_TRANSFER, &x), 0);
    drm_syncobj* t = drm_syncobj_find(file, tl);
    got = drm_syncobj_fence_get(t);
    link = to_dma_fence_chain(got);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(got->seqno, 10u);
    dma_fence_array* arr = to_dma_fence_array(link->fence);
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->num_fences, 2u);
    EXPECT_EQ(to_dma_fence_chain(arr->fences[0])->fence, f2);
    EXPECT_EQ(to_dma_fence_chain(arr->fences[1])->fence, f1);
    EXPECT_EQ(to_dma_fence_chain(arr->fences[0]), to_dma_fence_chain(arr->fences[0]));
    dma_fence_put(got);
    EXPECT_EQ(query(this, tl), 0u);
    dma_fence_signal(f1);
    dma_fence_signal(f2);
    EXPECT_EQ(query(this, tl), 10u);
    drm_syncobj_put(t);

    // Unknown destination, unsubmitted source point, pad.
    x.dst_handle = 55;
    EXPECT_EQ(request(file, NR_TRANSFER, &x), -ENOENT);
    x.dst_handle = tl;
    x.src_point = 3;
    EXPECT_EQ(request(file, NR_TRANSFER, &x), -EINVAL);
    x.src_point = 1;
    x.pad = 1;
    EXPECT_EQ(request(file, NR_TRANSFER, &x), -EINVAL);

    // TIMELINE_SIGNAL adds signalled points; SIGNAL and RESET.
    drm_syncobj_timeline_array s{};
    s.handles = array<u32>({tl, bin});
    s.points = array<u64>({20, 3});
    s.count_handles = 2;
    ASSERT_EQ(request(file, NR_TL_SIGNAL, &s), 0);
    EXPECT_EQ(query(this, tl), 20u);
    EXPECT_EQ(query(this, bin), 3u);
    drm_syncobj_array r{};
    r.handles = array<u32>({bin});
    r.count_handles = 1;
    ASSERT_EQ(request(file, NR_RESET, &r), 0);
    EXPECT_FALSE(has_fence(this, bin));
    ASSERT_EQ(request(file, NR_SIGNAL, &r), 0);
    EXPECT_TRUE(has_fence(this, bin));
    r.pad = 1;
    EXPECT_EQ(request(file, NR_SIGNAL, &r), -EINVAL);
    dma_fence_put(f1);
    dma_fence_put(f2);
    down_sync();
  });
}

TEST_F(SyncTest, descriptor_paths_answer_without_descriptors) {
  on_board([&] {
    up_sync();
    const u32 h = create(DRM_SYNCOBJ_CREATE_SIGNALED);
    struct {
      u32 nr, handle, flags, pad;
      long want;
    } cases[] = {
        {NR_SYNCOBJ_HANDLE_TO_FD, h, 0, 0, -EMFILE}, {NR_SYNCOBJ_HANDLE_TO_FD, h, 1, 0, -EMFILE},
        {NR_SYNCOBJ_HANDLE_TO_FD, 42, 0, 0, -EINVAL}, {NR_SYNCOBJ_HANDLE_TO_FD, h, 2, 0, -EINVAL},
        {NR_SYNCOBJ_HANDLE_TO_FD, h, 0, 1, -EINVAL}, {NR_SYNCOBJ_FD_TO_HANDLE, h, 0, 0, -EINVAL},
        {NR_SYNCOBJ_FD_TO_HANDLE, h, 1, 0, -EINVAL}, {NR_SYNCOBJ_FD_TO_HANDLE, h, 2, 0, -EINVAL},
        {NR_SYNCOBJ_FD_TO_HANDLE, h, 0, 1, -EINVAL},
    };
    for (const auto& c : cases) {
      drm_syncobj_handle rec{};
      rec.handle = c.handle;
      rec.flags = c.flags;
      rec.pad = c.pad;
      rec.fd = 3;
      EXPECT_EQ(request(file, c.nr, &rec), c.want) << c.nr << " " << c.flags;
      EXPECT_EQ(rec.handle, c.handle);
    }
    // The object and its handle are unchanged.
    EXPECT_TRUE(has_fence(this, h));
    down_sync();
  });
}

// The exported file holds one reference, which its release drops; making
// the file fails here (no anonymous files) and then takes none.
TEST_F(SyncTest, syncobj_file_release_drops_the_files_reference) {
  on_board([&] {
    up_sync();
    const u32 h = create(DRM_SYNCOBJ_CREATE_SIGNALED);
    drm_syncobj* obj = drm_syncobj_find(file, h);  // the handle's and ours
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(kref_read(&obj->refcount), 2u);
    struct file* f = drm_syncobj_file_create(obj);
    ASSERT_TRUE(IS_ERR(f));
    EXPECT_EQ(PTR_ERR(f), -ENOSYS);
    EXPECT_EQ(kref_read(&obj->refcount), 2u);

    // A file's reference as an export would take it, then the file goes.
    drm_syncobj_get(obj);
    EXPECT_EQ(drm_syncobj_file_fops.release, &drm_syncobj_file_release);
    EXPECT_EQ(drm_syncobj_file_fops.release(obj), 0);
    EXPECT_EQ(kref_read(&obj->refcount), 2u);
    // With the handle gone, the reference left stands for the file's: its
    // release frees the object, which lets its fence go.
    drm_syncobj_destroy d{};
    d.handle = h;
    ASSERT_EQ(request(file, NR_DESTROY, &d), 0);
    dma_fence* fence = drm_syncobj_fence_get(obj);
    ASSERT_NE(fence, nullptr);
    const unsigned int fence_refs = kref_read(&fence->refcount);
    EXPECT_EQ(drm_syncobj_file_fops.release(obj), 0);
    EXPECT_EQ(kref_read(&fence->refcount), fence_refs - 1);
    dma_fence_put(fence);
    down_sync();
  });
}

TEST_F(SyncTest, destroy_keeps_held_objects_and_needs_the_features) {
  on_board([&] {
    up_sync();
    const u32 h = create();
    drm_syncobj* held = drm_syncobj_find(file, h);
    ASSERT_NE(held, nullptr);
    drm_syncobj_destroy d{};
    d.handle = h;
    EXPECT_EQ(request(file, NR_DESTROY, &d), 0);
    EXPECT_EQ(request(file, NR_DESTROY, &d), -EINVAL);
    EXPECT_EQ(drm_syncobj_find(file, h), nullptr);
    // Still alive: a fence can be put in and taken out.
    EXPECT_EQ(kref_read(&held->refcount), 1u);
    dma_fence* stub = dma_fence_get_stub();
    drm_syncobj_replace_fence(held, stub);
    dma_fence_put(stub);
    drm_syncobj_put(held);
    d.pad = 1;
    EXPECT_EQ(request(file, NR_DESTROY, &d), -EINVAL);
    struct drm_syncobj_create c{};
    c.flags = 2;
    EXPECT_EQ(request(file, NR_CREATE, &c), -EINVAL);
    // Handles left open are released with the file.
    create();
    create(DRM_SYNCOBJ_CREATE_SIGNALED);
    down_sync();

    // A driver without the features answers -95.
    up_sync(&kmstest::kDriver);
    c.flags = 0;
    EXPECT_EQ(request(file, NR_CREATE, &c), -EOPNOTSUPP);
    drm_syncobj_timeline_array q{};
    EXPECT_EQ(request(file, NR_QUERY, &q), -EOPNOTSUPP);
    down_sync();
  });
}

TEST_F(SyncTest, program_arrays_are_checked_before_use) {
  on_board([&] {
    up_sync();
    const u32 a = create(DRM_SYNCOBJ_CREATE_SIGNALED), b = create(DRM_SYNCOBJ_CREATE_SIGNALED);
    // Unreadable handle arrays: nothing is reset.
    for (u64 bad : {u64{0}, u64{0x80000000u}, u64{0x1'0000'0000ull}}) {
      drm_syncobj_array r{};
      r.handles = bad;
      r.count_handles = 1;
      EXPECT_EQ(request(file, NR_RESET, &r), -EFAULT);
    }
    EXPECT_TRUE(has_fence(this, a));
    // Counts whose byte size would pass 2^31 - 1 (or wrap 32 bits) are
    // refused before any allocation.
    for (u32 count : {0x20000000u, 0x40000000u, 0xffffffffu}) {
      drm_syncobj_array r{};
      r.handles = array<u32>({a});
      r.count_handles = count;
      EXPECT_EQ(request(file, NR_RESET, &r), -EFAULT) << count;
      drm_syncobj_timeline_array s{};
      s.handles = array<u32>({a});
      s.count_handles = count;
      EXPECT_EQ(request(file, NR_TL_SIGNAL, &s), -EFAULT) << count;
    }
    EXPECT_TRUE(has_fence(this, a));
    // Unreadable points: the wait and the signal fail with -14.
    drm_syncobj_timeline_wait w{};
    w.handles = array<u32>({a});
    w.points = 0x80000000u;
    w.count_handles = 1;
    EXPECT_EQ(request(file, NR_TL_WAIT, &w), -EFAULT);
    drm_syncobj_timeline_array s{};
    s.handles = array<u32>({a});
    s.points = 0x80000000u;
    s.count_handles = 1;
    EXPECT_EQ(request(file, NR_TL_SIGNAL, &s), -EFAULT);
    EXPECT_EQ(query(this, a), 0u);  // still the plain stub, no point added
    // A query whose second point lies past the end of the program's block
    // stores the first and stops with -14.
    auto* page = user<u8>(4096);
    u64* last = reinterpret_cast<u64*>(page + 4096 - 8);
    *last = 0x1234;
    drm_syncobj_timeline_array q{};
    q.handles = array<u32>({a, b});
    q.points = addr(last);
    q.count_handles = 2;
    EXPECT_EQ(request(file, NR_QUERY, &q), -EFAULT);
    EXPECT_EQ(*last, 0u);
    down_sync();
  });
}

}  // namespace
