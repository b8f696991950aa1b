// The legacy gamma requests through the dispatcher, on a CRTC whose driver
// loads the table itself: refusals leave the table and the program's arrays
// as they were, and a table set is read back unchanged.
#include <vector>

#include "include/drm/drm_color_mgmt.h"
#include "kms_fixture.h"

namespace {

using namespace kmstest;

constexpr u32 NR_GETGAMMA = 0xA4, NR_SETGAMMA = 0xA5;
constexpr u32 kSize = 4;

struct gamma_log {
  int calls = 0;
  std::vector<u16> seen;  // red, green, blue as the driver got them
};
// The gamma_set hook gets no pointer to the test, so record_gamma_set finds the running test's log
// through this global. up_gamma must set it before the first gamma request, since the hook
// dereferences it without a check.
gamma_log* glog;

// Copies the three channels one behind the other, the same layout that store() returns, so both
// can be compared with one expected vector. The entries are copied because the pointers are the
// caller's.
int record_gamma_set(drm_crtc*, u16* r, u16* g, u16* b, u32 size, drm_modeset_acquire_ctx* ctx) {
  EXPECT_NE(ctx, nullptr);
  glog->calls++;
  glog->seen.assign(r, r + size);
  glog->seen.insert(glog->seen.end(), g, g + size);
  glog->seen.insert(glog->seen.end(), b, b + size);
  return 0;
}
constexpr drm_crtc_funcs kGammaCrtcFuncs = {
    .gamma_set = record_gamma_set, .destroy = drm_crtc_cleanup, .set_config = crtc_set_config};

class GammaTest : public KmsTest {
 public:
  // GoogleTest builds a new fixture for each test, so calls starts at 0 every time.
  gamma_log gl;
  drm_file* file = nullptr;

  // CRTC 0 has a table of kSize entries and loads it; CRTC 1 has none.
  void up_gamma() {
    glog = &gl;
    make_device();
    make_display();
    disp->crtc[0].funcs = &kGammaCrtcFuncs;
    disp->crtc[1].funcs = &kGammaCrtcFuncs;
    // The hooks and the table are in place before the device is registered and a file can send
    // requests to it.
    ASSERT_EQ(drm_crtc_set_gamma_size(&disp->crtc[0], kSize), 0);
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    file = drm_open_minor(0);
    ASSERT_FALSE(IS_ERR(file));
  }
  void down_gamma() {
    drm_release_file(file);
    down();
  }
  // A program array of kSize entries starting at first, stepping by step.
  u16* channel(u16 first, u16 step) {
    // user takes a size in bytes: 4 entries are 8 bytes. With first 0x1000 and step 0x10 the array
    // holds 0x1000, 0x1010, 0x1020, 0x1030.
    u16* a = user<u16>(kSize * sizeof(u16));
    for (u32 i = 0; i < kSize; i++) a[i] = static_cast<u16>(first + i * step);
    return a;
  }
  // Returns a copy, so a result taken before a request stays a snapshot to compare with
  // afterwards. gamma_store is one block of 3 * 4 = 12 entries: red, then green, then blue.
  std::vector<u16> store() const {
    const u16* s = disp->crtc[0].gamma_store;
    return std::vector<u16>(s, s + 3 * kSize);
  }
};

// Addresses no program may name: page 0, kernel space, past 4 GB.
constexpr u64 kBadAddrs[] = {0x10, 0x80001000u, 0x100001000ull};

TEST_F(GammaTest, set_refusals_apply_nothing) {
  on_board([&] {
    up_gamma();
    const std::vector<u16> before = store();
    u16* r = channel(1, 1);
    u16* g = channel(2, 1);
    u16* b = channel(3, 1);
    struct Case {
      const char* what;
      u32 crtc_id;
      u32 size;
      u64 red, green, blue;
      long expect;
    };
    const u32 c0 = disp->crtc[0].base.id, c1 = disp->crtc[1].base.id;
    // Each of these rows spoils one thing in an otherwise good request. The row for CRTC 1 asks
    // for size 0, which agrees with its missing table, so the refusal has to be -ENOSYS and not
    // the -EINVAL of a wrong size.
    std::vector<Case> cases = {
        {"size one short", c0, kSize - 1, addr(r), addr(g), addr(b), -EINVAL},
        {"size one long", c0, kSize + 1, addr(r), addr(g), addr(b), -EINVAL},
        {"unknown CRTC", 9999, kSize, addr(r), addr(g), addr(b), -ENOENT},
        {"plane id as CRTC", disp->primary[0].base.id, kSize, addr(r), addr(g), addr(b), -ENOENT},
        {"CRTC without a table", c1, 0, addr(r), addr(g), addr(b), -ENOSYS},
    };
    // A bad blue address is found after red and green could be read, so it would expose a table
    // applied channel by channel. Three addresses add six cases.
    for (u64 bad : kBadAddrs) {
      cases.push_back({"bad red", c0, kSize, bad, addr(g), addr(b), -EFAULT});
      cases.push_back({"bad blue after good red and green", c0, kSize, addr(r), addr(g), bad, -EFAULT});
    }
    for (const Case& c : cases) {
      drm_mode_crtc_lut lut{.crtc_id = c.crtc_id, .gamma_size = c.size, .red = c.red, .green = c.green, .blue = c.blue};
      EXPECT_EQ(request(file, NR_SETGAMMA, &lut), c.expect) << c.what;
      // The count is not reset between cases: a driver call made by one case also fails the checks
      // of those after it.
      EXPECT_EQ(gl.calls, 0) << c.what;
      EXPECT_EQ(store(), before) << c.what;
    }
    down_gamma();
  });
}

TEST_F(GammaTest, set_then_get_round_trips_and_the_driver_sees_the_table) {
  on_board([&] {
    up_gamma();
    // Each channel has its own start and step, so swapped channels or a mixed-up index change the
    // result. The last blue entry is 0x3000 + 3 * 0x30 = 0x3090.
    u16* r = channel(0x1000, 0x10);
    u16* g = channel(0x2000, 0x20);
    u16* b = channel(0x3000, 0x30);
    drm_mode_crtc_lut lut{
        .crtc_id = disp->crtc[0].base.id, .gamma_size = kSize, .red = addr(r), .green = addr(g), .blue = addr(b)};
    ASSERT_EQ(request(file, NR_SETGAMMA, &lut), 0);
    const std::vector<u16> expect = {0x1000, 0x1010, 0x1020, 0x1030, 0x2000, 0x2020,
                                     0x2040, 0x2060, 0x3000, 0x3030, 0x3060, 0x3090};
    EXPECT_EQ(gl.calls, 1);
    EXPECT_EQ(gl.seen, expect);
    EXPECT_EQ(store(), expect);

    // Fresh arrays, apart from the ones used for the set, so that the comparison below depends on
    // what the get request wrote.
    u16* out[3] = {user<u16>(kSize * 2), user<u16>(kSize * 2), user<u16>(kSize * 2)};
    drm_mode_crtc_lut get{.crtc_id = disp->crtc[0].base.id,
                          .gamma_size = kSize,
                          .red = addr(out[0]),
                          .green = addr(out[1]),
                          .blue = addr(out[2])};
    ASSERT_EQ(request(file, NR_GETGAMMA, &get), 0);
    std::vector<u16> got;
    for (u16* o : out) got.insert(got.end(), o, o + kSize);
    EXPECT_EQ(got, expect);
    down_gamma();
  });
}

TEST_F(GammaTest, get_refusals_write_nothing) {
  on_board([&] {
    up_gamma();
    // Step 0 fills a whole array with one marker value, so any entry written by a refused request
    // stands out.
    u16* r = channel(0xAAAA, 0);
    u16* g = channel(0xBBBB, 0);
    struct Case {
      const char* what;
      u32 crtc_id;
      u32 size;
      u64 blue;
      long expect;
    };
    std::vector<Case> cases = {
        {"size mismatch", disp->crtc[0].base.id, kSize + 1, addr(g), -EINVAL},
        {"unknown CRTC", 9999, kSize, addr(g), -ENOENT},
    };
    // Red and green are good here and blue is not. The markers must survive even though the first
    // two channels could have been written before blue was refused.
    for (u64 bad : kBadAddrs) cases.push_back({"bad blue", disp->crtc[0].base.id, kSize, bad, -EFAULT});
    for (const Case& c : cases) {
      drm_mode_crtc_lut lut{.crtc_id = c.crtc_id, .gamma_size = c.size, .red = addr(r), .green = addr(g), .blue = c.blue};
      EXPECT_EQ(request(file, NR_GETGAMMA, &lut), c.expect) << c.what;
      for (u32 i = 0; i < kSize; i++) {
        EXPECT_EQ(r[i], 0xAAAA) << c.what;
        EXPECT_EQ(g[i], 0xBBBB) << c.what;
      }
    }
    down_gamma();
  });
}

}  // namespace
