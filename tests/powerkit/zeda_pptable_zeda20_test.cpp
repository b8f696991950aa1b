// The Zeda20 VezerIvir table parser against a table and an SMC DPM
// information table built here: the clamped OD8 and power-saving copies,
// the capabilities, the SMC version check and the patched SMC table copy.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/pk_fixture.h"

namespace zeda_pptable_zeda20_test {

namespace pk = orv::pk;

// Byte vectors from table() and smc_dpm_info() are put on a bare device by Board, parsed by
// zeda20_pp_tables_initialize, and the resulting record, capabilities and log lines are compared
// with values recomputed from the fill patterns. A power table reaches the parser either directly
// through Board::use or inside the video BIOS image that Board's constructor builds; the DPM
// information goes through the image in both cases. Edits to a vector have to come before the
// initialisation that reads it. Board's destructor releases what was parsed, so a test that stops
// early leaves nothing behind.
constexpr uint32_t kSmc = 0x1da, kSmcSize = 1256, kTableSize = kSmc + kSmcSize;

// Stores the low 16 bits of v, low byte first, and drops the rest. Writing bytes keeps odd offsets
// such as 0x11 and 0x23 valid on any host; the vector must already reach at + 1.
void put16(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
// Low half first: 0x50001e becomes 1e 00 50 00, so a 16-bit read at the same offset gives 30.
void put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

// A table with every array full: power-saving maxima 1000 + i and minima
// 500 + i (16 each, count 8), OD8 capabilities i + 1 (count 6), OD8 maxima
// 2000 + i and minima 100 + i (count 12, power percentage 30), and an SMC
// table of version 3 whose other bytes are i * 7, fan maximum 3850 RPM.
std::vector<uint8_t> table() {
  std::vector<uint8_t> b(kTableSize, 0);
  put16(b, 0, 0x1234);
  b[2] = 11;
  put32(b, 0x11, 0x1 | 0x2 | 0x10);
  b[0x15] = 3;
  for (uint32_t i = 0; i < 5; i++) put16(b, 0x16 + 2 * i, 300 + i);
  put16(b, 0x20, 110);
  b[0x22] = 1;
  put32(b, 0x23, 8);
  // The arrays are filled past their counts (16 entries against a count of 8), so a parser that
  // copied too much would show up as a non-zero value where the tests expect 0.
  for (uint32_t i = 0; i < 16; i++) put32(b, 0x27 + 4 * i, 1000 + i), put32(b, 0x67 + 4 * i, 500 + i);
  b[0xa7] = 1;
  put32(b, 0xa8, 6);
  for (uint32_t i = 0; i < 32; i++) b[0xac + i] = uint8_t(i + 1);
  put32(b, 0xcc, 12);
  for (uint32_t i = 0; i < 32; i++) put32(b, 0xd0 + 4 * i, 2000 + i), put32(b, 0x150 + 4 * i, 100 + i);
  put32(b, 0xd0 + 36, 0x50001e);   // the power percentage is the low half: 30
  // The pattern goes in before the version and the fan maximum, which overwrite bytes 0 to 3 and
  // 640 to 641 of it; the other way round they would be lost.
  for (uint32_t i = 0; i < kSmcSize; i++) b[kSmc + i] = uint8_t(i * 7);
  put32(b, kSmc, 3);
  put16(b, kSmc + 640, 3850);
  return b;
}

// The SMC DPM information: byte i is 0x40 + i (the header aside).
std::vector<uint8_t> smc_dpm_info(uint32_t size = 0x10c) {
  std::vector<uint8_t> b(size);
  for (uint32_t i = 0; i < b.size(); i++) b[i] = uint8_t(0x40 + i);
  // The header carries the requested size, so a 0x10b table is short by its own account as well as
  // in its bytes.
  put16(b, 0, size);
  b[2] = 4, b[3] = 4;
  return b;
}

// Where the board data goes: {from, to, bytes}.
struct Move {
  uint32_t from, to, n;
};
// Every entry shifts by the same 0x394, but they can't be merged into one copy: the gaps matter.
// Source bytes 0x1b and 0x37 are not carried over and the SMC bytes at 0x3af and 0x3cb keep their
// old values, while 0x3d0 is handled by the test itself. The last entry ends at 0x48, where the
// seven 28-byte records begin.
constexpr Move kMoves[] = {
    {0x10, 0x3a4, 4},  {0x14, 0x3a8, 7}, {0x1c, 0x3b0, 4}, {0x20, 0x3b4, 4}, {0x24, 0x3b8, 4}, {0x28, 0x3bc, 4},
    {0x2c, 0x3c0, 11}, {0x38, 0x3cc, 2}, {0x3a, 0x3ce, 2}, {0x3d, 0x3d1, 1}, {0x3e, 0x3d2, 4}, {0x42, 0x3d6, 4},
    {0x46, 0x3da, 2},
};

struct Board {
  // Held as a member because the atom parser is given a pointer into it; the string outlives the
  // destructor's body, where the context is destroyed.
  std::string image;
  pkt::Bare b{orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA20};
  // An empty vector leaves its data table out of the image, which is how a test asks for a missing
  // table. The power table is data table 15 and the DPM information is data table 2.
  Board(const std::vector<uint8_t>& vbios_table, const std::vector<uint8_t>& dpm) {
    sim::atom::Image img;
    if (!vbios_table.empty()) img.data_tables[15] = vbios_table;
    if (!dpm.empty()) img.data_tables[2] = dpm;
    image = img.build();
    static orv::card_info card{};
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
  }
  // Runs after failed parses and after a test's own release too, so the release has to cope with a
  // manager that has no record left.
  ~Board() {
    pk::zeda20_pp_tables_release(b.hw);
    orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  }
  pk::pp_hwmgr* hw() { return b.hw; }
  // Null once the tables are released, so tests look through it only after a successful
  // initialisation.
  pk::zeda20_pptable_info* info() { return static_cast<pk::zeda20_pptable_info*>(b.hw->pptable_info); }
  // Uses `t` as a user-supplied table.
  void use(std::vector<uint8_t>& t) {
    b.hw->pp_table_image = t.data();
    b.hw->pp_table_image_size = uint32_t(t.size());
  }
};

TEST(ZedaPptableZeda20, a_table_fills_the_manager) {
  pkt::on_machine([&] {
    std::vector<uint8_t> t = table();
    Board bd({}, smc_dpm_info());
    bd.use(t);
    pk::pp_hwmgr* h = bd.hw();
    pk::phm_cap_set(h, pk::phm_cap_baco);   // flag bit 3 is clear: the cap goes
    // A non-zero start value, so that the 0 expected below proves the parser wrote the field.
    h->thermal_controller.fan_min_rpm = 900;
    ASSERT_EQ(pk::zeda20_pp_tables_initialize(h), 0);
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_powerkit_support));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_sbios_power_source));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_baco));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_pptable_platform_bit4));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_thermal_controller));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_microcode_fan_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_od_clock_limits));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_power_control));
    EXPECT_EQ(h->thermal_controller.ucType, 3);
    EXPECT_EQ(h->thermal_controller.fan_min_rpm, 0u);
    EXPECT_EQ(h->thermal_controller.fan_max_rpm, 3850u);
    EXPECT_EQ(h->tdp_od_limit, 30);

    pk::zeda20_pptable_info* i = bd.info();
    EXPECT_EQ(i->thermal_controller_type, 3);
    EXPECT_EQ(i->power_limits[4], 304);
    EXPECT_EQ(i->software_shutdown_temp, 110);
    // The first `count` entries are copied; the rest of each array's room is 0.
    for (uint32_t k = 0; k < 11; k++) {
      EXPECT_EQ(i->power_save_max_clocks[k], k < 8 ? 1000 + k : 0) << k;
      EXPECT_EQ(i->power_save_min_clocks[k], k < 8 ? 500 + k : 0) << k;
    }
    for (uint32_t k = 0; k < 10; k++) EXPECT_EQ(i->od_feature_capabilities[k], k < 6 ? k + 1 : 0) << k;
    for (uint32_t k = 0; k < 14; k++) {
      // Entry 9 is copied with all 32 bits, 0x50001e, although tdp_od_limit takes just its low
      // half.
      EXPECT_EQ(i->od_max_settings[k], k < 12 ? (k == 9 ? 0x50001eu : 2000 + k) : 0) << k;
      EXPECT_EQ(i->od_min_settings[k], k < 12 ? 100 + k : 0) << k;
    }
  });
}

TEST(ZedaPptableZeda20, counts_are_clamped_to_the_room) {
  struct Case {
    uint32_t features, settings, clocks;
    uint32_t kept_features, kept_settings, kept_clocks;
  };
  // The rows are counts above the room, exactly at it, at the 32-bit maximum (where count * 4
  // would wrap) and zero.
  const Case cases[] = {
      {12, 20, 16, 10, 14, 11},
      {10, 14, 11, 10, 14, 11},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 10, 14, 11},
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      put32(t, 0xa8, c.features);
      put32(t, 0xcc, c.settings);
      put32(t, 0x23, c.clocks);
      Board bd({}, smc_dpm_info());
      bd.use(t);
      ASSERT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), 0);
      pk::zeda20_pptable_info* i = bd.info();
      // The arrays are indexed even for the zero counts, so a count of 0 must still give
      // allocated, zeroed arrays; only an unsupported revision or a failed allocation leaves a
      // null pointer.
      for (uint32_t k = 0; k < 10; k++)
        EXPECT_EQ(i->od_feature_capabilities[k], k < c.kept_features ? k + 1 : 0) << c.features << " " << k;
      for (uint32_t k = 0; k < 14; k++) EXPECT_EQ(i->od_min_settings[k], k < c.kept_settings ? 100 + k : 0) << k;
      for (uint32_t k = 0; k < 11; k++)
        EXPECT_EQ(i->power_save_max_clocks[k], k < c.kept_clocks ? 1000 + k : 0) << k;
      EXPECT_EQ(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_od_clock_limits), c.kept_features != 0);
    });
  }
}

TEST(ZedaPptableZeda20, absent_od8_and_power_saving_tables_leave_them_empty) {
  struct Case {
    uint8_t od8_rev, ppclock_rev;
    bool cap_before;
  };
  // Revision 1 is the one accepted for either table. The last row pairs a rejected OD8 table with
  // an accepted power-saving one, showing that the two are judged separately.
  const Case cases[] = {{2, 2, false}, {0, 0, true}, {2, 1, true}};
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      t[0xa7] = c.od8_rev;
      t[0x22] = c.ppclock_rev;
      Board bd({}, smc_dpm_info());
      bd.use(t);
      if (c.cap_before) pk::phm_cap_set(bd.hw(), pk::phm_cap_od_clock_limits);
      ASSERT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), 0);
      pk::zeda20_pptable_info* i = bd.info();
      EXPECT_EQ(i->od_feature_capabilities, nullptr);
      EXPECT_EQ(i->od_max_settings, nullptr);
      EXPECT_EQ(i->od_min_settings, nullptr);
      EXPECT_EQ(i->power_save_max_clocks == nullptr, c.ppclock_rev != 1);
      // Without an OD8 table the capability is neither set nor cleared, hence rows that start from
      // both states.
      EXPECT_EQ(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_od_clock_limits), c.cap_before);
      EXPECT_EQ(bd.hw()->tdp_od_limit, 30);   // read whatever the OD8 revision
    });
  }
}

TEST(ZedaPptableZeda20, zero_od8_capabilities_leave_cap_2_alone) {
  pkt::on_machine([&] {
    std::vector<uint8_t> t = table();
    // Only the six counted bytes are cleared. Bytes 6 onwards still hold 7, 8 and so on, so the
    // test also fails if the parser looks past the count.
    for (uint32_t k = 0; k < 6; k++) t[0xac + k] = 0;
    Board bd({}, smc_dpm_info());
    bd.use(t);
    ASSERT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), 0);
    EXPECT_FALSE(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_od_clock_limits));
  });
}

TEST(ZedaPptableZeda20, the_smc_copy_takes_the_board_data) {
  pkt::on_machine([&] {
    std::vector<uint8_t> t = table();
    const std::vector<uint8_t> dpm = smc_dpm_info();
    Board bd({}, dpm);
    bd.use(t);
    ASSERT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), 0);
    // Starts from the unpatched SMC bytes, so any byte that the steps below don't touch is
    // expected to come through unchanged.
    std::vector<uint8_t> want(t.begin() + kSmc, t.end());
    for (const Move& m : kMoves)
      for (uint32_t k = 0; k < m.n; k++) want[m.to + k] = dpm[m.from + k];
    // Neither source gives 0 here: the pattern holds 176 (976 * 7 mod 256) and DPM byte 0x3c holds
    // 0x7c. The parser has to write the zero itself.
    want[0x3d0] = 0;
    // Seven records of 28 bytes run from 0x48 to 0x10c, the exact end of the DPM information.
    // Bytes 12 to 15 of each are not copied and keep the SMC table's values.
    for (uint32_t c = 0; c < 7; c++)
      for (uint32_t k = 0; k < 28; k++)
        if (k < 12 || k >= 16) want[0x3dc + 28 * c + k] = dpm[0x48 + 28 * c + k];
    // A 16-bit 105, low byte first, replaces the pattern bytes 142 and 149.
    want[642] = 105, want[643] = 0;
    const uint8_t* got = bd.info()->smc_table_image;
    ASSERT_NE(got, nullptr);
    for (uint32_t k = 0; k < kSmcSize; k++) EXPECT_EQ(got[k], want[k]) << "SMC byte " << k;
    EXPECT_EQ(t[kSmc + 642], uint8_t(642 * 7));   // the VBIOS copy is not changed
  });
}

TEST(ZedaPptableZeda20, tables_that_fail_the_initialisation) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    // Also written to the header by smc_dpm_info.
    uint32_t dpm_size;   // 0: none
    int rc;
    // Each must be logged exactly once; the second names the stage that failed. The first four
    // cases stop in the check, the last two pass it and fail while the SMC copy is being patched.
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"format revision 10", [](std::vector<uint8_t>& t) { t[2] = 10; }, 0x10c, -1,
       {"Unsupported PPTable format!", "check_powerkit_tables failed"}},
      {"structure size 0", [](std::vector<uint8_t>& t) { put16(t, 0, 0); }, 0x10c, -1,
       {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"table one byte short", [](std::vector<uint8_t>& t) { t.pop_back(); }, 0x10c, -1,
       {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"SMC table version 4", [](std::vector<uint8_t>& t) { put32(t, kSmc, 4); }, 0x10c, -22,
       {"zeduve: [powerkit] Unmatch PPTable version: pptable from VBIOS is V4 while driver supported is V3!",
        "check_powerkit_tables failed"}},
      {"no SMC DPM information", [](std::vector<uint8_t>&) {}, 0, -1,
       {"[appendVbiosPPTable] Failed to retrieve Smc Dpm Table from VBIOS!", "init_powerkit_table_information failed"}},
      {"SMC DPM information too short", [](std::vector<uint8_t>&) {}, 0x10b, -1,
       {"[appendVbiosPPTable] Failed to retrieve Smc Dpm Table from VBIOS!", "init_powerkit_table_information failed"}},
  };
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      c.edit(t);
      Board bd({}, c.dpm_size ? smc_dpm_info(c.dpm_size) : std::vector<uint8_t>{});
      bd.use(t);
      EXPECT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), c.rc) << c.what;
    });
    for (const char* l : c.lines) EXPECT_EQ(pkt::count_lines(lines, l), 1) << c.what << ": " << l;
  }
}

TEST(ZedaPptableZeda20, the_table_is_fetched_from_the_video_bios) {
  pkt::on_machine([&] {
    std::vector<uint8_t> t = table();
    // Here the size has to be true: the filler 0x1234 (4660) is more than the 1730 bytes present,
    // and the manager's image size is expected to equal kTableSize.
    put16(t, 0, kTableSize);
    Board bd(t, smc_dpm_info());
    ASSERT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), 0);
    ASSERT_NE(bd.hw()->pp_table_image, nullptr);
    EXPECT_EQ(bd.hw()->pp_table_image_size, kTableSize);
    EXPECT_EQ(bd.hw()->thermal_controller.fan_max_rpm, 3850u);
  });
}

TEST(ZedaPptableZeda20, a_missing_table_is_reported) {
  auto lines = pkt::on_machine([&] {
    Board bd({}, smc_dpm_info());
    EXPECT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), -1);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Missing VezerIvir Table!"), 1);
}

TEST(ZedaPptableZeda20, release_frees_everything_and_is_the_table_operations) {
  pkt::on_machine([&] {
    std::vector<uint8_t> t = table();
    Board bd({}, smc_dpm_info());
    bd.use(t);
    ASSERT_EQ(pk::zeda20_pp_tables_initialize(bd.hw()), 0);
    EXPECT_EQ(pk::zeda20_pp_tables_release(bd.hw()), 0);
    EXPECT_EQ(bd.hw()->pptable_info, nullptr);
    // A second release finds no record and still returns 0; Board's destructor then makes a third
    // call.
    EXPECT_EQ(pk::zeda20_pp_tables_release(bd.hw()), 0);
  });
  EXPECT_EQ(pk::zeda20_pptable_funcs.pptable_init, pk::zeda20_pp_tables_initialize);
  EXPECT_EQ(pk::zeda20_pptable_funcs.pptable_fini, pk::zeda20_pp_tables_release);
  EXPECT_EQ(pk::zeda20_pptable_funcs.pptable_get_number_of_vce_state_table_entries, nullptr);
  EXPECT_EQ(pk::pp_hwmgr_tables.zeda20_pptable, &pk::zeda20_pptable_funcs);
}

// The allocations of a parse in order, each failed in turn: the record and
// the SMC copy fail the parse, the array copies only leave their array out.
TEST(ZedaPptableZeda20, failed_allocations) {
  struct Case {
    int rc;
    // Picks the array that the failed allocation should leave null. It is null itself where the
    // parse fails, so the record is not looked at in those rows.
    void* (*array)(pk::zeda20_pptable_info*);
    const char* line;
  };
  // Row n - 1 describes the n-th allocation, so the order must follow the parser's: the record,
  // three OD8 arrays, two power-saving arrays, the SMC copy. A new or moved allocation there needs
  // the same change here.
  const Case cases[] = {
      {-12, nullptr, "Failed to allocate hwmgr->pptable!"},
      {0, [](pk::zeda20_pptable_info* i) -> void* { return i->od_feature_capabilities; }, nullptr},
      {0, [](pk::zeda20_pptable_info* i) -> void* { return i->od_max_settings; }, nullptr},
      {0, [](pk::zeda20_pptable_info* i) -> void* { return i->od_min_settings; }, nullptr},
      {0, [](pk::zeda20_pptable_info* i) -> void* { return i->power_save_max_clocks; }, nullptr},
      {0, [](pk::zeda20_pptable_info* i) -> void* { return i->power_save_min_clocks; }, nullptr},
      {-12, nullptr, "init_powerkit_table_information failed"},
  };
  for (uint64_t n = 1; n <= std::size(cases); n++) {
    const Case& c = cases[n - 1];
    auto lines = pkt::on_machine([&] {
      std::vector<uint8_t> t = table();
      Board bd({}, smc_dpm_info());
      bd.use(t);
      // Set after Board is built, so that setup allocations don't shift the count; n = 1 then hits
      // the parse's first allocation.
      orv::slab_fail_at = orv::slab_allocations + n;
      const int rc = pk::zeda20_pp_tables_initialize(bd.hw());
      // Switched off before the checks and Board's destructor run, so no later allocation is made
      // to fail.
      orv::slab_fail_at = 0;
      EXPECT_EQ(rc, c.rc) << "allocation " << n;
      if (c.array) {
        EXPECT_EQ(c.array(bd.info()), nullptr) << n;
        // The SMC copy is allocated last, so finding it shows that the parse carried on past the
        // failed array.
        EXPECT_NE(bd.info()->smc_table_image, nullptr) << n;
      }
      // Without its capability bytes the OD8 table sets no capability.
      if (n == 2) EXPECT_FALSE(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_od_clock_limits));
    });
    if (c.line) EXPECT_EQ(pkt::count_lines(lines, c.line), 1) << n;
  }
}

}  // namespace zeda_pptable_zeda20_test
