// The firmware-info BIOS parser: display paths and their records, GPIO
// pins, firmware clocks, spread spectrum, integrated and VRAM information,
// LTTPR, golden table, latencies, panel and board layout.
#include <gtest/gtest.h>

#include <array>

#include "tests/dc/bios_fixture.h"

namespace dcbios_fw {

using namespace dcbios;
using namespace orv;
using sim::atom::DataTable;

// Path tables hold encoder ids in the firmware's numbering and the parser answers in its own:
// UNIPHY 0x211E comes back as 0x210D and UNIPHY1 0x2120 is asked for as 0x210F. Connector ids pass
// through unchanged. The top hex digit is the object type, 2 for an encoder and 3 for a connector.
constexpr uint16_t DP = 0x3113, HDMI = 0x310C, DVI_D = 0x3103, EDP = 0x3114, UNIPHY = 0x211E, UNIPHY1 = 0x2120;

// Builds the image from the path description plus the caller's extra tables. The map is taken by
// value, so adding to it leaves the caller's copy alone.
inline std::string fw_image(const DisplayObjectInfo& o, Tables more = {}) {
  // Assigned last, so an object table already in the map would be replaced by the one built from
  // the description.
  more[kTableObjects] = display_object_info_table(o);
  return dc_bios_image(more, 2, 2);
}

// GPIO pin table entries {32-bit register, bit shift, mask shift, GPIO id}.
inline std::vector<uint8_t> pins(const std::vector<std::array<uint32_t, 3>>& entries, uint8_t crev = 1) {
  // A 4-byte header, then 8 bytes an entry: two entries make 20 bytes. Callers give three numbers
  // an entry (register, bit shift, GPIO id); the mask-shift byte at 9 + 8 * i is not written.
  DataTable t(2, crev, uint16_t(4 + 8 * entries.size()));
  for (size_t i = 0; i < entries.size(); i++)
    t.u32(uint32_t(4 + 8 * i), entries[i][0]).u8(uint32_t(8 + 8 * i), uint8_t(entries[i][1])).u8(uint32_t(10 + 8 * i), uint8_t(entries[i][2]));
  return t.build();
}

// Four paths that differ in what they lack, so that bad input and a missing record can be told
// apart: DP has the full set of records, HDMI has no encoder, DVI-D has just a five-byte
// capability record, and eDP is complete but lies past the path count.
inline DisplayObjectInfo board() {
  DisplayObjectInfo o;
  // The devices of DP, eDP and DVI-D. HDMI's 0x0080 is left out on purpose of the later support
  // query, which must answer false for the second DFP.
  o.device_support = 0x0008 | 0x0002 | 0x0001;
  o.paths = {{DP, UNIPHY, 0x0008,
              {i2c_record(0x90, 0xA0), hpd_record(0x10, 1), Record{23, 5, 3, 0, 0}, connector_caps_record(0x3)},
              {encoder_caps_record32(0x10F)}},
             {HDMI, 0, 0x0080, {hpd_record(0x11, 1)}, {}},
             {DVI_D, UNIPHY1, 0x0001, {Record{23, 5, 3, 0, 0}}, {}},
             {EDP, 0x2121, 0x0002, {hpd_record(0x12, 1)}, {}}};
  o.number_of_path = 3;   // the eDP path is never looked at
  return o;
}

TEST(DcBiosFwPaths, connectors_sources_and_records) {
  // The I2C record names pin 0x90 and DP's hot-plug record names pin 0x10. The I2C query has to
  // find its pin here to answer with a register.
  const std::string img = fw_image(board(), {{kTableGpioPin, pins({{0x1970, 0, 0x90}, {0x196D, 8, 0x10}})}});
  // The lines gathered while the body runs are handed back, so the log can be checked after the
  // parser is gone.
  std::vector<std::string> lines = on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(img, DCN_VERSION_2_0), nullptr);
    const dc_vbios_funcs* f = p.f();
    ASSERT_NE(f->pack_data_tables, nullptr);   // the firmware-info parser
    EXPECT_EQ(f->get_connectors_number(p.bios), 2);
    EXPECT_EQ(gid(f->get_connector_id(p.bios, 0)), DP);
    EXPECT_EQ(gid(f->get_connector_id(p.bios, 1)), 0u);   // no encoder
    EXPECT_EQ(gid(f->get_connector_id(p.bios, 2)), DVI_D);
    EXPECT_EQ(gid(f->get_connector_id(p.bios, 3)), 0u);   // beyond the paths

    // An id that no path holds, so that an answer which leaves the output alone can be told from
    // one that clears it.
    graphics_object_id src = make_id(0x5555);
    // The source of an encoder is the GPU object 0x1100, and the source of a connector is its
    // encoder, so two queries walk a path from the connector back to the GPU.
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(0x210D), 0, &src), BP_RESULT_OK);
    EXPECT_EQ(gid(src), 0x1100u);
    // Index 7 still yields the one encoder: the index does not select among sources here.
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(DP), 7, &src), BP_RESULT_OK);
    EXPECT_EQ(gid(src), 0x210Du);
    // Set again because the query before it wrote 0x210D; without this the unchanged case could
    // not be seen.
    src = make_id(0x5555);
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(0x2110), 0, &src), BP_RESULT_OK);   // no path: unchanged
    EXPECT_EQ(gid(src), 0x5555u);
    // The eDP path and its encoder lie beyond the path count.
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(EDP), 0, &src), BP_RESULT_OK);
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(0x2110), 0, &src), BP_RESULT_OK);
    EXPECT_EQ(gid(src), 0x5555u);
    // Type 4 is neither encoder nor connector and is refused, unlike an unknown encoder or
    // connector, which gets OK with the output untouched.
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(0x4101), 0, &src), BP_RESULT_BADINPUT);
    EXPECT_EQ(f->get_src_obj(p.bios, make_id(DP), 0, nullptr), BP_RESULT_BADINPUT);

    bios_hpd_info hpd{};
    ASSERT_EQ(f->get_hpd_info(p.bios, make_id(DP), &hpd), BP_RESULT_OK);
    EXPECT_EQ(hpd.hpd_int_gpio_uid, 0x10);
    EXPECT_EQ(hpd.hpd_active, 1);
    // A connector outside the counted paths is bad input, while a counted path that merely lacks
    // the record gives no record. The I2C queries below keep the same distinction.
    EXPECT_EQ(f->get_hpd_info(p.bios, make_id(EDP), &hpd), BP_RESULT_BADINPUT);   // path 4 of 3
    EXPECT_EQ(f->get_hpd_info(p.bios, make_id(DVI_D), &hpd), BP_RESULT_NORECORD);

    bios_i2c_info i2c{};
    i2c.data_a_register_index = 77;
    ASSERT_EQ(f->get_i2c_info(p.bios, make_id(DP), &i2c), BP_RESULT_OK);
    EXPECT_TRUE(i2c.hw_assist);
    EXPECT_EQ(i2c.line, 0u);
    EXPECT_EQ(i2c.engine_id, 1u);
    EXPECT_EQ(i2c.slave_address, 0xA0u);
    EXPECT_EQ(i2c.clk_a_register_index, 0x1970u);
    EXPECT_EQ(i2c.data_a_register_index, 77u);   // left as it was
    bios_i2c_info gen{};
    // The low byte of the object id is looked up in the pin table directly, without a path: 0x90
    // is there, 0x91 in the next query but one is not.
    EXPECT_EQ(f->get_i2c_info(p.bios, make_id(0x5190), &gen), BP_RESULT_OK);   // a generic object: its id
    EXPECT_EQ(gen.clk_a_register_index, 0x1970u);
    EXPECT_EQ(f->get_i2c_info(p.bios, make_id(0x5191), &gen), BP_RESULT_NORECORD);
    EXPECT_EQ(f->get_i2c_info(p.bios, make_id(HDMI), &gen), BP_RESULT_NORECORD);
    EXPECT_EQ(f->get_i2c_info(p.bios, make_id(EDP), &gen), BP_RESULT_BADINPUT);

    bios_device_tag tag{};
    // HDMI is found by its connector id although it has no encoder and is listed as id 0 above.
    // Index 5 makes no difference, as a path carries one device tag: 0x0080 is the second DFP,
    // 0x0008 the first.
    ASSERT_EQ(f->get_device_tag(p.bios, make_id(HDMI), 5, &tag), BP_RESULT_OK);
    EXPECT_EQ(tag.dev_id.device_type, DEVICE_TYPE_DFP);
    EXPECT_EQ(tag.dev_id.enum_id, 2);
    EXPECT_EQ(tag.raw_device_tag, 0x0080);
    EXPECT_EQ(tag.acpi_device, 0u);
    ASSERT_EQ(f->get_device_tag(p.bios, make_id(DVI_D), 0, &tag), BP_RESULT_OK);   // CRT bits: unknown here
    EXPECT_EQ(tag.dev_id.device_type, DEVICE_TYPE_UNKNOWN);
    EXPECT_EQ(tag.raw_device_tag, 0x0001);
    EXPECT_EQ(f->get_device_tag(p.bios, make_id(EDP), 0, &tag), BP_RESULT_BADINPUT);

    bios_encoder_cap cap{};
    ASSERT_EQ(f->get_encoder_cap_info(p.bios, make_id(0x210D), &cap), BP_RESULT_OK);
    // 0x10F sets bits 0 to 3 and bit 8, five bits for the five flags expected.
    EXPECT_EQ(cap.bits, BIOS_ENCODER_CAP_DP_HBR2_CAP | BIOS_ENCODER_CAP_DP_HBR2_EN | BIOS_ENCODER_CAP_DP_HBR3_EN |
                            BIOS_ENCODER_CAP_HDMI_6GB_EN | BIOS_ENCODER_CAP_DP_IS_USB_C);
    EXPECT_EQ(f->get_encoder_cap_info(p.bios, make_id(0x210F), &cap), BP_RESULT_NORECORD);

    bios_connector_caps caps{};
    ASSERT_EQ(f->get_disp_connector_caps_info(p.bios, make_id(DP), &caps), BP_RESULT_OK);   // size-5 record skipped
    EXPECT_EQ(caps.bits, BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY | BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY_BL);
    // This is the query that shows the five-byte record is skipped. Its value 3 is the same as in
    // DP's proper record, so DP's answer alone could not tell which of the two was read.
    EXPECT_EQ(f->get_disp_connector_caps_info(p.bios, make_id(DVI_D), &caps), BP_RESULT_NORECORD);
    EXPECT_EQ(f->get_disp_connector_caps_info(p.bios, make_id(DP), nullptr), BP_RESULT_BADINPUT);

    // Answered from the device support mask, not from the paths: 0x0008 and 0x0002 are set, and
    // 0x0080 is clear although the HDMI path uses it.
    EXPECT_TRUE(f->is_device_id_supported(p.bios, {DEVICE_TYPE_DFP, 1}));
    EXPECT_TRUE(f->is_device_id_supported(p.bios, {DEVICE_TYPE_LCD, 1}));
    EXPECT_FALSE(f->is_device_id_supported(p.bios, {DEVICE_TYPE_CRT, 1}));   // CRT has no mask here
    EXPECT_FALSE(f->is_device_id_supported(p.bios, {DEVICE_TYPE_DFP, 2}));
    // The count is 1 even though this image was given no display-controller or SMU table to take a
    // spread from.
    EXPECT_EQ(f->get_ss_entry_number(p.bios, AS_SIGNAL_TYPE_HDMI), 1u);
    p.destroy();
  });
  EXPECT_TRUE(has_line(lines, "device_type_from_device_id():"));
  EXPECT_TRUE(has_line(lines, "bios_parser_get_device_tag():"));
}

// A path count above the eight paths the table holds reads those eight.
TEST(DcBiosFwPaths, a_path_count_above_eight_reads_eight) {
  DisplayObjectInfo o;
  // The modulo binds tighter than the addition, so the enumeration digit runs from 1 to 7 and the
  // eighth path repeats 0x3113. Every path has an encoder, so all eight count, duplicate included.
  for (int i = 0; i < 8; i++) o.paths.push_back({uint16_t(0x3113 + (i << 8) % 0x700), UNIPHY, 0, {}, {}});
  o.number_of_path = 200;
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(fw_image(o)), nullptr);
    EXPECT_EQ(p.f()->get_connectors_number(p.bios), 8);
    EXPECT_EQ(gid(p.f()->get_connector_id(p.bios, 8)), 0u);
    p.destroy();
  });
}

TEST(DcBiosFwGpio, pin_table_cases) {
  struct Case {
    std::vector<uint8_t> table;
    uint32_t id;
    bios_parser_result r;
  };
  // A header with no entries, 4 bytes in all. It is reported as a bad table, not as a missing pin.
  std::vector<uint8_t> small = pins({});
  // In order: found, id not present, a shift of 32 that does not fit a 32-bit mask, an unsupported
  // content revision, a table without entries, and no table at all. Only a well-formed table of a
  // known revision can answer that there is no record.
  const Case cases[] = {{pins({{0x200, 4, 0x20}}), 0x20, BP_RESULT_OK},
                        {pins({{0x200, 4, 0x20}}), 0x21, BP_RESULT_NORECORD},
                        {pins({{0x200, 32, 0x20}}), 0x20, BP_RESULT_BADBIOSTABLE},
                        {pins({{0x200, 4, 0x20}}, 2), 0x20, BP_RESULT_UNSUPPORTED},
                        {small, 0x20, BP_RESULT_BADBIOSTABLE},
                        {{}, 0x20, BP_RESULT_BADBIOSTABLE}};
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  on_machine([&] {
    for (const Case& c : cases) {
      Tables t;
      // An empty vector stands for an image without the table, which differs from a table that has
      // a header and no entries.
      if (!c.table.empty()) t[kTableGpioPin] = c.table;
      Parser p;
      ASSERT_NE(p.create(fw_image(o, t)), nullptr);
      bios_gpio_pin_info pin{};
      EXPECT_EQ(p.f()->get_gpio_pin_info(p.bios, c.id, &pin), c.r);
      if (c.r == BP_RESULT_OK) {
        // The masks are derived from the entry: shift 4 gives mask 1 << 4 = 16, and the two
        // companion masks are one less than their values, 0x200 - 1 = 0x1FF and 16 - 1 = 15.
        EXPECT_EQ(pin.offset, 0x200u);
        EXPECT_EQ(pin.offset_mask, 0x1FFu);
        EXPECT_EQ(pin.mask, 16u);
        EXPECT_EQ(pin.mask_mask, 15u);
      }
      p.destroy();
    }
  });
}

// Firmware clocks: the crystal's default by SMU information revision.
namespace clocks {

// Clocks are stored in units of 10 kHz, so 60000 is read as 600000 kHz and 87500 as 875000 kHz.
// Byte 49 always holds the OEM I2C id 0x95, while the feature byte at 48 decides whether it is
// reported.
inline std::vector<uint8_t> fw(uint8_t crev, uint8_t i2c_feature = 0) {
  return DataTable(3, crev, 72).u32(8, 60000).u32(12, 87500).u8(48, i2c_feature).u8(49, 0x95).build();
}
// Also in 10 kHz units: the reference clock at 12, the I2C engine clock at 14 (1000 becomes 10000
// kHz) and the DP PHY clock at 36 (8100 becomes 81000 kHz). A reference of 0 leaves the crystal to
// its default.
inline std::vector<uint8_t> dce(uint8_t crev, uint16_t ref) {
  return DataTable(4, crev, 84).u16(12, ref).u16(14, 1000).u16(36, 8100).build();
}
// The word at 56 is the engine clock for firmware information 3.3: 120000 becomes 1200000 kHz,
// clearly apart from the 600000 kHz of the firmware table itself.
inline std::vector<uint8_t> smu(uint8_t crev) { return DataTable(3, crev, 92).u32(56, 120000).build(); }

}  // namespace clocks

TEST(DcBiosFwClocks, crystal_engine_clock_and_oem_i2c) {
  struct Case {
    uint8_t fw_crev;
    int smu_crev;   // < 0: no SMU information
    uint16_t ref;
    uint8_t i2c_feature;
    bool valid;
    uint32_t crystal, engine;
    bool oem;
  };
  // A nonzero reference wins over the default: 2500 gives 25000 kHz even with SMU 3.3, whose
  // default is 100000. With reference 0 and SMU 3.1 or no SMU table, the clocks stay valid but the
  // crystal is 0. Firmware information 3.1 takes the engine clock from its own table and ignores
  // the OEM I2C feature bit.
  const Case cases[] = {
      {3, 3, 0, 0, true, 100000, 1200000, false},  {3, 2, 0, 2, true, 27000, 1200000, true},
      {3, 1, 0, 0, true, 0, 0, false},             {3, -1, 0, 0, true, 0, 0, false},
      {3, 3, 2500, 0, true, 25000, 1200000, false}, {1, 3, 0, 2, true, 27000, 600000, false},
      {4, 1, 4800, 0, true, 48000, 0, false},      {5, 3, 0, 0, false, 0, 0, false},
  };
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  on_machine([&] {
    for (const Case& c : cases) {
      Tables t = {{kTableFirmwareInfo, clocks::fw(c.fw_crev, c.i2c_feature)}, {kTableDceInfo, clocks::dce(1, c.ref)}};
      if (c.smu_crev >= 0) t[kTableSmuInfo] = clocks::smu(uint8_t(c.smu_crev));
      Parser p;
      ASSERT_NE(p.create(fw_image(o, t)), nullptr);
      const dc_firmware_info& f = p.bios->fw_info;
      ASSERT_EQ(p.bios->fw_info_valid, c.valid) << int(c.fw_crev) << " " << c.smu_crev;
      if (!c.valid) continue;
      EXPECT_EQ(f.crystal_frequency, c.crystal) << int(c.fw_crev) << " " << c.smu_crev;
      EXPECT_EQ(f.default_engine_clk, c.engine);
      EXPECT_EQ(f.default_memory_clk, 875000u);
      EXPECT_EQ(f.dp_phy_ref_clk, 81000u);
      EXPECT_EQ(f.i2c_engine_refclk, 10000u);
      EXPECT_EQ(f.oem_i2c_present, c.oem);
      // The id must be 0 when the feature bit is clear, although the table still holds 0x95.
      EXPECT_EQ(f.oem_i2c_obj_id, c.oem ? 0x95 : 0);
      EXPECT_EQ(f.smu_gpu_pll_output_freq, 0u);   // no SMU clock command in the image
      p.destroy();
    }
    // Without the display-controller information the clocks are not valid;
    // nor with a firmware-info table of format revision 2.
    Parser p;
    ASSERT_NE(p.create(fw_image(o, {{kTableFirmwareInfo, clocks::fw(3)}})), nullptr);
    EXPECT_FALSE(p.bios->fw_info_valid);
    p.destroy();
    std::vector<uint8_t> fw2 = clocks::fw(3);
    // Byte 2 of a table header is the format revision and byte 3 the content revision. The
    // display-controller table is supplied this time, so the changed revision is what makes the
    // clocks invalid.
    fw2[2] = 2;
    ASSERT_NE(p.create(fw_image(o, {{kTableFirmwareInfo, fw2}, {kTableDceInfo, clocks::dce(1, 0)}})), nullptr);
    EXPECT_FALSE(p.bios->fw_info_valid);
    p.destroy();
  });
}

TEST(DcBiosFwSpread, display_controller_and_smu_spreads) {
  // Each signal has a percentage, a rate in 10 Hz units and a mode byte, where 1 means centre
  // spread. The three sets differ in every percentage and rate, so reading a neighbour's slot
  // shows up.
  const std::vector<uint8_t> dce41 = DataTable(4, 1, 56)
                                         .u16(16, 10).u16(18, 3000).u8(28, 1)
                                         .u16(20, 20).u16(22, 3100).u8(29, 0)
                                         .u16(24, 30).u16(26, 3200).u8(30, 1)
                                         .build();
  std::vector<uint8_t> dce42 = dce41;
  // Same bytes under another content revision, so any difference in the results comes from how the
  // revision is handled and not from the data.
  dce42[3] = 2;
  std::vector<uint8_t> dce45 = dce41;
  dce45[3] = 5;
  // DisplayPort takes the mode at 7 and the percentage at 12; XGMI takes the mode at 6 and the
  // percentage at 84. Both share the rate at 14, hence 33000 in either case.
  const std::vector<uint8_t> smu = DataTable(3, 3, 92).u8(6, 1).u8(7, 0).u16(12, 40).u16(14, 3300).u16(84, 50).build();
  struct Case {
    std::vector<uint8_t> dce;
    bool with_smu;
    as_signal_type signal;
    bios_parser_result r;
    uint32_t pct, range;
    bool centre;
  };
  // Revision 4.1 reads DisplayPort from its own table and needs the SMU table for XGMI alone.
  // Revision 4.2 reads DisplayPort from the SMU table and fails without it even for HDMI, whose
  // values are in its own table. A missing display-controller table counts as unsupported, not as
  // a bad table.
  const Case cases[] = {
      {dce41, false, AS_SIGNAL_TYPE_DVI, BP_RESULT_OK, 10, 30000, true},
      {dce41, false, AS_SIGNAL_TYPE_HDMI, BP_RESULT_OK, 20, 31000, false},
      {dce41, false, AS_SIGNAL_TYPE_DISPLAY_PORT, BP_RESULT_OK, 30, 32000, true},
      {dce41, true, AS_SIGNAL_TYPE_XGMI, BP_RESULT_OK, 50, 33000, true},
      {dce41, false, AS_SIGNAL_TYPE_XGMI, BP_RESULT_BADBIOSTABLE, 0, 0, false},
      {dce41, false, AS_SIGNAL_TYPE_LVDS, BP_RESULT_UNSUPPORTED, 0, 0, false},
      {dce42, true, AS_SIGNAL_TYPE_DISPLAY_PORT, BP_RESULT_OK, 40, 33000, false},
      {dce42, true, AS_SIGNAL_TYPE_HDMI, BP_RESULT_OK, 20, 31000, false},
      {dce42, false, AS_SIGNAL_TYPE_HDMI, BP_RESULT_BADBIOSTABLE, 0, 0, false},
      {dce42, true, AS_SIGNAL_TYPE_XGMI, BP_RESULT_UNSUPPORTED, 0, 0, false},
      {dce45, true, AS_SIGNAL_TYPE_DVI, BP_RESULT_UNSUPPORTED, 0, 0, false},
      {{}, true, AS_SIGNAL_TYPE_DVI, BP_RESULT_UNSUPPORTED, 0, 0, false},
  };
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  on_machine([&] {
    for (const Case& c : cases) {
      Tables t;
      if (!c.dce.empty()) t[kTableDceInfo] = c.dce;
      if (c.with_smu) t[kTableSmuInfo] = smu;
      Parser p;
      ASSERT_NE(p.create(fw_image(o, t)), nullptr);
      bios_ss_info ss{};
      // Set beforehand to show that the query replaces the flags rather than adding to them: an
      // edge spread must come back as 0.
      ss.flags = BIOS_SS_STEP_AND_DELAY_VALID | BIOS_SS_CENTRE_SPREAD;
      // Index 3 gives the same entry as any other would have to: there is one spread per signal.
      ASSERT_EQ(p.f()->get_spread_spectrum_info(p.bios, c.signal, 3, &ss), c.r) << int(c.signal);
      if (c.r == BP_RESULT_OK) {
        EXPECT_EQ(ss.spread_spectrum_percentage, c.pct);
        EXPECT_EQ(ss.spread_spectrum_range, c.range);
        EXPECT_EQ(ss.flags, c.centre ? BIOS_SS_CENTRE_SPREAD : 0u);
        EXPECT_EQ(ss.spread_percentage_divider, 1000u);
        EXPECT_EQ(ss.target_clock_range, 0xFFFFFFFFu);
      }
      EXPECT_EQ(p.f()->get_spread_spectrum_info(p.bios, c.signal, 0, nullptr), BP_RESULT_BADINPUT);
      p.destroy();
    }
  });
}

TEST(DcBiosFwDceInfo, lttpr_golden_table_and_latencies) {
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  // Capability bit 0x20 is LTTPR support and 0x40 is interop. The word at 68 is the golden table's
  // offset, 84 here, just past the fixed part, and the word at 70 is its version.
  auto dce44 = [](uint8_t caps, uint16_t golden_version) {
    DataTable t(4, 4, 84 + 128);
    t.u8(4, caps).u32(56, 100).u32(60, 200).u32(64, 300).u16(68, 84).u16(70, golden_version);
    // Distinct values, so that a shifted or swapped word is noticed. Ten are written and the first
    // nine are compared.
    for (uint32_t i = 0; i < 10; i++) t.u32(84 + 4 * i, 0x1000 + i);
    return t.build();
  };
  const std::vector<uint8_t> smu = DataTable(3, 3, 92).build();
  on_machine([&] {
    struct Lttpr {
      std::vector<uint8_t> dce;
      bios_parser_result r;
      uint8_t caps, interop;
    };
    // 0x60 sets both bits and the next two cases one each, so the two queries cannot be mixed up.
    // Content revision 5, format revision 3 and a missing table are all unsupported.
    const Lttpr cases[] = {{dce44(0x60, 1), BP_RESULT_OK, 1, 1},
                           {DataTable(4, 1, 56).u8(4, 0x20).build(), BP_RESULT_OK, 1, 0},
                           {DataTable(4, 3, 56).u8(4, 0x40).build(), BP_RESULT_OK, 0, 1},
                           {DataTable(4, 5, 56).u8(4, 0x60).build(), BP_RESULT_UNSUPPORTED, 9, 9},
                           {DataTable(3, 1, 56).u8(4, 0x60).build(), BP_RESULT_UNSUPPORTED, 9, 9},
                           {{}, BP_RESULT_UNSUPPORTED, 9, 9}};
    for (const Lttpr& c : cases) {
      Tables t = {{kTableSmuInfo, smu}};
      if (!c.dce.empty()) t[kTableDceInfo] = c.dce;
      Parser p;
      ASSERT_NE(p.create(fw_image(o, t)), nullptr);
      // Neither 0 nor 1, so the unsupported cases show that the outputs are left alone.
      uint8_t caps = 9, interop = 9;
      EXPECT_EQ(p.f()->get_lttpr_caps(p.bios, &caps), c.r);
      EXPECT_EQ(p.f()->get_lttpr_interop(p.bios, &interop), c.r);
      EXPECT_EQ(caps, c.caps);
      EXPECT_EQ(interop, c.interop);
      EXPECT_EQ(p.f()->get_lttpr_caps(p.bios, nullptr), BP_RESULT_BADINPUT);
      p.destroy();
    }

    Parser p;
    // The latencies lie in the display-controller table, yet the query also needs the SMU table to
    // be present, as the next image shows by leaving it out.
    ASSERT_NE(p.create(fw_image(o, {{kTableDceInfo, dce44(0, 1)}, {kTableSmuInfo, smu}})), nullptr);
    ASSERT_EQ(p.f()->get_atom_dc_golden_table(p.bios), BP_RESULT_OK);
    EXPECT_EQ(p.bios->golden_table_version, 1u);
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(p.bios->golden_table[i], 0x1000 + i);
    bios_soc_bb_info bb{};
    ASSERT_EQ(p.f()->get_soc_bb_info(p.bios, &bb), BP_RESULT_OK);
    EXPECT_EQ(bb.dram_clock_change_latency_100ns, 100u);
    EXPECT_EQ(bb.dram_sr_exit_latency_100ns, 200u);
    EXPECT_EQ(bb.dram_sr_enter_exit_latency_100ns, 300u);
    EXPECT_EQ(p.f()->get_soc_bb_info(p.bios, nullptr), BP_RESULT_BADINPUT);
    p.destroy();

    ASSERT_NE(p.create(fw_image(o, {{kTableDceInfo, dce44(0, 2)}})), nullptr);
    EXPECT_EQ(p.f()->get_atom_dc_golden_table(p.bios), BP_RESULT_UNSUPPORTED);
    // A refused golden table must not leave its version behind, since the field would then
    // announce data that was not read.
    EXPECT_EQ(p.bios->golden_table_version, 0u);
    EXPECT_EQ(p.f()->get_soc_bb_info(p.bios, &bb), BP_RESULT_BADBIOSTABLE);   // no SMU information
    p.destroy();

    // The SMU table is present here, so it is content revision 3 that makes both queries
    // unsupported.
    ASSERT_NE(p.create(fw_image(o, {{kTableDceInfo, DataTable(4, 3, 84).build()}, {kTableSmuInfo, smu}})), nullptr);
    EXPECT_EQ(p.f()->get_atom_dc_golden_table(p.bios), BP_RESULT_UNSUPPORTED);
    EXPECT_EQ(p.f()->get_soc_bb_info(p.bios, &bb), BP_RESULT_UNSUPPORTED);
    p.destroy();
  });
}

TEST(DcBiosFwVram, channel_count_and_width_by_revision) {
  struct Case {
    uint8_t frev, crev;
    uint16_t size;
    uint32_t at;
    uint32_t channels, width;
  };
  // The byte at the given offset is the channel count and the next one the width as a power of two
  // in bits: 6 gives 64 bits, 8 bytes. The pair moves from 48 to 38 in revision 2.5. Unknown
  // revisions leave both fields 0, and the parser is still created.
  const Case cases[] = {{2, 3, 856, 48, 2, 8},  {2, 4, 984, 48, 2, 8}, {2, 5, 1368, 38, 2, 8},
                        {2, 6, 1368, 38, 0, 0}, {1, 3, 856, 48, 0, 0}};
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  on_machine([&] {
    for (const Case& c : cases) {
      Parser p;
      ASSERT_NE(p.create(fw_image(o, {{kTableVramInfo, DataTable(c.frev, c.crev, c.size).u8(c.at, 2).u8(c.at + 1, 6).build()}})),
                nullptr);
      EXPECT_EQ(p.bios->vram_channels, c.channels) << int(c.crev);
      EXPECT_EQ(p.bios->vram_channel_width_bytes, c.width);
      p.destroy();
    }
    // An exponent of 35 is taken modulo 32: 8 bits, one byte.
    Parser p;
    ASSERT_NE(p.create(fw_image(o, {{kTableVramInfo, DataTable(2, 3, 856).u8(48, 1).u8(49, 35).build()}})), nullptr);
    EXPECT_EQ(p.bios->vram_channel_width_bytes, 1u);
    p.destroy();
  });
}

TEST(DcBiosFwIntegrated, revisions_and_layouts) {
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  // The 1.11 and 1.12 layout. Fields get distinct values so that one read from the wrong offset
  // does not pass.
  auto v111 = [](uint8_t crev) {
    DataTable t(1, crev, 1024);
    t.u32(8, 0x11).u32(12, 0x22).u32(16, 0x33).u16(24, 25).u16(34, 35).u16(38, 0x39).u8(42, 4).u8(43, 2).u8(54, 0x54);
    // The external connection block starts at 60 with its GUID; the first path's tag is at +16,
    // its connector at +20, its capabilities at +28 and the checksum at +128. The 2.x layout has
    // the same block at 132.
    t.u8(60, 0xAA).u16(76, 0x0008).u16(80, 0x3113).u16(88, 0x5).u8(188, 0xC5);
    // DP0's retimer claims 12 and 5 registers; DP1's 2 and 1.
    std::vector<uint8_t> r0 = {0x70, 12, 5};
    // Twelve pairs after the 3-byte head fill the set's 27 bytes exactly: nine normal pairs (18
    // bytes) and three 6 Gbps pairs (6 bytes). Claimed counts of 12 and 5 must be cut to 9 and 3.
    for (int i = 0; i < 12; i++) r0.insert(r0.end(), {uint8_t(i), uint8_t(0x80 + i)});
    t.bytes(484, r0);
    t.bytes(484 + 27, {0x71, 2, 1, 1, 0x10, 2, 0x20});
    // The 6 Gbps pairs sit at a fixed 3 + 9 * 2 = 21 bytes into the set, however few normal pairs
    // are in use.
    t.bytes(484 + 27 + 21, {7, 0x70});
    return t.build();
  };
  // The 2.x layout, with one panel block from 32 and another from 64. The retimer set at 732 is
  // read for revision 2.1 alone; 2.2 and 2.3 must report zeros despite the bytes being there.
  auto v2 = [](uint8_t crev, uint16_t size) {
    DataTable t(2, crev, size);
    t.u32(8, 0x11).u8(26, 6).u8(27, 4).u8(30, 0x30).u16(32, 200).u16(34, 25).u16(36, 3000);
    t.bytes(44, {1, 2, 3, 4, 5}).u16(64, 0x1234).u16(66, 26).u16(68, 3100).bytes(76, {6, 7, 8, 9, 10});
    t.u8(132, 0xBB).u16(148, 0x0080).u16(152, 0x310C).u8(260, 0xD6);
    t.bytes(732, {0x72, 1, 0, 5, 0x50});
    return t.build();
  };
  on_machine([&] {
    struct Case {
      std::vector<uint8_t> table;
      bool present;
    };
    // Revisions next to the supported ones. The parser is still created, and a null pointer is how
    // it says there is no integrated information.
    const Case none[] = {{v111(13), false}, {v111(10), false}, {v2(4, 1024), false}, {DataTable(1, 8, 512).build(), false}};
    for (const Case& c : none) {
      Parser p;
      ASSERT_NE(p.create(fw_image(o, {{kTableIntegrated, c.table}})), nullptr);
      EXPECT_EQ(p.bios->integrated_info != nullptr, c.present);
      p.destroy();
    }
    for (uint8_t crev : {11, 12}) {
      Parser p;
      ASSERT_NE(p.create(fw_image(o, {{kTableIntegrated, v111(crev)}})), nullptr);
      const bios_integrated_info* i = p.bios->integrated_info;
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(i->gpu_cap_info, 0x11u);
      EXPECT_EQ(i->system_config, 0x22u);
      EXPECT_EQ(i->cpu_cap_info, 0x33u);
      EXPECT_EQ(i->lvds_ss_percentage, 25u);
      EXPECT_EQ(i->dvi_sspread_rate_in_10hz, 35u);
      EXPECT_EQ(i->lvds_misc, 0x39u);
      EXPECT_EQ(i->memory_type, 4);
      EXPECT_EQ(i->uma_channel_number, 2);
      EXPECT_EQ(i->dp_ss_control, 0x54u);
      EXPECT_EQ(i->ext_disp_conn_info.gu_id[0], 0xAA);
      EXPECT_EQ(i->ext_disp_conn_info.path[0].device_tag, 8u);
      EXPECT_EQ(gid(i->ext_disp_conn_info.path[0].device_connector_id), DP);
      EXPECT_EQ(i->ext_disp_conn_info.path[0].caps, 5);
      EXPECT_EQ(i->ext_disp_conn_info.checksum, 0xC5);
      const bios_hdmi_retimer_set& r0 = i->dp_retimer_set[0];
      EXPECT_EQ(r0.i2c_slave_addr, 0x70);
      ASSERT_EQ(r0.reg_num, 9);
      ASSERT_EQ(r0.reg_num_6g, 3);
      for (int k = 0; k < 9; k++) EXPECT_EQ(r0.reg_settings[k].value, 0x80 + k);
      // The 6 Gbps pairs follow the nine pairs in the image.
      EXPECT_EQ(r0.reg_settings_6g[0].index, 9);
      const bios_hdmi_retimer_set& r1 = i->dp_retimer_set[1];
      EXPECT_EQ(r1.reg_num, 2);
      EXPECT_EQ(r1.reg_settings[1].value, 0x20);
      EXPECT_EQ(r1.reg_settings[2].value, 0);   // past the count: zero
      EXPECT_EQ(r1.reg_settings_6g[0].index, 7);
      // The 1.x layout fills no panel block, so it stays zero.
      EXPECT_EQ(i->edp1_info.backlight_pwm_hz, 0);
      p.destroy();
    }
    for (uint8_t crev : {1, 2, 3}) {
      Parser p;
      ASSERT_NE(p.create(fw_image(o, {{kTableIntegrated, v2(crev, crev == 1 ? 1088 : 1024)}})), nullptr);
      const bios_integrated_info* i = p.bios->integrated_info;
      ASSERT_NE(i, nullptr) << int(crev);
      EXPECT_EQ(i->gpu_cap_info, 0x11u);
      EXPECT_EQ(i->memory_type, 6);
      EXPECT_EQ(i->uma_channel_number, 4);
      EXPECT_EQ(i->dp_ss_control, 0x30u);
      EXPECT_EQ(i->edp1_info.backlight_pwm_hz, 200);
      EXPECT_EQ(i->edp1_info.ss_percentage, 25);
      EXPECT_EQ(i->edp1_info.ss_rate_10hz, 3000);
      EXPECT_EQ(i->edp1_info.power_seq[0], 1);
      EXPECT_EQ(i->edp1_info.power_seq[4], crev == 1 ? 5 : 0x34);   // 2.2 layout: low byte of the word at 64
      EXPECT_EQ(i->edp2_info.backlight_pwm_hz, 0x1234);
      EXPECT_EQ(i->edp2_info.ss_rate_10hz, 3100);
      EXPECT_EQ(i->edp2_info.power_seq[4], 10);
      EXPECT_EQ(i->ext_disp_conn_info.gu_id[0], 0xBB);
      EXPECT_EQ(gid(i->ext_disp_conn_info.path[0].device_connector_id), HDMI);
      EXPECT_EQ(i->ext_disp_conn_info.checksum, 0xD6);
      EXPECT_EQ(i->dp_retimer_set[0].i2c_slave_addr, crev == 1 ? 0x72 : 0);
      EXPECT_EQ(i->dp_retimer_set[0].reg_settings[0].value, crev == 1 ? 0x50 : 0);
      p.destroy();
    }
  });
}

TEST(DcBiosFwPanel, revision_2_1_timing) {
  DisplayObjectInfo o;
  o.paths = {{EDP, UNIPHY}};
  // The pixel clock is in 10 kHz units: 14850 becomes 148500 kHz. The flag word 0x01B3 sets bits
  // 0, 1, 4, 5, 7 and 8; bits 4, 5 and 7 are the two replications and interlace.
  auto lcd = [](uint8_t frev, uint8_t crev, uint8_t receiver) {
    return DataTable(frev, crev, 92)
        .u16(4, 14850).u16(6, 1920).u16(8, 280).u16(10, 1080).u16(12, 45).u16(14, 88).u16(16, 44).u16(18, 4)
        .u16(20, 5).u8(26, 1).u8(27, 1).u16(28, 0x01B3).u8(43, 9).u8(59, receiver)
        .build();
  };
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(fw_image(o, {{kTableLcdInfo, lcd(2, 1, 2)}})), nullptr);
    bios_panel_info info{};
    ASSERT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_OK);
    EXPECT_EQ(info.lcd_timing.pixel_clk, 148500u);
    EXPECT_EQ(info.lcd_timing.horizontal_addressable, 1920u);
    EXPECT_EQ(info.lcd_timing.vertical_sync_width, 5u);
    EXPECT_EQ(info.lcd_timing.vertical_border, 1u);
    // Cut-offs and double clock are not taken; bit 1 set (horizontal sync
    // negative), bit 2 clear (vertical sync positive).
    EXPECT_EQ(info.lcd_timing.misc, PANEL_MISC_V_SYNC_POLARITY | PANEL_MISC_H_REPLICATION_BY2 |
                                        PANEL_MISC_V_REPLICATION_BY2 | PANEL_MISC_INTERLACE);
    EXPECT_EQ(info.ss_id, 0u);
    // A flag, not a copy: the receiver byte at 59 is 2 and the answer is 1.
    EXPECT_EQ(info.is_edp_to_lvds, 1);
    EXPECT_EQ(p.f()->get_embedded_panel_info(p.bios, nullptr), BP_RESULT_BADINPUT);
    p.destroy();
    // An unsupported revision and an absent table give the same failure, so a caller cannot tell
    // them apart from the result.
    for (auto t : {lcd(1, 3, 0), lcd(2, 2, 0)}) {
      ASSERT_NE(p.create(fw_image(o, {{kTableLcdInfo, t}})), nullptr);
      EXPECT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_FAILURE);
      p.destroy();
    }
    ASSERT_NE(p.create(fw_image(o)), nullptr);
    EXPECT_EQ(p.f()->get_embedded_panel_info(p.bios, &info), BP_RESULT_FAILURE);
    p.destroy();
  });
}

TEST(DcBiosFwLayout, slots_from_the_bracket_paths) {
  DisplayObjectInfo o;
  // The second bracket is listed before the first on purpose. Slots follow the bracket id, not the
  // order of the paths, so 0x7105 with length 9 must become slot 0 and 0x7205 slot 1.
  o.paths = {{DP, UNIPHY},
             {0x7205, 0, 0, {bracket_layout_record(7, 1, {{HDMI, 4, 2}})}, {}},
             {0x7105, 0, 0, {bracket_layout_record(9, 2, {{DP, 1, 1}, {DVI_D, 6, 3}})}, {}}};
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(fw_image(o)), nullptr);
    bios_board_layout l{};
    ASSERT_EQ(p.f()->get_board_layout_info(p.bios, &l), BP_RESULT_OK);
    ASSERT_EQ(l.num_of_slots, 2u);
    EXPECT_EQ(l.slots[0].length, 9u);
    ASSERT_EQ(l.slots[0].num_of_connectors, 2u);
    EXPECT_EQ(gid(l.slots[0].connectors[1].connector_id), DVI_D);
    // The connector has no length of its own in the record; it takes that of its slot.
    EXPECT_EQ(l.slots[0].connectors[1].length, 9u);
    EXPECT_EQ(l.slots[1].width, 1u);
    EXPECT_EQ(l.slots[1].connectors[0].connector_type, 4u);
    EXPECT_TRUE(l.valid_connector_lengths);
    // The bracket paths carry no encoder, so they count as no connector.
    EXPECT_EQ(p.f()->get_connectors_number(p.bios), 1);
    p.destroy();
  });
}

// Pin entries past the table's stated size are not looked at, by the pin
// query nor by the I2C records.
TEST(DcBiosFwGpio, entries_end_at_the_stated_size) {
  std::vector<uint8_t> t = pins({{0x200, 4, 0x20}, {0x1970, 0, 0x90}});
  // Both entries make 4 + 2 * 8 = 20 bytes; stating 12 ends the table right after id 0x20. The
  // bytes of id 0x90, which DP's I2C record refers to, are still present, so a reader that ignored
  // the size would find them.
  t[0] = 12;   // one entry stated; the second follows in the image
  on_machine([&] {
    Parser p;
    ASSERT_NE(p.create(fw_image(board(), {{kTableGpioPin, t}})), nullptr);
    bios_gpio_pin_info pin{};
    EXPECT_EQ(p.f()->get_gpio_pin_info(p.bios, 0x20, &pin), BP_RESULT_OK);
    EXPECT_EQ(p.f()->get_gpio_pin_info(p.bios, 0x90, &pin), BP_RESULT_NORECORD);
    bios_i2c_info i2c{};
    EXPECT_EQ(p.f()->get_i2c_info(p.bios, make_id(DP), &i2c), BP_RESULT_NORECORD);
    p.destroy();
    // Without a pin table the I2C record is skipped as well.
    ASSERT_NE(p.create(fw_image(board())), nullptr);
    EXPECT_EQ(p.f()->get_i2c_info(p.bios, make_id(DP), &i2c), BP_RESULT_NORECORD);
    p.destroy();
  });
}

// Display-controller information 4.3 and 4.4 take DisplayPort's spread from
// the SMU information too.
TEST(DcBiosFwSpread, revisions_3_and_4_read_like_revision_2) {
  // DisplayPort's mode byte at 7 is 1 here, so centre spread is checked from this table too.
  const std::vector<uint8_t> smu = DataTable(3, 3, 92).u8(7, 1).u16(12, 45).u16(14, 3300).build();
  DisplayObjectInfo o;
  o.paths = {{DP, UNIPHY}};
  on_machine([&] {
    for (uint8_t crev : {3, 4}) {
      Parser p;
      // DVI's percentage is the one spread value written to the display-controller table, so
      // DisplayPort's 45 can come from the SMU table alone while DVI's 11 still comes from this
      // one.
      ASSERT_NE(p.create(fw_image(o, {{kTableDceInfo, DataTable(4, crev, 84).u16(16, 11).build()}, {kTableSmuInfo, smu}})),
                nullptr);
      bios_ss_info ss{};
      ASSERT_EQ(p.f()->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DISPLAY_PORT, 0, &ss), BP_RESULT_OK);
      EXPECT_EQ(ss.spread_spectrum_percentage, 45u);
      EXPECT_EQ(ss.flags, BIOS_SS_CENTRE_SPREAD);
      ASSERT_EQ(p.f()->get_spread_spectrum_info(p.bios, AS_SIGNAL_TYPE_DVI, 0, &ss), BP_RESULT_OK);
      EXPECT_EQ(ss.spread_spectrum_percentage, 11u);
      p.destroy();
    }
  });
}

}  // namespace dcbios_fw
