// What the SMBus layer shares with the I2C core.
#pragma once

#include "include/kernel/i2c.h"

namespace orv {

// -108 for a suspended adapter (reported once), else 0.
int i2c_check_suspended(i2c_adapter* adap);
// Takes the bus for a transfer; in atomic mode only tried (-11 when taken).
int __i2c_lock_bus_helper(i2c_adapter* adap);

}  // namespace orv

namespace orv {

struct kobj_uevent_env;

// The encoded address of a client: 10-bit and slave offsets added.
unsigned short i2c_encode_flags_to_addr(const i2c_client* client);

// Attribute handlers.  Show writes at most a page into buf; store takes
// count bytes (not terminated) and returns count or a negative error.
ssize_t i2c_name_show(device* dev, char* buf);
ssize_t i2c_modalias_show(device* dev, char* buf);
int i2c_device_uevent(device* dev, kobj_uevent_env* env);
// "<name> <address>": a client created from user space; -22 for a request
// that does not parse, or the creation's error.
ssize_t i2c_new_device_store(device* dev, const char* buf, size_t count);
// "<encoded address>": removes that user-space client (-2 when none).
ssize_t i2c_delete_device_store(device* dev, const char* buf, size_t count);

// Managed variants: undone when the device's managed resources are released.
[[nodiscard]] int i2c_devm_add_adapter(device* dev, i2c_adapter* adapter);
[[nodiscard]] i2c_client* i2c_devm_new_dummy_device(device* dev, i2c_adapter* adapter, u16 address);

}  // namespace orv
