// The classic buses, pins, display objects, spread spectrum, divider and
// voltage command tables, voltage objects and the memory controller's
// register table: every revision branch, absent tables, and images whose
// walks would not end.
#include "tests/vbios/atom_harness.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_connector.h"

using namespace sim::atom;

// A namespace of its own: the folder compiles as one unit, and the readers
// tests have file-local helpers of the same names.
namespace vbios_tables {
namespace {

// Register file behind both callbacks, shared by every Dev in the file. Reading through operator[]
// creates a zero entry, so a test that must prove a register was left untouched asks regs.count()
// instead. open() clears the map, so opening a second Dev also discards what the first one wrote.
std::map<uint32_t, uint32_t> regs;   // by dword
// The callbacks get a byte address and the map is keyed by dword, so a table that writes register
// 0x100 arrives here as byte 0x400 and lands in regs[0x100].
uint32_t rd(orv::zeduve_device*, uint32_t byte) { return regs[byte / 4]; }
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) { regs[byte / 4] = v; }

// Owns one device together with the image bytes it reads. The device's bios pointer points into
// the string's buffer, so the pointer that open() returns is good only while this Dev lives.
struct Dev {
  std::unique_ptr<orv::zeduve_device> d{new orv::zeduve_device()};
  std::string image;
  // Builds the image and attaches it to the device before zeduve_atomrom_init runs. The init
  // result is checked with EXPECT because gtest's ASSERT macros return void and this function
  // returns a pointer.
  orv::zeduve_device* open(const Image& img, bool apu = false) {
    image = img.build();
    // Each opened device starts from an empty register file, so values left by an earlier loop
    // pass cannot satisfy a later check.
    regs.clear();
    d->asic_type = orv::CHIP_ZUVADIV;
    // The APU bit is or-ed into the chip type. The spread spectrum test depends on it: table 30 is
    // consulted with the bit set and ignored without it.
    d->flags = orv::CHIP_ZUVADIV | (apu ? orv::ZEDUVE_IS_APU : 0);
    d->bios = reinterpret_cast<uint8_t*>(image.data());
    d->bios_size = uint32_t(image.size());
    d->rmmio_size = 0;
    // Register traffic from the command tables comes back through these two functions, which is
    // how the tests see the parameters a table was given.
    d->pcie_rreg = rd;
    d->pcie_wreg = wr;
    EXPECT_EQ(orv::zeduve_atomrom_init(d.get()), 0);
    return d.get();
  }
  ~Dev() {
    orv::zeduve_atomrom_fini(d.get());
    // The bytes belong to the string, not to the device. Members are destroyed in reverse order,
    // so image goes before d; clearing the pointer here keeps the device from holding a dangling
    // address while it is destroyed.
    d->bios = nullptr;
  }
};

// Builds an image from data and command tables keyed by table index. An index left out of the maps
// is an absent table, so with({}) gives the image for the "no table" cases.
Image with(std::map<int, std::vector<uint8_t>> data, std::map<int, std::vector<uint8_t>> cmd = {}) {
  Image img;
  img.data_tables = std::move(data);
  img.command_tables = std::move(cmd);
  return img;
}

// A GPIO I2C record: register offsets base..base+7, bit numbers bit0..bit0+7.
std::vector<uint8_t> i2c_rec(uint8_t id, uint16_t base, uint8_t bit0) {
  // Bytes 0 to 15 hold eight little-endian register offsets, byte 16 the id, bytes 17 to 24 the
  // eight bit numbers, and the last two stay 0. With base 0x1900, i = 4 writes 0x04 and 0x19 to
  // bytes 8 and 9.
  std::vector<uint8_t> r(27);
  for (int i = 0; i < 8; i++) {
    r[2 * i] = uint8_t(base + i);
    r[2 * i + 1] = uint8_t((base + i) >> 8);
    r[17 + i] = uint8_t(bit0 + i);
  }
  r[16] = id;
  return r;
}

std::vector<uint8_t> i2c_table(const std::vector<std::vector<uint8_t>>& recs) {
  // A 4-byte header is followed by packed 27-byte records, with no count stored. Record i starts
  // at 4 + 27 * i, so the number of records has to follow from the table's size.
  DataTable t(1, 1, uint16_t(4 + 27 * recs.size()));
  for (size_t i = 0; i < recs.size(); i++) t.bytes(uint32_t(4 + 27 * i), recs[i]);
  return t.build();
}

// Both the error marker and the text must be on the same line; an error with other words, or the
// same words logged at another level, does not count.
bool error_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find("*ERROR*") != std::string::npos && l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

// Looks records up by id in both pin tables. It covers the first match among duplicates, ids that
// are not there, unusable register or bit values, a cut-off record and missing tables.
TEST(ClassicBuses, i2c_and_gpio_records) {
  at::on_machine([] {
    Dev dev;
    // Both tables end with a partial record that is not read.
    std::vector<uint8_t> i2c = i2c_table({i2c_rec(0x91, 0x1900, 0), i2c_rec(0xA0, 0x1A00, 8), i2c_rec(0x33, 0, 32),
                                          i2c_rec(0x91, 0x1F00, 0)});
    // One byte short of a full record. Its id at byte 16 is intact, so a reader that checked less
    // than the full 27 bytes would find 0x55.
    std::vector<uint8_t> partial = i2c_rec(0x55, 0x1B00, 0);
    partial.resize(26);
    // The four whole records end at 4 + 4 * 27 = 112. The short one is put there and makes the
    // table 138 bytes, where a fifth whole record would need 139.
    i2c = DataTable(1, 1, 0).bytes(0, i2c).bytes(uint32_t(i2c.size()), partial).build();
    // A GPIO pin takes 4 bytes: 16-bit register, bit number, id. The first is id 7 at register
    // 0x196D, bit 16; the second is id 9 at 0x1970 with bit 40, which does not fit a 32-bit mask.
    auto* a = dev.open(with({{10, i2c},
                             {12, DataTable(1, 1, 12).u16(4, 0x196D).u8(6, 16).u8(7, 7).u16(8, 0x1970).u8(10, 40)
                                      .u8(11, 9).build()}}));
    orv::zeduve_i2c_bus_rec r = orv::zeduve_atomrom_lookup_i2c_gpio(a, 0x91);
    EXPECT_TRUE(r.valid);
    EXPECT_TRUE(r.hw_capable);
    EXPECT_FALSE(r.mm_i2c);
    EXPECT_EQ(r.i2c_id, 0x91);
    // Offsets in record order: clock mask, enable, Y, A, then the data lines.
    EXPECT_EQ(r.mask_clk_reg, 0x1900u) << "the first record with the id";
    EXPECT_EQ(r.en_clk_reg, 0x1901u);
    EXPECT_EQ(r.y_clk_reg, 0x1902u);
    EXPECT_EQ(r.a_clk_reg, 0x1903u);
    EXPECT_EQ(r.mask_data_reg, 0x1904u);
    EXPECT_EQ(r.en_data_reg, 0x1905u);
    EXPECT_EQ(r.y_data_reg, 0x1906u);
    EXPECT_EQ(r.a_data_reg, 0x1907u);
    EXPECT_EQ(r.mask_clk_mask, 1u << 0);
    EXPECT_EQ(r.en_clk_mask, 1u << 1);
    EXPECT_EQ(r.y_clk_mask, 1u << 2);
    EXPECT_EQ(r.a_clk_mask, 1u << 3);
    EXPECT_EQ(r.mask_data_mask, 1u << 4);
    EXPECT_EQ(r.en_data_mask, 1u << 5);
    EXPECT_EQ(r.y_data_mask, 1u << 6);
    EXPECT_EQ(r.a_data_mask, 1u << 7);

    // This record's bit numbers start at 8. The Y data line is the seventh in record order, so its
    // mask is bit 8 + 6 = 14.
    r = orv::zeduve_atomrom_lookup_i2c_gpio(a, 0xA0);
    EXPECT_TRUE(r.mm_i2c);
    EXPECT_EQ(r.y_data_mask, 1u << 14);
    // The id is present, but its register base is 0 and its bits start at 32. The result is
    // therefore invalid because of its contents, unlike 0x44 below, which matches no record.
    r = orv::zeduve_atomrom_lookup_i2c_gpio(a, 0x33);
    EXPECT_FALSE(r.valid) << "clock-mask register 0";
    EXPECT_FALSE(r.hw_capable);
    EXPECT_EQ(r.mask_clk_mask, 0u) << "a bit number past 31 gives no mask";
    EXPECT_FALSE(orv::zeduve_atomrom_lookup_i2c_gpio(a, 0x44).valid);
    EXPECT_FALSE(orv::zeduve_atomrom_lookup_i2c_gpio(a, 0x55).valid) << "a partial record";

    orv::zeduve_gpio_rec g = orv::zeduve_atomrom_lookup_gpio(a, 7);
    EXPECT_TRUE(g.valid);
    EXPECT_EQ(g.id, 7);
    EXPECT_EQ(g.reg, 0x196Du);
    EXPECT_EQ(g.shift, 16u);
    EXPECT_EQ(g.mask, 1u << 16);
    // Validity follows from finding the id. Bit 40 leaves the mask at 0, so a caller that gets a
    // valid pin may still have no bit to test.
    g = orv::zeduve_atomrom_lookup_gpio(a, 9);
    EXPECT_TRUE(g.valid);
    EXPECT_EQ(g.mask, 0u);
    EXPECT_FALSE(orv::zeduve_atomrom_lookup_gpio(a, 8).valid);

    Dev none;
    auto* b = none.open(with({}));
    EXPECT_FALSE(orv::zeduve_atomrom_lookup_i2c_gpio(b, 0x91).valid);
    EXPECT_FALSE(orv::zeduve_atomrom_lookup_gpio(b, 7).valid);
  });
}

namespace {

// What one add_connector call received. The callback is handed bus, hpd and router by pointer; the
// copies keep the values as they were at that call, whatever later paths do to the originals.
struct Added {
  uint32_t id, tag;
  int type;
  orv::zeduve_i2c_bus_rec bus;
  uint16_t kind;
  orv::zeduve_hpd hpd;
  orv::zeduve_router router;
};
// These lists are globals because the callbacks are plain function pointers and cannot capture.
// They are not emptied by Dev, so a test clears them before each run whose contents it checks.
std::vector<Added> connectors;
// Object id, device tag and capability bits, in that order.
std::vector<std::array<uint32_t, 3>> encoders;

// Stand for the display hardware code. The register returned first is the one a GPIO record must
// name to count as a hot-plug pin; the other two record their arguments in the lists above.
const orv::zeduve_display_funcs display_funcs = {
    .hpd_get_gpio_reg = [](orv::zeduve_device*) -> uint32_t { return 0x196D; },
    .add_encoder = [](orv::zeduve_device*, uint32_t e, uint32_t tag, uint16_t caps) { encoders.push_back({e, tag, caps}); },
    .add_connector =
        [](orv::zeduve_device*, uint32_t id, uint32_t tag, int type, orv::zeduve_i2c_bus_rec* bus, uint16_t kind,
           orv::zeduve_hpd* hpd, orv::zeduve_router* router) {
          connectors.push_back({id, tag, type, *bus, kind, *hpd, *router});
        },
};

// One display path: a device tag with its bit in the support mask, the connector's object id, and
// the encoder and router ids between them. The graphic list may be empty, which gives a path of 8
// bytes.
struct Path {
  uint16_t tag, con;
  std::vector<uint16_t> graphic;
};

// Table 22: the connector, router, encoder and path tables, and the records
// they point at.  The DisplayPort connector 0x3113 has DDC 0x91 and the
// hot-plug GPIO 7; encoder 0x211E reports capabilities 3; router 0x4101
// sits on bus 0x92 at 0xE0 and feeds connectors 0x3105 and 0x3113.
std::vector<uint8_t> object_table(uint8_t crev, uint16_t support, const std::vector<Path>& paths) {
  DataTable t(1, crev, 0x160);
  // The header holds the support mask at 4 and the offsets of the connector, router, encoder and
  // path tables at 6, 8, 10 and 14.
  t.u16(4, support).u16(6, 0x20).u16(8, 0x40).u16(10, 0x60).u16(14, 0x80);
  // Each object table has a count, then from +4 entries of 8 bytes: the id, at +2 the offset of a
  // source and destination list, and at +4 the offset of the records. For connector 0x3113 the
  // entry is at 0x24, so its record offset is at 0x28.
  t.u8(0x20, 2).u16(0x24, 0x3113).u16(0x28, 0x100).u16(0x2C, 0x310C).u16(0x30, 0x10C);
  t.u8(0x40, 1).u16(0x44, 0x4101).u16(0x46, 0x120).u16(0x48, 0x130);
  t.u8(0x60, 1).u16(0x64, 0x211E).u16(0x68, 0x110);
  t.u16(0x6C, 0x211E).u16(0x70, 0x110);   // past the count: not an object
  t.u8(0x80, uint8_t(paths.size()));
  // Paths have variable size and are found by stepping over the stored sizes. A path with two
  // graphic ids takes 12 bytes, so the next starts at 0x90. The seven paths of the first test end
  // at 0xCA. The paths plus the entry after them must stay below 0x100, where the records begin.
  uint32_t p = 0x84;
  for (const Path& path : paths) {
    const uint16_t size = uint16_t(8 + 2 * path.graphic.size());
    t.u16(p, path.tag).u16(p + 2, size).u16(p + 4, path.con).u16(p + 6, 0x1101);
    for (size_t g = 0; g < path.graphic.size(); g++) t.u16(p + 8 + uint32_t(2 * g), path.graphic[g]);
    p += size;
  }
  // Past the last path: neither a path nor a graphic id of the last one.
  t.u16(p, 0x211E).u16(p + 2, 8).u16(p + 4, 0x310C);
  // Records are a type byte, a size byte and a payload, ending at a type of 0. Type 1 with size 4
  // gives bus id 0x91; type 2 with size 4 gives GPIO id 7 and plugged state 1.
  t.bytes(0x100, {1, 4, 0x91, 0, 2, 4, 7, 1, 0, 0});              // connector 0x3113
  t.bytes(0x10C, {0, 0});                                          // connector 0x310C: no records
  t.bytes(0x110, {20, 4, 3, 0, 0, 0});                             // encoder capabilities
  // One source, 0x211E, then two destinations, 0x3105 and 0x3113, little-endian. The position in
  // the destination list selects the mux state in the router's records below.
  t.bytes(0x120, {1, 0x1E, 0x21, 2, 0x05, 0x31, 0x13, 0x31});      // router sources and destinations
  // Type 1 is the router's own bus and address. Types 14 and 15 describe the DDC and the CD mux:
  // mux type, control pin, then one state per destination. Connector 0x3113 is destination 1, so
  // it takes 0xB and 0xD.
  t.bytes(0x130, {1, 4, 0x92, 0xE0, 14, 6, 3, 5, 0xA, 0xB, 15, 6, 1, 2, 0xC, 0xD, 0, 0});
  return t.build();
}

// A table with the single pin id 7, the id that connector 0x3113's hot-plug record names. Varying
// the bit and register changes which hot-plug pin that connector resolves to.
std::vector<uint8_t> gpio_table(uint8_t bit, uint16_t reg = 0x196D) {
  return DataTable(1, 1, 8).u16(4, reg).u8(6, bit).u8(7, 7).build();
}

}  // namespace

// Runs seven paths through the reader and checks that two survive, with bus, hot-plug pin, router
// and encoder capabilities each resolved through its own table.
TEST(ClassicObjects, display_paths_create_encoders_and_connectors) {
  at::on_machine([] {
    connectors.clear();
    encoders.clear();
    const std::vector<Path> paths = {
        {0x0002, 0x3113, {0x211E, 0x4101}},   // DisplayPort with encoder and router
        {0x0008, 0x3108, {0x211E}},           // kind 8: no connector type, skipped silently
        {0x0010, 0x3116, {0x211E}},           // kind 22: skipped with the error
        {0x0004, 0x3105, {0x211E}},           // tag 4 skipped although the mask has bit 2
        {0x0100, 0x3105, {0x211E}},           // tag 0x100 the same
        {0x0020, 0x3105, {0x211E}},           // tag outside the support mask
        {0x0040, 0x310C, {}},                 // HDMI-A without bus or pin
    };
    Dev dev;
    // The mask 0x015E has bits 1, 2, 3, 4, 6 and 8 set. Tag 0x0020 is bit 5, so it fails the mask,
    // while 0x0004 and 0x0100 pass it and are skipped for the tag itself. Table 10 needs both
    // buses: 0x91 for the connector and 0x92 for the router.
    auto* a = dev.open(with({{22, object_table(2, 0x015E, paths)},
                             {10, i2c_table({i2c_rec(0x91, 0x1900, 0), i2c_rec(0x92, 0x1A00, 0)})},
                             {12, gpio_table(16)}}));
    // Must be set before the object table is read, because the reader hands over encoders and
    // connectors through these functions.
    a->mode_info.funcs = &display_funcs;
    // Taken after open(), so lines logged during initialisation are not counted among the errors
    // below.
    const size_t from = at::line_count();
    EXPECT_TRUE(orv::zeduve_atomrom_has_display_paths(a));
    ASSERT_TRUE(orv::zeduve_atomrom_get_connector_info_from_object_table(a));
    const auto lines = at::lines_since(from);
    EXPECT_TRUE(error_line(lines, "invalid con_obj_id 22 for device tag 0x0010"));
    int errors = 0;
    for (const std::string& l : lines) errors += l.find("*ERROR*") != std::string::npos;
    EXPECT_EQ(errors, 1) << "kind 8 and the skipped tags log nothing";

    ASSERT_EQ(encoders.size(), 1u);
    // The 3 comes from the capability record at 0x110, reached through the encoder object's record
    // offset.
    EXPECT_EQ(encoders[0], (std::array<uint32_t, 3>{0x211E, 0x0002, 3}));
    ASSERT_EQ(connectors.size(), 2u);
    const Added& dp = connectors[0];
    EXPECT_EQ(dp.id, 0x3113u);
    EXPECT_EQ(dp.tag, 0x0002u);
    EXPECT_EQ(dp.type, orv::DRM_MODE_CONNECTOR_DisplayPort);
    // The connector kind is the low byte of the object id: 0x3113 gives 0x13, which is kind 19 in
    // the list of the next test.
    EXPECT_EQ(dp.kind, 0x13);
    EXPECT_TRUE(dp.bus.valid);
    EXPECT_EQ(dp.bus.i2c_id, 0x91);
    EXPECT_EQ(dp.bus.hpd, 2) << "the bus carries its pin";
    // GPIO id 7 is bit 16 of the hot-plug register, and bit 16 stands for pin 2.
    EXPECT_EQ(dp.hpd.hpd, 2);
    EXPECT_EQ(dp.hpd.plugged_state, 1);
    EXPECT_EQ(dp.hpd.gpio.reg, 0x196Du);
    EXPECT_EQ(dp.router.router_id, 0x4101u);
    EXPECT_EQ(dp.router.i2c_info.i2c_id, 0x92);
    // The record stores the 8-bit address form 0xE0; the result is the 7-bit address, 0xE0 >> 1 =
    // 0x70.
    EXPECT_EQ(dp.router.i2c_addr, 0x70);
    EXPECT_TRUE(dp.router.ddc_valid);
    EXPECT_EQ(dp.router.ddc_mux_type, 3);
    EXPECT_EQ(dp.router.ddc_mux_control_pin, 5);
    EXPECT_EQ(dp.router.ddc_mux_state, 0xB) << "the connector is the router's second destination";
    EXPECT_TRUE(dp.router.cd_valid);
    EXPECT_EQ(dp.router.cd_mux_type, 1);
    EXPECT_EQ(dp.router.cd_mux_control_pin, 2);
    EXPECT_EQ(dp.router.cd_mux_state, 0xD);

    // The last path follows five skipped ones, so reaching it also shows that a skipped path is
    // still stepped over by its size. Its connector's record list ends at once, which leaves bus
    // and pin unset.
    const Added& hdmi = connectors[1];
    EXPECT_EQ(hdmi.type, orv::DRM_MODE_CONNECTOR_HDMIA);
    EXPECT_FALSE(hdmi.bus.valid);
    EXPECT_EQ(hdmi.hpd.hpd, orv::ZEDUVE_HPD_NONE);
    EXPECT_EQ(hdmi.bus.hpd, orv::ZEDUVE_HPD_NONE);
    EXPECT_FALSE(hdmi.router.ddc_valid) << "the router state is cleared for each path";
    EXPECT_FALSE(hdmi.router.cd_valid);
  });
}

// Checks the mapping from connector kind to connector type, the mapping from GPIO bit to hot-plug
// pin, and the conditions under which the object table is refused.
TEST(ClassicObjects, connector_kinds_hotplug_pins_and_absent_tables) {
  at::on_machine([] {
    struct Kind {
      uint8_t kind;
      int type;
    };
    // A type of 0 marks the kinds that have no connector type. These are dropped without the error
    // line, unlike kind 22 in the test above.
    for (const Kind k : {Kind{1, orv::DRM_MODE_CONNECTOR_DVII}, Kind{2, orv::DRM_MODE_CONNECTOR_DVII},
                         Kind{3, orv::DRM_MODE_CONNECTOR_DVID}, Kind{4, orv::DRM_MODE_CONNECTOR_DVID},
                         Kind{5, orv::DRM_MODE_CONNECTOR_VGA}, Kind{6, orv::DRM_MODE_CONNECTOR_Composite},
                         Kind{7, orv::DRM_MODE_CONNECTOR_SVIDEO}, Kind{9, 0}, Kind{10, orv::DRM_MODE_CONNECTOR_9PinDIN},
                         Kind{11, 0}, Kind{12, orv::DRM_MODE_CONNECTOR_HDMIA},
                         Kind{13, orv::DRM_MODE_CONNECTOR_HDMIB}, Kind{14, orv::DRM_MODE_CONNECTOR_LVDS},
                         Kind{15, orv::DRM_MODE_CONNECTOR_9PinDIN}, Kind{18, 0},
                         Kind{19, orv::DRM_MODE_CONNECTOR_DisplayPort}, Kind{20, orv::DRM_MODE_CONNECTOR_eDP},
                         Kind{21, 0}}) {
      connectors.clear();
      Dev dev;
      // Content revision 3 is used here and revision 2 in the pin loop, so both accepted revisions
      // are run. Most of these ids are not in the connector table, yet the path still yields a
      // connector, just without records.
      auto* a = dev.open(with({{22, object_table(3, 0xFFFF, {{0x0001, uint16_t(0x3100 | k.kind), {}}})}}));
      a->mode_info.funcs = &display_funcs;
      const size_t from = at::line_count();
      ASSERT_TRUE(orv::zeduve_atomrom_get_connector_info_from_object_table(a));
      EXPECT_FALSE(error_line(at::lines_since(from), "invalid con_obj_id")) << int(k.kind);
      if (!k.type) {
        EXPECT_TRUE(connectors.empty()) << int(k.kind);
        continue;
      }
      ASSERT_EQ(connectors.size(), 1u) << int(k.kind);
      EXPECT_EQ(connectors[0].type, k.type) << int(k.kind);
    }

    struct Pin {
      uint8_t bit;
      uint16_t reg;
      int pin;
    };
    // Bits 0, 8, 16, 24, 26 and 28 are pins 0 to 5. Another bit, or the right bit in another
    // register, gives 255 for no pin.
    for (const Pin p : {Pin{0, 0x196D, 0}, Pin{8, 0x196D, 1}, Pin{16, 0x196D, 2}, Pin{24, 0x196D, 3},
                        Pin{26, 0x196D, 4}, Pin{28, 0x196D, 5}, Pin{1, 0x196D, 255}, Pin{25, 0x196D, 255},
                        Pin{0, 0x196E, 255}}) {
      connectors.clear();
      Dev dev;
      auto* a = dev.open(with({{22, object_table(2, 0xFFFF, {{0x0001, 0x3113, {}}})}, {12, gpio_table(p.bit, p.reg)}}));
      a->mode_info.funcs = &display_funcs;
      ASSERT_TRUE(orv::zeduve_atomrom_get_connector_info_from_object_table(a));
      ASSERT_EQ(connectors.size(), 1u);
      EXPECT_EQ(connectors[0].hpd.hpd, p.pin) << int(p.bit) << " " << p.reg;
      // The plugged state does not depend on the bit being known: bit 1 of register 0x196D gives
      // pin 255 but still state 1, while register 0x196E leaves the state 0.
      EXPECT_EQ(connectors[0].hpd.plugged_state, p.reg == 0x196D ? 1 : 0) << "set whenever the register matches";
    }

    // A tag with bit 8 (but not 0x100 itself) is a path, but its connector's
    // DDC and hot-plug records are not read.
    connectors.clear();
    Dev tv;
    auto* t = tv.open(with({{22, object_table(2, 0xFFFF, {{0x0101, 0x3113, {}}})},
                            {10, i2c_table({i2c_rec(0x91, 0x1900, 0)})}, {12, gpio_table(16)}}));
    t->mode_info.funcs = &display_funcs;
    ASSERT_TRUE(orv::zeduve_atomrom_get_connector_info_from_object_table(t));
    ASSERT_EQ(connectors.size(), 1u);
    EXPECT_FALSE(connectors[0].bus.valid);
    EXPECT_EQ(connectors[0].hpd.hpd, 255);

    Dev bare;   // no display operations: nothing is created, nothing breaks
    auto* n = bare.open(with({{22, object_table(2, 0xFFFF, {{0x0001, 0x3113, {0x211E}}})}, {12, gpio_table(16)}}));
    EXPECT_TRUE(orv::zeduve_atomrom_get_connector_info_from_object_table(n));

    Dev none, old, empty;
    EXPECT_FALSE(orv::zeduve_atomrom_get_connector_info_from_object_table(none.open(with({}))));
    EXPECT_FALSE(orv::zeduve_atomrom_has_display_paths(none.d.get()));
    auto* o = old.open(with({{22, object_table(1, 0xFFFF, {{0x0001, 0x3113, {}}})}}));
    EXPECT_FALSE(orv::zeduve_atomrom_get_connector_info_from_object_table(o)) << "content revision 1";
    EXPECT_FALSE(orv::zeduve_atomrom_has_display_paths(o));
    // A valid object table whose path count is 0 has no display paths, just like a missing one.
    EXPECT_FALSE(orv::zeduve_atomrom_has_display_paths(empty.open(with({{22, object_table(2, 0xFFFF, {})}}))));
  });
}

namespace {

// A command table that keeps its parameter dwords in registers 0x100 and
// 0x101 and answers with the two dwords given.
std::vector<uint8_t> answering(uint8_t frev, uint8_t crev, uint32_t d0, uint32_t d1) {
  // The parameter block carries the input in and the answer out. The two dwords must be saved to
  // registers before the answer overwrites them, or the tests would read back the answer instead
  // of the arguments.
  return Code().move(reg(0x100), ps(0)).move(reg(0x101), ps(1)).move(ps(0), imm(d0)).move(ps(1), imm(d1)).eot()
      .table(0, 8, frev, crev);
}

}  // namespace

// Runs one answer through each revision of command table 60 and checks both directions: how the
// clock and kind are packed for the table, and how the same 8 bytes are unpacked.
TEST(ClassicCommands, clock_dividers_by_revision) {
  at::on_machine([] {
    struct Case {
      uint8_t crev, kind;
      int ret;
      uint32_t arg;   // parameter dword 0 the table sees
    };
    const uint32_t clk = 0x0123456;   // 24 bits
    // The clock passed in is 0x7123456. Revisions 2, 3 and 5 let the bits above 24 through;
    // revision 4 cuts the clock to 0x123456; revision 6 cuts it and puts the kind above it, giving
    // 0x1123456 for kind 1. Revision 5 accepts kind 2 but refuses kind 1.
    for (const Case c : {Case{2, 2, 0, clk | 0x7000000}, Case{3, 2, 0, clk | 0x7000000}, Case{5, 2, 0, clk | 0x7000000},
                         Case{5, 1, -22, 0}, Case{4, 1, 0, clk}, Case{6, 1, 0, clk | 1u << 24}, Case{0, 2, -22, 0},
                         Case{1, 2, -22, 0}, Case{7, 2, -22, 0}}) {
      Dev dev;
      auto* a = dev.open(with({}, {{60, answering(1, c.crev, 0x5ABCF234, 0x0B0A0306)}}));
      orv::atom_clock_dividers d;
      // Filled with ones so that the zero checked on the failing rows can only come from the call.
      memset(&d, 0xFF, sizeof d);
      // Set after open(), which clears the registers. A table that ran would replace this marker
      // with its first parameter.
      regs[0x100] = 0xDEAD;
      EXPECT_EQ(orv::zeduve_atomrom_get_clock_dividers(a, c.kind, clk | 0x7000000, false, &d), c.ret) << int(c.crev);
      if (c.ret) {
        EXPECT_EQ(regs[0x100], 0xDEADu) << "the table is not run";
        EXPECT_EQ(d.post_div, 0u) << "the answer is zeroed";
        continue;
      }
      EXPECT_EQ(regs[0x100], c.arg) << int(c.crev);
      EXPECT_EQ(regs[0x101], 0u) << "the rest of the block is zeroed";
      switch (c.crev) {
        // Dword 0 is split into the top byte 0x5A, the post divider, and the low 24 bits 0xBCF234,
        // the real clock.
        case 4:
          EXPECT_EQ(d.post_div, 0x5Au);
          EXPECT_EQ(d.post_divider, 0x5Au);
          EXPECT_EQ(d.real_clock, 0xBCF234u);
          EXPECT_EQ(d.ref_div, 0u);
          break;
        case 6:
          // Here the feedback divider sits in dword 1: the low half 0x0306 is the 14-bit fraction
          // and the high half 0x0B0A the 12-bit whole part. Dword 0 is read as in revision 4.
          EXPECT_EQ(d.frac_fb_div, 0x0306u & 0x3FFF);
          EXPECT_EQ(d.whole_fb_div, 0xB0Au & 0xFFF);
          EXPECT_EQ(d.real_clock, 0xBCF234u);
          EXPECT_EQ(d.post_divider, 0x5Au);
          EXPECT_EQ(d.ref_div, 0u);   // bytes 8-10 of an 8-byte answer
          break;
        default:
          // The feedback divider is in dword 0: 0xF234 cut to 14 bits is 0x3234 and 0x5ABC cut to
          // 12 bits is 0xABC. Dword 1 gives, from its lowest byte up, reference divider 0x06, post
          // divider 0x03 and flags 0x0A, whose bit 1 sets the VCO mode.
          EXPECT_EQ(d.frac_fb_div, 0xF234u & 0x3FFF);
          EXPECT_EQ(d.whole_fb_div, 0x5ABCu & 0xFFF);
          EXPECT_EQ(d.ref_div, 0x06u);
          EXPECT_EQ(d.post_div, 0x03u);
          EXPECT_FALSE(d.enable_post_div) << "flags 0x0A: bit 0 clear";
          EXPECT_EQ(d.vco_mode, 1u);
          break;
      }
    }
    // Flag bits of revisions 2, 3 and 5: bit 0 post divider, bit 1 VCO mode,
    // bit 2 clear for dithering.
    struct Flags {
      uint8_t f;
      bool post, dith;
      uint32_t vco;
    };
    for (const Flags f : {Flags{0, false, true, 0}, Flags{1, true, true, 0}, Flags{2, false, true, 1},
                          Flags{4, false, false, 0}, Flags{7, true, false, 1}}) {
      Dev dev;
      // The flags are byte 2 of the second answer dword, hence the shift by 16; the other answer
      // bytes are 0.
      auto* a = dev.open(with({}, {{60, answering(1, 3, 0, uint32_t(f.f) << 16)}}));
      orv::atom_clock_dividers d;
      ASSERT_EQ(orv::zeduve_atomrom_get_clock_dividers(a, 2, 1000, false, &d), 0);
      EXPECT_EQ(d.enable_post_div, f.post) << int(f.f);
      EXPECT_EQ(d.enable_dithen, f.dith) << int(f.f);
      EXPECT_EQ(d.vco_mode, f.vco) << int(f.f);
    }
    // A 12-byte answer of revision 6: reference, post divider and flags.
    Dev six;
    // Twelve parameter bytes make room for a third dword. Its bytes are offsets 8, 9 and 10 of the
    // answer: 0x55, 0x44 and 0x33.
    auto* s = six.open(with({}, {{60, Code().move(ps(2), imm(0x00334455)).eot().table(0, 12, 1, 6)}}));
    orv::atom_clock_dividers d;
    ASSERT_EQ(orv::zeduve_atomrom_get_clock_dividers(s, 2, 1000, false, &d), 0);
    EXPECT_EQ(d.ref_div, 0x55u);
    EXPECT_EQ(d.post_div, 0x44u);
    EXPECT_EQ(d.flags, 0x33u);
    Dev none;
    EXPECT_EQ(orv::zeduve_atomrom_get_clock_dividers(none.open(with({})), 2, 1000, false, &d), -22);
  });
}

// Covers command tables 70, 63 and 67 the same way: the packed arguments are read from the
// registers, the answer from the result record.
TEST(ClassicCommands, memory_pll_dram_timings_and_voltage_query) {
  at::on_machine([] {
    for (bool strobe : {false, true}) {
      Dev dev;
      // The answer splits into 0xFDEF and 0xFABC, each cut to 12 bits, and then the bytes 0x04,
      // 0x05, 0x1B and 0x9A. Flags 0x1B are binary 11011: VCO mode 3 in bits 0 and 1, bit 2 clear,
      // and bits 3 and 4 set for qdr and half_rate.
      auto* a = dev.open(with({}, {{70, answering(2, 1, 0xFABCFDEF, 0x9A1B0504)}}));
      orv::atom_mpll_param m;
      ASSERT_EQ(orv::zeduve_atomrom_get_memory_pll_dividers(a, 125000, strobe, &m), 0);
      EXPECT_EQ(regs[0x100], 125000u);
      // On input the strobe flag occupies bit 16, in the byte that carries the flags on the way
      // back.
      EXPECT_EQ(regs[0x101], strobe ? 1u << 16 : 0u);
      EXPECT_EQ(m.clkfrac, 0xDEFu);
      EXPECT_EQ(m.clkf, 0xABCu);
      EXPECT_EQ(m.dll_speed, 4u);
      EXPECT_EQ(m.post_div, 5u);
      EXPECT_EQ(m.bwcntl, 0x9Au);
      EXPECT_EQ(m.vco_mode, 3u);   // flags 0x1B
      EXPECT_EQ(m.yclk_sel, 0u);
      EXPECT_EQ(m.qdr, 1u);
      EXPECT_EQ(m.half_rate, 1u);
    }
    for (auto [frev, crev] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{3, 1}}) {
      Dev dev;
      auto* a = dev.open(with({}, {{70, answering(uint8_t(frev), uint8_t(crev), 1, 1)}}));
      orv::atom_mpll_param m;
      EXPECT_EQ(orv::zeduve_atomrom_get_memory_pll_dividers(a, 125000, false, &m), -22);
      // Uses count() because an index would create the entry. Neither a write by the table nor a
      // read has touched the register, so the table did not run.
      EXPECT_EQ(regs.count(0x100), 0u);
    }

    Dev t;
    auto* a = t.open(with({}, {{63, answering(1, 1, 0, 0)}}));
    // Both clocks are cut to 24 bits: 0x7654321 becomes 0x654321 with the value 2 in the byte
    // above, and 0x3ABCDEF becomes 0xABCDEF.
    orv::zeduve_atomrom_set_engine_dram_timings(a, 0x7654321, 0x3ABCDEF);
    EXPECT_EQ(regs[0x100], 0x654321u | 2u << 24);
    EXPECT_EQ(regs[0x101], 0xABCDEFu);
    orv::zeduve_atomrom_set_engine_dram_timings(a, 1000, 0);
    EXPECT_EQ(regs[0x101], 0u) << "no memory clock leaves dword 1 at 0";
    Dev nt;
    orv::zeduve_atomrom_set_engine_dram_timings(nt.open(with({})), 1000, 2000);   // no table: nothing runs

    struct Volt {
      uint8_t crev;
      int ret;
      uint32_t arg;
    };
    // Revision 2 passes just the value 6. Revision 3 packs the voltage id 0xFF03 in the upper
    // half, 6 in the second byte and the type 4 in the lowest. Revisions 1 and 4 are refused
    // without running the table, so the register reads 0.
    for (const Volt v : {Volt{1, -22, 0}, Volt{2, 0, 6}, Volt{3, 0, 0xFF03u << 16 | 6u << 8 | 4u}, Volt{4, -22, 0}}) {
      Dev dev;
      auto* b = dev.open(with({}, {{67, answering(1, v.crev, 0x044C0000, 0)}}));
      const size_t from = at::line_count();
      uint16_t volt = 7;
      EXPECT_EQ(orv::zeduve_atomrom_query_voltage(b, 4, 0xFF03, &volt), v.ret) << int(v.crev);
      // The answer is the upper half of dword 0: 0x044C is 1100. On failure the caller's variable
      // keeps its earlier value, 7.
      EXPECT_EQ(volt, v.ret ? 7 : 1100);
      EXPECT_EQ(regs[0x100], v.arg);
      EXPECT_EQ(error_line(at::lines_since(from), "Unknown table version 1, 4"), v.crev == 4);
    }
    Dev vddc;
    auto* c = vddc.open(with({}, {{67, answering(1, 3, 0x03E80000, 0)}}));
    uint16_t volt = 0;
    ASSERT_EQ(orv::zeduve_atomrom_query_vddc(c, &volt, 0xFF01), 0);
    EXPECT_EQ(volt, 1000);
    // query_vddc takes no type argument; the low byte shows that it asks for type 1.
    EXPECT_EQ(regs[0x100], 0xFF01u << 16 | 6u << 8 | 1u);
    Dev nv;
    EXPECT_EQ(orv::zeduve_atomrom_query_voltage(nv.open(with({})), 1, 0, &volt), -22);
  });
}

// Checks how an entry of table 26 is chosen, how its values are scaled by revision, and when an
// APU's table 30 replaces them.
TEST(ClassicTables, spread_spectrum_by_revision) {
  at::on_machine([] {
    // Two memory-clock entries and an engine-clock and a display entry.
    auto table = [](uint8_t frev, uint8_t crev, uint8_t mode) {
      return DataTable(frev, crev, 52)
          .u32(4, 50000).u16(8, 250).u16(10, 3000).u8(12, 1).u8(13, 0)
          .u32(16, 80000).u16(20, 300).u16(22, 4000).u8(24, 1).u8(25, mode)
          .u32(28, 90000).u16(32, 350).u16(34, 5000).u8(36, 2).u8(37, 0)
          .u32(40, 90000).u16(44, 40).u16(46, 600).u8(48, 4).u8(49, 0)
          .build();
    };
    struct Case {
      uint8_t frev, crev, mode;
      int id;
      uint32_t flags, clock;
      bool ret;
      uint16_t pct, div, rate;
    };
    // The first entry of the right kind whose target is not below the clock is used. For kind 1,
    // 60000 passes over the 50000 entry and takes 80000; exactly 50000 takes the first; 90000
    // finds none. Revisions 2.2 and 3.1 divide the rate of kinds 1 and 2 by 100, as 4000 to 40
    // shows for kind 1. In 3.1, mode bit 4 raises the divider from 100 to 1000.
    const Case cases[] = {
        {1, 1, 1, 1, 0x08, 60000, true, 300, 100, 4000},
        {1, 1, 1, 1, 0x08, 50000, true, 250, 100, 3000},   // target >= clock
        {1, 1, 1, 1, 0x08, 90000, false, 0, 0, 0},
        {1, 1, 1, 2, 0x10, 60000, true, 350, 100, 5000},
        {2, 1, 1, 1, 0x08, 60000, true, 300, 100, 4000},
        {2, 2, 1, 1, 0x08, 60000, true, 300, 100, 40},
        {2, 2, 1, 4, 0x00, 60000, true, 40, 100, 600},   // other kinds keep their rate
        {3, 1, 0x11, 1, 0x08, 60000, true, 300, 1000, 40},
        {3, 1, 0x01, 1, 0x08, 60000, true, 300, 100, 40},
        {3, 1, 0x01, 4, 0x00, 60000, true, 40, 100, 600},
    };
    for (const Case& c : cases) {
      Dev dev;
      auto* a = dev.open(with({{26, table(c.frev, c.crev, c.mode)}}));
      // Bit 0x08 permits spread spectrum for the memory clock, kind 1, and 0x10 for the engine
      // clock, kind 2. Kind 4 needs neither.
      a->mode_info.firmware_flags = c.flags;
      orv::zeduve_atom_ss ss;
      // The pattern separates two failures: when no entry matches, the record comes back zeroed;
      // when the firmware flag is missing, it comes back with the pattern intact.
      memset(&ss, 0x55, sizeof ss);
      EXPECT_EQ(orv::zeduve_atomrom_get_asic_ss_info(a, &ss, c.id, c.clock), c.ret) << int(c.frev) << int(c.crev);
      EXPECT_EQ(ss.percentage, c.pct) << int(c.frev) << int(c.crev) << " kind " << c.id;
      EXPECT_EQ(ss.percentage_divider, c.div);
      EXPECT_EQ(ss.rate, c.rate);
      // The type is the whole mode byte, 0x11 included. Rows with kind 1 and a clock above 50000
      // are those answered by the second entry; the other entries have mode 0.
      EXPECT_EQ(ss.type, c.ret ? (c.id == 1 && c.clock > 50000 ? c.mode : 0) : 0);
      EXPECT_EQ(ss.step, 0) << "zeroed";
    }
    // Without the firmware flag the memory and engine clocks have none, and
    // the record stays as it was.
    for (auto [id, flags] : {std::pair{1, 0x10u}, std::pair{2, 0x08u}}) {
      Dev dev;
      auto* a = dev.open(with({{26, table(1, 1, 0)}}));
      a->mode_info.firmware_flags = flags;
      orv::zeduve_atom_ss ss;
      memset(&ss, 0x55, sizeof ss);
      EXPECT_FALSE(orv::zeduve_atomrom_get_asic_ss_info(a, &ss, id, 1000));
      EXPECT_EQ(ss.percentage, 0x5555);
    }
    // An APU's integrated-system table overrides kinds 4 to 6 (non-zero
    // values only); other revisions of it log and keep the values.
    struct Igp {
      uint8_t crev;
      uint16_t pct, rate;
      uint16_t want_pct, want_rate;
    };
    // Without an override, kind 4 has percentage 40 and rate 600. Each value is replaced on its
    // own: a percentage of 0 in the table keeps 40 but takes rate 700, and a rate of 0 keeps 600
    // but takes percentage 45.
    for (const Igp g : {Igp{8, 45, 700, 45, 700}, Igp{6, 0, 700, 40, 700}, Igp{9, 45, 0, 45, 600},
                        Igp{5, 45, 700, 40, 600}}) {
      Dev dev;
      auto* a = dev.open(with({{26, table(3, 1, 0)}, {30, DataTable(1, g.crev, 300).u16(284, g.pct).u16(286, g.rate)
                                                                 .u16(280, 1).u16(276, 2).build()}}),
                         true);
      const size_t from = at::line_count();
      orv::zeduve_atom_ss ss;
      ASSERT_TRUE(orv::zeduve_atomrom_get_asic_ss_info(a, &ss, 4, 60000));
      EXPECT_EQ(ss.percentage, g.want_pct) << int(g.crev);
      EXPECT_EQ(ss.rate, g.want_rate);
      EXPECT_EQ(error_line(at::lines_since(from), "Unsupported IGP table: 1 5"), g.crev == 5);
    }
    {
      // Kind 5 takes offsets 280 and 282, kind 6 276 and 278.
      Dev dev;
      // The entries hold 1 and 2 and kind 4's offsets hold 9, so each expected number can come
      // from just one place in the table.
      auto* a = dev.open(with({{26, DataTable(3, 1, 28).u32(4, 90000).u16(8, 1).u16(10, 2).u8(12, 5)
                                        .u32(16, 90000).u16(20, 1).u16(22, 2).u8(24, 6).build()},
                               {30, DataTable(1, 7, 300).u16(284, 9).u16(286, 9).u16(280, 51).u16(282, 52)
                                        .u16(276, 61).u16(278, 62).build()}}),
                         true);
      orv::zeduve_atom_ss ss;
      ASSERT_TRUE(orv::zeduve_atomrom_get_asic_ss_info(a, &ss, 5, 1000));
      EXPECT_EQ(ss.percentage, 51);
      EXPECT_EQ(ss.rate, 52);
      ASSERT_TRUE(orv::zeduve_atomrom_get_asic_ss_info(a, &ss, 6, 1000));
      EXPECT_EQ(ss.percentage, 61);
      EXPECT_EQ(ss.rate, 62);
    }
    {
      Dev dev;   // a discrete board ignores the integrated-system table
      auto* a = dev.open(with({{26, table(3, 1, 0)}, {30, DataTable(1, 8, 300).u16(284, 45).build()}}));
      orv::zeduve_atom_ss ss;
      ASSERT_TRUE(orv::zeduve_atomrom_get_asic_ss_info(a, &ss, 4, 60000));
      EXPECT_EQ(ss.percentage, 40);
    }
    Dev four, none;
    auto* f = four.open(with({{26, table(4, 1, 0)}}));
    const size_t from = at::line_count();
    orv::zeduve_atom_ss ss;
    EXPECT_FALSE(orv::zeduve_atomrom_get_asic_ss_info(f, &ss, 4, 60000));
    EXPECT_TRUE(error_line(at::lines_since(from), "Unsupported ASIC_InternalSS_Info table: 4 1"));
    EXPECT_FALSE(orv::zeduve_atomrom_get_asic_ss_info(none.open(with({})), &ss, 4, 60000));
  });
}

// Walks table 32 by type and mode. Objects start with type, mode and a 16-bit size, and the size
// leads to the next object.
TEST(ClassicTables, voltage_objects) {
  at::on_machine([] {
    // An SVI2 object of type 1, a GPIO table of type 1 mode 0 with two
    // entries, then an object whose size would not step.
    auto table = [](uint8_t frev, uint8_t crev, uint8_t count) {
      // The objects start at 4, 12 and 36, by sizes 8 and 24. In the second, byte 5 is the entry
      // count, byte 6 the phase delay and the dword at 20 the mask; its 6-byte entries, a dword
      // and a 16-bit value, start at 24.
      return DataTable(frev, crev, 40)   // the last object's header ends the table
          .bytes(4, {1, 7, 8, 0, 0, 0, 0x11, 0x22})
          .bytes(12, {1, 0, 24, 0, 0, count, 3, 0}).u32(20, 0xF0).u32(24, 0x10).u16(28, 900).u32(30, 0x20).u16(34, 1000)
          .bytes(36, {2, 5, 0, 0})
          .build();
    };
    Dev dev;
    auto* a = dev.open(with({{32, table(3, 1, 2)}}));
    uint8_t svd = 0, svc = 0;
    ASSERT_EQ(orv::zeduve_atomrom_get_svi2_info(a, 1, &svd, &svc), 0);
    EXPECT_EQ(svd, 0x11);
    EXPECT_EQ(svc, 0x22);
    EXPECT_EQ(orv::zeduve_atomrom_get_svi2_info(a, 2, &svd, &svc), -22);
    // The first object also has type 1 but mode 7, so the match needs both type and mode.
    EXPECT_TRUE(orv::zeduve_atomrom_is_voltage_gpio(a, 1, 0));
    EXPECT_TRUE(orv::zeduve_atomrom_is_voltage_gpio(a, 2, 5)) << "the last object is found";
    EXPECT_FALSE(orv::zeduve_atomrom_is_voltage_gpio(a, 3, 0)) << "the walk ends at the object of size 0";
    orv::zeduve_voltage_table vt = {};
    ASSERT_EQ(orv::zeduve_atomrom_get_voltage_table(a, 1, 0, &vt), 0);
    EXPECT_EQ(vt.count, 2u);
    EXPECT_EQ(vt.mask_low, 0xF0u);
    EXPECT_EQ(vt.phase_delay, 3u);
    EXPECT_EQ(vt.entries[0].smio_low, 0x10u);
    EXPECT_EQ(vt.entries[0].value, 900);
    EXPECT_EQ(vt.entries[1].smio_low, 0x20u);
    EXPECT_EQ(vt.entries[1].value, 1000);
    EXPECT_EQ(orv::zeduve_atomrom_get_voltage_table(a, 1, 1, &vt), -22);

    for (uint8_t count : {32, 33}) {
      Dev d;
      auto* b = d.open(with({{32, table(3, 1, count)}}));
      EXPECT_EQ(orv::zeduve_atomrom_get_voltage_table(b, 1, 0, &vt), count > 32 ? -22 : 0);
    }
    for (auto [frev, crev] : {std::pair{3, 2}, std::pair{2, 1}}) {
      Dev d;
      auto* b = d.open(with({{32, table(uint8_t(frev), uint8_t(crev), 2)}}));
      const size_t from = at::line_count();
      EXPECT_EQ(orv::zeduve_atomrom_get_svi2_info(b, 1, &svd, &svc), -22);
      EXPECT_FALSE(orv::zeduve_atomrom_is_voltage_gpio(b, 1, 0));
      EXPECT_EQ(orv::zeduve_atomrom_get_voltage_table(b, 1, 0, &vt), -22);
      int n = 0;
      for (const std::string& l : at::lines_since(from)) n += l.find("unknown voltage object table") != std::string::npos;
      // One line from each of the three calls; a revision that is not 3.1 is reported by each
      // reader on its own.
      EXPECT_EQ(n, 3);
    }
    Dev none;
    auto* c = none.open(with({}));
    svd = svc = 9;
    // A return of 0 does not prove that svd and svc were written: without a table they keep the
    // caller's values. get_voltage_table differs and returns -22 in the same situation.
    EXPECT_EQ(orv::zeduve_atomrom_get_svi2_info(c, 1, &svd, &svc), 0) << "no table: nothing to report";
    EXPECT_EQ(svd, 9);
    EXPECT_FALSE(orv::zeduve_atomrom_is_voltage_gpio(c, 1, 0));
    EXPECT_EQ(orv::zeduve_atomrom_get_voltage_table(c, 1, 0, &vt), -22);
  });
}

namespace {

// One data block: a module number, the highest memory clock it applies to, and the dwords that
// registers draw from.
struct McBlock {
  uint8_t module;
  uint32_t mclk;
  std::vector<uint32_t> data;
};

// Table 28: module count at 16, the register block at 0x20 with the index
// entries {register, flags} and the data blocks behind it.
std::vector<uint8_t> mc_table(uint8_t frev, uint8_t crev, const std::vector<std::pair<uint16_t, uint8_t>>& index,
                              const std::vector<McBlock>& blocks, uint16_t data_size = 12) {
  DataTable t(frev, crev, 0x20);
  t.u16(6, 0x20).u8(16, 2);
  // The index size counts one entry more than is given, and that extra entry stays 0. Six entries
  // give 3 * 7 = 21 bytes, so the data blocks start at 0x24 + 21 = 0x39, which is not dword
  // aligned.
  const uint16_t n = uint16_t(3 * (index.size() + 1));
  t.u16(0x20, n).u16(0x22, data_size);
  uint32_t at = 0x24;
  for (auto [r, f] : index) {
    t.u16(at, r).u8(at + 2, f);
    at += 3;
  }
  at = 0x24 + n;
  for (const McBlock& b : blocks) {
    // The module is in the top byte and the clock in the low 24 bits. Blocks are data_size bytes
    // apart; the default 12 holds this dword and two data dwords.
    t.u32(at, uint32_t(b.module) << 24 | b.mclk);
    for (size_t i = 0; i < b.data.size(); i++) t.u32(at + 4 + uint32_t(4 * i), b.data[i]);
    at += data_size;
  }
  // A zero dword ends the list. With a data size of 0 the position has not moved past the first
  // block, so writing the end mark would erase the block that case needs.
  if (data_size) t.u32(at, 0).u32(at + 4, 0);
  return t.build();
}

}  // namespace

// Reads the register list and the blocks of one module from table 28, then tries the limits on
// both lists and the refused revisions.
TEST(ClassicTables, mc_register_table) {
  at::on_machine([] {
    // Register 0x801 repeats 0x800's value; 0x803 has another nibble (0);
    // 0x804 ends the list.
    const std::vector<std::pair<uint16_t, uint8_t>> index = {{0x800, 4}, {0x801, 0}, {0x802, 0x14}, {0x803, 2},
                                                             {0x804, 0x80}, {0x805, 4}};
    const std::vector<McBlock> blocks = {{0, 40000, {0xAAAA, 0xBBBB}}, {1, 50000, {1, 2}}, {0, 60000, {0xCCCC, 0xDDDD}}};
    Dev dev;
    auto* a = dev.open(with({{28, mc_table(2, 1, index, blocks)}}));
    // One result record serves the whole test, so later calls also show that values from an
    // earlier table do not remain.
    orv::zeduve_mc_reg_table* t = new orv::zeduve_mc_reg_table;
    ASSERT_EQ(orv::zeduve_atomrom_init_mc_reg_table(a, 0, t), 0);
    EXPECT_EQ(t->last, 4);
    EXPECT_EQ(t->mc_reg_address[0].s1, 0x800);
    EXPECT_EQ(t->mc_reg_address[2].pre_reg_data, 0x14);
    EXPECT_EQ(t->mc_reg_address[3].s1, 0x803);
    EXPECT_EQ(t->mc_reg_address[4].s1, 0) << "the ending entry is not copied";
    // Blocks 0 and 2 belong to module 0; the module 1 block between them is passed over without
    // leaving a gap in the entries.
    ASSERT_EQ(t->num_entries, 2);
    EXPECT_EQ(t->mc_reg_table_entry[0].mclk_max, 40000u);
    // The low nibble of an index entry's flags decides the source. Nibble 4 takes the next dword
    // of the block, 0 copies the previous register's value, and 2 gives 0 here. So 0xAAAA and
    // 0xBBBB spread to 0xAAAA, 0xAAAA, 0xBBBB, 0.
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[0], 0xAAAAu);
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[1], 0xAAAAu);
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[2], 0xBBBBu);
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[3], 0u);
    EXPECT_EQ(t->mc_reg_table_entry[1].mclk_max, 60000u);
    EXPECT_EQ(t->mc_reg_table_entry[1].mc_data[2], 0xDDDDu);
    ASSERT_EQ(orv::zeduve_atomrom_init_mc_reg_table(a, 1, t), 0);
    EXPECT_EQ(t->num_entries, 1);
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[1], 1u);
    EXPECT_EQ(t->mc_reg_table_entry[1].mclk_max, 0u) << "zeroed before reading";
    EXPECT_EQ(orv::zeduve_atomrom_init_mc_reg_table(a, 2, t), -22) << "module count 2";

    // A first address with nibble 0 stays 0.
    Dev rep;
    auto* r = rep.open(with({{28, mc_table(2, 1, {{0x800, 0}, {0x801, 4}}, {{0, 100, {7}}})}}));
    ASSERT_EQ(orv::zeduve_atomrom_init_mc_reg_table(r, 0, t), 0);
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[0], 0u);
    EXPECT_EQ(t->mc_reg_table_entry[0].mc_data[1], 7u);

    // 32 addresses fit, 33 do not; 20 matching blocks fit, 21 do not.
    for (size_t count : {32, 33}) {
      Dev d;
      std::vector<std::pair<uint16_t, uint8_t>> many(count, {0x900, 4});
      // The block size leaves room for 33 data dwords, so the refusal at 33 comes from the number
      // of addresses.
      auto* b = d.open(with({{28, mc_table(2, 1, many, {{0, 100, {1}}}, 4 + 4 * 33)}}));
      EXPECT_EQ(orv::zeduve_atomrom_init_mc_reg_table(b, 0, t), count > 32 ? -22 : 0) << count;
    }
    for (size_t count : {20, 21}) {
      Dev d;
      std::vector<McBlock> bl(count, {0, 100, {1}});
      // Eight bytes per block fit its header dword and the single data dword of this one-register
      // list.
      auto* b = d.open(with({{28, mc_table(2, 1, {{0x800, 4}}, bl, 8)}}));
      EXPECT_EQ(orv::zeduve_atomrom_init_mc_reg_table(b, 0, t), count > 20 ? -22 : 0) << count;
      if (count == 20) EXPECT_EQ(t->num_entries, 20);
    }
    // A data-block size of 0 with a block in place would read the same block
    // for ever: refused.
    Dev zero;
    EXPECT_EQ(orv::zeduve_atomrom_init_mc_reg_table(
                  zero.open(with({{28, mc_table(2, 1, {{0x800, 4}}, {{1, 100, {1}}}, 0)}})), 0, t), -22);

    struct Rev {
      uint8_t frev, crev;
      const char* line;
    };
    for (const Rev v : {Rev{1, 1, "old table version 1, 1"}, Rev{2, 2, "Unknown table version 2, 2"},
                        Rev{3, 1, "Unknown table version 3, 1"}}) {
      Dev d;
      auto* b = d.open(with({{28, mc_table(v.frev, v.crev, index, blocks)}}));
      const size_t from = at::line_count();
      EXPECT_EQ(orv::zeduve_atomrom_init_mc_reg_table(b, 0, t), -22);
      EXPECT_TRUE(error_line(at::lines_since(from), v.line)) << v.line;
      // A refused revision reports no entries, even though the record was used by earlier calls.
      EXPECT_EQ(t->num_entries, 0);
    }
    Dev none;
    EXPECT_EQ(orv::zeduve_atomrom_init_mc_reg_table(none.open(with({})), 0, t), -22);
    delete t;
  });
}

}  // namespace vbios_tables
