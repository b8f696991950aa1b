// The start-up PCI scan: device records for the bridges, display controllers
// and ISA bridges the OS lists, BAR sizing, capabilities, bus records with
// their bridges, and the video BIOS images of the ACPI VFCT table.
#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "runtime/os/orvaleos.h"
#include "runtime/pci_internal.h"

namespace orv {

// Builds the device and bus records, starting from pci_startup_scan. The scan walks the OS list
// twice and passes the entries it wants to pci_create_device, which reads configuration space,
// sizes the BARs, ties a bridge to the bus behind it and appends the finished record to its bus.
// The table here is the shared root: a slot is filled when its bus number is first needed, and
// nothing in this code empties it. The VFCT walk comes last because it finds devices through the
// bus lists and writes the image address and size into their records.
constinit pci_bus* pci_bus_table[256] = {};

pci_bus* pci_find_bus(int domain, u32 number) {
  return domain == 0 && number < 256 ? pci_bus_table[number] : nullptr;
}

// Repeated calls with one number return the same record. Until a bridge claims the bus, primary is
// its own number, and self and parent stay null from kzalloc.
pci_bus* pci_find_or_create_bus(u32 number) {
  if (number > 255) return nullptr;
  if (pci_bus* b = pci_bus_table[number]) return b;
  auto* b = static_cast<pci_bus*>(kzalloc(sizeof(pci_bus), GFP_KERNEL));
  if (!b) return nullptr;
  b->number = static_cast<u8>(number);
  b->primary = static_cast<u8>(number);
  b->max_bus_speed = 0xff;
  b->cur_bus_speed = 0xff;
  b->ops = &pci_os_ops;
  pci_bus_table[number] = b;
  return b;
}

namespace {

// Dropping the last reference to a device frees nothing, because the record stays linked on its
// bus list.
void release_nothing(device*) {}

// Sizes `count` BARs from 0x10, with decoding off and interrupts masked, so
// no handler sees a BAR while it holds the sizing pattern.
void size_bars(pci_dev* dev, int count, bool rom) {
  irq_masked masked;
  u16 cmd;
  pci_read_config_word(dev, PCI_COMMAND, &cmd);
  // cmd keeps the original value for the write at the end of the function, so every path must
  // reach that write; the continue statements below skip one BAR only.
  pci_write_config_word(dev, PCI_COMMAND, cmd & ~(PCI_COMMAND_IO | PCI_COMMAND_MEMORY));
  auto probe = [dev](int reg, u32 all, u32* kept, u32* mask) {
    pci_read_config_dword(dev, reg, kept);
    pci_write_config_dword(dev, reg, all);
    pci_read_config_dword(dev, reg, mask);
    pci_write_config_dword(dev, reg, *kept);
  };
  for (int i = 0; i < count; ++i) {
    const int reg = PCI_BASE_ADDRESS_0 + 4 * i;
    u32 kept, mask;
    probe(reg, 0xffffffffu, &kept, &mask);
    // No writable bits, or all ones, gives no usable size, and the resource entry stays zeroed.
    if (mask == 0 || mask == 0xffffffffu) continue;
    resource& res = dev->resource[i];
    u64 start, size;
    u32 flags;
    if (kept & 1) {
      start = kept & ~3u;
      // The lowest writable address bit gives the size: a mask of 0xffffff01 becomes 0xffffff00,
      // and its negation is 0x100, or 256 ports. The final 0xffff gives the same result for a
      // device that leaves the upper 16 bits at zero.
      size = (0u - (mask & ~3u)) & 0xffff;
      flags = IORESOURCE_IO;
    } else {
      start = kept & ~0xfu;
      // The same arithmetic with four flag bits removed: a mask of 0xfff00000 gives 0x100000, 1
      // MB.
      size = 0u - (mask & ~0xfu);
      flags = IORESOURCE_MEM | ((kept & 0x8) ? IORESOURCE_PREFETCH : 0);
      // Type 2 marks a 64-bit BAR whose upper half is the next register. The bound keeps the last
      // BAR from pairing with a register beyond the ones being sized.
      if (((kept >> 1) & 3) == 2 && i + 1 < count) {
        u32 kept_hi, mask_hi;
        probe(reg + 4, 0xffffffffu, &kept_hi, &mask_hi);
        flags |= IORESOURCE_MEM_64;
        const u64 mask64 = (u64{mask_hi} << 32) | (mask & ~0xfu);
        // With mask_hi 0xffffffff and a low mask of 0xf000000c, the negation gives 0x10000000, 256
        // MB.
        size = 0 - mask64;
        start |= u64{kept_hi} << 32;
        ++i;  // the high half is no BAR of its own
      }
    }
    res.name = pci_name(dev);
    // A window that starts or ends above 4 GB cannot be mapped.
    if ((start >> 32) || ((start + size - 1) >> 32)) {
      res.flags = flags | IORESOURCE_DISABLED;
      // The BAR number comes from res rather than i, which already points at the upper half after
      // a 64-bit BAR. start and end stay zero in the record.
      printk(KERN_ERR "orvdrm: %s BAR%d at %llx is above 4 GB, unusable\n", pci_name(dev),
             static_cast<int>(&res - dev->resource), static_cast<unsigned long long>(start));
      continue;
    }
    res.flags = flags;
    res.start = static_cast<resource_size_t>(start);
    res.end = static_cast<resource_size_t>(start + size - 1);
  }
  if (rom) {
    u32 kept, mask;
    // Writes the address mask instead of all ones, so that the ROM enable bit in bit 0 is not set
    // while sizing.
    probe(PCI_ROM_ADDRESS, PCI_ROM_ADDRESS_MASK, &kept, &mask);
    if (mask != 0 && mask != PCI_ROM_ADDRESS_MASK) {
      resource& res = dev->resource[PCI_ROM_RESOURCE];
      res.start = kept & PCI_ROM_ADDRESS_MASK;
      res.end = res.start + (0u - (mask & PCI_ROM_ADDRESS_MASK)) - 1;
      res.flags = IORESOURCE_MEM | IORESOURCE_READONLY | IORESOURCE_ROM_ENABLE;
      res.name = pci_name(dev);
    }
  }
  pci_write_config_word(dev, PCI_COMMAND, cmd);
}

void append_to_bus(pci_bus* bus, pci_dev* dev) {
  dev->bus_prev = bus->devices_last;
  dev->bus_next = nullptr;
  if (bus->devices_last) bus->devices_last->bus_next = dev;
  else bus->devices_first = dev;
  bus->devices_last = dev;
}

bool known(u32 bus, u32 devfn) {
  if (pci_bus* b = pci_bus_table[bus])
    for (pci_dev* d = b->devices_first; d; d = d->bus_next)
      if (d->devfn == devfn) return true;
  return false;
}

}  // namespace

// Returns null when nothing answers or memory runs out. No device is on the bus list then, but the
// bus record made on the way stays in the table.
pci_dev* pci_create_device(u32 busnr, u32 devfn) {
  pci_bus* bus = pci_find_or_create_bus(busnr);
  if (!bus) return nullptr;
  u32 id;
  pci_bus_read_config_dword(bus, devfn, PCI_VENDOR_ID, &id);
  if (id == 0 || id == 0xffffffffu) return nullptr;
  auto* dev = static_cast<pci_dev*>(kzalloc(sizeof(pci_dev), GFP_KERNEL));
  if (!dev) return nullptr;
  device_initialize(&dev->dev);
  // The name first: BAR messages print it.
  dev->dev.kobj.name = kasprintf(GFP_KERNEL, "0000:%02x:%02x.%d", busnr, PCI_SLOT(devfn), PCI_FUNC(devfn));
  if (!dev->dev.kobj.name) {
    kfree(dev);
    return nullptr;
  }
  dev->bus = bus;
  dev->devfn = devfn;
  // The vendor is the low half: an id of 0x12348086 splits into vendor 0x8086 and device 0x1234.
  dev->vendor = static_cast<u16>(id);
  dev->device = static_cast<u16>(id >> 16);
  u32 class_rev;
  pci_read_config_dword(dev, PCI_CLASS_REVISION, &class_rev);
  dev->class_ = class_rev >> 8;
  dev->revision = static_cast<u8>(class_rev);
  u8 hdr;
  pci_read_config_byte(dev, PCI_HEADER_TYPE, &hdr);
  dev->hdr_type = hdr & 0x7f;
  dev->multifunction = (hdr & 0x80) ? 1 : 0;
  dev->current_state = 0;
  dev->dma_mask = 0xffffffffu;
  dev->error_state = pci_channel_io_normal;
  dev->cfg_size = 256;

  // The embedded device.
  dev->dev.bus = &pci_bus_type;
  // Null unless the bridge's record was made before this one, which is why the scan takes bridges
  // first.
  dev->dev.parent = bus->self ? &bus->self->dev : nullptr;
  dev->dev.coherent_dma_mask = 0xffffffffu;
  // Points into the record itself, so a pci_dev must not be copied or moved.
  dev->dev.dma_mask = &dev->dma_mask;
  dev->dev.release = release_nothing;

  if (dev->hdr_type == 0) {
    pci_read_config_word(dev, PCI_SUBSYSTEM_VENDOR_ID, &dev->subsystem_vendor);
    pci_read_config_word(dev, PCI_SUBSYSTEM_ID, &dev->subsystem_device);
    pci_read_config_byte(dev, PCI_INTERRUPT_PIN, &dev->pin);
    u8 line;
    pci_read_config_byte(dev, PCI_INTERRUPT_LINE, &line);
    dev->irq = line == 0xff ? 0 : line;
    if ((dev->class_ >> 8) != PCI_CLASS_BRIDGE_ISA) size_bars(dev, 6, true);
  } else if (dev->hdr_type == 1) {
    size_bars(dev, 2, false);
    u8 secondary;
    pci_read_config_byte(dev, PCI_SECONDARY_BUS, &secondary);
    pci_bus* child = pci_find_or_create_bus(secondary);
    // A bridge whose secondary number equals its own bus would otherwise make that bus its own
    // parent.
    if (child && child != bus) {
      child->self = dev;
      child->parent = bus;
      child->primary = bus->number;
      dev->subordinate = child;
    }
  }

  if ((dev->pcie_cap = pci_find_capability(dev, PCI_CAP_ID_EXP)) != 0) {
    pci_read_config_word(dev, dev->pcie_cap + PCI_EXP_FLAGS, &dev->pcie_flags_reg);
    u32 devcap;
    pci_read_config_dword(dev, dev->pcie_cap + PCI_EXP_DEVCAP, &devcap);
    // Encoded as a power of two: 0 stands for 128 bytes, 1 for 256, 2 for 512.
    dev->pcie_mpss = devcap & 7;
  }
  dev->pm_cap = pci_find_capability(dev, PCI_CAP_ID_PM);
  dev->msi_cap = pci_find_capability(dev, PCI_CAP_ID_MSI);
  dev->msix_cap = pci_find_capability(dev, PCI_CAP_ID_MSIX);

  // Linked only once complete, so a walk of the bus list never meets a half-filled record.
  append_to_bus(bus, dev);
  return dev;
}

int pci_startup_scan() {
  const u32 head_addr = GetPCIList();
  if (!head_addr) return 0;
  const auto* head = os::os_ptr<const os::pci_list_entry>(head_addr);
  int created = 0;
  // Bridges first, so the buses behind them know their bridge when their
  // devices are created.
  for (int pass = 0; pass < 2; ++pass) {
    // The list is circular and ends back at the head; a null link ends it too.
    for (u32 at = head->next; at && at != head_addr; at = os::os_ptr<const os::pci_list_entry>(at)->next) {
      const auto* e = os::os_ptr<const os::pci_list_entry>(at);
      const u32 cls = e->class_code;
      // The class code holds base class, subclass and interface in three bytes: 0x060400 >> 8 is
      // 0x0604, a PCI bridge, and 0x030000 >> 16 is 3, a display controller.
      const bool wanted = pass == 0 ? (cls >> 8) == PCI_CLASS_BRIDGE_PCI
                                    : ((cls >> 16) & 0xff) == PCI_BASE_CLASS_DISPLAY || (cls >> 8) == PCI_CLASS_BRIDGE_ISA;
      if (!wanted || known(e->bus, e->devfn)) continue;
      if (pci_create_device(e->bus, e->devfn)) ++created;
    }
  }
  printk(KERN_INFO "orvdrm: %d PCI devices\n", created);
  pci_acpi_vfct_walk();
  return 0;
}

// ---- ACPI VFCT ---------------------------------------------------------------------

namespace {

constexpr u32 kHeaderSize = 36;
constexpr u32 kMaxTable = 0x1000000;
constexpr u32 kImageHeader = 28;
// Where the table stores the offset of its first image record, not where that record lies.
constexpr u32 kVfctFirstImage = 52;

// Assembled bytewise, so p needs no alignment; the cast keeps a high top byte from shifting into
// the sign bit of an int.
u32 read32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 read16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// Maps a whole table: its header first for the length; null when the length
// is out of range or a mapping fails.
const u8* map_table(u32 phys, u32* length) {
  const auto* h = static_cast<const u8*>(ioremap_cache(phys, kHeaderSize));
  if (!h) return nullptr;
  const u32 len = read32(h + 4);
  iounmap(h);
  if (len < kHeaderSize || len > kMaxTable) return nullptr;
  *length = len;
  return static_cast<const u8*>(ioremap_cache(phys, len));
}

// Attaches each image record to the devices it names.  Offsets are checked
// in 64-bit arithmetic, so a record whose length runs past the table (or
// would wrap 32 bits) ends the walk before anything beyond the table is read.
void attach_images(const u8* vfct, u32 phys, u32 length) {
  if (length < kVfctFirstImage + 4) return;
  u64 offset = read32(vfct + kVfctFirstImage);
  while (offset + kImageHeader <= length) {
    const u8* rec = vfct + offset;
    const u32 image_len = read32(rec + 24);
    // A record at offset 76 with a 65536-byte image needs a table of at least 76 + 28 + 65536 =
    // 65640 bytes. A zero length ends the walk as well.
    if (image_len == 0 || offset + kImageHeader + image_len > length) break;
    const u32 bus = read32(rec), slot = read32(rec + 4), func = read32(rec + 8);
    const u16 vendor = read16(rec + 12), device = read16(rec + 14);
    for (u32 n = 0; n < 256; ++n) {
      if (!pci_bus_table[n]) continue;
      for (pci_dev* d = pci_bus_table[n]->devices_first; d; d = d->bus_next) {
        // Location and IDs must both match, and a device that already has an image keeps it, so
        // the first matching record wins.
        if (d->bus->number != bus || PCI_SLOT(d->devfn) != slot || PCI_FUNC(d->devfn) != func ||
            d->vendor != vendor || d->device != device || d->vfct_image_phys)
          continue;
        // A physical address past the record header, which stays meaningful after the caller
        // unmaps the table.
        d->vfct_image_phys = phys + static_cast<u32>(offset) + kImageHeader;
        d->vfct_image_size = image_len;
        printk(KERN_INFO "orvdrm: %s video BIOS in ACPI VFCT, %u bytes\n", pci_name(d), image_len);
      }
    }
    offset += kImageHeader + u64{image_len};
  }
}

}  // namespace

void pci_acpi_vfct_walk() {
  const u32 rsdp_addr = AcpiGetRootPtr();
  if (!rsdp_addr) return;
  const auto* rsdp = os::os_ptr<const u8>(rsdp_addr);
  if (memcmp(rsdp, "RSD PTR ", 8) != 0) return;
  const u32 xsdt_lo = read32(rsdp + 24), xsdt_hi = read32(rsdp + 28);
  // The XSDT is used only from revision 2 on and when its address fits in 32 bits; otherwise the
  // RSDT with its 4-byte entries serves.
  const bool use_xsdt = rsdp[15] >= 2 && xsdt_lo != 0 && xsdt_hi == 0;
  const u32 entry_size = use_xsdt ? 8 : 4;
  u32 sdt_len;
  const u8* sdt = map_table(use_xsdt ? xsdt_lo : read32(rsdp + 16), &sdt_len);
  if (!sdt) return;
  // An XSDT of 100 bytes holds (100 - 36) / 8 = 8 entries.
  const u32 entries = (sdt_len - kHeaderSize) / entry_size;
  u32 vfct_phys = 0;
  for (u32 i = 0; i < entries && !vfct_phys; ++i) {
    const u8* e = sdt + kHeaderSize + i * entry_size;
    if (entry_size == 8 && read32(e + 4) != 0) continue;
    const u32 phys = read32(e);
    const auto* sig = static_cast<const u8*>(ioremap_cache(phys, 8));
    if (!sig) continue;
    if (memcmp(sig, "VFCT", 4) == 0) vfct_phys = phys;
    iounmap(sig);
  }
  // The entries are read through this mapping, so it must last until the loop ends; vfct_phys is a
  // plain number and outlives it.
  iounmap(sdt);
  if (!vfct_phys) return;
  u32 vfct_len;
  const u8* vfct = map_table(vfct_phys, &vfct_len);
  if (!vfct) return;
  attach_images(vfct, vfct_phys, vfct_len);
  iounmap(vfct);
}

}  // namespace orv
