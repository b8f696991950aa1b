// Chip profiles: what the machine model knows of each chip of the driver's id
// table (family, IP-block versions, register base table, VRAM size, BAR
// layout) and the registers the device core reads, named by the shared
// register header.  A profile compiles into the register router of a Gpu.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

enum class GpuFamily { SI, CIK, VI, SOC15, NV };

// Block types as the driver numbers them.
enum IpType : uint32_t {
  IP_COMMON = 0, IP_GMC, IP_IH, IP_SMC, IP_PSP, IP_DCE, IP_GFX, IP_SDMA,
  IP_UVD, IP_VCE, IP_ACP, IP_VCN, IP_MES, IP_JPEG, IP_TYPE_COUNT
};

struct IpBlockDesc {
  uint32_t type;
  std::string name;
  uint32_t major, minor, rev;
};

// What a named register does in the model.
enum class RegKind : uint16_t {
  Unnamed = 0,   // no header names it (strict mode reports it)
  Plain,         // reads the last write or the reset value
  MmIndex, MmData, MmIndexHi,   // the VRAM window
  PcieIndex, PcieData,          // the PCIe indirect space
  SmcIndex, SmcData,            // the SMC indirect space
  Memsize,                      // VRAM size in MB, read only; all ones while in reset
  Revision,                     // the chip revision in bits 24..27, read only
  IovIdentifier,                // virtualisation identifier, read only
  RomIndex, RomData,            // the video-BIOS ROM window (SMUIO)
  PortIndex, PortData,          // the PCIe port space of NBIO 7.2
};

struct NamedReg {
  const char* name;
  uint32_t dword;    // absolute dword offset in the register aperture
  RegKind kind;
  bool alias = false;   // may share its address with another named register
};

// One row of the register base table: an IP index, its segments and the
// instance they belong to.
struct RegBaseRow {
  uint32_t ip;
  std::vector<uint32_t> segments;
  uint32_t instance = 0;
};

struct ChipProfile {
  uint32_t chip = 0;               // chip type
  GpuFamily family = GpuFamily::NV;
  uint32_t family_id = 0;          // the device record's family number
  bool apu = false;
  std::vector<IpBlockDesc> blocks; // bare-metal list with built-in settings
  std::vector<RegBaseRow> reg_base;   // NBIO's instance-0 row first
  // Segment base of a block instance; 0 when the table does not list it.
  uint32_t base(uint32_t ip, uint32_t instance, uint32_t segment) const;
  std::vector<NamedReg> regs;
  uint64_t vram_bytes = 0;         // the chip's whole VRAM
  uint64_t vram_bar_bytes = 0;     // the BAR 0 window
  // The memory on the chip's boards as the SI, CIK and VI memory
  // controllers report it (bits 28-31 of MC miscellaneous 0: 5 GDDR5,
  // 6 HBM, 0xB DDR3); 0: the chip has no memory of its own (an APU) or
  // reports it elsewhere (the later families' video BIOS).
  uint32_t memory_type = 0;
  int mmio_bar = 5;
  uint32_t mmio_bytes = 512u << 10;
  int doorbell_bar = 2;            // -1: no doorbells
  uint32_t doorbell_bytes = 2u << 20;
};

// The chip type of a device id, from the driver's id table; -1 when absent.
int chip_type_of_device(uint16_t device_id);
// The profile of a chip type (0 to 35).
ChipProfile make_chip_profile(uint32_t chip);
// The same profile without a copy (its register list is thousands of
// rows): the process keeps every profile it built to its end.
const ChipProfile& chip_profile(uint32_t chip);
GpuFamily family_of_chip(uint32_t chip);

}  // namespace sim
