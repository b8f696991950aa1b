// The firmware-info BIOS parser: images whose ROM header revision is 2.2 or
// later.  The board's display layout comes from the display object info
// table (up to eight display paths with their record chains); clocks,
// spread spectrum, LTTPR and latencies from the firmware, display-controller
// and SMU information tables.  Every read goes through the image bounds
// check.
#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_common.h"
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The sizes below are the byte counts handed to bios_get_image, so they fix how far a parser may
// index into a table. A field added at a higher offset needs its size raised too, or the read goes
// past the span that was checked.
constexpr u32 ROM_HEADER_SIZE = 40, ROM_HEADER_MASTER_DATA = 32;
// An object info read covers an 8-byte head plus eight 16-byte paths: 8 + 8 * 16 = 136. The three
// constants have to change together.
constexpr u32 DISPLAY_OBJECT_INFO_SIZE = 136, DISPLAY_PATH_SIZE = 16, MAX_DISPLAY_PATHS = 8;
constexpr u32 FIRMWARE_INFO_SIZE = 72;
// Content revision 4 has fields from byte 56 on that the 56-byte read doesn't reach, such as the
// latencies at 56 to 67 and the golden table offset at 68, hence the longer second size.
constexpr u32 DCE_INFO_SIZE = 56, DCE_INFO_V4_4_SIZE = 84;
constexpr u32 SMU_INFO_SIZE = 28, SMU_INFO_V3_2_SIZE = 84, SMU_INFO_V3_3_SIZE = 92;
constexpr u32 GPIO_PIN_ENTRY_SIZE = 8;
constexpr u32 GOLDEN_TABLE_SIZE = 128;
constexpr u16 BIOS_GPU_OBJECT_ID = 0x1100;
constexpr u8 BOARD_I2C_FEATURE_OEM = 2;

// One display path of the display object info table.
struct display_path {
  u16 display_objid;
  // The record offsets here count from the start of the object info table, not from the start of
  // the image; table_rel converts them before a record walk starts.
  u16 disp_recordoff;
  u16 encoderobjid;
  u16 extencoderobjid;
  u16 encoder_recordoff;
  u16 extencoder_recordoff;
  u16 device_tag;
  u8 priority;
};

// The count byte comes from the image, so it is capped at the eight paths the constructor's
// 136-byte read covers. A stored count of 12 gives 8, which keeps every index below this count
// inside the checked span.
u32 num_paths(const bios_parser* bp) {
  const u32 n = bp->object_info_tbl[6];
  return n < MAX_DISPLAY_PATHS ? n : MAX_DISPLAY_PATHS;
}

// Decodes one 16-byte entry into a copy. There is no range check here, so i must be below
// num_paths. Path 2, for instance, starts at byte 8 + 32 = 40 of the table.
display_path path_at(const bios_parser* bp, u32 i) {
  const u8* p = bp->object_info_tbl + 8 + DISPLAY_PATH_SIZE * i;
  return {bios_rd16(p),      bios_rd16(p + 2),  bios_rd16(p + 4),  bios_rd16(p + 6),
          bios_rd16(p + 8),  bios_rd16(p + 10), bios_rd16(p + 12), p[14]};
}

// The first path among the first number-of-paths that carries the object.
bool get_bios_object(const bios_parser* bp, graphics_object_id id, display_path* out) {
  for (u32 i = 0; i < num_paths(bp); i++) {
    const display_path p = path_at(bp, i);
    u16 bios_id;
    // An encoder is looked up by the path's encoder field, while connectors and generic objects
    // share the display object field. Another object type ends the search at once, because no path
    // field could match it.
    switch (id.type) {
      case OBJECT_TYPE_ENCODER: bios_id = p.encoderobjid; break;
      case OBJECT_TYPE_CONNECTOR:
      case OBJECT_TYPE_GENERIC: bios_id = p.display_objid; break;
      default: return false;
    }
    // The stored 16-bit id is converted first, so the comparison is made between graphics object
    // ids. *out is written only on a match and keeps its old contents when false is returned.
    if (dal_graphics_object_id_is_equal(bios_object_id_to_graphics_object_id(bios_id), id)) {
      *out = p;
      return true;
    }
  }
  return false;
}

// Turns a table-relative record offset into an image offset. With the table at 0x9000, a relative
// offset of 0x88 gives 0x9088. It depends on object_info_tbl_offset, which the constructor sets
// together with the table pointer.
u32 table_rel(const bios_parser* bp, u16 rel) { return bp->object_info_tbl_offset + rel; }

// A data table named by the master table, read as `size` bytes; null when
// absent or outside the image.
const u8* data_table(const bios_parser* bp, u32 entry, u32 size, bios_table_header* h = nullptr) {
  // A caller that passes no header gets the bytes without learning the revision. One that passes a
  // header must test the returned pointer before using it, since an absent table leaves *h
  // unwritten.
  const u32 off = bios_data_table_offset(bp, entry);
  if (!off) return nullptr;
  if (h && !bios_read_table_header(&bp->base, off, h)) return nullptr;
  return bios_get_image(&bp->base, off, size);
}

// Counts the paths that have an encoder object, so an entry with a zero encoder id takes up a slot
// in the table but isn't counted.
u8 bios_parser2_get_connectors_number(dc_bios* dcb) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  u8 n = 0;
  for (u32 i = 0; i < num_paths(bp); i++)
    if (path_at(bp, i).encoderobjid) n++;
  return n;
}

// The index is a slot in the path table. A slot beyond the path count, or one lacking either its
// encoder or its display object, yields a default-constructed id instead of an error code.
graphics_object_id bios_parser2_get_connector_id(dc_bios* dcb, u8 index) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (index >= num_paths(bp)) return graphics_object_id{};
  const display_path p = path_at(bp, index);
  if (!p.encoderobjid || !p.display_objid) return graphics_object_id{};
  return bios_object_id_to_graphics_object_id(p.display_objid);
}

// Walks one step up the display chain: an encoder's source is the GPU object, and a connector's
// source is the encoder on its path. The loops don't stop at a match, so the last matching path
// wins. With no match the result is still OK and *src_object_id keeps the caller's value, so it
// should be initialised beforehand.
bios_parser_result bios_parser2_get_src_obj(dc_bios* dcb, graphics_object_id object_id, u32 index,
                                            graphics_object_id* src_object_id) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  (void)index;
  if (!src_object_id) return BP_RESULT_BADINPUT;
  switch (object_id.type) {
    case OBJECT_TYPE_ENCODER:
      for (u32 i = 0; i < num_paths(bp); i++)
        if (dal_graphics_object_id_is_equal(bios_object_id_to_graphics_object_id(path_at(bp, i).encoderobjid),
                                            object_id))
          *src_object_id = bios_object_id_to_graphics_object_id(BIOS_GPU_OBJECT_ID);
      return BP_RESULT_OK;
    case OBJECT_TYPE_CONNECTOR:
      for (u32 i = 0; i < num_paths(bp); i++) {
        const display_path p = path_at(bp, i);
        if (dal_graphics_object_id_is_equal(bios_object_id_to_graphics_object_id(p.display_objid), object_id))
          *src_object_id = bios_object_id_to_graphics_object_id(p.encoderobjid);
      }
      return BP_RESULT_OK;
    default: return BP_RESULT_BADINPUT;
  }
}

// The GPIO pin table read whole; its entries' count.  *why says why not.
const u8* gpio_pin_table(const bios_parser* bp, u32* count, bios_parser_result* why) {
  const u32 off = bios_data_table_offset(bp, MDT_GPIO_PIN_LUT);
  bios_table_header h;
  // Twelve bytes is the smallest useful table: the 4-byte header and one 8-byte pin entry. The
  // check also keeps the subtraction in the count below from wrapping around.
  if (!off || !bios_read_table_header(&bp->base, off, &h) || h.size < 12) {
    *why = BP_RESULT_BADBIOSTABLE;
    return nullptr;
  }
  if (h.crev != 1) {
    *why = BP_RESULT_UNSUPPORTED;
    return nullptr;
  }
  // The span to read comes from the table's own header, so the whole declared table has to lie
  // inside the image before an entry is touched.
  const u8* t = bios_get_image(&bp->base, off, h.size);
  if (!t) {
    *why = BP_RESULT_BADBIOSTABLE;
    return nullptr;
  }
  *count = (h.size - 4u) / GPIO_PIN_ENTRY_SIZE;
  // Points past the header to the first entry. A table size of 100 gives (100 - 4) / 8 = 12
  // entries; leftover bytes too few for a whole entry are dropped by the division.
  return t + 4;
}

// Linear search for the pin whose id, in byte 6 of the entry, equals gpio_id; the first match
// wins. On null, *why tells a bad or unsupported table from a pin that isn't listed. On success
// *why is left unset.
const u8* gpio_pin_entry(const bios_parser* bp, u8 gpio_id, bios_parser_result* why) {
  u32 count;
  const u8* e = gpio_pin_table(bp, &count, why);
  if (!e) return nullptr;
  for (u32 i = 0; i < count; i++, e += GPIO_PIN_ENTRY_SIZE)
    if (e[6] == gpio_id) return e;
  *why = BP_RESULT_NORECORD;
  return nullptr;
}

void fill_i2c_from_pin(const u8* entry, u8 i2c_id, bios_i2c_info* info) {
  info->hw_assist = (i2c_id & 0x80) != 0;
  info->line = i2c_id & 0x0F;
  info->engine_id = (i2c_id >> 4) & 0x7;
  info->clk_a_register_index = bios_rd32(entry) & 0xFFFF;
  info->clk_a_shift = entry[4];
}

// Fills the I2C description in one of two ways. A generic object carries the I2C id in its own id,
// so no path or record is needed and slave_address isn't written. Other objects go through their
// display path and its I2C records.
bios_parser_result bios_parser2_get_i2c_info(dc_bios* dcb, graphics_object_id id, bios_i2c_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!info) return BP_RESULT_BADINPUT;
  bios_parser_result why;
  if (id.type == OBJECT_TYPE_GENERIC) {
    const u8 i2c_id = u8(id.id);
    const u8* e = gpio_pin_entry(bp, i2c_id, &why);
    // The lookup's detailed reason is dropped here: a missing or unsupported pin table is reported
    // as NORECORD, just like an unknown pin.
    if (!e) return BP_RESULT_NORECORD;
    fill_i2c_from_pin(e, i2c_id, info);
    return BP_RESULT_OK;
  }
  display_path p;
  if (!get_bios_object(bp, id, &p)) return BP_RESULT_BADINPUT;
  bios_record_walk w = bios_record_walk_start(dcb, table_rel(bp, p.disp_recordoff));
  const u8* rec;
  bios_parser_result r;
  // A record that names a pin missing from the pin table is skipped and the walk goes on, so a
  // later I2C record can still answer. When the walk ends without a hit, its last result becomes
  // the return value.
  while ((r = bios_record_next(&w, RECORD_I2C, 4, &rec)) == BP_RESULT_OK) {
    const u8* e = gpio_pin_entry(bp, rec[2], &why);
    if (!e) continue;
    fill_i2c_from_pin(e, rec[2], info);
    info->slave_address = rec[3];
    return BP_RESULT_OK;
  }
  return r;
}

bios_parser_result bios_parser2_get_hpd_info(dc_bios* dcb, graphics_object_id id, bios_hpd_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  display_path p;
  if (!info || !get_bios_object(bp, id, &p)) return BP_RESULT_BADINPUT;
  bios_record_walk w = bios_record_walk_start(dcb, table_rel(bp, p.disp_recordoff));
  const u8* rec;
  // A damaged record chain and a chain without a hot-plug record both come back as NORECORD,
  // unlike in the I2C lookup, which passes the walk's own result on.
  if (bios_record_next(&w, RECORD_HPD, 4, &rec) != BP_RESULT_OK) return BP_RESULT_NORECORD;
  info->hpd_int_gpio_uid = rec[2];
  info->hpd_active = rec[3];
  return BP_RESULT_OK;
}

bios_parser_result bios_parser2_get_device_tag(dc_bios* dcb, graphics_object_id connector, u32 index,
                                               bios_device_tag* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  (void)index;
  if (!info) return BP_RESULT_BADINPUT;
  display_path p;
  if (!get_bios_object(bp, connector, &p)) {
    DRM_DEBUG_DRIVER("%s():%d\n", "bios_parser_get_device_tag", __LINE__);
    return BP_RESULT_BADINPUT;
  }
  // Both forms of the tag are returned: dev_id is the decoded device type, and raw_device_tag
  // keeps the table's bits unchanged.
  info->acpi_device = 0;
  info->dev_id = device_type_from_device_id(p.device_tag, false);
  info->raw_device_tag = p.device_tag;
  return BP_RESULT_OK;
}

// The rate is stored in units of 10 Hz, so 3300 becomes 33000. The mode bit either sets or clears
// the centre-spread flag, so a stale value in the caller's structure can't survive, while its
// other flags are left alone.
void fill_ss(bios_ss_info* ss, u16 percentage, u16 rate_10hz, u8 mode) {
  ss->spread_spectrum_percentage = percentage;
  ss->spread_spectrum_range = u32(rate_10hz) * 10;
  if (mode & 0x01) ss->flags |= BIOS_SS_CENTRE_SPREAD;
  else ss->flags &= ~BIOS_SS_CENTRE_SPREAD;
}

// Picks the percentage, rate and mode by signal and by content revision of the display-controller
// table. In revision 1 that table serves DVI, HDMI and DisplayPort. In revisions 2 to 4 the
// DisplayPort values come from the SMU table, and XGMI is answered in revision 1 alone.
bios_parser_result bios_parser2_get_spread_spectrum_info(dc_bios* dcb, as_signal_type signal, u32 index,
                                                         bios_ss_info* ss) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  (void)index;
  if (!ss) return BP_RESULT_BADINPUT;
  const u32 dce_off = bios_data_table_offset(bp, MDT_DCE_INFO);
  bios_table_header h;
  if (!dce_off || !bios_read_table_header(dcb, dce_off, &h)) return BP_RESULT_UNSUPPORTED;
  if (h.frev != 4) return BP_RESULT_UNSUPPORTED;
  // These common fields are written before the signal is examined, so a failure returned further
  // down can leave the caller's structure partly changed. The result code has to be checked before
  // the contents are used.
  ss->flags &= ~BIOS_SS_STEP_AND_DELAY_VALID;
  ss->spread_percentage_divider = 1000;
  ss->target_clock_range = 0xFFFFFFFF;
  if (h.crev == 1) {
    const u8* d = bios_get_image(dcb, dce_off, DCE_INFO_SIZE);
    if (!d) return BP_RESULT_BADBIOSTABLE;
    switch (signal) {
      case AS_SIGNAL_TYPE_DVI: fill_ss(ss, bios_rd16(d + 16), bios_rd16(d + 18), d[28]); return BP_RESULT_OK;
      case AS_SIGNAL_TYPE_HDMI: fill_ss(ss, bios_rd16(d + 20), bios_rd16(d + 22), d[29]); return BP_RESULT_OK;
      case AS_SIGNAL_TYPE_DISPLAY_PORT: fill_ss(ss, bios_rd16(d + 24), bios_rd16(d + 26), d[30]); return BP_RESULT_OK;
      case AS_SIGNAL_TYPE_XGMI: {
        const u8* s = data_table(bp, MDT_SMU_INFO, SMU_INFO_V3_3_SIZE);
        if (!s) return BP_RESULT_BADBIOSTABLE;
        fill_ss(ss, bios_rd16(s + 84), bios_rd16(s + 14), s[6]);
        return BP_RESULT_OK;
      }
      default: return BP_RESULT_UNSUPPORTED;
    }
  }
  if (h.crev >= 2 && h.crev <= 4) {
    // The SMU table is required for every signal in these revisions, DVI and HDMI included,
    // although only the DisplayPort case reads from it.
    const u32 smu_off = bios_data_table_offset(bp, MDT_SMU_INFO);
    if (!smu_off) return BP_RESULT_BADBIOSTABLE;
    const u8* d = bios_get_image(dcb, dce_off, DCE_INFO_SIZE);
    const u8* s = bios_get_image(dcb, smu_off, SMU_INFO_SIZE);
    if (!d || !s) return BP_RESULT_BADBIOSTABLE;
    switch (signal) {
      case AS_SIGNAL_TYPE_DVI: fill_ss(ss, bios_rd16(d + 16), bios_rd16(d + 18), d[28]); return BP_RESULT_OK;
      case AS_SIGNAL_TYPE_HDMI: fill_ss(ss, bios_rd16(d + 20), bios_rd16(d + 22), d[29]); return BP_RESULT_OK;
      case AS_SIGNAL_TYPE_DISPLAY_PORT: fill_ss(ss, bios_rd16(s + 12), bios_rd16(s + 14), s[7]); return BP_RESULT_OK;
      default: return BP_RESULT_UNSUPPORTED;
    }
  }
  WARN_ONCE(true, "display-controller info content revision %u\n", h.crev);
  return BP_RESULT_UNSUPPORTED;
}

// Reports one entry for each signal, which agrees with get_spread_spectrum_info ignoring its
// index.
u32 bios_parser2_get_ss_entry_number(dc_bios*, as_signal_type) { return 1; }

bios_parser_result bios_parser2_get_embedded_panel_info(dc_bios* dcb, bios_panel_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  const u32 off = bios_data_table_offset(bp, MDT_LCD_INFO);
  if (!off) return BP_RESULT_FAILURE;
  bios_table_header h;
  if (!bios_read_table_header(dcb, off, &h)) return BP_RESULT_BADBIOSTABLE;
  if (h.frev != 2 || h.crev != 1) return BP_RESULT_FAILURE;
  if (!info) return BP_RESULT_BADINPUT;
  const u8* t = bios_get_image(dcb, off, 92);
  if (!t) return BP_RESULT_BADBIOSTABLE;
  if (h.raw_frev != 2 || h.raw_crev == 0) return BP_RESULT_UNSUPPORTED;
  // The structure is cleared only after the table has passed all checks, so a failed call leaves
  // the caller's data as it was. The clearing also matters below, where misc bits are ORed into a
  // field that has to start at zero.
  memset(info, 0, sizeof(*info));
  auto& tm = info->lcd_timing;
  // The table counts the pixel clock in units of 10 kHz: a stored 14850 becomes 148500 kHz.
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
  // The two sync polarity bits are inverted on the way in: a clear bit in the table sets the flag.
  // The replication, composite and interlace bits below are copied with their sense unchanged.
  if (!(misc & 0x02)) tm.misc |= PANEL_MISC_H_SYNC_POLARITY;
  if (!(misc & 0x04)) tm.misc |= PANEL_MISC_V_SYNC_POLARITY;
  if (misc & 0x10) tm.misc |= PANEL_MISC_H_REPLICATION_BY2;
  if (misc & 0x20) tm.misc |= PANEL_MISC_V_REPLICATION_BY2;
  if (misc & 0x40) tm.misc |= PANEL_MISC_COMPOSITE_SYNC;
  if (misc & 0x80) tm.misc |= PANEL_MISC_INTERLACE;
  info->is_edp_to_lvds = t[59] == 2 ? 1 : 0;
  return BP_RESULT_OK;
}

// Looks a pin up by id and hands its register and bit position to the shared fill helper. The pin
// id is one byte in the table, so a gpio_id above 255 can't match and ends in NORECORD.
bios_parser_result bios_parser2_get_gpio_pin_info(dc_bios* dcb, u32 gpio_id, bios_gpio_pin_info* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  bios_parser_result why;
  u32 count;
  const u8* e = gpio_pin_table(bp, &count, &why);
  if (!e) return why;
  for (u32 i = 0; i < count; i++, e += GPIO_PIN_ENTRY_SIZE) {
    if (e[6] != gpio_id) continue;
    // Byte 4 is the bit position within a 32-bit register, so 31 is the highest valid value.
    // Shifting a 32-bit value by 32 or more would be undefined, which is why the entry is refused
    // before the fill helper sees it.
    if (e[4] >= 32) return BP_RESULT_BADBIOSTABLE;
    if (!info) return BP_RESULT_BADINPUT;
    bios_fill_gpio_pin_info(bios_rd32(e), e[4], info);
    return BP_RESULT_OK;
  }
  return BP_RESULT_NORECORD;
}

bios_parser_result bios_parser2_get_encoder_cap_info(dc_bios* dcb, graphics_object_id object_id,
                                                     bios_encoder_cap* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  display_path p;
  if (!info || !get_bios_object(bp, object_id, &p)) return BP_RESULT_BADINPUT;
  // Encoder capabilities hang off the encoder's own record chain, not the display chain that the
  // I2C, hot-plug and connector lookups use.
  bios_record_walk w = bios_record_walk_start(dcb, table_rel(bp, p.encoder_recordoff));
  const u8* rec;
  if (bios_record_next(&w, RECORD_ENCODER_CAP, 6, &rec) != BP_RESULT_OK) return BP_RESULT_NORECORD;
  const u32 caps = bios_rd32(rec + 2);
  // The bits are translated one at a time because the table's positions aren't taken to equal the
  // driver's flag values. Collecting them in a local means info->bits is replaced as a whole.
  u32 bits = 0;
  if (caps & (1u << 0)) bits |= BIOS_ENCODER_CAP_DP_HBR2_CAP;
  if (caps & (1u << 1)) bits |= BIOS_ENCODER_CAP_DP_HBR2_EN;
  if (caps & (1u << 3)) bits |= BIOS_ENCODER_CAP_DP_HBR3_EN;
  if (caps & (1u << 2)) bits |= BIOS_ENCODER_CAP_HDMI_6GB_EN;
  if (caps & (1u << 8)) bits |= BIOS_ENCODER_CAP_DP_IS_USB_C;
  info->bits = bits;
  return BP_RESULT_OK;
}

// Maps the device to its bit in the table's supported-devices word at byte 4. A device without a
// mapping keeps a mask of zero and so reports false. DFP number 3, for instance, tests 0x0200.
bool bios_parser2_is_device_id_supported(dc_bios* dcb, device_id id) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  u32 mask = 0;
  if (id.device_type == DEVICE_TYPE_LCD && id.enum_id == 1) {
    mask = 0x0002;
  } else if (id.device_type == DEVICE_TYPE_DFP) {
    // Entry 0 is a filler so that enum_id, which starts at 1, can index the array directly.
    static constexpr u16 dfp[7] = {0, 0x0008, 0x0080, 0x0200, 0x0400, 0x0800, 0x0040};
    if (id.enum_id >= 1 && id.enum_id <= 6) mask = dfp[id.enum_id];
  }
  return (bios_rd16(bp->object_info_tbl + 4) & mask) != 0;
}

// Builds the slot list by finding each known bracket object among the paths and reading its layout
// record. Slots fill without gaps, since the loop stops at the first bracket that is missing. The
// valid flags are set only when at least one slot was filled.
bios_parser_result bios_parser2_get_board_layout_info(dc_bios* dcb, bios_board_layout* out) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!out) {
    DRM_DEBUG_KMS("Invalid board_layout_info\n");
    return BP_RESULT_BADINPUT;
  }
  static constexpr u16 slot_objects[BIOS_BOARD_LAYOUT_MAX_SLOTS] = {0x7105, 0x7205, 0, 0};
  out->num_of_slots = 0;
  for (u32 s = 0; s < BIOS_BOARD_LAYOUT_MAX_SLOTS; s++) {
    // The bracket-layout objects are matched by their raw BIOS id, which
    // has no graphics-object id; id 0 never matches.
    display_path p{};
    bool found = false;
    for (u32 i = 0; slot_objects[s] && !found && i < num_paths(bp); i++) {
      p = path_at(bp, i);
      found = p.display_objid == slot_objects[s];
    }
    if (!found) break;
    bios_record_walk w = bios_record_walk_start(dcb, table_rel(bp, p.disp_recordoff));
    const u8* rec;
    const bios_parser_result r = bios_record_next(&w, RECORD_BRACKET_LAYOUT, 10, &rec);
    // A corrupt record chain fails the whole call. Any other miss merely ends the list, so slots
    // gathered earlier are kept and still returned.
    if (r == BP_RESULT_BADBIOSTABLE) return r;
    if (r != BP_RESULT_OK) break;
    // The connector count comes from the image and is capped at the capacity of the slot's
    // connector array, which the loop below writes into.
    u32 n = rec[4];
    if (n > BIOS_BOARD_LAYOUT_MAX_CONNECTORS) n = BIOS_BOARD_LAYOUT_MAX_CONNECTORS;
    // The record was requested with 10 bytes, enough for the 6-byte head and one 4-byte connector.
    // The full list therefore needs its own bounds check, made by turning the record pointer back
    // into an image offset. Three connectors need 12 bytes from record offset 6.
    const u8* conns = bios_get_image(dcb, u32(rec - dcb->bios) + 6, 4 * n);
    if (!conns) return BP_RESULT_BADBIOSTABLE;
    bios_slot_layout* slot = &out->slots[s];
    slot->length = rec[2];
    slot->width = rec[3];
    slot->num_of_connectors = n;
    for (u32 c = 0; c < n; c++) {
      const u8* e = conns + 4 * c;
      bios_slot_connector* sc = &slot->connectors[c];
      sc->connector_id = bios_object_id_to_graphics_object_id(bios_rd16(e));
      bios_slot_connector_kind(e[2], &sc->connector_type, &sc->length);
      sc->position = e[3];
    }
    out->num_of_slots++;
  }
  if (out->num_of_slots == 0) return BP_RESULT_NORECORD;
  out->valid_num_of_slots = out->valid_slot_sizes = out->valid_connector_offsets = out->valid_connector_lengths = true;
  return BP_RESULT_OK;
}

u16 bios_parser2_pack_data_tables(dc_bios*, void*) { return 0; }

bios_parser_result bios_parser2_get_atom_dc_golden_table(dc_bios* dcb) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  bios_table_header h;
  const u8* d = data_table(bp, MDT_DCE_INFO, DCE_INFO_V4_4_SIZE, &h);
  // The null test has to come first, because h is filled only if the table exists and its header
  // could be read.
  if (!d || h.frev != 4 || h.crev != 4) return BP_RESULT_UNSUPPORTED;
  const u16 golden_off = bios_rd16(d + 68), golden_ver = bios_rd16(d + 70);
  if (!golden_off || golden_ver != 1) return BP_RESULT_UNSUPPORTED;
  // The golden table's offset is relative to the display-controller table, so that table's image
  // offset is added before the bounds check.
  const u8* g = bios_get_image(dcb, bios_data_table_offset(bp, MDT_DCE_INFO) + golden_off, GOLDEN_TABLE_SIZE);
  if (!g) return BP_RESULT_UNSUPPORTED;
  // The version is stored only after the table's bytes are known to be readable, so a failed call
  // leaves both the version and the values untouched. Nine 32-bit values, the first 36 of the 128
  // checked bytes, are copied.
  dcb->golden_table_version = 1;
  for (u32 i = 0; i < 9; i++) dcb->golden_table[i] = bios_rd32(g + 4 * i);
  return BP_RESULT_OK;
}

bios_parser_result bios_parser2_get_soc_bb_info(dc_bios* dcb, bios_soc_bb_info* out) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!out) return BP_RESULT_BADINPUT;
  const u32 dce_off = bios_data_table_offset(bp, MDT_DCE_INFO);
  bios_table_header h;
  if (!dce_off || !bios_read_table_header(dcb, dce_off, &h)) return BP_RESULT_UNSUPPORTED;
  if (h.frev != 4 || h.crev != 4) return BP_RESULT_UNSUPPORTED;
  // The SMU table must be present even though nothing is read from it; a board without one gets
  // BADBIOSTABLE, not the latencies.
  if (!bios_data_table_offset(bp, MDT_SMU_INFO)) return BP_RESULT_BADBIOSTABLE;
  const u8* d = bios_get_image(dcb, dce_off, DCE_INFO_V4_4_SIZE);
  if (!d) return BP_RESULT_BADBIOSTABLE;
  // The latencies are passed on in the table's own unit of 100 ns, without scaling. A value of 100
  // stands for 10 microseconds.
  out->dram_clock_change_latency_100ns = bios_rd32(d + 56);
  out->dram_sr_exit_latency_100ns = bios_rd32(d + 60);
  out->dram_sr_enter_exit_latency_100ns = bios_rd32(d + 64);
  return BP_RESULT_OK;
}

bios_parser_result bios_parser2_get_disp_connector_caps_info(dc_bios* dcb, graphics_object_id object_id,
                                                             bios_connector_caps* info) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  display_path p;
  if (!info || !get_bios_object(bp, object_id, &p)) return BP_RESULT_BADINPUT;
  // Connector capabilities are records of the display object, so this walk starts from
  // disp_recordoff. A damaged chain is reported as NORECORD too.
  bios_record_walk w = bios_record_walk_start(dcb, table_rel(bp, p.disp_recordoff));
  const u8* rec;
  if (bios_record_next(&w, RECORD_CONNECTOR_CAPS, 6, &rec) != BP_RESULT_OK) return BP_RESULT_NORECORD;
  const u32 caps = bios_rd32(rec + 2);
  info->bits = 0;
  if (caps & 0x1) info->bits |= BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY;
  if (caps & 0x2) info->bits |= BIOS_CONNECTOR_CAP_INTERNAL_DISPLAY_BL;
  return BP_RESULT_OK;
}

// Shared body of the two LTTPR queries, which differ only in the bit they take from byte 4 of the
// display-controller table. With byte 4 equal to 0x20, bit 5 gives 1 and bit 6 gives 0. *out is
// written only on success.
bios_parser_result lttpr_bit(dc_bios* dcb, u8* out, u32 bit) {
  const bios_parser* bp = BP_FROM_DCB(dcb);
  if (!out) return BP_RESULT_BADINPUT;
  const u32 dce_off = bios_data_table_offset(bp, MDT_DCE_INFO);
  bios_table_header h;
  if (!dce_off || !bios_read_table_header(dcb, dce_off, &h) || h.frev != 4) return BP_RESULT_UNSUPPORTED;
  if (h.crev < 1 || h.crev > 4) return BP_RESULT_UNSUPPORTED;
  // Revision 4 tables must supply the longer span although the byte wanted is near the start, so a
  // truncated revision 4 table is refused.
  const u8* d = bios_get_image(dcb, dce_off, h.crev == 4 ? DCE_INFO_V4_4_SIZE : DCE_INFO_SIZE);
  if (!d) return BP_RESULT_BADBIOSTABLE;
  *out = (d[4] >> bit) & 1;
  return BP_RESULT_OK;
}

bios_parser_result bios_parser2_get_lttpr_caps(dc_bios* dcb, u8* caps) { return lttpr_bit(dcb, caps, 5); }
bios_parser_result bios_parser2_get_lttpr_interop(dc_bios* dcb, u8* caps) { return lttpr_bit(dcb, caps, 6); }

// Firmware information.
bios_parser_result get_firmware_info(bios_parser* bp, dc_firmware_info* info) {
  bios_table_header h;
  const u32 fw_off = bios_data_table_offset(bp, MDT_FIRMWARE_INFO);
  if (!fw_off || !bios_read_table_header(&bp->base, fw_off, &h)) return BP_RESULT_UNSUPPORTED;
  if (h.frev != 3 || h.crev < 1 || h.crev > 4) return BP_RESULT_UNSUPPORTED;
  const u8* fw = bios_get_image(&bp->base, fw_off, FIRMWARE_INFO_SIZE);
  const u8* d = data_table(bp, MDT_DCE_INFO, DCE_INFO_SIZE);
  if (!fw || !d) return BP_RESULT_BADBIOSTABLE;
  memset(info, 0, sizeof(*info));
  // Clocks are stored in units of 10 kHz and reported in kHz, here and in the lines below: 2700
  // becomes 27000.
  info->default_memory_clk = bios_rd32(fw + 12) * 10;
  info->dp_phy_ref_clk = u32(bios_rd16(d + 36)) * 10;
  info->i2c_engine_refclk = u32(bios_rd16(d + 14)) * 10;
  const u32 dce_ref = u32(bios_rd16(d + 12)) * 10;
  auto gpu_pll = [&](u8 clock_id) {
    // The command table entry is optional. Without it the PLL frequency stays at the zero left by
    // the memset. This is also why the constructor sets up the command tables before it fetches
    // the firmware info.
    if (bp->cmd_tbl.get_smu_clock_info) info->smu_gpu_pll_output_freq = bp->cmd_tbl.get_smu_clock_info(bp, clock_id) * 10;
  };
  if (h.crev == 1) {
    info->default_engine_clk = bios_rd32(fw + 8) * 10;
    // A zero reference clock in the table means none was given, so a default of 27000 kHz stands
    // in. With SMU content revision 3 the default is 100000 kHz instead.
    info->crystal_frequency = dce_ref ? dce_ref : 27000;
    gpu_pll(0);
    return BP_RESULT_OK;
  }
  bios_table_header sh;
  const u32 smu_off = bios_data_table_offset(bp, MDT_SMU_INFO);
  // sh is filled only when this is true, so each use of sh.crev below is guarded by smu.
  const bool smu = smu_off && bios_read_table_header(&bp->base, smu_off, &sh);
  if (smu && sh.crev == 2) {
    const u8* s = bios_get_image(&bp->base, smu_off, SMU_INFO_V3_2_SIZE);
    if (!s) return BP_RESULT_BADBIOSTABLE;
    info->default_engine_clk = bios_rd32(s + 56) * 10;
    info->crystal_frequency = dce_ref ? dce_ref : 27000;
    gpu_pll(0);
  } else if (smu && sh.crev == 3) {
    const u8* s = bios_get_image(&bp->base, smu_off, SMU_INFO_V3_3_SIZE);
    if (!s) return BP_RESULT_BADBIOSTABLE;
    info->default_engine_clk = bios_rd32(s + 56) * 10;
    info->crystal_frequency = dce_ref ? dce_ref : 100000;
    gpu_pll(5);
  } else {
    // Without an SMU table of a known revision there is no default: the crystal frequency may be
    // zero, and the engine clock and PLL output stay zero from the memset.
    info->crystal_frequency = dce_ref;
  }
  // Reached for firmware content revisions 2 to 4 only, since revision 1 has returned above. The
  // object id means something only while oem_i2c_present is set.
  if (fw[48] == BOARD_I2C_FEATURE_OEM) {
    info->oem_i2c_present = true;
    info->oem_i2c_obj_id = fw[49];
  }
  return BP_RESULT_OK;
}

// Integrated system information.
void copy_retimers(const u8* t, u32 at, bios_integrated_info* info) {
  for (u32 s = 0; s < 4; s++) {
    const u8* r = t + at + 27 * s;
    bios_hdmi_retimer_set* set = &info->dp_retimer_set[s];
    set->i2c_slave_addr = r[0];
    // The register counts come from the image and bound the copy loops, so they are capped at the
    // capacity of the destination arrays.
    set->reg_num = r[1] < BIOS_RETIMER_REGS ? r[1] : BIOS_RETIMER_REGS;
    set->reg_num_6g = r[2] < BIOS_RETIMER_6G_REGS ? r[2] : BIOS_RETIMER_6G_REGS;
    for (u32 i = 0; i < set->reg_num; i++) set->reg_settings[i] = {r[3 + 2 * i], r[4 + 2 * i]};
    for (u32 i = 0; i < set->reg_num_6g; i++) set->reg_settings_6g[i] = {r[21 + 2 * i], r[22 + 2 * i]};
  }
}

// The table splits the panel data in two: three 16-bit values from at16 and five power sequence
// bytes from at8, so the caller passes both positions.
void copy_edp(const u8* t, u32 at16, u32 at8, bios_edp_info* e) {
  e->backlight_pwm_hz = bios_rd16(t + at16);
  e->ss_percentage = bios_rd16(t + at16 + 2);
  e->ss_rate_10hz = bios_rd16(t + at16 + 4);
  for (u32 i = 0; i < 5; i++) e->power_seq[i] = t[at8 + i];
}

// Copies the 16-byte id, the external display paths and the checksum byte, whose offsets depend on
// the table revision. The paths directly follow the id in both layouts: 60 + 16 = 76 and 132 + 16
// = 148. The checksum is stored, not verified here.
void copy_paths(const u8* t, u32 guid, u32 paths, u32 checksum, bios_integrated_info* info) {
  memcpy(info->ext_disp_conn_info.gu_id, t + guid, 16);
  for (u32 i = 0; i < BIOS_EXT_DISPLAY_PATHS; i++)
    bios_parse_ext_display_path(t + paths + 16 * i, true, &info->ext_disp_conn_info.path[i]);
  info->ext_disp_conn_info.checksum = t[checksum];
}

// Returns a newly allocated structure that the caller owns, or null when the table is absent, of
// another revision, truncated, or when memory runs out. The constructor accepts null and goes on.
// Because the allocation is zeroed, fields that a layout doesn't provide read as zero.
bios_integrated_info* get_integrated_info(bios_parser* bp) {
  auto* info = static_cast<bios_integrated_info*>(kzalloc(sizeof(bios_integrated_info), GFP_KERNEL));
  if (!info) {
    WARN_ON(true);
    return nullptr;
  }
  bios_table_header h;
  const u32 off = bios_data_table_offset(bp, MDT_INTEGRATED_SYSTEM_INFO);
  const u8* t = nullptr;
  int layout = 0;   // 1: 1.11, 21: 2.1, 22: 2.2
  if (off && bios_read_table_header(&bp->base, off, &h)) {
    // Neighbouring content revisions share a layout: 1.12 is read like 1.11, and 2.3 like 2.2. An
    // unknown revision leaves layout at 0 and t null, which leads to the cleanup below.
    if (h.frev == 1 && (h.crev == 11 || h.crev == 12)) layout = 1;
    else if (h.frev == 2 && h.crev == 1) layout = 21;
    else if (h.frev == 2 && (h.crev == 2 || h.crev == 3)) layout = 22;
    if (layout) t = bios_get_image(&bp->base, off, layout == 21 ? 1088 : 1024);
  }
  if (!t) {
    kfree(info);
    return nullptr;
  }
  info->gpu_cap_info = bios_rd32(t + 8);
  info->system_config = bios_rd32(t + 12);
  info->cpu_cap_info = bios_rd32(t + 16);
  // The common fields at bytes 8 to 19 have been read; from here on the offsets differ. The 1.x
  // layout carries spread spectrum values for LVDS, HDMI and DVI, and the 2.x layouts carry two
  // eDP blocks instead.
  if (layout == 1) {
    info->memory_type = t[42];
    info->uma_channel_number = t[43];
    info->lvds_ss_percentage = bios_rd16(t + 24);
    info->lvds_sspread_rate_in_10hz = bios_rd16(t + 26);
    info->hdmi_ss_percentage = bios_rd16(t + 28);
    info->hdmi_sspread_rate_in_10hz = bios_rd16(t + 30);
    info->dvi_ss_percentage = bios_rd16(t + 32);
    info->dvi_sspread_rate_in_10hz = bios_rd16(t + 34);
    info->lvds_misc = bios_rd16(t + 38);
    info->dp_ss_control = t[54];
    copy_paths(t, 60, 76, 188, info);
    copy_retimers(t, 484, info);
  } else {
    info->memory_type = t[26];
    info->uma_channel_number = t[27];
    info->dp_ss_control = t[30];
    copy_edp(t, 32, 44, &info->edp1_info);
    if (layout == 22) info->edp1_info.power_seq[4] = u8(bios_rd16(t + 64));
    copy_edp(t, 64, 76, &info->edp2_info);
    copy_paths(t, 132, 148, 260, info);
    if (layout == 21) copy_retimers(t, 732, info);
  }
  bios_sort_disp_clk_voltage(info);
  return info;
}

// Best effort: when the table is missing, too short or of another revision, the channel count and
// width keep the zeros from the parser's allocation, and construction still succeeds.
void get_vram_info(bios_parser* bp) {
  bios_table_header h;
  const u32 off = bios_data_table_offset(bp, MDT_VRAM_INFO);
  if (!off || !bios_read_table_header(&bp->base, off, &h) || h.frev != 2) return;
  u32 size, at;
  // Each content revision sets how much must be readable and where the channel count sits; the
  // width byte follows it directly. An unlisted revision returns before size or at would be used
  // uninitialised.
  switch (h.crev) {
    case 3: size = 856; at = 48; break;
    case 4: size = 984; at = 48; break;
    case 5: size = 1368; at = 38; break;
    default: return;
  }
  const u8* t = bios_get_image(&bp->base, off, size);
  if (!t) return;
  bp->base.vram_channels = t[at];
  // The width is stored as a power of two in bits: 4 means 16 bits, or 2 bytes, and 5 means 4
  // bytes. The remainder keeps the shift below 32, and an exponent under 3 gives 0 bytes.
  bp->base.vram_channel_width_bytes = (1u << (t[at + 1] % 32)) / 8;
}

void firmware_parser_destroy(dc_bios** dcb) { bios_parser_free(dcb, "firmware_parser_destroy"); }

// One constant table shared by all parsers of this kind; the constructor stores its address in
// dcb->funcs. The entries set to nullptr are operations this parser doesn't offer, so callers must
// test them before calling.
constexpr dc_vbios_funcs vbios_funcs = {
    .get_connectors_number = bios_parser2_get_connectors_number,
    .get_connector_id = bios_parser2_get_connector_id,
    .get_src_obj = bios_parser2_get_src_obj,
    .get_i2c_info = bios_parser2_get_i2c_info,
    .get_hpd_info = bios_parser2_get_hpd_info,
    .get_device_tag = bios_parser2_get_device_tag,
    .get_spread_spectrum_info = bios_parser2_get_spread_spectrum_info,
    .get_ss_entry_number = bios_parser2_get_ss_entry_number,
    .get_embedded_panel_info = bios_parser2_get_embedded_panel_info,
    .get_gpio_pin_info = bios_parser2_get_gpio_pin_info,
    .get_encoder_cap_info = bios_parser2_get_encoder_cap_info,
    .is_accelerated_mode = bios_is_accelerated_mode,
    .set_scratch_critical_state = bios_set_scratch_critical_state,
    .is_device_id_supported = bios_parser2_is_device_id_supported,
    .encoder_control = bios_parser_encoder_control,
    .transmitter_control = bios_parser_transmitter_control,
    .enable_crtc = bios_parser_enable_crtc,
    .adjust_pixel_clock = nullptr,
    .set_pixel_clock = bios_parser_set_pixel_clock,
    .set_dce_clock = bios_parser_set_dce_clock,
    .enable_spread_spectrum_on_ppll = nullptr,
    .program_crtc_timing = bios_parser_program_crtc_timing,
    .program_clock = nullptr,
    .enable_disp_power_gating = bios_parser_enable_disp_power_gating,
    .bios_parser_destroy = firmware_parser_destroy,
    .get_board_layout_info = bios_parser2_get_board_layout_info,
    .pack_data_tables = bios_parser2_pack_data_tables,
    .get_atom_dc_golden_table = bios_parser2_get_atom_dc_golden_table,
    .enable_lvtma_control = bios_parser_enable_lvtma_control,
    .get_soc_bb_info = bios_parser2_get_soc_bb_info,
    .get_disp_connector_caps_info = bios_parser2_get_disp_connector_caps_info,
    .get_lttpr_caps = bios_parser2_get_lttpr_caps,
    .get_lttpr_interop = bios_parser2_get_lttpr_interop,
};

// Follows the chain from ROM header pointer to ROM header, master data table and object info
// table, where each step needs the one before. A broken link returns false. Integrated, firmware
// and memory information come last and are optional, so failures there don't fail construction.
bool firmware_parser_construct(bios_parser* bp, bp_init_data* init, dce_version version) {
  dc_bios* dcb = &bp->base;
  dcb->funcs = &vbios_funcs;
  dcb->bios = init->bios;
  // The image states its length in units of 512 bytes: a byte of 128 gives 65536. The image
  // pointer and size must be in place before the first bios_get_image call below.
  dcb->bios_size = u32(init->bios[2]) * 512;
  dcb->ctx = init->ctx;

  const u8* ptr = bios_get_image(dcb, BIOS_ROM_HEADER_POINTER, 2);
  if (!ptr) return false;
  const u8* rom = bios_get_image(dcb, bios_rd16(ptr), ROM_HEADER_SIZE);
  if (!rom) return false;
  if ((rom[2] & 0x3F) < 2 || (rom[3] & 0x3F) < 2) return false;
  bp->master_data_tbl = bios_get_image(dcb, bios_rd16(rom + ROM_HEADER_MASTER_DATA), BIOS_MASTER_DATA_TABLE_SIZE);
  if (!bp->master_data_tbl) return false;
  const u32 obj_off = bios_data_table_offset(bp, MDT_OBJECT_HEADER);
  if (!obj_off) return false;
  const u8* obj = bios_get_image(dcb, obj_off, DISPLAY_OBJECT_INFO_SIZE);
  if (!obj) return false;
  // The low six bits of each revision byte hold the number, so the upper two are masked off. Major
  // 1 with minor 4 or higher is accepted, and the table pointer is published only after that test,
  // together with its offset.
  bp->object_info_tbl_revision_major = obj[2] & 0x3F;
  bp->object_info_tbl_revision_minor = obj[3] & 0x3F;
  if (bp->object_info_tbl_revision_major != 1 || bp->object_info_tbl_revision_minor < 4) return false;
  bp->object_info_tbl = obj;
  bp->object_info_tbl_offset = obj_off;

  bios_init_cmd_tbl2(bp);
  dal_bios_parser_init_cmd_tbl_helper2(&bp->cmd_helper, version);

  // From here on nothing returns false, so the allocated integrated info always ends up in a
  // parser that was successfully built.
  dcb->integrated_info = get_integrated_info(bp);
  dcb->fw_info_valid = get_firmware_info(bp, &dcb->fw_info) == BP_RESULT_OK;
  get_vram_info(bp);
  return true;
}

}  // namespace

// Returns the embedded base object, or null on failure. The parser is allocated zeroed, which is
// what gives the optional fields their defaults. On failure the allocation is released here, so
// the caller has nothing to free.
dc_bios* firmware_parser_create(bp_init_data* init, dce_version version) {
  auto* bp = static_cast<bios_parser*>(kzalloc(sizeof(bios_parser), GFP_KERNEL));
  if (!bp) return nullptr;
  if (!init || !init->bios || !firmware_parser_construct(bp, init, version)) {
    // kfree accepts null, which is what integrated_info holds if init was rejected or construction
    // stopped early.
    kfree(bp->base.integrated_info);
    kfree(bp);
    return nullptr;
  }
  return &bp->base;
}

}  // namespace orv
