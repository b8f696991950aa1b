// Writeback connectors on the helper test driver: their properties, jobs
// made by connector states, and jobs queued at commit that complete in order
// and signal their out-fences.
#include <algorithm>
#include <cstring>

#include "include/drm/drm_client.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_writeback.h"
#include "include/kernel/workqueue.h"
#include "tests/atomic/helper_fixture.h"

namespace helpertest {
namespace {

// Only logs the call and accepts the job. The log entry joins the name and the connector index,
// and the first writeback connector has index 1, which is why the tests count "wb_prepare1".
int wb_prepare(drm_writeback_connector* wb, drm_writeback_job*) {
  hlog->add("wb_prepare", wb->base.index);
  return 0;
}
void wb_cleanup(drm_writeback_connector* wb, drm_writeback_job*) { hlog->add("wb_cleanup", wb->base.index); }
// Stands in for the hardware's commit step. Queueing moves the job out of the connector state onto
// the connector's job_queue, so it outlives the transaction and waits there for
// drm_writeback_signal_completion. Without this call the job would be destroyed with its state.
void wb_atomic_commit(drm_connector* connector, drm_atomic_state* state) {
  hlog->add("wb_commit", connector->index);
  drm_writeback_queue_job(drm_connector_to_writeback(connector), drm_atomic_get_new_connector_state(state, connector));
}
drm_encoder* wb_best_encoder(drm_connector* connector) { return &drm_connector_to_writeback(connector)->encoder; }

constexpr drm_connector_helper_funcs kWbHelpers = {.best_encoder = wb_best_encoder,
                                                   .atomic_commit = wb_atomic_commit,
                                                   .prepare_writeback_job = wb_prepare,
                                                   .cleanup_writeback_job = wb_cleanup};
constexpr drm_encoder_helper_funcs kWbEncoderHelpers = {};
constexpr u32 kWbFormats[] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888};

// Each test body runs up first and down last inside on_board; begin/end or capture go between
// them. The display structures are plain kernel allocations held here by raw pointer, so down
// frees them, not the destructor.
class WritebackTest : public kmstest::KmsTest {
 public:
  hook_log hooks;
  helper_display* hd = nullptr;
  drm_writeback_connector* wb = nullptr;
  drm_writeback_connector* second = nullptr;  // a second writeback connector of the device
  drm_modeset_acquire_ctx ctx{};
  drm_framebuffer* fb = nullptr;
  drm_display_mode mode = mode_1080p();

  // Needs the device to exist, so it is called from the build_display callback in up. The caller
  // keeps the pointer and must free it after the device is gone.
  drm_writeback_connector* add_wb() {
    auto* w = static_cast<drm_writeback_connector*>(kzalloc(sizeof(drm_writeback_connector), GFP_KERNEL));
    EXPECT_EQ(drm_writeback_connector_init(dev, w, &kConnectorFuncs, &kWbEncoderHelpers, kWbFormats, 2), 0);
    // A bit mask of CRTC indices: 1 permits CRTC 0 only, the one CRTC that up builds and capture
    // routes to.
    w->encoder.possible_crtcs = 1;
    drm_connector_helper_add(&w->base, &kWbHelpers);
    return w;
  }
  // The order matters: the hook log is set before any helper can write to it, the device comes
  // before its display, and the clone masks are computed last because an encoder's mask follows
  // from its index, which it has only once it is initialised.
  void up(const drm_driver* driver = &kDriver) {
    hlog = &hooks;
    make_device(driver);
    hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
    // The callback has no captures, so the fixture travels as the self pointer. It adds both
    // writeback connectors while the display is being built.
    build_display(
        dev, hd, 1, [](drm_device*, void* self) {
          auto* t = static_cast<WritebackTest*>(self);
          t->wb = t->add_wb();
          t->second = t->add_wb();
        },
        this);
    // Both outputs of CRTC 0 may run together.
    const u32 both = drm_encoder_mask(&hd->encoder[0]) | drm_encoder_mask(&wb->encoder);
    // Each encoder must name the other as a clone, or a transaction driving both from one CRTC
    // fails its check. The second writeback connector is left out of the mask, so it cannot join
    // them.
    hd->encoder[0].possible_clones = wb->encoder.possible_clones = both;
    fb = make_fb(dev, 1920, 1080);
  }
  // Flushing comes first because finished jobs are cleaned up on system_long_wq, and that work
  // still uses the connector and drops framebuffer references. The memory of the connectors and
  // the display goes only after the device is released, since the device's lists link into it.
  void down() {
    flush_workqueue(system_unbound_wq);
    flush_workqueue(system_long_wq);
    drm_framebuffer_put(fb);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(wb);
    kfree(second);
    kfree(hd);
    drm_core_exit();
  }
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  // Lights CRTC 0 and routes the writeback connector to it with a job
  // writing into f (none: no framebuffer) and, when asked, an out-fence.
  int capture(drm_framebuffer* f, dma_fence** out_fence) {
    // ret holds the first failure and every later step is skipped once it is set, but end runs on
    // each path, so a failed capture leaves no transaction behind.
    drm_atomic_state* s = begin();
    int ret = light(s, hd, 0, &mode, fb);
    drm_connector_state* cs = ret ? nullptr : drm_atomic_get_connector_state(s, &wb->base);
    if (!ret && IS_ERR(cs)) ret = PTR_ERR(cs);
    if (!ret) ret = drm_atomic_link_connector_to_crtc(cs, &hd->crtc[0]);
    // A null f still creates a job, only without a framebuffer, so writeback_job can be used
    // below.
    if (!ret) ret = drm_writeback_set_fb(cs, f);
    // The caller owns the fence's first reference and must put it, even when the commit fails; the
    // job takes a second one of its own. If an earlier step fails, *out_fence is left untouched.
    if (!ret && out_fence) {
      *out_fence = drm_writeback_get_out_fence(wb);
      cs->writeback_job->out_fence = dma_fence_get(*out_fence);
    }
    if (!ret) ret = drm_atomic_commit(s);
    end(s);
    return ret;
  }
};

TEST_F(WritebackTest, connector_gets_three_properties_that_a_second_one_reuses) {
  on_board([&] {
    up();
    drm_mode_config* config = &dev->mode_config;
    ASSERT_NE(config->writeback_fb_id_property, nullptr);
    EXPECT_STREQ(config->writeback_fb_id_property->name, "WRITEBACK_FB_ID");
    EXPECT_STREQ(config->writeback_pixel_formats_property->name, "WRITEBACK_PIXEL_FORMATS");
    EXPECT_EQ(config->writeback_pixel_formats_property->flags, 0x80000014u);
    EXPECT_STREQ(config->writeback_out_fence_ptr_property->name, "WRITEBACK_OUT_FENCE_PTR");
    EXPECT_EQ(wb->base.connector_type, DRM_MODE_CONNECTOR_WRITEBACK);
    EXPECT_EQ(wb->encoder.encoder_type, DRM_MODE_ENCODER_VIRTUAL);
    // Attached in the order out-fence, framebuffer, formats; the formats blob
    // holds the formats.
    const drm_object_properties* props = &wb->base.properties;
    // Guards the n - 3 index below. The connector may carry other properties first, so the
    // writeback ones are looked up from the end.
    ASSERT_GE(props->count, 3);
    const int n = props->count;
    EXPECT_EQ(props->properties[n - 3], config->writeback_out_fence_ptr_property);
    EXPECT_EQ(props->properties[n - 2], config->writeback_fb_id_property);
    EXPECT_EQ(props->properties[n - 1], config->writeback_pixel_formats_property);
    EXPECT_EQ(props->values[n - 1], wb->pixel_formats_blob_ptr->base.id);
    // Two formats of four bytes each make 8; element 1 is the second entry of kWbFormats.
    ASSERT_EQ(wb->pixel_formats_blob_ptr->length, 8u);
    EXPECT_EQ(static_cast<const u32*>(wb->pixel_formats_blob_ptr->data)[1], DRM_FORMAT_ARGB8888);
    char want[32];
    ::snprintf(want, sizeof want, "CONNECTOR:%d-%s", wb->base.base.id, wb->base.name);
    EXPECT_STREQ(wb->timeline_name, want);

    // The second connector has the same three properties, and its own blob
    // and fence timeline.
    const drm_object_properties* props2 = &second->base.properties;
    ASSERT_EQ(props2->count, n);
    for (int i = n - 3; i < n; i++) EXPECT_EQ(props2->properties[i], props->properties[i]);
    EXPECT_NE(second->pixel_formats_blob_ptr, wb->pixel_formats_blob_ptr);
    EXPECT_NE(second->fence_context, wb->fence_context);
    int writeback_props = 0;
    drm_property* prop;
    // Counts over the whole device, so a duplicate set made by the second connector would give 6
    // instead of 3.
    list_for_each_entry(prop, &config->property_list, head) writeback_props += !strncmp(prop->name, "WRITEBACK_", 10);
    EXPECT_EQ(writeback_props, 3);
    down();
  });
}

TEST_F(WritebackTest, setting_the_framebuffer_twice_keeps_one_job_and_one_reference) {
  on_board([&] {
    up();
    drm_atomic_state* s = begin();
    drm_connector_state* cs = drm_atomic_get_connector_state(s, &wb->base);
    ASSERT_FALSE(IS_ERR(cs));
    // Taken after the connector state is added, so the later differences come from the job alone.
    // The second set_fb takes a new reference and drops the old one, leaving refs + 1.
    const u32 refs = kref_read(&fb->base.refcount);
    ASSERT_EQ(drm_writeback_set_fb(cs, fb), 0);
    drm_writeback_job* job = cs->writeback_job;
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->connector, wb);
    ASSERT_EQ(drm_writeback_set_fb(cs, fb), 0);
    EXPECT_EQ(cs->writeback_job, job);
    EXPECT_EQ(kref_read(&fb->base.refcount), refs + 1);
    end(s);  // the unqueued job goes with its state
    EXPECT_EQ(kref_read(&fb->base.refcount), refs);
    down();
  });
}

TEST_F(WritebackTest, queued_jobs_complete_in_order_and_signal_their_fences) {
  std::string board = on_board([&] {
    up();
    drm_framebuffer* target = make_fb(dev, 1920, 1080);
    // CRTC 0 scans out fb, not target, so only writeback jobs change this count.
    const u32 refs = kref_read(&target->base.refcount);
    dma_fence* fences[3] = {};
    // No completion is signalled between the captures, so three jobs are outstanding together.
    for (dma_fence*& f : fences) ASSERT_EQ(capture(target, &f), 0);
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "wb_prepare1"), 3);
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "wb_commit1"), 3);
    EXPECT_EQ(kref_read(&target->base.refcount), refs + 3);  // each queued job holds the framebuffer
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "wb_cleanup1"), 0);
    for (int i = 0; i < 3; i++) {
      // Each out-fence takes the next number on the connector's timeline, starting at 1.
      EXPECT_EQ(fences[i]->seqno, static_cast<u64>(i + 1));
      EXPECT_EQ(fences[i]->context, wb->fence_context);
      EXPECT_FALSE(dma_fence_is_signaled(fences[i]));
    }
    EXPECT_STREQ(fences[0]->ops->get_driver_name(fences[0]), "helpertest");
    EXPECT_STREQ(fences[0]->ops->get_timeline_name(fences[0]), wb->timeline_name);

    // The failure sits in the middle to show that it marks its own fence only and does not hold up
    // the job behind it.
    const int status[3] = {0, -EIO, 0};
    for (int i = 0; i < 3; i++) {
      SCOPED_TRACE(i);
      drm_writeback_signal_completion(wb, status[i]);
      // Only the oldest job completes.
      EXPECT_TRUE(dma_fence_is_signaled(fences[i]));
      if (i < 2) EXPECT_FALSE(dma_fence_is_signaled(fences[i + 1]));
      EXPECT_EQ(fences[i]->error, status[i]);
    }
    // Fences signal at once, but the cleanup hook and the release of the framebuffer run later on
    // this queue; the counts below hold only after the flush.
    flush_workqueue(system_long_wq);
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "wb_cleanup1"), 3);
    EXPECT_EQ(kref_read(&target->base.refcount), refs);
    drm_framebuffer_put(target);
    EXPECT_TRUE(list_empty(&wb->job_queue));
    for (dma_fence* f : fences) dma_fence_put(f);
    drm_writeback_signal_completion(wb, 0);  // nothing queued: a warning only
    down();
  });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(WritebackTest, an_out_fence_without_a_framebuffer_is_refused) {
  on_board([&] {
    up();
    dma_fence* f = nullptr;
    // The refusal comes from the commit, after capture has made the fence, so f is set and still
    // needs its put.
    EXPECT_EQ(capture(nullptr, &f), -EINVAL);
    EXPECT_FALSE(dma_fence_is_signaled(f));
    dma_fence_put(f);
    EXPECT_EQ(capture(nullptr, nullptr), 0);  // a job with neither is dropped
    EXPECT_TRUE(list_empty(&wb->job_queue));
    down();
  });
}

// A job's framebuffer is written by a running CRTC: without a CRTC, or with
// one that stays off, the core check refuses the transaction.
TEST_F(WritebackTest, a_job_framebuffer_needs_a_running_crtc) {
  struct row {
    const char* name;
    bool routed, lit;
    int expected;
    const char* message;
  };
  const row rows[] = {
      {"no_crtc", false, false, -EINVAL, "] framebuffer without CRTC\n"},
      {"crtc_off", true, false, -EINVAL, "] has framebuffer, but [CRTC:"},
      {"crtc_running", true, true, 0, nullptr},
  };
  on_board([&] {
    up();
    // Debug messages have level 7 and are printed only below the console level, so 8 lets them
    // through; the mask then enables the atomic ones.
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      drm_atomic_state* s = begin();
      if (r.lit) ASSERT_EQ(light(s, hd, 0, &mode, fb), 0);
      drm_connector_state* cs = drm_atomic_get_connector_state(s, &wb->base);
      ASSERT_FALSE(IS_ERR(cs));
      if (r.routed) ASSERT_EQ(drm_atomic_link_connector_to_crtc(cs, &hd->crtc[0]), 0);
      ASSERT_EQ(drm_writeback_set_fb(cs, fb), 0);
      // Remembers where the board text ends, so a row cannot match a message left by an earlier
      // one.
      const size_t before = machine.board().size();
      // Checks without committing, so the display stays dark and each row starts from the same
      // state.
      EXPECT_EQ(drm_atomic_check_only(s), r.expected);
      const std::string board = machine.board().substr(before);
      if (r.message) {
        EXPECT_NE(board.find(r.message), std::string::npos) << board;
        EXPECT_NE(board.find("] atomic core check failed\n"), std::string::npos) << board;
      }
      end(s);
    }
    // The mask is global and would otherwise stay on for later tests.
    drm_debug_mask = 0;
    down();
  });
}

// The in-kernel client wants dumb buffers; its probe allocates none.
int no_dumb(drm_file*, drm_device*, struct drm_mode_create_dumb*) { return -ENOMEM; }
// Copies kDriver at compile time and changes one callback; drm_client_init refuses a driver
// without dumb_create.
constexpr drm_driver kWithDumb = [] {
  drm_driver d = kDriver;
  d.dumb_create = no_dumb;
  return d;
}();

// The in-kernel client lights displays only: its probe leaves the writeback
// connectors out, neither asking them for modes nor giving them a CRTC.
TEST_F(WritebackTest, the_in_kernel_client_probe_leaves_writeback_connectors_out) {
  on_board([&] {
    up(&kWithDumb);
    drm_client_dev client{};
    ASSERT_EQ(drm_client_init(dev, &client, "orv", nullptr), 0);
    // Bringing the device up may already have probed, so only the increase counts.
    const int probes = log.probes;
    ASSERT_EQ(drm_client_modeset_probe(&client, 0, 0), 0);
    EXPECT_EQ(log.probes, probes + 1) << "the HDMI connector alone is asked for modes";
    drm_mode_set* m;
    drm_client_for_each_modeset(m, &client) {
      // A mode set with no connectors passes trivially here; the probe count above covers the
      // other half.
      for (size_t i = 0; i < m->num_connectors; i++)
        EXPECT_NE(m->connectors[i]->connector_type, DRM_MODE_CONNECTOR_WRITEBACK);
    }
    // The client holds a device reference, so it must go before down drops the last one.
    drm_client_release(&client);
    down();
  });
}

}  // namespace
}  // namespace helpertest
