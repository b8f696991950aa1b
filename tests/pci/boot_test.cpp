// The driver booted on the PCI topology: what the debug board shows of the
// scan and the probe (in scan order: bus 0 before bus 1).  The board's NV
// GPU carries its discovery table, so it needs no GPU information file; its
// only video BIOS is the VFCT copy, a plain option ROM without ATOM tables,
// so its probe ends at the BIOS check.
#include <gtest/gtest.h>

#include "tests/pci/pci_fixture.h"
#include "tests/support/test_machine.h"

using namespace pcitest;

TEST(pci_boot, scan_and_boot_display_choice_on_the_board) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  EXPECT_NE(m.boot("-v7"), 0);
  EXPECT_EQ(orvdrm_lines(m), (std::vector<std::string>{
                                 "orvdrm: 0000:01:00.0 BAR2 at 800000000 is above 4 GB, unusable",
                                 "orvdrm: 4 PCI devices",
                                 "orvdrm: 0000:00:08.0 video BIOS in ACPI VFCT, 4096 bytes",
                                 "orvdrm: zeduve probe of 0000:00:08.0 failed: -22",
                                 "orvdrm: zeduve: 0000:01:00.0 is not the boot display, skipped",
                             }))
      << m.board();
}
