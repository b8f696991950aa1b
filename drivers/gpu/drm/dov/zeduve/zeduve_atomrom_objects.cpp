// The classic video BIOS's buses, pins and display objects: the GPIO I2C
// records (table 10), the GPIO pin records (table 12) and the display-object
// table (22) from which the legacy display creates its encoders and
// connectors.  Every read goes through the bounded image readers, so record
// walks end at the image's end (a size byte read past it is 0).
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Eight 16-bit registers at 0 to 15, the bus id at 16 and eight bit numbers at 17 to 24; the last
// two bytes are not read here.
constexpr u32 I2C_RECORD_BYTES = 27;
constexpr u32 GPIO_PIN_BYTES = 4;

// Record types of the object table.
constexpr u8 RECORD_I2C = 1;
constexpr u8 RECORD_HPD = 2;
constexpr u8 RECORD_ROUTER_DDC_PATH = 14;
constexpr u8 RECORD_ROUTER_DATA_CLOCK_PATH = 15;
constexpr u8 RECORD_ENCODER_CAP = 20;
// A type byte of 0xFF is above this too, so it ends a record list just as 0 does.
constexpr u8 RECORD_MAX_TYPE = 22;

// Object types ((id >> 12) & 7).
constexpr u32 GRAPH_OBJECT_ENCODER = 2;
constexpr u32 GRAPH_OBJECT_ROUTER = 4;

// Device tags skipped as paths (bit 2 and bit 8) and that carry no DDC line.
constexpr u16 DEVICE_CV = 0x4;
constexpr u16 DEVICE_TV = 0x100;

// Highest index of the table below, which has one element more; raise both together.
constexpr u8 MAX_CONNECTOR_KIND = 21;

// Connector kind -> DRM connector type (0: none, the path is skipped).
constexpr int connector_type_of[MAX_CONNECTOR_KIND + 1] = {
    0,
    DRM_MODE_CONNECTOR_DVII,      // 1 single-link DVI-I
    DRM_MODE_CONNECTOR_DVII,      // 2 dual-link DVI-I
    DRM_MODE_CONNECTOR_DVID,      // 3 single-link DVI-D
    DRM_MODE_CONNECTOR_DVID,      // 4 dual-link DVI-D
    DRM_MODE_CONNECTOR_VGA,       // 5
    DRM_MODE_CONNECTOR_Composite, // 6
    DRM_MODE_CONNECTOR_SVIDEO,    // 7
    0, 0,
    DRM_MODE_CONNECTOR_9PinDIN,   // 10
    0,
    DRM_MODE_CONNECTOR_HDMIA,     // 12
    DRM_MODE_CONNECTOR_HDMIB,     // 13
    DRM_MODE_CONNECTOR_LVDS,      // 14
    DRM_MODE_CONNECTOR_9PinDIN,   // 15
    0, 0, 0,
    DRM_MODE_CONNECTOR_DisplayPort,   // 19
    DRM_MODE_CONNECTOR_eDP,           // 20
    0,
};

// On success *off is the table's start in the image. It is widened to 32 bits so that adding the
// 16-bit offsets found inside the table cannot wrap. On failure *off is not written, so callers
// use it only after true.
bool data_table(zeduve_device* adev, int index, u16* size, u8* frev, u8* crev, u32* off) {
  atom_context* ctx = adev->mode_info.atom_context;
  u16 o;
  if (!ctx || !zeduve_atom_parse_data_header(ctx, index, size, frev, crev, &o)) return false;
  *off = o;
  return true;
}

// A bit number comes straight from the image, and shifting a 32-bit value by 32 or more is
// undefined in C++. Such a number therefore yields an empty mask.
u32 bit_mask(u8 bit) { return bit < 32 ? 1u << bit : 0; }

// Walks a record list from `r`: calls fn(type, offset) for each record while
// the size is non-zero and the type is 1 to 22.
template <typename F>
void walk_records(zeduve_device* adev, u32 r, F fn) {
  for (;;) {
    const u8 type = zeduve_bios8(adev, r);
    const u8 size = zeduve_bios8(adev, r + 1);
    if (size == 0 || type == 0 || type > RECORD_MAX_TYPE) return;
    fn(type, r);
    // The size counts from the record's own start, type and size bytes included: a record at 100
    // with size 4 is followed by one at 104.
    r += size;
  }
}

// Calls fn(entry offset) for each object of an object table whose id is `id`.
template <typename F>
void each_object(zeduve_device* adev, u32 table, u16 id, F fn) {
  // The table is a count byte, padded to 4 bytes, then 8-byte entries with the id in the first
  // word. The walk does not stop at a match, so an id listed twice calls fn twice.
  const u8 count = zeduve_bios8(adev, table);
  for (u32 i = 0; i < count; i++) {
    const u32 e = table + 4 + i * 8;
    if (zeduve_bios16(adev, e) == id) fn(e);
  }
}

// Maps the single-bit mask of a pin to a hotplug index: bit 8 gives 1, bit 26 gives 4. An empty
// mask, from a bit number of 32 or more, ends in the default.
int hpd_pin_of(u32 mask) {
  switch (mask) {
    case 1u << 0: return 0;
    case 1u << 8: return 1;
    case 1u << 16: return 2;
    case 1u << 24: return 3;
    case 1u << 26: return 4;
    case 1u << 28: return 5;
    default: return ZEDUVE_HPD_NONE;
  }
}

}  // namespace

// Decodes the record at image offset r without checking that r lies in the table;
// zeduve_atomrom_lookup_i2c_gpio bounds it before calling.
zeduve_i2c_bus_rec zeduve_atomrom_i2c_record(zeduve_device* adev, u32 r) {
  zeduve_i2c_bus_rec rec = {};
  rec.mask_clk_reg = zeduve_bios16(adev, r + 0);
  rec.en_clk_reg = zeduve_bios16(adev, r + 2);
  rec.y_clk_reg = zeduve_bios16(adev, r + 4);
  rec.a_clk_reg = zeduve_bios16(adev, r + 6);
  rec.mask_data_reg = zeduve_bios16(adev, r + 8);
  rec.en_data_reg = zeduve_bios16(adev, r + 10);
  rec.y_data_reg = zeduve_bios16(adev, r + 12);
  rec.a_data_reg = zeduve_bios16(adev, r + 14);
  rec.i2c_id = zeduve_bios8(adev, r + 16);
  rec.mask_clk_mask = bit_mask(zeduve_bios8(adev, r + 17));
  rec.en_clk_mask = bit_mask(zeduve_bios8(adev, r + 18));
  rec.y_clk_mask = bit_mask(zeduve_bios8(adev, r + 19));
  rec.a_clk_mask = bit_mask(zeduve_bios8(adev, r + 20));
  rec.mask_data_mask = bit_mask(zeduve_bios8(adev, r + 21));
  rec.en_data_mask = bit_mask(zeduve_bios8(adev, r + 22));
  rec.y_data_mask = bit_mask(zeduve_bios8(adev, r + 23));
  rec.a_data_mask = bit_mask(zeduve_bios8(adev, r + 24));
  // Bit 7 of the id marks a hardware-capable line. 0xA0 has that bit as well, so a bus with mm_i2c
  // set is also hw_capable.
  rec.hw_capable = (rec.i2c_id & 0x80) != 0;
  rec.mm_i2c = rec.i2c_id == 0xA0;
  // Only the clock mask register decides validity, so a zeroed record comes back invalid even
  // though its id matched.
  rec.valid = rec.mask_clk_reg != 0;
  return rec;
}

// Returns the first record whose id matches. A missing table or an unknown id gives a zeroed
// record, which callers recognise by valid being false.
zeduve_i2c_bus_rec zeduve_atomrom_lookup_i2c_gpio(zeduve_device* adev, u8 id) {
  u16 size;
  u32 t;
  if (!data_table(adev, ATOM_DT_GPIO_I2C, &size, nullptr, nullptr, &t) || size < 4) return {};
  // The size includes the 4-byte header: 58 bytes hold (58 - 4) / 27 = 2 records, and a partial
  // one at the end is dropped. The test for size < 4 above keeps this unsigned subtraction from
  // wrapping.
  const u32 n = (size - 4u) / I2C_RECORD_BYTES;
  for (u32 i = 0; i < n; i++) {
    const u32 r = t + 4 + i * I2C_RECORD_BYTES;
    if (zeduve_bios8(adev, r + 16) == id) return zeduve_atomrom_i2c_record(adev, r);
  }
  return {};
}

// Each 4-byte pin record is a 16-bit register, a bit number and an id. A match is valid even if
// its bit number is 32 or more; its mask is then 0.
zeduve_gpio_rec zeduve_atomrom_lookup_gpio(zeduve_device* adev, u8 id) {
  u16 size;
  u32 t;
  if (!data_table(adev, ATOM_DT_GPIO_PIN, &size, nullptr, nullptr, &t) || size < 4) return {};
  const u32 n = (size - 4u) / GPIO_PIN_BYTES;
  for (u32 i = 0; i < n; i++) {
    const u32 r = t + 4 + i * GPIO_PIN_BYTES;
    if (zeduve_bios8(adev, r + 3) != id) continue;
    zeduve_gpio_rec g = {};
    g.valid = true;
    g.id = id;
    g.reg = zeduve_bios16(adev, r);
    g.shift = zeduve_bios8(adev, r + 2);
    g.mask = bit_mask(static_cast<u8>(g.shift));
    return g;
  }
  return {};
}

bool zeduve_atomrom_has_display_paths(zeduve_device* adev) {
  u8 crev;
  u32 t;
  if (!data_table(adev, ATOM_DT_OBJECT_HEADER, nullptr, nullptr, &crev, &t) || crev < 2) return false;
  // The word at 14 is the path table's offset from the header, and the first byte there is the
  // number of paths.
  return zeduve_bios8(adev, t + zeduve_bios16(adev, t + 14)) != 0;
}

// False means the object table is absent or older than content revision 2. A table with no paths,
// or with only skipped ones, still returns true. For each path kept, the encoders are announced
// first and then the connector.
bool zeduve_atomrom_get_connector_info_from_object_table(zeduve_device* adev) {
  u8 crev;
  u32 t;
  if (!data_table(adev, ATOM_DT_OBJECT_HEADER, nullptr, nullptr, &crev, &t) || crev < 2) return false;
  const zeduve_display_funcs* funcs = adev->mode_info.funcs;
  const u16 support = zeduve_bios16(adev, t + 4);
  // These offsets count from the header at t, and so do the record-list offsets inside the object
  // entries, not from the sub-table that holds them.
  const u32 con_tbl = t + zeduve_bios16(adev, t + 6);
  const u32 router_tbl = t + zeduve_bios16(adev, t + 8);
  const u32 enc_tbl = t + zeduve_bios16(adev, t + 10);
  const u32 path_tbl = t + zeduve_bios16(adev, t + 14);

  const u8 paths = zeduve_bios8(adev, path_tbl);
  u32 p = path_tbl + 4;
  for (u32 i = 0; i < paths; i++) {
    const u32 path = p;
    const u16 tag = zeduve_bios16(adev, path);
    const u16 path_size = zeduve_bios16(adev, path + 2);
    // Stepping here, before the first continue, makes a skipped path move on to the next one.
    p += path_size;
    if (!(tag & support) || tag == DEVICE_CV || tag == DEVICE_TV) continue;

    // The low byte of an object id is its kind and bits 12 to 14 its type: 0x310C is kind 12, an
    // HDMI-A connector in the table above.
    const u16 con_id = zeduve_bios16(adev, path + 4);
    const u8 kind = con_id & 0xFF;
    // This bound protects the lookup in connector_type_of.
    if (kind > MAX_CONNECTOR_KIND) {
      DRM_ERROR("invalid con_obj_id %d for device tag 0x%04x\n", kind, tag);
      continue;
    }
    const int connector_type = connector_type_of[kind];
    if (!connector_type) continue;

    // Starts zeroed for each path, so a connector without a router gets ddc_valid and cd_valid
    // false rather than the previous path's values.
    zeduve_router router = {};
    // The object ids follow 8 fixed bytes: a path of 12 bytes has (12 - 8) / 2 = 2 of them. A
    // shorter path counts as none, as the subtraction would wrap.
    const u32 graphic_ids = path_size >= 8 ? (path_size - 8u) / 2 : 0;
    for (u32 g = 0; g < graphic_ids; g++) {
      const u16 gid = zeduve_bios16(adev, path + 8 + 2 * g);
      const u32 kind_of_object = (gid >> 12) & 7;
      if (kind_of_object == GRAPH_OBJECT_ENCODER) {
        each_object(adev, enc_tbl, gid, [&](u32 e) {
          // Stays 0 for an encoder without a capability record; with several, the last one counts.
          u16 caps = 0;
          walk_records(adev, t + zeduve_bios16(adev, e + 4), [&](u8 type, u32 r) {
            if (type == RECORD_ENCODER_CAP) caps = zeduve_bios16(adev, r + 2);
          });
          if (funcs && funcs->add_encoder) funcs->add_encoder(adev, gid, tag, caps);
        });
      } else if (kind_of_object == GRAPH_OBJECT_ROUTER) {
        each_object(adev, router_tbl, gid, [&](u32 e) {
          router.router_id = gid;
          // Source/destination table: source count, source ids, destination
          // count, destination ids.
          const u32 sd = t + zeduve_bios16(adev, e + 2);
          const u8 srcs = zeduve_bios8(adev, sd);
          // Skips the source count and its 16-bit ids: with one source the destination count is at
          // sd + 3.
          const u32 dst_at = sd + 1 + 2u * srcs;
          const u8 dsts = zeduve_bios8(adev, dst_at);
          // Becomes this connector's position among the router's destinations. The path records
          // below hold one mux state per destination from byte 4 on, so the third destination (k =
          // 2) takes its state from r + 6.
          u32 k = dsts;
          for (u32 d = 0; d < dsts; d++) {
            if (zeduve_bios16(adev, dst_at + 1 + 2 * d) == con_id) {
              k = d;
              break;
            }
          }
          walk_records(adev, t + zeduve_bios16(adev, e + 4), [&](u8 type, u32 r) {
            if (type == RECORD_I2C) {
              router.i2c_info = zeduve_atomrom_lookup_i2c_gpio(adev, zeduve_bios8(adev, r + 2));
              // The record has the 8-bit form of the address; the shift drops the read/write bit,
              // so 0xE0 becomes 0x70.
              router.i2c_addr = zeduve_bios8(adev, r + 3) >> 1;
            } else if (type == RECORD_ROUTER_DDC_PATH) {
              router.ddc_valid = true;
              router.ddc_mux_type = zeduve_bios8(adev, r + 2);
              router.ddc_mux_control_pin = zeduve_bios8(adev, r + 3);
              router.ddc_mux_state = zeduve_bios8(adev, r + 4 + k);
            } else if (type == RECORD_ROUTER_DATA_CLOCK_PATH) {
              router.cd_valid = true;
              router.cd_mux_type = zeduve_bios8(adev, r + 2);
              router.cd_mux_control_pin = zeduve_bios8(adev, r + 3);
              router.cd_mux_state = zeduve_bios8(adev, r + 4 + k);
            }
          });
        });
      }
    }

    zeduve_i2c_bus_rec ddc_bus = {};
    zeduve_hpd hpd = {};
    // Must be set by hand, because the zero from the initializer is the index of the first hotplug
    // pin.
    hpd.hpd = ZEDUVE_HPD_NONE;
    // The skip above compares whole tags, so a tag that combines one of these bits with another
    // gets this far. It is then announced with an empty bus and no hotplug pin.
    if (!(tag & (DEVICE_CV | DEVICE_TV))) {
      const u8 count = zeduve_bios8(adev, con_tbl);
      for (u32 c = 0; c < count; c++) {
        const u32 e = con_tbl + 4 + c * 8;
        if (zeduve_bios16(adev, e) != con_id) continue;
        walk_records(adev, t + zeduve_bios16(adev, e + 4), [&](u8 type, u32 r) {
          if (type == RECORD_I2C) {
            ddc_bus = zeduve_atomrom_lookup_i2c_gpio(adev, zeduve_bios8(adev, r + 2));
          } else if (type == RECORD_HPD) {
            const zeduve_gpio_rec gpio = zeduve_atomrom_lookup_gpio(adev, zeduve_bios8(adev, r + 2));
            // A pin counts as hotplug only if it sits in the register the display code names.
            // Otherwise the connector keeps ZEDUVE_HPD_NONE.
            if (gpio.valid && funcs && funcs->hpd_get_gpio_reg && gpio.reg == funcs->hpd_get_gpio_reg(adev)) {
              hpd.hpd = hpd_pin_of(gpio.mask);
              hpd.plugged_state = zeduve_bios8(adev, r + 3);
              hpd.gpio = gpio;
            }
          }
        });
        // Connector ids are taken as unique: the first match ends the search.
        break;
      }
    }
    // Done after the walk because an I2C record replaces the whole of ddc_bus, and it may come
    // after the hotplug record.
    ddc_bus.hpd = hpd.hpd;
    // The three pointers refer to locals of this iteration, so they are good only during the call.
    if (funcs && funcs->add_connector)
      funcs->add_connector(adev, con_id, tag, connector_type, &ddc_bus, kind, &hpd, &router);
  }
  // Runs once, after the loop has announced the encoders and connectors of the kept paths.
  zeduve_link_encoder_connector(adev);
  return true;
}

}  // namespace orv
