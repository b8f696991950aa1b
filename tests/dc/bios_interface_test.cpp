// The BIOS parser interface: object-id conversion and comparison, the image
// bounds check, the choice of parser generation, destruction, the scratch
// register bits and the command slots without command tables.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/dc/bios_fixture.h"

namespace dcbios_iface {

using namespace dcbios;
using namespace orv;

// A legacy image with one connector, and a firmware-info image with one path.
inline Tables legacy_tables(uint8_t obj_frev = 1, uint8_t obj_crev = 3) {
  // The connector names 0x211E as its one source and the encoder list holds that same id, so the
  // link resolves inside the table. The default object table revision is 1.3, one that the legacy
  // parser accepts, which leaves a test free to vary just the ROM header.
  LegacyObjects o;
  o.frev = obj_frev;
  o.crev = obj_crev;
  o.connectors = {{0x3113, {0x211E}, {}}};
  o.encoders = {{0x211E, {}, {}}};
  return {{kTableObjects, legacy_object_header(o)}};
}
// A single path pairs connector 0x3113 with encoder 0x211E. The default content revision 4
// matters: the firmware-info parser refuses an object table of 1.3 and takes 1.4.
inline Tables firmware_tables(uint8_t obj_crev = 4) {
  DisplayObjectInfo o;
  o.crev = obj_crev;
  o.paths = {{0x3113, 0x211E}};
  return {{kTableObjects, display_object_info_table(o)}};
}

// A packed id holds the object id in its low byte, the enum in the next four bits and the type in
// the top four. 0x211E is thus id 0x1E, enum 1, type 2, and it converts to 0x210D: the id is
// renumbered while enum and type stay.
TEST(DcBiosObjectId, converts_bios_object_ids) {
  struct Case {
    uint16_t bios;
    uint32_t packed;   // id | enum << 8 | type << 12
  };
  // Two kinds of failure are kept apart. An unknown id within a known type becomes id 0 but keeps
  // enum and type, as 0x3106 gives 0x3100. A bad type or a zero enum clears the whole value to 0.
  // Type 7 comes out as type 5, so 0x7101 becomes 0x5102.
  const Case cases[] = {
      {0x1100, 0x1100},   // GPU, id 0 kept
      {0x2101, 0x2101},   {0x2105, 0x2105}, {0x210F, 0x2106}, {0x2112, 0x2107}, {0x2113, 0x2108},
      {0x2115, 0x2109},   {0x2116, 0x210A}, {0x2118, 0x210B}, {0x2119, 0x210C}, {0x211E, 0x210D},
      {0x221E, 0x220D},   {0x211F, 0x210E}, {0x2120, 0x210F}, {0x2121, 0x2110}, {0x2122, 0x2111},
      {0x2123, 0x2112},   {0x2125, 0x2114},
      {0x2124, 0x2100},   // encoder 36: id 0, enum and type kept
      {0x3101, 0x3101},   {0x3105, 0x3105}, {0x3106, 0x3100}, {0x310B, 0x3100}, {0x310C, 0x310C},
      {0x310D, 0x3100},   {0x310E, 0x310E}, {0x310F, 0x3100}, {0x3110, 0x3110}, {0x3111, 0x3100},
      {0x3112, 0x3112},   {0x3115, 0x3115}, {0x3116, 0x3100},
      {0x7101, 0x5102},   {0x7102, 0x5100}, {0x7103, 0x5101}, {0x7104, 0x5103}, {0x7105, 0x5100},
      {0x4101, 0x4100},   // routers: id 0
      {0x0101, 0},        {0x5101, 0},      {0x6101, 0},      // types 0, 5, 6: invalid
      {0x3013, 0},        // enum 0: invalid
      {0x3713, 0x3713},   // enum 7
  };
  on_machine([&] {
    for (const Case& c : cases)
      EXPECT_EQ(gid(bios_object_id_to_graphics_object_id(c.bios)), c.packed) << std::hex << c.bios;
  });
}

// Validity needs a nonzero enum and, for types 2 and 3, a nonzero id. Types 1 and 9 are valid with
// id 0, so 0x1100 and 0x9100 pass while 0x1000 and 0x9000 fail on their enum. Equality builds on
// validity, because an invalid id equals nothing.
TEST(DcBiosObjectId, validity_and_equality) {
  struct Case {
    uint32_t packed;
    bool valid;
  };
  const Case cases[] = {{0, false},      {0x1100, true},  {0x1000, false}, {0x9100, true}, {0x9000, false},
                        {0x2101, true},  {0x2100, false}, {0x2001, false}, {0x3113, true}, {0x5102, true}};
  for (const Case& c : cases) EXPECT_EQ(dal_graphics_object_id_is_valid(make_id(c.packed)), c.valid) << c.packed;
  std::vector<std::string> lines = on_machine([] {
    EXPECT_TRUE(dal_graphics_object_id_is_equal(make_id(0x3113), make_id(0x3113)));
    EXPECT_FALSE(dal_graphics_object_id_is_equal(make_id(0x3113), make_id(0x3213)));
    EXPECT_FALSE(dal_graphics_object_id_is_equal(make_id(0x3113), make_id(0x2113)));
    // Two identical ids still compare unequal when they are invalid. This is the one call here
    // with an invalid first argument, so the warning about 'id1' has to come from it.
    EXPECT_FALSE(dal_graphics_object_id_is_equal(make_id(0), make_id(0)));
    EXPECT_FALSE(dal_graphics_object_id_is_equal(make_id(0x3113), make_id(0x3100)));
  });
  EXPECT_TRUE(has_line(lines, "dal_graphics_object_id_is_equal: Warning: comparing invalid object 'id1'!"));
  EXPECT_TRUE(has_line(lines, "dal_graphics_object_id_is_equal: Warning: comparing invalid object 'id2'!"));
}

// Tags are single bits, and their order does not follow the enum numbers: 0x0040 is DFP 6 while
// 0x0080 is DFP 2. A tag with two bits set, such as 0x000A, matches no device. CRT tags are
// recognised only when the second argument allows them.
TEST(DcBiosObjectId, device_tags_to_device_ids) {
  struct Case {
    uint16_t tag;
    bool with_crt;
    uint16_t type, enum_id;
  };
  const Case cases[] = {{0x0001, true, DEVICE_TYPE_CRT, 1},  {0x0001, false, 0, 0},
                        {0x0010, true, DEVICE_TYPE_CRT, 2},  {0x0002, false, DEVICE_TYPE_LCD, 1},
                        {0x0020, false, DEVICE_TYPE_LCD, 2}, {0x0008, false, DEVICE_TYPE_DFP, 1},
                        {0x0080, false, DEVICE_TYPE_DFP, 2}, {0x0200, false, DEVICE_TYPE_DFP, 3},
                        {0x0400, false, DEVICE_TYPE_DFP, 4}, {0x0800, false, DEVICE_TYPE_DFP, 5},
                        {0x0040, false, DEVICE_TYPE_DFP, 6}, {0x0004, true, 0, 0},
                        {0x000A, true, 0, 0}};
  on_machine([&] {
    for (const Case& c : cases) {
      // The cases share one machine and its log keeps growing, so the length is taken before the
      // call. Without it, a line logged for an earlier unknown tag would count against a later
      // known one.
      const size_t before = sim::Machine::current()->board_lines().size();
      const device_id d = device_type_from_device_id(c.tag, c.with_crt);
      EXPECT_EQ(d.device_type, c.type) << c.tag;
      EXPECT_EQ(d.enum_id, c.enum_id) << c.tag;
      const std::vector<std::string> all = sim::Machine::current()->board_lines();
      const std::vector<std::string> lines(all.begin() + long(before), all.end());
      // Only an unknown tag is logged.
      EXPECT_EQ(has_line(lines, "device_type_from_device_id():"), c.type == 0) << c.tag;
    }
  });
}

// The range must lie wholly inside the image, and an empty range may start exactly at its end but
// not beyond, so 1024+0 passes and 1025+0 fails.
TEST(DcBiosImage, reads_only_inside_the_image) {
  uint8_t img[1024] = {};
  dc_bios b{};
  b.bios = img;
  b.bios_size = 1024;
  struct Case {
    uint32_t offset, size;
    bool inside;
  };
  // The last two cases guard against a wrapped sum: 0xFFFFFFFF + 2 is 1 in 32 bits, which would
  // look like a small range if the check simply added offset and size.
  const Case cases[] = {{0, 1024, true},        {0, 1025, false},         {1023, 1, true}, {1024, 0, true},
                        {1024, 1, false},       {1025, 0, false},         {512, 512, true}, {513, 512, false},
                        {0xFFFFFFFF, 2, false}, {2, 0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    const uint8_t* p = bios_get_image(&b, c.offset, c.size);
    EXPECT_EQ(p != nullptr, c.inside) << c.offset << "+" << c.size;
    if (p) EXPECT_EQ(p, img + c.offset);
  }
  // The size still says 1024 here, so the null result has to come from the missing image pointer
  // and not from the bounds.
  b.bios = nullptr;
  EXPECT_EQ(bios_get_image(&b, 0, 1), nullptr);
}

// The ROM header revision and the kind of object table vary independently. A legacy object table
// under header 2.2 or 3.3 gets no parser at all, while a display object table under 1.3, 2.1 or
// 3.1 is still taken by the legacy parser.
TEST(DcBiosCreate, rom_header_revision_picks_the_parser) {
  struct Case {
    uint8_t frev, crev;
    bool legacy_image;   // the tables of the legacy layout
    bool firmware;       // which parser should take it (none when neither)
    bool any;
  };
  const Case cases[] = {
      {1, 1, true, false, true},   {1, 3, true, false, true},   {2, 1, true, false, true},
      {3, 1, true, false, true},   {2, 2, true, false, false},  {3, 3, true, false, false},
      {2, 2, false, true, true},   {3, 3, false, true, true},
      // The firmware-info parser refuses these; the legacy one reads the
      // display object table as an object header of revision 1.4.
      {1, 3, false, false, true},  {2, 1, false, false, true},  {3, 1, false, false, true},
  };
  on_machine([&] {
    for (const Case& c : cases) {
      Parser p;
      const Tables t = c.legacy_image ? legacy_tables() : firmware_tables();
      dc_bios* b = p.create(dc_bios_image(t, c.frev, c.crev));
      ASSERT_EQ(b != nullptr, c.any) << int(c.frev) << "." << int(c.crev);
      if (!b) continue;
      // The pack_data_tables slot serves as the marker of the parser generation: the firmware-info
      // parser fills it and the legacy one leaves it null.
      EXPECT_EQ(b->funcs->pack_data_tables != nullptr, c.firmware);
      // Byte 2 of the image counts blocks of 512 bytes. The inner cast to uint8_t comes first
      // because char may be signed: a count of 0x80 must give 128 * 512 = 65536 and not a negative
      // product.
      EXPECT_EQ(b->bios_size, uint32_t(uint8_t(p.image[2])) * 512);
      EXPECT_EQ(b->ctx, &p.ctx);
      p.destroy();
      EXPECT_EQ(p.bios, nullptr);
    }
  });
}

TEST(DcBiosCreate, object_table_revision_gates_each_parser) {
  std::vector<std::string> lines = on_machine([] {
    struct Case {
      bool legacy;
      uint8_t frev, crev;
      bool ok;
    };
    const Case cases[] = {{true, 1, 0, false}, {true, 1, 1, true},  {true, 1, 2, true},  {true, 1, 3, true},
                          {true, 1, 4, true},  {true, 2, 1, false}, {true, 2, 3, false}, {false, 1, 3, false},
                          {false, 1, 4, true}, {false, 1, 5, true}, {false, 2, 4, false}};
    for (const Case& c : cases) {
      Parser p;
      // The lambda builds its own table because firmware_tables can vary the content revision
      // only, and the case 2.4 needs another format revision as well.
      const Tables t = c.legacy ? legacy_tables(c.frev, c.crev) : [&] {
        DisplayObjectInfo o;
        o.frev = c.frev;
        o.crev = c.crev;
        o.paths = {{0x3113, 0x211E}};
        return Tables{{kTableObjects, display_object_info_table(o)}};
      }();
      // The ROM header is fixed at 1.1 or 2.2 to suit the table's layout, so the object table
      // revision alone decides whether creation succeeds.
      EXPECT_EQ(p.create(dc_bios_image(t, c.legacy ? 1 : 2, c.legacy ? 1 : 2)) != nullptr, c.ok)
          << c.legacy << " " << int(c.frev) << "." << int(c.crev);
      // This also runs after a refused creation, when bios is null; the destroy call has to accept
      // that.
      p.destroy();
    }
  });
  EXPECT_TRUE(has_line(lines, "bios_parser_create():"));
}

TEST(DcBiosCreate, refuses_missing_input_and_images_without_objects) {
  on_machine([] {
    EXPECT_EQ(dal_bios_parser_create(nullptr, DCE_VERSION_11_0), nullptr);
    bp_init_data none{nullptr, nullptr};
    EXPECT_EQ(dal_bios_parser_create(&none, DCE_VERSION_11_0), nullptr);
    // One Parser can serve all the attempts below because each is expected to fail, which leaves
    // nothing to destroy between them.
    Parser p;
    EXPECT_EQ(p.create(dc_bios_image({}, 1, 1)), nullptr);   // no object header
    EXPECT_EQ(p.create(dc_bios_image({}, 2, 2)), nullptr);
    // A ROM header pointer past the image.
    std::string img = dc_bios_image(legacy_tables(), 1, 1);
    // The two bytes form the little-endian pointer 0xFFF0.
    img[0x48] = char(0xF0);
    img[0x49] = char(0xFF);
    EXPECT_EQ(p.create(img), nullptr);
    // An object header that starts inside the image but runs past its end.
    img = dc_bios_image(legacy_tables(), 1, 1);
    // The string keeps its full length. What shrinks is the size the parser derives from this
    // byte, 1 * 512, and its reads must stop at that claimed size even though more bytes follow in
    // memory.
    img[2] = 1;   // the image claims 512 bytes only: the master tables lie beyond
    EXPECT_EQ(p.create(img), nullptr);
  });
}

TEST(DcBiosDestroy, clears_the_pointer_and_names_a_missing_parser) {
  std::vector<std::string> lines = on_machine([] {
    Parser p;
    ASSERT_NE(p.create(dc_bios_image(legacy_tables(), 1, 1)), nullptr);
    // The slot is copied out first because p.bios is null after the first call, and the function
    // table could no longer be reached through it for the second.
    auto destroy = p.bios->funcs->bios_parser_destroy;
    destroy(&p.bios);
    EXPECT_EQ(p.bios, nullptr);
    destroy(&p.bios);   // nothing left: a debug line only
    dal_bios_parser_destroy(&p.bios);
  });
  EXPECT_TRUE(has_line(lines, "bios_parser_destroy():"));
}

// The scratch bits through the device's registers.
TEST(DcBiosScratch, accelerated_mode_and_critical_state_bits) {
  // The device and its register array are declared outside the machine run, so they outlive the
  // parser that reaches them through the context's driver_context.
  std::unique_ptr<zeduve_device> adev(new zeduve_device{});
  // The array has one element per 32-bit register and is indexed by register number, whereas
  // rmmio_size is given in bytes: 0x1000 registers make 0x4000.
  std::vector<uint32_t> regs(0x1000, 0);
  adev->rmmio = regs.data();
  adev->rmmio_size = uint32_t(regs.size() * 4);
  on_machine([&] {
    Parser p;
    p.ctx.driver_context = adev.get();
    ASSERT_NE(p.create(dc_bios_image(legacy_tables(), 1, 1)), nullptr);
    // Before the pool names the registers: nothing is read or written.
    EXPECT_FALSE(p.f()->is_accelerated_mode(p.bios));
    p.f()->set_scratch_critical_state(p.bios, true);
    for (uint32_t r : regs) EXPECT_EQ(r, 0u);

    // The displays are read from the first register, 0x5CC, and the mode and critical state bits
    // live in the second, 0x5CF. The parser keeps just a pointer to this struct, so it must stay
    // alive while the registers are used.
    const bios_scratch_registers sr = {0x5CC, 0x5CF};
    p.bios->regs = &sr;
    // Bits 31 and 0 stand in for unrelated state that each update must preserve. Accelerated mode
    // is bit 4 and the critical state bit 8, so the value goes to 0x80000011, then 0x80000111, and
    // returns to 0x80000001 once both are cleared.
    regs[0x5CF] = 0x80000001;
    EXPECT_FALSE(p.f()->is_accelerated_mode(p.bios));
    bios_set_scratch_acc_mode_change(p.bios, 1);
    EXPECT_EQ(regs[0x5CF], 0x80000011u);
    EXPECT_TRUE(p.f()->is_accelerated_mode(p.bios));
    p.f()->set_scratch_critical_state(p.bios, true);
    EXPECT_EQ(regs[0x5CF], 0x80000111u);
    bios_set_scratch_acc_mode_change(p.bios, 0);
    p.f()->set_scratch_critical_state(p.bios, false);
    EXPECT_EQ(regs[0x5CF], 0x80000001u);
    regs[0x5CC] = 0x12345678;
    // The low 16 bits are returned, so the upper half 0x1234 must not show.
    EXPECT_EQ(bios_get_vga_enabled_displays(p.bios), 0x5678u);
    p.destroy();
  });
}

// Neither parser carries command tables yet: every command slot answers
// failure and runs nothing.
TEST(DcBiosCommands, slots_without_command_tables_answer_failure) {
  on_machine([] {
    for (bool fw : {false, true}) {
      Parser p;
      ASSERT_NE(p.create(fw ? dc_bios_image(firmware_tables(), 2, 2) : dc_bios_image(legacy_tables(), 1, 1)),
                nullptr);
      const dc_vbios_funcs* f = p.f();
      // Null parameters are enough here, because a slot without a command table must answer before
      // it needs them.
      EXPECT_EQ(f->encoder_control(p.bios, nullptr), BP_RESULT_FAILURE);
      EXPECT_EQ(f->transmitter_control(p.bios, nullptr), BP_RESULT_FAILURE);
      EXPECT_EQ(f->enable_crtc(p.bios, 1, true), BP_RESULT_FAILURE);
      EXPECT_EQ(f->set_pixel_clock(p.bios, nullptr), BP_RESULT_FAILURE);
      EXPECT_EQ(f->set_dce_clock(p.bios, nullptr), BP_RESULT_FAILURE);
      EXPECT_EQ(f->program_crtc_timing(p.bios, nullptr), BP_RESULT_FAILURE);
      EXPECT_EQ(f->enable_disp_power_gating(p.bios, 1, 1), BP_RESULT_FAILURE);
      if (fw) {
        // Some slots are absent instead of failing, and which ones depends on the parser. A caller
        // shared by both generations has to test these pointers before calling through them.
        EXPECT_EQ(f->adjust_pixel_clock, nullptr);
        EXPECT_EQ(f->enable_spread_spectrum_on_ppll, nullptr);
        EXPECT_EQ(f->program_clock, nullptr);
        EXPECT_EQ(f->enable_lvtma_control(p.bios, 1, 0), BP_RESULT_FAILURE);
        EXPECT_EQ(f->pack_data_tables(p.bios, nullptr), 0);
      } else {
        EXPECT_EQ(f->adjust_pixel_clock(p.bios, nullptr), BP_RESULT_FAILURE);
        EXPECT_EQ(f->enable_spread_spectrum_on_ppll(p.bios, nullptr, true), BP_RESULT_FAILURE);
        EXPECT_EQ(f->program_clock(p.bios, nullptr), BP_RESULT_FAILURE);
        EXPECT_EQ(f->pack_data_tables, nullptr);
        EXPECT_EQ(f->get_lttpr_caps, nullptr);
      }
      p.destroy();
    }
  });
}

}  // namespace dcbios_iface
