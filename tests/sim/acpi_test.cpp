// The ACPI root pointer and tables the firmware publishes.
#include <gtest/gtest.h>
#include <string.h>

#include "runtime/os/orvaleos.h"
#include "sim/fixtures/acpi.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

using orv::os::os_ptr;

// Follows the pointers as an operating system would: root pointer, then RSDT and XSDT, then the
// tables, which must appear in the order they were added.
TEST(Acpi, root_pointer_lists_the_added_tables_in_rsdt_and_xsdt) {
  sim::MachineConfig c;
  c.acpi_tables.push_back(sim::fixtures::acpi_table("VFCT", std::string(40, 'v')));
  c.acpi_tables.push_back(sim::fixtures::acpi_table("TEST", "x"));
  orvtest::Machine m(c);
  const uint8_t* r = os_ptr<const uint8_t>(AcpiGetRootPtr());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(memcmp(r, "RSD PTR ", 8), 0);
  // The first checksum covers the 20 bytes of the ACPI 1.0 structure, the second all 36 of the
  // extended one; each must sum to zero modulo 256.
  EXPECT_EQ(sim::fixtures::acpi_sum(r, 20), 0);
  EXPECT_EQ(sim::fixtures::acpi_sum(r, 36), 0);
  EXPECT_EQ(r[15], 2);
  uint32_t rsdt;
  uint64_t xsdt;
  memcpy(&rsdt, r + 16, 4);
  memcpy(&xsdt, r + 24, 8);
  // A 36-byte header precedes two entries, four bytes each in the RSDT and eight in the XSDT.
  const uint8_t* rt = m.phys(rsdt, 36 + 8);
  const uint8_t* xt = m.phys(uint32_t(xsdt), 36 + 16);
  ASSERT_TRUE(rt && xt);
  EXPECT_EQ(memcmp(rt, "RSDT", 4), 0);
  EXPECT_EQ(memcmp(xt, "XSDT", 4), 0);
  uint32_t rlen, xlen;
  memcpy(&rlen, rt + 4, 4);
  memcpy(&xlen, xt + 4, 4);
  EXPECT_EQ(rlen, 36u + 8);
  EXPECT_EQ(xlen, 36u + 16);
  EXPECT_EQ(sim::fixtures::acpi_sum(rt, rlen), 0);
  EXPECT_EQ(sim::fixtures::acpi_sum(xt, xlen), 0);
  uint32_t t0, t1;
  uint64_t x1;
  memcpy(&t0, rt + 36, 4);
  memcpy(&t1, rt + 40, 4);
  // The second XSDT entry sits at 36 + 8 = 44.
  memcpy(&x1, xt + 44, 8);
  EXPECT_EQ(x1, t1);
  EXPECT_EQ(memcmp(m.phys(t0, 4), "VFCT", 4), 0);
  EXPECT_EQ(memcmp(m.phys(t1, 4), "TEST", 4), 0);
  // 36 header bytes plus the 40-byte body make 76.
  EXPECT_EQ(sim::fixtures::acpi_sum(m.phys(t0, 76), 76), 0);
}

TEST(Acpi, can_be_absent) {
  sim::MachineConfig c;
  c.acpi_absent = true;
  orvtest::Machine m(c);
  EXPECT_EQ(AcpiGetRootPtr(), 0u);
}
