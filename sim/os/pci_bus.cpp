// The PCI bus as the firmware leaves it: functions placed on the bus, memory
// BARs given addresses in the PCI window, interrupt lines assigned, and the
// kernel's circular device list.
#include <algorithm>
#include <string.h>

#include "sim/gpu/pci_function.h"
#include "sim/os/kernel.h"

namespace sim {

// Runs in a fixed order: bus addresses first, since the duplicate test compares them, then BARs
// and interrupt lines, so attach runs on a function whose addresses are already set. The device
// list is built last, from the same `pci` vector.
void Kernel::pci_init() {
  pci = config.pci;
  // Functions without an address go on buses 1, 2, ... as device 0.
  uint8_t next_bus = 1;
  // Numbering does not skip buses that configured functions already use; a clash at device 0 is
  // left to the pair test below.
  for (auto& f : pci)
    if (!f->has_address()) f->set_address(next_bus++, 0, 0);
  for (size_t i = 0; i < pci.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (pci[i]->bus() == pci[j]->bus() && pci[i]->devfn() == pci[j]->devfn())
        fatal("two PCI functions at %02x:%02x.%d", pci[i]->bus(), pci[i]->devfn() >> 3, pci[i]->devfn() & 7);

  // Memory BARs, largest first, naturally aligned; I/O BARs from 0xC000.
  struct Want {
    PciFunction* f;
    int bar;
    uint64_t size;
  };
  std::vector<Want> mem, io;
  for (auto& f : pci) {
    for (int b = 0; b < 6; ++b) {
      const PciFunction::Bar& bar = f->bar(b);
      // A fixed BAR keeps the address it has.
      if (bar.fixed || bar.kind == PciFunction::Bar::Unused) continue;
      (bar.kind == PciFunction::Bar::Io ? io : mem).push_back({f.get(), b, bar.size});
    }
    // Bar -1 marks the expansion ROM, which shares the memory window but is written through its
    // own config register.
    if (f->rom_size()) mem.push_back({f.get(), -1, f->rom_size()});
  }
  // The stable sort keeps functions with equal sizes in `pci` order, so the same configuration
  // gives the same addresses.
  std::stable_sort(mem.begin(), mem.end(), [](const Want& a, const Want& b) { return a.size > b.size; });
  uint64_t cursor = kPciWindowBase;
  for (const Want& w : mem) {
    uint64_t align = std::max<uint64_t>(w.size, kPage);
    // The mask rounds up correctly only for a power of two. Small BARs still take a whole page, so
    // no two share one: with 4 KiB pages, a 0x100-byte BAR moves the cursor on by 0x1000.
    cursor = (cursor + align - 1) & ~(align - 1);
    if (cursor + w.size > kPciWindowEnd) fatal("the PCI memory window is full");
    if (w.bar < 0) w.f->set_config32(0x30, uint32_t(cursor));  // ROM decoding stays off
    else w.f->set_bar_address(w.bar, cursor, false);
    cursor += std::max<uint64_t>(w.size, kPage);
  }
  uint32_t port = 0xC000;
  for (const Want& w : io) {
    // Ports are not sorted by size, so gaps can appear: a 0x20 range at 0xC000 followed by a 0x100
    // range puts the second at 0xC100.
    port = uint32_t((port + w.size - 1) & ~(w.size - 1));
    w.f->set_bar_address(w.bar, port, false);
    port += uint32_t(w.size);
  }
  uint32_t line = 16;
  for (auto& f : pci) f->attach(this, f->raw8(0x3D) ? line++ : 0);

  if (config.pci_list_absent) return;
  // The list: a sentinel head, then one entry per function, linked both ways
  // (offset 0 back, offset 4 forward).
  auto* head = static_cast<orv::os::pci_list_entry*>(kzalloc(sizeof(orv::os::pci_list_entry)));
  pci_list_head = addr32(head);
  // A head linked to itself is an empty ring, and the self-linked configuration stops here: a list
  // walk finds nothing, though pci_find still works.
  head->link = head->next = pci_list_head;
  if (config.pci_list_self_linked) return;
  orv::os::pci_list_entry* prev = head;
  for (auto& f : pci) {
    auto* e = static_cast<orv::os::pci_list_entry*>(kzalloc(sizeof(orv::os::pci_list_entry)));
    e->vendor = f->vendor();
    e->device = f->device();
    e->class_code = f->class_code();
    e->devfn = f->devfn();
    e->bus = f->bus();
    e->link = addr32(prev);
    // The ring is closed again after each entry. For A then B, forward is head, A, B, head and
    // backward is head, B, A, head.
    e->next = pci_list_head;
    prev->next = addr32(e);
    head->link = addr32(e);
    prev = e;
  }
}

// The pointer stays owned by `pci`; callers must handle null.
PciFunction* Kernel::pci_find(uint32_t bus, uint32_t devfn) {
  for (auto& f : pci)
    if (f->bus() == bus && f->devfn() == devfn) return f.get();
  return nullptr;
}

}  // namespace sim

using namespace sim;

extern "C" {

uint32_t GetPCIList(void) {
  Kernel& k = service();
  return k.pci_list_head;
}

static uint32_t pci_read(uint32_t bus, uint32_t devfn, uint32_t reg, unsigned size) {
  Kernel& k = service();
  PciFunction* f = bus < 256 && devfn < 256 ? k.pci_find(bus, devfn) : nullptr;
  // An absent function reads as all ones, as on a real bus. Size 4 is handled apart because
  // shifting a 32-bit value by 32 is undefined.
  uint32_t ones = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
  // An access must fit whole: 4 bytes at 254 would end at 258, so it yields ones.
  if (!f || reg + size > 256) return ones;
  return f->config_read(reg, size);
}

static void pci_write(uint32_t bus, uint32_t devfn, uint32_t reg, unsigned size, uint32_t value) {
  Kernel& k = service();
  PciFunction* f = bus < 256 && devfn < 256 ? k.pci_find(bus, devfn) : nullptr;
  // A write with no target is dropped silently, and the caller gets no sign of it.
  if (f && reg + size <= 256) f->config_write(reg, size, value);
}

uint8_t PciRead8(uint32_t bus, uint32_t devfn, uint32_t reg) { return uint8_t(pci_read(bus, devfn, reg, 1)); }
uint16_t PciRead16(uint32_t bus, uint32_t devfn, uint32_t reg) { return uint16_t(pci_read(bus, devfn, reg, 2)); }
uint32_t PciRead32(uint32_t bus, uint32_t devfn, uint32_t reg) { return pci_read(bus, devfn, reg, 4); }
void PciWrite8(uint32_t bus, uint32_t devfn, uint32_t reg, uint8_t value) { pci_write(bus, devfn, reg, 1, value); }
void PciWrite16(uint32_t bus, uint32_t devfn, uint32_t reg, uint16_t value) { pci_write(bus, devfn, reg, 2, value); }
void PciWrite32(uint32_t bus, uint32_t devfn, uint32_t reg, uint32_t value) { pci_write(bus, devfn, reg, 4, value); }

}  // extern "C"
