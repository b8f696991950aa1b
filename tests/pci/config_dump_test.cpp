// The model's configuration space, dumped in the hexadecimal form a PCI
// listing tool reads back.  The committed dump was checked once with such a
// tool (its reading is committed beside it, topology.listing); this test keeps
// the model's layout equal to that dump.  ORV_WRITE_PCI_DUMP=1 rewrites it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "runtime/os/orvaleos.h"
#include "tests/pci/pci_fixture.h"
#include "tests/support/test_machine.h"

using namespace pcitest;

namespace {

std::string data_path(const char* name) {
  // __FILE__ is project-relative in these builds, so the source root comes
  // from the build.
  return std::string(ORV_SOURCE_DIR "/tests/pci/data/") + name;
}

std::string dump(const sim::MachineConfig& c) {
  std::string out;
  char line[80];
  for (const auto& f : c.pci) {
    snprintf(line, sizeof line, "%02x:%02x.%d Class %06x\n", f->bus(), f->devfn() >> 3, f->devfn() & 7, f->class_code());
    out += line;
    for (uint32_t row = 0; row < 256; row += 16) {
      int n = snprintf(line, sizeof line, "%02x:", row);
      for (uint32_t i = 0; i < 16; ++i) n += snprintf(line + n, sizeof line - n, " %02x", PciRead8(f->bus(), f->devfn(), row + i));
      out += line;
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(config_dump, configuration_space_matches_the_checked_dump) {
  Topology t = topology();
  orvtest::Machine m(t.config);
  std::string now = dump(t.config);
  if (getenv("ORV_WRITE_PCI_DUMP")) std::ofstream(data_path("topology.dump")) << now;
  std::ifstream in(data_path("topology.dump"));
  ASSERT_TRUE(in) << data_path("topology.dump");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(now, want.str());
}
