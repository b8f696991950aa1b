// A GPU of the driver's id table as the PCI bus shows it, built from its
// chip profile: VRAM behind a prefetchable 64-bit BAR 0 (a window onto the
// whole VRAM file), doorbells behind BAR 2 where the family has them, the
// register block behind BAR 2 on the oldest family and BAR 5 later.
//
// Register accesses go through a flat router: one array lookup gives the
// block handler and register id of a dword offset.  Registers no header names
// fall through to the register file, or are reported in strict mode.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/display/ddc_pins.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/pci_function.h"
#include "sim/gpu/register_file.h"
#include "sim/gpu/vram.h"

namespace sim {

struct GpuConfig {
  uint16_t device_id = 0;
  uint8_t revision = 0;
  int chip = -1;                // chip type; -1: from the id table
  uint16_t subsystem_vendor = 0x1002;
  uint16_t subsystem_device = 0;
  uint64_t vram_bytes = 0;      // BAR 0 window; 0: the profile's
  uint64_t vram_total = 0;      // whole VRAM; 0: the profile's (at least the window)
  uint32_t doorbell_bytes = 0;  // 0: the profile's
  uint32_t mmio_bytes = 0;      // 0: the profile's
  uint32_t iov_identifier = 0;  // what the virtualisation identifier reads
  std::string rom;              // expansion ROM image; empty: the board's video BIOS (below), if any
  // The board's video BIOS and where the driver can find it.  Each source
  // can be broken on its own; the ACPI VFCT copy and the 0xC0000 shadow are
  // the machine's (MachineConfig), built with fixtures::faulted_vbios.
  bool synthetic_vbios = true;  // the board carries the profile's synthetic image
  std::string vbios;            // the board's image; empty: the synthetic one
  int posted = -1;              // at power-on; -1: APUs and chips from ZEDA10 come up posted
  fixtures::VbiosFault vram_vbios = fixtures::VbiosFault::None;     // the copy in VRAM (while posted)
  fixtures::VbiosFault rom_bar_vbios = fixtures::VbiosFault::None;  // the expansion-ROM BAR
  fixtures::VbiosFault smuio_vbios = fixtures::VbiosFault::None;    // the SMUIO ROM window
  // The IP discovery table the board firmware leaves at the top of VRAM on
  // the chips that read it (VAZEZI and the NV family); the test switches
  // give a table with a bad signature or none at all (zeros).
  enum class Discovery { Valid, BadSignature, Absent };
  Discovery discovery = Discovery::Valid;
};

// An indirect register space behind an index/data pair.
class IndirectSpace {
 public:
  uint32_t read(uint32_t address) const {
    auto it = values_.find(address);
    return it == values_.end() ? 0 : it->second;
  }
  void write(uint32_t address, uint32_t value) {
    values_[address] = value;
    ++writes_;
  }
  uint64_t writes() const { return writes_; }

 private:
  std::unordered_map<uint32_t, uint32_t> values_;
  uint64_t writes_ = 0;
};

// A block that a family lists, answering "idle, ready" until its own model
// replaces it.
struct StubIpBlock {
  IpBlockDesc desc;
  bool idle() const { return true; }
  bool ready() const { return true; }
};

class PspModel;

class Gpu : public PciFunction, private MmioHandler {
 public:
  static constexpr uint16_t kVendor = 0x1002;
  static constexpr uint32_t kClassVga = 0x030000;

  explicit Gpu(const GpuConfig& config);
  ~Gpu();

  const GpuConfig& config() const { return config_; }
  const ChipProfile& profile() const { return profile_; }
  RegisterFile& regs() { return regs_; }
  RegisterFile& doorbells() { return doorbells_; }
  uint8_t* vram() const { return bar(0).host; }         // the BAR window
  uint64_t vram_size() const { return vram_file_.size(); }
  uint64_t vram_bar_size() const { return bar(0).size; }
  Vram& vram_file() { return vram_file_; }
  VramLayout& layout() { return layout_; }
  uint64_t vram_base() const { return bar_address(0); }
  int mmio_bar() const { return profile_.mmio_bar; }
  uint64_t mmio_base() const { return bar_address(profile_.mmio_bar); }
  uint64_t boot_framebuffer_offset() const override;

  // --- Router ---------------------------------------------------------------
  struct Route {
    RegKind kind;
    uint16_t reg;   // index into the profile's named registers
  };
  const Route& route(uint32_t dword) const { return routes_[dword < routes_.size() ? dword : 0]; }
  // Strict mode: an access to a register no header names calls the handler
  // (byte offset, write); without a handler the model stops with a message.
  using StrictHandler = std::function<void(uint32_t offset, bool write)>;
  void set_strict(bool on, StrictHandler handler = nullptr);
  uint64_t register_accesses() const { return accesses_; }
  // Writes into the register aperture that can change a value: all but
  // those of the PCIe and SMC index registers (every indirect read writes
  // its index).
  uint64_t register_writes() const { return writes_; }

  // Writes of the VRAM window's high index register (the driver rewrites it
  // only when the position's high part changes).
  uint64_t mm_index_hi_writes() const { return mm_index_hi_writes_; }

  // --- Write-back area ---------------------------------------------------------
  // Where the engines copy read pointers, write pointers and fence values for
  // the driver: dwords at GPU addresses.  Until the memory controller's
  // apertures and the GART are modelled, a GPU address is a bus address: in
  // the VRAM BAR it reaches the VRAM file (whole VRAM, from the BAR's start),
  // elsewhere system memory.  False when nothing backs the address.
  bool write_back32(uint64_t gpu_addr, uint32_t value);
  bool read_back32(uint64_t gpu_addr, uint32_t* value) const;
  // The model's view of where the driver put its write-back buffer (the GPU
  // address of slot 0), as the engines learn it from the ring registers;
  // until those exist a test tells it.
  void set_write_back_base(uint64_t gpu_addr) { wb_base_ = gpu_addr; }
  // Writes dword `dword` of the write-back buffer (slot s starts at dword 8 s).
  bool write_back_slot(uint32_t dword, uint32_t value) { return write_back32(wb_base_ + 4ull * dword, value); }

  // The configuration reset: the reset value written at the reset offset
  // puts every register back to its reset value.
  uint64_t config_resets() const { return config_resets_; }
  void config_write(uint32_t reg, unsigned size, uint32_t value) override;

  // The video-BIOS ROM window of SMUIO: the index register holds a byte
  // address into the board's ROM image (the expansion-ROM image of the
  // configuration); each read of the data register returns the
  // little-endian dword holding that address and advances the index by 4.
  uint32_t rom_index() const { return rom_index_; }
  uint32_t rom_dword(uint32_t byte_address) const;

  // --- Video BIOS and the BIOS service window --------------------------------
  const std::string& vbios() const { return vbios_; }
  bool posted_at_power_on() const { return posted_at_power_on_; }
  // Posted: scratch 7 bit 9 set, and the boot firmware has set the clocks
  // (or the board came up posted).
  bool posted() const;
  uint32_t engine_clock() const { return engine_clock_; }
  uint32_t memory_clock() const { return memory_clock_; }
  uint32_t service_calls() const { return service_calls_; }
  // A board whose boot firmware never answers the service window.
  void set_service_stuck(bool stuck) { service_stuck_ = stuck; }
  // The chip's reset state: the NBIO memory-size register reads all ones
  // while it is set.
  void set_in_reset(bool on) { in_reset_ = on; }
  // Whether the chip reads IP discovery by default (VAZEZI and the NV chips).
  bool reads_discovery() const;
  // A bus-interface RAS event of NBIO 7.4: raises the RAS-controller status
  // bit of the doorbell-interrupt control and the global RAS status
  // (correctable parity error and/or fatal error) in the PCIe space.
  void raise_nbio_ras_event(bool correctable, bool fatal);
  // A named register's current value (by name; 0 when the chip has none).
  uint32_t named(const char* name);
  // The dword offset of a named register (~0u when the chip has none).
  uint32_t named_dword(const char* name) const;

  // --- DDC pins ---------------------------------------------------------------
  // The legacy display's DDC lines (chips with a classic video BIOS), in the
  // order of the board BIOS's GPIO_I2C records; none on later chips.
  size_t ddc_lines() const { return ddc_.size(); }
  DdcLine& ddc(size_t line) { return *ddc_.at(line); }

  IndirectSpace& pcie() { return pcie_; }
  // The security processor (SOC15 chips); null elsewhere.
  PspModel* psp() { return psp_.get(); }
  IndirectSpace& smc() { return smc_; }
  const std::vector<StubIpBlock>& ip_blocks() const { return blocks_; }

  // The register window as the processor reaches it.
  MmioHandler* mmio() { return this; }

 private:
  uint64_t mmio_read(uint32_t offset, unsigned size) override;
  void mmio_write(uint32_t offset, unsigned size, uint64_t value) override;
  uint32_t read32(uint32_t offset);
  void write32(uint32_t offset, uint32_t value);
  void strict_fault(uint32_t offset, bool write);
  uint64_t window_position() const;

  GpuConfig config_;
  ChipProfile profile_;
  RegisterFile regs_;
  RegisterFile doorbells_;
  Vram vram_file_;
  VramLayout layout_;
  std::vector<Route> routes_;
  std::vector<StubIpBlock> blocks_;
  IndirectSpace pcie_, smc_;
  uint32_t mm_index_ = 0, mm_index_hi_ = 0, pcie_index_ = 0, smc_index_ = 0, rom_index_ = 0;
  bool strict_ = false;
  bool in_reset_ = false;
  StrictHandler strict_handler_;
  uint64_t accesses_ = 0;
  uint64_t writes_ = 0;
  uint64_t mm_index_hi_writes_ = 0;
  uint64_t wb_base_ = 0;
  uint64_t config_resets_ = 0;
  std::string vbios_, smuio_rom_;
  bool posted_at_power_on_ = false, clocks_set_ = false, service_stuck_ = false;
  uint32_t engine_clock_ = 0, memory_clock_ = 0, service_calls_ = 0;
  void bios_service();
  std::vector<std::unique_ptr<DdcLine>> ddc_;
  void add_ddc_lines();
  std::unique_ptr<PspModel> psp_;
};

inline std::shared_ptr<Gpu> make_gpu(uint16_t device_id, uint8_t revision = 0) {
  GpuConfig c;
  c.device_id = device_id;
  c.revision = revision;
  return std::make_shared<Gpu>(c);
}

}  // namespace sim
