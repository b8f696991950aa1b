// The DRM core: the request dispatcher's decoding and rights, GEM handles
// and names, dumb buffers and the event space of a file.
#include <string.h>

#include <vector>

#include "drm_fixture.h"
#include "include/drm/drm_cache.h"
#include "include/drm/drm_file_ops.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_prime.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"
#include "include/kernel/xarray.h"

using namespace orv;

namespace {

struct test_bo {
  drm_gem_object base;
};

void test_bo_free(drm_gem_object* obj) {
  drm_gem_object_release(obj);
  kfree(container_of(obj, test_bo, base));
}
constexpr drm_gem_object_funcs kBoFuncs = {.free = test_bo_free};

int test_dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  args->pitch = args->width * ((args->bpp + 7) / 8);
  args->size = (u64{args->pitch} * args->height + 4095) & ~u64{4095};
  auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
  bo->base.funcs = &kBoFuncs;
  drm_gem_private_object_init(dev, &bo->base, static_cast<size_t>(args->size));
  int r = drm_gem_handle_create(file, &bo->base, &args->handle);
  drm_gem_object_put(&bo->base);
  return r;
}

int driver_row(drm_device*, void* data, drm_file*) {
  u32* w = static_cast<u32*>(data);
  w[0] += 1;  // proves the record reached the handler and goes back
  return 0;
}
constexpr drm_ioctl_desc kDriverRows[] = {
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x40, 16), DRM_RENDER_ALLOW, driver_row, "TEST_ROW"},
};

constexpr drm_driver kDriver = {
    .dumb_create = test_dumb_create,
    .major = 3,
    .minor = 42,
    .patchlevel = 0,
    .name = "testdrm",
    .desc = "test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER,
    .ioctls = kDriverRows,
    .num_ioctls = 1,
};

class DrmCoreTest : public drmtest::DrmTest {
 protected:
  device parent{};
  drm_device* dev = nullptr;
  const drm_driver* driver = &kDriver;

  void up() {
    if (!start_runtime) radix_tree_init();  // the runtime's start does it
    ASSERT_EQ(drm_core_init(), 0);
    device_initialize(&parent);
    parent.init_name = "0000:01:00.0";
    dev = drm_dev_alloc(driver, &parent);
    if (IS_ERR(dev)) {
      ADD_FAILURE() << "device allocation failed: " << PTR_ERR(dev);
      dev = nullptr;
      return;
    }
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
  }
  void down() {
    if (!dev) return;
    drm_dev_unregister(dev);
    drm_dev_put(dev);
  }
};

TEST_F(DrmCoreTest, core_init_switches_on_streaming_copies_from_write_combined_memory) {
  on_board([&] {
    EXPECT_FALSE(drm_memcpy_streaming());
    up();
    EXPECT_TRUE(drm_memcpy_streaming()) << "the model's processor has SSE4.1 and no hypervisor bit";
    down();
  });
}

TEST_F(DrmCoreTest, register_logs_banner_and_minors_are_findable) {
  std::string board = on_board([&] {
    up();
    EXPECT_EQ(dev->primary->index, 0);
    EXPECT_EQ(dev->render->index, 128);
    drm_minor* m = drm_minor_acquire(128);
    ASSERT_FALSE(IS_ERR(m));
    drm_minor_release(m);
    drm_dev_unregister(dev);
    EXPECT_EQ(PTR_ERR(drm_minor_acquire(0)), -ENODEV) << "an unregistered minor is not found";
    drm_dev_put(dev);
  });
  EXPECT_NE(board.find("[drm] Initialized testdrm 3.42.0 20261215 for 0000:01:00.0 on minor 0\n"), std::string::npos)
      << board;
}

struct DispatchCase {
  const char* what;
  u32 cmd;
  int arg;  // 0 mapped record, 1 null, 2 kernel address
  bool render;
  long expect;
};

TEST_F(DrmCoreTest, dispatcher_decodes_checks_and_copies) {
  const DispatchCase cases[] = {
      {"wrong type byte", 0xC0106500u | 0x0C, 0, false, -ENOTTY},
      {"driver number past the driver rows", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x41, 16), 0, false, -EINVAL},
      {"number past the core table", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xCF, 16), 0, false, -EINVAL},
      {"row without handler", drm_ioc(DRM_IOC_IN, 0x0E, 8), 0, false, -EINVAL},
      {"retired row", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x04, 24), 0, false, -EINVAL},
      {"root-only row from a program", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x12, 4), 0, false, -EACCES},
      {"row not for render clients", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x05, 24), 0, true, -EACCES},
      {"record at a kernel address", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0C, 16), 2, false, -EFAULT},
      {"record at null", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0C, 16), 1, false, -EFAULT},
      {"atomic request on a driver without atomic", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBC, 56), 0, false, -EOPNOTSUPP},
      {"driver row", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x40, 16), 0, true, 0},
      {"first number past the driver range is the core's", drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA0, 64), 0, false, 0},
  };
  on_board([&] {
    up();
    auto* rec = static_cast<u8*>(machine.user_alloc(4096));
    drm_file* primary = drm_open_minor(0);
    drm_file* render = drm_open_minor(128);
    ASSERT_FALSE(IS_ERR(primary));
    ASSERT_FALSE(IS_ERR(render));
    static u8 kernel_rec[64];
    for (const DispatchCase& c : cases) {
      memset(rec, 0, 64);
      user_ptr<void> arg = c.arg == 0 ? user_ptr<void>(rec) : c.arg == 1 ? user_ptr<void>() : user_ptr<void>(kernel_rec);
      EXPECT_EQ(drm_ioctl_entry(c.render ? render : primary, c.cmd, arg), c.expect) << c.what;
    }
    // A mode-setting driver's requests run without the global lock.
    u32 held[4] = {7, 0, 0, 0};
    const drm_ioctl_t probe = [](drm_device*, void* data, drm_file*) {
      static_cast<u32*>(data)[0] = mutex_is_locked(&drm_global_mutex);
      return 0;
    };
    EXPECT_EQ(drm_ioctl_kernel(primary, probe, held, 0), 0);
    EXPECT_EQ(held[0], 0u);
    // A short GET_CAP record (8 bytes, capability only) reaches the handler
    // zero-extended and only 8 bytes travel back.
    memset(rec, 0xEE, 32);
    const u64 cap = 8;  // cursor width: 64 when the mode configuration has none
    memcpy(rec, &cap, 8);
    EXPECT_EQ(drm_ioctl_entry(primary, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0C, 8), user_ptr<void>(rec)), 0);
    EXPECT_EQ(rec[8], 0xEE) << "nothing past the caller's size is written";
    // The full record answers the value.
    memset(rec, 0, 16);
    memcpy(rec, &cap, 8);
    EXPECT_EQ(drm_ioctl_entry(primary, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0C, 16), user_ptr<void>(rec)), 0);
    u64 value;
    memcpy(&value, rec + 8, 8);
    EXPECT_EQ(value, 64u);
    // A record without the in bit is not read: garbage capability bytes do
    // not reach the handler, which sees capability 0 and refuses it.
    memset(rec, 0xFF, 16);
    EXPECT_EQ(drm_ioctl_entry(primary, drm_ioc(DRM_IOC_OUT, 0x0C, 16), user_ptr<void>(rec)), -EINVAL);
    // VERSION copies into the program's buffer and reports full lengths.
    auto* v = reinterpret_cast<drm_version_rec*>(rec);
    memset(rec, 0, 64);
    v->name_len = 4;
    v->name = static_cast<u32>(reinterpret_cast<uintptr_t>(rec + 256));
    v->desc = static_cast<u32>(0x80001000u);  // a kernel address: refused
    v->desc_len = 11;
    EXPECT_EQ(drm_ioctl_entry(primary, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x00, 36), user_ptr<void>(rec)), -EFAULT);
    EXPECT_EQ(v->name_len, 7u);
    EXPECT_EQ(memcmp(rec + 256, "test", 4), 0);
    EXPECT_EQ(v->version_minor, 42);
    drm_release_file(render);
    drm_release_file(primary);
    down();
  });
}

// The flags of a core request by number: the driver range and numbers past
// the core table have none.
TEST_F(DrmCoreTest, core_request_flags_by_number) {
  const struct {
    unsigned int nr;
    bool found;
    unsigned int flags;
  } rows[] = {
      {0x3A, true, DRM_UNLOCKED},  // WAIT_VBLANK
      {0x40, false, 0},            // first driver number
      {0x9F, false, 0},            // last driver number
      {0xA0, true, 0},             // MODE_GETRESOURCES, the first core number after the driver range
      {DRM_CORE_IOCTL_COUNT, false, 0},
  };
  for (const auto& r : rows) {
    unsigned int flags = 0x5a5a;
    EXPECT_EQ(drm_ioctl_flags(r.nr, &flags), r.found) << std::hex << r.nr;
    EXPECT_EQ(flags, r.found ? r.flags : 0x5a5au) << std::hex << r.nr;
  }
}

int no_prime_import(drm_device*, drm_file*, int, u32*) { return -ENOSYS; }

// A driver with atomic mode setting, timeline sync objects and buffer import,
// so the capabilities that depend on them answer yes.
constexpr drm_driver kAtomicDriver = {
    .prime_fd_to_handle = no_prime_import,
    .dumb_create = test_dumb_create,
    .major = 3,
    .minor = 42,
    .patchlevel = 0,
    .name = "testdrm",
    .desc = "test driver",
    .date = "20261215",
    .driver_features =
        DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER | DRIVER_ATOMIC | DRIVER_SYNCOBJ | DRIVER_SYNCOBJ_TIMELINE,
    .ioctls = kDriverRows,
    .num_ioctls = 1,
};

struct CapCase {
  u64 capability;
  int ret;
  u64 value;
};

TEST_F(DrmCoreTest, get_cap_answers_every_capability) {
  const CapCase cases[] = {
      {0, -EINVAL, 0},       // no such capability
      {1, 0, 1},             // dumb buffers
      {2, 0, 1},             // high CRTC numbers in vblank waits
      {3, 0, 24},            // preferred depth
      {4, 0, 1},             // prefer shadow
      {5, 0, 1},             // buffer import only
      {6, 0, 1},             // monotonic timestamps
      {7, 0, 1},             // async page flips
      {8, 0, 128},           // cursor width
      {9, 0, 256},           // cursor height
      {0x10, 0, 1},          // framebuffer modifiers
      {0x11, 0, 1},          // page-flip target
      {0x12, 0, 1},          // CRTC in vblank events
      {0x13, 0, 1},          // sync objects
      {0x14, 0, 1},          // timeline sync objects
      {0x15, -EINVAL, 0},
      {u64{1} << 32 | 1, -EINVAL, 0},  // the high word counts
  };
  on_board([&] {
    driver = &kAtomicDriver;
    up();
    dev->mode_config.preferred_depth = 24;
    dev->mode_config.prefer_shadow = 1;
    dev->mode_config.async_page_flip = true;
    dev->mode_config.cursor_width = 128;
    dev->mode_config.cursor_height = 256;
    dev->mode_config.allow_fb_modifiers = true;
    drm_file* f = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(f));
    for (const CapCase& c : cases) {
      drm_get_cap_rec rec = {c.capability, 0xDEAD};
      EXPECT_EQ(drm_getcap(dev, &rec, f), c.ret) << c.capability;
      EXPECT_EQ(rec.value, c.value) << "capability " << c.capability;
    }
    // Without the features the capabilities answer no; without mode
    // setting only those outside mode setting answer at all.
    dev->driver_features &= ~(DRIVER_SYNCOBJ | DRIVER_SYNCOBJ_TIMELINE);
    dev->mode_config.cursor_width = 0;
    dev->mode_config.cursor_height = 0;
    const CapCase without[] = {{0x13, 0, 0}, {0x14, 0, 0}, {8, 0, 64}, {9, 0, 64}};
    for (const CapCase& c : without) {
      drm_get_cap_rec rec = {c.capability, 0xDEAD};
      EXPECT_EQ(drm_getcap(dev, &rec, f), c.ret) << c.capability;
      EXPECT_EQ(rec.value, c.value) << "capability " << c.capability;
    }
    dev->driver_features &= ~DRIVER_MODESET;
    drm_get_cap_rec rec = {1, 0};
    EXPECT_EQ(drm_getcap(dev, &rec, f), -EOPNOTSUPP);
    rec = {6, 0};
    EXPECT_EQ(drm_getcap(dev, &rec, f), 0);
    EXPECT_EQ(rec.value, 1u);
    dev->driver_features |= DRIVER_MODESET;
    drm_release_file(f);
    down();
  });
}

struct ClientCapCase {
  const char* what;
  u64 capability, value;
  int ret;
  // The file's switches afterwards.
  bool stereo, universal, atomic, aspect, writeback;
};

TEST_F(DrmCoreTest, set_client_cap_follows_the_rows_in_order) {
  const ClientCapCase cases[] = {
      {"writeback before atomic", 5, 1, -EINVAL, false, false, false, false, false},
      {"stereo 2", 1, 2, -EINVAL, false, false, false, false, false},
      {"stereo", 1, 1, 0, true, false, false, false, false},
      {"universal planes", 2, 1, 0, true, true, false, false, false},
      {"universal planes off", 2, 0, 0, true, false, false, false, false},
      {"aspect ratio 2", 4, 2, -EINVAL, true, false, false, false, false},
      {"aspect ratio", 4, 1, 0, true, false, false, true, false},
      {"atomic 3", 3, 3, -EINVAL, true, false, false, true, false},
      {"atomic with a high word", 3, u64{1} << 32 | 1, -EINVAL, true, false, false, true, false},
      {"atomic 2", 3, 2, 0, true, true, true, true, false},
      {"writeback 2", 5, 2, -EINVAL, true, true, true, true, false},
      {"writeback", 5, 1, 0, true, true, true, true, true},
      {"no such capability", 6, 0, -EINVAL, true, true, true, true, true},
      {"atomic off", 3, 0, 0, true, false, false, false, true},
  };
  on_board([&] {
    driver = &kAtomicDriver;
    up();
    drm_file* f = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(f));
    for (const ClientCapCase& c : cases) {
      drm_get_cap_rec rec = {c.capability, c.value};
      EXPECT_EQ(drm_setclientcap(dev, &rec, f), c.ret) << c.what;
      EXPECT_EQ(f->stereo_allowed, c.stereo) << c.what;
      EXPECT_EQ(f->universal_planes, c.universal) << c.what;
      EXPECT_EQ(f->atomic, c.atomic) << c.what;
      EXPECT_EQ(f->aspect_ratio_allowed, c.aspect) << c.what;
      EXPECT_EQ(f->writeback_connectors, c.writeback) << c.what;
    }
    // A program whose name begins with "X" gets no atomic.
    char comm[sizeof(current_task()->comm)];
    memcpy(comm, current_task()->comm, sizeof(comm));
    strcpy(current_task()->comm, "Xdesk");
    drm_get_cap_rec rec = {3, 1};
    EXPECT_EQ(drm_setclientcap(dev, &rec, f), -EOPNOTSUPP);
    EXPECT_FALSE(f->atomic);
    memcpy(current_task()->comm, comm, sizeof(comm));
    // Without atomic in the driver, cap 3 is not offered; without mode
    // setting no cap is.
    dev->driver_features &= ~DRIVER_ATOMIC;
    rec = {3, 1};
    EXPECT_EQ(drm_setclientcap(dev, &rec, f), -EOPNOTSUPP);
    dev->driver_features &= ~DRIVER_MODESET;
    rec = {1, 0};
    EXPECT_EQ(drm_setclientcap(dev, &rec, f), -EOPNOTSUPP);
    EXPECT_TRUE(f->stereo_allowed);
    dev->driver_features |= DRIVER_MODESET | DRIVER_ATOMIC;
    drm_release_file(f);
    down();
  });
}

struct SetVersionCase {
  s32 di_major, di_minor, dd_major, dd_minor;
  int ret;
  int if_version;  // the device's after the request
};

TEST_F(DrmCoreTest, set_version_get_unique_and_get_client) {
  const SetVersionCase cases[] = {
      {-1, -1, -1, -1, 0, 0},           // asks nothing
      {1, 0, -1, -1, 0, 0x10000},       // interface 1.0
      {1, 4, -1, -1, 0, 0x10004},       // the newest interface
      {1, 1, -1, -1, 0, 0x10004},       // never lowered
      {1, 5, -1, -1, -EINVAL, 0x10004}, // past the newest
      {1, -1, -1, -1, -EINVAL, 0x10004},
      {2, 0, -1, -1, -EINVAL, 0x10004},
      {-1, -1, 3, 42, 0, 0x10004},      // the driver's own version
      {-1, -1, 3, 0, 0, 0x10004},
      {-1, -1, 3, 43, -EINVAL, 0x10004},  // a newer minor
      {-1, -1, 3, -1, -EINVAL, 0x10004},
      {-1, -1, 4, 0, -EINVAL, 0x10004},   // another major
  };
  on_board([&] {
    up();
    drm_file* f = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(f));
    auto* buf = static_cast<char*>(machine.user_alloc(4096));
    const u32 ubuf = static_cast<u32>(reinterpret_cast<uintptr_t>(buf));
    // No unique name before the program asks for interface 1.1.
    drm_unique_rec u = {16, ubuf};
    EXPECT_EQ(drm_getunique(dev, &u, f), 0);
    EXPECT_EQ(u.unique_len, 0u);
    for (const SetVersionCase& c : cases) {
      drm_set_version_rec sv = {c.di_major, c.di_minor, c.dd_major, c.dd_minor};
      EXPECT_EQ(drm_setversion(dev, &sv, f), c.ret) << c.di_major << "." << c.di_minor << " " << c.dd_major << "."
                                                    << c.dd_minor;
      EXPECT_EQ(dev->if_version, c.if_version);
      // Every answer carries the versions there are.
      EXPECT_EQ(sv.drm_di_major, 1);
      EXPECT_EQ(sv.drm_di_minor, 4);
      EXPECT_EQ(sv.drm_dd_major, 3);
      EXPECT_EQ(sv.drm_dd_minor, 42);
    }
    // Interface 1.1 or later gave the master the device's name.
    struct UniqueCase {
      u32 len;
      bool buffer;
      int ret;
      const char* written;  // in the program's buffer
    } unique_cases[] = {
        {0, true, 0, ""},                         // asks the length
        {4, true, 0, ""},                         // too short: nothing copied
        {12, true, 0, "0000:01:00.0"},            // exactly
        {64, false, -EFAULT, ""},                 // no buffer
    };
    for (const UniqueCase& c : unique_cases) {
      memset(buf, 0, 64);
      u = {c.len, c.buffer ? ubuf : 0};
      EXPECT_EQ(drm_getunique(dev, &u, f), c.ret) << c.len;
      if (!c.ret) EXPECT_EQ(u.unique_len, 12u) << c.len;
      EXPECT_STREQ(buf, c.written) << c.len;
    }
    // GET_CLIENT describes the caller only.
    drm_client_rec cl = {0, -1, 1, 1, 1, 1};
    EXPECT_EQ(drm_getclient(dev, &cl, f), 0);
    EXPECT_EQ(cl.auth, 1) << "the first opener is master and so authenticated";
    EXPECT_EQ(cl.pid, static_cast<u32>(task_pid_nr(current_task())));
    EXPECT_EQ(cl.uid, 65534u);
    EXPECT_EQ(cl.magic, 0u);
    EXPECT_EQ(cl.iocs, 0u);
    cl = {1, -1, 7, 7, 7, 7};
    EXPECT_EQ(drm_getclient(dev, &cl, f), -EINVAL);
    EXPECT_EQ(cl.pid, 7u) << "a refused index answers nothing";
    drm_release_file(f);
    down();
  });
}

struct MasterStep {
  const char* what;
  int file;  // 0 or 1
  enum { kGetMagic, kAuthMagic, kSetMaster, kDropMaster, kPrivileged } request;
  u32 magic;  // AUTH_MAGIC's; for kGetMagic, 1 means "the magic file 1 got"
  int ret;
  int master;  // the file that is current master afterwards, or -1
};

TEST_F(DrmCoreTest, master_and_authentication_requests) {
  // File 0 opens first and is master; file 1 asks to be authenticated.
  const MasterStep steps[] = {
      {"a second opener gets a magic", 1, MasterStep::kGetMagic, 0, 0, 0},
      {"the same magic again", 1, MasterStep::kGetMagic, 0, 0, 0},
      {"an unknown magic", 0, MasterStep::kAuthMagic, 999, -EINVAL, 0},
      {"the master authenticates file 1", 0, MasterStep::kAuthMagic, 1, 0, 0},
      {"a magic is used once", 0, MasterStep::kAuthMagic, 1, -EINVAL, 0},
      {"a program may not set master", 1, MasterStep::kSetMaster, 0, -EACCES, 0},
      {"nor drop it", 0, MasterStep::kDropMaster, 0, -EACCES, 0},
      {"file 1 may now", 1, MasterStep::kPrivileged, 0, 0, 0},
      {"file 0 may now", 0, MasterStep::kPrivileged, 0, 0, 0},
      {"another file is master", 1, MasterStep::kSetMaster, 0, -EBUSY, 0},
      {"only the master drops", 1, MasterStep::kDropMaster, 0, -EINVAL, 0},
      {"setting the current master again", 0, MasterStep::kSetMaster, 0, 0, 0},
      {"the master drops", 0, MasterStep::kDropMaster, 0, 0, -1},
      {"dropping twice", 0, MasterStep::kDropMaster, 0, -EINVAL, -1},
      {"file 1 becomes master", 1, MasterStep::kSetMaster, 0, 0, 1},
      {"file 0 must wait", 0, MasterStep::kSetMaster, 0, -EBUSY, 1},
      {"file 1 drops", 1, MasterStep::kDropMaster, 0, 0, -1},
      {"file 0 is master again", 0, MasterStep::kSetMaster, 0, 0, 0},
  };
  on_board([&] {
    up();
    drm_file* files[2] = {drm_open_minor(0), drm_open_minor(0)};
    ASSERT_FALSE(IS_ERR(files[0]));
    ASSERT_FALSE(IS_ERR(files[1]));
    // Every file starts authenticated; file 1 is not, so the handshake shows.
    files[1]->authenticated = false;
    u32 magic = 0;
    for (const MasterStep& s : steps) {
      drm_file* f = files[s.file];
      drm_auth_rec auth = {s.magic == 1 ? magic : s.magic};
      int ret = 0;
      switch (s.request) {
        case MasterStep::kGetMagic:
          ret = drm_getmagic(dev, &auth, f);
          EXPECT_NE(auth.magic, 0u) << s.what;
          if (magic) EXPECT_EQ(auth.magic, magic) << s.what;
          magic = auth.magic;
          break;
        case MasterStep::kAuthMagic: ret = drm_authmagic(dev, &auth, f); break;
        case MasterStep::kSetMaster: ret = drm_setmaster_ioctl(dev, nullptr, f); break;
        case MasterStep::kDropMaster: ret = drm_dropmaster_ioctl(dev, nullptr, f); break;
        case MasterStep::kPrivileged: f->kernel_client = true; break;
      }
      EXPECT_EQ(ret, s.ret) << s.what;
      for (int i = 0; i < 2; i++) EXPECT_EQ(drm_is_current_master(files[i]), s.master == i) << s.what << ", file " << i;
      EXPECT_EQ(dev->master != nullptr, s.master >= 0) << s.what;
      if (s.request == MasterStep::kAuthMagic && s.magic == 1 && !s.ret)
        EXPECT_TRUE(files[1]->authenticated) << s.what;
    }
    for (drm_file* f : files) {
      f->kernel_client = false;
      drm_release_file(f);
    }
    // The master's file going drops the device's master: the next opener
    // becomes master.
    EXPECT_EQ(dev->master, nullptr);
    drm_file* next = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(next));
    EXPECT_TRUE(drm_is_current_master(next));
    // A file that shares the master closing leaves it to its file.
    drm_file* sharer = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(sharer));
    drm_master* held = dev->master;
    EXPECT_EQ(sharer->master, held);
    drm_release_file(sharer);
    EXPECT_EQ(dev->master, held);
    EXPECT_TRUE(drm_is_current_master(next));
    drm_release_file(next);
    down();
  });
}

// A set whose lock another (older) context holds backs off, waits for that
// lock first and retries; backing off a second time drops the lock it waited
// for as well, so the other context can take it.
struct backoff_locker {
  drm_gem_object** objs;
  ww_acquire_ctx ctx;
  int ret = 1;
  completion done;
};
int lock_set_of_two(void* p) {
  auto* l = static_cast<backoff_locker*>(p);
  l->ret = drm_gem_lock_reservations(l->objs, 2, &l->ctx);
  complete(&l->done);
  return 0;
}

TEST_F(DrmCoreTest, gem_reservations_of_a_set_back_off_twice_and_drop_the_waited_lock) {
  on_board([&] {
    up();
    drm_file* a = drm_open_minor(0);
    struct drm_mode_create_dumb create = {.height = 4, .width = 16, .bpp = 32};
    drm_gem_object* objs[2];
    for (drm_gem_object*& o : objs) {
      ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
      o = drm_gem_object_lookup(a, create.handle);
    }
    dma_resv* ra = objs[0]->resv;
    dma_resv* rb = objs[1]->resv;
    ww_acquire_ctx old_ctx;  // initialised first: the older context
    ww_acquire_init(&old_ctx, &reservation_ww_class);
    ASSERT_EQ(dma_resv_lock(rb, &old_ctx), 0);
    backoff_locker l{.objs = objs};
    init_completion(&l.done);
    task_record* t = kthread_create(lock_set_of_two, &l, -1, "locker");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    msleep(30);  // took A, died on B, dropped A and waits for B
    EXPECT_FALSE(dma_resv_is_locked(ra));
    ASSERT_EQ(dma_resv_lock(ra, &old_ctx), 0);
    dma_resv_unlock(rb);
    msleep(30);  // got B, died on A: drops B again and waits for A
    EXPECT_FALSE(dma_resv_is_locked(rb));
    EXPECT_FALSE(completion_done(&l.done));
    dma_resv_unlock(ra);
    ww_acquire_fini(&old_ctx);
    wait_for_completion(&l.done);
    EXPECT_EQ(l.ret, 0);
    EXPECT_TRUE(dma_resv_is_locked(ra));
    EXPECT_TRUE(dma_resv_is_locked(rb));
    drm_gem_unlock_reservations(objs, 2, &l.ctx);
    kthread_stop(t);
    for (drm_gem_object* o : objs) drm_gem_object_put(o);
    drm_release_file(a);
    down();
  });
}

TEST_F(DrmCoreTest, gem_handle_name_open_life_cycle) {
  on_board([&] {
    up();
    drm_file* a = drm_open_minor(0);
    drm_file* b = drm_open_minor(0);
    struct drm_mode_create_dumb create = {.height = 4, .width = 16, .bpp = 32};
    ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
    EXPECT_EQ(create.handle, 1u);
    drm_gem_object* obj = drm_gem_object_lookup(a, create.handle);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(kref_read(&obj->refcount), 2u);  // handles + lookup
    EXPECT_EQ(obj->handle_count, 1u);
    drm_gem_flink_rec flink = {.handle = create.handle};
    ASSERT_EQ(drm_gem_flink_ioctl(dev, &flink, a), 0);
    EXPECT_EQ(flink.name, 1u);
    drm_gem_flink_rec again = {.handle = create.handle};
    ASSERT_EQ(drm_gem_flink_ioctl(dev, &again, a), 0);
    EXPECT_EQ(again.name, flink.name);
    drm_gem_open_rec open = {.name = flink.name};
    ASSERT_EQ(drm_gem_open_ioctl(dev, &open, b), 0);
    EXPECT_EQ(open.size, 4096u);
    EXPECT_EQ(obj->handle_count, 2u);
    EXPECT_EQ(kref_read(&obj->refcount), 2u);
    drm_gem_flink_rec unknown = {.handle = 99};
    EXPECT_EQ(drm_gem_flink_ioctl(dev, &unknown, a), -ENOENT);
    drm_gem_open_rec zero = {.name = 0};
    EXPECT_EQ(drm_gem_open_ioctl(dev, &zero, b), -ENOENT);
    drm_gem_close_rec close = {.handle = create.handle};
    EXPECT_EQ(drm_gem_close_ioctl(dev, &close, a), 0);
    EXPECT_EQ(drm_gem_close_ioctl(dev, &close, a), -EINVAL);
    EXPECT_EQ(obj->handle_count, 1u);
    EXPECT_EQ(obj->name, 1) << "a handle remains, so the name stays";
    close.handle = open.handle;
    EXPECT_EQ(drm_gem_close_ioctl(dev, &close, b), 0);
    EXPECT_EQ(obj->handle_count, 0u);
    EXPECT_EQ(kref_read(&obj->refcount), 1u) << "only the lookup's reference is left";
    drm_gem_open_rec gone = {.name = flink.name};
    EXPECT_EQ(drm_gem_open_ioctl(dev, &gone, b), -ENOENT);
    drm_gem_object_put(obj);
    // A deleted handle's number is handed out again.
    ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
    EXPECT_EQ(create.handle, 1u);
    drm_release_file(b);
    drm_release_file(a);
    down();
  });
}

TEST_F(DrmCoreTest, dumb_create_map_destroy) {
  on_board([&] {
    up();
    drm_file* f = drm_open_minor(0);
    struct BadGeometry {
      u32 w, h, bpp;
    } bad[] = {{0, 1, 32},       {1, 0, 32},       {1, 1, 0},          {0x40000000, 1, 32},
               {65536, 65536, 8}, {65536, 65537, 8}, {1, 1, 0xFFFFFFF8u}};
    for (const auto& g : bad) {
      struct drm_mode_create_dumb c = {.height = g.h, .width = g.w, .bpp = g.bpp};
      EXPECT_EQ(drm_mode_create_dumb(dev, &c, f), -EINVAL) << g.w << "x" << g.h << "x" << g.bpp;
    }
    struct drm_mode_create_dumb c = {.height = 3, .width = 5, .bpp = 1};
    ASSERT_EQ(drm_mode_create_dumb(dev, &c, f), 0);
    EXPECT_EQ(c.pitch, 5u);
    drm_mode_map_dumb map = {.handle = c.handle};
    ASSERT_EQ(drm_mode_mmap_dumb_ioctl(dev, &map, f), 0);
    EXPECT_EQ(map.offset, u64{0x10000} * 4096);
    drm_mode_map_dumb map2 = {.handle = c.handle};
    ASSERT_EQ(drm_mode_mmap_dumb_ioctl(dev, &map2, f), 0);
    EXPECT_EQ(map2.offset, map.offset) << "an offset is kept";
    drm_gem_object* obj = drm_gem_object_lookup(f, c.handle);
    down_read(&dev->vma_offset_manager->vm_lock);
    EXPECT_EQ(drm_vma_offset_lookup_locked(dev->vma_offset_manager, 0x10000, 1), &obj->vma_node);
    EXPECT_EQ(drm_vma_offset_lookup_locked(dev->vma_offset_manager, 0x10001, 1), nullptr);
    up_read(&dev->vma_offset_manager->vm_lock);
    EXPECT_TRUE(drm_vma_node_is_allowed(&obj->vma_node, f));
    // Each allow of a file needs its own revoke.
    drm_file* other = drm_open_minor(0);
    EXPECT_FALSE(drm_vma_node_is_allowed(&obj->vma_node, other));
    ASSERT_EQ(drm_vma_node_allow(&obj->vma_node, other), 0);
    ASSERT_EQ(drm_vma_node_allow(&obj->vma_node, other), 0);
    drm_vma_node_revoke(&obj->vma_node, other);
    EXPECT_TRUE(drm_vma_node_is_allowed(&obj->vma_node, other));
    drm_vma_node_revoke(&obj->vma_node, other);
    EXPECT_FALSE(drm_vma_node_is_allowed(&obj->vma_node, other));
    EXPECT_TRUE(drm_vma_node_is_allowed(&obj->vma_node, f));
    drm_release_file(other);
    drm_gem_object_put(obj);
    struct drm_mode_destroy_dumb rm = {.handle = c.handle};
    EXPECT_EQ(drm_mode_destroy_dumb_ioctl(dev, &rm, f), 0);
    drm_mode_map_dumb map3 = {.handle = c.handle};
    EXPECT_EQ(drm_mode_mmap_dumb_ioctl(dev, &map3, f), -ENOENT);
    drm_release_file(f);
    down();
  });
}

spinlock_t event_fence_lock;
const char* event_fence_name(dma_fence*) { return "event"; }
const dma_fence_ops kEventFenceOps = {.get_driver_name = event_fence_name, .get_timeline_name = event_fence_name};

TEST_F(DrmCoreTest, events_past_the_event_space_are_refused) {
  on_board([&] {
    up();
    drm_file* f = drm_open_minor(0);
    f->nonblock = true;
    struct ev {
      drm_pending_event base;
      drm_event e;
      u8 body[1016];
    };
    ev* evs[5];
    for (int i = 0; i < 5; ++i) {
      evs[i] = static_cast<ev*>(kzalloc(sizeof(ev), GFP_KERNEL));
      evs[i]->e = {.type = 1, .length = 1024};
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(drm_event_reserve_init(dev, f, &evs[i]->base, &evs[i]->e), 0);
    EXPECT_EQ(drm_event_reserve_init(dev, f, &evs[4]->base, &evs[4]->e), -ENOMEM);
    EXPECT_EQ(f->event_space, 0);
    drm_send_event(dev, &evs[0]->base);
    auto* buf = static_cast<u8*>(machine.user_alloc(4096));
    EXPECT_EQ(drm_read(f, user_ptr<void>(buf), 100), 0) << "an event is never split";
    EXPECT_EQ(drm_read(f, user_ptr<void>(reinterpret_cast<void*>(0x80001000u)), 4096), -EFAULT);
    EXPECT_EQ(drm_read(f, user_ptr<void>(buf), 1024), 1024) << "a buffer of exactly the event's size takes it";
    EXPECT_EQ(f->event_space, 1024);
    EXPECT_EQ(drm_event_reserve_init(dev, f, &evs[4]->base, &evs[4]->e), 0);
    EXPECT_EQ(drm_read(f, user_ptr<void>(buf), 4096), -EAGAIN);
    drm_event_cancel_free(dev, &evs[4]->base);
    drm_send_event(dev, &evs[1]->base);
    // Fences on events are signalled when the event goes out, with the
    // event's time when it has one, even after the file is gone.
    dma_fence* fences[2];
    for (int i = 0; i < 2; ++i) {
      fences[i] = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(fences[i], &kEventFenceOps, &event_fence_lock, dma_fence_context_alloc(1), 1);
      evs[2 + i]->base.fence = dma_fence_get(fences[i]);
    }
    drm_release_file(f);  // frees the queued one; pending ones lose their file
    u32 flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    drm_send_event_timestamp_locked(dev, &evs[2]->base, 123456789);
    spin_unlock_irqrestore(&dev->event_lock, flags);
    drm_send_event(dev, &evs[3]->base);
    for (dma_fence* fence : fences) {
      EXPECT_TRUE(dma_fence_is_signaled(fence));
      EXPECT_EQ(kref_read(&fence->refcount), 1u) << "the event's reference is dropped";
    }
    EXPECT_EQ(fences[0]->timestamp, 123456789);
    for (dma_fence* fence : fences) dma_fence_put(fence);
    down();
  });
}

// Several handles at once, the fence array's one-fence-per-context rule, and
// the reservations of a set of objects.
TEST_F(DrmCoreTest, gem_object_sets_fence_arrays_and_reservations) {
  on_board([&] {
    up();
    drm_file* a = drm_open_minor(0);
    struct drm_mode_create_dumb create = {.height = 4, .width = 16, .bpp = 32};
    u32 handles[3];
    for (u32& h : handles) {
      ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
      h = create.handle;
    }
    auto* uh = static_cast<u32*>(machine.user_alloc(16));
    memcpy(uh, handles, sizeof(handles));
    drm_gem_object** objs = nullptr;
    EXPECT_EQ(drm_gem_objects_lookup(a, user_ptr<const u32>(uh), 0, &objs), 0);
    EXPECT_EQ(objs, nullptr) << "no array for no handles";
    ASSERT_EQ(drm_gem_objects_lookup(a, user_ptr<const u32>(uh), 3, &objs), 0);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(objs[i], drm_gem_object_lookup(a, handles[i]));
      drm_gem_object_put(objs[i]);  // the second lookup's
    }
    // The reservations of the set, locked and unlocked together.
    ww_acquire_ctx ctx;
    ASSERT_EQ(drm_gem_lock_reservations(objs, 3, &ctx), 0);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(dma_resv_is_locked(objs[i]->resv));
    drm_gem_unlock_reservations(objs, 3, &ctx);
    for (int i = 0; i < 3; i++) EXPECT_FALSE(dma_resv_is_locked(objs[i]->resv));
    // Waiting on an idle buffer, and on an unknown handle.
    EXPECT_EQ(drm_gem_dma_resv_wait(a, handles[0], true, 10), 0);
    EXPECT_EQ(drm_gem_dma_resv_wait(a, 99, true, 10), -EINVAL);
    for (int i = 0; i < 3; i++) drm_gem_object_put(objs[i]);
    kvfree(objs);
    // The first unknown handle stops the lookup; the objects before it are held.
    uh[1] = 99;
    objs = nullptr;
    EXPECT_EQ(drm_gem_objects_lookup(a, user_ptr<const u32>(uh), 3, &objs), -ENOENT);
    ASSERT_NE(objs, nullptr);
    EXPECT_NE(objs[0], nullptr);
    EXPECT_EQ(objs[1], nullptr);
    EXPECT_EQ(objs[2], nullptr);
    drm_gem_object_put(objs[0]);
    kvfree(objs);
    objs = nullptr;
    EXPECT_EQ(drm_gem_objects_lookup(a, user_ptr<const u32>(reinterpret_cast<u32*>(0x80001000u)), 3, &objs),
              -EFAULT);
    kvfree(objs);
    // No memory for the object array: -12 and no array handed back.
    machine.faults().fail_alloc_at = 0;
    machine.faults().fail_alloc_count = INT64_MAX;
    objs = nullptr;
    EXPECT_EQ(drm_gem_objects_lookup(a, user_ptr<const u32>(uh), 1 << 20, &objs), -ENOMEM);
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(objs, nullptr);
    // One fence per context, the later one kept.
    const u64 c1 = dma_fence_context_alloc(1), c2 = dma_fence_context_alloc(1);
    dma_fence* f[4];
    const u64 ctxs[4] = {c1, c1, c2, c1};
    const u64 seqs[4] = {2, 5, 1, 3};
    for (int i = 0; i < 4; i++) {
      f[i] = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(f[i], &kEventFenceOps, &event_fence_lock, ctxs[i], seqs[i]);
      dma_fence_get(f[i]);  // the test's own
    }
    xarray fences;
    xa_init_flags(&fences, XA_FLAGS_ALLOC);
    for (dma_fence* x : f) ASSERT_EQ(drm_gem_fence_array_add(&fences, x), 0);
    EXPECT_EQ(drm_gem_fence_array_add(&fences, nullptr), 0);
    std::vector<dma_fence*> held;
    unsigned long index;
    void* entry;
    xa_for_each(&fences, index, entry) held.push_back(static_cast<dma_fence*>(entry));
    EXPECT_EQ(held, (std::vector<dma_fence*>{f[1], f[2]}));
    for (int i : {0, 3}) EXPECT_EQ(kref_read(&f[i]->refcount), 1u) << "the earlier fence was dropped";
    for (dma_fence* x : held) dma_fence_put(x);
    xa_destroy(&fences);
    for (dma_fence* x : f) {
      dma_fence_signal(x);
      dma_fence_put(x);
    }
    drm_release_file(a);
    down();
  });
}

// The implicit fences of an object: a read waits for the exclusive fence
// only, a write for the exclusive and every shared one; each context stays
// once in the array with its later fence, and an idle object adds nothing.
TEST_F(DrmCoreTest, implicit_fences_of_a_read_and_a_write) {
  on_board([&] {
    up();
    drm_file* a = drm_open_minor(0);
    struct drm_mode_create_dumb create = {.height = 4, .width = 16, .bpp = 32};
    ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
    drm_gem_object* busy = drm_gem_object_lookup(a, create.handle);
    ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
    drm_gem_object* idle = drm_gem_object_lookup(a, create.handle);
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(idle, nullptr);
    const u64 ce = dma_fence_context_alloc(1), c1 = dma_fence_context_alloc(1), c2 = dma_fence_context_alloc(1);
    auto fence = [](u64 context, u64 seqno) {
      auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(f, &kEventFenceOps, &event_fence_lock, context, seqno);
      return f;
    };
    dma_fence* excl = fence(ce, 3);
    dma_fence* shared[2] = {fence(c1, 1), fence(c2, 1)};
    dma_fence* later_excl = fence(ce, 5);
    ASSERT_EQ(dma_resv_lock(busy->resv, nullptr), 0);
    dma_resv_add_excl_fence(busy->resv, excl);
    ASSERT_EQ(dma_resv_reserve_shared(busy->resv, 2), 0);
    for (dma_fence* f : shared) dma_resv_add_shared_fence(busy->resv, f);
    dma_resv_unlock(busy->resv);
    auto held_in = [](xarray* fences) {
      std::vector<dma_fence*> held;
      unsigned long index;
      void* entry;
      xa_for_each(fences, index, entry) held.push_back(static_cast<dma_fence*>(entry));
      return held;
    };
    auto drop = [&](xarray* fences) {
      for (dma_fence* f : held_in(fences)) dma_fence_put(f);
      xa_destroy(fences);
    };
    struct Case {
      const char* what;
      drm_gem_object* obj;
      bool write;
      bool later_first;  // the array already holds a later fence of the exclusive one's context
      std::vector<dma_fence*> want;
    } cases[] = {
        {"read", busy, false, false, {excl}},
        {"write", busy, true, false, {excl, shared[0], shared[1]}},
        {"write after a later fence of the same context", busy, true, true, {later_excl, shared[0], shared[1]}},
        {"read of an idle object", idle, false, false, {}},
        {"write of an idle object", idle, true, false, {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      xarray fences;
      xa_init_flags(&fences, XA_FLAGS_ALLOC);
      if (c.later_first) ASSERT_EQ(drm_gem_fence_array_add(&fences, dma_fence_get(later_excl)), 0);
      EXPECT_EQ(drm_gem_fence_array_add_implicit(&fences, c.obj, c.write), 0);
      EXPECT_EQ(held_in(&fences), c.want);
      // The array holds one reference to each fence; the object its own.
      for (dma_fence* f : c.want) EXPECT_EQ(kref_read(&f->refcount), f == later_excl ? 2u : 3u);
      drop(&fences);
      EXPECT_EQ(kref_read(&excl->refcount), 2u) << "no reference left behind";
    }
    dma_fence_put(later_excl);
    for (dma_fence* f : {excl, shared[0], shared[1]}) {
      dma_fence_signal(f);
      dma_fence_put(f);
    }
    drm_gem_object_put(busy);
    drm_gem_object_put(idle);
    drm_release_file(a);
    down();
  });
}

constexpr vm_operations_struct kTestVmOps = {};
constexpr drm_gem_object_funcs kMappableFuncs = {.free = test_bo_free, .vm_ops = &kTestVmOps};
constexpr file_operations kMapFops = {.mmap = drm_gem_mmap};
constexpr drm_driver kMapDriver = {
    .dumb_create = test_dumb_create,
    .major = 3,
    .minor = 42,
    .patchlevel = 0,
    .name = "testdrm",
    .desc = "test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER,
    .fops = &kMapFops,
};

// The device node's mmap: the object at the mapping's exact offset, for a
// file allowed on it, no larger than the object; the mapping holds a
// reference until it closes.
TEST_F(DrmCoreTest, gem_mmap_finds_the_object_at_the_offset_and_holds_it) {
  on_board([&] {
    driver = &kMapDriver;
    up();
    drm_file* a = drm_open_minor(0);
    drm_file* b = drm_open_minor(0);
    struct drm_mode_create_dumb create = {.height = 2, .width = 1024, .bpp = 32};  // two pages
    ASSERT_EQ(drm_mode_create_dumb(dev, &create, a), 0);
    u64 offset = 0;
    ASSERT_EQ(drm_gem_dumb_map_offset(a, dev, create.handle, &offset), 0);
    drm_gem_object* obj = drm_gem_object_lookup(a, create.handle);
    ASSERT_NE(obj, nullptr);
    auto vma_at = [](u64 off, unsigned long pages) {
      vm_area_struct v{};
      v.vm_start = 0x10000000;
      v.vm_end = v.vm_start + pages * 4096;
      v.vm_pgoff = static_cast<unsigned long>(off >> 12);
      return v;
    };
    vm_area_struct v = vma_at(offset, 2);
    EXPECT_EQ(drm_gem_mmap(a, &v), -EINVAL) << "no vm_ops and no mmap of its own";
    EXPECT_EQ(kref_read(&obj->refcount), 2u);
    obj->funcs = &kMappableFuncs;
    v = vma_at(offset + 4096, 1);
    EXPECT_EQ(drm_gem_mmap(a, &v), -EINVAL) << "not the object's start";
    v = vma_at(offset, 3);
    EXPECT_EQ(drm_gem_mmap(a, &v), -EINVAL) << "larger than the object";
    // The node look-up already refuses that; the object mapping refuses a
    // mapping larger than the size it is given by itself.
    EXPECT_EQ(drm_gem_mmap_obj(obj, obj->size, &v), -EINVAL);
    EXPECT_EQ(kref_read(&obj->refcount), 2u);
    EXPECT_EQ(v.vm_private_data, nullptr);
    v = vma_at(offset, 2);
    EXPECT_EQ(drm_gem_mmap(b, &v), -EACCES) << "a file without a handle";
    ASSERT_EQ(drm_gem_mmap(a, &v), 0);
    EXPECT_EQ(v.vm_private_data, obj);
    EXPECT_EQ(v.vm_ops, &kTestVmOps);
    EXPECT_EQ(v.vm_flags & (VM_IO | VM_PFNMAP | VM_DONTEXPAND | VM_DONTDUMP),
              VM_IO | VM_PFNMAP | VM_DONTEXPAND | VM_DONTDUMP);
    EXPECT_EQ(v.vm_page_prot & PAGE_PROT_CACHE, _PAGE_PWT) << "write-combined";
    EXPECT_EQ(kref_read(&obj->refcount), 3u);
    drm_gem_vm_open(&v);  // a copied mapping
    EXPECT_EQ(kref_read(&obj->refcount), 4u);
    drm_gem_vm_close(&v);
    drm_gem_vm_close(&v);
    EXPECT_EQ(kref_read(&obj->refcount), 2u);
    // A shared buffer's mapping counts pages from the object's start and goes
    // through the device node as a file allowed only for the call.
    const struct { unsigned long pgoff, pages; int want; } shared[] = {{0, 2, 0}, {1, 1, -EINVAL}, {0, 3, -EINVAL}};
    for (auto c : shared) {
      v = vma_at(u64{c.pgoff} << 12, c.pages);
      EXPECT_EQ(drm_gem_prime_mmap(obj, &v), c.want) << c.pgoff << "+" << c.pages;
      EXPECT_EQ(v.vm_pgoff, (offset >> 12) + c.pgoff);
      if (!c.want) drm_gem_vm_close(&v);
    }
    EXPECT_EQ(kref_read(&obj->refcount), 2u);
    v = vma_at(offset, 2);
    EXPECT_EQ(drm_gem_mmap(b, &v), -EACCES) << "the call's own allowance is gone";
    drm_gem_object_put(obj);
    drm_release_file(b);
    drm_release_file(a);
    down();
  });
}

// An object with a memory-backed file hands out its pages, the same pages
// each time; a private object has none.
TEST_F(DrmCoreTest, gem_object_with_a_file_hands_out_its_pages) {
  on_board([&] {
    up();
    auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
    bo->base.funcs = &kBoFuncs;
    ASSERT_EQ(drm_gem_object_init(dev, &bo->base, 3 * 4096), 0);
    ASSERT_NE(bo->base.filp, nullptr);
    page** pages = drm_gem_get_pages(&bo->base);
    ASSERT_FALSE(IS_ERR(pages));
    for (int i = 0; i < 3; i++) ASSERT_NE(pages[i], nullptr);
    EXPECT_NE(pages[0], pages[1]);
    page** again = drm_gem_get_pages(&bo->base);
    ASSERT_FALSE(IS_ERR(again));
    for (int i = 0; i < 3; i++) EXPECT_EQ(again[i], pages[i]);
    drm_gem_put_pages(&bo->base, again, false, false);
    drm_gem_put_pages(&bo->base, pages, true, true);
    drm_gem_object_put(&bo->base);  // releases the file and its pages
    auto* plain = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
    plain->base.funcs = &kBoFuncs;
    drm_gem_private_object_init(dev, &plain->base, 4096);
    EXPECT_EQ(PTR_ERR(drm_gem_get_pages(&plain->base)), -EINVAL);
    drm_gem_object_put(&plain->base);
    down();
  });
}

int open_result = 0;
int lastcloses = 0;
int hook_open(drm_device*, drm_file*) { return open_result; }
void hook_lastclose(drm_device*) { ++lastcloses; }
constexpr drm_driver kHookDriver = {
    .open = hook_open,
    .lastclose = hook_lastclose,
    .dumb_create = test_dumb_create,
    .major = 3,
    .minor = 42,
    .patchlevel = 0,
    .name = "testdrm",
    .desc = "test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER | DRIVER_SYNCOBJ,
};

// Open refuses exclusive use and undoes the whole file when the driver's
// open hook fails; both releases close the last file with lastclose.
TEST_F(DrmCoreTest, open_refusals_leave_nothing_and_releases_run_lastclose) {
  on_board([&] {
    driver = &kHookDriver;
    up();
    lastcloses = 0;
    open_result = 0;
    drm_file* warm = drm_open(0, 0);
    ASSERT_FALSE(IS_ERR(warm));
    EXPECT_EQ(drm_release(warm), 0);
    EXPECT_EQ(lastcloses, 1);
    u32 pages[2][KMALLOC_CLASSES], free_objects[2][KMALLOC_CLASSES];
    kmalloc_class_usage(pages[0], free_objects[0]);
    EXPECT_EQ(PTR_ERR(drm_open(0, DRM_OPEN_EXCLUSIVE)), -EBUSY);
    open_result = -ENOSPC;
    EXPECT_EQ(PTR_ERR(drm_open(0, 0)), -ENOSPC);
    EXPECT_EQ(PTR_ERR(drm_open(128, 0)), -ENOSPC) << "on the render minor too";
    kmalloc_class_usage(pages[1], free_objects[1]);
    EXPECT_EQ(0, memcmp(pages[0], pages[1], sizeof(pages[0])));
    EXPECT_EQ(0, memcmp(free_objects[0], free_objects[1], sizeof(free_objects[0])));
    EXPECT_EQ(dev->open_count, 0);
    EXPECT_EQ(lastcloses, 1) << "a refused open closes nothing";
    open_result = 0;
    drm_file* a = drm_open(0, 0);
    drm_file* b = drm_open(128, 0);
    ASSERT_FALSE(IS_ERR(a));
    ASSERT_FALSE(IS_ERR(b));
    EXPECT_EQ(drm_release_noglobal(a), 0);
    EXPECT_EQ(lastcloses, 1);
    EXPECT_EQ(drm_release_noglobal(b), 0);
    EXPECT_EQ(lastcloses, 2);
    EXPECT_EQ(dev->open_count, 0);
    down();
  });
}

TEST_F(DrmCoreTest, debug_mask_shows_core_lines) {
  std::string board = on_board([&] {
    console_set_level(8);
    drm_debug_mask = DRM_UT_CORE;
    up();
    drm_debug_mask = 0;
    down();
  });
  EXPECT_NE(board.find("Initialized\n"), std::string::npos) << board;
  EXPECT_NE(board.find("new minor registered 128\n"), std::string::npos) << board;
}

// Managed actions and allocations: released newest first at the last
// reference, each action with exactly the pointer it was registered with.
std::string managed_log;
int test_releases;
void log_action(drm_device*, void* data) {
  managed_log += data ? static_cast<const char*>(data) : "-";
  managed_log += ",";
}
void count_release(drm_device*) { ++test_releases; }
constexpr drm_driver kReleasingDriver = {
    .release = count_release,
    .dumb_create = test_dumb_create,
    .major = 3,
    .minor = 42,
    .patchlevel = 0,
    .name = "testdrm",
    .desc = "test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_RENDER,
    .ioctls = kDriverRows,
    .num_ioctls = 1,
};

TEST_F(DrmCoreTest, managed_actions_run_newest_first_at_the_last_reference) {
  test_releases = 0;
  managed_log.clear();
  std::string board = on_board([&] {
    driver = &kReleasingDriver;
    up();
    static char first[] = "first", third[] = "third";
    ASSERT_EQ(drmm_add_action(dev, log_action, first, "first"), 0);
    ASSERT_EQ(drmm_add_action(dev, log_action, nullptr, "second"), 0);
    ASSERT_EQ(drmm_add_action(dev, log_action, third, "third"), 0);
    char* copy = drmm_kstrdup(dev, "copied", GFP_KERNEL);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "copied");
    EXPECT_EQ(drmm_kstrdup(dev, nullptr, GFP_KERNEL), nullptr);
    drmm_kfree(dev, nullptr);
    static int not_managed;
    drmm_kfree(dev, &not_managed);  // warns, frees nothing
    drmm_kfree(dev, copy);
    drm_dev_get(dev);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    EXPECT_EQ(managed_log, "") << "a reference is still held";
    drm_dev_put(dev);
    dev = nullptr;
    EXPECT_EQ(managed_log, "third,-,first,");
    EXPECT_EQ(test_releases, 1);
    EXPECT_EQ(kref_read(&parent.kobj.kref), 1u) << "the parent's reference went back";
    drm_dev_put(nullptr);
    drm_dev_get(nullptr);
  });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << "the unmanaged pointer is reported";
}

// drm_put_dev unregisters the device (its minors are no longer found) and
// drops the caller's reference, which releases a device nobody else holds;
// without a device it only logs.
TEST_F(DrmCoreTest, put_dev_unregisters_and_drops_the_reference_and_logs_without_a_device) {
  test_releases = 0;
  managed_log.clear();
  std::string board = on_board([&] {
    driver = &kReleasingDriver;
    up();
    static char tag[] = "gone";
    ASSERT_EQ(drmm_add_action(dev, log_action, tag, "gone"), 0);
    drm_dev_get(dev);  // another holder
    drm_put_dev(dev);
    EXPECT_FALSE(dev->registered);
    EXPECT_EQ(PTR_ERR(drm_minor_acquire(0)), -ENODEV);
    EXPECT_EQ(test_releases, 0) << "another reference is held";
    drm_dev_put(dev);
    dev = nullptr;
    EXPECT_EQ(test_releases, 1);
    EXPECT_EQ(managed_log, "gone,");
    drm_put_dev(nullptr);
  });
  EXPECT_NE(board.find("cleanup called no dev\n"), std::string::npos) << board;
}

// Interface 1.1 on a device whose parent is a PCI function names the
// master by the function's bus address; on any other parent the device's
// own name stays.
TEST_F(DrmCoreTest, set_version_names_a_pci_master_by_its_bus_address) {
  on_board([&] {
    pci_bus bus{};
    bus.number = 0x1c;
    pci_dev pdev{};
    pdev.bus = &bus;
    pdev.devfn = (0x1f << 3) | 6;
    device_initialize(&pdev.dev);
    pdev.dev.bus = &pci_bus_type;
    pdev.dev.init_name = "0000:1c:1f.6";
    if (!start_runtime) radix_tree_init();  // as up() does
    ASSERT_EQ(drm_core_init(), 0);
    dev = drm_dev_alloc(driver, &pdev.dev);
    ASSERT_FALSE(IS_ERR(dev));
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    drm_file* f = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(f));
    auto* buf = static_cast<char*>(machine.user_alloc(64));
    memset(buf, 0, 64);
    drm_set_version_rec sv = {1, 1, -1, -1};
    ASSERT_EQ(drm_setversion(dev, &sv, f), 0);
    drm_unique_rec u = {64, static_cast<u32>(reinterpret_cast<uintptr_t>(buf))};
    ASSERT_EQ(drm_getunique(dev, &u, f), 0);
    EXPECT_EQ(u.unique_len, 16u);
    EXPECT_STREQ(buf, "pci:0000:1c:1f.6");
    // Asked again, the old name is replaced, not appended to.
    sv = {1, 4, -1, -1};
    ASSERT_EQ(drm_setversion(dev, &sv, f), 0);
    memset(buf, 0, 64);
    ASSERT_EQ(drm_getunique(dev, &u, f), 0);
    EXPECT_STREQ(buf, "pci:0000:1c:1f.6");
    drm_release_file(f);
    down();
  });
}

// No device of this system sits on a platform bus: taking an aperture over
// from firmware is refused with the device warning, and registers nothing
// that a later conflict removal would detach.
TEST_F(DrmCoreTest, aperture_from_firmware_is_refused_off_the_platform_bus) {
  std::string board = on_board([&] {
    up();
    EXPECT_EQ(devm_aperture_acquire_from_firmware(dev, 0xe0000000u, 0x1000000u), -EINVAL);
    EXPECT_EQ(drm_aperture_remove_conflicting_framebuffers(0xe0000000u, 0x1000000u, false, &kDriver), 0);
    EXPECT_TRUE(dev->registered) << "nothing was detached";
    down();
  });
  EXPECT_NE(board.find(" 0000:01:00.0: drm_WARN_ON(!((dev->dev)->bus == &platform_bus_type))\n"), std::string::npos)
      << board;
}

// With the runtime's threads up, unplug can wait for guard sections.
class DrmUnplugTest : public DrmCoreTest {
 protected:
  DrmUnplugTest() {
    start_runtime = true;
    test_releases = 0;
  }
};

struct guard_section {
  drm_device* dev;
  completion entered;
  bool entered_ok = false;
  bool left = false;
};

int hold_guard(void* data) {
  auto* g = static_cast<guard_section*>(data);
  int idx;
  g->entered_ok = drm_dev_unplug_enter(g->dev, &idx);
  complete(&g->entered);
  if (!g->entered_ok) return 0;
  msleep(50);  // "hardware access" in progress
  g->left = true;
  drm_dev_unplug_exit(idx);
  return 0;
}

TEST_F(DrmUnplugTest, unplug_waits_for_guard_sections_then_refuses_and_releases_once) {
  on_board([&] {
    driver = &kReleasingDriver;
    up();
    drm_file* f = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(f));
    auto* rec = static_cast<u8*>(machine.user_alloc(4096));
    const u32 get_cap = drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0C, 16);
    const u64 cap = 8;
    memcpy(rec, &cap, 8);
    ASSERT_EQ(drm_ioctl_entry(f, get_cap, user_ptr<void>(rec)), 0);

    guard_section g{.dev = dev};
    init_completion(&g.entered);
    task_record* t = kthread_create(hold_guard, &g, -1, "guard");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    wait_for_completion(&g.entered);
    ASSERT_TRUE(g.entered_ok);
    drm_dev_unplug(dev);
    EXPECT_TRUE(g.left) << "unplug returned while a guard section was still running";
    EXPECT_TRUE(drm_dev_is_unplugged(dev));
    int idx;
    EXPECT_FALSE(drm_dev_unplug_enter(dev, &idx));
    // A request handed to the checks directly is refused as well, unrun.
    u64 cap_rec[2] = {8, 77};
    EXPECT_EQ(drm_ioctl_kernel(f, drm_getcap, cap_rec, DRM_RENDER_ALLOW), -ENODEV);
    EXPECT_EQ(cap_rec[1], 77u);

    // Requests of an open file, new opens and minor look-ups answer -19;
    // nothing of the caller's record is touched.
    memset(rec, 0xA5, 16);
    EXPECT_EQ(drm_ioctl_entry(f, get_cap, user_ptr<void>(rec)), -ENODEV);
    EXPECT_EQ(drm_ioctl_entry(f, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x40, 16), user_ptr<void>(rec)), -ENODEV);
    EXPECT_EQ(rec[0], 0xA5);
    EXPECT_EQ(PTR_ERR(drm_minor_acquire(0)), -ENODEV);
    EXPECT_EQ(PTR_ERR(drm_minor_acquire(128)), -ENODEV);
    EXPECT_EQ(PTR_ERR(drm_open_minor(0)), -ENODEV);

    // The owner's reference goes first; the open file keeps the device until
    // it closes, and then it is released exactly once.
    drm_dev_put(dev);
    EXPECT_EQ(test_releases, 0);
    EXPECT_EQ(drm_release_file(f), 0);
    EXPECT_EQ(test_releases, 1);
    dev = nullptr;
    EXPECT_EQ(kthread_stop(t), 0);
  });
}

}  // namespace
