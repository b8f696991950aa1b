// The GPU driver's PCI id table.
#include <gtest/gtest.h>

#include <set>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"

namespace {

using namespace orv;

// Walks the table to its end marker, checking each row, then counts the rows per chip type and
// looks at the marker itself.
TEST(id_table, holds_303_rows_of_any_subsystem_ended_by_zeros) {
  size_t rows = 0;
  std::set<uint32_t> devices;
  // The walk goes on while one of these three fields is set, so a row with vendor 0 but another of
  // them set is still visited and fails the vendor check.
  for (const pci_device_id* id = zeduve_pci_ids; id->vendor || id->subvendor || id->class_mask; ++id) {
    ++rows;
    EXPECT_EQ(id->vendor, 0x1002u);
    EXPECT_EQ(id->subvendor, 0xffffffffu);
    EXPECT_EQ(id->subdevice, 0xffffffffu);
    EXPECT_EQ(id->class_, 0u);
    EXPECT_EQ(id->class_mask, 0u);
    EXPECT_EQ(id->override_only, 0u);
    EXPECT_LT(id->driver_data & ZEDUVE_ASIC_MASK, uint32_t{CHIP_LAST});
    EXPECT_EQ(id->driver_data & (ZEDUVE_IS_PX | ZEDUVE_EXP_HW_SUPPORT), 0u) << std::hex << id->device;
    // insert reports false for a device id already seen. A repeat would make a lookup by device
    // ambiguous, as flags_of returns the first match.
    EXPECT_TRUE(devices.insert(id->device).second) << "device 0x" << std::hex << id->device << " twice";
  }
  EXPECT_EQ(rows, 303u);
  // Rows per chip type, VEZIZU to VEZUDO_DURO.
  const size_t per_chip[CHIP_LAST] = {13, 12, 24, 17, 6, 11, 22, 16, 12, 16, 5, 9, 2, 5, 1, 13, 9, 8,
                                      3,  15, 5,  7,  2, 4,  4,  4,  8,  1,  4, 2, 13, 9, 1, 12, 6, 2};
  size_t counted[CHIP_LAST] = {};
  for (size_t i = 0; i < rows; ++i) {
    uint32_t t = zeduve_pci_ids[i].driver_data & ZEDUVE_ASIC_MASK;
    // The range check in the first loop does not stop the test, so this guard keeps a bad chip
    // type from indexing past counted.
    if (t < CHIP_LAST) ++counted[t];
  }
  for (int t = 0; t < CHIP_LAST; ++t) EXPECT_EQ(counted[t], per_chip[t]) << zeduve_chip_names[t];
  const pci_device_id& end = zeduve_pci_ids[303];
  // The OR is 0 only if all eight fields are, including the five that the loop condition does not
  // look at.
  EXPECT_EQ(end.vendor | end.device | end.subvendor | end.subdevice | end.class_ | end.class_mask |
                end.driver_data | end.override_only,
            0u);
}

// Linear search by device id alone, which is enough because ids are unique and subsystems are
// wildcards. A missing device gives 0xdeadbeef rather than 0, since 0 is what the first chip type
// without flags looks like.
uint32_t flags_of(uint32_t device) {
  for (const pci_device_id* id = zeduve_pci_ids; id->vendor; ++id)
    if (id->device == device) return id->driver_data;
  return 0xdeadbeef;
}

// Compares the whole driver_data, so a flag too many fails as well as one missing: 0x6802 and
// 0x6806 share a chip type and differ only in the mobility flag.
TEST(id_table, spot_checked_rows_carry_chip_type_and_flags) {
  struct row {
    uint32_t device, flags;
  };
  const row rows[] = {
      {0x6780, CHIP_VEZIZU},
      {0x679F, CHIP_VEZIZU},
      {0x6802, CHIP_ROVAZAZI | ZEDUVE_IS_MOBILITY},
      {0x6806, CHIP_ROVAZAZI},
      {0x6831, CHIP_VODEZ | ZEDUVE_IS_MOBILITY},
      {0x683F, CHIP_VODEZ},
      {0x6631, CHIP_RIZOV},
      {0x666F, CHIP_DAZEVO | ZEDUVE_IS_MOBILITY},
      {0x665F, CHIP_ZUVADIV},
      {0x1318, CHIP_RAZOZO | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY},
      {0x131D, CHIP_RAZOZO | ZEDUVE_IS_APU},
      {0x983B, CHIP_VAVUZI | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY},
      {0x983F, CHIP_VAVUZI | ZEDUVE_IS_APU},
      {0x67BE, CHIP_VURURI},
      {0x9850, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY},
      {0x985F, CHIP_ZODUDEV | ZEDUVE_IS_APU | ZEDUVE_IS_MOBILITY},
      {0x6907, CHIP_RUZOR},
      {0x730F, CHIP_DUVA},
      {0x98E4, CHIP_RERADO | ZEDUVE_IS_APU},
      {0x6FDF, CHIP_DEDUZUV10},
      {0x67FF, CHIP_DEDUZUV11},
      {0x699F, CHIP_DEDUZUV12},
      {0x687F, CHIP_ZEDA10},
      {0x66AF, CHIP_ZEDA20},
      {0x15D8, CHIP_DADED | ZEDUVE_IS_APU},
      {0x7390, CHIP_VOVUDARU},
      {0x164C, CHIP_VAZEZI | ZEDUVE_IS_APU},
      {0x7410, CHIP_DERARERIZ},
      {0x731F, CHIP_ZIZA10},
      {0x13FE, CHIP_VUDAZI_ROZEV | ZEDUVE_IS_APU},
      {0x7362, CHIP_ZIZA12},
      {0x73BF, CHIP_ROROZE_ZARUZOR},
      {0x73DF, CHIP_DARA_ZUDIVEVO},
      {0x163F, CHIP_VEROZUD | ZEDUVE_IS_APU},
      {0x73FF, CHIP_REDIZAV_UZUVIVEZ},
      {0x743F, CHIP_DORIV_UROV},
      {0x1681, CHIP_VEZUDO_DURO | ZEDUVE_IS_APU},
  };
  for (const row& r : rows) EXPECT_EQ(flags_of(r.device), r.flags) << "device 0x" << std::hex << r.device;
  EXPECT_EQ(flags_of(0x6703), 0xdeadbeefu);  // not a supported device
}

// The names are indexed by chip type, so a name left out or added would shift those after it.
// Checking the first, two in between and the last catches such a shift.
TEST(id_table, chip_names_follow_chip_types) {
  EXPECT_STREQ(zeduve_chip_names[CHIP_VEZIZU], "VEZIZU");
  EXPECT_STREQ(zeduve_chip_names[CHIP_DEDUZUV10], "DEDUZUV10");
  EXPECT_STREQ(zeduve_chip_names[CHIP_VUDAZI_ROZEV], "VUDAZI_ROZEV");
  EXPECT_STREQ(zeduve_chip_names[CHIP_VEZUDO_DURO], "VEZUDO_DURO");
  // The array has an entry for CHIP_LAST too, one past the real chip types.
  EXPECT_STREQ(zeduve_chip_names[CHIP_LAST], "LAST");
}

}  // namespace
