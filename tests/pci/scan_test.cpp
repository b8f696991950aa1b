// The start-up scan: which functions get records, their BAR windows and
// capabilities, the buses behind bridges, lookups and configuration access.
#include <gtest/gtest.h>

#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "tests/pci/pci_fixture.h"
#include "tests/support/test_machine.h"

using namespace orv;
using namespace pcitest;

// The whole list is compared, so an extra, missing or reordered orvdrm line fails the test.
// Addresses print in hexadecimal: 800000000 is 32 GB, well past the 4 GB limit.
TEST(scan, topology_gives_the_scan_lines) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [] { EXPECT_EQ(pci_startup_scan(), 0); });
  EXPECT_EQ(orvdrm_lines(m), (std::vector<std::string>{
                                 "orvdrm: 0000:01:00.0 BAR2 at 800000000 is above 4 GB, unusable",
                                 "orvdrm: 4 PCI devices",
                                 "orvdrm: 0000:00:08.0 video BIOS in ACPI VFCT, 4096 bytes",
                             }));
}

// The lookups run after one scan and must agree with each other: by position through dev_at, by
// class, by vendor and device, and by walking every record. The host bridge has to be missing from
// both the position and the class lookup.
TEST(scan, records_bridges_display_controllers_and_isa_bridges_only) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* bridge = dev_at(0, 1, 1);
    pci_dev* a = dev_at(1, 0, 0);
    pci_dev* b = dev_at(0, 8, 0);
    pci_dev* isa = dev_at(0, 0x14, 3);
    ASSERT_TRUE(bridge && a && b && isa);
    EXPECT_EQ(dev_at(0, 0, 0), nullptr) << "the host bridge gets no record";
    EXPECT_EQ(pci_get_class(0x060000, nullptr), nullptr);

    // Scan order: bus 0 in creation order (bridge first pass, then the GPU
    // and ISA bridge), then bus 1.
    std::vector<pci_dev*> order;
    // The previous record is the cursor: null starts the walk, and each call resumes after the
    // record passed in until null comes back.
    for (pci_dev* d = pci_get_device(PCI_ANY_ID, PCI_ANY_ID, nullptr); d; d = pci_get_device(PCI_ANY_ID, PCI_ANY_ID, d))
      order.push_back(d);
    EXPECT_EQ(order, (std::vector<pci_dev*>{bridge, b, isa, a}));
    EXPECT_EQ(pci_get_device(0x1002, kGpuA), a);
    // The search starts after b, so b itself is not returned although its vendor also matches; the
    // next match in scan order is a.
    EXPECT_EQ(pci_get_device(0x1002, PCI_ANY_ID, b), a);

    // The bridge leads to bus 1; the GPU behind it has the bridge as parent.
    EXPECT_EQ(bridge->hdr_type, 1);
    ASSERT_NE(bridge->subordinate, nullptr);
    EXPECT_EQ(bridge->subordinate, a->bus);
    EXPECT_EQ(a->bus->self, bridge);
    EXPECT_EQ(a->bus->parent, bridge->bus);
    EXPECT_EQ(a->bus->primary, 0);
    EXPECT_EQ(a->bus->number, 1);
    // The parent link points at the device embedded in the bridge's record, not at the record
    // itself. A GPU directly on bus 0 has no parent.
    EXPECT_EQ(a->dev.parent, &bridge->dev);
    EXPECT_EQ(b->dev.parent, nullptr);
    EXPECT_EQ(b->bus->primary, 0);
    EXPECT_EQ(bridge->bus->self, nullptr);

    // Identity and the embedded device.
    EXPECT_STREQ(pci_name(a), "0000:01:00.0");
    EXPECT_STREQ(pci_name(isa), "0000:00:14.3");
    EXPECT_EQ(isa->class_, 0x060100u);
    EXPECT_EQ(isa->revision, 0x51);
    // The header type register carries the multifunction flag in its top bit. The scan splits the
    // two, so hdr_type is a plain 0 here while multifunction is true.
    EXPECT_EQ(isa->hdr_type, 0);
    EXPECT_TRUE(isa->multifunction);
    EXPECT_FALSE(a->multifunction);
    EXPECT_EQ(a->subsystem_vendor, 0x1002);
    EXPECT_EQ(a->dev.bus, &pci_bus_type);
    EXPECT_STREQ(a->dev.bus->name, "pci");
    // The mask pointer refers to a field of the same record, so a pci_dev copied elsewhere would
    // still point into the old one.
    EXPECT_EQ(a->dev.dma_mask, &a->dma_mask);
    EXPECT_EQ(a->dma_mask, 0xffffffffu);
    EXPECT_EQ(a->dev.coherent_dma_mask, 0xffffffffu);
    EXPECT_EQ(a->error_state, 1u);
    EXPECT_EQ(a->cfg_size, 256u);
    EXPECT_EQ(a->pin, 1);
    EXPECT_EQ(a->irq, t.gpu_a->irq_line());
    EXPECT_NE(a->irq, b->irq);
    EXPECT_EQ(isa->irq, 0u) << "an interrupt line of 0xff means none";
  });
}

TEST(scan, sizes_the_bars_and_marks_the_one_above_4gb) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  uint32_t before[16], cmd_before = 0;
  // Sixteen dwords cover the 64-byte standard header, read before the scan so that the end of the
  // test can show sizing restored it.
  for (int i = 0; i < 16; ++i) before[i] = PciRead32(1, 0, i * 4);
  cmd_before = PciRead16(1, 0, 4);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* a = dev_at(1, 0, 0);
    pci_dev* isa = dev_at(0, 0x14, 3);
    pci_dev* bridge = dev_at(0, 1, 1);
    // A failed ASSERT leaves only the lambda, so the register comparisons after run_driver still
    // run.
    ASSERT_TRUE(a && isa && bridge);
    const resource* r = a->resource;
    // BAR 0/1: one 64-bit prefetchable window; BAR 1 stays empty.
    EXPECT_EQ(r[0].flags, IORESOURCE_MEM | IORESOURCE_PREFETCH | IORESOURCE_MEM_64);
    EXPECT_EQ(r[0].start, t.gpu_a->vram_base());
    // Resource ends are inclusive: a 64 MB window ends at start + 0x3ffffff, and a size is end -
    // start + 1.
    EXPECT_EQ(r[0].end, t.gpu_a->vram_base() + (64u << 20) - 1);
    EXPECT_STREQ(r[0].name, "0000:01:00.0");
    EXPECT_EQ(r[1].flags | r[1].start | r[1].end, 0u);
    // BAR 2/3: above 4 GB, unusable, no address.
    EXPECT_EQ(r[2].flags, IORESOURCE_MEM | IORESOURCE_MEM_64 | IORESOURCE_DISABLED);
    // The type flags stay beside IORESOURCE_DISABLED, so an unusable BAR can be told from an
    // absent one, whose flags are 0. Code must test the flag before using start, which is 0 here.
    EXPECT_EQ(r[2].start | r[2].end, 0u);
    EXPECT_EQ(r[3].flags, 0u);
    EXPECT_EQ(r[4].flags, 0u);
    // BAR 5: 32-bit registers.
    EXPECT_EQ(r[5].flags, IORESOURCE_MEM);
    EXPECT_EQ(r[5].start, t.gpu_a->mmio_base());
    EXPECT_EQ(r[5].end - r[5].start + 1, 512u << 10);
    // The ROM window, decoding left off.
    EXPECT_EQ(r[6].flags, 0x4201u);
    EXPECT_EQ(r[6].start, t.gpu_a->rom_address());
    EXPECT_EQ(r[6].end - r[6].start + 1, 8192u);
    // The ISA bridge's BARs are not sized; the bridge has none.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(isa->resource[i].flags, 0u) << i;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bridge->resource[i].flags, 0u) << i;
  });
  // Sizing left every register and the command word as the firmware set them.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PciRead32(1, 0, i * 4), before[i]) << "dword " << i;
  EXPECT_EQ(PciRead16(1, 0, 4), cmd_before);
}

// Each BAR register is sized once (the high half of a 64-bit BAR as part of
// its pair), with decoding off and interrupts masked, and the command word
// comes back last.
TEST(scan, sizing_writes_each_register_once_with_decoding_off) {
  sim::GpuConfig g;
  g.device_id = kGpuB;
  g.vram_bytes = 64u << 20;
  g.rom = sim::fixtures::rom_image(0x1002, kGpuB, 4096);
  auto gpu = std::make_shared<Traced<sim::Gpu>>(g);
  gpu->set_address(0, 8, 0);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  // Anything recorded while the machine was being built is dropped, so the trace begins with the
  // scan.
  gpu->writes.clear();
  const uint32_t cmd = gpu->raw16(4);
  // Bits 0 and 1 of the command word enable I/O and memory decoding. They must be off before the
  // first all-ones write, or the device would answer at a bogus address; the other bits are kept,
  // so 7 would become 4.
  std::vector<ConfigWrite> want = {{4, cmd & ~3u, false}};
  // Six BAR registers give twelve writes, each probe followed at once by its restore. The restore
  // values are read here, before the scan runs, so they are the firmware's.
  for (uint32_t reg = 0x10; reg <= 0x24; reg += 4) {
    want.push_back({reg, 0xffffffffu, false});
    want.push_back({reg, gpu->raw32(reg), false});
  }
  // A ROM address starts at bit 11, and bit 0 enables ROM decoding. The probe therefore sets only
  // the address bits and keeps the ROM from decoding while it is sized.
  want.push_back({0x30, 0xfffff800u, false});
  want.push_back({0x30, gpu->raw32(0x30), false});
  want.push_back({4, cmd, false});
  run_driver(m, [] { pci_startup_scan(); });
  EXPECT_EQ(gpu->writes, want);
  for (const ConfigWrite& w : gpu->writes) EXPECT_FALSE(w.interrupts_on) << std::hex << w.reg;
}

// A port BAR may read back with its upper half clear. For 256 ports that is 0xff01, or 0xff00
// without the type bits; inverted in 32 bits it gives 0xffff00ff, but in 16 bits 0x00ff, the 255
// added to start below.
TEST(scan, sizes_io_bars_to_16_bits) {
  sim::MachineConfig c;
  // The display class matters: the scan records display controllers and sizes their BARs, while an
  // ISA bridge's stay unsized.
  auto dev = std::make_shared<sim::PciFunction>(0x1002, 0x1111, 0x038000);
  sim::RegisterFile io(256);
  dev->add_io_bar(4, 256, &io);
  dev->add_memory_bar(0, 1u << 20, false, false);
  dev->set_address(0, 2, 0);
  c.pci.push_back(dev);
  orvtest::Machine m(c);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* d = dev_at(0, 2, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->resource[4].flags, IORESOURCE_IO);
    EXPECT_EQ(d->resource[4].start, dev->bar_address(4));
    EXPECT_EQ(d->resource[4].end, dev->bar_address(4) + 255);
    EXPECT_EQ(d->resource[0].flags, IORESOURCE_MEM);
    EXPECT_EQ(d->resource[0].end - d->resource[0].start + 1, 1u << 20);
    EXPECT_EQ(d->resource[6].flags, 0u) << "no ROM";
  });
}

TEST(scan, finds_the_capabilities) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  std::vector<std::pair<uint8_t, uint8_t>> caps;  // id, offset as the model laid them
  // This walks the list with raw reads before the driver runs, giving an independent answer to
  // check against. Offset 0x34 holds the first pointer, each entry has its id at p and the next
  // pointer at p + 1, and a pointer below 0x40 ends the list.
  for (uint8_t p = PciRead8(1, 0, 0x34); p >= 0x40; p = PciRead8(1, 0, p + 1)) caps.push_back({PciRead8(1, 0, p), p});
  ASSERT_EQ(caps.size(), 4u);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* a = dev_at(1, 0, 0);
    ASSERT_NE(a, nullptr);
    for (auto [id, at] : caps) {
      EXPECT_EQ(pci_find_capability(a, id), at) << int(id);
      // Any id other than the first three is taken for MSI-X, so a new kind of capability in the
      // topology needs its own branch here.
      uint8_t field = id == PCI_CAP_ID_PM ? a->pm_cap : id == PCI_CAP_ID_MSI ? a->msi_cap
                    : id == PCI_CAP_ID_EXP ? a->pcie_cap : a->msix_cap;
      EXPECT_EQ(field, at) << int(id);
    }
    EXPECT_EQ(a->pcie_flags_reg & 0xf, 2);
    // The payload size is stored as a power of two: 128 << 1 is 256 bytes.
    EXPECT_EQ(a->pcie_mpss, 1);
    EXPECT_EQ(pci_find_capability(a, 0x09), 0);
    EXPECT_EQ(pci_find_capability(dev_at(0, 0x14, 3), PCI_CAP_ID_PM), 0) << "no list";
  });
}

// Broken lists: a pointer below 0x40, an id of 0xff, a pointer that loops.
TEST(scan, capability_search_ends_on_broken_lists) {
  sim::MachineConfig c;
  auto dev = std::make_shared<sim::PciFunction>(0x1002, 0x2222, 0x030000);
  dev->set_address(0, 3, 0);
  dev->add_capability(0x01, {0, 0});
  c.pci.push_back(dev);
  orvtest::Machine m(c);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* d = dev_at(0, 3, 0);
    ASSERT_NE(d, nullptr);
    // The edits below are made after the scan and still change the answers, so the search must
    // read configuration space on each call rather than rely on what the scan saved.
    EXPECT_EQ(pci_find_capability(d, 0x01), 0x40);
    dev->set_config8(0x41, 0x43);  // next rounds down to 0x40: a loop
    EXPECT_EQ(pci_find_capability(d, 0x05), 0) << "48 visits at most";
    dev->set_config8(0x41, 0x3c);
    EXPECT_EQ(pci_find_capability(d, 0x05), 0);
    // The wanted id is 0xff too, so a search that compared ids before checking for the end marker
    // would wrongly return 0x40.
    dev->set_config8(0x40, 0xff);
    EXPECT_EQ(pci_find_capability(d, 0xff), 0);
    // The valid id is put back so that the cleared status is the only reason left for the next
    // search to fail.
    dev->set_config8(0x40, 0x01);
    dev->set_config8(0x06, 0);  // status: no list
    EXPECT_EQ(pci_find_capability(d, 0x01), 0);
  });
}

// An empty result still prints the count line, unlike an absent list, which prints nothing. The
// scan returns 0 in both cases.
TEST(scan, self_linked_list_counts_no_devices) {
  Topology t = topology();
  t.config.pci_list_self_linked = true;
  orvtest::Machine m(t.config);
  run_driver(m, [] { EXPECT_EQ(pci_startup_scan(), 0); });
  EXPECT_EQ(orvdrm_lines(m), (std::vector<std::string>{"orvdrm: 0 PCI devices"}));
  run_driver(m, [] { EXPECT_EQ(pci_get_device(PCI_ANY_ID, PCI_ANY_ID, nullptr), nullptr); });
}

TEST(scan, no_list_scans_nothing) {
  Topology t = topology();
  t.config.pci_list_absent = true;
  orvtest::Machine m(t.config);
  run_driver(m, [] { EXPECT_EQ(pci_startup_scan(), 0); });
  EXPECT_TRUE(orvdrm_lines(m).empty());
}

// After the scan the host bridge has no record, so the first lookup makes one and the second must
// return the same pointer. A slot that already has a record yields that record, not a duplicate.
TEST(scan, slot_lookup_creates_unknown_devices_once) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* host = pci_get_domain_bus_and_slot(0, 0, 0);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->class_, 0x060000u);
    EXPECT_EQ(pci_get_domain_bus_and_slot(0, 0, 0), host);
    EXPECT_EQ(pci_get_domain_bus_and_slot(0, 0, PCI_DEVFN(8, 0)), dev_at(0, 8, 0));
    EXPECT_EQ(pci_get_domain_bus_and_slot(1, 0, 0), nullptr);
    // Bus numbers have eight bits; cut down to them, 256 would become bus 0 and wrongly find the
    // host bridge.
    EXPECT_EQ(pci_get_domain_bus_and_slot(0, 256, 0), nullptr);
    EXPECT_EQ(pci_get_domain_bus_and_slot(0, 5, 0), nullptr) << "nothing answers there";
  });
}

TEST(scan, config_access_outside_256_bytes_is_refused) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    ASSERT_NE(b, nullptr);
    struct Case { int where; int size; int result; };
    // The cases sit on both sides of the limit where + size <= 256: a dword at 252 ends exactly at
    // 256, while one at 253 would end at 257.
    for (Case c : {Case{-1, 4, 0x87}, Case{253, 4, 0x87}, Case{252, 4, 0}, Case{255, 2, 0x87}, Case{254, 2, 0},
                   Case{256, 1, 0x87}, Case{255, 1, 0}}) {
      uint32_t v = 0;
      int r;
      if (c.size == 4) r = pci_read_config_dword(b, c.where, &v);
      else if (c.size == 2) { uint16_t w = 0; r = pci_read_config_word(b, c.where, &w); v = w; }
      else { uint8_t x = 0; r = pci_read_config_byte(b, c.where, &x); v = x; }
      EXPECT_EQ(r, c.result) << c.where << "/" << c.size;
      // A refused read still fills its output with all ones in the width of the access. The
      // variables start at 0, so the call itself must have written that value.
      if (r) EXPECT_EQ(v, c.size == 4 ? 0xffffffffu : c.size == 2 ? 0xffffu : 0xffu);
    }
    EXPECT_EQ(pci_write_config_dword(b, 254, 0), 0x87);
    uint32_t v;
    EXPECT_EQ(pci_read_config_dword(b, 0, &v), 0);
    // The vendor id is the low half of the first dword and the device id the high half.
    EXPECT_EQ(v, 0x731F1002u);
  });
}
