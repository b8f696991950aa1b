// The PCI layer: configuration access through the OS, capability search,
// device lookup in scan order, id-table matching, driver registration with the
// boot-display rule, device enabling, regions and the fixed-answer entries.
#include "include/kernel/pci.h"

#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "runtime/os/orvaleos.h"
#include "runtime/pci_internal.h"
#include "orvgfx/desktop.h"

namespace orv {

namespace {

// Reports no match for every pair, so the bus match hook binds nothing; pci_register_driver does
// the pairing itself with pci_match_id.
int match_none(device*, device_driver*) { return 0; }

}  // namespace

constinit bus_type pci_bus_type = {.name = "pci", .match = match_none};

// ---- configuration access --------------------------------------------------------

namespace {

// Accesses must lie wholly inside the 256 bytes of conventional configuration space: a dword at
// 252 ends at 256 and passes, one at 253 is refused.
bool bad_register(int where, int size) { return where < 0 || where + size > 256; }

// Always stores something in *val. A refused register yields all ones, the value a read from an
// absent function gives, so a caller that ignores the return code sees "nothing there".
int os_config_read(pci_bus* bus, unsigned int devfn, int where, int size, u32* val) {
  if (bad_register(where, size)) {
    *val = 0xffffffffu;
    return PCIBIOS_BAD_REGISTER_NUMBER;
  }
  const u32 b = bus->number, reg = static_cast<u32>(where);
  switch (size) {
    case 1: *val = PciRead8(b, devfn, reg); break;
    case 2: *val = PciRead16(b, devfn, reg); break;
    // Sizes other than 1 and 2 are taken as a dword, so the range check and the access agree only
    // for 1, 2 and 4.
    default: *val = PciRead32(b, devfn, reg); break;
  }
  return PCIBIOS_SUCCESSFUL;
}

// The value is cut to the access width here; a refused register leaves the device untouched.
int os_config_write(pci_bus* bus, unsigned int devfn, int where, int size, u32 val) {
  if (bad_register(where, size)) return PCIBIOS_BAD_REGISTER_NUMBER;
  const u32 b = bus->number, reg = static_cast<u32>(where);
  switch (size) {
    case 1: PciWrite8(b, devfn, reg, static_cast<u8>(val)); break;
    case 2: PciWrite16(b, devfn, reg, static_cast<u16>(val)); break;
    default: PciWrite32(b, devfn, reg, val); break;
  }
  return PCIBIOS_SUCCESSFUL;
}

}  // namespace

// Configuration traffic goes through bus->ops, so the helpers below never call the OS directly and
// a bus may carry another pair of functions.
constinit const pci_ops pci_os_ops = {.read = os_config_read, .write = os_config_write};

// The read fills a u32 that is then narrowed, even on failure. This relies on ops->read storing a
// value on its error paths, as os_config_read does: a refused byte register comes back as 0xff.
int pci_bus_read_config_byte(pci_bus* bus, unsigned int devfn, int where, u8* val) {
  u32 v;
  int r = bus->ops->read(bus, devfn, where, 1, &v);
  *val = static_cast<u8>(v);
  return r;
}
int pci_bus_read_config_word(pci_bus* bus, unsigned int devfn, int where, u16* val) {
  u32 v;
  int r = bus->ops->read(bus, devfn, where, 2, &v);
  *val = static_cast<u16>(v);
  return r;
}
int pci_bus_read_config_dword(pci_bus* bus, unsigned int devfn, int where, u32* val) {
  return bus->ops->read(bus, devfn, where, 4, val);
}
int pci_bus_write_config_byte(pci_bus* bus, unsigned int devfn, int where, u8 val) {
  return bus->ops->write(bus, devfn, where, 1, val);
}
int pci_bus_write_config_word(pci_bus* bus, unsigned int devfn, int where, u16 val) {
  return bus->ops->write(bus, devfn, where, 2, val);
}
int pci_bus_write_config_dword(pci_bus* bus, unsigned int devfn, int where, u32 val) {
  return bus->ops->write(bus, devfn, where, 4, val);
}

// The device forms only supply the bus and devfn from the record; checks, widths and return codes
// are those of the bus forms above.
int pci_read_config_byte(const pci_dev* dev, int where, u8* val) {
  return pci_bus_read_config_byte(dev->bus, dev->devfn, where, val);
}
int pci_read_config_word(const pci_dev* dev, int where, u16* val) {
  return pci_bus_read_config_word(dev->bus, dev->devfn, where, val);
}
int pci_read_config_dword(const pci_dev* dev, int where, u32* val) {
  return pci_bus_read_config_dword(dev->bus, dev->devfn, where, val);
}
int pci_write_config_byte(const pci_dev* dev, int where, u8 val) {
  return pci_bus_write_config_byte(dev->bus, dev->devfn, where, val);
}
int pci_write_config_word(const pci_dev* dev, int where, u16 val) {
  return pci_bus_write_config_word(dev->bus, dev->devfn, where, val);
}
int pci_write_config_dword(const pci_dev* dev, int where, u32 val) {
  return pci_bus_write_config_dword(dev->bus, dev->devfn, where, val);
}

// ---- capabilities ------------------------------------------------------------------

u8 pci_bus_find_capability(pci_bus* bus, unsigned int devfn, int cap) {
  u16 status;
  // The list pointer means something only when the status register announces a capability list, so
  // this test comes before the pointer is read.
  if (pci_bus_read_config_word(bus, devfn, PCI_STATUS, &status) || !(status & PCI_STATUS_CAP_LIST)) return 0;
  u8 pos;
  if (pci_bus_read_config_byte(bus, devfn, PCI_CAPABILITY_LIST, &pos)) return 0;
  // Capabilities are dword-aligned between 0x40 and 0xff, so at most (256 - 64) / 4 = 48 can
  // exist. The bound ends the walk when a broken list loops back on itself.
  for (int visited = 0; visited < 48; ++visited) {
    // A pointer of 0 ends the list; other values below 0x40 would point into the standard header
    // and end it too.
    if (pos < 0x40) return 0;
    // The low two bits of a capability pointer are reserved, so they are masked off before use:
    // 0x52 becomes 0x50.
    pos &= ~3u;
    u8 id;
    pci_bus_read_config_byte(bus, devfn, pos, &id);
    // An ID of all ones means the function has stopped answering.
    if (id == 0xff) return 0;
    if (id == cap) return pos;
    pci_bus_read_config_byte(bus, devfn, pos + 1, &pos);
  }
  return 0;
}

u8 pci_find_capability(pci_dev* dev, int cap) { return pci_bus_find_capability(dev->bus, dev->devfn, cap); }

// ---- lookup ----------------------------------------------------------------------------

namespace {

// The device after `from` in scan order: buses 0 to 255, each in creation order.
pci_dev* next_in_scan_order(pci_dev* from) {
  // A null `from` starts at bus 0. When `from` is the last device of its bus, the scan resumes at
  // the next number, so after bus 255 it starts at 256 and ends at once.
  u32 number = 0;
  if (from) {
    if (from->bus_next) return from->bus_next;
    number = from->bus->number + 1u;
  }
  for (; number < 256; ++number)
    if (pci_bus* bus = pci_bus_table[number]; bus && bus->devices_first) return bus->devices_first;
  return nullptr;
}

// Only the first argument may be a wildcard, so the table or caller value goes first and the
// device's own value second.
bool id_matches(u32 want, u32 have) { return want == PCI_ANY_ID || want == have; }

// The device and class fields do not count here. An entry that matches by class alone must
// therefore have PCI_ANY_ID as vendor or a nonzero mask, or it would end the table.
bool table_end(const pci_device_id* id) { return !id->vendor && !id->subvendor && !id->class_mask; }

}  // namespace

// Passing the previous result as `from` continues the search after it. No reference count is taken
// or dropped on either device.
pci_dev* pci_get_device(uint32_t vendor, uint32_t device, pci_dev* from) {
  for (pci_dev* d = next_in_scan_order(from); d; d = next_in_scan_order(d))
    if (id_matches(vendor, d->vendor) && id_matches(device, d->device)) return d;
  return nullptr;
}

// Compares the whole class value, programming interface included, with no mask.
pci_dev* pci_get_class(u32 class_code, pci_dev* from) {
  for (pci_dev* d = next_in_scan_order(from); d; d = next_in_scan_order(d))
    if (d->class_ == class_code) return d;
  return nullptr;
}

// Looks among the known records first, so a function already recorded is not created twice.
// Otherwise this lookup may read the hardware and add a record, which later scans can then meet.
pci_dev* pci_get_domain_bus_and_slot(int domain, u32 bus, unsigned int devfn) {
  if (domain != 0 || bus > 255 || devfn > 255) return nullptr;
  if (pci_bus* b = pci_bus_table[bus])
    for (pci_dev* d = b->devices_first; d; d = d->bus_next)
      if (d->devfn == devfn) return d;
  return pci_create_device(bus, devfn);
}

// The first matching entry wins, so specific entries must stand before general ones. A null table
// matches nothing.
const pci_device_id* pci_match_id(const pci_device_id* ids, const pci_dev* dev) {
  if (!ids) return nullptr;
  for (const pci_device_id* id = ids; !table_end(id); ++id) {
    // The class test compares only the bits set in the mask: entry class 0x030000 with mask
    // 0xff0000 accepts device class 0x030200, since the XOR 0x000200 lies outside the mask. A zero
    // mask accepts every class.
    if (id_matches(id->vendor, dev->vendor) && id_matches(id->device, dev->device) &&
        id_matches(id->subvendor, dev->subsystem_vendor) && id_matches(id->subdevice, dev->subsystem_device) &&
        !((id->class_ ^ dev->class_) & id->class_mask))
      return id;
  }
  return nullptr;
}

// Looks only at devices that already have a record; it does not go to the hardware for others.
int pci_dev_present(const pci_device_id* ids) {
  for (pci_dev* d = next_in_scan_order(nullptr); d; d = next_in_scan_order(d))
    if (pci_match_id(ids, d)) return 1;
  return 0;
}

// ---- drivers ----------------------------------------------------------------------------

namespace {

// Checks the six standard BARs, leaving out the ROM. Resource ends are inclusive, so a window from
// 0xE0000000 to 0xEFFFFFFF holds its last byte as well.
bool holds_address(const pci_dev* dev, u32 address) {
  for (int i = 0; i < 6; ++i) {
    const resource& r = dev->resource[i];
    if ((r.flags & IORESOURCE_MEM) && !(r.flags & IORESOURCE_DISABLED) && r.start <= address && address <= r.end)
      return true;
  }
  return false;
}

// Driver data is cleared before the managed resources are released, so release callbacks must not
// depend on it. The driver pointers go last; a null dev->driver makes the device available to a
// later registration.
void unbind(pci_dev* dev) {
  pci_set_drvdata(dev, nullptr);
  devres_release_all(&dev->dev);
  dev->driver = nullptr;
  dev->dev.driver = nullptr;
}

}  // namespace

int pci_register_driver(pci_driver* driver) {
  // The embedded device_driver is what dev.driver points to, so it takes the outer name when it
  // has none of its own.
  if (!driver->driver.name) driver->driver.name = driver->name;
  // The boot display: the first matching device whose memory BAR holds the
  // framebuffer the kernel shows now.
  pci_dev* boot = nullptr;
  // Without a framebuffer address, or when no matching BAR holds it, boot stays null and every
  // unbound match is probed.
  if (const u32 fb = boot_framebuffer_phys()) {
    for (pci_dev* d = next_in_scan_order(nullptr); d && !boot; d = next_in_scan_order(d))
      if (!d->driver && pci_match_id(driver->id_table, d) && holds_address(d, fb)) boot = d;
  }
  for (pci_dev* d = next_in_scan_order(nullptr); d; d = next_in_scan_order(d)) {
    // A device bound by an earlier registration is left with its driver.
    if (d->driver) continue;
    const pci_device_id* id = pci_match_id(driver->id_table, d);
    if (!id) continue;
    if (boot && d != boot) {
      printk(KERN_INFO "orvdrm: %s: %s is not the boot display, skipped\n", driver->name, pci_name(d));
      continue;
    }
    // The driver is set before probe runs, so probe can already reach it through the device. A
    // nonzero probe result undoes this through unbind, and the scan goes on to the next device.
    d->driver = driver;
    d->dev.driver = &driver->driver;
    const int r = driver->probe(d, id);
    if (r) {
      printk(KERN_ERR "orvdrm: %s probe of %s failed: %d\n", driver->name, pci_name(d), r);
      unbind(d);
    }
  }
  // Success means that the scan was done, not that a device was bound: failed probes and an absent
  // device also end here.
  return 0;
}

void pci_unregister_driver(pci_driver* driver) {
  for (pci_dev* d = next_in_scan_order(nullptr); d; d = next_in_scan_order(d)) {
    if (d->driver != driver) continue;
    // The remove hook is optional and runs before unbind, while the driver data and managed
    // resources are still there for it to use.
    if (driver->remove) driver->remove(d);
    unbind(d);
  }
}

// ---- enabling ------------------------------------------------------------------------------

namespace {

// Turns MSI and MSI-X off and sets the command bits, clearing INTx-disable
// when the device has an interrupt pin.
void enable_with(pci_dev* dev, u16 set) {
  u16 ctrl;
  // The control word sits 2 bytes into either capability. It is written back only when the enable
  // bit was set, and the other control bits are kept.
  if (dev->msi_cap && !pci_read_config_word(dev, dev->msi_cap + 2, &ctrl) && (ctrl & PCI_MSI_FLAGS_ENABLE))
    pci_write_config_word(dev, dev->msi_cap + 2, ctrl & ~PCI_MSI_FLAGS_ENABLE);
  if (dev->msix_cap && !pci_read_config_word(dev, dev->msix_cap + 2, &ctrl) && (ctrl & PCI_MSIX_FLAGS_ENABLE))
    pci_write_config_word(dev, dev->msix_cap + 2, ctrl & ~PCI_MSIX_FLAGS_ENABLE);
  // With a pin, the disable bit is cleared so the legacy interrupt can be raised; without one, the
  // bit keeps its present value.
  const u16 clear = dev->pin ? PCI_COMMAND_INTX_DISABLE : 0;
  u16 cmd;
  pci_read_config_word(dev, PCI_COMMAND, &cmd);
  pci_write_config_word(dev, PCI_COMMAND, static_cast<u16>((cmd & ~clear) | set));
  // The enable count changes under this guard here and in pci_disable_device.
  irq_masked masked;
  dev->enable_cnt++;
}

}  // namespace

int pci_enable_device(pci_dev* dev) {
  // The decode bits follow the BARs that exist: one memory BAR and one I/O BAR give both bits. A
  // disabled BAR fails the call before any register is written or the count raised.
  u16 set = 0;
  for (int i = 0; i < 6; ++i) {
    const u32 flags = dev->resource[i].flags;
    if (flags & IORESOURCE_DISABLED) {
      dev_err(&dev->dev, "BAR%d is above 4 GB; OrvaleOS cannot map it (no PAE)\n", i);
      return -EIO;
    }
    if (flags & IORESOURCE_MEM) set |= PCI_COMMAND_MEMORY;
    if (flags & IORESOURCE_IO) set |= PCI_COMMAND_IO;
  }
  enable_with(dev, set);
  return 0;
}

// Turns on memory decoding without looking at the BARs, so the -EIO case of pci_enable_device does
// not arise here.
int pci_enable_device_mem(pci_dev* dev) {
  enable_with(dev, PCI_COMMAND_MEMORY);
  return 0;
}

// Only the count falls; the command register keeps its decode and bus-master bits.
void pci_disable_device(pci_dev* dev) {
  irq_masked masked;
  dev->enable_cnt--;
}

// Read-modify-write, so the decode bits set by enabling survive; is_busmaster mirrors the register
// bit.
void pci_set_master(pci_dev* dev) {
  u16 cmd;
  pci_read_config_word(dev, PCI_COMMAND, &cmd);
  pci_write_config_word(dev, PCI_COMMAND, cmd | PCI_COMMAND_MASTER);
  dev->is_busmaster = 1;
}

void pci_clear_master(pci_dev* dev) {
  u16 cmd;
  pci_read_config_word(dev, PCI_COMMAND, &cmd);
  pci_write_config_word(dev, PCI_COMMAND, cmd & ~PCI_COMMAND_MASTER);
  dev->is_busmaster = 0;
}

// The state is only recorded; no power-management register is written.
int pci_set_power_state(pci_dev* dev, u32 state) {
  dev->current_state = state;
  return 0;
}

// Regions are records only: nothing keeps a tree of them, so none conflicts.
resource* __request_region(resource*, resource_size_t start, resource_size_t n, const char* name, u32 flags) {
  auto* r = static_cast<resource*>(kzalloc(sizeof(resource), GFP_KERNEL));
  if (!r) return nullptr;
  r->start = start;
  // The end is inclusive: start 0x1000 with n 0x100 gives 0x10ff.
  r->end = start + n - 1;
  r->name = name;
  r->flags = flags;
  return r;
}

void __release_region(resource*, resource_size_t, resource_size_t) {}

// Fixed answers: no function reset is offered, no transaction is ever reported as pending, and
// atomic operations to the root are refused, so callers take their path without them.
int pci_reset_function(pci_dev*) { return -ENOTTY; }
int pci_wait_for_pending_transaction(pci_dev*) { return 1; }
int pci_enable_atomic_ops_to_root(pci_dev*, u32) { return -EINVAL; }
void pci_ignore_hotplug(pci_dev* dev) { dev->flag_bits |= PCI_DEV_IGNORE_HOTPLUG; }

}  // namespace orv
