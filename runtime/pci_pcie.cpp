// PCI Express capability access, saved configuration state, the device ROM
// (the legacy video-BIOS shadow or the ROM BAR) and BAR mappings.
#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// ---- PCI Express capability ---------------------------------------------------------

namespace {

// Registers past the link status exist only from capability version 2 on.
bool implemented(const pci_dev* dev, int pos) {
  // The version is in the low bits of the capability flags. A version 1 device thus has its device
  // and link control registers, but not the second set such as PCI_EXP_DEVCTL2.
  return pos <= PCI_EXP_LNKSTA || (dev->pcie_flags_reg & PCI_EXP_FLAGS_VERS) > 1;
}

}  // namespace

// The value is zeroed first, so callers below that ignore the result see 0 on a device without the
// capability. A register the version lacks is no error: it reads as 0 and returns success.
int pcie_capability_read_word(pci_dev* dev, int pos, u16* val) {
  *val = 0;
  if (!dev->pcie_cap) return -EINVAL;
  if (!implemented(dev, pos)) return 0;
  return pci_read_config_word(dev, dev->pcie_cap + pos, val);
}

int pcie_capability_read_dword(pci_dev* dev, int pos, u32* val) {
  *val = 0;
  if (!dev->pcie_cap) return -EINVAL;
  if (!implemented(dev, pos)) return 0;
  return pci_read_config_dword(dev, dev->pcie_cap + pos, val);
}

// A write to a register the version lacks is dropped and reported as success, the counterpart of
// its reading as 0.
int pcie_capability_write_word(pci_dev* dev, int pos, u16 val) {
  if (!dev->pcie_cap) return -EINVAL;
  if (!implemented(dev, pos)) return 0;
  return pci_write_config_word(dev, dev->pcie_cap + pos, val);
}

int pcie_capability_write_dword(pci_dev* dev, int pos, u32 val) {
  if (!dev->pcie_cap) return -EINVAL;
  if (!implemented(dev, pos)) return 0;
  return pci_write_config_dword(dev, dev->pcie_cap + pos, val);
}

// Bits are cleared before others are set, so a whole field can be replaced by passing its mask as
// `clear` and the new value as `set`. A failed read returns before anything is written.
int pcie_capability_clear_and_set_word(pci_dev* dev, int pos, u16 clear, u16 set) {
  u16 v;
  int r = pcie_capability_read_word(dev, pos, &v);
  if (r) return r;
  return pcie_capability_write_word(dev, pos, static_cast<u16>((v & ~clear) | set));
}

int pcie_capability_clear_and_set_dword(pci_dev* dev, int pos, u32 clear, u32 set) {
  u32 v;
  int r = pcie_capability_read_dword(dev, pos, &v);
  if (r) return r;
  return pcie_capability_write_dword(dev, pos, (v & ~clear) | set);
}

int pcie_get_mps(pci_dev* dev) {
  u16 ctl;
  pcie_capability_read_word(dev, PCI_EXP_DEVCTL, &ctl);
  // The payload field is a power of two above 128 bytes: field value 1 gives 256. Without the
  // capability ctl is 0, and the result is the minimum of 128.
  return 128 << ((ctl & PCI_EXP_DEVCTL_PAYLOAD) >> 5);
}

int pcie_get_readrq(pci_dev* dev) {
  u16 ctl;
  pcie_capability_read_word(dev, PCI_EXP_DEVCTL, &ctl);
  // Same encoding as the payload size, in a field starting at bit 12: 0x2000 holds 2, which gives
  // 512 bytes.
  return 128 << ((ctl & PCI_EXP_DEVCTL_READRQ) >> 12);
}

int pcie_set_readrq(pci_dev* dev, int rq) {
  // Accepts only powers of two from 128 to 4096; rq & (rq - 1) is nonzero for anything else in
  // that range.
  if (rq < 128 || rq > 4096 || (rq & (rq - 1))) return -EINVAL;
  int log2 = 0;
  while ((1 << log2) < rq) ++log2;
  // The field holds log2 minus 7, since 128 is 2 to the 7th: 512 has log2 9, so 2 goes in and the
  // register bits are 0x2000.
  return pcie_capability_clear_and_set_word(dev, PCI_EXP_DEVCTL, PCI_EXP_DEVCTL_READRQ,
                                            static_cast<u16>((log2 - 7) << 12));
}

namespace {

pci_bus_speed speed_of_field(u32 field) {
  // Link speed fields 1 to 5 map onto consecutive enum codes starting at 0x14, so field 3 becomes
  // 0x16. The cast depends on that order.
  return field >= 1 && field <= 5 ? static_cast<pci_bus_speed>(0x13 + field) : PCI_SPEED_UNKNOWN;
}

// Usable Mb/s per lane by speed code.
u32 lane_rate(pci_bus_speed speed) {
  // The rates are net of line coding: 2.5 GT/s with 8b/10b leaves 2000, and 8 GT/s with 128b/130b
  // about 7876. An unknown speed gives 0, which pcie_bandwidth_available skips.
  switch (speed) {
    case PCIE_SPEED_2_5GT: return 2000;
    case PCIE_SPEED_5_0GT: return 4000;
    case PCIE_SPEED_8_0GT: return 7876;
    case PCIE_SPEED_16_0GT: return 15753;
    case PCIE_SPEED_32_0GT: return 31507;
    default: return 0;
  }
}

}  // namespace

pci_bus_speed pcie_get_speed_cap(pci_dev* dev) {
  u32 cap2, cap;
  pcie_capability_read_dword(dev, PCI_EXP_LNKCAP2, &cap2);
  // The second link capability register reads as 0 on version 1 devices; the older field below
  // then decides.
  if (cap2) {
    static constexpr struct {
      u32 bit;
      pci_bus_speed speed;
    } kVector[] = {{0x20, PCIE_SPEED_32_0GT}, {0x10, PCIE_SPEED_16_0GT}, {0x8, PCIE_SPEED_8_0GT},
                   {0x4, PCIE_SPEED_5_0GT},   {0x2, PCIE_SPEED_2_5GT}};
    // Fastest first, so the first set bit is the highest supported speed: 0x0e has bits 0x8, 0x4
    // and 0x2 and gives 8 GT/s.
    for (const auto& v : kVector)
      if (cap2 & v.bit) return v.speed;
    return PCI_SPEED_UNKNOWN;
  }
  pcie_capability_read_dword(dev, PCI_EXP_LNKCAP, &cap);
  return speed_of_field(cap & 0xf);
}

u32 pcie_get_width_cap(pci_dev* dev) {
  u32 cap;
  pcie_capability_read_dword(dev, PCI_EXP_LNKCAP, &cap);
  // Bits 4 to 9 hold the maximum lane count. A register of 0 means it could not be read, which is
  // reported as unknown rather than as zero lanes.
  return cap ? (cap >> 4) & 0x3f : u32{PCIE_LNK_WIDTH_UNKNOWN};
}

// Walks from the device up through its bridges and keeps the slowest link. The output pointers are
// optional; limiting_dev is written only when a usable link is found, so the caller must set it
// beforehand.
u32 pcie_bandwidth_available(pci_dev* dev, pci_dev** limiting_dev, pci_bus_speed* speed, u32* width) {
  if (speed) *speed = PCI_SPEED_UNKNOWN;
  if (width) *width = PCIE_LNK_WIDTH_UNKNOWN;
  u32 bw = 0;
  while (dev && dev->pcie_cap) {
    u16 sta;
    pcie_capability_read_word(dev, PCI_EXP_LNKSTA, &sta);
    const pci_bus_speed s = speed_of_field(sta & 0xf);
    const u32 w = (sta >> 4) & 0x3f;
    // For example, 16 lanes at 5 GT/s give 64000 Mb/s and 4 lanes at 8 GT/s give 31504, so the
    // second would be the limit.
    const u32 next = w * lane_rate(s);
    // A link with unknown speed or zero width is passed over instead of counting as the slowest.
    // On a tie the device nearer the start stays the limiting one.
    if (s != PCI_SPEED_UNKNOWN && next && (!bw || next < bw)) {
      bw = next;
      if (limiting_dev) *limiting_dev = dev;
      if (speed) *speed = s;
      if (width) *width = w;
    }
    // A bus without a parent or a bridge device is the top of the path.
    if (!dev->bus->parent || !dev->bus->self) break;
    dev = dev->bus->self;
  }
  return bw;
}

// ---- saved state ---------------------------------------------------------------------

int pci_save_state(pci_dev* dev) {
  // Sixteen dwords are the 64-byte standard header. The PCI Express controls lie outside it and
  // are saved apart; without that capability they are stored as 0, and the restoring writes are
  // refused.
  for (int i = 0; i < 16; ++i) pci_read_config_dword(dev, i * 4, &dev->saved_config_space[i]);
  pcie_capability_read_word(dev, PCI_EXP_DEVCTL, &dev->saved_devctl);
  pcie_capability_read_word(dev, PCI_EXP_LNKCTL, &dev->saved_lnkctl);
  pcie_capability_read_word(dev, PCI_EXP_DEVCTL2, &dev->saved_devctl2);
  pcie_capability_read_word(dev, PCI_EXP_LNKCTL2, &dev->saved_lnkctl2);
  dev->state_saved = 1;
  return 0;
}

void pci_restore_state(pci_dev* dev) {
  // A saved state is used once: the flag is cleared at the end, so a second restore without a new
  // save or load does nothing.
  if (!dev->state_saved) return;
  pcie_capability_write_word(dev, PCI_EXP_DEVCTL, dev->saved_devctl);
  pcie_capability_write_word(dev, PCI_EXP_LNKCTL, dev->saved_lnkctl);
  pcie_capability_write_word(dev, PCI_EXP_DEVCTL2, dev->saved_devctl2);
  pcie_capability_write_word(dev, PCI_EXP_LNKCTL2, dev->saved_lnkctl2);
  // Goes from the last dword down, so the BARs in dwords 4 to 9 are back before the command
  // register in dword 1 turns decoding and bus mastering on again.
  for (int i = 15; i >= 0; --i) {
    u32 now;
    pci_read_config_dword(dev, i * 4, &now);
    // Only differing dwords are written, which avoids needless writes to registers that already
    // hold their value.
    if (now != dev->saved_config_space[i]) pci_write_config_dword(dev, i * 4, dev->saved_config_space[i]);
  }
  dev->state_saved = 0;
}

// Returns a separate copy that the caller must free, or null when nothing is saved or memory runs
// out. The device keeps its own saved state.
pci_saved_state* pci_store_saved_state(pci_dev* dev) {
  if (!dev->state_saved) return nullptr;
  auto* s = static_cast<pci_saved_state*>(kmalloc(sizeof(pci_saved_state), GFP_KERNEL));
  if (!s) return nullptr;
  memcpy(s->config_space, dev->saved_config_space, sizeof s->config_space);
  s->pcie[0] = dev->saved_devctl;
  s->pcie[1] = dev->saved_lnkctl;
  s->pcie[2] = dev->saved_devctl2;
  s->pcie[3] = dev->saved_lnkctl2;
  return s;
}

// The flag is dropped first, so a null state leaves the device with nothing to restore and still
// returns 0. The contents are copied, and the caller keeps ownership of `state`.
int pci_load_saved_state(pci_dev* dev, pci_saved_state* state) {
  dev->state_saved = 0;
  if (!state) return 0;
  memcpy(dev->saved_config_space, state->config_space, sizeof state->config_space);
  dev->saved_devctl = state->pcie[0];
  dev->saved_lnkctl = state->pcie[1];
  dev->saved_devctl2 = state->pcie[2];
  dev->saved_lnkctl2 = state->pcie[3];
  dev->state_saved = 1;
  return 0;
}

// Freeing is possible right after the load because the device holds a copy; the caller's pointer
// is nulled so it cannot be used again.
int pci_load_and_free_saved_state(pci_dev* dev, pci_saved_state** state) {
  int r = pci_load_saved_state(dev, *state);
  kfree(*state);
  *state = nullptr;
  return r;
}

bool pci_device_is_present(pci_dev* dev) {
  u16 vendor;
  pci_read_config_word(dev, PCI_VENDOR_ID, &vendor);
  // A function that is gone answers with all ones, and 0xffff is no valid vendor ID.
  return vendor != 0xffff;
}

// ---- ROM --------------------------------------------------------------------------------

namespace {

// The legacy video BIOS area, 0xC0000 to 0xDFFFF, where firmware leaves the boot adapter's ROM
// image.
constexpr u32 kShadowPhys = 0xc0000;
constexpr u32 kShadowSize = 128 * 1024;

// A ROM image for this device: the signature 0xAA55 and a PCI data structure
// within the image naming the device's vendor and device.
bool rom_names_device(const u8* rom, size_t size, const pci_dev* dev) {
  // 0x1a bytes are the least that hold the two-byte pointer at 0x18. The signature is
  // little-endian, so 0x55 comes first.
  if (size < 0x1a || readb(rom) != 0x55 || readb(rom + 1) != 0xaa) return false;
  const u32 pcir = readb(rom + 0x18) | static_cast<u32>(readb(rom + 0x19)) << 8;
  // Eight bytes cover the "PCIR" mark and the vendor and device words. The pointer is at most
  // 0xffff, so the sum cannot wrap.
  if (pcir + 8 > size) return false;
  const u8* p = rom + pcir;
  return readb(p) == 'P' && readb(p + 1) == 'C' && readb(p + 2) == 'I' && readb(p + 3) == 'R' &&
         (readb(p + 4) | readb(p + 5) << 8) == dev->vendor && (readb(p + 6) | readb(p + 7) << 8) == dev->device;
}

}  // namespace

void* pci_map_rom(pci_dev* dev, size_t* size) {
  // The shadow is tried first, as it needs no change to the device. It may belong to another
  // adapter, hence the ID check before it is used.
  if (auto* shadow = static_cast<u8*>(ioremap(kShadowPhys, kShadowSize))) {
    // Byte 2 of the image gives its length in 512-byte units. The most it can say is 255 * 512 =
    // 130560, which stays inside the 128 KB mapping.
    if (rom_names_device(shadow, kShadowSize, dev)) {
      *size = static_cast<size_t>(readb(shadow + 2)) * 512;
      return shadow;
    }
    iounmap(shadow);
  }
  const resource& rom = dev->resource[PCI_ROM_RESOURCE];
  if (!(rom.flags & IORESOURCE_MEM) || !rom.start) return nullptr;
  const size_t len = resource_size(&rom);
  // The ROM BAR must decode before the image can be read. On success the enable bit stays set
  // until pci_unmap_rom.
  pci_write_config_dword(dev, PCI_ROM_ADDRESS, rom.start | PCI_ROM_ADDRESS_ENABLE);
  auto* image = static_cast<u8*>(ioremap(rom.start, len));
  if (image && len >= 64 && rom_names_device(image, len, dev)) {
    *size = len;
    return image;
  }
  // An image that is missing, too short or for another device is unmapped, and ROM decoding is
  // switched off again.
  if (image) iounmap(image);
  pci_write_config_dword(dev, PCI_ROM_ADDRESS, rom.start);
  return nullptr;
}

// Takes a pointer from either source. Writing the plain base address clears the enable bit; after
// a shadow mapping that bit was not set by pci_map_rom.
void pci_unmap_rom(pci_dev* dev, void* rom) {
  iounmap(rom);
  const resource& r = dev->resource[PCI_ROM_RESOURCE];
  if (r.flags & IORESOURCE_MEM) pci_write_config_dword(dev, PCI_ROM_ADDRESS, r.start);
}

// ---- BAR mappings --------------------------------------------------------------------------

void* pci_iomap_range(pci_dev* dev, int bar, unsigned long offset, unsigned long maxlen) {
  if (bar < 0 || bar >= PCI_NUM_RESOURCES) return nullptr;
  const resource& r = dev->resource[bar];
  // A zero start or end marks a BAR without an assigned address. I/O ports are refused because
  // ioremap maps memory only.
  if (r.end == 0 || r.start == 0 || (r.flags & IORESOURCE_IO)) return nullptr;
  // Computed in 64 bits, so the + 1 for the inclusive end cannot wrap a 32-bit value.
  const u64 size = u64{r.end} - r.start + 1;
  if (offset >= size) return nullptr;
  u64 len = size - offset;
  // A maxlen of 0 means up to the end of the BAR, and a larger one is cut: in a 64 KB BAR at
  // offset 0xF000, maxlen 0x2000 maps only 0x1000 bytes.
  if (maxlen && maxlen < len) len = maxlen;
  return ioremap(r.start + offset, static_cast<size_t>(len));
}

void* pci_iomap(pci_dev* dev, int bar, unsigned long maxlen) { return pci_iomap_range(dev, bar, 0, maxlen); }

void pci_iounmap(pci_dev*, void* addr) { iounmap(addr); }

}  // namespace orv
