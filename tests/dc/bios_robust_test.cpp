// Damaged images: every query of both parsers stays inside the image, whose
// copy here ends exactly at the size the image claims (the address sanitizer
// sees a read past it).
#include <gtest/gtest.h>

#include <random>

#include "tests/dc/bios_fixture.h"

namespace dcbios_robust {

using namespace dcbios;
using namespace orv;
using sim::atom::DataTable;

// Builds the tables for the first image. The records refer to one another so that an undamaged
// lookup has somewhere to go: connector 0x3113 names encoder 0x211E, which names 0x1101, and the
// bracket layout lists both connectors. Keep these ids in step when editing, or queries stop early
// and cover less.
inline Tables legacy_rich() {
  LegacyObjects o;
  o.device_support = 0x0FFF;
  o.connectors = {{0x3113, {0x211E}, {i2c_record(0x90, 0xA0), hpd_record(0x10, 1), device_tag_record({{1, 8}})}},
                  {0x310C, {0x2120}, {i2c_record(0x91, 0), hpd_record(0x11, 1)}}};
  o.encoders = {{0x211E, {0x1101}, {encoder_caps_record16(0xE)}}, {0x2120, {0x1101}, {}}};
  o.generics = {{0x7105, {}, {bracket_layout_record(10, 2, {{0x3113, 1, 0}, {0x310C, 4, 1}})}}};
  // Offsets inside the tables must agree with the data placed there. In the LCD table the word at
  // 32 holds 76, which is where the record bytes start, and the 84-byte table has room for them.
  // The two pin entries carry ids 0x10 and 0x11, the same ids the connectors' hpd records use.
  return {{kTableObjects, legacy_object_header(o)},
          {kTableGpioI2c, gpio_i2c_table_of({gpio_i2c_record(0, 0x90), gpio_i2c_record(1, 0x91)})},
          {kTableGpioPin, DataTable(1, 1, 12).u16(4, 0x100).u8(6, 3).u8(7, 0x10).u16(8, 0x101).u8(10, 4).u8(11, 0x11).build()},
          {kTableLcdInfo, DataTable(1, 3, 84).u16(4, 6500).u16(32, 76).bytes(76, {5, 0, 4, 0, 3, 0xFF}).build()},
          {kTablePpllSs, DataTable(1, 2, 132).u16(4, 25).u8(9, 0xF1).build()},
          {kTableAsicSs, DataTable(3, 1, 28).u8(12, 4).u8(24, 1).build()},
          {kTableFirmwareInfo, DataTable(2, 2, 108).u16(82, 2700).build()},
          {kTableIntegrated, DataTable(1, 8, 512).u32(20, 100).build()}};
}

// Counterpart for the second image, where one path entry ties connector 0x3113 to encoder 0x211E
// directly. The bracket layout hangs on a path of its own with a zero encoder and a zero device
// tag.
inline Tables firmware_rich() {
  DisplayObjectInfo o;
  o.device_support = 0x0FFF;
  o.paths = {{0x3113, 0x211E, 8, {i2c_record(0x90, 0xA0), hpd_record(0x10, 1), connector_caps_record(1)}, {encoder_caps_record32(0xF)}},
             {0x7105, 0, 0, {bracket_layout_record(10, 2, {{0x3113, 1, 0}})}, {}}};
  // The table at kTableDceInfo stores 84 in its word at 68, and the table is sized 84 + 128 so
  // that 128 bytes follow that offset.
  return {{kTableObjects, display_object_info_table(o)},
          {kTableGpioPin, DataTable(2, 1, 12).u32(4, 0x100).u8(8, 3).u8(10, 0x90).build()},
          {kTableLcdInfo, DataTable(2, 1, 92).u16(4, 6500).build()},
          {kTableFirmwareInfo, DataTable(3, 3, 72).build()},
          {kTableDceInfo, DataTable(4, 4, 84 + 128).u16(68, 84).u16(70, 1).build()},
          {kTableSmuInfo, DataTable(3, 3, 92).build()},
          {kTableVramInfo, DataTable(2, 3, 856).build()},
          {kTableIntegrated, DataTable(2, 1, 1088).build()}};
}

// Every query slot the parser has, with a few ids.
inline void query_all(dc_bios* b) {
  // Results are ignored on purpose, since damaged tables have no right answer; what counts is
  // which memory the calls touch.
  const dc_vbios_funcs* f = b->funcs;
  // Both images hold 0x3113, only the first has connector 0x310C, and the remaining ids are in
  // neither builder, so searches that run to the end of a list are exercised too.
  const uint32_t ids[] = {0x3113, 0x310C, 0x210D, 0x210F, 0x5190, 0x1100, 0};
  f->get_connectors_number(b);
  // The bound is fixed rather than taken from the returned count, so indexes past the two
  // connectors of the first image are asked for as well.
  for (uint8_t i = 0; i < 4; i++) f->get_connector_id(b, i);
  for (uint32_t id : ids) {
    graphics_object_id g = make_id(id), src{};
    bios_i2c_info i2c{};
    bios_hpd_info hpd{};
    bios_device_tag tag{};
    bios_encoder_cap cap{};
    f->get_src_obj(b, g, 0, &src);
    f->get_i2c_info(b, g, &i2c);
    f->get_hpd_info(b, g, &hpd);
    f->get_device_tag(b, g, 0, &tag);
    f->get_encoder_cap_info(b, g, &cap);
    // Slots tested for null here and below are optional; the others are called unconditionally, so
    // a parser must fill them.
    if (f->get_disp_connector_caps_info) {
      bios_connector_caps caps{};
      f->get_disp_connector_caps_info(b, g, &caps);
    }
  }
  for (uint32_t s = 0; s <= 6; s++) {
    bios_ss_info ss{};
    f->get_spread_spectrum_info(b, as_signal_type(s), 0, &ss);
    f->get_spread_spectrum_info(b, as_signal_type(s), 1, &ss);
    f->get_ss_entry_number(b, as_signal_type(s));
  }
  bios_panel_info panel{};
  f->get_embedded_panel_info(b, &panel);
  // The first image's pin table holds 0x10 and 0x11, the second's holds 0x90, so before damage
  // each image sees both a hit and a miss.
  for (uint32_t g : {0x10u, 0x11u, 0x90u}) {
    bios_gpio_pin_info pin{};
    f->get_gpio_pin_info(b, g, &pin);
  }
  f->is_device_id_supported(b, {DEVICE_TYPE_DFP, 1});
  bios_board_layout layout{};
  f->get_board_layout_info(b, &layout);
  if (f->get_atom_dc_golden_table) f->get_atom_dc_golden_table(b);
  if (f->get_soc_bb_info) {
    bios_soc_bb_info bb{};
    f->get_soc_bb_info(b, &bb);
  }
  uint8_t v = 0;
  if (f->get_lttpr_caps) f->get_lttpr_caps(b, &v);
  if (f->get_lttpr_interop) f->get_lttpr_interop(b, &v);
}

TEST(DcBiosRobust, damaged_images_are_read_only_inside_their_size) {
  const std::string images[2] = {dc_bios_image(legacy_rich(), 1, 1), dc_bios_image(firmware_rich(), 2, 2)};
  on_machine([&] {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    int parsed[2] = {0, 0};
    for (int round = 0; round < 300; round++) {
      const int which = round % 2;
      // A fresh copy each round keeps damage from piling up.
      std::string s = images[which];
      // Damage a few bytes of the tables (from the master tables on) and
      // sometimes the size byte.
      const int hits = 1 + int(rng() % 12);
      // Hits start at 0x400, so the size byte at offset 2 changes only in the next step.
      for (int h = 0; h < hits; h++) s[0x400 + rng() % (s.size() - 0x400 - 1)] = char(rng());
      // Gives 3 to 31 units of 512 bytes, that is 1536 to 15872 bytes, so the image may claim less
      // or more than was built.
      if (rng() % 4 == 0) s[2] = char(3 + rng() % 29);
      const size_t claimed = size_t(uint8_t(s[2])) * 512;
      // An exact-sized copy: nothing of the string lies behind the image.
      std::unique_ptr<uint8_t[]> img(new uint8_t[claimed]);
      // A smaller claim cuts the tables off, leaving offsets that point past the buffer; a larger
      // one is padded with zeros so no uninitialised bytes reach the parser.
      memcpy(img.get(), s.data(), claimed < s.size() ? claimed : s.size());
      if (claimed > s.size()) memset(img.get() + s.size(), 0, claimed - s.size());
      dc_context ctx{};
      bp_init_data init{&ctx, img.get()};
      dc_bios* b = dal_bios_parser_create(&init, DCE_VERSION_11_2);
      // Refusing a damaged image is a valid outcome.
      if (!b) continue;
      parsed[which]++;
      query_all(b);
      // The parser is destroyed while the image and context it was given are still alive.
      dal_bios_parser_destroy(&b);
      EXPECT_EQ(b, nullptr);
    }
    // Most damaged images still parse, so the queries ran on them.
    EXPECT_GT(parsed[0], 50);
    // Each parser gets 150 of the 300 rounds and is counted separately, so one cannot hide that
    // the other rejected nearly everything.
    EXPECT_GT(parsed[1], 50);
  });
}

}  // namespace dcbios_robust
