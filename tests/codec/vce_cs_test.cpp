// The checks of program VCE command records in physical mode (relocation,
// buffer bounds) and VM mode, and the session table they keep.
#include "tests/codec/uvd_fixture.h"

namespace {

using namespace ct;


// A record stream: {length in bytes, id, payload}.
struct Rec {
  std::vector<u32> w;
  Rec& add(u32 id, std::vector<u32> payload) {
    w.push_back(u32(8 + 4 * payload.size()));
    w.push_back(id);
    w.insert(w.end(), payload.begin(), payload.end());
    return *this;
  }
  Rec& session(u32 handle) { return add(0x00000001, {handle}); }
  // create: dwords 8 and 10 give the image size
  Rec& create(u32 d8 = 0x100, u32 d10 = 0x0c) { return add(0x01000001, {0, 0, 0, 0, 0, 0, d8, 0, d10}); }
  Rec& destroy() { return add(0x02000001, {}); }
};

struct VceCs : ::testing::Test {
  OnMachine om;
  BareDevice dev{CHIP_VIVUR};
  ProgBufs bufs;
  int check(Rec& r, bool vm = false, drm_file* f = owner(1)) {
    return zeduve_vce_cs_check(dev.get(), f, r.w.data(), u32(r.w.size()), vm, &kVceOps, &bufs);
  }
  int run(Rec& r, std::string* log, bool vm = false, drm_file* f = owner(1)) {
    int ret = 1;
    *log = om.run([&] { ret = check(r, vm, f); });
    return ret;
  }
  int used() const {
    int n = 0;
    for (s32 h : dev.adev->vce.handles) n += h != 0;
    return n;
  }
};

TEST_F(VceCs, create_records_the_image_size_and_keeps_the_session) {
  Rec r;
  r.session(0x42).create(0x100, 0x0c);
  std::string log;
  EXPECT_EQ(run(r, &log), 0) << log;
  EXPECT_EQ(dev->vce.handles[0], 0x42);
  EXPECT_EQ(dev->vce.filp[0], owner(1));
  EXPECT_EQ(dev->vce.img_size[0], 36864u);
}

TEST_F(VceCs, first_record_must_be_a_session) {
  struct Case {
    Rec r;
    const char* line;
  } cases[2];
  cases[0].r.add(0x04000001, {});
  cases[0].line = "no session command at start of IB";
  cases[1].r.create();
  cases[1].line = "Handle already in use!";
  for (auto& c : cases) {
    for (bool vm : {false, true}) {
      std::string log;
      EXPECT_EQ(run(c.r, &log, vm), -EINVAL) << c.line;
      EXPECT_TRUE(has(log, c.line)) << log;
      EXPECT_EQ(used(), 0);
    }
  }
}

TEST_F(VceCs, new_session_without_create_is_refused_and_released) {
  Rec r;
  r.session(7).add(0x04000002, {});
  std::string log;
  EXPECT_EQ(run(r, &log), -ENOENT);
  EXPECT_TRUE(has(log, "New session without create command!")) << log;
  EXPECT_EQ(used(), 0);
}

TEST_F(VceCs, destroy_then_create_reallocates_and_double_create_fails) {
  Rec a;
  a.session(9).create();
  std::string log;
  ASSERT_EQ(run(a, &log), 0) << log;
  Rec b;
  b.session(9).destroy().create();
  EXPECT_EQ(run(b, &log), 0) << log;
  EXPECT_EQ(dev->vce.handles[0], 9);
  Rec c;
  c.session(9).create();
  EXPECT_EQ(run(c, &log), -EINVAL);
  EXPECT_TRUE(has(log, "Handle already in use!")) << log;
  EXPECT_EQ(dev->vce.handles[0], 9);   // the refused IB changed nothing
  Rec d;
  d.session(9).destroy();
  EXPECT_EQ(run(d, &log), 0);
  EXPECT_EQ(used(), 0);
}

TEST_F(VceCs, another_files_session_is_a_collision) {
  Rec a;
  a.session(5).create();
  std::string log;
  ASSERT_EQ(run(a, &log), 0);
  Rec b;
  b.session(5).add(0x04000001, {});
  EXPECT_EQ(run(b, &log, false, owner(2)), -EINVAL);
  EXPECT_TRUE(has(log, "VCE handle collision detected!")) << log;
}

TEST_F(VceCs, seventeenth_session_finds_no_slot) {
  for (u32 i = 0; i < 16; ++i) {
    Rec r;
    r.session(100 + i).create();
    std::string log;
    ASSERT_EQ(run(r, &log), 0) << i;
  }
  Rec r;
  r.session(200).create();
  std::string log;
  EXPECT_EQ(run(r, &log), -EINVAL);
  EXPECT_TRUE(has(log, "No more free VCE handles!")) << log;
  EXPECT_EQ(used(), 16);
}

TEST_F(VceCs, record_lengths_are_bounded) {
  struct Case {
    std::vector<u32> w;
    const char* line;
    bool physical_only;   // VM mode reads no address of the record
  } cases[] = {
      {{6, 1, 0}, "invalid VCE command length (6)!", false},
      {{10, 1, 0}, "invalid VCE command length (10)!", false},
      {{0, 1}, "invalid VCE command length (0)!", false},
      {{0x100, 1, 5}, "invalid VCE command length (256)!", false},   // runs past the IB
      {{8}, "invalid VCE command length (8)!", false},                // id past the IB
      {{8, 1}, "invalid VCE command length (8)!", false},             // handle past the IB
      {{12, 1, 5, 8, 0x03000001}, "invalid VCE command length (8)!", true},   // addresses past the IB
  };
  for (auto& c : cases) {
    for (bool vm : {false, true}) {
      if (vm && c.physical_only) continue;
      Rec r;
      r.w = c.w;
      std::string log;
      EXPECT_EQ(run(r, &log, vm), -EINVAL) << c.line;
      EXPECT_TRUE(has(log, c.line)) << log;
    }
  }
  EXPECT_EQ(used(), 0);
}

TEST_F(VceCs, physical_mode_refuses_unknown_ids_and_vm_mode_passes_them) {
  Rec r;
  r.session(3).create().add(0x0abcdef0, {});
  std::string log;
  EXPECT_EQ(run(r, &log), -EINVAL);
  EXPECT_TRUE(has(log, "invalid VCE command (0xabcdef0)!")) << log;
  EXPECT_EQ(used(), 0);
  EXPECT_EQ(run(r, &log, true), 0) << log;
  EXPECT_EQ(dev->vce.img_size[0], 0u);   // VM mode records no size
}

TEST_F(VceCs, id_0500000c_only_on_three_chips) {
  struct Case {
    u32 chip;
    int want;
  } cases[] = {{CHIP_RAZOZO, 0}, {CHIP_ZODUDEV, 0}, {CHIP_ZOZEDEZ, 0}, {CHIP_VIVUR, -EINVAL}, {CHIP_ZUVADIV, -EINVAL}};
  for (auto& c : cases) {
    for (auto& h : dev->vce.handles) h = 0;
    dev->asic_type = c.chip;
    Rec r;
    r.session(3).create().add(0x0500000c, {});
    std::string log;
    EXPECT_EQ(run(r, &log), c.want) << c.chip;
  }
}

TEST_F(VceCs, relocation_rewrites_addresses_and_bounds_them) {
  // image size 36864: 0x05000001 needs 2 x image size = 73728 bytes (18 pages).
  bufs.add(0x10000, 18, 0x7000000);
  Rec r;
  r.session(1).create().add(0x05000001, {0x0, 0x10000000});
  std::string log;
  ASSERT_EQ(run(r, &log), 0) << log;
  const size_t at = r.w.size() - 2;
  EXPECT_EQ(r.w[at], 0u);            // high
  EXPECT_EQ(r.w[at + 1], 0x7000000u);  // low
  EXPECT_EQ(bufs.bufs[0].forced, 1);   // first pass narrowed its placement
  EXPECT_EQ(bufs.bufs[0].lpfn, 0x100000u);

  for (auto& h : dev->vce.handles) h = 0;
  bufs.bufs[0].pages = 17;
  Rec s;
  s.session(1).create().add(0x05000001, {0x0, 0x10000000});
  EXPECT_EQ(run(s, &log), -EINVAL);
  EXPECT_TRUE(has(log, "BO too small for addr 0x0010000000")) << log;
  EXPECT_EQ(used(), 0);

  Rec t;
  t.session(1).create().add(0x05000001, {0x0, 0x20000000});
  EXPECT_EQ(run(t, &log), -EINVAL);
  EXPECT_TRUE(has(log, "Can't find BO for addr 0x0020000000")) << log;
}

TEST_F(VceCs, indexed_buffers_use_the_index_record) {
  // 0x05000005: size 4096 at index dword 6 of the index record.
  bufs.add(0x10000, 4, 0x7000000);
  Rec r;
  r.session(1).create();
  r.add(0x00000002, {0, 0, 0, 0, 2, 0});   // dword 6 = 2, dword 7 = 0
  r.add(0x05000005, {0x0, 0x10000000, 0});
  std::string log;
  ASSERT_EQ(run(r, &log), 0) << log;
  // The address names the buffer's start; index 2 x 4096 lies inside it.
  EXPECT_EQ(r.w[r.w.size() - 2], 0x7000000u);
  EXPECT_EQ(bufs.bufs[0].fpfn, 2u);

  // index 0xffffffff counts as 0 in the relocation.
  for (auto& h : dev->vce.handles) h = 0;
  Rec s;
  s.session(1).create();
  s.add(0x00000002, {0, 0, 0, 0, 0xffffffff, 0});
  s.add(0x05000005, {0x0, 0x10000000, 0});
  EXPECT_EQ(run(s, &log), 0) << log;
  EXPECT_EQ(bufs.bufs[0].fpfn, 0u);
  EXPECT_EQ(bufs.bufs[0].lpfn, (0x100000000ull - 4096) >> 12);
}

// The pages an indexed record (0x05000004: entries of dword 4's size, the
// index in dword 7 of the index record) leaves its buffer at the edges of
// the engine's 4 GB window, and the records whose reach leaves none:
// refused before the buffer is placed.  The buffer is at 0x10000000; a
// negative index relocates through the one at base + size x index (the
// index unsigned), a positive one's base lies size x index below the
// buffer (modulo 2^64).
TEST_F(VceCs, an_index_reach_is_bounded_by_the_window) {
  struct Case {
    const char* what;
    u32 size;
    s32 index;
    int err;
    u32 fpfn, lpfn;
  } cases[] = {
      {"negative, 4 GB less one page", 4096, -0xfffff, 0, 0, 1},
      {"negative, 4 GB less 4095 bytes: 4 GB in whole pages", 107, -40139843, -EINVAL, 0, 0},
      {"negative, 4 GB", 4096, -0x100000, -EINVAL, 0, 0},
      {"negative, the largest", 0xffffffff, INT32_MIN, -EINVAL, 0, 0},
      {"positive, first page one below 4 GB", 4096, 0xfffff, 0, 0xfffff, 0x100000},
      {"positive, first page at 4 GB", 2, 0x7fffffff - 2046, -EINVAL, 0, 0},
      {"positive, first page 2^32 (0 in 32 bits)", 0x10000, 0x10000000, -EINVAL, 0, 0},
      {"positive, the largest", 0xffffffff, INT32_MAX, -EINVAL, 0, 0},
  };
  for (const Case& c : cases) {
    bufs.bufs.clear();
    for (auto& h : dev->vce.handles) h = 0;
    const u64 offset = u64(c.size) * u32(c.index);   // what the relocation adds
    const u64 base = c.index < 0 ? 0x10000000 : 0x10000000 - offset;
    bufs.add(0x10000, 1, 0x7000000);
    if (c.index < 0) bufs.add((base + offset) / 4096, 1, 0x9000000);
    Rec r;
    r.session(1).create();
    r.add(0x00000002, {0, 0, 0, 0, 0, u32(c.index)});
    r.add(0x05000004, {u32(base >> 32), u32(base), c.size});
    std::string log;
    EXPECT_EQ(run(r, &log), c.err) << c.what << log;
    if (c.err) {
      EXPECT_TRUE(has(log, "VCE index out of reach for addr 0x0010000000")) << c.what << log;
      EXPECT_EQ(bufs.bufs[0].forced, 0) << c.what;
      EXPECT_EQ(used(), 0) << c.what;
      continue;
    }
    EXPECT_EQ(bufs.bufs[0].forced, 1) << c.what;
    EXPECT_EQ(bufs.bufs[0].fpfn, c.fpfn) << c.what;
    EXPECT_EQ(bufs.bufs[0].lpfn, c.lpfn) << c.what;
    // The engine's base + size x index is the relocated buffer's address.
    const size_t at = r.w.size() - 3;
    const u64 engine = (u64(r.w[at]) << 32 | r.w[at + 1]) + offset;
    EXPECT_EQ(engine, c.index < 0 ? 0x9000000u : 0x7000000u) << c.what << std::hex << " " << engine;
  }
}

TEST_F(VceCs, vm_mode_touches_no_buffer) {
  Rec r;
  r.session(1).create().add(0x05000001, {0x0, 0x10000000});
  std::string log;
  EXPECT_EQ(zeduve_vce_cs_check(dev.get(), owner(1), r.w.data(), u32(r.w.size()), true, nullptr, nullptr), 0);
  Rec empty;
  EXPECT_EQ(run(empty, &log, true), 0);
}

TEST(VceMsg, create_and_destroy_messages) {
  BareDevice dev;
  std::vector<u32> ib(1024, 0xAAAAAAAA);
  dev->vce.fw_version = 52u << 24;
  zeduve_vce_fill_create_msg(dev.get(), ib.data(), 1, 0x123456789ull);
  const std::vector<u32> want = {0x0c, 1, 1, 0x40, 0x01000001, 0, 0x42, 0x0a, 1, 0x80, 0x60, 0x100, 0x100, 0x0c, 0,
                                 0, 0, 0, 0, 0x14, 0x05000005, 0x1, 0x23456789, 1, 0};
  EXPECT_EQ(std::vector<u32>(ib.begin(), ib.begin() + long(want.size())), want);
  dev->vce.fw_version = 51u << 24;
  zeduve_vce_fill_create_msg(dev.get(), ib.data(), 1, 0x123456789ull);
  EXPECT_EQ(ib[3], 0x30u);
  EXPECT_EQ(ib[15], 0x14u);
  zeduve_vce_fill_destroy_msg(ib.data(), 7);
  const std::vector<u32> d = {0x0c, 1, 7, 0x20, 2, 0xffffffff, 1, 0, 0, 0xffffffff, 0, 8, 0x02000001, 0};
  EXPECT_EQ(std::vector<u32>(ib.begin(), ib.begin() + long(d.size())), d);
  EXPECT_EQ(ib[1023], 0u);
}

TEST(VceFw, version_and_file_names) {
  OnMachine om;
  u32 v = 0;
  const std::string log = om.run([&] { v = zeduve_vce_decode_fw_version(52u << 20 | 8u << 8 | 3); });
  EXPECT_EQ(v, 0x34080300u);
  EXPECT_TRUE(has(log, "Found VCE firmware Version: 52.8 Binary ID: 3")) << log;
  EXPECT_STREQ(zeduve_vce_fw_name(CHIP_ZOROV), "zeduve/zorov_vce.bin");
  EXPECT_STREQ(zeduve_vce_fw_name(CHIP_ZUVADIV), "zeduve/zuvadiv_vce.bin");
  EXPECT_EQ(zeduve_vce_fw_name(CHIP_RUZOR), nullptr);
  EXPECT_EQ(zeduve_vce_fw_name(CHIP_DADED), nullptr);
}

}  // namespace
