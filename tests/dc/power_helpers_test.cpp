// The power module's ABM tables: the DMCU IRAM images of the three ABM
// versions, the DMUB configuration table, and how each reaches its block.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/modules/power/power_helpers.h"
#include "tests/dc/dc_machine.h"

namespace powerhelpers {

// Namespace-scope storage, because params() hands out a pointer to it: the table has to outlive
// the returned struct. Each params() call rewrites the same values, so structs from several calls
// can share it.
orv::u32 kLut[16];

orv::dmcu_iram_parameters params(orv::u32 set = 0) {
  // The high half 0xABCD is there to be dropped: a curve that kept more than 16 bits would show
  // it. Entry i has low bits i x 0x1111, so entry 7 is 0xABCD7777 and entry 15 is 0xABCDFFFF, with
  // no carry into the high half.
  for (int i = 0; i < 16; ++i) kLut[i] = 0xABCD0000u | static_cast<orv::u32>(i * 0x1111);
  orv::dmcu_iram_parameters p{};
  p.backlight_lut_array = kLut;
  p.backlight_lut_array_size = 16;
  p.backlight_ramping_reduction = 0x1234;
  p.backlight_ramping_start = 0x5678;
  p.min_abm_backlight = 0x0A0B;
  p.set = set;
  return p;
}

// The two readers build the value byte by byte, so the checks don't depend on the host's byte
// order or on the alignment of the offset, such as the odd 0xf7 and 0x6b below.
unsigned be16(const orv::u8* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }
unsigned le16(const orv::u8* p) { return static_cast<unsigned>(p[1] << 8 | p[0]); }

TEST(PowerHelpers, the_backlight_curve_samples_the_lookup_table) {
  orv::u8 t[32], o[32];
  const orv::dmcu_iram_parameters p = params();
  orv::fill_backlight_curve(p, t, o, true);
  for (int i = 0; i < 16; ++i) {
    // Thresholds rise by 0x1000 per entry, but the last one is 0xFFFF instead of 0xF000, so the
    // curve ends at the top of the 16-bit range.
    EXPECT_EQ(be16(t + 2 * i), i == 15 ? 0xFFFFu : static_cast<unsigned>(i * 0x1000)) << i;
    EXPECT_EQ(be16(o + 2 * i), static_cast<unsigned>(i * 0x1111)) << i;  // low 16 bits of lut[i]
  }
  // The last argument picks the byte order: true stores big-endian for the DMCU images, false
  // little-endian as in the DMUB table. The values stay the same.
  orv::fill_backlight_curve(p, t, o, false);
  EXPECT_EQ(le16(t + 2), 0x1000u);
  EXPECT_EQ(le16(o + 2 * 7), 7u * 0x1111);
}

TEST(PowerHelpers, version_2_uses_the_reduction_tables_of_the_set) {
  orv::u8 iram[orv::IRAM_SIZE];
  // The buffer is deliberately not initialised here, so the zero checks at the end hold because
  // the fill itself clears what it doesn't use.
  orv::dmcu_fill_iram(0x20, params(0), iram);
  EXPECT_EQ(be16(iram + 0x00), 0x0A0Bu);
  // Each reduction table is five rows of four bytes, one byte per level, so level n of a row sits
  // at row x 4 + n - 1. The table at 0x02 takes 20 bytes and the next therefore starts at 0x16.
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(iram[0x02 + row * 4 + 3], 0x99);  // set 0, level 4: index 8
    EXPECT_EQ(iram[0x16 + row * 4 + 3], 0x65);
    EXPECT_EQ(iram[0x02 + row * 4 + 0], 0xf0);  // level 1: index 2
    EXPECT_EQ(iram[0x2a + row * 4 + 1], 0x20);
    EXPECT_EQ(iram[0x52 + row * 4 + 1], 0x00);
  }
  EXPECT_EQ(iram[0x7a], 0x65);
  EXPECT_EQ(iram[0x7f], 0xb3);
  EXPECT_EQ(be16(iram + 0x80), 0x13b6u);
  EXPECT_EQ(be16(iram + 0xa0 + 14), 0x15abu);
  EXPECT_EQ(be16(iram + 0xb0 + 2), 0x1000u);
  EXPECT_EQ(be16(iram + 0xd0 + 2), 0x1111u);  // (16 - 1) x 1 / 15 = entry 1
  EXPECT_EQ(be16(iram + 0xf7), 0x1234u);
  EXPECT_EQ(be16(iram + 0xf9), 0x5678u);
  // 0xf0 to 0xf6 is the gap that the IRAM load skips; the image keeps it zero, and the ramping
  // values follow right after it at 0xf7.
  for (int i = 0xf0; i < 0xf7; ++i) EXPECT_EQ(iram[i], 0) << i;
  for (int i = 0xfb; i < 0x100; ++i) EXPECT_EQ(iram[i], 0) << i;
}

TEST(PowerHelpers, versions_2_2_and_2_3_lay_the_table_out_anew) {
  orv::u8 iram[orv::IRAM_SIZE];
  orv::dmcu_fill_iram(0x22, params(1), iram);
  // The minimum backlight has moved from 0x00 to 0x6b in this layout, and its old place reads
  // zero.
  EXPECT_EQ(be16(iram + 0x00), 0u);
  EXPECT_EQ(be16(iram + 0x6b), 0x0A0Bu);
  EXPECT_EQ(iram[0x02 + 3], 0xc0);  // set 1, level 4: index 11 of the 2.2 tables
  EXPECT_EQ(iram[0x02 + 2], 0xff);  // level 3: index 8
  EXPECT_EQ(iram[0x16 + 3], 0x20);
  EXPECT_EQ(iram[0x52 + 3], 0xc0);
  EXPECT_EQ(iram[0x56], 0x99);
  EXPECT_EQ(iram[0x5a + 3], 0x68);
  EXPECT_EQ(be16(iram + 0x80), 0x127cu);
  for (int i = 0x6d; i < 0x80; ++i) EXPECT_EQ(iram[i], 0) << i;

  // The same buffer is filled again without clearing it, so nothing from the 0x22 image may
  // survive into this one.
  orv::dmcu_fill_iram(0x24, params(0), iram);
  // Level 3 of set 0: b0 50 20 00 c0 88 78 70 a0.
  EXPECT_EQ(iram[0x02 + 4 + 2], 0xb0);
  EXPECT_EQ(iram[0x16 + 2], 0x50);
  EXPECT_EQ(iram[0x2a + 2], 0x20);
  EXPECT_EQ(iram[0x3e + 2], 0x00);
  EXPECT_EQ(iram[0x52 + 2], 0xc0);
  EXPECT_EQ(iram[0x56 + 2], 0x88);
  EXPECT_EQ(iram[0x5a + 2], 0x78);
  EXPECT_EQ(iram[0x63 + 2], 0x70);
  EXPECT_EQ(iram[0x67 + 2], 0xa0);
  EXPECT_EQ(iram[0x5e + 4], 0x65);
}

class PowerHelpersBoard : public dctest::DcMachineTest {};

TEST_F(PowerHelpersBoard, a_lookup_index_beyond_the_table_takes_its_last_entry) {
  orv::u8 t[32], o[32];
  orv::dmcu_iram_parameters p = params();
  p.backlight_lut_array_size = 4;  // index (14 x 4 + 8) / 16 = 4 is beyond
  // Size 4 makes entries 0 to 13 land on indices 0 to 3, for example (13 x 4 + 8) / 16 = 3. Entry
  // 14 is the first to reach index 4 and falls back to index 3, hence 3 x 0x1111, with a warning
  // logged.
  const std::string board = on_board([&] { orv::fill_backlight_curve(p, t, o, true); });
  EXPECT_EQ(be16(o + 2 * 14), 3u * 0x1111);
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

// A DMCU whose IRAM loads are recorded.
struct FakeDmcu {
  // Must stay the first member: fake_of() casts the orv::dmcu pointer back to the whole FakeDmcu,
  // which works only while both share one address.
  orv::dmcu base{};
  bool initialised = true;
  bool fail = false;
  std::vector<std::pair<unsigned, unsigned>> loads;
  // 0xEE marks bytes that no load has touched; the image holds zero in the spared range, so an
  // overwrite there would show.
  std::vector<orv::u8> iram = std::vector<orv::u8>(256, 0xEE);
};

FakeDmcu* fake_of(orv::dmcu* d) { return reinterpret_cast<FakeDmcu*>(d); }
bool fake_initialised(orv::dmcu* d) { return fake_of(d)->initialised; }
// Records and copies the load before reporting the result, so a failing load still appears in the
// list. The copy has no bounds check: start + bytes may not exceed 256, which the largest case,
// 0xF7 + 9, just meets.
bool fake_load(orv::dmcu* d, unsigned start, const orv::u8* data, unsigned bytes) {
  FakeDmcu* f = fake_of(d);
  f->loads.emplace_back(start, bytes);
  for (unsigned i = 0; i < bytes; ++i) f->iram[start + i] = data[i];
  return !f->fail;
}
// Slots not named here are null, so a load that began to use another DMCU operation would crash in
// this test.
constexpr orv::dmcu_funcs kFakeDmcu = {.is_dmcu_initialized = fake_initialised, .load_iram = fake_load};

TEST(PowerHelpers, the_iram_load_spares_the_firmwares_bytes) {
  struct Case {
    orv::u32 abm_version;
    bool initialised, fail;
    bool result;
    std::vector<std::pair<unsigned, unsigned>> loads;
  };
  // Version 0x20 needs two loads, 0 to 0xEF and then 0xF7 to 0xFF, because its ramping values lie
  // beyond the gap. The later versions stop at 0xF0. With fail set the first load is recorded but
  // the second must not follow.
  const Case cases[] = {
      {0x20, true, false, true, {{0, 0xF0}, {0xF7, 9}}},
      {0x22, true, false, true, {{0, 0xF0}}},
      {0x23, true, false, true, {{0, 0xF0}}},
      {0x24, true, false, true, {{0, 0xF0}}},
      {0x20, true, true, false, {{0, 0xF0}}},  // a failed first load stops
      {0x20, false, false, true, {}},          // not running: nothing to load
  };
  for (const Case& c : cases) {
    FakeDmcu f;
    f.base.funcs = &kFakeDmcu;
    f.base.dmcu_version.abm_version = c.abm_version;
    f.initialised = c.initialised;
    f.fail = c.fail;
    EXPECT_EQ(orv::dmcu_load_iram(&f.base, params()), c.result) << std::hex << c.abm_version;
    EXPECT_EQ(f.loads, c.loads) << std::hex << c.abm_version;
    for (int i = 0xF0; i < 0xF7; ++i) EXPECT_EQ(f.iram[i], 0xEE);
  }
  // A missing DMCU is a failure, unlike one that is present but not running, which counts as
  // success with nothing loaded.
  EXPECT_FALSE(orv::dmcu_load_iram(nullptr, params()));
}

struct FakeAbm {
  orv::abm base{};
  // 99 is an instance no test passes, so finding 0 or 1 here later proves that the hook ran.
  unsigned inst = 99, bytes = 0;
  std::vector<orv::u8> table;
};
bool fake_config(orv::abm* a, const char* src, unsigned bytes, unsigned inst) {
  auto* f = reinterpret_cast<FakeAbm*>(a);
  f->inst = inst;
  f->bytes = bytes;
  // Takes a copy, so the checks can read the table after the call without relying on the caller's
  // buffer still existing.
  f->table.assign(src, src + bytes);
  return true;
}
constexpr orv::abm_funcs kFakeAbm = {.init_abm_config = fake_config};

TEST(PowerHelpers, the_dmub_table_goes_to_the_panels_abm_or_the_single_one) {
  auto pool = std::make_unique<orv::resource_pool>();
  // The new pool has neither a single ABM nor one per panel, so there is no block to configure and
  // the call fails.
  EXPECT_FALSE(orv::dmub_init_abm_config(pool.get(), params(), 0));

  FakeAbm single, panel;
  single.base.funcs = panel.base.funcs = &kFakeAbm;
  pool->abm = &single.base;
  // Panel 1 has no entry in multiple_abms yet, so the table goes to pool->abm, and that block is
  // addressed as instance 0 rather than 1.
  ASSERT_TRUE(orv::dmub_init_abm_config(pool.get(), params(), 1));
  EXPECT_EQ(single.inst, 0u);
  EXPECT_EQ(single.bytes, 248u);
  const orv::u8* t = single.table.data();
  // Without the override flag the ramping values come from built-in values per level, not from the
  // 0x1234 and 0x5678 in params(). The four start words at 240 end at 248, the size of the table.
  const unsigned reduction[4] = {0xf777, 0xf777, 0xeeee, 0xe333}, start[4] = {0xcccc, 0xcccc, 0x9999, 0xb333};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(le16(t + 232 + 2 * j), reduction[j]) << j;
    EXPECT_EQ(le16(t + 240 + 2 * j), start[j]) << j;
  }
  EXPECT_EQ(le16(t + 0), 0x127cu);
  EXPECT_EQ(le16(t + 48 + 2), 0x1000u);
  EXPECT_EQ(le16(t + 80 + 2), 0x1111u);
  EXPECT_EQ(le16(t + 122), 0x0A0Bu);
  EXPECT_EQ(t[124 + 3], 0x82);  // level 4 of set 0
  EXPECT_EQ(t[224], 0x65);
  // The offsets begin at 80 and take 16 x 2 bytes, ending at 112; the bytes from there to the
  // minimum backlight at 122 stay zero.
  for (int i = 112; i < 122; ++i) EXPECT_EQ(t[i], 0) << i;

  // pool->abm is still set, so this also shows that the panel's own ABM takes precedence, and it
  // receives the real instance number.
  pool->multiple_abms[1] = &panel.base;
  orv::dmcu_iram_parameters over = params();
  over.backlight_ramping_override = true;
  over.backlight_ramping_reduction = 0x1ABCD;  // low 16 bits
  ASSERT_TRUE(orv::dmub_init_abm_config(pool.get(), over, 1));
  EXPECT_EQ(panel.inst, 1u);
  // With the override, one caller value pair is repeated for all four levels.
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(le16(panel.table.data() + 232 + 2 * j), 0xABCDu);
    EXPECT_EQ(le16(panel.table.data() + 240 + 2 * j), 0x5678u);
  }
}

}  // namespace powerhelpers
