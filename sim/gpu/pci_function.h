// One PCI function of the simulated machine: its 256-byte configuration space,
// BARs (backed by shared memory, or by a register window), expansion ROM,
// capability list and interrupt line.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/gpu/mmio.h"

namespace sim {

class Kernel;

class PciFunction {
 public:
  struct Bar {
    enum Kind { Unused, Mem32, Mem64, Io } kind = Unused;
    uint64_t size = 0;
    bool prefetchable = false;
    bool fixed = false;            // address chosen by the test, not the firmware
    int fd = -1;                   // memory backing (memfd), or -1
    uint8_t* host = nullptr;       // host view of the memory backing
    bool host_owned = true;        // unmapped with the function (else its file's)
    MmioHandler* regs = nullptr;   // register backing
  };

  // class_code: base class in bits 16-23, subclass 8-15, programming interface 0-7.
  PciFunction(uint16_t vendor, uint16_t device, uint32_t class_code, uint8_t revision = 0);
  virtual ~PciFunction();
  PciFunction(const PciFunction&) = delete;
  PciFunction& operator=(const PciFunction&) = delete;

  // --- Location on the bus (the machine picks one when none is set) --------
  void set_address(uint8_t bus, uint8_t device, uint8_t function);
  bool has_address() const { return has_address_; }
  uint8_t bus() const { return bus_; }
  uint8_t devfn() const { return devfn_; }

  // --- Configuration space ---------------------------------------------------
  uint16_t vendor() const;
  uint16_t device() const;
  uint32_t class_code() const;
  void set_config8(uint32_t reg, uint8_t value);   // power-on values, no side effects
  void set_config16(uint32_t reg, uint16_t value);
  void set_config32(uint32_t reg, uint32_t value);
  void set_writable(uint32_t reg, uint32_t bytes, bool writable);
  uint8_t raw8(uint32_t reg) const { return cfg_[reg & 0xFF]; }
  uint16_t raw16(uint32_t reg) const;
  uint32_t raw32(uint32_t reg) const;
  // What the bus answers; size 1, 2 or 4 within the 256 bytes.
  virtual uint32_t config_read(uint32_t reg, unsigned size);
  virtual void config_write(uint32_t reg, unsigned size, uint32_t value);

  // --- BARs ------------------------------------------------------------------
  // A BAR backed by zero-filled shared memory; returns its host view.  A 64-bit
  // BAR takes index and index + 1.
  uint8_t* add_memory_bar(int index, uint64_t size, bool prefetchable, bool is64);
  // A BAR that maps the first `size` bytes of a larger memory file (the fd
  // is duplicated); returns its host view.
  // The BAR shows `host`, a mapping of fd's first `size` bytes that stays
  // with its owner (the function only closes its own descriptor).
  uint8_t* add_memory_bar_window(int index, int fd, uint8_t* host, uint64_t size, bool prefetchable, bool is64);
  // A BAR whose accesses go to a register window.
  void add_register_bar(int index, uint32_t size, MmioHandler* regs, bool is64 = false);
  void add_io_bar(int index, uint32_t size, MmioHandler* regs);
  const Bar& bar(int index) const { return bars_[index]; }
  uint64_t bar_address(int index) const;           // as programmed now
  // fixed: the firmware leaves the address alone (a test's choice).
  void set_bar_address(int index, uint64_t address, bool fixed = true);

  // Expansion ROM (offset 0x30), backed by memory holding the image.
  void set_rom(const std::string& image);
  uint32_t rom_size() const { return rom_size_; }
  uint8_t* rom_host() const { return rom_.host; }
  const Bar& rom_bar() const { return rom_; }
  uint32_t rom_address() const { return raw32(0x30) & 0xFFFFF800u; }

  // Appends a capability (id, next pointer, then body) to the list; returns its offset.
  uint8_t add_capability(uint8_t id, const std::vector<uint8_t>& body);

  // A PCI Express capability (0x3C bytes) with the registers the firmware
  // left; returns its offset.
  struct PcieCap {
    uint8_t version = 2;
    uint8_t port_type = 0;      // 0 endpoint, 4 root port, 6 downstream port
    uint32_t devcap = 0;        // bits 0-2: largest payload supported
    uint16_t devctl = 0;
    uint32_t lnkcap = 0;        // bits 0-3 speed, 4-9 width
    uint16_t lnksta = 0;        // the same fields, as trained
    uint32_t lnkcap2 = 0;       // supported-speeds vector in bits 1-7
  };
  uint8_t add_pcie_capability(const PcieCap& cap);
  // MSI-X with a table and pending-bit array in a BAR; disabled.
  uint8_t add_msix_capability(uint16_t table_size, uint8_t bar, uint32_t table_offset, uint32_t pba_offset);

  // Where in its first memory BAR the firmware's boot framebuffer may go.
  virtual uint64_t boot_framebuffer_offset() const { return 0; }

  // --- Interrupt line ----------------------------------------------------------
  uint32_t irq_line() const { return irq_line_; }
  void raise_irq();
  void lower_irq();

  // --- Life in a machine -------------------------------------------------------
  virtual void attach(Kernel* kernel, uint32_t irq_line);
  virtual void detach();
  Kernel* kernel() const { return kernel_; }
  // How many machines the function has been put in.  A function handed to
  // a new machine (a warm start) keeps its state, but the timers it had on
  // the old machine's clock went down with that machine: a model that
  // keeps a timer drops it when this count has moved on.
  uint32_t attachments() const { return attachments_; }

 protected:
  uint8_t cfg_[256] = {};
  uint8_t wmask_[256] = {};        // writable bits of ordinary registers
  Bar bars_[6];
  Bar rom_;
  uint32_t rom_size_ = 0;
  uint8_t next_cap_ = 0x40;
  uint8_t last_cap_ = 0;
  Kernel* kernel_ = nullptr;
  uint32_t irq_line_ = 0;
  uint32_t attachments_ = 0;
  bool has_address_ = false;
  uint8_t bus_ = 0, devfn_ = 0;

  void write_bar_register(int index, uint32_t value);
  void write_rom_register(uint32_t value);
  Bar make_memory(uint64_t size);
};

// A PCI-to-PCI bridge (header type 1) at bus:device.function leading to the
// secondary bus, with a PCI Express root-port capability whose link status
// the caller gives.
std::shared_ptr<PciFunction> make_pci_bridge(uint8_t bus, uint8_t device, uint8_t function, uint8_t secondary,
                                             uint16_t vendor = 0x1022, uint16_t device_id = 0x1483,
                                             uint16_t lnksta = 0x0104);
// A host bridge (class 0x060000) and an ISA bridge (class 0x060100).
std::shared_ptr<PciFunction> make_host_bridge(uint8_t bus, uint8_t device, uint8_t function);
std::shared_ptr<PciFunction> make_isa_bridge(uint8_t bus, uint8_t device, uint8_t function);

}  // namespace sim
