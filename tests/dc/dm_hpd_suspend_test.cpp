// Suspend and resume of the display manager on a booted board: the reset
// path holds dc_lock and a copy of the Display Core's state from suspend to
// resume, the sleep path keeps the DRM state and re-detects every
// connector on resume.
#include <atomic>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_suspend.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "include/kernel/timer.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmstart {
namespace {

using namespace orv;

class DmHpdSuspendBoard : public DmStartBoard {
 protected:
  void with_dm(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(dm_init(adev), 0);
      fn(adev);
      zeduve_dm_irq_fini(adev);
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
  }
  std::vector<std::string> since(size_t from) const { return lines_since(from ? from - 1 : 0); }
};

TEST_F(DmHpdSuspendBoard, reset_holds_dc_lock_and_the_state_copy_until_resume) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    adev->in_gpu_reset = 1;
    EXPECT_EQ(dm_suspend(adev), 0);
    EXPECT_TRUE(mutex_is_locked(&dm.dc_lock));
    ASSERT_NE(dm.cached_dc_state, nullptr);
    EXPECT_NE(dm.cached_dc_state, dm.dc->current_state);
    EXPECT_EQ(dm.cached_dc_state->stream_count, 0);
    EXPECT_EQ(dm_resume(adev), 0);
    EXPECT_FALSE(mutex_is_locked(&dm.dc_lock));
    EXPECT_EQ(dm.cached_dc_state, nullptr);
    adev->in_gpu_reset = 0;
  });
}

// A short-pulse offload item that has passed its reset check when a reset
// begins goes on to take dc_lock (a link-loss recovery, a compliance test):
// the reset's suspend empties the offload queues before it takes dc_lock,
// so the item gets the lock and ends first.  Behind a flush made holding
// dc_lock it would wait for ever; the item here gives up after two seconds,
// so that order shows as a failure rather than a hang.
std::atomic<int> offload_outcome{0};   // 1: it got dc_lock; -1: it gave up
work_struct offload_item;
zeduve_display_manager* offload_dm = nullptr;
void waits_for_dc_lock(work_struct*) {
  for (int i = 0; i < 200; ++i) {
    if (mutex_trylock(&offload_dm->dc_lock)) {
      offload_outcome = 1;
      mutex_unlock(&offload_dm->dc_lock);
      return;
    }
    msleep(10);
  }
  offload_outcome = -1;
}

TEST_F(DmHpdSuspendBoard, reset_lets_offload_work_waiting_for_dc_lock_end_before_it_takes_the_lock) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    ASSERT_GT(dm.hpd_rx_offload_wq_count, 0u);
    ASSERT_NE(dm.hpd_rx_offload_wq[0].wq, nullptr);
    offload_dm = &dm;
    offload_outcome = 0;
    INIT_WORK(&offload_item, waits_for_dc_lock);
    mutex_lock(&dm.dc_lock);
    EXPECT_TRUE(queue_work(dm.hpd_rx_offload_wq[0].wq, &offload_item));
    msleep(30);   // the item runs and finds dc_lock taken
    mutex_unlock(&dm.dc_lock);
    adev->in_gpu_reset = 1;
    EXPECT_EQ(dm_suspend(adev), 0);
    EXPECT_EQ(offload_outcome.load(), 1);
    EXPECT_EQ(dm_resume(adev), 0);
    adev->in_gpu_reset = 0;
  });
}

TEST_F(DmHpdSuspendBoard, sleep_keeps_the_drm_state_and_warns_about_a_leftover_one) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    size_t from = mark();
    EXPECT_EQ(dm_suspend(adev), 0);
    EXPECT_NE(dm.cached_state, nullptr);
    EXPECT_FALSE(has_line(since(from), "zeduve_dm_suspend.cpp"));
    EXPECT_FALSE(mutex_is_locked(&dm.dc_lock));
    // A second suspend without a resume in between.
    from = mark();
    EXPECT_EQ(dm_suspend(adev), 0);
    EXPECT_TRUE(has_line(since(from), "zeduve_dm_suspend.cpp"));
    EXPECT_NE(dm.cached_state, nullptr);
    EXPECT_EQ(dm_resume(adev), 0);
    EXPECT_EQ(dm.cached_state, nullptr);
  });
}

TEST_F(DmHpdSuspendBoard, resume_after_sleep_forgets_a_display_unplugged_meanwhile) {
  with_dm([&](zeduve_device* adev) {
    zeduve_display_manager& dm = adev->dm;
    zeduve_dm_connector* ac = nullptr;
    drm_connector_list_iter iter;
    drm_connector* c;
    drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
    drm_for_each_connector_iter(c, &iter) {
      if (c->funcs == &zeduve_dm_connector_funcs && !ac) ac = to_zeduve_dm_connector(c);
    }
    drm_connector_list_iter_end(&iter);
    ASSERT_NE(ac, nullptr);
    static u64 ddc_storage[64];
    dc_link* link = ac->dc_link;
    link->ddc = reinterpret_cast<ddc_service*>(ddc_storage);
    dc_sink_init_data init{SIGNAL_TYPE_HDMI_TYPE_A, link, 0, false};
    ac->dc_sink = dc_sink_create(&init);
    ASSERT_NE(ac->dc_sink, nullptr);
    link->hpd_status = false;
    EXPECT_EQ(dm_suspend(adev), 0);
    EXPECT_EQ(dm_resume(adev), 0);
    EXPECT_EQ(ac->dc_sink, nullptr);
    EXPECT_EQ(link->local_sink, nullptr);
    EXPECT_EQ(dm.cached_state, nullptr);
    link->ddc = nullptr;
  });
}

TEST(DmHpdSuspend, only_ziza10_14_and_12_write_the_watermark_table_on_resume) {
  struct Case {
    u32 chip;
    bool writes;
  };
  const Case cases[] = {
      {CHIP_ZIZA10, true}, {CHIP_ZIZA14, true}, {CHIP_ZIZA12, true}, {CHIP_ZIZA12 + 1, false}, {CHIP_ZIZA10 - 1, false}, {CHIP_VUDAZI_ROZEV, false},
  };
  for (const Case& c : cases) EXPECT_EQ(dm_resume_writes_wm_table(c.chip), c.writes) << c.chip;
}

}  // namespace
}  // namespace dmstart
