// The legacy ATOM BIOS parser: the board's display objects and their
// records, GPIO pins, spread spectrum, the embedded panel, firmware clocks,
// integrated system information and the board layout.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/display_boards.h"
#include "tests/dc/bios_fixture.h"

namespace dcbios_legacy {

using namespace dcbios;
using namespace orv;
using sim::atom::DataTable;

// These are ids as the BIOS stores them, with the type in the top four bits. The parser hands out
// converted ids, so UNIPHY comes back as 0x210D and UNIPHY1 as 0x210F, while DP and HDMI stay the
// same. Lookups by encoder therefore use the converted values.
constexpr uint16_t DP = 0x3113, HDMI = 0x310C, DVI_D = 0x3103, UNIPHY = 0x211E, UNIPHY1 = 0x2120;

// A legacy image around an object header and further tables.
inline std::string image_of(const LegacyObjects& o, Tables more = {}) {
  // The object header is written last and replaces any object table passed in more. The ROM header
  // revision 1.1 below is what selects the legacy parser.
  more[kTableObjects] = legacy_object_header(o);
  return dc_bios_image(more, 1, 1);
}

// The board BIOS of a DCE 10 board, as the model's GPU carries it.
TEST(DcBiosLegacyBoard, reads_the_boards_display_objects) {
  // The expectations come from the board description instead of literals, so the test follows each
  // path from connector to hotplug pin, DDC line and GPIO register, passing the result of one
  // query on to the next.
  sim::fixtures::SyntheticBios sb;
  sb.chip = CHIP_VIVUR;
  const std::string img = synthetic_vbios(sb);
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(img), nullptr);
    const dc_vbios_funcs* f = p.f();
    EXPECT_EQ(f->pack_data_tables, nullptr);   // the legacy parser took it
    ASSERT_EQ(f->get_connectors_number(p.bios), 3);
    const DisplayBoard& board = display_board(CHIP_VIVUR);
    for (uint8_t i = 0; i < 3; i++) {
      const BoardPath& path = board.paths[i];
      const graphics_object_id c = f->get_connector_id(p.bios, i);
      EXPECT_EQ(gid(c), uint32_t(path.connector_id));
      bios_hpd_info hpd{};
      ASSERT_EQ(f->get_hpd_info(p.bios, c, &hpd), BP_RESULT_OK);
      // This id is no register or bit by itself. It is the key that get_gpio_pin_info looks up
      // further down to find both.
      EXPECT_EQ(hpd.hpd_int_gpio_uid, hpd_gpio_id(path.hpd_pin));
      EXPECT_EQ(hpd.hpd_active, 1);
      bios_i2c_info i2c{};
      ASSERT_EQ(f->get_i2c_info(p.bios, c, &i2c), BP_RESULT_OK);
      EXPECT_EQ(i2c.line, uint32_t(path.ddc_line));
      EXPECT_TRUE(i2c.hw_assist);
      EXPECT_EQ(i2c.engine_id, 1u);   // id 0x90 + line
      // The lines sit in the DCE 10/11 GPIO block, DDC1's MASK at 0x4868.
      const uint32_t mask = 0x4868 + 4 * uint32_t(path.ddc_line);
      EXPECT_EQ(regs::dc_gpio_ddc_mask(path.ddc_line, regs::mmDC_GPIO_DDC1_MASK_DCE11), mask);
      EXPECT_EQ(i2c.clk_mask_register_index, mask);
      EXPECT_EQ(i2c.clk_a_register_index, mask + regs::DC_GPIO_DDC_A);
      EXPECT_EQ(i2c.data_en_register_index, mask + regs::DC_GPIO_DDC_EN);
      EXPECT_EQ(i2c.clk_a_shift, regs::DC_GPIO_DDC_CLK_BIT);
      EXPECT_EQ(i2c.data_y_shift, regs::DC_GPIO_DDC_DATA_BIT);
      bios_gpio_pin_info pin{};
      ASSERT_EQ(f->get_gpio_pin_info(p.bios, hpd.hpd_int_gpio_uid, &pin), BP_RESULT_OK);
      EXPECT_EQ(pin.offset, regs::dce10::mmDC_GPIO_HPD_A);
      // The pin table stores a bit position and the parser returns a mask, so the expected value
      // is a single shifted bit in the hotplug register shared by the pins.
      EXPECT_EQ(pin.mask, 1u << hpd_gpio_bit(path.hpd_pin));
    }
    for (uint16_t d : {1, 2, 3}) EXPECT_TRUE(f->is_device_id_supported(p.bios, {DEVICE_TYPE_DFP, d}));
    EXPECT_FALSE(f->is_device_id_supported(p.bios, {DEVICE_TYPE_LCD, 1}));
    // The firmware information of the classic image (revision 2.2).
    ASSERT_TRUE(p.bios->fw_info_valid);
    const dc_firmware_info& fw = p.bios->fw_info;
    EXPECT_EQ(fw.crystal_frequency, 27000u);
    EXPECT_EQ(fw.min_input_pxl_clk_pll_frequency, 20000u);
    EXPECT_EQ(fw.max_input_pxl_clk_pll_frequency, 40000u);
    EXPECT_EQ(fw.min_output_pxl_clk_pll_frequency, 648000u);
    EXPECT_EQ(fw.max_output_pxl_clk_pll_frequency, 1200000u);
    EXPECT_EQ(fw.memory_clk_ss_percentage, 300u);
    EXPECT_EQ(fw.engine_clk_ss_percentage, 300u);
    // Clocks are stored in units of 10 kHz and reported in kHz, so this value stands for 60001 in
    // the table.
    EXPECT_EQ(fw.default_display_engine_pll_frequency, 600010u);
    EXPECT_EQ(fw.external_clock_source_frequency_for_dp, 27000u);
    // Creation succeeds without an integrated system table; the pointer just stays null, and a
    // user has to check it.
    EXPECT_EQ(p.bios->integrated_info, nullptr);
    p.destroy();
  });
}

TEST(DcBiosLegacyBoard, reads_the_panel_and_its_edid) {
  sim::fixtures::SyntheticBios sb;
  sb.chip = CHIP_VAVUZI;
  const std::string img = synthetic_vbios(sb);
  const BoardPanel* panel = board_panel(CHIP_VAVUZI);
  // The panel description is dereferenced on the next line, so a chip without a panel must end the
  // test here.
  ASSERT_NE(panel, nullptr);
  const Bytes edid = board_panel_edid(*panel);
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(img), nullptr);
    bios_panel_info info{};
    ASSERT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_OK);
    EXPECT_EQ(info.lcd_timing.pixel_clk, 85500u);
    EXPECT_EQ(info.lcd_timing.horizontal_addressable, 1366u);
    EXPECT_EQ(info.lcd_timing.vertical_addressable, 768u);
    EXPECT_TRUE(info.lcd_timing.misc & PANEL_MISC_H_SYNC_POLARITY);
    EXPECT_TRUE(info.lcd_timing.misc & PANEL_MISC_RGB888);   // layout 1.3, misc bit 5
    // The size is asserted first because the next line reads 128 bytes through the returned
    // pointer.
    ASSERT_EQ(info.fake_edid_size, 128);
    EXPECT_EQ(std::vector<uint8_t>(info.fake_edid, info.fake_edid + 128), std::vector<uint8_t>(edid.begin(), edid.end()));
    p.destroy();
  });
}

// DP carries one device tag record with three tags, and HDMI has two sources but no records.
// Between them they separate the ways a lookup can miss: no such object, an object without the
// record, and an index past the end.
TEST(DcBiosLegacyObjects, connector_ids_sources_and_device_tags) {
  LegacyObjects o;
  o.connectors = {{DP, {UNIPHY}, {device_tag_record({{0x100, 0x0001}, {0x200, 0x0040}, {0x300, 0x1000}})}},
                  {HDMI, {UNIPHY1, UNIPHY}, {}}};
  o.encoders = {{UNIPHY, {0x1101}, {}}, {UNIPHY1, {}, {}}};
  const std::string img = image_of(o);
  std::vector<std::string> lines = on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(img), nullptr);
    const dc_vbios_funcs* f = p.f();
    EXPECT_EQ(f->get_connectors_number(p.bios), 2);
    EXPECT_EQ(gid(f->get_connector_id(p.bios, 1)), HDMI);
    // Index 2 is one past the last connector. The result is the invalid id 0 plus a log line,
    // since the function has no result code to return.
    EXPECT_EQ(gid(f->get_connector_id(p.bios, 2)), 0u);
    graphics_object_id src{};
    // Index 1 picks the second source in table order. HDMI lists UNIPHY1 first, so UNIPHY is the
    // one expected.
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(HDMI), 1, &src), BP_RESULT_OK);
    EXPECT_EQ(gid(src), 0x210Du);   // UNIPHY converted
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(HDMI), 2, &src), BP_RESULT_BADINPUT);
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(HDMI), 0, nullptr), BP_RESULT_BADINPUT);
    // The encoder is asked for by its converted id although the table stores 0x211E. The parser
    // has to convert the stored ids before comparing, or this lookup would miss.
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(0x210D), 0, &src), BP_RESULT_OK);
    EXPECT_EQ(gid(src), 0x1101u);
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(DVI_D), 0, &src), BP_RESULT_BADINPUT);

    struct TagCase {
      uint32_t index;
      bios_parser_result r;
      uint32_t acpi;
      uint16_t type, enum_id;
    };
    // An unknown tag does not make the query fail: 0x1000 still returns OK with its ACPI number
    // and an unknown device type. Only an index past the three tags gives NORECORD.
    const TagCase tags[] = {{0, BP_RESULT_OK, 0x100, DEVICE_TYPE_CRT, 1},
                            {1, BP_RESULT_OK, 0x200, DEVICE_TYPE_DFP, 6},
                            {2, BP_RESULT_OK, 0x300, DEVICE_TYPE_UNKNOWN, 0},
                            {3, BP_RESULT_NORECORD, 0, 0, 0}};
    for (const TagCase& c : tags) {
      bios_device_tag t{};
      // The preset 7 shows that the call really writes the field, since 0 is expected afterwards.
      t.raw_device_tag = 7;
      ASSERT_EQ(f->get_device_tag(p.bios, make_id(DP), c.index, &t), c.r) << c.index;
      if (c.r != BP_RESULT_OK) continue;
      EXPECT_EQ(t.acpi_device, c.acpi);
      EXPECT_EQ(t.dev_id.device_type, c.type);
      EXPECT_EQ(t.dev_id.enum_id, c.enum_id);
      EXPECT_EQ(t.raw_device_tag, 0);
    }
    bios_device_tag t{};
    // HDMI is in the table but has no tag record, hence NORECORD. DVI_D is not in the table at
    // all, which counts as bad input.
    EXPECT_EQ(f->get_device_tag(p.bios, make_id(HDMI), 0, &t), BP_RESULT_NORECORD);
    EXPECT_EQ(f->get_device_tag(p.bios, make_id(DVI_D), 0, &t), BP_RESULT_BADINPUT);
    EXPECT_EQ(f->get_device_tag(p.bios, make_id(DP), 0, nullptr), BP_RESULT_BADINPUT);
    p.destroy();
  });
  EXPECT_TRUE(has_line(lines, "Can't find connector id 2 in connector table of size 2."));
  EXPECT_TRUE(has_line(lines, "bios_parser_get_src_obj():"));
  EXPECT_TRUE(has_line(lines, "bios_parser_get_device_tag():"));
  EXPECT_TRUE(has_line(lines, "device_type_from_device_id():"));
}

// The image has to be sound at creation, so the damage is done afterwards. Parser::create hands
// over a pointer to its own string, and writes to p.image show up in the parser's next reads.
TEST(DcBiosLegacyObjects, missing_connector_table_is_logged) {
  LegacyObjects o;
  o.encoders = {{UNIPHY, {}, {}}};
  std::string img = image_of(o);
  std::vector<std::string> lines = on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(img), nullptr);
    // Point the connector table past the image.
    bios_parser* bp = reinterpret_cast<bios_parser*>(p.bios);
    // Bytes 6 and 7 of the object header hold the connector table's offset, counted from the start
    // of the object header. They are overwritten with the little-endian value 0xFFF0.
    const uint32_t at = bp->object_info_tbl_offset + 6;
    p.image[at] = char(0xF0);
    p.image[at + 1] = char(0xFF);
    EXPECT_EQ(p.f()->get_connectors_number(p.bios), 0);
    EXPECT_EQ(gid(p.f()->get_connector_id(p.bios, 0)), 0u);
    p.destroy();
  });
  EXPECT_TRUE(has_line(lines, "*ERROR* Can't get connector table from atom bios."));
}

// Record chains end at a zero size or the end marker, and after 256 records.
TEST(DcBiosLegacyRecords, walks_end_at_zero_size_and_after_256_records) {
  struct Case {
    std::vector<Record> records;
    bios_parser_result r;
  };
  // A record starts with its type and its total size, so {9, 2} is a bare header that the walk
  // steps over. After 255 of them the hotplug record is number 256 and is still found; after 256
  // it is number 257 and is not.
  std::vector<Record> fill255(255, Record{9, 2}), fill256(256, Record{9, 2});
  fill255.push_back(hpd_record(0x13, 1));
  fill256.push_back(hpd_record(0x13, 1));
  // A zero size has to end the walk, because stepping by it would read the same record again. A
  // record too short for its type is skipped instead, so the valid hotplug record behind it is
  // still found.
  const Case cases[] = {{{hpd_record(0x13, 1)}, BP_RESULT_OK},
                        {{Record{9, 0}, hpd_record(0x13, 1)}, BP_RESULT_NORECORD},
                        {{Record{0xFF, 4, 0, 0}, hpd_record(0x13, 1)}, BP_RESULT_NORECORD},   // end marker with a size
                        {{Record{2, 3, 0x13}, hpd_record(0x14, 1)}, BP_RESULT_OK},   // too short: skipped
                        {fill255, BP_RESULT_OK},
                        {fill256, BP_RESULT_NORECORD}};
  on_machine([&] {
    for (const Case& c : cases) {
      LegacyObjects o;
      o.connectors = {{DP, {}, c.records}};
      Parser p;
      ASSERT_NE(p.create(image_of(o)), nullptr);
      bios_hpd_info hpd{};
      EXPECT_EQ(p.f()->get_hpd_info(p.bios, make_id(DP), &hpd), c.r) << c.records.size();
      p.destroy();
    }
  });
}

// The record on the connector gives just an I2C id and a slave address. The registers come from
// the GPIO I2C table, so a record is usable only if that table exists, has a supported revision
// and holds an entry for the line.
TEST(DcBiosLegacyRecords, i2c_records_need_their_line_in_the_gpio_i2c_table) {
  const std::vector<uint8_t> i2c_table = gpio_i2c_table_of({gpio_i2c_record(0, 0x90), gpio_i2c_record(1, 0x91)});
  struct Case {
    std::vector<Record> records;
    bool with_table;
    bios_parser_result r;
    uint32_t line, slave;
  };
  const Case cases[] = {
      {{i2c_record(0x91, 0xA0)}, true, BP_RESULT_OK, 1, 0xA0},
      // Line 2 lies past the two entries: that record is skipped.
      {{i2c_record(0x92, 0xA0), i2c_record(0x80, 0xB0)}, true, BP_RESULT_OK, 0, 0xB0},
      {{i2c_record(0x92, 0xA0)}, true, BP_RESULT_NORECORD, 0, 0},
      {{i2c_record(0x91, 0xA0)}, false, BP_RESULT_NORECORD, 0, 0},
      {{}, true, BP_RESULT_NORECORD, 0, 0},
  };
  std::vector<uint8_t> i2c_table_v2 = i2c_table;
  // Byte 3 of a data table header is the content revision; bytes 0 and 1 are the size and byte 2
  // the format revision.
  i2c_table_v2[3] = 2;
  on_machine([&] {
    for (const Case& c : cases) {
      LegacyObjects o;
      o.connectors = {{DP, {}, c.records}};
      Tables t;
      if (c.with_table) t[kTableGpioI2c] = i2c_table;
      Parser p;
      ASSERT_NE(p.create(image_of(o, t)), nullptr);
      bios_i2c_info info{};
      ASSERT_EQ(p.f()->get_i2c_info(p.bios, make_id(DP), &info), c.r);
      if (c.with_table && c.r == BP_RESULT_OK) {
        // The same records over a table of content revision 2 find nothing.
        Parser q;
        ASSERT_NE(q.create(image_of(o, {{kTableGpioI2c, i2c_table_v2}})), nullptr);
        bios_i2c_info none{};
        EXPECT_EQ(q.f()->get_i2c_info(q.bios, make_id(DP), &none), BP_RESULT_NORECORD);
        q.destroy();
      }
      if (c.r == BP_RESULT_OK) {
        EXPECT_EQ(info.line, c.line);
        EXPECT_EQ(info.slave_address, c.slave);
        // The helper is used with its default register base here, while the board test passes the
        // DCE 11 base explicitly.
        EXPECT_EQ(info.clk_mask_register_index, regs::dc_gpio_ddc_mask(c.line));
      }
      // The null check must hold whether or not the connector has a usable record, so it runs for
      // all the cases.
      EXPECT_EQ(p.f()->get_i2c_info(p.bios, make_id(DP), nullptr), BP_RESULT_BADINPUT);
      EXPECT_EQ(p.f()->get_i2c_info(p.bios, make_id(HDMI), &info), BP_RESULT_BADINPUT);
      p.destroy();
    }
  });
}

TEST(DcBiosLegacyRecords, a_record_chain_outside_the_image_is_a_bad_table) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {i2c_record(0x90, 0)}}};
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(image_of(o, {{kTableGpioI2c, gpio_i2c_table()}})), nullptr);
    bios_parser* bp = reinterpret_cast<bios_parser*>(p.bios);
    // The connector table's position is the object header's offset plus the 16-bit value at its
    // byte 6. Behind a 4-byte table header comes the first connector entry, whose bytes 4 and 5
    // hold the offset of its record chain.
    const uint32_t conn_tbl = bp->object_info_tbl_offset + bios_rd16(bp->object_info_tbl + 6);
    p.image[conn_tbl + 4 + 4] = char(0xF0);   // the connector's record offset
    p.image[conn_tbl + 4 + 5] = char(0xFF);
    bios_i2c_info info{};
    // The same broken offset is reported in two ways: the I2C query names a bad table, while the
    // hotplug query below answers as if there were no record. Callers cannot tell damage from
    // absence by the hotplug result.
    EXPECT_EQ(p.f()->get_i2c_info(p.bios, make_id(DP), &info), BP_RESULT_BADBIOSTABLE);
    bios_hpd_info hpd{};
    EXPECT_EQ(p.f()->get_hpd_info(p.bios, make_id(DP), &hpd), BP_RESULT_NORECORD);
    p.destroy();
  });
}

TEST(DcBiosLegacyRecords, encoder_caps_set_their_three_bits) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  o.encoders = {{UNIPHY, {}, {encoder_caps_record16(0x000A)}}, {UNIPHY1, {}, {}}};
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(image_of(o)), nullptr);
    // The call merges into the caller's bits instead of replacing them. The preset therefore mixes
    // a bit it must clear, HDMI 6G, with two that it must leave alone.
    bios_encoder_cap cap{BIOS_ENCODER_CAP_DP_HBR2_CAP | BIOS_ENCODER_CAP_HDMI_6GB_EN | BIOS_ENCODER_CAP_DP_IS_USB_C};
    ASSERT_EQ(p.f()->get_encoder_cap_info(p.bios, make_id(0x210D), &cap), BP_RESULT_OK);
    // HBR2 enabled and HBR3 from bits 1 and 3; HDMI 6G cleared; the others kept.
    EXPECT_EQ(cap.bits, BIOS_ENCODER_CAP_DP_HBR2_CAP | BIOS_ENCODER_CAP_DP_HBR2_EN | BIOS_ENCODER_CAP_DP_HBR3_EN |
                            BIOS_ENCODER_CAP_DP_IS_USB_C);
    // 0x210F is UNIPHY1 after conversion, present but without a caps record. 0x2110 matches no
    // encoder in the image, so it is bad input.
    EXPECT_EQ(p.f()->get_encoder_cap_info(p.bios, make_id(0x210F), &cap), BP_RESULT_NORECORD);
    EXPECT_EQ(p.f()->get_encoder_cap_info(p.bios, make_id(0x2110), &cap), BP_RESULT_BADINPUT);
    EXPECT_EQ(p.f()->get_encoder_cap_info(p.bios, make_id(0x210D), nullptr), BP_RESULT_BADINPUT);
    p.destroy();
  });
}

TEST(DcBiosLegacyGpio, pin_table_bounds_and_revisions) {
  // Entries of 4 bytes follow the 4-byte header: a 16-bit register, a bit shift and a pin id. The
  // two entries, ids 0x10 and 0x20, fill exactly 4 + 2 * 4 = 12 bytes.
  auto pins = [](uint8_t crev, uint16_t size, uint8_t shift) {
    return DataTable(1, crev, size).u16(4, 0x4800).u8(6, 4).u8(7, 0x10).u16(8, 0x100).u8(10, shift).u8(11, 0x20).build();
  };
  std::vector<uint8_t> short_table = pins(1, 12, 3);
  // At 11 bytes the second entry lacks its last byte, the id itself. Both the data and the stated
  // size are cut, so the two agree and the size alone is what makes the table bad.
  short_table.resize(11);
  short_table[0] = 11;
  std::vector<uint8_t> long_table = pins(1, 12, 3);
  long_table[0] = 0xFF;   // a stated size past the image's end
  long_table[1] = 0x7F;
  struct Case {
    std::vector<uint8_t> table;
    uint32_t id;
    bios_parser_result r;
  };
  // A shift of 32 is refused because a 32-bit mask has bits 0 to 31 only. An unknown id in a sound
  // table is NORECORD, which keeps a missing pin apart from a damaged table and from an
  // unsupported revision.
  const Case cases[] = {{pins(1, 12, 3), 0x20, BP_RESULT_OK},     {pins(1, 12, 3), 0x10, BP_RESULT_OK},
                        {pins(1, 12, 3), 0x30, BP_RESULT_NORECORD}, {short_table, 0x20, BP_RESULT_BADBIOSTABLE},
                        {pins(2, 12, 3), 0x20, BP_RESULT_UNSUPPORTED}, {pins(1, 12, 32), 0x20, BP_RESULT_BADBIOSTABLE},
                        {long_table, 0x20, BP_RESULT_BADBIOSTABLE},
                        {{}, 0x20, BP_RESULT_BADBIOSTABLE}};
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    for (const Case& c : cases) {
      Tables t;
      // An empty vector stands for a table that is missing from the image, and it is left out here
      // instead of being stored with no bytes.
      if (!c.table.empty()) t[kTableGpioPin] = c.table;
      Parser p;
      ASSERT_NE(p.create(image_of(o, t)), nullptr);
      bios_gpio_pin_info pin{};
      EXPECT_EQ(p.f()->get_gpio_pin_info(p.bios, c.id, &pin), c.r) << c.id;
      if (c.r == BP_RESULT_OK && c.id == 0x20) {
        // The table holds one register per pin, 0x100, and the parser derives its neighbours from
        // it: MASK one below at 0xFF, EN one above at 0x101 and Y two above at 0x102.
        EXPECT_EQ(pin.offset, 0x100u);
        EXPECT_EQ(pin.offset_y, 0x102u);
        EXPECT_EQ(pin.offset_en, 0x101u);
        EXPECT_EQ(pin.offset_mask, 0xFFu);
        EXPECT_EQ(pin.mask, 8u);
        EXPECT_EQ(pin.mask_y, 10u);
        EXPECT_EQ(pin.mask_en, 9u);
        EXPECT_EQ(pin.mask_mask, 7u);
      }
      p.destroy();
    }
  });
}

TEST(DcBiosLegacyDevices, supported_device_masks) {
  LegacyObjects o;
  // The mask becomes 0x0FBF. Clearing a single bit in the middle shows that the enum number is
  // mapped to its tag: DFP 6 is bit 6, and DFP 5 must still be supported.
  o.device_support = 0x0FFF & ~0x0040;   // all but DFP 6
  o.connectors = {{DP, {}, {}}};
  struct Case {
    uint16_t type, enum_id;
    bool supported;
  };
  // The false cases other than DFP 6 have no tag of their own, such as LCD 3 or TV 2. They must be
  // refused even though nearly all the support bits are set.
  const Case cases[] = {{DEVICE_TYPE_LCD, 1, true},  {DEVICE_TYPE_LCD, 2, true},  {DEVICE_TYPE_CRT, 1, true},
                        {DEVICE_TYPE_CRT, 2, true},  {DEVICE_TYPE_DFP, 1, true},  {DEVICE_TYPE_DFP, 5, true},
                        {DEVICE_TYPE_DFP, 6, false}, {DEVICE_TYPE_CV, 1, true},   {DEVICE_TYPE_TV, 1, true},
                        {DEVICE_TYPE_TV, 2, false},  {DEVICE_TYPE_LCD, 3, false}, {DEVICE_TYPE_UNKNOWN, 1, false}};
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(image_of(o)), nullptr);
    for (const Case& c : cases)
      EXPECT_EQ(p.f()->is_device_id_supported(p.bios, {c.type, c.enum_id}), c.supported) << c.type << " " << c.enum_id;
    p.destroy();
  });
}

// Spread spectrum: the PPLL table and the ASIC internal table by revision.
namespace ss {

// The size of 132 bytes is a 4-byte header and room for 16 entries of 8 bytes, whatever number is
// passed in; the given entries fill the first places.
inline std::vector<uint8_t> ppll(const std::vector<std::vector<uint8_t>>& entries) {
  DataTable t(1, 2, 132);
  for (size_t i = 0; i < entries.size(); i++) t.bytes(uint32_t(4 + 8 * i), entries[i]);
  return t.build();
}
// {percentage, type, step, delay, id, ref div, range}
inline std::vector<uint8_t> ppll_entry(uint16_t pct, uint8_t type, uint8_t id) {
  // Step 3, delay 4, reference divider 5 and range 6 are distinct constants, so a field read from
  // the wrong byte shows up in the checks.
  return {uint8_t(pct), uint8_t(pct >> 8), type, 3, 4, id, 5, 6};
}
// The size follows the number of entries here, 4 + 12 * n, so the stated size is also the end of
// the list. Three entries make 40 bytes.
inline std::vector<uint8_t> internal(uint8_t frev, const std::vector<std::vector<uint8_t>>& entries) {
  DataTable t(frev, 1, uint16_t(4 + 12 * entries.size()));
  for (size_t i = 0; i < entries.size(); i++) t.bytes(uint32_t(4 + 12 * i), entries[i]);
  return t.build();
}
// {target 10 kHz, percentage, rate 10 Hz, clock indication, mode}
inline std::vector<uint8_t> internal_entry(uint32_t target, uint16_t pct, uint16_t rate, uint8_t id, uint8_t mode) {
  // An entry takes 12 bytes in little-endian order: the target in 4, percentage and rate in 2
  // each, then the clock indication, the mode and two unused bytes.
  return {uint8_t(target), uint8_t(target >> 8), uint8_t(target >> 16), uint8_t(target >> 24), uint8_t(pct),
          uint8_t(pct >> 8), uint8_t(rate), uint8_t(rate >> 8), id, mode, 0, 0};
}
// Byte 43 carries the panel's spread spectrum id, the key with which an LVDS query searches the
// PPLL table.
inline std::vector<uint8_t> panel(uint8_t ss_id) {
  return DataTable(1, 2, 52).u16(4, 6500).u16(6, 1024).u16(10, 768).u8(43, ss_id).build();
}

}  // namespace ss

TEST(DcBiosLegacySpread, without_the_internal_table_only_index_0_reads_the_ppll_table) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    Parser p;
    // The ids decide who finds what: a DisplayPort query takes the entry with id 0xF1, and an LVDS
    // query the one whose id the panel table names. The second entry has other values, so a mix-up
    // would be seen.
    ASSERT_NE(p.create(image_of(o, {{kTablePpllSs, ss::ppll({ss::ppll_entry(250, 3, 0xF1), ss::ppll_entry(90, 0, 9)})},
                                    {kTableLcdInfo, ss::panel(0)}})),
              nullptr);
    const dc_vbios_funcs* f = p.f();
    bios_ss_info s{};
    ASSERT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT, 0, &s), BP_RESULT_OK);
    // Type 3 sets bit 0 for centre spread and bit 1 for external. The step and delay flag does not
    // depend on the type; it also appears for the type 0 entry further down.
    EXPECT_EQ(s.flags, BIOS_SS_CENTRE_SPREAD | BIOS_SS_EXTERNAL | BIOS_SS_STEP_AND_DELAY_VALID);
    EXPECT_EQ(s.spread_spectrum_percentage, 250u);
    EXPECT_EQ(s.step_and_delay_info.step, 3u);
    EXPECT_EQ(s.step_and_delay_info.delay, 4u);
    EXPECT_EQ(s.step_and_delay_info.recommended_ref_div, 5u);
    // The range byte is scaled by 10000, so 6 becomes 60000.
    EXPECT_EQ(s.spread_spectrum_range, 60000u);
    EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT, 1, &s), BP_RESULT_UNSUPPORTED);
    // LVDS takes the panel's SS id, which is 0 here.
    EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_LVDS, 0, &s), BP_RESULT_UNSUPPORTED);
    EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_HDMI, 0, &s), BP_RESULT_UNSUPPORTED);
    EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_HDMI, 0, nullptr), BP_RESULT_BADINPUT);
    EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT), 1u);
    // The entry count has to agree with the query: where an LVDS lookup is unsupported, the number
    // of entries is 0.
    EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_LVDS), 0u);
    p.destroy();
    // With the panel's SS id 9 the LVDS query finds the second entry.
    ASSERT_NE(p.create(image_of(o, {{kTablePpllSs, ss::ppll({ss::ppll_entry(250, 3, 0xF1), ss::ppll_entry(90, 0, 9)})},
                                    {kTableLcdInfo, ss::panel(9)}})),
              nullptr);
    ASSERT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_LVDS, 0, &s), BP_RESULT_OK);
    EXPECT_EQ(s.spread_spectrum_percentage, 90u);
    EXPECT_EQ(s.flags, BIOS_SS_STEP_AND_DELAY_VALID);
    EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_LVDS), 1u);
    p.destroy();
  });
}

TEST(DcBiosLegacySpread, ppll_table_revisions) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  struct Case {
    uint8_t frev, crev;
    bios_parser_result r;
  };
  // Format 1 with content 2 or 3 is accepted. Format 0 and format 2 are refused even with a good
  // content revision, so both halves of the revision are compared.
  const Case cases[] = {{1, 2, BP_RESULT_OK}, {1, 3, BP_RESULT_OK}, {1, 1, BP_RESULT_UNSUPPORTED},
                        {2, 2, BP_RESULT_UNSUPPORTED}, {0, 2, BP_RESULT_UNSUPPORTED}};
  on_machine([&] {
    for (const Case& c : cases) {
      std::vector<uint8_t> t = ss::ppll({ss::ppll_entry(250, 3, 0xF1)});
      t[2] = c.frev;
      t[3] = c.crev;
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTablePpllSs, t}})), nullptr);
      bios_ss_info s{};
      EXPECT_EQ(p.f()->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT, 0, &s), c.r)
          << int(c.frev) << "." << int(c.crev);
      // A table of a refused revision counts as having no entries, since this function has no
      // other way to report it.
      EXPECT_EQ(p.f()->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT), c.r == BP_RESULT_OK ? 1u : 0u);
      p.destroy();
    }
  });
}

// Entries past the table's stated size are neither counted nor used; a
// table of its header alone has no entries.
TEST(DcBiosLegacySpread, internal_entries_end_at_the_stated_size) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    for (uint8_t frev : {2, 3}) {
      std::vector<uint8_t> t = ss::internal(frev, {ss::internal_entry(0, 30, 0, 4, 0), ss::internal_entry(0, 40, 0, 4, 0),
                                                   ss::internal_entry(0, 50, 0, 5, 0)});
      // The low size byte becomes 16, the header and one entry, although 40 bytes are really in
      // the image. The second DVI entry and the HDMI entry must then be invisible to both the
      // count and the query.
      t[0] = 4 + 12;   // one entry stated; the others follow in the image
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTableAsicSs, t}})), nullptr);
      bios_ss_info s{};
      EXPECT_EQ(p.f()->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DVI), 1u);
      EXPECT_EQ(p.f()->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_HDMI), 0u);
      EXPECT_EQ(p.f()->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_HDMI, 0, &s), BP_RESULT_NORECORD);
      // Index 1 is asked of revision 3 only, because revision 2 turns down any index above 0 as
      // unsupported before the table's end could matter.
      if (frev == 3) EXPECT_EQ(p.f()->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 1, &s), BP_RESULT_NORECORD);
      p.destroy();
      // The header alone.
      t.resize(16);
      t[0] = 4;
      ASSERT_NE(p.create(image_of(o, {{kTableAsicSs, t}})), nullptr);
      // With no entry to find, revision 3 reports NORECORD. Revision 2 goes on to the PPLL table,
      // which this image does not have, and ends as unsupported.
      EXPECT_EQ(p.f()->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 0, &s),
                frev == 3 ? BP_RESULT_NORECORD : BP_RESULT_UNSUPPORTED);
      p.destroy();
    }
  });
}

// The same three entries, two for DVI (id 4) and one for HDMI (id 5), are read under both
// revisions. Revision 2 offers the first match of a signal, while revision 3 numbers its matches,
// so the second DVI entry is reachable there alone.
TEST(DcBiosLegacySpread, internal_table_revisions) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  const std::vector<std::vector<uint8_t>> entries = {
      ss::internal_entry(16500, 30, 3000, 4, 0x02), ss::internal_entry(30000, 40, 3100, 4, 0x11),
      ss::internal_entry(12000, 50, 3200, 5, 0x01)};
  on_machine([&] {
    const dc_vbios_funcs* f = nullptr;
    bios_ss_info s{};
    {
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTableAsicSs, ss::internal(2, entries)},
                                      {kTablePpllSs, ss::ppll({ss::ppll_entry(250, 0, 0xF1)})}})),
                nullptr);
      f = p.f();
      ASSERT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 0, &s), BP_RESULT_OK);
      // Mode 0x02 has just the external bit. Target and rate are scaled by 10, so 16500 gives
      // 165000 and 3000 gives 30000.
      EXPECT_EQ(s.flags, BIOS_SS_EXTERNAL);
      EXPECT_EQ(s.target_clock_range, 165000u);
      EXPECT_EQ(s.spread_spectrum_percentage, 30u);
      EXPECT_EQ(s.spread_spectrum_range, 30000u);
      // Revision 2 leaves the divider at 0, so a reader of the percentage must not divide by this
      // field unconditionally.
      EXPECT_EQ(s.spread_percentage_divider, 0u);
      EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 1, &s), BP_RESULT_UNSUPPORTED);
      EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_GPU_PLL, 0, &s), BP_RESULT_NORECORD);
      // The internal table has no DisplayPort entry, so at revision 2 the query falls back to the
      // PPLL table. The GPU PLL has no such fallback and gets NORECORD above.
      ASSERT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT, 0, &s), BP_RESULT_OK);
      EXPECT_EQ(s.spread_spectrum_percentage, 250u);   // from the PPLL table
      EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DVI), 1u);
      EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_GPU_PLL), 0u);
      EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT), 1u);
      p.destroy();
    }
    {
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTableAsicSs, ss::internal(3, entries)}})), nullptr);
      // The table f was taken from the first parser, which is destroyed by now. The test relies on
      // the function table being shared by the legacy parsers and outliving each one.
      ASSERT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 1, &s), BP_RESULT_OK);
      EXPECT_EQ(s.spread_spectrum_percentage, 40u);   // the second DVI entry
      // Mode 0x11 has bits 0 and 4 set: bit 0 is the centre spread checked below, and bit 4 means
      // the percentage counts in thousandths. With bit 4 clear, as in the first entry, the divider
      // is 100.
      EXPECT_EQ(s.spread_percentage_divider, 1000u);  // mode bit 4
      EXPECT_EQ(s.flags, BIOS_SS_CENTRE_SPREAD);
      ASSERT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 0, &s), BP_RESULT_OK);
      EXPECT_EQ(s.spread_percentage_divider, 100u);
      EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 2, &s), BP_RESULT_NORECORD);
      EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DVI), 2u);
      EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_HDMI), 1u);
      p.destroy();
    }
    {
      Parser p;
      // Content revision 2 of format 3 is unknown to the parser, so the table is refused whole and
      // its entry count is 0.
      ASSERT_NE(p.create(image_of(o, {{kTableAsicSs, DataTable(3, 2, 16).build()}})), nullptr);
      EXPECT_EQ(f->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 0, &s), BP_RESULT_UNSUPPORTED);
      EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_DVI), 0u);
      p.destroy();
    }
  });
}

// Embedded panel layouts 1.2 and 1.3 and the extension records.
TEST(DcBiosLegacyPanel, layout_1_2_fields) {
  // Nearly all the numbers differ from one another, so two swapped offsets would be noticed. The
  // pixel clock is stored in units of 10 kHz, and 6500 is reported as 65000.
  const std::vector<uint8_t> t = DataTable(1, 2, 52)
                                     .u16(4, 6500).u16(6, 1280).u16(8, 160).u16(10, 800).u16(12, 23)
                                     .u16(14, 48).u16(16, 32).u16(18, 3).u16(20, 6).u8(26, 1).u8(27, 2)
                                     .u16(28, 0x01FD)   // every misc bit but bit 1 (horizontal sync negative)
                                     .u8(34, 0x70).u8(40, 0xEF).u8(43, 7).u8(48, 0x02)
                                     .build();
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(image_of(o, {{kTableLcdInfo, t}})), nullptr);
    bios_panel_info info;
    // The structure is filled with 0xAB so that a zero or a null afterwards proves the call wrote
    // it. The fake_edid check at the end depends on this, as the table has no EDID record.
    memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_OK);
    const auto& tm = info.lcd_timing;
    EXPECT_EQ(tm.pixel_clk, 65000u);
    EXPECT_EQ(tm.horizontal_addressable, 1280u);
    EXPECT_EQ(tm.horizontal_blanking_time, 160u);
    EXPECT_EQ(tm.vertical_addressable, 800u);
    EXPECT_EQ(tm.vertical_blanking_time, 23u);
    EXPECT_EQ(tm.horizontal_sync_offset, 48u);
    EXPECT_EQ(tm.horizontal_sync_width, 32u);
    EXPECT_EQ(tm.vertical_sync_offset, 3u);
    EXPECT_EQ(tm.vertical_sync_width, 6u);
    EXPECT_EQ(tm.horizontal_border, 1u);
    EXPECT_EQ(tm.vertical_border, 2u);
    // The sync bits work the other way round from the rest: the horizontal polarity flag appears
    // because bit 1 of 0x01FD is clear. Bit 2 is set, and no vertical polarity flag is expected.
    // The remaining flags follow set bits.
    EXPECT_EQ(tm.misc, PANEL_MISC_H_CUT_OFF | PANEL_MISC_H_SYNC_POLARITY | PANEL_MISC_V_CUT_OFF | PANEL_MISC_H_REPLICATION_BY2 |
                           PANEL_MISC_V_REPLICATION_BY2 | PANEL_MISC_COMPOSITE_SYNC | PANEL_MISC_INTERLACE |
                           PANEL_MISC_DOUBLE_CLOCK | PANEL_MISC_RGB888 | (3u << PANEL_MISC_GREY_LEVEL_SHIFT) |
                           PANEL_MISC_SPATIAL | PANEL_MISC_TEMPORAL | PANEL_MISC_API_ENABLED);
    EXPECT_EQ(info.ss_id, 7u);
    EXPECT_EQ(info.drr_enabled, 1u);
    EXPECT_EQ(info.supported_rr, PANEL_REFRESH_48HZ);   // 48, 50 and 60 Hz given: 48 is tested first
    EXPECT_EQ(info.fake_edid, nullptr);
    p.destroy();
  });
}

TEST(DcBiosLegacyPanel, refresh_rates_revisions_and_records) {
  struct Case {
    uint8_t frev, crev;
    uint8_t rate34, rate35, drr48;
    std::vector<uint8_t> records;   // at table byte 76
    bios_parser_result r;
    uint32_t rr;
  };
  // Type 4 is an EDID record: its size byte 128 is followed by as many bytes. Type 5 is the native
  // size in two little-endian words, 0x0556 by 0x0300, or 1366 by 768. The byte 0xFF ends the
  // list.
  std::vector<uint8_t> edid_rec = {4, 128};
  for (int i = 0; i < 128; i++) edid_rec.push_back(uint8_t(i));
  edid_rec.insert(edid_rec.end(), {5, 0x56, 0x05, 0x00, 0x03, 0xFF});
  // When several rates are given, the lowest one wins: 0x28 holds 40 and 60 Hz and reports 40.
  // Layout 1.3 reports a rate only with DRR enabled in byte 48, and a nonzero byte 35 then takes
  // the place of byte 34, so 0x10 there gives 50 Hz over the 60 Hz of 0x20.
  const Case cases[] = {
      {1, 2, 0x04, 0, 0, {}, BP_RESULT_OK, PANEL_REFRESH_30HZ},
      {1, 2, 0x28, 0, 0, {}, BP_RESULT_OK, PANEL_REFRESH_40HZ},
      {1, 2, 0x60, 0, 0, {}, BP_RESULT_OK, PANEL_REFRESH_48HZ},
      {1, 2, 0x20, 0, 0, {}, BP_RESULT_OK, PANEL_REFRESH_60HZ},
      {1, 3, 0x04, 0, 0, {}, BP_RESULT_OK, 0},                    // no DRR: no rate
      {1, 3, 0x20, 0, 2, {}, BP_RESULT_OK, PANEL_REFRESH_60HZ},
      {1, 3, 0x20, 0x10, 2, {}, BP_RESULT_OK, PANEL_REFRESH_50HZ},
      {1, 3, 0x20, 0, 0, {1, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0xFF}, BP_RESULT_OK, 0},
      {1, 3, 0x20, 0, 0, {7, 0xFF}, BP_RESULT_BADBIOSTABLE, 0},  // unknown record type
      {1, 3, 0x20, 0, 0, edid_rec, BP_RESULT_OK, 0},
      {1, 1, 0x20, 0, 0, {}, BP_RESULT_UNSUPPORTED, 0},
      {1, 4, 0x20, 0, 0, {}, BP_RESULT_FAILURE, 0},
      {2, 1, 0x20, 0, 0, {}, BP_RESULT_FAILURE, 0},
  };
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    for (const Case& c : cases) {
      DataTable t(c.frev, c.crev, uint16_t(76 + c.records.size()));
      t.u16(4, 6500).u16(6, 1366).u8(34, c.rate34).u8(35, c.rate35).u8(48, c.drr48);
      // The record offset at byte 32 is written only when there are records. Otherwise it stays 0,
      // which the parser has to take as no list and not as a list at the table's start.
      if (!c.records.empty()) t.u16(32, 76).bytes(76, c.records);
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTableLcdInfo, t.build()}})), nullptr);
      bios_panel_info info{};
      ASSERT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), c.r) << int(c.crev) << " " << c.records.size();
      // A bad record list does not undo the timing, which is read first. A caller that sees
      // BADBIOSTABLE may therefore hold a partly filled structure, while the other failures say
      // nothing about its content.
      if (c.r == BP_RESULT_OK || c.r == BP_RESULT_BADBIOSTABLE) {
        EXPECT_EQ(info.lcd_timing.horizontal_addressable, 1366u);   // filled before the records
        EXPECT_EQ(info.supported_rr, c.rr);
      }
      if (c.records == edid_rec) {
        ASSERT_EQ(info.fake_edid_size, 128);
        EXPECT_EQ(info.fake_edid[5], 5);
        EXPECT_EQ(info.native_width, 0x556);
        EXPECT_EQ(info.native_height, 0x300);
      }
      p.destroy();
    }
    Parser p;
    ASSERT_NE(p.create(image_of(o)), nullptr);
    bios_panel_info info{};
    // A missing table gives the same result code as an unknown layout such as 1.4, while the known
    // but unread 1.1 is reported as unsupported.
    EXPECT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_FAILURE);   // no table
    p.destroy();
  });
}

TEST(DcBiosLegacyPanel, an_edid_record_past_the_image_is_a_bad_table) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    // The EDID record claims 255 x 128 bytes: more than the image holds.
    const std::vector<uint8_t> t = DataTable(1, 3, 80).u16(4, 6500).u16(32, 76).bytes(76, {4, 255, 0, 0}).build();
    Parser p;
    ASSERT_NE(p.create(image_of(o, {{kTableLcdInfo, t}})), nullptr);
    bios_panel_info info{};
    EXPECT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_BADBIOSTABLE);
    // The pointer must not be set before the range is checked, or the caller would be left with an
    // address whose data runs past the image.
    EXPECT_EQ(info.fake_edid, nullptr);
    p.destroy();
  });
}

// Firmware information by revision, with the clock spreads of the internal
// table.
TEST(DcBiosLegacyFirmware, revisions_and_clock_spread) {
  // One set of bytes serves all the revisions, so a difference between cases comes from the
  // revision and the caps byte alone. Clocks are in units of 10 kHz: 50000 at byte 20 is reported
  // as 500000.
  auto fw = [](uint8_t frev, uint8_t crev, uint8_t caps) {
    return DataTable(frev, crev, 108)
        .u32(20, 50000).u32(32, 120000).u32(40, 60000).u8(45, 12).u32(56, 64800).u8(60, 3)
        .u16(74, 2000).u16(76, 4000).u8(80, caps).u16(82, 2700).u16(86, 1350)
        .build();
  };
  // Memory entry (id 1): centre spread 25 gives 13; a single engine entry (id 2).
  const std::vector<uint8_t> internal =
      ss::internal(3, {ss::internal_entry(0, 25, 0, 1, 0x01), ss::internal_entry(0, 40, 0, 2, 0x00)});
  struct Case {
    uint8_t frev, crev, caps;
    bool valid;
    uint32_t mem_ss, eng_ss, disp_clk, gpu_pll;
  };
  // Bit 3 of the caps byte stands for memory clock spread and bit 4 for engine clock spread, each
  // giving a fixed 300. With the bit clear, format 2 consults the internal table instead: the
  // centre spread of 25 is halved and rounded up to 13. Revision 1.4 does not look there and
  // reports 0.
  const Case cases[] = {{1, 4, 0x00, true, 0, 0, 0, 0},
                        {1, 4, 0x18, true, 300, 300, 0, 0},
                        {2, 1, 0x00, true, 13, 0, 600000, 0},
                        {2, 1, 0x10, true, 13, 300, 600000, 0},
                        {2, 2, 0x08, true, 300, 0, 600000, 500000},
                        {2, 3, 0x00, false, 0, 0, 0, 0},
                        {1, 3, 0x00, false, 0, 0, 0, 0}};
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    for (const Case& c : cases) {
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTableFirmwareInfo, fw(c.frev, c.crev, c.caps)}, {kTableAsicSs, internal}})),
                nullptr);
      const dc_firmware_info& f = p.bios->fw_info;
      // An unknown revision does not stop the parser from being created. It clears the valid flag
      // and leaves the values at 0, which is why the spread and PLL checks below run for invalid
      // cases too.
      EXPECT_EQ(p.bios->fw_info_valid, c.valid) << int(c.frev) << "." << int(c.crev);
      if (c.valid) {
        EXPECT_EQ(f.crystal_frequency, 27000u);
        EXPECT_EQ(f.min_input_pxl_clk_pll_frequency, 20000u);
        EXPECT_EQ(f.max_input_pxl_clk_pll_frequency, 40000u);
        EXPECT_EQ(f.min_output_pxl_clk_pll_frequency, 648000u);
        EXPECT_EQ(f.max_output_pxl_clk_pll_frequency, 1200000u);
        // Format 1 has no such field, so the 1350 stored at byte 86 must be ignored there. Format
        // 2 scales it by 10 to 13500.
        EXPECT_EQ(f.external_clock_source_frequency_for_dp, c.frev == 2 ? 13500u : 0u);
        EXPECT_EQ(f.min_allowed_bl_level, c.frev == 2 ? 12 : 0);
        EXPECT_EQ(f.remote_display_config, c.crev == 2 ? 3 : 0);
      }
      EXPECT_EQ(f.memory_clk_ss_percentage, c.mem_ss);
      EXPECT_EQ(f.engine_clk_ss_percentage, c.eng_ss);
      EXPECT_EQ(f.default_display_engine_pll_frequency, c.disp_clk);
      EXPECT_EQ(f.smu_gpu_pll_output_freq, c.gpu_pll);
      p.destroy();
    }
  });
}

// Integrated system information, revisions 8 and 9.
TEST(DcBiosLegacyIntegrated, revision_8_fields_and_sorted_display_clocks) {
  // The offsets are those of content revision 8, and the values are mostly small distinct numbers,
  // so that a field read from a neighbour's place is noticed.
  DataTable t(1, 8, 512);
  t.u32(4, 20000).u32(8, 360000).u32(12, 53300);
  const uint32_t clocks[4] = {60000, 48000, 48000, 30000};   // descending, two equal
  // The pairs lie 8 bytes apart from byte 16, the voltage index first and its clock second. The
  // indexes 10 to 13 record the original order, which makes the sorting visible later.
  for (uint32_t i = 0; i < 4; i++) t.u32(16 + 8 * i, 10 + i).u32(20 + 8 * i, clocks[i]);
  t.u32(48, 0x11).u32(56, 0x22).u32(72, 0x33).u32(76, 0x44).u16(86, 0x55).u8(90, 5).u8(91, 2);
  // The engine clock list starts at byte 212 with 8 bytes per entry, so the entry at 244 is number
  // 4, the last one checked. Each has a 32-bit clock followed by the voltage index and the voltage
  // id.
  t.u32(212, 30000).u16(216, 1).u16(218, 2).u32(244, 90000);
  t.u32(252, 7).u32(260, 8).u32(264, 9).u32(268, 10).u16(274, 11).u16(276, 12).u16(278, 13).u16(280, 14);
  t.u16(282, 15).u16(284, 16).u16(286, 17).u16(308, 18).u8(310, 19).u8(312, 20).u8(318, 26).u32(320, 27);
  t.u32(344, 500).u32(348, 300).u32(352, 400).u32(356, 600).u16(368, 1100);
  // The GUID fills the 16 bytes from 376 to 391, and its first and last bytes are set to prove
  // both ends. The first display path follows directly at 392.
  t.u8(376, 0xA5).u8(391, 0x5A);
  t.u16(392, 0x0008).u16(394, 3).u16(396, 0x310C).u8(398, 1).u8(399, 2).u16(400, 0x2121).u8(402, 0x1B).u16(404, 9);
  t.u8(504, 0x77);
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(image_of(o, {{kTableIntegrated, t.build()}})), nullptr);
    const bios_integrated_info* info = p.bios->integrated_info;
    ASSERT_NE(info, nullptr);
    // The clocks come out ascending and scaled by 10, with each index moving along with its clock.
    // The two equal clocks keep their table order, 11 before 12, so the sort must not swap equal
    // entries.
    const uint32_t want_clk[4] = {300000, 480000, 480000, 600000}, want_idx[4] = {13, 11, 12, 10};
    for (uint32_t i = 0; i < 4; i++) {
      EXPECT_EQ(info->disp_clk_voltage[i].max_supported_clk, want_clk[i]);
      EXPECT_EQ(info->disp_clk_voltage[i].voltage_index, want_idx[i]);
    }
    EXPECT_EQ(info->boot_up_engine_clock, 200000u);
    EXPECT_EQ(info->dentist_vco_freq, 3600000u);
    EXPECT_EQ(info->boot_up_uma_clock, 533000u);
    EXPECT_EQ(info->boot_up_req_display_vector, 0x11u);
    EXPECT_EQ(info->gpu_cap_info, 0x22u);
    EXPECT_EQ(info->system_config, 0x33u);
    EXPECT_EQ(info->cpu_cap_info, 0x44u);
    EXPECT_EQ(info->ext_disp_conn_info_offset, 0x55u);
    EXPECT_EQ(info->memory_type, 5);
    EXPECT_EQ(info->uma_channel_number, 2);
    EXPECT_EQ(info->avail_s_clk[0].supported_s_clk, 300000u);
    EXPECT_EQ(info->avail_s_clk[0].voltage_index, 1u);
    EXPECT_EQ(info->avail_s_clk[0].voltage_id, 2u);
    EXPECT_EQ(info->avail_s_clk[4].supported_s_clk, 900000u);
    EXPECT_EQ(info->gmc_restore_reset_time, 7u);
    EXPECT_EQ(info->idle_n_clk, 8u);
    EXPECT_EQ(info->ddr_pll_power_up_time, 10u);
    EXPECT_EQ(info->pcie_clk_ss_type, 11u);
    EXPECT_EQ(info->lvds_ss_percentage, 12u);
    EXPECT_EQ(info->dvi_sspread_rate_in_10hz, 17u);
    EXPECT_EQ(info->lvds_max_slink_pclk, 18u);
    EXPECT_EQ(info->lvds_misc, 19u);
    EXPECT_EQ(info->lvds_pwr_seq[0], 20u);
    // Seven consecutive bytes, 312 to 318, hold the power sequence. Its first and last elements
    // are checked.
    EXPECT_EQ(info->lvds_pwr_seq[6], 26u);
    EXPECT_EQ(info->lcd_bit_depth_control_val, 27u);
    // The result is the smallest of the four values at bytes 344 to 356, here the second one, and
    // it is not scaled like the clocks above.
    EXPECT_EQ(info->minimum_n_clk, 300u);
    EXPECT_EQ(info->boot_up_nb_voltage, 1100u);
    EXPECT_EQ(info->ext_disp_conn_info.gu_id[0], 0xA5);
    EXPECT_EQ(info->ext_disp_conn_info.gu_id[15], 0x5A);
    EXPECT_EQ(info->ext_disp_conn_info.checksum, 0x77);
    const bios_ext_display_path& path = info->ext_disp_conn_info.path[0];
    EXPECT_EQ(path.device_tag, 8u);
    EXPECT_EQ(path.device_acpi_enum, 3u);
    EXPECT_EQ(gid(path.device_connector_id), 0x310Cu);
    EXPECT_EQ(path.ext_aux_ddc_lut_index, 1);
    EXPECT_EQ(path.ext_hpd_pin_lut_index, 2);
    // The ids inside a path go through the same conversion as those of the object tables: the
    // encoder 0x2121 becomes 0x2110, while the connector 0x310C stays as it is.
    EXPECT_EQ(gid(path.ext_encoder_obj_id), 0x2110u);
    EXPECT_EQ(path.channel_mapping, 0x1B);
    EXPECT_EQ(path.caps, 0);   // the legacy layout has none
    p.destroy();
  });
}

TEST(DcBiosLegacyIntegrated, other_revisions_give_none) {
  LegacyObjects o;
  o.connectors = {{DP, {}, {}}};
  on_machine([&] {
    // Revision 9 is accepted, and 7 and 10 on either side of the known pair are not. A refused
    // table leaves integrated_info null without making the creation fail.
    for (uint8_t crev : {7, 9, 10}) {
      Parser p;
      ASSERT_NE(p.create(image_of(o, {{kTableIntegrated, DataTable(1, crev, 512).u32(56, 1).build()}})), nullptr);
      EXPECT_EQ(p.bios->integrated_info != nullptr, crev == 9) << int(crev);
      p.destroy();
    }
  });
}

// Board layout from the generic objects' bracket records.
TEST(DcBiosLegacyLayout, slots_from_bracket_records) {
  // The connectors alternate between DP and HDMI, cycle through five type codes and are numbered
  // by position. Type 9 is included because the parser does not know it.
  auto conns = [](int n) {
    std::vector<BracketConnector> v;
    const uint8_t types[5] = {1, 4, 5, 6, 9};
    for (int i = 0; i < n; i++) v.push_back({uint16_t(i % 2 ? HDMI : DP), types[i % 5], uint8_t(i)});
    return v;
  };
  struct Case {
    std::vector<LegacyObject> generics;
    bios_parser_result r;
    uint32_t slots;
  };
  // The enum in the object id is the slot number: 0x7105 is slot 1 and 0x7205 slot 2. Slots are
  // gathered from 1 upwards until one is missing, so a lone slot 2 counts as no layout at all.
  const Case cases[] = {
      {{{0x7105, {}, {bracket_layout_record(10, 2, conns(5))}}}, BP_RESULT_OK, 1},
      {{{0x7105, {}, {bracket_layout_record(10, 2, conns(5))}}, {0x7205, {}, {bracket_layout_record(8, 1, conns(20))}}},
       BP_RESULT_OK, 2},
      {{{0x7205, {}, {bracket_layout_record(8, 1, conns(2))}}}, BP_RESULT_NORECORD, 0},   // slot 1 missing
      {{{0x7105, {}, {hpd_record(1, 1)}}}, BP_RESULT_NORECORD, 0},
      {{}, BP_RESULT_NORECORD, 0},
  };
  on_machine([&] {
    for (const Case& c : cases) {
      LegacyObjects o;
      o.connectors = {{DP, {}, {}}};
      o.generics = c.generics;
      Parser p;
      ASSERT_NE(p.create(image_of(o)), nullptr);
      bios_board_layout l{};
      // The preset 9 makes sure that a failed query still resets the count to 0, so that a caller
      // does not walk slots that were not filled.
      l.num_of_slots = 9;
      ASSERT_EQ(p.f()->get_board_layout_info(p.bios, &l), c.r);
      EXPECT_EQ(l.num_of_slots, c.slots);
      EXPECT_EQ(l.valid_num_of_slots, c.r == BP_RESULT_OK);
      if (c.slots >= 1) {
        EXPECT_EQ(l.slots[0].length, 10u);
        EXPECT_EQ(l.slots[0].width, 2u);
        ASSERT_EQ(l.slots[0].num_of_connectors, 5u);
        // Each row holds the expected type and length. The length is not in the record; it follows
        // from the type, for example 40 for type 1 and 9 for type 6. The unknown type 9 turns into
        // type 0 with a length of 30.
        const uint32_t kind[5][2] = {{1, 40}, {4, 16}, {5, 16}, {6, 9}, {0, 30}};
        for (uint32_t i = 0; i < 5; i++) {
          EXPECT_EQ(l.slots[0].connectors[i].connector_type, kind[i][0]);
          EXPECT_EQ(l.slots[0].connectors[i].length, kind[i][1]);
          EXPECT_EQ(l.slots[0].connectors[i].position, i);
          EXPECT_EQ(gid(l.slots[0].connectors[i].connector_id), uint32_t(i % 2 ? HDMI : DP));
        }
      }
      if (c.slots >= 1) EXPECT_EQ(l.slots[0].connectors[5].length, 0u);   // past the count: untouched
      if (c.slots == 2) {
        // A slot has room for 16 connectors while the record lists 20. The count must be clamped
        // together with the copying, or the loop would write past the array.
        EXPECT_EQ(l.slots[1].num_of_connectors, 16u);   // 20 clamped
        EXPECT_EQ(l.slots[2].length, 0u);
      }
      p.destroy();
    }
  });
  // A generic object past the table's count is not looked at.
  on_machine([] {
    LegacyObjects o;
    o.connectors = {{DP, {}, {}}};
    o.generics = {{0x7105, {}, {bracket_layout_record(10, 2, {{DP, 1, 0}})}}};
    Parser p;
    ASSERT_NE(p.create(image_of(o)), nullptr);
    bios_parser* bp = reinterpret_cast<bios_parser*>(p.bios);
    // Byte 16 of the object header holds the generic table's offset, and that table starts with
    // its object count. Setting the count to 0 leaves the object's bytes in place, so the parser
    // has to go by the count and not by what follows it.
    p.image[bp->object_info_tbl_offset + bios_rd16(bp->object_info_tbl + 16)] = 0;
    bios_board_layout l{};
    EXPECT_EQ(p.f()->get_board_layout_info(p.bios, &l), BP_RESULT_NORECORD);
    p.destroy();
  });
  std::vector<std::string> lines = on_machine([] {
    LegacyObjects o;
    o.crev = 2;   // no generic table at all
    o.connectors = {{DP, {}, {}}};
    Parser p;
    ASSERT_NE(p.create(image_of(o)), nullptr);
    bios_board_layout l{};
    // A header without a generic table ends in the same NORECORD as an empty one, so callers need
    // not tell the two apart.
    EXPECT_EQ(p.f()->get_board_layout_info(p.bios, &l), BP_RESULT_NORECORD);
    EXPECT_EQ(p.f()->get_board_layout_info(p.bios, nullptr), BP_RESULT_BADINPUT);
    p.destroy();
  });
  // The line is logged for a null output pointer, the one bad input in this run.
  EXPECT_TRUE(has_line(lines, "Invalid board_layout_info"));
}

}  // namespace dcbios_legacy
