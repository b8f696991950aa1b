// The context record that every Display Core object points to, and the
// display generation of a device.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_bios;
struct zeduve_device;

// The display generation, from the ASIC family and internal revision: the
// DCE generations 0 to 11, the end of the DCE range 12, the DCN
// generations 13 to 21.
enum dce_version : int {
  DCE_VERSION_UNKNOWN = -1,
  DCE_VERSION_6_0 = 0,
  DCE_VERSION_6_1 = 1,
  DCE_VERSION_6_4 = 2,
  DCE_VERSION_8_0 = 3,
  DCE_VERSION_8_1 = 4,
  DCE_VERSION_8_3 = 5,
  DCE_VERSION_10_0 = 6,
  DCE_VERSION_11_0 = 7,
  DCE_VERSION_11_2 = 8,
  DCE_VERSION_11_22 = 9,
  DCE_VERSION_12_0 = 10,
  DCE_VERSION_12_1 = 11,
  DCE_VERSION_MAX = 12,
  DCN_VERSION_1_0 = 13,
  DCN_VERSION_1_01 = 14,
  DCN_VERSION_2_0 = 15,
  DCN_VERSION_2_1 = 16,
  DCN_VERSION_3_0 = 17,
  DCN_VERSION_3_01 = 18,
  DCN_VERSION_3_02 = 19,
  DCN_VERSION_3_03 = 20,
  DCN_VERSION_3_1 = 21,
};

// The chip as the Display Core sees it.
struct hw_asic_id {
  u32 chip_id;
  u32 chip_family;
  u32 pci_revision_id;
  u32 hw_internal_rev;
  u32 vram_type;
  u32 vram_width;
  u32 feature_flags;
  u32 fake_paths_num;
  const void* vbios_base_address;  // the video-BIOS image
};

// A small trace record; nothing writes it yet.
struct dc_perf_trace {
  unsigned long read_count;
  unsigned long write_count;
  unsigned long last_entry_read;
  unsigned long last_entry_write;
};

struct zeduve_cgs_device;
struct gpio_service;
struct dc_dmub_srv;

struct dc_context {
  struct dc* dc;                   // back pointer
  zeduve_device* driver_context;   // the display manager's GPU device record
  dc_perf_trace* perf_trace;
  zeduve_cgs_device* cgs_device;   // register access of dm_read_reg / dm_write_reg
  u32 dce_environment;             // 1: FPGA emulation, 3: virtual hardware, no display engine
  hw_asic_id asic_id;
  enum dce_version dce_version;
  struct dc_bios* dc_bios;
  bool created_bios;               // this context's object created the parser
  struct gpio_service* gpio_service;
  u32 dc_sink_id_count;
  u32 dc_stream_id_count;
  u32 dc_edp_id_count;
  u64 fbc_gpu_addr;
  dc_dmub_srv* dmub_srv;           // set by the display manager once the DMUB runs
};

inline constexpr u32 DCE_ENV_PRODUCTION_DRV = 0;
inline constexpr u32 DCE_ENV_FPGA_MAXIMUS = 1;
inline constexpr u32 DCE_ENV_VIRTUAL_HW = 3;

}  // namespace orv
