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
