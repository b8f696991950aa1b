// Object-id conversion, bounded image access, record walks and the
// scratch-register and command-slot helpers both BIOS parsers use.
#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_common.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// A GPU or engine id may carry an id of 0, since its instance number alone identifies it. Other
// known types need both numbers nonzero, so a connector, encoder or generic id whose BIOS number
// had no translation counts as invalid here.
bool dal_graphics_object_id_is_valid(graphics_object_id id) {
  switch (id.type) {
    case OBJECT_TYPE_UNKNOWN: return false;
    case OBJECT_TYPE_GPU:
    case OBJECT_TYPE_ENGINE: return id.enum_id != 0;
    default: return id.enum_id != 0 && id.id != 0;
  }
}

// Two invalid ids compare as unequal, even when their fields match, so an empty id cannot be used
// to find another empty id.
bool dal_graphics_object_id_is_equal(graphics_object_id id1, graphics_object_id id2) {
  if (!dal_graphics_object_id_is_valid(id1)) {
    DRM_DEBUG_KMS("%s: Warning: comparing invalid object 'id1'!\n", "dal_graphics_object_id_is_equal");
    return false;
  }
  if (!dal_graphics_object_id_is_valid(id2)) {
    DRM_DEBUG_KMS("%s: Warning: comparing invalid object 'id2'!\n", "dal_graphics_object_id_is_equal");
    return false;
  }
  return id1.id == id2.id && id1.enum_id == id2.enum_id && id1.type == id2.type;
}

// The offset is compared first so that the subtraction cannot wrap, and subtracting avoids the
// overflow that offset + size could have. In an image of 0x10000 bytes, offset 0xFFFE with size 4
// leaves 2 bytes and gives null. The result points into the image and must not be freed or used
// after it.
const u8* bios_get_image(const dc_bios* bp, u32 offset, u32 size) {
  if (bp->bios && offset <= bp->bios_size && bp->bios_size - offset >= size) return bp->bios + offset;
  return nullptr;
}

bool bios_read_table_header(const dc_bios* bp, u32 offset, bios_table_header* out) {
  const u8* h = bios_get_image(bp, offset, 4);
  if (!h) return false;
  // The size is taken from the table as it stands; the bounds check covers just the 4 header
  // bytes, so a caller that reads further needs its own bios_get_image call.
  out->size = bios_rd16(h);
  out->raw_frev = h[2];
  out->raw_crev = h[3];
  out->frev = h[2] & 0x3F;
  out->crev = h[3] & 0x3F;
  return true;
}

// An entry is two bytes wide, so the last usable position in the 74-byte table is 72. An entry
// that holds 0 gives the same answer as a missing table.
u32 bios_data_table_offset(const bios_parser* bp, u32 byte) {
  if (!bp->master_data_tbl || byte + 2 > BIOS_MASTER_DATA_TABLE_SIZE) return 0;
  return bios_rd16(bp->master_data_tbl + byte);
}

namespace {

// The driver's numbering closes gaps in the BIOS numbering: BIOS 33 becomes 16 and 37 becomes 20.
// An unknown number gives 0, which makes the resulting encoder id fail the validity check.
u32 encoder_id_from_bios(u32 bios_id) {
  switch (bios_id) {
    case 1: case 2: case 3: case 4: case 5: return bios_id;
    case 15: return 6;
    case 18: return 7;
    case 19: return 8;
    case 21: return 9;
    case 22: return 10;
    case 24: return 11;
    case 25: return 12;
    case 30: return 13;
    case 31: return 14;
    case 32: return 15;
    case 33: return 16;
    case 34: return 17;
    case 35: return 18;
    case 37: return 20;
    default:
      WARN_ONCE(true, "unknown BIOS encoder id %u\n", bios_id);
      return 0;
  }
}

u32 connector_id_from_bios(u32 bios_id) {
  switch (bios_id) {
    case 1: case 2: case 3: case 4: case 5: case 12: case 14: case 16: case 18: case 19: case 20: case 21:
      return bios_id;
    default: return 0;
  }
}

// The two numberings order these objects differently, so the value must not be passed through: 1
// becomes 2, 3 becomes 1 and 4 becomes 3.
u32 generic_id_from_bios(u32 bios_id) {
  switch (bios_id) {
    case 1: return 2;
    case 3: return 1;
    case 4: return 3;
    default: return 0;
  }
}

}  // namespace

// The 16-bit id holds the type in bits 12 to 14, the instance in bits 8 to 10 and the object
// number in the low byte. For example, 0x2121 is type 2 (encoder), instance 1, number 0x21 = 33,
// which encoder_id_from_bios turns into 16.
graphics_object_id bios_object_id_to_graphics_object_id(u16 bios_object_id) {
  u32 type;
  switch ((bios_object_id >> 12) & 0x7) {
    case 1: type = OBJECT_TYPE_GPU; break;
    case 2: type = OBJECT_TYPE_ENCODER; break;
    case 3: type = OBJECT_TYPE_CONNECTOR; break;
    case 4: type = OBJECT_TYPE_ROUTER; break;
    case 7: type = OBJECT_TYPE_GENERIC; break;
    default: return graphics_object_id{};
  }
  const u32 enum_id = (bios_object_id >> 8) & 0x7;
  if (enum_id == 0) return graphics_object_id{};
  const u32 raw = bios_object_id & 0xFF;
  u32 id = 0;
  switch (type) {
    case OBJECT_TYPE_GPU: id = raw; break;
    case OBJECT_TYPE_ENCODER: id = encoder_id_from_bios(raw); break;
    case OBJECT_TYPE_CONNECTOR: id = connector_id_from_bios(raw); break;
    case OBJECT_TYPE_GENERIC: id = generic_id_from_bios(raw); break;
    // Routers have no number translation and end up with id 0, which
    // dal_graphics_object_id_is_valid rejects for that type.
    default: id = 0; break;
  }
  return dal_graphics_object_id_init(id, enum_id, type);
}

// The walk keeps its place between calls, so repeated calls with one walk give successive matches.
// *rec is written just on OK. Once done is set, later calls answer NORECORD, also after a
// BADBIOSTABLE.
bios_parser_result bios_record_next(bios_record_walk* w, u8 type, u32 min_size, const u8** rec) {
  while (!w->done) {
    // The count runs over the whole walk, skipped records included, and bounds the work on a chain
    // that has no end marker.
    if (w->visited >= BIOS_MAX_RECORDS_WALKED) break;
    w->visited++;
    const u8* h = bios_get_image(w->bp, w->offset, 2);
    if (!h) {
      w->done = true;
      return BP_RESULT_BADBIOSTABLE;
    }
    const u8 rtype = h[0], rsize = h[1];
    // A size of 0 would leave the offset where it is and read the same record again, so it ends
    // the chain like the end marker.
    if (rtype == RECORD_END || rsize == 0) break;
    const u32 at = w->offset;
    // The step is taken before the filter, so a skipped record and a returned one both leave the
    // walk at the following record. A record at 0x200 of size 6 moves it to 0x206.
    w->offset += rsize;
    // A record of the right type that is too short is passed over without an error, so callers may
    // read min_size bytes of what they get.
    if (rtype != type || rsize < min_size) continue;
    const u8* r = bios_get_image(w->bp, at, rsize);
    if (!r) {
      w->done = true;
      return BP_RESULT_BADBIOSTABLE;
    }
    *rec = r;
    return BP_RESULT_OK;
  }
  w->done = true;
  return BP_RESULT_NORECORD;
}

u32 bios_signal_to_ss_id(as_signal_type signal) {
  switch (signal) {
    case AS_SIGNAL_TYPE_DVI: return 4;
    case AS_SIGNAL_TYPE_HDMI: return 5;
    case AS_SIGNAL_TYPE_LVDS: return 6;
    case AS_SIGNAL_TYPE_DISPLAY_PORT: return 7;
    case AS_SIGNAL_TYPE_GPU_PLL: return 11;
    default: return 0;
  }
}

// The tag must equal one listed bit; a tag with two bits set is unknown. The instance numbers do
// not follow bit order: 0x0040 is DFP 6 while 0x0080 is DFP 2.
device_id device_type_from_device_id(u16 tag, bool with_crt) {
  device_id d{};
  switch (tag) {
    case 0x0001: if (with_crt) d = {DEVICE_TYPE_CRT, 1}; break;
    case 0x0002: d = {DEVICE_TYPE_LCD, 1}; break;
    case 0x0008: d = {DEVICE_TYPE_DFP, 1}; break;
    case 0x0010: if (with_crt) d = {DEVICE_TYPE_CRT, 2}; break;
    case 0x0020: d = {DEVICE_TYPE_LCD, 2}; break;
    case 0x0040: d = {DEVICE_TYPE_DFP, 6}; break;
    case 0x0080: d = {DEVICE_TYPE_DFP, 2}; break;
    case 0x0200: d = {DEVICE_TYPE_DFP, 3}; break;
    case 0x0400: d = {DEVICE_TYPE_DFP, 4}; break;
    case 0x0800: d = {DEVICE_TYPE_DFP, 5}; break;
    default: break;
  }
  if (d.device_type == DEVICE_TYPE_UNKNOWN) DRM_DEBUG_DRIVER("%s():%d\n", "device_type_from_device_id", __LINE__);
  return d;
}

void bios_slot_connector_kind(u8 connector_type, u32* layout_type, u32* length) {
  switch (connector_type) {
    case 1: *layout_type = 1; *length = 40; break;
    case 4: *layout_type = 4; *length = 16; break;
    case 5: *layout_type = 5; *length = 16; break;
    case 6: *layout_type = 6; *length = 9; break;
    // Unlisted connector types still get a usable length of 30, with layout type 0 to mark them as
    // unknown.
    default: *layout_type = 0; *length = 30; break;
  }
}

// Insertion sort, ascending and stable. It covers the full array, so entries with clock 0 move to
// the front. Clocks 400, 0, 300 become 0, 300, 400, with their voltage data moving along.
void bios_sort_disp_clk_voltage(bios_integrated_info* info) {
  for (u32 i = 1; i < BIOS_DISP_CLK_LEVELS; i++) {
    const bios_disp_clk_voltage v = info->disp_clk_voltage[i];
    u32 j = i;
    while (j > 0 && info->disp_clk_voltage[j - 1].max_supported_clk > v.max_supported_clk) {
      info->disp_clk_voltage[j] = info->disp_clk_voltage[j - 1];
      j--;
    }
    info->disp_clk_voltage[j] = v;
  }
}

// The four registers of a pin are neighbours around the given index: for index 100 the mask
// register is 99, the data register 100, enable 101 and the Y register 102.
void bios_fill_gpio_pin_info(u32 reg_index, u32 shift, bios_gpio_pin_info* info) {
  info->offset = reg_index;
  info->offset_y = reg_index + 2;
  info->offset_en = reg_index + 1;
  info->offset_mask = reg_index - 1;
  info->mask = 1u << shift;
  info->mask_y = info->mask + 2;
  info->mask_en = info->mask + 1;
  info->mask_mask = info->mask - 1;
}

// Scratch registers.  The register indices come from the generation's
// resource pool; before it has set them (or without a device) a read
// answers 0 and a write does nothing.
namespace {

constexpr u32 BIOS_SCRATCH_6_ACC_MODE = 0x10;
constexpr u32 BIOS_SCRATCH_6_CRITICAL_STATE = 0x100;

// Null here stands for "registers not set up yet" as well as "no device", and the callers below
// test for it before they touch bios->regs.
zeduve_device* scratch_device(const dc_bios* bios) {
  if (!bios->regs || !bios->ctx) return nullptr;
  return bios->ctx->driver_context;
}

void scratch6_update(dc_bios* bios, u32 mask, bool set) {
  zeduve_device* adev = scratch_device(bios);
  if (!adev) return;
  const u32 reg = bios->regs->bios_scratch_6;
  // The register holds unrelated flags too, so it is read first and one bit is changed. Writing
  // the mask alone would clear the accelerated-mode bit when the critical-state bit is set, and
  // the reverse.
  const u32 v = zeduve_device_rreg(adev, reg, 0);
  zeduve_device_wreg(adev, reg, set ? v | mask : v & ~mask, 0);
}

}  // namespace

// Reads back the bit that bios_set_scratch_acc_mode_change writes. False can also mean that the
// register could not be reached.
bool bios_is_accelerated_mode(dc_bios* bios) {
  zeduve_device* adev = scratch_device(bios);
  if (!adev) return false;
  return (zeduve_device_rreg(adev, bios->regs->bios_scratch_6, 0) & BIOS_SCRATCH_6_ACC_MODE) != 0;
}

void bios_set_scratch_acc_mode_change(dc_bios* bios, u32 state) {
  scratch6_update(bios, BIOS_SCRATCH_6_ACC_MODE, state != 0);
}

void bios_set_scratch_critical_state(dc_bios* bios, bool state) {
  scratch6_update(bios, BIOS_SCRATCH_6_CRITICAL_STATE, state);
}

u32 bios_get_vga_enabled_displays(dc_bios* bios) {
  zeduve_device* adev = scratch_device(bios);
  if (!adev) return 0;
  return zeduve_device_rreg(adev, bios->regs->bios_scratch_3, 0) & 0xFFFF;
}

// Command slots.
bios_parser_result bios_parser_encoder_control(dc_bios* dcb, bios_encoder_control* cntl) {
  // The cast works because dc_bios is the first member of bios_parser. The pointer must therefore
  // come from a parser record, not from a standalone dc_bios. The same holds for the other command
  // slots.
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.dig_encoder_control) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.dig_encoder_control(bp, cntl);
}

bios_parser_result bios_parser_transmitter_control(dc_bios* dcb, bios_transmitter_control* cntl) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.transmitter_control) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.transmitter_control(bp, cntl);
}

bios_parser_result bios_parser_enable_crtc(dc_bios* dcb, u32 id, bool enable) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.enable_crtc) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.enable_crtc(bp, id, enable);
}

bios_parser_result bios_parser_adjust_pixel_clock(dc_bios* dcb, bios_adjust_pixel_clock_params* params) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.adjust_display_pll) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.adjust_display_pll(bp, params);
}

bios_parser_result bios_parser_set_pixel_clock(dc_bios* dcb, bios_pixel_clock_params* params) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.set_pixel_clock) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.set_pixel_clock(bp, params);
}

bios_parser_result bios_parser_set_dce_clock(dc_bios* dcb, bios_dce_clock_params* params) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.set_dce_clock) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.set_dce_clock(bp, params);
}

bios_parser_result bios_parser_enable_spread_spectrum_on_ppll(dc_bios* dcb, bios_ss_params* params, bool enable) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.enable_spread_spectrum_on_ppll) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.enable_spread_spectrum_on_ppll(bp, params, enable);
}

bios_parser_result bios_parser_program_crtc_timing(dc_bios* dcb, bios_crtc_timing_params* params) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.set_crtc_timing) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.set_crtc_timing(bp, params);
}

bios_parser_result bios_parser_program_display_engine_pll(dc_bios* dcb, bios_pixel_clock_params* params) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  // Of the two table set-ups, just bios_init_cmd_tbl fills this entry, and for pixel-clock table
  // revisions 5 and 6. Other parsers answer failure here.
  if (!bp->cmd_tbl.program_clock) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.program_clock(bp, params);
}

bios_parser_result bios_parser_enable_disp_power_gating(dc_bios* dcb, u32 controller_id, u32 action) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  if (!bp->cmd_tbl.enable_disp_power_gating) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.enable_disp_power_gating(bp, controller_id, action);
}

bios_parser_result bios_parser_enable_lvtma_control(dc_bios* dcb, u8 uc_pwr_on, u8 panel_instance) {
  bios_parser* bp = BP_FROM_DCB(dcb);
  // Filled by bios_init_cmd_tbl2 alone, so a parser set up by bios_init_cmd_tbl answers failure.
  if (!bp->cmd_tbl.enable_lvtma_control) return BP_RESULT_FAILURE;
  return bp->cmd_tbl.enable_lvtma_control(bp, uc_pwr_on, panel_instance);
}

// Clears the caller's pointer at the end, so a second call through it takes the logging path
// instead of freeing twice.
void bios_parser_free(dc_bios** dcb, const char* name) {
  if (!dcb || !*dcb) {
    DRM_DEBUG_DRIVER("%s():%d\n", name, __LINE__);
    return;
  }
  bios_parser* bp = BP_FROM_DCB(*dcb);
  // The owned buffers go first because their pointers live inside the record. kfree accepts null,
  // so a parser without a local image or integrated info needs no test.
  kfree(bp->base.bios_local_image);
  kfree(bp->base.integrated_info);
  kfree(bp);
  *dcb = nullptr;
}

// Creation: the firmware-info parser first, the legacy one second.
dc_bios* dal_bios_parser_create(bp_init_data* init, dce_version version) {
  // The fallback runs on a null result, so the order decides which parser wins for an image that
  // both would accept. Null comes back when both decline.
  dc_bios* bios = firmware_parser_create(init, version);
  if (!bios) bios = bios_parser_create(init, version);
  return bios;
}

void dal_bios_parser_destroy(dc_bios** dcb) {
  // A missing parser or destroy slot is passed over silently; freeing is left to the slot of the
  // parser generation that made the record.
  if (!dcb || !*dcb || !(*dcb)->funcs || !(*dcb)->funcs->bios_parser_destroy) return;
  (*dcb)->funcs->bios_parser_destroy(dcb);
}

}  // namespace orv

namespace orv {

// Reads through byte 13 when with_caps is set and through byte 10 otherwise, with no bounds check,
// so the caller must have checked the entry against the image.
void bios_parse_ext_display_path(const u8* p, bool with_caps, bios_ext_display_path* out) {
  out->device_tag = bios_rd16(p);
  out->device_acpi_enum = bios_rd16(p + 2);
  out->device_connector_id = bios_object_id_to_graphics_object_id(bios_rd16(p + 4));
  out->ext_aux_ddc_lut_index = p[6];
  out->ext_hpd_pin_lut_index = p[7];
  out->ext_encoder_obj_id = bios_object_id_to_graphics_object_id(bios_rd16(p + 8));
  out->channel_mapping = p[10];
  out->caps = with_caps ? bios_rd16(p + 12) : 0;
}

}  // namespace orv
