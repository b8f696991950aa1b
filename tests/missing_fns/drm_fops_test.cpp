// The DRM core's file-operation helpers: the shared character device's open
// and seek, the file object for in-kernel users, and the mapping-address
// hook.
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_file_ops.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/fs.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/sched.h"
#include "include/kernel/vm_area.h"
#include "tests/containers/fixture.h"
#include "tests/drm/drm_fixture.h"

namespace {

using namespace orv;

// What the driver's open saw on its latest call.
struct mf_open_call {
  int calls;
  unsigned minor_id;
  u32 flags;
  int refs_inside;  // the device's references while the driver's open runs
};
mf_open_call mf_open;
// Global because the driver's open receives only a minor number and flags, yet has to read the
// device's reference count.
drm_device* mf_dev;
// Only its address matters: getting it back proves that the driver's result was passed through
// unchanged.
drm_file mf_file_token;

drm_file* mf_driver_open(unsigned int minor_id, u32 flags) {
  ++mf_open.calls;
  mf_open.minor_id = minor_id;
  mf_open.flags = flags;
  mf_open.refs_inside = kref_read(&mf_dev->ref);
  return &mf_file_token;
}
constexpr file_operations kOpenFops = {.open = mf_driver_open};
constexpr file_operations kNoOpenFops = {.open = nullptr};

// fops may be null, which gives a driver without file operations. DRIVER_RENDER adds the render
// minor, 128, beside the primary minor 0.
drm_driver mf_driver(const void* fops) {
  drm_driver d = {};
  d.name = "mfdrm";
  d.desc = "";
  d.date = "20261219";
  d.driver_features = DRIVER_RENDER;
  d.fops = fops;
  return d;
}

class DrmFops : public drmtest::DrmTest {
 protected:
  // The parent and the driver are fixture members because the device keeps using them until
  // down().
  device parent{};
  drm_driver driver{};
  void SetUp() override {
    mf_open = {};
    mf_dev = nullptr;
  }
  // Builds the stack from the bottom up: radix tree, DRM core, parent, device. Registration comes
  // last, since it makes the minors available to open.
  void up(const void* fops) {
    radix_tree_init();
    ASSERT_EQ(drm_core_init(), 0);
    device_initialize(&parent);
    parent.init_name = "0000:02:00.0";
    driver = mf_driver(fops);
    mf_dev = drm_dev_alloc(&driver, &parent);
    ASSERT_FALSE(IS_ERR(mf_dev));
    ASSERT_EQ(drm_dev_register(mf_dev, 0), 0);
  }
  // Undoes up() in reverse. The put drops the reference that drm_dev_alloc returned, so it has to
  // follow the unregistering, which still uses the device.
  void down() {
    drm_dev_unregister(mf_dev);
    drm_dev_put(mf_dev);
    drm_core_exit();
  }
};

TEST_F(DrmFops, stub_open_runs_the_drivers_open_with_the_minor_held) {
  on_board([&] {
    up(&kOpenFops);
    const int refs = kref_read(&mf_dev->ref);
    for (unsigned minor : {0u, 128u}) {
      mf_open = {};
      EXPECT_EQ(drm_stub_fops.open(minor, 0x42), &mf_file_token) << minor;
      EXPECT_EQ(mf_open.calls, 1);
      EXPECT_EQ(mf_open.minor_id, minor);
      EXPECT_EQ(mf_open.flags, 0x42u);
      // One reference more than before the call: the stub holds the minor, and with it the device,
      // while the driver's open runs.
      EXPECT_EQ(mf_open.refs_inside, refs + 1);
      EXPECT_EQ(kref_read(&mf_dev->ref), refs) << "the minor is released again";
    }
    // Asking for offset 100 still reports 0, so the seek succeeds without moving the position.
    EXPECT_EQ(drm_stub_fops.llseek(&mf_file_token, 100, 0), 0);
    down();
  });
}

TEST_F(DrmFops, stub_open_of_an_unknown_minor_or_a_driver_without_open) {
  on_board([&] {
    up(&kNoOpenFops);
    const int refs = kref_read(&mf_dev->ref);
    // A null open yields a null file, not an error pointer; the unknown minor 5 below yields
    // -ENODEV.
    EXPECT_EQ(drm_stub_open(0, 0), nullptr) << "no open of the driver's own: nothing to hand back";
    EXPECT_EQ(PTR_ERR(drm_stub_open(5, 0)), -ENODEV);
    EXPECT_EQ(kref_read(&mf_dev->ref), refs);
    down();
  });
  // A second board, because the file operations are fixed when the device is allocated. Here the
  // whole table is absent, and the open fails instead of returning null.
  on_board([&] {
    up(nullptr);
    const int refs = kref_read(&mf_dev->ref);
    EXPECT_EQ(PTR_ERR(drm_stub_open(0, 0)), -ENODEV) << "a driver without file operations";
    EXPECT_EQ(kref_read(&mf_dev->ref), refs);
    down();
  });
}

TEST_F(DrmFops, in_kernel_file_fails_without_anonymous_files_and_leaves_nothing) {
  const std::string board = on_board([&] {
    up(&kOpenFops);
    const int refs = kref_read(&mf_dev->ref);
    // Console level 8 lets debug messages through. Together with the DRM_UT_CORE mask it covers
    // just this call, so the teardown message counted at the end comes from here.
    const int level = console_set_level(8);
    drm_debug_mask = DRM_UT_CORE;
    EXPECT_EQ(PTR_ERR(mock_drm_getfile(mf_dev->primary, 0)), -ENOSYS);
    drm_debug_mask = 0;
    console_set_level(level);
    EXPECT_EQ(kref_read(&mf_dev->ref), refs);
    down();
  });
  // The DRM file made for it was torn down again.
  EXPECT_EQ(containers::count_of(board, ", open_count=0"), 1) << board;
}

struct mf_area_call {
  file* f;
  unsigned long addr, len, pgoff, flags;
};
mf_area_call mf_area;
unsigned long mf_pick_area(file* f, unsigned long addr, unsigned long len, unsigned long pgoff, unsigned long flags) {
  mf_area = {f, addr, len, pgoff, flags};
  // A page-aligned value unlike any argument or error code, so the caller can only have got it
  // from this hook.
  return 0x40000000;
}

TEST_F(DrmFops, unmapped_area_asks_the_tasks_address_space) {
  on_board([&] {
    file f{};
    // The address and the error share one unsigned long, so a failure is the negative code cast to
    // that type.
    EXPECT_EQ(drm_get_unmapped_area(&f, 0, 4096, 0, 0), static_cast<unsigned long>(-ENOMEM)) << "no address space";
    mm_struct mm{};
    current_task()->mm = &mm;
    EXPECT_EQ(drm_get_unmapped_area(&f, 0, 4096, 0, 0), static_cast<unsigned long>(-ENOMEM)) << "no hook";
    mm.get_unmapped_area = mf_pick_area;
    EXPECT_EQ(drm_get_unmapped_area(&f, 0x1000, 0x8000, 3, 2), 0x40000000ul);
    EXPECT_EQ(mf_area.f, &f);
    EXPECT_EQ(mf_area.addr, 0x1000ul);
    EXPECT_EQ(mf_area.len, 0x8000ul);
    EXPECT_EQ(mf_area.pgoff, 3ul);
    EXPECT_EQ(mf_area.flags, 2ul);
    // mm lives on this lambda's stack, so the task must let go of it before the lambda returns.
    current_task()->mm = nullptr;
  });
}

}  // namespace
