// Framebuffers backed by GEM objects: the per-plane size check (at its exact
// boundary and where 32-bit arithmetic would wrap), references taken and
// dropped, per-plane mappings and their unwinding, the AFBC size check and
// the default plane preparation's fence.
#include <cstring>

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_gem_atomic_helper.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// A GEM object of a given size whose kernel mapping can be made to fail.
struct test_bo {
  // Embedded, so the callbacks can get from the GEM object back to its test_bo with container_of.
  drm_gem_object base;
  bool fail_vmap;
  // Mappings now open, not mappings ever made: vmap adds one and vunmap takes one off, so 0 means
  // balanced.
  int maps;
  // What vmap hands out. An object's stated size may be megabytes while this stays 64 bytes, so a
  // test that uses the mapping has to keep its offsets inside it.
  u8 bytes[64];
};
// The GEM part is released first because it lies inside the memory that kfree gives back.
void test_bo_free(drm_gem_object* obj) {
  drm_gem_object_release(obj);
  kfree(container_of(obj, test_bo, base));
}
int test_bo_vmap(drm_gem_object* obj, dma_buf_map* map) {
  test_bo* bo = container_of(obj, test_bo, base);
  // Fails before counting, so a refused mapping leaves maps unchanged and needs no vunmap.
  if (bo->fail_vmap) return -ENOMEM;
  bo->maps++;
  map->vaddr = os::os_addr(bo->bytes);
  map->is_iomem = 0;
  return 0;
}
void test_bo_vunmap(drm_gem_object* obj, dma_buf_map*) { container_of(obj, test_bo, base)->maps--; }
constexpr drm_gem_object_funcs kBoFuncs = {.free = test_bo_free, .vmap = test_bo_vmap, .vunmap = test_bo_vunmap};

spinlock_t fence_lock;
const char* fence_name(dma_fence*) { return "test"; }
constexpr dma_fence_ops kFenceOps = {.get_driver_name = fence_name, .get_timeline_name = fence_name};

class GemFb : public KmsTest {
 public:
  drm_file* file = nullptr;

  // A new object of size bytes with a handle in the file; the handle holds
  // the only reference.
  test_bo* make_bo(u32 size, u32* handle) {
    auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
    drm_gem_private_object_init(dev, &bo->base, size);
    bo->base.funcs = &kBoFuncs;
    EXPECT_EQ(drm_gem_handle_create(file, &bo->base, handle), 0);
    // Initialising gave one reference and the handle took a second. Dropping the first leaves the
    // count at 1, so the returned pointer is good as long as the handle or another reference
    // exists.
    drm_gem_object_put(&bo->base);
    return bo;
  }
  void start() {
    up();
    console_set_level(7);
    // Turns on the KMS debug messages, which the tests look for in the board's output. The mask is
    // global, so stop() clears it again.
    drm_debug_mask = DRM_UT_KMS;
    file = drm_open_minor(0);
  }
  void stop() {
    drm_debug_mask = 0;
    // Closing the file drops its handles and with them the last references to objects from
    // make_bo. That has to happen while the device still exists, so it comes before down().
    drm_release_file(file);
    down();
  }
};

drm_mode_fb_cmd2 command(u32 format, u32 w, u32 h) {
  // Everything not set here is zero: a caller fills in handles, pitches and offsets for the planes
  // it uses, and flags and modifiers stay off unless asked for.
  drm_mode_fb_cmd2 r{};
  r.width = w;
  r.height = h;
  r.pixel_format = format;
  return r;
}

TEST_F(GemFb, plane_size_check_at_its_boundary_and_past_32_bits) {
  // The minimum is (rows - 1) * pitch + bytes per row + offset. For the first case that is 1079 *
  // 7680 + 1920 * 4 = 8294400, exactly the object's size, and an offset of 1 makes it 8294401. A
  // sum past 32 bits is reported as 4294967295: 0xfffffffe + 4 would otherwise wrap to 2.
  struct Case {
    const char* what;
    u32 format, width, height, pitch0, offset0, offset1, size0, pitch1, size1;
    int result;
    const char* line;
  } cases[] = {
      {"exactly the minimum", DRM_FORMAT_XRGB8888, 1920, 1080, 7680, 0, 0, 1080 * 7680, 0, 0, 0, nullptr},
      {"offset one byte past the object", DRM_FORMAT_XRGB8888, 1920, 1080, 7680, 1, 0, 1080 * 7680, 0, 0, -EINVAL,
       "GEM object size (8294400) smaller than minimum size (8294401) for plane 0\n"},
      // (3 - 1) x 2^31 + 4 is 4 in 32 bits: a one-page object would pass.
      {"pitch times height wraps in 32 bits", DRM_FORMAT_XRGB8888, 1, 3, 0x80000000u, 0, 0, 4096, 0, 0, -EINVAL,
       "GEM object size (4096) smaller than minimum size (4294967295) for plane 0\n"},
      {"offset wraps in 32 bits", DRM_FORMAT_XRGB8888, 1, 1, 4, 0xfffffffeu, 0, 4096, 0, 0, -EINVAL,
       "GEM object size (4096) smaller than minimum size (4294967295) for plane 0\n"},
      // NV12, odd width and height: plane 1 is ceil(4095 / 2) = 2048 pairs
      // (4096 bytes) wide and ceil(1081 / 2) = 541 rows high.
      {"4:2:0 second plane at its minimum", DRM_FORMAT_NV12, 4095, 1081, 4096, 0, 0, 1081 * 4096, 4096,
       541 * 4096, 0, nullptr},
      {"4:2:0 second plane one byte short", DRM_FORMAT_NV12, 4095, 1081, 4096, 0, 1, 1081 * 4096, 4096,
       541 * 4096, -EINVAL, "GEM object size (2215936) smaller than minimum size (2215937) for plane 1\n"},
  };
  on_board([&] {
    start();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      drm_mode_fb_cmd2 r = command(c.format, c.width, c.height);
      test_bo* bo0 = make_bo(c.size0, &r.handles[0]);
      r.pitches[0] = c.pitch0;
      r.offsets[0] = c.offset0;
      test_bo* bo1 = nullptr;
      // A pitch of zero for plane 1 marks a case with one object, and handle 1 then stays 0.
      if (c.pitch1) {
        bo1 = make_bo(c.size1, &r.handles[1]);
        r.pitches[1] = c.pitch1;
        r.offsets[1] = c.offset1;
      }
      // The board's text grows over all cases, so only what is printed after this mark belongs to
      // this call.
      const size_t mark = machine.board().size();
      drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
      const std::string lines = machine.board().substr(mark);
      if (c.result) {
        ASSERT_TRUE(IS_ERR(fb));
        EXPECT_EQ(PTR_ERR(fb), c.result);
        EXPECT_EQ(count_of(lines, c.line), 1) << lines;
      } else {
        ASSERT_FALSE(IS_ERR(fb)) << lines;
        EXPECT_EQ(drm_gem_fb_get_obj(fb, 0), &bo0->base);
        // A plane without an object gives null, and so does index 4, which is past the four plane
        // slots.
        EXPECT_EQ(drm_gem_fb_get_obj(fb, 1), bo1 ? &bo1->base : nullptr);
        EXPECT_EQ(drm_gem_fb_get_obj(fb, 4), nullptr);
        EXPECT_EQ(kref_read(&bo0->base.refcount), 2u) << "the framebuffer holds one reference";
        // Drops the only reference to the framebuffer, which in turn gives back its object
        // references. The count below therefore has to be 1 both after a refusal and after a
        // success.
        drm_framebuffer_put(fb);
      }
      EXPECT_EQ(kref_read(&bo0->base.refcount), 1u) << "only the handle's reference is left";
      if (bo1) EXPECT_EQ(kref_read(&bo1->base.refcount), 1u);
    }
    stop();
  });
}

// GETFB2 describes each plane and, for the master only, gives new handles
// to the planes' objects: a plane that shares an earlier plane's object
// shares its handle. A framebuffer without objects answers through its
// handle slot when single-planar and not at all when multi-planar.
TEST_F(GemFb, getfb2_describes_the_planes_and_hands_the_master_one_handle_per_object) {
  on_board([&] {
    start();
    // Opened second, so it is not the master: the first file opened on the device took that role
    // in start().
    drm_file* other = drm_open_minor(0);
    u32 h0 = 0, h1 = 0;
    test_bo* bo0 = make_bo(16384, &h0);
    test_bo* bo1 = make_bo(16384, &h1);
    // Used to compare pointers only. The lookup's reference is dropped at once so that the object
    // counts stay as they were, and the handle keeps the object alive. An unknown handle gives
    // null.
    auto object_of = [&](drm_file* f, u32 handle) {
      drm_gem_object* o = drm_gem_object_lookup(f, handle);
      if (o) drm_gem_object_put(o);
      return o;
    };
    const struct {
      bool second_bo, modifiers;
    } rows[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& k : rows) {
      dev->mode_config.allow_fb_modifiers = k.modifiers;
      drm_mode_fb_cmd2 r = command(DRM_FORMAT_NV12, 64, 64);
      r.handles[0] = h0;
      r.handles[1] = k.second_bo ? h1 : h0;
      r.pitches[0] = r.pitches[1] = 64;
      // With one shared object, plane 1 starts at 8192, behind the 64 * 64 = 4096 bytes of plane
      // 0. Its 32 rows of 64 bytes end at 10240, within the 16384 bytes of the object.
      r.offsets[1] = k.second_bo ? 0 : 8192;
      if (k.modifiers) {
        r.flags = DRM_MODE_FB_MODIFIERS;
        r.modifier[0] = r.modifier[1] = DRM_FORMAT_MOD_LINEAR;
      }
      drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
      ASSERT_FALSE(IS_ERR(fb)) << PTR_ERR(fb);
      for (drm_file* f : {file, other}) {
        drm_mode_fb_cmd2 g{};
        // Filled with a pattern so that a field the ioctl leaves unwritten shows up, above all in
        // the unused planes 2 and 3, which must read as zero. fb_id is set afterwards or the
        // pattern would overwrite it.
        std::memset(&g, 0x5A, sizeof(g));
        g.fb_id = fb->base.id;
        ASSERT_EQ(drm_mode_getfb2_ioctl(dev, &g, f), 0);
        EXPECT_EQ(g.width, 64u);
        EXPECT_EQ(g.height, 64u);
        EXPECT_EQ(g.pixel_format, DRM_FORMAT_NV12);
        EXPECT_EQ(g.flags, k.modifiers ? DRM_MODE_FB_MODIFIERS : 0u);
        EXPECT_EQ(g.pitches[0], 64u);
        EXPECT_EQ(g.pitches[1], 64u);
        EXPECT_EQ(g.offsets[1], k.second_bo ? 0u : 8192u);
        EXPECT_EQ(g.modifier[0], k.modifiers ? DRM_FORMAT_MOD_LINEAR : 0u);
        for (int i = 2; i < 4; i++) EXPECT_EQ(g.handles[i] | g.pitches[i] | g.offsets[i] | g.modifier[i], 0u) << i;
        if (f == other) {
          EXPECT_EQ(g.handles[0] | g.handles[1], 0u) << "no handles for a file that is not the master";
          continue;
        }
        ASSERT_NE(g.handles[0], 0u);
        EXPECT_NE(g.handles[0], h0) << "a new handle";
        EXPECT_EQ(object_of(file, g.handles[0]), &bo0->base);
        EXPECT_EQ(object_of(file, g.handles[1]), k.second_bo ? &bo1->base : &bo0->base);
        // Equal handles are required when the planes share an object and forbidden when they do
        // not.
        EXPECT_EQ(g.handles[1] == g.handles[0], !k.second_bo);
        EXPECT_EQ(drm_gem_handle_delete(file, g.handles[0]), 0);
        // Planes that share an object got a single handle, which is already deleted by now. A
        // second delete is due only when there are two objects.
        if (k.second_bo) EXPECT_EQ(drm_gem_handle_delete(file, g.handles[1]), 0);
      }
      drm_framebuffer_put(fb);
    }
    dev->mode_config.allow_fb_modifiers = false;
    drm_mode_fb_cmd2 g{};
    g.fb_id = 0x7777;
    EXPECT_EQ(drm_mode_getfb2_ioctl(dev, &g, file), -ENOENT);
    drm_release_file(other);
    stop();
  });
}

TEST_F(GemFb, missing_object_drops_what_was_looked_up) {
  on_board([&] {
    start();
    drm_mode_fb_cmd2 r = command(DRM_FORMAT_NV12, 64, 64);
    test_bo* bo0 = make_bo(4096, &r.handles[0]);
    r.pitches[0] = r.pitches[1] = 64;
    // No object has this handle. Plane 0 is looked up first and succeeds, so there is a reference
    // to give back when plane 1 fails.
    r.handles[1] = 99;
    const size_t mark = machine.board().size();
    drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
    EXPECT_EQ(PTR_ERR(fb), -ENOENT);
    EXPECT_EQ(count_of(machine.board().substr(mark), "Failed to lookup GEM object\n"), 1);
    EXPECT_EQ(kref_read(&bo0->base.refcount), 1u);
    // The handles stay as they are, but the unknown format yields -EINVAL instead of -ENOENT, so
    // the format is judged before the missing object is noticed.
    r.pixel_format = fourcc_code('Z', 'Z', 'Z', 'Z');
    EXPECT_EQ(PTR_ERR(drm_gem_fb_create(dev, file, &r)), -EINVAL);
    EXPECT_EQ(count_of(machine.board().substr(mark), "Failed to get FB format info\n"), 1);
    stop();
  });
}

TEST_F(GemFb, a_failed_plane_mapping_unmaps_the_planes_before_it) {
  on_board([&] {
    start();
    drm_mode_fb_cmd2 r = command(DRM_FORMAT_NV12, 4, 4);
    test_bo* bo0 = make_bo(4096, &r.handles[0]);
    test_bo* bo1 = make_bo(4096, &r.handles[1]);
    r.pitches[0] = r.pitches[1] = 4;
    // Plane 1 has its own object and still starts 16 bytes into it, so that its map and data
    // addresses differ: map points at the start of bytes, data at bytes + 16.
    r.offsets[1] = 16;
    drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
    ASSERT_FALSE(IS_ERR(fb));
    dma_buf_map map[4], data[4];
    ASSERT_EQ(drm_gem_fb_vmap(fb, map, data), 0);
    EXPECT_EQ(os::os_ptr<u8>(data[1].vaddr), bo1->bytes + 16) << "data is map advanced by the plane offset";
    EXPECT_EQ(data[2].vaddr, 0u) << "no object, no mapping";
    drm_gem_fb_vunmap(fb, map);
    EXPECT_EQ(bo0->maps + bo1->maps, 0);
    // Plane 0 can still be mapped, so the next call fails halfway and has something to undo. It
    // also passes null for data, which is optional.
    bo1->fail_vmap = true;
    EXPECT_EQ(drm_gem_fb_vmap(fb, map, nullptr), -ENOMEM);
    EXPECT_EQ(bo0->maps, 0) << "plane 0 was unmapped again";
    drm_framebuffer_put(fb);
    stop();
  });
}

// CPU access brackets of a framebuffer: only the imported planes' shared
// buffers are asked, begun in plane order and ended in reverse; a refused
// begin ends the ones already begun, and failed ends are logged.
struct access_buf {
  // Embedded so that as_access can find the name and the chosen results from the dma_buf the
  // callbacks are given.
  dma_buf buf;
  dma_resv resv;
  char name;
  int begin_result, end_result;
};
// One string for all buffers, so it shows the order of calls across them. It has to be cleared
// before each case.
std::string access_calls;
access_buf* as_access(dma_buf* b) { return container_of(b, access_buf, buf); }
int access_begin(dma_buf* b, int) {
  // Recorded before the result is returned, so a refused begin appears too: "begin a,begin c,end
  // a," means that c refused and got no end.
  access_calls += std::string("begin ") + as_access(b)->name + ",";
  return as_access(b)->begin_result;
}
int access_end(dma_buf* b, int) {
  access_calls += std::string("end ") + as_access(b)->name + ",";
  return as_access(b)->end_result;
}
constexpr dma_buf_ops kAccessOps = {.begin_cpu_access = access_begin, .end_cpu_access = access_end};

TEST_F(GemFb, cpu_access_brackets_the_imported_planes_in_order_and_unwinds_a_refusal) {
  // The first buffer sits on plane 0 and the second on plane 2, which writes itself as c. An end
  // that fails is logged but does not change the result: with a begin of -5 and an unwinding end
  // of -7, the caller still gets -5.
  struct Case {
    const char* what;
    int begin_b, end_a, end_b;
    int ret;
    const char* calls;
    const char* logged;  // or nullptr
  } cases[] = {
      {"both begin and end", 0, 0, 0, 0, "begin a,begin c,end c,end a,", nullptr},
      {"the second refuses", -5, 0, 0, -5, "begin a,begin c,end a,", nullptr},
      {"the unwinding end fails too", -5, -7, 0, -5, "begin a,begin c,end a,",
       "[drm] *ERROR* dma_buf_end_cpu_access() failed during error handling: -7\n"},
      {"an end fails", 0, 0, -3, 0, "begin a,begin c,end c,end a,",
       "[drm] *ERROR* dma_buf_end_cpu_access() failed: -3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    access_calls.clear();
    // Each case runs on its own board, and the text returned is searched after the run.
    std::string board = on_board([&] {
      start();
      // A three-plane format leaves room for a plane that is not imported between two that are, so
      // the test also shows that such a plane is skipped.
      drm_mode_fb_cmd2 r = command(DRM_FORMAT_YUV420, 4, 4);
      test_bo* bo[3];
      for (int i = 0; i < 3; i++) {
        bo[i] = make_bo(4096, &r.handles[i]);
        r.pitches[i] = 4;
      }
      drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
      ASSERT_FALSE(IS_ERR(fb));
      access_buf a{}, b{};
      access_buf* bufs[2] = {&a, &b};
      const char names[2] = {'a', 'c'};
      test_bo* imported[2] = {bo[0], bo[2]};  // plane 1 is the device's own
      for (int i = 0; i < 2; i++) {
        dma_resv_init(&bufs[i]->resv);
        bufs[i]->buf.resv = &bufs[i]->resv;
        bufs[i]->buf.ops = &kAccessOps;
        bufs[i]->name = names[i];
        imported[i]->base.dma_buf = &bufs[i]->buf;
        imported[i]->base.import_attach = &bufs[i]->buf;  // any attachment marks it imported
      }
      b.begin_result = c.begin_b;
      a.end_result = c.end_a;
      b.end_result = c.end_b;
      const int ret = drm_gem_fb_begin_cpu_access(fb, DMA_FROM_DEVICE);
      EXPECT_EQ(ret, c.ret);
      // After a refusal the helper has already ended what it began. Another end here would add
      // calls that the expected string does not have.
      if (ret == 0) drm_gem_fb_end_cpu_access(fb, DMA_FROM_DEVICE);
      EXPECT_EQ(access_calls, c.calls);
      // The buffers are locals of this block, so the objects must let go of them before the
      // framebuffer and the handles are released. Otherwise the objects would still carry pointers
      // to them when freed.
      for (test_bo* o : imported) o->base.dma_buf = o->base.import_attach = nullptr;
      for (access_buf* x : bufs) dma_resv_fini(&x->resv);
      drm_framebuffer_put(fb);
      stop();
    });
    // Both messages begin with the same words, so searching for that common part rules out either
    // one when no log line is expected.
    if (c.logged)
      EXPECT_NE(board.find(c.logged), std::string::npos) << board;
    else
      EXPECT_EQ(board.find("dma_buf_end_cpu_access() failed"), std::string::npos) << board;
  }
}

TEST_F(GemFb, afbc_size_check) {
  // Height 1080 is first rounded up to 1088. The 8486400 bytes needed lie between 2071 pages
  // (8482816) and 2072 pages (8486912). A 16x16 block of YU08 takes 256 * 12 / 8 = 384 bytes; one
  // of YU10 takes 480, rounded up to 512. In both, the single 16-byte header is rounded up to 64.
  struct Case {
    const char* what;
    u32 format;
    u64 modifier;
    u32 width, height, size;
    int result;
    u32 afbc_size;
  } cases[] = {
      // 16x16 blocks: 1920x1088 gives 8160 blocks; headers 130560 bytes
      // (already a multiple of 64), payload 8160 x 1024: 8486400 bytes.
      {"16x16 fits", DRM_FORMAT_XRGB8888, 1, 1920, 1080, 2072 * 4096, 0, 8486400},
      {"16x16 one page short", DRM_FORMAT_XRGB8888, 1, 1920, 1080, 2071 * 4096, -EINVAL, 0},
      // 32x8 blocks with tiled headers: alignment 256x64 and 4096 for headers;
      // 256x64 is 64 blocks: 1024 header bytes round up to 4096.
      {"32x8 tiled headers exact", DRM_FORMAT_XRGB8888, 2 | (1u << 8), 200, 50, 4096 + 64 * 1024, 0,
       4096 + 64 * 1024},
      {"32x8 tiled headers short", DRM_FORMAT_XRGB8888, 2 | (1u << 8), 200, 50, 64 * 1024, -EINVAL, 0},
      {"YU08 payload", DRM_FORMAT_YUV420_8BIT, 1, 16, 16, 4096, 0, 64 + 384},
      {"bad block size", DRM_FORMAT_XRGB8888, 3, 16, 16, 1 << 20, -EINVAL, 0},
      {"YU10 payload", DRM_FORMAT_YUV420_10BIT, 1, 16, 16, 4096, 0, 64 + 512},
  };
  on_board([&] {
    start();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      drm_mode_fb_cmd2 r = command(c.format, c.width, c.height);
      r.modifier[0] = c.modifier;
      // Made without a handle, since the object goes straight into the framebuffer struct below.
      // The reference from initialising is the only one, and the put at the end of the loop frees
      // the object.
      auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
      drm_gem_private_object_init(dev, &bo->base, c.size);
      bo->base.funcs = &kBoFuncs;
      drm_afbc_framebuffer afbc{};
      afbc.base.obj[0] = &bo->base;
      EXPECT_EQ(drm_gem_fb_afbc_init(dev, &r, &afbc), c.result);
      // The size is compared only on success; the 0 in the refused rows is a filler.
      if (!c.result) EXPECT_EQ(afbc.afbc_size, c.afbc_size);
      drm_gem_object_put(&bo->base);
    }
    stop();
  });
}

TEST_F(GemFb, default_plane_preparation_takes_the_exclusive_fence) {
  on_board([&] {
    start();
    drm_plane_state state{};
    EXPECT_EQ(drm_gem_plane_helper_prepare_fb(&disp->primary[0], &state), 0);
    EXPECT_EQ(state.fence, nullptr) << "no framebuffer, no fence";
    drm_mode_fb_cmd2 r = command(DRM_FORMAT_XRGB8888, 4, 4);
    test_bo* bo = make_bo(4096, &r.handles[0]);
    r.pitches[0] = 16;
    drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
    ASSERT_FALSE(IS_ERR(fb));
    // The state borrows the framebuffer without taking a reference of its own, which is why the
    // pointer is cleared before the final put.
    state.fb = fb;
    EXPECT_EQ(drm_gem_plane_helper_prepare_fb(&disp->primary[0], &state), 0);
    EXPECT_EQ(state.fence, nullptr) << "no exclusive fence";
    auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(f, &kFenceOps, &fence_lock, dma_fence_context_alloc(1), 1);
    // The reservation must be locked while its exclusive fence is replaced. Adding the fence takes
    // a reference, which raises its count from 1 to 2.
    dma_resv_lock(bo->base.resv, nullptr);
    dma_resv_add_excl_fence(bo->base.resv, f);
    dma_resv_unlock(bo->base.resv);
    EXPECT_EQ(drm_gem_plane_helper_prepare_fb(&disp->primary[0], &state), 0);
    EXPECT_EQ(state.fence, f);
    EXPECT_EQ(kref_read(&f->refcount), 3u) << "ours, the reservation's and the state's";
    // A state with a fence keeps it and drops the new reference.
    EXPECT_EQ(drm_gem_plane_helper_prepare_fb(&disp->primary[0], &state), 0);
    EXPECT_EQ(kref_read(&f->refcount), 3u);
    // The state is a local that no helper destroys, so its fence reference is dropped by hand.
    // After the second put below, one of the three is left, the reservation's, and it goes with
    // the object.
    dma_fence_put(state.fence);
    dma_fence_signal(f);
    dma_fence_put(f);
    state.fb = nullptr;
    drm_framebuffer_put(fb);
    stop();
  });
}

TEST_F(GemFb, shadow_plane_state_maps_the_framebuffer_and_keeps_its_reference) {
  on_board([&] {
    start();
    drm_plane* plane = &disp->primary[0];
    drm_gem_reset_shadow_plane(plane);
    ASSERT_NE(plane->state, nullptr);
    EXPECT_EQ(plane->state->plane, plane);
    drm_mode_fb_cmd2 r = command(DRM_FORMAT_NV12, 4, 4);
    test_bo* bo0 = make_bo(4096, &r.handles[0]);
    test_bo* bo1 = make_bo(4096, &r.handles[1]);
    r.pitches[0] = r.pitches[1] = 4;
    r.offsets[1] = 16;
    drm_framebuffer* fb = drm_gem_fb_create(dev, file, &r);
    ASSERT_FALSE(IS_ERR(fb));
    // The state takes over the reference that drm_gem_fb_create returned, so this test makes no
    // put of its own. The second reset below drops it.
    plane->state->fb = fb;  // the current state's reference
    drm_plane_state* dup = drm_gem_duplicate_shadow_plane_state(plane);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->fb, fb);
    EXPECT_EQ(drm_framebuffer_read_refcount(fb), 2u);
    ASSERT_EQ(drm_gem_prepare_shadow_fb(plane, dup), 0);
    // The duplicated state is part of a larger struct that also holds the mappings, so map and
    // data are reached through the plane state itself.
    drm_shadow_plane_state* shadow = to_drm_shadow_plane_state(dup);
    EXPECT_EQ(os::os_ptr<u8>(shadow->map[0].vaddr), bo0->bytes);
    EXPECT_EQ(os::os_ptr<u8>(shadow->data[1].vaddr), bo1->bytes + 16);
    EXPECT_EQ(bo0->maps + bo1->maps, 2);
    // Unmapping comes before destroying because the mappings are kept in the copy that is about to
    // be freed.
    drm_gem_cleanup_shadow_fb(plane, dup);
    EXPECT_EQ(bo0->maps + bo1->maps, 0);
    drm_gem_destroy_shadow_plane_state(plane, dup);
    EXPECT_EQ(drm_framebuffer_read_refcount(fb), 1u) << "the copy's reference went with it";
    // Resetting again destroys the current state and its reference.
    drm_gem_reset_shadow_plane(plane);
    EXPECT_EQ(plane->state->fb, nullptr);
    // The state left by the last reset is destroyed by hand, and the pointer is cleared so that
    // the teardown does not find freed memory.
    drm_gem_destroy_shadow_plane_state(plane, plane->state);
    plane->state = nullptr;
    EXPECT_EQ(kref_read(&bo0->base.refcount), 1u) << "the framebuffer is gone, only the handle is left";
    stop();
  });
}

}  // namespace
