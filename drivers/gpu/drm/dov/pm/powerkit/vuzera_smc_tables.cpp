// The Vuzera power-tune defaults, by PCI device id.
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smc_tables.h"

#include "include/kernel/printk.h"

namespace orv::pk {

namespace {

// Holds three constant sets of power-tune defaults and hands out a pointer to one by PCI device
// id; the look-up names the sets by position, so reordering the rows changes which device gets
// which values.
constexpr vuzera_power_tune_defaults kDefaults[3] = {
    // 0x6900, 0x6903.
    {1, 15, 253, 25, 5, 45, {}, 0,
     {167, 0, 0, 181, 0, 0, 159, 0, 0, 214, 0, 0, 215, 0, 0},
     {490, 0, 0, 548, 0, 0, 606, 0, 0, 654, 0, 0, 683, 0, 0}},
    // 0x6901, 0x6902.
    {1, 15, 253, 25, 5, 45, {}, 0,
     {183, 0, 0, 195, 0, 0, 181, 0, 0, 234, 0, 0, 230, 0, 0},
     {490, 0, 0, 548, 0, 0, 606, 0, 0, 654, 0, 0, 683, 0, 0}},
    // Every other device.
    {1, 15, 253, 25, 5, 45, {}, 0xB0000,
     {121, 595, 605, 174, 114, 128, 131, 134, 111, 200, 201, 201, 47, 77, 97},
     {380, 370, 384, 444, 435, 445, 518, 512, 515, 605, 602, 597, 707, 709, 692}},
};

}  // namespace

const vuzera_power_tune_defaults* vuzera_power_tune_defaults_for(u16 pci_device) {
  switch (pci_device) {
    case 0x6900: case 0x6903: return &kDefaults[0];
    case 0x6901: case 0x6902: return &kDefaults[1];
    default:
      // vuzera_init_smc_table passes id 0 when it has no PCI device, so that case lands here too
      // and still gets a usable set, not null.
      printk("\0014zeduve: Unknown V.I. Device ID.\n");
      return &kDefaults[2];
  }
}

}  // namespace orv::pk
