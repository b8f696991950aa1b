// The IP discovery table that the board firmware leaves near the top of VRAM:
// it names the hardware blocks of each die, their versions and the register
// segment bases of every instance.  The device keeps a 4096-byte copy for its
// whole life, because the register-base table points into it.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

// Rows of the device's register-base table.
enum zeduve_hwip : u32 {
  GC_HWIP = 1,
  HDP_HWIP = 2,
  SDMA0_HWIP = 3,
  SDMA1_HWIP = 4,
  SDMA2_HWIP = 5,
  SDMA3_HWIP = 6,
  SDMA4_HWIP = 7,
  SDMA5_HWIP = 8,
  SDMA6_HWIP = 9,
  SDMA7_HWIP = 10,
  MMHUB_HWIP = 11,
  ATHUB_HWIP = 12,
  NBIO_HWIP = 13,
  MP0_HWIP = 14,
  MP1_HWIP = 15,
  UVD_HWIP = 16,   // also VCN and JPEG
  VCE_HWIP = 17,
  DF_HWIP = 18,
  DCE_HWIP = 19,
  OSSSYS_HWIP = 20,
  SMUIO_HWIP = 21,
  PWR_HWIP = 22,
  NBIF_HWIP = 23,
  THM_HWIP = 24,
  CLK_HWIP = 25,
  UMC_HWIP = 26,
  RSMU_HWIP = 27,   // only Zeda 20 and Vovudaru
  ZEDUVE_MAX_HWIP = 28,
};
inline constexpr u32 ZEDUVE_HWIP_MAX_INSTANCE = 10;

inline constexpr u32 DISCOVERY_TMR_SIZE = 4096;
inline constexpr u32 DISCOVERY_BINARY_SIGNATURE = 0x28211407;
inline constexpr u32 DISCOVERY_TABLE_SIGNATURE = 0x53445049;   // "IPDS"
inline constexpr u32 DISCOVERY_MEMSIZE_REG = 0xDE3;             // VRAM size in MB, absolute

// Hardware ids the code names.
inline constexpr u16 DISCOVERY_HWID_UVD = 12;
inline constexpr u16 DISCOVERY_HWID_DMU = 271;

// The discovery setting: non-zero reads the table (default -1, on).
extern int zeduve_discovery;

// The name of a hardware id for log lines; nullptr when it has none.
const char* zeduve_discovery_hw_id_name(u32 hw_id);
// The hardware id of a register-base row (0 for the rows no block uses).
u32 zeduve_discovery_hw_id_of_row(u32 row);

// Reads the table from VRAM, checks it and fills the register-base table.
// 0, -12 (no memory for the copy) or -22 (a failed check; the caller then
// uses its built-in tables).
[[nodiscard]] int zeduve_discovery_reg_base_init(zeduve_device* adev);
// Checks a 4096-byte copy: signatures, checksums, and that every offset,
// size and instance number the table gives stays inside the copy and the
// register-base table.  0 or -22, after logging what is wrong.
[[nodiscard]] int zeduve_discovery_check(const u8* bin);
// Fills the register-base table from a checked copy held by the device.
[[nodiscard]] int zeduve_discovery_set_reg_base(zeduve_device* adev);
void zeduve_discovery_harvest_ip(zeduve_device* adev);
int zeduve_discovery_get_ip_version(zeduve_device* adev, int hw_id, int number_instance, int* major, int* minor,
                                    int* revision);
int zeduve_discovery_get_vcn_version(zeduve_device* adev, int vcn_instance, int* major, int* minor,
                                     int* revision);
int zeduve_discovery_get_gfx_info(zeduve_device* adev);
void zeduve_discovery_fini(zeduve_device* adev);
// Whether the device holds a copy of the table.
bool zeduve_discovery_loaded(zeduve_device* adev);

}  // namespace orv
