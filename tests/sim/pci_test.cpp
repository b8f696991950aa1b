// The PCI bus: the kernel's circular list, configuration space, BAR sizing,
// the ROM BAR, capabilities, and register windows behind MapIoMem.
#include <gtest/gtest.h>

#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/register_file.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

using orv::os::os_ptr;
using orv::os::pci_list_entry;

namespace {
// A GPU without a video BIOS (and so without a ROM BAR).
std::shared_ptr<sim::Gpu> bare_gpu(uint16_t device, uint8_t revision = 0) {
  sim::GpuConfig g;
  g.device_id = device;
  g.revision = revision;
  g.synthetic_vbios = false;
  return std::make_shared<sim::Gpu>(g);
}
// The push order matters twice: the list test expects the entries in this order, and the GPUs,
// which get no address here, turn up on buses 1 and 2.
sim::MachineConfig two_gpus() {
  sim::MachineConfig c;
  c.pci.push_back(bare_gpu(0x73BF));
  auto bridge = std::make_shared<sim::PciFunction>(0x8086, 0x1234, 0x060400);
  // Offset 0x0E is the header type; 1 marks a PCI-to-PCI bridge.
  bridge->set_config8(0x0E, 1);
  bridge->set_address(0, 1, 0);
  c.pci.push_back(bridge);
  c.pci.push_back(bare_gpu(0x744C, 0xC8));
  return c;
}

// Writes all ones and reads back which bits stuck. With the flag bits cleared, the two's
// complement of the mask is the size: 0xFFF80000 gives 0x80000, or 512 KB. The old value is put
// back because the BAR holds no usable address while it is being sized.
uint32_t size_bar(uint32_t bus, uint32_t devfn, uint32_t reg) {
  uint32_t kept = PciRead32(bus, devfn, reg);
  PciWrite32(bus, devfn, reg, 0xFFFFFFFF);
  uint32_t mask = PciRead32(bus, devfn, reg);
  PciWrite32(bus, devfn, reg, kept);
  EXPECT_EQ(PciRead32(bus, devfn, reg), kept);
  return mask;
}
}  // namespace

TEST(Pci, list_is_circular_through_the_head_in_config_order) {
  orvtest::Machine m(two_gpus());
  uint32_t head = GetPCIList();
  ASSERT_NE(head, 0u);
  std::vector<const pci_list_entry*> seen;
  // The head is only an anchor, so the walk starts after it. The bound of 10 ends the loop if the
  // ring never returns to the head; the count check then fails instead of the test hanging.
  for (uint32_t e = os_ptr<pci_list_entry>(head)->next; e != head && seen.size() < 10; e = os_ptr<pci_list_entry>(e)->next)
    seen.push_back(os_ptr<pci_list_entry>(e));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0]->vendor, 0x1002);
  EXPECT_EQ(seen[0]->device, 0x73BF);
  EXPECT_EQ(seen[0]->class_code, 0x030000u);
  EXPECT_EQ(seen[0]->bus, 1);
  EXPECT_EQ(seen[0]->devfn, 0);
  EXPECT_EQ(seen[1]->class_code, 0x060400u);
  EXPECT_EQ(seen[1]->bus, 0);
  // devfn packs the device number above three function bits, so device 1, function 0 is 8.
  EXPECT_EQ(seen[1]->devfn, 1 << 3);
  EXPECT_EQ(seen[2]->device, 0x744C);
  EXPECT_EQ(seen[2]->bus, 2);
  EXPECT_EQ(PciRead8(2, 0, 0x08), 0xC8);  // revision
}

TEST(Pci, list_can_be_self_linked_or_absent) {
  {
    sim::MachineConfig c = two_gpus();
    c.pci_list_self_linked = true;
    orvtest::Machine m(c);
    uint32_t head = GetPCIList();
    // A head that points to itself is an empty ring: the walk in the test above would stop before
    // its first entry.
    EXPECT_EQ(os_ptr<pci_list_entry>(head)->next, head);
    EXPECT_EQ(PciRead16(1, 0, 0), 0x1002);  // the functions are still there
  }
  {
    sim::MachineConfig c = two_gpus();
    c.pci_list_absent = true;
    orvtest::Machine m(c);
    EXPECT_EQ(GetPCIList(), 0u);
  }
}

TEST(Pci, bar_sizing_answers_as_hardware_does) {
  orvtest::Machine m(two_gpus());
  // BAR 0/1: 256 MB, 64-bit, prefetchable.
  EXPECT_EQ(size_bar(1, 0, 0x10), 0xF000000Cu);
  // The upper half of a 64-bit BAR has no flag bits, and a size below 4 GB leaves all of its bits
  // writable.
  EXPECT_EQ(size_bar(1, 0, 0x14), 0xFFFFFFFFu);
  // BAR 2/3: 2 MB doorbells, 64-bit.
  EXPECT_EQ(size_bar(1, 0, 0x18), 0xFFE00004u);
  // BAR 4 is not implemented; BAR 5: 512 KB registers, 32-bit.
  EXPECT_EQ(size_bar(1, 0, 0x20), 0u);
  EXPECT_EQ(size_bar(1, 0, 0x24), 0xFFF80000u);
  // No ROM on this GPU; nothing at an empty address.
  EXPECT_EQ(size_bar(1, 0, 0x30), 0u);
  EXPECT_EQ(PciRead32(7, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PciRead8(1, 0, 0xFF), PciRead8(1, 0, 0xFF));
  // A four-byte read here would cover 0xFE to 0x101, and the whole result is all ones, not just
  // the bytes beyond the end.
  EXPECT_EQ(PciRead32(1, 0, 0xFE), 0xFFFFFFFFu);  // past the 256 bytes
  // Read-only identity.
  PciWrite16(1, 0, 0, 0x1234);
  EXPECT_EQ(PciRead16(1, 0, 0), 0x1002);
}

TEST(Pci, rom_bar_sizes_enables_and_maps_the_image) {
  sim::GpuConfig g;
  g.device_id = 0x73BF;
  // The image is 3 + 5000 = 5003 bytes, which the BAR rounds up to the next power of two, 8192.
  g.rom = std::string("\x55\xAA\x40", 3) + std::string(5000, 'r');
  sim::MachineConfig c;
  c.pci.push_back(std::make_shared<sim::Gpu>(g));
  orvtest::Machine m(c);
  uint32_t kept = PciRead32(1, 0, 0x30);
  EXPECT_EQ(kept & 1, 0u);
  EXPECT_NE(kept, 0u);
  // Bit 0, the ROM enable, stays clear while sizing, so the mask read back is purely address bits.
  PciWrite32(1, 0, 0x30, 0xFFFFF800);
  EXPECT_EQ(PciRead32(1, 0, 0x30), 0xFFFFE000u);  // 8 KB
  // Restores the address that sizing overwrote and turns on decoding. kept itself still has bit 0
  // clear, so it can serve as the physical address to map.
  PciWrite32(1, 0, 0x30, kept | 1);
  EXPECT_EQ(PciRead32(1, 0, 0x30), kept | 1);
  auto* rom = static_cast<const uint8_t*>(MapIoMem(kept, 8192, 0x1B));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom[0], 0x55);
  EXPECT_EQ(rom[1], 0xAA);
  EXPECT_EQ(rom[100], 'r');
}

TEST(Pci, capability_list_is_walkable) {
  orvtest::Machine m(two_gpus());
  // The pointer at 0x34 is only meaningful when this status bit is set.
  ASSERT_TRUE(PciRead16(1, 0, 0x06) & 0x10);
  std::vector<uint8_t> ids;
  // Each capability holds its ID at p and the next pointer at p + 1. Pointers below 0x40 would
  // land in the standard header, so they end the walk. At most 48 four-byte-aligned entries fit in
  // the remaining 192 bytes, which bounds a looping list.
  for (uint8_t p = PciRead8(1, 0, 0x34); p >= 0x40 && ids.size() < 48; p = PciRead8(1, 0, p + 1))
    ids.push_back(PciRead8(1, 0, p));
  // Power management, PCI Express, MSI and MSI-X, in chain order.
  EXPECT_EQ(ids, (std::vector<uint8_t>{0x01, 0x10, 0x05, 0x11}));
}

TEST(Pci, register_bar_behind_map_io_mem_reaches_the_register_file) {
  sim::MachineConfig c = two_gpus();
  auto gpu = std::static_pointer_cast<sim::Gpu>(c.pci[0]);
  gpu->regs().set_reset(0x10, 0xABCD0001);
  uint32_t seen = 0;
  // The hook observes the write without replacing it: 42 is also read back from the register
  // below.
  gpu->regs().on_write(0x20, [&](uint32_t, uint32_t v, uint32_t) { seen = v; });
  gpu->regs().on_read(0x24, [](uint32_t, uint32_t stored) { return stored | 0x80000000u; });
  orvtest::Machine m(c);
  uint32_t bar5 = PciRead32(1, 0, 0x24) & ~0xFu;
  ASSERT_EQ(bar5, gpu->mmio_base());
  void* regs = MapIoMem(bar5, 512 * 1024, 0x1B);
  ASSERT_NE(regs, nullptr);
  auto at = [regs](uint32_t off) { return static_cast<char*>(regs) + off; };
  EXPECT_EQ(orv::cpu::mmio_read32(at(0x10)), 0xABCD0001u);
  orv::cpu::mmio_write32(at(0x20), 42);
  EXPECT_EQ(seen, 42u);
  EXPECT_EQ(orv::cpu::mmio_read32(at(0x20)), 42u);
  orv::cpu::mmio_write32(at(0x24), 5);
  EXPECT_EQ(orv::cpu::mmio_read32(at(0x24)), 0x80000005u);
  // A byte write merges into its 32-bit register: offset 0x11 is bits 8 to 15, so 0xABCD0001
  // becomes 0xABCDEE01.
  orv::cpu::mmio_write8(at(0x11), 0xEE);
  EXPECT_EQ(gpu->regs().peek(0x10), 0xABCDEE01u);
  EXPECT_EQ(orv::cpu::mmio_read16(at(0x12)), 0xABCD);
  EXPECT_EQ(GetPgAddr(at(0x1000)) & ~0xFFFu, bar5 + 0x1000);
  // VRAM behind BAR 0 is plain memory, shared with the GPU's own view.
  auto* vram = static_cast<volatile uint32_t*>(MapIoMem(uint32_t(gpu->vram_base()) + 0x100000, 4096, 0x0B));
  vram[3] = 0x1234;
  EXPECT_EQ(reinterpret_cast<uint32_t*>(gpu->vram() + 0x100000)[3], 0x1234u);
  EXPECT_EQ(orv::cpu::mmio_read32(const_cast<uint32_t*>(&vram[3])), 0x1234u);
}

TEST(Pci, interrupt_line_is_assigned_and_raises_the_line) {
  orvtest::Machine m(two_gpus());
  uint8_t line = PciRead8(1, 0, 0x3C);
  EXPECT_EQ(PciRead8(1, 0, 0x3D), 1);
  EXPECT_EQ(line, m.config().pci[0]->irq_line());
  // Distinct lines keep the second GPU's interrupts away from the handler attached below.
  EXPECT_NE(line, PciRead8(2, 0, 0x3C));
  static int hits = 0;
  AttachIntHandler(line, [](void*) -> int32_t { return ++hits; }, nullptr);
  m.config().pci[0]->raise_irq();
  GetPid();
  EXPECT_EQ(hits, 1);
}

TEST(Pci, unclaimed_ports_read_all_ones_and_claimed_ports_answer) {
  sim::MachineConfig c;
  auto dev = std::make_shared<sim::PciFunction>(0x1002, 0x1111, 0x038000);
  // The device keeps a pointer to this register file, so it is declared before the machine and
  // outlives it.
  sim::RegisterFile io(256);
  dev->add_io_bar(4, 256, &io);
  c.pci.push_back(dev);
  orvtest::Machine m(c);
  uint16_t base = uint16_t(dev->bar_address(4));
  EXPECT_EQ(PciRead32(1, 0, 0x20), uint32_t(base) | 1);
  // Bit 0 marks I/O space and survives sizing; the remaining mask 0xFFFFFF00 gives 256 ports.
  EXPECT_EQ(size_bar(1, 0, 0x20), 0xFFFFFF01u);
  orv::cpu::outl(base + 8, 0xDEADBEEF);
  EXPECT_EQ(io.peek(8), 0xDEADBEEFu);
  // Base + 10 is the upper half of the dword written at base + 8.
  EXPECT_EQ(orv::cpu::inw(base + 10), 0xDEAD);
  EXPECT_EQ(orv::cpu::inb(0x3C0), 0xFF);
  EXPECT_EQ(orv::cpu::inl(0x3C0), 0xFFFFFFFFu);
  uint32_t last = 0;
  // Claims 0x3C0 to 0x3DF on a machine that is already running; the same ports read all ones just
  // before.
  m.claim_ports(0x3C0, 0x20, [](uint16_t port, unsigned) { return uint32_t(port) & 0xFF; },
                [&](uint16_t, unsigned, uint32_t v) { last = v; });
  EXPECT_EQ(orv::cpu::inb(0x3C5), 0xC5);
  // The word must reach the callback as one write; split into bytes, low first, last would end up
  // as 0x01.
  orv::cpu::outw(0x3C4, 0x0102);
  EXPECT_EQ(last, 0x0102u);
}
