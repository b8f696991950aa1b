// What the PCI layer's files share: the bus table, the OS configuration
// accessors and device creation.
#pragma once

#include "include/kernel/pci.h"

namespace orv {

// Bus records by number, created on first use.
extern pci_bus* pci_bus_table[256];
extern const pci_ops pci_os_ops;

// Reads the function at (bus, devfn) and creates its record: ids, BARs,
// capabilities, the embedded device; null when nothing answers there or
// memory runs out.
pci_dev* pci_create_device(u32 bus, u32 devfn);

}  // namespace orv
