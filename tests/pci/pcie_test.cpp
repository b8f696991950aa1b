// PCI Express capability access, link speed and bandwidth, saved state, ROM
// access and BAR mappings.
#include <gtest/gtest.h>
#include <string.h>

#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "tests/pci/pci_fixture.h"
#include "tests/support/test_machine.h"

using namespace orv;
using namespace pcitest;

namespace {

// A display controller at 00:03.0 with a version-1 PCI Express capability
// whose slot control (offset 0x18) and device control 2 hold junk.
std::shared_ptr<sim::PciFunction> version1_function() {
  auto f = std::make_shared<sim::PciFunction>(0x1002, 0x3333, 0x038000);
  f->set_address(0, 3, 0);
  sim::PciFunction::PcieCap cap;
  cap.version = 1;
  // Device control lies inside the version 1 layout, so this value must be readable, unlike the
  // two junk words below.
  cap.devctl = 0x5040;
  uint8_t at = f->add_pcie_capability(cap);
  f->set_config16(at + 0x18, 0xBEEF);
  f->set_config16(at + 0x28, 0x1234);
  return f;
}

// Follows the capability list from the pointer at 0x34. The first byte of an entry is its id, 0x10
// for PCI Express, and the second is the offset of the next entry. An offset below 0x40 lies in
// the standard header and ends the walk.
uint8_t pcie_cap_of(const sim::PciFunction& f) {
  for (uint8_t p = f.raw8(0x34); p >= 0x40; p = f.raw8(p + 1))
    if (f.raw8(p) == 0x10) return p;
  // Zero means no such capability. Callers add register offsets to the result, so they use it on
  // functions known to have one.
  return 0;
}

}  // namespace

TEST(pcie, capability_access_follows_the_version_and_presence) {
  Topology t = topology();
  auto v1 = version1_function();
  // The function joins the configuration before the machine is built and scanned, otherwise dev_at
  // would not find it.
  t.config.pci.push_back(v1);
  orvtest::Machine m(t.config);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    pci_dev* one = dev_at(0, 3, 0);
    pci_dev* none = dev_at(0, 0x14, 3);
    ASSERT_TRUE(b && one && none);
    // The filler values tell a read that stores 0 apart from one that leaves its output alone.
    u16 w = 0xAAAA;
    u32 d = 0xAAAAAAAA;
    EXPECT_EQ(pcie_capability_read_word(b, PCI_EXP_DEVCTL, &w), 0);
    EXPECT_EQ(w, 0x2020);
    EXPECT_EQ(pcie_capability_read_dword(b, PCI_EXP_LNKCAP2, &d), 0);
    EXPECT_EQ(d, 0x1Eu);
    // Version 1: nothing past the link status.
    EXPECT_EQ(pcie_capability_read_word(one, 0x18, &w), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(pcie_capability_read_word(one, PCI_EXP_DEVCTL, &w), 0);
    EXPECT_EQ(w, 0x5040);
    EXPECT_EQ(pcie_capability_write_word(one, PCI_EXP_DEVCTL2, 0x7777), 0);
    // The value is taken from the model directly, because the driver's own accessor would hide
    // this register and return 0 whatever it held.
    EXPECT_EQ(v1->raw16(pcie_cap_of(*v1) + 0x28), 0x1234) << "the write is dropped";
    // No capability: -22, reads store 0.
    w = 0xAAAA;
    d = 0xAAAAAAAA;
    EXPECT_EQ(pcie_capability_read_word(none, 0x18, &w), -EINVAL);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(pcie_capability_read_dword(none, PCI_EXP_LNKCAP, &d), -EINVAL);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(pcie_capability_write_word(none, PCI_EXP_DEVCTL, 1), -EINVAL);
    EXPECT_EQ(pcie_capability_clear_and_set_word(none, PCI_EXP_DEVCTL, 0, 1), -EINVAL);
    // Clear and set.
    EXPECT_EQ(pcie_capability_clear_and_set_word(b, PCI_EXP_DEVCTL, 0x00e0, 0x0040), 0);
    // The clear mask is applied before the set bits: 0x2020 without 0x00e0 is 0x2000, and setting
    // 0x0040 gives 0x2040.
    EXPECT_EQ(t.gpu_b->raw16(pcie_cap_of(*t.gpu_b) + PCI_EXP_DEVCTL), 0x2040);
    // A dword at this offset also spans the link status in its upper half. The check below looks
    // at the control half.
    EXPECT_EQ(pcie_capability_clear_and_set_dword(b, PCI_EXP_LNKCTL, 0x3, 0x40), 0);
    EXPECT_EQ(t.gpu_b->raw16(pcie_cap_of(*t.gpu_b) + PCI_EXP_LNKCTL), 0x40);
  });
}

// Both sizes are stored as 128 shifted left by a 3-bit field of device control. In 0x2020 bits 5-7
// hold 1, giving 256, and bits 12-14 hold 2, giving 512. A device without the capability reports
// the smallest size, 128.
TEST(pcie, payload_and_read_request_sizes) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    pci_dev* none = dev_at(0, 0x14, 3);
    EXPECT_EQ(pcie_get_mps(b), 256);
    EXPECT_EQ(pcie_get_readrq(b), 512);
    EXPECT_EQ(pcie_get_mps(none), 128);
    EXPECT_EQ(pcie_get_readrq(none), 128);
    struct Case { int size; int result; int field; };  // field: bits 12-14 afterwards, -1 unchanged
    // A valid size is a power of two from 128 to 4096. So 3000 is refused for its form, 8192 and
    // 64 for their range, and 4096 is stored as 5, since 128 << 5 = 4096.
    for (Case c : {Case{3000, -EINVAL, -1}, Case{8192, -EINVAL, -1}, Case{64, -EINVAL, -1}, Case{0, -EINVAL, -1},
                   Case{-512, -EINVAL, -1}, Case{128, 0, 0}, Case{512, 0, 2}, Case{4096, 0, 5}}) {
      // Device control is put back before each case, so a refused size must leave the field at 2.
      pcie_capability_write_word(b, PCI_EXP_DEVCTL, 0x2020);
      EXPECT_EQ(pcie_set_readrq(b, c.size), c.result) << c.size;
      const u16 ctl = t.gpu_b->raw16(pcie_cap_of(*t.gpu_b) + PCI_EXP_DEVCTL);
      EXPECT_EQ((ctl >> 12) & 7, c.field < 0 ? 2 : c.field) << c.size;
      EXPECT_EQ(ctl & 0x0fff, 0x020) << "other fields stay";
    }
    EXPECT_EQ(pcie_set_readrq(none, 512), -EINVAL);
  });
}

TEST(pcie, speed_and_width_capabilities) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  const uint8_t cap = pcie_cap_of(*t.gpu_b);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    struct Case { uint32_t lnkcap2, lnkcap; pci_bus_speed speed; };
    // Link capabilities 2 lists the supported speeds as bits from bit 1 up, and the highest one
    // decides: 0x1E has bit 4 on top, which is 16 GT/s. When that register is 0, the low four bits
    // of link capabilities are used instead, so 0x0103 gives 8 GT/s. The value 0x01 is not zero
    // but has no speed bit, so the result is unknown and the 4 in 0x0104 is not consulted.
    for (Case c : {Case{0x1E, 0x0104, PCIE_SPEED_16_0GT}, Case{0x3E, 0x0104, PCIE_SPEED_32_0GT},
                   Case{0x02, 0x0104, PCIE_SPEED_2_5GT}, Case{0x06, 0x0104, PCIE_SPEED_5_0GT},
                   Case{0x0E, 0x0104, PCIE_SPEED_8_0GT}, Case{0x01, 0x0104, PCI_SPEED_UNKNOWN},
                   Case{0, 0x0103, PCIE_SPEED_8_0GT}, Case{0, 0x0105, PCIE_SPEED_32_0GT},
                   Case{0, 0x0106, PCI_SPEED_UNKNOWN}, Case{0, 0x0100, PCI_SPEED_UNKNOWN}}) {
      t.gpu_b->set_config32(cap + PCI_EXP_LNKCAP2, c.lnkcap2);
      t.gpu_b->set_config32(cap + PCI_EXP_LNKCAP, c.lnkcap);
      EXPECT_EQ(pcie_get_speed_cap(b), c.speed) << std::hex << c.lnkcap2 << " " << c.lnkcap;
    }
    // The width sits in bits 4-9, so 0x0084 gives 8 lanes. A width of 0 is reported as 0xff, the
    // unknown value, as is a missing capability.
    t.gpu_b->set_config32(cap + PCI_EXP_LNKCAP, 0x0084);
    EXPECT_EQ(pcie_get_width_cap(b), 8u);
    t.gpu_b->set_config32(cap + PCI_EXP_LNKCAP, 0);
    EXPECT_EQ(pcie_get_width_cap(b), 0xffu);
    EXPECT_EQ(pcie_get_width_cap(dev_at(0, 0x14, 3)), 0xffu);
    EXPECT_EQ(pcie_get_speed_cap(dev_at(0, 0x14, 3)), PCI_SPEED_UNKNOWN);
  });
}

// The walk starts at the device and climbs through its upstream bridges, multiplying width by a
// per-lane rate in Mb/s and keeping the smallest product. The rest of the test edits the link
// status words in the model between calls, so each step builds on the values the previous one
// left.
TEST(pcie, bandwidth_walk_finds_the_narrowest_link_up_to_the_root) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  const uint8_t cap_a = pcie_cap_of(*t.gpu_a), cap_bridge = pcie_cap_of(*t.bridge);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* a = dev_at(1, 0, 0);
    pci_dev* bridge = dev_at(0, 1, 1);
    pci_dev* b = dev_at(0, 8, 0);
    pci_dev* limiting = nullptr;
    pci_bus_speed speed;
    u32 width;
    // 16 GT/s x16 behind 8 GT/s x4: the bridge limits.
    EXPECT_EQ(pcie_bandwidth_available(a, &limiting, &speed, &width), 4u * 7876);
    EXPECT_EQ(limiting, bridge);
    EXPECT_EQ(speed, PCIE_SPEED_8_0GT);
    EXPECT_EQ(width, 4u);
    // A tie keeps the device nearer the start.
    t.gpu_a->set_config16(cap_a + PCI_EXP_LNKSTA, 0x0043);
    EXPECT_EQ(pcie_bandwidth_available(a, &limiting, &speed, &width), 4u * 7876);
    EXPECT_EQ(limiting, a);
    // An unknown speed on the bridge is skipped.
    t.gpu_a->set_config16(cap_a + PCI_EXP_LNKSTA, 0x0104);
    // Speed code 0 with width 4. Counted as a rate of 0, this link would win every comparison and
    // hide the real limit.
    t.bridge->set_config16(cap_bridge + PCI_EXP_LNKSTA, 0x0040);
    EXPECT_EQ(pcie_bandwidth_available(a, &limiting, &speed, &width), 16u * 15753);
    EXPECT_EQ(limiting, a);
    EXPECT_EQ(speed, PCIE_SPEED_16_0GT);
    EXPECT_EQ(width, 16u);
    // Width 0 is skipped too; null pointers are allowed.
    t.bridge->set_config16(cap_bridge + PCI_EXP_LNKSTA, 0x0001);
    EXPECT_EQ(pcie_bandwidth_available(a, nullptr, nullptr, nullptr), 16u * 15753);
    // A device on the root bus is its own walk.
    EXPECT_EQ(pcie_bandwidth_available(b, &limiting, nullptr, nullptr), 16u * 15753);
    EXPECT_EQ(limiting, b);
    // Without a capability: 0, speed and width unknown, limiting untouched.
    limiting = nullptr;
    EXPECT_EQ(pcie_bandwidth_available(dev_at(0, 0x14, 3), &limiting, &speed, &width), 0u);
    EXPECT_EQ(speed, PCI_SPEED_UNKNOWN);
    EXPECT_EQ(width, 0xffu);
    EXPECT_EQ(limiting, nullptr);
  });
}

TEST(pcie, restore_writes_back_only_what_changed) {
  sim::GpuConfig g;
  g.device_id = kGpuB;
  g.vram_bytes = 64u << 20;
  // The traced wrapper logs configuration writes before passing them on. Recording is off except
  // around the restore, so neither the scan's writes nor the test's own reach the list.
  auto gpu = std::make_shared<Traced<sim::Gpu>>(g);
  gpu->tracing = false;
  gpu->set_address(0, 8, 0);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  const uint8_t cap = pcie_cap_of(*gpu);
  const uint32_t devfn = PCI_DEVFN(8, 0);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* d = dev_at(0, 8, 0);
    pci_restore_state(d);  // nothing saved: nothing written
    EXPECT_EQ(pci_store_saved_state(d), nullptr);
    EXPECT_EQ(pci_save_state(d), 0);
    EXPECT_TRUE(d->state_saved);
    // BAR 5 is the dword at 0x10 + 5 * 4 = 0x24.
    const uint32_t bar5 = PciRead32(0, devfn, 0x24);
    PciWrite32(0, devfn, 0x24, 0);               // BAR 5 lost
    PciWrite8(0, devfn, 0x3C, 0x55);              // interrupt line changed
    PciWrite16(0, devfn, cap + PCI_EXP_DEVCTL, 0);
    gpu->tracing = true;
    pci_restore_state(d);
    gpu->tracing = false;
    EXPECT_FALSE(d->state_saved);
    EXPECT_EQ(PciRead32(0, devfn, 0x24), bar5);
    EXPECT_EQ(PciRead8(0, devfn, 0x3C), gpu->irq_line());
    EXPECT_EQ(PciRead16(0, devfn, cap + PCI_EXP_DEVCTL), 0x2020);
    // The four PCI Express registers, then the two header dwords that differ, from the top.
    std::vector<uint32_t> regs;
    for (auto& w : gpu->writes) regs.push_back(w.reg);
    // The test altered just one of the four PCI Express registers, yet all four are written: these
    // are restored without comparing. The header dwords are compared first, and 0x3C comes before
    // 0x24 because the walk goes downward.
    EXPECT_EQ(regs, (std::vector<uint32_t>{cap + 0x08u, cap + 0x10u, cap + 0x28u, cap + 0x30u, 0x3Cu, 0x24u}));
    gpu->writes.clear();
    // The first restore cleared state_saved, so this call has nothing to put back.
    pci_restore_state(d);
    EXPECT_TRUE(gpu->writes.empty()) << "restored once";

    // A stored copy survives a later save and comes back with load.
    pci_save_state(d);
    pci_saved_state* copy = pci_store_saved_state(d);
    ASSERT_NE(copy, nullptr);
    // The first header dword holds the vendor id in its low half and the device id in its high
    // half.
    EXPECT_EQ(copy->config_space[0], 0x731F1002u);
    EXPECT_EQ(copy->pcie[0], 0x2020);
    PciWrite16(0, devfn, cap + PCI_EXP_DEVCTL, 0x0000);
    // This save overwrites the device's own record with the zeroed register. The separate copy
    // must still hold 0x2020.
    pci_save_state(d);
    EXPECT_EQ(d->saved_devctl, 0);
    EXPECT_EQ(pci_load_saved_state(d, copy), 0);
    EXPECT_TRUE(d->state_saved);
    EXPECT_EQ(d->saved_devctl, 0x2020);
    // The plain load above left the copy intact, so it can be loaded again here. This variant
    // takes the address of the pointer because it frees the copy and sets the pointer to null.
    EXPECT_EQ(pci_load_and_free_saved_state(d, &copy), 0);
    EXPECT_EQ(copy, nullptr);
    // Loading changed the saved record, and it is the restore that brings the register back from 0
    // to 0x2020.
    pci_restore_state(d);
    EXPECT_EQ(PciRead16(0, devfn, cap + PCI_EXP_DEVCTL), 0x2020);
    // A null copy is accepted and leaves the device with nothing to restore.
    EXPECT_EQ(pci_load_saved_state(d, nullptr), 0);
    EXPECT_FALSE(d->state_saved);
    EXPECT_TRUE(pci_device_is_present(d));
  });
}

// ---- ROM ------------------------------------------------------------------------------

namespace {

// At most one of the two flags is true. With both false the mapping must be refused and return
// null.
struct RomCase {
  const char* name;
  const char* shadow;  // "b": an image naming GPU B, "a": naming GPU A, "": none
  const char* rom_a;   // GPU A's ROM: "a" good, "nosig", "other" (names B), "badptr", "": no ROM BAR
  bool expect_shadow;  // the result is the shadow
  bool expect_rom;     // the result is A's ROM window
};

// Builds an image by kind. The two damaged kinds start from a good image for GPU A, so the damage
// is the one reason to reject them. The "badptr" kind writes at fixed offsets up to 0x1FFF and
// therefore needs a size of at least 8192.
std::string image(const std::string& kind, uint32_t size) {
  if (kind == "a") return sim::fixtures::rom_image(0x1002, kGpuA, size);
  if (kind == "b") return sim::fixtures::rom_image(0x1002, kGpuB, size);
  if (kind == "other") return sim::fixtures::rom_image(0x1002, kGpuB, size);
  std::string r = sim::fixtures::rom_image(0x1002, kGpuA, size);
  // A ROM image begins with the bytes 55 AA. Zeroing the first breaks the signature and leaves the
  // ids correct.
  if (kind == "nosig") r[0] = 0;
  if (kind == "badptr") {  // "PCIR" in the last 4 bytes: its ids would lie past the 8 KB
    // The word at 0x18 is the little-endian offset of the PCI data structure, here 0x1FFC. The
    // signature just fits before 0x2000, but the vendor and device ids that follow it do not.
    r[0x18] = char(0xFC);
    r[0x19] = char(0x1F);
    memcpy(&r[0x1FFC], "PCIR", 4);
  }
  return r;
}

// The first row gives GPU A a good ROM as well, so it tests preference and not mere availability.
// In the rows with a bad or absent ROM, a shadow naming GPU B must not be used as a fallback.
const RomCase kRomCases[] = {
    {"shadow_names_the_device", "a", "a", true, false},
    {"shadow_names_another_device", "b", "a", false, true},
    {"no_shadow", "", "a", false, true},
    {"rom_without_signature", "b", "nosig", false, false},
    {"rom_naming_another_device", "", "other", false, false},
    {"rom_data_structure_past_the_image", "", "badptr", false, false},
    {"no_rom_bar", "b", "", false, false},
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

class rom : public ::testing::TestWithParam<RomCase> {};

}  // namespace

// Runs once for each row of the table, with GPU A as the machine's sole PCI function.
TEST_P(rom, map_rom_prefers_the_shadow_then_the_rom_bar) {
  const RomCase& c = GetParam();
  sim::MachineConfig cfg;
  auto a = small_gpu(kGpuA, *c.rom_a ? image(c.rom_a, 8192) : "");
  a->set_address(1, 0, 0);
  cfg.pci.push_back(a);
  if (*c.shadow) cfg.vbios_shadow = image(c.shadow, 0x8000);
  orvtest::Machine m(cfg);
  // Read before the driver runs, as the reference for later reads of the ROM BAR at 0x30. Bit 0 of
  // that register enables decoding and is clear here.
  const uint32_t rom_start = a->rom_address();
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* d = dev_at(1, 0, 0);
    size_t size = 0;
    auto* p = static_cast<const uint8_t*>(pci_map_rom(d, &size));
    if (c.expect_shadow) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(size, 0x8000u);
      // The returned pointer is a virtual address, so the page tables are asked which physical
      // page it reaches. The low 12 bits are masked off before comparing.
      EXPECT_EQ(GetPgAddr(p) & ~0xfffu, 0xC0000u);
      EXPECT_EQ(memcmp(p, cfg.vbios_shadow.data(), 0x8000), 0);
      EXPECT_EQ(PciRead32(1, 0, 0x30), rom_start) << "the ROM BAR is not touched";
    } else if (c.expect_rom) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(size, 8192u);
      EXPECT_EQ(GetPgAddr(p) & ~0xfffu, rom_start);
      EXPECT_EQ(memcmp(p, a->rom_host(), 8192), 0);
      // The window must keep decoding while the caller reads it, so bit 0 stays set until the
      // unmap.
      EXPECT_EQ(PciRead32(1, 0, 0x30), rom_start | 1) << "decoding stays on";
    } else {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(PciRead32(1, 0, 0x30), rom_start) << "decoding left off";
    }
    if (p) {
      pci_unmap_rom(d, const_cast<uint8_t*>(p));
      // One check serves both sources: unmapping the ROM window turns decoding off again, and
      // unmapping the shadow leaves the register as it was.
      EXPECT_EQ(PciRead32(1, 0, 0x30), rom_start);
    }
  });
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(cases, rom, ::testing::ValuesIn(kRomCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(pcie, iomap_maps_memory_windows_within_their_bounds) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  // A marker placed in GPU B's VRAM shows through the mappings that the right bytes are reached,
  // not just that a pointer came back.
  memcpy(t.gpu_b->vram() + 0x2000, "vram", 4);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    pci_dev* a = dev_at(1, 0, 0);
    // A length of 0 asks for everything from the offset to the end of the BAR, here the full 64
    // MB.
    auto* whole = static_cast<const char*>(pci_iomap(b, 0, 0));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(memcmp(whole + 0x2000, "vram", 4), 0);
    // Checking the last byte shows the mapping reaches the end: it must fall in the final
    // 4096-byte page of VRAM.
    EXPECT_EQ(GetPgAddr(whole + (64u << 20) - 1) & ~0xfffu, t.gpu_b->vram_base() + (64u << 20) - 4096);
    pci_iounmap(b, const_cast<char*>(whole));
    // The offset is already applied to the returned pointer, so the marker is at its start.
    auto* part = static_cast<const char*>(pci_iomap_range(b, 0, 0x2000, 4096));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(memcmp(part, "vram", 4), 0);
    EXPECT_EQ(GetPgAddr(part + 4096), 0u) << "only the asked length is mapped";
    pci_iounmap(b, const_cast<char*>(part));
    EXPECT_EQ(pci_iomap_range(b, 0, 64u << 20, 0), nullptr) << "offset at the end";
    EXPECT_EQ(pci_iomap(a, 2, 0), nullptr) << "above 4 GB";
    EXPECT_EQ(pci_iomap(a, 1, 0), nullptr) << "the high half of BAR 0";
    // A function has at most six BARs, 0 to 5, so index 7 must be refused rather than read past
    // them.
    EXPECT_EQ(pci_iomap(b, 7, 0), nullptr);
  });
}

// BAR 4 is a window of I/O ports, which has no memory address to map, so the result is null
// although the BAR itself is valid.
TEST(pcie, iomap_refuses_io_windows) {
  sim::MachineConfig c;
  auto dev = std::make_shared<sim::PciFunction>(0x1002, 0x1111, 0x038000);
  sim::RegisterFile io(256);
  dev->add_io_bar(4, 256, &io);
  dev->set_address(0, 2, 0);
  c.pci.push_back(dev);
  orvtest::Machine m(c);
  run_driver(m, [] {
    pci_startup_scan();
    EXPECT_EQ(pci_iomap(dev_at(0, 2, 0), 4, 0), nullptr);
  });
}
