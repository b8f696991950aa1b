// Fences, arrays, chains, reservation objects, sync-file merging and the
// buffer-sharing failure paths, on a simulated machine with the runtime up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/kernel/dma-buf.h"
#include "include/kernel/dma-fence-array.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/init.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/sync_file.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"

using namespace orv;

namespace {

spinlock_t test_lock;
const char* drv_name(dma_fence*) { return "drv"; }
const char* tl_name(dma_fence*) { return "tl"; }
const dma_fence_ops test_ops = {.use_64bit_seqno = false, .get_driver_name = drv_name, .get_timeline_name = tl_name};
const dma_fence_ops test_ops64 = {.use_64bit_seqno = true, .get_driver_name = drv_name, .get_timeline_name = tl_name};

dma_fence* new_fence(u64 context, u64 seqno, const dma_fence_ops* ops = &test_ops) {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  dma_fence_init(f, ops, &test_lock, context, seqno);
  return f;
}

void run(sim::Machine& m, const std::function<void()>& fn) {
  m.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    fn();
  });
}

struct order_cb {
  dma_fence_cb cb;
  std::vector<int>* log;
  int id;
  bool masked;
};
void record_cb(dma_fence* f, dma_fence_cb* cb) {
  auto* o = container_of(cb, order_cb, cb);
  o->masked = (cpu::save_flags() & cpu::kFlagsIF) == 0;
  o->log->push_back(o->id * 1000 + f->error);
}

}  // namespace

// The counter starts at 1 (0 is the stub's); a count of 4 takes four.
TEST(fence, context_counter_values_and_stub) {
  sim::Machine m;
  run(m, [] {
    const u64 first = dma_fence_context_alloc(1);
    const struct { unsigned n; u64 want; } steps[] = {{1, first + 1}, {4, first + 2}, {1, first + 6}};
    for (auto s : steps) EXPECT_EQ(dma_fence_context_alloc(s.n), s.want);
    dma_fence* a = dma_fence_get_stub();
    dma_fence* b = dma_fence_get_stub();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(dma_fence_is_signaled(a));
    EXPECT_EQ(a->context, 0u);
    EXPECT_EQ(a->seqno, 0u);
    EXPECT_STREQ(a->ops->get_driver_name(a), "stub");
    dma_fence_put(a);
    dma_fence_put(b);
    dma_fence* p = dma_fence_allocate_private_stub();
    EXPECT_TRUE(dma_fence_is_signaled(p));
    dma_fence_put(p);
  });
}

// The first counter value of the system is 1 (no other test ran in this process).
TEST(fence, first_context_of_the_system_is_1) {
  sim::Machine m;
  run(m, [] {
    EXPECT_EQ(dma_fence_context_alloc(1), 1u);
    EXPECT_EQ(dma_fence_context_alloc(1), 2u);
    EXPECT_EQ(dma_fence_context_alloc(4), 3u);
    EXPECT_EQ(dma_fence_context_alloc(1), 7u);
  });
}

TEST(fence, signals_once_callbacks_in_order_masked_and_late_callbacks_refused) {
  sim::Machine m;
  run(m, [] {
    std::vector<int> log;
    dma_fence* f = new_fence(1, 1);
    order_cb cbs[3] = {{{}, &log, 1, false}, {{}, &log, 2, false}, {{}, &log, 3, false}};
    for (auto& c : cbs) ASSERT_EQ(dma_fence_add_callback(f, &c.cb, record_cb), 0);
    EXPECT_TRUE(dma_fence_remove_callback(f, &cbs[1].cb));
    EXPECT_EQ(dma_fence_get_status(f), 0);
    EXPECT_EQ(dma_fence_signal(f), 0);
    EXPECT_EQ(dma_fence_signal(f), -22);
    EXPECT_EQ(log, (std::vector<int>{1000, 3000}));
    EXPECT_TRUE(cbs[0].masked && cbs[2].masked);
    order_cb late{{}, &log, 4, false};
    EXPECT_EQ(dma_fence_add_callback(f, &late.cb, record_cb), -2);
    EXPECT_FALSE(dma_fence_remove_callback(f, &late.cb));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(dma_fence_get_status(f), 1);
    EXPECT_TRUE(dma_fence_test_flag(f, DMA_FENCE_FLAG_TIMESTAMP_BIT));
    EXPECT_EQ(dma_fence_signal(nullptr), -22);
    dma_fence_put(f);
  });
}

TEST(fence, release_with_pending_callback_signals_it_with_minus_35) {
  sim::Machine m;
  run(m, [&] {
    std::vector<int> log;
    dma_fence* f = new_fence(9, 3);
    order_cb c{{}, &log, 1, false};
    ASSERT_EQ(dma_fence_add_callback(f, &c.cb, record_cb), 0);
    dma_fence_put(f);
    EXPECT_EQ(log, (std::vector<int>{1000 - 35}));
  });
  EXPECT_NE(m.board().find("Fence drv:tl:9:3 released with pending signals!"), std::string::npos);
}

TEST(fence, sequence_numbers_wrap_only_for_32_bit_kinds) {
  const struct { const dma_fence_ops* ops; u64 a, b; bool later; } cases[] = {
      {&test_ops, 5, 0xFFFFFFF0u, true},    {&test_ops64, 5, 0xFFFFFFF0u, false},
      {&test_ops, 0xFFFFFFF0u, 5, false},   {&test_ops64, 0xFFFFFFF0u, 5, true},
      {&test_ops, 7, 7, false},             {&test_ops, 0x100000005ull, 4, true},
  };
  for (auto c : cases) EXPECT_EQ(__dma_fence_is_later(c.a, c.b, c.ops), c.later) << c.a << " " << c.b;
}

namespace {
dma_fence* irq_fence;
int signal_soon(void*) {
  schedule_timeout_uninterruptible(5);
  dma_fence_signal(irq_fence);
  return 0;
}
}  // namespace

TEST(fence, timed_waits_answer_remaining_time_out_and_interrupted) {
  sim::Machine m;
  run(m, [] {
    dma_fence* done = new_fence(1, 1);
    dma_fence_signal(done);
    dma_fence* pending = new_fence(1, 2);
    EXPECT_EQ(dma_fence_wait_timeout(done, false, 0), 1);
    EXPECT_EQ(dma_fence_wait_timeout(pending, false, 0), 0);
    EXPECT_EQ(dma_fence_wait_timeout(done, false, 50), 50);
    EXPECT_EQ(dma_fence_wait_timeout(pending, false, 3), 0);
    EXPECT_EQ(dma_fence_wait_timeout(pending, false, -1), -22);
    current_task()->thread_flags |= 1u << 2;
    EXPECT_EQ(dma_fence_wait_timeout(pending, true, 10), -512);
    current_task()->thread_flags &= ~(1u << 2);
    irq_fence = pending;
    wake_up_process(kthread_create(signal_soon, nullptr, -1, "signaller"));
    const long left = dma_fence_wait_timeout(pending, false, 100);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 100);
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    dma_fence* both[2] = {new_fence(2, 1), done};
    u32 idx = 99;
    EXPECT_EQ(dma_fence_wait_any_timeout(both, 2, false, 0, &idx), 1);
    EXPECT_EQ(idx, 1u);
    EXPECT_EQ(dma_fence_wait_any_timeout(both, 0, false, 0, &idx), -22);
    dma_fence_signal(both[0]);
    dma_fence_put(both[0]);
    dma_fence_put(done);
    dma_fence_put(pending);
  });
}

TEST(fence_array, all_or_any_and_the_first_error_through_irq_work) {
  sim::Machine m;
  run(m, [] {
    for (bool any : {false, true}) {
      auto** members = static_cast<dma_fence**>(kcalloc(3, sizeof(dma_fence*), GFP_KERNEL));
      for (int i = 0; i < 3; ++i) members[i] = new_fence(10 + i, 1);
      dma_fence_array* a = dma_fence_array_create(3, members, 77, 5, any);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->base.context, 77u);
      EXPECT_EQ(a->base.seqno, 5u);
      dma_fence_enable_sw_signaling(&a->base);
      members[1]->error = -5;
      dma_fence_signal(members[1]);
      EXPECT_FALSE(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT)) << "never inside the member's signal";
      flush_workqueue(system_wq);
      EXPECT_EQ(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT), any);
      dma_fence_signal(members[0]);
      dma_fence_signal(members[2]);
      flush_workqueue(system_wq);
      EXPECT_TRUE(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT));
      EXPECT_EQ(a->base.error, -5);
      dma_fence_put(&a->base);
    }
    // All members signalled without error before enabling: at once, error 0.
    auto** members = static_cast<dma_fence**>(kcalloc(2, sizeof(dma_fence*), GFP_KERNEL));
    for (int i = 0; i < 2; ++i) dma_fence_signal(members[i] = new_fence(20 + i, 1));
    dma_fence_array* a = dma_fence_array_create(2, members, 78, 1, false);
    dma_fence_enable_sw_signaling(&a->base);
    EXPECT_TRUE(dma_fence_test_flag(&a->base, DMA_FENCE_FLAG_SIGNALED_BIT));
    EXPECT_EQ(a->base.error, 0);
    dma_fence_put(&a->base);
  });
}

TEST(fence_array, refuses_a_count_whose_size_overflows) {
  sim::Machine m;
  run(m, [] {
    dma_fence* one = nullptr;
    EXPECT_EQ(dma_fence_array_create(0x7fffffff, &one, 1, 1, false), nullptr);
    EXPECT_EQ(dma_fence_array_create(-1, &one, 1, 1, false), nullptr);
  });
}

TEST(fence_chain, contexts_find_seqno_and_walk) {
  sim::Machine m;
  run(m, [] {
    const u64 ctx = dma_fence_context_alloc(1);
    dma_fence* head = nullptr;
    dma_fence* inner[3];
    const u64 points[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      auto* link = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
      inner[i] = new_fence(ctx, points[i]);
      dma_fence_chain_init(link, head, dma_fence_get(inner[i]), points[i]);
      head = &link->base;
    }
    EXPECT_EQ(to_dma_fence_chain(head)->prev_seqno, 3u);
    const u64 chain_ctx = head->context;
    EXPECT_EQ(to_dma_fence_chain(to_dma_fence_chain(head)->prev)->base.context, chain_ctx);
    // Lower seqno on top: a new context and the previous seqno.
    auto* low = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
    dma_fence_chain_init(low, dma_fence_get(head), new_fence(ctx, 9), 2);
    EXPECT_NE(low->base.context, chain_ctx);
    EXPECT_EQ(low->base.seqno, 5u);
    dma_fence_put(&low->base);

    dma_fence* p = dma_fence_get(head);
    ASSERT_EQ(dma_fence_chain_find_seqno(&p, 4), 0);
    EXPECT_EQ(p, head);
    dma_fence_put(p);
    p = dma_fence_get(head);
    EXPECT_EQ(dma_fence_chain_find_seqno(&p, 6), -22);
    EXPECT_EQ(dma_fence_chain_find_seqno(&p, 0), 0);
    EXPECT_EQ(p, head);
    ASSERT_EQ(dma_fence_chain_find_seqno(&p, 2), 0);
    EXPECT_EQ(p->seqno, 3u);
    dma_fence_put(p);
    // The middle link's fence signalled: a walk cuts it out.
    dma_fence_signal(inner[1]);
    dma_fence* walked = dma_fence_chain_walk(dma_fence_get(head));
    EXPECT_EQ(walked->seqno, 1u);
    EXPECT_EQ(to_dma_fence_chain(head)->prev, walked);
    dma_fence_put(walked);
    // The chain signals through irq work once every fence has.
    dma_fence_enable_sw_signaling(head);
    dma_fence_signal(inner[0]);
    dma_fence_signal(inner[2]);
    flush_workqueue(system_wq);
    EXPECT_TRUE(dma_fence_test_flag(head, DMA_FENCE_FLAG_SIGNALED_BIT));
    dma_fence_put(head);
    for (auto* f : inner) dma_fence_put(f);
  });
}

TEST(resv, capacity_from_size_class_and_same_context_replacement) {
  sim::Machine m;
  run(m, [] {
    const struct { u32 n; u32 want32; } cases[] = {{1, 4}, {5, 12}};
    for (auto c : cases) {
      dma_resv r;
      dma_resv_init(&r);
      ASSERT_EQ(dma_resv_lock(&r, nullptr), 0);
      ASSERT_EQ(dma_resv_reserve_shared(&r, c.n), 0);
      const u32 max = dma_resv_shared_list(&r)->shared_max;
      const size_t room = (ksize(dma_resv_shared_list(&r)) - offsetof(dma_resv_list, shared)) / sizeof(void*);
      EXPECT_EQ(max, room);
      if (sizeof(void*) == 4) EXPECT_EQ(max, c.want32) << c.n;
      EXPECT_GE(max, c.n);
      dma_resv_unlock(&r);
      dma_resv_fini(&r);
    }
    dma_resv r;
    dma_resv_init(&r);
    ASSERT_EQ(dma_resv_lock(&r, nullptr), 0);
    ASSERT_EQ(dma_resv_reserve_shared(&r, 2), 0);
    dma_fence* older = new_fence(3, 1);
    dma_fence* newer = new_fence(3, 2);
    dma_resv_add_shared_fence(&r, older);
    dma_resv_add_shared_fence(&r, newer);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared_count, 1u);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared[0], newer);
    EXPECT_EQ(kref_read(&older->refcount), 1u) << "the replaced fence was dropped";
    EXPECT_EQ(r.seq % 2, 0u);
    EXPECT_FALSE(dma_resv_test_signaled(&r, true));
    EXPECT_TRUE(dma_resv_test_signaled(&r, false));
    EXPECT_EQ(dma_resv_wait_timeout(&r, true, false, 0), 0);
    dma_fence_signal(newer);
    EXPECT_EQ(dma_resv_wait_timeout(&r, true, false, 0), 1);
    dma_fence* excl = new_fence(4, 1);
    dma_resv_add_excl_fence(&r, excl);
    EXPECT_EQ(dma_resv_shared_list(&r)->shared_count, 0u);
    dma_fence* e = nullptr;
    u32 count = 9;
    dma_fence** shared = nullptr;
    ASSERT_EQ(dma_resv_get_fences(&r, nullptr, &count, &shared), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(shared[0], excl);
    dma_fence_put(shared[0]);
    kfree(shared);
    dma_resv_add_excl_fence(&r, nullptr);
    ASSERT_EQ(dma_resv_get_fences(&r, &e, &count, &shared), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(shared, nullptr);
    EXPECT_EQ(e, nullptr);
    dma_resv_unlock(&r);
    dma_resv_fini(&r);
    for (auto* f : {older, newer, excl}) dma_fence_put(f);
  });
}

TEST(resv, DISABLED_second_context_backs_off_with_minus_35) {
  sim::Machine m;
  run(m, [] {
    dma_resv r;
    dma_resv_init(&r);
    ww_acquire_ctx older, younger;
    ww_acquire_init(&older, &reservation_ww_class);
    ww_acquire_init(&younger, &reservation_ww_class);
    ASSERT_EQ(dma_resv_lock(&r, &older), 0);
    EXPECT_EQ(dma_resv_lock(&r, &older), -114);
    EXPECT_EQ(dma_resv_lock(&r, &younger), -35);
    dma_resv_unlock(&r);
    dma_resv_fini(&r);
  });
}

namespace {
// A fence kind whose polled test switches the writer out: the writer is then
// inside its write section while other threads run.
sim::Machine* machine_now;
bool slow_signaled(dma_fence*) {
  machine_now->preempt_after(1);
  GetPid();
  return false;
}
const dma_fence_ops slow_ops = {.use_64bit_seqno = false, .get_driver_name = drv_name, .get_timeline_name = tl_name,
                                .signaled = slow_signaled};
dma_resv shared_resv;
volatile int reader_done = 0;
bool reader_answer = true;
bool saw_odd = false;
int reader(void*) {
  saw_odd = (shared_resv.seq & 1) != 0;
  reader_answer = dma_resv_test_signaled(&shared_resv, true);
  reader_done = 1;
  return 0;
}
}  // namespace

TEST(resv, thread_reader_yields_to_a_writer_inside_its_write_section) {
  sim::Machine m;
  machine_now = &m;
  run(m, [] {
    dma_resv_init(&shared_resv);
    ASSERT_EQ(dma_resv_lock(&shared_resv, nullptr), 0);
    ASSERT_EQ(dma_resv_reserve_shared(&shared_resv, 2), 0);
    dma_fence* slow = new_fence(5, 1, &slow_ops);
    dma_resv_add_shared_fence(&shared_resv, slow);
    wake_up_process(kthread_create(reader, nullptr, -1, "reader"));
    // Scanning entry 0 calls slow_signaled inside the write section.
    dma_fence* other = new_fence(6, 1);
    dma_resv_add_shared_fence(&shared_resv, other);
    while (!reader_done) schedule_timeout_uninterruptible(1);
    EXPECT_TRUE(saw_odd) << "the reader ran inside the write section";
    EXPECT_FALSE(reader_answer);
    // With interrupts masked a reader does not wait for the writer.
    shared_resv.seq++;
    {
      irq_masked masked;
      EXPECT_FALSE(dma_resv_test_signaled(&shared_resv, false));
      u32 n;
      dma_fence** s;
      EXPECT_EQ(dma_resv_get_fences(&shared_resv, nullptr, &n, &s), -11);
    }
    shared_resv.seq++;
    dma_resv_unlock(&shared_resv);
    dma_resv_fini(&shared_resv);
    dma_fence_signal(slow);
    dma_fence_put(slow);
    dma_fence_signal(other);
    dma_fence_put(other);
  });
}

TEST(sync_file, merge_orders_by_context_and_keeps_the_later_fence) {
  sim::Machine m;
  run(m, [] {
    auto make_array = [](u64 c1, u64 s1, u64 c2, u64 s2) {
      auto** f = static_cast<dma_fence**>(kcalloc(2, sizeof(dma_fence*), GFP_KERNEL));
      f[0] = new_fence(c1, s1);
      f[1] = new_fence(c2, s2);
      return &dma_fence_array_create(2, f, 100, 1, false)->base;
    };
    dma_fence* a = make_array(1, 1, 3, 4);
    dma_fence* b = make_array(2, 1, 3, 7);
    dma_fence* merged = sync_file_merge_fences(a, b);
    dma_fence_array* arr = to_dma_fence_array(merged);
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->num_fences, 3u);
    EXPECT_EQ(arr->fences[0]->context, 1u);
    EXPECT_EQ(arr->fences[1]->context, 2u);
    EXPECT_EQ(arr->fences[2]->context, 3u);
    EXPECT_EQ(arr->fences[2]->seqno, 7u);
    EXPECT_EQ(merged->seqno, 1u);
    dma_fence_put(merged);
    // All signalled: the first side's first fence alone.
    dma_fence* x = new_fence(1, 1);
    dma_fence* y = new_fence(2, 1);
    dma_fence_signal(x);
    dma_fence_signal(y);
    dma_fence* one = sync_file_merge_fences(x, y);
    EXPECT_EQ(one, x);
    dma_fence_put(one);
    sync_file s{};
    s.fence = new_fence(5, 7);
    char name[32];
    EXPECT_STREQ(sync_file_get_name(&s, name, sizeof(name)), "drv-tl5-7");
    EXPECT_EQ(sync_file_create(s.fence), nullptr);
    EXPECT_EQ(sync_file_get_fence(3), nullptr);
    EXPECT_EQ(sync_file_ioctl(&s, 0xc0303e03u, 0), -24);
    EXPECT_EQ(sync_file_ioctl(&s, 0x1234, 0), -25);
    dma_fence_put(s.fence);
    dma_fence_put(x);
    dma_fence_put(y);
    dma_fence_put(a);
    dma_fence_put(b);
  });
}

namespace {
sg_table* map_stub(dma_buf_attachment*, int) { return nullptr; }
void unmap_stub(dma_buf_attachment*, sg_table*, int) {}
void release_stub(dma_buf*) {}
int pin_stub(dma_buf_attachment*) { return 0; }
}  // namespace

TEST(dma_buf, export_fails_without_files_and_bad_tables_are_refused) {
  sim::Machine m;
  run(m, [] {
    int priv;
    const dma_buf_ops good = {.map_dma_buf = map_stub, .unmap_dma_buf = unmap_stub, .release = release_stub};
    const dma_buf_ops pin_only = {.pin = pin_stub, .map_dma_buf = map_stub, .unmap_dma_buf = unmap_stub,
                                  .release = release_stub};
    const dma_buf_ops cached_pin = {.cache_sgt_mapping = true, .pin = pin_stub, .map_dma_buf = map_stub,
                                    .unmap_dma_buf = unmap_stub, .release = release_stub};
    const struct { const dma_buf_ops* ops; long want; } cases[] = {{&good, -38}, {&pin_only, -22}, {&cached_pin, -22}};
    for (auto c : cases) {
      dma_buf_export_info info{.exp_name = "t", .ops = c.ops, .size = 4096, .priv = &priv};
      EXPECT_EQ(PTR_ERR(dma_buf_export(&info)), c.want);
    }
    EXPECT_EQ(dma_buf_init(), -38);
    EXPECT_EQ(PTR_ERR(dma_buf_get(4)), -9);
  });
}

TEST(dma_buf, requests_read_the_program_record_through_checked_copies) {
  sim::Machine m;
  run(m, [] {
    dma_buf buf{};
    dma_resv resv;
    dma_resv_init(&resv);
    const dma_buf_ops ops = {.map_dma_buf = map_stub, .unmap_dma_buf = unmap_stub, .release = release_stub};
    buf.ops = &ops;
    buf.resv = &resv;
    INIT_LIST_HEAD(&buf.attachments);
    // Kernel addresses and unmapped ones are not a program's: -14, nothing read.
    u64 flags = 1;
    EXPECT_EQ(dma_buf_ioctl(&buf, 0x40086200u, user_ptr<const void>(&flags)), -14);
    EXPECT_EQ(dma_buf_ioctl(&buf, 0x40086201u, user_ptr<const void>(uintptr_t{0x1000})), -14);
    EXPECT_EQ(dma_buf_ioctl(&buf, 0x1, user_ptr<const void>(&flags)), -25);
    dma_resv_fini(&resv);
  });
}
