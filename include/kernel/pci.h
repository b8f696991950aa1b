// The PCI layer: id-table rows, the driver record, the bus and device
// records built by the start-up scan, configuration access, capabilities,
// driver registration and device enabling, and the PCI Express capability,
// saved configuration state, ROM and BAR mappings on the same records.
#pragma once

#include "include/kernel/device.h"
#include "include/kernel/ioport.h"
#include "include/kernel/types.h"

namespace orv {

inline constexpr uint32_t PCI_ANY_ID = 0xffffffffu;
inline constexpr uint16_t PCI_VENDOR_ID_DOV = 0x1002;
inline constexpr uint32_t PCI_BASE_CLASS_DISPLAY = 0x03;
inline constexpr uint32_t PCI_CLASS_BRIDGE_PCI = 0x0604;  // class code >> 8
inline constexpr uint32_t PCI_CLASS_BRIDGE_ISA = 0x0601;

// Configuration-space registers.
inline constexpr int PCI_VENDOR_ID = 0x00;
inline constexpr int PCI_COMMAND = 0x04;
inline constexpr int PCI_STATUS = 0x06;
inline constexpr int PCI_CLASS_REVISION = 0x08;  // class code in bits 8-31, revision in 0-7
inline constexpr int PCI_HEADER_TYPE = 0x0e;
inline constexpr int PCI_BASE_ADDRESS_0 = 0x10;
inline constexpr int PCI_SECONDARY_BUS = 0x19;
inline constexpr int PCI_SUBSYSTEM_VENDOR_ID = 0x2c;
inline constexpr int PCI_SUBSYSTEM_ID = 0x2e;
inline constexpr int PCI_ROM_ADDRESS = 0x30;
inline constexpr int PCI_CAPABILITY_LIST = 0x34;
inline constexpr int PCI_INTERRUPT_LINE = 0x3c;
inline constexpr int PCI_INTERRUPT_PIN = 0x3d;

inline constexpr u16 PCI_COMMAND_IO = 0x1;
inline constexpr u16 PCI_COMMAND_MEMORY = 0x2;
inline constexpr u16 PCI_COMMAND_MASTER = 0x4;
inline constexpr u16 PCI_COMMAND_INTX_DISABLE = 0x400;
inline constexpr u16 PCI_STATUS_CAP_LIST = 0x10;
inline constexpr u32 PCI_ROM_ADDRESS_MASK = 0xfffff800u;
inline constexpr u32 PCI_ROM_ADDRESS_ENABLE = 0x1;

inline constexpr u8 PCI_CAP_ID_PM = 0x01;
inline constexpr u8 PCI_CAP_ID_MSI = 0x05;
inline constexpr u8 PCI_CAP_ID_EXP = 0x10;
inline constexpr u8 PCI_CAP_ID_MSIX = 0x11;
inline constexpr u16 PCI_MSI_FLAGS_ENABLE = 0x1;     // at MSI capability + 2
inline constexpr u16 PCI_MSIX_FLAGS_ENABLE = 0x8000; // at MSI-X capability + 2

// PCI Express capability registers (offsets from the capability).
inline constexpr int PCI_EXP_FLAGS = 0x02;
inline constexpr int PCI_EXP_DEVCAP = 0x04;
inline constexpr int PCI_EXP_DEVCTL = 0x08;
inline constexpr int PCI_EXP_LNKCAP = 0x0c;
inline constexpr int PCI_EXP_LNKCTL = 0x10;
inline constexpr int PCI_EXP_LNKSTA = 0x12;
inline constexpr int PCI_EXP_DEVCTL2 = 0x28;
inline constexpr int PCI_EXP_LNKCAP2 = 0x2c;
inline constexpr int PCI_EXP_LNKCTL2 = 0x30;
inline constexpr u16 PCI_EXP_FLAGS_VERS = 0x000f;
inline constexpr u16 PCI_EXP_DEVCTL_PAYLOAD = 0x00e0;
inline constexpr u16 PCI_EXP_DEVCTL_READRQ = 0x7000;

// Results of the configuration accessors.
inline constexpr int PCIBIOS_SUCCESSFUL = 0;
inline constexpr int PCIBIOS_BAD_REGISTER_NUMBER = 0x87;

// Link speed codes.
enum pci_bus_speed : u8 {
  PCIE_SPEED_2_5GT = 0x14,
  PCIE_SPEED_5_0GT = 0x15,
  PCIE_SPEED_8_0GT = 0x16,
  PCIE_SPEED_16_0GT = 0x17,
  PCIE_SPEED_32_0GT = 0x18,
  PCI_SPEED_UNKNOWN = 0xff,
};
enum pcie_link_width : u8 { PCIE_LNK_WIDTH_UNKNOWN = 0xff };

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

struct pci_dev;
struct pci_bus;

// The driver record.  The PCI layer calls only probe and remove; the other
// hooks are kept for the GPU driver and never called.
struct pci_driver {
  void* node[2];  // list link (not used: bound devices point at their driver)
  const char* name;
  const pci_device_id* id_table;
  int (*probe)(pci_dev* dev, const pci_device_id* id);  // may sleep; 0 binds the device
  void (*remove)(pci_dev* dev);                          // may sleep
  int (*suspend)(pci_dev* dev, u32 state);
  int (*resume)(pci_dev* dev);
  void (*shutdown)(pci_dev* dev);
  int (*sriov_configure)(pci_dev* dev, int num_vfs);
  int (*sriov_set_msix_vec_count)(pci_dev* vf, int msix_vec_count);
  u32 (*sriov_get_vf_total_msix)(pci_dev* pf);
  const void* err_handler;
  const void* const* groups;
  const void* const* dev_groups;
  device_driver driver;
};

// Configuration accessors of a bus: 0 or PCIBIOS_BAD_REGISTER_NUMBER.
struct pci_ops {
  int (*read)(pci_bus* bus, unsigned int devfn, int where, int size, u32* val);
  int (*write)(pci_bus* bus, unsigned int devfn, int where, int size, u32 val);
};

// One bus number.  Devices are chained in creation order through their
// bus-list links.
struct pci_bus {
  pci_dev* devices_first;  // the bus's device list
  pci_dev* devices_last;
  pci_bus* parent;
  pci_dev* self;           // the bridge leading to this bus, or null
  u8 number;
  u8 primary;              // own number until a bridge claims the bus
  u8 max_bus_speed;        // 0xff
  u8 cur_bus_speed;        // 0xff
  const pci_ops* ops;
};

inline constexpr int PCI_NUM_RESOURCES = 7;
inline constexpr int PCI_ROM_RESOURCE = 6;

// One PCI function.
struct pci_dev {
  pci_dev* bus_next;  // bus-list link
  pci_dev* bus_prev;
  pci_bus* bus;
  pci_bus* subordinate;  // bridges only
  u32 devfn;             // device number * 8 + function
  u16 vendor;
  u16 device;
  u16 subsystem_vendor;
  u16 subsystem_device;
  u32 class_;            // 24-bit class code
  u8 revision;
  u8 hdr_type;           // without the multi-function bit
  u8 pcie_cap;           // capability offsets, 0 when absent
  u8 msi_cap;
  u8 msix_cap;
  u8 pcie_mpss;          // maximum payload size supported (3 bits)
  u8 pin;
  u16 pcie_flags_reg;
  pci_driver* driver;    // null when unbound
  u64 dma_mask;
  u32 current_state;     // power state as last set
  u8 pm_cap;
  u8 flag_bits;          // bit 0: hot-plug events are ignored
  u32 error_state;       // 1: normal
  struct device dev;  // "struct": the field `device` above hides the type
  u32 cfg_size;
  u32 irq;               // interrupt line, 0 when none
  struct resource resource[PCI_NUM_RESOURCES];  // BARs 0-5, then the ROM
  u32 multifunction : 1;
  u32 is_busmaster : 1;
  u32 state_saved : 1;
  u32 is_thunderbolt : 1;   // attached through a Thunderbolt link
  u32 enable_cnt;
  u32 saved_config_space[16];
  u32 vfct_image_phys;   // video BIOS image from the ACPI VFCT, 0 when none
  u32 vfct_image_size;   // in bytes
  u16 saved_devctl;      // saved PCI Express registers
  u16 saved_lnkctl;
  u16 saved_devctl2;
  u16 saved_lnkctl2;
};

inline constexpr u8 PCI_DEV_IGNORE_HOTPLUG = 0x1;
inline constexpr u32 pci_channel_io_normal = 1;

// The copy made by pci_store_saved_state: the header, then the four PCI
// Express registers in the record's order.
struct pci_saved_state {
  u32 config_space[16];
  u16 pcie[4];
};
static_assert(sizeof(pci_saved_state) == 72);

extern bus_type pci_bus_type;  // "pci"

inline u8 PCI_SLOT(u32 devfn) { return static_cast<u8>((devfn >> 3) & 0x1f); }
inline u8 PCI_FUNC(u32 devfn) { return static_cast<u8>(devfn & 7); }
inline u32 PCI_DEVFN(u32 slot, u32 func) { return ((slot & 0x1f) << 3) | (func & 7); }
inline pci_dev* to_pci_dev(device* d) {
  return reinterpret_cast<pci_dev*>(reinterpret_cast<char*>(d) - offsetof(pci_dev, dev));
}
inline const char* pci_name(const pci_dev* pdev) { return dev_name(&pdev->dev); }
inline void* pci_get_drvdata(pci_dev* pdev) { return pdev->dev.driver_data; }
inline void pci_set_drvdata(pci_dev* pdev, void* data) { pdev->dev.driver_data = data; }
inline bool pci_is_pcie(const pci_dev* pdev) { return pdev->pcie_cap != 0; }

// --- Start-up ---------------------------------------------------------------
// Builds the records of the bridges, display controllers and ISA bridges the
// OS lists and attaches the ACPI VFCT video BIOS images; always 0.
int pci_startup_scan();
// The bus record of a number, created on first use; null when out of memory.
pci_bus* pci_find_or_create_bus(u32 number);
// The bus record of a number if it exists.
pci_bus* pci_find_bus(int domain, u32 number);
// Walks the ACPI tables for the VFCT and attaches its images (part of the scan).
void pci_acpi_vfct_walk();

// --- Configuration access (0 or PCIBIOS_BAD_REGISTER_NUMBER) --------------------
int pci_bus_read_config_byte(pci_bus* bus, unsigned int devfn, int where, u8* val);
int pci_bus_read_config_word(pci_bus* bus, unsigned int devfn, int where, u16* val);
int pci_bus_read_config_dword(pci_bus* bus, unsigned int devfn, int where, u32* val);
int pci_bus_write_config_byte(pci_bus* bus, unsigned int devfn, int where, u8 val);
int pci_bus_write_config_word(pci_bus* bus, unsigned int devfn, int where, u16 val);
int pci_bus_write_config_dword(pci_bus* bus, unsigned int devfn, int where, u32 val);
int pci_read_config_byte(const pci_dev* dev, int where, u8* val);
int pci_read_config_word(const pci_dev* dev, int where, u16* val);
int pci_read_config_dword(const pci_dev* dev, int where, u32* val);
int pci_write_config_byte(const pci_dev* dev, int where, u8 val);
int pci_write_config_word(const pci_dev* dev, int where, u16 val);
int pci_write_config_dword(const pci_dev* dev, int where, u32 val);
// Capability offset, or 0.
u8 pci_find_capability(pci_dev* dev, int cap);
u8 pci_bus_find_capability(pci_bus* bus, unsigned int devfn, int cap);

// --- Lookup (no reference counting) ------------------------------------------
inline pci_dev* pci_dev_get(pci_dev* dev) { return dev; }
inline void pci_dev_put(pci_dev*) {}
// The next device after `from` (the first when null) in scan order whose
// vendor and device match (PCI_ANY_ID: any), or null.
pci_dev* pci_get_device(uint32_t vendor, uint32_t device, pci_dev* from);
inline pci_dev* pci_get_device(uint32_t vendor, uint32_t device) { return pci_get_device(vendor, device, nullptr); }
pci_dev* pci_get_class(u32 class_code, pci_dev* from);
// The device at (domain, bus, devfn), read and created when not yet known.
pci_dev* pci_get_domain_bus_and_slot(int domain, u32 bus, unsigned int devfn);
const pci_device_id* pci_match_id(const pci_device_id* ids, const pci_dev* dev);
int pci_dev_present(const pci_device_id* ids);

// --- Drivers and devices --------------------------------------------------------
// Registers a driver and probes the unbound devices its table matches (only
// the boot display when one of them holds the framebuffer); always 0.
int pci_register_driver(pci_driver* driver);
void pci_unregister_driver(pci_driver* driver);
[[nodiscard]] int pci_enable_device(pci_dev* dev);  // 0, or -5 for a BAR above 4 GB
int pci_enable_device_mem(pci_dev* dev);
inline int pcim_enable_device(pci_dev* dev) { return pci_enable_device(dev); }
void pci_disable_device(pci_dev* dev);
void pci_set_master(pci_dev* dev);
void pci_clear_master(pci_dev* dev);
int pci_set_power_state(pci_dev* dev, u32 state);
resource* __request_region(resource* parent, resource_size_t start, resource_size_t n, const char* name,
                           u32 flags);
void __release_region(resource* parent, resource_size_t start, resource_size_t n);

// Stubs with fixed answers.
int pci_reset_function(pci_dev* dev);                 // -25
int pci_wait_for_pending_transaction(pci_dev* dev);   // 1
int pci_enable_atomic_ops_to_root(pci_dev* dev, u32 cap_mask);  // -22
void pci_ignore_hotplug(pci_dev* dev);

// --- Saved state, PCI Express, ROM and BAR mappings ------------------------------
int pci_save_state(pci_dev* dev);  // 0
void pci_restore_state(pci_dev* dev);
pci_saved_state* pci_store_saved_state(pci_dev* dev);  // null when nothing is saved
int pci_load_saved_state(pci_dev* dev, pci_saved_state* state);
int pci_load_and_free_saved_state(pci_dev* dev, pci_saved_state** state);
bool pci_device_is_present(pci_dev* dev);

// 0, -22 without a PCI Express capability, or the accessor's error code.
int pcie_capability_read_word(pci_dev* dev, int pos, u16* val);
int pcie_capability_read_dword(pci_dev* dev, int pos, u32* val);
int pcie_capability_write_word(pci_dev* dev, int pos, u16 val);
int pcie_capability_write_dword(pci_dev* dev, int pos, u32 val);
int pcie_capability_clear_and_set_word(pci_dev* dev, int pos, u16 clear, u16 set);
int pcie_capability_clear_and_set_dword(pci_dev* dev, int pos, u32 clear, u32 set);
int pcie_get_mps(pci_dev* dev);
int pcie_get_readrq(pci_dev* dev);
int pcie_set_readrq(pci_dev* dev, int rq);
pci_bus_speed pcie_get_speed_cap(pci_dev* dev);
u32 pcie_get_width_cap(pci_dev* dev);
u32 pcie_bandwidth_available(pci_dev* dev, pci_dev** limiting_dev, pci_bus_speed* speed, u32* width);

void* pci_map_rom(pci_dev* dev, size_t* size);
void pci_unmap_rom(pci_dev* dev, void* rom);
void* pci_iomap_range(pci_dev* dev, int bar, unsigned long offset, unsigned long maxlen);
void* pci_iomap(pci_dev* dev, int bar, unsigned long maxlen);
void pci_iounmap(pci_dev* dev, void* addr);

}  // namespace orv
