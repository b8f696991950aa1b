// The board's I2C EEPROM: eight 64 KB devices at I2C addresses 0x50-0x57
// (19-bit EEPROM addresses), each taking a two-byte address pointer (high
// byte first) before data.  Writes fill a 256-byte page buffer that wraps
// inside the page and are committed at the stop condition; the device then
// NAKs its address for 10 ms of device time (its write cycle).  Contents
// live in a host file when one is given, so a rebooted model finds them
// again.  Faults: a NAK at one EEPROM address, and a stuck bus.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

class BoardEeprom {
 public:
  static constexpr uint32_t kSize = 8u << 16;
  static constexpr uint32_t kPage = 256;
  static constexpr uint64_t kWriteCycleNs = 10'000'000;

  // `path` empty: contents in memory only, erased (0xFF).
  explicit BoardEeprom(std::string path = {});

  // Byte-level bus interface, as a controller drives it.  `now_ns` is the
  // device time.  start: true when the device acknowledged its address.
  bool start(uint8_t addr7, bool read, uint64_t now_ns);
  bool write_byte(uint8_t byte);    // true: acknowledged
  uint8_t read_byte();
  void stop(uint64_t now_ns);
  // The controller gave up the transaction (a NAK or a disable): a pending
  // page write is dropped, nothing committed.
  void abort();
  bool active() const { return active_; }

  // One transaction of messages (address, read flag, bytes), as an I2C
  // adapter's transfer would run them; the messages done, or -1 on a NAK,
  // -2 on a stuck bus.
  struct Msg {
    uint16_t addr;
    bool read;
    uint8_t* buf;
    uint32_t len;
  };
  int transfer(Msg* msgs, int num, uint64_t now_ns);

  // Direct access for tests and fixtures (no bus, no write cycle).
  uint8_t peek(uint32_t addr) const { return mem_[addr % kSize]; }
  void poke(uint32_t addr, const uint8_t* data, uint32_t len);
  void fill(uint32_t addr, uint8_t v, uint32_t len);

  // Faults.
  void set_nak_at(int64_t addr) { nak_at_ = addr; }   // -1: none
  void set_stuck(bool stuck) { stuck_ = stuck; }
  bool stuck() const { return stuck_; }

  // What the bus saw: one entry per committed page write (address, bytes).
  struct PageWrite {
    uint32_t addr;
    uint32_t bytes;
    uint64_t at_ns;
  };
  const std::vector<PageWrite>& page_writes() const { return page_writes_; }
  uint32_t transactions() const { return transactions_; }

 private:
  void commit(uint64_t now_ns);
  void save_range(uint32_t addr, uint32_t len);

  std::string path_;
  std::vector<uint8_t> mem_;
  int64_t nak_at_ = -1;
  bool stuck_ = false;
  // Bus state.
  bool active_ = false, reading_ = false;
  uint32_t dev_ = 0;          // device select, 0-7
  uint32_t ptr_ = 0;          // byte pointer inside the device
  uint32_t addr_bytes_ = 0;   // address bytes received since the write start
  uint64_t busy_until_ = 0;
  uint8_t page_buf_[kPage] = {};
  bool page_dirty_[kPage] = {};
  uint32_t page_base_ = 0;    // 19-bit address of the page being written
  uint32_t page_bytes_ = 0;
  std::vector<PageWrite> page_writes_;
  uint32_t transactions_ = 0;
};

}  // namespace sim
