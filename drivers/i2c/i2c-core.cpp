// The I2C core: adapter numbering and registration, transfers under the bus
// lock with quirk checks and retries, clients from board information, bus
// recovery by clocking SCL, and the subsystem's start-up and shut-down.
#include "drivers/i2c/i2c-core.h"

#include "include/kernel/idr.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"

namespace orv {

// Keeps adapters under their bus numbers and carries transfers to their algorithms. Registering
// reserves a number, fills in defaults, publishes the adapter in the number table and then creates
// the clients that board information names for that bus. A transfer holds the adapter's bus lock,
// passes the suspend and quirk checks, and is repeated while the algorithm answers -EAGAIN within
// the retry and time limits. Clients are separate allocations, freed by i2c_unregister_client.
// i2c_init has to run before adapters or drivers register.
constinit int system_state = SYSTEM_RUNNING;
// i2c_add_adapter hands out numbers from here upward. i2c_register_board_info raises it past each
// bus it describes, so a dynamic adapter does not land on a described number.
constinit int __i2c_first_dynamic_bus_num = 0;

namespace {

// Guards the number table and the reference counting in i2c_get_adapter and i2c_put_adapter.
DEFINE_MUTEX(core_lock);
// A number can be present with a null pointer: it is then reserved, while its adapter is being set
// up or taken down, and lookups find nothing.
constinit idr i2c_adapter_idr = IDR_INIT;
// Held for writing while entries are added to board_list and for reading while an adapter scans
// it.
constinit rw_semaphore board_lock = {0, nullptr, LIST_HEAD_INIT(board_lock.wait_list)};
constinit list_head board_list = LIST_HEAD_INIT(board_list);
// Set by i2c_init and cleared by i2c_exit; while it is false, adapters and drivers are refused
// with -EAGAIN.
constinit bool is_registered = false;

// One client to create when the adapter numbered busnum appears. It holds its own copy of the
// record, so the caller's array may go away after registration.
struct board_devinfo {
  list_head list;
  int busnum;
  i2c_board_info info;
};

// A resource record as board information carries it (32 bytes on both
// pointer sizes): start, end, name, flags and the rest unused here.
struct board_resource {
  u64 start;
  u64 end;
  u32 name;
  u32 flags;
  u32 spare[2];
};
// The records are reached by casting a pointer and indexing, so another size would put every entry
// after the first in the wrong place.
static_assert(sizeof(board_resource) == 32);
constexpr u32 kResourceTypeIrq = 0x400;

// --- default bus locking ---------------------------------------------------

void default_lock_bus(i2c_adapter* adap, unsigned int) { rt_mutex_lock(&adap->bus_lock); }
// Does not wait. The flags are ignored in all three operations, so a segment lock and a full bus
// lock are the same mutex.
int default_trylock_bus(i2c_adapter* adap, unsigned int) { return rt_mutex_trylock(&adap->bus_lock); }
void default_unlock_bus(i2c_adapter* adap, unsigned int) { rt_mutex_unlock(&adap->bus_lock); }

// Installed by registration only when the adapter brings no lock operations of its own.
constexpr i2c_lock_operations kDefaultLockOps = {
    .lock_bus = default_lock_bus,
    .trylock_bus = default_trylock_bus,
    .unlock_bus = default_unlock_bus,
};

// The adapter belongs to its bus driver, so nothing is freed here; the completion tells
// i2c_del_adapter that the device is done.
void adapter_release(device* dev) {
  i2c_adapter* adap = container_of(dev, i2c_adapter, dev);
  complete(&adap->dev_released);
}

// The name is freed first because the pointer to it lives inside the client.
void client_release(device* dev) {
  i2c_client* client = container_of(dev, i2c_client, dev);
  kfree(client->dev.kobj.name);
  kfree(client);
}

// Declared ahead because the bus table below needs these hooks before their bodies appear.
int i2c_device_match(device* dev, device_driver* drv);
int i2c_device_probe(device* dev);
void i2c_device_remove(device* dev);
void i2c_device_shutdown(device* dev);

// Reads the processor's interrupt flag: a clear bit means that interrupts are masked.
bool irqs_masked() { return (cpu::save_flags() & cpu::kFlagsIF) == 0; }

}  // namespace

const bus_type i2c_bus_type = {.name = "i2c",
                               .match = i2c_device_match,
                               .probe = i2c_device_probe,
                               .remove = i2c_device_remove,
                               .shutdown = i2c_device_shutdown};
// The address of this record also identifies a device as an adapter: i2c_verify_adapter compares
// pointers, so there must be just one of it.
const device_type i2c_adapter_type = {.name = "i2c_adapter", .groups = nullptr, .release = adapter_release};
const device_type i2c_client_type = {.name = "i2c_client", .groups = nullptr, .release = client_release};

namespace {

// The dummy driver that binds clients reserving an address.
constexpr i2c_device_id kDummyIds[] = {{"dummy", 0}, {"smbus_host_notify", 0}, {"", 0}};
// Accepts every client, as such a client only has to exist to hold its address.
int dummy_probe(i2c_client*, const i2c_device_id*) { return 0; }
void dummy_remove(i2c_client*) {}
constinit i2c_driver dummy_driver = {
    .class_ = 0,
    .probe = dummy_probe,
    .remove = dummy_remove,
    .probe_new = nullptr,
    .shutdown = nullptr,
    .alert = nullptr,
    .command = nullptr,
    .driver = {"dummy"},
    .id_table = kDummyIds,
    .detect = nullptr,
    .address_list = nullptr,
    .clients = LIST_HEAD_INIT(dummy_driver.clients),
};

// Names are compared in full, and the table must end with an empty name, which stops the loop. A
// null table or client matches nothing.
const i2c_device_id* match_id(const i2c_device_id* id, const i2c_client* client) {
  if (!id || !client) return nullptr;
  for (; id->name[0]; ++id)
    if (strcmp(client->name, id->name) == 0) return id;
  return nullptr;
}

// Returns 1 for a match by name in the driver's table and 0 otherwise, also for adapters, which
// sit on the same bus type but are not clients.
int i2c_device_match(device* dev, device_driver* drv) {
  i2c_client* client = i2c_verify_client(dev);
  if (!client) return 0;
  const i2c_driver* driver = container_of(drv, i2c_driver, driver);
  return match_id(driver->id_table, client) != nullptr;
}

// Null while no driver is bound, which the callers use to tell a bound client from an unbound one.
i2c_driver* client_driver(const i2c_client* client) {
  return client->dev.driver ? container_of(client->dev.driver, i2c_driver, driver) : nullptr;
}

// A bound driver probes inside a managed-resource group of its own, so a
// failed probe or a removal gives back exactly what the driver took.
int i2c_device_probe(device* dev) {
  i2c_client* client = i2c_verify_client(dev);
  if (!client) return 0;
  // Started afresh from init_irq at each probe, since removal clears irq; a zero or negative
  // number means no interrupt.
  client->irq = client->init_irq > 0 ? client->init_irq : 0;
  i2c_driver* driver = client_driver(client);
  if (!driver || !driver->id_table) return -ENODEV;
  client->devres_group_id = devres_open_group(&client->dev, nullptr, GFP_KERNEL);
  if (!client->devres_group_id) return -ENOMEM;
  // probe_new is preferred. The older probe also gets the matching table entry, and a driver with
  // neither fails with -EINVAL.
  const int status = driver->probe_new ? driver->probe_new(client)
                                       : driver->probe ? driver->probe(client, match_id(driver->id_table, client))
                                                       : -EINVAL;
  if (status) {
    devres_release_group(&client->dev, client->devres_group_id);
    // Cleared so that a later removal does not release the same group again.
    client->devres_group_id = nullptr;
  }
  return status;
}

void i2c_device_remove(device* dev) {
  i2c_client* client = i2c_verify_client(dev);
  if (!client) return;
  i2c_driver* driver = client_driver(client);
  // The driver's own hook runs first, while its managed resources are still there to be used.
  if (driver && driver->remove) driver->remove(client);
  if (client->devres_group_id) devres_release_group(&client->dev, client->devres_group_id);
  client->devres_group_id = nullptr;
  client->irq = 0;
}

// Without a shutdown hook the client's interrupt is at least switched off, so the device cannot
// raise it while the system goes down.
void i2c_device_shutdown(device* dev) {
  i2c_client* client = i2c_verify_client(dev);
  if (!client || !dev->driver) return;
  i2c_driver* driver = client_driver(client);
  if (driver->shutdown)
    driver->shutdown(client);
  else if (client->irq > 0)
    disable_irq(static_cast<unsigned>(client->irq));
}

}  // namespace

// Both conditions count: masked interrupts in a running system do not select atomic mode, nor does
// a shutdown that can still sleep.
bool i2c_in_atomic_xfer_mode() { return system_state > SYSTEM_RUNNING && irqs_masked(); }

// Turns a device into its client, or null for a null device or one of another type. The type is
// checked before container_of, which would otherwise yield a pointer to something else.
i2c_client* i2c_verify_client(device* dev) {
  return dev && dev->type == &i2c_client_type ? container_of(dev, i2c_client, dev) : nullptr;
}
i2c_adapter* i2c_verify_adapter(device* dev) {
  return dev && dev->type == &i2c_adapter_type ? container_of(dev, i2c_adapter, dev) : nullptr;
}

// Folds the ten-bit and slave flags into unused address bits, so that a ten-bit client and a
// seven-bit one at the same address get different names and numbers.
unsigned short i2c_encode_flags_to_addr(const i2c_client* client) {
  unsigned short addr = client->addr;
  if (client->flags & I2C_CLIENT_TEN) addr |= I2C_ADDR_OFFSET_TEN_BIT;
  if (client->flags & I2C_CLIENT_SLAVE) addr |= I2C_ADDR_OFFSET_SLAVE;
  return addr;
}

// Leaves out the ranges that the I2C standard reserves: 0x08 to 0x77 pass. Used for scanning,
// where probing a reserved address would be wrong.
int i2c_check_7bit_addr_validity_strict(unsigned short addr) {
  return (addr < 0x08 || addr > 0x77) ? -EINVAL : 0;
}

namespace {

// Looser than the strict check: seven-bit clients may use 0x01 to 0x7f, reserved addresses
// included, and ten-bit ones anything up to 0x3ff.
int check_addr_validity(unsigned int addr, unsigned short flags) {
  if (flags & I2C_CLIENT_TEN) {
    if (addr > 0x3ff) return -EINVAL;
  } else if (addr == 0x00 || addr > 0x7f) {
    return -EINVAL;
  }
  return 0;
}

// Marks a 7-bit address as being instantiated: false when it already was.
bool lock_addr(i2c_adapter* adap, unsigned short addr, unsigned short flags) {
  // The bitmap covers seven-bit addresses only, so ten-bit ones pass unmarked.
  if (flags & I2C_CLIENT_TEN) return true;
  irq_masked masked;
  // Address 0x50 is 80, which is bit 16 of word 2. The address must have been checked first: up to
  // 0x7f the index stays at 3 or below.
  u32& word = adap->addrs_in_instantiation[addr / 32];
  const u32 bit = 1u << (addr % 32);
  if (word & bit) return false;
  word |= bit;
  return true;
}

// Must get the same address and flags as lock_addr; for a ten-bit address both do nothing.
void unlock_addr(i2c_adapter* adap, unsigned short addr, unsigned short flags) {
  if (flags & I2C_CLIENT_TEN) return;
  irq_masked masked;
  adap->addrs_in_instantiation[addr / 32] &= ~(1u << (addr % 32));
}

// Clearing the pointer makes a second call harmless, as freeing null does nothing.
void free_device_name(device* dev) {
  kfree(dev->kobj.name);
  dev->kobj.name = nullptr;
}

}  // namespace

// --- clients -------------------------------------------------------------------

i2c_client* i2c_new_client(i2c_adapter* adap, const i2c_board_info* info) {
  auto* client = static_cast<i2c_client*>(kzalloc(sizeof(i2c_client), GFP_KERNEL));
  // Failures come back as error pointers, not as null, so callers test with IS_ERR.
  if (!client) return ERR_PTR<i2c_client>(-ENOMEM);
  client->adapter = adap;
  client->dev.platform_data = info->platform_data;
  client->flags = info->flags;
  client->addr = info->addr;
  client->init_irq = info->irq;
  // An explicit interrupt number wins; the resources are searched only without one.
  if (!client->init_irq && info->resources) {
    const auto* res = reinterpret_cast<const board_resource*>(info->resources);
    for (unsigned int i = 0; i < info->num_resources; ++i) {
      // Only the first interrupt resource is looked at, and the break below ends the search even
      // if it is not used.
      if ((res[i].flags & 0x1f00) != kResourceTypeIrq) continue;
      // With trigger bits the interrupt-data lookup finds nothing here.
      if ((res[i].flags & 0xff) == 0) client->init_irq = static_cast<int>(res[i].start);
      break;
    }
  }
  // A type name too long for the field is cut, and the result is still terminated.
  strscpy(client->name, info->type, sizeof(client->name));

  // Has to come before lock_addr, which uses the address as an index into its bitmap.
  int status = check_addr_validity(client->addr, client->flags);
  if (status) {
    dev_err(&adap->dev, "Invalid %d-bit I2C address 0x%02hx\n", (client->flags & I2C_CLIENT_TEN) ? 10 : 7,
            client->addr);
    kfree(client);
    return ERR_PTR<i2c_client>(status);
  }
  // Fails only while another client at this address is being built, since the mark is taken off
  // when the build ends.
  if (!lock_addr(adap, client->addr, client->flags)) {
    kfree(client);
    return ERR_PTR<i2c_client>(-EBUSY);
  }
  // The adapter keeps no list of its child clients, so the busy check finds
  // none.
  // The record is registered by hand (the adapter keeps no child list), but
  // a driver bound to it needs its managed-resource list and lock.
  INIT_LIST_HEAD(&client->dev.devres_head);
  mutex_init(&client->dev.mutex, "&dev->mutex");
  client->dev.parent = &adap->dev;
  client->dev.bus = &i2c_bus_type;
  client->dev.type = &i2c_client_type;
  // Without a given name, the bus number and the encoded address make one: address 0x50 on bus 1
  // gives "1-0050".
  char* name = info->dev_name ? kasprintf(GFP_KERNEL, "i2c-%s", info->dev_name)
                              : kasprintf(GFP_KERNEL, "%d-%04x", adap->nr, i2c_encode_flags_to_addr(client));
  if (!name) {
    status = -ENOMEM;
    dev_err(&adap->dev, "Failed to register i2c client %s at 0x%02x (%d)\n", client->name, client->addr, status);
    unlock_addr(adap, client->addr, client->flags);
    kfree(client);
    return ERR_PTR<i2c_client>(status);
  }
  // From here the client owns the string, and client_release frees it.
  client->dev.kobj.name = name;
  kref_init(&client->dev.kobj.kref);
  client->dev.kobj.state = 3;
  unlock_addr(adap, client->addr, client->flags);
  return client;
}

// Takes null and error pointers too, so the result of a failed creation can be passed in without a
// test.
void i2c_unregister_client(i2c_client* client) {
  if (IS_ERR_OR_NULL(client)) return;
  client_release(&client->dev);
}

// The type "dummy" is in kDummyIds, so the client matches the dummy driver and merely holds its
// address.
i2c_client* i2c_new_dummy_device(i2c_adapter* adap, u16 address) {
  i2c_board_info info = {};
  strscpy(info.type, "dummy", sizeof(info.type));
  info.addr = address;
  return i2c_new_client(adap, &info);
}

// The address 0x0c is the alert response address of SMBus. setup is kept as a pointer, not copied,
// so it has to outlive the client.
i2c_client* i2c_new_smbus_alert_device(i2c_adapter* adap, i2c_smbus_alert_setup* setup) {
  i2c_board_info info = {};
  strscpy(info.type, "smbus_alert", sizeof(info.type));
  info.addr = 0x0c;
  info.platform_data = setup;
  return i2c_new_client(adap, &info);
}

i2c_client* i2c_new_ancillary_device(i2c_client* client, const char* name, u16 default_addr) {
  (void)name;  // firmware address tables do not exist here
  // The client lands on the same adapter as the main one, at the default address whatever the name
  // says.
  return i2c_new_dummy_device(client->adapter, default_addr);
}

namespace {

// Tells whether anything answers at an address: 1 if so, 0 if not or if no method is supported.
// The quick write is kept away from 0x30 to 0x37 and 0x50 to 0x5f, so those are probed by reading
// a byte, as is any address on an adapter without quick commands.
int default_probe(i2c_adapter* adap, unsigned short addr) {
  i2c_smbus_data dummy;
  int err;
  if (addr == 0x73 && (adap->class_ & 0x1) && i2c_check_functionality(adap, I2C_FUNC_SMBUS_READ_BYTE_DATA))
    err = i2c_smbus_xfer(adap, addr, 0, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, &dummy);
  else if (!((addr & ~0x07) == 0x30 || (addr & ~0x0f) == 0x50) && i2c_check_functionality(adap, I2C_FUNC_SMBUS_QUICK))
    err = i2c_smbus_xfer(adap, addr, 0, I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, nullptr);
  else if (i2c_check_functionality(adap, I2C_FUNC_SMBUS_READ_BYTE))
    err = i2c_smbus_xfer(adap, addr, 0, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &dummy);
  else {
    dev_warn(&adap->dev, "No suitable probing method supported for address 0x%02X\n", addr);
    err = -EOPNOTSUPP;
  }
  return err >= 0;
}

}  // namespace

i2c_client* i2c_new_scanned_device(i2c_adapter* adap, const i2c_board_info* info, const unsigned short* addr_list,
                                   int (*probe)(i2c_adapter* adap, unsigned short addr)) {
  // A null probe selects the built-in method.
  if (!probe) probe = default_probe;
  int i = 0;
  // The list must end with I2C_CLIENT_END. The first address that answers wins, and invalid ones
  // are skipped with a warning rather than ending the scan.
  for (; addr_list[i] != I2C_CLIENT_END; ++i) {
    if (i2c_check_7bit_addr_validity_strict(addr_list[i]) < 0) {
      dev_warn(&adap->dev, "Invalid 7-bit address 0x%02x\n", addr_list[i]);
      continue;
    }
    if (probe(adap, addr_list[i])) break;
  }
  // Standing on the end mark means that no address answered.
  if (addr_list[i] == I2C_CLIENT_END) return ERR_PTR<i2c_client>(-ENODEV);
  // Works on a copy, so the caller's record keeps its own address.
  i2c_board_info found = *info;
  found.addr = addr_list[i];
  return i2c_new_client(adap, &found);
}

// For devices that should be probed by a quick read instead of a write; meant to be passed to
// i2c_new_scanned_device.
int i2c_probe_func_quick_read(i2c_adapter* adap, unsigned short addr) {
  return i2c_smbus_xfer(adap, addr, 0, I2C_SMBUS_READ, 0, I2C_SMBUS_QUICK, nullptr) >= 0;
}

int i2c_get_device_id(const i2c_client* client, i2c_device_identity* id) {
  i2c_adapter* adap = client->adapter;
  if (!i2c_check_functionality(adap, I2C_FUNC_SMBUS_READ_I2C_BLOCK)) return -EOPNOTSUPP;
  i2c_smbus_data raw = {};
  // Asks for three bytes, which arrive in block[1] to block[3]. The client's own address goes out
  // as the command byte, shifted left by one.
  raw.block[0] = 3;
  const int ret = i2c_smbus_xfer(adap, 0x7c, 0, I2C_SMBUS_READ, static_cast<u8>(client->addr << 1),
                                 I2C_SMBUS_I2C_BLOCK_DATA, &raw);
  if (ret) return ret;
  // The 24 bits split into 12 for the manufacturer, 9 for the part and 3 for the revision. The
  // bytes 0x00, 0x52, 0x49 give manufacturer 5, part 73 (2 * 32 + 9) and revision 1.
  id->manufacturer_id = static_cast<u16>((raw.block[1] << 4) | (raw.block[2] >> 4));
  id->part_id = static_cast<u16>(((raw.block[2] & 0xf) << 5) | (raw.block[3] >> 3));
  id->die_revision = raw.block[3] & 0x7;
  return 0;
}

// Returns 0 without a driver and without a match, so a table entry whose data is 0 cannot be told
// apart from these.
unsigned long i2c_get_match_data(const i2c_client* client) {
  const i2c_driver* driver = client ? client_driver(client) : nullptr;
  if (!driver) return 0;
  const i2c_device_id* match = match_id(driver->id_table, client);
  return match ? match->driver_data : 0;
}

// --- board information ---------------------------------------------------------

int i2c_register_board_info(int busnum, const i2c_board_info* info, unsigned int len) {
  down_write(&board_lock);
  // Describing bus 3 moves the first dynamic number to 4; a lower bus number leaves it as it is.
  if (busnum >= __i2c_first_dynamic_bus_num) __i2c_first_dynamic_bus_num = busnum + 1;
  int status = 0;
  for (unsigned int i = 0; i < len; ++i, ++info) {
    auto* devinfo = static_cast<board_devinfo*>(kzalloc(sizeof(board_devinfo), GFP_KERNEL));
    if (!devinfo) {
      pr_debug("i2c-core: can't register boardinfo!\n");
      status = -ENOMEM;
      // Entries added before the failure stay on the list and are still used, although the caller
      // gets an error.
      break;
    }
    devinfo->busnum = busnum;
    // Copies the record itself; what dev_name and platform_data point at is shared and has to stay
    // valid.
    devinfo->info = *info;
    if (info->resources && info->num_resources) {
      // The resources are copied as well, since clients are created from them later, when an
      // adapter with this number appears.
      void* res = kmemdup(info->resources, info->num_resources * sizeof(board_resource), GFP_KERNEL);
      if (!res) {
        kfree(devinfo);
        status = -ENOMEM;
        break;
      }
      devinfo->info.resources = static_cast<const resource*>(res);
    }
    list_add_tail(&devinfo->list, &board_list);
  }
  up_write(&board_lock);
  return status;
}

// --- adapters --------------------------------------------------------------------

namespace {

// Creates the listed clients of this bus. One that fails is reported and does not keep the others
// from being created.
void scan_static_board_info(i2c_adapter* adap) {
  down_read(&board_lock);
  for (list_head* pos = board_list.next; pos != &board_list; pos = pos->next) {
    board_devinfo* devinfo = container_of(pos, board_devinfo, list);
    if (devinfo->busnum == adap->nr && IS_ERR(i2c_new_client(adap, &devinfo->info)))
      dev_err(&adap->dev, "Can't create device at 0x%02x\n", devinfo->info.addr);
  }
  up_read(&board_lock);
}

// Checks the recovery hooks and drops the whole record if they cannot work; i2c_recover_bus then
// answers -EBUSY instead of calling a missing hook.
void init_recovery(i2c_adapter* adap) {
  i2c_bus_recovery_info* bri = adap->bus_recovery_info;
  if (!bri) return;
  // The pin states are usable only as a complete set, so one missing part discards both.
  if (!bri->pinctrl || !bri->pins_default || !bri->pins_gpio) {
    bri->pins_default = nullptr;
    bri->pins_gpio = nullptr;
  } else {
    dev_info(&adap->dev, "using pinctrl states for GPIO recovery");
  }
  if ((!bri->recover_bus || bri->recover_bus == i2c_generic_scl_recovery) && !bri->sda_gpiod) {
    // The generic GPIO set-up: no GPIO lines exist, it only waits.
    udelay(10);
    udelay(10);
  }
  const char* err_str = nullptr;
  if (!bri->recover_bus) {
    adap->bus_recovery_info = nullptr;
    return;
  }
  if (bri->recover_bus == i2c_generic_scl_recovery) {
    // Generic recovery has to drive SCL and read it back, since it toggles the clock and checks
    // for a stuck line.
    if (!bri->set_scl || !bri->get_scl)
      err_str = "no {get|set}_scl() found";
    else if (!bri->set_sda && !bri->get_sda)
      err_str = "either get_sda() or set_sda() needed";
  }
  if (err_str) {
    dev_err(&adap->dev, "Not using recovery: %s\n", err_str);
    adap->bus_recovery_info = nullptr;
  }
}

// Expects adap->nr to be reserved in the number table already. The checks come first, then the
// fields others rely on, and only then is the adapter made visible; on an error the caller gives
// the number back.
int i2c_register_adapter_locked_number(i2c_adapter* adap) {
  if (!is_registered) {
    WARN_ON(true);
    return -EAGAIN;
  }
  if (!adap->name[0]) {
    WARN(true, "i2c adapter has no name");
    return -EINVAL;
  }
  if (!adap->algo) {
    pr_err("i2c-core: adapter '%s': no algo supplied!\n", adap->name);
    return -EINVAL;
  }
  if (!adap->lock_ops) adap->lock_ops = &kDefaultLockOps;
  adap->locked_flags = 0;
  rt_mutex_init(&adap->bus_lock);
  rt_mutex_init(&adap->mux_lock);
  mutex_init(&adap->userspace_clients_lock, "&adap->userspace_clients_lock");
  INIT_LIST_HEAD(&adap->userspace_clients);
  // A time-out left at zero becomes one second.
  if (adap->timeout == 0) adap->timeout = HZ;

  if (adap->algo->functionality && (adap->algo->functionality(adap) & I2C_FUNC_SMBUS_HOST_NOTIFY)) {
    // This system has no interrupt domains.
    const int res = -ENOMEM;
    pr_err("i2c-core: adapter '%s': can't create Host Notify IRQs (%d)\n", adap->name, res);
    return res;
  }

  char* name = kasprintf(GFP_KERNEL, "i2c-%d", adap->nr);
  if (!name) {
    pr_err("i2c-core: adapter '%s': can't register device (%d)\n", adap->name, -ENOMEM);
    return -ENOMEM;
  }
  adap->dev.kobj.name = name;
  kref_init(&adap->dev.kobj.kref);
  adap->dev.kobj.state = 3;
  adap->dev.bus = &i2c_bus_type;
  adap->dev.type = &i2c_adapter_type;
  init_completion(&adap->dev_released);
  mutex_lock(&core_lock);
  // Replaces the null placeholder, and from here i2c_get_adapter can find the adapter. The locks,
  // the name and the reference count must therefore be ready before this.
  idr_replace(&i2c_adapter_idr, adap, adap->nr);
  mutex_unlock(&core_lock);

  init_recovery(adap);
  // Described buses lie below the first dynamic number, so for the others the scan would find
  // nothing.
  if (adap->nr < __i2c_first_dynamic_bus_num) scan_static_board_info(adap);
  return 0;
}

// Registers an adapter whose number is reserved; a refused adapter gives its
// number back, so a bus driver that corrects its record and tries again
// finds the number free.
int i2c_register_adapter(i2c_adapter* adap) {
  const int ret = i2c_register_adapter_locked_number(adap);
  if (ret) {
    mutex_lock(&core_lock);
    idr_remove(&i2c_adapter_idr, adap->nr);
    mutex_unlock(&core_lock);
  }
  return ret;
}

// The number is reserved with a null pointer first, so that no one else can take it while the
// adapter is being set up.
int add_adapter_in_range(i2c_adapter* adap, int start, int end) {
  mutex_lock(&core_lock);
  int id = idr_alloc(&i2c_adapter_idr, nullptr, start, end, GFP_KERNEL);
  mutex_unlock(&core_lock);
  // For a one-number range, no space left means that the number is in use, hence -EBUSY.
  if (WARN(id < 0, "couldn't get idr")) return id == -ENOSPC ? -EBUSY : id;
  adap->nr = id;
  return i2c_register_adapter(adap);
}

}  // namespace

int i2c_add_adapter(i2c_adapter* adap) {
  mutex_lock(&core_lock);
  // An end of 0 sets no upper limit.
  int id = idr_alloc(&i2c_adapter_idr, nullptr, __i2c_first_dynamic_bus_num, 0, GFP_KERNEL);
  mutex_unlock(&core_lock);
  if (WARN(id < 0, "couldn't get idr")) return id;
  adap->nr = id;
  return i2c_register_adapter(adap);
}

// A number of -1 asks for a dynamic one and other negative values are refused. Otherwise the range
// has a single number: 5 searches from 5 up to but not including 6.
int i2c_add_numbered_adapter(i2c_adapter* adap) {
  if (adap->nr == -1) return i2c_add_adapter(adap);
  if (adap->nr < 0) return -EINVAL;
  return add_adapter_in_range(adap, adap->nr, adap->nr + 1);
}

void i2c_del_adapter(i2c_adapter* adap) {
  mutex_lock(&core_lock);
  i2c_adapter* found = static_cast<i2c_adapter*>(idr_find(&i2c_adapter_idr, adap->nr));
  mutex_unlock(&core_lock);
  // Guards against an adapter that was never registered or is already deleted: its entry is then
  // missing, null or another adapter's.
  if (found != adap) {
    pr_debug("i2c-core: attempting to delete unregistered adapter [%s]\n", adap->name);
    return;
  }
  mutex_lock(&core_lock);
  // Hides the adapter from new lookups but keeps its number reserved until the teardown is over,
  // so another adapter cannot take it meanwhile.
  idr_replace(&i2c_adapter_idr, nullptr, adap->nr);
  mutex_unlock(&core_lock);

  mutex_lock(&adap->userspace_clients_lock);
  for (list_head* pos = adap->userspace_clients.next; pos != &adap->userspace_clients;) {
    i2c_client* client = container_of(pos, i2c_client, detected);
    // The next position is read before the client is freed, because the list link lies inside the
    // client.
    pos = pos->next;
        list_del(&client->detected);
    i2c_unregister_client(client);
  }
  mutex_unlock(&adap->userspace_clients_lock);

  // The device release completes the release completion.
  adapter_release(&adap->dev);
  // Returns at once, as the call above has already completed it.
  wait_for_completion(&adap->dev_released);
  free_device_name(&adap->dev);

  mutex_lock(&core_lock);
  idr_remove(&i2c_adapter_idr, adap->nr);
  mutex_unlock(&core_lock);
  // Clears the device part so that the same record can be registered again. The name has to be
  // freed before this, or its pointer would be lost.
  memset(&adap->dev, 0, sizeof(adap->dev));
}

i2c_adapter* i2c_get_adapter(int nr) {
  mutex_lock(&core_lock);
  // A negative number finds nothing, and neither does one that is only reserved.
  i2c_adapter* adapter = nr >= 0 ? static_cast<i2c_adapter*>(idr_find(&i2c_adapter_idr, nr)) : nullptr;
  // Counted under the lock, so that the adapter cannot be taken out of the table between the
  // lookup and the count.
  if (adapter) kref_get(&adapter->dev.kobj.kref);
  mutex_unlock(&core_lock);
  return adapter;
}

// Only lowers the count; nothing is released here, as the teardown belongs to i2c_del_adapter.
// Null is accepted, so the result of a failed lookup can be passed in.
void i2c_put_adapter(i2c_adapter* adap) {
  if (!adap) return;
  mutex_lock(&core_lock);
  refcount_dec(&adap->dev.kobj.kref.refcount);
  mutex_unlock(&core_lock);
}

// --- transfers -------------------------------------------------------------------

namespace {

// Shared by all adapters, so a client that repeats a refused transfer cannot flood the log.
DEFINE_RATELIMIT_STATE(quirk_rs, 500, 10);

// Returns the error even when the message itself is suppressed.
int i2c_quirk_error(i2c_adapter* adap, const i2c_msg* msg, const char* err_msg) {
  if (ratelimit_allow(&quirk_rs, "i2c_quirk_error"))
    dev_err(&adap->dev, "adapter quirk: %s (addr 0x%04x, size %u, %s)\n", err_msg, msg->addr, msg->len,
            (msg->flags & I2C_M_RD) ? "read" : "write");
  return -EOPNOTSUPP;
}

// Compares a transfer with the limits of the controller and refuses it before anything reaches the
// bus. A limit of zero means no limit.
int i2c_check_for_quirks(i2c_adapter* adap, const i2c_msg* msgs, int num) {
  const i2c_adapter_quirks* q = adap->quirks;
  int max_num = q->max_num_msgs;
  bool do_len_check = true;
  if (q->flags & I2C_AQ_COMB) {
    // A combining controller takes at most two messages, whatever max_num_msgs says.
    max_num = 2;
    if (num == 2) {
      const bool first_read = msgs[0].flags & I2C_M_RD;
      const bool second_read = msgs[1].flags & I2C_M_RD;
      if ((q->flags & I2C_AQ_COMB_WRITE_FIRST) && first_read)
        return i2c_quirk_error(adap, &msgs[0], "1st comb msg must be write");
      if ((q->flags & I2C_AQ_COMB_READ_SECOND) && !second_read)
        return i2c_quirk_error(adap, &msgs[1], "2nd comb msg must be read");
      if ((q->flags & I2C_AQ_COMB_SAME_ADDR) && msgs[0].addr != msgs[1].addr)
        return i2c_quirk_error(adap, &msgs[0], "comb msg only to same addr");
      if (q->max_comb_1st_msg_len && msgs[0].len > q->max_comb_1st_msg_len)
        return i2c_quirk_error(adap, &msgs[0], "msg too long");
      if (q->max_comb_2nd_msg_len && msgs[1].len > q->max_comb_2nd_msg_len)
        return i2c_quirk_error(adap, &msgs[1], "msg too long");
      // A pair has limits of its own for each message, so the general length limits are skipped; a
      // single message still gets them.
      do_len_check = false;
    }
  }
  if (max_num && num > max_num) return i2c_quirk_error(adap, &msgs[0], "too many messages");
  for (int i = 0; i < num; ++i) {
    const u16 len = msgs[i].len;
    if (msgs[i].flags & I2C_M_RD) {
      // With max_read_len 32, a read of 32 bytes passes and one of 33 is refused.
      if (do_len_check && q->max_read_len && len > q->max_read_len)
        return i2c_quirk_error(adap, &msgs[i], "msg too long");
      if ((q->flags & I2C_AQ_NO_ZERO_LEN_READ) && len == 0)
        return i2c_quirk_error(adap, &msgs[i], "no zero length");
    } else {
      if (do_len_check && q->max_write_len && len > q->max_write_len)
        return i2c_quirk_error(adap, &msgs[i], "msg too long");
      if ((q->flags & I2C_AQ_NO_ZERO_LEN_WRITE) && len == 0)
        return i2c_quirk_error(adap, &msgs[i], "no zero length");
    }
  }
  return 0;
}

}  // namespace

// A suspended adapter refuses transfers; the first refusal is reported.
int i2c_check_suspended(i2c_adapter* adap) {
  if (!(adap->locked_flags & (1ul << I2C_ALF_IS_SUSPENDED))) return 0;
  if (!(adap->locked_flags & (1ul << I2C_ALF_SUSPEND_REPORTED))) {
    // Keeps later refusals quiet while the flag stays set.
    adap->locked_flags |= 1ul << I2C_ALF_SUSPEND_REPORTED;
    printk(KERN_WARNING "%s %s: Transfer while suspended\n", dev_driver_string(&adap->dev), dev_name(&adap->dev));
  }
  return -ESHUTDOWN;
}

// The caller must hold the bus lock; i2c_transfer is the variant that takes it. Returns what the
// algorithm returns, for bit_xfer the number of messages done.
int __i2c_transfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  if (!adap->algo->master_xfer) return -EOPNOTSUPP;
  if (WARN_ON(!msgs || num < 1)) return -EINVAL;
  int ret = i2c_check_suspended(adap);
  if (ret) return ret;
  if (adap->quirks && i2c_check_for_quirks(adap, msgs, num)) return -EOPNOTSUPP;

  const bool atomic = i2c_in_atomic_xfer_mode();
  jiffies_update();
  const u32 orig_jiffies = jiffies;
  // Only -EAGAIN leads to another attempt. With retries at 3 there are up to four, fewer if the
  // adapter's time-out passes first.
  for (int attempt = 0; attempt <= adap->retries; ++attempt) {
    // Without an atomic handler the ordinary one is used in atomic mode too.
    if (atomic && adap->algo->master_xfer_atomic)
      ret = adap->algo->master_xfer_atomic(adap, msgs, num);
    else
      ret = adap->algo->master_xfer(adap, msgs, num);
    if (ret != -EAGAIN) break;
    jiffies_update();
    if (time_after(jiffies, orig_jiffies + static_cast<u32>(adap->timeout))) break;
  }
  return ret;
}

// Takes the bus for a transfer: tried only in atomic mode.
int __i2c_lock_bus_helper(i2c_adapter* adap) {
  if (i2c_in_atomic_xfer_mode()) {
    if (!adap->algo->master_xfer_atomic && !adap->algo->smbus_xfer_atomic)
      dev_warn(&adap->dev, "No atomic I2C transfer handler for '%s'\n", dev_name(&adap->dev));
    // Sleeping is impossible in atomic mode, so a held bus gives -EAGAIN instead of a wait.
    if (!i2c_trylock_bus(adap, I2C_LOCK_SEGMENT)) return -EAGAIN;
  } else {
    i2c_lock_bus(adap, I2C_LOCK_SEGMENT);
  }
  return 0;
}

int i2c_transfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  // Tested before locking, so that an adapter which only handles SMBus is refused without waiting
  // for the bus.
  if (!adap->algo->master_xfer) {
    return -EOPNOTSUPP;
  }
  int ret = __i2c_lock_bus_helper(adap);
  if (ret) return ret;
  ret = __i2c_transfer(adap, msgs, num);
  i2c_unlock_bus(adap, I2C_LOCK_SEGMENT);
  return ret;
}

// Wraps one buffer in a single message and turns the message count back into a byte count: 1
// becomes count, while errors pass through. The length field has 16 bits, so count must not exceed
// 65535.
int i2c_transfer_buffer_flags(const i2c_client* client, char* buf, int count, u16 flags) {
  i2c_msg msg = {
      .addr = client->addr,
      .flags = static_cast<u16>(flags | (client->flags & I2C_M_TEN)),
      .len = static_cast<u16>(count),
      .buf = reinterpret_cast<u8*>(buf),
  };
  const int ret = i2c_transfer(client->adapter, &msg, 1);
  return ret == 1 ? count : ret;
}

// --- bus recovery --------------------------------------------------------------

int i2c_recover_bus(i2c_adapter* adap) {
  if (!adap->bus_recovery_info) return -EBUSY;
  return adap->bus_recovery_info->recover_bus(adap);
}

namespace {

// Nine clocks let a slave that was interrupted in mid-byte finish its eight bits and the
// acknowledge.
constexpr int kRecoveryClockCount = 9;

// Waits a half of the 5 us half-period in nanoseconds.
void wait_half_step() { ndelay(2500); }

int get_bus_free(i2c_adapter* adap) {
  i2c_bus_recovery_info* bri = adap->bus_recovery_info;
  if (bri->get_bus_free) return bri->get_bus_free(adap);
  if (bri->get_sda) return bri->get_sda(adap) ? 0 : -EBUSY;
  return 0;
}

}  // namespace

// Toggles SCL until the bus is reported free or the clocks run out. The hooks were checked by
// init_recovery, so set_scl and get_scl are called without a test.
int i2c_generic_scl_recovery(i2c_adapter* adap) {
  i2c_bus_recovery_info* bri = adap->bus_recovery_info;
  if (bri->prepare_recovery) bri->prepare_recovery(adap);
  // Start with SCL high so that the first toggle is a falling edge.
  int val = 1;
  bri->set_scl(adap, val);
  udelay(5);
  if (bri->set_sda) bri->set_sda(adap, val);
  wait_half_step();

  int ret = 0;
  // Each pass is one edge, so 18 passes make nine clocks; val is the level last put on SCL.
  for (int i = 0; i < kRecoveryClockCount * 2; ++i) {
    // A released clock that still reads low is held by something else, and toggling cannot help
    // then.
    if (val && !bri->get_scl(adap)) {
      dev_err(&adap->dev, "SCL is stuck low, exit recovery\n");
      ret = -EBUSY;
      break;
    }
    val = !val;
    bri->set_scl(adap, val);
    // Wait the rest of the half-period: 5 us after a rising edge and 2.5 us
    // after a falling edge, then let SDA follow SCL.
    if (val)
      udelay(5);
    else
      wait_half_step();
    // SDA follows SCL with a delay, so it rises while SCL is high. That forms a stop condition
    // after each clock and keeps the extra pulses from being taken as data.
    if (bri->set_sda) bri->set_sda(adap, val);
    wait_half_step();
    if (val) {
      ret = get_bus_free(adap);
      if (ret == 0) break;
    }
  }
  if (ret == -EOPNOTSUPP) ret = 0;
  if (bri->unprepare_recovery) bri->unprepare_recovery(adap);
  return ret;
}

// --- timings, names, buffers -------------------------------------------------

void i2c_parse_fw_timings(device*, i2c_timings* t, bool use_defaults) {
  // Firmware properties do not exist here: only the defaults can apply.
  if (!use_defaults) return;
  // The rates below are derived from this one, so it is set first: at 100000 Hz the rise time
  // becomes 1000 ns and the fall time 300 ns.
  t->bus_freq_hz = 100000;
  t->scl_rise_ns = t->bus_freq_hz <= 100000 ? 1000 : t->bus_freq_hz <= 400000 ? 300 : 120;
  t->scl_fall_ns = t->bus_freq_hz <= 400000 ? 300 : 120;
  t->scl_int_delay_ns = 0;
  t->sda_fall_ns = t->scl_fall_ns;
  t->sda_hold_ns = 0;
  t->digital_filter_width_ns = 0;
  t->analog_filter_cutoff_freq_hz = 0;
}

// Matches exact rates only; 390000, for example, is reported as unknown.
const char* i2c_freq_mode_string(u32 bus_freq_hz) {
  switch (bus_freq_hz) {
    case 100000: return "Standard Mode (100 kHz)";
    case 400000: return "Fast Mode (400 kHz)";
    case 1000000: return "Fast Mode Plus (1.0 MHz)";
    case 1400000: return "Turbo Mode (1.4 MHz)";
    case 3400000: return "High Speed Mode (3.4 MHz)";
    case 5000000: return "Ultra Fast Mode (5.0 MHz)";
    default: return "Unknown Mode";
  }
}

// Returns a buffer fit for DMA, or null if the message is empty, shorter than the threshold or no
// memory is left; the caller then has to transfer without DMA. A buffer marked as suitable is used
// directly, a read gets a zeroed one, and a write gets a copy of its data.
u8* i2c_get_dma_safe_msg_buf(i2c_msg* msg, unsigned int threshold) {
  if (!threshold) pr_debug("DMA buffer for addr=0x%02x with length 0 is bogus\n", msg->addr);
  if (msg->len < threshold || msg->len == 0) return nullptr;
  if (msg->flags & I2C_M_DMA_SAFE) return msg->buf;
  if (msg->flags & I2C_M_RD) return static_cast<u8*>(kzalloc(msg->len, GFP_KERNEL));
  return static_cast<u8*>(kmemdup(msg->buf, msg->len, GFP_KERNEL));
}

// Counterpart of i2c_get_dma_safe_msg_buf, to be called with the same message. The message's own
// buffer is left alone; a separate one is copied back only after a completed read and then freed.
void i2c_put_dma_safe_msg_buf(u8* buf, i2c_msg* msg, bool xferred) {
  if (!buf || buf == msg->buf) return;
  if (xferred && (msg->flags & I2C_M_RD)) memcpy(msg->buf, buf, msg->len);
  kfree(buf);
}

int i2c_handle_smbus_host_notify(i2c_adapter* adap, unsigned short) {
  if (!adap) return -EINVAL;
  return -ENXIO;  // no interrupt domain, so no interrupt for any address
}

void i2c_clients_command(i2c_adapter*, unsigned int, void*) {}

// --- drivers, start-up, shut-down --------------------------------------------

int i2c_register_driver(void*, i2c_driver* driver) {
  if (WARN_ON(!is_registered)) return -EAGAIN;
  // Only prepares the driver's own list; no existing client is matched or probed here.
  INIT_LIST_HEAD(&driver->clients);
  pr_debug("driver [%s] registered\n", driver->driver.name);
  return 0;
}

void i2c_del_driver(i2c_driver* driver) { pr_debug("driver [%s] unregistered\n", driver->driver.name); }

int i2c_init() {
  // No firmware bus aliases exist, so the first dynamic number stays.
  int retval = bus_register(&i2c_bus_type);
  if (retval) return retval;
  // Set before the dummy driver is registered, because i2c_register_driver refuses while it is
  // false.
  is_registered = true;
  retval = i2c_register_driver(nullptr, &dummy_driver);
  if (retval) {
    // Undoes the steps in reverse, so a failed start leaves the bus type unregistered and a new
    // attempt possible.
    is_registered = false;
    bus_unregister(&i2c_bus_type);
    return retval;
  }
  return 0;
}

// The driver goes before the bus type it belongs to, the reverse of i2c_init.
void i2c_exit() {
  i2c_del_driver(&dummy_driver);
  bus_unregister(&i2c_bus_type);
  is_registered = false;
}

}  // namespace orv
