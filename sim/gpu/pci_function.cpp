// PCI function model: configuration space semantics as hardware answers them.
#include "sim/gpu/pci_function.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sim/os/kernel.h"

namespace sim {

PciFunction::PciFunction(uint16_t vendor, uint16_t device, uint32_t class_code, uint8_t revision) {
  set_config16(0x00, vendor);
  set_config16(0x02, device);
  set_config32(0x08, (class_code << 8) | revision);
  set_config16(0x04, 0x0007);   // the firmware left I/O, memory and bus mastering on
  // Writable ordinary registers: command, cache line, latency, interrupt line
  // and everything from the capabilities on (capability ids and links are
  // protected as they are added).
  set_writable(0x04, 2, true);
  set_writable(0x0C, 2, true);
  set_writable(0x3C, 1, true);
  // Bytes not listed here keep a zero mask, so config_write leaves them unchanged, apart from the
  // BARs, the ROM register and the upper status byte, which it handles on its own.
  set_writable(0x40, 0xC0, true);
}

PciFunction::~PciFunction() {
  for (Bar& b : bars_) {
    if (b.host && b.host_owned) munmap(b.host, b.size);
    if (b.fd >= 0) close(b.fd);
  }
  if (rom_.host) munmap(rom_.host, rom_.size);
  if (rom_.fd >= 0) close(rom_.fd);
}

void PciFunction::set_address(uint8_t bus, uint8_t device, uint8_t function) {
  bus_ = bus;
  devfn_ = static_cast<uint8_t>((device & 0x1F) << 3 | (function & 7));
  has_address_ = true;
}

uint16_t PciFunction::vendor() const { return raw16(0); }
uint16_t PciFunction::device() const { return raw16(2); }
uint32_t PciFunction::class_code() const { return raw32(8) >> 8; }

void PciFunction::set_config8(uint32_t reg, uint8_t v) { cfg_[reg & 0xFF] = v; }
void PciFunction::set_config16(uint32_t reg, uint16_t v) {
  set_config8(reg, uint8_t(v));
  set_config8(reg + 1, uint8_t(v >> 8));
}
void PciFunction::set_config32(uint32_t reg, uint32_t v) {
  set_config16(reg, uint16_t(v));
  set_config16(reg + 2, uint16_t(v >> 16));
}
void PciFunction::set_writable(uint32_t reg, uint32_t bytes, bool writable) {
  for (uint32_t i = 0; i < bytes && reg + i < 256; ++i) wmask_[reg + i] = writable ? 0xFF : 0;
}
uint16_t PciFunction::raw16(uint32_t reg) const { return uint16_t(raw8(reg) | raw8(reg + 1) << 8); }
uint32_t PciFunction::raw32(uint32_t reg) const { return raw16(reg) | uint32_t(raw16(reg + 2)) << 16; }

uint32_t PciFunction::config_read(uint32_t reg, unsigned size) {
  uint32_t v = 0;
  for (unsigned i = 0; i < size; ++i) v |= uint32_t(cfg_[(reg + i) & 0xFF]) << (8 * i);
  return v;
}

static bool header_is_bridge(const uint8_t* cfg) { return (cfg[0x0E] & 0x7F) == 1; }

void PciFunction::config_write(uint32_t reg, unsigned size, uint32_t value) {
  // A bridge header has two BARs; from 0x18 on it holds the bus numbers, which must take the
  // masked byte path below.
  int bars = header_is_bridge(cfg_) ? 2 : 6;
  uint32_t rom_reg = header_is_bridge(cfg_) ? 0x38 : 0x30;
  // BAR and ROM registers are written as whole dwords, merged with the bytes
  // not written.
  uint32_t dword = reg & ~3u;
  if ((dword >= 0x10 && dword < 0x10u + 4 * bars) || dword == rom_reg) {
    uint32_t merged = raw32(dword);
    for (unsigned i = 0; i < size; ++i) {
      uint32_t byte = reg + i - dword;
      if (byte > 3) break;
      // Writing one byte 0xE0 at 0x13 gives byte 3, so just bits 24-31 of the BAR change before
      // the whole dword is stored again.
      merged = (merged & ~(0xFFu << (8 * byte))) | (((value >> (8 * i)) & 0xFF) << (8 * byte));
    }
    if (dword == rom_reg) write_rom_register(merged);
    else write_bar_register(int((dword - 0x10) / 4), merged);
    return;
  }
  for (unsigned i = 0; i < size; ++i) {
    uint32_t r = (reg + i) & 0xFF;
    uint8_t m = wmask_[r];
    uint8_t b = uint8_t(value >> (8 * i));
    // Status register: writing 1 clears the error bits 8-15 of the word.
    if (r == 0x07) {
      cfg_[r] &= uint8_t(~b);
      continue;
    }
    cfg_[r] = uint8_t((cfg_[r] & ~m) | (b & m));
  }
}

// Keeps the address bits that the size leaves free and forces the type flags, which is how
// software sizes a BAR: all ones written to a 256 MiB prefetchable 64-bit BAR read back as
// 0xF000000C. Kind and size in bars_ must be set before the call.
void PciFunction::write_bar_register(int index, uint32_t value) {
  // The high half of a 64-bit BAR belongs to the BAR below it.
  if (index > 0 && bars_[index].kind == Bar::Unused && bars_[index - 1].kind == Bar::Mem64) {
    // Up to 4 GiB the upper half of the mask is all ones; an 8 GiB BAR gives 0xFFFFFFFE, so bit 0
    // of the high dword reads 0.
    uint64_t mask = ~(bars_[index - 1].size - 1);
    set_config32(0x10 + 4 * index, value & uint32_t(mask >> 32));
    return;
  }
  const Bar& b = bars_[index];
  uint32_t stored = 0;
  switch (b.kind) {
    case Bar::Unused: stored = 0; break;
    case Bar::Io: stored = (value & ~uint32_t(b.size - 1) & ~3u) | 1; break;
    case Bar::Mem32:
    case Bar::Mem64:
      // From 4 GiB up, size - 1 truncates to all ones, so no address bit survives in the low dword
      // and just the flags remain.
      stored = (value & ~uint32_t(b.size - 1) & ~0xFu) | (b.kind == Bar::Mem64 ? 4 : 0) |
               (b.prefetchable ? 8 : 0);
      break;
  }
  set_config32(0x10 + 4 * index, stored);
}

void PciFunction::write_rom_register(uint32_t value) {
  uint32_t reg = header_is_bridge(cfg_) ? 0x38 : 0x30;
  if (rom_size_ == 0) {
    set_config32(reg, 0);
    return;
  }
  // Bit 0 is the enable bit and survives; with a 64 KiB ROM, all ones read back as 0xFFFF0001.
  set_config32(reg, (value & ~(rom_size_ - 1) & 0xFFFFF800u) | (value & 1));
}

// The file is rounded up to whole pages (2048 bytes become 4096) while size keeps the exact value.
// Bar frees nothing itself: descriptor and mapping pass to whoever stores the result, and the
// destructor releases them from bars_ and rom_.
PciFunction::Bar PciFunction::make_memory(uint64_t size) {
  Bar b;
  b.size = size;
  b.fd = memfd_create("orv-bar", 0);
  if (b.fd < 0 || ftruncate(b.fd, off_t((size + 4095) & ~uint64_t(4095))) != 0) fatal("cannot create %llu bytes of BAR memory", (unsigned long long)size);
  void* p = host_map_shared(b.fd, size);
  if (p == MAP_FAILED) fatal("cannot map %llu bytes of BAR memory", (unsigned long long)size);
  b.host = static_cast<uint8_t*>(p);
  return b;
}

static bool power_of_two(uint64_t v) { return v && !(v & (v - 1)); }

uint8_t* PciFunction::add_memory_bar(int index, uint64_t size, bool prefetchable, bool is64) {
  // A 64-bit BAR needs the next slot too, so its last index is 4. The low four bits hold flags,
  // which makes 16 bytes the smallest size, and the address masks work just for powers of two.
  if (index < 0 || index > (is64 ? 4 : 5) || !power_of_two(size) || size < 16)
    fatal("bad memory BAR %d of %llu bytes", index, (unsigned long long)size);
  Bar b = make_memory(size);
  b.kind = is64 ? Bar::Mem64 : Bar::Mem32;
  b.prefetchable = prefetchable;
  bars_[index] = b;
  // Writing 0 puts the type flags in place with no address. The slot above a 64-bit BAR must stay
  // Unused, which is how write_bar_register recognises the high half.
  write_bar_register(index, 0);
  if (is64) write_bar_register(index + 1, 0);
  return b.host;
}

uint8_t* PciFunction::add_memory_bar_window(int index, int fd, uint8_t* host, uint64_t size, bool prefetchable,
                                            bool is64) {
  if (index < 0 || index > (is64 ? 4 : 5) || !power_of_two(size) || size < 16)
    fatal("bad memory BAR %d of %llu bytes", index, (unsigned long long)size);
  Bar b;
  b.size = size;
  b.fd = dup(fd);
  if (b.fd < 0 || !host) fatal("cannot map %llu bytes of BAR memory", (unsigned long long)size);
  b.host = host;
  b.host_owned = false;
  b.kind = is64 ? Bar::Mem64 : Bar::Mem32;
  b.prefetchable = prefetchable;
  bars_[index] = b;
  write_bar_register(index, 0);
  if (is64) write_bar_register(index + 1, 0);
  return b.host;
}

void PciFunction::add_register_bar(int index, uint32_t size, MmioHandler* regs, bool is64) {
  if (index < 0 || index > (is64 ? 4 : 5) || !power_of_two(size) || size < 16)
    fatal("bad register BAR %d of %u bytes", index, size);
  Bar b;
  b.kind = is64 ? Bar::Mem64 : Bar::Mem32;
  b.size = size;
  // The handler is stored as a bare pointer and not freed here, so it has to outlive its use
  // through this BAR.
  b.regs = regs;
  bars_[index] = b;
  write_bar_register(index, 0);
  if (is64) write_bar_register(index + 1, 0);
}

void PciFunction::add_io_bar(int index, uint32_t size, MmioHandler* regs) {
  if (index < 0 || index > 5 || !power_of_two(size) || size < 4) fatal("bad I/O BAR %d", index);
  Bar b;
  b.kind = Bar::Io;
  b.size = size;
  b.regs = regs;
  bars_[index] = b;
  write_bar_register(index, 0);
}

// Strips the flags off the registers as they stand. The high slot of a 64-bit BAR is Unused and
// gives 0; ask with the lower index, which joins both dwords.
uint64_t PciFunction::bar_address(int index) const {
  const Bar& b = bars_[index];
  uint32_t lo = raw32(0x10 + 4 * index);
  switch (b.kind) {
    case Bar::Io: return lo & ~3u;
    case Bar::Mem32: return lo & ~0xFu;
    case Bar::Mem64: return (lo & ~0xFu) | uint64_t(raw32(0x14 + 4 * index)) << 32;
    default: return 0;
  }
}

void PciFunction::set_bar_address(int index, uint64_t address, bool fixed) {
  Bar& b = bars_[index];
  // The address passes through the size mask, so a misaligned one is rounded down: 0xE0001000 on a
  // 64 KiB BAR becomes 0xE0000000.
  write_bar_register(index, uint32_t(address));
  if (b.kind == Bar::Mem64) write_bar_register(index + 1, uint32_t(address >> 32));
  b.fixed = fixed;
}

void PciFunction::set_rom(const std::string& image) {
  // Finds the smallest power of two from 2 KiB up that holds the image: 3000 bytes take 4096, and
  // the rest reads as zero.
  uint32_t size = 2048;
  while (size < image.size()) size <<= 1;
  if (rom_.host) munmap(rom_.host, rom_.size);
  if (rom_.fd >= 0) close(rom_.fd);
  rom_ = make_memory(size);
  rom_.kind = Bar::Mem32;
  memcpy(rom_.host, image.data(), image.size());
  rom_size_ = size;
  write_rom_register(0);
}

uint8_t PciFunction::add_capability(uint8_t id, const std::vector<uint8_t>& body) {
  uint32_t len = (2 + uint32_t(body.size()) + 3) & ~3u;
  if (next_cap_ + len > 256) fatal("PCI capability list full");
  uint8_t at = next_cap_;
  cfg_[at] = id;
  cfg_[at + 1] = 0;
  memcpy(&cfg_[at + 2], body.data(), body.size());
  set_writable(at, 2, false);
  // The previous capability's next byte links to the new one, so the list runs in the order of the
  // calls; the first is reached through 0x34.
  if (last_cap_) cfg_[last_cap_ + 1] = at;
  else {
    cfg_[0x34] = at;
    cfg_[0x06] |= 0x10;   // status: capability list present
  }
  last_cap_ = at;
  next_cap_ = uint8_t(at + len);
  return at;
}

uint8_t PciFunction::add_pcie_capability(const PcieCap& c) {
  std::vector<uint8_t> body(0x3A, 0);
  // The body starts after the id and next bytes, hence the 2 taken off the register offset.
  auto put16 = [&](uint32_t reg, uint16_t v) {  // reg: offset from the capability
    body[reg - 2] = uint8_t(v);
    body[reg - 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](uint32_t reg, uint32_t v) {
    put16(reg, uint16_t(v));
    put16(reg + 2, uint16_t(v >> 16));
  };
  put16(0x02, uint16_t((c.version & 0xF) | (c.port_type & 0xF) << 4));
  put32(0x04, c.devcap);
  put16(0x08, c.devctl);
  put32(0x0C, c.lnkcap);
  put16(0x12, c.lnksta);
  put32(0x2C, c.lnkcap2);
  uint8_t at = add_capability(0x10, body);
  // Read-only: flags, capabilities and status registers.
  set_writable(at + 0x02, 6, false);
  set_writable(at + 0x0A, 4, false);
  set_writable(at + 0x12, 2, false);
  set_writable(at + 0x2C, 4, false);
  return at;
}

uint8_t PciFunction::add_msix_capability(uint16_t table_size, uint8_t bar, uint32_t table_offset, uint32_t pba_offset) {
  // The field holds the table size less one, so 32 vectors are stored as 31; the enable bit above
  // it stays clear.
  uint16_t ctrl = uint16_t((table_size - 1) & 0x7FF);
  // Offsets are multiples of 8, which frees bits 0-2 for the BAR number: offset 0x2000 in BAR 5
  // gives 0x2005.
  uint32_t table = (table_offset & ~7u) | (bar & 7), pba = (pba_offset & ~7u) | (bar & 7);
  return add_capability(0x11, {uint8_t(ctrl), uint8_t(ctrl >> 8), uint8_t(table), uint8_t(table >> 8),
                               uint8_t(table >> 16), uint8_t(table >> 24), uint8_t(pba), uint8_t(pba >> 8),
                               uint8_t(pba >> 16), uint8_t(pba >> 24)});
}

void PciFunction::raise_irq() {
  if (kernel_ && irq_line_) kernel_->raise_irq(irq_line_);
}
void PciFunction::lower_irq() {
  if (kernel_ && irq_line_) kernel_->lower_irq(irq_line_);
}

void PciFunction::attach(Kernel* kernel, uint32_t irq_line) {
  kernel_ = kernel;
  irq_line_ = irq_line;
  attachments_++;
  // 0x3D is the interrupt pin; a function with pin 0 uses no line and shows 0xFF, though irq_line_
  // still keeps the number.
  if (cfg_[0x3D] != 0) cfg_[0x3C] = uint8_t(irq_line);
  else cfg_[0x3C] = 0xFF;
}

void PciFunction::detach() { kernel_ = nullptr; }

std::shared_ptr<PciFunction> make_pci_bridge(uint8_t bus, uint8_t device, uint8_t function, uint8_t secondary,
                                             uint16_t vendor, uint16_t device_id, uint16_t lnksta) {
  auto f = std::make_shared<PciFunction>(vendor, device_id, 0x060400);
  f->set_address(bus, device, function);
  f->set_config8(0x0E, 1);
  f->set_config8(0x18, bus);
  f->set_config8(0x19, secondary);
  // The highest bus below the bridge equals the secondary one, so a single bus lies behind it
  // until software renumbers them.
  f->set_config8(0x1A, secondary);
  f->set_writable(0x18, 3, true);
  PciFunction::PcieCap cap;
  cap.port_type = 4;
  cap.devcap = 1;
  // The capability repeats the trained link, so the port runs at its full speed and width: 0x0104
  // is speed 4, width 16.
  cap.lnkcap = lnksta;
  cap.lnksta = lnksta;
  f->add_pcie_capability(cap);
  return f;
}

std::shared_ptr<PciFunction> make_host_bridge(uint8_t bus, uint8_t device, uint8_t function) {
  auto f = std::make_shared<PciFunction>(0x1022, 0x1480, 0x060000);
  f->set_address(bus, device, function);
  return f;
}

std::shared_ptr<PciFunction> make_isa_bridge(uint8_t bus, uint8_t device, uint8_t function) {
  auto f = std::make_shared<PciFunction>(0x1022, 0x790E, 0x060100, 0x51);
  f->set_address(bus, device, function);
  f->set_config8(0x0E, 0x80);  // multi-function: the chipset's other functions sit beside it
  return f;
}

}  // namespace sim
