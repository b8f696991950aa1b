// The ATOM interpreter: the context that indexes one video-BIOS image, and
// the execution of its command tables (a small byte code that programs the
// hardware) with a caller's parameter block.
#pragma once

#include "include/kernel/mutex.h"
#include "include/kernel/types.h"

namespace orv {

struct drm_device;

// Hardware callbacks the interpreter calls.
struct card_info {
  drm_device* dev;
  void (*reg_write)(card_info* card, u32 reg, u32 value);
  u32 (*reg_read)(card_info* card, u32 reg);
  void (*mc_write)(card_info* card, u32 reg, u32 value);
  u32 (*mc_read)(card_info* card, u32 reg);
  void (*pll_write)(card_info* card, u32 reg, u32 value);
  u32 (*pll_read)(card_info* card, u32 reg);
};

inline constexpr u32 ATOM_IO_MM = 0;
inline constexpr u32 ATOM_IO_PCI = 1;
inline constexpr u32 ATOM_IO_SYSIO = 2;
inline constexpr u32 ATOM_IO_IIO = 0x80;

// Image layout.
inline constexpr u32 ATOM_BIOS_MAGIC = 0xAA55;
inline constexpr u32 ATOM_VAV_MAGIC_OFFSET = 0x30;
inline constexpr u32 ATOM_ROM_TABLE_PTR = 0x48;
inline constexpr u32 ATOM_ROM_MAGIC_OFFSET = 4;
inline constexpr u32 ATOM_ROM_CMD_PTR = 0x1E;
inline constexpr u32 ATOM_ROM_DATA_PTR = 0x20;
inline constexpr u32 ATOM_IMAGE_SIZE_PTR = 2;
inline constexpr u32 ATOM_ROM_PART_NUMBER_PTR = 0x6E;
inline constexpr u32 ATOM_STRING_COUNT_PTR = 0x2F;
inline constexpr u32 ATOM_DATE_OFFSET = 0x50;
inline constexpr u32 ATOM_PART_NUMBER_DEFAULT = 0x80;
inline constexpr u32 ATOM_CT_SIZE_PTR = 0;
inline constexpr u32 ATOM_CT_WS_PTR = 4;
inline constexpr u32 ATOM_CT_PS_PTR = 5;
inline constexpr u32 ATOM_CT_PS_MASK = 0x7F;
inline constexpr u32 ATOM_CT_CODE_PTR = 6;
inline constexpr u32 ATOM_DATA_FWI_PTR = 4;
inline constexpr u32 ATOM_DATA_IIO_PTR = 23;
inline constexpr u32 ATOM_FWI_DEFSCLK_PTR = 8;
inline constexpr u32 ATOM_FWI_DEFMCLK_PTR = 12;
inline constexpr u32 ATOM_FWI_VERSION_PTR = 4;

inline constexpr u32 ATOM_CMD_ASIC_INIT = 0;
inline constexpr u32 ATOM_LOOP_WATCH_MS = 20000;
inline constexpr int ATOM_MAX_CALL_DEPTH = 16;   // nested CALL_TABLE levels

struct atom_context {
  card_info* card;
  ::orv::mutex mutex;
  u8* bios;
  u32 bios_size;          // bytes of the image; every offset read is checked against it
  u32 cmd_table, data_table;
  u16* iio;
  u16 data_block;
  u32 fb_base;
  u32 divmul[2];
  u16 io_attr;
  u16 reg_block;
  u8 shift;
  int cs_equal, cs_above;
  u32 io_mode;
  u32* scratch;
  int scratch_size_bytes;
  u8 vbios_version[20];
  u8 name[64];
  u8 vbios_pn[64];
  u32 version;
  u8 vbios_ver_str[32];
  u8 date[32];
  // The outermost run's start (jiffies) and whether one is running: a run
  // whose taken jumps continue past the loop watch's limit is stopped.
  u32 run_start_jiffies;
  int run_depth;
  // Work-space allocations made by runs (the benchmark reads it).
  u32 ws_allocs;
  // Instructions executed by all runs (the benchmarks read it).
  u64 instructions;
};

// Creates a context for the image of `size` bytes, or NULL.
atom_context* zeduve_atom_parse(card_info* card, void* bios, u32 size);
void zeduve_atom_destroy(atom_context* ctx);
int zeduve_atom_execute_table(atom_context* ctx, int index, u32* params);
// The same for a parameter block of `ps_dwords` dwords: a table (or a table
// it calls) that addresses a parameter past it ends with -22.
int zeduve_atom_execute_table_sized(atom_context* ctx, int index, u32* params, u32 ps_dwords);
// The same with the context's mutex already held by the caller, who keeps
// it across what it copies into and out of the scratch buffer.
int zeduve_atom_execute_table_locked(atom_context* ctx, int index, u32* params, u32 ps_dwords);
bool zeduve_atom_parse_data_header(atom_context* ctx, int index, u16* size, u8* frev, u8* crev, u16* data_start);
bool zeduve_atom_parse_cmd_header(atom_context* ctx, int index, u8* frev, u8* crev);
int zeduve_atom_asic_init(atom_context* ctx);

// The IIO program length of an instruction byte (0 for an unknown one).
int zeduve_atom_iio_len(u8 op);

}  // namespace orv
