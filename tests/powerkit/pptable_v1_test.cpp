// The version-1.0 VezerIvir table parser against tables built here field by
// field: what it fills, the sub-tables it refuses, the power-state entries it
// hands the back end and the VCE states it derives.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "include/kernel/slab.h"
#include "tests/powerkit/pk_fixture.h"

namespace pk_v1_test {

namespace pk = orv::pk;

// A table under construction: the header, then sub-tables appended where
// their offset field says.
struct Table {
  // The header takes 70 bytes, all zero at first. A zero offset field marks its sub-table as
  // absent, and no sub-table can start at zero because everything appended lands at 70 or later.
  std::vector<uint8_t> b = std::vector<uint8_t>(70, 0);
  Table() {
    // Format revision 7 is the one the parser accepts; the tests that want a refusal write 6 over
    // it.
    b[2] = 7;
    u32(19, 0);
  }
  // Writing past the end grows the vector with zeros. The setters return the table so that writes
  // can be chained, and the wider ones are built from this one, low byte first.
  Table& u8(uint32_t at, uint8_t v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = v;
    return *this;
  }
  Table& u16(uint32_t at, uint16_t v) { return u8(at, uint8_t(v)).u8(at + 1, uint8_t(v >> 8)); }
  Table& u32(uint32_t at, uint32_t v) { return u16(at, uint16_t(v)).u16(at + 2, uint16_t(v >> 16)); }
  // Appends `bytes` and points the header field at `field` to them.
  uint32_t add(uint32_t field, const std::vector<uint8_t>& bytes) {
    // The offset is taken before the insert, so it names the first appended byte. Calling add
    // again for a field already in use appends a second sub-table and repoints the header; the
    // earlier bytes stay in the image but nothing refers to them. The tests replace parts of a
    // full table this way.
    const uint32_t at = uint32_t(b.size());
    b.insert(b.end(), bytes.begin(), bytes.end());
    // Offsets are 16 bits wide, so the image has to stay below 64 KiB for this cast to keep the
    // value.
    u16(field, uint16_t(at));
    return at;
  }
  // The size word at offset 0 is written here from the current length, so build has to come after
  // the last add. The full table below comes to 481 bytes.
  std::vector<uint8_t> build() {
    u16(0, uint16_t(b.size()));
    return b;
  }
};

// Little-endian pieces of a sub-table.
struct Bytes {
  std::vector<uint8_t> v;
  // Keeps the low byte only, which is why the wider writers can pass a shifted value without
  // masking it.
  Bytes& u8(uint32_t x) {
    v.push_back(uint8_t(x));
    return *this;
  }
  Bytes& u16(uint32_t x) { return u8(x).u8(x >> 8); }
  Bytes& u32(uint32_t x) { return u16(x).u16(x >> 16); }
};

// Header positions of the 16-bit sub-table offsets, for use with add, or with u16 to clear one or
// to aim it somewhere invalid.
enum : uint32_t {
  F_STATES = 35, F_FAN = 37, F_THERMAL = 39, F_MCLK = 43, F_SCLK = 45, F_VDDC = 47, F_VDDGFX = 49, F_MM = 51,
  F_VCE = 53, F_PPM = 55, F_POWER_TUNE = 57, F_HARD = 59, F_PCIE = 61, F_GPIO = 63,
};

// Builds a state array: two header bytes, then 20 bytes for each state. The first class word of
// the pair sits at byte 8 of the entry and the second at byte 14, so entry 2 starts 2 + 40 bytes
// into the array.
std::vector<uint8_t> states(const std::vector<std::pair<uint16_t, uint16_t>>& classes) {
  Bytes s;
  s.u8(0).u8(uint32_t(classes.size()));
  for (size_t i = 0; i < classes.size(); i++) {
    // The eight leading bytes run on from one entry to the next (0..7, then 8..15), so no two
    // entries of a small array look alike.
    for (int k = 0; k < 8; k++) s.u8(uint32_t(i * 8 + k));
    s.u16(classes[i].first).u32(0).u16(classes[i].second).u32(0);
  }
  return s.v;
}
// Byte 4 packs two values: 0x82 has bit 7 set, read back as no_fan 1, and a low part of 2, read
// back as the tachometer pulses. The closing 40 is in hundreds and becomes a fan maximum of 4000
// rpm. Type 0 stands for no controller.
std::vector<uint8_t> thermal(uint8_t type = 1) { return Bytes().u8(0).u8(type).u8(3).u8(0x4C).u8(0x82).u8(5).u8(40).v; }
// Entries are 11 bytes in revision 0 and 15 in later ones, so a parser using the wrong stride
// misreads everything after entry 0. In `cks`, bit 7 switches the feature off and the low bits
// hold the offset: 0x05 gives enable 1 and offset 5, 0x85 gives enable 0 and offset 5.
std::vector<uint8_t> sclk_table(uint8_t rev, const std::vector<uint32_t>& clocks, uint8_t cks = 0x05) {
  Bytes s;
  s.u8(rev).u8(uint32_t(clocks.size()));
  for (size_t i = 0; i < clocks.size(); i++) {
    s.u8(uint32_t(i)).u16(uint32_t(10 + i)).u32(clocks[i]).u8(0).u8(0).u8(0).u8(cks);
    // The trailing clock offset exists only when the revision is not zero; entry 1 carries 101.
    if (rev) s.u32(uint32_t(100 + i));
  }
  return s.v;
}
// Entries of 13 bytes. The constants 900 and 1500 come back as vddci and mvdd, while 20 + i is the
// vdd offset, so the three neighbouring words cannot be swapped unnoticed.
std::vector<uint8_t> mclk_table(const std::vector<uint32_t>& clocks) {
  Bytes s;
  s.u8(0).u8(uint32_t(clocks.size()));
  for (size_t i = 0; i < clocks.size(); i++) s.u8(uint32_t(i)).u16(900).u16(uint32_t(20 + i)).u16(1500).u32(clocks[i]).u16(0);
  return s.v;
}
// Entries of 23 bytes with five clocks in a row. Each clock has its own value, so reading the
// wrong one shows up; eclk is the third and samclock the last.
std::vector<uint8_t> mm_table(const std::vector<uint32_t>& eclks) {
  Bytes s;
  s.u8(0).u8(uint32_t(eclks.size()));
  for (size_t i = 0; i < eclks.size(); i++)
    s.u8(uint32_t(i)).u16(7).u32(1000).u32(2000).u32(eclks[i]).u32(4000).u32(5000);
  return s.v;
}
// Entry i holds the voltage 800 + 50 * i, so entry 2 reads 900, followed by three marker words of
// which the last is the high CAC value. With n = 0 only the two header bytes remain.
std::vector<uint8_t> lookup(uint32_t n) {
  Bytes s;
  s.u8(0).u8(n);
  for (uint32_t i = 0; i < n; i++) s.u16(800 + 50 * i).u16(1).u16(2).u16(3);
  return s.v;
}
// Entries are 4 bytes in revision 0 and 8 in later ones, where a clock of 30000 + i is added.
std::vector<uint8_t> pcie(uint8_t rev, uint32_t n) {
  Bytes s;
  s.u8(rev).u8(n);
  for (uint32_t i = 0; i < n; i++) {
    s.u8(i % 3).u8(16).u16(0);
    if (rev) s.u32(30000 + i);
  }
  return s.v;
}

// A complete table: 3 states (the second is the boot state), thermal
// controller, SCLK (3 levels), MCLK (4), MM (2), lookups, PCIe (4 entries),
// hard limits, power tune revision 4, PPM, GPIO and VCE states.
Table full_table() {
  Table t;
  // The capability word, the engine and memory overdrive limits, the TDP overdrive limit and the
  // ULV voltage offset. Bit 0x8000 is left out of the capability word on purpose for the VDDCI
  // check.
  t.u32(19, 0x2 | 0x1000 | 0x20000).u32(23, 120000).u32(27, 150000).u16(31, 20).u16(33, 50);
  t.add(F_STATES, states({{0x0, 0}, {0x8, 0x1}, {0x1010, 0}}));
  t.add(F_THERMAL, thermal());
  t.add(F_SCLK, sclk_table(1, {30000, 60000, 90000}, 0x85));
  t.add(F_MCLK, mclk_table({15000, 30000, 45000, 60000}));
  t.add(F_MM, mm_table({40000, 50000}));
  t.add(F_VDDC, lookup(3));
  t.add(F_VDDGFX, lookup(2));
  t.add(F_PCIE, pcie(1, 4));
  // One record: SCLK, MCLK, VDDC, VDDCI and VDDGFX limits in that order.
  t.add(F_HARD, Bytes().u8(0).u8(1).u32(110000).u32(160000).u16(1200).u16(1000).u16(1100).v);
  Bytes pt;
  // The revision byte decides how much of the record is read. The first 13 words complete the 27
  // bytes of the shortest layout; the rest takes this one to 50 bytes. Values count up from 100,
  // 200 and 0x40, so an expected value tells which slot it came from: 205 is the sixth word of the
  // second group.
  pt.u8(4);
  for (uint32_t i = 0; i < 13; i++) pt.u16(100 + i);   // offsets 1..25
  for (uint32_t i = 0; i < 6; i++) pt.u16(200 + i);    // 27..37
  for (uint32_t i = 0; i < 7; i++) pt.u8(0x40 + i);    // 39..45
  pt.u16(300).u8(1).u8(1);                             // 46..49
  t.add(F_POWER_TUNE, pt.v);
  Bytes ppm;
  ppm.u8(0).u8(1).u16(4);
  // The last of the eight words, 1007, is the one read back as tj_max.
  for (uint32_t i = 0; i < 8; i++) ppm.u32(1000 + i);
  t.add(F_PPM, ppm.v);
  t.add(F_GPIO, Bytes().u8(0).u8(2).u8(0).v);
  // Two VCE records of four bytes: MM index, a byte the tests do not check, SCLK index, MCLK
  // index. The first asks for MCLK entry 9 although there are only four.
  t.add(F_VCE, Bytes().u8(0).u8(2).u8(1).u8(0xAA).u8(2).u8(9).u8(0).u8(0).u8(0).u8(1).v);
  return t;
}

// A bare manager whose table is `bytes` (the parser reads it through the
// cache a user table would also fill).
struct Parser {
  pkt::Bare b;
  std::vector<uint8_t> bytes;
  explicit Parser(std::vector<uint8_t> t) : b(orv::ZEDUVE_FAMILY_VI, orv::CHIP_VIVUR), bytes(std::move(t)) {
    // The manager gets a bare pointer into `bytes`, so the vector must not be resized or replaced
    // while the Parser is in use.
    b.hw->pp_table_image = bytes.data();
    b.hw->pp_table_image_size = uint32_t(bytes.size());
  }
  // Runs before the members are destroyed, so the manager and the table bytes are still there. It
  // also runs when initialisation was never called, failed halfway, or was already undone by the
  // test.
  ~Parser() { pk::pp_tables_v1_0_uninitialize(b.hw); }
  pk::pp_hwmgr* hw() { return b.hw; }
  // Null until initialisation has allocated the record, and null again after uninitialisation.
  pk::phm_ppt_v1_table_info* info() { return static_cast<pk::phm_ppt_v1_table_info*>(b.hw->pptable_info); }
};

TEST(PkTableV1, a_full_table_fills_the_manager) {
  pkt::on_machine([&] {
    Parser p(full_table().build());
    pk::pp_hwmgr* h = p.hw();
    pk::phm_cap_set(h, pk::phm_cap_vddci_control);   // table bit 0x8000 is clear: the cap goes
    ASSERT_EQ(pk::pp_tables_v1_0_initialize(h), 0);
    pk::phm_ppt_v1_table_info* i = p.info();
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_powerkit_support));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_mvdd_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_baco));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_vddci_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_thermal_controller));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_power_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_platform_power_management));
    EXPECT_EQ(h->thermal_controller.ucI2cAddress, 0x4C);
    EXPECT_EQ(h->thermal_controller.no_fan, 1);
    EXPECT_EQ(h->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution, 2);
    EXPECT_EQ(h->thermal_controller.fan_max_rpm, 4000u);
    EXPECT_EQ(h->thermal_controller.use_hw_fan_control, 1);   // no fan table
    EXPECT_EQ(h->od_engine_clock_limit, 120000u);
    EXPECT_EQ(h->od_memory_clock_limit, 150000u);
    EXPECT_EQ(h->tdp_od_limit, 20);
    // full_table stores neither of these two numbers, so the parser has to supply them itself.
    EXPECT_EQ(h->vid_max_limit, 1500000u);
    EXPECT_EQ(h->vid_step, 6250u);
    EXPECT_EQ(i->ulv_voltage_offset, 50);

    ASSERT_NE(i->vdd_dep_on_sclk, nullptr);
    EXPECT_EQ(i->vdd_dep_on_sclk->count, 3u);
    EXPECT_EQ(i->vdd_dep_on_sclk->entries[2].clk, 90000u);
    EXPECT_EQ(i->vdd_dep_on_sclk->entries[2].vdd_offset, 12);
    EXPECT_EQ(i->vdd_dep_on_sclk->entries[2].cks_enable, 0);   // bit 7 set
    EXPECT_EQ(i->vdd_dep_on_sclk->entries[2].cks_voffset, 5);
    EXPECT_EQ(i->vdd_dep_on_sclk->entries[1].sclk_offset, 101u);
    ASSERT_NE(i->vdd_dep_on_mclk, nullptr);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[3].clk, 60000u);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[3].vdd_offset, 23);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[3].vddci, 900);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[3].mvdd, 1500);
    ASSERT_NE(i->valid_sclk_values, nullptr);
    // The list of valid clocks follows the SCLK dependency table, one value per level, and is
    // absent when that table is.
    EXPECT_EQ(i->valid_sclk_values->count, 3u);
    EXPECT_EQ(i->valid_sclk_values->values[1], 60000u);
    EXPECT_EQ(i->valid_mclk_values->values[3], 60000u);
    ASSERT_NE(i->mm_dep_table, nullptr);
    EXPECT_EQ(i->mm_dep_table->entries[1].eclk, 50000u);
    EXPECT_EQ(i->mm_dep_table->entries[1].vddgfx_offset, 7);
    EXPECT_EQ(i->mm_dep_table->entries[1].samclock, 5000u);
    ASSERT_NE(i->vddc_lookup_table, nullptr);
    EXPECT_EQ(i->vddc_lookup_table->count, 3u);
    EXPECT_EQ(i->vddc_lookup_table->entries[2].us_vdd, 900);
    EXPECT_EQ(i->vddc_lookup_table->entries[2].us_cac_high, 3);
    EXPECT_EQ(i->vddgfx_lookup_table->count, 2u);
    ASSERT_NE(i->pcie_table, nullptr);
    EXPECT_EQ(i->pcie_table->count, 4u);   // three SCLK levels plus the ULV entry
    EXPECT_EQ(i->pcie_table->entries[3].pcie_sclk, 30003u);
    EXPECT_EQ(i->max_clock_voltage_on_dc.sclk, 110000u);
    EXPECT_EQ(i->max_clock_voltage_on_dc.vddgfx, 1100);
    EXPECT_EQ(h->max_clock_voltage_on_dc.sclk, 110000u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.mclk, 160000u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddc, 1200);
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddci, 1000);
    // The manager's copy of the limits leaves VDDGFX at 0, although the parsed record holds 1100.
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddgfx, 0);
    ASSERT_NE(i->cac_dtp_table, nullptr);
    EXPECT_EQ(i->cac_dtp_table->tdp, 100);
    EXPECT_EQ(i->cac_dtp_table->maximum_power_delivery_limit, 107);
    // One stored word, 100 + 8, fills both the default and the current target temperature.
    EXPECT_EQ(i->cac_dtp_table->default_target_operating_temp, 108);
    EXPECT_EQ(i->cac_dtp_table->target_operating_temp, 108);
    EXPECT_EQ(i->cac_dtp_table->power_tune_data_set_id, 109);
    EXPECT_EQ(i->cac_dtp_table->software_shutdown_temp, 111);
    EXPECT_EQ(i->cac_dtp_table->clock_stretch_amount, 112);
    EXPECT_EQ(i->cac_dtp_table->temperature_limit_plx, 205);
    EXPECT_EQ(i->cac_dtp_table->plx_i2c_line, 0x46);
    EXPECT_EQ(i->cac_dtp_table->boost_power_limit, 300u);
    EXPECT_EQ(i->cac_dtp_table->hotspot_only, 1);
    ASSERT_NE(h->dyn_cac_dtp_table, nullptr);
    // The second power tune record is allocated but keeps its zeros; the table's values go to the
    // first one only.
    EXPECT_EQ(h->dyn_cac_dtp_table->tdp, 0);
    ASSERT_NE(i->ppm_parameter_table, nullptr);
    EXPECT_EQ(i->ppm_parameter_table->cpu_core_number, 4);
    EXPECT_EQ(i->ppm_parameter_table->tj_max, 1007u);
    ASSERT_NE(i->gpio_table, nullptr);
    EXPECT_EQ(i->gpio_table->vrhot_triggered_sclk_dpm_index, 2);
    EXPECT_EQ(pk::get_number_of_powerkit_table_entries_v1_0(h), 3);
    // Undone by hand here so that the cleared pointers can be seen. The Parser destructor then
    // calls it a second time, which relies on them being null.
    pk::pp_tables_v1_0_uninitialize(h);
    EXPECT_EQ(h->pptable_info, nullptr);
    EXPECT_EQ(h->dyn_cac_dtp_table, nullptr);
  });
}

TEST(PkTableV1, the_table_is_fetched_from_the_video_bios_once) {
  pkt::on_machine([&] {
    sim::atom::Image img;
    // Data table 15 is the slot the parser asks the video BIOS for.
    img.data_tables[15] = full_table().build();
    std::string image = img.build();
    // Static, so that it outlives the context that is parsed with its address.
    static orv::card_info card{};
    pkt::Bare b(orv::ZEDUVE_FAMILY_VI, orv::CHIP_VIVUR);
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
    ASSERT_EQ(pk::pp_tables_v1_0_initialize(b.hw), 0);
    // The test never set the image pointer, so a value here shows that initialisation fetched the
    // table and cached it with its size.
    ASSERT_NE(b.hw->pp_table_image, nullptr);
    EXPECT_EQ(b.hw->pp_table_image_size, img.data_tables[15].size());
    // The manager is torn down first, while the BIOS context and the image behind it still exist.
    pk::pp_tables_v1_0_uninitialize(b.hw);
    orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  });
}

TEST(PkTableV1, tables_that_fail_the_initialisation) {
  // An edit is applied to a fresh full table; `rc` is the expected result and each string in
  // `lines` has to be logged exactly once.
  struct Case {
    const char* what;
    std::function<void(Table&)> edit;
    int rc;
    std::vector<const char*> lines;
  };
  // Results differ by stage. Format, state, thermal and clock problems give -1, while a bad VDDGFX
  // lookup gives 1: a count of 200 at the end of the image would need 1600 bytes that are not
  // there. An empty VDDC lookup followed by a good VDDGFX one is logged, yet the result is 0.
  const std::vector<Case> cases = {
      {"format revision 6", [](Table& t) { t.u8(2, 6); }, -1,
       {"Unsupported PPTable format!", "check_powerkit_tables failed"}},
      {"no state array", [](Table& t) { t.u16(F_STATES, 0); }, -1, {"State table is not set!"}},
      {"an empty state array", [](Table& t) { t.add(F_STATES, states({})); }, -1, {"Invalid VezerIvir Table!"}},
      {"no thermal controller", [](Table& t) { t.u16(F_THERMAL, 0); }, -1,
       {"Thermal controller table not set!", "init_thermal_controller failed"}},
      {"fan table revision 0", [](Table& t) { t.add(F_FAN, std::vector<uint8_t>(29, 0)); }, -1,
       {"Unsupported fan table format!", "init_thermal_controller failed"}},
      {"an empty SCLK table", [](Table& t) { t.add(F_SCLK, sclk_table(1, {})); }, -1,
       {"Invalid VezerIvir Table!", "init_clock_voltage_dependency failed"}},
      {"an empty hard limit table", [](Table& t) { t.add(F_HARD, Bytes().u8(0).u8(0).v); }, -1,
       {"init_clock_voltage_dependency failed"}},
      {"a VDDC lookup past the table", [](Table& t) { t.add(F_VDDGFX, Bytes().u8(0).u8(200).v); }, 1,
       {"Invalid CAC Leakage VezerIvir Table!", "init_dpm_2_parameters failed"}},
      {"an empty VDDC lookup table alone", [](Table& t) { t.add(F_VDDGFX, lookup(0)); }, 1,
       {"Invalid CAC Leakage VezerIvir Table!"}},
      {"an empty VDDC lookup table before a good VDDGFX one", [](Table& t) { t.add(F_VDDC, lookup(0)); }, 0,
       {"Invalid CAC Leakage VezerIvir Table!"}},
      {"a state array pointing past the table", [](Table& t) { t.u16(F_STATES, 0xFFF0); }, -1,
       {"Invalid VezerIvir Table!"}},
      {"an empty MCLK table", [](Table& t) { t.add(F_MCLK, mclk_table({})); }, -1,
       {"init_clock_voltage_dependency failed"}},
      {"an empty MM table", [](Table& t) { t.add(F_MM, mm_table({})); }, -1, {"init_clock_voltage_dependency failed"}},
      {"an empty PCIe table", [](Table& t) { t.add(F_PCIE, pcie(1, 0)); }, -1, {"init_clock_voltage_dependency failed"}},
      {"a power tune table of revision 3 cut short", [](Table& t) { t.add(F_POWER_TUNE, std::vector<uint8_t>{3, 1, 2}); },
       -1, {"init_clock_voltage_dependency failed"}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one edit cannot leak into the next.
    Table t = full_table();
    c.edit(t);
    // 99 is none of the expected results, so a run that ends before the call is noticed.
    int rc = 99;
    auto lines = pkt::on_machine([&] {
      Parser p(t.build());
      rc = pk::pp_tables_v1_0_initialize(p.hw());
      ASSERT_NE(p.info(), nullptr) << c.what;   // what was built stays for the fini
    });
    EXPECT_EQ(rc, c.rc) << c.what;
    for (const char* l : c.lines) EXPECT_EQ(pkt::count_lines(lines, l), 1) << c.what << ": " << l;
  }
  // No table at all.
  auto lines = pkt::on_machine([&] {
    // Neither an image nor a BIOS context is set here, so there is nowhere to read a table from.
    // Uninitialising such a manager has to work too.
    pkt::Bare b(orv::ZEDUVE_FAMILY_VI, orv::CHIP_VIVUR);
    EXPECT_EQ(pk::pp_tables_v1_0_initialize(b.hw), -1);
    EXPECT_EQ(pk::get_number_of_powerkit_table_entries_v1_0(b.hw), -1);
    pk::pp_tables_v1_0_uninitialize(b.hw);
  });
  // One message from initialisation and one from the entry count; uninitialisation adds none.
  EXPECT_EQ(pkt::count_lines(lines, "Missing VezerIvir Table!"), 2);
}

TEST(PkTableV1, the_required_parts_alone_make_a_table) {
  Table t;
  t.add(F_STATES, states({{0x8, 0}}));
  t.add(F_THERMAL, thermal(0));
  // A revision-0 power tune table of exactly its 27 bytes ends the table.
  Bytes pt;
  // One revision byte plus 13 words makes 27 bytes. They fill offsets 99 to 125 of a 126-byte
  // image, so a parser that assumed a longer layout would run past the end.
  pt.u8(0);
  for (uint32_t i = 0; i < 13; i++) pt.u16(100 + i);
  t.add(F_POWER_TUNE, pt.v);
  pkt::on_machine([&] {
    Parser p(t.build());
    // Set beforehand, so that finding it off later proves the parser cleared it.
    pk::phm_cap_set(p.hw(), pk::phm_cap_thermal_controller);
    ASSERT_EQ(pk::pp_tables_v1_0_initialize(p.hw()), 0);
    pk::phm_ppt_v1_table_info* i = p.info();
    EXPECT_EQ(i->vdd_dep_on_sclk, nullptr);
    EXPECT_EQ(i->mm_dep_table, nullptr);
    EXPECT_EQ(i->valid_sclk_values, nullptr);
    EXPECT_EQ(i->pcie_table, nullptr);
    EXPECT_EQ(i->gpio_table, nullptr);
    EXPECT_EQ(i->vddc_lookup_table, nullptr);
    EXPECT_EQ(i->ppm_parameter_table, nullptr);
    ASSERT_NE(i->cac_dtp_table, nullptr);
    // 100 + 12, the last word of the short layout and of the whole image.
    EXPECT_EQ(i->cac_dtp_table->clock_stretch_amount, 112);
    EXPECT_EQ(i->cac_dtp_table->temperature_limit_hotspot, 0);   // revision 3 and later only
    EXPECT_FALSE(pk::phm_cap_enabled(p.hw(), pk::phm_cap_thermal_controller));   // type 0
    EXPECT_FALSE(pk::phm_cap_enabled(p.hw(), pk::phm_cap_power_control));
    EXPECT_FALSE(pk::phm_cap_enabled(p.hw(), pk::phm_cap_platform_power_management));
    EXPECT_EQ(p.hw()->num_vce_states, 0u);
  });
}

TEST(PkTableV1, every_failed_allocation_fails_the_initialisation) {
  // The full table allocates the record, MM, two power tune records, SCLK,
  // MCLK, PCIe, two clock arrays, GPIO, two lookups and the PPM record.
  for (uint64_t k = 1; k <= 13; k++) {
    int rc = 99;
    // Starts as true, so the check for k = 13 passes only if the run really found the record
    // missing.
    bool ppm = true;
    pkt::on_machine([&] {
      Parser p(full_table().build());
      // The failure point is an absolute count, hence the sum. It is armed after the Parser is
      // built, so k counts only the allocations made by initialisation.
      orv::slab_fail_at = orv::slab_allocations + k;
      rc = pk::pp_tables_v1_0_initialize(p.hw());
      // Disarmed right after the call, before anything else can allocate.
      orv::slab_fail_at = 0;
      // The main record itself is missing when the first allocation fails, so it is tested before
      // use.
      ppm = p.info() && p.info()->ppm_parameter_table;
    });
    // The PPM record alone is optional: without it the table still stands.
    EXPECT_EQ(rc, k == 13 ? 0 : -12) << k;
    if (k == 13) EXPECT_FALSE(ppm);
  }
}

TEST(PkTableV1, fan_tables_by_revision) {
  // All three revisions get the same 46 bytes. The first 29 belong to every layout, the seven
  // gains follow from revision 8 and the last three bytes from revision 9. Fields newer than the
  // stated revision have to stay 0 even though bytes for them are present.
  for (uint8_t rev : {1, 8, 9}) {
    Table t = full_table();
    Bytes f;
    f.u8(rev).u8(3);
    for (uint32_t i = 0; i < 7; i++) f.u16(10 * (i + 1));   // T/PWM min..T max
    f.u8(1).u16(0x2000).u16(0x1234).u16(4500).u32(12345).u8(80).u8(25);
    for (uint32_t i = 0; i < 7; i++) f.u16(500 + i);
    f.u8(1).u8(40).u8(50);
    t.add(F_FAN, f.v);
    pkt::on_machine([&] {
      Parser p(t.build());
      pk::pp_hwmgr* h = p.hw();
      ASSERT_EQ(pk::pp_tables_v1_0_initialize(h), 0);
      const auto& fp = h->fan_control_parameters;
      EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_microcode_fan_control));
      // With a fan table this is 0; the full table without one gives 1.
      EXPECT_EQ(h->thermal_controller.use_hw_fan_control, 0);
      // The cycle delay and the default sensitivity are not in the fan table built above; the
      // stored sensitivity 0x1234 goes to a field of its own.
      EXPECT_EQ(fp.ulCycleDelay, 100000u);
      EXPECT_EQ(fp.usDefaultFanOutputSensitivity, 4836);
      EXPECT_EQ(fp.ucTHyst, 3);
      EXPECT_EQ(fp.usTMax, 70);
      EXPECT_EQ(fp.usDefaultMaxFanPWM, 0x2000);
      EXPECT_EQ(fp.usFanOutputSensitivity, 0x1234);
      EXPECT_EQ(fp.usDefaultMaxFanRPM, 4500);
      // The stored 12345 is divided by 100 and the fraction dropped.
      EXPECT_EQ(fp.ulMinFanSCLKAcousticLimit, 123u);
      EXPECT_EQ(fp.ucMinimumPWMLimit, 25);
      EXPECT_EQ(fp.usFanGainHbm, rev >= 8 ? 506 : 0) << int(rev);
      EXPECT_EQ(fp.ucFanStartTemperature, rev >= 9 ? 50 : 0) << int(rev);
    });
  }
}

TEST(PkTableV1, pcie_and_gpio_tables_against_the_sclk_levels) {
  // At most one PCIe entry more than there are SCLK levels is kept: 7 levels keep 8 of 9, and no
  // SCLK table keeps 1 of 3. A VRHot index equal to the level count stays, as 7 does with 7
  // levels; a larger one becomes 0.
  struct Case {
    uint32_t sclk_levels;   // 0: no SCLK table
    uint32_t pcie_entries;
    uint32_t kept;
    bool excess;
    uint8_t vrhot, vrhot_kept;
  };
  const Case cases[] = {{7, 9, 8, true, 7, 7}, {7, 8, 8, false, 8, 0}, {0, 3, 1, true, 1, 0}, {2, 1, 1, false, 0, 0}};
  for (const Case& c : cases) {
    Table t = full_table();
    std::vector<uint32_t> clocks;
    for (uint32_t i = 0; i < c.sclk_levels; i++) clocks.push_back(10000 * (i + 1));
    // The full table already has SCLK levels, so the case without them has to clear the offset.
    if (c.sclk_levels)
      t.add(F_SCLK, sclk_table(0, clocks));
    else
      t.u16(F_SCLK, 0);
    t.add(F_PCIE, pcie(0, c.pcie_entries));
    t.add(F_GPIO, Bytes().u8(0).u8(c.vrhot).u8(0).v);
    auto lines = pkt::on_machine([&] {
      Parser p(t.build());
      ASSERT_EQ(pk::pp_tables_v1_0_initialize(p.hw()), 0);
      EXPECT_EQ(p.info()->pcie_table->count, c.kept) << c.sclk_levels << "/" << c.pcie_entries;
      EXPECT_EQ(p.info()->pcie_table->entries[0].pcie_sclk, 0u);   // revision 0: no clock
      EXPECT_EQ(p.info()->gpio_table->vrhot_triggered_sclk_dpm_index, c.vrhot_kept);
      // The builder's default of 0x05 has bit 7 clear, the opposite of the full table's 0x85.
      if (c.sclk_levels) EXPECT_EQ(p.info()->vdd_dep_on_sclk->entries[0].cks_enable, 1);
    });
    EXPECT_EQ(pkt::count_lines(lines, "Number of Pcie Entries exceed the number of SCLK Dpm Levels!"), c.excess ? 1 : 0);
    // The message is expected exactly where the index was changed.
    EXPECT_EQ(pkt::count_lines(lines, "SCLK DPM index for VRHot cannot exceed"), c.vrhot != c.vrhot_kept ? 1 : 0);
  }
}

// A back end's state decoder that records what it was given.
struct Decoded {
  const void* entry = nullptr;
  const void* table = nullptr;
  uint32_t flags = 0;
  int rc = 0;
  int patched = 0;
};
// The callbacks take no user pointer, so their record is reached through this global. It has to be
// set before a call that reaches them, since they do not check it.
Decoded* g_decoded = nullptr;
int decode(pk::pp_hwmgr*, const void* entry, pk::pp_power_state* ps, const void* table, uint32_t flags) {
  g_decoded->entry = entry;
  g_decoded->table = table;
  g_decoded->flags = flags;
  ps->class_flags = flags;
  return g_decoded->rc;
}
int patch_boot(pk::pp_hwmgr*, pk::pp_hw_power_state*) {
  g_decoded->patched++;
  // A value the parser would not return by itself, so the test can recognise it when it comes
  // through.
  return 7;
}

TEST(PkTableV1, state_entries_reach_the_decoder_with_their_flags) {
  pkt::on_machine([&] {
    Decoded d;
    g_decoded = &d;
    Table t = full_table();
    const std::vector<uint8_t> bytes = t.build();
    // The Parser works on its own copy, so the pointer checks below compare with p.bytes and not
    // with the local vector. Initialisation is not called: entries are read straight from the
    // image.
    Parser p(bytes);
    pk::pp_hwmgr_funcs funcs{};
    funcs.patch_boot_state = patch_boot;
    p.hw()->hwmgr_funcs = &funcs;
    pk::pp_power_state ps{};
    EXPECT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 2, &ps, decode), 0);
    EXPECT_EQ(ps.table_index, 2u);
    // The class words {0x1010, 0} of entry 2, translated into the manager's flags.
    EXPECT_EQ(d.flags, 0x2u | 0x800u);
    const uint32_t array = p.bytes[F_STATES] | p.bytes[F_STATES + 1] << 8;
    // Two header bytes plus two entries of 20: the decoder gets the raw entry inside the image and
    // not a copy.
    EXPECT_EQ(static_cast<const uint8_t*>(d.entry), p.bytes.data() + array + 2 + 40);
    EXPECT_EQ(d.table, p.bytes.data());
    EXPECT_EQ(d.patched, 0);
    // The boot state is patched by the back end; its result is the result.
    EXPECT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 1, &ps, decode), 7);
    // Entry 1 combines both class words, {0x8, 0x1}, in one set of flags.
    EXPECT_EQ(d.flags, 0x1u | 0x40000u);
    EXPECT_EQ(d.patched, 1);
    // A decoder failure is passed on as it is and the boot patch is skipped, so the count stays at
    // 1.
    d.rc = -5;
    EXPECT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 1, &ps, decode), -5);
    EXPECT_EQ(d.patched, 1);
    g_decoded = nullptr;
  });
  auto lines = pkt::on_machine([&] {
    Decoded d;
    g_decoded = &d;
    Parser p(full_table().build());
    pk::pp_power_state ps{};
    // Three states make 0 to 2 the valid indexes, so 3 is the first one refused.
    EXPECT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 3, &ps, decode), -1);
    g_decoded = nullptr;
  });
  EXPECT_EQ(pkt::count_lines(lines, "Invalid VezerIvir Table State Array Entry."), 1);
}

TEST(PkTableV1, vce_states_from_the_dependency_tables) {
  pkt::on_machine([&] {
    Parser p(full_table().build());
    pk::pp_power_state ps{};
    // Asking for entry 0 also derives the VCE states. A null decoder is accepted, and entry 0 is
    // not the boot state, so no back-end functions are needed.
    ASSERT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 0, &ps, nullptr), 0);
    pk::pp_hwmgr* h = p.hw();
    ASSERT_EQ(h->num_vce_states, 2u);
    // State 0: MM record 1, SCLK entry 2, MCLK index 9 past four entries.
    EXPECT_EQ(h->vce_states[0].evclk, 50000u);
    // Both VCE clocks come from the single eclk of the MM record.
    EXPECT_EQ(h->vce_states[0].ecclk, 50000u);
    EXPECT_EQ(h->vce_states[0].sclk, 90000u);
    // An index past the end falls back to the last MCLK entry, 60000.
    EXPECT_EQ(h->vce_states[0].mclk, 60000u);
    // The second record is 0, 0, 0, 1: MM entry 0, SCLK entry 0 and MCLK entry 1.
    EXPECT_EQ(h->vce_states[1].evclk, 40000u);
    EXPECT_EQ(h->vce_states[1].sclk, 30000u);
    EXPECT_EQ(h->vce_states[1].mclk, 30000u);
  });
  // Seven VCE states are counted and none is filled.
  Table t = full_table();
  Bytes v;
  v.u8(0).u8(7);
  for (int i = 0; i < 7; i++) v.u8(0).u8(0).u8(0).u8(0);
  t.add(F_VCE, v.v);
  pkt::on_machine([&] {
    Parser p(t.build());
    pk::pp_hwmgr* h = p.hw();
    // A marker that no table entry contains; finding it unchanged shows that nothing was written.
    h->vce_states[0].sclk = 0xABCD;
    pk::pp_power_state ps{};
    ASSERT_EQ(pk::get_powerkit_table_entry_v1_0(h, 0, &ps, nullptr), 0);
    EXPECT_EQ(h->num_vce_states, 7u);
    EXPECT_EQ(h->vce_states[0].sclk, 0xABCDu);
  });
}

TEST(PkTableV1, a_single_vce_state_is_filled) {
  Table t = full_table();
  // One record with SCLK index 1 and MCLK index 0, which select 60000 and 15000.
  t.add(F_VCE, Bytes().u8(0).u8(1).u8(0).u8(0).u8(1).u8(0).v);
  pkt::on_machine([&] {
    Parser p(t.build());
    pk::pp_power_state ps{};
    ASSERT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 0, &ps, nullptr), 0);
    EXPECT_EQ(p.hw()->num_vce_states, 1u);
    EXPECT_EQ(p.hw()->vce_states[0].sclk, 60000u);
    EXPECT_EQ(p.hw()->vce_states[0].mclk, 15000u);
  });
}

// No record is set for the decoder here, so these arrays have to be refused before the callback is
// reached; a call would write through a null pointer.
TEST(PkTableV1, state_arrays_the_decoder_refuses) {
  struct Case {
    std::function<void(Table&)> edit;
    const char* line;
  };
  const std::vector<Case> cases = {
      {[](Table& t) { t.u16(F_STATES, 0); }, "Invalid VezerIvir Table State Array Offset."},
      {[](Table& t) { t.add(F_STATES, states({})); }, "Invalid VezerIvir Table State Array."},
  };
  for (const Case& c : cases) {
    Table t = full_table();
    c.edit(t);
    auto lines = pkt::on_machine([&] {
      Parser p(t.build());
      pk::pp_power_state ps{};
      EXPECT_EQ(pk::get_powerkit_table_entry_v1_0(p.hw(), 0, &ps, decode), -1) << c.line;
    });
    EXPECT_EQ(pkt::count_lines(lines, c.line), 1) << c.line;
  }
}

// The entry count checks the revision on its own, without initialisation having run.
TEST(PkTableV1, the_entry_count_needs_revision_seven) {
  Table t = full_table();
  t.u8(2, 6);
  auto lines = pkt::on_machine([&] {
    Parser p(t.build());
    EXPECT_EQ(pk::get_number_of_powerkit_table_entries_v1_0(p.hw()), -1);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Incorrect VezerIvir table revision!"), 1);
}

}  // namespace pk_v1_test
