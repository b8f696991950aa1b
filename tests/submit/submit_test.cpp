// Submission contexts, buffer lists, the command-submission request and the
// submission waits, driven through the GPU driver's request table by a
// program, with the work running on the model's test engine.
#include "tests/submit/submit_fixture.h"

#include "fuzz/program_places.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"
#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"
#include "orvgfx/cursor.h"

using st::Submit;
using namespace orv;
namespace te = orv::test_engine;

namespace {

// An IB of the test engine that writes `value` to `to`.
void write_ib(u8* at, u64 to, u32 value) {
  const u32 words[] = {te::header(te::OP_FENCE, 4), u32(to), u32(to >> 32), value, 0};
  std::memcpy(at, words, sizeof(words));
}
u32 word(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// The whole road: a context, a buffer list, two IBs on one entity, a user
// fence, a sync object to wait for and one to signal (plain and timeline).
// Nothing runs before the awaited fence signals; then both IBs run on the
// engine, the user fence holds the sequence number, the signalled objects
// carry the submission's fence, and the waits see it finished.
TEST_F(Submit, a_command_stream_runs_after_its_dependencies_and_signals_its_sync_objects) {
  as_program([&] {
    const u32 ctx = new_ctx();
    zeduve_bo *code = nullptr, *uf = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    const u32 uf_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &uf);
    u64 code_bus = 0;
    u8* host = placed(code, &code_bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, code_bus + 1024, 0x1111);
    write_ib(host + 64, code_bus + 1028, 0x2222);

    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h}, &list), 0);
    ASSERT_NE(list.out.list_handle, 0u);

    dma_fence* gate = st::make_gate();
    const u32 wait_h = syncobj(gate);
    const u32 signal_h = syncobj();
    const u32 timeline_h = syncobj();
    const drm_zeduve_cs_chunk_ib ibs[] = {ib(code_bus, 20), ib(code_bus + 64, 20)};
    const drm_zeduve_cs_chunk_fence fence{uf_h, 4088};  // the last 8 bytes of the page
    const drm_zeduve_cs_chunk_sem in{wait_h};
    // One signal list per request: a plain object (point 0) and a timeline point.
    const drm_zeduve_cs_chunk_syncobj out[] = {{signal_h, 0, 0}, {timeline_h, 0, 5}};
    auto c = chunks();
    c.add(ZEDUVE_CHUNK_ID_IB, &ibs[0]).add(ZEDUVE_CHUNK_ID_IB, &ibs[1]).add(ZEDUVE_CHUNK_ID_FENCE, &fence);
    c.add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &in).add(ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_SIGNAL, out, 2);
    u64 seq = 0;
    ASSERT_EQ(cs(ctx, c, &seq, list.out.list_handle), 0);
    EXPECT_EQ(seq, 1u);

    u64 status = 9;
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(50), &status), 0);
    EXPECT_EQ(status, 1u) << "ran before its dependency signalled";
    EXPECT_EQ(rings[0].engine->ibs_run(), 0u);
    EXPECT_FALSE(syncobj_signalled(signal_h));

    dma_fence_signal(gate);
    dma_fence_put(gate);
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(rings[0].engine->ibs_run(), 2u);
    EXPECT_EQ(word(host + 1024), 0x1111u);
    EXPECT_EQ(word(host + 1028), 0x2222u);
    u64 uf_bus = zeduve_bo_gpu_offset(uf);
    EXPECT_EQ(word(board.machine->phys(u32(uf_bus) + 4088, 4)), 1u) << "user fence";
    EXPECT_TRUE(syncobj_signalled(signal_h));
    EXPECT_TRUE(syncobj_signalled(timeline_h, 5));

    // Both wait forms on the finished submission; a second submission that
    // depends on the first by name runs as well.
    drm_zeduve_fence names[] = {{ctx, 0, 0, 0, seq}, {ctx, 0, 0, 0, ~0ull}};
    for (u32 all : {0u, 1u}) {
      drm_zeduve_wait_fences w{};
      w.in.fences = addr(place(names));
      w.in.fence_count = 2;
      w.in.wait_all = all;
      w.in.timeout_ns = in_ms(100);
      EXPECT_EQ(req(st::kWaitFences, &w), 0);
      EXPECT_EQ(w.out.status, 1u) << "wait_all " << all;
    }
    const drm_zeduve_cs_chunk_dep dep{0, 0, 0, ctx, seq};
    auto c2 = chunks();
    c2.add(ZEDUVE_CHUNK_ID_IB, &ibs[0]).add(ZEDUVE_CHUNK_ID_DEPENDENCIES, &dep);
    u64 seq2 = 0;
    ASSERT_EQ(cs(ctx, c2, &seq2, list.out.list_handle), 0);
    EXPECT_EQ(seq2, 2u);
    EXPECT_EQ(wait_cs(ctx, seq2, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(rings[0].engine->ibs_run(), 3u);
    // The two finished submissions ran for some time; no other ring did.
    auto* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
    s64 used = -1;
    zeduve_ctx_mgr_usage(&fpriv->ctx_mgr, ZEDUVE_HW_IP_GFX, 0, &used);
    EXPECT_GT(used, 0);
    s64 again = -1;
    zeduve_ctx_mgr_usage(&fpriv->ctx_mgr, ZEDUVE_HW_IP_GFX, 0, &again);
    EXPECT_EQ(again, used) << "finished submissions count to their end";
    zeduve_ctx_mgr_usage(&fpriv->ctx_mgr, ZEDUVE_HW_IP_COMPUTE, 0, &again);
    EXPECT_EQ(again, 0);
    zeduve_ctx_mgr_usage(&fpriv->ctx_mgr, ZEDUVE_HW_IP_GFX, 4, &again);
    EXPECT_EQ(again, 0);
  });
}

// Waits for submissions that were never made, are long forgotten, or are
// still running; the export of a forgotten one is already signalled.
TEST_F(Submit, waits_answer_for_future_forgotten_and_unfinished_submissions) {
  as_program([&] {
    const u32 ctx = new_ctx();
    zeduve_bo* code = nullptr;
    gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    u64 bus = 0;
    u8* host = placed(code, &bus);
    write_ib(host, bus + 2048, 7);
    const drm_zeduve_cs_chunk_ib one = ib(bus, 20);
    u64 seq = 0;
    for (int i = 0; i < 34; ++i) ASSERT_EQ(cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &one), &seq), 0);
    EXPECT_EQ(seq, 34u);
    // The last two waited for the finished submissions in their slots.
    EXPECT_EQ(board.machine->board().find("waiting for fence!"), std::string::npos);
    u64 status = 9;
    EXPECT_EQ(wait_cs(ctx, 35, in_ms(10), &status), -22) << "not yet submitted";
    EXPECT_EQ(wait_cs(ctx, 1, 0, &status), 0) << "more than the fence slots ago";
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(wait_cs(ctx + 1, 1, 0, &status), -22) << "unknown context";
    {
      // The fence slots hold the last sched_jobs submissions: the one exactly
      // that many behind the next is still there, the one before it is gone.
      zeduve_ctx* c = zeduve_ctx_get(static_cast<zeduve_fpriv*>(file->driver_priv), ctx);
      ASSERT_NE(c, nullptr);
      drm_sched_entity* e = nullptr;
      ASSERT_EQ(zeduve_ctx_get_entity(c, ZEDUVE_HW_IP_GFX, 0, 0, &e), 0);
      const u64 next = seq + 1;
      const u64 slots = zeduve_ctx_fence_slots();
      dma_fence* kept = zeduve_ctx_get_fence(c, e, next - slots);
      EXPECT_NE(kept, nullptr);
      EXPECT_FALSE(IS_ERR(kept));
      dma_fence_put(kept);
      EXPECT_EQ(zeduve_ctx_get_fence(c, e, next - slots - 1), nullptr);
      EXPECT_TRUE(IS_ERR(zeduve_ctx_get_fence(c, e, next)));
      zeduve_ctx_put(c);
    }

    // Stall the engine once the others are done: the next submission stays
    // unfinished.
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    rings[0].engine->fault().stall = true;
    u64 stalled = 0;
    ASSERT_EQ(cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &one), &stalled), 0);
    EXPECT_EQ(wait_cs(ctx, stalled, 0, &status), 0) << "time-out in the past";
    EXPECT_EQ(status, 1u);

    drm_zeduve_fence names[] = {{ctx, 0, 0, 0, stalled}, {ctx, 0, 0, 0, 2}};
    struct {
      u32 count, all;
      int ret;
      u32 status, first;
    } cases[] = {
        {2, 0, 0, 1, 1},   // any: the forgotten one counts at once
        {1, 1, 0, 0, 0},   // all: the unfinished one times out
        {0, 1, 0, 1, 0},   // all of none
    };
    for (const auto& k : cases) {
      drm_zeduve_wait_fences w{};
      w.in.fences = addr(place(names));
      w.in.fence_count = k.count;
      w.in.wait_all = k.all;
      w.in.timeout_ns = in_ms(30);
      EXPECT_EQ(req(st::kWaitFences, &w), k.ret) << k.count << "/" << k.all;
      EXPECT_EQ(w.out.status, k.status) << k.count << "/" << k.all;
      if (!k.all) EXPECT_EQ(w.out.first_signaled, k.first);
    }
    // Any: a forgotten submission ends the request at once; names after
    // it are not even looked up.
    drm_zeduve_fence first_done[] = {{ctx, 0, 0, 0, 2}, {ctx + 50, 0, 0, 0, 1}};
    drm_zeduve_wait_fences any{};
    any.in.fences = addr(place(first_done));
    any.in.fence_count = 2;
    any.in.timeout_ns = in_ms(30);
    EXPECT_EQ(req(st::kWaitFences, &any), 0);
    EXPECT_EQ(any.out.status, 1u);
    EXPECT_EQ(any.out.first_signaled, 0u);
    any = {};   // the answer overwrote the record
    any.in.fences = addr(place(first_done));
    any.in.fence_count = 2;
    any.in.wait_all = 1;
    EXPECT_EQ(req(st::kWaitFences, &any), -22) << "all: the unknown context counts";
    drm_zeduve_wait_fences big{};
    big.in.fence_count = ZEDUVE_WAIT_FENCES_MAX + 1;
    EXPECT_EQ(req(st::kWaitFences, &big), -75);

    struct {
      u32 what;
      int ret;
    } exports[] = {{0, 0}, {1, -24}, {2, -24}, {3, -22}};
    for (const auto& k : exports) {
      drm_zeduve_fence_to_handle h{};
      h.in.fence = {ctx, 0, 0, 0, 2};
      h.in.what = k.what;
      EXPECT_EQ(req(st::kFenceToHandle, &h), k.ret) << k.what;
      if (k.what == 0) EXPECT_TRUE(syncobj_signalled(h.out.handle));
    }
    rings[0].engine->kick();
    EXPECT_EQ(wait_cs(ctx, stalled, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
  });
}

// Both query forms: a reset is reported once by the first form and for the
// rest of the context's life by the second; VRAM loss and guilt too.
TEST_F(Submit, context_queries_report_resets_vram_loss_and_guilt) {
  as_program([&] {
    const u32 ctx = new_ctx();
    drm_zeduve_ctx q{};
    ASSERT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, ctx, 0, &q), 0);
    EXPECT_EQ(q.out.state.reset_status, ZEDUVE_CTX_NO_RESET);
    adev()->gpu_reset_counter++;
    ASSERT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, ctx, 0, &q), 0);
    EXPECT_EQ(q.out.state.reset_status, ZEDUVE_CTX_UNKNOWN_RESET);
    ASSERT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, ctx, 0, &q), 0);
    EXPECT_EQ(q.out.state.reset_status, ZEDUVE_CTX_NO_RESET) << "reported once";
    ASSERT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE2, ctx, 0, &q), 0);
    EXPECT_EQ(q.out.state.flags, ZEDUVE_CTX_QUERY2_FLAGS_RESET);
    adev()->vram_lost_counter++;
    zeduve_ctx* c = zeduve_ctx_get(static_cast<zeduve_fpriv*>(file->driver_priv), ctx);
    ASSERT_NE(c, nullptr);
    drm_sched_atomic_set(&c->guilty, 1);
    zeduve_ctx_put(c);
    ASSERT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE2, ctx, 0, &q), 0);
    EXPECT_EQ(q.out.state.flags, ZEDUVE_CTX_QUERY2_FLAGS_RESET | ZEDUVE_CTX_QUERY2_FLAGS_VRAMLOST |
                                     ZEDUVE_CTX_QUERY2_FLAGS_GUILTY);
    // A guilty context takes no more work.
    EXPECT_EQ(cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_IB, 8, 0)), -125);

    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, ctx, 0, &q, 1), -22) << "flags";
    EXPECT_EQ(ctx_op(7, ctx, 0), -22);
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_FREE_CTX, ctx + 1, 0), -22);
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_FREE_CTX, ctx, 0), 0);
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, ctx, 0), -22);

    // A context made after the loss is clean; its entities are made on use
    // and only for rings the kind has.
    const u32 ctx2 = new_ctx();
    zeduve_ctx* c2 = zeduve_ctx_get(static_cast<zeduve_fpriv*>(file->driver_priv), ctx2);
    drm_sched_entity* e = nullptr;
    EXPECT_EQ(zeduve_ctx_get_entity(c2, ZEDUVE_HW_IP_COMPUTE, 0, 3, &e), 0);
    EXPECT_EQ(zeduve_ctx_get_entity(c2, ZEDUVE_HW_IP_COMPUTE, 0, 4, &e), -22);
    EXPECT_EQ(zeduve_ctx_get_entity(c2, ZEDUVE_HW_IP_GFX, 1, 0, &e), -22);
    EXPECT_EQ(zeduve_ctx_get_entity(c2, 9, 0, 0, &e), -22);
    zeduve_ctx_put(c2);
    ASSERT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE2, ctx2, 0, &q), 0);
    EXPECT_EQ(q.out.state.flags, 0u);
  });
}

// A program may lower its priority but not raise it above normal: nothing
// tells one program from another, so a high-priority context could starve
// all others.  The in-kernel client may; an unknown number counts as normal.
TEST_F(Submit, a_program_may_not_raise_its_context_priority_above_normal) {
  as_program([&] {
    struct {
      s32 prio;
      bool kernel;
      int ret;
    } cases[] = {{-1023, false, 0}, {-512, false, 0}, {0, false, 0},    {512, false, -13},
                 {1023, false, -13}, {77, false, 0},  {1023, true, 0}, {-2048, false, -22}};
    for (const auto& k : cases) {
      file->kernel_client = k.kernel;
      drm_zeduve_ctx a{};
      EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_ALLOC_CTX, 0, k.prio, &a), k.ret) << k.prio << " kernel " << k.kernel;
    }
    file->kernel_client = false;
    EXPECT_FALSE(board.lines_with("Invalid context priority 77").empty());
    // The scheduling request names its target by file descriptor, and no
    // descriptor names a file.
    drm_zeduve_sched s{1, 0, 0, 0};
    EXPECT_EQ(zeduve_sched_ioctl(adev_to_drm(adev()), &s, file), -22);
    s.priority = 77;   // no such priority
    EXPECT_EQ(zeduve_sched_ioctl(adev_to_drm(adev()), &s, file), -22);
    s.priority = 0;
    s.op = 3;
    EXPECT_EQ(zeduve_sched_ioctl(adev_to_drm(adev()), &s, file), -22);
  });
}

// What the service takes back when a request's answer cannot be written to
// the program: the new context, buffer list or sync object.
TEST_F(Submit, requests_whose_answer_is_lost_are_taken_back) {
  as_program([&] {
    drm_device* dev = adev_to_drm(adev());
    drm_zeduve_ctx passed{};
    passed.in.op = ZEDUVE_CTX_OP_ALLOC_CTX;
    drm_zeduve_ctx answered = passed;
    ASSERT_EQ(zeduve_ctx_ioctl(dev, &answered, file), 0);
    const u32 kept = new_ctx();
    gpu_request_undo(dev, zeduve_ioctls[st::kCtx].cmd, &passed, &answered, file);
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, answered.out.alloc.ctx_id, 0), -EINVAL);
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, kept, 0), 0);
    // Other operations made nothing to take back.
    drm_zeduve_ctx query{};
    query.in.op = ZEDUVE_CTX_OP_QUERY_STATE;
    query.in.ctx_id = kept;
    gpu_request_undo(dev, zeduve_ioctls[st::kCtx].cmd, &query, &query, file);
    EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_QUERY_STATE, kept, 0), 0);

    const u32 h = gem(4096);
    u32 info[] = {h, 0};
    drm_zeduve_bo_list list{};
    list.in = {ZEDUVE_BO_LIST_OP_CREATE, 0, 1, 8, addr(place(info))};
    const drm_zeduve_bo_list list_passed = list;
    ASSERT_EQ(zeduve_bo_list_ioctl(dev, &list, file), 0);
    gpu_request_undo(dev, zeduve_ioctls[st::kBoList].cmd, &list_passed, &list, file);
    zeduve_bo_list* gone = nullptr;
    EXPECT_EQ(zeduve_bo_list_get(static_cast<zeduve_fpriv*>(file->driver_priv), list.out.list_handle, &gone), -ENOENT);
  });
}

// Contexts, buffer lists and sync objects count against the file's memory
// budget: past it they answer -12, and freeing one makes room again.
TEST_F(Submit, contexts_lists_and_sync_objects_stay_within_the_file_budget) {
  as_program([&] {
    drm_device* dev = adev_to_drm(adev());
    drm_file_budget_mb = 1;
    const u32 h = gem(4096);
    const u64 base = file->charged;
    u32 info[] = {h, 0};
    // Contexts, then lists, then sync objects until each is refused.
    std::vector<u32> ctxs, lists, syncobjs;
    int r = 0;
    while (ctxs.size() < 4096) {
      drm_zeduve_ctx a{};
      if ((r = ctx_op(ZEDUVE_CTX_OP_ALLOC_CTX, 0, 0, &a))) break;
      ctxs.push_back(a.out.alloc.ctx_id);
    }
    EXPECT_EQ(r, -ENOMEM);
    EXPECT_GT(ctxs.size(), 0u);
    while (lists.size() < 100000) {
      drm_zeduve_bo_list list{};
      list.in = {ZEDUVE_BO_LIST_OP_CREATE, 0, 1, 8, addr(place(info))};
      if ((r = zeduve_bo_list_ioctl(dev, &list, file))) break;
      lists.push_back(list.out.list_handle);
    }
    EXPECT_EQ(r, -ENOMEM);
    while (syncobjs.size() < 100000) {
      struct drm_syncobj_create sc = {};
      if ((r = drm_syncobj_create_ioctl(dev, &sc, file))) break;
      syncobjs.push_back(sc.handle);
    }
    EXPECT_EQ(r, -ENOMEM);
    EXPECT_LE(file->charged, 1u << 20);
    // Freeing gives it all back.
    for (u32 id : ctxs) EXPECT_EQ(ctx_op(ZEDUVE_CTX_OP_FREE_CTX, id, 0), 0);
    for (u32 l : lists) {
      drm_zeduve_bo_list list{};
      list.in = {ZEDUVE_BO_LIST_OP_DESTROY, l, 0, 8, 0};
      EXPECT_EQ(zeduve_bo_list_ioctl(dev, &list, file), 0);
    }
    for (u32 so : syncobjs) {
      struct drm_syncobj_destroy sd = {so, 0};
      EXPECT_EQ(drm_syncobj_destroy_ioctl(dev, &sd, file), 0);
    }
    EXPECT_EQ(file->charged, base);
    drm_file_budget_mb = 0;
    // A context whose record cannot be allocated: -12, no context and
    // nothing charged.
    drm_zeduve_ctx a{};
    a.in.op = ZEDUVE_CTX_OP_ALLOC_CTX;
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(zeduve_ctx_ioctl(dev, &a, file), -ENOMEM);
    orv::slab_fail_at = 0;
    EXPECT_EQ(a.out.alloc.ctx_id, 0u);
    EXPECT_EQ(file->charged, base);
  });
}

// Buffer lists: user-pointer buffers fill the array from the end, the
// validation order is by priority (32 first) and stable; priorities are
// capped; other strides read their first 8 bytes; unknown handles.
TEST_F(Submit, buffer_lists_order_entries_and_answer_their_request) {
  as_program([&] {
    zeduve_bo *p = nullptr, *q = nullptr, *r = nullptr;
    const u32 hp = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &p), hq = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &q),
              hr = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &r);
    q->user_mm = r->user_mm = zeduve_current_mm();
    // 16-byte elements: the second half is never read.
    u32 info[] = {hp, 5, 0xdead, 0xbeef, hq, 1000, 0xdead, 0xbeef, hr, 5, 0xdead, 0xbeef};
    drm_zeduve_bo_list_in in{ZEDUVE_BO_LIST_OP_CREATE, 0, 3, 16, addr(place(info))};
    drm_zeduve_bo_list_entry* entries = nullptr;
    ASSERT_EQ(zeduve_bo_create_list_entry_array(&in, &entries), 0);
    zeduve_bo_list* list = nullptr;
    ASSERT_EQ(zeduve_bo_list_create(adev(), file, entries, 3, &list), 0);
    kvfree(entries);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(zeduve_bo_list_entry_bo(&list->entries[0]), p);
    EXPECT_EQ(zeduve_bo_list_entry_bo(&list->entries[1]), r);
    EXPECT_EQ(zeduve_bo_list_entry_bo(&list->entries[2]), q);
    EXPECT_EQ(list->first_userptr, 1u);
    EXPECT_EQ(list->entries[2].priority, 32u);
    list_head out;
    INIT_LIST_HEAD(&out);
    zeduve_bo_list_get_list(list, &out);
    std::vector<zeduve_bo*> order;
    zeduve_bo_list_entry* e;
    list_for_each_entry(e, &out, tv.head) order.push_back(zeduve_bo_list_entry_bo(e));
    EXPECT_EQ(order, (std::vector<zeduve_bo*>{q, p, r}));
    zeduve_bo_list_put(list);

    // A user-pointer buffer of another program is refused; and none takes
    // part in a submission.
    r->user_mm = reinterpret_cast<void*>(0x1234);
    drm_zeduve_bo_list a{};
    a.in = {ZEDUVE_BO_LIST_OP_CREATE, 0, 3, 16, addr(place(info))};
    EXPECT_EQ(req(st::kBoList, &a), -1);
    r->user_mm = nullptr;
    a.in = {ZEDUVE_BO_LIST_OP_CREATE, 0, 3, 16, addr(place(info))};
    ASSERT_EQ(req(st::kBoList, &a), 0);
    const u32 handle = a.out.list_handle;
    const drm_zeduve_cs_chunk_ib one = ib(0x100000, 4);
    EXPECT_EQ(cs(new_ctx(), chunks().add(ZEDUVE_CHUNK_ID_IB, &one), nullptr, handle), -1);
    q->user_mm = nullptr;

    struct {
      u32 op, handle, number, size;
      u64 ptr;
      int ret;
      u32 out;
    } cases[] = {
        {ZEDUVE_BO_LIST_OP_UPDATE, handle, 1, 8, addr(place(info)), 0, handle},
        {ZEDUVE_BO_LIST_OP_UPDATE, handle + 7, 1, 8, addr(place(info)), -2, 0},
        {ZEDUVE_BO_LIST_OP_DESTROY, handle + 7, 0, 8, 0, 0, 0},
        {ZEDUVE_BO_LIST_OP_CREATE, 0, 1, 8, addr(place(u32{999})), -2, 0},   // unknown GEM handle
        {ZEDUVE_BO_LIST_OP_CREATE, 0, 0x20000000, 8, 0, -12, 0},
        {ZEDUVE_BO_LIST_OP_CREATE, 0, 0x10000000, 8, 0, -14, 0},
        {ZEDUVE_BO_LIST_OP_CREATE, 0, 2, 8, 0x1000, -14, 0},
        {9, 0, 0, 8, 0, -22, 0},
        {ZEDUVE_BO_LIST_OP_DESTROY, handle, 0, 8, 0, 0, 0},
    };
    for (const auto& k : cases) {
      drm_zeduve_bo_list b{};
      b.in = {k.op, k.handle, k.number, k.size, k.ptr};
      EXPECT_EQ(req(st::kBoList, &b), k.ret) << k.op << " " << k.handle << " " << k.number;
      if (!k.ret) EXPECT_EQ(b.out.list_handle, k.out);
    }
  });
}

// The move throttle: budget in microseconds, topped up by elapsed time (at
// most 200 ms), raised at once when VRAM is plentiful on a discrete GPU,
// and charged after the moves (it may go into debt).
TEST_F(Submit, move_thresholds_follow_time_free_vram_and_charges) {
  board.run([&] {
    zeduve_device* a = adev();
    const u64 saved_real = a->real_vram_size, saved_vis = a->visible_vram_size, saved_use = a->mman.vram_mgr.usage;
    const u32 saved_flags = a->flags, saved_log2 = a->mm_stats_log2_max_mbps;
    // The cases count no pinned VRAM (the board's GART table is pinned there).
    const u64 saved_pin = a->vram_pin_size;
    a->vram_pin_size = 0;
    struct {
      const char* name;
      u32 log2;
      u64 real, visible, used;
      bool apu;
      s64 accum_us, since_us;
      u64 threshold;
      s64 accum_after;
    } cases[] = {
        {"disabled", 0, 1ull << 30, 1ull << 30, 0, false, 0, 150000, 0, 0},
        {"150_ms_little_free", 3, 1ull << 30, 1ull << 30, (1ull << 30) - (64ull << 20), false, 0, 150000, 1200000,
         150000},
        {"capped_at_200_ms", 3, 1ull << 30, 1ull << 30, 1ull << 30, false, 0, 900000, 1600000, 200000},
        {"plenty_free_discrete", 3, 1ull << 30, 1ull << 30, (1ull << 30) - (200ull << 20), false, 0, 1000,
         6553600ull << 3, 6553600},
        {"plenty_free_apu", 3, 1ull << 30, 1ull << 30, (1ull << 30) - (200ull << 20), true, 0, 1000, 8000, 1000},
        {"debt_stays_until_repaid", 3, 1ull << 30, 1ull << 30, 1ull << 30, false, -1966080, 150000, 0, -1816080},
    };
    for (const auto& k : cases) {
      a->mm_stats_log2_max_mbps = k.log2;
      a->real_vram_size = k.real;
      a->visible_vram_size = k.visible;
      a->mman.vram_mgr.usage = k.used;
      a->flags = k.apu ? (saved_flags | ZEDUVE_IS_APU) : (saved_flags & ~ZEDUVE_IS_APU);
      a->mm_stats.accum_us = k.accum_us;
      a->mm_stats.last_update_us = ktime_get_ns() / 1000 - k.since_us;
      u64 max = 7, vis = 7;
      zeduve_cs_get_threshold_for_moves(a, &max, &vis);
      // Virtual time moves a little between the two reads.
      EXPECT_NEAR(double(max), double(k.threshold), 8.0 * 50) << k.name;
      if (k.log2) EXPECT_NEAR(double(a->mm_stats.accum_us), double(k.accum_after), 50) << k.name;
      EXPECT_EQ(vis, 0u) << k.name << ": VRAM fully visible";
    }
    // VRAM not all visible: the visible budget follows the visible VRAM's
    // own usage (not the whole usage, which here is past the visible size):
    // raised at once to half the free visible VRAM when at least half of it
    // is free, else topped up by the elapsed time; nothing added when the
    // visible VRAM is full.
    const u64 saved_vis_use = a->mman.vram_mgr.vis_usage;
    struct {
      const char* name;
      u64 vis_used;
      s64 accum_vis, since_us;
      u64 vis_threshold;
    } vis_cases[] = {
        {"half_visible_free", 0, 0, 150000, (256ull << 20) / 2},
        {"little_visible_free", 200ull << 20, 1000, 150000, 151000ull << 3},
        {"visible_full", 256ull << 20, 1000, 150000, 1000ull << 3},
    };
    for (const auto& k : vis_cases) {
      a->mm_stats_log2_max_mbps = 3;
      a->real_vram_size = 1ull << 30;
      a->visible_vram_size = 256ull << 20;
      a->mman.vram_mgr.usage = (1ull << 30) - (64ull << 20);
      a->mman.vram_mgr.vis_usage = k.vis_used;
      a->flags = saved_flags & ~ZEDUVE_IS_APU;
      a->mm_stats.accum_us = 0;
      a->mm_stats.accum_us_vis = k.accum_vis;
      a->mm_stats.last_update_us = ktime_get_ns() / 1000 - k.since_us;
      u64 max = 7, vis = 7;
      zeduve_cs_get_threshold_for_moves(a, &max, &vis);
      EXPECT_NEAR(double(vis), double(k.vis_threshold), 8.0 * 50) << k.name;
    }
    a->mman.vram_mgr.vis_usage = saved_vis_use;
    // A 16 MiB move on a 1 MiB budget happens and leaves the budget in debt.
    a->mm_stats_log2_max_mbps = 3;
    a->mm_stats.accum_us = (1 << 20) >> 3;
    zeduve_cs_report_moved_bytes(a, 16u << 20, 0);
    EXPECT_EQ(a->mm_stats.accum_us, -1966080);
    a->real_vram_size = saved_real;
    a->visible_vram_size = saved_vis;
    a->mman.vram_mgr.usage = saved_use;
    a->flags = saved_flags;
    a->mm_stats_log2_max_mbps = saved_log2;
    a->vram_pin_size = saved_pin;
    a->mm_stats = {};
  });
}

// A buffer whose preferred VRAM is full goes to the domains it allows: the
// validation that fails with -12 for the preferred domain is tried again
// with the allowed ones, and the submission runs.
TEST_F(Submit, a_buffer_that_finds_its_preferred_domain_full_takes_an_allowed_one) {
  as_program([&] {
    zeduve_device* a = adev();
    const u32 ctx = new_ctx();
    zeduve_bo *code = nullptr, *target = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    const u32 target_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &target);
    u64 code_bus = 0;
    u8* host = placed(code, &code_bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, code_bus + 1024, 0x3333);
    target->preferred_domains = ZEDUVE_GEM_DOMAIN_VRAM;
    target->allowed_domains = ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT;
    // A budget for moves, so the preferred domain is asked first.
    const u32 log2 = a->mm_stats_log2_max_mbps;
    a->mm_stats_log2_max_mbps = 3;
    a->mm_stats.accum_us = 200000;
    // VRAM answers "full" to every request, and nothing in it can be evicted.
    ttm_resource_manager* vram = ttm_manager_type(&a->mman.bdev, TTM_PL_VRAM);
    ASSERT_NE(vram, nullptr);
    const ttm_resource_manager_func* func0 = vram->func;
    static ttm_resource_manager_func full;
    full = *func0;
    full.alloc = +[](ttm_resource_manager*, ttm_buffer_object*, const ttm_place*, ttm_resource**) { return -ENOSPC; };
    vram->func = &full;

    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h, target_h}, &list), 0);
    const drm_zeduve_cs_chunk_ib ibs[] = {ib(code_bus, 20)};
    auto c = chunks();
    c.add(ZEDUVE_CHUNK_ID_IB, &ibs[0]);
    u64 seq = 0;
    const int r = cs(ctx, c, &seq, list.out.list_handle);
    vram->func = func0;
    a->mm_stats_log2_max_mbps = log2;
    a->mm_stats = {};
    ASSERT_EQ(r, 0);
    EXPECT_EQ(target->tbo.resource->mem_type, TTM_PL_TT);
    u64 status = 9;
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(word(host + 1024), 0x3333u);
  });
}

namespace {

// The submission fixture with a second graphics test ring: a context's
// entity takes the less busy of the two.
class SubmitTwoRings : public st::Submit {
 protected:
  SubmitTwoRings() { nrings = 2; }
};

}  // namespace

// The priority override reaches every entity the context has made; compute
// entities also move to the scheduler list of the new hardware priority
// (2 for high), and unsetting the override brings back the context's own
// priority and list.  The two test rings stand in for compute rings of
// hardware priority 1 (both) and 2 (the second).
TEST_F(SubmitTwoRings, a_priority_override_moves_every_entity_and_compute_to_its_list) {
  as_program([&] {
    zeduve_gpu_sched_list* lists = adev()->gpu_sched[ZEDUVE_HW_IP_COMPUTE];
    const zeduve_gpu_sched_list& gfx_lists = adev()->gpu_sched[ZEDUVE_HW_IP_GFX][1];
    ASSERT_EQ(gfx_lists.num_scheds, 2u);
    ASSERT_EQ(lists[1].num_scheds + lists[2].num_scheds, 0u) << "a board without compute rings";
    lists[1] = gfx_lists;
    lists[2].sched[0] = gfx_lists.sched[1];
    lists[2].num_scheds = 1;
    const u32 ctx = new_ctx();
    zeduve_ctx* c = zeduve_ctx_get(static_cast<zeduve_fpriv*>(file->driver_priv), ctx);
    ASSERT_NE(c, nullptr);
    drm_sched_entity *gfx = nullptr, *comp = nullptr;
    ASSERT_EQ(zeduve_ctx_get_entity(c, ZEDUVE_HW_IP_GFX, 0, 0, &gfx), 0);
    ASSERT_EQ(zeduve_ctx_get_entity(c, ZEDUVE_HW_IP_COMPUTE, 0, 1, &comp), 0);
    ASSERT_EQ(comp->sched_list, lists[1].sched);
    drm_gpu_scheduler** const gfx_list = gfx->sched_list;
    zeduve_ctx_priority_override(c, DRM_SCHED_PRIORITY_HIGH);
    EXPECT_EQ(gfx->priority, DRM_SCHED_PRIORITY_HIGH);
    EXPECT_EQ(comp->priority, DRM_SCHED_PRIORITY_HIGH);
    EXPECT_EQ(gfx->sched_list, gfx_list) << "only compute changes lists";
    EXPECT_EQ(comp->sched_list, lists[2].sched);
    EXPECT_EQ(comp->num_sched_list, 1u);
    zeduve_ctx_priority_override(c, DRM_SCHED_PRIORITY_UNSET);
    EXPECT_EQ(gfx->priority, DRM_SCHED_PRIORITY_NORMAL);
    EXPECT_EQ(comp->priority, DRM_SCHED_PRIORITY_NORMAL);
    EXPECT_EQ(comp->sched_list, lists[1].sched);
    EXPECT_EQ(comp->num_sched_list, 2u);
    // A priority outside the scheduler's range leaves the entity as it is.
    drm_sched_entity_set_priority(gfx, DRM_SCHED_PRIORITY_COUNT);
    drm_sched_entity_set_priority(gfx, -1);
    EXPECT_EQ(gfx->priority, DRM_SCHED_PRIORITY_NORMAL);
    zeduve_ctx_put(c);
    lists[1].num_scheds = lists[2].num_scheds = 0;
  });
}

// A dependency on another ring's submission waits for its end; a scheduled
// dependency only for it to reach its ring.  The first ring's engine is
// held so that its submission reaches the ring and stays unfinished.
TEST_F(SubmitTwoRings, a_scheduled_dependency_waits_for_the_ring_a_plain_one_for_the_end) {
  as_program([&] {
    zeduve_bo* code = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    u64 code_bus = 0;
    u8* host = placed(code, &code_bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, code_bus + 1024, 0x4444);
    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h}, &list), 0);
    const drm_zeduve_cs_chunk_ib one = ib(code_bus, 20);
    auto queued = [&](rt::TestRing& r) { return u64(r.ring.fence_drv.sync_seq); };   // jobs that reached it

    for (u32 kind : {u32(ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES), u32(ZEDUVE_CHUNK_ID_DEPENDENCIES)}) {
      const bool scheduled = kind == ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES;
      const char* name = scheduled ? "scheduled" : "plain";
      const u32 first_ctx = new_ctx(), second_ctx = new_ctx();
      rings[0].engine->fault().stall = true;
      const u64 before0 = queued(rings[0]), before1 = queued(rings[1]);
      auto c1 = chunks();
      c1.add(ZEDUVE_CHUNK_ID_IB, &one);
      u64 seq1 = 0;
      ASSERT_EQ(cs(first_ctx, c1, &seq1, list.out.list_handle), 0);
      ASSERT_TRUE(rt::wait_until([&] { return queued(rings[0]) == before0 + 1; }, 100)) << name;
      const drm_zeduve_cs_chunk_dep dep{0, 0, 0, first_ctx, seq1};
      auto c2 = chunks();
      c2.add(ZEDUVE_CHUNK_ID_IB, &one).add(kind, &dep);
      u64 seq2 = 0;
      ASSERT_EQ(cs(second_ctx, c2, &seq2, list.out.list_handle), 0);
      schedule_timeout_uninterruptible(20);
      EXPECT_EQ(queued(rings[0]), before0 + 1) << name << ": the second went to the idle ring";
      EXPECT_EQ(queued(rings[1]), before1 + (scheduled ? 1 : 0)) << name;
      u64 status = 9;
      EXPECT_EQ(wait_cs(first_ctx, seq1, in_ms(1), &status), 0);
      EXPECT_EQ(status, 1u) << name << ": the engine is held";
      rings[0].engine->fault().stall = false;
      rings[0].engine->kick();
      EXPECT_EQ(wait_cs(second_ctx, seq2, in_ms(2000), &status), 0);
      EXPECT_EQ(status, 0u) << name;
      EXPECT_EQ(wait_cs(first_ctx, seq1, in_ms(2000), &status), 0);
      EXPECT_EQ(status, 0u) << name;
      EXPECT_EQ(queued(rings[1]), before1 + 1) << name;
    }
  });
}

// Preemption marks count only where preemption is on: without it any
// number of graphics IBs may carry the mark; with it at most one of each
// kind (constant and draw engine) per submission.
TEST_F(Submit, preemption_marks_are_limited_only_with_preemption_on) {
  as_program([&] {
    const u32 ctx = new_ctx();
    zeduve_bo* code = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    u64 code_bus = 0;
    u8* host = placed(code, &code_bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, code_bus + 1024, 0x5555);
    write_ib(host + 64, code_bus + 1028, 0x6666);
    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h}, &list), 0);
    drm_zeduve_cs_chunk_ib ibs[] = {ib(code_bus, 20), ib(code_bus + 64, 20)};
    for (auto& i : ibs) i.flags = ZEDUVE_IB_FLAG_PREEMPT;
    auto c = chunks();
    c.add(ZEDUVE_CHUNK_ID_IB, &ibs[0]).add(ZEDUVE_CHUNK_ID_IB, &ibs[1]);

    const int saved = zeduve_mcbp;
    zeduve_mcbp = 1;
    const int refused = cs(ctx, c, nullptr, list.out.list_handle);
    zeduve_mcbp = saved;
    EXPECT_EQ(refused, -EINVAL);
    EXPECT_EQ(rings[0].engine->ibs_run(), 0u);

    u64 seq = 0;
    ASSERT_EQ(cs(ctx, c, &seq, list.out.list_handle), 0);
    u64 status = 9;
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(word(host + 1024), 0x5555u);
    EXPECT_EQ(word(host + 1028), 0x6666u);
  });
}

// Where a buffer goes on a board whose VRAM is not all visible to the CPU:
// within the move budget it takes its preferred domain, unless it needs CPU
// access and the visible budget is spent; past the budget it takes the
// domains it allows.  (Preferred VRAM and allowed GTT tell the two apart.)
TEST_F(Submit, a_buffer_takes_its_preferred_domain_within_the_move_budgets) {
  as_program([&] {
    zeduve_device* a = adev();
    const u32 ctx = new_ctx();
    zeduve_bo* code = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    u64 code_bus = 0;
    u8* host = placed(code, &code_bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, code_bus + 1024, 0x7777);
    const drm_zeduve_cs_chunk_ib one = ib(code_bus, 20);
    struct {
      const char* name;
      bool cpu_access;
      s64 budget_us;
      u32 mem_type;
    } cases[] = {
        {"within_budget", false, 200000, TTM_PL_VRAM},
        {"cpu_access_without_visible_budget", true, 200000, TTM_PL_TT},
        {"past_budget", false, -200000, TTM_PL_TT},   // an APU's budget is not raised by free VRAM
    };
    const u32 log2 = a->mm_stats_log2_max_mbps;
    const u64 saved_vis = a->visible_vram_size;
    for (const auto& k : cases) {
      zeduve_bo* target = nullptr;
      const u32 target_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &target);
      target->preferred_domains = ZEDUVE_GEM_DOMAIN_VRAM;
      target->allowed_domains = ZEDUVE_GEM_DOMAIN_GTT;
      if (k.cpu_access) target->flags |= ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
      drm_zeduve_bo_list list{};
      ASSERT_EQ(bo_list_of({code_h, target_h}, &list), 0);
      // The visible part holds what it holds now and no more: no visible
      // budget is added, and the visible budget is none.
      a->visible_vram_size = zeduve_vram_mgr_vis_usage(&a->mman.vram_mgr);
      ASSERT_LT(a->visible_vram_size, a->real_vram_size);
      a->mm_stats_log2_max_mbps = 3;
      a->mm_stats.accum_us = k.budget_us;
      a->mm_stats.accum_us_vis = 0;
      const u32 saved_flags = a->flags;
      if (k.budget_us < 0) a->flags |= ZEDUVE_IS_APU;
      a->mm_stats.last_update_us = ktime_get_ns() / 1000;
      auto c = chunks();
      c.add(ZEDUVE_CHUNK_ID_IB, &one);
      u64 seq = 0;
      const int r = cs(ctx, c, &seq, list.out.list_handle);
      a->flags = saved_flags;
      a->visible_vram_size = saved_vis;
      a->mm_stats_log2_max_mbps = log2;
      a->mm_stats = {};
      ASSERT_EQ(r, 0) << k.name;
      EXPECT_EQ(target->tbo.resource->mem_type, k.mem_type) << k.name;
      u64 status = 9;
      EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
      EXPECT_EQ(status, 0u) << k.name;
    }
    EXPECT_EQ(word(host + 1024), 0x7777u);
  });
}

namespace {

// A ring that checks command streams: its parser sees a copy of each IB
// and counts what it saw.
struct ParseSeen {
  int calls = 0;
  u32 first_word = 0;
  u32 length_dw = 0;
};
ParseSeen parse_seen;
int record_parse(zeduve_cs_parser*, zeduve_job*, zeduve_ib* ib) {
  ++parse_seen.calls;
  parse_seen.first_word = ib->ptr[0];
  parse_seen.length_dw = ib->length_dw;
  return -EINVAL;   // what it refuses, the request refuses
}

}  // namespace

// On a ring that checks command streams, each IB of the request is found
// through the program's VM mapping, copied into the kernel's own IB and
// handed to the ring's parser before the job is queued; a refusal of the
// parser refuses the request, and nothing reaches the engine.  Other
// chunks are not IBs and reach no parser.
TEST_F(Submit, a_checking_ring_parses_a_kernel_copy_of_each_ib) {
  as_program([&] {
    zeduve_device* a = adev();
    const u32 ctx = new_ctx();
    zeduve_bo *code = nullptr, *target = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    const u32 target_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &target);
    u64 code_bus = 0, target_bus = 0;
    code->flags |= ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;   // the IB's buffer stays where it is placed now
    u8* host = placed(code, &code_bus);
    u8* out = placed(target, &target_bus);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(out, nullptr);
    // The IB, written through the CPU's view of the buffer.
    void* cpu = nullptr;
    ASSERT_EQ(ttm_bo_reserve(&code->tbo, false, false, nullptr), 0);
    ASSERT_EQ(zeduve_bo_kmap(code, &cpu), 0);
    write_ib(static_cast<u8*>(cpu) + 128, target_bus + 16, 0x8888);
    zeduve_bo_kunmap(code);
    ttm_bo_unreserve(&code->tbo);
    // The IB at VA 1 MB + 128 through the program's mapping of the code buffer.
    auto* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
    zeduve_bo_va* bo_va = zeduve_vm_bo_find(&fpriv->vm, code);
    ASSERT_NE(bo_va, nullptr);
    constexpr u64 kVa = 1ull << 20;
    // The board's stand-in memory controller gives the VM no address space
    // of its own: it lends one for the mapping (no page table is written).
    const u64 saved_max_pfn = a->vm_manager.max_pfn;
    if (!saved_max_pfn) a->vm_manager.max_pfn = 1u << 20;
    ASSERT_EQ(ttm_bo_reserve(&code->tbo, false, false, nullptr), 0);
    const int mapped = zeduve_vm_bo_map(a, bo_va, kVa, 0, 4096, ZEDUVE_PTE_READABLE | ZEDUVE_PTE_EXECUTABLE);
    ttm_bo_unreserve(&code->tbo);
    a->vm_manager.max_pfn = saved_max_pfn;
    ASSERT_EQ(mapped, 0);

    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h, target_h}, &list), 0);

    static zeduve_ring_funcs checking;
    const zeduve_ring_funcs* saved = rings[0].ring.funcs;
    checking = *saved;
    checking.parse_cs = record_parse;
    rings[0].ring.funcs = &checking;
    parse_seen = {};
    dma_fence* gate = st::make_gate();   // a chunk before the IB that is no IB
    const drm_zeduve_cs_chunk_sem in{syncobj(gate)};
    dma_fence_signal(gate);
    dma_fence_put(gate);
    const drm_zeduve_cs_chunk_ib one = ib(kVa + 128, 20);
    auto c = chunks();
    c.add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &in).add(ZEDUVE_CHUNK_ID_IB, &one);
    u64 seq = 0;
    const int r = cs(ctx, c, &seq, list.out.list_handle);
    rings[0].ring.funcs = saved;
    EXPECT_EQ(r, -EINVAL);
    EXPECT_EQ(parse_seen.calls, 1);
    EXPECT_EQ(parse_seen.first_word, te::header(te::OP_FENCE, 4)) << "the parser sees the IB's words";
    EXPECT_EQ(parse_seen.length_dw, 5u);
    EXPECT_EQ(rings[0].engine->ibs_run(), 0u);
    EXPECT_EQ(word(out + 16), 0xA5A5A5A5u) << "nothing ran";
  });
}

// Malformed requests are refused before any work is queued, and a record
// that runs off the program's memory is refused without a byte read past
// the mapped page.
TEST_F(Submit, malformed_submissions_are_refused) {
  as_program([&] {
    fuzzplaces::make_kernel_guard();
    const fuzzplaces::places pl = fuzzplaces::make_places();
    const u32 ctx = new_ctx();
    zeduve_bo* big = nullptr;
    const u32 uf8k = gem(8192, ZEDUVE_GEM_DOMAIN_GTT, &big);
    const u32 uf4k = gem(4096);
    const u32 list_h = [&] {
      drm_zeduve_bo_list a{};
      a.in = {ZEDUVE_BO_LIST_OP_CREATE, 0, 0, 8, 0};
      EXPECT_EQ(req(st::kBoList, &a), 0);
      return a.out.list_handle;
    }();
    const drm_zeduve_cs_chunk_ib gfx = ib(0x100000, 4), ring1 = ib(0x100000, 4, 0, 1), compute = ib(0x100000, 4, 1);
    const drm_zeduve_cs_chunk_fence f8k{uf8k, 0}, f_end{uf4k, 4092};
    const drm_zeduve_bo_list_in inline_list{0, 0, 0, 8, 0};
    // The last 8 bytes of a mapped page followed by one the caller unmapped.
    auto* two = static_cast<u8*>(UserAlloc(2 * fuzzplaces::kPage));
    ASSERT_NE(two, nullptr);
    MapPage(two + fuzzplaces::kPage, 0, 0);
    ASSERT_EQ(GetPgAddr(two + fuzzplaces::kPage), 0u);
    const u64 last8 = addr(two) + fuzzplaces::kPage - 8;
    auto at_end = [&](u64 value) {
      std::memcpy(reinterpret_cast<void*>(last8), &value, 8);
      return last8;
    };
    struct Case {
      const char* name;
      int ret;
      std::function<int()> run;
    };
    const Case cases[] = {
        {"no_chunks", -22, [&] { return cs(ctx, chunks()); }},
        {"array_unmapped", -14,
         [&] {
           drm_zeduve_cs a{};
           a.in = {ctx, 0, 1, 0, pl.gone};
           return req(st::kCs, &a);
         }},
        {"array_runs_off_the_block", -14,
         [&] {
           drm_zeduve_cs a{};
           a.in = {ctx, 0, 2, 0, at_end(addr(place(drm_zeduve_cs_chunk{1, 8, 0})))};
           return req(st::kCs, &a);
         }},
        {"array_in_kernel_memory", -14,
         [&] {
           drm_zeduve_cs a{};
           a.in = {ctx, 0, 1, 0, reinterpret_cast<uintptr_t>(fuzzplaces::kernel_guard)};
           return req(st::kCs, &a);
         }},
        {"huge_chunk_count", -14,
         [&] {
           drm_zeduve_cs a{};
           a.in = {ctx, 0, 0x10000000, 0, pl.block};
           return req(st::kCs, &a);
         }},
        {"all_ones_chunk_count", -14,
         [&] {
           drm_zeduve_cs a{};
           a.in = {ctx, 0, 0xFFFFFFFFu, 0, pl.block};
           return req(st::kCs, &a);
         }},
        {"header_runs_off_the_block", -14, [&] { return cs(ctx, [&] { auto c = chunks(); c.addrs.push_back(last8); return c; }()); }},
        {"huge_chunk_length", -14, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_IB, 0x20000000, pl.block)); }},
        {"chunk_data_unmapped", -14, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_IB, 8, pl.gone)); }},
        {"chunk_data_runs_off_the_block", -14, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_IB, 8, last8)); }},
        {"short_ib_chunk", -22, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_IB, 7, pl.block)); }},
        {"short_fence_chunk", -22, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_FENCE, 1, pl.block)); }},
        {"short_bo_handles_chunk", -22, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_BO_HANDLES, 5, pl.block)); }},
        {"unknown_chunk", -22, [&] { return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).raw(10, 0, pl.block)); }},
        {"chunk_id_0", -22, [&] { return cs(ctx, chunks().raw(0, 0, pl.block)); }},
        {"unknown_context", -22, [&] { return cs(ctx + 9, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx)); }},
        {"dependency_on_an_unknown_context", -22,
         [&] {
           const drm_zeduve_cs_chunk_dep dep{0, 0, 0, ctx + 9, 1};
           return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_DEPENDENCIES, &dep));
         }},
        {"device_without_acceleration", -16,
         [&] {
           adev()->accel_working = false;
           const int r = cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx));
           adev()->accel_working = true;
           return r;
         }},
        {"no_ib", -22, [&] { return cs(ctx, chunks().raw(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, 0, pl.block)); }},
        {"user_fence_8k_buffer", -22,
         [&] { return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_FENCE, &f8k)); }},
        {"user_fence_offset_4092", -22,
         [&] { return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_FENCE, &f_end)); }},
        {"two_rings", -22,
         [&] { return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_IB, &ring1)); }},
        {"kind_without_rings", -22, [&] { return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &compute)); }},
        {"list_handle_and_inline_list", -22,
         [&] {
           return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_BO_HANDLES, &inline_list),
                     nullptr, list_h);
         }},
        {"unknown_list", -2, [&] { return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx), nullptr, list_h + 5); }},
        {"unknown_wait_syncobj", -2,
         [&] {
           const drm_zeduve_cs_chunk_sem s{777};
           return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &s));
         }},
        {"unknown_signal_syncobj", -22,
         [&] {
           const drm_zeduve_cs_chunk_sem s{777};
           return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_SYNCOBJ_OUT, &s));
         }},
        {"two_user_fences", -22,
         [&] {
           const drm_zeduve_cs_chunk_fence ok{uf4k, 0};
           return cs(ctx, chunks()
                              .add(ZEDUVE_CHUNK_ID_IB, &gfx)
                              .add(ZEDUVE_CHUNK_ID_FENCE, &ok)
                              .add(ZEDUVE_CHUNK_ID_FENCE, &ok));
         }},
        {"two_inline_lists", -22,
         [&] {
           return cs(ctx, chunks()
                              .add(ZEDUVE_CHUNK_ID_IB, &gfx)
                              .add(ZEDUVE_CHUNK_ID_BO_HANDLES, &inline_list)
                              .add(ZEDUVE_CHUNK_ID_BO_HANDLES, &inline_list));
         }},
        {"two_signal_lists", -22,
         [&] {
           const u32 h = syncobj();
           const drm_zeduve_cs_chunk_sem s{h};
           return cs(ctx, chunks()
                              .add(ZEDUVE_CHUNK_ID_IB, &gfx)
                              .add(ZEDUVE_CHUNK_ID_SYNCOBJ_OUT, &s)
                              .add(ZEDUVE_CHUNK_ID_SYNCOBJ_OUT, &s));
         }},
        {"future_dependency", -22,
         [&] {
           const drm_zeduve_cs_chunk_dep d{0, 0, 0, ctx, 40};
           return cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &gfx).add(ZEDUVE_CHUNK_ID_DEPENDENCIES, &d));
         }},
    };
    for (const Case& k : cases) EXPECT_EQ(k.run(), k.ret) << k.name;
    EXPECT_EQ(rings[0].engine->ibs_run(), 0u);
    EXPECT_EQ(zeduve_job_live(), 0);
    // The kernel block is untouched.
    for (u32 i = 0; i < fuzzplaces::kKernelGuard; ++i)
      ASSERT_EQ(fuzzplaces::kernel_guard[i], u8(0xC5 ^ i)) << i;
  });
}

namespace {

// A submission whose context's fence slots have wrapped round to a job that
// waits for a dependency on the first ring (another context's last job
// there) waits as long as that ring completes work, and ends with -110 once
// it completes nothing for a whole job time-out, whatever the job's own
// ring does meanwhile.
// What the second context's first job waits for.
enum class Dep {
  Job,        // the first context's last job on the first ring
  GatedJob,   // that job, which itself waits for a fence of no ring (signalled after 25 s)
  Gate,       // a fence of no ring itself (signalled after 25 s)
  RingFence,  // a fence the first ring emits without a job
  Cancelled,  // a kernel job queued behind the first ring's hung work, cancelled after 4 s
};
struct SlotCase {
  const char* name;
  Dep dep;
  bool dependency_hung;   // the first ring's engine stalls (else: slow, 4 s a job)
  bool own_ring_busy;     // the second ring completes a kernel job every second, for 60 s
  bool own_ring_hung;     // the second ring's engine stalls
  int expect;
  u64 min_ms, max_ms;     // how long the submission waited
  u64 own_latency_ns = 0; // the second ring's time per job (0: the test rings' own)
  // The second ring's scheduler takes up the job's dependency before the
  // wait begins (else the wait begins first, while the job's own ring, idle,
  // still counts as the one that holds it).
  bool taken_up_first = false;
};
class SlotBehindDependency : public SubmitTwoRings, public ::testing::WithParamInterface<SlotCase> {};

struct OwnRingWork {
  zeduve_device* adev;
  drm_sched_entity* entity;
  volatile bool stop = false;
  volatile bool ended = false;
  u32 done = 0;
};
int own_ring_work(void* data) {
  auto* w = static_cast<OwnRingWork*>(data);
  for (int i = 0; i < 60 && !w->stop; ++i) {
    dma_fence* f = rt::submit(w->adev, w->entity);
    if (f && dma_fence_wait_timeout(f, false, 50) > 0) ++w->done;
    dma_fence_put(f);
    schedule_timeout_uninterruptible(100);
  }
  w->ended = true;
  return 0;
}

int open_gate_later(void* data) {
  schedule_timeout_uninterruptible(2500);
  dma_fence_signal(static_cast<dma_fence*>(data));
  return 0;
}

// Destroys the kernel entity after 4 s: the job it still holds (behind the
// hung ones its ring holds) is cancelled, its fence signalled with an error.
struct CancelLater {
  drm_sched_entity* entity;
  volatile bool ended = false;
};
int cancel_later(void* data) {
  auto* c = static_cast<CancelLater*>(data);
  schedule_timeout_uninterruptible(400);
  drm_sched_entity_destroy(c->entity);
  c->ended = true;
  return 0;
}

// Lifts the stalls after 60 s, so that a wait that no longer ends by
// itself still returns (with the wrong answer) rather than hanging the run.
struct StallGuard {
  rt::TestRing* rings;
  volatile bool stop = false;
  volatile bool ended = false;
};
int lift_stalls_later(void* data) {
  auto* g = static_cast<StallGuard*>(data);
  for (int i = 0; i < 600 && !g->stop; ++i) schedule_timeout_uninterruptible(10);
  if (!g->stop)
    for (int r = 0; r < 2; ++r) {
      g->rings[r].engine->fault().stall = false;
      g->rings[r].engine->kick();
    }
  g->ended = true;
  return 0;
}

}  // namespace

TEST_P(SlotBehindDependency, the_slot_wait_follows_the_ring_of_the_dependency) {
  const SlotCase& c = GetParam();
  as_program([&] {
    zeduve_device* a = adev();
    const int recovery = zeduve_gpu_recovery;
    zeduve_gpu_recovery = 0;
    zeduve_bo* code = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    u64 code_bus = 0;
    u8* host = placed(code, &code_bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, code_bus + 1024, 0x7777);
    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h}, &list), 0);
    const drm_zeduve_cs_chunk_ib one = ib(code_bus, 20);

    // The dependency: the first context's work on the first ring.
    const u32 dep_ctx = new_ctx(), ctx = new_ctx();
    if (c.dependency_hung) rings[0].engine->fault().stall = true;
    else rings[0].engine->latency_ns = 4'000'000'000ull;
    if (c.own_ring_hung) rings[1].engine->fault().stall = true;
    StallGuard guard{rings};
    task_record* gt = kthread_create(lift_stalls_later, &guard, -1, "lift_stalls");
    ASSERT_FALSE(IS_ERR(gt));
    wake_up_process(gt);
    if (c.own_latency_ns) rings[1].engine->latency_ns = c.own_latency_ns;
    u64 dep_seq = 0;
    dma_fence* gate = nullptr;
    dma_fence* ring_fence = nullptr;
    auto first = chunks().add(ZEDUVE_CHUNK_ID_IB, &one);
    // Cancelled: two kernel jobs of one entity fill the first ring's
    // hardware queue and hang there; a job of another entity, the
    // dependency, waits for room behind them.
    drm_gpu_scheduler* first_ring[1] = {&rings[0].ring.sched};
    drm_sched_entity hung_entity, kernel_entity;
    CancelLater cancel{&kernel_entity, true};
    dma_fence* kernel_jobs[3] = {};
    if (c.dep == Dep::Cancelled) {
      ASSERT_EQ(drm_sched_entity_init(&hung_entity, DRM_SCHED_PRIORITY_KERNEL, first_ring, 1, nullptr), 0);
      ASSERT_EQ(drm_sched_entity_init(&kernel_entity, DRM_SCHED_PRIORITY_KERNEL, first_ring, 1, nullptr), 0);
      const u64 before = rings[0].ring.fence_drv.sync_seq;
      kernel_jobs[0] = rt::submit(a, &hung_entity);
      kernel_jobs[1] = rt::submit(a, &hung_entity);
      ASSERT_TRUE(rt::wait_until([&] { return rings[0].ring.fence_drv.sync_seq == before + 2; }, 100));
      kernel_jobs[2] = rt::submit(a, &kernel_entity);
      schedule_timeout_uninterruptible(5);
      ASSERT_EQ(rings[0].ring.fence_drv.sync_seq, before + 2) << "the third job waits for room";
      cancel.ended = false;
      task_record* t = kthread_create(cancel_later, &cancel, -1, "cancel_later");
      ASSERT_FALSE(IS_ERR(t));
      wake_up_process(t);
    } else if (c.dep == Dep::GatedJob) {
      // Its first job waits for the gate, so nothing is pending on its ring.
      rings[0].engine->latency_ns = 100'000;
      gate = st::make_gate();
      const drm_zeduve_cs_chunk_sem in{syncobj(gate)};
      ASSERT_EQ(cs(dep_ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &one).add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &in), &dep_seq,
                   list.out.list_handle),
                0);
      task_record* g = kthread_create(open_gate_later, gate, -1, "open_gate");
      ASSERT_FALSE(IS_ERR(g));
      wake_up_process(g);
    } else {
      // (Also where the second context does not wait for it: it keeps the
      // first ring the busier, so the second context goes to the second.)
      for (int i = 0; i < (c.dependency_hung ? 1 : 5); ++i)
        ASSERT_EQ(cs(dep_ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &one), &dep_seq, list.out.list_handle), 0);
    }
    // The second context lands on the second ring; its first job waits for
    // the dependency, the rest of its slots fill behind it.
    const drm_zeduve_cs_chunk_dep dep{0, 0, 0, dep_ctx, dep_seq};
    drm_zeduve_cs_chunk_sem sem{};
    if (c.dep == Dep::Job || c.dep == Dep::GatedJob) {
      first.add(ZEDUVE_CHUNK_ID_DEPENDENCIES, &dep);
    } else if (c.dep == Dep::Gate) {
      gate = st::make_gate();
      sem.handle = syncobj(gate);
      first.add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &sem);
      task_record* g = kthread_create(open_gate_later, gate, -1, "open_gate");
      ASSERT_FALSE(IS_ERR(g));
      wake_up_process(g);
    } else if (c.dep == Dep::Cancelled) {
      sem.handle = syncobj(kernel_jobs[2]);
      first.add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &sem);
    } else {
      ASSERT_EQ(rings[0].ring.idx, 0u) << "the device's first ring";
      ASSERT_EQ(rt::emit_fence(&rings[0].ring, &ring_fence), 0);
      sem.handle = syncobj(ring_fence);
      first.add(ZEDUVE_CHUNK_ID_SYNCOBJ_IN, &sem);
    }
    u64 seq = 0;
    ASSERT_EQ(cs(ctx, first, &seq, list.out.list_handle), 0);
    for (u32 i = 1; i < zeduve_ctx_fence_slots(); ++i)
      ASSERT_EQ(cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &one), &seq, list.out.list_handle), 0) << i;
    EXPECT_EQ(rings[1].ring.fence_drv.sync_seq, 0u) << "nothing of the second context reached its ring";

    // Meanwhile the second ring completes a kernel job every second, or
    // nothing.
    drm_gpu_scheduler* own[1] = {&rings[1].ring.sched};
    drm_sched_entity k;
    ASSERT_EQ(drm_sched_entity_init(&k, DRM_SCHED_PRIORITY_KERNEL, own, 1, nullptr), 0);
    OwnRingWork w{a, &k};
    if (c.own_ring_busy) {
      task_record* t = kthread_create(own_ring_work, &w, -1, "own_ring_work");
      ASSERT_FALSE(IS_ERR(t));
      wake_up_process(t);
    } else {
      w.ended = true;
    }

    if (c.taken_up_first) schedule_timeout_uninterruptible(1);
    const u64 t0 = ktime_get_ns();
    const int r = cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &one), &seq, list.out.list_handle);
    const u64 waited_ms = (ktime_get_ns() - t0) / 1'000'000;
    EXPECT_EQ(r, c.expect);
    EXPECT_GE(waited_ms, c.min_ms);
    EXPECT_LE(waited_ms, c.max_ms);
    if (c.own_ring_busy) EXPECT_GT(w.done, 0u) << "the second ring completed work meanwhile";

    w.stop = true;
    ASSERT_TRUE(rt::wait_until([&] { return w.ended; }, 300));
    guard.stop = true;
    ASSERT_TRUE(rt::wait_until([&] { return guard.ended; }, 300));
    for (rt::TestRing& t : rings) {
      t.engine->fault().stall = false;
      t.engine->latency_ns = 100'000;
      t.engine->kick();
    }
    u64 status = 9;
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(60000), &status), 0);
    EXPECT_EQ(status, 0u);
    if (dep_seq) {
      EXPECT_EQ(wait_cs(dep_ctx, dep_seq, in_ms(60000), &status), 0);
      EXPECT_EQ(status, 0u);
    }
    drm_sched_entity_destroy(&k);
    ASSERT_TRUE(rt::wait_until([&] { return cancel.ended; }, 300));
    if (c.dep == Dep::Cancelled) drm_sched_entity_destroy(&hung_entity);
    if (c.dep == Dep::Cancelled) EXPECT_NE(kernel_jobs[2]->error, 0) << "the cancelled job";
    for (dma_fence* f : kernel_jobs) {
      if (f) EXPECT_GT(dma_fence_wait_timeout(f, false, 6000), 0);
      dma_fence_put(f);
    }
    if (ring_fence) EXPECT_GT(dma_fence_wait_timeout(ring_fence, false, 6000), 0);
    dma_fence_put(ring_fence);
    dma_fence_put(gate);
    zeduve_gpu_recovery = recovery;
  });
}

// The time-out of the test rings is 10 s.
INSTANTIATE_TEST_SUITE_P(
    slots, SlotBehindDependency,
    ::testing::Values(
        // Five jobs of 4 s: none is hung, the last ends after 20 s, while
        // the job's own ring has nothing to do.
        SlotCase{"slow_dependency", Dep::Job, false, false, false, 0, 15'000, 30'000},
        // Its ring has nothing pending while the dependency waits for a
        // fence of no ring: not hung, the wait goes on until the gate.
        SlotCase{"gated_dependency", Dep::GatedJob, false, false, false, 0, 24'000, 30'000},
        // The second ring's work does not stretch the wait: one time-out.
        SlotCase{"hung_dependency", Dep::Job, true, true, false, -ETIMEDOUT, 10'000, 20'500},
        // A fence the first ring emitted itself, no job behind it: its ring
        // is found by the fence's own timeline, and it is hung.
        SlotCase{"hung_ring_fence", Dep::RingFence, true, true, false, -ETIMEDOUT, 10'000, 20'500},
        // A fence of no ring, then the job's own ring hung: the wait goes on
        // while the job waits for the gate, and ends one time-out after the
        // job reached its ring.
        SlotCase{"gate_then_own_ring_hung", Dep::Gate, false, false, true, -ETIMEDOUT, 35'000, 45'500},
        // The dependency, queued behind the hung first ring's work, is
        // cancelled after 5 s; the job then reaches its own ring, which
        // takes 8 s a job: the hung ring's counter no longer holds the job,
        // and the wait ends when the job does.
        SlotCase{"dependency_cancelled_on_a_hung_ring", Dep::Cancelled, true, false, false, 0, 12'000, 16'000,
                 8'000'000'000ull, true},
        // The same, the wait begun before the scheduler took up the
        // dependency: the job's own ring, idle until the job reaches it
        // after 5 s, starts no time-out window before, so the job is not
        // refused 10 s into the wait with 5 s of its 8 done.
        SlotCase{"dependency_cancelled_before_it_was_taken_up", Dep::Cancelled, true, false, false, 0, 12'000,
                 16'000, 8'000'000'000ull},
        // And with the job's own ring hung: refused one time-out after the
        // job reached it, neither one time-out after the wait began nor one
        // after the window of the hung first ring it left would have ended.
        SlotCase{"dependency_cancelled_then_own_ring_hung", Dep::Cancelled, true, false, true, -ETIMEDOUT, 14'900,
                 15'500}),
    [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

namespace {

// A VCN 3.0 create message of one descriptor whose creation parameters
// (16 bytes at 0x28) hold `codec`, in a buffer of `bytes`.
std::vector<u8> vcn3_create_msg(u32 codec, u32 bytes = 4096) {
  std::vector<u32> w(bytes / 4, 0);
  w[0] = 0x28;
  w[1] = 0x38;
  w[2] = 1;
  w[4] = 1;
  w[6] = 1;
  w[7] = 0x28;
  w[8] = 0x10;
  w[0x28 / 4] = codec;
  std::vector<u8> b(bytes);
  memcpy(b.data(), w.data(), bytes);
  return b;
}

}  // namespace

// The VCN 3.0 decode-message check of a submission on a later instance's
// decode ring: each message the IB points at is found through the program's
// VM mapping of a buffer this request reserved, must be 8-byte aligned and
// hold at least 4 dwords before the mapping's end; a codec only the first
// instance decodes moves the request's entity there, the others leave it.
TEST_F(Submit, vcn3_decode_messages_are_found_through_the_vm_and_checked) {
  as_program([&] {
    zeduve_device* a = adev();
    zeduve_bo* msg = nullptr;
    (void)gem(8192, ZEDUVE_GEM_DOMAIN_GTT, &msg);
    ASSERT_NE(msg, nullptr);
    auto* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
    zeduve_bo_va* bo_va = zeduve_vm_bo_find(&fpriv->vm, msg);
    ASSERT_NE(bo_va, nullptr);
    constexpr u64 kVa = 2ull << 20;
    const u64 saved_max_pfn = a->vm_manager.max_pfn;
    if (!saved_max_pfn) a->vm_manager.max_pfn = 1u << 20;
    ASSERT_EQ(ttm_bo_reserve(&msg->tbo, false, false, nullptr), 0);
    const int mapped = zeduve_vm_bo_map(a, bo_va, kVa, 0, 8192, ZEDUVE_PTE_READABLE);
    // Codec 7 at 0x100, a codec of the first instance (0) at 0x1000.
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_kmap(msg, &cpu), 0);
    const std::vector<u8> m7 = vcn3_create_msg(7, 0xF00), m0 = vcn3_create_msg(0, 0x1000);
    memcpy(static_cast<u8*>(cpu) + 0x100, m7.data(), m7.size());
    memcpy(static_cast<u8*>(cpu) + 0x1000, m0.data(), m0.size());
    zeduve_bo_kunmap(msg);
    ttm_bo_unreserve(&msg->tbo);
    a->vm_manager.max_pfn = saved_max_pfn;
    ASSERT_EQ(mapped, 0);

    // The ring is a second instance's; the first instance's decode list.
    zeduve_ring* ring = &rings[0].ring;
    const u32 saved_me = ring->me;
    const zeduve_vcn_reg saved_internal = a->vcn.internal;
    zeduve_gpu_sched_list& list = a->gpu_sched[ZEDUVE_RING_TYPE_VCN_DEC][1];
    const zeduve_gpu_sched_list saved_list = list;
    ring->me = 1;
    constexpr u32 D0 = 0x504, D1 = 0x505, CMD = 0x503;
    a->vcn.internal.data0 = D0;
    a->vcn.internal.data1 = D1;
    a->vcn.internal.cmd = CMD;
    drm_gpu_scheduler first = {};
    list.sched[0] = &first;
    list.num_scheds = 1;

    struct Case {
      const char* name;
      u64 addr;
      int ret;
      const char* line;   // the error line, or null
      bool pinned;
    } cases[] = {
        {"codec 7 decodes anywhere", kVa + 0x100, 0, nullptr, false},
        {"codec 0 moves to the first instance", kVa + 0x1000, 0, nullptr, true},
        {"unmapped", kVa + 0x10000, -EINVAL, "*ERROR* Can't find BO for addr 0x00210000", false},
        {"unaligned", kVa + 0x104, -EINVAL, "*ERROR* VCN messages must be 8 byte aligned!", false},
        {"past the end", kVa + 8192 - 8, -EINVAL, "*ERROR* VCN messages must be at least 4 DWORDs!", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      drm_gpu_scheduler* scheds[1] = {&ring->sched};
      drm_sched_entity e{};
      ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, scheds, 1, nullptr), 0);
      drm_sched_rq rq{};
      rq.sched = &ring->sched;
      e.rq = &rq;
      zeduve_cs_parser p{};
      p.adev = a;
      p.filp = file;
      p.entity = &e;
      ww_acquire_init(&p.ticket, &reservation_ww_class);
      ASSERT_EQ(ttm_bo_reserve(&msg->tbo, false, false, &p.ticket), 0);
      msg->flags &= ~ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
      u32 words[] = {D0, u32(c.addr), D1, u32(c.addr >> 32), CMD, 0};
      zeduve_ib ib{};
      ib.ptr = words;
      ib.length_dw = 6;
      const size_t from = board.machine->board_lines().size();
      EXPECT_EQ(vcn_v3_0_dec_ring_patch_cs_in_place(&p, nullptr, &ib), c.ret);
      const std::vector<std::string> all = board.machine->board_lines();
      const std::vector<std::string> lines(all.begin() + long(from), all.end());
      EXPECT_EQ(lines.size(), c.line ? 1u : 0u);
      if (c.line && !lines.empty()) EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
      EXPECT_EQ(e.sched_list == list.sched, c.pinned);
      EXPECT_EQ(bool(msg->flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED), c.ret == 0);
      ttm_bo_unreserve(&msg->tbo);
      ww_acquire_fini(&p.ticket);
      e.rq = nullptr;
      drm_sched_entity_destroy(&e);
    }
    ring->me = saved_me;
    a->vcn.internal = saved_internal;
    list = saved_list;
  });
}

// A timeline wait names a point of a timeline object: the submission waits
// for the fence of that point (and a point that was passed for the one
// that follows it), while a point past the timeline's end is refused with
// the lookup error and nothing is queued.
TEST_F(Submit, a_timeline_wait_waits_for_the_point_and_refuses_a_point_not_yet_there) {
  as_program([&] {
    const u32 ctx = new_ctx();
    zeduve_bo* code = nullptr;
    const u32 code_h = gem(4096, ZEDUVE_GEM_DOMAIN_GTT, &code);
    u64 bus = 0;
    u8* host = placed(code, &bus);
    ASSERT_NE(host, nullptr);
    write_ib(host, bus + 1024, 0x3333);
    write_ib(host + 64, bus + 1028, 0x4444);
    drm_zeduve_bo_list list{};
    ASSERT_EQ(bo_list_of({code_h}, &list), 0);

    // Points 2 (already signalled) and 4 (a gate) of one timeline.
    const u32 tl = syncobj();
    drm_syncobj* s = drm_syncobj_find(file, tl);
    ASSERT_NE(s, nullptr);
    dma_fence* done = st::make_gate();
    dma_fence_signal(done);
    dma_fence* gate = st::make_gate();
    drm_syncobj_add_point(s, static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL)), done, 2);
    drm_syncobj_add_point(s, static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL)), gate, 4);
    drm_syncobj_put(s);
    dma_fence_put(done);

    const drm_zeduve_cs_chunk_ib first = ib(bus, 20), second = ib(bus + 64, 20);
    // Past the end of the timeline: refused, the lookup error logged.
    const drm_zeduve_cs_chunk_syncobj late{tl, 0, 7};
    EXPECT_EQ(cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &first).add(ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT, &late)), -22);
    EXPECT_EQ(board.lines_with("syncobj " + std::to_string(tl) + " failed to find fence @ 7 (-22)!").size(), 1u);

    // Point 2 has signalled: the first submission runs at once.
    const drm_zeduve_cs_chunk_syncobj two{tl, 0, 2};
    u64 seq = 0, status = 9;
    ASSERT_EQ(cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &first).add(ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT, &two), &seq,
                 list.out.list_handle),
              0);
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(rings[0].engine->ibs_run(), 1u);
    EXPECT_EQ(word(host + 1024), 0x3333u);

    // Point 3 is served by point 4's gate: nothing runs before it signals.
    const drm_zeduve_cs_chunk_syncobj three{tl, 0, 3};
    ASSERT_EQ(cs(ctx, chunks().add(ZEDUVE_CHUNK_ID_IB, &second).add(ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT, &three), &seq,
                 list.out.list_handle),
              0);
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(50), &status), 0);
    EXPECT_EQ(status, 1u) << "ran before its timeline point signalled";
    EXPECT_EQ(rings[0].engine->ibs_run(), 1u);
    dma_fence_signal(gate);
    dma_fence_put(gate);
    EXPECT_EQ(wait_cs(ctx, seq, in_ms(2000), &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(rings[0].engine->ibs_run(), 2u);
    EXPECT_EQ(word(host + 1028), 0x4444u);
  });
}
