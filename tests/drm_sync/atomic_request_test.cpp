// The ATOMIC request through the dispatcher on an atomic-capable file of a
// helper-driven display: commits with page-flip events, test-only checks,
// the refusals and the checked reads of the program's arrays.
#include <string>

#include "include/drm/drm_atomic_uapi.h"
#include "include/drm/drm_mode_object.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/slab.h"
#include "tests/atomic/helper_fixture.h"

using namespace orv;
using namespace helpertest;

namespace {

constexpr u32 NR_ATOMIC = 0xBC;

// Each test calls up_request() first and down_request() last, inside on_board(). In between, fb[0]
// is the framebuffer on screen and fb[1] is the change a request asks for, so shown() == fb[0]
// afterwards means nothing was applied.
class AtomicRequestTest : public kmstest::KmsTest {
 public:
  hook_log hooks;
  helper_display* hd = nullptr;
  drm_framebuffer* fb[2] = {};
  drm_display_mode mode = mode_1080p();
  drm_file* file = nullptr;

  void up_request() {
    hlog = &hooks;
    make_device(&helpertest::kDriver);
    hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
    build_display(dev, hd, 1);
    for (auto*& f : fb) {
      f = make_fb(dev, 1920, 1080);
      ASSERT_FALSE(IS_ERR(f));
    }
    // Light the display from the kernel first.
    drm_modeset_acquire_ctx ctx;
    // The context collects the modeset locks that light() and the commit take. It must outlive
    // both, and the locks are dropped before it is finished.
    drm_modeset_acquire_init(&ctx, 0);
    drm_atomic_state* s = drm_atomic_state_alloc(dev);
    s->acquire_ctx = &ctx;
    ASSERT_EQ(light(s, hd, 0, &mode, fb[0]), 0);
    ASSERT_EQ(drm_atomic_commit(s), 0);
    // The commit does not consume the caller's reference, so it is put here.
    drm_atomic_state_put(s);
    drm_modeset_drop_locks(&ctx);
    drm_modeset_acquire_fini(&ctx);
    file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(file));
    // The capabilities are set directly on the file instead of through a client request. The
    // atomic flag is what the dispatcher's "atomic cap not enabled" refusal looks at.
    file->universal_planes = true;
    file->atomic = true;
  }
  void down_request() {
    // Commit work still queued may use the file, the framebuffers and the device, so it has to
    // finish before any of them goes. hd is freed last of these because the device's mode objects
    // are embedded in it.
    flush_workqueue(system_unbound_wq);
    drm_release_file(file);
    for (drm_framebuffer* f : fb) drm_framebuffer_put(f);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(hd);
    drm_core_exit();
  }

  // Program arrays for one object with the given properties.
  struct arrays {
    // The arrays of the request are flat: object i takes the next counts[i] entries of props and
    // values, which run in parallel across all objects.
    u32 *objs, *counts, *props;
    u64* values;
  };
  // Fills in a single object. With {{fb_prop(), 42}} this gives counts[0] = 1, props[0] = the
  // FB_ID property and values[0] = 42.
  arrays one_object(u32 obj, std::initializer_list<std::pair<u32, u64>> props) {
    arrays a{user<u32>(16), user<u32>(16), user<u32>(64), user<u64>(128)};
    a.objs[0] = obj;
    a.counts[0] = static_cast<u32>(props.size());
    int i = 0;
    for (auto [p, v] : props) {
      a.props[i] = p;
      a.values[i++] = v;
    }
    return a;
  }
  // The object count is a parameter of its own so that a test can claim more objects than the
  // arrays hold, or none. The user_data pattern must come back unchanged in the flip event.
  drm_mode_atomic record(const arrays& a, u32 flags, u32 count = 1) {
    drm_mode_atomic r{};
    r.flags = flags;
    r.count_objs = count;
    r.objs_ptr = addr(a.objs);
    r.count_props_ptr = addr(a.counts);
    r.props_ptr = addr(a.props);
    r.prop_values_ptr = addr(a.values);
    r.user_data = 0x1122334455667788ull;
    return r;
  }
  u32 fb_prop() const { return dev->mode_config.prop_fb_id->base.id; }
  // Reads the plane's current software state, which a test-only or refused request must leave
  // alone.
  drm_framebuffer* shown() const { return hd->primary[0].state->fb; }
  // drm_read() needs a buffer in program memory, so the data goes through one. On an error or an
  // empty result, out stays as it was.
  long read_events(void* out, size_t n) {
    u8* buf = user<u8>(n);
    const long r = drm_read(file, user_ptr<void>(buf), n);
    if (r > 0) memcpy(out, buf, static_cast<size_t>(r));
    return r;
  }
};

TEST_F(AtomicRequestTest, commit_with_page_flip_event_delivers_the_event) {
  on_board([&] {
    up_request();
    // Makes a read of an empty event queue return -EAGAIN instead of waiting.
    file->nonblock = true;
    for (u32 extra : {0u, DRM_MODE_ATOMIC_NONBLOCK}) {
      // Always flips to the framebuffer not shown: the blocking pass goes from fb[0] to fb[1], the
      // nonblocking pass back to fb[0].
      drm_framebuffer* to = shown() == fb[0] ? fb[1] : fb[0];
      arrays a = one_object(hd->primary[0].base.id, {{fb_prop(), to->base.id}});
      drm_mode_atomic r = record(a, DRM_MODE_PAGE_FLIP_EVENT | extra);
      ASSERT_EQ(request(file, NR_ATOMIC, &r), 0) << extra;
      // A nonblocking commit finishes on this workqueue, so its event is certain to be there only
      // after the flush.
      flush_workqueue(system_unbound_wq);
      EXPECT_EQ(shown(), to);
      drm_event_vblank ev[2]{};
      // There is room for two events (64 bytes), so a result of 32 shows that exactly one was
      // queued.
      ASSERT_EQ(read_events(ev, sizeof(ev)), 32) << extra;
      EXPECT_EQ(ev[0].base.type, DRM_EVENT_FLIP_COMPLETE);
      EXPECT_EQ(ev[0].base.length, 32u);
      EXPECT_EQ(ev[0].user_data, 0x1122334455667788ull);
      EXPECT_EQ(ev[0].crtc_id, hd->crtc[0].base.id);
      // A pending event takes its 32 bytes from the file's 4096; reading it gives them back.
      EXPECT_EQ(file->event_space, 4096);
    }
    // Without the event flag nothing is queued.
    arrays a = one_object(hd->primary[0].base.id, {{fb_prop(), fb[0]->base.id}});
    drm_mode_atomic r = record(a, 0);
    ASSERT_EQ(request(file, NR_ATOMIC, &r), 0);
    EXPECT_EQ(shown(), fb[0]);
    drm_event_vblank ev{};
    EXPECT_EQ(read_events(&ev, sizeof(ev)), -EAGAIN);
    // Test-only checks and changes nothing; an empty request commits.
    a = one_object(hd->primary[0].base.id, {{fb_prop(), fb[1]->base.id}});
    r = record(a, DRM_MODE_ATOMIC_TEST_ONLY);
    EXPECT_EQ(request(file, NR_ATOMIC, &r), 0);
    EXPECT_EQ(shown(), fb[0]);
    r = record(a, 0, 0);
    EXPECT_EQ(request(file, NR_ATOMIC, &r), 0);
    down_request();
  });
}

TEST_F(AtomicRequestTest, refusals_apply_nothing) {
  on_board([&] {
    up_request();
    // Debug messages reach the board only at this console level and with the atomic category on;
    // the message checks below depend on both.
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    struct refusal {
      const char* name;
      u32 flags;
      u64 reserved;
      bool no_cap;
      int count;
      u32 obj;  // 0: the primary plane
      u32 prop; // 0: FB_ID
      long want;
      const char* message;
    };
    const u32 encoder = hd->encoder[0].base.id;
    // Each row breaks one rule. An event request with no objects has no CRTC to deliver the event
    // for, whereas the same empty request without the flag succeeds. The encoder does exist, but
    // having no properties it gets the same -ENOENT as an unknown id.
    const refusal cases[] = {
        {"no_atomic_cap", 0, 0, true, 1, 0, 0, -EINVAL, "commit failed: atomic cap not enabled"},
        {"unknown_flag", 0x800, 0, false, 1, 0, 0, -EINVAL, "commit failed: invalid flag"},
        {"reserved", 0, 1, false, 1, 0, 0, -EINVAL, "commit failed: reserved field set"},
        {"async", DRM_MODE_PAGE_FLIP_ASYNC, 0, false, 1, 0, 0, -EINVAL,
         "commit failed: invalid flag DRM_MODE_PAGE_FLIP_ASYNC"},
        {"test_only_event", DRM_MODE_ATOMIC_TEST_ONLY | DRM_MODE_PAGE_FLIP_EVENT, 0, false, 1, 0, 0, -EINVAL,
         "commit failed: page-flip event requested with test-only commit"},
        {"event_without_crtc", DRM_MODE_PAGE_FLIP_EVENT, 0, false, 0, 0, 0, -EINVAL, nullptr},
        {"unknown_object", 0, 0, false, 1, 999, 0, -ENOENT, nullptr},
        {"object_without_properties", 0, 0, false, 1, encoder, 0, -ENOENT, nullptr},
        {"unknown_property", 0, 0, false, 1, 0, 999, -ENOENT, nullptr},
    };
    for (const refusal& c : cases) {
      SCOPED_TRACE(c.name);
      file->atomic = !c.no_cap;
      arrays a = one_object(c.obj ? c.obj : hd->primary[0].base.id, {{c.prop ? c.prop : fb_prop(), fb[1]->base.id}});
      drm_mode_atomic r = record(a, c.flags, static_cast<u32>(c.count));
      r.reserved = c.reserved;
      // The board keeps the text of earlier cases, so the search starts where this case's output
      // begins.
      const size_t before = machine.board().size();
      EXPECT_EQ(request(file, NR_ATOMIC, &r), c.want);
      if (c.message) EXPECT_NE(machine.board().find(c.message, before), std::string::npos);
      EXPECT_EQ(shown(), fb[0]);
      EXPECT_EQ(file->event_space, 4096);
    }
    drm_debug_mask = 0;
    file->atomic = true;
    // Not an atomic driver: -95.
    dev->driver_features &= ~DRIVER_ATOMIC;
    arrays a = one_object(hd->primary[0].base.id, {{fb_prop(), fb[1]->base.id}});
    drm_mode_atomic r = record(a, 0);
    EXPECT_EQ(request(file, NR_ATOMIC, &r), -EOPNOTSUPP);
    dev->driver_features |= DRIVER_ATOMIC;
    down_request();
  });
}

TEST_F(AtomicRequestTest, bad_pointers_and_counts_are_refused_with_nothing_applied) {
  on_board([&] {
    up_request();
    const u64 kernel = 0x80000000u, above_4g = 0x1'0000'0000ull;
    struct bad {
      const char* name;
      // Overwrites one of the four array pointers and leaves the other three valid, so the failure
      // comes from that array alone.
      void (*spoil)(drm_mode_atomic* r, u64 where);
    };
    const bad cases[] = {
        {"objects", [](drm_mode_atomic* r, u64 w) { r->objs_ptr = w; }},
        {"counts", [](drm_mode_atomic* r, u64 w) { r->count_props_ptr = w; }},
        {"property_ids", [](drm_mode_atomic* r, u64 w) { r->props_ptr = w; }},
        {"values", [](drm_mode_atomic* r, u64 w) { r->prop_values_ptr = w; }},
    };
    for (const bad& c : cases) {
      for (u64 where : {u64{0}, kernel, above_4g}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(where));
        arrays a = one_object(hd->primary[0].base.id, {{fb_prop(), fb[1]->base.id}});
        // The event flag is set so that the check of event_space also covers an event reserved
        // before the fault.
        drm_mode_atomic r = record(a, DRM_MODE_PAGE_FLIP_EVENT);
        c.spoil(&r, where);
        EXPECT_EQ(request(file, NR_ATOMIC, &r), -EFAULT);
        EXPECT_EQ(shown(), fb[0]);
        EXPECT_EQ(file->event_space, 4096);
      }
    }
    // Counts larger than the arrays: the first element past the program's
    // block is unreadable, and nothing of the request is applied.
    u8* block = user<u8>(4096);
    // The only valid id fills the last four bytes of the block, so element 1 already starts past
    // its end.
    u32* last_obj = reinterpret_cast<u32*>(block + 4096 - 4);
    *last_obj = hd->primary[0].base.id;
    // In 32-bit arithmetic 0x40000000 * 4 wraps to 0 and 0xffffffff * 4 to 0xfffffffc. A size
    // computed that way would hide the overrun, yet the answer must still be -EFAULT.
    for (u32 count : {2u, 0x40000000u, 0xffffffffu}) {
      arrays a = one_object(hd->primary[0].base.id, {{fb_prop(), fb[1]->base.id}});
      drm_mode_atomic r = record(a, 0, count);
      r.objs_ptr = addr(last_obj);
      EXPECT_EQ(request(file, NR_ATOMIC, &r), -EFAULT) << count;
      EXPECT_EQ(shown(), fb[0]);
      // The same with the property count: the second property id lies
      // past the end of its block.
      u8* pblock = user<u8>(4096);
      u8* vblock = user<u8>(4096);
      u32* last_prop = reinterpret_cast<u32*>(pblock + 4096 - 4);
      u64* last_value = reinterpret_cast<u64*>(vblock + 4096 - 8);
      *last_prop = fb_prop();
      *last_value = fb[1]->base.id;
      // Now the object is valid and its first property is a good one. The fault comes at the
      // second, and the first must not take effect.
      a.counts[0] = count;
      r = record(a, 0, 1);
      r.props_ptr = addr(last_prop);
      r.prop_values_ptr = addr(last_value);
      EXPECT_EQ(request(file, NR_ATOMIC, &r), -EFAULT) << count;
      EXPECT_EQ(shown(), fb[0]);
    }
    down_request();
  });
}

TEST_F(AtomicRequestTest, out_fence_request_fails_without_descriptors_and_leaves_minus_one) {
  on_board([&] {
    up_request();
    s32* slot = user<s32>(4);
    *slot = 7;
    const u32 out_fence = dev->mode_config.prop_out_fence_ptr->base.id;
    arrays a = user<u32>(16) ? one_object(hd->crtc[0].base.id, {{out_fence, addr(slot)}}) : arrays{};
    drm_mode_atomic r = record(a, DRM_MODE_PAGE_FLIP_EVENT);
    EXPECT_EQ(request(file, NR_ATOMIC, &r), -EMFILE);
    // The slot held 7, so the -1 was written by the request itself, although it failed.
    EXPECT_EQ(*slot, -1);
    // The event asked for along with the fence was dropped, and its space returned.
    EXPECT_EQ(file->event_space, 4096);
    drm_event_vblank ev{};
    file->nonblock = true;
    EXPECT_EQ(read_events(&ev, sizeof(ev)), -EAGAIN);
    // A slot the program cannot write is refused.
    a = one_object(hd->crtc[0].base.id, {{out_fence, 0x80000000u}});
    r = record(a, 0);
    EXPECT_EQ(request(file, NR_ATOMIC, &r), -EFAULT);
    // Without the event flag the request's event carries neither a file nor
    // (the descriptor failing) a fence; it is freed all the same.
    a = one_object(hd->crtc[0].base.id, {{out_fence, addr(slot)}});
    r = record(a, 0);
    EXPECT_EQ(request(file, NR_ATOMIC, &r), -EMFILE);
    // Index 0 is the usage before the repeated requests, index 1 the usage after them.
    u32 pages[2][KMALLOC_CLASSES], free_objects[2][KMALLOC_CLASSES];
    // Dropped fences go back after a grace period.
    rcu_barrier();
    kmalloc_class_usage(pages[0], free_objects[0]);
    // An object leaked per request would show up as 20 fewer free objects in its size class, or as
    // extra pages.
    for (int i = 0; i < 20; i++) EXPECT_EQ(request(file, NR_ATOMIC, &r), -EMFILE);
    // Without this wait, fences still in their grace period would count as in use and look like a
    // leak.
    rcu_barrier();
    kmalloc_class_usage(pages[1], free_objects[1]);
    EXPECT_EQ(0, memcmp(pages[0], pages[1], sizeof(pages[0])));
    // Equal page counts alone would miss a leak that fits into pages already allocated, so the
    // free objects are compared as well.
    for (int c = 0; c < KMALLOC_CLASSES; c++) EXPECT_EQ(free_objects[0][c], free_objects[1][c]) << "class " << c;
    down_request();
  });
}

}  // namespace
