// Driver registration: id-table matching, the boot-display rule, failed
// probes, removal, and enabling a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "tests/pci/pci_fixture.h"
#include "tests/support/test_machine.h"

using namespace orv;
using namespace pcitest;

namespace {

// The driver callbacks append to these from the kernel thread and the tests compare them after
// run_driver returns. They are globals because the callbacks are plain function pointers with
// nowhere to carry test state. The order of the names is part of what is checked.
std::vector<std::string> probed, removed, released;  // released: the probe's managed action ran
int fail_probe_of = -1;  // slot number whose probe fails with -12
// The mask 0xff0000 compares the base class byte alone, so 0x030000 and 0x038000 both match as
// displays. The empty row ends the table.
const pci_device_id kDisplays[] = {
    {0x1002, PCI_ANY_ID, PCI_ANY_ID, PCI_ANY_ID, 0x030000, 0xff0000, 7, 0},
    {},
};

void note_release(void* dev) { released.push_back(pci_name(static_cast<pci_dev*>(dev))); }

// The name is recorded first, so a probe that fails is counted too. The managed action and the
// driver data are set before the result is chosen, which gives the failure path something to undo.
// With fail_probe_of at 8, 00:08.0 returns -12 and 01:00.0, being slot 0, succeeds. The bus is not
// compared.
int test_probe(pci_dev* dev, const pci_device_id* id) {
  probed.push_back(pci_name(dev));
  EXPECT_EQ(devm_add_action(&dev->dev, note_release, dev), 0);
  EXPECT_EQ(id, &kDisplays[0]);
  // The device must already point at its driver while the probe runs, not just after it succeeds.
  EXPECT_EQ(dev->dev.driver->name, std::string("testdrv"));
  pci_set_drvdata(dev, dev);
  return PCI_SLOT(dev->devfn) == fail_probe_of ? -ENOMEM : 0;
}
void test_remove(pci_dev* dev) { removed.push_back(pci_name(dev)); }

constexpr pci_driver kTestDriver = {.name = "testdrv", .id_table = kDisplays, .probe = test_probe, .remove = test_remove};
// The registered record has to be writable and to keep its address, because bound devices point at
// it. The constant above is the pristine copy it is reset from.
pci_driver test_driver = kTestDriver;

// Tests run several to a process: each starts with nothing probed and a
// driver record that no bus has held.
class driver : public ::testing::Test {
 protected:
  // A failing slot or a name left by an earlier test in the same process would change the lists
  // compared here, so the globals and the driver record are all put back.
  void SetUp() override {
    probed.clear();
    removed.clear();
    released.clear();
    fail_probe_of = -1;
    test_driver = kTestDriver;
  }
};

}  // namespace

// Both GPUs match the table, but the default topology puts the boot framebuffer in GPU B at
// 00:08.0. GPU A must be left unbound and named on the board as skipped.
TEST_F(driver, only_the_boot_display_is_probed) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [] {
    pci_startup_scan();
    EXPECT_EQ(pci_register_driver(&test_driver), 0);
    EXPECT_EQ(dev_at(0, 8, 0)->driver, &test_driver);
    EXPECT_EQ(dev_at(0, 8, 0)->dev.driver, &test_driver.driver);
    EXPECT_EQ(dev_at(1, 0, 0)->driver, nullptr);
  });
  EXPECT_EQ(probed, (std::vector<std::string>{"0000:00:08.0"}));
  EXPECT_NE(m.board().find("orvdrm: testdrv: 0000:01:00.0 is not the boot display, skipped\n"), std::string::npos)
      << m.board();
}

// The framebuffer in GPU A's VRAM: A is the boot display although it comes
// after B in scan order.
TEST_F(driver, boot_display_is_the_gpu_whose_bar_holds_the_framebuffer) {
  Topology t = topology();
  // The number is an index into config.pci, not a slot. In the order host, GPU A, bridge, GPU B,
  // ISA, 1 is GPU A and the default 3 is GPU B.
  t.config.boot_framebuffer_function = 1;
  orvtest::Machine m(t.config);
  run_driver(m, [] {
    pci_startup_scan();
    pci_register_driver(&test_driver);
  });
  EXPECT_EQ(probed, (std::vector<std::string>{"0000:01:00.0"}));
  EXPECT_NE(m.board().find("orvdrm: testdrv: 0000:00:08.0 is not the boot display, skipped\n"), std::string::npos);
}

// With the framebuffer in ordinary RAM no GPU can be singled out, so the boot-display rule must
// step aside. GPU B's probe fails first, which also shows that one failure does not stop the walk
// before GPU A.
TEST_F(driver, every_match_is_probed_when_no_gpu_holds_the_framebuffer) {
  Topology t = topology();
  t.config.boot_framebuffer_in_ram = true;
  fail_probe_of = 8;
  orvtest::Machine m(t.config);
  run_driver(m, [] {
    pci_startup_scan();
    EXPECT_EQ(pci_register_driver(&test_driver), 0);
    pci_dev* b = dev_at(0, 8, 0);
    EXPECT_EQ(b->driver, nullptr);
    EXPECT_EQ(b->dev.driver, nullptr);
    // The probe had stored the device itself as driver data, so null here means the failure path
    // cleared it.
    EXPECT_EQ(pci_get_drvdata(b), nullptr);
    // The failed probe's managed action ran when it failed; the bound
    // device keeps its own.
    EXPECT_EQ(released, (std::vector<std::string>{"0000:00:08.0"}));
    pci_dev* a = dev_at(1, 0, 0);
    EXPECT_EQ(a->driver, &test_driver);
    EXPECT_EQ(pci_get_drvdata(a), a);
    // A second registration finds only the unbound device again.
    probed.clear();
    // The failure is switched off so that the second registration can bind GPU B. GPU A is already
    // bound and must not be probed again.
    fail_probe_of = -1;
    pci_register_driver(&test_driver);
    EXPECT_EQ(b->driver, &test_driver);
    pci_unregister_driver(&test_driver);
    EXPECT_EQ(a->driver, nullptr);
    EXPECT_EQ(b->driver, nullptr);
    EXPECT_EQ(pci_get_drvdata(a), nullptr);
  });
  // The list was cleared before the second registration, so this is that registration's probe
  // alone.
  EXPECT_EQ(probed, (std::vector<std::string>{"0000:00:08.0"}));
  // Removal follows scan order, not binding order: GPU A was bound first, yet GPU B is removed
  // first. B's failed probe adds no entry, because remove is called for bound devices.
  EXPECT_EQ(removed, (std::vector<std::string>{"0000:00:08.0", "0000:01:00.0"}));
  // The first entry comes from B's failed probe. The other two come from unregistering, once B had
  // been probed again with success.
  EXPECT_EQ(released, (std::vector<std::string>{"0000:00:08.0", "0000:00:08.0", "0000:01:00.0"}));
  EXPECT_NE(m.board().find("orvdrm: testdrv probe of 0000:00:08.0 failed: -12\n"), std::string::npos) << m.board();
  EXPECT_EQ(m.board().find("not the boot display"), std::string::npos);
}

// GPU B has class 0x030000. The third row's mask 0xffff00 keeps the subclass, so 0x038000 differs
// and fails, while a class and mask of 0 leave the class out of the comparison. PCI_ANY_ID does
// the same for an id field.
TEST_F(driver, id_tables_match_ids_subsystems_and_class_under_its_mask) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  constexpr uint32_t A = PCI_ANY_ID;
  struct Case {
    pci_device_id row;
    bool matches;
  } cases[] = {
      {{0x1002, A, A, A, 0x030000, 0xff0000, 0, 0}, true},
      {{0x1002, A, A, A, 0x020000, 0xff0000, 0, 0}, false},
      {{0x1002, A, A, A, 0x038000, 0xffff00, 0, 0}, false},
      {{0x1002, kGpuB, A, A, 0, 0, 0, 0}, true},
      {{0x1002, kGpuA, A, A, 0, 0, 0, 0}, false},
      {{0x1002, kGpuB, 0x1043, A, 0, 0, 0, 0}, false},
      {{0x1002, kGpuB, 0x1002, 0, 0, 0, 0, 0}, true},
      {{0x1002, kGpuB, A, 5, 0, 0, 0, 0}, false},
      {{A, A, A, A, 0x030000, 0xffffff, 0, 0}, true},
      {{0x10de, A, A, A, 0, 0, 0, 0}, false},
  };
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    for (const Case& c : cases) {
      pci_device_id table[] = {c.row, {}};
      // The result is compared with the row's address, since a match returns the row itself. A
      // miss returns something else, which makes the comparison false.
      EXPECT_EQ(pci_match_id(table, b) == &table[0], c.matches) << std::hex << c.row.vendor << ":" << c.row.device
                                                                << " class " << c.row.class_ << "/" << c.row.class_mask;
    }
    // A row with vendor 0 but a subsystem vendor is no end of the table.
    pci_device_id table[] = {{0, A, 0x1002, A, 0, 0, 0, 0}, {0x1002, kGpuB, A, A, 0, 0, 0, 0}, {}};
    EXPECT_EQ(pci_match_id(table, b), &table[1]);
    // An empty first row ends the table at once, so the matching row behind it must not be
    // reached.
    pci_device_id ended[] = {{}, {0x1002, kGpuB, A, A, 0, 0, 0, 0}};
    EXPECT_EQ(pci_match_id(ended, b), nullptr);
    // This asks whether some scanned device matches the table. Its second row names GPU B, so the
    // answer is 1.
    EXPECT_EQ(pci_dev_present(table), 1);
    pci_device_id none[] = {{0x10de, A, A, A, 0, 0, 0, 0}, {}};
    EXPECT_EQ(pci_dev_present(none), 0);
  });
}

TEST_F(driver, enabling_refuses_a_bar_above_4gb) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  // Offset 4 is the command register. Its value from before the scan is compared after the run, to
  // show that the refused enable changed no decoding bit.
  uint16_t cmd = PciRead16(1, 0, 4);
  run_driver(m, [] {
    pci_startup_scan();
    pci_dev* a = dev_at(1, 0, 0);
    EXPECT_EQ(pci_enable_device(a), -EIO);
    EXPECT_EQ(a->enable_cnt, 0u);
  });
  EXPECT_EQ(PciRead16(1, 0, 4), cmd);
  EXPECT_NE(m.board().find("pci 0000:01:00.0: BAR2 is above 4 GB; OrvaleOS cannot map it (no PAE)\n"), std::string::npos)
      << m.board();
}

TEST_F(driver, enabling_sets_decoding_turns_msi_off_and_allows_intx) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  const uint32_t bus = 0, devfn = PCI_DEVFN(8, 0);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    // The firmware left decoding off, INTx disabled and MSI and MSI-X on.
    PciWrite16(bus, devfn, 4, PCI_COMMAND_INTX_DISABLE | 0x100);
    // The word at offset 2 of the capability is the message control. Bit 0 enables MSI, and for
    // MSI-X the enable is bit 15.
    PciWrite16(bus, devfn, b->msi_cap + 2, PciRead16(bus, devfn, b->msi_cap + 2) | 1);
    PciWrite16(bus, devfn, b->msix_cap + 2, PciRead16(bus, devfn, b->msix_cap + 2) | 0x8000);
    EXPECT_EQ(pci_enable_device(b), 0);
    // The 0x100 bit has nothing to do with enabling and must survive the update. The INTx disable
    // bit is gone, memory decoding is added, and bus mastering stays off until pci_set_master.
    EXPECT_EQ(PciRead16(bus, devfn, 4), 0x100 | PCI_COMMAND_MEMORY);
    EXPECT_EQ(PciRead16(bus, devfn, b->msi_cap + 2) & 1, 0);
    EXPECT_EQ(PciRead16(bus, devfn, b->msix_cap + 2) & 0x8000, 0);
    // The low 11 bits hold the table size minus one, so 63 means 64 entries. Clearing the enable
    // bit must not disturb them.
    EXPECT_EQ(PciRead16(bus, devfn, b->msix_cap + 2) & 0x7ff, 63) << "the table size stays";
    EXPECT_EQ(b->enable_cnt, 1u);
    pci_set_master(b);
    EXPECT_EQ(PciRead16(bus, devfn, 4) & PCI_COMMAND_MASTER, PCI_COMMAND_MASTER);
    EXPECT_TRUE(b->is_busmaster);
    pci_clear_master(b);
    EXPECT_EQ(PciRead16(bus, devfn, 4) & PCI_COMMAND_MASTER, 0);
    EXPECT_FALSE(b->is_busmaster);
    // Enabling nests: the second call raises the count to 2 and one disable brings it back to 1.
    EXPECT_EQ(pci_enable_device_mem(b), 0);
    EXPECT_EQ(b->enable_cnt, 2u);
    pci_disable_device(b);
    EXPECT_EQ(b->enable_cnt, 1u);
    EXPECT_EQ(PciRead16(bus, devfn, 4) & PCI_COMMAND_MEMORY, PCI_COMMAND_MEMORY) << "disabling touches nothing";
    EXPECT_EQ(pci_set_power_state(b, 3), 0);
    EXPECT_EQ(b->current_state, 3u);
    pci_ignore_hotplug(b);
    EXPECT_EQ(b->flag_bits & PCI_DEV_IGNORE_HOTPLUG, PCI_DEV_IGNORE_HOTPLUG);
    EXPECT_EQ(pci_reset_function(b), -ENOTTY);
  });
}

// A device with an I/O BAR also gets I/O decoding; one without an interrupt
// pin keeps INTx disabled.
TEST_F(driver, enabling_sets_io_decoding_and_keeps_intx_off_without_a_pin) {
  sim::MachineConfig c;
  auto dev = std::make_shared<sim::PciFunction>(0x1002, 0x1111, 0x038000);
  // The device keeps a pointer to this register file, so it is declared before the machine and
  // outlives it.
  sim::RegisterFile io(256);
  dev->add_io_bar(4, 256, &io);
  dev->set_address(0, 2, 0);
  dev->set_config16(0x04, PCI_COMMAND_INTX_DISABLE);
  c.pci.push_back(dev);
  orvtest::Machine m(c);
  run_driver(m, [] {
    pci_startup_scan();
    EXPECT_EQ(pci_enable_device(dev_at(0, 2, 0)), 0);
  });
  // The device has no memory BAR, so the memory bit stays clear as well.
  EXPECT_EQ(PciRead16(0, PCI_DEVFN(2, 0), 4), PCI_COMMAND_INTX_DISABLE | PCI_COMMAND_IO);
}

TEST_F(driver, regions_are_plain_records) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  run_driver(m, [] {
    // The end is inclusive: 0x3c0 + 0x20 - 1 = 0x3df.
    resource* r = __request_region(nullptr, 0x3c0, 0x20, "vga", IORESOURCE_IO);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, 0x3c0u);
    EXPECT_EQ(r->end, 0x3dfu);
    EXPECT_STREQ(r->name, "vga");
    EXPECT_EQ(r->flags, IORESOURCE_IO);
    EXPECT_EQ(r->parent, nullptr);
    resource* again = __request_region(nullptr, 0x3c0, 0x20, "vga", IORESOURCE_IO);
    EXPECT_NE(again, nullptr) << "regions never conflict";
    // The records belong to the caller. Each request returned its own, so both are freed.
    kfree(r);
    kfree(again);
  });
}
