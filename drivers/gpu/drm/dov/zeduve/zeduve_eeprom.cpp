// Board EEPROM reads and writes over the SMU I2C adapter, with 19-bit
// EEPROM addresses: bits 16-18 pick the device (I2C address 0x50 | n), bits
// 0-15 the byte inside it.  Every access sends the two address bytes first
// (high byte first); writes go page by page (256 bytes) and wait out the
// device's 10 ms write cycle after each page.  Runs on the caller's thread
// and sleeps.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/kernel/device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr u32 EEPROM_PAGE_SIZE = 256;
constexpr int EEPROM_WRITE_CYCLE_MS = 10;
// The I2C messages carry 16-bit lengths; a longer request is cut into
// pieces of at most this size so that nothing is truncated.
constexpr u32 EEPROM_MAX_SEQUENCE = 0xFF00;

u16 dev_addr(u32 eeprom_addr) { return static_cast<u16>(0x50 | ((eeprom_addr >> 16) & 7)); }

// One transfer sequence of at most 65535 bytes.
int eeprom_sequence(i2c_adapter* adap, u32 eeprom_addr, u8* buf, u16 len, bool read) {
  if (!len) return 0;
  u8 addr_bytes[2];
  i2c_msg msgs[2] = {
      {.addr = dev_addr(eeprom_addr), .flags = 0, .len = 2, .buf = addr_bytes},
      {.addr = dev_addr(eeprom_addr), .flags = static_cast<u16>(read ? I2C_M_RD : 0), .len = 0, .buf = nullptr},
  };
  if (read) {
    addr_bytes[0] = static_cast<u8>(eeprom_addr >> 8);
    addr_bytes[1] = static_cast<u8>(eeprom_addr);
    msgs[1].len = len;
    msgs[1].buf = buf;
    const int r = i2c_transfer(adap, msgs, 2);
    if (r == 2) return len;
    return r < 0 ? r : 0;
  }
  // Writes: one transaction per piece that stays inside one page.  A
  // two-message write would need a restart between the address and the
  // data, which the device does not take as one write; the address bytes
  // and the data go as two messages of the same direction, which the
  // controller sends without a restart.
  u32 done = 0;
  while (done < len) {
    const u32 addr = eeprom_addr + done;
    u32 piece = EEPROM_PAGE_SIZE - (addr & (EEPROM_PAGE_SIZE - 1));
    if (piece > len - done) piece = len - done;
    addr_bytes[0] = static_cast<u8>(addr >> 8);
    addr_bytes[1] = static_cast<u8>(addr);
    msgs[0].addr = msgs[1].addr = dev_addr(addr);
    msgs[1].len = static_cast<u16>(piece);
    msgs[1].buf = buf + done;
    const int r = i2c_transfer(adap, msgs, 2);
    msleep(EEPROM_WRITE_CYCLE_MS);
    if (r != 2) return r < 0 ? r : static_cast<int>(done);
    done += piece;
  }
  return static_cast<int>(done);
}

// Cuts a request into sequences of at most `piece` bytes that never cross
// a 64 KB device boundary (each device's address pointer rolls over inside
// the device, and the I2C address names one device); the sum of the bytes
// done, or the first negative result.
int eeprom_pieces(i2c_adapter* adap, u32 eeprom_addr, u8* buf, u32 bytes, u32 piece, bool read) {
  u32 done = 0;
  while (done < bytes) {
    u32 n = bytes - done < piece ? bytes - done : piece;
    const u32 to_boundary = 0x10000 - ((eeprom_addr + done) & 0xFFFF);
    if (n > to_boundary) n = to_boundary;
    const int r = eeprom_sequence(adap, eeprom_addr + done, buf + done, static_cast<u16>(n), read);
    if (r < 0) return r;
    done += static_cast<u32>(r);
    if (static_cast<u32>(r) < n) break;   // short: report what was done
  }
  return static_cast<int>(done);
}

DEFINE_RATELIMIT_STATE(zeduve_eeprom_xfer_rs, DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST);

int zeduve_eeprom_xfer(i2c_adapter* adap, u32 eeprom_addr, u8* buf, u32 bytes, bool read) {
  const i2c_adapter_quirks* quirks = adap->quirks;
  const u32 limit = quirks ? (read ? quirks->max_read_len : quirks->max_write_len) : 0;
  if (limit == 0) return eeprom_pieces(adap, eeprom_addr, buf, bytes, EEPROM_MAX_SEQUENCE, read);
  if (limit <= 2) {
    if (ratelimit_allow(&zeduve_eeprom_xfer_rs, "zeduve_eeprom_xfer"))
      dev_err(adap->dev.parent, "zeduve: maddr:0x%04X size:0x%02X:quirk max_%s_len must be > %d\n", eeprom_addr, bytes,
              read ? "read" : "write", 2);
    return -EINVAL;
  }
  return eeprom_pieces(adap, eeprom_addr, buf, bytes, limit - 2, read);
}

}  // namespace

int zeduve_eeprom_read(i2c_adapter* adap, u32 eeprom_addr, u8* buf, u32 bytes) {
  return zeduve_eeprom_xfer(adap, eeprom_addr, buf, bytes, true);
}

int zeduve_eeprom_write(i2c_adapter* adap, u32 eeprom_addr, const u8* buf, u32 bytes) {
  // The write path only reads from the buffer.
  return zeduve_eeprom_xfer(adap, eeprom_addr, const_cast<u8*>(buf), bytes, false);
}

}  // namespace orv
