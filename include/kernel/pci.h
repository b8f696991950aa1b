// PCI as drivers see it: id-table rows, the driver record, device lookup and
// configuration access.  The device record itself (`pci_dev`) belongs to the
// PCI layer; code outside it reaches a device only through these functions.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr uint32_t PCI_ANY_ID = 0xffffffffu;
inline constexpr uint16_t PCI_VENDOR_ID_DOV = 0x1002;
inline constexpr uint32_t PCI_BASE_CLASS_DISPLAY = 0x03;
inline constexpr int PCI_CLASS_REVISION = 0x08;  // class code in bits 8-31, revision in 0-7

// One row of a driver's id table: eight 32-bit words, 32 bytes in every
// build.  PCI_ANY_ID in one of the first four words matches any value.  A
// table ends at the first row whose vendor, subsystem vendor and class mask
// are all 0.
struct pci_device_id {
  uint32_t vendor;
  uint32_t device;
  uint32_t subvendor;
  uint32_t subdevice;
  uint32_t class_;
  uint32_t class_mask;
  uint32_t driver_data;
  uint32_t override_only;  // not read
};
static_assert(sizeof(pci_device_id) == 32);
static_assert(offsetof(pci_device_id, subvendor) == 8);
static_assert(offsetof(pci_device_id, class_mask) == 20);
static_assert(offsetof(pci_device_id, driver_data) == 24);

// A row that matches every subsystem and class: how GPU tables list devices.
constexpr pci_device_id pci_device_row(uint16_t vendor, uint16_t device, uint32_t driver_data) {
  return pci_device_id{vendor, device, PCI_ANY_ID, PCI_ANY_ID, 0, 0, driver_data, 0};
}

struct pci_dev;  // one PCI function, owned by the PCI layer

// The driver record.  The PCI layer calls only probe and remove.  Its list
// link, power-management and error-handler slots and the embedded generic
// driver record join it with the PCI layer and the device model.
struct pci_driver {
  const char* name;
  const pci_device_id* id_table;
  int (*probe)(pci_dev* dev, const pci_device_id* id);  // may sleep; 0 binds the device
  void (*remove)(pci_dev* dev);                          // may sleep
};

// Registers a driver and probes the unbound devices its table matches.
int pci_register_driver(pci_driver* driver);
// The next device after `from` (the first when null) in scan order whose
// vendor and device match (PCI_ANY_ID: any), or null.
pci_dev* pci_get_device(uint32_t vendor, uint32_t device, pci_dev* from);
// The driver's data of a bound device (the GPU driver keeps its DRM device there).
void* pci_get_drvdata(pci_dev* dev);
// 0, or 0x87 for an offset outside configuration space (the value reads 0xffffffff).
int pci_read_config_dword(const pci_dev* dev, int where, uint32_t* value);

}  // namespace orv
