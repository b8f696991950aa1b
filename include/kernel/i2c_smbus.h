// SMBus helpers.  For now only the packet error code; the SMBus transfers
// join it with the I2C core.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// The SMBus packet error code: CRC-8 with polynomial x^8 + x^2 + x + 1
// (0x07), most significant bit first, no reflection, no final XOR, continued
// from `crc` over `count` bytes.  A message's code starts from 0 and covers
// its address byte ((address << 1) | read bit) and then its bytes.
[[nodiscard]] u8 i2c_smbus_pec(u8 crc, const u8* p, size_t count);

}  // namespace orv
