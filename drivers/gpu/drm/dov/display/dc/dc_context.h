// The context record that every Display Core object points to, and the
// display generation of a device.  Only the fields the video-BIOS parsers
// use are here yet; the Display Core object adds the rest in their places
// when it lands.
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

struct dc_context {
  struct dc* dc;                   // back pointer
  zeduve_device* driver_context;   // the display manager's GPU device record
  u32 dce_environment;             // 3: virtual hardware, no display engine
  enum dce_version dce_version;
  struct dc_bios* dc_bios;
  bool created_bios;               // this context's object created the parser
};

}  // namespace orv
