// EDID: reading a display's description block by block, checking and
// repairing blocks, dropping bad extensions, reporting broken EDIDs, and the
// small EDID utilities.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_connector;

inline constexpr int EDID_LENGTH = 128;

// The base block's layout; extension blocks are 128 bytes with a tag first
// and a checksum last.
struct edid {
  u8 header[8];
  u8 mfg_id[2];
  u8 prod_code[2];
  u32 serial;
  u8 mfg_week;
  u8 mfg_year;
  u8 version;
  u8 revision;
  u8 input;
  u8 width_cm;
  u8 height_cm;
  u8 gamma;
  u8 features;
  u8 chromaticity[10];
  u8 established_timings[3];
  u8 standard_timings[16];
  u8 detailed_timings[72];
  u8 extensions;
  u8 checksum;
};
static_assert(sizeof(edid) == EDID_LENGTH);
static_assert(__builtin_offsetof(edid, version) == 18);
static_assert(__builtin_offsetof(edid, standard_timings) == 38);
static_assert(__builtin_offsetof(edid, detailed_timings) == 54);
static_assert(__builtin_offsetof(edid, extensions) == 126);

inline constexpr u8 CEA_EXT = 0x02;
inline constexpr u8 VTB_EXT = 0x10;
inline constexpr u8 DISPLAYID_EXT = 0x70;

// Reads len bytes of EDID block `block` into buf: 0, or a negative value on
// failure.  May sleep.
using drm_edid_read_block_fn = int (*)(void* data, u8* buf, unsigned int block, size_t len);

[[nodiscard]] int drm_edid_header_score(const u8* block);
// Checks one block of 128 bytes and may repair a base block's header; sets
// *edid_corrupt when given.  print_bad_edid prints a bad block.
[[nodiscard]] bool drm_edid_block_valid(u8* block, int block_num, bool print_bad_edid, bool* edid_corrupt);
// Every block of an EDID of (byte 126 + 1) blocks is valid; NULL is not.
[[nodiscard]] bool drm_edid_is_valid(edid* e);
// Records the expected checksum of the last block and reports the EDID.
void drm_edid_dump_bad(drm_connector* connector, const u8* e, int num_blocks);
[[nodiscard]] bool drm_edid_equal(const edid* a, const edid* b);
[[nodiscard]] edid* drm_edid_duplicate(const edid* e);
// A whole EDID through read_block, with the retries, checks and dropping of
// bad extensions; NULL when the base block stays bad or a read fails.  The
// result is the caller's (kfree).
[[nodiscard]] edid* drm_edid_read_blocks(drm_connector* connector, drm_edid_read_block_fn read_block, void* data);

// The header repair threshold (bytes of 8 that must be right).
extern int drm_edid_fixup;

}  // namespace orv

namespace orv {

// Per-monitor quirks.
inline constexpr u32 EDID_QUIRK_PREFER_LARGE_60 = 0x1;
inline constexpr u32 EDID_QUIRK_135_CLOCK_TOO_HIGH = 0x2;
inline constexpr u32 EDID_QUIRK_PREFER_LARGE_75 = 0x4;
inline constexpr u32 EDID_QUIRK_DETAILED_IN_CM = 0x8;
inline constexpr u32 EDID_QUIRK_DETAILED_USE_MAXIMUM_SIZE = 0x10;
inline constexpr u32 EDID_QUIRK_DETAILED_SYNC_PP = 0x40;
inline constexpr u32 EDID_QUIRK_FORCE_REDUCED_BLANKING = 0x80;
inline constexpr u32 EDID_QUIRK_FORCE_8BPC = 0x100;
inline constexpr u32 EDID_QUIRK_FORCE_12BPC = 0x200;
inline constexpr u32 EDID_QUIRK_FORCE_6BPC = 0x400;
inline constexpr u32 EDID_QUIRK_FORCE_10BPC = 0x800;
inline constexpr u32 EDID_QUIRK_NON_DESKTOP = 0x1000;

struct edid_quirk {
  char vendor[4];  // three letters
  u16 product_id;
  u32 quirks;
};
extern const edid_quirk edid_quirk_list[58];

// The quirk word of the first row matching the base block's manufacturer and
// product code; 0 without a match.
[[nodiscard]] u32 drm_edid_get_quirks(const edid* e);

}  // namespace orv

// ---------------------------------------------------------------------------
// Reading over DDC: the EEPROM at 0x50 with its segment pointer at 0x30.

namespace orv {

struct i2c_adapter;

inline constexpr u16 DDC_ADDR = 0x50;
inline constexpr u16 DDC_SEGMENT_ADDR = 0x30;

// Reads len bytes of block `block` over the DDC bus `data` (an i2c_adapter):
// 0, or -1 after 5 transfers (at once when the adapter answers -6).
int drm_edid_probe_ddc_block(void* data, u8* buf, unsigned int block, size_t len);
// One byte of block 0 can be read.
[[nodiscard]] bool drm_edid_probe_ddc(i2c_adapter* adapter);
// The usual entry: forcing, probing, reading.  NULL for a connector forced
// off, an absent display or a bad EDID.  The result is the caller's.
[[nodiscard]] edid* drm_edid_get_via_ddc(drm_connector* connector, i2c_adapter* adapter);
// drm_edid_get_via_ddc for a device on the PCI bus; NULL with a warning for
// any other (the system has no GPU switch whose DDC mux would need taking).
[[nodiscard]] edid* drm_edid_get_switcheroo(drm_connector* connector, i2c_adapter* adapter);
// A copy of the connector's EDID property blob while an override is set.
[[nodiscard]] edid* drm_edid_get_override(drm_connector* connector);
// With an override: sets the connector's EDID properties from it and adds its
// modes; returns the number added (0 without an override).
int drm_edid_override_connector_update(drm_connector* connector);

}  // namespace orv

// ---------------------------------------------------------------------------
// DisplayID sections in EDID extension blocks.

namespace orv {

inline constexpr u8 DATA_BLOCK_TYPE_1_DETAILED_TIMING = 0x03;
inline constexpr u8 DATA_BLOCK_TILED_DISPLAY = 0x12;
inline constexpr u8 DATA_BLOCK_CTA = 0x81;

struct displayid_block {
  u8 tag;
  u8 rev;
  u8 num_bytes;  // payload length
};

struct displayid_iter {
  const edid* drm_edid;
  const u8* section;  // the extension block, NULL between sections
  int length;         // bytes of the block in use: 5 + payload length
  int idx;            // offset of the current data block
  int ext_index;      // extension to search next (0-based)
};
static_assert(sizeof(void*) != 4 || sizeof(displayid_iter) == 20);

// The first extension from *ext_index on whose tag byte is `tag`; *ext_index
// moves past it.  NULL when there is none.
[[nodiscard]] const u8* drm_edid_find_extension(const edid* e, int tag, int* ext_index);
void displayid_iter_begin(const edid* e, displayid_iter* iter);
// The next whole data block (header and payload inside its section), or NULL.
[[nodiscard]] const displayid_block* displayid_iter_next(displayid_iter* iter);
void displayid_iter_end(displayid_iter* iter);

}  // namespace orv

// ---------------------------------------------------------------------------
// CTA-861 data, sink information, ELD, audio, tiles.

namespace orv {

struct drm_display_mode;

// A short audio descriptor.
struct drm_cea_sad {
  u8 format;
  u8 channels;  // count - 1
  u8 freq;
  u8 byte2;
};

// The first CTA-861 extension, else the CTA block inside DisplayID (its data
// block header first), else NULL.
[[nodiscard]] const u8* drm_edid_find_cea(const edid* e);
// Calls fn for every 18-byte descriptor: the base block's four, then those of
// CTA and video-timing extensions.
void drm_edid_for_each_descriptor(const edid* e, void (*fn)(const u8* desc, void* closure), void* closure);

void drm_display_info_reset(drm_connector* connector);
// Fills display_info and the HDR sink metadata; returns the quirk word.
u32 drm_edid_parse_display_info(drm_connector* connector, const edid* e);
void drm_edid_build_eld(drm_connector* connector, const edid* e);
// The short audio descriptors of the first audio block: count (in a new
// kmalloc array, the caller's), 0, -71 for bad data-block offsets or -12.
[[nodiscard]] int drm_edid_read_sads(const edid* e, drm_cea_sad** sads);
[[nodiscard]] int drm_edid_read_speaker_allocation(const edid* e, u8** sadb);
[[nodiscard]] bool drm_edid_has_monitor_audio(const edid* e);
[[nodiscard]] bool drm_edid_is_hdmi_monitor(const edid* e);
void drm_edid_get_monitor_name(const edid* e, char* name, int bufsize);
void drm_edid_read_tile_info(drm_connector* connector, const edid* e);
[[nodiscard]] int drm_av_sync_delay(drm_connector* connector, const drm_display_mode* mode);

}  // namespace orv

// ---------------------------------------------------------------------------
// EDID modes and the timing tables.

namespace orv {

struct drm_device;

// A CTA-861 VIC is 1-127 or 193-219.
[[nodiscard]] constexpr bool drm_valid_cea_vic(int vic) {
  return (vic >= 1 && vic <= 127) || (vic >= 193 && vic <= 219);
}

// The timing tables (type driver, names set).
extern const drm_display_mode drm_dmt_modes[88];
extern const drm_display_mode edid_cea_modes_1[127];   // VIC 1-127
extern const drm_display_mode edid_cea_modes_193[27];  // VIC 193-219
extern const drm_display_mode edid_4k_modes[5];        // HDMI VIC 1-4 at 1-4
extern const drm_display_mode edid_est_modes[17];
struct minimode {
  short w, h, r;
  short rb;
};
extern const minimode est3_modes[44];
extern const minimode extra_modes[7];
// The CEA table mode of a valid VIC, else NULL.
[[nodiscard]] const drm_display_mode* cea_mode_for_vic(int vic);

int drm_edid_add_modes(drm_connector* connector, edid* e);
int drm_add_modes_noedid(drm_connector* connector, int hdisplay, int vdisplay);
void drm_mode_set_preferred_size(drm_connector* connector, int hpref, int vpref);
[[nodiscard]] drm_display_mode* drm_mode_find_dmt(drm_device* dev, int hsize, int vsize, int fresh, bool rb);
[[nodiscard]] u8 drm_match_cea_mode(const drm_display_mode* to_match);
[[nodiscard]] u8 drm_mode_cea_vic(const drm_display_mode* mode);
[[nodiscard]] u8 drm_match_hdmi_mode(const drm_display_mode* to_match);
[[nodiscard]] u8 drm_mode_hdmi_vic(const drm_connector* connector, const drm_display_mode* mode);
[[nodiscard]] drm_display_mode* drm_display_mode_from_cea_vic(drm_device* dev, u8 video_code);
void drm_mode_fixup_1366(drm_display_mode* mode);

struct drm_display_info;
enum drm_mode_status : int;
// The bit of the mode's CEA VIC in the sink's map of VICs that may only be
// driven as YCbCr 4:2:0, in its map of those that may also be, or in either.
[[nodiscard]] bool drm_mode_is_420_only(const drm_display_info* display, const drm_display_mode* mode);
[[nodiscard]] bool drm_mode_is_420_also(const drm_display_info* display, const drm_display_mode* mode);
[[nodiscard]] bool drm_mode_is_420(const drm_display_info* display, const drm_display_mode* mode);
// MODE_NO_420 for a 4:2:0-only mode on a connector that may not drive 4:2:0.
[[nodiscard]] drm_mode_status drm_mode_validate_420(const drm_display_mode* mode, const drm_connector* connector);

}  // namespace orv

// ---------------------------------------------------------------------------
// Infoframe contents from modes and sink data.

namespace orv {

struct hdmi_avi_infoframe;
struct hdmi_vendor_infoframe;
struct hdmi_drm_infoframe;
enum hdmi_quantization_range : u32;

struct drm_connector_state;

[[nodiscard]] int drm_edid_avi_infoframe_from_mode(hdmi_avi_infoframe* frame, const drm_connector* connector,
                                                   const drm_display_mode* mode);
[[nodiscard]] int drm_edid_hdmi_vendor_infoframe_from_mode(hdmi_vendor_infoframe* frame,
                                                           const drm_connector* connector,
                                                           const drm_display_mode* mode);
[[nodiscard]] int drm_edid_hdr_infoframe_from_state(hdmi_drm_infoframe* frame,
                                                    const drm_connector_state* state);
void drm_avi_infoframe_colorimetry(hdmi_avi_infoframe* frame, const drm_connector_state* state);
void drm_avi_infoframe_quant_range(hdmi_avi_infoframe* frame, const drm_connector* connector,
                                   const drm_display_mode* mode, hdmi_quantization_range rgb_quant_range);
void drm_avi_infoframe_bars(hdmi_avi_infoframe* frame, const drm_connector_state* state);
[[nodiscard]] hdmi_quantization_range drm_default_rgb_quant_range(const drm_display_mode* mode);

}  // namespace orv
