// The Zeda12 VezerIvir table parser against a table and an SMC DPM
// information table built here: the limits and capabilities it sets, the
// arrays it copies and the SMC table copy it patches with the board data.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/pk_fixture.h"

namespace zeda_pptable_zeda12_test {

namespace pk = orv::pk;

// The SMC table starts at 0xec and runs to the end of the image, so the whole table is 236 + 980 =
// 1216 bytes. The last field before it, the overdrive minima, ends at 0xaa + 56 = 0xe2; the ten
// bytes between stay zero.
constexpr uint32_t kSmc = 0xec, kSmcSize = 980, kTableSize = kSmc + kSmcSize;

// Stores the low 16 bits, low byte first, and drops the rest, which lets put32 pass its full value
// for the lower half. Nothing checks the range: at + 1 must lie inside the vector.
void put16(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

// A table: power-saving maxima 1000 + i, minima 500 + i, overdrive maxima
// 2000 + i (GFXCLK 150000, UCLK 100000, power 20), minima 100 + i, and an SMC
// table whose byte i is i * 7.
std::vector<uint8_t> table() {
  std::vector<uint8_t> b(kTableSize, 0);
  put16(b, 0, kTableSize);
  b[2] = 9;
  // These three flag bits stand behind three of the capabilities the first test expects, and 0x2
  // is left clear on purpose.
  put32(b, 0x11, 0x1 | 0x8 | 0x10);
  b[0x15] = 2;
  for (uint32_t i = 0; i < 5; i++) put16(b, 0x16 + 2 * i, 300 + i);
  put16(b, 0x20, 118);
  for (uint32_t i = 0; i < 10; i++) put32(b, 0x22 + 4 * i, 1000 + i), put32(b, 0x4a + 4 * i, 500 + i);
  for (uint32_t i = 0; i < 14; i++) put32(b, 0x72 + 4 * i, 2000 + i), put32(b, 0xaa + 4 * i, 100 + i);
  // Entries 0, 8 and 9 of the overdrive maxima are overwritten here, so these writes have to
  // follow the loop that fills all fourteen.
  put32(b, 0x72, 150000);
  put32(b, 0x72 + 4 * 8, 100000);
  put32(b, 0x72 + 4 * 9, 0x70014);   // the power percentage is the low half: 20
  // Since 7 is odd, the byte pattern repeats only after 256 bytes, so a copy shifted by fewer
  // bytes than that cannot match.
  for (uint32_t i = 0; i < kSmcSize; i++) b[kSmc + i] = uint8_t(i * 7);
  return b;
}

// The SMC DPM information: byte i is 0x40 + i (the header aside).
std::vector<uint8_t> smc_dpm_info() {
  std::vector<uint8_t> b(0x4c);
  for (uint32_t i = 0; i < b.size(); i++) b[i] = uint8_t(0x40 + i);
  // The header goes in after the fill and replaces bytes 0 to 3, which is why the first move below
  // starts at 0x04.
  put16(b, 0, uint32_t(b.size()));
  b[2] = 4, b[3] = 1;
  return b;
}

// Where the board data goes: {from, to, bytes}.
struct Move {
  uint32_t from, to, n;
};
// Every move shifts by the same 0x348, for example 0x2c to 0x374. The list is split where source
// bytes are passed over: 0x1a, 0x1b, 0x37, 0x3c and 0x40, as well as all from 0x49 on. A wrong
// field boundary therefore shows up as a single differing byte.
constexpr Move kMoves[] = {
    {0x04, 0x34c, 12}, {0x10, 0x358, 2}, {0x12, 0x35a, 2}, {0x14, 0x35c, 6}, {0x1c, 0x364, 4}, {0x20, 0x368, 4},
    {0x24, 0x36c, 4},  {0x28, 0x370, 4}, {0x2c, 0x374, 11}, {0x38, 0x380, 2}, {0x3a, 0x382, 2}, {0x3d, 0x385, 1},
    {0x3e, 0x386, 2},  {0x41, 0x389, 1}, {0x42, 0x38a, 4},  {0x46, 0x38e, 2}, {0x48, 0x390, 1},
};

// A Zeda12 manager on a video BIOS that holds `vbios_table` as table 15
// (none when empty) and `dpm` as table 2 (none when empty).
struct Board {
  std::string image;
  pkt::Bare b{orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA12};
  Board(const std::vector<uint8_t>& vbios_table, const std::vector<uint8_t>& dpm) {
    sim::atom::Image img;
    // An empty vector leaves the entry out of the image altogether, so passing {} is how a test
    // gets a BIOS without that table.
    if (!vbios_table.empty()) img.data_tables[15] = vbios_table;
    if (!dpm.empty()) img.data_tables[2] = dpm;
    image = img.build();
    static orv::card_info card{};
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
  }
  // Runs after failed and already released parses too, so the release has to cope with both. The
  // body runs before the members are destroyed, so the manager and the image bytes still exist
  // during both calls.
  ~Board() {
    pk::zeda12_pp_tables_release(b.hw);
    orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  }
  pk::pp_hwmgr* hw() { return b.hw; }
  // Only meaningful after a successful initialisation; after a release the pointer is null.
  pk::zeda12_pptable_info* info() { return static_cast<pk::zeda12_pptable_info*>(b.hw->pptable_info); }
};

TEST(ZedaPptableZeda12, a_table_from_the_video_bios_fills_the_manager) {
  pkt::on_machine([&] {
    Board bd(table(), smc_dpm_info());
    pk::pp_hwmgr* h = bd.hw();
    pk::phm_cap_set(h, pk::phm_cap_sbios_power_source);   // flag bit 1 is clear: the cap goes
    ASSERT_EQ(pk::zeda12_pp_tables_initialize(h), 0);
    ASSERT_NE(h->pp_table_image, nullptr);
    EXPECT_EQ(h->pp_table_image_size, kTableSize);
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_powerkit_support));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_sbios_power_source));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_baco));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_pptable_platform_bit4));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_thermal_controller));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_microcode_fan_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_od_clock_limits));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_power_control));
    EXPECT_EQ(h->thermal_controller.ucType, 2);
    EXPECT_EQ(h->od_engine_clock_limit, 150000u);
    EXPECT_EQ(h->od_memory_clock_limit, 100000u);
    // The stored word is 0x70014; reading all 32 bits instead of the low half would not give 20.
    EXPECT_EQ(h->tdp_od_limit, 20);

    pk::zeda12_pptable_info* i = bd.info();
    EXPECT_EQ(i->thermal_controller_type, 2);
    EXPECT_EQ(i->power_limits[0], 300);
    EXPECT_EQ(i->power_limits[4], 304);
    EXPECT_EQ(i->software_shutdown_temp, 118);
    for (uint32_t k = 0; k < 10; k++) {
      EXPECT_EQ(i->power_save_max_clocks[k], 1000 + k);
      EXPECT_EQ(i->power_save_min_clocks[k], 500 + k);
    }
    // The array holds the table's own values, while the limits checked above are derived from
    // entries 0, 8 and 9.
    EXPECT_EQ(i->od_max_settings[0], 150000u);
    EXPECT_EQ(i->od_max_settings[13], 2013u);
    EXPECT_EQ(i->od_min_settings[0], 100u);
    EXPECT_EQ(i->od_min_settings[13], 113u);
    EXPECT_EQ(i->unused, nullptr);
  });
}

TEST(ZedaPptableZeda12, the_smc_copy_takes_the_board_data) {
  pkt::on_machine([&] {
    const std::vector<uint8_t> t = table(), dpm = smc_dpm_info();
    Board bd(t, dpm);
    ASSERT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), 0);
    // The expected result starts as the raw SMC part of the table, so bytes that no move touches,
    // such as 0x362 and 0x37f, must keep their i * 7 value.
    std::vector<uint8_t> want(t.begin() + kSmc, t.end());
    for (const Move& m : kMoves)
      for (uint32_t k = 0; k < m.n; k++) want[m.to + k] = dpm[m.from + k];
    // Both bytes sit in gaps between moves and must come out zero. The table has 156 at 0x384 and
    // 184 at 0x388, so leaving them alone would fail.
    want[0x384] = want[0x388] = 0;
    const uint8_t* got = bd.info()->smc_table_image;
    ASSERT_NE(got, nullptr);
    for (uint32_t k = 0; k < kSmcSize; k++) EXPECT_EQ(got[k], want[k]) << "SMC byte " << k;
    // The VBIOS copy is not changed.
    EXPECT_EQ(bd.hw()->pp_table_image[kSmc + 0x34c], uint8_t(0x34c * 7));
  });
}

TEST(ZedaPptableZeda12, overdrive_limits) {
  struct Case {
    uint32_t gfxclk, uclk;
    bool cap_before;
    uint32_t engine;
    bool cap_after;
  };
  // The engine limit stops at 198000: the first two rows are the last value let through and the
  // first one cut. The capability is set only when both clocks are nonzero.
  const Case cases[] = {
      {198000, 100000, false, 198000, true},
      {198001, 100000, false, 198000, true},
      {400000, 300000, false, 198000, true},   // the memory limit is not capped
      {150000, 0, false, 150000, false},       // cap 2 needs both limits
      {150000, 0, true, 150000, true},         // and is never cleared here
      {0, 100000, false, 0, false},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      put32(t, 0x72, c.gfxclk);
      // Byte 32 is entry 8 of the maxima, the UCLK. Both edits come before the Board, which builds
      // its image from the vector.
      put32(t, 0x72 + 32, c.uclk);
      Board bd(t, smc_dpm_info());
      if (c.cap_before) pk::phm_cap_set(bd.hw(), pk::phm_cap_od_clock_limits);
      // A failed ASSERT returns from the lambda only, so the remaining cases still run.
      ASSERT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->od_engine_clock_limit, c.engine) << c.gfxclk;
      EXPECT_EQ(bd.hw()->od_memory_clock_limit, c.uclk) << c.gfxclk;
      EXPECT_EQ(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_od_clock_limits), c.cap_after) << c.gfxclk << " " << c.uclk;
    });
  }
}

TEST(ZedaPptableZeda12, clear_flags_clear_their_caps) {
  pkt::on_machine([&] {
    std::vector<uint8_t> t = table();
    put32(t, 0x11, 0x2);
    t[0x15] = 0;
    // The word as a whole is nonzero, so the zero limit expected below also proves that the upper
    // half is ignored.
    put32(t, 0x72 + 36, 0x10000);   // power percentage 0 in the low half
    Board bd(t, smc_dpm_info());
    pk::pp_hwmgr* h = bd.hw();
    // Set beforehand so that a false result proves the parse cleared them. The SBIOS capability is
    // left out, as this table must set it.
    for (uint32_t cap : {pk::phm_cap_powerkit_support, pk::phm_cap_baco, pk::phm_cap_pptable_platform_bit4,
                         pk::phm_cap_thermal_controller, pk::phm_cap_power_control})
      pk::phm_cap_set(h, cap);
    ASSERT_EQ(pk::zeda12_pp_tables_initialize(h), 0);
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_powerkit_support));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_sbios_power_source));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_baco));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_pptable_platform_bit4));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_thermal_controller));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_power_control));   // never cleared here
    EXPECT_EQ(h->tdp_od_limit, 0);
  });
}

TEST(ZedaPptableZeda12, a_user_table_is_used_as_it_is) {
  pkt::on_machine([&] {
    // Declared before the Board so that it is destroyed after it: the manager points into this
    // vector until the Board's release has run.
    std::vector<uint8_t> user = table();
    // The BIOS table holds 100000 here, so the memory limit tells which of the two was parsed.
    put32(user, 0x72 + 32, 123456);
    Board bd(table(), smc_dpm_info());
    bd.hw()->pp_table_image = user.data();
    bd.hw()->pp_table_image_size = uint32_t(user.size());
    ASSERT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), 0);
    EXPECT_EQ(bd.hw()->pp_table_image, user.data());
    EXPECT_EQ(bd.hw()->od_memory_clock_limit, 123456u);
  });
}

TEST(ZedaPptableZeda12, tables_that_fail_the_initialisation) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    bool dpm;
    int rc;
    std::vector<const char*> lines;
  };
  // The first three rows fail in the table check, the last one later, when the board data is
  // fetched. In the short table the size field still says 1216 while the image has 1215 bytes.
  const Case cases[] = {
      {"format revision 8", [](std::vector<uint8_t>& t) { t[2] = 8; }, true, -1,
       {"Unsupported PPTable format!", "check_powerkit_tables failed"}},
      {"structure size 0", [](std::vector<uint8_t>& t) { put16(t, 0, 0); }, true, -1,
       {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"table one byte short", [](std::vector<uint8_t>& t) { t.pop_back(); }, true, -1,
       {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"no SMC DPM information", [](std::vector<uint8_t>&) {}, false, -1,
       {"[appendVbiosPPTable] Failed to retrieve Smc Dpm Table from VBIOS!", "init_powerkit_table_information failed"}},
  };
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      // The edit may shorten the vector, so it comes before the pointer and size are handed to the
      // manager.
      c.edit(t);
      Board bd({}, c.dpm ? smc_dpm_info() : std::vector<uint8_t>{});
      bd.hw()->pp_table_image = t.data();
      bd.hw()->pp_table_image_size = uint32_t(t.size());
      EXPECT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), c.rc) << c.what;
    });
    for (const char* l : c.lines) EXPECT_EQ(pkt::count_lines(lines, l), 1) << c.what << ": " << l;
  }
}

TEST(ZedaPptableZeda12, format_revision_9_and_later_are_accepted) {
  // 255 is the largest value the revision byte can hold.
  for (uint8_t rev : {9, 10, 255}) {
    pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      t[2] = rev;
      Board bd(t, smc_dpm_info());
      EXPECT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), 0) << int(rev);
    });
  }
}

TEST(ZedaPptableZeda12, a_missing_table_is_reported) {
  auto lines = pkt::on_machine([&] {
    Board bd({}, smc_dpm_info());
    EXPECT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), -1);
    EXPECT_EQ(bd.hw()->pp_table_image, nullptr);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Missing VezerIvir Table!"), 1);
}

TEST(ZedaPptableZeda12, release_frees_everything_and_is_the_table_operations) {
  pkt::on_machine([&] {
    Board bd(table(), smc_dpm_info());
    ASSERT_EQ(pk::zeda12_pp_tables_initialize(bd.hw()), 0);
    EXPECT_EQ(pk::zeda12_pp_tables_release(bd.hw()), 0);
    EXPECT_EQ(bd.hw()->pptable_info, nullptr);
    // A second release must succeed with nothing left to free; the Board's destructor then makes a
    // third.
    EXPECT_EQ(pk::zeda12_pp_tables_release(bd.hw()), 0);
  });
  EXPECT_EQ(pk::zeda12_pptable_funcs.pptable_init, pk::zeda12_pp_tables_initialize);
  EXPECT_EQ(pk::zeda12_pptable_funcs.pptable_fini, pk::zeda12_pp_tables_release);
  EXPECT_EQ(pk::zeda12_pptable_funcs.pptable_get_vce_state_table_entry, nullptr);
  EXPECT_EQ(pk::pp_hwmgr_tables.zeda12_pptable, &pk::zeda12_pptable_funcs);
}

// The allocations of a parse in order, each failed in turn: the record and
// the SMC copy fail the parse, the array copies only leave their array out.
TEST(ZedaPptableZeda12, failed_allocations) {
  struct Case {
    int rc;
    // Returns the address of the array field that stays null when its allocation fails; null for
    // rows where the parse itself fails.
    uint32_t** (*array)(pk::zeda12_pptable_info*);
    const char* line;
  };
  // Row n belongs to the nth allocation of the parse, so a change in the parser's allocation order
  // needs the same change here.
  const Case cases[] = {
      {-12, nullptr, "Failed to allocate hwmgr->pptable!"},
      {0, [](pk::zeda12_pptable_info* i) { return &i->od_max_settings; }, nullptr},
      {0, [](pk::zeda12_pptable_info* i) { return &i->od_min_settings; }, nullptr},
      {0, [](pk::zeda12_pptable_info* i) { return &i->power_save_max_clocks; }, nullptr},
      {0, [](pk::zeda12_pptable_info* i) { return &i->power_save_min_clocks; }, nullptr},
      {-12, nullptr, "init_powerkit_table_information failed"},
  };
  for (uint64_t n = 1; n <= std::size(cases); n++) {
    const Case& c = cases[n - 1];
    auto lines = pkt::on_machine([&] {
      Board bd(table(), smc_dpm_info());
      // Counted from the allocations made so far, and set after the Board is built, so its own
      // allocations do not shift the numbering.
      orv::slab_fail_at = orv::slab_allocations + n;
      const int rc = pk::zeda12_pp_tables_initialize(bd.hw());
      // Disarmed before the checks and the teardown, so that only the parse runs with a failure
      // pending.
      orv::slab_fail_at = 0;
      EXPECT_EQ(rc, c.rc) << "allocation " << n;
      if (c.array) {
        EXPECT_EQ(*c.array(bd.info()), nullptr) << n;
        // The SMC copy is the last allocation, so its presence shows that the parse carried on
        // past the missing array.
        EXPECT_NE(bd.info()->smc_table_image, nullptr) << n;
      }
    });
    if (c.line) EXPECT_EQ(pkt::count_lines(lines, c.line), 1) << n;
  }
}

}  // namespace zeda_pptable_zeda12_test
