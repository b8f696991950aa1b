// The ACPI walk for the VFCT and its video BIOS images.  The VFCT lies at
// the start of the ACPI area and is exactly one page long, so its mapping
// ends at a page with nothing behind it: a walk that reads one byte past the
// table stops the test.
#include <gtest/gtest.h>
#include <string.h>

#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "tests/pci/pci_fixture.h"
#include "tests/support/test_machine.h"

using namespace orv;
using namespace pcitest;
using sim::fixtures::kVfctFirstImage;
using sim::fixtures::set_table_word;

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kFitting = kPage - kVfctFirstImage - 28;  // the image that fills the page exactly

sim::fixtures::VfctImage image_for_b(uint32_t size) {
  sim::fixtures::VfctImage img;
  img.device = 8;
  img.vendor = 0x1002;
  img.device_id = kGpuB;
  img.image = sim::fixtures::rom_image(0x1002, kGpuB, 512);
  img.image.resize(size, '\0');
  return img;
}

sim::MachineConfig machine_with(const std::vector<std::string>& tables, uint32_t acpi_revision = 2) {
  sim::MachineConfig c;
  auto b = small_gpu(kGpuB);
  b->set_address(0, 8, 0);
  c.pci.push_back(b);
  c.acpi_tables = tables;
  c.acpi_revision = acpi_revision;
  return c;
}

// Physical address of the first table the root pointer's RSDT lists.
uint32_t first_table_phys(sim::Machine& m) {
  const uint8_t* rsdp = orv::os::os_ptr<const uint8_t>(AcpiGetRootPtr());
  uint32_t rsdt, first;
  memcpy(&rsdt, rsdp + 16, 4);
  memcpy(&first, m.phys(rsdt, 40) + 36, 4);
  return first;
}

struct Result {
  uint32_t phys = 0, size = 0;
  std::vector<std::string> lines;
};

Result scan(const sim::MachineConfig& c) {
  orvtest::Machine m(c);
  Result r;
  uint32_t table = first_table_phys(m);
  run_driver(m, [&] {
    pci_startup_scan();
    pci_dev* b = dev_at(0, 8, 0);
    ASSERT_NE(b, nullptr);
    r.phys = b->vfct_image_phys ? b->vfct_image_phys - table : 0;  // as an offset in the table
    r.size = b->vfct_image_size;
  });
  for (const std::string& l : orvdrm_lines(m))
    if (l.find("VFCT") != std::string::npos) r.lines.push_back(l);
  return r;
}

// One page-long VFCT whose single record is then spoiled by `spoil`.
struct Case {
  const char* name;
  void (*spoil)(std::string& vfct);
  bool attached;
};

void keep(std::string&) {}
void one_byte_too_long(std::string& t) { set_table_word(t, kVfctFirstImage + 24, kFitting + 1); }
// offset + 28 + length is 50 in 32-bit arithmetic.
void length_wraps(std::string& t) { set_table_word(t, kVfctFirstImage + 24, uint32_t(0) - kVfctFirstImage - 28 + 50); }
void header_straddles_end(std::string& t) { set_table_word(t, 52, kPage - 20); }
void offset_wraps(std::string& t) { set_table_word(t, 52, 0xfffffff0u); }
void zero_length(std::string& t) { set_table_word(t, kVfctFirstImage + 24, 0); }
void length_field_too_big(std::string& t) { set_table_word(t, 4, 0x1000001); }
void length_field_below_header(std::string& t) { set_table_word(t, 4, 35); }

const Case kCases[] = {
    {"exact_fit", keep, true},
    {"image_one_byte_past_table", one_byte_too_long, false},
    {"image_length_wraps_32_bits", length_wraps, false},
    {"record_header_past_table", header_straddles_end, false},
    {"first_offset_wraps_32_bits", offset_wraps, false},
    {"zero_length_image", zero_length, false},
    {"table_above_16mb", length_field_too_big, false},
    {"table_shorter_than_its_header", length_field_below_header, false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class vfct_record : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(vfct_record, is_attached_only_when_it_lies_in_the_table) {
  std::string vfct = sim::fixtures::vfct_table({image_for_b(kFitting)});
  ASSERT_EQ(vfct.size(), kPage);
  GetParam().spoil(vfct);
  sim::fixtures::acpi_fix_checksum(vfct);
  Result r = scan(machine_with({vfct}));
  if (GetParam().attached) {
    EXPECT_EQ(r.phys, kVfctFirstImage + 28);
    EXPECT_EQ(r.size, kFitting);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"orvdrm: 0000:00:08.0 video BIOS in ACPI VFCT, 3992 bytes"}));
  } else {
    EXPECT_EQ(r.phys, 0u);
    EXPECT_EQ(r.size, 0u);
    EXPECT_TRUE(r.lines.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(cases, vfct_record, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A VFCT of 48 bytes ending a page: its first-image field (bytes 52-55) lies
// past the table and is not read.
TEST(vfct, table_too_short_for_its_fields_is_not_read_past) {
  std::string filler = sim::fixtures::acpi_table("FILL", std::string(kPage - 48 - 36, 'f'));
  std::string vfct = sim::fixtures::acpi_table("VFCT", std::string(12, '\0'));
  ASSERT_EQ(filler.size() + vfct.size(), kPage);
  orvtest::Machine m(machine_with({filler, vfct}));
  run_driver(m, [] { pci_startup_scan(); });
  EXPECT_EQ(m.board().find("VFCT"), std::string::npos);
}

TEST(vfct, later_records_follow_the_image_and_the_first_image_stays) {
  sim::fixtures::VfctImage other = image_for_b(600);
  other.device = 9;  // no such device
  sim::fixtures::VfctImage first = image_for_b(1000), second = image_for_b(700);
  Result r = scan(machine_with({sim::fixtures::vfct_table({other, first, second})}));
  EXPECT_EQ(r.phys, kVfctFirstImage + 28 + 600 + 28);
  EXPECT_EQ(r.size, 1000u);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"orvdrm: 0000:00:08.0 video BIOS in ACPI VFCT, 1000 bytes"}));
}

TEST(vfct, record_must_name_the_device_by_ids_too) {
  sim::fixtures::VfctImage img = image_for_b(512);
  img.device_id = kGpuA;
  Result r = scan(machine_with({sim::fixtures::vfct_table({img})}));
  EXPECT_EQ(r.size, 0u);
}

// Root pointer revision 0 carries no XSDT: the RSDT is walked; the VFCT is
// found behind another table.
TEST(vfct, rsdt_is_walked_without_an_xsdt) {
  std::string other = sim::fixtures::acpi_table("APIC", std::string(20, 'a'));
  Result r = scan(machine_with({other, sim::fixtures::vfct_table({image_for_b(2048)})}, 0));
  EXPECT_EQ(r.size, 2048u);
}

TEST(vfct, no_root_pointer_or_no_vfct_attaches_nothing) {
  sim::MachineConfig c = machine_with({sim::fixtures::vfct_table({image_for_b(512)})});
  c.acpi_absent = true;
  {
    orvtest::Machine m(c);
    run_driver(m, [] {
      pci_startup_scan();
      EXPECT_EQ(dev_at(0, 8, 0)->vfct_image_size, 0u);
    });
  }
}
