// The UMC channels of a SOC15 or NV chip in the PCIe indirect space: per
// channel the ECC count select and count (one counter per chip select),
// the 64-bit MCA status and error address, and the RSMU index-mode
// register; with a switch that plants an error in a channel.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <tuple>

namespace sim {

class Gpu;

struct UmcConfig {
  uint32_t base = 0x14000;       // dword offset of the UMC block's segment
  uint32_t units = 8, channels = 4;
  uint32_t stride = 0x800;       // dwords between two channels of one unit
  uint32_t cnt_sel = 0, cnt = 0; // count select and count registers of the version
  uint32_t rsmu_index = 0;       // dword offset of the RSMU index register; 0: none
  // The layout of a chip type (Zeda 20, Vovudaru, Derareriz, Roroze Zaruzor).
  static UmcConfig of_chip(uint32_t chip);
};

class UmcModel {
 public:
  // Attaches a model to the GPU's PCIe space; it lives as long as the GPU.
  static UmcModel& attach(Gpu& gpu, const UmcConfig& config);

  // The planted-error switch: the kinds set the MCA status bits the
  // hardware would (valid 63, UC 61, PCC 57, TCC 55, CECC 46, UECC 45,
  // deferred 44, extended code in bits 16-21) and the error address.
  enum class Kind { Correctable, Uncorrectable, Deferred };
  void plant(uint32_t unit, uint32_t ch, Kind kind, uint64_t address = 0, uint32_t ext_code = 0);
  void set_status(uint32_t unit, uint32_t ch, uint64_t status);
  void set_address(uint32_t unit, uint32_t ch, uint64_t address);
  uint64_t status(uint32_t unit, uint32_t ch) const;
  // The correctable counter of one chip select (0 lower, 1 higher).
  void set_count(uint32_t unit, uint32_t ch, uint32_t cs, uint32_t count) { counts_[{unit, ch, cs}] = count; }
  uint32_t count(uint32_t unit, uint32_t ch, uint32_t cs) const;
  uint32_t select(uint32_t unit, uint32_t ch) const;
  bool index_mode() const;
  void set_index_mode(bool on);
  const UmcConfig& config() const { return cfg_; }

  UmcModel(Gpu& gpu, const UmcConfig& config) : gpu_(gpu), cfg_(config) {}

 private:
  uint32_t addr(uint32_t unit, uint32_t ch, uint32_t reg) const;   // PCIe byte address
  bool decode_count(uint32_t address, uint32_t* unit, uint32_t* ch) const;
  Gpu& gpu_;
  UmcConfig cfg_;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> counts_;
};

}  // namespace sim
