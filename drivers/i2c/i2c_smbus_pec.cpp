// The SMBus packet error code (CRC-8, polynomial 0x07), bit by bit.
#include "include/kernel/i2c_smbus.h"

namespace orv {

namespace {

constexpr u8 kPecPoly = 0x07;

u8 crc8_step(u8 data) {
  for (int i = 0; i < 8; ++i) data = static_cast<u8>((data & 0x80) ? (data << 1) ^ kPecPoly : data << 1);
  return data;
}

}  // namespace

u8 i2c_smbus_pec(u8 crc, const u8* p, size_t count) {
  for (size_t i = 0; i < count; ++i) crc = crc8_step(static_cast<u8>(crc ^ p[i]));
  return crc;
}

}  // namespace orv
