// The I2C core's attribute handlers and managed variants.
#include <gtest/gtest.h>

#include "drivers/i2c/i2c-core.h"
#include "include/kernel/device.h"
#include "tests/i2c/fixture.h"

using namespace orv;
using i2ctest::Bus;
using i2ctest::count_of;

namespace {

// Returns the message count it was given without touching a buffer, so the core counts any
// transfer on this adapter as complete and the tests need no bus model.
int ok_xfer(i2c_adapter*, i2c_msg*, int num) { return num; }
u32 plain_func(i2c_adapter*) { return I2C_FUNC_I2C; }
constexpr i2c_algorithm kAlgo = {.master_xfer = ok_xfer, .functionality = plain_func};

struct Attrs : Bus {
  i2c_adapter a = {};
  // The ASSERT sits inside the lambda, so a failed registration leaves only the lambda and the
  // calling test carries on.
  void add() {
    strscpy(a.name, "attr bus", sizeof(a.name));
    a.algo = &kAlgo;
    run([&] { ASSERT_EQ(i2c_add_adapter(&a), 0); });
  }
  // Hands the handler a length that does not count the terminating NUL. The result is the number
  // of bytes consumed, or a negative errno.
  ssize_t store(ssize_t (*fn)(device*, const char*, size_t), const std::string& s) {
    ssize_t r = 0;
    run([&] { r = fn(&a.dev, s.data(), s.size()); });
    return r;
  }
};

TEST_F(Attrs, new_device_and_delete_device) {
  add();
  // Success consumes the whole request, newline included: 6 + 1 + 4 + 1 = 12.
  EXPECT_EQ(store(i2c_new_device_store, "eeprom 0x50\n"), 12);
  EXPECT_EQ(store(i2c_new_device_store, "ten 0xa123"), 10);  // 10-bit 0x123
  // On an empty list `next` points back at the head, and container_of would then yield a bogus
  // client, so this has to stop the test.
  ASSERT_FALSE(list_empty(&a.userspace_clients));
  i2c_client* first = container_of(a.userspace_clients.next, i2c_client, detected);
  i2c_client* second = container_of(a.userspace_clients.next->next, i2c_client, detected);
  EXPECT_STREQ(first->name, "eeprom");
  EXPECT_EQ(first->addr, 0x50);
  EXPECT_EQ(second->addr, 0x123);
  EXPECT_EQ(second->flags & I2C_CLIENT_TEN, I2C_CLIENT_TEN);

  char buf[64] = {};
  run([&] {
    // The length counts the newline but not the NUL: 6 + 1 here, and 4 + 6 + 1 = 11 for the
    // modalias with its prefix.
    EXPECT_EQ(i2c_name_show(&first->dev, buf), 7);
    EXPECT_STREQ(buf, "eeprom\n");
    EXPECT_EQ(i2c_modalias_show(&first->dev, buf), 11);
    EXPECT_STREQ(buf, "i2c:eeprom\n");
    EXPECT_EQ(i2c_name_show(&a.dev, buf), 9);
    EXPECT_STREQ(buf, "attr bus\n");
    EXPECT_EQ(i2c_modalias_show(&a.dev, buf), -22);
  });

  // One request for each parse failure. The second name has 20 characters, one more than fits
  // beside the terminator in a client's name.
  struct Bad {
    const char* request;
    const char* message;
  } bad[] = {
      {"eeprom", "new_device: Missing parameters\n"},
      {"abcdefghijklmnopqrst 0x50", "new_device: Invalid device name\n"},
      {"eeprom zz", "new_device: Can't parse I2C address\n"},
      {"eeprom 0x51 x", "new_device: Extra parameters\n"},
  };
  for (const Bad& b : bad) {
    // The log keeps growing, so the search starts at its length before the request and cannot
    // match an older message.
    size_t before = board().size();
    EXPECT_EQ(store(i2c_new_device_store, b.request), -22) << b.request;
    EXPECT_NE(board().substr(before).find(b.message), std::string::npos) << b.request << board().substr(before);
  }
  // An address the client creation refuses.
  EXPECT_EQ(store(i2c_new_device_store, "again 0x80"), -22);

  // Nothing was created at 0x51, because the request with the extra parameter was refused as a
  // whole.
  EXPECT_EQ(store(i2c_delete_device_store, "0x51"), -2);
  EXPECT_EQ(store(i2c_delete_device_store, "0x50 1"), -22);
  // A 10-bit client is deleted by the same 0xa000-marked form that created it; the log then shows
  // the plain 0x123.
  EXPECT_EQ(store(i2c_delete_device_store, "0xa123\n"), 7);
  EXPECT_EQ(store(i2c_delete_device_store, "0x50"), 4);
  EXPECT_TRUE(list_empty(&a.userspace_clients));
  std::string log = board();
  EXPECT_EQ(count_of(log, "new_device: Instantiated device eeprom at 0x50\n"), 1) << log;
  EXPECT_EQ(count_of(log, "delete_device: Deleting device ten at 0x123\n"), 1) << log;
  EXPECT_EQ(count_of(log, "delete_device: Can't find device in list\n"), 1) << log;
  EXPECT_EQ(count_of(log, "delete_device: Extra parameters\n"), 1) << log;
  run([&] { i2c_del_adapter(&a); });
}

TEST_F(Attrs, managed_adapter_and_dummy_go_with_the_device) {
  strscpy(a.name, "managed", sizeof(a.name));
  a.algo = &kAlgo;
  run([&] {
    device owner{};
    device_initialize(&owner);
    dev_set_name(&owner, "owner");
    ASSERT_EQ(i2c_devm_add_adapter(&owner, &a), 0);
    int nr = a.nr;
    EXPECT_EQ(i2c_get_adapter(nr), &a);
    // Gives back the reference the lookup took, so that the adapter is not still held when the
    // release below deletes it.
    i2c_put_adapter(&a);
    i2c_client* dummy = i2c_devm_new_dummy_device(&owner, &a, 0x37);
    ASSERT_FALSE(IS_ERR(dummy));
    EXPECT_STREQ(dummy->name, "dummy");
    // 0x80 is above the 7-bit range. The failed call registers no resource, which is why the
    // release below counts two and not three.
    EXPECT_TRUE(IS_ERR(i2c_devm_new_dummy_device(&owner, &a, 0x80)));
    // Releasing the owner's resources unregisters the client, then deletes
    // the adapter.
    EXPECT_EQ(devres_release_all(&owner), 2);
    EXPECT_EQ(i2c_get_adapter(nr), nullptr);
    // A refused adapter leaves nothing managed behind.
    i2c_adapter unnamed = {};
    unnamed.algo = &kAlgo;
    EXPECT_EQ(i2c_devm_add_adapter(&owner, &unnamed), -EINVAL);
    EXPECT_EQ(devres_release_all(&owner), 0);
  });
}

}  // namespace
