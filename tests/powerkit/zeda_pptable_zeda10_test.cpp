// The Zeda10 VezerIvir table parser against tables built here field by
// field: what it fills, the sub-tables it refuses or trims, the board
// quirk it applies and the power-state entries it hands the back end.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/pk_fixture.h"

namespace zeda_pptable_zeda10_test {

namespace pk = orv::pk;

// Little-endian pieces of a table.
struct Bytes {
  // Each append returns the object itself, so a row of calls writes fields in the order they lie
  // in the table. The helpers add no padding, so a sub-table's length is the sum of the widths
  // appended.
  std::vector<uint8_t> v;
  Bytes& u8(uint32_t x) {
    v.push_back(uint8_t(x));
    return *this;
  }
  // The low byte goes first, and u8 keeps the low eight bits of what it gets, so u16(0x1234)
  // appends 0x34, 0x12. Higher bits of x are dropped, which lets u32 pass its whole value here for
  // the lower half.
  Bytes& u16(uint32_t x) { return u8(x).u8(x >> 8); }
  Bytes& u32(uint32_t x) { return u16(x).u16(x >> 16); }
  Bytes& fill(uint32_t n, uint8_t x) {
    for (uint32_t i = 0; i < n; i++) u8(x);
    return *this;
  }
};

// A table under construction: the 0x56-byte header, then sub-tables
// appended where their offset field says.
struct Table {
  // An all-zero header means that no sub-table is present, because an offset field of 0 stands for
  // a missing one. Byte 2 is the format revision; the tests expect 8 to be accepted and 7 to be
  // refused.
  std::vector<uint8_t> b = std::vector<uint8_t>(0x56, 0);
  Table() { b[2] = 8; }
  Table& u8(uint32_t at, uint8_t v) {
    // A write past the end grows the table with zeros instead of failing. A setter used after a
    // test has cut the table short can therefore lengthen it again if its field lies beyond the
    // cut.
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = v;
    return *this;
  }
  Table& u16(uint32_t at, uint16_t v) { return u8(at, uint8_t(v)).u8(at + 1, uint8_t(v >> 8)); }
  Table& u32(uint32_t at, uint32_t v) { return u16(at, uint16_t(v)).u16(at + 2, uint16_t(v >> 16)); }
  // Appends the sub-table at the present end and stores that position in the header field. Adding
  // a second one for the same field leaves the old bytes where they are and moves the offset,
  // which is how tests replace a part of full_table(). The new part is then the last one, so
  // resizing to the returned offset plus n keeps n bytes of it and harms no other sub-table.
  uint32_t add(uint32_t field, const std::vector<uint8_t>& bytes) {
    const uint32_t at = uint32_t(b.size());
    b.insert(b.end(), bytes.begin(), bytes.end());
    u16(field, uint16_t(at));
    return at;
  }
  // Call this after the last edit: the structure size in bytes 0 and 1 is taken from the length at
  // this moment. Until then those bytes are 0, a size the parser refuses.
  std::vector<uint8_t> build() {
    u16(0, uint16_t(b.size()));
    return b;
  }
};

// Byte positions in the packed header, so several are odd. Most are 16-bit offsets of sub-tables,
// but F_CAPS, F_OD_GFX and F_OD_MCLK are 32-bit values, F_ULV starts five words (0x1f to 0x28) and
// F_MODES seven bytes (0x29 to 0x2f). F_PHYCLK at 0x54 is the last word and ends exactly at the
// header size of 0x56.
enum : uint32_t {
  F_CAPS = 0x11, F_OD_GFX = 0x15, F_OD_MCLK = 0x19, F_POWER_CONTROL = 0x1d, F_ULV = 0x1f, F_MODES = 0x29,
  F_STATES = 0x30, F_FAN = 0x32, F_THERMAL = 0x34, F_SOCCLK = 0x36, F_MCLK = 0x38, F_GFXCLK = 0x3a,
  F_DCEFCLK = 0x3c, F_VDDC = 0x3e, F_VDDMEM = 0x40, F_MM = 0x42, F_POWER_TUNE = 0x48, F_HARD = 0x4a,
  F_VDDCI = 0x4c, F_PCIE = 0x4e, F_PIXCLK = 0x50, F_DISPCLK = 0x52, F_PHYCLK = 0x54,
};

// States: {classification, classification 2}.
std::vector<uint8_t> states(const std::vector<std::pair<uint16_t, uint16_t>>& classes) {
  // Two bytes of revision and count, then 14 bytes a state: six index bytes, a 16-bit class, 32
  // bits of flags and the second class. The callback test relies on this stride when it computes
  // the address of entry n as array + 2 + 14 * n.
  Bytes s;
  s.u8(0).u8(uint32_t(classes.size()));
  for (size_t i = 0; i < classes.size(); i++) {
    for (int k = 0; k < 6; k++) s.u8(uint32_t(i * 6 + k));
    s.u16(classes[i].first).u32(0x8000).u16(classes[i].second);
  }
  return s.v;
}
// Seven bytes. The tests read 0x82 back as 2 tachometer pulses with no_fan set to 1, and the final
// 40 as a maximum of 4000 RPM, unless a newer fan table overrides them.
std::vector<uint8_t> thermal(uint8_t type = 1) { return Bytes().u8(0).u8(type).u8(3).u8(0x4C).u8(0x82).u8(5).u8(40).v; }
std::vector<uint8_t> clk5(const std::vector<uint32_t>& clocks) {
  // Five bytes a level: the clock and a voltage index. The index counts from 1, so the top level
  // carries the number of levels; the DCEFCLK quirk test compares against clocks.size() for that
  // reason.
  Bytes s;
  s.u8(0).u8(uint32_t(clocks.size()));
  for (size_t i = 0; i < clocks.size(); i++) s.u32(clocks[i]).u8(uint32_t(i + 1));
  return s.v;
}
std::vector<uint8_t> mclk7(const std::vector<uint32_t>& clocks) {
  // Seven bytes a level. The three indices come from separate ranges, so a mix-up between them
  // shows: level 4 holds 4, 14 and 24 for vdd, mvdd and vddci.
  Bytes s;
  s.u8(0).u8(uint32_t(clocks.size()));
  for (size_t i = 0; i < clocks.size(); i++) s.u32(clocks[i]).u8(uint32_t(i)).u8(uint32_t(10 + i)).u8(uint32_t(20 + i));
  return s.v;
}
// GFXCLK levels; the stretcher word of each is 0x8000 | level for odd
// levels (stretcher off) and the level for even ones.
std::vector<uint8_t> gfxclk(uint8_t rev, const std::vector<uint32_t>& clocks, uint8_t top_acg = 0) {
  // An entry takes 9 bytes in revision 0 and 13 in revision 1, which adds an ACG byte and three
  // filler bytes. The filler is 0xEE so that a wrong stride reads visibly wrong clocks rather than
  // zeros.
  Bytes s;
  s.u8(rev).u8(uint32_t(clocks.size()));
  for (size_t i = 0; i < clocks.size(); i++) {
    // Bit 7 is set in each stretcher word to show that the parser masks the voltage offset to
    // seven bits. Level 4 holds 0x0084, which gives offset 4 with the stretcher on; level 5 holds
    // 0x8085, and its bit 15 turns the stretcher off.
    s.u32(clocks[i]).u8(uint32_t(i)).u16(uint32_t((i % 2 ? 0x8000 : 0) | (0x80 + i))).u16(uint32_t(0xF000 + i));
    if (rev == 1) s.u8(i + 1 == clocks.size() ? top_acg : 0).fill(3, 0xEE);
  }
  return s.v;
}
std::vector<uint8_t> mm(uint32_t n) {
  // Seventeen bytes an entry: a voltage index and four clocks. Each clock has its own thousand, so
  // entry 1 must read 1001, 2001, 3001 and 4001 as dclk, vclk, eclk and samclock.
  Bytes s;
  s.u8(0).u8(n);
  for (uint32_t i = 0; i < n; i++) s.u8(i).u32(1000 + i).u32(2000 + i).u32(3000 + i).u32(4000 + i);
  return s.v;
}
std::vector<uint8_t> lookup(uint32_t n) {
  Bytes s;
  s.u8(0).u8(n);
  for (uint32_t i = 0; i < n; i++) s.u16(800 + 10 * i);
  return s.v;
}
std::vector<uint8_t> pcie(uint32_t n) {
  // Six bytes a level. The clock counts up from 40000, so a test can tell which levels survived a
  // trim; the speed code wraps at 4, giving level 5 the code 1.
  Bytes s;
  s.u8(0).u8(n);
  for (uint32_t i = 0; i < n; i++) s.u32(40000 + i).u8(i % 4).u8(16);
  return s.v;
}
std::vector<uint8_t> hard_limits() {
  // Twenty bytes with one record: SOCCLK, GFXCLK and memory clock, then the VDDC, VDDCI and VDDMEM
  // limits. The values all differ, so a swapped field fails the full-table test.
  return Bytes().u8(0).u8(1).u32(110000).u32(170000).u32(95000).u16(1200).u16(900).u16(1350).v;
}
// Power tune of `rev`: the common part holds 100 + offset in each word.
std::vector<uint8_t> power_tune(uint8_t rev) {
  Bytes s;
  s.u8(rev);
  // Fourteen words from offset 1 to 0x1b, so a field's expected value gives its place away: tdc
  // reads 107 because it lies at offset 7.
  for (uint32_t o = 1; o < 0x1d; o += 2) s.u16(100 + o);
  s.u8(0x51).u8(0x52);   // liquid addresses at 0x1d, 0x1e
  // Up to revision 5 the VR and PLX addresses come first, followed by explicit clock and data pins
  // for liquid, VR and PLX. Later revisions store one line id per bus, which the parser turns into
  // a pin pair. The whole table takes 0x29 bytes in revision 5, 0x26 in revision 6 and 0x2e in
  // revision 7, sizes the cut-off cases depend on.
  if (rev <= 5)
    s.u8(0x61).u8(0x62).u8(11).u8(12).u8(13).u8(14).u8(15).u8(16).u16(95);
  else
    s.u8(0x91).u8(0x63).u8(0x97).u8(0x64).u8(0x42).u16(96);   // the last line id is unknown
  if (rev >= 7) s.u16(70).u16(60).u32(200000);
  return s.v;
}
// Fan table of `rev`: every word field holds 0x100 + its offset, byte fields
// their offset + 1.
std::vector<uint8_t> fan(uint8_t rev) {
  const uint32_t size = rev == 10 ? 0x22 : rev == 11 ? 0x23 : 0x25;
  std::vector<uint8_t> v(size, 0);
  v[0] = rev;
  // Stores 0x100 + o with the low byte first, so offset 0x0d yields 0x10d. The set high byte tells
  // a word that was read from a field left at zero.
  auto word = [&](uint32_t o) { v[o] = uint8_t(0x100 + o), v[o + 1] = uint8_t((0x100 + o) >> 8); };
  if (rev == 10) {
    for (uint32_t o = 1; o <= 0x1b; o += 2) word(o);
    word(0x1e), word(0x20);
    v[0x1d] = 0x1e;
  } else {
    // From revision 11 on the word at offset 3 is the acoustic limit, where revision 10 has the
    // maximum RPM. The fields after the throttle limit move down by two bytes: the temperature
    // maximum goes from 9 to 7 and the edge gain from 0x0f to 0x0d. The maximum RPM then comes
    // from the byte at 0x22.
    for (uint32_t o = 1; o <= 0x19; o += 2) word(o);
    word(0x1c), word(0x1e);
    v[0x1b] = 0x1c;
    v[0x20] = 0x03;   // pulses per revolution
    v[0x21] = 7;      // minimum RPM / 100
    v[0x22] = 33;     // maximum RPM / 100
    if (rev >= 12) word(0x23);
  }
  return v;
}

// A complete table: 3 states (the second the boot state), thermal
// controller, fan table revision 12, 4 SOCCLK, 6 GFXCLK (revision 1), 5 MCLK,
// 3 DCEFCLK, 2 pixel, display and PHY clock levels, 2 MM levels, lookups,
// 6 PCIe levels, hard limits and power tune revision 7.
Table full_table() {
  // The tests start from this table and change one thing, so a new value here can shift
  // expectations far away. Six GFXCLK levels match six PCIe levels, which keeps the trim out of
  // the ordinary path, and three states set the entry count.
  Table t;
  // The capability word is 0xd: bits 0, 2 and 3 are set and bit 1 is clear, so the full-table test
  // sees caps being set as well as one being taken away.
  t.u32(F_CAPS, 0x1 | 0x4 | 0x8).u32(F_OD_GFX, 150000).u32(F_OD_MCLK, 180000).u16(F_POWER_CONTROL, 50);
  for (uint32_t i = 0; i < 5; i++) t.u16(F_ULV + 2 * i, uint16_t(10 + i));
  for (uint32_t i = 0; i < 7; i++) t.u8(F_MODES + i, uint8_t(i + 1));
  t.add(F_STATES, states({{0x0, 0}, {0x8 | 0x10, 0x1}, {0x1020 | 0x40 | 0x80, 0}}));
  t.add(F_THERMAL, thermal());
  t.add(F_FAN, fan(12));
  t.add(F_SOCCLK, clk5({30000, 60000, 90000, 110000}));
  t.add(F_GFXCLK, gfxclk(1, {30000, 60000, 90000, 120000, 140000, 150000}));
  t.add(F_MCLK, mclk7({20000, 50000, 80000, 100000, 170000}));
  t.add(F_DCEFCLK, clk5({40000, 60000, 80000}));
  t.add(F_PIXCLK, clk5({50000, 70000}));
  t.add(F_DISPCLK, clk5({51000, 71000}));
  t.add(F_PHYCLK, clk5({52000, 72000}));
  t.add(F_MM, mm(2));
  t.add(F_VDDC, lookup(3));
  t.add(F_VDDMEM, lookup(2));
  t.add(F_VDDCI, lookup(1));
  t.add(F_PCIE, pcie(6));
  t.add(F_HARD, hard_limits());
  t.add(F_POWER_TUNE, power_tune(7));
  return t;
}

// A bare Zeda10 manager whose table is `bytes`.
struct Parser {
  // The manager gets a raw pointer into `bytes`, taken from the member after the move. `bytes`
  // must not be resized afterwards, and the Parser has to outlive each use of the manager.
  pkt::Bare b;
  std::vector<uint8_t> bytes;
  explicit Parser(std::vector<uint8_t> t) : b(orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10), bytes(std::move(t)) {
    b.hw->pp_table_image = bytes.data();
    b.hw->pp_table_image_size = uint32_t(bytes.size());
  }
  // Runs before the members are destroyed, so the manager and the image still exist. It also runs
  // for tests that never initialise or that have already released, so release has to accept an
  // empty pptable_info.
  ~Parser() { pk::zeda10_pp_tables_release(b.hw); }
  pk::pp_hwmgr* hw() { return b.hw; }
  pk::zeda10_pptable_info* info() { return static_cast<pk::zeda10_pptable_info*>(b.hw->pptable_info); }
};

TEST(ZedaPptableZeda10, a_full_table_fills_the_manager) {
  pkt::on_machine([&] {
    Parser p(full_table().build());
    pk::pp_hwmgr* h = p.hw();
    pk::phm_cap_set(h, pk::phm_cap_sbios_power_source);   // table bit 1 is clear: the cap goes
    ASSERT_EQ(pk::zeda10_pp_tables_initialize(h), 0);
    pk::zeda10_pptable_info* i = p.info();
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_powerkit_support));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_sbios_power_source));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_automatic_dc_transition));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_baco));
    EXPECT_FALSE(pk::phm_cap_enabled(h, pk::phm_cap_combine_pcc_with_thermal_signal));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_thermal_controller));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_microcode_fan_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_power_control));

    EXPECT_EQ(h->thermal_controller.ucType, 1);
    EXPECT_EQ(h->thermal_controller.ucI2cLine, 3);
    EXPECT_EQ(h->thermal_controller.ucI2cAddress, 0x4C);
    EXPECT_EQ(h->thermal_controller.no_fan, 1);
    // Revision 12 of the fan table overrides the controller's fan data.
    EXPECT_EQ(h->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution, 3);
    // The fan table stores hundreds of RPM: byte 7 becomes 700 and byte 33 becomes 3300. The
    // thermal controller's own 40 would have given 4000.
    EXPECT_EQ(h->thermal_controller.fan_min_rpm, 700u);
    EXPECT_EQ(h->thermal_controller.fan_max_rpm, 3300u);
    EXPECT_EQ(h->fan_control_parameters.ulCycleDelay, 100000u);
    EXPECT_EQ(h->fan_control_parameters.usMaxFanRPM, 3300);
    EXPECT_EQ(h->fan_control_parameters.usMGpuThrottlingRPMLimit, 0x123);

    EXPECT_EQ(h->od_engine_clock_limit, 150000u);
    EXPECT_EQ(h->od_memory_clock_limit, 180000u);
    EXPECT_EQ(h->tdp_od_limit, 50);
    EXPECT_EQ(h->vid_max_limit, 1500000u);
    EXPECT_EQ(h->vid_step, 6250u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.sclk, 110000u);   // SOCCLK
    EXPECT_EQ(h->max_clock_voltage_on_dc.mclk, 95000u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddc, 1200);
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddci, 900);
    EXPECT_EQ(i->max_clock_voltage_on_dc.gfxclk, 170000u);
    EXPECT_EQ(i->max_clock_voltage_on_dc.vddmem, 1350);
    EXPECT_EQ(i->us_ulv_voltage_offset, 10);
    EXPECT_EQ(i->us_gfxclk_slew_rate, 14);
    EXPECT_EQ(i->uc_gfx_voltage_mode, 1);
    EXPECT_EQ(i->uc_dcef_voltage_mode, 7);

    ASSERT_NE(i->vdd_dep_on_gfxclk, nullptr);
    ASSERT_EQ(i->vdd_dep_on_gfxclk->count, 6u);
    EXPECT_EQ(i->vdd_dep_on_gfxclk->entries[5].clk, 150000u);
    EXPECT_EQ(i->vdd_dep_on_gfxclk->entries[5].vdd_index, 5);
    EXPECT_EQ(i->vdd_dep_on_gfxclk->entries[5].cks_enable, 0);   // bit 15 set
    EXPECT_EQ(i->vdd_dep_on_gfxclk->entries[4].cks_enable, 1);
    EXPECT_EQ(i->vdd_dep_on_gfxclk->entries[4].cks_voffset, 0x04);   // 0x84 & 0x7f
    EXPECT_EQ(i->vdd_dep_on_gfxclk->entries[4].sclk_offset, 0xF004u);
    ASSERT_NE(i->vdd_dep_on_mclk, nullptr);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[4].clk, 170000u);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[4].vdd_index, 4);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[4].mvdd_index, 14);
    EXPECT_EQ(i->vdd_dep_on_mclk->entries[4].vddci_index, 24);
    EXPECT_EQ(i->vdd_dep_on_socclk->entries[3].clk, 110000u);
    EXPECT_EQ(i->vdd_dep_on_socclk->entries[3].vdd_index, 4);
    EXPECT_EQ(i->vdd_dep_on_dcefclk->count, 3u);   // not the quirk's board
    EXPECT_EQ(i->vdd_dep_on_pixclk->entries[1].clk, 70000u);
    EXPECT_EQ(i->vdd_dep_on_dispclk->entries[1].clk, 71000u);
    EXPECT_EQ(i->vdd_dep_on_phyclk->entries[1].clk, 72000u);
    EXPECT_EQ(i->vdd_dep_on_phyclk->entries[1].vdd_index, 2);
    ASSERT_NE(i->mm_dep_table, nullptr);
    EXPECT_EQ(i->mm_dep_table->entries[1].vddc_index, 1);
    EXPECT_EQ(i->mm_dep_table->entries[1].dclk, 1001u);
    EXPECT_EQ(i->mm_dep_table->entries[1].vclk, 2001u);
    EXPECT_EQ(i->mm_dep_table->entries[1].eclk, 3001u);
    EXPECT_EQ(i->mm_dep_table->entries[1].samclock, 4001u);
    ASSERT_NE(i->pcie_table, nullptr);
    EXPECT_EQ(i->pcie_table->count, 6u);
    EXPECT_EQ(i->pcie_table->entries[5].pcie_sclk, 40005u);
    EXPECT_EQ(i->pcie_table->entries[5].gen_speed, 1);
    EXPECT_EQ(i->pcie_table->entries[5].lane_width, 16);
    EXPECT_EQ(i->vddc_lookup_table->count, 3u);
    EXPECT_EQ(i->vddc_lookup_table->entries[2].us_vdd, 820);
    EXPECT_EQ(i->vddmem_lookup_table->count, 2u);
    EXPECT_EQ(i->vddci_lookup_table->entries[0].us_vdd, 800);

    // The valid-clock arrays are built from the dependency tables, so each must have the same
    // number of levels and end in the same top clock.
    struct Valid {
      pk::phm_clock_value_array* a;
      uint32_t count, top;
    };
    for (const Valid& v : {Valid{i->valid_gfxclk_values, 6, 150000}, Valid{i->valid_mclk_values, 5, 170000},
                           Valid{i->valid_socclk_values, 4, 110000}, Valid{i->valid_dcefclk_values, 3, 80000}}) {
      ASSERT_NE(v.a, nullptr);
      EXPECT_EQ(v.a->count, v.count);
      EXPECT_EQ(v.a->values[v.count - 1], v.top);
    }

    ASSERT_NE(i->tdp_table, nullptr);
    const pk::phm_tdp_table& tdp = *i->tdp_table;
    EXPECT_EQ(tdp.maximum_power_delivery_limit, 101);
    EXPECT_EQ(tdp.tdc, 107);
    EXPECT_EQ(tdp.edc_limit, 109);
    EXPECT_EQ(tdp.software_shutdown_temp, 111);
    EXPECT_EQ(tdp.temperature_limit_hotspot, 113);
    EXPECT_EQ(tdp.temperature_limit_hbm, 119);
    EXPECT_EQ(tdp.temperature_limit_plx, 125);
    // The word at offset 0x1b goes to the manager itself and not to the TDP table like the fields
    // around it.
    EXPECT_EQ(h->load_line_slope, 127);
    EXPECT_EQ(tdp.liquid1_i2c_address, 0x51);
    EXPECT_EQ(tdp.liquid2_i2c_address, 0x52);
    EXPECT_EQ(tdp.liquid_i2c_line, 3);   // line 0x91
    EXPECT_EQ(tdp.liquid_i2c_sda, 2);
    EXPECT_EQ(tdp.vr_i2c_address, 0x63);
    EXPECT_EQ(tdp.vr_i2c_line, 77);      // line 0x97
    EXPECT_EQ(tdp.vr_i2c_sda, 76);
    EXPECT_EQ(tdp.plx_i2c_address, 0x64);
    EXPECT_EQ(tdp.plx_i2c_line, 0);      // unknown line
    EXPECT_EQ(tdp.plx_i2c_sda, 0);
    EXPECT_EQ(tdp.temperature_limit_tedge, 96);
    EXPECT_EQ(tdp.boost_start_temperature, 70);
    EXPECT_EQ(tdp.boost_stop_temperature, 60);
    EXPECT_EQ(tdp.boost_clock, 200000u);
  });
}

TEST(ZedaPptableZeda10, power_tune_layouts_by_revision) {
  struct Case {
    uint8_t rev;
    uint8_t vr_address, liquid_scl, liquid_sda, vr_scl, plx_scl, plx_sda;
    uint16_t edge, boost_start;
  };
  // Revision 5 copies the pins as they stand in the table, while 6 and 7 translate line ids: 0x91
  // gives 3 and 2, 0x97 gives 77 as the VR clock pin, and the unknown 0x42 gives zeros. Revision 6
  // ends after the edge limit, so its boost temperature must stay 0 instead of being read from
  // whatever follows.
  const Case cases[] = {
      {5, 0x61, 11, 12, 13, 15, 16, 95, 0},
      {6, 0x63, 3, 2, 77, 0, 0, 96, 0},
      {7, 0x63, 3, 2, 77, 0, 0, 96, 70},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      Table t = full_table();
      t.add(F_POWER_TUNE, power_tune(c.rev));
      Parser p(t.build());
      ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0) << int(c.rev);
      const pk::phm_tdp_table& tdp = *p.info()->tdp_table;
      EXPECT_EQ(tdp.vr_i2c_address, c.vr_address) << int(c.rev);
      EXPECT_EQ(tdp.liquid_i2c_line, c.liquid_scl) << int(c.rev);
      EXPECT_EQ(tdp.liquid_i2c_sda, c.liquid_sda) << int(c.rev);
      EXPECT_EQ(tdp.vr_i2c_line, c.vr_scl) << int(c.rev);
      EXPECT_EQ(tdp.plx_i2c_line, c.plx_scl) << int(c.rev);
      EXPECT_EQ(tdp.plx_i2c_sda, c.plx_sda) << int(c.rev);
      EXPECT_EQ(tdp.temperature_limit_tedge, c.edge) << int(c.rev);
      EXPECT_EQ(tdp.boost_start_temperature, c.boost_start) << int(c.rev);
    });
  }
}

TEST(ZedaPptableZeda10, i2c_lines_map_to_pins) {
  // The last two rows lie just outside the known ids 0x90 to 0x97 and must give pins 0 and 0.
  const uint8_t pins[][3] = {{0x90, 1, 0},   {0x91, 3, 2},   {0x92, 5, 4},   {0x93, 66, 65}, {0x94, 73, 72},
                             {0x95, 75, 74}, {0x96, 41, 40}, {0x97, 77, 76}, {0x8f, 0, 0},   {0x98, 0, 0}};
  for (const auto& p : pins) {
    // Both outputs start at a value that no row expects, so an unknown line has to write its
    // zeros; leaving the outputs alone would fail.
    uint8_t scl = 0xAA, sda = 0xAA;
    pk::zeda10_i2c_line_to_pins(p[0], &scl, &sda);
    EXPECT_EQ(scl, p[1]) << int(p[0]);
    EXPECT_EQ(sda, p[2]) << int(p[0]);
  }
}

// The fan fields per layout: each word field holds 0x100 + its offset.
TEST(ZedaPptableZeda10, fan_table_layouts_by_revision) {
  struct Case {
    int rev;   // 0: no fan table
    bool microcode;
    uint16_t sensitivity, max_rpm, throttle, t_max, pwm_min, gain_hbm, stop;
    uint32_t acoustic, gfxclk;
    uint8_t zero_rpm, pulses;
    uint32_t fan_max_rpm;
    uint16_t mgpu;
  };
  // Without a usable fan table the controller's 2 pulses and 4000 RPM stay. Revision 10 fills the
  // fan parameters but leaves those two alone; from 11 on the fan table replaces them, and the
  // multi-GPU limit appears in 12.
  const Case cases[] = {
      {0, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4000, 0},
      {9, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4000, 0},
      {10, true, 0x101, 0x103, 0x105, 0x109, 0x10b, 0x11b, 0x11e, 0x107, 0x10d, 0x1e, 2, 4000, 0},
      {11, true, 0x101, 3300, 0x105, 0x107, 0x109, 0x119, 0x11c, 0x103, 0x10b, 0x1c, 3, 3300, 0},
      {12, true, 0x101, 3300, 0x105, 0x107, 0x109, 0x119, 0x11c, 0x103, 0x10b, 0x1c, 3, 3300, 0x123},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      Table t = full_table();
      t.u16(F_FAN, 0);
      // An unknown revision is ignored without an error. Its 0x31 bytes are longer than a revision
      // 12 table, so length cannot be the reason, and the 0x77 filling would show up in any field
      // that was read by mistake.
      if (c.rev == 9) t.add(F_FAN, Bytes().u8(9).fill(0x30, 0x77).v);
      if (c.rev >= 10) t.add(F_FAN, fan(uint8_t(c.rev)));
      Parser p(t.build());
      pk::pp_hwmgr* h = p.hw();
      ASSERT_EQ(pk::zeda10_pp_tables_initialize(h), 0) << c.rev;
      const auto& f = h->fan_control_parameters;
      EXPECT_EQ(pk::phm_cap_enabled(h, pk::phm_cap_microcode_fan_control), c.microcode) << c.rev;
      EXPECT_EQ(f.usFanOutputSensitivity, c.sensitivity) << c.rev;
      EXPECT_EQ(f.usMaxFanRPM, c.max_rpm) << c.rev;
      EXPECT_EQ(f.usFanRPMMaxLimit, c.throttle) << c.rev;
      EXPECT_EQ(f.ulMinFanSCLKAcousticLimit, c.acoustic) << c.rev;
      EXPECT_EQ(f.usTMax, c.t_max) << c.rev;
      EXPECT_EQ(f.usPWMMin, c.pwm_min) << c.rev;
      EXPECT_EQ(f.ulTargetGfxClk, c.gfxclk) << c.rev;
      EXPECT_EQ(f.usFanGainHbm, c.gain_hbm) << c.rev;
      EXPECT_EQ(f.ucEnableZeroRPM, c.zero_rpm) << c.rev;
      EXPECT_EQ(f.usZeroRPMStopTemperature, c.stop) << c.rev;
      EXPECT_EQ(f.usMGpuThrottlingRPMLimit, c.mgpu) << c.rev;
      EXPECT_EQ(h->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution, c.pulses) << c.rev;
      EXPECT_EQ(h->thermal_controller.fan_max_rpm, c.fan_max_rpm) << c.rev;
      if (c.rev >= 10) {
        EXPECT_EQ(f.usFanGainEdge, c.rev == 10 ? 0x10f : 0x10d) << c.rev;
        EXPECT_EQ(f.usZeroRPMStartTemperature, c.rev == 10 ? 0x120 : 0x11e) << c.rev;
      }
    });
  }
}

TEST(ZedaPptableZeda10, engine_clock_overdrive_is_capped_without_acg) {
  struct Case {
    const char* what;
    uint8_t gfx_rev, top_acg;
    uint32_t od, limit;
  };
  // The cap is 198000 and applies unless the top GFXCLK level has its ACG flag set. A revision 0
  // table has no such flag and counts as being without ACG. Limits at or below the cap pass
  // unchanged.
  const Case cases[] = {
      {"rev 0", 0, 0, 250000, 198000},
      {"rev 1 without ACG", 1, 0, 250000, 198000},
      {"rev 1 with ACG on top", 1, 1, 250000, 250000},
      {"at the cap", 0, 0, 198000, 198000},
      {"below the cap", 0, 0, 197999, 197999},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      Table t = full_table();
      t.u32(F_OD_GFX, c.od);
      t.add(F_GFXCLK, gfxclk(c.gfx_rev, {30000, 60000, 90000, 120000, 140000, 150000}, c.top_acg));
      // Bytes behind the table that a revision-1 reading of a revision-0
      // table would take for the ACG flag.
      t.b.insert(t.b.end(), 64, 0xFF);
      // build() comes after the padding, so the 64 bytes count as part of the table. A read into
      // them stays within bounds and would return 0xFF as a set flag, not a range error.
      Parser p(t.build());
      ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0) << c.what;
      EXPECT_EQ(p.hw()->od_engine_clock_limit, c.limit) << c.what;
      EXPECT_EQ(p.hw()->min_od_vddc, 0u);
    });
  }
}

TEST(ZedaPptableZeda10, one_board_gets_a_900_mhz_dcefclk_level) {
  struct Case {
    const char* what;
    uint16_t device;
    uint8_t revision;
    std::vector<uint32_t> clocks;
    uint32_t count, last;
  };
  // The extra 90000 level needs device 0x6863 at revision 0, a top level below 90000 and room for
  // an eighth entry. So 89999 gains a level and 90000 does not, and a full table of eight keeps
  // its own top of 60000.
  const Case cases[] = {
      {"quirk board, 3 levels", 0x6863, 0, {30000, 45000, 60000}, 4, 90000},
      {"quirk board, 8 levels", 0x6863, 0, {1, 2, 3, 4, 5, 6, 7, 60000}, 8, 60000},
      {"quirk board, top at 900 MHz", 0x6863, 0, {30000, 90000}, 2, 90000},
      {"quirk board, top just below", 0x6863, 0, {30000, 89999}, 3, 90000},
      {"other revision", 0x6863, 1, {30000, 45000, 60000}, 3, 60000},
      {"other device", 0x6862, 0, {30000, 45000, 60000}, 3, 60000},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      Table t = full_table();
      t.add(F_DCEFCLK, clk5(c.clocks));
      Parser p(t.build());
      // The device ids must be in place before the parse, because the quirk is decided while the
      // DCEFCLK table is being built.
      p.b.pdev.device = c.device;
      p.b.pdev.revision = c.revision;
      ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0) << c.what;
      const auto* d = p.info()->vdd_dep_on_dcefclk;
      ASSERT_EQ(d->count, c.count) << c.what;
      EXPECT_EQ(d->entries[c.count - 1].clk, c.last) << c.what;
      // The added level takes the voltage index of the table's top level.
      EXPECT_EQ(d->entries[c.count - 1].vdd_index, c.clocks.size()) << c.what;
      // The valid-clock list has to include the added level, so it must be made after the quirk
      // has been applied.
      EXPECT_EQ(p.info()->valid_dcefclk_values->count, c.count) << c.what;
    });
  }
}

TEST(ZedaPptableZeda10, pcie_levels_follow_the_gfxclk_levels) {
  struct Case {
    uint32_t pcie, kept;
    bool gfxclk;
  };
  // The limit is the number of GFXCLK levels: 8 PCIe levels against 6 keep 6, and 5 stay 5. With
  // no GFXCLK table there is nothing to compare with, so all 8 stay.
  const Case cases[] = {{8, 6, true}, {6, 6, true}, {5, 5, true}, {8, 8, false}};
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      Table t = full_table();
      t.add(F_PCIE, pcie(c.pcie));
      if (!c.gfxclk) t.u16(F_GFXCLK, 0);
      Parser p(t.build());
      ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0);
      EXPECT_EQ(p.info()->pcie_table->count, c.kept);
      // Levels are dropped from the end. With 6 kept out of 8 the last one is entry 5 with 40005,
      // so the lower levels are the ones that survive.
      EXPECT_EQ(p.info()->pcie_table->entries[c.kept - 1].pcie_sclk, 40000 + c.kept - 1);
    });
    EXPECT_EQ(pkt::count_lines(lines, "Number of Pcie Entries exceed the number of GFXCLK Dpm Levels! Disregarding"),
              c.kept < c.pcie ? 1 : 0)
        << c.pcie;
  }
}

// Unlike the clock and MM tables, which fail the parse when empty, an empty PCIe table prints its
// message and the parse still succeeds. Code that uses pcie_table must therefore expect null after
// a good initialisation.
TEST(ZedaPptableZeda10, an_empty_pcie_table_is_skipped) {
  auto lines = pkt::on_machine([&] {
    Table t = full_table();
    t.add(F_PCIE, pcie(0));
    Parser p(t.build());
    ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0);
    EXPECT_EQ(p.info()->pcie_table, nullptr);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Invalid VezerIvir Table!"), 1);
}

TEST(ZedaPptableZeda10, lookup_tables_keep_their_room) {
  pkt::on_machine([&] {
    // Surplus entries are cut without failing the parse: ten VDDC entries become 8, the last being
    // 800 + 7 * 10 = 870, and five VDDMEM entries become 4. Four VDDCI entries are all kept.
    Table t = full_table();
    t.add(F_VDDC, lookup(10));
    t.add(F_VDDMEM, lookup(5));
    t.add(F_VDDCI, lookup(4));
    Parser p(t.build());
    ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0);
    EXPECT_EQ(p.info()->vddc_lookup_table->count, 8u);
    EXPECT_EQ(p.info()->vddc_lookup_table->entries[7].us_vdd, 870);
    EXPECT_EQ(p.info()->vddmem_lookup_table->count, 4u);
    EXPECT_EQ(p.info()->vddci_lookup_table->count, 4u);
  });
}

// Each case breaks one part of a good table.
TEST(ZedaPptableZeda10, tables_that_fail_the_initialisation) {
  struct Case {
    const char* what;
    std::function<void(Table&)> edit;
    int rc;
    std::vector<const char*> lines;
  };
  const uint16_t past = 0xF000;   // an offset past any table built here
  // The cut-off rows leave a sub-table one byte short to pin the exact bound: 6 of 7 thermal
  // bytes, 0x24 of 0x25 fan bytes, 2 + 33 of 2 + 34 for two MM entries, 19 of 20 hard-limit bytes.
  // A missing thermal controller and an unknown GFXCLK revision give -22, the other rows -1. The
  // row with the states inside a cut header keeps that offset in range, so the refusal has to come
  // from the header length.
  const Case cases[] = {
      {"format revision 7", [](Table& t) { t.u8(2, 7); }, -1, {"Unsupported PPTable format!", "check_powerkit_tables failed"}},
      {"no state array", [](Table& t) { t.u16(F_STATES, 0); }, -1, {"State table is not set!", "check_powerkit_tables failed"}},
      {"empty state array", [](Table& t) { t.add(F_STATES, states({})); }, -1, {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"state array past the table", [&](Table& t) { t.u16(F_STATES, past); }, -1, {"Invalid VezerIvir Table!"}},
      {"no thermal controller", [](Table& t) { t.u16(F_THERMAL, 0); }, -22,
       {"Thermal controller table not set!", "init_thermal_controller failed"}},
      {"thermal controller cut off", [](Table& t) { t.b.resize(t.add(F_THERMAL, thermal()) + 6); }, -1,
       {"Invalid VezerIvir Table!", "init_thermal_controller failed"}},
      {"fan table cut off", [](Table& t) { t.b.resize(t.add(F_FAN, fan(12)) + 0x24); }, -1,
       {"Invalid VezerIvir Table!", "init_thermal_controller failed"}},
      {"empty MM table", [](Table& t) { t.add(F_MM, mm(0)); }, -1, {"Invalid VezerIvir Table!", "init_powerkit_extended_tables failed"}},
      {"MM table past the table", [&](Table& t) { t.u16(F_MM, past); }, -1, {"init_powerkit_extended_tables failed"}},
      {"MM entries cut off", [](Table& t) { t.b.resize(t.add(F_MM, mm(2)) + 2 + 33); }, -1, {"init_powerkit_extended_tables failed"}},
      {"power tune cut off", [](Table& t) { t.b.resize(t.add(F_POWER_TUNE, power_tune(7)) + 0x2d); }, -1,
       {"init_powerkit_extended_tables failed"}},
      {"power tune revision 5 cut off", [](Table& t) { t.b.resize(t.add(F_POWER_TUNE, power_tune(5)) + 0x28); }, -1,
       {"init_powerkit_extended_tables failed"}},
      {"empty SOCCLK table", [](Table& t) { t.add(F_SOCCLK, clk5({})); }, -1, {"init_powerkit_extended_tables failed"}},
      {"GFXCLK revision 2", [](Table& t) { t.add(F_GFXCLK, gfxclk(2, {30000})); }, -22,
       {"Unsupported GFXClockDependencyTable Revision!", "init_powerkit_extended_tables failed"}},
      {"GFXCLK entries cut off", [](Table& t) { t.b.resize(t.add(F_GFXCLK, gfxclk(1, {1, 2})) + 2 + 25); }, -1,
       {"init_powerkit_extended_tables failed"}},
      {"empty pixel clock table", [](Table& t) { t.add(F_PIXCLK, clk5({})); }, -1, {"init_powerkit_extended_tables failed"}},
      {"empty PHY clock table", [](Table& t) { t.add(F_PHYCLK, clk5({})); }, -1, {"init_powerkit_extended_tables failed"}},
      {"empty display clock table", [](Table& t) { t.add(F_DISPCLK, clk5({})); }, -1, {"init_powerkit_extended_tables failed"}},
      {"empty DCEFCLK table", [](Table& t) { t.add(F_DCEFCLK, clk5({})); }, -1, {"init_powerkit_extended_tables failed"}},
      {"empty MCLK table", [](Table& t) { t.add(F_MCLK, mclk7({})); }, -1, {"init_powerkit_extended_tables failed"}},
      {"MCLK entries cut off", [](Table& t) { t.b.resize(t.add(F_MCLK, mclk7({1, 2})) + 2 + 13); }, -1,
       {"init_powerkit_extended_tables failed"}},
      {"PCIe entries cut off", [](Table& t) { t.b.resize(t.add(F_PCIE, pcie(2)) + 2 + 11); }, -1,
       {"init_powerkit_extended_tables failed"}},
      {"empty hard limits", [](Table& t) { t.add(F_HARD, Bytes().u8(0).u8(0).v); }, -1, {"init_powerkit_extended_tables failed"}},
      {"hard limits cut off", [](Table& t) { t.b.resize(t.add(F_HARD, hard_limits()) + 19); }, -1,
       {"init_powerkit_extended_tables failed"}},
      {"empty VDDC lookup", [](Table& t) { t.add(F_VDDC, lookup(0)); }, -1, {"Invalid SOC_VDDD Lookup Table!", "init_dpm_2_parameters failed"}},
      {"VDDCI lookup cut off", [](Table& t) { t.b.resize(t.add(F_VDDCI, lookup(2)) + 5); }, -1,
       {"Invalid SOC_VDDD Lookup Table!", "init_dpm_2_parameters failed"}},
      {"header cut off", [](Table& t) { t.b.resize(0x50); }, -1, {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"header cut off, states inside it", [](Table& t) { t.b.resize(0x50), t.u16(F_STATES, 0x14); }, -1,
       {"Invalid VezerIvir Table!", "check_powerkit_tables failed"}},
      {"power tune past the table", [&](Table& t) { t.u16(F_POWER_TUNE, past); }, -1,
       {"Invalid VezerIvir Table!", "init_powerkit_extended_tables failed"}},
      {"PCIe table past the table", [&](Table& t) { t.u16(F_PCIE, past); }, -1,
       {"Invalid VezerIvir Table!", "init_powerkit_extended_tables failed"}},
  };
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      Table t = full_table();
      c.edit(t);
      // The raw bytes are used without build(), so the structure size is still zero, and a zero
      // size would be refused whatever the row broke. The bounds come from pp_table_image_size,
      // which Parser takes from the vector, so the 1 written below need not match the length.
      std::vector<uint8_t> bytes = t.b;
      bytes[0] = 1;   // any non-zero structure size
      Parser p(bytes);
      EXPECT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), c.rc) << c.what;
    });
    for (const char* l : c.lines) EXPECT_EQ(pkt::count_lines(lines, l), 1) << c.what << ": " << l;
    // rfind with position 0 can match only at the start, so this checks that each printed line
    // begins with the driver's prefix.
    for (const auto& l : lines) EXPECT_EQ(l.rfind("zeduve: [powerkit] ", 0), 0u) << c.what << ": " << l;
  }
}

TEST(ZedaPptableZeda10, a_zero_structure_size_is_refused) {
  auto lines = pkt::on_machine([&] {
    std::vector<uint8_t> bytes = full_table().build();
    bytes[0] = bytes[1] = 0;
    Parser p(bytes);
    EXPECT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), -1);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Invalid VezerIvir Table!"), 1);
}

TEST(ZedaPptableZeda10, a_missing_table_is_reported_by_every_entry_point) {
  auto lines = pkt::on_machine([&] {
    pkt::Bare b(orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10);
    pk::pp_power_state ps{};
    EXPECT_EQ(pk::zeda10_pp_tables_initialize(b.hw), -1);
    EXPECT_EQ(pk::zeda10_get_number_of_powerkit_table_entries(b.hw), -1);
    EXPECT_EQ(pk::zeda10_get_powerkit_table_entry(b.hw, 0, &ps, nullptr), -1);
    EXPECT_EQ(pk::zeda10_baco_set_cap(b.hw), -1);
    EXPECT_EQ(pk::zeda10_fetch_powerkit_table(b.hw), nullptr);
    // There is no Parser here to release on destruction, so the test does it by hand. Release must
    // cope with a manager whose initialisation failed before any table was read.
    pk::zeda10_pp_tables_release(b.hw);
    EXPECT_EQ(b.hw->pptable_info, nullptr);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Missing VezerIvir Table!"), 4);
}

TEST(ZedaPptableZeda10, the_table_is_fetched_from_the_video_bios) {
  pkt::on_machine([&] {
    sim::atom::Image img;
    img.data_tables[15] = full_table().build();
    std::string image = img.build();
    static orv::card_info card{};
    pkt::Bare b(orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10);
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
    // Asking for the count is enough to fetch the table: the image pointer starts out unset, and
    // this call has to leave both pointer and size in the manager before the parse runs.
    EXPECT_EQ(pk::zeda10_get_number_of_powerkit_table_entries(b.hw), 3);
    ASSERT_NE(b.hw->pp_table_image, nullptr);
    EXPECT_EQ(b.hw->pp_table_image_size, img.data_tables[15].size());
    EXPECT_EQ(pk::zeda10_pp_tables_initialize(b.hw), 0);
    pk::zeda10_pp_tables_release(b.hw);
    // The context goes last, after the release of what was parsed from its image.
    orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  });
}

struct Seen {
  int calls = 0;
  const void* state = nullptr;
  const void* table = nullptr;
  uint32_t flags = 0;
  int rc = 0;
  int patched = 0;
};
// The callbacks are plain function pointers and cannot capture, so they reach the test's record
// through this pointer. It refers to a local Seen: set it before the call and clear it before that
// object goes out of scope.
Seen* seen = nullptr;

int record_state(pk::pp_hwmgr*, const void* state, pk::pp_power_state* ps, const void* table, uint32_t flags) {
  seen->calls++;
  seen->state = state;
  seen->table = table;
  seen->flags = flags;
  // Passes the decoded class on in the power state, so that code looking at it after the callback
  // sees the same class. The return value is scripted by the test to play a failing decode.
  ps->class_flags = flags;
  return seen->rc;
}
int patch_boot(pk::pp_hwmgr*, pk::pp_hw_power_state*) {
  seen->patched++;
  // A value no other path here returns, so a result of 7 from the entry function proves that the
  // patch hook's return code is handed through.
  return 7;
}

TEST(ZedaPptableZeda10, state_entries_reach_the_callback) {
  struct Case {
    uint32_t index;
    int callback_rc;
    int rc;
    uint32_t flags;
    int patched;
  };
  const Case cases[] = {
      {0, 0, 0, 0x0, 0},
      {1, 0, 7, 0x1 | 0x2 | 0x40000, 1},     // the boot state is patched
      {1, -5, -5, 0x1 | 0x2 | 0x40000, 0},   // not after a failed decode
      {2, 0, 0, 0x800 | 0x4 | 0x8 | 0x10, 0},
  };
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      Parser p(full_table().build());
      pk::pp_hwmgr_funcs funcs{};
      funcs.patch_boot_state = patch_boot;
      p.hw()->hwmgr_funcs = &funcs;
      Seen s;
      s.rc = c.callback_rc;
      seen = &s;
      pk::pp_power_state ps{};
      EXPECT_EQ(pk::zeda10_get_powerkit_table_entry(p.hw(), c.index, &ps, record_state), c.rc) << c.index;
      EXPECT_EQ(s.calls, 1);
      EXPECT_EQ(ps.table_index, c.index);
      EXPECT_EQ(s.flags, c.flags) << c.index;
      EXPECT_EQ(s.table, p.bytes.data());
      // The shift binds tighter than the or, so this joins the low byte and the high byte shifted
      // by 8. The state must be passed as a pointer into the image itself: for index 2 it lies 2 +
      // 28 = 30 bytes into the array.
      const uint32_t array = p.bytes[F_STATES] | p.bytes[F_STATES + 1] << 8;
      EXPECT_EQ(s.state, p.bytes.data() + array + 2 + 14 * c.index);
      EXPECT_EQ(s.patched, c.patched);
      seen = nullptr;
    });
  }
}

TEST(ZedaPptableZeda10, state_entries_outside_the_array_are_refused) {
  struct Case {
    const char* what;
    std::function<void(Table&)> edit;
    uint32_t index;
    const char* line;
  };
  // Three states make index 3 the first one refused. In the second row index 1 is below the count
  // of 2, but the two entries need 28 bytes and 27 are left, so the count alone is not enough as a
  // check. In each row the callback must stay uncalled, since it would be given a bad pointer.
  const Case cases[] = {
      {"index at the count", [](Table&) {}, 3, "Invalid VezerIvir Table State Array Entry."},
      {"entry past the table", [](Table& t) { t.b.resize(t.add(F_STATES, states({{0, 0}, {0, 0}})) + 2 + 27); }, 1,
       "Invalid VezerIvir Table State Array Entry."},
      {"empty array", [](Table& t) { t.add(F_STATES, states({})); }, 0, "Invalid VezerIvir Table State Array."},
      {"no array", [](Table& t) { t.u16(F_STATES, 0); }, 0, "Invalid VezerIvir Table State Array Offset."},
      {"array past the table", [](Table& t) { t.u16(F_STATES, 0xF000); }, 0, "Invalid VezerIvir Table State Array Offset."},
  };
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      Table t = full_table();
      c.edit(t);
      Parser p(t.build());
      Seen s;
      seen = &s;
      pk::pp_power_state ps{};
      EXPECT_EQ(pk::zeda10_get_powerkit_table_entry(p.hw(), c.index, &ps, record_state), -1) << c.what;
      EXPECT_EQ(s.calls, 0) << c.what;
      seen = nullptr;
    });
    EXPECT_EQ(pkt::count_lines(lines, c.line), 1) << c.what;
  }
}

// With format revision 7 the entry function returns 0 although the callback never ran, so success
// alone does not mean that the power state was filled in. The entry count and the initialisation
// both return -1 for the same table.
TEST(ZedaPptableZeda10, an_old_table_passes_no_state_to_the_callback) {
  pkt::on_machine([&] {
    Table t = full_table();
    t.u8(2, 7);
    Parser p(t.build());
    Seen s;
    seen = &s;
    pk::pp_power_state ps{};
    EXPECT_EQ(pk::zeda10_get_powerkit_table_entry(p.hw(), 0, &ps, record_state), 0);
    EXPECT_EQ(s.calls, 0);
    seen = nullptr;
  });
}

TEST(ZedaPptableZeda10, the_entry_count_is_the_state_arrays) {
  struct Case {
    const char* what;
    std::function<void(Table&)> edit;
    int count;
    const char* line;
  };
  const Case cases[] = {
      {"good table", [](Table&) {}, 3, nullptr},
      {"format revision 7", [](Table& t) { t.u8(2, 7); }, -1, "Incorrect VezerIvir table revision!"},
      {"no array", [](Table& t) { t.u16(F_STATES, 0); }, -1, "Invalid VezerIvir Table State Array Offset."},
      {"array past the table", [](Table& t) { t.u16(F_STATES, 0xF000); }, -1, "Invalid VezerIvir Table State Array Offset."},
  };
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      Table t = full_table();
      c.edit(t);
      Parser p(t.build());
      EXPECT_EQ(pk::zeda10_get_number_of_powerkit_table_entries(p.hw()), c.count) << c.what;
    });
    if (c.line) EXPECT_EQ(pkt::count_lines(lines, c.line), 1) << c.what;
  }
}

TEST(ZedaPptableZeda10, baco_capability_follows_header_bit_3) {
  struct Case {
    uint8_t format_rev;
    uint32_t caps;
    bool before;
    int rc;
    bool after;
  };
  // 0x7 sets the three bits below bit 3, so a test of the wrong bit would keep the cap. The
  // refused rows start once without and once with the cap, showing that it is neither set nor
  // cleared.
  const Case cases[] = {
      {8, 0x8, false, 0, true},
      {8, 0x7, true, 0, false},
      {7, 0x8, false, -1, false},   // a refused table changes nothing
      {7, 0x0, true, -1, true},
  };
  for (const Case& c : cases) {
    auto lines = pkt::on_machine([&] {
      Table t = full_table();
      t.u8(2, c.format_rev).u32(F_CAPS, c.caps);
      Parser p(t.build());
      if (c.before) pk::phm_cap_set(p.hw(), pk::phm_cap_baco);
      EXPECT_EQ(pk::zeda10_baco_set_cap(p.hw()), c.rc);
      EXPECT_EQ(pk::phm_cap_enabled(p.hw(), pk::phm_cap_baco), c.after);
    });
    EXPECT_EQ(pkt::count_lines(lines, "check_powerkit_tables failed"), c.rc ? 1 : 0);
  }
}

TEST(ZedaPptableZeda10, is_the_zeda10_table_operations) {
  EXPECT_EQ(pk::zeda10_pptable_funcs.pptable_init, pk::zeda10_pp_tables_initialize);
  EXPECT_EQ(pk::zeda10_pptable_funcs.pptable_fini, pk::zeda10_pp_tables_release);
  // This table format offers no VCE states, and the null entry says so; a caller has to check it
  // before calling.
  EXPECT_EQ(pk::zeda10_pptable_funcs.pptable_get_number_of_vce_state_table_entries, nullptr);
  EXPECT_EQ(pk::pp_hwmgr_tables.zeda10_pptable, &pk::zeda10_pptable_funcs);
}

TEST(ZedaPptableZeda10, release_after_a_failed_parse_frees_what_was_built) {
  pkt::on_machine([&] {
    Table t = full_table();
    t.add(F_HARD, Bytes().u8(0).u8(0).v);   // fails after every clock table was built
    Parser p(t.build());
    // Allocated with kzalloc because release takes ownership of this table and frees it along with
    // the parsed ones.
    p.hw()->dyn_cac_dtp_table = static_cast<pk::phm_cac_tdp_limits*>(orv::kzalloc(sizeof(pk::phm_cac_tdp_limits), orv::GFP_KERNEL));
    ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), -1);
    ASSERT_NE(p.info()->vdd_dep_on_mclk, nullptr);
    ASSERT_NE(p.info()->pcie_table, nullptr);
    // The Parser's destructor releases a second time when the scope ends, so this call must leave
    // cleared pointers behind.
    EXPECT_EQ(pk::zeda10_pp_tables_release(p.hw()), 0);
    EXPECT_EQ(p.hw()->pptable_info, nullptr);
    EXPECT_EQ(p.hw()->dyn_cac_dtp_table, nullptr);
  });
}

// Every allocation of a good parse, failed in turn, fails the parse with
// -12 and leaves nothing that the release cannot free.
TEST(ZedaPptableZeda10, each_failed_allocation_fails_the_parse) {
  uint64_t allocations = 0;
  pkt::on_machine([&] {
    Parser p(full_table().build());
    // The counter is a running total, so the difference is taken after the Parser has been built;
    // what the bare device allocates stays out of it.
    const uint64_t before = orv::slab_allocations;
    ASSERT_EQ(pk::zeda10_pp_tables_initialize(p.hw()), 0);
    allocations = orv::slab_allocations - before;
  });
  // Guards the loop below: with a count of zero it would not run at all and the test would pass
  // without checking anything.
  ASSERT_GT(allocations, 15u);
  for (uint64_t n = 1; n <= allocations; n++) {
    auto lines = pkt::on_machine([&] {
      Parser p(full_table().build());
      // slab_fail_at is a position in the running total, not a distance. Adding n to the present
      // count hits the n-th allocation of this parse, and a fresh Parser in each round makes the
      // sequence start over.
      orv::slab_fail_at = orv::slab_allocations + n;
      const int rc = pk::zeda10_pp_tables_initialize(p.hw());
      // Reset before the expectation and the Parser's destructor, so that the injected failure
      // cannot reach into the clean-up or the next round.
      orv::slab_fail_at = 0;
      EXPECT_EQ(rc, -12) << "allocation " << n;
    });
    // The first allocation is the table info itself, which has its own message. A later failure
    // must return -12 without printing that line.
    EXPECT_EQ(pkt::count_lines(lines, "Failed to allocate hwmgr->pptable!"), n == 1 ? 1 : 0) << n;
  }
}

}  // namespace zeda_pptable_zeda10_test
