// The legacy ATOM BIOS parser: images of the object-table layout (ROM header
// revision below 2.2).  It answers the board's display layout from the
// object header and its connector, encoder, router and generic object
// tables, and reads the panel, spread-spectrum, firmware and integrated
// system tables.  Every read goes through the image bounds check.
#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_common.h"
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Object header offsets (relative to the header).
constexpr u32 OBJ_HDR_SIZE_V1_1 = 16, OBJ_HDR_SIZE_V1_3 = 18;
// The generic table's offset sits at byte 16, past the 16 bytes of the short header, so it exists
// only in the 18-byte header of minor revision 3 and up.
constexpr u32 OBJ_HDR_DEVICE_SUPPORT = 4, OBJ_HDR_CONNECTOR_TBL = 6, OBJ_HDR_ROUTER_TBL = 8, OBJ_HDR_ENCODER_TBL = 10,
              OBJ_HDR_GENERIC_TBL = 16;
constexpr u32 ROM_HEADER_SIZE = 36, ROM_HEADER_MASTER_DATA = 32;
constexpr u32 OBJECT_SIZE = 8;
// Eight u16 register indices at bytes 0 to 15 and eight shift bytes at 17 to 24; the other bytes
// of an entry are not read here.
constexpr u32 GPIO_I2C_ENTRY_SIZE = 27;
// 132 bytes are the 4-byte table header plus 16 entries of 8 bytes.
constexpr u32 PPLL_SS_TABLE_SIZE = 132, PPLL_SS_ENTRY_SIZE = 8, PPLL_SS_MAX_ENTRIES = 16;
constexpr u32 ASIC_SS_ENTRY_SIZE = 12;
constexpr u32 PPLL_SS_ID_DP = 0xF1;
// Ids as the internal spread-spectrum table numbers them. The PPLL table uses other ids for these
// two, so ppll_ss_entry translates them before it searches.
constexpr u32 SS_ID_LVDS = 6, SS_ID_DP = 7;

// Reads without a bounds check of its own: bios_parser_construct has already checked 16 header
// bytes, or 18 from minor revision 3, and field must stay within them.
u32 obj_hdr_field(const bios_parser* bp, u32 field) { return bios_rd16(bp->object_info_tbl + field); }

// The image offset of an object table (0 when the header names none).
u32 object_table_offset(const bios_parser* bp, u32 type) {
  u32 field;
  switch (type) {
    case OBJECT_TYPE_ENCODER: field = OBJ_HDR_ENCODER_TBL; break;
    case OBJECT_TYPE_CONNECTOR: field = OBJ_HDR_CONNECTOR_TBL; break;
    case OBJECT_TYPE_ROUTER: field = OBJ_HDR_ROUTER_TBL; break;
    case OBJECT_TYPE_GENERIC:
      // A header below minor revision 3 was checked for 16 bytes only, so the field at 16 must not
      // be read from it.
      if (bp->object_info_tbl_revision_minor < 3) return 0;
      field = OBJ_HDR_GENERIC_TBL;
      break;
    default: return 0;
  }
  // Offsets in the header count from the header itself. A header at 0x200 with a field of 0x40
  // gives 0x240; a field of 0 has to stay 0, or a missing table would seem to start at the header.
  const u32 rel = obj_hdr_field(bp, field);
  return rel ? bp->object_info_tbl_offset + rel : 0;
}

// The 8-byte object whose converted id equals `id`; null when none.
const u8* get_bios_object(const bios_parser* bp, graphics_object_id id) {
  // The id's own type picks the table to search, so an id of a type without a table finds nothing.
  const u32 tbl = object_table_offset(bp, id.type);
  if (!tbl) return nullptr;
  // Twelve bytes are the 4-byte table header and one object, the least a table must have inside
  // the image.
  const u8* t = bios_get_image(&bp->base, tbl, 12);
  if (!t) return nullptr;
  const u32 count = t[0];
  for (u32 i = 0; i < count; i++) {
    // The count comes from the image, so each object is checked on its own. The first one outside
    // the image ends the search as if nothing matched.
    const u8* o = bios_get_image(&bp->base, tbl + 4 + OBJECT_SIZE * i, OBJECT_SIZE);
    if (!o) return nullptr;
    // The comparison is on converted ids, because callers hold graphics_object_id values and not
    // the raw u16 stored in the object.
    if (dal_graphics_object_id_is_equal(bios_object_id_to_graphics_object_id(bios_rd16(o)), id)) return o;
  }
  return nullptr;
}

// The generic object with a raw BIOS id (the bracket-layout objects have no
// graphics-object id of their own); id 0 never matches.
const u8* get_generic_object_by_bios_id(const bios_parser* bp, u16 bios_id) {
  const u32 tbl = object_table_offset(bp, OBJECT_TYPE_GENERIC);
  // The zero check also lets the board layout code mark unused slots with id 0 and have its loop
  // end there.
  if (!tbl || !bios_id) return nullptr;
  const u8* t = bios_get_image(&bp->base, tbl, 12);
  if (!t) return nullptr;
  for (u32 i = 0; i < t[0]; i++) {
    const u8* o = bios_get_image(&bp->base, tbl + 4 + OBJECT_SIZE * i, OBJECT_SIZE);
    if (!o) return nullptr;
    if (bios_rd16(o) == bios_id) return o;
  }
  return nullptr;
}

// Of an object, bytes 0 to 1 hold the id, 2 to 3 the offset of its source list and 4 to 5 the
// offset of its records. Both offsets count from the object header, not from the object's table.
u32 object_records(const bios_parser* bp, const u8* object) {
  return bp->object_info_tbl_offset + bios_rd16(object + 4);
}

// Slots.

u8 bios_parser_get_connectors_number(dc_bios* dcb) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 tbl = object_table_offset(bp, OBJECT_TYPE_CONNECTOR);
  // Only the count byte is wanted, so the 4-byte table header is enough. A missing or unreadable
  // table counts as no connectors.
  const u8* t = tbl ? bios_get_image(dcb, tbl, 4) : nullptr;
  return t ? t[0] : 0;
}

graphics_object_id bios_parser_get_connector_id(dc_bios* dcb, u8 index) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 tbl = object_table_offset(bp, OBJECT_TYPE_CONNECTOR);
  const u8* t = tbl ? bios_get_image(dcb, tbl, 4) : nullptr;
  if (!t) {
    DRM_ERROR("Can't get connector table from atom bios.\n");
    // There is no result code here: a caller sees a failure only as a default-built id.
    return graphics_object_id{};
  }
  // Valid indexes run from 0 to count - 1; the count is byte 0 of the table.
  if (index >= t[0]) {
    DRM_ERROR("Can't find connector id %d in connector table of size %d.\n", index, t[0]);
    return graphics_object_id{};
  }
  const u8* o = bios_get_image(dcb, tbl + 4 + OBJECT_SIZE * index, OBJECT_SIZE);
  if (!o) {
    DRM_ERROR("Can't get connector table from atom bios.\n");
    return graphics_object_id{};
  }
  return bios_object_id_to_graphics_object_id(bios_rd16(o));
}

bios_parser_result bios_parser_get_src_obj(dc_bios* dcb, graphics_object_id object_id, u32 index,
                                           graphics_object_id* src_object_id) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!src_object_id) return BP_RESULT_BADINPUT;
  const u8* object = get_bios_object(bp, object_id);
  if (!object) {
    DRM_DEBUG_DRIVER("%s():%d\n", "bios_parser_get_src_obj", __LINE__);
    return BP_RESULT_BADINPUT;
  }
  // The source list is one count byte followed directly by u16 ids, so the ids need not be
  // aligned.
  const u32 src = bp->object_info_tbl_offset + bios_rd16(object + 2);
  const u8* count = bios_get_image(dcb, src, 1);
  if (!count) return BP_RESULT_BADBIOSTABLE;
  if (index >= count[0]) return BP_RESULT_BADINPUT;
  // Skips the count byte: index 2 is read at src + 5.
  const u8* id = bios_get_image(dcb, src + 1 + 2 * index, 2);
  if (!id) return BP_RESULT_BADBIOSTABLE;
  *src_object_id = bios_object_id_to_graphics_object_id(bios_rd16(id));
  return BP_RESULT_OK;
}

// The GPIO I2C entry of a line: the table must be of content revision 1,
// lie inside the image and hold the line.
const u8* gpio_i2c_entry(const bios_parser* bp, u32 line) {
  const u32 off = bios_data_table_offset(bp, MDT_GPIO_I2C_INFO);
  if (!off) return nullptr;
  bios_table_header h;
  if (!bios_read_table_header(&bp->base, off, &h)) return nullptr;
  // The table must state at least 31 bytes, the header and one entry, which also keeps the
  // subtraction below from wrapping.
  if (h.size < 4 + GPIO_I2C_ENTRY_SIZE || h.crev != 1) return nullptr;
  // The whole stated size must lie in the image, so a table that is cut short is refused even when
  // the wanted line would still fit.
  if (!bios_get_image(&bp->base, off, h.size)) return nullptr;
  const u32 count = (h.size - 4u) / GPIO_I2C_ENTRY_SIZE;
  if (line >= count) return nullptr;
  return bios_get_image(&bp->base, off + 4 + GPIO_I2C_ENTRY_SIZE * line, GPIO_I2C_ENTRY_SIZE);
}

bios_parser_result bios_parser_get_i2c_info(dc_bios* dcb, graphics_object_id id, bios_i2c_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!info) return BP_RESULT_BADINPUT;
  const u8* object = get_bios_object(bp, id);
  if (!object) return BP_RESULT_BADINPUT;
  bios_record_walk w = bios_record_walk_start(dcb, object_records(bp, object));
  const u8* rec;
  bios_parser_result r;
  // Walks on through the object's I2C records until one names a line that has a GPIO entry.
  while ((r = bios_record_next(&w, RECORD_I2C, 4, &rec)) == BP_RESULT_OK) {
    const u8 i2c_id = rec[2];
    const u32 line = i2c_id & 0x0F;
    const u8* e = gpio_i2c_entry(bp, line);
    // The output is still untouched here, so passing over this record leaves nothing half written.
    if (!e) continue;
    // The order of both arrays must follow the entry: mask, enable, y and a for the clock, then
    // the same four for data. Swapping two pointers would put a register index in the wrong field
    // without any error.
    u32* regs[8] = {&info->clk_mask_register_index, &info->clk_en_register_index, &info->clk_y_register_index,
                    &info->clk_a_register_index,    &info->data_mask_register_index, &info->data_en_register_index,
                    &info->data_y_register_index,   &info->data_a_register_index};
    u32* shifts[8] = {&info->clk_mask_shift, &info->clk_en_shift, &info->clk_y_shift, &info->clk_a_shift,
                      &info->data_mask_shift, &info->data_en_shift, &info->data_y_shift, &info->data_a_shift};
    // Pass i takes the register index at byte 2 * i and its shift at byte 17 + i; for i = 4, the
    // data mask, these are bytes 8 and 21.
    for (u32 i = 0; i < 8; i++) {
      *regs[i] = bios_rd16(e + 2 * i);
      *shifts[i] = e[17 + i];
    }
    info->hw_assist = (i2c_id & 0x80) != 0;
    info->line = line;
    info->engine_id = (i2c_id >> 4) & 0x7;
    info->slave_address = rec[3];
    return BP_RESULT_OK;
  }
  // Hands back the result that ended the walk, so the caller can tell a bad table from a missing
  // record.
  return r;
}

bios_parser_result bios_parser_get_hpd_info(dc_bios* dcb, graphics_object_id id, bios_hpd_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!info) return BP_RESULT_BADINPUT;
  const u8* object = get_bios_object(bp, id);
  if (!object) return BP_RESULT_BADINPUT;
  bios_record_walk w = bios_record_walk_start(dcb, object_records(bp, object));
  const u8* rec;
  // Every failure of the walk becomes BP_RESULT_NORECORD here, unlike in bios_parser_get_i2c_info,
  // which passes the walk's own result on.
  if (bios_record_next(&w, RECORD_HPD, 4, &rec) != BP_RESULT_OK) return BP_RESULT_NORECORD;
  info->hpd_int_gpio_uid = rec[2];
  info->hpd_active = rec[3];
  return BP_RESULT_OK;
}

bios_parser_result bios_parser_get_device_tag(dc_bios* dcb, graphics_object_id connector, u32 index,
                                              bios_device_tag* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!info) return BP_RESULT_BADINPUT;
  const u8* object = get_bios_object(bp, connector);
  if (!object) {
    DRM_DEBUG_DRIVER("%s():%d\n", "bios_parser_get_device_tag", __LINE__);
    return BP_RESULT_BADINPUT;
  }
  const u32 records = object_records(bp, object);
  bios_record_walk w = bios_record_walk_start(dcb, records);
  const u8* rec;
  // Asks for 8 bytes only; the tags start at byte 4 and may run further, which is why the chosen
  // tag is fetched again below.
  bios_parser_result r = bios_record_next(&w, RECORD_CONNECTOR_DEVICE_TAG, 8, &rec);
  if (r != BP_RESULT_OK) return r;
  // Byte 2 is the number of tags in the record, so an index equal to it is already past the end.
  if (index >= rec[2]) return BP_RESULT_NORECORD;
  // The tag itself, read inside the image.
  const u32 rec_off = u32(rec - dcb->bios);
  // Tags are 8 bytes each from byte 4 of the record: index 1 lies at bytes 12 to 19.
  const u8* tag = bios_get_image(dcb, rec_off + 4 + 8 * index, 8);
  if (!tag) return BP_RESULT_BADBIOSTABLE;
  info->acpi_device = bios_rd32(tag);
  // The u16 at byte 4 of the tag is a raw device id, converted here to the type and number pair
  // that device_support_mask works on.
  info->dev_id = device_type_from_device_id(bios_rd16(tag + 4), true);
  info->raw_device_tag = 0;
  return BP_RESULT_OK;
}

bios_parser_result bios_parser_get_encoder_cap_info(dc_bios* dcb, graphics_object_id object_id,
                                                    bios_encoder_cap* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!info) return BP_RESULT_BADINPUT;
  const u8* object = get_bios_object(bp, object_id);
  if (!object) return BP_RESULT_BADINPUT;
  bios_record_walk w = bios_record_walk_start(dcb, object_records(bp, object));
  const u8* rec;
  if (bios_record_next(&w, RECORD_ENCODER_CAP, 4, &rec) != BP_RESULT_OK) return BP_RESULT_NORECORD;
  const u16 caps = bios_rd16(rec + 2);
  // Sets or clears just the named bit, so bits of info->bits other than these three keep the
  // caller's values. With caps 0x6 the HBR2 and 6GB bits are set and the HBR3 bit is cleared.
  auto set = [&](u32 bit, bool on) { info->bits = on ? info->bits | bit : info->bits & ~bit; };
  set(BIOS_ENCODER_CAP_DP_HBR2_EN, caps & 0x2);
  set(BIOS_ENCODER_CAP_HDMI_6GB_EN, caps & 0x4);
  set(BIOS_ENCODER_CAP_DP_HBR3_EN, caps & 0x8);
  return BP_RESULT_OK;
}

bios_parser_result bios_parser_get_gpio_pin_info(dc_bios* dcb, u32 gpio_id, bios_gpio_pin_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 off = bios_data_table_offset(bp, MDT_GPIO_PIN_LUT);
  if (!off) return BP_RESULT_BADBIOSTABLE;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return BP_RESULT_BADBIOSTABLE;
  // Twelve bytes are the header and two 4-byte entries; a smaller table is treated as bad.
  if (h.size < 12) return BP_RESULT_BADBIOSTABLE;
  if (h.crev != 1) return BP_RESULT_UNSUPPORTED;
  const u8* t = bios_get_image(dcb, off, h.size);
  if (!t) return BP_RESULT_BADBIOSTABLE;
  // The whole table was checked above, so the loop may index into t without a check per entry. A
  // size of 44 gives 10 pins.
  const u32 count = (h.size - 4u) / 4;
  for (u32 i = 0; i < count; i++) {
    const u8* e = t + 4 + 4 * i;
    // The pin id is one byte, so a gpio_id above 255 matches no entry.
    if (e[3] != gpio_id) continue;
    // Byte 2 is the pin's bit position; 32 or more does not fit a 32-bit register and is refused
    // before it is passed on.
    if (e[2] >= 32) return BP_RESULT_BADBIOSTABLE;
    // Checked only once the pin is found: with a null info, an unknown pin still gives
    // BP_RESULT_NORECORD.
    if (!info) return BP_RESULT_BADINPUT;
    bios_fill_gpio_pin_info(bios_rd16(e), e[2], info);
    return BP_RESULT_OK;
  }
  return BP_RESULT_NORECORD;
}

// Gives the bit of the object header's device support word for a device. The bits do not follow
// the device numbers: DFP 2 is 0x0080, while DFP 6 is 0x0040.
u32 device_support_mask(device_id id) {
  switch (id.device_type) {
    case DEVICE_TYPE_LCD: return id.enum_id == 1 ? 0x0002 : id.enum_id == 2 ? 0x0020 : 0;
    case DEVICE_TYPE_CRT: return id.enum_id == 1 ? 0x0001 : id.enum_id == 2 ? 0x0010 : 0;
    case DEVICE_TYPE_DFP:
      switch (id.enum_id) {
        case 1: return 0x0008;
        case 2: return 0x0080;
        case 3: return 0x0200;
        case 4: return 0x0400;
        case 5: return 0x0800;
        case 6: return 0x0040;
        // An unknown number gives an empty mask, which the caller's AND turns into "not
        // supported".
        default: return 0;
      }
    case DEVICE_TYPE_CV: return id.enum_id == 1 ? 0x0100 : 0;
    case DEVICE_TYPE_TV: return id.enum_id == 1 ? 0x0004 : 0;
    default: return 0;
  }
}

bool bios_parser_is_device_id_supported(dc_bios* dcb, device_id id) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  // With a support word of 0x000A, LCD 1 (0x0002) and DFP 1 (0x0008) are supported and CRT 1
  // (0x0001) is not.
  return (obj_hdr_field(bp, OBJ_HDR_DEVICE_SUPPORT) & device_support_mask(id)) != 0;
}

// Board layout: the bracket records of generic objects 0x7105 and 0x7205.
bios_parser_result bios_parser_get_board_layout_info(dc_bios* dcb, bios_board_layout* out) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!out) {
    DRM_DEBUG_KMS("Invalid board_layout_info\n");
    return BP_RESULT_BADINPUT;
  }
  // Slot order is fixed by this array. A zero matches no object and so ends the loop below.
  static constexpr u16 slot_objects[BIOS_BOARD_LAYOUT_MAX_SLOTS] = {0x7105, 0x7205, 0, 0};
  // Cleared before the first lookup, so the early failure returns below leave a count of zero or
  // of the slots finished so far.
  out->num_of_slots = 0;
  const u32 tbl = object_table_offset(bp, OBJECT_TYPE_GENERIC);
  // A table that is named but unreadable is a failure; a table that is not named goes on and ends
  // as BP_RESULT_NORECORD.
  if (tbl && !bios_get_image(dcb, tbl, 4)) return BP_RESULT_FAILURE;
  for (u32 s = 0; s < BIOS_BOARD_LAYOUT_MAX_SLOTS; s++) {
    const u8* object = get_generic_object_by_bios_id(bp, slot_objects[s]);
    // Slots are filled without gaps: when the first object is missing, the second is not looked
    // for.
    if (!object) break;
    bios_record_walk w = bios_record_walk_start(dcb, object_records(bp, object));
    const u8* rec;
    // Ten bytes are the 6 fixed bytes of the record and one 4-byte connector.
    const bios_parser_result r = bios_record_next(&w, RECORD_BRACKET_LAYOUT, 10, &rec);
    // Only a bad table fails the whole call. A slot object without a bracket record just ends the
    // list, and the slots before it stay valid.
    if (r == BP_RESULT_BADBIOSTABLE) return r;
    if (r != BP_RESULT_OK) break;
    u32 n = rec[4];
    // The connector count comes from the image and is cut to the size of slot->connectors, which
    // the loop below writes.
    if (n > BIOS_BOARD_LAYOUT_MAX_CONNECTORS) n = BIOS_BOARD_LAYOUT_MAX_CONNECTORS;
    const u32 rec_off = u32(rec - dcb->bios);
    // The record read covered one connector, so the full list of n is checked again before it is
    // used.
    const u8* conns = bios_get_image(dcb, rec_off + 6, 4 * n);
    if (!conns) return BP_RESULT_BADBIOSTABLE;
    bios_slot_layout* slot = &out->slots[s];
    slot->length = rec[2];
    slot->width = rec[3];
    slot->num_of_connectors = n;
    for (u32 c = 0; c < n; c++) {
      const u8* e = conns + 4 * c;
      bios_slot_connector* sc = &slot->connectors[c];
      sc->connector_id = bios_object_id_to_graphics_object_id(bios_rd16(e));
      // One byte of the entry yields both the connector's type and its length.
      bios_slot_connector_kind(e[2], &sc->connector_type, &sc->length);
      sc->position = e[3];
    }
    // Counted last, so a slot becomes visible only when all its connectors are filled in.
    out->num_of_slots++;
  }
  if (out->num_of_slots == 0) return BP_RESULT_NORECORD;
  // Reached only with at least one slot; on the failure paths these flags keep whatever the caller
  // had in them.
  out->valid_num_of_slots = out->valid_slot_sizes = out->valid_connector_offsets = out->valid_connector_lengths = true;
  return BP_RESULT_OK;
}

// Embedded panel.
u32 lowest_refresh_rate(u8 rates) {
  // The tests go up by rate, not by bit: 48 Hz is bit 0x40 but comes before 50 Hz at 0x10. With
  // rates 0x50 the answer is therefore 48 Hz, and no known bit gives 0.
  if (rates & 0x04) return PANEL_REFRESH_30HZ;
  if (rates & 0x08) return PANEL_REFRESH_40HZ;
  if (rates & 0x40) return PANEL_REFRESH_48HZ;
  if (rates & 0x10) return PANEL_REFRESH_50HZ;
  if (rates & 0x20) return PANEL_REFRESH_60HZ;
  return 0;
}

// The panel table's extension records, from `at` on.
bios_parser_result panel_extension_records(const dc_bios* dcb, u32 at, bios_panel_info* info) {
  // Each record starts with a type byte that decides its length; 0xFF ends the list. When a type
  // occurs twice, the later record's values replace the earlier ones.
  for (;;) {
    const u8* r = bios_get_image(dcb, at, 1);
    if (!r) return BP_RESULT_BADBIOSTABLE;
    u32 len;
    switch (r[0]) {
      case 0xFF: return BP_RESULT_OK;
      // Types 1 to 3 carry nothing that is used here; only their lengths matter, to reach the next
      // record.
      case 1: len = 5; break;
      case 2: len = 2; break;
      case 3: len = 3; break;
      case 4: {
        const u8* h = bios_get_image(dcb, at, 2);
        if (!h) return BP_RESULT_BADBIOSTABLE;
        // A length byte of 0 means no EDID, but the record still takes 3 bytes.
        if (h[1] == 0) {
          len = 3;
          break;
        }
        // The length byte counts blocks of 128 bytes, except that the value 128 itself means 128
        // bytes. So 2 gives 256 bytes and 128 gives 128; the largest, 255, gives 32640 and still
        // fits the u16 below.
        const u32 edid_len = h[1] == 128 ? 128 : u32(h[1]) * 128;
        const u8* edid = bios_get_image(dcb, at + 2, edid_len);
        if (!edid) return BP_RESULT_BADBIOSTABLE;
        info->fake_edid_size = u16(edid_len);
        // Points into the BIOS image and is not a copy, so it must not be freed and is good only
        // as long as the image is.
        info->fake_edid = edid;
        len = edid_len + 2;
        break;
      }
      case 5: {
        const u8* p = bios_get_image(dcb, at, 5);
        if (!p) return BP_RESULT_BADBIOSTABLE;
        info->native_width = bios_rd16(p + 1);
        info->native_height = bios_rd16(p + 3);
        len = 5;
        break;
      }
      // Without a known length the next record cannot be found, so an unknown type ends the walk
      // as an error.
      default: return BP_RESULT_BADBIOSTABLE;
    }
    // The whole record must lie in the image before it is stepped over. Every length is at least
    // 2, so the walk moves on each time and ends at 0xFF or at the image's end.
    if (!bios_get_image(dcb, at, len)) return BP_RESULT_BADBIOSTABLE;
    at += len;
  }
}

bios_parser_result bios_parser_get_embedded_panel_info(dc_bios* dcb, bios_panel_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 off = bios_data_table_offset(bp, MDT_LCD_INFO);
  if (!off) return BP_RESULT_FAILURE;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return BP_RESULT_BADBIOSTABLE;
  if (h.raw_frev != 1) return BP_RESULT_FAILURE;
  // Selects the layout: content revision 3 reads a larger table and gives the refresh and panel
  // bits other meanings.
  bool v13;
  if (h.crev <= 2) v13 = false;
  else if (h.crev == 3) v13 = true;
  else return BP_RESULT_FAILURE;
  if (!info) return BP_RESULT_BADINPUT;
  // Revisions 0 and 1 pass the test above and are turned away here, after the null check.
  if (!v13 && h.crev < 2) return BP_RESULT_UNSUPPORTED;
  const u8* t = bios_get_image(dcb, off, v13 ? 76 : 52);
  if (!t) return BP_RESULT_BADBIOSTABLE;

  // Cleared only after the table has been read, so the failures above leave info alone. A failure
  // in the extension records comes later and leaves it filled in.
  memset(info, 0, sizeof(*info));
  auto& tm = info->lcd_timing;
  // Scaled by ten and widened to u32 first: a stored 14850 becomes 148500, which would not fit in
  // 16 bits.
  tm.pixel_clk = u32(bios_rd16(t + 4)) * 10;
  tm.horizontal_addressable = bios_rd16(t + 6);
  tm.horizontal_blanking_time = bios_rd16(t + 8);
  tm.vertical_addressable = bios_rd16(t + 10);
  tm.vertical_blanking_time = bios_rd16(t + 12);
  tm.horizontal_sync_offset = bios_rd16(t + 14);
  tm.horizontal_sync_width = bios_rd16(t + 16);
  tm.vertical_sync_offset = bios_rd16(t + 18);
  tm.vertical_sync_width = bios_rd16(t + 20);
  tm.horizontal_border = t[26];
  tm.vertical_border = t[27];
  const u16 misc = bios_rd16(t + 28);
  if (misc & 0x01) tm.misc |= PANEL_MISC_H_CUT_OFF;
  // The two sync polarity bits are inverted on the way: a clear bit in the table sets the flag.
  // The other bits are carried over as they are.
  if (!(misc & 0x02)) tm.misc |= PANEL_MISC_H_SYNC_POLARITY;
  if (!(misc & 0x04)) tm.misc |= PANEL_MISC_V_SYNC_POLARITY;
  if (misc & 0x08) tm.misc |= PANEL_MISC_V_CUT_OFF;
  if (misc & 0x10) tm.misc |= PANEL_MISC_H_REPLICATION_BY2;
  if (misc & 0x20) tm.misc |= PANEL_MISC_V_REPLICATION_BY2;
  if (misc & 0x40) tm.misc |= PANEL_MISC_COMPOSITE_SYNC;
  if (misc & 0x80) tm.misc |= PANEL_MISC_INTERLACE;
  if (misc & 0x100) tm.misc |= PANEL_MISC_DOUBLE_CLOCK;

  info->ss_id = t[43];
  info->drr_enabled = (t[48] & 0x02) ? 1 : 0;
  // The older layout reports the lowest rate in byte 34. Revision 3 does so only with DRR enabled,
  // taking byte 35 first and byte 34 when that is 0; without DRR supported_rr stays 0.
  if (!v13) info->supported_rr = lowest_refresh_rate(t[34]);
  else if (info->drr_enabled) info->supported_rr = lowest_refresh_rate(t[35] ? t[35] : t[34]);

  const u8 pmisc = t[40];
  // Adds to the flags gathered above, so double clock is set when either source asks for it.
  if (pmisc & 0x01) tm.misc |= PANEL_MISC_DOUBLE_CLOCK;
  // Bits 2 and 3 are a two-bit number, not flags: 0x08 gives level 2.
  tm.misc |= u32((pmisc >> 2) & 0x3) << PANEL_MISC_GREY_LEVEL_SHIFT;
  // The same bits differ by layout: 0x20 is spatial dithering before revision 3 but RGB888 in
  // revision 3, where 0x02 is not looked at.
  if (!v13) {
    if (pmisc & 0x02) tm.misc |= PANEL_MISC_RGB888;
    if (pmisc & 0x20) tm.misc |= PANEL_MISC_SPATIAL;
    if (pmisc & 0x40) tm.misc |= PANEL_MISC_TEMPORAL;
    if (pmisc & 0x80) tm.misc |= PANEL_MISC_API_ENABLED;
  } else if (pmisc & 0x20) {
    tm.misc |= PANEL_MISC_RGB888;
  }

  // Counts from the start of the table; 0 means there are no extension records.
  const u16 ext = bios_rd16(t + 32);
  if (ext) return panel_extension_records(dcb, off + ext, info);
  return BP_RESULT_OK;
}

// Spread spectrum.

// The PPLL spread-spectrum table's entry for an SS id (DP: 0xF1; LVDS: the
// panel's id); null when there is none.
const u8* ppll_ss_entry(dc_bios* dcb, u32 ss_id, bios_parser_result* why) {
  // Set once up front, so every null return below reports BP_RESULT_UNSUPPORTED.
  const bios_parser* bp = BP_FROM_DCB(dcb);
  *why = BP_RESULT_UNSUPPORTED;
  const u32 off = bios_data_table_offset(bp, MDT_PPLL_SS_INFO);
  if (!off) return nullptr;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h) || h.frev != 1 || h.crev < 2) return nullptr;
  // All 132 bytes must be in the image, even when the table states fewer entries.
  const u8* t = bios_get_image(dcb, off, PPLL_SS_TABLE_SIZE);
  if (!t) return nullptr;
  u32 find;
  if (ss_id == SS_ID_DP) {
    find = PPLL_SS_ID_DP;
  } else if (ss_id == SS_ID_LVDS) {
    bios_panel_info panel;
    // The panel's id is read afresh from the panel table. An id of 0 means no spread, so it must
    // not be searched for, as it could match an unused entry.
    if (bios_parser_get_embedded_panel_info(dcb, &panel) != BP_RESULT_OK || !panel.ss_id) return nullptr;
    find = panel.ss_id;
  } else {
    return nullptr;
  }
  // The read covers 16 entries; a larger stated size is not followed.
  u32 count = h.size >= 4 ? (h.size - 4u) / PPLL_SS_ENTRY_SIZE : 0;
  if (count > PPLL_SS_MAX_ENTRIES) count = PPLL_SS_MAX_ENTRIES;
  for (u32 i = 0; i < count; i++) {
    const u8* e = t + 4 + PPLL_SS_ENTRY_SIZE * i;
    // Byte 5 of an entry is its id; the first match wins.
    if (e[5] == find) return e;
  }
  return nullptr;
}

bios_parser_result ss_from_ppll(dc_bios* dcb, u32 ss_id, bios_ss_info* ss) {
  if (!ss) return BP_RESULT_UNSUPPORTED;
  bios_parser_result why;
  const u8* e = ppll_ss_entry(dcb, ss_id, &why);
  if (!e) return why;
  // Cleared only once an entry is found, so a failed lookup leaves the caller's data as it was.
  memset(ss, 0, sizeof(*ss));
  if (e[2] & 0x02) ss->flags |= BIOS_SS_EXTERNAL;
  if (e[2] & 0x01) ss->flags |= BIOS_SS_CENTRE_SPREAD;
  ss->flags |= BIOS_SS_STEP_AND_DELAY_VALID;
  ss->spread_spectrum_percentage = bios_rd16(e);
  ss->step_and_delay_info.step = e[3];
  ss->step_and_delay_info.delay = e[4];
  ss->step_and_delay_info.recommended_ref_div = e[6];
  // This table stores the range in one byte with a coarser step than the internal table: 3 here
  // and 3000 there both come out as 30000.
  ss->spread_spectrum_range = u32(e[7]) * 10000;
  return BP_RESULT_OK;
}

// The PPLL table offers at most one entry per id, so the count is 0 or 1.
u32 ppll_ss_count(dc_bios* dcb, u32 ss_id) {
  bios_parser_result why;
  return ppll_ss_entry(dcb, ss_id, &why) ? 1 : 0;
}

void fill_ss_from_internal_entry(const u8* e, bios_ss_info* ss) {
  // Flags are only added to below, apart from the step-and-delay bit, so the caller must have
  // cleared ss first.
  const u8 mode = e[9];
  if (mode & 0x02) ss->flags |= BIOS_SS_EXTERNAL;
  if (mode & 0x01) ss->flags |= BIOS_SS_CENTRE_SPREAD;
  // An internal entry has no step and delay values, so users of ss are told not to read them.
  ss->flags &= ~BIOS_SS_STEP_AND_DELAY_VALID;
  ss->target_clock_range = bios_rd32(e) * 10;
  ss->spread_spectrum_percentage = bios_rd16(e + 4);
  ss->spread_spectrum_range = u32(bios_rd16(e + 6)) * 10;
}

// The ASIC internal spread-spectrum table read whole: its entries and their
// count; null when it does not lie in the image.
const u8* internal_ss_entries(const dc_bios* dcb, u32 off, const bios_table_header& h, u32* count) {
  // A size below 4 would wrap the subtraction that gives the count, so it is treated like a table
  // outside the image.
  const u8* t = h.size >= 4 ? bios_get_image(dcb, off, h.size) : nullptr;
  *count = t ? (h.size - 4u) / ASIC_SS_ENTRY_SIZE : 0;
  return t ? t + 4 : nullptr;
}

// The revision-3 search: the index-th entry (counting only entries of that
// clock indication).  Also used for the firmware clocks' spread.
bios_parser_result bios_parser_get_ss_info_v3_1(dc_bios* dcb, u32 id, u32 index, bios_ss_info* ss) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 off = bios_data_table_offset(bp, MDT_ASIC_INTERNAL_SS_INFO);
  if (!off) return BP_RESULT_UNSUPPORTED;
  bios_table_header h;
  // Besides the header, one full entry must be readable; otherwise the table is taken as
  // unsupported rather than bad.
  if (!bios_read_table_header(dcb, off, &h) || !bios_get_image(dcb, off, 4 + ASIC_SS_ENTRY_SIZE))
    return BP_RESULT_UNSUPPORTED;
  if (!ss) return BP_RESULT_BADINPUT;
  // Cleared before the search, so a caller that gets BP_RESULT_NORECORD finds ss zeroed.
  memset(ss, 0, sizeof(*ss));
  u32 count;
  const u8* entries = internal_ss_entries(dcb, off, h, &count);
  if (!entries) return BP_RESULT_BADBIOSTABLE;
  if (count == 0) return BP_RESULT_NORECORD;
  u32 seen = 0;
  for (u32 i = 0; i < count; i++) {
    const u8* e = entries + ASIC_SS_ENTRY_SIZE * i;
    if (e[8] != id) continue;
    // The counter moves on for matches only. With entry ids 1, 2, 1, a search for id 1 at index 1
    // returns the third entry.
    if (seen++ != index) continue;
    fill_ss_from_internal_entry(e, ss);
    // Says how to scale the percentage: a stored 375 is 0.375 with divider 1000 and 3.75 with 100.
    ss->spread_percentage_divider = (e[9] & 0x10) ? 1000 : 100;
    return BP_RESULT_OK;
  }
  return BP_RESULT_NORECORD;
}

bios_parser_result bios_parser_get_spread_spectrum_info(dc_bios* dcb, as_signal_type signal, u32 index,
                                                        bios_ss_info* ss) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!ss) return BP_RESULT_BADINPUT;
  const u32 id = bios_signal_to_ss_id(signal);
  const u32 off = bios_data_table_offset(bp, MDT_ASIC_INTERNAL_SS_INFO);
  // Boards without the internal table fall back to the PPLL table, which has one entry per id and
  // so answers index 0 only.
  if (!off) return index == 0 ? ss_from_ppll(dcb, id, ss) : BP_RESULT_UNSUPPORTED;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return BP_RESULT_UNSUPPORTED;
  if (h.frev == 2 && h.crev == 1) {
    if (index != 0) return BP_RESULT_UNSUPPORTED;
    // In revision 2.1 these two signals are described by the PPLL table, so the internal entries
    // are not searched for them.
    if (id == SS_ID_LVDS || id == SS_ID_DP) return ss_from_ppll(dcb, id, ss);
    memset(ss, 0, sizeof(*ss));
    u32 count;
    const u8* entries = internal_ss_entries(dcb, off, h, &count);
    if (!entries) return BP_RESULT_BADBIOSTABLE;
    // An empty table is unsupported in this revision, while the revision 3 search calls it
    // BP_RESULT_NORECORD.
    if (count == 0) return BP_RESULT_UNSUPPORTED;
    for (u32 i = 0; i < count; i++) {
      const u8* e = entries + ASIC_SS_ENTRY_SIZE * i;
      if (e[8] != id) continue;
      fill_ss_from_internal_entry(e, ss);
      return BP_RESULT_OK;
    }
    return BP_RESULT_NORECORD;
  }
  if (h.frev == 3 && h.crev == 1) return bios_parser_get_ss_info_v3_1(dcb, id, index, ss);
  return BP_RESULT_UNSUPPORTED;
}

u32 bios_parser_get_ss_entry_number(dc_bios* dcb, as_signal_type signal) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 id = bios_signal_to_ss_id(signal);
  const u32 off = bios_data_table_offset(bp, MDT_ASIC_INTERNAL_SS_INFO);
  if (!off) return ppll_ss_count(dcb, id);
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return 0;
  const bool v21 = h.frev == 2 && h.crev == 1, v31 = h.frev == 3 && h.crev == 1;
  if (!v21 && !v31) return 0;
  // Must choose the same table as bios_parser_get_spread_spectrum_info, or the count would not
  // match the indexes that call accepts.
  if (v21 && (id == SS_ID_LVDS || id == SS_ID_DP)) return ppll_ss_count(dcb, id);
  u32 count;
  const u8* entries = internal_ss_entries(dcb, off, h, &count);
  u32 n = 0;
  for (u32 i = 0; entries && i < count; i++)
    if (entries[ASIC_SS_ENTRY_SIZE * i + 8] == id) n++;
  // Revision 2.1 answers index 0 only, so several matches still count as one; revision 3.1 can
  // return each of them.
  return v21 ? (n ? 1 : 0) : n;
}

// Firmware information.
u32 ss_percentage_of(dc_bios* dcb, u32 id, u32 index) {
  bios_ss_info ss;
  // A failed lookup and a zero percentage both come out as 0, meaning no spread. On failure ss may
  // be unset, so it is not read.
  if (bios_parser_get_ss_info_v3_1(dcb, id, index, &ss) != BP_RESULT_OK || !ss.spread_spectrum_percentage) return 0;
  // For centre spread half the percentage is returned, rounded up: 375 gives 188.
  if (ss.flags & BIOS_SS_CENTRE_SPREAD) return (ss.spread_spectrum_percentage + 1) / 2;
  return ss.spread_spectrum_percentage;
}

bios_parser_result get_firmware_info(dc_bios* dcb, dc_firmware_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 off = bios_data_table_offset(bp, MDT_FIRMWARE_INFO);
  if (!off) return BP_RESULT_UNSUPPORTED;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return BP_RESULT_BADBIOSTABLE;
  u32 size;
  // The bytes required depend on the revision, and each size covers the highest field read for
  // that revision.
  if (h.frev == 1 && h.crev == 4) size = 89;
  else if (h.frev == 2 && h.crev == 1) size = 92;
  else if (h.frev == 2 && h.crev == 2) size = 108;
  else return BP_RESULT_UNSUPPORTED;
  const u8* t = bios_get_image(dcb, off, size);
  if (!t) return BP_RESULT_BADBIOSTABLE;
  memset(info, 0, sizeof(*info));
  // Clock fields are scaled by ten throughout: a stored 2700 becomes 27000.
  info->crystal_frequency = u32(bios_rd16(t + 82)) * 10;
  info->min_input_pxl_clk_pll_frequency = u32(bios_rd16(t + 74)) * 10;
  info->max_input_pxl_clk_pll_frequency = u32(bios_rd16(t + 76)) * 10;
  info->min_output_pxl_clk_pll_frequency = bios_rd32(t + 56) * 10;
  info->max_output_pxl_clk_pll_frequency = bios_rd32(t + 32) * 10;
  const u8 caps = t[80];
  // A set capability bit gives a fixed 300. When it is clear, the revision 2 code below looks the
  // percentage up instead.
  if (caps & 0x08) info->memory_clk_ss_percentage = 300;
  if (caps & 0x10) info->engine_clk_ss_percentage = 300;
  // The fields below are read only for the revision 2 layouts; for revision 1 they stay zero.
  if (h.frev == 1) return BP_RESULT_OK;
  info->default_display_engine_pll_frequency = bios_rd32(t + 40) * 10;
  info->external_clock_source_frequency_for_dp = u32(bios_rd16(t + 86)) * 10;
  info->min_allowed_bl_level = t[45];
  if (h.crev == 2) {
    info->smu_gpu_pll_output_freq = bios_rd32(t + 20) * 10;
    info->remote_display_config = t[60];
  }
  if (!(caps & 0x08)) info->memory_clk_ss_percentage = ss_percentage_of(dcb, 1, 0);
  // Takes index 1, the second entry with id 2, while the memory clock above uses the first entry
  // with id 1.
  if (!(caps & 0x10)) info->engine_clk_ss_percentage = ss_percentage_of(dcb, 2, 1);
  return BP_RESULT_OK;
}

// Integrated system information, revisions 8 and 9.
bios_integrated_info* get_integrated_info(dc_bios* dcb) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 off = bios_data_table_offset(bp, MDT_INTEGRATED_SYSTEM_INFO);
  if (!off) return nullptr;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return nullptr;
  if (h.crev != 8 && h.crev != 9) return nullptr;
  // One check covers all the fixed offsets below, which therefore must stay under 512.
  const u8* t = bios_get_image(dcb, off, 512);
  if (!t) return nullptr;
  // Zeroed memory that passes to the caller; bios_parser_construct keeps it in
  // dcb->integrated_info.
  auto* info = static_cast<bios_integrated_info*>(kzalloc(sizeof(bios_integrated_info), GFP_KERNEL));
  if (!info) {
    WARN_ON(true);
    return nullptr;
  }
  // Each level is 8 bytes, a u32 voltage index followed by a u32 clock: level 1 is read at 24 and
  // 28.
  for (u32 i = 0; i < BIOS_DISP_CLK_LEVELS; i++) {
    info->disp_clk_voltage[i].voltage_index = bios_rd32(t + 16 + 8 * i);
    info->disp_clk_voltage[i].max_supported_clk = bios_rd32(t + 20 + 8 * i) * 10;
  }
  for (u32 i = 0; i < BIOS_EXT_DISPLAY_PATHS; i++)
    bios_parse_ext_display_path(t + 392 + 16 * i, false, &info->ext_disp_conn_info.path[i]);
  // The 16 id bytes end at 392, where the display paths begin; the paths run up to the checksum at
  // 504.
  memcpy(info->ext_disp_conn_info.gu_id, t + 376, 16);
  info->ext_disp_conn_info.checksum = t[504];
  // These levels are 8 bytes too, but hold a u32 clock and then two u16 values.
  for (u32 j = 0; j < BIOS_AVAIL_SCLK_LEVELS; j++) {
    info->avail_s_clk[j].supported_s_clk = bios_rd32(t + 212 + 8 * j) * 10;
    info->avail_s_clk[j].voltage_index = bios_rd16(t + 216 + 8 * j);
    info->avail_s_clk[j].voltage_id = bios_rd16(t + 218 + 8 * j);
  }
  info->memory_type = t[90];
  info->uma_channel_number = t[91];
  info->boot_up_engine_clock = bios_rd32(t + 4) * 10;
  info->dentist_vco_freq = bios_rd32(t + 8) * 10;
  info->boot_up_uma_clock = bios_rd32(t + 12) * 10;
  info->boot_up_req_display_vector = bios_rd32(t + 48);
  info->gpu_cap_info = bios_rd32(t + 56);
  info->system_config = bios_rd32(t + 72);
  info->cpu_cap_info = bios_rd32(t + 76);
  info->boot_up_nb_voltage = bios_rd16(t + 368);
  info->ext_disp_conn_info_offset = bios_rd16(t + 86);
  info->gmc_restore_reset_time = bios_rd32(t + 252);
  // The smallest of the four u32 clocks at 344, 348, 352 and 356, without the scaling by ten: 800,
  // 600, 400 and 700 give 400.
  u32 min_n = bios_rd32(t + 344);
  for (u32 k = 1; k < 4; k++) {
    const u32 v = bios_rd32(t + 344 + 4 * k);
    if (v < min_n) min_n = v;
  }
  info->minimum_n_clk = min_n;
  info->idle_n_clk = bios_rd32(t + 260);
  info->ddr_dll_power_up_time = bios_rd32(t + 264);
  info->ddr_pll_power_up_time = bios_rd32(t + 268);
  info->pcie_clk_ss_type = bios_rd16(t + 274);
  info->lvds_ss_percentage = bios_rd16(t + 276);
  info->lvds_sspread_rate_in_10hz = bios_rd16(t + 278);
  info->hdmi_ss_percentage = bios_rd16(t + 280);
  info->hdmi_sspread_rate_in_10hz = bios_rd16(t + 282);
  info->dvi_ss_percentage = bios_rd16(t + 284);
  info->dvi_sspread_rate_in_10hz = bios_rd16(t + 286);
  info->lvds_max_slink_pclk = bios_rd16(t + 308);
  info->lvds_misc = t[310];
  for (u32 k = 0; k < 7; k++) info->lvds_pwr_seq[k] = t[312 + k];
  info->lcd_bit_depth_control_val = bios_rd32(t + 320);
  // Has to follow the loop that fills disp_clk_voltage.
  bios_sort_disp_clk_voltage(info);
  return info;
}

void bios_parser_destroy(dc_bios** dcb) { bios_parser_free(dcb, "bios_parser_destroy"); }

// One constant table shared by all parsers of this kind. The null slots are calls it does not
// provide, so callers must test those before use.
constexpr dc_vbios_funcs vbios_funcs = {
    .get_connectors_number = bios_parser_get_connectors_number,
    .get_connector_id = bios_parser_get_connector_id,
    .get_src_obj = bios_parser_get_src_obj,
    .get_i2c_info = bios_parser_get_i2c_info,
    .get_hpd_info = bios_parser_get_hpd_info,
    .get_device_tag = bios_parser_get_device_tag,
    .get_spread_spectrum_info = bios_parser_get_spread_spectrum_info,
    .get_ss_entry_number = bios_parser_get_ss_entry_number,
    .get_embedded_panel_info = bios_parser_get_embedded_panel_info,
    .get_gpio_pin_info = bios_parser_get_gpio_pin_info,
    .get_encoder_cap_info = bios_parser_get_encoder_cap_info,
    .is_accelerated_mode = bios_is_accelerated_mode,
    .set_scratch_critical_state = bios_set_scratch_critical_state,
    .is_device_id_supported = bios_parser_is_device_id_supported,
    .encoder_control = bios_parser_encoder_control,
    .transmitter_control = bios_parser_transmitter_control,
    .enable_crtc = bios_parser_enable_crtc,
    .adjust_pixel_clock = bios_parser_adjust_pixel_clock,
    .set_pixel_clock = bios_parser_set_pixel_clock,
    .set_dce_clock = bios_parser_set_dce_clock,
    .enable_spread_spectrum_on_ppll = bios_parser_enable_spread_spectrum_on_ppll,
    .program_crtc_timing = bios_parser_program_crtc_timing,
    .program_clock = bios_parser_program_display_engine_pll,
    .enable_disp_power_gating = bios_parser_enable_disp_power_gating,
    .bios_parser_destroy = bios_parser_destroy,
    .get_board_layout_info = bios_parser_get_board_layout_info,
    .pack_data_tables = nullptr,
    .get_atom_dc_golden_table = nullptr,
    .enable_lvtma_control = nullptr,
    .get_soc_bb_info = nullptr,
    .get_disp_connector_caps_info = nullptr,
    .get_lttpr_caps = nullptr,
    .get_lttpr_interop = nullptr,
};

bool bios_parser_construct(bios_parser* bp, bp_init_data* init, dce_version version) {
  dc_bios* dcb = &bp->base;
  // The image pointer and size must be set before the first read below, as the bounds check
  // depends on them.
  dcb->funcs = &vbios_funcs;
  dcb->bios = init->bios;
  // Byte 2 of the image is its length in units of 512 bytes: 0x80 gives 65536.
  dcb->bios_size = u32(init->bios[2]) * 512;
  dcb->ctx = init->ctx;
  dcb->bios_local_image = nullptr;

  const u8* ptr = bios_get_image(dcb, BIOS_ROM_HEADER_POINTER, 2);
  if (!ptr) return false;
  const u32 rom_off = bios_rd16(ptr);
  const u8* rom = bios_get_image(dcb, rom_off, ROM_HEADER_SIZE);
  if (!rom) return false;
  // Revisions use the low six bits of their bytes. Revision 2.2 is refused here, while 1.x and 2.1
  // go on.
  if ((rom[2] & 0x3F) >= 2 && (rom[3] & 0x3F) >= 2) return false;

  // Needed before any bios_data_table_offset call, which finds the other tables through it.
  bp->master_data_tbl = bios_get_image(dcb, bios_rd16(rom + ROM_HEADER_MASTER_DATA), BIOS_MASTER_DATA_TABLE_SIZE);
  if (!bp->master_data_tbl) return false;
  const u32 obj_off = bios_data_table_offset(bp, MDT_OBJECT_HEADER);
  if (!obj_off) return false;
  // Reads the short header first, because the revision that tells whether 18 bytes are needed is
  // inside it.
  const u8* hdr = bios_get_image(dcb, obj_off, OBJ_HDR_SIZE_V1_1);
  if (!hdr) return false;
  bp->object_info_tbl_revision_major = hdr[2] & 0x3F;
  bp->object_info_tbl_revision_minor = hdr[3] & 0x3F;
  if (bp->object_info_tbl_revision_major != 1 || bp->object_info_tbl_revision_minor == 0) return false;
  if (bp->object_info_tbl_revision_minor >= 3) {
    hdr = bios_get_image(dcb, obj_off, OBJ_HDR_SIZE_V1_3);
    if (!hdr) return false;
  }
  // Stored only when its full size has been checked; obj_hdr_field relies on that.
  bp->object_info_tbl = hdr;
  bp->object_info_tbl_offset = obj_off;

  bios_init_cmd_tbl(bp);
  dal_bios_parser_init_cmd_tbl_helper(&bp->cmd_helper, version);

  // Optional: a null result means the board has no such table or an unsupported one, and
  // construction still succeeds.
  dcb->integrated_info = get_integrated_info(dcb);
  // Also optional, and fw_info may be read only when fw_info_valid is set. It comes after the
  // master table is known, since the spread lookup needs it.
  dcb->fw_info_valid = get_firmware_info(dcb, &dcb->fw_info) == BP_RESULT_OK;
  return true;
}

}  // namespace

dc_bios* bios_parser_create(bp_init_data* init, dce_version version) {
  // The zeroed memory matters for the failure path, which reads integrated_info even when
  // construction stopped early or never ran.
  auto* bp = static_cast<bios_parser*>(kzalloc(sizeof(bios_parser), GFP_KERNEL));
  if (!bp) return nullptr;
  if (!init || !init->bios || !bios_parser_construct(bp, init, version)) {
    // kfree ignores null, so this works whether or not the information was allocated.
    kfree(bp->base.integrated_info);
    kfree(bp);
    DRM_DEBUG_DRIVER("%s():%d\n", "bios_parser_create", __LINE__);
    return nullptr;
  }
  // The caller gets the embedded base and gives the parser back through the bios_parser_destroy
  // slot of its funcs.
  return &bp->base;
}

}  // namespace orv
