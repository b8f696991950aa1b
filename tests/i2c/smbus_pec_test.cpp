// The SMBus packet error code against published CRC-8 check values.
#include <gtest/gtest.h>

#include <cstring>

#include "include/kernel/i2c_smbus.h"

namespace {

using orv::i2c_smbus_pec;
using orv::u8;

TEST(smbus_pec, check_values) {
  const u8* digits = reinterpret_cast<const u8*>("123456789");
  EXPECT_EQ(i2c_smbus_pec(0, digits, 9), 0xF4);  // the CRC-8 (0x07) check value
  const u8 ff = 0xFF, zero = 0x00, one = 0x01;
  EXPECT_EQ(i2c_smbus_pec(0, &ff, 1), 0xF3);
  EXPECT_EQ(i2c_smbus_pec(0, &zero, 1), 0x00);
  EXPECT_EQ(i2c_smbus_pec(0, &one, 1), 0x07);  // one byte of 1 is the polynomial
  EXPECT_EQ(i2c_smbus_pec(0x5A, digits, 0), 0x5A);  // nothing to cover
}

TEST(smbus_pec, continues_from_a_partial_value) {
  const u8* digits = reinterpret_cast<const u8*>("123456789");
  for (size_t split = 0; split <= 9; ++split)
    EXPECT_EQ(i2c_smbus_pec(i2c_smbus_pec(0, digits, split), digits + split, 9 - split), 0xF4) << split;
  // A message's code over its address byte and data: appending the code makes
  // the code of the whole zero, which is how a receiver checks it.
  u8 msg[4] = {0x5A << 1, 0x06, 0x12, 0};
  msg[3] = i2c_smbus_pec(0, msg, 3);
  EXPECT_EQ(i2c_smbus_pec(0, msg, 4), 0);
}

}  // namespace
