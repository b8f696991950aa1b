// The I2C core's device attributes ("name", "modalias", "new_device",
// "delete_device"), the client uevent, and the managed variants of adapter
// registration and dummy clients.
#include "drivers/i2c/i2c-core.h"
#include "include/kernel/device.h"
#include "include/kernel/kstrtox.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Attribute buffers are a page.
constexpr size_t kPage = 4096;

// A NUL-terminated copy of an attribute write, cut to what a request can
// hold: a 19-character name, a blank, an address and a line end.
constexpr size_t kRequest = 64;
// Copies at most 63 characters, so the terminator fits; a longer write loses its tail without an
// error.
void copy_request(char* dst, const char* buf, size_t count) {
  size_t n = count < kRequest - 1 ? count : kRequest - 1;
  memcpy(dst, buf, n);
  dst[n] = 0;
}

}  // namespace

// A client and an adapter share this attribute, and the device's type decides which name is
// printed. Any other device gets -22.
ssize_t i2c_name_show(device* dev, char* buf) {
  if (i2c_client* client = i2c_verify_client(dev)) return snprintf(buf, kPage, "%s\n", client->name);
  if (i2c_adapter* adap = i2c_verify_adapter(dev)) return snprintf(buf, kPage, "%s\n", adap->name);
  return -22;
}

ssize_t i2c_modalias_show(device* dev, char* buf) {
  i2c_client* client = i2c_verify_client(dev);
  if (!client) return -22;
  return snprintf(buf, kPage, "%s%s\n", "i2c:", client->name);
}

// Emits the same string as i2c_modalias_show, so that an event and the attribute lead to the same
// module alias.
int i2c_device_uevent(device* dev, kobj_uevent_env* env) {
  i2c_client* client = i2c_verify_client(dev);
  if (!client) return -22;
  return add_uevent_var(env, "MODALIAS=%s%s", "i2c:", client->name);
}

// Takes "name address", for example "dummy 0x50" with an optional line end. The record is built
// from zeroes, the client is created, and only then is it put on the adapter's list, from which
// i2c_delete_device_store can find it.
ssize_t i2c_new_device_store(device* dev, const char* buf, size_t count) {
  i2c_adapter* adap = i2c_verify_adapter(dev);
  if (!adap) return -22;
  char req[kRequest];
  copy_request(req, buf, count);

  i2c_board_info info = {};
  const char* blank = strchr(req, ' ');
  if (!blank) {
    dev_err(dev, "%s: Missing parameters\n", "new_device");
    return -22;
  }
  // At most 19 characters fit, which leaves one zero byte of info.type as the terminator.
  if (blank - req > I2C_NAME_SIZE - 1) {
    dev_err(dev, "%s: Invalid device name\n", "new_device");
    return -22;
  }
  memcpy(info.type, req, static_cast<size_t>(blank - req));

  char end = 0;
  // The number may be decimal, octal or hex by its prefix. %c catches one character after it: a
  // result of 1 means nothing followed, 2 means end was filled.
  int res = sscanf(blank + 1, "%hi%c", &info.addr, &end);
  if (res < 1) {
    dev_err(dev, "%s: Can't parse I2C address\n", "new_device");
    return -22;
  }
  if (res > 1 && end != '\n') {
    dev_err(dev, "%s: Extra parameters\n", "new_device");
    return -22;
  }
  // The flag offsets are folded into the written address and taken off again here;
  // i2c_encode_flags_to_addr does the reverse. The comparison asks for the complete ten-bit
  // offset, not just one of its bits.
  if ((info.addr & I2C_ADDR_OFFSET_TEN_BIT) == I2C_ADDR_OFFSET_TEN_BIT) {
    info.addr &= static_cast<u16>(~I2C_ADDR_OFFSET_TEN_BIT);
    info.flags |= I2C_CLIENT_TEN;
  }
  if (info.addr & I2C_ADDR_OFFSET_SLAVE) {
    info.addr &= static_cast<u16>(~I2C_ADDR_OFFSET_SLAVE);
    info.flags |= I2C_CLIENT_SLAVE;
  }

  i2c_client* client = i2c_new_client(adap, &info);
  // The error from the creation, such as a busy or invalid address, goes back to the writer
  // unchanged.
  if (IS_ERR(client)) return PTR_ERR(client);

  mutex_lock(&adap->userspace_clients_lock);
  list_add_tail(&client->detected, &adap->userspace_clients);
  mutex_unlock(&adap->userspace_clients_lock);
  dev_info(dev, "%s: Instantiated device %s at 0x%02hx\n", "new_device", info.type, info.addr);
  return static_cast<ssize_t>(count);
}

// Searches only the clients made through "new_device", so those created by code or board
// information cannot be removed here.
ssize_t i2c_delete_device_store(device* dev, const char* buf, size_t count) {
  i2c_adapter* adap = i2c_verify_adapter(dev);
  if (!adap) return -22;
  char req[kRequest];
  copy_request(req, buf, count);

  unsigned short addr = 0;
  char end = 0;
  int res = sscanf(req, "%hi%c", &addr, &end);
  if (res < 1) {
    dev_err(dev, "%s: Can't parse I2C address\n", "delete_device");
    return -22;
  }
  if (res > 1 && end != '\n') {
    dev_err(dev, "%s: Extra parameters\n", "delete_device");
    return -22;
  }

  ssize_t ret = -2;
  mutex_lock(&adap->userspace_clients_lock);
  for (list_head* pos = adap->userspace_clients.next; pos != &adap->userspace_clients; pos = pos->next) {
    i2c_client* client = container_of(pos, i2c_client, detected);
    // Compares with the flags folded in, so the number has to be the one given to "new_device",
    // offsets included.
    if (i2c_encode_flags_to_addr(client) != addr) continue;
    dev_info(dev, "%s: Deleting device %s at 0x%02hx\n", "delete_device", client->name, client->addr);
    // Unlinked before it is freed, or the list would keep a pointer to freed memory.
    list_del(&client->detected);
    i2c_unregister_client(client);
    ret = static_cast<ssize_t>(count);
    // The loop must end here, as pos lies inside the client just freed.
    break;
  }
  mutex_unlock(&adap->userspace_clients_lock);
  if (ret < 0) dev_err(dev, "%s: Can't find device in list\n", "delete_device");
  return ret;
}

// --- managed variants ------------------------------------------------------------

namespace {

void devm_del_adapter(void* adap) { i2c_del_adapter(static_cast<i2c_adapter*>(adap)); }
void devm_unregister_client(void* client) { i2c_unregister_client(static_cast<i2c_client*>(client)); }

}  // namespace

int i2c_devm_add_adapter(device* dev, i2c_adapter* adapter) {
  int ret = i2c_add_adapter(adapter);
  if (ret) return ret;
  // If the action cannot be recorded, it runs at once, so on an error the adapter is already
  // removed and the caller has nothing to undo.
  return devm_add_action_or_reset(dev, devm_del_adapter, adapter);
}

i2c_client* i2c_devm_new_dummy_device(device* dev, i2c_adapter* adapter, u16 address) {
  i2c_client* client = i2c_new_dummy_device(adapter, address);
  if (IS_ERR(client)) return client;
  int ret = devm_add_action_or_reset(dev, devm_unregister_client, client);
  // The client has been released by now, so only the error may be passed on, not the pointer.
  if (ret) return ERR_PTR<i2c_client>(ret);
  return client;
}

}  // namespace orv
